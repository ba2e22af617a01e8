// Cameras and the view window.
//
// Each player has four cameras (dungeon view, possession, parchment map, quarter-turn
// view) and one current camera. Their speeds carry inertia: a speed that no input drives in
// a turn halves (toward zero) and dies out. Camera motion runs inside the synchronised turn;
// the view window (where the 3D view is drawn, in 640 x 400 game-screen units) and the
// re-dressing of things for a view are the local player's alone.
#pragma once

#include "base/types.h"

struct Camera;
struct Dungeon;
struct Player;

// Add the amount to the speed, clamp it to +-|limit| and mark it driven this turn.
void camera_add_forward_speed(Camera* camera, s32 amount, s32 limit);
void camera_add_sideways_speed(Camera* camera, s32 amount, s32 limit);
void camera_add_rotation_speed(Camera* camera, s32 amount, s32 limit);
// The base movement speed of the packet's camera controls: 2,560,000 / zoom for a dungeon
// camera, 12,800,000 / zoom for a quarter-turn camera (read from its zoom field), 256 for
// others. A zoom of 0 or below, as a damaged saved record may hold, counts as the kind's
// closest zoom out (4100 or 16384), so the speed stays within the range play gives.
s32 camera_base_speed(const Camera* camera);
// The zoom of a dungeon camera (its zoom field) or of a parchment camera (its z); 0 for
// other kinds. camera_set_zoom sets the same fields and ignores other kinds.
s32 camera_get_zoom(const Camera* camera);
void camera_set_zoom(Camera* camera, s32 zoom);
// One turn of motion: the speeds move and turn the camera, then undriven speeds halve.
// The dungeon is not used (the game core's turn passes the camera's owner).
void camera_turn_update(Camera* camera, Dungeon* dungeon);
// One zoom step: a dungeon camera by 100/85 within the call's bounds, a parchment camera by
// 5/4 within 16..1024, a quarter-turn camera by 100/85 within 16384..65536.
void camera_zoom_in(Camera* camera, s32 upper_limit, s32 lower_limit);
void camera_zoom_out(Camera* camera, s32 upper_limit, s32 lower_limit);
// The 3D view's focal length for a view `width` pixels wide: width x field value / 320, at
// least 1 (a field value of 0 from a damaged record never becomes a divisor of 0).
s32 camera_focal_length(const Camera* camera, s32 width);
// The map position (x, y, at most 65279) under the pointer for the camera; 1 when there is
// one, 0 otherwise.
s32 camera_screen_to_map(const Camera* camera, s32 x, s32 y, u16 out[2]);

// Switches the player's view kind (1 possession, 2 dungeon, 3 parchment map, 5 quarter-turn
// view; 6 and 7, the map fades, keep the camera) and its current camera; for the local
// player also the engine's view. A thing's graphic is the same in every view: it lies in the
// game record, which the rules compare.
void view_kind_switch(Player* player, s32 view_kind);

// The local player's view window, clamped to the screen (and right of the side panel while
// it is shown).
void view_window_set(s32 x, s32 y, s32 width, s32 height);
void view_window_resize(s32 width_step, s32 height_step);
void view_window_centre();
