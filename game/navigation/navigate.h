// The navigation mesh: one planar triangulation over the whole level whose corners are
// whole subtile corners and whose triangles each carry one byte of the navigation map
// (their colour). Edges between different colours follow the outlines of the map's
// areas, so that route searches walk from triangle to triangle.
//
// Corners are subtile coordinates; the mesh always covers (-256, -256) to (512, 512), so
// every map position lies strictly inside it. Positions handed in by other modules are
// map units (256 per subtile). Every geometric test is an exact integer orientation test
// with 64-bit products. A triangle's corners U, V, W are stored so that a point strictly
// inside gives a negative orientation cross(B - P, C - P) < 0 for each directed edge
// (U, V), (V, W), (W, U); edge i runs from corner i to corner (i + 1) mod 3 and
// neighbour i lies across it.
//
// All state is module state in fixed tables (no heap). It is never saved: every machine
// rebuilds it from the navigation byte map, so a build must be deterministic. The table
// limits are reported through report_error (module "navigate") and the edit is refused
// without handing out an index outside the tables.
#pragma once

#include <array>

#include "base/types.h"

constexpr s32 NAV_POINTS_MAX = 4500;
constexpr s32 NAV_TRIANGLES_MAX = 9000;
constexpr s32 NAV_REGIONS_MAX = 300;
constexpr s32 NAV_SEED_STACK_SIZE = 1000;
// Square the mesh always covers, in subtiles.
constexpr s32 NAV_MESH_MIN = -256;
constexpr s32 NAV_MESH_MAX = 512;
// Colour of solid rock: the low four bits of a navigation byte are 15.
constexpr u8 NAV_COLOUR_SOLID_BITS = 0x0f;
// Colour of a free triangle entry.
constexpr u8 NAV_COLOUR_FREE = 0xff;
// Value of y that marks a free point entry.
constexpr s16 NAV_POINT_FREE = -32768;

struct NavPoint {
    s16 x; // subtiles; in a free entry the number of the next free entry (-1 ends)
    s16 y; // subtiles; NAV_POINT_FREE marks a free entry
};
static_assert(sizeof(NavPoint) == 4);

// Bits of NavTriangle::edge_flags.
enum NavEdgeFlag : u8 {
    NEF_SOFT0 = 0x01,   // edge i may be flipped by the flip criterion: bit i
    NEF_LOCKED0 = 0x08, // edge i may not be flipped at all: bit 3 + i
};

struct NavTriangle {
    u16 points[3];     // corner point numbers U, V, W
    s16 neighbours[3]; // triangle across edge 0, 1, 2; -1 none; free entry: [0] is the next free
    u8 colour;         // navigation byte of the area; NAV_COLOUR_FREE marks a free entry
    u8 edge_flags;     // NavEdgeFlag bits
    u16 class_region;  // bits 2i..2i+1: class of edge i (1..3); bits 6-15: region number
};
static_assert(sizeof(NavTriangle) == 16);

struct NavRegion {
    u16 triangle_count; // triangles whose region bits name this region (not kept for 0)
    u8 valid;           // 1 while the region is complete
};

// The whole mesh state of the module.
struct NavMesh {
    NavPoint points[NAV_POINTS_MAX];
    NavTriangle triangles[NAV_TRIANGLES_MAX];
    s32 ix_Triangles;   // triangle high-water mark: entries at and above were never used
    s32 triangles_used; // triangles in use
    s32 free_triangle;  // head of the free triangle list, -1 none
    s32 ix_Points;      // point high-water mark
    s32 points_used;    // points in use
    s32 free_point;     // head of the free point list, -1 none
    u8 mesh_ready;      // set once the mesh was first created
    u8 visit_generation;
    u8 triangle_marks[NAV_TRIANGLES_MAX];
    s32 find_cache[16]; // point-location cache: 4 x 4 cells of 64 x 64 subtiles
    NavRegion regions[NAV_REGIONS_MAX];
};
extern NavMesh nav_mesh;

