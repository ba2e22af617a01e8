// The GUI's drawing routines: boxes, bars, button looks and texts, the menu backgrounds.
#include "game/interface/gui_draw.h"

#include "game/core/inits.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/interface/event_panel.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "game/interface/newgui.h"
#include "library/dos/display.h"
#include "library/general/draw.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// The index is checked against the number of sprites between the table's start and its end
// pointer, and a missing table, a negative number or one past the last sprite gives null. Callers
// can pass that null straight on, because gui_draw_sprite_at skips it. The negative test has to
// come before the cast to size_t.
const ZkSprite* gui_draw_sheet_sprite(const u8* table, const u8* table_end, s32 number) {
    if (!table || number < 0) return nullptr;
    const ZkSprite* first = reinterpret_cast<const ZkSprite*>(table);
    const size_t count = ZtSpriteTableCount(first, reinterpret_cast<const ZkSprite*>(table_end));
    if (static_cast<size_t>(number) >= count) return nullptr;
    return first + number;
}

// Has the signature that gui_draw_frame_pieces expects of its sheet argument, so the frame code
// can be pointed at this sheet. The same number means a different picture in the gui2 sheet.
const ZkSprite* gui_draw_gui_sprite(s32 number) {
    return gui_draw_sheet_sprite(gui_sprite_table, gui_sprite_table_end, number);
}
const ZkSprite* gui_draw_gui2_sprite(s32 number) {
    return gui_draw_sheet_sprite(gui2_sprite_table, gui2_sprite_table_end, number);
}

