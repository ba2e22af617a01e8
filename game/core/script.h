// The level script: its language and parser, the loader of LEVELS\map%05d.txt and the
// run time that works through the stored commands every turn.
//
// A script file is outside input. The parser bounds every count, index, length and
// number it reads; a line that breaks a rule is reported through report_error (module
// "script") and dropped, and nothing it names ever reaches past a store. The run time
// checks the stores again, because they come back from saved games.
//
// Set-up commands run at once while no condition is open; under a condition they are
// stored and the run time carries them out on the turn the condition holds.
#pragma once

#include "base/types.h"
#include "game/core/script_stores.h"

// ---- Language -----------------------------------------------------------------------

constexpr int SCRIPT_TOKEN_SIZE = 100; // a token and its terminating zero
constexpr int SCRIPT_ARGS_MAX = 8;
constexpr int SCRIPT_COMMANDS_COUNT = 48;
constexpr int SCRIPT_CONDITION_STACK_DEPTH = 48;
constexpr int SCRIPT_ALL_PLAYERS = 8;

// Command ids.
enum ScriptCommandId : u8 {
    SCMD_CREATE_PARTY = 1,
    SCMD_ADD_TO_PARTY = 2,
    SCMD_ADD_PARTY_TO_LEVEL = 3,
    SCMD_ADD_CREATURE_TO_LEVEL = 4,
    SCMD_IF = 6,
    SCMD_ENDIF = 7,
    SCMD_SET_HATE = 8,
    SCMD_SET_GENERATE_SPEED = 9,
    SCMD_REM = 10,
    SCMD_START_MONEY = 11,
    SCMD_ROOM_AVAILABLE = 12,
    SCMD_CREATURE_AVAILABLE = 13,
    SCMD_MAGIC_AVAILABLE = 14,
    SCMD_TRAP_AVAILABLE = 15,
    SCMD_RESEARCH = 16,
    SCMD_COMPUTER_PLAYER = 17,
    SCMD_SET_TIMER = 18,
    SCMD_IF_ACTION_POINT = 19,
    SCMD_ADD_TUNNELLER_TO_LEVEL = 20,
    SCMD_WIN_GAME = 21,
    SCMD_LOSE_GAME = 22,
    SCMD_SET_FLAG = 25,
    SCMD_MAX_CREATURES = 26,
    SCMD_NEXT_COMMAND_REUSABLE = 27,
    SCMD_DOOR_AVAILABLE = 30,
    SCMD_DISPLAY_OBJECTIVE = 37,
    SCMD_DISPLAY_INFORMATION = 38,
    SCMD_ADD_TUNNELLER_PARTY_TO_LEVEL = 40,
    SCMD_ADD_CREATURE_TO_POOL = 41,
    SCMD_RESET_ACTION_POINT = 42,
    SCMD_TUTORIAL_FLASH_BUTTON = 54,
    SCMD_SET_CREATURE_MAX_LEVEL = 59,
    SCMD_SET_MUSIC = 60,
    SCMD_SET_CREATURE_HEALTH = 61,
    SCMD_SET_CREATURE_STRENGTH = 62,
    SCMD_SET_CREATURE_ARMOUR = 63,
    SCMD_SET_CREATURE_FEAR = 64,
    SCMD_DISPLAY_OBJECTIVE_WITH_POS = 65,
    SCMD_IF_AVAILABLE = 66,
    SCMD_SET_COMPUTER_GLOBALS = 68,
    SCMD_SET_COMPUTER_CHECKS = 69,
    SCMD_SET_COMPUTER_EVENT = 70,
    SCMD_SET_COMPUTER_PROCESS = 71,
    SCMD_ALLY_PLAYERS = 72,
    SCMD_DEAD_CREATURES_RETURN_TO_POOL = 73,
    SCMD_DISPLAY_INFORMATION_WITH_POS = 74,
    SCMD_BONUS_LEVEL_TIME = 75,
    SCMD_PRINT = 76,
};

// Condition kinds that are not script variables.
enum : u8 {
    SVAR_MONEY = 1,
    SVAR_GAME_TURN = 5,
    SVAR_CREATURE = 7,
    SVAR_TOTAL_CREATURES = 9,
    SVAR_ACTION_POINT = 19,
    SVAR_TIMER = 21,
    SVAR_DUNGEON_DESTROYED = 22,
    SVAR_FLAG = 25,
    SVAR_ROOM = 26,
    SVAR_ALL_DUNGEONS_DESTROYED = 34,
    SVAR_DOOR = 35,
    SVAR_AVAILABLE = 66,
};

