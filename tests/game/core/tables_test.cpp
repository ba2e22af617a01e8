// The data tables reader: sections by prefix, column counting, integer rules, the size
// limit and refusals; and the built-in data/creature.txt.
#include "game/core/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game/core/inits.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/door.h"
#include "game/fabric/shot.h"
#include "platform/files.h"
#include "tests/packed_value.h"

namespace {

int parse(const std::string& text) {
    return data_tables_parse(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
}

class Tables : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        creature_instances_reset();
        std::memset(shot_kind_info, 0, sizeof shot_kind_info);
        std::memset(door_kind_info, 0, sizeof door_kind_info);
    }
};

TEST_F(Tables, TabRunsAreOneSeparatorAndTextCellsCount) {
    ASSERT_EQ(parse("CREATURE\t3\t\t\t100\n"), 1);
    EXPECT_EQ(v(game.creature_stats[3].job_primary), 100);
    // A text cell counts as a column and gives 0; its neighbours keep their columns.
    ASSERT_EQ(parse("CREATURE\t4\t7\tword\t9\n"), 1);
    EXPECT_EQ(v(game.creature_stats[4].job_primary), 7);
    EXPECT_EQ(v(game.creature_stats[4].job_others), 0);
    EXPECT_EQ(v(game.creature_stats[4].job_refused), 9);
}

