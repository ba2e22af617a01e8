// Doors: a door thing (class 9) stands on the centre subtile of a claimed slab between two
// solid sides. It opens for the creatures of its owner and of players allied both ways,
// closes again 10 turns after the last of them left, can be locked (then it opens for
// nobody, a keyhole object shows it and the route search treats it as a wall of its owner)
// and is destroyed when its health runs out or a supporting wall is gone. Its slab shows
// the opening through the animating slab kinds of its kind: frame door_opening / 256.
//
// The sides of a slab are looked at north, east, south, west (bits 8, 4, 2, 1); a side is
// solid when its slab is a wall or rock, gold, earth or gems. Walls east and west (patterns
// 5, 7, 13) give orientation 0, north and south (10, 11, 14) orientation 1; every other
// pattern, all four sides included, holds no door.
#pragma once

#include "base/types.h"
#include "game/core/dungeon.h" // DOOR_KINDS_COUNT (rows 1..4 used)
#include "game/core/position.h"

struct Thing;
struct MovePosition;

// Door kinds (the thing's model).
enum DoorKind : u8 {
    DoK_NONE = 0,
    DoK_WOOD = 1,
    DoK_BRACED = 2,
    DoK_STEEL = 3,
    DoK_MAGIC = 4,
};

// Door states (the thing's active_state).
enum : u8 {
    DOOR_OPEN = 1,
    DOOR_CLOSED = 2,
    DOOR_OPENING = 3,
    DOOR_CLOSING = 4,
};

constexpr s16 DOOR_FULLY_OPEN = 768; // door_opening of an open door
constexpr u8 DOOR_OPEN_DELAY = 10;   // turns an open door waits with nobody near
constexpr u8 DOOR_NO_ORIENTATION = 255;
constexpr u8 KEYHOLE_OBJECT_MODEL = 44;

// Per orientation (0 walls east and west, 1 north and south).
struct DoorKindOrientation {
    s16 slab_kind;     // the animating slab kind; its frame is door_opening / 256
    s16 health;        // replaced by the DOOR rows of the data tables file
    s16 always_zero;   // a zero the table keeps
    s16 opening_speed; // door_opening gained or lost per turn
};
struct DoorKindInfo {
    DoorKindOrientation orientation[2];
};
extern DoorKindInfo door_kind_info[DOOR_KINDS_COUNT];

// The door's class routine, once a turn: 0 when the door was destroyed, else 1.
s32 door_update(Thing* door);
// Removes the door with its keyholes, lets debris fall and leaves claimed floor of the
// slab's owner (also selling a door).
void door_destroy(Thing* door);
// Packet actions of the owner: a locked door closes at once and shows a keyhole.
void door_lock(Thing* door);
void door_unlock(Thing* door);
// 1 when the door is unlocked and the thing is a creature of its owner or of a player
// allied both ways with it (the neutral player on neither side).
int door_opens_for_creature(const Thing* door, const Thing* thing);
// 0 walls east and west, 1 walls north and south, 255 when a door cannot stand there: the
// slab must be claimed floor of the player between supporting sides.
u8 door_orientation_for_slab(s32 player, s32 stl_x, s32 stl_y);
// The orientation the sides of the slab support (255 none), whatever the slab itself is.
u8 door_orientation_of_sides(s32 slb_x, s32 slb_y);
// The first door thing on the centre subtile of the slab holding the subtile, or null.
Thing* find_door_at(s32 stl_x, s32 stl_y);
// A door found there (not null or the empty thing) that lets the owner's creatures walk
// through: its own, and unlocked.
bool door_lets_owner_through(const Thing* door, s32 owner);
int player_has_door_of_kind(s32 door_kind, s32 player);
// Puts packet action 86 for the player's next door of the kind into its packet.
void zoom_to_next_door_of_kind(s32 door_kind, s32 player);

// A door subtile in the leading column (axis bit 1) or row (axis bit 2) of the square the
// thing covers at the position: the route follower walks on into it (1) rather than slide.
int door_in_way_of_move(const Thing* thing, const MapPosition* pos, u8 axes);
// The same for the mover: the door subtile found (x + 256 y) goes into the creature's
// blocking_door_subtile, where the creature update finds the door to attack.
int creature_note_blocking_door(Thing* creature, const MovePosition* pos, u8 axes);
