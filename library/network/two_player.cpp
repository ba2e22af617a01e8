// The two-player exchange of the serial cable and the modem: each machine sends its block
// straight to the other and keeps its last two blocks sent to answer resend requests.
#include "library/network/network.h"

#include "platform/clock.h"

#include <cstring>

using namespace net_internal;

namespace {

// Swaps one fixed-size block per round with a single peer, with all state in the shared ZkNetwork
// context. StartTwoPlayerExchange sends the own block under the current sequence number and keeps
// a copy; CompleteTwoPlayerExchange then polls the provider until TwoPlayerCallback has set
// received, requesting a resend at each timeout. Resend requests from the peer are answered out of
// the kept copies. Start must come before Complete in a round, because it clears received and sets
// the time that the wait is measured from.
ZkNetwork& two_player_ctx() {
    return *ZtNetwork_Context();
}

// The subtraction wraps, so the distance stays right across a clock overflow: a = 5 and b =
// 0xFFFFFFFB give 10. Negating in 64 bits covers a difference of 0x80000000.
u32 abs_difference(u32 a, u32 b) {
    const s32 d = static_cast<s32>(a - b);
    return d < 0 ? static_cast<u32>(-static_cast<s64>(d)) : static_cast<u32>(d);
}

// Runs from 0 to 14 and back to 0, so kNetSequenceNone (15) is never produced.
u8 next_sequence(u8 s) {
    return static_cast<u8>(s >= 14 ? 0 : s + 1);
}

bool peer_active(const ZkNetwork& n) {
    return n.peer_slot < n.most_players && n.net_players[n.peer_slot].active;
}

// A kept copy holds a block that was really sent: a user-data header of the block's size.
bool kept_copy_sequence(const ZkNetwork& n, const u8* copy, u8* sequence) {
    u32 length = 0;
    u8 type = 0xFF;
    ServiceProvider::DecodeMessageStub(copy, &length, &type, sequence);
    return type == kMsgUserData && n.block_size >= 4 && length == n.block_size - 4;
}

void request_resend(ZkNetwork& n) {
    ServiceProvider::EncodeRequestExchangeDataMessage(n.requestExchangeDataBuffer, n.local_id, n.sequence);
    n.net_provider->Send(n.peer_id, n.requestExchangeDataBuffer);
}

} // namespace

int StartTwoPlayerExchange(void* own_block) {
    ZkNetwork& n = two_player_ctx();
    if (!own_block || !n.exchange_buffer || n.block_size < 4 || n.localPlayerIndex >= n.most_players)
        return -1;
    u8* own = static_cast<u8*>(own_block);
    if (!peer_active(n)) n.net_provider->Receive(kRecvAddPlayer);
    // Cleared before the Receive calls, since a block the peer sent early may arrive in them and
    // set it.
    n.received = 0;
    if (peer_active(n)) {
        n.net_provider->Receive(kRecvAll);
        // Done before the kept copies shift below, while older_message can still answer for the
        // block about to be dropped.
        n.net_provider->Receive(kRecvRequestExchange);
    }
    std::memmove(n.exchange_buffer + n.localPlayerIndex * n.block_size, own, n.block_size);
    if (!peer_active(n)) return 0;
    ServiceProvider::EncodeMessageStub(own, n.block_size - 4, kMsgUserData, n.sequence);
    if (n.net_provider->Send(n.peer_id, own) != 0) {
        net_log("  WARNING network: StartTwoPlayerExchange() failure on SP::Send()\n");
        return -1;
    }
    n.last_send_time = now();
    n.wait_limit = backoff_wait(n, 0);
    n.heard_at[n.peer_slot] = n.last_send_time;
    // lastMessage must move on before the new block replaces it: after sending 7 the copies hold 7
    // and 6. A failed Send has returned already, so only sent blocks are kept.
    std::memcpy(n.older_message, n.lastMessage, n.block_size);
    std::memcpy(n.lastMessage, own, n.block_size);
    return 0;
}

// Returns 0 when the block arrived or the peer is gone, -1 after giving up on a silent peer; only
// then is the sequence not advanced.
int CompleteTwoPlayerExchange(void*) {
    ZkNetwork& n = two_player_ctx();
    if (!peer_active(n)) return 0;
    u32 timeouts = 0;
    int result = -1;
    for (;;) {
        n.net_provider->Receive(kRecvAll);
        if (n.received) {
            result = 0;
            // Measured only without a timeout, because a resend request moves last_send_time away
            // from the block's own send.
            if (timeouts == 0) measure_exchange(n, abs_difference(now(), n.last_send_time));
            break;
        }
        if (abs_difference(now(), n.last_send_time) > n.wait_limit) {
            net_log("Timed out (%u) waiting for seq %u - %u ms\n", timeouts, n.sequence, n.wait_limit);
            net_log("Retries = %u\n", timeouts);
            ++timeouts;
            if (silent_too_long(n, n.peer_id)) {
                give_up_player(n, n.peer_id);
                net_log("Sent delete player message\n");
                return -1;
            }
            net_log("IAM Requesting resend of packet (%u)\n", n.sequence);
            ++n.resend_requests;
            request_resend(n);
            n.last_send_time = now();
            n.wait_limit = backoff_wait(n, timeouts);
        }
        if (!peer_active(n)) {
            result = 0;
            break;
        }
    }
    sequence_advance(n);
    return result;
}

