// Tunnelling: the tunneller's walk test and its planner.
#include "game/navigation/tunnel.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/instance.h"
#include "game/creatures/turning.h"
#include "library/general/maths.h"

namespace {

constexpr const char* TUNNEL_MODULE = "routes";
// Within this of its target (chessboard) the tunneller has arrived.
constexpr s32 TUNNEL_ARRIVED = 32;
// Within this of a waypoint (chessboard) the tunneller stands on it.
constexpr s32 TUNNEL_ON_POINT = 16;
constexpr u8 TUNNEL_PUSH_LIMIT = 32;
// Quarter turns the same way along an outline before the plan starts again.
constexpr u8 TUNNEL_TURN_LIMIT = 3;
// Steps of each look-ahead of the side choice.
constexpr s32 TUNNEL_LOOK_AHEAD_STEPS = 100;
// A look-ahead that comes this near its target (squared distance) stops.
constexpr s64 TUNNEL_LOOK_AHEAD_NEAR = 65536;
constexpr u8 TUNNEL_SIDE_ONE = 1;
constexpr s32 TUNNEL_NO_HEADING = -1;

// Axis directions 0..3: toward -y, +x, +y, -x.
constexpr s32 TUNNEL_AXES[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

struct TunnelSide {
    u16 heading;
    u8 side;
};
// Side choices by comparisons of the creature K, the blocked point P and the target A.
constexpr TunnelSide TUNNEL_X_SIDES[4] = {{0, 1}, {1024, 2}, {0, 2}, {1024, 1}};
constexpr TunnelSide TUNNEL_Y_SIDES[4] = {{1536, 2}, {512, 1}, {1536, 1}, {512, 2}};
constexpr TunnelSide TUNNEL_DIAGONAL_SIDES[8] = {{1536, 2}, {0, 1},    {512, 1}, {0, 2},
                                                 {1536, 1}, {1024, 2}, {512, 2}, {1024, 1}};

TunnelRecord& tunnel_of(const Thing* creature) {
    return creature_control_get(creature->control_number)->tunnel;
}

u16 tunnel_unit(s32 v) {
    return static_cast<u16>(std::clamp<s32>(v, 0, 0xFFFF));
}

s32 tunnel_quadrant(s32 angle) {
    return ((angle + 256) >> 9) & 3;
}

s32 tunnel_angle(const MapPosition& from, const MapPosition& to) {
    return ZtArcTan(to.x - from.x, to.y - from.y) & ANGLE_MASK;
}

MapPosition tunnel_on_floor(const Thing* creature, s32 x, s32 y) {
    MapPosition p{tunnel_unit(x), tunnel_unit(y), 0};
    p.z = tunnel_unit(get_thing_floor_height_at(creature, &p));
    return p;
}

// The point at distance s in direction a from p, on the creature's floor there.
MapPosition tunnel_point_at(const Thing* creature, const MapPosition& p, s32 s, s32 a) {
    const s32 dx = (s * angle_sine(static_cast<u32>(a))) >> 16;
    const s32 dy = (-((s * angle_cosine(static_cast<u32>(a))) >> 8)) >> 8;
    return tunnel_on_floor(creature, p.x + dx, p.y + dy);
}

s32 tunnel_distance(const MapPosition& a, const MapPosition& b) {
    return get_chessboard_distance(&a, &b);
}

s64 tunnel_distance_squared(const MapPosition& a, const MapPosition& b) {
    const s64 dx = s64{a.x} - b.x, dy = s64{a.y} - b.y;
    return dx * dx + dy * dy;
}

u8 tunnel_owner_set(const Thing* creature, u8 pass_players) {
    return static_cast<u8>(pass_players | (creature->owner >= 0 && creature->owner < 8 ? 1u << creature->owner : 0u));
}

// The tunnel test of the creature toward p under the undiggable mask.
s32 tunnel_test(Thing* creature, const MapPosition& p, u8 owners) {
    const MovePosition to = move_position(p);
    return thing_tunnel_blocked(creature, &to, TUNNEL_UNDIGGABLE_MASK, owners);
}

bool tunnel_undiggable(Thing* creature, const MapPosition& p, u8 owners) {
    return tunnel_test(creature, p, owners) == TUNNEL_UNDIGGABLE;
}

// AXIS_X when the x-only move tests undiggable, AXIS_Y the y-only one; when neither,
// AXIS_Z standing for the whole move.
u8 tunnel_blocked_axes(Thing* creature, const MapPosition& p, u8 owners) {
    const MapPosition& k = creature->position;
    u8 axes = 0;
    if (tunnel_undiggable(creature, tunnel_on_floor(creature, p.x, k.y), owners)) axes |= AXIS_X;
    if (tunnel_undiggable(creature, tunnel_on_floor(creature, k.x, p.y), owners)) axes |= AXIS_Y;
    if (axes == 0 && tunnel_undiggable(creature, p, owners)) axes = AXIS_Z;
    return axes;
}

// The creature's coordinate u pushed toward `toward` to the edge of the subtiles its square
// covers.
s32 tunnel_pushed(s32 u, s32 toward, s32 h) {
    if (toward < u) return (((u - h) & ~0xFF) | 0x01) + h;
    if (toward > u) return ((u + h) | 0xFF) - h;
    return u;
}

// The slide of a blocked waypoint on its undiggable axes (the whole move counting for
// both); for a block on the diagonal only, the coordinate across the heading stays the
// creature's.
MapPosition tunnel_slide(Thing* creature, const MapPosition& p, u8 axes, s32 heading) {
    const MapPosition& k = creature->position;
    const s32 h = thing_collision_half(creature);
    s32 x = p.x, y = p.y;
    if (axes & (AXIS_X | AXIS_Z)) x = tunnel_pushed(k.x, p.x, h);
    if (axes & (AXIS_Y | AXIS_Z)) y = tunnel_pushed(k.y, p.y, h);
    MapPosition slid = tunnel_on_floor(creature, x, y);
    if (axes == AXIS_Z) {
        if (tunnel_quadrant(heading) % 2 == 0)
            slid.y = k.y;
        else
            slid.x = k.x;
        slid.z = tunnel_unit(get_thing_floor_height_at(creature, &k));
    }
    return slid;
}

// The first of the four headings round the facing, the outline hand first, whose step at s
// does not meet undiggable ground; TUNNEL_NO_HEADING when none.
s32 tunnel_next_wall_heading(Thing* creature, s32 facing, u8 side, s32 s, u8 owners) {
    const s32 q = tunnel_quadrant(facing);
    const s32 side_one[4] = {q - 1, q, q + 1, q + 2};
    const s32 side_two[4] = {q + 1, q, q - 1, q + 2};
    const s32* order = side == TUNNEL_SIDE_ONE ? side_one : side_two;
    for (s32 i = 0; i < 4; ++i) {
        const s32 heading = (order[i] & 3) * 512;
        if (!tunnel_undiggable(creature, tunnel_point_at(creature, creature->position, s, heading), owners))
            return heading;
    }
    return TUNNEL_NO_HEADING;
}

// Whether the outline at the creature's hand ends before the step point in the axis
// heading: its leading edge would enter a new subtile row or column, the hand's heading is
// undiggable from where it stands and not from the edge of the subtiles it covers. The
// corner point is written to `corner` when found.
bool tunnel_corner_check(Thing* creature, u8 side, s32 heading, s32 s, const MapPosition& step, u8 owners,
                         MapPosition* corner) {
    const MapPosition k = creature->position;
    const s32 h = thing_collision_half(creature);
    const s32 q = tunnel_quadrant(heading);
    MapPosition c = step;
    switch (q) {
        case 0:
            if (((k.y - h) >> 8) == ((step.y - h) >> 8)) return false;
            c = tunnel_on_floor(creature, step.x, tunnel_pushed(k.y, step.y, h));
            break;
        case 1:
            if (((k.x + h) >> 8) == ((step.x + h) >> 8)) return false;
            c = tunnel_on_floor(creature, tunnel_pushed(k.x, step.x, h), step.y);
            break;
        case 2:
            if (((k.y + h) >> 8) == ((step.y + h) >> 8)) return false;
            c = tunnel_on_floor(creature, step.x, tunnel_pushed(k.y, step.y, h));
            break;
        default:
            if (((k.x - h) >> 8) == ((step.x - h) >> 8)) return false;
            c = tunnel_on_floor(creature, tunnel_pushed(k.x, step.x, h), step.y);
            break;
    }
    const s32 hand = ((side == TUNNEL_SIDE_ONE ? q - 1 : q + 1) & 3) * 512;
    if (!tunnel_undiggable(creature, tunnel_point_at(creature, k, s, hand), owners)) return false;
    creature->position = c;
    const bool free = !tunnel_undiggable(creature, tunnel_point_at(creature, c, s, hand), owners);
    creature->position = k;
    if (!free) return false;
    *corner = c;
    return true;
}

// The step point in the heading, taken to the corner when the outline ends before it and
// the corner lies more than 16 away.
MapPosition tunnel_refined_step(Thing* creature, u8 side, s32 heading, s32 s, u8 owners) {
    const MapPosition step = tunnel_point_at(creature, creature->position, s, heading);
    MapPosition corner{};
    if (tunnel_corner_check(creature, side, heading, s, step, owners, &corner) &&
        tunnel_distance(creature->position, corner) > TUNNEL_ON_POINT)
        return corner;
    return step;
}

// The way toward the target is free of undiggable ground for a step: the point that far
// toward it, and that far along each axis toward it.
bool tunnel_can_leave_wall(Thing* creature, const MapPosition& target, s32 step, u8 owners) {
    const MapPosition k = creature->position;
    const MapPosition d = tunnel_point_at(creature, k, step, tunnel_angle(k, target));
    const s32 x = d.x > k.x ? k.x + step : (d.x < k.x ? k.x - step : k.x);
    const s32 y = d.y > k.y ? k.y + step : (d.y < k.y ? k.y - step : k.y);
    return !tunnel_undiggable(creature, d, owners) &&
           !tunnel_undiggable(creature, tunnel_on_floor(creature, x, k.y), owners) &&
           !tunnel_undiggable(creature, tunnel_on_floor(creature, k.x, y), owners);
}

// A quarter turn from the record's heading to n counts on in its direction; any other
// change clears the count. True when more than the limit of turns went one way.
bool tunnel_count_turns(TunnelRecord& r, s32 n) {
    const s32 change = (n - r.heading) & ANGLE_MASK;
    u8 direction = 0;
    if (change == 1536) direction = 1;
    if (change == 512) direction = 2;
    if (direction == 0) {
        r.turn_count = 0;
        r.turn_direction = 0;
        return false;
    }
    if (direction == r.turn_direction) {
        r.turn_count = static_cast<u8>(std::min(r.turn_count + 1, 255));
    } else {
        r.turn_direction = direction;
        r.turn_count = 1;
    }
    return r.turn_count > TUNNEL_TURN_LIMIT;
}

// Walks the candidate outline side ahead from where the creature stands: negative scores
// reached a place nearer the target from which the way is free, positive ones did not;
// the walked length squared moves the score away from zero.
s64 tunnel_look_ahead(Thing* creature, const TunnelSide& candidate, const MapPosition& target, s32 s, u8 owners) {
    const MapPosition start = creature->position;
    const s64 start_distance = tunnel_distance_squared(start, target);
    s64 score = 0, smallest = start_distance, walked = 0;
    bool stopped = false;
    s32 facing = (candidate.heading + (candidate.side == TUNNEL_SIDE_ONE ? 512 : 1536)) & ANGLE_MASK;
    for (s32 i = 0; i < TUNNEL_LOOK_AHEAD_STEPS; ++i) {
        const s64 d2 = tunnel_distance_squared(creature->position, target);
        if (d2 < start_distance && tunnel_can_leave_wall(creature, target, 1, owners)) {
            score = -d2;
            stopped = true;
            break;
        }
        const s32 n = tunnel_next_wall_heading(creature, facing, candidate.side, s, owners);
        if (n == TUNNEL_NO_HEADING) break;
        MapPosition next = tunnel_point_at(creature, creature->position, s, n);
        if (tunnel_undiggable(creature, next, owners)) {
            const MapPosition slid =
                tunnel_slide(creature, next, tunnel_blocked_axes(creature, next, owners), n);
            next = (slid.x != creature->position.x || slid.y != creature->position.y) ? slid : creature->position;
        }
        creature->position = next;
        facing = n;
        walked += s;
        const s64 e2 = tunnel_distance_squared(next, target);
        if (e2 < TUNNEL_LOOK_AHEAD_NEAR) {
            score = -e2;
            stopped = true;
            break;
        }
        smallest = std::min(smallest, e2);
    }
    creature->position = start;
    if (!stopped) score = smallest;
    return score < 0 ? score - walked * walked : score + walked * walked;
}

// Chooses the outline heading and hand for the blocked waypoint; false (reported) when no
// axis is blocked.
bool tunnel_choose_wall_side(Thing* creature, TunnelRecord& r, const MapPosition& p, s32 s, u8 owners) {
    const u8 axes = tunnel_blocked_axes(creature, p, owners);
    const MapPosition& k = creature->position;
    const MapPosition& a = r.target;
    TunnelSide first{}, second{};
    if (axes & AXIS_X) {
        const s32 i = (p.x >= k.x) * 2 + (a.y >= k.y);
        first = TUNNEL_X_SIDES[i];
        second = TUNNEL_X_SIDES[i ^ 1];
    } else if (axes & AXIS_Y) {
        const s32 i = (p.y >= k.y) * 2 + (a.x >= k.x);
        first = TUNNEL_Y_SIDES[i];
        second = TUNNEL_Y_SIDES[i ^ 1];
    } else if (axes & AXIS_Z) {
        const s32 i = (p.y >= k.y) * 4 + (p.x >= k.x) * 2 + (std::abs(k.x - a.x) < std::abs(k.y - a.y));
        first = TUNNEL_DIAGONAL_SIDES[i];
        second = TUNNEL_DIAGONAL_SIDES[i ^ 1];
    } else {
        report_error(TUNNEL_MODULE, __LINE__, "Illegal block direction for lookahead");
        return false;
    }
    const s64 one = tunnel_look_ahead(creature, first, a, s, owners);
    const s64 two = tunnel_look_ahead(creature, second, a, s, owners);
    const bool second_wins = (one >= 0 && (two < 0 || two <= one)) || (one < 0 && two < 0 && one < two);
    const TunnelSide& chosen = second_wins ? second : first;
    r.heading = chosen.heading;
    r.tunnel_side = chosen.side;
    return true;
}

MapPosition tunnel_dig_centre(u16 dig_subtile) {
    // The last subtile column and row lie past the last slab: they count as its own.
    const s32 slab_x = std::min<s32>((dig_subtile % MAP_SUBTILES) / SLAB_SUBTILES, MAP_SLABS - 1);
    const s32 slab_y = std::min<s32>((dig_subtile / MAP_SUBTILES) / SLAB_SUBTILES, MAP_SLABS - 1);
    const s32 x = slab_x * SLAB_SUBTILES + 1;
    const s32 y = slab_y * SLAB_SUBTILES + 1;
    return MapPosition{static_cast<u16>(x * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                       static_cast<u16>(y * SUBTILE_UNITS + SUBTILE_UNITS / 2), 0};
}

u16 tunnel_centre_subtile(u16 dig_subtile) {
    const MapPosition c = tunnel_dig_centre(dig_subtile);
    return static_cast<u16>((c.x >> 8) + MAP_SUBTILES * (c.y >> 8));
}

bool tunnel_subtile_solid(u16 subtile) {
    return (map_element_at(subtile % MAP_SUBTILES, subtile / MAP_SUBTILES)->flags & MAPFL_SOLID) != 0;
}

// The dig subtile on the way to the waypoint and the point to dig it from.
void tunnel_set_dig_point(Thing* creature, TunnelRecord& r, const MapPosition& toward) {
    r.dig_subtile = tunnel_first_dig_subtile(creature, &creature->position, &toward, TUNNEL_DIG_MASK, 0);
    if (!tunnel_dig_point(creature, r.dig_subtile, &r.waypoint)) r.waypoint = creature->position;
    r.heading = tunnel_angle(creature->position, r.waypoint);
}

s32 tunnel_dig_order(TunnelRecord& r) {
    r.dig_subtile = tunnel_centre_subtile(r.dig_subtile);
    r.dig_subtile_confirmed = r.dig_subtile;
    return TUNNEL_DIG;
}

void tunnel_restart(TunnelRecord& r) {
    const MapPosition target = r.target;
    tunnel_start(&r, &target);
}

s32 tunnel_plan_heading(Thing* creature, TunnelRecord& r, const MapPosition& target, s32 s, u8 owners) {
    const MapPosition k = creature->position;
    if (tunnel_distance(k, r.waypoint) >= r.step_distance) r.push_turns = 0;
    if (r.push_turns == 0) {
        r.heading = tunnel_angle(k, target);
        r.waypoint = get_2d_distance(&k, &target) < s ? target : tunnel_point_at(creature, k, s, r.heading);
        const s32 test = tunnel_test(creature, r.waypoint, owners);
        if (test == TUNNEL_UNDIGGABLE) {
            if (tunnel_choose_wall_side(creature, r, r.waypoint, s, owners)) {
                const u8 axes = tunnel_blocked_axes(creature, r.waypoint, owners);
                r.waypoint = tunnel_slide(creature, r.waypoint, axes, r.heading);
                r.step_distance = tunnel_distance(k, r.waypoint);
                r.push_turns = 1;
            } else {
                tunnel_restart(r);
            }
        } else if (test == TUNNEL_DIGGABLE) {
            tunnel_set_dig_point(creature, r, r.waypoint);
            r.tunnel_state = TunS_TO_DIG_POINT;
            return TUNNEL_WALK;
        }
    }
    // Sliding along the undiggable ground (the slide just set included): on the slid point
    // the outline is followed.
    if (r.push_turns == 0) return TUNNEL_WALK;
    r.push_turns = static_cast<u8>(std::min(r.push_turns + 1, 255));
    if (r.push_turns > TUNNEL_PUSH_LIMIT)
        report_error(TUNNEL_MODULE, __LINE__, "I've been pushing for a very long time now...");
    if (tunnel_distance(k, r.waypoint) <= TUNNEL_ON_POINT) {
        r.push_turns = 0;
        r.tunnel_state = TunS_FOLLOWING;
        r.waypoint = tunnel_refined_step(creature, r.tunnel_side, r.heading, s, owners);
        r.step_distance = tunnel_distance(k, r.waypoint);
        r.start_distance = tunnel_distance(k, target);
        const s32 test = tunnel_test(creature, r.waypoint, owners);
        if (test == TUNNEL_UNDIGGABLE) {
            r.waypoint = k;
            r.step_distance = 0;
        } else if (test == TUNNEL_DIGGABLE) {
            tunnel_set_dig_point(creature, r, r.waypoint);
            r.tunnel_state = TunS_TO_DIG_POINT;
        }
    }
    return TUNNEL_WALK;
}

// Follows the outline; false when the plan restarts in state 1 (run at once by the caller).
bool tunnel_plan_following(Thing* creature, TunnelRecord& r, const MapPosition& target, s32 s, u8 owners) {
    const MapPosition k = creature->position;
    const s32 d = tunnel_distance(k, r.waypoint);
    if (d > TUNNEL_ON_POINT) {
        if (r.step_distance >= d && tunnel_test(creature, r.waypoint, owners) == TUNNEL_FREE) return true;
        tunnel_restart(r);
        return false;
    }
    const bool nearer = tunnel_distance(k, target) < r.start_distance;
    if (nearer && tunnel_can_leave_wall(creature, target, 1, owners)) {
        tunnel_restart(r);
        return false;
    }
    if (creature->facing != r.heading) return true;
    const s32 n = tunnel_next_wall_heading(creature, creature->facing, r.tunnel_side, s, owners);
    if (n == TUNNEL_NO_HEADING) {
        // Undiggable ground on every side: start afresh toward the target.
        tunnel_restart(r);
        return false;
    }
    if (n != r.heading) {
        const MapPosition ahead = tunnel_point_at(creature, k, s, r.heading);
        if (tunnel_undiggable(creature, ahead, owners)) {
            const MapPosition slid =
                tunnel_slide(creature, ahead, tunnel_blocked_axes(creature, ahead, owners), r.heading);
            if (tunnel_distance(k, slid) > TUNNEL_ON_POINT) {
                r.waypoint = slid;
                r.step_distance = tunnel_distance(k, slid);
                return true;
            }
        }
    }
    if (tunnel_count_turns(r, n)) {
        tunnel_restart(r);
        return false;
    }
    r.heading = n;
    r.waypoint = tunnel_refined_step(creature, r.tunnel_side, n, s, owners);
    r.step_distance = tunnel_distance(k, r.waypoint);
    const s32 test = tunnel_test(creature, r.waypoint, owners);
    if (test == TUNNEL_UNDIGGABLE) {
        report_error(TUNNEL_MODULE, __LINE__, "I've been given a shite position");
        if (tunnel_undiggable(creature, tunnel_point_at(creature, k, s, r.heading), owners))
            report_error(TUNNEL_MODULE, __LINE__, "It's even more shit than I first thought");
        tunnel_restart(r);
        r.waypoint = k;
    } else if (test == TUNNEL_DIGGABLE) {
        tunnel_set_dig_point(creature, r, r.waypoint);
        r.turn_count = 0;
        r.turn_direction = 0;
        r.step_distance = tunnel_distance(k, r.waypoint);
        r.tunnel_state = TunS_TO_DIG_POINT_OUTLINE;
    }
    return true;
}

// At the dig point: faces the slab's centre, and digs once facing it exactly.
s32 tunnel_face_dig(Thing* creature, TunnelRecord& r, u8 digging_state) {
    r.heading = tunnel_angle(creature->position, tunnel_dig_centre(r.dig_subtile));
    if (creature->facing != r.heading) return TUNNEL_WALK;
    r.tunnel_state = digging_state;
    return tunnel_dig_order(r);
}

} // namespace

s32 thing_tunnel_blocked(Thing* thing, const MovePosition* pos, u8 mask, u8 owner_set) {
    const MapPosition start = thing->position;
    const MovePosition a = move_position(start);
    const MovePosition& b = *pos;
    bool diggable = false;
    // One crossing: 4 ends the test, a diggable step is remembered with the thing staying
    // put, a free step advances it.
    auto crossing = [&](const MovePosition& p) {
        if (!thing_step_point_blocked(thing, &p)) {
            MapPosition at = map_position(p);
            at.z = tunnel_unit(get_thing_floor_height_at(thing, &at));
            thing->position = at;
            return false;
        }
        if (!move_position_on_map(p)) return true;
        const MapPosition at = map_position(p);
        if (thing_first_blocking_subtile(thing, &at, mask, owner_set) >= 0) return true;
        diggable = true;
        return false;
    };
    bool undiggable = false;
    const s32 dx = b.x - a.x, dy = b.y - a.y;
    const bool x_first = crosses_x_edge_first(&a, &b) != 0;
    if ((a.x >> 8) == (b.x >> 8) || (a.y >> 8) == (b.y >> 8) || (!x_first && !crosses_y_edge_first(&a, &b))) {
        undiggable = crossing(b);
    } else {
        auto beyond = [](s32 from, s32 delta) { return delta > 0 ? ((from >> 8) + 1) * 256 : (from & ~0xFF) - 1; };
        auto across_x = [&](s32 from_x, s32 z) {
            const s32 x = beyond(from_x, dx);
            return MovePosition{x, a.y + static_cast<s32>(s64{x - a.x} * dy / dx), z};
        };
        auto across_y = [&](s32 from_y, s32 z) {
            const s32 y = beyond(from_y, dy);
            return MovePosition{a.x + static_cast<s32>(s64{y - a.y} * dx / dy), y, z};
        };
        const MovePosition p1 = x_first ? across_x(a.x, a.z) : across_y(a.y, a.z);
        undiggable = crossing(p1);
        if (!undiggable) {
            const MovePosition p2 = x_first ? across_y(p1.y, thing->position.z) : across_x(p1.x, thing->position.z);
            undiggable = crossing(p2) || crossing(b);
        }
    }
    thing->position = start;
    if (undiggable) return TUNNEL_UNDIGGABLE;
    return diggable ? TUNNEL_DIGGABLE : TUNNEL_FREE;
}

u16 tunnel_first_dig_subtile(const Thing* thing, const MapPosition* from, const MapPosition* to, u8 mask,
                             u8 owner_set) {
    const MovePosition a = move_position(*from);
    const MovePosition b = move_position(*to);
    auto blocking = [&](const MovePosition& p) -> s32 {
        if (!move_position_on_map(p)) return -1;
        const MapPosition at = map_position(p);
        return thing_first_blocking_subtile(thing, &at, mask, owner_set);
    };
    const s32 dx = b.x - a.x, dy = b.y - a.y;
    const bool x_first = crosses_x_edge_first(&a, &b) != 0;
    s32 found = -1;
    if ((a.x >> 8) == (b.x >> 8) || (a.y >> 8) == (b.y >> 8) || (!x_first && !crosses_y_edge_first(&a, &b))) {
        found = blocking(b);
    } else {
        auto beyond = [](s32 v, s32 delta) { return delta > 0 ? ((v >> 8) + 1) * 256 : (v & ~0xFF) - 1; };
        MovePosition p1{}, p2{};
        if (x_first) {
            const s32 x = beyond(a.x, dx);
            p1 = MovePosition{x, a.y + static_cast<s32>(s64{x - a.x} * dy / dx), a.z};
            const s32 y = beyond(p1.y, dy);
            p2 = MovePosition{a.x + static_cast<s32>(s64{y - a.y} * dx / dy), y, a.z};
        } else {
            const s32 y = beyond(a.y, dy);
            p1 = MovePosition{a.x + static_cast<s32>(s64{y - a.y} * dx / dy), y, a.z};
            const s32 x = beyond(p1.x, dx);
            p2 = MovePosition{x, a.y + static_cast<s32>(s64{x - a.x} * dy / dx), a.z};
        }
        found = blocking(p1);
        if (found < 0) found = blocking(p2);
        if (found < 0) found = blocking(b);
    }
    return found < 0 ? 0 : static_cast<u16>(found);
}

bool tunnel_dig_point(const Thing* creature, u16 dig_subtile, MapPosition* out) {
    const MapPosition centre = tunnel_dig_centre(dig_subtile);
    const s32 reach = thing_collision_half(creature) + 385;
    s32 best = 65535;
    bool found = false;
    for (const auto& axis : TUNNEL_AXES) {
        const s32 x = centre.x + axis[0] * reach, y = centre.y + axis[1] * reach;
        if (x < 0 || y < 0 || x >= MAP_SUBTILES * SUBTILE_UNITS || y >= MAP_SUBTILES * SUBTILE_UNITS) continue;
        if (map_element_at(x >> 8, y >> 8)->flags & MAPFL_SOLID) continue;
        const MapPosition candidate = tunnel_on_floor(creature, x, y);
        const s32 d = tunnel_distance(creature->position, candidate);
        if (d < best) {
            best = d;
            *out = candidate;
            found = true;
        }
    }
    return found;
}

void tunnel_start(TunnelRecord* record, const MapPosition* target) {
    record->tunnel_state = TunS_HEADING;
    record->target = *target;
    record->turn_count = 0;
    record->turn_direction = 0;
    record->push_turns = 0;
}

s32 tunnel_plan_step(Thing* creature, const MapPosition* target, u8 pass_players) {
    TunnelRecord& r = tunnel_of(creature);
    const u8 owners = tunnel_owner_set(creature, pass_players);
    const s32 s = creature_control_get(creature->control_number)->move_speed;
    const MapPosition k = creature->position;
    // A restart from the outline plans in state 1 at once; a second restart in one turn waits.
    for (s32 pass = 0; pass < 2; ++pass) {
        switch (r.tunnel_state) {
            case TunS_HEADING: return tunnel_plan_heading(creature, r, *target, s, owners);
            case TunS_FOLLOWING:
                if (tunnel_plan_following(creature, r, *target, s, owners)) return TUNNEL_WALK;
                continue;
            case TunS_TO_DIG_POINT:
                if (tunnel_distance(k, r.waypoint) > TUNNEL_ON_POINT) {
                    r.heading = tunnel_angle(k, r.waypoint);
                    return TUNNEL_WALK;
                }
                return tunnel_face_dig(creature, r, TunS_DIGGING);
            case TunS_TO_DIG_POINT_OUTLINE: {
                const s32 d = tunnel_distance(k, r.waypoint);
                if (d > TUNNEL_ON_POINT) {
                    if (d > r.step_distance || tunnel_test(creature, r.waypoint, owners) != TUNNEL_FREE) {
                        r.target = *target;
                        r.turn_count = 0;
                        r.turn_direction = 0;
                        r.push_turns = 0;
                    }
                    return TUNNEL_WALK;
                }
                r.turn_count = 0;
                r.turn_direction = 0;
                r.step_distance = 0;
                return tunnel_face_dig(creature, r, TunS_DIGGING_OUTLINE);
            }
            case TunS_DIGGING:
            case TunS_DIGGING_OUTLINE: {
                r.dig_subtile = tunnel_centre_subtile(r.dig_subtile);
                if (tunnel_subtile_solid(r.dig_subtile)) return TUNNEL_DIG;
                if (r.tunnel_state == TunS_DIGGING) {
                    r.tunnel_state = TunS_HEADING;
                    return TUNNEL_WALK;
                }
                const s32 q = tunnel_quadrant(creature->facing);
                const s32 across = r.tunnel_side == TUNNEL_SIDE_ONE ? (q + 3) % 4 : (q + 1) % 4;
                const s32 h = thing_collision_half(creature);
                const s32 x = r.waypoint.x + TUNNEL_AXES[across][0] * (384 - h) + TUNNEL_AXES[q][0] * 128;
                const s32 y = r.waypoint.y + TUNNEL_AXES[across][1] * (384 - h) + TUNNEL_AXES[q][1] * 128;
                r.waypoint = tunnel_on_floor(creature, x, y);
                r.tunnel_state = TunS_STEPPING_PAST;
                return TUNNEL_WALK;
            }
            case TunS_STEPPING_PAST:
                if (tunnel_distance(k, r.waypoint) <= TUNNEL_ON_POINT) {
                    r.heading = (creature->facing + (r.tunnel_side == TUNNEL_SIDE_ONE ? 512 : 1536)) & ANGLE_MASK;
                    r.tunnel_state = TunS_FOLLOWING;
                }
                return TUNNEL_WALK;
            default:
                tunnel_restart(r);
                continue;
        }
    }
    return TUNNEL_WALK;
}

s32 creature_tunnel_step(Thing* creature, const MapPosition* target, s32 speed) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    TunnelRecord& r = cctrl->tunnel;
    if (tunnel_distance(creature->position, *target) <= TUNNEL_ARRIVED) {
        creature_set_speed(creature, 0);
        return 1;
    }
    if (r.target.x != target->x || r.target.y != target->y) {
        MapPosition aim = *target;
        aim.z = tunnel_unit(get_thing_floor_height_at(creature, &aim));
        tunnel_start(&r, &aim);
    }
    const MapPosition aim = r.target;
    if (tunnel_plan_step(creature, &aim, cctrl->tunnel_pass_players) == TUNNEL_DIG) {
        if (r.dig_subtile == r.dig_subtile_confirmed) {
            if (cctrl->instance_id == 0) instance_set_on_creature(creature, CrInst_TUNNEL, nullptr);
        } else {
            r.dig_subtile_confirmed = r.dig_subtile;
        }
    }
    const MapPosition waypoint = r.waypoint;
    const s32 d = get_2d_distance(&creature->position, &waypoint);
    if (d > TUNNEL_ON_POINT) {
        if (creature_turn_to_face_position(creature, &waypoint) != 0) {
            creature_set_speed(creature, 0);
            return 0;
        }
        cctrl->move_vector = Vector3{static_cast<s16>(waypoint.x - creature->position.x),
                                     static_cast<s16>(waypoint.y - creature->position.y), 0};
        cctrl->control_flags2 = static_cast<u8>(cctrl->control_flags2 | CCF2_VECTOR_SET);
        creature_set_speed(creature, std::min(d, speed));
    } else {
        creature_turn_to_face_angle(creature, r.heading);
        creature_set_speed(creature, 0);
    }
    return 0;
}
