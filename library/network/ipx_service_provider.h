// The IPX service provider: hosts a session and advertises it with SAP, finds sessions and
// joins them, keeps every machine's table of players and their IPX addresses consistent as
// players arrive and leave, and carries the library's messages between players, guaranteed
// (acknowledged and resent) or plain. Received messages wait in a 32-slot queue until the
// library reads them.
//
// Everything runs in the main loop inside the calls of the library; the waits (joining,
// reading a player list, waiting for acknowledgements) poll the receive blocks themselves.
// Every packet from a peer passes through IPXDecodeMessage, which checks its kind, size,
// identifier and every count, index and text before anything uses it.
#pragma once

#include "base/types.h"
#include "library/network/ipx_driver.h"
#include "library/network/service_provider.h"

#include <cstddef>

VORLAK_PACKED_BEGIN
struct IPXPlayerRecord {
    u32 id;
    char name[kNetNameSize];
    IPXAddress address; // socket 0 marks a free record
    u16 acked_broadcast;
    u16 acked_removal;
};

// The host-info image: "QZHI", and the head of "QZHP" and "QZNP".
struct IPXHostInfo {
    char tag[4];
    u32 word4; // "QZNP": the host player id
    u32 zero8;
    NetAppId app;
    char session_name[kNetNameSize];
    u32 zero60;
    u32 host_id;
    u16 players;
    u16 max_players;
    u16 instance;
    u32 page; // "QZHP": the page answered
    u32 zero78;
};

struct IPXHostQuery { // "QZQH"
    char tag[4];
    u8 zero4[8];
    NetAppId app;
    u8 zero28[58];
};

struct IPXPlayerQuery { // "QZQP"
    char tag[4];
    u8 zero4[8];
    NetAppId app;
    u8 image[50]; // a client's joined-session image (not read)
    u32 page;
    u8 zero82[4];
};

constexpr u32 kIPXPageRecords = 6;
struct IPXHostPlayers { // "QZHP"
    IPXHostInfo info;
    IPXPlayerRecord records[kIPXPageRecords];
};

struct IPXJoinRequest { // "QZCJ"
    char tag[4];
    u8 zero4[8];
    NetAppId app;
    u8 zero28[48];
    u16 instance;
    u8 zero78[12];
    char name[kNetNameSize];
    IPXAddress address;
    u8 zero138[4];
};

struct IPXJoinAccepted { // "QZNP"
    IPXHostInfo info;
    IPXPlayerRecord record;
};

struct IPXSystemMessage { // "QZSA", "QZSD", "QZSK"
    char tag[4];
    u32 sender;
    u8 zero8[2];
    u8 sequence;
    u8 zero11;
    NetAppId app;
    IPXPlayerRecord record;
};

constexpr u32 kIPXMessageMax = 534; // stub and 530 payload bytes
constexpr u32 kIPXPayloadMax = 530;
struct IPXDataPacket { // "QZDG", "QZDN"
    char tag[4];
    u32 sender;
    u8 zero8[2];
    u8 sequence;
    u8 send_sequence;
    u8 message[kIPXMessageMax];
};

struct IPXDataAck { // "QZDA"
    char tag[4];
    u32 sender;
    u8 zero8[2];
    u8 sequence;
    u8 zero11;
};
VORLAK_PACKED_END
static_assert(sizeof(IPXPlayerRecord) == 56);
static_assert(offsetof(IPXPlayerRecord, name) == 4);
static_assert(offsetof(IPXPlayerRecord, address) == 36);
static_assert(offsetof(IPXPlayerRecord, acked_broadcast) == 52);
static_assert(offsetof(IPXPlayerRecord, acked_removal) == 54);
static_assert(sizeof(IPXHostInfo) == 82);
static_assert(offsetof(IPXHostInfo, app) == 12);
static_assert(offsetof(IPXHostInfo, session_name) == 28);
static_assert(offsetof(IPXHostInfo, host_id) == 64);
static_assert(offsetof(IPXHostInfo, players) == 68);
static_assert(offsetof(IPXHostInfo, max_players) == 70);
static_assert(offsetof(IPXHostInfo, instance) == 72);
static_assert(offsetof(IPXHostInfo, page) == 74);
static_assert(sizeof(IPXHostQuery) == 86);
static_assert(sizeof(IPXPlayerQuery) == 86);
static_assert(offsetof(IPXPlayerQuery, page) == 78);
static_assert(sizeof(IPXHostPlayers) == 418);
static_assert(offsetof(IPXHostPlayers, records) == 82);
static_assert(sizeof(IPXJoinRequest) == 142);
static_assert(offsetof(IPXJoinRequest, instance) == 76);
static_assert(offsetof(IPXJoinRequest, name) == 90);
static_assert(offsetof(IPXJoinRequest, address) == 122);
static_assert(sizeof(IPXJoinAccepted) == 138);
static_assert(offsetof(IPXJoinAccepted, record) == 82);
static_assert(sizeof(IPXSystemMessage) == 84);
static_assert(offsetof(IPXSystemMessage, sender) == 4);
static_assert(offsetof(IPXSystemMessage, sequence) == 10);
static_assert(offsetof(IPXSystemMessage, app) == 12);
static_assert(offsetof(IPXSystemMessage, record) == 28);
static_assert(sizeof(IPXDataPacket) == 546);
static_assert(offsetof(IPXDataPacket, send_sequence) == 11);
static_assert(offsetof(IPXDataPacket, message) == 12);
static_assert(sizeof(IPXDataAck) == 12);
static_assert(offsetof(IPXDataAck, sequence) == 10);

