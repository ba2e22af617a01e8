// The front end's look and its own menus (see frontend_menus.h).
#include "game/interface/frontend_menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/inits.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_story.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "game/interface/input.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/memory.h"
#include "library/dos/time.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

// ---- Graphics -----------------------------------------------------------------------------------

namespace {

// The background lives in a fixed buffer, so it is never freed; frontend_background_loaded alone
// decides whether callers get to see it.
u8 frontend_background_picture[FRONTEND_BACKGROUND_SIZE];
// Set to 1 only after a complete load and cleared before each attempt. A failed load can leave the
// buffer partly overwritten, and frontend_background then gives null instead of a mixed picture.
int frontend_background_loaded = 0;
// The sheet's data block and its table of ZkSprite records, as loaded (null while none).
u8* frontend_sheet_data = nullptr;
// The end pointers lie one past the last byte. Null table pointers mean that no sheet is loaded,
// which frontend_sprite and frontend_free_graphics test for.
u8* frontend_sheet_data_end = nullptr;
u8* frontend_sheet_table = nullptr;
u8* frontend_sheet_table_end = nullptr;

// Reads a whole file of the install path's LDATA folder into a new block; null when missing.
u8* frontend_load_block(const char* name, u8** end) {
    char path[256];
    std::snprintf(path, sizeof path, "%s\\LDATA\\%s", install_path, name);
    // The length sizes the block and also bounds the load below, so the file can't write past the
    // allocation. Zero or a negative length counts as missing.
    const s32 length = ZtFileLengthRnc(path);
    if (length <= 0) return nullptr;
    u8* block = static_cast<u8*>(ZtMemoryAlloc(static_cast<u32>(length)));
    if (!block) return nullptr;
    const s32 loaded = ZtFileLoadAtBounded(path, block, static_cast<u32>(length));
    if (loaded <= 0) {
        ZtMemoryFree(block);
        // The block is freed before this return and *end is left untouched. After a success the
        // caller owns the block and must free it with ZtMemoryFree.
        return nullptr;
    }
    *end = block + loaded;
    // The end is set from the bytes really loaded, not from the length asked for, so a short load
    // doesn't expose unset bytes as sprite data.
    return block;
}

// The loaded table is a plain byte block. These two casts give it the ZkSprite range that the
// sprite library's set-up, reset and count calls take.
ZkSprite* frontend_sheet_first() {
    return reinterpret_cast<ZkSprite*>(frontend_sheet_table);
}
ZkSprite* frontend_sheet_end() {
    return reinterpret_cast<ZkSprite*>(frontend_sheet_table_end);
}

} // namespace

// The sprite set-up has to be undone while both blocks still exist, since the reset is given
// pointers into each; only then are they freed. All four pointers end up null, so a second call
// does nothing and frontend_sprite answers null from here on.
void frontend_free_graphics() {
    if (frontend_sheet_table) {
        ZtSpriteReset(frontend_sheet_first(), frontend_sheet_end(), frontend_sheet_data, frontend_sheet_data_end);
        ZtMemoryFree(frontend_sheet_table);
    }
    if (frontend_sheet_data) ZtMemoryFree(frontend_sheet_data);
    frontend_sheet_data = frontend_sheet_data_end = nullptr;
    frontend_sheet_table = frontend_sheet_table_end = nullptr;
}

// Loads the background first and the sprite sheet second; 1 when both are in place, 0 otherwise.
// When the background fails, an earlier sheet stays loaded. When the sheet fails, no sheet is left
// but the new background stays available.
int frontend_load_graphics() {
    char path[256];
    std::snprintf(path, sizeof path, "%s\\LDATA\\FRONT.RAW", install_path);
    frontend_background_loaded = 0;
    // The picture must have exactly the size of the buffer, because frontend_draw_background steps
    // through it with a fixed row width. A shorter or longer file is refused.
    if (ZtFileLengthRnc(path) != static_cast<s32>(FRONTEND_BACKGROUND_SIZE) ||
        ZtFileLoadAtBounded(path, frontend_background_picture, FRONTEND_BACKGROUND_SIZE) !=
            static_cast<s32>(FRONTEND_BACKGROUND_SIZE))
        return 0;
    frontend_background_loaded = 1;
    // Releases the sheet of an earlier call before its pointers are overwritten; without this,
    // loading twice would leak both blocks.
    frontend_free_graphics();
    frontend_sheet_data = frontend_load_block("FRONTBIT.DAT", &frontend_sheet_data_end);
    frontend_sheet_table = frontend_load_block("FRONTBIT.TAB", &frontend_sheet_table_end);
    // Data and table are only useful together, so when one is missing the other is freed too.
    if (!frontend_sheet_data || !frontend_sheet_table) {
        frontend_free_graphics();
        return 0;
    }
    // Whole records only.
    const size_t records = ZtSpriteTableCount(frontend_sheet_first(), frontend_sheet_end());
    // The end is moved back to a record boundary before set-up, so set-up, lookup and the later
    // reset all work on the same range and a partial record at the end is ignored.
    frontend_sheet_table_end = frontend_sheet_table + records * sizeof(ZkSprite);
    ZtSpriteSetup(frontend_sheet_first(), frontend_sheet_end(), frontend_sheet_data, frontend_sheet_data_end);
    return 1;
}

const u8* frontend_background() {
    return frontend_background_loaded ? frontend_background_picture : nullptr;
}

// Bounds-checked lookup that the drawing helpers go through. A negative number is rejected before
// the cast to size_t, and a number at or past the record count gives null.
const ZkSprite* frontend_sprite(s32 number) {
    if (!frontend_sheet_table || number < 0) return nullptr;
    const size_t count = ZtSpriteTableCount(frontend_sheet_first(), frontend_sheet_end());
    return static_cast<size_t>(number) < count ? frontend_sheet_first() + number : nullptr;
}

// A style outside 0..3 falls back to the normal font, so a bad style value can't pick a sheet that
// doesn't exist.
const ZkSprite* frontend_font(s32 style) {
    if (style < 0 || style > 3) style = FFS_NORMAL;
    return frontend_font_sheet(style);
}

// When the style has no font sheet the current font stays selected. The selection is global and
// lasts until the next call, so each text drawer picks its font before it measures or draws.
void frontend_select_font(s32 style) {
    const ZkSprite* font = frontend_font(style);
    if (font) ztFontPtr = const_cast<ZkSprite*>(font);
}

// ---- Drawing helpers ---------------------------------------------------------------------------

