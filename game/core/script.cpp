/*
 * Turns a level's text script into actions and, each game turn, into the events it causes.
 * script_parse_line splits a line into tokens and dispatch checks them. A command that runs
 * outside an IF takes effect while the script is read, and one that waits for an IF is kept in
 * game.script with its condition's index. In play, script_process_turn re-evaluates the conditions
 * and then fires the entries whose condition holds. The stores must be reset, and the level's
 * action points be in place, before parsing. Action points are scanned separately and feed the
 * conditions through players_reached.
 */
#include "game/core/script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/file.h"
#include "game/core/level.h"
#include "game/core/script_access.h"
#include "game/core/scrsupp.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/entrance.h"
#include "game/creatures/research.h"
#include "game/fabric/door.h"
#include "game/fabric/magic.h"
#include "game/interface/gui.h"
#include "game/interface/newgui.h"
#include "library/dos/files.h"


using script_access::read;
using script_access::write;

// ---- Tables -------------------------------------------------------------------------

const ScriptCommandDesc script_command_table[SCRIPT_COMMANDS_COUNT] = {
    {"CREATE_PARTY", "A       ", SCMD_CREATE_PARTY},
    {"ADD_TO_PARTY", "AANNAN  ", SCMD_ADD_TO_PARTY},
    {"ADD_PARTY_TO_LEVEL", "AAAN    ", SCMD_ADD_PARTY_TO_LEVEL},
    {"ADD_CREATURE_TO_LEVEL", "AAANNN  ", SCMD_ADD_CREATURE_TO_LEVEL},
    {"IF", "AAAN    ", SCMD_IF},
    {"IF_ACTION_POINT", "NA      ", SCMD_IF_ACTION_POINT},
    {"ENDIF", "        ", SCMD_ENDIF},
    {"SET_HATE", "NNN     ", SCMD_SET_HATE},
    {"SET_GENERATE_SPEED", "N       ", SCMD_SET_GENERATE_SPEED},
    {"REM", "        ", SCMD_REM},
    {"START_MONEY", "AN      ", SCMD_START_MONEY},
    {"ROOM_AVAILABLE", "AANN    ", SCMD_ROOM_AVAILABLE},
    {"CREATURE_AVAILABLE", "AANN    ", SCMD_CREATURE_AVAILABLE},
    {"MAGIC_AVAILABLE", "AANN    ", SCMD_MAGIC_AVAILABLE},
    {"TRAP_AVAILABLE", "AANN    ", SCMD_TRAP_AVAILABLE},
    {"RESEARCH", "AAAN    ", SCMD_RESEARCH},
    {"COMPUTER_PLAYER", "AN      ", SCMD_COMPUTER_PLAYER},
    {"SET_TIMER", "AA      ", SCMD_SET_TIMER},
    {"ADD_TUNNELLER_TO_LEVEL", "AAANNN  ", SCMD_ADD_TUNNELLER_TO_LEVEL},
    {"WIN_GAME", "        ", SCMD_WIN_GAME},
    {"LOSE_GAME", "        ", SCMD_LOSE_GAME},
    {"SET_FLAG", "AAN     ", SCMD_SET_FLAG},
    {"MAX_CREATURES", "AN      ", SCMD_MAX_CREATURES},
    {"NEXT_COMMAND_REUSABLE", "        ", SCMD_NEXT_COMMAND_REUSABLE},
    {"DOOR_AVAILABLE", "AANN    ", SCMD_DOOR_AVAILABLE},
    {"DISPLAY_OBJECTIVE", "NA      ", SCMD_DISPLAY_OBJECTIVE},
    {"DISPLAY_OBJECTIVE_WITH_POS", "NNN     ", SCMD_DISPLAY_OBJECTIVE_WITH_POS},
    {"DISPLAY_INFORMATION", "N       ", SCMD_DISPLAY_INFORMATION},
    {"DISPLAY_INFORMATION_WITH_POS", "NNN     ", SCMD_DISPLAY_INFORMATION_WITH_POS},
    {"ADD_TUNNELLER_PARTY_TO_LEVEL", "AAAANNN ", SCMD_ADD_TUNNELLER_PARTY_TO_LEVEL},
    {"ADD_CREATURE_TO_POOL", "AN      ", SCMD_ADD_CREATURE_TO_POOL},
    {"RESET_ACTION_POINT", "N       ", SCMD_RESET_ACTION_POINT},
    {"SET_CREATURE_MAX_LEVEL", "AAN     ", SCMD_SET_CREATURE_MAX_LEVEL},
    {"SET_MUSIC", "N       ", SCMD_SET_MUSIC},
    {"TUTORIAL_FLASH_BUTTON", "NN      ", SCMD_TUTORIAL_FLASH_BUTTON},
    {"SET_CREATURE_STRENGTH", "AN      ", SCMD_SET_CREATURE_STRENGTH},
    {"SET_CREATURE_HEALTH", "AN      ", SCMD_SET_CREATURE_HEALTH},
    {"SET_CREATURE_ARMOUR", "AN      ", SCMD_SET_CREATURE_ARMOUR},
    {"SET_CREATURE_FEAR", "AN      ", SCMD_SET_CREATURE_FEAR},
    {"IF_AVAILABLE", "AAAN    ", SCMD_IF_AVAILABLE},
    {"SET_COMPUTER_GLOBALS", "ANNNNNN ", SCMD_SET_COMPUTER_GLOBALS},
    {"SET_COMPUTER_CHECKS", "AANNNNN ", SCMD_SET_COMPUTER_CHECKS},
    {"SET_COMPUTER_EVENT", "AANN    ", SCMD_SET_COMPUTER_EVENT},
    {"SET_COMPUTER_PROCESS", "AANNNNN ", SCMD_SET_COMPUTER_PROCESS},
    {"ALLY_PLAYERS", "AA      ", SCMD_ALLY_PLAYERS},
    {"DEAD_CREATURES_RETURN_TO_POOL", "N       ", SCMD_DEAD_CREATURES_RETURN_TO_POOL},
    {"BONUS_LEVEL_TIME", "N       ", SCMD_BONUS_LEVEL_TIME},
    {"PRINT", "A       ", SCMD_PRINT},
};

// The values are player numbers as the record uses them, except 8, which for_players and
// condition_evaluate expand into several players. The entry with a null name ends the table for
// script_name_lookup, so a new name must go above it.
const ScriptNameEntry script_player_names[] = {
    {"PLAYER0", 0},     {"PLAYER1", 1},     {"PLAYER2", 2}, {"PLAYER3", 3},
    {"PLAYER_GOOD", 4}, {"ALL_PLAYERS", 8}, {nullptr, 0},
};

// Each value is the kind that script_get_variable switches on, so a number added here needs a case
// there or the variable reads 0. Creatures, rooms, timers, flags and doors are not listed, because
// the IF branch of dispatch finds them in their own tables.
const ScriptNameEntry script_variable_names[] = {
    {"MONEY", 1},
    {"GAME_TURN", 5},
    {"BREAK_IN", 6},
    {"TOTAL_IMPS", 8},
    {"TOTAL_CREATURES", 9},
    {"TOTAL_RESEARCH", 10},
    {"TOTAL_DOORS", 11},
    {"TOTAL_AREA", 12},
    {"TOTAL_CREATURES_LEFT", 13},
    {"CREATURES_ANNOYED", 14},
    {"BATTLES_LOST", 15},
    {"BATTLES_WON", 16},
    {"ROOMS_DESTROYED", 17},
    {"SPELLS_STOLEN", 18},
    {"TIMES_BROKEN_INTO", 19},
    {"GOLD_POTS_STOLEN", 20},
    {"DUNGEON_DESTROYED", 22},
    {"TOTAL_GOLD_MINED", 24},
    {"DOORS_DESTROYED", 27},
    {"CREATURES_SCAVENGED_LOST", 28},
    {"CREATURES_SCAVENGED_GAINED", 29},
    {"ALL_DUNGEONS_DESTROYED", 34},
    {nullptr, 0},
};

// The codes are the cases of script_compare. They start at 1 because a condition with comparison 0
// is how IF_ACTION_POINT is told apart from an ordinary IF.
const ScriptNameEntry script_comparison_names[] = {
    {"==", 1}, {"!=", 2}, {"<", 3}, {">", 4}, {"<=", 5}, {">=", 6}, {nullptr, 0},
};

// The values index the room bytes of a dungeon and room_kind_first, so they must match the
// record's room kinds. There is no name for 7, and a script cannot refer to that kind.
const ScriptNameEntry script_room_names[] = {
    {"ENTRANCE", 1}, {"TREASURE", 2},   {"RESEARCH", 3},    {"PRISON", 4},
    {"TORTURE", 5},  {"TRAINING", 6},   {"WORKSHOP", 8},    {"SCAVENGER", 9},
    {"TEMPLE", 10},  {"GRAVEYARD", 11}, {"BARRACKS", 12},   {"GARDEN", 13},
    {"LAIR", 14},    {"BRIDGE", 15},    {"GUARD_POST", 16}, {nullptr, 0},
};

// The values are creature models, compared with thing->model when creatures are counted. They
// start at 1, which leaves 0 and the negative numbers free to mean a party in
// ScriptCreatureAdd::kind.
const ScriptNameEntry script_creature_names[] = {
    {"WIZARD", 1},           {"BARBARIAN", 2},   {"ARCHER", 3},      {"MONK", 4},      {"DWARFA", 5},
    {"KNIGHT", 6},           {"AVATAR", 7},      {"TUNNELLER", 8},   {"WITCH", 9},     {"GIANT", 10},
    {"FAIRY", 11},           {"THIEF", 12},      {"SAMURAI", 13},    {"HORNY", 14},    {"SKELETON", 15},
    {"TROLL", 16},           {"DRAGON", 17},     {"DEMONSPAWN", 18}, {"FLY", 19},      {"DARK_MISTRESS", 20},
    {"SORCEROR", 21},        {"BILE_DEMON", 22}, {"IMP", 23},        {"BUG", 24},      {"VAMPIRE", 25},
    {"SPIDER", 26},          {"HELL_HOUND", 27}, {"GHOST", 28},      {"TENTACLE", 29}, {"ORC", 30},
    {"FLOATING_SPIRIT", 31}, {nullptr, 0},
};

// The values index the power bytes of a dungeon. No name is given for 17, and the highest, 19,
// agrees with the limit of 20 in script_run_command.
const ScriptNameEntry script_power_names[] = {
    {"POWER_HAND", 1},          {"POWER_IMP", 2},          {"POWER_OBEY", 3},     {"POWER_SLAP", 4},
    {"POWER_SIGHT", 5},         {"POWER_CALL_TO_ARMS", 6}, {"POWER_CAVE_IN", 7},  {"POWER_HEAL_CREATURE", 8},
    {"POWER_HOLD_AUDIENCE", 9}, {"POWER_LIGHTNING", 10},   {"POWER_SPEED", 11},   {"POWER_PROTECT", 12},
    {"POWER_CONCEAL", 13},      {"POWER_DISEASE", 14},     {"POWER_CHICKEN", 15}, {"POWER_DESTROY_WALLS", 16},
    {"POWER_POSSESS", 18},      {"POWER_ARMAGEDDON", 19},  {nullptr, 0},
};

// The highest value here, 6, agrees with the limit of 7 that script_run_command puts on trap
// numbers. A longer table needs that limit raised too, or the new trap is silently ignored.
const ScriptNameEntry script_trap_names[] = {
    {"BOULDER", 1},       {"ALARM", 2}, {"POISON_GAS", 3}, {"LIGHTNING", 4},
    {"WORD_OF_POWER", 5}, {"LAVA", 6},  {nullptr, 0},
};

