// The network map: the vote count of the present records (a tie never decides, a slapping or
// undecided player holds the decision back, a peer's vote for no listed level counts as none),
// the slap's strike boxes by the struck hand's state, and the map run without a network on the
// built data set: a choice of level 50 zooms into it and enters the campaign level start; a
// pointer at the screen's corner scrolls the map within its bounds; Escape goes back to the
// main menu.
#include "game/interface/frontend_netmap.h"

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_lobby.h"
#include "game/interface/frontend_map.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "tests/game/interface/frontend_data.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

NetMapRecord hand(u8 state, s8 choice, u16 x = 100, u16 y = 100) {
    NetMapRecord r{};
    r.flags = static_cast<u8>(NMRF_PRESENT | (state << 3));
    r.choice = choice;
    r.x = x;
    r.y = y;
    return r;
}

TEST(NetworkMapVotes, TheMostVotesDecideAndATieNever) {
    constexpr s8 none = NETMAP_NO_CHOICE;
    const NetMapRecord absent{};
    struct Case {
        const char* name;
        NetMapRecord records[4];
        s32 undecided, winner;
        bool tie, leave;
    };
    const Case cases[] = {
        {"two players, two levels", {hand(0, 0), hand(0, 1), absent, absent}, 0, 0, true, false},
        {"a third voter decides", {hand(0, 0), hand(0, 1), hand(0, 1), absent}, 0, 1, false, false},
        {"a 2-2 split", {hand(0, 1), hand(0, 0), hand(0, 0), hand(0, 1)}, 0, 0, true, false},
        {"a later higher count clears the tie", {hand(0, 0), hand(0, 1), hand(0, 2), hand(0, 2)}, 0, 2, false, false},
        {"one undecided", {hand(0, 1), hand(0, none), absent, absent}, 1, 1, false, false},
        {"a slapping player is undecided", {hand(0, 1), hand(1, 13), absent, absent}, 1, 1, false, false},
        {"a pushed player is undecided", {hand(0, 1), hand(2, none), absent, absent}, 1, 1, false, false},
        {"a vote for no listed level", {hand(0, 1), hand(0, 7), absent, absent}, 1, 1, false, false},
        {"a negative vote", {hand(0, -100), absent, absent, absent}, 1, -1, false, false},
        {"an unknown hand state", {hand(5, 0), absent, absent, absent}, 1, -1, false, false},
        {"anyone leaving", {hand(0, 1), hand(0, NETMAP_LEAVE), absent, absent}, 0, 1, false, true},
        {"nobody present", {absent, absent, absent, absent}, 0, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NetMapVote vote = network_map_count_votes(c.records, 3);
        EXPECT_EQ(vote.undecided, c.undecided);
        EXPECT_EQ(vote.winner, c.winner);
        EXPECT_EQ(vote.tie, c.tie);
        EXPECT_EQ(vote.leave, c.leave);
    }
}

// The slapping hand at (100, 100) strikes (93..123) x (87..107); the struck hand's box follows
// its state (sizes 30 x 30 slapping, 20 x 20 pointing, 10 x 10 with a choice).
TEST(NetworkMapSlaps, TheStrikeMeetsTheStruckHandsBoxByItsState) {
    const NetMapHandSizes sizes{30, 30, 20, 20, 10, 10};
    struct Case {
        const char* name;
        NetMapRecord struck;
        bool hit;
    };
    const Case cases[] = {
        {"pointing on the spot", hand(0, NETMAP_NO_CHOICE, 100, 100), true},
        {"pointing: its box (x - 19) ends where the strike begins", hand(0, NETMAP_NO_CHOICE, 93 - 20 + 19, 100), false},
        {"pointing: one pixel in", hand(0, NETMAP_NO_CHOICE, 93 - 20 + 20, 100), true},
        {"with a choice: its box from (x - 20, y - 14)", hand(0, 0, 124 + 20 - 2, 100), true},
        {"with a choice: just beyond", hand(0, 0, 124 + 20, 100), false},
        {"slapping too: from (x - 31, y - 27)", hand(1, 12, 150, 130), true},
        {"slapping too: below", hand(1, 12, 150, 135), false},
        {"being pushed is never struck", hand(2, NETMAP_NO_CHOICE, 100, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(network_map_slap_hits(100, 100, c.struck, sizes), c.hit);
    }
}

// The map without a network (the one-player row of the service list), run by the front end's
// state machine on the built data set.
class OnePlayerMap : public frontend_data::FrontendData {
  protected:
    void SetUp() override {
        FrontendData::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(frontend_load_graphics(), 1);
        net_map_network_running = 0;
        frontend_state = FRONTEND_NET_SERVICES;
        set_frontend_state(FRONTEND_NETWORK_MAP);
        ASSERT_EQ(frontend_state, FRONTEND_NETWORK_MAP);
    }
    void TearDown() override {
        if (frontend_state != FRONTEND_NONE) set_frontend_state(FRONTEND_NONE);
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
        FrontendData::TearDown();
    }
    static s32 level_index(s32 number) {
        for (s32 i = 0; i < network_levels.count; ++i)
            if (network_levels.levels[i].level == number) return i;
        return -1;
    }
};

TEST_F(OnePlayerMap, AChoiceOfLevel50ZoomsIntoItAndStartsIt) {
    EXPECT_EQ(net_map.players, 1);
    EXPECT_EQ(map_view.scroll_x, 320);
    EXPECT_EQ(map_view.scroll_y, 240);
    // The pointer on level 50's flag (map 640, 480) and a click.
    ztDisplay.pointer_x = 640 - 320 + 4;
    ztDisplay.pointer_y = 480 - 240 + 4;
    gui_left_clicked = 1;
    network_map_input();
    ASSERT_EQ(net_map.choice, level_index(50));
    EXPECT_EQ(network_map_update(), 0);
    const u32 selected = game.selected_level;
    EXPECT_EQ(selected, 50u);
    EXPECT_STREQ(network_map_caption(), "Level 50");
    EXPECT_EQ(map_view.zoom_drawing, 1);
    EXPECT_EQ(lobby_computer_players_option(), 1);
    int frames = 0, result = 0;
    while (result == 0 && frames < 200) {
        network_map_draw();
        result = network_map_update();
        ++frames;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(frontend_state, FRONTEND_START_CAMPAIGN_LEVEL);
}

TEST_F(OnePlayerMap, ThePointerAtACornerScrollsTheMapWithinItsBounds) {
    ztDisplay.pointer_x = 639;
    ztDisplay.pointer_y = 479;
    for (int i = 0; i < 200; ++i) {
        network_map_input();
        network_map_update();
        network_map_draw();
    }
    EXPECT_EQ(map_view.scroll_x, MAP_PICTURE_WIDTH - 640);
    EXPECT_EQ(map_view.scroll_y, MAP_PICTURE_HEIGHT - 480);
    EXPECT_EQ(net_map.choice, NETMAP_NO_CHOICE);
}

TEST_F(OnePlayerMap, EscapeGoesBackToTheMainMenu) {
    ztKeyOn[1] = 1;
    network_map_input();
    network_map_update();
    EXPECT_EQ(frontend_state, FRONTEND_MAIN_MENU);
}

} // namespace
