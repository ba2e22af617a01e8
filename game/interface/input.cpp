// Local input into the packet: the four filters (GUI, global keys, view mode, shared last
// ones), the replay's keyboard, the key bindings and the hidden announcement sequence.
#include "game/interface/input.h"

#include "game/core/game.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/replay.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/creatures/instance.h"
#include "game/interface/gui.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/draw.h"
#include "library/dos/keyboard.h"
#include "library/general/text.h"
#include "library/network/network.h"

#include <algorithm>

// Turns the local keyboard and mouse state into flags and actions of the local packet, and keeps
// the key binding table valid. input_fill_local_packet is the entry: it rebuilds input_modifiers
// from the key table, sets the two held-key flags, then passes to input_dispatch_by_view. From
// there a replay, a running instance or a lost level ends the turn early; otherwise the GUI's
// mouse comes first, then the global keys, then the view's own handlers, and the mouse button
// flags last. Handlers share ztKeyOn, ztInkey and the gui_ mouse flags, and claim an input by
// clearing it. Modifier tests read input_modifiers, so they are valid after the rebuild.
u8 input_modifiers;

namespace {

// Packet actions sent here.
enum : u8 {
    INPUT_ACTION_LEAVE_LEVEL = 5,
    INPUT_ACTION_TYPE_START = 13,
    INPUT_ACTION_TYPE_END = 14,
    INPUT_ACTION_RESOLUTION = 21,
    INPUT_ACTION_PAUSE = 22,
    INPUT_ACTION_WORK_STATE = 36,
    INPUT_ACTION_TAUNT = 108,
    INPUT_ACTION_DROP = 111,
    INPUT_ACTION_CHAT_KEY = 121,
};

constexpr s32 INPUT_TAUNTS = 8;              // Alt+F1..F8
constexpr s32 INPUT_MESSAGE_WIDTH_MAX = 450; // game-screen units of a typed message
constexpr u32 INPUT_FRAME_SKIP_MAX = 64;
constexpr s32 INPUT_SEQUENCE_STEPS = 7;
constexpr s32 INPUT_ANNOUNCE_SEQUENCE = 94;
constexpr u8 INPUT_MENU_GAME = 8;
constexpr u8 INPUT_MENU_POSSESSION_PANEL = 7;
constexpr u8 INPUT_INSTANCE_LEAVE_QUERY = 10, INPUT_INSTANCE_MAP_IN = 14, INPUT_INSTANCE_MAP_OUT = 15;

// The hidden sequence, typed while left Shift is held: W O R K E R S.
constexpr u8 input_kSequence[INPUT_SEQUENCE_STEPS] = {17, 24, 19, 37, 18, 19, 31};

bool input_is_modifier_key(s32 code) {
    return code == KEY_LEFT_SHIFT || code == KEY_RIGHT_SHIFT || code == KEY_LEFT_CTRL ||
           code == KEY_RIGHT_CTRL || code == KEY_LEFT_ALT || code == KEY_RIGHT_ALT;
}

// The modifier bit that a modifier key gives, 0 for any other key.
u8 input_modifier_bit_of(s32 code) {
    // Left and right keys of a kind give the same bit, so a control bound to left Shift answers to
    // right Shift as well.
    switch (code) {
        case KEY_LEFT_SHIFT:
        case KEY_RIGHT_SHIFT: return KEYMOD_SHIFT;
        case KEY_LEFT_CTRL:
        case KEY_RIGHT_CTRL: return KEYMOD_CTRL;
        case KEY_LEFT_ALT:
        case KEY_RIGHT_ALT: return KEYMOD_ALT;
        default: return 0;
    }
}

// The controls that answer from the modifier state when bound to a modifier key.
bool input_control_pairs_modifiers(s32 control) {
    return control == CONTROL_VIEW_MODIFIER || control == CONTROL_FAST || control == CONTROL_GAME_KEY_27 ||
           control == CONTROL_GAME_KEY_28;
}

bool input_paused() {
    return (game.operation_flags & GOF_PAUSED) != 0;
}

bool input_network_game() {
    return (game.game_flags & GNF_NETWORK) != 0;
}

void input_send(Packet* packet, u8 action, u16 param1 = 0, u16 param2 = 0) {
    packet_set_action(packet, action, param1, param2);
}

// Takes a key: its entry clears, so that a held key acts once.
void input_take(s32 code) {
    // Code 0 means no key and is left alone; the range test also keeps a caller's out-of-range
    // code from writing outside the table.
    if (code > 0 && code < 256) ztKeyOn[code] = 0;
}

// The pending key press (ztInkey below 128), 0 none.
u8 input_pending_key() {
    return ztInkey < 128 ? ztInkey : 0;
}

// ---- The replay -----------------------------------------------------------------------

s32 input_replay_keys() {
    // The replay reads its turn and the file's turn counter advances.
    packetfile_read_turn(game.packet_file_turn);
    // The turn is read with the old counter value, so the increment has to follow the read.
    ++game.packet_file_turn;
    if (!game.replay_over_network) {
        bool end = false;
        // The loop runs on after a match, so that all three keys are cleared if several are down
        // and none acts again after the replay ends.
        for (u8 code : {KEY_ESCAPE, KEY_SPACE, KEY_ENTER})
            if (ztKeyOn[code]) {
                input_take(code);
                end = true;
            }
        if (key_take_with_modifiers(KEY_X, KEYMOD_ALT)) end = true;
        if (gui_left_clicked) {
            gui_left_clicked = 0;
            end = true;
        }
        if (end) quit_level = 1;
        return 0;
    }
    // A replay over the network ends with Alt+X alone. The network is stopped before the flags are
    // set, and the game itself quits, not just the level.
    if (key_take_with_modifiers(KEY_X, KEYMOD_ALT)) {
        if (input_network_game()) ZtNetwork_Stop();
        quit_level = 1;
        quit_game = 1;
    }
    return 0;
}

// ---- The global keys ------------------------------------------------------------------

// The text of a typed message and the keys that go into it.
s32 input_typing_keys(Player* local, Packet* packet) {
    // A plain Enter ends the message. ztInkey is cleared along with the key table entry, as Enter
    // would otherwise still be pending as a typed key.
    if (key_down_with_modifiers(KEY_ENTER, 0)) {
        input_take(KEY_ENTER);
        ztInkey = 0;
        input_send(packet, INPUT_ACTION_TYPE_END);
        return 1;
    }
    const u8 key = input_pending_key();
    // Typing claims the turn even without a key, so the other global keys, such as pause and the
    // taunts, are not looked at.
    if (key == 0) return 1;
    // A typed key is taken whole: it never acts as a control as well.
    ztInkey = 0;
    input_take(key);
    const char* text = player_chat_text(local);
    // The width is measured on a copy whose last byte is forced to zero, so the measuring stops
    // even if the player's text fills its buffer.
    char kept[PLAYER_CHAT_TEXT_SIZE];
    std::copy(text, text + PLAYER_CHAT_TEXT_SIZE, kept);
    kept[PLAYER_CHAT_TEXT_SIZE - 1] = '\0';
    // The limit is tested before the new key counts: at scale 2 a measured width of 224 gives 448
    // and one more key is sent, while 225 gives 450 and it is not. Backspace passes at any width,
    // or a full line could not be shortened.
    const s32 width = ZtTextStringWidth(kept) * screen_pixel_scale();
    if (key == KEY_BACKSPACE || width < INPUT_MESSAGE_WIDTH_MAX)
        input_send(packet, INPUT_ACTION_CHAT_KEY, key);
    return 1;
}

// The first match usually ends the search. A result of 1 does not keep the view's keys from
// running afterwards, since input_dispatch_by_view tests only whether the GUI took the mouse; a
// key used here must therefore be cleared, or it may act twice.
s32 input_global_keys(Player* local, Packet* packet) {
    // A text field that is closing takes the keys until it has gone.
    if (gui_input_active()) {
        const s32 slot = gui_input_button->menu_slot;
        // The slot is compared with the table size first, because it indexes gui_active_menus in
        // the second half of the test.
        if (slot >= GUI_MENU_SLOTS || gui_active_menus[slot].state != GUI_MENU_OPEN) return 0;
    }
    if ((local->player_flags & PLF_TYPING) && input_network_game()) return input_typing_keys(local, packet);
    if (local->view_mode == VIEW_MODE_DUNGEON && input_network_game() &&
        key_take_with_modifiers(KEY_ENTER, 0)) {
        input_send(packet, INPUT_ACTION_TYPE_START);
        return 1;
    }
    // Relies on F1 to F8 having consecutive scan codes. The parameter counts from 0: Alt+F1 sends
    // 0 and Alt+F8 sends 7.
    for (s32 i = 0; i < INPUT_TAUNTS; ++i) {
        if (!key_take_with_modifiers(KEY_F1 + i, KEYMOD_ALT)) continue;
        input_send(packet, INPUT_ACTION_TAUNT, u16(i));
        return 1;
    }
    // Pause is refused during the two map instances and while a text field is active. It is tested
    // above the paused return, as a paused game could otherwise not be resumed from here.
    const u8 instance = local->player_instance_id;
    if (instance != INPUT_INSTANCE_MAP_IN && instance != INPUT_INSTANCE_MAP_OUT && !gui_input_active() &&
        key_control_take(CONTROL_PAUSE)) {
        input_send(packet, INPUT_ACTION_PAUSE);
        return 1;
    }
    if (input_paused()) return 1;
    // The frame skip is this machine's alone.
    if (key_take_with_modifiers(KEY_KEYPAD_PLUS, KEYMOD_CTRL)) {
        // Steps of two, held at the maximum: 62 becomes 64, and 63 would become 65 but is cut to
        // 64.
        game.frame_skip = std::min<u32>(game.frame_skip + 2, INPUT_FRAME_SKIP_MAX);
    } else if (key_take_with_modifiers(KEY_KEYPAD_MINUS, KEYMOD_CTRL)) {
        // The test against 2 comes before the subtraction because the value is unsigned and would
        // wrap: 3 goes to 1, while 2, 1 and 0 go to 0.
        game.frame_skip = game.frame_skip > 2 ? std::min<u32>(game.frame_skip - 2, INPUT_FRAME_SKIP_MAX) : 0;
    } else if (key_take_with_modifiers(KEY_KEYPAD_MINUS, 0)) {
        minimap_zoom_double();
    } else if (key_take_with_modifiers(KEY_KEYPAD_PLUS, 0)) {
        minimap_zoom_halve();
    }
    if (key_take_with_modifiers(KEY_R, KEYMOD_ALT)) {
        input_send(packet, INPUT_ACTION_RESOLUTION);
        return 1;
    }
    // The modifier value -1 accepts Space with whatever modifiers are held, once the level is won
    // or lost.
    if (local->victory_state != VICTORY_PLAYING && key_take_with_modifiers(KEY_SPACE, -1)) {
        input_send(packet, INPUT_ACTION_LEAVE_LEVEL);
        return 1;
    }
    // Drop does not end the turn's input: the result stays 0.
    if (key_control_take(CONTROL_DROP)) input_send(packet, INPUT_ACTION_DROP);
    return 0;
}

// ---- The last filters ---------------------------------------------------------------

void input_right_click_and_escape(Player* local, Packet* packet) {
    switch (local->view_mode) {
        case VIEW_MODE_DUNGEON: {
            const Dungeon* dungeon = dungeon_get(local->player_number);
            // A release used here is cleared, which keeps it out of the flags that
            // input_mouse_button_flags builds right afterwards. Closing a dialog has first claim
            // on it; a release left standing goes on into the packet.
            if (gui_right_released) {
                const u8 state = local->work_state;
                if (close_dialog_menus()) {
                    gui_right_released = 0;
                } else if (state == WS_NOTHING && dungeon->hand_count > 0) {
                    // The created hand keeps its release.
                } else if (state != WS_HAND && state != WS_QUERY_LEAVE) {
                    // Back to the hand; the hand's own release stays for its drop.
                    if (state == WS_QUERY) close_possession_panels();
                    input_send(packet, INPUT_ACTION_WORK_STATE, WS_HAND);
                    gui_right_released = 0;
                }
            } else if (ztKeyOn[KEY_ESCAPE]) {
                // Escape is looked at when there was no right release. It closes open dialogs
                // first, and opens the game menu when there was nothing to close, so one press
                // never does both.
                input_take(KEY_ESCAPE);
                if (!close_dialog_menus()) gui_open_menu_id(INPUT_MENU_GAME);
            }
            break;
        }
        case VIEW_MODE_PASSENGER: {
            // The zero test must come before the thing is looked up. A release over anything but a
            // controlled creature is left uncleared and still reaches the packet.
            if (!gui_right_released || local->controlled_thing == 0) break;
            if (thing_get(local->controlled_thing)->thing_class != TCls_Creature) break;
            gui_right_released = 0;
            // The right button toggles the possession panel. The player flag, the pointer option
            // and the menu change together in both branches; changing one alone would leave the
            // next click toggling from a mixed state.
            if (local->player_flags & PLF_POSSESSING) {
                local->player_flags &= u8(~PLF_POSSESSING);
                game.option_flags &= u8(~GOPT_POSSESSION_POINTER);
                close_dialog_menus();
            } else {
                gui_open_menu_id(INPUT_MENU_POSSESSION_PANEL);
                local->player_flags |= PLF_POSSESSING;
                game.option_flags |= GOPT_POSSESSION_POINTER;
            }
            break;
        }
        default: break;
    }
    // Tested after the switch, so the flag also covers views that have no right-click handling
    // here.
    if (pointer_over_gui()) packet_add_control_flags(packet, PCF_ON_PANEL);
}

void input_mouse_button_flags(Packet* packet) {
    // While paused no button flag is added, so clicks made then do not reach the packet by this
    // path.
    if (input_paused()) return;
    u16 flags = 0;
    if (gui_left_held) flags |= PCF_LEFT_HELD;
    if (gui_right_held) flags |= PCF_RIGHT_HELD;
    if (gui_left_clicked) flags |= PCF_LEFT_PRESSED;
    if (gui_right_clicked) flags |= PCF_RIGHT_PRESSED;
    if (gui_left_released) flags |= PCF_LEFT_RELEASED;
    if (gui_right_released) flags |= PCF_RIGHT_RELEASED;
    packet_add_control_flags(packet, flags);
}

} // namespace

