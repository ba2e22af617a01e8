// The per-class thing updates: the steps every thing shares around its class routine,
// the animation step, and the class routines of creatures, shots, objects, effect
// elements, dead creatures, traps and cave-ins.
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/food.h"
#include "game/creatures/gravyard.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/creatures/moodneed.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/shot.h"
#include "game/fabric/spell.h"
#include "game/fabric/trap.h"
#include "game/interface/frontend.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/move.h"
#include "game/render/draw.h"
#include "game/render/engine.h"
#include "library/general/maths.h"

#include <algorithm>
#include <cstring>

// creature_update falls back to the last entry for an owner outside 0 to 5.
u8 armageddon_effect_kinds[6] = {44, 44, 44, 44, 44, 44};

// Indexed by thing_class, so the order of the entries matters. A null entry makes update_thing
// return before its friction, animation, sound and light steps.
ThingUpdateRoutine thing_update_by_class[THING_CLASSES_COUNT] = {
    nullptr,                 // 0
    object_update,           // 1
    shot_update,             // 2
    effect_element_update,   // 3
    dead_creature_update,    // 4
    creature_update,         // 5
    effect_update,           // 6
    effect_generator_update, // 7
    trap_thing_update,       // 8
    door_update,             // 9
    nullptr,                 // 10
    nullptr,                 // 11
    nullptr,                 // 12: ambient sounds are handled by the thing pass
    nullptr,                 // 13: cave-ins are handled by the thing pass
};

namespace {

constexpr u32 ARMAGEDDON_TARGET_OFFSET = 0; // in the record's armageddon state bytes
// A second name for the unconscious state. Creatures in it are left out of the tallies and die on
// a subtile with flag 0x40.
constexpr u8 STATE_DROPPED_ON_DOOR = CrSt_UNCONSCIOUS;
// One state serves the flight from lava and from cave-ins. Finding it already set is what stops a
// second escape from being started over the first.
constexpr u8 STATE_ESCAPING = CrSt_LEAVING_LAVA;
constexpr u8 TMV_IN_LAVA = 0x02;
constexpr u8 TMV_STOP_ON_LANDING = 0x08;
constexpr u8 TMV_SNOW = 0x80;
constexpr u8 TMF_CARRIED_BY_CREATURE = 0x01;
constexpr u8 TMF_SPECIAL = 0x02;
constexpr u8 DRAW_PLAY_ONCE = 0x40;
constexpr u8 DRAW2_SIZE_REVERSES = 0x02;
constexpr u8 OBJECT_GOLD_PILE = 43;
constexpr u8 OBJECT_CHICKEN = 10;
constexpr u8 SPELL_DISEASE = 26;
constexpr u32 LIST_GUARD = THINGS_COUNT + 1;

bool thing_exists(const Thing* t) {
    return (t->in_use_flags & TF_IN_USE) != 0;
}

s32 subtile_x(const Thing* t) {
    return t->position.x >> 8;
}
s32 subtile_y(const Thing* t) {
    return t->position.y >> 8;
}

// Only the low 8 bits of each coordinate count, so -1 reads as 255. Code that walks to neighbours
// has to ask on_map first, as for_things_on_subtile does.
const MapElement* element_at(s32 x, s32 y) {
    return &game.map_elements[(static_cast<u32>(y) & 0xFF) * MAP_SUBTILES + (static_cast<u32>(x) & 0xFF)];
}

bool on_map(s32 x, s32 y) {
    return x >= 0 && y >= 0 && x < MAP_SUBTILES && y < MAP_SUBTILES;
}

s32 top_cube(const Thing* t) {
    return get_top_cube_at(subtile_x(t), subtile_y(t));
}

// Visits the things of a subtile; the visitor returns false to stop.
template <class F> void for_things_on_subtile(s32 x, s32 y, F&& visit) {
    // A subtile off the map simply has no things, so callers can loop over neighbours at the edge
    // without a test of their own.
    if (!on_map(x, y)) return;
    // Bits 11 to 21 of the map element hold the number of the first thing, with 0 for none.
    u32 n = (element_at(x, y)->data >> 11) & 0x7FF;
    for (u32 guard = 0; n != 0 && guard < LIST_GUARD; ++guard) {
        Thing* t = thing_get(n);
        // Taken before the visit, since the visitor may delete the thing or move it to another
        // subtile. It does not help if the visitor removes the next thing; such a visitor must
        // stop and start again.
        const u32 next = t->next_on_subtile;
        if (!visit(t)) return;
        n = next;
    }
}

// Keeps (256 - amount) / 256 of the speed and rounds toward zero: 100 with an amount of 32 becomes
// 87. The rounding also lets a speed of 1 or -1 die out at any amount above 0.
s16 decay(s16 v, u8 amount) {
    return static_cast<s16>((static_cast<s32>(v) * (256 - static_cast<s32>(amount))) / 256);
}

// A print or splash beside a walking creature: frame 1 on one side, frame 2 the other.
MapPosition beside(const Thing* t, s32 frame) {
    // Adds three quarters of a circle of 2048, which points to one side of the creature. At facing
    // 0, frame 1 lands 64 units toward lower x and frame 2 as far toward higher x.
    const u32 a = (t->facing + 2048 - 512) & ANGLE_MASK;
    const s32 side = frame == 1 ? 1 : -1;
    const s32 dx = side * ((angle_sine(a) * 64) >> 16);
    const s32 dy = side * -((angle_cosine(a) * 64) >> 16);
    MapPosition p = t->position;
    p.x = static_cast<u16>(std::clamp<s32>(p.x + dx, 0, 65535));
    p.y = static_cast<u16>(std::clamp<s32>(p.y + dy, 0, 65535));
    return p;
}

void leave_prints(Thing* t, s32 frame, s32 kind) {
    // Other frames are the moments between steps and leave nothing, so callers may pass any frame.
    if (frame != 1 && frame != 2) return;
    // Footprint types 3 and 4 leave no print, and type 5 leaves it right under the creature. The
    // other types alternate between the two sides.
    const u8 type = t->model < CREATURE_MODELS_COUNT ? creature_footprint_type[t->model] : 0;
    if (type == 3 || type == 4) return;
    const MapPosition p = type == 5 ? t->position : beside(t, frame);
    thing_new_by_class(&p, TCls_EffectElem, kind, t->owner, -1);
}

bool player_controls(const Thing* t) {
    return (t->in_use_flags & TF_CONTROLLED) != 0;
}

// The word sits at byte 5 of the class data, an odd offset, so it is copied bytewise instead of
// read through a pointer.
u16 countdown_word(const Thing* t) {
    u16 v;
    std::memcpy(&v, t->class_data + 5, sizeof v);
    return v;
}
void set_countdown_word(Thing* t, u16 v) {
    std::memcpy(t->class_data + 5, &v, sizeof v);
}

// Palette 0 and the main one count as normal. Every other number is a tint that the freezing code
// in creature_update must not cover with blue.
bool special_palette(const Player* p) {
    return p->palette != PLAYER_PALETTE_MAIN && p->palette != 0;
}

} // namespace

// ---- Shared pieces ------------------------------------------------------------------------

u8 creature_stat_u8(u32 kind, u32 offset) {
    // An unknown kind or an offset outside the record reads as 0, so callers need no check of the
    // model.
    if (kind >= CREATURE_KINDS_COUNT || offset >= sizeof(CreatureStats)) return 0;
    return reinterpret_cast<const u8*>(&game.creature_stats[kind])[offset];
}
u16 creature_stat_u16(u32 kind, u32 offset) {
    // Both bytes must lie inside the record, hence the 2 added to the offset.
    if (kind >= CREATURE_KINDS_COUNT || offset + 2 > sizeof(CreatureStats)) return 0;
    u16 v;
    std::memcpy(&v, reinterpret_cast<const u8*>(&game.creature_stats[kind]) + offset, sizeof v);
    return v;
}
s16 creature_stat_s16(u32 kind, u32 offset) {
    // The same 16 bits read as signed: 0xFFFF becomes -1.
    return static_cast<s16>(creature_stat_u16(kind, offset));
}

