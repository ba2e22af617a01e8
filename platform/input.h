// The input devices of the machine: the DOS mouse driver (interrupt 33h) and the keyboard
// controller with its interrupt 9 and the BIOS keyboard service (interrupt 16h).
//
// The backends (the window, the input script) and tests hand host events in with the
// input_host_* calls; they are queued and delivered on the main thread at pump points,
// one driver event (or one keyboard byte) at a time, in the order they came:
// - the mouse driver calls the event handler installed with mouse_set_handler for every
//   event its mask selects; a button change and a motion are always separate events;
// - every keyboard byte (PC scan-code set 1; extended keys come as 0xE0 and the code) is
//   put in the data port and the interrupt 9 handler is called: the handler the library
//   installed with keyboard_set_vector, or else the BIOS's own, which keeps the shift
//   state and a 16-key buffer for the BIOS keyboard service.
#pragma once

#include "base/types.h"

namespace platform {

// ---- Mouse driver --------------------------------------------------------------------

// Whether a mouse driver is loaded (VORLAK_MOUSE=0 at start-up: none). Tests switch it.
void mouse_set_present(bool present);
bool mouse_present();

// Function 0, reset and detect: 0xFFFF and the number of buttons when a driver is
// loaded, else 0. Drops the event handler, centres the driver's cursor.
u16 mouse_reset(u16* buttons);

// The event mask bits handed to the event handler and used to select events.
enum : u16 {
    kMouseMoved = 0x01,
    kMouseLeftPressed = 0x02,
    kMouseLeftReleased = 0x04,
    kMouseRightPressed = 0x08,
    kMouseRightReleased = 0x10,
    kMouseMiddlePressed = 0x20,
    kMouseMiddleReleased = 0x40,
};
// Button state bits: 1 left, 2 right, 4 middle.
// The handler gets the event mask, the button state, the driver's cursor (0..639,
// 0..199) and the motion counters: running counts of mickeys that wrap at 16 bits.
using MouseHandler = void (*)(u16 events, u16 buttons, s16 x, s16 y, s16 mickeys_x, s16 mickeys_y);
// Function 0Ch: the event handler and its mask (0 or a null handler: none).
void mouse_set_handler(u16 mask, MouseHandler handler);
// Function 03h: button state and the driver's cursor.
u16 mouse_get_state(s16* x, s16* y);
// Function 0Bh: mickeys moved since the last call.
void mouse_motion_counts(s16* dx, s16* dy);

// ---- Keyboard controller and interrupt 9 ---------------------------------------------

using KeyboardVector = void (*)();
// The interrupt 9 vector: the BIOS's handler until the library sets its own.
KeyboardVector keyboard_get_vector();
void keyboard_set_vector(KeyboardVector handler); // null: the BIOS handler
void keyboard_bios_handler();
// Port 60h: the byte the controller holds now.
u8 keyboard_read_data();
// Port 61h acknowledge pulse and the interrupt controller's end of interrupt; counted
// for tests.
void keyboard_acknowledge();
void keyboard_end_of_interrupt();
u32 keyboard_acknowledge_count();

// BIOS keyboard service: extended shift state (function 12h: bit 0 right shift, 1 left
// shift, 2 ctrl, 3 alt, 8 left ctrl, 9 left alt, 10 right ctrl, 11 right alt), key waiting
// (11h) and read key (10h: scan code in the high byte, character in the low; extended
// keys give 0xE0 as the character).
u16 keyboard_bios_shift_state();
bool keyboard_bios_key_waiting();
u16 keyboard_bios_read_key();

// ---- Host side -------------------------------------------------------------------------

// A key of the PC keyboard by its set-1 code: 0x01..0x7F, or 0xE000 | code for an
// extended key (sent with the 0xE0 prefix). Pause (0xE11D) sends its own six bytes on
// the press and nothing on release.
void input_host_key(u16 code, bool down);
// Raw keyboard bytes.
void input_host_key_bytes(const u8* bytes, int count);
// Mickeys of relative motion (right and down positive).
void input_host_mouse_move(int dx, int dy);
// Button 0 left, 1 right, 2 middle.
void input_host_mouse_button(int button, bool down);

// Delivers everything queued (pump points call this; a test may too).
void input_deliver();
// Forgets queued events and puts both devices back as at start-up (tests).
void input_reset();

// Key names of the set-1 codes ("a", "esc", "enter", "lshift", "up", "kp8", "f1", ...),
// for input scripts; 0 when unknown. key_name gives the name of a code or null.
u16 key_code_from_name(const char* name);
const char* key_name(u16 code);

} // namespace platform