// True when the controlled thing is a creature whose control record carries CCF2_NOT_COUNTED.
// input_dispatch_by_view uses it to let such a player of kind 1 keep normal input after losing.
bool input_controls_own_spirit(const Player* local) {
    if (local->controlled_thing == 0) return false;
    const Thing* thing = thing_get(local->controlled_thing);
    if (thing->thing_class != TCls_Creature) return false;
    return (creature_control_get(thing->control_number)->control_flags2 & CCF2_NOT_COUNTED) != 0;
}

// ---- Bindings -------------------------------------------------------------------------

bool key_control_down(s32 control, u8* scan_code, bool ignore_modifiers) {
    if (control < 0 || control >= CONTROLS_COUNT) return false;
    const KeyBinding& binding = game_settings.keys[control];
    // The code is handed back even when the control turns out not to be down, but is left
    // unwritten for a control out of range.
    if (scan_code) *scan_code = binding.code;
    if (input_control_pairs_modifiers(control)) {
        const u8 bit = input_modifier_bit_of(binding.code);
        // Answers from the merged modifier state, before the exact modifier test below. That test
        // would fail here: a held Shift sets its bit, while key_binding_assign stores such a
        // binding with modifiers 0.
        if (bit != 0) return (input_modifiers & bit) != 0;
    }
    // The modifiers must match exactly: a control bound to a plain key stays silent while Shift is
    // held, unless the caller ignores modifiers.
    if (!ignore_modifiers && input_modifiers != binding.modifiers) return false;
    return ztKeyOn[binding.code] != 0;
}

