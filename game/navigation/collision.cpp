/*
 * Decides where a thing may be on the map and what it touches there, working on squares of
 * subtiles with a floor and a ceiling. Wall tests ask whether a thing's square fits at a point;
 * step tests build on them and let a walker climb up to 256 units. The axis functions run either
 * test on parts of a move and give a mask, which the slide, stop and bounce functions use to
 * correct the proposed position or the velocity. Thing searches walk the subtile lists, pass
 * candidates through a filter and then compare boxes. Proposed positions are signed, so a move
 * past the map's edge can be seen before it is narrowed to map coordinates.
 */
#include "game/navigation/collision.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/fabric/door.h"

namespace {

constexpr s32 MAP_UNITS = MAP_SUBTILES * SUBTILE_UNITS; // 65536: first unit past the map

// The object model of a dungeon heart.
constexpr s32 HEART_OBJECT_MODEL = 5;
// The longest subtile thing list a search walks (more than the things that exist).
constexpr u32 SUBTILE_LIST_GUARD = THINGS_COUNT;

struct FloorCeiling {
    s32 floor;   // map units
    s32 ceiling; // map units
};

FloorCeiling subtile_floor_ceiling(s32 sx, s32 sy) {
    const MapElement* e = map_element_at(sx, sy);
    // Heights are counted in cubes of 256 units: a column 3 cubes high gives a floor at 768.
    return FloorCeiling{column_height_bits(*map_element_column(e)) * 256,
                        subtile_ceiling_cubes(sx, sy) * 256};
}

// The map test over the subtiles x0..x1, y0..y1 (subtile coordinates, inclusive) for a
// thing from z to z + height. Subtiles off the map are solid.
int square_in_wall(s32 x0, s32 y0, s32 x1, s32 y1, s32 z, s32 height) {
    if (x0 < 0 || y0 < 0 || x1 >= MAP_SUBTILES || y1 >= MAP_SUBTILES) return 1;
    for (s32 sy = y0; sy <= y1; ++sy) {
        for (s32 sx = x0; sx <= x1; ++sx) {
            if (map_element_at(sx, sy)->flags & MAPFL_SOLID) return 1;
            const FloorCeiling fc = subtile_floor_ceiling(sx, sy);
            // Touching is allowed on both sides. With a floor at 512, a ceiling at 1280 and a
            // height of 300, z may run from 512 to 980; 981 puts the top into the ceiling.
            if (fc.floor > z || fc.ceiling < z + height) return 1;
        }
    }
    return 0;
}

int in_wall_with_half(const Thing* thing, const MovePosition& p, s32 half) {
    // Arithmetic shift: a square reaching below 0 reaches subtile -1, which is off the map.
    return square_in_wall((p.x - half) >> 8, (p.y - half) >> 8, (p.x + half) >> 8, (p.y + half) >> 8, p.z,
                          thing->height);
}

// The half side of the creature-size square (the footprint table for every class).
s32 table_half(const Thing* thing) {
    // A footprint past the end of the table uses the last entry.
    const s32 f = std::min<s32>(thing->footprint, CREATURE_FOOTPRINT_ENTRIES - 1);
    return creature_footprint_table[f] / 2;
}

// The step test at one point p, the walker standing at its current position.
int step_blocked_at(const Thing* thing, const MovePosition& p) {
    // A point where the thing already fits needs no climb. The tests below only decide whether a
    // wall hit is really a floor low enough to step onto.
    if (!thing_in_wall_at(thing, &p)) return 0;
    // A square reaching past the map's edge cannot stand there (a z below 0 is a fall).
    const s32 half = thing_collision_half(thing);
    // This must come before map_position, which would clamp an outside point onto the edge and
    // test the wrong place.
    if (p.x - half < 0 || p.y - half < 0 || p.x + half >= MAP_UNITS || p.y + half >= MAP_UNITS) return 1;
    const s32 z = thing->position.z;
    MapPosition at = map_position(p);
    // Above the highest floor there: a wall or a ceiling, not a rise of the floor.
    if (z > get_footprint_floor_height(thing, &at)) return 1;
    at.z = 0xFFFF; // asks whether the thing fits there at all
    const s32 stand = get_thing_floor_height_at(thing, &at);
    if (stand == 0xFFFF) return 1;
    // A rise of exactly 256 passes: from z 512 the walker may stand at 768 but not at 769.
    return stand > z + 256 ? 1 : 0;
}

// The first point beyond the edge of the subtile of `from` along an axis.
s32 beyond_edge(s32 from, s32 delta) {
    // From 600, in the subtile 512 to 767, moving up gives 768 and moving down gives 511. A delta
    // of 0 counts as down, so callers pass an axis that really moves.
    return delta > 0 ? ((from >> 8) + 1) * 256 : (from & ~0xFF) - 1;
}

// Puts the thing at p standing on its floor there (only its position; no relink).
void stand_at(Thing* thing, const MovePosition& p) {
    // Overwrites the real position, so the caller must save it first and put it back.
    MapPosition at = map_position(p);
    at.z = static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(thing, &at), 0, 0xFFFF));
    thing->position = at;
}