// Door kinds from 1 to 4, within the limit of 5 in script_run_command. IF and IF_AVAILABLE both
// look in this table, the first to ask whether a door of the kind exists, the second whether the
// kind is available.
const ScriptNameEntry script_door_names[] = {
    {"WOOD", 1}, {"BRACED", 2}, {"STEEL", 3}, {"MAGIC", 4}, {nullptr, 0},
};

// The type chosen here decides which table the next parameter of RESEARCH is looked up in: powers,
// rooms or creatures.
const ScriptNameEntry script_research_names[] = {
    {"MAGIC", 1},
    {"ROOM", 2},
    {"CREATURE", 3},
    {nullptr, 0},
};

// Timer 0 is a real timer, so a lookup result of 0 is a hit and a miss has to be tested as below
// zero. The eight timers are the eight 5-byte entries that script_stores_reset clears in a
// dungeon.
const ScriptNameEntry script_timer_names[] = {
    {"TIMER0", 0}, {"TIMER1", 1}, {"TIMER2", 2}, {"TIMER3", 3}, {"TIMER4", 4},
    {"TIMER5", 5}, {"TIMER6", 6}, {"TIMER7", 7}, {nullptr, 0},
};

// As with the timers, 0 is a valid number here. Each flag is one byte in the dungeon, so the value
// that SET_FLAG gives is kept modulo 256.
const ScriptNameEntry script_flag_names[] = {
    {"FLAG0", 0}, {"FLAG1", 1}, {"FLAG2", 2}, {"FLAG3", 3}, {"FLAG4", 4},
    {"FLAG5", 5}, {"FLAG6", 6}, {"FLAG7", 7}, {nullptr, 0},
};

// Names are compared letter for letter, so scripts have to use these spellings exactly as they
// stand, APPROPIATE_DUNGEON included. Changing one would make existing level scripts fail to
// parse.
const ScriptNameEntry script_head_for_names[] = {
    {"ACTION_POINT", 1}, {"DUNGEON", 2}, {"DUNGEON_HEART", 3}, {"APPROPIATE_DUNGEON", 4}, {nullptr, 0},
};

// The order of the rows has no meaning, since the lookup goes by name. The number is what is
// stored in the party member's objective byte.
const ScriptNameEntry script_objective_names[] = {
    {"STEAL_GOLD", 4},   {"STEAL_SPELLS", 5}, {"ATTACK_ENEMIES", 2}, {"ATTACK_DUNGEON_HEART", 3},
    {"ATTACK_ROOMS", 1}, {"DEFEND_PARTY", 6}, {nullptr, 0},
};

// ---- Parser state -------------------------------------------------------------------

s32 script_line_number = 1;
// Index in game.script.conditions of the innermost IF still open, or -1 outside any IF. This value
// decides whether a command is run at once or stored, so it has to be -1 when a script starts.
s16 script_open_condition = -1;
// The IFs around the innermost one, outermost first. The innermost is not on the stack but in
// script_open_condition, so an IF inside no other pushes nothing.
u16 script_condition_stack[SCRIPT_CONDITION_STACK_DEPTH];
// Number of entries in use, which is also the index of the next free one. A single open IF leaves
// it at 0.
s32 script_condition_stack_top = 0;
// Set to 2 by NEXT_COMMAND_REUSABLE and lowered at the start of each parsed line. The following
// line therefore sees 1 and the one after it 0, which confines the mark to one line.
u8 script_reusable_countdown = 0;

namespace {

constexpr const char* PARSE_MODULE = "command";
constexpr const char* RUN_MODULE = "script";
// The game record's creature-generation speed (SET_GENERATE_SPEED).
constexpr u32 GAME_GENERATE_SPEED_OFFSET = 0x14e92c;
// Used as an exclusive limit: the longest script accepted is 65534 bytes, which leaves room for
// the terminating zero in the buffers of SCRIPT_FILE_LIMIT + 1 bytes.
constexpr s32 SCRIPT_FILE_LIMIT = 65535;

// The ASCII ranges are compared directly, so the result depends neither on the locale nor on
// whether char is signed, as isalpha would.
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
    return is_letter(c) || is_digit(c);
}
// A line feed counts as an end as well as the zero, so the tokenizer can also be given text that
// has not been split into lines. A carriage return does not count and is passed over like any
// other separator.
bool line_end(char c) {
    return c == 0 || c == '\n';
}

// A decimal number with an optional minus, saturated to 32 bits; anything else reads 0.
s32 parse_number(const char* text, const char** end = nullptr) {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    // Digits are gathered in 64 bits and no longer added once the value has reached 2^40, so a
    // very long number cannot overflow. The remaining digits are still consumed, which leaves the
    // end pointer behind the whole number.
    s64 v = 0;
    while (is_digit(*p)) {
        if (v < (s64{1} << 40)) v = v * 10 + (*p - '0');
        ++p;
    }
    // The sign is applied before the limits, so that -2147483648 can be reached as well as
    // 2147483647. For example 99999999999 becomes 2147483647, and a lone minus gives 0.
    if (negative) v = -v;
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    if (v < -s64{0x7FFFFFFF} - 1) v = -s64{0x7FFFFFFF} - 1;
    if (end != nullptr) *end = p;
    return static_cast<s32>(v);
}

// The comparison is exact, and it works for scripts written in lower case because the tokenizer
// raises words to capitals first. Returns null for a word that is no command, which is the normal
// result for a parameter.
const ScriptCommandDesc* command_lookup(const char* word) {
    for (const ScriptCommandDesc& c : script_command_table)
        if (std::strcmp(c.name, word) == 0) return &c;
    return nullptr;
}

// "RANDOM(low, high)": the token becomes a number drawn from the record's
// script_random_seed, the value the host gave for this game, so that every machine
// parses the same script. The bounds are read from the text after the word; a range
// given high bound first is a parse error and the token stays the word.
void resolve_random(const char** state, char* out) {
    // The position handed in is just behind the word, so the opening bracket and spaces are
    // skipped here. The caller's position is moved behind the second bound even when the range is
    // refused, so parsing goes on with the next parameter.
    const char* p = *state;
    while (!line_end(*p) && !is_digit(*p) && *p != '-') ++p;
    const s32 low = parse_number(p, &p);
    while (!line_end(*p) && !is_digit(*p)) ++p;
    const s32 high = parse_number(p, &p);
    *state = p;
    // Without this test the span below could be 0 or negative, and the remainder would divide by
    // zero or leave the range. The token stays RANDOM, which parse_number later reads as 0.
    if (high < low) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) RANDOM range %d to %d is reversed",
                     script_line_number, static_cast<int>(low), static_cast<int>(high));
        return;
    }
    // The span is taken in 64 bits because the full 32-bit range has 4294967296 values, which no
    // 32-bit number holds. Equal bounds give a span of 1, and so that bound itself.
    const s64 span = s64{high} - low + 1;
    // The seed is drawn in a local and written back, so the next RANDOM of the script goes on from
    // it. How many draws are made and in what order is therefore part of what must agree between
    // machines.
    u32 seed = game.script_random_seed;
    seed_random(seed, 0);
    game.script_random_seed = seed;
    // The seed is unsigned, so the remainder is never negative and the result lies between the
    // bounds. With RANDOM(1, 6) and a seed of 17, the span is 6, 17 % 6 is 5, and the value is 6.
    const s64 value = low + static_cast<s64>(seed) % span;
    std::snprintf(out, SCRIPT_TOKEN_SIZE, "%lld", static_cast<long long>(value));
}

// The tokenizer; `got` tells whether a token was read.
const ScriptCommandDesc* next_token(const char** state, char* out, bool* end_of_line, bool* got) {
    // Everything that cannot begin a token is skipped: spaces, commas, brackets, a carriage
    // return, even a leading underscore. IF(PLAYER0,MONEY>=100) thus gives IF, PLAYER0, MONEY, >=
    // and 100, and the same words with spaces between them parse alike.
    const char* p = *state;
    out[0] = 0;
    *end_of_line = false;
    *got = false;
    while (!line_end(*p) && !is_alnum(*p) && std::strchr("-\"=!<>", *p) == nullptr) ++p;
    // Nothing was left on the line but separators. The token is empty and got stays false, which
    // is how the caller tells a missing parameter from an empty quoted text.
    if (line_end(*p)) {
        *end_of_line = true;
        *state = p;
        return nullptr;
    }
    *got = true;
    size_t n = 0;
    // Characters beyond the token size are dropped while the input is still consumed, so an
    // overlong word is cut short and does not spill into the next token. One place is kept for the
    // terminating zero.
    auto put = [&](char c) {
        if (n < SCRIPT_TOKEN_SIZE - 1) out[n++] = c;
    };
    const ScriptCommandDesc* command = nullptr;
    // A number ends at the first character that is not a digit, so 12ABC is read as two tokens, 12
    // and ABC. A minus without digits is reported but still counts as a token, and its number is
    // 0.
    if (*p == '-' || is_digit(*p)) {
        if (*p == '-') {
            put(*p++);
            if (!is_digit(*p))
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unexpected '-'", script_line_number);
        }
        while (is_digit(*p)) put(*p++);
        out[n] = 0;
    } else if (*p == '"') {
        // Quoted text keeps its case and may hold spaces and commas, and the quotes themselves are
        // not stored. Without a closing quote it runs to the end of the line.
        ++p;
        while (!line_end(*p) && *p != '"') put(*p++);
        if (*p == '"') ++p;
        out[n] = 0;
    } else if (*p == '=' || *p == '!') {
        const char c = *p++;
        put(c);
        // A single = or ! is reported and kept as a token of one character. No comparison has such
        // a name, so the command that uses it is refused later on.
        if (*p == '=') {
            put(*p++);
        } else {
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Expected '=' after '%c'", script_line_number,
                         c);
        }
        out[n] = 0;
    } else if (*p == '<' || *p == '>') {
        put(*p++);
        if (*p == '=') put(*p++);
        out[n] = 0;
    } else {
        while (is_alnum(*p) || *p == '_') {
            const char c = *p++;
            // Words are raised to capitals because the tables hold capitals and are compared
            // exactly. Quoted text does not pass here, so a party created with a quoted lower-case
            // name is not found by the same name without quotes.
            put(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        out[n] = 0;
        // RANDOM is replaced by its number inside the tokenizer, so it can stand for any parameter
        // and no command needs to know of it. The command lookup is skipped, since what is left is
        // a number.
        if (std::strcmp(out, "RANDOM") == 0) {
            resolve_random(&p, out);
        } else {
            command = command_lookup(out);
        }
    }
    // Set as soon as the token touches the end of the line, which spares the caller one more read.
    // A closing bracket or a space after the last token leaves it false, and the next call then
    // finds no token.
    if (line_end(*p)) *end_of_line = true;
    *state = p;
    return command;
}

// ---- Parser helpers -----------------------------------------------------------------

bool player_is_dungeon(s32 player) {
    // True for one real player, the heroes' PLAYER_GOOD included. It rejects both -1, an unknown
    // name, and 8, which stands for ALL_PLAYERS, so one test covers commands that need a single
    // owner.
    return player >= 0 && player < PLAYERS_COUNT;
}

// Read when an entry is stored, while the countdown is 1 on the line after NEXT_COMMAND_REUSABLE.
// On other lines it is 0, and the stored entry will fire once.
u8 stored_flags() {
    return static_cast<u8>(script_reusable_countdown & SCRF_REUSABLE);
}
// Conditions are stored in the entries as one byte. Callers use this when an IF is open; the -1 of
// no open IF would come out as 255.
u8 open_condition_byte() {
    return static_cast<u8>(script_open_condition);
}

// A script location: a player name, an action point 1..31 in use (stored as minus its
// number), or 0 or -n for hero gate n (stored as -n - 1000). For objectives, 0 stays 0.
bool parse_location(const char* text, s32* out, bool objective) {
    // Names are tried before numbers because parse_number gives 0 for a word. The three sorts of
    // place then share one signed number: PLAYER2 is 2, action point 5 is -5 and hero gate 3 is
    // -1003.
    const s32 player = script_name_lookup(script_player_names, text);
    if (player >= 0) {
        *out = player;
        return true;
    }
    const s32 n = parse_number(text);
    if (n > 0) {
        if (n >= ACTION_POINTS_COUNT) {
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown where_id, '%s'", script_line_number,
                         text);
            return false;
        }
        // The action point is checked while the script is read, so the level's action points must
        // already be in the record. A point that is not in use is refused here and does not
        // surface later as an arrival at nowhere.
        if (!(game.action_points[n].flags & APF_IN_USE)) {
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown Action Point, '%s'", script_line_number,
                         text);
            return false;
        }
        *out = -n;
        return true;
    }
    // An objective may do without a place, which is what 0 means here. A word that is not a player
    // name also reads as 0, so it takes this way for an objective and is an error for other
    // commands.
    if (n == 0 && objective) {
        *out = 0;
        return true;
    }
    // A negative number is a hero gate, looked up by its positive number, so the gates of the
    // level must also be placed before the script is read.
    if (n == 0 || n < -255 || script_find_hero_door(-n) == 0) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown Hero Door, '%s'", script_line_number, text);
        return false;
    }
    *out = n + SCRIPT_HERO_DOOR_BASE;
    return true;
}

