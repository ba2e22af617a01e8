// The map renderer of the dungeon view (a parallel projection) and of the possession view
// (a perspective projection).
//
// A frame is built row by row: for each map row of the disc around the camera a row of
// vertices is computed at the subtile corners (one vertex per cube level that can be seen),
// then the faces of the row's subtiles between that row of vertices and the one before it
// become triangles. Triangles that face away or lie wholly outside the window are dropped;
// the rest go into a render list of 704 depth lists, which is drawn from far to near (no
// depth buffer). All arithmetic is integer: matrices with 14 fraction bits (0x4000 is 1.0),
// 256 map units per subtile and per cube, angles 0..2047 per turn.
//
// Everything here is one machine's own: nothing feeds a rule, nothing draws from the
// game's generator.
#pragma once

#include "base/types.h"
#include "game/render/poly.h"

struct Camera;
struct MapElement;

// ---- Tables, projection and matrices ----------------------------------------------------------

// Three rows of three 14-bit coefficients and the product term m[i][0] x m[i][1].
struct EngineMatrix {
    s32 m[3][4];
};

// A vertex of the vertex rows (28 bytes). Before projection view x, y, z hold the
// camera-relative input; after it the rotated values (the dungeon view keeps its depth key
// 0..11232 in view_z).
struct MapVertex {
    s32 screen_x, screen_y;
    u16 flags;
    u16 shade; // 0..0x3f00: the light level x 256
    s32 distance;
    s32 view_x, view_y, view_z;
};
static_assert(sizeof(MapVertex) == 28);

// MapVertex::flags.
enum : u16 {
    MVF_NEAR_1 = 0x01,
    MVF_NEAR_2 = 0x02, // always with MVF_NEAR_1
    MVF_LEFT = 0x08,
    MVF_RIGHT = 0x10,
    MVF_ABOVE = 0x20,
    MVF_BELOW = 0x40,
    MVF_FAR = 0x80,
    MVF_TOO_NEAR = 0x100, // nearer than 32: set as 0x103
    MVF_OUTCODE = 0x1F8,
};

constexpr s32 ENGINE_DEPTH_MAX = 11232;

// Per byte value v: the run of set bits from bit 0, the start of the next run above the gap
// and one above its end (0 and 0 when there is none).
struct BitRun {
    u8 run, start, end;
};
extern BitRun bit_run_tables[256];

// Four blocks (by wibble kind) of 32 entries: offsets x, y, z, shade offset, projected screen
// dx and dy (1/256 pixel), two unused.
extern s32 wibble_table[4][32][8];
enum { WIB_X, WIB_Y, WIB_Z, WIB_SHADE, WIB_SCREEN_DX, WIB_SCREEN_DY };
extern s32 wibble_phase;

extern const s32 view_radius_choices[4];

// Builds the tables once (the renderer calls it itself before its first frame).
void engine_tables_init();
bool engine_tables_ready();

void matrix_identity(EngineMatrix* matrix);
void matrix_refresh_products(EngineMatrix* matrix);
void matrix_transform_vector(s32 out[3], const EngineMatrix* matrix, const s32 v[3]);
void matrix_multiply(EngineMatrix* out, const EngineMatrix* a, const EngineMatrix* b);
void matrix_normalise_row(EngineMatrix* matrix, s32 row);
void matrix_normalise_column(EngineMatrix* matrix, s32 column);
void vector_cross(s32 out[3], const s32 a[3], const s32 b[3]);
void matrix_rotate_x(s32 angle, EngineMatrix* matrix);
void matrix_rotate_y(s32 angle, EngineMatrix* matrix);
void matrix_rotate_z(s32 angle, EngineMatrix* matrix);
// which 1: rows 1 and 2 turn about row 0; 2: rows 0 and 2 about row 1; 3: rows 0 and 1
// about row 2. The matrix is then made orthonormal again.
void matrix_rotate_about_row(EngineMatrix* matrix, s32 angle, s32 which);
// (x, y, z) rotated by the matrix in the product form, >> 14.
void matrix_rotate_point(const EngineMatrix* matrix, s32 x, s32 y, s32 z, s32 out[3]);

void project_dungeon_view(MapVertex* vertex, const EngineMatrix* matrix);
void project_perspective(MapVertex* vertex, const EngineMatrix* matrix);
void project_parallel(MapVertex* vertex, const EngineMatrix* matrix);
// An already rotated point onto the screen; no flags.
void project_point(s32 x, s32 y, s32 z, s32* screen_x, s32* screen_y);
// A camera-relative point through the projection of the view being drawn: the perspective
// while the engine's view mode is 2 (possession), else the dungeon view's. The sprites and
// the marks put their points into the list through it.
void project_view_vertex(MapVertex* vertex);

