// The worker job list: collectors run in the order of importance, each with its own
// limit, the floor jobs come from a flood fill outward from the heart (nearest first), and
// the reinforce candidates the fill meets are appended last.
#include "game/creatures/worker_jobs.h"

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"

#include <array>

namespace {

// A class list cannot hold more things than exist, so this count of steps ends a walk even if the
// links run in a circle.
constexpr u32 kListGuard = THINGS_COUNT;
// A slab kind that raises one of these flags stops the flood fill. Every other kind is passed
// through, whoever owns it.
constexpr u8 kBlockingFlags = MAPFL_GOLD | MAPFL_EARTH | MAPFL_WALL;
constexpr s32 kDeadBodyLying = 2;

// It has as many places as the job list itself, so candidates alone could fill an otherwise empty
// list.
struct ReinforceCandidates {
    ImpJob jobs[IMP_JOBS_MAX];
    s32 count;
};
// Filled during one dungeon's rebuild and appended at its end; not part of the saved game.
ReinforceCandidates reinforce_candidates;

// The flood fill's scratch grid (bit 0 blocked, bit 1 visited) and queue, made once.
constexpr u8 kFillBlocked = 0x01;
// Set when a slab is queued, not when it is taken off the queue, so a slab goes into the queue
// once at most.
constexpr u8 kFillVisited = 0x02;
std::array<u8, MAP_SLABS * MAP_SLABS> fill_grid;
std::array<u16, MAP_SLABS * MAP_SLABS> fill_queue;

// The subtile in the middle of a slab, packed as y * MAP_SUBTILES + x. Slab (10, 20) gives subtile
// (31, 61).
u16 centre_subtile(s32 sx, s32 sy) {
    return static_cast<u16>((3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1);
}

// Packed like centre_subtile, but for the exact subtile the thing lies on, so a carrying job
// points at the thing and not at the middle of its slab.
u16 thing_subtile(const Thing* t) {
    return static_cast<u16>(thing_stl_y(t) * MAP_SUBTILES + thing_stl_x(t));
}
// The owner is in the low three bits of the slab's owner field. The higher bits must be masked off
// before it is compared with a player number.
s32 owner_of_slab_under(const Thing* t) {
    return slab_map_entry(thing_stl_x(t) / 3, thing_stl_y(t) / 3)->owner & 7;
}

bool is_earth(s32 kind) {
    return kind == SlK_EARTH || kind == SlK_TORCH_EARTH;
}

// Static kinds take their answer from the table, and the range test keeps the index inside it. Of
// the kinds beyond the table only bridge and guard post count as walkable.
bool slab_is_walkable_ground(s32 kind) {
    if (kind >= 0 && kind < SLAB_KINDS_STATIC) return slab_kind_info[kind].ground != 0;
    return kind == SlK_BRIDGE || kind == SlK_GUARDPOST;
}

// Room number 0 means no room, so it is tested before the lookup. Leaving out the heart keeps a
// heart room from being offered for conversion.
bool slab_in_room_not_heart(const SlabMapEntry* slab) {
    if (slab->room == 0) return false;
    const Room* room = room_get(slab->room);
    return room->kind != RoK_DUNGEON_HEART;
}

bool dungeon_has_room(const Dungeon* dungeon, s32 kind) {
    return dungeon->room_kind_first[kind] != 0;
}

// Lists are rebuilt for workers of any dungeon, so without this test the local player would hear
// of rooms that other players lack.
void announce_to_local(s32 player, s32 announcement) {
    if (player == my_player_number) announce_play(announcement, 1000, 1);
}

// Walks a thing class list in order; the visitor returns false to stop.
template <typename Visit> void for_each_of_list(s32 list, Visit visit) {
    s32 n = game.thing_class_lists[list].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < kListGuard; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        // The link is read before the visit, so the walk goes on correctly even if the visitor
        // takes the thing off this list.
        n = t->next_of_class;
        if (!visit(t)) return;
    }
}

// ---- The list ----------------------------------------------------------------------------

struct JobList {
    Dungeon* dungeon;
    s32 player;
    bool full() const { return dungeon->imp_job_count >= IMP_JOBS_MAX; }
};

void clear_imp_job_list(Dungeon* dungeon) {
    // The stored count is capped before it bounds the loop, so a value that is too large cannot
    // lead past the end of the array.
    const s32 count = dungeon->imp_job_count < IMP_JOBS_MAX ? dungeon->imp_job_count : IMP_JOBS_MAX;
    // Only the kind is reset. The old subtile stays behind, so an entry has to be judged by its
    // kind.
    for (s32 i = 0; i < count; ++i) dungeon->imp_jobs[i].job_kind = IMP_JOB_NONE;
    dungeon->imp_job_count = 0;
    reinforce_candidates.count = 0;
    // The wait for the next rebuild runs from here, also when the collectors then find nothing to
    // do.
    dungeon->imp_jobs_turn = game.GameTurn;
}

// 0 when the list has become full.
s32 add_imp_job(JobList& list, u16 subtile, u16 kind) {
    Dungeon* d = list.dungeon;
    if (d->imp_job_count < 0) d->imp_job_count = 0;
    if (d->imp_job_count >= IMP_JOBS_MAX) return 0;
    d->imp_jobs[d->imp_job_count].subtile = subtile;
    d->imp_jobs[d->imp_job_count].job_kind = kind;
    ++d->imp_job_count;
    // The job that takes the last place is stored and still gives 0. The result tells whether
    // another job fits, not whether this one went in.
    return d->imp_job_count >= IMP_JOBS_MAX ? 0 : 1;
}

s32 add_imp_job_at_slab(JobList& list, s32 sx, s32 sy, u16 kind) {
    return add_imp_job(list, centre_subtile(sx, sy), kind);
}

void add_reinforce_candidate(s32 sx, s32 sy) {
    // Candidates beyond the capacity are dropped without notice. Those met first by the fill are
    // kept.
    if (reinforce_candidates.count >= IMP_JOBS_MAX) return;
    ImpJob& job = reinforce_candidates.jobs[reinforce_candidates.count++];
    job.subtile = centre_subtile(sx, sy);
    job.job_kind = IMP_JOB_REINFORCE;
}

// Reinforcing gets only the places that all other jobs left over. With 10 places free and 25
// candidates, the first 10 go in.
void append_reinforce_candidates(JobList& list) {
    for (s32 i = 0; i < reinforce_candidates.count && !list.full(); ++i)
        add_imp_job(list, reinforce_candidates.jobs[i].subtile, reinforce_candidates.jobs[i].job_kind);
}

// ---- Collectors --------------------------------------------------------------------------

void collect_prisoner_jobs(JobList& list, s32 n) {
    // Besides a prison of its own, the dungeon must have bit 0 of its tendencies set, or no
    // prisoner is collected at all.
    if (!dungeon_has_room(list.dungeon, RoK_PRISON) || !(list.dungeon->tendencies & 0x01)) return;
    bool asked = false;
    for_each_of_list(TngList_Creatures, [&](Thing* c) {
        if (n <= 0 || list.full()) return false;
        if (c->thing_class != TCls_Creature || c->owner == list.player) return true;
        if (c->active_state != CrSt_UNCONSCIOUS || (c->motion_flags & TMF_TAKEN)) return true;
        // Spare room is looked for once, at the first creature that fits. A player without such a
        // creature is therefore not told of a full prison, and the search is not repeated for each
        // one.
        if (!asked) {
            asked = true;
            if (!find_room_with_spare_capacity(list.player, RoK_PRISON, 1)) {
                announce_to_local(list.player, 26);
                return false;
            }
        }
        // A creature the player has not revealed is passed over without using up the limit n.
        if (subtile_revealed_to(thing_stl_x(c), thing_stl_y(c), list.player)) {
            --n;
            if (!add_imp_job(list, thing_subtile(c), IMP_JOB_CARRY_PRISONER)) return false;
        }
        return true;
    });
}

// This follows the pattern of collect_prisoner_jobs: the room must exist, its space is checked at
// the first fitting body, and n counts only the jobs added.
void collect_body_jobs(JobList& list, s32 n) {
    if (!dungeon_has_room(list.dungeon, RoK_GRAVEYARD)) return;
    bool asked = false;
    for_each_of_list(TngList_DeadCreatrs, [&](Thing* b) {
        if (n <= 0 || list.full()) return false;
        if (b->thing_class != TCls_DeadCreature || (b->motion_flags & TMF_TAKEN)) return true;
        // A body must be lying, be outside a graveyard and be free. Without the graveyard test,
        // bodies already brought in would be listed again.
        if (b->active_state != kDeadBodyLying || b->body_in_graveyard || !dead_body_is_free(b)) return true;
        if (!asked) {
            asked = true;
            if (!find_room_with_spare_capacity(list.player, RoK_GRAVEYARD, 1)) {
                announce_to_local(list.player, 32);
                return false;
            }
        }
        if (subtile_revealed_to(thing_stl_x(b), thing_stl_y(b), list.player)) {
            --n;
            if (!add_imp_job(list, thing_subtile(b), IMP_JOB_CARRY_BODY)) return false;
        }
        return true;
    });
}

// Spellbooks and special boxes share one job kind. Only those lying on the player's ground but not
// yet owned by the player are wanted.
void collect_spellbook_jobs(JobList& list, s32 n) {
    if (!dungeon_has_room(list.dungeon, RoK_RESEARCH)) return;
    bool asked = false;
    for_each_of_list(TngList_Objects, [&](Thing* o) {
        if (n <= 0 || list.full()) return false;
        if (!object_is_spellbook(o) && !object_is_special_box(o)) return true;
        if (o->owner == list.player || (o->in_use_flags & TF_CARRIED)) return true;
        if (owner_of_slab_under(o) != list.player) return true;
        if (!asked) {
            asked = true;
            if (!find_room_with_spare_storage(list.player, RoK_RESEARCH)) {
                announce_to_local(list.player, 25);
                return false;
            }
        }
        // There is no test for revealed ground here, since the slab under the object has already
        // been found to be the player's own.
        --n;
        return add_imp_job(list, thing_subtile(o), IMP_JOB_CARRY_SPELLBOOK) != 0;
    });
}

// The first object of the trap kind's crate model, wherever it lies.
Thing* find_crate_for_trap(const Thing* trap) {
    // Model 0 and models beyond the table have no crate. Both are turned away before the model is
    // used as an index.
    if (trap->model == 0 || trap->model >= TRAP_BOX_KINDS_COUNT) return nullptr;
    const u8 model = trap_box_model_of_kind[trap->model];
    Thing* found = nullptr;
    for_each_of_list(TngList_Objects, [&](Thing* o) {
        if (o->model != model) return true;
        found = o;
        return false;
    });
    return found;
}

// Lists a job for each of the player's traps without shots that has a crate. The job holds the
// subtile of the crate, not of the trap, because the worker has to fetch the crate first.
void collect_trap_arm_jobs(JobList& list, s32 n) {
    for_each_of_list(TngList_Traps, [&](Thing* trap) {
        if (n <= 0 || list.full()) return false;
        if (trap->owner != list.player || trap->trap_shots != 0) return true;
        Thing* crate = find_crate_for_trap(trap);
        if (!crate) return true;
        // The limit counts traps for which a crate exists, including those whose crate lies on
        // ground of another owner and which get no job.
        --n;
        if (owner_of_slab_under(crate) == list.player)
            return add_imp_job(list, thing_subtile(crate), IMP_JOB_ARM_TRAP) != 0;
        return true;
    });
}

// Tasks are taken in the order of the dig stack. Entries that are hidden or out of reach are
// skipped and do not count towards n.
void collect_dig_jobs(JobList& list, s32 n) {
    const Dungeon* d = list.dungeon;
    const s32 count = d->dig_stack_count < DIG_STACK_SIZE ? d->dig_stack_count : DIG_STACK_SIZE;
    for (s32 i = 0; i < count && n > 0 && !list.full(); ++i) {
        const DigStackEntry& entry = d->dig_stack[i];
        if (entry.kind != DIGTASK_DIG && entry.kind != DIGTASK_MINE) continue;
        const s32 x = entry.subtile % MAP_SUBTILES, y = entry.subtile / MAP_SUBTILES;
        if (!subtile_revealed_to(x, y, list.player)) continue;
        if (!slab_reachable_for_digging(list.player, x / 3, y / 3)) continue;
        --n;
        if (!add_imp_job(list, entry.subtile, IMP_JOB_DIG)) return;
    }
}

// 0 when the list is full.
s32 consider_floor_slab(JobList& list, s32 x, s32 y) {
    // Sorts a slab the fill has just reached: bare path may be claimed, and claimed ground or a
    // room of another owner may be converted. Other kinds give no job but are still walked across.
    const SlabMapEntry* slab = slab_map_entry(x, y);
    const s32 owner = slab->owner & 7;
    const s32 p = list.player;
    const s32 mx = 3 * x + 1, my = 3 * y + 1;
    if (slab->kind == SlK_PATH) {
        // Bare path qualifies only beside ground the player already holds, so territory grows
        // outward from its edge.
        if (subtile_revealed_to(mx, my, p) && slab_touches_player_ground(p, x, y))
            add_imp_job_at_slab(list, x, y, IMP_JOB_CLAIM_PATH);
    } else if (slab->kind == SlK_CLAIMED || slab_in_room_not_heart(slab)) {
        if (owner != p && !player_spares_ground_of(p, owner) && subtile_revealed_to(mx, my, p) &&
            slab_touches_player_ground(p, x, y))
            add_imp_job_at_slab(list, x, y, IMP_JOB_CONVERT_GROUND);
    }
    return list.full() ? 0 : 1;
}

// A breadth-first walk from the heart slab. Slabs are considered in the order they are reached,
// which puts near floor jobs before far ones.
void flood_fill_imp_jobs(JobList& list) {
    if (list.dungeon->heart_thing == 0 || list.full()) return;
    const Thing* heart = thing_get(list.dungeon->heart_thing);
    // The grid is shared by all dungeons and still holds the marks of the last fill, so every cell
    // is written anew.
    for (s32 y = 0; y < MAP_SLABS; ++y)
        for (s32 x = 0; x < MAP_SLABS; ++x)
            fill_grid[y * MAP_SLABS + x] =
                (slab_kind_raised_flags(slab_map_entry(x, y)->kind) & kBlockingFlags) ? kFillBlocked : 0;
    const s32 hx = thing_stl_x(heart) / 3, hy = thing_stl_y(heart) / 3;
    if (!slab_is_on_map(hx, hy)) return;
    // The heart's own slab is the start and counts as visited, so it never goes through
    // consider_floor_slab.
    fill_grid[hy * MAP_SLABS + hx] |= kFillVisited;
    s32 head = 0, tail = 0;
    s32 cx = hx, cy = hy;
    // Offset and mask bit of each side: 1 up, 2 right, 4 down, 8 left. The order of the rows
    // decides which of several equally near slabs is listed first.
    static constexpr s8 kSides[4][3] = {{-1, 0, 8}, {1, 0, 2}, {0, -1, 1}, {0, 1, 4}};
    // Diagonals closed off by two blocked sides: the mask bits and the offset.
    static constexpr s8 kCorners[4][3] = {{1 | 2, 1, -1}, {2 | 4, 1, 1}, {4 | 8, -1, 1}, {1 | 8, -1, -1}};
    const s32 p = list.player;
    for (;;) {
        s32 mask = 0;
        for (const auto& side : kSides) {
            const s32 nx = cx + side[0], ny = cy + side[1];
            if (!slab_is_on_map(nx, ny)) {
                // The map edge counts as a blocked side, so the corner test below treats it like a
                // wall.
                mask |= side[2];
                continue;
            }
            u8& cell = fill_grid[ny * MAP_SLABS + nx];
            if (cell & kFillBlocked) {
                cell |= kFillVisited;
                mask |= side[2];
                // Candidates are limited to the places free at this moment. Floor jobs found later
                // in the fill may still take those places.
                if (is_earth(slab_map_entry(nx, ny)->kind) &&
                    reinforce_candidates.count < IMP_JOBS_MAX - list.dungeon->imp_job_count &&
                    subtile_revealed_to(3 * nx + 1, 3 * ny + 1, p) && slab_touches_player_ground(p, nx, ny))
                    add_reinforce_candidate(nx, ny);
            } else if (!(cell & kFillVisited)) {
                cell |= kFillVisited;
                fill_queue[tail++] = static_cast<u16>(ny * MAP_SLABS + nx);
                // A full list ends the whole fill, as nothing found afterwards could be added.
                if (!consider_floor_slab(list, nx, ny)) return;
            }
        }
        for (const auto& corner : kCorners) {
            // Both bits must be set. From slab (5, 5), blocked slabs at (5, 4) and (6, 5) give
            // mask 3, so (6, 4) is marked visited and will not be queued.
            if ((mask & corner[0]) != corner[0]) continue;
            const s32 dx = cx + corner[1], dy = cy + corner[2];
            if (slab_is_on_map(dx, dy)) fill_grid[dy * MAP_SLABS + dx] |= kFillVisited;
        }
        // An empty queue means that no slab is left to spread from.
        if (head == tail) return;
        const u16 next = fill_queue[head++];
        cx = next % MAP_SLABS;
        cy = next / MAP_SLABS;
    }
}

// Without a treasury that has space the search ends before any object is looked at, and nothing is
// announced. This collector has no limit of its own and may use all the places left.
void collect_gold_jobs(JobList& list) {
    if (!find_room_with_spare_capacity(list.player, RoK_TREASURE, 1)) return;
    for_each_of_list(TngList_Objects, [&](Thing* o) {
        if (list.full()) return false;
        if (o->thing_class != TCls_Object || (o->in_use_flags & TF_IN_HAND) ||
            (o->motion_flags & TMF_OFF_MAP))
            return true;
        if (!object_is_loose_gold(o) || !subtile_revealed_to(thing_stl_x(o), thing_stl_y(o), list.player))
            return true;
        const s32 owner = owner_of_slab_under(o);
        // Gold lying on ground of another player is left alone. Own and neutral ground both count.
        if (owner != list.player && owner != game.neutral_player_number) return true;
        return add_imp_job(list, thing_subtile(o), IMP_JOB_PICK_UP_GOLD) != 0;
    });
}

void collect_crate_jobs(JobList& list) {
    if (!dungeon_has_room(list.dungeon, RoK_WORKSHOP)) return;
    if (!find_room_with_spare_storage(list.player, RoK_WORKSHOP)) return;
    for_each_of_list(TngList_Objects, [&](Thing* o) {
        if (list.full()) return false;
        if (!object_is_workshop_box(o) || (o->in_use_flags & TF_CARRIED)) return true;
        if (o->owner != list.player && o->owner != game.neutral_player_number) return true;
        const SlabMapEntry* slab = slab_map_entry(thing_stl_x(o) / 3, thing_stl_y(o) / 3);
        if ((slab->owner & 7) != list.player) return true;
        // A crate in a workshop has already arrived. Without this test it would be listed at every
        // rebuild.
        if (slab->room != 0 && room_get(slab->room)->kind == RoK_WORKSHOP) return true;
        return add_imp_job(list, thing_subtile(o), IMP_JOB_CARRY_CRATE) != 0;
    });
}

s32 worker_owner(const Thing* worker) {
    return worker->owner;
}

} // namespace