// Gives the index of the first party with the name, or -1. If two parties were created with one
// name, the first is used for both. The second limit in the loop keeps a count that is too large
// from running past the array.
s32 party_by_name(const char* name) {
    const s32 count = game.script.party_count;
    for (s32 i = 0; i < count && i < SCRIPT_PARTIES_MAX; ++i)
        if (std::strncmp(game.script.parties[i].name, name, SCRIPT_PARTY_NAME_SIZE) == 0) return i;
    return -1;
}

// Scripts count creature levels from 1 to 10, and the callers store them less one, as 0 to 9. The
// error is reported here, so a caller just returns.
bool level_in_range(s32 level) {
    if (level >= 1 && level <= 10) return true;
    report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid CREATURE LEVEL parameter", script_line_number);
    return false;
}

// Opens a condition under the open one.
void open_condition(s32 player, s32 kind, s32 index, s32 comparison, s32 value) {
    ScriptStores& s = game.script;
    if (s.condition_count < 0 || s.condition_count >= SCRIPT_CONDITIONS_MAX) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many conditions in script", script_line_number);
        return;
    }
    // The enclosing IF is saved before the new one takes its place, so that ENDIF can return to
    // it. The depth is checked before anything is written, so a refused IF leaves both the stack
    // and the condition list as they were.
    if (script_open_condition >= 0) {
        if (script_condition_stack_top >= SCRIPT_CONDITION_STACK_DEPTH) {
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Conditions too deep in script",
                         script_line_number);
            return;
        }
        script_condition_stack[script_condition_stack_top++] = static_cast<u16>(script_open_condition);
    }
    // New conditions are appended, so an enclosing condition has a lower index than those inside
    // it. script_evaluate_conditions relies on this to settle the outer one first in a single
    // pass. Two nested IFs in a fresh script get indexes 0 and 1, the second with enclosing 0.
    ScriptCondition& c = s.conditions[s.condition_count];
    std::memset(&c, 0, sizeof c);
    c.enclosing = script_open_condition;
    c.player = static_cast<u8>(player);
    c.kind = static_cast<u8>(kind);
    c.index = static_cast<u16>(index);
    c.comparison = static_cast<u8>(comparison);
    c.value = value;
    script_open_condition = static_cast<s16>(s.condition_count);
    ++s.condition_count;
}

// For ALL_PLAYERS every dungeon, else the one player.
template <class F> void for_players(s32 player, F f) {
    // A number that is neither ALL_PLAYERS nor a single player calls f for nobody. Callers that
    // run stored commands depend on this, since the player byte is not checked before it gets
    // there.
    if (player == SCRIPT_ALL_PLAYERS) {
        for (s32 p = 0; p < DUNGEONS_COUNT; ++p) f(p);
    } else if (player_is_dungeon(player)) {
        f(player);
    }
}

// Needed because a quoted name reaches this point in the case it was typed in. A null on either
// side is never a match, so an entry without a name is simply passed over.
bool names_equal_nocase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// n points behind the player, so n[0] to n[5] are the six numbers in the order of the script line.
// They are written while the script is read, even under an IF, because this command has no stored
// form.
void set_computer_globals(s32 player, const s32* n) {
    for_players(player, [&](s32 p) {
        ComputerPlayer& c = game.computer_players[p];
        c.dig_job_percent = n[0];                 // +28
        c.enabled = n[1];                         // +20
        c.task_interval = static_cast<u32>(n[2]); // +24
        c.room_build_limit = n[3];                // +48
        c.first_turn = static_cast<u32>(n[4]);    // +44
        c.route_test = n[5];                      // +32
    });
}

bool set_computer_checks(s32 player, const char* name, const s32* n) {
    bool found = false;
    for_players(player, [&](s32 p) {
        ComputerPlayer& c = game.computer_players[p];
        // The entry flagged 0x02 ends the list, and the flag is tested after the name so that this
        // last entry can match too. The search does not stop at a match: entries of the same name
        // are all set, for all players addressed.
        for (ComputerCheck& check : c.checks) {
            if (names_equal_nocase(script_computer_check_name(check.name), name)) {
                check.interval = n[0];
                // The five numbers fall into place as interval, three parameters and last run
                // turn. With 100, 1, 2, 3, 0 the interval becomes 100, the parameters 1, 2 and 3,
                // and the last run turn 0.
                for (int i = 0; i < 3; ++i) check.params[i] = n[1 + i];
                check.last_run_turn = n[4];
                found = true;
            }
            if (check.flags & 0x02) break;
        }
    });
    return found;
}

bool set_computer_event(s32 player, const char* name, const s32* n) {
    bool found = false;
    for_players(player, [&](s32 p) {
        ComputerPlayer& c = game.computer_players[p];
        for (ComputerEvent& event : c.events) {
            // This list ends at an entry without a name, not at a flag as the checks do, so the
            // test has to come before the comparison.
            if (event.name == 0) break;
            if (names_equal_nocase(script_computer_event_name(event.name), name)) {
                event.params[0] = n[0];
                event.params[1] = n[1];
                found = true;
            }
        }
    });
    return found;
}

bool set_computer_process(s32 player, const char* name, const s32* n) {
    bool found = false;
    for_players(player, [&](s32 p) {
        ComputerPlayer& c = game.computer_players[p];
        // The same walk as for the checks, with a priority and four parameters to fill. The result
        // is true if a process of that name was found for at least one of the players addressed.
        for (ComputerProcess& process : c.processes) {
            if (names_equal_nocase(script_computer_process_name(process.name), name)) {
                process.priority = n[0];
                for (int i = 0; i < 4; ++i) process.params[i] = n[1 + i];
                found = true;
            }
            if (process.flags & 0x02) break;
        }
    });
    return found;
}

// The research list a player will have once the script's first RESEARCH empties it.
s32 research_items_after_script(s32 player) {
    const Dungeon* d = dungeon_get(static_cast<u32>(player));
    // While the script has not touched the list, the count is of items that clear_once in
    // script_run_command will remove, so they do not use up room.
    if (read<u8>(d, script_access::DNG_RESEARCH_SET_BY_SCRIPT) == 0) return 0;
    return d->research_count;
}

// An availability command (ROOM_, CREATURE_, MAGIC_, TRAP_, DOOR_AVAILABLE).
void parse_available(s32 id, char (*a)[SCRIPT_TOKEN_SIZE], const s32* n, const ScriptNameEntry* names,
                     const char* unknown) {
    const s32 player = script_name_lookup(script_player_names, a[0]);
    if (player < 0) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", script_line_number, a[0]);
        return;
    }
    const s32 item = script_name_lookup(names, a[1]);
    if (item < 0) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown %s, '%s'", script_line_number, unknown,
                     a[1]);
        return;
    }
    // n runs parallel to a, so its index is the place in the parameter list and n[0] and n[1]
    // belong to the two names. n[2] says whether the item can be gained during the level, n[3]
    // whether the player has it now.
    script_store_value(id, player, item, n[2], n[3]);
}

// Picks the wording of the error and nothing else; the test of the owner is the same in all three
// cases.
enum class OwnerText { Plain, Quoted, Unknown };

// ALL_PLAYERS is refused like an unknown name, because a creature has one owner. On failure the
// message has been given and *out is left as it was.
bool creature_owner(const char* text, s32* out, OwnerText message) {
    const s32 player = script_name_lookup(script_player_names, text);
    // Creatures, parties and tunnellers belong to one of the five players.
    if (!player_is_dungeon(player)) {
        const s32 line = script_line_number;
        if (message == OwnerText::Plain)
            report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line, text);
        else if (message == OwnerText::Quoted)
            report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, '%s'", line, text);
        else
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", line, text);
        return false;
    }
    *out = player;
    return true;
}

void parse_tunneller(char (*a)[SCRIPT_TOKEN_SIZE], const s32* n, bool with_party) {
    ScriptStores& s = game.script;
    if (s.tunneller_count < 0 || s.tunneller_count >= SCRIPT_TUNNELLERS_MAX) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many tunnellers in script", script_line_number);
        return;
    }
    s32 owner = 0;
    if (!creature_owner(a[0], &owner, OwnerText::Unknown)) return;
    s32 party = -1;
    // Index of the location parameter. The form with a party has the party name in front of it, so
    // everything behind moves by one: the target is n[3] without a party and n[4] with one.
    int at = 1;
    if (with_party) {
        party = party_by_name(a[1]);
        if (party < 0) {
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown party_name, '%s'", script_line_number,
                         a[1]);
            return;
        }
        if (s.parties[party].member_count > 6) {
            report_error(PARSE_MODULE, __LINE__, "Party too big (Max %d members)", 6);
            return;
        }
        at = 2;
    }
    s32 location = 0;
    if (!parse_location(a[at], &location, false)) return;
    const s32 head_for = script_name_lookup(script_head_for_names, a[at + 1]);
    if (head_for < 0) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown head_for, '%s'", script_line_number,
                     a[at + 1]);
        return;
    }
    const s32 target = n[at + 2], level = n[at + 3], gold = n[at + 4];
    if (!level_in_range(level)) return;
    // Outside an IF the tunneller is created while the script is read and takes no place in the
    // store. Its level is passed from 0, as in the stored form below.
    if (script_open_condition < 0) {
        if (with_party)
            script_create_tunneller_party(owner, party, location, head_for, target, level - 1, gold);
        else
            script_create_tunneller(owner, location, head_for, target, level - 1, gold);
        return;
    }
    ScriptTunneller& t = s.tunnellers[s.tunneller_count++];
    std::memset(&t, 0, sizeof t);
    t.flags = stored_flags();
    t.condition = open_condition_byte();
    t.owner = static_cast<u8>(owner);
    t.location = location;
    t.head_for = static_cast<u8>(head_for);
    t.target = target;
    t.gold = gold;
    t.exp_level = static_cast<u8>(level - 1);
    // Party numbers are stored plus one so that 0 can mean a lone tunneller. Party 0 is kept as 1,
    // and script_process_turn_body takes the one off again.
    t.party_number_1 = static_cast<u8>(with_party ? party + 1 : 0);
}

