// The network half of the lockstep packets: the level start of every kind of game (the
// numbering of the session's players and the first exchanges), the per-turn exchange of
// the packets, and the resynchronisation in which the host resends the whole game record.
#include "game/core/packet.h"

#include "game/core/level.h"
#include "game/core/replay.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/interface/frontnet.h"
#include "game/interface/gui_draw.h"
#include "game/interface/newgui.h"
#include "game/render/camera.h"
#include "game/render/eyelens.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/draw.h"
#include "library/general/log.h"
#include "library/general/text.h"
#include "library/network/network.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace {

// The library's date and time of day as one number: what a game that is the only one on
// its machine takes for its level script's RANDOM (a fixed date gives a fixed seed).
u32 date_seed() {
    ZkDate date{};
    ZkTime time{};
    ZtDate(&date);
    ZtTime(&time);
    u32 seed = date.year;
    seed = seed * 13 + date.month;
    seed = seed * 32 + date.day;
    seed = seed * 24 + time.hour;
    seed = seed * 60 + time.minute;
    seed = seed * 60 + time.second;
    return seed * 100 + time.hundredths;
}

constexpr const char* MODULE = "packet";
constexpr u32 PLAYER_NAME_SIZE = 20;

static_assert(sizeof(Game) == 32 * RESYNC_PIECE_SIZE + 5);
static_assert(PACKET_BLOCK_SIZE == sizeof(Packet));
static_assert(NET_SESSION_SLOTS <= kNetMaxPlayers);

NetPlayerInfo session_players[NET_SESSION_SLOTS] = {};
char player_names[PLAYERS_COUNT][PLAYER_NAME_SIZE + 1] = {};
u8 local_settings_copy[sizeof(Game::local_settings)];
NetCallReturnHook call_return_hook = nullptr;
u32 records_refused = 0;
u32 resyncs = 0;
u32 pieces_moved = 0;

void call_returned() {
    if (call_return_hook) call_return_hook();
}

s32 exchange(Packet* local) {
    const int rc = ZtNetwork_Exchange(local);
    call_returned();
    return rc;
}

// S of the level-start checksum: x + y + z (z signed) of every thing in use.
u32 level_start_thing_sum() {
    u32 sum = 0;
    for (u32 i = 1; i < THINGS_COUNT; ++i) {
        const Thing* thing = &game.things[i];
        if (!(thing->in_use_flags & TF_IN_USE)) continue;
        sum += thing->position.x;
        sum += thing->position.y;
        sum += static_cast<u32>(static_cast<s32>(static_cast<s16>(thing->position.z)));
    }
    return sum;
}

