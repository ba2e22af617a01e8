// The PC's IPX network as the library sees it, carried over UDP.
//
// Three things of the DOS machine stand here:
//  - conventional memory (the first megabyte) with its real-mode interrupt vectors, and the
//    DPMI services that allocate it and simulate real-mode interrupts in it;
//  - the IPX driver, found through the multiplex interrupt 2Fh (AX = 7A00h) and reached
//    through a far-call entry point with the function number in BX;
//  - the wire: every IPX packet travels as one UDP datagram in the tunnelling form that DOS
//    emulators use. The datagram is the packet itself (30-byte header, big-endian fields,
//    then the data). A node registers with a relay (platform/ipx_relay.h) by sending a bare
//    header to socket 2 with a zero destination node; the relay answers with a header whose
//    destination network and node are the address it gives the node (the node address is
//    the IPv4 address and UDP port the relay saw, big-endian). The relay forwards a packet
//    to the node named by its destination node, or to every other node for FFFFFFFFFFFFh.
//
// Completions (the in-use byte cleared, the completion code set, the event service routine
// run) happen on the main thread only: when the driver is given time (relinquish control,
// function 0Ah) and at pump points (platform/pump.h).
//
// Settings: VORLAK_IPX_RELAY names the relay, "ADDRESS:PORT" or "ADDRESS" (default
// 127.0.0.1 and port kIpxDefaultRelayPort). "host", "host:PORT" or "host:ADDRESS:PORT" makes
// this machine run the relay itself (bound to ADDRESS, all interfaces by default) and use it.
// "off" loads no IPX driver.
#pragma once

#include "base/types.h"

#include <cstddef>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------------------
// Conventional memory

constexpr u32 kLowMemorySize = 0x110000; // one megabyte and the high memory area

// DPMI 0100h: allocates and clears paragraphs of conventional memory. False when there is no
// room; otherwise the real-mode segment and a selector for freeing.
bool low_alloc(u32 paragraphs, u16* segment, u16* selector);
// DPMI 0101h. False for an unknown selector.
bool low_free(u16 selector);
// The bytes at a linear address of conventional memory, or none when [linear, linear+size)
// leaves it.
u8* low_pointer(u32 linear, u32 size);
inline u8* real_pointer(u16 segment, u16 offset, u32 size) {
    return low_pointer(static_cast<u32>(segment) * 16u + offset, size);
}
// The linear address of a pointer into conventional memory, or 0xFFFFFFFF when outside.
u32 low_linear(const void* p);

// DPMI 0200h and 0201h: the real-mode interrupt vectors (conventional memory 0000:0000).
void real_get_vector(u8 vector, u16* segment, u16* offset);
void real_set_vector(u8 vector, u16 segment, u16 offset);

VORLAK_PACKED_BEGIN
// DPMI real-mode call structure.
struct RealModeCall {
    u32 edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    u16 flags, es, ds, fs, gs, ip, cs, sp, ss;
};
VORLAK_PACKED_END
static_assert(sizeof(RealModeCall) == 50);
static_assert(offsetof(RealModeCall, ebx) == 16);
static_assert(offsetof(RealModeCall, eax) == 28);
static_assert(offsetof(RealModeCall, es) == 34);
static_assert(offsetof(RealModeCall, sp) == 46);
static_assert(offsetof(RealModeCall, ss) == 48);

// DPMI 0300h: simulates a real-mode interrupt. Vector 2Fh answers the IPX presence test.
// Any other vector runs what it points at, which must be a relay routine of the IPX layer:
// code that starts with a short jump over a far pointer (bytes EB 04, then the driver entry
// as offset and segment), and behaves as follows (this is what the platform carries out):
// with BX not FFFFh it far-calls the driver entry once with the caller's registers and
// returns the driver's AX and DX; with BX = FFFFh, AX counts entries of a table at offset
// 090h of the routine's segment (u16 function, u16 offset, u16 segment of an event control
// block), and the driver entry is called for each with BX, SI and ES from the entry.
// Returns 0, or -1 when the vector holds nothing the platform can run.
int real_simulate_interrupt(u8 vector, RealModeCall* regs);

// ---------------------------------------------------------------------------------------
// IPX records (published formats)

VORLAK_PACKED_BEGIN
struct IpxHeader {
    u16 checksum; // big-endian fields throughout
    u16 length;
    u8 transport_control;
    u8 packet_type;
    u8 dest_network[4];
    u8 dest_node[6];
    u16 dest_socket;
    u8 source_network[4];
    u8 source_node[6];
    u16 source_socket;
};
struct IpxFragment {
    u16 offset; // far pointer
    u16 segment;
    u16 size;
};
struct IpxEcb {
    u32 link;
    u16 esr_offset; // event service routine, far pointer; 0:0 for none
    u16 esr_segment;
    u8 in_use;
    u8 completion_code;
    u16 socket; // network order
    u8 ipx_workspace[4];
    u8 driver_workspace[12];
    u8 immediate_address[6];
    u16 fragment_count;
    IpxFragment fragment[1]; // further descriptors follow when the count is larger
};
VORLAK_PACKED_END
static_assert(sizeof(IpxHeader) == 30);
static_assert(offsetof(IpxHeader, length) == 2);
static_assert(offsetof(IpxHeader, packet_type) == 5);
static_assert(offsetof(IpxHeader, dest_network) == 6);
static_assert(offsetof(IpxHeader, dest_node) == 10);
static_assert(offsetof(IpxHeader, dest_socket) == 16);
static_assert(offsetof(IpxHeader, source_network) == 18);
static_assert(offsetof(IpxHeader, source_node) == 22);
static_assert(offsetof(IpxHeader, source_socket) == 28);
static_assert(sizeof(IpxEcb) == 42);
static_assert(offsetof(IpxEcb, esr_offset) == 4);
static_assert(offsetof(IpxEcb, in_use) == 8);
static_assert(offsetof(IpxEcb, completion_code) == 9);
static_assert(offsetof(IpxEcb, socket) == 10);
static_assert(offsetof(IpxEcb, immediate_address) == 28);
static_assert(offsetof(IpxEcb, fragment_count) == 34);
static_assert(offsetof(IpxEcb, fragment) == 36);

