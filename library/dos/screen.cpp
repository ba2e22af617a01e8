/*
 * Sets VGA and VESA screen modes and copies a work screen in ordinary memory to the 64 KB window
 * on video memory. ZtScreenSetupAnyMode has the modes probed if that is still to be done, switches
 * the card and fills ztDisplay, from which the drawing and swap calls take their sizes and
 * pointers. In a VESA mode a screen offset is split into a page, selected by ZtVesaSetPage, and a
 * place in the window; in a VGA mode offsets beyond the window are dropped. Swaps do their copying
 * between ZtMousePlace and ZtMouseRemove, then present the result.
 */
#include "library/dos/screen.h"

#include "library/dos/mouse.h"
#include "library/general/palette.h"
#include "library/general/text.h"
#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ScreenModeInfo row(u16 width, u16 height, u16 bits, u32 number, const char* name) {
    // The 24 bytes are padded with spaces, and no ending zero is written behind them.
    ScreenModeInfo r{width, height, bits, 0, number, {}};
    int i = 0;
    for (; name[i] != '\0' && i < 24; ++i) r.name[i] = name[i];
    for (; i < 24; ++i) r.name[i] = ' ';
    return r;
}

u8 own_vesa_buffer[256];

// A block set in ztVesaData replaces the built-in one and must hold at least 256 bytes, since
// ZtVesaGetInfo clears that many.
u8* vesa_buffer() {
    return ztVesaData ? ztVesaData : own_vesa_buffer;
}

u16 get16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

bool is_vesa() {
    return ztDisplay.vesa_mode != 0;
}

} // namespace

// Indexed by ZkScreenMode, so the order of the rows must match that type. A number of 0x100 or
// more is set through the VESA BIOS, 0x13 through the ordinary one; rows numbered 0 are not marked
// available by the probe. The closing row's width of 0 ends the probe.
ScreenModeInfo ztScreenModeInfo[kZtScreenModes] = {
    row(0, 0, 0, 0, "MODE_INVALID"),
    row(320, 200, 8, 0x13, "MODE_320_200_8"),
    row(320, 200, 16, 0, "MODE_320_200_16"),
    row(320, 200, 24, 0, "MODE_320_200_24"),
    row(320, 240, 8, 0, "MODE_320_240_8"),
    row(320, 240, 16, 0, "MODE_320_240_16"),
    row(320, 240, 24, 0, "MODE_320_240_24"),
    row(512, 384, 8, 0, "MODE_512_384_8"),
    row(512, 384, 16, 0, "MODE_512_384_16"),
    row(512, 384, 24, 0, "MODE_512_384_24"),
    row(640, 400, 8, 0x100, "MODE_640_400_8"),
    row(640, 400, 16, 0, "MODE_640_400_16"),
    row(640, 400, 24, 0, "MODE_640_400_24"),
    row(640, 480, 8, 0x101, "MODE_640_480_8"),
    row(640, 480, 16, 0, "MODE_640_480_16"),
    row(640, 480, 24, 0, "MODE_640_480_24"),
    row(800, 600, 8, 0x103, "MODE_800_600_8"),
    row(800, 600, 16, 0, "MODE_800_600_16"),
    row(800, 600, 24, 0, "MODE_800_600_24"),
    row(1024, 768, 8, 0x105, "MODE_1024_768_8"),
    row(1024, 768, 16, 0, "MODE_1024_768_16"),
    row(1024, 768, 24, 0, "MODE_1024_768_24"),
    row(1280, 1024, 8, 0x107, "MODE_1280_1024_8"),
    row(1280, 1024, 16, 0, "MODE_1280_1024_16"),
    row(1280, 1024, 24, 0, "MODE_1280_1024_24"),
    row(1600, 1200, 8, 0, "MODE_1600_1200_8"),
    row(1600, 1200, 16, 0, "MODE_1600_1200_16"),
    row(1600, 1200, 24, 0, "MODE_1600_1200_24"),
    row(0, 0, 0, 0, "MODE_INVALID"),
};

u32 _ztScreenInitialised = 0;
u32 _ztScreenModeSetUp = 0;
u32 _ztScreenModesProbed = 0;
u32 _ztScreenDoubleBuffering = 0;
u32 _ztScreenWScreenInVideo = 0;
u32 _ztScreenDirectAccessActive = 0;

