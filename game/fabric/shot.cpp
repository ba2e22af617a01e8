/*
 * Holds the traits of the shot kinds, launches shots, and settles what they do to creatures,
 * objects, doors and walls. Everything turns on shot_kind_info, which is filled from a built-in
 * table at startup and read by shot_fire and the hit routines. shot_fire stamps the firing thing's
 * index and the damage on the new shot; the hit routines read them back, finding the shooter
 * through shot_shooter_of, which may give null. A hit can delete the shot, so callers must not go
 * on using it unchecked. Boulders have a steering routine of their own.
 */
#include "game/fabric/shot.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/food.h"
#include "game/creatures/group.h"
#include "game/fabric/door.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"

// Null stands for a shooter that is unknown or gone: parent 0, a shot that is its own parent, an
// index out of range or a slot no longer in use. The range is tested before thing_get, so a bad
// index does not reach it.
Thing* shot_shooter_of(const Thing* shot) {
    if (shot->parent == 0 || shot->parent == shot->index || shot->parent >= THINGS_COUNT) return nullptr;
    Thing* p = thing_get(shot->parent);
    return !thing_is_invalid(p) && (p->in_use_flags & TF_IN_USE) ? p : nullptr;
}

namespace {

constexpr const char* SHOT_MODULE = "shot";

// Kinds the rules name.
enum : u8 {
    SHOT_LIGHTNING_BEAM = 4,
    SHOT_HOMING = 6,
    SHOT_WORD_OF_POWER = 7,
    SHOT_DRAIN = 12,
    SHOT_SCATTER = 13,
    SHOT_BOULDER = 15,
    SHOT_BOULDER_ENDLESS = 20,
    SHOT_MELEE_A = 21,
    SHOT_MELEE_B = 22,
};

constexpr u8 OBJECT_HEART = 5;
constexpr u8 OBJECT_EGG = 9;
constexpr u8 OBJECT_CHICKEN = 10;
constexpr u8 CREATURE_FLOATING_SPIRIT = 31;
constexpr u8 CREATURE_AVATAR = 7;
constexpr u8 CCF_IMMUNE = 0x04;

// ---- The kind table ---------------------------------------------------------------------

struct shot_Surface {
    // Effect 0 means no effect and then no sound either, since the sample plays on the effect
    // thing. With a count above 1, one of that many consecutive samples is picked. A nonzero ends
    // stops the shot there.
    u16 effect;
    u16 sample;
    u8 count;
    u8 ends;
};
constexpr shot_Surface shot_NONE{0, 0, 0, 0};
constexpr shot_Surface shot_ENDS{0, 0, 0, 1};
constexpr shot_Surface shot_WATER{19, 36, 1, 1};

// The counts given for water and lava are dropped: shot_hit_wall passes 1 for them, so those
// surfaces have a single sample.
void shot_surfaces(ShotKindInfo& k, shot_Surface wall, shot_Surface door, shot_Surface water,
                   shot_Surface lava) {
    k.wall_effect = wall.effect;
    k.wall_sample = wall.sample;
    k.wall_sample_count = wall.count;
    k.wall_ends = wall.ends;
    k.door_effect = door.effect;
    k.door_sample = door.sample;
    k.door_sample_count = door.count;
    k.door_ends = door.ends;
    k.water_effect = water.effect;
    k.water_sample = water.sample;
    k.water_ends = water.ends;
    k.lava_effect = lava.effect;
    k.lava_sample = lava.sample;
    k.lava_ends = lava.ends;
}

// A row: sprite, size, health, damage, speed, fire sample (count), flight and hit samples.
ShotKindInfo shot_kind_row(s16 sprite, u16 size, u16 health, u16 damage, u16 speed, u16 fire, u8 fire_count,
                           u16 flight, s16 hit) {
    // Starting from zeros leaves a trait off unless it is set here or in shot_build_kind_table.
    // The fixed values below are defaults that the builder overrides for a few kinds.
    ShotKindInfo k{};
    k.graphic = sprite;
    k.sprite_size = size;
    k.health = health;
    k.damage = damage;
    k.speed = speed;
    k.fire_sample = fire;
    k.fire_sample_count = fire_count;
    k.flight_sample = flight;
    k.flight_sample_mode = 2;
    k.hit_sample = hit;
    k.life_counts_down = 1;
    k.experience_factor = 256;
    k.effect_hit_type = 2;
    // The solid size of a small missile; the melee strikes, the digging strike and the
    // boulders are larger below.
    k.footprint = 32;
    k.height = 32;
    return k;
}

void shot_light(ShotKindInfo& k, u16 size, u8 intensity, u8 flicker) {
    k.light_size = size;
    k.light_intensity = intensity;
    k.light_flicker = flicker;
}

// The index is the shot's model. Row 0 stays all zeros and serves models out of range. The rows
// must come first: each one replaces the whole entry, so traits set earlier would be lost.
std::array<ShotKindInfo, SHOT_KINDS_COUNT> shot_build_kind_table() {
    std::array<ShotKindInfo, SHOT_KINDS_COUNT> t{};
    t[1] = shot_kind_row(927, 128, 0, 30, 0, 46, 1, 43, 137);
    t[2] = shot_kind_row(921, 128, 40, 40, 256, 46, 1, 43, 137);
    t[3] = shot_kind_row(928, 128, 40, 40, 256, 48, 1, 49, 50);
    t[4] = shot_kind_row(0, 0, 2, 10, 256, 55, 1, 0, 137);
    t[5] = shot_kind_row(928, 128, 40, 40, 256, 46, 1, 43, 137);
    t[6] = shot_kind_row(922, 196, 40, 40, 172, 0, 0, 53, 137);
    t[7] = shot_kind_row(0, 0, 10, 10, 128, 56, 1, 0, 0);
    t[8] = shot_kind_row(0, 0, 40, 40, 200, 40, 1, 0, 0);
    t[9] = shot_kind_row(922, 196, 40, 40, 172, 0, 0, 53, 137);
    t[10] = shot_kind_row(928, 128, 40, 40, 256, 48, 1, 49, 50);
    t[11] = shot_kind_row(924, 196, 40, 40, 128, 0, 0, 54, 0);
    t[12] = shot_kind_row(0, 0, 2, 2, 256, 46, 1, 43, 0);
    t[13] = shot_kind_row(908, 96, 40, 40, 256, 46, 1, 0, 137);
    t[14] = shot_kind_row(774, 256, 40, 40, 256, 44, 1, 0, 137);
    t[15] = shot_kind_row(861, 384, 128, 5000, 64, 0, 0, 35, 137);
    t[16] = shot_kind_row(0, 0, 8, 0, 0, 55, 1, 0, 137);
    t[17] = shot_kind_row(892, 128, 20, 5000, 256, 0, 0, 0, 137);
    t[18] = shot_kind_row(0, 0, 400, 0, 200, 40, 1, 0, 0);
    t[19] = shot_kind_row(0, 0, 200, 0, 0, 0, 0, 90, 0);
    t[20] = shot_kind_row(861, 384, 5000, 5000, 64, 0, 0, 35, 137);
    t[21] = shot_kind_row(0, 0, 3, 3, 256, 26, 6, 0, 120);
    t[22] = shot_kind_row(0, 0, 3, 3, 256, 26, 6, 0, 137);
    t[23] = shot_kind_row(0, 0, 3, 1, 256, 26, 6, 0, 0);
    t[24] = shot_kind_row(964, 196, 8, 0, 0, 55, 1, 0, 137);
    for (s32 k = 25; k <= 28; ++k) t[k] = shot_kind_row(964, 196, 40, 0, 256, 46, 1, 43, 137);
    t[29] = shot_kind_row(0, 0, 64, 64, 0, 55, 1, 157, 137);

    for (s32 k : {1, 2, 3, 5, 6, 9, 10, 13, 14, 17, 25, 26, 27, 28, 29}) t[k].ends_on_hit = k != 29;
    t[21].ends_on_hit = t[22].ends_on_hit = 1;
    for (s32 k : {4, 7, 8, 12, 16, 18, 19, 21, 22, 23, 29}) t[k].not_drawn = 1;
    for (s32 k : {1, 2, 5, 6, 9, 13, 14, 15, 17, 20, 21, 22, 26, 27, 28}) t[k].pushes = 1;
    for (s32 k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 18, 21, 22, 26, 27, 28, 29}) t[k].hurt_turns = 6;
    for (s32 k : {1, 2, 4, 7, 16, 24}) t[k].breaks_resistance = 1;
    for (s32 k : {1, 2, 3, 5, 7, 9, 11, 13, 14, 17, 18, 19, 26, 27, 28}) t[k].pushable = 1;
    for (s32 k : {4, 7, 12, 15, 16, 17, 20, 21, 22, 24, 25, 29}) t[k].not_reflected = 1;
    for (s32 k : {8, 11, 18, 23}) t[k].passes_things = 1;
    for (s32 k : {8, 11, 15, 18, 20, 23}) t[k].move_flag_8 = 1;
    for (s32 k : {7, 15, 16, 20, 24, 29}) t[k].death_flags = 1;
    t[3].spell = 3;
    t[10].spell = 12;
    t[26].spell = 26;
    t[27].spell = 27;
    t[28].spell = 28;
    t[7].experience_factor = 32;
    t[12].drains_life = 1;
    // Each creature a boulder crushes wears it down by this much.
    t[15].pierce_loss = 32;
    t[21].aimed = t[22].aimed = 1;
    t[23].damages_walls = 1;
    t[25].recruits = 1;
    // A nonzero bounce_factor makes shot_bounce_or_slide bounce the shot off walls; kinds without
    // one slide along them.
    t[11].bounce_factor = 128;
    t[15].bounce_factor = t[20].bounce_factor = 40;
    t[15].life_counts_down = t[20].life_counts_down = 0;
    shot_light(t[1], 1792, 52, 1);
    shot_light(t[2], 2560, 52, 1);
    shot_light(t[4], 2560, 52, 0);
    shot_light(t[7], 1792, 52, 0);
    shot_light(t[29], 2560, 52, 0);

