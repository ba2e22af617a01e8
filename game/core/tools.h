// The small routines every part of the game calls: angles on the 2048-unit circle,
// vectors from angles, integer distances, lines of sight and walking lines through the
// map, the end of a level for a player, the two world checksums, a few thing and map
// queries, the path joiner and the error reporter.
//
// Everything here is integer arithmetic and table look-ups: the rules of the lockstep
// game call these many times a turn on every machine and must get the same answers.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;
struct Player;

// ---- Angles -------------------------------------------------------------------------

// Direction from -> to, 0..2047.
s32 angle_xy_to(const MapPosition* from, const MapPosition* to);
// Vertical angle from -> to: 1024 level, 512 straight up, 1536 straight down.
s32 angle_pitch_to(const MapPosition* from, const MapPosition* to);
// Smallest difference of two angles, 0..1024.
s32 angle_difference(s32 a, s32 b);
// Which way to turn from current to wanted: +1 toward increasing angles, -1 the other
// way, 0 when equal. At exactly half a turn the sign of the plain difference decides.
s32 angle_turn_direction(s32 current, s32 wanted);
// 0 near angle 0, 1 near 512, 2 near 1024, 3 near 1536 (boundaries go to the higher one).
s32 angle_quadrant(s32 a);

// The vector of length `length` along angle and pitch (x and y follow the angle with a
// horizontal length close to `length` whatever the pitch, z follows the pitch alone).
void vector_from_angles(s32 angle, s32 pitch, s32 length, s16 out[3]);
// The point `radius` map units along `angle` from the position (angle 0 the north, y grows
// south): x + sin x radius / 65536, y - cos x radius / 65536.
void point_at_angle(const MapPosition& from, s32 angle, s32 radius, s32* x, s32* y);

// ---- Velocities ---------------------------------------------------------------------

// Adds to the thing's one-turn velocity and marks it pending (second flags byte 0x08).
void thing_add_turn_velocity(Thing* thing, const s16 v[3]);
// Adds to the pending change of the thing's base velocity and marks it pending.
void thing_add_pending_velocity(Thing* thing, s32 x, s32 y, s32 z);
// Clears the pending change of the thing's base velocity.
void thing_clear_pending_velocity(Thing* thing);

// ---- Distances ----------------------------------------------------------------------

// 1 + (i / 256)^2 under a square root, in 8192ths, for i = 0..256: the ratio of a
// distance to its larger component when the smaller is i / 256 of it.
extern const s32 distance_ratio_table[257];

s32 get_2d_distance(const MapPosition* a, const MapPosition* b);
s32 get_2d_distance_xy(s32 x1, s32 y1, s32 x2, s32 y2);
// dx x dx + dy x dy in 32-bit arithmetic; for points so far apart that the sum does not
// fit, the sum wraps (modulo 2^32) - the same on every machine.
s32 get_2d_distance_squared(const MapPosition* a, const MapPosition* b);
// The greater of the two axis distances (the searches of many things call it for each).
inline s32 get_chessboard_distance(const MapPosition* a, const MapPosition* b) {
    const s32 dx = s32{b->x} - s32{a->x}, dy = s32{b->y} - s32{a->y};
    const s32 ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    return ax > ay ? ax : ay;
}
s32 get_chessboard_distance_xy(s32 x1, s32 y1, s32 x2, s32 y2);
s32 get_3d_chessboard_distance(const MapPosition* a, const MapPosition* b);

// ---- Lines through the map ----------------------------------------------------------

// Results of the walk point tests.
constexpr s32 WALK_FREE = 0;
constexpr s32 WALK_BLOCKED = 1;
constexpr s32 WALK_LAVA = 2;

// 2D lines at the start height in steps of 80 units: 1 clear, 0 blocked.
s32 line_of_sight_2d(const MapPosition* from, const MapPosition* to);
s32 line_stays_in_room(const MapPosition* from, const MapPosition* to, u16 room);

