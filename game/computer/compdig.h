// Dig planning and map analysis of the computer player.
//
// A computer player digs by tagging slabs for its workers. The dig planner decides, one step
// per call, which slab to tag next on the way from a start to a target: straight towards the
// target through open ground, digging through earth (and gold in gold mode), and following
// obstacles that cannot be dug on the side that reaches the target sooner, until it arrives,
// gives up or needs a bridge. Run on a copy without tagging, the same planner tells whether a
// target can be reached. The level-start analysis finds the gold seams of the map (40 gold
// area records in the game record); the square spiral walks slabs around a centre.
//
// Positions are map positions whose high bytes are the subtiles (0..254); the planner works
// in slab steps. Directions: 0 north (0, -1), 1 east (1, 0), 2 south (0, 1), 3 west (-1, 0).
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

struct ComputerPlayer;
struct ComputerTask;
struct Room;

constexpr int GOLD_AREAS_COUNT = 40;
// Calls after which a planner gives up.
constexpr s32 DIG_PLANNER_MAX_STEPS = 356;

// Dig planner answers.
enum : s32 {
    DIG_GOING_ON = 0,
    DIG_ARRIVED = -1,
    DIG_NO_WAY = -2,
    DIG_NO_WAY_B = -3,
    DIG_NEEDS_BRIDGE = -5,
};

// GoldArea::flags and GoldArea::player_marks.
enum : u8 {
    GAF_IN_USE = 0x01,
    GAM_TARGETED = 0x01,
    GAM_UNREACHABLE = 0x02,
};

VORLAK_PACKED_BEGIN

// The dig planner's state (78 bytes), inside a ComputerTask or a trial copy.
struct DigPlanner {
    MapPosition current;    // +0
    MapPosition target;     // +6
    MapPosition walk;       // +12: where the planner stands
    MapPosition last;       // +18: the last slab reached or tagged (x = y = 0 none)
    s32 best_distance;      // +24: map units, from the walk position when it last went straight
    u8 wall_side;           // +28: 1 follows the wall on the right, 0 on the left
    u8 heading;             // +29: direction 0..3
    s32 steps_per_call;     // +30
    s32 spiral_leg_counter; // +34: the room spiral
    s32 spiral_leg_length;  // +38: slabs
    s32 spiral_steps_left;  // +42: slabs left in the leg
    s32 spiral_direction;   // +46: 0..3
    s32 slabs_required;     // +50
    s32 slabs_done;         // +54
    s32 obstacle_count;     // +58
    s32 obstacle_x;         // +62: subtile of the last obstacle met
    s32 obstacle_y;         // +66
    s32 step_count;         // +70: calls made, 0..356
    s32 gold_dug;           // +74: gold slabs tagged in gold mode
};

// A gold seam found at level start (28 bytes).
struct GoldArea {
    u8 flags;           // +0: GAF_IN_USE
    u8 player_marks[5]; // +1: by player, GAM_*
    u16 centre_x;       // +6: subtile
    u16 centre_y;       // +8: subtile
    u16 value;          // +10: 1 per gold slab, 100 per gem slab
    u16 zero;           // +12
    u16 tested_value;   // +14: the copy the gold search tests
    s32 value_total;    // +16
    s32 x_bounds;       // +20: slabs, minimum in the high half, maximum in the low half
    s32 y_bounds;       // +24
};

VORLAK_PACKED_END

static_assert(sizeof(DigPlanner) == 78);
static_assert(offsetof(DigPlanner, best_distance) == 24);
static_assert(offsetof(DigPlanner, steps_per_call) == 30);
static_assert(offsetof(DigPlanner, slabs_required) == 50);
static_assert(offsetof(DigPlanner, step_count) == 70);
static_assert(offsetof(DigPlanner, gold_dug) == 74);
static_assert(sizeof(GoldArea) == 28);
static_assert(offsetof(GoldArea, centre_x) == 6);
static_assert(offsetof(GoldArea, tested_value) == 14);
static_assert(offsetof(GoldArea, x_bounds) == 20);

