/*
 * Gives a computer player its choices and its hand: where a new room can go, which creature suits
 * a job, what gold and powers allow, and which enemy place to strike. Room placing tries spots
 * around existing or planned rooms and queues a dig task for the first that passes; the tests run
 * before the task is made, so a refused spot leaves nothing behind. Creature choices walk the
 * dungeon's creature or worker list and keep the best candidate. The hand's state is held_thing
 * and actions_left in the ComputerPlayer. Enemy places go into a ring per opponent, which the hate
 * ranking later reads and prunes.
 */
#include "game/computer/comptool.h"

#include <climits>
#include <cstdio>

#include "game/computer/compdig.h"
#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/entrance.h"
#include "game/creatures/hand.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/navigation/routes.h"
#include "library/general/maths.h"

// The order in which computer_place_room tries kinds of room as neighbours, read as a circle from
// a starting index. Kind 7 stands at index 0 and again at index 16, so it gets two turns in a full
// round.
const s8 room_kind_build_order[ROOM_KIND_BUILD_ORDER_COUNT] = {7,  2, 14, 13, 3,  6,  8, 9, 4,
                                                               10, 5, 11, 12, 15, 16, 1, 7, 17};

// Answers the first index that holds the kind, so kind 7 gives 0 and never 16. The -1 for an
// absent kind can be passed on as a neighbour: computer_place_room then picks a random start.
s32 room_kind_build_order_position(s32 room_kind) {
    for (s32 i = 0; i < ROOM_KIND_BUILD_ORDER_COUNT; ++i)
        if (room_kind_build_order[i] == room_kind) return i;
    return -1;
}

namespace {

// Slab steps by direction: 0 is y - 1, 1 is x + 1, 2 is y + 1 and 3 is x - 1. Adding 1 and masking
// with 3 gives the next direction of the round.
constexpr s32 TOOL_DX[4] = {0, 1, 0, -1};
constexpr s32 TOOL_DY[4] = {-1, 0, 1, 0};
constexpr s32 TOOL_DIR_WEST = 3;
constexpr u8 TOOL_ATTR_ROOM_GROUND = 0x02;
constexpr u8 TOOL_ATTR_SOLID_GROUND = 0x10;
constexpr s32 TOOL_STATE_IN_HAND = 38;
constexpr s32 TOOL_STATE_ANSWERING_CALL = 39; // answering a call to arms
constexpr s32 TOOL_STATE_UNCONSCIOUS = 67;
constexpr s32 TOOL_STATE_DROPPED = 91;
constexpr s32 TOOL_STATE_AT_BANNER = 116;
// A subtile is 256 map units, so this is a height of three subtiles.
constexpr s32 TOOL_MAX_DROP_RAISE = 768; // map units
// No list can hold more creatures than there are things, so a walk that reaches this count is
// going round a looped chain and ends.
constexpr s32 TOOL_WALK_LIMIT = THINGS_COUNT;
constexpr s32 TOOL_IMP_KIND = 23;

s32 tool_abs(s32 v) {
    return v < 0 ? -v : v;
}
s32 tool_max(s32 a, s32 b) {
    return a > b ? a : b;
}
Dungeon* tool_dungeon(ComputerPlayer* comp) {
    return dungeon_get(u32(comp->dungeon));
}
CreatureControl* tool_cctrl(const Thing* t) {
    return creature_control_get(t->control_number);
}

// Calls fn(thing) for each creature of a list headed by `first`; fn returns false to stop.
template <class Fn> void tool_walk_list(u16 first, Fn fn) {
    // The next number is read before fn runs, so fn may change the creature's links without
    // derailing the walk. A record that is not in use or is not a creature ends the walk, since
    // its next field cannot be relied on.
    u32 n = first;
    for (s32 i = 0; n != 0 && i < TOOL_WALK_LIMIT; ++i) {
        Thing* t = thing_get(n);
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature) return;
        const u32 next = tool_cctrl(t)->next_creature;
        if (!fn(t)) return;
        n = next;
    }
}

// The state a creature is judged by (the one it heads for while moving).
s32 tool_judged_state(const Thing* t) {
    // A creature in state 14 that is to continue in state 91 is judged as 91. Without this a
    // creature on its way to something would look the same as one walking anywhere.
    return t->active_state == 14 && t->continue_state != 0 ? t->continue_state : t->active_state;
}
bool tool_at_work(const Thing* t) {
    return get_creature_state_info(t)->category == CrStC_WORK;
}
bool tool_in_fight(const Thing* t) {
    return tool_cctrl(t)->combat_role != 0;
}
s32 tool_stat_of(const Thing* t, s32 which) {
    // A model outside the table reads record 0 instead of memory past the end.
    const CreatureStats& st = game.creature_stats[t->model < CREATURE_KINDS_COUNT ? t->model : 0];
    return which == 0 ? st.research_value : st.manufacture_value;
}

// Slab tests of the room placement (slab coordinates).
s32 tool_kind(s32 sx, s32 sy) {
    return slab_map_entry(sx, sy)->kind;
}
bool tool_room_ground(s32 sx, s32 sy) {
    return (slab_kind_attributes(tool_kind(sx, sy)) & TOOL_ATTR_ROOM_GROUND) != 0;
}
// Lava counts as solid here, so the outward walk for a room stops in front of it; the area tests
// then refuse lava by kind. Room floor is never solid, whatever its other attributes.
bool tool_solid(s32 sx, s32 sy) {
    const s32 k = tool_kind(sx, sy);
    return ((slab_kind_attributes(k) & TOOL_ATTR_SOLID_GROUND) != 0 || k == SlK_LAVA) &&
           !tool_room_ground(sx, sy);
}

bool tool_walkable_ground_of(s32 sx, s32 sy, s32 owner) {
    // The map test comes first because the slab entry is read right after it. The owner is the low
    // three bits of the field, so the other bits must be masked off before comparing.
    if (!slab_is_on_map(sx, sy) || (slab_map_entry(sx, sy)->owner & 7) != owner) return false;
    const s32 k = tool_kind(sx, sy);
    return !comp_slab_blocking(sx, sy) && k != SlK_WATER && k != SlK_LAVA;
}