u8* ztVesaData = nullptr;
u16 ztVesaBytesPerLine = 0;
u16 ztVesaHRes = 0;
u16 ztVesaVRes = 0;
u16 ztVesaGran = 64;
// The page the window shows now. It must follow each mode set and window move, because
// ZtVesaSetPage skips the BIOS when the page matches.
u16 ztVesaPage = 0;

// ---- VESA BIOS -------------------------------------------------------------------------

int ZtVesaGetInfo() {
    u8* block = vesa_buffer();
    std::memset(block, 0, 256); // a missing BIOS leaves no old signature behind
    platform::video_vesa_controller_info(block);
    return std::memcmp(block, "VESA", 4) == 0 ? 1 : -1;
}

int ZtVesaIsModeAvailable(u16 mode_number) {
    const u8* block = vesa_buffer();
    if (std::memcmp(block, "VESA", 4) != 0) return 0;
    // The list pointer (segment:offset at 14). A list outside the block cannot be read
    // here; one inside it is read no further than the block's end.
    const u16 offset = get16(block + 14);
    const u16 segment = get16(block + 16);
    if (segment != 0) return 0;
    // Two bytes are read at a time, so the last entry that can be read is at 254. The value 0xFFFF
    // ends the list.
    for (u32 at = offset; at + 2 <= 256; at += 2) {
        const u16 m = get16(block + at);
        if (m == 0xFFFF) break;
        if (m == mode_number) return 1;
    }
    return 0;
}

int ZtVesaGetGran(u16 mode_number) {
    u8* block = vesa_buffer();
    // Uses the same buffer as the controller block that ZtVesaIsModeAvailable reads, so
    // ZtVesaGetInfo has to run again before further modes are asked about. The answers already
    // stored in the mode table are not affected.
    platform::video_vesa_mode_info(mode_number, block);
    ztVesaGran = get16(block + 4);
    if (ztVesaGran == 0 || ztVesaGran > 64) ztVesaGran = 64; // a page must be a whole number of steps
    ztVesaBytesPerLine = get16(block + 16);
    ztVesaHRes = get16(block + 18);
    ztVesaVRes = get16(block + 20);
    return 1;
}

int ZtVesaSetMode(u16 mode_number) {
    platform::video_vesa_set_mode(mode_number);
    ztVesaPage = 0; // a mode set puts the window at the start of video memory
    ZtVesaGetGran(mode_number);
    return 1;
}

int ZtVesaSetPage(u16 page) {
    if (page == ztVesaPage) return 1;
    // The window moves in steps of ztVesaGran KB: page 2 at a step of 4 KB is position 2 * 64 / 4
    // = 32.
    const u16 position = static_cast<u16>(static_cast<u32>(page) * 64u / ztVesaGran);
    platform::video_vesa_set_window(0, position);
    // Both windows move together, since a card may read through one and write through the other.
    platform::video_vesa_set_window(1, position);
    ztVesaPage = page;
    return 1;
}

// ---- Modes -----------------------------------------------------------------------------

int ZtScreenFindVideoModes() {
    ZtVesaGetInfo();
    for (int i = 1; i < kZtScreenModes && ztScreenModeInfo[i].width != 0; ++i) {
        ScreenModeInfo& r = ztScreenModeInfo[i];
        if (r.mode_number >= 0x100)
            r.available = static_cast<u32>(ZtVesaIsModeAvailable(static_cast<u16>(r.mode_number)));
    }
    ztScreenModeInfo[MODE_320_200_8].available = 1;
    _ztScreenModesProbed = 1;
    return 1;
}

int ZtScreenIsModeAvailable(ZkScreenMode mode) {
    if (!_ztScreenModesProbed) ZtScreenFindVideoModes();
    if (mode >= kZtScreenModes) return 0;
    return ztScreenModeInfo[mode].available ? 1 : 0;
}

