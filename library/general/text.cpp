/*
 * Lays out and draws text with a font of sprites, and also carries a tiny built-in font for an
 * assertion prompt that needs no font loaded. ZtTextDraw scans a string, gathers a segment until a
 * line must end, works out where it starts and hands it to put_down_sprites, which draws the
 * glyphs and obeys the control bytes. Placement comes from the justify window and clipping from
 * the clip window, so both should be set first. Draw flags and colour live in ztDisplay and are
 * changed by bytes in the text, and those changes outlast the call.
 */
#include "library/general/text.h"

#include "library/dos/keyboard.h"
#include "library/dos/screen.h"
#include "library/general/draw.h"
#include "library/general/log.h"
#include "library/general/palette.h"
#include "library/general/sprite.h"
#include "platform/pump.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

ZkSprite* ztFontPtr = nullptr;
u8 ztSpacesPerTab = 4;
TextWindow ztTextJustifyWindow{};
TextWindow ztTextClipWindow{};

namespace {

// The highest byte, 255, uses record 255 - 31 = 224, hence 225 records.
constexpr int kFontRecords = 225; // records 0 .. 224: bytes up to 255

// The built-in font: for each character 32..127 six rows, top first, each a digit naming
// the row's pattern of (left, middle, right) pixels.
constexpr char kCheapGlyphs[96][7] = {
    "777777", "111717", "447777", "464647", "251257", "401347", "141427", "017777", // 32-39
    "133317", "100017", "741477", "716177", "777713", "776777", "777717", "770137", // 40-47
    "644467", "151167", "501367", "501057", "334607", "635057", "336467", "602007", // 48-55
    "641467", "646007", "771717", "771713", "013107", "767677", "310137", "140171", // 56-63
    "724432", "146447", "545457", "233327", "544457", "635367", "635337", "233427", // 64-71
    "446447", "611167", "000057", "445447", "333367", "466447", "466647", "144417", // 72-79
    "545337", "144627", "545447", "231057", "611117", "444467", "444417", "446647", // 80-87
    "441447", "441117", "601367", "533357", "773107", "200027", "147777", "777767", // 88-95
    "773107", "502427", "354457", "723327", "024427", "726327", "713533", "714205", // 96-103
    "335447", "175167", "171113", "334547", "511167", "766447", "754447", "714417", // 104-111
    "754533", "724200", "745337", "725257", "161107", "744467", "744417", "744667", // 112-119
    "741147", "744205", "761367", "213127", "111117", "510157", "777767", "666666", // 120-127
};
// Pattern digit -> pixels (bit 2 left, bit 1 middle, bit 0 right).
constexpr u8 kCheapPatterns[8] = {0b001, 0b010, 0b011, 0b100, 0b101, 0b110, 0b111, 0b000};

// The current font and how many of its records may be read.
struct Font {
    const ZkSprite* records = nullptr;
    s32 count = 0;
    explicit operator bool() const { return records != nullptr; }
    const ZkSprite* glyph(u8 b) const {
        // A space is record 1 and 'A' (65) is record 34. Control bytes and characters beyond a
        // short font's end yield null, which callers treat as zero width.
        const s32 index = b - 31;
        return index >= 1 && index < count ? &records[index] : nullptr;
    }
    s32 width(u8 b) const {
        const ZkSprite* g = glyph(b);
        return g ? g->width : 0;
    }
    // Reads record 1 without a check; current_font leaves `records` null unless at least two
    // records exist, so test the font before calling this or line_height.
    s32 space_width() const { return records[1].width; }
    s32 line_height() const { return records[1].height; }
};

Font current_font() {
    Font f;
    if (!ztFontPtr) return f;
    const s32 count = ZtSpriteSheetCount(ztFontPtr);
    // When the font is not a known set-up sheet its length cannot be found, and a full 225 records
    // are assumed, so such a table must really be that long.
    f.count = count < 0 ? kFontRecords : std::min(count, kFontRecords);
    if (f.count >= 2) f.records = ztFontPtr;
    return f;
}

void toggle(u16 flag) {
    // Exclusive or means the same control byte switches an effect on and, when it comes again,
    // off.
    ztDisplay.draw_flags = static_cast<u16>(ztDisplay.draw_flags ^ flag);
}

s32 word_width(const Font& f, const u8* p) {
    s32 w = 0;
    // Stops at the end of the text, a space, a tab or a newline, the places where ZtTextDraw may
    // end a line. Other control bytes add no width.
    for (; *p && *p != ' ' && *p != '\t' && *p != '\n'; ++p)
        if (*p >= 33) w += f.width(*p);
    return w;
}

// Sets a window the way the graphics window is set: corners ordered, clamped to the work
// screen, pointer at the clamped corner.
void set_clamped_window(TextWindow& w, s32 x, s32 y, s32 width, s32 height) {
    const DisplayRecord& d = ztDisplay;
    // The sums are 64-bit so that x + width cannot overflow. x = -10 with width 50 becomes 0..40,
    // and x = 100 with width -20 becomes 80..100.
    s64 x1 = x, y1 = y, x2 = static_cast<s64>(x) + width, y2 = static_cast<s64>(y) + height;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    x1 = std::clamp<s64>(x1, 0, std::max(d.work_width, 0));
    x2 = std::clamp<s64>(x2, 0, std::max(d.work_width, 0));
    y1 = std::clamp<s64>(y1, 0, std::max(d.work_height, 0));
    y2 = std::clamp<s64>(y2, 0, std::max(d.work_height, 0));
    w.x = static_cast<s32>(x1);
    w.y = static_cast<s32>(y1);
    w.width = static_cast<s32>(x2 - x1);
    w.height = static_cast<s32>(y2 - y1);
    w.ptr = d.work_screen ? d.work_screen + static_cast<std::ptrdiff_t>(w.y) * d.work_width + w.x : nullptr;
}

} // namespace

