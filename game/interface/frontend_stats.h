// The end-of-level statistics: the block of 98 counters inside each dungeon record that the
// game keeps during a level, the values stored into it when the local player's level is
// decided (store_level_statistics, with the level's score), the copy the screen reads, and the
// statistics screen itself (front-end state 17, menu 25): a title, a box of five fixed lines, a
// box whose 55 lines scroll upward without end, and a continue button.
//
// Only the local player's block is stored, on this machine alone: its stored values (block
// offsets 292..383) and its clocks are the machine's own bytes of the record. Everything the
// screen shows is read from the copy, which lies outside the game record. Room numbers read
// from the record are bounded before they are followed, and a chain is followed at most
// ROOMS_COUNT steps.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/dungeon.h"

struct Dungeon;
struct GuiButton;
struct GuiButtonInit;

// The block: 392 bytes of little-endian u32 values from this offset of a dungeon record.
constexpr u32 LEVEL_STATISTICS_SIZE = 392;
constexpr u32 LEVEL_STATISTICS_VALUES = LEVEL_STATISTICS_SIZE / 4;
constexpr size_t LEVEL_STATISTICS_OFFSET = offsetof(Dungeon, creatures_attracted);
static_assert(LEVEL_STATISTICS_OFFSET == 4503);
static_assert(offsetof(Dungeon, gold_mined) == LEVEL_STATISTICS_OFFSET + 140);
static_assert(offsetof(Dungeon, level_start_clock) == LEVEL_STATISTICS_OFFSET + 160);
static_assert(offsetof(Dungeon, statistics_clock) == LEVEL_STATISTICS_OFFSET + 164);
static_assert(offsetof(Dungeon, level_points) == LEVEL_STATISTICS_OFFSET + 388);
static_assert(offsetof(Dungeon, dead_creature_ring) == LEVEL_STATISTICS_OFFSET + LEVEL_STATISTICS_SIZE);

// Block offsets of the values store_level_statistics writes.
enum LevelStatisticsOffset : u32 {
    LST_STORED_CLOCK = 164,       // timer clock (ms) when stored
    LST_CREATURES = 292,          // creatures other than workers
    LST_WORKERS = 296,            // TOTAL_IMPS
    LST_BATTLES_WON = 300,
    LST_BATTLES_LOST = 304,
    LST_MONEY = 308,
    LST_TIMES_BROKEN_INTO = 312,
    LST_DOORS_DESTROYED = 316,
    LST_ROOMS_DESTROYED = 320,
    LST_TOTAL_AREA = 324,         // claimed slabs
    LST_TOTAL_RESEARCH = 328,     // research points / 256
    LST_SCAVENGED_GAINED = 332,
    LST_SCAVENGED_LOST = 336,
    LST_SPELLS_STOLEN = 340,
    LST_GOLD_POTS_STOLEN = 344,
    LST_EFFICIENCY = 348,         // average room efficiency, percent
    LST_SCORE = 352,
    LST_COVERAGE = 356,           // room slabs over half the claimed area, percent
    LST_DOORS_IN_STOCK = 360,
    LST_TRAPS_IN_STOCK = 364,
    LST_ROOMS_BUILT = 368,        // rooms of kinds 2..16 but the heart's
    LST_LEVEL_SECONDS = 372,
    LST_ROOMS_OWNED = 376,
    LST_GAME_TURN = 380,
    LST_POINTS = 388,             // the further counter the score reads
};
// The first stored value and the bytes from it to the block's last stored value's end.
constexpr u32 LEVEL_STATISTICS_STORED_FIRST = LST_CREATURES;
constexpr u32 LEVEL_STATISTICS_STORED_SIZE = LST_GAME_TURN + 4 - LST_CREATURES;

// The copy of the local player's block taken when the level was decided (this machine's).
extern u32 level_statistics_copy[LEVEL_STATISTICS_VALUES];

// A dungeon's block value at a block offset (a multiple of 4 below 392), and its store.
u32 level_statistic(const Dungeon* dungeon, u32 offset);
void level_statistic_set(Dungeon* dungeon, u32 offset, u32 value);

// The score of a level from the room coverage and efficiency (percent), the block's further
// counter (offset 388) and the battles won and lost. All divisions truncate toward zero.
s32 level_statistics_score(s32 coverage, s32 efficiency, s32 points, s32 battles_won, s32 battles_lost);
// Average room efficiency in percent over n rooms whose efficiencies (0..256) add up to sum.
s32 level_statistics_efficiency(s32 sum, s32 rooms);
// Room coverage in percent of the room slabs over half the claimed area.
s32 level_statistics_coverage(s32 room_slabs, s32 claimed_area);

// Completes the local player's block (the values above) and copies it into
// level_statistics_copy. Called for the local player when its level is won or lost, and after a
// saved game whose level had ended is loaded.
void store_level_statistics();

// ---- The screen --------------------------------------------------------------------------------

// One line of a list: its language text, the routine that gives its value and the block
// offset of that value in level_statistics_copy. A text of 0 ends a list.
struct StatisticsLine {
    u32 text;
    u32 (*value)(const StatisticsLine* line);
    u32 offset;
};
constexpr int STATISTICS_FIXED_LINES = 5;
// The scrolling list's lines as they stand in order (55, one text standing twice).
constexpr int STATISTICS_SCROLL_LINES = 55;
extern const StatisticsLine statistics_fixed_list[STATISTICS_FIXED_LINES + 1];
extern const StatisticsLine statistics_scroll_list[STATISTICS_SCROLL_LINES + 1];
// The u32 of the copy at the line's offset (0 for an offset outside the block).
u32 statistics_line_value(const StatisticsLine* line);

// The screen's state: the scroll step (pixels), the first scrolling line shown, and the timer
// clock at which the level's spoken report is due (0 none). The scroll survives between visits.
extern s32 statistics_scroll_step;
extern s32 statistics_first_line;
extern u32 statistics_speech_time;

// State 17's set-up (speech due in 3 s) and per-frame update (the scroll, the speech).
void statistics_setup();
void statistics_update();
// One frame's scroll for a font line height h: the step grows by one; past h + 4 it starts
// again and the next line comes first, the list wrapping to its start.
void statistics_scroll_advance(s32 line_height);
// The scrolling box's rows for the scroll state, a font line height and the box's height: the
// line (index into the list) and y (pixels from the text window's top) of each row drawn, at
// most `capacity`; gives back how many.
struct StatisticsRow {
    s32 line, y;
};
s32 statistics_scroller_rows(s32 first_line, s32 scroll_step, s32 line_height, s32 box_height, StatisticsRow* rows,
                             s32 capacity);
// Menu 25's box draw routines, a line and a frame of n body units.
void statistics_draw_fixed(GuiButton* button);
void statistics_draw_scroller(GuiButton* button);
void statistics_draw_line(const StatisticsLine* line, s32 x, s32 y, s32 width, s32 height);
void statistics_draw_box(GuiButton* button, s32 body_units);
// The continue button: the network service list (or the main menu) after a network level,
// the high scores after a won level, the campaign map otherwise.
void statistics_continue(GuiButton* button);
// The state statistics_continue goes to (network: the result of restarting the service).
u32 statistics_next_state(int network_game, int service_restarted, u8 victory_state);

// Menu 25's buttons.
extern const GuiButtonInit statistics_menu_buttons[];

static_assert(offsetof(Dungeon, statistics_screen_counters) + 11 * 4 == LEVEL_STATISTICS_OFFSET + LST_CREATURES);
