// Route following: the planned route walked leg by leg, sliding and wall-following round
// what the mesh did not know.
#include "game/navigation/follow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/fabric/door.h"
#include "game/navigation/collision.h"
#include "game/navigation/navigate.h"
#include "game/navigation/routes.h"
#include "library/general/maths.h"

namespace {

constexpr const char* FOLLOW_MODULE = "ariadne";
// Straying this far beyond the nearest the creature came to its aim plans the route again.
constexpr s32 STRAY_LIMIT = 1024;
// The speed the look-ahead of the side choice walks at.
constexpr s32 LOOK_AHEAD_SPEED = 256;
constexpr u8 SIDE_LEFT = 1;
constexpr u8 SIDE_RIGHT = 2;
// No wall heading is free.
constexpr s32 NO_HEADING = -1;

// The answer of the route search of the route follower.
NavPath follow_path;

struct HeadingSide {
    u16 heading;
    u8 side;
};

// Side choices by comparisons of the creature K, the blocked point P and the aim A.
constexpr HeadingSide X_BLOCKED_SIDES[4] = {{0, 1}, {1024, 2}, {0, 2}, {1024, 1}};
constexpr HeadingSide Y_BLOCKED_SIDES[4] = {{1536, 2}, {512, 1}, {1536, 1}, {512, 2}};
constexpr HeadingSide DIAGONAL_SIDES[8] = {{1536, 2}, {0, 1},    {512, 1}, {0, 2},
                                           {1536, 1}, {1024, 2}, {512, 2}, {1024, 1}};

CreatureRoute& route_of(const Thing* creature) {
    return creature_control_get(creature->control_number)->route;
}

u16 to_unit(s32 v) {
    return static_cast<u16>(std::clamp<s32>(v, 0, 0xFFFF));
}

bool same_xy(const MapPosition& a, const MapPosition& b) {
    return a.x == b.x && a.y == b.y;
}

s32 half_side(const Thing* creature) {
    return thing_collision_half(creature);
}

s32 quadrant_of(s32 angle) {
    return ((angle + 256) >> 9) & 3;
}

s32 heading_of_quadrant(s32 q) {
    return (q & 3) * 512;
}

// The point (x, y) with the creature's floor height there as z.
MapPosition on_floor(const Thing* creature, s32 x, s32 y) {
    MapPosition p{to_unit(x), to_unit(y), 0};
    p.z = to_unit(get_thing_floor_height_at(creature, &p));
    return p;
}

// The point at distance s in direction a from p, on the creature's floor there.
MapPosition point_at(const Thing* creature, const MapPosition& p, s32 s, s32 a) {
    const s32 dx = (s * angle_sine(static_cast<u32>(a))) >> 16;
    const s32 dy = (-((s * angle_cosine(static_cast<u32>(a))) >> 8)) >> 8;
    return on_floor(creature, p.x + dx, p.y + dy);
}

s32 angle_from_to(const MapPosition& from, const MapPosition& to) {
    return ZtArcTan(to.x - from.x, to.y - from.y) & ANGLE_MASK;
}

// Whether the creature, lifted to the floor under its own footprint, cannot walk straight
// to the point at that height.
bool walk_blocked(Thing* creature, s32 x, s32 y) {
    const u16 own_z = creature->position.z;
    creature->position.z = to_unit(get_footprint_floor_height(creature, &creature->position));
    const MovePosition to{x, y, creature->position.z};
    const int blocked = thing_step_blocked(creature, &to);
    creature->position.z = own_z;
    return blocked != 0;
}

bool walk_blocked(Thing* creature, const MapPosition& p) {
    return walk_blocked(creature, p.x, p.y);
}

// AXIS_X when the x-only move is blocked, AXIS_Y the y-only one; when neither, AXIS_Z
// standing for the whole move blocked.
u8 blocked_axes(Thing* creature, const MapPosition& p) {
    const MapPosition& k = creature->position;
    u8 axes = 0;
    if (walk_blocked(creature, p.x, k.y)) axes |= AXIS_X;
    if (walk_blocked(creature, k.x, p.y)) axes |= AXIS_Y;
    if (axes == 0 && walk_blocked(creature, p)) axes = AXIS_Z;
    return axes;
}

// The creature's coordinate u pushed toward `toward` to the edge of the subtiles its
// square already covers.
s32 pushed_to_edge(s32 u, s32 toward, s32 h) {
    if (toward < u) return ((u - h) & ~0xFF) + h;
    if (toward > u) return ((u + h) | 0xFF) - h;
    return u;
}

// Where a move toward the blocked point p slides to: each blocked axis (the whole move
// counting for both) stops at the edge of the subtiles the creature covers.
MapPosition slide_point(Thing* creature, const MapPosition& p, u8 axes) {
    const MapPosition& k = creature->position;
    const s32 h = half_side(creature);
    s32 x = p.x, y = p.y;
    if (axes & (AXIS_X | AXIS_Z)) x = pushed_to_edge(k.x, p.x, h);
    if (axes & (AXIS_Y | AXIS_Z)) y = pushed_to_edge(k.y, p.y, h);
    return on_floor(creature, x, y);
}

// ---- Waypoints -------------------------------------------------------------------------

// A waypoint's aim on one axis: a corner of the mesh is aimed at with the creature's
// clearance on the side the route search nudged the waypoint to.
s32 aim_axis(s32 w, s32 h) {
    const s32 b = (w + 1) & ~0xFF;
    if ((w & 0xFF) == 0xFF) return b - (h + 1);
    if ((w & 0xFF) == 0) return b;
    return b + h;
}

void take_waypoint(Thing* creature, CreatureRoute& r) {
    const RouteWaypoint& w = r.waypoints[r.waypoint_index];
    const s32 h = half_side(creature);
    if (r.waypoint_index + 1 == r.waypoints_total)
        r.aim = on_floor(creature, w.x, w.y);
    else
        r.aim = on_floor(creature, aim_axis(w.x, h), aim_axis(w.y, h));
    r.best_distance = get_2d_distance(&creature->position, &r.aim);
}

// ---- Wall headings, corners and sides ----------------------------------------------------

// The first heading round the creature's facing, wall hand first, in which a step is free.
s32 next_wall_heading(Thing* creature, const CreatureRoute& r) {
    const s32 q = quadrant_of(creature->facing);
    const s32 order_left[4] = {q - 1, q, q + 1, q + 2};
    const s32 order_right[4] = {q + 1, q, q - 1, q + 2};
    const s32* order = r.wall_side == SIDE_LEFT ? order_left : order_right;
    for (s32 i = 0; i < 4; ++i) {
        const s32 heading = heading_of_quadrant(order[i]);
        if (!walk_blocked(creature, point_at(creature, creature->position, r.speed, heading))) return heading;
    }
    return NO_HEADING;
}

// Whether the wall at the creature's hand ends before the step point s in the heading:
// the creature's leading edge would enter a new subtile row or column, the wall-side
// heading is blocked from where the creature stands and free from the edge of the
// subtiles it covers. The corner point (s with the leading coordinate at that edge) is
// written to `corner` when found.
bool corner_found(Thing* creature, const CreatureRoute& r, s32 heading, const MapPosition& s,
                  MapPosition* corner) {
    const MapPosition k = creature->position;
    const s32 h = half_side(creature);
    const s32 q = quadrant_of(heading);
    MapPosition c = s;
    switch (q) {
        case 0:
            if (((k.y - h) >> 8) == ((s.y - h) >> 8)) return false;
            c = on_floor(creature, s.x, pushed_to_edge(k.y, s.y, h));
            break;
        case 1:
            if (((k.x + h) >> 8) == ((s.x + h) >> 8)) return false;
            c = on_floor(creature, pushed_to_edge(k.x, s.x, h), s.y);
            break;
        case 2:
            if (((k.y + h) >> 8) == ((s.y + h) >> 8)) return false;
            c = on_floor(creature, s.x, pushed_to_edge(k.y, s.y, h));
            break;
        default:
            if (((k.x - h) >> 8) == ((s.x - h) >> 8)) return false;
            c = on_floor(creature, pushed_to_edge(k.x, s.x, h), s.y);
            break;
    }
    const s32 wall_heading = heading_of_quadrant(r.wall_side == SIDE_LEFT ? q - 1 : q + 1);
    if (!walk_blocked(creature, point_at(creature, k, r.speed, wall_heading))) return false;
    creature->position = c;
    const bool free = !walk_blocked(creature, point_at(creature, c, r.speed, wall_heading));
    creature->position = k;
    if (!free) return false;
    *corner = c;
    return true;
}

// Walks both ways round from the base heading at speed 256 and counts the steps until the
// base heading is free again or the wall ends; the shorter way wins, the first on a tie.
HeadingSide look_ahead(Thing* creature, CreatureRoute& r, s32 base) {
    const HeadingSide candidates[2] = {{static_cast<u16>((base - 512) & ANGLE_MASK), SIDE_RIGHT},
                                       {static_cast<u16>((base + 512) & ANGLE_MASK), SIDE_LEFT}};
    const MapPosition own_position = creature->position;
    const u16 own_facing = creature->facing;
    const u8 own_side = r.wall_side;
    const s16 own_speed = r.speed;
    const s32 limit = (thing_footprint(creature) / 256) / 2 + 2;
    s32 counts[2] = {0, 0};
    r.speed = LOOK_AHEAD_SPEED;
    for (s32 c = 0; c < 2; ++c) {
        creature->position = own_position;
        creature->facing = candidates[c].heading;
        r.wall_side = candidates[c].side;
        s32 count = 0;
        for (; count < limit; ++count) {
            const s32 heading = next_wall_heading(creature, r);
            if (heading == NO_HEADING || heading == base) break;
            const MapPosition step = point_at(creature, creature->position, LOOK_AHEAD_SPEED, heading);
            MapPosition corner;
            if (corner_found(creature, r, heading, step, &corner)) break;
            creature->position = step;
            creature->facing = static_cast<u16>(heading);
        }
        counts[c] = count;
    }
    creature->position = own_position;
    creature->facing = own_facing;
    r.wall_side = own_side;
    r.speed = own_speed;
    return counts[1] < counts[0] ? candidates[1] : candidates[0];
}

// Which way and with which hand the creature follows the wall toward the blocked point p;
// false when nothing is blocked.
bool choose_side(Thing* creature, CreatureRoute& r, const MapPosition& p, HeadingSide* out) {
    const MapPosition& k = creature->position;
    const MapPosition& a = r.aim;
    const RouteWaypoint& w = r.waypoints[std::min<s32>(r.waypoint_index, ROUTE_WAYPOINTS_KEPT - 1)];
    const s32 h = half_side(creature);
    const u8 axes = blocked_axes(creature, p);
    if (axes & AXIS_X) {
        if (w.y >= k.y - h && w.y <= k.y + h)
            *out = look_ahead(creature, r, a.x >= k.x ? ANGLE_EAST : ANGLE_WEST);
        else
            *out = X_BLOCKED_SIDES[(p.x >= k.x) * 2 + (a.y >= k.y)];
        return true;
    }
    if (axes & AXIS_Y) {
        if (w.x >= k.x - h && w.x <= k.x + h)
            *out = look_ahead(creature, r, a.y >= k.y ? ANGLE_SOUTH : ANGLE_NORTH);
        else
            *out = Y_BLOCKED_SIDES[(p.y >= k.y) * 2 + (a.x >= k.x)];
        return true;
    }
    if (axes & AXIS_Z) {
        const bool steeper = std::abs(k.x - a.x) < std::abs(k.y - a.y);
        *out = DIAGONAL_SIDES[(p.y >= k.y) * 4 + (p.x >= k.x) * 2 + (steeper ? 1 : 0)];
        return true;
    }
    return false;
}

// ---- Manoeuvres ---------------------------------------------------------------------------

void go_round(CreatureRoute& r, const MapPosition& intermediate, const MapPosition& wanted, u8 kind) {
    r.manoeuvre = ROUTE_MANOEUVRE_INTERMEDIATE;
    r.intermediate = intermediate;
    r.wanted = wanted;
    r.intermediate_kind = kind;
}

// Slides toward the blocked step point: the slide point becomes the intermediate point
// and this turn's step point.
void slide(Thing* creature, CreatureRoute& r, u8 kind) {
    const MapPosition blocked = r.step_point;
    const MapPosition q = slide_point(creature, blocked, blocked_axes(creature, blocked));
    go_round(r, q, blocked, kind);
    r.step_point = q;
}

void start_wall_following(Thing* creature, CreatureRoute& r, const MapPosition& p) {
    if (r.speed == 0) report_error(FOLLOW_MODULE, __LINE__, "Ariadne Speed == 0");
    HeadingSide choice{};
    if (!choose_side(creature, r, p, &choice)) {
        r.manoeuvre = ROUTE_MANOEUVRE_STRAIGHT;
        r.step_point = creature->position;
        return;
    }
    r.manoeuvre = ROUTE_MANOEUVRE_WALL;
    r.wall_heading = choice.heading;
    r.wall_side = choice.side;
    r.step_point = point_at(creature, creature->position, r.speed, r.wall_heading);
    r.wall_start = creature->position;
    MapPosition corner;
    if (corner_found(creature, r, r.wall_heading, r.step_point, &corner)) {
        go_round(r, corner, r.step_point, ROUTE_THEN_FOLLOW_WALL);
        r.step_point = corner;
    } else if (walk_blocked(creature, r.step_point)) {
        const MapPosition q = slide_point(creature, r.step_point, blocked_axes(creature, r.step_point));
        go_round(r, q, r.step_point, ROUTE_THEN_START_WALL);
    }
}

void leg_start(Thing* creature, CreatureRoute& r) {
    const MapPosition p =
        point_at(creature, creature->position, r.speed, angle_from_to(creature->position, r.aim));
    if (!walk_blocked(creature, p)) {
        r.manoeuvre = ROUTE_MANOEUVRE_STRAIGHT;
        return;
    }
    const u8 axes = blocked_axes(creature, p);
    if (door_in_way_of_move(creature, &p, axes)) {
        r.manoeuvre = ROUTE_MANOEUVRE_STRAIGHT;
        return;
    }
    const MapPosition q = slide_point(creature, p, axes);
    const MapPosition& k = creature->position;
    if (((axes & AXIS_X) && q.x == k.x) || ((axes & AXIS_Y) && q.y == k.y)) {
        start_wall_following(creature, r, p);
        r.leg_started_on_wall = 1;
        return;
    }
    go_round(r, q, p, ROUTE_THEN_START_WALL);
    r.step_point = q;
}

// The route planned again toward the same destination: ROUTE_UNDER_WAY or ROUTE_LOST.
s32 plan_again(Thing* creature, CreatureRoute& r) {
    const MapPosition destination = r.destination;
    if (ariadne_init_route(creature, &destination, r.speed, r.route_flags) != 0) return ROUTE_LOST;
    return ROUTE_UNDER_WAY;
}

s32 straight_step(Thing* creature, CreatureRoute& r) {
    const MapPosition& k = creature->position;
    const s32 d = get_2d_distance(&k, &r.aim);
    if (d - r.best_distance > STRAY_LIMIT) {
        r.step_point = k;
        return plan_again(creature, r);
    }
    if (d > r.speed)
        r.step_point = point_at(creature, k, r.speed, angle_from_to(k, r.aim));
    else
        r.step_point = on_floor(creature, r.aim.x, r.aim.y);
    if (d < r.best_distance) r.best_distance = d;
    if (walk_blocked(creature, r.step_point)) {
        if (r.replan) return plan_again(creature, r);
        if (door_in_way_of_move(creature, &r.step_point, blocked_axes(creature, r.step_point)))
            return ROUTE_UNDER_WAY;
        slide(creature, r, ROUTE_THEN_START_WALL);
    }
    return ROUTE_UNDER_WAY;
}

// None of the point toward the aim and its x-only and y-only parts is blocked.
bool may_leave_wall(Thing* creature, const CreatureRoute& r) {
    const MapPosition& k = creature->position;
    const MapPosition d = point_at(creature, k, r.speed, angle_from_to(k, r.aim));
    if (walk_blocked(creature, d)) return false;
    const s32 x = d.x > k.x ? k.x + r.speed : d.x < k.x ? k.x - r.speed : k.x;
    const s32 y = d.y > k.y ? k.y + r.speed : d.y < k.y ? k.y - r.speed : k.y;
    return !walk_blocked(creature, x, k.y) && !walk_blocked(creature, k.x, y);
}

// The move from the creature to the step point passes where wall-following began.
bool passes_wall_start(const Thing* creature, const CreatureRoute& r) {
    const s32 kx = creature->position.x, ky = creature->position.y;
    const s32 sx = r.step_point.x, sy = r.step_point.y;
    const s32 wx = r.wall_start.x, wy = r.wall_start.y;
    if (kx == wx && std::min(ky, sy) <= wy && wy <= std::max(ky, sy)) return true;
    return ky == wy && std::min(kx, sx) <= wx && wx <= std::max(kx, sx);
}

s32 wall_step(Thing* creature, CreatureRoute& r) {
    const MapPosition& k = creature->position;
    const s32 d = get_2d_distance(&k, &r.aim);
    if (d - r.best_distance > STRAY_LIMIT) {
        r.step_point = k;
        return plan_again(creature, r);
    }
    if (d <= r.speed) {
        r.step_point = on_floor(creature, r.aim.x, r.aim.y);
        if (walk_blocked(creature, r.step_point)) {
            if (r.replan) return plan_again(creature, r);
            slide(creature, r, ROUTE_THEN_START_WALL);
        }
        return ROUTE_UNDER_WAY;
    }
    // Still turning toward the wall heading: the step point stays.
    if (creature->facing != r.wall_heading) return ROUTE_UNDER_WAY;
    if (!same_xy(k, r.step_point)) {
        leg_start(creature, r);
        return ROUTE_UNDER_WAY;
    }
    if (d < r.best_distance) {
        if (may_leave_wall(creature, r)) {
            leg_start(creature, r);
            return ROUTE_UNDER_WAY;
        }
        r.best_distance = d;
    }
    const s32 heading = next_wall_heading(creature, r);
    if (heading == NO_HEADING) {
        leg_start(creature, r);
        return ROUTE_UNDER_WAY;
    }
    r.step_point = point_at(creature, k, r.speed, heading);
    MapPosition corner;
    if (heading == creature->facing && corner_found(creature, r, heading, r.step_point, &corner)) {
        go_round(r, corner, r.step_point, ROUTE_THEN_FOLLOW_WALL);
        r.step_point = corner;
        return ROUTE_UNDER_WAY;
    }
    r.wall_heading = static_cast<u16>(heading);
    if (passes_wall_start(creature, r)) {
        r.step_point = k;
        return plan_again(creature, r);
    }
    if (walk_blocked(creature, r.step_point)) {
        if (r.replan) return plan_again(creature, r);
        slide(creature, r, ROUTE_THEN_FOLLOW_WALL);
    }
    return ROUTE_UNDER_WAY;
}

s32 intermediate_step(Thing* creature, CreatureRoute& r) {
    if (walk_blocked(creature, r.intermediate)) {
        if (plan_again(creature, r) != ROUTE_UNDER_WAY) return ROUTE_LOST;
        if (r.manoeuvre == ROUTE_MANOEUVRE_STRAIGHT) return straight_step(creature, r);
        if (r.manoeuvre == ROUTE_MANOEUVRE_WALL) return wall_step(creature, r);
    }
    const MapPosition& k = creature->position;
    const s32 d = get_2d_distance(&k, &r.aim);
    if (d < r.best_distance) r.best_distance = d;
    if (!same_xy(k, r.intermediate)) {
        r.step_point = r.intermediate;
        return ROUTE_UNDER_WAY;
    }
    if (r.intermediate_kind == ROUTE_THEN_START_WALL) {
        const MapPosition wanted = r.wanted;
        start_wall_following(creature, r, wanted);
    } else if (r.intermediate_kind == ROUTE_THEN_FOLLOW_WALL) {
        const s32 heading = next_wall_heading(creature, r);
        if (heading == NO_HEADING) {
            // Boxed in at the corner: the leg starts afresh.
            leg_start(creature, r);
        } else {
            r.wall_heading = static_cast<u16>(heading);
            r.step_point = point_at(creature, k, r.speed, heading);
            r.manoeuvre = ROUTE_MANOEUVRE_WALL;
        }
    } else {
        report_error(FOLLOW_MODULE, __LINE__, "Unknown Manoeuvre state");
    }
    return ROUTE_UNDER_WAY;
}

// The next waypoint taken on reaching the aim; ROUTE_ARRIVED at the route's end,
// ROUTE_LOST when a planning failed, else ROUTE_UNDER_WAY.
s32 advance(Thing* creature, CreatureRoute& r) {
    if (r.waypoint_index >= r.waypoints_kept) {
        if (plan_again(creature, r) != ROUTE_UNDER_WAY) return ROUTE_LOST;
    } else {
        ++r.waypoint_index;
        if (r.waypoint_index == r.waypoints_kept) {
            if (r.waypoints_total <= r.waypoints_kept) {
                r.destination = MapPosition{0, 0, 0};
                r.step_point = creature->position;
                return ROUTE_ARRIVED;
            }
            // The kept waypoints ran out before the route's end: the rest is planned from
            // here, once more when that fails.
            if (plan_again(creature, r) != ROUTE_UNDER_WAY && plan_again(creature, r) != ROUTE_UNDER_WAY)
                return ROUTE_LOST;
        } else {
            take_waypoint(creature, r);
        }
    }
    leg_start(creature, r);
    return ROUTE_UNDER_WAY;
}

} // namespace