// Item categories of IF_AVAILABLE (the comparison byte of a kind-66 condition).
enum : u8 {
    SCAT_POWER = 30,
    SCAT_TRAP = 31,
    SCAT_DOOR = 32,
    SCAT_ROOM = 33,
};

// Head-for kinds of tunnellers.
enum : u8 {
    HEAD_FOR_ACTION_POINT = 1,
    HEAD_FOR_DUNGEON = 2,
    HEAD_FOR_DUNGEON_HEART = 3,
    HEAD_FOR_APPROPRIATE_DUNGEON = 4,
};

// A row of the command table: the name, the argument kinds ('A' text, 'N' number, ' '
// none; at most 8) and the command id.
struct ScriptCommandDesc {
    const char* name;
    char args[SCRIPT_ARGS_MAX + 1];
    u8 id;
};

// A row of a name table; the tables end with a row whose name is null.
struct ScriptNameEntry {
    const char* name;
    s32 value;
};

extern const ScriptCommandDesc script_command_table[SCRIPT_COMMANDS_COUNT];
extern const ScriptNameEntry script_player_names[];
extern const ScriptNameEntry script_variable_names[];
extern const ScriptNameEntry script_comparison_names[];
extern const ScriptNameEntry script_room_names[];
extern const ScriptNameEntry script_creature_names[];
extern const ScriptNameEntry script_power_names[];
extern const ScriptNameEntry script_trap_names[];
extern const ScriptNameEntry script_door_names[];
extern const ScriptNameEntry script_research_names[];
extern const ScriptNameEntry script_timer_names[];
extern const ScriptNameEntry script_flag_names[];
extern const ScriptNameEntry script_head_for_names[];
extern const ScriptNameEntry script_objective_names[];

// ---- Parser -------------------------------------------------------------------------

// Parser state; not part of the saved game.
extern s32 script_line_number;
extern s16 script_open_condition;
extern u16 script_condition_stack[SCRIPT_CONDITION_STACK_DEPTH];
extern s32 script_condition_stack_top; // entries in use
extern u8 script_reusable_countdown;

// Line 1, no open condition, an empty stack, no reusable countdown.
void script_parser_reset();

// The tokenizer. `state` points into a zero-terminated line and is moved past the
// token; the token's text (at most 99 characters, cut to fit) goes to `out`. Returns the
// command-table row when the token is a command word, else null. `end_of_line` is set
// when the line holds nothing more.
const ScriptCommandDesc* script_next_token(const char** state, char* out, bool* end_of_line);

// The value of the first entry whose name equals the text exactly, else -1.
s32 script_name_lookup(const ScriptNameEntry* table, const char* text);

// Parses and carries out or stores one line: 0, or -1 when the line had too few
// arguments for its command.
s32 script_parse_line(const char* line);

// Runs a value command at once when no condition is open, else stores it.
void script_store_value(s32 id, s32 first, s32 second, s32 third, s32 fourth);

// Loads and parses the level's LEVELS\map%05d.txt, after clearing the stores and the
// dungeons' script state: 1 when read and parsed, 0 when the file could not be read.
s32 load_level_script(s32 level);
// The same on a script held in memory (the loader's second half; tests and the fuzz
// harness use it). The text need not end with a zero.
s32 load_level_script_text(const char* text, s32 length);
// The stores cleared and the dungeons' script state set as before a script is read.
void script_stores_reset();

// ---- Run time -----------------------------------------------------------------------

// Once a turn, from the turn update.
void script_process_turn();
// What script_process_turn and action_points_update do. While the turn update's
// stand-ins for those two are still linked, they win at link time, and code that needs
// the run time itself (its tests) calls these.
void script_process_turn_body();
void action_points_update_body();
void script_evaluate_conditions();
// A value command; ids without an effect do nothing.
void script_run_command(s32 id, s32 first, s32 second, s32 third, s32 fourth);
s32 script_get_variable(s32 player, s32 kind, s32 index);
bool script_compare(s32 comparison, s32 a, s32 b);
// Whether a stored record's condition holds (255: no condition).
bool script_condition_holds(u8 condition);
// Once a turn, from the turn update: the players whose creatures reached each point.
void action_points_update();
