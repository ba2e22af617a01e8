// Manufacture in the workshop. Creatures working in a WORKSHOP room (states 44 and 45)
// make manufacture points for their owner while they walk between the work stations and
// hammer at them; every turn each player's points go to the one trap or door kind chosen
// for it (the fewest made of those its workshops' size allows), and once they reach the
// item's work a crate of the kind is put in a workshop and counts as made, ready to be
// placed. With no workshop space left the points wait. The made items are counted here as
// crates come and go.
#pragma once

#include "base/types.h"

struct Room;
struct Thing;

// Once a turn per player: 1, or 0 after a failure (the points stay).
int process_player_manufacturing(s32 player);
// The work of the trap (class 8) or door (class 9) kind; 0 with "INVALID TYPE" for
// another class.
s32 get_manufacture_cost(s32 item_class, s32 kind);
// Raises the points to at least the chosen item's work.
void complete_current_manufacture(s32 player);
// One more made item of the kind: 1, or 0 ("ILLEGAL ITEM CLASS") for a class other than 8
// or 9.
int workshop_add_item(s32 player, s32 item_class, s32 kind);
// One made item of the kind used up (a door placed also counts as placed): 1, or 0 when
// none was made.
int workshop_remove_item(s32 player, s32 item_class, s32 kind);
// The player's first crate of the model that is neither in a hand nor off the map leaves
// its workshop and the map: 1, or 0 when there is none.
int workshop_remove_crate(s32 player, s32 crate_model);
// A stored item joins the room: 1 when the room had space, else 0.
int room_add_stored_item(Room* room);
// A stored item leaves the room: 1, or 0 ("INVALID WORKSHOP CONTENT") when it held none.
int room_remove_stored_item(Room* room);

// States 44 and 45 (rows of the creature state table).
s16 process_starting_manufacture(Thing* creature);
s16 process_manufacturing(Thing* creature);
