// The frame of the game and the graphics services of the view.
#pragma once

#include "base/types.h"

#include <array>

struct Camera;
struct CreatureFrame;
struct Thing;

// The engine's view: 2 while the local player looks through a creature's eyes, 0 in the
// dungeon views. Set only by view_kind_switch.
extern u8 engine_view;

// What the 3D view found under the pointer in the last frame: the pointer's position in
// the view in pixels (negative: none), the map position on the fixed picking plane and on
// the first solid surface hit.
struct PointerPick {
    s32 view_x, view_y;
    u16 plane[2];
    u16 surface[2];
};
extern PointerPick pointer_pick;

// The 3D view of a camera into the view window, and the quarter-turn view of kind 5. The
// map renderer is not built yet: both leave the window as it is.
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
