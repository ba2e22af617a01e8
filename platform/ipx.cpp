/*
 * Emulates an IPX network driver for real-mode style callers and carries its packets as UDP
 * datagrams to and from a relay. A caller finds the entry point with real_simulate_interrupt and
 * then makes requests through it, which IpxNode::Call carries out on control blocks lying in the
 * emulated conventional memory. Sends leave through Transmit; arriving datagrams pass from Service
 * to Deliver, which fills the oldest listening block of the socket. Blocks are completed from
 * Service, so it has to run regularly: the pump hook and the relinquish request both see to that.
 * The mutex covers only the memory block list, not the nodes.
 */
#include "platform/ipx.h"

#include "platform/clock.h"
#include "platform/ipx_relay.h"
#include "platform/pump.h"
#include "platform/settings.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool ipx_resolve_ipv4(const std::string& text, u32* ip); // platform/ipx_relay.cpp

// ---------------------------------------------------------------------------------------
// Conventional memory

namespace {

// Indexed by linear address, so paragraph n starts at byte n * 16. The shared interrupt vector
// table lies at its very start.
alignas(16) u8 low_memory[kLowMemorySize];

struct LowBlock {
    u16 selector;
    u32 first; // paragraph
    u32 count;
};
std::vector<LowBlock> low_blocks; // sorted by first paragraph
// The next selector to try. Selectors go up in steps of 8 from 0x100 and are names for blocks, not
// addresses.
u16 next_selector = 0x100;
std::mutex low_mutex;

// Programs load at 1000:0000; the top of conventional memory is A000:0000.
constexpr u32 kLowFirstParagraph = 0x1000;
// Exclusive: a block may end exactly at this paragraph.
constexpr u32 kLowEndParagraph = 0xA000;

} // namespace

bool low_alloc(u32 paragraphs, u16* segment, u16* selector) {
    if (paragraphs == 0 || !segment || !selector) return false;
    std::lock_guard<std::mutex> lock(low_mutex);
    // First fit: at is the start of the gap before block index. With blocks at 0x1000 (0x10 long)
    // and 0x1020 (8 long), a request for 0x10 fits at 0x1010, while one for 0x11 goes behind both,
    // at 0x1028. Since the list is sorted and its blocks do not overlap, the subtraction cannot go
    // below zero.
    u32 at = kLowFirstParagraph;
    size_t index = 0;
    for (; index < low_blocks.size(); ++index) {
        if (low_blocks[index].first - at >= paragraphs) break;
        at = low_blocks[index].first + low_blocks[index].count;
    }
    if (at + paragraphs > kLowEndParagraph) return false;
    u16 sel = 0;
    for (;;) {
        // After 0xFFF8 the counter wraps to 0 and is put back to 0x100. Older blocks may then
        // still hold a number, so each candidate is compared with the live ones.
        sel = next_selector;
        next_selector = static_cast<u16>(next_selector + 8);
        if (next_selector < 0x100) next_selector = 0x100;
        bool taken = false;
        for (const LowBlock& b : low_blocks) taken = taken || b.selector == sel;
        if (!taken) break;
    }
    // Inserting at index, in front of the first block behind the gap, keeps the list sorted as the
    // search needs it.
    low_blocks.insert(low_blocks.begin() + static_cast<std::ptrdiff_t>(index), LowBlock{sel, at, paragraphs});
    // A paragraph may have been used before; every new block starts as zeros.
    std::memset(low_memory + at * 16, 0, paragraphs * 16);
    *segment = static_cast<u16>(at);
    *selector = sel;
    return true;
}

bool low_free(u16 selector) {
    std::lock_guard<std::mutex> lock(low_mutex);
    for (auto it = low_blocks.begin(); it != low_blocks.end(); ++it) {
        if (it->selector != selector) continue;
        // Only the bookkeeping goes. The bytes stay as they are until the paragraphs are allocated
        // again.
        low_blocks.erase(it);
        return true;
    }
    return false;
}

u8* low_pointer(u32 linear, u32 size) {
    // Compared by subtraction, because linear + size could wrap around. A size of 0 at the very
    // end is allowed.
    if (linear > kLowMemorySize || size > kLowMemorySize - linear) return nullptr;
    return low_memory + linear;
}

