// The front end between levels: its state machine and run loop, and the game's data-name
// services. The screens themselves are drawn by the front-end look (frontend_menus) and the
// story screens (frontend_story), the campaign map (frontend_map), the statistics
// (frontend_stats) and the reward screen (frontend_reward).
#include "game/interface/frontend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/file.h"
#include "game/core/pom.h"
#include "game/core/game.h"
#include "game/core/inits.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/replay.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/dungeon.h"
#include "game/interface/frontend_lobby.h"
#include "game/interface/frontend_map.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/frontend_netmap.h"
#include "game/interface/frontend_reward.h"
#include "game/interface/frontend_stats.h"
#include "game/interface/frontend_story.h"
#include "game/interface/frontnet.h"
#include "game/interface/gui.h"
#include "game/interface/sndheap.h"
#include "game/interface/sound3d.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/dataload.h"
#include "library/general/log.h"
#include "library/general/palette.h"
#include "library/general/text.h"
#include "library/network/network.h"
#include "library/sound/sound.h"

// The state now on screen. In this file only set_frontend_state writes it, as its last step. The
// run loop passes it each frame through frontend_state_input, frontend_state_update and
// frontend_state_draw; the first two may move it on, so each reads it afresh. FRONTEND_NONE stands
// for no screen: leaving it runs the start-up, and a run of the front end ends by going back to
// it.
u32 frontend_state = FRONTEND_NONE;
// Raised by set_frontend_state and honoured by the run loop only after a frame has been drawn and
// swapped, so the fade uncovers a finished picture.
u8 frontend_fade_pending = 0;
// 256 colours of three bytes. Loaded by frontend_startup and the target of every frontend_fade_in,
// so a set-up that changes it changes what the next fade ends on.
u8 frontend_palette[768] = {};
// Worked out anew at each frontend_run; strictly between -0.05 and 0.05 it counts as a full moon.
float frontend_moon_phase = 0.0f;
u8 frontend_high_scores_from_main_menu = 0;

