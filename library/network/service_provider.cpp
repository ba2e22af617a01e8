/*
 * Keeps the player and session tables of a network game and turns framed messages into table
 * changes and callbacks, leaving the actual transport to derived providers. Incoming bytes go
 * through Receive, which peeks, checks with NetDecodeMessage, reads, asks SenderMaySpeak and then
 * dispatches; outgoing ones go through Send, which either hands them to the provider's SendMessage
 * or delivers them on the spot when the receiver is the local player. Both paths share the player
 * table, the callback table and its user value. Init must come first, and Receive and Send refuse
 * to work until initialised_ is set, which Init itself leaves at 0.
 */
#include "library/network/service_provider.h"

#include "library/dos/memory.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------
// Small helpers

namespace {

// Copies through memcpy because p may be unaligned inside a message; the byte order is that of the
// machine.
u32 provider_read_u32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void provider_write_u32(u8* p, u32 v) {
    std::memcpy(p, &v, 4);
}

// Does nothing but log. Together with the functions below it fills the default table, so that a
// provider without callbacks of its own still has something to call.
void NilAddMsgCallback(u32 id, const char* name, u32) {
    net_log("  WARNING network: NilAddMsgCallback(%u, %s) hit\n", id, name ? name : "");
}
void NilDeleteMsgCallback(u32 id, u32) {
    net_log("  WARNING network: NilDeleteMsgCallback(%u) hit\n", id);
}
void NilHostMsgCallback(u32 id, u32) {
    net_log("  WARNING network: NilHostMsgCallback(%u) hit\n", id);
}
void NilUserSysMsgCallback(u32) {
    net_log("  WARNING network: NilUserSysMsgCallback() hit\n");
}
// Returning nullptr tells the dispatcher that there is no destination, so the message is consumed
// without being copied.
u8* NilUserDataMsgCallback(u32 sender, u32 size, u32 sequence, u32) {
    net_log("  WARNING network: NilUserDataMsgCallback(%u, %u, %u) hit\n", sender, size, sequence);
    return nullptr;
}
void NilRequestExchangeDataMsgCallback(u32 id, u32 sequence, u32) {
    net_log("  WARNING network: NilRequestExchangeDataMsgCallback(%u, %u) hit\n", id, sequence);
}
void NilRequestCompositeExchangeDataMsgCallback(u32 id, u32 sequence, u32) {
    net_log("  WARNING network: NilRequestCompositeExchangeDataMsgCallback(%u, %u) hit\n", id, sequence);
}
u8* NilUnidirectionalMsgCallback(u32 sender, u32 size, u32) {
    net_log("  WARNING network: NilUnidirectionalMsgCallback(%u, %u) hit\n", sender, size);
    return nullptr;
}
void NilSystemUserMsgCallback(u32 sender, const u8*, u32 length, u32) {
    net_log("  WARNING network: NilSystemUserMsgCallback(%u, %u) hit\n", sender, length);
}

} // namespace

// The last entry, type8, stays null on purpose: Receive takes that as the sign to drop
// kMsgReserved8 messages instead of allocating a copy for them.
const MsgCallbackTable nil_msg_callbacks = {
    NilAddMsgCallback,
    NilDeleteMsgCallback,
    NilHostMsgCallback,
    NilUserSysMsgCallback,
    NilUserDataMsgCallback,
    NilRequestExchangeDataMsgCallback,
    NilRequestCompositeExchangeDataMsgCallback,
    NilUnidirectionalMsgCallback,
    NilSystemUserMsgCallback,
    nullptr,
};

// Discards everything it is given, so a failure reaches the caller through result codes alone; the
// arguments are still evaluated at each call.
void net_log(const char*, ...) {}

// Size counts the terminator, and the result is terminated whenever something is written. With
// size 4, "abc" is copied whole while "abcd" becomes "abc". A null pointer or a size of 0 leaves
// the destination untouched.
void net_copy_text(char* destination, const char* source, u32 size) {
    if (!destination || !source || size == 0) return;
    const size_t n = std::strlen(source);
    if (n < size) {
        std::memcpy(destination, source, n + 1);
    } else {
        std::memcpy(destination, source, size - 1);
        destination[size - 1] = 0;
    }
}

