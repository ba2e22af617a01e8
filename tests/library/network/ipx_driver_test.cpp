// The IPX driver layer over the platform's driver: opening and closing, the relay block and
// its vector, the request batches, sends and listens between machines, reading packets and
// SAP advertising, queries and answers.
#include "library/network/ipx_driver.h"

#include "ipx_machines.h"
#include "tests/packed_value.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct Fixture : ::testing::Test {
    IpxMachines machines{3};
    void SetUp() override { ASSERT_TRUE(machines.ready()); }
    // Lets every driver and the relay do their work (one thread: each node in turn).
    void Settle() {
        for (int i = 0; i < 50; ++i) {
            machines.relay.Wait(1);
            for (platform::IpxNode* n : machines.nodes) platform::ipx_node_service(n);
        }
    }
    // Driver calls act on the current node, so a test has to select a machine before it calls a
    // driver that belongs to it.
    void Use(u32 machine) { platform::ipx_node_set_current(machines.nodes[machine]); }
    void TearDown() override { platform::ipx_node_set_current(nullptr); }
};

using IPXDriverTest = Fixture;

TEST_F(IPXDriverTest, OpenInstallsTheRelayAndCloseGivesEverythingBack) {
    Use(0);
    u16 seg = 0, sel = 0;
    // Takes and frees one small block to learn where the next allocation will land. Open should
    // place the relay block there, and after Close the same place must be free again.
    ASSERT_TRUE(platform::low_alloc(1, &seg, &sel));
    platform::low_free(sel);
    const u16 first = seg;
    IPXDriver d;
    ASSERT_EQ(d.Open(), 0);
    EXPECT_EQ(d.relay_block, first * 16u);
    EXPECT_STREQ(d.status, (std::string("INITSUCCESSFULL IPX ADDRESS = SEG ") +
                            [&] {
                                char t[8];
                                std::snprintf(t, sizeof t, "%x", d.relay()->entry_segment);
                                return std::string(t);
                            }() +
                            " OFF 0")
                               .c_str());
    IPXRelayBlock* r = d.relay();
    ASSERT_NE(r, nullptr);
    // Real-mode code reaches the block by segment, so its address has to be a multiple of 16. The
    // stack segment lies 15h paragraphs, or 336 bytes, behind the start of the block.
    EXPECT_EQ(d.relay_block % 16, 0u);
    EXPECT_EQ(d.stack_segment, d.relay_block / 16 + 0x15);
    EXPECT_EQ(d.stack_pointer, 0x800);
    // Open writes the driver's entry segment into bytes 4 and 5 of the copied routine, so the
    // comparison with the template starts at byte 6.
    EXPECT_EQ(0, std::memcmp(r->routine + 6, kIPXRelayRoutine + 6, kIPXRelayRoutineSize - 6));
    u16 entry_seg;
    std::memcpy(&entry_seg, r->routine + 4, 2);
    EXPECT_EQ(entry_seg, v(r->entry_segment));
    EXPECT_EQ(0, std::memcmp(r->send_done_routine, kIPXSendDoneRoutine, 8));
    EXPECT_EQ(d.vector, 0x60);
    u16 vs = 0, vo = 0;
    platform::real_get_vector(0x60, &vs, &vo);
    EXPECT_EQ(vs, d.relay_block / 16);
    u8 node[6];
    platform::ipx_node_address(machines.nodes[0], nullptr, node);
    EXPECT_EQ(0, std::memcmp(d.node, node, 6));
    d.Close();
    EXPECT_STREQ(d.status, "DEINIT SUCCESSFULL");
    platform::real_get_vector(0x60, &vs, &vo);
    EXPECT_EQ(vs, 0);
    // All four blocks are free again: the first room is where the relay block was.
    ASSERT_TRUE(platform::low_alloc(1, &seg, &sel));
    EXPECT_EQ(seg, first);
    platform::low_free(sel);
    // A second Close finds nothing open and says so in status.
    d.Close();
    EXPECT_STREQ(d.status, "DEINIT FAILED");
}