// The network part of the level start: the numbering, the first exchange (action 10 with
// each player's kind and view) and the level-start checksum (action 12).
void level_start_network(u8 local_kind, u32 host_seed) {
    if (ZtNetwork_ChangeExchangeBuffer(game.packets, PACKET_BLOCK_SIZE) != 0)
        report_error(MODULE, 133, "Unable to reinitialise ExchangeBuffer");

    // Players 0, 1, ... in session-slot order, without gaps.
    const u8 session_slot = my_player_number;
    u32 k = 0;
    for (u32 slot = 0; slot < NET_SESSION_SLOTS; ++slot) {
        if (!net_session_slot_present(slot)) continue;
        player_get(k)->packet_slot = static_cast<u8>(slot);
        if (slot == session_slot) my_player_number = static_cast<u8>(k);
        ++k;
    }

    packets_clear();
    packet_set_action(local_packet(), PCKA_LEVEL_START, local_kind, game_settings.player_mode_option);
    if (exchange(local_packet()) != 0) report_error(MODULE, 170, "ZtNetwork_Exchange failed");
    k = 0;
    for (u32 slot = 0; slot < NET_SESSION_SLOTS; ++slot) {
        if (!net_session_slot_present(slot)) continue;
        const Packet* packet = &game.packets[slot];
        const u32 number = k++;
        if (packet->action != PCKA_LEVEL_START) continue;
        Player* p = player_get(number);
        p->player_number = static_cast<u8>(number);
        p->player_flags = static_cast<u8>(p->player_flags | PLF_IN_USE);
        p->dungeon_camera_kind = packet->param2 != 0 ? 5 : 2;
        p->player_kind = static_cast<u8>(packet->param1 & 0xFF);
        player_setup(static_cast<s32>(number));
        const char* name = session_players[slot].name;
        u32 length = 0;
        while (length < PLAYER_NAME_SIZE && length < kNetNameSize && name[length] != '\0') ++length;
        std::memset(player_names[number], 0, sizeof player_names[number]);
        std::memcpy(player_names[number], name, length);
    }

    packets_clear();
    Packet* own = local_packet();
    // The host (player 0) sends its value for the level script's RANDOM in the two
    // parameters, which no machine reads otherwise; every machine takes it from there.
    const bool host = my_player_number == 0;
    packet_set_action(own, PCKA_LEVEL_CHECKSUM, host ? static_cast<u16>(host_seed & 0xFFFF) : 0,
                      host ? static_cast<u16>(host_seed >> 16) : 0);
    own->checksum = packet_checksum_byte(level_start_thing_sum());
    if (exchange(own) != 0) report_error(MODULE, 224, "ZtNetwork_Exchange failed");
    if (netsync_checksums_differ()) report_error(MODULE, 233, "Checksums different");
    const Packet* from_host = &game.packets[player_get(0)->packet_slot];
    game.script_random_seed =
        from_host->action == PCKA_LEVEL_CHECKSUM
            ? static_cast<u32>(from_host->param1) | (static_cast<u32>(from_host->param2) << 16)
            : 0;

    for (u32 n = 0; n < PLAYERS_COUNT; ++n) {
        if (n == my_player_number) continue;
        const Player* p = player_get(n);
        if (!(p->player_flags & PLF_IN_USE)) continue;
        if (!lobby_players_allied(my_player_number, static_cast<s32>(n))) continue;
        const s32 me = my_player_number, other = static_cast<s32>(n);
        if (!(player_get(me)->alliances & (1u << other))) alliance_toggle(me, other);
        if (!(player_get(other)->alliances & (1u << me))) alliance_toggle(other, me);
    }
}

// Whether the received image of the record may replace it: its pool counters are
// checked as a saved game's are (the head of a live record carries no version words).
bool received_record_usable(u8* image, const char** reason) {
    u8 head[8];
    std::memcpy(head, image + 1, sizeof head);
    const u32 versions[2] = {GAME_RECORD_VERSION_1, GAME_RECORD_VERSION_2};
    std::memcpy(image + 1, &versions[0], 4);
    std::memcpy(image + 5, &versions[1], 4);
    bool other_version = false;
    const bool ok = saved_game_check(image, sizeof(Game), &other_version, reason) == 1;
    std::memcpy(image + 1, head, sizeof head);
    return ok;
}

} // namespace

// ---- The session ----------------------------------------------------------------------

u8 human_player_count() {
    return game.human_player_count;
}

NetPlayerInfo* net_session_players() {
    return session_players;
}

const char* net_player_name(u32 player_number) {
    return player_number < PLAYERS_COUNT ? player_names[player_number] : "";
}

bool net_session_slot_present(u32 slot) {
    return slot < NET_SESSION_SLOTS && session_players[slot].active != 0;
}

s32 net_session_present_count() {
    s32 count = 0;
    for (u32 slot = 0; slot < NET_SESSION_SLOTS; ++slot)
        if (net_session_slot_present(slot)) ++count;
    return count;
}

s32 net_exchange_turn_packets(Packet* local) {
    return exchange(local);
}

void net_set_call_return_hook(NetCallReturnHook hook) {
    call_return_hook = hook;
}

void local_settings_save() {
    std::memcpy(local_settings_copy, game.local_settings, sizeof local_settings_copy);
}