TEST_F(Tables, SectionWordsByPrefixAndCase) {
    struct Case {
        const char* text;
        s32 magic_time;
        u16 primary_job_1;
    } cases[] = {
        {"MAGICAL\t2\t1\t2\t3\t4\t5\t6\t7\t8\t9\t77\n", 77, 0},
        {"MAGI\t2\t1\t2\t3\t4\t5\t6\t7\t8\t9\t66\n", 66, 0},
        {"creature\t1\t55\n", 0, 0},
        {"CREATURES\t1\t55\n", 0, 55},
        {"# CREATURE\t1\t55\n", 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(parse(c.text), 1) << c.text;
        EXPECT_EQ(v(game.magic_stats[2].time), c.magic_time) << c.text;
        EXPECT_EQ(v(game.creature_stats[1].job_primary), c.primary_job_1) << c.text;
    }
}

// The rules on a 16-bit column without bounds (column 15, the hunger value).
TEST_F(Tables, IntegerRules) {
    struct Case {
        const char* cell;
        s16 eats;
    } cases[] = {
        {"120", 120},  {"-45", -45},
        {"+7", 7},     {" 33", 33},
        {"12abc", 12}, {"abc", 0},
        {"--3", 0},    {"70000", static_cast<s16>(70000)}, // truncated to the field's width
    };
    for (const Case& c : cases) {
        SetUp();
        std::string line = "CREATURE\t2";
        for (int col = 1; col < 15; ++col) line += "\t0";
        ASSERT_EQ(parse(line + "\t" + c.cell + "\n"), 1);
        EXPECT_EQ(v(game.creature_stats[2].eats), c.eats) << c.cell;
    }
}

// A base health of 0 would divide health by zero at the first level change, one whose top
// level overflows 16 bits would wrap; a heart health of 0 divides the heart's share: the
// reader bounds them and says so.
TEST_F(Tables, HealthsAreBoundedWhereRead) {
    struct Case {
        const char* cell;
        s16 base_health;
        s32 heart;
        bool reported;
    } cases[] = {
        {"0", 1, 1, true},
        {"-45", 1, 1, true},
        {"1", 1, 1, false},
        {"600", 600, 600, false},
        {"7895", 7895, 7895, false},
        {"7896", 7895, 7896, true},
        {"70000", 7895, 32767, true},
    };
    for (const Case& c : cases) {
        SetUp();
        report_error_reset();
        const std::string text =
            std::string("CREATURE\t2\t0\t0\t0\t0\t") + c.cell + "\nGAME\t58\t" + c.cell + "\n";
        ASSERT_EQ(parse(text), 1) << c.cell;
        EXPECT_EQ(v(game.creature_stats[2].base_health), c.base_health) << c.cell;
        EXPECT_EQ(v(game.heart_max_health), c.heart) << c.cell;
        EXPECT_EQ(object_config_view(5).start_health, c.heart) << c.cell;
        EXPECT_EQ(report_error_count() != 0, c.reported) << c.cell;
    }
    // The top level's health of the largest base still fits.
    EXPECT_LE(creature_value_at_level(CREATURE_BASE_HEALTH_MAX, 9), 32767);
    EXPECT_GT(creature_value_at_level(CREATURE_BASE_HEALTH_MAX + 1, 9), 32767);
}

// A trap's shots are a signed byte: a larger count would wrap to one below -1 and never run out.
TEST_F(Tables, TrapShotsFitTheTrapsByte) {
    ASSERT_EQ(parse("TRAP\t1\t300\t1\t200\t400\nTRAP\t2\t300\t1\t-1\t400\nTRAP\t3\t300\t1\t-9\t400\n"), 1);
    EXPECT_EQ(v(game.workshop_item_stats[1].shots), 127);
    EXPECT_EQ(v(game.workshop_item_stats[2].shots), -1);
    EXPECT_EQ(v(game.workshop_item_stats[3].shots), -1);
}

TEST_F(Tables, TurnSpeedIsStoredInGameAngles) {
    struct Case {
        int degrees;
        u16 stored;
    } cases[] = {{90, 512}, {45, 256}, {1, 5}, {360, 2048}};
    for (const Case& c : cases) {
        std::string line = "CREATURE\t5";
        for (int col = 1; col < 43; ++col) line += "\t0";
        line += "\t" + std::to_string(c.degrees) + "\n";
        ASSERT_EQ(parse(line), 1);
        EXPECT_EQ(v(game.creature_stats[5].turn_rate), c.stored) << c.degrees;
    }
}

// Footprints beyond the largest size class would reach past the 769-entry footprint
// table (above 768) or give a square no route is planned for (719 to 768): the reader
// bounds them to 0..718 and says so.
TEST_F(Tables, FootprintsAreBoundedToTheLargestSizeClass) {
    struct Case {
        int value;
        u16 stored;
        bool reported;
    } cases[] = {{128, 128, false}, {718, 718, false}, {719, 718, true},
                 {768, 718, true},  {900, 718, true},  {-5, 0, true}};
    for (const Case& c : cases) {
        report_error_reset();
        std::string line = "CREATURE\t7";
        for (int col = 1; col < CREATURE_FOOTPRINT_COLUMN; ++col)
            line += col == CREATURE_BASE_HEALTH_COLUMN ? "\t10" : "\t0";
        line += "\t" + std::to_string(c.value) + "\t256\n";
        ASSERT_EQ(parse(line), 1);
        EXPECT_EQ(v(game.creature_stats[7].footprint), c.stored) << c.value;
        EXPECT_EQ(v(game.creature_stats[7].height), 256) << c.value;
        EXPECT_EQ(report_error_count() != 0, c.reported) << c.value;
    }
}

TEST_F(Tables, EveryCreatureColumnHasItsField) {
    // Each column of 1..122 but 107 and 108 is stored, and no two share a byte.
    bool used[sizeof(CreatureStats)] = {};
    for (int col = 1; col <= 122; ++col) {
        const CreatureColumn c = creature_column(col);
        if (col == 107 || col == 108) {
            EXPECT_EQ(c.width, 0) << col;
            continue;
        }
        ASSERT_NE(c.width, 0) << col;
        for (int i = 0; i < c.width; ++i) {
            ASSERT_LT(c.offset + i, static_cast<int>(sizeof(CreatureStats)));
            EXPECT_FALSE(used[c.offset + i]) << "column " << col;
            used[c.offset + i] = true;
        }
    }
    EXPECT_EQ(creature_column(123).width, 0);
    // A few places of the mapping the rules depend on.
    EXPECT_EQ(creature_column(5).offset, offsetof(CreatureStats, base_health));
    EXPECT_EQ(creature_column(110).offset, offsetof(CreatureStats, eye_lens));
    EXPECT_EQ(creature_column(116).offset, offsetof(CreatureStats, WearingShotHealthLoss));
    EXPECT_EQ(creature_column(4).offset, offsetof(CreatureStats, anger_jobs));
}

TEST_F(Tables, ShortRowChangesOnlyItsColumns) {
    game.creature_stats[7].Speed = 99;          // column 24
    game.creature_stats[7].heal_requirement = 1; // column 6
    std::string line = "CREATURE\t7";
    for (int col = 1; col <= 20; ++col) line += "\t" + std::to_string(col);
    ASSERT_EQ(parse(line + "\n"), 1);
    EXPECT_EQ(v(game.creature_stats[7].heal_requirement), 6);
    EXPECT_EQ(v(game.creature_stats[7].sleep_exp_slab_kind), 20);
    EXPECT_EQ(v(game.creature_stats[7].Speed), 99);
}

TEST_F(Tables, LineEndsAndLastLine) {
    // A trailing tab, with or without a carriage return, gives one last column of 0.
    game.room_stats[3].value2 = 9;
    ASSERT_EQ(parse("ROOM\t3\t40\t\r\n"), 1);
    EXPECT_EQ(v(game.room_stats[3].cost), 40);
    EXPECT_EQ(v(game.room_stats[3].value2), 0);
    // The last line needs no line feed; a CR line end adds no column.
    game.room_stats[4].value2 = 9;
    ASSERT_EQ(parse("ROOM\t4\t41\r\nROOM\t5\t42"), 1);
    EXPECT_EQ(v(game.room_stats[4].value2), 9);
    EXPECT_EQ(v(game.room_stats[5].cost), 42);
}

TEST_F(Tables, OtherSections) {
    const std::string text = "INSTANCE\t4\t10\t5\t16\t6\t2\t8\t1\n"
                             "SHOT\t14\t40\t41\t256\t999\n"
                             "TRAP\t2\t400\t2\t3\t200\t700\n"
                             "DOOR\t1\t200\t1\t250\t321\n"
                             "DOOR\t0\t5\t6\t7\t888\n"
                             "HEALTH\t1\t100\nHEALTH\t3\t9\nHEALTH\t7\t9\n"
                             "GAME\t58\t2000\nGAME\t10\t5\nGAME\t75\t5\nGAME\t33\t123\n"
                             "GAME\t1\t400\nGAME\t2\t250\nGAME\t56\t800\n"
                             "BLOCK\t1\t250\nSPELL\t3\t77\n";
    ASSERT_EQ(parse(text), 1);
    const CreatureInstanceInfo& i = creature_instances[4];
    EXPECT_EQ(std::vector<s32>({i.time, i.action_time, i.reset_time, i.possessed_time,
                                i.possessed_action_time, i.possessed_reset_time, i.visibility_turns}),
              std::vector<s32>({10, 5, 16, 6, 2, 8, 1}));
    EXPECT_EQ(shot_kind_info[14].health, 40);
    EXPECT_EQ(shot_kind_info[14].damage, 41);
    EXPECT_EQ(shot_kind_info[14].speed, 256);
    EXPECT_EQ(v(game.workshop_item_stats[2].shots), 3);
    EXPECT_EQ(v(game.workshop_item_stats[2].selling_price), 700);
    EXPECT_EQ(v(game.workshop_item_stats[8].selling_price), 250);
    EXPECT_EQ(v(game.workshop_item_stats[7].manufacture_work), 5);
    EXPECT_EQ(door_kind_info[1].orientation[0].health, 321);
    EXPECT_EQ(door_kind_info[1].orientation[1].health, 321);
    EXPECT_EQ(door_kind_info[0].orientation[0].health, 0); // row 0 has no door kind
    EXPECT_EQ(v(game.starve_interval), 100);
    EXPECT_EQ(v(game.heart_max_health), 2000);
    EXPECT_EQ(object_config_view(5).start_health, 2000);
    EXPECT_EQ(v(game.armageddon_countdown), 123u);
    EXPECT_EQ(v(create_constants.gold_pot_amount), 400);
    EXPECT_EQ(v(create_constants.gold_chest_amount), 250);
    EXPECT_EQ(v(create_constants.gold_pile_amount), 800);
    EXPECT_EQ(v(game.block_health[1]), 250);
    EXPECT_EQ(v(game.spell_durations[3]), 77);
}

TEST_F(Tables, ResearchRowsAppendToEveryPlayer) {
    ASSERT_EQ(parse("RESEARCH_ROOM\t3\t1000\nRESEARCH_MAGIC\t5\t1500\n"), 1);
    for (int p = 0; p < DUNGEONS_COUNT; ++p) {
        const Dungeon& d = game.dungeons[p];
        ASSERT_EQ(v(d.research_count), 2);
        EXPECT_EQ(v(d.research_list[0].kind), 2);
        EXPECT_EQ(v(d.research_list[0].model), 3);
        EXPECT_EQ(v(d.research_list[0].amount), 1000);
        EXPECT_EQ(v(d.research_list[1].kind), 1);
        EXPECT_EQ(v(d.research_list[1].model), 5);
    }
}

TEST_F(Tables, RowsOutsideTheirTablesRefuseTheFile) {
    const char* bad[] = {"CREATURE\t32\t1\n", "CREATURE\t-1\t1\n", "ROOM\t17\t1\n",         "MAGIC\t20\t1\n",
                         "INSTANCE\t48\t1\n", "SHOT\t30\t1\n",     "TRAP\t7\t1\n",          "DOOR\t5\t1\n",
                         "BLOCK\t5\t1\n",     "SPELL\t30\t1\n",    "RESEARCH_ROOM\t17\t1\n"};
    for (const char* b : bad) {
        SetUp();
        // A good row before the bad one is not stored either.
        EXPECT_EQ(parse(std::string("ROOM\t2\t77\n") + b), 0) << b;
        EXPECT_EQ(v(game.room_stats[2].cost), 0) << b;
    }
}

TEST_F(Tables, SizeLimit) {
    std::string text = "ROOM\t2\t77\n";
    text.resize(DATA_TABLES_BUFFER_SIZE - 1, '#');
    EXPECT_EQ(parse(text), 1);
    EXPECT_EQ(v(game.room_stats[2].cost), 77);
    SetUp();
    text.push_back('#');
    EXPECT_EQ(parse(text), 0);
    EXPECT_EQ(v(game.room_stats[2].cost), 0);
}

// Runs f with the host's current directory (drive C) at a fresh folder.
template <class F> void in_folder(const std::string& name, F&& f) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    ::unsetenv("VORLAK_ROOT");
    platform::files_reset();
    f(dir);
    fs::current_path(old);
    platform::files_reset();
    fs::remove_all(dir);
}

