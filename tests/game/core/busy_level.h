// The busy built-in level (51) as four keepers play it: the level started on one machine
// as a network game of four keepers starts on every machine (players 0 to 3, each a dungeon
// player in the game), and a fixed script of packets for each keeper that tags the earth
// round its dungeon for digging, slab after slab. The turn benchmark and the level's tests
// share it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "game/core/ceiling.h"
#include "game/core/level.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/structs.h"
#include "game/core/update.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"

namespace busy_level {

constexpr u8 LEVEL = 51;
constexpr int KEEPERS = 4;
// The top-left slab of each keeper's 30 x 30 dungeon block.
constexpr int ORIGIN_X[KEEPERS] = {2, 53, 2, 53}, ORIGIN_Y[KEEPERS] = {2, 2, 53, 53};

// Writes the installed tree with level 51 under <temp>/vorlak-<folder>-<pid>, makes it the
// game's machine (the folder to go back to in *back) and starts the level for four keepers
// at a fixed moment and seed. False (and a message) when the level cannot be written.
inline bool start(const std::string& folder, std::filesystem::path* root, std::filesystem::path* back) {
    namespace fs = std::filesystem;
    std::memset(&game, 0, sizeof game);
    *root = fs::temp_directory_path() / ("vorlak-" + folder + "-" + std::to_string(::getpid()));
    fs::remove_all(*root);
    if (const std::string error = installed_tree::write(*root, "level51", true); !error.empty()) {
        std::fprintf(stderr, "level 51: %s\n", error.c_str());
        return false;
    }
    *back = installed_tree::enter(*root);
    std::memset(&game, 0, sizeof game);
    init_game_data_once();
    ceiling_set_params(12, 4, 1);
    static const platform::LocalDateTime moment{2026, 12, 18, 2, 0, 0, 0, 0};
    platform::clock_set_fixed_date(&moment);
    std::srand(51);
    game.level_number = LEVEL;
    game.game_mode = 2;
    my_player_number = 0;
    level_start_init();
    game.human_player_count = KEEPERS;
    for (int p = 0; p < KEEPERS; ++p) {
        Player* player = player_get(static_cast<u32>(p));
        player->player_kind = 1;
        player->player_flags = static_cast<u8>(player->player_flags | PLF_IN_USE);
        player->player_number = static_cast<u8>(p);
        player->packet_slot = static_cast<u8>(p);
        player->dungeon_camera_kind = 2;
        player_setup(p);
    }
    level_start_after_load();
    player_wander_points_init_all();
    turn_update_reset();
    return true;
}

// The keeper's pointer of a turn, the hand set to dig: it lies on the next slab of a ring of
// earth two slabs outside the keeper's dungeon wall, pressed on one turn and released on the
// next, which tags the slab.
inline void keeper_packet(int keeper, u32 turn, Packet* packet) {
    const u32 step = turn / 2;
    // The ring runs round the 34 x 34 square around the dungeon's block.
    const u32 side = step / 34 % 4, along = step % 34;
    int sx = ORIGIN_X[keeper] - 2, sy = ORIGIN_Y[keeper] - 2;
    switch (side) {
        case 0: sx += static_cast<int>(along); break;
        case 1: sx += 33, sy += static_cast<int>(along); break;
        case 2: sx += 33 - static_cast<int>(along), sy += 33; break;
        default: sy += 33 - static_cast<int>(along); break;
    }
    sx = std::clamp(sx, 1, 83);
    sy = std::clamp(sy, 1, 83);
    packet->pos_x = static_cast<u16>(sx * 768 + 384);
    packet->pos_y = static_cast<u16>(sy * 768 + 384);
    packet->control_flags = static_cast<u16>(PCF_ON_MAP | (turn % 2 == 0 ? PCF_LEFT_PRESSED : PCF_LEFT_RELEASED));
    packet->key_flags = static_cast<u8>(HAND_ACTION_DIG * 2);
}

// The keepers' packets of the next turn (numbered from 1): each carries the checksum of the
// turn before, as the packets of machines in step do.
inline void packets_for_turn(u32 turn) {
    const u8 checksum = game.packets[0].checksum;
    for (int k = 0; k < KEEPERS; ++k) {
        keeper_packet(k, turn, &game.packets[k]);
        game.packets[k].checksum = checksum;
    }
}

inline void leave(const std::filesystem::path& root, const std::filesystem::path& back) {
    platform::clock_set_fixed_date(nullptr);
    installed_tree::leave(back, root);
}

} // namespace busy_level