namespace {

constexpr const char* kFrontendModule = "frontend";

// Bits of the game record's run flags (state_flags).
constexpr u8 kRunBackFromReplay = 0x01;
constexpr u8 kRunNoCdAudio = 0x10;
constexpr u8 kRunJustStarted = 0x40;

constexpr u32 kMainMenuIdleMillis = 30000;
constexpr u8 kFadeSteps = 8;

// Mirrors which name hook the data loader holds. The two functions that change the hook set this
// with it, so data_names_use_install_path agrees with them.
int install_path_names = 0;
// A flag apart from the score itself, so that a pending score of 0 differs from no score at all.
int frontend_score_pending = 0;
s32 frontend_score = 0;

// The main menu's idle clock and the pointer position it last saw.
u32 main_menu_idle_clock = 0;
s32 main_menu_pointer_x = 0, main_menu_pointer_y = 0;

// The refusal of the last level that could not be started: shown on the main menu.
char frontend_refusal[160] = "";

// The data-list name hook of use_install_path_for_data: the install path in front of every
// name but the "*" entries, which allocate only.
const char* install_path_data_name(ZkLoadFiles* entry) {
    // One shared buffer: the name returned holds only until the next call, so two joined names
    // cannot be kept at once. Names beyond 219 characters are cut.
    static char joined[220];
    if (entry->name[0] == '*') return entry->name;
    std::snprintf(joined, sizeof joined, "%s\\%s", install_path, entry->name);
    return joined;
}

// Asked before every start and stop of a CD track in the credits and options states, so with the
// flag set neither state touches the CD.
bool is_cd_audio_allowed() {
    return (game.state_flags & kRunNoCdAudio) == 0;
}

// The const_cast is needed because frontend_sprite gives a const sprite while the mouse call takes
// a plain pointer.
void pointer_arrow() {
    const ZkSprite* arrow = frontend_sprite(1);
    ZtMouseChangeSpriteAndHotspot(const_cast<ZkSprite*>(arrow), 0, 0);
}

// Looked up at each call, because my_player_number can change: starting a campaign level sets it
// to 0.
Player* local_player() {
    return player_get(my_player_number);
}

// The mark outlives the level: frontend_first_state reads it to choose the screen, and
// frontend_run clears it only at its end.
bool left_by_quit(const Player* player) {
    return (player->leave_flags & PLAYER_LEAVE_MARK) != 0;
}

// The program cannot show its screen: the language's message, shown by main as it ends.
void screen_failure() {
    // A language without text 856 gives an empty message, not a null string. quit_game then stops
    // the repeat loop in frontend_run.
    std::snprintf(exit_message, sizeof exit_message, "%s", game_texts[856] ? game_texts[856] : "");
    exit_message_pending = 1;
    quit_game = 1;
}

void load_frontend_palette() {
    char name[220];
    std::snprintf(name, sizeof name, "%s\\LDATA\\FRONT.PAL", install_path);
    // Only a read of exactly 768 bytes counts as success. A failure is reported and the start-up
    // goes on.
    if (ZtFileLoadAtBounded(name, frontend_palette, sizeof frontend_palette) != static_cast<s32>(sizeof frontend_palette))
        report_error(kFrontendModule, __LINE__, "Unable to load FRONTEND PALETTE");
}

// The front end's own start-up (the tear-down of state 0).
void frontend_startup() {
    gui_reset_all();
    load_frontend_palette();
    load_high_scores();
    ZtMouseSetPosition(FRONTEND_SCREEN_WIDTH / 2, FRONTEND_SCREEN_HEIGHT / 2);
    gui_update_mouse_buttons();
}

// The campaign's level as the level to play, at once (the campaign map's failure path). A
// campaign level outside the map's levels 1..20 (21 once level 20 is won) starts nothing and
// goes back to the main menu.
u32 campaign_level_at_once() {
    // The choice travels in selected_level, which frontend_run_screens copies to level_number once
    // the loop has ended. With continue_level 7, selected_level becomes 7 and the state returned
    // is FRONTEND_START_CAMPAIGN_LEVEL.
    const u32 level = game.continue_level;
    if (level < 1 || level > 20) return FRONTEND_MAIN_MENU;
    game.selected_level = level;
    return FRONTEND_START_CAMPAIGN_LEVEL;
}

// Gets the state being left, not the one being entered, and runs before the fade to black.
// Whatever setup opens for a state is closed here under the same state and menu number, so the two
// switches must change together.
void teardown(u32 state) {
    switch (state) {
        case FRONTEND_NONE: frontend_startup(); break;
        case FRONTEND_MAIN_MENU: gui_close_menu_id(18); break;
        case FRONTEND_LOAD_GAME: gui_close_menu_id(19); break;
        case FRONTEND_CAMPAIGN_MAP:
            campaign_map_free();
            // The front-end graphics are loaded again after the map's own data is freed, so that
            // the next state finds its sprites and fonts. The reward screen and the network map do
            // the same.
            frontend_load_graphics();
            break;
        case FRONTEND_REWARD:
            reward_teardown();
            frontend_load_graphics();
            break;
        case FRONTEND_NETWORK_MAP:
            network_map_free();
            frontend_load_graphics();
            break;
        case FRONTEND_NET_SERVICES: gui_close_menu_id(20); break;
        case FRONTEND_NET_GAMES: gui_close_menu_id(21); break;
        case FRONTEND_NET_LOBBY: gui_close_menu_id(22); break;
        case FRONTEND_MOON_SCREEN:
        case FRONTEND_DATE_GREETING: frontend_story_free(); break;
        case FRONTEND_CREDITS:
            if (is_cd_audio_allowed()) game_cd_audio_stop();
            break;
        case FRONTEND_MODEM_SETUP:
            gui_close_menu_id(23);
            // Saving in the tear-down covers every way out of the screen, whichever state follows.
            // The serial and key binding screens save in the same way.
            save_net_config();
            break;
        case FRONTEND_SERIAL_SETUP:
            gui_close_menu_id(24);
            save_net_config();
            break;
        case FRONTEND_STATISTICS:
            stream_stop();
            gui_close_menu_id(25);
            break;
        case FRONTEND_HIGH_SCORES: gui_close_menu_id(26); break;
        case FRONTEND_KEY_BINDINGS:
            gui_close_menu_id(36);
            settings_save();
            break;
        case FRONTEND_OPTIONS:
            gui_close_menu_id(39);
            if (is_cd_audio_allowed()) game_cd_audio_stop();
            break;
        default: break;
    }
}

// Sets a state up; gives back the state to make current (a set-up may put another in its place).
u32 setup(u32 state) {
    switch (state) {
        case FRONTEND_NONE: ZtMouseChangeSprite(nullptr); break;
        case FRONTEND_MAIN_MENU:
            // Sampled once as the menu opens; frontend_main_menu_update gets this stored answer
            // each frame instead of asking again.
            continue_game_ok = static_cast<u8>(continue_game_available());
            gui_open_menu_id(18);
            // The clock and pointer start afresh at every entry, so time spent in other screens
            // does not count as idle and the main menu gets its full 30 seconds.
            main_menu_idle_clock = ZtTimerClock();
            main_menu_pointer_x = ztDisplay.pointer_x;
            main_menu_pointer_y = ztDisplay.pointer_y;
            frontend_high_scores_from_main_menu = 1;
            // The flag steers more than the level: the run loop quits on a zero from
            // ZtWindowsControl only without it, and frontend_first_state picks the network screens
            // with it. Back at the main menu the game is a local one again.
            game.game_flags = static_cast<u8>(game.game_flags & ~GNF_NETWORK);
            pointer_arrow();
            break;
        case FRONTEND_LOAD_GAME:
            gui_open_menu_id(19);
            pointer_arrow();
            break;
        case FRONTEND_CAMPAIGN_MAP:
            // A campaign level the map has no place for goes back to the main menu; a map that
            // cannot be shown starts the campaign level at once.
            if (campaign_map_level() == 0) return FRONTEND_MAIN_MENU;
            if (!campaign_map_setup()) return campaign_level_at_once();
            break;
        case FRONTEND_NET_SERVICES:
            frontnet_services_setup();
            gui_open_menu_id(20);
            pointer_arrow();
            break;
        case FRONTEND_NET_GAMES:
            frontnet_games_setup();
            gui_open_menu_id(21);
            game.game_flags = static_cast<u8>(game.game_flags & ~GNF_NETWORK);
            pointer_arrow();
            break;
        case FRONTEND_NET_LOBBY:
            gui_open_menu_id(22);
            lobby_setup();
            // From the lobby on the game counts as a network game, until the games list or the
            // main menu is set up again.
            game.game_flags = static_cast<u8>(game.game_flags | GNF_NETWORK);
            pointer_arrow();
            break;
        // These states have no set-up of their own. Their work is done elsewhere: the update ends
        // the loop or the program, the draw plays the movies and the attract sequence, and the
        // code after the loop starts the level.
        case FRONTEND_START_CAMPAIGN_LEVEL:
        case FRONTEND_QUIT_PROGRAM:
        case FRONTEND_LOAD_SAVED_GAME:
        case FRONTEND_INTRO_MOVIE:
        case FRONTEND_ATTRACT:
        case FRONTEND_OUTRO_MOVIE:
        case FRONTEND_RECORDED_GAME: break;
        case FRONTEND_START_NETWORK_LEVEL:
            if (game.run_options & GRO_SERIAL_GAME) net_reset_exchange_timeout(0);
            break;
        case FRONTEND_MOON_SCREEN:
        case FRONTEND_DATE_GREETING: frontend_story_setup(); break;
        case FRONTEND_CREDITS: credits_setup(); break;
        case FRONTEND_MODEM_SETUP:
            // The argument tells the two link screens apart: 1 for the modem, 0 for the serial
            // link.
            frontnet_link_setup(1);
            gui_open_menu_id(23);
            pointer_arrow();
            break;
        case FRONTEND_SERIAL_SETUP:
            frontnet_link_setup(0);
            gui_open_menu_id(24);
            pointer_arrow();
            break;
        case FRONTEND_STATISTICS:
            gui_open_menu_id(25);
            statistics_setup();
            pointer_arrow();
            break;
        case FRONTEND_HIGH_SCORES:
            gui_open_menu_id(26);
            high_scores_setup();
            pointer_arrow();
            break;
        case FRONTEND_REWARD: reward_setup(); break;
        // A map that cannot be shown goes back to where the players came from.
        case FRONTEND_NETWORK_MAP:
            pointer_arrow();
            // The fallback is set up in full by the nested call, and its state is returned so that
            // set_frontend_state records the screen really shown and not the map.
            if (!network_map_setup()) return setup(net_map_network_running ? FRONTEND_NET_LOBBY : FRONTEND_MAIN_MENU);
            break;
        case FRONTEND_KEY_BINDINGS:
            frontend_key_bindings_setup();
            gui_open_menu_id(36);
            break;
        case FRONTEND_OPTIONS: gui_open_menu_id(39); break;
        default: report_error(kFrontendModule, __LINE__, "Unhandled FRONTEND state"); break;
    }
    return state;
}

// The states whose set-up shows nothing to fade in to.
bool state_fades_nothing(u32 state) {
    switch (state) {
        case FRONTEND_START_CAMPAIGN_LEVEL:
        case FRONTEND_START_NETWORK_LEVEL:
        case FRONTEND_QUIT_PROGRAM:
        case FRONTEND_LOAD_SAVED_GAME:
        case FRONTEND_INTRO_MOVIE:
        case FRONTEND_ATTRACT:
        case FRONTEND_OUTRO_MOVIE:
        case FRONTEND_RECORDED_GAME: return true;
        default: return false;
    }
}

// The refusal of the level that could not be started, over the main menu.
void draw_refusal() {
    // An empty text means no level has been refused. The caller already holds the screen lock.
    if (frontend_refusal[0] == '\0') return;
    frontend_select_font(FFS_NORMAL);
    ZtTextSetWindow(0, 452, FRONTEND_SCREEN_WIDTH, 24);
    // Draw flags and text window are shared by all text drawing, so the flags are kept and put
    // back, and the window is opened to the whole work area again afterwards.
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, 0, frontend_refusal);
    ztDisplay.draw_flags = flags;
    ZtTextSetWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height);
}

