// IPX over UDP on the platform: the header, the settings, conventional memory, the relay's
// registration and forwarding, and the driver's sockets, listens and completions. Loopback
// addresses only.
#include "platform/ipx.h"
#include "platform/ipx_relay.h"
#include "tests/packed_value.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Stands in for the network number as well as for an empty node address.
const u8 kZero[6] = {};
// The broadcast address: the relay passes such a packet to all registered nodes except its sender.
const u8 kAll[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Builds a whole datagram, header first and data behind it, with both network numbers zero. Its
// length field is right, so tests that need a bad one overwrite bytes 2 and 3 afterwards.
std::vector<u8> packet(const u8 dest_node[6], u16 dest_socket, const u8 source_node[6], u16 source_socket,
                       const std::vector<u8>& data) {
    std::vector<u8> p(sizeof(IpxHeader) + data.size());
    IpxHeader h;
    ipx_encode_header(&h, static_cast<u32>(data.size()), kZero, dest_node, dest_socket, kZero, source_node,
                      source_socket);
    std::memcpy(p.data(), &h, sizeof h);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty()) std::memcpy(p.data() + sizeof h, data.data(), data.size());
    return p;
}

// Looks at raw byte positions before decoding, because an encoder and a decoder with the same
// wrong byte order would still agree with each other. The 32 bytes are a 30-byte header and 2 of
// data.
TEST(IpxHeader, EncodesBigEndianAndDecodesBack) {
    const u8 dn[6] = {1, 2, 3, 4, 5, 6};
    const u8 sn[6] = {7, 8, 9, 10, 11, 12};
    const std::vector<u8> p = packet(dn, 0x4567, sn, 0x0452, {0xAA, 0xBB});
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(p[0], 0xFF); // no checksum
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(p[3], 32); // length, high byte first
    EXPECT_EQ(p[16], 0x45);
    EXPECT_EQ(p[17], 0x67);
    EXPECT_EQ(p[28], 0x04);
    EXPECT_EQ(p[29], 0x52);
    IpxPacketView view;
    ASSERT_TRUE(ipx_decode_datagram(p.data(), static_cast<u32>(p.size()), &view));
    EXPECT_EQ(view.dest_socket, 0x4567);
    EXPECT_EQ(view.source_socket, 0x0452);
    EXPECT_EQ(0, std::memcmp(view.dest_node, dn, 6));
    EXPECT_EQ(0, std::memcmp(view.source_node, sn, 6));
    EXPECT_EQ(view.data_length, 2u);
    EXPECT_EQ(view.data[1], 0xBB);
}

// Each row breaks one rule alone. In the first and last rows the length field agrees with the
// size, so only the size limits can refuse them; the middle rows have a permitted size of 40 and a
// field one off in either direction.
TEST(IpxHeader, RefusesMalformedDatagrams) {
    std::vector<u8> good = packet(kAll, 1, kZero, 1, std::vector<u8>(10, 0));
    struct Case {
        const char* what;
        u32 size;
        int length_field;
    } cases[] = {
        {"shorter than a header", 29, 29},
        {"length field larger", 40, 41},
        {"length field smaller", 40, 39},
        {"longer than a packet", kIpxMaxPacket + 1, static_cast<int>(kIpxMaxPacket + 1)},
    };
    for (const Case& c : cases) {
        std::vector<u8> d(c.size, 0);
        // The row's size can be below or above the 40 bytes of the good packet, so the shorter of
        // the two bounds the copy and the remainder stays zero.
        std::memcpy(d.data(), good.data(), std::min<size_t>(good.size(), d.size()));
        d[2] = static_cast<u8>(c.length_field >> 8);
        d[3] = static_cast<u8>(c.length_field);
        IpxPacketView view;
        EXPECT_FALSE(ipx_decode_datagram(d.data(), c.size, &view)) << c.what;
    }
    IpxPacketView view;
    // 30 bytes would be enough for a header, so here it is the null pointer that must be refused.
    EXPECT_FALSE(ipx_decode_datagram(nullptr, 30, &view));
}