TEST_F(IPXDriverTest, OpenFailsCleanlyWithoutDriverOrFreeVector) {
    u16 seg = 0, sel = 0;
    ASSERT_TRUE(platform::low_alloc(1, &seg, &sel));
    platform::low_free(sel);
    {
        setenv("VORLAK_IPX_RELAY", "off", 1);
        platform::ipx_node_set_current(nullptr);
        IPXDriver d;
        EXPECT_EQ(d.Open(), 1);
        EXPECT_STREQ(d.status, "IPX DRIVER NOT INSTALLED");
        unsetenv("VORLAK_IPX_RELAY");
    }
    Use(0);
    // Vectors 60h-65h taken by other programs; one that points at an IRET counts as free.
    u16 taken_seg = 0, taken_sel = 0;
    ASSERT_TRUE(platform::low_alloc(1, &taken_seg, &taken_sel));
    *platform::real_pointer(taken_seg, 0, 1) = 0x90;
    *platform::real_pointer(taken_seg, 1, 1) = 0xCF;
    // Offset 0 holds 90h, which is no IRET, so all six vectors count as taken. Vector 63h later
    // moves to offset 1, where CFh stands, and is then the one chosen.
    for (u8 vec = 0x60; vec <= 0x65; ++vec) platform::real_set_vector(vec, taken_seg, 0);
    {
        IPXDriver d;
        EXPECT_EQ(d.Open(), 1);
        EXPECT_STREQ(d.status, "COULD NOT FIND FREE VECTOR FROM 0x60 to 0x66");
    }
    platform::real_set_vector(0x63, taken_seg, 1); // an IRET
    {
        IPXDriver d;
        EXPECT_EQ(d.Open(), 0);
        EXPECT_EQ(d.vector, 0x63);
        d.Close();
        u16 s = 0, o = 0;
        platform::real_get_vector(0x63, &s, &o);
        EXPECT_EQ(s, taken_seg); // the previous vector is back
        EXPECT_EQ(o, 1);
    }
    for (u8 vec = 0x60; vec <= 0x65; ++vec) platform::real_set_vector(vec, 0, 0);
    platform::low_free(taken_sel);
    // Nothing stays allocated after the failures.
    u16 again = 0;
    ASSERT_TRUE(platform::low_alloc(1, &again, &sel));
    EXPECT_EQ(again, seg);
    platform::low_free(sel);
}

TEST_F(IPXDriverTest, ThirtyTwoListensAreBatchedAndAllPosted) {
    Use(0);
    IPXDriver d;
    ASSERT_EQ(d.Open(), 0);
    IPXAddress own{};
    // Asking for socket 0 lets the driver choose a free one and return it in own.
    ASSERT_EQ(d.OpenSocket(&own, 0), 0);
    EXPECT_NE(own.socket, 0);
    u32 selector = 0;
    const u32 area = d.AllocPacketArea(32, &selector);
    ASSERT_NE(area, 0u);
    // A batch holds up to 29 requests plus a closing one. The 30th listen finds it full, so the
    // queue is run first and the new request starts the next batch, which leaves queued at 1.
    for (u32 i = 0; i < 29; ++i) d.QueueListen(IPXDriver::Block(area, i), own.socket);
    EXPECT_EQ(d.queued, 29);
    EXPECT_EQ(IPXDriver::Block(area, 0)->ecb.in_use, 1);   // queued, not yet with the driver
    d.QueueListen(IPXDriver::Block(area, 29), own.socket); // the 30th runs the queue first
    EXPECT_EQ(d.queued, 1);
    EXPECT_EQ(IPXDriver::Block(area, 0)->ecb.in_use, platform::kIpxInUseListening);
    d.QueueListen(IPXDriver::Block(area, 30), own.socket);
    d.QueueListen(IPXDriver::Block(area, 31), own.socket);
    d.RunQueue();
    EXPECT_EQ(d.queued, 0);
    for (u32 i = 0; i < 32; ++i)
        EXPECT_EQ(IPXDriver::Block(area, i)->ecb.in_use, platform::kIpxInUseListening);
    // The second batch had three listens in entries 0 to 2, so the closing request stands in entry
    // 3.
    EXPECT_EQ(d.relay()->table[3].function, platform::kIpxRelinquishControl); // the batch's end
    // The socket is closed before its packet area is freed: closing cancels the pending listens,
    // which would otherwise still point into released memory.
    d.CloseSocket(own.socket);
    d.FreePacketArea(selector);
    d.Close();
}