s32 ariadne_init_route(Thing* creature, const MapPosition* destination, s32 speed, s32 route_flags) {
    CreatureRoute& r = route_of(creature);
    std::memset(&r, 0, sizeof r);
    const MapPosition k = creature->position;
    r.speed = static_cast<s16>(speed);
    r.destination = *destination;
    r.start = k;
    if (same_xy(k, *destination)) {
        r.aim = k;
        r.step_point = k;
        r.waypoints[0] = RouteWaypoint{k.x, k.y};
        r.waypoints_kept = 1;
        r.waypoints_total = 1;
        leg_start(creature, r);
        return 0;
    }
    nav_lava_allowed = creature_unharmed_by_lava(creature);
    nav_door_owner = route_flags != 0 ? -1 : creature->owner;
    path_init8(&follow_path, k.x, k.y, destination->x, destination->y, NAV_MODE_SHORTEST,
               creature_route_radius_index(creature));
    nav_lava_allowed = 0;
    const s32 count = std::clamp<s32>(follow_path.waypoint_count, 0, NAV_WAYPOINTS_MAX);
    if (count == 0) return ROUTE_NO_ROUTE;
    r.waypoints_kept = static_cast<u8>(std::min(count, ROUTE_WAYPOINTS_KEPT));
    r.waypoints_total = static_cast<u16>(count);
    for (s32 i = 0; i < r.waypoints_kept; ++i)
        r.waypoints[i] =
            RouteWaypoint{to_unit(follow_path.waypoints[i].x), to_unit(follow_path.waypoints[i].y)};
    r.route_flags = static_cast<u8>(route_flags);
    r.step_point = k;
    take_waypoint(creature, r);
    leg_start(creature, r);
    return 0;
}