constexpr u32 kIpxHeaderSize = 30;
constexpr u32 kIpxMaxPacket = 576; // header and data
constexpr u16 kIpxDefaultRelayPort = 19213;
constexpr u16 kIpxRegistrationSocket = 2;
constexpr u32 kIpxMaxFragments = 8;

// IPX functions (BX at the driver entry).
enum IpxFunction : u16 {
    kIpxOpenSocket = 0x00,
    kIpxCloseSocket = 0x01,
    kIpxGetLocalTarget = 0x02,
    kIpxSendPacket = 0x03,
    kIpxListenForPacket = 0x04,
    kIpxGetInternetworkAddress = 0x09,
    kIpxRelinquishControl = 0x0A,
};
// Completion codes and results.
constexpr u8 kIpxOk = 0x00;
constexpr u8 kIpxCancelled = 0xFC;
constexpr u8 kIpxMalformed = 0xFD; // packet overflow or a bad event control block
constexpr u8 kIpxSocketTableFull = 0xFE;
constexpr u8 kIpxSocketOpen = 0xFF; // open: already open; listen: socket not open
constexpr u8 kIpxInUseSending = 0xFF;
constexpr u8 kIpxInUseListening = 0xFE;

inline u16 ipx_swap16(u16 v) {
    return static_cast<u16>((v >> 8) | (v << 8));
}

// The datagram check of the wire: a datagram is an IPX packet when it is at least a header
// long, at most kIpxMaxPacket, and its length field equals its size. Fills a host-order copy.
struct IpxPacketView {
    u16 length;
    u8 packet_type;
    u8 dest_network[4];
    u8 dest_node[6];
    u16 dest_socket; // host order
    u8 source_network[4];
    u8 source_node[6];
    u16 source_socket; // host order
    const u8* data;
    u32 data_length;
};
bool ipx_decode_datagram(const u8* datagram, u32 size, IpxPacketView* out);
// Writes a header (big-endian) for a packet of data_length bytes of data.
void ipx_encode_header(IpxHeader* h, u32 data_length, const u8 dest_network[4], const u8 dest_node[6],
                       u16 dest_socket, const u8 source_network[4], const u8 source_node[6],
                       u16 source_socket);

// ---------------------------------------------------------------------------------------
// The driver of one machine

class IpxRelay;
class IpxNode;

struct IpxNodeConfig {
    std::string relay_address = "127.0.0.1";
    u16 relay_port = kIpxDefaultRelayPort;
    // Run a relay inside this machine, bound to host_bind_address:relay_port.
    bool host_relay = false;
    std::string host_bind_address = "0.0.0.0";
    u32 register_timeout_ms = 2000;
    bool disabled = false; // "off": no driver
};

// Reads VORLAK_IPX_RELAY. False when the text is not understood.
bool ipx_config_from_setting(const std::string& text, IpxNodeConfig* config);

// A driver: opens a UDP socket, registers with the relay (running the relay first when it
// hosts one). None when registration fails.
IpxNode* ipx_node_create(const IpxNodeConfig& config);
void ipx_node_destroy(IpxNode* node);
// The driver that the presence test of this thread finds. With none set, the machine's
// driver, loaded from VORLAK_IPX_RELAY at the first presence test.
void ipx_node_set_current(IpxNode* node);
IpxNode* ipx_node_current();
// This node's network and node address (after registration).
void ipx_node_address(const IpxNode* node, u8 network[4], u8 node_address[6]);
// Runs the driver's pending work: reads datagrams, completes blocks. The count handled.
int ipx_node_service(IpxNode* node);
// Hands a datagram to the node as if it came from the relay (tests and fuzzing).
void ipx_node_inject(IpxNode* node, const u8* datagram, u32 size);
// Counters for tests.
struct IpxNodeStats {
    u32 sent, received, dropped_no_listen, refused;
};
IpxNodeStats ipx_node_stats(const IpxNode* node);

// Relinquish control without a pending packet gives time away: in tests a hook (which may
// hand the processor to another machine of the process); otherwise a short wait for the
// next datagram (a millisecond of the virtual clock under the virtual clock).
using IpxIdleHook = void (*)(void* context);
void ipx_set_idle_hook(IpxIdleHook hook, void* context);

} // namespace platform
