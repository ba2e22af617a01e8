// Saved games: the catalogue, saving and loading the game record, the refusal of files
// that cannot be used, the continue file, and continuity: a game saved at some turn and
// loaded again runs on, turn for turn, exactly as the game that was never saved.
#include "game/core/save.h"

#include "game/core/game.h"
#include "game/core/packet.h"
#include "game/core/pom.h"
#include "game/core/setup.h"
#include "game/interface/frontend.h"
#include "game/navigation/routes.h"
#include "tests/game/core/map_fixture.h"
#include "tests/game/core/update_world.h"
#include "tests/packed_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using map_test::TempDrive;
using Bytes = std::vector<uint8_t>;

Bytes record_bytes() {
    const u8* p = reinterpret_cast<const u8*>(&game);
    return Bytes(p, p + sizeof game);
}

// The first byte where two images differ, -1 none; two game records are compared without
// the ranges each machine holds for itself (its generator of local choices, its sound).
long save_first_difference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return -2;
    Bytes x = a, y = b;
    if (x.size() == sizeof(Game)) {
        game_record_clear_local(x.data());
        game_record_clear_local(y.data());
    }
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i]) return static_cast<long>(i);
    return -1;
}

u32 u32_at(const Bytes& b, size_t offset) {
    u32 x;
    std::memcpy(&x, b.data() + offset, sizeof x);
    return x;
}

class SavedGames : public ::testing::Test {
  protected:
    void SetUp() override {
        std::strcpy(program_directory, "C:\\VORLAK");
        my_player_number = 0;
        turn_world::build(0x5EED0001u);
        game.level_number = 3;
        // The loader follows today's moon; a world saved with today's flag compares whole.
        game.full_moon = static_cast<u8>(moon_is_full(moon_phase()));
        // A load puts the local player back on the game palette.
        game.players[0].palette = PLAYER_PALETTE_MAIN;
        report_error_reset();
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    Bytes save_file(const char* file) const { return drive.read(std::filesystem::path("SAVE") / file); }
    void write_save_file(const char* file, const Bytes& bytes) const {
        drive.write(std::filesystem::path("SAVE") / file, bytes);
    }

    TempDrive drive;
};

TEST_F(SavedGames, CatalogueRoundTripAndUnreadableCatalogues) {
    u8 catalogue[SAVE_CATALOGUE_SIZE];
    std::memset(catalogue, 0xAA, sizeof catalogue);
    save_catalogue_load(catalogue); // no file: eight empty slots
    for (u8 b : catalogue) ASSERT_EQ(b, 0);

    ASSERT_EQ(save_catalogue_set(3, "Before the siege of the keep"), 1);
    EXPECT_EQ(save_catalogue_set(8, "x"), 0);
    const SaveSlot* slot3 = save_catalogue_slot(save_catalogue(), 3);
    EXPECT_EQ(v(slot3->used), 1);
    EXPECT_STREQ(slot3->name, "Before the sie"); // 14 characters and the zero
    ASSERT_EQ(save_catalogue_save(save_catalogue()), 1);
    const Bytes file = save_file("SAVE.CAT");
    ASSERT_EQ(file.size(), SAVE_CATALOGUE_SIZE);
    EXPECT_EQ(file[3 * 17], 1);
    EXPECT_EQ(file[3 * 17 + 1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[3 * 17 + 2])), "Before the sie");

    save_catalogue_load(catalogue);
    EXPECT_EQ(std::memcmp(catalogue, file.data(), sizeof catalogue), 0);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes unterminated(SAVE_CATALOGUE_SIZE, 'A');
    for (const Case& c :
         {Case{"short", Bytes(135, 1)}, Case{"long", Bytes(137, 1)}, Case{"empty", Bytes{}}}) {
        SCOPED_TRACE(c.what);
        write_save_file("SAVE.CAT", c.bytes);
        save_catalogue_load(catalogue);
        for (u8 b : catalogue) ASSERT_EQ(b, 0);
    }
    // Names that run on are cut at the end of their entry; the used byte reads 0 or 1.
    write_save_file("SAVE.CAT", unterminated);
    save_catalogue_load(catalogue);
    for (u32 s = 0; s < SAVE_SLOTS_COUNT; ++s) {
        const SaveSlot* e = save_catalogue_slot(catalogue, s);
        EXPECT_EQ(v(e->used), 1);
        EXPECT_EQ(std::strlen(e->name), SAVE_SLOT_NAME_SIZE - 1);
    }
}

