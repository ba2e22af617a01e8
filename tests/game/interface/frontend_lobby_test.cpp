// The network lobby and the level-name file: the alliance bits of every pair, the records of a
// frame applied in player order (the option and alliance byte a newcomer takes, a leaver's
// alliances broken, two starts in one frame), peers' records outside what is sent refused, the
// chat keys in the front end's normal font (the 63-character and 420-pixel limits, the log of
// eight), and the level-name file of the built data set and its edge cases.
#include "game/interface/frontend_lobby.h"

#include "game/core/packet.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/frontnet.h"
#include "game/render/draw.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/general/text.h"
#include "tests/game/interface/frontend_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The lobby as its set-up leaves it, over the front end's data, with players 0 and 1 in the
// library's player table.
class Lobby : public frontend_data::FrontendData {
  protected:
    void SetUp() override {
        FrontendData::SetUp();
        if (HasFatalFailure()) return;
        lobby_setup();
        lobby_set_computer_players_option(2);
        for (u32 slot = 0; slot < NET_SESSION_SLOTS; ++slot) net_session_players()[slot].active = slot < 2 ? 1 : 0;
    }
    void TearDown() override {
        for (u32 slot = 0; slot < NET_SESSION_SLOTS; ++slot) net_session_players()[slot].active = 0;
        lobby_set_computer_players_option(2);
        FrontendData::TearDown();
    }

    // A present record of the current version with the option bits, alliance byte and message.
    static LobbyRecord record(u8 option, s8 alliances, u8 kind = LMK_NONE, s8 a = 0, s8 b = 0) {
        LobbyRecord r{};
        r.flags = static_cast<u8>(LRF_PRESENT | (option << 1) | (kind << 3));
        r.alliances = alliances;
        r.version_major = 1;
        r.version_minor = 8;
        r.argument_a = a;
        r.argument_b = b;
        return r;
    }

    // Each character's key, with Shift where the character needs it.
    static void type(s32 player, const char* keys) {
        for (const char* k = keys; *k; ++k) {
            s32 scan = 0;
            bool shifted = false;
            for (s32 c = 127; c > 0; --c) {
                if (ztInkeyToAsciiShift[c] == static_cast<u8>(*k)) scan = c, shifted = true;
                if (ztInkeyToAscii[c] == static_cast<u8>(*k)) scan = c, shifted = false;
            }
            ASSERT_NE(scan, 0) << *k;
            lobby_chat_key(player, scan, shifted);
        }
    }

};

constexpr s32 kBackspace = 14, kEnter = 28;

// ---- Alliances ----------------------------------------------------------------------------------

TEST_F(Lobby, EachPairHasItsOwnAllianceBitAndTogglingFlipsOnlyIt) {
    struct Pair {
        s32 a, b;
        u8 mask;
    };
    const Pair pairs[] = {{0, 1, 1}, {0, 2, 2}, {0, 3, 4}, {1, 2, 8}, {1, 3, 16}, {2, 3, 32}};
    lobby.alliances = 0;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::to_string(p.a) + "," + std::to_string(p.b));
        EXPECT_EQ(lobby_alliance_mask(p.a, p.b), p.mask);
        EXPECT_EQ(lobby_alliance_mask(p.b, p.a), p.mask);
        EXPECT_FALSE(lobby_players_allied(p.a, p.b));
        lobby_toggle_alliance(p.b, p.a);
        EXPECT_TRUE(lobby_players_allied(p.a, p.b));
        EXPECT_EQ(static_cast<u8>(lobby.alliances), p.mask);
        lobby_toggle_alliance(p.a, p.b);
        EXPECT_EQ(lobby.alliances, 0);
    }
    for (s32 p = 0; p < LOBBY_PLAYERS; ++p) {
        EXPECT_EQ(lobby_alliance_mask(p, p), 0);
        EXPECT_TRUE(lobby_players_allied(p, p));
    }
    EXPECT_EQ(lobby_alliance_mask(4, 0), 0);
    EXPECT_EQ(lobby_alliance_mask(-1, 2), 0);
}

