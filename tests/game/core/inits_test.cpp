// The one-time initialisation: creature statistic corrections and scores, the spiral,
// key names, object model defaults, remap tables and the colour files.
#include "game/core/inits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "library/general/palette.h"
#include "platform/files.h"
#include "tests/packed_value.h"

namespace {

// Runs the one-time set-up routines against a zeroed game record and an empty error count, then
// compares the tables, corrected records, reports and files they leave behind. Tests set the few
// fields they need after SetUp, so a nonzero result elsewhere comes from the routine under test.
// The colour file tests build on the same start through a derived fixture, which adds a private
// install folder and a palette. The error count matters as much as the values, since several tests
// expect an exact number of reports.
class Inits : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        report_error_reset();
    }
};

TEST_F(Inits, CreatureStatsFix) {
    // A case spoils creature 3, names the repaired state and gives the text expected in the
    // report. Reports number the instance slots from 1, so learned_at_level[2] appears as Slot 3
    // and learned_at_level[9] as Spell 10.
    struct Case {
        const char* what;
        void (*set)(CreatureStats&);
        bool (*check)(const CreatureStats&);
        const char* report; // the start of the last report, or null for none
    } cases[] = {
        {"no lair: heal values both 0, rule 2 finds nothing",
         [](CreatureStats& s) { s.lair_size = 0, s.heal_requirement = 10, s.sleep_until_health = 5; },
         [](const CreatureStats& s) { return s.heal_requirement == 0 && s.sleep_until_health == 0; },
         "XLS - Creature:3 No LairSize But Heal Requirment - Fixing"},
        {"threshold below requirement",
         [](CreatureStats& s) { s.lair_size = 1, s.heal_requirement = 10, s.sleep_until_health = 5; },
         [](const CreatureStats& s) { return s.heal_requirement == 10 && s.sleep_until_health == 10; },
         "XLS - Creature:3 Heal Requirment > Heal Threshold - Fixing"},
        {"hunger without fill", [](CreatureStats& s) { s.eats = 100; },
         [](const CreatureStats& s) { return s.chickens_per_meal == 1; },
         "XLS - Creature:3 HungerRate > 0 & Hunger Fill = 0 - Fixing"},
        {"sleep slab without experience", [](CreatureStats& s) { s.sleep_exp_slab_kind = 11; },
         [](const CreatureStats& s) { return s.sleep_exp_slab_kind == 0; },
         "XLS - Creature:3 SleepSlab & SleepExperience = 0 - Fixing"},
        {"grow-up kind too high", [](CreatureStats& s) { s.grow_up_kind = 31, s.grow_up_level = 0; },
         [](const CreatureStats& s) { return s.grow_up_kind == 0 && s.grow_up_level == 0; },
         "XLS - Creature:3 Invalid GrowUp - Fixing"},
        {"grow-up level 0", [](CreatureStats& s) { s.grow_up_kind = 17, s.grow_up_level = 0; },
         [](const CreatureStats& s) { return s.grow_up_kind == 17 && s.grow_up_level == 1; },
         "XLS - Creature:3 GrowUp & GrowUpLevel invalid - Fixing"},
        {"grow-up level 11", [](CreatureStats& s) { s.grow_up_kind = 17, s.grow_up_level = 11; },
         [](const CreatureStats& s) { return s.grow_up_level == 1; }, "XLS - Creature:3 GrowUp & GrowUpLevel"},
        {"rebirth 11", [](CreatureStats& s) { s.rebirth_level = 11; },
         [](const CreatureStats& s) { return s.rebirth_level == 0; }, "XLS - Creature:3 Rebirth Invalid - Fixing"},
        {"rebirth 10 kept", [](CreatureStats& s) { s.rebirth_level = 10; },
         [](const CreatureStats& s) { return s.rebirth_level == 10; }, nullptr},
        {"instance level 0", [](CreatureStats& s) { s.learned_instance[2] = 4, s.learned_at_level[2] = 0; },
         [](const CreatureStats& s) { return s.learned_at_level[2] == 1; },
         "XLS - Creature:3 Instance Level For Slot 3 Invalid - Fixing"},
        {"empty slot with a level", [](CreatureStats& s) { s.learned_at_level[9] = 4; },
         [](const CreatureStats& s) { return s.learned_at_level[9] == 0; },
         "XLS - Creature:3 Instance Level For Not Used Spell 10 - Fixing"},
        {"good slot kept", [](CreatureStats& s) { s.learned_instance[0] = 1, s.learned_at_level[0] = 10; },
         [](const CreatureStats& s) { return s.learned_at_level[0] == 10; }, nullptr},
    };
    for (const Case& c : cases) {
        // Called by hand because gtest runs it once per test, not once per case; without it the
        // previous case's values and report count would carry over.
        SetUp();
        c.set(game.creature_stats[3]);
        creature_stats_fix();
        EXPECT_TRUE(c.check(game.creature_stats[3])) << c.what;
        if (c.report) {
            // The count of exactly one also shows that the other creature records, still all zero,
            // draw no report, and that one repair does not set off a second rule.
            EXPECT_EQ(report_error_count(), 1u) << c.what;
            EXPECT_NE(std::string(report_error_last()).find(c.report), std::string::npos)
                << c.what << ": " << report_error_last();
        } else {
            EXPECT_EQ(report_error_count(), 0u) << c.what;
        }
    }
}