    // Sizes: a strike reaches a body's width; a boulder fills most of a corridor and falls.
    for (s32 k : {21, 22, 23}) t[k].footprint = t[k].height = 64;
    for (s32 k : {15, 20}) {
        t[k].footprint = 400;
        t[k].height = 400;
        t[k].fall_acceleration = 8;
        t[k].floor_decay = 0;
    }
    t[11].fall_acceleration = 8;
    // Pushes hit creatures by this turn's velocity x fall_acceleration / 16.
    for (s32 k : {1, 2, 5, 6, 9, 13, 14, 17, 21, 22, 26, 27, 28})
        if (t[k].fall_acceleration == 0) t[k].fall_acceleration = 4;
    t[21].fall_acceleration = t[22].fall_acceleration = 2;
    // Missiles fly: gravity only pulls the kinds that roll or bounce.
    for (s32 k = 1; k < SHOT_KINDS_COUNT; ++k)
        if (k != 11 && k != 15 && k != 20) t[k].fall_acceleration = 0;

    // Surfaces.
    shot_surfaces(t[1], {1, 0, 0, 1}, {1, 0, 0, 1}, shot_WATER, shot_ENDS);
    shot_surfaces(t[2], {4, 0, 0, 1}, {4, 0, 0, 1}, shot_WATER, shot_ENDS);
    shot_surfaces(t[3], {22, 0, 0, 1}, {22, 0, 0, 1}, shot_WATER, shot_ENDS);
    shot_surfaces(t[13], {22, 0, 0, 1}, {22, 0, 0, 1}, shot_WATER, shot_ENDS);
    shot_surfaces(t[4], {4, 0, 0, 1}, {4, 0, 0, 1}, shot_ENDS, shot_ENDS);
    shot_surfaces(t[5], {13, 0, 0, 1}, {13, 0, 0, 1}, shot_WATER, shot_ENDS);
    for (s32 k : {6, 9}) shot_surfaces(t[k], {8, 57, 1, 1}, {8, 57, 1, 1}, shot_WATER, shot_ENDS);
    for (s32 k : {7, 12}) shot_surfaces(t[k], shot_ENDS, shot_ENDS, shot_ENDS, shot_ENDS);
    for (s32 k : {10, 14, 25, 26, 27, 28}) shot_surfaces(t[k], shot_ENDS, shot_ENDS, shot_WATER, shot_ENDS);
    shot_surfaces(t[11], shot_NONE, shot_NONE, {19, 36, 1, 0}, shot_NONE);
    shot_surfaces(t[15], shot_NONE, shot_NONE, {68, 36, 1, 1}, {14, 0, 0, 1});
    shot_surfaces(t[17], shot_NONE, shot_NONE, {19, 36, 1, 0}, shot_NONE);
    shot_surfaces(t[20], shot_NONE, shot_NONE, shot_WATER, shot_ENDS);
    shot_surfaces(t[21], {49, 128, 3, 1}, {49, 131, 3, 1}, shot_WATER, shot_ENDS);
    shot_surfaces(t[22], {49, 138, 3, 1}, {49, 141, 3, 1}, shot_WATER, shot_ENDS);
    shot_surfaces(t[23], {49, 128, 3, 1}, {49, 131, 3, 1}, shot_WATER, shot_ENDS);
    for (s32 k : {2, 4, 29}) {
        t[k].explosion_radius = 6;
        t[k].explosion_damage = 160;
    }
    t[11].explosion_radius = 8;
    t[11].explosion_damage = 180;
    return t;
}

