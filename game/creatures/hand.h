// The hand and possession: which things a keeper may pick up, the things its hand holds
// (at most eight, the one taken last first), the slap, and the begin and end of direct
// control of a creature (possession) and of the passenger view.
//
// A thing in the hand is held (TF_IN_HAND) and hidden in the dungeon view (draw flag 0x01),
// out of its subtile's list; a creature held is in state 38. A possessed creature is
// directly controlled (TF_CONTROLLED), hidden, and in state 122 until the player leaves it.
//
// A drop puts the first thing of the hand back at a subtile of the player's: loose gold
// pays the creature under the hand or falls as coins, a chicken is eaten by the creature
// under the hand, anything else falls from just under the ceiling; a dropped creature lands
// in state 91 and takes up the job of the room it lands in.
#pragma once

#include "base/types.h"

struct Dungeon;
struct MapPosition;
struct Player;
struct Thing;

constexpr int HAND_THINGS_MAX = 8;

// ---- Pick-up tests ----------------------------------------------------------------------

// What the hand may take. An object when the object rules allow it. A creature when the
// armageddon has not struck yet, it is not unconscious, held or kept off the map, its
// health is above 0, it carries nothing, its state (continue state while walking) is none
// of 88, 92, 95, and: in states 40 to 43 (prisoner, torture victim) when the room holding
// it is the player's, else when it is the player's own.
int can_pick_up_thing(s32 player, Thing* thing);
// The creature panel's simpler test: a creature of the player past the armageddon,
// unconscious, held, off-map, health and 88/92/95 tests; objects as can_pick_up_thing.
int can_pick_up_own_creature(Thing* thing, s32 player);
// The pointer's test: a creature of the player, not held, not off the map, not in state 67
// or 88, 92, 95 (continue state while walking), and in states 40 to 43 only when held in a
// room of the player; or a chicken.
int thing_is_pickable_by_player(Thing* thing, s32 player);
// A creature of the player, not held, not off the map and not in states 67, 88, 92, 95.
int creature_is_queryable_by_player(Thing* thing, s32 player);

// The slap's test: a creature of the player (not in states 88, 92, 95; in states 40 to 43
// only when its work room is the player's), a creature of another owner held in states 40
// to 43 in a room of the player, the player's own chicken, or a boulder shot (kinds 15 and
// 20) of the player, or a trap the trap rules let the player slap.
int thing_can_be_slapped(Thing* thing, s32 player);

// ---- The hand's searches -------------------------------------------------------------

// The nearest thing (least sum of the x and y distances in map units, the first found on a
// tie) on the nine subtiles around the map position that are revealed to the player, the
// centre first, then north, east, south, west and the four corners. The hand takes one it
// may pick up or slap; the slap only one it may slap. Null when none.
Thing* find_nearest_thing_for_hand(s32 player, const MapPosition* pos);
Thing* find_nearest_slappable_thing(s32 player, const MapPosition* pos);

// ---- The things in the hand ----------------------------------------------------------

// Starts the hand's grab of the thing (player instance 1, the thing its target), making the
// hand object first when the player has none: 0 when eight are held already, else 1.
int hand_start_pick_up(Thing* thing, s32 player);

// Puts the thing at the front of the player's hand: 0 when the hand holds eight already.
int hand_add_thing(Thing* thing, s32 player);
// Takes the thing into the hand from the map: checked, in state 38 for a creature, at the
// front of the hand, off its subtile and hidden. 0 with "INVALID THING FOR HAND" for a thing
// held, off the map, or that fails can_pick_up_thing (a creature too: the number comes from
// a packet); 0 when the creature refuses state 38 or the hand is full, nothing changed.
int put_thing_into_hand(Thing* thing, s32 player);
// Out of its subtile's list, held and hidden; thing_put_on_map is the reverse.
void thing_take_off_map(Thing* thing);
void thing_put_on_map(Thing* thing);
// Out of its subtile's list and kept off the map by its state (motion flag 0x02), not
// held; thing_unhide is the reverse.
void thing_hide_off_map(Thing* thing);
void thing_unhide(Thing* thing);