s32 frontend_sprite_height(s32 number) {
    const ZkSprite* s = frontend_sprite(number);
    // A missing sprite counts as height 0, so the frame drawers close the gap rather than fail.
    return s ? s->height : 0;
}
// Draws sprite n at (x, y); gives back its width.
s32 frontend_sprite_draw(s32 number, s32 x, s32 y) {
    const ZkSprite* s = frontend_sprite(number);
    // Width 0 for a missing sprite: callers add the result to their x, so the next piece simply
    // takes its place.
    if (!s) return 0;
    ZtSpriteDraw(x, y, s);
    return s->width;
}

// Takes the height of glyph sprite 1 of the selected font as the height of a line, so the result
// changes with frontend_select_font. 0 while no font is selected.
s32 frontend_line_height() {
    return ztFontPtr ? ztFontPtr[1].height : 0;
}

// Text in the window (x, y, w, h) with the given justification flags, at the window's row ty.
void frontend_text_in(s32 x, s32 y, s32 w, s32 h, u16 justify, s32 ty, const char* text) {
    // The text is drawn relative to this window: column 0, row ty counted from y.
    ZtTextSetWindow(x, y, w, h);
    // The justification travels in the global draw flags. They are replaced for this one call and
    // put back afterwards, so that later sprites and texts aren't affected by it.
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = justify;
    ZtTextDraw(0, ty, text);
    ztDisplay.draw_flags = flags;
    // The window goes back to the whole screen, since other text drawn later would otherwise stay
    // confined to this box.
    ZtTextSetWindow(0, 0, FRONTEND_SCREEN_WIDTH, FRONTEND_SCREEN_HEIGHT);
}

// The row of text vertically centred in a height.
s32 frontend_centred_row(s32 height) {
    // Depends on the font selected at the moment, so the font must be chosen first. A 26-pixel row
    // with a 16-pixel font gives (26 - 16) / 2 = 5; a font taller than the row gives a negative
    // row.
    return (height - frontend_line_height()) / 2;
}

bool frontend_button_enabled(const GuiButton* button) {
    return (button->flags & GBF_ENABLED) != 0;
}
bool frontend_button_hovered(const GuiButton* button) {
    // Data 0 is excluded because frontend_hover_item is 0 when nothing is hovered; without the
    // test, buttons that carry no item would light up whenever the pointer rests on nothing.
    return button->data != 0 && static_cast<s32>(button->data) == frontend_hover_item;
}
void frontend_button_set_enabled(GuiButton* button, bool enabled) {
    // Only the enabled bit changes and the other flags are kept. The cast is needed because the
    // bit operations widen the value to int.
    button->flags = u8(enabled ? (button->flags | GBF_ENABLED) : (button->flags & ~GBF_ENABLED));
}
s32 frontend_item_style(s32 item) {
    // Data that isn't an item number, such as the negative ids of the key rows, gets the normal
    // style instead of reading outside the table.
    return item > 0 && item < FRONTEND_ITEMS_COUNT ? s32(frontend_items[item].style) : s32(FFS_NORMAL);
}

// ---- The item table -----------------------------------------------------------------------------

namespace {
// Stands in for each item number that kFeItemTexts doesn't list: such an item shows text 201 in
// the normal style.
constexpr FrontendItem kFeEmpty = {201, FFS_NORMAL};
// clang-format off
constexpr struct { s16 item, text; u8 style; } kFeItemTexts[] = {
    {1, 343, 0}, {2, 360, 1}, {3, 345, 1}, {4, 347, 1}, {5, 359, 1}, {6, 348, 1}, {7, 345, 0}, {8, 346, 1},
    {9, 349, 1}, {10, 350, 0}, {11, 351, 0}, {12, 402, 0}, {13, 400, 1}, {14, 399, 1}, {15, 401, 1},
    {16, 403, 1}, {19, 396, 1}, {22, 406, 1}, {29, 395, 2}, {30, 408, 2}, {31, 405, 2}, {32, 407, 2},
    {33, 397, 2}, {34, 398, 2}, {53, 409, 0}, {54, 410, 0}, {55, 353, 2}, {56, 352, 2}, {61, 355, 1},
    {66, 411, 1}, {67, 412, 1}, {68, 533, 1}, {69, 414, 1}, {71, 354, 1}, {72, 534, 1}, {73, 534, 1},
    {82, 418, 1}, {83, 419, 1}, {84, 356, 0}, {85, 431, 0}, {86, 457, 0}, {87, 458, 2}, {88, 415, 1},
    {92, 468, 0}, {95, 468, 1}, {96, 716, 0}, {97, 716, 1}, {98, 840, 1}, {99, 718, 1}, {100, 850, 1},
    {101, 849, 1}, {102, 843, 1}, {103, 845, 1}, {104, 431, 1},
};
// clang-format on
struct FeItemTable {
    // One record more than the item count: the last one is the end marker.
    FrontendItem items[FRONTEND_ITEMS_COUNT + 1];
    // Runs at compile time. The defaults are filled in first and the listed items written over
    // them, so the order of the two loops matters. Item 0 means "no item", and the closing record
    // has text -1 and style 255.
    constexpr FeItemTable() : items() {
        items[0] = {0, FFS_NORMAL};
        for (s32 i = 1; i < FRONTEND_ITEMS_COUNT; ++i) items[i] = kFeEmpty;
        for (const auto& t : kFeItemTexts) items[t.item] = {t.text, t.style};
        items[FRONTEND_ITEMS_COUNT] = {-1, 255};
    }
};
// Being constexpr, this table is complete before any start-up code runs, so copying from it
// doesn't depend on the order in which objects are constructed.
constexpr FeItemTable kFeItems;
} // namespace

FrontendItem frontend_items[FRONTEND_ITEMS_COUNT + 1] = {};

namespace {
// The table starts as its constant form (the main menu changes item 8's style).
struct FeItemsInit {
    // Copies the whole table, end marker included, into the writable one before main starts. Until
    // then frontend_items is all zeroes.
    FeItemsInit() { std::copy(std::begin(kFeItems.items), std::end(kFeItems.items), frontend_items); }
} fe_items_init;
} // namespace

// Gives back an empty string, not null, for item 0, a number outside the table, a text number out
// of range or a text that isn't loaded, so drawers can pass the result straight on.
const char* frontend_item_text(s32 item) {
    if (item <= 0 || item >= FRONTEND_ITEMS_COUNT) return "";
    const s32 text = frontend_items[item].text;
    if (text < 0 || text >= kGameTextCount || !game_texts[text]) return "";
    return game_texts[text];
}