int ZtScreenSetupAnyMode(ZkScreenMode mode, s32 work_width, s32 work_height, const u8* palette) {
    if (ZtScreenIsModeAvailable(mode) != 1) return -1;
    const ScreenModeInfo& r = ztScreenModeInfo[mode];
    // The pointer is lifted while the old mode and its line width still hold. The caller has to
    // run ZtMouseSetup again to get a pointer in the new mode.
    ZtMouseSuspend();
    // Stored only while none is kept, so a later mode change does not replace the mode
    // ZtScreenReset goes back to.
    if (ztDisplay.old_video_mode == 0) ztDisplay.old_video_mode = platform::video_bios_get_mode();
    if (r.mode_number >= 0x100) {
        ztDisplay.vesa_mode = 1;
        ZtVesaSetMode(static_cast<u16>(r.mode_number));
    } else {
        ztDisplay.vesa_mode = 0;
        platform::video_bios_set_mode(static_cast<u8>(r.mode_number));
        ztVesaPage = 0;
    }
    ztDisplay.video_memory = platform::video_window();
    ztDisplay.draw_flags = 0;
    ztDisplay.draw_colour = 0;
    ztDisplay.screen_width = r.width;
    ztDisplay.screen_height = r.height;
    ztDisplay.work_width = work_width;
    ztDisplay.work_height = work_height;
    ztDisplay.screen_mode = mode;
    // Comes after the work size, which the window is cut to: a work screen 320 wide under a 640
    // mode gives a window 320 wide.
    ZtScreenSetGraphicsWindow(0, 0, r.width, r.height);
    ZtTextSetWindow(0, 0, r.width, r.height);
    // Follows the mode set, because the BIOS loads its default palette with a new mode.
    if (palette) ZtPaletteSet(palette);
    _ztScreenInitialised = 1;
    _ztScreenModeSetUp = 1;
    // From now on a library assertion asks on the screen.
    ZtTextInstallAssertPrompt();
    return 1;
}

int ZtScreenReset() {
    if (!_ztScreenModeSetUp) return -1;
    platform::video_bios_set_mode(static_cast<u8>(ztDisplay.old_video_mode));
    ztDisplay.vesa_mode = 0;
    ztVesaPage = 0;
    _ztScreenInitialised = 0;
    _ztScreenModeSetUp = 0;
    return 1;
}

int ZtScreenIsInitialised() {
    return _ztScreenInitialised ? 1 : 0;
}

int ZtScreenSetGraphicsWindow(s32 x, s32 y, s32 width, s32 height) {
    // A negative size turns the window round: x 10 and width -30 span -20 to 10, which is cut to 0
    // to 10. The 64-bit sums keep x + width from overflowing.
    s64 x1 = x, y1 = y, x2 = static_cast<s64>(x) + width, y2 = static_cast<s64>(y) + height;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // Negative work sizes count as 0, as std::clamp needs its lower bound no greater than its
    // upper.
    const s64 ww = std::max<s32>(ztDisplay.work_width, 0), wh = std::max<s32>(ztDisplay.work_height, 0);
    x1 = std::clamp<s64>(x1, 0, ww);
    x2 = std::clamp<s64>(x2, 0, ww);
    y1 = std::clamp<s64>(y1, 0, wh);
    y2 = std::clamp<s64>(y2, 0, wh);
    ztDisplay.window_x = static_cast<s32>(x1);
    ztDisplay.window_y = static_cast<s32>(y1);
    ztDisplay.window_width = static_cast<s32>(x2 - x1);
    ztDisplay.window_height = static_cast<s32>(y2 - y1);
    ztDisplay.window_ptr =
        ztDisplay.work_screen ? ztDisplay.work_screen + y1 * ztDisplay.work_width + x1 : nullptr;
    return 1;
}

int ZtScreenClear(u8 colour) {
    if (ztDisplay.work_screen && ztDisplay.work_width > 0 && ztDisplay.work_height > 0)
        std::memset(ztDisplay.work_screen, colour,
                    static_cast<size_t>(ztDisplay.work_width) * static_cast<size_t>(ztDisplay.work_height));
    return 1;
}

int ZtScreenClearGraphicsWindow(u8 colour) {
    if (!ztDisplay.window_ptr) return 1;
    for (s32 row = 0; row < ztDisplay.window_height; ++row)
        std::memset(ztDisplay.window_ptr + static_cast<size_t>(row) * ztDisplay.work_width, colour,
                    static_cast<size_t>(std::max(ztDisplay.window_width, 0)));
    return 1;
}