// ---- The frame's records ------------------------------------------------------------------------

TEST_F(Lobby, ANewcomerTakesTheFirstKnownAllianceByteAndOption) {
    LobbyRecord records[4] = {record(2, -1), record(1, 9), record(0, 32), {}};
    lobby_apply_records(records, 0);
    EXPECT_EQ(lobby.alliances, 9);
    EXPECT_EQ(lobby_computer_players_option(), 1);
    EXPECT_EQ(lobby.versions[1], 1 * 256 + 8);

    lobby_setup();
    lobby_set_computer_players_option(2);
    LobbyRecord unknown[4] = {record(2, -1), record(2, -1), {}, {}};
    lobby_apply_records(unknown, 1);
    EXPECT_EQ(lobby.alliances, 0);
    EXPECT_EQ(lobby_computer_players_option(), 2);
}

// The machine that does not know the alliances yet (its byte -1) takes them from the record
// before the record's toggle acts, and so ends with the same byte as the others.
TEST_F(Lobby, AMessageActsOnEveryMachineAndIsClearedOnceApplied) {
    LobbyRecord records[4] = {record(0, 32, LMK_ALLIANCE, 1, 0), record(0, -1, LMK_COMPUTER_PLAYERS, 1), {}, {}};
    lobby_apply_records(records, 1);
    EXPECT_EQ(lobby.alliances, 32 | 1);
    EXPECT_EQ(lobby_computer_players_option(), 1);
    EXPECT_EQ(records[0].flags, LRF_PRESENT);
    EXPECT_EQ(records[1].flags, LRF_PRESENT);
}

TEST_F(Lobby, APlayerWhoLeavesLosesHisAllianceWithThisMachine) {
    lobby.alliances = static_cast<s8>(lobby_alliance_mask(0, 2) | lobby_alliance_mask(1, 2));
    LobbyRecord records[4] = {record(0, lobby.alliances), record(0, lobby.alliances), {}, {}};
    lobby_apply_records(records, 0);
    EXPECT_FALSE(lobby_players_allied(0, 2));
    EXPECT_TRUE(lobby_players_allied(1, 2)); // machine 1 breaks its own pair
    lobby_apply_records(records, 1);
    EXPECT_FALSE(lobby_players_allied(1, 2));
}

TEST_F(Lobby, ASendersMessageIsQueuedOnceAFrame) {
    EXPECT_EQ(lobby_send_message(LMK_KEY, 30, 0), 1);
    EXPECT_EQ(lobby_send_message(LMK_START, 0, 0), 0);
    const LobbyRecord* own = reinterpret_cast<const LobbyRecord*>(net_exchange_buffer);
    EXPECT_EQ(own->flags >> 3, LMK_KEY);
    EXPECT_EQ(own->argument_a, 30);
}