// Stops the leading edge one unit short of a boundary going up, or on it going down. With half
// 128, a move from 600 to 700 has its edge at 828, so it ends at 639 with the edge at 767. A move
// from 450 to 350 ends at 384 with the edge at 256.
s32 slide_coordinate(s32 old_value, s32 new_value, s32 half) {
    if (new_value == old_value) return new_value;
    if (new_value > old_value) return ((new_value + half) & ~0xFF) - 1 - half;
    return ((new_value - half) & ~0xFF) + 256 + half;
}

s16 reflect(s16 v, u8 factor) {
    // A factor of 128 turns the speed round in full and 64 halves it: 100 becomes -50.
    return static_cast<s16>(-(static_cast<s32>(v) * factor) / 128);
}
s16 damp(s16 v, u8 decay) {
    // A decay of 0 keeps the speed; 64 turns 100 into 75.
    return static_cast<s16>(static_cast<s32>(v) * (256 - decay) / 256);
}

// Tries each axis alone from the current position, then checks what the single tests cannot see.
// If no axis is blocked alone but the whole move is, as at a corner, all axes are reported. If one
// is blocked, the other two are tried together and all are reported when that fails. With two or
// more blocked, the mask is returned as it is.
template <class Test> u8 blocked_axes(const Thing* thing, const MovePosition& n, Test test) {
    const MovePosition o = move_position(thing->position);
    u8 mask = 0;
    if (test(MovePosition{n.x, o.y, o.z})) mask |= AXIS_X;
    if (test(MovePosition{o.x, n.y, o.z})) mask |= AXIS_Y;
    if (test(MovePosition{o.x, o.y, n.z})) mask |= AXIS_Z;
    switch (mask) {
        case 0: return test(n) ? AXIS_ALL : 0;
        case AXIS_X: return test(MovePosition{o.x, n.y, n.z}) ? AXIS_ALL : AXIS_X;
        case AXIS_Y: return test(MovePosition{n.x, o.y, n.z}) ? AXIS_ALL : AXIS_Y;
        case AXIS_Z: return test(MovePosition{n.x, n.y, o.z}) ? AXIS_ALL : AXIS_Z;
        default: return mask;
    }
}

const Thing* shooter_of(const Thing* mover) {
    // A parent of 0, one outside the table or the mover's own index means there is no shooter, and
    // the filters then get null.
    const u16 parent = mover->parent;
    if (parent == 0 || parent >= THINGS_COUNT || parent == mover->index) return nullptr;
    return thing_get(parent);
}

Thing* colliding_in_range(const Thing* mover, const MapPosition* pos, s32 half, ThingFilter filter, s32 p1,
                          s32 p2) {
    // The range is clamped to the map, so a square hanging over the edge still searches the
    // subtiles inside it. The first hit in row order is returned, which need not be the nearest.
    const s32 x0 = std::clamp<s32>((pos->x - half) >> 8, 0, MAP_SUBTILES - 1);
    const s32 y0 = std::clamp<s32>((pos->y - half) >> 8, 0, MAP_SUBTILES - 1);
    const s32 x1 = std::clamp<s32>((pos->x + half) >> 8, 0, MAP_SUBTILES - 1);
    const s32 y1 = std::clamp<s32>((pos->y + half) >> 8, 0, MAP_SUBTILES - 1);
    for (s32 y = y0; y <= y1; ++y)
        for (s32 x = x0; x <= x1; ++x)
            if (Thing* hit = find_colliding_thing_on_subtile(mover, pos, x, y, filter, p1, p2)) return hit;
    return nullptr;
}

} // namespace

