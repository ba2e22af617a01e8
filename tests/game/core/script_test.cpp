/*
 * Drives the level-script code end to end against the one global game record. Text lines go
 * through the tokenizer and the parser, which either act at once or, inside an open IF, file the
 * command in game.script under that condition. The turn step then evaluates the stored conditions
 * and runs what hangs on them, and the tests read the outcome back from dungeons, players and
 * things. Failures show through a shared error report that keeps a count and the last text, so a
 * test that checks a report usually clears it first. The record, the line number and the
 * open-condition state are globals, so the fixture rebuilds them before each test.
 */
#include "game/core/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/script_access.h"
#include "game/core/scrsupp.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "tests/game/core/map_fixture.h"
#include "tools/mkdata/levels_build.h"
#include "tests/packed_value.h"

namespace {

// A small world: five players with player 0 local and in use, the hero player 4, action
// points 1..3, hero gate 1 and player 0's heart.
class Script : public ::testing::Test {
  protected:
    // The order matters: the wipe comes first because everything after it writes into the record,
    // and the free list must be filled before the gate and the heart are made, since make_object
    // takes its things through thing_alloc.
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        for (auto& e : game.map_elements) e.data = u32{15} << 24;
        // Slot i holds i + 1, so the list offers things 1 to THINGS_USABLE and never 0. Index 0
        // stays usable as "no thing": a dungeon whose heart_thing is 0 counts as having no heart.
        for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
        game.hero_player_number = 4;
        game.neutral_player_number = 5;
        game.GameTurn = 100;
        // The fixed seed here and the srand below keep the runs repeatable. The script's own
        // RANDOM does not draw from this one but from script_random_seed.
        game.game_seed = 0x2468ACE1;
        my_player_number = 0;
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
        game.players[0].player_flags = PLF_IN_USE;
        // Puts the points at subtiles (10, 20), (20, 20) and (30, 20). The range of 768 is 3
        // subtiles of 256 units, so neighbouring points do not overlap.
        for (u16 a = 1; a <= 3; ++a) add_action_point(a, static_cast<u16>(a * 10), 20, 768);
        make_gate(1, 40, 40);
        heart = make_object(5, 0, 60, 60);
        game.dungeons[0].heart_thing = heart;
        // The wipe above cannot reach parser state outside the record, such as
        // script_open_condition and script_line_number. The tests count on this reset to leave no
        // IF open and to bring the line number back to 1, which the expected "(script:1)" texts
        // quote.
        script_stores_reset();
        report_error_reset();
        std::srand(7);
    }
    // Leaves a zeroed record behind, so later tests in the same program do not inherit things or
    // players from here.
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // Takes subtile numbers and stores map units at the middle of the subtile: subtile 10 becomes
    // 10 * 256 + 128 = 2688. The range is already in map units. The array slot and the index field
    // must agree, since scripts name a point by that number.
    static void add_action_point(u16 n, u16 sx, u16 sy, u16 range) {
        ActionPoint& a = game.action_points[n];
        a.flags = APF_IN_USE;
        a.x = static_cast<u16>(sx * 256 + 128);
        a.y = static_cast<u16>(sy * 256 + 128);
        a.range = range;
        a.index = n;
    }
    // Class, model and number are set before the object is linked into the list for its class.
    // Returns the thing's index rather than a pointer, because that is what a dungeon's
    // heart_thing stores.
    static u16 make_object(u8 model, u8 number, u16 sx, u16 sy) {
        Thing* t = thing_alloc(0);
        t->thing_class = TCls_Object;
        t->model = model;
        t->object_number = number;
        t->position = MapPosition{static_cast<u16>(sx * 256 + 128), static_cast<u16>(sy * 256 + 128), 0};
        thing_add_to_class_list(t, thing_class_list_for(TCls_Object));
        return t->index;
    }
    // The number is what a script's negative location refers to: with gate 1 made in SetUp,
    // location -1 is accepted while -2 is reported as an unknown hero door.
    static void make_gate(u8 number, u16 sx, u16 sy) { make_object(HERO_GATE_OBJECT_MODEL, number, sx, sy); }

    // Parses the lines (one per entry) as the loader does: the line number counts up.
    static void parse(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            script_parse_line(l.c_str());
            // Counted after the parse, so a report raised by a line carries that line's own
            // number. Later calls in the same test go on from there: after twelve lines the next
            // report says 13.
            ++script_line_number;
        }
    }
    // Scans the whole thing array instead of following a list, so the result does not depend on
    // how creatures are linked. A negative kind counts creatures of every model.
    static s32 creatures_of(s32 owner, s32 kind) {
        s32 n = 0;
        for (const Thing& t : game.things)
            if ((t.in_use_flags & TF_IN_USE) && t.thing_class == TCls_Creature && t.owner == owner &&
                (kind < 0 || t.model == kind))
                ++n;
        return n;
    }
    // Reads one byte at a raw offset into the dungeon. Callers add an index to the start of a
    // table, for example DNG_ROOM_AVAILABLE + 8 for the workshop.
    static u8 dungeon_byte(s32 player, u32 offset) {
        return script_access::read<u8>(&game.dungeons[player], offset);
    }

    // Index of player 0's heart, kept so that a test can also hand it to another dungeon and make
    // that player count as alive.
    u16 heart = 0;
};

// ---- Tokenizer ----------------------------------------------------------------------

struct TokenCase {
    const char* line;
    // Expected in the form the parser sees: plain words in upper case, quoted text with its case
    // kept and its quotes removed.
    std::vector<std::string> tokens;
    const char* error; // part of the last report, or null for none
};

// Reads each line to its end with repeated calls and compares the whole token list, so a lost,
// split or invented token shows up as well as a wrong one.
TEST_F(Script, TokenizerSplitsLinesIntoTokens) {
    // The cases fix the splitting rules. Brackets, blanks, commas and semicolons only separate. A
    // minus joins a digit that follows directly, so -12 is one token, while "- 5" gives two and a
    // report. A lone = or ! is reported yet still returned as a token. A missing closing quote
    // lets the text run to the end, and a newline ends the line, so NEXT is not read.
    const TokenCase cases[] = {
        {"IF(PLAYER0, MONEY, >=, 1000)\r", {"IF", "PLAYER0", "MONEY", ">=", "1000"}, nullptr},
        {"  add_creature_to_level(player_good,knight,3)",
         {"ADD_CREATURE_TO_LEVEL", "PLAYER_GOOD", "KNIGHT", "3"},
         nullptr},
        {"PRINT(\"Hello, World\") x", {"PRINT", "Hello, World", "X"}, nullptr},
        {"PRINT(\"open string", {"PRINT", "open string"}, nullptr},
        {"a==b!=c<d>e<=f>=g", {"A", "==", "B", "!=", "C", "<", "D", ">", "E", "<=", "F", ">=", "G"}, nullptr},
        {"SET(-12, -0)", {"SET", "-12", "-0"}, nullptr},
        {"X(- 5)", {"X", "-", "5"}, "(script:1) Unexpected '-'"},
        {"IF(A, B, =, 1)", {"IF", "A", "B", "=", "1"}, "(script:1) Expected '=' after '='"},
        {"IF(A, B, !, 1)", {"IF", "A", "B", "!", "1"}, "(script:1) Expected '=' after '!'"},
        {"  ,,, ;;  ", {}, nullptr},
        {"WORD_1_2\nNEXT", {"WORD_1_2"}, nullptr},
    };
    for (const TokenCase& c : cases) {
        report_error_reset();
        script_line_number = 1;
        // The tokenizer moves this pointer forward through its address, which is how successive
        // calls continue along the same line.
        const char* p = c.line;
        std::vector<std::string> got;
        char out[SCRIPT_TOKEN_SIZE];
        bool end = false;
        // The guard stops the loop if the tokenizer fails to report an end. The longest case has
        // 13 tokens, well below 40.
        for (int guard = 0; guard < 40 && !end; ++guard) {
            script_next_token(&p, out, &end);
            // The end flag can arrive together with the last token, so that token must still be
            // kept. An empty token with the flag set only means nothing was left; an empty one
            // without it is kept on purpose, so that it fails the comparison.
            if (out[0] != 0 || !end) got.emplace_back(out);
        }
        EXPECT_EQ(got, c.tokens) << c.line;
        if (c.error != nullptr) {
            EXPECT_NE(std::string(report_error_last()).find(c.error), std::string::npos) << c.line;
        } else {
            EXPECT_EQ(report_error_count(), 0u) << c.line << ": " << report_error_last();
        }
    }
}

TEST_F(Script, TokenizerFindsCommandWordsAndEndOfLine) {
    const char* p = "endif\r";
    char out[SCRIPT_TOKEN_SIZE];
    // Starts as true so that the EXPECT_FALSE below proves the call cleared it, rather than
    // finding an untouched initial value.
    bool end = true;
    const ScriptCommandDesc* c = script_next_token(&p, out, &end);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, SCMD_ENDIF);
    EXPECT_FALSE(end); // the carriage return is still there
    // Only the carriage return is left: it gives no command and sets the end flag, so a line with
    // a DOS ending finishes one call after its last word.
    EXPECT_EQ(script_next_token(&p, out, &end), nullptr);
    EXPECT_TRUE(end);
    p = "PLAYER0";
    EXPECT_EQ(script_next_token(&p, out, &end), nullptr);
    EXPECT_TRUE(end); // the token ends the line
    EXPECT_STREQ(out, "PLAYER0");
}