u32 low_linear(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    // A pointer from elsewhere gives 0xFFFFFFFF, an address that low_pointer answers with null.
    if (b < low_memory || b >= low_memory + kLowMemorySize) return 0xFFFFFFFFu;
    return static_cast<u32>(b - low_memory);
}

// real_get_vector and real_set_vector are defined with the driver: a machine of the process
// that has a driver of its own (tests run several) has its own vector table too.

// ---------------------------------------------------------------------------------------
// Wire format

bool ipx_decode_datagram(const u8* datagram, u32 size, IpxPacketView* out) {
    if (!datagram || !out || size < kIpxHeaderSize || size > kIpxMaxPacket) return false;
    IpxHeader h;
    std::memcpy(&h, datagram, sizeof h);
    const u16 length = ntohs(h.length);
    // The header's own length must match the datagram exactly; padded and cut packets are both
    // turned away, with out still untouched.
    if (length != size) return false;
    out->length = length;
    out->packet_type = h.packet_type;
    std::memcpy(out->dest_network, h.dest_network, 4);
    std::memcpy(out->dest_node, h.dest_node, 6);
    out->dest_socket = ntohs(h.dest_socket);
    std::memcpy(out->source_network, h.source_network, 4);
    std::memcpy(out->source_node, h.source_node, 6);
    out->source_socket = ntohs(h.source_socket);
    // Points into the caller's buffer, so the view is good only as long as that buffer; the
    // addresses above are copies.
    out->data = datagram + kIpxHeaderSize;
    out->data_length = size - kIpxHeaderSize;
    return true;
}

void ipx_encode_header(IpxHeader* h, u32 data_length, const u8 dest_network[4], const u8 dest_node[6],
                       u16 dest_socket, const u8 source_network[4], const u8 source_node[6],
                       u16 source_socket) {
    // Lengths and sockets are given in host order and stored in network order, while networks and
    // nodes are byte strings copied as they are. data_length excludes the header and must leave
    // the sum within 16 bits.
    h->checksum = 0xFFFF;
    h->length = htons(static_cast<u16>(kIpxHeaderSize + data_length));
    h->transport_control = 0;
    h->packet_type = 0;
    std::memcpy(h->dest_network, dest_network, 4);
    std::memcpy(h->dest_node, dest_node, 6);
    h->dest_socket = htons(dest_socket);
    std::memcpy(h->source_network, source_network, 4);
    std::memcpy(h->source_node, source_node, 6);
    h->source_socket = htons(source_socket);
}

// ---------------------------------------------------------------------------------------
// Settings

bool ipx_config_from_setting(const std::string& text, IpxNodeConfig* config) {
    if (!config) return false;
    *config = IpxNodeConfig{};
    // An empty setting is valid and means the defaults of IpxNodeConfig. When parsing fails
    // further down, config may already be partly filled in.
    if (text.empty()) return true;
    auto number = [](const std::string& s, u16* port) {
        // Five digits at most keep the value below 100000, so the sum cannot overflow before the
        // range test.
        if (s.empty() || s.size() > 5) return false;
        u32 v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<u32>(c - '0');
        }
        if (v == 0 || v > 65535) return false;
        *port = static_cast<u16>(v);
        return true;
    };
    std::string rest = text;
    // Only the first four characters are lowered, for comparing keywords; addresses are taken from
    // the text with their case kept.
    const std::string lower = [&] {
        std::string l = text.substr(0, 4);
        for (char& c : l) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return l;
    }();
    if (lower == "off" || lower == "none") {
        // The word must be the entire text. A longer name that merely begins with none goes on to
        // be read as a relay address.
        config->disabled = text.size() == lower.size();
        if (config->disabled) return true;
    }
    // The word must stand alone or be followed by a colon, so a name such as hostess is still an
    // address. A lone number after the colon is the port, as in host:7000; with a further colon,
    // the part before the last one is the address to bind.
    if (lower == "host" && (text.size() == 4 || text[4] == ':')) {
        config->host_relay = true;
        rest = text.size() > 5 ? text.substr(5) : "";
        if (rest.empty()) return true;
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos) return number(rest, &config->relay_port);
        config->host_bind_address = rest.substr(0, colon);
        return !config->host_bind_address.empty() && number(rest.substr(colon + 1), &config->relay_port);
    }
    // The last colon separates the port. Without one the whole text is the address and the port
    // keeps its default.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        config->relay_address = rest;
        return true;
    }
    config->relay_address = rest.substr(0, colon);
    return !config->relay_address.empty() && number(rest.substr(colon + 1), &config->relay_port);
}

