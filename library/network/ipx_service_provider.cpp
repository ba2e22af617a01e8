/*
 * Runs multiplayer sessions over the IPX driver layer, as host or as client. Drain is the single
 * way in: it empties the receive blocks, decodes each packet and passes it to a handler, either
 * HandleCommon or the one of a call that is waiting for an answer. Waiting calls poll in loops and
 * resend, so handlers can nest and session state can change during a wait. table_ is the record of
 * who is in the session; the player list of the base class is rebuilt from it. Messages for the
 * game pass through queue_, which the game must keep reading.
 */
#include "library/network/ipx_service_provider.h"

#include "platform/clock.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr u32 kReceiveBlocks = kIPXAreaBlocks;
// Times are in clock ticks of a hundredth of a second: a found session lives 7 seconds, a
// broadcast waits up to 10 and resends every half second.
constexpr u32 kFoundLifetime = 700;
constexpr u32 kQueryResend = 25;
constexpr u32 kPlayerQueryGiveUp = 300;
constexpr u32 kJoinAnswerWait = 200;
constexpr u32 kJoinGiveUp = 1000;
constexpr u32 kListGiveUp = 3000;
constexpr u32 kBroadcastWait = 1000;
constexpr u32 kBroadcastResend = 50;
constexpr u32 kDropResend = 100;
constexpr u32 kAckWait = 500;
constexpr u32 kDataResend = 6;
// Smallest player table. The table can therefore be larger than the session, so its capacity must
// not be taken for the player limit.
constexpr u32 kMinRecords = 5;

u32 ipx_now() {
    return platform::clock_ticks();
}

// Both sides of a tag comparison are loaded this way, so the byte order of the machine does not
// matter.
u32 tag_word(const char* t) {
    u32 v;
    std::memcpy(&v, t, 4);
    return v;
}

// Links a packet tag to its message kind and to the exact size such a packet must have.
struct TagSize {
    const char* tag;
    u32 kind;
    u32 size;
};
const TagSize kTags[] = {
    {"QZQH", kIPXHostQuery, sizeof(IPXHostQuery)},     {"QZHI", kIPXHostInfo, sizeof(IPXHostInfo)},
    {"QZQP", kIPXPlayerQuery, sizeof(IPXPlayerQuery)}, {"QZHP", kIPXHostPlayers, sizeof(IPXHostPlayers)},
    {"QZCJ", kIPXJoinRequest, sizeof(IPXJoinRequest)}, {"QZNP", kIPXJoinAccepted, sizeof(IPXJoinAccepted)},
    {"QZSA", kIPXSystemAdd, sizeof(IPXSystemMessage)}, {"QZSD", kIPXSystemDelete, sizeof(IPXSystemMessage)},
    {"QZSK", kIPXSystemAck, sizeof(IPXSystemMessage)}, {"QZDG", kIPXDataGuaranteed, sizeof(IPXDataPacket)},
    {"QZDN", kIPXDataPlain, sizeof(IPXDataPacket)},    {"QZDA", kIPXDataAck, sizeof(IPXDataAck)},
};

// Must pass before text from a packet is used as a C string, or reading it could run past the
// field.
bool terminated(const char* text, u32 capacity) {
    return std::memchr(text, 0, capacity) != nullptr;
}

// A record as it may be used: a terminated name and an id inside the tables.
bool record_ok(const IPXPlayerRecord& r) {
    return r.id < kNetMaxPlayers && terminated(r.name, kNetNameSize);
}
// A nonzero socket marks a taken slot, so assigning an empty record is all it takes to free one.
bool record_in_use(const IPXPlayerRecord& r) {
    return r.address.socket != 0;
}
// Bounds the counts that later size the player table and steer the paging. A maximum of zero is
// refused, since a session has at least its host.
bool info_ok(const IPXHostInfo& info) {
    return terminated(info.session_name, kNetNameSize) && info.players <= kNetMaxPlayers &&
           info.max_players >= 1 && info.max_players <= kNetMaxPlayers;
}

