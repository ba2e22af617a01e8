// The packet actions: the codes that mean the same in every view, the chat key and the
// handlers of the view modes (dungeon camera, possession, passenger, parchment map).
#include "game/computer/compturn.h"
#include "game/core/game.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/packet_services.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/battle.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/specials.h"
#include "game/interface/event_panel.h"
#include "game/interface/frontend.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "game/render/draw.h"
#include "game/render/engine.h"
#include "game/render/overlays.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/dos/screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

MapPosition local_hand_light_position{};

namespace {

s32 press_length[PLAYERS_COUNT];
s32 click_flag[PLAYERS_COUNT];

constexpr u8 WORK_STATE_BUILD_ROOM = 2;
constexpr u8 WORK_STATE_QUERY = 15;
constexpr u8 WORK_STATE_PLACE_TRAP = 16;
constexpr u8 WORK_STATE_PLACE_DOOR = 18;
constexpr s32 PLAYER_INSTANCE_ZOOM = 16;
// The statistics are saved as raw bytes from tortured_total on, so moving fields in that part of
// Dungeon changes what survives a level reset.
constexpr u32 DUNGEON_STATISTICS_OFFSET = offsetof(Dungeon, tortured_total);
constexpr u32 DUNGEON_STATISTICS_BYTES = 392;

constexpr u16 POWER_SIGHT = 5;
constexpr u16 POWER_CALL_TO_ARMS = 6;
// The spoken taunts (action 108: 0..7) and the computer's assistance choices (action 109: 1..4).
constexpr u16 PCKA_TAUNTS = 8;
constexpr u16 PCKA_ASSIST_TYPES = 4;

// The work states a player chooses in the GUI (action 36): the hand, the room, query,
// trap, door and sell tools and the power tools. The tools of the developer (making
// creatures and heroes, moving any creature) and the states that instances enter are
// never taken from a packet.
constexpr bool WORK_STATE_CHOOSABLE[] = {
    false, // 0
    true,  // 1 hand
    true,  // 2 build room
    false, // 3 make creature (developer)
    false, // 4 make hero (developer)
    false, // 5 nothing
    true,  // 6 call to arms
    true,  // 7 cave-in
    true,  // 8 sight of evil
    true,  // 9 slap
    true,  // 10 possess
    true,  // 11 pick up
    true,  // 12 query
    false, // 13 move a creature (developer)
    false, // 14 make creature of kind 18 (developer)
    false, // 15 query of a creature (entered by the query instance)
    true,  // 16 place trap
    true,  // 17 lightning
    true,  // 18 place door
    true,  // 19 speed
    true,  // 20 protect
    true,  // 21 conceal
    true,  // 22 heal
    true,  // 23 sell
    true,  // 24 make imp
    true,  // 25 destroy walls
    true,  // 26 disease
    true,  // 27 chicken
};

bool work_state_choosable(u8 work_state) {
    // The size test comes first: values from 28 up have no table entry and are refused before the
    // table is read.
    return work_state < std::size(WORK_STATE_CHOOSABLE) && WORK_STATE_CHOOSABLE[work_state];
}

// Packet parameters are unsigned words; read as signed, 0xFFFF becomes -1, which the callers'
// range checks on thing, room and event numbers then refuse.
s16 as_signed(u16 v) {
    return static_cast<s16>(v);
}

bool is_local(s32 player_number) {
    return player_number == my_player_number;
}

void leave_query(s32 player_number) {
    if (player_get(static_cast<u32>(player_number))->work_state == WORK_STATE_QUERY)
        leave_query_mode(player_number);
}

void view_target_set(Player* player, u16 x, u16 y) {
    player_field_set_u16(player, PLAYER_OFFSET_VIEW_TARGET, x);
    player_field_set_u16(player, PLAYER_OFFSET_VIEW_TARGET + 2, y);
}

// Expects full map positions, with the subtile in the high byte, so subtile 40 is passed as 10240.
// The target is stored before the instance is set so that it is in place when the instance starts.
void zoom_to(Player* player, u16 x, u16 y) {
    view_target_set(player, x, y);
    set_player_instance(player, PLAYER_INSTANCE_ZOOM, 0);
}

Camera* camera_of_slot(Player* player, u8 slot) {
    return &player->cameras[slot];
}

// The three cameras a player moves as one: the dungeon, quarter-turn and parchment cameras.
void cameras_move(Player* player, u16 x, u16 y) {
    for (u8 slot : {CAMERA_SLOT_DUNGEON, CAMERA_SLOT_QUARTER_TURN, CAMERA_SLOT_PARCHMENT}) {
        camera_of_slot(player, slot)->position.x = x;
        camera_of_slot(player, slot)->position.y = y;
    }
}

void cameras_set_yaw(Player* player, s32 yaw) {
    for (u8 slot : {CAMERA_SLOT_DUNGEON, CAMERA_SLOT_QUARTER_TURN, CAMERA_SLOT_PARCHMENT})
        camera_of_slot(player, slot)->yaw = yaw;
}

// The level is cleared keeping what the leaving player takes out of it.
void level_clear_keeping(Player* player, bool keep_session_and_statistics) {
    // Everything kept is copied out before world_reset_keep_players and put back after it. The
    // player and dungeon pointers are used on both sides of the reset, so these records must not
    // move.
    const u8 state = player->victory_state;
    const u8 keep_flag = player->additional_flags & PLAF_KEEP_SESSION;
    Dungeon* dungeon = dungeon_get(player->player_number);
    u8 statistics[DUNGEON_STATISTICS_BYTES];
    std::memcpy(statistics, reinterpret_cast<u8*>(dungeon) + DUNGEON_STATISTICS_OFFSET, sizeof statistics);
    world_reset_keep_players();
    player->victory_state = state;
    if (keep_session_and_statistics) {
        // Only the session bit is replaced; the other flags stay as the reset left them. Flags of
        // 0x03 with a kept bit of 0x10 become 0x13.
        player->additional_flags =
            static_cast<u8>((player->additional_flags & ~PLAF_KEEP_SESSION) | keep_flag);
        std::memcpy(reinterpret_cast<u8*>(dungeon) + DUNGEON_STATISTICS_OFFSET, statistics,
                    sizeof statistics);
    }
}

// Actions 1 and 3: leave the level to the front end, or quit the program.
void action_leave_level(s32 number, Player* player, bool quit_program) {
    if (is_local(number)) {
        close_all_ingame_menus();
        if (!(game.game_flags & GNF_NETWORK)) {
            // The level chosen below depends on victory_state, which is still valid because
            // level_clear_keeping restores it: with continue_level 4, a win saves 5 and any other
            // outcome saves 4.
            level_clear_keeping(player, false);
            // The campaign level, the next one when this level was won.
            const s32 level =
                player->victory_state == VICTORY_WON ? game.continue_level + 1 : game.continue_level;
            save_continue_game(level, 1);
        }
    }
    if (!quit_program) swipe_graphics_free();
    player->leave_flags = static_cast<u8>(player->leave_flags | PLAYER_LEAVE_MARK);
    player_leave(player, quit_program ? 1 : 0);
}

// Action 5: finish the level.
void action_finish_level(s32 number, Player* player) {
    const bool local = is_local(number);
    if (local) {
        close_all_ingame_menus();
        swipe_graphics_free();
    }
    // A network game ends for this player through player_leave alone, which decides whether the
    // session goes on; no campaign progress is saved here.
    if (game.game_flags & GNF_NETWORK) {
        player_leave(player, 0);
        return;
    }
    if (player->victory_state == VICTORY_WON)
        level_end_won(player);
    else if (player->victory_state == VICTORY_LOST)
        level_end_lost(player);
    player->player_flags = static_cast<u8>(player->player_flags & ~PLF_IN_USE);
    if (local) {
        // Unlike action_leave_level, this keeps the statistics and the session bit through the
        // reset.
        level_clear_keeping(player, true);
        // The campaign level as the level end left it (raised for a level won).
        save_continue_game(game.continue_level, 1);
    }
}

void action_chat_end(Player* player, s32 number) {
    player->player_flags = static_cast<u8>(player->player_flags & ~PLF_TYPING);
    char* text = player_chat_text(player);
    // Forces an end inside the 64-byte field, so the string passed on cannot run past it whatever
    // the bytes held.
    text[PLAYER_CHAT_TEXT_SIZE - 1] = '\0';
    if (text[0] != '\0') chat_message_add(number, text);
    // packet_chat_key finds its place with strlen, so the cleared field makes the next message
    // start at the first character.
    std::memset(text, 0, PLAYER_CHAT_TEXT_SIZE);
}

void view_window_whole_screen(Player* player) {
    const u16 left = (game.operation_flags & GOF_SIDE_PANEL) ? 140 : 0;
    player->view_x = left;
    player->view_y = 0;
    // Compared before subtracting, since a difference below zero would wrap to a huge u16. A
    // 640-wide screen with the side panel gets 640 - 140 = 500.
    player->view_width = static_cast<u16>(screen_width > left ? screen_width - left : 0);
    player->view_height = screen_height;
    view_window_set(player->view_x, player->view_y, player->view_width, player->view_height);
}

void action_switch_resolution(Player* player) {
    // 0 means that no switch succeeded. Mode 1 goes to 13, with a return to 1 as fallback, and
    // needs a memory_class of at least 16; every other mode goes to 1.
    int mode = 0;
    if (ztDisplay.screen_mode == 1) {
        if (memory_class >= 16) {
            if (screen_mode_switch(13) == 1)
                mode = 13;
            else if (screen_mode_switch(1) == 1)
                mode = 1;
        }
    } else if (screen_mode_switch(1) == 1) {
        mode = 1;
    }
    if (mode == 0) {
        // Separates the two reasons for mode 0: here nothing was tried and the game carries on,
        // while a failed switch ends the program with a message.
        if (ztDisplay.screen_mode == 1 && memory_class < 16) return; // no switch asked
        std::snprintf(exit_message, sizeof exit_message, "%s", game_texts[856] ? game_texts[856] : "");
        exit_message_pending = 1;
        quit_game = 1;
        return;
    }
    game_settings.screen_mode = static_cast<u32>(mode);
    ZtScreenClear(0);
    ZtScreenSwap();
    settings_save();
    view_window_whole_screen(player);
}

void action_select_power(s32 number, Player* player, u16 power) {
    leave_query(number);
    const Dungeon* dungeon = dungeon_get(player->player_number);
    // The power numbers are those of the power charge: 6 calls to arms, 5 is the sight.
    if (power == POWER_CALL_TO_ARMS && dungeon->call_to_arms_active != 0) {
        zoom_to(player, static_cast<u16>(dungeon->call_to_arms_x << 8),
                static_cast<u16>(dungeon->call_to_arms_y << 8));
    } else if (power == POWER_SIGHT && dungeon->sight_start_turn != 0 && dungeon->sight_eye != 0) {
        const Thing* eye = thing_get(dungeon->sight_eye);
        zoom_to(player, eye->position.x, eye->position.y);
    }
    // Only powers cast at the pointer have a work state; the choice switches between them
    // while the player is in one of them.
    if (power >= POWERS_COUNT || power_info[power].click_action != 36 || power_info[power].control_state == 0)
        return;
    bool in_power_state = false;
    // Zero control states are skipped, otherwise a player in work state 0 would match a power that
    // has no tool.
    for (s32 k = 1; k < POWERS_COUNT; ++k)
        if (power_info[k].control_state != 0 && power_info[k].control_state == player->work_state)
            in_power_state = true;
    if (in_power_state) set_player_work_state(player, static_cast<u8>(power_info[power].control_state), 0);
}

// Reads the power charge that the dungeon-control actions keep (Player offset 21).
s32 player_power_charge(const Player* player) {
    s32 v;
    // Offset 21 is not a multiple of four, so the value is copied out bytewise instead of through
    // an s32 pointer.
    std::memcpy(&v, reinterpret_cast<const u8*>(player) + PLAYER_OFFSET_POWER_CHARGE, sizeof v);
    return v;
}

} // namespace