// ---------------------------------------------------------------------------------------
// The driver

namespace {

// Node slot n has entry segment 0xC800 + n. These lie above the paragraphs low_alloc hands out, so
// no block can cover them.
constexpr u16 kEntryFirstSegment = 0xC800;
constexpr u32 kMaxNodes = 64;
constexpr u32 kMaxSockets = 150;
constexpr u16 kDynamicFirst = 0x4000;
constexpr u16 kDynamicLast = 0x7FFF;
const u8 kBroadcastNode[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

IpxIdleHook idle_hook = nullptr;
void* idle_context = nullptr;

} // namespace

class IpxNode {
  public:
    struct Socket {
        u16 number; // host order
        // Linear addresses of the posted control blocks, oldest first; each arriving packet uses
        // up one.
        std::deque<u32> listens;
    };

    IpxNodeConfig config;
    int fd = -1;
    // Relay address and port are kept in host order and converted where a sockaddr is filled in.
    u32 relay_ip = 0;
    u16 relay_port = 0;
    // Until this is set, network and node are zero and Deliver accepts nothing but the relay's
    // registration answer.
    bool registered = false;
    u8 network[4] = {};
    u8 node[6] = {};
    // The relay when this node runs it itself; it is served from this node's Service.
    std::unique_ptr<IpxRelay> hosted;
    u16 entry_segment = 0;
    std::vector<Socket> sockets;
    // Control blocks of finished sends, by linear address, waiting for Service to mark them
    // complete.
    std::vector<u32> sends_done;
    u16 next_dynamic = kDynamicFirst;
    IpxNodeStats stats = {};
    int pump_handle = 0;
    u8 vectors[256 * 4] = {};

