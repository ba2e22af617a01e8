/*
 * Emulates the display hardware of a DOS PC: BIOS and VESA modes, a movable window on linear video
 * memory, the palette DAC and the retrace status. Everything works on one Device, set up from the
 * settings at first use. The program draws into the window buffer, which is copied back to video
 * memory when the window moves or a frame is taken. video_frame then hands the backend pointers to
 * that memory and the palette. State changes raise a counter, but drawing in the window cannot, so
 * video_present raises it too. Retrace timing comes from the platform clock, real or virtual.
 */
#include "platform/video.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/settings.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {
namespace {

// One byte a pixel, so width times height is also the memory a mode needs.
struct ModeRow {
    u16 number;
    u16 width;
    u16 height;
};

// The 8-bit modes the VESA BIOS reports, in its order.
constexpr ModeRow kVesaModes[] = {
    {0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}, {0x107, 1280, 1024},
};

constexpr u64 kFrameMicros = 1000000 / 60; // for the phase below the exact rate is used
// The retrace takes the first 1000 us of each frame.
constexpr u64 kRetraceMicros = 1000;

struct Device {
    bool configured = false;
    VideoConfig config;
    std::vector<u8> memory;      // linear video memory
    // A copy, not a view: what is drawn here reaches memory only through flush_window.
    u8 window[kVideoWindowSize]; // the window at 0xA0000
    u32 window_offset = 0;       // where in video memory the window shows
    // Setting a VESA mode from 0x100 on leaves this at the last BIOS mode.
    u8 bios_mode = 3;
    u16 mode = 3;              // BIOS mode below 0x100, VESA mode from 0x100 on
    int width = 0, height = 0; // graphics modes only
    bool graphics = false;
    u8 dac[768] = {};
    u8 mask = 0xFF;
    u8 read_index = 0, read_component = 0;
    u8 write_index = 0, write_component = 0;
    // Holds a colour until its third component arrives, so dac never has a half-written one.
    u8 pending[3] = {};
    u32 colours_written = 0;
    u32 changes = 0;
};

Device& video_device() {
    static Device d;
    if (!d.configured) {
        // Set before video_configure is called, because that calls video_device again and would
        // otherwise recurse without end.
        d.configured = true;
        VideoConfig c;
        c.vesa = setting_number("VESA", 1) != 0;
        c.offer_640x400 = setting_number("VESA_640X400", 1) != 0;
        c.granularity_kb = static_cast<u16>(setting_number("VESA_GRAN", 64));
        c.memory_kb = static_cast<u32>(setting_number("VIDEO_MEMORY", 2048));
        video_configure(c);
    }
    return d;
}

// A mode must fit in video memory: 1280x1024 needs 1310720 bytes, so it is offered with 2048 KB
// but not with 1024.
bool offered(const Device& d, const ModeRow& row) {
    if (!d.config.vesa) return false;
    if (row.number == 0x100 && !d.config.offer_640x400) return false;
    return static_cast<u64>(row.width) * row.height <= d.memory.size();
}

// Looks at the low nine bits only, so flags such as 0x8000 may be left in the number.
const ModeRow* find_vesa_mode(const Device& d, u16 number) {
    for (const ModeRow& row : kVesaModes)
        if (row.number == (number & 0x1FF) && offered(d, row)) return &row;
    return nullptr;
}

// Puts the window's bytes back into video memory (the part of it that lies there).
void flush_window(Device& d) {
    const u64 size = d.memory.size();
    // The window may lie wholly or partly past the end of memory; bytes out there are not kept.
    if (d.window_offset >= size) return;
    const u64 n = std::min<u64>(kVideoWindowSize, size - d.window_offset);
    std::memcpy(d.memory.data() + d.window_offset, d.window, n);
}

void load_window(Device& d) {
    const u64 size = d.memory.size();
    // Any part of the window beyond video memory reads as 0.
    std::memset(d.window, 0, sizeof d.window);
    if (d.window_offset >= size) return;
    const u64 n = std::min<u64>(kVideoWindowSize, size - d.window_offset);
    std::memcpy(d.window, d.memory.data() + d.window_offset, n);
}

// The window is cleared as well, or the next flush would put old pixels back.
void clear_memory(Device& d) {
    std::fill(d.memory.begin(), d.memory.end(), u8{0});
    d.window_offset = 0;
    std::memset(d.window, 0, sizeof d.window);
}

// Low byte first, as the PC expects, whatever the host's byte order.
void put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void put32(u8* p, u32 v) {
    put16(p, static_cast<u16>(v));
    put16(p + 2, static_cast<u16>(v >> 16));
}

// A power of two from 1 to 64. 48 & 47 is 32, so 48 is refused; 32 & 31 is 0, so 32 passes.
bool valid_granularity(u16 g) {
    return g != 0 && g <= 64 && (g & (g - 1)) == 0;
}

} // namespace

