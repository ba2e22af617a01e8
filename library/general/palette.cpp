/*
 * Moves colours between buffers and the DAC, fades between palettes, finds near colours and draws
 * the palette as a grid. A fade reads its starting colours into from; each step then mixes from
 * with the target and sets the whole table. An open fade (mode 0) keeps from, fade_count and
 * fade_started between calls, until its last step or ZtPaletteStopOpenFade ends it.
 */
#include "library/general/palette.h"

#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "library/general/draw.h"
#include "library/general/text.h"
#include "platform/video.h"

#include <cstdio>
#include <cstring>

namespace zt_palette {
u8 from[768] = {};
u8 to_pal[768] = {};
s32 fade_count = 0;
u8 fade_started = 0;
} // namespace zt_palette

using namespace zt_palette;

int ZtPaletteGet(u8* palette) {
    return ZtPaletteGetRange(palette, 0, 256);
}

int ZtPaletteSet(const u8* palette) {
    return ZtPaletteSetRange(palette, 0, 256);
}

int ZtPaletteGetRange(u8* buffer, u8 first, u32 count) {
    if (!buffer) return 1;
    if (count > 256u - first) count = 256u - first; // the table has 256 colours
    platform::video_dac_read_index(first);
    // The index is set once, so this relies on it moving on by itself after each three reads.
    for (u32 i = 0; i < count * 3; ++i) buffer[i] = platform::video_dac_read_data();
    return 1;
}

int ZtPaletteSetRange(const u8* buffer, u32 first, u32 count) {
    // first is tested before the subtraction below, which would wrap for values above 256.
    if (!buffer || first > 255) return 1;
    if (count > 256u - first) count = 256u - first;
    platform::video_dac_mask(0xFF);
    for (u32 i = 0; i < count; ++i) {
        platform::video_dac_write_index(static_cast<u8>(first + i));
        platform::video_dac_write_data(buffer[i * 3 + 0]);
        platform::video_dac_write_data(buffer[i * 3 + 1]);
        platform::video_dac_write_data(buffer[i * 3 + 2]);
    }
    return 1;
}

namespace {

void fade_step(const u8* target, s32 count, s32 steps) {
    u8 now[768];
    for (int i = 0; i < 768; ++i) {
        const s32 difference = static_cast<s32>(target[i]) - static_cast<s32>(from[i]);
        // A count of 0 gives the starting colour and a count equal to steps gives the target
        // exactly. From 63 to 0 in 4 steps, count 1 gives 63 - 15 = 48, as the division drops the
        // fraction.
        now[i] = static_cast<u8>(from[i] + difference * count / steps);
    }
    ZtScreenWaitVbi();
    ZtPaletteSet(now);
}

} // namespace

s32 ZtPaletteFade(const u8* target, u8 steps, u8 mode) {
    const s32 n = steps == 0 ? 1 : steps; // a fade takes at least one step
    if (mode == 1) {
        ZtPaletteGet(from);
        if (!target) {
            std::memset(to_pal, 0, sizeof to_pal);
            target = to_pal;
        }
        // Both ends are shown, hence n + 1 steps and as many waits.
        for (fade_count = 0; fade_count <= n; ++fade_count) fade_step(target, fade_count, n);
        fade_started = 0;
        return n + 1;
    }
    if (!fade_started) {
        fade_count = 0;
        fade_started = 1;
        ZtPaletteGet(from);
        if (!target) std::memset(to_pal, 0, sizeof to_pal);
    } else {
        ++fade_count;
        // With 4 steps the calls return 0, 1, 2, 3, 4; the last clears fade_started, so a further
        // call begins a new fade.
        if (fade_count >= n) {
            fade_count = n; // a shorter step count given mid-fade ends it at its target
            fade_started = 0;
        }
    }
    // The caller's target is not kept between calls, so an open fade needs it passed each time.
    fade_step(target ? target : to_pal, fade_count, n);
    return fade_count;
}

int ZtPaletteStopOpenFade() {
    fade_started = 0;
    return 1;
}

// Ties on squared distance are settled by the smaller sum of differences, then by the darker
// colour, then by the lower index. Differences of (3, 0, 0) and (1, 2, 2) both give 9, but their
// sums are 3 and 5, so the first wins.
u8 ZtPaletteFindColour(const u8* palette, u8 red, u8 green, u8 blue) {
    s32 distance[256];
    s32 best = 0x7FFFFFFF;
    for (int i = 0; i < 256; ++i) {
        const s32 r = palette[i * 3] - red, g = palette[i * 3 + 1] - green, b = palette[i * 3 + 2] - blue;
        distance[i] = r * r + g * g + b * b;
        if (distance[i] == 0) return static_cast<u8>(i);
        if (distance[i] < best) best = distance[i];
    }
    u8 nearest[256];
    int count = 0;
    for (int i = 0; i < 256; ++i)
        if (distance[i] == best) nearest[count++] = static_cast<u8>(i);
    if (count == 1) return nearest[0];
    auto abs = [](s32 v) { return v < 0 ? -v : v; };
    s32 best_block = 0x7FFFFFFF;
    s32 block[256];
    for (int k = 0; k < count; ++k) {
        const u8* c = palette + nearest[k] * 3;
        block[k] = abs(c[0] - red) + abs(c[1] - green) + abs(c[2] - blue);
        if (block[k] < best_block) best_block = block[k];
    }
    int kept = 0;
    for (int k = 0; k < count; ++k)
        if (block[k] == best_block) nearest[kept++] = nearest[k];
    if (kept == 1) return nearest[0];
    u8 darkest = nearest[0];
    s32 best_dark = 0x7FFFFFFF;
    for (int k = 0; k < kept; ++k) {
        const u8* c = palette + nearest[k] * 3;
        const s32 dark = 2 * c[0] * c[0] + 2 * c[1] * c[1] + c[2] * c[2];
        if (dark < best_dark) {
            best_dark = dark;
            darkest = nearest[k];
        }
    }
    return darkest;
}

int ZtPaletteDraw(s32 x, s32 y, s32 box_width, s32 box_height, u8 numbered) {
    const u16 flags = ztDisplay.draw_flags;
    const u8 colour = ztDisplay.draw_colour;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_ONE_COLOUR;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const int c = row * 16 + column;
            const s32 bx = x + column * box_width, by = y + row * box_height;
            ZtDrawBox(bx, by, box_width, box_height, static_cast<u8>(c));
            if (numbered) {
                char text[8];
                std::snprintf(text, sizeof text, "%d", c);
                // ~c as a byte is 255 - c, so entry 0 is numbered in colour 255.
                ztDisplay.draw_colour = static_cast<u8>(~c);
                ZtTextDraw(bx, by, text);
            }
        }
    }
    ztDisplay.draw_flags = flags;
    ztDisplay.draw_colour = colour;
    return 1;
}
