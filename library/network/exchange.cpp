// The host-collected exchange: every client sends its block to the host, the host collects a
// block from every active player and sends the whole set back.
#include "library/network/network.h"

#include <cstring>

using namespace net_internal;

namespace {

ZkNetwork& exchange_ctx() {
    return *ZtNetwork_Context();
}

// Slots in the composite lie at index * block_size, so a local index at or past most_players would
// put the own block outside the set. The minimum of 4 keeps the unsigned block_size - 4, the
// length stated in the header, from wrapping round to a huge value.
bool exchange_ready(const ZkNetwork& n) {
    return n.net_provider && n.exchange_buffer && n.block_size >= 4 && n.localPlayerIndex < n.most_players;
}

// The header is built inside the caller's block, not in a copy, so own must be writable for
// block_size bytes. It is encoded at every send because n.sequence can change between two sends of
// the same block.
int send_own_block(ZkNetwork& n, u8* own) {
    ServiceProvider::EncodeMessageStub(own, n.block_size - 4, kMsgUserData, n.sequence);
    return n.net_provider->Send(n.host_id, own);
}

// The sequence before the current one (after 0 comes 14).
u8 previous_sequence(u8 s) {
    return static_cast<u8>(s == 0 ? 14 : s - 1);
}

// Whether the composite buffer holds a composite that was broadcast or received: its header
// names its own size.
bool composite_kept(const ZkNetwork& n) {
    // With 4 players and blocks of 100 bytes, total is 400 and the header must state 396. The size
    // tests come first, so the header is decoded only from a buffer large enough to hold a whole
    // composite.
    const u32 total = n.most_players * n.block_size;
    if (!n.compositeBuffer || n.block_size < 4 || n.composite_size < total) return false;
    u32 length = 0;
    u8 type = 0xFF;
    ServiceProvider::DecodeMessageStub(n.compositeBuffer, &length, &type, nullptr);
    return type == kMsgUserData && length == total - 4;
}

// A player that was given up or left disappears from the caller's list now, on the host
// after it told every other player, so that each machine's list changes with the composite
// of this exchange.
void announce_leavers(ZkNetwork& n) {
    for (u32 k = 0; k < n.most_players; ++k) {
        if (!n.leaving[k]) continue;
        // Clearing the flag here makes each departure go out once, however many exchanges follow.
        n.leaving[k] = 0;
        if (n.localPlayerInfoPtr) n.localPlayerInfoPtr[k].active = 0;
        ServiceProvider::EncodeDeletePlayerMessage(n.deletePlayerBuffer, n.net_players[k].id);
        for (u32 i = 0; i < n.most_players; ++i)
            if (n.net_players[i].active && n.net_players[i].id != n.local_id)
                n.net_provider->Send(n.net_players[i].id, n.deletePlayerBuffer);
    }
}

} // namespace

// Prepares the waiting state that ZtNetwork_CompleteExchange() relies on: received flags, start
// time and wait limit. On a client it also sends the own block; the host returns early, since its
// block is already in the set. own_block must stay valid until the exchange completes, because
// block_under_way points at it and a request from the host is answered from it.
int ZtNetwork_StartExchange(void* own_block) {
    ZkNetwork& n = exchange_ctx();
    if (!n.net_provider) {
        net_log("ERROR::ZtNetwork_StartExchange ServiceProvider ptr is NULL\n");
        return -1;
    }
    n.exchanges_begun = 1;
    if (n.two_player) return StartTwoPlayerExchange(own_block);
    if (!own_block || !exchange_ready(n)) return -1;
    u8* own = static_cast<u8*>(own_block);
    n.block_under_way = own;
    n.net_provider->Receive(kRecvAddPlayer | kRecvDeletePlayer);
    for (u32 i = 0; i < n.most_players; ++i)
        if (n.net_players[i].active) n.net_players[i].received = 0;
    // The own block goes straight into its slot: index 2 with 100-byte blocks starts at byte 200.
    // memmove allows the caller's block to overlap the exchange buffer, which memcpy would not.
    std::memmove(n.exchange_buffer + n.localPlayerIndex * n.block_size, own, n.block_size);
    n.net_players[n.localPlayerIndex].received = 1;
    n.start_time = now();
    n.wait_limit = backoff_wait(n, 0);
    // Silence is counted from the start of this exchange, so time spent between exchanges is not
    // held against a player.
    for (u32 i = 0; i < n.most_players; ++i) n.heard_at[i] = n.start_time;
    if (n.local_id == n.host_id) return 0;
    if (send_own_block(n, own) != 0) {
        net_log("  WARNING network: ZtNetwork_StartExchange() failure on SP::Send()\n");
        return -1;
    }
    return 0;
}

