/*
 * Sets up, joins and ends network sessions for a context, which holds the provider, the player
 * slots, the message callbacks and the exchange buffers. ZtNetwork_Init resets the context and
 * picks a provider; ZtNetwork_Create or ZtNetwork_Join then opens a session, and ZtNetwork_Stop
 * ends it and clears the state. Between those calls the provider reports messages through the
 * callback table, and the callbacks here keep the slot table, the host id and the caller's player
 * list in step. Functions without a context parameter work on the calling thread's current
 * context, or on the default one if none was set. The net_internal helpers add the rules for
 * sequence numbers, time-outs and silent players.
 */
#include "library/network/network.h"
#include "library/network/ipx_service_provider.h"
#include "library/network/serial_sp.h"

#include "library/dos/memory.h"
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace net_internal;

// ---------------------------------------------------------------------------------------
// Contexts

namespace {

void AddMsgCallback(u32 id, const char* name, u32 user);
void DeleteMsgCallback(u32 id, u32 user);
void HostMsgCallback(u32 id, u32 user);
void SystemUserMsgCallback(u32 sender, const u8* payload, u32 length, u32 user);

// The table for sessions of several players. GenericInit swaps two entries for a serial or modem
// link, and ZtNetwork_Stop puts this table back.
MsgCallbackTable default_callbacks() {
    return MsgCallbackTable{
        AddMsgCallback,
        DeleteMsgCallback,
        HostMsgCallback,
        nullptr,
        UserDataMsgCallback,
        RequestExchangeDataMsgCallback,
        RequestCompositeExchangeDataMsgCallback,
        UnidirectionalMsgCallback,
        SystemUserMsgCallback,
        nullptr,
    };
}

// The default context is never destroyed by the run-time: a program that ends without
// ZtNetwork_Stop has its network stopped by stop_at_exit, which runs before the platform's
// state (the ports and drivers that the provider's release still uses) is torn down.
ZkNetwork& default_context() {
    static ZkNetwork* context = new ZkNetwork;
    return *context;
}

// Returns at once if the network was stopped before. The scope is needed because ZtNetwork_Stop
// works on the current context, which on the exiting thread may be another one.
void stop_at_exit() {
    ZkNetwork& n = default_context();
    if (!n.net_provider) return;
    ZtNetworkScope scope(&n);
    ZtNetwork_Stop();
}

// Registered after the first provider of each service is ready, so that it runs before the
// destructors of everything that provider's set-up brought into being.
void stop_at_exit_once(u32 service_index) {
    // One bit per service: index 2 sets the value 4. Functions given to atexit run in reverse
    // order, so a service first used later gets a registration of its own; the stop that runs
    // second finds no provider and returns.
    static u32 registered = 0;
    if (ZtNetwork_Context() != &default_context() || (registered & (1u << service_index))) return;
    registered |= 1u << service_index;
    std::atexit(stop_at_exit);
}
// Per thread, so that several machines can run in one process, each on its own thread with its own
// context. Null stands for the default context.
thread_local ZkNetwork* current_context = nullptr;
// Shared by all threads, unlike the current context, and asked only when a context has no factory
// of its own.
NetProviderFactory default_factory = nullptr;
void* default_factory_user = nullptr;

ZkNetwork& network_ctx() {
    return *ZtNetwork_Context();
}

} // namespace

ZkNetwork::ZkNetwork() : net_msg_callbacks(default_callbacks()) {}

ZkNetwork::~ZkNetwork() {
    // A changed reset count means that these pointers lead into memory already given back, so they
    // are dropped without a call or a free.
    if (provider_pool_resets != ZtMemoryResetCount()) { // gone with the memory pool (see ZtNetwork_Stop)
        net_provider = nullptr;
        compositeBuffer = nullptr;
    }
    if (net_provider) {
        net_provider->Release();
        net_provider_destroy(net_provider);
        net_provider = nullptr;
    }
    if (compositeBuffer) ZtMemoryFree(compositeBuffer);
    compositeBuffer = nullptr;
}

ZkNetwork* ZtNetwork_Context() {
    return current_context ? current_context : &default_context();
}
ZkNetwork* ZtNetwork_DefaultContext() {
    return &default_context();
}
// Null returns the thread to the default context. Ownership stays with the caller, who must not
// destroy a context while a thread still has it selected.
void ZtNetwork_SetContext(ZkNetwork* context) {
    current_context = context;
}

void ZtNetwork_SetDefaultProviderFactory(NetProviderFactory factory, void* user) {
    default_factory = factory;
    default_factory_user = user;
}

// Takes effect at the next ZtNetwork_Init; a provider already made stays in use.
void ZtNetwork_SetProviderFactory(NetProviderFactory factory, void* user) {
    network_ctx().factory = factory;
    network_ctx().factory_user = user;
}

