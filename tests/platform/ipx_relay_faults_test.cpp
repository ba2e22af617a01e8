// The relay's lossy-network faults: lost, held-back and reordered copies, chosen from the
// seed alone, with registrations never touched.
#include "platform/ipx.h"
#include "platform/ipx_relay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::IpxHeader;
using platform::IpxRelay;
using platform::kIpxRegistrationSocket;

// Goes into both node fields of a registration, since a node has no address until the relay's
// answer gives it one.
const u8 kNoNode[6] = {};

// Puts the packet's number in two data bytes behind the header, high byte first, so 300 (012Ch)
// travels as 01h 2Ch and through_faults can put it together again. The length given to
// ipx_encode_header is that of the data alone, 2, not of the whole datagram.
std::vector<u8> relay_fault_packet(const u8 dest_node[6], u16 dest_socket, const u8 source_node[6],
                                   u16 number) {
    const u8 network[4] = {};
    std::vector<u8> d(sizeof(IpxHeader) + 2);
    platform::ipx_encode_header(reinterpret_cast<IpxHeader*>(d.data()), 2, network, dest_node, dest_socket,
                                network, source_node, 0x4001);
    d[sizeof(IpxHeader)] = static_cast<u8>(number >> 8);
    d[sizeof(IpxHeader) + 1] = static_cast<u8>(number);
    return d;
}

// A UDP node on loopback that registers with the relay and swaps numbered packets.
struct FaultNode {
    // Owned by the struct and closed in the destructor.
    int fd = -1;
    // All zero until Register copies in the address the relay assigned; packets to or from this
    // node need it first.
    u8 node[6] = {};
    FaultNode() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        // The port is left at 0, so the system picks a free one and several nodes can live side by
        // side.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~FaultNode() { close(fd); }
    // A copy would hold the same descriptor and close it a second time.
    FaultNode(const FaultNode&) = delete;
    FaultNode& operator=(const FaultNode&) = delete;
    void SendTo(u16 relay_port, const std::vector<u8>& d) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        a.sin_port = htons(relay_port);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram, servicing the relay meanwhile; empty after `quiet` polls of 1 ms
    // with nothing (0: only what is there now).
    std::vector<u8> Receive(IpxRelay& relay, int quiet = 200) const {
        // Runs quiet + 1 turns but waits only between them: with 0 there is one service and one
        // read and no wait, with 200 there are 201 reads and 200 waits of up to 1 ms.
        for (int i = 0; i <= quiet; ++i) {
            relay.Service();
            u8 buffer[2048];
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n >= 0) return std::vector<u8>(buffer, buffer + n);
            if (i == quiet) break;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 1);
        }
        return {};
    }
    // Sends a bare header to the registration socket and takes the node's address from the
    // destination field of the answer. When no answer comes, the empty vector fails to decode and
    // the result is false.
    bool Register(IpxRelay& relay) {
        const u8 network[4] = {};
        IpxHeader h;
        platform::ipx_encode_header(&h, 0, network, kNoNode, kIpxRegistrationSocket, network, kNoNode,
                                    kIpxRegistrationSocket);
        const u8* p = reinterpret_cast<const u8*>(&h);
        SendTo(relay.port(), std::vector<u8>(p, p + sizeof h));
        const std::vector<u8> answer = Receive(relay);
        platform::IpxPacketView view;
        if (!platform::ipx_decode_datagram(answer.data(), static_cast<u32>(answer.size()), &view))
            return false;
        std::memcpy(node, view.dest_node, 6);
        return true;
    }
};

// Sends packets numbered 0 to count-1 from one node to another through a relay with the
// faults; the numbers that came, in the order they came.
std::vector<int> through_faults(const IpxRelay::Faults& faults, int count, IpxRelay::Stats* stats) {
    IpxRelay relay;
    EXPECT_TRUE(relay.Open("127.0.0.1", 0));
    // The faults are in force before the nodes register, so even the case that loses everything
    // needs both registrations to get through.
    relay.SetFaults(faults);
    FaultNode a, b;
    EXPECT_TRUE(a.Register(relay));
    EXPECT_TRUE(b.Register(relay));
    std::vector<int> got;
    // The size is checked a second time because EXPECT_EQ only records a failure and goes on, and
    // the two number bytes may be read only if they are there.
    const auto take = [&](const std::vector<u8>& d) {
        EXPECT_EQ(d.size(), sizeof(IpxHeader) + 2);
        if (d.size() == sizeof(IpxHeader) + 2)
            got.push_back((d[sizeof(IpxHeader)] << 8) | d[sizeof(IpxHeader) + 1]);
    };
    for (int i = 0; i < count; ++i) {
        a.SendTo(relay.port(), relay_fault_packet(b.node, 0x4000, a.node, static_cast<u16>(i)));
        // One at a time, so that the relay sees the copies in the order they were sent; b
        // takes what came meanwhile, so that its queue never fills.
        while (relay.stats().forwarded < static_cast<u32>(i + 1)) {
            pollfd p{relay.fd(), POLLIN, 0};
            poll(&p, 1, 5);
            relay.Service();
        }
        for (std::vector<u8> d = b.Receive(relay, 0); !d.empty(); d = b.Receive(relay, 0)) take(d);
    }
    // Here each wait is up to 200 quiet polls with the relay serviced throughout, so copies still
    // held back can come out before the counters are read.
    for (std::vector<u8> d = b.Receive(relay); !d.empty(); d = b.Receive(relay)) take(d);
    *stats = relay.stats();
    return got;
}