namespace {

constexpr const char* kGuiDrawModule = "newgui";
// The most a text window's heights may be (units): far above any measured text, low enough
// that their sums stay in range.
constexpr s32 kGuiDrawScrollHeightMost = 1 << 20;
constexpr s32 kGuiDrawTextureSize = 64;
constexpr s32 kGuiDrawDarkRow = 12; // the shade-table row of disabled buttons
// Comes to 3072, on the same x 256 scale as game.measured_turn_rate, so the two compare directly
// without a division.
constexpr u32 kGuiDrawFrameRateForFades = 12 * 256; // turns per second x 256

// Game-screen units per screen pixel. Routines here take units and divide by this just before
// calling the library, so at a scale of 2 unit x 100 becomes pixel 50. Divisions truncate, and the
// value must not be 0.
s32 gui_draw_scale() {
    return screen_pixel_scale();
}

// How a button's sprite is drawn.
enum class GuiDrawLook : u8 { plain, highlight, dark };

// Draws a sprite at (x, y) in units with the look.
void gui_draw_sprite_at(const ZkSprite* sprite, s32 x, s32 y, GuiDrawLook look) {
    // A sprite number outside its sheet arrives here as null and draws nothing.
    if (!sprite) return;
    const s32 s = gui_draw_scale();
    switch (look) {
    // The plain draw works under whatever is in ztDisplay.draw_flags, which is how
    // gui_draw_dialog_pieces gets mirrored ornaments through this routine.
    case GuiDrawLook::plain:
        ZtSpriteDraw(x / s, y / s, sprite);
        break;
    case GuiDrawLook::highlight:
        sprite_draw_remapped(x / s, y / s, sprite, white_tint_table);
        break;
    case GuiDrawLook::dark:
        // Each row of the fade table holds 256 entries, one per palette colour, so row 12 starts
        // 3072 entries in.
        sprite_draw_remapped(x / s, y / s, sprite, fade_table + kGuiDrawDarkRow * 256);
        break;
    }
}

// A box of one colour at (x, y) in units; translucent when asked.
void gui_draw_colour_box(s32 x, s32 y, s32 width, s32 height, u8 colour, bool translucent) {
    // Bars rely on this: a full progress bar has a gap of 0 and must leave the gauge beneath it
    // untouched.
    if (width <= 0 || height <= 0) return;
    const s32 s = gui_draw_scale();
    const u16 flags = ztDisplay.draw_flags;
    // The flags are replaced rather than added to, so a mirror or centring flag left by the caller
    // has no part in the box. The caller's flags go back afterwards.
    ztDisplay.draw_flags = translucent ? ZT_DRAW_GHOST : 0;
    ZtDrawBox(x / s, y / s, width / s, height / s, colour);
    ztDisplay.draw_flags = flags;
}

// The colour that covers the unfilled part of the gauges; the battle rows and the creature tab
// also use it for their translucent backing.
u8 gui_draw_bar_colour() {
    return colour_cube_table[0];
}

// A state byte can be a pressed mark, a radio button's on mark or a repeat button's count of held
// frames, so the test is for non-zero and not for 1. Either mouse button counts.
bool gui_draw_pressed(const GuiButton* button) {
    return button->left_state != 0 || button->right_state != 0;
}
bool gui_draw_enabled(const GuiButton* button) {
    return (button->flags & GBF_ENABLED) != 0;
}

// The look of a button whose pressed form is drawn through the highlight table.
GuiDrawLook gui_draw_look_of(const GuiButton* button) {
    // Disabled is tested first and wins: a disabled button is drawn dark even if its state bytes
    // say it is pressed.
    if (!gui_draw_enabled(button)) return GuiDrawLook::dark;
    return gui_draw_pressed(button) ? GuiDrawLook::highlight : GuiDrawLook::plain;
}

// True means the kind was wrong and has been reported, and the caller must return without drawing.
// The routine name serves the message alone.
bool gui_draw_cycle_refused(const GuiButton* button, const char* routine) {
    if (button->kind != GUI_BUTTON_CYCLE) return false;
    report_error(kGuiDrawModule, __LINE__, "Cycle button cannot have a '%s' draw function!", routine);
    return true;
}

// The panel texture, when the data list holds all of it.
const u8* gui_draw_panel_texture() {
    if (!slab_sprite_data || !slab_sprite_data_end) return nullptr;
    // Needs 64 x 64 = 4096 bytes, which covers every row and column that gui_draw_texture_fill can
    // compute. With less than that the fill is skipped and a box gets just its frame.
    if (slab_sprite_data_end - slab_sprite_data < kGuiDrawTextureSize * kGuiDrawTextureSize) return nullptr;
    return slab_sprite_data;
}

// Fills the box (units) with the panel texture: pixel row j of the box takes texture row
// j mod 64, tiled every 64 pixels from the box's left edge. Clipped to the work screen.
void gui_draw_texture_fill(s32 x, s32 y, s32 width, s32 height) {
    const u8* texture = gui_draw_panel_texture();
    u8* screen = ztDisplay.work_screen;
    if (!texture || !screen) return;
    const s32 s = gui_draw_scale();
    // From here on everything is in pixels. The unclipped px and py are kept because the texture's
    // phase is measured from them.
    const s32 px = x / s, py = y / s, pw = width / s, ph = height / s;
    const s32 screen_w = ztDisplay.work_width, screen_h = ztDisplay.work_height;
    // The fill writes straight into the screen buffer, so this clipping is what keeps it inside. A
    // box wholly off the screen gives an empty range and the loops do nothing.
    const s32 x0 = std::max(px, 0), x1 = std::min(px + pw, screen_w);
    const s32 y0 = std::max(py, 0), y1 = std::min(py + ph, screen_h);
    for (s32 row = y0; row < y1; ++row) {
        // Since row is at least py, the difference is never negative and the remainder stays in
        // 0..63.
        const u8* source = texture + ((row - py) % kGuiDrawTextureSize) * kGuiDrawTextureSize;
        // The buffer holds one byte per pixel and a row is work_width bytes long.
        u8* out = screen + static_cast<size_t>(row) * screen_w;
        s32 col = x0;
        // Copies runs up to the texture's right edge or the box's, whichever is nearer: an
        // unclipped box 100 pixels wide is a run of 64 and one of 36. A box starting at pixel -10
        // begins on the screen with texture column 10, so the pattern does not shift as it is
        // clipped.
        while (col < x1) {
            const s32 t = (col - px) % kGuiDrawTextureSize;
            const s32 run = std::min(kGuiDrawTextureSize - t, x1 - col);
            std::memcpy(out + col, source + t, static_cast<size_t>(run));
            col += run;
        }
    }
}

// A bar of three pieces 32 units apart (see gui_draw.h); false when too narrow.
bool gui_draw_bar_pieces(s32 x, s32 y, s32 width, s32 first, s32 least) {
    // A bar below the caller's least width is reported and left out whole, with no partial
    // drawing.
    if (width < least) {
        report_error(kGuiDrawModule, __LINE__, "Bar is too small");
        return false;
    }
    gui_draw_sprite_at(gui_draw_gui_sprite(first), x, y, GuiDrawLook::plain);
    // Middle pieces step by 32, then one more is set against the right end to absorb a width that
    // is no multiple of 32. For width 200 they stand at 32, 64, 96 and 128, the extra one at 136
    // and the right end at 168. The end piece is drawn last and so lies on top of any overlap.
    s32 cx = x + 32;
    for (; cx < x + width - 64; cx += 32) gui_draw_sprite_at(gui_draw_gui_sprite(first + 1), cx, y, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui_sprite(first + 1), x + width - 64, y, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui_sprite(first + 2), x + width - 32, y, GuiDrawLook::plain);
    return true;
}

// The text windows back to the whole screen.
void gui_draw_text_whole_screen() {
    // Routines that narrow the text window for a button or a caption call this when done;
    // otherwise the next text would be placed and clipped by their window.
    const s32 s = gui_draw_scale();
    ZtTextSetWindow(0, 0, screen_width / s, screen_height / s);
}

// Entry 1 of the font gives both the space's width and, below, the line height. Without a font
// both are 0, so measured texts come out with no height. These are pixels, not units.
s32 gui_draw_space_width() {
    return ztFontPtr ? ztFontPtr[1].width : 0;
}
s32 gui_draw_line_height() {
    return ztFontPtr ? ztFontPtr[1].height : 0;
}

// The lines a text takes in a window `width` pixels wide: a line breaks at a line break or
// when the next word would pass the window's right edge; a tab counts as the library's
// spaces per tab.
s32 gui_draw_text_lines(const char* text, s32 width) {
    // An empty text takes 0 lines, while any other takes at least 1, even if it holds nothing but
    // spaces.
    if (!text || !*text) return 0;
    const s32 space = gui_draw_space_width();
    s32 lines = 1, pen = 0;
    const char* p = text;
    while (*p) {
        const u8 c = static_cast<u8>(*p);
        if (c == 10) {
            ++lines;
            pen = 0;
            ++p;
        } else if (c == 32) {
            pen += space;
            ++p;
        } else if (c == 9) {
            pen += space * ztSpacesPerTab;
            ++p;
        } else if (c < 32) {
            // Byte 14 is skipped together with its argument, but not when the argument would be
            // the terminator, so the scan cannot step past the end of the text.
            p += c == 14 && p[1] ? 2 : 1; // control bytes take no room (14 takes a colour)
        } else {
            // A word runs up to the next byte of 32 or less. As c is above 32 here, the skip loop
            // below moves at least one byte and the scan makes progress.
            const s32 word = ZtTextWordWidth(p);
            if (pen > 0 && pen + word > width) {
                ++lines;
                pen = 0;
            }
            pen += word;
            while (*p && static_cast<u8>(*p) > 32) ++p;
        }
    }
    return lines;
}

// The game text of a number, "" for a number without one.
const char* gui_draw_game_text(s32 number) {
    // Returns an empty string rather than null, so the result can go straight to the text
    // routines.
    if (number < 0 || number >= kGameTextCount || !game_texts[number]) return "";
    return game_texts[number];
}

// Advances once for each draw of the field being edited, so the cursor's blinking follows drawn
// frames and not game turns.
u32 gui_draw_cursor_frames = 0;

// Draws a box's frame: edge sprites along the four sides and the four corners.
struct GuiDrawFrame {
    s32 top, bottom, left, right;        // edge sprites
    s32 top_y, bottom_y, left_x, right_x; // offsets from y, y + h, x, x + w
    // Must be above 0, as the edge loops advance by it.
    s32 step;                             // units between edge sprites
    s32 start, end_x, end_y;              // x + start <= cx < x + w - end_x, y + start <= cy < y + h - end_y
    s32 corners[4];                       // top-left, top-right, bottom-left, bottom-right
    s32 corner_x[2], corner_y[2];         // left/right x offsets (from x, x + w); top/bottom (from y, y + h)
};

// Edges are laid first and corners last, so a last edge piece that runs too far is covered by its
// corner. The sheet function decides which sprite table the numbers in f refer to.
void gui_draw_frame_pieces(const ZkSprite* (*sheet)(s32), const GuiDrawFrame& f, s32 x, s32 y, s32 w, s32 h) {
    // With the dialog frame (start 10, step 32, end 12) and w = 200, pieces stand at 10, 42, 74,
    // 106, 138 and 170; the next, 202, is past the limit of 188. A box too small for any piece
    // still gets its four corners.
    for (s32 cx = x + f.start; cx < x + w - f.end_x; cx += f.step) {
        gui_draw_sprite_at(sheet(f.top), cx, y + f.top_y, GuiDrawLook::plain);
        gui_draw_sprite_at(sheet(f.bottom), cx, y + h + f.bottom_y, GuiDrawLook::plain);
    }
    for (s32 cy = y + f.start; cy < y + h - f.end_y; cy += f.step) {
        gui_draw_sprite_at(sheet(f.left), x + f.left_x, cy, GuiDrawLook::plain);
        gui_draw_sprite_at(sheet(f.right), x + w + f.right_x, cy, GuiDrawLook::plain);
    }
    gui_draw_sprite_at(sheet(f.corners[0]), x + f.corner_x[0], y + f.corner_y[0], GuiDrawLook::plain);
    gui_draw_sprite_at(sheet(f.corners[1]), x + w + f.corner_x[1], y + f.corner_y[0], GuiDrawLook::plain);
    gui_draw_sprite_at(sheet(f.corners[2]), x + f.corner_x[0], y + h + f.corner_y[1], GuiDrawLook::plain);
    gui_draw_sprite_at(sheet(f.corners[3]), x + w + f.corner_x[1], y + h + f.corner_y[1], GuiDrawLook::plain);
}

// The dialog frame: large edges every 32 units, corners and the four ornaments.
void gui_draw_dialog_pieces(s32 x, s32 y, s32 w, s32 h) {
    // The values are matched to GuiDrawFrame's members by position, so adding or reordering a
    // member there means changing this list and the one in draw_tiled_box.
    const GuiDrawFrame frame{13, 18, 15, 16, -4, 0, -4, 0, 32, 10, 12, 16, {12, 14, 17, 19}, {-4, -28}, {-4, -28}};
    gui_draw_frame_pieces(gui_draw_gui_sprite, frame, x, y, w, h);
    gui_draw_sprite_at(gui_draw_gui_sprite(10), x - 32, y - 14, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui_sprite(11), x - 34, y + h - 78, GuiDrawLook::plain);
    const u16 flags = ztDisplay.draw_flags;
    // The right-hand ornaments are the left-hand sprites 10 and 11 drawn mirrored. The flag is
    // added to the caller's flags and must come off again, or whatever is drawn next would be
    // mirrored too.
    ztDisplay.draw_flags = flags | ZT_DRAW_MIRROR;
    gui_draw_sprite_at(gui_draw_gui_sprite(10), x + w - 96, y - 14, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui_sprite(11), x + w - 92, y + h - 78, GuiDrawLook::plain);
    ztDisplay.draw_flags = flags;
}

// The frame rate allows the fades of dialogs and the message bar.
bool gui_draw_fades_shown() {
    // When this is false, draw_dialog_menu and draw_message_bar switch an opening menu straight to
    // open instead of animating it.
    return game.measured_turn_rate >= kGuiDrawFrameRateForFades;
}

// The text window a button shows, or null. The window comes from saved games: its heights
// are bounded to [0, kGuiDrawScrollHeightMost] and its offset to [-text height, window height]
// before anyone reads them.
TextScrollWindow* gui_draw_scroll_window(const GuiButton* button) {
    // The bounded values are written back into the window, so even the maintain routines, which
    // just read, may change it. Null data gives null, and each caller handles that.
    TextScrollWindow* window = reinterpret_cast<TextScrollWindow*>(button->data);
    if (!window) return nullptr;
    // Copies: the window lies in the packed record.
    const s32 saved_text = window->text_height, saved_window = window->window_height, saved_offset = window->offset;
    const s32 text_height = std::clamp<s32>(saved_text, 0, kGuiDrawScrollHeightMost);
    const s32 window_height = std::clamp<s32>(saved_window, 0, kGuiDrawScrollHeightMost);
    window->text_height = text_height;
    window->window_height = window_height;
    // The already bounded heights are used here, so the lower limit is at most 0 and the upper at
    // least 0, the order std::clamp requires.
    window->offset = std::clamp<s32>(saved_offset, -text_height, window_height);
    return window;
}

// The scroll command applied to a window whose text is higher than it.
void gui_draw_scroll_apply(TextScrollWindow& w) {
    // The offset at which the text's last line meets the bottom of the window: a window of 100 and
    // a text of 260 give -160. Offset 0 shows the top, and more negative values show later text.
    const s32 lowest = w.window_height - w.text_height;
    // Commands 1 and 2 move by 8 units up and down, 3 goes back a whole window, and 4 and 5 go
    // forward a whole window.
    switch (w.command) {
    case 1: w.offset += 8; break;
    case 2: w.offset -= 8; break;
    case 3: w.offset += w.window_height; break;
    case 4:
    case 5: w.offset -= w.window_height; break;
    default: break;
    }
    if (w.command == 5) {
        // Command 5 may run past the end and wraps to the top once the whole text has gone by.
        // With window 100 and text 260 the offset goes 0, -100, -200, and then -300 is below -260
        // and becomes 0. The other commands stop at the ends.
        if (w.offset < -w.text_height) w.offset = 0;
    } else {
        const s32 offset = w.offset; // a copy: the window may lie in the packed record
        w.offset = std::clamp(offset, std::min(lowest, 0), 0);
    }
    // Cleared so that one click moves the text once and not on every frame after it.
    w.command = 0;
}

// The sprite of a cycle-less or cycle dialog button: its sprite, plus the data byte of a cycle
// button (checked: a cycle button without data or without a maximum is reported and shows its
// plain sprite).
s32 gui_draw_dialog_sprite(const GuiButton* button) {
    // For a cycle button the data byte picks the picture, so its sprites must follow one another
    // in the sheet: sprite 50 with a data byte of 2 shows 52. Both report cases still return a
    // sprite that can be drawn.
    if (button->kind != GUI_BUTTON_CYCLE) return button->sprite;
    const u8* data = gui_button_data_byte(button);
    if (!data) {
        report_error(kGuiDrawModule, __LINE__, "Cycle button must have a non-null UBYTE Data pointer!");
        return button->sprite;
    }
    if (button->maximum == 0) {
        report_error(kGuiDrawModule, __LINE__, "Cycle button must have a non-zero MaxVal!");
        return button->sprite;
    }
    // The data byte is the settings' value: bounded by the button's range before it picks a
    // sprite.
    return button->sprite + std::min<s32>(*data, button->maximum);
}

// The panel look shared by the panel, tab, assist and cycle panel buttons: sprite + 1 when not
// pressed, the sprite itself pressed; darkened when disabled; `blink` adds 2.
void gui_draw_panel_look(const GuiButton* button, bool blink) {
    const bool pressed = gui_draw_pressed(button);
    // The reverse of gui_area_normal_button, where the pressed picture is the + 1. With sprite 100
    // the released look is 101 and the pressed look 100; blinking makes them 103 and 102.
    s32 sprite = pressed ? button->sprite : button->sprite + 1;
    if (blink) sprite += 2;
    gui_draw_sprite_at(gui_draw_gui2_sprite(sprite), button->draw_x, button->draw_y,
                       gui_draw_enabled(button) ? GuiDrawLook::plain : GuiDrawLook::dark);
}

// Flashing elements key on the turn's parity, so they flash at the pace of the game turns and hold
// still whenever the turn counter does.
bool gui_draw_odd_turn() {
    return (game.GameTurn & 1) != 0;
}

} // namespace

