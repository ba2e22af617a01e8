/*
 * Reaches the IPX driver through simulated real-mode interrupts: packets and control blocks lie in
 * conventional memory, and requests gather in a table that one interrupt hands over as a batch.
 * Open has to succeed first, because it takes the memory, finds the driver entry and hooks the
 * vector that relayed calls use. A queued send or listen reaches the driver when RunQueue runs.
 * From queuing on, the in_use byte of a block tells who owns it, nonzero for the driver and zero
 * for the main loop. Service advertising sits on the same queue with receive blocks of its own.
 */
#include "library/network/ipx_driver.h"

#include "library/network/service_provider.h"
#include "platform/clock.h"

#include <cstdio>
#include <cstring>

using platform::RealModeCall;

// The relay routine (8086 real mode), entered by the simulated interrupt:
//   00 jmp short 06            02 driver entry (offset, segment)
//   06 push bx, cx, es, ds, si, di, bp; push cs; pop ds
//   0F cmp bx, -1; je 20
//   14 call far [0002]; pop bp, di, si, ds, es, cx, bx; iret        (one request)
//   20 mov cx, ax; mov di, 0090
//   25 jcxz 3E
//   27 push cx; push di; mov bx, [di]; mov si, [di+2]; mov es, [di+4]
//   31 call far [0002]; push cs; pop ds; pop di; pop cx; add di, 6; loop 27
//   3E pop bp, di, si, ds, es, cx, bx; iret                         (the table)
const u8 kIPXRelayRoutine[kIPXRelayRoutineSize] = {
    0xEB, 0x04, 0x00, 0x00, 0x00, 0x00, 0x53, 0x51, 0x06, 0x1E, 0x56, 0x57, 0x55, 0x0E, 0x1F,
    0x83, 0xFB, 0xFF, 0x74, 0x0C, 0xFF, 0x1E, 0x02, 0x00, 0x5D, 0x5F, 0x5E, 0x1F, 0x07, 0x59,
    0x5B, 0xCF, 0x89, 0xC1, 0xBF, 0x90, 0x00, 0xE3, 0x17, 0x51, 0x57, 0x8B, 0x1D, 0x8B, 0x75,
    0x02, 0x8E, 0x45, 0x04, 0xFF, 0x1E, 0x02, 0x00, 0x0E, 0x1F, 0x5F, 0x59, 0x83, 0xC7, 0x06,
    0xE2, 0xE9, 0x5D, 0x5F, 0x5E, 0x1F, 0x07, 0x59, 0x5B, 0xCF, 0x90, 0x90, 0x90, 0x90, 0x90,
    0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
    0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
};
// cs: inc byte [0088] / [0089]; retf
const u8 kIPXSendDoneRoutine[8] = {0x2E, 0xFE, 0x06, 0x88, 0x00, 0xCB, 0x90, 0x90};
// The counter is addressed through CS because DS need not point at the relay block when the driver
// calls in. The ESR address is set as relay paragraph plus 0x080, so offset 0089 in that segment
// is receives_done.
const u8 kIPXReceiveDoneRoutine[8] = {0x2E, 0xFE, 0x06, 0x89, 0x00, 0xCB, 0x90, 0x90};

