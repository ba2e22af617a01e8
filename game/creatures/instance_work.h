// The worker blows and eating of creature instances: the routines of their table rows.
// Each receives the creature and the row's parameter block and runs on the action turn.
#pragma once

#include "base/types.h"

struct Thing;

// 1 when the blow took the slab out (dug, mined, or converted to path), else 0.
s32 instance_dig(Thing* creature, const s32* parameters);
s32 instance_claim_ground(Thing* creature, const s32* parameters);
s32 instance_convert_ground(Thing* creature, const s32* parameters);
s32 instance_tunnel(Thing* creature, const s32* parameters);
s32 instance_reinforce(Thing* creature, const s32* parameters);
s32 instance_eat(Thing* creature, const s32* parameters);
s32 instance_claim_or_strike(Thing* creature, const s32* parameters);
// The shot routine of the attack rows (parameter 0 the shot kind).
s32 instance_fire_shot(Thing* creature, const s32* parameters);

// Gold that a blow of the strength (or the last blow, on the slab's health) wins from a
// gold seam: health x the gold per gold block / the gold block's health.
s32 mined_gold_for_health(s32 health);
