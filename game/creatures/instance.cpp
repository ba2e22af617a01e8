// Creature instances: their table, starting and running them with their timing rules, and
// the swipe graphics of the possession view.
//
// The routines of the creature rows fire what the instance fires through the services of
// the shot and spell modules, and the room and wall damage act on the slab map. The worker
// blows (dig, claim, convert, tunnel, reinforce, claim or strike) and eating live in
// instance_work.cpp, the player instances in instance_player.cpp.
#include "game/creatures/instance.h"

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance_work.h"
#include "game/fabric/effect.h"
#include "game/fabric/room.h"
#include "game/fabric/shot.h"
#include "game/fabric/spell.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "library/general/dataload.h"
#include "library/general/sprite.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// CreatureControl::spell_flags of the speed spells.
constexpr u8 kSpellSlowed = 0x01;
// Both speed bits can be set at once: instance_time_scaled then doubles and halves the time, which
// leaves it unchanged, and neither a slap nor POWER_OBEY is looked at.
constexpr u8 kSpellSped = 0x02;

// ---- Routines of creature instances ------------------------------------------------------

bool under_direct_control(const Thing* creature) {
    // This flag picks the possessed column of each pair of times and widens what an untargeted
    // shot may hit, so it is asked again at every use instead of being kept with the instance.
    return (creature->in_use_flags & TF_CONTROLLED) != 0;
}

CreatureControl* control_of_creature(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The target is kept as an index from the start of the instance and looked up again on the action
// turn, several turns later. A thing that has gone out of use by then counts as no target, so
// callers must be ready for null.
Thing* instance_target_thing(const CreatureControl* cctrl) {
    if (cctrl->instance_target == 0) return nullptr;
    Thing* target = thing_get(cctrl->instance_target);
    return (target->in_use_flags & TF_IN_USE) ? target : nullptr;
}

s32 instance_cast_spell(Thing* creature, const s32* parameters) {
    const CreatureControl* cctrl = control_of_creature(creature);
    const s32 spell = parameters[0];
    Thing* target = instance_target_thing(cctrl);
    // The range test stands first because the number indexes spell_info. A spell that takes a
    // target but has lost it falls through to the subtile stored at the start, which is 0, 0 when
    // the instance was started without a position.
    if (spell > 0 && spell < SPELLS_COUNT && spell_info[spell].at_target && target) {
        creature_cast_spell_at_target(creature, target, spell, 1);
    } else {
        creature_cast_spell(creature, spell, 1, cctrl->instance_target_x, cctrl->instance_target_y);
    }
    return 0;
}

s32 instance_emit_effect(Thing* creature, const s32* /*parameters*/) {
    if (Thing* effect = create_effect(&creature->position, 13, creature->owner)) effect->hit_type = 4;
    sound_on_thing(creature, 94 + s32(local_random(6)), 100, 0, 3, 0, 2, 256);
    return 0;
}

// A blow on the room floor the creature stands on: two health a blow, and the last takes
// the slab out of its room.
s32 instance_damage_room(Thing* creature, const s32* /*parameters*/) {
    // Map units to subtiles to slabs: x = 2000 gives subtile 7 (2000 / 256) and slab 2 (7 / 3).
    const s32 stl_x = creature->position.x >> 8, stl_y = creature->position.y >> 8;
    if (!slab_is_on_map(stl_x / 3, stl_y / 3)) return 0;
    SlabMapEntry* slab = slab_map_entry(stl_x / 3, stl_y / 3);
    // Testing for more than 2 before subtracting keeps the unsigned health from wrapping below
    // zero. Health 5 goes to 3, then 1, and the third blow finds 1 and takes the slab.
    if (slab->health > 2) {
        slab->health = static_cast<u8>(slab->health - 2);
        sound_on_thing(creature, 128 + s32(local_random(3)), 100, 0, 3, 0, 2, 256);
        return 0;
    }
    // The room is looked up only for the last blow. When there is none the error is reported, but
    // the effect and the sound below still come.
    Room* room = get_room_at_position(&creature->position);
    if (!room) {
        report_error("instance", __LINE__, "THING NOT ON ROOM");
    } else {
        // The loss is counted for the room's owner, not for the attacker. The neutral player and
        // owners outside the dungeon range are left out, since the number indexes the dungeons.
        if (room->owner != game.neutral_player_number && room->owner >= 0 && room->owner < DUNGEONS_COUNT)
            ++dungeon_get(static_cast<u32>(room->owner))->room_slabs_destroyed;
        room_delete_slab(room, static_cast<u16>(stl_x), static_cast<u16>(stl_y));
    }
    create_effect(&creature->position, 3, creature->owner);
    sound_on_thing(creature, 47, 100, 0, 3, 0, 2, 256);
    return 0;
}

// A blow on the wall the creature attacks: two health a blow, and the last turns the wall
// into its owner's earth.
s32 instance_damage_wall(Thing* creature, const s32* /*parameters*/) {
    const CreatureControl* cctrl = control_of_creature(creature);
    // The wall is packed as a subtile number, x in the low byte and y above it: 0x0A07 is x = 7, y
    // = 10, which lies on slab 2, 3.
    const s32 stl_x = cctrl->wall_target & 0xFF, stl_y = cctrl->wall_target >> 8;
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    if (slab_is_on_map(sx, sy)) {
        SlabMapEntry* slab = slab_map_entry(sx, sy);
        if (slab->health > 2) {
            slab->health = static_cast<u8>(slab->health - 2);
        } else {
            // The owner given to the earth is the attacking creature's. This call takes subtiles
            // while the room update after it takes slabs, and the slab must be changed first so
            // that the rooms are updated against the earth and not the old wall.
            place_slab_type(SlK_EARTH, stl_x, stl_y, creature->owner, 0);
            rooms_update_around_slab(sx, sy);
        }
    }
    sound_on_thing(creature, 63 + s32(local_random(6)), 100, 0, 3, 0, 2, 256);
    return 0;
}

} // namespace

