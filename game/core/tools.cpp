/*
 * Shared helpers for the game: table-driven angle and distance arithmetic, walks along straight
 * lines through the map, checksums, the win and loss of a level, path joining and error reports.
 * The sight and walking queries are thin wrappers that hand a point test to one of two templates,
 * a 3D walk by subtiles or a 2D walk in short fixed steps. Most of the state they touch is global:
 * the game record, the local player number, and here one join buffer and one last-report buffer,
 * which later calls overwrite. Winning or losing is recorded first by set_player_won or
 * set_player_lost, which act once per player, while level_end_won and level_end_lost ask the level
 * to quit.
 */
#include "game/core/tools.h"

#include "game/computer/compturn.h"
#include "game/core/create_services.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_panel.h"
#include "game/creatures/good.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/specials.h"
#include "game/interface/frontend.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/routes.h"
#include "game/render/engine.h"
#include "library/dos/display.h"
#include "library/network/network.h"

#include "library/general/maths.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// round(sqrt(n)) for the ratio table, in integers only.
constexpr s64 round_sqrt(s64 n) {
    // The halving keeps lo * lo <= n < hi * hi, so lo ends as the rounded-down root. The largest n
    // the table asks for is 2 x 8192^2, well inside the range.
    s64 lo = 0, hi = 1 << 16; // floor(sqrt(n)) for n below 2^32, by halving
    while (hi - lo > 1) {
        const s64 mid = (lo + hi) / 2;
        if (mid * mid <= n)
            lo = mid;
        else
            hi = mid;
    }
    // For i = 128, n is 83886080 and r is 9158; r * r + r is 83878122, which is below n, so the
    // result rounds up to 9159.
    const s64 r = lo;
    // (r + 0.5)^2 = r^2 + r + 0.25: n lies above it exactly when n > r^2 + r.
    return n > r * r + r ? r + 1 : r;
}

// Indexed by shorter side x 256 / longer side, so it needs 257 entries: index 256 is the case of
// two equal sides.
struct RatioTable {
    s32 v[257];
};

constexpr RatioTable make_ratio_table() {
    RatioTable t{};
    // 8192 x sqrt(1 + (i/256)^2) = sqrt(8192^2 + (32 i)^2).
    for (int i = 0; i <= 256; ++i)
        t.v[i] = static_cast<s32>(round_sqrt(s64{8192} * 8192 + s64{1024} * i * i));
    return t;
}

constexpr RatioTable ratio_table = make_ratio_table();
// Checks the integer root at compile time against known points: ratios 0, 1/2, 3/4 and 1. The 3/4
// entry is exact, 8192 x 1.25 = 10240.
static_assert(ratio_table.v[0] == 8192 && ratio_table.v[128] == 9159 && ratio_table.v[192] == 10240 &&
              ratio_table.v[256] == 11585);

inline s32 abs32(s32 v) {
    return v < 0 ? -v : v;
}
inline s64 abs64(s64 v) {
    return v < 0 ? -v : v;
}

// The ratio-table distance of two non-negative components.
s32 ratio_distance(s64 a, s64 b) {
    // The longer side is the divisor, which keeps the index within 0..256, and the shift by 13
    // removes the table's scale of 8192. For 300 and 400 the index is 300 * 256 / 400 = 192, and
    // 400 * 10240 >> 13 gives 500. The 64-bit operands leave room for the product.
    if (a > b) return static_cast<s32>((a * ratio_table.v[(b * 256) / a]) >> 13);
    // Reached with a <= b, so b == 0 means both are zero; without this return the next line would
    // divide by zero.
    if (b == 0) return 0;
    return static_cast<s32>((b * ratio_table.v[(a * 256) / b]) >> 13);
}

} // namespace

// The same values as a plain array with external linkage. The macros spell out four blocks of 64
// entries plus the last one, 257 in all, so the size and the macro calls must change together.
const s32 distance_ratio_table[257] = {
#define R(i)   ratio_table.v[i]
#define R8(i)  R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192), R(256),
#undef R64
#undef R8
#undef R
};

// ---- Angles -------------------------------------------------------------------------

s32 angle_xy_to(const MapPosition* from, const MapPosition* to) {
    const s32 dx = s32{to->x} - s32{from->x};
    const s32 dy = s32{to->y} - s32{from->y};
    return ZtArcTan(dx, dy) & ANGLE_MASK;
}

s32 angle_pitch_to(const MapPosition* from, const MapPosition* to) {
    // z is stored unsigned but means a signed height, so it goes through s16 before the
    // subtraction; otherwise a point just below zero would look almost 65536 units high.
    const s32 dz = s32{static_cast<s16>(to->z)} - s32{static_cast<s16>(from->z)};
    return ZtArcTan(dz, get_2d_distance(from, to)) & ANGLE_MASK;
}