// An empty setting gives the defaults, "host" is taken in either case, and a port must be a number
// from 1 to 65535. For refused rows only the result is compared, so their address and port columns
// are not used.
TEST(IpxSettings, RelaySettingForms) {
    struct Case {
        const char* text;
        bool ok, host, disabled;
        const char* address;
        u16 port;
    } cases[] = {
        {"", true, false, false, "127.0.0.1", kIpxDefaultRelayPort},
        {"127.0.0.2:3000", true, false, false, "127.0.0.2", 3000},
        {"localhost", true, false, false, "localhost", kIpxDefaultRelayPort},
        {"host", true, true, false, "127.0.0.1", kIpxDefaultRelayPort},
        {"HOST:4000", true, true, false, "127.0.0.1", 4000},
        {"host:127.0.0.1:4001", true, true, false, "127.0.0.1", 4001},
        {"off", true, false, true, "127.0.0.1", kIpxDefaultRelayPort},
        {"127.0.0.1:0", false, false, false, "127.0.0.1", 0},
        {"127.0.0.1:99999", false, false, false, "127.0.0.1", 0},
        {"127.0.0.1:x", false, false, false, "127.0.0.1", 0},
        {":5", false, false, false, "", 0},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so that nothing set by one text can carry over into the next.
        IpxNodeConfig config;
        EXPECT_EQ(ipx_config_from_setting(c.text, &config), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(config.host_relay, c.host) << c.text;
        EXPECT_EQ(config.disabled, c.disabled) << c.text;
        EXPECT_EQ(config.relay_port, c.port) << c.text;
        // In the host forms relay_address is left out of the comparison.
        if (!c.host) {
            EXPECT_EQ(config.relay_address, c.address) << c.text;
        }
    }
}

TEST(IpxLowMemory, AllocatesClearedBlocksInsideTheFirstMegabyte) {
    u16 seg1 = 0, sel1 = 0, seg2 = 0, sel2 = 0;
    // Sizes are in paragraphs of 16 bytes, so 149 asks for 2384 bytes. The segment is for
    // addressing the block, the selector for freeing it.
    ASSERT_TRUE(low_alloc(149, &seg1, &sel1));
    u8* p = real_pointer(seg1, 0, 149 * 16);
    ASSERT_NE(p, nullptr);
    // Filled with a non-zero value so that the later check of reused room can tell a cleared block
    // from an untouched one.
    std::memset(p, 0x5A, 149 * 16);
    ASSERT_TRUE(low_alloc(10, &seg2, &sel2));
    // One segment step is 16 bytes, so a second block that does not overlap the first starts at
    // least 149 segments higher.
    EXPECT_GE(seg2, seg1 + 149);
    EXPECT_EQ(low_linear(p), seg1 * 16u);
    EXPECT_TRUE(low_free(sel1));
    // A selector can be freed once; the second attempt must report failure.
    EXPECT_FALSE(low_free(sel1));
    u16 seg3 = 0, sel3 = 0;
    ASSERT_TRUE(low_alloc(100, &seg3, &sel3));
    EXPECT_EQ(seg3, seg1); // the freed room is used again, cleared
    EXPECT_EQ(*real_pointer(seg3, 0, 1), 0);
    EXPECT_TRUE(low_free(sel2));
    EXPECT_TRUE(low_free(sel3));
    // The start is the last valid byte, but the second byte would lie outside.
    EXPECT_EQ(low_pointer(kLowMemorySize - 1, 2), nullptr);
    // The sum wraps in 32 bits: FFFFFFF0h + 20h is 10h, which looks like a small valid end. The
    // range has to be refused all the same.
    EXPECT_EQ(low_pointer(0xFFFFFFF0u, 0x20), nullptr);
    u16 seg = 0, sel = 0;
    // A000h paragraphs of 16 bytes are 655360 bytes, the whole 640 KB.
    EXPECT_FALSE(low_alloc(0xA000, &seg, &sel)); // more than conventional memory
}

// A raw UDP endpoint on loopback that speaks the tunnelling form by hand.
struct Endpoint {
    int fd = -1;
    // In host byte order, for comparison with the last two bytes of the node address.
    u16 port = 0;
    u8 node[6] = {};
    Endpoint() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        // The socket was bound to port 0, so the port the system chose has to be asked for.
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Endpoint() { close(fd); }
    void SendTo(u16 relay_port, const std::vector<u8>& d) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        a.sin_port = htons(relay_port);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within a short real wait; empty when none came.
    std::vector<u8> Receive(IpxRelay& relay, int ms = 200) const {
        // Services the relay on each turn before looking for a datagram, so one thread can drive
        // both ends. Checks that nothing arrives pass a shorter time, since they have to sit it
        // out in full.
        for (int i = 0; i < ms; ++i) {
            relay.Service();
            u8 buffer[2048];
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n >= 0) return std::vector<u8>(buffer, buffer + n);
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 1);
        }
        return {};
    }
    void Register(IpxRelay& relay) {
        SendTo(relay.port(), packet(kZero, kIpxRegistrationSocket, kZero, kIpxRegistrationSocket, {}));
        const std::vector<u8> answer = Receive(relay);
        IpxPacketView view;
        // A failed ASSERT leaves only this method, not the test that called it; node then stays as
        // it was.
        ASSERT_TRUE(ipx_decode_datagram(answer.data(), static_cast<u32>(answer.size()), &view));
        EXPECT_EQ(view.dest_socket, kIpxRegistrationSocket);
        std::memcpy(node, view.dest_node, 6);
    }
};