s32 rebuild_imp_job_list(Thing* worker) {
    const s32 player = worker_owner(worker);
    // The owner is used as an index into the dungeons, so a worker of an owner without a dungeon
    // gets no list.
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    Dungeon* dungeon = &game.dungeons[player];
    // The unsigned difference stays right when the turn counter wraps round. With a last rebuild
    // at turn 1000, turn 1127 gives 127 and is too early, and turn 1128 is due.
    if (static_cast<u32>(game.GameTurn - dungeon->imp_jobs_turn) < IMP_JOBS_REBUILD_TURNS) return 0;
    clear_imp_job_list(dungeon);
    JobList list{dungeon, player};
    // The order of these calls is the order of the jobs in the list. The limits on the first five
    // collectors keep one plentiful kind from crowding out what comes later.
    if (!list.full()) collect_prisoner_jobs(list, 15);
    if (!list.full()) collect_body_jobs(list, 15);
    if (!list.full()) collect_spellbook_jobs(list, 5);
    if (!list.full()) collect_trap_arm_jobs(list, 10);
    if (!list.full()) collect_dig_jobs(list, 40);
    if (!list.full()) flood_fill_imp_jobs(list);
    if (!list.full()) collect_gold_jobs(list);
    if (!list.full()) collect_crate_jobs(list);
    append_reinforce_candidates(list);
    return 1;
}

