// The network library: choosing and creating the service provider, hosting and joining a
// session, the slot table of players, the per-turn exchange (host-collected, or direct
// between two machines on a serial or modem link) and the bulk transfer.
//
// All of the library's state lives in a ZkNetwork context. The ZtNetwork_ functions work on
// the current context of the calling thread, which is the library's default context unless
// ZtNetwork_SetContext names another (tests run several machines in one process, one
// context and one thread each).
#pragma once

#include "base/types.h"
#include "library/network/service_provider.h"

#include <cstddef>

VORLAK_PACKED_BEGIN
// One slot of the slot table; also the wire form of the player map.
struct NetPlayerSlot {
    u32 id;
    u32 active;
    u32 received;
    char name[kNetNameSize];
};
VORLAK_PACKED_END
static_assert(sizeof(NetPlayerSlot) == 44);
static_assert(offsetof(NetPlayerSlot, active) == 4);
static_assert(offsetof(NetPlayerSlot, received) == 8);
static_assert(offsetof(NetPlayerSlot, name) == 12);

// The caller's player list, one record per slot.
struct NetPlayerInfo {
    char name[kNetNameSize];
    u32 active;
};

// The settings record of the serial and modem services, copied whole by their providers.
struct SerialSettings {
    u32 com_port; // 0..3 for COM1..COM4
    u32 baud_rate;
    s32 irq;  // -1 keeps the port's standard IRQ
    u32 kind; // 1 serial cable, 2 modem (set by ZtNetwork_Init)
    const char* init_command;
    const char* dial_prefix;
    const char* hangup_command;
    const char* answer_command;
};

// The same settings in the other packed layout: one leading byte that carries nothing, then
// the values.
VORLAK_PACKED_BEGIN
struct NetPackedSerialSettings {
    u8 unused;
    u32 com_port;
    u32 baud_rate;
    s32 irq;
};
VORLAK_PACKED_END
static_assert(sizeof(NetPackedSerialSettings) == 13);

// The largest exchange: most players x block size (the copy of the last block broadcast).
constexpr u32 kNetMaxExchange = 1024;
constexpr u32 kNetStartTimeout = 250;
// The time-out of an exchange follows the measured round trip (its mean and spread), never
// below this; from the third time-out of one exchange on, each doubles the next wait, up to
// the longest.
constexpr u32 kNetMinTimeout = 20;
constexpr u32 kNetMaxWaitLimit = 1000;
// A player not heard from for this long while it is waited for is given up.
constexpr u32 kNetSilenceLimit = 10000;
constexpr u32 kNetJoinTimeout = 10000;

// Makes the provider of a service (0 serial, 1 modem, 2 IPX) in the library memory
// (net_provider_memory); none when the service is not available. Settings is the service's
// settings record or none.
using NetProviderFactory = ServiceProvider* (*)(u32 service_index, void* settings, void* user);

struct ZkNetwork {
    ZkNetwork();
    ~ZkNetwork();
    ZkNetwork(const ZkNetwork&) = delete;
    ZkNetwork& operator=(const ZkNetwork&) = delete;

    ServiceProvider* net_provider = nullptr;
    // ZtMemoryResetCount() when the provider was made: the provider and the composite buffer
    // live in the library's memory pool, and a pool given back since took them along.
    u32 provider_pool_resets = 0;
    NetProviderFactory factory = nullptr;
    void* factory_user = nullptr;

    u32 most_players = 0;
    u8* exchange_buffer = nullptr;
    u32 block_size = 0;
    u8* compositeBuffer = nullptr;
    u32 composite_size = 0;
    NetPlayerInfo* localPlayerInfoPtr = nullptr;
    NetPlayerSlot net_players[kNetMaxPlayers] = {};
    // A block without a sequence (from a machine that has just joined) is taken once per slot:
    // a copy of it that arrives later would stand in for a later exchange.
    u8 took_unsequenced[kNetMaxPlayers] = {};
    u32 localPlayerIndex = 0;
    u32 local_id = 0;
    u32 host_id = 0;
    u8 sequence = 0;