// What the shot may hit: 1 creatures and objects, 2 creatures, 4 creatures of another
// owner; an object target is always hit as an object.
s32 instance_fire_shot(Thing* creature, const s32* parameters) {
    Thing* target = instance_target_thing(control_of_creature(creature));
    s32 hit_type;
    // The order of the cases matters: an object is settled before owners are compared. A creature
    // of the attacker's own side needs 2, because 4 would let the shot pass it by. Without a
    // target, a possessed creature's shot may hit creatures and objects alike, while one acting by
    // itself hits only other owners' creatures.
    if (!target) {
        hit_type = under_direct_control(creature) ? 1 : 4;
    } else if (target->thing_class == TCls_Object) {
        hit_type = 1;
    } else if (under_direct_control(creature) || target->owner == creature->owner) {
        hit_type = 2;
    } else {
        hit_type = 4;
    }
    shot_fire(creature, target, parameters[0], 1, hit_type);
    return 0;
}

namespace {

// ---- The creature instance table -----------------------------------------------------------

// Rows: instant use; time, possessed time, action time, possessed action time, reset
// time, possessed reset time; animation slot, repeatable, visibility turns, target kind;
// routine and parameters.
#define ROW(u, t, pt, a, pa, r, pr, anim, rep, vis, k, routine, param)                                       \
    {                                                                                                        \
        u, t, pt, a, pa, r, pr, anim, rep, vis, InstanceTargetKind(k), routine, {                            \
            param, 0                                                                                         \
        }                                                                                                    \
    }
#define SHOT  instance_fire_shot
#define SPELL instance_cast_spell

// The position of a row is its instance number, so the order must match CreatureInstanceKind. Row
// 6 lasts 10 turns, casts on turn 6 and then waits 100; possessed, it is 5, 3 and 16. An action
// time above the time of its pair would end the instance before its routine ran. Parameters in
// rows without a routine are not passed on, and instance_damage_wall ignores its 21.
constexpr std::array<CreatureInstanceInfo, CREATURE_INSTANCES_COUNT> kCreatureInstanceDefaults = {{
    ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0),                  // 0 none
    ROW(0, 8, 4, 4, 2, 8, 4, 3, 0, 1, 3, SHOT, 21),                    // 1 melee_strike_a
    ROW(0, 8, 4, 4, 2, 8, 4, 3, 0, 1, 3, SHOT, 22),                    // 2 melee_strike_b
    ROW(0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 3, nullptr, 0),                  // 3 animate_3
    ROW(0, 10, 5, 5, 2, 16, 8, 3, 0, 1, 3, SHOT, 14),                  // 4 fire_missile
    ROW(0, 10, 4, 6, 2, 32, 4, 3, 0, 1, 3, SPELL, 1),                  // 5 cast_spell_1
    ROW(0, 10, 5, 6, 3, 100, 16, 3, 0, 1, 3, SPELL, 2),                // 6 cast_spell_2
    ROW(0, 10, 5, 6, 3, 100, 16, 3, 0, 1, 3, SPELL, 3),                // 7 cast_spell_3
    ROW(1, 10, 5, 6, 3, 400, 200, 3, 0, 1, 3, SPELL, 4),               // 8 cast_spell_4
    ROW(0, 10, 5, 6, 3, 4, 1, 3, 0, 1, 3, SPELL, 5),                   // 9 cast_spell_5
    ROW(1, 10, 5, 6, 3, 400, 200, 3, 0, 1, 3, SPELL, 6),               // 10 cast_spell_6
    ROW(1, 10, 5, 6, 3, 400, 200, 3, 0, 1, 3, SPELL, 7),               // 11 cast_spell_7
    ROW(0, 10, 5, 6, 3, 80, 20, 3, 0, 1, 4, SPELL, 8),                 // 12 cast_spell_8
    ROW(1, 10, 5, 6, 3, 500, 200, 3, 0, 1, 3, SPELL, 9),               // 13 cast_spell_9
    ROW(1, 10, 5, 6, 3, 10, 200, 3, 0, 1, 3, SPELL, 10),               // 14 cast_spell_10
    ROW(1, 10, 5, 6, 3, 300, 200, 3, 0, 1, 3, SPELL, 11),              // 15 cast_spell_11
    ROW(0, 10, 5, 6, 3, 400, 20, 3, 0, 1, 3, SPELL, 12),               // 16 cast_spell_12
    ROW(0, 10, 5, 6, 3, 5, 3, 3, 0, 1, 3, SPELL, 13),                  // 17 cast_spell_13
    ROW(0, 10, 5, 6, 3, 10, 40, 3, 0, 1, 3, SPELL, 14),                // 18 cast_spell_14
    ROW(0, 10, 5, 6, 3, 25, 2, 3, 0, 1, 3, SPELL, 15),                 // 19 cast_spell_15
    ROW(0, 10, 5, 6, 3, 50, 2, 3, 0, 1, 3, SPELL, 16),                 // 20 cast_spell_16
    ROW(0, 10, 5, 10, 5, 8, 4, 3, 1, 1, 3, SPELL, 17),                 // 21 cast_spell_17
    ROW(0, 10, 5, 6, 3, 600, 40, 3, 0, 1, 3, SPELL, 18),               // 22 cast_spell_18
    ROW(0, 10, 5, 6, 3, 8, 3, 3, 0, 1, 3, SPELL, 19),                  // 23 cast_spell_19
    ROW(1, 10, 5, 6, 3, 400, 200, 3, 0, 1, 3, SPELL, 20),              // 24 cast_spell_20
    ROW(0, 10, 5, 6, 3, 8, 4, 3, 0, 1, 3, SPELL, 21),                  // 25 cast_spell_21
    ROW(0, 10, 5, 6, 3, 60, 20, 3, 0, 1, 3, SPELL, 22),                // 26 cast_spell_22
    ROW(0, 10, 5, 6, 3, 100, 20, 3, 0, 1, 3, SPELL, 23),               // 27 cast_spell_23
    ROW(0, 10, 5, 6, 3, 8, 200, 3, 0, 1, 3, SPELL, 24),                // 28 cast_spell_24
    ROW(0, 8, 4, 4, 2, 100, 10, 3, 0, 1, 3, instance_emit_effect, 0),  // 29 emit_effect_13
    ROW(0, 8, 4, 4, 2, 1, 1, 3, 0, 0, 3, instance_dig, 0),             // 30 dig
    ROW(0, 8, 4, 4, 2, 1, 1, 7, 0, 0, 3, instance_claim_ground, 0),    // 31 claim_ground
    ROW(0, 8, 4, 4, 2, 1, 1, 7, 0, 0, 3, instance_convert_ground, 0),  // 32 convert_ground
    ROW(0, 8, 4, 4, 2, 1, 1, 3, 0, 0, 3, instance_tunnel, 0),          // 33 tunnel
    ROW(0, 8, 4, 1, 1, 1, 1, 11, 0, 0, 3, nullptr, 3),                 // 34 animate_11
    ROW(0, 8, 4, 4, 2, 1, 1, 7, 0, 0, 3, instance_reinforce, 0),       // 35 reinforce_wall
    ROW(0, 16, 8, 8, 4, 1, 1, 13, 0, 0, 3, instance_eat, 0),           // 36 eat
    ROW(0, 8, 4, 4, 2, 1, 1, 3, 0, 1, 3, instance_damage_room, 0),     // 37 damage_room
    ROW(0, 8, 4, 4, 2, 1, 1, 3, 0, 1, 3, instance_damage_wall, 21),    // 38 damage_wall
    ROW(0, 8, 4, 4, 2, 1, 1, 3, 0, 1, 3, instance_claim_or_strike, 0), // 39 claim_or_strike
    ROW(0, 10, 5, 6, 3, 6, 3, 3, 0, 1, 6, SPELL, 29),                  // 40 cast_spell_29
    ROW(0, 10, 5, 6, 3, 6, 3, 3, 0, 1, 3, SPELL, 26),                  // 41 cast_spell_26
    ROW(0, 10, 5, 6, 3, 6, 3, 3, 0, 1, 3, SPELL, 27),                  // 42 cast_spell_27
    ROW(0, 10, 5, 6, 3, 6, 3, 3, 0, 1, 3, SPELL, 28),                  // 43 cast_spell_28
    ROW(0, 8, 4, 1, 1, 1, 1, 15, 0, 0, 3, nullptr, 4),                 // 44 animate_15
    ROW(0, 16, 8, 8, 4, 1, 1, 14, 0, 0, 3, nullptr, 0),                // 45 animate_14
    ROW(0, 16, 4, 4, 2, 1, 1, 5, 0, 0, 3, nullptr, 0),                 // 46 animate_5
    ROW(0, 8, 4, 4, 2, 1, 1, 6, 0, 0, 3, nullptr, 0),                  // 47 animate_6
}};