// ---- Boxes, bars and text --------------------------------------------------------------------

void draw_tiled_box(s32 x, s32 y, s32 width, s32 height) {
    // The fill goes first because the frame's sprites overlap its edges.
    gui_draw_texture_fill(x, y, width, height);
    const GuiDrawFrame frame{210, 211, 212, 213, -6, 0, -6, 0, 16, 10, 12, 12, {206, 207, 208, 209}, {-6, -12}, {-6, -12}};
    gui_draw_frame_pieces(gui_draw_gui_sprite, frame, x, y, width, height);
}

void draw_dialog_box(s32 x, s32 y, s32 width, s32 height) {
    gui_draw_texture_fill(x, y, width, height);
    gui_draw_dialog_pieces(x, y, width, height);
}

// Leaves the inside untouched. draw_dialog_menu uses it while a dialog opens or closes, when what
// lies behind still shows through.
void draw_dialog_frame(s32 x, s32 y, s32 width, s32 height) {
    gui_draw_dialog_pieces(x, y, width, height);
}

void draw_message_box(s32 x, s32 y, s32 width, s32 height) {
    // The backing is inset by 4 units on each side, under the border sprites.
    gui_draw_colour_box(x + 4, y + 4, width - 8, height - 8, 1, true);
    // The edges run between the 34-unit corners in steps of 26: a width of 200 puts pieces at 34,
    // 60, 86, 112, 138 and 164. The last can reach under the right corner at 166, which is why the
    // corners are drawn after the edges.
    for (s32 cx = x + 34; cx < x + width - 34; cx += 26) {
        gui_draw_sprite_at(gui_draw_gui2_sprite(242), cx, y, GuiDrawLook::plain);
        gui_draw_sprite_at(gui_draw_gui2_sprite(248), cx, y + height - 4, GuiDrawLook::plain);
    }
    for (s32 cy = y + 28; cy < y + height - 28; cy += 20) {
        gui_draw_sprite_at(gui_draw_gui2_sprite(244), x, cy, GuiDrawLook::plain);
        gui_draw_sprite_at(gui_draw_gui2_sprite(246), x + width - 4, cy, GuiDrawLook::plain);
    }
    gui_draw_sprite_at(gui_draw_gui2_sprite(241), x, y, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui2_sprite(243), x + width - 34, y, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui2_sprite(247), x, y + height - 28, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui2_sprite(249), x + width - 34, y + height - 28, GuiDrawLook::plain);
}

void gui_draw_bar(s32 x, s32 y, s32 width) {
    gui_draw_bar_pieces(x, y, width, 1, 72);
}

void gui_draw_bar_highlight(s32 x, s32 y, s32 width) {
    // Sits 6 units up and left of the bar it belongs to and is widened to match. Callers draw it
    // before the bar, so the bar covers all but the rim.
    gui_draw_bar_pieces(x - 6, y - 6, width + 6, 7, 32);
}

void gui_draw_slider_bar(s32 x, s32 y, s32 width) {
    gui_draw_bar(x, y, width);
    // The inner groove is inset 32 units at each end. It needs 72 units of its own, so the whole
    // slider must be at least 136 wide or the groove is reported and left out.
    gui_draw_bar_pieces(x + 32, y + 10, width - 64, 4, 72);
}

// Draws the part that is not filled: the gauge's sprite already shows a full bar, and this covers
// its right end. A maximum of 0 leaves the gauge as it is, looking full, so callers that want it
// empty cover it themselves.
void gui_draw_progress_bar(s32 x, s32 y, s32 width, s32 height, s32 value, s32 maximum) {
    if (maximum == 0) return;
    const s64 shown = std::min<s64>(value, maximum);
    // Works on half the width, so the bar moves in steps of 2 units, and in 64 bits so the product
    // cannot overflow. Width 96 at 25 of 100 gives filled 12, a gap of 72 and a cover starting at
    // x + 22.
    const s32 filled = static_cast<s32>(s64(width / 2) * shown / maximum);
    // A negative value would make the gap wider than the bar, so it is limited to the full width.
    const s32 gap = std::clamp(width - 2 * filled, 0, width);
    gui_draw_colour_box(x + width - gap - 2, y, gap, height, gui_draw_bar_colour(), false);
}

void gui_draw_button_text(GuiButton* button, const char* text) {
    if (!button || !text) return;
    const s32 s = gui_draw_scale();
    char shown[1100];
    const char* drawn = text;
    if (button == gui_input_button) {
        // Shifting the counter by one holds each phase for two draws: underscore for counts 0 and
        // 1, a space for 2 and 3. The space keeps a character in the cursor's place when it is not
        // shown.
        const char* cursor = ((gui_draw_cursor_frames++ >> 1) & 1) ? " " : "_";
        // The text is copied because the cursor must not end up in the edited buffer. Text too
        // long for the local array is cut, still terminated.
        std::snprintf(shown, sizeof shown, "%s%s", text, cursor);
        drawn = shown;
    }
    ZtTextSetJustifyWindow(button->draw_x / s, button->draw_y / s, button->width / s);
    ZtTextSetClipWindow(button->draw_x / s, button->draw_y / s, button->width / s, button->height / s);
    // Measured on the text as drawn, cursor included, in pixels, then brought back to units to
    // compare with the button's height.
    const s32 text_height = gui_draw_text_lines(drawn, button->width / s) * gui_draw_line_height() * s;
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    // Centres the lines in the button's height and lifts them by 4 units. A 32-unit button with 16
    // units of text gets (32 - 16) / 2 - 4 = 4 units, which is pixel 2 at a scale of 2.
    ZtTextDraw(4 / s, ((button->height - text_height) / 2 - 4) / s, drawn);
    ztDisplay.draw_flags = flags;
    gui_draw_text_whole_screen();
}

// ---- Menu backgrounds ------------------------------------------------------------------------

