// Manufacture in the workshop.
#pragma once

#include "base/types.h"

void process_player_manufacturing(s32 player);
void workshop_remove_crate(s32 player, s32 object_model);
int workshop_remove_item(s32 player, s32 item_class, s32 kind);