TEST_F(IPXDriverTest, SendListenReadAndDropWithoutListen) {
    IPXDriver a, b;
    Use(0);
    ASSERT_EQ(a.Open(), 0);
    Use(1);
    ASSERT_EQ(b.Open(), 0);
    IPXAddress sa{}, sb{};
    Use(0);
    ASSERT_EQ(a.OpenSocket(&sa, 0), 0);
    Use(1);
    ASSERT_EQ(b.OpenSocket(&sb, 0), 0);
    u32 sel = 0;
    const u32 area = b.AllocPacketArea(2, &sel);
    IPXPacketBlock* block = IPXDriver::Block(area, 0);

    // Nobody listens yet: the packet is dropped by the driver.
    const char hello[] = "hello";
    Use(0);
    EXPECT_EQ(a.QueueSend(sa.socket, &sb, hello, sizeof hello), 0);
    a.RunQueue();
    Settle();
    // IPX gives no delivery guarantee: a packet for an open socket without a waiting listen is
    // lost, and the sender is not told.
    EXPECT_EQ(platform::ipx_node_stats(machines.nodes[1]).dropped_no_listen, 1u);

    Use(1);
    b.QueueListen(block, sb.socket);
    b.RunQueue();
    // While the driver still owns the block the result is 0, the same as for an empty packet;
    // BlockDone tells the two apart.
    EXPECT_EQ(b.ReadPacket(block, nullptr), 0u); // still listening
    Use(0);
    EXPECT_EQ(a.QueueSend(sa.socket, &sb, hello, sizeof hello), 0);
    // One byte over the limit is refused with -1 and not queued, so it does not add to the batch.
    EXPECT_EQ(a.QueueSend(sa.socket, &sb, hello, kIPXDataMax + 1), -1);
    a.RunQueue();
    Settle();
    IPXAddress from{};
    ASSERT_EQ(b.ReadPacket(block, &from), sizeof hello);
    EXPECT_STREQ(reinterpret_cast<const char*>(block->data), "hello");
    EXPECT_EQ(from.socket, sa.socket);
    EXPECT_EQ(0, std::memcmp(from.node, a.node, 6));
    EXPECT_EQ(b.relay()->receives_done, 1); // the completion routine counted it
    // The dropped packet counts as sent too, which gives 2 here against a single completed
    // receive.
    EXPECT_EQ(a.relay()->sends_done, 2);

    // A completion with an error, or a packet without data, reads as empty.
    block->ecb.completion_code = platform::kIpxMalformed;
    EXPECT_EQ(b.ReadPacket(block, &from), 0u);
    block->ecb.completion_code = 0;
    // The length field counts the 30-byte IPX header and is kept in network byte order. 30
    // therefore means no data, and 2000 is more than a block can hold; both read as 0.
    block->header.length = ipx_net16(30);
    EXPECT_EQ(b.ReadPacket(block, &from), 0u);
    block->header.length = ipx_net16(2000);
    EXPECT_EQ(b.ReadPacket(block, &from), 0u);
    // The block is done even when its packet is unusable, so a caller can tell that it may be
    // queued for listening again.
    EXPECT_TRUE(IPXDriver::BlockDone(block));

    Use(1);
    b.CloseSocket(sb.socket);
    b.FreePacketArea(sel);
    b.Close();
    Use(0);
    a.CloseSocket(sa.socket);
    a.Close();
}

