/*
 * Runs the lockstep turn: netsync_turn exchanges the packets, compares the checksum bytes of the
 * present players, records the packets when asked, applies them in player order and clears them.
 * packet_process_player offers a packet first to the chat key, then to the global actions and last
 * to the handlers of the player's view. PLF_IN_USE and PLF_LEFT_GAME in the player record decide
 * whose packet is compared and applied, and player_leave changes both. A checksum mismatch is
 * noted at once, but the resynchronisation waits until the packets have been applied and cleared.
 */
#include "game/core/packet.h"

#include "game/computer/compturn.h"
#include "game/core/game.h"
#include "game/core/packet_services.h"
#include "game/core/replay.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/interface/frontend.h"
#include "game/interface/frontnet.h"
#include "library/network/network.h"
#include "library/sound/sound.h"

#include <cstring>

// ---- Player fields --------------------------------------------------------------------

namespace {

u8* player_bytes(Player* player) {
    return reinterpret_cast<u8*>(player);
}
const u8* player_bytes(const Player* player) {
    return reinterpret_cast<const u8*>(player);
}

} // namespace

// memcpy is used because offsets such as 1113 and 1115 are odd, where a direct u16 access would be
// misaligned. The caller must pass an offset inside the record, since nothing is checked.
u16 player_field_u16(const Player* player, u32 offset) {
    u16 v;
    std::memcpy(&v, player_bytes(player) + offset, sizeof v);
    return v;
}
void player_field_set_u16(Player* player, u32 offset, u16 value) {
    std::memcpy(player_bytes(player) + offset, &value, sizeof value);
}
u8 player_field_u8(const Player* player, u32 offset) {
    return player_bytes(player)[offset];
}
void player_field_set_u8(Player* player, u32 offset, u8 value) {
    player_bytes(player)[offset] = value;
}
char* player_chat_text(Player* player) {
    return reinterpret_cast<char*>(player_bytes(player) + PLAYER_OFFSET_CHAT_TEXT);
}

// These stop the build when a raw field would run into the named field after it. The chat text,
// for example, fills bytes 1123 to 1186, so placement_state may not start before 1187.
static_assert(PLAYER_OFFSET_CHAT_TEXT + PLAYER_CHAT_TEXT_SIZE <= offsetof(Player, placement_state));
static_assert(PLAYER_OFFSET_VIEW_TARGET + 4 <= offsetof(Player, field_1119));
static_assert(PLAYER_OFFSET_TURN_DIVISOR + 2 <= offsetof(Player, player_instance_id));

// ---- The packet -----------------------------------------------------------------------

void packet_set_action(Packet* packet, u8 action, u16 param1, u16 param2) {
    packet->action = action;
    packet->param1 = param1;
    packet->param2 = param2;
}

void packet_add_control_flags(Packet* packet, u16 flags) {
    packet->control_flags = static_cast<u16>(packet->control_flags | flags);
}

Packet* player_packet(const Player* player) {
    const u32 slot = player->packet_slot;
    return &game.packets[slot < PACKETS_COUNT ? slot : 0];
}

Packet* local_packet() {
    return player_packet(player_get(my_player_number));
}

void packets_clear() {
    static_assert(sizeof(game.packets) == PACKETS_BYTES);
    std::memset(game.packets, 0, sizeof game.packets);
}

// Adding the seed makes the byte depend on both: a sum of 0x1F0 and a seed ending in 0x25 give
// 0xF0 + 0x25 = 0x115, stored as 0x15.
u8 packet_checksum_byte(u32 sum) {
    return static_cast<u8>((sum & 0xFF) + (game.game_seed & 0xFF));
}

bool player_is_active(const Player* player) {
    return (player->player_flags & PLF_IN_USE) && player->player_kind == 1;
}

bool player_is_present(const Player* player) {
    return (player->player_flags & PLF_IN_USE) && !(player->player_flags & PLF_LEFT_GAME);
}

// ---- The turn ---------------------------------------------------------------------------

