/*
 * Checks how messages are encoded, decoded, received, sent and broadcast, with no network
 * involved. A fake provider replaces the transport: tests push raw bytes into its queue, call
 * Receive, and compare the text that the callback table logs, while outgoing messages are kept for
 * inspection. The callbacks are plain function pointers, so they reach the running test's log
 * through one global pointer, which must be set before a callback runs. The decoder is also called
 * directly with a table of byte strings and expected answers.
 */
#include "library/network/service_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A provider over an in-memory queue that records what it is asked to send.
class FakeSP : public ServiceProvider {
  public:
    // Holds a copy of the bytes, because tests pass stack buffers to Send and look at the result
    // later.
    struct Sent {
        u32 receiver;
        std::vector<u8> bytes;
        u32 guaranteed;
    };
    std::deque<std::pair<u32, std::vector<u8>>> queue;
    std::vector<Sent> sent;

    int Join(NetSessionEntry*, const char*, void*) override { return 0; }
    int Start(const char*, const char* player, u32, void*) override {
        // Makes the local player id 1 and enters it in the table as host; the last argument of
        // AddPlayer is the host flag. Tests rely on both when they send to 1 or hand the host
        // over.
        m_localPlayerId = 1;
        AddPlayer(1, player, 1, 1);
        m_connectToSession = 1;
        return 0;
    }
    int Stop() override { return 0; }
    int Enumerate(NetSessionCallback, u32) override { return 0; }
    int Enumerate(NetSessionEntry*, NetPlayerCallback, u32) override { return 0; }
    int Init(NetAppId, u32, const MsgCallbackTable* table, u32 user) override {
        ServiceProvider::Init(table, user);
        initialised_ = 1;
        return 0;
    }
    // Shared by reading and peeking. Returns 1 with sender and size filled in, or 0 in two cases
    // that the size tells apart: 0 means the queue is empty, a larger number than the caller
    // offered means the front message does not fit.
    int Take(u32* sender, u8* buffer, u32* size, bool remove) {
        if (queue.empty()) {
            *size = 0;
            return 0;
        }
        const auto& m = queue.front();
        // A message that does not fit stays at the front and nothing is copied. With a 1000-byte
        // buffer and a 2000-byte message the caller gets 0 and a size of 2000, and has to call
        // DropMessage to get past it.
        if (m.second.size() > *size) {
            *size = static_cast<u32>(m.second.size());
            return 0;
        }
        // The data pointer of an empty vector may be null, and memcpy must not be given null even
        // for zero bytes.
        if (!m.second.empty()) std::memcpy(buffer, m.second.data(), m.second.size());
        *size = static_cast<u32>(m.second.size());
        *sender = m.first;
        // Comes last because m refers to the front element and dangles once that is popped.
        if (remove) queue.pop_front();
        return 1;
    }
    int ReadMessage(u32* s, u8* b, u32* n) override { return Take(s, b, n, true); }
    int PeekMessage(u32* s, u8* b, u32* n) override { return Take(s, b, n, false); }
    int SendMessage(u32 receiver, const u8* message, u32 guaranteed) override {
        u32 length = 0;
        // The caller passes no length, so it is taken from the message's own header, which
        // therefore has to be valid. Outputs that are not wanted may be null.
        DecodeMessageStub(message, &length, nullptr, nullptr);
        // The header counts payload bytes only; the 4 added here are the header itself.
        sent.push_back({receiver, std::vector<u8>(message, message + length + 4), guaranteed});
        return 0;
    }
    // Removes the front message without needing a buffer for it, which is the way past one that
    // Take refuses as too large.
    int DropMessage() override {
        if (queue.empty()) return -1;
        queue.pop_front();
        return 0;
    }
    void Push(u32 sender, std::vector<u8> bytes) { queue.emplace_back(sender, std::move(bytes)); }
};

