// Combat movement: where a fighting creature goes each turn and whether it faces its target
// closely enough to attack. Ranged fighters keep between 768 and 2048 of their target,
// melee fighters between 156 and 284, spread around it so that two of one role do not
// stand on one spot; waiting fighters circle at the ranged distance, hopping now and then.
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/turning.h"
#include "game/fabric/room.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"

namespace {

// Moves a fighter for one turn and answers whether it may strike. The ranged, melee and waiting
// routines first let movement_held settle the turn, then choose by distance whether to back away,
// hold or close in. A melee fighter at striking distance goes through check_melee_position, and on
// to find_melee_position when its spot is taken. They share melee_position_held, by which fighters
// notice each other's spots, and continue_state, which carries the fight state through a walk. A
// routine that starts an instance itself returns 0.
constexpr const char* kCombatMoveModule = "creature";

constexpr s32 RANGED_NEAR = 768;
constexpr s32 RANGED_FAR = 2048;
constexpr s32 MELEE_NEAR = 156;
constexpr s32 MELEE_REACH = 284;
constexpr s32 MELEE_SPOT_TRIES = 18;
// 27 subtiles of 256, or 9 slabs: a guard this near the centre of its post fights on without
// walking back.
constexpr s32 GUARD_POST_REACH = 6912;
constexpr u16 JOB_GUARD = 512;
constexpr s32 MAP_LIMIT = MAP_SUBTILES * 256 - 1;

// A step around a target, by angle sector (angle / 128) of the point seen from the target.
struct RingStep {
    s8 dx, dy;
};
// A circle is 2048 units, hence 16 sectors of 128. The steps turn with the angle: sector 0 goes
// +x, sector 4 +y, sector 8 -x, sector 12 -y, which carries a point around the target. Angle 600
// falls in sector 4 and gives {0, 1}.
constexpr RingStep kMeleeRingDirections[16] = {
    {1, 0},  {1, 1},   {1, 1},   {0, 1},  {0, 1},  {-1, 1}, {-1, 1}, {-1, 0},
    {-1, 0}, {-1, -1}, {-1, -1}, {0, -1}, {0, -1}, {1, -1}, {1, -1}, {1, 0},
};

CreatureControl* ctrl(const Thing* thing) {
    return creature_control_get(thing->control_number);
}

s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool in_object_or_door_fight(const Thing* creature) {
    return (ctrl(creature)->combat_role & (CombR_OBJECT | CombR_DOOR)) != 0;
}

bool faces_within_attack_angle(Thing* creature, Thing* target) {
    const s32 wanted = angle_xy_to(&creature->position, &target->position);
    return angle_difference(creature->facing, wanted) < s32(creature_stats_of(creature).attack_angle);
}

// One step toward the target; without a route the fight ends.
void step_toward_target(Thing* creature, Thing* target) {
    if (creature_step_towards(creature, &target->position, ctrl(creature)->move_speed, 0, 0) == -1)
        creature_set_start_state(creature);
}

// The common first steps: a running instance only turns the creature; a guard far from its
// post walks back first. True when the movement routine is done for this turn.
bool movement_held(Thing* creature, Thing* target, s32 state) {
    CreatureControl* cctrl = ctrl(creature);
    if (cctrl->instance_id != 0) {
        creature_turn_to_face_position(creature, &target->position);
        return true;
    }
    return cctrl->assigned_job == JOB_GUARD && creature_return_to_guard_post(creature, state);
}

// The clamp must come before the narrowing to u16: an x of -100 would otherwise wrap to 65436. The
// height is read last because it depends on the clamped point.
MapPosition on_floor(s32 x, s32 y) {
    MapPosition p{u16(clamp(x, 0, MAP_LIMIT)), u16(clamp(y, 0, MAP_LIMIT)), 0};
    p.z = u16(get_floor_height_at(&p));
    return p;
}

// Returns 1 once the walk backwards is accepted. Only then is the fight state stored as the
// continue state, by which a creature in a movement state is judged.
int backwards_to(Thing* creature, const MapPosition& point, s32 state) {
    if (!creature_move_backwards_to_position(creature, &point, 0)) return 0;
    creature->continue_state = u8(state);
    return 1;
}

bool point_on_lava(const MapPosition& p) {
    return slab_map_entry(subtile_to_slab[p.x >> 8], subtile_to_slab[p.y >> 8])->kind == SlK_LAVA;
}

// Another creature of the same combat role that holds its melee spot.
int filter_settled_fighter(const Thing* candidate, const Thing* /*shooter*/, s32 role, s32 /*unused*/) {
    if (candidate->thing_class != TCls_Creature || candidate->control_number == 0) return 0;
    const CreatureControl* c = ctrl(candidate);
    return c->combat_role == role && c->melee_position_held != 0;
}

} // namespace

