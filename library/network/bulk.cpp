// The bulk transfer: a buffer of any size moves page by page from one machine to one other
// player, the receiver granting windows of pages (RTS, CTS, DATA, END, ABORT).
#include "library/network/network.h"

#include <cstring>

using namespace net_internal;

namespace {

// Both directions use this one context with its single set of message buffers, so one transfer can
// run at a time.
ZkNetwork& bulk_ctx() {
    return *ZtNetwork_Context();
}

// The sender waits twice as long as the receiver, so in a stalled transfer the receiver normally
// gives up first and its ABORT can still end the sender's wait.
constexpr u32 kSenderSilence = 50000;
constexpr u32 kReceiverWaitRts = 50000;
constexpr u32 kReceiverSilence = 25000;
// A window that makes no progress for this long is granted again from its first missing page.
constexpr u32 kRegrantAfter = 3000;

// Copies bytewise, so the target need not be aligned; the value travels in the machine's own byte
// order.
void bulk_write_u32(u8* p, u32 v) {
    std::memcpy(p, &v, 4);
}

// A message is a 4-byte stub, the command at offset 4, then its fields. The length given to the
// stub leaves out the stub itself: 4 for a bare command, 12 for CTS, 16 for RTS.
int send_command(ZkNetwork& n, u32 partner, u8* buffer, u32 command) {
    ServiceProvider::EncodeMessageStub(buffer, 4, kMsgUnidirectional, 0);
    bulk_write_u32(buffer + 4, command);
    return n.net_provider->Send(partner, buffer);
}

// Both page numbers are inclusive: first 0 and last 7 ask for eight pages.
int send_cts(ZkNetwork& n, u32 partner, u32 first, u32 last) {
    ServiceProvider::EncodeMessageStub(n.cts_buffer, 12, kMsgUnidirectional, 0);
    bulk_write_u32(n.cts_buffer + 4, kBulkCts);
    bulk_write_u32(n.cts_buffer + 8, first);
    bulk_write_u32(n.cts_buffer + 12, last);
    return n.net_provider->Send(partner, n.cts_buffer);
}

void send_abort(ZkNetwork& n, u32 partner) {
    if (send_command(n, partner, n.abort_buffer, kBulkAbort) != 0)
        net_log("  Warning : ZtNetwork_Receive() failure on SP::Send() for ABORT\n");
}

// The next bulk message from the partner, decoded; a poll of the provider when none has
// arrived yet. Bulk messages from anyone else are dropped.
bool take_bulk(ZkNetwork& n, u32 partner, NetDecodedMessage* m) {
    if (!n.bulk_arrived) n.net_provider->Receive(kRecvAll);
    if (!n.bulk_arrived) return false;
    // Emptied before the sender is checked, so a message from someone else does not keep the
    // mailbox occupied. A false result means either nothing or something dropped, and callers then
    // look at their timeouts.
    n.bulk_arrived = 0;
    if (n.bulk_sender != partner) return false;
    return NetDecodeMessage(n.bulk_buffer, n.bulk_size, m) && m->type == kMsgUnidirectional;
}

} // namespace

namespace net_internal {

// Fills the one-message mailbox that take_bulk empties. The size is checked before anything is
// marked, so an oversized message leaves the mailbox as it was.
u8* UnidirectionalMsgCallback(u32 sender, u32 size, u32) {
    ZkNetwork& n = bulk_ctx();
    if (size > kBulkMaxMessage) {
        net_log("  Warning: UnidirectionalMsgCallback invalid length %u vs %u", size, kBulkMaxMessage);
        return nullptr;
    }
    n.bulk_arrived = 1;
    n.bulk_sender = sender;
    n.bulk_size = size;
    return n.bulk_buffer;
}

} // namespace net_internal