// The ground of the dungeon view as the screen sees it: the projected map origin at height 0
// and the projected map x axis, map y axis and height axis (65536 units each) relative to
// the window centre.
struct GroundBasis {
    s32 origin_x, origin_y;
    s32 x_axis_x, x_axis_y;
    s32 y_axis_x, y_axis_y;
    s32 height_x, height_y;
};
extern GroundBasis ground_basis;
// The map point at height 0 under a view pixel, in quarter subtiles; 0 (and 0, 0) when the
// basis has no usable determinant (a camera looking along the ground, or axes so short
// that the determinant vanishes at its working precision), else 1.
s32 view_screen_to_ground_quarters(const GroundBasis* basis, s32 sx, s32 sy, s32* gx, s32* gy);
// The same in whole subtiles.
s32 view_screen_to_ground(s32 sx, s32 sy, s32* gx, s32* gy);
// The camera-relative point (x across, y along the depth axis, z up, all in subtiles or
// cubes) onto the parallel screen: its offsets from the window centre and its depth.
void project_map_point_parallel(s32 x, s32 y, s32 z, s32* dx, s32* dy, s32* depth);
void project_camera_origin(s32 ground_x, s32 ground_y);
// The four weights of the side directions from row 2 of the heading-only matrix.
struct FacingWeights {
    s32 north, east, south, west;
};
FacingWeights view_facing_weights(const EngineMatrix* heading_matrix);

// ---- Map rows -------------------------------------------------------------------------------

constexpr int ROW_EXTENTS = 64;
constexpr int ROW_EXTENT_ORIGIN = 32; // row_extents[o + ROW_EXTENT_ORIGIN] is row offset o
struct RowExtent {
    s32 first, last;
};
extern RowExtent row_extents[ROW_EXTENTS];
RowExtent& row_extent(s32 offset);

constexpr int VERTEX_ROW_CORNERS = 63; // column offsets -31..31
constexpr int VERTEX_SLOTS = 16;
extern MapVertex vertex_rows[2][VERTEX_ROW_CORNERS][VERTEX_SLOTS];

void row_extents_circle();
void row_extents_for_view(s32 camera_column, s32 camera_row);
void row_extents_trim_by_walls(s32 camera_column, s32 camera_row, s32 direction, s32 rows);
s32 map_row_find_solid(s32 from, s32 to, s32 row, s32 direction);
void row_vertices_possession(s32 camera_column, s32 row, const RowExtent& a, const RowExtent& b);
void row_vertices_dungeon(s32 camera_column, s32 row, const RowExtent& a, const RowExtent& b);
void row_vertices_dungeon_low_walls(s32 camera_column, s32 row, const RowExtent& a, const RowExtent& b);
void row_cells_possession(s32 camera_column, s32 row, s32 first, s32 last);
void row_cells_dungeon(s32 camera_column, s32 row, s32 first, s32 last);
void row_cells_dungeon_low_walls(s32 camera_column, s32 row, s32 first, s32 last);
void wibble_update_frame();
void view_debug_fill_rows();

// ---- Render list ------------------------------------------------------------------------------

constexpr int RENDER_DEPTH_LISTS = 704;
constexpr u32 ELEMENT_POOL_SIZE = 262144;
constexpr u32 ELEMENT_POOL_RESERVE = 128;

enum RenderElementKind : u8 {
    REK_TRIANGLE = 0,
    REK_EMPTY = 8,
    REK_NEAR_TRIANGLE = 9,
    REK_THING = 11,
    REK_SHADOW = 12,
    REK_LINE = 13,
    REK_STATUS_FLOWER = 14,
    REK_MAP_TILE = 15,
    REK_NUMBER = 16,
    REK_ROOM_FLAG_POLE = 17,
    REK_THING_DUNGEON_ONLY = 18,
    REK_ROOM_FLAG = 19,
};