// ---------------------------------------------------------------------------------------
// Shared helpers of the library's files

namespace net_internal {

// The waits of the library run on the machine's millisecond clock, not the 10 ms steps of
// ZtTimerClock: a time-out of 20 ms means 20 ms.
u32 now() {
    return platform::clock_millis();
}

// Inactive slots are passed over because they may still hold the id of a player who left. After
// ZtNetwork_Stop most_players is 0, so no id is found.
int slot_of(const ZkNetwork& n, u32 id) {
    for (u32 i = 0; i < n.most_players && i < kNetMaxPlayers; ++i)
        if (n.net_players[i].active && n.net_players[i].id == id) return static_cast<int>(i);
    return -1;
}

// Tells whether a block belongs to the current exchange. With n.sequence at 5, a block numbered 5
// fits and one numbered 4 does not; a machine that has no number yet takes any. An unnumbered
// block is accepted once per slot, and asking uses that up, so call this once for each block.
bool block_sequence_fits(ZkNetwork& n, int slot, u32 sequence) {
    if (slot < 0) return false;
    if (sequence != kNetSequenceNone) return n.sequence == kNetSequenceNone || sequence == n.sequence;
    if (n.took_unsequenced[slot]) return false;
    n.took_unsequenced[slot] = 1;
    return true;
}

// The numbers run from 0 to 14 and start over: 13 becomes 14, and 14 becomes 0. A machine without
// a number stays without one.
void sequence_advance(ZkNetwork& n) {
    if (n.sequence == kNetSequenceNone) return;
    n.sequence = static_cast<u8>(n.sequence >= 14 ? 0 : n.sequence + 1);
}

// Turns measured round trips into the next exchange time-out. A first trip of 80 ms gives a mean
// of 80 and a spread of 160, so 80 + 160 + 10 = 250. If 120 follows, the spread stays at 160 - 40
// + 40 = 160 and the scaled mean becomes 641 - 80 + 120 = 681, so the time-out is 85 + 160 + 10 =
// 255, before the limits are applied.
void measure_exchange(ZkNetwork& n, u32 round_trip) {
    if (round_trip > kNetSilenceLimit) round_trip = kNetSilenceLimit;
    if (n.stat_count == 0 || round_trip > n.stat_longest) n.stat_longest = round_trip;
    ++n.stat_count;
    // Mean and mean deviation, smoothed by 1/8 and 1/4.
    if (n.rtt_mean8 == 0) {
        // The mean is kept times 8 and the spread times 4, so that whole numbers keep their
        // fractions. Zero means that nothing was measured yet; the added 1 lets a round trip of 0
        // ms count as a measurement.
        n.rtt_mean8 = round_trip * 8 + 1;
        n.rtt_spread4 = round_trip * 2;
    } else {
        const u32 mean = n.rtt_mean8 / 8;
        const u32 deviation = round_trip > mean ? round_trip - mean : mean - round_trip;
        n.rtt_spread4 = n.rtt_spread4 - n.rtt_spread4 / 4 + deviation;
        n.rtt_mean8 = n.rtt_mean8 - n.rtt_mean8 / 8 + round_trip;
        if (n.rtt_mean8 == 0) n.rtt_mean8 = 1;
    }
    const u32 t = n.rtt_mean8 / 8 + n.rtt_spread4 + 10;
    n.exchange_timeout = t < kNetMinTimeout ? kNetMinTimeout : t > kNetMaxWaitLimit ? kNetMaxWaitLimit : t;
}

// The first two time-outs wait the plain exchange time-out and each further one doubles it: from
// 100 ms, 3 time-outs give 200 and 5 give 800, up to the limit. The loop ends at the limit, so a
// long run of time-outs cannot overflow the product.
u32 backoff_wait(const ZkNetwork& n, u32 timeouts) {
    // A loss is repaired at the pace of the round trip; only a run of time-outs (a player
    // that has stopped answering) makes the waits grow.
    u64 wait = n.exchange_timeout;
    for (u32 k = 2; k < timeouts && wait < kNetMaxWaitLimit; ++k) wait *= 2;
    return wait > kNetMaxWaitLimit ? kNetMaxWaitLimit : static_cast<u32>(wait);
}

void heard_from(ZkNetwork& n, u32 id) {
    const int slot = slot_of(n, id);
    if (slot >= 0) n.heard_at[slot] = now();
}

bool silent_too_long(const ZkNetwork& n, u32 id) {
    const int slot = slot_of(n, id);
    // The unsigned difference stays right when the millisecond clock wraps round. An id without a
    // slot is never reported as silent.
    return slot >= 0 && now() - n.heard_at[slot] > kNetSilenceLimit;
}

void give_up_player(ZkNetwork& n, u32 id) {
    if (!n.net_provider) return;
    net_log("  WARNING network: player %u silent for %u ms, given up\n", id, kNetSilenceLimit);
    ++n.players_given_up;
    // The delete message is addressed to this machine itself, so a silent player is removed by the
    // same path as one who said goodbye. giving_up is set just around the send, so that
    // DeleteMsgCallback does not take the removal for the host's word.
    ServiceProvider::EncodeDeletePlayerMessage(n.deletePlayerBuffer, id);
    n.giving_up = 1;
    n.net_provider->Send(n.local_id, n.deletePlayerBuffer);
    n.giving_up = 0;
}

} // namespace net_internal

