/*
 * Reads keys in two ways that share ztInkey. Once ZtIKeyboardOpen has put KInt in place of the old
 * vector, each keyboard byte updates the table of held keys, the last code and the latched first
 * press. ZtKeyboard instead polls the BIOS through ZtDosKeyboard and overwrites ztInkey with what
 * it finds. ZtIKeyboardClose puts the old vector back.
 */
#include "library/dos/keyboard.h"

#include "platform/pump.h"

#include <cstring>

// Zero means up. A held key has 1 plus the modifier bits of its press, so test for nonzero, not
// for 1; extended keys use the entries from 0x80.
u8 ztKeyOn[256] = {};
u8 ztInkey = 0;
u8 ztInkeyFlags = 0;
u8 ztIInkey = 0;
u8 ztIInkeyFlags = 0;
u8 ztExtendedKeyPress = 0;
u8 ztShift = 0;
u32 _ztFixupLanguage = 1;
u8 oinkey = 0;
// Null also means that KInt is not installed.
platform::KeyboardVector OldInt = nullptr;

// The characters of the key codes (0x9C: the pound sign of code page 437).
const u8 ztInkeyToAscii[128] = {
    0,   0,   '1', '2', '3', '4', '5',  '6', '7',  '8', '9', '0', '-', '=', 8,   9,   // 0..15
    'q', 'w', 'e', 'r', 't', 'y', 'u',  'i', 'o',  'p', '[', ']', 0,   0,   'a', 's', // 16..31
    'd', 'f', 'g', 'h', 'j', 'k', 'l',  ';', '\'', '`', 0,   '#', 'z', 'x', 'c', 'v', // 32..47
    'b', 'n', 'm', ',', '.', '/', 0,    '*', 0,    ' ', 0,   0,   0,   0,   0,   0,   // 48..63
    0,   0,   0,   0,   0,   0,   0,    0,   0,    0,   '-', 0,   0,   0,   '+', 0,   // 64..79
    0,   0,   0,   0,   0,   0,   '\\', 0,   0,    0,   0,   0,   0,   0,   0,   0,   // 80..95
    '/', 0,   0,   '(', ')', '/', '*',  0,   0,    0,   0,   0,   0,   0,   0,   0,   // 96..111
    0,   '.', 0,   0,   0,   0,   0,    0,   0,    0,   0,   0,   0,   0,   0,   0,   // 112..127
};

const u8 ztInkeyToAsciiShift[128] = {
    0,   0,   '!', '"', 0x9C, '$', '%', '^', '&', '*', '(', ')', '_', '+', 8,   9,   // 0..15
    'Q', 'W', 'E', 'R', 'T',  'Y', 'U', 'I', 'O', 'P', '{', '}', 0,   0,   'A', 'S', // 16..31
    'D', 'F', 'G', 'H', 'J',  'K', 'L', ':', '@', '~', 0,   '~', 'Z', 'X', 'C', 'V', // 32..47
    'B', 'N', 'M', '<', '>',  '?', 0,   '*', 0,   ' ', 0,   0,   0,   0,   0,   0,   // 48..63
    0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   '-', 0,   0,   0,   '+', 0,   // 64..79
    0,   0,   0,   0,   0,    0,   '|', 0,   0,   0,   0,   0,   0,   0,   0,   0,   // 80..95
    '/', 0,   0,   '(', ')',  '/', '*', 0,   0,   0,   0,   0,   0,   0,   0,   0,   // 96..111
    0,   '.', 0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 112..127
};

int ZtIKeyboardOpen() {
    // A second open would save KInt itself as the old vector, and closing could no longer restore
    // the real one.
    if (OldInt) return 1;
    std::memset(ztKeyOn, 0, sizeof ztKeyOn);
    OldInt = platform::keyboard_get_vector();
    platform::keyboard_set_vector(KInt);
    return 1;
}