// The table is built on the first call, so it is ready even when that call comes during static
// initialisation, as it does from shot_kinds_filled.
const std::array<ShotKindInfo, SHOT_KINDS_COUNT>& shot_default_table() {
    static const std::array<ShotKindInfo, SHOT_KINDS_COUNT> table = shot_build_kind_table();
    return table;
}

// A model past the end reads row 0 instead of memory beyond the array.
const ShotKindInfo& shot_info_of(const Thing* shot) {
    return shot_kind_info[shot->model < SHOT_KINDS_COUNT ? shot->model : 0];
}

// A pointer can outlive its thing, so the in-use flag is tested as well as null. The null test
// comes first because the flag is read through the pointer.
bool shot_exists(const Thing* t) {
    return t != nullptr && !thing_is_invalid(t) && (t->in_use_flags & TF_IN_USE) != 0;
}

bool shot_is_creature(const Thing* t) {
    return t != nullptr && t->thing_class == TCls_Creature;
}

s32 shot_level_of(const Thing* creature) {
    return creature_control_get(creature->control_number)->exp_level;
}

// A stat grown by 35% a level.
s32 shot_by_level(s32 value, s32 level) {
    return creature_value_at_level(value, level);
}

// Positions are unsigned 16-bit, so without the clamp a point just off the low edge would wrap to
// the far side: x = -40 would become 65496, and here becomes 0.
MapPosition shot_clamped(s32 x, s32 y, s32 z) {
    return MapPosition{static_cast<u16>(std::clamp(x, 0, 65535)), static_cast<u16>(std::clamp(y, 0, 65535)),
                       static_cast<u16>(std::clamp(z, 0, 65535))};
}

MapPosition shot_along(const MapPosition& from, s32 facing, s32 pitch, s32 length) {
    s16 v[3];
    vector_from_angles(facing, pitch, length, v);
    return shot_clamped(from.x + v[0], from.y + v[1], from.z + v[2]);
}

void shot_push_off(Thing* shot, s32 speed) {
    s16 v[3];
    vector_from_angles(shot->facing, shot->pitch, speed, v);
    thing_add_pending_velocity(shot, v[0], v[1], v[2]);
}

void shot_play_on(Thing* thing, s32 first, s32 count) {
    // Sample 0 or less means silence. Otherwise the pick runs from first to first + count - 1, so
    // 26 with a count of 6 plays one of 26 to 31. It draws on local_random, while the hit rolls
    // draw on game_random.
    if (thing == nullptr || first <= 0) return;
    const s32 sample = first + (count > 1 ? static_cast<s32>(local_random(static_cast<u32>(count))) : 0);
    sound_on_thing(thing, sample, 100, 0, 3, 0, 2, 256);
}

void shot_delete(Thing* shot) {
    thing_delete(shot, 0);
}

// Where a walk from the start shot_along facing and pitch first meets solid map, in steps of
// `step`, at most `steps` of them (the last point when none is solid).
MapPosition shot_beam_end(const MapPosition& start, s32 facing, s32 pitch, s32 step, s32 steps) {
    MapPosition p = start;
    for (s32 i = 1; i <= steps; ++i) {
        // Every point is worked out from the start, so rounding in one step does not carry into
        // the next. The solid point itself is returned, not the last free one.
        p = shot_along(start, facing, pitch, step * i);
        if (map_position_is_solid(&p)) break;
    }
    return p;
}

} // namespace

// Defined ahead of shot_kinds_filled, so its own initialisation cannot come after the fill and
// empty it.
ShotKindInfo shot_kind_info[SHOT_KINDS_COUNT] = {};

namespace {
// The table starts filled; the data tables file's SHOT rows overwrite it.
const bool shot_kinds_filled = [] {
    shot_kinds_reset();
    return true;
}();
} // namespace

// Reads the built-in table, so the answer ignores whatever has been written over shot_kind_info. A
// kind out of range gets the zero row.
const ShotKindInfo& shot_kind_default(s32 kind) {
    return shot_default_table()[static_cast<size_t>(kind >= 0 && kind < SHOT_KINDS_COUNT ? kind : 0)];
}

void shot_kinds_reset() {
    const auto& t = shot_default_table();
    std::copy(t.begin(), t.end(), shot_kind_info);
}

// ---- Hit tests --------------------------------------------------------------------------

namespace {
// The floating spirit is left out here, and so from the tests below that build on this one. Hit
// type 1 uses this looser test directly and still reaches immune creatures.
bool shot_creature_counts(const Thing* t) {
    return shot_is_creature(t) && t->model != CREATURE_FLOATING_SPIRIT;
}
bool shot_creature_not_immune(const Thing* t) {
    return shot_creature_counts(t) && !(creature_control_get(t->control_number)->control_flags & CCF_IMMUNE);
}
bool shot_is_heart(const Thing* t) {
    return t->thing_class == TCls_Object && t->model == OBJECT_HEART;
}
} // namespace

// Sides do not matter: a creature other than the spirit counts even if it is the shooter's own,
// and so do hearts, eggs and chickens. A chicken with TF_CONTROLLED set is spared.
int hit_test_creature_or_object(const Thing* /*shooter*/, const Thing* thing) {
    if (shot_creature_counts(thing)) return 1;
    if (thing->thing_class != TCls_Object) return 0;
    if (thing->model == OBJECT_HEART || thing->model == OBJECT_EGG) return 1;
    return thing->model == OBJECT_CHICKEN && !(thing->in_use_flags & TF_CONTROLLED);
}

int hit_test_creature(const Thing* /*shooter*/, const Thing* thing) {
    return shot_creature_not_immune(thing) ? 1 : 0;
}

int hit_test_enemy_creature_or_heart(const Thing* shooter, const Thing* thing) {
    // With no shooter to compare owners with, every candidate passes, whatever its class. A
    // shooter that is not a creature matches nothing.
    if (shooter == nullptr) return 1;
    if (!shot_is_creature(shooter) || thing == shooter || thing->owner == shooter->owner) return 0;
    return shot_creature_not_immune(thing) || shot_is_heart(thing);
}

int hit_test_enemy_creature(const Thing* shooter, const Thing* thing) {
    if (shooter == nullptr) return 1;
    if (!shot_is_creature(shooter) || thing == shooter || thing->owner == shooter->owner) return 0;
    return shot_creature_not_immune(thing) ? 1 : 0;
}