// ---------------------------------------------------------------------------------------
// The slot table

namespace {

// Gives a player the first free slot, or finds the one held already, whose name and marks are then
// left alone. Returns -1 when the table is full. The host and local flags are applied in both
// cases, which is how the local index is found after the host's map has filled the table.
int net_slot_add(ZkNetwork& n, const NetPlayerEntry& e) {
    int slot = slot_of(n, e.id);
    if (slot < 0) {
        for (u32 i = 0; i < n.most_players; ++i) {
            if (n.net_players[i].active) continue;
            NetPlayerSlot& s = n.net_players[i];
            s.id = e.id;
            s.active = 1;
            s.received = 0;
            // The marks of the slot's last owner are wiped. An old heard_at would make the
            // newcomer look silent from the start, and an old took_unsequenced would refuse its
            // first unnumbered block.
            n.took_unsequenced[i] = 0;
            n.awaiting_sequenced[i] = 0;
            n.leaving[i] = 0;
            n.heard_at[i] = now();
            net_copy_text(s.name, e.name, kNetNameSize);
            if (n.localPlayerInfoPtr) {
                n.localPlayerInfoPtr[i].active = 1;
                net_copy_text(n.localPlayerInfoPtr[i].name, e.name, kNetNameSize);
            }
            slot = static_cast<int>(i);
            break;
        }
        if (slot < 0) return -1;
    }
    if (e.is_host) n.host_id = e.id;
    if (e.is_local) {
        n.local_id = e.id;
        n.localPlayerIndex = static_cast<u32>(slot);
    }
    return 0;
}

// The result of net_slot_add is dropped here; GetCurrentPlayers notices a missing local player by
// the index instead.
void slot_add_callback(NetPlayerEntry* e, u32) {
    if (e) net_slot_add(network_ctx(), *e);
}

int GetCurrentPlayers(ZkNetwork& n) {
    // One past the last slot serves as a mark for "not found". The callback overwrites it when the
    // provider lists the local player. The callback writes to the current context, so n has to be
    // that one.
    n.localPlayerIndex = n.most_players;
    const int r = n.net_provider->Enumerate(nullptr, slot_add_callback, 0);
    if (r != 0) {
        net_log("  WARNING network: GetCurrentPlayers() failure on ServiceProvider::Enumerate()\n");
        return -1;
    }
    if (n.localPlayerIndex >= n.most_players) {
        net_log("  WARNING network: GetCurrentPlayers() localPlayerIndex not updated max players %u\n",
                n.most_players);
        return -1;
    }
    return 0;
}

int GetPlayerInfo(ZkNetwork& n) {
    if (!n.localPlayerInfoPtr) return 0;
    for (u32 i = 0; i < n.most_players; ++i) {
        if (n.net_players[i].active) {
            n.localPlayerInfoPtr[i].active = 1;
            // Copies the slot table to the caller's list. A player marked in `leaving` stays
            // active there until the exchange that removes him, so his slot is skipped.
            net_copy_text(n.localPlayerInfoPtr[i].name, n.net_players[i].name, kNetNameSize);
        } else if (!n.leaving[i]) {
            n.localPlayerInfoPtr[i].active = 0;
        }
    }
    return 0;
}

void AddMsgCallback(u32 id, const char* name, u32) {
    // The cleared entry has neither the host nor the local flag, so a player who is announced here
    // cannot change either role.
    NetPlayerEntry e{};
    e.id = id;
    net_copy_text(e.name, name ? name : "", kNetNameSize);
    net_slot_add(network_ctx(), e);
}

// Takes a player out of the slot table and decides when the caller's list follows. Take a client
// in a running exchange: player 2's own goodbye clears active and sets leaving, and the list still
// shows him. When the host's delete message for player 2 arrives, leaving is cleared and the list
// entry goes too.
void DeleteMsgCallback(u32 id, u32) {
    ZkNetwork& n = network_ctx();
    if (!n.localPlayerInfoPtr) net_log("  WARNING network: DeleteMsgCallback() NULL localPlayerInfoPtr\n");
    // The caller's list changes at once in the lobby (no exchange yet) and with two players,
    // and on a client when the host tells it (the host does so just before the composite of
    // the exchange in which it removes the player). Otherwise the player waits in `leaving`
    // for that moment.
    const u32 sender = n.net_provider ? n.net_provider->current_sender() : n.local_id;
    // The host's own departure counts as word from the host, whoever reports it, since no later
    // message from that host can confirm it.
    const bool from_host = !n.giving_up && sender != n.local_id && (sender == n.host_id || id == n.host_id);
    const bool now_in_list = !n.exchanges_begun || n.two_player || (n.local_id != n.host_id && from_host);
    for (u32 i = 0; i < n.most_players; ++i) {
        // A slot that is inactive but still leaving has to match as well; otherwise the host's
        // later message would find nothing and the player would stay in the list.
        if (n.net_players[i].id != id || (!n.net_players[i].active && !n.leaving[i])) continue;
        n.net_players[i].active = 0;
        n.leaving[i] = now_in_list ? 0 : 1;
        if (now_in_list && n.localPlayerInfoPtr) n.localPlayerInfoPtr[i].active = 0;
    }
    // A host that leaves when its provider had not marked it as host: the host role passes
    // to the lowest remaining id all the same, so the exchange does not wait on it forever.
    if (id == n.host_id && id != n.local_id) {
        bool found = false;
        u32 lowest = 0;
        for (u32 i = 0; i < n.most_players; ++i) {
            if (!n.net_players[i].active) continue;
            if (!found || n.net_players[i].id < lowest) lowest = n.net_players[i].id;
            found = true;
        }
        if (found) n.host_id = lowest;
    }
}

void HostMsgCallback(u32 id, u32) {
    network_ctx().host_id = id;
}

// The first payload byte is the kind of message. A map message with nothing behind that byte asks
// for the slot table; one with data is the answer to such a request.
void SystemUserMsgCallback(u32 sender, const u8* payload, u32 length, u32) {
    ZkNetwork& n = network_ctx();
    if (!payload || length == 0) return;
    const u8 sys_type = payload[0];
    if (sys_type != SU_PLAYER_MAP_MSG) {
        net_log("  WARNING network: SystemUserMsgCallback() illegal sysMsgType %d\n", sys_type);
        return;
    }
    const u8* data = payload + 1;
    const u32 data_length = length - 1;
    if (data_length == 0) {
        // The slots travel as they lie in memory, so both sides need the same slot layout and the
        // same most_players. The length test on the receiving side refuses a map for another
        // player count.
        SendSystemUserMessage(sender, SU_PLAYER_MAP_MSG, n.net_players,
                              n.most_players * sizeof(NetPlayerSlot));
        return;
    }
    // PlayerMapMsgHandler
    if (!n.waiting_for_player_map) {
        net_log("  WARNING network: PlayerMapMsgHandler() received unexpected SU_PLAYER_MAP_MSG\n");
        return;
    }
    if (data_length != n.most_players * sizeof(NetPlayerSlot)) {
        net_log("  WARNING network: PlayerMapMsgHandler() invalid length %u\n", data_length);
        return;
    }
    if (sender != n.host_id) {
        net_log("  WARNING network: PlayerMapMsgHandler() map not from the host\n");
        return;
    }
    // Decoded into a copy first, because a refused map may already have been written to its
    // target. net_players changes only after the whole map has passed.
    NetPlayerSlot slots[kNetMaxPlayers];
    if (!NetDecodePlayerMap(data, data_length, n.most_players, slots)) {
        net_log("  WARNING network: PlayerMapMsgHandler() malformed player map\n");
        return;
    }
    std::memcpy(n.net_players, slots, n.most_players * sizeof(NetPlayerSlot));
    // This ends the wait loop in ZtNetwork_Join.
    n.waiting_for_player_map = 0;
}

int no_provider(const char* operation) {
    net_log("ERROR::%s ServiceProvider ptr is NULL\n", operation);
    return -1;
}

void release_provider(ZkNetwork& n) {
    if (!n.net_provider) return;
    n.net_provider->Release();
    net_provider_destroy(n.net_provider);
    n.net_provider = nullptr;
}

// The three Generic...Init routines share their shape; kind 0 serial, 1 modem, 2 IPX.
int GenericInit(ZkNetwork& n, u32 index, NetAppId identifier, void* settings) {
    static const char* const names[3] = {"GenericSerialInit", "GenericModemInit", "GenericIPXInit"};
    release_provider(n);
    if (index < 2) {
        std::memset(n.lastMessage, 0, sizeof n.lastMessage);
        std::memset(n.older_message, 0, sizeof n.older_message);
        // Starting values only: measure_exchange replaces exchange_timeout once round trips have
        // been measured.
        n.two_player_timeout = index == 0 ? 150 : 250;
        n.exchange_timeout = n.two_player_timeout;
        n.net_msg_callbacks.user_data = TwoPlayerCallback;
        n.net_msg_callbacks.request_exchange = TwoPlayerReqExDataMsgCallback;
        n.sequence = 0;
        n.peer_slot = 0;
        n.peer_id = 0;
        n.two_player = 1;
        // The settings are taken to be a SerialSettings record for both services; kind becomes 1
        // for serial and 2 for modem.
        if (settings) static_cast<SerialSettings*>(settings)->kind = index + 1;
    }
    // The context's own factory comes first, then the default one. The built-in providers are
    // tried only if that gives none, so a factory can return null for services it does not handle.
    ServiceProvider* p = n.factory         ? n.factory(index, settings, n.factory_user)
                         : default_factory ? default_factory(index, settings, default_factory_user)
                                           : nullptr;
    if (!p && index < 2) p = SerialProviderCreate(index, settings); // the serial cable and the modem
    if (!p && index == 2) p = IPXServiceProviderCreate(); // IPX over UDP
    if (!p) {
        net_log("  WARNING network: ZtNetwork_Init() failure on %s()\n", names[index]);
        return -1;
    }
    // Stored before Init is called, so that a provider whose Init fails is still released by the
    // next ZtNetwork_Init or by ZtNetwork_Stop.
    n.net_provider = p;
    n.provider_pool_resets = ZtMemoryResetCount();
    if (p->Init(identifier, 0, &n.net_msg_callbacks, 0) != 0) {
        net_log("  WARNING network: %s() failure on ServiceProvider::Init()\n", names[index]);
        net_log("  WARNING network: ZtNetwork_Init() failure on %s()\n", names[index]);
        return -1;
    }
    stop_at_exit_once(index);
    return 0;
}

// A block size of 0 means that there is no exchange. Otherwise a block needs at least 4 bytes, and
// the blocks of all players together must stay within kNetMaxExchange.
bool exchange_size_fits(u32 most, u32 block_size) {
    if (block_size == 0) return true;
    return block_size >= 4 && most * block_size <= kNetMaxExchange;
}

} // namespace

