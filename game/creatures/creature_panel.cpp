// The creature panel's queries and the knight's.
#include "game/creatures/creature_panel.h"

#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"

namespace {

// 'W' and 'Z': zoom to a map position, take a thing into the hand.
constexpr u8 kPanelActionZoomTo = 87;
constexpr u8 kPanelActionTakeIntoHand = 90;

s32 panel_local_dungeon_number() {
    return player_get(my_player_number)->player_number;
}

// Null when the local player's number has no dungeon, so each caller tests it before reading a
// list or a tally.
Dungeon* panel_local_dungeon() {
    const s32 number = panel_local_dungeon_number();
    return number >= 0 && number < DUNGEONS_COUNT ? dungeon_get(static_cast<u32>(number)) : nullptr;
}

// A thing number that names a creature in use (0 and numbers out of range name none).
Thing* panel_creature_of(u32 number) {
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* thing = thing_get(number);
    if (!(thing->in_use_flags & TF_IN_USE) || thing->thing_class != TCls_Creature) return nullptr;
    return thing;
}

// The panel column of the creature's state (its continue state's while it walks).
s32 panel_column_of(const Thing* creature) {
    // A category outside the table falls into column 0, so the result can index the group memory.
    const u8 category = get_creature_state_info(creature)->category;
    return category < CREATURE_STATE_CATEGORIES ? state_category_groups[category] : 0;
}

// Not held, not off the map, not unconscious.
bool panel_on_the_ground(const Thing* creature) {
    return !(creature->in_use_flags & TF_IN_HAND) && !(creature->motion_flags & TMF_OFF_MAP) &&
           creature->active_state != CrSt_UNCONSCIOUS;
}

// Showing a creature and picking it up obey different rules; for_pick_up chooses between them. The
// two tests take their arguments in opposite order.
bool panel_passes_test(Thing* creature, s32 player, s32 for_pick_up) {
    return for_pick_up ? can_pick_up_thing(player, creature) != 0
                       : can_pick_up_own_creature(creature, player) != 0;
}

// The head of the list the search walks: the worker list for IMPs, else the creature list.
u16 panel_list_head(const Dungeon* dungeon, s32 kind) {
    // A search for any kind (-1) takes the creature list, so it does not go through the worker
    // list.
    return kind == CREATURE_MODEL_IMP ? dungeon->worker_list : dungeon->creature_list;
}

// A remembered creature stays remembered while it is a creature of the player on the
// ground and, with a column, in that column; else it is forgotten (0).
u16 panel_still_remembered(u16 number, s32 player, s32 kind, s32 column) {
    // A thing number may since have passed to another thing, so owner, kind and place are all
    // checked again before it is trusted as a starting point.
    const Thing* creature = panel_creature_of(number);
    if (!creature || creature->owner != player || !panel_on_the_ground(creature)) return 0;
    if (kind >= 0 && creature->model != kind) return 0;
    if (column >= 0 && panel_column_of(creature) != column) return 0;
    return number;
}

// The lists are chained through the creature-control records; a broken chain stops the
// walk after as many steps as there are things.
u16 panel_next_in_list(u16 number) {
    const Thing* creature = panel_creature_of(number);
    // 0 is also the end of a list, so a lost creature simply ends the walk or sends it back to the
    // head.
    return creature ? creature_control_get(creature->control_number)->next_creature : 0;
}

template <class Better> Thing* panel_find_by_level(s32 kind, s32 for_pick_up, Better better) {
    Dungeon* dungeon = panel_local_dungeon();
    if (!dungeon) return nullptr;
    const s32 player = panel_local_dungeon_number();
    Thing* best = nullptr;
    s32 best_level = 0;
    u16 number = panel_list_head(dungeon, kind);
    for (u32 guard = 0; number != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* creature = panel_creature_of(number);
        if (!creature) break;
        // Read before the tests, since each continue below relies on number already being the next
        // one.
        number = creature_control_get(creature->control_number)->next_creature;
        if (creature->model != kind || !panel_on_the_ground(creature)) continue;
        if (!panel_passes_test(creature, player, for_pick_up)) continue;
        const s32 level = creature_control_get(creature->control_number)->exp_level;
        // The comparisons passed in are strict, so on equal levels the first in the list wins: of
        // levels 3, 5 and 5 the highest search returns the first 5.
        if (!best || better(level, best_level)) {
            best = creature;
            best_level = level;
        }
    }
    return best;
}

} // namespace

