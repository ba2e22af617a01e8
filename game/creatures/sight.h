// Creature sight and appearance: what a keeper's creature reveals of the map as it walks
// (and the wild creatures it wins over on the way), the graphic and tint a creature shows
// each turn, its sprite size and the small queries of its walk animation.
#pragma once

#include "base/types.h"

struct Thing;

// A creature's sight radius in slabs: 7 for every creature, the one its owner possesses
// too (the view-distance setting is this machine's own, and no rule reads a local setting).
s32 creature_sight_radius(const Thing* creature);
// The creature looks around from the slab of the subtile: the slab and what its rays reach
// within the sight radius are revealed to its owner, and the wild creatures it sees there
// become the owner's. Does nothing for a creature of the hero or neutral player.
void creature_explore_from_slab(Thing* creature, s32 stl_x, s32 stl_y);
// The rays of one look of the player from the slab at the sight radius, without the eye's
// own slab and the wild creatures: as a look casts them (the rays sharing their first steps
// walk those once), or with one_by_one each ray from the eye on its own. The two uncover the
// same slabs in the same order; the second is there to check the first. Nothing for a
// player without revealed bits or a slab off the map.
void sight_look_rays(s32 player, s32 slb_x, s32 slb_y, bool one_by_one);
// Reveals the slab's nine subtiles to the player and refreshes the panel map there: 1, or 0
// with nothing changed when the player has no revealed bits (hero, neutral) or the slab's
// first subtile was already revealed to it.
int reveal_slab_to_player(s32 player, s32 slb_x, s32 slb_y);
// Sets the revealed bits of the slab's nine subtiles to exactly the mask (bit n player n).
void set_slab_revealed_mask(u8 mask, s32 slb_x, s32 slb_y);

// Once a turn after the creature moved: its draw flags, its graphic by what it does, and
// its tint.
void update_creature_graphics(Thing* creature);
// The creature shows its kind's walking graphic (slot 1) in the active graphics set.
int creature_shows_walk_graphic(const Thing* creature);
// 1 at frame 1 and 2 at frame 4 of the walking graphic when the frame changed this turn,
// else 0: the footstep frames of sounds and prints.
int creature_footstep_frame(Thing* creature);
// The head bob's sign of the possession view: +1 for animation positions 256..639 and
// 1024..1407, else -1; flipped for a negative graphic number.
int creature_view_bob_sign(Thing* creature);
// 300 for a chicken, else 300 + level x 300 / 20.
void creature_set_sprite_size(Thing* creature);
