// A small world made in code for the turn tests and the turn benchmark: a floor of one
// cube with a pool of water and a strip of lava, two dungeon players (the local one and
// a second one), creatures that carry and find gold, diseased ones, dying bodies, traps,
// gold piles, effect elements of every move type, cave-ins and an ambient sound; and a
// fixed script of packets for the local player.
#pragma once

#include "game/core/create.h"
#include "game/core/create_services.h"
#include "game/core/packet.h"
#include "game/core/packet_services.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/effect.h"
#include "game/fabric/shot.h"
#include "game/navigation/routes.h"

#include <cstring>

namespace turn_world {

constexpr u16 kFloorColumn = 1;
constexpr u16 kWaterColumn = 2;
constexpr u16 kLavaColumn = 3;

inline void set_column(u16 number, u16 top_cube) {
    Column& c = game.columns[number];
    c.use_count = 1;
    c.bitfields = static_cast<u8>(1 << 4); // height 1
    c.cubes[0] = top_cube;
}

inline void set_subtile(s32 x, s32 y, u16 column, u8 flags = 0) {
    MapElement& e = game.map_elements[y * MAP_SUBTILES + x];
    e.data = (e.data & ~0x7FFu) | column;
    e.flags = flags;
}

inline MapPosition at(s32 stl_x, s32 stl_y) {
    return MapPosition{static_cast<u16>(stl_x * 256 + 128), static_cast<u16>(stl_y * 256 + 128), 256};
}

inline void set_stat_u16(u32 kind, u32 offset, u16 v) {
    std::memcpy(reinterpret_cast<u8*>(&game.creature_stats[kind]) + offset, &v, sizeof v);
}

// Kind tables outside the record that the world's things use.
inline void set_kind_tables() {
    for (int k = 0; k < EFFECT_ELEMENT_KINDS_COUNT; ++k) {
        EffectElementKindInfo& e = effect_element_kind_info[k];
        e = EffectElementKindInfo{};
        e.graphic = -1;
        e.lifetime_min = 40;
        e.lifetime_max = 90;
        e.fall_acceleration = 4;
        e.floor_decay = 64;
        e.air_decay = 16;
        e.move_type = static_cast<u8>(1 + k % 5);
        e.rotation_type = static_cast<u8>(k % 3 == 0 ? 1 : 0);
        e.floor_check = static_cast<u8>(k % 2);
        e.replacement_kind = static_cast<s16>(k >= 1 && k < 40 ? 1 + (k * 7) % 39 : 0);
        if (e.move_type == 4) {
            e.lifetime_min = 6;
            e.lifetime_max = 15;
        }
    }
    effect_element_kind_info[7].trail_kind = 70;
    effect_element_kind_info[7].trail_interval = 7;
    effect_element_kind_info[48].move_type = 4;
    for (int k = 0; k < SHOT_KINDS_COUNT; ++k) shot_kind_info[k].life_counts_down = 1;
}

// Builds the world into the game record; every call with the same seed gives the same
// record byte for byte.
inline void build(u32 seed) {
    std::memset(&game, 0, sizeof game);
    init_pointer_tables();
    pools_clear();
    turn_update_reset();
    map_click_reset();
    set_kind_tables();
    my_player_number = 0;
    game.game_mode = 2;
    game.hero_player_number = 4;
    game.neutral_player_number = 5;
    game.game_seed = seed;
    game.local_seed = seed ^ 0x5A5A5A5Au;
    game.GameTurn = 1;
    game.dynamic_lights_enabled = 1;
    game.option_flags = GOPT_COMPUTER_PLAYERS;

    set_column(kFloorColumn, 1);
    set_column(kWaterColumn, 39);
    set_column(kLavaColumn, 40);
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) {
            MapElement& e = game.map_elements[y * MAP_SUBTILES + x];
            e.data = (u32{6} << 24) | kFloorColumn;
        }
    for (s32 y = 30; y < 34; ++y)
        for (s32 x = 30; x < 36; ++x) set_subtile(x, y, kWaterColumn);
    for (s32 x = 40; x < 48; ++x) set_subtile(x, 25, kLavaColumn);
    set_subtile(22, 22, kFloorColumn, 0x40); // a door subtile
    set_subtile(23, 26, kFloorColumn, 0x10); // a solid one