TEST_F(Script, TokenizerCutsLongTokensToTheBuffer) {
    const std::string word(300, 'Q');
    const std::string quoted = "\"" + std::string(300, 'z') + "\"";
    // A plain word, a quoted text and a number, because each kind of token has to respect the
    // buffer length.
    for (const std::string& line : {word, quoted, std::string(300, '7')}) {
        const char* p = line.c_str();
        // Eight bytes more than the tokenizer may use, prefilled with X. The byte just past the
        // permitted size must still be X afterwards.
        char out[SCRIPT_TOKEN_SIZE + 8];
        std::memset(out, 'X', sizeof out);
        bool end = false;
        script_next_token(&p, out, &end);
        // The text fills the buffer up to its last byte, which holds the terminating zero.
        EXPECT_EQ(std::strlen(out), size_t(SCRIPT_TOKEN_SIZE - 1));
        EXPECT_EQ(out[SCRIPT_TOKEN_SIZE], 'X'); // nothing written past the buffer
        // The part that did not fit has been consumed too. Otherwise the rest of the 300
        // characters would come back as a second token and shift the arguments after it.
        EXPECT_TRUE(end);
    }
}

// RANDOM(low, high) is resolved inside the tokenizer: the whole expression comes back as one token
// holding a decimal number. The parser can therefore take it wherever a number is expected.
TEST_F(Script, RandomBecomesANumberInItsRange) {
    struct Range {
        const char* text;
        int low, high;
    } ranges[] = {{"RANDOM(2,5)", 2, 5}, {"RANDOM(-3, 3)", -3, 3}, {"random(7,7)", 7, 7}};
    // Set once before the loop, so the three ranges draw from one continuing sequence that is the
    // same on each run.
    game.script_random_seed = 0x1234567u;
    for (const Range& r : ranges) {
        std::set<int> seen;
        // 400 draws leave ample room to hit each value of the widest range, -3 to 3, which has
        // seven.
        for (int i = 0; i < 400; ++i) {
            const char* p = r.text;
            char out[SCRIPT_TOKEN_SIZE];
            bool end = false;
            EXPECT_EQ(script_next_token(&p, out, &end), nullptr);
            const int n = std::atoi(out);
            EXPECT_GE(n, r.low) << r.text;
            EXPECT_LE(n, r.high) << r.text;
            seen.insert(n);
        }
        // Both bounds are included: 2 to 5 must produce 5 - 2 + 1 = 4 different numbers, and 7 to
        // 7 exactly one.
        EXPECT_EQ(seen.size(), size_t(r.high - r.low + 1)) << r.text;
    }
    // The draws come from the record's seed alone: the same seed gives the same numbers.
    std::string first, second;
    for (std::string* out : {&first, &second}) {
        game.script_random_seed = 0xC0FFEEu;
        for (int i = 0; i < 20; ++i) {
            // The wide range makes it implausible that twenty draws would agree by chance, so
            // equal strings mean the seed alone decides.
            const char* p = "RANDOM(1, 1000000)";
            char token[SCRIPT_TOKEN_SIZE];
            bool end = false;
            script_next_token(&p, token, &end);
            *out += std::string(token) + " ";
        }
    }
    EXPECT_EQ(first, second);
    // A range given high bound first is a parse error; the token stays the word.
    report_error_reset();
    const char* p = "RANDOM(9, 4)";
    char token[SCRIPT_TOKEN_SIZE];
    bool end = false;
    script_next_token(&p, token, &end);
    EXPECT_STREQ(token, "RANDOM");
    EXPECT_NE(std::string(report_error_last()).find("RANDOM range 9 to 4 is reversed"), std::string::npos);
    // RANDOM in place of an argument: the party member carries 50..150 gold.
    parse({"CREATE_PARTY(P)", "ADD_TO_PARTY(P, ARCHER, 1, RANDOM(50, 150), ATTACK_ENEMIES, 0)\r"});
    // Asserted, not just expected, because the lines below read member 0, which is filled only if
    // the line was accepted.
    ASSERT_EQ(v(game.script.parties[0].member_count), 1);
    EXPECT_GE(v(game.script.parties[0].members[0].gold), 50);
    EXPECT_LE(v(game.script.parties[0].members[0].gold), 150);
}

// ---- Tables -------------------------------------------------------------------------

TEST_F(Script, CommandTableHasEveryCommandOnce) {
    // Sets drop duplicates, so finding SCRIPT_COMMANDS_COUNT distinct names and ids at the end
    // shows that no row repeats another.
    std::set<std::string> names;
    std::set<int> ids;
    for (const ScriptCommandDesc& c : script_command_table) {
        names.insert(c.name);
        ids.insert(c.id);
        // Each parameter slot must be 'A', 'N' or a blank. strchr also matches the terminating
        // zero, so a slot holding 0 passes as well.
        for (int i = 0; i < SCRIPT_ARGS_MAX; ++i)
            EXPECT_TRUE(std::strchr("AN ", c.args[i]) != nullptr) << c.name;
        const char* p = c.name;
        char out[SCRIPT_TOKEN_SIZE];
        bool end = false;
        // Compares addresses: tokenizing a command's name must return that very row of the table,
        // not merely one with equal contents.
        EXPECT_EQ(script_next_token(&p, out, &end), &c) << c.name;
    }
    EXPECT_EQ(names.size(), size_t(SCRIPT_COMMANDS_COUNT));
    EXPECT_EQ(ids.size(), size_t(SCRIPT_COMMANDS_COUNT));
    // The numbers these tables give are the ones other tests use directly: 4 is the hero player
    // set in SetUp, 8 stands for all players, and -1 means the name was not found. Matching is
    // case-sensitive, so script words rely on the tokenizer having put them in upper case.
    EXPECT_EQ(script_name_lookup(script_player_names, "PLAYER_GOOD"), 4);
    EXPECT_EQ(script_name_lookup(script_player_names, "ALL_PLAYERS"), 8);
    EXPECT_EQ(script_name_lookup(script_player_names, "player0"), -1); // exact match only
    EXPECT_EQ(script_name_lookup(script_creature_names, "FLOATING_SPIRIT"), 31);
    EXPECT_EQ(script_name_lookup(script_power_names, "POWER_ARMAGEDDON"), 19);
    EXPECT_EQ(script_name_lookup(script_head_for_names, "APPROPIATE_DUNGEON"), 4);
}

// ---- Parse errors -------------------------------------------------------------------

struct ErrorCase {
    const char* line;
    const char* error; // the report's text, or null: the line is good
    // What script_parse_line returns. In these tables it is -1 for a wrong number of parameters
    // and 0 otherwise, so a refused argument value shows only in the report.
    s32 result;
};

