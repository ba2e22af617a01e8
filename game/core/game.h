// The main loop: the front end until a level is chosen, then one game turn a pass with
// drawing, the platform step, streamed sound, showing the frame and pacing.
#pragma once

#include "base/types.h"

extern u8 quit_game;
extern u8 quit_level;

// Pacing and rate-measurement state; kept across levels.
struct TurnPacing {
    u32 delay_ms;   // per-turn delay
    u32 last_clock; // clock (ticks of 1/100 s) of the last throttle measurement
    u32 last_turn;  // GameTurn of the last throttle measurement
    u32 rate_count; // turns counted since the last rate measurement
    u32 rate_clock; // clock of the last rate measurement
    u32 fast_total; // fast-forward turns counted since the last measurement
    u32 fast_clock; // clock of the last fast-forward measurement
};
extern TurnPacing turn_pacing;

void game_loop();
void turn_throttle(u32 wanted_turns_per_second);
int turn_is_drawn();
void turn_rate_measure();
void turn_rate_measure_fast(u32 turns);
void frame_show();
void system_pump();

// The pacing clock: the processor clock in hundredths of a second.
u32 pacing_clock();