TEST(IpxRelay, RegistersNodesAndForwardsToOneOrAll) {
    IpxRelay relay;
    ASSERT_TRUE(relay.Open("127.0.0.1", 0));
    Endpoint a, b, c;
    a.Register(relay);
    b.Register(relay);
    c.Register(relay);
    EXPECT_EQ(relay.node_count(), 3u);
    // The node address is the IPv4 address and the port, big-endian.
    EXPECT_EQ(a.node[0], 127);
    EXPECT_EQ(a.node[3], 1);
    // For port 1234h the last two bytes are 12h and 34h.
    EXPECT_EQ((a.node[4] << 8) | a.node[5], a.port);
    // Registering again gives the same node.
    a.Register(relay);
    EXPECT_EQ(relay.node_count(), 3u);

    a.SendTo(relay.port(), packet(b.node, 0x4000, a.node, 0x4001, {1, 2, 3}));
    const std::vector<u8> at_b = b.Receive(relay);
    // 30 bytes of header and 3 of data, so the last data byte is at index 32.
    ASSERT_EQ(at_b.size(), 33u);
    EXPECT_EQ(at_b[32], 3);
    EXPECT_TRUE(c.Receive(relay, 20).empty());

    a.SendTo(relay.port(), packet(kAll, 0x0452, a.node, 0x4001, {9}));
    EXPECT_EQ(b.Receive(relay).size(), 31u);
    EXPECT_EQ(c.Receive(relay).size(), 31u);
    EXPECT_TRUE(a.Receive(relay, 20).empty()); // not back to the sender

    // Taken here so that the checks below count only what the following packets add.
    const IpxRelay::Stats before = relay.stats();
    Endpoint stranger;
    // This endpoint never registered, so its broadcast must not be passed on.
    stranger.SendTo(relay.port(), packet(kAll, 0x0452, stranger.node, 1, {1}));
    a.SendTo(relay.port(), packet(kAll, 0x0452, b.node, 1, {1})); // a source that is not a's node
    // The datagram is really 32 bytes long, so a length field of 99 makes it malformed although
    // both nodes are registered.
    std::vector<u8> bad = packet(b.node, 1, a.node, 1, {1, 2});
    bad[3] = 99; // length field does not match
    a.SendTo(relay.port(), bad);
    EXPECT_TRUE(b.Receive(relay, 30).empty());
    EXPECT_EQ(relay.stats().refused, before.refused + 3);

    // A filter that returns true drops the packet, and this is counted under dropped rather than
    // refused: the packet itself is well formed and comes from a registered node.
    relay.SetDropFilter([](const u8*, u32) { return true; });
    a.SendTo(relay.port(), packet(b.node, 1, a.node, 1, {1}));
    EXPECT_TRUE(b.Receive(relay, 30).empty());
    EXPECT_EQ(relay.stats().dropped, before.dropped + 1);
}

