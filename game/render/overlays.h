// The overlays around the 3D view: the side panel's background and gold count, the marks on
// the panel mini-map (creatures, traps, special objects, rings, the line toward the heart,
// the compass letters), the room status box, the chat messages, the bonus-level timer and
// the palette file that sets the game's brightness.
//
// Chat messages live in the game record (Game::chat_messages, newest first, with
// Game::chat_message_count): they arrive by a packet action and expire in the turn update,
// so every machine holds the same list. A count read back from a record that is above 3 is
// taken as 3. Everything else here only draws, on this machine's screen.
#pragma once

#include "base/types.h"
#include "game/render/mapfade.h"

struct Room;

// The panel mini-map's colours of the owners 0..5 (rooms, and the dots of the owners' things).
extern const u8 overlay_room_colours[6];

// The grid of sprites the panel background is drawn with: sprite_layout_draw (mapfade.h).
// The side panel's background of the gui2 sheet at (0, 0), then the local dungeon's gold.
void side_panel_background_draw();
// An amount in the gui sheet's digits (sprite 71 + digit), centred on x: the digits' left
// edges at x + (k - (n - 1) / 2) w. An amount of 0 or less shows a single 0.
void panel_gold_draw(s32 player, s32 x, s32 y, s32 amount);
// The left edge of digit k (0 the first) of an amount of n digits of width w drawn at x.
s32 panel_gold_digit_x(s32 x, s32 n, s32 k, s32 w);

// The mini-map's marks; `scale` is the map scale the mini-map was drawn with (its zoom).
void minimap_overlay_draw(s32 scale);
void minimap_heart_line_draw(s32 scale);
void minimap_ring_draw(s32 owner, s32 x, s32 y, s32 scale);
// The compass letters around the mini-map at (x, y), game-screen units.
void minimap_compass_draw(s32 x, s32 y);
// Where a subtile lies on the mini-map (pixels of its box, centre at half the diameter) for
// the local player's current camera: false when the mark would fall outside the box.
bool minimap_subtile_pixel(s32 stl_x, s32 stl_y, s32 scale, s32* px, s32* py);

// The room status box at (x, y) in game-screen units: gui2 sprite 303, the kind's icon and
// three bars cut back by the room's empty part in tenths: its used capacity, what it stores
// (a treasure room's gold against what its hoards may hold, a library's books and a
// workshop's crates against the capacity; full for the kinds that store nothing) and its
// efficiency.
void room_status_draw(s32 x, s32 y, const Room* room);
// The empty tenths of each bar of a room's status box (rows 8, 16 and 24).
void room_status_empty_tenths(const Room* room, s32 empty[3]);

// A player's message: the oldest of three is lost, the text (up to 63 characters) becomes
// message 0 with the sender and this turn.
void chat_message_add(s32 player, const char* text);
// Once a turn: messages 400 turns old leave the list.
void chat_messages_expire();
void chat_messages_draw();

// The bonus level's remaining turns as the timer shows them: (end - now) limited to
// 0..99999, halved, as "%05d".
void bonus_timer_text(u32 end_turn, u32 game_turn, char* out, u32 size);
void bonus_timer_draw();

// Loads "<install path>\DATA\pal%05d.dat" (the number limited to 0..4, kept in the settings)
// into the game palette; with `apply` the local player's palette is put on screen from it.
// A missing file is reported and leaves the palette as it was: 0; 1 on success.
s32 palette_file_load(s32 palette_number, u8 apply);
// The number palette_file_load last took.
s32 palette_number_get();