// ---- Swaps -----------------------------------------------------------------------------

namespace {

// Copies the whole work screen to video memory; with `clear`, fills each copied piece of
// the work screen with the colour behind the copy.
void copy_work_screen(bool clear, u8 colour) {
    u8* work = ztDisplay.work_screen;
    u8* video = ztDisplay.video_memory;
    if (!work || !video || ztDisplay.work_width <= 0 || ztDisplay.work_height <= 0) return;
    const size_t total =
        static_cast<size_t>(ztDisplay.work_width) * static_cast<size_t>(ztDisplay.work_height);
    if (!is_vesa()) {
        // One piece: the VGA window holds no more than 64 KB.
        const size_t n = std::min<size_t>(total, platform::kVideoWindowSize);
        std::memcpy(video, work, n);
        if (clear) std::memset(work, colour, total);
        return;
    }
    // The copy runs straight on without regard to lines, so rows meet the screen's rows only when
    // work_width equals the screen's line length. A 640 by 480 screen of 307200 bytes takes four
    // full pages and 45056 bytes of a fifth.
    for (size_t at = 0, page = 0; at < total; at += platform::kVideoWindowSize, ++page) {
        const size_t n = std::min<size_t>(total - at, platform::kVideoWindowSize);
        ZtVesaSetPage(static_cast<u16>(page));
        std::memcpy(video, work + at, n);
        if (clear) std::memset(work + at, colour, n);
    }
}

// Copies `width` bytes to the screen offset, across a 64 KB boundary when it must.
void copy_row_to_screen(const u8* src, u32 offset, s32 width) {
    u8* video = ztDisplay.video_memory;
    if (!is_vesa()) {
        if (offset >= platform::kVideoWindowSize) return;
        const u32 n = std::min<u32>(static_cast<u32>(width), platform::kVideoWindowSize - offset);
        std::memcpy(video + offset, src, n);
        return;
    }
    u32 done = 0;
    while (done < static_cast<u32>(width)) {
        const u32 at = offset + done;
        const u16 page = static_cast<u16>(at >> 16);
        if (page != ztVesaPage) ZtVesaSetPage(page);
        const u32 in_page = at & 0xFFFF;
        // 100 bytes for offset 65500 go as 36 bytes to the end of page 0 and 64 to the start of
        // page 1.
        const u32 n = std::min<u32>(static_cast<u32>(width) - done, platform::kVideoWindowSize - in_page);
        std::memcpy(video + in_page, src + done, n);
        done += n;
    }
}

int swap_box(u8* source, s32 sx, s32 sy, s32 dx, s32 dy, s32 width, s32 height, bool clear, u8 colour) {
    if (!source || !ztDisplay.video_memory) return 1;
    // Cut the box to the source buffer and to the screen.
    s64 w = width, h = height, x0 = sx, y0 = sy, x1 = dx, y1 = dy;
    // A cut on one side moves the other by the same amount, so each pixel keeps its target: sx -5,
    // dx 10 and width 20 become 0, 15 and 15.
    if (x0 < 0) {
        w += x0;
        x1 -= x0;
        x0 = 0;
    }
    if (y0 < 0) {
        h += y0;
        y1 -= y0;
        y0 = 0;
    }
    if (x1 < 0) {
        w += x1;
        x0 -= x1;
        x1 = 0;
    }
    if (y1 < 0) {
        h += y1;
        y0 -= y1;
        y1 = 0;
    }
    w = std::min<s64>({w, ztDisplay.work_width - x0, ztDisplay.screen_width - x1});
    h = std::min<s64>({h, ztDisplay.work_height - y0, ztDisplay.screen_height - y1});
    if (w <= 0 || h <= 0) return 1;
    // No return may come between this and ZtMouseRemove, or redraw_active would stay set and the
    // handler would go on holding the pointer still.
    ZtMousePlace();
    for (s64 row = 0; row < h; ++row) {
        // The source is taken to have lines of work_width bytes, whichever buffer it is.
        u8* src = source + (y0 + row) * ztDisplay.work_width + x0;
        const u32 offset = static_cast<u32>((y1 + row) * ztDisplay.screen_width + x1);
        copy_row_to_screen(src, offset, static_cast<s32>(w));
        if (clear) std::memset(src, colour, static_cast<size_t>(w));
    }
    ZtMouseRemove();
    platform::video_present();
    return 1;
}

} // namespace