MapPosition armageddon_target() {
    MapPosition p;
    // The position lies in the record as plain bytes. Reader and writer must keep the same offset
    // and layout.
    std::memcpy(&p, game.field_1517ec + ARMAGEDDON_TARGET_OFFSET, sizeof p);
    return p;
}
void armageddon_target_set(const MapPosition& pos) {
    std::memcpy(game.field_1517ec + ARMAGEDDON_TARGET_OFFSET, &pos, sizeof pos);
}

// ---- update_thing and the animation -----------------------------------------------------

s32 update_thing(Thing* t) {
    // A thing marked as not moved keeps its velocities untouched, here and in the friction step
    // after the routine.
    if (!(t->movement_flags & TMV_NOT_MOVED)) {
        // Pending velocity joins the base velocity and so lasts until friction wears it off. It is
        // zeroed and its flag cleared so that it counts once.
        if (t->motion_flags & TMF_BASE_VELOCITY_PENDING) {
            t->base_velocity.x = static_cast<s16>(t->base_velocity.x + t->pending_velocity.x);
            t->base_velocity.y = static_cast<s16>(t->base_velocity.y + t->pending_velocity.y);
            t->base_velocity.z = static_cast<s16>(t->base_velocity.z + t->pending_velocity.z);
            t->pending_velocity = Vector3{0, 0, 0};
            t->motion_flags = static_cast<u8>(t->motion_flags & ~TMF_BASE_VELOCITY_PENDING);
        }
        // The turn's velocity is rebuilt from the base each time. What is added to it below, or by
        // the class routine, is therefore gone on the next turn.
        t->turn_velocity = t->base_velocity;
        if (t->motion_flags & TMF_TURN_VELOCITY_PENDING) {
            t->turn_velocity.x = static_cast<s16>(t->turn_velocity.x + t->one_turn_velocity.x);
            t->turn_velocity.y = static_cast<s16>(t->turn_velocity.y + t->one_turn_velocity.y);
            t->turn_velocity.z = static_cast<s16>(t->turn_velocity.z + t->one_turn_velocity.z);
            t->one_turn_velocity = Vector3{0, 0, 0};
            t->motion_flags = static_cast<u8>(t->motion_flags & ~TMF_TURN_VELOCITY_PENDING);
        }
    }
    const ThingUpdateRoutine routine =
        t->thing_class < THING_CLASSES_COUNT ? thing_update_by_class[t->thing_class] : nullptr;
    // Classes without a routine stop here, with their pending velocities already folded in.
    if (!routine) return 0;
    // The routine may have deleted the thing. Its fields can't be used after that, so the
    // existence test comes before the shared steps.
    if (routine(t) < 0 || !thing_exists(t)) return 0;
    if (!(t->movement_flags & TMV_NOT_MOVED)) {
        // On or under the floor the thing is set back to floor height and slowed by the floor's
        // friction. In the air the weaker or stronger air value applies instead.
        if (t->position.z <= t->floor_height) {
            if (t->base_velocity.x) t->base_velocity.x = decay(t->base_velocity.x, t->floor_decay);
            if (t->base_velocity.y) t->base_velocity.y = decay(t->base_velocity.y, t->floor_decay);
            t->position.z = t->floor_height;
            // Without this flag the vertical speed survives the landing.
            if (t->movement_flags & TMV_STOP_ON_LANDING) t->base_velocity.z = 0;
        } else {
            if (t->base_velocity.x) t->base_velocity.x = decay(t->base_velocity.x, t->air_decay);
            if (t->base_velocity.y) t->base_velocity.y = decay(t->base_velocity.y, t->air_decay);
            if (!(t->movement_flags & TMV_FLYING)) {
                // Gravity goes into the pending velocity, so it joins the base velocity at the
                // start of the next update, not in this one. Flying things are exempt.
                t->pending_velocity.z =
                    static_cast<s16>(t->pending_velocity.z - static_cast<s8>(t->fall_acceleration));
                t->motion_flags = static_cast<u8>(t->motion_flags | TMF_BASE_VELOCITY_PENDING);
            }
        }
    }
    thing_update_animation(t);
    // The emitter follows the thing, and is given back with its number cleared once it has nothing
    // to play.
    if (t->sound_emitter != 0) {
        if (emitter_is_idle(t->sound_emitter)) {
            emitter_release(t->sound_emitter);
            t->sound_emitter = 0;
        } else {
            emitter_move(t->sound_emitter, &t->position);
        }
    }
    if (lights_follow_things && t->light_number != 0) {
        if (light_is_allocated(t->light_number)) {
            MapPosition p = t->position;
            // The light sits at the top of the thing, not at its feet.
            p.z = static_cast<u16>(p.z + t->height);
            light_set_position(t->light_number, &p);
        } else {
            // The light has been freed elsewhere; dropping the number keeps the thing from moving
            // a light that later takes the same slot.
            t->light_number = 0;
        }
    }
    return 1;
}

// The position counts in 256ths of a frame, so a speed of 128 shows each frame for two turns. The
// sprite's size is stepped separately below, even when the animation stands still.
void thing_update_animation(Thing* t) {
    // Stores the position from before this step, so a change of frame can be told by comparing the
    // two.
    if (t->thing_class == TCls_Creature)
        creature_control_get(t->control_number)->footstep_frame = static_cast<s32>(t->animation_position);
    const s64 speed = static_cast<s16>(t->animation_speed);
    const s64 span = static_cast<s64>(t->frame_count) * 256;
    // A speed of 0 means a stopped animation, and a span of 0 would divide by zero below.
    if (speed != 0 && span != 0) {
        // Raising a position below 0 by the span until it is not negative is the
        // remainder taken upwards; in 64 bits no position and speed can overflow.
        s64 pos = static_cast<s64>(static_cast<s32>(t->animation_position)) + speed;
        // Backward play wraps to the end: with four frames the span is 1024, and position 50 at
        // speed -100 goes to -50, then to 974, which is frame 3.
        if (pos < 0) pos = (pos % span + span) % span;
        if (pos > span - 1) {
            // Past the end, a play-once animation stops on its last position while others wrap.
            // With a span of 1024, position 1100 becomes 1023 with speed 0, or 76 in frame 0.
            if (t->draw_flags & DRAW_PLAY_ONCE) {
                t->animation_speed = 0;
                pos = span - 1;
            } else {
                pos %= span;
            }
        }
        t->animation_position = static_cast<u32>(pos);
        t->current_frame = static_cast<u8>(pos / 256);
    }
    // The change is a signed byte, so a sprite can shrink as well as grow.
    const s32 change = static_cast<s8>(t->size_change);
    if (change != 0) {
        const s32 size = t->sprite_size + change;
        bool limit = false;
        // The size never passes its limits: 95 with a change of 10 and a maximum of 100 stops at
        // 100.
        if (size <= t->size_min) {
            t->sprite_size = t->size_min;
            limit = true;
        } else if (size >= t->size_max) {
            t->sprite_size = t->size_max;
            limit = true;
        } else {
            t->sprite_size = static_cast<u16>(size);
        }
        // At a limit the change is either turned round, which makes the sprite pulse, or set to 0,
        // which ends the growth.
        if (limit) t->size_change = (t->draw_mode_flags & DRAW2_SIZE_REVERSES) ? static_cast<u8>(-change) : 0;
    }
}

