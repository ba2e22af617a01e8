// Least form until the event module lands: deleting clears the record; clearing
// clears every dungeon's event buttons and the event table.
#include "game/fabric/event.h"

#include <cstring>

#include "game/core/structs.h"

void event_delete(s32 /*player*/, s32 event_number) {
    if (event_number <= 0 || event_number >= EVENTS_COUNT) return;
    std::memset(&game.events[event_number], 0, sizeof(Event));
}

void events_clear() {
    for (Dungeon& dungeon : game.dungeons) std::memset(dungeon.event_buttons, 0, sizeof dungeon.event_buttons);
    std::memset(game.events, 0, sizeof(game.events));
}

void events_delete_of_player(s32 /*player*/) {}
void events_delete_of_thing(const Thing* /*thing*/) {}
Event* event_create(s32 /*x*/, s32 /*y*/, s32 /*kind*/, s32 /*owner*/, s32 /*target*/) {
    return nullptr;
}
s32 event_create_or_refresh_near(s32 /*x*/, s32 /*y*/, s32 /*kind*/, s32 /*owner*/, s32 /*target*/) {
    return 0;
}
void events_update_lifetime() {}
void events_update_positions() {}
void zoom_to_event(Player* /*player*/, s32 /*event_number*/) {}
