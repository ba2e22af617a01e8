// Creature needs: each turn, before its state runs, a keeper's creature weighs its needs in
// a fixed order: hunger counts on; then critical rest (below 1/8 of full health), pay, food
// and the anger decision, the first that takes the creature over ending the chain; without
// one, ordinary rest (below its kind's heal requirement); then, always, training and the
// reaction to an enemy body. A need that cannot be met changes the matching anger kind.
#pragma once

#include "base/types.h"

struct Thing;
struct CreatureStats;

// The per-turn needs step (the first thing of the creature's state step). Nothing for
// heroes and the neutral player, workers (IMP), prisoners and torture victims.
void process_creature_needs(Thing* creature);
// Counts the turns since the creature last ate; 1 when it is starving this turn (it loses
// health on every starve_interval-th turn, staggered by thing number).
int creature_count_hunger(Thing* creature);
// The state a creature is judged by: its state, or its continue state while it walks.
s32 creature_effective_state(const Thing* creature);
// Not slapped, no CSF_NO_ANGER_RISE or CSF_CHICKEN, and state 18 allowed from its state.
int creature_can_go_to_eat(const Thing* creature);

// The needs, each 1 when it took the creature over this turn.
int creature_needs_critical_rest(Thing* creature, const CreatureStats& stats);
int creature_needs_pay(Thing* creature, const CreatureStats& stats);
int creature_needs_food(Thing* creature, const CreatureStats& stats);
int creature_needs_rest(Thing* creature, const CreatureStats& stats);
int creature_needs_training(Thing* creature, const CreatureStats& stats);
int creature_reacts_to_body(Thing* creature, const CreatureStats& stats);
