// The input that takes the game program from its start through the front end to level 1, for
// every test that runs the whole program (the whole-program tests, the installer's test).
#pragma once

#include <cstdint>
#include <string>

namespace whole_test {

// The input that takes the game from its start to level 1: Space past the opening screen,
// then a click on the main menu's New Game button (centred, y 104..150 of the 640 x 480 front
// end), which opens the campaign map on level 1; a click on level 1's flag (its box 304..327 x
// 208..239 on the screen while the map is centred on level 1) zooms into it and starts it.
inline std::string start_to_level_1_script() {
    return "0 key space down\n100 key space up\n"
           "3000 move -16000 -16000\n3000 move 320 127\n3260 button left click\n"
           "5383 move -16000 -16000\n5383 move 316 224\n5483 button left click\n";
}
// On the virtual clock (see run_program) level 1 starts this much later through the front end
// than it did when the program started it at once: 381 retraces of 1/60 s. The clicks' times
// (3260 ms, in the main menu's frame 196; 5483 ms on the campaign map) are chosen so that this
// comes out whole twice over: 6350 ms is 127 turns of 50 ms (a script's level events keep their
// place in the turns when they are moved by it), and the frames that the runs keeping every
// 25th one show fall on the level's turns as before (measured: the map's click a frame later
// moves them a turn earlier).
constexpr std::uint32_t FRONTEND_TO_LEVEL_1_MS = 6350;

// The date the runs see unless a test fixes one: no full moon and no date greeting, so that
// the front end opens on its main menu.
constexpr const char* kWholeTestDate = "VORLAK_DATE='2026-12-17 12:00:00'";

} // namespace whole_test