// Gold area record n (0..39); record 0 for a number outside.
GoldArea* gold_area(s32 n);

// ---- Slab tests (slab coordinates; a slab outside the map is none of these) -------------

bool comp_slab_diggable(s32 slb_x, s32 slb_y);
bool comp_slab_blocking(s32 slb_x, s32 slb_y);
bool comp_slab_water_or_lava(s32 slb_x, s32 slb_y);
bool comp_slab_gold(s32 slb_x, s32 slb_y);
bool comp_slab_foreign(s32 slb_x, s32 slb_y, s32 player);
// Diggable and not foreign.
bool comp_slab_may_dig(s32 slb_x, s32 slb_y, s32 player);
// The slab's centre subtile is in the player's dig stack.
bool comp_slab_in_dig_stack(s32 slb_x, s32 slb_y, s32 player);
// The direction 0..3 of an angle (0 north).
s32 direction_of_angle(s32 angle);

// ---- The planner -------------------------------------------------------------------------

void dig_planner_init(DigPlanner* state, const MapPosition* start, const MapPosition* target);
// One step: DIG_GOING_ON, DIG_ARRIVED, DIG_NO_WAY, DIG_NEEDS_BRIDGE. Simulating takes no game
// action; gold mode also digs gold slabs and counts them.
s32 dig_planner_step(ComputerPlayer* comp, DigPlanner* state, int simulate, int gold_mode);
// The planner run on a copy until it ends (at most DIG_PLANNER_MAX_STEPS calls): its last
// answer, the copy left in `out` when given.
s32 dig_planner_trial(ComputerPlayer* comp, const DigPlanner* state, int gold_mode, DigPlanner* out);

// ---- The square spiral -------------------------------------------------------------------

// Room spiral inside a planner: set up at the centre for the slabs required; each step then
// gives the next position (the first call after a set-up only turns and gives none).
void spiral_setup(DigPlanner* state, const MapPosition* centre, s32 slabs_required);
// 1 with the position handled in *out (subtiles, slab corners; it may lie off the map),
// 0 for the first, turning-only step.
int spiral_step(DigPlanner* state, s32* out_x, s32* out_y);

// Test of spiral_search: subtile corner of a slab on the map; non-zero accepts (-1 accepts
// and makes the answer negative).
using SpiralTest = s32 (*)(s32 stl_x, s32 stl_y, s32 player, void* context);
// Walks the square spiral from the position (slab steps: the position, then east,
// south-east, south, south-west, west, north-west, north, north-east and on outwards),
// trying up to `count` positions on the map; the first accepted position is written back
// and the number tried before it returned (negated when the test answered -1); `count`
// when none.
s32 spiral_search(MapPosition* position, s32 player, s32 count, SpiralTest test, void* context);

// ---- Map analysis and targets ------------------------------------------------------------

// Level start: the gold seams of the slab map into the 40 gold area records.
void analyse_gold_areas();
// The gold area nearest to the player's rooms and room tasks (records 1..38): 1 with the
// area, the start (a room centre or a room task's position), the area's centre and the
// score; 0 when areas qualify but the player has neither a room nor a room task; -1 when no
// area qualifies.
s32 find_gold_target(ComputerPlayer* comp, s32* out_area, MapPosition* out_start, MapPosition* out_target,
                     s32* out_score);
// Looks around the task planner's last position for more gold (25 spiral positions): 1 when
// a slab not yet tagged was found and the planner, tried on a copy, reaches it or needs a
// bridge (the planner then aims at it), else 0.
s32 find_more_gold(ComputerPlayer* comp, ComputerTask* task);
// The entrance rooms of player p that this computer player has not marked.
s32 count_entrances(ComputerPlayer* comp, s32 player);
// The nearest unmarked entrance of p (any entrance of the neutral player) that is neither
// targeted nor unreachable, to an own room or a room task: the distance (subtiles, x plus
// y), the entrance and the start point; 0 when none.
s32 find_entrance_target(ComputerPlayer* comp, s32 player, Room** out_entrance, MapPosition* out_start);