// A driver on the platform, reached as the IPX layer reaches it: the presence test gives
// the entry, a relay routine on a vector runs the requests.
struct Driver {
    // Not owned. The node must outlive this object, because the destructor makes it current once
    // more; the tests put the drivers in an inner scope that ends before ipx_node_destroy.
    IpxNode* node = nullptr;
    u16 entry = 0;
    // The segment goes into real-mode addresses; the selector is kept to free the block.
    u16 seg = 0, sel = 0;
    u8 vector = 0;
    Driver(IpxNode* n, u8 vec) : node(n), vector(vec) {
        // Must come first: the interrupt, the memory and the vector below belong to whichever node
        // is current.
        ipx_node_set_current(node);
        RealModeCall r{};
        r.eax = 0x7A00;
        real_simulate_interrupt(0x2F, &r);
        // The presence test answers FFh in the low byte of EAX when a driver is there.
        EXPECT_EQ(r.eax & 0xFF, 0xFFu);
        entry = r.es;
        EXPECT_TRUE(low_alloc(149, &seg, &sel));
        u8* routine = real_pointer(seg, 0, 16);
        routine[0] = 0xEB;
        routine[1] = 0x04;
        // The entry segment is stored low byte first: 1234h becomes 34h, 12h.
        routine[4] = static_cast<u8>(entry);
        routine[5] = static_cast<u8>(entry >> 8);
        // The completion counter routine at 078h, counting at 088h.
        const u8 esr[6] = {0x2E, 0xFE, 0x06, 0x88, 0x00, 0xCB};
        std::memcpy(real_pointer(seg, 0x78, 6), esr, 6);
        real_set_vector(vector, seg, 0);
    }
    // Another driver's node may be current by now, so this one is selected before its vector and
    // memory are given up. At the end no node is current, so none stays selected when the test
    // destroys it.
    ~Driver() {
        ipx_node_set_current(node);
        real_set_vector(vector, 0, 0);
        low_free(sel);
        ipx_node_set_current(nullptr);
    }
    // Runs one driver request through the vector: the function number goes in BX, a socket in DX,
    // and the address of a block in ES:SI. The registers come back as the driver left them, with
    // the result in the low byte of EAX.
    RealModeCall Call(u16 function, u32 dx = 0, u16 es = 0, u16 si = 0) {
        ipx_node_set_current(node); // each machine has its own vector table
        RealModeCall r{};
        r.ebx = function;
        r.edx = dx;
        r.es = es;
        r.esi = si;
        EXPECT_EQ(real_simulate_interrupt(vector, &r), 0);
        return r;
    }
    // Socket numbers cross the interface high byte first, so they are swapped on the way in and
    // out. Asking for 0 lets the driver choose a number, and a return of 0 means that the open
    // failed.
    u16 Open(u16 socket) {
        RealModeCall r = Call(kIpxOpenSocket, ipx_swap16(socket));
        return (r.eax & 0xFF) == 0 ? ipx_swap16(static_cast<u16>(r.edx)) : 0;
    }
    // A listen or send block at 100h + 700h * index of the block, header and data behind it.
    IpxEcb* Block(u32 index) {
        // The step from block to block is 280h, so block 1 starts at 380h and block 2 at 600h.
        return reinterpret_cast<IpxEcb*>(real_pointer(seg, 0x100 + index * 0x280, 0x280));
    }
    void Listen(u32 index, u16 socket) {
        IpxEcb* e = Block(index);
        // Clears the result of an earlier use, so that a later check cannot see an old completion
        // code.
        std::memset(e, 0, 0x280);
        e->esr_offset = 0x78;
        e->esr_segment = seg;
        e->socket = ipx_swap16(socket);
        e->fragment_count = 1;
        // The packet goes right behind the 42 bytes of the control block; for block 0 that is
        // 12Ah. 42 + 576 is 618, which fits in the 640 bytes of a block.
        e->fragment[0].offset = static_cast<u16>(0x100 + index * 0x280 + 42);
        e->fragment[0].segment = seg;
        e->fragment[0].size = 576;
        Call(kIpxListenForPacket, 0, seg, static_cast<u16>(0x100 + index * 0x280));
    }
    // Starts at 0 because low_alloc hands out cleared memory, and goes up by one with each
    // completion routine run.
    u8 counter() { return *real_pointer(seg, 0x88, 1); }
};

struct RelayHook {
    IpxRelay relay;
    RelayHook() {
        EXPECT_TRUE(relay.Open("127.0.0.1", 0));
        // ipx_node_create waits for the relay's answer in the same thread that owns the relay, so
        // the relay has to run from inside that wait. The relay travels as the context pointer,
        // because a lambda that captures cannot become a plain function pointer.
        ipx_set_idle_hook([](void* c) { static_cast<IpxRelay*>(c)->Wait(1); }, &relay);
    }
    // The hook holds a pointer to the relay, so it is taken out here, before the member is
    // destroyed.
    ~RelayHook() { ipx_set_idle_hook(nullptr, nullptr); }
    IpxNodeConfig Config() const {
        IpxNodeConfig c;
        // Known only after Open, which was given port 0 and so picked a free one.
        c.relay_port = relay.port();
        return c;
    }
};