// The shorter way round between two angles, 0 to 1024 in units of 2048 to the turn. For 100 and
// 2000 the plain difference is 1900, more than half a turn, so the result is 2048 - 1900 = 148.
s32 angle_difference(s32 a, s32 b) {
    const s32 d = abs32((a & ANGLE_MASK) - (b & ANGLE_MASK));
    return d <= 1024 ? d : ANGLE_FULL_TURN - d;
}

// Gives the sign of the shorter turn, or 0 when the angles match. From 100 to 2000, d is 1900,
// which becomes -148, so the turn is -1. At exactly half a turn d is left as it is, and the sign
// follows from which angle is larger.
s32 angle_turn_direction(s32 current, s32 wanted) {
    s32 d = (wanted & ANGLE_MASK) - (current & ANGLE_MASK);
    if (d == 0) return 0;
    if (abs32(d) > 1024) d += d < 0 ? ANGLE_FULL_TURN : -ANGLE_FULL_TURN;
    return d > 0 ? 1 : -1;
}

// Adding 256, half a quadrant, centres each quadrant on its axis: 1792..2047 and 0..255 give 0,
// and 256..767 give 1. The mask takes care of negative angles and of several full turns.
s32 angle_quadrant(s32 a) {
    return static_cast<s32>(((static_cast<u32>(a) + 256u) >> 9) & 3u);
}

// Angle 0 points towards smaller y, and x grows with the sine. The results are s32 and are not
// clamped, so a caller near the map edge can get coordinates outside the map.
void point_at_angle(const MapPosition& from, s32 angle, s32 radius, s32* x, s32* y) {
    *x = static_cast<s32>(from.x + ((s64{radius} * angle_sine(static_cast<u32>(angle))) >> 16));
    *y = static_cast<s32>(from.y - ((s64{radius} * angle_cosine(static_cast<u32>(angle))) >> 16));
}

// Splits a length into x, y and z parts for a heading and a pitch. The cosine is read from the
// sine table a quarter turn (512) further on, so the table has to extend 512 entries past a full
// turn.
void vector_from_angles(s32 angle, s32 pitch, s32 length, s16 out[3]) {
    const u32 a = static_cast<u32>(angle) & ANGLE_MASK;
    const u32 p = static_cast<u32>(pitch) & ANGLE_MASK;
    const s32 sn = sine_table[a] >> 2;
    const s32 cs = sine_table[a + 512] >> 2;
    const s32 k = sine_table[p + 512] >> 2;
    // H = L x 16384 - k, kept to 32 bits as the arithmetic has always done it.
    const s32 h = static_cast<s32>(static_cast<u32>(length) * 16384u - static_cast<u32>(k));
    // The first shift is taken on the full product and its low 32 bits kept.
    const s32 hx = static_cast<s32>(static_cast<u32>(static_cast<u64>((s64{h} * sn) >> 14)));
    const s32 hy = static_cast<s32>(static_cast<u32>(static_cast<u64>((s64{h} * cs) >> 14)));
    // Negated in unsigned arithmetic, because negating the lowest s32 value directly would be
    // undefined. The negation comes before the last shift, so the rounding of y differs from that
    // of x; reordering the two changes results by one unit.
    const s32 neg_hy = static_cast<s32>(0u - static_cast<u32>(hy));
    out[0] = static_cast<s16>(hx >> 14);
    out[1] = static_cast<s16>(neg_hy >> 14);
    out[2] = static_cast<s16>((s64{sine_table[p]} * length) >> 16);
}

// ---- Distances ----------------------------------------------------------------------

s32 get_2d_distance(const MapPosition* a, const MapPosition* b) {
    return ratio_distance(abs64(s64{b->x} - a->x), abs64(s64{b->y} - a->y));
}

s32 get_2d_distance_xy(s32 x1, s32 y1, s32 x2, s32 y2) {
    return ratio_distance(abs64(s64{x2} - x1), abs64(s64{y2} - y1));
}

// Avoids the table lookup and its rounding when only a comparison is needed. Each square fits in
// 32 unsigned bits; the sum reads as a positive s32 while the distance stays at or below about
// 46340 units.
s32 get_2d_distance_squared(const MapPosition* a, const MapPosition* b) {
    const u32 dx = static_cast<u32>(abs32(s32{b->x} - s32{a->x}));
    const u32 dy = static_cast<u32>(abs32(s32{b->y} - s32{a->y}));
    return static_cast<s32>(dx * dx + dy * dy);
}

