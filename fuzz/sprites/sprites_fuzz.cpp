// Sprite sheets from outside (a .TAB and a .DAT file): set-up must take or refuse every
// record, a second set-up must change nothing, and every record must then draw, by each of
// the three drawers, mirrored, flipped and translucent, at places in and around a small
// graphics window, without touching a pixel outside the window. The same sheet is then the
// font of the text drawer, which draws a string of the input (control bytes and all).
//
// Input: byte 0 options; bytes 1-2 the table's length T (little-endian; any length, a
// whole number of records or not); T bytes of table; one byte L and L bytes of text; the
// rest is the data file.
#include "library/dos/display.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr s32 kWidth = 72, kHeight = 56;                                // the work screen
constexpr s32 kWindowX = 5, kWindowY = 4, kWindowW = 57, kWindowH = 41; // the graphics window
constexpr u8 kBackground = 0xEE;

// A translucency table: any pair of colours gives a colour.
std::vector<u8>& ghost_table() {
    static std::vector<u8> table = [] {
        std::vector<u8> t(256 * 256);
        for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<u8>(i * 7 + (i >> 8));
        return t;
    }();
    return table;
}

void set_window(std::vector<u8>& screen) {
    ztDisplay = {};
    ztDisplay.work_screen = screen.data();
    ztDisplay.work_width = ztDisplay.screen_width = kWidth;
    ztDisplay.work_height = ztDisplay.screen_height = kHeight;
    ztDisplay.window_x = kWindowX;
    ztDisplay.window_y = kWindowY;
    ztDisplay.window_width = kWindowW;
    ztDisplay.window_height = kWindowH;
    ztDisplay.window_ptr = screen.data() + kWindowY * kWidth + kWindowX;
}

bool outside_window_untouched(const std::vector<u8>& screen) {
    for (s32 y = 0; y < kHeight; ++y)
        for (s32 x = 0; x < kWidth; ++x) {
            const bool inside =
                x >= kWindowX && x < kWindowX + kWindowW && y >= kWindowY && y < kWindowY + kWindowH;
            if (!inside && screen[static_cast<size_t>(y * kWidth + x)] != kBackground) return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    if (size < 4 || size > (1u << 20)) return 0;
    const u8 options = in[0];
    const size_t table_bytes = in[1] | in[2] << 8;
    if (3 + table_bytes + 1 > size) return 0;
    const size_t text_length = in[3 + table_bytes];
    const size_t data_at = 3 + table_bytes + 1 + text_length;
    if (data_at > size) return 0;

    // Each file in a block of its own size; the table file may end inside a record, and
    // only its whole records are ever read or written.
    std::unique_ptr<u8[]> table_block(new u8[table_bytes ? table_bytes : 1]);
    if (table_bytes) std::memcpy(table_block.get(), in + 3, table_bytes);
    // The data block is never null, as the file loader's is not, even for an empty file.
    const size_t data_size = size - data_at;
    std::unique_ptr<u8[]> data_block(new u8[data_size]);
    if (data_size) std::memcpy(data_block.get(), in + data_at, data_size);
    u8* const data = data_block.get();
    std::vector<char> text(in + 3 + table_bytes + 1, in + data_at);
    text.push_back('\0');

    ZkSprite* first = reinterpret_cast<ZkSprite*>(table_block.get());
    ZkSprite* end = reinterpret_cast<ZkSprite*>(table_block.get() + table_bytes);
    const size_t records = ZtSpriteTableCount(first, end);
    if (records != table_bytes / sizeof(ZkSprite)) std::abort();
    const size_t whole = records * sizeof(ZkSprite);
    u8* data_end = data + data_size;
    const int taken = ZtSpriteSetup(first, end, data, data_end);
    if (taken != 1 && taken != -1) std::abort();
    // The bytes after the last whole record are not touched.
    if (std::memcmp(table_block.get() + whole, in + 3 + whole, table_bytes - whole) != 0) std::abort();
    const std::vector<u8> once(table_block.get(), table_block.get() + table_bytes);
    ZtSpriteSetup(first, end, data, data_end);
    if (table_bytes && std::memcmp(once.data(), table_block.get(), table_bytes) != 0) std::abort();
    const s32 counted = ZtSpriteSheetCount(first);
    if (taken == 1 && records && counted != static_cast<s32>(records)) std::abort();

    std::vector<u8> screen(static_cast<size_t>(kWidth * kHeight), kBackground);
    set_window(screen);
    if (options & 0x10) ztDisplay.ghost_table_ptr = ghost_table().data();
    u8 remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = static_cast<u8>(255 - i);
    const size_t draws = records < 512 ? records : 512;
    for (size_t i = 0; i < draws; ++i) {
        const ZkSprite* s = first + i;
        // Places in, across and beyond every edge of the window.
        const s32 x = static_cast<s32>((i * 13 + options) % (kWindowW + 2 * 40)) - 40;
        const s32 y = static_cast<s32>((i * 7 + (options >> 3)) % (kWindowH + 2 * 40)) - 40;
        ztDisplay.draw_flags = static_cast<u16>((options + i) & 0x0F);
        ZtSpriteDraw(x, y, s);
        ZtSpriteDrawOneColour(x + 3, y - 2, s, static_cast<u8>(i));
        sprite_draw_remapped(x - 5, y + 4, s, (i & 1) ? remap : nullptr);
        if (const u8* d = ZtSpriteData(s)) {
            if (d < data || d >= data_end) std::abort();
        }
    }
    ztDisplay.draw_flags = 0;
    if (!outside_window_untouched(screen)) std::abort();

    // The sheet as the font of the text drawer, its windows inside the graphics window.
    // (A font is a set-up sheet: the text drawer bounds its glyphs by the sheet's count.)
    ztFontPtr = counted >= 0 ? first : nullptr;
    ZtTextSetWindow(kWindowX + (options & 3), kWindowY + 1, kWindowW - 3 - (options & 7), kWindowH - 1);
    if (options & 0x20) ZtTextSetClipWindow(kWindowX + 8, kWindowY + 6, 20, 12);
    ztDisplay.draw_flags = (options & 0x40) ? ZT_DRAW_TEXT_JUSTIFY : 0;
    ZtTextStringWidth(text.data());
    ZtTextWordWidth(text.data());
    ZtTextStringHeight(text.data());
    ZtTextDraw(static_cast<s32>(options & 0x0F) - 4, static_cast<s32>(options >> 4) - 6, text.data());
    ztFontPtr = nullptr;
    if (!outside_window_untouched(screen)) std::abort();
    // The drawer gives the graphics window back as it found it.
    if (ztDisplay.window_x != kWindowX || ztDisplay.window_y != kWindowY ||
        ztDisplay.window_width != kWindowW || ztDisplay.window_height != kWindowH ||
        ztDisplay.window_ptr != screen.data() + kWindowY * kWidth + kWindowX)
        std::abort();

    ZtSpriteReset(first, end, data, data_end);
    if (ZtSpriteSheetCount(first) != -1 && records) std::abort();
    if (std::memcmp(table_block.get() + whole, in + 3 + whole, table_bytes - whole) != 0) std::abort();
    ztDisplay = {};
    ztSpacesPerTab = 4;
    return 0;
}