// Exact match as well, -1 standing for any state: with KEYMOD_ALT asked for, Ctrl+Alt+X does not
// count as Alt+X.
u8 key_down_with_modifiers(s32 scan_code, s32 modifiers) {
    if (scan_code < 0 || scan_code > 255) return 0;
    if (modifiers != -1 && input_modifiers != modifiers) return 0;
    return ztKeyOn[scan_code];
}

bool key_take_with_modifiers(s32 scan_code, s32 modifiers) {
    if (!key_down_with_modifiers(scan_code, modifiers)) return false;
    input_take(scan_code);
    return true;
}

// For a control that answers from a modifier nothing is cleared, so this returns true on each call
// while the modifier is held.
bool key_control_take(s32 control) {
    if (!key_control_down(control)) return false;
    key_control_clear(control);
    return true;
}

void key_control_clear(s32 control) {
    if (control < 0 || control >= CONTROLS_COUNT) return;
    const u8 code = game_settings.keys[control].code;
    // A control that answers from a modifier leaves the modifier held.
    if (input_control_pairs_modifiers(control) && input_modifier_bit_of(code) != 0) return;
    input_take(code);
}

bool key_code_bindable(s32 code) {
    // Judges the code alone. Shift and Ctrl keys pass, and key_binding_assign and
    // key_bindings_bound decide where they may be used.
    if (code <= KEY_ESCAPE || code > 255) return false;
    // The fixed keys: Enter, Space, Tab, F1..F8, the keypad's minus and plus, the digits.
    if (code == KEY_ENTER || code == KEY_SPACE || code == KEY_TAB) return false;
    if (code >= KEY_F1 && code <= KEY_F8) return false;
    if (code == KEY_KEYPAD_MINUS || code == KEY_KEYPAD_PLUS) return false;
    // Works as one range because the digit row's scan codes run from 1 to 9 and then 0.
    if (code >= KEY_1 && code <= KEY_0) return false;
    if (code == KEY_LEFT_ALT || code == KEY_RIGHT_ALT) return false; // Alt is a modifier only
    if (code < 0x80) return code <= 0x58 && code != 0x54 && code != 0x55 && code != 0x56;
    // Extended keys: keypad Enter and divide, right Ctrl, and the cursor block.
    const s32 base = code - 0x80;
    // An extended key is its base code plus 0x80: 0x9C gives 0x1C, the keypad's Enter, and is
    // accepted, while 0x90 gives 0x10 and is refused.
    return base == 0x1C || base == 0x1D || base == 0x35 || base == 0x47 || base == 0x48 || base == 0x49 ||
           base == 0x4B || base == 0x4D || base == 0x4F || base == 0x50 || base == 0x51 || base == 0x52 ||
           base == 0x53;
}

