/*
 * Checks the start-up steps: parsing the command line, sizing and creating the heaps, and filling
 * the text table, the random offset table and the install path. The functions under test leave
 * their results in globals such as game, sound_disabled and graphics_heap, so a test sets the
 * globals it depends on, makes the call and reads them back. Command-line tests go through parse,
 * which also captures the printed text. Heap tests share a fixture that restores memory state, and
 * they set the memory limit, memory class and sound flag before calling heaps_setup.
 */
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "library/dos/memory.h"
#include "platform/machine.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Packed record fields are compared by value.
int parse(std::vector<std::string> words, std::string* out = nullptr) {
    // The argv entries point into words, which is taken by value so the strings stay writable and
    // alive for the call. The closing null matches what main receives and is not counted in argc.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int r = parse_command_line(static_cast<int>(words.size()), argv.data());
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    return r;
}

// Options match in any letter case after either "-" or "/". A missing or non-numeric -fps value
// gives 0, not the default 20, and the -s row that follows expects 20 again, so each parse must
// restore the default.
TEST(CommandLine, Options) {
    struct Case {
        std::vector<std::string> words;
        u32 turns_per_second;
        u32 sound_off;
        u8 skip_intro;
    } cases[] = {
        {{"C:\\VORLAK\\vorlak"}, 20, 0, 0},
        {{"vorlak", "-FPS", "30"}, 30, 0, 0},
        {{"vorlak", "/fps", "30"}, 30, 0, 0},
        {{"vorlak", "-fps"}, 0, 0, 0},
        {{"vorlak", "-fps", "x"}, 0, 0, 0},
        {{"vorlak", "-s"}, 20, 1, 0},
        {{"vorlak", "/NoSound", "-nointro"}, 20, 1, 1},
    };
    for (auto& c : cases) {
        // Cleared here so that a 1 can only come from this case's own words.
        game.skip_intro = 0;
        ASSERT_EQ(parse(c.words), 0) << c.words.back();
        EXPECT_EQ(v(game.turns_per_second), c.turns_per_second) << c.words.back();
        EXPECT_EQ(sound_disabled, c.sound_off) << c.words.back();
        EXPECT_EQ(v(game.skip_intro), c.skip_intro) << c.words.back();
        EXPECT_EQ(v(game.selected_level), 1u);
        EXPECT_EQ(v(game.continue_level), 1);
    }
}

TEST(CommandLine, FlagsAndDefaults) {
    // Starting with these bits set proves that parsing clears GRO_CMDLINE_1 and state bit 0x01;
    // from zero, those checks would pass even if nothing were cleared.
    game.run_options = 0xFF;
    game.state_flags = 0x01;
    ASSERT_EQ(parse({"C:\\VORLAK\\VORLAK.EXE", "-1player", "-usersfont", "-zora"}), 0);
    EXPECT_STREQ(program_directory, "C:\\VORLAK");
    EXPECT_EQ(v(game.one_player_lobby), 1);
    EXPECT_EQ(v(game.run_options) & GRO_CMDLINE_1, 0);
    EXPECT_NE(game.run_options & GRO_USERS_FONT, 0);
    EXPECT_NE(game.run_options & GRO_ZORA, 0);
    EXPECT_EQ(v(game.state_flags) & 0x01, 0);
    EXPECT_NE(game.state_flags & 0x40, 0);
    EXPECT_EQ(v(game.replay_quit_turn), 0xFFFFFFFFu);
    EXPECT_EQ(v(game.packet_checksum_active), 1);
}