// Types 1 to 4 go to the tests above, 7 takes hearts the hitter does not own, or any heart without
// a hitter, and 8 matches nothing. Another number is reported and matches nothing, so a new type
// needs a case here.
int thing_matches_hit_type(const Thing* hitter, s32 hit_type, const Thing* thing) {
    switch (hit_type) {
        case 1: return hit_test_creature_or_object(hitter, thing);
        case 2: return hit_test_creature(hitter, thing);
        case 3: return hit_test_enemy_creature_or_heart(hitter, thing);
        case 4: return hit_test_enemy_creature(hitter, thing);
        case 7: return shot_is_heart(thing) && (hitter == nullptr || thing->owner != hitter->owner) ? 1 : 0;
        case 8: return 0;
        default: report_error(SHOT_MODULE, __LINE__, "Thing has no hit thing type"); return 0;
    }
}

int shot_hit_filter(const Thing* candidate, const Thing* shooter, s32 hit_type, s32 /*unused*/) {
    return thing_matches_hit_type(shooter, hit_type, candidate);
}

// ---- Damage, rolls and experience ---------------------------------------------------------

s32 shooter_damage(const Thing* shooter) {
    // The shooter must be a creature. Luck is a chance out of 256: Luck 64 doubles about one
    // strike in four. The cap comes after the doubling, so a lucky 150 gives 256, not 300.
    const CreatureStats& s = creature_stats_of(shooter);
    s32 damage = shot_by_level(s.Strength, shot_level_of(shooter));
    if (static_cast<s32>(game_random(256)) < s.Luck) damage *= 2;
    return std::min(damage, 256);
}

s32 shot_aimed_hit_roll(const Thing* shot, const Thing* target) {
    const s32 defence = shot_by_level(creature_stats_of(target).Defence, shot_level_of(target));
    // The clamp keeps the threshold between 32 and 224 out of 256, so no strike is sure to land or
    // to miss. Strength 100 against defence 40 gives a balance of 30 and a hit on rolls below 158,
    // about 62%. The result is the full shot_damage or 0.
    const s32 balance = std::clamp((static_cast<s32>(shot->shot_strength) - defence) / 2, -96, 96);
    return static_cast<s32>(game_random(256)) < 128 + balance ? shot->shot_damage : 0;
}

void shot_hit_experience(Thing* shooter, const Thing* target, s32 shot_kind) {
    if (!shot_is_creature(shooter) || !shot_is_creature(target)) return;
    CreatureControl* c = creature_control_get(shooter->control_number);
    const Dungeon* d = dungeon_get(static_cast<u32>(shooter->owner));
    const s32 limit = d->creature_level_limit[shooter->model % CREATURE_KINDS_COUNT];
    // A shooter at its owner's limit for its model gains nothing, and from exp_level 9 on only
    // models with a grow_up_kind do.
    if (c->exp_level >= limit) return;
    if (c->exp_level >= 9 && creature_stats_of(shooter).grow_up_kind == 0) return;
    const s32 v = creature_stats_of(target).HitExperience;
    // The target is worth 12% more for each of its levels, times the kind's factor. HitExperience
    // 50 at level 2 gives 50 + 12 = 62, times 256 = 15872; with kind 7's built-in factor of 32 it
    // gives 1984.
    const s32 gain = shot_kind_info[shot_kind].experience_factor * (v + v * shot_level_of(target) * 12 / 100);
    c->exp_points += static_cast<u32>(std::max(gain, 0));
    if (creature_try_level_up(shooter)) external_set_creature_state(shooter, 127);
}

// ---- Firing -------------------------------------------------------------------------------

Thing* shot_fire(Thing* firing, Thing* target, s32 shot_kind, s32 level, s32 hit_type) {
    // Callers must expect null: no firing thing, a kind out of range, kind 0 or a failed creation
    // all give it.
    if (firing == nullptr || shot_kind <= 0 || shot_kind >= SHOT_KINDS_COUNT) return nullptr;
    const ShotKindInfo& info = shot_kind_info[shot_kind];
    const CreatureControl* cctrl = creature_control_get(firing->control_number);
    const bool creature = shot_is_creature(firing);

    // 1. The start: the creature's position moved by its shot offsets.
    MapPosition start = firing->position;
    if (creature) {
        // A full turn is 2048, so adding 512 moves the start a quarter turn to the side. Each move
        // begins where the last one ended, and the height is added after the two level ones.
        start = shot_along(start, (firing->facing + 512) & ANGLE_MASK, 0, cctrl->shot_offset_sideways);
        start = shot_along(start, firing->facing, 0, cctrl->shot_offset_forward);
        start = shot_clamped(start.x, start.y, start.z + cctrl->shot_offset_height);
    }
    // 2. The aim.
    s32 facing = firing->facing, pitch = firing->pitch;
    bool level_aimed = false;
    MapPosition aim = start;
    if (shot_exists(target)) {
        aim = shot_clamped(target->position.x, target->position.y, target->position.z + target->height / 2);
        if (info.aimed && target->thing_class != TCls_Door) {
            // An aimed kind starts at the target's mid height, so it flies level and the shooter's
            // height offset no longer matters. This must come before the angles, which are taken
            // from start. Doors are left out.
            start.z = aim.z;
            level_aimed = true;
        }
        facing = angle_xy_to(&start, &aim);
        pitch = angle_pitch_to(&start, &aim);
    } else {
        target = nullptr;
    }
    // 3. The damage.
    const s32 damage = info.aimed && creature ? shooter_damage(firing) : info.damage;
    // Kept on the shot for shot_aimed_hit_roll, so a strike is judged by the shooter's strength at
    // the moment of firing. The cap of 255 keeps a larger value from wrapping in the byte.
    const u8 strength =
        creature ? static_cast<u8>(
                       std::min(shot_by_level(creature_stats_of(firing).Strength, shot_level_of(firing)), 255))
                 : 0;

    // 4. The shots.
    auto make = [&](const MapPosition& at, s32 f, s32 p) -> Thing* {
        Thing* shot = thing_new_shot(&at, shot_kind, firing->owner);
        if (shot == nullptr) return nullptr;
        shot->facing = static_cast<u16>(f & ANGLE_MASK);
        shot->pitch = static_cast<u16>(p & ANGLE_MASK);
        shot->parent = firing->index;
        shot->health = static_cast<s16>(std::min<s32>(info.health, 32767));
        shot->shot_level = static_cast<u8>(std::clamp(level, 0, 255));
        return shot;
    };
    Thing* last = nullptr;
    switch (shot_kind) {
        case SHOT_LIGHTNING_BEAM:
        case SHOT_DRAIN:
        case SHOT_WORD_OF_POWER: {
            const bool word = shot_kind == SHOT_WORD_OF_POWER;
            MapPosition end = aim;
            // A beam makes its shot where it strikes and gives it no push. Within 5120 units of a
            // live target that is the target's middle; otherwise the line is walked for up to 20 *
            // 256 = 5120 units. Word of power walks up to 4 * 768 = 3072 whether or not it has a
            // target.
            if (word || target == nullptr || get_2d_distance(&start, &target->position) > 5120)
                end = shot_beam_end(start, facing, pitch, word ? 768 : 256, word ? 4 : 20);
            last = make(end, facing, pitch);
            if (last == nullptr) return nullptr;
            last->shot_damage = info.damage;
            if (word)
                create_straight_element_line(&start, &end, 96, 2);
            else
                create_jagged_element_line(&start, &end, 96, shot_kind == SHOT_DRAIN ? 93 : 60);
            break;
        }
        case SHOT_SCATTER:
            // Thirty-two shots, each turned and tilted by -50 to 49 units, about 9 degrees either
            // way. If creation fails part way the ones already made fly on, and null is returned
            // only when there were none.
            for (s32 i = 0; i < 32; ++i) {
                const s32 f = facing + static_cast<s32>(game_random(100)) - 50;
                const s32 p = pitch + static_cast<s32>(game_random(100)) - 50;
                Thing* shot = make(start, f, p);
                if (shot == nullptr) break;
                shot->shot_damage = static_cast<u16>(damage);
                shot->shot_strength = strength;
                shot_push_off(shot, info.speed);
                last = shot;
            }
            if (last == nullptr) return nullptr;
            break;
        default:
            last = make(start, facing, pitch);
            if (last == nullptr) return nullptr;
            last->shot_damage = static_cast<u16>(damage);
            last->shot_strength = strength;
            shot_push_off(last, info.speed);
            if (shot_kind == SHOT_HOMING && target != nullptr) last->shot_target = target->index;
            break;
    }
    // 5. The last shot made.
    last->hit_type = static_cast<u8>(hit_type);
    shot_play_on(firing, info.fire_sample, info.fire_sample_count);
    if (info.flight_sample != 0)
        sound_on_thing(last, info.flight_sample, 100, 0, 3, 0, info.flight_sample_mode, 256);
    if (level_aimed) last->movement_flags = static_cast<u8>(last->movement_flags | TMV_SHOT_LEVEL_AIMED);
    if (info.move_flag_8) last->movement_flags = static_cast<u8>(last->movement_flags | TMV_CONSTRUCTED);
    return last;
}