enum IPXMessageKind : u32 {
    kIPXInvalid = 0,
    kIPXHostQuery,      // QZQH
    kIPXHostInfo,       // QZHI
    kIPXPlayerQuery,    // QZQP
    kIPXHostPlayers,    // QZHP
    kIPXJoinRequest,    // QZCJ
    kIPXJoinAccepted,   // QZNP
    kIPXSystemAdd,      // QZSA
    kIPXSystemDelete,   // QZSD
    kIPXSystemAck,      // QZSK
    kIPXDataGuaranteed, // QZDG
    kIPXDataPlain,      // QZDN
    kIPXDataAck,        // QZDA
    kIPXSapResponse,    // a SAP General Service Response on the game socket
};

// A checked copy of a packet. Records hold terminated names and ids below kNetMaxPlayers.
struct IPXMessage {
    u32 kind = kIPXInvalid;
    u32 sender = 0;  // system, data and acknowledgement kinds; "QZNP": host player id
    u8 sequence = 0; // byte 10
    u8 send_sequence = 0;
    IPXHostInfo info = {};                         // QZHI, QZHP, QZNP (name terminated)
    u32 page = 0;                                  // QZQP, QZHP
    u16 instance = 0;                              // QZCJ
    char name[kNetNameSize] = {};                  // QZCJ
    IPXAddress address = {};                       // QZCJ
    IPXPlayerRecord records[kIPXPageRecords] = {}; // QZHP (free slots zero), QZNP and system: [0]
    const u8* message = nullptr;                   // data: the library message (stub and payload)
    u32 message_length = 0;                        // stub length + 4, at most kIPXMessageMax
    SapResponse sap = {};                          // SAP response (name terminated)
};

// The one decoding place for packets on the game socket. 1 when the packet may be used.
int IPXDecodeMessage(const u8* data, u32 size, const NetAppId& app, IPXMessage* out);
// "QZ.XV." and the four identifier words in lower-case hexadecimal, each followed by a point.
void IPXServiceName(const NetAppId& app, char name[48]);
// Whether an advertised service name names this identifier.
bool IPXServiceNameMatches(const char* name, u32 capacity, const NetAppId& app);

constexpr u16 kIPXServerType = ipx_net16(0x08BE);
constexpr u32 kIPXMaxFound = 32;
constexpr u32 kIPXQueueSlots = 32;

struct IPXFoundSession {
    IPXAddress host;
    char name[kNetNameSize];
    u32 heard; // hundredths of a second; 0 marks a free entry
    u16 instance;
};

struct IPXReceiveSlot {
    u8 message[kIPXMessageMax];
    u16 full;
    u32 sender;
};

// The provider data of a session entry: the host's address and the session instance.
VORLAK_PACKED_BEGIN
struct IPXSessionData {
    IPXAddress host;
    u16 instance;
};
VORLAK_PACKED_END
static_assert(sizeof(IPXSessionData) == 18);
static_assert(sizeof(IPXSessionData) <= sizeof(NetSessionEntry::provider_data));

class IPXServiceProvider : public ServiceProvider {
  public:
    IPXServiceProvider();
    ~IPXServiceProvider() override;

