// Cameras and the view window.
#include "game/render/camera.h"

#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/sound3d.h"
#include "game/render/engine.h"
#include "library/dos/mouse.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Moves, turns and zooms a camera, turns a screen point into a map position, switches a player's
// view and keeps the view window inside a 640 by 400 screen. Input handlers add to the camera's
// three speeds through the add functions, which also set a driven flag. camera_turn_update then
// applies the speeds, halves those with no flag and clears the flags, so a turn's input has to be
// added before it runs. The camera kind picks the arithmetic throughout: dungeon and quarter-turn
// cameras move relative to their yaw, while the parchment moves along the map axes and keeps its
// zoom in position.z.
constexpr s32 kQuarterTurnZoomMin = 16384, kQuarterTurnZoomMax = 65536;
// Stands in for a zoom that is not positive in camera_base_speed; the limits of a dungeon zoom
// step come from the caller instead.
constexpr s32 kDungeonZoomMin = 4100;

// The sign of the limit does not matter. A speed already beyond a smaller limit is pulled back to
// it: speed 100, amount 10, limit 64 gives 64.
s32 add_clamped(s32 speed, s32 amount, s32 limit) {
    const s32 bound = std::abs(limit);
    return std::clamp(speed + amount, -bound, bound);
}

// Positions are 16 bits wide, so without the clamp a step past 0 would wrap round to the far edge
// of the map.
u16 clamp_coordinate(s32 value) {
    return u16(std::clamp(value, 0, 65535));
}

// Moves the camera by d map units along the direction `angle` faces (0 towards -y).
void move_along(Camera* camera, s32 d, s32 angle, s32 sign) {
    // The sine and cosine are used as fractions of 65536; the products are taken in 64 bits
    // because a large d would overflow 32.
    const s32 sine = angle_sine(u32(angle)), cosine = angle_cosine(u32(angle));
    const s32 dx = s32((s64(d) * sine) >> 16);
    // The negation falls between the two shifts, so the final shift rounds the negated value down:
    // a cosine part of 10.5 gives -11, not -10.
    const s32 dy = -s32((s64(d) * cosine) >> 8) >> 8;
    // The sign is applied after rounding, so a step back by the same d cancels a step forward
    // exactly, unless an edge clamps it.
    camera->position.x = clamp_coordinate(camera->position.x + sign * dx);
    camera->position.y = clamp_coordinate(camera->position.y + sign * dy);
}

enum Direction { FORWARD, BACK, LEFT, RIGHT };

// Expects d as a positive distance, the direction carrying the sign. A creature camera is left
// where it is.
void camera_move(Camera* camera, Direction direction, s32 d) {
    if (camera->kind == CAMERA_KIND_PARCHMENT) {
        const s32 x = camera->position.x, y = camera->position.y;
        switch (direction) {
            case FORWARD: camera->position.y = clamp_coordinate(y - d); break;
            case BACK: camera->position.y = clamp_coordinate(y + d); break;
            case LEFT: camera->position.x = clamp_coordinate(x - d); break;
            case RIGHT: camera->position.x = clamp_coordinate(x + d); break;
        }
        return;
    }
    if (camera->kind != CAMERA_KIND_DUNGEON && camera->kind != CAMERA_KIND_QUARTER_TURN) return;
    const s32 yaw = camera->yaw;
    switch (direction) {
        case FORWARD: move_along(camera, d, yaw, 1); break;
        case BACK: move_along(camera, d, yaw, -1); break;
        // Left and right share one heading, 512 angle units from the yaw, and differ in sign
        // alone.
        case LEFT: move_along(camera, d, (yaw + 512) & ANGLE_MASK, -1); break;
        case RIGHT: move_along(camera, d, (yaw + 512) & ANGLE_MASK, 1); break;
    }
}

// A speed that no input drove this turn halves, toward zero.
s32 decayed(s32 speed, u8 driven) {
    // Division truncates toward zero, so a speed dies out from either side: 5, 2, 1, 0 and -5, -2,
    // -1, 0. A right shift would leave negative speeds stuck at -1.
    return driven ? speed : speed / 2;
}

// One zoom step by num/den.
void zoom_step(Camera* camera, s32 num, s32 den, s32 upper_limit, s32 lower_limit) {
    switch (camera->kind) {
        case CAMERA_KIND_DUNGEON:
            // Truncation means a step in and a step out need not cancel: 10000 goes to 11764 and
            // back to 9999. The lower limit must not exceed the upper one.
            camera->zoom = std::clamp(s32(s64(camera->zoom) * num / den), lower_limit, upper_limit);
            break;
        case CAMERA_KIND_QUARTER_TURN:
            // The caller's limits are ignored here; this kind has its fixed range.
            camera->zoom =
                std::clamp(s32(s64(camera->zoom) * num / den), kQuarterTurnZoomMin, kQuarterTurnZoomMax);
            break;
        case CAMERA_KIND_PARCHMENT: {
            // The parchment step is 5/4 whichever way the dungeon step goes.
            const s32 z = s16(camera->position.z);
            // The ratio is used just for its direction: a z of 16 steps in to 20 and out again to
            // 16.
            const s32 next = num > den ? z * 5 / 4 : z * 4 / 5;
            camera->position.z = u16(std::clamp(next, 16, 1024));
            break;
        }
        default: break;
    }
}

} // namespace

