// Objects: the per-model routines (banner, orbiters, lair totems, the sight eye, the lightning
// ring), the dropped state and the routine tables the game core's object update runs.
#include "game/fabric/object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/food.h"
#include "game/creatures/temple.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/visibility.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/render/engine.h"

namespace {

constexpr u8 DRAW_HIDDEN = 0x01;
constexpr s32 POWER_SIGHT = 5;
constexpr s32 POWER_LIGHTNING = 10;
constexpr s32 SAMPLE_BANNER = 83;
constexpr s32 SAMPLE_SIGHT_EYE = 51;
constexpr u16 SIGHT_EYE_HEIGHT = 1408;
constexpr u8 DGF_SIGHT_RECAST = 0x04; // Dungeon::dungeon_flags: the sight power was cast again
constexpr u16 MAP_EDGE_UNITS = 65279; // the last map unit inside the map on either axis

bool exists(const Thing* t) {
    return (t->in_use_flags & TF_IN_USE) != 0;
}

void play_restarted(Thing* t, s32 sample) {
    sound_stop_on_thing(t, sample);
    sound_on_thing(t, sample, 100, 0, 3, 0, 2, 256);
}

// ---- The call-to-arms banner -------------------------------------------------------------------

enum BannerPhase : u8 {
    BANNER_APPEARING = 1,
    BANNER_WAVING = 2,
    BANNER_GOING = 3,
    BANNER_MOVING = 4,
};

// Appear, wave and go sprites of each keeper's banner.
constexpr u16 kBannerSprites[4][3] = {
    {867, 868, 869}, // player 0
    {873, 874, 875}, // player 1
    {879, 880, 881}, // player 2
    {885, 886, 887}, // player 3
};
enum BannerSprite : u8 { BANNER_APPEAR = 0, BANNER_WAVE = 1, BANNER_GO = 2 };

u16 banner_sprite(const Thing* banner, BannerSprite which) {
    const u32 player = static_cast<u32>(banner->owner) < 4 ? static_cast<u32>(banner->owner) : 0;
    return kBannerSprites[player][which];
}

bool at_last_frame(const Thing* t) {
    return t->current_frame + 1 >= t->frame_count;
}

// Shows the banner sprite from the given frame (kept inside the new sprite's frames).
void banner_show(Thing* banner, BannerSprite which, s32 frame) {
    const u16 sprite = banner_sprite(banner, which);
    const s32 count = std::max<s32>(1, graphic_frame_count(sprite));
    frame = std::clamp<s32>(frame, 0, count - 1);
    const ObjectModelInfo& info = object_model_info[ObM_CALL_TO_ARMS_BANNER];
    thing_set_animation(banner, sprite, 256, info.model_sprite_size, -1, frame, info.animation_mode);
}

// The frame the going sprite starts at, mirroring the one reached.
s32 banner_going_frame(const Thing* banner) {
    switch (banner->banner_phase) {
        case BANNER_APPEARING: return banner->frame_count - banner->current_frame;
        case BANNER_GOING:
        case BANNER_MOVING: return banner->current_frame;
        default: return 0;
    }
}

// ---- The sight eye -----------------------------------------------------------------------------

u8 sight_element_kind(s32 owner) {
    constexpr u8 kinds[5] = {43, 86, 87, 88, 60}; // players 0..4
    return owner >= 0 && owner < 5 ? kinds[owner] : 0;
}

void clear_reveal(Dungeon* dungeon) {
    std::memset(dungeon->sight_reveal, 0, sizeof dungeon->sight_reveal);
}

void element_at(s32 x, s32 y, s32 z, s32 kind, s32 owner) {
    if (kind == 0) return;
    const MapPosition pos{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(z)};
    thing_new_effect_element(&pos, kind, owner);
}

// ---- The dropped state --------------------------------------------------------------------------

Room* room_at_subtile(s32 stl_x, s32 stl_y) {
    const SlabMapEntry* slab = slab_map_entry(subtile_to_slab[stl_x & 0xFF], subtile_to_slab[stl_y & 0xFF]);
    if (slab->room == 0) return nullptr;
    Room* room = room_get(slab->room);
    return (room->room_flags & RoF_IN_USE) ? room : nullptr;
}

// Stores the gold in the room: the slab it lies on first, then the room's slabs in order.
// What did not fit.
s32 store_gold_in_treasure_room(Room* room, s32 slb_x, s32 slb_y, s32 amount) {
    amount = treasure_room_store_gold_on_slab(room, slb_x, slb_y, amount);
    u32 slab = room->first_slab;
    for (u32 guard = 0; amount > 0 && guard < room->slab_count && guard < MAP_SLABS * MAP_SLABS; ++guard) {
        const s32 sx = static_cast<s32>(slab % MAP_SLABS), sy = static_cast<s32>(slab / MAP_SLABS);
        if (sx != slb_x || sy != slb_y) amount = treasure_room_store_gold_on_slab(room, sx, sy, amount);
        slab = slab_map_entry(sx, sy)->next_in_room;
    }
    return amount;
}

} // namespace

