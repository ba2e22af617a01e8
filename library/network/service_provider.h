// The transport class of the network library, the 32-bit header of every network message,
// the message types, the table of message callbacks and the one decoding place through
// which every message from a peer passes before anything uses it.
#pragma once

#include "base/types.h"

#include <cstddef>

// ---------------------------------------------------------------------------------------
// Wire formats

// The header word of every message: bits 0-19 payload length, 20-23 sequence, 24-31 type.
VORLAK_PACKED_BEGIN
struct MessageStub {
    u32 word;
};
VORLAK_PACKED_END
static_assert(sizeof(MessageStub) == 4);

enum MessageType : u8 {
    kMsgUserData = 0,
    kMsgAddPlayer = 1,
    kMsgDeletePlayer = 2,
    kMsgReserved3 = 3,
    kMsgSystemUser = 4,
    kMsgRequestExchangeData = 5,
    kMsgRequestCompositeExchangeData = 6,
    kMsgUnidirectional = 7,
    kMsgReserved8 = 8,
};

// Type-mask bits of ServiceProvider::Receive.
constexpr u32 kRecvUserData = 0x001;
constexpr u32 kRecvAddPlayer = 0x002;
constexpr u32 kRecvDeletePlayer = 0x004;
constexpr u32 kRecvAll = 0x008;
constexpr u32 kRecvRequestExchange = 0x010;
constexpr u32 kRecvRequestComposite = 0x020;
constexpr u32 kRecvUnidirectional = 0x040;
constexpr u32 kRecvSystemUser = 0x080;
constexpr u32 kRecvType8 = 0x100;
constexpr u32 kRecvSystemMessages = 0xB6;

constexpr u32 kNetMaxMessage = 1028; // header + 1024 payload bytes: the scratch buffer
constexpr u32 kNetNameSize = 32;     // names: at most 31 characters and a terminator
constexpr u32 kNetMaxSessions = 32;
constexpr u32 kNetMaxPlayers = 32;
constexpr u8 kNetSequenceNone = 15;
constexpr u8 SU_PLAYER_MAP_MSG = 0;

VORLAK_PACKED_BEGIN
// Type 1: +4 player id, +8 name (terminated, at most 31 characters).
struct NetAddPlayerMessage {
    MessageStub stub;
    u32 id;
    char name[kNetNameSize];
};
// Types 2, 5 and 6: +4 player id.
struct NetIdMessage {
    MessageStub stub;
    u32 id;
};
VORLAK_PACKED_END
static_assert(sizeof(NetAddPlayerMessage) == 40);
static_assert(offsetof(NetAddPlayerMessage, id) == 4);
static_assert(offsetof(NetAddPlayerMessage, name) == 8);
static_assert(sizeof(NetIdMessage) == 8);
static_assert(offsetof(NetIdMessage, id) == 4);

// Bulk transfer (type 7) commands and their records.
enum BulkCommand : u32 { kBulkRts = 0, kBulkCts = 1, kBulkData = 2, kBulkEnd = 3, kBulkAbort = 4 };
constexpr u32 kBulkPageSize = 512;
constexpr u32 kBulkWindow = 3;
constexpr u32 kBulkMaxWindow = 16;
constexpr u32 kBulkMaxMessage = 524;

VORLAK_PACKED_BEGIN
struct BulkRtsMessage {
    MessageStub stub;
    u32 command;
    u32 total_size;
    u32 page_size;
    u32 window;
};
struct BulkCtsMessage {
    MessageStub stub;
    u32 command;
    u32 first_page;
    u32 last_page;
};
struct BulkDataMessage {
    MessageStub stub;
    u32 command;
    u32 page;
    u8 data[kBulkPageSize];
};
struct BulkCommandMessage { // END and ABORT
    MessageStub stub;
    u32 command;
};
VORLAK_PACKED_END
static_assert(sizeof(BulkRtsMessage) == 20);
static_assert(offsetof(BulkRtsMessage, total_size) == 8);
static_assert(offsetof(BulkRtsMessage, page_size) == 12);
static_assert(offsetof(BulkRtsMessage, window) == 16);
static_assert(sizeof(BulkCtsMessage) == 16);
static_assert(offsetof(BulkCtsMessage, first_page) == 8);
static_assert(offsetof(BulkCtsMessage, last_page) == 12);
static_assert(sizeof(BulkDataMessage) == kBulkMaxMessage);
static_assert(offsetof(BulkDataMessage, page) == 8);
static_assert(offsetof(BulkDataMessage, data) == 12);
static_assert(sizeof(BulkCommandMessage) == 8);