s32 map_press_length(s32 n) {
    return (n >= 0 && n < PLAYERS_COUNT) ? press_length[n] : 0;
}
s32 map_click_flag(s32 n) {
    return (n >= 0 && n < PLAYERS_COUNT) ? click_flag[n] : 0;
}
void map_click_reset() {
    std::memset(press_length, 0, sizeof press_length);
    std::memset(click_flag, 0, sizeof click_flag);
}

// The result tells packet_process_player whether to stop. False lets the same packet go on to the
// view handlers, so the camera can move in the turn in which, say, a thing is dropped; codes
// without a case here also give false and are left to the view.
bool packet_global_actions(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    const u16 p1 = packet->param1, p2 = packet->param2;
    // Things that belong to one machine, such as the window, the palette or the saved settings,
    // change only where the player is local. Changes to the game record run on every machine,
    // because leaving one out would make the worlds differ.
    const bool local = is_local(number);
    Dungeon* dungeon = dungeon_get(player->player_number);
    switch (packet->action) {
        case 1: action_leave_level(number, player, false); return true;
        case 3: action_leave_level(number, player, true); return true;
        case 4: return true;
        case 5: action_finish_level(number, player); return false;
        case 13: player->player_flags = static_cast<u8>(player->player_flags | PLF_TYPING); return false;
        case 14: action_chat_end(player, number); return false;
        case 20:
            if (local) lights_set_dynamic_enabled(game.dynamic_lights_enabled ? 0 : 1);
            return true;
        case 21:
            if (local) action_switch_resolution(player);
            return true;
        // Flips the present state, whereas action 82 sets the state given in param1. Both pass on
        // a word whose bit 0 counts only when a pause begins.
        case 22: set_game_paused((game.operation_flags & GOF_PAUSED) ? 0 : 1, p1); return true;
        case 24:
            player_field_set_u8(player, PLAYER_OFFSET_VIEW_DETAIL, static_cast<u8>(p1));
            if (local) {
                game_settings.view_option_packet = static_cast<u8>(p1 != 0); // the wall height 0..1
                settings_save();
            }
            return false;
        case 25:
            if (local) {
                view_window_resize(as_signed(p1), as_signed(p2));
                view_window_centre();
            }
            return false;
        // Subtiles become positions by the shift: 85 gives 21760. The cast keeps 16 bits, so 256
        // would come out as 0.
        case 26: cameras_move(player, static_cast<u16>(p1 << 8), static_cast<u16>(p2 << 8)); return false;
        case 27:
            if (local) {
                palette_file_load(static_cast<s8>(p1), 1);
                settings_save();
            }
            return false;
        case 28: player_field_set_u16(player, PLAYER_OFFSET_MAP_ZOOM, p1); return false;
        case 29: cameras_set_yaw(player, as_signed(p1)); return false;
        case 36: {
            // The state of a power is chosen only by a player holding the power.
            const s32 power = p1 <= 0xFF ? work_state_power(static_cast<u8>(p1)) : -1;
            if (work_state_choosable(static_cast<u8>(p1)) && (power < 0 || power_held(number, power)))
                set_player_work_state(player, static_cast<u8>(p1), as_signed(p2));
            return false;
        }
        case 37: view_kind_switch(player, as_signed(p1)); return false;
        case 55: toggle_creature_tendency(dungeon, static_cast<u8>(p1)); return false;
        case 80: set_player_view_mode(player, static_cast<u8>(p1)); return false;
        case 81:
            cameras_move(player, static_cast<u16>(p1 << 8), static_cast<u16>(p2 << 8));
            cameras_set_yaw(player, 0);
            // Mode 1 has its handlers in packet_process_player; mode 6 has none, so while it lasts
            // no view handler runs for this player.
            if ((game.game_flags & GNF_NETWORK) || ztDisplay.screen_width > 320) {
                set_player_view_mode(player, 1);
                if (local) set_ingame_menus_visible((game.display_options & DOPT_MENUS_REMEMBERED) ? 1 : 0);
            } else {
                set_player_view_mode(player, 6);
            }
            return false;
        case 82: set_game_paused(static_cast<u8>(p1 != 0), p2); return true;
        case 83:
            leave_query(number);
            zoom_to_event(player, as_signed(p1));
            return false;
        case 84: {
            leave_query(number);
            // 0 and negative numbers are refused along with those past the table, so a param1 of
            // 0xFFFE, read as -2, never reaches room_get. The query has been left by then in any
            // case.
            const s16 r = as_signed(p1);
            if (r <= 0 || r >= ROOMS_COUNT) return false;
            const Room* room = room_get(static_cast<u32>(r));
            zoom_to(player, static_cast<u16>(room->centre_x << 8), static_cast<u16>(room->centre_y << 8));
            if (player->work_state == WORK_STATE_BUILD_ROOM)
                set_player_work_state(player, WORK_STATE_BUILD_ROOM, room->kind);
            return false;
        }
        case 85:
        case 86: {
            leave_query(number);
            const s16 t = as_signed(p1);
            if (t <= 0 || t >= THINGS_COUNT) return false;
            const Thing* thing = thing_get(static_cast<u32>(t));
            zoom_to(player, thing->position.x, thing->position.y);
            // The action code, not the thing, picks the tool: 85 gives the trap tool and 86 the
            // door tool, even to a player who held the other one. Outside these two states nothing
            // but the zoom happens.
            if (player->work_state == WORK_STATE_PLACE_TRAP || player->work_state == WORK_STATE_PLACE_DOOR)
                set_player_work_state(player,
                                      packet->action == 85 ? WORK_STATE_PLACE_TRAP : WORK_STATE_PLACE_DOOR,
                                      thing->model);
            return false;
        }
        case 87:
            leave_query(number);
            // These are already full positions, unlike the subtiles of actions 26 and 81.
            zoom_to(player, p1, p2);
            return false;
        case 88: game.option_flags = static_cast<u8>(game.option_flags ^ GOPT_COMPUTER_PLAYERS); return false;
        case 89: power_call_to_arms_cancel(number); return false;
        case 90: {
            const s16 t = as_signed(p1);
            if (dungeon->hand_count < 8 && t > 0 && t < THINGS_COUNT)
                put_thing_into_hand(thing_get(static_cast<u32>(t)), number);
            return false;
        }
        case 91: drop_thing_from_hand(number, as_signed(p1), as_signed(p2), 1); return false;
        case 92: {
            const s16 e = as_signed(p1);
            if (e < 0 || e >= EVENTS_COUNT) return false;
            if (game.events[e].kind == EvK_OBJECTIVE)
                close_event_message_if_shown(number, e);
            else
                event_delete(number, e);
            return false;
        }
        case 97:
            if (power_held(number, PwK_OBEY)) power_obey_toggle(number);
            return false;
        case 98:
            if (power_held(number, PwK_ARMAGEDDON)) power_armageddon_cast(number);
            return false;
        case 99: leave_query_mode(number); return false;
        case 104:
            leave_query(number);
            battle_zoom_to(player, p1);
            return false;
        case 106: action_select_power(number, player, p1); return false;
        case 108:
            // A spoken taunt: the eight of Alt+F1..F8, no other announcement.
            if (p1 < PCKA_TAUNTS) announce_play(110 + p1, 0, 1);
            return false;
        case 109:
            if (p1 >= 1 && p1 <= PCKA_ASSIST_TYPES) computer_player_set_assist_type(number, p1);
            return false;
        case 110: become_floating_spirit(number); return false;
        case 111:
            if (dungeon->hand_count > 0) {
                // Dropped at the held thing's own place; the shift turns a position into subtiles,
                // 10240 into 40.
                const Thing* held = thing_get(dungeon->hand_things[0]);
                drop_thing_from_hand(number, held->position.x >> 8, held->position.y >> 8, 1);
            }
            return false;
        case 114: power_sight_close(number); return false;
        case 115:
            if (p1 > 0 && p1 < EVENTS_COUNT) open_event_message(number, p1);
            return false;
        case 116: dungeon_open_event_close(number); return false;
        case 117: {
            // Each four points of charge give one level, capped at 8: a charge of 10 gives 2, and
            // 32 or more gives 8.
            const s32 level = std::min<s32>(player_power_charge(player) / 4, 8);
            if (p2 < THINGS_COUNT && power_held(number, as_signed(p1)))
                power_cast_on_thing(number, static_cast<u8>(p1), thing_get(p2), level);
            return false;
        }
        case 118: alliance_toggle(number, as_signed(p1)); return false;
        case 119: {
            // Read before the view mode changes, so that action 120 can give the player back the
            // camera kind used until now. 0 is stored when there is no camera.
            const Camera* camera = player_current_camera(player);
            player->dungeon_camera_kind = camera ? camera->kind : 0;
            set_player_view_mode(player, static_cast<u8>(p1));
            return false;
        }
        case 120:
            set_player_view_mode(player, static_cast<u8>(p1));
            view_kind_switch(player, player->dungeon_camera_kind);
            return false;
        default: return false;
    }
}

