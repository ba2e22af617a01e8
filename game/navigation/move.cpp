#include "game/navigation/move.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/place.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/door.h"
#include "game/fabric/effect.h"
#include "game/fabric/shot.h"
#include "game/interface/sound.h"
#include "game/navigation/follow.h"
#include "game/navigation/routes.h"
#include "game/navigation/tunnel.h"
#include "library/general/maths.h"

namespace {

constexpr u8 MODEL_TUNNELLER = 8;
constexpr u8 MODEL_BILE_DEMON = 22;
constexpr u8 OBJECT_MODEL_GOLD_POT = 6;
constexpr s32 SAMPLE_GOLD_POT_BUMP = 79;
constexpr s32 INSTANCE_TELEPORT = 14;
constexpr u8 WALK_GRAPHIC_SLOT = 1;
// A slab kind whose nine subtiles failing does not end the adjacent-slab search.
constexpr u8 SLAB_KIND_LAVA = 12;
// Slab-kind attribute bits read by the adjacent-slab search.
constexpr u8 SLAB_ATTR_PASSABLE = 0x02;
constexpr u8 SLAB_ATTR_BLOCKS = 0x10;
// Ring of slab neighbours by direction: north, east, south, west.

// The route step's answers other than under way and arrived, as the move states take them.
constexpr s32 ROUTE_NONE = ROUTE_NO_ROUTE;

s32 clamp_step(s16 v) {
    return std::clamp<s32>(v, -SUBTILE_UNITS, SUBTILE_UNITS);
}

MovePosition proposed_by(const Thing* thing, bool clamp) {
    const Vector3& v = thing->turn_velocity;
    const MovePosition p = move_position(thing->position);
    if (!clamp) return MovePosition{p.x + v.x, p.y + v.y, p.z + v.z};
    return MovePosition{p.x + clamp_step(v.x), p.y + clamp_step(v.y), p.z + clamp_step(v.z)};
}

bool velocity_is_zero(const Thing* thing) {
    const Vector3& v = thing->turn_velocity;
    return v.x == 0 && v.y == 0 && v.z == 0;
}

bool same_position(const MovePosition& a, const MapPosition& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A shot's move is looked along in steps of at most this much on each axis, less than half the
// narrowest creature: a shot that flies a subtile a turn would otherwise pass over a creature
// that lies between where it starts and where it lands.
constexpr s32 MOVE_SHOT_WAY_STEP = 32;

// The shot whose way is looked along and where it starts: a thing the shot starts inside is one it
// leaves (it came out of it), not one on its way; only the landing point meets it, as before.
const Thing* move_way_shot = nullptr;
MapPosition move_way_start{};

int move_shot_way_filter(const Thing* candidate, const Thing* shooter, s32 hit_type, s32 unused) {
    if (!shot_hit_filter(candidate, shooter, hit_type, unused)) return 0;
    return things_overlap(move_way_shot, &move_way_start, candidate) ? 0 : 1;
}

// The first thing that the hit filter accepts on the shot's way to `proposed`, and in `at`
// where the shot meets it. The points along the way are looked at up to the first one inside
// a wall (things the shot starts inside left out); the proposed position itself always.
Thing* move_shot_first_thing_on_way(Thing* shot, const MovePosition& proposed, s32 filter_type,
                                    MapPosition* at) {
    const MovePosition from = move_position(shot->position);
    move_way_shot = shot;
    move_way_start = shot->position;
    const s32 dx = proposed.x - from.x, dy = proposed.y - from.y, dz = proposed.z - from.z;
    const s32 span = std::max({std::abs(dx), std::abs(dy), std::abs(dz)});
    const s32 steps = std::max((span + MOVE_SHOT_WAY_STEP - 1) / MOVE_SHOT_WAY_STEP, 1);
    for (s32 k = 1; k < steps; ++k) {
        const MovePosition on_way{from.x + dx * k / steps, from.y + dy * k / steps, from.z + dz * k / steps};
        if (thing_in_wall_at(shot, &on_way)) break;
        const MapPosition point = map_position(on_way);
        if (Thing* hit = find_colliding_thing_near(shot, &point, move_shot_way_filter, filter_type, 0)) {
            *at = point;
            return hit;
        }
    }
    *at = map_position(proposed);
    return find_colliding_thing_near(shot, at, shot_hit_filter, filter_type, 0);
}

// Every mover ends here: the thing placed at the final position (relink, floor height).
void place_at(Thing* thing, const MovePosition& p) {
    const MapPosition at = map_position(p);
    thing_set_position(thing, &at);
}

bool subtile_is_solid(s32 x, s32 y) {
    return (map_element_at(x, y)->flags & MAPFL_SOLID) != 0;
}

MapPosition subtile_centre(s32 x, s32 y) {
    return MapPosition{static_cast<u16>(x * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                       static_cast<u16>(y * SUBTILE_UNITS + SUBTILE_UNITS / 2), 0};
}

bool subtile_on_map(s32 x, s32 y) {
    return x >= 0 && y >= 0 && x < MAP_SUBTILES && y < MAP_SUBTILES;
}

// After a slide: the slide of a move whose axes are blocked only together (mask 7) moves
// every axis, the free ones too, and may leave the thing a little inside the floor or
// the ceiling (a rise slid to below the cube it stood on, a fall slid up a cube). A thing
// that started free ends free: at the slid x and y with its own z, else where it stood.
void keep_out_of_walls(const Thing* thing, MovePosition* proposed) {
    if (!thing_in_wall_at(thing, proposed) || thing_in_wall_at(thing, &thing->position)) return;
    MovePosition level = *proposed;
    level.z = thing->position.z;
    *proposed = thing_in_wall_at(thing, &level) ? move_position(thing->position) : level;
}

// The cube levels and subtiles the element's square and height cover are the same at
// both positions.
bool thing_move_keeps_subtiles(const Thing* thing, const MovePosition& from, const MovePosition& to) {
    const s32 half = thing_collision_half(thing), height = thing->height;
    return ((from.x - half) >> 8) == ((to.x - half) >> 8) && ((from.x + half) >> 8) == ((to.x + half) >> 8) &&
           ((from.y - half) >> 8) == ((to.y - half) >> 8) && ((from.y + half) >> 8) == ((to.y + half) >> 8) &&
           (from.z >> 8) == (to.z >> 8) && ((from.z + height) >> 8) == ((to.z + height) >> 8);
}

// ---- The route seams ------------------------------------------------------------------
// The route follower (follow.h) plugs in here: the set-up of a move order plans a route at
// the creature's move_speed, and the step of the move states asks it for the point to
// reach on this turn.

s32 route_step(Thing* creature, const MapPosition* destination, MapPosition* point, s32 speed,
               u8 route_flags) {
    const s32 answer = creature_route_step(creature, destination, point, speed, route_flags);
    if (answer == ROUTE_UNDER_WAY || answer == ROUTE_ARRIVED) return answer;
    return ROUTE_NONE;
}

// ---- Move orders --------------------------------------------------------------------------

// The target of a move order to a subtile: its centre on the creature's floor there.
MapPosition order_target(const Thing* creature, s32 x, s32 y) {
    MapPosition target = subtile_centre(x, y);
    target.z = static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(creature, &target), 0, 0xFFFF));
    return target;
}

s32 start_walk(Thing* creature, const MapPosition& target, u8 route_flags, s32 state) {
    if (!creature_setup_route(creature, &target, route_flags)) return 0;
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->move_route_flags = route_flags;
    internal_set_creature_state(creature, state);
    cctrl->move_target = target;
    return 1;
}

s32 move_to_subtile_in_state(Thing* creature, s32 x, s32 y, u8 route_flags, s32 state) {
    if (!subtile_on_map(x, y)) return 0;
    const MapPosition target = order_target(creature, x, y);
    if (thing_in_wall_at(creature, &target)) return 0;
    return start_walk(creature, target, route_flags, state);
}

// Whether a move order may target the slab as the adjacent-slab search asks: passable by
// its kind, or a door of the creature's owner stands on it unlocked.
bool slab_passable_for(const Thing* creature, s32 sx, s32 sy) {
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    const u8 attributes = slab_kind_attributes(slab->kind);
    if ((attributes & SLAB_ATTR_PASSABLE) || !(attributes & SLAB_ATTR_BLOCKS)) return true;
    const Thing* door = find_door_at(sx * SLAB_SUBTILES + 1, sy * SLAB_SUBTILES + 1);
    return door_lets_owner_through(door, creature->owner);
}

// Tries the nine subtiles of the slab from cell `first` on; 1 when a walk was started.
bool try_slab_cells(Thing* creature, s32 sx, s32 sy, u32 first, bool avoid_lava) {
    const s32 own_x = creature->position.x >> 8, own_y = creature->position.y >> 8;
    for (u32 i = 0; i < 9; ++i) {
        const u32 k = (first + i) % 9;
        const s32 x = sx * SLAB_SUBTILES + static_cast<s32>(k % 3);
        const s32 y = sy * SLAB_SUBTILES + static_cast<s32>(k / 3);
        if (x == own_x && y == own_y) continue;
        if (avoid_lava) {
            const s32 cube = get_top_cube_at(x, y);
            if (cube == CUBE_LAVA_A || cube == CUBE_LAVA_B) continue;
        }
        if (creature_move_to_subtile(creature, x, y, 0)) return true;
    }
    return false;
}

// The continue state the creature takes on arrival: its start state when it has none.
s16 enter_continue_state(Thing* creature) {
    const u8 next = creature->continue_state;
    if (next == CrSt_NO_STATE || next >= CREATURE_STATES_COUNT ||
        creature_states[next].category == CrStC_MOVEMENT) {
        creature_set_start_state(creature);
        return 0;
    }
    internal_set_creature_state(creature, next);
    return 1;
}

s32 walk_speed_of(const Thing* creature) {
    const CreatureControl* cctrl = creature_control_get(creature->control_number);
    return std::min<s32>(cctrl->move_speed, 256);
}

// A blocked move lets the door module note a door in the way, unless one is noted already
// this turn.
void note_door_in_way(Thing* creature, const CreatureControl* cctrl, const MovePosition& proposed, u8 axes) {
    if (cctrl->blocking_door_subtile == 0) creature_note_blocking_door(creature, &proposed, axes);
}

} // namespace