int ZtTextSetWindow(s32 x, s32 y, s32 width, s32 height) {
    // The justify window keeps the values as given while the clip window is cut to the work
    // screen, so text can be aligned to an area that lies partly off screen.
    // ZtTextSetJustifyWindow leaves the height alone, so it is stored here.
    ZtTextSetJustifyWindow(x, y, width);
    ztTextJustifyWindow.height = height;
    ZtTextSetClipWindow(x, y, width, height);
    return 1;
}

int ZtTextSetJustifyWindow(s32 x, s32 y, s32 width) {
    ztTextJustifyWindow.x = x;
    ztTextJustifyWindow.y = y;
    ztTextJustifyWindow.width = width;
    // Not clamped, so the pointer may lie outside the work screen; it is kept as a number.
    const DisplayRecord& d = ztDisplay;
    // Integer arithmetic is used because forming a real pointer outside the buffer is undefined in
    // C++.
    const std::intptr_t offset = static_cast<std::intptr_t>(y) * d.work_width + x;
    ztTextJustifyWindow.ptr =
        d.work_screen ? reinterpret_cast<u8*>(reinterpret_cast<std::intptr_t>(d.work_screen) + offset)
                      : nullptr;
    return 1;
}

int ZtTextSetClipWindow(s32 x, s32 y, s32 width, s32 height) {
    set_clamped_window(ztTextClipWindow, x, y, width, height);
    return 1;
}

s32 ZtTextStringWidth(const char* text) {
    const Font f = current_font();
    if (!f || !text) return 0;
    s32 widest = 0, line = 0;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        if (*p >= 32) {
            line += f.width(*p);
        } else if (*p == '\t') {
            // With a space 3 wide and 4 spaces per tab, a tab adds 12 wherever it stands; there
            // are no fixed tab stops.
            line += f.space_width() * ztSpacesPerTab;
        } else if (*p == '\n') {
            widest = std::max(widest, line);
            line = 0;
        }
    }
    // The last line has no newline to record it, so it is compared here.
    return std::max(widest, line);
}

s32 ZtTextWordWidth(const char* text) {
    const Font f = current_font();
    if (!f || !text) return 0;
    return word_width(f, reinterpret_cast<const u8*>(text));
}

s32 ZtTextStringHeight(const char* text) {
    const Font f = current_font();
    if (!f || !text) return 0;
    // An empty string counts as one line. Only newlines are counted, not the breaks ZtTextDraw
    // makes to fit the justify window.
    s32 lines = 1;
    for (const char* p = text; *p; ++p)
        if (*p == '\n') ++lines;
    return lines * f.line_height();
}

