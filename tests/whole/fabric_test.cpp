// A raid on a fixture level: heroes come through their gate down a corridor toward the
// keeper's heart; a locked wooden door of the keeper bars the corridor and a boulder trap
// waits behind it. The game program plays the level headless and saves the game as the run
// ends; the saved record shows what happened. The heroes break the door; once it is gone the
// trap sees them and its boulder rolls up the corridor and kills; the rest break the heart.
//
// The same level played through the game's own turn, with the heroes sent down the corridor by
// the test, shows the boulder's roll and the bodies as they happen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/update.h"
#include "game/fabric/door.h"
#include "game/fabric/object.h"
#include "game/fabric/trap.h"
#include "game/navigation/move.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"
#include "tools/mkdata/levels_build.h"

namespace {

namespace fs = std::filesystem;

// The raid's level, played as level 1: the gate in the north, the corridor running south
// between rock to the heart, the door on row 4 and the boulder on row 7 of the drawn map.
const char* const fabric_level = R"(level 1
map
###########
#...,,,...#
#...,G,...#
#####,#####
#####a#####
#####a#####
#####a#####
#....a....#
#....a....#
#..aaaaa..#
#..a000a..#
#..a000a..#
#..a000a..#
#..aaaaa..#
###########
end
door WOOD 0 5 4 locked
trap BOULDER 0 5 7
creature BARBARIAN hero 4 1 3
creature BARBARIAN hero 5 1 3
creature BARBARIAN hero 6 1 3
creature BARBARIAN hero 4 2 3
creature BARBARIAN hero 6 2 3
creature BARBARIAN hero 5 1 3
creature TROLL 0 4 11 4
creature TROLL 0 6 11 4
)";
constexpr s32 FABRIC_COLUMN = 5, FABRIC_DOOR_ROW = 4, FABRIC_TRAP_ROW = 7, FABRIC_HEART_ROW = 11;
// Six barbarians placed by the level by the gate, then the script's party of a tunneller and
// three barbarians through it. Two trolls of the keeper stand by the heart: a boulder crushes
// what it kills (no body is left), the trolls' blows leave bodies.
constexpr s32 FABRIC_HEROES = 10;

// A tunneller and three barbarians, each with 100 gold, sent through gate 1 early on.
const char* const fabric_script =
    R"(REM The raid: a tunneller and three barbarians from the gate for the keeper's heart.
START_MONEY(PLAYER0, 1000)
MAX_CREATURES(PLAYER0, 10)
SET_TIMER(PLAYER0, TIMER0)
CREATE_PARTY(RAIDERS)
ADD_TO_PARTY(RAIDERS, BARBARIAN, 3, 100, ATTACK_DUNGEON_HEART, 0)
ADD_TO_PARTY(RAIDERS, BARBARIAN, 3, 100, ATTACK_DUNGEON_HEART, 0)
ADD_TO_PARTY(RAIDERS, BARBARIAN, 3, 100, ATTACK_DUNGEON_HEART, 0)
IF(PLAYER0, TIMER0, >=, 50)
    ADD_TUNNELLER_PARTY_TO_LEVEL(PLAYER_GOOD, RAIDERS, -1, DUNGEON_HEART, 0, 4, 100)
ENDIF
)";

// The level is drawn 11 slabs wide and 15 high, in the middle of the map.
constexpr s32 FABRIC_ORIGIN_X = (levels_build::SLABS - 11) / 2,
              FABRIC_ORIGIN_Y = (levels_build::SLABS - 15) / 2;