void packet_chat_key(Player* player) {
    // Keys run from 0 to 127 here: negative values are dropped at once, and those from 128 on
    // before the table lookup, so the index stays inside that range.
    const s16 key = as_signed(player_packet(player)->param1);
    if (key < 0) return;
    char* text = player_chat_text(player);
    text[PLAYER_CHAT_TEXT_SIZE - 1] = '\0';
    const size_t length = std::strlen(text);
    if (key == 14) {
        if (length > 0) text[length - 1] = '\0';
        return;
    }
    if (key >= 128) return;
    const int c = ztInkeyToAscii[key];
    if (!(std::isalnum(c) || c == ' ')) return;
    // At 62 characters the text is full. The last one goes to index 61 and its terminator to 62,
    // leaving byte 63 as the fixed end set above.
    if (length >= PLAYER_CHAT_TEXT_MAX) return;
    text[length] = static_cast<char>(std::toupper(c));
    text[length + 1] = '\0';
}

// ---- Dungeon view ------------------------------------------------------------------------

void packet_dungeon_camera(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    Camera* camera = player_current_camera(player);
    if (camera) {
        s32 b = camera_base_speed(camera);
        // The tripled speed scales both numbers passed on below: a base of 40 sends 10 and 40, in
        // fast mode 30 and 120.
        if (packet->key_flags & PKF_FAST) b *= 3;
        const u16 flags = packet->control_flags;
        if (flags & PCF_FORWARD) camera_add_forward_speed(camera, -b / 4, -b);
        if (flags & PCF_BACKWARD) camera_add_forward_speed(camera, b / 4, b);
        if (flags & PCF_SIDE_A) camera_add_sideways_speed(camera, -b / 4, -b);
        if (flags & PCF_SIDE_B) camera_add_sideways_speed(camera, b / 4, b);
        if (flags & PCF_ROTATE_B) {
            if (camera->kind == CAMERA_KIND_DUNGEON)
                camera_add_rotation_speed(camera, 16, 64);
            else if (camera->kind == CAMERA_KIND_QUARTER_TURN)
                camera->yaw = (camera->yaw + 512) & ANGLE_MASK;
        }
        // For the quarter-turn camera a turn back by 512 is written as a turn on by 1536, which is
        // 2048 - 512, so a non-negative yaw stays non-negative before the mask.
        if (flags & PCF_ROTATE_A) {
            if (camera->kind == CAMERA_KIND_DUNGEON)
                camera_add_rotation_speed(camera, -16, -64);
            else if (camera->kind == CAMERA_KIND_QUARTER_TURN)
                camera->yaw = (camera->yaw + 1536) & ANGLE_MASK;
        }
        if (flags & PCF_ZOOM_IN) camera_zoom_in(camera, 12000, 4100);
        if (flags & PCF_ZOOM_OUT) camera_zoom_out(camera, 12000, 4100);
        // Holds the zoom within 4100 to 12000 on every packet in this camera kind, also when no
        // zoom flag is set.
        if (camera->kind == CAMERA_KIND_DUNGEON)
            camera_set_zoom(camera, std::clamp<s32>(camera_get_zoom(camera), 4100, 12000));
    }
    packet_dungeon_actions(number);
    player_hand_light_update(number);
}

