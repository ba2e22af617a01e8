// The map screens of the front end: a large painted map of the land (1280 x 960) scrolled
// under the 640 x 480 screen, with a frame overlay in front of it that scrolls at half speed,
// smooth edge scrolling, and a zoom into or out of a level's flag with palette fades. The
// campaign map (front-end state 3) is built on it: the campaign advances on it level by level,
// it speaks a short report on entry and mixes two ambience loops by how much of the land in
// view is conquered. The picture machinery (map_*) serves the network map too.
//
// Everything here is this machine's own: no rule reads it, nothing draws from game_seed.
#pragma once

#include "base/types.h"

struct Player;
struct ZkLoadFiles;
struct ZkSprite;

// ---- The picture machinery ----------------------------------------------------------------------

// A map screen's sprite sheet, loaded by a data list whose entries point at its four blocks.
struct MapSheet {
    u8* data = nullptr;
    u8* data_end = nullptr;
    u8* table = nullptr;
    u8* table_end = nullptr;
    bool ready = false;
    // Sprite n (null out of range or while not set up), its width and height (0 for none).
    const ZkSprite* sprite(s32 number) const;
    s32 width(s32 number) const;
    s32 height(s32 number) const;
};
// Loads the data list with the install path in front of its names and sets each sheet up; 1,
// or 0 with "Unable to load MAP SCREEN sprites" reported and nothing left loaded.
int map_sheets_load(ZkLoadFiles* files, MapSheet* const* sheets, s32 count);
// Undoes the sheets' set-up and frees the data list.
void map_sheets_free(ZkLoadFiles* files, MapSheet* const* sheets, s32 count);

constexpr s32 MAP_PICTURE_WIDTH = 1280;
constexpr s32 MAP_PICTURE_HEIGHT = 960;
constexpr u32 MAP_PICTURE_SIZE = MAP_PICTURE_WIDTH * MAP_PICTURE_HEIGHT;
// The frame overlay: 960 x 720 pixels, a table of 720 u32 row offsets (counted from the end
// of the table) and then the rows' runs.
constexpr s32 MAP_OVERLAY_WIDTH = 960;
constexpr s32 MAP_OVERLAY_HEIGHT = 720;
constexpr u32 MAP_OVERLAY_TABLE_SIZE = MAP_OVERLAY_HEIGHT * 4;
// The room the overlay is loaded into: the table and every row as one run of 960 pixels, with
// room to spare for rows cut into many runs.
constexpr u32 MAP_OVERLAY_CAPACITY = MAP_OVERLAY_TABLE_SIZE + MAP_OVERLAY_HEIGHT * (MAP_OVERLAY_WIDTH + 8) * 2;
constexpr s32 MAP_SCROLL_SPEED_MAX = 48;
constexpr s32 MAP_ZOOM_MAX = 240;
constexpr s32 MAP_VOLUME_FULL = 256;

// The map view, one set for both map screens.
struct MapView {
    s32 scroll_x, scroll_y;       // the map point at the screen's top-left
    s32 fixed_x, fixed_y;         // the same in 8.8 fixed point (smooth panning)
    s32 speed_x, speed_y;         // -48..48
    u8 zooming;                   // a zoom runs (input waits for it)
    u8 zoom_drawing;              // the zoomed picture is drawn
    s32 zoom_x, zoom_y;           // the zoom centre, map point
    s32 zoom;                     // 1..240: 240 a 16-fold enlargement
    s32 zoom_step;                // +4 in, -4 out
    s32 target_x, target_y;       // the scroll the zoom-in pans to
    s32 waiting_state;            // the front-end state entered when the zoom-in ends; 0 none
    s32 volume_factor;            // 0..256
    u32 speech_clock;             // the clock (ms) the report is spoken at; 0 none
    u8 good_playing, bad_playing; // a report is streaming
};
extern MapView map_view;