// Returns 1 when the caller may start an attack. At 500 the fighter backs away and at 3000 it
// steps closer, and both still end in the facing test; at 1500 it only turns. Out of sight it
// closes in whatever the distance and does not shoot.
s32 ranged_fight_movement(Thing* creature, Thing* target, s32 distance, s32 state) {
    if (movement_held(creature, target, state)) return 0;
    if (creature_sight_check_cached(creature, target, distance) == 0) {
        step_toward_target(creature, target);
        return 0;
    }
    if (distance < RANGED_NEAR) {
        creature_back_away(creature, target, state, 1);
    } else if (distance > RANGED_FAR) {
        step_toward_target(creature, target);
    } else {
        // Standing at its distance the fighter turns toward its target; it shoots once it
        // faced it at the start of a turn.
        const bool facing = faces_within_attack_angle(creature, target);
        creature_turn_to_face_position(creature, &target->position);
        return facing;
    }
    return faces_within_attack_angle(creature, target);
}

s32 melee_fight_movement(Thing* creature, Thing* target, s32 distance, s32 state) {
    if (movement_held(creature, target, state)) return 0;
    CreatureControl* cctrl = ctrl(creature);
    // Too close, the fighter gives up its spot and moves back, but still reaches the facing test,
    // so it may strike in the same turn.
    if (distance < MELEE_NEAR) {
        creature_back_away(creature, target, state, 0);
        cctrl->melee_position_held = 0;
    } else if (distance <= MELEE_REACH) {
        if (check_melee_position(creature, target, MELEE_REACH, state)) return 0;
    } else {
        cctrl->melee_position_held = 0;
        // Out of reach, a fighter that can shoot does so on its way in. The instance starts here
        // and the result is 0, so the caller does not set its melee instance over it.
        if (faces_within_attack_angle(creature, target) && creature_has_ranged_attack(creature) &&
            !in_object_or_door_fight(creature) &&
            creature_sight_check_cached(creature, target, distance) > 0) {
            const s32 instance = choose_ranged_fight_instance(creature, distance);
            if (instance > 0) {
                instance_set_on_creature(creature, instance, target);
                return 0;
            }
        }
        step_toward_target(creature, target);
        return 0;
    }
    return faces_within_attack_angle(creature, target);
}

s32 waiting_fight_movement(Thing* creature, Thing* target, s32 distance, s32 state) {
    if (movement_held(creature, target, state)) return 0;
    if (distance < RANGED_NEAR) {
        creature_back_away(creature, target, state, 1);
        return 0;
    }
    if (distance > RANGED_FAR) {
        // The result is ignored: a waiting fighter without a route stays in the fight, whereas
        // step_toward_target would end it.
        creature_step_towards(creature, &target->position, ctrl(creature)->move_speed, 0, 0);
        return 0;
    }
    if (creature_turn_to_face_position(creature, &target->position) > 84) return 0;
    if (creature_has_ranged_attack(creature)) {
        if (creature_sight_check_cached(creature, target, distance) > 0) {
            const s32 instance = choose_ranged_fight_instance(creature, distance);
            if (instance > 0) {
                instance_set_on_creature(creature, instance, target);
                return 0;
            }
        } else {
            creature_step_towards(creature, &target->position, ctrl(creature)->move_speed, 0, 0);
        }
    }
    // The random number is drawn only with the floor underfoot. One draw in six gives a hop, which
    // adds 40 to 119 to the vertical velocity already pending.
    if (thing_touching_floor(creature) && game_random(6) == 0) {
        creature->pending_velocity.z = s16(creature->pending_velocity.z + 40 + s32(game_random(80)));
        creature->motion_flags |= TMF_BASE_VELOCITY_PENDING;
    }
    return 1;
}

// Tries three ways in turn: a step to the point mirrored away from the target, 256 backwards along
// the longer axis, then 768 to a random side. With the creature at x 1000 and the target at x 1200
// on the same y, these are x 800, x 744 and y plus or minus 768. The result is 1 even when the
// last try fails.
s32 creature_back_away(Thing* creature, Thing* target, s32 state, int step_away) {
    const s32 dx = s32(target->position.x) - s32(creature->position.x);
    const s32 dy = s32(target->position.y) - s32(creature->position.y);
    const s32 x = creature->position.x, y = creature->position.y;
    if (step_away && !in_object_or_door_fight(creature)) {
        const MapPosition away = on_floor(x - dx, y - dy);
        if (creature_step_towards(creature, &away, ctrl(creature)->move_speed, 0, 1) != -1) return 1;
    }
    const s32 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // Equal offsets count as along y. With both on one point dy is 0, and the point chosen lies
    // 256 further in y.
    const bool along_x = adx > ady;
    MapPosition point = creature->position;
    if (along_x)
        point.x = u16(clamp(x + (dx > 0 ? -256 : 256), 0, MAP_LIMIT));
    else
        point.y = u16(clamp(y + (dy > 0 ? -256 : 256), 0, MAP_LIMIT));
    if (backwards_to(creature, point, state)) return 1;
    const s32 side = game_random(2) == 1 ? -768 : 768;
    point = creature->position;
    if (along_x)
        point.y = u16(clamp(y + side, 0, MAP_LIMIT));
    else
        point.x = u16(clamp(x + side, 0, MAP_LIMIT));
    backwards_to(creature, point, state);
    return 1;
}