void packet_dungeon_view_actions(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    const u16 p1 = packet->param1, p2 = packet->param2;
    switch (packet->action) {
        case 41:
            if (power_held(number, PwK_HOLD_AUDIENCE)) power_hold_audience_cast(number);
            break;
        case 93:
            // A peer opens only a box its hand could reach: one standing on its own ground.
            if (p1 < THINGS_COUNT && object_can_be_picked_up(thing_get(p1), number))
                special_box_activate(thing_get(p1), player);
            break;
        // A param2 of 0x3251 means player 1, kind 0x25 = 37 and level 3; the packet is ignored
        // unless its sender is player 1 too.
        case 95:
            // The choice packs player (bits 0-3), kind (4-11) and level (12-15); a player may
            // only choose for itself.
            if (p1 < THINGS_COUNT && (p2 & 0x0F) == number && object_can_be_picked_up(thing_get(p1), number))
                special_resurrect_creature(thing_get(p1), p2 & 0x0F, (p2 >> 4) & 0xFF, (p2 >> 12) & 0x0F);
            break;
        case 96:
            if (p1 < THINGS_COUNT && p2 < THINGS_COUNT && object_can_be_picked_up(thing_get(p1), number))
                special_transfer_creature(thing_get(p1), thing_get(p2), number);
            break;
        case 107: dungeon_toggle_computer_assist(player->player_number); break;
        default: break;
    }
}