// Values out of range are corrected, not refused. Everything goes back to text mode 3 with memory
// and palette cleared, and pixel pointers from an earlier video_frame may no longer hold.
void video_configure(const VideoConfig& config) {
    Device& d = video_device();
    d.config = config;
    if (!valid_granularity(d.config.granularity_kb)) d.config.granularity_kb = 64;
    if (d.config.memory_kb < 256) d.config.memory_kb = 256;
    if (d.config.memory_kb > 16384) d.config.memory_kb = 16384;
    d.memory.assign(static_cast<size_t>(d.config.memory_kb) * 1024, 0);
    d.window_offset = 0;
    std::memset(d.window, 0, sizeof d.window);
    d.bios_mode = 3;
    d.mode = 3;
    d.graphics = false;
    d.width = d.height = 0;
    std::memset(d.dac, 0, sizeof d.dac);
    d.mask = 0xFF;
    d.read_index = d.read_component = d.write_index = d.write_component = 0;
    d.colours_written = 0;
    ++d.changes;
}

VideoConfig video_config() {
    return video_device().config;
}

u8 video_bios_get_mode() {
    return video_device().bios_mode;
}

void video_bios_set_mode(u8 mode) {
    Device& d = video_device();
    backend_start();
    const u8 m = mode & 0x7F; // bit 7: keep video memory
    if (!(mode & 0x80)) clear_memory(d);
    d.window_offset = 0;
    load_window(d);
    d.bios_mode = m;
    d.mode = m;
    // Mode 0x13 is the one BIOS mode with pixels; any other number counts as text.
    d.graphics = m == 0x13;
    d.width = d.graphics ? 320 : 0;
    d.height = d.graphics ? 200 : 0;
    ++d.changes;
}

u16 video_vesa_controller_info(u8* block) {
    Device& d = video_device();
    // The low byte is not 0x4F, which tells a VESA caller that the function is not supported.
    if (!d.config.vesa) return 0x4F00;
    std::memset(block, 0, 256);
    std::memcpy(block, "VESA", 4);
    put16(block + 4, 0x0102);
    put32(block + 6, 0); // OEM string: none
    put32(block + 10, 0);
    put32(block + 14, kVesaModeListOffset); // the list inside this block
    // Memory in 64 KB blocks: 2048 KB gives 32.
    put16(block + 18, static_cast<u16>(d.memory.size() / 65536));
    u8* list = block + kVesaModeListOffset;
    for (const ModeRow& row : kVesaModes) {
        // Uses the same test as mode setting, so each mode listed can be set.
        if (!offered(d, row)) continue;
        put16(list, row.number);
        list += 2;
    }
    put16(list, 0xFFFF);
    return kVesaOk;
}

u16 video_vesa_mode_info(u16 mode, u8* block) {
    Device& d = video_device();
    if (!d.config.vesa) return 0x4F01;
    const ModeRow* row = find_vesa_mode(d, mode);
    // Low byte 0x4F with high byte 1: the function exists but the call failed.
    if (!row) return 0x014F;
    std::memset(block, 0, 256);
    put16(block + 0, 0x001B); // supported, BIOS output, colour, graphics
    block[2] = 0x07;          // window A: relocatable, readable, writable
    block[3] = 0x00;          // window B: none of its own
    put16(block + 4, d.config.granularity_kb);
    put16(block + 6, 64);
    put16(block + 8, 0xA000);
    put16(block + 10, 0xA000);
    // Bytes per line, equal to the width at one byte a pixel.
    put16(block + 16, row->width);
    put16(block + 18, row->width);
    put16(block + 20, row->height);
    block[22] = 8;  // character cell width
    block[23] = 16; // character cell height
    block[24] = 1;  // planes
    block[25] = 8;  // bits per pixel
    block[26] = 1;  // banks
    block[27] = 4;  // packed pixel
    return kVesaOk;
}