// Raw memory in which a provider is built by placement new; it has to be given back through
// net_provider_destroy, not delete.
void* net_provider_memory(u32 size) {
    return ZtMemoryAlloc(size);
}

void net_provider_destroy(ServiceProvider* provider) {
    if (!provider) return;
    // The destructor is run by hand since the object was not made by plain new; being virtual, it
    // also tears down the derived provider before the memory goes back to the library's allocator.
    provider->~ServiceProvider();
    ZtMemoryFree(provider);
}

// ---------------------------------------------------------------------------------------
// The decoding place

int NetDecodeMessage(const u8* message, u32 size, NetDecodedMessage* out) {
    // The size is bounded before anything is read: at least the 4-byte stub, at most the largest
    // message. Returning here leaves out unchanged, whereas later failures leave it partly filled,
    // so it may be used only after a result of 1.
    if (!message || !out || size < 4 || size > kNetMaxMessage) return 0;
    *out = NetDecodedMessage{};
    // The stub packs length into the low 20 bits, sequence into the next 4 and type into the top
    // 8. 02300005h gives length 5, sequence 3, type 2.
    const u32 word = provider_read_u32(message);
    out->length = word & 0xFFFFF;
    out->sequence = static_cast<u8>((word >> 20) & 0xF);
    out->type = static_cast<u8>(word >> 24);
    // payload, and data further down, point into the caller's buffer and are not copies, so they
    // last only as long as that buffer keeps its contents.
    out->payload = message + 4;
    // The announced length must match the received size exactly, which lets the cases below check
    // n alone and never look past the buffer.
    if (out->length + 4 != size || out->type > kMsgReserved8) return 0;
    const u8* p = out->payload;
    const u32 n = out->length;
    switch (out->type) {
        case kMsgUserData:
        case kMsgReserved3:
        case kMsgReserved8: return 1;
        case kMsgAddPlayer: {
            // Four bytes of id and at least the terminator make 5; the upper bound keeps the name,
            // terminator included, within kNetNameSize.
            if (out->sequence != 0 || n < 5 || n > 4 + kNetNameSize) return 0;
            out->id = provider_read_u32(p);
            // The terminator has to lie inside the payload; without this search an unterminated
            // name would run on into whatever follows the message. Bytes behind the terminator are
            // ignored.
            const void* end = std::memchr(p + 4, 0, n - 4);
            if (!end) return 0;
            const u32 len = static_cast<u32>(static_cast<const u8*>(end) - (p + 4));
            std::memcpy(out->name, p + 4, len);
            out->name[len] = 0;
            return 1;
        }
        case kMsgDeletePlayer:
            if (out->sequence != 0 || n != 4) return 0;
            out->id = provider_read_u32(p);
            return 1;
        case kMsgRequestExchangeData:
        case kMsgRequestCompositeExchangeData:
            if (n != 4) return 0;
            out->id = provider_read_u32(p);
            return 1;
        case kMsgSystemUser:
            // One byte of sys_type is required, the data behind it may be empty: n = 1 gives
            // data_length 0.
            if (out->sequence != 0 || n < 1 || n > 1024) return 0;
            out->sys_type = p[0];
            out->data = p + 1;
            out->data_length = n - 1;
            return 1;
        case kMsgUnidirectional:
            // The first four payload bytes select the bulk command, and each command then fixes
            // its own size: n = 16 is the command and three fields, n = 12 the command and two.
            if (out->sequence != 0 || n < 4) return 0;
            out->command = provider_read_u32(p);
            switch (out->command) {
                case kBulkRts:
                    if (n != 16) return 0;
                    for (int i = 0; i < 3; ++i) out->field[i] = provider_read_u32(p + 4 + 4 * i);
                    return 1;
                case kBulkCts:
                    if (n != 12) return 0;
                    for (int i = 0; i < 2; ++i) out->field[i] = provider_read_u32(p + 4 + 4 * i);
                    return 1;
                case kBulkData:
                    // The command and one field take 8 bytes, so a data message carries from 1 to
                    // kBulkPageSize bytes; an empty page is rejected.
                    if (n < 9 || n > 8 + kBulkPageSize) return 0;
                    out->field[0] = provider_read_u32(p + 4);
                    out->data = p + 8;
                    out->data_length = n - 8;
                    return 1;
                case kBulkEnd:
                case kBulkAbort: return n == 4 ? 1 : 0;
                default: return 0;
            }
        default: return 0;
    }
}