// ---- Hits on things -----------------------------------------------------------------------

namespace {

void shot_drain_life(Thing* shooter, s32 damage) {
    if (!shot_is_creature(shooter)) return;
    // Half the damage comes back, rounded down and capped at full health: 2 damage heals 1, and 1
    // heals nothing.
    shooter->health =
        static_cast<s16>(std::min<s32>(shooter->health + damage / 2, creature_full_health(shooter)));
}

void shot_push_creature(Thing* creature, const Thing* shot, const ShotKindInfo& info) {
    // With the boulders' built-in fall_acceleration of 8, a velocity of 64 adds 64 * 8 / 16 = 32.
    // Height is left alone, so the push does not lift the creature.
    creature->pending_velocity.x =
        static_cast<s16>(creature->pending_velocity.x + shot->turn_velocity.x * info.fall_acceleration / 16);
    creature->pending_velocity.y =
        static_cast<s16>(creature->pending_velocity.y + shot->turn_velocity.y * info.fall_acceleration / 16);
    creature->motion_flags = static_cast<u8>(creature->motion_flags | TMF_BASE_VELOCITY_PENDING);
}

// Kinds without a case show nothing. Creation can fail, so the effect is tested before its
// hit_type is set.
void shot_hit_effects(const Thing* shot, Thing* creature) {
    const CreatureControl* c = creature_control_get(creature->control_number);
    switch (shot->model) {
        case 1:
        case 2:
        case 4: create_effect(&creature->position, 1, shot->owner); break;
        case 5:
            if (Thing* e = create_effect(&creature->position, 13, shot->owner)) e->hit_type = 2;
            break;
        case 6:
        case 9: create_effect(&creature->position, 8, shot->owner); break;
        case 14:
        case 21:
        case 22:
            if (c->immobile_flags & CIF_FROZEN) create_effect(&creature->position, 22, shot->owner);
            // Every kind bleeds; the install language travels in the record for the one
            // language whose kinds 1..13 do not.
            else if (!(game.install_language == 3 && creature->model >= 1 && creature->model <= 13))
                create_effect(&creature->position, 6, shot->owner);
            break;
        default: break;
    }
}

void shot_kill_creature(Thing* shot, Thing* creature, Thing* shooter, const ShotKindInfo& info) {
    // Whatever the overkill, health becomes -1, and killed_by_shot is written before creature_kill
    // so that it is in place when the killing runs. Without a shooter the owner passed on is -1,
    // not the shot's.
    creature->health = -1;
    creature_control_get(creature->control_number)->killed_by_shot = shot->model;
    if (shooter != nullptr)
        creature_kill(creature, shooter, shot->owner, info.death_flags, 0, 0);
    else
        creature_kill(creature, nullptr, -1, info.death_flags, 0, 0);
}

// Death, or a creature of another owner leaves its door fight.
void shot_after_damage(Thing* shot, Thing* creature, Thing* shooter, const ShotKindInfo& info) {
    // Zero health is still alive; death needs a value below zero.
    if (creature->health < 0)
        shot_kill_creature(shot, creature, shooter, info);
    else if (creature->owner != shot->owner)
        creature_leave_door_fight(creature);
}

s32 shot_hit_creature_aimed(Thing* shot, Thing* creature, Thing* shooter, const ShotKindInfo& info) {
    // 0 means there was nothing to hit. A missed roll still returns 1 and uses up a shot that ends
    // on hit.
    if (creature->health < 0) return 0;
    const s32 damage = shot_aimed_hit_roll(shot, creature);
    if (damage > 0) {
        shot_play_on(creature, info.hit_sample, 1);
        apply_damage_to_thing(creature, damage, shooter != nullptr ? shooter->owner : shot->owner);
        creature_control_get(creature->control_number)->hit_reaction_turns = info.hurt_turns;
        if (info.pushes) shot_push_creature(creature, shot, info);
        shot_hit_effects(shot, creature);
        shot_after_damage(shot, creature, shooter, info);
    }
    if (info.ends_on_hit) shot_delete(shot);
    return 1;
}

void shot_kill_object(Thing* shot, Thing* object, Thing* shooter) {
    switch (object->model) {
        case OBJECT_HEART:
            // The heart is not deleted here, only marked dead and put in state 3. The shooter's
            // owner is range-checked because it indexes a dungeon.
            object->health = -1;
            object->active_state = 3;
            if (shooter != nullptr && shooter->owner < DUNGEONS_COUNT)
                ++dungeon_get(static_cast<u32>(shooter->owner))->hearts_destroyed;
            break;
        case OBJECT_EGG: thing_delete(object, 0); break;
        case OBJECT_CHICKEN:
            shot_play_on(object, 112, 3);
            chicken_leave_garden(object);
            thing_delete(object, 0);
            break;
        default: report_error(SHOT_MODULE, __LINE__, "Attempt to kill non handled object"); break;
    }
    (void)shot;
}

s32 shot_hit_object(Thing* shot, Thing* object, Thing* shooter, const ShotKindInfo& info) {
    if (info.passes_things || object->health < 0) return 0;
    // Returning 0 means no hit: no sound, no damage, and the shot is not used up.
    if (object_config_view(object->model).resists_shots && !info.breaks_resistance) return 0;
    if (object->model == OBJECT_HEART) {
        if (shot->model == SHOT_MELEE_A)
            shot_play_on(object, 134, 3);
        else if (shot->model == SHOT_MELEE_B)
            shot_play_on(object, 144, 3);
        else
            shot_play_on(object, info.hit_sample, 1);
        event_create_or_refresh_near(object->position.x, object->position.y, 1, object->owner, object->index);
    } else {
        shot_play_on(object, info.hit_sample, 1);
    }
    if (shot->shot_damage != 0) {
        if (info.drains_life) shot_drain_life(shooter, shot->shot_damage);
        thing_damage(object, shot->shot_damage, -1);
        object->hit_flash_turns = 20;
        if (object->health < 0) shot_kill_object(shot, object, shooter);
    }
    if (info.ends_on_hit) shot_delete(shot);
    return 1;
}

void shot_rebound(Thing* shot, const Thing* creature, Thing* shooter) {
    if (shooter == nullptr) {
        shot->facing = static_cast<u16>((shot->facing + 1024) & ANGLE_MASK);
        shot->pitch = static_cast<u16>((shot->pitch + 1024) & ANGLE_MASK);
    } else {
        // The shot is sent back at the shooter's eye height and changes sides, its owner becoming
        // the creature's.
        const MapPosition back = shot_clamped(shooter->position.x, shooter->position.y,
                                              shooter->position.z + creature_stats_of(shooter).eye_height);
        shot->facing = static_cast<u16>(angle_xy_to(&shot->position, &back));
        shot->pitch = static_cast<u16>(angle_pitch_to(&shot->position, &back));
        shot->owner = creature->owner;
    }
    s16 v[3];
    vector_from_angles(shot->facing, shot->pitch, 256, v);
    // The base velocity is replaced and the pending part cleared, so nothing of the old flight is
    // left to bend the new one. The speed is 256 whatever the kind's own.
    shot->base_velocity = Vector3{v[0], v[1], v[2]};
    shot->pending_velocity = Vector3{0, 0, 0};
    shot->motion_flags = static_cast<u8>(shot->motion_flags & ~TMF_BASE_VELOCITY_PENDING);
    shot->parent = creature->parent;
}

} // namespace

