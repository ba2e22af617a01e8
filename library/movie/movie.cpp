/*
 * Plays movies through the platform player by one of two routes: decoding straight into the VGA or
 * work screen, or into a frame buffer that is then copied out with doubling or interlace.
 * movie_play picks the route from the flags. Both routes open the file through open_movie, then
 * for each frame convert a new palette, decode, show, and wait while polling for a stop. The
 * player's memory routines are set before each open and pass through two replaceable hooks.
 * Sound-only play shares that set-up but draws nothing.
 */
#include "library/movie/movie.h"

#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/dos/memory.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"
#include "library/sound/sound.h"
#include "platform/movie.h"
#include "platform/pump.h"
#include "platform/video.h"

#include <algorithm>
#include <cstring>

u8 movie_palette[768];

namespace {

constexpr int kScanEscape = 1;
constexpr int kScanEnter = 28;
constexpr int kScanSpace = 57;
// Any of these flags sends movie_play down the buffered route, because only movie_blit_frame
// carries them out; the direct route ignores them.
constexpr u16 kBufferedFlags = MOVIE_LINE_DOUBLE | MOVIE_INTERLACE | MOVIE_PIXEL_DOUBLE;
constexpr s32 kVgaWidth = 320;
constexpr s32 kVgaHeight = 200;

MovieAllocHook alloc_hook = ZtMemoryAlloc;
MovieFreeHook free_hook = ZtMemoryFree;

// The shift takes 8-bit components to the 6 bits of the DAC: 255 becomes 63.
void convert_palette(const platform::Movie* m) {
    for (int i = 0; i < 768; ++i) movie_palette[i] = static_cast<u8>(m->palette[i] >> 2);
}

// A stop request: Escape, Enter or Space down or the left-click latch set, unless the
// movie cannot be interrupted. A request to close the program always stops it.
bool stop_requested(u16 flags) {
    if (platform::quit_requested()) return true;
    if (flags & MOVIE_NO_INTERRUPT) return false;
    return ztKeyOn[kScanEscape] || ztKeyOn[kScanEnter] || ztKeyOn[kScanSpace] || ztDisplay.left_pressed;
}

// Hands the digital driver to the player (or marks the play silent) and opens the file.
platform::Movie* open_movie(const char* name, u16& flags) {
    platform::DigitalDriver* driver = nullptr;
    if (!(flags & MOVIE_NO_SOUND)) {
        driver = sound_get_digital_driver();
        if (!driver) flags |= MOVIE_NO_SOUND;
    }
    // A silent play passes a null driver here, and the flag set above makes the open ask for no
    // sound track.
    platform::movie_use_sound_driver(driver);
    platform::movie_set_memory_routines(movie_mem_alloc, movie_mem_free);
    return platform::movie_open(name, (flags & MOVIE_NO_SOUND) ? 0 : kMovieOpenSound);
}

// After a frame: advance, then the stop test, and keep testing while the next frame is
// not due. True when the play is to stop.
bool advance_and_wait(platform::Movie* m, u16 flags) {
    platform::movie_next_frame(m);
    // Tested once before the wait, so a movie that runs late, with the next frame already due, can
    // still be stopped.
    if (stop_requested(flags)) return true;
    while (platform::movie_wait(m))
        if (stop_requested(flags)) return true;
    return false;
}

// Writes one movie line to screen row r of the destination, cut to it.
void blit_row(u8* dest, s64 dest_width, s64 dest_height, s64 r, s64 left, const u8* src, u32 width,
              bool pixel_double) {
    if (r < 0 || r >= dest_height) return;
    u8* row = dest + r * dest_width;
    if (pixel_double) {
        for (u32 x = 0; x < width; ++x) {
            // The two halves of a doubled pixel are tested separately, so one that straddles an
            // edge keeps its visible half: with left = -1, pixel 0 drops column -1 and fills
            // column 0.
            const s64 c = left + 2 * static_cast<s64>(x);
            if (c >= 0 && c < dest_width) row[c] = src[x];
            if (c + 1 >= 0 && c + 1 < dest_width) row[c + 1] = src[x];
        }
        return;
    }
    // x0 and x1 bound the visible part of the movie line. A 400-pixel line centred on 320 has left
    // = -40, so x0 = 40 and x1 = 360, and 320 pixels land from column 0 on.
    const s64 x0 = left < 0 ? -left : 0;
    const s64 x1 = std::min<s64>(width, dest_width - left);
    // A line wholly off the screen has x0 >= x1; without the test the size would turn into a huge
    // unsigned count.
    if (x0 < x1) std::memcpy(row + left + x0, src + x0, static_cast<size_t>(x1 - x0));
}

} // namespace