// ---- Creatures ----------------------------------------------------------------------------

void dungeon_creature_tallies_add(Thing* t) {
    // Owners beyond the hero player, and negative ones, have no dungeon whose tables could be
    // raised.
    if (!thing_exists(t) || t->owner < 0 || t->owner > game.hero_player_number || t->owner >= DUNGEONS_COUNT)
        return;
    // These creatures aren't at work, so they appear in none of the three tallies.
    if ((t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_SPECIAL) ||
        t->active_state == STATE_DROPPED_ON_DOOR)
        return;
    if (t->model >= CREATURE_KINDS_COUNT) return;
    const u32 category = get_creature_state_info(t)->category;
    // The category indexes both the tally and state_category_groups, so it is checked before
    // either use.
    if (category >= CREATURE_STATE_CATEGORIES) return;
    Dungeon* d = dungeon_get(static_cast<u32>(t->owner));
    ++d->creature_job_tallies[t->model][category];
    // The pickable tally is a part of the job tally, and the angry one a part of the pickable. A
    // creature that carries something counts only in the first.
    if (can_pick_up_thing(t->owner, t) && creature_control_get(t->control_number)->carried_thing == 0) {
        const u32 column = static_cast<u32>(state_category_groups[category]);
        ++d->creature_pickable_tallies[t->model][column];
        if (creature_is_angry(t)) ++d->creature_angry_tallies[t->model][column];
    }
}

// Does two separate things for a sick creature: it may infect its neighbours, and at intervals it
// loses health. The loss can kill, so creature_update checks that the creature still exists
// afterwards.
void creature_disease_update(Thing* t) {
    CreatureControl* k = creature_control_get(t->control_number);
    if (!(k->state_flags & CSF_DISEASED)) return;
    // One draw decides for all nine subtiles together: with 10 percent, the values 0 to 9 spread
    // the disease to every fit creature around.
    if (game_random(100) < game.disease_transfer_percent) {
        const s32 sx = subtile_x(t), sy = subtile_y(t);
        for (s32 dy = -1; dy <= 1; ++dy) {
            for (s32 dx = -1; dx <= 1; ++dx) {
                for_things_on_subtile(sx + dx, sy + dy, [&](Thing* c) {
                    if (c->thing_class != TCls_Creature || c->model == CREATURE_MODEL_IMP) return true;
                    // The side that caused the disease is spared, whoever the carrier belongs to.
                    if (c->owner == k->disease_owner) return true;
                    CreatureControl* cs = creature_control_get(c->control_number);
                    if (cs->state_flags & CSF_DISEASED) return true;
                    spell_apply_to_thing(c, SPELL_DISEASE, k->exp_level);
                    // The first owner is handed on, not the carrier's, so later damage is still
                    // credited to the side that started it.
                    cs->disease_owner = k->disease_owner;
                    return true;
                });
            }
        }
    }
    const u32 interval = game.disease_damage_interval;
    // An interval of 0 turns the damage off and also keeps the remainder from dividing by zero.
    // With 400 maximum health and 5 percent, each hit takes 20.
    if (interval != 0 && (game.GameTurn - k->disease_start_turn) % interval == 0)
        apply_damage_to_thing(t, static_cast<s32>(k->max_health) * game.disease_damage_percent / 100,
                              k->disease_owner);
}

namespace {

// Step 6 of the state step: a gold pile or a chicken next to the creature.
void creature_pick_up_nearby(Thing* t) {
    // The subtiles are tried in this order, and the first one that holds something to take ends
    // the search. A creature thus handles at most one object a turn.
    static constexpr s8 offsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                         {0, 0},   {0, 1},  {1, -1}, {1, 0}};
    for (const auto& o : offsets) {
        const s32 x = subtile_x(t) + o[0], y = subtile_y(t) + o[1];
        // Subtiles with flag 0x10 are passed over, as are those off the map.
        if (!on_map(x, y) || (element_at(x, y)->flags & 0x10)) continue;
        Thing* found = nullptr;
        for_things_on_subtile(x, y, [&](Thing* c) {
            if (c->thing_class != TCls_Object) return true;
            // A pile still falling is left until it lies on the floor.
            if (c->model == OBJECT_GOLD_PILE && c->position.z <= c->floor_height) {
                found = c;
                return false;
            }
            if (c->model == OBJECT_CHICKEN) {
                const Room* room = get_room_thing_is_in(c);
                // A chicken outside any room gets kind 0 and may be eaten; those in a prison,
                // torture room or garden are left alone here.
                const u16 kind = room ? room->kind : 0;
                if (kind != RoK_PRISON && kind != RoK_TORTURE && kind != RoK_GARDEN) {
                    found = c;
                    return false;
                }
            }
            return true;
        });
        if (!found) continue;
        if (found->model == OBJECT_CHICKEN) {
            creature_eat_chicken(t, found);
            return;
        }
        const s32 g = static_cast<s32>(found->gold_amount);
        // An empty pile would be found again each turn and block the search, so it is removed.
        if (g == 0) {
            report_error("update", 1570, "GoldPile with no gold!");
            thing_delete(found, 0);
            return;
        }
        const s32 m = creature_stat_u16(t->model, CREATURE_STATS_GOLD_HOLD);
        const s32 h = t->gold_carried;
        if (h < m) {
            // The creature fills up and leaves the rest: with 450 of 500 carried and a pile of
            // 200, it takes 50 and the pile keeps 150.
            if (h + g > m) {
                t->gold_carried = m;
                found->gold_amount = static_cast<u32>(g - (m - h));
            } else {
                t->gold_carried = h + g;
                thing_delete(found, 0);
            }
            // The mood changes only when gold was really taken, not when the creature was already
            // full.
            creature_change_anger(t, creature_stat_s16(t->model, CREATURE_STATS_GOLD_PICKUP_ANGER), ANGER_PAY);
        }
        return;
    }
}

} // namespace

// Decides what the creature does this turn: needs and fights may change its state first, then the
// routine of the resulting state runs. A result of 1 means that routine ended with -1, and
// creature_update must then leave the creature alone.
s32 creature_state_step(Thing* t) {
    CreatureControl* k = creature_control_get(t->control_number);
    process_creature_needs(t);
    if (creature_can_start_combat_now(t)) {
        // The heart is considered only when no fight or flight began and the creature has no
        // combat role yet. Imps don't go for it.
        if (creature_check_combat_or_flee(t) == 0 && k->combat_role == 0 && t->model != CREATURE_MODEL_IMP) {
            Thing* heart = creature_find_attackable_heart(t);
            if (heart && !thing_is_invalid(heart)) creature_start_object_combat(t, heart);
        }
    }
    if (!(k->combat_role & 0x10) && k->blocking_door_subtile != 0 &&
        !(k->control_flags & CCF_AWAY_FROM_HOME) &&
        can_change_creature_state(t, t->active_state, CrSt_FIGHTING_DOOR)) {
        // The subtile is packed with x in the low byte and y above it: 0x2A14 means x 20 and y 42.
        Thing* door = find_door_at(k->blocking_door_subtile & 0xFF, k->blocking_door_subtile >> 8);
        if (door && !thing_is_invalid(door) && door->owner != t->owner) creature_start_door_combat(t, door);
    }
    // Forgotten each turn, used or not, so a door that no longer blocks can't start a fight later.
    k->blocking_door_subtile = 0;
    if ((k->group_next || k->group_prev || k->group_leader) && !creature_is_group_leader(t))
        party_member_follow_leader(t);
    // Must come before the state's routine is looked up, because the state is the index into that
    // table.
    if (t->active_state == 0 || t->active_state >= CREATURE_STATES_COUNT) {
        report_error("update", 1556, "Creature has illegal state[1], T%d, S%d, TCS%d", t->index,
                     t->active_state, t->continue_state);
        creature_set_start_state(t);
    }
    if (!(t->movement_flags & TMV_FLYING) && t->model != CREATURE_MODEL_IMP) creature_pick_up_nearby(t);
    // The steps above may have changed the state, so the range is tested once more before the
    // table is read.
    if (t->active_state < CREATURE_STATES_COUNT && creature_states[t->active_state].process) {
        if (creature_states[t->active_state].process(t) == -1) return 1;
    }
    return 0;
}

