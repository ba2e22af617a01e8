// Dungeon events: the event record and the event services the game core calls.
#pragma once

#include "base/types.h"

constexpr int EVENTS_COUNT = 100;

VORLAK_PACKED_BEGIN

// An event (21 bytes); its fields are the event code's own.
struct Event {
    u8 bytes[21];
};

VORLAK_PACKED_END

static_assert(sizeof(Event) == 21);

struct Player;

void event_delete(s32 player, s32 event_number);
void zoom_to_event(Player* player, s32 event_number);
void events_clear();
void events_delete_of_player(s32 player);
void events_update_lifetime();
void events_update_positions();