void camera_add_forward_speed(Camera* camera, s32 amount, s32 limit) {
    camera->forward_speed = add_clamped(camera->forward_speed, amount, limit);
    // Set even when the amount is 0 or the speed is already at its limit, which holds the speed
    // through the next update instead of halving it.
    camera->forward_driven = 1;
}
void camera_add_sideways_speed(Camera* camera, s32 amount, s32 limit) {
    camera->sideways_speed = add_clamped(camera->sideways_speed, amount, limit);
    camera->sideways_driven = 1;
}
void camera_add_rotation_speed(Camera* camera, s32 amount, s32 limit) {
    camera->rotation_speed = add_clamped(camera->rotation_speed, amount, limit);
    camera->rotation_driven = 1;
}

// The speed falls as the zoom grows, so a close view scrolls over less ground: 256 at a dungeon
// zoom of 10000 or a quarter-turn zoom of 50000. The fallback zoom prevents a division by zero.
s32 camera_base_speed(const Camera* camera) {
    switch (camera->kind) {
        case CAMERA_KIND_DUNGEON: return 2560000 / (camera->zoom > 0 ? camera->zoom : kDungeonZoomMin);
        case CAMERA_KIND_QUARTER_TURN:
            return 12800000 / (camera->zoom > 0 ? camera->zoom : kQuarterTurnZoomMin);
        default: return 256;
    }
}

s32 camera_get_zoom(const Camera* camera) {
    switch (camera->kind) {
        case CAMERA_KIND_DUNGEON: return camera->zoom;
        case CAMERA_KIND_PARCHMENT: return s16(camera->position.z);
        default: return 0;
    }
}

// Stores the value unclamped; a range is enforced again at the next zoom step.
void camera_set_zoom(Camera* camera, s32 zoom) {
    if (camera->kind == CAMERA_KIND_DUNGEON)
        camera->zoom = zoom;
    else if (camera->kind == CAMERA_KIND_PARCHMENT)
        camera->position.z = u16(zoom);
}

// Each speed is applied in full before it decays, so an undriven 40 moves the camera 40, then 20,
// then 10. Rotation comes last, so this turn's movement still uses the old yaw.
void camera_turn_update(Camera* camera, Dungeon* /*dungeon*/) {
    const s32 sideways = camera->sideways_speed;
    if (sideways < 0) camera_move(camera, LEFT, -sideways);
    if (sideways > 0) camera_move(camera, RIGHT, sideways);
    camera->sideways_speed = decayed(sideways, camera->sideways_driven);
    camera->sideways_driven = 0;

    const s32 forward = camera->forward_speed;
    // Negative speed means FORWARD and positive means BACK, matching the map's y axis at yaw 0.
    if (forward < 0) camera_move(camera, FORWARD, -forward);
    if (forward > 0) camera_move(camera, BACK, forward);
    camera->forward_speed = decayed(forward, camera->forward_driven);
    camera->forward_driven = 0;

    const s32 rotation = camera->rotation_speed;
    // The mask wraps the yaw both ways, so turning below 0 continues from the top of the circle.
    if (rotation != 0) camera->yaw = (camera->yaw + rotation) & ANGLE_MASK;
    camera->rotation_speed = decayed(rotation, camera->rotation_driven);
    camera->rotation_driven = 0;
}

void camera_zoom_in(Camera* camera, s32 upper_limit, s32 lower_limit) {
    zoom_step(camera, 100, 85, upper_limit, lower_limit);
}
void camera_zoom_out(Camera* camera, s32 upper_limit, s32 lower_limit) {
    zoom_step(camera, 85, 100, upper_limit, lower_limit);
}

s32 camera_focal_length(const Camera* camera, s32 width) {
    // Scales view_value in proportion to the width, so 640 doubles it; the result is at least 1.
    return std::max(s32(s64(width) * camera->view_value / 320), 1);
}

