// The marks of the 3D view that are neither map faces nor plain thing sprites: the shadows
// creatures cast from nearby lights, the status flower above a creature (health, state and
// mood icons, experience level), the number marker, the room flag and its pole, and the
// selection box that outlines the place under the pointer.
//
// The emitters put elements into the render list; the list drawers call the drawing
// routines. All of it is the local machine's own: nothing feeds a rule. The selection box
// setters are called by the placement rules of the game core for the local player only.
#pragma once

#include "base/types.h"
#include "game/render/poly.h"

struct MapPosition;
struct MapVertex;
struct Thing;

// ---- Render-list elements -------------------------------------------------------------------

// Kind 12: a shadow quad. The shade field of vertex 0 holds the shade level 16..31 (not a
// 16.16 light level); the frame is the one the light sees at `angle`.
struct ShadowElement {
    u32 next;
    u8 kind;
    u8 unused;
    u16 texture;
    PolyVertex vertex[4];
    s32 angle;
    u16 graphic;
    u8 frame;
};
// Kind 14: a status flower (the creature's thing number, its view pixel and depth).
struct StatusFlowerElement {
    u32 next;
    u8 kind;
    u8 unused;
    u16 texture;
    u32 thing;
    s32 x, y;
    s32 depth;
};
// Kind 16: a number marker (the value is the thing's class-specific u32).
struct NumberElement {
    u32 next;
    u8 kind;
    u8 unused;
    u16 texture;
    s32 x, y;
    s32 value;
};
// Kinds 17 and 19: the room flag's pole and the flag (the room's number in `room`).
struct RoomFlagElement {
    u32 next;
    u8 kind;
    u8 unused;
    u16 room;
    s32 x, y;
};

// ---- Creatures ------------------------------------------------------------------------------

// The height of the flower above a creature's own height, by creature kind (map units).
extern const u16 creature_flower_heights[32];

// Sprites of the GUI sheet the flower and the markers draw.
enum : s32 {
    GUI_SPRITE_FLOWER_BUBBLE = 70,
    GUI_SPRITE_DIGIT_0 = 71,       // 71..80: digits 0..9
    GUI_SPRITE_HEALTH_FLOWER = 81, // 81..88 + 8 x player colour: full .. nearly none
    GUI_SPRITE_EXPERIENCE_0 = 184, // 184..193: experience levels 0..9
    GUI_SPRITE_MOOD_ANGER_1 = 52,
    GUI_SPRITE_MOOD_ANGER_2 = 59,
    GUI_SPRITE_MOOD_ANGER_3 = 54,
    GUI_SPRITE_MOOD_ANGER_4 = 55,
};

// The base vertex of the emitters holds camera-relative input, not yet projected: view x =
// map x - camera x, view y = height - camera z, view z = camera y - map y.
//
// One shadow element for one light: the creature as the light sees it, darker the nearer
// the light. base: the floor under the creature.
void shadow_emit(const Thing* creature, const MapVertex* base, const MapPosition* light);
// Draws a shadow element: its frame's shape as the light sees it darkens the screen to the
// element's shade level inside the quad.
void shadow_element_draw(const ShadowElement* element);
// The shade level of a shadow by the squared horizontal distance to its light: 16 at the
// light (and for a negative value), 16 + (d >> 17) below 2^21, else 31.
s32 shadow_shade_level(s64 squared_distance);
// One status-flower element above the creature; base: the vertex of the floor under it.
void status_flower_emit(const Thing* creature, const MapVertex* base);
// Draws the flower whose foot is at view pixel (x, y); scale: camera zoom / pixel_scale in
// the dungeon view, 0x3000 or 4096 in the quarter-turn view.
void status_flower_draw(s32 x, s32 y, Thing* creature, s32 scale);
// The GUI-sheet sprite of the creature's health flower (0 when its maximum health is 0).
s32 health_flower_frame(const Thing* creature);
// Forgets every creature's count of turns its flower was drawn (thing_view_counts_clear).
void status_flower_counts_clear();

// ---- Markers --------------------------------------------------------------------------------

// The drawers of kinds 16, 17 and 19 (they draw nothing outside camera kinds 2 and 5).
void number_draw(const NumberElement* element);
void room_flag_pole_draw(const RoomFlagElement* element);
void room_flag_draw(const RoomFlagElement* element);
// Draws `value` (nothing when 0 or below) centred on x, standing on y.
void number_draw_at(s32 x, s32 y, s32 value);

// ---- The selection box ----------------------------------------------------------------------

// Stores the box (map units, corners with their low 8 bits cleared; height in cubes) and
// marks it shown. colour: the style of the place (place.h).
void selection_box_set(s32 x0, s32 y0, s32 x1, s32 y1, s32 height, u32 colour);
// The square of `size` subtiles, or the rectangle of width x height subtiles, from subtile
// (x, y), clamped to subtiles 0..254; its height is the highest column under it as the
// local player sees it.
void selection_box_set_from_area(s32 x, s32 y, s32 size, u32 colour);
void selection_box_set_from_size(s32 x, s32 y, s32 width, s32 height, u32 colour);
// The twelve edges of the shown box as marching line elements; called by the frame while
// the box is shown, with the camera position in map units.
void selection_box_emit(s32 camera_x, s32 camera_y, s32 camera_z);