// The sum is formed in 64 bits, where two 32-bit numbers cannot overflow, and then limited.
// 2000000000 plus 500000000 gives 2147483647 and not a negative amount of gold.
s32 add_saturated(s32 a, s32 b) {
    const s64 sum = s64{a} + s64{b};
    return static_cast<s32>(sum > 0x7FFFFFFF ? 0x7FFFFFFF
                                             : (sum < -s64{0x7FFFFFFF} - 1 ? -s64{0x7FFFFFFF} - 1 : sum));
}

// Limits the gold to what 16 bits can carry. 70000 becomes 65535, where a plain cast would leave
// 4464, and a negative amount becomes 0.
u16 clamp_u16(s32 v) {
    return static_cast<u16>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v));
}

// The count of a creature or party arrival: 1..255.
bool count_in_range(s32 count) {
    return count >= 1 && count <= 255;
}

// a holds the parameters as text and n the same ones as numbers, under the same index. The
// branches check before they claim a place in a store, so a refused line leaves no half-filled
// entry behind. An error is reported and the script goes on with its next line.
void dispatch(const ScriptCommandDesc* command, char (*a)[SCRIPT_TOKEN_SIZE], const s32* n) {
    ScriptStores& s = game.script;
    const s32 line = script_line_number;
    switch (command->id) {
        case SCMD_CREATE_PARTY: {
            if (s.party_count < 0 || s.party_count >= SCRIPT_PARTIES_MAX) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many partys in script", line);
                return;
            }
            // The whole entry is cleared first and at most one character less than the field is
            // copied, so the name ends with a zero and the party starts without members.
            ScriptParty& party = s.parties[s.party_count++];
            std::memset(&party, 0, sizeof party);
            std::memcpy(party.name, a[0], strnlen(a[0], SCRIPT_PARTY_NAME_SIZE - 1));
            return;
        }
        case SCMD_ADD_TO_PARTY: {
            // The parameters are party, creature, level, gold, objective and countdown, in that
            // order. Members join the party as the script is read, whether or not an IF is open.
            if (n[2] < 1 || n[2] > 10) {
                report_error(PARSE_MODULE, __LINE__,
                             "(script:%d) Invalid CREATURE LEVEL parameter - Range: (1 - 10)", line);
                return;
            }
            const s32 p = party_by_name(a[0]);
            if (p < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid party name, '%s'", line, a[0]);
                return;
            }
            ScriptParty& party = s.parties[p];
            if (party.member_count < 0 || party.member_count >= SCRIPT_PARTY_MEMBERS_MAX) {
                report_error(PARSE_MODULE, __LINE__,
                             "(script:%d) Too many creatures in party, '%s' (max %d members)", line, a[0],
                             SCRIPT_PARTY_MEMBERS_MAX);
                return;
            }
            const s32 kind = script_name_lookup(script_creature_names, a[1]);
            if (kind < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid creature name, '%s'", line, a[1]);
                return;
            }
            const s32 objective = script_name_lookup(script_objective_names, a[4]);
            if (objective < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid objective name, '%s'", line, a[4]);
                return;
            }
            // The place is claimed after the names have been looked up, so member_count covers
            // complete members. As elsewhere, the script's level 1 to 10 is stored as 0 to 9.
            ScriptPartyMember& m = party.members[party.member_count++];
            std::memset(&m, 0, sizeof m);
            m.kind = static_cast<u8>(kind);
            m.objective = static_cast<u8>(objective);
            m.countdown = n[5];
            m.exp_level = static_cast<u8>(n[2] - 1);
            m.gold = clamp_u16(n[3]);
            m.count = 1;
            return;
        }
        case SCMD_ADD_PARTY_TO_LEVEL: {
            if (!count_in_range(n[3])) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid NUMBER parameter", line);
                return;
            }
            if (s.creature_add_count < 0 || s.creature_add_count >= SCRIPT_CREATURE_ADDS_MAX) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many creatures in script", line);
                return;
            }
            s32 owner = 0, location = 0;
            if (!creature_owner(a[0], &owner, OwnerText::Plain)) return;
            if (!parse_location(a[2], &location, false)) return;
            const s32 party = party_by_name(a[1]);
            if (party < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown party '%s'", line, a[1]);
                return;
            }
            // Outside an IF the party arrives during parsing, when it holds just the members added
            // on earlier lines. Under an IF the entry keeps the party's index, and the party is
            // looked at when the condition holds.
            if (script_open_condition < 0) {
                script_create_party(party, owner, location, n[3]);
                return;
            }
            ScriptCreatureAdd& c = s.creature_adds[s.creature_add_count++];
            std::memset(&c, 0, sizeof c);
            c.flags = stored_flags();
            c.condition = open_condition_byte();
            // One field serves creatures and parties: a creature kind is positive, a party is its
            // index negated. Party 3 is stored as -3 and party 0 as 0, which is free because
            // creature kinds start at 1.
            c.kind = static_cast<s8>(-party);
            c.owner = static_cast<u8>(owner);
            c.location = location;
            c.count = static_cast<u16>(n[3]);
            return;
        }
        case SCMD_ADD_CREATURE_TO_LEVEL: {
            if (!level_in_range(n[4])) return;
            if (!count_in_range(n[3])) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid number of creatures to add", line);
                return;
            }
            if (s.creature_add_count < 0 || s.creature_add_count >= SCRIPT_CREATURE_ADDS_MAX) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many creatures in script", line);
                return;
            }
            s32 owner = 0, location = 0;
            if (!creature_owner(a[0], &owner, OwnerText::Quoted)) return;
            const s32 kind = script_name_lookup(script_creature_names, a[1]);
            if (kind < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown creature, '%s'", line, a[1]);
                return;
            }
            if (!parse_location(a[2], &location, false)) return;
            // The same choice as for a party: create the creatures now, or keep the request until
            // its condition holds. Both ways use the limited gold and the level from 0, so the
            // result does not depend on when it happens.
            if (script_open_condition < 0) {
                script_create_creatures(owner, kind, location, n[3], clamp_u16(n[5]), n[4] - 1);
                return;
            }
            ScriptCreatureAdd& c = s.creature_adds[s.creature_add_count++];
            std::memset(&c, 0, sizeof c);
            c.flags = stored_flags();
            c.condition = open_condition_byte();
            c.kind = static_cast<s8>(kind);
            c.owner = static_cast<u8>(owner);
            c.location = location;
            c.exp_level = static_cast<u8>(n[4] - 1);
            c.gold = clamp_u16(n[5]);
            c.count = static_cast<u16>(n[3]);
            return;
        }
        case SCMD_IF: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line, a[0]);
                return;
            }
            // The name is tried in one table after another, and the first hit settles the kind,
            // while v keeps the number within that table. IF(PLAYER0, DRAGON >= 2) misses the
            // variables, finds 17 among the creatures, and becomes SVAR_CREATURE with index 17.
            s32 kind = script_name_lookup(script_variable_names, a[1]), index = 0, v = -1;
            if (kind < 0 && (v = script_name_lookup(script_creature_names, a[1])) >= 0) kind = SVAR_CREATURE;
            if (kind < 0 && (v = script_name_lookup(script_room_names, a[1])) >= 0) kind = SVAR_ROOM;
            if (kind < 0 && (v = script_name_lookup(script_timer_names, a[1])) >= 0) kind = SVAR_TIMER;
            if (kind < 0 && (v = script_name_lookup(script_flag_names, a[1])) >= 0) kind = SVAR_FLAG;
            if (kind < 0 && (v = script_name_lookup(script_door_names, a[1])) >= 0) kind = SVAR_DOOR;
            if (kind < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid VARIABLE, '%s'", line, a[1]);
                return;
            }
            // A plain variable leaves v at -1 and has index 0. For timers and flags 0 is a real
            // number, so TIMER0 and FLAG0 are taken through the second part of the test.
            if (v > 0 || kind == SVAR_TIMER || kind == SVAR_FLAG) index = v < 0 ? 0 : v;
            const s32 comparison = script_name_lookup(script_comparison_names, a[2]);
            if (comparison < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid comparison, '%s'", line, a[2]);
                return;
            }
            open_condition(player, kind, index, comparison, n[3]);
            return;
        }
        case SCMD_IF_ACTION_POINT: {
            const s32 point = n[0];
            if (point < 1 || point >= ACTION_POINTS_COUNT ||
                !(game.action_points[point].flags & APF_IN_USE)) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown Action Point, '%d'", line, point);
                return;
            }
            const s32 player = script_name_lookup(script_player_names, a[1]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line, a[1]);
                return;
            }
            // The comparison is stored as 0, which no comparison name has. condition_evaluate uses
            // it to recognise an action point, because the kind number alone also belongs to a
            // variable.
            open_condition(player, SVAR_ACTION_POINT, point, 0, 0);
            return;
        }
        case SCMD_ENDIF:
            if (script_open_condition < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script: %d) unexpected ENDIF", line);
                return;
            }
            // Returns to the IF that was open before this one, or to none when the stack is empty.
            // The condition itself stays in the store; closing it just stops later commands from
            // being attached to it.
            script_open_condition =
                script_condition_stack_top > 0
                    ? static_cast<s16>(script_condition_stack[--script_condition_stack_top])
                    : s16{-1};
            return;
        case SCMD_SET_HATE:
            // The two players are plain numbers on this command and are not looked up in the
            // player table. The message still shows the text as written, taking the second
            // parameter if the first was good.
            if (!player_is_dungeon(n[0]) || !player_is_dungeon(n[1])) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line,
                             player_is_dungeon(n[0]) ? a[1] : a[0]);
                return;
            }
            script_store_value(SCMD_SET_HATE, n[0], n[1], n[2], 0);
            return;
        case SCMD_SET_GENERATE_SPEED: script_store_value(SCMD_SET_GENERATE_SPEED, 0, n[0], 0, 0); return;
        case SCMD_START_MONEY: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, '%s'", line, a[0]);
                return;
            }
            // The money is added to both the total and the reserve while the script is read, so it
            // does not wait for an open IF. Several START_MONEY lines for one player add up,
            // limited at the largest 32-bit number.
            for_players(player, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                d->gold_total = add_saturated(d->gold_total, n[1]);
                d->reserve_money = add_saturated(d->reserve_money, n[1]);
            });
            return;
        }
        case SCMD_ROOM_AVAILABLE:
            parse_available(SCMD_ROOM_AVAILABLE, a, n, script_room_names, "room");
            return;
        case SCMD_CREATURE_AVAILABLE:
            parse_available(SCMD_CREATURE_AVAILABLE, a, n, script_creature_names, "creature");
            return;
        case SCMD_MAGIC_AVAILABLE:
            parse_available(SCMD_MAGIC_AVAILABLE, a, n, script_power_names, "magic");
            return;
        case SCMD_TRAP_AVAILABLE:
            parse_available(SCMD_TRAP_AVAILABLE, a, n, script_trap_names, "trap");
            return;
        case SCMD_DOOR_AVAILABLE:
            parse_available(SCMD_DOOR_AVAILABLE, a, n, script_door_names, "door");
            return;
        case SCMD_RESEARCH: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, '%s'", line, a[0]);
                return;
            }
            // Room is checked for all the dungeons before anything is stored, so ALL_PLAYERS is
            // either accepted for everybody or refused. The single player is tested by the same
            // rule below.
            if (player == SCRIPT_ALL_PLAYERS) {
                for (s32 p = 0; p < DUNGEONS_COUNT; ++p)
                    if (research_items_after_script(p) >= RESEARCH_ITEMS_MAX) {
                        report_error(PARSE_MODULE, __LINE__,
                                     "(script:%d) Too many RESEARCH ITEMS, for player, '%d'", line, p);
                        return;
                    }
            } else if (research_items_after_script(player) >= RESEARCH_ITEMS_MAX) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many RESEARCH ITEMS, for player, '%s'",
                             line, a[0]);
                return;
            }
            const s32 type = script_name_lookup(script_research_names, a[1]);
            // The type picks the table for the item's name. An unknown type looks up as -1,
            // matches none of the three and leaves null, so this one test also covers a misspelt
            // type.
            const ScriptNameEntry* items = type == RESEARCH_POWER      ? script_power_names
                                           : type == RESEARCH_ROOM     ? script_room_names
                                           : type == RESEARCH_CREATURE ? script_creature_names
                                                                       : nullptr;
            if (items == nullptr) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid research type, '%s'", line, a[1]);
                return;
            }
            const s32 item = script_name_lookup(items, a[2]);
            if (item < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown %s, '%s'", line,
                             type == RESEARCH_POWER  ? "magic"
                             : type == RESEARCH_ROOM ? "room"
                                                     : "creature",
                             a[2]);
                return;
            }
            script_store_value(SCMD_RESEARCH, player, type, item, n[3]);
            return;
        }
        case SCMD_COMPUTER_PLAYER: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (!player_is_dungeon(player)) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", line, a[0]);
                return;
            }
            // Made a computer player at once, with no stored form, so an open IF does not delay
            // it.
            script_set_computer_player(player, n[1]);
            return;
        }
        case SCMD_SET_TIMER: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", line, a[0]);
                return;
            }
            const s32 timer = script_name_lookup(script_timer_names, a[1]);
            if (timer < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown timer, '%s'", line, a[1]);
                return;
            }
            script_store_value(SCMD_SET_TIMER, player, timer, 0, 0);
            return;
        }
        case SCMD_ADD_TUNNELLER_TO_LEVEL: parse_tunneller(a, n, false); return;
        case SCMD_ADD_TUNNELLER_PARTY_TO_LEVEL: parse_tunneller(a, n, true); return;
        case SCMD_WIN_GAME:
        case SCMD_LOSE_GAME: {
            const bool win = command->id == SCMD_WIN_GAME;
            // Winning and losing are recorded as the index of a condition, so without an open IF
            // there is nothing to record. Only the innermost IF is noted; the outer ones still
            // count, because an inner condition cannot hold while its enclosing one does not.
            if (script_open_condition < 0) {
                report_error(PARSE_MODULE, __LINE__,
                             win ? "(script:%d) No condition for WIN GAME"
                                 : "(script:%d) No condition for LOSE GAME",
                             line);
                return;
            }
            const s32 count = win ? s.win_condition_count : s.lose_condition_count;
            if (count < 0 || count >= SCRIPT_WIN_CONDITIONS_MAX) {
                report_error(PARSE_MODULE, __LINE__, "%s",
                             win ? "Too many WIN CONDITIONS in script"
                                 : "Too many LOSE CONDITIONS in script");
                return;
            }
            if (win) {
                s.win_conditions[count] = script_open_condition;
                s.win_condition_count = count + 1;
            } else {
                s.lose_conditions[count] = script_open_condition;
                s.lose_condition_count = count + 1;
            }
            return;
        }
        case SCMD_SET_FLAG: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", line, a[0]);
                return;
            }
            const s32 flag = script_name_lookup(script_flag_names, a[1]);
            if (flag < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown flag, '%s'", line, a[1]);
                return;
            }
            script_store_value(SCMD_SET_FLAG, player, flag, n[2], 0);
            return;
        }
        case SCMD_MAX_CREATURES: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", line, a[0]);
                return;
            }
            script_store_value(SCMD_MAX_CREATURES, player, n[1], 0, 0);
            return;
        }
        // This line has already been counted down when the 2 is set, so the next line sees 1. A
        // blank line or a REM in between uses the mark up, because the countdown does not look at
        // what the line holds.
        case SCMD_NEXT_COMMAND_REUSABLE: script_reusable_countdown = 2; return;
        case SCMD_DISPLAY_OBJECTIVE:
        case SCMD_DISPLAY_OBJECTIVE_WITH_POS: {
            // The text is an entry of the game's text table.
            if (n[0] < 0 || n[0] >= kGameTextCount) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid TEXT number", line);
                return;
            }
            if (command->id == SCMD_DISPLAY_OBJECTIVE_WITH_POS) {
                // The two coordinates share the fourth argument, the first in the low byte. 40 and
                // 12 become 40 + 256 * 12 = 3112, and script_run_command gets back 3112 & 255 = 40
                // and 3112 >> 8 = 12.
                script_store_value(SCMD_DISPLAY_OBJECTIVE, 0, n[0], -1, (n[1] & 255) + 256 * (n[2] & 255));
                return;
            }
            s32 location = 0;
            if (!parse_location(a[1], &location, true)) return;
            // Both coordinate bytes are 255 when the script names a place and gives no
            // coordinates; the place travels in the third argument.
            script_store_value(SCMD_DISPLAY_OBJECTIVE, 0, n[0], location, 255 + 256 * 255);
            return;
        }
        case SCMD_DISPLAY_INFORMATION:
        case SCMD_DISPLAY_INFORMATION_WITH_POS:
            if (n[0] < 0 || n[0] >= kGameTextCount) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid INFORMATION number", line);
                return;
            }
            if (command->id == SCMD_DISPLAY_INFORMATION_WITH_POS)
                script_store_value(SCMD_DISPLAY_INFORMATION, 0, n[0], n[1], n[2]);
            else
                script_store_value(SCMD_DISPLAY_INFORMATION, 0, n[0], 0, 0);
            return;
        case SCMD_ADD_CREATURE_TO_POOL: {
            const s32 kind = script_name_lookup(script_creature_names, a[0]);
            if (kind < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown creature, '%s'", line, a[0]);
                return;
            }
            if (n[1] < -1 || n[1] > 256) {
                report_error(PARSE_MODULE, __LINE__,
                             "(script:%d) Invalid number, %d, of creatures for pool, '%d'", line, n[1], kind);
                return;
            }
            // The player argument is 0 because the pool is common to the level. The amount may be
            // as low as -1 and is passed on as it was written.
            script_store_value(SCMD_ADD_CREATURE_TO_POOL, 0, kind, n[1], 0);
            return;
        }
        case SCMD_SET_CREATURE_MAX_LEVEL: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown player, '%s'", line, a[0]);
                return;
            }
            const s32 kind = script_name_lookup(script_creature_names, a[1]);
            if (kind < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown creature, '%s'", line, a[1]);
                return;
            }
            if (n[2] < 1 || n[2] > 11) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid level, '%d'", line, n[2]);
                return;
            }
            // Levels 1 to 11 are accepted here, one more than for a new creature, and stored as 0
            // to 10.
            script_store_value(SCMD_SET_CREATURE_MAX_LEVEL, player, kind, n[2] - 1, 0);
            return;
        }
        case SCMD_SET_MUSIC:
            if (!level_music_number_valid(n[0])) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid music number, '%d'", line, n[0]);
                return;
            }
            // Set directly in the record during parsing, after the number was checked. If a script
            // has several such lines, the last one with a valid number stays.
            game.level_music_track = static_cast<u8>(n[0]);
            return;
        case SCMD_TUTORIAL_FLASH_BUTTON:
            // 0 stops the flashing; any other number names a button of the menus.
            if (n[0] != 0 && !gui_button_id_known(n[0])) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid button number, '%d'", line, n[0]);
                return;
            }
            script_store_value(SCMD_TUTORIAL_FLASH_BUTTON, 0, n[0], n[1], 0);
            return;
        case SCMD_SET_CREATURE_STRENGTH:
        case SCMD_SET_CREATURE_HEALTH:
        case SCMD_SET_CREATURE_ARMOUR:
        case SCMD_SET_CREATURE_FEAR: {
            const s32 kind = script_name_lookup(script_creature_names, a[0]);
            if (kind < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) Unknown CREATURE, '%s'", line, a[0]);
                return;
            }
            // The four commands share this branch because they differ just in their id. They
            // change the figures of a creature kind, so no player is named and creatures of that
            // kind are affected whoever owns them.
            script_store_value(command->id, 0, kind, n[1], 0);
            return;
        }
        case SCMD_IF_AVAILABLE: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line, a[0]);
                return;
            }
            s32 category = 0, item = -1;
            // Each lookup also sets item, so when a branch is taken item already holds the number
            // within the table that matched. A name found nowhere leaves the category 0, which is
            // refused below.
            if ((item = script_name_lookup(script_door_names, a[1])) >= 0)
                category = SCAT_DOOR;
            else if ((item = script_name_lookup(script_trap_names, a[1])) >= 0)
                category = SCAT_TRAP;
            else if ((item = script_name_lookup(script_room_names, a[1])) >= 0)
                category = SCAT_ROOM;
            else if ((item = script_name_lookup(script_power_names, a[1])) >= 0)
                category = SCAT_POWER;
            if (category == 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid VARIABLE, '%s'", line, a[1]);
                return;
            }
            const s32 comparison = script_name_lookup(script_comparison_names, a[2]);
            if (comparison < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid comparison, '%s'", line, a[2]);
                return;
            }
            if (comparison != 1) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) only '==' can be used for IF_AVAILABLE",
                             line);
                return;
            }
            // The category goes into the field for the comparison, which is free because nothing
            // but == is accepted. condition_test reads it back from there to choose the row of
            // availability bytes.
            open_condition(player, SVAR_AVAILABLE, item, category, n[3]);
            return;
        }
        case SCMD_SET_COMPUTER_GLOBALS:
        case SCMD_SET_COMPUTER_CHECKS:
        case SCMD_SET_COMPUTER_EVENT:
        case SCMD_SET_COMPUTER_PROCESS: {
            const s32 player = script_name_lookup(script_player_names, a[0]);
            if (player < 0) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line, a[0]);
                return;
            }
            // The player comes first in the globals and a name follows in the other three, so the
            // numbers start at n + 1 or n + 2. All four write to the computer players at once,
            // also under an IF.
            if (command->id == SCMD_SET_COMPUTER_GLOBALS) {
                set_computer_globals(player, n + 1);
            } else if (command->id == SCMD_SET_COMPUTER_CHECKS) {
                if (!set_computer_checks(player, a[1], n + 2))
                    report_error(PARSE_MODULE, __LINE__, "(script:%d) no computer check found called, %s",
                                 line, a[1]);
            } else if (command->id == SCMD_SET_COMPUTER_EVENT) {
                if (!set_computer_event(player, a[1], n + 2))
                    report_error(PARSE_MODULE, __LINE__, "(script:%d) no computer event found called, %s",
                                 line, a[1]);
            } else if (!set_computer_process(player, a[1], n + 2)) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) no computer process found called, %s", line,
                             a[1]);
            }
            return;
        }
        case SCMD_ALLY_PLAYERS: {
            const s32 first = script_name_lookup(script_player_names, a[0]);
            const s32 second = script_name_lookup(script_player_names, a[1]);
            if (!player_is_dungeon(first) || !player_is_dungeon(second)) {
                report_error(PARSE_MODULE, __LINE__, "(script:%d) invalid player name, %s", line,
                             player_is_dungeon(first) ? a[1] : a[0]);
                return;
            }
            // The two players travel as second and third arguments and the player byte is unused.
            // Both must be single players, so ALL_PLAYERS is refused.
            script_store_value(SCMD_ALLY_PLAYERS, 0, first, second, 0);
            return;
        }
        case SCMD_DEAD_CREATURES_RETURN_TO_POOL:
            script_store_value(SCMD_DEAD_CREATURES_RETURN_TO_POOL, 0, n[0], 0, 0);
            return;
        case SCMD_BONUS_LEVEL_TIME: script_store_value(SCMD_BONUS_LEVEL_TIME, 0, n[0], 0, 0); return;
        default: report_error(PARSE_MODULE, __LINE__, "(script:%d) Unhandled SCRIPT command", line); return;
    }
}

} // namespace

