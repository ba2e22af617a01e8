// The reward screen: a door's sound fading in and out, the doors' state machine as the pointer
// moves, clicks, holds and lets go, the keys that leave it at once, and which screen follows a
// won level with and without the reward flag.
#include "game/interface/frontend_reward.h"

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "library/dos/keyboard.h"
#include "platform/settings.h"
#include "tests/game/interface/gui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void reset_doors() {
    reward_state = REWARD_IDLE;
    reward_door = -1;
    reward_frame = 0;
    reward_target = -1;
    reward_step = 0;
    reward_click = 0;
    for (RewardFade& fade : reward_fades) fade = {};
}

TEST(RewardSound, ADoorFadesItsSoundInBy16AFrameTo127AndOutTo0) {
    reset_doors();
    reward_door_sound(4, 1);
    EXPECT_EQ(reward_fades[4].volume, 0u);
    EXPECT_EQ(reward_fades[4].step, 16);
    const u32 fade_in[] = {16, 32, 48, 64, 80, 96, 112, 127, 127};
    for (u32 v : fade_in) {
        reward_update();
        EXPECT_EQ(reward_fades[4].volume, v);
    }
    EXPECT_EQ(reward_fades[4].step, 0); // held at the top
    reward_door_sound(4, 0);
    EXPECT_EQ(reward_fades[4].step, -16);
    const u32 fade_out[] = {111, 95, 79, 63, 47, 31, 15, 0, 0};
    for (u32 v : fade_out) {
        reward_update();
        EXPECT_EQ(reward_fades[4].volume, v);
    }
    EXPECT_EQ(reward_fades[4].step, 0); // silent: the sample was stopped
    for (int d = 0; d < REWARD_DOORS_COUNT; ++d) {
        if (d != 4) {
            EXPECT_EQ(reward_fades[d].volume, 0u) << d;
        }
    }
    reward_door_sound(9, 1); // no such door
    reward_door_sound(-1, 1);
}

// A step of the screen: the pointer's flags and position, then the frame's update. The
// expected state, selected door and frame after the update.
struct DoorStep {
    const char* name;
    u8 flags;
    s32 x, y;
    s32 frames; // frames run with this pointer
    s32 state, door, frame;
};

void run_steps(const std::vector<DoorStep>& steps) {
    reset_doors();
    for (const DoorStep& s : steps) {
        SCOPED_TRACE(s.name);
        for (s32 f = 0; f < s.frames; ++f) {
            reward_doors_step(s.flags, s.x, s.y);
            reward_update();
        }
        EXPECT_EQ(reward_state, s.state);
        EXPECT_EQ(reward_door, s.door);
        EXPECT_EQ(reward_frame, s.frame);
    }
}

// Door 2 (index 1) has its hot spot at 257..359 x 0..117, door 3 (index 2) at 413..526 x 0..143.
constexpr s32 kDoor2X = 300, kDoor2Y = 50, kDoor3X = 450, kDoor3Y = 50, kOffX = 20, kOffY = 470;

TEST(RewardDoors, ThePointerOpensADoorAjarAndClosesItWhenItLeaves) {
    run_steps({
        {"nothing under the pointer", 0, kOffX, kOffY, 3, REWARD_IDLE, -1, 0},
        {"on door 2: ajar from frame 3", 0, kDoor2X, kDoor2Y, 1, REWARD_AJAR, 1, 4},
        {"ajar up to frame 7", 0, kDoor2X, kDoor2Y, 3, REWARD_AJAR, 1, 7},
        {"stays ajar", 0, kDoor2X, kDoor2Y, 5, REWARD_AJAR, 1, 7},
        {"off: closing from frame 8", 0, kOffX, kOffY, 1, REWARD_CLOSING, 1, 7},
        {"closing down to 4", 0, kOffX, kOffY, 3, REWARD_CLOSING, 1, 4},
        {"shut again", 0, kOffX, kOffY, 1, REWARD_IDLE, -1, 4},
    });
}