// Blocks until the partner ends the transfer: 0 on END, -1 on an ABORT, a timeout or a failed
// send. The sender keeps no record of pages sent; it answers any granted range afresh, which is
// what lets the receiver ask again for lost pages.
int ZtNetwork_Send(u32 slot, const void* data, u32 size) {
    ZkNetwork& n = bulk_ctx();
    net_log("INSIDE ZtNetwork_Send\n");
    if (!n.net_provider) {
        net_log("ERROR::ZtNetwork_Send ServiceProvider ptr is NULL\n");
        return -1;
    }
    // Joins and departures are taken in first, so the slot is checked against the current players.
    n.net_provider->Receive(kRecvAddPlayer | kRecvDeletePlayer);
    if (slot >= n.most_players) {
        net_log("  Warning: ZtNetwork_Send() player index %u is out of range (max = %u)\n", slot,
                n.most_players - 1);
        return -1;
    }
    if (!n.net_players[slot].active || !data || size == 0) return -1;
    const u32 partner = n.net_players[slot].id;
    const u8* bytes = static_cast<const u8*>(data);

    ServiceProvider::EncodeMessageStub(n.rts_buffer, 16, kMsgUnidirectional, 0);
    bulk_write_u32(n.rts_buffer + 4, kBulkRts);
    bulk_write_u32(n.rts_buffer + 8, size);
    bulk_write_u32(n.rts_buffer + 12, kBulkPageSize);
    bulk_write_u32(n.rts_buffer + 16, kBulkWindow);
    // Drops a message left from earlier traffic, which could otherwise be taken for the answer to
    // this RTS.
    n.bulk_arrived = 0;
    if (n.net_provider->Send(partner, n.rts_buffer) != 0) {
        net_log("  Warning : ZtNetwork_Send() failure on SP::Send() for RTS\n");
        return -1;
    }
    u32 last_activity = now();
    // Subtracting 1 keeps an exact multiple of the page size from adding an empty page; size is
    // known to be nonzero here.
    const u32 last_page = (size - 1) / kBulkPageSize;
    for (;;) {
        NetDecodedMessage m;
        if (take_bulk(n, partner, &m)) {
            switch (m.command) {
                case kBulkCts: {
                    const u32 first = m.field[0];
                    const u32 last = m.field[1];
                    // Both ends are checked because offset and count below are computed from them;
                    // a page past the last would read beyond the caller's data.
                    if (first > last_page || last > last_page) {
                        net_log(
                            "  Warning : ZtNetwork_Send() requested page numbers %u to %u are out of range\n",
                            first, last);
                        return -1;
                    }
                    bool failed = false;
                    for (u32 page = first; page <= last; ++page) {
                        const u32 offset = page * kBulkPageSize;
                        // Pages are full except the last: a size of two pages plus 10 bytes sends
                        // 10 bytes as page 2.
                        const u32 count = size - offset < kBulkPageSize ? size - offset : kBulkPageSize;
                        ServiceProvider::EncodeMessageStub(n.data_buffer, count + 8, kMsgUnidirectional, 0);
                        bulk_write_u32(n.data_buffer + 4, kBulkData);
                        bulk_write_u32(n.data_buffer + 8, page);
                        std::memcpy(n.data_buffer + 12, bytes + offset, count);
                        if (n.net_provider->Send(partner, n.data_buffer) == 0) {
                            last_activity = now();
                        } else {
                            net_log("  Warning: ZtNetwork_Send() failure on SP::Send() for DATA Page  # %u\n",
                                    page);
                            // The remaining pages of the grant are still tried before the transfer
                            // is given up.
                            failed = true;
                        }
                    }
                    if (failed) return -1;
                    break;
                }
                case kBulkEnd: return 0;
                case kBulkAbort: return -1;
                default: break;
            }
        } else if (now() - last_activity > kSenderSilence) {
            net_log("  Warning : ZtNetwork_Send() timeout on CTS or END\n");
            return -1;
        }
    }
}