// The raid's level files and script as level 1 into the LEVELS folder; "" or what went wrong.
std::string fabric_write_level(const fs::path& levels) {
    const levels_build::Level level = levels_build::parse_level(fabric_level);
    if (!level.error.empty()) return level.error;
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(levels / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(levels / levels_build::level_file_name(1, "txt"), std::ios::binary) << fabric_script;
    return "";
}

class FabricRaid : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-fabric-" + std::to_string(::getpid()));
        const std::string error = fabric_write_level(whole_test::install_program_or_fail(root_) / "LEVELS");
        if (!error.empty()) {
            std::fprintf(stderr, "fabric level: %s\n", error.c_str());
            std::exit(1);
        }
        const std::string frames =
            std::getenv("VORLAK_FABRIC_FRAMES") ? std::getenv("VORLAK_FABRIC_FRAMES") : "";
        const whole_test::LevelRun run = whole_test::run_level(
            root_, 3000,
            frames.empty() ? "" : "VORLAK_SCREENSHOT_EVERY=50 VORLAK_SCREENSHOTS='" + frames + "'");
        outcome_ = run.outcome;
        reports_ = run.reports;
        saved_ = run.saved;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // The saved record as the game record of this process.
    void SetUp() override {
        ASSERT_EQ(v(saved_.size()), sizeof(Game)) << "the run saved its game as it ended";
        std::memcpy(&game, saved_.data(), sizeof game);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // The middle subtile of a drawn slab.
    static s32 stl_x(s32 col) { return 3 * (FABRIC_ORIGIN_X + col) + 1; }
    static s32 stl_y(s32 row) { return 3 * (FABRIC_ORIGIN_Y + row) + 1; }
    template <class Test> static s32 count_things(u8 thing_class, Test test) {
        s32 n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == thing_class && test(t)) ++n;
        }
        return n;
    }

    static fs::path root_;
    static whole_test::Outcome outcome_;
    static std::string reports_, saved_;
};

fs::path FabricRaid::root_;
whole_test::Outcome FabricRaid::outcome_;
std::string FabricRaid::reports_;
std::string FabricRaid::saved_;

// What holds now and after: the run ends cleanly, saves, and the raid's level is the one drawn.
TEST_F(FabricRaid, TheRaidRunsCleanlyAndSavesItsEnd) {
    EXPECT_EQ(v(outcome_.exit_code), 0);
    EXPECT_EQ(v(outcome_.output), "");
    for (const char* fault :
         {"Illegal trap", "Trap activation", "SERIOUS", "NOT POSSIBLE", "illegal state", "Cannot create"})
        EXPECT_EQ(v(reports_.find(fault)), v(std::string::npos)) << fault << " in:\n" << reports_;
    EXPECT_EQ(v(game.GameTurn), 3000u);
    // The drawn level's door and boulder at its start are checked through the game's own turn
    // below; by the end of the program's run the raid has taken them (next test).
}

// The raid itself: the heroes break the door, the boulder and the keeper's trolls kill some of
// them, and the rest break the keeper's heart; the dungeon falls and the falling ground takes
// the trap with it. The gold the dead carried lies on the floor (their bodies have rotted by
// the end; the game's own turn below sees them).
TEST_F(FabricRaid, TheHeroesBreakTheDoorAndTheHeartAndDieLeavingGold) {
    EXPECT_EQ(v(count_things(TCls_Door, [](const Thing*) { return true; })), 0);
    EXPECT_LT(v(slab_map_entry(FABRIC_ORIGIN_X + FABRIC_COLUMN, FABRIC_ORIGIN_Y + FABRIC_DOOR_ROW)->kind),
              SLAB_KINDS_STATIC);
    EXPECT_EQ(v(game.dungeons[0].heart_thing), 0) << "the heart was broken";
    EXPECT_EQ(find_trap_at(stl_x(FABRIC_COLUMN), stl_y(FABRIC_TRAP_ROW)), nullptr)
        << "the falling dungeon took the trap";
    const s32 heroes =
        count_things(TCls_Creature, [](const Thing* t) { return t->owner == game.hero_player_number; });
    EXPECT_GT(v(heroes), 0);
    EXPECT_LT(v(heroes), FABRIC_HEROES) << "raiders were killed";
    EXPECT_GT(v(count_things(TCls_Object, [](const Thing* t) { return object_is_loose_gold(t) != 0; })), 0);
}

// ---- The same raid through the game's own turn ---------------------------------------------

class FabricRaidTurns : public level_start::LevelOneTest {
  protected:
    FabricRaidTurns() : LevelOneTest("fabricturns", {2026, 12, 17, 14, 0, 0, 0, 0}, 28) {}
    void SetUp() override {
        install();
        if (HasFatalFailure()) return;
        ASSERT_EQ(fabric_write_level("LEVELS"), "");
        start_level();
    }

