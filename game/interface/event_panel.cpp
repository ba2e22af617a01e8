// Least form until the event message panel lands: the buttons settle in the dungeon record
// (every machine keeps them alike) and the open event is cleared; nothing is drawn or heard.
#include "game/interface/event_panel.h"

#include "game/core/structs.h"

void dungeon_open_event_close(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    game.dungeons[player].open_event = 0;
}

void event_buttons_settle_step(Dungeon* dungeon) {
    for (int slot = 0; slot + 1 < EVENT_BUTTONS_COUNT; ++slot) {
        if (dungeon->event_buttons[slot] != 0 || dungeon->event_buttons[slot + 1] == 0) continue;
        dungeon->event_buttons[slot] = dungeon->event_buttons[slot + 1];
        dungeon->event_buttons[slot + 1] = 0;
    }
}
