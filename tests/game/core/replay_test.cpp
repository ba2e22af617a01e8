// Recorded games: the packet file's head and records, recording, the refusal of files
// that cannot be played, reading turns (positions, the end of the file, paused turns,
// fast forward, the check values), the level start of a playback, and a recorded game
// played back turn for turn with every check value matching.
#include "game/core/replay.h"

#include "game/core/packet.h"
#include "game/core/setup.h"
#include "tests/game/core/map_fixture.h"
#include "tests/game/core/playback.h"
#include "tests/game/core/update_world.h"
#include "tests/packed_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using map_test::TempDrive;
using Bytes = std::vector<uint8_t>;

Bytes head_bytes(u32 level, u8 slots, u8 computers, u8 checks, u32 a = 0, u32 b = 0) {
    PacketFileHeader h{a, level, b, slots, computers, checks};
    const u8* p = reinterpret_cast<const u8*>(&h);
    return Bytes(p, p + sizeof h);
}

// A record whose slot s packet carries action (s + 1) * 10 + n unless `empty`.
Bytes turn_bytes(u32 n, u32 check, bool empty = false) {
    PacketFileTurn r{};
    for (u32 s = 0; s < 4; ++s) {
        if (!empty) r.packets[s].action = static_cast<u8>((s + 1) * 10 + n);
        r.packets[s].checksum = static_cast<u8>(n);
        r.packets[s].pos_x = static_cast<u16>(n * 100 + s);
    }
    r.check_value = check;
    const u8* p = reinterpret_cast<const u8*>(&r);
    return Bytes(p, p + sizeof r);
}

Bytes replay_record_now() {
    const u8* p = reinterpret_cast<const u8*>(&game);
    return Bytes(p, p + sizeof game);
}

// The record without what is each machine's own during a playback: the packet-file state
// and the playback's turn counter.
Bytes replay_masked(Bytes b) {
    std::fill(b.begin() + offsetof(Game, packet_save_requested),
              b.begin() + offsetof(Game, replay_over_network) + 1, 0);
    std::fill(b.begin() + offsetof(Game, packet_file_turn), b.begin() + offsetof(Game, packet_file_turn) + 4,
              0);
    return b;
}

long replay_first_difference(const Bytes& a, const Bytes& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

u32 first_thing_in_use() {
    for (u32 i = 1; i < THINGS_COUNT; ++i)
        if ((game.things[i].in_use_flags & TF_IN_USE) && game.things[i].thing_class != TCls_AmbientSnd)
            return i;
    return 0;
}

class PacketFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::strcpy(program_directory, "C:\\VORLAK");
        my_player_number = 0;
        turn_world::build(0xC0FFEEu);
        game.packet_checksum_active = 1;
        game.replay_quit_turn = 0xFFFFFFFFu;
        game.thing_log_turns[0] = 0xFFFFFFFFu;
        report_error_reset();
    }
    void TearDown() override {
        packet_file_close();
        std::memset(&game, 0, sizeof game);
    }
    // Writes a packet file of the given records (with a head for level 7, players 0 and 1).
    void write_file(const char* name, const std::vector<Bytes>& turns, Bytes head = head_bytes(7, 0x03, 0, 1),
                    size_t tail = 0) {
        Bytes all = head;
        for (const Bytes& t : turns) all.insert(all.end(), t.begin(), t.end());
        all.resize(all.size() + tail, 0xEE);
        drive.write(name, all);
    }
    TempDrive drive;
};

TEST_F(PacketFiles, TurnsOfALength) {
    EXPECT_EQ(packet_file_turns_for_length(15 + 72 * 100), 100u);
    EXPECT_EQ(packet_file_turns_for_length(15 + 72 * 100 + 50), 100u);
    EXPECT_EQ(packet_file_turns_for_length(15 + 71), 0u);
    EXPECT_EQ(packet_file_turns_for_length(14), 0u);
    EXPECT_EQ(packet_file_turns_for_length(-1), 0u);
}