void player_hand_light_update(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const u16 light = player_field_u16(player, PLAYER_OFFSET_HAND_LIGHT);
    if (light == 0) return;
    const Packet* packet = player_packet(player);
    if (!(packet->control_flags & PCF_ON_MAP)) {
        light_turn_off(light);
        return;
    }
    // The height lookup needs x and y first, so z starts at 0 and is filled in from the floor
    // below the pointer.
    MapPosition pos{packet->pos_x, packet->pos_y, 0};
    pos.z = static_cast<u16>(get_floor_height_at(&pos));
    if (is_local(number)) local_hand_light_position = pos;
    light_turn_on(light);
    light_set_position(light, &pos);
}

// ---- Possession ---------------------------------------------------------------------------

namespace {

// The possessed creature while possession input applies to it, else null.
Thing* possessed_creature(Player* player) {
    // Null makes both possession handlers ignore the packet. Health 0 still passes; only a
    // negative value is turned away. The class is tested before control_number is used, since the
    // control record belongs to creatures.
    Thing* t = thing_get(player->controlled_thing);
    if (thing_is_invalid(t) || t->thing_class != TCls_Creature || t->health < 0) return nullptr;
    if (creature_control_get(t->control_number)->immobile_flags != 0 || t->active_state == 67) return nullptr;
    return t;
}

} // namespace