// ---- Slab tests --------------------------------------------------------------------------

s32 player_spares_ground_of(s32 p, s32 o) {
    // Ground of the hero player, and of any number above it, is never spared, whatever the
    // alliances. Neutral ground is not spared either, and between two other players the alliance
    // must hold both ways.
    if (o >= game.hero_player_number) return 0;
    if (o == game.neutral_player_number || p == game.neutral_player_number) return 0;
    return players_allied_both_ways(p, o) ? 1 : 0;
}

s32 slab_is_player_ground(s32 player, s32 slb_x, s32 slb_y) {
    // Off the map the answer is no, so slab_touches_player_ground can ask about neighbours without
    // testing the edge itself.
    if (!slab_is_on_map(slb_x, slb_y)) return 0;
    const SlabMapEntry* slab = slab_map_entry(slb_x, slb_y);
    if ((slab->owner & 7) != player || !slab_is_walkable_ground(slab->kind)) return 0;
    // Lava and water are ruled out by kind, whatever their ground entry in the table says.
    return slab->kind != SlK_LAVA && slab->kind != SlK_WATER ? 1 : 0;
}

// Only the four sides count. Ground that meets the slab at a corner does not make it claimable,
// convertible or reinforceable.
s32 slab_touches_player_ground(s32 player, s32 slb_x, s32 slb_y) {
    return slab_is_player_ground(player, slb_x, slb_y - 1) ||
                   slab_is_player_ground(player, slb_x + 1, slb_y) ||
                   slab_is_player_ground(player, slb_x, slb_y + 1) ||
                   slab_is_player_ground(player, slb_x - 1, slb_y)
               ? 1
               : 0;
}

