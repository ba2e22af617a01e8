/*
 * Plans digging routes slab by slab for a computer player and picks the gold and entrances worth
 * digging to. A route starts with dig_planner_init; each dig_planner_step then walks straight at
 * the target, digs, or follows an obstacle, with walk, last, heading and best_distance in the
 * DigPlanner carrying the state between calls. dig_planner_trial runs the same steps on a copy
 * without tagging, so a route can be tested first. Target searches measure from the player's rooms
 * and room tasks, and the gold search depends on the table that analyse_gold_areas fills.
 */
#include "game/computer/compdig.h"

#include <climits>
#include <cstring>

#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/computer/gameaction.h"
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/dig.h"
#include "game/fabric/room.h"

namespace {

// Directions run clockwise: 0 is y - 1, 1 is x + 1, 2 is y + 1, 3 is x - 1. Adding 1 modulo 4
// therefore turns right and adding 3 turns left, which the wall following, the spirals and
// direction_of_angle rely on.
constexpr s32 DIG_DX[4] = {0, 1, 0, -1};
constexpr s32 DIG_DY[4] = {-1, 0, 1, 0};
// The mask contains the DIG_ATTR_GOLD bit, so a slab with the gold attribute also counts as
// blocking.
constexpr u8 DIG_ATTR_BLOCKING = 0x29;
constexpr u8 DIG_ATTR_GOLD = 0x01;
// Moves of each side-choice walker.
constexpr s32 DIG_WALKER_MOVES = 150;
// Positions the gold search looks at around a dug gold slab.
constexpr s32 DIG_MORE_GOLD_POSITIONS = 25;

// The high byte of a map coordinate is the subtile and the low byte the fraction within it, so the
// shift comes before the division.
s32 dig_slab_of(u16 map_units) {
    return (map_units >> 8) / SLAB_SUBTILES;
}
MapPosition dig_slab_corner(s32 slb_x, s32 slb_y) {
    return MapPosition{u16((slb_x * SLAB_SUBTILES) << 8), u16((slb_y * SLAB_SUBTILES) << 8), 0};
}
// The centre is one subtile in from the corner plus 128, half of a subtile's 256 units. Directions
// are taken between centres so that both ends have the same offset within their slab.
MapPosition dig_slab_centre(s32 slb_x, s32 slb_y) {
    return MapPosition{u16(((slb_x * SLAB_SUBTILES + 1) << 8) + 128),
                       u16(((slb_y * SLAB_SUBTILES + 1) << 8) + 128), 0};
}
// Off the map the answer is -1, which lets the predicates below use kind >= 0 as their bounds test
// before they look up attributes.
s32 dig_slab_kind(s32 slb_x, s32 slb_y) {
    return slab_is_on_map(slb_x, slb_y) ? slab_map_entry(slb_x, slb_y)->kind : -1;
}
// Compares slabs, not exact positions: anywhere on the target's slab counts as arrived.
bool dig_at_target(s32 sx, s32 sy, const DigPlanner* s) {
    return sx == dig_slab_of(s->target.x) && sy == dig_slab_of(s->target.y);
}
// The direction from a slab towards the planner's target.
s32 dig_direction_to_target(s32 sx, s32 sy, const DigPlanner* s) {
    const MapPosition from = dig_slab_centre(sx, sy);
    const MapPosition to = dig_slab_centre(dig_slab_of(s->target.x), dig_slab_of(s->target.y));
    return direction_of_angle(angle_xy_to(&from, &to));
}
// This distance is in map units, 256 to a subtile, and is the one best_distance holds. The
// side-choice walkers measure in subtiles instead, so the two must not be compared with each
// other.
s32 dig_distance_to_target(const MapPosition* p, const DigPlanner* s) {
    return get_2d_distance_xy(p->x, p->y, s->target.x, s->target.y);
}
bool dig_bridge_allowed(ComputerPlayer* comp) {
    return dungeon_get(u32(comp->dungeon))->room_available[RoK_BRIDGE] != 0;
}
// The low three bits of the owner byte hold the player number; the other bits are masked off
// before the comparison.
bool dig_foreign_door(s32 sx, s32 sy, s32 player) {
    const s32 kind = dig_slab_kind(sx, sy);
    return kind >= 42 && kind <= 49 && (slab_map_entry(sx, sy)->owner & 0x07) != player;
}
// Tags the slab for the player's workers (game action 14): 1 done, 0 refused.
bool dig_tag(ComputerPlayer* comp, s32 sx, s32 sy) {
    return computer_game_action(comp, GA_DIG, 0, sx * SLAB_SUBTILES, sy * SLAB_SUBTILES, 0, 0) > 0;
}

// One wall-follow step from slab (sx, sy): the direction taken, -1 when all four are blocked.
s32 dig_wall_follow(s32 sx, s32 sy, s32 heading, s32 side, s32 player) {
    s32 d = side ? (heading + 3) & 3 : (heading + 1) & 3;
    for (int i = 0; i < 4; ++i) {
        const s32 nx = sx + DIG_DX[d], ny = sy + DIG_DY[d];
        // The bounds test must come first, because comp_slab_blocking and comp_slab_diggable both
        // answer false off the map and such a slab would look like open ground.
        if (slab_is_on_map(nx, ny)) {
            if (comp_slab_may_dig(nx, ny, player)) return d;
            // Open ground is neither blocking nor diggable. A diggable slab that comp_slab_may_dig
            // refused, such as another player's wall, stays closed here.
            if (!comp_slab_blocking(nx, ny) && !comp_slab_diggable(nx, ny)) return d;
        }
        d = side ? (d + 1) & 3 : (d + 3) & 3;
    }
    return -1;
}

// The larger of the two axis distances, in subtiles, from the slab's corner to the target. For
// offsets of -12 and 5 the result is 12.
s32 dig_chessboard_subtiles(s32 sx, s32 sy, const DigPlanner* s) {
    const s32 dx = sx * SLAB_SUBTILES - (s->target.x >> 8), dy = sy * SLAB_SUBTILES - (s->target.y >> 8);
    return (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
}

// A scout that tries one side of an obstacle without touching the planner. nearest is the smallest
// distance reached so far, and went_straight stays set once the scout has left the wall.
struct DigWalker {
    s32 x, y, heading, side, nearest;
    bool went_straight, stopped;
};

// One move of a side-choice walker; true when it stands on the target's slab.
bool dig_walker_move(DigWalker* w, const DigPlanner* s, s32 player) {
    if (w->stopped) return false;
    const s32 dist = dig_chessboard_subtiles(w->x, w->y, s);
    const s32 d = dig_direction_to_target(w->x, w->y, s);
    const s32 nx = w->x + DIG_DX[d], ny = w->y + DIG_DY[d];
    // Going straight needs a distance no greater than the best so far; otherwise the walker would
    // turn back into the pocket it is being led out of.
    const bool straight = dist <= w->nearest && slab_is_on_map(nx, ny) &&
                          (!comp_slab_blocking(nx, ny) || comp_slab_may_dig(nx, ny, player));
    if (straight) {
        // After the first straight move the walker is past the obstacle, so the next hindrance
        // stops it instead of starting another wall follow. The trial thus judges the way round
        // one obstacle.
        w->x = nx, w->y = ny, w->heading = d, w->went_straight = true;
    } else if (w->went_straight) {
        w->stopped = true;
        return false;
    } else {
        const s32 f = dig_wall_follow(w->x, w->y, w->heading, w->side, player);
        if (f < 0) {
            w->stopped = true;
            return false;
        }
        w->x += DIG_DX[f], w->y += DIG_DY[f], w->heading = f;
    }
    const s32 now = dig_chessboard_subtiles(w->x, w->y, s);
    if (now < w->nearest) w->nearest = now;
    return dig_at_target(w->x, w->y, s);
}

// The heading turned a quarter towards the side: right for side 1, left for side 0.
s32 dig_heading_turned(s32 heading, s32 side) {
    return side ? (heading + 1) & 3 : (heading + 3) & 3;
}

// The side on which to follow the obstacle met at the planner's last position. Each walker
// sets out as the planner does on that side, its heading turned a quarter towards it: the
// heading still points into the obstacle, and a walker that kept it would take the way along
// the obstacle of the other side and then, with the obstacle on its wrong hand, circle in the
// open earth beside it.
void dig_choose_wall_side(DigPlanner* s, s32 player) {
    const s32 sx = dig_slab_of(s->last.x), sy = dig_slab_of(s->last.y);
    // One less than the present distance, so the first move cannot be a straight one: at distance
    // 12 nearest starts as 11, and the walker must follow the wall until it is at 11 or less.
    const s32 start = dig_chessboard_subtiles(sx, sy, s) - 1;
    DigWalker right{sx, sy, dig_heading_turned(s->heading, 1), 1, start, false, false};
    DigWalker left{sx, sy, dig_heading_turned(s->heading, 0), 0, start, false, false};
    // The walkers move in turn, so the side that arrives in fewer moves wins and the right side
    // wins a tie. If neither arrives, wall_side keeps its earlier value.
    for (int i = 0; i < DIG_WALKER_MOVES; ++i) {
        if (dig_walker_move(&right, s, player)) {
            s->wall_side = 1;
            return;
        }
        if (dig_walker_move(&left, s, player)) {
            s->wall_side = 0;
            return;
        }
        if (right.stopped && left.stopped) return;
    }
}

// The end of a wall-follow step onto slab (nx, ny) in direction d (planner steps 3 and 7).
s32 dig_take_follow_step(ComputerPlayer* comp, DigPlanner* s, s32 nx, s32 ny, s32 d, int simulate,
                         bool bridge_answer) {
    const s32 player = computer_player_number(comp);
    // For a bridge answer last and current are put on the liquid slab, while walk and heading stay
    // as they were.
    if (bridge_answer && comp_slab_water_or_lava(nx, ny) && dig_bridge_allowed(comp)) {
        s->last = s->current = dig_slab_corner(nx, ny);
        return DIG_NEEDS_BRIDGE;
    }
    // A live run tags just the slabs that need digging and are not yet in the dig stack. A refused
    // tag ends the route before heading, last or walk change.
    if (!simulate && comp_slab_may_dig(nx, ny, player) && !comp_slab_in_dig_stack(nx, ny, player) &&
        !dig_tag(comp, nx, ny))
        return DIG_NO_WAY;
    s->heading = u8(d);
    s->last = dig_slab_corner(nx, ny);
    if (dig_at_target(nx, ny, s)) return DIG_ARRIVED;
    // best_distance is deliberately not touched here: the next step compares walk with it and goes
    // on following the obstacle until walk is no farther from the target than that.
    s->walk = s->last;
    return DIG_GOING_ON;
}

// The low bound goes in the upper 16 bits and the high bound in the lower 16: bounds 5 and 9 give
// 0x00050009.
s32 gold_area_pack(s32 lo, s32 hi) {
    return (lo << 16) | (hi & 0xFFFF);
}

} // namespace

// The areas lie in two separate arrays that this function joins into one index range. An index
// outside the range yields area 0, so the result is never null.
GoldArea* gold_area(s32 n) {
    if (n < 0 || n >= GOLD_AREAS_COUNT) n = 0;
    constexpr s32 head = s32(sizeof(game.gold_areas_head) / sizeof(game.gold_areas_head[0]));
    return n < head ? &game.gold_areas_head[n] : &game.gold_areas_tail[n - head];
}

// Gems are excluded whatever their kind's dig property says, so normal digging goes round them.
bool comp_slab_diggable(s32 slb_x, s32 slb_y) {
    const s32 kind = dig_slab_kind(slb_x, slb_y);
    return kind >= 0 && kind != SlK_GEMS && slab_kind_can_be_dug(kind) != 0;
}
// Lava is added by kind, whatever its attributes say. Off the map the answer is false, so callers
// must check the bounds themselves.
bool comp_slab_blocking(s32 slb_x, s32 slb_y) {
    const s32 kind = dig_slab_kind(slb_x, slb_y);
    return kind >= 0 && ((slab_kind_attributes(kind) & DIG_ATTR_BLOCKING) != 0 || kind == SlK_LAVA);
}
bool comp_slab_water_or_lava(s32 slb_x, s32 slb_y) {
    const s32 kind = dig_slab_kind(slb_x, slb_y);
    return kind == SlK_LAVA || kind == SlK_WATER;
}
bool comp_slab_gold(s32 slb_x, s32 slb_y) {
    const s32 kind = dig_slab_kind(slb_x, slb_y);
    return kind >= 0 && (slab_kind_attributes(kind) & DIG_ATTR_GOLD) != 0;
}
// The wall flag is read at the slab's centre subtile. A slab without that flag is not foreign,
// whoever owns it.
bool comp_slab_foreign(s32 slb_x, s32 slb_y, s32 player) {
    if (!slab_is_on_map(slb_x, slb_y)) return false;
    const MapElement* e = map_element_at(slb_x * SLAB_SUBTILES + 1, slb_y * SLAB_SUBTILES + 1);
    return (e->flags & MAPFL_WALL) != 0 && (slab_map_entry(slb_x, slb_y)->owner & 0x07) != player;
}
bool comp_slab_may_dig(s32 slb_x, s32 slb_y, s32 player) {
    return comp_slab_diggable(slb_x, slb_y) && !comp_slab_foreign(slb_x, slb_y, player);
}
// The dig stack is searched by the slab's centre subtile, packed as x + MAP_SUBTILES * y, so the
// corner subtile would not serve as the key.
bool comp_slab_in_dig_stack(s32 slb_x, s32 slb_y, s32 player) {
    if (!slab_is_on_map(slb_x, slb_y)) return false;
    const s32 cx = slb_x * SLAB_SUBTILES + 1, cy = slb_y * SLAB_SUBTILES + 1;
    return dig_stack_find(player, cx + MAP_SUBTILES * cy) >= 0;
}
// A quarter turn is 512 angle units; adding 256 rounds to the nearest quarter and the mask wraps
// the full circle. Angle 255 gives 0, 256 gives 1, and 1800 gives 2056 >> 9 = 4, which wraps to 0.
s32 direction_of_angle(s32 angle) {
    return ((angle + 256) >> 9) & 3;
}

// A best_distance of INT_MAX makes the first step go straight, and a last position of zero marks
// that no slab has been reached yet. Heading, wall side and the obstacle, gold and spiral fields
// are not set here.
void dig_planner_init(DigPlanner* state, const MapPosition* start, const MapPosition* target) {
    state->current = *start;
    state->walk = *start;
    state->target = *target;
    state->last = MapPosition{0, 0, 0};
    state->best_distance = INT_MAX;
    state->steps_per_call = 1;
    state->step_count = 0;
}

s32 dig_planner_step(ComputerPlayer* comp, DigPlanner* s, int simulate, int gold_mode) {
    const s32 player = computer_player_number(comp);
    // The count covers every call on this planner, so a route that circles an obstacle ends here
    // at the latest.
    if (++s->step_count >= DIG_PLANNER_MAX_STEPS) return DIG_NO_WAY;
    s32 wx = dig_slab_of(s->walk.x), wy = dig_slab_of(s->walk.y);
    const MapPosition w = dig_slab_corner(wx, wy);
    const s32 dist = dig_distance_to_target(&w, s);

    // Being farther away than best_distance means that a detour is under way. Once walk is as near
    // as that again, the straight branch below takes over.
    if (dist > s->best_distance) {
        // Following an obstacle.
        const s32 d = dig_wall_follow(wx, wy, s->heading, s->wall_side, player);
        if (d < 0) return DIG_NO_WAY;
        return dig_take_follow_step(comp, s, wx + DIG_DX[d], wy + DIG_DY[d], d, simulate, false);
    }

    // Going straight through open ground and slabs already tagged.
    if (dig_at_target(wx, wy, s)) return DIG_ARRIVED;
    s32 cx = wx, cy = wy, nx = wx, ny = wy;
    for (int i = 0; i < MAP_SLABS * 2; ++i) {
        const s32 d = dig_direction_to_target(cx, cy, s);
        s->heading = u8(d);
        nx = cx + DIG_DX[d], ny = cy + DIG_DY[d];
        // Water and lava end the straight walk so that the bridge question can be asked of that
        // slab. A blocking slab already in the dig stack passes as if open, since it is due to be
        // dug.
        const bool pass = slab_is_on_map(nx, ny) && !comp_slab_water_or_lava(nx, ny) &&
                          (!comp_slab_blocking(nx, ny) || comp_slab_in_dig_stack(nx, ny, player)) &&
                          !dig_foreign_door(nx, ny, player);
        // On leaving here cx, cy is the last slab passed and nx, ny the one that refused; the
        // bridge, dig and obstacle parts all work on nx, ny.
        if (!pass) break;
        cx = nx, cy = ny;
        s->last = dig_slab_corner(cx, cy);
        if (dig_at_target(cx, cy, s)) return DIG_ARRIVED;
    }
    if (comp_slab_water_or_lava(nx, ny) && dig_bridge_allowed(comp)) {
        s->last = s->current = dig_slab_corner(nx, ny);
        return DIG_NEEDS_BRIDGE;
    }

    // Dig on towards the target.
    s32 dug = 0, dx = nx, dy = ny;
    for (s32 i = 0; i < s->steps_per_call && slab_is_on_map(dx, dy); ++i) {
        const bool gold = comp_slab_gold(dx, dy);
        // In gold mode a slab with the gold attribute is accepted even where comp_slab_may_dig
        // refuses it.
        if (!comp_slab_may_dig(dx, dy, player) && !(gold_mode && gold)) break;
        // A refused tag ends the digging for this call, but slabs dug before it still count as
        // progress.
        if (!simulate && !comp_slab_in_dig_stack(dx, dy, player) && !dig_tag(comp, dx, dy)) break;
        if (gold_mode && gold) ++s->gold_dug;
        s->last = dig_slab_corner(dx, dy);
        ++dug;
        if (dig_at_target(dx, dy, s)) {
            s->walk = s->last;
            return DIG_ARRIVED;
        }
        const s32 d = dig_direction_to_target(dx, dy, s);
        dx += DIG_DX[d], dy += DIG_DY[d];
    }
    // walk and best_distance now describe the same slab, so the next call finds the distance
    // equal, not greater, and goes straight on.
    if (dug > 0) {
        s->walk = s->last;
        s->best_distance = dig_distance_to_target(&s->last, s);
        return DIG_GOING_ON;
    }

    // Nothing could be dug: step back and follow the obstacle.
    const s32 bx = nx - DIG_DX[s->heading], by = ny - DIG_DY[s->heading];
    s->walk = s->current = dig_slab_corner(bx, by);
    if (s->last.x == 0 && s->last.y == 0) s->last = s->current;
    ++s->obstacle_count;
    const s32 ox = nx * SLAB_SUBTILES, oy = ny * SLAB_SUBTILES;
    // Gives up from the eleventh obstacle on, if it is the same slab as the one met just before.
    // Meeting different obstacles does not end the route here.
    if (s->obstacle_count > 10 && s->obstacle_x == ox && s->obstacle_y == oy) return DIG_NO_WAY;
    s->obstacle_x = ox, s->obstacle_y = oy;
    // This fixes the distance the detour has to get back to, and it is measured from last, where
    // the following starts.
    s->best_distance = dig_distance_to_target(&s->last, s);
    dig_choose_wall_side(s, player);
    const s32 lx = dig_slab_of(s->last.x), ly = dig_slab_of(s->last.y);
    // The quarter turn puts the obstacle on the followed hand. With heading 1 and side 1 the
    // turned heading is 2, so the wall follow tries 1, the obstacle itself, first and then 2, 3
    // and 0.
    const s32 d = dig_wall_follow(lx, ly, dig_heading_turned(s->heading, s->wall_side), s->wall_side, player);
    if (d < 0) return DIG_NO_WAY;
    return dig_take_follow_step(comp, s, lx + DIG_DX[d], ly + DIG_DY[d], d, simulate, true);
}

// Neither the caller's planner nor the dig stack changes. The copy inherits step_count, so steps
// already used shorten the trial; out, when given, receives the copy's final state whatever the
// answer.
s32 dig_planner_trial(ComputerPlayer* comp, const DigPlanner* state, int gold_mode, DigPlanner* out) {
    DigPlanner copy = *state;
    s32 answer = DIG_NO_WAY;
    for (int i = 0; i <= DIG_PLANNER_MAX_STEPS; ++i) {
        answer = dig_planner_step(comp, &copy, 1, gold_mode);
        if (answer != DIG_GOING_ON) break;
    }
    if (out) *out = copy;
    return answer;
}

void spiral_setup(DigPlanner* state, const MapPosition* centre, s32 slabs_required) {
    // While the spiral walks, the current position holds signed slab numbers (the spiral may
    // pass beyond an edge of the map).
    state->current = MapPosition{u16(dig_slab_of(centre->x)), u16(dig_slab_of(centre->y)), 0};
    // A leg length of 0 tells spiral_step that the spiral has not started yet.
    state->spiral_leg_counter = 0;
    state->spiral_leg_length = 0;
    state->spiral_steps_left = 0;
    state->spiral_direction = 0;
    state->slabs_required = slabs_required;
    state->slabs_done = 0;
}

// The first call after a set-up returns 0 and leaves the outputs unset. Later calls return 1 with
// the current slab's corner subtile and then move on, so the centre slab is the first one
// delivered.
int spiral_step(DigPlanner* s, s32* out_x, s32* out_y) {
    if (s->spiral_leg_length <= 0) {
        // The step after a set-up only turns, to the east.
        s->spiral_direction = 1;
        s->spiral_leg_counter = 1;
        s->spiral_leg_length = 1;
        s->spiral_steps_left = 1;
        return 0;
    }
    // The coordinates are stored unsigned but may be negative: slab -1 is held as 65535 and the
    // cast turns it back.
    const s32 sx = s16(s->current.x), sy = s16(s->current.y);
    *out_x = sx * SLAB_SUBTILES;
    *out_y = sy * SLAB_SUBTILES;
    const s32 d = s->spiral_direction & 3;
    s->current.x = u16(s16(sx + DIG_DX[d]));
    s->current.y = u16(s16(sy + DIG_DY[d]));
    // Legs grow after every second turn, giving lengths 1, 1, 2, 2, 3, 3: one east, one south, two
    // west, two north, three east. This covers each slab once.
    if (--s->spiral_steps_left <= 0) {
        s->spiral_direction = (d + 1) & 3;
        ++s->spiral_leg_counter;
        s->spiral_leg_length = (s->spiral_leg_counter + 1) / 2;
        s->spiral_steps_left = s->spiral_leg_length;
    }
    return 1;
}

// Returns how many map positions were tried before the hit, negated if the test answered -1, or
// count if nothing was found. The position is changed just on a hit. A hit on the start slab gives
// 0 for either answer.
s32 spiral_search(MapPosition* position, s32 player, s32 count, SpiralTest test, void* context) {
    s32 x = dig_slab_of(position->x), y = dig_slab_of(position->y);
    s32 dir = 1, leg_counter = 1, leg = 1, left = 1, tried = 0;
    // Every position of the map lies within this many spiral positions of any slab.
    for (s32 walked = 0; tried < count && walked < (MAP_SLABS * 2 + 1) * (MAP_SLABS * 2 + 1); ++walked) {
        // Positions off the map are walked over but neither tested nor counted, so near an edge
        // the search reaches farther out to try its full count.
        if (slab_is_on_map(x, y)) {
            const s32 answer = test(x * SLAB_SUBTILES, y * SLAB_SUBTILES, player, context);
            if (answer != 0) {
                *position = dig_slab_corner(x, y);
                return answer == -1 ? -tried : tried;
            }
            ++tried;
        }
        x += DIG_DX[dir], y += DIG_DY[dir];
        if (--left <= 0) {
            dir = (dir + 1) & 3;
            ++leg_counter;
            leg = (leg_counter + 1) / 2;
            left = leg;
        }
    }
    return count;
}

void analyse_gold_areas() {
    // Slab states: 0 is gold ground not yet visited, 1 is already in an area, 2 is other ground.
    static u8 in_area[MAP_SLABS * MAP_SLABS];
    static u16 queue[MAP_SLABS * MAP_SLABS];
    for (s32 n = 0; n < GOLD_AREAS_COUNT; ++n) std::memset(gold_area(n), 0, sizeof(GoldArea));
    std::memset(in_area, 0, sizeof(in_area));
    for (s32 i = 0; i < MAP_SLABS * MAP_SLABS; ++i) {
        const u8 kind = game.SlabMap[i].kind;
        if (kind != SlK_GOLD && kind != SlK_GEMS) in_area[i] = 2; // not gold ground
    }
    s32 found = 0;
    for (s32 y = 0; y < MAP_SLABS; ++y) {
        for (s32 x = 0; x < MAP_SLABS; ++x) {
            if (in_area[y * MAP_SLABS + x] != 0) continue;
            s32 head = 0, tail = 0, slabs = 0, sum_x = 0, sum_y = 0, value = 0;
            s32 min_x = x, max_x = x, min_y = y, max_y = y;
            // Slabs are marked when queued, not when taken out. Each one enters the queue at most
            // once per area, so the queue cannot outgrow the map.
            in_area[y * MAP_SLABS + x] = 1;
            queue[tail++] = u16(y * MAP_SLABS + x);
            while (head < tail) {
                const s32 i = queue[head++], qx = i % MAP_SLABS, qy = i / MAP_SLABS;
                ++slabs, sum_x += qx, sum_y += qy;
                // A gem slab weighs as much as 100 gold slabs: 12 gold and 2 gems give 212.
                value += game.SlabMap[i].kind == SlK_GEMS ? 100 : 1;
                if (qx < min_x) min_x = qx;
                if (qx > max_x) max_x = qx;
                if (qy < min_y) min_y = qy;
                if (qy > max_y) max_y = qy;
                for (int d = 0; d < 4; ++d) {
                    const s32 nx = qx + DIG_DX[d], ny = qy + DIG_DY[d];
                    if (!slab_is_on_map(nx, ny) || in_area[ny * MAP_SLABS + nx] != 0) continue;
                    in_area[ny * MAP_SLABS + nx] = 1;
                    queue[tail++] = u16(ny * MAP_SLABS + nx);
                }
            }
            GoldArea* area = nullptr;
            if (found < GOLD_AREAS_COUNT) {
                area = gold_area(found++);
            } else {
                // With the table full, the first area worth less than this one is replaced, which
                // need not be the poorest. If none is worth less, the new area is dropped.
                for (s32 n = 0; n < GOLD_AREAS_COUNT && !area; ++n)
                    if (gold_area(n)->value_total < value) area = gold_area(n);
                if (!area) continue;
                std::memset(area, 0, sizeof(GoldArea));
            }
            area->flags = GAF_IN_USE;
            // The average slab is rounded down and turned into its centre subtile: slabs at x 4, 5
            // and 7 average to 5. In a bent area this point can lie outside the gold.
            area->centre_x = u16(sum_x / slabs * SLAB_SUBTILES + 1);
            area->centre_y = u16(sum_y / slabs * SLAB_SUBTILES + 1);
            area->value = u16(value);
            area->tested_value = u16(value);
            area->value_total = value;
            area->x_bounds = gold_area_pack(min_x, max_x);
            area->y_bounds = gold_area_pack(min_y, max_y);
        }
    }
}

namespace {

// Calls fn(start subtile x, y, is_treasure) for every room of the player and every room
// task's position.
template <class Fn> void for_each_room_and_task(ComputerPlayer* comp, Fn fn) {
    const s32 player = computer_player_number(comp);
    for (u32 r = 1; r < ROOMS_COUNT; ++r) {
        const Room* room = room_get(r);
        if (!(room->room_flags & RoF_IN_USE) || room->owner != player) continue;
        fn(s32(room->centre_x), s32(room->centre_y), room->kind == RoK_TREASURE);
    }
    computer_tasks_for_each(comp, [&](ComputerTask* t) {
        if (t->flags & CTF_ROOM_TASK) fn(s32(t->position.x >> 8), s32(t->position.y >> 8), false);
        return true;
    });
}

// A SpiralTest for gold that is still free to claim; skipping tagged slabs keeps the search from
// returning gold already being dug.
s32 gold_slab_not_tagged(s32 stl_x, s32 stl_y, s32 player, void*) {
    const s32 sx = stl_x / SLAB_SUBTILES, sy = stl_y / SLAB_SUBTILES;
    return comp_slab_gold(sx, sy) && !comp_slab_in_dig_stack(sx, sy, player) ? 1 : 0;
}

s32 abs_s32(s32 v) {
    return v < 0 ? -v : v;
}

} // namespace

// Returns -1 when no area qualifies, 0 when areas qualify but no starting point does, and 1 with
// the results filled in. The output pointers may be null.
s32 find_gold_target(ComputerPlayer* comp, s32* out_area, MapPosition* out_start, MapPosition* out_target,
                     s32* out_score) {
    const s32 player = computer_player_number(comp);
    bool qualifies = false, found = false;
    s32 best = INT_MAX, best_area = 0;
    MapPosition best_start{0, 0, 0};
    for (s32 n = 1; n < GOLD_AREAS_COUNT - 1; ++n) {
        const GoldArea* area = gold_area(n);
        if (!(area->flags & GAF_IN_USE) || area->tested_value <= 3) continue;
        // Marks exist for players 0 to 4; the range test guards the array, and for another number
        // no area is skipped by its marks.
        if (player >= 0 && player < 5 && (area->player_marks[player] & (GAM_TARGETED | GAM_UNREACHABLE)))
            continue;
        qualifies = true;
        for_each_room_and_task(comp, [&](s32 x, s32 y, bool treasure) {
            const s32 distance = abs_s32(x - area->centre_x) + abs_s32(y - area->centre_y);
            if (distance == 0) return;
            // Lower is better. At distance 60 with value 80 a treasure room scores 60 - 10 - 22 =
            // 28 and beats another room at distance 40, which scores 30. The score can be
            // negative, and ties keep the earlier candidate.
            const s32 score = distance - area->value / 8 - (treasure ? 22 : 0);
            if (!found || score < best) {
                found = true, best = score, best_area = n;
                best_start = MapPosition{u16(x << 8), u16(y << 8), 0};
            }
        });
    }
    if (!qualifies) return -1;
    if (!found) return 0;
    if (out_area) *out_area = best_area;
    if (out_start) *out_start = best_start;
    if (out_target)
        *out_target = MapPosition{u16(gold_area(best_area)->centre_x << 8),
                                  u16(gold_area(best_area)->centre_y << 8), 0};
    if (out_score) *out_score = best;
    return 1;
}

// Redirects the task's planner to nearby untagged gold and returns 1 if a trial can reach it or
// needs a bridge on the way. The target and the reset progress stay in the planner even when the
// trial fails.
s32 find_more_gold(ComputerPlayer* comp, ComputerTask* task) {
    DigPlanner* s = &task->planner;
    MapPosition at = s->last;
    const s32 tried = spiral_search(&at, computer_player_number(comp), DIG_MORE_GOLD_POSITIONS,
                                    gold_slab_not_tagged, nullptr);
    // spiral_search returns its count when nothing was found; a hit lies between 0 and 24.
    if (tried >= DIG_MORE_GOLD_POSITIONS) return 0;
    s->target = at;
    s->walk = s->last;
    // INT_MAX drops the old detour and makes the next step go straight; the zeroed step count
    // gives the new target the full allowance.
    s->best_distance = INT_MAX;
    s->step_count = 0;
    const s32 answer = dig_planner_trial(comp, s, 1, nullptr);
    return answer == DIG_ARRIVED || answer == DIG_NEEDS_BRIDGE ? 1 : 0;
}

// Leaves out entrances that carry this computer player's 0x01 mark. find_entrance_target also
// leaves out those marked 0x02, so a positive count here does not promise a target there.
s32 count_entrances(ComputerPlayer* comp, s32 player) {
    const s32 me = computer_player_number(comp);
    s32 count = 0;
    for (u32 r = 1; r < ROOMS_COUNT; ++r) {
        const Room* room = room_get(r);
        if (!(room->room_flags & RoF_IN_USE) || room->owner != player || room->kind != RoK_ENTRANCE) continue;
        if (me >= 0 && me < 5 && (room->computer_marks[me] & 0x01)) continue;
        ++count;
    }
    return count;
}

// Returns the shortest distance in subtiles, summed over both axes, from one of the computer
// player's own rooms or room tasks to an entrance of the given player. On 0 nothing was found and
// the outputs are untouched.
s32 find_entrance_target(ComputerPlayer* comp, s32 player, Room** out_entrance, MapPosition* out_start) {
    const s32 me = computer_player_number(comp);
    s32 best = 0;
    for (u32 r = 1; r < ROOMS_COUNT; ++r) {
        Room* room = room_get(r);
        if (!(room->room_flags & RoF_IN_USE) || room->owner != player || room->kind != RoK_ENTRANCE) continue;
        if (me >= 0 && me < 5 && (room->computer_marks[me] & 0x03)) continue;
        for_each_room_and_task(comp, [&](s32 x, s32 y, bool) {
            const s32 distance = abs_s32(x - room->centre_x) + abs_s32(y - room->centre_y);
            // A best of 0 means nothing found yet, so a distance of 0 must be skipped or it would
            // be taken for that state.
            if (distance == 0 || (best != 0 && distance >= best)) return;
            best = distance;
            if (out_entrance) *out_entrance = room;
            if (out_start) *out_start = MapPosition{u16(x << 8), u16(y << 8), 0};
        });
    }
    return best;
}