// Loads map m's picture, overlay and palette (the palette over frontend_palette, whose
// contents are kept for map_clear_memory); 1, or 0 with a report and nothing left loaded.
int map_load_pictures(s32 map);
// Zeroes the map's picture and overlay and gives frontend_palette its colours back.
void map_clear_memory();
// The loaded picture and overlay (tests, drawing); null while none is loaded.
const u8* map_picture();
const u8* map_overlay(u32* length);
// The visible window of the picture onto the work screen.
void map_draw_picture();
// The overlay's visible part over the work screen, at half the map's scroll.
void map_draw_overlay();
// The whole screen from the picture enlarged around the map point (cx, cy) by zoom z.
void map_draw_zoomed(s32 cx, s32 cy, s32 z);
// While a zoom is drawn: the zoomed picture and the overlay, true. Otherwise the picture's
// visible window, false (the caller draws its flags and the overlay over it).
bool map_draw_background();
// Edge scrolling from the pointer (each input frame while no zoom runs).
void map_edge_scroll(s32 pointer_x, s32 pointer_y);
// Moves the scroll by the speeds (clamped to the map) and slows the speeds down.
void map_apply_scroll();
// Keeps the scroll inside the map for the 640 x 480 screen (and its fixed-point copies).
void map_clamp_scroll();
// Sets the scroll (and its fixed-point copies), clamped.
void map_set_scroll(s32 x, s32 y);
// One frame of the zoom; 1 when a zoom-in has ended and entered its waiting state.
int map_zoom_step();

// ---- The campaign map (front-end state 3) ---------------------------------------------------

constexpr s32 CAMPAIGN_MAP_LEVELS = 21; // index = level number 1..20; 0 empty
constexpr s32 CAMPAIGN_MAP_BONUS = 6;

struct CampaignMapLevel {
    s32 centre_x, centre_y;
    s32 flag_x, flag_y; // the flag's bottom-left corner
    s32 unused;
};
extern const CampaignMapLevel campaign_map_levels[CAMPAIGN_MAP_LEVELS];

struct CampaignMapBonus {
    s32 flag_x, flag_y;
    s32 level; // 100..105
};
extern const CampaignMapBonus campaign_map_bonus[CAMPAIGN_MAP_BONUS];

// Set-up: 1 ready, 0 failed (the front end then starts the campaign level at once).
int campaign_map_setup();
void campaign_map_input();
// 1 when the zoom into a level has ended and state 7 was entered.
int campaign_map_update();
void campaign_map_draw();
void campaign_map_free();
// The spoken report: good (GOODnn of the campaign level) or bad (BADnn of the level before).
void map_play_speech(int good);

// The campaign level, bounded to the map's 1..21 (0 for a value outside them).
s32 campaign_map_level();
// The map's opening (set-up step 4) for the campaign level and how the last level ended:
// zoomed in on the level just played and zooming out, or centred on the campaign level with
// the report due 1000 ms after `now`.
void campaign_map_open(s32 campaign_level, bool left_by_quit, u8 victory_state, u32 now);
// 1 while bonus flag i (0..5) is shown.
int campaign_bonus_flag_shown(s32 index);
// The flag sprite of the campaign level's flag (2 for levels 1..5, 10 later; 4 higher when
// hovered) with its animation frame from the clock (ms); 0 for no flag.
s32 campaign_level_flag_sprite(s32 level, bool hovered, u32 clock);
s32 campaign_bonus_flag_sprite(s32 index, bool hovered, u32 clock);
// True when the map point lies in the box of a flag standing at (flag x, flag y) with the
// given sprite size: [x, x + w) x [y - h, y).
bool campaign_flag_box_holds(s32 flag_x, s32 flag_y, s32 width, s32 height, s32 x, s32 y);
// A left click at the map point: the level it picks (the campaign level or a bonus level
// number), 0 for none. The flag boxes use sprites 10 and 18 of the flag sheet (w, h given).
s32 campaign_map_pick(s32 x, s32 y, s32 level_w, s32 level_h, s32 bonus_w, s32 bonus_h);
// The ambience mix: e = d x 127 / (n + d) over the level centres in the view (n conquered,
// d not), 0 when no centre lies in view.
s32 campaign_ambience_mix(s32 scroll_x, s32 scroll_y, s32 campaign_level);
