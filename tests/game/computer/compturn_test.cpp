// The computer player's records: the type table, the set-up, the assistance choice, the
// restore after a load and the turn driver's cadence.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "game/computer/compcheck.h"
#include "game/computer/compevent.h"
#include "game/computer/compproc.h"
#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/computer/gameaction.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "tests/packed_value.h"
#include "game/interface/frontnet.h"
#include "tests/game/core/level_start.h"

namespace {

// Checks how a computer player's record is filled from its type, kept over a load, and driven from
// turn to turn. Set-up copies the type's globals, processes, checks and reactions into the record,
// and the driver later reads those copies. The level start and restore code decide which type a
// player gets or keeps. Most tests zero the global game, join players by hand and then set them
// up, while the last one starts a real level and reads the records it leaves.
class ComputerTurnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        report_error_reset();
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // Player p in the game, of kind 1, with the given extra player flags.
    static void join(s32 p, u8 extra_flags = 0) {
        Player* player = player_get(static_cast<u32>(p));
        player->player_flags = static_cast<u8>(PLF_IN_USE | extra_flags);
        player->player_kind = 1;
        player->player_number = static_cast<u8>(p);
    }

    // A record that does nothing on its own: no reactions, every check and process off.
    static ComputerPlayer* idle(s32 p, s32 type) {
        computer_player_setup(p, type);
        ComputerPlayer* comp = computer_player_get(p);
        // Zeroed reactions have no name, which is also how the end of the reaction list is marked.
        std::memset(comp->events, 0, sizeof comp->events);
        for (ComputerCheck& c : comp->checks) c.flags |= CCF_OFF;
        for (ComputerProcess& pr : comp->processes) pr.flags |= CPF_OFF;
        return comp;
    }

    // Only the latest report can be read back, so the count must also have risen since the caller
    // noted it. Otherwise a text left from an earlier step would pass.
    static u32 reports_of(const char* text, u32 before_count) {
        const char* last = report_error_last();
        return report_error_count() > before_count && last != nullptr && std::strstr(last, text) != nullptr;
    }
};

// ---- The type table ----------------------------------------------------------------------

struct TypeGlobals {
    s32 type;
    const char* name;
    s32 dig_job_percent, enabled;
    u32 task_interval;
    s32 room_build_limit;
    u32 first_turn;
    s32 route_test;
};

constexpr TypeGlobals kTypeGlobals[] = {
    {0, "Build and defend Computer", 60, 1, 1, 1, 100, 1},  {1, "Build and defend Computer", 70, 1, 8, 1, 100, 1},
    {2, "Build and defend Computer", 90, 1, 10, 1, 100, 1}, {3, "Build and defend Computer", 70, 1, 10, 1, 100, 1},
    {4, "Build and defend Computer", 70, 1, 6, 1, 100, 1},  {5, "Build and defend Computer", 85, 1, 10, 1, 500, 1},
    {6, "Computer Assist", 95, 1, 1, 1, 100, 1},            {7, "Computer Assist", 45, 1, 1, 1, 100, 1},
    {8, "Computer Assist", 50, 1, 1, 1, 100, 1},            {9, "Computer Assist", 95, 1, 1, 1, 100, 1},
    {10, "Build and defend Computer", 90, 1, 6, 1, 200, 1}, {11, "Build and defend Computer", 60, 1, 1, 1, 100, 1},
    {12, "Build and defend Computer", 60, 1, 1, 1, 1, 1},
};

TEST_F(ComputerTurnTest, SetUpCopiesTheGlobalsOfEveryType) {
    for (const TypeGlobals& c : kTypeGlobals) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        EXPECT_STREQ(computer_types[c.type].name, c.name);
        // The same record is set up for one type after another without clearing, so each set-up
        // must replace whatever the previous type left.
        computer_player_setup(2, c.type);
        const ComputerPlayer& r = game.computer_players[2];
        EXPECT_EQ(v(r.computer_type), v(c.type));
        EXPECT_EQ(v(r.dig_job_percent), v(c.dig_job_percent));
        EXPECT_EQ(v(r.enabled), v(c.enabled));
        EXPECT_EQ(v(r.task_interval), v(c.task_interval));
        EXPECT_EQ(v(r.room_build_limit), v(c.room_build_limit));
        EXPECT_EQ(v(r.first_turn), v(c.first_turn));
        EXPECT_EQ(v(r.route_test), v(c.route_test));
        EXPECT_EQ(v(r.dungeon), 2);
        EXPECT_EQ(v(r.process_state), CPS_CHOOSING);
        EXPECT_EQ(v(r.dig_steps), 1);
        EXPECT_EQ(v(r.wait_reload), 0);
        EXPECT_EQ(v(r.wait_countdown), 0);
        // No process is current after a set-up. The state is choosing, so the first pick is left
        // to the driver.
        EXPECT_EQ(v(r.current_process), COMPUTER_NO_PROCESS);
        // The player's own entry gets the lowest value an int can hold, below whatever hate a real
        // opponent can gather. The others start at 0. Player 2 is the one set up here, so entry 2
        // is its own.
        for (int o = 0; o < COMPUTER_OPPONENTS_COUNT; ++o)
            EXPECT_EQ(v(r.opponents[o].hate), v(o == 2 ? INT_MIN : 0)) << "opponent " << o;
    }
}