TEST_F(Script, EveryCheckReportsItsText) {
    // Some lines hold two mistakes and so fix the order of the checks. ADD_TO_PARTY with level 11
    // and an unknown party reports the level; ADD_PARTY_TO_LEVEL with count 0 and an unknown party
    // reports the count. The location cases show the number spaces: 9 is looked up as an action
    // point, 32 is refused as a where_id, and zero or below is looked up as a hero door.
    const ErrorCase cases[] = {
        {"FOO(1)", "(script:1) Invalid command, 'FOO'", 0},
        {"12 monkeys", "(script:1) Invalid command, '12'", 0},
        {"(((  ))", nullptr, 0},
        {"REM anything at all, IF(", nullptr, 0},
        {"START_MONEY(PLAYER0)", "(script:1) Invalid number of parameters, START_MONEY", -1},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 1, 2, 3)\r",
         "Invalid number of parameters, ADD_CREATURE_TO_LEVEL", -1},
        {"START_MONEY(PLAYER9, 100)", "(script:1) invalid player name, 'PLAYER9'", 0},
        {"ROOM_AVAILABLE(PLAYER9, LAIR, 1, 1)", "(script:1) Unknown player, 'PLAYER9'", 0},
        {"ROOM_AVAILABLE(PLAYER0, KITCHEN, 1, 1)", "(script:1) Unknown room, 'KITCHEN'", 0},
        {"CREATURE_AVAILABLE(PLAYER0, GOBLIN, 1, 1)", "(script:1) Unknown creature, 'GOBLIN'", 0},
        {"MAGIC_AVAILABLE(PLAYER0, POWER_NAP, 1, 1)", "(script:1) Unknown magic, 'POWER_NAP'", 0},
        {"TRAP_AVAILABLE(PLAYER0, SPIKES, 1, 1)", "(script:1) Unknown trap, 'SPIKES'", 0},
        {"DOOR_AVAILABLE(PLAYER0, GLASS, 1, 1)", "(script:1) Unknown door, 'GLASS'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 1, 1, 11, 0)", "(script:1) Invalid CREATURE LEVEL parameter",
         0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 1, 0, 1, 0)", "(script:1) Invalid number of creatures to add",
         0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 1, -4, 1, 0)", "(script:1) Invalid number of creatures to add",
         0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER7, IMP, 1, 1, 1, 0)", "(script:1) invalid player name, 'PLAYER7'", 0},
        {"ADD_CREATURE_TO_LEVEL(ALL_PLAYERS, IMP, 1, 1, 1, 0)",
         "(script:1) invalid player name, 'ALL_PLAYERS'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, GOBLIN, 1, 1, 1, 0)", "(script:1) Unknown creature, 'GOBLIN'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 32, 1, 1, 0)", "(script:1) Unknown where_id, '32'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 9, 1, 1, 0)", "(script:1) Unknown Action Point, '9'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 0, 1, 1, 0)", "(script:1) Unknown Hero Door, '0'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, -2, 1, 1, 0)", "(script:1) Unknown Hero Door, '-2'", 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, -99999, 1, 1, 0)", "(script:1) Unknown Hero Door, '-99999'", 0},
        {"IF(PLAYER5, MONEY, >, 1)", "(script:1) invalid player name, PLAYER5", 0},
        {"IF(PLAYER0, HAPPINESS, >, 1)", "(script:1) invalid VARIABLE, 'HAPPINESS'", 0},
        {"IF(PLAYER0, MONEY, =>, 1)", "(script:1) invalid comparison, '='", 0},
        {"IF_ACTION_POINT(7, PLAYER0)", "(script:1) Unknown Action Point, '7'", 0},
        {"IF_ACTION_POINT(1, NOBODY)", "(script:1) invalid player name, NOBODY", 0},
        {"IF_AVAILABLE(PLAYER0, WORKSHOP, !=, 1)", "(script:1) only '==' can be used for IF_AVAILABLE", 0},
        {"IF_AVAILABLE(PLAYER0, MONEY, ==, 1)", "(script:1) invalid VARIABLE, 'MONEY'", 0},
        {"ENDIF", "(script: 1) unexpected ENDIF", 0},
        {"WIN_GAME", "(script:1) No condition for WIN GAME", 0},
        {"LOSE_GAME", "(script:1) No condition for LOSE GAME", 0},
        {"SET_TIMER(PLAYER0, TIMER8)", "(script:1) Unknown timer, 'TIMER8'", 0},
        {"SET_FLAG(PLAYER0, FLAG9, 1)", "(script:1) Unknown flag, 'FLAG9'", 0},
        {"RESEARCH(PLAYER0, SPELL, POWER_IMP, 1)", "(script:1) invalid research type, 'SPELL'", 0},
        {"RESEARCH(PLAYER0, MAGIC, LAIR, 1)", "(script:1) Unknown magic, 'LAIR'", 0},
        {"RESEARCH(PLAYER0, ROOM, POWER_IMP, 1)", "(script:1) Unknown room, 'POWER_IMP'", 0},
        {"RESEARCH(PLAYER0, CREATURE, LAIR, 1)", "(script:1) Unknown creature, 'LAIR'", 0},
        {"RESEARCH(NOBODY, ROOM, LAIR, 1)", "(script:1) invalid player name, 'NOBODY'", 0},
        {"COMPUTER_PLAYER(PLAYER_X, 1)", "(script:1) Unknown player, 'PLAYER_X'", 0},
        {"ADD_TUNNELLER_TO_LEVEL(PLAYER_GOOD, 1, NOWHERE, 0, 1, 0)", "(script:1) Unknown head_for, 'NOWHERE'",
         0},
        {"ADD_TUNNELLER_TO_LEVEL(PLAYER_GOOD, 1, DUNGEON, 0, 0, 0)",
         "(script:1) Invalid CREATURE LEVEL parameter", 0},
        {"ADD_TUNNELLER_TO_LEVEL(PLAYER9, 1, DUNGEON, 0, 1, 0)", "(script:1) Unknown player, 'PLAYER9'", 0},
        {"ADD_TUNNELLER_PARTY_TO_LEVEL(PLAYER_GOOD, NOPARTY, 1, DUNGEON, 0, 1, 0)",
         "(script:1) Unknown party_name, 'NOPARTY'", 0},
        {"DISPLAY_OBJECTIVE(-1, PLAYER0)", "(script:1) Invalid TEXT number", 0},
        {"DISPLAY_INFORMATION(-5)", "(script:1) Invalid INFORMATION number", 0},
        {"DISPLAY_OBJECTIVE(886, PLAYER0)", "(script:1) Invalid TEXT number", 0},
        {"DISPLAY_OBJECTIVE_WITH_POS(5000, 3, 4)", "(script:1) Invalid TEXT number", 0},
        {"DISPLAY_INFORMATION(886)", "(script:1) Invalid INFORMATION number", 0},
        {"DISPLAY_INFORMATION_WITH_POS(-1, 3, 4)", "(script:1) Invalid INFORMATION number", 0},
        {"ADD_CREATURE_TO_POOL(GOBLIN, 3)", "(script:1) Unknown creature, 'GOBLIN'", 0},
        {"ADD_CREATURE_TO_POOL(FLY, 257)", "(script:1) Invalid number, 257, of creatures for pool, '19'", 0},
        {"ADD_CREATURE_TO_POOL(FLY, -2)", "(script:1) Invalid number, -2, of creatures for pool, '19'", 0},
        {"SET_CREATURE_MAX_LEVEL(PLAYER0, TROLL, 12)", "(script:1) Invalid level, '12'", 0},
        {"SET_CREATURE_HEALTH(GOBLIN, 3)", "(script:1) Unknown CREATURE, 'GOBLIN'", 0},
        {"RESET_ACTION_POINT(1)", "(script:1) Unhandled SCRIPT command", 0},
        {"PRINT(\"hello\")", "(script:1) Unhandled SCRIPT command", 0},
        {"ADD_TO_PARTY(NOPARTY, ARCHER, 1, 0, ATTACK_ENEMIES, 0)", "(script:1) Invalid party name, 'NOPARTY'",
         0},
        {"ADD_TO_PARTY(NOPARTY, ARCHER, 11, 0, ATTACK_ENEMIES, 0)",
         "(script:1) Invalid CREATURE LEVEL parameter - Range: (1 - 10)", 0},
        {"ADD_PARTY_TO_LEVEL(PLAYER_GOOD, NOPARTY, 1, 1)", "(script:1) Unknown party 'NOPARTY'", 0},
        {"ADD_PARTY_TO_LEVEL(PLAYER_GOOD, NOPARTY, 1, 0)", "(script:1) Invalid NUMBER parameter", 0},
        {"ADD_PARTY_TO_LEVEL(SOMEONE, NOPARTY, 1, 1)", "(script:1) invalid player name, SOMEONE", 0},
        {"SET_COMPUTER_CHECKS(PLAYER1, \"CHECK MONEY\", 1, 2, 3, 4, 5)",
         "(script:1) no computer check found called, CHECK MONEY", 0},
        {"SET_COMPUTER_EVENT(PLAYER1, \"EVENT X\", 1, 2)",
         "(script:1) no computer event found called, EVENT X", 0},
        {"SET_COMPUTER_PROCESS(PLAYER1, \"DIG\", 1, 2, 3, 4, 5)",
         "(script:1) no computer process found called, DIG", 0},
        {"SET_COMPUTER_GLOBALS(NOBODY, 1, 2, 3, 4, 5, 6)", "(script:1) invalid player name, NOBODY", 0},
        {"ALLY_PLAYERS(PLAYER0, ALL_PLAYERS)", "(script:1) invalid player name, ALL_PLAYERS", 0},
        {"SET_HATE(0, 7, 10)", "(script:1) invalid player name, 7", 0},
        {"START_MONEY(PLAYER0, 100)", nullptr, 0},
        {"ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, -1, 1, 1, 0)", nullptr, 0},
        {"IF_AVAILABLE(PLAYER0, WORKSHOP, ==, 1)", nullptr, 0},
    };
    for (const ErrorCase& c : cases) {
        // Closes an IF left open by the previous case and puts the line number back to 1, which
        // the expected texts contain. The rest of the game record is carried from case to case.
        script_stores_reset();
        report_error_reset();
        EXPECT_EQ(script_parse_line(c.line), c.result) << c.line;
        if (c.error == nullptr) {
            EXPECT_EQ(report_error_count(), 0u) << c.line << ": " << report_error_last();
        } else {
            // Looks for the expected text inside the last report only. A line that raises several
            // reports is judged by its final one, and some cases leave out the "(script:1)"
            // prefix.
            EXPECT_NE(std::string(report_error_last()).find(c.error), std::string::npos)
                << c.line << " gave: " << report_error_last();
        }
    }
}

// The music table holds the disc's tracks 2 to 7; 0 is no music. Any other number is
// refused and the level's music stays as it was.
TEST_F(Script, MusicNumbersOutsideTheMusicTableAreRefused) {
    struct MusicCase {
        const char* line;
        const char* error;
        // The track expected after the line: the new one if it was accepted, or the 4 set
        // beforehand if it was refused.
        s32 track;
    };
    // The cases sit on both edges of the permitted range. 259 would become track 3 if it were cut
    // to a byte, so its refusal shows that the full number is checked.
    const MusicCase cases[] = {
        {"SET_MUSIC(2)", nullptr, 2},
        {"SET_MUSIC(7)", nullptr, 7},
        {"SET_MUSIC(0)", nullptr, 0},
        {"SET_MUSIC(1)", "(script:1) Invalid music number, '1'", 4},
        {"SET_MUSIC(8)", "(script:1) Invalid music number, '8'", 4},
        {"SET_MUSIC(-1)", "(script:1) Invalid music number, '-1'", 4},
        {"SET_MUSIC(259)", "(script:1) Invalid music number, '259'", 4},
    };
    for (const MusicCase& c : cases) {
        script_stores_reset();
        report_error_reset();
        // 4 is a valid track that none of the accepted cases selects, so a kept value and a newly
        // set one cannot be confused.
        game.level_music_track = 4;
        script_line_number = 1;
        EXPECT_EQ(script_parse_line(c.line), 0) << c.line;
        EXPECT_EQ(v(game.level_music_track), c.track) << c.line;
        if (c.error == nullptr)
            EXPECT_EQ(report_error_count(), 0u) << c.line << ": " << report_error_last();
        else
            EXPECT_NE(std::string(report_error_last()).find(c.error), std::string::npos)
                << c.line << " gave: " << report_error_last();
    }
}