// 3D lines subtile by subtile. The sight members give 1 clear, 0 blocked; the walkable
// members 1 clear, 2 clear over lava, 0 blocked.
s32 line_of_sight_3d(const MapPosition* from, const MapPosition* to);
s32 line_of_sight_3d_except_door(const MapPosition* from, const MapPosition* to, const Thing* door);
s32 line_of_sight_3d_lava_blocks(const MapPosition* from, const MapPosition* to);
s32 line_is_walkable_for_player(const MapPosition* from, const MapPosition* to, s32 player);
s32 line_is_walkable_no_doors(const MapPosition* from, const MapPosition* to, const Thing* door);

// The two walks themselves, with the point test given. A 3D point test returns
// WALK_FREE, WALK_BLOCKED or WALK_LAVA; the results are or-ed and a blocked one ends the
// walk with 0; otherwise 2 when any gave WALK_LAVA, else 1. door_slab_test also ends the
// walk at any slab whose centre subtile has the door flag. A 2D test returns true where
// the line is blocked (result 0; else 1).
using LinePointTest = s32 (*)(const MapPosition* point, const void* context);
using LineBlockedTest = bool (*)(const MapPosition* point, const void* context);
s32 line_walk_3d(const MapPosition* from, const MapPosition* to, bool door_slab_test, LinePointTest test,
                 const void* context);
s32 line_walk_2d(const MapPosition* from, const MapPosition* to, LineBlockedTest blocked,
                 const void* context);

// Point tests of the walkable lines: WALK_FREE, WALK_BLOCKED or WALK_LAVA.
s32 walk_point_test_for_player(const MapPosition* point, s32 player);
s32 walk_point_test_except_door(const MapPosition* point, const Thing* door);

// Steps a ray from `from` until it is inside solid map or `count` steps are made.
void step_position_until_solid(const MapPosition* from, MapPosition* out, s32 angle, s32 pitch, s32 step,
                               u32 count);

// ---- Map and pointer queries --------------------------------------------------------

// The subtile is revealed to the player, not solid, not under a door, and on the
// player's own slab (or a neutral path slab when allowed).
bool subtile_revealed_and_owned(s32 x, s32 y, s32 player, bool allow_neutral_path);
// The pointer's y in game-screen units.
s32 get_mouse_y();
// Switches bit b of player a's alliance mask.
void alliance_toggle(s32 a, s32 b);

// ---- Graphics of things -------------------------------------------------------------

// The graphic of a creature's animation slot (0..21), remapped for the active sprite set.
u16 get_creature_anim_sprite(const Thing* creature, u8 slot);
// frame count x 256 / n: with n a number of turns the speed that plays the animation
// once in n turns; with n a speed the turns one pass takes. An n below 1 gives 0.
s32 get_anim_speed_for_turns(u16 graphic, s32 n);

// ---- Thing queries ------------------------------------------------------------------

bool positions_equal(const MapPosition* a, const MapPosition* b);
bool thing_move_keeps_subtiles(const Thing* thing, const MapPosition* from, const MapPosition* to);
// The Player of the thing's owner when its player controls it directly, else null.
Player* thing_controlling_player(const Thing* thing);

// ---- Checksums ----------------------------------------------------------------------

s32 thing_checksum(const Thing* thing);
s32 packet_file_checksum();

// ---- End of a level -----------------------------------------------------------------

void set_player_won(Player* player);
void set_player_lost(Player* player);
void level_end_won(Player* player);
void level_end_lost(Player* player);

// ---- Paths and errors ---------------------------------------------------------------

// Size of the path joiner's one shared buffer, terminating zero included.
constexpr int JOIN_PATH_SIZE = 256;
// Joins two texts ("%s%s") into one static buffer and returns it; the next call
// overwrites it. A join that does not fit the buffer is refused: the result is the
// empty text (which opens no file) and the refusal is reported. Null texts count as
// empty.
const char* join_path(const char* a, const char* b);

// The game's one error reporter: module name, line number and a printf-style text.
// It has no visible effect and returns 1; the caller takes its own failure path.
s32 report_error(const char* module, s32 line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// An empty routine some callers run after their report.
void after_error_hook();

// For tests and the debugger: the last report, formatted ("module:line: text"), and
// the number of reports made so far. report_error_reset clears both.
const char* report_error_last();
u32 report_error_count();
void report_error_reset();
// Appends every later report, one line each, to the file (a machine's debugging aid set by
// VORLAK_REPORTS; nothing reads it back). Null or "" stops it.
void report_error_log_to(const char* path);