// The same guard as in frontend_item_text, for callers that hold a text number instead of an item
// number.
const char* frontend_text(s32 text) {
    if (text < 0 || text >= kGameTextCount || !game_texts[text]) return "";
    return game_texts[text];
}

// ---- Hover --------------------------------------------------------------------------------------

s32 frontend_hover_item = 0;
// The item hovered in the frame before. It is what tells a pointer that rests on a button from one
// that has just arrived there.
s32 frontend_hover_item_previous = 0;
// Clock value at which the hovered item last changed; the button pulse counts from it.
u32 frontend_hover_start = 0;

// Must run before the frame's hover callbacks. It keeps the old item for comparison and clears the
// current one, so an item stops being hovered as soon as no callback reports it.
void frontend_hover_new_frame() {
    frontend_hover_item_previous = frontend_hover_item;
    frontend_hover_item = 0;
}

void frontend_button_hover(GuiButton* button) {
    // An edit button's data holds the pointer to its string (see draw_text_field), so its hover id
    // is kept in param.
    const s32 value = button->kind == GUI_BUTTON_EDIT ? button->param : static_cast<s32>(button->data);
    frontend_hover_item = value;
    // The pulse restarts only on a change of item. While the pointer stays on one button, the
    // start time is kept and the animation runs on.
    if (value != frontend_hover_item_previous) frontend_hover_start = ZtTimerClock();
}

// ---- Drawing primitives -------------------------------------------------------------------------

void frontend_draw_background(GuiMenu* /*menu*/) {
    const u8* picture = frontend_background();
    u8* screen = ztDisplay.work_screen;
    if (!picture || !screen) return;
    // Only the area common to screen and picture is copied: a smaller screen shows the top-left
    // part, and on a larger one the rest is left untouched. The two have separate row strides, so
    // each row is copied by itself.
    const s32 rows = std::min<s32>(ztDisplay.screen_height, FRONTEND_SCREEN_HEIGHT);
    const s32 width = std::min<s32>(ztDisplay.screen_width, FRONTEND_SCREEN_WIDTH);
    for (s32 y = 0; y < rows; ++y)
        std::memcpy(screen + static_cast<size_t>(y) * ztDisplay.screen_width,
                    picture + static_cast<size_t>(y) * FRONTEND_SCREEN_WIDTH, static_cast<size_t>(width));
}

// Builds the button from a left cap (base), pieces - 2 middle parts (base + 1) and a right cap
// (base + 2). With pieces 4 that is cap, middle, middle, cap; with 2 there is no middle. Disabled
// takes precedence over hovered, so a greyed button doesn't pulse.
void draw_front_button(GuiButton* button, s32 pieces) {
    const s32 item = static_cast<s32>(button->data);
    s32 style = frontend_item_style(item);
    s32 base = 14;
    if (!frontend_button_enabled(button)) {
        style = FFS_DISABLED;
    } else if (frontend_button_hovered(button)) {
        // First sprites of the three-piece sets, up from 2 to 14 and back down. Each is shown for
        // 100 clock ticks and the cycle repeats after 800: 450 ticks after the hover began, index
        // 4 gives 14, the same set an idle button uses.
        static const s32 kPulse[8] = {2, 5, 8, 11, 14, 11, 8, 5};
        style = FFS_HIGHLIGHT;
        base = kPulse[((ZtTimerClock() - frontend_hover_start) / 100) % 8];
    }
    s32 x = button->draw_x;
    const s32 y = button->draw_y;
    x += frontend_sprite_draw(base, x, y);
    for (s32 i = 0; i < pieces - 2; ++i) x += frontend_sprite_draw(base + 1, x, y);
    frontend_sprite_draw(base + 2, x, y);
    frontend_select_font(style);
    // The caps' height, not the button's own, centres the text, so the caption fits the picture
    // drawn. The font has been selected just above because the centring measures it.
    const s32 height = frontend_sprite_height(base);
    // The caption keeps 20 pixels clear at either end, hence the width less 40.
    frontend_text_in(button->draw_x + 20, y, button->width - 40, height, ZT_DRAW_TEXT_CENTRE, frontend_centred_row(height),
            frontend_item_text(item));
}

void frontend_draw_small_button(GuiButton* button) {
    draw_front_button(button, 2);
}
void frontend_draw_large_button(GuiButton* button) {
    draw_front_button(button, 3);
}
void frontend_draw_vlarge_button(GuiButton* button) {
    draw_front_button(button, 4);
}

// A caption without button art, left-aligned in the button's box. Disabled wins over hovered here
// as well.
void draw_front_label(GuiButton* button) {
    const s32 item = static_cast<s32>(button->data);
    s32 style = frontend_item_style(item);
    if (!frontend_button_enabled(button)) style = FFS_DISABLED;
    else if (frontend_button_hovered(button)) style = FFS_HIGHLIGHT;
    frontend_select_font(style);
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, 0, frontend_centred_row(button->height),
            frontend_item_text(item));
}

// The button's data points at the caller's own string and param holds its hover id. Drawing isn't
// read-only: a text that has grown too wide is cut in the caller's buffer, with the selected font
// as the measure, so the font is chosen before the loop.
void draw_text_field(GuiButton* button) {
    char* text = reinterpret_cast<char*>(button->data);
    const bool editing = gui_input_button == button;
    const bool hovered = button->param != 0 && button->param == frontend_hover_item;
    const s32 style = !frontend_button_enabled(button) ? FFS_DISABLED : (editing || hovered) ? FFS_HIGHLIGHT : FFS_NORMAL;
    frontend_select_font(style);
    if (!text) return;
    // The stored string is shortened from its end until it fits 240 pixels.
    for (size_t n = std::strlen(text); n > 0 && ZtTextStringWidth(text) > 240; --n) text[n - 1] = '\0';
    char shown[256];
    // While the field is being edited a cursor follows the text, alternating between "_" and a
    // space every 200 clock ticks: at clock 650, 650 / 200 = 3 is odd and "_" is shown.
    std::snprintf(shown, sizeof shown, "%s%s", text, editing ? ((ZtTimerClock() / 200) % 2 ? "_" : " ") : "");
    // The window is one underscore wider than the 240-pixel limit, so the cursor still has room
    // behind a text of full width.
    frontend_text_in(button->draw_x, button->draw_y, 240 + ZtTextStringWidth("_"), button->height, 0,
            frontend_centred_row(button->height), shown);
}

void draw_front_sprite(GuiButton* button) {
    frontend_sprite_draw(button->sprite, button->draw_x, button->draw_y);
}