// ---------------------------------------------------------------------------------------
// ServiceProvider

ServiceProvider::ServiceProvider() = default;

ServiceProvider::~ServiceProvider() {
    net_log("  ZtNETWORK : Destructing ServiceProvider\n");
}

// Empties both tables and forgets the connected session. A null table keeps the callbacks already
// in place, which matters because the dispatchers use callbacks_ without testing the pointer
// itself. initialised_ is cleared here, so it has to be set after this call and not before.
int ServiceProvider::Init(const MsgCallbackTable* table, u32 user) {
    net_log("  ZtNETWORK : Initialising ServiceProvider\n");
    if (setup_count_ != 0) net_log("Service Provider already setup!\n");
    player_count_ = 0;
    ClearSessions();
    user_ = user;
    if (table) callbacks_ = table;
    m_connectToSession = 0;
    initialised_ = 0;
    ++setup_count_;
    return 0;
}

int ServiceProvider::Release() {
    net_log("  ZtNETWORK : Releasing ServiceProvider\n");
    m_connectToSession = 0;
    if (setup_count_ != 1) net_log("Service Provider not setup!\n");
    // The count is unsigned, so a Release too many must not take it below 0, where it would wrap.
    if (setup_count_ > 0) --setup_count_;
    return 0;
}

// The base class has nothing to open or close and just reports success.
int ServiceProvider::AllowNewPlayers(u32) {
    return 0;
}

// The pointer refers to a slot of the table, not to a lasting player: RemovePlayer moves later
// entries down, after which it may name someone else.
const NetPlayerEntry* ServiceProvider::FindPlayer(u32 id) const {
    for (u32 i = 0; i < player_count_; ++i)
        if (players_[i].id == id) return &players_[i];
    return nullptr;
}

int ServiceProvider::AddPlayer(u32 id, const char* name, u32 is_local, u32 is_host) {
    // A known id counts as success and keeps its name and flags. The test comes before the one for
    // room, so repeating a player succeeds even in a full table.
    if (FindPlayer(id)) return 0;
    if (player_count_ >= kNetMaxPlayers) {
        net_log("  WARNING network: ServiceProvider::AddPlayer() player table is full\n");
        return -1;
    }
    NetPlayerEntry& e = players_[player_count_++];
    // The slot may still hold a removed player's data, so it is cleared before the new values go
    // in.
    e = NetPlayerEntry{};
    e.id = id;
    e.is_local = is_local;
    e.is_host = is_host;
    net_copy_text(e.name, name ? name : "", kNetNameSize);
    return 0;
}

// Closes the gap by moving the later entries down one place, which keeps the table dense and in
// order of arrival: removing 5 from 3, 5, 9 leaves 3, 9. An unknown id is no error.
int ServiceProvider::RemovePlayer(u32 id) {
    for (u32 i = 0; i < player_count_; ++i) {
        if (players_[i].id != id) continue;
        for (u32 j = i + 1; j < player_count_; ++j) players_[j - 1] = players_[j];
        --player_count_;
        return 0;
    }
    return 0;
}

void ServiceProvider::ClearSessions() {
    for (NetSessionEntry& s : sessions_) s.in_use = 0;
}