int ZtIKeyboardClose() {
    if (OldInt) {
        platform::keyboard_set_vector(OldInt);
        OldInt = nullptr;
    }
    return 1;
}

int ZtIsIKeyboardInstalled() {
    return OldInt ? 1 : 0;
}

void SetKeyboardLanguage(u32 layout) {
    _ztFixupLanguage = layout;
}

// Moves letter and punctuation keys to the codes the character tables expect for the layout. Codes
// with bit 7 set, from releases and extended keys, match no case and come back unchanged.
u32 ScanFixup(u32 code) {
    if (code == 0x2B) return 0x56;
    switch (_ztFixupLanguage) {
        case 2: // French
            switch (code) {
                case 0x10: return 0x1E;
                case 0x1E: return 0x10;
                case 0x11: return 0x2C;
                case 0x2C: return 0x11;
                case 0x27: return 0x32;
                case 0x32: return 0x33;
                case 0x33: return 0x27;
                default: return code;
            }
        case 3: // German
        case 7: // Polish
            if (code == 0x15) return 0x2C;
            if (code == 0x2C) return 0x15;
            return code;
        default: return code;
    }
}

// A prefix byte 0xE0 is only remembered in oinkey; the byte after it then counts as extended. So
// E0 48 sets entry 0xC8, and E0 C8 clears it again.
void KInt() {
    const u8 b = platform::keyboard_read_data();
    const bool down = b < 0x80;
    int key = -1; // the entry this byte changes, if any
    u8 code = b;
    if (oinkey == 0xE0) {
        ztExtendedKeyPress = 1;
        if (b == 0x2A || b == 0xAA) {
            // 128 lies outside the character tables and is not latched below, so these bytes never
            // look like a key press.
            code = 128; // the extra shifts around extended keys
        } else {
            key = static_cast<int>(ScanFixup(b | 0x80u) & 0xFF);
            ztKeyOn[key] = down ? 1 : 0;
        }
    } else {
        ztExtendedKeyPress = 0;
        key = static_cast<int>(ScanFixup(b & 0x7Fu) & 0xFF);
        ztKeyOn[key] = down ? 1 : 0;
    }
    oinkey = code;
    ztInkey = static_cast<u8>(ScanFixup(code));
    u8 flags = 0;
    if (ztKeyOn[0x2A] || ztKeyOn[0x36]) flags |= 0x10;
    if (ztKeyOn[0x1D] || ztKeyOn[0x9D]) flags |= 0x20;
    if (ztKeyOn[0x38] || ztKeyOn[0xB8]) flags |= 0x40;
    ztInkeyFlags = flags;
    // The flags are worked out after the key's own entry is set, so a Shift key pressed alone
    // holds 0x11.
    if (key >= 0 && ztKeyOn[key]) ztKeyOn[key] |= flags;
    platform::keyboard_acknowledge();
    // Releases are 128 or more and are passed over. The first press stays latched, with its
    // modifiers, until ztIInkey is zero again.
    if (ztInkey < 128 && ztIInkey == 0) {
        ztIInkey = ztInkey;
        ztIInkeyFlags = ztInkeyFlags;
    }
    platform::keyboard_end_of_interrupt();
}

void ZtDosKeyboard() {
    platform::pump_interrupts(); // the BIOS buffer fills at interrupt time
    const u16 s = platform::keyboard_bios_shift_state();
    ztShift = static_cast<u8>(((s & 0x03) ? 1 : 0) | ((s & 0x04) ? 2 : 0) | ((s & 0x08) ? 4 : 0));
    ztInkey = 0;
    if (platform::keyboard_bios_key_waiting())
        ztInkey = static_cast<u8>(platform::keyboard_bios_read_key() >> 8);
}

// Uses the unshifted table whatever ztShift holds; 0 means no key or a key without a character.
u8 ZtKeyboard() {
    ZtDosKeyboard();
    return ztInkey < 128 ? ztInkeyToAscii[ztInkey] : 0;
}