s32 get_chessboard_distance_xy(s32 x1, s32 y1, s32 x2, s32 y2) {
    const s64 dx = abs64(s64{x2} - x1);
    const s64 dy = abs64(s64{y2} - y1);
    return static_cast<s32>(dx > dy ? dx : dy);
}

// The largest of the three axis differences, with z again taken as signed.
s32 get_3d_chessboard_distance(const MapPosition* a, const MapPosition* b) {
    const s32 dz = abs32(s32{static_cast<s16>(b->z)} - s32{static_cast<s16>(a->z)});
    const s32 d = get_chessboard_distance(a, b);
    return d > dz ? d : dz;
}

// ---- Lines through the map ----------------------------------------------------------

namespace {

// Map element flags read here.
constexpr u8 MAP_FLAG_SOLID = 0x10;
constexpr u8 MAP_FLAG_DOOR = 0x40;
constexpr u8 SLAB_KIND_PATH = 10;

// Zero counts as positive. In walk_line_3d the sign is taken on the longer axis, which is not zero
// there.
inline s32 sign_of(s32 v) {
    return v < 0 ? -1 : 1;
}
// Coordinates are 16 bits wide, and adding a negative step relies on the wrap: 300 + (-256) gives
// 44.
inline u16 add16(u16 v, s32 step) {
    return static_cast<u16>(v + step);
}

// The door flag at the centre subtile of the slab that holds subtile (sx, sy). The last
// subtile row and column (255) lie outside the slab map: their centre subtile would be
// off the map, and they have no door.
bool slab_centre_has_door_flag(s32 sx, s32 sy) {
    // Slabs are 3 x 3 subtiles, so subtiles 6, 7 and 8 all give centre 7. Subtile 255 gives 256,
    // which the next check rejects before the array is read.
    const s32 cx = 3 * (sx / 3) + 1;
    const s32 cy = 3 * (sy / 3) + 1;
    if (cx >= MAP_SUBTILES || cy >= MAP_SUBTILES) return false;
    return (game.map_elements[cy * MAP_SUBTILES + cx].flags & MAP_FLAG_DOOR) != 0;
}

// One walk subtile by subtile from `from` to `to`. test(point) gives 0 free, 1 blocked,
// 2 lava. The results are or-ed together; a result with bit 0x01 ends the walk as
// blocked (0). At the end: 2 when any test gave 2, else 1.
template <class PointTest>
s32 walk_line_3d(const MapPosition* from, const MapPosition* to, bool door_slab_test, PointTest test) {
    const s32 dx = s32{to->x} - s32{from->x};
    const s32 dy = s32{to->y} - s32{from->y};
    const s32 dz = s32{static_cast<s16>(to->z)} - s32{static_cast<s16>(from->z)};
    // Within a single subtile there is nothing to cross, so the line counts as free and no test is
    // called. This return also guarantees that the longer axis below is not zero.
    if ((from->x >> 8) == (to->x >> 8) && (from->y >> 8) == (to->y >> 8)) return 1;

    s32 step_x, step_y, count;
    const s32 adx = dx < 0 ? -dx : dx;
    const s32 ady = dy < 0 ? -dy : dy;
    s32 major;
    // The longer axis moves a whole subtile (256) per step and the other a proportional part. With
    // dx = 1024 and dy = 512 the steps are 256 and 128, and starting from x = 128 there are four
    // of them.
    if (adx >= ady) {
        major = adx;
        step_x = 256 * sign_of(dx);
        step_y = (256 * dy) / adx;
        count = (to->x >> 8) - (from->x >> 8);
    } else {
        major = ady;
        step_y = 256 * sign_of(dy);
        step_x = (256 * dx) / ady;
        count = (to->y >> 8) - (from->y >> 8);
    }
    // count is the number of subtile borders between the two ends along the longer axis, whichever
    // way the line runs.
    if (count < 0) count = -count;
    const s32 step_z = (dz * 256) / major; // major is at least 1: the subtiles differ

    s32 seen = 0;
    MapPosition prev = *from;
    for (s32 k = 0; k < count; ++k) {
        // The start point itself is not passed to the test; the first point tested is one step
        // along.
        MapPosition p{add16(prev.x, step_x), add16(prev.y, step_y), add16(prev.z, step_z)};
        seen |= test(&p);
        if (seen & WALK_BLOCKED) return 0;
        // This rejects a slab as soon as its centre has the door flag, whoever owns the door.
        // Callers that want to let one particular door pass have to switch it off and test for
        // doors in their point test.
        if (door_slab_test && slab_centre_has_door_flag(p.x >> 8, p.y >> 8)) return 0;
        // From subtile (0, 0) to (1, 1) the line touches the corner shared with (1, 0) and (0, 1).
        // Without the two side tests it could slip between two blocks that meet at that corner.
        // Lava found at the sides counts towards the result as well.
        if ((p.x >> 8) != (prev.x >> 8) && (p.y >> 8) != (prev.y >> 8)) {
            // A diagonal step: the two subtiles that touch both corners must be free too.
            const MapPosition side_x{add16(prev.x, p.x > prev.x ? 256 : -256), prev.y, prev.z};
            seen |= test(&side_x);
            if (seen & WALK_BLOCKED) return 0;
            const MapPosition side_y{prev.x, add16(prev.y, p.y > prev.y ? 256 : -256), prev.z};
            seen |= test(&side_y);
            if (seen & WALK_BLOCKED) return 0;
        }
        prev = p;
    }
    return (seen & WALK_LAVA) ? 2 : 1;
}

} // namespace

