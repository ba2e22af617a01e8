#include "library/general/sprite.h"

#include "tests/library/general/sprite_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using sprite_fixture::encode;
using sprite_fixture::kBackground;
using sprite_fixture::Picture;

struct Sheet {
    std::vector<u8> data;
    std::vector<ZkSprite> table;
    bool set_up = false;

    size_t add(const Picture& rows) {
        const std::vector<u8> code = encode(rows);
        table.push_back({static_cast<u32>(data.size()), static_cast<u8>(rows.empty() ? 0 : rows[0].size()),
                         static_cast<u8>(rows.size())});
        data.insert(data.end(), code.begin(), code.end());
        return table.size() - 1;
    }
    int setup() {
        set_up = true;
        return ZtSpriteSetup(table.data(), table.data() + table.size(), data.data(),
                             data.data() + data.size());
    }
    void reset() {
        ZtSpriteReset(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        set_up = false;
    }
    ~Sheet() {
        if (set_up) reset();
    }
    const ZkSprite* operator[](size_t i) const { return &table[i]; }
};

// A work screen of its own with a graphics window inside it.
struct Screen {
    std::vector<u8> pixels;
    s32 width, height;
    Screen(s32 w, s32 h) : pixels(static_cast<size_t>(w * h), kBackground), width(w), height(h) {
        ztDisplay = {};
        ztDisplay.work_screen = pixels.data();
        ztDisplay.work_width = ztDisplay.screen_width = w;
        ztDisplay.work_height = ztDisplay.screen_height = h;
        window(0, 0, w, h);
    }
    ~Screen() { ztDisplay = {}; }
    void window(s32 x, s32 y, s32 w, s32 h) {
        ztDisplay.window_x = x;
        ztDisplay.window_y = y;
        ztDisplay.window_width = w;
        ztDisplay.window_height = h;
        ztDisplay.window_ptr = pixels.data() + y * width + x;
    }
    u8& at(s32 x, s32 y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

// What drawing the picture at (x, y) of the window must give: every opaque pixel that lands
// inside the window gets colour(pixel, old), nothing else changes.
template <class Colour>
std::vector<u8> expected(const Screen& s, const Picture& pic, s32 x, s32 y, u16 flags, Colour colour) {
    std::vector<u8> out = s.pixels;
    const s32 h = static_cast<s32>(pic.size());
    const s32 w = h ? static_cast<s32>(pic[0].size()) : 0;
    for (s32 i = 0; i < h; ++i) {
        for (s32 j = 0; j < w; ++j) {
            if (pic[i][j] == '.') continue;
            const s32 col = (flags & ZT_DRAW_MIRROR) ? x + w - 1 - j : x + j;
            const s32 row = (flags & ZT_DRAW_FLIP) ? y + h - 1 - i : y + i;
            if (col < 0 || row < 0 || col >= ztDisplay.window_width || row >= ztDisplay.window_height)
                continue;
            u8& p = out[static_cast<size_t>((ztDisplay.window_y + row) * s.width + ztDisplay.window_x + col)];
            p = colour(static_cast<u8>(pic[i][j]), p);
        }
    }
    return out;
}

const Picture kArrow = {
    "ab....c",
    ".de..f.",
    "..ghij.",
    "...k...",
};

TEST(SpriteSetup, OffsetsBecomeAddressesAndBack) {
    Sheet sheet;
    sheet.add(kArrow);
    sheet.add({"xy", "zw"});
    sheet.table.push_back({static_cast<u32>(sheet.data.size()), 0, 0}); // empty, offset at the end
    const std::vector<ZkSprite> file = sheet.table;
    ASSERT_EQ(sheet.setup(), 1);
    EXPECT_EQ(ZtSpriteSheetCount(sheet.table.data()), 3);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(sheet.table[i].data >> 24, 0u);
        EXPECT_EQ(ZtAddressToPointer(sheet.table[i].data), sheet.data.data() + file[i].data);
        EXPECT_EQ(ZtSpriteData(sheet[i]), sheet.data.data() + file[i].data);
    }
    EXPECT_EQ(ZtSpriteData(sheet[2]), nullptr);
    const std::vector<ZkSprite> once = sheet.table;
    ASSERT_EQ(sheet.setup(), 1);
    for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(u32{sheet.table[i].data}, u32{once[i].data});
    const u32 address = sheet.table[0].data;
    sheet.reset();
    for (size_t i = 0; i < file.size(); ++i) EXPECT_EQ(u32{sheet.table[i].data}, u32{file[i].data});
    EXPECT_EQ(ZtAddressToPointer(address), nullptr); // the region is gone with the sheet
    EXPECT_EQ(ZtSpriteSheetCount(sheet.table.data()), -1);
}

TEST(SpriteSetup, RefusesBadRecords) {
    struct Case {
        const char* what;
        std::vector<u8> data;
        ZkSprite record;
    } cases[] = {
        {"offset past the data", {1, 5, 0}, {3, 1, 1}},
        {"offset far past the data", {1, 5, 0}, {0x00FFFFF0u, 1, 1}},
        {"literal past the end of the data", {3, 5, 6}, {0, 3, 1}},
        {"line without its end", {2, 5, 6}, {0, 2, 1}},
        {"fewer lines than the height", {1, 5, 0}, {0, 1, 2}},
        {"pixel beyond the width", {0x81, 2, 5, 5, 0}, {0, 4, 1}}, // skip 127, then a literal
        {"literal wider than the sprite", {3, 5, 5, 5, 0}, {0, 2, 1}},
        {"address in another region", {1, 5, 0}, {0x7F000000u, 1, 1}},
        {"empty record past the data", {1, 5, 0}, {4, 0, 0}},
    };
    for (auto& c : cases) {
        // A good one-pixel sprite first, then the case's data.
        std::vector<u8> data = {1, 9, 0};
        data.insert(data.end(), c.data.begin(), c.data.end());
        ZkSprite bad = c.record;
        if ((bad.data >> 24) == 0) bad.data += 3;
        std::vector<ZkSprite> table = {{0, 1, 1}, bad};
        ZkSprite* first = table.data();
        u8* data_end = data.data() + data.size();
        EXPECT_EQ(ZtSpriteSetup(first, first + 2, data.data(), data_end), -1) << c.what;
        EXPECT_EQ(ZtSpriteData(&table[1]), nullptr) << c.what;
        EXPECT_EQ(table[1].width, c.record.width) << c.what;
        ASSERT_NE(ZtSpriteData(&table[0]), nullptr) << c.what;
        EXPECT_EQ(*ZtSpriteData(&table[0]), 1) << c.what;
        // Set up again: still refused, the good record unchanged.
        const u32 good = table[0].data;
        EXPECT_EQ(ZtSpriteSetup(first, first + 2, data.data(), data_end), 1) << c.what;
        EXPECT_EQ(ZtSpriteData(&table[1]), nullptr) << c.what;
        EXPECT_EQ(u32{table[0].data}, good) << c.what;
        // Reset and set up once more: the refused record is refused again.
        ZtSpriteReset(first, first + 2, data.data(), data_end);
        EXPECT_EQ(ZtSpriteSetup(first, first + 2, data.data(), data_end), -1) << c.what;
        ZtSpriteReset(first, first + 2, data.data(), data_end);
    }
    // The data's length bounds the check, not the buffer behind it: a sprite whose data is
    // whole in memory but not inside the block is refused.
    std::vector<u8> data = {2, 7, 7, 0};
    ZkSprite record = {0, 2, 1};
    EXPECT_EQ(ZtSpriteSetup(&record, &record + 1, data.data(), data.data() + 3), -1);
    ZtSpriteReset(&record, &record + 1, data.data(), data.data() + 3);
    // No data block at all, or the ends the wrong way round.
    EXPECT_EQ(ZtSpriteSetup(&record, &record + 1, nullptr, nullptr), -1);
    EXPECT_EQ(ZtSpriteSetup(&record, &record + 1, data.data() + 3, data.data()), -1);
}

// A table file's offset whose top byte happens to be the region the sheet's data gets looks
// like an address of the sheet: its data is checked all the same, never drawn unchecked.
TEST(SpriteSetup, AnOffsetThatLooksLikeAnAddressIsChecked) {
    std::vector<u8> data = {1, 9, 0, 3, 5}; // a one-pixel sprite; at 3 a literal of 3 cut short
    u8* data_end = data.data() + data.size();
    ZkSprite probe = {0, 1, 1};
    ASSERT_EQ(ZtSpriteSetup(&probe, &probe + 1, data.data(), data_end), 1);
    const u32 region = probe.data >> 24;
    ZtSpriteReset(&probe, &probe + 1, data.data(), data_end);
    // The next set-up of the same block gets the same region again.
    std::vector<ZkSprite> table = {{region << 24 | 3, 3, 1}, {region << 24, 1, 1}};
    ZkSprite* first = table.data();
    EXPECT_EQ(ZtSpriteSetup(first, first + 2, data.data(), data_end), -1);
    EXPECT_EQ(u32{table[0].data} >> 24, region);
    EXPECT_EQ(ZtSpriteData(&table[0]), nullptr);
    ASSERT_NE(ZtSpriteData(&table[1]), nullptr);
    EXPECT_EQ(*ZtSpriteData(&table[1]), 1);
    ZtSpriteReset(first, first + 2, data.data(), data_end);
}

TEST(SpriteSetup, DataCheck) {
    const u8 ok[] = {0x80, 2, 1, 2, 0, 0}; // skip 128, two pixels, end; an empty line
    EXPECT_EQ(ZtSpriteDataIsValid(ok, sizeof ok, 130, 2), 1);
    EXPECT_EQ(ZtSpriteDataIsValid(ok, sizeof ok, 129, 2), 0);
    EXPECT_EQ(ZtSpriteDataIsValid(ok, sizeof ok - 1, 130, 2), 0);
    EXPECT_EQ(ZtSpriteDataIsValid(ok, sizeof ok, 130, 3), 0);
    EXPECT_EQ(ZtSpriteDataIsValid(nullptr, 0, 1, 1), 0);
}

TEST(SpriteSetup, Lists) {
    Sheet a, b;
    a.add(kArrow);
    b.add({"pq"});
    ZkSprite *a_first = a.table.data(), *a_end = a_first + 1, *b_first = b.table.data(), *b_end = b_first + 1;
    u8 *a_data = a.data.data(), *a_data_end = a_data + a.data.size();
    u8 *b_data = b.data.data(), *b_data_end = b_data + b.data.size();
    const ZkSetupSprite list[] = {{&a_first, &a_end, &a_data, &a_data_end},
                                  {&b_first, &b_end, &b_data, &b_data_end},
                                  {nullptr, nullptr, nullptr, nullptr}};
    EXPECT_EQ(ZtSpriteSetupAll(list), 1);
    EXPECT_EQ(ZtSpriteData(a[0]), a.data.data());
    EXPECT_EQ(ZtSpriteData(b[0]), b.data.data());
    EXPECT_EQ(ZtSpriteResetAll(list), 1);
    EXPECT_EQ(u32{a.table[0].data}, 0u);
    EXPECT_EQ(u32{b.table[0].data}, 0u);
}

// A table file whose length is not a whole number of records: only its whole records are
// read and written, through a list as directly. The table lies in a block of exactly its
// length, so a record read past it is caught (under the sanitizers as an overflow).
TEST(SpriteSetup, ATableCutInsideARecordSetsUpItsWholeRecords) {
    Sheet pictures;
    pictures.add(kArrow);
    pictures.add({"xy", "zw"});
    const u8* file = reinterpret_cast<const u8*>(pictures.table.data());
    for (size_t bytes = 0; bytes <= 2 * sizeof(ZkSprite); ++bytes) {
        const size_t whole = bytes / sizeof(ZkSprite);
        std::unique_ptr<u8[]> block(new u8[bytes ? bytes : 1]);
        std::memcpy(block.get(), file, bytes);
        if (whole == 0 && bytes > 0) std::memcpy(block.get(), file + sizeof(ZkSprite), bytes);
        ZkSprite* first = reinterpret_cast<ZkSprite*>(block.get());
        ZkSprite* end = reinterpret_cast<ZkSprite*>(block.get() + bytes);
        EXPECT_EQ(ZtSpriteTableCount(first, end), whole) << bytes << " bytes";
        u8* data = pictures.data.data();
        u8* data_end = data + pictures.data.size();
        const std::vector<u8> before(block.get(), block.get() + bytes);
        const ZkSetupSprite list[] = {{&first, &end, &data, &data_end}, {nullptr, nullptr, nullptr, nullptr}};
        EXPECT_EQ(ZtSpriteSetupAll(list), 1) << bytes << " bytes";
        EXPECT_EQ(ZtSpriteSheetCount(first), static_cast<s32>(whole)) << bytes << " bytes";
        for (size_t i = 0; i < whole; ++i)
            EXPECT_EQ(ZtSpriteData(first + i), data + pictures.table[i].data)
                << bytes << " bytes, record " << i;
        // The bytes of the cut record stay as the file had them.
        const size_t tail = whole * sizeof(ZkSprite);
        EXPECT_TRUE(
            std::equal(before.begin() + static_cast<std::ptrdiff_t>(tail), before.end(), block.get() + tail))
            << bytes << " bytes";
        EXPECT_EQ(ZtSpriteResetAll(list), 1);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), block.get())) << bytes << " bytes";
        EXPECT_EQ(ZtSpriteSheetCount(first), -1) << bytes << " bytes";
    }
}