#undef SPELL
#undef SHOT
#undef ROW

// Scales a time by the creature's speed spells, a slap and its owner's POWER_OBEY.
s32 instance_time_scaled(const Thing* creature, const CreatureControl* cctrl, s32 value) {
    // Slowing stacks with what follows, but speeding, a slap and POWER_OBEY exclude one another in
    // that order. From 10 turns: slowed 20, sped 5, slapped 7, slowed and slapped 15.
    if (cctrl->spell_flags & kSpellSlowed) value *= 2;
    if (cctrl->spell_flags & kSpellSped) {
        value /= 2;
    } else if (cctrl->slap_turns != 0) {
        value = value * 3 / 4;
    } else if (creature->owner != game.neutral_player_number && creature->owner >= 0 &&
               creature->owner < DUNGEONS_COUNT &&
               dungeon_get(static_cast<u32>(creature->owner))->obey_start_turn != 0) {
        // Taking off a quarter rounded down leaves slightly more than the slap's three quarters:
        // 10 becomes 8 here and 7 there.
        value -= value / 4;
    }
    // At least one turn, for two reasons: instance_set_on_creature divides by the time, and turns
    // are counted from 1, so an action turn of 0 (1 halved by the speed spell) would never be met.
    return std::max<s32>(value, 1);
}

} // namespace