TEST_F(IPXDriverTest, SapAdvertiseQueryAnswer) {
    const u16 type = ipx_net16(0x08BE);
    IPXDriver host, second, searcher;
    IPXAddress hs{}, ss{}, qs{};
    Use(0);
    ASSERT_EQ(host.Open(), 0);
    ASSERT_EQ(host.OpenSocket(&hs, 0), 0);
    ASSERT_EQ(host.Advertise(type, "QZ.XV.1.2.3.4.", hs.socket), 0);
    EXPECT_EQ(host.sap_socket, kSapSocket);
    // A second advertiser on the same machine finds 0452h taken and uses 4141h.
    ASSERT_EQ(second.Open(), 0);
    ASSERT_EQ(second.OpenSocket(&ss, 0), 0);
    ASSERT_EQ(second.Advertise(type, "QZ.XV.5.6.7.8.", ss.socket), 0);
    EXPECT_EQ(second.sap_socket, kSapAlternateSocket);

    Use(2);
    ASSERT_EQ(searcher.Open(), 0);
    ASSERT_EQ(searcher.OpenSocket(&qs, 0), 0);
    u32 sel = 0;
    const u32 area = searcher.AllocPacketArea(4, &sel);
    // Four listens leave room for both answers and would also catch surplus ones, which the count
    // below would then reveal.
    for (u32 i = 0; i < 4; ++i) searcher.QueueListen(IPXDriver::Block(area, i), qs.socket);
    searcher.RunQueue();
    Settle(); // the advertisements went to the advertising sockets, not the game socket
    searcher.QueryServices(kSapGeneralQuery, type, qs.socket); // to 0452h and to 4141h
    Settle();
    Use(0);
    // Answers are sent from this call, so the queries must have settled first; a second Settle
    // then carries the answers back to the searcher.
    host.ServiceAdvertising(type, "QZ.XV.1.2.3.4.", hs.socket);
    second.ServiceAdvertising(type, "QZ.XV.5.6.7.8.", ss.socket);
    Settle();
    Use(2);
    u32 answers = 0;
    bool saw_host = false, saw_second = false;
    for (u32 i = 0; i < 4; ++i) {
        IPXAddress from{};
        const u32 n = searcher.ReadPacket(IPXDriver::Block(area, i), &from);
        // A listen that received nothing reads as 0 and is passed over.
        if (n == 0) continue;
        ++answers;
        ASSERT_EQ(n, sizeof(SapResponse));
        SapResponse r;
        std::memcpy(&r, IPXDriver::Block(area, i)->data, sizeof r);
        EXPECT_EQ(v(r.response_type), kSapGeneralResponse);
        EXPECT_EQ(v(r.server_type), type);
        EXPECT_EQ(v(r.hops), ipx_net16(1));
        EXPECT_EQ(0, std::memcmp(r.node, host.node, 6));
        // Both advertisers run on machine 0 and so share a node address. Name and game socket
        // together tell their answers apart.
        if (std::strcmp(r.name, "QZ.XV.1.2.3.4.") == 0 && r.socket == hs.socket) saw_host = true;
        if (std::strcmp(r.name, "QZ.XV.5.6.7.8.") == 0 && r.socket == ss.socket) saw_second = true;
    }
    EXPECT_EQ(answers, 2u);
    EXPECT_TRUE(saw_host);
    EXPECT_TRUE(saw_second);

    // A query from the advertiser's own node gets no answer.
    Use(0);
    const u32 sent_before = platform::ipx_node_stats(machines.nodes[0]).sent;
    const SapQuery q{kSapGeneralQuery, type};
    IPXAddress self{};
    // The query goes to the host's own node and advertising socket, so it does arrive there; what
    // is tested is that the host recognises itself as the sender.
    self.socket = kSapSocket;
    std::memcpy(self.node, host.node, 6);
    host.QueueSend(hs.socket, &self, &q, sizeof q);
    host.RunQueue();
    Settle();
    host.ServiceAdvertising(type, "QZ.XV.1.2.3.4.", hs.socket);
    Settle();
    // An answer would have raised the count by a second packet.
    EXPECT_EQ(platform::ipx_node_stats(machines.nodes[0]).sent, sent_before + 1); // the query only

    Use(2);
    searcher.CloseSocket(qs.socket);
    searcher.FreePacketArea(sel);
    searcher.Close();
    Use(0);
    second.CloseSocket(ss.socket);
    second.Close();
    host.CloseSocket(hs.socket);
    host.Close();
}

} // namespace