// The slot pointer may be null when only the presence of the player matters.
int net_slot_find(u32 id, u32* slot) {
    const int s = slot_of(network_ctx(), id);
    if (s < 0) return 0;
    if (slot) *slot = static_cast<u32>(s);
    return 1;
}

// Checks a map from the network before it is used: exact length, flags of 0 or 1, names that end
// within their field, and no id active twice, since slot_of would only ever find the first. The
// slots are filled before the checks, so after a result of 0 their contents must not be used.
int NetDecodePlayerMap(const u8* data, u32 length, u32 most_players, NetPlayerSlot* slots) {
    if (!data || !slots || most_players == 0 || most_players > kNetMaxPlayers) return 0;
    if (length != most_players * sizeof(NetPlayerSlot)) return 0;
    std::memcpy(slots, data, length);
    for (u32 i = 0; i < most_players; ++i) {
        NetPlayerSlot& s = slots[i];
        if (s.active > 1 || s.received > 1) return 0;
        if (!std::memchr(s.name, 0, kNetNameSize)) return 0;
        if (!s.active) continue;
        for (u32 j = 0; j < i; ++j)
            if (slots[j].active && slots[j].id == s.id) return 0;
    }
    return 1;
}

int SendSystemUserMessage(u32 receiver, u8 sys_type, const void* data, u32 length) {
    ZkNetwork& n = network_ctx();
    if (!n.net_provider) return no_provider("SendSystemUserMessage");
    // Four bytes of message stub and one of sys_type stand before the data. For 100 bytes of data
    // the payload length is 101 and 105 bytes of the buffer are filled; a request without data has
    // a payload of 1.
    if (length > sizeof n.systemUserBuffer - 5) {
        net_log("  WARNING network: SendSystemUserMessage() systemUserBuffer is too small\n");
        return -1;
    }
    ServiceProvider::EncodeMessageStub(n.systemUserBuffer, length + 1, kMsgSystemUser, 0);
    n.systemUserBuffer[4] = sys_type;
    if (length) std::memcpy(n.systemUserBuffer + 5, data, length);
    return n.net_provider->Send(receiver, n.systemUserBuffer);
}

