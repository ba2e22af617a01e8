// The parchment map (view kind 3): the whole level on a parchment picture, one 4 x 4 unit
// square per slab coloured by owner and kind, dots for creatures, marks for traps and
// special objects, blinking room icons, rings of active sight powers and a magnifier under
// the pointer. Built fresh every frame from the world, limited to what the local player has
// revealed. All positions are game-screen units.
#pragma once

#include "base/types.h"

// The slab area's top-left corner and the size of one slab.
constexpr s32 PARCHMENT_MAP_X = 150;
constexpr s32 PARCHMENT_MAP_Y = 56;
constexpr s32 PARCHMENT_SLAB_UNITS = 4;
// The picture files and their sizes: 320 x 200 for screen mode 1, 640 x 400 otherwise.
constexpr u32 PARCHMENT_PICTURE_LOW_BYTES = 320 * 200;
constexpr u32 PARCHMENT_PICTURE_HIGH_BYTES = 640 * 400;

// Loads the picture of the current screen mode into its buffer (gmap.raw into the render
// pool in screen mode 1, gmaphi.raw into the back screen otherwise), never more than the
// buffer holds. A missing or short file leaves the buffer as it was; 1 when loaded whole.
s32 parchment_picture_load();

// The magnifier's window: its top-left subtile for a pointer at (px, py); false when the
// window lies off the map (nothing is drawn then).
bool parchment_magnifier_origin(s32 px, s32 py, s32* gx, s32* gy);

void parchment_background_draw();
void parchment_slab_map_draw();
void parchment_things_draw(s32 origin_x, s32 origin_y);
void parchment_room_icons_draw(s32 origin_x, s32 origin_y);
void parchment_magnifier_draw();
// Background, slab map, GUI and tooltip (the map fades use this).
void parchment_base_draw();
// Background, slab map, GUI, magnifier, level title and tooltip.
void parchment_full_draw();
// The things of one subtile at an origin and a scale (a byte: positions fine x scale / 256).
void parchment_subtile_things_draw(s32 sx, s32 sy, s32 origin_x, s32 origin_y, s32 scale);

struct Thing;
// The route a tunneller shows on the maps while it tunnels (state 28 or 77, or state 14 going
// on to one of them): up to five subtiles it has left, newest first, each x + 256 y, into
// `points`; the count, 0 for any other thing.
s32 creature_route_waypoints(const Thing* creature, u16 points[5]);