namespace {

// Step 7 of the creature update: the move vector of this turn.
void creature_move_vector(Thing* t, CreatureControl* k) {
    Vector3& v = k->move_vector;
    // An immobile creature also loses a vector that was prepared for it; otherwise it would lurch
    // off with it when released.
    if (k->immobile_flags != 0) {
        k->move_vector = Vector3{0, 0, 0};
        k->speed_this_turn = 0;
        k->control_flags2 = static_cast<u8>(k->control_flags2 & ~CCF2_VECTOR_SET);
        return;
    }
    bool set = false;
    const s32 f = t->facing, p = t->pitch;
    const s32 fwd = k->speed_this_turn, side = k->sideways_speed;
    s32 x = v.x, y = v.y, z = v.z;
    // The vector has three sources, in this order: the player's speeds, a vector the state code
    // has set, and plain speed along the facing. If none applies, what stands in move_vector is
    // kept; creature_update zeroes it at the end of each full update.
    if (player_controls(t)) {
        x = y = z = 0;
        if (fwd != 0) {
            if (t->movement_flags & TMV_FLYING) {
                // The forward speed is split by pitch: the cosine part goes along the ground, the
                // sine part up or down. The shifts are spread over the product to keep each step
                // within 32 bits.
                const s32 horizontal = (fwd * angle_cosine(static_cast<u32>(p))) >> 8;
                x = ((angle_sine(static_cast<u32>(f)) >> 8) * horizontal) >> 16;
                y = -((((angle_cosine(static_cast<u32>(f)) >> 8) * horizontal) >> 8) >> 8);
                z = (fwd * angle_sine(static_cast<u32>(p))) >> 16;
            } else {
                x = (fwd * angle_sine(static_cast<u32>(f))) >> 16;
                y = -(((fwd * angle_cosine(static_cast<u32>(f))) >> 8) >> 8);
            }
            set = true;
        }
        if (side != 0) {
            // Three quarters of a circle on, so a positive sideways speed goes toward lower x at
            // facing 0.
            const u32 a = static_cast<u32>(f + 1536);
            x += (side * angle_sine(a)) >> 16;
            y += -(((side * angle_cosine(a)) >> 8) >> 8);
            set = true;
        }
    } else if (k->control_flags2 & CCF2_VECTOR_SET) {
        // The flag is good for one turn; the state code has to set it again for the next vector.
        k->control_flags2 = static_cast<u8>(k->control_flags2 & ~CCF2_VECTOR_SET);
        set = true;
    } else if (fwd != 0) {
        x = (fwd * angle_sine(static_cast<u32>(f))) >> 16;
        y = -(((fwd * angle_cosine(static_cast<u32>(f))) >> 8) >> 8);
        z = 0;
        set = true;
    }
    if ((t->movement_flags & TMV_FLYING) && !player_controls(t)) {
        // A flyer not under a player's control drifts toward 256 above the floor by at most 32 a
        // turn. Over a floor at 512, a height of 600 is 168 short and rises by 32, while 760 rises
        // by the last 8.
        const s32 d = get_footprint_floor_height(t, &t->position) + 256 - t->position.z;
        if (d > 0) z += std::min(d, 32);
        if (d < 0) z -= std::min(-d, 32);
    }
    v = Vector3{static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z)};
    if (set || x != 0 || y != 0 || z != 0) {
        // Added to the turn's velocity only, which update_thing rebuilds from the base velocity,
        // so walking leaves no momentum behind.
        t->turn_velocity.x = static_cast<s16>(t->turn_velocity.x + x);
        t->turn_velocity.y = static_cast<s16>(t->turn_velocity.y + y);
        t->turn_velocity.z = static_cast<s16>(t->turn_velocity.z + z);
    }
}

// Step 12 of the creature update: what the floor does to it.
void creature_floor_effects(Thing* t, CreatureControl* s) {
    MapPosition floor_at = t->position;
    // Only a creature exactly at floor height feels the floor; a flyer or one in mid-fall leaves
    // here.
    if (t->position.z != get_floor_height_at(&floor_at)) return;
    const CubeSurface surface = cube_surface(top_cube(t));
    if (surface == CubeSurface::lava) {
        // The damage has no owner, hence -1. The flag is set even when the damage is 0, and the
        // escape check in creature_update looks at both.
        apply_damage_to_thing(t, creature_stat_u8(t->model, CREATURE_STATS_LAVA_DAMAGE), -1);
        t->movement_flags = static_cast<u8>(t->movement_flags | TMV_IN_LAVA);
    } else if (surface == CubeSurface::water) {
        t->movement_flags = static_cast<u8>(t->movement_flags | TMV_IN_WATER);
    }
    if (t->movement_flags & TMV_IN_WATER) {
        const s32 frame = creature_footstep_frame(t);
        if (frame == 1 || frame == 2) create_effect(&t->position, 19, t->owner);
        // Water washes the feet, so the prints left from a body end here.
        s->footprints_left = 0;
    } else if (s->footprints_left != 0) {
        // A print uses up one of the count only on the two step frames, so the count is in steps,
        // not in turns.
        const s32 frame = creature_footstep_frame(t);
        if (frame == 1 || frame == 2) {
            leave_prints(t, frame, 23);
            --s->footprints_left;
        }
    } else if (game.texture_set == 2) {
        // Three subtiles make a slab, so the division finds the slab under the creature. In
        // texture set 2, slabs of kind 10 take prints of another kind.
        const s32 sx = subtile_x(t) / 3, sy = subtile_y(t) / 3;
        if (sx < MAP_SLABS && sy < MAP_SLABS && game.SlabMap[sy * MAP_SLABS + sx].kind == 10) {
            t->movement_flags = static_cast<u8>(t->movement_flags | TMV_SNOW);
            leave_prints(t, creature_footstep_frame(t), 94);
        }
    }
    Thing* body = nullptr;
    // The first body in the chain is enough, and the walk stops there.
    for_things_on_subtile(subtile_x(t), subtile_y(t), [&](Thing* c) {
        if (c->thing_class != TCls_DeadCreature) return true;
        body = c;
        return false;
    });
    if (!body) return;
    // Set afresh on each turn spent on the body, so the trail of 20 starts from the last contact.
    s->footprints_left = 20;
    s->body_under_creature = body->index;
    // Creatures of the hero player aren't annoyed by bodies. For the others, a body of their own
    // side and a foreign one have separate values.
    if (t->owner != game.hero_player_number) {
        const u32 offset =
            body->owner == t->owner ? CREATURE_STATS_ANNOY_OWN_BODY : CREATURE_STATS_ANNOY_OTHER_BODY;
        creature_change_anger(t, creature_stat_s16(t->model, offset), ANGER_ANNOYANCE);
    }
}

} // namespace