// Carries the state of one area search through spiral_search's untyped pointer. The slab tests
// write open_count and failed, and computer_try_room_at reads them afterwards, so each direction
// tried needs a fresh record.
struct ToolRoomAreaTest {
    s32 player;
    s32 area;
    s32 open_count;
    bool strict;
    bool failed;
};

// Passes only untouched earth: diggable, not gold, not tagged for digging already and not another
// player's. The first slab that breaks this sets failed and ends the search with 1, since one bad
// slab rules out the whole spot.
s32 tool_strict_test(s32 stl_x, s32 stl_y, s32 player, void* ctx) {
    ToolRoomAreaTest* t = static_cast<ToolRoomAreaTest*>(ctx);
    const s32 sx = stl_x / SLAB_SUBTILES, sy = stl_y / SLAB_SUBTILES;
    const s32 k = tool_kind(sx, sy);
    const bool ok = comp_slab_diggable(sx, sy) && !comp_slab_gold(sx, sy) && tool_solid(sx, sy) &&
                    !comp_slab_in_dig_stack(sx, sy, player) && k != SlK_WATER && k != SlK_LAVA &&
                    !comp_slab_foreign(sx, sy, player);
    if (!ok) {
        t->failed = true;
        return 1;
    }
    return 0;
}

// Ends the search in two ways. Water, lava, gems or undiggable ground stop the count but leave
// failed unset, so the slabs counted so far may still be enough; a wall or a room's floor sets
// failed and rules the spot out.
s32 tool_loose_test(s32 stl_x, s32 stl_y, s32 player, void* ctx) {
    ToolRoomAreaTest* t = static_cast<ToolRoomAreaTest*>(ctx);
    const s32 sx = stl_x / SLAB_SUBTILES, sy = stl_y / SLAB_SUBTILES;
    const s32 k = tool_kind(sx, sy);
    if (k == SlK_WATER || k == SlK_LAVA || k == SlK_GEMS) return 1; // ends the count
    if (slab_kind_category(k) == SlC_WALL || tool_room_ground(sx, sy)) {
        t->failed = true;
        return 1;
    }
    const bool open = !comp_slab_blocking(sx, sy);
    const bool tagged = comp_slab_in_dig_stack(sx, sy, player);
    const bool earth = comp_slab_may_dig(sx, sy, player);
    if (!open && !tagged && !earth) return 1;
    // Counts usable slabs, not just open ones: open floor, slabs already tagged and earth that may
    // be dug all add one.
    ++t->open_count;
    return 0;
}

// The candidate must not overlap a room being built.
bool tool_overlaps_room_task(ComputerPlayer* comp, s32 cx, s32 cy, s32 width, s32 height) {
    // Sizes are in slabs and positions in subtiles, three to a slab, hence the factor 3. The
    // longer side stands for both, so a long narrow room is treated as a square.
    const s32 m = 3 * tool_max(width, height);
    bool overlaps = false;
    computer_tasks_for_each(comp, [&](ComputerTask* t) {
        if (!(t->flags & CTF_ROOM_TASK)) return true;
        const s32 e = tool_max(t->width, t->height), l = e * 3 / 2;
        // Two 5 by 5 rooms give a limit of 15 + 3 = 18 subtiles; the extra 3 keep a slab between
        // them.
        const s32 gap_limit = tool_max(e * 3, m) + 3;
        const s32 tx = tool_max(s32(t->position.x >> 8) - l, 0),
                  ty = tool_max(s32(t->position.y >> 8) - l, 0);
        const s32 ax = tool_max(cx - m, 0), ay = tool_max(cy - m, 0);
        // Both axes must be within the limit to count as an overlap; far apart on one axis is
        // enough to pass. The walk stops at the first task that overlaps, which keeps the answer
        // from being overwritten by a later task.
        overlaps = tool_abs(tx - ax) <= gap_limit && tool_abs(ty - ay) <= gap_limit;
        return !overlaps;
    });
    return overlaps;
}

// Step 1 of a try: the candidate slab of one direction, or false.
bool tool_walk_to_candidate(ComputerPlayer* comp, s32 sx, s32 sy, s32 d, s32 distance, s32* ox, s32* oy) {
    const s32 player = computer_player_number(comp);
    for (s32 i = 0; i < distance && slab_is_on_map(sx + TOOL_DX[d], sy + TOOL_DY[d]) &&
                    tool_room_ground(sx + TOOL_DX[d], sy + TOOL_DY[d]);
         ++i)
        sx += TOOL_DX[d], sy += TOOL_DY[d];
    bool solid_met = false;
    for (s32 i = 0; i < distance; ++i) {
        const s32 nx = sx + TOOL_DX[d], ny = sy + TOOL_DY[d];
        // Leaving the map fails the direction, as does leaving it on the leg through solid ground;
        // the slab reads that follow need a slab on the map.
        if (!slab_is_on_map(nx, ny)) return false;
        if (tool_solid(nx, ny)) {
            solid_met = true;
            break;
        }
        sx = nx, sy = ny;
    }
    // When no solid slab turns up within the distance, the place the walk has reached over open
    // ground is itself the candidate.
    if (solid_met) {
        for (s32 i = 0; i < distance; ++i) {
            sx += TOOL_DX[d], sy += TOOL_DY[d];
            if (!slab_is_on_map(sx, sy)) return false;
            const s32 k = tool_kind(sx, sy);
            const bool earth = comp_slab_diggable(sx, sy) && k != SlK_WATER && k != SlK_GEMS &&
                               !comp_slab_foreign(sx, sy, player);
            // The way through may cross the player's own claimed floor or path, but nothing of
            // another player's and no water or gems.
            const bool own =
                (k == SlK_CLAIMED || k == SlK_PATH) && (slab_map_entry(sx, sy)->owner & 7) == player;
            if (!earth && !own) return false;
        }
    }
    *ox = sx, *oy = sy;
    return true;
}

} // namespace

// Gives the range of distances to try, with `end` itself excluded. For a 5 by 5 room d is (5 + 1)
// / 2 + 1 = 4 and end is 8 + 1 = 9, so distances 4 to 8 are tried; the first is half the room's
// side plus one slab of separation.
void computer_room_distances(s32 width, s32 height, s32* first, s32* end) {
    const s32 d = (tool_max(width, height) + 1) / 2 + 1;
    *first = d;
    *end = 2 * d + d / 3;
}

