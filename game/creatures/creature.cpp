// The creature state machine's services: the setters and the permission rule, the
// start states, the creature lists by owner and the change of owner, the heart a
// creature can attack, the way out of lava and whether a route leads somewhere. The state
// table is in creature_states.cpp.
// The services of other subjects below are their least forms until their modules land.
#include "game/creatures/creature.h"

#include <algorithm>
#include <iterator>

#include "game/core/level.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/creatures/lair.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/light_map.h"
#include "game/fabric/room.h"
#include "game/interface/panmap.h"
#include "game/navigation/move.h"
#include "game/navigation/navigate.h"
#include "game/navigation/routes.h"

// Changes creature states and keeps each creature on the list that its owner and kind call for. An
// outside change asks permission, cleans up the old state, then writes the new one;
// initialise_creature_state skips the question, and internal_set_creature_state skips the clean-up
// as well. The list functions keep links, heads, counts and the list flag in step, and
// creature_lists_check tests that they agree. A change of owner uses both halves: off the old
// list, on to the new one, then a start state. The rest finds hearts and floor, and works out gold
// and speed.
u8 creature_footprint_type[CREATURE_MODELS_COUNT];
u8 creature_kind_value_488[CREATURE_MODELS_COUNT];

// start, hero start, death style, unread, movement kind, always translucent, swipe set,
// shot offset sideways, forward, height, hit by area effects.
const CreatureKindData creature_kind_data[CREATURE_MODELS_COUNT] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // 0: none
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 1 WIZARD
    {17, 34, 1, 0, 1, 0, 2, 0, 0, 384, 1}, // 2 BARBARIAN
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 3 ARCHER
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 4 MONK
    {17, 34, 1, 0, 1, 0, 2, 0, 0, 384, 1}, // 5 DWARFA
    {17, 34, 1, 0, 1, 0, 4, 0, 0, 384, 1}, // 6 KNIGHT
    {17, 34, 1, 0, 1, 0, 4, 0, 0, 384, 1}, // 7 AVATAR
    {1, 77, 1, 0, 1, 0, 2, 0, 0, 384, 1},  // 8 TUNNELLER
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 9 WITCH
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 10 GIANT
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 11 FAIRY
    {17, 34, 1, 0, 1, 0, 4, 0, 0, 384, 1}, // 12 THIEF
    {17, 34, 1, 0, 1, 0, 5, 0, 0, 384, 1}, // 13 SAMURAI
    {17, 34, 1, 0, 1, 0, 3, 0, 0, 384, 1}, // 14 HORNY
    {17, 34, 1, 0, 1, 0, 4, 0, 0, 384, 1}, // 15 SKELETON
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 16 TROLL
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 550, 1}, // 17 DRAGON
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 256, 1}, // 18 DEMONSPAWN
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 128, 1}, // 19 FLY
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 384, 1}, // 20 DARK_MISTRESS
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 21 SORCEROR
    {17, 34, 1, 0, 1, 0, 4, 0, 0, 384, 0}, // 22 BILE_DEMON
    {1, 77, 1, 0, 1, 0, 1, 0, 0, 256, 1},  // 23 IMP
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 128, 1}, // 24 BUG
    {17, 34, 1, 0, 1, 0, 1, 0, 0, 384, 1}, // 25 VAMPIRE
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 256, 1}, // 26 SPIDER
    {17, 34, 1, 0, 1, 0, 6, 0, 0, 256, 1}, // 27 HELL_HOUND
    {17, 34, 1, 0, 1, 1, 1, 0, 0, 256, 1}, // 28 GHOST
    {17, 34, 1, 0, 1, 0, 3, 0, 0, 256, 1}, // 29 TENTACLE
    {17, 34, 1, 0, 1, 0, 2, 0, 0, 384, 1}, // 30 ORC
    {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1},     // 31 FLOATING_SPIRIT
};

