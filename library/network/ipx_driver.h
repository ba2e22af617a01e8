// The IPX driver layer: finds the IPX driver, keeps every event control block and packet in
// conventional memory, installs a small real-mode relay routine on a free user interrupt
// vector and submits driver requests in batches through it (one simulated interrupt runs a
// whole table of requests). On top of that: sockets, the local address, send and listen
// blocks, reading completed receive blocks, and the Service Advertising Protocol (SAP) with
// which a hosted game is found on the local network.
//
// Everything runs in the main loop; the only code that runs at interrupt time is the pair of
// completion routines in the relay block, which only count completions.
#pragma once

#include "base/types.h"
#include "platform/ipx.h"

#include <cstddef>

VORLAK_PACKED_BEGIN
// An address as the layer and the IPX service provider use it.
struct IPXAddress {
    u16 socket; // network order: the high byte first in memory
    u8 reserved[4];
    u8 network[4];
    u8 node[6];
};

constexpr u32 kIPXDataMax = 546;
constexpr u32 kIPXPacketBlockSize = 618;
constexpr u32 kIPXAreaBlocks = 32;

// One event control block with one fragment, the header and the data behind it.
struct IPXPacketBlock {
    platform::IpxEcb ecb;
    platform::IpxHeader header;
    u8 data[kIPXDataMax];
};

struct IPXRequest {
    u16 function;
    u16 offset;
    u16 segment;
};

constexpr u32 kIPXRelayRoutineSize = 104;
constexpr u32 kIPXRequestTable = 30;

// The relay block, shared with real-mode code.
struct IPXRelayBlock {
    u8 routine[kIPXRelayRoutineSize]; // bytes 2..5: the driver entry (offset, segment)
    u8 unused[16];
    u8 send_done_routine[8];
    u8 receive_done_routine[8];
    u8 sends_done;
    u8 receives_done;
    u16 entry_offset;
    u16 entry_segment;
    u8 unused2[2];
    IPXRequest table[kIPXRequestTable];
    u8 unused3[12];
    u8 stack[2048];
};

// SAP messages (network order).
struct SapQuery {
    u16 query_type;
    u16 server_type;
};
struct SapResponse {
    u16 response_type;
    u16 server_type;
    char name[48];
    u8 network[4];
    u8 node[6];
    u16 socket;
    u16 hops;
};
VORLAK_PACKED_END
static_assert(sizeof(IPXAddress) == 16);
static_assert(offsetof(IPXAddress, network) == 6);
static_assert(offsetof(IPXAddress, node) == 10);
static_assert(sizeof(IPXPacketBlock) == kIPXPacketBlockSize);
static_assert(offsetof(IPXPacketBlock, header) == 42);
static_assert(offsetof(IPXPacketBlock, data) == 72);
static_assert(sizeof(IPXRequest) == 6);
static_assert(sizeof(IPXRelayBlock) == 2384);
static_assert(offsetof(IPXRelayBlock, unused) == 0x068);
static_assert(offsetof(IPXRelayBlock, send_done_routine) == 0x078);
static_assert(offsetof(IPXRelayBlock, receive_done_routine) == 0x080);
static_assert(offsetof(IPXRelayBlock, sends_done) == 0x088);
static_assert(offsetof(IPXRelayBlock, receives_done) == 0x089);
static_assert(offsetof(IPXRelayBlock, entry_offset) == 0x08A);
static_assert(offsetof(IPXRelayBlock, entry_segment) == 0x08C);
static_assert(offsetof(IPXRelayBlock, table) == 0x090);
static_assert(offsetof(IPXRelayBlock, stack) == 0x150);
static_assert(sizeof(SapQuery) == 4);
static_assert(sizeof(SapResponse) == 66);
static_assert(offsetof(SapResponse, name) == 4);
static_assert(offsetof(SapResponse, network) == 52);
static_assert(offsetof(SapResponse, node) == 56);
static_assert(offsetof(SapResponse, socket) == 62);
static_assert(offsetof(SapResponse, hops) == 64);