void frontend_draw_scroll_arrow(GuiButton* button) {
    // A disabled arrow isn't drawn at all, so an arrow vanishes when the list can't move further
    // that way.
    if (!frontend_button_enabled(button)) return;
    const s32 item = static_cast<s32>(button->data);
    // The up arrows are recognised by their item numbers; an arrow with any other item is drawn
    // pointing down. A new list with its own up arrow has to be added here.
    const bool up = item == 17 || item == 36 || item == 38;
    const bool hovered = frontend_button_hovered(button);
    frontend_sprite_draw(up ? (hovered ? 32 : 31) : (hovered ? 54 : 53), button->draw_x, button->draw_y);
}

void draw_scroll_thumb(GuiButton* button, s32 position, s32 count) {
    s32 offset = 0;
    // The step per entry is kept in 256ths of a pixel to limit rounding. With a height of 154, a
    // 14-pixel thumb and 6 entries it is 140 * 256 / 5 = 7168, so position 5 lands at 140, the
    // bottom. With fewer than two entries the thumb rests at the top, which also avoids dividing
    // by zero.
    if (count >= 2) offset = position * ((button->height - frontend_sprite_height(78)) * 256 / (count - 1)) / 256;
    frontend_sprite_draw(78, button->draw_x, button->draw_y + offset);
}

// Stacks a top row, body rows and a bottom row. The tall body row (sprites from 40) counts as 3
// units and the short one (from 33) as 1, so 7 units become two tall rows and one short. Each
// row's first piece gives the height by which the next row moves down.
void frontend_draw_frame(s32 x, s32 y, s32 units, int with_column) {
    // A row of six pieces from `first`, with the column piece `end` when the frame has one.
    auto row = [&](s32 first, s32 end, s32 row_y, s32 end_dy) {
        s32 cx = x;
        for (s32 i = 0; i < 6; ++i) cx += frontend_sprite_draw(first + i, cx, row_y);
        if (with_column) frontend_sprite_draw(end, cx, row_y + end_dy);
        return frontend_sprite_height(first);
    };
    s32 cy = y;
    // The top row's column piece sits one pixel higher than the row itself; the other rows have
    // theirs level.
    cy += row(25, 31, cy, -1);
    while (units > 0) {
        if (units >= 3) {
            cy += row(40, 46, cy, 0);
            units -= 3;
        } else {
            cy += row(33, 39, cy, 0);
            units -= 1;
        }
    }
    row(47, 53, cy, 0);
}

namespace {
// The body units and column of a frame by the button's data; 0 units for an unknown one.
struct FePanelKind {
    s32 data, units, column;
};
// The panel numbers the menu tables put in a button's data. The list menus use 26 and 94, whose
// column is the track for the scroll arrows and thumb; the options frames use 89, which has none.
constexpr FePanelKind kFePanels[] = {{24, 2, 1}, {25, 3, 1}, {26, 7, 1}, {89, 3, 0}, {90, 4, 0}, {91, 4, 1}, {94, 10, 1}};
} // namespace

void frontend_draw_panel(GuiButton* button) {
    for (const FePanelKind& k : kFePanels)
        if (static_cast<s32>(button->data) == k.data) {
            frontend_draw_frame(button->draw_x, button->draw_y, k.units, k.column);
            return;
        }
    // Reached when no record matches: the problem is reported and nothing is drawn.
    report_error("frontend", __LINE__, "Unknown button type");
}

// The narrow form of the frame, built from the same rows: three pieces, then the row's right edge,
// then the column. The top row is thus 25, 26, 27, 30, 31. The column is drawn in each row, and
// only panels 24 to 26 exist in this form.
void frontend_draw_narrow_panel(GuiButton* button) {
    s32 units;
    switch (static_cast<s32>(button->data)) {
    case 24: units = 2; break;
    case 25: units = 3; break;
    case 26: units = 7; break;
    default: report_error("frontend", __LINE__, "Unknown button type"); return;
    }
    const s32 x = button->draw_x;
    auto row = [&](s32 first, s32 last, s32 end, s32 row_y, s32 end_dy) {
        s32 cx = x;
        for (s32 i = 0; i < 3; ++i) cx += frontend_sprite_draw(first + i, cx, row_y);
        cx += frontend_sprite_draw(last, cx, row_y);
        frontend_sprite_draw(end, cx, row_y + end_dy);
        return frontend_sprite_height(first);
    };
    s32 cy = button->draw_y;
    cy += row(25, 30, 31, cy, -1);
    while (units > 0) {
        if (units >= 3) {
            cy += row(40, 45, 46, cy, 0);
            units -= 3;
        } else {
            cy += row(33, 38, 39, cy, 0);
            units -= 1;
        }
    }
    row(47, 52, 53, cy, 0);
}

namespace {
// Lays sprites side by side from the button's corner, each starting where the one before ended.
// The callers differ only in the pieces they list.
void fe_strip(const GuiButton* button, std::initializer_list<s32> sprites) {
    s32 x = button->draw_x;
    for (s32 s : sprites) x += frontend_sprite_draw(s, x, button->draw_y);
}
} // namespace

void frontend_draw_strip_long(GuiButton* button) {
    fe_strip(button, {71, 72, 72, 72, 72, 73});
}
void frontend_draw_strip_long2(GuiButton* button) {
    fe_strip(button, {80, 81, 81, 81, 81, 82});
}
void frontend_draw_strip(GuiButton* button) {
    fe_strip(button, {74, 75, 75, 76});
}
void frontend_draw_strip_alt(GuiButton* button) {
    fe_strip(button, {74, 75, 77, 76});
}
void frontend_draw_strip_players(GuiButton* button, s32 players) {
    s32 x = button->draw_x;
    for (s32 s : {74, 77, 76}) x += frontend_sprite_draw(s, x, button->draw_y);
    // One sprite per player, 21 to 24, follows the strip's end piece, 5 pixels lower. Three
    // players give 21, 22 and 23; the count is held to 0..4 so that no other sprite is drawn.
    for (s32 p = 0; p < std::clamp<s32>(players, 0, 4); ++p) x += frontend_sprite_draw(21 + p, x, button->draw_y + 5);
}
void frontend_draw_strip_flipped(GuiButton* button) {
    const u16 flags = ztDisplay.draw_flags;
    // Replaces the draw flags as a whole for this strip; they are restored below so that the flip
    // doesn't carry over to whatever is drawn next.
    ztDisplay.draw_flags = ZT_DRAW_FLIP;
    fe_strip(button, {74, 75, 75, 76});
    ztDisplay.draw_flags = flags;
}