// The numbers are indexes into computer_processes, in the order in which the type lists them.
struct TypeProcesses {
    s32 type;
    std::vector<s32> rows;
};

// A row may stand in a list more than once: type 9 has row 21 twice and type 12 has row 20 four
// times. Each mention takes a slot of its own, so the copies can run separately.
const TypeProcesses kTypeProcesses[] = {
    {0, {8, 11, 14, 18, 10, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4}},
    {1, {8, 11, 10, 14, 15, 9, 13, 12, 19, 21, 2, 3, 7, 6, 5, 4, 24}},
    {2, {8, 11, 18, 10, 14, 9, 13, 12, 22, 2, 3, 7, 6, 5}},
    {3, {16, 17, 0, 14, 18, 24}},
    {4, {16, 17, 14, 18, 1, 24}},
    {5, {16, 17, 14, 18, 1, 24, 21}},
    {6, {8, 11, 14, 18, 10, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4}},
    {7, {8, 11, 10, 18, 14, 9, 13, 12, 2, 3, 7, 6, 5, 4}},
    {8, {8, 11, 10, 9, 13, 12, 14, 2, 3, 7, 6, 5, 4}},
    {9, {21, 24, 23, 21}},
    {10, {8, 11, 14, 18, 10, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4}},
    {11, {8, 11, 10, 14, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4}},
    {12, {20, 20, 20, 20}},
};

// The slots hold copies of the type's rows in list order, each naming its source, and the
// slot after the last one ends the list.
TEST_F(ComputerTurnTest, ProcessSlotsAreTheTypesRowsInOrder) {
    // Going from type 1 with 17 rows to type 2 with 14 is the telling step. Slot 14 held a copy of
    // row 5, and it must now be the list's end with its source cleared.
    for (const TypeProcesses& c : kTypeProcesses) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        computer_player_setup(1, c.type);
        const ComputerPlayer& r = game.computer_players[1];
        for (size_t slot = 0; slot < c.rows.size(); ++slot) {
            const ComputerProcess& copy = r.processes[slot];
            const ComputerProcess& row = computer_processes[c.rows[slot]];
            // The source is the row number plus 1, so 0 can stand for a slot that copies no row.
            EXPECT_EQ(v(copy.source), v(c.rows[slot] + 1)) << "slot " << slot;
            EXPECT_EQ(v(copy.name), v(row.name)) << "slot " << slot;
            EXPECT_EQ(v(copy.priority), v(row.priority)) << "slot " << slot;
            EXPECT_EQ(v(copy.setup_routine), v(row.setup_routine)) << "slot " << slot;
            EXPECT_EQ(v(copy.flags & CPF_LIST_END), 0) << "slot " << slot;
        }
        // For type 12 this is slot 4, the first after its four copies. Code that walks the slots
        // relies on this flag to stop.
        EXPECT_EQ(v(r.processes[c.rows.size()].flags & CPF_LIST_END), CPF_LIST_END);
        EXPECT_EQ(v(r.processes[c.rows.size()].source), 0);
    }
}