// Clamps instead of letting the value wrap: -1 becomes 0, where a plain cast would give 65535 on
// the far side of the map.
MapPosition map_position(const MovePosition& p) {
    return MapPosition{static_cast<u16>(std::clamp<s32>(p.x, 0, 0xFFFF)),
                       static_cast<u16>(std::clamp<s32>(p.y, 0, 0xFFFF)),
                       static_cast<u16>(std::clamp<s32>(p.z, 0, 0xFFFF))};
}

bool move_position_on_map(const MovePosition& p) {
    return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < MAP_UNITS && p.y < MAP_UNITS && p.z <= 0xFFFF;
}

s32 thing_collision_half(const Thing* thing) {
    return thing_footprint(thing) / 2;
}

// ---- Map tests ----------------------------------------------------------------------

int thing_in_wall_at(const Thing* thing, const MovePosition* pos) {
    return in_wall_with_half(thing, *pos, thing_collision_half(thing));
}

// Widens the position to signed values, so that taking off the half width can go below 0 and be
// found off the map.
int thing_in_wall_at(const Thing* thing, const MapPosition* pos) {
    const MovePosition p = move_position(*pos);
    return thing_in_wall_at(thing, &p);
}

int thing_in_wall_at_radius(const Thing* thing, const MovePosition* pos, s32 half_width) {
    return in_wall_with_half(thing, *pos, half_width);
}

int thing_in_wall_at_radius(const Thing* thing, const MapPosition* pos, s32 half_width) {
    const MovePosition p = move_position(*pos);
    return in_wall_with_half(thing, p, half_width);
}

int map_position_is_solid(const MapPosition* pos) {
    u32 floor = 0, ceiling = 0;
    get_floor_and_ceiling_at(pos, &floor, &ceiling);
    // Compares whole cubes at a single point, with no regard to a thing's size. With floor 2 and
    // ceiling 5, levels 2 to 4 are open, which is z 512 to 1279.
    const u32 level = pos->z >> 8;
    return level >= ceiling || level < floor ? 1 : 0;
}

int map_position_is_solid_or_door(const MapPosition* pos, const Thing* door) {
    const Thing* here = find_door_at(pos->x >> 8, pos->y >> 8);
    // A door at the subtile settles the answer before the map is looked at: the given door is open
    // to the caller and any other door is solid.
    if (!thing_is_invalid(here)) return here == door ? 0 : 1;
    return map_position_is_solid(pos);
}

int thing_touching_floor(const Thing* thing) {
    return thing->position.z == thing->floor_height;
}

// Returns the first blocking subtile in row order as y * MAP_SUBTILES + x, or -1 when there is
// none. Heights play no part here, only flags, slab kind, owners and doors.
s32 thing_first_blocking_subtile(const Thing* thing, const MapPosition* pos, u8 mask, u8 owner_bits) {
    const s32 half = table_half(thing);
    const s32 x0 = std::clamp<s32>((pos->x - half) >> 8, 0, MAP_SUBTILES - 1);
    const s32 y0 = std::clamp<s32>((pos->y - half) >> 8, 0, MAP_SUBTILES - 1);
    const s32 x1 = std::clamp<s32>((pos->x + half) >> 8, 0, MAP_SUBTILES - 1);
    const s32 y1 = std::clamp<s32>((pos->y + half) >> 8, 0, MAP_SUBTILES - 1);
    for (s32 y = y0; y <= y1; ++y) {
        for (s32 x = x0; x <= x1; ++x) {
            const u8 flags = map_element_at(x, y)->flags;
            const SlabMapEntry* slab = slab_map_entry(subtile_to_slab[x], subtile_to_slab[y]);
            // A slab of kind 0 goes on to the tests below even when none of the masked flags is
            // set.
            if (!(flags & mask) && slab->kind != 0) continue;
            // Walls of chosen owners are ignored: owner 2 is let through when owner_bits has the
            // value 4 set.
            if ((flags & mask & MAPFL_WALL) && (owner_bits & (1u << (slab->owner & 0x07)))) continue;
            if (flags & MAPFL_DOOR) {
                // A door opens for its owner's creatures while unlocked.
                if (door_lets_owner_through(find_door_at(x, y), thing->owner)) continue;
            }
            return y * MAP_SUBTILES + x;
        }
    }
    return -1;
}

