// The frame of the game and the graphics services of the view.
#pragma once

#include "base/types.h"

#include <array>

struct Camera;
struct CreatureFrame;
struct Thing;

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

// The 3D view of a camera into the view window (the map renderer, engine3d.h), and the
// quarter-turn view of kind 5, which is not built yet and leaves the window as it is.
void view3d_draw(const Camera* camera);
void alternative_view_draw(const Camera* camera);

// Graphics 0..981 name animations. The first frame record of each graphic in the frame
// table (data\creature.tab), rising, and one entry more: the records the graphics use. A
// five-view graphic keeps view v's frame f at first + v x frames + f.
constexpr int GRAPHIC_FIRST_FRAMES = 983;
extern const std::array<u16, GRAPHIC_FIRST_FRAMES> graphic_first_frame;
// Takes the frames per view of every graphic from the frame table as the graphics heap
// holds it (null: forgets them). A graphic whose first record lies past the table's end
// has none. 1, or 0 with a report and no counts kept when a graphic's frames run past the
// next graphic's first frame or past the table's end.
int graphic_frame_counts_set(const CreatureFrame* table, u32 records);
// Frames per view of a graphic, from its first record; 0 for a number outside 0..981 or
// without a frame table.
s32 graphic_frame_count(s32 graphic);
// Loads DATA\pal%05d.dat (number clamped to 0..4) into the game palette; 1 on success.
s32 palette_file_load(s32 palette_number, u8 apply);
// Sets a thing's animation (graphic, speed or -1, size or -1, play-once flag or -1,
// start frame: -2 the last, -1 drawn from game_seed, else that frame; drawing mode).
void thing_set_animation(Thing* thing, s32 graphic, s32 speed, s32 size, s32 play_once, s32 start_frame,
                         u8 drawing_mode);
