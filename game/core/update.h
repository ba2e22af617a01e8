// One game turn of the world.
#pragma once

// Advances the world by one game turn.
void game_turn_update();