TEST(IpxDriver, SocketsListensAndCompletions) {
    RelayHook hook;
    IpxNode* node = ipx_node_create(hook.Config());
    ASSERT_NE(node, nullptr);
    {
        // The inner scope ends the driver before the node is destroyed, as its destructor still
        // uses the node.
        Driver d(node, 0x66);
        const u16 dynamic = d.Open(0);
        EXPECT_GE(dynamic, 0x4000);
        EXPECT_EQ(d.Open(0x0452), 0x0452);
        RealModeCall again = d.Call(kIpxOpenSocket, ipx_swap16(0x0452));
        // Opening the same socket twice reports that it is open already.
        EXPECT_EQ(again.eax & 0xFF, kIpxSocketOpen);

        d.Listen(0, dynamic);
        EXPECT_EQ(d.Block(0)->in_use, kIpxInUseListening);
        u8 own[6];
        ipx_node_address(node, nullptr, own);
        const u8 peer[6] = {127, 0, 0, 1, 0x12, 0x34};
        // Nothing listens on 0452h: the packet is dropped.
        ipx_node_inject(node, packet(own, 0x0452, peer, 5, {1}).data(), 31);
        EXPECT_EQ(ipx_node_stats(node).dropped_no_listen, 1u);
        // A packet for the listening socket completes the block and runs its routine.
        const std::vector<u8> p = packet(own, dynamic, peer, 0x4444, {7, 8, 9});
        ipx_node_inject(node, p.data(), static_cast<u32>(p.size()));
        IpxEcb* e = d.Block(0);
        EXPECT_EQ(e->in_use, 0);
        EXPECT_EQ(e->completion_code, kIpxOk);
        // The driver leaves the sender's node address in the block.
        EXPECT_EQ(0, std::memcmp(e->immediate_address, peer, 6));
        const u8* data = real_pointer(d.seg, 0x100 + 42, 33);
        // The 30-byte header is delivered along with the data, so the first data byte is at 30.
        EXPECT_EQ(data[30], 7);
        EXPECT_EQ(d.counter(), 1);
        // Malformed datagrams and packets for another node are refused, and no block completes.
        d.Listen(1, dynamic);
        std::vector<u8> bad = p;
        // The datagram is 33 bytes long, so the field no longer matches.
        bad[3] = 40;
        ipx_node_inject(node, bad.data(), static_cast<u32>(bad.size()));
        const std::vector<u8> other = packet(peer, dynamic, peer, 1, {1});
        ipx_node_inject(node, other.data(), static_cast<u32>(other.size()));
        EXPECT_EQ(d.Block(1)->in_use, kIpxInUseListening);
        EXPECT_EQ(ipx_node_stats(node).refused, 2u);
        // Closing the socket cancels its listens.
        d.Call(kIpxCloseSocket, ipx_swap16(dynamic));
        EXPECT_EQ(d.Block(1)->in_use, 0);
        EXPECT_EQ(d.Block(1)->completion_code, kIpxCancelled);
        // A listen on a socket that is not open fails at once.
        d.Listen(2, dynamic);
        // The same code that marked a socket opened twice is used here for a listen on a closed
        // one.
        EXPECT_EQ(d.Block(2)->completion_code, kIpxSocketOpen);
    }
    ipx_node_destroy(node);
}