// Code and modifiers must both match, so F9 and Shift+F9 can serve two controls. The control's own
// entry is skipped, so that assigning it the key it already has is not refused.
bool key_binding_taken(s32 control, s32 scan_code, s32 modifiers) {
    for (s32 i = 0; i < CONTROLS_COUNT; ++i) {
        if (i == control) continue;
        const KeyBinding& binding = game_settings.keys[i];
        if (binding.code == scan_code && binding.modifiers == modifiers) return true;
    }
    return false;
}

// Returns 0 when the key is refused and 1 when the request is settled, which includes the case
// where the partner holds the modifier and the table stays as it was.
s32 key_binding_assign(s32 control, s32 scan_code, bool shift_held, bool ctrl_held) {
    if (control < 0 || control >= CONTROLS_COUNT) return 0;
    if (!key_code_bindable(scan_code)) return 0;
    KeyBinding& binding = game_settings.keys[control];
    const bool pair =
        control == CONTROL_VIEW_MODIFIER || control == CONTROL_FAST ||
        ((control == CONTROL_GAME_KEY_27 || control == CONTROL_GAME_KEY_28) && (shift_held || ctrl_held));
    if (pair) {
        // The view modifier and the fast key (and the two game keys with a modifier held) take
        // the modifier itself, left Shift or left Ctrl, unless the partner already has it.
        if (!shift_held && !ctrl_held)
            return control == CONTROL_VIEW_MODIFIER || control == CONTROL_FAST ? 0 : 1;
        const s32 partner = control == CONTROL_VIEW_MODIFIER ? CONTROL_FAST
                            : control == CONTROL_FAST        ? CONTROL_VIEW_MODIFIER
                            : control == CONTROL_GAME_KEY_27 ? CONTROL_GAME_KEY_28
                                                             : CONTROL_GAME_KEY_27;
        // Shift wins when both are held. The pressed scan code is not stored in this branch: with
        // Ctrl held, the result is left Ctrl whatever key came with it.
        const u8 code = shift_held ? KEY_LEFT_SHIFT : KEY_LEFT_CTRL;
        // With left Ctrl on the fast key, asking for Ctrl on the view modifier leaves both
        // bindings unchanged; otherwise one held key would drive both controls.
        if (game_settings.keys[partner].code != code) binding = {code, 0};
        return 1;
    }
    // Reached by the two game keys when neither Shift nor Ctrl is held, so they take a plain key
    // without modifiers.
    if (control == CONTROL_GAME_KEY_27 || control == CONTROL_GAME_KEY_28) {
        if (key_binding_taken(control, scan_code, 0)) return 0;
        binding = {u8(scan_code), 0};
        return 1;
    }
    // Ordinary controls take one key with at most one modifier; a modifier key by itself is
    // refused.
    if (input_is_modifier_key(scan_code) || (shift_held && ctrl_held)) return 0;
    const u8 modifiers = shift_held ? KEYMOD_SHIFT : ctrl_held ? KEYMOD_CTRL : 0;
    if (key_binding_taken(control, scan_code, modifiers)) return 0;
    binding = {u8(scan_code), modifiers};
    return 1;
}