// This is looser than slab_touches_player_ground: neutral ground will do as well, and lava and
// water are not ruled out.
s32 slab_reachable_for_digging(s32 player, s32 slb_x, s32 slb_y) {
    for (const auto& side : map_sides) {
        const s32 x = slb_x + side[0], y = slb_y + side[1];
        if (!slab_is_on_map(x, y)) continue;
        const SlabMapEntry* slab = slab_map_entry(x, y);
        const s32 owner = slab->owner & 7;
        if (slab_is_walkable_ground(slab->kind) && (owner == player || owner == game.neutral_player_number))
            return 1;
    }
    return 0;
}

s32 other_creature_on_subtile_in_state(const Thing* worker, s32 stl_x, s32 stl_y, s32 state) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return 0;
    u32 n = (map_element_at(stl_x, stl_y)->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT;
    for (u32 guard = 0; n != 0 && n < THINGS_COUNT && guard < kListGuard; ++guard) {
        const Thing* t = thing_get(n);
        n = t->next_on_subtile;
        // The worker itself is skipped. The states ask again while it works, and it would
        // otherwise find itself and give up its own spot.
        if (t == worker || t->thing_class != TCls_Creature) continue;
        if ((t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP)) continue;
        if (t->active_state == state) return 1;
    }
    return 0;
}