namespace {
void fe_slider(GuiButton* button, std::initializer_list<s32> track) {
    // Drawing overwrites the height the menu table gave, such as the 22 of the options sliders.
    button->height = 32;
    fe_strip(button, track);
    // The knob value counts in 256ths of the travel, which is the width less 32 at each end; the 8
    // shifts the sprite to the left. For a 300-wide slider and knob 128: 32 + 128 * 236 / 256 - 8
    // = 142 pixels from the left edge.
    const s32 knob_x = button->draw_x + 32 + button->knob * (button->width - 64) / 256 - 8;
    frontend_sprite_draw(button->left_state ? 91 : 78, knob_x, button->draw_y + 3);
}
void fe_value_box(GuiButton* button, std::initializer_list<s32> pieces) {
    fe_strip(button, pieces);
    const s32 item = static_cast<s32>(button->data);
    frontend_select_font(frontend_item_style(item));
    // The text starts 13 pixels in and at the top of the box, in a window one line high, unlike
    // the buttons, which centre theirs vertically.
    frontend_text_in(button->draw_x + 13, button->draw_y, button->width - 26, frontend_line_height(), 0, 0, frontend_item_text(item));
}
} // namespace

void frontend_draw_slider_wide(GuiButton* button) {
    fe_slider(button, {92, 93, 93, 94});
}
void frontend_draw_slider_narrow(GuiButton* button) {
    fe_slider(button, {92, 93, 94});
}
void frontend_draw_value_box_wide(GuiButton* button) {
    fe_value_box(button, {55, 56, 57, 58, 59, 60});
}
void frontend_draw_value_box_narrow(GuiButton* button) {
    fe_value_box(button, {55, 56, 56, 60});
}

// Sizes a box from the pixel width of the text in the normal font and centres both on the screen.
// Null is treated as an empty text and still draws the smallest box.
void frontend_draw_error_box(const char* text) {
    if (!text) text = "";
    frontend_select_font(FFS_NORMAL);
    const s32 w = ZtTextStringWidth(text);
    s32 n;
    s32 lines = 1;
    if (w < 432) {
        // One middle piece per 108 pixels, rounded down; the clamp below raises small results to
        // 2. A text 100 pixels wide gives 0, then 2, and a box 234 wide.
        n = w / 108;
    } else {
        n = 4;
        // The number of lines is an estimate used only to centre the text vertically: a width of
        // 1000 gives 1000 / 324 = 3 lines in the widest box. More than four lines are reported,
        // yet the box is still drawn.
        lines = w / 324;
        if (lines > 4) report_error("frontend", __LINE__, "Text too long for error box");
    }
    // The upper limit matters for the pictures too: the middle pieces are numbered consecutively,
    // 26 to 29 in the top row, and a fifth would be the right edge, 30.
    n = std::clamp<s32>(n, 2, 4);
    // 234 is the width with two middle pieces and each further one adds 108, so n = 3 gives 342
    // and n = 4 gives 450.
    const s32 box_w = (n - 2) * 108 + 234;
    const s32 box_h = 92;
    const s32 x = (FRONTEND_SCREEN_WIDTH - box_w) / 2;
    const s32 y = (FRONTEND_SCREEN_HEIGHT - box_h) / 2;
    auto row = [&](s32 left, s32 middle, s32 right, s32 row_y) {
        s32 cx = x + frontend_sprite_draw(left, x, row_y);
        for (s32 i = 0; i < n; ++i) cx += frontend_sprite_draw(middle + i, cx, row_y);
        frontend_sprite_draw(right, cx, row_y);
        return frontend_sprite_height(left);
    };
    s32 cy = y;
    cy += row(25, 26, 30, cy);
    cy += row(40, 41, 45, cy);
    row(47, 48, 52, cy);
    const s32 text_h = lines * frontend_line_height();
    frontend_text_in(x, y, box_w, box_h, ZT_DRAW_TEXT_CENTRE, (box_h - text_h) / 2, text);
}

// ---- Saved-game catalogue -----------------------------------------------------------------------

namespace {
u8 fe_catalogue[SAVE_CATALOGUE_SIZE] = {};
// Cached count of used slots. The load menu's limits and the main menu's load button rely on it,
// so it is only as fresh as the last frontend_load_save_catalogue call.
s32 fe_used_slots = 0;
} // namespace

// Rereads the catalogue and counts its used slots from zero, so repeated calls don't add up. Call
// it before showing the load menu if saves may have changed.
s32 frontend_load_save_catalogue() {
    save_catalogue_load(fe_catalogue);
    fe_used_slots = 0;
    for (u32 s = 0; s < SAVE_SLOTS_COUNT; ++s)
        if (save_catalogue_slot(fe_catalogue, s)->used) ++fe_used_slots;
    return fe_used_slots;
}

s32 frontend_used_slots() {
    return fe_used_slots;
}

// Turns a list position into a slot number by skipping unused slots. With slots 0, 2 and 5 used,
// position 1 gives 2 and position 3 gives -1.
s32 frontend_used_slot_number(s32 n) {
    if (n < 0) return -1;
    for (u32 s = 0; s < SAVE_SLOTS_COUNT; ++s)
        if (save_catalogue_slot(fe_catalogue, s)->used && n-- == 0) return static_cast<s32>(s);
    return -1;
}

// ---- Main menu (menu 18) ------------------------------------------------------------------------

namespace {
u8 fe_continue_available = 0;

void fe_continue_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, fe_continue_available != 0);
}
void fe_load_game_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, fe_used_slots > 0);
}
} // namespace

// Puts the campaign back to its start: level 1, no creature carried over and no bonus level found.
// The state change comes last, when all these fields already hold their new values.
void new_game_click(GuiButton* /*button*/) {
    game.continue_level = 1; // the campaign level
    game.transfer_creature_kind = 0;
    game.transfer_creature_level = 0;
    std::fill(std::begin(game.bonus_level_found), std::end(game.bonus_level_found), u8(0));
    // Set when the moon phase lies strictly within 0.05 of zero on either side; 0.04 counts, 0.06
    // doesn't. It is decided here, at the start of the campaign.
    game.full_moon = static_cast<u8>(frontend_moon_phase > -0.05f && frontend_moon_phase < 0.05f);
    set_frontend_state(FRONTEND_CAMPAIGN_MAP);
}

void frontend_main_menu_update(int continue_available) {
    // The same answer is kept in two places: this flag drives the button's enabled bit through
    // fe_continue_maintain, and the item's style in the table is changed to match.
    fe_continue_available = continue_available ? 1 : 0;
    frontend_items[8].style = continue_available ? FFS_NORMAL : FFS_DISABLED;
}