// Returns -1 as soon as the creature may be gone, which makes update_thing skip its shared steps.
// The order matters: the state step chooses the speed, the move uses it, and the floor effects
// look at the place reached.
s32 creature_update(Thing* t) {
    CreatureControl* k = creature_control_get(t->control_number);
    CreatureControl* s = k;
    if (t->active_state == STATE_DROPPED_ON_DOOR && (element_at(subtile_x(t), subtile_y(t))->flags & 0x40)) {
        creature_kill(t, nullptr, -1, 1, 0, 1);
        return -1;
    }
    // Health of exactly 0 still lives; only a negative value kills.
    if (t->health < 0) {
        creature_kill(t, nullptr, -1, 0, 0, 0);
        return -1;
    }
    if (game.armageddon_start_turn != 0 && s->armageddon_turn != 0 && s->armageddon_turn <= game.GameTurn) {
        // Zeroed first, so each creature jumps only once.
        s->armageddon_turn = 0;
        const u32 owner = t->owner >= 0 && t->owner < 6 ? static_cast<u32>(t->owner) : 5;
        // The effect is made before the move and so marks the place the creature leaves.
        create_effect(&t->position, armageddon_effect_kinds[owner], t->owner);
        const MapPosition target = armageddon_target();
        thing_set_position(t, &target);
    }
    if (s->hit_reaction_turns != 0) --s->hit_reaction_turns;
    // A request still waiting is kept; only a creature without one takes over this turn's change
    // of the navigation map.
    if (s->route_replan == 0) s->route_replan = game.nav_map_changed;
    if (s->frozen_turns == 0) creature_process_instance(t);
    // Counted before the state step, so the tallies show the state the creature brought into the
    // turn.
    dungeon_creature_tallies_add(t);
    const bool controlled = player_controls(t);
    // An immobile creature neither thinks nor thaws: its count of frozen turns stands still until
    // the flags are gone.
    if (s->immobile_flags == 0) {
        if (s->frozen_turns != 0) {
            --s->frozen_turns;
        } else if (creature_state_step(t)) {
            if (!controlled) return -1;
            // A creature under a player's control goes on after the report, as the player's view
            // still depends on it.
            report_error("update", 967, "A state return type for a human controlled creature?");
        }
    }
    if (!thing_exists(t)) return -1;
    if (controlled && t->owner >= 0 && t->owner < PLAYERS_COUNT) {
        Player* owner = player_get(static_cast<u32>(t->owner));
        if (s->immobile_flags & CIF_FROZEN) {
            // Blue is laid only over a normal palette. Once the frozen flag is off, any tint still
            // present is replaced by the main palette.
            if (!special_palette(owner)) player_set_palette(owner, PLAYER_PALETTE_BLUE);
        } else if (special_palette(owner)) {
            player_set_palette(owner, PLAYER_PALETTE_MAIN);
        }
    }
    creature_move_vector(t, k);
    creature_move_by_velocity(t);
    if (controlled) {
        // Without a new command the speed halves each turn, so 64 goes to 32, 16 and at last 0 by
        // rounding. That gives a controlled creature a short glide.
        if (!(s->control_flags & CCF_FORWARD_SET))
            s->speed_this_turn = static_cast<s16>(s->speed_this_turn / 2);
        if (!(s->control_flags & CCF_SIDEWAYS_SET))
            s->sideways_speed = static_cast<s16>(s->sideways_speed / 2);
    } else {
        // Other creatures stop at once; their state has to set a speed each turn to keep them
        // moving.
        s->speed_this_turn = 0;
    }
    spell_visuals_update(t);
    // The floor flags describe the place after the move, so the old ones go before
    // creature_floor_effects sets them anew.
    t->movement_flags = static_cast<u8>(t->movement_flags & ~(TMV_IN_WATER | TMV_IN_LAVA | TMV_SNOW));
    s->body_under_creature = 0;
    creature_floor_effects(t, s);
    if (!controlled && (t->movement_flags & TMV_IN_LAVA) &&
        creature_stat_u8(t->model, CREATURE_STATS_LAVA_DAMAGE)) {
        // While a creature walks, its active state is only the walking; what it walks for is in
        // continue_state, and that is the one to compare.
        const u8 state =
            creature_states[t->active_state < CREATURE_STATES_COUNT ? t->active_state : 0].category ==
                    CrStC_MOVEMENT
                ? t->continue_state
                : t->active_state;
        // Limits the attempts to one in 65 turns: after a check on turn 100, turn 164 is still too
        // early and 165 is allowed.
        if (state != STATE_ESCAPING && s->lava_check_turn + 64 < game.GameTurn) {
            s->lava_check_turn = game.GameTurn;
            if (cleanup_creature_state(t)) {
                if (creature_move_to_nearby_floor(t))
                    t->continue_state = STATE_ESCAPING;
                else
                    creature_set_start_state(t);
            }
        }
    }
    creature_disease_update(t);
    // The disease damage may have been the last of its health.
    if (!thing_exists(t)) return -1;
    const MapPosition here = t->position;
    thing_set_position(t, &here);
    update_creature_graphics(t);
    if (s->heal_display_kind != 0) spell_heal_visual_update(t);
    const s16 countdown = static_cast<s16>(countdown_word(t));
    // Read as signed, so the count stops at 0 and doesn't wrap to 65535.
    if (countdown > 0) set_countdown_word(t, static_cast<u16>(countdown - 1));
    // Only the leader works out the formation, after its own move. The members follow it in their
    // state step.
    if ((k->group_next || k->group_prev || k->group_leader) && creature_is_group_leader(t))
        group_compute_formation(t);
    if (k->carried_thing != 0 && k->carried_thing < THINGS_COUNT) {
        Thing* carried = thing_get(k->carried_thing);
        // Both the slot and the carried mark are checked, because the thing may have been deleted
        // or let go by other code since it was picked up.
        if (thing_exists(carried) && (carried->motion_flags & TMF_CARRIED_BY_CREATURE))
            thing_set_position(carried, &t->position);
    }
    // A result of -1 means this thing must not be touched any more, so the rest of the update is
    // dropped.
    if (creature_level_up(t) == -1) return -1;
    creature_cast_self_spell(t);
    k->move_vector = Vector3{0, 0, 0};
    // The marks hold for one turn; unless a new command sets them again, the halving above begins.
    s->control_flags = static_cast<u8>(s->control_flags & ~(CCF_FORWARD_SET | CCF_SIDEWAYS_SET));
    s->spell_flags2 = static_cast<u8>(s->spell_flags2 & ~0x04);
    spells_update_creature(t);
    return 1;
}

// ---- Shots --------------------------------------------------------------------------------