// ---------------------------------------------------------------------------------------
// The one decoding place. Every message that a provider hands up is checked here before any
// of its fields is used: the header's length against the message size, the type, and each
// type's payload size and contents. A message that fails is dropped by the caller.

struct NetDecodedMessage {
    u32 length;  // payload bytes behind the header
    u8 type;     // 0..8
    u8 sequence; // 0..15
    const u8* payload;
    u32 id;                  // types 1, 2, 5, 6
    char name[kNetNameSize]; // type 1, terminated
    u8 sys_type;             // type 4
    const u8* data;          // type 4: behind sys_type; type 7 DATA: the page bytes
    u32 data_length;
    // Type 7
    u32 command;
    u32 field[3]; // RTS: total, page size, window; CTS: first, last; DATA: page
};

// 1 when the message is well formed, 0 when it must be dropped.
int NetDecodeMessage(const u8* message, u32 size, NetDecodedMessage* out);

// ---------------------------------------------------------------------------------------
// Session, player and service records

struct NetSessionEntry {
    u32 id = 0;
    u32 in_use = 0;
    char name[kNetNameSize] = {};
    u8 provider_data[20] = {};
};

struct NetPlayerEntry {
    u32 id;
    u32 is_local;
    u32 is_host;
    char name[kNetNameSize];
};

struct NetServiceEntry {
    u8 unused;
    char name[31];
};

struct NetAppId {
    u32 word[4];
};
static_assert(sizeof(NetAppId) == 16);

using NetSessionCallback = void (*)(NetSessionEntry* session, u32 user);
using NetPlayerCallback = void (*)(NetPlayerEntry* player, u32 user);

struct MsgCallbackTable {
    void (*add)(u32 id, const char* name, u32 user);
    void (*remove)(u32 id, u32 user);
    void (*host)(u32 new_host, u32 user);
    void (*user_system)(u32 user);
    u8* (*user_data)(u32 sender, u32 size, u32 sequence, u32 user);
    void (*request_exchange)(u32 id, u32 sequence, u32 user);
    void (*request_composite)(u32 id, u32 sequence, u32 user);
    u8* (*unidirectional)(u32 sender, u32 size, u32 user);
    void (*system_user)(u32 sender, const u8* payload, u32 length, u32 user);
    void (*type8)(u32 sender, u8* message); // the routine owns the message (library memory)
};

extern const MsgCallbackTable nil_msg_callbacks;

// The network log: its lines are formatted nowhere in this configuration.
void net_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void net_copy_text(char* destination, const char* source, u32 size);

// ---------------------------------------------------------------------------------------
// ServiceProvider

class ServiceProvider {
  public:
    ServiceProvider();
    ServiceProvider(const ServiceProvider&) = delete;
    ServiceProvider& operator=(const ServiceProvider&) = delete;

    // Virtual operations, in slot order.
    virtual ~ServiceProvider();
    virtual int Join(NetSessionEntry* session, const char* player_name, void* provider_data) = 0;
    virtual int Start(const char* session_name, const char* player_name, u32 most_players,
                      void* provider_data) = 0;
    virtual int Stop() = 0;
    virtual int Enumerate(NetSessionCallback callback, u32 user) = 0;
    virtual int Enumerate(NetSessionEntry* session, NetPlayerCallback callback, u32 user) = 0;
    virtual int Init(NetAppId identifier, u32 unused, const MsgCallbackTable* table, u32 user) = 0;
    virtual int Release();
    virtual int Unnamed() { return 0; }
    virtual int AllowNewPlayers(u32 flag);
    // Nonzero when a whole message was taken (read) or copied (peek). When the buffer is too
    // small the result is 0 and *size is set to the message's size; when the queue is empty
    // the result is 0 and *size is 0.
    virtual int ReadMessage(u32* sender, u8* buffer, u32* size) = 0;
    virtual int PeekMessage(u32* sender, u8* buffer, u32* size) = 0;
    virtual int SendMessage(u32 receiver, const u8* message, u32 guaranteed) = 0;
    // Takes the message at the head of the queue out whatever its size; 0, or -1 when the
    // queue is empty. Used for messages too large for the scratch buffer.
    virtual int DropMessage() = 0;