    u32 exchange_timeout = kNetStartTimeout;
    u32 stat_count = 0;   // exchanges measured
    u32 stat_longest = 0; // the longest round trip measured
    u32 rtt_mean8 = 0;    // smoothed round trip, eighths of a millisecond (0: none yet)
    u32 rtt_spread4 = 0;  // its mean deviation, quarters of a millisecond
    // When each slot's player was last heard from during the exchange under way.
    u32 heard_at[kNetMaxPlayers] = {};
    // Slots given up or left whose entry in the caller's list still shows the player: the
    // list changes on every machine with the same exchange, the one whose composite the host
    // sends after telling everybody (clients), or sends (host).
    u8 leaving[kNetMaxPlayers] = {};
    u8 exchanges_begun = 0; // set by the first exchange: until then (the lobby) a leaver goes at once
    // The slot's first block (without a sequence) was taken; its next block has one.
    u8 awaiting_sequenced[kNetMaxPlayers] = {};
    u32 giving_up = 0; // a removal sent to the own id by the library itself
    // Counters for the test tools.
    u32 resend_requests = 0; // requests for a block or composite sent
    u32 players_given_up = 0;
    u32 start_time = 0;
    u32 wait_limit = 0;
    u8* block_under_way = nullptr;
    u32 received = 0; // composite received (clients), peer's block received (two-player)
    u32 waiting_for_player_map = 0;

    // Two-player mode.
    u32 two_player = 0;
    u32 peer_slot = 0;
    u32 peer_id = 0;
    u8 lastMessage[kNetMaxMessage] = {};
    u8 older_message[kNetMaxMessage] = {};
    u32 last_send_time = 0;
    u32 two_player_timeout = 0;
    u32 last_answer_ticks = 0;
    u32 last_answer_set = 0;

    MsgCallbackTable net_msg_callbacks;
    SerialSettings packed_settings{}; // filled from the packed layout

    u8 deletePlayerBuffer[8] = {};
    u8 requestExchangeDataBuffer[8] = {};
    u8 requestCompositeExchangeDataBuffer[8] = {};
    u8 systemUserBuffer[kNetMaxMessage] = {};
    u8 last_broadcast[kNetMaxExchange] = {};

    // Bulk transfer.
    u8 bulk_buffer[kBulkMaxMessage] = {};
    u32 bulk_arrived = 0;
    u32 bulk_sender = 0;
    u32 bulk_size = 0;
    u8 rts_buffer[sizeof(BulkRtsMessage)] = {};
    u8 cts_buffer[sizeof(BulkCtsMessage)] = {};
    u8 data_buffer[sizeof(BulkDataMessage)] = {};
    u8 end_buffer[sizeof(BulkCommandMessage)] = {};
    u8 abort_buffer[sizeof(BulkCommandMessage)] = {};
};

// The current context of this thread (never none) and the library's default context.
ZkNetwork* ZtNetwork_Context();
ZkNetwork* ZtNetwork_DefaultContext();
// Makes a context current for this thread; none makes the default context current again.
void ZtNetwork_SetContext(ZkNetwork* context);
// Sets the factory through which the current context makes its providers.
void ZtNetwork_SetProviderFactory(NetProviderFactory factory, void* user);
// The factory of every context that has none of its own (the real transports register here).
void ZtNetwork_SetDefaultProviderFactory(NetProviderFactory factory, void* user);

// Makes a context current for the lifetime of the object.
class ZtNetworkScope {
  public:
    explicit ZtNetworkScope(ZkNetwork* context) : previous_(ZtNetwork_Context()) {
        ZtNetwork_SetContext(context);
    }
    ~ZtNetworkScope() { ZtNetwork_SetContext(previous_); }
    ZtNetworkScope(const ZtNetworkScope&) = delete;
    ZtNetworkScope& operator=(const ZtNetworkScope&) = delete;

  private:
    ZkNetwork* previous_;
};

using NetServiceCallback = void (*)(NetServiceEntry* service, u32 user);

int ZtNetwork_EnumerateServices(NetServiceCallback callback, u32 user);
int ZtNetwork_Init(u32 service_index, NetAppId identifier, u32 most_players, void* exchange_buffer,
                   u32 block_size, NetPlayerInfo* player_list, void* settings);
