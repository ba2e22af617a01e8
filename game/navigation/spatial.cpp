#include "game/navigation/spatial.h"

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/update.h"
#include "game/fabric/door.h"
#include "game/fabric/room.h"
#include "game/navigation/routes.h"
#include "library/general/maths.h"
#include <cstdlib>

namespace {

// The door bit of the slab-kind attributes; the animating door slabs (two orientations
// of each door kind) carry it too, though they lie past the static table.
constexpr u8 SPATIAL_SLAB_ATTR_DOOR = 0x40;
constexpr s32 SPATIAL_FIRST_DOOR_SLAB = 42;
constexpr s32 SPATIAL_LAST_DOOR_SLAB = 49;

s32 manhattan(s32 x, s32 y, const MapPosition& p) {
    return std::abs(x - static_cast<s32>(p.x)) + std::abs(y - static_cast<s32>(p.y));
}

bool kind_matches(const Thing* thing, s32 thing_class, s32 model) {
    return (thing_class == -1 || thing->thing_class == thing_class) && (model == -1 || thing->model == model);
}

// Held in a hand or taken off the map: never chosen by the ordinary searches.
bool thing_set_aside(const Thing* thing) {
    return (thing->in_use_flags & TF_IN_HAND) != 0 || (thing->motion_flags & TMF_OFF_MAP) != 0;
}

bool slab_kind_is_door(s32 kind) {
    return (slab_kind_attributes(kind) & SPATIAL_SLAB_ATTR_DOOR) != 0 ||
           (kind >= SPATIAL_FIRST_DOOR_SLAB && kind <= SPATIAL_LAST_DOOR_SLAB);
}

// The walkable-ground attribute; of the animating kinds past the table, bridges and guard
// posts are ground.
bool slab_kind_is_ground(s32 kind) {
    if (kind >= 0 && kind < SLAB_KINDS_STATIC) return slab_kind_info[kind].ground != 0;
    return kind == SlK_BRIDGE || kind == SlK_GUARDPOST;
}

// Slab-walk positions are slab-centre subtiles; a step is 3 subtiles along one axis.
struct SlabPoint {
    s32 x;
    s32 y;
};
bool operator==(SlabPoint a, SlabPoint b) {
    return a.x == b.x && a.y == b.y;
}

SlabPoint slab_centre_of(s32 stl_x, s32 stl_y) {
    return SlabPoint{stl_x / SLAB_SUBTILES * SLAB_SUBTILES + 1, stl_y / SLAB_SUBTILES * SLAB_SUBTILES + 1};
}
SlabPoint slab_step(SlabPoint p, s32 direction) {
    return SlabPoint{p.x + SLAB_SUBTILES * map_sides[direction][0],
                     p.y + SLAB_SUBTILES * map_sides[direction][1]};
}
// The axis direction (0 north, 1 east, 2 south, 3 west) nearest the bearing to the point.
s32 direction_toward(SlabPoint from, SlabPoint to) {
    const s32 angle = ZtArcTan(to.x - from.x, to.y - from.y);
    return ((angle + 256) % ANGLE_FULL_TURN) / 512;
}
s32 slab_distance(SlabPoint a, SlabPoint b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}
bool point_walkable(const Thing* creature, SlabPoint p) {
    return slab_walkable_for(creature, p.x, p.y);
}

// One walker of the obstacle following.
struct Walker {
    SlabPoint at;
    s32 heading;
    s32 threshold;
    bool closed_in; // has stepped toward the target during this following
};

enum class WalkerMove { MOVED, DONE };

// One cycle of a walker; `turn` is 1 for the walker that turns clockwise first from
// heading + 3, 3 for the mirrored one that starts from heading + 1.
WalkerMove walker_cycle(const Thing* creature, Walker& w, SlabPoint dest, s32 turn) {
    const s32 toward = direction_toward(w.at, dest);
    const SlabPoint next = slab_step(w.at, toward);
    if (slab_distance(w.at, dest) <= w.threshold && point_walkable(creature, next)) {
        w.at = next;
        w.threshold = slab_distance(next, dest);
        w.closed_in = true;
        return WalkerMove::MOVED;
    }
    if (w.closed_in) return WalkerMove::DONE;
    s32 h = (w.heading + 4 - turn) % 4;
    for (s32 i = 0; i < 4; ++i, h = (h + turn) % 4) {
        const SlabPoint p = slab_step(w.at, h);
        if (point_walkable(creature, p)) {
            w.at = p;
            w.heading = h;
            break;
        }
    }
    return WalkerMove::MOVED;
}

enum class FollowEnd { RAN_OUT, REACHED, HANDED_BACK };

struct FollowResult {
    FollowEnd end;
    s32 used;
    SlabPoint at;
};

// Two walkers go round the obstacle in opposite senses from the last walkable slab until
// one stands on the target, one has closed in on it and is blocked again, or the budget
// is spent.
FollowResult follow_obstacle(const Thing* creature, SlabPoint from, SlabPoint dest, s32 direction,
                             s32 budget) {
    const s32 threshold = slab_distance(from, dest) - 1;
    Walker left{from, (direction + 1) % 4, threshold, false};
    Walker right{from, (direction + 3) % 4, threshold, false};
    for (s32 completed = 0;; ++completed) {
        if (budget == 0) return FollowResult{FollowEnd::RAN_OUT, completed, from};
        --budget;
        if (walker_cycle(creature, left, dest, 1) == WalkerMove::DONE)
            return FollowResult{FollowEnd::HANDED_BACK, completed, left.at};
        if (!(left.at == dest) && walker_cycle(creature, right, dest, 3) == WalkerMove::DONE)
            return FollowResult{FollowEnd::HANDED_BACK, completed, right.at};
        if (left.at == dest || right.at == dest) return FollowResult{FollowEnd::REACHED, completed, dest};
    }
}

} // namespace