// Lets callers supply a plain function instead of a template argument; context is passed to it
// unchanged. The function must return the WALK_ values, since they are or-ed as bits.
s32 line_walk_3d(const MapPosition* from, const MapPosition* to, bool door_slab_test, LinePointTest test,
                 const void* context) {
    return walk_line_3d(from, to, door_slab_test,
                        [test, context](const MapPosition* p) { return test(p, context); });
}

namespace {

inline s32 solid_test(const MapPosition* p) {
    return map_position_is_solid(p) ? WALK_BLOCKED : WALK_FREE;
}

// A walk of the sight members: anything but a free point blocks.
inline s32 sight_result(s32 walk) {
    // Folds the free and lava results of the walk (1 and 2) into a plain yes.
    return walk != 0 ? 1 : 0;
}

} // namespace

s32 line_of_sight_3d(const MapPosition* from, const MapPosition* to) {
    return sight_result(walk_line_3d(from, to, true, solid_test));
}

// The slab test is off because it cannot tell one door from another and would stop the line at the
// excepted door too. The point test receives that door instead.
s32 line_of_sight_3d_except_door(const MapPosition* from, const MapPosition* to, const Thing* door) {
    return sight_result(walk_line_3d(from, to, false, [door](const MapPosition* p) {
        return map_position_is_solid_or_door(p, door) ? WALK_BLOCKED : WALK_FREE;
    }));
}

s32 line_of_sight_3d_lava_blocks(const MapPosition* from, const MapPosition* to) {
    return sight_result(walk_line_3d(from, to, true, [](const MapPosition* p) {
        // Lava is reported as blocked rather than WALK_LAVA, so the walk stops at the first lava
        // subtile instead of finishing with 2.
        if (nav_subtile_is_lava(p->x >> 8, p->y >> 8)) return WALK_BLOCKED;
        return solid_test(p);
    }));
}

s32 line_is_walkable_for_player(const MapPosition* from, const MapPosition* to, s32 player) {
    return walk_line_3d(from, to, true,
                        [player](const MapPosition* p) { return walk_point_test_for_player(p, player); });
}

s32 line_is_walkable_no_doors(const MapPosition* from, const MapPosition* to, const Thing* door) {
    return walk_line_3d(from, to, false,
                        [door](const MapPosition* p) { return walk_point_test_except_door(p, door); });
}

// Lava is checked first, so a lava subtile gives WALK_LAVA whatever else stands there. The door is
// looked up only for a solid point, where a door that lets this player through turns it into a
// free one.
s32 walk_point_test_for_player(const MapPosition* point, s32 player) {
    const s32 sx = point->x >> 8, sy = point->y >> 8;
    if (nav_subtile_is_lava(sx, sy)) return WALK_LAVA;
    if (!map_position_is_solid(point)) return WALK_FREE;
    if (door_lets_owner_through(find_door_at(sx, sy), player)) return WALK_FREE;
    return WALK_BLOCKED;
}

s32 walk_point_test_except_door(const MapPosition* point, const Thing* door) {
    const s32 sx = point->x >> 8, sy = point->y >> 8;
    const Thing* here = find_door_at(sx, sy);
    // The door decides before lava and solidity do: the excepted door is free even if its subtile
    // is solid, and any other door blocks even if its subtile is not.
    if (!thing_is_invalid(here)) return here == door ? WALK_FREE : WALK_BLOCKED;
    if (nav_subtile_is_lava(sx, sy)) return WALK_LAVA;
    return map_position_is_solid(point) ? WALK_BLOCKED : WALK_FREE;
}