// Continue and load game carry maintain callbacks that enable or disable them by the saved state;
// the other entries have none.
const GuiButtonInit frontend_main_menu_buttons[] = {
    FE_BUTTON(30, 1, nullptr, 0, nullptr),                                          // title
    FE_BUTTON(104, 2, new_game_click, 0, nullptr),                                  // new game
    FE_BUTTON(154, 8, continue_game_click, 0, fe_continue_maintain),                // continue
    FE_BUTTON(204, 3, frontend_goto_state_click, FRONTEND_LOAD_GAME, fe_load_game_maintain), // load game
    FE_BUTTON(254, 4, frontend_goto_state_click, FRONTEND_NET_SERVICES, nullptr),   // network game
    FE_BUTTON(304, 97, frontend_goto_state_click, FRONTEND_OPTIONS, nullptr),       // options
    FE_BUTTON(354, 104, frontend_goto_state_click, FRONTEND_HIGH_SCORES, nullptr),  // high scores
    FE_BUTTON(404, 5, frontend_goto_state_click, FRONTEND_QUIT_PROGRAM, nullptr),   // quit
    FE_END,
};

// ---- Load game (menu 19) ------------------------------------------------------------------------

s32 frontend_load_list_position = 0;

// Keeps the first shown entry inside the list after the catalogue has changed. The inner max keeps
// the upper bound at 0 for an empty list, where -1 would give std::clamp a range turned round.
void frontend_load_menu_update() {
    frontend_load_list_position = std::clamp<s32>(frontend_load_list_position, 0, std::max<s32>(0, fe_used_slots - 1));
}

namespace {
void fe_load_up_click(GuiButton* /*button*/) {
    if (frontend_load_list_position > 0) --frontend_load_list_position;
}
void fe_load_down_click(GuiButton* /*button*/) {
    // The list scrolls until the last save stands alone in the top row, not just until it comes
    // into view. The same limit disables the down arrow in fe_load_down_maintain.
    if (frontend_load_list_position < fe_used_slots - 1) ++frontend_load_list_position;
}
void fe_load_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, frontend_load_list_position > 0);
}
void fe_load_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, frontend_load_list_position < fe_used_slots - 1);
}
void fe_load_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, frontend_load_list_position, fe_used_slots);
}
void fe_load_row_maintain(GuiButton* button) {
    // The low byte of param is the row on screen. With 5 saves and the list at position 3, rows 0
    // and 1 are enabled and the other four are switched off.
    frontend_button_set_enabled(button, (button->param & 0xFF) + frontend_load_list_position < fe_used_slots);
}
void fe_load_row_draw(GuiButton* button) {
    if (!frontend_button_enabled(button)) return;
    // Row plus list position counts used slots only, so it has to be translated into the real slot
    // before the name can be looked up.
    const s32 slot = frontend_used_slot_number((button->param & 0xFF) + frontend_load_list_position);
    if (slot < 0) return;
    const s32 style = frontend_button_hovered(button) ? FFS_HIGHLIGHT : frontend_item_style(static_cast<s32>(button->data));
    frontend_select_font(style);
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, 0, frontend_centred_row(button->height),
            save_catalogue_slot(fe_catalogue, static_cast<u32>(slot))->name);
}
// Uses the same translation as the drawing, so the slot loaded is the one whose name stands in the
// row. The slot is stored first, then the state that loads it is entered.
void fe_load_row_click(GuiButton* button) {
    const s32 slot = frontend_used_slot_number((button->param & 0xFF) + frontend_load_list_position);
    if (slot < 0) return;
    game.load_game_slot = static_cast<s8>(slot);
    set_frontend_state(FRONTEND_LOAD_SAVED_GAME);
}
} // namespace

// Rows stand 28 pixels apart, and each gets its own item number, 45 + r, so that only the row
// under the pointer is highlighted.
#define FE_LOAD_ROW(r)                                                                                              \
    FE_ITEM(GUI_BUTTON_NORMAL, fe_load_row_click, r, 95, 157 + 28 * (r), 424, 26, fe_load_row_draw, 0, 45 + (r), 0, \
            fe_load_row_maintain)

// Six rows fill the panel: the last starts at 157 + 28 * 5 = 297 and ends at 323, inside the
// panel's 150 to 330. The arrows carry items 17 and 18, by which frontend_draw_scroll_arrow tells
// up from down.
const GuiButtonInit frontend_load_menu_buttons[] = {
    FE_BUTTON(30, 7, nullptr, 0, nullptr),                                           // title
    FE_STILL(82, 124, 240, 26, frontend_draw_strip, 0, 28),                          // header strip
    FE_STILL(82, 150, 450, 180, frontend_draw_panel, 0, 26),                         // panel
    FE_ITEM(GUI_BUTTON_REPEAT, fe_load_up_click, 0, 532, 149, 26, 14, frontend_draw_scroll_arrow, 0, 17, 0,
            fe_load_up_maintain),                                                    // up arrow
    FE_ITEM(GUI_BUTTON_REPEAT, fe_load_down_click, 0, 532, 317, 26, 14, frontend_draw_scroll_arrow, 0, 18, 0,
            fe_load_down_maintain),                                                  // down arrow
    FE_STILL(536, 163, 10, 154, fe_load_thumb_draw, 0, 0),                           // scroll thumb
    FE_STILL(102, 125, 220, 26, draw_front_label, 0, 30),                            // list label
    FE_LOAD_ROW(0), FE_LOAD_ROW(1), FE_LOAD_ROW(2), FE_LOAD_ROW(3), FE_LOAD_ROW(4), FE_LOAD_ROW(5),
    FE_BUTTON(404, 6, frontend_goto_state_click, FRONTEND_MAIN_MENU, nullptr),       // back
    FE_END,
};

// ---- Options (menu 39) --------------------------------------------------------------------------

s32 frontend_mouse_sensitivity = 0;

// The sliders work on these s32 copies, not on the stored settings. This has to run when the menu
// is created, or the knobs would show stale values.
void frontend_sound_menu_create(GuiMenu* /*menu*/) {
    sound_menu_volumes[0] = game_settings.sound_volume;
    sound_menu_volumes[1] = game_settings.music_volume;
    frontend_mouse_sensitivity = game_settings.mouse_speed;
}