Thing* find_nearest_thing_of_class(s32 x, s32 y, s32 thing_class, s32 model) {
    Thing* best = nullptr;
    s32 best_distance = 0;
    auto consider = [&](Thing* t) {
        if (thing_set_aside(t)) return;
        const s32 d = manhattan(x, y, t->position);
        if (best == nullptr || d < best_distance) {
            best = t;
            best_distance = d;
        }
    };
    if (thing_class == TCls_Creature && model == -1) {
        // Bounded by the table's size, so a damaged list cannot hold the search.
        s32 n = game.thing_class_lists[TngList_Creatures].first;
        for (s32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
            Thing* t = thing_get(static_cast<u32>(n));
            consider(t);
            n = t->next_of_class;
        }
        return best;
    }
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && kind_matches(t, thing_class, model)) consider(t);
    }
    return best;
}

Thing* find_nearest_thing_of_class_excluding(s32 x, s32 y, s32 thing_class, s32 model,
                                             const Thing* excluded) {
    Thing* best = nullptr;
    s32 best_distance = 0;
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        Thing* t = thing_get(n);
        if (t == excluded || !(t->in_use_flags & TF_IN_USE) || !kind_matches(t, thing_class, model) ||
            thing_set_aside(t))
            continue;
        const s32 d = manhattan(x, y, t->position);
        if (best == nullptr || d < best_distance) {
            best = t;
            best_distance = d;
        }
    }
    return best;
}

// Things held in a hand or off the map count here too; a free record is no thing.
Thing* find_nearest_thing_within(s32 x, s32 y, s32 thing_class, s32 model, s32 max_distance) {
    Thing* best = nullptr;
    s32 best_distance = 0;
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        Thing* t = thing_get(n);
        if (!(t->in_use_flags & TF_IN_USE) || !kind_matches(t, thing_class, model)) continue;
        const s32 d = manhattan(x, y, t->position);
        if (best == nullptr || d < best_distance) {
            best = t;
            best_distance = d;
        }
    }
    return best != nullptr && best_distance <= max_distance ? best : nullptr;
}

ActionPoint* find_nearest_action_point(s32 x, s32 y) {
    ActionPoint* best = nullptr;
    s32 best_distance = 0;
    for (s32 i = 1; i < ACTION_POINTS_COUNT; ++i) {
        ActionPoint* ap = &game.action_points[i];
        if (!(ap->flags & APF_IN_USE)) continue;
        const s32 d = std::abs(x - static_cast<s32>(ap->x)) + std::abs(y - static_cast<s32>(ap->y));
        if (best == nullptr || d < best_distance) {
            best = ap;
            best_distance = d;
        }
    }
    return best;
}

Thing* room_find_reachable_gold_hoard(Thing* creature, Room* room) {
    const s32 count = room->slab_count;
    if (count == 0) return nullptr;
    s32 n = static_cast<s32>(game_random(static_cast<u32>(count)));
    Thing* answer = nullptr;
    s32 slab = room->first_slab;
    for (s32 i = 0; i < count && slab > 0 && slab < MAP_SLABS * MAP_SLABS; ++i) {
        const s32 cx = SLAB_SUBTILES * (slab % MAP_SLABS) + 1, cy = SLAB_SUBTILES * (slab / MAP_SLABS) + 1;
        Thing* hoard = gold_hoard_find_at(cx, cy);
        if (!thing_is_invalid(hoard) && creature_setup_route(creature, &hoard->position, 0)) {
            answer = hoard;
            if (--n == 0) break;
        }
        slab = game.SlabMap[slab].next_in_room;
    }
    return answer;
}

bool slab_walkable_for(const Thing* creature, s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return false;
    const s32 sx = subtile_to_slab[stl_x], sy = subtile_to_slab[stl_y];
    if (!slab_is_on_map(sx, sy)) return false;
    const s32 kind = slab_map_entry(sx, sy)->kind;
    if (slab_kind_is_door(kind)) {
        return door_lets_owner_through(find_door_at(sx * SLAB_SUBTILES + 1, sy * SLAB_SUBTILES + 1),
                                       creature->owner);
    }
    if (slab_kind_is_ground(kind)) return true;
    return kind == SlK_LAVA && creature_stat_u8(creature->model, CREATURE_STATS_LAVA_DAMAGE) == 0;
}

s32 slab_walk_steps_to(const Thing* creature, const MapPosition* position, s32 max_steps) {
    SlabPoint cur = slab_centre_of(creature->position.x >> 8, creature->position.y >> 8);
    const SlabPoint dest = slab_centre_of(position->x >> 8, position->y >> 8);
    SlabPoint prev = cur;
    s32 steps = 0;
    while (steps < max_steps) {
        if (cur == dest) return steps + 1;
        const s32 d = direction_toward(cur, dest);
        if (point_walkable(creature, cur)) {
            prev = cur;
            cur = slab_step(cur, d);
        } else {
            const FollowResult r = follow_obstacle(creature, prev, dest, d, max_steps - steps);
            if (r.end == FollowEnd::RAN_OUT) return -1;
            if (r.end == FollowEnd::REACHED) return steps + r.used + 1;
            cur = r.at;
            steps += r.used;
        }
        ++steps;
    }
    return 0;
}