void packet_possession_movement(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    Thing* t = possessed_creature(player);
    if (!t) return;
    const Packet* packet = player_packet(player);
    CreatureControl* k = creature_control_get(t->control_number);
    // b is the top speed and d the step per packet. A move_speed of 100 gives 100 and 25; a
    // creature already at 90 then goes to 100, not 115. Above 256 the extra speed is not used
    // here.
    const s32 b = std::min<s32>(k->move_speed, 256), d = b / 4;
    const u16 flags = packet->control_flags;
    CreatureControl* m = creature_control_get(t->control_number);
    if (flags & PCF_FORWARD) {
        m->speed_this_turn = static_cast<s16>(std::min<s32>(m->speed_this_turn + d, b));
        m->control_flags |= CCF_FORWARD_SET;
    }
    if (flags & PCF_BACKWARD) {
        m->speed_this_turn = static_cast<s16>(std::max<s32>(m->speed_this_turn - d, -b));
        m->control_flags |= CCF_FORWARD_SET;
    }
    if (flags & PCF_SIDE_A) {
        m->sideways_speed = static_cast<s16>(std::min<s32>(m->sideways_speed + d, b));
        m->control_flags |= CCF_SIDEWAYS_SET;
    }
    if (flags & PCF_SIDE_B) {
        m->sideways_speed = static_cast<s16>(std::max<s32>(m->sideways_speed - d, -b));
        m->control_flags |= CCF_SIDEWAYS_SET;
    }
    const u8 selected = m->possessed_instance;
    if (flags & PCF_LEFT_RELEASED) {
        if (k->instance_id == 0 && creature_has_instance(t, selected) &&
            creature_instance_is_ready(t, selected))
            instance_set_on_creature(t, selected, nullptr);
    }
    // Holding the button serves repeatable instances, and may start the selected one again while
    // it is still running; a different running instance blocks it.
    if (flags & PCF_LEFT_HELD) {
        if (selected < CREATURE_INSTANCES_COUNT && creature_instances[selected].repeatable &&
            (k->instance_id == 0 || k->instance_id == selected))
            instance_set_on_creature(t, selected, nullptr);
    }
    const s32 divisor = std::max<s32>(player_field_u16(player, PLAYER_OFFSET_TURN_DIVISOR), 1);
    // 127 is the middle of the pointer's range, and the offset is limited to 32 each way. With
    // divisor 2, pos_x 191 gives 64 / 2 = 32, and the turn speed then grows by 32 * 56 / 32 = 56.
    const s32 o = std::clamp<s32>((static_cast<s32>(packet->pos_x) - 127) / divisor, -32, 32);
    // At least 1, because view_roll is divided by it below.
    const s32 max_turn = std::max<s32>(creature_stat_u16(t->model, CREATURE_STATS_TURN_SPEED), 1);
    m->turn_speed = static_cast<s16>(std::clamp<s32>(m->turn_speed + o * 56 / 32, -max_turn, max_turn));
    t->facing = static_cast<u16>((t->facing + m->turn_speed) & ANGLE_MASK);
    const s32 cy = std::clamp<s32>(packet->pos_y, 5, 250);
    // The formula is zero at 127, since 127 * 227 = 28829. A cy of 250 gives 219, and 5 gives
    // -218; the double remainder turns that into 1830, as C++ keeps the sign in %.
    t->pitch = static_cast<u16>((((cy * 227 - 28829) / 127) % 2048 + 2048) % 2048);
    // Must use the turn speed before it is halved: at max_turn the roll is 170, at half of it 85.
    m->view_roll = static_cast<s16>(m->turn_speed * 170 / max_turn);
    // Half of the turn is carried into the next packet, so with the pointer back in the middle the
    // turning fades out: 56, 28, 14.
    m->turn_speed = static_cast<s16>(m->turn_speed * 4 / 8);
}