// Draws the bytes from start up to end on one line, at a position relative to the current graphics
// window. The space width is a parameter so that ZtTextDraw can widen the gaps of a justified
// line; tabs grow in proportion.
int put_down_sprites(const u8* start, const u8* end, s32 x, s32 y, s32 space_width) {
    const Font f = current_font();
    if (!f || !start) return 1;
    DisplayRecord& d = ztDisplay;
    const s32 lh = f.line_height();
    s32 pen = x;
    for (const u8* p = start; p < end; ++p) {
        const u8 b = *p;
        // -1 marks a byte that takes no place in the line. A missing glyph gets 0 instead, so it
        // still passes through the underline step below.
        s32 advance = -1;
        if (b >= 33) {
            const ZkSprite* g = f.glyph(b);
            if (g) {
                if (d.draw_flags & ZT_DRAW_TEXT_ONE_COLOUR)
                    ZtSpriteDrawOneColour(pen, y, g, d.draw_colour);
                else
                    ZtSpriteDraw(pen, y, g);
                advance = g->width;
            } else {
                advance = 0;
            }
        } else if (b == ' ') {
            advance = space_width;
        } else if (b == '\t') {
            advance = space_width * ztSpacesPerTab;
        } else {
            // The alignment bytes 6, 7 and 8 and the newline fall to the default, because
            // ZtTextDraw has already acted on them and may leave them at the head of a segment.
            switch (b) {
                case 1: toggle(ZT_DRAW_GHOST); break;
                case 2: toggle(ZT_DRAW_GHOST_REVERSE); break;
                case 3: toggle(ZT_DRAW_OUTLINE); break;
                case 4: toggle(ZT_DRAW_MIRROR); break;
                case 5: toggle(ZT_DRAW_FLIP); break;
                case 11: toggle(ZT_DRAW_TEXT_UNDERLINE); break;
                case 12: toggle(ZT_DRAW_TEXT_ONE_COLOUR); break;
                case 14:
                    // The colour byte is consumed here so that it is not drawn as a character. A
                    // 14 that ends the segment leaves the colour unchanged.
                    if (p + 1 < end) d.draw_colour = *++p;
                    break;
                default: break;
            }
        }
        if (advance >= 0) {
            if (d.draw_flags & ZT_DRAW_TEXT_UNDERLINE)
                ZtDrawHVLine(pen, y + lh, pen + advance, y + lh, d.draw_colour);
            pen += advance;
        }
    }
    return 1;
}