// Returns 1 with the map position in out, or 0 with out zeroed when the point lies outside the
// view. For the creature, dungeon and quarter-turn kinds x and y are unused: the position comes
// from pointer_pick.
s32 camera_screen_to_map(const Camera* camera, s32 x, s32 y, u16 out[2]) {
    s32 result = 0;
    switch (camera->kind) {
        case CAMERA_KIND_CREATURE:
        case CAMERA_KIND_DUNGEON:
        case CAMERA_KIND_QUARTER_TURN: {
            const Player* local = player_get(my_player_number);
            const s32 scale = screen_pixel_scale();
            const s32 px = pointer_pick.view_x, py = pointer_pick.view_y;
            // The pick is compared in scaled-down pixels, hence the view size divided by the pixel
            // scale.
            if (px >= 0 && py >= 0 && px < local->view_width / scale && py < local->view_height / scale) {
                const u8 state = local->work_state;
                // These work states take the plane pick instead of the surface pick; state 1 does
                // so just while its hand action is non-zero.
                const bool plane = state == 2 || state == 8 || state == 16 || state == 18 || state == 23 ||
                                   (state == 1 && player_field_u8(local, PLAYER_OFFSET_HAND_ACTION) != 0);
                const u16* at = plane ? pointer_pick.plane : pointer_pick.surface;
                // 65279 is 0xFEFF, which keeps the high byte of a coordinate at 254 or less.
                out[0] = std::min<u16>(at[0], 65279);
                out[1] = std::min<u16>(at[1], 65279);
                result = 1;
            } else {
                out[0] = out[1] = 0;
            }
            break;
        }
        case CAMERA_KIND_PARCHMENT:
            if (x >= 150 && x < 490 && y >= 56 && y < 396) {
                // The parchment shows 85 by 85 cells of 4 pixels, each 768 map units wide, and 384
                // picks the cell's centre. Pixels 150 to 153 give 384; pixel 489 gives 84 * 768 +
                // 384 = 64896.
                out[0] = u16(((x - 150) / 4) * 768 + 384);
                out[1] = u16(((y - 56) / 4) * 768 + 384);
                result = 1;
            } else {
                out[0] = out[1] = 0;
            }
            break;
        default: break;
    }
    out[0] = std::min<u16>(out[0], 65279);
    out[1] = std::min<u16>(out[1], 65279);
    return result;
}

void view_kind_switch(Player* player, s32 view_kind) {
    // The camera changes for whichever player is passed, but the engine mode, sound and mouse are
    // shared by the whole program, so they follow the local player alone.
    const bool local = player == player_get(my_player_number);
    switch (view_kind) {
        case 1:
            player_set_current_camera(player, CAMERA_SLOT_CREATURE);
            if (local) {
                engine_view_mode = 2;
                // Heard from inside the creature: no distance of full volume.
                sound3d_set_sight_test(sound3d_sight_always);
                sound3d_set_min_distance(0);
                ZtMouseSetPosition(320 / screen_pixel_scale(), 200 / screen_pixel_scale());
            }
            break;
        case 2:
        case 5:
            player_set_current_camera(player,
                                      view_kind == 2 ? CAMERA_SLOT_DUNGEON : CAMERA_SLOT_QUARTER_TURN);
            if (local) {
                engine_view_mode = 0;
                sound3d_set_sight_test(sound3d_sight_always);
                // Restores the distance of full volume that the creature view sets to 0.
                sound3d_set_min_distance(1280);
            }
            break;
        case 3:
            player_set_current_camera(player, CAMERA_SLOT_PARCHMENT);
            if (local) {
                sound3d_set_sight_test(sound3d_sight_always);
                sound3d_set_min_distance(1280);
            }
            break;
        default: break;
    }
    // Recorded even for a kind with no case above, which leaves the camera unchanged.
    player->view_kind = u8(view_kind);
}

// The corner is clamped before the size, as the room left depends on it: x 600 with width 100
// gives width 40. With the side panel shown, the window starts no further left than 140.
void view_window_set(s32 x, s32 y, s32 width, s32 height) {
    Player* local = player_get(my_player_number);
    x = std::clamp(x, (game.operation_flags & GOF_SIDE_PANEL) ? 140 : 0, 640);
    y = std::clamp(y, 0, 400);
    if (width < 0) width = 0;
    if (x + width > 640) width = 640 - x;
    if (height < 0) height = 0;
    if (y + height > 400) height = 400 - y;
    local->view_x = u16(x);
    local->view_y = u16(y);
    local->view_width = u16(width);
    local->view_height = u16(height);
}

// Keeps the top left corner and lets view_window_set trim the result, so growing a window that
// already touches the right edge leaves its width as it was.
void view_window_resize(s32 width_step, s32 height_step) {
    const Player* local = player_get(my_player_number);
    view_window_set(local->view_x, local->view_y, local->view_width + width_step,
                    local->view_height + height_step);
}

void view_window_centre() {
    Player* local = player_get(my_player_number);
    const s32 width = local->view_width, height = local->view_height;
    // With the side panel the window is centred in the 500 pixels beside it: a width of 400 starts
    // at 190, against 120 without the panel.
    local->view_x =
        u16((game.operation_flags & GOF_SIDE_PANEL) ? 140 + (640 - width - 140) / 2 : (640 - width) / 2);
    local->view_y = u16((400 - height) / 2);
}