// Waits until each active player's received flag is set, which UserDataMsgCallback() does when it
// accepts a block. There is no overall time limit: at every timeout each missing player is either
// asked again or given up, and the wait goes on with whoever is still active.
int HostDataCollection() {
    ZkNetwork& n = exchange_ctx();
    if (!n.net_provider) return -1;
    u32 timeouts = 0;
    for (;;) {
        bool all = true;
        for (u32 i = 0; i < n.most_players; ++i)
            if (n.net_players[i].active && !n.net_players[i].received) all = false;
        if (all) {
            // Only a collection without timeouts is measured. Each timeout restarts start_time, so
            // the difference would then cover just the last wait and not the whole exchange.
            if (timeouts == 0) measure_exchange(n, now() - n.start_time);
            return 0;
        }
        if (now() - n.start_time > n.wait_limit) {
            net_log("Timed out waiting for client\n");
            ++timeouts;
            // The missing slots are listed before anything is sent or anyone is given up, so the
            // loop below works on the state at the moment of the timeout. The array sets a
            // precondition: most_players must not exceed kNetMaxPlayers.
            u32 missing[kNetMaxPlayers];
            u32 count = 0;
            for (u32 i = 0; i < n.most_players; ++i)
                if (n.net_players[i].active && !n.net_players[i].received) missing[count++] = i;
            ServiceProvider::EncodeRequestExchangeDataMessage(n.requestExchangeDataBuffer, n.local_id,
                                                              n.sequence);
            for (u32 k = 0; k < count; ++k) {
                const u32 slot = missing[k];
                const u32 id = n.net_players[slot].id;
                if (silent_too_long(n, id)) {
                    give_up_player(n, id);
                } else if (n.awaiting_sequenced[slot] && composite_kept(n)) {
                    // Its first block came in the last exchange: it still waits for that
                    // composite, and a request now would put its first block in twice.
                    ++n.resend_requests;
                    n.net_provider->Send(id, n.compositeBuffer);
                } else {
                    ++n.resend_requests;
                    n.net_provider->Send(id, n.requestExchangeDataBuffer);
                }
            }
            n.start_time = now();
            n.wait_limit = backoff_wait(n, timeouts);
        }
        n.net_provider->Receive(kRecvAll);
    }
}

// Turns the filled exchange buffer into one message by writing a single header at its start, over
// the first bytes of slot 0. Clients tell it from a lone block by its size, for example 400 bytes
// against 100. Leavers are announced first, so their notice is sent ahead of the composite.
int HostDataBroadcast() {
    ZkNetwork& n = exchange_ctx();
    if (!n.net_provider || !n.exchange_buffer || n.block_size < 4) return -1;
    const u32 total = n.most_players * n.block_size;
    announce_leavers(n);
    ServiceProvider::EncodeMessageStub(n.exchange_buffer, total - 4, kMsgUserData, n.sequence);
    // The copy outlives the exchange buffer, which takes new blocks as soon as the next exchange
    // begins. Later requests for this composite are answered from the copy.
    if (n.compositeBuffer && n.composite_size >= total)
        std::memcpy(n.compositeBuffer, n.exchange_buffer, total);
    std::memcpy(n.last_broadcast, n.exchange_buffer, total);
    int result = 0;
    for (u32 i = 0; i < n.most_players; ++i) {
        if (!n.net_players[i].active || n.net_players[i].id == n.local_id) continue;
        // A failed send does not end the loop: the remaining players still get their composite,
        // and the failure shows only in the result.
        if (n.net_provider->Send(n.net_players[i].id, n.exchange_buffer) != 0) {
            net_log("  WARNING network: ZtNetwork_CompleteExchange() failure on SP::Send()\n");
            result = -1;
        }
    }
    return result;
}