// ---- Relinking ------------------------------------------------------------------------------

void thing_set_position(Thing* thing, const MapPosition* pos) {
    const bool moves_subtile =
        (thing->position.x >> 8) != (pos->x >> 8) || (thing->position.y >> 8) != (pos->y >> 8);
    if (moves_subtile && (thing->in_use_flags & TF_ON_MAP)) {
        mapwho_remove_thing(thing);
        thing->position = *pos;
        mapwho_place_thing(thing);
    } else {
        thing->position = *pos;
    }
    thing->floor_height = static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(thing, pos), 0, 0xFFFF));
}

// ---- Movers ---------------------------------------------------------------------------------

s32 creature_move_by_velocity(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    const MapPosition old = creature->position;
    cctrl->control_flags = static_cast<u8>(cctrl->control_flags & ~CCF_STUCK_IN_WALL);
    if (thing_in_wall_at(creature, &creature->position)) {
        MapPosition free_place = creature->position;
        if (find_free_subtile_near(creature, &free_place)) thing_set_position(creature, &free_place);
        cctrl->control_flags = static_cast<u8>(cctrl->control_flags | CCF_STUCK_IN_WALL);
    }
    // The bile demon walks in bursts: no ground covered late in its walk animation.
    if (creature->model == MODEL_BILE_DEMON && creature->current_frame > 3 &&
        creature->animation == get_creature_anim_sprite(creature, WALK_GRAPHIC_SLOT)) {
        creature->turn_velocity.x = 0;
        creature->turn_velocity.y = 0;
    }
    if (!velocity_is_zero(creature)) {
        MovePosition proposed = proposed_by(creature, true);
        if (creature->movement_flags & TMV_FLYING) {
            if (thing_in_wall_at(creature, &proposed)) {
                const u8 axes = thing_blocked_axes(creature, &proposed);
                note_door_in_way(creature, cctrl, proposed, axes);
                thing_slide_against_walls(creature, &proposed, axes);
                keep_out_of_walls(creature, &proposed);
            }
        } else if (thing_in_wall_at(creature, &proposed)) {
            if (thing_step_blocked(creature, &proposed)) {
                const u8 axes = thing_step_blocked_axes(creature, &proposed);
                note_door_in_way(creature, cctrl, proposed, axes);
                thing_slide_against_walls(creature, &proposed, axes);
                // A slide along a wall may still take the walker onto a step it can climb
                // (the free axis leads up it): it stands on that step rather than in it.
                if (thing_in_wall_at(creature, &proposed) && !thing_step_blocked(creature, &proposed)) {
                    const MapPosition at = map_position(proposed);
                    proposed.z = get_thing_floor_height_at(creature, &at);
                }
                keep_out_of_walls(creature, &proposed);
            } else {
                const MapPosition at = map_position(proposed);
                proposed.z = get_thing_floor_height_at(creature, &at);
            }
        }
        const s32 new_x = proposed.x >> 8, new_y = proposed.y >> 8;
        const s32 old_x = creature->position.x >> 8, old_y = creature->position.y >> 8;
        if (new_x != old_x || new_y != old_y) {
            if (creature->model == MODEL_TUNNELLER) {
                std::copy_backward(cctrl->subtile_history, cctrl->subtile_history + 4,
                                   cctrl->subtile_history + 5);
                cctrl->subtile_history[0] = static_cast<u16>(old_x + MAP_SUBTILES * old_y);
            }
            if (new_x / SLAB_SUBTILES != old_x / SLAB_SUBTILES ||
                new_y / SLAB_SUBTILES != old_y / SLAB_SUBTILES) {
                creature_explore_from_slab(creature, new_x, new_y);
                const u8 state = creature->active_state;
                if (state < CREATURE_STATES_COUNT && creature_states[state].slab_entered)
                    creature_states[state].slab_entered(creature);
            }
        }
        place_at(creature, proposed);
    }
    const Vector3& mv = cctrl->move_vector;
    const s32 heading = ZtArcTan(mv.x, mv.y) & ANGLE_MASK;
    const s32 distance = get_2d_distance(&old, &creature->position);
    cctrl->walk_speed =
        static_cast<s16>(angle_difference(heading, creature->facing) > 512 ? -distance : distance);
    return 1;
}