// Orientation of c against the directed line a -> b: (bx - ax)(cy - ay) - (by - ay)(cx - ax).
inline s64 nav_orient(s64 ax, s64 ay, s64 bx, s64 by, s64 cx, s64 cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
inline int nav_colour_is_solid(u8 colour) {
    return (colour & NAV_COLOUR_SOLID_BITS) == NAV_COLOUR_SOLID_BITS;
}
// Integer square root of a 64-bit square: a distance from squares that do not fit 32 bits.
u32 nav_sqrt64(u64 square);

// ---- Records and editing ---------------------------------------------------------------

// A triangle from the free list or the high-water mark, colour 0; -1 when the table is full.
s32 tri_new();
void tri_free(s32 tri);
// A point from the free list or the high-water mark, y 0; -1 when the table is full.
s32 point_new();
void point_free(s32 point);
// Recomputes the three edge classes of a triangle from its corners; the region stays.
void edgelen_set_triangle(s32 tri);
// Class of edge i (1..3) and region number of a triangle.
s32 nav_edge_class(s32 tri, s32 edge);
s32 nav_triangle_region(s32 tri);
// Empties the mesh and makes the four corners (x0,y0) (x1,y0) (x1,y1) (x0,y1), numbers 0
// to 3, and the triangles (3, 1, 0) and (1, 3, 2), colour 15, edges soft.
void triangulation_init(s32 x0, s32 y0, s32 x1, s32 y1);
// Makes (x, y) a mesh corner (nothing when it is one): splits the edge it lies on, else
// the triangle holding it. The point number, or -1 on failure (reported).
s32 insert_point(s32 x, s32 y);
// Flips edge `edge` of `tri`: 1 when flipped, 0 when not allowed.
s32 edge_rotateAC(s32 tri, s32 edge);
// 1 when the flip criterion (same colour, soft both sides, convex, strictly shorter
// diagonal) wants edge `edge` of `tri` flipped.
s32 edge_wants_flip(s32 tri, s32 edge);
// Runs the flip criterion outward from the four corners of a box; the number of flips.
s32 delaunay_seeded(s32 x0, s32 y0, s32 x1, s32 y1);

// ---- Point location ---------------------------------------------------------------------

// Triangle containing a position in map units (inside or on its border); -1 when not found.
s32 triangle_find(s32 x, s32 y);
// When (x, y) in subtiles is a mesh corner: 1 with its triangle and corner index; else 0.
s32 point_find(s32 x, s32 y, s32* tri, s32* corner);
// When an edge leaves corner (x0, y0) exactly toward (x1, y1): 1 with the triangle that
// lists it (on the side where cross(direction, X - start) < 0) and its edge index; else 0.
s32 edge_find(s32 x0, s32 y0, s32 x1, s32 y1, s32* tri, s32* edge);
// Lowest-numbered used triangle, -1 when none.
s32 triangle_find_first_used();

// Triangle under a position in map units with the tie-break of edges and corners: a
// position on an edge or a corner belongs to the triangle toward increasing x and y (like
// the subtile whose top-left corner it is); -1 when the walk fails.
s32 triangle_at(s32 x, s32 y);
// The cached triangle of a position's cell (map units), repaired when it names a free
// entry; the cell is set to the result. -1 only when the mesh holds no triangle.
s32 triangle_find_cache_get(s32 x, s32 y);
// The first used triangle holding a position in map units by a scan of the whole table:
// inside or on its border, or (strictly nonzero) strictly inside; -1 none.
s32 triangle_find_linear(s32 x, s32 y, s32 strictly);
// A new visit generation for a walk over triangle_marks (the marks are cleared on wrap).
u8 nav_visit_next();

// ---- Regions ----------------------------------------------------------------------------
//
// A region is a connected part of the walkable (non-solid) mesh, joined through shared
// edges whatever the floor levels, lava or doors. Regions are filled lazily when a
// connection test needs one and invalidated by every edit of one of their triangles.
// The region queue holds as many triangles as the mesh can, so a fill never overruns; a
// fill that could not queue a triangle leaves its region invalid.

constexpr s32 NAV_REGION_QUEUE_SIZE = NAV_TRIANGLES_MAX + 1;

// A region number (1..299) for a new fill: the first empty one, else the smallest region
// that is not valid, emptied for reuse. When every region is valid, "region_alloc:overflow"
// is reported and the smallest region is emptied all the same.
s32 region_alloc();
// Puts a triangle into the region queue: 1, or 0 when the queue is full (reported).
s32 region_put(s32 tri);
// Takes the next triangle from the region queue; -1 when it is empty.
s32 region_get();
void region_queue_reset();
// Largest number of triangles the region queue held since the last reset.
s32 region_queue_max();
void region_queue_max_reset();
// Fills a region from a non-solid triangle and raises the edge classes at the corners in
// the open to 3. 1 when the region is complete (then valid), 0 when the queue ran over.
s32 region_fill(s32 tri);
// The same raising of edge classes for the three corners of one triangle, and for the
// start corners along a chain of edges from (x0, y0) to (x1, y1) in subtiles (0 and
// "edgelen_set_edge:not found" when the chain breaks). The builds do not use these.
void edgelen_set_corners(s32 tri);
s32 edgelen_set_edge(s32 x0, s32 y0, s32 x1, s32 y1);
// 1 when two triangles lie in one region (filling one when needed), else 0; a solid or
// missing triangle is connected to nothing. A fill that ran over answers 1, leaving the
// question to the route search.
s32 nav_same_component(s32 a, s32 b);
// nav_same_component of the triangles at two positions in map units; 0 when either end
// lies outside the mesh ("nav_same_component:triangle not found").
s32 nav_connected(s32 x0, s32 y0, s32 x1, s32 y1);
// The region table as text: the valid and used regions (each plus 1), the queue's high
// water mark, then one line per used region.
s32 region_report(char* out, s32 size);

// ---- Route search ------------------------------------------------------------------------
//
// A route for a creature of radius class 1..3 between two positions: both ends are
// located, ends in different regions are refused at once, two greedy best-first searches
// (from each end) find chains of triangles through edges the creature fits through and may
// cross, the shorter funnel of the two wins and becomes at most 256 waypoints, each nudged
// one map unit off the wall corner it turns around. Search tables (heap, chains) are sized
// for the largest mesh, so no search ever loses a route to a full table.

constexpr s32 NAV_WAYPOINTS_MAX = 256;
constexpr s32 NAV_CHAIN_MAX = NAV_TRIANGLES_MAX;
constexpr s32 NAV_HEAP_MAX = NAV_TRIANGLES_MAX;
constexpr s32 NAV_GATES_MAX = 256;
// Mode of path_init8 that asks for the shortest route; 0..16383 ask for a gate route.
constexpr s32 NAV_MODE_SHORTEST = -2;
constexpr s32 NAV_MODE_RANDOM = -1;
constexpr s32 NAV_GATE_WIDTH = 4096;

struct NavWaypoint {
    s32 x, y; // map units
};
// The answer to one route request; the caller owns it.
struct NavPath {
    s32 start_x, start_y;                     // map units
    s32 end_x, end_y;                         // map units
    s32 waypoint_count;                       // 0: no route
    NavWaypoint waypoints[NAV_WAYPOINTS_MAX]; // walking order; the last is the end position
};
static_assert(sizeof(NavPath) == 20 + 8 * NAV_WAYPOINTS_MAX);

// Radius class (1..4) by a thing's footprint in map units: 0..206 1, 207..462 2,
// 463..718 3, 719..768 4. Route requests take the class minus 1 (only 1..3 route).
constexpr s32 NAV_FOOTPRINT_MAX = 768;
extern const std::array<u8, NAV_FOOTPRINT_MAX + 1> size_class_table;

// Whether an edge may be crossed from a triangle of colour `left` into one of colour
// `entered`: 0 no, 1 yes, 2 yes at 16 times the distance estimate.
using NavEdgeTest = s32 (*)(u8 left, u8 entered);
// The built-in test: no climbing more than one floor level; lava costs 16 times.
s32 nav_edge_test_default(u8 left, u8 entered);
// A stricter form, installed nowhere: neither side rock, less than two levels up.
s32 nav_edge_test_strict(u8 left, u8 entered);
// Installs the edge test of the level (nullptr: the built-in one).
void nav_edge_test_set(NavEdgeTest test);

// Selects the fit table of a radius class 1..3: 1, else 0 with
// "nav.creature_radius_set : only radius 1..3 allowed" and no table selected.
s32 nav_creature_radius_set(s32 radius_class);
// 1 when the selected radius class fits through edge `edge` of a triangle: the edge's
// class is at least the radius class.
s32 fits_thro(s32 tri, s32 edge);
// Ends of the edge a triangle shares with a neighbour, map units: first the end of the
// triangle's edge, then its start. 0 when they are not neighbours (reported).
s32 edge_points(s32 tri, s32 neighbour, s32* x0, s32* y0, s32* x1, s32* y1);

// A route from (x0, y0) to (x1, y1), map units, for radius index 0..2 (radius class minus
// 1). Mode NAV_MODE_SHORTEST for the shortest route, 0..16383 for a gate route crossing
// each gate at mode / 16384 of its width. The answer is path->waypoint_count (0: none).
void path_init8(NavPath* path, s32 x0, s32 y0, s32 x1, s32 y1, s32 mode, s32 radius_index);
// The same with the radius index of the module setting (0 at start).
void path_init8_module_radius(NavPath* path, s32 x0, s32 y0, s32 x1, s32 y1, s32 mode);
void nav_module_radius_set(s32 radius_index);
// Largest number of triangles the route search's heap held since the last reset.
s32 nav_heap_max();
void nav_heap_max_reset();

// The position nearest to (x1, y1) that a creature of radius class r + 1 can reach from
// (x0, y0), map units: (x1, y1) itself when reachable, else the nearest mesh corner
// reached, half a subtile off the solid subtiles around it.
void nearest_search(s32 r, s32 x0, s32 y0, s32 x1, s32 y1, s32* out_x, s32* out_y);
// Corner `corner` of a triangle moved half a subtile away from the solid subtiles of the
// navigation map around it, map units.
void set_nearpoint(s32 tri, s32 corner, s32* out_x, s32* out_y);

struct NavGate {
    s32 x[2], y[2];       // the two ends, map units
    s32 cross_x, cross_y; // where the route crosses it
    s8 side;              // -1 none, 0 or 1 the end it was narrowed toward, 2 while narrowing
};
// The gates of a chain of steps + 1 triangles from start to end (at most 256, the last
// one the end position): the count, or -1 when there are more ("grtc:Exceeded max path
// length"). Gates longer than `width` are narrowed toward one end.
s32 gate_route_to_coords(s32 sx, s32 sy, s32 ex, s32 ey, const s32* chain, s32 steps, NavGate* gates,
                         s32 width);

// Other searches kept beside the route requests, which do not use them. They take the fit
// table selected by nav_creature_radius_set and the installed edge test, and write chains
// goal first (at most NAV_CHAIN_MAX triangles); the result is the step count, -1 none.
constexpr s32 NAV_DFS_STACK_SIZE = 1000;
// The chain from `goal` back along the parent links of the last search to `start`.
s32 tree_to_route(s32 goal, s32 start, s32* list);
// Depth-first from `start`, the exits of each triangle in the order of the distance
// estimate toward the target; "dfs_visit : overflow" beyond 1000 levels.
s32 dfs_search(s32 goal, s32 start, s32* list, s32 target_x, s32 target_y);
// Uniform-cost from `start` (the route's end triangle, at (end_x, end_y)) toward `goal`: a
// triangle costs the funnel length from its representative point to the end plus the
// distance estimate toward the target. The chain runs from the goal to the start.
s32 uniform_cost_search(s32 goal, s32 start, s32* list, s32 end_x, s32 end_y, s32 target_x, s32 target_y);
// Representative point of a triangle, map units: the mean of the midpoints of its edges
// toward non-rock neighbours, or its centroid when it has none.
void triangle_reppoint(s32 tri, s32* x, s32* y);
// The corner or edge midpoint of a triangle nearest to a position, map units.
void triangle_nearest_point(s32 tri, s32 x, s32 y, s32* out_x, s32* out_y);
// Where a position projects onto the line through A and B, as a fraction x 256 from A
// (0 and "project_point_to_line:degenerate" when A equals B).
s32 project_point_to_line(s32 ax, s32 ay, s32 bx, s32 by, s32 px, s32 py);

// The verbose log as the route searches and regions write it: while nav_verbose is set the
// lines go to "nav.log" (nav_log), or to a sink when one is installed (tests, tools); with
// neither nothing is formatted or written.
using NavLogSink = void (*)(const char* text);
void nav_log_sink_set(NavLogSink sink);
int nav_log_on();
void nav_log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Processor ticks for the log's timings (only read while the log is on).
u32 nav_log_ticks();

// ---- Forced edges and the build ---------------------------------------------------------

// Makes the segment between two existing corners a chain of mesh edges: 1 done, 0 failed.
s32 make_edge(s32 x0, s32 y0, s32 x1, s32 y1);
// Inserts the box's corners, makes its sides edges and gives its inside the colour.
void make_box(s32 x0, s32 y0, s32 x1, s32 y1, u8 colour);
// Builds the whole mesh from a 256 x 256 navigation byte map (row after row).
void triangulate_map(const u8* map);
// The navigation byte map last triangulated (nullptr before the first build).
const u8* nav_map_triangulated();

// ---- Deletion and partial update --------------------------------------------------------

// Frame points one partial update records for its final deletion pass.
constexpr s32 NAV_FRAME_RECORDS_MAX = 200;
// Triangles of the mesh's outer border kept for the route searches.
constexpr s32 NAV_BORDER_MAX = 100;

// The triangles along the mesh's outer border (rebuilt by every build and update).
struct NavBorderList {
    s16 triangles[NAV_BORDER_MAX];
    s32 count;
};
extern NavBorderList nav_border;
// The map last passed to triangulate_area (null before the first build).
extern const u8* nav_last_map;

// A triangle leaves its region: the region loses it and becomes invalid; the triangle
// goes to region 0. Every edit calls it for each triangle it changes.
void region_leave(s32 tri);
// Number of triangles around corner `corner` of `tri` (its degree); -1 when a neighbour
// is missing on the way (the point lies on the mesh border) or the walk does not close.
s32 point_degree(s32 tri, s32 corner);
// Flips edges at the point (corner `*corner` of `*tri`) until its degree is 3 or 4 and
// returns it; 0 on failure (reported), -1 when the point lies on the mesh border. The
// triangle and corner are updated to the point's current place.
s32 make_3or4point(s32* tri, s32* corner);
// Removes the corner point from the mesh: its triangles are joined into two (degree 4)
// or one (degree 3); the freed triangles and the point go back to their free lists.
// 1 when removed, 0 when not (reported; a point on the mesh border is never removed).
s32 delete_point(s32 tri, s32 corner);
// Retriangulates the box (x0, y0) to (x1, y1) of a 256 x 256 navigation byte map, in
// subtile corners, either order. Nothing when x0 or y0 is -1 or the box is empty; a box
// reaching within one subtile of the map's edge rebuilds the whole level; otherwise only
// the inside of the box is emptied and refilled, and the frame points that separate
// nothing afterwards are deleted. Every triangle touched goes to region 0.
void triangulate_area(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1);
// Collects the border list; 0 when no border triangle is found (reported).
s32 triangulation_border_init();

// ---- Checks, log and dumps --------------------------------------------------------------

// Size of the dump files: the two tables whole, little-endian, no header.
constexpr s32 NAV_TRIANGLE_DUMP_SIZE = NAV_TRIANGLES_MAX * 16;
constexpr s32 NAV_POINT_DUMP_SIZE = NAV_POINTS_MAX * 4;

// Verbose log of the mesh operations to "nav.log"; 0 (off) unless a developer sets it.
extern s32 nav_verbose;
// Appends a printf-style text to "nav.log" (created, replacing an old one, on first use);
// a new game turn starts a new line and flushes the file first.
void nav_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Closes "nav.log" (the next entry creates it again).
void nav_log_close();
// Low 32 bits of the processor's time-stamp counter, for the verbose log's timings.
u32 nav_clock();
// 1 when some subtile (x, y), x and y in 0..254, outside the box [x0, x1) x [y0, y1) has
// a byte other than the colour of its triangle; else 0.
s32 map_area_test(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1);
// Every consistency check of the mesh and its regions, each finding reported; the number
// of findings.
s32 triangulation_diagnostic();
// The region checks alone; the number of findings.
s32 region_diagnostic();
// Writes the two tables to "default.tr" and "default.pt"; 1, or 0 when a file was not
// written.
s32 triangulation_dump();
// Reads "default.tr" and "default.pt" back into the tables (through
// triangulation_load_images); 1 loaded, 0 refused (reported, the mesh unchanged).
s32 triangulation_load();
// The one decoding place of the dumps: checks the two images whole (exact sizes, every
// point and neighbour number in range and in use, links that refer back over the same
// corners, corners in the stored order, regions in range, the triangles tiling their
// square) and only then installs them and rebuilds the counters and free lists (each list
// starting with its lowest free number) and the region counts (all regions invalid).
// 1 loaded, 0 refused with a report naming the first fault; the mesh is then unchanged.
s32 triangulation_load_images(const u8* triangles, u32 triangles_length, const u8* points, u32 points_length);