// The host collects and broadcasts. A client loops until the composite arrives or until it becomes
// host itself and does the host's work. Call it after ZtNetwork_StartExchange() with the same
// block.
int ZtNetwork_CompleteExchange(void* own_block) {
    ZkNetwork& n = exchange_ctx();
    if (!n.net_provider) {
        net_log("ERROR::ZtNetwork_CompleteExchange ServiceProvider ptr is NULL\n");
        return -1;
    }
    if (n.two_player) return CompleteTwoPlayerExchange(own_block);
    if (!own_block || !exchange_ready(n)) return -1;
    u8* own = static_cast<u8*>(own_block);
    int result = -1;
    if (n.local_id == n.host_id) {
        net_log("GETTING DATA FROM CLIENTS\n");
        HostDataCollection();
        net_log("GOT DATA FROM CLIENTS\n");
        result = HostDataBroadcast();
        net_log("DONE BROADCAST TO CLIENTS\n");
    } else {
        n.received = 0;
        u32 timeouts = 0;
        bool gave_up = false;
        for (;;) {
            // Read before Receive(), because a message handled there can change the host. A change
            // made by give_up_player() at the foot of the loop falls before this line in the next
            // pass, so the comparison would miss it; gave_up carries that case over.
            const u32 old_host = n.host_id;
            n.net_provider->Receive(kRecvAll);
            if (n.host_id != old_host || gave_up) {
                // A new host: every silence is counted from now (the players waited for the
                // old host, not for each other).
                gave_up = false;
                timeouts = 0;
                n.start_time = now();
                for (u32 i = 0; i < n.most_players; ++i) n.heard_at[i] = n.start_time;
                n.wait_limit = backoff_wait(n, 0);
                if (n.local_id == n.host_id) {
                    // Collection can start at once: the own block was put in its slot by
                    // ZtNetwork_StartExchange(), and blocks that other players already sent here
                    // were accepted by UserDataMsgCallback().
                    result = HostDataCollection();
                    if (result != 0) {
                        net_log("  WARNING network: ZtNetwork_CompleteExchange() failure on "
                                "HostDataCollection()\n");
                    } else {
                        result = HostDataBroadcast();
                        if (result != 0)
                            net_log("  WARNING network: ZtNetwork_CompleteExchange() failure on "
                                    "HostDataBroadcast()\n");
                    }
                    break;
                }
                // The block sent earlier went to the old host, so the new one needs it again.
                if (send_own_block(n, own) == 0)
                    result = 0;
                else
                    net_log("  WARNING network: ZtNetwork_CompleteExchange() failure on SP::Send()\n");
            } else if (n.received) {
                if (timeouts == 0) measure_exchange(n, now() - n.start_time);
                // Kept, so that this machine can answer for it if it becomes the host.
                if (n.compositeBuffer && n.composite_size >= n.most_players * n.block_size)
                    std::memcpy(n.compositeBuffer, n.exchange_buffer, n.most_players * n.block_size);
                result = 0;
                break;
            }
            if (now() - n.start_time <= n.wait_limit) continue;
            net_log("Timed out waiting for host\n");
            ++timeouts;
            if (silent_too_long(n, n.host_id)) {
                give_up_player(n, n.host_id);
                gave_up = true;
            } else {
                net_log("RESENDING TO HOST MY PLAYER %u, SEQUENCE REQUESTING %u\n", n.local_id, n.sequence);
                ++n.resend_requests;
                // Asks for the composite instead of sending the own block again. If the host lacks
                // that block, its own timeout makes it ask; if it is still collecting, the
                // previous composite it may send back shows that it is alive.
                ServiceProvider::EncodeRequestCompositeExchangeDataMessage(
                    n.requestCompositeExchangeDataBuffer, n.local_id, n.sequence);
                n.net_provider->Send(n.host_id, n.requestCompositeExchangeDataBuffer);
            }
            n.start_time = now();
            n.wait_limit = backoff_wait(n, timeouts);
        }
    }
    // From here on RequestExchangeDataMsgCallback() refuses requests, so the caller's block is no
    // longer read. The sequence moves on even when the result is a failure.
    n.block_under_way = nullptr;
    sequence_advance(n);
    return result;
}

int ZtNetwork_Exchange(void* own_block) {
    if (ZtNetwork_StartExchange(own_block) != 0) {
        net_log("  WARNING network: ZtNetwork_Exchange() failure on ZtNetwork_StartExchange()\n");
        return -1;
    }
    if (ZtNetwork_CompleteExchange(own_block) != 0) {
        net_log("  WARNING network: ZtNetwork_Exchange() failure on ZtNetwork_CompleteExchange()\n");
        return -1;
    }
    return 0;
}