// Builds a 4-byte header followed by the payload. The encoder is given the payload length, not the
// total: two payload bytes make a 6-byte message with length 2.
std::vector<u8> message(u8 type, u8 sequence, std::vector<u8> payload) {
    std::vector<u8> m(4 + payload.size());
    ServiceProvider::EncodeMessageStub(m.data(), static_cast<u32>(payload.size()), type, sequence);
    if (!payload.empty()) std::memcpy(m.data() + 4, payload.data(), payload.size());
    return m;
}
std::vector<u8> add_player(u32 id, const char* name) {
    std::vector<u8> m(ServiceProvider::AddPlayerMessageSize(name));
    ServiceProvider::EncodeAddPlayerMessage(m.data(), id, name);
    return m;
}
// The payload is just the id, four bytes in the machine's own byte order, so the whole message is
// 8 bytes long.
std::vector<u8> id_message(u8 type, u32 id, u8 sequence = 0) {
    std::vector<u8> p(4);
    std::memcpy(p.data(), &id, 4);
    return message(type, sequence, p);
}

// What the callbacks saw.
struct Seen {
    std::vector<std::string> log;
    // Handed out whatever size the callback is told, so a test's block must fit in 64 bytes,
    // header included.
    u8 destination[64] = {};
    bool give_destination = true;
};
// Points at the running test's record and is null between tests.
Seen* seen = nullptr;

// Filled by position, so the entries must stay in the order of the table's fields. The null
// entries are callbacks that these tests leave out.
const MsgCallbackTable recording = {
    [](u32 id, const char* name, u32) { seen->log.push_back("add " + std::to_string(id) + " " + name); },
    [](u32 id, u32) { seen->log.push_back("delete " + std::to_string(id)); },
    [](u32 id, u32) { seen->log.push_back("host " + std::to_string(id)); },
    nullptr,
    [](u32 sender, u32 size, u32 sequence, u32) -> u8* {
        seen->log.push_back("data " + std::to_string(sender) + " " + std::to_string(size) + " " +
                            std::to_string(sequence));
        // Null tells the provider that there is nowhere to put the block.
        return seen->give_destination ? seen->destination : nullptr;
    },
    [](u32 id, u32 sequence, u32) {
        seen->log.push_back("request " + std::to_string(id) + " " + std::to_string(sequence));
    },
    [](u32 id, u32 sequence, u32) {
        seen->log.push_back("composite " + std::to_string(id) + " " + std::to_string(sequence));
    },
    [](u32 sender, u32 size, u32) -> u8* {
        seen->log.push_back("bulk " + std::to_string(sender) + " " + std::to_string(size));
        return seen->destination;
    },
    [](u32 sender, const u8* payload, u32 length, u32) {
        // Reads the first payload byte unchecked, so the payload must not be empty; the decode
        // cases below expect an empty system user message to be refused.
        seen->log.push_back("system " + std::to_string(sender) + " " + std::to_string(payload[0]) + " " +
                            std::to_string(length));
    },
    nullptr,
};

struct Provider : ::testing::Test {
    FakeSP sp;
    Seen s;
    void SetUp() override {
        // Set before Init and Start so that no callback can run while the pointer is null.
        seen = &s;
        sp.Init(NetAppId{}, 0, &recording, 0);
        sp.Start("S", "me", 4, nullptr); // local id 1, host
    }
    // The record is a member of the fixture and dies with it, so the pointer must not outlive the
    // test.
    void TearDown() override { seen = nullptr; }
};