// Tries west, north, east and south of the anchor and queues a dig for the first direction that
// passes the walk, overlap, area and route tests. The anchor comes in subtiles. Null means no
// direction passed or the task pool is full.
ComputerTask* computer_try_room_at(ComputerPlayer* comp, s32 anchor_x, s32 anchor_y, s32 room_kind, s32 width,
                                   s32 height, s32 distance, int strict) {
    const s32 player = computer_player_number(comp);
    const s32 ax = anchor_x / SLAB_SUBTILES, ay = anchor_y / SLAB_SUBTILES;
    if (!slab_is_on_map(ax, ay)) return nullptr;
    s32 d = TOOL_DIR_WEST;
    for (int i = 0; i < 4; ++i, d = (d + 1) & 3) {
        s32 cx = 0, cy = 0;
        if (!tool_walk_to_candidate(comp, ax, ay, d, distance, &cx, &cy)) continue;
        if (tool_overlaps_room_task(comp, cx * SLAB_SUBTILES, cy * SLAB_SUBTILES, width, height)) continue;
        ToolRoomAreaTest test{player, width * height, 0, strict != 0, false};
        // Map units of the candidate slab's first subtile: slab 16 gives subtile 48 and 48 * 256 =
        // 12288.
        MapPosition at{u16((cx * SLAB_SUBTILES) << 8), u16((cy * SLAB_SUBTILES) << 8), 0};
        s32 to_dig = 0;
        if (strict) {
            // The strict search covers more slabs than the room takes, 36 for a 5 by 5 room, so
            // that a band beyond the room must be plain earth too.
            const s32 positions = (width + 1) * (height + 1);
            // The search gets a copy because it works on the position passed to it; `at` must
            // still hold the candidate when the task is filled in.
            MapPosition probe = at;
            spiral_search(&probe, player, positions, tool_strict_test, &test);
            if (test.failed) continue;
            to_dig = width * height;
        } else {
            MapPosition probe = at;
            spiral_search(&probe, player, test.area, tool_loose_test, &test);
            // A loose spot needs three quarters of the area usable. For 5 by 5 that is 25 - 25 / 4
            // = 19 slabs, so a search cut short after 18 is refused.
            if (test.failed || test.open_count < test.area - test.area / 4) continue;
            to_dig = test.open_count;
        }
        const MapPosition anchor{u16(anchor_x << 8), u16(anchor_y << 8), 0};
        if (comp->route_test != 0) {
            // The dig tried on a copy first: a room the planner cannot reach is not queued.
            DigPlanner trial{};
            dig_planner_init(&trial, &anchor, &at);
            const s32 answer = dig_planner_trial(comp, &trial, 0, nullptr);
            // A route that needs a bridge is accepted as well, so water on the way does not rule
            // the spot out.
            if (answer != DIG_ARRIVED && answer != DIG_NEEDS_BRIDGE) continue;
        }
        ComputerTask* task = computer_task_new(comp, 0);
        // With the pool full no other direction could be queued either, so the search ends here
        // instead of moving on.
        if (!task) return nullptr;
        task->kind = CTK_DIG_ROOM_PASSAGE;
        task->room_kind = u8(room_kind);
        task->position = at;
        task->start = anchor;
        task->width = u16(width);
        task->height = u16(height);
        task->param = to_dig;
        // CTF_ROOM_TASK makes the spot visible to tool_overlaps_room_task and lets
        // computer_place_room use it as an anchor for the next room.
        task->flags |= CTF_ROOM_TASK | CTF_FIRST_DIGS;
        task->process_slot = comp->current_process;
        // Must follow the lines that set start and position, since the planner is set up from the
        // task's own copies of them.
        dig_planner_init(&task->planner, &task->start, &task->position);
        return task;
    }
    return nullptr;
}

// Searches in three nested orders: shorter distances before longer ones, at each distance
// untouched earth before the loose test, and within that the kinds of neighbour from the starting
// index round the build order. The first spot that can be queued wins, so a loose spot close by
// beats a strict one further out.
ComputerTask* computer_place_room(ComputerPlayer* comp, s32 room_kind, s32 width, s32 height, s32 neighbour) {
    const s32 player = computer_player_number(comp);
    Dungeon* dungeon = tool_dungeon(comp);
    if (width <= 0 || height <= 0) return nullptr;
    // A lair needs room for one and a half times the creature count. With 20 creatures that is 30
    // slabs, so a 5 by 5 request (25) is replaced by a square of side ZtSqrL(30) + 1. This must
    // come before the distances are worked out, as they depend on the size.
    if (room_kind == RoK_LAIR && width * height < computer_creature_reference_count(comp) * 3 / 2) {
        const s32 side = s32(ZtSqrL(u32(computer_creature_reference_count(comp) * 3 / 2))) + 1;
        width = height = side;
    }
    s32 first = 0, end = 0;
    computer_room_distances(width, height, &first, &end);
    // An index outside the build order, such as -1, asks for a random start, which varies the
    // layout from call to call.
    const s32 start = neighbour < 0 || neighbour >= ROOM_KIND_BUILD_ORDER_COUNT
                          ? s32(game_random(ROOM_KIND_BUILD_ORDER_COUNT))
                          : neighbour;
    for (s32 distance = first; distance < end; ++distance) {
        for (int strict = 1; strict >= 0; --strict) {
            for (s32 i = 0; i < ROOM_KIND_BUILD_ORDER_COUNT; ++i) {
                const s32 kind = room_kind_build_order[(start + i) % ROOM_KIND_BUILD_ORDER_COUNT];
                // This entry stands for rooms that are still tasks, which lets a new room be
                // planned next to one not yet built.
                if (kind == ROOM_BUILD_ORDER_TASKS) {
                    ComputerTask* made = nullptr;
                    computer_tasks_for_each(comp, [&](ComputerTask* t) {
                        if (!(t->flags & CTF_ROOM_TASK)) return true;
                        // A planned room has no room floor for the outward walk to step over, so
                        // its half size plus one is added to the distance: 2 + 1 = 3 more slabs
                        // for a 5 by 5 room.
                        const s32 extra = tool_max(t->width / 2, t->height / 2) + 1;
                        made = computer_try_room_at(comp, t->position.x >> 8, t->position.y >> 8, room_kind,
                                                    width, height, distance + extra, strict);
                        // The walk has to stop as soon as a task is made; going on could queue the
                        // same room a second time beside another task.
                        return made == nullptr;
                    });
                    if (made) return made;
                    continue;
                }
                u32 r = dungeon->room_kind_first[kind < ROOM_KINDS_COUNT ? kind : 0];
                for (s32 n = 0; r != 0 && n < ROOMS_COUNT; ++n) {
                    const Room* room = room_get(r);
                    // A record not in use or owned by someone else means the chain is not to be
                    // followed further. The count of n guards against a chain that loops.
                    if (!(room->room_flags & RoF_IN_USE) || room->owner != player) break;
                    ComputerTask* made = computer_try_room_at(comp, room->centre_x, room->centre_y, room_kind,
                                                              width, height, distance, strict);
                    if (made) return made;
                    r = room->next_of_kind;
                }
            }
        }
    }
    return nullptr;
}