    game.cave_in_damage = 6;
    game.cave_in_damage_interval = 8;
    game.disease_transfer_percent = 10;
    game.disease_damage_percent = 1;
    game.disease_damage_interval = 150;
    game.dead_body_life = 600;
    MagicStats& cave = game.magic_stats[MAGIC_ROW_CAVE_IN];
    cave.time = 100;
    for (int i = 0; i < 9; ++i) cave.strength[i] = 4;
    for (u32 k = 1; k < 8; ++k) {
        set_stat_u16(k, CREATURE_STATS_HEALTH, static_cast<u16>(2000 + 40 * k));
        set_stat_u16(k, CREATURE_STATS_GOLD_HOLD, 100);
        set_stat_u16(k, CREATURE_STATS_EYE_HEIGHT, 200);
        set_stat_u16(k, CREATURE_STATS_TURN_SPEED, 60);
        reinterpret_cast<u8*>(&game.creature_stats[k])[CREATURE_STATS_LAVA_DAMAGE] = 4;
        reinterpret_cast<u8*>(&game.creature_stats[k])[CREATURE_STATS_BLEEDS] = static_cast<u8>(k & 1);
    }

    for (u32 p = 0; p < 2; ++p) {
        Player& player = game.players[p];
        player.player_flags = PLF_IN_USE;
        player.player_kind = 1;
        player.player_number = static_cast<u8>(p);
        player.packet_slot = static_cast<u8>(p);
        player.view_mode = 1;
        player.view_kind = 2;
        player_set_current_camera(&player, CAMERA_SLOT_DUNGEON);
        for (u8 slot = 0; slot < CAMERA_SLOTS; ++slot) {
            Camera& c = player.cameras[slot];
            c.position = at(20 + 10 * static_cast<s32>(p), 24);
            c.zoom = 10000;
        }
        player.cameras[CAMERA_SLOT_DUNGEON].kind = CAMERA_KIND_DUNGEON;
        player.cameras[CAMERA_SLOT_CREATURE].kind = CAMERA_KIND_CREATURE;
        player.cameras[CAMERA_SLOT_PARCHMENT].kind = CAMERA_KIND_PARCHMENT;
        player.cameras[CAMERA_SLOT_QUARTER_TURN].kind = CAMERA_KIND_QUARTER_TURN;
    }

