/*
 * Sets up sprite sheets and draws their run-length data, clipped to the window of the work screen.
 * ZtSpriteSetup comes first: it registers the data block as a region, checks each record, turns
 * its file offset into a region address and notes the sheet in sheets. ZtSpriteReset turns the
 * addresses back and gives up the region. The draw calls share draw_sprite, which clips the sprite
 * and hands the visible part to draw_lines. Drawing does not check run lengths against the data
 * size, so it depends on the check made at setup.
 */
#include "library/general/sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The sheets that are set up now, so that a sheet's record count can be asked for (the
// text drawer bounds its glyph look-ups with it) and a reset finds its region.
struct Sheet {
    // Null marks a free slot.
    const ZkSprite* first;
    size_t count; // whole records
    const u8* data;
    u8 region;
};
constexpr int kSheets = 255;
Sheet sheets[kSheets];

Sheet* find_sheet(const ZkSprite* first) {
    for (Sheet& s : sheets)
        if (s.first == first && s.first) return &s;
    return nullptr;
}

void remember_sheet(const ZkSprite* first, size_t count, const u8* data, u8 region) {
    Sheet* s = find_sheet(first);
    if (!s) {
        for (Sheet& t : sheets) {
            if (!t.first) {
                s = &t;
                break;
            }
        }
    }
    // With every slot taken the sheet goes unrecorded, and ZtSpriteSheetCount gives -1 for it.
    if (s) *s = {first, count, data, region};
}

u8 region_of_base(const u8* data) {
    for (const Sheet& s : sheets)
        if (s.first && s.data == data) return s.region;
    // A base that no recorded sheet uses is looked for among the start addresses of the regions.
    for (u32 r = 1; r < 256; ++r)
        if (ZtAddressToPointer(ZtAddressMake(static_cast<u8>(r), 0)) == data) return static_cast<u8>(r);
    return 0;
}

// Passes over one line of run-length data.
inline const u8* sprite_skip_line(const u8* p) {
    // A positive count is followed by that many pixels, a negative one leaves that many columns
    // untouched and has no bytes after it, and 0 ends the line. The bytes 2, 7, 9, -3, 1, 5, 0 put
    // 7 and 9 in columns 0 and 1 and 5 in column 5.
    for (;;) {
        const s8 c = static_cast<s8>(*p++);
        if (c == 0) return p;
        if (c > 0) p += c;
    }
}

// The colour of a drawn pixel before the translucency rule.
struct AsIs {
    u8 operator()(u8 p) const { return p; }
};
struct OneColour {
    u8 colour;
    u8 operator()(u8) const { return colour; }
};
struct Remap {
    const u8* table;
    u8 operator()(u8 p) const { return table[p]; }
};

enum class Blend { Copy, Ghost, GhostReverse };

// Ghost takes the table row from the sprite's pixel and the column from the screen; GhostReverse
// swaps them. For sprite pixel 2 over screen pixel 5 the entries are 517 and 1282.
template <Blend B> inline void sprite_put(u8* dst, u8 k, const u8* ghost) {
    if constexpr (B == Blend::Copy) {
        *dst = k;
    } else if constexpr (B == Blend::Ghost) {
        *dst = ghost[k * 256u + *dst];
    } else {
        *dst = ghost[*dst * 256u + k];
    }
}

// Draws the visible lines. `row_offset` is the work-screen offset of the window's column 0
// on the first drawn line's row; `row_step` moves it to the next drawn line. Pixel j of a
// line lands at column x + j (mirrored: x + width - 1 - j); only pixels jlo <= j < jhi are
// written, which are exactly those inside the window's columns.
template <Blend B, class Colour>
void draw_lines(const u8* p, u8* screen, std::ptrdiff_t row_offset, std::ptrdiff_t row_step, s32 lines, s32 x,
                s32 width, s32 jlo, s32 jhi, bool mirror, Colour colour, const u8* ghost) {
    for (s32 line = 0; line < lines; ++line, row_offset += row_step) {
        u8* row = screen + row_offset;
        s32 j = 0;
        for (;;) {
            const s8 c = static_cast<s8>(*p++);
            if (c == 0) break;
            if (c < 0) {
                // The cap keeps j from overflowing however many skips a line holds.
                j = std::min(j - c, 0x10000);
                continue;
            }
            // Cuts the run to the visible pixels: a run of 5 at j = 2 with jlo 4 and jhi 6 gives a
            // = 4, b = 6, so 2 pixels are drawn, starting 2 bytes into the run.
            const s32 a = std::max(j, jlo);
            const s32 b = std::min(j + c, jhi);
            if (a < b) {
                const u8* src = p + (a - j);
                const s32 n = b - a;
                if (!mirror) {
                    u8* dst = row + x + a;
                    if constexpr (B == Blend::Copy && std::is_same_v<Colour, AsIs>) {
                        std::memcpy(dst, src, static_cast<size_t>(n));
                    } else {
                        for (s32 k = 0; k < n; ++k) sprite_put<B>(dst + k, colour(src[k]), ghost);
                    }
                } else {
                    // Mirrored pixels are written from right to left: at x 10 and width 8, pixel 0
                    // lands in column 17.
                    u8* dst = row + (x + width - 1 - a);
                    for (s32 k = 0; k < n; ++k) sprite_put<B>(dst - k, colour(src[k]), ghost);
                }
            }
            p += c;
            j += c;
        }
    }
}