// A thing in the hand may be dropped at the subtile: it is revealed to the player and the
// player's (an IMP also on the neutral path), and the thing would stand there clear of walls.
int creature_can_be_dropped_at(Thing* thing, s32 player, s32 x, s32 y);
// Drops the first thing of the hand at subtile (x, y), onto or into the thing under the hand
// (gold pays a creature other than an IMP, a chicken feeds it); refresh_graphic chooses the
// hand's holding graphic for the next thing. 0 with the hand empty or the place refused.
int drop_thing_from_hand(s32 player, s32 x, s32 y, s32 refresh_graphic);
// Gold dropped on a creature: a creature collecting its pay has one payday less owed and
// starts afresh, any other counts a payday paid in advance; its anger is cleared after the
// kind's pay change, and it celebrates when it may. Coins fall at it. The gold object is the
// caller's to delete.
void pay_creature_with_gold(s32 player, Thing* gold, Thing* creature);
// Eight coins of the player fall from under the ceiling at the position, the first holding
// the amount, the rest around it holding nothing; the hand shows its empty graphic 16 turns.
void drop_gold_coins(const MapPosition* pos, s32 amount, s32 player);
// State 91 (dropped_from_hand): the landing and what the creature takes up where it lands.
// 1 while it falls, 2 once it has landed.
s16 process_dropped_from_hand(Thing* creature);

// A carrier takes the thing along (the two carried_thing fields point at each other and the
// carried thing is dragged): 0 with "Thing is already dragged by something" or "Thing is
// already dragging something". creature_put_down undoes it: 0 with "Thing is not dragged by
// something" or "Thing is not dragging something".
int creature_carry(Thing* carried, Thing* carrier);
int creature_put_down(Thing* carried, Thing* carrier);
// A dead body that no player directly controls.
int dead_body_is_free(Thing* thing);
// Tendency 1 toggles imprisoning defeated enemies, 2 fleeing from danger.
void toggle_creature_tendency(Dungeon* dungeon, s32 tendency);

// ---- The slap ----------------------------------------------------------------------------

// The player's slap on a creature: anger, damage by the kind's divisor, doubled speed for
// the game's slap duration, and the 18-turn pause of state 66 (the states it had before
// the first slap are kept for its return).
void slap_creature(Player* player, Thing* creature);
// State 66 (slapped): the pause counts down, then the creature resumes the states saved by
// the slap (1 then).
s16 process_slapped(Thing* creature);

// ---- Possession ----------------------------------------------------------------------------

// Begins direct control of one of the player's creatures (state 122, view mode 2), or the
// passenger view of one of its chickens or dead bodies: 1, or 0 when the thing is not the
// player's or of another class.
int possess_thing(Player* player, Thing* thing);
// Begins the passenger view (view mode 3) of the player's creature, dead body or chicken;
// another player's thing is refused with "Cannot control creature as passenger (owned by a
// different player)". 1 when begun.
int ride_as_passenger(Player* player, Thing* thing);
// A creature of the kind made for the player at the position, out of its dungeon's counts,
// and possessed at once; null when it could not be made.
Thing* create_controlled_creature(Player* player, s32 kind, const MapPosition* pos);
// Ends the player's direct control of the thing (its controlled thing) and puts the
// dungeon view back behind it; a thing that is not the controlled one resets the view only.
void end_possession(Player* player, Thing* thing);
// The same for the passenger view: the thing keeps its state, speed and light.
void end_passenger_view(Player* player, Thing* thing);
// A creature becomes the player's thing for the information panel: 1; another class is
// refused with "Cannot select thing for information".
int select_thing_for_information(Player* player, Thing* thing);
// Switches the local player's eye lens off when the thing is the local player's.
void clear_eye_lens_for_owner(Thing* thing);
// A creature that dies without a body: its owner's possession ends, the owner's instance
// target is cleared, the local view gets its lens, zoom and panels back and the hand's light
// comes on again.
void end_possession_at_death(Thing* creature);
// The creature's owner acts as it: in the possession view with no instance running (or
// settling into it, instance 13) and the creature its controlled thing, or zooming into it
// (instances 5 and 8 aimed at it). Never for the neutral player.
bool creature_is_possessed_by_owner(const Thing* creature);