// The printed number is the argv index, with the program name as 0. In the second case "10" is
// consumed by -fps but still counts, so -bogus is 4. Parsing stops at the first bad word: /x is
// reported and -y is not.
TEST(CommandLine, UnknownWordsPrintTheirIndex) {
    struct Case {
        std::vector<std::string> words;
        const char* printed;
    } cases[] = {
        {{"vorlak", "nosound"}, "ERROR : Incorrect command : 1\n"},
        {{"vorlak", "-s", "-fps", "10", "-bogus"}, "ERROR : Incorrect command : 4\n"},
        {{"vorlak", "-"}, "ERROR : Incorrect command : 1\n"},
        {{"vorlak", "-nointro", "/x", "-y"}, "ERROR : Incorrect command : 2\n"},
    };
    for (auto& c : cases) {
        std::string out;
        EXPECT_EQ(parse(c.words, &out), -1);
        EXPECT_EQ(out, c.printed);
    }
}

struct Heaps : ::testing::Test {
    void SetUp() override {
        ZtMemoryReset();
        graphics_heap = sound_heap = nullptr;
    }
    void TearDown() override {
        // A limit of 0 does not mean no memory: the class test below gets the top class, 32, from
        // it. The limit and sound_disabled are globals and would otherwise carry over into later
        // tests.
        platform::set_memory_limit(0);
        ZtMemoryReset();
        graphics_heap = sound_heap = nullptr;
        sound_disabled = 0;
    }
    static constexpr u32 kMB = 1048576;
};

TEST_F(Heaps, MemoryClassFollowsFreeMemory) {
    const struct {
        u64 free_mb;
        s32 cls;
    } cases[] = {{0, 32}, {30, 32}, {20, 24}, {12, 16}, {6, 8}};
    for (const auto& c : cases) {
        platform::set_memory_limit(c.free_mb * kMB);
        memory_class_detect();
        EXPECT_EQ(memory_class, c.cls) << c.free_mb;
    }
    EXPECT_EQ(sound_heap_size_for_class(8), 1 * kMB);
    EXPECT_EQ(sound_heap_size_for_class(16), 2 * kMB);
    EXPECT_EQ(sound_heap_size_for_class(24), 5 * kMB);
    EXPECT_EQ(sound_heap_size_for_class(32), 8 * kMB);
    // 12 is not a memory class, so it has no heap size and yields 0 instead of being rounded to a
    // neighbour.
    EXPECT_EQ(sound_heap_size_for_class(12), 0u);
}

TEST_F(Heaps, EachHeapTakesTheLargestSizeThatFits) {
    platform::set_memory_limit(20 * kMB);
    memory_class = 24;
    sound_disabled = 1; // no sample banks in this test
    ASSERT_EQ(heaps_setup(), 1);
    EXPECT_EQ(graphics_heap_size, 5 * kMB);
    ASSERT_NE(graphics_heap, nullptr);
}

// The three size checks together allow one answer. The limit is 1148576 bytes; starting at
// 2097152, 58 steps of 16384 give 1146880, which fits, while one step fewer gives 1163264, which
// does not.
TEST_F(Heaps, WithSoundOffOnlyTheGraphicsHeapShrinks) {
    platform::set_memory_limit(1 * kMB + 100000);
    memory_class = 16;
    sound_disabled = 1;
    ASSERT_EQ(heaps_setup(), 1);
    EXPECT_EQ(sound_heap, nullptr);
    EXPECT_LE(graphics_heap_size, 1 * kMB + 100000);
    EXPECT_EQ((2 * kMB - graphics_heap_size) % 16384, 0u);
    EXPECT_GT(graphics_heap_size + 16384, 1 * kMB + 100000);
}

// Shrinking has a lower bound: heaps_setup returns 0 and leaves graphics_heap null instead of
// settling for a tiny heap.
TEST_F(Heaps, TooLittleMemoryFails) {
    platform::set_memory_limit(400 * 1024);
    memory_class = 8;
    sound_disabled = 1;
    EXPECT_EQ(heaps_setup(), 0);
    EXPECT_EQ(graphics_heap, nullptr);
}