template <class Colour> int draw_sprite(s32 x, s32 y, const ZkSprite* sprite, Colour colour) {
    const u8* p = ZtSpriteData(sprite);
    const DisplayRecord& d = ztDisplay;
    // ZtSpriteData gives null for a null or empty sprite, so this test must come before the record
    // is read. Having nothing to draw still returns 1.
    if (!p || !d.work_screen) return 1;
    const s32 w = sprite->width;
    const s32 h = sprite->height;
    const bool mirror = (d.draw_flags & ZT_DRAW_MIRROR) != 0;
    const bool flip = (d.draw_flags & ZT_DRAW_FLIP) != 0;
    const s32 ww = d.window_width;
    const s32 wh = d.window_height;

    // Lines [first, last) of the data land inside the window's rows.
    s32 first, last;
    if (!flip) {
        first = std::max(0, -y);
        last = std::min(h, wh - y);
    } else {
        first = std::max(0, y + h - wh);
        last = std::min(h, y + h);
    }
    if (first >= last) return 1;
    // Pixels [jlo, jhi) of a line land inside the window's columns.
    s32 jlo, jhi;
    if (!mirror) {
        jlo = std::max(0, -x);
        jhi = std::min(w, ww - x);
    } else {
        jlo = std::max(0, x + w - ww);
        jhi = std::min(w, x + w);
    }
    if (jlo >= jhi) return 1;

    // Lines have no stored lengths, so the hidden ones must be walked through to find the first
    // visible one.
    for (s32 i = 0; i < first; ++i) p = sprite_skip_line(p);
    const s32 row = flip ? y + h - 1 - first : y + first;
    const std::ptrdiff_t stride = d.work_width;
    const std::ptrdiff_t offset = (static_cast<std::ptrdiff_t>(d.window_y) + row) * stride + d.window_x;
    const std::ptrdiff_t step = flip ? -stride : stride;
    const u8* ghost = d.ghost_table_ptr;
    const s32 lines = last - first;
    // Without a ghost table both translucency flags are ignored and pixels are copied; with both
    // flags set, ZT_DRAW_GHOST wins.
    if (ghost && (d.draw_flags & ZT_DRAW_GHOST)) {
        draw_lines<Blend::Ghost>(p, d.work_screen, offset, step, lines, x, w, jlo, jhi, mirror, colour,
                                 ghost);
    } else if (ghost && (d.draw_flags & ZT_DRAW_GHOST_REVERSE)) {
        draw_lines<Blend::GhostReverse>(p, d.work_screen, offset, step, lines, x, w, jlo, jhi, mirror, colour,
                                        ghost);
    } else {
        draw_lines<Blend::Copy>(p, d.work_screen, offset, step, lines, x, w, jlo, jhi, mirror, colour, ghost);
    }
    return 1;
}

} // namespace

// Walks the data as draw_lines does and accepts it only if each line ends with its 0 inside size
// and no run goes past width. Skips alone may pass the width, as they write nothing.
int ZtSpriteDataIsValid(const u8* data, u32 size, u8 width, u8 height) {
    if (!data) return 0;
    u32 pos = 0;
    for (u32 line = 0; line < height; ++line) {
        u32 j = 0;
        for (;;) {
            if (pos >= size) return 0;
            const s8 c = static_cast<s8>(data[pos++]);
            if (c == 0) break;
            if (c < 0) {
                j = std::min<u32>(j + static_cast<u32>(-c), 0x10000u);
                continue;
            }
            const u32 n = static_cast<u32>(c);
            // pos never exceeds size, so size - pos cannot wrap, as pos + n might.
            if (j + n > width || n > size - pos) return 0;
            pos += n;
            j += n;
        }
    }
    return 1;
}

size_t ZtSpriteTableCount(const ZkSprite* first, const ZkSprite* end) {
    if (!first || !end) return 0;
    // Measured in bytes: a table file need not hold a whole number of records.
    const auto a = reinterpret_cast<std::uintptr_t>(first);
    const auto b = reinterpret_cast<std::uintptr_t>(end);
    return b > a ? (b - a) / sizeof(ZkSprite) : 0;
}

