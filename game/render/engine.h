// The frame of the game: the engine's view mode, what the 3D view found under the pointer and
// the views of a camera (the brightness palettes are in overlays.h). The graphics services of
// the view (frame counts, frame drawing, the animation setter) are in things.h, which this
// header brings.
#pragma once

#include "base/types.h"
#include "game/render/things.h"

struct Camera;

// The engine's view mode: 2 while the local player looks through a creature's eyes (a
// perspective projection), 0 in the dungeon views (a parallel one). Set only by
// view_kind_switch.
extern u8 engine_view_mode;

// What the 3D view found under the pointer in the last frame. view_x, view_y: the pointer
// in the view window in view pixels. The dungeon view's pick: the floor subtile (where the
// ray meets height 0), the hit subtile (the highest cube top under the pointer, else the
// floor) and the wall-top subtile, each hit with quarter fractions (0, 64, 128 or 192 map
// units); plane and surface hold the floor and the hit point as map positions; element is
// the hit map element, null when nothing was hit.
struct MapElement;
struct PointerPick {
    s32 view_x, view_y;
    u16 plane[2];
    u16 surface[2];
    s32 floor_x, floor_y;
    s32 hit_x, hit_y, hit_fx, hit_fy;
    s32 wall_top_x, wall_top_y, wall_top_fx, wall_top_fy;
    MapElement* element;
};
extern PointerPick pointer_pick;

// The 3D view of a camera into the view window (the map renderer, engine3d.h); the
// quarter-turn view of kind 5 is quad_view_render (quarter.h).
void view3d_draw(const Camera* camera);

