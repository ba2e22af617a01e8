// The map fades and the drawing routines that take game-screen units.
#include "game/render/mapfade.h"

#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/gui_draw.h"
#include "game/render/draw.h"
#include "game/render/engine3d.h"
#include "game/render/parchment.h"
#include "game/render/poly.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/general/palette.h"
#include "library/general/sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Runs the fade between the dungeon view and the parchment map, and draws textures and sprite
// grids on the work screen. The first step of a fade draws both pictures, copies each off the work
// screen into the render pool and puts the additive table beside them. Every step then samples the
// two copies with opposite insets, dims them through opposite shade rows and adds them through the
// table. The pool must therefore stay untouched from the first step to the last. The drawing
// routines after the fades are independent of it and of each other's state.
constexpr char kMapFadeTableFile[] = "DATA\\MAPFADEG.DAT";

// The work buffers inside the render-element pool.
u8* fade_additive_buffer() {
    // The table and both captures are written once and read again by each later step, so nothing
    // else may use the pool while a fade runs.
    return render_pool_base();
}
u8* fade_dungeon_capture() {
    // The dungeon picture starts at byte 65536, directly behind the table.
    return render_pool_base() + MAP_FADE_TABLE_SIZE;
}
u8* fade_map_capture() {
    // The map picture starts at byte 129536, that is 65536 + 64000.
    return render_pool_base() + MAP_FADE_TABLE_SIZE + MAP_FADE_CAPTURE_SIZE;
}
// Table and captures need 193536 bytes together; a smaller pool must fail here and not overrun at
// run time.
static_assert(MAP_FADE_TABLE_SIZE + 2 * MAP_FADE_CAPTURE_SIZE <= ELEMENT_POOL_SIZE);

// Copies the work screen into a 320 x 200 capture: row by row in 320 x 200, every second
// pixel of every second row in the hi-res modes.
void fade_capture_screen(u8* capture) {
    const u8* screen = ztDisplay.work_screen;
    if (!screen) return;
    // A pixel scale of 2 means 320 x 200, where each pixel is taken; otherwise every second one
    // is.
    const s32 step = screen_pixel_scale() == 2 ? 1 : 2;
    const s32 pitch = ztDisplay.work_width;
    // The capture has 200 rows, so on a 640 x 480 screen 240 halved rows are cut to 200 and the
    // lowest 80 lines are not captured.
    const s32 rows = std::min(MAP_FADE_HEIGHT, ztDisplay.work_height / step);
    const s32 columns = std::min(MAP_FADE_WIDTH, pitch / step);
    for (s32 y = 0; y < rows; ++y) {
        const u8* from = screen + s64(y) * step * pitch;
        u8* to = capture + y * MAP_FADE_WIDTH;
        for (s32 x = 0; x < columns; ++x) to[x] = from[x * step];
    }
}

// The last dungeon frame of the player's dungeon view, the parchment map without the
// magnifier, and the additive table, in that order (the table goes where the picture was).
// The dungeon view is the one the map was opened from, which the fade back returns to: the
// options may have changed the view since the level start set the preferred one.
void fade_capture() {
    const Player* local = player_get(my_player_number);
    const u8 from = local->saved_view_kind;
    const u8 kind = from == CAMERA_KIND_DUNGEON || from == CAMERA_KIND_QUARTER_TURN ? from : local->dungeon_camera_kind;
    if (kind == CAMERA_KIND_QUARTER_TURN)
        draw_alternative_view();
    else
        draw_dungeon_view();
    // Copied before the parchment is drawn over the same work screen, and after the 3D drawing,
    // which uses the pool itself.
    fade_capture_screen(fade_dungeon_capture());
    parchment_picture_load();
    parchment_base_draw();
    fade_capture_screen(fade_map_capture());
    map_fade_table_get(kMapFadeTableFile, game_palette, fade_additive_buffer());
}

