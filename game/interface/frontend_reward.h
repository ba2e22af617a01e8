// The reward screen (front-end state 19), shown after a level won with the knight imprisoned: a
// full-screen picture with nine doors. The pointer over a door opens it a little; a click swings
// it open and fades in a looping sound behind it; letting go closes it again. Space, Enter or
// Escape goes on to the statistics (state 17). In a network game every machine runs the screen
// from the pointer of the first player who won (of the first winner who presses, while one
// does), carried in the players' turn packets.
//
// Data (LDATA below the install path): TORTURE.RAW (640 x 480 palette indices) and TORTURE.PAL
// (768 bytes), one sheet per door DOOR01..DOOR09 (.DAT and .TAB: its animation frames 1..12),
// and the FRONTTOR sheet whose sprite 1 is the pointer. Each file is bounded by the room left in
// the screen's buffers; a missing or short file leaves its door without frames (nothing drawn
// for it) and a failed FRONTTOR list leaves the screen without a pointer sprite. A frame number
// is bounded by the door sheet's record count before it is drawn.
//
// The door state, the fades and the pictures are this machine's own; no rule reads them.
#pragma once

#include "base/types.h"

struct Player;

constexpr int REWARD_DOORS_COUNT = 9;

// A door: where its sheet is drawn, its hot spot, its sheet (set at set-up) and its effects
// sample.
struct RewardDoor {
    s32 draw_x, draw_y;
    s32 hot_x, hot_y, hot_width, hot_height;
    u32 sheet_first, sheet_end; // the sheet's records in the door buffer (byte offsets)
    u32 data_first, data_end;   // its run-length data (byte offsets)
    u16 sample;
};
extern RewardDoor reward_doors[REWARD_DOORS_COUNT];

// A door's sound fade: volume 0..127 and the step added each frame.
struct RewardFade {
    u32 volume;
    s32 step;
};
extern RewardFade reward_fades[REWARD_DOORS_COUNT];

// The door state machine: 0 idle, 1 ajar, 2 closing, 3 open, 4 closing from open.
enum RewardState : s32 {
    REWARD_IDLE = 0,
    REWARD_AJAR = 1,
    REWARD_CLOSING = 2,
    REWARD_OPEN = 3,
    REWARD_CLOSING_FROM_OPEN = 4,
};
extern s32 reward_state;
extern s32 reward_door;   // the selected door, -1 none
extern s32 reward_frame;  // its animation frame
extern s32 reward_target; // the frame to stop at
extern s32 reward_step;   // +1 or -1 a frame
extern u8 reward_click;   // a click latched until a door takes it

// The pointer flags of the packet's action byte.
enum : u8 {
    REWARD_LEAVE = 0x01,
    REWARD_CLICKED = 0x02,
    REWARD_HELD = 0x04,
};

void reward_setup();
void reward_teardown();
// Fills the local packet, exchanges the packets in a network game, and runs the door state
// machine from the driving pointer (or leaves to the statistics).
void reward_input();
// The frame moves toward its target; the sound fades move.
void reward_update();
void reward_draw();
// Starts a door's looping sound fading in (on) or fades it out (off).
void reward_door_sound(s32 door, int on);

// The door whose hot spot holds (x, y), only the selected one while one is selected; -1 none.
s32 reward_hit_door(s32 x, s32 y);
// One frame of the door state machine for the driving pointer's flags and position (the
// leave flag is the caller's).
void reward_doors_step(u8 flags, s32 x, s32 y);

// The player's reward-screen flag (won with the knight imprisoned): 1 when it was set, which
// clears it; else 0.
int reward_flag_take(Player* player);