// The tutorial flashes a button of the menus by its number; 0 stops it. A number no button
// carries is refused with its report.
TEST_F(Script, FlashButtonNumbersOutsideTheMenusAreRefused) {
    const ErrorCase cases[] = {
        {"TUTORIAL_FLASH_BUTTON(6, 100)", nullptr, 0},
        {"TUTORIAL_FLASH_BUTTON(0, 0)", nullptr, 0},
        {"TUTORIAL_FLASH_BUTTON(200, 100)", "(script:1) Invalid button number, '200'", 0},
        {"TUTORIAL_FLASH_BUTTON(-3, 100)", "(script:1) Invalid button number, '-3'", 0},
    };
    for (const ErrorCase& c : cases) {
        script_stores_reset();
        report_error_reset();
        script_line_number = 1;
        // A refused button number still returns 0, as a refused value does in the other tables;
        // the report is the only sign of it here.
        EXPECT_EQ(script_parse_line(c.line), c.result) << c.line;
        if (c.error == nullptr)
            EXPECT_EQ(report_error_count(), 0u) << c.line << ": " << report_error_last();
        else
            EXPECT_NE(std::string(report_error_last()).find(c.error), std::string::npos)
                << c.line << " gave: " << report_error_last();
    }
}

// The bad commands stand inside an IF, where a good one would be stored. A count of 0 therefore
// means each was refused before it took a slot, while the IF itself is still counted.
TEST_F(Script, RefusedCommandsStoreNothing) {
    parse({"IF(PLAYER0, MONEY, >, 1)", "ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, 9, 1, 1, 0)",
           "ROOM_AVAILABLE(PLAYER0, KITCHEN, 1, 1)",
           "ADD_TUNNELLER_TO_LEVEL(PLAYER_GOOD, 1, NOWHERE, 0, 1, 0)", "ENDIF"});
    EXPECT_EQ(v(game.script.condition_count), 1);
    EXPECT_EQ(v(game.script.creature_add_count), 0);
    EXPECT_EQ(v(game.script.value_count), 0);
    EXPECT_EQ(v(game.script.tunneller_count), 0);
}

// ---- Stores and limits --------------------------------------------------------------

TEST_F(Script, ImmediateAndStoredCommands) {
    // Repeats ROOM_AVAILABLE outside and inside the IF to show that the open condition decides
    // between acting and storing. The IF needs 1000 gold, and nothing evaluates it during parsing.
    parse({"ROOM_AVAILABLE(PLAYER0, WORKSHOP, 1, 1)", "IF(PLAYER0, MONEY, >=, 1000)",
           "START_MONEY(PLAYER0, 250)", "ROOM_AVAILABLE(PLAYER0, LAIR, 1, 1)", "SET_MUSIC(5)",
           "ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, 3, 2, 5, 100)", "ENDIF"});
    // Outside the IF at once, inside it stored; START_MONEY and SET_MUSIC always at once.
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_ROOM_AVAILABLE + 8), 1);
    // 14 is the lair, named inside the IF. Its byte stays 0 because the command is only waiting in
    // the value store.
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_ROOM_AVAILABLE + 14), 0);
    EXPECT_EQ(v(game.dungeons[0].gold_total), 250);
    EXPECT_EQ(v(game.dungeons[0].reserve_money), 250);
    EXPECT_EQ(v(game.level_music_track), 5);
    ASSERT_EQ(v(game.script.value_count), 1);
    const ScriptValue& val = game.script.values[0];
    EXPECT_EQ(v(val.command), SCMD_ROOM_AVAILABLE);
    // The index of the condition the command hangs on; the test's one IF is number 0.
    EXPECT_EQ(v(val.condition), 0);
    EXPECT_EQ(v(val.player), 0);
    EXPECT_EQ(v(val.arg2), 14);
    ASSERT_EQ(v(game.script.creature_add_count), 1);
    const ScriptCreatureAdd& add = game.script.creature_adds[0];
    EXPECT_EQ(v(add.kind), 6);
    EXPECT_EQ(v(add.owner), 4);
    // An action point is stored as its negated number, so point 3 becomes -3. Hero gates use a
    // separate range further down, as -1001 for gate 1 shows in the party test.
    EXPECT_EQ(v(add.location), -3);
    EXPECT_EQ(v(add.count), 2);
    // Scripts count experience levels from 1 and the stores from 0, so level 5 is kept as 4.
    EXPECT_EQ(v(add.exp_level), 4);
    EXPECT_EQ(v(add.gold), 100);
    EXPECT_EQ(v(add.flags), 0);
    EXPECT_EQ(creatures_of(4, -1), 0);
    // -1 means no IF is open; the ENDIF has to restore it, or later lines would be stored under a
    // finished condition.
    EXPECT_EQ(script_open_condition, -1);
}

TEST_F(Script, ImmediateCreaturesAppearAtOnce) {
    // No IF is open, so the creatures are made during the parse. The location may be an action
    // point number or, as in the second line, a player name, which places them at that player's
    // heart.
    parse({"ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, 3, 2, 5, 100)",
           "ADD_CREATURE_TO_LEVEL(PLAYER0, IMP, PLAYER0, 3, 1, 0)"});
    EXPECT_EQ(creatures_of(4, 6), 2);
    EXPECT_EQ(creatures_of(0, 23), 3);
    for (const Thing& t : game.things) {
        if (!(t.in_use_flags & TF_IN_USE) || t.thing_class != TCls_Creature || t.owner != 4) continue;
        // The gold is given to each creature and not shared out: both knights carry the full 100.
        EXPECT_EQ(v(t.gold_carried), 100);
        EXPECT_EQ(v(creature_control_get(t.control_number)->exp_level), 4);
        // Within the point's range (3 subtiles) of action point 3.
        EXPECT_LE(std::abs(int(t.position.x) - int(game.action_points[3].x)), 768);
    }
}

TEST_F(Script, ReusableFlagCoversOnlyTheNextLine) {
    // NEXT_COMMAND_REUSABLE marks just the line after it. FLAG1 directly follows a marked command
    // and is plain again; before FLAG2 an empty line has used the mark up.
    parse({"IF(PLAYER0, MONEY, >=, 1)", "NEXT_COMMAND_REUSABLE", "SET_FLAG(PLAYER0, FLAG0, 1)",
           "SET_FLAG(PLAYER0, FLAG1, 1)", "NEXT_COMMAND_REUSABLE", "", "SET_FLAG(PLAYER0, FLAG2, 1)",
           "NEXT_COMMAND_REUSABLE", "ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, 1, 1, 1, 0)", "ENDIF"});
    ASSERT_EQ(v(game.script.value_count), 3);
    EXPECT_EQ(v(game.script.values[0].flags), SCRF_REUSABLE);
    EXPECT_EQ(v(game.script.values[1].flags), 0);
    EXPECT_EQ(v(game.script.values[2].flags), 0); // a blank line came between
    ASSERT_EQ(v(game.script.creature_add_count), 1);
    EXPECT_EQ(v(game.script.creature_adds[0].flags), SCRF_REUSABLE);
}

TEST_F(Script, ConditionsNestAndCloseInOrder) {
    // Conditions are numbered in the order they appear, and each remembers the IF open around it.
    // The TIMER3 line comes after the action point's ENDIF, so it belongs to condition 1 and not
    // 2; the LAIR line comes after two more ENDIFs and belongs to condition 0.
    parse({"IF(PLAYER0, MONEY, >, 1)", "IF(ALL_PLAYERS, TROLL, <, 3)", "IF_ACTION_POINT(2, PLAYER0)", "ENDIF",
           "IF(PLAYER0, TIMER3, >=, 5)", "ENDIF", "ENDIF", "IF(PLAYER1, LAIR, ==, 9)", "ENDIF", "ENDIF",
           "IF(PLAYER0, MAGIC, ==, 1)", "ENDIF"});
    const ScriptStores& s = game.script;
    ASSERT_EQ(v(s.condition_count), 6);
    EXPECT_EQ(v(s.conditions[0].enclosing), -1);
    EXPECT_EQ(v(s.conditions[1].enclosing), 0);
    EXPECT_EQ(v(s.conditions[1].player), 8);
    EXPECT_EQ(v(s.conditions[1].kind), SVAR_CREATURE);
    EXPECT_EQ(v(s.conditions[1].index), 16);
    // 3 is the code for "<", the same numbering that script_compare takes.
    EXPECT_EQ(v(s.conditions[1].comparison), 3);
    EXPECT_EQ(v(s.conditions[2].enclosing), 1);
    EXPECT_EQ(v(s.conditions[2].kind), SVAR_ACTION_POINT);
    EXPECT_EQ(v(s.conditions[2].index), 2);
    EXPECT_EQ(v(s.conditions[3].enclosing), 1);
    EXPECT_EQ(v(s.conditions[3].kind), SVAR_TIMER);
    EXPECT_EQ(v(s.conditions[3].index), 3);
    EXPECT_EQ(v(s.conditions[4].enclosing), 0);
    EXPECT_EQ(v(s.conditions[4].kind), SVAR_ROOM);
    EXPECT_EQ(v(s.conditions[4].index), 14);
    EXPECT_EQ(v(s.conditions[5].enclosing), -1);
    EXPECT_EQ(v(s.conditions[5].kind), SVAR_DOOR); // MAGIC is a door when it is a variable
    EXPECT_EQ(script_open_condition, -1);
    report_error_reset();
    parse({"ENDIF"});
    EXPECT_NE(std::string(report_error_last()).find("(script: 13) unexpected ENDIF"), std::string::npos);
}