// Blends one step onto the work screen: straight in 320 x 200, through a 320 x 200 frame
// whose pixels are doubled in the hi-res modes.
void fade_show(s32 step) {
    u8* screen = ztDisplay.work_screen;
    if (!screen) return;
    if (screen_pixel_scale() == 2) {
        // The captures are 320 wide like the blend, so only the destination needs the screen's own
        // line width.
        map_fade_blend(screen, fade_map_capture(), fade_dungeon_capture(), fade_table, fade_additive_buffer(), step,
                       MAP_FADE_WIDTH, std::min(MAP_FADE_HEIGHT, ztDisplay.work_height), ztDisplay.work_width);
        return;
    }
    // Static because 64000 bytes are a lot for the stack; each call overwrites the whole frame.
    static u8 frame[MAP_FADE_CAPTURE_SIZE];
    map_fade_blend(frame, fade_map_capture(), fade_dungeon_capture(), fade_table, fade_additive_buffer(), step,
                   MAP_FADE_WIDTH, MAP_FADE_HEIGHT, MAP_FADE_WIDTH);
    const s32 pitch = ztDisplay.work_width;
    const s32 rows = std::min(MAP_FADE_HEIGHT * 2, ztDisplay.work_height);
    const s32 columns = std::min(MAP_FADE_WIDTH * 2, pitch);
    for (s32 y = 0; y < rows; ++y) {
        // Screen rows 0 and 1 both show frame row 0, rows 2 and 3 frame row 1; columns are doubled
        // the same way.
        const u8* from = frame + (y / 2) * MAP_FADE_WIDTH;
        u8* to = screen + s64(y) * pitch;
        for (s32 x = 0; x < columns; ++x) to[x] = from[x / 2];
    }
}

} // namespace

// ---- Map fades ----------------------------------------------------------------------------

s32 map_fade_in_next(s32 step) {
    // After 28 comes 32, which wraps to 4 and not to 0: a step of 0 would capture both pictures
    // again.
    const s32 next = step + 4;
    return next >= MAP_FADE_LAST_STEP ? 4 : next;
}

s32 map_fade_out_next(s32 step) {
    // Steps below 5 end at 0, so 8 gives 4, and 4 gives 0, without going negative.
    return step >= 5 ? step - 4 : 0;
}

// A fade in has to begin at exactly step 0, since only that step captures; any other start blends
// whatever the pool holds.
s32 map_fade_in_draw(s32 step) {
    if (step == 0) fade_capture();
    fade_show(std::clamp(step, 0, MAP_FADE_LAST_STEP));
    return map_fade_in_next(step);
}

// The fade out captures at step 32 only, so it has to begin there. The step is clamped for
// drawing, but the next one follows from the value passed in.
s32 map_fade_out_draw(s32 step) {
    if (step == MAP_FADE_LAST_STEP) fade_capture();
    fade_show(std::clamp(step, 0, MAP_FADE_LAST_STEP));
    return map_fade_out_next(step);
}

void map_fade_table_build(const u8* palette, u8* buffer) {
    for (s32 a = 0; a < 256; ++a)
        for (s32 b = 0; b < 256; ++b) {
            const u8* ca = palette + 3 * a;
            const u8* cb = palette + 3 * b;
            // Components are 6-bit, so the largest sum is 63 + 63 = 126. It fits a byte and goes
            // into the nearest-colour search without being cut to 63.
            buffer[a * 256 + b] = ZtPaletteFindColour(palette, u8(ca[0] + cb[0]), u8(ca[1] + cb[1]), u8(ca[2] + cb[2]));
        }
}

s32 map_fade_table_get(const char* file, const u8* palette, u8* buffer) {
    if (!buffer) return 0;
    // Only a load of exactly 65536 bytes counts; whatever a shorter one left in the buffer is
    // overwritten below.
    if (ZtFileLoadAt(file, buffer, MAP_FADE_TABLE_SIZE) == s32(MAP_FADE_TABLE_SIZE)) return 1;
    if (!palette) {
        // With no palette to build from, every sum becomes colour 0, and this table is not saved.
        std::memset(buffer, 0, MAP_FADE_TABLE_SIZE);
        return 0;
    }
    map_fade_table_build(palette, buffer);
    ZtFileSaveAt(file, buffer, s32(MAP_FADE_TABLE_SIZE));
    return 0;
}

s32 map_fade_column(s32 x, s32 width, s32 inset) {
    if (width <= 0) return 0;
    // Stretches the part between the insets over the full width. With width 320 and inset 128, the
    // middle 64 columns fill the row: x 0 shows column 128, x 160 column 160 and x 319 column 191.
    const s32 column = inset + s32(s64(x) * (width - 2 * inset) / width);
    return std::clamp(column, 0, width);
}

