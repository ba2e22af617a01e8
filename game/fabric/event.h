// Dungeon events: the news a player gets of its dungeon (a battle, the heart attacked, a
// new creature, pay day), each with a place to zoom to, sometimes a thing it follows, a
// lifetime, and a button among the dungeon's event buttons.
//
// The table holds 100 records; record 0 is never used, so 99 events can exist. Kinds
// 0..26 have a fixed lifetime and a minimum repeat interval, counted from the later of
// the kind's last creation and last deletion for that player. No event is made for the
// neutral player (or a number at or above it), for a kind out of range ("Illegal Event
// number created"), within the repeat interval, or when the table is full: the creators
// then give null or 0 and change nothing.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr int EVENTS_COUNT = 100;
constexpr int EVENT_KIND_COUNT = 27;
// An event refreshed "near" another lies less than this from it (map units).
constexpr s32 EVENT_NEAR_DISTANCE = 1280;

// Event kinds, by the names of the rules that raise them (11 and 14 are raised by none).
enum EventKind : u8 {
    EvK_NONE = 0,
    EvK_HEART_ATTACKED = 1,
    EvK_BATTLE = 2,
    EvK_OBJECTIVE = 3,
    EvK_DUNGEON_BREACHED = 4,
    EvK_NEW_ROOM_AVAILABLE = 5,
    EvK_CREATURE_JOINED = 6,
    EvK_NEW_SPELL_AVAILABLE = 7,
    EvK_NEW_TRAP_MADE = 8,
    EvK_NEW_DOOR_MADE = 9,
    EvK_CREATURE_SCAVENGED = 10,
    EvK_UNNAMED_11 = 11,
    EvK_PAY_DAY = 12,
    EvK_AREA_DISCOVERED = 13,
    EvK_UNNAMED_14 = 14,
    EvK_ROOM_TAKEN = 15,
    EvK_CREATURE_ANGRY = 16,
    EvK_LAIR_SPACE_NEEDED = 17,
    EvK_ALARM_TRAP = 18,
    EvK_ROOM_UNDER_ATTACK = 19,
    EvK_TREASURY_NEEDED = 20,
    EvK_INFORMATION = 21,
    EvK_ROOM_LOST = 22,
    EvK_CREATURES_HUNGRY = 23,
    EvK_TRAP_CRATE_FOUND = 24,
    EvK_DOOR_CRATE_FOUND = 25,
    EvK_SPELL_BOOK_FOUND = 26,
};

// Event::event_flags.
enum : u8 {
    EvF_IN_USE = 0x01,
};

VORLAK_PACKED_BEGIN

// An event (21 bytes).
struct Event {
    u8 event_flags; // 0: EvF_*
    u8 index;       // 1: its own record number
    s32 x;          // 2: map units to zoom to (0, 0: no place)
    s32 y;          // 6
    u8 owner;       // 10: the player it is for
    u8 kind;        // 11: EventKind
    s32 target;     // 12: the thing it follows, or the kind's value (room kind, wages due)
    s32 lifetime;   // 16: turns left; -1 never expires
    u8 is_new;      // 20: 1 when filled; the interface clears it once the button was shown
};

VORLAK_PACKED_END

static_assert(sizeof(Event) == 21);
static_assert(offsetof(Event, x) == 2);
static_assert(offsetof(Event, owner) == 10);
static_assert(offsetof(Event, kind) == 11);
static_assert(offsetof(Event, target) == 12);
static_assert(offsetof(Event, lifetime) == 16);
static_assert(offsetof(Event, is_new) == 20);

// One row per event kind.
struct EventKindInfo {
    u16 name_text;    // text number of the button's name
    u16 message_text; // text number of its message
    s32 lifetime;     // turns; -1 never expires
    s32 repeat;       // turns before another event of the kind; 0 none
    u32 sprite;       // the button's sprite
};
extern const EventKindInfo event_kind_info[EVENT_KIND_COUNT];

struct Player;
struct Thing;

// 1 for the kinds whose events follow a thing (their target is its number).
int event_kind_follows_thing(s32 kind);
// A new event of the kind for the owner at (x, y), in the first free record and on a
// button of the owner's dungeon (dropping the button closest to expiring when all are
// taken), or null.
Event* event_create(s32 x, s32 y, s32 kind, s32 owner, s32 target);
// The owner's first event of the kind (in record order) lying less than 1280 from
// (x, y) filled again with the new place, target and a full lifetime: minus its number.
// Otherwise a new event: its number, or 0 when none was made.
s32 event_create_or_refresh_near(s32 x, s32 y, s32 kind, s32 owner, s32 target);
// The same with the owner's last event of the kind in record order, wherever it lies.
s32 event_create_or_refresh(s32 x, s32 y, s32 kind, s32 owner, s32 target);
// Deletes the player's event: its button is emptied (its message closed when shown) and
// the kind's repeat interval runs from now. Nothing for a number out of range, a free
// record or another player's event.
void event_delete(s32 player, s32 event_number);
void events_delete_of_player(s32 player);
// Every event (kinds other than 3) that follows the thing.
void events_delete_of_thing(const Thing* thing);
// The player's first event of the kind, or null.
Event* event_find_of_kind(s32 kind, s32 player);
// The thing an event follows, or null (a free record, a kind that follows none, target 0).
Thing* event_get_thing(s32 event_number);
// The player's zoom target takes the event's place and the zoom instance starts; nothing
// for a number out of range or a free record.
void zoom_to_event(Player* player, s32 event_number);
// Per turn: lifetimes count down and the expired events go (an open message keeps its
// event until it is closed).
void events_update_lifetime();
// Per turn: events that follow a thing take its place, (0, 0) while it is in a hand, off
// the map or owned by another player; then each player's buttons settle one step.
void events_update_positions();
// At level start: every event record and every dungeon's buttons cleared; each dungeon
// knows its own player number.
void events_clear();