void draw_dialog_menu(GuiMenu* menu) {
    if (!menu) return;
    // The record's fade is the total time and the slot's own fade is the running counter; the
    // animation needs both.
    const s32 fade = menu->record ? menu->record->fade : 0;
    if (menu->state == GUI_MENU_OPENING) {
        if (!gui_draw_fades_shown() || fade <= 0) {
            // The state is changed from within the drawing code, and control then falls through to
            // the open case below, so the full box appears in this same frame.
            menu->state = GUI_MENU_OPEN;
            menu->fade = 1;
        } else {
            // Growth per fade step, from a smallest frame of 86 x 64. For a 286 x 164 menu with
            // fade 4 the steps are 50 and 25; at counter 1, k is 3 and the frame is 236 x 139,
            // centred 25 units in from the left. A menu smaller than 86 x 64 gets a step of 0.
            const s32 sx = std::max(0, (menu->width - 86) / fade);
            const s32 sy = std::max(0, (menu->height - 64) / fade);
            const s32 k = fade - menu->fade;
            const s32 w = 86 + sx * k, h = 64 + sy * k;
            draw_dialog_frame(menu->x + (menu->width - w) / 2, menu->y + (menu->height - h) / 2, w, h);
            return;
        }
    }
    // A closing dialog keeps its full-size frame but loses its texture at once; it does not
    // shrink.
    if (menu->state == GUI_MENU_CLOSING) {
        draw_dialog_frame(menu->x, menu->y, menu->width, menu->height);
        return;
    }
    if (menu->state == GUI_MENU_OPEN) draw_dialog_box(menu->x, menu->y, menu->width, menu->height);
}

void draw_message_bar(GuiMenu* menu) {
    if (!menu) return;
    const s32 fade = menu->record ? menu->record->fade : 0;
    s32 y = menu->y;
    // Same shortcut as in draw_dialog_menu. It also catches a fade time of 0, so the opening slide
    // has a real step to work with.
    if (menu->state == GUI_MENU_OPENING && (!gui_draw_fades_shown() || fade <= 0)) {
        menu->state = GUI_MENU_OPEN;
        menu->fade = 1;
    } else if (menu->state == GUI_MENU_OPENING || menu->state == GUI_MENU_CLOSING) {
        const s32 units_height = screen_height;
        // The distance from the bar's resting place to the bottom of the screen, split over the
        // fade. With a screen height of 400, y 300 and fade 4 the step is 25: at k = 3 an opening
        // bar is at 325 and a closing one at 375. Here menu->y stays the resting place and just
        // the local y moves.
        const s32 step = fade > 0 ? std::max(0, (units_height - menu->y) / fade) : 0;
        const s32 k = fade - menu->fade;
        y = menu->state == GUI_MENU_OPENING ? units_height - step * k : menu->y + step * k;
    }
    draw_message_box(menu->x, y, menu->width, menu->height);
}

// ---- Button draw routines --------------------------------------------------------------------

void gui_draw_button_sprite(GuiButton* button) {
    gui_draw_sprite_at(gui_draw_gui_sprite(button->sprite), button->draw_x, button->draw_y, GuiDrawLook::plain);
}

void gui_area_normal_button(GuiButton* button) {
    if (gui_draw_cycle_refused(button, "gui_area_normal_button")) return;
    // Pressed is the next sprite in the sheet, so the two pictures must be neighbours. Disabled
    // adds the dark table on top of whichever was picked.
    const s32 sprite = gui_draw_pressed(button) ? button->sprite + 1 : button->sprite;
    gui_draw_sprite_at(gui_draw_gui_sprite(sprite), button->draw_x, button->draw_y,
                       gui_draw_enabled(button) ? GuiDrawLook::plain : GuiDrawLook::dark);
}

void gui_draw_panel_button(GuiButton* button) {
    gui_draw_panel_look(button, false);
}

void gui_draw_panel_sprite(GuiButton* button) {
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), button->draw_x, button->draw_y, GuiDrawLook::plain);
}

void gui_draw_tab_button(GuiButton* button) {
    if (gui_draw_cycle_refused(button, "gui_area_normal_button")) return;
    gui_draw_panel_look(button, false);
}

void gui_draw_assist_button(GuiButton* button) {
    if (gui_draw_cycle_refused(button, "gui_area_normal_button")) return;
    const Dungeon* dungeon = dungeon_get(my_player_number);
    // Blinks on odd turns for as long as the local player's dungeon has the computer-assist flag
    // set.
    gui_draw_panel_look(button, gui_draw_odd_turn() && (dungeon->dungeon_flags & DGF_COMPUTER_ASSIST));
}

void gui_draw_cycle_panel_button(GuiButton* button) {
    const u8* data = gui_button_data_byte(button);
    // Blinks on odd turns while the data byte is non-zero, that is, while the setting is not at
    // its first value. A pressed button does not blink, and a button without data just keeps its
    // steady look.
    gui_draw_panel_look(button, gui_draw_odd_turn() && data && *data && !gui_draw_pressed(button));
}

void gui_draw_dialog_button(GuiButton* button) {
    gui_draw_sprite_at(gui_draw_gui_sprite(gui_draw_dialog_sprite(button)), button->draw_x, button->draw_y,
                       gui_draw_look_of(button));
}

void gui_draw_dialog_panel_button(GuiButton* button) {
    gui_draw_sprite_at(gui_draw_gui2_sprite(gui_draw_dialog_sprite(button)), button->draw_x, button->draw_y,
                       gui_draw_look_of(button));
}

namespace {

// The label a title box or load slot shows: its data, a slot label, read no further than the
// label's buffer.
void gui_draw_label_text(GuiButton* button) {
    // The label need not be terminated: at most GUI_SLOT_LABEL_SIZE bytes are read, and the local
    // copy has one byte more for the terminator.
    const char* label = reinterpret_cast<const char*>(button->data);
    if (!label) return;
    char text[GUI_SLOT_LABEL_SIZE + 1];
    const size_t length = strnlen(label, GUI_SLOT_LABEL_SIZE);
    std::memcpy(text, label, length);
    text[length] = '\0';
    gui_draw_button_text(button, text);
}

} // namespace

void gui_draw_title_box(GuiButton* button) {
    if (!gui_draw_enabled(button)) return;
    // Written into the live button, so it also becomes the height of the hit box, and
    // gui_draw_button_text centres the title in it.
    button->height = 32;
    // For this routine the sprite field is a style and not a sheet number: 1 is a bar that lights
    // up when pressed, 2 a plain bar, and any other value means text without a bar.
    if (button->sprite == 1) {
        if (gui_draw_pressed(button)) gui_draw_bar_highlight(button->draw_x, button->draw_y, button->width);
        gui_draw_bar(button->draw_x, button->draw_y, button->width);
    } else if (button->sprite == 2) {
        gui_draw_bar(button->draw_x, button->draw_y, button->width);
    }
    // The tooltip's text number doubles as the title. A box with no tooltip takes its title from
    // the data pointer instead.
    if (button->tooltip == GUI_NO_TOOLTIP) {
        gui_draw_label_text(button);
    } else {
        gui_draw_button_text(button, gui_draw_game_text(button->tooltip));
    }
}

void gui_draw_load_slot(GuiButton* button) {
    if (!gui_draw_enabled(button)) return;
    // As in gui_draw_title_box, this sets the hit box height and the height the label is centred
    // in.
    button->height = 32;
    if (gui_draw_pressed(button)) gui_draw_bar_highlight(button->draw_x, button->draw_y, button->width);
    gui_draw_bar(button->draw_x, button->draw_y, button->width);
    gui_draw_label_text(button);
}

void gui_draw_volume_slider(GuiButton* button) {
    if (!gui_draw_enabled(button)) return;
    button->height = 32;
    gui_draw_slider_bar(button->draw_x, button->draw_y, button->width);
    const s32 knob = std::min<s32>(button->knob, 255);
    // Maps knob 0..255 onto the groove. With width 264 the travel is 200: knob 0 is drawn at 24,
    // knob 128 at 100 + 24 = 124 and knob 255 at 199 + 24 = 223, all from the bar's left edge.
    const s32 x = button->draw_x + ((knob * (button->width - 64)) >> 8) + 24;
    gui_draw_sprite_at(gui_draw_gui_sprite(gui_draw_pressed(button) ? 21 : 20), x, button->draw_y + 6, GuiDrawLook::plain);
}

void gui_draw_scroll_text(GuiButton* button) {
    if (!gui_draw_enabled(button)) return;
    TextScrollWindow* window = gui_draw_scroll_window(button);
    if (!window) {
        report_error(kGuiDrawModule, __LINE__, "Button must point to a SCROLL_TEXT_WINDOW data item");
        return;
    }
    // The text is terminated here before anything measures or draws it, since both run to the
    // terminator.
    window->text[sizeof window->text - 1] = '\0';
    const s32 s = gui_draw_scale();
    window->window_height = button->height;
    // The text is measured once and then remembered. Whoever puts a new text into the window has
    // to set text_height back to 0, or scrolling goes on using the old height.
    if (window->text_height == 0)
        window->text_height = gui_draw_text_lines(window->text, button->width / s) * gui_draw_line_height() * s;
    if (window->text_height > window->window_height) {
        gui_draw_scroll_apply(*window);
    } else {
        // A text that fits is centred and any waiting command dropped. A window of 100 and a text
        // of 40 give offset 30, and with that both scroll buttons turn themselves off.
        window->offset = (window->window_height - window->text_height) / 2;
        window->command = 0;
    }
    ZtTextSetJustifyWindow(button->draw_x / s, button->draw_y / s, button->width / s);
    ZtTextSetClipWindow(button->draw_x / s, button->draw_y / s, button->width / s, button->height / s);
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    // The whole text is drawn each time, shifted by the offset; the clip window set above hides
    // what lies outside the button.
    ZtTextDraw(0, window->offset / s, window->text);
    ztDisplay.draw_flags = flags;
    gui_draw_text_whole_screen();
}

