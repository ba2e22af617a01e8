// The panel mini-map: a circle 116 units across on the side panel, centred on the local
// player's camera and turned with it (up is the view direction).
//
// Every subtile has a colour class (what the local player has seen of it), kept in
// minimap_classes and patched by minimap_update_area whenever the fabric, a tag, a door's
// lock, a room or the revealed ground changes. A colour table turns a class into a palette
// colour for each backdrop colour found under the circle, so that some classes show the
// panel artwork through them; it is built again whenever the screen scale changes. Some
// classes blink with the game turn, and the rooms or doors of the kind under the pointer on
// the side panel flash. Everything here is this machine's view: nothing reads it back into
// a rule.
#pragma once

#include "base/types.h"

// The circle's size in game-screen units (divide by the pixel scale for pixels).
constexpr s32 MINIMAP_DIAMETER = 116;

// Colour classes of a subtile.
enum MinimapClass : u8 {
    MMC_HIDDEN = 0,      // not revealed, solid without more, or a door subtile without a door
    MMC_WALL_MARK = 1,   // map-element flag 0x20
    MMC_ROCK = 2,        // slab kind 0
    MMC_DIG_TAG = 3,     // flag 0x04, blinks
    MMC_GOLD_TAG = 4,    // flag 0x80, blinks
    MMC_GOLD = 5,        // flag 0x01
    MMC_LAVA = 6,        // slab kind 12
    MMC_WATER = 7,       // slab kind 13
    MMC_ROOM = 8,        // + 6 x room kind (1..16) + owner (0..5)
    MMC_DOOR = 110,      // + 12 x door kind (1..4) + 6 x locked + owner
    MMC_GROUND = 170,    // + owner
};
constexpr s32 MINIMAP_OWNERS = 6;

// One class a subtile, row y at y x 256.
extern u8 minimap_classes[256 * 256];

// The class of a subtile as the map and the local player's sight make it now.
u8 minimap_class_of(s32 x, s32 y);
// Recomputes the classes of a rectangle of subtiles (clipped to the map; the last row and
// column, 255, keep theirs). A door-flagged subtile without a door is reported and hidden.
void minimap_update_area(s32 x, s32 y, s32 width, s32 height);

// Draws the mini-map onto the work screen: (x, y) the panel position in game-screen units,
// zoom 256 for one subtile a screen pixel. The panel artwork must lie under the circle
// already: it is read as the backdrop on the first draw after a change of screen scale.
// Pixels whose map place lies beyond the map are left as they are.
void draw_panel_minimap(s32 x, s32 y, s32 zoom);
// Writes one pixel (x, y relative to the circle's box, in pixels) when it lies inside the
// circle of the last draw; nothing before the first draw.
void minimap_plot_pixel(s32 x, s32 y, u8 colour);
// The same with the translucency table: the table's colour of `colour` over the pixel there.
void minimap_plot_pixel_translucent(s32 x, s32 y, u8 colour);

// The palette colour the table gives a class over the backdrop colour of list entry
// `backdrop` (as the last draw left it; 0 for a backdrop not found), and the backdrop list's
// length. For tests and the overlays.
u8 minimap_colour_for(s32 backdrop, u8 minimap_class);
s32 minimap_backdrop_count();
// The backdrop colour of list entry `backdrop` (0 when there is none).
u8 minimap_backdrop_colour(s32 backdrop);
// Forgets the circle and the colour table, so the next draw reads the backdrop again (after
// the panel artwork changes under it, and between tests).
void minimap_forget_screen();