// The slab must still be bare path, so the test fails once the slab has become anything else.
// process_claiming_ground relies on this to end the work.
s32 worker_can_claim_slab(Thing* worker, s32 slb_x, s32 slb_y) {
    if (!slab_is_on_map(slb_x, slb_y)) return 0;
    if (slab_map_entry(slb_x, slb_y)->kind != SlK_PATH) return 0;
    if (!slab_touches_player_ground(worker->owner, slb_x, slb_y)) return 0;
    // A rival is looked for only on the centre subtile, which is also the subtile that
    // add_imp_job_at_slab hands out.
    return other_creature_on_subtile_in_state(worker, 3 * slb_x + 1, 3 * slb_y + 1, CrSt_CLAIMING_GROUND) ? 0
                                                                                                          : 1;
}

s32 worker_can_convert_slab(Thing* worker, s32 slb_x, s32 slb_y) {
    if (!slab_is_on_map(slb_x, slb_y)) return 0;
    const SlabMapEntry* slab = slab_map_entry(slb_x, slb_y);
    const s32 p = worker->owner, owner = slab->owner & 7;
    if (owner == p || player_spares_ground_of(p, owner)) return 0;
    // A slab that is neither claimed nor part of a room fails here. process_converting_ground then
    // asks worker_can_claim_slab about the same slab.
    if (slab->kind != SlK_CLAIMED && !slab_in_room_not_heart(slab)) return 0;
    if (!subtile_revealed_to(3 * slb_x + 1, 3 * slb_y + 1, p)) return 0;
    if (!slab_touches_player_ground(p, slb_x, slb_y)) return 0;
    return other_creature_on_subtile_in_state(worker, 3 * slb_x + 1, 3 * slb_y + 1, CrSt_CONVERTING_GROUND)
               ? 0
               : 1;
}

s32 worker_can_reinforce_slab(Thing* worker, s32 slb_x, s32 slb_y) {
    if (!slab_is_on_map(slb_x, slb_y)) return 0;
    const s32 p = worker->owner;
    if (!is_earth(slab_map_entry(slb_x, slb_y)->kind)) return 0;
    if (!subtile_revealed_to(3 * slb_x + 1, 3 * slb_y + 1, p)) return 0;
    if (!slab_touches_player_ground(p, slb_x, slb_y)) return 0;
    // A plain truth test would take -1 for a yes, so a caller must compare with 1 before it
    // reinforces. process_reinforcing_wall uses -1 to turn the worker into a digger.
    return dig_stack_find_live(p, centre_subtile(slb_x, slb_y)) >= 0 ? -1 : 1;
}