TEST(SpriteDraw, EveryEdgeAndOrientation) {
    Sheet sheet;
    sheet.add(kArrow);
    ASSERT_EQ(sheet.setup(), 1);
    const s32 positions[][2] = {{2, 2},   {0, 0},  {-3, 1}, {-6, 1}, {-7, 1},  {6, 2}, {9, 2},
                                {10, 2},  {2, -2}, {2, -3}, {2, -4}, {2, 5},   {2, 7}, {2, 8},
                                {-2, -2}, {7, 6},  {-5, 6}, {9, -3}, {-20, 3}, {3, 40}};
    const u16 orientations[] = {0, ZT_DRAW_MIRROR, ZT_DRAW_FLIP, ZT_DRAW_MIRROR | ZT_DRAW_FLIP};
    for (const u16 flags : orientations) {
        for (const auto& pos : positions) {
            Screen s(20, 14);
            s.window(3, 2, 10, 8);
            ztDisplay.draw_flags = flags;
            const auto want = expected(s, kArrow, pos[0], pos[1], flags, [](u8 p, u8) { return p; });
            EXPECT_EQ(ZtSpriteDraw(pos[0], pos[1], sheet[0]), 1);
            EXPECT_EQ(s.pixels, want) << "at " << pos[0] << "," << pos[1] << " flags " << flags;
        }
    }
}

