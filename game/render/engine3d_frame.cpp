// The frame of the dungeon view and of the possession view: the per-frame engine state from
// the camera, the window and the settings, the pick of the map place under the pointer,
// and the row loop that builds the render list before it is drawn.
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/marks.h"
#include "library/dos/display.h"
#include "library/dos/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

// Sets up one frame of the 3D view and feeds the render list for it. view3d_draw fills the shared
// engine state from settings, window and camera, picks the map place under the pointer, aims the
// polygon target at the view's window and calls view3d_render_frame. That function builds the
// camera matrix, settles the view radius, then walks the map rows, making a row's vertices before
// its cells. The pick comes before the matrix is rebuilt, so it reads the ground basis as it stood
// before this frame. Near distances count whole subtiles here and are scaled by 256 only while a
// frame renders.
EngineState engine = [] {
    EngineState e{};
    e.near_distance_1 = 4;
    e.near_distance_2 = 3;
    e.view_radius_limit = 30;
    e.view_radius = 30;
    e.focal_length = 376;
    return e;
}();
EngineMatrix camera_matrix;
bool engine_stage_timing = false;

namespace {

// Far above the 7680 units of a 30-subtile radius, so near_vertex_set takes its unfaded branch
// when fog_start holds this.
constexpr s32 kNoFog = 1000000;

// Nanoseconds of the steady clock, read only while the stages are timed.
u64 stage_clock() {
    // With timing off both readings of a stage are 0, so the differences summed in the row loop
    // are 0 too.
    if (!engine_stage_timing) return 0;
    return u64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count());
}

// Turns the radius in subtiles into distances of 256 units each. Radius 30 gives a far distance of
// 7680, fog from 5760 and a range of 1920 / 256 = 7. Below radius 4 the range rounds down to 0,
// which near_vertex_set checks before dividing.
void distances_from_radius() {
    engine.far_distance = engine.view_radius * 256;
    engine.fog_end = engine.far_distance;
    engine.fog_start = engine.far_distance * 3 / 4;
    engine.fog_range = (engine.fog_end - engine.fog_start) / 256;
}

// The ground basis of the frame: the map origin at height 0 and the three axes, projected.
void ground_basis_build() {
    MapVertex v{};
    // Map y runs against view z, hence the plus sign on camera_y. The matrix must already hold all
    // its rotations here.
    v.view_x = -engine.camera_x;
    v.view_y = 0;
    v.view_z = engine.camera_y;
    project_parallel(&v, &camera_matrix);
    ground_basis.origin_x = v.screen_x;
    ground_basis.origin_y = v.screen_y;
    auto axis = [](s32 x, s32 y, s32 z, s32* sx, s32* sy) {
        MapVertex a{};
        a.view_x = x;
        a.view_y = y;
        a.view_z = z;
        project_parallel(&a, &camera_matrix);
        *sx = a.screen_x - engine.centre_x;
        *sy = a.screen_y - engine.centre_y;
    };
    // An axis of 65536 units spans 256 subtiles, so users divide by 256 for the step of one
    // subtile and keep precision. The projected point includes the screen centre, which the lambda
    // takes off to leave a pure direction.
    axis(65536, 0, 0, &ground_basis.x_axis_x, &ground_basis.x_axis_y);
    axis(0, 0, -65536, &ground_basis.y_axis_x, &ground_basis.y_axis_y);
    axis(0, 65536, 0, &ground_basis.height_x, &ground_basis.height_y);
}

// The radius of rows the dungeon view needs to fill its window.
s32 dungeon_radius(const Player* local) {
    const s32 s = screen_pixel_scale();
    const s32 wx = local->view_x, wy = local->view_y;
    // Eight of the height_y / 256 steps by which view_pick_map_point raises its plane.
    const s32 h8 = ground_basis.height_y / 32;
    s32 ax, ay, bx, by;
    // Two fixed screen points, moved into the view's own coordinates, are traced to the ground. If
    // either has no ground point, the radius falls back to the limit.
    if (!view_screen_to_ground(660 / s - wx / s, -20 / s + h8 - wy / s, &ax, &ay) ||
        !view_screen_to_ground(320 / s - wx / s, 200 / s - wy / s, &bx, &by))
        return engine.view_radius_limit;
    const s32 dx = std::abs(ax - bx), dy = std::abs(ay - by);
    // An estimate of the diagonal without a square root, plus 2 subtiles of margin: dx 10 and dy 6
    // give 10 + 3 + 2 = 15. It is summed in 64 bits so that distant ground points can't overflow
    // it.
    const s64 radius = s64(std::max(dx, dy)) + std::min(dx, dy) / 2 + 2;
    return s32(std::min<s64>(radius, engine.view_radius_limit));
}

} // namespace