TEST_F(PacketFiles, HeadsThatCannotBePlayedAreRefused) {
    struct Case {
        const char* what;
        Bytes head;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"two players with checks", head_bytes(7, 0x03, 0, 1), true},
        {"a computer player, no checks", head_bytes(255, 0x05, 0x04, 0), true},
        {"player 4 alone", head_bytes(1, 0x10, 0, 0), true},
        {"level 0", head_bytes(0, 0x01, 0, 1), false},
        {"level 256", head_bytes(256, 0x01, 0, 1), false},
        {"first word not 0", head_bytes(1, 0x01, 0, 1, 1, 0), false},
        {"a script seed in the third word", head_bytes(1, 0x01, 0, 1, 0, 0x100), true},
        {"no players", head_bytes(1, 0x00, 0, 1), false},
        {"a sixth player", head_bytes(1, 0x21, 0, 1), false},
        {"a computer player not in use", head_bytes(1, 0x01, 0x02, 1), false},
        {"checksum flag 2", head_bytes(1, 0x01, 0, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* reason = nullptr;
        EXPECT_EQ(packet_file_header_check(c.head.data(), &reason), c.ok ? 1 : 0);
        EXPECT_EQ(*reason == '\0', c.ok);
        write_file("P.PKT", {turn_bytes(0, 0)}, c.head);
        report_error_reset();
        game.packet_file_turns = 12345;
        EXPECT_EQ(packetfile_open_load("P.PKT"), c.ok ? 1 : 0);
        EXPECT_EQ(v(game.packet_file_open), c.ok ? 1 : 0);
        if (c.ok) {
            EXPECT_EQ(v(game.packet_file_turns), 1u);
        } else {
            EXPECT_THAT(report_error_last(), ::testing::HasSubstr("refused"));
            EXPECT_EQ(v(game.packet_file_turns), 12345u);
        }
        packet_file_close();
    }
}

TEST_F(PacketFiles, OpeningForPlayback) {
    report_error_reset();
    EXPECT_EQ(packetfile_open_load("MISSING.PKT"), 0);
    EXPECT_STREQ(report_error_last(), "packet:3925: Cannot open vorlak packet file for load");
    EXPECT_FALSE(drive.exists("MISSING.PKT")); // nothing is created
    EXPECT_STREQ(game.packet_file_name, "MISSING.PKT");
    write_file("SHORT.PKT", {}, Bytes(14, 0));
    EXPECT_EQ(packetfile_open_load("SHORT.PKT"), 0);
    EXPECT_EQ(v(game.packet_file_open), 0);

    std::vector<Bytes> turns;
    for (u32 n = 0; n < 100; ++n) turns.push_back(turn_bytes(n, n));
    write_file("GAME.PKT", turns, head_bytes(9, 0x05, 0x04, 0), 50);
    report_error_reset();
    ASSERT_EQ(packetfile_open_load("GAME.PKT"), 1);
    EXPECT_EQ(v(game.packet_file_turns), 100u);
    EXPECT_EQ(v(game.packet_file_position), 15u);
    EXPECT_EQ(std::memcmp(game.packet_file_header, head_bytes(9, 0x05, 0x04, 0).data(), 15), 0);
    // The file has no check values: the checks are switched off.
    EXPECT_STREQ(report_error_last(), "packet:3940: PacketSave checksum not available, disabling");
    EXPECT_EQ(v(game.packet_checksum_active), 0);
    EXPECT_EQ(v(game.thing_log_turns[0]), 0u);
    EXPECT_EQ(v(game.thing_log_turns[1]), 101u);
    // An unterminated name from the record is cut at its end.
    packet_file_close();
    std::memset(game.packet_file_name, 'A', sizeof game.packet_file_name);
    EXPECT_EQ(packetfile_level_start(), 0);
}

TEST_F(PacketFiles, ReadingTurns) {
    std::vector<Bytes> turns;
    for (u32 n = 0; n < 6; ++n) turns.push_back(turn_bytes(n, static_cast<u32>(packet_file_checksum())));
    write_file("R.PKT", turns);
    ASSERT_EQ(packetfile_open_load("R.PKT"), 1);
    game.packets[4].action = 99;
    game.fast_forward_turns = 2;
    local_packet()->checksum = 2; // what this machine's thing pass wrote
    report_error_reset();
    packetfile_read_turn(2);
    // Reading record 2 at position 15 is reported and corrected.
    EXPECT_STREQ(report_error_last(), "packet:3969: Packet Saving Seek Offset is wrong");
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(v(game.packets[s].action), (s + 1) * 10 + 2);
    EXPECT_EQ(v(game.packets[4].action), 99); // slot 4 is not recorded
    EXPECT_EQ(v(game.packet_file_position), 15u + 72 * 3);
    EXPECT_EQ(v(game.fast_forward_turns), 1u);

    // In order, with the world and the checksum byte matching: nothing to report.
    report_error_reset();
    local_packet()->checksum = 3;
    packetfile_read_turn(3);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(v(game.fast_forward_turns), 0u);
    packetfile_read_turn(4);
    EXPECT_STREQ(report_error_last(), "packet:4045: Opps we are really Out Of Sync (GameTurn 1)");
    // The world moved away from the recorded one.
    game.things[first_thing_in_use()].position.x += 1;
    local_packet()->checksum = 5;
    packetfile_read_turn(5);
    EXPECT_STREQ(report_error_last(), "packet:4037: PacketSave checksum - Out of sync (GameTurn 1)");
    // Past the last record the packets stay as they are.
    packets_clear();
    packetfile_read_turn(6);
    EXPECT_STREQ(report_error_last(), "packet:4063: Out of turns to load");
    EXPECT_EQ(v(game.packets[0].action), 0);
    packetfile_read_turn(0xFFFFFFFFu);
    EXPECT_STREQ(report_error_last(), "packet:4063: Out of turns to load");
    // Without an open file nothing is read.
    packet_file_close();
    report_error_reset();
    packetfile_read_turn(0);
    EXPECT_EQ(report_error_count(), 0u);
}

TEST_F(PacketFiles, PausedTurnsWithoutActionsAreConsumedAtOnce) {
    game.packet_checksum_active = 0;
    std::vector<Bytes> turns = {turn_bytes(0, 0), turn_bytes(1, 0, true), turn_bytes(2, 0, true),
                                turn_bytes(3, 0), turn_bytes(4, 0, true), turn_bytes(5, 0, true)};
    write_file("P.PKT", turns, head_bytes(7, 0x03, 0, 0));
    ASSERT_EQ(packetfile_open_load("P.PKT"), 1);
    game.operation_flags = GOF_PAUSED;
    game.packet_file_turn = 1;
    packetfile_read_turn(1);
    EXPECT_EQ(v(game.packet_file_turn), 3u); // records 1 and 2 consumed, 3 read
    EXPECT_EQ(v(game.packets[0].action), 13);
    EXPECT_EQ(v(game.packet_file_position), 15u + 72 * 4);
    // At the end of the file the last empty record stands.
    game.packet_file_turn = 4;
    packetfile_read_turn(4);
    EXPECT_EQ(v(game.packet_file_turn), 5u);
    EXPECT_EQ(v(game.packets[0].action), 0);
    EXPECT_EQ(v(game.packets[0].pos_x), 500);
    // Not paused: an empty record is one turn.
    game.operation_flags = 0;
    game.packet_file_turn = 1;
    packetfile_read_turn(1);
    EXPECT_EQ(v(game.packet_file_turn), 1u);
}

TEST_F(PacketFiles, Recording) {
    game.level_number = 12;
    game.players[2].player_flags = PLF_IN_USE | PLF_LEFT_GAME;
    std::strcpy(game.packet_file_name, "REC.PKT");
    drive.write("REC.PKT", Bytes(1000, 7)); // an older file of the name goes
    ASSERT_EQ(packetfile_open_save(), 1);
    EXPECT_EQ(drive.read("REC.PKT"), head_bytes(12, 0x07, 0x04, 1));

    local_packet()->action = 42;
    game.packets[4].action = 77;
    packetfile_write_turn();
    game.packet_checksum_active = 0;
    game.packets[1].param1 = 0x1234;
    packetfile_write_turn();
    const Bytes file = drive.read("REC.PKT");
    ASSERT_EQ(file.size(), 15u + 2 * 72);
    PacketFileTurn r[2];
    std::memcpy(r, file.data() + 15, sizeof r);
    EXPECT_EQ(v(r[0].packets[0].action), 42);
    EXPECT_EQ(v(r[0].check_value), static_cast<u32>(packet_file_checksum()));
    EXPECT_NE(v(r[0].check_value), 0u);
    EXPECT_EQ(v(r[1].packets[1].param1), 0x1234);
    EXPECT_EQ(v(r[1].check_value), 0u);
    for (const PacketFileTurn& t : r)
        for (const Packet& p : t.packets) EXPECT_NE(v(p.action), 77);

    // A recording is not made over the file being played, nor where no file can be made.
    game.replay_active = 1;
    EXPECT_EQ(packetfile_open_save(), 0);
    EXPECT_EQ(drive.read("REC.PKT").size(), 15u + 2 * 72);
    game.replay_active = 0;
    std::strcpy(game.packet_file_name, "NOFOLDER\\REC.PKT");
    report_error_reset();
    EXPECT_EQ(packetfile_open_save(), 0);
    EXPECT_STREQ(report_error_last(), "packet:3864: Cannot open vorlak packet file for save");
    EXPECT_EQ(v(game.packet_file_open), 0);
    packetfile_write_turn(); // nothing open: nothing written
}

TEST_F(PacketFiles, ThePlayersOfAPlaybackLevelStart) {
    struct Case {
        u8 slots, computers, local;
        u8 mode, me;
    };
    for (const Case& c : {Case{0x05, 0x04, 1, 2, 0}, Case{0x05, 0x04, 2, 2, 0}, Case{0x03, 0x00, 1, 5, 1},
                          Case{0x06, 0x00, 9, 5, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << int(c.slots) << "/" << int(c.computers) << " local " << int(c.local));
        write_file("LVL.PKT", {turn_bytes(0, 0)}, head_bytes(1, c.slots, c.computers, 1));
        std::strcpy(game.packet_file_name, "LVL.PKT");
        game.replay_active = 1;
        game.replay_local_player = c.local;
        game.fast_forward_turns = 500;
        ASSERT_EQ(packetfile_level_start(), 1);
        EXPECT_EQ(v(game.level_number), 1);
        EXPECT_EQ(v(game.packet_file_turn), 0u);
        EXPECT_EQ(v(game.game_mode), c.mode);
        EXPECT_EQ(my_player_number, c.me);
        EXPECT_EQ(v(game.fast_forward_turns), 1u);
        for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
            const u8 flags = game.players[p].player_flags;
            EXPECT_EQ((flags & PLF_IN_USE) != 0, (c.slots >> p) & 1) << p;
            if (c.slots & (1u << p)) {
                EXPECT_EQ((flags & PLF_LEFT_GAME) != 0, (c.computers >> p) & 1) << p;
                EXPECT_EQ(v(game.players[p].player_number), p);
            }
        }
        packet_file_close();
    }
}

// A recorded game played back gives the same records turn for turn, with every check
// value and checksum byte matching.
TEST_F(PacketFiles, ARecordedGamePlaysBackTurnForTurn) {
    constexpr u32 kTurns = 1500, kEvery = 25;
    const u32 seed = 0xABCD1234u;
    turn_world::build(seed);
    game.level_number = 1;
    game.packet_checksum_active = 1;
    std::strcpy(game.packet_file_name, "PLAY.PKT");
    ASSERT_EQ(packetfile_open_save(), 1);
    std::vector<Bytes> recorded;
    for (u32 t = 1; t <= kTurns; ++t) {
        turn_world::script_packet(t, local_packet());
        // The turn records through netsync_turn once packet_save_requested is set; here
        // the test writes the record itself at the same point of the turn.
        packetfile_write_turn();
        game_turn_update();
        if (t % kEvery == 0) recorded.push_back(replay_record_now());
    }
    packet_file_close();
    ASSERT_EQ(drive.read("PLAY.PKT").size(), 15u + 72 * kTurns);

    turn_world::build(seed);
    game.level_number = 1;
    game.packet_checksum_active = 1;
    game.replay_active = 1;
    ASSERT_EQ(packetfile_open_load("PLAY.PKT"), 1);
    game.packet_file_turn = 0;
    report_error_reset();
    size_t k = 0;
    for (u32 t = 1; t <= kTurns; ++t) {
        // Every record read matches: its check value and the checksum byte.
        ASSERT_EQ(playback::turn(), "") << "at turn " << t;
        if (t % kEvery == 0) {
            ASSERT_EQ(replay_first_difference(replay_masked(replay_record_now()), replay_masked(recorded[k])), -1) << "at turn " << t;
            ++k;
        }
    }
    EXPECT_EQ(v(game.packet_file_turn), kTurns);
}

} // namespace