// ---- Walk tests ---------------------------------------------------------------------

int crosses_x_edge_first(const MovePosition* from, const MovePosition* to) {
    const s64 dx = to->x - from->x, dy = to->y - from->y;
    // fx and fy are the distances to the edge ahead on each axis. Comparing fx / |dx| with fy /
    // |dy| by cross products avoids dividing by 0 and rounding. From (200,100) to (300,200) they
    // are 55 and 155, and 15500 > 5500 means x comes first.
    const s64 fx = dx >= 0 ? 255 - (from->x & 0xFF) : (from->x & 0xFF);
    const s64 fy = dy >= 0 ? 255 - (from->y & 0xFF) : (from->y & 0xFF);
    return std::llabs(fy * dx) > std::llabs(dy * fx) ? 1 : 0;
}

int crosses_y_edge_first(const MovePosition* from, const MovePosition* to) {
    const s64 dx = to->x - from->x, dy = to->y - from->y;
    const s64 fx = dx >= 0 ? 255 - (from->x & 0xFF) : (from->x & 0xFF);
    const s64 fy = dy >= 0 ? 255 - (from->y & 0xFF) : (from->y & 0xFF);
    // The comparison is strict here as in the x version, so a line through the exact corner gives
    // 0 from both; thing_step_blocked relies on that to spot the case.
    return std::llabs(dy * fx) > std::llabs(dx * fy) ? 1 : 0;
}

// Walks a diagonal step through the subtiles it crosses, so a wall or a high floor cut at the
// corner is not missed. The thing is moved for a moment along the way and put back before the
// return.
int thing_step_blocked(Thing* thing, const MovePosition* pos) {
    const MapPosition start = thing->position;
    const MovePosition a = move_position(start);
    const MovePosition& b = *pos;
    if ((a.x >> 8) == (b.x >> 8) || (a.y >> 8) == (b.y >> 8)) return step_blocked_at(thing, b);
    const s32 dx = b.x - a.x, dy = b.y - a.y;
    const bool x_first = crosses_x_edge_first(&a, &b) != 0;
    // Neither edge comes first, so the line passes through the corner itself and there is no
    // subtile in between to test.
    if (!x_first && !crosses_y_edge_first(&a, &b)) return step_blocked_at(thing, b);
    // Each point is measured along the line from the start, so rounding never adds up.
    auto across_x = [&](s32 z) {
        // The division by dx is sound because this is reached only when the subtile changes on
        // both axes. From (200,100) to (300,300), x 256 is crossed at y 100 + 56 * 200 / 100 =
        // 212; the next crossing is (278,256).
        const s32 x = beyond_edge(a.x, dx);
        return MovePosition{x, a.y + static_cast<s32>(s64{x - a.x} * dy / dx), z};
    };
    auto across_y = [&](s32 from_y, s32 z) {
        const s32 y = beyond_edge(from_y, dy);
        return MovePosition{a.x + static_cast<s32>(s64{y - a.y} * dx / dy), y, z};
    };
    int blocked = 0;
    const MovePosition p1 = x_first ? across_x(a.z) : across_y(a.y, a.z);
    if (step_blocked_at(thing, p1)) {
        blocked = 1;
    } else {
        // Standing at the first point gives the next test its new height, so each rise is measured
        // from the floor just reached, not from the start.
        stand_at(thing, p1);
        MovePosition p2;
        if (x_first) {
            p2 = across_y(p1.y, thing->position.z);
        } else {
            const s32 x = beyond_edge(p1.x, dx);
            p2 = MovePosition{x, a.y + static_cast<s32>(s64{x - a.x} * dy / dx), thing->position.z};
        }
        if (step_blocked_at(thing, p2)) {
            blocked = 1;
        } else {
            stand_at(thing, p2);
            blocked = step_blocked_at(thing, b);
        }
    }
    // Reached on the blocked and the free paths alike, so a test never leaves the thing displaced.
    thing->position = start;
    return blocked;
}

