// Rooms: the per-turn update: gardens breed chickens, every room joins the turn's
// checksum, the sparkle runs along each room's outline, and each dungeon's rooms are
// counted again.
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/navigation/collision.h"

using namespace room_detail;

namespace {

constexpr s32 CHICKEN_MODEL = 9;

// The map test has to come first: the outline walk asks about neighbours that may lie past the
// map's edge, and an entry is read only for slabs on it.
bool slab_in_room(const Room* room, s32 sx, s32 sy) {
    return slab_is_on_map(sx, sy) && slab_map_entry(sx, sy)->room == room->index;
}

} // namespace

// Returns 1 when a chicken was made, at most one a call, and 0 otherwise. The capacity test also
// keeps a zero capacity out of the division below. A larger capacity tries more often: with an
// interval of 1000, capacity 10 tries every 101st turn and capacity 50 every 21st.
int room_create_chicken(Room* room) {
    if (room->used_capacity >= room->total_capacity) return 0;
    if (game.GameTurn % (game.chicken_interval / room->total_capacity + 1u) != 0) return 0;
    const s32 n = room->slab_count;
    if (n == 0) return 0;
    // One pass over the room at most: a garden where no subtile qualifies makes nothing
    // this turn.
    s32 slab = nth_slab(room, static_cast<s32>(game_random(static_cast<u32>(n))));
    for (s32 k = 0; k < n && slab != 0; ++k, slab = next_slab_wrapping(room, slab)) {
        // A random start with wrap-around tries each of the slab's nine subtiles once: start 7
        // gives 7, 8, 0 and on to 6. Index 7 is column 1, row 2.
        const s32 start = static_cast<s32>(game_random(9));
        const s32 sx = slab % MAP_SLABS, sy = slab / MAP_SLABS;
        for (s32 i = 0; i < 9; ++i) {
            const s32 index = (start + i) % 9;
            const s32 x = 3 * sx + index % 3, y = 3 * sy + index / 3;
            if (mapwho_find_thing(TCls_Object, CHICKEN_MODEL, x, y) ||
                mapwho_find_thing(TCls_Object, 4, x, y) || column_height_at(x, y) != 0)
                continue;
            MapPosition pos = subtile_centre(x, y);
            Thing* chicken = thing_new_object(&pos, CHICKEN_MODEL, room->owner, -1);
            if (thing_is_invalid(chicken)) {
                report_error(ROOM_MODULE, __LINE__, "Cannot Create Food!");
                return 0;
            }
            chicken->position.z = static_cast<u16>(get_thing_floor_height_at(chicken, &chicken->position));
            if (thing_in_wall_at(chicken, &chicken->position))
                report_error(ROOM_MODULE, __LINE__, "Created chicken in a wall");
            room->used_capacity++;
            // A zero animation speed would divide by zero, so it counts as 256. Eight frames at
            // speed 128 give a life of 8 * 256 / 128 - 1 = 15.
            const s32 speed = chicken->animation_speed != 0 ? chicken->animation_speed : 256;
            chicken->chicken_life = static_cast<s16>(chicken->frame_count * 256 / speed - 1);
            return 1;
        }
    }
    return 0;
}

void room_outline_step(Room* room) {
    static constexpr s16 offsets[4][3][2] = {
        {{-256, 256}, {-256, 0}, {-256, -256}},
        {{-256, -256}, {0, -256}, {256, -256}},
        {{256, -256}, {256, 0}, {256, 256}},
        {{256, 256}, {0, 256}, {-256, 256}},
    };
    static constexpr s8 outward[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    static constexpr s32 models[5] = {55, 56, 57, 58, 0};
    // The mask and the remainder keep both indexes inside the tables. Each side has three sprites,
    // placed 256 units off the centre of a 768-unit slab.
    const s32 d = room->outline_side & 3, t = room->outline_step % 3;
    const s32 sx = room->outline_slab % MAP_SLABS, sy = room->outline_slab / MAP_SLABS;
    MapPosition pos{static_cast<u16>(sx * 768 + 384 + offsets[d][t][0]),
                    static_cast<u16>(sy * 768 + 384 + offsets[d][t][1]), 0};
    s32 model = 0;
    if (owner_is_neutral(room->owner))
        model = models[game.GameTurn % 4];
    else if (room->owner >= 0 && room->owner < 5)
        model = models[room->owner];
    if (model != 0) {
        pos.z = static_cast<u16>(get_floor_height_at(&pos) + 10);
        // Only the part of the size above 80 scales with efficiency: size 180 at efficiency 128
        // becomes 100 * 128 / 256 + 80 = 130.
        if (Thing* element = thing_new_effect_element(&pos, model, room->owner))
            element->sprite_size =
                static_cast<u16>((element->sprite_size - 80) * room->efficiency / 256 + 80);
    }
    // The walk moves on after a side's third sprite. With no room slab ahead it turns to the next
    // side of the same slab; with one diagonally outward it steps there and turns back a side;
    // otherwise it goes straight on.
    if (t == 2) {
        const s32 fx = sx + map_sides[d][0], fy = sy + map_sides[d][1];
        if (!slab_in_room(room, fx, fy)) {
            room->outline_side = static_cast<u8>((d + 1) % 4);
        } else if (slab_in_room(room, fx + outward[d][0], fy + outward[d][1])) {
            room->outline_slab = static_cast<u16>(fx + outward[d][0] + MAP_SLABS * (fy + outward[d][1]));
            room->outline_side = static_cast<u8>((d + 3) % 4);
        } else {
            room->outline_slab = static_cast<u16>(fx + MAP_SLABS * fy);
        }
    }
    room->outline_step = static_cast<u8>((t + 1) % 3);
}

void rooms_update() {
    for (int i = 1; i < ROOMS_COUNT; ++i) {
        Room* room = &game.rooms[i];
        if (!(room->room_flags & RoF_IN_USE)) continue;
        if (room->kind == RoK_GARDEN) room_create_chicken(room);
        Packet* packet = local_packet();
        // The sum wraps in a byte: centres 130 and 130 with 9 slabs make 269, which adds 13.
        packet->checksum =
            static_cast<u8>(packet->checksum + ((room->centre_x + room->centre_y + room->slab_count) & 0xFF));
        if ((game.operation_flags & GOF_DATA_INIT) && room->kind != RoK_DUNGEON_HEART)
            room_outline_step(room);
    }
    for (u32 p = 0; p < DUNGEONS_COUNT; ++p) {
        Dungeon* d = dungeon_get(p);
        s32 count = 0;
        for (s32 kind = 2; kind < ROOM_KINDS_COUNT; ++kind) {
            if (kind == RoK_DUNGEON_HEART) continue;
            // The guard caps the walk at ROOMS_COUNT steps, so a chain that loops back on itself
            // still ends.
            for (u16 n = d->room_kind_first[kind], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
                ++count;
                n = room_get(n)->next_of_kind;
            }
        }
        d->room_count = static_cast<u8>(count);
    }
}
