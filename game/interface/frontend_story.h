// The front end's screens that are not ordinary menus: the high-score table with its file and
// name entry, the continue game, the movies, the attract sequence, the moon screen, the date
// greeting and the credits. Everything here is this machine's own: no rule reads it.
#pragma once

#include <cstddef>

#include "base/types.h"

struct GuiButton;
struct GuiButtonInit;
struct GuiMenu;

VORLAK_PACKED_BEGIN
// One row of the high-score table (72 bytes), as DATA\HISCORES.DAT holds ten of them.
struct HighScore {
    s32 score;
    char name[64]; // zero-ended (bounded on reading)
    s32 level;     // the level reached
};
VORLAK_PACKED_END
static_assert(sizeof(HighScore) == 72);
static_assert(offsetof(HighScore, name) == 4);
static_assert(offsetof(HighScore, level) == 68);

constexpr int HIGH_SCORES_COUNT = 10;
constexpr int HIGH_SCORE_NAME_MAX = 63; // characters typed, without the zero
constexpr s32 HIGH_SCORES_FILE_SIZE = HIGH_SCORES_COUNT * static_cast<s32>(sizeof(HighScore));

// Best first.
extern HighScore high_score_table[HIGH_SCORES_COUNT];
// The row whose name is being typed, -1 for none; the name typed and its length.
extern s32 high_score_edit_row;
extern char high_score_typed_name[HIGH_SCORE_NAME_MAX + 1];
extern s32 high_score_typed_length;

// Reads DATA\HISCORES.DAT; a file of any length but 720 bytes is replaced by the default table
// (1000 - 100 i, "Tarnwick", level 10 - i), which is saved at once. Every name is ended within
// its 64 bytes.
void load_high_scores();
// Writes the 720 bytes to DATA\HISCORES.DAT.
void save_high_scores();
// The default table into high_score_table.
void high_scores_set_default();
// Puts a score into the table when it beats the last row: lower rows move down, equal scores
// keep the older row above; the row found becomes the edited row with an empty typed name.
void insert_high_score(s32 score, s32 level);
// State 18's set-up and input: the pending score inserted; the name typed into the edited row.
void high_scores_setup();
void high_scores_input();
// Menu 26's buttons and routines.
extern const GuiButtonInit high_scores_menu_buttons[];
void high_scores_done_click(GuiButton* button);
void high_scores_done_maintain(GuiButton* button);
void high_scores_draw_table(GuiButton* button);
// The x of a table row's cells from the width d of the digit zero (place tens, place units,
// score, level tens, level units, name), for the drawing and its tests.
void high_score_cells(s32 d, s32 cells[6]);

// save_continue_game (declared in frontend.h for the game core) writes SAVE\CONTINUE.SAV.
// True when the continue file has the record's length and the campaign level is at most 20.
int continue_game_available();
// The main menu's continue button: resumes the campaign from the file's level byte (bounded
// to the campaign's levels) on the campaign map; a bad or missing file makes the continue
// unavailable, a level byte of 0 is reported and nothing happens. Gives back 1 when the
// campaign map was entered.
int continue_game_resume();
void continue_game_click(GuiButton* button);
// Evaluated on entering the main menu.
extern u8 continue_game_ok;

// Plays a movie in the 320 x 200 mode and comes back to the front-end mode, entering the next
// state (unless -1); 0 when the front-end mode cannot be set again (the program ends).
int frontend_play_movie(const char* path, s32 next_state);
// The intro movie (state 11's draw) and the outro movie (state 21's draw).
void frontend_play_intro();
void frontend_play_outro();
// One step of the attract sequence (state 14's draw).
void attract_sequence_step();

// The moon screen's and date greeting's data (a second background and the story font) and a
// story text chosen; freed again by frontend_story_free.
void frontend_story_setup();
void frontend_story_free();
// Takes back the first pending Space, Enter, Escape or left click; 1 when there was one.
int frontend_any_key();
void moon_screen_draw();
void date_greeting_draw();
// Today's date greeting: true when day and month stand in the date table; its line.
bool special_date_today(int day, int month);
const char* special_date_text(int day, int month);

// The credits: set-up, per-frame input (the speed), draw; the end mark says the text ended.
void credits_setup();
void credits_input();
void credits_draw();
extern u8 credits_ended;