int ZtNetwork_EnumerateSessions(NetSessionCallback callback, u32 user);
int ZtNetwork_EnumeratePlayers(NetSessionEntry* session, NetPlayerCallback callback, u32 user);
int ZtNetwork_Create(const char* session_name, const char* player_name, u32* local_slot, void* provider_data);
int ZtNetwork_Join(NetSessionEntry* session, const char* player_name, u32* local_slot, void* provider_data);
int ZtNetwork_Stop();
int ZtNetwork_StartExchange(void* own_block);
int ZtNetwork_CompleteExchange(void* own_block);
int ZtNetwork_Exchange(void* own_block);
int ZtNetwork_ChangeExchangeBuffer(void* buffer, u32 block_size);
int ZtNetwork_GetPlayerInfo();
int ZtNetwork_Send(u32 slot, const void* data, u32 size);
int ZtNetwork_Receive(u32 slot, void* buffer, u32 buffer_size);
int net_allow_new_players(u32 flag);
int net_reset_exchange_timeout(u32 unused);

struct NetVersionRecord {
    char banner[80];
    float version;
};
void net_version_banner(NetVersionRecord* record);

// The entry points by service type (1 and 6 IPX, 2 and 5 modem, 3 and 4 serial).
int ZtNetwork_InitByType(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                         u32 block_size, NetPlayerInfo* player_list, void* settings);
// The same, the serial or modem settings first copied out of the packed layout.
int ZtNetwork_InitByTypeSerial(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                               u32 block_size, NetPlayerInfo* player_list,
                               const NetPackedSerialSettings* packed);
int ZtNetwork_InitByTypeModem(u32 service_type, NetAppId identifier, u32 most_players, void* exchange_buffer,
                              u32 block_size, NetPlayerInfo* player_list,
                              const NetPackedSerialSettings* packed);
int ZtNetwork_Unused(u32 value);

int net_slot_find(u32 id, u32* slot);

// The library's internal operations, offered for the providers and tests.
int SendSystemUserMessage(u32 receiver, u8 sys_type, const void* data, u32 length);
int HostDataCollection();
int HostDataBroadcast();
int StartTwoPlayerExchange(void* own_block);
int CompleteTwoPlayerExchange(void* own_block);

// Checks a player map (the data of an SU_PLAYER_MAP_MSG) against most players: exact size,
// flags 0 or 1, terminated names, no id twice among the active slots. 1 when it may be used.
int NetDecodePlayerMap(const u8* data, u32 length, u32 most_players, NetPlayerSlot* slots);

// Internal to the library's files.
namespace net_internal {
void sequence_advance(ZkNetwork& n);
// One round trip of an exchange without time-out: the time-out follows it.
void measure_exchange(ZkNetwork& n, u32 round_trip);
// The wait after the given number of time-outs of one exchange.
u32 backoff_wait(const ZkNetwork& n, u32 timeouts);
// A message from this id was received: it is alive.
void heard_from(ZkNetwork& n, u32 id);
// Whether the id's player has been silent for the silence limit.
bool silent_too_long(const ZkNetwork& n, u32 id);
// Gives a player up on this machine (a removal sent to the own id).
void give_up_player(ZkNetwork& n, u32 id);
u8* UserDataMsgCallback(u32 sender, u32 size, u32 sequence, u32 user);
void RequestExchangeDataMsgCallback(u32 id, u32 sequence, u32 user);
void RequestCompositeExchangeDataMsgCallback(u32 id, u32 sequence, u32 user);
u8* TwoPlayerCallback(u32 sender, u32 size, u32 sequence, u32 user);
void TwoPlayerReqExDataMsgCallback(u32 id, u32 sequence, u32 user);
u8* UnidirectionalMsgCallback(u32 sender, u32 size, u32 user);
int slot_of(const ZkNetwork& n, u32 id); // the active slot of an id, or -1
// Whether a block of this sequence from this slot belongs to the exchange under way.
bool block_sequence_fits(ZkNetwork& n, int slot, u32 sequence);
u32 now();
} // namespace net_internal
