// The creature panel's queries on the built-in level 1: the next creature of a kind or of a
// column wraps along the keeper's list and is remembered per kind and per column, held and
// unconscious ones are passed over, the highest- and lowest-level finders, the packets the
// panel's buttons send, the next angry creature, and the level's knight.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/create.h"
#include "game/core/packet.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_panel.h"
#include "game/creatures/hand.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kPanelWizard = 1;
constexpr s32 kPanelTroll = 16;

// Level 1 started as a one-player game; creatures of player 0 made on its heart's floor.
class PanelLevelOne : public level_start::LevelOneTest {
  protected:
    PanelLevelOne() : LevelOneTest("panel") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        creature_panel_pick = CrPP_NEXT;
        const Dungeon* dungeon = &game.dungeons[0];
        ASSERT_NE(v(dungeon->heart_thing), 0);
        heart_ = thing_get(dungeon->heart_thing)->position;
    }
    void TearDown() override {
        creature_panel_pick = CrPP_NEXT;
        LevelOneTest::TearDown();
    }
    // A creature of the kind and level for player 0 near the heart, in the state.
    Thing* make(s32 model, s32 level, u8 state, s32 owner = 0) {
        MapPosition at = heart_;
        at.x = static_cast<u16>(at.x + 256 * (made_ % 3));
        at.y = static_cast<u16>(at.y + 256 * (1 + made_ / 3 % 3));
        ++made_;
        Thing* creature = thing_new_creature(&at, model, owner);
        EXPECT_NE(creature, nullptr);
        if (!creature) return thing_get(0);
        creature_set_level_full_health(creature, level);
        initialise_creature_state(creature, state);
        return creature;
    }
    static s32 column_of_state(u8 state) { return state_category_groups[creature_states[state].category]; }

    MapPosition heart_{};
    s32 made_ = 0;
};

// The kind searches walk the creature list, newest first: the list order decides the
// order the panel shows them in.
std::vector<u16> wizards_in_list_order() {
    std::vector<u16> order;
    u16 n = game.dungeons[0].creature_list;
    for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* t = thing_get(n);
        if (t->model == kPanelWizard) order.push_back(n);
        n = creature_control_get(t->control_number)->next_creature;
    }
    return order;
}

TEST_F(PanelLevelOne, TheNextCreatureOfAKindWrapsAndIsRemembered) {
    make(kPanelWizard, 2, CrSt_CHOOSING_ACTIVITY);
    make(kPanelWizard, 4, CrSt_CHOOSING_ACTIVITY);
    make(kPanelWizard, 1, CrSt_CHOOSING_ACTIVITY);
    const std::vector<u16> order = wizards_in_list_order();
    ASSERT_EQ(order.size(), 3u);
    // Three calls walk the list; the fourth wraps to the first again.
    for (int call = 0; call < 4; ++call) {
        const Thing* found = find_creature_for_panel(kPanelWizard, -1, 0);
        ASSERT_NE(found, nullptr) << "call " << call;
        EXPECT_EQ(v(found->index), order[call % 3]) << "call " << call;
        EXPECT_EQ(v(game.dungeons[0].last_shown_of_kind[kPanelWizard]), v(found->index)) << "call " << call;
        EXPECT_EQ(v(game.dungeons[0].last_shown_of_group[column_of_state(CrSt_CHOOSING_ACTIVITY)]),
                  v(found->index))
            << "call " << call;
    }
    // No creature of another kind is ever shown for the kind.
    EXPECT_EQ(find_creature_for_panel(kPanelTroll, -1, 0), nullptr);
}