// Objects and aimed strikes go to routines of their own, so the rebound, spell and recruiting
// rules below do not touch them. 1 means the hit was dealt with and the shot may be deleted; 0
// means there was nothing to hit.
s32 shot_hit_thing(Thing* shot, Thing* target, const MapPosition* /*reached*/) {
    if (!shot_exists(shot) || !shot_exists(target)) return 0;
    const ShotKindInfo& info = shot_info_of(shot);
    Thing* shooter = shot_shooter_of(shot);
    if (target->thing_class == TCls_Object) return shot_hit_object(shot, target, shooter, info);
    if (target->thing_class != TCls_Creature) return 0;
    // Experience comes before the other checks, so an aimed strike that misses and a shot that
    // rebounds count too.
    if (shot_is_creature(shooter)) shot_hit_experience(shooter, target, shot->model);
    if (info.aimed) return shot_hit_creature_aimed(shot, target, shooter, info);
    if (info.passes_things || target->health < 0) return 0;
    CreatureControl* c = creature_control_get(target->control_number);
    if ((c->spell_flags & CSPF_REBOUND) && !info.not_reflected) {
        // A rebound ends the matter: this hit does the creature no damage, and the shot lives on.
        shot_rebound(shot, target, shooter);
        return 1;
    }
    if (shot->model == SHOT_BOULDER && target->model == CREATURE_AVATAR) {
        if (Thing* e = create_effect(&target->position, 14, shot->owner)) e->hit_type = 8;
        // The boulder is spent on the Avatar without dealing its damage. Health -1 marks it; it is
        // not deleted here. Kind 20 has no such rule and goes on to the normal hit.
        shot->health = -1;
        return 1;
    }
    shot_play_on(target, info.hit_sample, 1);
    if (shot->shot_damage != 0) {
        if (info.drains_life && shooter != nullptr) shot_drain_life(shooter, shot->shot_damage);
        apply_damage_to_thing(target, shot->shot_damage, shooter != nullptr ? shooter->owner : shot->owner);
    }
    // A reaction already running is not restarted here, so a stream of hits does not lengthen it,
    // whereas an aimed strike sets it afresh.
    if (c->hit_reaction_turns == 0) c->hit_reaction_turns = info.hurt_turns;
    if (info.spell != 0)
        spell_apply_to_thing(target, info.spell, shooter != nullptr ? shot_level_of(shooter) : 0);
    if (info.recruits && shot_is_creature(shooter) && get_group_member_count(shooter) < 8)
        creature_add_to_group(target, shooter);
    if (info.pushes) shot_push_creature(target, shot, info);
    shot_hit_effects(shot, target);
    // A boulder with the built-in values starts at 128 and loses 32 a creature, so the fourth
    // brings it to 0.
    if (info.pierce_loss) shot->health = static_cast<s16>(shot->health - info.pierce_loss);
    // Death is settled after the steps that still work on the target, and the shot is deleted last
    // because the killing code reads its model and owner.
    shot_after_damage(shot, target, shooter, info);
    if (info.ends_on_hit) shot_delete(shot);
    return 1;
}

// ---- Hits on the map ----------------------------------------------------------------------