// The game's screen mode after the front end; 0 when none can be set.
int game_screen_mode_set(u32 last_state) {
    // A recording is played in mode 1 only: there is no second try and the player's setting is
    // left alone.
    if (last_state == FRONTEND_RECORDED_GAME) return screen_mode_switch(1);
    // Any setting other than 1 is taken as 13, so an odd value in the settings still gives a mode
    // to try.
    const int mode = game_settings.screen_mode == 1 ? 1 : 13;
    if (screen_mode_switch(mode)) return 1;
    // Only a failed 13 gets a second try, in mode 1; when 1 itself was the first try, repeating it
    // would gain nothing. A successful fallback is saved, so the next start goes straight to 1.
    if (mode != 13 || !screen_mode_switch(1)) return 0;
    game_settings.screen_mode = 1;
    settings_save();
    return 1;
}

// One run of the front end (steps 6 to 13). Gives back 1 when a level was to start and was
// refused at its load (the front end then runs again on its main menu).
int frontend_run_screens(u32 first_state) {
    if (!frontend_screen_mode_switch(13)) {
        screen_failure();
        return 0;
    }
    ZtScreenClear(0);
    ZtScreenSwap();
    if (!frontend_load_graphics()) {
        report_error(kFrontendModule, __LINE__, "Unable to load frontend data");
        quit_game = 1;
        return 0;
    }
    static const u8 black[768] = {};
    // The hardware palette is black before the first state is drawn, so the first frame stays
    // unseen until the fade in.
    ZtPaletteSet(black);

    // The state is FRONTEND_NONE here, so this runs frontend_startup and skips the fade out. It
    // must follow the graphics load, as set-ups take sprites from it for the pointer.
    set_frontend_state(static_cast<int>(first_state));
    u8 leave = 0;
    // frontend_first_state has read the flag by now. Clearing it keeps the moon screen and the
    // date greeting to the first run of the screens.
    game.state_flags = static_cast<u8>(game.state_flags & ~kRunJustStarted);

    while (!leave) {
        if (!ZtWindowsControl() && !(game.game_flags & GNF_NETWORK)) {
            quit_game = 1;
            break;
        }
        gui_update_mouse_buttons();
        frontend_hover_new_frame();
        frontend_state_input();
        // Tested after the input and again after the update, so that once the program is to quit,
        // no further step works on the state and no frame is drawn.
        if (quit_game) break;
        frontend_state_update(&leave);
        if (quit_game) break;
        // Nothing is drawn when the loop is about to end or the program is not active. Sound, a
        // pending fade and the retrace wait below still go on.
        if (!leave && ZtIsActive()) {
            frontend_state_draw();
            ZtScreenSwap();
        }
        if (!sound_disabled) {
            sound3d_update();
            sound_heap_lock_playing();
            stream_service();
        }
        if (frontend_fade_pending) {
            frontend_fade_in();
            frontend_fade_pending = 0;
        }
        // One frame a retrace: the frame shows and the machine's clock moves on.
        ZtScreenWaitVbi();
    }

    frontend_fade_out();
    ZtScreenSwap();
    // The last state tells what the player chose. It is kept here because the next line overwrites
    // frontend_state.
    const u32 last = frontend_state;
    set_frontend_state(FRONTEND_NONE);
    // On quitting, neither the screen mode is changed nor a level started; the 0 also ends the
    // loop in frontend_run.
    if (quit_game) return 0;

    if (!game_screen_mode_set(last)) {
        screen_failure();
        return 0;
    }
    loading_screen_show();
    Player* local = local_player();
    switch (last) {
        case FRONTEND_START_CAMPAIGN_LEVEL:
            // A campaign level is played as player 0 whatever number a network game left behind.
            // That is why player_get(0) is used below and not local, which was fetched under the
            // old number.
            my_player_number = 0;
            game.game_mode = 2;
            game.game_flags = static_cast<u8>(game.game_flags & ~GNF_NETWORK);
            game.level_number = static_cast<u8>(game.selected_level);
            player_get(0)->player_kind = 1;
            netsync_level_start();
            break;
        case FRONTEND_START_NETWORK_LEVEL:
            game.level_number = static_cast<u8>(game.selected_level);
            // Mode, flags, level number and player kind are in place before netsync_level_start,
            // in the campaign case too; keep that call last.
            game.game_mode = 5;
            game.game_flags = static_cast<u8>(game.game_flags | GNF_NETWORK);
            local->player_kind = 1;
            netsync_level_start();
            break;
        case FRONTEND_LOAD_SAVED_GAME:
            game.game_flags = static_cast<u8>(game.game_flags & ~GNF_NETWORK);
            if (game.load_game_slot == -2) {
                report_error(kFrontendModule, __LINE__, "Why are we here");
            } else {
                ZtScreenClear(0);
                ZtScreenSwap();
                // The slot is kept in a local and written back, so load_game_slot holds the chosen
                // slot whatever the load does to the game record.
                const s8 slot = game.load_game_slot;
                savegame_load(slot);
                game.load_game_slot = slot;
            }
            break;
        case FRONTEND_RECORDED_GAME:
            // Lets the next frontend_run know that a replay was played: it then clears
            // replay_active, so the recording is not started over again.
            game.state_flags = static_cast<u8>(game.state_flags | kRunBackFromReplay);
            packetfile_level_start();
            break;
        default: break;
    }
    // Only a freshly started level can send the player back to the main menu here; a loaded game,
    // a recording and any other ending return 0.
    if (last != FRONTEND_START_CAMPAIGN_LEVEL && last != FRONTEND_START_NETWORK_LEVEL) return 0;
    // A level refused at its load is not played: its refusal (already in the report log)
    // is shown on the main menu.
    const char* refusal = level_refusal();
    if (refusal[0] == '\0') return 0;
    // Copied into the file's own buffer because the main menu draws it over many later frames.
    // Texts beyond 159 characters are cut.
    std::snprintf(frontend_refusal, sizeof frontend_refusal, "%s", refusal);
    report_error(kFrontendModule, __LINE__, "%s", refusal);
    return 1;
}

} // namespace

