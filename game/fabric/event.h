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
struct Thing;

void event_delete(s32 player, s32 event_number);
void zoom_to_event(Player* player, s32 event_number);
void events_clear();
void events_delete_of_player(s32 player);
// Every event (kinds other than 3) that follows the thing.
void events_delete_of_thing(const Thing* thing);
// A new event of the kind for the owner at (x, y), or null (none for the neutral player, none
// within the kind's repeat interval, none when the table is full).
Event* event_create(s32 x, s32 y, s32 kind, s32 owner, s32 target);
// An event of the owner and kind near (x, y) refreshed, else a new one: minus the
// refreshed event's number, the new one's, or 0.
s32 event_create_or_refresh_near(s32 x, s32 y, s32 kind, s32 owner, s32 target);
void events_update_lifetime();
void events_update_positions();