// ---- The hand ----------------------------------------------------------------------------

int computer_drop_point(ComputerPlayer* comp, s32 stl_x, s32 stl_y, s32* out_x, s32* out_y) {
    static constexpr s8 offsets[9][2] = {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                         {0, 1}, {1, -1},  {1, 0},  {1, 1}};
    const s32 player = computer_player_number(comp);
    for (const auto& big : offsets) {
        for (const auto& small : offsets) {
            const s32 x = stl_x + big[0] * 3 + small[0], y = stl_y + big[1] * 3 + small[1];
            if (subtile_revealed_and_owned(x, y, player, false)) {
                *out_x = x, *out_y = y;
                return 1;
            }
        }
    }
    return 0;
}

// Takes a creature or object into the hand for a later computer_drop at the target. Every refusal
// comes before the first change, so an answer of 0 leaves the thing, the hand and the action count
// as they were.
s32 computer_pick_up(ComputerPlayer* comp, Thing* thing, const MapPosition* target) {
    const s32 player = computer_player_number(comp);
    if (thing_is_invalid(thing) ||
        (thing->thing_class != TCls_Creature &&
         !(thing->thing_class == TCls_Object && object_can_be_picked_up(thing, player)))) {
        // The thing may be null here, so the message reads class and model as 0 in that case.
        const int cls = thing ? thing->thing_class : 0, model = thing ? thing->model : 0;
        std::fprintf(stderr, "COMPUTER INVALID THING FOR HAND C%d M%d\n", cls, model);
        report_error("comptool", __LINE__, "COMPUTER INVALID THING FOR HAND C%d M%d", cls, model);
        return 0;
    }
    if (thing->thing_class == TCls_Creature && !can_pick_up_thing(player, thing)) {
        std::fprintf(stderr, "COMPUTER TRIES TO PICK UP INVALID CREATURE M%d\n", int(thing->model));
        report_error("comptool", __LINE__, "COMPUTER TRIES TO PICK UP INVALID CREATURE M%d",
                     int(thing->model));
        return 0;
    }
    if (thing->in_use_flags & TF_IN_HAND) return 0;
    s32 x = 0, y = 0;
    // The place to drop is checked before the pickup, so that the hand does not end up holding
    // something it cannot put down at the target.
    if (!computer_drop_point(comp, target->x >> 8, target->y >> 8, &x, &y)) return 0;
    if (!creature_can_be_dropped_at(thing, player, x, y)) return 0;
    if (thing->thing_class == TCls_Creature) {
        // The old state is cleaned up before the new one is set, because the cleanup has to see
        // the state that the creature is leaving.
        cleanup_creature_state(thing);
        initialise_creature_state(thing, TOOL_STATE_IN_HAND);
    }
    thing_take_off_map(thing);
    comp->held_thing = thing->index;
    comp->actions_left -= 1;
    return 1;
}

// Puts the thing down near the target and uses up one action. On failure held_thing is unchanged,
// so the caller still has the thing in hand and can try again or elsewhere.
s32 computer_drop(ComputerPlayer* comp, Thing* thing, const MapPosition* target) {
    const s32 player = computer_player_number(comp);
    if (thing_is_invalid(thing)) return 0;
    if (thing->thing_class == TCls_Creature && thing->active_state == TOOL_STATE_UNCONSCIOUS)
        report_error("comptool", __LINE__, "Thing Held By computer is unconsious");
    s32 x = 0, y = 0;
    if (!computer_drop_point(comp, target->x >> 8, target->y >> 8, &x, &y)) return 0;
    if (!creature_can_be_dropped_at(thing, player, x, y)) return 0;
    // Adds half of 256 to land in the middle of the subtile: subtile 100 gives 25728.
    MapPosition at{u16((x << 8) + 128), u16((y << 8) + 128), 0};
    const s32 floor = get_thing_floor_height_at(thing, &at);
    const s32 ceiling = get_footprint_ceiling_height(thing, &at);
    // A thing that would touch the ceiling while standing on the floor does not fit, and the
    // refusal also keeps `raise` above zero.
    if (floor + thing->height >= ceiling) return 0;
    // The thing is released as high as the ceiling allows, up to the limit. With floor 256, height
    // 200 and ceiling 2048 the gap of 1592 is cut to 768 and z becomes 1024; with ceiling 1024 the
    // gap is 568 and z is 824.
    s32 raise = ceiling - floor - thing->height;
    if (raise > TOOL_MAX_DROP_RAISE) raise = TOOL_MAX_DROP_RAISE;
    at.z = u16(floor + raise);
    thing->position = at;
    thing_put_on_map(thing);
    if (thing->thing_class == TCls_Creature) initialise_creature_state(thing, TOOL_STATE_DROPPED);
    comp->held_thing = 0;
    comp->actions_left -= 1;
    return 1;
}

// ---- Creature choices -----------------------------------------------------------------------

s32 computer_creature_strength(const Thing* creature) {
    const u32 kind = creature->model < CREATURE_KINDS_COUNT ? creature->model : 0;
    const CreatureControl* cctrl = creature_control_get(creature->control_number);
    return game.creature_scores[kind][cctrl->exp_level < 10 ? cctrl->exp_level : 9];
}