TEST_F(Script, StoreLimits) {
    // 48 conditions, nested as deep as they go; the 49th is refused.
    std::vector<std::string> lines;
    for (int i = 0; i < SCRIPT_CONDITIONS_MAX + 1; ++i) lines.push_back("IF(PLAYER0, MONEY, >, 1)");
    parse(lines);
    EXPECT_EQ(v(game.script.condition_count), SCRIPT_CONDITIONS_MAX);
    EXPECT_NE(std::string(report_error_last()).find("Too many conditions in script"), std::string::npos);
    // The refused IF must leave the nesting as it was: the last accepted condition, at index
    // SCRIPT_CONDITIONS_MAX - 1, is still the open one.
    EXPECT_EQ(script_condition_stack_top, SCRIPT_CONDITIONS_MAX - 1);
    EXPECT_EQ(script_open_condition, SCRIPT_CONDITIONS_MAX - 1);

    struct Limit {
        const char* line;
        int max;
        const char* error;
        // Points at the counter inside the game record, so it is read after the lines have run and
        // not when this table is built.
        const s32* count;
    } limits[] = {
        {"SET_FLAG(PLAYER0, FLAG0, 1)", SCRIPT_VALUES_MAX, "Too many VALUEs in script",
         &game.script.value_count},
        {"ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, 1, 1, 1, 0)", SCRIPT_CREATURE_ADDS_MAX,
         "Too many creatures in script", &game.script.creature_add_count},
        {"ADD_TUNNELLER_TO_LEVEL(PLAYER_GOOD, 1, DUNGEON, 0, 1, 0)", SCRIPT_TUNNELLERS_MAX,
         "Too many tunnellers in script", &game.script.tunneller_count},
        {"WIN_GAME", SCRIPT_WIN_CONDITIONS_MAX, "Too many WIN CONDITIONS in script",
         &game.script.win_condition_count},
        {"LOSE_GAME", SCRIPT_LOSE_CONDITIONS_MAX, "Too many LOSE CONDITIONS in script",
         &game.script.lose_condition_count},
        {"CREATE_PARTY(P)", SCRIPT_PARTIES_MAX, "Too many partys in script", &game.script.party_count},
    };
    for (const Limit& l : limits) {
        script_stores_reset();
        report_error_reset();
        // The surrounding IF is needed: without it, commands such as SET_FLAG would act at once
        // and take no slot, and WIN_GAME and LOSE_GAME would be refused for having no condition.
        parse({"IF(PLAYER0, MONEY, >, 1)"});
        // Goes three past the limit, so the count must hold under repeated refusals. CREATE_PARTY
        // repeats one name each time and still fills the store, which shows that a duplicate name
        // takes a new slot.
        for (int i = 0; i < l.max + 3; ++i) parse({l.line});
        s32 count;
        // Copies the bytes out instead of reading through the pointer, so the read does not depend
        // on how the counter is aligned in the record.
        std::memcpy(&count, l.count, sizeof count);
        EXPECT_EQ(count, l.max) << l.line;
        EXPECT_NE(std::string(report_error_last()).find(l.error), std::string::npos) << l.line;
    }
}

TEST_F(Script, Parties) {
    // The unquoted name is stored in upper case and the quoted one as written, blank included.
    // Later lines must quote "Mixed Case" to find it again.
    parse({"CREATE_PARTY(BAND)", "CREATE_PARTY(\"Mixed Case\")"});
    for (int i = 0; i < SCRIPT_PARTY_MEMBERS_MAX; ++i)
        parse({"ADD_TO_PARTY(BAND, MONK, 3, 40, STEAL_GOLD, 25)"});
    // Clears the report after the party has been filled, so the next text found can only come from
    // the member that no longer fits.
    report_error_reset();
    parse({"ADD_TO_PARTY(BAND, MONK, 3, 40, STEAL_GOLD, 25)"});
    EXPECT_NE(std::string(report_error_last()).find("Too many creatures in party, 'BAND' (max 8 members)"),
              std::string::npos);
    parse({"ADD_TO_PARTY(Mixed, MONK, 3, 40, STEAL_GOLD, 25)"}); // a word is upper case
    EXPECT_NE(std::string(report_error_last()).find("Invalid party name, 'MIXED'"), std::string::npos);
    // The second line is refused for its objective, which is why the party ends with one member
    // and not two.
    parse({"ADD_TO_PARTY(\"Mixed Case\", WIZARD, 2, 0, DEFEND_PARTY, 0)",
           "ADD_TO_PARTY(\"Mixed Case\", WIZARD, 2, 0, NAPPING, 0)"});
    EXPECT_NE(std::string(report_error_last()).find("Invalid objective name, 'NAPPING'"), std::string::npos);
    const ScriptParty& band = game.script.parties[0];
    EXPECT_STREQ(band.name, "BAND");
    EXPECT_EQ(v(band.member_count), 8);
    EXPECT_EQ(v(band.members[7].kind), 4);
    // Level 3 in the script, stored from 0 as 2, the same shift as for single creatures.
    EXPECT_EQ(v(band.members[7].exp_level), 2);
    EXPECT_EQ(v(band.members[7].gold), 40);
    EXPECT_EQ(v(band.members[7].objective), 4);
    EXPECT_EQ(v(band.members[7].countdown), 25);
    EXPECT_EQ(v(band.members[7].count), 1);
    EXPECT_EQ(v(game.script.parties[1].member_count), 1);

    // A band of eight is too big to follow a tunneller; stored arrivals name the party.
    report_error_reset();
    parse(
        {"IF(PLAYER0, MONEY, >, 1)", "ADD_TUNNELLER_PARTY_TO_LEVEL(PLAYER_GOOD, BAND, 1, DUNGEON, 0, 1, 0)"});
    EXPECT_NE(std::string(report_error_last()).find("Party too big (Max 6 members)"), std::string::npos);
    // The IF opened above is still open, because the refused line did not close it. These two
    // arrivals are therefore stored and not made, until the ENDIF here ends it.
    parse({"ADD_TUNNELLER_PARTY_TO_LEVEL(PLAYER_GOOD, \"Mixed Case\", -1, DUNGEON_HEART, 0, 2, 50)",
           "ADD_PARTY_TO_LEVEL(PLAYER_GOOD, \"Mixed Case\", 2, 3)", "ENDIF"});
    ASSERT_EQ(v(game.script.tunneller_count), 1);
    // Stored one higher than the party's index: "Mixed Case" is party 1 and is kept as 2.
    EXPECT_EQ(v(game.script.tunnellers[0].party_number_1), 2);
    // Hero gate n is stored as -1000 - n, so location -1 becomes -1001. That keeps gates apart
    // from action points, which are stored as -1, -2 and so on.
    EXPECT_EQ(v(game.script.tunnellers[0].location), -1001);
    EXPECT_EQ(v(game.script.tunnellers[0].head_for), HEAD_FOR_DUNGEON_HEART);
    EXPECT_EQ(v(game.script.tunnellers[0].exp_level), 1);
    ASSERT_EQ(v(game.script.creature_add_count), 1);
    // Party arrivals share the store of single creatures. The kind, here -1, sets this one apart
    // from a creature number such as 6 for a knight, and the count says how many times the party
    // is made.
    EXPECT_EQ(v(game.script.creature_adds[0].kind), -1);
    EXPECT_EQ(v(game.script.creature_adds[0].count), 3);
}

TEST_F(Script, LoaderLimitsAndFinalChecks) {
    EXPECT_EQ(load_level_script_text("", 0), 0);
    EXPECT_NE(std::string(report_error_last()).find("Cannot load SCRIPT file"), std::string::npos);
    // One byte over the limit: 65535 is refused before parsing, while 65534 below is accepted. The
    // text is all blanks, so size alone makes the difference.
    std::string big(65535, ' ');
    EXPECT_EQ(load_level_script_text(big.data(), static_cast<s32>(big.size())), 0);
    EXPECT_NE(std::string(report_error_last()).find("scratch too small"), std::string::npos);
    big.resize(65534);
    // Returns 1 although a report follows: missing win conditions are reported at the end, but the
    // load still counts as done.
    EXPECT_EQ(load_level_script_text(big.data(), static_cast<s32>(big.size())), 1);
    EXPECT_NE(std::string(report_error_last()).find("No WIN GAME conditions in script file."),
              std::string::npos);
    script_stores_reset();
    // The last line has no line end and must still be parsed; its FOO accounts for one of the two
    // reports counted below.
    const std::string text = "IF(PLAYER0, MONEY, >, 1)\r\nWIN_GAME\r\nIF(PLAYER0, MONEY, >, 5)\r\nFOO";
    report_error_reset();
    EXPECT_EQ(load_level_script_text(text.data(), static_cast<s32>(text.size())), 1);
    EXPECT_NE(std::string(report_error_last()).find("Missing ENDIF's in script file."), std::string::npos);
    EXPECT_EQ(report_error_count(), 2u); // the FOO of line 4, then the open IF
    EXPECT_EQ(v(game.script.win_condition_count), 1);
    // Four lines were read, and the number is raised after each, so it ends one past the last.
    EXPECT_EQ(script_line_number, 5);
    // A missing file.
    EXPECT_EQ(load_level_script(254), 0);
    // The loader's set-up of the dungeons: POWER_POSSESS, no level limit.
    EXPECT_EQ(dungeon_byte(3, script_access::DNG_POWER_AVAILABLE + 18), 1);
    EXPECT_EQ(dungeon_byte(3, script_access::DNG_POWER_RESEARCHABLE + 18), 1);
    // The table holds one 4-byte limit per creature kind, and 31 is the floating spirit. The value
    // 11 lies above 10, the highest level a script can give a creature, so it restrains nothing.
    EXPECT_EQ(script_access::read<s32>(&game.dungeons[2], script_access::DNG_CREATURE_MAX_LEVEL + 4 * 31),
              11);
    // The bit that DEAD_CREATURES_RETURN_TO_POOL clears again in another test; the loader leaves
    // it set.
    EXPECT_EQ(v(game.state_flags & 0x08), 0x08);
}