// An id already listed returns its existing entry with the old name kept; otherwise the first free
// slot is filled. nullptr means that every slot is in use.
NetSessionEntry* ServiceProvider::AddSession(u32 id, const char* name) {
    for (NetSessionEntry& s : sessions_)
        if (s.in_use && s.id == id) return &s;
    for (NetSessionEntry& s : sessions_) {
        if (s.in_use) continue;
        s.id = id;
        net_copy_text(s.name, name ? name : "", kNetNameSize);
        s.in_use = 1;
        return &s;
    }
    return nullptr;
}

int ServiceProvider::EnumeratePlayers(NetPlayerCallback callback, u32 user) {
    for (u32 i = 0; i < player_count_; ++i) {
        // The callback gets a copy, so writing to the entry cannot alter the table.
        NetPlayerEntry e = players_[i];
        if (callback) callback(&e, user);
    }
    return 0;
}

int ServiceProvider::EnumeratePlayersForSessionRunning(NetPlayerCallback callback, u32 user) {
    // The check runs before the first callback, so on failure the caller gets -1 and not a partial
    // list.
    if (LookForSystemMessages() != 0) {
        net_log("  WARNING network: ServiceProvider::EnumeratePlayersForSessionRunning() failure on "
                "LookForSystemMessages()\n");
        return -1;
    }
    return EnumeratePlayers(callback, user);
}

// Must run while the departing player is still in the table, since its is_host flag decides
// whether there is anything to hand over. The non-host with the lowest id takes over: if host 0
// leaves 2 and 1 behind, 1 becomes host. With no candidate, the flag stays where it is.
void ServiceProvider::HandOverHost(u32 departing_id) {
    NetPlayerEntry* departing = nullptr;
    for (u32 i = 0; i < player_count_; ++i)
        if (players_[i].id == departing_id) departing = &players_[i];
    if (!departing || !departing->is_host) return;
    NetPlayerEntry* next = nullptr;
    for (u32 i = 0; i < player_count_; ++i) {
        NetPlayerEntry& e = players_[i];
        if (e.is_host) continue;
        if (!next || e.id < next->id) next = &e;
    }
    if (!next) return;
    next->is_host = 1;
    departing->is_host = 0;
    // Called after both flags have changed, so a callback that looks at the table already finds
    // the new host.
    if (callbacks_->host) callbacks_->host(next->id, user_);
}

// Length counts the payload without these 4 bytes. Values too wide for their field are masked so
// that they cannot spill into a neighbour: a sequence of 17 is stored as 1. Length 5, sequence 3
// and type 2 give 02300005h.
void ServiceProvider::EncodeMessageStub(u8* message, u32 length, u8 type, u8 sequence) {
    if (!message) {
        net_log("  WARNING network: ServiceProvider::EncodeMessageStub() NULL ptr\n");
        return;
    }
    provider_write_u32(message, (length & 0xFFFFF) | (static_cast<u32>(sequence & 0xF) << 20) |
                                    (static_cast<u32>(type) << 24));
}

// Any output may be null when it is not wanted. A null message leaves the outputs as they were, so
// callers set them beforehand.
void ServiceProvider::DecodeMessageStub(const u8* message, u32* length, u8* type, u8* sequence) {
    if (!message) {
        net_log("  WARNING network: ServiceProvider::DecodeMessageStub() NULL ptr\n");
        return;
    }
    const u32 w = provider_read_u32(message);
    if (length) *length = w & 0xFFFFF;
    if (sequence) *sequence = static_cast<u8>((w >> 20) & 0xF);
    if (type) *type = static_cast<u8>(w >> 24);
}

void ServiceProvider::EncodeAddPlayerMessage(u8* message, u32 id, const char* name) {
    char text[kNetNameSize];
    // The name is cut to fit first, so that the size computed next and the bytes copied below
    // agree. The message buffer needs AddPlayerMessageSize bytes, at most kNetNameSize + 8.
    net_copy_text(text, name ? name : "", kNetNameSize);
    const u32 size = AddPlayerMessageSize(text);
    EncodeMessageStub(message, size - 4, kMsgAddPlayer, 0);
    provider_write_u32(message + 4, id);
    std::memcpy(message + 8, text, size - 8);
}