TEST(SpriteDraw, LongRuns) {
    // A line of a 128-pixel skip and a 127-pixel run, and one of 255 pixels in two runs.
    Picture pic(2);
    pic[0] = std::string(128, '.') + std::string(127, 'r');
    pic[1] = std::string(255, 's');
    Sheet sheet;
    sheet.add(pic);
    ASSERT_EQ(sheet.data[0], 0x80);
    ASSERT_EQ(sheet.data[1], 127);
    ASSERT_EQ(sheet.setup(), 1);
    for (const s32 x : {0, -100, 100}) {
        for (const u16 flags : {u16{0}, u16{ZT_DRAW_MIRROR}}) {
            Screen s(300, 3);
            ztDisplay.draw_flags = flags;
            const auto want = expected(s, pic, x, 1, flags, [](u8 p, u8) { return p; });
            ZtSpriteDraw(x, 1, sheet[0]);
            EXPECT_EQ(s.pixels, want) << x << " " << flags;
        }
    }
}

// An asymmetric translucency table: ghost[a * 256 + b] tells a and b apart.
std::vector<u8> make_ghost() {
    std::vector<u8> g(65536);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            g[static_cast<size_t>(a * 256 + b)] = static_cast<u8>(a * 3 + b * 7 + 1);
    return g;
}