TEST_F(Script, LoadsTheLevelsScriptFile) {
    // Supplies a temporary place for game files, so the loader finds the script by its path. Level
    // 7 is looked up with its number padded to five digits.
    map_test::TempDrive drive;
    const std::string text = "REM a level\r\nSTART_MONEY(PLAYER0, 700)\r\nIF(PLAYER0, MONEY, >, 5000)\r\n"
                             "WIN_GAME\r\nENDIF\r\n";
    drive.write("LEVELS/map00007.txt", std::vector<uint8_t>(text.begin(), text.end()));
    // Starts above zero to show that START_MONEY adds: 5 + 700 gives the 705 expected below, so
    // the load does not clear existing gold.
    game.dungeons[0].gold_total = 5;
    report_error_reset();
    EXPECT_EQ(load_level_script(7), 1);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(v(game.dungeons[0].gold_total), 705);
    EXPECT_EQ(v(game.script.win_condition_count), 1);
    EXPECT_EQ(load_level_script(8), 0);
    EXPECT_NE(std::string(report_error_last()).find("Cannot load SCRIPT file"), std::string::npos);
    EXPECT_EQ(v(game.script.win_condition_count), 0); // the stores were cleared first
}

// ---- Run time -----------------------------------------------------------------------

TEST_F(Script, ConditionFiresOnceOrEveryTurnWhenReusable) {
    parse({"IF(PLAYER0, MONEY, >=, 1000)", "ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, 1, 2, 5, 100)",
           "NEXT_COMMAND_REUSABLE", "ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, ARCHER, 2, 1, 1, 0)", "ENDIF"});
    // One below the threshold: ">=" must still be false at 999 and become true at exactly 1000.
    game.dungeons[0].gold_total = 999;
    script_process_turn_body();
    EXPECT_EQ(creatures_of(4, -1), 0);
    game.dungeons[0].gold_total = 1000;
    // Three turns with the condition true. The plain command runs in the first and makes its two
    // knights once; the reusable one makes an archer in each turn, three in all.
    for (int turn = 0; turn < 3; ++turn) {
        script_process_turn_body();
        ++game.GameTurn;
    }
    EXPECT_EQ(creatures_of(4, 6), 2);
    EXPECT_EQ(creatures_of(4, 3), 3);
    EXPECT_EQ(v(game.script.creature_adds[0].flags), SCRF_DONE);
    // With the condition false again the reusable command must pause: the archers stay at three.
    game.dungeons[0].gold_total = 10;
    script_process_turn_body();
    EXPECT_EQ(creatures_of(4, 3), 3);
}

TEST_F(Script, NestedConditionsStartTheTurnAfter) {
    parse({"IF(PLAYER0, FLAG0, ==, 1)", "IF(PLAYER0, FLAG1, ==, 1)", "SET_FLAG(PLAYER0, FLAG2, 1)", "ENDIF",
           "ENDIF"});
    // Both flags are set before the first turn, so only the nesting rule can hold the inner
    // condition back.
    script_run_command(SCMD_SET_FLAG, 0, 0, 1, 0);
    script_run_command(SCMD_SET_FLAG, 0, 1, 1, 0);
    script_process_turn_body(); // the outer became true: the inner is false this turn
    // The "became true" bit lasts for one turn, and it is what makes inner conditions wait. On the
    // next turn it is gone, the inner IF is evaluated, and its command runs in that same turn.
    EXPECT_EQ(v(game.script.conditions[0].state), SCRC_TRUE | SCRC_HAS_BEEN_TRUE | SCRC_BECAME_TRUE);
    EXPECT_EQ(v(game.script.conditions[1].state), 0);
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 2), 0);
    script_process_turn_body();
    EXPECT_EQ(v(game.script.conditions[0].state), SCRC_TRUE | SCRC_HAS_BEEN_TRUE);
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 2), 1);
    // Outer false: inner false too, bit 1 stays.
    script_run_command(SCMD_SET_FLAG, 0, 0, 0, 0);
    script_process_turn_body();
    // The "has been true" bit records the past and survives the condition turning false; only the
    // current-truth bit is cleared.
    EXPECT_EQ(v(game.script.conditions[0].state), SCRC_HAS_BEEN_TRUE);
    EXPECT_EQ(v(game.script.conditions[1].state & SCRC_TRUE), 0);
}

TEST_F(Script, AnyPlayerConditionAndAvailability) {
    parse({"IF(ALL_PLAYERS, MONEY, >, 500)", "SET_FLAG(PLAYER0, FLAG0, 1)", "ENDIF",
           "IF_AVAILABLE(PLAYER0, WORKSHOP, ==, 1)", "SET_FLAG(PLAYER0, FLAG1, 1)", "ENDIF",
           "IF_AVAILABLE(PLAYER0, STEEL, ==, 1)", "SET_FLAG(PLAYER0, FLAG3, 1)", "ENDIF"});
    game.dungeons[4].gold_total = 5000; // the hero player is not counted
    script_process_turn_body();
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 0), 0);
    // 501 is just above the limit. One dungeon is enough to satisfy ALL_PLAYERS, and player 2
    // counts here even without being marked as in use.
    game.dungeons[2].gold_total = 501;
    script_process_turn_body();
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 0), 1);
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 1), 0);
    script_run_command(SCMD_ROOM_AVAILABLE, 0, 8, 1, 1);
    // Player 8 means all players, so dungeon 3 is checked below too. With arguments 0 and 1 the
    // door ends up both available and placeable, whereas 1 and 0 for a trap give buildable but not
    // placeable.
    script_run_command(SCMD_DOOR_AVAILABLE, 8, 3, 0, 1);
    script_process_turn_body();
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 1), 1);
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 3), 1);
    EXPECT_EQ(dungeon_byte(3, script_access::DNG_DOOR_AVAILABLE + 3), 1);
    EXPECT_EQ(dungeon_byte(3, script_access::DNG_DOOR_PLACEABLE + 3), 1);
}

TEST_F(Script, VariablesOfTheDungeon) {
    Dungeon& d = game.dungeons[1];
    d.gold_total = 1234;
    d.worker_count = 7;
    d.creature_count = 5;
    d.door_count = 3;
    d.claimed_area = 99;
    d.hate[2] = 1;
    // Variables 14 upwards are 16-bit counters in one table, so number 16 lies 2 * (16 - 14) = 4
    // bytes in.
    script_access::write<u16>(&d, script_access::DNG_STATISTICS_2767 + 2 * 2, u16{42}); // BATTLES_WON
    // Research is kept in 256ths and scripts see whole points: 256 * 10 + 7 reads back as 10, the
    // remainder dropped.
    script_access::write<s32>(&d, script_access::DNG_TOTAL_RESEARCH, 256 * 10 + 7);
    game.GameTurn = 500;
    // Setting a timer records the current turn. Set at 500 and read at 650, it gives 150; a timer
    // that was not started reads 0.
    script_run_command(SCMD_SET_TIMER, 1, 2, 0, 0);
    game.GameTurn = 650;
    EXPECT_EQ(script_get_variable(1, 1, 0), 1234);
    EXPECT_EQ(script_get_variable(1, 5, 0), 650);
    EXPECT_EQ(script_get_variable(1, 7, 23), 7); // imps: the worker count
    EXPECT_EQ(script_get_variable(1, 8, 0), 7);
    EXPECT_EQ(script_get_variable(1, 9, 0), 5);
    EXPECT_EQ(script_get_variable(1, 10, 0), 10);
    EXPECT_EQ(script_get_variable(1, 11, 0), 3);
    EXPECT_EQ(script_get_variable(1, 12, 0), 99);
    EXPECT_EQ(script_get_variable(1, 16, 0), 42);
    EXPECT_EQ(script_get_variable(1, 21, 2), 150);
    EXPECT_EQ(script_get_variable(1, 21, 3), 0); // not running
    // Out-of-range input gives 0 and is not an error. The same holds below for an unknown variable
    // and for player 8, which this function does not spread over all players.
    EXPECT_EQ(script_get_variable(1, 21, 99), 0);
    EXPECT_EQ(script_get_variable(1, 22, 0), 1); // no heart
    EXPECT_EQ(script_get_variable(0, 22, 0), 0);
    EXPECT_EQ(script_get_variable(1, 99, 0), 0);
    EXPECT_EQ(script_get_variable(8, 1, 0), 0);
    // ALL_DUNGEONS_DESTROYED: from player 0's side, player 2 in use with a heart.
    EXPECT_EQ(script_get_variable(0, 34, 0), 1);
    // The player needs both the in-use mark and a heart to count as a surviving rival. The
    // borrowed heart of player 0 is enough, since only its index is stored.
    game.players[2].player_flags = PLF_IN_USE;
    game.dungeons[2].heart_thing = heart;
    EXPECT_EQ(script_get_variable(0, 34, 0), 0);
    for (int c = 0; c <= 7; ++c) {
        // Together the two lines pin the codes: 1 ==, 2 !=, 3 <, 4 >, 5 <= and 6 >=, while 0 and 7
        // are never true. The pair with -1 also requires a signed comparison, since as an unsigned
        // number it would be larger than 3.
        EXPECT_EQ(script_compare(c, 3, 3), c == 1 || c == 5 || c == 6) << c;
        EXPECT_EQ(script_compare(c, -1, 3), c == 2 || c == 3 || c == 5) << c;
    }
}