// Shared setting for find_creature_for_panel. It has an effect only when a kind is asked for
// without a column; other searches always go on to the next creature.
CreaturePanelPick creature_panel_pick = CrPP_NEXT;

// A negative kind or column means any. A match is written to the memory of both its kind and its
// column, so the following call starts after it and repeated calls step round the list.
Thing* find_creature_for_panel(s32 kind, s32 column, s32 for_pick_up) {
    Dungeon* dungeon = panel_local_dungeon();
    if (!dungeon) return nullptr;
    // Both numbers index the memory tables below, so the upper bounds are refused here.
    if (kind >= CREATURE_KINDS_COUNT || column >= CREATURE_PANEL_COLUMNS) return nullptr;
    const s32 player = panel_local_dungeon_number();
    if (column < 0 && kind >= 0 && creature_panel_pick != CrPP_NEXT) {
        Thing* found = creature_panel_pick == CrPP_HIGHEST_LEVEL
                           ? find_highest_level_creature(kind, for_pick_up)
                           : find_lowest_level_creature(kind, for_pick_up);
        if (found) {
            // Even a pick by level is remembered, so a later search for the next creature starts
            // from it.
            dungeon->last_shown_of_kind[found->model] = found->index;
            dungeon->last_shown_of_group[panel_column_of(found)] = found->index;
        }
        return found;
    }
    // With both a kind and a column, the kind's memory is used and must also fit the column. With
    // neither, nothing is remembered and the search starts at the head every time.
    u16 remembered = 0;
    if (kind < 0 && column >= 0) {
        remembered = panel_still_remembered(dungeon->last_shown_of_group[column], player, -1, column);
        // Written back even when it is 0, so a creature that died or moved away is dropped from
        // the memory.
        dungeon->last_shown_of_group[column] = remembered;
    } else if (kind >= 0) {
        remembered = panel_still_remembered(dungeon->last_shown_of_kind[kind], player, kind, column);
        dungeon->last_shown_of_kind[kind] = remembered;
    }
    // From the one after the remembered creature to the end of the list, then from the
    // start: the remembered one itself comes last.
    const u16 head = panel_list_head(dungeon, kind);
    // In a list of 5, 8 and 12 with 8 remembered, the order is 12, 5, 8. If only 8 matches, it is
    // found again.
    u16 number = remembered ? panel_next_in_list(remembered) : head;
    // With nothing remembered the walk already starts at the head, so reaching the end once is
    // enough.
    bool wrapped = remembered == 0;
    for (u32 guard = 0; guard < 2 * THINGS_COUNT; ++guard) {
        if (number == 0) {
            if (wrapped) break;
            wrapped = true;
            number = head;
            continue;
        }
        Thing* creature = panel_creature_of(number);
        if (!creature) break;
        const bool matches =
            (kind < 0 || creature->model == kind) && (column < 0 || panel_column_of(creature) == column) &&
            panel_on_the_ground(creature) && panel_passes_test(creature, player, for_pick_up);
        if (matches) {
            // Only the kind's table needs this test, as a search for any kind can meet a model
            // beyond it.
            if (creature->model < CREATURE_KINDS_COUNT)
                dungeon->last_shown_of_kind[creature->model] = creature->index;
            dungeon->last_shown_of_group[panel_column_of(creature)] = creature->index;
            return creature;
        }
        // Checked after the match, so the remembered creature gets its own turn before the search
        // gives up.
        if (wrapped && number == remembered) break;
        number = creature_control_get(creature->control_number)->next_creature;
    }
    return nullptr;
}