// Checks a whole binding table and puts the default in place of each invalid entry, returning how
// many were replaced. Entries are judged one by one and not compared with each other.
s32 key_bindings_bound(KeyBinding* keys) {
    s32 replaced = 0;
    for (s32 i = 0; i < CONTROLS_COUNT; ++i) {
        const KeyBinding& binding = keys[i];
        // A modifier key is valid as the bound key just for the controls that answer from the
        // modifier state; on any other control it is replaced.
        const bool modifier_key =
            input_control_pairs_modifiers(i) && input_modifier_bit_of(binding.code) != 0;
        const bool code_ok =
            modifier_key || (key_code_bindable(binding.code) && !input_is_modifier_key(binding.code));
        if (code_ok && (binding.modifiers & ~(KEYMOD_SHIFT | KEYMOD_CTRL | KEYMOD_ALT)) == 0) continue;
        keys[i] = default_settings.keys[i];
        ++replaced;
    }
    return replaced;
}

// ---- The hidden announcement sequence -------------------------------------------------

void input_announcement_sequence() {
    if (!ztKeyOn[KEY_LEFT_SHIFT]) {
        // Letting go of left Shift starts the sequence over; right Shift does not keep it alive.
        greeting_counter = 0;
        return;
    }
    // After the last step the counter rests at 7, so the announcement plays once and can come
    // again after left Shift is released.
    if (greeting_counter < 0 || greeting_counter >= INPUT_SEQUENCE_STEPS) return;
    const u8 next = input_kSequence[greeting_counter];
    if (ztKeyOn[next]) {
        // The letter must be cleared: left set, it would count as a wrong key in the next call and
        // reset the progress. Clearing it also keeps it from acting as a control.
        input_take(next);
        if (++greeting_counter == INPUT_SEQUENCE_STEPS) announce_play(INPUT_ANNOUNCE_SEQUENCE, 0, 1);
        return;
    }
    // A wrong key resets the progress but is not taken, so it keeps its normal effect. Modifier
    // keys are passed over, since left Shift itself is down throughout.
    for (s32 code = 1; code < 256; ++code)
        if (ztKeyOn[code] && !input_is_modifier_key(code)) {
            greeting_counter = 0;
            return;
        }
}