// ---------------------------------------------------------------------------------------
// The interface

int ZtNetwork_EnumerateServices(NetServiceCallback callback, u32 user) {
    static const char* const names[3] = {"Serial", "Modem", "IPX"};
    for (const char* name : names) {
        NetServiceEntry e{};
        net_copy_text(e.name, name, sizeof e.name);
        if (callback) callback(&e, user);
    }
    return 0;
}

// Clears what an earlier session left behind, allocates the composite buffer and hands over to
// GenericInit. The player count and block size are tested before anything is changed. The exchange
// buffer and player list stay the caller's and must live until ZtNetwork_Stop.
int ZtNetwork_Init(u32 service_index, NetAppId identifier, u32 most_players, void* exchange_buffer,
                   u32 block_size, NetPlayerInfo* player_list, void* settings) {
    ZkNetwork& n = network_ctx();
    if (most_players == 0 || most_players > kNetMaxPlayers || !exchange_size_fits(most_players, block_size)) {
        net_log("  WARNING network: ZtNetwork_Init() exchange of %u x %u bytes is out of range\n",
                most_players, block_size);
        return -1;
    }
    n.block_size = block_size;
    n.most_players = most_players;
    n.exchange_timeout = kNetStartTimeout;
    n.block_under_way = nullptr;
    n.stat_count = 0;
    n.stat_longest = 0;
    n.rtt_mean8 = 0;
    n.rtt_spread4 = 0;
    std::memset(n.leaving, 0, sizeof n.leaving);
    std::memset(n.awaiting_sequenced, 0, sizeof n.awaiting_sequenced);
    n.exchanges_begun = 0;
    n.sequence = 0;
    n.two_player = 0;
    n.waiting_for_player_map = 0;
    n.received = 0;
    n.bulk_arrived = 0;
    // An earlier serial or modem session may have put its two-player callbacks here. GenericInit
    // sets them again if this service needs them.
    n.net_msg_callbacks.user_data = UserDataMsgCallback;
    n.net_msg_callbacks.request_exchange = RequestExchangeDataMsgCallback;
    n.net_msg_callbacks.type8 = nullptr;
    n.exchange_buffer = static_cast<u8*>(exchange_buffer);
    n.localPlayerInfoPtr = player_list;
    if (n.compositeBuffer) ZtMemoryFree(n.compositeBuffer);
    n.compositeBuffer = nullptr;
    n.composite_size = 0;
    if (block_size != 0) {
        // Room for one block from each player: 4 players with blocks of 64 bytes take 256.
        n.compositeBuffer = static_cast<u8*>(ZtMemoryAlloc(most_players * block_size));
        if (!n.compositeBuffer) {
            net_log("  WARNING network: ZtNetwork_Init() failure on compositeBuffer allocation\n");
            return -1;
        }
        n.composite_size = most_players * block_size;
    }
    std::memset(n.net_players, 0, sizeof n.net_players);
    std::memset(n.took_unsequenced, 0, sizeof n.took_unsequenced);
    if (player_list) {
        for (u32 i = 0; i < most_players; ++i) {
            player_list[i].name[0] = 0;
            player_list[i].active = 0;
        }
    }
    switch (service_index) {
        case 0: net_log("Selecting DOS Serial SP\n"); break;
        case 1: net_log("Selecting DOS Modem SP\n"); break;
        case 2: net_log("Selecting DOS IPX SP\n"); break;
        default: net_log("The serviceIndex value of %u is out of range\n", service_index); return -1;
    }
    return GenericInit(n, service_index, identifier, settings);
}