int ZtTextDraw(s32 x, s32 y, const char* text) {
    const Font f = current_font();
    // Returns before the window is replaced. Past this point there is no early exit, so the saved
    // window is restored at the end.
    if (!f || !text) return 1;
    DisplayRecord& d = ztDisplay;
    // Glyphs are clipped to the clip window: it stands in for the graphics window meanwhile.
    const s32 saved_x = d.window_x, saved_y = d.window_y, saved_w = d.window_width, saved_h = d.window_height;
    u8* const saved_ptr = d.window_ptr;
    const TextWindow& cw = ztTextClipWindow;
    const TextWindow& jw = ztTextJustifyWindow;
    d.window_x = cw.x;
    d.window_y = cw.y;
    d.window_width = cw.width;
    d.window_height = cw.height;
    d.window_ptr = cw.ptr;

    const s32 lh = f.line_height();
    const s32 sw = f.space_width();
    const s32 tab = sw * ztSpacesPerTab;
    // The glyph drawers count from the clip window's corner, so justify coordinates are shifted: x
    // = 5, jw.x = 100 and cw.x = 90 give 15.
    const s32 x0 = x + jw.x - cw.x;
    s32 y0 = y + jw.y - cw.y;
    s32 pen = x0;
    s32 count = 0;
    const u8* p = reinterpret_cast<const u8*>(text);
    const u8* segment = p;

    // The start of a line of measure m under the justification flags in force.
    auto justified_x = [&](s32 m) {
        const u16 flags = d.draw_flags;
        if (flags & ZT_DRAW_TEXT_LEFT) return x0;
        if (flags & ZT_DRAW_TEXT_RIGHT) return x0 + jw.width - m;
        if (flags & ZT_DRAW_TEXT_CENTRE) return x0 + (jw.width - m) / 2;
        return x0;
    };
    auto new_line = [&](const u8* next) {
        y0 += lh;
        pen = x0;
        segment = next;
        count = 0;
    };

    for (; *p; ++p) {
        const u8 b = *p;
        // How far the line reaches from the justify window's left edge, before this byte is added.
        const s32 m = pen - x0 + x;
        if (b >= 33) {
            pen += f.width(b);
        } else if (b == ' ' || b == '\t') {
            const s32 advance = b == ' ' ? sw : tab;
            pen += advance;
            const s32 after = pen - x0 + x;
            // Looks ahead to the next word, so the break falls before a word that would not fit.
            // Breaks are made at spaces and tabs alone; a word wider than the window is left
            // whole.
            if (after + word_width(f, p + 1) > jw.width) {
                // The room left without the breaking space, which is neither drawn nor counted. In
                // a window 100 wide, a line of 80 with two spaces of 4 has room 20, so each space
                // becomes 4 + 20 / 2 = 14. Any remainder of the division stays unused at the
                // right.
                const s32 room = jw.width - (after - advance);
                const u16 flags = d.draw_flags;
                bool broke = true;
                if (flags & ZT_DRAW_TEXT_LEFT) {
                    put_down_sprites(segment, p, x0, y0, sw);
                } else if (flags & ZT_DRAW_TEXT_RIGHT) {
                    put_down_sprites(segment, p, x0 + room, y0, sw);
                } else if (flags & ZT_DRAW_TEXT_CENTRE) {
                    put_down_sprites(segment, p, x0 + room / 2, y0, sw);
                } else if (flags & ZT_DRAW_TEXT_JUSTIFY) {
                    // A word measured short (a colour value of 9, 10 or 32 after byte 14)
                    // can leave negative room: such a line keeps the plain space width.
                    const s32 spaces = count > 0 && room >= 0 ? sw + room / count : sw;
                    put_down_sprites(segment, p, x0, y0, spaces);
                } else {
                    broke = false;
                    // With none of the four flags set the line is not wrapped and runs on into the
                    // clip window's edge.
                    count = 0;
                }
                // The next segment starts after the breaking space, so that space does not indent
                // the new line.
                if (broke) new_line(p + 1);
            } else {
                // A tab counts as several spaces because put_down_sprites widens it by the same
                // factor; otherwise the justified line would miss the right edge.
                count += b == ' ' ? 1 : ztSpacesPerTab;
            }
        } else if (b == '\n') {
            put_down_sprites(segment, p, justified_x(m), y0, sw);
            new_line(p);
        } else if (b == 6 || b == 7 || b == 8) {
            // A line already too wide is put down before the alignment changes. If it still fits,
            // nothing is drawn yet, and the new flag governs the whole line, including the text
            // before this byte.
            if (m > jw.width) {
                put_down_sprites(segment, p, x0, y0, sw);
                new_line(p);
            }
            toggle(b == 6 ? ZT_DRAW_TEXT_LEFT : b == 7 ? ZT_DRAW_TEXT_RIGHT : ZT_DRAW_TEXT_CENTRE);
        } else if (b == 14) {
            // Steps over the colour value so it is not measured or taken for a control byte. The
            // test keeps p from passing the terminating zero.
            if (p[1]) ++p;
        }
    }
    // The last line has no break to trigger it. Under full justification it starts at the left
    // with plain spaces.
    put_down_sprites(segment, p, justified_x(pen - x0 + x), y0, sw);

    d.window_x = saved_x;
    d.window_y = saved_y;
    d.window_width = saved_w;
    d.window_height = saved_h;
    d.window_ptr = saved_ptr;
    return 1;
}

u8 ZtCheapTextRow(u8 character, int row) {
    // Characters outside the table give blank rows, yet ZtDrawCheapText still moves its pen on, so
    // they appear as a gap.
    if (character < 32 || character > 127 || row < 0 || row > 5) return 0;
    return kCheapPatterns[kCheapGlyphs[character - 32][row] - '0'];
}

int ZtDrawCheapText(s32 x, s32 y, const char* text, u8 colour) {
    const DisplayRecord& d = ztDisplay;
    if (!text || !d.work_screen || d.work_width <= 0 || d.work_height <= 0) return 1;
    // The pen's place in the work screen: from window_ptr, as the graphics window's corner.
    std::ptrdiff_t corner = 0;
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(d.work_width) * d.work_height;
    if (d.window_ptr && d.window_ptr >= d.work_screen && d.window_ptr < d.work_screen + size)
        corner = d.window_ptr - d.work_screen;
    // Splits the offset into column and row: in a work screen 320 wide, offset 6410 is column 10
    // of row 20. Clipping below is against the work screen, not the graphics window.
    const s64 left = static_cast<s64>(corner % d.work_width) + x;
    const s64 top = static_cast<s64>(corner / d.work_width) + y;
    s64 pen = left;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p, pen += 4) {
        for (int row = 0; row < 6; ++row) {
            const u8 bits = ZtCheapTextRow(*p, row);
            const s64 sy = top + row;
            if (!bits || sy < 0 || sy >= d.work_height) continue;
            for (int col = 0; col < 3; ++col) {
                const s64 sx = pen + col;
                // Column 0 tests bit 2, the left pixel. Three columns and a pen step of 4 leave
                // one blank column between characters.
                if ((bits & (4 >> col)) && sx >= 0 && sx < d.work_width)
                    d.work_screen[sy * d.work_width + sx] = colour;
            }
        }
    }
    return 1;
}