namespace net_internal {

// Decides where an incoming message belongs: it returns a place in the exchange buffer, or null to
// refuse it. The host takes only single blocks. A client takes the host's composite and also
// single blocks from other players.
u8* UserDataMsgCallback(u32 sender, u32 size, u32 sequence, u32) {
    ZkNetwork& n = exchange_ctx();
    if (!n.exchange_buffer || n.block_size < 4) return nullptr;
    const u32 total = n.most_players * n.block_size;
    const int slot = slot_of(n, sender);
    // Done before the checks below, so even a refused message ends the sender's silence.
    if (slot >= 0 && sender != n.local_id) n.heard_at[slot] = now();
    if (n.local_id == n.host_id) {
        if (size != n.block_size) {
            net_log("  WARNING network: UserDataMsgCallback() invalid length: %u\n", size);
            return nullptr;
        }
        if (sender == n.local_id) {
            net_log("  WARNING network: UserDataMsgCallback() host got data from itself\n");
            return nullptr;
        }
        if (slot < 0) {
            net_log("  WARNING network: UserDataMsgCallback() invalid id: %u\n", sender);
            return nullptr;
        }
        if (!block_sequence_fits(n, slot, sequence)) {
            net_log(
                "  WARNING network: UserDataMsgCallback() Unexpected sequence number: Got %u, expected %u\n",
                sequence, n.sequence);
            return nullptr;
        }
        // A block without a sequence comes from a player that has not learned it yet. While the
        // mark stands, HostDataCollection() answers that player's silence with the kept composite
        // instead of a request.
        n.awaiting_sequenced[slot] = sequence == kNetSequenceNone ? 1 : 0;
        n.net_players[slot].received = 1;
        return n.exchange_buffer + static_cast<u32>(slot) * n.block_size;
    }
    if (size == total) {
        if (sender != n.host_id || slot < 0) {
            net_log("  WARNING network: UserDataMsgCallback() data is not from host\n");
            return nullptr;
        }
        // A composite always carries the host's sequence (never "none").
        if (sequence == kNetSequenceNone) return nullptr;
        // The answer to a request while the host still collects: it is alive.
        if (n.sequence != kNetSequenceNone && sequence == previous_sequence(n.sequence)) return nullptr;
        // A machine without a sequence learns it from its first composite; sequence_advance() then
        // moves on from that value.
        if (n.sequence == kNetSequenceNone) {
            n.sequence = static_cast<u8>(sequence);
        } else if (sequence != n.sequence) {
            net_log(
                "  WARNING network: UserDataMsgCallback() Unexpected sequence number: Got %u, expected %u\n",
                sequence, n.sequence);
            return nullptr;
        }
        n.received = 1;
        return n.exchange_buffer;
    }
    // Other players may take this machine for the host before it knows that it is. Storing their
    // blocks now saves asking for them again if it takes over.
    if (size == n.block_size) {
        if (sender == n.local_id) {
            net_log("  WARNING network: UserDataMsgCallback() client acting as host got data from itself\n");
            return nullptr;
        }
        if (slot < 0) {
            net_log("  WARNING network: UserDataMsgCallback() invalid id: %u\n", sender);
            return nullptr;
        }
        // A block of another exchange would stand in this exchange's place.
        if (!block_sequence_fits(n, slot, sequence)) return nullptr;
        n.net_players[slot].received = 1;
        return n.exchange_buffer + static_cast<u32>(slot) * n.block_size;
    }
    net_log("  WARNING network: UserDataMsgCallback() invalid length: %u\n", size);
    return nullptr;
}

void RequestExchangeDataMsgCallback(u32 id, u32 sequence, u32) {
    ZkNetwork& n = exchange_ctx();
    if (!n.block_under_way) {
        net_log("  WARNING network: RequestExchangeDataMsgCallback() NULL data pointer\n");
        return;
    }
    if (slot_of(n, id) < 0 || id == n.local_id) return;
    heard_from(n, id);
    // A machine that has not learned the sequence yet takes the host's: its first block was
    // lost (the host asks so only then).
    if (n.sequence == kNetSequenceNone && id == n.host_id && sequence != kNetSequenceNone)
        n.sequence = static_cast<u8>(sequence);
    if (sequence != n.sequence) {
        net_log("  WARNING network: RequestExchangeDataMsgCallback() unexpected sequence number, got %u, "
                "expected %u\n",
                sequence, n.sequence);
        return;
    }
    // The header is encoded again because the sequence may have been adopted just above, after the
    // block was first sent without one.
    ServiceProvider::EncodeMessageStub(n.block_under_way, n.block_size - 4, kMsgUserData, n.sequence);
    n.net_provider->Send(id, n.block_under_way);
}

void RequestCompositeExchangeDataMsgCallback(u32 id, u32 sequence, u32) {
    ZkNetwork& n = exchange_ctx();
    if (!n.net_provider || !n.compositeBuffer || n.block_size < 4) return;
    const int slot = slot_of(n, id);
    if (slot < 0 || id == n.local_id) return;
    heard_from(n, id);
    // A player that asks for a composite by its sequence has one: it took its first composite.
    if (sequence != kNetSequenceNone) n.awaiting_sequenced[slot] = 0;
    if (!composite_kept(n)) return;
    // An odd sequence is only logged, and the composite goes out all the same. At sequence 5 with
    // composite 4 kept, a client still at 4 gets the composite it lost, while one at 5 drops it
    // but counts the host as heard.
    if (sequence != n.sequence && sequence != previous_sequence(n.sequence))
        net_log("  WARNING network: RequestCompositeExchangeDataMsgCallback() unexpected sequence number, "
                "got %u, "
                "expected %u\n",
                sequence, n.sequence);
    n.net_provider->Send(id, n.compositeBuffer);
}

} // namespace net_internal