namespace {

// The 2D walk at the start height in steps of 80 units; test(point) is true where the
// line ends (blocked).
template <class Blocked> s32 walk_line_2d(const MapPosition* from, const MapPosition* to, Blocked blocked) {
    const s32 dx = s32{to->x} - s32{from->x};
    const s32 dy = s32{to->y} - s32{from->y};
    // Adding 1 keeps the divisors below from being zero when the ends share an x or y.
    const s32 ax = (dx < 0 ? -dx : dx) + 1;
    const s32 ay = (dy < 0 ? -dy : dy) + 1;
    s32 step_x, step_y, count;
    if (ax == ay) {
        step_x = 80;
        step_y = 80;
        // The step along the longer axis is 80 units, so several points fall in each subtile. With
        // dx = 800 and dy = 400, ax is 801, ay is 401, the steps are 80 and 40, and there are 10
        // tests.
        count = ax / 80;
    } else if (ax > ay) {
        step_x = 80;
        step_y = (80 * ay) / ax;
        count = ax / 80;
    } else {
        step_y = 80;
        step_x = (80 * ax) / ay;
        count = ay / 80;
    }
    step_x *= sign_of(dx);
    step_y *= sign_of(dy);
    MapPosition p = *from;
    for (s32 k = 0; k < count; ++k) {
        // The test comes before the step, so the start point is included and the position reached
        // by the last step is not. Lines shorter than 79 units on both axes make no test and count
        // as free.
        if (blocked(&p)) return 0;
        p.x = add16(p.x, step_x);
        p.y = add16(p.y, step_y);
    }
    return 1;
}

} // namespace

// The function's answer has the opposite sense to that of many queries here: true means the line
// ends at this point.
s32 line_walk_2d(const MapPosition* from, const MapPosition* to, LineBlockedTest blocked,
                 const void* context) {
    return walk_line_2d(from, to, [blocked, context](const MapPosition* p) { return blocked(p, context); });
}

s32 line_of_sight_2d(const MapPosition* from, const MapPosition* to) {
    return walk_line_2d(from, to, [](const MapPosition* p) { return map_position_is_solid(p) != 0; });
}

// A point in no room counts as room 0, so a line asked about room 0 passes where there is no room.
s32 line_stays_in_room(const MapPosition* from, const MapPosition* to, u16 room) {
    return walk_line_2d(from, to, [room](const MapPosition* p) {
        const Room* r = get_room_at_position(p);
        const u16 here = r ? r->index : 0;
        return here != room;
    });
}

// Moves along a heading and pitch for at most count steps. A solid start gives back the start, and
// otherwise the result is the first solid point met or the position after the last step, which has
// not been tested. out is written at the end, so it may be the same object as from.
void step_position_until_solid(const MapPosition* from, MapPosition* out, s32 angle, s32 pitch, s32 step,
                               u32 count) {
    const u32 a = static_cast<u32>(angle) & ANGLE_MASK;
    const u32 p = static_cast<u32>(pitch) & ANGLE_MASK;
    const s32 sx = static_cast<s32>((s64{step} * sine_table[a]) >> 16);
    const s32 sy = -static_cast<s32>((s64{step} * sine_table[a + 512]) >> 8) >> 8;
    const s32 sz = static_cast<s32>((s64{step} * sine_table[p]) >> 16);
    MapPosition pt = *from;
    for (u32 i = 0; i < count; ++i) {
        if (map_position_is_solid(&pt)) break;
        pt.x = add16(pt.x, sx);
        pt.y = add16(pt.y, sy);
        pt.z = add16(pt.z, sz);
    }
    *out = pt;
}

// ---- Velocities ---------------------------------------------------------------------

void thing_add_turn_velocity(Thing* thing, const s16 v[3]) {
    thing->one_turn_velocity.x = static_cast<s16>(thing->one_turn_velocity.x + v[0]);
    thing->one_turn_velocity.y = static_cast<s16>(thing->one_turn_velocity.y + v[1]);
    thing->one_turn_velocity.z = static_cast<s16>(thing->one_turn_velocity.z + v[2]);
    thing->motion_flags |= TMF_TURN_VELOCITY_PENDING;
}

void thing_add_pending_velocity(Thing* thing, s32 x, s32 y, s32 z) {
    thing->pending_velocity.x = static_cast<s16>(thing->pending_velocity.x + x);
    thing->pending_velocity.y = static_cast<s16>(thing->pending_velocity.y + y);
    thing->pending_velocity.z = static_cast<s16>(thing->pending_velocity.z + z);
    thing->motion_flags |= TMF_BASE_VELOCITY_PENDING;
}

// Resets the amounts only; TMF_BASE_VELOCITY_PENDING keeps its state.
void thing_clear_pending_velocity(Thing* thing) {
    thing->pending_velocity = Vector3{0, 0, 0};
}

// ---- Thing queries ------------------------------------------------------------------

