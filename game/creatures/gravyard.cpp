/*
 * Keeps a room's count of used places in step with a mark on each body, and turns bodies that have
 * rotted into new creatures. A body is entered once and later given back once; giving it back
 * raises the owner's count, which calls for a new creature when it passes the configured number.
 */
#include "game/creatures/gravyard.h"

#include "game/core/create.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/effect.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

namespace {

constexpr const char* GRAVEYARD_MODULE = "creature";
constexpr s32 GRAVEYARD_RISING_EFFECT = 3;
constexpr s32 GRAVEYARD_RISING_ANNOUNCEMENT = 58;

} // namespace

void graveyard_add_body(Thing* body, Room* room) {
    if (room->used_capacity >= room->total_capacity) {
        report_error(GRAVEYARD_MODULE, __LINE__, "Graveyard has no space for another corpse");
        return;
    }
    // Without this test a body laid down twice would hold two places and give back one.
    if (body->body_in_graveyard) {
        report_error(GRAVEYARD_MODULE, __LINE__, "Creature already decomposing in graveyard");
        return;
    }
    room->used_capacity++;
    body->body_in_graveyard = 1;
    body->health = game.body_decay_turns;
}

void graveyard_body_rotted(Thing* body) {
    Room* room = get_room_thing_is_in(body);
    if (room == nullptr || room->kind != RoK_GRAVEYARD) return;
    if (room->used_capacity == 0) {
        report_error(GRAVEYARD_MODULE, __LINE__, "Graveyard had no capacity to remove body from");
        return;
    }
    // A body that merely lies in the room holds no place, so freeing one for it would make the
    // count too low.
    if (!body->body_in_graveyard) {
        report_error(GRAVEYARD_MODULE, __LINE__, "Thing was not in graveyard to be removed");
        return;
    }
    room->used_capacity--;
    body->body_in_graveyard = 0;
    if (room->owner < 0 || room->owner >= DUNGEONS_COUNT) return;
    Dungeon* dungeon = dungeon_get(u32(room->owner));
    // The count stops at its largest value rather than wrap (a table's count of 255 then
    // raises no vampire, as no count can pass it).
    if (dungeon->rot_count < 255) dungeon->rot_count = u8(dungeon->rot_count + 1);
    dungeon->bodies_rotted++;
    // With a setting of 10 the eleventh body raises a creature and leaves a count of 1, so ten
    // more bring the next.
    if (dungeon->rot_count > game.bodies_per_vampire) {
        dungeon->rot_count = u8(dungeon->rot_count - game.bodies_per_vampire);
        graveyard_raise_vampire(room);
    }
}

// The creature is made at the map origin because the search for a point needs it, then moved. The
// owner must have a dungeon, which graveyard_body_rotted checks. A failed raise does not give the
// spent bodies back to the count.
int graveyard_raise_vampire(Room* room) {
    const MapPosition origin{0, 0, 0};
    Thing* creature = thing_new_creature(&origin, GRAVEYARD_RISEN_KIND, room->owner);
    if (thing_is_invalid(creature)) {
        report_error(GRAVEYARD_MODULE, __LINE__, "COULD NOT CREATE CREATURE");
        return 0;
    }
    MapPosition pos{};
    if (!find_random_point_in_room(creature, room, &pos)) {
        report_error(GRAVEYARD_MODULE, __LINE__, "COULD NOT FIND VALID POSITION IN ROOM");
        thing_delete(creature, 0);
        return 0;
    }
    thing_set_position(creature, &pos);
    dungeon_get(u32(room->owner))->vampires_raised++;
    create_effect(&pos, GRAVEYARD_RISING_EFFECT, creature->owner);
    if (room->owner == my_player_number) announce_play(GRAVEYARD_RISING_ANNOUNCEMENT, 0, 1);
    return 1;
}