// ---- The scroll buttons of the text window ---------------------------------------------------

void text_scroll_up_click(GuiButton* button) {
    // Just records the command. gui_draw_scroll_apply carries it out when gui_draw_scroll_text
    // next runs, so of two clicks between draws the last one counts.
    if (TextScrollWindow* window = gui_draw_scroll_window(button)) window->command = 1;
}

void text_scroll_down_click(GuiButton* button) {
    if (TextScrollWindow* window = gui_draw_scroll_window(button)) window->command = 2;
}

void text_scroll_up_maintain(GuiButton* button) {
    const TextScrollWindow* window = gui_draw_scroll_window(button);
    // A negative offset means there is text above the window's top edge.
    if (window && window->offset < 0)
        button->flags |= GBF_ENABLED;
    else
        button->flags &= ~GBF_ENABLED;
}

void text_scroll_down_maintain(GuiButton* button) {
    const TextScrollWindow* window = gui_draw_scroll_window(button);
    // True while more than 2 units of text remain below. With window 100 and text 260 the limit is
    // -158, so the button goes off just before the lowest offset of -160.
    if (window && window->window_height - window->text_height + 2 < window->offset)
        button->flags |= GBF_ENABLED;
    else
        button->flags &= ~GBF_ENABLED;
}

// ---- Side-panel readouts ---------------------------------------------------------------------

namespace {

const Dungeon* gui_draw_local_dungeon() {
    return dungeon_get(my_player_number);
}

// A text at (x, y) in units, in the whole-screen window.
void gui_draw_text_at(s32 x, s32 y, const char* text) {
    const s32 s = gui_draw_scale();
    // The window is set first so that x and y count from the screen's corner and not from some
    // earlier text window.
    gui_draw_text_whole_screen();
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0;
    ZtTextDraw(x / s, y / s, text);
    ztDisplay.draw_flags = flags;
}

// The text with every character moved into the font's second colour set.
void gui_draw_second_colour_set(char* text) {
    // Adds 136 to each byte, modulo 256, so '0' (48) becomes 184 and '9' becomes 193. It works in
    // place, so the buffer must be writable and hold a finished text.
    for (char* c = text; *c; ++c) *c = static_cast<char>((static_cast<u8>(*c) + 136) & 0xFF);
}

// A workshop item (1..10) as a trap kind (items 1..6) or a door kind (items 7..10); false for
// another number.
bool gui_draw_workshop_item(s32 item, bool* is_door, s32* kind) {
    // Doors follow the traps in the item numbers: item 3 is trap 3, item 9 is door 3. The outputs
    // may be set even when the result is false, so check the result before using them.
    if (item >= 1 && item <= 6) {
        *is_door = false;
        *kind = item;
        return item < TRAP_KINDS_COUNT;
    }
    if (item >= 7 && item <= 10) {
        *is_door = true;
        *kind = item - 6;
        return *kind < DOOR_KINDS_COUNT;
    }
    return false;
}

s32 gui_draw_power_cost(s32 power) {
    // An unknown power costs 0; otherwise the first entry of its cost list is used.
    if (power < 0 || power >= MAGIC_STATS_COUNT) return 0;
    return game.magic_stats[power].cost[0];
}

// The kind a button's data names, bounded: -1 outside [0, count).
s32 gui_draw_button_kind(const GuiButton* button, s32 count) {
    // Here data is a number and not a pointer. The -1 must be checked before it is used as an
    // index; the room and power buttons do this with a short-circuited && test.
    const s32 kind = static_cast<s32>(button->data);
    return kind >= 0 && kind < count ? kind : -1;
}

// The slot frame, the disabled cover or the marker, then the icon: the common look of the
// room, power and workshop buttons.
void gui_draw_item_button(GuiButton* button, bool may_become_available, bool marked, bool short_of) {
    // Layers go from back to front: the empty slot, then either the cover for a disabled item, or
    // the marker and the icon. An item the player is not allowed stops at the empty slot.
    gui_draw_sprite_at(gui_draw_gui2_sprite(24), button->draw_x, button->draw_y, GuiDrawLook::plain);
    if (!may_become_available) return;
    if (!gui_draw_enabled(button)) {
        gui_draw_sprite_at(gui_draw_gui2_sprite(25), button->draw_x, button->draw_y, GuiDrawLook::plain);
        return;
    }
    if (marked) gui_draw_sprite_at(gui_draw_gui2_sprite(27), button->draw_x, button->draw_y, GuiDrawLook::plain);
    // Short of gold or stock shows the next sprite, so each icon needs its dimmed version right
    // after it in the sheet.
    gui_draw_sprite_at(gui_draw_gui2_sprite(short_of ? button->sprite + 1 : button->sprite), button->draw_x, button->draw_y,
                       gui_draw_pressed(button) ? GuiDrawLook::highlight : GuiDrawLook::plain);
}

// The fill bar over the gauge of an info box: the unfilled part in the bar colour.
void gui_draw_info_fill_bar(s32 x, s32 y, s32 fraction) {
    const s32 f = std::clamp(fraction, 0, 256);
    // The fraction is in 256ths of a gauge 42 units wide. For 128 the filled half is 21 * 128 /
    // 256 = 10, so b is 22 and the cover runs from x + 92 to x + 114. At 256, b is 0 and nothing
    // is covered.
    const s32 b = 42 - 2 * (21 * f / 256);
    gui_draw_colour_box(x + 114 - b, y + 12, b, 6, gui_draw_bar_colour(), false);
}

// The info box's picture of the chosen item (the button's sprite) at (x - 4, y - 32): + 1 when
// it is unaffordable, through the highlight table on odd turns while the local player uses it.
void gui_draw_info_picture(const GuiButton* button, bool unaffordable, bool in_use) {
    // A sprite of 0 or less means no item has been chosen yet, and the picture is left out.
    if (button->sprite <= 0) return;
    const GuiDrawLook look = !unaffordable && in_use && gui_draw_odd_turn() ? GuiDrawLook::highlight : GuiDrawLook::plain;
    gui_draw_sprite_at(gui_draw_gui2_sprite(unaffordable ? button->sprite + 1 : button->sprite), button->draw_x - 4,
                       button->draw_y - 32, look);
}

// The local player works in the state with the parameter (room, trap or door kind).
bool gui_draw_local_works_with(s32 work_state, u32 parameter_offset, s32 parameter) {
    // The player's field is one byte read by its offset in the record, so the offset must belong
    // to the given work state for the comparison to mean anything.
    const Player* local = player_get(my_player_number);
    return local->work_state == work_state && player_field_u8(local, parameter_offset) == parameter;
}

} // namespace

void gui_draw_room_button(GuiButton* button) {
    const Dungeon* dungeon = gui_draw_local_dungeon();
    const s32 kind = gui_draw_button_kind(button, ROOM_KINDS_COUNT);
    const bool allowed = kind >= 0 && dungeon->room_allowed[kind];
    // Marked once the player owns at least one room of the kind. The cost is looked up after the
    // allowed test, so kind -1 does not reach the table.
    gui_draw_item_button(button, allowed, allowed && dungeon->rooms_of_kind[kind] > 0,
                          allowed && dungeon->gold_total < game.room_stats[kind].cost);
}

void gui_draw_power_button(GuiButton* button) {
    const Dungeon* dungeon = gui_draw_local_dungeon();
    const s32 power = gui_draw_button_kind(button, POWER_TABLE_SIZE);
    const bool allowed = power >= 0 && dungeon->power_allowed[power];
    bool in_effect = false;
    // power_info is read for powers below 21 alone, although the allowed table runs to
    // POWER_TABLE_SIZE; higher powers are drawn without a marker.
    if (allowed && power < 21) {
        const u8 state = static_cast<u8>(power_info[power].control_state);
        in_effect = (state == 6 && dungeon->call_to_arms_active) || (state == 8 && dungeon->sight_eye);
    }
    gui_draw_item_button(button, allowed, in_effect, allowed && dungeon->gold_total < gui_draw_power_cost(power));
}

void gui_draw_workshop_button(GuiButton* button) {
    const Dungeon* dungeon = gui_draw_local_dungeon();
    bool is_door = false;
    s32 kind = 0;
    if (!gui_draw_workshop_item(static_cast<s32>(button->data), &is_door, &kind)) {
        gui_draw_item_button(button, false, false, false);
        return;
    }
    // Permission and stock are separate: an allowed item with none made keeps its icon, but in the
    // + 1 form.
    const bool allowed = is_door ? dungeon->door_allowed[kind] : dungeon->trap_allowed[kind];
    const u8 stock = is_door ? dungeon->door_made[kind] : dungeon->trap_made[kind];
    gui_draw_item_button(button, allowed, false, stock == 0);
}

