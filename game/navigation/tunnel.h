// Tunnelling: how a tunnelling creature (a hero tunneller heading for a dungeon, move state
// 28) finds its way without the navigation mesh. It walks straight at its target, digs
// through earth in its way and follows the outline of ground it cannot dig (gold seams,
// walls of other players, rock). Once a turn the planner answers with a waypoint to walk to
// or with the order to dig; the digging is the creature's tunnel instance, which strikes
// the slab of the record's confirmed dig subtile.
//
// The planner's record is CreatureControl::tunnel (TunnelRecord); it persists between
// turns and is restarted whenever the target handed to the step changes. The walk test of
// the tunneller answers 0 free, 1 blocked by ground it can dig, 4 blocked by ground it
// cannot. The owner set of a tunneller is its own owner plus its tunnel_pass_players: walls
// of those players do not stop it.
#pragma once

#include "base/types.h"
#include "game/core/position.h"
#include "game/navigation/collision.h"

struct Thing;
struct TunnelRecord;

// Answers of the tunnel walk test.
constexpr s32 TUNNEL_FREE = 0;
constexpr s32 TUNNEL_DIGGABLE = 1;
constexpr s32 TUNNEL_UNDIGGABLE = 4;
// Map flags that make ground undiggable (gold seams and walls), and that the search for
// the subtile to dig stops at (earth and walls).
constexpr u8 TUNNEL_UNDIGGABLE_MASK = 0x21;
constexpr u8 TUNNEL_DIG_MASK = 0x28;
// Planner states (TunnelRecord::tunnel_state).
enum : u8 {
    TunS_HEADING = 1,         // walking at the target
    TunS_FOLLOWING = 2,       // following an undiggable outline
    TunS_TO_DIG_POINT = 3,    // going to a dig point, from TunS_HEADING
    TunS_TO_DIG_POINT_OUTLINE = 4, // going to a dig point, from TunS_FOLLOWING
    TunS_DIGGING = 5,         // digging, from TunS_TO_DIG_POINT
    TunS_DIGGING_OUTLINE = 6, // digging, from TunS_TO_DIG_POINT_OUTLINE
    TunS_STEPPING_PAST = 7,   // stepping past a dug slab back onto the outline
};
// Answers of the plan step.
constexpr s32 TUNNEL_WALK = 1;
constexpr s32 TUNNEL_DIG = 2;

// One turn of tunnelling toward the target at most at the speed: 1 arrived (within 32,
// chessboard distance; the speed set to 0), 0 under way (the creature turned, moved or
// started a dig blow).
s32 creature_tunnel_step(Thing* creature, const MapPosition* target, s32 speed);
// Starts a plan: heading for the target, counters cleared.
void tunnel_start(TunnelRecord* record, const MapPosition* target);
// One planner turn: TUNNEL_WALK (walk to the record's waypoint) or TUNNEL_DIG (dig the
// slab of the record's dig subtile now).
s32 tunnel_plan_step(Thing* creature, const MapPosition* target, u8 pass_players);
// The tunnel walk test from where the thing stands to the position under the undiggable
// mask and owner set: TUNNEL_FREE, TUNNEL_DIGGABLE or TUNNEL_UNDIGGABLE. The thing's
// position is restored.
s32 thing_tunnel_blocked(Thing* thing, const MovePosition* pos, u8 mask, u8 owner_set);
// The first subtile (x + 256 y) on the way from `from` to `to` that blocks under the mask,
// or 0 when none.
u16 tunnel_first_dig_subtile(const Thing* thing, const MapPosition* from, const MapPosition* to, u8 mask,
                             u8 owner_set);
// The waypoint from which the creature digs the slab of the subtile: beside the slab's
// centre on the nearest side that is not solid, its edge just outside the slab. False and
// `out` untouched when every side is solid.
bool tunnel_dig_point(const Thing* creature, u16 dig_subtile, MapPosition* out);