namespace {

// Effect elements around a shot, each axis offset by centre - (draw mod range), the draws
// taken x, y, z for each element in turn.
void scatter_elements(const Thing* s, s32 count, s32 kind, u32 range, s32 centre) {
    // The offsets run from centre - (range - 1) to centre. A range of 127 with a centre of 64
    // gives -62 to 64, and 1024 with 511 gives -512 to 511. The number and order of the draws
    // shape the random sequence, so neither may change lightly.
    for (s32 i = 0; i < count; ++i) {
        MapPosition p = s->position;
        p.x =
            static_cast<u16>(std::clamp<s32>(p.x + centre - static_cast<s32>(game_random(range)), 0, 65535));
        p.y =
            static_cast<u16>(std::clamp<s32>(p.y + centre - static_cast<s32>(game_random(range)), 0, 65535));
        p.z =
            static_cast<u16>(std::clamp<s32>(p.z + centre - static_cast<s32>(game_random(range)), 0, 65535));
        thing_new_by_class(&p, TCls_EffectElem, kind, s->owner, -1);
    }
}

// Kind 6: steers toward a creature target's middle, the change of velocity at most 128
// long, applied from the next turn.
void shot_homing_step(Thing* s, const ShotKindInfo& info) {
    const u16 number = s->shot_target;
    // A shot without a valid living target flies straight on with the velocity it has.
    if (number == 0 || number >= THINGS_COUNT) return;
    const Thing* target = thing_get(number);
    if (!thing_exists(target) || target->thing_class != TCls_Creature) return;
    MapPosition aim = target->position;
    aim.z = static_cast<u16>(std::min<s32>(aim.z + target->height / 2, 65535));
    s->facing = static_cast<u16>(angle_xy_to(&s->position, &aim));
    s->pitch = static_cast<u16>(angle_pitch_to(&s->position, &aim));
    s16 wanted[3];
    vector_from_angles(s->facing, s->pitch, info.speed, wanted);
    s32 d[3] = {wanted[0] - s->base_velocity.x, wanted[1] - s->base_velocity.y,
                wanted[2] - s->base_velocity.z};
    // The sum is formed in 64 bits, because three squared differences can pass 32 bits. It is then
    // capped, as the root takes a 32-bit value.
    const u64 square = u64(s64{d[0]} * d[0]) + u64(s64{d[1]} * d[1]) + u64(s64{d[2]} * d[2]);
    const u32 length = ZtSqrL(square > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(square));
    if (length > 128)
        for (s32& c : d) c = c * 128 / static_cast<s32>(length);
    thing_add_pending_velocity(s, d[0], d[1], d[2]);
}

// Kind 29: every 16 turns of its age a zap at the target the zap search chose.
void shot_zap_step(Thing* s) {
    if ((game.GameTurn - s->creation_turn) % 16 != 0) return;
    s->hit_type = 5;
    s->shot_level = 5;
    shot_find_zap_target(s);
    const u16 number = s->shot_target;
    // The search may have left the shot without a target; then this zap is dropped and the next
    // try comes 16 turns later.
    if (number == 0 || number >= THINGS_COUNT) return;
    Thing* target = thing_get(number);
    if (!thing_exists(target)) return;
    create_jagged_element_line(&s->position, &target->position, 96, 60);
    // The strength comes from row 24 of the shot table, not from this shot's own row, so a change
    // there alters both.
    apply_damage_to_thing(target, shot_kind_info[24].damage, s->owner);
}

// Ends a shot in one place: restores the palette or makes the final effects by model, deletes it
// and gives the -1 that shot_update passes on. The effects come first because they read the shot's
// position and owner.
s32 shot_end(Thing* s) {
    Player* local = player_get(my_player_number);
    switch (s->model) {
        case 4:
        case 16:
        case 24: player_set_palette(local, PLAYER_PALETTE_MAIN); break;
        case 11:
            create_effect(&s->position, 50, s->owner);
            create_effect(&s->position, 9, s->owner);
            explosion_affecting_area(shot_shooter_of(s), &s->position, 8, 256, s->hit_type);
            break;
        case 15: create_effects_in_thing_volume(s, 26); break;
        default: break;
    }
    thing_delete(s, 0);
    return -1;
}

} // namespace

s32 shot_update(Thing* s) {
    if (s->model >= SHOT_KINDS_COUNT) return shot_end(s);
    const ShotKindInfo& info = shot_kind_info[s->model];
    // The flight sound is started again only when it has run out, which makes it loop for as long
    // as the shot flies.
    if (info.flight_sample != 0 &&
        !(s->sound_emitter != 0 && emitter_sample_playing(s->sound_emitter, info.flight_sample, 0)))
        sound_on_thing(s, info.flight_sample, 100, 0, 3, 0, 2, 256);
    // A shot without health ends, whether its lifetime or a wall or door took it.
    if (info.life_counts_down) --s->health;
    if (s->health < 0) return shot_end(s);
    switch (s->model) {
        case 2: scatter_elements(s, 2, 1, 127, 64); break;
        case 4: {
            Player* local = player_get(my_player_number);
            // Only the machine whose player controls the shooter shows the flash. The flag makes
            // game_turn_update put the main palette back before the next thing pass, so the tint
            // lasts just as long as the shot renews it.
            if (position_near_player_camera(my_player_number, &s->position) && s->owner == my_player_number &&
                s->parent == local->controlled_thing) {
                local->palette = PLAYER_PALETTE_LIGHTNING;
                local->additional_flags = static_cast<u8>(local->additional_flags | PLAF_PALETTE_CHANGE);
            }
            break;
        }
        case 8:
            scatter_elements(s, 10, 12, 1024, 511);
            shot_push_things_away(s);
            break;
        // Turns the shot by 113 of 2048 a turn, about 18 turns for a full circle.
        case 11: s->facing = static_cast<u16>((s->facing + 113) & ANGLE_MASK); break;
        case 15:
        case 20:
            // A boulder may end itself in its own step; the shot must then not be touched again.
            if (shot_boulder_update(s) < 0 || !thing_exists(s)) return -1;
            break;
        case 16:
            shot_lightning_strike_bolts(s);
            lightning_flash_update(s);
            break;
        case 18: shot_null_update(s); break;
        case 19: shot_alarm_call_creatures(s); break;
        case 24: shot_lightning_zap_update(s); break;
        case 6: shot_homing_step(s, info); break;
        case 29: shot_zap_step(s); break;
        default: break;
    }
    // The model steps above may have deleted the shot too, so this stands before the move for all
    // of them.
    if (!thing_exists(s)) return -1;
    // A spent shot the hit routines left in being (a rebound, a boulder that rolls on)
    // flies on; one they left without health ends here.
    const s32 r = shot_move_by_velocity(s);
    if (!thing_exists(s)) return -1;
    if (r == 0 && s->health < 0) return shot_end(s);
    return r;
}

// ---- Objects --------------------------------------------------------------------------------

// The model's routine, the state's routine (either ends the update with 0 or less), then lava,
// water and the move by velocity for an object that moves.
s32 object_update(Thing* o) {
    if (o->model < OBJECT_MODELS_COUNT && object_model_handlers[o->model]) {
        // A handler that returns 0 or less has finished the update or deleted the object, so
        // neither the state's handler nor the floor and move steps may follow.
        const s32 r = object_model_handlers[o->model](o);
        if (r <= 0) return r;
    }
    if (o->active_state < OBJECT_STATES_COUNT && object_state_handlers[o->active_state]) {
        const s32 r = object_state_handlers[o->active_state](o);
        if (r <= 0) return r;
    }
    // Rebuilt each turn from the floor below; without the clearing, an object lifted out of water
    // would stay marked as wet.
    o->movement_flags = static_cast<u8>(o->movement_flags & ~(TMV_IN_WATER | TMV_IN_LAVA));
    // Returns 1, so update_thing still animates the object and moves its sound and light.
    if (o->movement_flags & TMV_NOT_MOVED) return 1;
    if (thing_touching_floor(o)) {
        if (nav_subtile_is_lava(subtile_x(o), subtile_y(o))) {
            o->movement_flags = static_cast<u8>(o->movement_flags | TMV_IN_LAVA);
            const bool destroyed =
                o->model < OBJECT_MODELS_COUNT && object_model_info[o->model].burns_in_lava;
            // A dragged or carried object is spared until it is let go.
            if (destroyed && !(o->motion_flags & TMF_CARRIED_BY_CREATURE) &&
                !(o->in_use_flags & TF_CARRIED)) {
                thing_delete(o, 0);
                return -1;
            }
        }
        if (top_cube(o) == CUBE_WATER) o->movement_flags = static_cast<u8>(o->movement_flags | TMV_IN_WATER);
    }
    return object_move_by_velocity(o);
}

// ---- Effect elements ----------------------------------------------------------------------

