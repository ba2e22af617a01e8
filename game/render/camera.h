// Cameras and the view window.
#pragma once

#include "base/types.h"

struct Camera;
struct Dungeon;
struct Player;

void camera_add_forward_speed(Camera* camera, s32 amount, s32 limit);
void camera_add_sideways_speed(Camera* camera, s32 amount, s32 limit);
void camera_add_rotation_speed(Camera* camera, s32 amount, s32 limit);
s32 camera_get_zoom(const Camera* camera);
void camera_set_zoom(Camera* camera, s32 zoom);
void camera_turn_update(Camera* camera, Dungeon* dungeon);
void camera_zoom_in(Camera* camera, s32 upper_limit, s32 lower_limit);
void camera_zoom_out(Camera* camera, s32 upper_limit, s32 lower_limit);
void view_kind_switch(Player* player, s32 view_kind);
void view_window_set(s32 x, s32 y, s32 width, s32 height);
void view_window_resize(s32 width_step, s32 height_step);
void view_window_centre();