// The head every element starts with. `next` is the byte offset + 1 of the next element of
// the same depth list inside the pool (0: none).
struct RenderElementHead {
    u32 next;
    u8 kind;
    u8 split; // near triangles: the split kind 0..11
    u16 texture;
};
struct TriangleElement {
    RenderElementHead head;
    PolyVertex vertex[3];
};
struct NearTriangleElement {
    RenderElementHead head;
    PolyVertex vertex[3];
    s32 view[3][3]; // the rotated view x, y, z of each vertex
};
struct LineElement {
    RenderElementHead head;
    s32 x0, y0, x1, y1;
    u8 ramp;
};
static_assert(sizeof(TriangleElement) == 68);
static_assert(sizeof(NearTriangleElement) == 104);
static_assert(sizeof(LineElement) == 28);

// The pool the render list is built in (the data list's render pool, ELEMENT_POOL_SIZE
// bytes); while it is null the renderer uses a pool of its own.
extern u8* element_pool;
extern u32 element_pool_next;        // byte offset of the next free byte
extern u32 element_pool_dropped;     // elements that did not fit this frame
extern u32 render_depth_lists[RENDER_DEPTH_LISTS];
extern const u8 near_split_table[64];

// The pool in use (element_pool, or the renderer's own while that is null).
u8* render_pool_base();
void render_list_reset();
// Whether the pool has room for another element (it keeps ELEMENT_POOL_RESERVE bytes free).
bool render_pool_has_room();
// A pool slot for an element of `size` bytes pushed onto `list`, or null when the pool is
// full (the element is then dropped).
void* render_element_new(s32 list, u32 size, u8 kind);
// The possession view's triangle emitter: `member` 0..3 gives the texture corners; facing
// weight -1 for horizontal faces.
void emit_near_triangle(s32 member, const MapVertex* p, const MapVertex* q, const MapVertex* r, u16 texture,
                        s32 facing_weight);
// The dungeon view's triangle emitter: tagged adds 12 light levels; facing weight -1 for
// horizontal faces.
void emit_dungeon_triangle(s32 member, const MapVertex* p, const MapVertex* q, const MapVertex* r,
                           u16 texture, s32 facing_weight, bool tagged);
void emit_tagged_triangle(s32 member, const MapVertex* p, const MapVertex* q, const MapVertex* r, u16 texture);
void near_vertex_set(PolyVertex* out, const MapVertex* vertex, s32 u, s32 v, s32 facing_weight);
// A 16.16 light level kept within the 64 levels of the shade table.
s32 shade_clamp(s32 shade);

// ---- Drawing the list -------------------------------------------------------------------------

extern const u8 marching_colour_ramps[2][16];
void view3d_draw_list();
void view_draw_line_element(s32 x0, s32 y0, s32 x1, s32 y1, s32 ramp);
void view_draw_marching_line(s32 x0, s32 y0, s32 x1, s32 y1, s32 ramp);

// ---- The frame ---------------------------------------------------------------------------------

// The per-frame state of the renderer.
struct EngineState {
    s32 near_distance_1, near_distance_2; // subtiles; x 256 while a frame is rendered
    s32 view_radius_limit;
    s32 view_radius;
    s32 focal_length;
    u8 low_walls_flag;
    s32 centre_x, centre_y;
    s32 far_distance, fog_start, fog_end, fog_range;
    s32 zoom;                 // camera zoom / pixel_scale
    s32 camera_x, camera_y, camera_z;
    s32 heading;
    u8 player_number;
    u32 revealed_mask;        // the local player's revealed bit in MapElement::data
    FacingWeights facing;
    // The row being built: the view x of its first column and the view z of its corner line,
    // and which of the two vertex rows is the current one.
    s32 row_x_offset, row_y_offset;
    s32 current_row;
};
extern EngineState engine;
extern EngineMatrix camera_matrix;

// Whether the local player sees the subtile, and the solid mask it is drawn with.
bool engine_subtile_revealed(s32 x, s32 y);
u16 engine_subtile_mask(s32 x, s32 y);

void view3d_render_frame(const Camera* camera);
// The eight-height pick of the dungeon view at a view pixel (the basis of the last frame).
void view_pick_map_point(s32 view_x, s32 view_y);

// Counts of the last frame, for measurement: elements dropped for want of pool, the pool's
// bytes in use, triangles drawn, and (while engine_stage_timing is set) the nanoseconds
// spent on the vertex rows, on the cells' faces and on drawing the list.
struct EngineFrameCounts {
    u32 dropped;
    u32 pool_bytes;
    u32 triangles_drawn;
    u64 vertex_ns, cell_ns, draw_ns;
};
extern EngineFrameCounts engine_frame_counts;
extern bool engine_stage_timing;
