// A level started as the front end starts a one-player game: a private installed tree
// (the slab set, the data tables and the level with its script), the game's own set-up
// before any level, a fixed moment and seed, then the level start with player 0 the local
// keeper. Each test program names its own folder, so programs run side by side never
// share one.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "game/core/ceiling.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"

namespace level_start {

class LevelOneTest : public ::testing::Test {
  protected:
    // The tree lies in <temp>/vorlak-<folder>-<process id>; the level start takes the clock's
    // moment and, from seed 0 up, seeds the generator (below 0 leaves it as it is).
    explicit LevelOneTest(std::string folder,
                          const platform::LocalDateTime& moment = {2026, 12, 17, 5, 30, 0, 0, 0},
                          int seed = 21)
        : moment_(moment), seed_(seed), folder_(std::move(folder)) {}

    // The tree, then the level started.
    void SetUp() override {
        install();
        if (HasFatalFailure()) return;
        start_level();
    }
    void TearDown() override {
        platform::clock_set_fixed_date(nullptr);
        if (installed_) installed_tree::leave(old_cwd_, root_);
        installed_ = false;
        std::memset(&game, 0, sizeof game);
    }

    // Writes the tree with the level (and its script when asked) and makes it the game's
    // machine.
    void install(const std::string& level_name = "level01", bool with_script = true) {
        namespace fs = std::filesystem;
        std::memset(&game, 0, sizeof game);
        root_ = fs::temp_directory_path() / ("vorlak-" + folder_ + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        ASSERT_EQ(installed_tree::write(root_, level_name, with_script), "");
        old_cwd_ = installed_tree::enter(root_);
        installed_ = true;
    }

    // The level start of a one-player game, as the front end runs it, on a cleared record.
    void start_level() {
        std::memset(&game, 0, sizeof game);
        init_game_data_once();
        // The roof over open ground, as the game's set-up gives it before any level: without
        // it every subtile has a ceiling of 0 and no creature fits anywhere.
        ceiling_set_params(12, 4, 1);
        // The script's RANDOM ranges are drawn from a seed the level start takes from the
        // date and time; every run starts at the same moment.
        platform::clock_set_fixed_date(&moment_);
        if (seed_ >= 0) std::srand(static_cast<unsigned>(seed_));
        front_end_start();
        report_error_reset();
    }

    // The front end's own part of the level start, on the record as it stands: the level,
    // the one-player mode and player 0 the local human keeper.
    void front_end_start() {
        game.level_number = level_;
        game.game_mode = 2;
        my_player_number = 0;
        player_get(0)->player_kind = 1;
        netsync_level_start();
    }

    // The level's own creatures take no part in what a test stages: held away from home,
    // they neither fight nor are fought.
    static void hold_level_creatures_away() {
        for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;) {
            Thing* t = thing_get(n);
            creature_control_get(t->control_number)->control_flags |= CCF_AWAY_FROM_HOME;
            n = t->next_of_class;
        }
    }

    // Runs game turns until the test holds (at most `limit`); the turns run.
    static s32 run_until(s32 limit, const std::function<bool()>& done) {
        s32 turns = 0;
        while (turns < limit && !done()) {
            game_turn_update();
            ++turns;
        }
        return turns;
    }

    // What the next level start takes; a test may change them before it.
    platform::LocalDateTime moment_;
    int seed_;
    u8 level_ = 1;
    std::filesystem::path root_, old_cwd_;

  private:
    std::string folder_;
    bool installed_ = false;
};

// Level 1 started, seen as a grid of slabs around the keeper's heart: column and row 0 lie
// six slabs west and north of the heart's slab, so the heart's slab is (6, 6) and the gap in
// the wall ring east of the heart room is (9, 4).
class HeartGridTest : public LevelOneTest {
  protected:
    using LevelOneTest::LevelOneTest;
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        const u16 heart_number = game.dungeons[0].heart_thing; // a copy: the record is packed
        ASSERT_NE(heart_number, 0);
        const Thing* heart = thing_get(heart_number);
        ox_ = (heart->position.x >> 8) / 3 - 6;
        oy_ = (heart->position.y >> 8) / 3 - 6;
    }
    // The centre subtile of a slab of the grid.
    s32 stl_x(s32 col) const { return 3 * (ox_ + col) + 1; }
    s32 stl_y(s32 row) const { return 3 * (oy_ + row) + 1; }
    // The middle of a subtile, on its floor.
    static MapPosition at_subtile(s32 x, s32 y) {
        MapPosition p{u16(x * 256 + 128), u16(y * 256 + 128), 0};
        p.z = u16(get_floor_height_at(&p));
        return p;
    }
    s32 ox_ = 0, oy_ = 0;
};

} // namespace level_start