void packet_possession_actions(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    Thing* t = possessed_creature(player);
    if (!t) return;
    if (packet->action == 33) {
        player_field_set_u16(player, PLAYER_OFFSET_INSTANCE_TARGET, packet->param1);
        // The creation turn is kept with the number, so the target is known by both; a number out
        // of range gets turn 0.
        player->instance_target_turn =
            packet->param1 < THINGS_COUNT ? thing_get(packet->param1)->creation_turn : 0;
        // Instance 7, like the 8 of packet_passenger_actions, is one that
        // player_instance_blocks_pause lists, so set_game_paused does nothing while an active,
        // present player is in it.
        set_player_instance(player, 7, 0);
        return;
    }
    if (packet->action != 39) return;
    const u16 instance = packet->param1;
    CreatureControl* m = creature_control_get(t->control_number);
    const CreatureControl* k = creature_control_get(t->control_number);
    // An instant instance runs at once and leaves the selection for the fire button alone. When it
    // is not ready, or another is running, control falls through and it is merely selected.
    if (instance < CREATURE_INSTANCES_COUNT && creature_instances[instance].instant_use &&
        k->instance_id == 0 && creature_has_instance(t, instance) &&
        creature_instance_is_ready(t, instance)) {
        const u16 target = find_instance_target(t, creature_instances[instance].target_kind);
        instance_set_on_creature(t, instance, target ? thing_get(target) : nullptr);
        if (is_local(number)) set_instance_list_page(instance);
        return;
    }
    // The number comes in a packet: the fire button takes only an instance the creature has.
    if (instance == 0 || (instance < CREATURE_INSTANCES_COUNT && creature_has_instance(t, instance)))
        m->possessed_instance = static_cast<u8>(instance);
}