// ---- Parser -------------------------------------------------------------------------

void script_parser_reset() {
    // The parser keeps its place in globals between lines, so they have to be reset before each
    // script. An IF left open by an earlier script would otherwise make the first commands of the
    // new one conditional.
    script_line_number = 1;
    script_open_condition = -1;
    script_condition_stack_top = 0;
    std::memset(script_condition_stack, 0, sizeof script_condition_stack);
    script_reusable_countdown = 0;
}

// The form for callers outside this file, without the mark that tells whether a token was read.
// They can tell the end from end_of_line together with an empty token.
const ScriptCommandDesc* script_next_token(const char** state, char* out, bool* end_of_line) {
    bool got = false;
    return next_token(state, out, end_of_line, &got);
}

// Returns the number of the first matching name, or -1. Several tables contain 0 as a valid
// number, so a miss must be tested as below zero. A null table or text is a miss too.
s32 script_name_lookup(const ScriptNameEntry* table, const char* text) {
    if (table == nullptr || text == nullptr) return -1;
    for (const ScriptNameEntry* e = table; e->name != nullptr; ++e)
        if (std::strcmp(e->name, text) == 0) return e->value;
    return -1;
}

s32 script_parse_line(const char* line) {
    // Done before anything else, so that each line counts, whether it is empty, a remark or in
    // error.
    if (script_reusable_countdown != 0) --script_reusable_countdown;
    if (line == nullptr) return 0;
    const char* p = line;
    char word[SCRIPT_TOKEN_SIZE];
    bool end = false, got = false;
    const ScriptCommandDesc* command = next_token(&p, word, &end, &got);
    if (command == nullptr) {
        // An empty line or one without a word or number at its start is passed over in silence.
        // Something that begins with a letter or digit but is no command is reported, and the
        // script continues.
        if (is_alnum(word[0]))
            report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid command, '%s'", script_line_number,
                         word);
        return 0;
    }
    // Remarks return before their text is split, so what follows REM can be anything and is not
    // reported as odd tokens.
    if (command->id == SCMD_REM) return 0;
    char args[SCRIPT_ARGS_MAX][SCRIPT_TOKEN_SIZE];
    s32 numbers[SCRIPT_ARGS_MAX];
    std::memset(args, 0, sizeof args);
    std::memset(numbers, 0, sizeof numbers);
    // The description string is padded with blanks, so the number of parameters is the number of
    // letters at its start. AAAN followed by blanks means four. The letters are merely counted
    // here; whether a name is known is for dispatch to find out.
    int wanted = 0;
    while (wanted < SCRIPT_ARGS_MAX && (command->args[wanted] == 'A' || command->args[wanted] == 'N'))
        ++wanted;
    int read_count = 0;
    while (read_count < wanted && !end) {
        next_token(&p, args[read_count], &end, &got);
        if (!got) break;
        // Each parameter is converted whether the table calls it a name or a number, which keeps
        // both arrays on the same index. A word comes out as 0.
        numbers[read_count] = parse_number(args[read_count]);
        ++read_count;
    }
    // -1 is returned for too few parameters alone; errors that dispatch reports still give 0.
    // Tokens beyond the expected number are not looked at.
    if (read_count < wanted) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Invalid number of parameters, %s",
                     script_line_number, command->name);
        return -1;
    }
    dispatch(command, args, numbers);
    return 0;
}