u32 ServiceProvider::AddPlayerMessageSize(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    // The 9 is the stub (4), the id (4) and the terminator (1). "Bob" gives 12, of which the stub
    // announces 8 and the text with its terminator takes 4.
    return static_cast<u32>((n < kNetNameSize ? n : kNetNameSize - 1) + 9);
}

int ServiceProvider::DecodeAddPlayerMessage(const u8* message, u32* id, char* name) {
    NetDecodedMessage m;
    u32 length = 0;
    DecodeMessageStub(message, &length, nullptr, nullptr);
    // The size handed over comes from the message's own stub, so the caller must know that the
    // buffer really holds that many bytes. The null test stands first because the stub decoder
    // merely leaves length at 0 for a null message.
    if (!message || !NetDecodeMessage(message, length + 4, &m) || m.type != kMsgAddPlayer) return -1;
    if (id) *id = m.id;
    if (name) net_copy_text(name, m.name, kNetNameSize);
    return 1;
}

void ServiceProvider::EncodeDeletePlayerMessage(u8* message, u32 id) {
    EncodeMessageStub(message, 4, kMsgDeletePlayer, 0);
    provider_write_u32(message + 4, id);
}

void ServiceProvider::EncodeRequestExchangeDataMessage(u8* message, u32 requester, u8 sequence) {
    EncodeMessageStub(message, 4, kMsgRequestExchangeData, sequence & 0xF);
    provider_write_u32(message + 4, requester);
}

void ServiceProvider::EncodeRequestCompositeExchangeDataMessage(u8* message, u32 requester, u8 sequence) {
    EncodeMessageStub(message, 4, kMsgRequestCompositeExchangeData, sequence & 0xF);
    provider_write_u32(message + 4, requester);
}

// Reads the id directly behind the stub without looking at type or length; the caller must already
// know that the message carries one.
int ServiceProvider::DecodeIdMessage(const u8* message, u32* id) {
    if (!message) return -1;
    if (id) *id = provider_read_u32(message + 4);
    return 1;
}

// Updates the table alone: unlike the same message in Receive, it does not run the add callback.
// The new player is neither local nor host.
int ServiceProvider::HandleAddPlayerMessage(const u8* message) {
    u32 id = 0;
    char name[kNetNameSize] = {};
    if (DecodeAddPlayerMessage(message, &id, name) != 1) return -1;
    return AddPlayer(id, name, 0, 0);
}

int ServiceProvider::HandleDeletePlayerMessage(const u8* message) {
    u32 id = 0;
    if (DecodeIdMessage(message, &id) != 1) return 0;
    // Before RemovePlayer, because the handover looks up the departing player's entry.
    HandOverHost(id);
    RemovePlayer(id);
    return 0;
}