    int Join(NetSessionEntry* session, const char* player_name, void* provider_data) override;
    int Start(const char* session_name, const char* player_name, u32 most_players,
              void* provider_data) override;
    int Stop() override;
    int Enumerate(NetSessionCallback callback, u32 user) override;
    int Enumerate(NetSessionEntry* session, NetPlayerCallback callback, u32 user) override;
    int Init(NetAppId identifier, u32 unused, const MsgCallbackTable* table, u32 user) override;
    int Release() override;
    int Unnamed() override { return 0; }
    int AllowNewPlayers(u32 flag) override;
    int ReadMessage(u32* sender, u8* buffer, u32* size) override;
    int PeekMessage(u32* sender, u8* buffer, u32* size) override;
    int SendMessage(u32 receiver, const u8* message, u32 guaranteed) override;
    int DropMessage() override;

    // The receive pass.
    void Service();
    // Hands one packet to the handlers of the receive pass as if it had come from `from`
    // (the fuzz harness and tests).
    void HandlePacket(const u8* data, u32 size, const IPXAddress& from);

    // Read access for tests.
    u32 role() const { return role_; }
    const IPXAddress& own_address() const { return own_; }
    const IPXPlayerRecord* record(u32 id) const {
        return table_ && id < table_capacity_ ? &table_[id] : nullptr;
    }
    u32 records_in_use() const;
    const IPXFoundSession& found(u32 i) const { return found_[i]; }
    IPXDriver& driver() { return driver_; }
    u32 queued_messages() const;

    enum Role : u16 { kRoleNone = 0, kRoleHost = 1, kRoleClient = 2 };

  private:
    enum Mode { kModeService, kModeBroadcast, kModeSending };
    template <class F> void Drain(F&& handle);
    void HandleCommon(const IPXMessage& m, const IPXAddress& from, Mode mode);
    void HandleSystem(const IPXMessage& m, const IPXAddress& from);
    void HandleJoin(const IPXMessage& m, const IPXAddress& from, Mode mode);
    void AnswerPlayerQuery(const IPXMessage& m, const IPXAddress& from);
    void DeliverData(const IPXMessage& m, const IPXAddress& from);
    void BroadcastSystem(IPXSystemMessage* message);
    void DropSilentPlayers();
    // Whether a packet naming this player id came from that player's node.
    bool SpeaksFor(u32 id, const IPXAddress& from) const;
    // The player that adds and removes players: this machine as host, else the host joined
    // (the lowest id once it has left).
    u32 HostId() const;
    bool RemovalAllowed(u32 sender, const IPXAddress& from, u32 id) const;
    int SendMessageToPlayer(u32 receiver, const u8* message, u32 guaranteed);
    int ReadPlayerList(const IPXAddress& host);
    int Take(u32* sender, u8* buffer, u32* size, bool remove);
    void Queue(u32 sender, const u8* message, u32 size);
    void RefreshPlayers();
    void UpdateFound(const IPXMessage& m, const IPXAddress& from);
    void Send(const IPXAddress& to, const void* data, u32 size);
    void BuildSystem(IPXSystemMessage* m, const char tag[4], const IPXPlayerRecord& record);
    void FillHostInfo(IPXHostInfo* info, const char tag[4]) const;
    bool AllocTable(u32 most);
    void FreeTable();
    u32 PlayersInUse() const { return records_in_use(); }
    void ResetSequences(u32 id);

    IPXDriver driver_;
    u32 receive_area_ = 0;
    u32 receive_selector_ = 0;
    IPXPlayerRecord* table_ = nullptr;
    u32 table_capacity_ = 0;
    IPXFoundSession found_[kIPXMaxFound] = {};
    u16 found_top_ = 0;
    IPXAddress own_ = {};
    NetSessionEntry current_;
    IPXHostInfo host_info_ = {};
    // The joined session, as a client keeps it.
    struct Joined {
        u32 found_index, host_id, own_id, players, max_players, page;
    } joined_ = {};
    NetAppId app_ = {};
    IPXReceiveSlot* queue_ = nullptr;
    IPXDataPacket staging_ = {};
    char service_name_[48] = {};
    u16 role_ = kRoleNone;
    u8 system_sequence_ = 0;
    u8 send_sequence_[kNetMaxPlayers] = {};
    u8 receive_sequence_[kNetMaxPlayers] = {};
    u32 allow_new_ = 0;
    u16 instance_counter_ = 0;
    u32 max_players_ = 0;
    u32 broadcasting_ = 0;
};

// Makes an IPX provider in the library memory (the network library's factory, service 2).
ServiceProvider* IPXServiceProviderCreate();