namespace {

// Indexed by the turns of life left, so it is read from the end: at 15 the element rises by 160,
// slows to 0 at 7, and falls by 160 at 0.
constexpr s16 bounce_velocity[16] = {-160, -160, -120, -120, -80, -40, -20, 0,
                                     20,   40,   80,   120,  120, 160, 160, 160};

// Brings a vertical speed to a steady rise of 16 from either side. A fall of -30 goes to -20, -13,
// 3 and then 16, while a rise of 60 goes to 40, 26 and then 16.
s16 steer_up(s16 vz) {
    const s32 v = vz;
    if (v > 32) return static_cast<s16>(v * 2 / 3);
    if (v > 16) return static_cast<s16>(std::max(v - 16, 16));
    if (v >= -16) return static_cast<s16>(std::min(v + 16, 16));
    return static_cast<s16>(v * 2 / 3);
}

} // namespace

// Runs an element through life, floor, trail, movement and finally the frame chosen by its flight.
// Once the life is used up, it turns into its replacement kind or is deleted.
s32 effect_element_update(Thing* e) {
    if (e->model >= EFFECT_ELEMENT_KINDS_COUNT) {
        thing_delete(e, 0);
        return 0;
    }
    const EffectElementKindInfo& info = effect_element_kind_info[e->model];
    // Tested before the count goes down, so an element with 1 left still gets a whole step and
    // ends on the next turn.
    if (e->health <= 0) {
        // A replacement kind of 0 means there is none.
        if (info.replacement_kind > 0 && info.replacement_kind < EFFECT_ELEMENT_KINDS_COUNT)
            thing_change_effect_element_kind(e, info.replacement_kind);
        else
            thing_delete(e, 0);
        return 0;
    }
    --e->health;
    // Such elements freeze on the frame they land with.
    if (!info.animate_on_floor && e->position.z <= e->floor_height) e->animation_speed = 0;
    if (info.floor_check) {
        e->movement_flags = static_cast<u8>(e->movement_flags & ~(TMV_IN_WATER | TMV_IN_LAVA));
        if (thing_touching_floor(e)) {
            const CubeSurface surface = cube_surface(top_cube(e));
            if (surface == CubeSurface::water)
                e->movement_flags = static_cast<u8>(e->movement_flags | TMV_IN_WATER);
            if (surface == CubeSurface::lava)
                e->movement_flags = static_cast<u8>(e->movement_flags | TMV_IN_LAVA);
        }
    }
    // The interval is tested first, since 0 would divide by zero. An element made on turn 100 with
    // an interval of 4 leaves a trail on turns 104, 108 and so on.
    if (info.trail_kind > 0 && info.trail_interval != 0 &&
        static_cast<s32>(e->creation_turn - game.GameTurn) % static_cast<s32>(info.trail_interval) == 0)
        thing_new_effect_element(&e->position, info.trail_kind, e->owner);
    Vector3& v = e->base_velocity;
    switch (info.move_type) {
        case 1: effect_element_move_by_velocity(e); break;
        case 2:
            v.x = static_cast<s16>(v.x * 2 / 3);
            v.y = static_cast<s16>(v.y * 2 / 3);
            v.z = steer_up(v.z);
            effect_element_move_by_velocity(e);
            break;
        case 3:
            // Set anew each turn, so friction and gravity can't slow this steady rise.
            v.z = 32;
            effect_element_move_by_velocity(e);
            break;
        case 4:
            // The life has already been lowered this turn, so an element may start with up to 16
            // and still fit the table.
            if (e->health >= 0 && e->health < 16)
                v.z = bounce_velocity[e->health];
            else
                report_error("update", 2552, "Illegal effect element bounce life: %d", e->health);
            effect_element_move_by_velocity(e);
            break;
        case 5: break;
        default: report_error("update", 1994, "Invalid effect element move type!"); break;
    }
    // A move may end the element. The velocity is a reference into it, so nothing below may run
    // after that.
    if (!thing_exists(e)) return 0;
    if (info.rotation_type == 1) {
        e->facing = static_cast<u16>(ZtArcTan(v.x, v.y) & ANGLE_MASK);
        // With the speed at 0, the shared animation step leaves the frame chosen here alone.
        e->animation_speed = 0;
        const s32 ax = std::abs(static_cast<s32>(v.x)), ay = std::abs(static_cast<s32>(v.y));
        const s32 big = std::max(ax, ay), small = std::min(ax, ay);
        // The length along the ground is the longer axis scaled by a table, which is indexed by
        // the ratio of the axes in 256ths. Speeds of 30 and 40 look up entry 192. A standing
        // element is handled first, to avoid a division by zero.
        const s32 length = big == 0 ? 0 : big * distance_ratio_table[small * 256 / big] / 8192;
        const s32 m = (((ZtArcTan(v.z, length) & ANGLE_MASK) - 512) % 2048 + 2048) % 2048;
        // Directions half a circle apart share a frame: an angle of 1300 is brought back to 276
        // and gives frame 2, just as 276 itself does.
        const s32 frame = (m > 1024 ? m - 1024 : m) / 128;
        e->current_frame = static_cast<u8>(frame);
        e->animation_position = static_cast<u32>(frame * 256);
    }
    return 1;
}

// ---- Dead creatures, traps ----------------------------------------------------------------

s32 dead_creature_update(Thing* b) {
    // A carried body doesn't age or bleed. The water test and the move further down still apply to
    // it.
    if (!(b->in_use_flags & TF_CARRIED)) {
        if (b->active_state == 1) {
            const bool german = game.install_language == 3;
            // With install_language 3, models 1 to 13 don't bleed, whatever their statistics say.
            const bool bleeds = creature_stat_u8(b->model, CREATURE_STATS_BLEEDS) != 0 &&
                                !(german && b->model >= 1 && b->model <= 13);
            if (bleeds) {
                MapPosition p = b->position;
                p.z = static_cast<u16>(std::min<s32>(p.z + b->height * 3 / 4, 65535));
                create_effect(&p, 65, b->owner);
            }
            // In state 1 the health is a countdown of the fall. At 0 the body goes to state 2 and
            // takes its lying animation.
            if (b->health != 0) --b->health;
            if (b->health == 0) {
                b->active_state = 2;
                thing_set_animation(b, get_creature_anim_sprite(b, 16), 64, -1, -1, 0, 0);
            }
        } else if (dead_body_is_free(b)) {
            // In a graveyard the health is counted down again, and the room is told before the
            // body is deleted, while its fields can still be read. Elsewhere only the age since
            // creation decides.
            if (b->body_in_graveyard) {
                --b->health;
                if (b->health <= 0) {
                    graveyard_body_rotted(b);
                    thing_delete(b, 0);
                    return 0;
                }
            } else if (static_cast<s32>(game.GameTurn - b->creation_turn) > game.dead_body_life) {
                thing_delete(b, 0);
                return 0;
            }
        }
    }
    if (top_cube(b) == CUBE_WATER) b->movement_flags = static_cast<u8>(b->movement_flags | TMV_IN_WATER);
    if (!(b->in_use_flags & TF_CONTROLLED)) {
        // A body in a creature's hold or otherwise carried is spared by the lava until it is let
        // go.
        if (nav_subtile_is_lava(subtile_x(b), subtile_y(b)) && !(b->motion_flags & TMF_CARRIED_BY_CREATURE) &&
            !(b->in_use_flags & TF_CARRIED)) {
            thing_delete(b, 0);
            return 0;
        }
        if (element_at(subtile_x(b), subtile_y(b))->flags & 0x40) {
            // The fields are saved before the deletion, because the new body may be given the same
            // slot. It starts at the same place in state 2, with a fresh creation turn.
            MapPosition p = b->position;
            const u8 model = b->model, level = b->dead_exp_level;
            const s8 owner = b->owner;
            thing_delete(b, 0);
            thing_new_dead_creature(&p, model, 2, owner, level);
            return 0;
        }
    }
    dead_creature_move_by_velocity(b);
    return 1;
}