void frontend_set_pending_score(s32 score) {
    frontend_score_pending = 1;
    frontend_score = score;
}

// Reading leaves the score pending until frontend_clear_pending_score is called. A null pointer is
// allowed, to ask only whether there is one.
int frontend_pending_score(s32* score) {
    if (!frontend_score_pending) return 0;
    if (score) *score = frontend_score;
    return 1;
}

void frontend_clear_pending_score() {
    frontend_score_pending = 0;
    frontend_score = 0;
}

const char* frontend_refusal_text() {
    return frontend_refusal;
}

// The order of the tests decides: program start first, then a network game, then quitting or an
// undecided level, then a replay, and last the result of the level. At program start a full moon
// wins over a special date.
u32 frontend_first_state(float phase, int day, int month) {
    Player* local = local_player();
    if (game.state_flags & kRunJustStarted) {
        if (phase > -0.05f && phase < 0.05f) return FRONTEND_MOON_SCREEN;
        if (special_date_today(day, month)) return FRONTEND_DATE_GREETING;
        return FRONTEND_MAIN_MENU;
    }
    if (game.game_flags & GNF_NETWORK) {
        // The network service is chosen anew from the main menu: no service stays open
        // between levels here.
        if (reward_flag_take(local)) return FRONTEND_REWARD;
        // Asked only after the reward, so a player who has a reward due and also quit sees the
        // reward screen first.
        if (left_by_quit(local)) return FRONTEND_MAIN_MENU;
        return FRONTEND_STATISTICS;
    }
    if (left_by_quit(local) || local->victory_state == VICTORY_PLAYING) return FRONTEND_CAMPAIGN_MAP;
    if (game.state_flags & kRunBackFromReplay) {
        // Used up here, so that a later level does not end on the main menu because of an old
        // replay.
        game.state_flags = static_cast<u8>(game.state_flags & ~kRunBackFromReplay);
        return FRONTEND_MAIN_MENU;
    }
    switch (local->victory_state) {
        case VICTORY_WON:
            // Comes before the reward and bonus tests: once level 20 is won continue_level is 21,
            // and the outro takes the place of both.
            if (game.continue_level > 20) return FRONTEND_OUTRO_MOVIE;
            if (reward_flag_take(local)) return FRONTEND_REWARD;
            // A won bonus level goes straight back to the map, without statistics.
            if (is_bonus_level(game.level_number)) return FRONTEND_CAMPAIGN_MAP;
            return FRONTEND_STATISTICS;
        case 3: return FRONTEND_STATISTICS;
        default:
            // For other results, levels 50 to 79 return to the main menu and the rest to the
            // campaign map: 49 gives the map, 50 and 79 the main menu, 80 the map again.
            return game.level_number >= 50 && game.level_number <= 79 ? FRONTEND_MAIN_MENU : FRONTEND_CAMPAIGN_MAP;
    }
}