    // Non-virtual operations.
    int Init(const MsgCallbackTable* table, u32 user);
    int AddPlayer(u32 id, const char* name, u32 is_local, u32 is_host);
    int RemovePlayer(u32 id);
    void ClearPlayers() { player_count_ = 0; }
    void ClearSessions();
    NetSessionEntry* AddSession(u32 id, const char* name);
    int EnumeratePlayers(NetPlayerCallback callback, u32 user);
    int EnumeratePlayersForSessionRunning(NetPlayerCallback callback, u32 user);
    void HandOverHost(u32 departing_id);

    static void EncodeMessageStub(u8* message, u32 length, u8 type, u8 sequence);
    static void DecodeMessageStub(const u8* message, u32* length, u8* type, u8* sequence);
    static void EncodeAddPlayerMessage(u8* message, u32 id, const char* name);
    static u32 AddPlayerMessageSize(const char* name);
    static int DecodeAddPlayerMessage(const u8* message, u32* id, char* name);
    static void EncodeDeletePlayerMessage(u8* message, u32 id);
    static u32 DeletePlayerMessageSize() { return 8; }
    static void EncodeRequestExchangeDataMessage(u8* message, u32 requester, u8 sequence);
    static void EncodeRequestCompositeExchangeDataMessage(u8* message, u32 requester, u8 sequence);
    static int DecodeIdMessage(const u8* message, u32* id);

    int HandleAddPlayerMessage(const u8* message);
    int HandleDeletePlayerMessage(const u8* message);

    int Receive(u32 mask);
    int LookForSystemMessages() { return Receive(kRecvSystemMessages); }
    int Send(u32 receiver, const u8* message);
    int BroadcastSystemMessage(const u8* message);

    // Read access for the upper layer and tests.
    u32 local_player_id() const { return m_localPlayerId; }
    u32 player_count() const { return player_count_; }
    const NetPlayerEntry& player(u32 i) const { return players_[i]; }
    const NetPlayerEntry* FindPlayer(u32 id) const;
    u32 connected() const { return m_connectToSession; }
    // The sender of the message being handed to a callback (the own id for local delivery).
    u32 current_sender() const { return current_sender_; }
    // Whether a message from this sender may be taken: a player speaks only for itself,
    // the players of the session are added and removed only by the host (a host that has
    // gone silent by the player who takes over from it).
    bool SenderMaySpeak(const NetDecodedMessage& m, u32 sender) const;
    u32 initialised() const { return initialised_; }
    u32 setup_count() const { return setup_count_; }
    const char* session_name() const { return session_name_; }
    NetSessionEntry* session(u32 i) { return &sessions_[i]; }

  protected:
    u32 m_localPlayerId = 0;
    NetSessionEntry sessions_[kNetMaxSessions];
    u32 setup_count_ = 0;
    u32 m_connectToSession = 0;
    u32 player_count_ = 0;
    NetPlayerEntry players_[kNetMaxPlayers] = {};
    char session_name_[kNetNameSize] = {};
    const MsgCallbackTable* callbacks_ = &nil_msg_callbacks;
    u32 initialised_ = 0;
    u32 user_ = 0;
    u32 current_sender_ = 0;

  private:
    void DeliverLocally(const NetDecodedMessage& m, const u8* message);
};

// Providers live in the library memory; this makes one there and the matching destroy
// gives it back.
void* net_provider_memory(u32 size);
void net_provider_destroy(ServiceProvider* provider);