s32 shot_move_by_velocity(Thing* shot) {
    MovePosition proposed = proposed_by(shot, true);
    const ShotKindInfo& info = shot_kind_info[shot->model < SHOT_KINDS_COUNT ? shot->model : 0];
    // The first thing in the way that the hit type allows; the shot module decides whether
    // the shot stops there. Hit type 9 hits as 1, and shots of type 9 that meet one of
    // their own kind destroy each other.
    if (!info.passes_things) {
        MapPosition at = map_position(proposed);
        const s32 hit_type = shot->hit_type;
        Thing* hit = nullptr;
        if ((hit_type >= 1 && hit_type <= 4) || hit_type == 7 || hit_type == 9)
            hit = move_shot_first_thing_on_way(shot, proposed, hit_type == 9 ? 1 : hit_type, &at);
        else if (hit_type != 8)
            report_error("move", __LINE__, "Shot has no hit thing type");
        if (hit != nullptr) {
            if (shot_hit_thing(shot, hit, &at) != 0) return 0;
        } else if (hit_type == 9) {
            if (Thing* other = find_colliding_same_kind(shot, &at)) {
                other->health = -1;
                shot->health = -1;
                return 0;
            }
        }
        if (!(shot->in_use_flags & TF_IN_USE)) return 0;
    }
    // The map: a level-aimed shot (movement flag 0x10) meets it only when its kind is aimed.
    if (!(shot->movement_flags & TMV_SHOT_LEVEL_AIMED)) {
        if (thing_in_wall_at(shot, &proposed) && shot_hit_wall(shot, &proposed) != 0) return 0;
    } else if (info.aimed) {
        if (thing_in_wall_at(shot, &proposed) && shot_hit_wall_aimed(shot, &proposed) != 0) return 0;
    }
    keep_out_of_walls(shot, &proposed);
    place_at(shot, proposed);
    return 1;
}