// Returns 1 only when the trap is still there, so that update_thing goes on with it. Health of 0
// still stands; a negative value removes the trap.
s32 trap_thing_update(Thing* r) {
    if (r->health < 0) {
        thing_delete(r, 0);
        return 0;
    }
    if (trap_is_ready(r)) trap_update(r);
    // A trap may use itself up when it goes off, so its place can't be read before this test.
    if (!thing_exists(r)) return 0;
    if (nav_subtile_is_lava(subtile_x(r), subtile_y(r)) && !(r->motion_flags & TMF_CARRIED_BY_CREATURE) &&
        !(r->in_use_flags & TF_CARRIED)) {
        thing_delete(r, 0);
        return 0;
    }
    return 1;
}

// ---- Cave-ins -------------------------------------------------------------------------------

namespace {

// The centre and its eight neighbours. cave_in_update draws from it twice: for the side on which a
// rock falls and for the slab to which the cave-in spreads.
constexpr s8 cave_in_pattern[9][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                      {0, 1},   {1, -1}, {1, 0},  {1, 1}};

// Damages the creatures of one subtile under a cave-in.
void cave_in_damage_subtile(Thing* v, s32 x, s32 y) {
    bool again = true;
    // Killing a creature can break the chain being walked, so the walk stops and begins again from
    // the first thing. The count of restarts bounds the loop.
    for (u32 restarts = 0; again && restarts < LIST_GUARD; ++restarts) {
        again = false;
        for_things_on_subtile(x, y, [&](Thing* c) {
            if (c->thing_class != TCls_Creature) return true;
            apply_damage_to_thing(c, game.cave_in_damage, v->owner);
            if (c->health < 0) {
                creature_kill(c, nullptr, v->owner, 0, 0, 0);
                // The chain changed under us when the creature left it: search again.
                if (!thing_exists(c) || c->thing_class != TCls_Creature) {
                    again = true;
                    return false;
                }
                // The creature was killed but its thing is still a creature, so its link holds and
                // the walk can go on.
                return true;
            }
            // For a walking creature the purpose is in continue_state, so that one shows whether
            // it is already fleeing.
            const u8 state =
                creature_states[c->active_state < CREATURE_STATES_COUNT ? c->active_state : 0].category ==
                        CrStC_MOVEMENT
                    ? c->continue_state
                    : c->active_state;
            if (!player_controls(c) && state != STATE_ESCAPING && c->continue_state != STATE_ESCAPING) {
                // The old state must let go before the escape begins; if it refuses, the creature
                // stays in it and may be tried at the next damage.
                if (cleanup_creature_state(c) && creature_escape_cave_in(c))
                    c->continue_state = STATE_ESCAPING;
            }
            return true;
        });
    }
}

// Keeps a cave-in from spreading to a subtile that already has one, which would double the damage
// there.
bool cave_in_at_subtile(s32 x, s32 y) {
    bool found = false;
    for_things_on_subtile(x, y, [&](Thing* c) {
        if (c->thing_class == TCls_CaveIn) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

} // namespace

// The remaining health is the clock: it drops by one a turn and decides when the cave-in ends and
// when it spreads. The age since creation times the dust and the damage.
void cave_in_update(Thing* v) {
    const MagicStats& stats = game.magic_stats[MAGIC_ROW_CAVE_IN];
    const s32 life = stats.time;
    const s32 d = life / 5;
    v->draw_flags = static_cast<u8>(v->draw_flags | 0x01);
    --v->health;
    if (v->health < 1) {
        thing_delete(v, 0);
        return;
    }
    if (game.GameTurn % 3 == 0) {
        // One draw picks the side, and two more pick a distance of up to 703 units on each axis.
        // They are made even if the point falls off the map, so the number of draws doesn't depend
        // on the place.
        const u32 r = game_random(9);
        const s32 x = v->position.x + cave_in_pattern[r][0] * static_cast<s32>(game_random(704));
        const s32 y = v->position.y + cave_in_pattern[r][1] * static_cast<s32>(game_random(704));
        if (x >= 0 && x <= 65535 && y >= 0 && y <= 65535) {
            MapPosition p{static_cast<u16>(x), static_cast<u16>(y), 0};
            // Rocks start 128 under the ceiling, but not below 0 where the ceiling is very low.
            p.z = static_cast<u16>(std::max(get_map_ceiling_height_at(&p) - 128, 0));
            Thing* rock = thing_new_by_class(&p, TCls_EffectElem, 48, v->owner, -1);
            if (rock) rock->health = static_cast<s16>(life);
        }
    }
    const u32 a = game.GameTurn - v->creation_turn;
    // Once in each fifth of the life, three quarters of the way through it. A life of 200 gives
    // fifths of 40, so the effect comes at ages 30, 70, 110, 150 and 190 if the cave-in lasts that
    // long.
    if (d > 0 && a != 0 && static_cast<s32>(a % static_cast<u32>(d)) == (d / 4) * 3) {
        MapPosition p{static_cast<u16>(std::min(v->position.x + 128, 65535)),
                      static_cast<u16>(std::min(v->position.y + 128, 65535)), 0};
        p.z = static_cast<u16>(std::min(get_floor_height_at(&p) + 384, 65535));
        create_effect(&p, 31, v->owner);
    }
    const s32 interval = game.cave_in_damage_interval;
    // The interval must be above 0 for the remainder. The damage covers the nine subtiles around
    // the cave-in.
    if (interval > 0 && a % static_cast<u32>(interval) == 0) {
        const s32 sx = subtile_x(v), sy = subtile_y(v);
        for (s32 dy = -1; dy <= 1; ++dy)
            for (s32 dx = -1; dx <= 1; ++dx) cave_in_damage_subtile(v, sx + dx, sy + dy);
    }
    const s32 h = v->health, tenth = life / 10;
    // Spreads only in the middle of its life, at each tenth. With a life of 200 that is when the
    // health is 160, 140 and so on down to 40.
    if (tenth > 0 && h >= life * 2 / 10 && h <= life * 8 / 10 && h % tenth == 0) {
        const u32 r = game_random(9);
        // Three subtiles make a slab, so this picks a neighbouring slab or the same one.
        const s32 tx = (subtile_x(v) + 3 * cave_in_pattern[r][0]);
        const s32 ty = (subtile_y(v) + 3 * cave_in_pattern[r][1]);
        if (tx < 0 || ty < 0) return;
        // Moves to the middle subtile of the slab: 9, 10 and 11 all give 10. Negative values were
        // turned away before, as the division would round them toward slab 0.
        const s32 cx = (tx / 3) * 3 + 1, cy = (ty / 3) * 3 + 1;
        if (cx >= 255 || cy >= 255) return;
        // Capped at 8 to stay within the strength table, whatever level the thing carries.
        const u8 level = std::min<u8>(v->cave_in_level, 8);
        // The distance is taken from the subtile kept in the class data, not from this cave-in's
        // own place. As each child inherits those two bytes, the whole chain stays within reach of
        // where it began.
        const s32 reach = get_chessboard_distance_xy(v->class_data[0], v->class_data[1], cx, cy);
        if (!cave_in_allowed_at_subtile(v->owner, cx, cy) || cave_in_at_subtile(cx, cy) ||
            reach > stats.strength[level])
            return;
        const MapPosition p{static_cast<u16>(cx << 8), static_cast<u16>(cy << 8), 0};
        Thing* spread = thing_new_cave_in(&p, level, v->owner);
        if (!spread) return;
        // The child gets 5 turns more than its parent has left, not a full life, so the whole
        // collapse dies down together.
        spread->health = static_cast<s16>(h + 5);
        if (spread->health > 0) {
            spread->class_data[0] = v->class_data[0];
            spread->class_data[1] = v->class_data[1];
        }
    }
}