// The mask is 0 for player numbers of 4 and up, and then no subtile counts as revealed.
bool engine_subtile_revealed(s32 x, s32 y) {
    return (map_element_at(x, y)->data & engine.revealed_mask) != 0;
}

// Unrevealed ground answers with the shared unrevealed column, so the pick treats it as the solid
// shape standing in for it and doesn't give away what is there.
u16 engine_subtile_mask(s32 x, s32 y) {
    const MapElement* e = map_element_at(x, y);
    const Column* c = (e->data & engine.revealed_mask) ? map_element_column(e)
                                                       : &game.columns[game.unrevealed_column & MAPEL_COLUMN_MASK];
    return c->solid_mask;
}

void view_pick_map_point(s32 view_x, s32 view_y) {
    const GroundBasis& basis = ground_basis;
    pointer_pick.element = nullptr;
    auto set_point = [](s32 qx, s32 qy, s32* sx, s32* sy, s32* fx, s32* fy) {
        *sx = qx / 4;
        *sy = qy / 4;
        *fx = (qx % 4) * 64;
        *fy = (qy % 4) * 64;
    };
    // The copy has its origin moved level by level, while the real basis stays as it is for the
    // other users.
    GroundBasis raised = basis;
    s32 qx, qy;
    if (!view_screen_to_ground_quarters(&raised, view_x, view_y, &qx, &qy)) {
        // A camera looking along the ground, or a basis without a usable determinant.
        pointer_pick.hit_x = pointer_pick.hit_y = 0;
        pointer_pick.hit_fx = pointer_pick.hit_fy = 0;
        pointer_pick.element = &game.map_elements[0];
        return;
    }
    // Tests the view ray against eight horizontal planes, from the floor upwards. A hit on a
    // higher level overwrites a lower one, so the highest solid cube under the pointer wins.
    for (s32 i = 0; i < 8; ++i) {
        raised.origin_y = basis.origin_y + i * (basis.height_y / 256);
        if (!view_screen_to_ground_quarters(&raised, view_x, view_y, &qx, &qy)) continue;
        // 1019 is the last quarter of subtile 254 (254 * 4 + 3). A level that lands off the map is
        // skipped and leaves the pick fields as they were; element stays null if no level hits.
        if (qx < 0 || qy < 0 || qx > 1019 || qy > 1019) continue;
        s32 sx, sy, fx, fy;
        // Quarters split into subtile and fraction: qx = 13 gives subtile 3 and fraction 64 of
        // 256.
        set_point(qx, qy, &sx, &sy, &fx, &fy);
        if (i == 0) {
            pointer_pick.floor_x = sx;
            pointer_pick.floor_y = sy;
            pointer_pick.hit_x = sx;
            pointer_pick.hit_y = sy;
            pointer_pick.hit_fx = fx;
            pointer_pick.hit_fy = fy;
            pointer_pick.element = map_element_at(sx, sy);
        } else {
            MapElement* e = map_element_at(sx, sy);
            const bool revealed = engine_subtile_revealed(sx, sy);
            const u32 column = e->data & MAPEL_COLUMN_MASK;
            if (!(revealed && column == 0)) {
                u16 mask = engine_subtile_mask(sx, sy);
                // With low walls, a mask with any cube from the fourth up is cut to its lowest
                // two, for example 0x1F to 3. This applies to unrevealed ground, and to revealed
                // ground whose nav_map value is below 128 and which is no room.
                if (engine.low_walls_flag && mask >= 8 &&
                    (!revealed || (game.nav_map[sy * MAP_SUBTILES + sx] < 128 && !(e->flags & MAPFL_ROOM))))
                    mask &= 3;
                // Plane i is the top of cube i - 1, so level 3 tests bit 2.
                if (mask & (1u << (i - 1))) {
                    pointer_pick.hit_x = sx;
                    pointer_pick.hit_y = sy;
                    pointer_pick.hit_fx = fx;
                    pointer_pick.hit_fy = fy;
                    pointer_pick.element = e;
                }
            }
        }
        // The wall-top point is where the ray crosses this plane, whether or not a cube is there.
        if (i == (engine.low_walls_flag ? 2 : 5)) {
            pointer_pick.wall_top_x = sx;
            pointer_pick.wall_top_y = sy;
            pointer_pick.wall_top_fx = fx;
            pointer_pick.wall_top_fy = fy;
        }
    }
    pointer_pick.plane[0] = u16(pointer_pick.floor_x * 256 + pointer_pick.hit_fx);
    pointer_pick.plane[1] = u16(pointer_pick.floor_y * 256 + pointer_pick.hit_fy);
    // Subtile and fraction joined at 256 units per subtile: subtile 3 with fraction 64 gives 832.
    // The largest value, 254 * 256 + 192 = 65216, still fits 16 bits.
    pointer_pick.surface[0] = u16(pointer_pick.hit_x * 256 + pointer_pick.hit_fx);
    pointer_pick.surface[1] = u16(pointer_pick.hit_y * 256 + pointer_pick.hit_fy);
}