// Works through the queue until it is empty, a message the mask does not want is at its head, or
// one user data or unidirectional message has been handled. The other kinds are handled in
// passing, so one call may run several callbacks.
int ServiceProvider::Receive(u32 mask) {
    if (!initialised_) {
        net_log("  WARNING network: ServiceProvider::Receive() not initialised\n");
        return -1;
    }
    u8 scratch[kNetMaxMessage];
    int result = 0;
    for (;;) {
        u32 sender = 0;
        u32 size = sizeof scratch;
        if (!PeekMessage(&sender, scratch, &size)) {
            // A failed peek that reports a size above the buffer means a message too large to
            // take; it is dropped so that it cannot block the queue. An unchanged size ends the
            // pass, as does a failed drop, which would otherwise repeat forever.
            if (size > sizeof scratch && DropMessage() == 0) continue; // too large for any use
            break;
        }
        NetDecodedMessage m;
        if (size > sizeof scratch || !NetDecodeMessage(scratch, size, &m)) {
            net_log("  WARNING network: ServiceProvider::Receive() malformed message dropped\n");
            if (DropMessage() != 0) break;
            continue;
        }
        // kRecvAll stands for every bit, including those of types that have none of the other
        // flags named by the caller.
        if (mask & kRecvAll) mask = ~0u;
        // Which mask bit takes the type; 0 for the types that no branch takes.
        u32 bit = 0;
        switch (m.type) {
            case kMsgUserData: bit = kRecvUserData; break;
            case kMsgAddPlayer: bit = kRecvAddPlayer; break;
            case kMsgDeletePlayer: bit = kRecvDeletePlayer; break;
            case kMsgSystemUser: bit = kRecvSystemUser; break;
            case kMsgRequestExchangeData: bit = kRecvRequestExchange; break;
            case kMsgRequestCompositeExchangeData: bit = kRecvRequestComposite; break;
            case kMsgUnidirectional: bit = kRecvUnidirectional; break;
            case kMsgReserved8: bit = callbacks_->type8 ? kRecvType8 : 0; break;
            default: bit = 0; break;
        }
        // These are thrown away and not left queued: nobody would ever ask for them, or, for
        // kMsgReserved8, the mask does not, and they would hold up everything behind them.
        if (bit == 0 || (m.type == kMsgReserved8 && !(mask & kRecvType8))) {
            if (m.type > kMsgReserved8)
                net_log("  WARNING network: ServiceProvider::Receive() messageType is out of range\n");
            if (DropMessage() != 0) break;
            continue;
        }
        // Order is kept at the price of blocking: an unwanted message at the head also hides
        // wanted ones behind it until a call with a fitting mask takes it.
        if (!(mask & bit)) break; // leave it queued for a later call

        // Take it out of the queue and decode what was read: the bytes used are the bytes
        // checked.
        const u32 peeked = size;
        const u8 type = m.type;
        size = sizeof scratch;
        const int got = ReadMessage(&sender, scratch, &size);
        // The read overwrites scratch, so the peeked result no longer counts: the message is
        // decoded again, which also points m.payload at the new bytes.
        const bool consistent = got && size == peeked && NetDecodeMessage(scratch, size, &m);
        if (!consistent) {
            if (type == kMsgUserData || type == kMsgUnidirectional) {
                net_log("  WARNING network: ServiceProvider::ReadMessage() Inconsistancy between reads\n");
                result = -1;
            } else if (type == kMsgAddPlayer) {
                net_log("  WARNING network: ServiceProvider::ReadMessage() consistency error on Receive()\n");
            } else {
                net_log("  WARNING network: ServiceProvider::ReadMessage() consistency error\n");
            }
            // A successful read has already removed the message; after a failed one it may still
            // be at the head and would be met again.
            if (!got) DropMessage();
            if (type == kMsgUserData || type == kMsgUnidirectional) break;
            continue;
        }
        // Checked after the read, so a refused message is already out of the queue and the loop
        // can simply go on.
        if (!SenderMaySpeak(m, sender)) {
            net_log("  WARNING network: ServiceProvider::Receive() message of type %u from %u refused\n",
                    m.type, sender);
            continue;
        }
        current_sender_ = sender;
        switch (m.type) {
            case kMsgUserData: {
                // The callback chooses the destination knowing only sender, size and sequence. The
                // size includes the stub, and so do the bytes copied, so the destination needs
                // room for all of them; nullptr discards the message.
                u8* destination = nullptr;
                if (callbacks_->user_data)
                    destination = callbacks_->user_data(sender, size, m.sequence, user_);
                else
                    net_log("  WARNING network: ServiceProvider::Receive() NIL target for "
                            "userDataMsgCallbackProc\n");
                if (destination) std::memcpy(destination, scratch, size);
                return result;
            }
            case kMsgAddPlayer:
                AddPlayer(m.id, m.name, 0, 0);
                if (callbacks_->add) callbacks_->add(m.id, m.name, user_);
                break;
            case kMsgDeletePlayer:
                // The host passes on first, so a host's departure is reported through the host
                // callback before the remove callback.
                HandOverHost(m.id);
                RemovePlayer(m.id);
                if (callbacks_->remove) callbacks_->remove(m.id, user_);
                break;
            case kMsgSystemUser:
                if (callbacks_->system_user) callbacks_->system_user(sender, m.payload, m.length, user_);
                break;
            case kMsgRequestExchangeData:
                if (callbacks_->request_exchange) callbacks_->request_exchange(m.id, m.sequence, user_);
                break;
            case kMsgRequestCompositeExchangeData:
                if (callbacks_->request_composite) callbacks_->request_composite(m.id, m.sequence, user_);
                break;
            case kMsgUnidirectional: {
                u8* destination = nullptr;
                if (callbacks_->unidirectional)
                    destination = callbacks_->unidirectional(sender, size, user_);
                else
                    net_log("  WARNING network: ServiceProvider::Receive() NIL target for "
                            "unidirectionalMsgCallbackProc\n");
                if (destination) std::memcpy(destination, scratch, size);
                return result;
            }
            case kMsgReserved8: {
                // scratch dies with this call, so the callback gets its own copy from the
                // library's memory. Nothing here frees it: it belongs to the callback from then
                // on. If the allocation fails, the message is lost quietly.
                u8* copy = static_cast<u8*>(ZtMemoryAlloc(size));
                if (copy) {
                    std::memcpy(copy, scratch, size);
                    callbacks_->type8(sender, copy);
                }
                break;
            }
            default: break;
        }
    }
    return result;
}

