// Tooltips: the text of the button the pointer rests on, or of the trap, object, slab or
// room under the pointer on the map, drawn last in the frame in a small tiled box whose
// width is that of the text's label (the part before its first ':', padded to 10
// characters); a text wider than the box scrolls through it after a pause.
//
// All of it is this machine's: it reads the world and the settings, changes nothing a rule
// reads and draws from no generator. The texts are bounded: a text is kept to the buffer's
// size, a label longer than 256 characters is reported ("This bloody tooltip is too long")
// and drawn cut to 256.
#pragma once

#include "base/types.h"

struct GuiButton;

constexpr int TOOLTIP_TEXT_SIZE = 1024;
constexpr int TOOLTIP_LABEL_MOST = 256;
constexpr s32 TOOLTIP_MAP_DELAY = 20;     // frames a map target is pointed at before it shows
constexpr s32 TOOLTIP_MARQUEE_PAUSE = 25; // frames before a wide text starts to scroll
constexpr s32 TOOLTIP_MARQUEE_STEP = 4;   // units a frame

// The kind of target a tooltip describes.
enum TooltipKind : u8 {
    TtK_BUTTON = 0,
    TtK_ROOM = 1,
    TtK_SLAB = 2,
    TtK_TRAP = 4,
    TtK_OBJECT = 5,
};

struct TooltipState {
    char text[TOOLTIP_TEXT_SIZE];
    u8 active;        // set up this frame; cleared by the draw
    u8 kind;          // TooltipKind
    u8 map_kind;      // the map target's kind being counted (TooltipKind), 0 none
    u32 map_target;   // the thing, slab kind or room counted
    s16 map_hover;    // frames the map target has been pointed at
    s32 marquee_offset; // units
    s32 marquee_pause;  // frames
};
extern TooltipState tooltip;

// The tooltips setting (GameSettings byte 79).
bool tooltips_enabled();

// The name texts of what tooltips and messages name: a room kind, a power, a trap kind (1..6),
// a door kind (1..4), a workshop item (1..10: traps 1..6, doors 7..10), a special kind (the
// special box's text); 201 (no text) for a number out of range.
s32 room_kind_name_text(s32 room_kind);
s32 power_name_text(s32 power);
s32 trap_kind_name_text(s32 trap_kind);
s32 door_kind_name_text(s32 door_kind);
s32 workshop_item_name_text(s32 item);
// By the special kind of special_kind_of_model (1..8, 0 none).
s32 special_kind_name_text(s32 special_kind);

// The greeting the power button's tooltip 658 shows while the local temple has counted more
// than 16 creatures of kind 10.
extern const char tooltip_greeting_text[];

// Where the active tooltip is drawn (units): the padded label that sets its width, the box and
// the whole text's width.
struct TooltipBox {
    char label[TOOLTIP_LABEL_MOST + 16];
    s32 x, y, width, height, text_width;
};
TooltipBox tooltip_layout();

// Clears the tooltip and its map target (a new level, the GUI's reset).
void tooltip_reset();
// Draws the active tooltip (last in a frame) and clears its active flag.
void gui_draw_tooltip();