TEST_F(SavedGames, SavingWritesTheCatalogueAndTheStampedRecord) {
    save_catalogue_set(7, "Slot seven");
    report_error_reset();
    ASSERT_EQ(savegame_save(7), 1);
    EXPECT_EQ(save_file("SAVE.CAT")[7 * 17], 1);
    const Bytes image = save_file("GAME0007.SAV");
    ASSERT_EQ(image.size(), SAVED_GAME_SIZE);
    EXPECT_EQ(image[0], 3);
    EXPECT_EQ(u32_at(image, 1), 1u);
    EXPECT_EQ(u32_at(image, 5), 8u);
    EXPECT_EQ(image[9], 0);
    EXPECT_EQ(save_first_difference(image, record_bytes()), -1);
    // The catalogue travels inside the record too.
    EXPECT_EQ(image[offsetof(Game, saved_game_name) + 7 * 17], 1);
    EXPECT_FALSE(drive.exists("SAVE/GAME0007.SAV.TMP"));

    EXPECT_EQ(savegame_save(-1), 0);
    EXPECT_EQ(savegame_save(8), 0);
}

// A save stopped at any of its steps keeps the previous save whole, and the catalogue on
// the disc never names a game that the disc does not hold.
TEST_F(SavedGames, ASaveStoppedAtEachStepLosesNothing) {
    const struct {
        const char* what;
        const char* blocker; // a directory, with a file in it, that stops the step
        bool game_written;
    } cases[] = {
        {"the game's temporary file cannot be made", "GAME0002.SAV.TMP", false},
        {"the catalogue's temporary file cannot be made", "SAVE.CAT.TMP", true},
        {"the catalogue cannot be replaced", "SAVE.CAT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(drive.install / "SAVE");
        save_catalogue_set(2, "Old");
        ASSERT_EQ(savegame_save(2), 1);
        const Bytes old_game = save_file("GAME0002.SAV");
        const Bytes old_catalogue = save_file("SAVE.CAT");
        const std::filesystem::path blocker = drive.install / "SAVE" / c.blocker;
        std::filesystem::remove(blocker);
        std::filesystem::create_directories(blocker / "x");
        game.game_seed ^= 0xFFFF;
        save_catalogue_set(2, "New");
        const Bytes new_record = record_bytes();
        EXPECT_EQ(savegame_save(2), 0);
        const Bytes game_file = save_file("GAME0002.SAV");
        EXPECT_EQ(save_first_difference(game_file, c.game_written ? new_record : old_game), -1);
        if (std::string(c.blocker) != "SAVE.CAT") {
            EXPECT_EQ(save_first_difference(save_file("SAVE.CAT"), old_catalogue), -1);
        }
        if (std::string(c.blocker) != "GAME0002.SAV.TMP") {
            EXPECT_FALSE(drive.exists("SAVE/GAME0002.SAV.TMP"));
        }
        std::filesystem::remove_all(blocker);
    }
    // A slot whose game cannot be written stays unused in the catalogue on the disc.
    std::filesystem::remove_all(drive.install / "SAVE");
    ASSERT_EQ(savegame_save(2), 1);
    std::filesystem::create_directories(drive.install / "SAVE" / "GAME0003.SAV" / "x");
    save_catalogue_set(3, "Blocked");
    EXPECT_EQ(savegame_save(3), 0);
    EXPECT_EQ(save_file("SAVE.CAT")[3 * 17], 0);
    EXPECT_FALSE(drive.exists("SAVE/GAME0003.SAV.TMP"));
}

TEST_F(SavedGames, LoadingReplacesTheRecordAndRebuildsWhatIsDerived) {
    // The navigation map as a level start fills it; the load fills it again from the map.
    nav_map_build();
    ASSERT_EQ(savegame_save(1), 1);
    const Bytes saved = record_bytes();
    // The world moves on; the machine's own packet-file state differs from the saved one.
    for (u32 t = 1; t <= 40; ++t) turn_world::run_turn(t);
    game.packet_checksum_active = 0;
    game.replay_quit_turn = 777;
    std::strcpy(game.packet_file_name, "LOCAL.PKT");
    game.prepared_lens = 9;
    thing_pointers[5] = nullptr;
    const Bytes now = record_bytes();
    const Bytes packet_state(now.begin() + offsetof(Game, packet_save_requested),
                             now.begin() + offsetof(Game, replay_over_network) + 1);

    report_error_reset();
    ASSERT_EQ(savegame_load(1), 1);
    // The world's door subtile has no door thing: the navigation fill says so, once.
    EXPECT_EQ(report_error_count(), 1u) << report_error_last();
    EXPECT_THAT(report_error_last(),
                ::testing::HasSubstr("Navigation cannot find door for flagged position"));
    Bytes expected = saved;
    std::copy(packet_state.begin(), packet_state.end(),
              expected.begin() + offsetof(Game, packet_save_requested));
    EXPECT_EQ(save_first_difference(record_bytes(), expected), -1);
    EXPECT_EQ(thing_pointers[5], &game.things[5]);
    EXPECT_EQ(v(game.replay_quit_turn), 777u);
    EXPECT_EQ(v(game.prepared_lens), 0);
}

TEST_F(SavedGames, LoadingFollowsTodaysMoonAndScoresAnEndedLevel) {
    const u8 today = static_cast<u8>(moon_is_full(moon_phase()));
    game.full_moon = static_cast<u8>(!today);
    game.players[0].victory_state = VICTORY_WON;
    game.players[0].view_flags = 0xFF;
    dungeon_get(0)->dead_creature_count = 3;
    dungeon_get(0)->dead_creature_next = 2;
    ASSERT_EQ(savegame_save(4), 1);
    game.players[0].victory_state = VICTORY_PLAYING;
    ASSERT_EQ(savegame_load(4), 1);
    EXPECT_EQ(v(game.full_moon), today);
    EXPECT_EQ(v(game.players[0].view_flags), 0xF3);
    // The ended level's score of 0 waits for the front end; the dead-creature ring is as saved.
    s32 score = -1;
    EXPECT_EQ(frontend_pending_score(&score), 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(v(dungeon_get(0)->dead_creature_count), 3);
    EXPECT_EQ(v(dungeon_get(0)->dead_creature_next), 2);
}

TEST_F(SavedGames, FilesThatCannotBeUsedAreRefusedAndTheGameGoesOn) {
    ASSERT_EQ(savegame_save(0), 1);
    const Bytes good = save_file("GAME0000.SAV");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        const char* report;
    };
    auto put16 = [](Bytes& b, size_t offset, u16 x) { std::memcpy(b.data() + offset, &x, 2); };
    const std::vector<Case> cases = {
        {"missing", nullptr, "Cannot read"},
        {"shorter than its head", [](Bytes& b) { b.resize(9); }, "shorter than its head"},
        {"another version without a level",
         [](Bytes& b) {
             b[0] = 0;
             b[5] = 7;
         },
         "names no level"},
        {"too many things", [&](Bytes& b) { put16(b, offsetof(Game, things_in_use), 2048); }, "thing count"},
        {"too many columns", [&](Bytes& b) { put16(b, offsetof(Game, columns_in_use), 2049); },
         "column count"},
        {"a free list naming the nil thing",
         [&](Bytes& b) { put16(b, offsetof(Game, thing_free_list) + 2 * 100, 0); }, "free thing list"},
        {"a thing's animation position beyond the last frame",
         [&](Bytes& b) {
             for (u32 n = 1; n < THINGS_COUNT; ++n) {
                 u8* t = b.data() + offsetof(Game, things) + n * sizeof(Thing);
                 if (!(t[offsetof(Thing, in_use_flags)] & TF_IN_USE)) continue;
                 const u32 position = 0xFFFFFFFFu;
                 std::memcpy(t + offsetof(Thing, animation_position), &position, sizeof position);
                 return;
             }
         },
         "animation position"},
        {"a free list naming no thing",
         [&](Bytes& b) { put16(b, offsetof(Game, thing_free_list) + 2 * 2046, 2048); }, "free thing list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(drive.install / "SAVE" / "GAME0005.SAV");
        if (c.edit) {
            Bytes b = good;
            c.edit(b);
            write_save_file("GAME0005.SAV", b);
        }
        game.game_seed += 1;
        const Bytes before = record_bytes();
        report_error_reset();
        EXPECT_EQ(savegame_load(5), 0);
        EXPECT_THAT(report_error_last(), ::testing::HasSubstr(c.report));
        EXPECT_EQ(save_first_difference(record_bytes(), before), -1);
    }
}

TEST_F(SavedGames, AGameOfAnotherVersionRestartsItsLevelForPlayerZero) {
    ASSERT_EQ(savegame_save(6), 1);
    Bytes b = save_file("GAME0006.SAV");
    b[0] = 2;
    b[5] = 7; // the second version word
    write_save_file("GAME0006.SAV", b);
    my_player_number = 1;
    game.game_mode = 5;
    game.game_flags = GNF_NETWORK;
    game.prepared_lens = 4;
    report_error_reset();
    EXPECT_EQ(savegame_load(6), 1);
    EXPECT_EQ(my_player_number, 0);
    EXPECT_EQ(v(game.level_number), 2);
    EXPECT_EQ(v(game.continue_level), 2);
    EXPECT_EQ(v(game.game_mode), 2);
    EXPECT_EQ(v(game.game_flags) & GNF_NETWORK, 0);
    EXPECT_EQ(v(game.players[0].player_kind), 1);
    EXPECT_EQ(v(game.prepared_lens), 0);

    // A file longer than a record counts as another version as well.
    b = save_file("GAME0000.SAV");
    ASSERT_EQ(savegame_save(0), 1);
    b = save_file("GAME0000.SAV");
    b[0] = 5;
    b.push_back(0);
    write_save_file("GAME0000.SAV", b);
    EXPECT_EQ(savegame_load(0), 1);
    EXPECT_EQ(v(game.level_number), 5);
}

TEST_F(SavedGames, TheContinueFile) {
    EXPECT_EQ(continue_game_file_ok(), 0);
    u8 head[10];
    EXPECT_EQ(continue_game_read_head(head), 0);
    ASSERT_EQ(continue_game_save(4, 1), 1);
    EXPECT_EQ(continue_game_file_ok(), 1);
    ASSERT_EQ(continue_game_read_head(head), 1);
    EXPECT_EQ(head[9], 4);
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(save_first_difference(save_file("CONTINUE.SAV"), record_bytes()), -1);

    report_error_reset();
    ASSERT_EQ(continue_game_save(4, 0), 1);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("not a new level"));
    ASSERT_EQ(continue_game_read_head(head), 1);
    EXPECT_EQ(head[9], 0);
    write_save_file("CONTINUE.SAV", Bytes(100, 1));
    EXPECT_EQ(continue_game_file_ok(), 0);
}

// Leaving (action 1) and finishing (action 5) a one-player level store the continue file
// through the real save: flagged as a new level, with the campaign level to go on from.
TEST_F(SavedGames, LeavingAndFinishingALevelStoreTheCampaignLevel) {
    const struct {
        u8 action;
        u8 victory;
        u8 level_byte;
        const char* what;
    } cases[] = {
        {1, VICTORY_WON, 5, "left after winning: the next campaign level"},
        {1, VICTORY_PLAYING, 4, "left while playing: the same campaign level"},
        {5, VICTORY_WON, 5, "finished, won: the campaign level the win raised"},
        {5, VICTORY_LOST, 4, "finished, lost: the campaign level as it stands"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        turn_world::build(0x5EED0001u);
        game.level_number = 9; // a campaign level need not be the level played
        game.continue_level = 4;
        game.game_flags = 0;
        Player* p = &game.players[0];
        p->victory_state = c.victory;
        std::filesystem::remove(drive.install / "SAVE" / "CONTINUE.SAV");
        report_error_reset();
        packet_set_action(&game.packets[p->packet_slot], c.action, 0, 0);
        packet_process_player(p);
        u8 head[10];
        ASSERT_EQ(continue_game_read_head(head), 1);
        EXPECT_EQ(head[9], c.level_byte);
        EXPECT_EQ(head[0], 9);
        EXPECT_THAT(report_error_last(), ::testing::Not(::testing::HasSubstr("not a new level")));
        quit_level = 0;
        quit_game = 0;
    }
}

// Saving at a turn, loading and running on gives the records of running on unsaved.
TEST_F(SavedGames, ASavedGameRunsOnAsTheGameThatWasNotSaved) {
    constexpr u32 kRunOn = 600, kEvery = 20;
    for (const u32 save_turn : {1u, 333u, 702u, 1001u}) {
        SCOPED_TRACE(testing::Message() << "saved after turn " << save_turn);
        SetUp();
        std::vector<Bytes> unsaved;
        for (u32 t = 1; t <= save_turn + kRunOn; ++t) {
            turn_world::run_turn(t);
            if (t == save_turn) {
                ASSERT_EQ(savegame_save(3), 1);
            }
            if (t > save_turn && t % kEvery == 0) unsaved.push_back(record_bytes());
        }
        // A program freshly started: another world, the turn's own state reset.
        turn_world::build(99);
        game.players[0].palette = 5;
        ASSERT_EQ(savegame_load(3), 1);
        size_t k = 0;
        for (u32 t = save_turn + 1; t <= save_turn + kRunOn; ++t) {
            turn_world::run_turn(t);
            if (t % kEvery == 0) {
                ASSERT_LT(k, unsaved.size());
                ASSERT_EQ(save_first_difference(record_bytes(), unsaved[k]), -1) << "at turn " << t;
                ++k;
            }
        }
        EXPECT_EQ(k, unsaved.size());
    }
}

} // namespace