TEST_F(PanelLevelOne, HeldUnconsciousAndOtherPlayersCreaturesArePassedOver) {
    Thing* first = make(kPanelWizard, 1, CrSt_CHOOSING_ACTIVITY);
    Thing* second = make(kPanelWizard, 1, CrSt_CHOOSING_ACTIVITY);
    Thing* third = make(kPanelWizard, 1, CrSt_CHOOSING_ACTIVITY);
    make(kPanelWizard, 1, CrSt_CHOOSING_ACTIVITY, 1);
    second->in_use_flags |= TF_IN_HAND;
    initialise_creature_state(third, CrSt_UNCONSCIOUS);
    for (int call = 0; call < 3; ++call) {
        const Thing* found = find_creature_for_panel(kPanelWizard, -1, 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(v(found->index), v(first->index)) << "call " << call;
    }
    // A remembered creature picked up since is forgotten: the search starts again.
    game.dungeons[0].last_shown_of_kind[kPanelWizard] = second->index;
    EXPECT_EQ(v(find_creature_for_panel(kPanelWizard, -1, 0)->index), v(first->index));
    first->in_use_flags |= TF_IN_HAND;
    EXPECT_EQ(find_creature_for_panel(kPanelWizard, -1, 0), nullptr);
}

TEST_F(PanelLevelOne, AColumnSearchKeepsToTheColumnAndRemembersItApart) {
    // Idle (choosing an activity), working (researching) and fighting creatures.
    const u8 idle = CrSt_CHOOSING_ACTIVITY, working = CrSt_RESEARCHING, fighting = CrSt_FIGHTING;
    ASSERT_EQ(column_of_state(idle), 0);
    ASSERT_EQ(column_of_state(working), 1);
    ASSERT_EQ(column_of_state(fighting), 2);
    Thing* w1 = make(kPanelWizard, 1, working);
    Thing* t1 = make(kPanelTroll, 1, working);
    Thing* i1 = make(kPanelTroll, 1, idle);
    Thing* f1 = make(kPanelWizard, 1, fighting);
    std::vector<u16> seen;
    for (int call = 0; call < 4; ++call) {
        const Thing* found = find_creature_for_panel(-1, 1, 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(column_of_state(found->active_state), 1) << "call " << call;
        seen.push_back(v(found->index));
    }
    // Two working creatures, alternating: the wrap comes back to the first.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_TRUE((seen[0] == w1->index && seen[1] == t1->index) ||
                (seen[0] == t1->index && seen[1] == w1->index));
    EXPECT_EQ(v(game.dungeons[0].last_shown_of_group[1]), seen[3]);
    // The fighting column has one; the idle column another; neither moves the working one.
    EXPECT_EQ(v(find_creature_for_panel(-1, 2, 0)->index), v(f1->index));
    EXPECT_EQ(v(find_creature_for_panel(-1, 0, 0)->index), v(i1->index));
    EXPECT_EQ(v(game.dungeons[0].last_shown_of_group[1]), seen[3]);
    // A remembered creature whose state left the column is forgotten.
    initialise_creature_state(thing_get(seen[3]), idle);
    const Thing* after = find_creature_for_panel(-1, 1, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(v(after->index), seen[2]);
    // A kind and a column together: only the wizard in the working column.
    EXPECT_EQ(v(find_creature_for_panel(kPanelWizard, 2, 0)->index), v(f1->index));
}

TEST_F(PanelLevelOne, HighestAndLowestLevelFindTheFirstOfTheirLevel) {
    Thing* low_a = make(kPanelTroll, 1, CrSt_CHOOSING_ACTIVITY);
    Thing* high = make(kPanelTroll, 6, CrSt_CHOOSING_ACTIVITY);
    Thing* low_b = make(kPanelTroll, 1, CrSt_CHOOSING_ACTIVITY);
    Thing* higher_held = make(kPanelTroll, 9, CrSt_CHOOSING_ACTIVITY);
    higher_held->in_use_flags |= TF_IN_HAND;
    EXPECT_EQ(v(find_highest_level_creature(kPanelTroll, 0)->index), v(high->index));
    // Of two at the lowest level, the first along the list (the newest).
    const Thing* lowest = find_lowest_level_creature(kPanelTroll, 0);
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(v(lowest->index), v(low_b->index));
    (void)low_a;
    // The panel's switches send the kind search to them and remember the one found.
    creature_panel_pick = CrPP_HIGHEST_LEVEL;
    EXPECT_EQ(v(find_creature_for_panel(kPanelTroll, -1, 1)->index), v(high->index));
    EXPECT_EQ(v(find_creature_for_panel(kPanelTroll, -1, 1)->index), v(high->index));
    EXPECT_EQ(v(game.dungeons[0].last_shown_of_kind[kPanelTroll]), v(high->index));
    creature_panel_pick = CrPP_LOWEST_LEVEL;
    EXPECT_EQ(v(find_creature_for_panel(kPanelTroll, -1, 1)->index), v(low_b->index));
    // With a column the switches are not asked.
    creature_panel_pick = CrPP_HIGHEST_LEVEL;
    EXPECT_NE(find_creature_for_panel(kPanelTroll, 0, 1), nullptr);
    // Only the pick-up test keeps a creature carrying something back from the hand.
    creature_control_get(high->control_number)->carried_thing = low_a->index;
    EXPECT_EQ(v(find_highest_level_creature(kPanelTroll, 1)->index), v(low_b->index));
    EXPECT_EQ(v(find_highest_level_creature(kPanelTroll, 0)->index), v(high->index));
    creature_control_get(high->control_number)->carried_thing = 0;
    EXPECT_EQ(find_highest_level_creature(kPanelWizard, 0), nullptr);
}

TEST_F(PanelLevelOne, TheWorkerKindSearchesTheWorkerList) {
    // Level 1 gives player 0 its workers at the start.
    ASSERT_NE(v(game.dungeons[0].worker_list), 0);
    const Thing* found = find_creature_for_panel(CREATURE_MODEL_IMP, -1, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(v(found->model), CREATURE_MODEL_IMP);
    EXPECT_EQ(v(game.dungeons[0].last_shown_of_kind[CREATURE_MODEL_IMP]), v(found->index));
    EXPECT_NE(find_highest_level_creature(CREATURE_MODEL_IMP, 1), nullptr);
}

TEST_F(PanelLevelOne, TheButtonsSendZoomAndPickUpActions) {
    Thing* wizard = make(kPanelWizard, 3, CrSt_CHOOSING_ACTIVITY);
    Packet* packet = local_packet();
    packet_set_action(packet, 0, 0, 0);
    gui_zoom_to_next_creature(kPanelWizard, -1);
    EXPECT_EQ(v(packet->action), 87);
    EXPECT_EQ(v(packet->param1), v(wizard->position.x));
    EXPECT_EQ(v(packet->param2), v(wizard->position.y));

    // The panel counts no pickable wizard in column 0 before a turn has counted them.
    packet_set_action(packet, 0, 0, 0);
    game.dungeons[0].creature_pickable_tallies[kPanelWizard][0] = 0;
    gui_pick_up_next_creature(kPanelWizard, 0, kPanelWizard);
    EXPECT_EQ(v(packet->action), 0);
    game.dungeons[0].creature_pickable_tallies[kPanelWizard][0] = 1;
    gui_pick_up_next_creature(kPanelWizard, 0, kPanelWizard);
    EXPECT_EQ(v(packet->action), 90);
    EXPECT_EQ(v(packet->param1), v(wizard->index));
    // Without a column the count is not asked.
    packet_set_action(packet, 0, 0, 0);
    game.dungeons[0].creature_pickable_tallies[kPanelWizard][0] = 0;
    gui_pick_up_next_creature(kPanelWizard, -1, kPanelWizard);
    EXPECT_EQ(v(packet->action), 90);

    // The action taken by the packet code puts the wizard into the hand.
    EXPECT_EQ(put_thing_into_hand(wizard, 0), 1);
    EXPECT_EQ(v(game.dungeons[0].hand_count), 1);
    EXPECT_EQ(v(game.dungeons[0].hand_things[0]), v(wizard->index));
    EXPECT_EQ(v(wizard->active_state), CrSt_IN_HAND);
    // Held, it is no longer offered.
    packet_set_action(packet, 0, 0, 0);
    gui_zoom_to_next_creature(kPanelWizard, -1);
    EXPECT_EQ(v(packet->action), 0);
}

TEST_F(PanelLevelOne, NoAngryCreatureIsFoundWhileNoneIsAngry) {
    // Anger is not built yet (no creature is ever angry): the search ends on the list's
    // end without a find, from its start or from a creature it passed.
    Thing* wizard = make(kPanelWizard, 1, CrSt_CHOOSING_ACTIVITY);
    make(kPanelTroll, 1, CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(find_next_angry_creature(0, 0), nullptr);
    EXPECT_EQ(find_next_angry_creature(0, wizard->index), nullptr);
    EXPECT_EQ(find_next_angry_creature(7, 0), nullptr);
}

TEST_F(PanelLevelOne, TheKnightAndWhetherItIsAPrisoner) {
    // Level 1 has no knight at its start.
    EXPECT_EQ(v(find_knight()->index), 0);
    EXPECT_EQ(knight_is_imprisoned(), 0);
    Thing* knight = make(CREATURE_MODEL_KNIGHT, 4, CrSt_HERO_SEEKING_OBJECTIVE, game.hero_player_number);
    EXPECT_EQ(v(find_knight()->index), v(knight->index));
    struct {
        u8 state, continue_state;
        int prisoner;
        const char* words;
    } cases[] = {
        {CrSt_HERO_SEEKING_OBJECTIVE, 0, 0, "free"},
        {CrSt_STARTING_IMPRISONMENT, 0, 1, "starting imprisonment"},
        {CrSt_IMPRISONED, 0, 1, "imprisoned"},
        {CrSt_BEING_TORTURED, 0, 0, "tortured is not imprisoned"},
        {CrSt_WALKING_TO_POSITION, CrSt_IMPRISONED, 1, "walking in the prison"},
        {CrSt_WALKING_TO_POSITION, CrSt_HERO_SEEKING_OBJECTIVE, 0, "walking free"},
    };
    for (const auto& c : cases) {
        knight->active_state = c.state;
        knight->continue_state = c.continue_state;
        EXPECT_EQ(knight_is_imprisoned(), v(c.prisoner)) << c.words;
    }
}

} // namespace