s32 check_melee_position(Thing* creature, Thing* target, s32 reach, s32 state) {
    CreatureControl* cctrl = ctrl(creature);
    if (cctrl->combat_role & CombR_DOOR) {
        creature_turn_to_face_position(creature, &target->position);
        return 0;
    }
    const Thing* settled = find_colliding_thing_in_square(creature, &creature->position, 768,
                                                          filter_settled_fighter, cctrl->combat_role, 0);
    if (settled == nullptr) {
        // The claim makes this creature count for filter_settled_fighter, so the next fighter of
        // the same role to look here finds the spot taken.
        cctrl->melee_position_held = 1;
        creature_turn_to_face_position(creature, &target->position);
        return 0;
    }
    cctrl->melee_position_held = 0;
    return find_melee_position(creature, target, reach, state);
}

// Walks a point around a square centred on the target, beginning at the creature, and picks the
// first place clear of walls and of lava that would hurt. The half-width is the reach plus half of
// both footprints: 284 with footprints 200 and 240 gives 504. Each of the 18 tries aims to advance
// 128 units of angle, together 2304, more than the full circle of 2048.
s32 find_melee_position(Thing* creature, Thing* target, s32 reach, s32 state) {
    const s32 ring = reach + (s32(creature->footprint) + s32(target->footprint)) / 2;
    const s32 tx = target->position.x, ty = target->position.y;
    MapPosition point = creature->position;
    const bool avoid_lava = creature_stats_of(creature).lava_damage != 0;
    for (s32 tries = 0; tries < MELEE_SPOT_TRIES; ++tries) {
        const s32 start = angle_xy_to(&target->position, &point);
        s32 angle = start;
        // Around the ring's square a quarter turn takes at most 2 x 2R / 128 steps.
        for (s32 steps = 0; steps < 4 * (4 * ring / 128 + 4); ++steps) {
            const RingStep& d = kMeleeRingDirections[(angle & 2047) / 128];
            // The inner clamp keeps the point within the square, the outer one on the map. At the
            // map's edge the point may stop gaining angle; the step limit, 76 for a ring of 504,
            // then ends the loop.
            point = on_floor(clamp(point.x + d.dx * 128, tx - ring, tx + ring),
                             clamp(point.y + d.dy * 128, ty - ring, ty + ring));
            angle = angle_xy_to(&target->position, &point);
            if (angle_difference(angle, start) >= 128) break;
        }
        // A refused point is not reset, so the next try goes on around from it.
        if (thing_in_wall_at(creature, &point) || (avoid_lava && point_on_lava(point))) continue;
        // Only the first acceptable spot is tried. If no walk to it starts, the creature fights
        // from where it is.
        if (!creature_move_to_position(creature, &point, 0)) return 0;
        creature->continue_state = u8(state);
        return 1;
    }
    report_error(kCombatMoveModule, __LINE__, "THING STUCK FINDING A MELEE POS - COUNT =%d",
                 MELEE_SPOT_TRIES);
    return 0;
}

// Returns 1 only when a walk back has begun. A 0 means that the guard is in its post, is near
// enough, or has just lost the job; clearing assigned_job stops movement_held from asking again.
s32 creature_return_to_guard_post(Thing* creature, s32 state) {
    CreatureControl* cctrl = ctrl(creature);
    const Room* here = get_room_at_subtile(creature->position.x >> 8, creature->position.y >> 8);
    if (here != nullptr && here->index != 0 && here->kind == RoK_GUARDPOST &&
        here->index == cctrl->guard_post_room)
        return 0;
    if (cctrl->guard_post_room == 0) {
        report_error(kCombatMoveModule, __LINE__, "NO ROOM FOR STATE");
        report_error(kCombatMoveModule, __LINE__, "HMMM CANNOT GET TO GUARD POST!");
        cctrl->assigned_job = 0;
        return 0;
    }
    const Room* post = room_get(cctrl->guard_post_room);
    if (!(post->room_flags & RoF_IN_USE) || post->owner != creature->owner || post->kind != RoK_GUARDPOST) {
        cctrl->assigned_job = 0;
        return 0;
    }
    const s32 cx = s32(post->centre_x) * 256 + 128, cy = s32(post->centre_y) * 256 + 128;
    if (get_2d_distance_xy(creature->position.x, creature->position.y, cx, cy) <= GUARD_POST_REACH) return 0;
    if (!creature_move_to_room(creature, post, 0)) {
        cctrl->assigned_job = 0;
        return 0;
    }
    creature->continue_state = u8(state);
    return 1;
}
