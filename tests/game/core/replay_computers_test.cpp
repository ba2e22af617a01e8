// A recorded game with the lobby's computer opponents: level 50 started for one keeper with
// the option set records its turns through the turn itself, and played back from the file it
// hands the same keepers to the computer and gives the same world, turn for turn.
#include "game/computer/compturn.h"
#include "game/core/replay.h"
#include "game/interface/frontnet.h"
#include "tests/game/core/level_start.h"
#include "tests/game/core/playback.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// The record less each machine's own bytes and the packet file's state (open for writing
// in the game, for reading in the playback) with the playback's turn counter.
Bytes replay_computers_record() {
    Bytes b(reinterpret_cast<const u8*>(&game), reinterpret_cast<const u8*>(&game) + sizeof game);
    game_record_clear_local(b.data());
    std::fill(b.begin() + offsetof(Game, packet_save_requested),
              b.begin() + offsetof(Game, replay_over_network) + 1, 0);
    std::fill(b.begin() + offsetof(Game, packet_file_turn), b.begin() + offsetof(Game, packet_file_turn) + 4,
              0);
    return b;
}

long replay_computers_difference(const Bytes& a, const Bytes& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(a.size());
}

// The players the computer plays, one bit each.
u32 replay_computer_players() {
    u32 bits = 0;
    for (s32 p = 0; p < PLAYERS_COUNT; ++p)
        if (computer_player_takes_turn(p)) bits |= 1u << p;
    return bits;
}

class LobbyComputersReplay : public level_start::LevelOneTest {
  protected:
    LobbyComputersReplay() : LevelOneTest("replaycomputers") { level_ = 50; }
    void SetUp() override { install("level50"); }
    void TearDown() override {
        packet_file_close();
        lobby_set_computer_players_option(2);
        LevelOneTest::TearDown();
    }
};

TEST_F(LobbyComputersReplay, APlaybackHandsTheLobbysComputerOpponentsToTheComputerAgain) {
    constexpr u32 kTurns = 1200, kEvery = 100;
    lobby_set_computer_players_option(1);
    // The level start as the front end runs it, recording.
    std::memset(&game, 0, sizeof game);
    init_game_data_once();
    ceiling_set_params(12, 4, 1);
    platform::clock_set_fixed_date(&moment_);
    std::srand(static_cast<unsigned>(seed_));
    game.packet_checksum_active = 1;
    game.replay_quit_turn = 0xFFFFFFFFu;
    game.packet_save_requested = 1;
    std::strcpy(game.packet_file_name, "LOBBY.PKT");
    front_end_start();
    // Level 50 has four keepers: the three no one plays are the computer's.
    ASSERT_EQ(replay_computer_players(), 0x0Eu);
    std::vector<Bytes> recorded;
    for (u32 t = 1; t <= kTurns; ++t) {
        level_start::LevelOneTest::run_until(1, [] { return false; });
        if (t % kEvery == 0) recorded.push_back(replay_computers_record());
    }
    packet_file_close();
    {
        std::ifstream file(std::filesystem::current_path() / "LOBBY.PKT", std::ios::binary);
        char head[PACKET_FILE_HEADER_SIZE] = {};
        file.read(head, sizeof head);
        EXPECT_EQ(static_cast<u8>(head[offsetof(PacketFileHeader, computer_mask)]), 0x1E)
            << "the computer keepers and the hero player";
    }
    // The computers did something the playback must repeat.
    EXPECT_NE(replay_computers_difference(recorded.front(), recorded.back()), -1);

    // The playback, as the front end starts it, from a cleared record.
    lobby_set_computer_players_option(2);
    std::memset(&game, 0, sizeof game);
    init_game_data_once();
    ceiling_set_params(12, 4, 1);
    game.packet_checksum_active = 1;
    game.replay_quit_turn = 0xFFFFFFFFu;
    game.replay_active = 1;
    game.replay_local_player = 0;
    std::strcpy(game.packet_file_name, "LOBBY.PKT");
    ASSERT_EQ(packetfile_level_start(), 1);
    EXPECT_EQ(v(game.packet_file_turns), kTurns);
    EXPECT_EQ(replay_computer_players(), 0x0Eu);
    EXPECT_EQ(my_player_number, 0);
    report_error_reset();
    size_t k = 0;
    for (u32 t = 1; t <= kTurns; ++t) {
        // The playback's turn: the record read (its check value compared), then the turn.
        ASSERT_EQ(playback::turn(), "") << "at turn " << t;
        if (t % kEvery == 0) {
            ASSERT_EQ(replay_computers_difference(replay_computers_record(), recorded[k]), -1)
                << "at turn " << t;
            ++k;
        }
    }
}

} // namespace