// ---- The turn ---------------------------------------------------------------------------

s32 input_fill_local_packet() {
    // The sequence reads the key table directly and needs no modifiers. It runs ahead of the
    // control tests so that its letters are gone before a binding can see them.
    input_modifiers = 0;
    input_announcement_sequence();
    if (ztKeyOn[KEY_LEFT_SHIFT] || ztKeyOn[KEY_RIGHT_SHIFT]) input_modifiers |= KEYMOD_SHIFT;
    if (ztKeyOn[KEY_LEFT_CTRL] || ztKeyOn[KEY_RIGHT_CTRL]) input_modifiers |= KEYMOD_CTRL;
    if (ztKeyOn[KEY_LEFT_ALT] || ztKeyOn[KEY_RIGHT_ALT]) input_modifiers |= KEYMOD_ALT;
    // Characters typed into a text field never act as controls.
    if (gui_input_active() && input_pending_key() != 0) input_take(input_pending_key());
    Packet* packet = local_packet();
    // Both bits are cleared before they are set again, so a key let go since the last turn does
    // not linger; the other key flags are kept. This happens before the dispatch and so also holds
    // on its early returns.
    packet->key_flags = u8(packet->key_flags & ~(PKF_GAME_KEY_27 | PKF_GAME_KEY_28));
    if (key_control_down(CONTROL_GAME_KEY_27)) packet->key_flags |= PKF_GAME_KEY_27;
    if (key_control_down(CONTROL_GAME_KEY_28)) packet->key_flags |= PKF_GAME_KEY_28;
    return input_dispatch_by_view();
}