// ---- Routine tables ------------------------------------------------------------------------------

ObjectHandler object_model_handlers[OBJECT_MODELS_COUNT] = {
    nullptr,                      // 0 none
    nullptr,                      // 1 slab furnishing
    nullptr,                      // 2 fire (lit)
    nullptr,                      // 3 gold chest
    nullptr,                      // 4 fire (lit)
    object_update_dungeon_heart,  // 5 dungeon heart (game/fabric/dungeon.cpp)
    nullptr,                      // 6 gold pot
    nullptr,                      // 7 fire (unlit)
    nullptr,                      // 8 fire (unlit)
    nullptr,                      // 9 egg, first stage
    nullptr,                      // 10 chicken
    nullptr,                      // 11 spell book
    nullptr,                      // 12 spell book
    nullptr,                      // 13 spell book
    nullptr,                      // 14 spell book
    nullptr,                      // 15 spell book
    nullptr,                      // 16 spell book
    nullptr,                      // 17 spell book
    nullptr,                      // 18 spell book
    nullptr,                      // 19 spell book
    nullptr,                      // 20 spell book
    nullptr,                      // 21 spell book
    nullptr,                      // 22 spell book
    nullptr,                      // 23 spell book
    object_update_call_to_arms,   // 24 call-to-arms banner
    nullptr,                      // 25 room flag
    nullptr,                      // 26 scenery
    nullptr,                      // 27 scenery
    nullptr,                      // 28 fire (lit)
    nullptr,                      // 29 scenery
    nullptr,                      // 30 slab furnishing
    nullptr,                      // 31 scenery
    nullptr,                      // 32 scenery
    nullptr,                      // 33 scenery
    nullptr,                      // 34 scenery
    nullptr,                      // 35 scenery
    nullptr,                      // 36 scenery
    nullptr,                      // 37 hand
    nullptr,                      // 38 hand
    nullptr,                      // 39 hand
    nullptr,                      // 40 egg, second stage
    nullptr,                      // 41 egg, third stage
    nullptr,                      // 42 egg, last stage
    nullptr,                      // 43 gold pile
    nullptr,                      // 44 keyhole
    nullptr,                      // 45 spell book
    nullptr,                      // 46 spell book
    nullptr,                      // 47 spell book
    nullptr,                      // 48 spell book
    nullptr,                      // 49 hero gate
    nullptr,                      // 50 scenery
    object_update_orbiter,        // 51 armour orbiter
    nullptr,                      // 52 gold hoard, size 1
    nullptr,                      // 53 gold hoard, size 2
    nullptr,                      // 54 gold hoard, size 3
    nullptr,                      // 55 gold hoard, size 4
    nullptr,                      // 56 gold hoard, size 5
    object_update_lair_totem,     // 57 lair totem
    object_update_lair_totem,     // 58 lair totem
    object_update_lair_totem,     // 59 lair totem
    object_update_lair_totem,     // 60 lair totem
    object_update_lair_totem,     // 61 lair totem
    object_update_lair_totem,     // 62 lair totem
    object_update_lair_totem,     // 63 lair totem
    object_update_lair_totem,     // 64 lair totem
    object_update_lair_totem,     // 65 lair totem
    object_update_lair_totem,     // 66 lair totem
    object_update_lair_totem,     // 67 lair totem
    object_update_lair_totem,     // 68 lair totem
    object_update_lair_totem,     // 69 lair totem
    object_update_lair_totem,     // 70 lair totem
    object_update_lair_totem,     // 71 lair totem
    object_update_lair_totem,     // 72 lair totem
    object_update_lair_totem,     // 73 lair totem
    object_update_lair_totem,     // 74 lair totem
    object_update_lair_totem,     // 75 lair totem
    object_update_lair_totem,     // 76 lair totem
    object_update_lair_totem,     // 77 lair totem
    object_update_lair_totem,     // 78 lair totem
    object_update_lair_totem,     // 79 lair totem
    object_update_lair_totem,     // 80 lair totem
    object_update_lair_totem,     // 81 lair totem
    object_update_lair_totem,     // 82 lair totem
    object_update_lair_totem,     // 83 lair totem
    object_update_lair_totem,     // 84 lair totem
    object_update_lair_totem,     // 85 lair totem
    nullptr,                      // 86 special box
    nullptr,                      // 87 special box
    nullptr,                      // 88 special box
    nullptr,                      // 89 special box
    nullptr,                      // 90 special box
    nullptr,                      // 91 special box
    nullptr,                      // 92 special box
    nullptr,                      // 93 special box
    nullptr,                      // 94 trap box
    nullptr,                      // 95 trap box
    nullptr,                      // 96 trap box
    nullptr,                      // 97 trap box
    nullptr,                      // 98 trap box
    nullptr,                      // 99 trap box
    nullptr,                      // 100 spare box
    nullptr,                      // 101 spare box
    nullptr,                      // 102 spare box
    nullptr,                      // 103 spare box
    nullptr,                      // 104 spare box
    nullptr,                      // 105 spare box
    nullptr,                      // 106 door box
    nullptr,                      // 107 door box
    nullptr,                      // 108 door box
    nullptr,                      // 109 door box
    nullptr,                      // 110 scenery
    nullptr,                      // 111 scenery
    object_update_orbiter,        // 112 disease orbiter
    nullptr,                      // 113 scenery
    nullptr,                      // 114 scenery
    nullptr,                      // 115 scenery
    nullptr,                      // 116 scenery
    nullptr,                      // 117 scenery
    nullptr,                      // 118 scenery
    nullptr,                      // 119 scenery
    nullptr,                      // 120 scenery
    nullptr,                      // 121 scenery
    nullptr,                      // 122 scenery
    object_update_sight_eye,      // 123 sight eye
    object_update_lightning_ring, // 124 lightning ring
    object_update_lair_totem,     // 125 lair totem (no kind)
    object_update_lair_totem,     // 126 lair totem
    nullptr,                      // 127 scenery
    nullptr,                      // 128 spilled gold
    nullptr,                      // 129 slab furnishing
    nullptr,                      // 130 slab furnishing
    nullptr,                      // 131 slab furnishing
    nullptr,                      // 132 slab furnishing
    nullptr,                      // 133 slab furnishing
    nullptr,                      // 134 spell book
};