u16 video_vesa_set_mode(u16 mode) {
    Device& d = video_device();
    if (!d.config.vesa) return 0x4F02;
    const u16 number = mode & 0x1FF;
    if (number < 0x100) {
        // The keep-memory flag moves from bit 15 to bit 7: 0x8013 becomes 0x93.
        video_bios_set_mode(static_cast<u8>(number | ((mode & 0x8000) ? 0x80 : 0)));
        return kVesaOk;
    }
    const ModeRow* row = find_vesa_mode(d, number);
    if (!row) return 0x014F;
    backend_start();
    if (!(mode & 0x8000)) clear_memory(d);
    d.window_offset = 0;
    load_window(d);
    d.mode = number;
    d.graphics = true;
    d.width = row->width;
    d.height = row->height;
    ++d.changes;
    return kVesaOk;
}

u16 video_vesa_set_window(u8 window, u16 position) {
    Device& d = video_device();
    if (!d.config.vesa) return 0x4F05;
    if (window > 1) return 0x014F;
    // Window B is accepted without effect, as the mode information offers window A only.
    if (window == 1) return kVesaOk;
    // Positions count in granularity units: position 3 at 64 KB is offset 196608.
    const u32 offset = static_cast<u32>(position) * d.config.granularity_kb * 1024u;
    if (offset == d.window_offset) return kVesaOk;
    // Must come before the offset changes, or the drawn bytes would land at the new place.
    flush_window(d);
    d.window_offset = offset;
    load_window(d);
    ++d.changes;
    return kVesaOk;
}

// The address never changes, so callers may keep it across modes and window moves.
u8* video_window() {
    return video_device().window;
}

void video_dac_mask(u8 mask) {
    Device& d = video_device();
    d.mask = mask;
    ++d.changes;
}

void video_dac_read_index(u8 index) {
    Device& d = video_device();
    d.read_index = index;
    d.read_component = 0;
}

// Also drops a colour begun but not finished.
void video_dac_write_index(u8 index) {
    Device& d = video_device();
    d.write_index = index;
    d.write_component = 0;
}

void video_dac_write_data(u8 value) {
    Device& d = video_device();
    // DAC components have six bits, 0 to 63.
    d.pending[d.write_component++] = value & 0x3F;
    if (d.write_component == 3) {
        std::memcpy(d.dac + d.write_index * 3, d.pending, 3);
        d.write_component = 0;
        ++d.write_index; // wraps at 256
        ++d.colours_written;
        ++d.changes;
    }
}

// Has its own index, so reading does not disturb a write in progress.
u8 video_dac_read_data() {
    Device& d = video_device();
    const u8 v = d.dac[d.read_index * 3 + d.read_component];
    if (++d.read_component == 3) {
        d.read_component = 0;
        ++d.read_index;
    }
    return v;
}

u32 video_dac_colours_written() {
    return video_device().colours_written;
}

namespace {
// Where in the frame the clock stands, in millionths of a frame.
u64 frame_phase() {
    // Multiplied before the remainder is taken, so 60 Hz stays exact: 25000 us gives 500000,
    // halfway through the second frame.
    return (clock_micros() * 60) % 1000000;
}
} // namespace

u8 video_input_status() {
    // Bit 3 reports the retrace and bit 0 that the display is off.
    return frame_phase() < kRetraceMicros * 60 ? 0x09 : 0x00;
}

void video_wait_retrace() {
    // A retrace that a wait has already returned in does not count again: every wait
    // returns in a retrace of its own, so that a fade shows one step a frame however fast
    // the colours are written.
    static u64 last_frame = ~u64{0};
    for (;;) {
        const u64 frame = clock_micros() * 60 / 1000000;
        if ((video_input_status() & 0x08) && frame != last_frame) {
            last_frame = frame;
            return;
        }
        // Rounded up so the wait does not end just short of the retrace: phase 500000 gives 8334
        // us, where 8333 would fall 20 millionths short.
        const u64 wait = (1000000 - frame_phase() + 59) / 60; // to the next retrace
        if (clock_is_virtual()) {
            clock_advance_micros(wait);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(wait < kFrameMicros ? wait : kFrameMicros));
        }
        pump_interrupts();
    }
}

// The window is flushed first so the frame has the latest drawing. Pixels and palette point at
// live memory, not copies; text modes give 640x400 with null pixels.
VideoFrame video_frame() {
    Device& d = video_device();
    flush_window(d);
    VideoFrame f{};
    f.graphics = d.graphics;
    f.width = d.graphics ? d.width : 640;
    f.height = d.graphics ? d.height : 400;
    f.pitch = d.graphics ? d.width : 0;
    f.pixels = d.graphics ? d.memory.data() : nullptr;
    f.dac = d.dac;
    f.mask = d.mask;
    f.mode = d.mode;
    return f;
}

void video_present() {
    ++video_device().changes;
    backend_present(true);
}

u32 video_change_count() {
    return video_device().changes;
}

} // namespace platform