TEST_F(Provider, PlayerTableKeepsFirstEntryAndCutsNames) {
    EXPECT_EQ(sp.AddPlayer(5, "five", 0, 0), 0);
    // A second add under a known id still answers 0 but changes nothing, as the name and host flag
    // checked next show.
    EXPECT_EQ(sp.AddPlayer(5, "other", 1, 1), 0);
    ASSERT_NE(sp.FindPlayer(5), nullptr);
    EXPECT_STREQ(sp.FindPlayer(5)->name, "five");
    EXPECT_EQ(sp.FindPlayer(5)->is_host, 0u);
    const std::string forty(40, 'x');
    sp.AddPlayer(6, forty.c_str(), 0, 0);
    // 31 characters are kept, which leaves room for the terminator in a 32-byte name.
    EXPECT_EQ(std::string(sp.FindPlayer(6)->name), forty.substr(0, 31));
    // The assertion also ends the loop if an add fails; otherwise the count would stop growing and
    // the loop would never finish.
    for (u32 id = 10; sp.player_count() < kNetMaxPlayers; ++id) ASSERT_EQ(sp.AddPlayer(id, "p", 0, 0), 0);
    EXPECT_EQ(sp.AddPlayer(99, "p", 0, 0), -1);
    sp.RemovePlayer(5);
    EXPECT_EQ(sp.FindPlayer(5), nullptr);
    // The table began as 1, 5, 6 and so on; with 5 gone, index 1 holds 6. An index is therefore
    // not a lasting name for a player.
    EXPECT_EQ(sp.player(1).id, 6u); // later entries move down
}

TEST_F(Provider, HostPassesToLowestRemainingId) {
    // 9 is added before 4, so choosing by table order would give 9 and choosing by id gives 4.
    sp.AddPlayer(9, "nine", 0, 0);
    sp.AddPlayer(4, "four", 0, 0);
    sp.HandOverHost(9); // not the host: nothing
    EXPECT_TRUE(s.log.empty());
    // Player 1 is still in the table and has the lowest id, but the one giving up the host is not
    // a candidate. It loses its flag and stays listed.
    sp.HandOverHost(1);
    ASSERT_EQ(s.log, std::vector<std::string>{"host 4"});
    EXPECT_EQ(sp.FindPlayer(4)->is_host, 1u);
    EXPECT_EQ(sp.FindPlayer(1)->is_host, 0u);
}

TEST_F(Provider, MaskSixLeavesUserDataQueued) {
    sp.Push(2, message(kMsgUserData, 3, {1, 2, 3}));
    sp.Push(2, add_player(2, "two"));
    // The front message is of a type the mask leaves out, so receiving stops there. The add behind
    // it would match but is not reached, which keeps the messages in order.
    EXPECT_EQ(sp.Receive(kRecvAddPlayer | kRecvDeletePlayer), 0);
    EXPECT_EQ(sp.queue.size(), 2u);
    EXPECT_TRUE(s.log.empty());
}

TEST_F(Provider, AllTypesTakesSystemMessagesAndOneBlock) {
    sp.Push(2, add_player(2, "two"));
    sp.Push(3, add_player(3, "three"));
    sp.Push(2, message(kMsgUserData, 3, {7, 8}));
    sp.Push(3, message(kMsgUserData, 3, {9}));
    // One call works through the system messages and ends after the first user data block, leaving
    // the block from player 3 for the next call.
    EXPECT_EQ(sp.Receive(kRecvAll), 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"add 2 two", "add 3 three", "data 2 6 3"}));
    EXPECT_EQ(sp.queue.size(), 1u);
    // The reported size of 6 is the 4-byte header plus two payload bytes, and the header is copied
    // too, so the first payload byte lands at index 4.
    EXPECT_EQ(s.destination[4], 7);
    EXPECT_EQ(sp.player_count(), 3u);
}

TEST_F(Provider, UserDataWithoutDestinationIsDropped) {
    s.give_destination = false;
    sp.Push(2, message(kMsgUserData, 0, {1}));
    sp.Receive(kRecvAll);
    // The block is lost but leaves the queue; if it stayed, it would hold up everything behind it.
    EXPECT_TRUE(sp.queue.empty());
}

TEST_F(Provider, DeletePlayerHandsOverHostThenRemoves) {
    sp.AddPlayer(2, "two", 0, 0);
    // Gives 7 the host flag as well, so that deleting it triggers a handover.
    sp.AddPlayer(7, "seven", 0, 1);
    sp.Push(7, id_message(kMsgDeletePlayer, 7));
    sp.Receive(kRecvAll);
    EXPECT_EQ(s.log, (std::vector<std::string>{"host 2", "delete 7"})); // 1 is host already
    EXPECT_EQ(sp.FindPlayer(7), nullptr);
}