TEST_F(Tables, ReadsTheFileOfTheCurrentDirectory) {
    in_folder("vorlak-tables-", [&](const std::filesystem::path& dir) {
        game.room_stats[2].cost = 5;
        EXPECT_EQ(load_data_tables(), 0); // no file
        EXPECT_EQ(v(game.room_stats[2].cost), 5);
        std::filesystem::create_directories(dir / "DATA");
        std::ofstream(dir / "DATA" / "creature.txt") << "ROOM\t2\t66\n";
        EXPECT_EQ(load_data_tables(), 1);
        EXPECT_EQ(v(game.room_stats[2].cost), 66);
        std::ofstream(dir / "DATA" / "creature.txt", std::ios::trunc) << "";
        EXPECT_EQ(load_data_tables(), 0); // empty
        EXPECT_EQ(v(game.room_stats[2].cost), 66);
    });
}

// The built-in file: every kind filled and distinct, playable values, a valid parse.
TEST_F(Tables, BuiltInFile) {
    std::ifstream in(std::string(VORLAK_SOURCE_DIR) + "/data/creature.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_EQ(text.find("\t\t"), std::string::npos);
    EXPECT_EQ(text.find("\t\n"), std::string::npos);
    ASSERT_EQ(parse(text), 1);
    for (int kind = 1; kind <= 30; ++kind) {
        const CreatureStats& s = game.creature_stats[kind];
        EXPECT_GT(v(s.base_health), 0) << kind;
        EXPECT_GT(v(s.Speed), 0) << kind;
        EXPECT_GT(v(s.Strength), 0) << kind;
        EXPECT_NE(v(s.learned_instance[0]), 0) << kind;
        for (int other = 1; other < kind; ++other)
            EXPECT_NE(std::memcmp(&s, &game.creature_stats[other], sizeof s), 0) << kind << " " << other;
    }
    // The strongest kind, the horned one, scores 200 at level 9; every fighting kind scores.
    creature_scores_init();
    EXPECT_EQ(v(game.creature_scores[14][9]), 200);
    for (int kind = 1; kind <= 30; ++kind) EXPECT_GT(v(game.creature_scores[kind][0]), 0) << kind;
    EXPECT_GT(v(game.heart_max_health), 0);
    EXPECT_GT(v(game.gold_constants.gold_pot_amount), 0);
    EXPECT_GT(v(game.gold_per_gold_block), 0);
    EXPECT_GT(v(game.block_health[0]), 0);
    EXPECT_GT(v(game.room_stats[2].cost), 0);
    EXPECT_LE(v(game.dungeons[0].research_count), RESEARCH_ITEMS_MAX);
    EXPECT_GT(v(game.dungeons[0].research_count), 0);
    EXPECT_GT(creature_instances[1].time, 0);
    EXPECT_GT(shot_kind_info[2].speed, 0);
    // Three sizes of creature: the knight, giant and troll 300, the horned one, the dragon
    // and the bile demon 500, the others 128.
    for (int kind : {6, 10, 16}) EXPECT_EQ(v(game.creature_stats[kind].footprint), 300) << kind;
    for (int kind : {14, 17, 22}) EXPECT_EQ(v(game.creature_stats[kind].footprint), 500) << kind;
    EXPECT_EQ(v(game.creature_stats[23].footprint), 128);
}

} // namespace