TEST(IpxDriver, SendsThroughTheRelayToOneNodeAndToAll) {
    RelayHook hook;
    IpxNode* a = ipx_node_create(hook.Config());
    IpxNode* b = ipx_node_create(hook.Config());
    IpxNode* c = ipx_node_create(hook.Config());
    ASSERT_TRUE(a && b && c);
    u8 node_b[6];
    ipx_node_address(b, nullptr, node_b);
    {
        Driver db(b, 0x64);
        Driver dc(c, 0x65);
        Driver da(a, 0x66);
        ASSERT_EQ(db.Open(0x5000), 0x5000);
        ASSERT_EQ(dc.Open(0x5000), 0x5000);
        ASSERT_EQ(da.Open(0x5001), 0x5001);
        db.Listen(0, 0x5000);
        dc.Listen(0, 0x5000);
        // Sends "ping" from node a as a single fragment of 34 bytes, header and data together.
        // Only the destination node and socket are written; the source fields stay zero, so the
        // check at the end can show that the driver fills them.
        auto send = [&](const u8 node[6]) {
            IpxEcb* e = da.Block(3);
            std::memset(e, 0, 0x280);
            e->esr_offset = 0x78;
            e->esr_segment = da.seg;
            e->socket = ipx_swap16(0x5001);
            e->fragment_count = 1;
            e->fragment[0].offset = static_cast<u16>(0x100 + 3 * 0x280 + 42);
            e->fragment[0].segment = da.seg;
            e->fragment[0].size = 34;
            IpxHeader* h = reinterpret_cast<IpxHeader*>(real_pointer(da.seg, e->fragment[0].offset, 34));
            std::memcpy(h->dest_node, node, 6);
            h->dest_socket = htons(0x5000);
            std::memcpy(reinterpret_cast<u8*>(h) + 30, "ping", 4);
            da.Call(kIpxSendPacket, 0, da.seg, static_cast<u16>(0x100 + 3 * 0x280));
            // The request returns with the block still in use; it completes while the nodes are
            // serviced in settle.
            EXPECT_EQ(e->in_use, kIpxInUseSending);
        };
        // Passes the packet along from a to the relay and on to the others, which can take several
        // turns. It does not stop at the first delivery, so a copy that reaches the wrong node has
        // time to show as well.
        auto settle = [&] {
            for (int i = 0; i < 100; ++i) {
                hook.relay.Wait(1);
                ipx_node_service(a);
                ipx_node_service(b);
                ipx_node_service(c);
            }
        };
        send(node_b);
        settle();
        EXPECT_EQ(da.Block(3)->in_use, 0); // the send completed
        EXPECT_EQ(da.counter(), 1);
        EXPECT_EQ(db.Block(0)->in_use, 0);
        EXPECT_EQ(std::memcmp(real_pointer(db.seg, 0x100 + 42 + 30, 4), "ping", 4), 0);
        // A packet for one node must not use up the listen of another.
        EXPECT_EQ(dc.Block(0)->in_use, kIpxInUseListening);

        // The first packet consumed b's listen, so it is posted again; c's is still waiting from
        // the start.
        db.Listen(0, 0x5000);
        send(kAll);
        settle();
        EXPECT_EQ(db.Block(0)->in_use, 0);
        EXPECT_EQ(dc.Block(0)->in_use, 0);
        const IpxHeader* got = reinterpret_cast<const IpxHeader*>(real_pointer(dc.seg, 0x100 + 42, 30));
        u8 node_a[6];
        ipx_node_address(a, nullptr, node_a);
        EXPECT_EQ(0, std::memcmp(got->source_node, node_a, 6)); // the driver filled the source
        EXPECT_EQ(ntohs(v(got->source_socket)), 0x5001);
    }
    ipx_node_destroy(a);
    ipx_node_destroy(b);
    ipx_node_destroy(c);
}

TEST(IpxDriver, PresenceTestFailsWithoutADriver) {
    IpxNodeConfig off;
    ASSERT_TRUE(ipx_config_from_setting("off", &off));
    EXPECT_EQ(ipx_node_create(off), nullptr);
    // A relay that never answers: registration gives up.
    IpxNodeConfig dead;
    dead.relay_port = 9; // discard: nothing answers on loopback
    // Kept short, since the test has to wait out the whole time.
    dead.register_timeout_ms = 50;
    EXPECT_EQ(ipx_node_create(dead), nullptr);
}

TEST(IpxDriver, HostsItsOwnRelay) {
    IpxNodeConfig config;
    // The text form refuses port 0, while the field itself takes it to mean any free port, so the
    // configuration below is filled in by hand.
    ASSERT_TRUE(ipx_config_from_setting("host:127.0.0.1:0", &config) == false); // port 0 is not a port
    // Starts afresh, so nothing the refused text may have set is left.
    config = IpxNodeConfig{};
    config.host_relay = true;
    config.host_bind_address = "127.0.0.1";
    config.relay_port = 0; // any free port
    IpxNode* n = ipx_node_create(config);
    ASSERT_NE(n, nullptr);
    u8 node[6];
    ipx_node_address(n, nullptr, node);
    EXPECT_EQ(node[0], 127);
    ipx_node_destroy(n);
}

} // namespace