TEST_F(Provider, LocalDeliveryNeverReachesTheWire) {
    sp.AddPlayer(2, "two", 0, 0);
    u8 del[8];
    // Eight bytes are enough: a 4-byte header and a 4-byte id.
    ServiceProvider::EncodeDeletePlayerMessage(del, 2);
    // 1 is the local player, so the message is handled at once and goes straight to the callback.
    EXPECT_EQ(sp.Send(1, del), 0);
    EXPECT_TRUE(sp.sent.empty());
    EXPECT_EQ(s.log, std::vector<std::string>{"delete 2"});
    // To another player: guaranteed for player management, plain for blocks and requests.
    sp.Send(2, del);
    u8 req[8];
    // 0x13 is 19; the sequence keeps 19 modulo 16, which is 3.
    ServiceProvider::EncodeRequestExchangeDataMessage(req, 1, 0x13);
    sp.Send(2, req);
    ASSERT_EQ(sp.sent.size(), 2u);
    EXPECT_EQ(sp.sent[0].guaranteed, 1u);
    EXPECT_EQ(sp.sent[1].guaranteed, 0u);
    u8 sequence = 0;
    ServiceProvider::DecodeMessageStub(sp.sent[1].bytes.data(), nullptr, nullptr, &sequence);
    EXPECT_EQ(sequence, 3); // only the low four bits
}

TEST_F(Provider, BroadcastSkipsSelfAndNamedPlayer) {
    sp.AddPlayer(5, "five", 0, 0);
    sp.AddPlayer(7, "seven", 0, 0);
    const std::vector<u8> add = add_player(5, "five");
    // Of players 1, 5 and 7, the local 1 is skipped, and so is 5 because the message is about it,
    // which leaves one send to 7.
    EXPECT_EQ(sp.BroadcastSystemMessage(add.data()), 0);
    ASSERT_EQ(sp.sent.size(), 1u);
    EXPECT_EQ(sp.sent[0].receiver, 7u);
    const std::vector<u8> data = message(kMsgUserData, 0, {1});
    // User data is not a system message, so the broadcast is refused.
    EXPECT_EQ(sp.BroadcastSystemMessage(data.data()), -1);
}

TEST_F(Provider, NotInitialisedRefusesWork) {
    // A second provider that never goes through Init; the fixture's own one is already set up.
    FakeSP cold;
    u8 del[8];
    ServiceProvider::EncodeDeletePlayerMessage(del, 2);
    EXPECT_EQ(cold.Receive(kRecvAll), -1);
    EXPECT_EQ(cold.Send(3, del), -1);
}

TEST_F(Provider, MalformedAndUnknownMessagesAreDroppedNotStuck) {
    sp.Push(2, {1, 2});                                  // shorter than a header
    sp.Push(2, message(kMsgDeletePlayer, 0, {1, 2, 3})); // wrong payload size
    std::vector<u8> lying = message(kMsgUserData, 0, {1, 2, 3});
    // The payload really is three bytes long, so the header now claims more than was delivered.
    lying[0] = 9; // header length disagrees with the size
    sp.Push(2, lying);
    sp.Push(2, message(3, 0, {}));        // reserved
    sp.Push(2, message(0x41, 0, {}));     // no such type
    sp.Push(2, std::vector<u8>(2000, 0)); // larger than any message
    // 36 bytes are a 4-byte id and 32 name bytes with no terminator among them.
    std::vector<u8> unterminated = message(kMsgAddPlayer, 0, std::vector<u8>(36, 'a'));
    sp.Push(2, unterminated);
    sp.Push(2, add_player(2, "two"));
    EXPECT_EQ(sp.Receive(kRecvAll), 0);
    EXPECT_TRUE(sp.queue.empty());
    // The valid add was pushed last, so its line shows that everything before it was cleared and
    // that none of it reached a callback.
    EXPECT_EQ(s.log, std::vector<std::string>{"add 2 two"});
}