// A peer's record that no copy of the game sends changes nothing and is reported.
TEST_F(Lobby, PeersMessagesOutsideWhatIsSentAreRefused) {
    struct Case {
        const char* name;
        u8 kind;
        s8 a, b;
    };
    const Case cases[] = {
        {"unknown kind", 9, 0, 0},           {"kind 31", 31, 0, 0},
        {"alliance player 4", LMK_ALLIANCE, 1, 4}, {"alliance player -1", LMK_ALLIANCE, -1, 1},
        {"alliance with himself", LMK_ALLIANCE, 1, 1}, {"alliance of others", LMK_ALLIANCE, 2, 3},
        {"option 2", LMK_COMPUTER_PLAYERS, 2, 0}, {"option -1", LMK_COMPUTER_PLAYERS, -1, 0},
        {"scan code -5", LMK_KEY, -5, 0},   {"scan code -128", LMK_KEY, -128, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lobby_setup();
        lobby_set_computer_players_option(0);
        report_error_reset();
        LobbyRecord records[4] = {record(0, 0), record(0, 0, c.kind, c.a, c.b), {}, {}};
        lobby_apply_records(records, 0);
        EXPECT_EQ(lobby.alliances, 0);
        EXPECT_EQ(lobby_computer_players_option(), 0);
        EXPECT_EQ(lobby.chat_lines[1][0], '\0');
        EXPECT_EQ(report_error_count(), 1u);
    }
}

// Two starts in one frame: the first enters the network map (loaded from the data set), the
// second finds it running.
TEST_F(Lobby, TwoStartsInOneFrameEnterTheMapOnce) {
    net_service = 2; // a service runs (the library itself has none here)
    frontend_state = FRONTEND_NET_LOBBY;
    LobbyRecord records[4] = {record(0, 0, LMK_START), record(0, 0, LMK_START), {}, {}};
    lobby_apply_records(records, 0);
    EXPECT_EQ(frontend_state, FRONTEND_NETWORK_MAP);
    EXPECT_EQ(net_map_network_running, 1);
    set_frontend_state(FRONTEND_NONE);
    EXPECT_EQ(net_map_network_running, 0);
    net_service = -1;
}

TEST_F(Lobby, VersionsAgreeOnlyWhenEveryPresentPlayerHasTheSame) {
    LobbyRecord records[4] = {record(0, 0), record(0, 0), {}, {}};
    records[3].version_minor = 9; // not present
    EXPECT_EQ(lobby_versions_agree(records), 1);
    records[1].version_minor = 7;
    EXPECT_EQ(lobby_versions_agree(records), 0);
}

// ---- Chat ---------------------------------------------------------------------------------------

TEST_F(Lobby, KeysEditTheSendersLineAndEnterLogsIt) {
    type(1, "hallo");
    lobby_chat_key(1, kBackspace, false);
    EXPECT_STREQ(lobby.chat_lines[1], "hall");
    EXPECT_STREQ(lobby.chat_lines[0], "");
    lobby_chat_key(0, kEnter, false); // an empty line is not logged
    EXPECT_EQ(lobby.log_count, 0);
    lobby_chat_key(1, kEnter, false);
    ASSERT_EQ(lobby.log_count, 1);
    EXPECT_EQ(lobby.log[0].player, 1);
    EXPECT_STREQ(lobby.log[0].text, "hall");
    EXPECT_STREQ(lobby.chat_lines[1], "");
    // The same through a peer's record, shifted.
    LobbyRecord records[4] = {record(0, 0), record(0, 0, LMK_KEY, 30, 1), {}, {}};
    lobby_apply_records(records, 0);
    EXPECT_STREQ(lobby.chat_lines[1], "A");
}

TEST_F(Lobby, ALineStaysNarrowerThan420PixelsAndShorterThan64) {
    frontend_select_font(FFS_NORMAL);
    for (int i = 0; i < 80; ++i) type(0, "W");
    const size_t wide = std::strlen(lobby.chat_lines[0]);
    EXPECT_LT(ZtTextStringWidth(lobby.chat_lines[0]), LOBBY_CHAT_WIDTH_LIMIT);
    type(0, "W"); // added and taken away again
    EXPECT_EQ(std::strlen(lobby.chat_lines[0]), wide);
    lobby.chat_lines[1][0] = '\0';
    for (int i = 0; i < 80; ++i) type(1, ".");
    EXPECT_LE(std::strlen(lobby.chat_lines[1]), 63u);
    EXPECT_LT(ZtTextStringWidth(lobby.chat_lines[1]), LOBBY_CHAT_WIDTH_LIMIT);
}

TEST_F(Lobby, TheLogKeepsEightLinesWithTheLastFourInView) {
    for (int i = 0; i < 10; ++i) lobby_add_chat_line(i % 2, std::to_string(i).c_str());
    ASSERT_EQ(lobby.log_count, 8);
    EXPECT_STREQ(lobby.log[0].text, "2");
    EXPECT_STREQ(lobby.log[7].text, "9");
    EXPECT_EQ(lobby.view_position, 4);
    // Player 1 leaves the game: his lines go, the others keep their order.
    net_session_players()[1].active = 0;
    LobbyRecord records[4] = {record(0, 0), {}, {}, {}};
    lobby_apply_records(records, 0);
    ASSERT_EQ(lobby.log_count, 4);
    EXPECT_STREQ(lobby.log[0].text, "2");
    EXPECT_STREQ(lobby.log[3].text, "8");
}

// ---- The level-name file ------------------------------------------------------------------------

TEST_F(Lobby, TheDataSetsLevelNamesAreParsed) {
    parse_level_names();
    ASSERT_EQ(network_levels.count, 2);
    EXPECT_EQ(network_levels.levels[0].level, 50);
    EXPECT_EQ(network_levels.levels[0].players, 4);
    EXPECT_EQ(network_levels.levels[0].x, 640);
    EXPECT_EQ(network_levels.levels[0].y, 480);
    EXPECT_STREQ(network_levels.levels[0].name, "The Four Corners");
    EXPECT_STREQ(network_level_name(51), "The Busy Crossing");
    EXPECT_TRUE(level_is_network_level(50));
    EXPECT_FALSE(level_is_network_level(1));
    EXPECT_EQ(network_level_name(52), nullptr);
    EXPECT_EQ(report_error_count(), 0u);
}

// The parchment map's title: a campaign level's own text, the bonus levels' text, a network
// level's name from the level-name file, none for any other level.
TEST_F(Lobby, TheParchmentTitleNamesCampaignAndNetworkLevels) {
    parse_level_names();
    EXPECT_STREQ(level_title_text(1), "Deepmoss Hollow");
    EXPECT_STREQ(level_title_text(20), "The Avatar's Citadel");
    EXPECT_STREQ(level_title_text(50), "The Four Corners");
    EXPECT_STREQ(level_title_text(51), "The Busy Crossing");
    EXPECT_EQ(level_title_text(52), nullptr);
    EXPECT_EQ(level_title_text(80), nullptr);
    EXPECT_EQ(level_title_text(0), nullptr);
}

TEST_F(Lobby, LevelNameFileEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        s32 count;
        const char* last_name;
        bool reported;
    };
    std::string hundred_and_one;
    for (int i = 1; i <= 101; ++i) hundred_and_one += std::to_string(i) + " 2 10 10 L" + std::to_string(i) + "\r\n";
    const Case cases[] = {
        {"no final line feed", "50 4 640 480 One\r\n51 2 10 20 Two", 2, "Two", true},
        {"a level 0 ends the list", "50 4 1 1 One\r\n0\r\n51 2 1 1 Two\r\n", 1, "One", false},
        {"no number ends the list", "50 4 1 1 One\nx\n", 1, "One", false},
        {"a line feed alone", "50 2 1 1 One\n51 3 1 1 Two\n", 2, "Two", false},
        {"a flag at x 0 keeps its name", "50 2 0 0 Zero\r\n", 1, "Zero", false},
        {"five players refused", "50 2 1 1 One\r\n51 5 1 1 Two\r\n", 1, "One", true},
        {"level 300 refused", "300 2 1 1 One\r\n", 0, nullptr, true},
        {"at most 100 levels", hundred_and_one, 100, "L100", false},
        {"empty", "", 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report_error_reset();
        NetworkLevelList list;
        parse_level_names_text(c.text.data(), static_cast<u32>(c.text.size()), &list);
        ASSERT_EQ(list.count, c.count);
        if (c.last_name) {
            EXPECT_STREQ(list.levels[c.count - 1].name, c.last_name);
        }
        EXPECT_EQ(report_error_count() > 0, c.reported);
    }
}

} // namespace