void frontend_run() {
    frontend_moon_phase = static_cast<float>(moon_phase());
    // The same bounds as in frontend_first_state, both exclusive. Change them together, or the
    // moon screen and the flag the game keeps will disagree.
    game.full_moon = frontend_moon_phase > -0.05f && frontend_moon_phase < 0.05f ? 1 : 0;
    if (game.state_flags & kRunBackFromReplay) game.replay_active = 0;
    game.load_game_slot = -1;
    frontend_load_save_catalogue();

    // A local recording goes straight to its level without any screens; one over the network still
    // passes through the front end.
    if (game.replay_active && !game.replay_over_network) {
        packetfile_level_start();
    } else {
        ZkDate today{};
        ZtDate(&today);
        // The chosen state is used for the first run only. After each refused level the screens
        // run again from the main menu, until a run returns 0 or the program quits.
        u32 first = frontend_first_state(frontend_moon_phase, today.day, today.month);
        while (frontend_run_screens(first) && !quit_game) first = FRONTEND_MAIN_MENU;
    }
    // Fetched after the screens, since starting a campaign level may have changed the local
    // player's number. The mark can go now because frontend_first_state no longer needs it.
    Player* local = local_player();
    local->leave_flags = static_cast<u8>(local->leave_flags & ~PLAYER_LEAVE_MARK);
}

