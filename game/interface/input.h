// Local input into the packet. Once a game turn, before the turn update, the keyboard and
// the mouse become the local player's packet for the turn: at most one action with its two
// parameters, the cursor's map position, the control flags and the key flags. Nothing here
// changes the world: the packet is exchanged and applied on every machine alike. Only a few
// settings of this machine (the frame skip, the camera bookmarks, the menus) change here.
//
// The filters run in a fixed order: the GUI takes the mouse first, then the global keys, then
// the handler of the player's view mode (input_modes.h), last the right button, Escape and
// the mouse-button flags that every mode shares. While a packet file is replayed the packets
// come from the file and the keyboard only ends the replay.
//
// The 32 controls are rebindable keys of the settings (GameSettings::keys): a scan code
// (extended keys + 128) and a modifier mask. A handler that acts on a key clears that key's
// ztKeyOn entry, so that a held key acts once.
#pragma once

#include "base/types.h"
// The view modes and the work states (their callers in the game core include this header).
#include "game/interface/input_modes.h"

struct GameSettings;
struct KeyBinding;
struct Player;

// Scan codes (set 1; extended keys + 128) that the input names.
enum : u8 {
    KEY_ESCAPE = 1,
    KEY_1 = 2, // digits 1..9 are 2..10, 0 is 11
    KEY_0 = 11,
    KEY_BACKSPACE = 14,
    KEY_TAB = 15,
    KEY_R = 19,
    KEY_ENTER = 28,
    KEY_LEFT_CTRL = 29,
    KEY_F = 33,
    KEY_LEFT_SHIFT = 42,
    KEY_X = 45,
    KEY_RIGHT_SHIFT = 54,
    KEY_LEFT_ALT = 56,
    KEY_SPACE = 57,
    KEY_F1 = 59,
    KEY_F8 = 66,
    KEY_KEYPAD_MINUS = 74,
    KEY_KEYPAD_PLUS = 78,
    KEY_RIGHT_CTRL = 157,
    KEY_RIGHT_ALT = 184,
};

// The modifier bits of a binding and of input_modifiers.
enum : u8 {
    KEYMOD_SHIFT = 0x01,
    KEYMOD_CTRL = 0x02,
    KEYMOD_ALT = 0x04,
};

// The controls by number (GameSettings::keys index).
enum : u8 {
    CONTROL_FORWARD = 0,
    CONTROL_BACK = 1,
    CONTROL_LEFT = 2,
    CONTROL_RIGHT = 3,
    CONTROL_VIEW_MODIFIER = 4, // the arrows turn and zoom
    CONTROL_FAST = 5,
    CONTROL_TURN_A = 6,
    CONTROL_TURN_B = 7,
    CONTROL_ZOOM_IN = 8,
    CONTROL_ZOOM_OUT = 9,
    CONTROL_FIRST_ROOM = 10, // 10..24: the next room of a kind
    CONTROL_LAST_ROOM = 24,
    CONTROL_NEXT_FIGHT = 25,
    CONTROL_NEXT_ANGRY = 26,
    CONTROL_GAME_KEY_27 = 27,
    CONTROL_GAME_KEY_28 = 28,
    CONTROL_DROP = 29,
    CONTROL_PAUSE = 30,
    CONTROL_MAP = 31,
    CONTROLS_COUNT = 32,
};

// The modifier state of this turn (KEYMOD_*), taken from ztKeyOn at the start of the turn.
extern u8 input_modifiers;

// Fills the local player's packet for this turn; 1 when a handler took the input.
s32 input_fill_local_packet();
// The replay, the no-input and lost-level cases, the GUI, the global keys, the view mode's
// handler and the shared last filters. 1 when a handler took the input.
s32 input_dispatch_by_view();

// Whether the control is down this turn: the controls 4, 5, 27 and 28 bound to a modifier
// key answer from the modifier state; any other is down only when the modifier state equals
// its mask exactly (unless told to ignore the modifiers) and its key is down. Its scan code
// goes to *scan_code when given. A control outside 0..31 is never down.
bool key_control_down(s32 control, u8* scan_code = nullptr, bool ignore_modifiers = false);
// ztKeyOn of the scan code when the modifier state equals the mask, or always for a mask of
// -1; else 0.
u8 key_down_with_modifiers(s32 scan_code, s32 modifiers);
// Clears the key of a control (the scan code it is bound to; a control answering from a
// modifier leaves the modifier held).
void key_control_clear(s32 control);
// As key_control_down and key_down_with_modifiers, and a key found down is taken (its entry
// cleared): true once a press.
bool key_control_take(s32 control);
bool key_take_with_modifiers(s32 scan_code, s32 modifiers);

// The key definition screen: binds the control to the scan code with shift or ctrl held;
// 1 when taken, 0 when refused.
s32 key_binding_assign(s32 control, s32 scan_code, bool shift_held, bool ctrl_held);
// Whether another of the 32 controls than `control` has that scan code and modifier mask.
bool key_binding_taken(s32 control, s32 scan_code, s32 modifiers);
// Whether the key definition screen lets a control take the scan code.
bool key_code_bindable(s32 scan_code);
// The settings file's bindings, bounded: a binding whose scan code may not be bound, or whose
// mask holds bits other than shift, ctrl and alt, becomes its control's default. The number
// of bindings replaced.
s32 key_bindings_bound(KeyBinding* keys);

// The hidden announcement sequence (run by input_fill_local_packet; greeting_counter holds
// its step).
void input_announcement_sequence();

// Leaving the query: the player's instance 10 starts (back to the hand, the selected thing
// cleared). A rule: packet action 99 and the actions that first leave the query call it.
void leave_query_mode(s32 player);

// Stand-ins of other modules that this module's header has declared so far.
void check_greeting_key_sequence();