namespace {

void shot_damage_door(const Thing* shot, Thing* door, const ShotKindInfo& info) {
    s32 damage = shot->shot_damage;
    // A door kind beyond the table has no box and takes full damage. A resisting door takes an
    // eighth but at least 1: 40 becomes 5, and 4 becomes 1.
    const s32 box = door->model < DOOR_BOX_KINDS_COUNT ? door_box_model_of_kind[door->model] : 0;
    if (box != 0 && object_config_view(box).resists_shots && !info.breaks_resistance)
        damage = std::max(damage / 8, 1);
    thing_damage(door, damage, -1);
}

// A surface's effect and sample; whether the shot ends there.
bool shot_meet_surface(Thing* shot, const ShotKindInfo& info, u16 effect, u16 sample, u8 count, u8 ends) {
    Thing* e = nullptr;
    if (effect != 0) {
        e = create_effect(&shot->position, effect, shot->owner);
        if (e != nullptr) e->hit_type = info.effect_hit_type;
    }
    if (e != nullptr) shot_play_on(e, sample, count);
    return ends != 0;
}

bool shot_meet_door(Thing* shot, Thing* door, const ShotKindInfo& info) {
    shot_damage_door(shot, door, info);
    return shot_meet_surface(shot, info, info.door_effect, info.door_sample, info.door_sample_count,
                             info.door_ends);
}

bool shot_meet_rock(Thing* shot, const ShotKindInfo& info) {
    return shot_meet_surface(shot, info, info.wall_effect, info.wall_sample, info.wall_sample_count,
                             info.wall_ends);
}

// The shot ends on the map: its explosion, then it is deleted.
s32 shot_end_on_map(Thing* shot, const ShotKindInfo& info) {
    // The blast needs the shot's position and shooter, so it goes off before the deletion. Once
    // this returns 1 the shot is gone.
    if (info.explosion_radius != 0)
        explosion_affecting_area(shot_shooter_of(shot), &shot->position, info.explosion_radius,
                                 info.explosion_damage, info.effect_hit_type);
    shot_delete(shot);
    return 1;
}

s32 shot_bounce_or_slide(Thing* shot, MovePosition* proposed, u8 axes, const ShotKindInfo& info) {
    if (info.bounce_factor != 0)
        thing_bounce_off_walls(shot, proposed, axes);
    else
        thing_slide_against_walls(shot, proposed, axes);
    return 0;
}

Thing* shot_door_at(const MovePosition* p) {
    if (!move_position_on_map(*p)) return nullptr;
    Thing* door = find_door_at(p->x >> 8, p->y >> 8);
    return shot_exists(door) ? door : nullptr;
}

// The digging strike: the slab ahead loses the damage, and gold comes out of a seam.
void shot_damage_wall(Thing* shot, const MovePosition* proposed, u8 axes) {
    s32 x = proposed->x >> 8, y = proposed->y >> 8;
    const s32 sx0 = (shot->position.x >> 8) / SLAB_SUBTILES, sy0 = (shot->position.y >> 8) / SLAB_SUBTILES;
    // A blocked axis picks the neighbouring slab on the side the shot faces, and + 1 gives its
    // middle subtile. A shot in slab 10 facing 512 and blocked in x strikes x = 11 * 3 + 1 = 34.
    // When both axes are blocked, x wins.
    if (axes & AXIS_X) {
        x = (sx0 + (shot->facing > 1023 ? -1 : 1)) * SLAB_SUBTILES + 1;
        y = sy0 * SLAB_SUBTILES + 1;
    } else if (axes & AXIS_Y) {
        x = sx0 * SLAB_SUBTILES + 1;
        y = (sy0 + (shot->facing < 512 || shot->facing >= 1536 ? -1 : 1)) * SLAB_SUBTILES + 1;
    }
    if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return;
    const s32 sx = x / SLAB_SUBTILES, sy = y / SLAB_SUBTILES;
    if (!slab_is_on_map(sx, sy)) return;
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    const s32 slab_owner = slab->owner & 7;
    // Another player's slab is left alone; the strike works on neutral slabs and those of the
    // shot's owner.
    if (slab_owner != game.neutral_player_number && slab_owner != shot->owner) return;
    const MapElement* e = map_element_at(x, y);
    if ((e->flags & MAPFL_DOOR) || slab->kind == 0 || !(e->flags & MAPFL_SOLID)) return;
    Thing* shooter = shot_shooter_of(shot);
    const s32 damage = shot->shot_damage;
    const bool valuable = (e->flags & MAPFL_GOLD) != 0;
    const s32 block = std::max<s32>(slab_block_health(slab_kind_info[SlK_GOLD].health_class), 1);
    if (damage >= slab->health) {
        if (valuable) {
            // The last blow pays only for the health that was left, read before the slab is mined.
            // With 100 gold a block and a block health of 50, a remaining health of 5 pays 10.
            creature_gain_mined_gold(shooter, slab->health * game.gold_per_gold_block / block);
            mine_gold_slab(x, y, shot->owner);
        } else {
            dig_out_slab(x, y, shot->owner);
        }
        if (shooter != nullptr) shot_play_on(shooter, 72, 3);
        return;
    }
    if (slab->kind != SlK_GEMS) slab->health = static_cast<u8>(slab->health - damage);
    if (valuable) {
        s32 gold = damage * game.gold_per_gold_block / block;
        // Gems keep their health in the subtraction above, so each strike pays just a sixth, and
        // at least 1: 20 gold becomes 3.
        if (slab->kind == SlK_GEMS) gold = std::max(gold / 6, 1);
        creature_gain_mined_gold(shooter, gold);
    }
}

} // namespace

// Returns 1 when the shot ended and was deleted, 0 when it bounces or slides on. Digging comes
// first, while the shot is still there to give its damage and position.
s32 shot_hit_wall(Thing* shot, MovePosition* proposed) {
    const ShotKindInfo& info = shot_info_of(shot);
    const u8 axes = thing_blocked_axes(shot, proposed);
    if (info.damages_walls) shot_damage_wall(shot, proposed, axes);
    bool ends = false;
    if (axes & AXIS_Z) {
        if (Thing* door = shot_door_at(proposed)) {
            ends = shot_meet_door(shot, door, info);
        } else {
            const MapPosition at = map_position(*proposed);
            const CubeSurface surface =
                cube_surface(move_position_on_map(*proposed) ? get_top_cube_at(at.x >> 8, at.y >> 8) : 0);
            if (surface == CubeSurface::water)
                ends =
                    shot_meet_surface(shot, info, info.water_effect, info.water_sample, 1, info.water_ends);
            else if (surface == CubeSurface::lava)
                ends = shot_meet_surface(shot, info, info.lava_effect, info.lava_sample, 1, info.lava_ends);
            else
                ends = shot_meet_rock(shot, info);
        }
    }
    // Skipped once the shot has ended, so one that stopped on water or lava does not meet the wall
    // as well.
    if (!ends && (axes & (AXIS_X | AXIS_Y))) {
        if (Thing* door = shot_door_at(proposed))
            ends = shot_meet_door(shot, door, info);
        else
            ends = shot_meet_rock(shot, info);
    }
    if (ends) return shot_end_on_map(shot, info);
    return shot_bounce_or_slide(shot, proposed, axes, info);
}