// Decides by sender who may change the table: a player speaks for itself and the host for anyone,
// while user data, system and bulk messages are open to all. Without a known host, any sender may
// remove a player, but adding still requires the player's own id.
bool ServiceProvider::SenderMaySpeak(const NetDecodedMessage& m, u32 sender) const {
    if (sender == m_localPlayerId) return true;
    const NetPlayerEntry* host = nullptr;
    for (u32 i = 0; i < player_count_; ++i)
        if (players_[i].is_host) host = &players_[i];
    switch (m.type) {
        case kMsgAddPlayer: return m.id == sender || (host && host->id == sender);
        case kMsgDeletePlayer: {
            if (m.id == sender || !host || host->id == sender) return true;
            if (m.id != host->id) return false;
            // The host itself is given up by the player that takes its place.
            const NetPlayerEntry* next = nullptr;
            for (u32 i = 0; i < player_count_; ++i)
                if (!players_[i].is_host && (!next || players_[i].id < next->id)) next = &players_[i];
            // Picks the lowest non-host id, the same choice HandOverHost makes, so both agree on
            // the successor. With host 0 and players 1 and 2, the removal of 0 is accepted from 0
            // or 1 and refused from 2.
            return next && next->id == sender;
        }
        case kMsgRequestExchangeData:
        case kMsgRequestCompositeExchangeData: return m.id == sender;
        default: return true;
    }
}