    // Creatures of both players, some beside gold, some diseased, one in the lava.
    for (s32 i = 0; i < 24; ++i) {
        const MapPosition pos = at(16 + (i % 8) * 2, 18 + (i / 8) * 4);
        Thing* c = thing_new_creature(&pos, 1 + i % 7, i % 3 == 2 ? 1 : 0);
        if (!c) continue;
        // A state in which a creature takes no action of its own.
        c->active_state = CrSt_DOING_NOTHING;
        c->position.z = c->floor_height;
        c->frame_count = static_cast<u8>(4 + i % 5);
        c->animation_speed = static_cast<u16>(i % 4 == 0 ? -128 : 64 + 16 * i);
        c->gold_carried = (i * 37) % 120;
        CreatureControl* s = creature_control_get(c->control_number);
        if (i % 5 == 0) {
            s->state_flags |= CSF_DISEASED;
            s->disease_owner = 1;
            s->disease_start_turn = static_cast<u32>(i);
        }
        s->footprints_left = static_cast<u8>(i % 4 ? 0 : 6);
    }
    {
        const MapPosition pos = at(44, 25);
        if (Thing* c = thing_new_creature(&pos, 3, 0)) c->active_state = CrSt_DOING_NOTHING;
    }
    // Gold piles beside the creatures.
    for (s32 i = 0; i < 10; ++i) {
        const MapPosition pos = at(16 + (i % 5) * 4, 19 + (i / 5) * 4);
        if (Thing* g = thing_new_object(&pos, 43, 5, -1)) g->gold_amount = static_cast<u32>(20 + 15 * i);
    }
    // Dying bodies, traps, an ambient sound.
    for (s32 i = 0; i < 6; ++i) {
        MapPosition pos = at(26 + i, 28);
        if (Thing* b = thing_new_dead_creature(&pos, static_cast<u8>(1 + i), DEAD_CREATURE_DYING, i % 2, 0)) {
            b->health = static_cast<s16>(10 + 5 * i);
            b->height = 300;
        }
    }
    for (s32 i = 0; i < 4; ++i) {
        const MapPosition pos = at(14 + 2 * i, 30);
        if (Thing* t = thing_new_trap(&pos, 1 + i % 3, 0)) t->health = static_cast<s16>(200 + i);
    }
    {
        const MapPosition pos = at(0, 0);
        thing_new_ambient_sound(&pos, 1, 5);
    }
    // Effect elements with velocities, near the local camera.
    for (s32 i = 0; i < 30; ++i) {
        MapPosition pos = at(18 + i % 10, 21 + i / 10);
        pos.z = static_cast<u16>(256 + 64 * (i % 4));
        if (Thing* e = thing_new_effect_element(&pos, 1 + (i * 7) % 60, i % 2)) {
            e->base_velocity =
                Vector3{static_cast<s16>(i * 3 - 40), static_cast<s16>(17 - i), static_cast<s16>(i % 7)};
            e->health = static_cast<s16>(30 + 11 * i);
        }
    }
    // Two cave-ins among the creatures.
    for (s32 i = 0; i < 2; ++i) {
        const MapPosition pos = at(19 + 6 * i, 22);
        thing_new_cave_in(&pos, static_cast<u8>(2 + i), 1);
    }
    // Each keeper's heart, far from the creatures: a keeper without one has lost.
    game.heart_max_health = 5000;
    for (u32 p = 0; p < 2; ++p) {
        const MapPosition pos = at(60 + 20 * static_cast<s32>(p), 60);
        if (Thing* heart = thing_new_object(&pos, 5, static_cast<s32>(p), -1)) {
            heart->health = 5000;
            game.dungeons[p].heart_thing = heart->index;
        }
    }
    // Everything stands on the floor where it is, effect elements above it.
    for (Thing& t : game.things) {
        if (!(t.in_use_flags & TF_IN_USE)) continue;
        t.floor_height = static_cast<u16>(get_floor_height_at(&t.position));
        if (t.thing_class != TCls_EffectElem) t.position.z = t.floor_height;
    }
    // The navigation map of the world as made, as a level start builds it.
    nav_map_build();
}

// The local player's packet of a turn: camera moves, yaw and zoom changes, chat, pauses
// and pointer flags, all from the turn number alone.
inline void script_packet(u32 turn, Packet* packet) {
    packet->control_flags = static_cast<u16>((turn * 2654435761u) >> 16);
    packet->pos_x = static_cast<u16>((turn * 97) & 0xFFFF);
    packet->pos_y = static_cast<u16>((turn * 61) & 0xFFFF);
    packet->key_flags = static_cast<u8>(turn & 0x61);
    if (turn % 50 == 0)
        packet_set_action(packet, 26, static_cast<u16>(12 + (turn / 50) % 30), 24);
    else if (turn % 97 == 0)
        packet_set_action(packet, 29, static_cast<u16>(turn % 2048), 0);
    else if (turn % 89 == 0)
        packet_set_action(packet, 28, static_cast<u16>(turn % 700), 0);
    else if (turn % 500 == 253 || turn % 500 == 265)
        packet_set_action(packet, 22, 0, 0);
    else if (turn % 331 == 0)
        packet_set_action(packet, 13, 0, 0);
    else if (turn % 331 < 6)
        packet_set_action(packet, 121, static_cast<u16>(16 + turn % 331), 0);
    else if (turn % 331 == 6)
        packet_set_action(packet, 14, 0, 0);
    else if (turn % 413 == 0)
        packet_set_action(packet, 118, 1, 0);
}

// One turn as the game loop runs it: the local packet, then the turn update. The second
// player's packet comes from a machine in step with this one: it carries the same checksum.
inline void run_turn(u32 turn) {
    script_packet(turn, local_packet());
    player_packet(&game.players[1])->checksum = local_packet()->checksum;
    game_turn_update();
}

} // namespace turn_world