int ZtSpriteSetup(ZkSprite* first, ZkSprite* end, u8* data, u8* data_end) {
    if (!first || !end || reinterpret_cast<std::uintptr_t>(end) < reinterpret_cast<std::uintptr_t>(first))
        return -1;
    const size_t count = ZtSpriteTableCount(first, end);
    if (!data || !data_end || data_end < data) return -1;
    const auto size_wide = static_cast<std::ptrdiff_t>(data_end - data);
    // Keeps the size below kZtSpriteRefused, so that value can never be the offset of an accepted
    // record.
    if (size_wide >= static_cast<std::ptrdiff_t>(kZtSpriteRefused)) return -1;
    const u32 size = static_cast<u32>(size_wide);
    const u8 region = ZtAddressRegister(data, size);
    if (region == 0) return -1;

    int refused = 0;
    for (ZkSprite* r = first; r < first + count; ++r) {
        const u32 value = r->data;
        const u32 r_region = value >> 24;
        const u32 offset = value & (kZtRegionSize - 1);
        // Refused already. A record that names this region otherwise is set up already, or a
        // file offset that merely looks like it: its data is checked like any other.
        if (r_region == region && offset == kZtSpriteRefused) continue;
        bool ok;
        if (r_region != 0 && r_region != region) {
            ok = false; // an address in some other block: not this sheet's
        } else if (r->width == 0 || r->height == 0) {
            // An empty sprite has no data to check, so its offset may also be the very end of the
            // block.
            ok = offset <= size;
        } else {
            ok = offset < size && ZtSpriteDataIsValid(data + offset, size - offset, r->width, r->height);
        }
        if (ok) {
            r->data = ZtAddressMake(region, offset);
        } else {
            r->data = ZtAddressMake(region, kZtSpriteRefused);
            ++refused;
        }
    }
    remember_sheet(first, count, data, region);
    // A -1 here does not undo the setup: the region stays registered and the accepted records can
    // be drawn.
    return refused ? -1 : 1;
}

int ZtSpriteReset(ZkSprite* first, ZkSprite* end, u8* data, u8* data_end) {
    (void)data_end;
    if (!data) return 1;
    const size_t count = ZtSpriteTableCount(first, end);
    const u8 region = region_of_base(data);
    if (region == 0) return 1;
    // Only the offset is left, so the sheet can be set up again. A refused record keeps
    // kZtSpriteRefused as its offset, which a later setup refuses again because it lies beyond any
    // accepted size.
    for (ZkSprite* r = first; r < first + count; ++r)
        if ((r->data >> 24) == region) r->data &= kZtRegionSize - 1;
    for (Sheet& s : sheets)
        if (s.first && s.region == region) s = {};
    ZtAddressUnregister(region);
    return 1;
}

int ZtSpriteSetupAll(const ZkSetupSprite* list) {
    int result = 1;
    // An entry with a null first ends the list. The others point to the sheet pointers, whose
    // values are read at the time of the call; one failure does not stop the rest.
    for (const ZkSetupSprite* e = list; e && e->first; ++e) {
        if (ZtSpriteSetup(*e->first, e->end ? *e->end : nullptr, e->data ? *e->data : nullptr,
                          e->data_end ? *e->data_end : nullptr) != 1)
            result = -1;
    }
    return result;
}

int ZtSpriteResetAll(const ZkSetupSprite* list) {
    for (const ZkSetupSprite* e = list; e && e->first; ++e)
        ZtSpriteReset(*e->first, e->end ? *e->end : nullptr, e->data ? *e->data : nullptr,
                      e->data_end ? *e->data_end : nullptr);
    return 1;
}

s32 ZtSpriteSheetCount(const ZkSprite* first) {
    const Sheet* s = first ? find_sheet(first) : nullptr;
    // -1 means the sheet is not set up, while 0 is a sheet without a whole record.
    return s ? static_cast<s32>(s->count) : -1;
}

const u8* ZtSpriteData(const ZkSprite* sprite) {
    if (!sprite || sprite->width == 0 || sprite->height == 0) return nullptr;
    return ZtAddressToPointer(sprite->data);
}

int ZtSpriteDraw(s32 x, s32 y, const ZkSprite* sprite) {
    return draw_sprite(x, y, sprite, AsIs{});
}

int ZtSpriteDrawOneColour(s32 x, s32 y, const ZkSprite* sprite, u8 colour) {
    return draw_sprite(x, y, sprite, OneColour{colour});
}

int sprite_draw_remapped(s32 x, s32 y, const ZkSprite* sprite, const u8* table) {
    // Without a table the pixels are drawn as they are; a table is indexed by pixel value, so it
    // needs 256 entries.
    if (!table) return draw_sprite(x, y, sprite, AsIs{});
    return draw_sprite(x, y, sprite, Remap{table});
}