// Calls commands directly, without parser or conditions. The arguments are the command, the
// player, and then three values whose meaning depends on the command.
TEST_F(Script, ValueCommandsReachTheirFields) {
    script_run_command(SCMD_SET_HATE, 1, 3, 77, 0);
    EXPECT_EQ(v(game.dungeons[1].hate[3]), 77);
    script_run_command(SCMD_SET_HATE, 9, 3, 77, 0); // no such player: nothing
    script_run_command(SCMD_CREATURE_AVAILABLE, 8, 16, 1, 1);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(dungeon_byte(p, script_access::DNG_CREATURE_ALLOWED + 16), 1);
        EXPECT_EQ(dungeon_byte(p, script_access::DNG_CREATURE_AVAILABLE + 16), 1);
    }
    script_run_command(SCMD_TRAP_AVAILABLE, 2, 5, 1, 0);
    EXPECT_EQ(dungeon_byte(2, script_access::DNG_TRAP_BUILDABLE + 5), 1);
    EXPECT_EQ(dungeon_byte(2, script_access::DNG_TRAP_PLACEABLE + 5), 0);
    script_run_command(SCMD_MAX_CREATURES, 1, 17, 0, 0);
    EXPECT_EQ(script_access::read<s32>(&game.dungeons[1], script_access::DNG_MAX_CREATURES), 17);
    script_run_command(SCMD_SET_CREATURE_MAX_LEVEL, 0, 16, 5, 0);
    // 64 is 4 * 16: entry 16, the troll, in a table of 4-byte limits.
    EXPECT_EQ(script_access::read<s32>(&game.dungeons[0], script_access::DNG_CREATURE_MAX_LEVEL + 64), 5);
    script_run_command(SCMD_SET_CREATURE_HEALTH, 0, 16, 900, 0);
    script_run_command(SCMD_SET_CREATURE_STRENGTH, 0, 16, 60, 0);
    EXPECT_EQ(v(game.creature_stats[16].base_health), 900);
    EXPECT_EQ(v(game.creature_stats[16].Strength), 60);
    script_run_command(SCMD_SET_CREATURE_FEAR, 0, 99, 60, 0); // out of range: nothing
    script_run_command(SCMD_ALLY_PLAYERS, 0, 1, 2, 0);
    // Repeated to show that the command sets the alliance and does not toggle it. Each player
    // holds a bit mask of allies, and both sides are written.
    script_run_command(SCMD_ALLY_PLAYERS, 0, 1, 2, 0); // allies stay allies
    EXPECT_EQ(v(game.players[1].alliances), 1u << 2);
    EXPECT_EQ(v(game.players[2].alliances), 1u << 1);
    script_run_command(SCMD_DEAD_CREATURES_RETURN_TO_POOL, 0, 0, 0, 0);
    EXPECT_EQ(v(game.state_flags & 0x08), 0);
    script_run_command(SCMD_BONUS_LEVEL_TIME, 0, 4321, 0, 0);
    EXPECT_EQ(v(game.bonus_level_end_turn), 4321u);
    script_run_command(SCMD_SET_GENERATE_SPEED, 0, 350, 0, 0);
    EXPECT_EQ(script_access::read<u16>(&game, 0x14e92c), 350);
    // One bit per player, so 5 marks players 0 and 2. The reset has to clear the whole mask.
    game.action_points[2].players_reached = 5;
    script_run_command(SCMD_RESET_ACTION_POINT, 0, 2, 0, 0);
    EXPECT_EQ(v(game.action_points[2].players_reached), 0);
    // RESEARCH: the first for a player empties its list.
    game.dungeons[0].research_count = 3;
    parse({"RESEARCH(PLAYER0, ROOM, LAIR, 100)", "RESEARCH(PLAYER0, MAGIC, POWER_SPEED, 200)"});
    // Two and not five: the three old entries were dropped by the first RESEARCH line, and the
    // second line then added to the new list.
    EXPECT_EQ(v(game.dungeons[0].research_count), 2);
    EXPECT_EQ(v(game.dungeons[0].research_list[1].kind), 1);
    EXPECT_EQ(v(game.dungeons[0].research_list[1].model), 11);
    EXPECT_EQ(v(game.dungeons[0].research_list[1].amount), 200);
}

TEST_F(Script, WinAndLose) {
    // The two flags let the test decide when each outcome becomes true. On the first turn both are
    // 0, so the level goes on.
    parse({"IF(PLAYER0, FLAG0, ==, 1)", "WIN_GAME", "ENDIF", "IF(PLAYER2, FLAG5, ==, 1)", "LOSE_GAME",
           "ENDIF"});
    script_process_turn_body();
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_PLAYING);
    // A lose condition on another player still ends the local player's level.
    script_run_command(SCMD_SET_FLAG, 2, 5, 1, 0);
    script_process_turn_body();
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_LOST);
    // Once the level is over the script stands still.
    script_run_command(SCMD_SET_FLAG, 0, 0, 1, 0);
    // FLAG0 is now 1, so evaluating condition 0 would change its state. An unchanged state shows
    // that the conditions were not even looked at.
    const u8 before = game.script.conditions[0].state;
    script_process_turn_body();
    EXPECT_EQ(v(game.script.conditions[0].state), before);
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_LOST);

    // Putting the player back to playing starts the script again. With FLAG5 cleared the lose
    // condition no longer holds, and the win condition on FLAG0, set earlier, decides.
    game.players[0].victory_state = VICTORY_PLAYING;
    script_run_command(SCMD_SET_FLAG, 2, 5, 0, 0);
    script_process_turn_body();
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_WON);

    // A network game runs the commands but decides nothing here.
    game.players[0].victory_state = VICTORY_PLAYING;
    game.game_flags = GNF_NETWORK;
    script_process_turn_body();
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_PLAYING);
}

// TIMES_BROKEN_INTO shares its number with the action-point condition: an IF on it reads
// the dungeon's break-in count, whatever the action point of that number does.
TEST_F(Script, TimesBrokenIntoIsTheVariableNotAnActionPoint) {
    parse({"IF(PLAYER0, TIMES_BROKEN_INTO, >=, 2)", "SET_FLAG(PLAYER0, FLAG3, 1)", "ENDIF"});
    // Point 2 has the same number as the limit in the IF. If the condition were taken for an
    // action point, this bit could make it true.
    game.action_points[2].players_reached = 0x01; // action point 2 reached by player 0
    script_process_turn_body();
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 3), 0);
    const u16 broken = 2;
    // Variable 19 in the table of 16-bit counters that starts at 14, so it lies 2 * (19 - 14) = 10
    // bytes in.
    std::memcpy(reinterpret_cast<u8*>(&game.dungeons[0]) + script_access::DNG_STATISTICS_2767 + 2 * (19 - 14),
                &broken, sizeof broken);
    script_process_turn_body();
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 3), 1);
}

TEST_F(Script, ActionPointsSeeCreaturesEvery32Turns) {
    parse({"IF_ACTION_POINT(1, PLAYER0)", "SET_FLAG(PLAYER0, FLAG4, 1)", "ENDIF",
           "IF_ACTION_POINT(2, ALL_PLAYERS)", "SET_FLAG(PLAYER0, FLAG5, 1)", "ENDIF"});
    // The arguments are owner, creature kind, location, gold and level counted from 0. Location 0
    // is a player number, meaning that player's heart.
    Thing* imp = script_create_creature(0, 23, 0, 0, 0); // at player 0's heart
    ASSERT_NE(imp, nullptr);
    // Puts the imp at the head of player 0's creature list by hand, so the dungeon is known to
    // hold it when the points are updated.
    game.dungeons[0].creature_list = imp->index;
    imp->position.x = game.action_points[1].x;
    imp->position.y = static_cast<u16>(game.action_points[1].y + 2 * 256); // 2 subtiles off, range 3
    game.GameTurn = 30;                                                    // 30 + 1 is no multiple of 32
    action_points_update_body();
    EXPECT_EQ(v(game.action_points[1].players_reached), 0);
    // 31 + 1 = 32, so this is the turn on which point 1 is checked; nothing else changed since the
    // call before.
    game.GameTurn = 31;
    action_points_update_body();
    EXPECT_EQ(v(game.action_points[1].players_reached), 1);
    EXPECT_EQ(v(game.action_points[2].players_reached), 0);
    // The update only marks who reached a point. The IF turns true when the script step reads that
    // mark, so the update has to run first.
    script_process_turn_body();
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 4), 1);
    EXPECT_EQ(dungeon_byte(0, script_access::DNG_SCRIPT_FLAGS + 5), 0);
    // Out of range: 3 subtiles is not below a range of 3.
    imp->position.x = game.action_points[2].x;
    imp->position.y = static_cast<u16>(game.action_points[2].y + 3 * 256);
    // 62 + 2 = 64: the point's number is added to the turn, so point 2 has its check on a
    // different turn from point 1.
    game.GameTurn = 62;
    action_points_update_body();
    EXPECT_EQ(v(game.action_points[2].players_reached), 0);
}

