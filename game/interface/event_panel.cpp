// Least form until the event message panel lands: the open event is cleared; nothing is
// drawn or heard.
#include "game/interface/event_panel.h"

#include "game/core/structs.h"

void dungeon_open_event_close(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    game.dungeons[player].open_event = 0;
}