void script_store_value(s32 id, s32 first, s32 second, s32 third, s32 fourth) {
    // Outside an IF the command takes effect now, during loading, in the order of the script's
    // lines. Commands stored below go through the same script_run_command later, so both ways
    // behave alike.
    if (script_open_condition < 0) {
        script_run_command(id, first, second, third, fourth);
        return;
    }
    ScriptStores& s = game.script;
    if (s.value_count < 0 || s.value_count >= SCRIPT_VALUES_MAX) {
        report_error(PARSE_MODULE, __LINE__, "(script:%d) Too many VALUEs in script", script_line_number);
        return;
    }
    ScriptValue& v = s.values[s.value_count++];
    v.flags = stored_flags();
    v.condition = open_condition_byte();
    // The command and the player are kept in one byte each, which is enough for ALL_PLAYERS, 8.
    // The other three arguments keep their full 32 bits, negative places included.
    v.command = static_cast<u8>(id);
    v.player = static_cast<u8>(first);
    v.arg2 = second;
    v.arg3 = third;
    v.arg4 = fourth;
}

// Clears the stores, the parser state and the dungeon fields that scripts set through offsets. It
// must run before the first line is parsed, because unconditional commands write into the same
// fields straight away.
void script_stores_reset() {
    std::memset(&game.script, 0, sizeof game.script);
    script_parser_reset();
    game.bonus_level_end_turn = 0;
    // The bit that DEAD_CREATURES_RETURN_TO_POOL changes, so dead creatures return to the pool
    // unless the script says otherwise.
    game.state_flags |= 0x08;
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p) {
        Dungeon* d = dungeon_get(static_cast<u32>(p));
        // Level limits are 32-bit numbers, one for each creature kind, and kind 0 is left out. The
        // starting value of 11 lies above the 0 to 10 that SET_CREATURE_MAX_LEVEL can store.
        for (u32 kind = 1; kind < CREATURE_KINDS_COUNT; ++kind)
            write<s32>(d, script_access::DNG_CREATURE_MAX_LEVEL + 4 * kind, 11);
        // A timer is a 32-bit turn followed by a running byte, so the entries are 5 bytes apart.
        // Timer 2, for instance, has its turn 10 bytes behind that of timer 0.
        for (u32 t = 0; t < 8; ++t) {
            write<u32>(d, script_access::DNG_TIMER_TURN + 5 * t, 0u);
            write<u8>(d, script_access::DNG_TIMER_RUNNING + 5 * t, u8{0});
            write<u8>(d, script_access::DNG_SCRIPT_FLAGS + t, u8{0});
        }
        // 18 is POWER_POSSESS, which is thus available from the start without a line in the
        // script. A MAGIC_AVAILABLE line can still change it, since it runs after this.
        write<u8>(d, script_access::DNG_POWER_AVAILABLE + 18, u8{1});
        write<u8>(d, script_access::DNG_POWER_RESEARCHABLE + 18, u8{1});
    }
}

s32 load_level_script_text(const char* text, s32 length) {
    static char buffer[SCRIPT_FILE_LIMIT + 1];
    if (text == nullptr || length <= 0) {
        report_error(RUN_MODULE, __LINE__, "Cannot load SCRIPT file");
        return 0;
    }
    if (length >= SCRIPT_FILE_LIMIT) {
        report_error(RUN_MODULE, __LINE__, "Cannot load SCRIPT file, scratch too small");
        return 0;
    }
    // Works on a copy because the lines are cut by writing zeros over the line feeds, and the text
    // passed in is const. The copy is static, so this function must not be entered again while it
    // is running.
    std::memcpy(buffer, text, static_cast<size_t>(length));
    buffer[length] = 0;
    char* line = buffer;
    char* const end = buffer + length;
    while (line < end) {
        // The search is limited to the bytes left, and a last line without a line feed is still
        // parsed before the loop ends. The line number is raised after the line, so messages given
        // during parsing carry the right one.
        char* lf = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (lf != nullptr) *lf = 0;
        script_parse_line(line);
        ++script_line_number;
        if (lf == nullptr) break;
        line = lf + 1;
    }
    // Both findings are only reported, and the script still counts as loaded. Whatever was stored
    // before a missing ENDIF remains in the store.
    if (game.script.win_condition_count == 0)
        report_error(RUN_MODULE, __LINE__, "No WIN GAME conditions in script file.");
    if (script_open_condition != -1) report_error(RUN_MODULE, __LINE__, "Missing ENDIF's in script file.");
    return 1;
}

s32 load_level_script(s32 level) {
    static char file[SCRIPT_FILE_LIMIT + 1];
    // The button and the stores of the earlier level are cleared before the file is looked at. If
    // the script cannot be read, the level therefore runs with an empty script and not with the
    // previous one.
    set_tutorial_flash_button(0, 0);
    script_stores_reset();
    const char* path = level_file_path("LEVELS", "map%05d.txt", level);
    const s32 length = ZtFileLengthRnc(path);
    if (length <= 0) {
        report_error(RUN_MODULE, __LINE__, "Cannot load SCRIPT file");
        return 0;
    }
    if (length >= SCRIPT_FILE_LIMIT) {
        report_error(RUN_MODULE, __LINE__, "Cannot load SCRIPT file, scratch too small");
        return 0;
    }
    // The load is limited to the buffer, and a different number of bytes from the length found
    // above is treated as a failure, so a partly read script is not executed.
    const s32 loaded = ZtFileLoadAtBounded(path, file, SCRIPT_FILE_LIMIT);
    if (loaded != length) {
        report_error(RUN_MODULE, __LINE__, "Cannot load SCRIPT file");
        return 0;
    }
    return load_level_script_text(file, loaded);
}

// ---- Run time -----------------------------------------------------------------------

bool script_compare(s32 comparison, s32 a, s32 b) {
    // The cases are the numbers of script_comparison_names. An unknown number, which a saved game
    // might hold, is false, so such a condition never fires.
    switch (comparison) {
        case 1: return a == b;
        case 2: return a != b;
        case 3: return a < b;
        case 4: return a > b;
        case 5: return a <= b;
        case 6: return a >= b;
        default: return false;
    }
}

namespace {

// The creatures of a creature list, guarded against a broken chain.
template <class F> void for_creature_list(u16 first, F f) {
    u16 n = first;
    // The guard allows at most THINGS_COUNT steps, so links that form a circle end too. The next
    // link is read after f has returned, so f must leave the creature and its control in place.
    for (u32 guard = 0; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* thing = thing_get(n);
        if (!(thing->in_use_flags & TF_IN_USE) || thing->thing_class != TCls_Creature) break;
        f(thing);
        n = creature_control_get(thing->control_number)->next_creature;
    }
}

// Adds up slabs and does not count rooms: two treasure rooms of 9 and 16 slabs give 25. The list
// of rooms is walked with the same guard as the creature lists.
s32 room_slabs_of_kind(const Dungeon* d, s32 kind) {
    if (kind < 0 || kind >= ROOM_KINDS_COUNT) return 0;
    s32 total = 0;
    u16 n = d->room_kind_first[kind];
    for (u32 guard = 0; n != 0 && n < ROOMS_COUNT && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        total += room->slab_count;
        n = room->next_of_kind;
    }
    return total;
}

} // namespace

