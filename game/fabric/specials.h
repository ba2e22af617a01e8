// Special boxes.
#pragma once

#include "base/types.h"

struct Thing;
struct Player;

void special_box_activate(Thing* box, Player* player);
void special_resurrect_creature(Thing* box, s32 choice_a, s32 choice_b, s32 choice_c);
void special_transfer_creature(Thing* box, Thing* creature, s32 player);