std::array<CreatureInstanceInfo, CREATURE_INSTANCES_COUNT> creature_instances = kCreatureInstanceDefaults;

void creature_instances_reset() {
    // Running instances keep the end and action turns copied into their control record at the
    // start, but creature_process_instance takes the routine and parameters from the table as it
    // stands.
    creature_instances = kCreatureInstanceDefaults;
}

void instance_set_on_creature(Thing* creature, s32 instance, Thing* target, const MapPosition* pos) {
    if (instance <= 0 || instance >= CREATURE_INSTANCES_COUNT) return;
    const CreatureInstanceInfo& row = creature_instances[instance];
    // Refused before anything is written, so an instance already running goes on undisturbed.
    if (row.time == -1) {
        report_error("instance", __LINE__, "Negative instance");
        return;
    }
    CreatureControl* cctrl = control_of_creature(creature);
    // Raised before the repeat case below returns, so holding an instance also keeps the creature
    // visible. The maximum keeps a longer visibility from being cut short.
    if (row.visibility_turns != 0)
        cctrl->attack_visibility = std::max(cctrl->attack_visibility, row.visibility_turns);
    const bool possessed = under_direct_control(creature);
    const s32 time = instance_time_scaled(creature, cctrl, possessed ? row.possessed_time : row.time);
    const s32 action =
        instance_time_scaled(creature, cctrl, possessed ? row.possessed_action_time : row.action_time);
    // Only the flag is set: the turn, target and position stay those of the first start. Falling
    // through instead would put the turn back to 0 at every call, and a start on each turn would
    // keep the end from being reached. An instance that is not repeatable does begin again from 0.
    if (cctrl->instance_id == instance && row.repeatable) {
        cctrl->instance_repeat = 1;
        return;
    }
    cctrl->instance_turn = 0;
    // The scaled times are fixed here, so a speed spell, a slap or possession that begins or ends
    // midway does not change the running instance.
    cctrl->instance_end_turn = static_cast<u16>(time);
    cctrl->instance_id = static_cast<u8>(instance);
    cctrl->instance_target = target ? target->index : 0;
    cctrl->instance_action_turn = static_cast<u16>(action);
    const u16 graphic = get_creature_anim_sprite(creature, row.animation_slot);
    // The speed for showing the animation in one turn is divided by the scaled time, so a slowed
    // or hastened creature's gesture stretches or shrinks with its instance.
    cctrl->instance_anim_speed = static_cast<s16>(get_anim_speed_for_turns(graphic, 1) / time);
    cctrl->instance_target_x = pos ? static_cast<u8>(pos->x >> 8) : 0;
    cctrl->instance_target_y = pos ? static_cast<u8>(pos->y >> 8) : 0;
}