Player* thing_controlling_player(const Thing* thing) {
    if (!(thing->in_use_flags & TF_CONTROLLED)) return nullptr;
    if (thing->owner < 0 || thing->owner >= PLAYERS_COUNT) return nullptr;
    return &game.players[thing->owner];
}

void alliance_toggle(s32 a, s32 b) {
    // Only the five players have an alliance mask, and it has a bit for each of them.
    if (a < 0 || a >= PLAYERS_COUNT || b < 0 || b >= 8) return;
    // Toggling twice restores the mask. This changes a's view of b only; a mutual change takes a
    // second call with the arguments swapped. The limit of 8 on b matches the bits in the mask.
    game.players[a].alliances ^= static_cast<u8>(1u << b);
}

// ---- Checksums ----------------------------------------------------------------------
// Sums are taken in unsigned 32-bit arithmetic so that they wrap the same way everywhere.

s32 thing_checksum(const Thing* thing) {
    u32 s = u32{thing->position.x} + u32{thing->position.y} +
            static_cast<u32>(static_cast<s16>(thing->position.z)) + static_cast<u32>(s32{thing->health}) +
            static_cast<u32>(s32{thing->owner}) + u32{thing->thing_class} + u32{thing->model};
    if (thing->thing_class == TCls_Creature) {
        const CreatureControl* cctrl = creature_control_get(thing->control_number);
        s += u32{thing->current_frame} + u32{thing->frame_count} + u32{cctrl->instance_id} +
             static_cast<u32>(s32{static_cast<s16>(cctrl->instance_turn)});
    }
    // The factor ties the sum to the thing's slot, so two things that swap places change a total
    // taken over all of them. Index 0 gives 0.
    return static_cast<s32>(s * u32{thing->index});
}

s32 packet_file_checksum() {
    u32 s = 0;
    for (int i = 0; i < THINGS_COUNT; ++i) {
        const Thing* t = &game.things[i];
        // Free slots may hold old data and would make the sum depend on it. Ambient sounds are
        // left out too, so a difference in them does not change the result.
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class == TCls_AmbientSnd) continue;
        s += u32{t->position.x} + u32{t->position.y} + static_cast<u32>(static_cast<s16>(t->position.z)) +
             u32{t->facing} + static_cast<u32>(s32{t->owner});
    }
    return static_cast<s32>(s);
}

// ---- Map and pointer queries --------------------------------------------------------

bool subtile_revealed_and_owned(s32 x, s32 y, s32 player, bool allow_neutral_path) {
    // Stops at 254 because 255 / 3 is 85, one past the last slab, and the slab map is read further
    // down.
    if (x < 0 || x > 254 || y < 0 || y > 254) return false;
    // Only players 0..3 have revealed bits (28..31); anyone else sees nothing here.
    if (player < 0 || player > 3) return false;
    const MapElement& e = game.map_elements[y * MAP_SUBTILES + x];
    if (!(e.data & (u32{1} << (28 + player))) || (e.flags & MAP_FLAG_SOLID)) return false;
    if (slab_centre_has_door_flag(x, y)) return false;
    const SlabMapEntry& slab = game.SlabMap[(y / 3) * MAP_SLABS + (x / 3)];
    const s32 owner = slab.owner & 7;
    // The low three bits of the slab's owner field decide. Land of the player passes whatever its
    // kind; neutral land passes only as path and only when the caller allows it.
    if (owner == player) return true;
    return allow_neutral_path && owner == game.neutral_player_number && slab.kind == SLAB_KIND_PATH;
}

s32 get_mouse_y() {
    // The pointer is scaled to screen rows before the 40 are taken off: pointer row 100 at scale 2
    // gives 200, then 160. Rows above the game area become 0.
    s32 y = ztDisplay.pointer_y * pixel_scale;
    if (ztDisplay.screen_mode == 13 && frontend_data_loaded == 0) {
        // The game area of the 640 x 480 mode starts 40 rows down.
        y -= 40;
        if (y < 0) y = 0;
    }
    return y;
}

// ---- Graphics of things -------------------------------------------------------------

u16 get_creature_anim_sprite(const Thing* creature, u8 slot) {
    if (creature->model >= CREATURE_MODELS_COUNT || slot >= CREATURE_GRAPHIC_SLOTS) return 0;
    const u16 g = creature_graphics[creature->model][slot];
    // Graphics beyond the remap table are used unchanged, and so are those whose table entry is
    // negative.
    if (g >= GRAPHIC_REMAP_ENTRIES) return g;
    const s16* table = graphic_remap_tables[(active_sprite_set == 2 || active_sprite_set == 3) ? 1 : 0];
    return table[g] >= 0 ? static_cast<u16>(table[g]) : g;
}