// Picks the strongest creature that can be picked up, was not just dropped and is more than one
// subtile from the target. Of equals the later in the list wins.
Thing* computer_best_fighter_for(ComputerPlayer* comp, const MapPosition* target) {
    const s32 player = computer_player_number(comp);
    Thing* best = nullptr;
    s32 best_strength = INT_MIN;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if (!can_pick_up_thing(player, t) || tool_judged_state(t) == TOOL_STATE_DROPPED) return true;
        const s32 far =
            tool_abs(thing_stl_x(t) - (target->x >> 8)) + tool_abs(thing_stl_y(t) - (target->y >> 8));
        if (far <= 1) return true;
        // A working creature counts only while nothing has been chosen yet, so work is interrupted
        // mainly when the list offers nobody before it. Once chosen, it gives way only to a
        // creature at least as strong.
        if (tool_at_work(t) && best) return true;
        const s32 s = computer_creature_strength(t);
        if (s >= best_strength) best = t, best_strength = s;
        return true;
    });
    return best;
}

// Picks an idle creature that accepts the room's job, measured by what the room needs: research or
// manufacture skill at its level, or strength for training. Null when none qualifies.
Thing* computer_best_creature_for_room(ComputerPlayer* comp, Room* room) {
    const s32 player = computer_player_number(comp);
    Thing* best = nullptr;
    s32 best_value = INT_MIN;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if (!can_pick_up_thing(player, t) || tool_at_work(t) || !creature_accepts_room_job(t, room))
            return true;
        const s32 level = tool_cctrl(t)->exp_level;
        s32 value = 0;
        switch (room->kind) {
            case RoK_RESEARCH: value = creature_value_at_level(tool_stat_of(t, 0), level); break;
            case RoK_WORKSHOP: value = creature_value_at_level(tool_stat_of(t, 1), level); break;
            case RoK_TRAINING: value = computer_creature_strength(t); break;
            // Other kinds have no measure, so each accepted creature replaces the one before and
            // the last in the list is the answer.
            default: best = t; return true;
        }
        if (value >= best_value) best = t, best_value = value;
        return true;
    });
    return best;
}

namespace {

bool tool_defender_ok(ComputerPlayer* comp, Thing* t) {
    // States in which a creature is left alone, matched against the judged state so that one still
    // walking towards such a state is refused too. State 91, just dropped, keeps a creature from
    // being picked up again at once.
    static constexpr u8 refused[] = {87, 99, 25, 26, 89, 21, 22, 20, 80, 126, 91};
    if (!can_pick_up_thing(computer_player_number(comp), t) || tool_in_fight(t)) return false;
    const s32 state = tool_judged_state(t);
    for (u8 r : refused)
        if (state == r) return false;
    if (tool_cctrl(t)->state_flags & CSF_CHICKEN) return false;
    // Only a creature at full health or above may defend; one missing a single point is refused.
    return t->health >= creature_max_health_at_level(t->model, tool_cctrl(t)->exp_level);
}

// Whole division, so 800 of 800 gives 1 and 799 gives 0. A maximum of zero or less answers 0
// instead of dividing by it.
s32 tool_health_quotient(const Thing* t) {
    const s32 full =
        creature_max_health_at_level(t->model, creature_control_get(t->control_number)->exp_level);
    return full > 0 ? t->health / full : 0;
}

bool tool_answering(const Thing* t, bool at_banner_only) {
    const s32 s = tool_judged_state(t);
    return s == TOOL_STATE_AT_BANNER || (!at_banner_only && s == TOOL_STATE_ANSWERING_CALL);
}

} // namespace

s32 computer_count_defenders(ComputerPlayer* comp) {
    s32 n = 0;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if (tool_defender_ok(comp, t)) ++n;
        return true;
    });
    return n;
}

Thing* computer_best_defender(ComputerPlayer* comp) {
    Thing* best = nullptr;
    s32 best_value = INT_MIN;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if (!tool_defender_ok(comp, t)) return true;
        // tool_defender_ok has already asked for full health, so a quotient of 1 leaves the
        // strength as it is and only health of twice the maximum or more raises the value.
        const s32 value = computer_creature_strength(t) * (tool_health_quotient(t) * 100) / 100;
        if (value > best_value) best = t, best_value = value;
        return true;
    });
    return best;
}

// Queues up to n moves, walking the worker list afresh for each. The task made in one round names
// its worker, which is how the next round knows to pass that worker over. Ends early when no
// worker is left or the pool is full.
void computer_send_workers(ComputerPlayer* comp, s32 n, const MapPosition* target) {
    const s32 player = computer_player_number(comp);
    for (s32 sent = 0; sent < n; ++sent) {
        Thing* chosen = nullptr;
        Thing* fallback = nullptr;
        tool_walk_list(tool_dungeon(comp)->worker_list, [&](Thing* t) {
            if (!can_pick_up_thing(player, t)) return true;
            // A worker already sent has a task naming it.
            bool sent_already = false;
            computer_tasks_for_each(comp, [&](ComputerTask* k) {
                sent_already = k->kind == CTK_MOVE_CREATURE_TO_POS && k->fourth.x == t->index;
                return !sent_already;
            });
            if (sent_already) return true;
            const u8 cat = get_creature_state_info(t)->category;
            if (cat == CrStC_NONE || cat == CrStC_LAIR_PRISON || cat == CrStC_SLEEP || cat == CrStC_EATING ||
                cat == CrStC_MOVEMENT) {
                // The first worker in one of these idle categories is taken at once; there is no
                // better one to look for.
                chosen = t;
                return false;
            }
            const s32 s = tool_judged_state(t);
            // A worker busy in one of these states is kept in reserve and used only if the whole
            // list has nobody idle. The last such worker is the one kept.
            if ((cat == CrStC_WORK || cat == CrStC_LEAVING) &&
                (s == 3 || s == 4 || s == 5 || s == 7 || s == 70 || s == 97 || s == 98))
                fallback = t;
            return true;
        });
        if (!chosen) chosen = fallback;
        if (!chosen || !computer_task_move_creature_to_pos(comp, chosen, target)) return;
    }
}

ComputerTask* computer_task_move_creature_to_pos(ComputerPlayer* comp, Thing* creature,
                                                 const MapPosition* target) {
    ComputerTask* task = computer_task_new(comp, 0);
    if (!task) return nullptr;
    task->kind = CTK_MOVE_CREATURE_TO_POS;
    task->position = *target;
    // The position field x carries the creature's thing number here, not a coordinate;
    // computer_send_workers relies on it to find workers already sent.
    task->fourth.x = creature->index;
    task->process_slot = comp->current_process;
    return task;
}