TEST(SpriteDraw, TranslucentColourAndRemap) {
    Sheet sheet;
    sheet.add(kArrow);
    ASSERT_EQ(sheet.setup(), 1);
    std::vector<u8> ghost = make_ghost();
    std::vector<u8> table(256);
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<u8>(255 - i);
    auto g_fwd = [&](u8 k, u8 s) { return ghost[k * 256u + s]; };
    auto g_rev = [&](u8 k, u8 s) { return ghost[s * 256u + k]; };

    struct Case {
        const char* what;
        u16 flags;
        int drawer; // 0 plain, 1 one colour 0x42, 2 remapped
    } cases[] = {
        {"ghost", ZT_DRAW_GHOST, 0},
        {"ghost reverse", ZT_DRAW_GHOST_REVERSE, 0},
        {"both: 0x0004 wins", ZT_DRAW_GHOST | ZT_DRAW_GHOST_REVERSE, 0},
        {"one colour", 0, 1},
        {"one colour mirrored ghost", ZT_DRAW_GHOST | ZT_DRAW_MIRROR, 1},
        {"remap", 0, 2},
        {"remap flipped reverse ghost", ZT_DRAW_GHOST_REVERSE | ZT_DRAW_FLIP, 2},
    };
    for (const auto& c : cases) {
        for (const s32 x : {1, -2, 7}) {
            Screen s(12, 8);
            s.window(1, 1, 10, 6);
            for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<u8>(i * 5);
            ztDisplay.ghost_table_ptr = ghost.data();
            ztDisplay.draw_flags = c.flags;
            auto colour = [&](u8 p) -> u8 { return c.drawer == 1 ? 0x42 : c.drawer == 2 ? table[p] : p; };
            auto rule = [&](u8 p, u8 old) -> u8 {
                const u8 k = colour(p);
                if (c.flags & ZT_DRAW_GHOST) return g_fwd(k, old);
                if (c.flags & ZT_DRAW_GHOST_REVERSE) return g_rev(k, old);
                return k;
            };
            const auto want = expected(s, kArrow, x, 1, c.flags, rule);
            int result = 0;
            if (c.drawer == 0) result = ZtSpriteDraw(x, 1, sheet[0]);
            if (c.drawer == 1) result = ZtSpriteDrawOneColour(x, 1, sheet[0], 0x42);
            if (c.drawer == 2) result = sprite_draw_remapped(x, 1, sheet[0], table.data());
            EXPECT_EQ(result, 1);
            EXPECT_EQ(s.pixels, want) << c.what << " at " << x;
        }
    }
}

TEST(SpriteDraw, NothingForEmptyOrUnresolvedSprites) {
    Screen s(8, 8);
    const std::vector<u8> before = s.pixels;
    std::vector<u8> data = encode({"ab"});
    ZkSprite loose = {0, 2, 1}; // never set up: an offset is no address
    ZtSpriteDraw(0, 0, &loose);
    ZkSprite empty = {0, 0, 3};
    ZtSpriteDraw(0, 0, &empty);
    ZtSpriteDraw(0, 0, nullptr);
    ZkSprite stale = loose;
    ASSERT_EQ(ZtSpriteSetup(&stale, &stale + 1, data.data(), data.data() + data.size()), 1);
    ZkSprite copy = stale;
    ZtSpriteReset(&stale, &stale + 1, data.data(), data.data() + data.size());
    ZtSpriteDraw(0, 0, &copy); // its region went with the reset
    EXPECT_EQ(s.pixels, before);
}

} // namespace