namespace net_internal {

// Returns where the block is to be written, or null to refuse it. The host takes the peer's block
// into slot 1, the other side takes the host's into slot 0.
u8* TwoPlayerCallback(u32 sender, u32 size, u32 sequence, u32) {
    ZkNetwork& n = two_player_ctx();
    if (!n.exchange_buffer || n.block_size < 4 || n.most_players < 2) return nullptr;
    if (size != n.block_size) {
        net_log("  WARNING network: TwoPlayerCallback() invalid length: %u\n", size);
        return nullptr;
    }
    if (sender != n.peer_id) return nullptr;
    n.heard_at[n.peer_slot] = now();
    const bool hosting = n.local_id == n.host_id;
    if (hosting) {
        if (sequence == n.sequence || (sequence == kNetSequenceNone && block_sequence_fits(n, 1, sequence))) {
            n.received = 1;
            return n.exchange_buffer + n.block_size;
        }
    } else {
        // A side without a number adopts the host's and relabels its kept block, so that a later
        // resend carries that number.
        if (n.sequence == kNetSequenceNone && sequence != kNetSequenceNone) {
            n.sequence = static_cast<u8>(sequence);
            ServiceProvider::EncodeMessageStub(n.lastMessage, n.block_size - 4, kMsgUserData, n.sequence);
        }
        if (sequence == n.sequence) {
            n.received = 1;
            return n.exchange_buffer;
        }
    }
    net_log("  WARNING network: TwoPlayerCallback() Unexpected sequence number: Got %u, expected %u\n",
            sequence, n.sequence);
    // One ahead means the wanted block was lost: expecting 6 and getting 7, this side asks for 6
    // at once. The 7 is refused here, and the peer's resend callback sends it again behind 6.
    if (n.sequence != kNetSequenceNone && sequence == next_sequence(n.sequence)) {
        net_log(hosting ? "IAM Requesting resend of seq %u because we received the next one\n"
                        : "Requesting resend of seq %u because we received the next one\n",
                n.sequence);
        request_resend(n);
    }
    return nullptr;
}

void TwoPlayerReqExDataMsgCallback(u32 id, u32 wanted, u32) {
    ZkNetwork& n = two_player_ctx();
    net_log("Received Resend Request for seq no %u my seq %u\n", wanted, n.sequence);
    if (id != n.peer_id || n.block_size < 4) return;
    if (n.peer_slot < kNetMaxPlayers) n.heard_at[n.peer_slot] = now();
    const u8* chosen = nullptr;
    u8 s = 0;
    // Without an own number there is nothing to match, so the last block sent is the answer
    // whatever was wanted.
    if (n.sequence == kNetSequenceNone) {
        if (kept_copy_sequence(n, n.lastMessage, &s)) chosen = n.lastMessage;
    } else {
        if (kept_copy_sequence(n, n.lastMessage, &s) && s == wanted) chosen = n.lastMessage;
        if (kept_copy_sequence(n, n.older_message, &s) && s == wanted) chosen = n.older_message;
    }
    const u32 ticks = platform::clock_ticks();
    if (!n.last_answer_set) {
        n.last_answer_ticks = ticks;
        n.last_answer_set = 1;
    }
    if (chosen) {
        net_log("EXTRACTED SEQ %u\n", wanted);
        if (n.net_provider->Send(id, chosen) == 0) {
            n.last_answer_ticks = ticks;
            if (chosen == n.older_message) {
                net_log("Resending lastMessage for seq no %u as well\n", wanted);
                if (n.net_provider->Send(id, n.lastMessage) != 0)
                    net_log("  WARNING network: TwoPlayerReqExDataMsgCallback() failure on SP::Send()\n");
            }
        } else {
            net_log("  WARNING network: TwoPlayerReqExDataMsgCallback() failure on SP::Send()\n");
        }
    } else {
        net_log("  WARNING network: TwoPlayerReqExDataMsgCallback() could not find requested message()\n");
        // Limits requests sent in return; otherwise two sides that both lack a block could answer
        // each request with another.
        if (ticks - n.last_answer_ticks >= 400) {
            n.last_answer_ticks = ticks;
            net_log("IAM  TwoPlayerReqExDataMsgCallback Requesting resend of packet (%u)\n", n.sequence);
            request_resend(n);
        }
    }
    // Restarts the wait in CompleteTwoPlayerExchange, even when no block was sent.
    n.last_send_time = now();
}

} // namespace net_internal