s32 object_move_by_velocity(Thing* object) {
    if (velocity_is_zero(object)) {
        object->floor_height = static_cast<u16>(
            std::clamp<s32>(get_thing_floor_height_at(object, &object->position), 0, 0xFFFF));
        return 1;
    }
    MovePosition proposed = proposed_by(object, true);
    if (thing_in_wall_at(object, &proposed)) {
        const u8 axes = thing_blocked_axes(object, &proposed);
        thing_slide_against_walls(object, &proposed, axes);
        keep_out_of_walls(object, &proposed);
        thing_stop_on_blocked_axes(object, axes);
        if (object->model == OBJECT_MODEL_GOLD_POT)
            sound_on_thing(object, SAMPLE_GOLD_POT_BUMP, 100, 0, 3, 0, 1, 256);
    }
    place_at(object, proposed);
    return 1;
}

s32 effect_element_move_by_velocity(Thing* element) {
    MovePosition proposed = proposed_by(element, true);
    if (same_position(proposed, element->position)) return 1;
    const MovePosition from = move_position(element->position);
    // Movement flag 0x10: an element that passes through the map.
    if (!(element->movement_flags & TMV_PUSHABLE) && !thing_move_keeps_subtiles(element, from, proposed) &&
        thing_in_wall_at(element, &proposed)) {
        const u8 axes = thing_blocked_axes(element, &proposed);
        const MovePosition wanted = proposed;
        thing_slide_against_walls(element, &proposed, axes);
        keep_out_of_walls(element, &proposed);
        // Landing: the element kind's reaction to rock, water or lava under it, once, as a
        // falling element meets the floor (not as it rises into the ceiling or rests).
        if ((axes & AXIS_Z) && wanted.z < element->position.z && element->position.z > element->floor_height)
            effect_element_land(element, wanted.x >> 8, wanted.y >> 8);
        thing_stop_on_blocked_axes(element, axes);
    }
    place_at(element, proposed);
    return 1;
}

