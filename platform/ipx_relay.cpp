/*
 * Passes IPX datagrams between registered nodes over one non-blocking UDP socket. Nothing runs by
 * itself: after Open binds the socket, the caller must keep calling Service or Wait, which read
 * datagrams and give each well-formed one to Handle. Handle answers registrations directly and
 * passes other accepted packets to Forward, once per receiving node. Forward sends the copy, loses
 * it or parks it in the held list according to the configured faults, and SendHeld later empties
 * that list. The node list ties both halves together, since a sender must be in it before its
 * packets are relayed.
 */
#include "platform/ipx_relay.h"

#include "platform/clock.h"
#include "platform/ipx.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Tries the text as a dotted address first, so numeric settings need no name lookup. The result is
// in host order, and *ip is left untouched on failure.
bool resolve_ipv4(const std::string& text, u32* ip) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) == 1) {
        *ip = ntohl(a.s_addr);
        return true;
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast of the first result valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    *ip = ntohl(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(list);
    return true;
}

void node_of(u32 ip, u16 port, u8 node[6]) {
    node[0] = static_cast<u8>(ip >> 24);
    node[1] = static_cast<u8>(ip >> 16);
    node[2] = static_cast<u8>(ip >> 8);
    node[3] = static_cast<u8>(ip);
    node[4] = static_cast<u8>(port >> 8);
    node[5] = static_cast<u8>(port);
}

const u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const u8 kZero[6] = {0, 0, 0, 0, 0, 0};

} // namespace

// Shared with platform/ipx.cpp.
bool ipx_resolve_ipv4(const std::string& text, u32* ip) {
    return resolve_ipv4(text, ip);
}

IpxRelay::IpxRelay() = default;

IpxRelay::~IpxRelay() {
    Close();
}

bool IpxRelay::Open(const std::string& bind_address, u16 port) {
    Close();
    u32 ip = 0;
    if (!resolve_ipv4(bind_address.empty() ? "0.0.0.0" : bind_address, &ip)) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof a;
    // With port 0 the system picks the port, so the bound address is read back. port_ must hold
    // the real number because registration answers carry it in their source node.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    fd_ = fd;
    port_ = ntohs(a.sin_port);
    nodes_.clear();
    stats_ = {};
    return true;
}

void IpxRelay::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
    nodes_.clear();
    held_.clear();
}

int IpxRelay::Find(u32 ip, u16 port) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].ip == ip && nodes_[i].port == port) return static_cast<int>(i);
    return -1;
}

void IpxRelay::SetFaults(const Faults& faults) {
    faults_ = faults;
    // Draws are compared as values 0 to 999, so 1000 already means every copy.
    if (faults_.drop_per_mille > 1000) faults_.drop_per_mille = 1000;
    if (faults_.delay_per_mille > 1000) faults_.delay_per_mille = 1000;
    if (faults_.reorder_per_mille > 1000) faults_.reorder_per_mille = 1000;
    if (faults_.delay_ms > 10000) faults_.delay_ms = 10000;
    // Zero is a fixed point of the shift-and-xor generator in Draw: it would return 0 forever, so
    // a zero seed becomes 1.
    draw_state_ = faults_.seed != 0 ? faults_.seed : 1;
}

u32 IpxRelay::Draw() {
    u32 x = draw_state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    draw_state_ = x;
    return x;
}

