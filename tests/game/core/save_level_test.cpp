// Saved and recorded games on the built-in level 1, started as the front end starts it:
// a game saved at some turn and loaded again runs on as the unsaved game did, and a
// recorded game started from its packet file plays back turn for turn with every check
// value matching.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "game/core/inits.h"
#include "game/core/level.h"
#include "game/core/packet.h"
#include "game/core/pom.h"
#include "game/core/replay.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/interface/frontend.h"
#include "platform/files.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"
#include "tests/game/core/playback.h"
#include "tests/game/core/update_world.h"
#include "tools/mkdata/levels_build.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes level_record_now() {
    const u8* p = reinterpret_cast<const u8*>(&game);
    return Bytes(p, p + sizeof game);
}

// The record without what is each machine's own (the record's one list of local ranges).
Bytes level_masked(Bytes b) {
    game_record_clear_local(b.data());
    return b;
}

long level_first_difference(const Bytes& a, const Bytes& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

class BuiltInLevel : public level_start::LevelOneTest {
  protected:
    BuiltInLevel() : LevelOneTest("saves") {}
    void SetUp() override {
        install("level01", false);
        if (HasFatalFailure()) return;
        game.packet_checksum_active = 1;
        game.replay_quit_turn = 0xFFFFFFFFu;
    }
    void TearDown() override {
        packet_file_close();
        LevelOneTest::TearDown();
    }
    // The level start of a one-player game, as the front end runs it.
    void start() {
        front_end_start();
        player_set_palette(player_get(0), PLAYER_PALETTE_MAIN); // as the game loop does
        game.full_moon = static_cast<u8>(moon_is_full(moon_phase()));
    }
    static void play_turn(u32 t) {
        turn_world::script_packet(t, local_packet());
        game_turn_update();
    }
};

TEST_F(BuiltInLevel, ASavedGameRunsOnAsTheGameThatWasNotSaved) {
    constexpr u32 kSave = 411, kEnd = 1000, kEvery = 25;
    start();
    std::vector<Bytes> unsaved;
    for (u32 t = 1; t <= kEnd; ++t) {
        play_turn(t);
        if (t == kSave) {
            ASSERT_EQ(savegame_save(0), 1);
        }
        if (t > kSave && t % kEvery == 0) unsaved.push_back(level_masked(level_record_now()));
    }
    // The level is started again and played a little, then the saved game is loaded.
    start();
    for (u32 t = 1; t <= 30; ++t) play_turn(t + 5000);
    turn_update_reset();
    map_click_reset();
    ASSERT_EQ(savegame_load(0), 1);
    size_t k = 0;
    for (u32 t = kSave + 1; t <= kEnd; ++t) {
        play_turn(t);
        if (t % kEvery == 0) {
            ASSERT_EQ(level_first_difference(level_masked(level_record_now()), unsaved[k]), -1) << "at turn " << t;
            ++k;
        }
    }
    EXPECT_EQ(k, unsaved.size());
}

TEST_F(BuiltInLevel, ARecordedGameStartedFromItsFilePlaysBackTurnForTurn) {
    constexpr u32 kTurns = 1200, kEvery = 20;
    start();
    std::strcpy(game.packet_file_name, "LEVEL1.PKT");
    ASSERT_EQ(packetfile_open_save(), 1);
    std::vector<Bytes> recorded;
    for (u32 t = 1; t <= kTurns; ++t) {
        turn_world::script_packet(t, local_packet());
        packetfile_write_turn(); // where netsync_turn records, before the packets apply
        game_turn_update();
        if (t % kEvery == 0) recorded.push_back(level_masked(level_record_now()));
    }
    packet_file_close();

    // Played back as the front end starts it, after some other play.
    for (u32 t = 1; t <= 40; ++t) play_turn(t + 9000);
    turn_update_reset();
    map_click_reset();
    game.replay_active = 1;
    game.fast_forward_turns = 100000;
    std::strcpy(game.packet_file_name, "LEVEL1.PKT");
    ASSERT_EQ(packetfile_level_start(), 1);
    player_set_palette(player_get(0), PLAYER_PALETTE_MAIN);
    game.full_moon = static_cast<u8>(moon_is_full(moon_phase()));
    EXPECT_EQ(v(game.fast_forward_turns), kTurns);
    report_error_reset();
    size_t k = 0;
    for (u32 t = 1; t <= kTurns; ++t) {
        ASSERT_EQ(playback::turn(), "") << "at turn " << t;
        if (t % kEvery == 0) {
            ASSERT_EQ(level_first_difference(level_masked(level_record_now()), recorded[k]), -1) << "at turn " << t;
            ++k;
        }
    }
    EXPECT_EQ(v(game.fast_forward_turns), 0u);
    // The file is played out: the next turn has nothing to read.
    packetfile_read_turn(game.packet_file_turn);
    EXPECT_STREQ(report_error_last(), "packet:4063: Out of turns to load");
}

} // namespace