s32 dead_creature_move_by_velocity(Thing* body) {
    if (velocity_is_zero(body)) {
        body->floor_height =
            static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(body, &body->position), 0, 0xFFFF));
        return 1;
    }
    MovePosition proposed = proposed_by(body, false);
    if (!same_position(proposed, body->position) && thing_in_wall_at(body, &proposed)) {
        const u8 axes = thing_step_blocked_axes(body, &proposed);
        thing_slide_against_walls(body, &proposed, axes);
        keep_out_of_walls(body, &proposed);
        thing_stop_on_blocked_axes(body, axes);
    }
    place_at(body, proposed);
    return 1;
}

s32 effect_move_by_velocity(Thing* effect) {
    if (velocity_is_zero(effect)) return 1;
    MovePosition proposed = proposed_by(effect, true);
    if (!same_position(proposed, effect->position) && thing_in_wall_at(effect, &proposed)) {
        const u8 axes = thing_step_blocked_axes(effect, &proposed);
        thing_slide_against_walls(effect, &proposed, axes);
        keep_out_of_walls(effect, &proposed);
        thing_stop_on_blocked_axes(effect, axes);
    }
    place_at(effect, proposed);
    return 1;
}

// ---- Move orders ----------------------------------------------------------------------------

s32 creature_move_to_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 route_flags) {
    return move_to_subtile_in_state(creature, stl_x, stl_y, route_flags, CrSt_WALKING_TO_POSITION);
}