// Compares the node alone, so network and socket may differ. Two programs on one machine count as
// the same peer.
bool same_node(const IPXAddress& a, const IPXAddress& b) {
    return std::memcmp(a.node, b.node, 6) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Decoding

void IPXServiceName(const NetAppId& app, char name[48]) {
    // Four words of up to eight hex digits, each with a dot, plus the six-character prefix make at
    // most 42 characters, which fits the 48-byte SAP name.
    std::snprintf(name, 48, "QZ.XV.%x.%x.%x.%x.", app.word[0], app.word[1], app.word[2], app.word[3]);
}

// Compares the words as numbers, so letter case and leading zeros do not matter: "0A" equals "a".
// Each of the four groups needs at least one digit and a closing dot; text after the fourth dot is
// ignored.
bool IPXServiceNameMatches(const char* name, u32 capacity, const NetAppId& app) {
    if (!name || !terminated(name, capacity)) return false;
    if (std::strncmp(name, "QZ.XV.", 6) != 0) return false;
    const char* p = name + 6;
    for (int g = 0; g < 4; ++g) {
        char group[20];
        u32 n = 0;
        while (*p && *p != '.') {
            if (n >= sizeof group - 1) return false;
            group[n++] = *p++;
        }
        if (*p != '.' || n == 0) return false;
        ++p;
        group[n] = 0;
        u64 v = 0;
        for (u32 i = 0; i < n; ++i) {
            const char c = group[i];
            u32 d;
            if (c >= '0' && c <= '9')
                d = static_cast<u32>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<u32>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<u32>(c - 'A' + 10);
            else
                return false;
            // The check after every digit keeps the 64-bit value from overflowing, however many
            // digits follow.
            v = v * 16 + d;
            if (v > 0xFFFFFFFFull) return false;
        }
        if (v != app.word[g]) return false;
    }
    return true;
}

// Turns raw bytes into a checked message, so handlers can rely on terminated names and ids below
// kNetMaxPlayers. Returns 1 on success. On 0 the output may be partly filled, but its kind is not
// set. For data packets out->message points into the input, which must outlive the message.
int IPXDecodeMessage(const u8* data, u32 size, const NetAppId& app, IPXMessage* out) {
    if (!data || !out || size < 4) return 0;
    *out = IPXMessage{};
    const u32 word = tag_word(reinterpret_cast<const char*>(data));
    const TagSize* t = nullptr;
    for (const TagSize& k : kTags)
        if (tag_word(k.tag) == word) t = &k;
    if (!t) {
        // A SAP answer to our query comes to the game socket too.
        if (size < sizeof(SapResponse)) return 0;
        SapResponse r;
        std::memcpy(&r, data, sizeof r);
        if (r.response_type != kSapGeneralResponse || !terminated(r.name, sizeof r.name)) return 0;
        out->sap = r;
        out->kind = kIPXSapResponse;
        return 1;
    }
    if (size != t->size) return 0;
    const bool data_kind =
        t->kind == kIPXDataGuaranteed || t->kind == kIPXDataPlain || t->kind == kIPXDataAck;
    // Packets of other applications are dropped here. Data packets and their acknowledgements
    // carry no application id, since offset 12 of a data packet is already the message; those are
    // checked later against the player table.
    if (!data_kind && std::memcmp(data + 12, &app, sizeof app) != 0) return 0;
    switch (t->kind) {
        case kIPXHostQuery: break;
        case kIPXHostInfo:
            std::memcpy(&out->info, data, sizeof out->info);
            if (!info_ok(out->info)) return 0;
            break;
        case kIPXPlayerQuery: {
            IPXPlayerQuery q;
            std::memcpy(&q, data, sizeof q);
            out->page = q.page;
            break;
        }
        case kIPXHostPlayers: {
            IPXHostPlayers p;
            std::memcpy(&p, data, sizeof p);
            if (!info_ok(p.info)) return 0;
            out->info = p.info;
            out->page = p.info.page;
            for (u32 i = 0; i < kIPXPageRecords; ++i) {
                const IPXPlayerRecord& r = p.records[i];
                // One bad record in use rejects the whole page. Free records are skipped and stay
                // empty in the output, so receivers have to test each one.
                if (record_in_use(r) && !record_ok(r)) return 0;
                if (record_in_use(r)) out->records[i] = r;
            }
            break;
        }
        case kIPXJoinRequest: {
            IPXJoinRequest j;
            std::memcpy(&j, data, sizeof j);
            // The socket has to be nonzero because it becomes the mark of a used slot once the
            // player is admitted.
            if (!terminated(j.name, kNetNameSize) || j.address.socket == 0) return 0;
            out->instance = j.instance;
            std::memcpy(out->name, j.name, kNetNameSize);
            out->address = j.address;
            break;
        }
        case kIPXJoinAccepted: {
            IPXJoinAccepted a;
            std::memcpy(&a, data, sizeof a);
            if (!info_ok(a.info) || !record_ok(a.record) || !record_in_use(a.record)) return 0;
            out->info = a.info;
            // In an acceptance, word4 of the host information holds the sender's id.
            out->sender = a.info.word4;
            out->records[0] = a.record;
            break;
        }
        case kIPXSystemAdd:
        case kIPXSystemDelete:
        case kIPXSystemAck: {
            IPXSystemMessage s;
            std::memcpy(&s, data, sizeof s);
            if (s.sender >= kNetMaxPlayers || !record_ok(s.record)) return 0;
            // Adding a player with an empty address would store a record that looks free. Removals
            // and acknowledgements may carry one.
            if (t->kind == kIPXSystemAdd && !record_in_use(s.record)) return 0;
            out->sender = s.sender;
            out->sequence = s.sequence;
            out->records[0] = s.record;
            break;
        }
        case kIPXDataGuaranteed:
        case kIPXDataPlain: {
            IPXDataPacket d;
            std::memcpy(&d.sender, data + 4, 4);
            if (d.sender >= kNetMaxPlayers) return 0;
            u32 stub;
            std::memcpy(&stub, data + 12, 4);
            // The low 20 bits of the first word are the payload length without that word itself: a
            // payload of 8 gives a message of 12 bytes. The limit keeps it within a queue slot.
            const u32 length = (stub & 0xFFFFF) + 4;
            if (length > kIPXMessageMax) return 0;
            out->sender = d.sender;
            out->sequence = data[10];
            out->send_sequence = data[11];
            out->message = data + 12;
            out->message_length = length;
            break;
        }
        case kIPXDataAck: {
            u32 sender;
            std::memcpy(&sender, data + 4, 4);
            if (sender >= kNetMaxPlayers) return 0;
            out->sender = sender;
            out->sequence = data[10];
            break;
        }
        default: return 0;
    }
    out->kind = t->kind;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Life cycle

IPXServiceProvider::IPXServiceProvider() = default;

// Release covers a provider that was fully initialised. The lines after it also free what a failed
// Init leaves behind, since the queue is allocated before the steps that can fail.
IPXServiceProvider::~IPXServiceProvider() {
    if (initialised_) IPXServiceProvider::Release();
    FreeTable();
    delete[] queue_;
    queue_ = nullptr;
    driver_ = IPXDriver{};
}

// Constructs the object in memory obtained from net_provider_memory. The driver is not touched
// until Init.
ServiceProvider* IPXServiceProviderCreate() {
    void* memory = net_provider_memory(sizeof(IPXServiceProvider));
    if (!memory) return nullptr;
    return new (memory) IPXServiceProvider();
}

// Acquires queue, base class, driver, socket and receive area in turn, and a failing step undoes
// the driver and base-class steps before it. initialised_ is set once all of them hold, so Release
// refuses a half-built provider. A second Init releases the first.
int IPXServiceProvider::Init(NetAppId identifier, u32, const MsgCallbackTable* table, u32 user) {
    net_log("  ZtNETWORK : Initialising IPXServiceProvider\n");
    if (initialised_) Release();
    instance_counter_ = 0;
    delete[] queue_;
    queue_ = new (std::nothrow) IPXReceiveSlot[kIPXQueueSlots]();
    if (!queue_) return -1;
    if (ServiceProvider::Init(table, user) != 0) return -1;
    if (driver_.Open() != 0) {
        net_log("  WARNING network: IPXServiceProvider::Init() failure on Initialise()\n");
        ServiceProvider::Release();
        return -1;
    }
    // Socket 0 lets the driver choose one. On success own_ holds the complete local address, which
    // is later sent in join requests and stored in the host's own record.
    own_ = IPXAddress{};
    if (driver_.OpenSocket(&own_, 0) != 0) {
        driver_.Close();
        ServiceProvider::Release();
        return -1;
    }
    receive_area_ = driver_.AllocPacketArea(kReceiveBlocks, &receive_selector_);
    if (!receive_area_) {
        driver_.CloseSocket(own_.socket);
        driver_.Close();
        ServiceProvider::Release();
        return -1;
    }
    for (u32 i = 0; i < kReceiveBlocks; ++i)
        driver_.QueueListen(IPXDriver::Block(receive_area_, i), own_.socket);
    // Submits the listens still in the table. Until then those blocks cannot receive anything.
    driver_.RunQueue();
    initialised_ = 1;
    app_ = identifier;
    for (IPXFoundSession& f : found_) f = IPXFoundSession{};
    found_top_ = 0;
    role_ = kRoleNone;
    FreeTable();
    allow_new_ = 1;
    IPXServiceName(app_, service_name_);
    net_log("MAX PACKET SIZE = %d\n", static_cast<int>(kIPXPayloadMax));
    return 0;
}

// Stop comes first because leaving a session still sends packets and waits for answers through the
// open socket.
int IPXServiceProvider::Release() {
    net_log("  ZtNETWORK : Releasing IPXServiceProvider\n");
    if (!initialised_) {
        net_log("  WARNING network: IPXServiceProvider::Release() not initialised\n");
        return -1;
    }
    if (m_connectToSession) Stop();
    for (IPXFoundSession& f : found_) f = IPXFoundSession{};
    found_top_ = 0;
    role_ = kRoleNone;
    // The socket is closed before the receive area is freed, because its blocks are still
    // listening and the driver could write into released memory.
    driver_.CloseSocket(own_.socket);
    driver_.Close();
    initialised_ = 0;
    if (receive_area_) driver_.FreePacketArea(receive_selector_);
    receive_area_ = 0;
    delete[] queue_;
    queue_ = nullptr;
    return ServiceProvider::Release();
}

// Frees the old table even if the new allocation fails, so after false there is no table at all.
// The new records are zeroed and hence free.
bool IPXServiceProvider::AllocTable(u32 most) {
    FreeTable();
    const u32 capacity = most < kMinRecords ? kMinRecords : most;
    table_ = new (std::nothrow) IPXPlayerRecord[capacity]();
    if (!table_) return false;
    table_capacity_ = capacity;
    return true;
}

void IPXServiceProvider::FreeTable() {
    delete[] table_;
    table_ = nullptr;
    table_capacity_ = 0;
}

u32 IPXServiceProvider::records_in_use() const {
    u32 n = 0;
    for (u32 i = 0; i < table_capacity_; ++i)
        if (record_in_use(table_[i])) ++n;
    return n;
}

u32 IPXServiceProvider::queued_messages() const {
    u32 n = 0;
    if (queue_)
        for (u32 i = 0; i < kIPXQueueSlots; ++i) n += queue_[i].full ? 1 : 0;
    return n;
}

// Makes numbering start at 0 again for the next player in this slot. Without it the first
// guaranteed message of a newcomer could be taken for a repeat.
void IPXServiceProvider::ResetSequences(u32 id) {
    if (id >= kNetMaxPlayers) return;
    send_sequence_[id] = 0;
    receive_sequence_[id] = 0;
}

// ---------------------------------------------------------------------------------------
// Packets

void IPXServiceProvider::Send(const IPXAddress& to, const void* data, u32 size) {
    driver_.QueueSend(own_.socket, &to, data, size);
}

// Visits each receive block once and hands decoded packets to the callback. Unreadable packets are
// dropped, but their blocks are put back to listening too.
template <class F> void IPXServiceProvider::Drain(F&& handle) {
    if (!receive_area_) return;
    for (u32 i = 0; i < kReceiveBlocks; ++i) {
        IPXPacketBlock* block = IPXDriver::Block(receive_area_, i);
        if (!IPXDriver::BlockDone(block)) continue;
        IPXAddress from{};
        const u32 n = driver_.ReadPacket(block, &from);
        // A private copy on this stack frame, because listening again wipes the block. Message
        // pointers lead into this copy, so a nested Drain in the handler cannot overwrite them.
        u8 copy[kIPXDataMax];
        if (n) std::memcpy(copy, block->data, n);
        // Listen again before handling: a handler may wait and read the blocks itself.
        driver_.QueueListen(block, own_.socket);
        IPXMessage m;
        if (n && IPXDecodeMessage(copy, n, app_, &m)) handle(m, from);
        // The handler may have released the provider, in which case the remaining blocks no longer
        // exist.
        if (!receive_area_) return;
    }
    driver_.RunQueue();
}

// Several replies share this structure and differ in the tag. Callers set page or word4 afterwards
// where their reply needs it.
void IPXServiceProvider::FillHostInfo(IPXHostInfo* info, const char tag[4]) const {
    *info = host_info_;
    std::memcpy(info->tag, tag, 4);
}

// Uses up one number of system_sequence_, which data packets draw from as well. The
// acknowledgement flags are local bookkeeping of the sender and are cleared before the record
// travels.
void IPXServiceProvider::BuildSystem(IPXSystemMessage* m, const char tag[4], const IPXPlayerRecord& record) {
    std::memset(m, 0, sizeof *m);
    std::memcpy(m->tag, tag, 4);
    m->sender = m_localPlayerId;
    m->sequence = system_sequence_++;
    m->app = app_;
    m->record = record;
    m->record.acked_broadcast = 0;
    m->record.acked_removal = 0;
}

// Copies the message into the lowest free slot, so callers may pass stack buffers. When every slot
// is taken the message is lost, with a log line as the only sign.
void IPXServiceProvider::Queue(u32 sender, const u8* message, u32 size) {
    if (!queue_ || size > kIPXMessageMax) return;
    for (u32 i = 0; i < kIPXQueueSlots; ++i) {
        IPXReceiveSlot& s = queue_[i];
        if (s.full) continue;
        std::memcpy(s.message, message, size);
        s.full = 1;
        s.sender = sender;
        return;
    }
    net_log("  WARNING network: IPXServiceProvider receive queue full, message dropped\n");
}

// Rebuilds the base-class player list from table_, so it has to follow each change to the table.
// The new player count goes to host_info_ on a host, where it is sent to others, and to joined_
// otherwise.
void IPXServiceProvider::RefreshPlayers() {
    ClearPlayers();
    const u32 host = role_ == kRoleClient ? joined_.host_id : 0;
    for (u32 i = 0; i < table_capacity_; ++i) {
        const IPXPlayerRecord& r = table_[i];
        if (!record_in_use(r)) continue;
        AddPlayer(r.id, r.name, r.id == m_localPlayerId ? 1 : 0, r.id == host ? 1 : 0);
    }
    if (role_ == kRoleHost)
        host_info_.players = static_cast<u16>(records_in_use());
    else
        joined_.players = records_in_use();
}

// Acknowledges an add or removal, then applies it if the sender is entitled to it. Repeats are
// harmless: they are acknowledged again but produce no second notice for the game.
void IPXServiceProvider::HandleSystem(const IPXMessage& m, const IPXAddress& from) {
    if (!table_) return;
    IPXSystemMessage ack;
    const IPXPlayerRecord own =
        m_localPlayerId < table_capacity_ ? table_[m_localPlayerId] : IPXPlayerRecord{};
    // BuildSystem takes a fresh number, but an acknowledgement has to echo the number it answers.
    // The counter is put back so that acknowledging does not consume one.
    const u8 keep = system_sequence_;
    BuildSystem(&ack, "QZSK", own);
    system_sequence_ = keep;
    ack.sequence = m.sequence;
    // Sent before the permission check, so even a refused message is acknowledged and its sender
    // stops repeating it. The receiver of the acknowledgement identifies this player by the id in
    // the enclosed record.
    Send(from, &ack, sizeof ack);
    driver_.RunQueue();

    const IPXPlayerRecord& r = m.records[0];
    if (r.id >= table_capacity_) return;
    // Players are added by the host only; a player is removed by itself or by the host.
    const bool allowed = m.kind == kIPXSystemAdd
                             ? role_ == kRoleClient && SpeaksFor(m.sender, from) && m.sender == HostId()
                             : RemovalAllowed(m.sender, from, r.id);
    if (!allowed) {
        net_log("  WARNING network: IPXServiceProvider system message from %u refused\n", m.sender);
        return;
    }
    IPXPlayerRecord& slot = table_[r.id];
    if (m.kind == kIPXSystemAdd) {
        // The same node and socket in the slot mean a repeated add, for which the game has already
        // been told.
        const bool known = record_in_use(slot) && same_node(slot.address, r.address) &&
                           slot.address.socket == r.address.socket;
        slot = r;
        slot.acked_broadcast = slot.acked_removal = 0;
        if (!known) {
            u8 notice[sizeof(NetAddPlayerMessage)];
            EncodeAddPlayerMessage(notice, r.id, r.name);
            Queue(m.sender, notice, AddPlayerMessageSize(r.name));
        }
    } else {
        // Noted before the slot is cleared, so that just the first of several removals produces a
        // notice.
        const bool was = record_in_use(slot);
        slot = IPXPlayerRecord{};
        ResetSequences(r.id);
        if (was) {
            u8 notice[8];
            EncodeDeletePlayerMessage(notice, r.id);
            Queue(m.sender, notice, sizeof notice);
        }
    }
    RefreshPlayers();
}

// Answers with one page of players, counted over used slots and not over table positions. The
// reply carries the total as well, from which the asker sees when it has them all.
void IPXServiceProvider::AnswerPlayerQuery(const IPXMessage& m, const IPXAddress& from) {
    const u32 max = host_info_.max_players;
    // The first test bounds the page number so that the multiplication in the second cannot wrap.
    // The second refuses pages that would start beyond the session's maximum.
    if (m.page >= max * kIPXPageRecords || m.page * kIPXPageRecords >= max) return;
    IPXHostPlayers p;
    std::memset(&p, 0, sizeof p);
    FillHostInfo(&p.info, "QZHP");
    p.info.page = m.page;
    u32 skip = m.page * kIPXPageRecords;
    u32 n = 0;
    for (u32 i = 0; i < table_capacity_ && n < kIPXPageRecords; ++i) {
        if (!record_in_use(table_[i])) continue;
        // Steps over the players of earlier pages. Page 1 skips kIPXPageRecords used slots,
        // wherever they lie in the table.
        if (skip) {
            --skip;
            continue;
        }
        p.records[n] = table_[i];
        p.records[n].acked_broadcast = p.records[n].acked_removal = 0;
        ++n;
    }
    Send(from, &p, sizeof p);
    driver_.RunQueue();
}

// Admits a client, or repeats the answer for one already admitted. Requests whose stated node is
// not the one they came from are ignored. Refusals are silent; the client finds out by its
// timeout.
void IPXServiceProvider::HandleJoin(const IPXMessage& m, const IPXAddress& from, Mode mode) {
    if (!table_ || !same_node(m.address, from)) return;
    // A client already in (its acceptance was lost) gets the same record again, full or not.
    for (u32 i = 0; i < table_capacity_; ++i) {
        IPXPlayerRecord& r = table_[i];
        if (!record_in_use(r) || !same_node(r.address, m.address) || i == m_localPlayerId) continue;
        // The client may have come back with another socket, and data must go to the current one.
        r.address.socket = from.socket;
        IPXJoinAccepted a;
        std::memset(&a, 0, sizeof a);
        FillHostInfo(&a.info, "QZNP");
        a.info.word4 = 0;
        a.record = r;
        a.record.acked_broadcast = a.record.acked_removal = 0;
        Send(from, &a, sizeof a);
        driver_.RunQueue();
        return;
    }
    // Admitting a player starts a broadcast of its own, which must not nest inside a running one.
    // The request is not lost, since a joining client repeats it every 25 ticks.
    if (mode == kModeBroadcast || broadcasting_) return;
    // The instance rises with each session this host starts, so a client that picked an earlier
    // session does not land in the current one.
    if (!allow_new_ || m.instance != host_info_.instance || records_in_use() >= host_info_.max_players)
        return;
    u32 index = table_capacity_;
    // Bounded by the player limit as well as the capacity: a session for 2 players has 5 slots, of
    // which just 0 and 1 may be filled.
    for (u32 i = 0; i < host_info_.max_players && i < table_capacity_; ++i)
        if (!record_in_use(table_[i])) {
            index = i;
            break;
        }
    if (index >= table_capacity_) return;
    IPXPlayerRecord& r = table_[index];
    r = IPXPlayerRecord{};
    r.id = index;
    net_copy_text(r.name, m.name, kNetNameSize);
    // Uses the address the packet really came from and not the one stated in the request.
    r.address = from;
    std::memset(r.address.reserved, 0, 4);
    if (AddPlayer(r.id, r.name, 0, 0) != 0) {
        net_log("  WARNING network: IPXServiceProvider::Start() failure on AddPlayer()\n");
        r = IPXPlayerRecord{};
        return;
    }
    ResetSequences(index);
    // Updated before the acceptance is built, so that the client already sees itself counted.
    host_info_.players = static_cast<u16>(records_in_use());
    IPXJoinAccepted a;
    std::memset(&a, 0, sizeof a);
    FillHostInfo(&a.info, "QZNP");
    a.info.word4 = 0;
    a.record = r;
    Send(from, &a, sizeof a);
    driver_.RunQueue();

    IPXSystemMessage added;
    BuildSystem(&added, "QZSA", r);
    u8 notice[sizeof(NetAddPlayerMessage)];
    EncodeAddPlayerMessage(notice, r.id, r.name);
    // Queued before the broadcast, which may end up dropping this very player; its removal notice
    // then lands in a later slot.
    Queue(m_localPlayerId, notice, AddPlayerMessageSize(r.name));
    // Waits for the newcomer as well, which first reads the player list before it acknowledges
    // anything. That works because the wait answers player queries through HandleCommon.
    BroadcastSystem(&added);
}

// Handles whatever can arrive at any time during a session, also while another call waits. Queries
// and joins are for the host alone, and acknowledgements nobody waits for fall through unnoticed.
// The mode matters to joins only.
void IPXServiceProvider::HandleCommon(const IPXMessage& m, const IPXAddress& from, Mode mode) {
    switch (m.kind) {
        case kIPXSystemAdd:
        case kIPXSystemDelete: HandleSystem(m, from); break;
        case kIPXDataGuaranteed:
        case kIPXDataPlain: DeliverData(m, from); break;
        case kIPXHostQuery:
            // A host closed to new players stays silent, so it drops out of other machines' lists
            // and their joins time out.
            if (role_ == kRoleHost && allow_new_) {
                IPXHostInfo info;
                FillHostInfo(&info, "QZHI");
                Send(from, &info, sizeof info);
                driver_.RunQueue();
            }
            break;
        case kIPXPlayerQuery:
            if (role_ == kRoleHost) AnswerPlayerQuery(m, from);
            break;
        case kIPXJoinRequest:
            if (role_ == kRoleHost) HandleJoin(m, from, mode);
            break;
        default: break;
    }
}

// Checks the sender, acknowledges guaranteed data and puts the message in the game's queue.
// Removal messages are applied to the table here and reach the game as a freshly built notice.
void IPXServiceProvider::DeliverData(const IPXMessage& m, const IPXAddress& from) {
    if (!table_ || m.sender >= table_capacity_) return;
    const IPXPlayerRecord& r = table_[m.sender];
    // Data is taken only from a player of the session, from the node of the player it names.
    if (!SpeaksFor(m.sender, from)) return;
    if (m.kind == kIPXDataGuaranteed) {
        // If 4 is expected and 4 arrives, it is acknowledged, delivered, and 5 is expected next.
        // If the acknowledgement is lost and 4 comes again, it is acknowledged once more but not
        // delivered twice.
        const bool fresh = m.send_sequence == receive_sequence_[m.sender];
        IPXDataAck ack;
        std::memset(&ack, 0, sizeof ack);
        std::memcpy(ack.tag, "QZDA", 4);
        ack.sender = m_localPlayerId;
        ack.sequence = m.sequence;
        Send(r.address, &ack, sizeof ack);
        driver_.RunQueue();
        if (!fresh) return;
        ++receive_sequence_[m.sender];
    }
    // The fourth byte of a message is its type, above the 20-bit length in the same word.
    const u8 type = m.message[3];
    if (type == kMsgDeletePlayer && m.message_length >= 8) {
        u32 id = 0;
        DecodeIdMessage(m.message, &id);
        // A removal sent as ordinary data needs the same rights as a system message. A refused one
        // is discarded and not shown to the game.
        if (id < table_capacity_ && RemovalAllowed(m.sender, from, id)) {
            const bool was = record_in_use(table_[id]);
            table_[id] = IPXPlayerRecord{};
            ResetSequences(id);
            if (was) {
                u8 notice[8];
                EncodeDeletePlayerMessage(notice, id);
                Queue(m.sender, notice, sizeof notice);
            }
            RefreshPlayers();
        }
        return;
    }
    Queue(m.sender, m.message, m.message_length);
}

// Ties a claimed player id to the machine the packet came from. An empty slot speaks for nobody.
bool IPXServiceProvider::SpeaksFor(u32 id, const IPXAddress& from) const {
    return table_ && id < table_capacity_ && record_in_use(table_[id]) && same_node(table_[id].address, from);
}

// Computed from the table on each call, so the answer can change as soon as a record is cleared.
// Rights have to be checked before the removal they concern.
u32 IPXServiceProvider::HostId() const {
    if (role_ == kRoleHost) return m_localPlayerId;
    if (table_ && joined_.host_id < table_capacity_ && record_in_use(table_[joined_.host_id]))
        return joined_.host_id;
    // The host has left: the player with the lowest id takes over.
    for (u32 i = 0; table_ && i < table_capacity_; ++i)
        if (record_in_use(table_[i])) return i;
    return m_localPlayerId;
}

// Players may remove themselves and the host may remove anyone. With host 0 and players 1 and 2,
// player 1 may also remove the silent host, while player 2 may not.
bool IPXServiceProvider::RemovalAllowed(u32 sender, const IPXAddress& from, u32 id) const {
    if (!SpeaksFor(sender, from)) return false;
    if (id == sender || sender == HostId()) return true;
    // A host that has gone silent is given up by the player that takes its place.
    if (id != HostId()) return false;
    for (u32 i = 0; i < table_capacity_; ++i)
        if (record_in_use(table_[i]) && i != id) return i == sender;
    return false;
}

// Sends a system message to all other players and blocks until each has acknowledged it or the
// wait runs out. Those who stayed silent are then dropped. Other traffic is still served
// meanwhile.
void IPXServiceProvider::BroadcastSystem(IPXSystemMessage* message) {
    if (!m_connectToSession || !table_ || max_players_ <= 1) return;
    // Held until the end, including the dropping of players, to keep joins out. The loop is left
    // by break and not by return, so the count is always taken back.
    ++broadcasting_;
    const u8 sequence = message->sequence;
    for (u32 i = 0; i < table_capacity_; ++i) table_[i].acked_broadcast = 0;
    // Counts the players yet to answer and, on request, sends to just those, so a resend does not
    // bother the ones already done.
    auto others_unacked = [&](bool send) {
        u32 waiting = 0;
        for (u32 i = 0; i < table_capacity_; ++i) {
            const IPXPlayerRecord& r = table_[i];
            if (!record_in_use(r) || i == m_localPlayerId || r.acked_broadcast) continue;
            ++waiting;
            if (send) Send(r.address, message, sizeof *message);
        }
        if (send) driver_.RunQueue();
        return waiting;
    };
    others_unacked(true);
    const u32 start = ipx_now();
    u32 last = start;
    bool complete = false;
    while (!complete) {
        Drain([&](const IPXMessage& m, const IPXAddress& from) {
            if (m.kind == kIPXSystemAck) {
                // An acknowledgement counts when its number is ours and it comes from the node of
                // the player it names. A late answer to an earlier broadcast is passed over.
                if (m.sequence == sequence && m.records[0].id < table_capacity_ &&
                    record_in_use(table_[m.records[0].id]) &&
                    same_node(table_[m.records[0].id].address, from))
                    table_[m.records[0].id].acked_broadcast = 1;
                return;
            }
            HandleCommon(m, from, kModeBroadcast);
        });
        // A handler may have ended the session, after which there is no table to look at.
        if (!table_) break;
        if (others_unacked(false) == 0) {
            complete = true;
            break;
        }
        if (ipx_now() - start > kBroadcastWait) break;
        if (ipx_now() - last >= kBroadcastResend) {
            others_unacked(true);
            last = ipx_now();
        }
        driver_.Relinquish();
    }
    if (!complete && table_) DropSilentPlayers();
    --broadcasting_;
}

// Removes each player that did not acknowledge the last broadcast, after telling those who did. It
// relies on the acked_broadcast flags exactly as BroadcastSystem leaves them.
void IPXServiceProvider::DropSilentPlayers() {
    for (u32 s = 0; s < table_capacity_; ++s) {
        IPXPlayerRecord& silent = table_[s];
        if (!record_in_use(silent) || s == m_localPlayerId || silent.acked_broadcast) continue;
        IPXSystemMessage removal;
        BuildSystem(&removal, "QZSD", silent);
        const u8 sequence = removal.sequence;
        ResetSequences(s);
        // Starts at 1 for this machine, so a value below 2 means that nobody else answered.
        u32 remaining = 1;
        for (u32 i = 0; i < table_capacity_; ++i) {
            IPXPlayerRecord& r = table_[i];
            r.acked_removal = 0;
            if (!record_in_use(r) || i == m_localPlayerId || i == s || !r.acked_broadcast) continue;
            Send(r.address, &removal, sizeof removal);
            ++remaining;
        }
        driver_.RunQueue();
        // The game of this machine learns of the loss at once too.
        auto notice_removed = [&](u32 id) {
            u8 notice[8];
            EncodeDeletePlayerMessage(notice, id);
            Queue(m_localPlayerId, notice, sizeof notice);
        };
        // With no one left to inform, all silent players go in one sweep without waiting, and the
        // outer loop is finished.
        if (remaining < 2) {
            for (u32 i = 0; i < table_capacity_; ++i) {
                IPXPlayerRecord& r = table_[i];
                if (!record_in_use(r) || i == m_localPlayerId || r.acked_broadcast) continue;
                notice_removed(r.id);
                ResetSequences(i);
                r = IPXPlayerRecord{};
            }
            RefreshPlayers();
            return;
        }
        const u32 start = ipx_now();
        u32 last = start;
        bool all = false;
        while (!all && ipx_now() - start <= kBroadcastWait) {
            Drain([&](const IPXMessage& m, const IPXAddress& from) {
                if (m.kind == kIPXSystemAck) {
                    const u32 id = m.records[0].id;
                    if (m.sequence == sequence && id < table_capacity_ && record_in_use(table_[id]) &&
                        same_node(table_[id].address, from))
                        table_[id].acked_removal = 1;
                    return;
                }
                HandleCommon(m, from, kModeBroadcast);
            });
            if (!table_) return;
            all = true;
            for (u32 i = 0; i < table_capacity_; ++i) {
                const IPXPlayerRecord& r = table_[i];
                // Waits for the players that are still responsive: not this machine, not the one
                // being removed, and not others that are silent themselves.
                if (record_in_use(r) && i != m_localPlayerId && i != s && r.acked_broadcast &&
                    !r.acked_removal)
                    all = false;
            }
            if (all) break;
            if (ipx_now() - last >= kDropResend) {
                for (u32 i = 0; i < table_capacity_; ++i) {
                    const IPXPlayerRecord& r = table_[i];
                    if (record_in_use(r) && i != m_localPlayerId && i != s && r.acked_broadcast &&
                        !r.acked_removal)
                        Send(r.address, &removal, sizeof removal);
                }
                driver_.RunQueue();
                last = ipx_now();
            }
            driver_.Relinquish();
        }
        // Read before the record is cleared, since clearing also wipes the id that the notice
        // needs.
        const u32 id = silent.id;
        silent = IPXPlayerRecord{};
        notice_removed(id);
        if (!all) {
            // Whoever missed the removal now counts as silent too, so the loop drops it when it
            // reaches its slot.
            for (u32 i = 0; i < table_capacity_; ++i)
                if (i != m_localPlayerId) table_[i].acked_broadcast = table_[i].acked_removal;
        }
    }
    RefreshPlayers();
}

// ---------------------------------------------------------------------------------------
// Sessions

int IPXServiceProvider::Start(const char* session_name, const char* player_name, u32 most_players, void*) {
    // Opens a session with this machine as host. The host takes slot 0 and id 0, which
    // RefreshPlayers relies on. A session already running is stopped first.
    if (!initialised_) {
        net_log("  WARNING network: IPXServiceProvider::Start() not initialised\n");
        return -1;
    }
    if (m_connectToSession) Stop();
    if (most_players > kNetMaxPlayers || most_players == 0) return -1;
    if (!AllocTable(most_players)) return -1;
    // Advertising starts before the host information is filled in, but queries can be answered
    // only from the next Drain on, when everything is in place.
    if (driver_.Advertise(kIPXServerType, service_name_, own_.socket) != 0) {
        net_log(" COULD NOT ADVERTISE SERVICE\n");
        FreeTable();
        return -1;
    }
    std::memset(&host_info_, 0, sizeof host_info_);
    host_info_.app = app_;
    net_copy_text(host_info_.session_name, session_name ? session_name : "", kNetNameSize);
    host_info_.host_id = 0;
    host_info_.players = 1;
    host_info_.max_players = static_cast<u16>(most_players);
    // A new number for each session, by which HandleJoin and Join tell it from an earlier one on
    // the same machine.
    host_info_.instance = ++instance_counter_;
    max_players_ = most_players;
    system_sequence_ = 0;
    std::memset(send_sequence_, 0, sizeof send_sequence_);
    std::memset(receive_sequence_, 0, sizeof receive_sequence_);
    role_ = kRoleHost;
    IPXPlayerRecord& own = table_[0];
    own = IPXPlayerRecord{};
    own.id = 0;
    net_copy_text(own.name, player_name ? player_name : "", kNetNameSize);
    own.address = own_;
    m_localPlayerId = 0;
    net_copy_text(session_name_, host_info_.session_name, kNetNameSize);
    ClearPlayers();
    if (AddPlayer(0, own.name, 1, 1) != 0) {
        net_log("  WARNING network: IPXServiceProvider::Start() failure on AddPlayer()\n");
        role_ = kRoleNone;
        FreeTable();
        return -1;
    }
    // Set last, because the sending, servicing and broadcasting calls take it as the sign that
    // table and role are valid.
    m_connectToSession = 1;
    allow_new_ = 1;
    return 0;
}

// Records that a host was heard. A known host keeps its slot, so the session id given to the game
// stays the same. There is one entry per node.
void IPXServiceProvider::UpdateFound(const IPXMessage& m, const IPXAddress& from) {
    u32 t = ipx_now();
    // Zero in heard marks a free slot, so a reading at tick 0 is stored as 1.
    if (t == 0) t = 1;
    auto fill = [&](IPXFoundSession& f) {
        f.host = from;
        std::memset(f.host.reserved, 0, 4);
        net_copy_text(f.name, m.info.session_name, kNetNameSize);
        f.heard = t;
        f.instance = m.info.instance;
    };
    for (u32 i = 0; i <= found_top_ && i < kIPXMaxFound; ++i)
        if (found_[i].heard && same_node(found_[i].host, from)) {
            fill(found_[i]);
            return;
        }
    for (u32 i = 0; i <= found_top_ && i < kIPXMaxFound; ++i)
        if (!found_[i].heard) {
            fill(found_[i]);
            return;
        }
    // With all scanned slots taken, this call just widens the range. The host is stored when it is
    // heard again, unless the table has reached its full size.
    if (found_top_ < kIPXMaxFound - 1) ++found_top_;
}

// Does one round of discovery without waiting for replies, so it is meant to be called repeatedly.
// A SAP answer leads to a host query, and the host's reply to that, usually seen in a later call,
// fills the found table.
int IPXServiceProvider::Enumerate(NetSessionCallback callback, u32 user) {
    if (!initialised_) return -1;
    // Inside a session no search is made, and just the current session is reported.
    if (m_connectToSession) {
        current_ = NetSessionEntry{};
        current_.id = role_ == kRoleHost ? 0 : joined_.found_index;
        current_.in_use = 1;
        net_copy_text(current_.name, session_name_, kNetNameSize);
        if (callback) callback(&current_, user);
        return 0;
    }
    ClearSessions();
    const u32 t = ipx_now();
    driver_.QueryServices(kSapGeneralQuery, kIPXServerType, own_.socket);
    Drain([&](const IPXMessage& m, const IPXAddress& from) {
        if (m.kind == kIPXSapResponse) {
            // Other services answer SAP queries too, so type and name must both match before the
            // host is contacted.
            if (m.sap.server_type != kIPXServerType ||
                !IPXServiceNameMatches(m.sap.name, sizeof m.sap.name, app_))
                return;
            IPXAddress host{};
            host.socket = m.sap.socket;
            std::memcpy(host.network, m.sap.network, 4);
            std::memcpy(host.node, m.sap.node, 6);
            if (host.socket == 0) return;
            IPXHostQuery q;
            std::memset(&q, 0, sizeof q);
            std::memcpy(q.tag, "QZQH", 4);
            q.app = app_;
            Send(host, &q, sizeof q);
        } else if (m.kind == kIPXHostInfo) {
            UpdateFound(m, from);
        }
    });
    driver_.RunQueue();
    driver_.Relinquish();
    for (IPXFoundSession& f : found_)
        if (f.heard && t - f.heard > kFoundLifetime) f = IPXFoundSession{};
    for (u32 i = 0; i < kIPXMaxFound; ++i) {
        const IPXFoundSession& f = found_[i];
        if (!f.heard) continue;
        // The slot index becomes the session id, by which Join and the player query find the entry
        // again. Address and instance travel along in provider_data.
        NetSessionEntry* e = AddSession(i, f.name);
        if (!e) continue;
        IPXSessionData d{f.host, f.instance};
        std::memcpy(e->provider_data, &d, sizeof d);
        if (callback) callback(e, user);
    }
    return 0;
}

// Asks a found host for its players page by page and reports each through the callback. Returns 0
// without a callback for a session that is not known any more. A host that stops answering is
// removed from the found table.
int IPXServiceProvider::Enumerate(NetSessionEntry* session, NetPlayerCallback callback, u32 user) {
    if (!initialised_) return -1;
    if (m_connectToSession) return EnumeratePlayersForSessionRunning(callback, user);
    if (!session || session->id >= kIPXMaxFound || !found_[session->id].heard) return 0;
    const u32 index = session->id;
    IPXSessionData d;
    std::memcpy(&d, session->provider_data, sizeof d);
    const IPXAddress host = d.host;
    // The player count starts as an assumption that the first answer corrects. If a host with 3
    // players answers and kNetMaxPlayers was assumed, count becomes 3 and page 0 is asked for
    // again.
    u32 count = kNetMaxPlayers, max = kNetMaxPlayers, page = 0, seen = 0;
    auto ask = [&] {
        IPXPlayerQuery q;
        std::memset(&q, 0, sizeof q);
        std::memcpy(q.tag, "QZQP", 4);
        q.app = app_;
        q.page = page;
        Send(host, &q, sizeof q);
        driver_.RunQueue();
    };
    ask();
    u32 start = ipx_now(), last = start;
    int result = 1; // 1 running, 0 done, -1 failed
    while (result == 1) {
        Drain([&](const IPXMessage& m, const IPXAddress& from) {
            // Drain goes on through the remaining blocks after the result is settled, and those
            // packets must not change it.
            if (result != 1) return;
            if (m.kind == kIPXHostInfo) {
                UpdateFound(m, from);
                return;
            }
            if (m.kind != kIPXHostPlayers || !same_node(from, host)) return;
            // The number of players changed, so pages no longer line up and reading starts over.
            // The callback can then report a player a second time.
            if (m.info.players != count) {
                count = m.info.players;
                max = m.info.max_players;
                page = 0;
                seen = 0;
                start = ipx_now();
                ask();
                last = ipx_now();
                return;
            }
            // Resent questions can bring the same page twice; counting it again would end the
            // listing too early.
            if (m.page != page) return;
            for (const IPXPlayerRecord& r : m.records) {
                if (!record_in_use(r)) continue;
                NetPlayerEntry e{};
                e.id = r.id;
                e.is_host = r.id == m.info.host_id ? 1 : 0;
                net_copy_text(e.name, r.name, kNetNameSize);
                if (callback) callback(&e, user);
                ++seen;
            }
            if (seen >= count) {
                found_[index].heard = ipx_now() ? ipx_now() : 1;
                result = 0;
                return;
            }
            ++page;
            // A bound against a host whose pages never add up to the count it states.
            if (page >= max * kIPXPageRecords) {
                result = -1;
                return;
            }
            // Each new page restarts the time limit, so 300 ticks apply to one step and not to the
            // whole listing.
            start = ipx_now();
            ask();
            last = ipx_now();
        });
        if (result != 1) break;
        if (ipx_now() - start > kPlayerQueryGiveUp)
            result = -1;
        else if (ipx_now() - last >= kQueryResend) {
            ask();
            last = ipx_now();
        }
        driver_.Relinquish();
    }
    if (result != 0) {
        found_[index] = IPXFoundSession{};
        return -1;
    }
    return 0;
}

// Joins in three steps: check that the host still runs the same session with a free place, request
// a record in it, then read the player list. Each step has its own time limit, and a failure
// leaves no table and no session behind.
int IPXServiceProvider::Join(NetSessionEntry* session, const char* player_name, void*) {
    if (!initialised_ || m_connectToSession || !session) return -1;
    if (session->id >= kIPXMaxFound || !found_[session->id].heard) return -1;
    const u32 index = session->id;
    IPXSessionData d;
    std::memcpy(&d, session->provider_data, sizeof d);
    const IPXAddress host = d.host;

    IPXHostQuery q;
    std::memset(&q, 0, sizeof q);
    std::memcpy(q.tag, "QZQH", 4);
    q.app = app_;
    Send(host, &q, sizeof q);
    driver_.RunQueue();
    IPXHostInfo info{};
    bool answered = false;
    for (u32 start = ipx_now(); !answered && ipx_now() - start <= kJoinAnswerWait;) {
        Drain([&](const IPXMessage& m, const IPXAddress& from) {
            // A different instance means the host has started another session since it was listed,
            // which is not the one the player chose.
            if (m.kind == kIPXHostInfo && same_node(from, host) && m.info.instance == d.instance) {
                info = m.info;
                answered = true;
            }
        });
        if (!answered) driver_.Relinquish();
    }
    // A host closed to new players does not answer, so that case ends here too, after 200 ticks.
    if (!answered || info.players >= info.max_players) return -1;
    if (!AllocTable(info.max_players)) return -1;

    IPXJoinRequest j;
    std::memset(&j, 0, sizeof j);
    std::memcpy(j.tag, "QZCJ", 4);
    j.app = app_;
    j.instance = d.instance;
    net_copy_text(j.name, player_name ? player_name : "", kNetNameSize);
    j.address = own_;
    // Repeating this request is harmless, because the host answers a node it has already admitted
    // with the same record.
    Send(host, &j, sizeof j);
    driver_.RunQueue();
    bool accepted = false;
    IPXPlayerRecord mine{};
    u32 host_id = 0;
    const u32 start = ipx_now();
    u32 last = start;
    while (!accepted && ipx_now() - start <= kJoinGiveUp) {
        Drain([&](const IPXMessage& m, const IPXAddress& from) {
            if (accepted || m.kind != kIPXJoinAccepted || !same_node(from, host)) return;
            const IPXPlayerRecord& r = m.records[0];
            // The acceptance has to name our own node and socket, which rules out one meant for an
            // earlier socket of this machine.
            if (!same_node(r.address, own_) || r.address.socket != own_.socket) return;
            mine = r;
            host_id = m.info.host_id;
            info = m.info;
            accepted = true;
        });
        if (accepted) break;
        if (ipx_now() - last >= kQueryResend) {
            Send(host, &j, sizeof j);
            driver_.RunQueue();
            last = ipx_now();
        }
        driver_.Relinquish();
    }
    // The id becomes an index into the table, so it must lie inside it before anything is stored.
    if (!accepted || mine.id >= table_capacity_ || host_id >= kNetMaxPlayers) {
        FreeTable();
        return -1;
    }
    net_copy_text(session_name_, found_[index].name, kNetNameSize);
    joined_ = Joined{index, host_id, mine.id, info.players, info.max_players, 0};
    m_localPlayerId = mine.id;
    max_players_ = info.max_players;
    role_ = kRoleClient; // read the list as a client: the host flag comes from the host's id
    ClearPlayers();
    if (ReadPlayerList(host) != 0) {
        role_ = kRoleNone;
        FreeTable();
        ClearPlayers();
        return -1;
    }
    system_sequence_ = 0;
    std::memset(send_sequence_, 0, sizeof send_sequence_);
    std::memset(receive_sequence_, 0, sizeof receive_sequence_);
    // Set once the list is complete. Until then packets are seen just by the handlers of this
    // call, so system messages remain unacknowledged and their sender repeats them.
    m_connectToSession = 1;
    return 0;
}

// Fills table_ and the base-class list from the host's pages, using the paging scheme of the
// player enumeration. Session name, own id and role must be set beforehand.
int IPXServiceProvider::ReadPlayerList(const IPXAddress& host) {
    u32 count = kNetMaxPlayers, page = 0, seen = 0;
    auto ask = [&] {
        IPXPlayerQuery q;
        std::memset(&q, 0, sizeof q);
        std::memcpy(q.tag, "QZQP", 4);
        q.app = app_;
        std::memcpy(q.image, session_name_, kNetNameSize);
        q.page = page;
        Send(host, &q, sizeof q);
        driver_.RunQueue();
    };
    ask();
    u32 start = ipx_now(), last = start;
    int result = 1;
    while (result == 1) {
        Drain([&](const IPXMessage& m, const IPXAddress& from) {
            if (result != 1 || m.kind != kIPXHostPlayers || !same_node(from, host)) return;
            if (m.info.players != count) {
                count = m.info.players;
                joined_.max_players = m.info.max_players;
                // A changed count may mean that someone left, so records already read could be
                // stale and are thrown away before page 0 is read again.
                for (u32 i = 0; i < table_capacity_; ++i) table_[i] = IPXPlayerRecord{};
                ClearPlayers();
                page = 0;
                seen = 0;
                start = ipx_now();
                ask();
                last = ipx_now();
                return;
            }
            if (m.page != page) return;
            for (const IPXPlayerRecord& r : m.records) {
                // Records outside the table are passed over and do not count towards the total.
                if (!record_in_use(r) || r.id >= table_capacity_) continue;
                AddPlayer(r.id, r.name, r.id == joined_.own_id ? 1 : 0, r.id == m.info.host_id ? 1 : 0);
                table_[r.id] = r;
                ++seen;
            }
            if (seen >= count) {
                joined_.players = count;
                joined_.host_id = m.info.host_id;
                result = 0;
                return;
            }
            ++page;
            joined_.page = page;
            if (page >= joined_.max_players * kIPXPageRecords) {
                result = -1;
                return;
            }
            start = ipx_now();
            ask();
            last = ipx_now();
        });
        if (result != 1) break;
        if (ipx_now() - start > kListGiveUp)
            result = -1;
        else if (ipx_now() - last >= kQueryResend) {
            ask();
            last = ipx_now();
        }
        driver_.Relinquish();
    }
    return result == 0 ? 0 : -1;
}

// Leaves the session and tells the others first. Returns 0 as well when there is nothing to leave.
// Messages the game has not read by then are discarded.
int IPXServiceProvider::Stop() {
    if (!initialised_ || !m_connectToSession) return 0;
    platform::clock_wait_millis(700);
    // Keeps the host from answering session queries while it waits for the others to acknowledge
    // its departure.
    allow_new_ = 0;
    if (table_ && records_in_use() > 1 && m_localPlayerId < table_capacity_) {
        IPXSystemMessage leaving;
        BuildSystem(&leaving, "QZSD", table_[m_localPlayerId]);
        // Has to run while the table and m_connectToSession are still set, since BroadcastSystem
        // returns at once without them.
        BroadcastSystem(&leaving);
    }
    FreeTable();
    role_ = kRoleNone;
    system_sequence_ = 0;
    std::memset(send_sequence_, 0, sizeof send_sequence_);
    std::memset(receive_sequence_, 0, sizeof receive_sequence_);
    m_connectToSession = 0;
    ClearPlayers();
    if (queue_)
        for (u32 i = 0; i < kIPXQueueSlots; ++i) queue_[i].full = 0;
    return 0;
}

// On a host, zero stops answers to session queries, new admissions and the periodic advertising.
// Players already in are not affected, and their repeated join requests are still answered.
int IPXServiceProvider::AllowNewPlayers(u32 flag) {
    if (!m_connectToSession) return -1;
    allow_new_ = flag;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Receiving and sending

void IPXServiceProvider::Service() {
    // One round of upkeep: takes in packets, answers them and advertises. The game has to reach it
    // regularly, directly or by reading messages, or other machines will treat this player as
    // silent.
    if (!m_connectToSession) return;
    Drain([&](const IPXMessage& m, const IPXAddress& from) { HandleCommon(m, from, kModeService); });
    // The connection is tested again because a handler run by Drain may have changed it.
    if (role_ == kRoleHost && allow_new_ && m_connectToSession)
        driver_.ServiceAdvertising(kIPXServerType, service_name_, own_.socket);
    driver_.RunQueue();
    driver_.Relinquish();
}

// Feeds one packet through the same decoding and dispatch as Drain, without a receive block.
void IPXServiceProvider::HandlePacket(const u8* data, u32 size, const IPXAddress& from) {
    IPXMessage m;
    if (m_connectToSession && data && IPXDecodeMessage(data, size, app_, &m))
        HandleCommon(m, from, kModeService);
}

// On entry *size is the buffer's capacity, on return the message length. A result of 0 with *size
// at 0 means no message; with a larger value it means the buffer is missing or too small, and the
// message stays queued.
int IPXServiceProvider::Take(u32* sender, u8* buffer, u32* size, bool remove) {
    if (!size) return 0;
    IPXReceiveSlot* slot = nullptr;
    if (queue_)
        for (u32 i = 0; i < kIPXQueueSlots && !slot; ++i)
            if (queue_[i].full) slot = &queue_[i];
    if (!slot) {
        *size = 0;
        // Polling an empty queue keeps the session alive. What arrives now is returned by the next
        // call.
        Service();
        return 0;
    }
    if (sender) *sender = slot->sender;
    u32 stub;
    std::memcpy(&stub, slot->message, 4);
    const u32 length = (stub & 0xFFFFF) + 4;
    if (!buffer || length > *size) {
        *size = length;
        return 0;
    }
    std::memcpy(buffer, slot->message, length);
    *size = length;
    if (remove) slot->full = 0;
    return 1;
}

int IPXServiceProvider::ReadMessage(u32* sender, u8* buffer, u32* size) {
    return Take(sender, buffer, size, true);
}

int IPXServiceProvider::PeekMessage(u32* sender, u8* buffer, u32* size) {
    return Take(sender, buffer, size, false);
}

// Discards the message that a read would return next, the one in the lowest full slot.
int IPXServiceProvider::DropMessage() {
    if (!queue_) return -1;
    for (u32 i = 0; i < kIPXQueueSlots; ++i)
        if (queue_[i].full) {
            queue_[i].full = 0;
            return 0;
        }
    return -1;
}

int IPXServiceProvider::SendMessage(u32 receiver, const u8* message, u32 guaranteed) {
    if (SendMessageToPlayer(receiver, message, guaranteed) != 0) {
        net_log("ERROR SendMessageToPlayer\n");
        return -1;
    }
    return 0;
}

// Sends plain data at once and returns. Guaranteed data blocks until the receiver acknowledges it,
// for at most 500 ticks, while other traffic is handled as usual.
int IPXServiceProvider::SendMessageToPlayer(u32 receiver, const u8* message, u32 guaranteed) {
    if (!m_connectToSession || !table_) {
        net_log("m_connectToSession = FALSE\n");
        return -1;
    }
    if (receiver >= max_players_ || receiver >= table_capacity_) {
        net_log("Invalid player id %d\n", static_cast<int>(receiver));
        return -1;
    }
    if (!message || guaranteed > 1) return -1;
    if (table_[receiver].address.socket == 0) {
        net_log("sender->SocketNumber = FALSE\n");
        return -1;
    }
    u32 stub;
    std::memcpy(&stub, message, 4);
    const u32 payload = stub & 0xFFFFF;
    // Checked before the copy below, which takes payload + 4 bytes into the staging buffer.
    if (payload > kIPXPayloadMax) {
        net_log("Invalid length: %d vs %d\n", static_cast<int>(payload), static_cast<int>(kIPXPayloadMax));
        return -1;
    }
    std::memset(&staging_, 0, sizeof staging_);
    std::memcpy(staging_.tag, guaranteed ? "QZDG" : "QZDN", 4);
    staging_.sender = m_localPlayerId;
    staging_.sequence = system_sequence_++;
    // Counted per receiver and for guaranteed data only, matching the receiver's expected number.
    // Plain packets leave it at zero.
    if (guaranteed) staging_.send_sequence = send_sequence_[receiver]++;
    std::memcpy(staging_.message, message, payload + 4);
    // A copy, because the receiver's record may be cleared while this call waits.
    const IPXAddress to = table_[receiver].address;
    // The full structure is sent however short the message is, since the decoder accepts a data
    // packet in its exact size only.
    Send(to, &staging_, sizeof staging_);
    driver_.RunQueue();
    if (!guaranteed) return 0;

    // Kept aside: a handler met while waiting may send plain data through the staging buffer.
    const IPXDataPacket packet = staging_;
    const u32 start = ipx_now();
    u32 last = start;
    bool acked = false;
    while (!acked) {
        Drain([&](const IPXMessage& m, const IPXAddress& from) {
            if (m.kind == kIPXDataAck) {
                // Number, player and node must all match, so a late acknowledgement of an earlier
                // packet does not end the wait.
                if (m.sender == receiver && m.sequence == packet.sequence && same_node(from, to))
                    acked = true;
                return;
            }
            HandleCommon(m, from, kModeSending);
        });
        if (acked) break;
        // The handlers above may have removed the receiver or ended the session, and then no
        // acknowledgement can come.
        if (!m_connectToSession || !table_ || !record_in_use(table_[receiver])) return -1;
        if (ipx_now() - start > kAckWait) {
            net_log("DIDN'T GET AN ACK\n");
            return -1;
        }
        if (ipx_now() - last > kDataResend) {
            net_log("RESENDING PACKET\n");
            // The unchanged packet keeps its numbers, by which the receiver recognises a repeat
            // and delivers it once.
            Send(to, &packet, sizeof packet);
            driver_.RunQueue();
            last = ipx_now();
        }
        driver_.Relinquish();
    }
    return 0;
}
