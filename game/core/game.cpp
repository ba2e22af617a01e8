/*
 * Runs the game from the front end through each level and back, and holds the measures that pace
 * it. Each pass of the level loop first decides whether its turn is drawn, then takes input, plays
 * the turn, composes the frame, steps the platform, serves sound, shows the frame and waits. The
 * level loop watches quit_level and quit_game, which system_pump and the loop itself can set. Turn
 * pacing and rate measurement share turn_pacing, but each measure has its own clock and count
 * there, so they don't disturb one another.
 */
#include "game/core/game.h"

#include "game/core/inits.h"
#include "game/core/mapwho.h"
#include "game/core/replay.h"
#include "game/core/save.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/instance.h"
#include "game/interface/frontend.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sndheap.h"
#include "game/render/camera.h"
#include "game/render/draw.h"
#include "game/render/engine.h"
#include "game/render/eyelens.h"
#include "library/dos/display.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/log.h"
#include "library/general/text.h"
#include "library/network/network.h"
#include "platform/clock.h"    // exception: turn pacing counts the run-time ticks, which the library does not offer
#include "platform/settings.h" // exception: VORLAK_TURNS, _SAVE_AT_END and _REPORTS are settings of the machine

#include <cstring>
#include <string>

// Ends both loops once set; nothing here clears it again. quit_level ends just the level being
// played.
u8 quit_game = 0;
u8 quit_level = 0;
TurnPacing turn_pacing{};

namespace {
constexpr u32 kPausedPassMillis = 10; // the least wait of a pass of the loop while paused
} // namespace

// Differences of this clock are taken in unsigned arithmetic, so a wrap of the counter between two
// readings still gives the right interval.
u32 pacing_clock() {
    return platform::clock_ticks();
}

// Steers a per-turn delay towards the wanted rate instead of computing it: 2 ms more when the
// measured rate is too high, 2 ms less otherwise, never below 0. The measurement is renewed when
// the clock has moved; the delay is waited on each call, even within one tick.
void turn_throttle(u32 wanted) {
    TurnPacing& p = turn_pacing;
    const u32 now = pacing_clock();
    if (now != p.last_clock) {
        const u32 turns = game.GameTurn - p.last_turn;
        // No turn was played since the last measurement, so there is no rate to correct and the
        // old delay is dropped.
        if (turns == 0) {
            p.delay_ms = 0;
        } else {
            const u32 ticks = now - p.last_clock;
            // The interval in 1/256 s, which keeps fractions of a second in integers. 30 turns in
            // 100 ticks give a window of 256 and a rate of 30; 1 turn in 5 ticks gives 1280 / 100
            // = 12 and a rate of 256 / 12 = 21.
            const u32 window = (ticks * 256) / 100;
            const u32 rate = window ? (turns * 256) / window : turns * 256;
            if (rate > wanted)
                p.delay_ms += 2;
            else
                p.delay_ms = p.delay_ms >= 2 ? p.delay_ms - 2 : 0;
        }
        p.last_clock = now;
        p.last_turn = game.GameTurn;
    }
    // A paused game plays no turn, so the measure asks for no delay: a paused pass still
    // waits (its frame shows the pause) rather than spin.
    u32 wait = p.delay_ms;
    if ((game.operation_flags & GOF_PAUSED) && wait < kPausedPassMillis) wait = kPausedPassMillis;
    if (wait != 0) busy_wait_milliseconds(wait);
}

// Counts one turn a call and publishes the rate about once a second. turn_is_drawn calls it for
// each unpaused turn at normal speed, drawn or not.
void turn_rate_measure() {
    TurnPacing& p = turn_pacing;
    ++p.rate_count;
    const u32 now = pacing_clock();
    const u32 ticks = now - p.rate_clock;
    if (ticks >= 100) {
        // The rate is fixed point with 8 fraction bits: 30 turns in 100 ticks give 7680, which is
        // 30 * 256. The product is taken in 64 bits so that it can't overflow before the division.
        game.measured_turn_rate = static_cast<u32>(static_cast<u64>(p.rate_count) * 100 * 256 / ticks);
        p.rate_count = 0;
        p.rate_clock = now;
    }
}