s32 script_get_variable(s32 player, s32 kind, s32 index) {
    // ALL_PLAYERS and bad numbers read as 0. condition_evaluate takes ALL_PLAYERS apart before it
    // calls this.
    if (!player_is_dungeon(player)) return 0;
    const Dungeon* d = dungeon_get(static_cast<u32>(player));
    switch (kind) {
        case SVAR_MONEY: return d->gold_total;
        case SVAR_GAME_TURN: return static_cast<s32>(game.GameTurn);
        case 6: return read<u16>(d, script_access::DNG_BREAK_IN);
        case SVAR_CREATURE: {
            // 23 is IMP in the creature names. The worker count answers for it directly, as it
            // does for TOTAL_IMPS, and the walk through creature_list is spared.
            if (index == 23) return d->worker_count;
            s32 count = 0;
            for_creature_list(d->creature_list, [&](const Thing* t) {
                if (t->model == index) ++count;
            });
            return count;
        }
        case 8: return d->worker_count;
        case SVAR_TOTAL_CREATURES: {
            s32 count = d->creature_count;
            for_creature_list(d->creature_list, [&](const Thing* t) {
                // In state 14 the state the creature will continue with decides. Creatures in
                // state 40 or 41 are then taken off the total, so this can be lower than
                // creature_count.
                const u8 state = t->active_state == 14 ? t->continue_state : t->active_state;
                if (state == 40 || state == 41) --count;
            });
            return count;
        }
        // The total is held in 256ths of a point, so 2560 is reported as 10 and anything below 256
        // as 0.
        case 10: return static_cast<s32>(read<u32>(d, script_access::DNG_TOTAL_RESEARCH) / 256);
        case 11: return d->door_count;
        case 12: return d->claimed_area;
        case 13: return read<u16>(d, script_access::DNG_CREATURES_LEFT);
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        // Seven variables with consecutive numbers lie as consecutive 16-bit words. Kind 14 is at
        // the base and kind 17 is 2 * 3 = 6 bytes further, so the order of these numbers must not
        // be changed.
        case 20: return read<u16>(d, script_access::DNG_STATISTICS_2767 + 2 * static_cast<u32>(kind - 14));
        case SVAR_TIMER: {
            if (index < 0 || index >= 8) return 0;
            const u32 t = static_cast<u32>(index);
            // A timer that was never set reads 0, as does one set in this very turn. Otherwise it
            // gives the turns since SET_TIMER, so one set on turn 500 reads 120 on turn 620.
            if (read<u8>(d, script_access::DNG_TIMER_RUNNING + 5 * t) == 0) return 0;
            return static_cast<s32>(game.GameTurn - read<u32>(d, script_access::DNG_TIMER_TURN + 5 * t));
        }
        // Goes by the heart alone, so a player who has no heart from the beginning counts as
        // destroyed as well.
        case SVAR_DUNGEON_DESTROYED: return d->heart_thing == 0 ? 1 : 0;
        case 24: return read<s32>(d, script_access::DNG_TOTAL_GOLD_MINED);
        case SVAR_FLAG:
            if (index < 0 || index >= 8) return 0;
            return read<u8>(d, script_access::DNG_SCRIPT_FLAGS + static_cast<u32>(index));
        case SVAR_ROOM: return room_slabs_of_kind(d, index);
        case 27: return read<s32>(d, script_access::DNG_DOORS_DESTROYED);
        case 28: return read<u16>(d, script_access::DNG_SCAVENGED_LOST);
        case 29: return read<u16>(d, script_access::DNG_SCAVENGED_GAINED);
        case SVAR_ALL_DUNGEONS_DESTROYED: {
            // The player argument has no influence here: the question is put for the local player.
            // Unused players are passed over, and one remaining heart among the others gives 0.
            // With no other player in use the answer is 1.
            const s32 local = player_get(my_player_number)->player_number;
            for (s32 p = 0; p < PLAYERS_COUNT; ++p) {
                if (p == local || !(game.players[p].player_flags & PLF_IN_USE)) continue;
                if (game.dungeons[p].heart_thing != 0) return 0;
            }
            return 1;
        }
        case SVAR_DOOR: return player_has_door_of_kind(index, player) ? 1 : 0;
        default: return 0;
    }
}

namespace {

// Tests the condition for one player. Kinds with SVAR_AVAILABLE carry a category where others
// carry a comparison, so they have to be separated before script_compare is asked.
bool condition_test(const ScriptCondition& c, s32 player) {
    if (c.kind == SVAR_AVAILABLE) {
        const Dungeon* d = dungeon_get(static_cast<u32>(player));
        u32 offset = 0;
        switch (c.comparison) {
            case SCAT_POWER: offset = script_access::DNG_POWER_AVAILABLE; break;
            case SCAT_TRAP: offset = script_access::DNG_TRAP_AVAILABLE; break;
            case SCAT_DOOR: offset = script_access::DNG_DOOR_AVAILABLE; break;
            case SCAT_ROOM: offset = script_access::DNG_ROOM_AVAILABLE; break;
            default: return false;
        }
        // The index comes from the record, where a saved game may have put anything, and it is
        // added to an offset in the dungeon. The limit bounds how far the read can go.
        if (c.index >= 32) return false;
        // The stored byte must equal the number exactly, so an item given with 2 is not matched by
        // a condition asking for 1.
        return read<u8>(d, offset + c.index) == c.value;
    }
    return script_compare(c.comparison, script_get_variable(player, c.kind, c.index), c.value);
}

bool condition_evaluate(const ScriptCondition& c) {
    // Kind 19 is also the variable TIMES_BROKEN_INTO: an IF on it carries its comparison
    // (1..6), IF_ACTION_POINT none.
    if (c.kind == SVAR_ACTION_POINT && c.comparison == 0) {
        if (c.index == 0 || c.index >= ACTION_POINTS_COUNT) return false;
        // One bit for each player who has reached the point. With a mask of 5, players 0 and 2
        // have been there, so a condition for player 1 is false and one for ALL_PLAYERS is true.
        const u8 mask = game.action_points[c.index].players_reached;
        if (mask == 0) return false;
        return c.player == SCRIPT_ALL_PLAYERS || (c.player < 8 && (mask & (1u << c.player)) != 0);
    }
    // For a condition ALL_PLAYERS means any player: the first one who meets it makes it true.
    // Players from the hero player's number upwards are left out.
    if (c.player == SCRIPT_ALL_PLAYERS) {
        const s32 hero = game.hero_player_number;
        for (s32 p = 0; p < hero && p < PLAYERS_COUNT; ++p)
            if (condition_test(c, p)) return true;
        return false;
    }
    if (!player_is_dungeon(c.player)) return false;
    return condition_test(c, c.player);
}

// The counts belong to the record, which can come from a saved game, so they are limited before
// they control a loop. A negative count is treated as an empty list.
s32 bounded(s32 count, s32 max) {
    return count < 0 ? 0 : (count > max ? max : count);
}

} // namespace

// Answers from the state left by script_evaluate_conditions and tests nothing anew, so that pass
// has to come first in a turn. An index beyond the conditions in use is false.
bool script_condition_holds(u8 condition) {
    if (condition == SCRIPT_NO_CONDITION) return true;
    if (condition >= bounded(game.script.condition_count, SCRIPT_CONDITIONS_MAX)) return false;
    return (game.script.conditions[condition].state & SCRC_TRUE) != 0;
}

void script_evaluate_conditions() {
    ScriptStores& s = game.script;
    // One pass in index order is enough, since the outer condition has its new state before the
    // inner one is reached. The state bits carry over from turn to turn.
    const s32 count = bounded(s.condition_count, SCRIPT_CONDITIONS_MAX);
    for (s32 i = 0; i < count; ++i) {
        ScriptCondition& c = s.conditions[i];
        const s32 e = c.enclosing;
        if (e != -1) {
            // An enclosing condition always comes before the ones inside it.
            const bool enclosing_usable = e >= 0 && e < i;
            const u8 es = enclosing_usable ? s.conditions[e].state : 0;
            // An inner condition is held back for the turn in which the enclosing one first
            // becomes true. If the outer IF first holds on turn 10, the inner one is tested from
            // turn 11. An index that does not lie before this condition gives a state of 0, so it
            // never holds.
            if (!(es & SCRC_TRUE) || (es & SCRC_BECAME_TRUE)) {
                c.state &= static_cast<u8>(~SCRC_TRUE);
                continue;
            }
        }
        const bool result = condition_evaluate(c);
        if (result)
            c.state |= SCRC_TRUE;
        else
            c.state &= static_cast<u8>(~SCRC_TRUE);
        // SCRC_HAS_BEEN_TRUE is not cleared in this pass, so SCRC_BECAME_TRUE is set once in the
        // life of a condition. If it turns false and later true again, the conditions inside it
        // are tested in that same turn.
        if (result && !(c.state & SCRC_HAS_BEEN_TRUE))
            c.state |= SCRC_HAS_BEEN_TRUE | SCRC_BECAME_TRUE;
        else
            c.state &= static_cast<u8>(~SCRC_BECAME_TRUE);
    }
}