ObjectHandler object_state_handlers[OBJECT_STATES_COUNT] = {
    nullptr,               // 0 none
    object_update_chicken, // 1 chicken (game/creatures/food.h)
    object_update_egg,     // 2 egg hatching (game/creatures/food.h)
    nullptr,               // 3 still: left alone
    object_update_dropped, // 4 dropped
};

// ---- The call-to-arms banner ---------------------------------------------------------------------

s32 object_update_call_to_arms(Thing* banner) {
    Player* player = player_get(static_cast<u32>(banner->owner));
    if (static_cast<u32>(banner->owner) >= PLAYERS_COUNT || player->call_to_arms_banner != banner->index) {
        thing_delete(banner, 0);
        return -1;
    }
    switch (banner->banner_phase) {
        case BANNER_APPEARING:
            if (at_last_frame(banner)) {
                banner_show(banner, BANNER_WAVE, 0);
                banner->banner_phase = BANNER_WAVING;
            }
            break;
        case BANNER_GOING:
            if (at_last_frame(banner)) {
                player->call_to_arms_banner = 0;
                thing_delete(banner, 0);
                return -1;
            }
            break;
        case BANNER_MOVING:
            if (at_last_frame(banner)) {
                const Dungeon* dungeon = dungeon_get(static_cast<u32>(banner->owner));
                MapPosition pos{static_cast<u16>(dungeon->call_to_arms_x * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                                static_cast<u16>(dungeon->call_to_arms_y * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                                0};
                thing_set_position(banner, &pos);
                banner->position.z = banner->floor_height;
                banner_show(banner, BANNER_APPEAR, 0);
                banner->banner_phase = BANNER_APPEARING;
                play_restarted(banner, SAMPLE_BANNER);
            }
            break;
        default: break;
    }
    return 1;
}

void call_to_arms_banner_raise(Thing* banner) {
    s32 frame = 0;
    if (banner->banner_phase == BANNER_APPEARING) frame = banner->current_frame;
    if (banner->banner_phase == BANNER_GOING || banner->banner_phase == BANNER_MOVING)
        frame = banner->frame_count - banner->current_frame;
    banner_show(banner, BANNER_APPEAR, frame);
    banner->banner_phase = BANNER_APPEARING;
    play_restarted(banner, SAMPLE_BANNER);
}

void call_to_arms_banner_lower(Thing* banner) {
    banner_show(banner, BANNER_GO, banner_going_frame(banner));
    banner->banner_phase = BANNER_GOING;
}

void call_to_arms_banner_move(Thing* banner) {
    banner_show(banner, BANNER_GO, banner_going_frame(banner));
    banner->banner_phase = BANNER_MOVING;
}

// ---- Orbiters ------------------------------------------------------------------------------------

s32 object_update_orbiter(Thing* orbiter) {
    const Thing* creature = thing_get(orbiter->orbiter_creature);
    // A creature held in a hand or kept off the map hides its orbiters; so does one that is gone
    // before the spell code took them away.
    if (!exists(creature) || creature->thing_class != TCls_Creature ||
        (creature->in_use_flags & TF_IN_HAND) || (creature->motion_flags & TMF_OFF_MAP)) {
        orbiter->draw_flags |= DRAW_HIDDEN;
        return 0;
    }
    const MapPosition& c = creature->position;
    const MapPosition& o = orbiter->position;
    if (std::abs(o.x - c.x) > 512 || std::abs(o.y - c.y) > 512 || std::abs(o.z - c.z) > 512) {
        const s32 i = orbiter->orbiter_index;
        s32 x = 0, y = 0;
        point_at_angle(c, 682 * i, 32, &x, &y);
        const MapPosition to{static_cast<u16>(x), static_cast<u16>(y),
                             static_cast<u16>(c.z + i * (creature->height / 2))};
        thing_set_position(orbiter, &to);
        orbiter->position.z = to.z;
        orbiter->facing = creature->facing;
        orbiter->pitch = creature->pitch;
    } else {
        const MapPosition centre{c.x, c.y, static_cast<u16>(c.z + creature->height / 2)};
        orbiter->facing = static_cast<u16>(angle_xy_to(&orbiter->position, &centre));
        orbiter->pitch = static_cast<u16>(angle_pitch_to(&orbiter->position, &centre));
    }
    s16 push[3];
    vector_from_angles(orbiter->facing, orbiter->pitch, 32, push);
    thing_add_pending_velocity(orbiter, push[0], push[1], push[2]);
    orbiter->draw_flags &= static_cast<u8>(~DRAW_HIDDEN);
    return 1;
}

// ---- Lair totems ---------------------------------------------------------------------------------

s32 object_update_lair_totem(Thing* totem) {
    const ObjectModelInfo& info = object_model_info[totem->model];
    const Thing* creature = thing_get(totem->totem_creature);
    s32 target = info.model_sprite_size;
    if (totem->totem_creature != 0 && exists(creature) && creature->thing_class == TCls_Creature)
        target = 300 + 300 * creature_control_get(creature->control_number)->exp_level / 20;
    totem->totem_target_size = static_cast<u16>(target);
    // A new totem starts at its model's size.
    s32 size = totem->totem_size != 0 ? totem->totem_size : info.model_sprite_size;
    if (std::abs(target - size) <= 32)
        size = target;
    else
        size += size < target ? 32 : -32;
    totem->totem_size = static_cast<u16>(size);
    thing_set_animation(totem, totem->animation, -1, size, -1, totem->current_frame, info.animation_mode);
    return 1;
}

// ---- The sight eye -------------------------------------------------------------------------------

s32 sight_eye_steps(s32 level) {
    return sight_close_steps[std::clamp<s32>(level, 0, SIGHT_LEVELS - 1)];
}

s32 object_update_sight_eye(Thing* eye) {
    if (static_cast<u32>(eye->owner) >= DUNGEONS_COUNT) {
        thing_delete(eye, 0);
        return -1;
    }
    Dungeon* dungeon = dungeon_get(static_cast<u32>(eye->owner));
    eye->health = 2;
    if (eye->sound_emitter == 0 || !emitter_sample_playing(eye->sound_emitter, SAMPLE_SIGHT_EYE, 0))
        sound_on_thing(eye, SAMPLE_SIGHT_EYE, 100, 0, 3, 0, 2, 256);
    const s32 level = std::clamp<s32>(dungeon->sight_level, 0, 8);
    // An eye lives D + n turns; D is kept within what the arithmetic of its arms can hold.
    const s32 strength = game.magic_stats[POWER_SIGHT].strength[level];
    const s32 d = std::clamp<s32>(strength, 0, 1 << 24);
    const s32 n = sight_eye_steps(level);
    const s32 now = static_cast<s32>(game.GameTurn);
    s32 t = now - dungeon->sight_start_turn;
    const s32 age = now - static_cast<s32>(eye->creation_turn);
    if (age > d && t < d) {
        // Cast again while opening: go on closing from the matching ring.
        const s32 sixteenth = d / 16;
        const s32 per_step = power_sight_close_step(d, level);
        const s32 k = std::min<s32>(std::min(std::max(t, 0), sixteenth) / per_step, n);
        dungeon->sight_start_turn = now - (d + n - k);
        t = now - dungeon->sight_start_turn;
    }
    const s32 owner = eye->owner;
    const s32 kind = sight_element_kind(owner);
    const MapPosition at = eye->position;
    if (t < d) {
        const s32 longest = d / 4;
        for (s32 k = 0; k < 4; ++k) {
            const s32 angle = (256 * t + 64 * k) & ANGLE_MASK;
            const s32 radius = 8 * std::min(std::max(4 * t + k, 0), longest);
            s32 x = 0, y = 0;
            point_at_angle(at, angle, radius, &x, &y);
            if (x < 0 || y < 0 || x > MAP_EDGE_UNITS || y > MAP_EDGE_UNITS) continue;
            element_at(x, y, SIGHT_EYE_HEIGHT, kind, owner);
            // A longer arm than the reveal mask holds reveals no further.
            const MapPosition point{static_cast<u16>(x), static_cast<u16>(y), 0};
            power_sight_mark_point(owner, &at, &point);
        }
        return 1;
    }
    if (t < d + n) {
        const s32 step = 8 * (d / 4) / (4 * n);
        for (s32 ring = 0; ring < 4; ++ring) {
            const s32 radius = step * (4 * n - 4 * (t - d) - ring);
            for (s32 angle = 0; angle < 2048; angle += 64) {
                s32 x = 0, y = 0;
                point_at_angle(at, angle, radius, &x, &y);
                element_at(x, y, SIGHT_EYE_HEIGHT, kind, owner);
            }
        }
        return 1;
    }
    clear_reveal(dungeon);
    if (!(dungeon->dungeon_flags & DGF_SIGHT_RECAST)) {
        dungeon->sight_eye = 0;
        thing_delete(eye, 0);
        return -1;
    }
    dungeon->sight_start_turn = now;
    const MapPosition next{static_cast<u16>(dungeon->sight_next_x * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                           static_cast<u16>(dungeon->sight_next_y * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                           SIGHT_EYE_HEIGHT};
    thing_set_position(eye, &next);
    eye->position.z = SIGHT_EYE_HEIGHT;
    dungeon->dungeon_flags = static_cast<u8>(dungeon->dungeon_flags & ~DGF_SIGHT_RECAST);
    return 1;
}

// ---- The lightning ring --------------------------------------------------------------------------

s32 object_update_lightning_ring(Thing* ring) {
    constexpr u8 kinds[4] = {83, 90, 91, 92}; // players 0..3
    ring->health = 2;
    const s32 age = static_cast<s32>(game.GameTurn - ring->creation_turn);
    const s32 kind = static_cast<u32>(ring->owner) < 4 ? kinds[ring->owner] : 0;
    for (s32 i = 0; i < 16; ++i) {
        s32 x = 0, y = 0;
        point_at_angle(ring->position, 128 * i, 128 * age + 8 * i, &x, &y);
        if (x < 0 || y < 0 || x > 65535 || y > 65535) continue;
        if (map_element_at(x >> 8, y >> 8)->flags & MAPFL_SOLID) continue;
        const MapPosition ground{static_cast<u16>(x), static_cast<u16>(y), 0};
        element_at(x, y, get_floor_height_at(&ground) + 128, kind, ring->owner);
    }
    const s32 level = std::clamp<s32>(ring->ring_level, 0, 8);
    if (128 * (age + 1) > 256 * (game.magic_stats[POWER_LIGHTNING].strength[level] / 2)) {
        thing_delete(ring, 0);
        return -1;
    }
    return 1;
}

// ---- The dropped state ---------------------------------------------------------------------------

s32 object_update_dropped(Thing* object) {
    if (!thing_touching_floor(object)) return 1;
    const s32 x = object->position.x >> 8, y = object->position.y >> 8;
    Room* room = room_at_subtile(x, y);
    if (subtile_is_altar(x, y)) {
        const s32 owner = room != nullptr
                              ? room->owner
                              : (slab_map_entry(subtile_to_slab[x], subtile_to_slab[y])->owner & 0x07);
        temple_absorb_object(object, owner);
        thing_delete(object, 0);
        return -1;
    }
    if (!object_is_loose_gold(object)) {
        object->active_state = object->continue_state;
        return 1;
    }
    if (object->gold_amount != 0 && room != nullptr && room->kind == RoK_TREASURE &&
        (room->owner == object->owner || object->owner == game.neutral_player_number)) {
        const s32 left = store_gold_in_treasure_room(room, subtile_to_slab[x], subtile_to_slab[y],
                                                     static_cast<s32>(object->gold_amount));
        if (left <= 0) {
            thing_delete(object, 0);
            return -1;
        }
        object->gold_amount = static_cast<u32>(left);
    }
    if (object->model == ObM_SPILLED_GOLD) {
        const MapPosition at = object->position;
        const s32 amount = static_cast<s32>(object->gold_amount);
        thing_delete(object, 0);
        gold_pile_drop(amount, &at);
        return -1;
    }
    if (Thing* other = mapwho_find_same_thing(object)) {
        gold_pile_add(other, static_cast<s32>(object->gold_amount));
        thing_delete(object, 0);
        return -1;
    }
    object->active_state = object->continue_state;
    return 1;
}