int ZtNetwork_InitByType(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                         u32 block_size, NetPlayerInfo* player_list, void* settings) {
    u32 index = 0;
    // Two type numbers lead to each service: 1 and 6 to IPX, 2 and 5 to the modem, 3 and 4 to the
    // serial cable.
    switch (service_type) {
        case 1:
        case 6: index = 2; break;
        case 2:
        case 5: index = 1; break;
        case 3:
        case 4: index = 0; break;
        default: net_log("The requested serviceType %u is out of range\n", service_type); return -1;
    }
    return ZtNetwork_Init(index, identifier, most_players, exchange_buffer, block_size, player_list,
                          settings);
}

namespace {

// The serial or modem settings in the other packed layout go into the context's settings
// record (the providers copy it whole when they are made); its command texts are none, so
// that the handler's defaults are used.
int init_with_packed_settings(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                              u32 block_size, NetPlayerInfo* player_list,
                              const NetPackedSerialSettings* packed) {
    ZkNetwork& n = network_ctx();
    if (!packed) {
        net_log("  WARNING network: ZtNetwork_Init() no settings for serviceType %u\n", service_type);
        return -1;
    }
    n.packed_settings = SerialSettings{};
    // Copied byte by byte because the fields of a packed record need not be aligned for a direct
    // read.
    std::memcpy(&n.packed_settings.com_port, &packed->com_port, 4);
    std::memcpy(&n.packed_settings.baud_rate, &packed->baud_rate, 4);
    std::memcpy(&n.packed_settings.irq, &packed->irq, 4);
    return ZtNetwork_InitByType(service_type, identifier, most_players, exchange_buffer, block_size,
                                player_list, &n.packed_settings);
}

} // namespace

// The serial and modem entries do the same work; it is service_type that selects the service, not
// the function called.
int ZtNetwork_InitByTypeSerial(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                               u32 block_size, NetPlayerInfo* player_list,
                               const NetPackedSerialSettings* packed) {
    return init_with_packed_settings(service_type, identifier, most_players, exchange_buffer, block_size,
                                     player_list, packed);
}