void local_settings_restore() {
    std::memcpy(game.local_settings, local_settings_copy, sizeof local_settings_copy);
}

// ---- The level start --------------------------------------------------------------------

void netsync_level_start() {
    Player* local = player_get(my_player_number);
    const bool one_human = game.game_mode == 2;
    const u8 humans = static_cast<u8>(one_human ? 1 : net_session_present_count());
    const u8 kind = local->player_kind;
    // The value the level script's RANDOM draws from: this machine's when it is the only
    // one, else the host's, which the level-start checksum exchange brings.
    const u32 own_seed = date_seed();
    level_start_init();
    game.human_player_count = humans;
    game.script_random_seed = own_seed;
    // In a network game the local player's record before the numbering is that of its
    // session slot, which need not be its player number: the kind travels in the first
    // exchange instead, and every player gets it from there, so no record keeps a kind
    // that no player of it sent.
    if (one_human) local->player_kind = kind;
    std::memset(player_names, 0, sizeof player_names);
    if (one_human) {
        local->player_flags = static_cast<u8>(local->player_flags | PLF_IN_USE);
        local->player_number = my_player_number;
        local->packet_slot = my_player_number;
        local->dungeon_camera_kind = game_settings.player_mode_option ? 5 : 2;
        player_setup(my_player_number);
    } else {
        level_start_network(kind, own_seed);
    }
    if (lobby_computer_players_option() == 1) computer_opponents_setup();
    level_start_after_load();
    player_wander_points_init_all();
    if (game.replay_active && game.replay_over_network) {
        char name[sizeof game.packet_file_name + 1] = {};
        std::memcpy(name, game.packet_file_name, sizeof game.packet_file_name);
        packetfile_open_load(name);
        game.packet_file_turn = 0;
    }
    turn_update_reset();
    map_click_reset();
    packets_clear();
}

// ---- The resynchronisation --------------------------------------------------------------

u32 resync_records_refused() {
    return records_refused;
}

u32 resync_count() {
    return resyncs;
}

u32 resync_pieces_moved() {
    return pieces_moved;
}

s32 resync_host_player() {
    for (u32 n = 0; n < PLAYERS_COUNT; ++n)
        if (player_is_present(player_get(n))) return static_cast<s32>(n);
    return PLAYERS_COUNT;
}

void resync_progress_show(s32 done, s32 total, s32 left_edge) {
    if (done < 0) done = 0;
    if (done > total) done = total;
    if (!ZtIsActive()) return;
    const s32 scale = screen_pixel_scale();
    const s32 box_w = 200 / scale, box_h = 100 / scale;
    const s32 left = left_edge / scale, right = screen_width / scale;
    const s32 x = left + (right - left - box_w) / 2;
    const s32 y = (screen_height / scale - box_h) / 2;
    draw_dialog_box(x, y, box_w, box_h);
    const char* text = game_texts[869] ? game_texts[869] : "";
    const s32 font_h = ZtTextStringHeight("A");
    ZtTextSetJustifyWindow(x, y, box_w);
    ZtTextDraw((box_w - ZtTextStringWidth(text)) / 2, 50 / scale - font_h, text);
    const s32 bar_w = 2 * total / scale, bar_h = 16 / scale;
    const s32 bar_x = x + (box_w - bar_w) / 2, bar_y = y + 58 / scale;
    ZtDrawBox(bar_x, bar_y, bar_w, bar_h, 0);
    ZtDrawBox(bar_x, bar_y, 2 * done / scale, bar_h, 133);
    ZtScreenSwap();
}