void gui_draw_room_info(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    const s32 kind = gui_draw_button_kind(button, ROOM_KINDS_COUNT);
    // Kind 0 counts as nothing chosen, like an invalid number, and shows the box without a gauge.
    if (kind <= 0) {
        gui_draw_sprite_at(gui_draw_gui2_sprite(26), x, y, GuiDrawLook::plain);
        return;
    }
    const s32 f = rooms_of_kind_used_fraction(my_player_number, kind);
    // Kinds 1 and 7, and any kind whose used fraction is negative, get the box without a gauge
    // (sprite 26). The others get the gauge box, which then needs its fill bar.
    if (kind == 1 || kind == 7 || f < 0) {
        gui_draw_sprite_at(gui_draw_gui2_sprite(26), x, y, GuiDrawLook::plain);
    } else {
        gui_draw_sprite_at(gui_draw_gui2_sprite(23), x, y, GuiDrawLook::plain);
        gui_draw_info_fill_bar(x, y, f);
    }
    const Dungeon* dungeon = gui_draw_local_dungeon();
    gui_draw_info_picture(button, dungeon->gold_total < game.room_stats[kind].cost,
                          gui_draw_local_works_with(2, PLAYER_OFFSET_ROOM_KIND, kind));
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(game.room_stats[kind].cost));
    gui_draw_text_at(x + 44, y + 8 - 6, text);
    std::snprintf(text, sizeof text, "@%ld", static_cast<long>(dungeon->rooms_of_kind[kind]));
    gui_draw_text_at(x + 40, y - 14 - 6, text);
}

void gui_draw_power_info(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    const s32 power = gui_draw_button_kind(button, POWER_TABLE_SIZE);
    gui_draw_sprite_at(gui_draw_gui2_sprite(26), x, y, GuiDrawLook::plain);
    // As with rooms, power 0 means nothing chosen, so the empty box stays.
    if (power <= 0) return;
    const s32 cost = gui_draw_power_cost(power);
    gui_draw_info_picture(button, gui_draw_local_dungeon()->gold_total < cost,
                          power < 21 && player_get(my_player_number)->work_state == power_info[power].control_state);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(cost));
    // A cost the player can pay is printed in the second colour set; one that is too high keeps
    // the first.
    if (gui_draw_local_dungeon()->gold_total >= cost) gui_draw_second_colour_set(text);
    gui_draw_text_at(x + 44, y + 8 - 6, text);
}

void gui_draw_workshop_info(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    gui_draw_sprite_at(gui_draw_gui2_sprite(26), x, y, GuiDrawLook::plain);
    bool is_door = false;
    s32 kind = 0;
    if (!gui_draw_workshop_item(static_cast<s32>(button->data), &is_door, &kind)) return;
    const Dungeon* dungeon = gui_draw_local_dungeon();
    // For workshop items the unaffordable look stands for an empty stock, not for missing gold.
    // The flash compares against work state 18 for doors and 16 for traps.
    gui_draw_info_picture(button, (is_door ? dungeon->door_made[kind] : dungeon->trap_made[kind]) == 0,
                          is_door ? gui_draw_local_works_with(18, PLAYER_OFFSET_DOOR_KIND, kind)
                                  : gui_draw_local_works_with(16, PLAYER_OFFSET_TRAP_KIND, kind));
    char text[32];
    std::snprintf(text, sizeof text, "@%ld", static_cast<long>(is_door ? dungeon->door_made[kind] : dungeon->trap_made[kind]));
    gui_draw_text_at(x + 44, y + 8 - 6, text);
}

void gui_draw_event_button(GuiButton* button) {
    if (!gui_draw_enabled(button)) return;
    const Dungeon* dungeon = gui_draw_local_dungeon();
    const s32 slot = static_cast<s32>(button->data);
    // A slot number outside the table is treated as holding event 0.
    const u8 event = slot >= 0 && slot < EVENT_BUTTONS_COUNT ? dungeon->event_buttons[slot] : 0;
    // The button's own sprite marks the pressed button or the one whose event is open; the others
    // use the next sprite.
    const bool other = !gui_draw_pressed(button) && event != dungeon->open_event;
    gui_draw_sprite_at(gui_draw_gui2_sprite(other ? button->sprite + 1 : button->sprite), button->draw_x, button->draw_y,
                       GuiDrawLook::plain);
}

void gui_draw_job_count(GuiButton* button) {
    // data: the row's job-j total (creature_row_job_totals[r][j]).
    const s32* total = gui_button_data_s32(button);
    const s32 value = total ? *total : 0;
    // Unlike the dialog buttons, a pressed one here turns dark, not highlighted.
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), button->draw_x, button->draw_y - 2,
                       gui_draw_pressed(button) ? GuiDrawLook::dark : GuiDrawLook::plain);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    gui_draw_button_text(button, text);
}

void gui_draw_payday(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), x, y, GuiDrawLook::plain);
    const u32 counted = game.pay_day_counter, interval = game.pay_day_interval; // copies: the record is packed
    // Both counters are unsigned while the bar takes signed numbers, so each is capped at
    // 0x7FFFFFFF to keep a large one from turning negative.
    gui_draw_progress_bar(x + 30, y + 12, 96, 8, static_cast<s32>(std::min<u32>(counted, 0x7FFFFFFF)),
                          static_cast<s32>(std::min<u32>(interval, 0x7FFFFFFF)));
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(gui_draw_local_dungeon()->wages_due));
    const s32 s = gui_draw_scale();
    // The window is as wide as the button, which centres the wages across it. Its height is
    // generous, since one line is all that is drawn.
    ZtTextSetWindow(x / s, (y + 8) / s, button->width / s, screen_height / s);
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = flags;
    gui_draw_text_whole_screen();
}

namespace {

// The frame, icon and progress of research or manufacture (nothing under way: an empty box).
void gui_draw_progress_readout(GuiButton* button, s32 done, s32 needed) {
    const s32 x = button->draw_x, y = button->draw_y;
    gui_draw_sprite_at(gui_draw_gui2_sprite(462), x, y, GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), x - 8, y - 10, GuiDrawLook::plain);
    // With nothing needed the gauge must look empty, but gui_draw_progress_bar would leave it
    // full. The box in the other branch is the same one the bar would draw for a value of 0: x +
    // 24 + 32 - 32 - 2 = x + 22.
    if (needed > 0)
        gui_draw_progress_bar(x + 24, y + 8, 32, 8, done, needed);
    else
        gui_draw_colour_box(x + 22, y + 8, 32, 8, gui_draw_bar_colour(), false);
}

// Player n of a button's data, or -1.
s32 gui_draw_button_player(const GuiButton* button) {
    const s32 n = static_cast<s32>(button->data);
    return n >= 0 && n < PLAYERS_COUNT ? n : -1;
}

} // namespace

// Research: the points (256ths) toward the current item of the list against its amount; 0
// needed while nothing is researched.
void gui_draw_research_progress(GuiButton* button) {
    const Dungeon* dungeon = gui_draw_local_dungeon();
    const s32 current = dungeon->research_current;
    s64 needed = 0;
    // The current index is held against both the list's own count and the array's size before it
    // is used. If either fails, needed stays 0 and the gauge is shown empty.
    if (current >= 0 && current < dungeon->research_count && current < RESEARCH_ITEMS_MAX)
        needed = s64(256) * dungeon->research_list[current].amount;
    gui_draw_progress_readout(button, dungeon->research_points, static_cast<s32>(std::clamp<s64>(needed, 0, 0x7FFFFFFF)));
}

// Manufacture: the work (256ths) toward the chosen trap or door against the kind's work.
void gui_draw_manufacture_progress(GuiButton* button) {
    const Dungeon* dungeon = gui_draw_local_dungeon();
    const s32 model = dungeon->manufacture_model;
    s32 row = -1;
    // Kind 8 is a trap and 9 a door. Both share one table with the doors after the traps, so a
    // door's row is TRAP_KINDS_COUNT plus its model.
    if (dungeon->manufacture_kind == 8 && model < TRAP_KINDS_COUNT) row = model;
    if (dungeon->manufacture_kind == 9 && model < DOOR_KINDS_COUNT) row = TRAP_KINDS_COUNT + model;
    s64 needed = 0;
    // Row 0 is not an item, so trap model 0 counts as nothing being made. The product is taken in
    // 64 bits and capped afterwards.
    if (row > 0 && row < WORKSHOP_ITEMS_COUNT) needed = s64(256) * game.workshop_item_stats[row].manufacture_work;
    gui_draw_progress_readout(button, dungeon->manufacture_points, static_cast<s32>(std::clamp<s64>(needed, 0, 0x7FFFFFFF)));
}

