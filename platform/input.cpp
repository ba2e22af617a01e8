/*
 * Turns host events into calls on an emulated mouse driver and keyboard controller. The
 * input_host_* functions only append to one queue. input_deliver, registered as a pump hook on
 * first need, takes events off the front and runs the installed mouse handler or keyboard vector
 * synchronously for each, updating the device state just before the call. The query functions read
 * that same state, so a handler sees the values belonging to its own event. Queue and devices are
 * plain file-level variables with no lock, so calls must not overlap between threads.
 */
#include "platform/input.h"

#include "platform/pump.h"
#include "platform/settings.h"

#include <cstring>
#include <deque>

namespace platform {
namespace {

// key_byte uses only a, the raw byte. move has dx in a and dy in b. button has the button index in
// a and 1 for down or 0 for up in b.
struct Event {
    enum Kind : u8 { key_byte, move, button } kind;
    int a, b;
};

struct Mouse {
    bool present = true;
    // Set once the MOUSE setting has been looked up or the presence was put there by hand, so the
    // setting cannot overwrite it later.
    bool present_read = false;
    u16 buttons = 0;
    u16 mask = 0;
    MouseHandler handler = nullptr;
    int x = 320, y = 100;             // the driver's cursor
    int y_half = 0;                   // vertical mickeys below one cursor step
    // These two run on through mouse_reset and wrap, so a handler works with differences between
    // calls; count_x and count_y start again at each reading.
    u16 mickeys_x = 0, mickeys_y = 0; // running counters
    int count_x = 0, count_y = 0;     // since the last function 0Bh
};

struct Keyboard {
    KeyboardVector vector = nullptr; // null: the BIOS handler
    u8 data = 0;
    u32 acknowledged = 0;
    // BIOS state
    bool extended = false; // last byte was 0xE0
    bool lshift = false, rshift = false, lctrl = false, rctrl = false, lalt = false, ralt = false;
    // A ring: head is the oldest key and the next free place is (head + count) % 16. Each word
    // holds the scan code high and the character low.
    u16 buffer[16] = {};
    int head = 0, count = 0;
};

std::deque<Event> queue;
Mouse mouse;
Keyboard keyboard;
int input_hook_handle = 0;
// True while input_deliver is running its loop, so that a nested call can tell.
bool delivering = false;

void deliver_hook(void*) {
    input_deliver();
}

// Handle 0 stands for not registered. Both push and the functions that install handlers come
// through here, so the hook exists whichever is used first, and is added once.
void input_ensure_hook() {
    if (input_hook_handle == 0) input_hook_handle = pump_add_hook(deliver_hook, nullptr);
}

void push(Event e) {
    input_ensure_hook();
    // A host that floods the queue while nothing pumps loses its oldest events.
    if (queue.size() >= 4096) queue.pop_front();
    queue.push_back(e);
}

// Reads the setting on first use instead of at static initialisation. Code that depends on the
// presence flag has to come through here rather than touch the variable directly.
Mouse& the_mouse() {
    if (!mouse.present_read) {
        mouse.present_read = true;
        mouse.present = setting_number("MOUSE", 1) != 0;
    }
    return mouse;
}

// The handler is given only those event bits that its mask selects. The mickey counters are handed
// over as signed words, so a count of 40000 arrives as -25536; differences taken in 16 bits still
// come out right.
void call_mouse(u16 events) {
    Mouse& m = the_mouse();
    if (!m.handler || !(m.mask & events)) return;
    m.handler(static_cast<u16>(events & m.mask), m.buttons, static_cast<s16>(m.x), static_cast<s16>(m.y),
              static_cast<s16>(m.mickeys_x), static_cast<s16>(m.mickeys_y));
}

void deliver_move(int dx, int dy) {
    Mouse& m = the_mouse();
    if (!m.present || (dx == 0 && dy == 0)) return;
    m.mickeys_x = static_cast<u16>(m.mickeys_x + dx);
    m.mickeys_y = static_cast<u16>(m.mickeys_y + dy);
    m.count_x += dx;
    m.count_y += dy;
    m.x += dx; // 8 mickeys per 8 cursor steps across, 16 per 8 down
    // Two vertical mickeys make one cursor step and the odd one is carried over. With y_half 0, dy
    // 3 moves y by 1 and leaves 1; a following dy 1 makes 2 and moves y once more. Division
    // truncates toward zero, so upward motion carries -1 in the same way.
    m.y_half += dy;
    m.y += m.y_half / 2;
    m.y_half %= 2;
    // Only the cursor stops at the edges. The mickey counters above have already taken the full
    // motion, so a handler still sees movement when the cursor is pinned.
    if (m.x < 0) m.x = 0;
    if (m.x > 639) m.x = 639;
    if (m.y < 0) m.y = 0;
    if (m.y > 199) m.y = 199;
    call_mouse(kMouseMoved);
}

void deliver_button(int button, bool down) {
    Mouse& m = the_mouse();
    if (!m.present || button < 0 || button > 2) return;
    const u16 bit = static_cast<u16>(1u << button);
    // A repeated press or release changes nothing and is dropped, so the handler sees real changes
    // of state only.
    if (((m.buttons & bit) != 0) == down) return;
    if (down)
        m.buttons |= bit;
    else
        m.buttons &= static_cast<u16>(~bit);
    static constexpr u16 kPress[3] = {kMouseLeftPressed, kMouseRightPressed, kMouseMiddlePressed};
    static constexpr u16 kRelease[3] = {kMouseLeftReleased, kMouseRightReleased, kMouseMiddleReleased};
    call_mouse(down ? kPress[button] : kRelease[button]);
}

void deliver_key_byte(u8 b) {
    // The byte must be in the data port before the vector runs, because the handler fetches it
    // from there and gets no argument.
    keyboard.data = b;
    KeyboardVector v = keyboard.vector ? keyboard.vector : keyboard_bios_handler;
    v();
}

// The BIOS's characters for the plain keys 0x02..0x39 (US layout), without and with shift.
constexpr char kPlain[] = "\0\0"
                          "1234567890-=\b\t"
                          "qwertyuiop[]\r\0"
                          "asdfghjkl;'`\0\\"
                          "zxcvbnm,./\0*\0 ";
constexpr char kShifted[] = "\0\0"
                            "!@#$%^&*()_+\b\t"
                            "QWERTYUIOP{}\r\0"
                            "ASDFGHJKL:\"~\0|"
                            "ZXCVBNM<>?\0*\0 ";
// The tables are indexed by scan code, 0x00 to 0x39, and the extra 1 is the terminator. A missing
// or doubled character would shift every later key, which this catches when the length changes.
// The pieces of kPlain also keep \0 apart from a following digit, which would otherwise join the
// octal escape.
static_assert(sizeof kPlain == 0x3A + 1 && sizeof kShifted == 0x3A + 1);

struct KeyName {
    u16 code;
    const char* name;
};
// Both lookups scan from the top and take the first match, so codes and names should stay unique.
// High byte 0xE0 marks an extended key.
constexpr KeyName kKeyNames[] = {
    {0x01, "esc"},        {0x02, "1"},          {0x03, "2"},
    {0x04, "3"},          {0x05, "4"},          {0x06, "5"},
    {0x07, "6"},          {0x08, "7"},          {0x09, "8"},
    {0x0A, "9"},          {0x0B, "0"},          {0x0C, "minus"},
    {0x0D, "equals"},     {0x0E, "backspace"},  {0x0F, "tab"},
    {0x10, "q"},          {0x11, "w"},          {0x12, "e"},
    {0x13, "r"},          {0x14, "t"},          {0x15, "y"},
    {0x16, "u"},          {0x17, "i"},          {0x18, "o"},
    {0x19, "p"},          {0x1A, "lbracket"},   {0x1B, "rbracket"},
    {0x1C, "enter"},      {0x1D, "lctrl"},      {0x1E, "a"},
    {0x1F, "s"},          {0x20, "d"},          {0x21, "f"},
    {0x22, "g"},          {0x23, "h"},          {0x24, "j"},
    {0x25, "k"},          {0x26, "l"},          {0x27, "semicolon"},
    {0x28, "apostrophe"}, {0x29, "grave"},      {0x2A, "lshift"},
    {0x2B, "backslash"},  {0x2C, "z"},          {0x2D, "x"},
    {0x2E, "c"},          {0x2F, "v"},          {0x30, "b"},
    {0x31, "n"},          {0x32, "m"},          {0x33, "comma"},
    {0x34, "period"},     {0x35, "slash"},      {0x36, "rshift"},
    {0x37, "kpmultiply"}, {0x38, "lalt"},       {0x39, "space"},
    {0x3A, "capslock"},   {0x3B, "f1"},         {0x3C, "f2"},
    {0x3D, "f3"},         {0x3E, "f4"},         {0x3F, "f5"},
    {0x40, "f6"},         {0x41, "f7"},         {0x42, "f8"},
    {0x43, "f9"},         {0x44, "f10"},        {0x45, "numlock"},
    {0x46, "scrolllock"}, {0x47, "kp7"},        {0x48, "kp8"},
    {0x49, "kp9"},        {0x4A, "kpminus"},    {0x4B, "kp4"},
    {0x4C, "kp5"},        {0x4D, "kp6"},        {0x4E, "kpplus"},
    {0x4F, "kp1"},        {0x50, "kp2"},        {0x51, "kp3"},
    {0x52, "kp0"},        {0x53, "kpperiod"},   {0x56, "nonusbackslash"},
    {0x57, "f11"},        {0x58, "f12"},        {0xE01C, "kpenter"},
    {0xE01D, "rctrl"},    {0xE035, "kpdivide"}, {0xE037, "printscreen"},
    {0xE038, "ralt"},     {0xE047, "home"},     {0xE048, "up"},
    {0xE049, "pageup"},   {0xE04B, "left"},     {0xE04D, "right"},
    {0xE04F, "end"},      {0xE050, "down"},     {0xE051, "pagedown"},
    {0xE052, "insert"},   {0xE053, "delete"},   {0xE05B, "lwin"},
    {0xE05C, "rwin"},     {0xE05D, "menu"},     {0xE11D, "pause"},
};

} // namespace

// ---- Mouse driver --------------------------------------------------------------------

void mouse_set_present(bool present) {
    // Going through the_mouse first uses up the lazy reading of the setting, which would otherwise
    // undo this assignment at the next access.
    the_mouse().present = present;
    if (!present) {
        mouse.handler = nullptr;
        mouse.mask = 0;
    }
}

bool mouse_present() {
    return the_mouse().present;
}

u16 mouse_reset(u16* buttons) {
    Mouse& m = the_mouse();
    if (!m.present) {
        if (buttons) *buttons = 0;
        return 0;
    }
    // The held buttons and the running mickey counters are left alone; handler, cursor, half step
    // and the counts since the last reading start afresh.
    m.handler = nullptr;
    m.mask = 0;
    m.x = 320;
    m.y = 100;
    m.y_half = 0;
    m.count_x = m.count_y = 0;
    if (buttons) *buttons = 3;
    return 0xFFFF;
}

void mouse_set_handler(u16 mask, MouseHandler handler) {
    Mouse& m = the_mouse();
    if (!m.present) return;
    input_ensure_hook();
    // Mask and handler are cleared together: if either is zero, both become zero.
    m.mask = handler ? mask : 0;
    m.handler = mask ? handler : nullptr;
}

u16 mouse_get_state(s16* x, s16* y) {
    Mouse& m = the_mouse();
    if (x) *x = static_cast<s16>(m.x);
    if (y) *y = static_cast<s16>(m.y);
    return m.buttons;
}

void mouse_motion_counts(s16* dx, s16* dy) {
    Mouse& m = the_mouse();
    if (dx) *dx = static_cast<s16>(m.count_x);
    if (dy) *dy = static_cast<s16>(m.count_y);
    // Both axes start again, even one whose pointer was null and whose count was therefore not
    // handed out.
    m.count_x = m.count_y = 0;
}

// ---- Keyboard --------------------------------------------------------------------------

KeyboardVector keyboard_get_vector() {
    return keyboard.vector ? keyboard.vector : keyboard_bios_handler;
}

void keyboard_set_vector(KeyboardVector handler) {
    input_ensure_hook();
    // The BIOS handler is stored as null, so a caller can save the result of keyboard_get_vector
    // and set it again later, whichever handler it was.
    keyboard.vector = handler == keyboard_bios_handler ? nullptr : handler;
}

u8 keyboard_read_data() {
    return keyboard.data;
}
void keyboard_acknowledge() {
    ++keyboard.acknowledged;
}
// Nothing has to be released here: the next byte is delivered after the vector has returned.
void keyboard_end_of_interrupt() {}
u32 keyboard_acknowledge_count() {
    return keyboard.acknowledged;
}

void keyboard_bios_handler() {
    Keyboard& k = keyboard;
    const u8 b = k.data;
    keyboard_acknowledge();
    if (b == 0xE0 || b == 0xE1) {
        // The 0xE0 prefix holds for exactly one following byte, while 0xE1 clears it, so the bytes
        // after 0xE1 are taken as plain codes.
        k.extended = b == 0xE0;
        keyboard_end_of_interrupt();
        return;
    }
    const bool extended = k.extended;
    k.extended = false;
    // The top bit marks a release: 0x1E is a press and 0x9E the release of the same key.
    const bool down = b < 0x80;
    const u8 code = b & 0x7F;
    switch (code) {
        case 0x2A:
            if (!extended) k.lshift = down; // the extra shifts around extended keys change nothing
            break;
        case 0x36: k.rshift = down; break;
        case 0x1D: (extended ? k.rctrl : k.lctrl) = down; break;
        case 0x38: (extended ? k.ralt : k.lalt) = down; break;
        default:
            // With 16 keys waiting a new one is lost and the older ones stay. Releases are not
            // stored.
            if (down && k.count < 16) {
                char c = 0;
                if (extended)
                    c = static_cast<char>(0xE0);
                else if (code < sizeof kPlain - 1)
                    c = (k.lshift || k.rshift) ? kShifted[code] : kPlain[code];
                // Shift and 0x1E give 0x1E41, and the extended up key gives 0x48E0. The cast to u8
                // matters: a negative char such as 0xE0 would otherwise fill the scan-code byte
                // with ones.
                k.buffer[(k.head + k.count) % 16] = static_cast<u16>((code << 8) | static_cast<u8>(c));
                ++k.count;
            }
            break;
    }
    keyboard_end_of_interrupt();
}

u16 keyboard_bios_shift_state() {
    const Keyboard& k = keyboard;
    u16 s = 0;
    if (k.rshift) s |= 0x0001;
    if (k.lshift) s |= 0x0002;
    if (k.lctrl || k.rctrl) s |= 0x0004;
    if (k.lalt || k.ralt) s |= 0x0008;
    if (k.lctrl) s |= 0x0100;
    if (k.lalt) s |= 0x0200;
    if (k.rctrl) s |= 0x0400;
    if (k.ralt) s |= 0x0800;
    return s;
}

bool keyboard_bios_key_waiting() {
    return keyboard.count > 0;
}

u16 keyboard_bios_read_key() {
    Keyboard& k = keyboard;
    // Returns at once instead of waiting for a key; keyboard_bios_key_waiting tells beforehand
    // whether one is there.
    if (k.count == 0) return 0;
    const u16 key = k.buffer[k.head];
    k.head = (k.head + 1) % 16;
    --k.count;
    return key;
}

// ---- Host side -------------------------------------------------------------------------

void input_host_key(u16 code, bool down) {
    if (code == 0xE11D) {
        if (!down) return;
        static constexpr u8 kPause[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        input_host_key_bytes(kPause, 6);
        return;
    }
    if (code == 0xE037) { // print screen sends an extra shift around it
        static constexpr u8 kDown[] = {0xE0, 0x2A, 0xE0, 0x37};
        static constexpr u8 kUp[] = {0xE0, 0xB7, 0xE0, 0xAA};
        input_host_key_bytes(down ? kDown : kUp, 4);
        return;
    }
    const u8 make = static_cast<u8>(code & 0x7F);
    if (make == 0) return;
    // The prefix goes in as an event of its own, ahead of the code: 0xE048 pressed queues 0xE0,
    // 0x48 and released 0xE0, 0xC8. Pause has high byte 0xE1 and would be turned away here, hence
    // its branch above.
    if ((code & 0xFF00) == 0xE000)
        push({Event::key_byte, 0xE0, 0});
    else if (code & 0xFF80)
        return; // not a set-1 code
    push({Event::key_byte, down ? make : make | 0x80, 0});
}

void input_host_key_bytes(const u8* bytes, int count) {
    for (int i = 0; i < count; ++i) push({Event::key_byte, bytes[i], 0});
}

void input_host_mouse_move(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // Keep one event's motion within what the 16-bit counters can tell apart.
    if (dx > 16000) dx = 16000;
    if (dx < -16000) dx = -16000;
    if (dy > 16000) dy = 16000;
    if (dy < -16000) dy = -16000;
    push({Event::move, dx, dy});
}

void input_host_mouse_button(int button, bool down) {
    if (button < 0 || button > 2) return;
    push({Event::button, button, down ? 1 : 0});
}

void input_deliver() {
    // A handler that pumps while it waits gets back here through the hook. Returning leaves the
    // rest to the outer loop, so events never overtake the one in progress.
    if (delivering) return;
    delivering = true;
    while (!queue.empty()) {
        // Copied and removed before the call, since the handler may queue more events or clear the
        // queue.
        const Event e = queue.front();
        queue.pop_front();
        switch (e.kind) {
            case Event::key_byte: deliver_key_byte(static_cast<u8>(e.a)); break;
            case Event::move: deliver_move(e.a, e.b); break;
            case Event::button: deliver_button(e.a, e.b != 0); break;
        }
    }
    delivering = false;
}

void input_reset() {
    queue.clear();
    // The presence survives the reset and counts as already read, so the setting is not consulted
    // again. The pump hook stays registered too, because its handle is not touched.
    const bool present = the_mouse().present;
    mouse = Mouse{};
    mouse.present_read = true;
    mouse.present = present;
    keyboard = Keyboard{};
}

u16 key_code_from_name(const char* name) {
    if (!name) return 0;
    for (const KeyName& k : kKeyNames)
        if (std::strcmp(k.name, name) == 0) return k.code;
    return 0;
}

const char* key_name(u16 code) {
    for (const KeyName& k : kKeyNames)
        if (k.code == code) return k.name;
    return nullptr;
}

} // namespace platform