// Tests the end point alone, without the subtiles crossed on the way, and so never has to move the
// thing.
int thing_step_point_blocked(const Thing* thing, const MovePosition* pos) {
    return step_blocked_at(thing, *pos);
}

int thing_step_blocked(Thing* thing, const MapPosition* pos) {
    const MovePosition p = move_position(*pos);
    return thing_step_blocked(thing, &p);
}

// ---- Blocked axes, sliding and bouncing ---------------------------------------------

u8 thing_blocked_axes(const Thing* thing, const MovePosition* proposed) {
    return blocked_axes(thing, *proposed,
                        [thing](const MovePosition& p) { return thing_in_wall_at(thing, &p); });
}

// Takes a changeable thing because the step test moves it and restores it. Low rises pass here
// that thing_blocked_axes would report as walls.
u8 thing_step_blocked_axes(Thing* thing, const MovePosition* proposed) {
    return blocked_axes(thing, *proposed,
                        [thing](const MovePosition& p) { return thing_step_blocked(thing, &p); });
}

void thing_slide_against_walls(const Thing* thing, MovePosition* proposed, u8 mask) {
    const s32 half = table_half(thing);
    if (mask & AXIS_X) proposed->x = slide_coordinate(thing->position.x, proposed->x, half);
    if (mask & AXIS_Y) proposed->y = slide_coordinate(thing->position.y, proposed->y, half);
    // Height comes last because it looks up the ceiling at the proposed x and y, which the lines
    // above may just have changed.
    if (mask & AXIS_Z) proposed->z = thing_slide_height(thing, proposed);
}

s32 thing_slide_height(const Thing* thing, const MovePosition* proposed) {
    const MapPosition at = map_position(*proposed);
    const s32 ceiling = get_footprint_ceiling_height(thing, &at);
    const s32 height = thing->height;
    const s32 old_z = thing->position.z, z = proposed->z;
    // Keeps the top one unit under the ceiling: with a ceiling of 1280 and a height of 300, any z
    // from 979 up becomes 979.
    if (z + height >= ceiling - 1) return ceiling - height - 1;
    if (z == old_z) return z;
    // Going up, the top stops one unit below a cube boundary: from 460 to 480 with height 300 the
    // top would be 780, so z becomes 467. Going down, z lands on top of the cube it entered: 500
    // becomes 512.
    if (z > old_z) return ((z + height) & ~0xFF) - 1 - height;
    return (z & ~0xFF) + 256;
}

void thing_stop_on_blocked_axes(Thing* thing, u8 mask) {
    if (mask & AXIS_X) thing->base_velocity.x = 0;
    if (mask & AXIS_Y) thing->base_velocity.y = 0;
    if (mask & AXIS_Z) thing->base_velocity.z = 0;
}

// Each blocked axis keeps its current coordinate and has its speed turned round; the free axes
// keep their proposed coordinate. The position is not applied here, only prepared in proposed.
void thing_bounce_off_walls(Thing* thing, MovePosition* proposed, u8 mask) {
    Vector3& v = thing->base_velocity;
    const u8 bounce = thing->bounce_factor, decay = thing->floor_decay;
    if (mask & AXIS_X) {
        proposed->x = thing->position.x;
        v.x = reflect(v.x, bounce);
    }
    if (mask & AXIS_Y) {
        proposed->y = thing->position.y;
        v.y = reflect(v.y, bounce);
    }
    if (mask & AXIS_Z) {
        proposed->z = thing->position.z;
        v.z = reflect(v.z, bounce);
    }
    // The free axes damped by the floor: all of them after a bounce on one axis, x after
    // a bounce on y and z; a bounce on x and y or on x and z leaves the free axis alone.
    switch (mask) {
        case AXIS_X:
            v.y = damp(v.y, decay);
            v.z = damp(v.z, decay);
            break;
        case AXIS_Y:
            v.x = damp(v.x, decay);
            v.z = damp(v.z, decay);
            break;
        case AXIS_Z:
            v.x = damp(v.x, decay);
            v.y = damp(v.y, decay);
            break;
        case AXIS_Y | AXIS_Z: v.x = damp(v.x, decay); break;
        // Also taken for an empty mask, and for all three axes, where no free one is left to damp.
        default: break;
    }
}