namespace {

void gui_draw_player_count(GuiButton* button, bool creatures) {
    gui_draw_sprite_at(gui_draw_gui2_sprite(459), button->draw_x, button->draw_y, GuiDrawLook::plain);
    const s32 n = gui_draw_button_player(button);
    // A player number out of range or not in the game leaves just the empty box.
    if (n < 0 || !(player_get(n)->player_flags & PLF_IN_USE)) return;
    const Dungeon* dungeon = dungeon_get(n);
    // The creature count flashes on even turns once the dungeon is at its limit. The room count
    // has no limit here and stays plain.
    const bool full = creatures && (game.GameTurn & 1) == 0 && dungeon->creature_count >= dungeon->max_creatures;
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), button->draw_x, button->draw_y,
                       full ? GuiDrawLook::highlight : GuiDrawLook::plain);
    char text[32];
    std::snprintf(text, sizeof text, "%d", creatures ? dungeon->creature_count : dungeon->room_count);
    gui_draw_button_text(button, text);
}

} // namespace

void gui_draw_player_rooms(GuiButton* button) {
    gui_draw_player_count(button, false);
}

void gui_draw_player_creatures(GuiButton* button) {
    gui_draw_player_count(button, true);
}

void gui_draw_alliance_button(GuiButton* button) {
    if (!gui_draw_enabled(button)) return;
    const s32 n = gui_draw_button_player(button);
    const s32 me = my_player_number;
    bool allied = false;
    if (n >= 0 && me < PLAYERS_COUNT && n != game.neutral_player_number &&
        me != game.neutral_player_number) {
        allied = gui_draw_odd_turn() ? (player_get(me)->alliances & (1u << n)) != 0
                                : (player_get(n)->alliances & (1u << me)) != 0;
    }
    // Each ally has its own picture, so player 2 is tested with bit 4 and drawn with sprite 490.
    // Sprite 498 stands for no alliance.
    gui_draw_sprite_at(gui_draw_gui2_sprite(allied ? 488 + n : 498), button->draw_x, button->draw_y,
                       gui_draw_pressed(button) ? GuiDrawLook::highlight : GuiDrawLook::plain);
}

// ---- Possession and creature panels ----------------------------------------------------------

namespace {

// The local player's controlled creature, or null.
Thing* gui_draw_controlled_creature() {
    const u16 number = player_get(my_player_number)->controlled_thing;
    // Thing 0 means nothing is controlled. The number is then checked to still refer to a thing in
    // use that is a creature, and callers must handle null.
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* thing = thing_get(number);
    if (!(thing->in_use_flags & 0x01) || thing->thing_class != TCls_Creature) return nullptr;
    return thing;
}

s32 gui_draw_creature_kind(const Thing* creature) {
    // A model outside the table falls back to kind 0, which keeps the statistics and graphics
    // lookups in range.
    return creature->model < CREATURE_KINDS_COUNT ? creature->model : 0;
}

const CreatureControl* gui_draw_creature_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// A value raised by the creature's level: + 35 % a level.
s32 gui_draw_raised(s32 value, const Thing* creature) {
    // Levels count from 0 and are capped at 9. A value of 200 at level 4 becomes 200 + 200 * 4 *
    // 35 / 100 = 480; multiplying before dividing keeps the rounding loss below 1.
    const s32 level = std::min<s32>(gui_draw_creature_control(creature)->exp_level, 9);
    return value + value * level * 35 / 100;
}

s32 gui_draw_raised_health(const Thing* creature) {
    return gui_draw_raised(game.creature_stats[gui_draw_creature_kind(creature)].base_health, creature);
}

// The instance number k of an instance button: its data, 0..9; -1 for any other value.
s32 gui_draw_instance_number(const GuiButton* button) {
    // The data word is unsigned, so the one comparison also rejects anything that was meant to be
    // negative.
    return button->data < 10 ? static_cast<s32>(button->data) : -1;
}

// The instance the button shows (the panel's choice for it), 0 none.
s32 gui_draw_button_instance(const GuiButton* button, Thing* creature) {
    const s32 instance = instance_button_instance(button, creature);
    return instance > 0 && instance < CREATURE_INSTANCES_COUNT ? instance : 0;
}

// The seven blood types of the statistics page.
const char* const kGuiDrawBloodTypes[] = {"ARh+", "O", "MoO+", "BA", "PoE", "BO", "IkI"};

} // namespace

void gui_draw_instance_button(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    Thing* creature = gui_draw_controlled_creature();
    const s32 instance = gui_draw_button_instance(button, creature);
    // Without a creature or an instance for this button the gauge is covered completely.
    if (!creature || instance == 0) {
        gui_draw_sprite_at(gui_draw_gui2_sprite(463), x, y, GuiDrawLook::plain);
        gui_draw_colour_box(x + 22, y + 8, 32, 8, gui_draw_bar_colour(), false);
        return;
    }
    const CreatureControl* control = gui_draw_creature_control(creature);
    // Sprite 462 frames the instance the player has selected, 463 all others.
    gui_draw_sprite_at(gui_draw_gui2_sprite(control->possessed_instance == instance ? 462 : 463), x, y, GuiDrawLook::plain);
    const bool ready = creature_instance_is_ready(creature, instance) != 0;
    const s32 recharge = creature_instances[static_cast<size_t>(instance)].possessed_reset_time;
    // Turns since the last use. The difference is unsigned, so it stays right even if the turn
    // counter has wrapped.
    const u32 since = game.GameTurn - control->instance_last_used[instance];
    // A value of 1 out of 1 makes the gap 0 and so shows a full gauge. This branch also keeps a
    // recharge time of 0 or less away from the division.
    if (ready || recharge <= 0)
        gui_draw_progress_bar(x + 24, y + 8, 32, 8, 1, 1);
    else
        gui_draw_progress_bar(x + 24, y + 8, 32, 8, static_cast<s32>(std::min<u32>(since, 0x7FFFFFFF)), recharge);
    char text[8];
    // Labels the buttons like the number keys: button 0 shows 1, button 8 shows 9 and button 9
    // shows 0.
    std::snprintf(text, sizeof text, "%d", (gui_draw_instance_number(button) + 1) % 10);
    gui_draw_text_at(x + 52, y + 9, text);
    gui_draw_sprite_at(gui_draw_gui2_sprite(ready ? button->sprite : button->sprite + 1), x - 4, y - 8, GuiDrawLook::plain);
}

void gui_draw_creature_stat(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    gui_draw_sprite_at(gui_draw_gui2_sprite(459), x, y, GuiDrawLook::plain);
    Thing* creature = gui_draw_controlled_creature();
    if (!creature) return;
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), x - 6, y - 12, GuiDrawLook::plain);
    const CreatureControl* control = gui_draw_creature_control(creature);
    const CreatureStats& stats = game.creature_stats[gui_draw_creature_kind(creature)];
    const s32 statistic = static_cast<s32>(button->data);
    char text[32];
    long value = 0;
    // Strength, pay, defence and dexterity grow with the creature's level; armour and luck are
    // shown as they stand in the kind's record. An unknown statistic shows 0.
    switch (statistic) {
    case 0: value = control->kills; break;
    case 1: value = gui_draw_raised(stats.Strength, creature); break;
    case 2: value = creature->gold_carried; break;
    case 3: value = gui_draw_raised(stats.pay, creature); break;
    case 4: value = stats.armour; break;
    case 5: value = gui_draw_raised(stats.Defence, creature); break;
    // Age in steps of 2000 turns, so a creature made 50000 turns ago shows 25. It stops at 99.
    case 6: value = std::min<long>(99, static_cast<long>((game.GameTurn - creature->creation_turn) / 2000)); break;
    case 7: value = gui_draw_raised(stats.Dexterity, creature); break;
    case 8: value = stats.Luck; break;
    default: break;
    }
    // Statistic 9 is text and not a number. It depends on the thing's index alone, so it stays the
    // same for as long as the creature keeps its index.
    if (statistic == 9)
        std::snprintf(text, sizeof text, "%s", kGuiDrawBloodTypes[creature->index % 7]);
    else
        std::snprintf(text, sizeof text, "%ld", value);
    gui_draw_button_text(button, text);
}

void gui_draw_creature_mood(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), x, y, GuiDrawLook::plain);
    Thing* creature = gui_draw_controlled_creature();
    if (!creature || gui_draw_raised_health(creature) == 0) return;
    s32 kind = 0, level = 0;
    creature_anger_for_gui(creature, &kind, &level);
    // Anger 0..256 picks one of five faces and slides it to the right. At 128 the face is 468 + 2
    // and the shift (128 * 48 - 16) / 256 = 23; at 256 the limits hold them to face 4 and shift
    // 36.
    const s32 a = std::clamp<s32>(level, 0, 256);
    const s32 m = std::clamp(a * 5 / 256, 0, 4);
    const s32 o = std::clamp((a * 48 - 16) / 256, 0, 36);
    gui_draw_sprite_at(gui_draw_gui2_sprite(468 + m), x + o - 12, y - 22, GuiDrawLook::plain);
}