// Order matters: the old state is torn down, its picture faded to black if there was one, and only
// then is the new state set up. During tear-down and set-up frontend_state still names the old
// state. Asking for the current state closes it and builds it anew.
void set_frontend_state(int new_state) {
    const u32 state = static_cast<u32>(new_state);
    teardown(frontend_state);
    if (frontend_state != FRONTEND_NONE) frontend_fade_out();
    frontend_fade_pending = 1;
    const u32 current = setup(state);
    // Judged by the state setup gave back, not the one asked for: when the campaign map falls back
    // to starting its level, there is no screen to fade in.
    if (state_fades_nothing(current)) frontend_fade_pending = 0;
    frontend_state = current;
}

void frontend_goto_state_click(GuiButton* button) {
    // The button's param holds the number of the state to go to.
    set_frontend_state(button->param);
}

void frontend_state_input() {
    switch (frontend_state) {
        case FRONTEND_MAIN_MENU:
            // Any pointer movement since the last frame restarts the idle clock, which
            // frontend_state_update compares with the limit.
            if (ztDisplay.pointer_x != main_menu_pointer_x || ztDisplay.pointer_y != main_menu_pointer_y) {
                main_menu_pointer_x = ztDisplay.pointer_x;
                main_menu_pointer_y = ztDisplay.pointer_y;
                main_menu_idle_clock = ZtTimerClock();
            }
            gui_process_mouse(0);
            break;
        case FRONTEND_CAMPAIGN_MAP: campaign_map_input(); break;
        case FRONTEND_REWARD: reward_input(); break;
        case FRONTEND_NETWORK_MAP: network_map_input(); break;
        case FRONTEND_NET_LOBBY:
            gui_process_mouse(0);
            lobby_keys();
            break;
        case FRONTEND_MOON_SCREEN:
        case FRONTEND_DATE_GREETING:
            if (frontend_any_key()) set_frontend_state(FRONTEND_MAIN_MENU);
            break;
        case FRONTEND_CREDITS:
            if (frontend_any_key() || credits_ended) {
                set_frontend_state(FRONTEND_MAIN_MENU);
                // Leaves the switch at once, because the credits have just been torn down and
                // credits_input must not run on them.
                break;
            }
            credits_input();
            break;
        case FRONTEND_HIGH_SCORES:
            gui_process_mouse(0);
            high_scores_input();
            break;
        case FRONTEND_KEY_BINDINGS:
            // The key binding screen gets the input first; the mouse reaches the menu only when
            // that call reports nothing taken.
            if (!frontend_key_bindings_input()) gui_process_mouse(0);
            break;
        default: gui_process_mouse(0); break;
    }
}