s32 computer_creature_reference_count(ComputerPlayer* comp) {
    // Reads the dungeon's own counter, whereas computer_creatures_count walks the list.
    return tool_dungeon(comp)->creature_count;
}

int computer_is_walkable_ground(s32 stl_x, s32 stl_y, s32 player) {
    return tool_walkable_ground_of(stl_x / SLAB_SUBTILES, stl_y / SLAB_SUBTILES, player) ? 1 : 0;
}

// Finds the nearest worker to the job, counting subtiles along both axes. An idle worker wins over
// a busy one at any distance: idle at 40 is chosen before busy at 3.
Thing* computer_worker_for_job(ComputerPlayer* comp, s32 stl_x, s32 stl_y) {
    const s32 player = computer_player_number(comp);
    Thing* idle = nullptr;
    Thing* busy = nullptr;
    s32 idle_d = INT_MAX, busy_d = INT_MAX;
    tool_walk_list(tool_dungeon(comp)->worker_list, [&](Thing* t) {
        const s32 s = tool_judged_state(t);
        if (!can_pick_up_thing(player, t) || s == TOOL_STATE_UNCONSCIOUS || s == TOOL_STATE_DROPPED ||
            (tool_cctrl(t)->state_flags & CSF_CHICKEN) || tool_in_fight(t))
            return true;
        const s32 d = tool_abs(thing_stl_x(t) - stl_x) + tool_abs(thing_stl_y(t) - stl_y);
        if (tool_at_work(t)) {
            if (d < busy_d) busy = t, busy_d = d;
        } else if (d < idle_d) {
            idle = t, idle_d = d;
        }
        return true;
    });
    return idle ? idle : busy;
}

// Searches creatures and workers alike. A nonzero without_spell passes over those already under
// that spell, so that it is not cast on them twice; 0 turns the filter off.
Thing* computer_strongest_fighter(ComputerPlayer* comp, s32 without_spell) {
    Thing* best = nullptr;
    s32 best_strength = INT_MIN;
    auto consider = [&](Thing* t) {
        if (!tool_in_fight(t) || t->active_state == TOOL_STATE_UNCONSCIOUS) return true;
        if (without_spell != 0 && thing_affected_by_spell(t, without_spell)) return true;
        const s32 s = computer_creature_strength(t);
        if (!best || s > best_strength) best = t, best_strength = s;
        return true;
    };
    tool_walk_list(tool_dungeon(comp)->creature_list, consider);
    tool_walk_list(tool_dungeon(comp)->worker_list, consider);
    return best;
}

Thing* computer_first_creature_in_fight(ComputerPlayer* comp) {
    Thing* found = nullptr;
    auto first = [&](Thing* t) {
        if (!tool_in_fight(t)) return true;
        found = t;
        return false;
    };
    // Workers are searched first, so a worker in a fight is reported even when other creatures are
    // fighting too.
    tool_walk_list(tool_dungeon(comp)->worker_list, first);
    if (!found) tool_walk_list(tool_dungeon(comp)->creature_list, first);
    return found;
}

// Finds a creature that could answer a call to arms now: on the map, conscious and in a state that
// may change to answering.
Thing* computer_creature_for_call_to_arms(ComputerPlayer* comp, int by_strength) {
    Thing* best = nullptr;
    s32 best_strength = INT_MIN;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if ((t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP) ||
            t->active_state == TOOL_STATE_UNCONSCIOUS)
            return true;
        if (!get_creature_state_info(t)->answers_calls) return true;
        if (!can_change_creature_state(t, t->active_state, TOOL_STATE_ANSWERING_CALL)) return true;
        const s32 s = by_strength ? computer_creature_strength(t) : 0;
        // With by_strength the strongest wins and ties go to the later one; without it the last
        // creature that qualifies is the answer.
        if (!by_strength || s >= best_strength) best = t, best_strength = s;
        return true;
    });
    return best;
}

// ---- Counts and tests ------------------------------------------------------------------------

s32 computer_gold_after_pay(ComputerPlayer* comp) {
    Dungeon* dungeon = tool_dungeon(comp);
    s32 gold = dungeon->gold_total;
    tool_walk_list(dungeon->creature_list, [&](Thing* t) {
        gold -= game.creature_stats[t->model < CREATURE_KINDS_COUNT ? t->model : 0].pay;
        return true;
    });
    return gold;
}

s32 computer_power_cost(ComputerPlayer* comp, s32 power, s32 level, s32 times) {
    // An unknown power costs INT_MAX, which no amount of gold can exceed in
    // computer_can_afford_power.
    if (power < 0 || power >= MAGIC_STATS_COUNT) return INT_MAX;
    if (level < 0) level = 0;
    if (level > 8) level = 8;
    if (power == PwK_IMP) {
        Dungeon* dungeon = tool_dungeon(comp);
        // The price of an imp rises with the workers owned and falls with those sacrificed, and at
        // least one is counted. With 6 workers and 2 sacrificed n is 5, so a base cost of 150
        // gives 5 * 150 / 2 = 375. Level and times play no part.
        const s32 n = tool_max(1, dungeon->worker_count + 1 - dungeon->sacrificed_count[TOOL_IMP_KIND]);
        return n * game.magic_stats[PwK_IMP].cost[0] / 2;
    }
    return times * game.magic_stats[power].cost[level];
}

// Answers -1 for a power that is unknown or not allowed, 4 for one allowed but not yet available,
// else 1 or 0 for whether the gold suffices. Test for 1, as -1 and 4 are also nonzero. The gold
// must exceed the cost; an exact match gives 0.
s32 computer_can_afford_power(ComputerPlayer* comp, s32 power, s32 level, s32 times) {
    if (power < 0 || power >= POWER_TABLE_SIZE) return -1;
    Dungeon* dungeon = tool_dungeon(comp);
    if (!dungeon->power_allowed[power]) return -1;
    if (!dungeon->power_available[power]) return 4;
    return computer_gold_after_pay(comp) > computer_power_cost(comp, power, level, times) ? 1 : 0;
}