s32 shot_hit_wall_aimed(Thing* shot, MovePosition* proposed) {
    const ShotKindInfo& info = shot_info_of(shot);
    const u8 axes = thing_blocked_axes(shot, proposed);
    // Only a door can stop an aimed shot here; against anything else it bounces or slides on
    // without a surface effect.
    if (axes != 0) {
        if (Thing* door = shot_door_at(proposed))
            if (shot_meet_door(shot, door, info)) return shot_end_on_map(shot, info);
    }
    return shot_bounce_or_slide(shot, proposed, axes, info);
}

// ---- Per-turn routines of the kinds ------------------------------------------------------

namespace {

// What a rolling boulder meets on the subtile beyond the point ahead: a guard post's slab
// crumbles, a door trades health with it. True when a guard post was smashed.
bool boulder_smash(Thing* boulder, s32 stl_x, s32 stl_y, bool* door_met) {
    *door_met = false;
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return false;
    const s32 sx = stl_x / SLAB_SUBTILES, sy = stl_y / SLAB_SUBTILES;
    if (!slab_is_on_map(sx, sy)) return false;
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    if (slab->room != 0) {
        Room* room = room_get(slab->room);
        if (room->kind == RoK_GUARDPOST) {
            const s32 owner = room->owner;
            for (s32 i = 0; i < 9; ++i)
                create_column_crumble_effects(sx * SLAB_SUBTILES + i % 3, sy * SLAB_SUBTILES + i / 3, 2,
                                              owner);
            room_remove_slab(sx, sy, 0);
            if (owner != game.neutral_player_number && owner >= 0 && owner < DUNGEONS_COUNT)
                ++game.dungeons[owner].room_slabs_destroyed;
            // Kind 20 pays no health for a guard post, nor for a plain wall in
            // shot_boulder_update, though a door still costs it.
            if (boulder->model == SHOT_BOULDER)
                boulder->health = static_cast<s16>(boulder->health - game.room_slab_shot_damage);
            return true;
        }
    }
    if (Thing* door = find_door_at(stl_x, stl_y); shot_exists(door)) {
        // The door's health is saved because the boulder must lose what the door had before the
        // blow. Door 100 against boulder 128 leaves -28 and 28; door 300 leaves 172 and -172.
        const s16 door_health = door->health;
        door->health = static_cast<s16>(door->health - boulder->health);
        boulder->health = static_cast<s16>(boulder->health - door_health);
        *door_met = true;
    }
    return false;
}

// The heading a boulder takes along the wall it met: the probed side when it is free.
s32 boulder_wall_hug_angle(Thing* boulder, u8 axes, s32 speed) {
    const s32 f = boulder->facing;
    auto free_at = [&](s32 angle) {
        const MapPosition p = shot_along(boulder->position, angle, 0, 3 * speed);
        return !thing_in_wall_at(boulder, &p);
    };
    if (axes & AXIS_X) {
        // Blocked in x, the boulder turns along y and first tries the side picked from its facing:
        // 400 tries north. If that is taken it gets the opposite heading, which is not probed, so
        // it may meet another wall there.
        const s32 first = (f > 0 && f <= 512) || f > 1536 ? ANGLE_NORTH : ANGLE_SOUTH;
        return free_at(first) ? first : (first + 1024) & ANGLE_MASK;
    }
    if (axes & AXIS_Y) {
        const s32 first = f > 0 && f <= 1024 ? ANGLE_EAST : ANGLE_WEST;
        return free_at(first) ? first : (first + 1024) & ANGLE_MASK;
    }
    // Reached when neither x nor y was blocked, for example by height alone; the heading then
    // becomes 0.
    report_error(SHOT_MODULE, __LINE__, "Cannot find boulder wall hug angle!");
    return 0;
}

} // namespace

s32 shot_boulder_update(Thing* shot) {
    const ShotKindInfo& info = shot_info_of(shot);
    const MapPosition ahead = shot_along(shot->position, shot->facing, 0, info.speed);
    // The seed advances on every call, hop or not, so the number of random steps used does not
    // depend on the terrain. A hop needs the low three bits to be zero, one value in eight, and a
    // boulder resting on rock.
    game.game_seed = random_step(game.game_seed);
    if ((game.game_seed & 7) == 0 && shot->base_velocity.z == 0 && thing_touching_floor(shot)) {
        if (cube_surface(get_top_cube_at(shot->position.x >> 8, shot->position.y >> 8)) ==
            CubeSurface::rock) {
            shot->pending_velocity.z = static_cast<s16>(shot->pending_velocity.z + 48);
            shot->motion_flags = static_cast<u8>(shot->motion_flags | TMF_BASE_VELOCITY_PENDING);
        }
    }
    if (thing_in_wall_at(shot, &ahead)) {
        MovePosition proposed = move_position(ahead);
        const u8 axes = thing_blocked_axes(shot, &proposed);
        const s32 half = shot->footprint / 2;
        s32 x = ahead.x, y = ahead.y;
        const s32 f = shot->facing;
        // Moves the probe from the boulder's centre to its leading edge, 200 units with the
        // built-in footprint. From x = 5000 that is 5200, subtile 20 instead of 19.
        if (axes & AXIS_X)
            x += f > 0 && f <= 1024 ? half : -half;
        else if (axes & AXIS_Y)
            y += f > 512 && f <= 1536 ? half : -half;
        bool door_met = false;
        const bool smashed = boulder_smash(shot, x >> 8, y >> 8, &door_met);
        // After a guard post or a door the boulder keeps its heading. Against anything else it
        // turns along the wall, and kind 15 also pays health.
        if (!smashed && !door_met) {
            if (shot->model == SHOT_BOULDER)
                shot->health = static_cast<s16>(shot->health - game.boulder_hit_damage);
            shot->facing = static_cast<u16>(boulder_wall_hug_angle(shot, axes, info.speed));
        }
    }
    s16 v[3];
    vector_from_angles(shot->facing, 0, info.speed, v);
    // Taken from the facing as it stands after any turn. z is left alone, so a hop or a fall
    // carries on. The 1 comes back whatever health is left; nothing here removes a spent boulder.
    shot->turn_velocity.x = v[0];
    shot->turn_velocity.y = v[1];
    return 1;
}