    static s32 heroes() {
        s32 n = 0;
        for (u32 c = u32(game.thing_class_lists[TngList_Creatures].first); c != 0;
             c = thing_get(c)->next_of_class)
            if (thing_get(c)->owner == game.hero_player_number) ++n;
        return n;
    }
    struct Raid {
        s32 most_heroes = 0, most_bodies = 0;
        // The boulder while it lasts: a heart broken in the raid brings the dungeon down,
        // and the falling ground takes the trap with it.
        bool boulder_fired = false;
        s32 fewest_shots = 127;
    };
    // 3,000 turns; at turns 200 and 1,000 every hero on the map by then is sent to the heart
    // down the corridor with 100 gold on it (those still inside their gate stay there). The
    // most heroes and the most bodies seen at once (bodies rot away in time).
    Raid raid() const {
        Raid seen;
        for (u32 turn = 1; turn <= 3000; ++turn) {
            game_turn_update();
            if (turn == 200 || turn == 1000)
                for (u32 c = u32(game.thing_class_lists[TngList_Creatures].first); c != 0;) {
                    Thing* t = thing_get(c);
                    c = t->next_of_class;
                    if (t->owner != game.hero_player_number) continue;
                    t->gold_carried = 100;
                    creature_move_to_subtile(t, x_, heart_y_, 0);
                }
            if (const Thing* boulder = find_trap_at(x_, trap_y_)) {
                seen.boulder_fired = seen.boulder_fired || boulder->trap_fired != 0;
                seen.fewest_shots = std::min<s32>(seen.fewest_shots, boulder->trap_shots);
            }
            seen.most_heroes = std::max(seen.most_heroes, heroes());
            seen.most_bodies = std::max(seen.most_bodies, count(TCls_DeadCreature, false));
        }
        return seen;
    }
    // Things of the class in use (objects: only loose gold).
    static s32 count(u8 thing_class, bool gold_only) {
        s32 n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == thing_class &&
                (!gold_only || object_is_loose_gold(t)))
                ++n;
        }
        return n;
    }

    const s32 x_ = 3 * (FABRIC_ORIGIN_X + FABRIC_COLUMN) + 1;
    const s32 door_y_ = 3 * (FABRIC_ORIGIN_Y + FABRIC_DOOR_ROW) + 1;
    const s32 trap_y_ = 3 * (FABRIC_ORIGIN_Y + FABRIC_TRAP_ROW) + 1;
    const s32 heart_y_ = 3 * (FABRIC_ORIGIN_Y + FABRIC_HEART_ROW) + 1;
};

TEST_F(FabricRaidTurns, HeroesSentDownTheCorridorBreakTheDoorAndTheBoulderKillsLeavingBodiesAndGold) {
    const Thing* door = find_door_at(x_, door_y_);
    ASSERT_NE(door, nullptr) << "the level's door line made a door";
    EXPECT_EQ(v(door->model), 1);
    EXPECT_EQ(v(door->door_locked), 1);
    EXPECT_EQ(v(door->door_orientation), 0);
    s32 keyholes = 0;
    for (u16 n = mapwho_first_thing(x_, door_y_); n != 0; n = thing_get(n)->next_on_subtile)
        keyholes += thing_get(n)->thing_class == TCls_Object && thing_get(n)->model == 44;
    EXPECT_EQ(v(keyholes), 1) << "the locked door shows its lock";
    const Thing* boulder = find_trap_at(x_, trap_y_);
    ASSERT_NE(boulder, nullptr) << "the level's trap line made a trap";
    const s8 shots = boulder->trap_shots;
    EXPECT_GT(v(shots), 0);
    const Raid seen = raid();
    EXPECT_EQ(v(seen.most_heroes), FABRIC_HEROES);
    EXPECT_EQ(find_door_at(x_, door_y_), nullptr) << "the heroes broke the door";
    EXPECT_TRUE(seen.boulder_fired) << "the boulder rolled";
    EXPECT_LT(seen.fewest_shots, shots);
    EXPECT_LT(v(heroes()), seen.most_heroes) << "and killed";
    // The dead lay as bodies, and the gold they carried lies on the floor.
    EXPECT_GT(v(seen.most_bodies), 0);
    EXPECT_GT(v(count(TCls_Object, true)), 0);
}

} // namespace