// leave is only ever set to 1 here, so the caller must start it at 0. It ends the loop after the
// current frame, and frontend_state at that moment decides what is started.
void frontend_state_update(u8* leave) {
    switch (frontend_state) {
        case FRONTEND_MAIN_MENU:
            frontend_main_menu_update(continue_game_ok);
            // Needs strictly more than 30000 milliseconds: at exactly 30000 the menu stays for
            // another frame.
            if (ZtTimerClock() - main_menu_idle_clock > kMainMenuIdleMillis) set_frontend_state(FRONTEND_ATTRACT);
            break;
        case FRONTEND_LOAD_GAME: frontend_load_menu_update(); break;
        case FRONTEND_NET_SERVICES: frontnet_services_update(); break;
        case FRONTEND_NET_GAMES: frontnet_games_update(); break;
        case FRONTEND_MODEM_SETUP:
        case FRONTEND_SERIAL_SETUP: frontnet_link_update(); break;
        case FRONTEND_STATISTICS: statistics_update(); break;
        case FRONTEND_REWARD: reward_update(); break;
        case FRONTEND_CAMPAIGN_MAP:
            if (campaign_map_update()) *leave = 1;
            break;
        case FRONTEND_NET_LOBBY: lobby_update(); break;
        case FRONTEND_NETWORK_MAP:
            if (network_map_update()) *leave = 1;
            break;
        case FRONTEND_START_CAMPAIGN_LEVEL:
        case FRONTEND_START_NETWORK_LEVEL:
        case FRONTEND_LOAD_SAVED_GAME:
        case FRONTEND_RECORDED_GAME: *leave = 1; break;
        case FRONTEND_QUIT_PROGRAM:
            // Both are set: quit_game makes the run loop break before drawing and keeps any level
            // from starting.
            quit_game = 1;
            *leave = 1;
            break;
        case FRONTEND_CREDITS:
            if (is_cd_audio_allowed()) redbook_play_track(7);
            break;
        case FRONTEND_OPTIONS:
            if (is_cd_audio_allowed()) redbook_play_track(3);
            break;
        default: break;
    }
}