int ZtScreenSwap() {
    ZtMousePlace();
    copy_work_screen(false, 0);
    ZtMouseRemove();
    platform::video_present();
    return 1;
}

int ZtScreenSwapClear(u8 colour) {
    ZtMousePlace();
    copy_work_screen(true, colour);
    ZtMouseRemove();
    platform::video_present();
    return 1;
}

int ZtScreenSwapBox(const u8* source, s32 source_x, s32 source_y, s32 screen_x, s32 screen_y, s32 width,
                    s32 height) {
    // The plain box swap only reads the source.
    return swap_box(const_cast<u8*>(source), source_x, source_y, screen_x, screen_y, width, height, false, 0);
}

int ZtScreenSwapBoxClear(u8* source, s32 source_x, s32 source_y, s32 screen_x, s32 screen_y, s32 width,
                         s32 height, u8 colour) {
    return swap_box(source, source_x, source_y, screen_x, screen_y, width, height, true, colour);
}

int ZtScreenDrawHVLineDirect(s32 x1, s32 y1, s32 x2, s32 y2) {
    u8* video = ztDisplay.video_memory;
    if (!video) return -1;
    // Equal x values make the line vertical; otherwise it is a row at y1, and y2 is not looked at.
    const bool vertical = x1 == x2;
    // The line runs over [from, to) of one column (vertical) or row, cut to the window.
    const s64 fixed = vertical ? x1 : y1;
    const s64 fixed_limit = vertical ? ztDisplay.window_width : ztDisplay.window_height;
    const s64 limit = vertical ? ztDisplay.window_height : ztDisplay.window_width;
    const s64 lo = vertical ? std::min(y1, y2) : std::min(x1, x2);
    const s64 hi = vertical ? std::max(y1, y2) : std::max(x1, x2);
    if (fixed < 0 || fixed >= fixed_limit || hi < 0 || lo > limit) return -1;
    // The far end is left out: y 10 to 20 marks rows 10 to 19.
    const s64 from = std::max<s64>(lo, 0), to = std::min<s64>(hi, limit);
    if (lo < hi && from >= to) return -1;
    // Set only after the last early return, so it cannot stay on. While it is set, the mouse
    // handler saves its movement and leaves video memory and the page alone.
    _ztScreenDirectAccessActive = 1;
    for (s64 i = from; i < to; ++i) {
        const s64 x = vertical ? fixed : i, y = vertical ? i : fixed;
        const u64 offset = static_cast<u64>(y * ztDisplay.work_width + x);
        if (is_vesa()) {
            const u16 page = static_cast<u16>(offset >> 16);
            if (page != ztVesaPage) ZtVesaSetPage(page);
            // Adding 128 wraps at 256, so drawing the same line twice restores the pixels: 200
            // becomes 72, then 200 again.
            video[offset & 0xFFFF] = static_cast<u8>(video[offset & 0xFFFF] + 128);
        } else if (offset < platform::kVideoWindowSize) {
            video[offset] = static_cast<u8>(video[offset] + 128);
        }
    }
    _ztScreenDirectAccessActive = 0;
    return 1;
}

int ZtScreenWaitVbi() {
    platform::video_wait_retrace();
    return 1;
}

u32 ZtScreenSetDoubleBuffering(u32 flag) {
    // The old value is returned so that a caller can put it back.
    const u32 old = _ztScreenDoubleBuffering;
    _ztScreenDoubleBuffering = flag;
    return old;
}

u32 ZtScreenSetWScreenInVideo(u32 flag) {
    const u32 old = _ztScreenWScreenInVideo;
    _ztScreenWScreenInVideo = flag;
    return old;
}

int ZtIsActive() {
    return 1;
}
// Does nothing, so calls to it and ZtScreenUnlock need not be paired.
int ZtScreenLock() {
    return 1;
}
int ZtScreenUnlock() {
    return 1;
}