s32 creature_move_to_position(Thing* creature, const MapPosition* pos, u8 route_flags) {
    return creature_move_to_subtile(creature, pos->x >> 8, pos->y >> 8, route_flags);
}

s32 creature_move_backwards_to_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 route_flags) {
    return move_to_subtile_in_state(creature, stl_x, stl_y, route_flags, CrSt_BACKING_TO_POSITION);
}

s32 creature_move_backwards_to_position(Thing* creature, const MapPosition* pos, u8 route_flags) {
    return creature_move_backwards_to_subtile(creature, pos->x >> 8, pos->y >> 8, route_flags);
}

s32 creature_move_near_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 route_flags) {
    if (!subtile_on_map(stl_x, stl_y)) return 0;
    const MapPosition wanted = subtile_centre(stl_x, stl_y);
    MapPosition target{};
    creature_find_reachable_point_near(creature, &wanted, &target, route_flags);
    return start_walk(creature, target, route_flags, CrSt_WALKING_TO_POSITION);
}

s32 creature_move_near_position(Thing* creature, const MapPosition* pos, u8 route_flags) {
    return creature_move_near_subtile(creature, pos->x >> 8, pos->y >> 8, route_flags);
}

void creature_tunnel_to_subtile(Thing* creature, s32 stl_x, s32 stl_y) {
    if (!subtile_on_map(stl_x, stl_y)) return;
    if (!internal_set_creature_state(creature, CrSt_TUNNELLING_TO_POSITION)) return;
    creature_control_get(creature->control_number)->move_target = order_target(creature, stl_x, stl_y);
}

s32 creature_move_to_random_adjacent_slab(Thing* creature) {
    const s32 sx = subtile_to_slab[creature->position.x >> 8];
    const s32 sy = subtile_to_slab[creature->position.y >> 8];
    const u32 first_cell = game_random(9);
    game.game_seed = random_step(game.game_seed);
    const u32 first_direction = game.game_seed & 3;
    const bool avoid_lava = creature_stat_u8(creature->model, CREATURE_STATS_LAVA_DAMAGE) != 0;
    for (u32 i = 0; i < 4; ++i) {
        const u32 d = (first_direction + i) & 3;
        // Neighbours by slab coordinates: a slab at the map's edge has none beyond it.
        const s32 nx = sx + map_sides[d][0], ny = sy + map_sides[d][1];
        if (!slab_is_on_map(nx, ny) || !slab_passable_for(creature, nx, ny)) continue;
        if (try_slab_cells(creature, nx, ny, first_cell, avoid_lava)) return 1;
        if (slab_map_entry(nx, ny)->kind != SLAB_KIND_LAVA) return 0;
    }
    if (!slab_is_on_map(sx, sy)) return 0;
    return try_slab_cells(creature, sx, sy, first_cell, false) ? 1 : 0;
}

s32 creature_step_towards(Thing* creature, const MapPosition* pos, s32 speed, u8 route_flags, u8 backwards) {
    if (backwards) creature->facing = static_cast<u16>((creature->facing + 1024) & ANGLE_MASK);
    MapPosition point = creature->position;
    const s32 answer = route_step(creature, pos, &point, speed, route_flags);
    if (backwards) creature->facing = static_cast<u16>((creature->facing + 1024) & ANGLE_MASK);
    if (answer == ROUTE_ARRIVED) return 1;
    if (answer != ROUTE_UNDER_WAY) {
        creature_set_speed(creature, 0);
        return -1;
    }
    const s32 still = backwards ? creature_turn_back_to_position(creature, &point)
                                : creature_turn_to_face_position(creature, &point);
    if (still != 0) {
        creature_set_speed(creature, 0);
        return 0;
    }
    creature_set_speed(creature, backwards ? -speed : speed);
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->control_flags2 = static_cast<u8>(cctrl->control_flags2 | CCF2_VECTOR_SET);
    cctrl->move_vector = Vector3{static_cast<s16>(point.x - creature->position.x),
                                 static_cast<s16>(point.y - creature->position.y), 0};
    return 0;
}