void creature_process_instance(Thing* creature) {
    CreatureControl* cctrl = control_of_creature(creature);
    const u8 instance = cctrl->instance_id;
    if (instance == 0) return;
    if (instance >= CREATURE_INSTANCES_COUNT) {
        // A record from outside names no row: nothing runs it.
        cctrl->instance_id = 0;
        return;
    }
    const CreatureInstanceInfo& row = creature_instances[instance];
    // Counted before the tests, so the first call is turn 1. An unscaled melee strike (time 8,
    // action 4) runs its routine on the fourth call and ends on the eighth.
    ++cctrl->instance_turn;
    if (cctrl->instance_turn == cctrl->instance_action_turn && row.routine)
        row.routine(creature, row.parameters);
    // The routine may have ended the instance or started another.
    if (cctrl->instance_id == instance && cctrl->instance_turn >= cctrl->instance_end_turn) {
        if (cctrl->instance_repeat) {
            // Stepping back makes the next call reach the last turn again. For cast_spell_17 the
            // action turn is also the last (10 of 10), so the turn goes 10, 9, 10 and the spell is
            // cast again on every turn it is held.
            --cctrl->instance_turn;
        } else {
            // The wait counts from the end of the instance, not from its start or action turn.
            cctrl->instance_last_used[instance] = game.GameTurn;
            cctrl->instance_id = 0;
        }
    }
    // A hold lasts one turn: the instance must be started again before the next call, or that call
    // ends it normally.
    cctrl->instance_repeat = 0;
}

void creature_clear_instance(Thing* creature) {
    CreatureControl* cctrl = control_of_creature(creature);
    // Clearing the number is what stops the instance. Its end turn, action turn and target keep
    // their old values until the next start writes over them.
    cctrl->instance_id = 0;
    cctrl->instance_turn = 0;
}

int creature_has_instance(Thing* creature, s32 instance) {
    if (instance <= 0 || instance >= CREATURE_INSTANCES_COUNT) return 0;
    return control_of_creature(creature)->instances_available[instance] != 0;
}