TEST(TextFile, StringsPastTheEndAreEmpty) {
    static const u8 file[] = {'o', 'n', 'e', 0, 't', 'w', 'o', 0, 'x', 0, 0, 0, 0, 0};
    // The size of 8 covers just "one" and "two" with their terminators. The 'x' behind them must
    // not turn up as entry 2.
    text_file_index(file, 8);
    EXPECT_STREQ(game_texts[0], "one");
    EXPECT_STREQ(game_texts[1], "two");
    EXPECT_STREQ(game_texts[2], "");
    EXPECT_STREQ(game_texts[885], "");
    // Indexing again with size 0 must replace the earlier entries, so entry 0 no longer reads
    // "one".
    text_file_index(file, 0);
    EXPECT_STREQ(game_texts[0], "");
}

TEST(RandomOffsets, DrawnFromSeedZero) {
    random_offset_table_init();
    u32 seed = 0;
    for (int i = 0; i < 512; ++i) {
        seed = random_step(seed);
        // The remainder is taken while seed is still unsigned, giving 0 to 126, and subtracting 63
        // centres it on -63 to 63. Casting first could produce negative remainders and break the
        // lower bound.
        ASSERT_EQ(random_offset_table[i], static_cast<s32>(seed % 127) - 63);
        ASSERT_GE(random_offset_table[i], -63);
        ASSERT_LE(random_offset_table[i], 63);
    }
}

} // namespace

namespace {

TEST_F(Heaps, WithoutAnySoundHeapTheGameGoesOnSilentWithAGraphicsHeap) {
    // Neither 2 MB heap fits: the sound heap is given up and the graphics heap shrinks
    // until it fits, so start-up never succeeds without a graphics heap.
    platform::set_memory_limit(1 * kMB + 500000);
    memory_class = 16;
    sound_disabled = 0;
    ASSERT_EQ(heaps_setup(), 1);
    EXPECT_NE(graphics_heap, nullptr);
    EXPECT_EQ(sound_heap, nullptr);
    // Sound was enabled on entry, so heaps_setup itself must set this flag when it gives up the
    // sound heap, while still returning 1.
    EXPECT_EQ(sound_disabled, 1u);
}

TEST_F(Heaps, BothShrinkTogetherWhenEqual) {
    platform::set_memory_limit(3 * kMB + 500000);
    memory_class = 16;
    sound_disabled = 0;
    ASSERT_EQ(heaps_setup(), 1);
    ASSERT_NE(graphics_heap, nullptr);
    // 2 MB each does not fit; both lose 16 KB a step until the two fit side by side.
    EXPECT_EQ(graphics_heap_size % 16384, 0u);
    // Doubling counts the sound heap at the same size. The limit is 3645728: 17 steps down from 2
    // MB give 1818624 each, 3637248 together, which fits; 16 steps would need 3670016.
    EXPECT_LE(2u * graphics_heap_size, 3 * kMB + 500000);
    EXPECT_GT(2u * (graphics_heap_size + 16384), 3 * kMB + 500000);
}

// The install configuration's INSTALL_PATH is taken whole, or refused when it is longer
// than the game keeps (a path cut short would name another folder).
TEST(InstallConfig, AnOverLongInstallPathIsRefusedNotCut) {
    const struct {
        size_t length;
        // The longest accepted path is one less than the array size, leaving room for the
        // terminating zero.
        bool kept;
    } cases[] = {{8, true}, {sizeof install_path - 1, true}, {sizeof install_path, false}, {400, false}};
    for (const auto& c : cases) {
        // The "D:\" prefix is three characters, so length must be at least 3 or the subtraction
        // wraps around.
        const std::string path = "D:\\" + std::string(c.length - 3, 'P');
        const std::string text = "INSTALL_PATH=" + path + "\r\nINSTALL_TYPE=MAX\r\nLANGUAGE=ENG\r\n";
        // Emptied before each case, so a refused path must leave it empty, with neither a
        // shortened path nor the previous case's value in it.
        install_path[0] = '\0';
        const int ok = install_config_parse(text.data(), static_cast<u32>(text.size()));
        EXPECT_EQ(ok, c.kept ? 1 : 0) << c.length;
        EXPECT_EQ(std::string(install_path), c.kept ? path : std::string()) << c.length;
    }
}

} // namespace