// A room builder's neighbour kind becomes its place in the build order (7, 2, 14, 13, 3, 6,
// 8, 9, 4, 10, 5, 11, 12, 15, 16, 1, 7, 17); the table's rows keep their kinds; other rows
// keep their parameters.
TEST_F(ComputerTurnTest, RoomBuildersTakeTheirNeighboursBuildOrderPosition) {
    // Row 10, for example, names neighbour kind 14. That kind is third in the build order, so the
    // copy's params[3] becomes 2 while the table keeps 14.
    struct Case {
        s32 row, neighbour_kind, position;
    };
    const Case cases[] = {
        {8, 7, 0},  {11, 7, 0}, {10, 14, 2}, {9, 2, 1},  {13, 3, 4}, {12, 14, 2}, {2, 14, 2},
        {3, 4, 8},  {7, 6, 5},  {6, 5, 10},  {5, 8, 6},  {4, 4, 8},  {16, 7, 0},  {17, 7, 0},
    };
    computer_player_setup(0, 0);
    computer_player_setup(3, 0);
    // Type 3 is needed because type 0 does not list rows 16 and 17.
    computer_player_setup(4, 3); // rows 16 and 17
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        // Set-up must convert the copy and not the shared row. If the row were changed, the next
        // player's set-up would convert an already converted value.
        EXPECT_EQ(v(computer_processes[c.row].params[3]), v(c.neighbour_kind));
        bool found = false;
        // The row is looked for in all three records, and each copy found is checked, so a row
        // listed by both type 0 players is compared twice.
        for (s32 p : {0, 3, 4}) {
            for (const ComputerProcess& copy : game.computer_players[p].processes) {
                if (copy.source != c.row + 1) continue;
                EXPECT_EQ(v(copy.params[3]), v(c.position)) << "player " << p;
                EXPECT_EQ(v(copy.params[2]), v(computer_processes[c.row].params[2])) << "player " << p;
                found = true;
            }
        }
        // Without this, a row that none of the players had copied would pass with nothing
        // compared.
        EXPECT_TRUE(found);
    }
    // Two players of one type hold the same copies.
    EXPECT_EQ(v(std::memcmp(game.computer_players[0].processes, game.computer_players[3].processes,
                          sizeof game.computer_players[0].processes)),
              0);
    // DIG TO AN ENTRANCE (row 14) and DIG TO CLOSE GOLD (row 18) keep their parameters.
    for (const ComputerProcess& copy : game.computer_players[0].processes) {
        // These two rows do not build rooms, so their params are not neighbour kinds and must be
        // copied byte for byte.
        if (copy.source != 14 + 1 && copy.source != 18 + 1) continue;
        EXPECT_EQ(v(std::memcmp(copy.params, computer_processes[copy.source - 1].params, sizeof copy.params)), 0);
    }
}

struct TypeLists {
    s32 type;
    std::vector<u32> checks;
    std::vector<u32> events;
};

// EVN_HEART_UNDER_ATTACK stands in the list twice, as two separate reactions. The copies must keep
// both, in these places.
const std::vector<u32> kStandardEvents = {
    EVN_HEART_UNDER_ATTACK, EVN_DUNGEON_BREACH, EVN_ROOM_ATTACK, EVN_HEART_UNDER_ATTACK,
    EVN_TREASURE_ROOM_FULL, EVN_LIVING_SPACE_FULL, EVN_FIGHT, EVN_FIGHT_TEST,
    EVN_CHECK_FIGHTERS, EVN_MAGIC_FOE, EVN_CHECK_ROOMS_FULL};

// Covers five of the types, with lists from one reaction to eleven and from three checks to
// fourteen.
const TypeLists kTypeLists[] = {
    {0,
     {CKN_COMPUTER_CHECK_HATES, CKN_MOVE_CREATURE_TO_BEST_ROOM, CKN_MOVE_CREATURE_TO_TRAINING,
      CKN_CHECK_FOR_ENOUGH_IMPS, CKN_CHECK_TO_PRETTY, CKN_CHECK_FOR_QUICK_ATTACK, CKN_CHECK_FOR_SPEED_UP,
      CKN_CHECK_FOR_SLAP_IMP, CKN_CHECK_FOR_ENEMY_ENTRANCES, CKN_CHECK_AVAILIABLE_DOOR,
      CKN_CHECK_FOR_NEUTRAL_PLACES, CKN_CHECK_AVAILIABLE_TRAP, CKN_CHECK_EXPAND_ROOM, CKN_CHECK_MONEY},
     {EVN_DUNGEON_BREACH, EVN_ROOM_ATTACK, EVN_HEART_UNDER_ATTACK, EVN_TREASURE_ROOM_FULL, EVN_LIVING_SPACE_FULL,
      EVN_FIGHT, EVN_FIGHT_TEST, EVN_CHECK_FIGHTERS, EVN_MAGIC_FOE, EVN_CHECK_ROOMS_FULL}},
    {7,
     {CKN_COMPUTER_CHECK_HATES, CKN_MOVE_CREATURE_TO_BEST_ROOM_TYPE7, CKN_CHECK_FOR_ENOUGH_IMPS, CKN_CHECK_TO_PRETTY,
      CKN_CHECK_FOR_SPEED_UP, CKN_CHECK_FOR_SLAP_IMP, CKN_CHECK_AVAILIABLE_DOOR, CKN_CHECK_FOR_NEUTRAL_PLACES,
      CKN_CHECK_AVAILIABLE_TRAP, CKN_CHECK_EXPAND_ROOM, CKN_CHECK_MONEY},
     kStandardEvents},
    {8,
     {CKN_CHECK_AVAILIABLE_TRAP, CKN_CHECK_AVAILIABLE_DOOR, CKN_CHECK_EXPAND_ROOM},
     {EVN_HEART_UNDER_ATTACK, EVN_TREASURE_ROOM_FULL, EVN_LIVING_SPACE_FULL}},
    {9,
     {CKN_MOVE_CREATURE_TO_BEST_ROOM, CKN_MOVE_CREATURE_TO_TRAINING, CKN_CHECK_FOR_ENOUGH_IMPS,
      CKN_CHECK_FOR_SPEED_UP, CKN_CHECK_FOR_SLAP_IMP, CKN_CHECK_AVAILIABLE_TRAP},
     {EVN_HEART_UNDER_ATTACK, EVN_DUNGEON_BREACH, EVN_HEART_UNDER_ATTACK, EVN_ROOM_ATTACK, EVN_TREASURE_ROOM_FULL,
      EVN_LIVING_SPACE_FULL, EVN_FIGHT, EVN_FIGHT_TEST, EVN_CHECK_FIGHTERS, EVN_MAGIC_FOE, EVN_CHECK_ROOMS_FULL}},
    {12, {CKN_CHECK_FOR_ENOUGH_IMPS, CKN_CHECK_FOR_SPEED_UP, CKN_CHECK_FOR_SLAP_IMP}, {EVN_MAGIC_FOE}},
};