// Sockets and types in network order, as they sit in memory.
constexpr u16 ipx_net16(u16 host) {
    return static_cast<u16>((host >> 8) | (host << 8));
}
constexpr u16 kSapSocket = ipx_net16(0x0452);
constexpr u16 kSapAlternateSocket = ipx_net16(0x4141);
constexpr u16 kSapGeneralQuery = ipx_net16(1);
constexpr u16 kSapGeneralResponse = ipx_net16(2);

struct IPXDriver {
    u32 last_advertised = 0; // hundredths of a second
    u32 last_pass = 0;
    u32 advertising_open = 0;
    u8 network[4] = {};
    u8 node[6] = {};
    u32 send_area = 0; // linear addresses in conventional memory
    u32 sap_area = 0;
    u32 relay_block = 0;
    u32 reply_buffer = 0;
    u32 relay_size = 0;
    u16 relay_selector = 0;
    u32 send_selector = 0;
    u32 sap_selector = 0;
    u16 reply_selector = 0;
    u16 stack_segment = 0;
    u16 stack_pointer = 0;
    u16 send_done_offset = 0;
    u16 receive_done_offset = 0;
    u16 vector = 0;
    u16 old_vector_segment = 0;
    u16 old_vector_offset = 0;
    u16 send_index = 1;
    u16 queued = 0;
    u16 sap_socket = 0;
    // The latest status text, for diagnostics.
    char status[64] = {};

    // 0 on success, 1 on failure (every block taken so far is freed again).
    int Open();
    void Close();
    bool is_open() const { return relay_block != 0; }

    // Opens address->socket (0: the driver picks one); on success the address holds the
    // socket and the local network and node. The driver's completion code (0 success).
    int OpenSocket(IPXAddress* address, u8 longevity);
    void CloseSocket(u16 socket);
    // The 10-byte internetwork address (network, node); the driver's AX.
    int GetLocalAddress(u8 out[10]);

    // Builds a send block and queues it. -1 (nothing queued) when the data is longer than
    // a packet holds; 0 otherwise.
    int QueueSend(u16 from_socket, const IPXAddress* destination, const void* data, u32 length);
    // Clears a block, makes it a listen block on the socket and queues it.
    void QueueListen(IPXPacketBlock* block, u16 socket);
    // A completed receive block's data length (0 for a block still listening, one that
    // completed with an error, or one that holds no data or a malformed length), and its
    // sender. The data is at block->data.
    u32 ReadPacket(const IPXPacketBlock* block, IPXAddress* sender) const;
    // The driver has finished with the block (it is no longer in use), whatever its result.
    static bool BlockDone(const IPXPacketBlock* block) { return block->ecb.in_use == 0; }
    void RunQueue();
    // Gives the driver time with nothing queued (relinquish control on its own).
    void Relinquish();

    // Conventional memory for count packet blocks, cleared; its linear address or 0.
    u32 AllocPacketArea(u32 count, u32* selector);
    void FreePacketArea(u32 selector);
    static IPXPacketBlock* Block(u32 area, u32 index);

    // 0 when the advertisement went out, 1 when no advertising socket could be opened.
    int Advertise(u16 server_type, const char* name, u16 game_socket);
    void QueryServices(u16 query_type, u16 server_type, u16 game_socket);
    void ServiceAdvertising(u16 server_type, const char* name, u16 game_socket);

    // Internal steps, offered for tests.
    int FindFreeVector();
    IPXRelayBlock* relay() const;
    void Queue(u16 function, u32 block_linear);
    int Call(platform::RealModeCall* regs, bool through_relay);
    void SetStatus(const char* text);
    void BuildResponse(SapResponse* r, u16 server_type, const char* name, u16 game_socket) const;
};

// The relay routine and the two completion routines as they are copied into the block.
extern const u8 kIPXRelayRoutine[kIPXRelayRoutineSize];
extern const u8 kIPXSendDoneRoutine[8];
extern const u8 kIPXReceiveDoneRoutine[8];