int creature_instance_is_ready(Thing* creature, s32 instance) {
    if (instance <= 0 || instance >= CREATURE_INSTANCES_COUNT) return 0;
    const CreatureInstanceInfo& row = creature_instances[instance];
    // The column follows who controls the creature now, not who did when the instance ran. Twenty
    // turns after cast_spell_2 a possessed creature is ready (16) and a free one is not (100). The
    // speed spells do not scale this wait.
    const s64 reset = under_direct_control(creature) ? row.possessed_reset_time : row.reset_time;
    // Signed 64-bit arithmetic makes a last use later than the current turn come out negative,
    // hence not ready, instead of wrapping to a huge wait already served.
    const s64 since = s64(game.GameTurn) - s64(control_of_creature(creature)->instance_last_used[instance]);
    return since >= reset;
}

// ---- Swipe graphics ---------------------------------------------------------------------------

namespace {

// The loaded set (0 none): this machine's memory, never a rule's.
s32 swipe_set_loaded = 0;
u8* swipe_data[SWIPE_SHEETS] = {};
u8* swipe_data_end[SWIPE_SHEETS] = {};
u8* swipe_table[SWIPE_SHEETS] = {};
u8* swipe_table_end[SWIPE_SHEETS] = {};
// Two entries a sheet, data at 2 * i and table at 2 * i + 1, and one empty entry that ends the
// list: 11 for five sheets.
ZkLoadFiles swipe_files[2 * SWIPE_SHEETS + 1] = {};

// The list holds the addresses of the pointers above, not their values, so the same list serves
// before and after the files are loaded. It is static because the caller receives a pointer to it.
ZkSetupSprite* swipe_sheets() {
    static ZkSetupSprite sheets[SWIPE_SHEETS + 1];
    for (int i = 0; i < SWIPE_SHEETS; ++i)
        sheets[i] = {reinterpret_cast<ZkSprite**>(&swipe_table[i]),
                     reinterpret_cast<ZkSprite**>(&swipe_table_end[i]), &swipe_data[i], &swipe_data_end[i]};
    sheets[SWIPE_SHEETS] = {nullptr, nullptr, nullptr, nullptr};
    return sheets;
}

} // namespace

s32 swipe_graphics_set() {
    return swipe_set_loaded;
}

void swipe_graphics_free() {
    if (swipe_set_loaded == 0) return;
    // The reverse of loading: the sprites are reset while their files are still in memory, and
    // only then are the files freed.
    ZtSpriteResetAll(swipe_sheets());
    ZtDataFreeAll(swipe_files);
    swipe_set_loaded = 0;
}

int swipe_graphics_load(Thing* creature) {
    // A model outside the kind table counts as set 0, which returns without touching a set loaded
    // earlier.
    const s32 set =
        creature->model < CREATURE_MODELS_COUNT ? creature_kind_data[creature->model].swipe_set : 0;
    if (set == 0) return 0;
    if (set == swipe_set_loaded) return 1;
    // The old set must go first, because the loop below reuses the same file entries and pointers.
    // If the new load then fails, no set is left loaded.
    swipe_graphics_free();
    for (int i = 0; i < SWIPE_SHEETS; ++i) {
        // Five files a set, numbered from 0: set 1 uses 00 to 04 and set 3 uses 10 to 14.
        const int number = 5 * (set - 1) + i;
        ZkLoadFiles& data = swipe_files[2 * i];
        ZkLoadFiles& table = swipe_files[2 * i + 1];
        data = {};
        table = {};
        std::snprintf(data.name, sizeof data.name, "data\\swpe%02d.dat", number);
        data.start = &swipe_data[i];
        data.end = &swipe_data_end[i];
        std::snprintf(table.name, sizeof table.name, "data\\swpe%02d.tab", number);
        table.start = &swipe_table[i];
        table.end = &swipe_table_end[i];
    }
    swipe_files[2 * SWIPE_SHEETS] = {};
    // The two calls report success differently, 0 for the load and 1 for the setup. The setup
    // needs the loaded files and is skipped when the load fails.
    if (ZtDataLoadAll(swipe_files) != 0 || ZtSpriteSetupAll(swipe_sheets()) != 1) {
        // Cleaned up by hand because swipe_graphics_free returns at once while swipe_set_loaded is
        // 0, as it is here.
        ZtSpriteResetAll(swipe_sheets());
        ZtDataFreeAll(swipe_files);
        report_error("instance", __LINE__, "Unable to load swipe graphics");
        return 0;
    }
    // Recorded only after both steps succeed, so a nonzero set number means that all five sheets
    // are ready.
    swipe_set_loaded = set;
    return 1;
}