void resync_game_record() {
    Player* local = player_get(my_player_number);
    const s32 view[4] = {local->view_x, local->view_y, local->view_width, local->view_height};
    eyelens_free_buffers();
    // This machine's own parts are kept on the stack as well: the transfer waits on the
    // network, and nothing of this machine may be lost while it does.
    local_settings_save();
    u8 settings[sizeof(Game::local_settings)];
    std::memcpy(settings, game.local_settings, sizeof settings);
    const s32 host = resync_host_player();
    ZtErrorLog("MY_PLAYER=%d  Host=%d", static_cast<int>(my_player_number), static_cast<int>(host));
    ++resyncs;

    constexpr u32 pieces = (sizeof(Game) + RESYNC_PIECE_SIZE - 1) / RESYNC_PIECE_SIZE;
    std::unique_ptr<u8[]> image(new u8[sizeof(Game)]);
    if (host == my_player_number) {
        // What goes out is the record as it is now, not as the waits of the transfer find it.
        std::memcpy(image.get(), &game, sizeof(Game));
        u8 slots[PLAYERS_COUNT];
        u32 targets = 0;
        for (u32 n = 0; n < PLAYERS_COUNT; ++n)
            if (static_cast<s32>(n) != host && player_is_present(player_get(n)))
                slots[targets++] = player_get(n)->packet_slot;
        for (u32 piece = 0; piece < pieces; ++piece) {
            const u32 offset = piece * RESYNC_PIECE_SIZE;
            const u32 length =
                sizeof(Game) - offset < RESYNC_PIECE_SIZE ? sizeof(Game) - offset : RESYNC_PIECE_SIZE;
            for (u32 t = 0; t < targets; ++t) {
                const int rc = ZtNetwork_Send(slots[t], image.get() + offset, length);
                ++pieces_moved;
                call_returned();
                if (rc != 0)
                    report_error(MODULE, 347,
                                 "Unable to send game structure packet(%d) in resync to player %d",
                                 static_cast<int>(piece), static_cast<int>(slots[t]));
            }
            resync_progress_show(static_cast<s32>(piece + 1), RESYNC_PROGRESS_TOTAL, view[0]);
        }
    } else if (host < static_cast<s32>(PLAYERS_COUNT)) {
        const u32 host_slot = player_get(static_cast<u32>(host))->packet_slot;
        // The record is received aside and replaces this machine's only when it came whole
        // and may be used: a transfer cut short leaves the machine as it was (still out of
        // step, so the next turn's comparison asks for the record again).
        std::memset(image.get(), 0, sizeof(Game));
        bool whole = true;
        for (u32 piece = 0; piece < pieces; ++piece) {
            const u32 offset = piece * RESYNC_PIECE_SIZE;
            const u32 length =
                sizeof(Game) - offset < RESYNC_PIECE_SIZE ? sizeof(Game) - offset : RESYNC_PIECE_SIZE;
            const int rc = ZtNetwork_Receive(host_slot, image.get() + offset, length);
            ++pieces_moved;
            call_returned();
            if (rc != static_cast<int>(length)) {
                report_error(MODULE, 381,
                             "Unable to receive game structure packet(%d) in resync (rc = %d, expecting %d)",
                             static_cast<int>(piece), rc, static_cast<int>(length));
                whole = false;
            }
            resync_progress_show(static_cast<s32>(piece + 1), RESYNC_PROGRESS_TOTAL, view[0]);
        }
        const char* reason = "it did not arrive whole";
        if (whole && received_record_usable(image.get(), &reason)) {
            // The host's record, but what is this machine's own stays this machine's.
            game_record_copy_local(reinterpret_cast<const u8*>(&game), image.get());
            std::memcpy(&game, image.get(), sizeof(Game));
            Player* me = player_get(my_player_number);
            me->view_x = static_cast<u16>(view[0]);
            me->view_y = static_cast<u16>(view[1]);
            me->view_width = static_cast<u16>(view[2]);
            me->view_height = static_cast<u16>(view[3]);
            view_window_set(view[0], view[1], view[2], view[3]);
        } else {
            ++records_refused;
            report_error(MODULE, __LINE__, "The game record of the resync was refused: %s", reason);
        }
    }
    std::memcpy(game.local_settings, settings, sizeof settings);
    game_record_reinit();
    game.game_flags = static_cast<u8>(game.game_flags & ~(GNF_OUT_OF_SYNC | GNF_SEED_OUT_OF_SYNC));
}