s32 input_dispatch_by_view() {
    if (game.replay_active) return input_replay_keys();
    Player* local = player_get(my_player_number);
    Packet* packet = local_packet();
    // While an instance runs the position is fixed at 127, 127 and other input is dropped. The
    // pause key works only when the game is already paused, so it can resume but not pause.
    if (local->player_flags & PLF_INSTANCE_RUNNING) {
        packet->pos_x = packet->pos_y = 127;
        if (input_paused() && !gui_input_active() && key_control_take(CONTROL_PAUSE))
            input_send(packet, INPUT_ACTION_PAUSE);
        return 0;
    }
    // A lost player's input goes to its own handler, except for a player of kind 1 who controls a
    // creature that input_controls_own_spirit accepts.
    if (local->victory_state == VICTORY_LOST &&
        !(local->player_kind == 1 && input_controls_own_spirit(local)))
        return input_lost_level(local, packet);
    s32 took = 0;
    if (!input_paused() || (game.operation_flags & GOF_SECOND_PAUSE)) took = gui_process_mouse(1);
    // Kept apart from took, which also gathers the global keys' result: a GUI click blocks the
    // view's keys, a global key does not.
    const bool gui_took = took != 0;
    if (!gui_took) took |= input_global_keys(local, packet);
    // An active text field ends the turn here, so neither the view's handlers nor the mouse button
    // flags run.
    if (gui_input_active()) return took;
    const u8 mode = local->view_mode;
    bool passenger_acted = false;
    switch (mode) {
        case VIEW_MODE_DUNGEON:
            if (!gui_took) took |= input_dungeon_keys(local, packet);
            // The cursor and the camera keys run even when the GUI took the mouse; of the three
            // handlers just the dungeon keys are held back.
            input_dungeon_cursor(local, packet);
            input_camera_keys(local, packet);
            break;
        case VIEW_MODE_POSSESSION:
            if (!gui_took) took |= input_possession_keys(local, packet);
            input_possession_mouse(local, packet);
            break;
        case VIEW_MODE_PASSENGER:
            if (!gui_took) passenger_acted = input_passenger_keys(local, packet) != 0;
            took |= passenger_acted;
            break;
        case VIEW_MODE_MAP:
            if (!gui_took) took |= input_map_keys(local, packet);
            input_map_cursor(local, packet);
            break;
        default: break;
    }
    // Relies on the four view modes having consecutive values from dungeon to map. A passenger key
    // that acted skips the right click and Escape handling, and the button flags come last because
    // that handling may clear a release.
    if (mode >= VIEW_MODE_DUNGEON && mode <= VIEW_MODE_MAP) {
        if (!passenger_acted) input_right_click_and_escape(local, packet);
        input_mouse_button_flags(packet);
    }
    return took;
}

// The typing keys of the lost player's handler (input_modes.cpp).
s32 input_typing_or_start(Player* local, Packet* packet) {
    // Unlike in input_global_keys, a player already typing continues without the network test;
    // starting a message still needs a network game.
    if (local->player_flags & PLF_TYPING) return input_typing_keys(local, packet);
    if (input_network_game() && key_take_with_modifiers(KEY_ENTER, 0)) {
        input_send(packet, INPUT_ACTION_TYPE_START);
        return 1;
    }
    return 0;
}

void leave_query_mode(s32 player) {
    // The range is tested while the number is still signed, before the cast that would turn a
    // negative one into a huge index.
    if (player < 0 || player >= PLAYERS_COUNT) return;
    set_player_instance(player_get(u32(player)), INPUT_INSTANCE_LEAVE_QUERY, 0);
}

// ---- Stand-ins of other modules --------------------------------------------------------

// Least form until the sounds' greeting texts land (the hidden announcement sequence above
// is this module's own).
void check_greeting_key_sequence() {}