int frontend_state_draw() {
    switch (frontend_state) {
        // The movies and the attract sequence run outside the screen lock taken below for the
        // other states, and give back 0 in place of 1.
        case FRONTEND_INTRO_MOVIE: frontend_play_intro(); return 0;
        case FRONTEND_ATTRACT: attract_sequence_step(); return 0;
        case FRONTEND_OUTRO_MOVIE: frontend_play_outro(); return 0;
        default: break;
    }
    // When the lock fails the frame is skipped without an error, and the result is still 1.
    if (ZtScreenLock()) {
        switch (frontend_state) {
            case FRONTEND_MAIN_MENU:
                gui_draw_all();
                draw_refusal();
                break;
            case FRONTEND_LOAD_GAME:
            case FRONTEND_NET_SERVICES:
            case FRONTEND_NET_GAMES:
            case FRONTEND_NET_LOBBY:
            case FRONTEND_MODEM_SETUP:
            case FRONTEND_SERIAL_SETUP:
            case FRONTEND_STATISTICS:
            case FRONTEND_HIGH_SCORES:
            case 20:
            case FRONTEND_OPTIONS: gui_draw_all(); break;
            case FRONTEND_KEY_BINDINGS:
                gui_draw_all();
                frontend_key_bindings_draw();
                break;
            case FRONTEND_CAMPAIGN_MAP: campaign_map_draw(); break;
            case FRONTEND_NETWORK_MAP: network_map_draw(); break;
            case FRONTEND_REWARD: reward_draw(); break;
            case FRONTEND_MOON_SCREEN: moon_screen_draw(); break;
            case FRONTEND_CREDITS: credits_draw(); break;
            case FRONTEND_DATE_GREETING: date_greeting_draw(); break;
            default: break;
        }
        ZtScreenUnlock();
    }
    return 1;
}

void frontend_fade_in() {
    frontend_palette_fade(frontend_palette, kFadeSteps, 1);
}

void frontend_fade_out() {
    static const u8 black[768] = {};
    frontend_palette_fade(black, kFadeSteps, 1);
    // The palette is black by now, so the clear is not seen; it keeps the old picture from showing
    // through when the colours return.
    ZtScreenClear(0);
}

void frontend_palette_fade(const u8* palette, s32 steps, u8 wait) {
    if (!palette) return;
    // Without steps or without waiting the palette is set in one go. Otherwise the step count is
    // held to 255 before it becomes a byte: 300 steps would wrap to 44.
    if (steps <= 0 || !wait) {
        ZtPaletteSet(palette);
        return;
    }
    // The whole fade at once (the library waits a retrace a step).
    ZtPaletteFade(palette, static_cast<u8>(std::min<s32>(steps, 255)), 1);
}

void use_install_path_for_data() {
    install_path_names = 1;
    // The hook stays in force for all later data lists until use_plain_data_names removes it.
    ZtDataLoadSetModifyFilenameFunction(install_path_data_name);
}
void use_plain_data_names() {
    install_path_names = 0;
    // A null hook takes the install path out again, so names are used as the data lists give them.
    ZtDataLoadSetModifyFilenameFunction(nullptr);
}
int data_names_use_install_path() {
    return install_path_names;
}
