/*
 * Turns creatures on the spot, sets their forward speed and tells whether one sees another thing.
 * The three turning functions reduce their request to an absolute angle for turn_toward, which
 * alone writes the facing; one call makes one limited step, so callers repeat it until it returns
 * 0. The two sight functions trace from the creature's raised eye to the target's base and, if
 * that fails, to its top.
 */
#include "game/creatures/turning.h"

#include <algorithm>

#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/navigation/routes.h"
#include "library/general/maths.h"

namespace {

// The angle that turns the creature's back to it lies half a turn away.
constexpr s32 HALF_TURN = 1024;

s32 turn_toward(Thing* creature, s32 wanted) {
    wanted &= ANGLE_MASK;
    const s32 facing = creature->facing;
    const s32 still = angle_difference(facing, wanted);
    const s32 rate = creature_stat_u16(creature->model, CREATURE_STATS_TURN_SPEED);
    // The step is capped by the angle still left, so a fast turner stops exactly on the wanted
    // angle instead of swinging past it. Facing 2000, wanted 100 and rate 56: 148 is left, the
    // facing becomes 2056 & 2047 = 8, and 92 is returned.
    s32 step = std::min(rate, still);
    // No direction (already facing it) turns the positive way, by a step of 0.
    if (angle_turn_direction(facing, wanted) < 0) step = -step;
    creature->facing = static_cast<u16>((facing + step) & ANGLE_MASK);
    return angle_difference(creature->facing, wanted);
}

s32 angle_to(const Thing* creature, const MapPosition* pos) {
    return ZtArcTan(pos->x - creature->position.x, pos->y - creature->position.y) & ANGLE_MASK;
}

// The creature's eyes: its position raised by its kind's eye height.
MapPosition eye_of(const Thing* creature) {
    MapPosition eye = creature->position;
    const s32 z = eye.z + creature_stat_u16(creature->model, CREATURE_STATS_EYE_HEIGHT);
    // Clamped because z is stored in 16 bits: a sum above 65535 would wrap round to a low height.
    eye.z = static_cast<u16>(std::min<s32>(z, 0xFFFF));
    return eye;
}

MapPosition raised_by_height(const Thing* thing) {
    MapPosition top = thing->position;
    top.z = static_cast<u16>(std::min<s32>(top.z + thing->height, 0xFFFF));
    return top;
}

// The creature takes the plain sight test: lava cannot hurt it, or it stands in lava.
bool sees_past_lava(const Thing* creature) {
    return creature_unharmed_by_lava(creature) || position_is_on_lava(&creature->position);
}

} // namespace

s32 creature_turn_to_face_position(Thing* creature, const MapPosition* pos) {
    return turn_toward(creature, angle_to(creature, pos));
}

s32 creature_turn_back_to_position(Thing* creature, const MapPosition* pos) {
    return turn_toward(creature, angle_to(creature, pos) + HALF_TURN);
}

s32 creature_turn_to_face_angle(Thing* creature, s32 angle) {
    return turn_toward(creature, angle);
}

void creature_set_speed(Thing* creature, s32 speed) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->speed_this_turn = static_cast<s16>(std::clamp<s32>(speed, -256, 256));
    cctrl->control_flags = static_cast<u8>(cctrl->control_flags | CCF_FORWARD_SET);
}

int creature_has_line_of_sight_to_thing(Thing* creature, Thing* thing) {
    const MapPosition eye = eye_of(creature);
    const MapPosition base = thing->position;
    if (line_of_sight_3d(&eye, &base)) return 1;
    const MapPosition top = raised_by_height(thing);
    return line_of_sight_3d(&eye, &top) ? 1 : 0;
}

s32 creature_sees_combat_target(Thing* creature, Thing* target) {
    const MapPosition eye = eye_of(creature);
    const MapPosition base = target->position;
    const MapPosition top = raised_by_height(target);
    const bool plain = sees_past_lava(creature);
    if (target->thing_class == TCls_Door) {
        if (plain)
            return line_of_sight_3d_except_door(&eye, &base, target) ||
                           line_of_sight_3d_except_door(&eye, &top, target)
                       ? 1
                       : 0;
        // A base result above 0 stands even when it is 2. The top is tried only if the base is not
        // seen, so a clear line to the top does not turn a 2 into a 1. The walk test for other
        // targets below follows the same rule.
        const s32 first = line_is_walkable_no_doors(&eye, &base, target);
        return first > 0 ? first : line_is_walkable_no_doors(&eye, &top, target);
    }
    if (plain) return line_of_sight_3d(&eye, &base) || line_of_sight_3d(&eye, &top) ? 1 : 0;
    const s32 first = line_is_walkable_for_player(&eye, &base, creature->owner);
    return first > 0 ? first : line_is_walkable_for_player(&eye, &top, creature->owner);
}