// ---- Things against things ----------------------------------------------------------

int things_overlap(const Thing* a, const MapPosition* pos, const Thing* b) {
    // Things with the same parent value never overlap, wherever they are.
    if (a->parent == b->parent) return 0;
    // Touching is not overlapping: widths of 100 and 60 give 80, so centres 79 apart overlap and
    // 80 apart do not.
    const s32 w = a->collision_width / 2 + b->collision_width / 2;
    if (std::abs(static_cast<s32>(pos->x) - b->position.x) >= w) return 0;
    if (std::abs(static_cast<s32>(pos->y) - b->position.y) >= w) return 0;
    const s32 ha = a->collision_height / 2, hb = b->collision_height / 2;
    // z is a thing's lower end, so half the height is added to compare centres. Heights 200 at z 0
    // and 100 at z 150 have centres 100 apart, less than 150, and overlap.
    const s32 dz = (static_cast<s32>(pos->z) + ha) - (static_cast<s32>(b->position.z) + hb);
    return std::abs(dz) < ha + hb ? 1 : 0;
}

Thing* find_colliding_thing_on_subtile(const Thing* mover, const MapPosition* pos, s32 stl_x, s32 stl_y,
                                       ThingFilter filter, s32 p1, s32 p2) {
    const Thing* shooter = shooter_of(mover);
    u16 n = mapwho_first_thing(stl_x, stl_y);
    // The count ends the walk even if the list links back on itself.
    for (u32 guard = 0; n != 0 && guard < SUBTILE_LIST_GUARD; ++guard) {
        Thing* candidate = thing_get(n);
        // The link is read before the candidate is judged, so skipping the mover still moves on
        // through the list.
        n = candidate->next_on_subtile;
        if (candidate == mover) continue;
        // The overlap is taken at pos, which may be a place the mover has not reached yet, not at
        // its stored position.
        if (filter(candidate, shooter, p1, p2) && things_overlap(mover, pos, candidate)) return candidate;
    }
    return nullptr;
}

Thing* find_colliding_thing_near(const Thing* mover, const MapPosition* pos, ThingFilter filter, s32 p1,
                                 s32 p2) {
    // Things are listed by the subtile they stand on, so the search reaches 384 units each way:
    // around x 1000 it covers 616 to 1384, subtiles 2 to 5.
    return colliding_in_range(mover, pos, 384, filter, p1, p2);
}

// size is the full side of the square searched. It picks the subtiles only; a hit still needs the
// two boxes to overlap.
Thing* find_colliding_thing_in_square(const Thing* mover, const MapPosition* pos, s32 size,
                                      ThingFilter filter, s32 p1, s32 p2) {
    return colliding_in_range(mover, pos, size / 2, filter, p1, p2);
}

Thing* find_colliding_same_kind(const Thing* mover, const MapPosition* pos) {
    return find_colliding_thing_near(mover, pos, thing_filter_class_model, mover->thing_class, mover->model);
}

int thing_filter_class_model(const Thing* candidate, const Thing* /*shooter*/, s32 thing_class, s32 model) {
    // A negative class or model matches any, so a caller can filter on one of them or on neither.
    if (thing_class >= 0 && candidate->thing_class != thing_class) return 0;
    if (model >= 0 && candidate->model != model) return 0;
    return 1;
}

int thing_filter_enemy_heart(const Thing* candidate, const Thing* shooter, s32 /*p1*/, s32 /*p2*/) {
    if (candidate->thing_class != TCls_Object || candidate->model != HEART_OBJECT_MODEL) return 0;
    // With no shooter any heart matches; otherwise a heart of the shooter's own owner is passed
    // over.
    return shooter == nullptr || candidate->owner != shooter->owner ? 1 : 0;
}