// Returns the thing the creature looks at most directly, within 20 subtiles each way and in line
// of sight, or 0. Only the angle counts: a far thing 3 off the facing beats a near one 10 off, and
// between equal angles the first one found stays.
u16 find_instance_target(Thing* q, s32 type) {
    const s32 sx = q->position.x >> 8, sy = q->position.y >> 8;
    const s32 x0 = std::max(sx - 20, 0), x1 = std::min(sx + 20, MAP_SUBTILES - 1);
    const s32 y0 = std::max(sy - 20, 0), y1 = std::min(sy + 20, MAP_SUBTILES - 1);
    u16 best = 0;
    // A thing must be less than 39 angle steps off, about 7 degrees either way with 2048 steps to
    // the circle.
    s32 best_diff = 39;
    for (s32 y = y0; y <= y1; ++y) {
        for (s32 x = x0; x <= x1; ++x) {
            const MapElement* e = &game.map_elements[y * MAP_SUBTILES + x];
            // Bits 11 to 21 hold the number of the first thing on the subtile; next_on_subtile
            // leads on until 0.
            u32 n = (e->data >> 11) & 0x7FF;
            for (u32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* c = thing_get(n);
                const u32 next = c->next_on_subtile;
                if (c != q) {
                    const bool creature = c->thing_class == TCls_Creature;
                    const bool spirit = c->thing_class == TCls_Object && c->model == 5;
                    const bool own = c->owner == q->owner;
                    bool fits = false;
                    // 3 to 6 ask about the owner: 3 and 4 want others' things, 5 and 6 the
                    // creature's own. Odd numbers also let object model 5 through. 8 takes
                    // anything, and the creature itself is never offered.
                    switch (type) {
                        case 1:
                        case 7: fits = creature || spirit; break;
                        case 2: fits = creature; break;
                        case 3: fits = (creature || spirit) && !own; break;
                        case 4: fits = creature && !own; break;
                        case 5: fits = (creature || spirit) && own; break;
                        case 6: fits = creature && own; break;
                        case 8: fits = true; break;
                        default:
                            // An unknown type is reported for each thing looked at, and then
                            // treated like 8.
                            report_error("packet", 2647, "Illegal primary target type for shot");
                            fits = true;
                            break;
                    }
                    if (fits) {
                        const s32 diff = angle_difference(q->facing, angle_xy_to(&q->position, &c->position));
                        // The sight test runs only for a thing that would beat the best so far.
                        if (diff < best_diff && creature_has_line_of_sight_to_thing(q, c)) {
                            best_diff = diff;
                            best = c->index;
                        }
                    }
                }
                n = next;
            }
        }
    }
    return best;
}

// ---- Passenger and the parchment map ------------------------------------------------------

void packet_passenger_actions(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    if (packet->action != 32) return;
    player_field_set_u16(player, PLAYER_OFFSET_INSTANCE_TARGET, packet->param1);
    player->instance_target_turn =
        packet->param1 < THINGS_COUNT ? thing_get(packet->param1)->creation_turn : 0;
    set_player_instance(player, 8, 0);
}

void packet_map_view(s32 number) {
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    map_click_track(number);
    Camera* camera = camera_of_slot(player, CAMERA_SLOT_PARCHMENT);
    const s32 cx = packet->pos_x, cy = packet->pos_y;
    // Four pointer units make three subtiles, and 384 adds one and a half. cx 250 gives 300 / 4 =
    // 75, then 75 * 256 + 384 = 19584, the middle of subtile 76. Dividing before multiplying keeps
    // whole subtiles.
    camera->position.x = static_cast<u16>(((cx * 3 - 450) / 4) * 256 + 384);
    camera->position.y = static_cast<u16>(((cy * 3 - 168) / 4) * 256 + 384);
    player_hand_light_update(number);
}

void map_click_track(s32 number) {
    if (number < 0 || number >= PLAYERS_COUNT) return;
    const u16 flags = player_packet(player_get(static_cast<u32>(number)))->control_flags;
    // The flag lasts for one call. It is cleared before the panel test, so a pointer on the panel
    // also ends an earlier click.
    click_flag[number] = 0;
    if (flags & PCF_ON_PANEL) return;
    if (flags & PCF_LEFT_RELEASED) {
        if (press_length[number] < 5) click_flag[number] = 1;
        press_length[number] = 0;
    }
    if (!(flags & (PCF_LEFT_HELD | PCF_LEFT_PRESSED)) && press_length[number] < 0x7FFFFFFF)
        ++press_length[number];
}