s32 ariadne_step(Thing* creature, const MapPosition* destination, s32 speed, MapPosition* step_point,
                 s32 route_flags) {
    CreatureRoute& r = route_of(creature);
    r.leg_started_on_wall = 0;
    if (destination->x != r.destination.x || destination->y != r.destination.y || speed != r.speed) {
        if (ariadne_init_route(creature, destination, speed, route_flags) != 0) {
            *step_point = creature->position;
            return ROUTE_NO_ROUTE;
        }
        if (r.leg_started_on_wall) {
            *step_point = r.step_point;
            return ROUTE_UNDER_WAY;
        }
    }
    if (same_xy(creature->position, r.aim)) {
        const s32 answer = advance(creature, r);
        if (answer != ROUTE_UNDER_WAY) {
            *step_point = creature->position;
            return answer;
        }
    }
    s32 answer = ROUTE_LOST;
    switch (r.manoeuvre) {
        case ROUTE_MANOEUVRE_STRAIGHT: answer = straight_step(creature, r); break;
        case ROUTE_MANOEUVRE_WALL: answer = wall_step(creature, r); break;
        case ROUTE_MANOEUVRE_INTERMEDIATE: answer = intermediate_step(creature, r); break;
        default: break;
    }
    *step_point = r.step_point;
    return answer;
}

int creature_setup_route(Thing* creature, const MapPosition* destination, u8 route_flags) {
    const CreatureControl* cctrl = creature_control_get(creature->control_number);
    return ariadne_init_route(creature, destination, cctrl->move_speed, route_flags) == 0 ? 1 : 0;
}

s32 creature_route_step(Thing* creature, const MapPosition* destination, MapPosition* step_point, s32 speed,
                        s32 route_flags) {
    if (game.nav_map_changed) route_of(creature).replan = 1;
    return ariadne_step(creature, destination, speed, step_point, route_flags);
}