TEST_F(Inits, CreatureScores) {
    // The five statistics get the same value, so a creature's total is five times one term, which
    // keeps the expected score below easy to work out.
    auto set = [](int kind, int value) {
        CreatureStats& s = game.creature_stats[kind];
        s.Strength = s.Dexterity = s.Defence = s.armour = static_cast<u8>(value);
        s.base_health = static_cast<s16>(value);
    };
    for (int kind = 1; kind < 31; ++kind) set(kind, 10 + kind);
    set(14, 200);
    set(2, 1); // too weak to score at the lowest levels
    creature_scores_init();
    // Kind 14 at its top level is the strongest entry, 5 x (200 + 630) = 4150, and the scale gives
    // that total the score 200. At level 0 its total is 1000, which scales to 48.
    EXPECT_EQ(v(game.creature_scores[14][9]), 200);
    EXPECT_LT(v(game.creature_scores[14][0]), 200);
    // Level j of kind 1 (11 each): 5 x (11 + j x 385 / 100) x 200 / (5 x (200 + 630)).
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(v(game.creature_scores[1][j]), (5 * (11 + j * 11 * 35 / 100)) * 200 / (5 * (200 + 630)))
            << j;
    // Kinds 0 and 31 have no values and are not reported; kind 2 scores 0 up to level 9.
    EXPECT_EQ(v(game.creature_scores[2][0]), 0);
    // Ten reports are the ten levels of kind 2. Even at level 9 its term is 1 + 9 x 35 / 100 = 4
    // in whole numbers, so 5 x 4 x 200 / 4150 rounds down to 0.
    EXPECT_EQ(report_error_count(), 10u);
    EXPECT_NE(std::string(report_error_last()).find("COULDN'T GET A CREATURE SCORE (2) LEV (9)"),
              std::string::npos);
    // With the record cleared again no creature has any strength, so there is no highest total to
    // scale by and a different report is expected.
    SetUp();
    creature_scores_init();
    EXPECT_NE(std::string(report_error_last()).find("CREATURES HAVE NO SCORE"), std::string::npos);
}

TEST_F(Inits, Spiral) {
    spiral_offsets_init();
    // The order is the centre, then square rings outwards. A ring starts at its corner with the
    // lowest dx and dy and runs along increasing dx first: entry 1 is (-1, -1), and entry 9 opens
    // the second ring at (-2, -2).
    const int expected[][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1},  {1, 0},  {1, 1},
                               {0, 1}, {-1, 1},  {-1, 0}, {-2, -2}, {-1, -2}};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(spiral_offsets[i].dx, expected[i][0]) << i;
        EXPECT_EQ(spiral_offsets[i].dy, expected[i][1]) << i;
    }
    // The packed form is a signed sum, not two separate bytes: -2 + 256 x -2 = -514.
    EXPECT_EQ(spiral_offsets[9].packed, -514);
    // Every point of the 7 x 7 square comes once in the first 49 entries, and the rings
    // grow: entry 2499 lies on the ring of radius 25 or less.
    bool seen[7][7] = {};
    for (int i = 0; i < 49; ++i) {
        const int x = spiral_offsets[i].dx + 3, y = spiral_offsets[i].dy + 3;
        // ASSERT rather than EXPECT, because x and y index seen on the next lines and a point
        // outside the square would reach past the array.
        ASSERT_TRUE(x >= 0 && x < 7 && y >= 0 && y < 7) << i;
        // 49 entries inside a square of 49 cells with no repeat must fill it, so no separate check
        // for missing cells is needed.
        EXPECT_FALSE(seen[y][x]) << i;
        seen[y][x] = true;
        EXPECT_EQ(spiral_offsets[i].packed, spiral_offsets[i].dx + 256 * spiral_offsets[i].dy);
    }
    // Rings 0 to 24 take 49 x 49 = 2401 entries and ring 25 ends at 51 x 51 = 2601, so index 2499
    // falls within ring 25.
    EXPECT_LE(std::abs(spiral_offsets[2499].dx), 25);
}