void project_view_vertex(MapVertex* vertex) {
    if (engine_view_mode == 2)
        project_perspective(vertex, &camera_matrix);
    else
        project_dungeon_view(vertex, &camera_matrix);
}

void view3d_draw(const Camera* camera) {
    if (!camera) return;
    if (!engine_tables_ready()) engine_tables_init();
    const u16 draw_flags = ztDisplay.draw_flags;
    Player* local = player_get(my_player_number);
    engine.player_number = my_player_number;
    // One revealed bit per player for numbers 0 to 3; a higher number gets an empty mask.
    engine.revealed_mask = my_player_number < 4 ? (1u << (MAPEL_REVEALED_SHIFT + my_player_number)) : 0;
    switch (game_settings.view_detail) {
        case 0: engine.near_distance_1 = 4, engine.near_distance_2 = 3; break;
        case 1: engine.near_distance_1 = 3, engine.near_distance_2 = 2; break;
        case 2: engine.near_distance_1 = 2, engine.near_distance_2 = 1; break;
        case 3: engine.near_distance_1 = 0, engine.near_distance_2 = 0; break;
        // An unknown detail value keeps the distances already in the engine state.
        default: break;
    }
    if (game_settings.sight_radius_index < 4)
        engine.view_radius_limit = view_radius_choices[game_settings.sight_radius_index];
    pointer_pick.element = nullptr;
    thing_under_pointer = nullptr;
    engine.low_walls_flag = engine_view_mode == 0 ? u8(game_settings.view_option_packet != 0) : 0;
    const s32 s = screen_pixel_scale();
    pointer_pick.view_x = (ztDisplay.pointer_x * s - local->view_x) / s;
    pointer_pick.view_y = (get_mouse_y() - local->view_y) / s;
    engine.focal_length = camera_focal_length(camera, 640 / s);

    // Sizes are in work-screen pixels after the pixel scale, and the height is held to what the
    // scanline code can take.
    const s32 width = local->view_width / s, height = std::min<s32>(local->view_height / s, POLY_SCANLINES);
    u8* screen = ztDisplay.work_screen;
    if (!screen || width <= 0 || height <= 0) return;
    engine.zoom = camera->zoom / s;
    // In the other view modes no pick is made and the element stays null from the reset above.
    if (engine_view_mode == 0) view_pick_map_point(pointer_pick.view_x, pointer_pick.view_y);

    engine.centre_x = width / 2;
    engine.centre_y = height / 2;
    const s32 pitch = ztDisplay.work_width;
    poly_set_screen(screen + s64(local->view_y / s) * pitch + local->view_x / s, width, height, pitch);
    // The window is shared display state, so it is saved here and put back after the frame, as the
    // draw flags are.
    const s32 wx = ztDisplay.window_x, wy = ztDisplay.window_y, ww = ztDisplay.window_width,
              wh = ztDisplay.window_height;
    ZtScreenSetGraphicsWindow(local->view_x / s, local->view_y / s, width, height);
    view3d_render_frame(camera);
    ZtScreenSetGraphicsWindow(wx, wy, ww, wh);
    ztDisplay.draw_flags = draw_flags;
}

