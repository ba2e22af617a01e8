// The front end between levels, and the game's palette and data-name services.
#pragma once

#include "base/types.h"

struct GuiButton;
struct GuiButtonInit;
struct Player;

// The front end's screens. The numbers are fixed: the front-end menus' button tables hold
// them as parameters (frontend_goto_state_click). 0: the front end is not running. The
// leaving states (7, 8, 9, 10, 25) end the run loop; 20, 22, 23 and 28 are unused.
enum FrontendState : u32 {
    FRONTEND_NONE = 0,
    FRONTEND_MAIN_MENU = 1,
    FRONTEND_LOAD_GAME = 2,
    FRONTEND_CAMPAIGN_MAP = 3,
    FRONTEND_NET_SERVICES = 4,
    FRONTEND_NET_GAMES = 5,
    FRONTEND_NET_LOBBY = 6,
    FRONTEND_START_CAMPAIGN_LEVEL = 7,
    FRONTEND_START_NETWORK_LEVEL = 8,
    FRONTEND_QUIT_PROGRAM = 9,
    FRONTEND_LOAD_SAVED_GAME = 10,
    FRONTEND_INTRO_MOVIE = 11,
    FRONTEND_MOON_SCREEN = 12,
    FRONTEND_CREDITS = 13,
    FRONTEND_ATTRACT = 14,
    FRONTEND_MODEM_SETUP = 15,
    FRONTEND_SERIAL_SETUP = 16,
    FRONTEND_STATISTICS = 17,
    FRONTEND_HIGH_SCORES = 18,
    FRONTEND_REWARD = 19,
    FRONTEND_OUTRO_MOVIE = 21,
    FRONTEND_NETWORK_MAP = 24,
    FRONTEND_RECORDED_GAME = 25,
    FRONTEND_KEY_BINDINGS = 26,
    FRONTEND_OPTIONS = 27,
    FRONTEND_DATE_GREETING = 29,
};
constexpr u32 FRONTEND_STATES_COUNT = 30;

// The current state (a FrontendState).
extern u32 frontend_state;
// Set whenever a state is entered; the run loop fades in to frontend_palette after the new
// state's first frame is drawn, and clears it.
extern u8 frontend_fade_pending;
// The front-end palette (256 entries of three 6-bit values), LDATA\FRONT.PAL.
extern u8 frontend_palette[768];
// The moon phase computed as the front end starts (-0.05 < phase < 0.05: full moon).
extern float frontend_moon_phase;
// Set by the main menu's set-up; cleared by the statistics screen's continue. While set, the
// high-score screen's done button goes back to the main menu.
extern u8 frontend_high_scores_from_main_menu;

// Runs the front end until a level is started, a saved game loaded, a recorded game begun or
// the program is to end (quit_game set). Called by the game loop whenever no level runs.
void frontend_run();
// The first state after start-up or after a level, from the moon phase, today's date (day
// and month) and how the last level ended (the game record and the local player).
u32 frontend_first_state(float phase, int day, int month);
// Tears the current state down, sets the new one up and makes it current (or the state the
// set-up put in its place). May be called from inside another state's input or update.
void set_frontend_state(int new_state);
// A button's left routine: enters the state held in the button's param.
void frontend_goto_state_click(GuiButton* button);
// Per-frame dispatch on frontend_state. The update sets *leave when the run is to end. The
// draw returns 0 for the movie states (11, 14, 21), else 1.
void frontend_state_input();
void frontend_state_update(u8* leave);
int frontend_state_draw();
// Fades in from black to frontend_palette (8 steps, waiting); the fade out goes to black and
// clears the work screen.
void frontend_fade_in();
void frontend_fade_out();
// The statistics screen's continue button, and menu 25's buttons (frontend_stats).
void statistics_continue(GuiButton* button);
extern const GuiButtonInit statistics_menu_buttons[];
// The front-end background and sprite sheet (defined with the front-end look,
// frontend_menus.cpp); 1 when loaded, else 0.
int frontend_load_graphics();
// Fades the screen palette toward the palette in the given number of steps; with the
// wait flag 1 it returns when the fade is done.
void frontend_palette_fade(const u8* palette, s32 steps, u8 wait);
// Stores the local player's end-of-level statistics (frontend_stats).
void store_level_statistics();
// The high score the front end enters when it next shows the high-score table (a load of
// an ended level sets one of 0). One machine's; never in the game record.
void frontend_set_pending_score(s32 score);
// 1 and the score when one is pending, else 0.
int frontend_pending_score(s32* score);
void frontend_clear_pending_score();
// The refusal of the last level that could not be started ("" none), shown on the main menu.
const char* frontend_refusal_text();
// Writes the continue file SAVE\CONTINUE.SAV: the whole game record, the level to continue
// from in its byte 9 (flag 0 is reported and stores 0).
void save_continue_game(s32 level_number, u8 flag);
void use_install_path_for_data();
void use_plain_data_names();
// 1 while the data-list loader puts the install path in front of file names.
int data_names_use_install_path();

// ---- The player's palette and its red flashes (frontend_palette.cpp)
// A player's palette is a number (PLAYER_PALETTE_*); the hurt flash (1..10) and the second
// tint (1..13) redden it while they run, and fade out by themselves.

// Once a turn for the local player: shows its palette through the running flashes and
// counts them down (the second tint holds during player instances 17 and 18, and grows
// during 5 and 6). Nothing while neither runs.
void player_palette_flash_update(Player* player);
// Makes the palette the player's current one and, for the local player, shows it
// (tinted while a flash runs). The blue palette twice in a row is applied once; while a
// palette is held, only that one is taken.
void player_set_palette(Player* player, u32 palette);
// Adds to the hurt flash, which stays within 1..10.
void player_add_hurt_flash(Player* player, s32 amount);
// The tint's strength f for the two counters: 120 none, 0 every colour pure red.
s32 player_palette_flash_strength(u32 hurt_flash, u32 second_tint);
// Writes the 768 colours of the palette tinted toward red with strength f.
void player_palette_tint(const u8* palette, s32 strength, u8* out);