TEST_F(Inits, KeyNames) {
    key_name_table_init();
    // Letter keys hold the negated character code, so scan code 30 gives -65, while the other
    // named keys hold positive numbers; the sign tells the two apart. 0 is expected where a key
    // has no entry, as for 1, 57 and 255.
    struct Case {
        int scan;
        s32 value;
    } cases[] = {{30, -'A'}, {44, -'Z'}, {16, -'Q'}, {1, 0},    {29, 481},  {157, 482}, {28, 488},
                 {59, 515},  {68, 524},  {87, 525},  {88, 526}, {205, 530}, {57, 0},    {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(key_name_table[c.scan], c.value) << c.scan;
}

TEST_F(Inits, ObjectConfigAndRemap) {
    object_config_init();
    const ObjectConfigView heart = object_config_view(5);
    EXPECT_EQ(heart.start_health, 1);
    EXPECT_EQ(heart.is_heart, 1);
    EXPECT_EQ(heart.light_size, 3584);
    EXPECT_EQ(heart.light_is_dynamic, 1);
    const ObjectConfigView torch = object_config_view(2);
    EXPECT_EQ(torch.draw_flag_02, 1);
    EXPECT_EQ(torch.not_moved, 1);
    EXPECT_EQ(torch.light_intensity, 50);
    EXPECT_EQ(object_config_view(90).not_moved, 0);
    EXPECT_EQ(object_config_view(90).light_size, 1024);
    EXPECT_EQ(object_config_view(109).resists_shots, 1);
    // 134 is the last kind in the table, so this line and the check of 135 below test both sides
    // of its end.
    EXPECT_EQ(object_config_view(134).fall_acceleration, 10);
    EXPECT_EQ(object_config_view(9).start_health, 0);
    EXPECT_EQ(object_config_view(135).start_health, 0); // outside the table
    // One set of graphics serves both views: every graphic keeps its number.
    graphic_remap_tables[0][48] = 49;
    // The 49 stored just before must be overwritten: the count below wants -1 in all
    // GRAPHIC_REMAP_ENTRIES places of a table.
    graphic_remap_tables_init();
    for (const auto& table : graphic_remap_tables)
        EXPECT_EQ(std::count(std::begin(table), std::end(table), s16(-1)), GRAPHIC_REMAP_ENTRIES);
}

// Adds a private C: drive in the temp folder and a palette owned by the fixture, so that the
// colour files are written and read away from any real installation.
class ColourFiles : public Inits {
  protected:
    void SetUp() override {
        Inits::SetUp();
        namespace fs = std::filesystem;
        // The process id keeps test programs running at the same time apart; the removal that
        // follows clears what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("vorlak-colours-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "C" / "VORLAK" / "DATA");
        ::setenv("VORLAK_ROOT", root_.c_str(), 1);
        // The reset comes after VORLAK_ROOT is changed, here and in TearDown, so that later file
        // calls work from the new root.
        platform::files_reset();
        std::strcpy(install_path, "C:\\VORLAK");
        // Components stay within 0 to 63, the range the tint checks clamp to. The pattern repeats
        // after 64 colours, so colour 64 equals colour 0 and a search can meet equal matches; the
        // expected values come from the same search function, so ties fall the same way.
        for (int i = 0; i < 768; ++i) palette_[i] = static_cast<u8>((i * 7) % 64);
        game_palette = palette_;
    }
    void TearDown() override {
        // palette_ goes away with the fixture, so the global pointer must not outlive it.
        game_palette = nullptr;
        ::unsetenv("VORLAK_ROOT");
        platform::files_reset();
        std::filesystem::remove_all(root_);
    }
    std::vector<u8> file(const char* name) {
        // A file that cannot be opened yields an empty vector, so a missing file shows up as a
        // failed size check.
        std::ifstream in(root_ / "C" / "VORLAK" / "DATA" / name, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path root_;
    u8 palette_[768];
};

TEST_F(ColourFiles, BuiltKeptAndRebuilt) {
    colour_palettes_load();
    // One byte for each of the 16 x 16 x 16 cube entries; the two tint files hold one byte for
    // each of the 256 palette colours.
    ASSERT_EQ(file("colours.col").size(), 4096u);
    ASSERT_EQ(file("redpal.col").size(), 256u);
    ASSERT_EQ(file("whitepal.col").size(), 256u);
    ASSERT_EQ(file("colours.sum").size(), 9u);
    // Entry (r, g, b) is the nearest colour to (4r + 3, 4g + 3, 4b + 3).
    EXPECT_EQ(colour_cube_table[5 * 256 + 6 * 16 + 7], ZtPaletteFindColour(palette_, 23, 27, 31));
    // Colour 9 has components 27 to 29 of the palette, here (61, 4, 11). Reddened, it becomes (63,
    // 0, 1): the red is capped at 63 and the green stopped at 0.
    EXPECT_EQ(red_tint_table[9],
              ZtPaletteFindColour(palette_, static_cast<u8>(std::min(63, palette_[27] + 20)),
                                  static_cast<u8>(std::max(0, palette_[28] - 10)),
                                  static_cast<u8>(std::max(0, palette_[29] - 10))));
    // The same colour lightened by 48 is (63, 52, 59), with just the red capped.
    EXPECT_EQ(white_tint_table[9],
              ZtPaletteFindColour(palette_, static_cast<u8>(std::min(63, palette_[27] + 48)),
                                  static_cast<u8>(std::min(63, palette_[28] + 48)),
                                  static_cast<u8>(std::min(63, palette_[29] + 48))));
    // With the same palette the files are used as they are.
    {
        std::ofstream out(root_ / "C" / "VORLAK" / "DATA" / "redpal.col", std::ios::binary | std::ios::trunc);
        // The marked file keeps the right length of 256, so neither its size nor the palette gives
        // a reason to rebuild, and the 77s must reach the table.
        std::vector<char> marked(256, 77);
        out.write(marked.data(), 256);
    }
    colour_palettes_load();
    EXPECT_EQ(red_tint_table[0], 77);
    EXPECT_EQ(red_tint_table[255], 77);
    // A changed palette builds them again and notes the new palette.
    palette_[27] = 63;
    // The old bytes are read before the reload, which replaces the file. game_palette points at
    // palette_ itself, so the raised red of colour 9, from 61 to 63, is already visible to the
    // loader.
    const std::vector<u8> old_sum = file("colours.sum");
    colour_palettes_load();
    EXPECT_NE(red_tint_table[0], 77);
    EXPECT_NE(file("redpal.col"), std::vector<u8>(256, 77));
    EXPECT_NE(file("colours.sum"), old_sum);
    // A file of the wrong length is built again.
    std::filesystem::resize_file(root_ / "C" / "VORLAK" / "DATA" / "whitepal.col", 100);
    // The palette is unchanged since the last load, so the length of 100 alone must cause the
    // rebuild.
    colour_palettes_load();
    EXPECT_EQ(file("whitepal.col").size(), 256u);
}

TEST_F(ColourFiles, InitGameDataOnceSetsItsFlagsAndConstants) {
    // This call also loads the colour palettes, so it needs the private drive and palette of this
    // fixture; the plain one provides neither.
    init_game_data_once();
    EXPECT_EQ(v(game.neutral_player_number), 5);
    EXPECT_EQ(v(game.start_constants_a[3]), 256);
    EXPECT_EQ(v(game.start_constant_b), 4);
    EXPECT_EQ(v(game.start_constant_c), 200);
    EXPECT_TRUE(game.operation_flags & 0x40);
    // Compared with the whole mask because both bits must be set; a plain test for nonzero would
    // pass with one of them.
    EXPECT_EQ(game.option_flags & 0x60, 0x60);
    EXPECT_EQ(v(game.local_settings[2]), 1);
    EXPECT_EQ(v(game.thing_pointer_words[5]), 5u);
    EXPECT_EQ(spiral_offsets[9].packed, -514);
    EXPECT_EQ(file("colours.col").size(), 4096u);
}

} // namespace