TEST_F(Script, CreaturesAtHeroGatesHeartsAndParties) {
    // Location -1001 is hero gate 1, made in SetUp at subtile 40; the creature must stand at the
    // gate's own position.
    Thing* at_gate = script_create_creature(4, 6, -1001, 30, 2);
    ASSERT_NE(at_gate, nullptr);
    EXPECT_EQ(v(at_gate->position.x), 40 * 256 + 128);
    EXPECT_EQ(v(at_gate->gold_carried), 30);
    EXPECT_EQ(v(at_gate->motion_flags & TMF_BASE_VELOCITY_PENDING), TMF_BASE_VELOCITY_PENDING);
    report_error_reset();
    EXPECT_EQ(script_create_creature(4, 6, -1002, 0, 0), nullptr);
    EXPECT_NE(std::string(report_error_last()).find("Script error - could not find hero door"),
              std::string::npos);
    // Locations from 0 up are player numbers. Player 3 has no heart to stand at, so creation gives
    // null and a report.
    EXPECT_EQ(script_create_creature(0, 6, 3, 0, 0), nullptr); // player 3 has no heart
    EXPECT_NE(std::string(report_error_last()).find("SCRIPT SUPPORT - Player 0 has no dungeon heart"),
              std::string::npos);
    EXPECT_EQ(script_create_creature(8, 6, 0, 0, 0), nullptr); // no such owner

    parse({"CREATE_PARTY(P)", "ADD_TO_PARTY(P, ARCHER, 2, 10, ATTACK_ROOMS, 50)",
           "ADD_TO_PARTY(P, KNIGHT, 6, 20, ATTACK_DUNGEON_HEART, 0)",
           "ADD_TO_PARTY(P, MONK, 1, 30, DEFEND_PARTY, 0)"});
    // Taken first because the knight made at the gate already belongs to player 4.
    const s32 before = creatures_of(4, -1);
    // Party 0 for owner 4 at action point 2, made twice: three members each time gives six
    // creatures. The creature returned is the leader.
    Thing* leader = script_create_party(0, 4, -2, 2);
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(creatures_of(4, -1), before + 6);
    EXPECT_EQ(v(leader->model), 6); // the knight, the highest level
    for (const Thing& t : game.things) {
        if (!(t.in_use_flags & TF_IN_USE) || t.thing_class != TCls_Creature || t.model != 3) continue;
        const CreatureControl* c = creature_control_get(t.control_number);
        EXPECT_EQ(v(c->hero_objective), 1);
        // The script's delay of 50 becomes an absolute turn: created at turn 100, the archers idle
        // until 150.
        EXPECT_EQ(v(c->hero_idle_until), game.GameTurn + 50);
    }
    EXPECT_EQ(script_create_party(5, 4, -2, 1), nullptr); // no such party
}

TEST_F(Script, StoresFromASavedGameAreCheckedAgain) {
    // Parses one proper condition with a command, then overwrites fields directly with values the
    // parser would not store. A turn step has to check counts and indexes itself, because a
    // restored record has not passed the parser's checks.
    parse({"IF(PLAYER0, MONEY, >, 1)", "SET_FLAG(PLAYER0, FLAG0, 1)", "ENDIF"});
    game.script.condition_count = 5000;
    game.script.value_count = -3;
    game.script.creature_add_count = 1 << 30;
    game.script.creature_adds[0].condition = 200;
    game.script.creature_adds[0].kind = -100;
    game.script.tunneller_count = 99;
    game.script.win_condition_count = 77;
    game.script.win_conditions[0] = 31000;
    // Links outside the normal order: 40 is later than the condition holding it, while a real
    // enclosing IF always comes earlier, and -7 is negative without being the usual -1.
    game.script.conditions[3].enclosing = 40;
    game.script.conditions[4].enclosing = -7;
    game.script.conditions[5].kind = SVAR_ACTION_POINT;
    game.script.conditions[5].index = 900;
    game.script.conditions[6].kind = SVAR_AVAILABLE;
    // For an availability condition this field holds the kind of item and not a comparison, since
    // "==" is the only operator accepted there.
    game.script.conditions[6].comparison = SCAT_ROOM;
    game.script.conditions[6].index = 5000;
    // Several turns, so that conditions are also met with the state a previous turn left in them.
    // Running to the end is part of the test; the level must also remain undecided.
    for (int i = 0; i < 3; ++i) script_process_turn_body();
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_PLAYING);
}

// ---- The built-in levels ------------------------------------------------------------

std::string repository_root() {
    return VORLAK_SOURCE_DIR;
}

// Opened as binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which the caller catches with its own checks.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Script, BuiltInScriptsParseWithoutError) {
    const std::string dir = repository_root() + "/data/levels/";
    for (const char* name : {"level01", "level02", "level50", "level03", "level04", "level05", "level06", "level07",
                              "level08", "level09", "level10", "level11", "level12", "level13", "level14", "level15",
                              "level16", "level17", "level18", "level19", "level20"}) {
        // Discards the fixture's points, gate and heart, and whatever the previous level left, so
        // a script can only refer to what its own map provides. The free list and the player
        // numbers have to be rebuilt after it.
        std::memset(&game, 0, sizeof game);
        for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
        game.hero_player_number = 4;
        game.neutral_player_number = 5;
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
        game.players[0].player_flags = PLF_IN_USE;
        // The level's action points, hero gates and hearts from its map.
        const levels_build::Level level = levels_build::parse_level(read_file(dir + name + ".lvl"));
        ASSERT_TRUE(level.error.empty()) << name << ": " << level.error;
        for (const auto& p : level.points) {
            // Stored at the map's own number, since the scripts name their points by it; a point
            // missing here would make their lines fail.
            ActionPoint& a = game.action_points[p.number];
            a.flags = APF_IN_USE;
            a.x = p.x;
            a.y = p.y;
            a.range = p.range;
            a.index = p.number;
        }
        for (const auto& t : level.things) {
            // Created at a dummy place and then moved, because the map gives exact coordinates
            // while make_object takes subtiles. The number passed on is what identifies a hero
            // gate to the scripts.
            const u16 n = make_object(t.model, t.byte14, 0, 0);
            thing_get(n)->position = MapPosition{t.x, t.y, 0};
            // Every keeper of the map is in the game.
            if (t.model == 5 && t.owner < 4) {
                game.dungeons[t.owner].heart_thing = n;
                game.players[t.owner].player_flags = PLF_IN_USE;
            }
        }
        // As the data builder writes it: DOS line ends.
        std::string text;
        for (char c : read_file(dir + name + ".txt")) {
            if (c == '\n') text += '\r';
            text += c;
        }
        ASSERT_FALSE(text.empty()) << name;
        script_stores_reset();
        report_error_reset();
        // Line by line: the parser reports nothing. The stand-in light system has no
        // lights to give, which the creature support reports for the creatures made.
        std::stringstream lines(text);
        std::string line;
        // Splits at the newline, so each line keeps its carriage return, as in the token tests,
        // and the tokenizer has to treat it as the end.
        while (std::getline(lines, line)) {
            const u32 before = report_error_count();
            EXPECT_EQ(script_parse_line(line.c_str()), 0) << name << ": " << line;
            // Compares counts instead of clearing the report, so a line that raised something is
            // noticed. Its last text is then accepted only if it begins with "scrsupp:", that is,
            // if it came from making creatures and not from parsing.
            if (report_error_count() != before) {
                EXPECT_EQ(std::string(report_error_last()).rfind("scrsupp:", 0), 0u)
                    << name << ": " << line << ": " << report_error_last();
            }
            ++script_line_number;
        }
        // An IF without its ENDIF would leave a condition open here.
        EXPECT_EQ(script_open_condition, -1) << name;
        EXPECT_GE(v(game.script.win_condition_count), 1) << name;
        EXPECT_GE(v(game.script.lose_condition_count), 1) << name;
        EXPECT_GE(v(game.script.party_count), 1) << name;
        EXPECT_GT(v(game.dungeons[0].gold_total), 0) << name;
        // Creature 23 is the imp. These are placed while parsing, so they exist before the first
        // turn.
        EXPECT_GE(creatures_of(0, 23), 4) << name; // the starting workers
        // A few hundred turns run without a report.
        for (int turn = 0; turn < 200; ++turn) {
            script_process_turn_body();
            action_points_update_body();
            ++game.GameTurn;
        }
        // With nobody acting, a level must not be won or lost within these turns, as it would be
        // if a condition already held at the start.
        EXPECT_EQ(v(game.players[0].victory_state), VICTORY_PLAYING) << name;
    }
}

} // namespace