    // The pointer goes stale when a socket is opened or closed, as the vector may move its
    // elements.
    Socket* FindSocket(u16 number) {
        for (Socket& s : sockets)
            if (s.number == number) return &s;
        return nullptr;
    }
    void Call(RealModeCall& r);
    int Service();
    void Deliver(const u8* datagram, u32 size, bool from_relay);
    void Transmit(const u8* packet, u32 size);
    void Idle();
    bool Register();
};

namespace {

// Indexed by entry segment minus kEntryFirstSegment. The table does not own the nodes.
IpxNode* nodes[kMaxNodes] = {};
// Set per thread, so several machines can run side by side in one process, each with its own
// driver and vectors.
thread_local IpxNode* current_node = nullptr;

// The machine's driver, unloaded at exit (registered on first load, so that it goes before
// the pump's hooks do).
struct DefaultNode {
    IpxNode* node = nullptr;
    bool unload_registered = false;
};
DefaultNode default_node;

// The vector table of the calling thread's machine: its own when it has a driver set, the
// shared one in conventional memory otherwise.
u8* vector_table() {
    return current_node ? current_node->vectors : low_memory;
}

} // namespace

void real_get_vector(u8 vector, u16* segment, u16* offset) {
    // Four bytes per vector, offset first and segment second: vector 0x2F sits at 0xBC.
    const u8* v = vector_table() + vector * 4u;
    u16 off, seg;
    std::memcpy(&off, v, 2);
    std::memcpy(&seg, v + 2, 2);
    if (segment) *segment = seg;
    if (offset) *offset = off;
}

void real_set_vector(u8 vector, u16 segment, u16 offset) {
    u8* v = vector_table() + vector * 4u;
    std::memcpy(v, &offset, 2);
    std::memcpy(v + 2, &segment, 2);
}

namespace {

u16 read16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

IpxEcb* ecb_at(u16 segment, u16 offset) {
    return reinterpret_cast<IpxEcb*>(real_pointer(segment, offset, sizeof(IpxEcb)));
}

// The event service routine: the one form the platform runs is "cs: inc byte [imm16]; retf"
// (2E FE 06 lo hi CB), a counter in the routine's own segment.
void run_esr(IpxEcb* ecb) {
    const u16 off = ecb->esr_offset;
    const u16 seg = ecb->esr_segment;
    // Address 0:0 means that the block has no routine.
    if (off == 0 && seg == 0) return;
    const u8* code = real_pointer(seg, off, 6);
    if (!code || code[0] != 0x2E || code[1] != 0xFE || code[2] != 0x06 || code[5] != 0xCB) return;
    // For 2E FE 06 34 12 CB the byte at offset 0x1234 of the routine's segment goes up by one,
    // wrapping after 255.
    u8* counter = real_pointer(seg, read16(code + 3), 1);
    if (counter) ++*counter;
}

// The fragments of a block, checked: count 1..kIpxMaxFragments, each inside conventional
// memory. False when the block is unusable.
struct Span {
    u8* p;
    u32 size;
};
bool fragments_of(IpxEcb* ecb, Span* spans, u32* count, u32* total) {
    const u32 linear = low_linear(ecb);
    const u16 n = ecb->fragment_count;
    if (n == 0 || n > kIpxMaxFragments) return false;
    // The caller has checked only sizeof(IpxEcb) bytes, and the list may be longer than that, so
    // its real length is checked here. spans needs room for kIpxMaxFragments entries; count and
    // total are written only when all fragments are good.
    const u8* list = low_pointer(linear + offsetof(IpxEcb, fragment), n * sizeof(IpxFragment));
    if (!list) return false;
    u32 sum = 0;
    for (u32 i = 0; i < n; ++i) {
        IpxFragment f;
        std::memcpy(&f, list + i * sizeof f, sizeof f);
        u8* p = real_pointer(f.segment, f.offset, f.size);
        if (!p) return false;
        spans[i] = Span{p, f.size};
        sum += f.size;
    }
    *count = n;
    *total = sum;
    return true;
}

} // namespace

// Asks the relay for an address with a header-only packet whose source and destination are both
// the registration socket. Deliver recognises the answer and sets registered, so the loop must
// keep calling Service. The request is repeated because a datagram can get lost.
bool IpxNode::Register() {
    IpxHeader h;
    const u8 zero[6] = {};
    ipx_encode_header(&h, 0, zero, zero, kIpxRegistrationSocket, zero, zero, kIpxRegistrationSocket);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(relay_ip);
    a.sin_port = htons(relay_port);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed_ms = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    // Far enough back that the first request goes out at once: 0 - (-1000) is more than 250.
    long last_sent = -1000;
    while (!registered && elapsed_ms() < config.register_timeout_ms) {
        if (elapsed_ms() - last_sent >= 250) {
            sendto(fd, &h, sizeof h, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            last_sent = elapsed_ms();
        }
        // A relay of our own answers only when it is served, so it gets its turn before the wait.
        if (hosted) hosted->Service();
        if (idle_hook) {
            idle_hook(idle_context);
        } else {
            pollfd p{fd, POLLIN, 0};
            // With a hosted relay the wait is short, since this poll watches the node's socket and
            // would not notice traffic for the relay.
            poll(&p, 1, hosted ? 1 : 10);
        }
        Service();
    }
    return registered;
}

void IpxNode::Transmit(const u8* packet, u32 size) {
    ++stats.sent;
    IpxPacketView v;
    if (!ipx_decode_datagram(packet, size, &v)) return;
    // A packet for this very node is delivered directly and does not travel through the relay. A
    // broadcast has another destination node and goes out.
    if (std::memcmp(v.dest_node, node, 6) == 0) {
        Deliver(packet, size, false);
        return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(relay_ip);
    a.sin_port = htons(relay_port);
    sendto(fd, packet, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

void IpxNode::Deliver(const u8* datagram, u32 size, bool from_relay) {
    IpxPacketView v;
    if (!ipx_decode_datagram(datagram, size, &v)) {
        ++stats.refused;
        return;
    }
    if (!registered) {
        if (from_relay && v.dest_socket == kIpxRegistrationSocket &&
            v.source_socket == kIpxRegistrationSocket) {
            // The destination of the answer is the address the relay has assigned to this node.
            std::memcpy(network, v.dest_network, 4);
            std::memcpy(node, v.dest_node, 6);
            registered = true;
        }
        return;
    }
    if (std::memcmp(v.dest_node, node, 6) != 0 && std::memcmp(v.dest_node, kBroadcastNode, 6) != 0) {
        ++stats.refused;
        return;
    }
    if (v.dest_socket == kIpxRegistrationSocket) return; // a late answer to a registration
    Socket* s = FindSocket(v.dest_socket);
    // Packets are not kept for later: without a listening block on the socket the packet is
    // counted and lost.
    if (!s || s->listens.empty()) {
        ++stats.dropped_no_listen;
        return;
    }
    const u32 linear = s->listens.front();
    // The block is used up from here on, even if its fragments turn out to be unusable.
    s->listens.pop_front();
    IpxEcb* ecb = reinterpret_cast<IpxEcb*>(low_pointer(linear, sizeof(IpxEcb)));
    if (!ecb) return;
    Span spans[kIpxMaxFragments];
    u32 count = 0, total = 0;
    u8 code = kIpxOk;
    if (!fragments_of(ecb, spans, &count, &total)) {
        code = kIpxMalformed;
    } else {
        // The packet, header included, is spread over the fragments in order. 100 bytes into
        // fragments of 30 and 512 fill the first and put 70 in the second.
        u32 at = 0;
        for (u32 i = 0; i < count && at < size; ++i) {
            const u32 n = spans[i].size < size - at ? spans[i].size : size - at;
            std::memcpy(spans[i].p, datagram + at, n);
            at += n;
        }
        // The part that fitted stays in the buffers, and the code tells the caller that it is
        // incomplete.
        if (at < size) code = kIpxMalformed; // packet overflow
    }
    std::memcpy(ecb->immediate_address, v.source_node, 6);
    ecb->completion_code = code;
    // Cleared after the sender's address and the code are in place, and before the routine runs,
    // so whoever waits on this byte or on the counter finds the results ready.
    ecb->in_use = 0;
    ++stats.received;
    run_esr(ecb);
}

// Does all waiting work without blocking and returns how much there was; 0 tells the relinquish
// request that it may wait a little.
int IpxNode::Service() {
    int handled = 0;
    if (!sends_done.empty()) {
        std::vector<u32> done;
        // Sends complete here and not inside the send request, so the caller first sees the block
        // in use and the completion arrives separately, as with a real driver. The swap takes the
        // batch and leaves the list empty.
        done.swap(sends_done);
        for (u32 linear : done) {
            IpxEcb* ecb = reinterpret_cast<IpxEcb*>(low_pointer(linear, sizeof(IpxEcb)));
            if (!ecb) continue;
            ecb->in_use = 0;
            run_esr(ecb);
            ++handled;
        }
    }
    if (hosted) handled += hosted->Service();
    if (fd < 0) return handled;
    u8 buffer[2048];
    // Bounded, so that a steady stream of datagrams cannot keep the caller in here for good.
    for (int guard = 0; guard < 1024; ++guard) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        // MSG_TRUNC makes n the true length of the datagram, so one larger than the buffer can be
        // recognised and refused below instead of being taken in cut short.
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0) break;
        ++handled;
        const bool from_relay = len == sizeof a && a.sin_family == AF_INET &&
                                ntohl(a.sin_addr.s_addr) == relay_ip && ntohs(a.sin_port) == relay_port;
        if (!from_relay || static_cast<size_t>(n) > sizeof buffer) {
            ++stats.refused;
            continue;
        }
        Deliver(buffer, static_cast<u32>(n), true);
    }
    return handled;
}

void IpxNode::Idle() {
    if (idle_hook) {
        idle_hook(idle_context);
        return;
    }
    // On the virtual clock too the socket is waited on for up to a millisecond of real time
    // before the clock moves on, so that the clock runs no faster than the other machines can
    // answer and the network's silence limits stay what they say.
    pollfd p[2] = {{fd, POLLIN, 0}, {hosted ? hosted->fd() : -1, POLLIN, 0}};
    poll(p, hosted ? 2 : 1, 1);
    // Virtual time stands still unless somebody advances it, so a caller polling for a timeout
    // would wait for ever without this step.
    if (clock_is_virtual()) {
        clock_wait_millis(1);
        return;
    }
    pump_interrupts();
}

void IpxNode::Call(RealModeCall& r) {
    // BX selects the function. Socket numbers cross this interface in network byte order, hence
    // the swaps; inside they are kept in host order.
    const u16 function = static_cast<u16>(r.ebx);
    auto set_al = [&](u8 al) { r.eax = (r.eax & ~0xFFu) | al; };
    switch (function) {
        case kIpxOpenSocket: {
            u16 number = ipx_swap16(static_cast<u16>(r.edx));
            if (number == 0) {
                // Socket 0 asks for a free number. Each of the 0x4000 dynamic numbers is tried at
                // most once, going on from the last one given out, so a number just closed is not
                // handed out again straight away.
                for (u32 tries = 0; tries <= kDynamicLast - kDynamicFirst; ++tries) {
                    const u16 candidate = next_dynamic;
                    next_dynamic =
                        static_cast<u16>(next_dynamic >= kDynamicLast ? kDynamicFirst : next_dynamic + 1);
                    if (!FindSocket(candidate)) {
                        number = candidate;
                        break;
                    }
                }
            } else if (FindSocket(number)) {
                set_al(kIpxSocketOpen);
                return;
            }
            if (number == 0 || sockets.size() >= kMaxSockets) {
                set_al(kIpxSocketTableFull);
                return;
            }
            sockets.push_back(Socket{number, {}});
            r.edx = (r.edx & 0xFFFF0000u) | ipx_swap16(number);
            set_al(kIpxOk);
            return;
        }
        case kIpxCloseSocket: {
            const u16 number = ipx_swap16(static_cast<u16>(r.edx));
            for (auto it = sockets.begin(); it != sockets.end(); ++it) {
                if (it->number != number) continue;
                // Listening blocks are released as cancelled, without running their event
                // routines. Closing a socket that is not open does nothing.
                for (u32 linear : it->listens) {
                    IpxEcb* ecb = reinterpret_cast<IpxEcb*>(low_pointer(linear, sizeof(IpxEcb)));
                    if (!ecb) continue;
                    ecb->completion_code = kIpxCancelled;
                    ecb->in_use = 0;
                }
                sockets.erase(it);
                break;
            }
            return;
        }
        case kIpxSendPacket: {
            IpxEcb* ecb = ecb_at(r.es, static_cast<u16>(r.esi));
            if (!ecb) return;
            Span spans[kIpxMaxFragments];
            u32 count = 0, total = 0;
            u8 packet[kIpxMaxPacket];
            ecb->in_use = kIpxInUseSending;
            // Noted before the checks, so that a refused send completes the same way as a good
            // one: Service clears in_use and runs the routine, with the reason in completion_code.
            sends_done.push_back(low_linear(ecb));
            // The header has to lie wholly in the first fragment because it is patched there, and
            // the total must fit the packet array that the fragments are gathered into.
            if (!fragments_of(ecb, spans, &count, &total) || total < kIpxHeaderSize ||
                total > kIpxMaxPacket || spans[0].size < kIpxHeaderSize) {
                ecb->completion_code = kIpxMalformed;
                return;
            }
            const u16 socket = ipx_swap16(ecb->socket);
            if (!FindSocket(socket)) {
                ecb->completion_code = kIpxSocketOpen;
                return;
            }
            // The driver fills the header's length, checksum and source in the caller's buffer.
            IpxHeader h;
            std::memcpy(&h, spans[0].p, sizeof h);
            h.checksum = 0xFFFF;
            h.length = htons(static_cast<u16>(total));
            std::memcpy(h.source_network, network, 4);
            std::memcpy(h.source_node, node, 6);
            h.source_socket = htons(socket);
            std::memcpy(spans[0].p, &h, sizeof h);
            u32 at = 0;
            for (u32 i = 0; i < count; ++i) {
                std::memcpy(packet + at, spans[i].p, spans[i].size);
                at += spans[i].size;
            }
            // Success means handed to the network, not received: it is set before sending, and
            // Transmit reports nothing back.
            ecb->completion_code = kIpxOk;
            Transmit(packet, total);
            return;
        }
        case kIpxListenForPacket: {
            IpxEcb* ecb = ecb_at(r.es, static_cast<u16>(r.esi));
            if (!ecb) {
                set_al(kIpxMalformed);
                return;
            }
            Socket* s = FindSocket(ipx_swap16(ecb->socket));
            if (!s) {
                ecb->completion_code = kIpxSocketOpen;
                ecb->in_use = 0;
                set_al(kIpxSocketOpen);
                return;
            }
            const u32 linear = low_linear(ecb);
            // Searched on every socket, since the block may have been posted on another one
            // before. A second entry would let a later packet overwrite a block the caller already
            // holds again.
            for (Socket& other : sockets)
                for (auto it = other.listens.begin(); it != other.listens.end(); ++it)
                    if (*it == linear) {
                        other.listens.erase(it); // posted again: once only
                        break;
                    }
            ecb->in_use = kIpxInUseListening;
            ecb->completion_code = 0;
            s->listens.push_back(linear);
            set_al(kIpxOk);
            return;
        }
        case kIpxGetInternetworkAddress: {
            // Ten bytes: four of network, then six of node.
            u8* out = real_pointer(r.es, static_cast<u16>(r.esi), 10);
            if (out) {
                std::memcpy(out, network, 4);
                std::memcpy(out + 4, node, 6);
            }
            r.eax &= 0xFFFF0000u;
            return;
        }
        case kIpxRelinquishControl:
            // Waits only if there was nothing to do, then looks again so that what arrived during
            // the wait is handled before returning.
            if (Service() == 0) {
                Idle();
                Service();
            }
            return;
        default: set_al(0xFF); return;
    }
}

// Returns a registered node, owned by the caller until ipx_node_destroy, or null. It can block for
// up to register_timeout_ms. IpxNode does not close its socket by itself, so the failure paths
// after opening it do so.
IpxNode* ipx_node_create(const IpxNodeConfig& config) {
    if (config.disabled) return nullptr;
    u32 slot = 0;
    while (slot < kMaxNodes && nodes[slot]) ++slot;
    if (slot >= kMaxNodes) return nullptr;
    auto n = std::make_unique<IpxNode>();
    n->config = config;
    if (config.host_relay) {
        n->hosted = std::make_unique<IpxRelay>();
        if (!n->hosted->Open(config.host_bind_address, config.relay_port)) return nullptr;
        u32 bind_ip = 0;
        ipx_resolve_ipv4(config.host_bind_address, &bind_ip);
        // A relay bound to all interfaces has no single address to send to, so the node reaches it
        // over loopback.
        n->relay_ip = bind_ip == 0 ? 0x7F000001u : bind_ip;
        n->relay_port = n->hosted->port();
    } else {
        if (!ipx_resolve_ipv4(config.relay_address, &n->relay_ip)) return nullptr;
        n->relay_port = config.relay_port;
    }
    n->fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (n->fd < 0) return nullptr;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // A relay on loopback needs only a loopback socket; otherwise any interface may be used. Port
    // 0 lets the system choose.
    a.sin_addr.s_addr = htonl((n->relay_ip >> 24) == 127 ? 0x7F000001u : INADDR_ANY);
    a.sin_port = 0;
    if (bind(n->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(n->fd);
        return nullptr;
    }
    n->entry_segment = static_cast<u16>(kEntryFirstSegment + slot);
    u8* entry = real_pointer(n->entry_segment, 0, 1);
    if (entry) *entry = 0xCB; // retf
    // Taken before registering, because the idle hook runs during that time and might create
    // another node.
    nodes[slot] = n.get();
    if (!n->Register()) {
        nodes[slot] = nullptr;
        ::close(n->fd);
        return nullptr;
    }
    IpxNode* node = n.release();
    // Hooked up only once registered; the pump keeps the raw pointer, so the hook must be removed
    // before the node is deleted.
    node->pump_handle = pump_add_hook([](void* c) { static_cast<IpxNode*>(c)->Service(); }, node);
    return node;
}

void ipx_node_destroy(IpxNode* node) {
    if (!node) return;
    // All references go before the memory does. current_node is cleared for the calling thread
    // only, so other threads must have let go of the node beforehand.
    for (IpxNode*& slot : nodes)
        if (slot == node) slot = nullptr;
    if (current_node == node) current_node = nullptr;
    if (default_node.node == node) default_node.node = nullptr;
    if (node->pump_handle) pump_remove_hook(node->pump_handle);
    if (node->fd >= 0) ::close(node->fd);
    delete node;
}

void ipx_node_set_current(IpxNode* node) {
    current_node = node;
}

IpxNode* ipx_node_current() {
    if (current_node) return current_node;
    if (!default_node.node) {
        IpxNodeConfig config;
        if (!ipx_config_from_setting(setting_text("IPX_RELAY"), &config) || config.disabled) return nullptr;
        // A failed attempt leaves the pointer null, and the next call tries again, including the
        // wait for registration.
        default_node.node = ipx_node_create(config);
        if (default_node.node && !default_node.unload_registered) {
            default_node.unload_registered = true;
            // Registered once per process. The node is looked up at exit, as it may have been
            // destroyed or replaced by then.
            std::atexit([] {
                if (default_node.node) ipx_node_destroy(default_node.node);
            });
        }
    }
    return default_node.node;
}

void ipx_node_address(const IpxNode* node, u8 network[4], u8 node_address[6]) {
    if (!node) return;
    if (network) std::memcpy(network, node->network, 4);
    if (node_address) std::memcpy(node_address, node->node, 6);
}

int ipx_node_service(IpxNode* node) {
    return node ? node->Service() : 0;
}

void ipx_node_inject(IpxNode* node, const u8* datagram, u32 size) {
    // Counts as coming from the relay, so it can complete a registration as well.
    if (node) node->Deliver(datagram, size, true);
}

IpxNodeStats ipx_node_stats(const IpxNode* node) {
    return node ? node->stats : IpxNodeStats{};
}

void ipx_set_idle_hook(IpxIdleHook hook, void* context) {
    idle_hook = hook;
    idle_context = context;
}

// ---------------------------------------------------------------------------------------
// Simulated real-mode interrupts

int real_simulate_interrupt(u8 vector, RealModeCall* regs) {
    if (!regs) return -1;
    if (vector == 0x2F) {
        // The installation check: AL becomes 0xFF and ES:DI the entry point. Without a driver the
        // registers come back unchanged, and the result is 0 either way.
        if ((regs->eax & 0xFFFF) == 0x7A00) {
            IpxNode* node = ipx_node_current();
            if (node) {
                regs->eax = (regs->eax & ~0xFFu) | 0xFF;
                regs->es = node->entry_segment;
                regs->edi &= 0xFFFF0000u;
            }
        }
        return 0;
    }
    u16 seg = 0, off = 0;
    real_get_vector(vector, &seg, &off);
    const u8* routine = real_pointer(seg, off, 6);
    // The routine must begin with a jump over four bytes that hold the driver's entry, offset
    // first. EB 04 00 00 02 C8 names entry C802:0000, which is node slot 2.
    if ((seg == 0 && off == 0) || !routine || routine[0] != 0xEB || routine[1] != 0x04) return -1;
    const u16 entry_off = read16(routine + 2);
    const u16 entry_seg = read16(routine + 4);
    if (entry_off != 0 || entry_seg < kEntryFirstSegment || entry_seg >= kEntryFirstSegment + kMaxNodes)
        return -1;
    IpxNode* node = nodes[entry_seg - kEntryFirstSegment];
    if (!node) return -1;
    // BX 0xFFFF asks for a batch; any other value is a single request whose results go back in
    // regs.
    if ((regs->ebx & 0xFFFF) != 0xFFFF) {
        node->Call(*regs);
        return 0;
    }
    // The batch: the table sits at 090h of the routine's segment and holds 30 entries.
    const u32 count = regs->eax & 0xFFFF;
    const u8* table = real_pointer(seg, 0x090, 30 * 6);
    if (!table || count > 30) return -1;
    // Each entry is three words: BX, SI and ES. Every call works on its own copy of the registers,
    // so the caller learns the outcome from the control blocks and not from regs.
    for (u32 i = 0; i < count; ++i) {
        RealModeCall call = *regs;
        call.ebx = read16(table + i * 6);
        call.esi = read16(table + i * 6 + 2);
        call.es = read16(table + i * 6 + 4);
        node->Call(call);
    }
    return 0;
}

} // namespace platform