namespace {

constexpr const char* MODULE = "creature";

CreatureControl* control_of(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The current instance is cut short.
void end_current_instance(Thing* creature) {
    creature_clear_instance(creature);
}

const CreatureStateInfo& state_row(s32 state) {
    // A number outside the table is judged by row 0 instead of reading past the end.
    return creature_states[state >= 0 && state < CREATURE_STATES_COUNT ? state : 0];
}

// The row a creature in the state with the continue state is judged by.
const CreatureStateInfo& judged_row(s32 state, s32 continue_state) {
    // A creature in a movement state is judged by what it will go on with: one that backs away in
    // a fight has its fight state there. This is done once; a continue state that is itself a
    // movement is taken as it is.
    const CreatureStateInfo& row = state_row(state);
    return row.category == CrStC_MOVEMENT ? state_row(continue_state) : row;
}

// The flag of the target row that lets it replace a state of each category.
constexpr s8 flag_for_category[CREATURE_STATE_CATEGORIES] = {
    -1,
    -1,
    CrStF_LAIR_PRISON,
    CrStF_SLEEP,
    CrStF_EATING,
    CrStF_FIGHTING,
    -1,
    CrStF_PAY,
    CrStF_LEAVING,
    CrStF_UNCONSCIOUS,
    CrStF_ANGRY,
    CrStF_DOOR_FIGHT,
    CrStF_OBJECT_FIGHT,
    CrStF_CALLED,
    CrStF_FOLLOWING,
};

bool owner_is_neutral(s32 owner) {
    return owner == game.neutral_player_number;
}

// Which list a creature of its owner and kind belongs on.
enum class CreatureList { neutral, workers, creatures, none };

CreatureList list_of(const Thing* creature) {
    // The neutral owner is settled before the range test, so its number need not be that of a
    // dungeon. Imps are workers, except those of the hero player, which go with the creatures. The
    // answer depends on the owner, so a creature must leave its list before its owner changes.
    if (owner_is_neutral(creature->owner)) return CreatureList::neutral;
    if (creature->owner < 0 || creature->owner >= DUNGEONS_COUNT) return CreatureList::none;
    if (creature->model == CREATURE_MODEL_IMP && creature->owner != game.hero_player_number)
        return CreatureList::workers;
    return CreatureList::creatures;
}

// The head of the creature's list, read and written by value (the records are packed).
u16 list_head(CreatureList list, s32 owner) {
    // There is one neutral list for the whole game, so owner is ignored for it. Callers must keep
    // CreatureList::none away, as it would be read as the creature list of a dungeon.
    if (list == CreatureList::neutral) return game.neutral_creature_list;
    const Dungeon* dungeon = dungeon_get(u32(owner));
    return list == CreatureList::workers ? dungeon->worker_list : dungeon->creature_list;
}

void list_head_set(CreatureList list, s32 owner, u16 first) {
    if (list == CreatureList::neutral) {
        game.neutral_creature_list = first;
        return;
    }
    Dungeon* dungeon = dungeon_get(u32(owner));
    if (list == CreatureList::workers)
        dungeon->worker_list = first;
    else
        dungeon->creature_list = first;
}

// Raises (+1) or lowers (-1) the counts the creature's list keeps.
void list_counts_change(const Thing* creature, CreatureList list, s32 step) {
    if (list != CreatureList::workers && list != CreatureList::creatures) return;
    // A creature with this mark is on the list but in no count; for workers the mark is ignored.
    // It must be the same when the creature joins and leaves, or the counts drift from the list.
    // Both lists feed the same per-kind count.
    if (list == CreatureList::creatures && (control_of(creature)->control_flags2 & CCF2_NOT_COUNTED)) return;
    Dungeon* dungeon = dungeon_get(u32(creature->owner));
    u8& count = list == CreatureList::workers ? dungeon->worker_count : dungeon->creature_count;
    count = u8(count + step);
    if (creature->model < CREATURE_MODELS_COUNT)
        dungeon->creature_kind_count[creature->model] =
            u8(dungeon->creature_kind_count[creature->model] + step);
}

} // namespace

// ---- The state machine --------------------------------------------------------------------

int can_change_creature_state(const Thing* creature, s32 current_state, s32 wanted_state) {
    // Only the current state is looked at through its continue state; the wanted one is judged by
    // its own row, even if it is a movement.
    const CreatureStateInfo& current = judged_row(current_state, creature->continue_state);
    const CreatureStateInfo& target = state_row(wanted_state);
    // The locks come before the categories: a locked state refuses any wanted state without the
    // matching flag, even where its category would give way.
    if (current.lock_b && !target.may_interrupt[CrStF_LEAVE_LOCK_B]) return 0;
    if (current.lock_a && !target.may_interrupt[CrStF_LEAVE_LOCK_A]) return 0;
    if (current.category >= CREATURE_STATE_CATEGORIES) return 1;
    // A flag of -1 gives way to whatever has passed the locks. Otherwise the wanted row must carry
    // the flag: category 5 gives CrStF_FIGHTING, so only a state with that flag may break off such
    // a state.
    const s8 flag = flag_for_category[current.category];
    return flag < 0 || target.may_interrupt[flag] ? 1 : 0;
}

namespace {

// The two outside changes after their permission: clean-up, the new state, and the
// report of a creature its clean-up left in a room's worker list.
void set_state_from_outside(Thing* creature, s32 state, const char* still_in_room) {
    // The clean-up must run while active_state and continue_state still hold the old values,
    // because it finds its routine by them. With the new state written first, the wrong routine
    // would run and what the old state held would stay behind.
    cleanup_creature_state(creature);
    CreatureControl* cctrl = control_of(creature);
    creature->active_state = u8(state);
    creature->continue_state = CrSt_NO_STATE;
    cctrl->target_room = 0;
    cctrl->frozen_turns = 0;
    if (cctrl->control_flags & CCF_IN_ROOM_LIST) {
        report_error(MODULE, __LINE__, "%s", still_in_room);
        room_remove_creature(creature);
    }
}

} // namespace

int external_set_creature_state(Thing* creature, s32 state) {
    if (!can_change_creature_state(creature, creature->active_state, state)) return 0;
    set_state_from_outside(creature, state,
                           "External change state, but thing in room list even after cleanup");
    return 1;
}

// Asks no permission, so it gets past the locks too; creature_set_start_state relies on this to
// take a creature out of whatever it is doing.
int initialise_creature_state(Thing* creature, s32 state) {
    set_state_from_outside(creature, state, "Initialise state, but thing in room list even after cleanup");
    return 1;
}

// No permission and no clean-up: what the old state set up, such as target_room, is still there
// afterwards, and only the instance is cut short. To leave an activity for good, use one of the
// two setters above.
int internal_set_creature_state(Thing* creature, s32 state) {
    creature->active_state = u8(state);
    creature->continue_state = CrSt_NO_STATE;
    control_of(creature)->frozen_turns = 0;
    end_current_instance(creature);
    return 1;
}

int cleanup_creature_state(Thing* creature) {
    const CreatureStateInfo* row = get_creature_state_info(creature);
    // A row with its own routine is left to do the whole job; only without one is the instance
    // ended here.
    if (row->cleanup)
        row->cleanup(creature);
    else
        end_current_instance(creature);
    return 1;
}

const CreatureStateInfo* get_creature_state_info(const Thing* creature) {
    return &judged_row(creature->active_state, creature->continue_state);
}

int creature_resume_state(Thing* creature, s32 saved_state, s32 saved_continue_state) {
    // A state with a clean-up routine may rest on things that writing its number back would not
    // restore, so it is not resumed but replaced by a fresh start.
    if (state_row(saved_state).cleanup || state_row(saved_continue_state).cleanup) {
        // Prisoners and the tortured get their state from the room they are in; a plain start
        // state would take them out of captivity.
        const bool held = saved_state == CrSt_IMPRISONED || saved_state == CrSt_BEING_TORTURED ||
                          saved_continue_state == CrSt_IMPRISONED ||
                          saved_continue_state == CrSt_BEING_TORTURED;
        if (held)
            creature_init_state_by_room(creature);
        else
            creature_set_start_state(creature);
        return 1;
    }
    // The setter clears continue_state, so the saved one has to be put back after it.
    internal_set_creature_state(creature, saved_state);
    creature->continue_state = u8(saved_continue_state);
    return 1;
}

s32 creature_start_state(const Thing* creature) {
    // The order of the tests is the order of precedence: a controlled creature is possessed
    // whoever owns it, a hero is not asked whether its player has lost, and the chicken flag
    // counts only after both. A kind beyond the table uses row 0. Kind 23 ends with state 1, or 77
    // under the hero player; kind 30 with 17 or 34.
    if (creature->in_use_flags & TF_CONTROLLED) return CrSt_POSSESSED;
    if (owner_is_neutral(creature->owner)) return CrSt_NEUTRAL_WANDERING;
    const CreatureKindData& kind =
        creature_kind_data[creature->model < CREATURE_MODELS_COUNT ? creature->model : 0];
    if (creature->owner == game.hero_player_number) return kind.hero_start_state;
    if (creature->owner >= 0 && creature->owner < PLAYERS_COUNT &&
        player_get(u32(creature->owner))->victory_state == VICTORY_LOST)
        return CrSt_FLEEING_LOST_DUNGEON;
    if (control_of(creature)->state_flags & CSF_CHICKEN) return CrSt_CHICKEN_WANDERING;
    return kind.start_state;
}

s32 creature_set_start_state(Thing* creature) {
    const s32 state = creature_start_state(creature);
    initialise_creature_state(creature, state);
    return state;
}

// ---- The creature lists -------------------------------------------------------------------

void add_creature_to_corvo_list(Thing* creature) {
    if (creature->in_use_flags & TF_IN_CREATURE_LIST) {
        report_error(MODULE, __LINE__, "Thing already in Corvo list");
        return;
    }
    const CreatureList list = list_of(creature);
    if (list == CreatureList::none) return;
    CreatureControl* cctrl = control_of(creature);
    // New creatures go to the front. With 7 and 3 on the list, adding 12 gives 12, 7, 3: 12 points
    // on to 7, 7 points back to 12, and 12 becomes the head. Index 0 marks either end.
    const u16 head = list_head(list, creature->owner);
    cctrl->prev_creature = 0;
    cctrl->next_creature = head;
    if (head != 0) control_of(thing_get(head))->prev_creature = creature->index;
    list_head_set(list, creature->owner, creature->index);
    list_counts_change(creature, list, +1);
    creature->in_use_flags |= TF_IN_CREATURE_LIST;
}

void remove_creature_from_corvo_list(Thing* creature) {
    if (!(creature->in_use_flags & TF_IN_CREATURE_LIST)) {
        report_error(MODULE, __LINE__, "Not in Corvo list");
        return;
    }
    // The list is worked out from the present owner and model, so neither may have changed since
    // the creature was added, or the wrong head and counts are touched.
    const CreatureList list = list_of(creature);
    CreatureControl* cctrl = control_of(creature);
    const u16 prev = cctrl->prev_creature;
    const u16 next = cctrl->next_creature;
    // Taking 7 out of 12, 7, 3 links 12 to 3. Taking out 12, which has nothing before it, moves
    // the head to 7.
    if (prev != 0)
        control_of(thing_get(prev))->next_creature = next;
    else if (list != CreatureList::none && list_head(list, creature->owner) == creature->index)
        list_head_set(list, creature->owner, next);
    if (next != 0) control_of(thing_get(next))->prev_creature = prev;
    list_counts_change(creature, list, -1);
    cctrl->prev_creature = 0;
    cctrl->next_creature = 0;
    creature->in_use_flags &= u8(~TF_IN_CREATURE_LIST);
}

void change_creature_owner(Thing* creature, s32 new_owner) {
    // The ties to the old owner, such as group, lair, list place and events, are undone while
    // creature->owner still names that owner, since the list and the dungeon are looked up by it.
    CreatureControl* cctrl = control_of(creature);
    if (creature->light_number != 0) {
        light_delete(creature->light_number);
        creature->light_number = 0;
    }
    if (cctrl->group_next || cctrl->group_prev || cctrl->group_leader) creature_remove_from_group(creature);
    if (cctrl->lair_room != 0 && cctrl->lair_totem != 0)
        creature_remove_lair_from_room(creature, room_get(cctrl->lair_room));
    remove_creature_from_corvo_list(creature);
    if (!owner_is_neutral(creature->owner)) {
        // An angry creature takes its place in the annoyed count along: the old dungeon goes down
        // by one here, and the new one goes up by one below. The neutral owner has no such count.
        if (creature_is_angry(creature) && creature->owner >= 0 && creature->owner < DUNGEONS_COUNT) {
            Dungeon* old_dungeon = dungeon_get(u32(creature->owner));
            old_dungeon->creatures_annoyed = u16(old_dungeon->creatures_annoyed - 1);
        }
        events_delete_of_thing(creature);
    }
    creature->owner = s8(new_owner);
    add_creature_to_corvo_list(creature);
    // The start state depends on the owner, so it can be chosen only after the change: a creature
    // given to the hero player gets the hero start state of its kind.
    creature_set_start_state(creature);
    if (!owner_is_neutral(new_owner) && creature_is_angry(creature) && new_owner >= 0 &&
        new_owner < DUNGEONS_COUNT) {
        Dungeon* new_dungeon = dungeon_get(u32(new_owner));
        new_dungeon->creatures_annoyed = u16(new_dungeon->creatures_annoyed + 1);
    }
}

namespace {

// Walks one list; the failure message, or null.
const char* check_list(CreatureList list, s32 owner, u8* seen, s32* counted, s32* kind_counts) {
    u16 prev = 0;
    u16 n = list_head(list, owner);
    for (s32 guard = 0; n != 0; ++guard) {
        // The range test must come before n is used as an index into the things and into seen.
        if (guard >= THINGS_COUNT || n >= THINGS_COUNT) return "a creature list runs on without end";
        const Thing* t = thing_get(n);
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature)
            return "a list holds a thing that is no creature";
        // The marks are shared by the walks over all lists, so one creature on two lists shows up
        // here. So does a loop within one list, when the walk comes round to a creature again.
        if (seen[n]++) return "a creature is in two lists";
        if (!(t->in_use_flags & TF_IN_CREATURE_LIST)) return "a listed creature lacks its list flag";
        if (list_of(t) != list || (list != CreatureList::neutral && t->owner != owner))
            return "a creature is in the list of another owner or kind";
        const CreatureControl* cctrl = control_of(t);
        if (cctrl->prev_creature != prev) return "a creature's back link is wrong";
        if (list == CreatureList::workers || !(cctrl->control_flags2 & CCF2_NOT_COUNTED)) {
            ++*counted;
            if (t->model < CREATURE_MODELS_COUNT) ++kind_counts[t->model];
        }
        prev = n;
        n = cctrl->next_creature;
    }
    return nullptr;
}

} // namespace