// The decoding place, case by case.
struct DecodeCase {
    const char* what;
    std::vector<u8> bytes;
    // The value NetDecodeMessage should return: 1 for accepted, 0 for refused.
    int ok;
};

// The first word is the bulk command and the rest are its fields.
std::vector<u8> bulk(std::vector<u32> words) {
    std::vector<u8> p(words.size() * 4);
    std::memcpy(p.data(), words.data(), p.size());
    return message(kMsgUnidirectional, 0, p);
}

TEST(Decode, EveryTypeIsBounded) {
    std::vector<u8> data_page = bulk({kBulkData, 3});
    data_page.resize(data_page.size() + 512, 0xAB);
    // The header written by bulk() covers only the two words, so it is encoded again after the
    // page is appended: 8 + 512 = 520 payload bytes.
    ServiceProvider::EncodeMessageStub(data_page.data(), static_cast<u32>(data_page.size() - 4), 7, 0);
    std::vector<u8> big_page = bulk({kBulkData, 3});
    // One byte above the largest page, with a header that agrees, so only the page limit can
    // refuse it.
    big_page.resize(big_page.size() + 513, 0xAB);
    ServiceProvider::EncodeMessageStub(big_page.data(), static_cast<u32>(big_page.size() - 4), 7, 0);
    const DecodeCase cases[] = {
        {"block", message(0, 5, std::vector<u8>(13)), 1},
        {"empty block", message(0, 5, {}), 1},
        {"add player", add_player(3, "name"), 1},
        {"add player no name", message(1, 0, {1, 0, 0, 0}), 0},
        {"add player with sequence", message(1, 2, {1, 0, 0, 0, 0}), 0},
        {"delete player", id_message(2, 4), 1},
        {"request", id_message(5, 4, 15), 1},
        {"composite request", id_message(6, 4, 3), 1},
        {"request too long", message(5, 0, {1, 2, 3, 4, 5}), 0},
        {"system user", message(4, 0, {0}), 1},
        {"system user empty", message(4, 0, {}), 0},
        {"system user too long", message(4, 0, std::vector<u8>(1025)), 0},
        {"rts", bulk({kBulkRts, 100, 512, 3}), 1},
        {"rts short", bulk({kBulkRts, 100, 512}), 0},
        {"cts", bulk({kBulkCts, 0, 3}), 1},
        {"data", data_page, 1},
        {"data without bytes", bulk({kBulkData, 3}), 0},
        {"data too long", big_page, 0},
        {"end", bulk({kBulkEnd}), 1},
        {"abort with extra", bulk({kBulkAbort, 0}), 0},
        {"unknown command", bulk({9}), 0},
        {"type 9", message(9, 0, {}), 0},
    };
    for (const DecodeCase& c : cases) {
        NetDecodedMessage m;
        EXPECT_EQ(NetDecodeMessage(c.bytes.data(), static_cast<u32>(c.bytes.size()), &m), c.ok) << c.what;
    }
    NetDecodedMessage m;
    const std::vector<u8> add = add_player(3, "name");
    ASSERT_EQ(NetDecodeMessage(add.data(), static_cast<u32>(add.size()), &m), 1);
    EXPECT_EQ(m.id, 3u);
    EXPECT_STREQ(m.name, "name");
    ASSERT_EQ(NetDecodeMessage(data_page.data(), static_cast<u32>(data_page.size()), &m), 1);
    EXPECT_EQ(m.field[0], 3u);
    // 520 payload bytes less the two leading words leave 512.
    EXPECT_EQ(m.data_length, 512u);
}

TEST(Text, CopyCutsAndTerminates) {
    char out[8];
    net_copy_text(out, "abc", sizeof out);
    EXPECT_STREQ(out, "abc");
    // The size counts the terminator, so 8 bytes hold seven characters.
    net_copy_text(out, "abcdefghij", sizeof out);
    EXPECT_STREQ(out, "abcdefg");
    net_copy_text(nullptr, "x", 4); // nothing happens
}

} // namespace
