// Thing sprites in the 3D views: the things of each subtile the map rows pass go into the
// render list, and each is drawn when the list reaches it, as a scaled frame of its graphic
// chosen for the viewing angle (mirrored left to right for the directions that reuse a
// view), shaded by its light and, in the possession view, by distance, sunk when it stands
// in water or lava, with the flames of burning objects. The first pickable sprite drawn
// under the pointer in a frame is the thing under the pointer.
//
// Graphics 0..981 name animations. graphic_first_frame gives each graphic's first record in
// the frame table (DATA\creature.tab); the first record also holds the view layout (one view
// or five) and the frames per view. A five-view graphic keeps view v's frame f at
// first + v x frames + f; views run from the front (0) over the right side (2) to the back
// (4), and the three directions on the left reuse views 1 to 3 mirrored.
//
// Everything here is one machine's own except thing_set_animation, which the rules call and
// which draws from game_seed for a random first frame.
#pragma once

#include "base/types.h"

#include <array>

struct Camera;
struct CreatureFrame;
struct Thing;

// ---- Graphics ----------------------------------------------------------------------------

constexpr int THING_GRAPHICS_COUNT = 982;
constexpr int GRAPHICS_COUNT = THING_GRAPHICS_COUNT;
// The first frame record of each graphic, rising, and one entry more: the records the
// graphics use.
constexpr int GRAPHIC_FIRST_FRAMES = THING_GRAPHICS_COUNT + 1;
extern const std::array<u16, GRAPHIC_FIRST_FRAMES> graphic_first_frame;

// Takes the frames per view of every graphic from the frame table as the graphics heap
// holds it (null: forgets them). A graphic whose first record lies past the table's end
// has none. 1, or 0 with a report and no counts kept when a graphic's frames run past the
// next graphic's first frame or past the table's end. (A frame whose cropped box lies
// outside its full box is not drawn.)
int graphic_frame_counts_set(const CreatureFrame* table, u32 records);
// Frames per view of a graphic, from its first record; 0 for a number outside 0..981 or
// without a frame table.
s32 graphic_frame_count(s32 graphic);
// The frame before (the last one for 0) and after (wrapping) in a graphic's frames.
s32 graphic_frame_prev(s32 graphic, s32 frame);
s32 graphic_frame_next(s32 graphic, s32 frame);

// The view of a frame for an angle (0..2047, any value taken modulo 2048): view 0..4 and
// whether it is drawn mirrored left to right (1152..1918).
struct GraphicView {
    s32 view;
    bool mirrored;
};
GraphicView graphic_view_for_angle(s32 angle);

// Draws frame `frame` of the graphic for the angle at view pixel (x, y) of the graphics
// window, scale in 1/32 (32 the natural size). Draws nothing for a graphic outside 0..981,
// a frame outside its frames, a layout other than one view or five, or frames the graphics
// heap cannot hold. Sets or clears the mirror draw flag.
void graphic_frame_draw(s32 x, s32 y, s32 graphic, s32 angle, s32 frame, s32 scale);
// The frame's drawn box: its size and its offset from the thing's position (pixels at the
// natural size). Sets or clears the mirror draw flag. Without a frame table, or for a graphic
// out of range, all four are 0; for a frame outside the graphic's frames, or a view layout
// other than one view or five, the size is 0 and x, y are the anchors of its first record.
void graphic_frame_geometry(s32 graphic, s32 angle, s32 frame, s32* width, s32* height, s32* x, s32* y);
// Renders the frame's shape as bytes of 255 into a mask 256 bytes wide (at least 256 rows),
// after clearing the frame's rows and columns: a five-view frame at the buffer's start, a
// one-view frame at its place in its full box. 0 when nothing could be rendered.
int graphic_frame_make_mask(s32 graphic, s32 angle, s32 frame, u8* buffer);

// Sets a thing's animation: the graphic (as given, whatever the local view: the game record
// holds it), its frame count (at least 1), the speed, size and play-once flag (each unless
// -1), the drawing mode (draw class) and the start frame (-2 the last, -1 drawn from
// game_seed, else as given).
void thing_set_animation(Thing* thing, s32 graphic, s32 speed, s32 size, s32 play_once, s32 start_frame,
                         u8 drawing_mode);

// ---- The sprites of a frame --------------------------------------------------------------

// What the frame renderer hands the sprites before the map rows are built.
struct SpriteViewContext {
    s32 camera_x, camera_y, camera_z; // map units
    s32 yaw;                          // 0..2047
    s32 projection_scale;             // the focal length (possession view) or the zoom
    s32 fog_near, fog_far, fog_range; // depths
    s32 half_width, half_height;      // of the view window, view pixels
};
extern SpriteViewContext sprite_view;
void thing_sprite_view_setup(s32 camera_x, s32 camera_y, s32 camera_z, s32 fog_far, s32 fog_near,
                             s32 projection_scale, s32 camera_yaw, s32 camera_pitch);

// The thing under the pointer: cleared at the start of each frame of a 3D view; the first
// pickable sprite (creatures, objects, dead bodies) whose drawn box holds the pointer
// becomes it. Read by the interface.
extern Thing* thing_under_pointer;
// The thing whose sprite is being drawn and whether it may be picked (none and 0 outside
// the drawing of a sprite element); and whether frames go through the tint drawer.
extern Thing* thing_being_drawn;
extern u8 pick_enabled;
extern u8 draw_through_table;

// Kinds 11 and 18 of the render list: a thing's sprite at its projected place.
struct ThingElement {
    u32 next;
    u8 kind;
    u8 unused;
    u16 texture;
    u32 thing; // thing number
    s32 x, y;  // view pixels
    s32 depth;
};
static_assert(sizeof(ThingElement) == 24);

// Puts the things of a subtile's chain, from its first thing, into the render list by their
// draw class: 2 a sprite with its shadows and status flower, 4 a number, 5 a room flag (its
// pole and flag once it has been in view for 40 turns on end), 6 a sprite of the dungeon
// view only. Hidden things and other classes make nothing; a full pool drops elements.
void things_on_subtile_emit(u16 first_thing);
// The drawer of kinds 11 and 18.
void thing_element_draw(const ThingElement* element);
// The same drawing for the quarter-turn view with its camera: the camera's heading chooses the
// sprite's view, there is no fog, the size is (zoom x 8192 / 65536 / pixel scale) x the
// thing's sprite size / 65536, and the highlight shows under any camera. No camera draws nothing.
void near_thing_element_draw(const Camera* camera, const ThingElement* element);
// The routine of render-list kind 8: draws nothing.
void empty_element_draw();
// Forgets the view's own counts of turns in view (the room flags' here, the status flowers'
// in marks.h): at level start and whenever a saved game or a resynchronisation has replaced
// the game record, so that no count of another game carries over.
void thing_view_counts_clear();