// Returns the number of bytes received, -1 without a provider and 0 for any other failure; after a
// failure the buffer may already hold some pages. Unlike the sender it does not empty the mailbox
// first, so an RTS that came in before the call is still accepted.
int ZtNetwork_Receive(u32 slot, void* buffer, u32 buffer_size) {
    ZkNetwork& n = bulk_ctx();
    const u32 start = now();
    net_log("INSIDE ZtNetwork_Receive\n");
    if (!n.net_provider) {
        net_log("ERROR::ZtNetwork_Receive ServiceProvider ptr is NULL\n");
        return -1;
    }
    n.net_provider->Receive(kRecvAddPlayer | kRecvDeletePlayer);
    if (slot >= n.most_players || !n.net_players[slot].active || !buffer) return 0;
    const u32 partner = n.net_players[slot].id;
    u8* out = static_cast<u8*>(buffer);

    NetDecodedMessage m;
    for (;;) {
        if (take_bulk(n, partner, &m) && m.command == kBulkRts) break;
        if (now() - start > kReceiverWaitRts) {
            net_log("  Warning : ZtNetwork_Receive() timeout on RTS\n");
            return 0;
        }
    }
    const u32 total = m.field[0];
    const u32 page_size = m.field[1];
    const u32 window = m.field[2];
    // The sender may use smaller pages than this side; all offsets below follow the page size it
    // announced.
    if (page_size == 0 || page_size > kBulkPageSize) {
        net_log("  Warning : ZtNetwork_Receive() page size %u is out of range\n", page_size);
        send_abort(n, partner);
        return 0;
    }
    // The upper limit keeps the total within the int returned. The window limit matches missing[],
    // which has one entry more than kBulkMaxWindow because a grant spans window + 1 pages.
    if (total == 0 || total > buffer_size || total > 0x7FFFFFFFu || window > kBulkMaxWindow) {
        net_log("  Warning : ZtNetwork_Receive() total size %u is out of range\n", total);
        send_abort(n, partner);
        return 0;
    }
    const u32 last_page = (total - 1) / page_size;
    u32 first = 0;
    while (first <= last_page) {
        // With window = 4 and last_page = 10 the grants are 0 to 4, 5 to 9 and 10 to 10.
        const u32 window_last = first + window < last_page ? first + window : last_page;
        if (send_cts(n, partner, first, window_last) != 0) {
            net_log("  Warning : ZtNetwork_Receive() failure on SP::Send() for CTS Pages %u to %u\n", first,
                    window_last);
            send_abort(n, partner);
            return 0;
        }
        bool missing[kBulkMaxWindow + 1];
        const u32 pages = window_last - first + 1;
        for (u32 i = 0; i < pages; ++i) missing[i] = true;
        u32 last_activity = now();
        u32 last_grant = last_activity;
        for (;;) {
            if (take_bulk(n, partner, &m)) {
                if (m.command != kBulkData) {
                    net_log("  Warning : ZtNetwork_Receive() unexpected command %u received\n", m.command);
                    continue;
                }
                const u32 page = m.field[0];
                // Pages sent twice after a repeated grant can arrive once the window has moved on;
                // they are dropped here.
                if (page < first || page > window_last) continue;
                const u32 offset = page * page_size;
                // With total = 250 and page_size = 100, page 2 must carry 50 bytes. The exact
                // length keeps the copy inside total, and so inside the caller's buffer.
                const u32 expected = page == last_page ? total - offset : page_size;
                if (m.data_length != expected) continue; // a page of another size is no page of this
                std::memcpy(out + offset, m.data, expected);
                missing[page - first] = false;
                bool any = false;
                for (u32 i = 0; i < pages; ++i) any = any || missing[i];
                if (!any) break;
                // Only a page of this window with the right length counts as progress; a duplicate
                // of one already held counts too.
                last_activity = now();
                continue;
            }
            const u32 t = now();
            if (t - last_activity > kReceiverSilence) {
                send_abort(n, partner);
                return 0;
            }
            // Testing last_grant as well spaces repeated grants out; otherwise every pass after
            // the first delay would send one. The unsigned differences stay right when the clock
            // wraps.
            if (t - last_activity > kRegrantAfter && t - last_grant > kRegrantAfter) {
                // lo and hi become the first and last missing offsets. If pages 8 to 12 were
                // granted and 9 and 11 are missing, the new grant is 9 to 11; page 10 comes again
                // and lands in the same place.
                u32 lo = 0;
                u32 hi = 0;
                bool found = false;
                for (u32 i = 0; i < pages; ++i) {
                    if (!missing[i]) continue;
                    if (!found) lo = i;
                    hi = i;
                    found = true;
                }
                // The result is not needed: a grant that fails to go out is repeated after the
                // next interval, until the silence limit ends the transfer.
                send_cts(n, partner, first + lo, first + hi);
                last_grant = t;
            }
        }
        first = window_last + 1;
    }
    // Every byte is already in the buffer, so a lost END does not change the result on this side.
    if (send_command(n, partner, n.end_buffer, kBulkEnd) != 0)
        net_log("  Warning : ZtNetwork_Receive() failure on SP::Send() for END\n");
    net_log("OUTSIDE ZtNetwork_Receive\n");
    return static_cast<int>(total);
}