TEST(RewardDoors, MovingToTheNextDoorClosesTheFirstBeforeTheNextOpens) {
    run_steps({
        {"door 2 ajar", 0, kDoor2X, kDoor2Y, 5, REWARD_AJAR, 1, 7},
        {"onto door 3: door 2 closes first", 0, kDoor3X, kDoor3Y, 1, REWARD_CLOSING, 1, 7},
        {"door 2 closing", 0, kDoor3X, kDoor3Y, 3, REWARD_CLOSING, 1, 4},
        {"door 2 shut", 0, kDoor3X, kDoor3Y, 1, REWARD_IDLE, -1, 4},
        {"door 3 opens", 0, kDoor3X, kDoor3Y, 1, REWARD_AJAR, 2, 4},
    });
}

TEST(RewardDoors, HoldingKeepsTheDoorOpenLettingGoClosesItToAjarThenShut) {
    run_steps({
        {"ajar", 0, kDoor2X, kDoor2Y, 5, REWARD_AJAR, 1, 7},
        {"held: swings open from 7", REWARD_HELD, kDoor2X, kDoor2Y, 1, REWARD_OPEN, 1, 8},
        {"open to 11", REWARD_HELD, kDoor2X, kDoor2Y, 3, REWARD_OPEN, 1, 11},
        {"held open", REWARD_HELD, kDoor2X, kDoor2Y, 10, REWARD_OPEN, 1, 11},
        {"let go: back from 12", 0, kDoor2X, kDoor2Y, 1, REWARD_CLOSING_FROM_OPEN, 1, 11},
        {"back to 8", 0, kDoor2X, kDoor2Y, 3, REWARD_CLOSING_FROM_OPEN, 1, 8},
        {"ajar at 7", 0, kDoor2X, kDoor2Y, 1, REWARD_AJAR, 1, 7},
        {"the pointer gone: closing", 0, kOffX, kOffY, 1, REWARD_CLOSING, 1, 7},
        {"shut", 0, kOffX, kOffY, 5, REWARD_IDLE, -1, 4},
    });
    // The sound came on with the swing and went off with the release.
    EXPECT_EQ(reward_fades[1].step, 0);
    EXPECT_EQ(reward_fades[1].volume, 0u);
}

TEST(RewardDoors, HotSpotsHoldTheirLeftAndTopEdgesOnly) {
    reset_doors();
    const struct {
        s32 x, y, door;
    } cases[] = {{102, 20, 0}, {198, 174, 0}, {199, 100, -1}, {150, 175, -1}, {101, 100, -1},
                 {260, 391, 8}, {387, 470, 8}, {388, 400, -1}, {546, 85, 3},  {639, 244, 3}};
    for (const auto& c : cases) EXPECT_EQ(reward_hit_door(c.x, c.y), c.door) << c.x << "," << c.y;
    // While a door is selected only it counts.
    reward_door = 0;
    EXPECT_EQ(reward_hit_door(260, 391), -1);
    EXPECT_EQ(reward_hit_door(150, 100), 0);
    reset_doors();
}

// ---- Which screen follows --------------------------------------------------------------------

class RewardScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        my_player_number = 0;
        report_error_reset();
        player_get(0)->player_flags = PLF_IN_USE;
        gui_fixture::screen_and_mouse_up(work_);
    }
    void TearDown() override {
        frontend_state = FRONTEND_NONE;
        gui_fixture::screen_and_mouse_down();
        std::memset(&game, 0, sizeof game);
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
    }
    std::vector<u8> work_;
};

TEST_F(RewardScreens, AWonLevelWithTheRewardFlagShowsTheRewardScreenOnceThenTheStatistics) {
    const struct {
        const char* name;
        u8 game_flags, victory, reward;
        u8 level, campaign_level;
        u32 first;
    } cases[] = {
        {"won with the knight imprisoned", 0, VICTORY_WON, 1, 4, 5, FRONTEND_REWARD},
        {"won without", 0, VICTORY_WON, 0, 4, 5, FRONTEND_STATISTICS},
        {"won the campaign's end: the outro first", 0, VICTORY_WON, 1, 20, 21, FRONTEND_OUTRO_MOVIE},
        {"won a bonus level with the flag", 0, VICTORY_WON, 1, 103, 6, FRONTEND_REWARD},
        {"lost level 12", 0, VICTORY_LOST, 0, 12, 12, FRONTEND_CAMPAIGN_MAP},
        {"network, with the flag", GNF_NETWORK, VICTORY_WON, 1, 50, 1, FRONTEND_REWARD},
        {"network, without", GNF_NETWORK, VICTORY_WON, 0, 50, 1, FRONTEND_STATISTICS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&game, 0, sizeof game);
        game.game_flags = c.game_flags;
        game.level_number = c.level;
        game.continue_level = c.campaign_level;
        Player* local = player_get(0);
        local->victory_state = c.victory;
        local->additional_flags = c.reward ? PLAF_WON_KNIGHT_IMPRISONED : 0;
        EXPECT_EQ(frontend_first_state(0.5f, 17, 12), c.first);
        if (c.first == FRONTEND_REWARD) {
            // The flag is taken: the next choice is the statistics (or the map).
            EXPECT_EQ(local->additional_flags & PLAF_WON_KNIGHT_IMPRISONED, 0);
            EXPECT_NE(frontend_first_state(0.5f, 17, 12), static_cast<u32>(FRONTEND_REWARD));
        }
    }
}