int netsync_checksums_differ() {
    // The first present player's byte becomes the reference, so 7, 7, 9 gives 1, and with fewer
    // than two present players the answer is 0.
    bool have_reference = false;
    u8 reference = 0;
    for (const Player& p : game.players) {
        if (!player_is_present(&p)) continue;
        const u8 checksum = player_packet(&p)->checksum;
        if (!have_reference) {
            reference = checksum;
            have_reference = true;
        } else if (checksum != reference) {
            return 1;
        }
    }
    return 0;
}

void netsync_turn() {
    if (game.game_mode != 2) {
        // Both counts are needed because a player who drops out shows only as a changed number of
        // session entries across the exchange.
        const s32 before = net_session_present_count();
        if (!(game.replay_active && !game.replay_over_network)) {
            if (net_exchange_turn_packets(local_packet()) != 0)
                report_error("packet", 559, "ZtNetwork_Exchange failed");
        }
        const s32 after = net_session_present_count();
        // Only a player still present is handed to the computer: the switch of the
        // computer's assistance toggles, so a player who left in an earlier turn (or a
        // record not in use) must not be switched again.
        if (after != before) {
            for (u32 n = 0; n < 4; ++n) {
                Player* p = player_get(n);
                if (!player_is_present(p) || net_session_slot_present(p->packet_slot)) continue;
                // Set before the checksum comparison so that player_is_present leaves this player
                // out of it and of the packet loop further down.
                p->player_flags = static_cast<u8>(p->player_flags | PLF_LEFT_GAME);
                dungeon_toggle_computer_assist(p->player_number);
            }
        }
    }
    if (netsync_checksums_differ())
        game.game_flags = static_cast<u8>((game.game_flags | GNF_OUT_OF_SYNC) & ~GNF_SEED_OUT_OF_SYNC);
    else
        game.game_flags = static_cast<u8>(game.game_flags & ~(GNF_OUT_OF_SYNC | GNF_SEED_OUT_OF_SYNC));
    // The recording must come before the handlers run and before packets_clear, while the packets
    // still hold what was exchanged.
    if (game.packet_save_requested) packetfile_write_turn();
    for (Player& p : game.players)
        if (player_is_present(&p)) packet_process_player(&p);
    // Without this an action would be applied again next turn, and control flags, which are ORed
    // in, would pile up.
    packets_clear();
    if (game.game_flags & (GNF_OUT_OF_SYNC | GNF_SEED_OUT_OF_SYNC)) {
        resync_progress_show(0, 32, player_get(my_player_number)->view_x);
        resync_game_record();
    }
}

void packet_process_player(Player* player) {
    const Packet* packet = player_packet(player);
    player_field_set_u8(player, PLAYER_OFFSET_KEY_STATE, (packet->key_flags & PKF_GAME_KEY_27) ? 1 : 0);
    player_field_set_u8(player, PLAYER_OFFSET_KEY_STATE + 1, (packet->key_flags & PKF_GAME_KEY_28) ? 1 : 0);
    // Only the chat key is taken here; other actions still pass while typing, which is how action
    // 14 can end the message.
    if ((player->player_flags & PLF_TYPING) && packet->action == PCKA_CHAT_KEY) {
        packet_chat_key(player);
        return;
    }
    const s32 number = static_cast<s32>(player - game.players);
    if (packet_global_actions(number)) return;
    // view_mode is read only after the global actions, so when one of them changes it, the rest of
    // this packet goes to the new view's handlers.
    switch (player->view_mode) {
        case 1:
            packet_dungeon_camera(number);
            packet_dungeon_view_actions(number);
            break;
        case 2:
            packet_possession_movement(number);
            packet_possession_actions(number);
            break;
        case 3: packet_passenger_actions(number); break;
        case 4: packet_map_view(number); break;
        default: break;
    }
}

// ---- Pause and leaving ------------------------------------------------------------------

bool player_instance_blocks_pause(u8 instance) {
    switch (instance) {
        case 5:
        case 6:
        case 7:
        case 8:
        case 13:
        case 14:
        case 15: return true;
        default: return false;
    }
}