// The fast-forward form adds a batch of turns a call, and averages over at least 5 seconds.
void turn_rate_measure_fast(u32 turns) {
    TurnPacing& p = turn_pacing;
    p.fast_total += turns;
    const u32 now = pacing_clock();
    const u32 ticks = now - p.fast_clock;
    if (ticks >= 500) {
        game.measured_turn_rate = static_cast<u32>(static_cast<u64>(p.fast_total) * 100 * 256 / ticks);
        p.fast_total = 0;
        p.fast_clock = now;
    }
}

// Besides answering, this feeds the rate measures, so it must be called once a pass. A paused pass
// is drawn without being counted.
int turn_is_drawn() {
    if (game.operation_flags & GOF_PAUSED) return 1;
    if (game.fast_forward_turns == 0 && game.fast_forward_every_8 == 0) {
        turn_rate_measure();
        if (game.frame_skip == 0) return 1;
        // With a frame_skip of 4, turns 0, 4, 8 and so on are drawn. The zero case has returned
        // already, so the remainder never divides by 0.
        return game.GameTurn % game.frame_skip == 0 ? 1 : 0;
    }
    if (game.GameTurn % 64 == 0 || (game.fast_forward_every_8 && game.GameTurn % 8 == 0)) {
        turn_rate_measure_fast(64);
        return 1;
    }
    return 0;
}

namespace {

// Headless runs end after VORLAK_TURNS passes of the turn loop (0: never), saving the game
// as they end in the slot VORLAK_SAVE_AT_END names (0..7; none by default).
u32 turns_left_headless = 0;
s32 save_slot_at_end = -1;

void draw_game_text(s32 x, s32 y, const char* text) {
    if (!ztDisplay.work_screen) return;
    ZtTextDraw(x / pixel_scale, y / pixel_scale, text);
}

// The fast swap of a banked display: every second line, the side panel whole and the rest
// of the line every second pixel.
void fast_swap_banked() {
    const s32 width = ztDisplay.screen_width, height = ztDisplay.screen_height;
    const u8* work = ztDisplay.work_screen;
    u16 page = 0;
    ZtVesaSetPage(page);
    for (s32 y = 0; y < height; y += 2) {
        for (s32 x = 0; x < width; ++x) {
            if (x >= 140 && (x & 1)) continue;
            const u32 address = static_cast<u32>(y) * static_cast<u32>(width) + static_cast<u32>(x);
            const u16 wanted = static_cast<u16>(address >> 16);
            if (wanted != page) {
                page = wanted;
                ZtVesaSetPage(page);
            }
            ztDisplay.video_memory[address & 0xFFFF] = work[address];
        }
    }
}

} // namespace

void frame_show() {
    if (game.run_options & GRO_FAST_SWAP) {
        draw_game_text(0, 0, "Fast Swap ON");
        ZtMousePlace();
        if (ztDisplay.vesa_mode) {
            ZtScreenLock();
            fast_swap_banked();
            ZtScreenUnlock();
        } else {
            ZtScreenSwap();
        }
        ZtMouseRemove();
        ZtScreenClear(0);
        return;
    }
    if (ztDisplay.screen_mode == 13 && ztDisplay.work_screen && ztDisplay.work_height >= 480) {
        // At 640 bytes a row this moves a picture of 400 rows down by 40, which centres it in 480.
        // The two ranges overlap, so memmove is required; the top 40 rows still hold the old
        // picture until they are cleared.
        std::memmove(ztDisplay.work_screen + 25600, ztDisplay.work_screen, 256000);
        std::memset(ztDisplay.work_screen, 0, 25600);
    }
    ZtScreenSwap();
}

// Holds the game here in 10 ms waits while its window is inactive. A network game passes straight
// through, active or not, and a 0 from ZtWindowsControl doesn't end it.
void system_pump() {
    const bool network = (game.game_flags & GNF_NETWORK) != 0;
    for (;;) {
        if (!ZtWindowsControl() && !network) quit_game = 1;
        if (ZtIsActive() || quit_game || quit_level || network) break;
        busy_wait_milliseconds(10);
    }
    // A count of 3 quits on the third call. A count of 0 skips the test, so it never wraps round
    // and the run has no end of its own.
    if (turns_left_headless && --turns_left_headless == 0) {
        if (save_slot_at_end >= 0) savegame_save(save_slot_at_end);
        quit_game = 1;
    }
}

