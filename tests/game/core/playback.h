// One turn of a recorded game's playback, as the game plays it back: the turn's packets read
// from the packet file (their check values compared), then the turn.
#pragma once

#include "game/core/replay.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"

#include <string>

namespace playback {

// "" when the reading reported nothing, else its last report.
inline std::string turn() {
    const u32 reports = report_error_count();
    packetfile_read_turn(game.packet_file_turn);
    const std::string report = report_error_count() == reports ? "" : report_error_last();
    ++game.packet_file_turn;
    game_turn_update();
    return report;
}

} // namespace playback