namespace {

// Sizes in paragraphs of 16 bytes, tied to the structures: 149 * 16 = 2384 is the relay block with
// its stack, and 1236 * 16 = 19776 is 32 packet blocks of 618 bytes.
constexpr u32 kRelayParagraphs = 149;
constexpr u32 kAreaParagraphs = 1236;
constexpr u32 kReplyParagraphs = 13;
// The 30-byte header plus the 546 data bytes of a packet block, so a received packet cannot run
// past its block.
constexpr u16 kListenFragment = 576;
// One less than the 30 table entries, which leaves room for the relinquish request that RunQueue
// appends.
constexpr u32 kQueueLimit = 29;
constexpr u32 kReadvertiseTicks = 4000;

const u8 kBroadcastNetwork[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const u8 kBroadcastNode[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

u16 be16(u16 v) {
    return static_cast<u16>((v >> 8) | (v << 8));
}

// Returns the block as a linear address for access and as a selector, which is what low_free needs
// later. The outputs of a failed call keep their old linear value.
bool alloc(u32 paragraphs, u32* linear, u16* selector) {
    u16 segment = 0;
    if (!platform::low_alloc(paragraphs, &segment, selector)) return false;
    *linear = static_cast<u32>(segment) * 16u;
    return true;
}

} // namespace

void IPXDriver::SetStatus(const char* text) {
    net_copy_text(status, text, sizeof status);
}

IPXRelayBlock* IPXDriver::relay() const {
    return reinterpret_cast<IPXRelayBlock*>(platform::low_pointer(relay_block, sizeof(IPXRelayBlock)));
}

// Blocks are packed 618 bytes apart, so most do not start on a paragraph boundary. The index is
// not checked here.
IPXPacketBlock* IPXDriver::Block(u32 area, u32 index) {
    return reinterpret_cast<IPXPacketBlock*>(
        platform::low_pointer(area + index * kIPXPacketBlockSize, kIPXPacketBlockSize));
}

// Relayed calls go to the hooked vector, so they need FindFreeVector to have succeeded; the direct
// form raises the multiplex interrupt 0x2F. Both run on the stack inside the relay block.
int IPXDriver::Call(RealModeCall* regs, bool through_relay) {
    regs->ss = stack_segment;
    regs->sp = stack_pointer;
    return platform::real_simulate_interrupt(through_relay ? static_cast<u8>(vector) : 0x2F, regs);
}

// Takes the memory, locates the driver, patches its entry into the relay routine, hooks a vector
// and reads the local address, in that order, since each step uses the one before.
int IPXDriver::Open() {
    u16 selector = 0;
    u32 linear = 0;
    if (!alloc(kRelayParagraphs, &linear, &selector)) {
        SetStatus("COULDN'T ALLOCATE FOR DRIVER");
        return 1;
    }
    relay_block = linear;
    relay_selector = selector;
    IPXRelayBlock* r = relay();
    std::memset(r, 0, sizeof *r);
    // 0x15 paragraphs are 0x150 bytes, the offset of the stack in the relay block. The pointer
    // starts at 0x800, the end of its 2048 bytes, because the stack grows downwards.
    stack_segment = static_cast<u16>(relay_block / 16 + 0x15);
    stack_pointer = 0x800;
    send_done_offset = 0x078;
    receive_done_offset = 0x080;
    relay_size = kIPXRelayRoutineSize;
    std::memcpy(r->routine, kIPXRelayRoutine, sizeof r->routine);
    std::memcpy(r->send_done_routine, kIPXSendDoneRoutine, 8);
    std::memcpy(r->receive_done_routine, kIPXReceiveDoneRoutine, 8);

    // A zero address marks an area not yet taken, which lets one routine undo a failure at any
    // stage. The relay block exists by now and is freed without a test.
    auto free_taken = [&] {
        if (sap_area) platform::low_free(static_cast<u16>(sap_selector));
        if (reply_buffer) platform::low_free(reply_selector);
        if (send_area) platform::low_free(static_cast<u16>(send_selector));
        platform::low_free(relay_selector);
        sap_area = reply_buffer = send_area = relay_block = 0;
    };
    if (!alloc(kAreaParagraphs, &send_area, &selector)) {
        SetStatus("COULDN'T ALLOCATE FOR SEND PACKETS");
        send_area = 0;
        free_taken();
        return 1;
    }
    send_selector = selector;
    if (!alloc(kReplyParagraphs, &reply_buffer, &reply_selector)) {
        SetStatus("COULDN'T ALLOCATE FOR BUFFER");
        reply_buffer = 0;
        free_taken();
        return 1;
    }
    if (!alloc(kAreaParagraphs, &sap_area, &selector)) {
        SetStatus("COULDN'T ALLOCATE FOR SAP BUFFER");
        sap_area = 0;
        free_taken();
        return 1;
    }
    sap_selector = selector;

    RealModeCall regs{};
    // Multiplex call 7A00h is the IPX installation check: AL comes back as FFh when the driver is
    // present, with its far entry point in ES:DI.
    regs.eax = 0x7A00;
    Call(&regs, false);
    r->entry_offset = static_cast<u16>(regs.edi);
    r->entry_segment = regs.es;
    if ((regs.eax & 0xFF) != 0xFF) {
        SetStatus("IPX DRIVER NOT INSTALLED");
        free_taken();
        return 1;
    }
    // Bytes 2 to 5 of the copied routine are the operand of its far calls, so this must happen
    // before the first relayed call.
    std::memcpy(r->routine + 2, &r->entry_offset, 2);
    std::memcpy(r->routine + 4, &r->entry_segment, 2);
    if (!FindFreeVector()) {
        SetStatus("COULD NOT FIND FREE VECTOR FROM 0x60 to 0x66");
        free_taken();
        return 1;
    }
    char text[64];
    std::snprintf(text, sizeof text, "INITSUCCESSFULL IPX ADDRESS = SEG %x OFF %x", r->entry_segment,
                  r->entry_offset);
    SetStatus(text);
    u8 address[10];
    GetLocalAddress(address);
    queued = 0;
    send_index = 1;
    return 0;
}

// A vector counts as free when it is null or points at an IRET (0xCF), that is, when nothing is
// hooked there. Its old value is kept for Close, and the new one points at offset 0 of the relay
// routine.
int IPXDriver::FindFreeVector() {
    for (u16 v = 0x60; v <= 0x65; ++v) {
        u16 seg = 0, off = 0;
        platform::real_get_vector(static_cast<u8>(v), &seg, &off);
        const u8* target = platform::real_pointer(seg, off, 1);
        const bool free = (seg == 0 && off == 0) || (target && *target == 0xCF);
        if (!free) continue;
        net_log("CAN USE THIS VECTOR 0x%x\n", v);
        vector = v;
        old_vector_segment = seg;
        old_vector_offset = off;
        platform::real_set_vector(static_cast<u8>(v), static_cast<u16>(relay_block / 16), 0);
        return 1;
    }
    vector = 0;
    return 0;
}

void IPXDriver::Close() {
    if (!relay_block) {
        SetStatus("DEINIT FAILED");
        return;
    }
    if (advertising_open) {
        CloseSocket(sap_socket);
        advertising_open = 0;
    }
    // The socket above still needed the vector. It is restored before the relay block is freed, or
    // it would point into released memory.
    if (vector) {
        platform::real_set_vector(static_cast<u8>(vector), old_vector_segment, old_vector_offset);
        vector = 0;
    }
    platform::low_free(static_cast<u16>(sap_selector));
    platform::low_free(reply_selector);
    platform::low_free(static_cast<u16>(send_selector));
    platform::low_free(relay_selector);
    sap_area = reply_buffer = send_area = relay_block = 0;
    SetStatus("DEINIT SUCCESSFULL");
    queued = 0;
}

// The driver returns the socket it opened in DX, which matters when 0 was asked for. On failure
// the caller's address is left untouched.
int IPXDriver::OpenSocket(IPXAddress* address, u8 longevity) {
    if (!address || !relay_block) return 0xFF;
    RealModeCall regs{};
    regs.ebx = platform::kIpxOpenSocket;
    regs.eax = longevity;
    regs.edx = address->socket;
    Call(&regs, true);
    const u8 code = static_cast<u8>(regs.eax);
    net_log("OPEN SOCKET 0x%x, RETURN CODE 0x%x\n", be16(static_cast<u16>(regs.edx)), code);
    if (code == 0) {
        address->socket = static_cast<u16>(regs.edx);
        std::memset(address->reserved, 0, 4);
        std::memcpy(address->network, network, 4);
        std::memcpy(address->node, node, 6);
    }
    return code;
}

void IPXDriver::CloseSocket(u16 socket) {
    if (!relay_block) return;
    net_log("CLOSING SOCKET %x\n", be16(socket));
    RealModeCall regs{};
    regs.ebx = platform::kIpxCloseSocket;
    regs.edx = socket;
    Call(&regs, true);
    net_log("SOCKET CLOSED\n");
}

// The driver writes ten bytes at ES:SI, so the reply buffer has to be in conventional memory. The
// result is also kept in network and node, which OpenSocket and BuildResponse copy from.
int IPXDriver::GetLocalAddress(u8 out[10]) {
    if (!relay_block) return -1;
    RealModeCall regs{};
    regs.ebx = platform::kIpxGetInternetworkAddress;
    regs.es = static_cast<u16>(reply_buffer / 16);
    regs.esi = reply_buffer % 16;
    Call(&regs, true);
    const u8* reply = platform::low_pointer(reply_buffer, 10);
    std::memcpy(network, reply, 4);
    std::memcpy(node, reply + 4, 6);
    if (out) std::memcpy(out, reply, 10);
    net_log("NETWORK %x%x%x%x\nNODE %02x%02x%02x%02x%02x%02x\n", network[0], network[1], network[2],
            network[3], node[0], node[1], node[2], node[3], node[4], node[5]);
    return static_cast<int>(regs.eax & 0xFFFF);
}

// Stores only the address of the block, so the block must stay in place until the driver is done
// with it. A full table is submitted first to make room.
void IPXDriver::Queue(u16 function, u32 block_linear) {
    IPXRelayBlock* r = relay();
    if (!r) return;
    if (queued >= kQueueLimit) RunQueue();
    IPXRequest& e = r->table[queued++];
    e.function = function;
    e.offset = static_cast<u16>(block_linear % 16);
    e.segment = static_cast<u16>(block_linear / 16);
}

// BX = FFFFh makes the relay walk the table, with the entry count in AX. With three requests
// queued, entry 3 becomes the relinquish request and AX is 4, so the driver gets time after each
// batch.
void IPXDriver::RunQueue() {
    IPXRelayBlock* r = relay();
    if (!r || queued == 0) return;
    IPXRequest& e = r->table[queued];
    e.function = platform::kIpxRelinquishControl;
    e.offset = 0;
    e.segment = 0;
    RealModeCall regs{};
    regs.ebx = 0xFFFF;
    regs.eax = static_cast<u32>(queued) + 1;
    Call(&regs, true);
    queued = 0;
}

void IPXDriver::Relinquish() {
    if (!relay_block) return;
    RunQueue();
    RealModeCall regs{};
    regs.ebx = platform::kIpxRelinquishControl;
    Call(&regs, true);
}

// Copies the data into a send block, so the caller may reuse its buffer at once. Nothing is
// transmitted before the queue runs.
int IPXDriver::QueueSend(u16 from_socket, const IPXAddress* destination, const void* data, u32 length) {
    if (!relay_block || !destination || length > kIPXDataMax || (length && !data)) return -1;
    IPXPacketBlock* block = nullptr;
    // The search resumes behind the block used last, with send_index running from 1 to 31 for
    // blocks 0 to 30. Relinquish also submits the queue, without which blocks that are merely
    // queued could never complete and this loop would not end.
    for (;;) {
        for (u32 tries = 0; tries < 31 && !block; ++tries) {
            send_index = static_cast<u16>(send_index >= 31 ? 1 : send_index + 1);
            IPXPacketBlock* b = Block(send_area, send_index - 1u);
            if (b->ecb.in_use == 0) block = b;
        }
        if (block) break;
        // Every block is still with the driver: give it time to complete one.
        Relinquish();
    }
    std::memset(block, 0, sizeof *block);
    const u32 linear = platform::low_linear(block);
    const u32 header = linear + offsetof(IPXPacketBlock, header);
    block->ecb.esr_offset = send_done_offset;
    block->ecb.esr_segment = static_cast<u16>(relay_block / 16);
    // Set here and not left to the driver, because the block may wait in the queue for a while and
    // the search above must not hand it out again.
    block->ecb.in_use = 1;
    block->ecb.socket = from_socket;
    std::memcpy(block->ecb.immediate_address, destination->node, 6);
    block->ecb.fragment_count = 1;
    // For a block at linear 0x20000 the header is at 0x2002A, giving segment 0x2002 and offset
    // 0xA. An offset below 16 keeps the whole fragment inside one segment.
    block->ecb.fragment[0].offset = static_cast<u16>(header % 16);
    block->ecb.fragment[0].segment = static_cast<u16>(header / 16);
    block->ecb.fragment[0].size = static_cast<u16>(platform::kIpxHeaderSize + length);
    block->header.length = be16(static_cast<u16>(platform::kIpxHeaderSize));
    std::memcpy(block->header.dest_network, destination->network, 4);
    std::memcpy(block->header.dest_node, destination->node, 6);
    block->header.dest_socket = destination->socket;
    if (length) std::memcpy(block->data, data, length);
    Queue(platform::kIpxSendPacket, linear);
    return 0;
}

// Wipes the block, so anything received in it must be copied out first. With in_use set, BlockDone
// reports it as busy until the driver completes it.
void IPXDriver::QueueListen(IPXPacketBlock* block, u16 socket) {
    if (!block || !relay_block) return;
    std::memset(block, 0, sizeof *block);
    const u32 linear = platform::low_linear(block);
    const u32 header = linear + offsetof(IPXPacketBlock, header);
    block->ecb.esr_offset = receive_done_offset;
    block->ecb.esr_segment = static_cast<u16>(relay_block / 16);
    block->ecb.in_use = 1;
    block->ecb.socket = socket;
    block->ecb.fragment_count = 1;
    block->ecb.fragment[0].offset = static_cast<u16>(header % 16);
    block->ecb.fragment[0].segment = static_cast<u16>(header / 16);
    block->ecb.fragment[0].size = kListenFragment;
    Queue(platform::kIpxListenForPacket, linear);
}

u32 IPXDriver::ReadPacket(const IPXPacketBlock* block, IPXAddress* sender) const {
    if (!block || block->ecb.in_use != 0 || block->ecb.completion_code != 0) return 0;
    // The length on the wire counts the header: 34 yields 4 data bytes, 30 or less yields nothing,
    // and more than 576 could not have fitted.
    const u32 length = be16(block->header.length);
    if (length <= platform::kIpxHeaderSize || length > platform::kIpxHeaderSize + kIPXDataMax) return 0;
    if (sender) {
        sender->socket = block->header.source_socket;
        std::memset(sender->reserved, 0, 4);
        std::memcpy(sender->network, block->header.source_network, 4);
        std::memcpy(sender->node, block->header.source_node, 6);
    }
    return length - platform::kIpxHeaderSize;
}

u32 IPXDriver::AllocPacketArea(u32 count, u32* selector) {
    if (count == 0 || !selector) return 0;
    // Rounds up to whole paragraphs: 32 blocks are 19776 bytes, exactly 1236 paragraphs, while one
    // block of 618 bytes takes 39.
    const u32 paragraphs = (count * kIPXPacketBlockSize + 15) / 16;
    u32 linear = 0;
    u16 sel = 0;
    if (!alloc(paragraphs, &linear, &sel)) return 0;
    *selector = sel;
    return linear;
}

void IPXDriver::FreePacketArea(u32 selector) {
    platform::low_free(static_cast<u16>(selector));
}

void IPXDriver::BuildResponse(SapResponse* r, u16 server_type, const char* name, u16 game_socket) const {
    std::memset(r, 0, sizeof *r);
    r->response_type = kSapGeneralResponse;
    r->server_type = server_type;
    if (name) {
        // At most 47 characters are copied, so the cleared buffer keeps a terminating zero.
        const size_t n = std::strlen(name);
        std::memcpy(r->name, name, n < sizeof r->name - 1 ? n : sizeof r->name - 1);
    }
    std::memcpy(r->network, network, 4);
    std::memcpy(r->node, node, 6);
    r->socket = game_socket;
    r->hops = ipx_net16(1);
}

// The advertising socket is opened on the first call and stays open until Close; later calls just
// broadcast again.
int IPXDriver::Advertise(u16 server_type, const char* name, u16 game_socket) {
    if (!relay_block) return 1;
    if (!advertising_open) {
        IPXAddress a{};
        a.socket = kSapSocket;
        if (OpenSocket(&a, 0) != 0) {
            a = IPXAddress{};
            a.socket = kSapAlternateSocket;
            if (OpenSocket(&a, 0) != 0) {
                net_log("FAILED\n");
                return 1;
            }
        }
        sap_socket = a.socket;
        advertising_open = 1;
        // Queuing 32 listens exceeds the limit of 29, so the thirtieth submits the first 29 and
        // the call below submits the remaining three.
        for (u32 i = 0; i < kIPXAreaBlocks; ++i) QueueListen(Block(sap_area, i), sap_socket);
        RunQueue();
    }
    SapResponse response;
    BuildResponse(&response, server_type, name, game_socket);
    IPXAddress to{};
    to.socket = sap_socket;
    std::memcpy(to.network, kBroadcastNetwork, 4);
    std::memcpy(to.node, kBroadcastNode, 6);
    // Sent from the game socket, whereas queries are received on the SAP socket.
    QueueSend(game_socket, &to, &response, sizeof response);
    RunQueue();
    last_advertised = platform::clock_ticks();
    return 0;
}

// A host listens on the standard socket or, if that was taken, on the alternate one, so the query
// goes to both. Answers return to game_socket, the source of the query.
void IPXDriver::QueryServices(u16 query_type, u16 server_type, u16 game_socket) {
    if (!relay_block) return;
    const SapQuery query{query_type, server_type};
    IPXAddress to{};
    std::memcpy(to.network, kBroadcastNetwork, 4);
    std::memcpy(to.node, kBroadcastNode, 6);
    to.socket = kSapSocket;
    QueueSend(game_socket, &to, &query, sizeof query);
    to.socket = kSapAlternateSocket;
    QueueSend(game_socket, &to, &query, sizeof query);
    RunQueue();
}

void IPXDriver::ServiceAdvertising(u16 server_type, const char* name, u16 game_socket) {
    if (!advertising_open || !relay_block) return;
    SapResponse response;
    BuildResponse(&response, server_type, name, game_socket);
    bool rearmed = false;
    for (u32 i = 0; i < kIPXAreaBlocks; ++i) {
        IPXPacketBlock* block = Block(sap_area, i);
        if (!BlockDone(block)) continue;
        IPXAddress from{};
        const u32 n = ReadPacket(block, &from);
        // Packets from this machine's own node are skipped, since its broadcasts may come back to
        // it.
        if (n >= sizeof(SapQuery) && std::memcmp(from.node, node, 6) != 0) {
            SapQuery q;
            std::memcpy(&q, block->data, sizeof q);
            if (q.query_type == kSapGeneralQuery && q.server_type == server_type)
                QueueSend(game_socket, &from, &response, sizeof response);
        }
        // Every finished block listens again, also one that completed with an error or
        // without data: a block left idle would be lost to the socket for good.
        QueueListen(block, sap_socket);
        rearmed = true;
    }
    // The unsigned difference stays right when the tick counter wraps. Advertise submits the queue
    // itself, so the rearmed listens need a run of their own only when no advertisement is due.
    const u32 now = platform::clock_ticks();
    last_pass = now;
    if (now - last_advertised > kReadvertiseTicks) {
        Advertise(server_type, name, game_socket);
        last_advertised = now;
    } else if (rearmed) {
        RunQueue();
    }
}