// Does for a message to oneself what Receive does for one from the line, but at once, inside Send:
// there is no queue, no mask and no sender check.
void ServiceProvider::DeliverLocally(const NetDecodedMessage& m, const u8* message) {
    const u32 size = m.length + 4;
    current_sender_ = m_localPlayerId;
    switch (m.type) {
        case kMsgUserData: {
            u8* destination = nullptr;
            if (callbacks_->user_data)
                destination = callbacks_->user_data(m_localPlayerId, size, m.sequence, user_);
            else
                net_log(
                    "  WARNING network: ServiceProvider::Send() NIL target for userDataMsgCallbackProc\n");
            // memmove, because the callback may return a place that overlaps the message being
            // sent; if it is the very same place, nothing needs copying.
            if (destination && destination != message) std::memmove(destination, message, size);
            break;
        }
        case kMsgAddPlayer:
            AddPlayer(m.id, m.name, 0, 0);
            if (callbacks_->add) callbacks_->add(m.id, m.name, user_);
            break;
        case kMsgDeletePlayer:
            HandOverHost(m.id);
            RemovePlayer(m.id);
            if (callbacks_->remove) callbacks_->remove(m.id, user_);
            break;
        case kMsgReserved3: break;
        case kMsgSystemUser:
            if (callbacks_->system_user)
                callbacks_->system_user(m_localPlayerId, m.payload, m.length, user_);
            else
                net_log(
                    "  WARNING network: ServiceProvider::Send() NIL target for systemUserMsgCallbackProc\n");
            break;
        case kMsgRequestExchangeData:
            if (callbacks_->request_exchange) callbacks_->request_exchange(m.id, m.sequence, user_);
            break;
        case kMsgRequestCompositeExchangeData:
            if (callbacks_->request_composite) callbacks_->request_composite(m.id, m.sequence, user_);
            break;
        case kMsgUnidirectional:
            net_log("  WARNING network: ServiceProvider::Send() messageType is out of range\n");
            break;
        case kMsgReserved8:
            if (callbacks_->type8) {
                u8* copy = static_cast<u8*>(ZtMemoryAlloc(size));
                if (copy) {
                    std::memcpy(copy, message, size);
                    callbacks_->type8(m_localPlayerId, copy);
                }
            }
            break;
        default: break;
    }
}

// The message carries its own size in the stub, so it must be encoded before it comes here. For
// the local player the result is 0 even if decoding fails and nothing is delivered.
int ServiceProvider::Send(u32 receiver, const u8* message) {
    if (!initialised_) {
        net_log("  WARNING network: ServiceProvider::Send() not initialised\n");
        return -1;
    }
    if (!message) return -1;
    u32 length = 0;
    u8 type = 0;
    DecodeMessageStub(message, &length, &type, nullptr);
    if (receiver == m_localPlayerId) {
        NetDecodedMessage m;
        if (length + 4 <= kNetMaxMessage && NetDecodeMessage(message, length + 4, &m))
            DeliverLocally(m, message);
        return 0;
    }
    // User data, both exchange requests and kMsgReserved8 go out unacknowledged; the rest, such as
    // players coming and going or bulk transfers, is sent guaranteed.
    const u32 guaranteed = (type == kMsgUserData || type == kMsgRequestExchangeData ||
                            type == kMsgRequestCompositeExchangeData || type == kMsgReserved8)
                               ? 0
                               : 1;
    if (SendMessage(receiver, message, guaranteed) != 0) {
        net_log("  WARNING network: ServiceProvider::Send() failure on SendMessage()\n");
        return -1;
    }
    return 0;
}

int ServiceProvider::BroadcastSystemMessage(const u8* message) {
    if (!message) return -1;
    u8 type = 0;
    DecodeMessageStub(message, nullptr, &type, nullptr);
    // Just these two types are let through, and both have the player's id directly behind the
    // stub, where it is read below.
    if (type != kMsgAddPlayer && type != kMsgDeletePlayer) {
        net_log("  WARNING network: ServiceProvider::BroadcastSystemMessage() invalid MessageType: %02X\n",
                type);
        return -1;
    }
    const u32 named = provider_read_u32(message + 4);
    int result = 0;
    // Sending may run a receive pass that changes the table: walk a copy.
    u32 ids[kNetMaxPlayers];
    // The copy cannot overflow, since AddPlayer keeps player_count_ within kNetMaxPlayers.
    u32 count = 0;
    for (u32 i = 0; i < player_count_; ++i) ids[count++] = players_[i].id;
    for (u32 i = 0; i < count; ++i) {
        // Neither this machine nor the player the message is about gets it. With players 0, 1 and
        // 2, local player 0 announcing 2 sends to 1 alone.
        if (ids[i] == m_localPlayerId || ids[i] == named) continue;
        if (SendMessage(ids[i], message, 1) != 0) {
            net_log("  WARNING network: ServiceProvider::BroadcastSystemMessage() failure on SendMessage\n");
            // One failure does not stop the round: the remaining players are still told, and the
            // caller learns from -1 that at least one send failed.
            result = -1;
        }
    }
    return result;
}