const char* creature_lists_check() {
    static u8 seen[THINGS_COUNT];
    std::fill(std::begin(seen), std::end(seen), u8{0});
    // The neutral list keeps no counts to compare with, so its numbers are collected and dropped.
    s32 unused = 0;
    s32 unused_kinds[CREATURE_MODELS_COUNT] = {};
    if (const char* fault =
            check_list(CreatureList::neutral, game.neutral_player_number, seen, &unused, unused_kinds))
        return fault;
    for (s32 owner = 0; owner < DUNGEONS_COUNT; ++owner) {
        if (owner_is_neutral(owner)) continue;
        s32 workers = 0, creatures = 0;
        // Both walks add to the same array, because creature_kind_count covers workers and
        // creatures together.
        s32 kinds[CREATURE_MODELS_COUNT] = {};
        if (const char* fault = check_list(CreatureList::workers, owner, seen, &workers, kinds)) return fault;
        if (const char* fault = check_list(CreatureList::creatures, owner, seen, &creatures, kinds))
            return fault;
        const Dungeon* dungeon = dungeon_get(u32(owner));
        if (dungeon->worker_count != workers) return "a worker count differs from its list";
        if (dungeon->creature_count != creatures) return "a creature count differs from its list";
        for (s32 k = 0; k < CREATURE_MODELS_COUNT; ++k)
            if (dungeon->creature_kind_count[k] != kinds[k]) return "a per-kind count differs from the lists";
    }
    // Index 0 stands for no thing. After the walks, a creature in use without a mark is on none of
    // the lists.
    for (s32 n = 1; n < THINGS_COUNT; ++n) {
        const Thing* t = thing_get(u32(n));
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature) continue;
        if (!seen[n]) return "a creature is in no list";
        if (t->active_state == CrSt_NO_STATE || t->active_state >= CREATURE_STATES_COUNT)
            return "a creature is in an illegal state";
    }
    return nullptr;
}