namespace {
void fe_sensitivity_click(GuiButton* /*button*/) {
    // The slider's copy is bounded to 0..7 before it is narrowed to the stored byte, and the
    // settings are written at once.
    game_settings.mouse_speed = static_cast<u8>(std::clamp<s32>(frontend_mouse_sensitivity, 0, 7));
    settings_save();
}
void fe_invert_click(GuiButton* /*button*/) {
    // Any non-zero value counts as on and turns to 0, and 0 turns to 1, so the option comes out as
    // exactly 0 or 1.
    game_settings.mouse_option = static_cast<u8>(1 - (game_settings.mouse_option ? 1 : 0));
    settings_save();
}
void fe_invert_state_draw(GuiButton* button) {
    // Tests item 102 directly, the clickable label beside it, so that label and state light up
    // together.
    const s32 style = frontend_hover_item == 102 ? FFS_HIGHLIGHT : frontend_item_style(102);
    frontend_select_font(style);
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, 0, frontend_centred_row(button->height),
            frontend_text(game_settings.mouse_option ? 847 : 848));
}
} // namespace

// The sliders hold pointers to the variables filled by frontend_sound_menu_create, with maximum
// 127 for the volumes and 7 for the mouse. Leaving the menu needs no saving step for the mouse
// settings, as their click handlers save.
const GuiButtonInit frontend_options_menu_buttons[] = {
    FE_BUTTON(30, 96, nullptr, 0, nullptr),                                          // title
    FE_STILL(95, 107, 240, 26, frontend_draw_strip, 0, 28),                          // tab
    FE_STILL(95, 133, 450, 92, frontend_draw_panel, 0, 89),                          // frame
    FE_STILL(115, 108, 220, 26, draw_front_label, 0, 99),                            // tab text
    FE_STILL(146, 142, 36, 32, draw_front_sprite, 90, 0),                            // sound-effect icon
    FE_STILL(146, 182, 36, 32, draw_front_sprite, 89, 0),                            // music icon
    {GUI_BUTTON_SLIDER, 75, 0, 0, sound_volume_click, nullptr, frontend_button_hover, 0, 194, 147, 194, 147, 300, 22,
     frontend_draw_slider_wide, 0, GUI_NO_TOOLTIP, nullptr, gui_data(&sound_menu_volumes[0]), 127, nullptr}, // sound
    {GUI_BUTTON_SLIDER, 0, 0, 0, music_volume_click, nullptr, frontend_button_hover, 0, 194, 187, 194, 187, 300, 22,
     frontend_draw_slider_wide, 0, GUI_NO_TOOLTIP, nullptr, gui_data(&sound_menu_volumes[1]), 127, nullptr}, // music
    FE_STILL(95, 231, 240, 26, frontend_draw_strip, 0, 28),                          // tab
    FE_STILL(95, 257, 450, 92, frontend_draw_panel, 0, 89),                          // frame
    FE_STILL(115, 232, 220, 26, draw_front_label, 0, 100),                           // tab text
    FE_STILL(102, 271, 190, 22, draw_front_label, 0, 101),                           // sensitivity label
    {GUI_BUTTON_SLIDER, 0, 0, 0, fe_sensitivity_click, nullptr, frontend_button_hover, 0, 304, 271, 304, 271, 190, 22,
     frontend_draw_slider_narrow, 0, GUI_NO_TOOLTIP, nullptr, gui_data(&frontend_mouse_sensitivity), 7, nullptr},
    FE_ITEM(GUI_BUTTON_NORMAL, fe_invert_click, 0, 102, 303, 380, 22, draw_front_label, 0, 102, 0, nullptr), // invert
    FE_STILL(320, 303, 100, 22, fe_invert_state_draw, 0, 102),                       // invert state
    FE_BUTTON(357, 95, frontend_goto_state_click, FRONTEND_KEY_BINDINGS, nullptr),   // key bindings
    FE_BUTTON(404, 6, frontend_goto_state_click, FRONTEND_MAIN_MENU, nullptr),       // back
    FE_END,
};

// ---- Key bindings (menu 36) ---------------------------------------------------------------------

s32 frontend_keys_list_position = 0;
// 1 from a click on a row until a key is accepted or Escape is pressed. Meanwhile
// frontend_key_bindings_input takes the keys and the prompt box is drawn.
u8 frontend_key_wait = 0;
// The binding being changed; meaningful only while frontend_key_wait is set.
s32 frontend_key_binding = 0;

namespace {
// The action names in binding order 0..31.
constexpr s16 kFeActionTexts[CONTROLS_COUNT] = {471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 552,
                                                553, 554, 555, 556, 557, 558, 559, 560, 561, 562, 563,
                                                564, 565, 566, 567, 568, 630, 857, 852, 853, 854};
constexpr s32 FE_TEXT_SHIFT = 569;
constexpr s32 FE_TEXT_CTRL = 570;
constexpr s32 FE_TEXT_ALT = 571;
constexpr s32 FE_TEXT_PRESS_KEY = 470;

void fe_keys_up_click(GuiButton* /*button*/) {
    if (frontend_keys_list_position > 0) --frontend_keys_list_position;
}
void fe_keys_down_click(GuiButton* /*button*/) {
    // Lets the position reach CONTROLS_COUNT - 1, so the last action can stand in the top row. The
    // maintain callback below uses the same limit.
    if (frontend_keys_list_position <= CONTROLS_COUNT - 2) ++frontend_keys_list_position;
}
void fe_keys_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, frontend_keys_list_position > 0);
}
void fe_keys_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, frontend_keys_list_position <= CONTROLS_COUNT - 2);
}
void fe_keys_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, frontend_keys_list_position, CONTROLS_COUNT);
}
s32 fe_keys_row_binding(const GuiButton* button) {
    // The binding a row shows: list position plus the row number in param's low byte. Drawing,
    // enabling and clicking share it, so they agree on the action.
    return frontend_keys_list_position + (button->param & 0xFF);
}
void fe_keys_row_maintain(GuiButton* button) {
    // Rows past the last action are disabled: at position 25, row 6 shows action 31 and rows 7 to
    // 9 are off.
    frontend_button_set_enabled(button, fe_keys_row_binding(button) < CONTROLS_COUNT);
}
void fe_keys_row_draw(GuiButton* button) {
    const s32 b = fe_keys_row_binding(button);
    if (b >= CONTROLS_COUNT || !frontend_button_enabled(button)) return;
    frontend_select_font(frontend_button_hovered(button) ? FFS_HIGHLIGHT : FFS_NORMAL);
    const s32 row = frontend_centred_row(button->height);
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, 0, row, frontend_text(kFeActionTexts[b]));
    char keys[128];
    frontend_key_binding_text(b, keys, sizeof keys);
    // Name and keys share one rectangle: the name is drawn from the left and the keys are aligned
    // to the right edge.
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, ZT_DRAW_TEXT_RIGHT, row, keys);
}
void fe_keys_row_click(GuiButton* button) {
    const s32 b = fe_keys_row_binding(button);
    if (b >= CONTROLS_COUNT) return;
    frontend_key_wait = 1;
    frontend_key_binding = b;
    // Keys pressed before the click are discarded; otherwise one still pending would be bound
    // straight away.
    ztInkey = 0;
    ztIInkey = 0;
}
} // namespace