// Sorts its own copy and compares each place with its index, so a missing or doubled number shows:
// 0, 0, 2 fails at index 1. The size is tested first in the condition, which keeps the index
// inside the vector.
bool is_permutation_of_all(std::vector<int> got, int count) {
    std::sort(got.begin(), got.end());
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(got.size()) != count || got[static_cast<size_t>(i)] != i) return false;
    return true;
}

TEST(IpxRelayFaults, LoseHoldAndReorderCopiesAsTheSettingsSay) {
    constexpr int kCount = 300;
    struct Case {
        const char* name;
        IpxRelay::Faults faults;
        bool all_come; // nothing lost
        bool in_order;
    };
    // The first number is the seed, then come the drop share, the delay share with its amount, and
    // the reorder share, the shares in thousandths. Loss alone leaves the rest in order, and "all
    // lost" counts as in order because an empty list is sorted.
    const Case cases[] = {
        {"none", {7, 0, 0, 0, 0}, true, true},          {"lost", {7, 200, 0, 0, 0}, false, true},
        {"held back", {7, 0, 300, 20, 0}, true, false}, {"reordered", {7, 0, 0, 0, 300}, true, false},
        {"all lost", {7, 1000, 0, 0, 0}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IpxRelay::Stats s{};
        const std::vector<int> got = through_faults(c.faults, kCount, &s);
        EXPECT_EQ(s.forwarded, static_cast<u32>(kCount));
        // Each forwarded packet must end up either received or counted as lost; a held-back or
        // reordered copy still has to arrive.
        EXPECT_EQ(got.size() + s.lost, static_cast<size_t>(kCount));
        EXPECT_EQ(c.all_come, is_permutation_of_all(got, kCount));
        EXPECT_EQ(c.in_order, std::is_sorted(got.begin(), got.end()));
        // About the share asked for (20%, 30%): the generator is not far off over 300 copies.
        if (c.faults.drop_per_mille == 200) {
            // 200 in 1000 of 300 copies is 60, and 31 to 89 pass. The seed is fixed, so a rerun
            // draws the same numbers.
            EXPECT_TRUE(s.lost > 30 && s.lost < 90) << s.lost;
        }
        if (c.faults.drop_per_mille == 1000) {
            EXPECT_EQ(s.lost, static_cast<u32>(kCount));
        }
        if (c.faults.delay_per_mille != 0) {
            // 300 in 1000 of 300 copies is 90, so 51 to 149 pass; the reordered share below has
            // the same bounds.
            EXPECT_TRUE(s.delayed > 50 && s.delayed < 150) << s.delayed;
        }
        if (c.faults.reorder_per_mille != 0) {
            EXPECT_TRUE(s.reordered > 50 && s.reordered < 150) << s.reordered;
        }
        if (c.faults.drop_per_mille == 0) {
            EXPECT_EQ(s.lost, 0u);
        }
    }
}

// Each run opens a new relay and new nodes on ports the system picks, so equal lists mean that the
// choice of lost packets follows the seed and not the addresses. The lists hold the numbers that
// arrived, so two runs that lost different packets differ even if they lost equally many.
TEST(IpxRelayFaults, TheSameSeedLosesTheSameCopies) {
    IpxRelay::Stats s{};
    const IpxRelay::Faults seven{7, 100, 0, 0, 0}, eight{8, 100, 0, 0, 0};
    const std::vector<int> first = through_faults(seven, 200, &s);
    const std::vector<int> again = through_faults(seven, 200, &s);
    const std::vector<int> other = through_faults(eight, 200, &s);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(IpxRelayFaults, SettingsAreClamped) {
    IpxRelay relay;
    // Far beyond every limit: everything lost, and a registration still answered.
    relay.SetFaults({0, 5000, 5000, 99999, 5000});
    ASSERT_TRUE(relay.Open("127.0.0.1", 0));
    // Set once more after Open, so that the outcome does not hang on whether Open keeps earlier
    // settings.
    relay.SetFaults({0, 5000, 5000, 99999, 5000});
    FaultNode a, b;
    ASSERT_TRUE(a.Register(relay));
    ASSERT_TRUE(b.Register(relay));
    for (int i = 0; i < 20; ++i)
        a.SendTo(relay.port(), relay_fault_packet(b.node, 0x4000, a.node, static_cast<u16>(i)));
    EXPECT_TRUE(b.Receive(relay, 50).empty());
    EXPECT_EQ(relay.stats().lost, 20u);
    // Delay was asked for at full strength too, but a lost copy must not also be counted as held
    // back.
    EXPECT_EQ(relay.stats().delayed, 0u);
}

} // namespace