// Expects the centre, the focal length, the low-walls flag and the polygon target to be set, as
// view3d_draw does.
void view3d_render_frame(const Camera* camera) {
    const s32 s = screen_pixel_scale();
    engine.zoom = camera->zoom / s;
    render_list_reset();
    distances_from_radius();
    const s32 near_1 = engine.near_distance_1, near_2 = engine.near_distance_2;
    engine.near_distance_1 = near_1 * 256;
    engine.near_distance_2 = near_2 * 256;

    engine.heading = camera->yaw & ANGLE_MASK;
    matrix_identity(&camera_matrix);
    matrix_rotate_about_row(&camera_matrix, engine.heading, 2);
    // Taken after the heading and before pitch and roll, so the facing weights depend on the
    // compass direction alone.
    engine.facing = view_facing_weights(&camera_matrix);
    matrix_rotate_about_row(&camera_matrix, -(camera->pitch & 0xffff), 1);
    matrix_rotate_about_row(&camera_matrix, -(camera->roll & 0xffff), 3);

    engine.camera_x = camera->position.x;
    engine.camera_y = camera->position.y;
    engine.camera_z = camera->position.z;
    wibble_update_frame();

    const Player* local = player_get(my_player_number);
    if (engine_view_mode == 2) {
        // The distances computed at the start used the previous radius, so they are worked out
        // again for this one.
        engine.view_radius = engine.view_radius_limit;
        distances_from_radius();
    } else {
        engine.fog_start = kNoFog;
        ground_basis_build();
        engine.view_radius = dungeon_radius(local);
    }
    // At least 1 keeps the row loop running once. The row extents depend on this value, so they
    // are filled afterwards.
    engine.view_radius = std::clamp(engine.view_radius, 1, 30);
    // The sprites' view: the perspective's focal length, or the dungeon view's zoom.
    thing_sprite_view_setup(engine.camera_x, engine.camera_y, engine.camera_z, engine.far_distance,
                            engine.fog_start, engine_view_mode == 2 ? engine.focal_length : engine.zoom,
                            engine.heading, camera->pitch);

    row_extents_circle();
    const s32 cx = engine.camera_x / 256, cy = engine.camera_y / 256;
    row_extents_for_view(cx, cy);

    auto vertices = engine_view_mode == 2      ? row_vertices_possession
                    : engine.low_walls_flag ? row_vertices_dungeon_low_walls
                                            : row_vertices_dungeon;
    auto cells = engine_view_mode == 2      ? row_cells_possession
                 : engine.low_walls_flag ? row_cells_dungeon_low_walls
                                         : row_cells_dungeon;
    const s32 radius = engine.view_radius;
    // With radius 3 and cy 50, the first vertices are for row 46 at offset -3. The loop then runs
    // 5 times, over rows 47 to 51 and offsets -2 to 2.
    s32 row = cy - radius - 1;
    s32 offset = -radius;
    engine.row_x_offset = -(engine.camera_x & 255);
    engine.row_y_offset = radius * 256 + (engine.camera_y & 255);
    engine.current_row = 0;
    u64 vertex_ns = 0, cell_ns = 0;
    u64 t0 = stage_clock();
    // The first row gets vertices but no cells. Passing the next extent as well lets a row's
    // vertices cover the width of both neighbouring extents.
    vertices(cx, row, row_extent(offset), row_extent(offset + 1));
    u64 t1 = stage_clock();
    vertex_ns += t1 - t0;
    for (s32 n = 0; n < 2 * radius - 1; ++n) {
        // Flips between 0 and 1, so two consecutive rows never share an index.
        engine.current_row ^= 1;
        ++row;
        ++offset;
        engine.row_x_offset = -(engine.camera_x & 255);
        engine.row_y_offset -= 256;
        t0 = stage_clock();
        vertices(cx, row, row_extent(offset), row_extent(offset + 1));
        t1 = stage_clock();
        const RowExtent& e = row_extent(offset);
        // An empty extent makes no cells, but its vertices were still built because the next row
        // may need them.
        if (e.first < e.last) cells(cx, row, e.first, e.last);
        const u64 t2 = stage_clock();
        vertex_ns += t1 - t0;
        cell_ns += t2 - t1;
    }
    // Must come before the draw to be part of this frame. The shown flag is cleared after drawing,
    // so the box has to be requested again for the next one.
    if (selection_box.shown) selection_box_emit(engine.camera_x, engine.camera_y, engine.camera_z);
    engine_frame_counts.pool_bytes = element_pool_next;
    engine_frame_counts.dropped = element_pool_dropped;
    t0 = stage_clock();
    view3d_draw_list();
    engine_frame_counts.draw_ns = stage_clock() - t0;
    engine_frame_counts.vertex_ns = vertex_ns;
    engine_frame_counts.cell_ns = cell_ns;
    selection_box.shown = 0;
    // Puts the unscaled distances back; otherwise another call would multiply them by 256 again.
    engine.near_distance_1 = near_1;
    engine.near_distance_2 = near_2;
}
