#include "game/core/replay.h"

#include "game/core/structs.h"
#include "library/dos/files.h"

void packet_file_close() {
    if (game.packet_file_open) ZtFileClose(game.packet_file_handle);
    game.packet_file_open = 0;
    game.packet_file_handle = 0;
}