// The checks and reactions are copied in list order; the check after the last is flagged as
// the end and the reaction after the last has no name.
TEST_F(ComputerTurnTest, ChecksAndReactionsAreCopiedInListOrder) {
    for (const TypeLists& c : kTypeLists) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        computer_player_setup(0, c.type);
        const ComputerPlayer& r = game.computer_players[0];
        for (size_t i = 0; i < c.checks.size(); ++i) {
            EXPECT_EQ(v(r.checks[i].name), v(c.checks[i])) << "check " << i;
            // Zero means that the check is neither switched off nor marked as the list's end, so
            // it can run from the start.
            EXPECT_EQ(v(r.checks[i].flags), 0u) << "check " << i;
        }
        EXPECT_EQ(v(r.checks[c.checks.size()].flags & CCF_LIST_END), CCF_LIST_END);
        EXPECT_EQ(v(r.checks[c.checks.size()].name), 0u);
        for (size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(v(r.events[i].name), v(c.events[i])) << "event " << i;
        // A list that fills the whole array leaves no slot for an end mark, and reading one past
        // it would be out of bounds.
        if (c.events.size() < COMPUTER_EVENTS_MAX) {
            EXPECT_EQ(v(r.events[c.events.size()].name), 0u);
        }
    }
    // Type 7 uses an id of its own whose text ends in a lower-case m. The comparison is
    // case-sensitive, so the two best-room checks stay distinct.
    EXPECT_STREQ(computer_check_name(CKN_MOVE_CREATURE_TO_BEST_ROOM_TYPE7), "MOVE CREATURE TO BEST ROOm");
    EXPECT_STREQ(computer_event_name(EVN_CHECK_ROOMS_FULL), "EVENT CHECK ROOMS FULL");
    // Ids outside the name table give null, both just past the end and at the largest value, so a
    // caller must test the result before printing it.
    EXPECT_EQ(v(computer_check_name(CKN_COUNT)), nullptr);
    EXPECT_EQ(v(computer_event_name(0xFFFFFFFFu)), nullptr);
}