void set_game_paused(u8 on, u16 second_flag) {
    // One blocking player stops the whole call before any flag or volume changes, and this holds
    // for ending a pause as well as for starting one.
    for (const Player& p : game.players)
        if (player_is_active(&p) && player_is_present(&p) &&
            player_instance_blocks_pause(p.player_instance_id))
            return;
    if (on) {
        game.operation_flags = static_cast<u8>(game.operation_flags | GOF_PAUSED);
        if (second_flag & 1)
            game.operation_flags = static_cast<u8>(game.operation_flags | GOF_SECOND_PAUSE);
        else
            game.operation_flags = static_cast<u8>(game.operation_flags & ~GOF_SECOND_PAUSE);
    } else {
        game.operation_flags = static_cast<u8>(game.operation_flags & ~GOF_PAUSED);
    }
    if (!sound_disabled) {
        // The volumes are taken from the settings each time, so pausing twice does not halve them
        // twice: 100 becomes 50, and 100 again when the pause ends.
        const s32 div = on ? 2 : 1;
        sound_set_master_volume(game_settings.sound_volume / div);
        redbook_set_volume(game_settings.music_volume / div);
        music_set_master_volume(game_settings.sound_volume / div);
    }
    Player* local = player_get(my_player_number);
    if (on && (local->additional_flags & PLAF_PALETTE_CHANGE)) {
        player_set_palette(local, PLAYER_PALETTE_MAIN);
        local->additional_flags = static_cast<u8>(local->additional_flags & ~PLAF_PALETTE_CHANGE);
    }
}

s32 player_is_last_standing(const Player* player, s32* active_count) {
    s32 count = 0, lost = 0;
    for (const Player& p : game.players) {
        if (!player_is_active(&p)) continue;
        ++count;
        if (p.victory_state == VICTORY_LOST) ++lost;
    }
    if (active_count) *active_count = count;
    if (player->victory_state == VICTORY_LOST) return 0;
    // With three active players of whom two have lost, 3 == 2 + 1 gives 1. A single active player
    // who has not lost also counts as last.
    return count == lost + 1 ? 1 : 0;
}

void player_leave(Player* player, u8 quit_program) {
    const bool local = player == player_get(my_player_number);
    if (!(game.game_flags & GNF_NETWORK)) {
        player->player_flags = static_cast<u8>(player->player_flags & ~PLF_IN_USE);
        if (local) {
            quit_level = 1;
            if (quit_program) quit_game = 1;
        }
        return;
    }
    s32 active = 0;
    const bool last = player_is_last_standing(player, &active) != 0;
    if (last)
        for (Player& p : game.players)
            if (player_is_active(&p) && p.victory_state == VICTORY_PLAYING) p.victory_state = VICTORY_WON;
    const bool two_player_link = net_service_is_serial_or_modem() != 0;
    if (local || two_player_link || last) {
        // A last player whose beaten opponents are still active keeps the session for after the
        // level; otherwise the network is stopped here.
        if (last && active > 1) {
            Player* me = player_get(my_player_number);
            me->additional_flags = static_cast<u8>(me->additional_flags | PLAF_KEEP_SESSION);
        } else {
            ZtNetwork_Stop();
        }
        quit_level = 1;
        if (quit_program) quit_game = 1;
        player->player_flags = static_cast<u8>(player->player_flags & ~PLF_IN_USE);
        // With a single link between two machines the game cannot go on for either, so the
        // remaining records are released too and marked as having left.
        if (two_player_link) {
            for (Player& p : game.players) {
                if (!(p.player_flags & PLF_IN_USE)) continue;
                p.player_flags = static_cast<u8>(p.player_flags & ~PLF_IN_USE);
                p.leave_flags = static_cast<u8>(p.leave_flags | PLAYER_LEAVE_MARK);
            }
        }
        return;
    }
    if (player->victory_state == VICTORY_PLAYING) {
        // A remote player who was still playing keeps the record in use and the computer's
        // assistance is switched; one whose result is already settled gives the record up.
        player->player_flags = static_cast<u8>(player->player_flags | PLF_LEFT_GAME);
        dungeon_toggle_computer_assist(player->player_number);
    } else {
        player->player_flags = static_cast<u8>(player->player_flags & ~PLF_IN_USE);
    }
}