void movie_set_alloc_hook(MovieAllocHook hook) {
    alloc_hook = hook ? hook : ZtMemoryAlloc;
}
void movie_set_free_hook(MovieFreeHook hook) {
    free_hook = hook ? hook : ZtMemoryFree;
}

void* movie_mem_alloc(u32 bytes) {
    if (bytes == 0 || bytes == 0xFFFFFFFFu) return nullptr;
    return alloc_hook(bytes);
}

void movie_mem_free(void* block) {
    if (block) free_hook(block);
}

int movie_play(const char* name, u16 flags) {
    // Clears a click latched before the play, which would otherwise stop the movie at its first
    // frame.
    ztDisplay.left_pressed = 0;
    if (flags & kBufferedFlags) {
        flags &= static_cast<u16>(~MOVIE_DIRECT_VGA);
        return movie_play_buffered(name, flags);
    }
    if (ztDisplay.screen_mode != MODE_320_200_8) flags &= static_cast<u16>(~MOVIE_DIRECT_VGA);
    return movie_play_direct(name, flags);
}

int movie_play_direct(const char* name, u16 flags) {
    // Straight into the VGA screen only in mode 1, whoever calls.
    if (ztDisplay.screen_mode != MODE_320_200_8) flags &= static_cast<u16>(~MOVIE_DIRECT_VGA);
    const bool vga = flags & MOVIE_DIRECT_VGA;
    // Only the work screen needs this test; the VGA route draws into the platform's own window.
    if (!vga && (!ztDisplay.work_screen || ztDisplay.work_width <= 0 || ztDisplay.work_height <= 0))
        return 0; // nowhere to play
    platform::Movie* m = open_movie(name, flags);
    if (!m) return 0;
    // The movie centred; one larger than the screen shows its middle.
    const s32 w = static_cast<s32>(m->width), h = static_cast<s32>(m->height);
    if (vga) {
        // The offsets go negative for a movie larger than the screen: 640 pixels on 320 give -160.
        platform::movie_set_destination(m, (kVgaWidth - w) / 2, (kVgaHeight - h) / 2, kVgaWidth, kVgaHeight,
                                        platform::video_window(), 0);
    } else {
        platform::movie_set_destination(m, (ztDisplay.work_width - w) / 2, (ztDisplay.work_height - h) / 2,
                                        static_cast<u32>(ztDisplay.work_width),
                                        static_cast<u32>(ztDisplay.work_height), ztDisplay.work_screen, 0);
    }
    // With MOVIE_LOOP the frame count no longer ends the loop; only a stop seen by
    // advance_and_wait does.
    for (u32 i = 0; i < m->frames || (flags & MOVIE_LOOP); ++i) {
        if (vga) {
            // This route decodes straight into the VGA window, so the colours are set before the
            // pixels arrive.
            if (m->new_palette) {
                convert_palette(m);
                ZtPaletteSet(movie_palette);
            }
            platform::movie_do_frame(m);
            platform::video_present();
        } else {
            // The new palette is taken before the decode but set only after it, at the vertical
            // blank just before the swap, so the old frame is shown in the new colours as briefly
            // as possible.
            const bool palette = m->new_palette != 0;
            if (palette) convert_palette(m);
            platform::movie_do_frame(m);
            if (palette) {
                ZtScreenWaitVbi();
                ZtPaletteSet(movie_palette);
            }
            ZtScreenSwap();
        }
        if (advance_and_wait(m, flags)) {
            platform::movie_close(m);
            return 2;
        }
    }
    platform::movie_close(m);
    return 1;
}