TEST_F(RewardScreens, SpaceEnterOrEscapeLeavesForTheStatisticsAtOnceEvenMidSwing) {
    for (u8 scan : {u8{0x39}, u8{0x1C}, u8{0x01}}) {
        SCOPED_TRACE(scan);
        reset_doors();
        player_get(0)->victory_state = VICTORY_WON;
        // Door 1 in the middle of its swing.
        reward_state = REWARD_OPEN;
        reward_door = 0;
        reward_frame = 9;
        reward_target = 11;
        reward_step = 1;
        frontend_state = FRONTEND_QUIT_PROGRAM; // a state without a tear-down
        ztKeyOn[scan] = 1;
        reward_input();
        EXPECT_EQ(frontend_state, static_cast<u32>(FRONTEND_STATISTICS));
        EXPECT_EQ(ztKeyOn[scan], 0);
        EXPECT_EQ(local_packet()->action & REWARD_LEAVE, REWARD_LEAVE);
        EXPECT_EQ(reward_frame, 9); // the doors did not move on
        frontend_state = FRONTEND_QUIT_PROGRAM;
    }
}

TEST_F(RewardScreens, TheWinnersRestingPointerOpensTheDoorUnderItAjar) {
    reset_doors();
    player_get(0)->victory_state = VICTORY_WON;
    // No button and no key: the packet's action byte stays 0, the pointer still drives.
    gui_fixture::point(kDoor2X, kDoor2Y);
    reward_input();
    EXPECT_EQ(local_packet()->action, 0);
    EXPECT_EQ(reward_state, REWARD_AJAR);
    EXPECT_EQ(reward_door, 1);
    for (int f = 0; f < 5; ++f) {
        reward_update();
        reward_input();
    }
    EXPECT_EQ(reward_frame, 7);
    // The pointer off every door: the door closes.
    gui_fixture::point(kOffX, kOffY);
    reward_input();
    EXPECT_EQ(reward_state, REWARD_CLOSING);
    reset_doors();
}

TEST_F(RewardScreens, OnlyAWinnersPointerDrivesTheDoors) {
    reset_doors();
    // The local player lost: its packet carries nothing; player 1 won and points at door 2.
    player_get(0)->victory_state = VICTORY_LOST;
    Player* winner = &game.players[1];
    winner->player_flags = PLF_IN_USE;
    winner->victory_state = VICTORY_WON;
    winner->packet_slot = 1;
    ztKeyOn[0x39] = 1; // the loser's key does nothing
    // The packets are cleared at the input's start: a pointer set beforehand is gone.
    game.packets[1].action = REWARD_HELD;
    reward_input();
    EXPECT_EQ(reward_state, REWARD_IDLE);
    EXPECT_EQ(ztKeyOn[0x39], 1);
    // A winner's pointer, as the exchange would bring it, opens door 2.
    reset_doors();
    Packet held{};
    held.action = REWARD_HELD;
    held.param1 = kDoor2X;
    held.param2 = kDoor2Y;
    game.packets[1] = held;
    reward_doors_step(game.packets[1].action, game.packets[1].param1, game.packets[1].param2);
    EXPECT_EQ(reward_state, REWARD_AJAR);
    EXPECT_EQ(reward_door, 1);
    reset_doors();
}

} // namespace