void gui_draw_creature_level(GuiButton* button) {
    const s32 x = button->draw_x, y = button->draw_y;
    Thing* creature = gui_draw_controlled_creature();
    if (!creature || gui_draw_raised_health(creature) == 0) return;
    gui_draw_sprite_at(gui_draw_gui2_sprite(button->sprite), x, y, GuiDrawLook::plain);
    const CreatureControl* control = gui_draw_creature_control(creature);
    const s32 level = std::min<s32>(control->exp_level, 9);
    // Experience points are kept in 256ths, so the table's amount is scaled to match, in 64 bits
    // because the product may not fit in 32.
    const s64 needed = s64(256) * game.creature_stats[gui_draw_creature_kind(creature)].exp_for_level[level];
    // A level with no amount, or one too large for the bar's signed argument, shows an empty
    // gauge, covered as the bar would cover it for a value of 0.
    if (needed <= 0 || needed > 0x7FFFFFFF)
        gui_draw_colour_box(x + 4, y + 4, 48, 16, gui_draw_bar_colour(), false);
    else
        gui_draw_progress_bar(x + 6, y + 4, 48, 16, control->exp_points, static_cast<s32>(needed));
    char text[8];
    // The level counts from 0 inside the game and from 1 on the panel.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(level + 1));
    gui_draw_button_text(button, text);
}

// ---- Battle bar rows -------------------------------------------------------------------------

void gui_draw_friend_battler(GuiButton* button) {
    // The translucent backing must go down first, since battle_row_draw draws the row over it.
    gui_draw_colour_box(button->draw_x, button->draw_y, button->width, button->height, gui_draw_bar_colour(), true);
    battle_row_draw(button, true);
}

void gui_draw_enemy_battler(GuiButton* button) {
    gui_draw_colour_box(button->draw_x, button->draw_y, button->width, button->height, gui_draw_bar_colour(), true);
    battle_row_draw(button, false);
}

// ---- The possession header, names and the panels ---------------------------------------------

namespace {

// 256 fixed random values (the names' source): a plain generator from a fixed seed, so that a
// creature's name depends on its thing number alone.
struct GuiDrawRandomTable {
    u32 values[256];
    constexpr GuiDrawRandomTable() : values() {
        // The seed must not be 0, because shifting and xoring would then give 0 for every value.
        // Changing it or the shifts renames the creatures, in saved games too.
        u32 x = 0x2545F491u;
        for (u32& v : values) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = x;
        }
    }
};
constexpr GuiDrawRandomTable kGuiDrawRandomTable{};

// Three groups that creature_name addresses by position: 0..21 begin a name, 22..31 are vowels and
// 32..51 consonants. Adding or removing an entry means changing the offsets and divisors there.
const char* const kGuiDrawNameSyllables[52] = {
    "B",  "C",  "D",  "F",  "G",  "H",  "J",  "K",  "L",  "M",  "N",  "P",  "R",  "S",  "T",  "V",  "Y", "Z",
    "Ch", "Sh", "Al", "Th", "a",  "e",  "i",  "o",  "u",  "ee", "oo", "oa", "ai", "ea", "b",  "c",  "d", "f",
    "g",  "h",  "j",  "k",  "l",  "m",  "n",  "p",  "r",  "s",  "t",  "v",  "y",  "z",  "ch", "sh"};

} // namespace

const u32* random_table = kGuiDrawRandomTable.values;

void creature_name(const Thing* creature, char* text, s32 size) {
    // On any input with room for a byte, the caller gets a terminated text; a null creature gives
    // an empty one.
    if (!text || size <= 0) return;
    text[0] = '\0';
    if (!creature) return;
    if (creature->model == 7) {
        std::snprintf(text, static_cast<size_t>(size), "%s", "Avatar");
        return;
    }
    // Thing 1 starts at (255 + 107) % 256 = 106. As 107 is odd, 256 successive thing numbers all
    // get different starts, while things 256 apart share one and so have the same name.
    const u32 start = (255u + 107u * creature->index) % 256u;
    auto value = [start](u32 k) { return random_table[(start + k) % 256u]; };
    // Two values of 0..7 are averaged and raised to at least 2, so 2 to 7 syllables follow the
    // opening one and middling lengths are the most common.
    const u32 count = std::max<u32>(2, ((value(0) & 7) + (value(1) & 7)) / 2);
    std::string name = kGuiDrawNameSyllables[value(2) % 22];
    for (u32 k = 0; k < count; ++k) {
        const u32 v = value(3 + k);
        // Even steps add a vowel and odd steps a consonant. The opening syllable is a consonant
        // group or "Al", so most names can be spoken.
        name += k % 2 == 0 ? kGuiDrawNameSyllables[22 + v % 10] : kGuiDrawNameSyllables[32 + v % 20];
    }
    std::snprintf(text, static_cast<size_t>(size), "%s", name.c_str());
}

void draw_possession_header(s32 x, s32 y, Thing* creature) {
    gui_draw_sprite_at(gui_draw_gui2_sprite(458), x, y, GuiDrawLook::plain);
    if (!creature) return;
    // The bar compares current health with the maximum raised by level. It copes with health above
    // the maximum, which shows as full, and below 0, which shows as empty.
    gui_draw_progress_bar(x + 4, y + 4, 126, 14, creature->health, gui_draw_raised_health(creature));
    char name[64];
    creature_name(creature, name, sizeof name);
    const s32 s = gui_draw_scale();
    // A window 120 units wide centred on x + 63, so the name sits in the middle of the health bar,
    // on top of it.
    ZtTextSetWindow((x + 63 - 60) / s, (y + 2) / s, 120 / s, 20 / s);
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, 0, name);
    ztDisplay.draw_flags = flags;
    gui_draw_text_whole_screen();
}

void draw_possession_panel(GuiMenu* menu) {
    if (!menu) return;
    Thing* creature = gui_draw_controlled_creature();
    draw_possession_header(menu->x + 4, menu->y + 262, creature);
    // Column 19 of the creature's graphics is a number in the gui sheet, while the statistics
    // panel's column 20 is one in the gui2 sheet; mixing them up draws an unrelated sprite. Sprite
    // 464 goes on after the portrait.
    if (creature)
        gui_draw_sprite_at(gui_draw_gui_sprite(creature_graphics[gui_draw_creature_kind(creature)][19]), menu->x + 16, menu->y + 200,
                           GuiDrawLook::plain);
    gui_draw_sprite_at(gui_draw_gui2_sprite(464), menu->x + 4, menu->y + 188, GuiDrawLook::plain);
}

void draw_creature_stats_panel(GuiMenu* menu) {
    if (!menu) return;
    Thing* creature = gui_draw_controlled_creature();
    draw_possession_header(menu->x + 4, menu->y + 200, creature);
    if (creature)
        gui_draw_sprite_at(gui_draw_gui2_sprite(creature_graphics[gui_draw_creature_kind(creature)][20]), menu->x + 4, menu->y + 196,
                           GuiDrawLook::plain);
}

// The column of each of the 15 state types of a creature's job.
const u8 state_type_to_gui_state[15] = {0, 1, 0, 0, 0, 2, 0, 0, 1, 0, 0, 2, 2, 1, 1};

void creature_kind_job_totals(s32 player, s32 kind, s32 totals[3]) {
    // Cleared before the kind is checked, so an invalid kind, such as that of an empty row, yields
    // zeros and not old numbers.
    totals[0] = totals[1] = totals[2] = 0;
    if (kind < 0 || kind >= CREATURE_KINDS_COUNT) return;
    const Dungeon* dungeon = dungeon_get(player);
    for (s32 t = 0; t < 15; ++t) {
        const u8 column = state_type_to_gui_state[t];
        // A column above 2 would write past totals, so such a state type is reported and left out
        // of the sums.
        if (column > 2) {
            report_error(kGuiDrawModule, __LINE__, "Unknown state_type_to_gui_state[]");
            continue;
        }
        totals[column] += dungeon->creature_job_tallies[kind][t];
    }
}

void draw_creature_tab(GuiMenu* menu) {
    if (!menu) return;
    const s32 count = creature_kind_list_count();
    // A list that fits in the six rows goes back to the top, so a scroll left from a longer list
    // cannot hide kinds.
    if (count <= 6) creature_kind_list_set_scroll(0);
    const s32 scroll = creature_kind_list_scroll();
    // With 9 kinds and a scroll of 5, four rows are in use. At least one row is looked up even for
    // an empty list.
    const s32 rows = std::clamp(count - scroll, 1, 6);
    // All six rows are written on each draw, the unused ones with zeros, because
    // gui_draw_job_count reads these totals through its buttons' data pointers and would otherwise
    // show the numbers of an earlier list.
    for (s32 r = 0; r < 6; ++r) {
        if (r < rows)
            creature_kind_job_totals(my_player_number, creature_row_kind(r), creature_row_job_totals[r]);
        else
            creature_row_job_totals[r][0] = creature_row_job_totals[r][1] = creature_row_job_totals[r][2] = 0;
    }
    gui_draw_colour_box(menu->x + 2, menu->y + 218, 134, 24, gui_draw_bar_colour(), true);
}

