// Spells on creatures.
#pragma once

#include "base/types.h"

struct Thing;

void spell_apply_to_thing(Thing* creature, s32 spell_kind, s32 level);
void spell_visuals_update(Thing* creature);
void spell_heal_visual_update(Thing* creature);
void spells_update_creature(Thing* creature);