s32 map_fade_dungeon_inset(s32 step, s32 length, s32 width) {
    if (length == width || width <= 0) return 4 * step;
    // Scales the row inset to the frame's shape in eighths. For 200 rows and 320 columns f is 5,
    // so step 32 insets rows by 128 * 5 / 8 = 80 and leaves 40 rows beside 64 columns, the same
    // proportion as 200 to 320.
    const s32 f = (length * 8) / width;
    return 4 * step * f / 8;
}

s32 map_fade_map_inset(s32 step, s32 length, s32 width) {
    // The map runs the dungeon's insets backwards: 128 columns on each side at step 0, none at
    // step 32.
    return map_fade_dungeon_inset(MAP_FADE_LAST_STEP - step, length, width);
}

void map_fade_blend(u8* destination, const u8* map_capture, const u8* dungeon_capture, const u8* shade_table,
                    const u8* additive_table, s32 step, s32 width, s32 height, s32 destination_line_width) {
    if (!destination || !map_capture || !dungeon_capture || !shade_table || !additive_table) return;
    // The lookup arrays below hold 640 columns and 400 rows, so a larger frame is refused.
    if (width <= 0 || height <= 0 || width > MAP_FADE_WIDTH * 2 || height > MAP_FADE_HEIGHT * 2) return;
    step = std::clamp(step, 0, MAP_FADE_LAST_STEP);
    s32 dungeon_x[MAP_FADE_WIDTH * 2], map_x[MAP_FADE_WIDTH * 2];
    s32 dungeon_y[MAP_FADE_HEIGHT * 2], map_y[MAP_FADE_HEIGHT * 2];
    // A column or row index of `width` (or `height`) means the one past the last: show the last.
    for (s32 x = 0; x < width; ++x) {
        dungeon_x[x] = std::min(map_fade_column(x, width, map_fade_dungeon_inset(step, width, width)), width - 1);
        map_x[x] = std::min(map_fade_column(x, width, map_fade_map_inset(step, width, width)), width - 1);
    }
    for (s32 y = 0; y < height; ++y) {
        dungeon_y[y] = std::min(map_fade_column(y, height, map_fade_dungeon_inset(step, height, width)), height - 1);
        map_y[y] = std::min(map_fade_column(y, height, map_fade_map_inset(step, height, width)), height - 1);
    }
    // The two shade rows add up to 32: step 0 takes row 32 for the dungeon and row 0 for the map,
    // step 32 the reverse.
    const u8* dungeon_shade = shade_table + (MAP_FADE_LAST_STEP - step) * 256;
    const u8* map_shade = shade_table + step * 256;
    for (s32 y = 0; y < height; ++y) {
        // Capture rows are taken to lie `width` bytes apart, so the captures must be exactly as
        // wide as the blended frame.
        const u8* dungeon_row = dungeon_capture + dungeon_y[y] * width;
        const u8* map_row = map_capture + map_y[y] * width;
        u8* out = destination + s64(y) * destination_line_width;
        for (s32 x = 0; x < width; ++x)
            out[x] = additive_table[dungeon_shade[dungeon_row[dungeon_x[x]]] * 256 + map_shade[map_row[map_x[x]]]];
    }
}

// ---- Drawing in game-screen units -----------------------------------------------------------

void texture_rect_draw(s32 texture, s32 orientation, s32 shade, s32 x, s32 y, s32 width, s32 height) {
    if (width <= 0 || height <= 0) return;
    if (orientation < 0 || orientation > 112 || orientation % 16 != 0) return;
    if (texture < 0 || texture >= kTextureBlocks || !texture_block_pointers[texture]) return;
    u8* screen = ztDisplay.work_screen;
    if (!screen) return;
    const u8* texels = texture_block_pointers[texture];
    const u8* shades = shade >= 0 ? fade_table + std::min(shade, 63) * 256 : nullptr;
    // 2097151 is 32 << 16 less one, which keeps the last pixel inside the texture: at width 64 the
    // step is 32767 and pixel 63 reaches texel 31, not 32.
    const s32 du = 2097151 / width, dv = 2097151 / height;
    // Clipping moves only the loop bounds. Texels are still measured from the unclipped x and y,
    // so a partly hidden rectangle keeps its picture in place.
    const s32 left = std::max(x, ztDisplay.window_x), top = std::max(y, ztDisplay.window_y);
    const s32 right = std::min(x + width, ztDisplay.window_x + ztDisplay.window_width);
    const s32 bottom = std::min(y + height, ztDisplay.window_y + ztDisplay.window_height);
    // The axes are swapped first and mirrored afterwards, so 80 (64 + 16) gives u = 31 - ty and v
    // = tx, a quarter turn.
    const bool transposed = orientation & 64, mirror_x = orientation & 16, mirror_y = orientation & 32;
    for (s32 py = top; py < bottom; ++py) {
        const s32 ty = ((py - y) * dv) >> 16;
        u8* out = screen + s64(py) * ztDisplay.work_width;
        for (s32 px = left; px < right; ++px) {
            const s32 tx = ((px - x) * du) >> 16;
            s32 u = transposed ? ty : tx, v = transposed ? tx : ty;
            if (mirror_x) u = 31 - u;
            if (mirror_y) v = 31 - v;
            // Texture rows lie 256 bytes apart, because the 32 x 32 block is part of a wider page.
            const u8 texel = texels[(v & 31) * 256 + (u & 31)];
            out[px] = shades ? shades[texel] : texel;
        }
    }
}