s32 get_anim_speed_for_turns(u16 graphic, s32 n) {
    // n comes from kind data (speeds, lifetimes): below 1 there is nothing to divide by.
    if (n < 1) return 0;
    // Frames are counted in 1/256 units: 8 frames over 16 turns give 8 * 256 / 16 = 128, half a
    // frame per turn.
    return (graphic_frame_count(graphic) & 0xFF) * 256 / n;
}

// ---- Thing queries ------------------------------------------------------------------

bool thing_move_keeps_subtiles(const Thing* thing, const MapPosition* from, const MapPosition* to) {
    // The table covers footprints 0..768; above it the same rule (the smallest
    // 206 + 256 k not below the footprint) is applied directly.
    const s32 f = thing->footprint;
    // For a footprint of 800 the rule gives 206 + 3 * 256 = 974, so h is 487. Moving x from 1000
    // to 1040 keeps the edges in subtiles 2 and 5; moving to 1060 puts the far edge at 1547, in
    // subtile 6, and the answer is false.
    const s32 size =
        f < CREATURE_FOOTPRINT_ENTRIES ? creature_footprint_table[f] : 206 + ((f - 206 + 255) / 256) * 256;
    const s32 h = size / 2;
    const s32 fx = from->x, tx = to->x, fy = from->y, ty = to->y;
    if (((fx - h) >> 8) != ((tx - h) >> 8) || ((fx + h) >> 8) != ((tx + h) >> 8)) return false;
    if (((fy - h) >> 8) != ((ty - h) >> 8) || ((fy + h) >> 8) != ((ty + h) >> 8)) return false;
    const s32 fz = static_cast<s16>(from->z), tz = static_cast<s16>(to->z);
    const s32 height = thing->height;
    // Bottom and top are compared separately, as a small climb can bring the top into a new
    // subtile while the bottom stays in the old one.
    return (fz >> 8) == (tz >> 8) && ((fz + height) >> 8) == ((tz + height) >> 8);
}

// ---- End of a level -----------------------------------------------------------------

namespace {

s32 player_number_of(const Player* player) {
    return static_cast<s32>(player - game.players);
}

bool is_local_player(const Player* player) {
    return player_number_of(player) == my_player_number;
}

bool is_network_game() {
    return (game.game_flags & GNF_NETWORK) != 0;
}

// The end-of-level points of a dungeon: its best attraction score, raised by 10 % a
// level number (doubled in a network game), halved when its player lost.
s32 end_of_level_points(s32 dungeon_number) {
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(dungeon_number));
    const u32 s = static_cast<u32>(dungeon->best_attraction_score);
    s32 p;
    if (is_network_game())
        p = static_cast<s32>(2u * s);
    else
        p = static_cast<s32>(s + static_cast<u32>(static_cast<s32>(u32{game.level_number} * 10u * s) / 100));
    if (dungeon_number >= 0 && dungeon_number < PLAYERS_COUNT &&
        game.players[dungeon_number].victory_state == VICTORY_LOST)
        p /= 2;
    return p;
}

} // namespace

void set_player_won(Player* player) {
    // The first outcome stands: a later win or loss for the same player does nothing, so points
    // and announcements are not repeated.
    if (player->victory_state != VICTORY_PLAYING) return;
    const s32 dungeon_number = player->player_number;
    // This compares dungeon numbers, whereas is_local_player compares slots in the player array.
    if (dungeon_number == player_get(my_player_number)->player_number) store_level_statistics();
    player->victory_state = VICTORY_WON;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(dungeon_number));
    dungeon->level_won = 1;
    dungeon->level_points = static_cast<u32>(end_of_level_points(dungeon_number));
    if (!is_network_game()) player->end_message_turn = game.GameTurn + 300;
    if (is_local_player(player)) {
        if (knight_is_imprisoned()) player->additional_flags |= PLAF_WON_KNIGHT_IMPRISONED;
        announce_play(106, 0, 1);
    }
}