// Answers 0 for not allowed or outside the table, 4 for allowed but not yet available and 1 for
// ready to build, so a plain nonzero test would take 4 for ready.
s32 computer_room_availability(ComputerPlayer* comp, s32 room_kind) {
    if (room_kind <= 0 || room_kind >= ROOM_KINDS_COUNT) return 0;
    Dungeon* dungeon = tool_dungeon(comp);
    if (!dungeon->room_allowed[room_kind]) return 0;
    return dungeon->room_available[room_kind] ? 1 : 4;
}

s32 computer_free_capacity(ComputerPlayer* comp, s32 room_kind) {
    if (room_kind == RoK_GARDEN) return COMPUTER_NO_MEASURE;
    Dungeon* dungeon = tool_dungeon(comp);
    if (room_kind == RoK_LAIR) return dungeon_free_lair_space(dungeon);
    if (room_kind <= 0 || room_kind >= ROOM_KINDS_COUNT) return COMPUTER_NO_MEASURE;
    s32 total = 0, free = 0;
    u32 r = dungeon->room_kind_first[room_kind];
    for (s32 n = 0; r != 0 && n < ROOMS_COUNT; ++n) {
        const Room* room = room_get(r);
        if (!(room->room_flags & RoF_IN_USE)) break;
        total += room->total_capacity;
        free += s32(room->total_capacity) - s32(room->used_capacity);
        r = room->next_of_kind;
    }
    // Rooms that are all full answer 0; with no capacity to measure the answer is
    // COMPUTER_NO_MEASURE instead.
    return total == 0 ? COMPUTER_NO_MEASURE : free;
}

// Answers 1 when no call is active or no task is in its hold stage, 0 while a hold is fresh and -1
// once it has lasted more than a tenth of its duration. With a duration of 2500, turn 250 of the
// hold still gives 0 and turn 251 gives -1.
s32 computer_call_to_arms_state(ComputerPlayer* comp) {
    if (tool_dungeon(comp)->call_to_arms_active == 0) return 1;
    bool holding = false;
    bool used = false;
    computer_tasks_for_each(comp, [&](ComputerTask* t) {
        if (t->kind != CTK_MAGIC_CALL_TO_ARMS || t->stage != 2) return true;
        holding = true;
        used = game.GameTurn - t->last_step_turn > t->duration / 10;
        return !used;
    });
    if (used) return -1;
    return holding ? 0 : 1;
}

s32 computer_count_answering_call(ComputerPlayer* comp, int at_banner_only) {
    s32 n = 0;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if (tool_answering(t, at_banner_only != 0)) ++n;
        return true;
    });
    return n;
}

s32 computer_count_creatures_can_walk_to(ComputerPlayer* comp, const MapPosition* target) {
    s32 n = 0;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing* t) {
        if (!tool_in_fight(t) && creature_can_navigate_to(t, target, 0)) ++n;
        return true;
    });
    return n;
}

s32 computer_creatures_count(ComputerPlayer* comp) {
    s32 n = 0;
    tool_walk_list(tool_dungeon(comp)->creature_list, [&](Thing*) { return ++n, true; });
    return n;
}

s32 computer_workers_count(ComputerPlayer* comp) {
    s32 n = 0;
    tool_walk_list(tool_dungeon(comp)->worker_list, [&](Thing*) { return ++n, true; });
    return n;
}

// ---- Targets and memory ------------------------------------------------------------------------

Room* computer_best_room_to_send(ComputerPlayer* comp) {
    static constexpr s32 weights[][2] = {
        {RoK_TRAINING, 40}, {RoK_RESEARCH, 35}, {RoK_WORKSHOP, 32}, {RoK_SCAVENGER, 20}};
    Dungeon* dungeon = tool_dungeon(comp);
    Room* best = nullptr;
    s32 best_total = INT_MIN;
    for (const auto& w : weights) {
        // Without a current research topic, sending researchers would gain nothing.
        if (w[0] == RoK_RESEARCH && dungeon->research_current < 0) continue;
        if (w[0] == RoK_WORKSHOP) {
            // The workshop counts only while some allowed trap kind has none made.
            bool wanted = false;
            for (s32 k = 1; k < TRAP_KINDS_COUNT; ++k)
                if (dungeon->trap_allowed[k] && dungeon->trap_made[k] == 0) wanted = true;
            if (!wanted) continue;
        }
        Room* most = nullptr;
        s32 most_free = 0, total = 0;
        u32 r = dungeon->room_kind_first[w[0]];
        for (s32 n = 0; r != 0 && n < ROOMS_COUNT; ++n) {
            Room* room = room_get(r);
            if (!(room->room_flags & RoF_IN_USE)) break;
            const s32 free = s32(room->total_capacity) - s32(room->used_capacity);
            if (free > 0) {
                total += free;
                if (free > most_free) most = room, most_free = free;
            }
            r = room->next_of_kind;
        }
        if (most && total * w[1] > best_total) best = most, best_total = total * w[1];
    }
    return best;
}

Room* computer_attack_target_room(ComputerPlayer*, s32 enemy) {
    static constexpr s32 kinds[] = {RoK_TREASURE, RoK_RESEARCH, RoK_PRISON, RoK_DUNGEON_HEART};
    if (enemy < 0 || enemy >= DUNGEONS_COUNT) return nullptr;
    Dungeon* dungeon = dungeon_get(u32(enemy));
    // Starts from one of four kinds at random, then goes on through the kind numbers, wrapping
    // round, until the enemy has a room of that kind. Null means no usable room in the whole
    // round.
    s32 kind = kinds[game_random(4)];
    for (s32 i = 0; i < ROOM_KINDS_COUNT; ++i, kind = (kind + 1) % ROOM_KINDS_COUNT) {
        const u32 r = dungeon->room_kind_first[kind];
        if (r != 0 && (room_get(r)->room_flags & RoF_IN_USE)) return room_get(r);
    }
    return nullptr;
}

namespace {

struct ToolWalkableTest {
    s32 owner;
};

s32 tool_walkable_test(s32 stl_x, s32 stl_y, s32, void* ctx) {
    return tool_walkable_ground_of(stl_x / 3, stl_y / 3, static_cast<ToolWalkableTest*>(ctx)->owner) ? 1 : 0;
}

} // namespace