// Writes the modifiers in the order Ctrl, Alt, Shift, each followed by a space, and then the key's
// name. The result is terminated whenever there is room for a byte, empty for a binding out of
// range and cut short if the buffer is too small.
void frontend_key_binding_text(s32 binding, char* out, u32 size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (binding < 0 || binding >= CONTROLS_COUNT) return;
    const KeyBinding& key = game_settings.keys[binding];
    size_t used = 0;
    auto append = [&](const char* text) {
        const int n = std::snprintf(out + used, size - used, "%s", text);
        // snprintf returns the length it wanted, not what it wrote, so the position is held to
        // size - 1. With size 8, 5 used and 6 more wanted, it stops at 7, and later calls write
        // nothing but the terminator.
        if (n > 0) used = std::min<size_t>(size - 1, used + static_cast<size_t>(n));
    };
    if (key.modifiers & KEYMOD_CTRL) {
        append(frontend_text(FE_TEXT_CTRL));
        append(" ");
    }
    if (key.modifiers & KEYMOD_ALT) {
        append(frontend_text(FE_TEXT_ALT));
        append(" ");
    }
    if (key.modifiers & KEYMOD_SHIFT) {
        append(frontend_text(FE_TEXT_SHIFT));
        append(" ");
    }
    const s32 code = key.code;
    // A modifier can itself be the bound key. Its left and right codes share one name, so 42 and
    // 54 both read as Shift.
    if (code == 42 || code == 54) {
        append(frontend_text(FE_TEXT_SHIFT));
    } else if (code == 29 || code == 157) {
        append(frontend_text(FE_TEXT_CTRL));
    } else if (code == 56 || code == 184) {
        append(frontend_text(FE_TEXT_ALT));
    } else {
        // The table holds three kinds of entry: a negative one is a character code negated (-65
        // shows "A"), a positive one is a text number, and 0 means no name, which adds nothing.
        const s32 name = key_name_table[code & 0xFF];
        if (name < 0) {
            const char one[2] = {static_cast<char>(-name), '\0'};
            append(one);
        } else if (name > 0) {
            append(frontend_text(name));
        }
    }
}

// Cancels a pending key prompt and returns the list to its top, so the screen starts the same way
// on each entry.
void frontend_key_bindings_setup() {
    frontend_key_wait = 0;
    frontend_keys_list_position = 0;
}

// Returns 1 for as long as a key is awaited, even in a frame without a key press, and 0 when the
// input isn't meant for it.
int frontend_key_bindings_input() {
    if (!frontend_key_wait) return 0;
    // ztIInkey takes precedence; ztInkey is used only when that is 0, and then only for codes
    // below 128.
    s32 key = ztIInkey ? ztIInkey : (ztInkey < 128 ? ztInkey : 0);
    // Escape ends the wait without changing the binding, so it can't be assigned here.
    if (key == KEY_ESCAPE) {
        frontend_key_wait = 0;
    } else if (key != 0) {
        // Extended keys take the upper half of the code range: 29 becomes 157, which the name
        // lookup also reads as Ctrl. This happens after the Escape test, which compares the plain
        // code.
        if (ztExtendedKeyPress) key += 128;
        const bool shift = ztKeyOn[42] || ztKeyOn[54];
        const bool ctrl = ztKeyOn[29] || ztKeyOn[157];
        // A key that key_binding_assign turns down leaves the wait on, so the prompt stays and
        // another key can be tried.
        if (key_binding_assign(frontend_key_binding, key, shift, ctrl)) frontend_key_wait = 0;
    }
    // Both key values are cleared so that one press is handled once and isn't seen again in the
    // next frame.
    ztInkey = 0;
    ztIInkey = 0;
    return 1;
}

void frontend_key_bindings_draw() {
    if (frontend_key_wait) frontend_draw_error_box(frontend_text(FE_TEXT_PRESS_KEY));
}

// The rows use negative ids, -1 for row 0 down to -10 for row 9. They can't collide with item
// numbers or with 0 for "nothing hovered", and the cast back to s32 in the hover code restores
// them.
#define FE_KEY_ROW(r)                                                                                               \
    FE_ITEM(GUI_BUTTON_NORMAL, fe_keys_row_click, r, 95, 130 + 22 * (r), 424, 22, fe_keys_row_draw, 0, \
            static_cast<std::uintptr_t>(-1 - (r)), 0, \
            fe_keys_row_maintain)

// Ten rows of 22 pixels run from 130 to 350, the very span of the scroll thumb's track beside
// them. Back returns to the options menu, from which this one is opened.
const GuiButtonInit frontend_keys_menu_buttons[] = {
    FE_BUTTON(30, 92, nullptr, 0, nullptr),                                          // title
    FE_STILL(82, 117, 450, 246, frontend_draw_panel, 0, 94),                         // panel
    FE_ITEM(GUI_BUTTON_REPEAT, fe_keys_up_click, 0, 532, 116, 26, 14, frontend_draw_scroll_arrow, 0, 36, 0,
            fe_keys_up_maintain),                                                    // up arrow
    FE_ITEM(GUI_BUTTON_REPEAT, fe_keys_down_click, 0, 532, 350, 26, 14, frontend_draw_scroll_arrow, 0, 37, 0,
            fe_keys_down_maintain),                                                  // down arrow
    FE_STILL(536, 130, 10, 220, fe_keys_thumb_draw, 0, 0),                           // scroll thumb
    FE_KEY_ROW(0), FE_KEY_ROW(1), FE_KEY_ROW(2), FE_KEY_ROW(3), FE_KEY_ROW(4),
    FE_KEY_ROW(5), FE_KEY_ROW(6), FE_KEY_ROW(7), FE_KEY_ROW(8), FE_KEY_ROW(9),
    FE_BUTTON(404, 98, frontend_goto_state_click, FRONTEND_OPTIONS, nullptr),        // back
    FE_END,
};