void set_player_lost(Player* player) {
    if (player->victory_state != VICTORY_PLAYING) return;
    const s32 number = player_number_of(player);
    const s32 dungeon_number = player->player_number;
    if (dungeon_number == player_get(my_player_number)->player_number) store_level_statistics();
    // Must come before end_of_level_points, which halves the points when it finds this state.
    player->victory_state = VICTORY_LOST;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(dungeon_number));
    dungeon->level_points = static_cast<u32>(end_of_level_points(dungeon_number));
    if (is_local_player(player)) {
        announce_play(105, 0, 1);
        close_all_ingame_menus();
        // A creature chosen for transfer to a later level is dropped with the loss.
        game.transfer_creature_kind = 0;
        game.transfer_creature_level = 0;
    }
    // Empties the hand, then ends the running powers, so that the lost dungeon keeps no references
    // to things it held.
    for (int i = 0; i < 8; ++i) dungeon->hand_things[i] = 0;
    dungeon->hand_count = 0;
    if (dungeon->call_to_arms_active != 0) power_call_to_arms_cancel(dungeon_number);
    if (dungeon->sight_eye != 0) {
        thing_delete(thing_get(dungeon->sight_eye), 0);
        // Cleared after the deletion so that the dungeon does not keep the index of a thing that
        // is gone.
        dungeon->sight_eye = 0;
    }
    if (is_local_player(player)) set_tutorial_flash_button(0, 0);
    set_player_view_mode(player, 1);
    set_player_work_state(player, 1, 0);
    if (!is_network_game())
        player->end_message_turn = game.GameTurn + 300;
    else
        reveal_map_to_player(number);
    if (dungeon->dungeon_flags & DGF_COMPUTER_ASSIST) dungeon_toggle_computer_assist(dungeon_number);
}

void level_end_won(Player* player) {
    if (!is_local_player(player)) return;
    if (is_network_game()) {
        ZtNetwork_Stop();
    } else {
        // A bonus level leaves continue_level where it was, so the next selected level is the one
        // the player had already reached. An ordinary level moves it on by one.
        if (!is_bonus_level(game.level_number))
            game.continue_level = static_cast<u8>(game.continue_level + 1);
        game.selected_level = game.continue_level;
    }
    quit_level = 1;
}

// continue_level is not touched, so a loss costs no progress.
void level_end_lost(Player* player) {
    if (!is_local_player(player)) return;
    if (is_network_game()) ZtNetwork_Stop();
    quit_level = 1;
}

// ---- Thing-free queries -------------------------------------------------------------

bool positions_equal(const MapPosition* a, const MapPosition* b) {
    return a->x == b->x && a->y == b->y && a->z == b->z;
}

// ---- Paths and errors ---------------------------------------------------------------

namespace {

// One buffer serves all calls to join_path, so a result holds until the next call and must be
// copied to be kept longer.
char join_buffer[JOIN_PATH_SIZE];

char last_report[256];
u32 report_count;
std::FILE* report_log;

} // namespace

// Joins the texts as they are, without adding a separator; null counts as empty text.
const char* join_path(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    // Bounded: the two lengths are measured first and the join is written only when it
    // fits the buffer with its terminating zero; otherwise nothing is copied and the
    // result is the empty text. A cut-off path could name another file, so it is never
    // handed out.
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    // The comparison is >= because the terminating zero needs a byte of its own.
    if (la + lb >= sizeof join_buffer) {
        join_buffer[0] = 0;
        report_error("tools", __LINE__, "Path too long: %zu characters", la + lb);
        return join_buffer;
    }
    // a or b may be the buffer itself (a previous result): move, don't copy.
    std::memmove(join_buffer + la, b, lb);
    join_buffer[la + lb] = 0;
    // The first part goes in last. With "ab" and a buffer holding "cd", "cd" first moves to offset
    // 2 and "ab" then fills the start; the other order would overwrite "cd" before it was moved.
    std::memmove(join_buffer, a, la);
    return join_buffer;
}

s32 report_error(const char* module, s32 line, const char* format, ...) {
    // The release configuration shows and records nothing; the last report is kept in
    // memory (bounded to its buffer) so that tests and a debugger can read it.
    const int n = std::snprintf(last_report, sizeof last_report, "%s:%d: ", module ? module : "?", line);
    // snprintf returns the length it wanted, so a value at or past the buffer size means the
    // prefix was cut and leaves no room for the message. A null format leaves just the prefix.
    if (n >= 0 && static_cast<size_t>(n) < sizeof last_report && format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(last_report + n, sizeof last_report - static_cast<size_t>(n), format, args);
        va_end(args);
    }
    ++report_count;
    if (report_log) {
        std::fprintf(report_log, "%s\n", last_report);
        // Flushed after each report so that the line reaches the file even if the program stops
        // soon after.
        std::fflush(report_log);
    }
    return 1;
}

// Closes the previous log first. A null or empty path turns logging off, and so does a file that
// cannot be opened; otherwise new lines are added after the existing ones.
void report_error_log_to(const char* path) {
    if (report_log) std::fclose(report_log);
    report_log = path && *path ? std::fopen(path, "a") : nullptr;
}

void after_error_hook() {}

// Points to the live buffer, so the text changes with the next report or reset.
const char* report_error_last() {
    return last_report;
}
u32 report_error_count() {
    return report_count;
}
// Clears the text and the count but leaves an open log file open.
void report_error_reset() {
    last_report[0] = 0;
    report_count = 0;
}
