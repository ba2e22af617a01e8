// The game's font sheets: the GUI fonts data\font2-0 (320 x 200 modes) and data\font2-1
// (640-wide modes), and the front-end fonts LDATA\FRONTFT1 .. FRONTFT4.
//
// Layout of a font sheet (225 records): record 0 is empty and unused; record 1 stands for
// the space, a blank sprite whose width is the space width and whose height is the line
// height; record b - 31 is the glyph of byte b for b = 33 .. 255. Every glyph's top-left
// corner is the pen position; glyphs share one baseline. Bytes 127 .. 255 have a small
// hollow box as their glyph, so a character the fonts do not cover shows.
//
// The glyphs are drawn here from one hand-made proportional pixel font (9 rows: 7 above the
// baseline, 2 for descenders; most letters 5 columns wide), scaled and coloured per font.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace mkdata {
namespace {

constexpr int kRows = 9;
constexpr uint8_t kFontsClear = 255; // the canvases' see-through index (not a glyph colour)

struct GlyphSource {
    char code;
    const char* rows; // rows top first, separated by '|'; '#' is ink
};

// clang-format off
constexpr GlyphSource kGlyphs[] = {
    {'!', "#|#|#|#|#|.|#"},
    {'"', "#.#|#.#"},
    {'#', ".#.#.|#####|.#.#.|.#.#.|#####|.#.#."},
    {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {'%', "##..#|##.#.|...#.|..#..|.#...|.#.##|#..##"},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"},
    {'\'', "#|#"},
    {'(', ".#|#.|#.|#.|#.|#.|.#"},
    {')', "#.|.#|.#|.#|.#|.#|#."},
    {'*', ".....|#.#.#|.###.|#####|.###.|#.#.#"},
    {'+', ".....|..#..|..#..|#####|..#..|..#.."},
    {',', "..|..|..|..|..|.#|.#|#."},
    {'-', "....|....|....|####"},
    {'.', ".|.|.|.|.|.|#"},
    {'/', "....#|...#.|...#.|..#..|.#...|.#...|#...."},
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###."},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####"},
    {'3', ".###.|#...#|....#|..##.|....#|#...#|.###."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {'5', "#####|#....|####.|....#|....#|#...#|.###."},
    {'6', ".###.|#....|#....|####.|#...#|#...#|.###."},
    {'7', "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {'9', ".###.|#...#|#...#|.####|....#|....#|.###."},
    {':', ".|.|#|.|.|#"},
    {';', "..|..|.#|..|..|.#|.#|#."},
    {'<', "...#|..#.|.#..|#...|.#..|..#.|...#"},
    {'=', "....|....|####|....|####"},
    {'>', "#...|.#..|..#.|...#|..#.|.#..|#..."},
    {'?', ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {'@', ".###.|#...#|#.###|#.#.#|#.###|#....|.###."},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###."},
    {'D', "####.|#...#|#...#|#...#|#...#|#...#|####."},
    {'E', "#####|#....|#....|####.|#....|#....|#####"},
    {'F', "#####|#....|#....|####.|#....|#....|#...."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####"},
    {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', "###|.#.|.#.|.#.|.#.|.#.|###"},
    {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
    {'L', "#....|#....|#....|#....|#....|#....|#####"},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
    {'N', "#...#|##..#|#.#.#|#..##|#...#|#...#|#...#"},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."},
    {'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {'S', ".###.|#...#|#....|.###.|....#|#...#|.###."},
    {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|##.##|#...#"},
    {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
    {'[', "##|#.|#.|#.|#.|#.|##"},
    {'\\', "#....|.#...|.#...|..#..|...#.|...#.|....#"},
    {']', "##|.#|.#|.#|.#|.#|##"},
    {'^', "..#..|.#.#.|#...#"},
    {'_', ".....|.....|.....|.....|.....|.....|.....|#####"},
    {'`', "#.|.#"},
    {'a', ".....|.....|.###.|....#|.####|#...#|.####"},
    {'b', "#....|#....|####.|#...#|#...#|#...#|####."},
    {'c', "....|....|.###|#...|#...|#...|.###"},
    {'d', "....#|....#|.####|#...#|#...#|#...#|.####"},
    {'e', ".....|.....|.###.|#...#|#####|#....|.###."},
    {'f', "..##|.#..|###.|.#..|.#..|.#..|.#.."},
    {'g', ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###."},
    {'h', "#....|#....|####.|#...#|#...#|#...#|#...#"},
    {'i', "#|.|#|#|#|#|#"},
    {'j', "..#|...|.##|..#|..#|..#|..#|..#|##."},
    {'k', "#...|#...|#..#|#.#.|##..|#.#.|#..#"},
    {'l', "##.|.#.|.#.|.#.|.#.|.#.|.##"},
    {'m', ".....|.....|####.|#.#.#|#.#.#|#.#.#|#.#.#"},
    {'n', "....|....|###.|#..#|#..#|#..#|#..#"},
    {'o', ".....|.....|.###.|#...#|#...#|#...#|.###."},
    {'p', ".....|.....|####.|#...#|#...#|#...#|####.|#....|#...."},
    {'q', ".....|.....|.####|#...#|#...#|#...#|.####|....#|....#"},
    {'r', "....|....|#.##|##..|#...|#...|#..."},
    {'s', "....|....|.###|#...|.##.|...#|###."},
    {'t', ".#..|.#..|###.|.#..|.#..|.#..|..##"},
    {'u', "....|....|#..#|#..#|#..#|#..#|.###"},
    {'v', ".....|.....|#...#|#...#|.#.#.|.#.#.|..#.."},
    {'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#."},
    {'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#"},
    {'y', "....|....|#..#|#..#|#..#|#..#|.###|...#|###."},
    {'z', "....|....|####|...#|..#.|.#..|####"},
    {'{', "..#|.#.|.#.|#..|.#.|.#.|..#"},
    {'|', "#|#|#|#|#|#|#|#"},
    {'}', "#..|.#.|.#.|..#|.#.|.#.|#.."},
    {'~', ".....|.....|.#...|#.#.#|...#."},
};
// clang-format on

// The glyph of bytes the font does not cover.
constexpr const char* kMissing = "....|####|#..#|#..#|#..#|#..#|####";

// Code page 437's accented letters: a base letter with a mark above it (or a cedilla
// below). Small letters keep their shape under a mark on the two top rows; capitals are
// drawn six rows high below a mark on the top row.
enum Mark { kAcute, kGrave, kCircumflex, kDiaeresis, kRing, kTilde, kCedilla };
constexpr const char* kMarks[] = {"..#|.#.", "#..|.#.", ".#.|#.#", "#.#|...", "###|#.#", ".#.#|#.#.", ""};
struct Accented {
    uint8_t code;
    char base;
    Mark mark;
};
constexpr Accented kAccented[] = {
    {0x80, 'C', kCedilla},    {0x81, 'u', kDiaeresis},  {0x82, 'e', kAcute},     {0x83, 'a', kCircumflex},
    {0x84, 'a', kDiaeresis},  {0x85, 'a', kGrave},      {0x86, 'a', kRing},      {0x87, 'c', kCedilla},
    {0x88, 'e', kCircumflex}, {0x89, 'e', kDiaeresis},  {0x8A, 'e', kGrave},     {0x8B, 'i', kDiaeresis},
    {0x8C, 'i', kCircumflex}, {0x8D, 'i', kGrave},      {0x8E, 'A', kDiaeresis}, {0x8F, 'A', kRing},
    {0x90, 'E', kAcute},      {0x93, 'o', kCircumflex}, {0x94, 'o', kDiaeresis}, {0x95, 'o', kGrave},
    {0x96, 'u', kCircumflex}, {0x97, 'u', kGrave},      {0x98, 'y', kDiaeresis}, {0x99, 'O', kDiaeresis},
    {0x9A, 'U', kDiaeresis},  {0xA0, 'a', kAcute},      {0xA1, 'i', kAcute},     {0xA2, 'o', kAcute},
    {0xA3, 'u', kAcute},      {0xA4, 'n', kTilde},      {0xA5, 'N', kTilde},
};
// Other letters and signs of the code page.
constexpr GlyphSource kMoreGlyphs[] = {
    {static_cast<char>(0xA8), "..#..|.....|..#..|.#...|#....|#...#|.###."}, // inverted question mark
    {static_cast<char>(0xAD), "#|.|#|#|#|#|#"},                             // inverted exclamation mark
    {static_cast<char>(0xE1), ".##.|#..#|#..#|#.#.|#..#|#..#|#.#."},        // sharp s
};

// A glyph as ink (1) and paper (0), kRows tall.
struct Bitmap {
    int width = 0;
    std::vector<std::string> rows;
    bool ink(int x, int y) const {
        return y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 &&
               x < static_cast<int>(rows[y].size()) && rows[y][x] == '#';
    }
};

Bitmap parse(const char* source) {
    Bitmap b;
    std::string row;
    for (const char* p = source;; ++p) {
        if (*p == '|' || *p == 0) {
            b.width = std::max(b.width, static_cast<int>(row.size()));
            b.rows.push_back(row);
            row.clear();
            if (*p == 0) break;
        } else {
            row += *p;
        }
    }
    b.rows.resize(kRows);
    return b;
}

Bitmap accented(const Bitmap& base, char letter, Mark mark) {
    Bitmap b = base;
    if (letter == 'i') b = parse("...|...|.#.|.#.|.#.|.#.|.#."); // the dotless body, room for a mark
    const bool capital = letter >= 'A' && letter <= 'Z';
    if (capital && mark != kCedilla) {
        // Six of the capital's seven rows, below a mark of one row.
        const int dropped = letter == 'N' ? 5 : letter == 'A' || letter == 'E' ? 2 : 3;
        std::vector<std::string> squeezed(kRows);
        for (int r = 0, to = 1; r < 7; ++r)
            if (r != dropped) squeezed[to++] = b.rows[r];
        b.rows = squeezed;
    }
    auto put = [&b](int row, int x, const std::string& ink) {
        std::string& line = b.rows[row];
        if (static_cast<int>(line.size()) < b.width) line.resize(b.width, '.');
        for (size_t i = 0; i < ink.size(); ++i)
            if (ink[i] == '#' && x + static_cast<int>(i) < b.width) line[x + i] = '#';
    };
    if (mark == kCedilla) {
        const int x = b.width / 2 - 1;
        put(7, x + 1, "#");
        put(8, x, "#");
        return b;
    }
    static constexpr const char* kCapitalMarks[] = {"..#", "#..", ".#.", "#.#", ".#.", "####", ""};
    const Bitmap m = parse(capital ? kCapitalMarks[mark] : kMarks[mark]);
    const int x = std::max((b.width - m.width) / 2, 0);
    put(0, x, m.rows[0]);
    if (!capital) put(1, x, m.rows[1]);
    return b;
}

const Bitmap* glyph_source(int code) {
    static const std::vector<Bitmap> table = [] {
        std::vector<Bitmap> t(256);
        for (const GlyphSource& g : kGlyphs) t[static_cast<uint8_t>(g.code)] = parse(g.rows);
        const Bitmap missing = parse(kMissing);
        for (int c = 127; c < 256; ++c) t[c] = missing;
        for (const GlyphSource& g : kMoreGlyphs) t[static_cast<uint8_t>(g.code)] = parse(g.rows);
        for (const Accented& a : kAccented)
            t[a.code] = accented(t[static_cast<uint8_t>(a.base)], a.base, a.mark);
        return t;
    }();
    return code >= 33 && code < 256 ? &table[code] : nullptr;
}

using Style = FontStyle;

uint8_t ink_colour(const Style& s, int y) {
    // y counts output rows of the scaled glyph; shade slides from top to baseline.
    const int baseline = 7 * s.scale - 1;
    const int shade =
        s.top_shade + (s.bottom_shade - s.top_shade) * std::min(y, baseline + s.scale) / baseline;
    return static_cast<uint8_t>(s.ramp + std::clamp(shade, 0, 15));
}

// The edge's size: the extra columns and rows a glyph takes.
int edge(const Style& s) {
    return s.outline ? 2 : 1;
}

Canvas draw_glyph(const Bitmap& b, const Style& s) {
    const int w = b.width * s.scale;
    const int h = kRows * s.scale;
    const int e = edge(s);
    const int gap = s.scale; // letter spacing, transparent on the glyph's right
    Canvas c(w + e + gap, h + e, kFontsClear);
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && b.ink(x / s.scale, y / s.scale); };
    const int shift = s.outline ? 1 : 0;
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x) {
            if (ink(x, y)) continue;
            bool near = false;
            if (s.outline) {
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = ink(x + dx, y + dy);
            } else {
                near = ink(x - 1, y - 1) || ink(x - 1, y) || ink(x, y - 1);
            }
            if (near) c.set(x + shift, y + shift, s.edge_colour);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) c.set(x + shift, y + shift, ink_colour(s, y));
    return c;
}

struct FontFile {
    const char* data_file;
    const char* table_file;
    Style style;
};

bool write_fonts(const Context& ctx) {
    const FontFile fonts[] = {
        // GUI fonts: pale gold over a black shadow, the 640-wide one at twice the size.
        {"DATA/font2-0.dat", "DATA/font2-0.tab", {"gui", 1, kGold, 15, 11, false, 0}},
        {"DATA/font2-1.dat", "DATA/font2-1.tab", {"gui hi-res", 2, kGold, 15, 11, false, 0}},
        // Front-end fonts by style: 0 a large outlined title font, 1 the menu font in gold,
        // 2 its highlighted form in orange, 3 its disabled form in grey.
        {"LDATA/FRONTFT1.DAT", "LDATA/FRONTFT1.TAB", {"front title", 3, kGold, 15, 9, true, kEarth + 2}},
        {"LDATA/FRONTFT2.DAT", "LDATA/FRONTFT2.TAB", {"front menu", 2, kGold, 15, 8, false, 0}},
        {"LDATA/FRONTFT3.DAT", "LDATA/FRONTFT3.TAB", {"front highlight", 2, kOrange, 15, 10, false, 0}},
        {"LDATA/FRONTFT4.DAT", "LDATA/FRONTFT4.TAB", {"front disabled", 2, kGrey, 11, 6, false, 0}},
    };
    for (const FontFile& f : fonts) {
        const SpriteSheet sheet = build_font(f.style);
        if (sheet.count() != 225) {
            std::fprintf(stderr, "mkdata: font %s has %zu records\n", f.style.name, sheet.count());
            return false;
        }
        if (!sheet.write(ctx.installed / f.data_file, ctx.installed / f.table_file)) return false;
    }
    return true;
}

} // namespace

MKDATA_WRITER("fonts", write_fonts);

SpriteSheet build_font(const FontStyle& s) {
    SpriteSheet sheet;
    sheet.add_empty();
    const int line_height = (kRows + 1) * s.scale + edge(s);
    const int space_width = 3 * s.scale + edge(s);
    sheet.add_blank(space_width, line_height);
    for (int code = 33; code < 256; ++code) sheet.add(draw_glyph(*glyph_source(code), s), kFontsClear);
    return sheet;
}

int text_width(const std::string& text, int scale) {
    int w = 0;
    for (unsigned char c : text) {
        const Bitmap* b = glyph_source(c);
        w += (b ? b->width + 1 : 4) * scale;
    }
    return w;
}

void draw_text(Canvas& canvas, int x, int y, const std::string& text, uint8_t colour, int scale) {
    for (int pass = 0; pass < 2; ++pass) {
        int pen = x;
        for (unsigned char c : text) {
            const Bitmap* b = glyph_source(c);
            if (!b) {
                pen += 4 * scale;
                continue;
            }
            for (int gy = 0; gy < kRows; ++gy)
                for (int gx = 0; gx < b->width; ++gx) {
                    if (!b->ink(gx, gy)) continue;
                    const int shift = pass == 0 ? 1 : 0;
                    canvas.fill_rect(pen + gx * scale + shift, y + gy * scale + shift, scale, scale,
                                     pass == 0 ? uint8_t{0} : colour);
                }
            pen += (b->width + 1) * scale;
        }
    }
}

void draw_text_centred(Canvas& canvas, int x, int y, const std::string& text, uint8_t colour, int scale) {
    draw_text(canvas, x - text_width(text, scale) / 2, y, text, colour, scale);
}

} // namespace mkdata