int ZtNetwork_InitByTypeModem(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                              u32 block_size, NetPlayerInfo* player_list,
                              const NetPackedSerialSettings* packed) {
    return init_with_packed_settings(service_type, identifier, most_players, exchange_buffer, block_size,
                                     player_list, packed);
}

int ZtNetwork_Unused(u32) {
    return -1;
}

int ZtNetwork_EnumerateSessions(NetSessionCallback callback, u32 user) {
    ZkNetwork& n = network_ctx();
    if (!n.net_provider) return no_provider("ZtNetwork_EnumerateSessions");
    if (n.net_provider->Enumerate(callback, user) != 0) {
        net_log("  WARNING network: ZtNetwork_EnumerateSessions() failure on Enumerate\n");
        return -1;
    }
    return 0;
}

int ZtNetwork_EnumeratePlayers(NetSessionEntry* session, NetPlayerCallback callback, u32 user) {
    ZkNetwork& n = network_ctx();
    if (!n.net_provider) return no_provider("ZtNetwork_EnumeratePlayers");
    if (n.net_provider->Enumerate(session, callback, user) != 0) {
        net_log("  WARNING network: ZtNetwork_EnumeratePlayers() failure on Enumerate\n");
        return -1;
    }
    return 0;
}

int ZtNetwork_Create(const char* session_name, const char* player_name, u32* local_slot,
                     void* provider_data) {
    ZkNetwork& n = network_ctx();
    if (!n.net_provider) return no_provider("ZtNetwork_Create");
    // On a two-player link the ids are fixed: the creator is 0 and the other side 1.
    // ZtNetwork_Join sets the mirror image, so neither side has to ask.
    if (n.two_player) {
        n.local_id = 0;
        n.localPlayerIndex = 0;
        n.peer_slot = 1;
        n.peer_id = 1;
    }
    if (n.net_provider->Start(session_name, player_name, n.most_players, provider_data) != 0) {
        net_log("  WARNING network: ZtNetwork_Create() failure on SP::Start()\n");
        return -1;
    }
    if (GetCurrentPlayers(n) != 0) {
        net_log("  WARNING network: ZtNetwork_Create() failure on GetCurrentPlayers()\n");
        return -1;
    }
    if (local_slot) *local_slot = n.localPlayerIndex;
    GetPlayerInfo(n);
    net_log("NEW PLAYERS ARE ALLOWED TO JOIN\n");
    // Comes last, when the creator already has a slot and the caller's list is filled.
    n.net_provider->AllowNewPlayers(1);
    return 0;
}

int ZtNetwork_Join(NetSessionEntry* session, const char* player_name, u32* local_slot, void* provider_data) {
    ZkNetwork& n = network_ctx();
    if (!n.net_provider) return no_provider("ZtNetwork_Join");
    const u32 start = now();
    if (n.two_player) {
        n.peer_slot = 0;
        n.peer_id = 0;
        n.local_id = 1;
        n.localPlayerIndex = 1;
    }
    // The newcomer does not know which exchange is running, so block_sequence_fits lets the first
    // numbered block through whatever its number.
    n.sequence = kNetSequenceNone;
    if (n.net_provider->Join(session, player_name, provider_data) != 0) {
        net_log("  WARNING network: ZtNetwork_Join() failure on Join\n");
        return -1;
    }
    if (!n.two_player) {
        // The host enters itself under id 0 with every provider.
        n.host_id = 0;
        // An empty map message is the request. The reply is handled inside Receive, so the flag
        // only has to be up before the first Receive. The request is sent once; if it or its reply
        // is lost, the time-out below ends the wait.
        SendSystemUserMessage(0, SU_PLAYER_MAP_MSG, nullptr, 0);
        n.waiting_for_player_map = 1;
        while (n.waiting_for_player_map) {
            n.net_provider->Receive(kRecvAll);
            if (!n.waiting_for_player_map) break;
            // The time is counted from before the provider's Join, so a slow join leaves less for
            // the map. Clearing the flag makes a map that comes too late count as unexpected.
            if (now() - start > kNetJoinTimeout) {
                n.waiting_for_player_map = 0;
                return -1;
            }
        }
    }
    // Must follow the map: its slots are the host's, and the players listed here are then found by
    // id. Listed first, they would fill the table in the provider's order, which may differ from
    // the host's.
    if (GetCurrentPlayers(n) != 0) {
        net_log("  WARNING network: ZtNetwork_Join() failure on GetCurrentPlayers()\n");
        return -1;
    }
    if (local_slot) *local_slot = n.localPlayerIndex;
    GetPlayerInfo(n);
    return 0;
}