void gui_zoom_to_next_creature(s32 kind, s32 column) {
    const Thing* creature = find_creature_for_panel(kind, column, 0);
    if (!creature) return;
    // Only puts a request into the local player's packet; the view is not moved here.
    packet_set_action(local_packet(), kPanelActionZoomTo, creature->position.x, creature->position.y);
}

void gui_pick_up_next_creature(s32 kind, s32 column, s32 kind_filter) {
    const Dungeon* dungeon = panel_local_dungeon();
    if (!dungeon) return;
    if (column >= 0) {
        if (kind < 0 || kind >= CREATURE_KINDS_COUNT || column >= CREATURE_PANEL_COLUMNS) return;
        // The tally lets an empty cell return without walking the list. kind serves only this
        // check; the search goes by kind_filter, which may be wider, such as -1 for any kind.
        if (dungeon->creature_pickable_tallies[kind][column] == 0) return;
    }
    const Thing* creature = find_creature_for_panel(kind_filter, column, 1);
    if (!creature) return;
    packet_set_action(local_packet(), kPanelActionTakeIntoHand, creature->index, 0);
}

Thing* find_next_angry_creature(s32 player, u16 last_shown) {
    if (player < 0 || player >= DUNGEONS_COUNT) return nullptr;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    const u16 head = dungeon->creature_list;
    const Thing* last = panel_creature_of(last_shown);
    // The place is kept even if the last one shown has calmed down or been picked up; it only has
    // to be the player's and still in the creature list, whose links are followed from it.
    const bool resume = last && last->owner == player && (last->in_use_flags & TF_IN_CREATURE_LIST);
    u16 number = resume ? panel_next_in_list(last_shown) : head;
    bool wrapped = !resume;
    for (u32 guard = 0; guard < 2 * THINGS_COUNT; ++guard) {
        if (number == 0) {
            if (wrapped) break;
            wrapped = true;
            number = head;
            continue;
        }
        Thing* creature = panel_creature_of(number);
        if (!creature) break;
        if (panel_on_the_ground(creature) && creature_is_angry(creature)) return creature;
        // Comes after the test for anger, so the last one shown is returned again when no other is
        // angry.
        if (wrapped && resume && number == last_shown) break;
        number = creature_control_get(creature->control_number)->next_creature;
    }
    return nullptr;
}

Thing* find_highest_level_creature(s32 kind, s32 for_pick_up) {
    return panel_find_by_level(kind, for_pick_up, [](s32 level, s32 best) { return level > best; });
}

Thing* find_lowest_level_creature(s32 kind, s32 for_pick_up) {
    return panel_find_by_level(kind, for_pick_up, [](s32 level, s32 best) { return level < best; });
}

// Takes the first knight in the creature list, whoever owns it. With none it returns thing 0
// rather than null, so callers must test the index.
Thing* find_knight() {
    s32 number = game.thing_class_lists[TngList_Creatures].first;
    for (u32 guard = 0; number > 0 && number < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* thing = thing_get(static_cast<u32>(number));
        if (thing->model == CREATURE_MODEL_KNIGHT) return thing;
        number = thing->next_of_class;
    }
    return thing_get(0);
}

int knight_is_imprisoned() {
    const Thing* knight = find_knight();
    if (knight->index == 0 || !(knight->in_use_flags & TF_IN_USE)) return 0;
    // While the knight walks, its purpose is in continue_state, so one on its way to start
    // imprisonment already counts as imprisoned.
    const u8 state =
        knight->active_state == CrSt_WALKING_TO_POSITION ? knight->continue_state : knight->active_state;
    return state == CrSt_STARTING_IMPRISONMENT || state == CrSt_IMPRISONED ? 1 : 0;
}
