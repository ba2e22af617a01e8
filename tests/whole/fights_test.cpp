// Fights on level 2: the scouts of its script meet the keeper's creatures at the heart. The
// game program plays the level headless for 4,000 turns, twice, ending cleanly with the same
// reports each time and none of a fight's books going wrong; the same level played through
// the game's own turn shows the fights themselves: melee blows and ranged shots, attacker
// slots taken and released as creatures fall, and two plays that end in the same world.
//
// Level 2 as it is drawn keeps the keeper's creatures behind earth that nobody digs yet, so
// the runs here take a copy of its script that sends the scouts to the keeper's heart early
// (the level's own gate and timer otherwise).
#include "game/core/packet.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Level 2's script with the first scouts sent to the keeper's heart at turn 300.
std::string fights_script(std::string script) {
    const std::string gate = "ADD_PARTY_TO_LEVEL(PLAYER_GOOD, SCOUTS, -1, 1)";
    const std::string timer = "IF(PLAYER0, TIMER0, >=, 3000)";
    const size_t g = script.find(gate), t = script.find(timer);
    if (g == std::string::npos || t == std::string::npos) return "";
    script.replace(g, gate.size(), "ADD_PARTY_TO_LEVEL(PLAYER_GOOD, SCOUTS, PLAYER0, 1)");
    script.replace(script.find(timer), timer.size(), "IF(PLAYER0, TIMER0, >=, 300)");
    return script;
}

// What a play of the level showed.
struct FightsSeen {
    bool melee_slot = false, ranged_slot = false, waiting = false;
    bool melee_blow = false, missile = false, shot_flew = false;
    s32 slots_taken = 0, slots_released = 0;
    bool hurt = false, fell = false;
    std::vector<u8> record;
};

class FightsOnLevelTwo : public level_start::LevelOneTest {
  protected:
    FightsOnLevelTwo() : LevelOneTest("fights", {2026, 12, 17, 4, 10, 0, 0, 0}, 20) {}
    void SetUp() override {
        install("level02");
        if (HasFatalFailure()) return;
        const std::string script = fights_script(whole_test::read_file("LEVELS/map00002.txt"));
        ASSERT_FALSE(script.empty());
        std::ofstream("LEVELS/map00002.txt", std::ios::binary) << script;
        level_ = 2;
    }

    FightsSeen play(u32 turns) {
        start_level();
        FightsSeen seen;
        std::vector<s32> slots(THINGS_COUNT, 0);
        s32 keepers = 0;
        for (u32 turn = 0; turn < turns; ++turn) {
            // The keeper lets hurt creatures flee: the packet action of its flee tendency.
            if (turn == 1) packet_set_action(local_packet(), 55, 2, 0);
            game_turn_update();
            if (game.thing_class_lists[TngList_Shots].count > 0) seen.shot_flew = true;
            if (game.dungeons[0].worker_count > keepers) keepers = game.dungeons[0].worker_count;
            for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;) {
                Thing* t = thing_get(n);
                n = t->next_of_class;
                const CreatureControl* c = creature_control_get(t->control_number);
                seen.melee_slot |= (c->combat_role & CombR_MELEE) != 0;
                seen.ranged_slot |= (c->combat_role & CombR_RANGED) != 0;
                seen.waiting |= (c->combat_role & CombR_WAITING) != 0;
                seen.melee_blow |=
                    c->instance_id == CrInst_MELEE_STRIKE_A || c->instance_id == CrInst_MELEE_STRIKE_B;
                seen.missile |= c->instance_id == CrInst_FIRE_MISSILE;
                seen.hurt |= t->health < s32(c->max_health);
                const s32 held = c->melee_attacker_count + c->ranged_attacker_count;
                if (held > slots[t->index]) seen.slots_taken += held - slots[t->index];
                if (held < slots[t->index]) seen.slots_released += slots[t->index] - held;
                slots[t->index] = held;
            }
        }
        seen.fell = game.dungeons[0].worker_count < keepers;
        seen.record.assign(reinterpret_cast<const u8*>(&game),
                           reinterpret_cast<const u8*>(&game) + sizeof game);
        game_record_clear_local(seen.record.data());
        return seen;
    }
};

TEST_F(FightsOnLevelTwo, ScoutsAndKeepersFightTakeAndReleaseSlotsAlikeTwice) {
    const FightsSeen first = play(4000);
    EXPECT_TRUE(first.melee_slot);
    EXPECT_TRUE(first.ranged_slot);
    EXPECT_TRUE(first.melee_blow);
    EXPECT_TRUE(first.missile);
    EXPECT_TRUE(first.shot_flew);
    EXPECT_GT(v(first.slots_taken), 0);
    EXPECT_GT(v(first.slots_released), 0);
    EXPECT_TRUE(first.hurt);
    EXPECT_TRUE(first.fell) << "a keeper's creature fell and gave its slots up";
    // No flight is asserted here: the keeper's workers fall in two blows without passing below
    // their flee threshold, and nothing lets the heroes flee. Flights are tested on a fixture.
    const FightsSeen second = play(4000);
    size_t at = 0;
    while (at < first.record.size() && first.record[at] == second.record[at]) ++at;
    EXPECT_EQ(at, v(first.record.size()))
        << "two plays of the level gave different worlds, first at byte " << at;
}

// ---- The game program ---------------------------------------------------------------------

// The built data set with level 2 in the place of level 1 (the game starts level 1), and
// the script that sends the scouts to the heart.
class FightsProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-fights-" + std::to_string(::getpid()));
        const fs::path levels = whole_test::install_program_or_fail(root_) / "LEVELS";
        for (const auto& e : fs::directory_iterator(levels)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("MAP00002.", 0) == 0 || name.rfind("map00002.", 0) == 0)
                fs::copy_file(e.path(), levels / (name.substr(0, 7) + "1" + name.substr(8)),
                              fs::copy_options::overwrite_existing);
        }
        std::ofstream(levels / "map00001.txt", std::ios::binary)
            << fights_script(whole_test::read_file(levels / "map00002.txt"));
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    struct Run {
        whole_test::Outcome outcome;
        std::string reports;
    };
    // 4,000 turns at up to 1,000 a second (the frames shown follow the machine's speed, the
    // turns do not).
    static Run run(const std::string& name) {
        const fs::path reports = root_ / ("reports-" + name + ".txt");
        Run r;
        r.outcome = whole_test::run_program(
            root_, "VORLAK_TURNS=4000 VORLAK_REPORTS='" + reports.string() + "'", "-nointro -fps 1000");
        r.reports = whole_test::read_file(reports);
        return r;
    }

    static fs::path root_;
};

fs::path FightsProgram::root_;

TEST_F(FightsProgram, FourThousandTurnsOfLevelTwoRunCleanlyAndAlikeTwice) {
    const Run first = run("a");
    EXPECT_EQ(v(first.outcome.exit_code), 0);
    EXPECT_EQ(v(first.outcome.output), "");
    // The fights keep their books: no slot or count goes wrong, no creature is left in a bad state.
    for (const char* fault : {"SERIOUS", "INCORRECT", "NOT POSSIBLE", "COMBAT ALREADY", "to be removed",
                              "illegal state", "NO VALID FIGHT STATE", "NO CONTROL STRUCTURE"})
        EXPECT_EQ(v(first.reports.find(fault)), v(std::string::npos)) << fault << " in:\n" << first.reports;
    const Run second = run("b");
    EXPECT_EQ(v(second.outcome.exit_code), 0);
    EXPECT_EQ(v(second.outcome.output), "");
    EXPECT_EQ(v(first.reports), v(second.reports));
}

} // namespace