// Carries out a command for both the parser and the stored values. The limits are checked again
// although the parser looked names up, because stored values may come from a saved game. A number
// out of range is ignored without a message.
void script_run_command(s32 id, s32 first, s32 second, s32 third, s32 fourth) {
    switch (id) {
        case SCMD_SET_HATE:
            if (player_is_dungeon(first) && player_is_dungeon(second))
                dungeon_get(static_cast<u32>(first))->hate[second] = static_cast<u16>(third);
            return;
        case SCMD_SET_GENERATE_SPEED:
            write<u16>(&game, GAME_GENERATE_SPEED_OFFSET, static_cast<u16>(second));
            return;
        // In the availability commands the third argument fills the byte for what can be gained
        // during the level and the fourth the byte for what is there now. The two are independent,
        // so an item can be present without being researchable.
        case SCMD_ROOM_AVAILABLE:
            if (second < 0 || second >= ROOM_KINDS_COUNT) return;
            for_players(first, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                write<u8>(d, script_access::DNG_ROOM_RESEARCHABLE + static_cast<u32>(second),
                          static_cast<u8>(third));
                write<u8>(d, script_access::DNG_ROOM_AVAILABLE + static_cast<u32>(second),
                          static_cast<u8>(fourth));
            });
            return;
        case SCMD_CREATURE_AVAILABLE:
            if (second < 0 || second >= CREATURE_KINDS_COUNT) return;
            for_players(first, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                write<u8>(d, script_access::DNG_CREATURE_ALLOWED + static_cast<u32>(second),
                          static_cast<u8>(third));
                write<u8>(d, script_access::DNG_CREATURE_AVAILABLE + static_cast<u32>(second),
                          static_cast<u8>(fourth));
            });
            return;
        case SCMD_MAGIC_AVAILABLE:
            if (second < 0 || second >= 20) return;
            for_players(first, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                write<u8>(d, script_access::DNG_POWER_RESEARCHABLE + static_cast<u32>(second),
                          static_cast<u8>(third));
                // Giving a power goes through power_add_to_player, while taking it away just
                // clears its byte. The size of a fourth argument other than 0 has no effect.
                if (fourth != 0)
                    power_add_to_player(second, p);
                else
                    write<u8>(d, script_access::DNG_POWER_AVAILABLE + static_cast<u32>(second), u8{0});
            });
            return;
        case SCMD_TRAP_AVAILABLE:
            if (second < 0 || second >= 7) return;
            for_players(first, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                const u32 t = static_cast<u32>(second);
                write<u8>(d, script_access::DNG_TRAP_BUILDABLE + t, static_cast<u8>(third));
                write<u8>(d, script_access::DNG_TRAP_AVAILABLE + t, static_cast<u8>(fourth));
                // The placeable byte is written for a value other than 0 alone. Setting a trap to
                // 0 later clears its availability but leaves this byte as it was, and doors follow
                // the same rule.
                if (fourth != 0) write<u8>(d, script_access::DNG_TRAP_PLACEABLE + t, static_cast<u8>(fourth));
            });
            return;
        case SCMD_DOOR_AVAILABLE:
            if (second < 0 || second >= 5) return;
            for_players(first, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                const u32 t = static_cast<u32>(second);
                write<u8>(d, script_access::DNG_DOOR_BUILDABLE + t, static_cast<u8>(third));
                write<u8>(d, script_access::DNG_DOOR_AVAILABLE + t, static_cast<u8>(fourth));
                if (fourth != 0) write<u8>(d, script_access::DNG_DOOR_PLACEABLE + t, static_cast<u8>(fourth));
            });
            return;
        case SCMD_RESEARCH: {
            // The first RESEARCH for a player empties the list, and the byte in the dungeon keeps
            // later ones from doing so again. Three RESEARCH lines thus leave three new items. It
            // has to run before the item is added, or that item would be removed with the rest.
            auto clear_once = [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                if (read<u8>(d, script_access::DNG_RESEARCH_SET_BY_SCRIPT) != 0) return;
                clear_research_list(p);
                write<u8>(d, script_access::DNG_RESEARCH_SET_BY_SCRIPT, u8{1});
            };
            if (first == SCRIPT_ALL_PLAYERS) {
                for (s32 p = 0; p < DUNGEONS_COUNT; ++p) clear_once(p);
                add_research_item_all_players(second, third, fourth);
            } else if (player_is_dungeon(first)) {
                clear_once(first);
                add_research_item(first, second, third, fourth);
            }
            return;
        }
        case SCMD_SET_TIMER:
            if (second < 0 || second >= 8) return;
            for_players(first, [&](s32 p) {
                Dungeon* d = dungeon_get(static_cast<u32>(p));
                // The current turn is noted and the difference is formed when the timer is read,
                // so nothing has to be counted each turn. Setting a timer that is running starts
                // it again from 0.
                write<u32>(d, script_access::DNG_TIMER_TURN + 5 * static_cast<u32>(second), game.GameTurn);
                write<u8>(d, script_access::DNG_TIMER_RUNNING + 5 * static_cast<u32>(second), u8{1});
            });
            return;
        case SCMD_SET_FLAG:
            if (second < 0 || second >= 8) return;
            for_players(first, [&](s32 p) {
                write<u8>(dungeon_get(static_cast<u32>(p)),
                          script_access::DNG_SCRIPT_FLAGS + static_cast<u32>(second), static_cast<u8>(third));
            });
            return;
        case SCMD_MAX_CREATURES:
            for_players(first, [&](s32 p) {
                write<s32>(dungeon_get(static_cast<u32>(p)), script_access::DNG_MAX_CREATURES, second);
            });
            return;
        case SCMD_DISPLAY_OBJECTIVE:
            // Takes apart the two bytes that dispatch packed into the fourth argument. Bits above
            // the low 16 are ignored.
            script_show_objective(second, third, fourth & 255, (fourth >> 8) & 255);
            return;
        case SCMD_DISPLAY_INFORMATION: add_information_event(second, third, fourth); return;
        case SCMD_ADD_CREATURE_TO_POOL:
            if (second > 0 && second < CREATURE_KINDS_COUNT) creature_pool_add(second, third, 0);
            return;
        case SCMD_RESET_ACTION_POINT:
            // Forgets who has reached the point, so a condition on it becomes false until a later
            // scan finds a creature there. Without this a reached point stays reached for that
            // player.
            if (second > 0 && second < ACTION_POINTS_COUNT) game.action_points[second].players_reached = 0;
            return;
        case SCMD_TUTORIAL_FLASH_BUTTON: set_tutorial_flash_button(second, third); return;
        case SCMD_SET_CREATURE_MAX_LEVEL:
            if (second < 0 || second >= CREATURE_KINDS_COUNT) return;
            for_players(first, [&](s32 p) {
                write<s32>(dungeon_get(static_cast<u32>(p)),
                           script_access::DNG_CREATURE_MAX_LEVEL + 4 * static_cast<u32>(second), third);
            });
            return;
        case SCMD_SET_CREATURE_HEALTH:
        case SCMD_SET_CREATURE_STRENGTH:
        case SCMD_SET_CREATURE_ARMOUR:
        case SCMD_SET_CREATURE_FEAR: {
            if (second < 0 || second >= CREATURE_KINDS_COUNT) return;
            CreatureStats* stats = &game.creature_stats[second];
            // Health is a 16-bit word at offset 7 of the figures, while strength, armour and fear
            // are single bytes at 11, 12 and 14. The width has to follow the field, since a word
            // written over a byte would change its neighbour.
            if (id == SCMD_SET_CREATURE_HEALTH)
                write<u16>(stats, 7, static_cast<u16>(third));
            else
                write<u8>(stats,
                          id == SCMD_SET_CREATURE_STRENGTH ? 11u
                          : id == SCMD_SET_CREATURE_ARMOUR ? 12u
                                                           : 14u,
                          static_cast<u8>(third));
            return;
        }
        case SCMD_ALLY_PLAYERS:
            if (!player_is_dungeon(second) || !player_is_dungeon(third)) return;
            // Allies both ways; players already allied stay allied.
            game.players[second].alliances |= static_cast<u8>(1u << third);
            game.players[third].alliances |= static_cast<u8>(1u << second);
            return;
        case SCMD_DEAD_CREATURES_RETURN_TO_POOL:
            // Replaces bit 0x08 and leaves the others alone. Just the lowest bit of the argument
            // counts: 1 gives 0x08, and 0 or 2 give 0.
            game.state_flags = static_cast<u8>((game.state_flags & ~0x08) | ((second & 1) << 3));
            return;
        case SCMD_BONUS_LEVEL_TIME: game.bonus_level_end_turn = static_cast<u32>(second); return;
        default: return;
    }
}

void script_process_turn_body() {
    // In a single game the script stops once the local player has won or lost. In a network game
    // it goes on, because the machines have to carry out the same script whatever their own
    // player's state is.
    if (!(game.game_flags & GNF_NETWORK) && player_get(my_player_number)->victory_state != VICTORY_PLAYING)
        return;
    // The conditions are settled once, before anything is carried out. A flag or timer changed by
    // a command of this turn is therefore seen by the conditions on the next one.
    script_evaluate_conditions();
    ScriptStores& s = game.script;
    const s32 adds = bounded(s.creature_add_count, SCRIPT_CREATURE_ADDS_MAX);
    for (s32 i = 0; i < adds; ++i) {
        ScriptCreatureAdd& c = s.creature_adds[i];
        if ((c.flags & SCRF_DONE) || !script_condition_holds(c.condition)) continue;
        // The parser stores 1..255; a saved game may hold anything.
        const s32 count = c.count > 255 ? 255 : c.count;
        // The sign separates the two uses of the field: 0 and below is a party, with -3 meaning
        // party 3, and above 0 is a creature kind.
        if (c.kind <= 0) {
            script_create_party(-c.kind, c.owner, c.location, count);
        } else {
            script_create_creatures(c.owner, c.kind, c.location, count, c.gold, c.exp_level);
        }
        // An ordinary entry is marked done and fires once, even if its condition turns false and
        // true again. A reusable one is never marked and fires on each turn on which its condition
        // holds.
        if (!(c.flags & SCRF_REUSABLE)) c.flags |= SCRF_DONE;
    }
    const s32 tunnellers = bounded(s.tunneller_count, SCRIPT_TUNNELLERS_MAX);
    for (s32 i = 0; i < tunnellers; ++i) {
        ScriptTunneller& t = s.tunnellers[i];
        if ((t.flags & SCRF_DONE) || !script_condition_holds(t.condition)) continue;
        // 0 stands for a tunneller without a party; otherwise the one added by parse_tunneller is
        // taken off, so 1 means party 0. The level was stored from 0 and is passed on unchanged.
        if (t.party_number_1 != 0)
            script_create_tunneller_party(t.owner, t.party_number_1 - 1, t.location, t.head_for, t.target,
                                          t.exp_level, t.gold);
        else
            script_create_tunneller(t.owner, t.location, t.head_for, t.target, t.exp_level, t.gold);
        if (!(t.flags & SCRF_REUSABLE)) t.flags |= SCRF_DONE;
    }
    const s32 values = bounded(s.value_count, SCRIPT_VALUES_MAX);
    for (s32 i = 0; i < values; ++i) {
        ScriptValue& v = s.values[i];
        if ((v.flags & SCRF_DONE) || !script_condition_holds(v.condition)) continue;
        // Values run in the order of the script, after the arrivals. When two of them set the same
        // thing on one turn, the later line decides.
        script_run_command(v.command, v.player, v.arg2, v.arg3, v.arg4);
        if (!(v.flags & SCRF_REUSABLE)) v.flags |= SCRF_DONE;
    }
    // The win and lose lists are for single games and concern the local player alone, so a network
    // game leaves here.
    if (game.game_flags & GNF_NETWORK) return;
    Player* local = player_get(player_get(my_player_number)->player_number);
    const s32 wins = bounded(s.win_condition_count, SCRIPT_WIN_CONDITIONS_MAX);
    for (s32 i = 0; i < wins; ++i) {
        const s16 c = s.win_conditions[i];
        // The range is tested before the index is narrowed to a byte, where -1 would become 255
        // and might pass for another condition.
        if (c >= 0 && c < SCRIPT_CONDITIONS_MAX && script_condition_holds(static_cast<u8>(c)))
            set_player_won(local);
    }
    const s32 losses = bounded(s.lose_condition_count, SCRIPT_LOSE_CONDITIONS_MAX);
    for (s32 i = 0; i < losses; ++i) {
        const s16 c = s.lose_conditions[i];
        if (c >= 0 && c < SCRIPT_CONDITIONS_MAX && script_condition_holds(static_cast<u8>(c)))
            set_player_lost(local);
    }
}

// ---- Action points ------------------------------------------------------------------

namespace {

bool action_point_thing_in_range(const ActionPoint* apt, const Thing* thing) {
    const s32 tx = thing->position.x >> 8, ty = thing->position.y >> 8;
    const s32 px = apt->x >> 8, py = apt->y >> 8;
    // Positions are compared in whole map cells of 256 units. A range of 0 means the very cell of
    // the point, and any creature elsewhere in it counts regardless of its position within the
    // cell.
    if (apt->range == 0) return tx == px && ty == py;
    // The distance must be smaller than the range in cells. A range of 1280 is 5 cells, so a
    // creature 4 cells away reaches the point and one 5 cells away does not.
    return get_2d_distance_xy(tx, ty, px, py) < (apt->range >> 8);
}

bool action_point_list_reaches(const ActionPoint* apt, u16 first) {
    bool reached = false;
    // The walk cannot be stopped from inside, so after the first hit the remaining creatures are
    // passed without measuring a distance.
    for_creature_list(first, [&](const Thing* t) {
        if (!reached && action_point_thing_in_range(apt, t)) reached = true;
    });
    return reached;
}

void action_point_scan_players(ActionPoint* apt) {
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        // A player whose bit is set is skipped, which saves the walk and keeps the bit: creatures
        // that leave again do not undo it. Player 2 is bit 4 in the mask.
        if (!(game.players[p].player_flags & PLF_IN_USE) || (apt->players_reached & (1u << p))) continue;
        const Dungeon* d = dungeon_get(p);
        // Workers are kept in a list of their own, so both lists are searched and an imp can
        // trigger the point as well. The second walk is made only if the first found nobody.
        if (action_point_list_reaches(apt, d->creature_list) ||
            action_point_list_reaches(apt, d->worker_list))
            apt->players_reached = static_cast<u8>(apt->players_reached | (1u << p));
    }
}

} // namespace

void action_points_update_body() {
    for (u32 i = 1; i < ACTION_POINTS_COUNT; ++i) {
        ActionPoint* apt = &game.action_points[i];
        // Each point is scanned on one turn out of 32, shifted by its number so that the work is
        // spread. Point 5 has its turn at 27, 59 and 91. A condition on a point can thus hold up
        // to 31 turns after a creature got there, and a visit between two scans goes unnoticed.
        if (!(apt->flags & APF_IN_USE) || (i + game.GameTurn) % 32 != 0) continue;
        action_point_scan_players(apt);
    }
}

void script_process_turn() {
    script_process_turn_body();
}
void action_points_update() {
    action_points_update_body();
}