// Ends the session and returns the context to its unused state. A failing Release is reported by
// the result, but the clean-up goes on to the end all the same. The callbacks, slots and buffers
// must be set again by ZtNetwork_Init before the next session.
int ZtNetwork_Stop() {
    ZkNetwork& n = network_ctx();
    net_log("INSIDE ZtNetwork_Stop\n");
    if (!n.net_provider) return -1;
    int result = 0;
    if (n.provider_pool_resets != ZtMemoryResetCount()) {
        // The memory pool was given back whole since the provider was made (a shut-down that
        // did not stop the network first, then the stop at exit), and the provider and the
        // composite buffer went with it: nothing of them is left to release.
        n.net_provider = nullptr;
        n.compositeBuffer = nullptr;
    } else if (n.net_provider->Release() != 0) {
        net_log("  WARNING network: ZtNetwork_Stop() failure on Release\n");
        result = -1;
    }
    net_provider_destroy(n.net_provider);
    n.net_provider = nullptr;
    if (n.compositeBuffer) ZtMemoryFree(n.compositeBuffer);
    n.compositeBuffer = nullptr;
    n.composite_size = 0;
    n.most_players = 0;
    n.exchange_buffer = nullptr;
    n.block_size = 0;
    n.sequence = 0;
    n.local_id = 0;
    n.host_id = 0;
    n.localPlayerIndex = 0;
    n.two_player = 0;
    n.stat_count = 0;
    n.stat_longest = 0;
    n.rtt_mean8 = 0;
    n.rtt_spread4 = 0;
    std::memset(n.leaving, 0, sizeof n.leaving);
    std::memset(n.awaiting_sequenced, 0, sizeof n.awaiting_sequenced);
    n.exchanges_begun = 0;
    n.exchange_timeout = kNetStartTimeout;
    n.block_under_way = nullptr;
    n.received = 0;
    n.waiting_for_player_map = 0;
    n.bulk_arrived = 0;
    n.localPlayerInfoPtr = nullptr;
    std::memset(n.net_players, 0, sizeof n.net_players);
    std::memset(n.took_unsequenced, 0, sizeof n.took_unsequenced);
    n.net_msg_callbacks = default_callbacks();
    return result;
}

// Changes the block size between exchanges. The composite buffer only grows: with 4 players, going
// from 64 to 100 bytes replaces 256 bytes by 400, and going back to 64 keeps the 400. A size of 0
// leaves it as it is.
int ZtNetwork_ChangeExchangeBuffer(void* buffer, u32 block_size) {
    ZkNetwork& n = network_ctx();
    if (!exchange_size_fits(n.most_players, block_size)) {
        net_log("  WARNING network: ZtNetwork_ChangeExchangeBuffer() block size %u is out of range\n",
                block_size);
        return -1;
    }
    n.exchange_buffer = static_cast<u8*>(buffer);
    n.block_size = block_size;
    const u32 needed = n.most_players * block_size;
    if (needed == 0) return 0;
    if (!n.compositeBuffer || n.composite_size < needed) {
        u8* fresh = static_cast<u8*>(ZtMemoryAlloc(needed));
        if (!fresh) {
            net_log("  WARNING network: ZtNetwork_ChangeExchangeBuffer() failure on buffer allocation\n");
            return -1;
        }
        if (n.compositeBuffer) {
            // The old contents are carried over, so a composite already gathered survives the
            // move. The old size is below the new one here, so the copy fits.
            std::memcpy(fresh, n.compositeBuffer, n.composite_size);
            ZtMemoryFree(n.compositeBuffer);
        }
        n.compositeBuffer = fresh;
        n.composite_size = needed;
    }
    return 0;
}

// Listing the players again can add newcomers but takes nobody out; removal is left to
// DeleteMsgCallback.
int ZtNetwork_GetPlayerInfo() {
    ZkNetwork& n = network_ctx();
    if (!n.net_provider) return no_provider("ZtNetwork_GetPlayerInfo");
    if (GetCurrentPlayers(n) != 0) {
        net_log("  WARNING network: ZtNetwork_GetPlayerInfo() failure on GetCurrentPlayers()\n");
        return -1;
    }
    return GetPlayerInfo(n);
}

int net_allow_new_players(u32 flag) {
    ZkNetwork& n = network_ctx();
    net_log(flag ? "NEW PLAYERS ARE ALLOWED TO JOIN\n" : "NEW PLAYERS ARE NOT ALLOWED TO JOIN\n");
    if (!n.net_provider) return -1;
    return n.net_provider->AllowNewPlayers(flag);
}

int net_reset_exchange_timeout(u32) {
    // The smoothed mean and spread are kept, so the next measured exchange computes the time-out
    // from them again.
    network_ctx().exchange_timeout = kNetStartTimeout;
    return 0;
}

void net_version_banner(NetVersionRecord* record) {
    if (!record) return;
    // The text is cut to the size of the banner field and always terminated.
    std::snprintf(record->banner, sizeof record->banner, "ZT NETWORK LIBRARY Version %.1f for DOS", 1.1);
    record->version = 1.1f;
}