void IpxRelay::Send(const u8* datagram, u32 size, const Node& to) {
    if (!sending_ || fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.ip);
    a.sin_port = htons(to.port);
    sendto(fd_, datagram, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Sends the held copies that are due, and with `after` those waiting for a copy to that node.
void IpxRelay::SendHeld(u64 now, const Node* after) {
    size_t kept = 0;
    for (size_t i = 0; i < held_.size(); ++i) {
        Held& h = held_[i];
        // Only copies held for reordering go early, and only after a later copy to the same
        // address and port; delayed ones wait for their due time.
        const bool next_gone = after && h.after_next && h.to.ip == after->ip && h.to.port == after->port;
        if (h.due <= now || next_gone) {
            Send(h.bytes.data(), static_cast<u32>(h.bytes.size()), h.to);
            continue;
        }
        if (kept != i) held_[kept] = std::move(h);
        ++kept;
    }
    held_.resize(kept);
}

void IpxRelay::Forward(const u8* datagram, u32 size, const Node& to) {
    ++stats_.forwarded;
    const Faults& f = faults_;
    if (f.drop_per_mille != 0 || f.delay_per_mille != 0 || f.reorder_per_mille != 0) {
        // Three draws for every copy, whatever is chosen, so that the choices of a run follow
        // from the seed and the order of the copies alone.
        const u32 drop = Draw() % 1000, delay = Draw() % 1000, reorder = Draw() % 1000;
        const u64 now = clock_micros();
        if (drop < f.drop_per_mille) {
            ++stats_.lost;
            return;
        }
        // With the held list full, a copy chosen for delay or reordering goes out at once, which
        // bounds the memory used.
        if (held_.size() < kMaxHeld) {
            if (f.delay_ms != 0 && delay < f.delay_per_mille) {
                ++stats_.delayed;
                // Reuses the reorder draw to pick 1 to delay_ms milliseconds: with delay_ms 50 and
                // a draw of 734, 734 % 50 + 1 gives 35 ms.
                held_.push_back(Held{now + u64(1 + reorder % f.delay_ms) * 1000, false, to,
                                     std::vector<u8>(datagram, datagram + size)});
                return;
            }
            if (reorder < f.reorder_per_mille) {
                ++stats_.reordered;
                // The due time is a fallback: if no later copy to this node is sent, the held one
                // still leaves after kReorderLimitMs.
                held_.push_back(Held{now + u64(kReorderLimitMs) * 1000, true, to,
                                     std::vector<u8>(datagram, datagram + size)});
                return;
            }
        }
        Send(datagram, size, to);
        // Must follow the Send above: releasing the held copies after the newer one is what swaps
        // their order.
        SendHeld(now, &to);
        return;
    }
    Send(datagram, size, to);
}

void IpxRelay::Handle(const u8* datagram, u32 size, u32 ip, u16 port) {
    IpxPacketView v;
    if (!ipx_decode_datagram(datagram, size, &v)) {
        ++stats_.refused;
        return;
    }
    const u64 now = clock_micros();
    int from = Find(ip, port);
    // Checked before the membership test below, since a newcomer is not in the list yet.
    if (v.dest_socket == kIpxRegistrationSocket && std::memcmp(v.dest_node, kZero, 6) == 0) {
        // Registration (sent again by a node that lost the answer: the same node again).
        if (from < 0) {
            if (nodes_.size() >= kMaxNodes) {
                // Room for the newcomer: forget the node heard from longest ago.
                size_t oldest = 0;
                for (size_t i = 1; i < nodes_.size(); ++i)
                    if (nodes_[i].last_heard < nodes_[oldest].last_heard) oldest = i;
                // Erasing shifts later indexes, which is harmless here: from is still -1 and is
                // set only after the push_back.
                nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(oldest));
            }
            nodes_.push_back(Node{ip, port, now});
            from = static_cast<int>(nodes_.size() - 1);
            ++stats_.registered;
        }
        nodes_[static_cast<size_t>(from)].last_heard = now;
        IpxHeader answer;
        u8 node[6];
        node_of(ip, port, node);
        const u8 network[4] = {0, 0, 0, 0};
        u8 relay_node[6];
        node_of(0, port_, relay_node);
        ipx_encode_header(&answer, 0, network, node, kIpxRegistrationSocket, network, relay_node,
                          kIpxRegistrationSocket);
        // The answer goes out without passing through Forward, so faults never lose or delay it
        // and it is not counted as forwarded.
        if (sending_ && fd_ >= 0) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(ip);
            a.sin_port = htons(port);
            sendto(fd_, &answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        return;
    }
    if (from < 0) {
        ++stats_.refused;
        return;
    }
    u8 own[6];
    node_of(ip, port, own);
    // The source node must equal the address derived from where the datagram came from, so a node
    // can't send under another node's address.
    if (std::memcmp(v.source_node, own, 6) != 0) {
        ++stats_.refused;
        return;
    }
    // Updated before the filter runs, so a node whose packets are filtered out still counts as
    // recently heard.
    nodes_[static_cast<size_t>(from)].last_heard = now;
    if (filter_ && filter_(datagram, size)) {
        ++stats_.dropped;
        return;
    }
    if (std::memcmp(v.dest_node, kBroadcast, 6) == 0) {
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (static_cast<int>(i) != from) Forward(datagram, size, nodes_[i]);
        return;
    }
    for (const Node& n : nodes_) {
        u8 node[6];
        node_of(n.ip, n.port, node);
        if (std::memcmp(node, v.dest_node, 6) == 0) {
            Forward(datagram, size, n);
            return;
        }
    }
    ++stats_.dropped;
}

int IpxRelay::Service() {
    if (fd_ < 0) return 0;
    if (!held_.empty()) SendHeld(clock_micros(), nullptr);
    int count = 0;
    u8 buffer[2048];
    // The bound lets the call return even when datagrams arrive as fast as they are read.
    for (int guard = 0; guard < 4096; ++guard) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        // MSG_TRUNC makes recvfrom report the datagram's full length, so one larger than the
        // buffer is recognised below instead of being handled cut short.
        const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0) break;
        // Refused datagrams count too: the result is the number read, not the number relayed.
        ++count;
        if (static_cast<size_t>(n) > sizeof buffer || len != sizeof a || a.sin_family != AF_INET) {
            ++stats_.refused;
            continue;
        }
        Handle(buffer, static_cast<u32>(n), ntohl(a.sin_addr.s_addr), ntohs(a.sin_port));
    }
    // Copies may have fallen due while the loop was reading.
    if (!held_.empty()) SendHeld(clock_micros(), nullptr);
    return count;
}

int IpxRelay::Wait(u32 ms) {
    if (fd_ < 0) return 0;
    // A held copy that falls due sooner ends the wait.
    u64 wait = ms;
    const u64 now = clock_micros();
    for (const Held& h : held_) {
        // Rounds up to whole milliseconds: a copy due in 1500 microseconds gives 2 ms. Rounding
        // down would wake the poll before the copy is due.
        const u64 until = h.due > now ? (h.due - now + 999) / 1000 : 0;
        if (until < wait) wait = until;
    }
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(wait));
    return Service();
}

} // namespace platform