// Fills order with all five player numbers, the player's own included, most hated first, and gives
// for each the remembered place nearest to the player's own heart. An entry of targets is set only
// where has_target is 1. Places that no longer serve are erased from memory on the way.
s32 computer_players_by_hate(ComputerPlayer* comp, s32 order[5], MapPosition targets[5], s32 has_target[5]) {
    const s32 me = computer_player_number(comp);
    for (s32 i = 0; i < 5; ++i) order[i] = i;
    // Five passes are enough to sort five entries. Only strictly greater hate swaps, so players
    // hated equally stay in number order.
    for (s32 pass = 0; pass < 5; ++pass)
        for (s32 i = 0; i + 1 < 5; ++i)
            if (comp->opponents[order[i + 1]].hate > comp->opponents[order[i]].hate) {
                const s32 t = order[i];
                order[i] = order[i + 1], order[i + 1] = t;
            }
    const Dungeon* own = tool_dungeon(comp);
    const Thing* heart = thing_get(own->heart_thing);
    for (s32 i = 0; i < 5; ++i) {
        computer_opponent_record* rec = &comp->opponents[order[i]];
        has_target[i] = 0;
        s32 best = INT_MAX;
        const s32 ring = rec->ring_position % COMPUTER_OPPONENT_PLACES;
        for (s32 k = 0; k < COMPUTER_OPPONENT_PLACES; ++k) {
            // Reads the ring backwards from the newest entry, as ring_position is the slot to be
            // written next. At ring_position 0 the newest is the last slot; adding twice the size
            // keeps the remainder from going negative.
            MapPosition* place =
                &rec->positions[(ring - 1 - k + 2 * COMPUTER_OPPONENT_PLACES) % COMPUTER_OPPONENT_PLACES];
            if (place->x == 0 && place->y == 0) continue;
            ToolWalkableTest test{order[i]};
            MapPosition at = *place;
            // An answer of 25 means that none of the 25 positions was walkable ground of that
            // player. Such a place, or one the player is already digging at, is cleared to zero,
            // which marks the slot as empty.
            if (spiral_search(&at, me, 25, tool_walkable_test, &test) >= 25 ||
                comp_slab_in_dig_stack((at.x >> 8) / 3, (at.y >> 8) / 3, me)) {
                *place = MapPosition{0, 0, 0};
                continue;
            }
            *place = at;
            const s32 d =
                tool_abs(thing_stl_x(heart) - (at.x >> 8)) + tool_abs(thing_stl_y(heart) - (at.y >> 8));
            // Equal distances replace the earlier find, so of two equally near places the older
            // one is used.
            if (d <= best) best = d, targets[i] = at, has_target[i] = 1;
        }
    }
    return 5;
}

// Queues a dig from the player's own room nearest to the target, measured between room centre and
// target. Answers 0 when the player has no room or the pool is full. The process slot comes from
// the caller, not from current_process.
int computer_create_dig_to_attack(ComputerPlayer* comp, const MapPosition* target, s32 enemy, s32 slot) {
    const s32 player = computer_player_number(comp);
    const Room* nearest = nullptr;
    s32 best = INT_MAX;
    for (u32 r = 1; r < ROOMS_COUNT; ++r) {
        const Room* room = room_get(r);
        if (!(room->room_flags & RoF_IN_USE) || room->owner != player) continue;
        const s32 d =
            tool_abs(room->centre_x - (target->x >> 8)) + tool_abs(room->centre_y - (target->y >> 8));
        if (d < best) best = d, nearest = room;
    }
    if (!nearest) return 0;
    ComputerTask* task = computer_task_new(comp, 0);
    if (!task) return 0;
    task->kind = CTK_DIG_TO_ATTACK;
    task->start = MapPosition{u16(nearest->centre_x << 8), u16(nearest->centre_y << 8), 0};
    task->position = *target;
    task->param = enemy;
    task->process_slot = u16(slot);
    task->flags |= CTF_FIRST_DIGS;
    dig_planner_init(&task->planner, &task->start, &task->position);
    return 1;
}

// Scans a square of slabs around the point and stores at most one place for each other player per
// call. The half size is rounded down and applied on both sides, so a side of 4 or 5 scans five
// slabs each way.
void computer_remember_enemy_places(ComputerPlayer* comp, s32 stl_x, s32 stl_y, s32 side) {
    const s32 me = computer_player_number(comp);
    const s32 neutral = game.neutral_player_number;
    bool found[COMPUTER_OPPONENTS_COUNT] = {};
    // The player's own entry starts as found; otherwise the early return below, which needs every
    // entry set, could not be reached.
    found[me < COMPUTER_OPPONENTS_COUNT && me >= 0 ? me : 0] = me >= 0 && me < COMPUTER_OPPONENTS_COUNT;
    const s32 cx = stl_x / 3, cy = stl_y / 3, half = side / 2;
    for (s32 sy = cy - half; sy <= cy + half; ++sy) {
        for (s32 sx = cx - half; sx <= cx + half; ++sx) {
            if (!slab_is_on_map(sx, sy)) continue;
            const s32 owner = slab_map_entry(sx, sy)->owner & 7;
            if (owner == me || owner >= COMPUTER_OPPONENTS_COUNT || found[owner]) continue;
            const bool ok = owner == neutral ? !comp_slab_blocking(sx, sy) && !comp_slab_water_or_lava(sx, sy)
                                             : tool_walkable_ground_of(sx, sy, owner);
            if (!ok) continue;
            computer_opponent_record* rec = &comp->opponents[owner];
            // Writes over the oldest entry once the ring is full. The place is the slab's middle
            // subtile: slab 10 gives subtile 31, which is 7936 in map units.
            rec->positions[rec->ring_position % COMPUTER_OPPONENT_PLACES] =
                MapPosition{u16((sx * 3 + 1) << 8), u16((sy * 3 + 1) << 8), 0};
            rec->ring_position = u16((rec->ring_position + 1) % COMPUTER_OPPONENT_PLACES);
            rec->last_update_turn = game.GameTurn;
            found[owner] = true;
            bool all = true;
            for (bool f : found) all = all && f;
            if (all) return;
        }
    }
}

// An x of zero marks a free slot, so the first such slot is filled. When none is left the place is
// dropped and the answer is 0.
int computer_add_trap_place(ComputerPlayer* comp, const MapPosition* pos) {
    for (MapPosition& place : comp->trap_places) {
        if (place.x != 0) continue;
        place = *pos;
        return 1;
    }
    return 0;
}