// Values that differ between the types, as the level script and the runners read them.
TEST_F(ComputerTurnTest, CheckAndReactionValuesFollowTheirType) {
    struct Case {
        s32 type;
        u32 name;
        s32 interval, p1, p2, p3, last;
    };
    // The starting last-run turns go from -250 to 112000, so the copy has to keep both the sign
    // and more than 16 bits.
    const Case checks[] = {
        {0, CKN_COMPUTER_CHECK_HATES, 400, 8000, 0, 0, 1600},
        {0, CKN_CHECK_FOR_QUICK_ATTACK, 690, 90, 3000, 7, 9500},
        {0, CKN_CHECK_FOR_SLAP_IMP, 250, 75, 0, 0, -250},
        {0, CKN_CHECK_MONEY, 100, 500, -1000, 0, 0},
        {1, CKN_CHECK_FOR_QUICK_ATTACK, 390, 60, 1, 0, 0},
        {1, CKN_CHECK_FOR_SLAP_IMP, 250, 95, 0, 0, 0},
        {2, CKN_CHECK_EXPAND_ROOM, 101010, 0, 0, 0, 0},
        {2, CKN_CHECK_FOR_QUICK_ATTACK, 390, 90, 1, 14, 112000},
        {4, CKN_CHECK_FOR_NEUTRAL_PLACES, 1780, 0, 0, 0, 15000},
        {6, CKN_CHECK_FOR_ENOUGH_IMPS, 200, 13, 2, 0, 0},
        {10, CKN_MOVE_CREATURE_TO_BEST_ROOM, 270, 70, 0, 0, 0},
        {12, CKN_CHECK_FOR_SLAP_IMP, 21, 100, 0, 0, -250},
    };
    for (const Case& c : checks) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " " + computer_check_name(c.name));
        computer_player_setup(0, c.type);
        const ComputerCheck* found = nullptr;
        // Looks the check up by name, since its slot differs from type to type.
        for (const ComputerCheck& k : game.computer_players[0].checks)
            if (k.name == c.name) found = &k;
        // Stops here when the check is missing, as the lines below read through the pointer.
        ASSERT_NE(v(found), nullptr);
        EXPECT_EQ(v(found->interval), v(c.interval));
        EXPECT_EQ(v(found->params[0]), v(c.p1));
        EXPECT_EQ(v(found->params[1]), v(c.p2));
        EXPECT_EQ(v(found->params[2]), v(c.p3));
        EXPECT_EQ(v(found->last_run_turn), v(c.last));
    }
    computer_player_setup(0, 5);
    computer_player_setup(1, 11);
    EXPECT_EQ(v(game.computer_players[0].events[6].name), EVN_FIGHT);
    EXPECT_EQ(v(game.computer_players[0].events[6].params[0]), 25);
    EXPECT_EQ(v(game.computer_players[1].events[2].name), EVN_ROOM_ATTACK);
    EXPECT_EQ(v(game.computer_players[1].events[2].params[1]), 3);
    const ComputerEvent& treasure = game.computer_players[1].events[4];
    EXPECT_EQ(v(treasure.event_kind), 11);
    EXPECT_EQ(v(treasure.test_value), 1195);
    // Reactions name their process as row number plus 1, just as a slot's source does, so this one
    // points to row 8.
    EXPECT_EQ(v(treasure.process), v(8 + 1));
    EXPECT_EQ(v(treasure.event_routine), CER_ROOM_FULL);
    const ComputerEvent& magic = game.computer_players[1].events[9];
    EXPECT_EQ(v(magic.reaction_kind), 2);
    EXPECT_EQ(v(magic.test_value), 100);
    EXPECT_EQ(v(magic.periodic_routine), CER_MAGIC_FOE);
}

// A refused set-up must fail before it writes anything. A half-filled record would mix two types.
TEST_F(ComputerTurnTest, SetUpRefusesATypeOrPlayerOutsideTheTable) {
    computer_player_setup(1, 4);
    // A full copy taken after a good set-up. Comparing all its bytes at the end shows that none of
    // the refused calls changed player 1.
    const ComputerPlayer before = game.computer_players[1];
    // The table holds types 0 to 12, so these are one below it, one above it and one far outside.
    for (s32 type : {-1, 13, 1000}) {
        const u32 reports = report_error_count();
        computer_player_setup(1, type);
        EXPECT_EQ(v(report_error_count()), v(reports + 1)) << type;
    }
    computer_player_setup(5, 0);
    computer_player_setup(-1, 0);
    EXPECT_EQ(v(std::memcmp(&before, &game.computer_players[1], sizeof before)), 0);
}

// Setting a player up again hands the tasks of its old chain back to the pool.
TEST_F(ComputerTurnTest, SetUpAgainFreesTheOldTasks) {
    join(1, PLF_LEFT_GAME);
    computer_player_setup(1, 0);
    ComputerPlayer* comp = computer_player_get(1);
    ComputerTask* first = computer_task_new(comp, 0);
    ComputerTask* second = computer_task_new(comp, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Confirms that there is a chain to lose, so the zero expected after the second set-up means
    // something.
    ASSERT_NE(v(comp->task_chain_head), 0);
    computer_player_setup(1, 3);
    EXPECT_EQ(v(comp->task_chain_head), 0);
    EXPECT_EQ(v(first->flags & CTF_IN_USE), 0);
    EXPECT_EQ(v(second->flags & CTF_IN_USE), 0);
    EXPECT_EQ(v(comp->computer_type), 3);
}

// ---- The assistance choice ---------------------------------------------------------------

TEST_F(ComputerTurnTest, AssistChoiceOneToFourGivesTypesSixToNine) {
    struct Case {
        s32 choice, result, type;
    };
    const Case cases[] = {{1, 1, 6}, {2, 1, 7}, {3, 1, 8}, {4, 1, 9}, {0, 0, 3}, {5, 0, 3}, {-1, 0, 3}, {255, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice));
        // Type 3 is outside the range a choice can give, so a record still of type 3 shows that
        // the choice was refused.
        computer_player_setup(2, 3);
        // A marker value. An accepted choice sets the whole record up again and clears it to 0,
        // while a refused one leaves the 77.
        game.computer_players[2].wait_countdown = 77;
        EXPECT_EQ(v(computer_player_set_assist_type(2, c.choice)), v(c.result));
        EXPECT_EQ(v(game.computer_players[2].computer_type), v(c.type));
        EXPECT_EQ(v(game.computer_players[2].wait_countdown), v(c.result ? 0 : 77));
    }
    EXPECT_EQ(v(computer_player_set_assist_type(5, 1)), 0);
}