void ZtTextDrawAssertForm(const char* message, const char* source_file, u32 line) {
    DisplayRecord& d = ztDisplay;
    if (!d.work_screen || d.work_width <= 0) return;
    const s32 rows = std::min(72, d.work_height);
    const s32 width = std::min(d.screen_width > 0 ? d.screen_width : d.work_width, d.work_width);
    for (s32 y = 0; y < rows; ++y)
        std::memset(d.work_screen + static_cast<std::ptrdiff_t>(y) * d.work_width, 0,
                    static_cast<size_t>(width));
    // The form is placed on the screen, whatever the graphics window.
    u8* const saved_ptr = d.window_ptr;
    // ZtDrawCheapText takes its origin from window_ptr alone, so replacing this one field is
    // enough, and it is put back afterwards.
    d.window_ptr = d.work_screen;
    char text[512];
    ZtDrawCheapText(0, 12, "Warning a library assertion occured:", 1);
    ZtDrawCheapText(0, 24, message ? message : "", 1);
    // "In   : %s\nline : %u": the built-in font has no line break, so the line number
    // goes on the row below.
    std::snprintf(text, sizeof text, "In   : %s", source_file ? source_file : "");
    ZtDrawCheapText(0, 36, text, 1);
    std::snprintf(text, sizeof text, "line : %u", line);
    ZtDrawCheapText(0, 42, text, 1);
    ZtDrawCheapText(0, 48, "Enter 'K' to Kill the Application or 'C' to Continue : ", 1);
    d.window_ptr = saved_ptr;
}

namespace {

// Reads the answer from the console: 'k' or 'c' (end of input counts as 'k').
int console_answer() {
    for (;;) {
        const int c = std::getchar();
        // Without this case a closed input would keep the loop running forever. Other characters,
        // such as the newline after an answer, are ignored.
        if (c == EOF) return 'k';
        const int lower = std::tolower(c);
        if (lower == 'k' || lower == 'c') return lower;
    }
}

} // namespace

int ZtTextAssertPrompt(const char* message, const char* source_file, u32 line) {
    const bool keyboard = ZtIsIKeyboardInstalled() == 1;
    const bool screen = ZtScreenIsInitialised() == 1 && ztDisplay.work_screen;
    u8 saved[6] = {};
    if (screen) {
        // The two colours must be saved before they are overwritten. The form uses just colours 0
        // and 1, so the rest of the palette stays as it was.
        ZtPaletteGetRange(saved, 0, 2);
        const u8 black_and_white[6] = {0, 0, 0, 63, 63, 63};
        ZtPaletteSetRange(black_and_white, 0, 2);
        ZtTextDrawAssertForm(message, source_file, line);
        ZtScreenSwap();
    } else {
        std::printf("\nWarning a library assertion occured:\n\n%s\n\nIn   : %s\nline : %u",
                    message ? message : "", source_file ? source_file : "", line);
        std::printf("\n\nEnter 'K' to Kill the Application or 'C' to Continue : ");
        std::fflush(stdout);
    }
    int answer;
    // The answer's source is chosen apart from the output: a screen without the keyboard handler
    // shows the form but reads the console.
    if (keyboard) {
        for (;;) {
            // Keys are tested before the pump runs, so one already held down on entry answers at
            // once.
            if (ztKeyOn[0x25]) {
                answer = 'k';
                break;
            }
            if (ztKeyOn[0x2E]) {
                answer = 'c';
                break;
            }
            if (!platform::pump_step()) { // the window was closed
                answer = 'k';
                break;
            }
        }
    } else {
        answer = console_answer();
    }
    if (answer == 'k') {
        // Killing shuts the devices down instead of restoring the palette. Continuing restores the
        // two colours but not the work screen pixels the form replaced.
        if (keyboard) ZtIKeyboardClose();
        if (screen) ZtScreenReset();
        return 'k';
    }
    if (screen) ZtPaletteSetRange(saved, 0, 2);
    return 'c';
}

void ZtTextInstallAssertPrompt() {
    // The prompt checks the keyboard and screen each time it is called, so it can be installed
    // before either is set up.
    ZtAssertSetScreenPrompt(ZtTextAssertPrompt);
}
