// The keyboard: the library's own interrupt 9 handler KInt reads every set-1 scan code
// from the keyboard controller, keeps the table of keys held (with the modifiers held
// when each went down), latches the first unread key press and remaps a few keys for the
// French, German and Polish layouts. Without the handler, keys are read through the BIOS.
#pragma once

#include "base/types.h"
#include "platform/input.h"

// One entry per key code (an extended key's code is its scan code + 128): 0 while up,
// else 1 OR the modifiers held when it went down: 0x10 shift, 0x20 ctrl, 0x40 alt.
extern u8 ztKeyOn[256];
extern u8 ztInkey;      // code of the last event after the remap; 128 or more: a release
extern u8 ztInkeyFlags; // modifiers at that event
extern u8 ztIInkey;     // first key press the game has not taken (it clears it); 0 none
extern u8 ztIInkeyFlags;
extern u8 ztExtendedKeyPress;           // the event being handled came after 0xE0
extern u8 ztShift;                      // BIOS shift state: 1 shift, 2 ctrl, 4 alt
extern u32 _ztFixupLanguage;            // layout: 1 English, 2 French, 3 German, 4 Italian, 5 Spanish,
                                        // 6 Swedish, 7 Polish, 8 Dutch
extern u8 oinkey;                       // the previous byte read
extern platform::KeyboardVector OldInt; // the vector KInt replaced; null while not installed

// Characters of the key codes 0..127 without and with shift (0 none).
extern const u8 ztInkeyToAscii[128];
extern const u8 ztInkeyToAsciiShift[128];

int ZtIKeyboardOpen();
int ZtIKeyboardClose();
int ZtIsIKeyboardInstalled();
void SetKeyboardLanguage(u32 layout);
u32 ScanFixup(u32 code);
void ZtDosKeyboard();
u8 ZtKeyboard();
void KInt();