int movie_play_buffered(const char* name, u16 flags) {
    platform::Movie* m = open_movie(name, flags);
    if (!m) return 0;
    // One byte per pixel. The buffer comes from ZtMemoryAlloc and not through the player's hook,
    // so it is freed with ZtMemoryFree whatever hook is installed.
    u8* buffer = static_cast<u8*>(ZtMemoryAlloc(m->width * m->height));
    if (!buffer) {
        platform::movie_close(m);
        return 0;
    }
    // The frame is decoded at 0, 0 with a pitch equal to its width; movie_blit_frame relies on
    // that when it steps through the buffer.
    platform::movie_set_destination(m, 0, 0, m->width, m->height, buffer, 0);
    int result = 1;
    for (u32 i = 0; i < m->frames || (flags & MOVIE_LOOP); ++i) {
        const bool palette = m->new_palette != 0;
        if (palette) convert_palette(m);
        platform::movie_do_frame(m);
        ZtScreenWaitVbi();
        if (palette) ZtPaletteSet(movie_palette);
        movie_blit_frame(buffer, m->width, m->height, flags);
        if (advance_and_wait(m, flags)) {
            result = 2;
            break;
        }
    }
    // The player is closed before the buffer it decodes into is freed.
    platform::movie_close(m);
    ZtMemoryFree(buffer);
    return result;
}

void movie_blit_frame(const u8* buffer, u32 width, u32 height, u16 flags) {
    if (!buffer) return;
    // The target depends on the screen mode alone, so this works the same whether or not
    // MOVIE_DIRECT_VGA is set.
    const bool vga = ztDisplay.screen_mode == MODE_320_200_8;
    u8* dest = vga ? platform::video_window() : ztDisplay.work_screen;
    const s64 dw = vga ? kVgaWidth : ztDisplay.work_width;
    const s64 dh = vga ? kVgaHeight : ztDisplay.work_height;
    if (!dest || dw <= 0 || dh <= 0) return;
    const bool line_double = flags & MOVIE_LINE_DOUBLE;
    const bool tall = flags & (MOVIE_LINE_DOUBLE | MOVIE_INTERLACE);
    const bool pixel_double = flags & MOVIE_PIXEL_DOUBLE;
    const s64 w = width, h = height;
    // Interlace takes the same doubled height as line doubling but leaves the rows between
    // untouched. A 120-line movie on 480 rows starts at (480 - 240) / 2 = 120.
    const s64 top = (dh - (tall ? 2 * h : h)) / 2;
    const s64 left = (dw - (pixel_double ? 2 * w : w)) / 2;
    // Pixel doubling works on groups of four movie pixels.
    const u32 columns = pixel_double ? (width & ~3u) : width;
    const s64 step = tall ? 2 : 1;
    for (s64 y = 0; y < h; ++y) {
        const s64 r = top + y * step;
        // Rows only grow, so nothing further can be visible; rows above the screen are skipped one
        // by one in blit_row.
        if (r >= dh) break;
        const u8* src = buffer + y * w;
        blit_row(dest, dw, dh, r, left, src, columns, pixel_double);
        if (line_double) blit_row(dest, dw, dh, r + 1, left, src, columns, pixel_double);
    }
    if (vga)
        platform::video_present();
    else
        ZtScreenSwap();
}

int movie_play_sound_only(const char* name) {
    platform::DigitalDriver* driver = sound_get_digital_driver();
    if (!driver) return 0;
    platform::movie_use_sound_driver(driver);
    platform::movie_set_memory_routines(movie_mem_alloc, movie_mem_free);
    platform::Movie* m = platform::movie_open(name, kMovieOpenSoundOnly);
    if (!m) return 0;
    for (u32 i = 0; i < m->frames; ++i) {
        platform::movie_do_frame(m);
        platform::movie_next_frame(m);
        // Only Enter or a request to close the program stops this play; Escape, Space and clicks
        // are not looked at.
        bool stop = ztKeyOn[kScanEnter] || platform::quit_requested();
        while (!stop && platform::movie_wait(m)) stop = ztKeyOn[kScanEnter] || platform::quit_requested();
        if (stop) break;
    }
    platform::movie_close(m);
    return 1;
}