void game_loop() {
    // VORLAK_REPORTS, a file that collects the error reports, is a setting of the machine.
    const std::string reports = platform::setting_text("REPORTS");
    if (!reports.empty()) report_error_log_to(reports.c_str());
    if (platform::backend() == platform::Backend::headless) {
        turns_left_headless = static_cast<u32>(platform::setting_number("TURNS", 0));
        // A slot outside the range becomes -1, which system_pump takes as no save.
        const long slot = platform::setting_number("SAVE_AT_END", -1);
        save_slot_at_end =
            slot >= 0 && slot < static_cast<long>(SAVE_SLOTS_COUNT) ? static_cast<s32>(slot) : -1;
    }
    while (!quit_game) {
        gui_update_mouse_buttons();
        frontend_run();
        if (quit_game) return;
        if (game.game_mode == 2) {
            // A slot other than -1 stands for a loaded game: it is used up here so that the next
            // level doesn't count as loaded too, and the game goes on unpaused.
            if (game.load_game_slot != -1) {
                game.load_game_slot = -1;
                game.operation_flags &= static_cast<u8>(~GOF_PAUSED);
            } else {
                set_player_instance(player_get(my_player_number), 11, 0);
            }
        }
        Dungeon* dungeon = dungeon_get(player_get(my_player_number)->player_number);
        dungeon->level_start_clock = ZtTimerClock();
        dungeon->statistics_clock = ZtTimerClock();
        ZtScreenClear(0);
        ZtScreenSwap();
        player_set_palette(player_get(my_player_number), 1);
        if (game.operation_flags & GOF_EYE_LENSES) eyelens_alloc_buffers();

        while (!quit_level && !quit_game) {
            if ((game.run_options & GRO_SERIAL_GAME) && game.GameTurn == 4) net_reset_exchange_timeout(0);
            // Taken once, before the turn is played, and used for composing and showing alike, so
            // both act on the same answer even if the turn changes the pause or skip settings.
            const int drawn = turn_is_drawn();
            gui_update_mouse_buttons();
            check_greeting_key_sequence();
            input_fill_local_packet();
            game_turn_update();
            if (drawn) {
                ZtScreenClear(0);
                const Player* local = player_get(my_player_number);
                view_window_set(local->view_x, local->view_y, local->view_width, local->view_height);
                frame_compose();
            }
            system_pump();
            // Drawn after the frame is composed, so that the text lies on top of it. The report
            // repeats on each pass while the flag stays set.
            if (game.game_flags & GNF_OUT_OF_SYNC) {
                report_error("game", __LINE__, "OUT OF SYNC (GameTurn %d)", static_cast<int>(game.GameTurn));
                draw_game_text(300, 200, "OUT OF SYNC");
            }
            if (game.game_flags & GNF_SEED_OUT_OF_SYNC) {
                report_error("game", __LINE__, "SEED OUT OF SYNC (GameTurn %d)",
                             static_cast<int>(game.GameTurn));
                draw_game_text(300, 220, "SEED OUT OF SYNC");
            }
            if (!sound_disabled && game.fast_forward_turns == 0 && !game.fast_forward_every_8) {
                game_stream_sound_service();
                sound_heap_lock_playing();
            }
            if (drawn) frame_show();
            // A replay in fast-forward runs without any wait. Otherwise slow mode asks for 1 turn
            // a second, and a nonzero frame_skip turns the pacing off.
            if (!game.replay_active || game.fast_forward_turns == 0) {
                if (game.option_flags & GOPT_SLOW_MODE)
                    turn_throttle(1);
                else if (game.frame_skip == 0)
                    turn_throttle(game.turns_per_second);
            }
            if (game.GameTurn == game.replay_quit_turn) quit_game = 1;
        }

        // Level tear-down.
        ZtMouseChangeSprite(nullptr);
        ZtScreenClear(0);
        ZtScreenSwap();
        game_cd_audio_stop();
        game_music_stop();
        close_all_ingame_menus();
        pools_clear();
        mapwho_clear_first_things();
        // Cleared before the front end runs again; left set, it would end the next level before
        // its first turn.
        quit_level = 0;
        eyelens_free_buffers();
        if (game.packet_file_open) packet_file_close();
    }
}