// ---- Placing things ---------------------------------------------------------------------------

int find_free_subtile_near(const Thing* thing, MapPosition* pos) {
    const s32 cx = pos->x >> 8, cy = pos->y >> 8;
    for (const MapSpiralOffset& step : map_spiral) {
        const s32 x = std::clamp<s32>(cx + step.dx, 0, MAP_SUBTILES - 1);
        const s32 y = std::clamp<s32>(cy + step.dy, 0, MAP_SUBTILES - 1);
        if (subtile_is_solid(x, y)) continue;
        MapPosition candidate = subtile_centre(x, y);
        candidate.z =
            static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(thing, &candidate), 0, 0xFFFF));
        if (!thing_in_wall_at(thing, &candidate)) {
            *pos = candidate;
            return 1;
        }
    }
    report_error("move", __LINE__, "Cannot find valid position to place thing");
    return 0;
}

int thing_move_out_of_wall(Thing* thing) {
    MapPosition pos = thing->position;
    if (!find_free_subtile_near(thing, &pos)) return 0;
    thing_set_position(thing, &pos);
    return 1;
}

// ---- The move states ----------------------------------------------------------------------------

s16 walking_to_position_process(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    const s32 speed = walk_speed_of(creature);
    if (creature_has_instance(creature, INSTANCE_TELEPORT) &&
        creature_instance_is_ready(creature, INSTANCE_TELEPORT) && cctrl->instance_id == 0 &&
        get_chessboard_distance(&creature->position, &cctrl->move_target) >
            static_cast<s32>(game.teleport_min_distance) * SUBTILE_UNITS) {
        cctrl->teleport_x = static_cast<u8>(cctrl->move_target.x >> 8);
        cctrl->teleport_y = static_cast<u8>(cctrl->move_target.y >> 8);
        instance_set_on_creature(creature, INSTANCE_TELEPORT, nullptr);
        return 1;
    }
    const MapPosition target = cctrl->move_target;
    const s32 step = creature_step_towards(creature, &target, speed, cctrl->move_route_flags, 0);
    const u8 next = creature->continue_state;
    if (next != CrSt_NO_STATE && next < CREATURE_STATES_COUNT && creature_states[next].move_check) {
        const s16 r = creature_states[next].move_check(creature);
        if (r != 0) return r;
    }
    if (step == 1) return enter_continue_state(creature);
    if (step < 0) {
        creature_set_start_state(creature);
        return 0;
    }
    return 0;
}

s16 backing_to_position_process(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    const MapPosition target = cctrl->move_target;
    const s32 step =
        creature_step_towards(creature, &target, walk_speed_of(creature), cctrl->move_route_flags, 1);
    if (step == 1) return enter_continue_state(creature);
    if (step < 0) {
        report_error("move", __LINE__, "Shiiiiiit. Bad place to move backwards to!");
        creature_set_start_state(creature);
        creature->continue_state = CrSt_NO_STATE;
        return 0;
    }
    return 0;
}

s16 tunnelling_to_position_process(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    const s32 sx = subtile_to_slab[creature->position.x >> 8],
              sy = subtile_to_slab[creature->position.y >> 8];
    if (slab_is_on_map(sx, sy) && cctrl->target_player >= 0 &&
        (slab_map_entry(sx, sy)->owner & 0x07) == cctrl->target_player) {
        internal_set_creature_state(creature, CrSt_HERO_SEEKING_OBJECTIVE);
        return 1;
    }
    const MapPosition target = cctrl->move_target;
    if (creature_tunnel_step(creature, &target, walk_speed_of(creature)) == 1) {
        internal_set_creature_state(creature, CrSt_HERO_ARRIVING);
        return 1;
    }
    if ((creature->index + game.GameTurn) % 128 == 0 && creature_can_navigate_to(creature, &target, 0))
        return 1;
    return 0;
}