// ---- Level start and restore -------------------------------------------------------------

// Every player of kind 1 in the game gets type 7; a computer-controlled player keeps a type
// that attacks, and one set up with a type without an attack process gets type 0.
TEST_F(ComputerTurnTest, InitGivesTypeSevenAndKeepsOpponentsAttacking) {
    join(0);
    join(1, PLF_LEFT_GAME);
    computer_player_setup(1, 0);
    join(2, PLF_LEFT_GAME);
    // The process list of type 8 has neither row 23 nor row 24, the two rows that count as attacks
    // here, so init must replace the type.
    computer_player_setup(2, 8); // no attack process
    join(3, PLF_LEFT_GAME);
    computer_player_setup(3, 11);
    // The kind alone is set, without PLF_IN_USE, so init has to test both before it sets a player
    // up.
    game.players[4].player_kind = 1; // not in the game
    // A stray record that belongs to no chain. Releasing the players' chains would miss it, so
    // init must clear the pool itself.
    game.computer_tasks[5].flags = CTF_IN_USE;
    computer_players_init();
    EXPECT_EQ(v(game.computer_players[0].computer_type), 7);
    EXPECT_EQ(v(game.computer_players[1].computer_type), 0);
    EXPECT_EQ(v(game.computer_players[2].computer_type), 0);
    EXPECT_EQ(v(game.computer_players[3].computer_type), 11);
    EXPECT_EQ(v(game.computer_players[4].computer_type), 0);
    // A type of 0 could also come from a set-up with type 0. The state tells them apart, because
    // set-up would leave CPS_CHOOSING here.
    EXPECT_EQ(v(game.computer_players[4].process_state), 0); // never set up
    EXPECT_EQ(v(game.computer_tasks[5].flags), 0);
    bool attacks = false;
    // The sources are the row numbers plus 1. One match in any slot is enough, so the results are
    // gathered with or.
    for (const ComputerProcess& p : game.computer_players[1].processes)
        attacks |= p.source == 23 + 1 || p.source == 24 + 1;
    EXPECT_TRUE(attacks);
}

// After a load the running process goes on from its slot with its counters, reactions keep
// their last-run turns, and the routine words are bound again from the type.
TEST_F(ComputerTurnTest, RestoreKeepsStateAndBindsRoutinesAgain) {
    join(0, PLF_LEFT_GAME);
    computer_player_setup(0, 0);
    ComputerPlayer& r = game.computer_players[0];
    r.process_state = CPS_RUNNING;
    r.current_process = 8;
    r.processes[8].counter = 3;
    r.processes[8].start_turn = 1234;
    r.events[3].last_run_turn = 4321;
    // Differs from the type's own value, as a level script might leave it. Restore must keep it
    // and not copy the check afresh.
    r.checks[2].params[1] = 17;
    // Taken after the state to keep has been set and before the damage below. It therefore holds
    // both what must survive and what must be bound again.
    ComputerPlayer expected = r;
    // From here on fields are damaged that restore can derive again: the dungeon from the player's
    // number, and the routines and a reaction's process from the type.
    r.dungeon = 4;
    r.processes[8].run_routine = 999;
    r.checks[2].routine = 12345;
    r.events[0].event_routine = 77;
    r.events[4].process = 0;
    computer_players_restore();
    // Compares all bytes, so restore may neither miss a damaged field nor reset one that belongs
    // to the running state.
    EXPECT_EQ(v(std::memcmp(&expected, &r, sizeof r)), 0);
    // A record of a type outside the table is reported and left alone.
    game.computer_players[0].computer_type = 40;
    const u32 reports = report_error_count();
    computer_players_restore();
    EXPECT_EQ(v(report_error_count()), v(reports + 1));
}

// ---- The driver --------------------------------------------------------------------------