void cell_texture_draw(s32 x, s32 y, s32 width, s32 height, s32 texture, s32 orientation, s32 shade) {
    const s32 s = screen_pixel_scale();
    texture_rect_draw(texture, orientation, shade, x / s, y / s, width / s, height / s);
}

void sprite_layout_draw(s32 x, s32 y, const u8* layout, const u8* sheet, const u8* sheet_end) {
    if (!layout || !sheet) return;
    const s32 s = screen_pixel_scale();
    // Each stored row has ten cells whatever the column count says, so more than ten columns would
    // read into the next row.
    const s32 columns = std::min<s32>(layout[0], 10), rows = layout[1];
    auto cell = [&](s32 r, s32 k) {
        u16 n;
        // Copied bytewise because the table may start at an odd address. Row 1, cell 3 lies at
        // byte 2 + 20 + 6 = 28.
        std::memcpy(&n, layout + 2 + r * 20 + k * 2, sizeof n);
        return n;
    };
    auto sprite = [&](s32 n) { return gui_draw_sheet_sprite(sheet, sheet_end, n); };
    for (s32 r = 0; r < rows; ++r) {
        s32 cx = x, row_height = 0;
        for (s32 k = 0; k < columns; ++k) {
            const u16 n = cell(r, k);
            const ZkSprite* drawn = sprite(n);
            // Each cell overwrites the height, so the last column's sprite decides how far down
            // the next row starts; an empty cell counts with sprite 0's height.
            row_height = (drawn ? drawn->height : 0) * s;
            if (n != 0) {
                if (drawn) ZtSpriteDraw(cx / s, y / s, drawn);
                cx += (drawn ? drawn->width : 0) * s;
                continue;
            }
            const ZkSprite* above = nullptr;
            // Goes on upwards past empty cells and past numbers that yield no sprite.
            for (s32 up = r - 1; up >= 0 && !above; --up)
                if (cell(up, k) != 0) above = sprite(cell(up, k));
            if (!above) above = sprite(0);
            cx += (above ? above->width : 0) * s;
        }
        y += row_height;
    }
}

void textured_quad_draw(s32 x, s32 y, s32 width, s32 height, s32 texture, const s32 shades[4]) {
    if (texture < 0 || texture >= kTextureBlocks || !texture_block_pointers[texture] || !shades) return;
    const s32 s = screen_pixel_scale();
    // The far edges are divided after the addition, so quads that touch in game-screen units share
    // an edge in pixels: x 3 and width 3 at scale 2 span 1 to 3.
    const s32 x0 = x / s, y0 = y / s, x1 = (x + width) / s, y1 = (y + height) / s;
    const PolyVertex corners[4] = {
        {x0, y0, 0, 0, shades[0]},
        {x1, y0, 32 << 16, 0, shades[1]},
        {x1, y1, 32 << 16, 32 << 16, shades[2]},
        {x0, y1, 0, 32 << 16, shades[3]},
    };
    // Texture and mode are globals shared with the other users of the triangle drawer, so both are
    // put back at the end.
    const u8* texture_kept = poly_texture;
    const PolyRenderMode mode_kept = poly_render_mode;
    poly_texture = texture_block_pointers[texture];
    poly_render_mode = PRM_TEXTURE_LIT;
    // Both triangles share the diagonal from corner 0 to corner 2 and run round in the same
    // direction.
    poly_draw_triangle(&corners[0], &corners[1], &corners[2]);
    poly_draw_triangle(&corners[0], &corners[2], &corners[3]);
    poly_render_mode = mode_kept;
    poly_texture = texture_kept;
}