// ---- Hearts and lava ----------------------------------------------------------------------

Thing* creature_find_attackable_heart(Thing* creature) {
    // Takes the first heart in player order, not the nearest, that the creature can fight from
    // where it stands. With none, the result is thing 0 and not a null pointer.
    for (s32 player = 0; player < PLAYERS_COUNT; ++player) {
        const Player* p = player_get(u32(player));
        if (!(p->player_flags & PLF_IN_USE) || player == creature->owner || player >= DUNGEONS_COUNT)
            continue;
        const Dungeon* dungeon = dungeon_get(u32(player));
        if (dungeon->heart_thing == 0) continue;
        // An alliance spares the heart only if it holds both ways, and it is not asked about when
        // either side is neutral.
        if (!owner_is_neutral(player) && !owner_is_neutral(creature->owner) &&
            players_allied_both_ways(player, creature->owner))
            continue;
        Thing* heart = thing_get(dungeon->heart_thing);
        if (creature_can_fight_from_here(creature, heart)) return heart;
    }
    return thing_get(0);
}

int creature_move_to_nearby_floor(Thing* creature) {
    static constexpr s8 cells[9][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                       {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    // Three subtiles make a slab, so subtile 31 lies in slab 10. The search then follows the first
    // 32 entries of the spiral and passes over slabs off the map.
    const s32 slab_x = (creature->position.x >> 8) / 3, slab_y = (creature->position.y >> 8) / 3;
    for (s32 i = 0; i < 32; ++i) {
        const s32 sx = slab_x + map_spiral[i].dx, sy = slab_y + map_spiral[i].dy;
        if (sx < 0 || sy < 0 || sx >= MAP_SLABS || sy >= MAP_SLABS) continue;
        const u8 kind = game.SlabMap[sy * MAP_SLABS + sx].kind;
        if (kind >= SLAB_KINDS_STATIC || !slab_kind_info[kind].ground || kind == SlK_LAVA) continue;
        // A random first cell and then the rest in a cycle: each of the nine is tried at most
        // once, and creatures leaving the same place spread out. Slab 10 has its centre at subtile
        // 31 and its cells at 30 to 32.
        const u32 start = game_random(9);
        for (u32 k = 0; k < 9; ++k) {
            const auto& cell = cells[(start + k) % 9];
            const s32 x = 3 * sx + 1 + cell[0], y = 3 * sy + 1 + cell[1];
            if (game.map_elements[y * MAP_SUBTILES + x].flags & MAPFL_SOLID) continue;
            if (creature_move_to_subtile(creature, x, y, 0)) return 1;
        }
    }
    return 0;
}

// ---- Services of other subjects (least forms until their modules land) ------------------

void creature_gain_mined_gold(Thing* creature, s32 gold) {
    if (creature == nullptr || gold <= 0 || creature->thing_class != TCls_Creature) return;
    creature->gold_carried += gold;
    // The creature carries the gold whoever owns it, but the mined total exists only for owners
    // with a dungeon.
    if (creature->owner >= 0 && creature->owner < DUNGEONS_COUNT) game.dungeons[creature->owner].gold_mined += gold;
}
// The kind's speed, doubled by a slap and by the speed spell, halved by the slow spell;
// 5/4 as fast while its owner's dungeon tortures one of its kind, and again while that
// dungeon's OBEY power is on.
u16 get_creature_speed(const Thing* creature) {
    if (creature->model >= CREATURE_KINDS_COUNT) return 0;
    const CreatureControl* cctrl = creature_control_get(creature->control_number);
    s32 speed = game.creature_stats[creature->model].Speed;
    // Slap and speed spell stack to four times the speed. The two spells cancel each other: 50
    // becomes 100, then 50 again.
    if (cctrl->slap_turns != 0) speed *= 2;
    if (cctrl->spell_flags & CSPF_SPEED) speed *= 2;
    if (cctrl->spell_flags & CSPF_SLOW) speed /= 2;
    if (creature->owner >= 0 && creature->owner < DUNGEONS_COUNT) {
        const Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
        // Each bonus is taken on the result so far and rounded down: 50 gives 62, and with both
        // bonuses 77.
        if (dungeon->kind_in_torture_count[creature->model] > 0) speed = speed * 5 / 4;
        if (dungeon->obey_start_turn != 0) speed = speed * 5 / 4;
    }
    return static_cast<u16>(speed);
}