TEST_F(ComputerTurnTest, PlayersTakeTurnsWhenPlayedByTheComputer) {
    struct Case {
        u8 flags, kind, assist;
        bool takes;
    };
    const Case cases[] = {
        {PLF_IN_USE | PLF_LEFT_GAME, 1, 0, true}, {PLF_IN_USE, 1, DGF_COMPUTER_ASSIST, true},
        {PLF_IN_USE, 1, 0, false},                {PLF_LEFT_GAME, 1, DGF_COMPUTER_ASSIST, false},
        {PLF_IN_USE | PLF_LEFT_GAME, 0, 0, false}, {PLF_IN_USE | PLF_LEFT_GAME, 2, DGF_COMPUTER_ASSIST, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " kind " + std::to_string(c.kind));
        // The fields are assigned whole and not combined, so no flag from an earlier case remains.
        game.players[3].player_flags = c.flags;
        game.players[3].player_kind = c.kind;
        game.dungeons[3].dungeon_flags = c.assist;
        EXPECT_EQ(v(computer_player_takes_turn(3)), v(c.takes));
    }
    EXPECT_FALSE(computer_player_takes_turn(5));
}

// Before the type's first turn nothing happens, not even the periodic reactions; from it on
// they run.
TEST_F(ComputerTurnTest, NothingHappensBeforeTheFirstTurn) {
    struct Case {
        s32 type;
        u32 first;
    };
    for (const Case c : {Case{0, 100}, Case{5, 500}, Case{10, 200}, Case{12, 1}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // The loop reuses player 1, so the game is cleared for each type and no turn number or
        // record carries over.
        std::memset(&game, 0, sizeof game);
        join(1, PLF_LEFT_GAME);
        computer_player_setup(1, c.type);
        ComputerPlayer& r = game.computer_players[1];
        for (ComputerCheck& k : r.checks) k.flags |= CCF_OFF;
        for (ComputerProcess& p : r.processes) p.flags |= CPF_OFF;
        const ComputerPlayer before = r;
        game.GameTurn = c.first - 1;
        computer_players_process();
        // The driver had not even granted the turn's action. The byte comparison below covers the
        // rest of the record.
        EXPECT_EQ(v(r.actions_left), 0);
        EXPECT_EQ(v(std::memcmp(&before, &r, sizeof r)), 0);
        // Well past the first turn, so that reactions with an interval have had time to come due.
        game.GameTurn = c.first + 200;
        computer_players_process();
        bool reacted = false;
        // Unnamed entries and those without a reaction kind are skipped. A last-run turn equal to
        // the current turn can only have been written in this call.
        for (const ComputerEvent& e : r.events)
            if (e.name != 0 && e.reaction_kind != 0) reacted |= e.last_run_turn == static_cast<s32>(game.GameTurn);
        EXPECT_TRUE(reacted);
    }
}

// The task chain runs on turns that are multiples of the task interval: a bad task in the
// chain is reported only on those turns.
TEST_F(ComputerTurnTest, TaskChainRunsOnMultiplesOfTheTaskInterval) {
    join(2, PLF_LEFT_GAME);
    // Type 1 is chosen for its interval of 8. With an interval of 1 the chain would run each turn
    // and the test would show nothing.
    ComputerPlayer* comp = idle(2, 1); // task interval 8
    ASSERT_EQ(v(comp->task_interval), 8u);
    // The record is written straight into the pool with kind 0. A bad task is reported and skipped
    // but stays queued, so it reports again on each run of the chain.
    game.computer_tasks[1].flags = CTF_IN_USE; // kind 0: "Bad Computer Task State"
    comp->task_chain_head = 1;
    std::vector<u32> reported;
    for (u32 turn = 100; turn <= 120; ++turn) {
        game.GameTurn = turn;
        const u32 before = report_error_count();
        computer_players_process();
        if (report_error_count() > before) reported.push_back(turn);
    }
    // Turn 100 is this type's first turn but is no multiple of 8, so the chain first runs at 13 x
    // 8 = 104 and then at 112 and 120.
    EXPECT_EQ(v(reported), (std::vector<u32>{104, 112, 120}));
}

// State 1 counts down and chooses when the countdown runs out (reloading it); state 3 without
// a current process is reported and falls back to state 1.
TEST_F(ComputerTurnTest, ProcessStateMachineSteps) {
    join(0, PLF_LEFT_GAME);
    ComputerPlayer* comp = idle(0, 0);
    // Past the first turn of type 0, which is 100.
    game.GameTurn = 1000;
    comp->process_state = CPS_WAITING;
    comp->wait_countdown = 2;
    comp->wait_reload = 5;
    computer_player_turn(0);
    EXPECT_EQ(v(comp->wait_countdown), 1);
    // The countdown goes from 1 to 0, which triggers a choice and loads wait_reload, so 5 is seen
    // here and not 0.
    computer_player_turn(0);
    EXPECT_EQ(v(comp->wait_countdown), 5);
    EXPECT_EQ(v(comp->process_state), CPS_WAITING); // nothing to choose: every process is off

    comp->process_state = CPS_RUNNING;
    // Running without a process is a contradiction the driver must recover from. Falling back to
    // waiting lets the next countdown lead to a new choice.
    comp->current_process = COMPUTER_NO_PROCESS;
    const u32 before = report_error_count();
    computer_player_turn(0);
    EXPECT_TRUE(reports_of("No Process for a computer player", before));
    EXPECT_EQ(v(comp->process_state), CPS_WAITING);
}

// A positive game action uses the turn's action; a refused one does not; a second action in
// one turn is reported.
TEST_F(ComputerTurnTest, GameActionsUseTheTurnsAction) {
    join(1, PLF_LEFT_GAME);
    ComputerPlayer* comp = idle(1, 0);
    comp->actions_left = 1;
    EXPECT_EQ(v(computer_game_action(comp, GA_NONE, 0, 0, 0, 0, 0)), 0);
    EXPECT_EQ(v(comp->actions_left), 1);
    EXPECT_EQ(v(computer_game_action(comp, GA_HOLD_AUDIENCE, 0, 0, 0, 0, 0)), 0);
    EXPECT_EQ(v(comp->actions_left), 1);
    // The only call here with a positive result, so it is the one that costs the action. It also
    // stores the given value in the tendencies of the player's own dungeon.
    EXPECT_EQ(v(computer_game_action(comp, GA_SET_TENDENCIES, 0, 0, 0, 0x02, 0)), 1);
    EXPECT_EQ(v(comp->actions_left), 0);
    EXPECT_EQ(v(game.dungeons[1].tendencies), 0x02);
    EXPECT_EQ(v(computer_player_number(comp)), 1);
}

// ---- Level start ------------------------------------------------------------------------

// Level 50 started by one human keeper with the lobby's computer opponents on: every other
// dungeon with a heart becomes a computer player of the attacking type 0, the human keeper's
// record is the idle assistant type 7, and the record counts one human player.
class ComputerOpponentsLevelStart : public level_start::LevelOneTest {
  protected:
    ComputerOpponentsLevelStart() : LevelOneTest("computer-opponents") { level_ = 50; }
    // The option has to be 1 before start_level, since the computer players are made while the
    // level starts. It is set to 2 again before the test body runs.
    void SetUp() override {
        install("level50");
        if (HasFatalFailure()) return;
        lobby_set_computer_players_option(1);
        start_level();
        lobby_set_computer_players_option(2);
    }
};

// Reads the records just after the start, before a turn has passed, so each process state is still
// the one that set-up leaves.
TEST_F(ComputerOpponentsLevelStart, OpponentsBecomeAttackingComputerPlayers) {
    EXPECT_EQ(v(game.human_player_count), 1);
    EXPECT_NE(v(game.option_flags & GOPT_COMPUTER_PLAYERS), 0);
    for (s32 p = 0; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        const Player* player = player_get(static_cast<u32>(p));
        EXPECT_EQ(v(player->player_kind), 1);
        EXPECT_EQ(v(player->player_number), v(p));
        EXPECT_NE(v(game.dungeons[p].heart_thing), 0);
        const ComputerPlayer& r = game.computer_players[p];
        EXPECT_EQ(v(r.process_state), CPS_CHOOSING);
        if (p == 0) {
            // The two flags are compared together: in the game and not left, which marks the
            // human. The opponents below must have both set.
            EXPECT_EQ(v(player->player_flags & (PLF_IN_USE | PLF_LEFT_GAME)), PLF_IN_USE);
            EXPECT_EQ(v(r.computer_type), 7);
            // The human keeper also has a complete record, but without the assist flag the driver
            // passes it over.
            EXPECT_FALSE(computer_player_takes_turn(p));
            continue;
        }
        EXPECT_EQ(v(player->player_flags & (PLF_IN_USE | PLF_LEFT_GAME)), v(PLF_IN_USE | PLF_LEFT_GAME));
        EXPECT_EQ(v(r.computer_type), COMPUTER_OPPONENT_TYPE);
        EXPECT_TRUE(computer_player_takes_turn(p));
        int attacks = 0;
        // Each comparison adds 1 when true. Type 0 lists rows 23 and 24 once each, so exactly two
        // slots are expected.
        for (const ComputerProcess& pr : r.processes) attacks += pr.source == 23 + 1 || pr.source == 24 + 1;
        EXPECT_EQ(v(attacks), 2);
    }
    // Player 4 (the heroes) owns no dungeon heart on this level: no computer player.
    EXPECT_FALSE(computer_player_takes_turn(4));
}

} // namespace
