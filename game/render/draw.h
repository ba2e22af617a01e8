// The frame of the game by view kind (things near a map position: nearby.h; the panel's
// overlays, the chat messages and the room status box: overlays.h).
#pragma once

#include "base/types.h"
#include "game/render/nearby.h"
#include "game/render/overlays.h"

struct Thing;

// ---- Frame composition ----------------------------------------------------------------------

// Set while the parchment map's picture lies in its buffer (the start-up's map_picture_loaded);
// every other view kind clears it, and a mode change loads the new mode's picture while it is set.
extern s32 parchment_picture_loaded;
// A power's price to show at the pointer this frame (0 none).
extern s32 power_cost_shown;
// The hidden greeting: the input counts the keys of its sequence here (1..6) and sets 7
// when it is complete; from 7 on each drawn frame counts up and shows the greeting, which
// ends after 1000.
extern s32 greeting_counter;

// Composes the local player's whole screen for its view kind on the work screen, with the
// texts, the pause box and the Armageddon countdown over it. Nothing in game mode 1.
void frame_compose();
// The screens of view kinds 1, 2 and 5.
void draw_possession_view();
void draw_dungeon_view();
void draw_alternative_view();
// The possession view through the current eye lens (the thing is not used).
void view_draw_with_lens(Thing* thing);
// The title of the parchment map for a level: its own text for levels 1 to 20, the bonus
// level's text, the level-name file's name for levels 50 to 79; nullptr for none.
const char* level_title_text(s32 level);
// The Armageddon countdown shown for the game turn: negative before Armageddon begins, 0
// while it runs, then the turns left in its last phase.
s32 armageddon_countdown(u32 game_turn);
