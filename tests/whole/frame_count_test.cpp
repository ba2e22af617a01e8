// The frame counts of graphics and the swipe sheets, read from the built data set: the frame
// table the data builder wrote decodes to the counts its sprites have, a bad table is
// refused whole with a report, and a creature kind's swipe set loads.
#include "game/core/heap.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The built data set's installed tree, read and never written.
const fs::path kInstalled = fs::path(VORLAK_DATA_SET_DIR) / "C" / "VORLAK";

std::vector<CreatureFrame> built_frame_table() {
    std::ifstream in(kInstalled / "DATA" / "creature.tab", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<CreatureFrame> records(bytes.size() / sizeof(CreatureFrame));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(CreatureFrame));
    return records;
}

// Takes a table as the game's data load does: the heap takes the records, the view the
// counts, and a refusal of either drops both.
int take_frame_table(const std::vector<CreatureFrame>& records) {
    graphics_heap_set_frame_table(reinterpret_cast<const u8*>(records.data()),
                                  static_cast<u32>(records.size() * sizeof(CreatureFrame)));
    const int taken = graphic_frame_counts_set(creature_frame_table, creature_frame_count);
    if (!taken) graphics_heap_set_frame_table(nullptr, 0);
    return taken;
}

class BuiltFrameTable : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(std::string(VORLAK_DATA_SET_DIR) + ".built"))) {
            std::fprintf(stderr, "no data set: run the tests through ctest\n");
            std::exit(1);
        }
        records_ = built_frame_table();
        report_error_reset();
    }
    void TearDown() override {
        graphic_frame_counts_set(nullptr, 0);
        graphics_heap_set_frame_table(nullptr, 0);
    }
    std::vector<CreatureFrame> records_;
};

TEST_F(BuiltFrameTable, KnownGraphicsHaveTheFramesTheirSpritesHave) {
    ASSERT_EQ(records_.size(), kSpriteFrameCount + 1u);
    ASSERT_EQ(take_frame_table(records_), 1);
    EXPECT_EQ(report_error_count(), 0u);
    struct {
        s32 graphic, frames;
        const char* words;
    } cases[] = {
        {0, 6, "the first kind standing, five views of six"},
        {1, 6, "walking"},
        {2, 1, "hurt, one frame a view"},
        {4, 5, "attacking"},
        {5, 5, "casting or working"},
        {7, 1, "resting"},
        {120, 6, "kind 15 standing"},
        {255, 1, "kind 31 resting, the last kind graphic"},
        {112, 8, "the large flame"},
        {113, 8, "the small flame"},
        {819, 4, "the chicken standing"},
        {820, 4, "the chicken walking"},
        {500, 7, "a token below 933"},
        {782, 7, "a hand graphic"},
        {933, 6, "a token from 933"},
        {981, 8, "the last graphic"},
        {982, 0, "past the last graphic"},
        {-1, 0, "a negative number"},
    };
    for (const auto& c : cases) EXPECT_EQ(graphic_frame_count(c.graphic), c.frames) << c.words;
    // The animation speed that plays a graphic in a number of turns reads the same counts.
    EXPECT_EQ(get_anim_speed_for_turns(0, 3), 6 * 256 / 3);
    // Every graphic's frames lie within its own records.
    for (int g = 0; g < GRAPHICS_COUNT; ++g) {
        const CreatureFrame& first = records_[graphic_first_frame[g]];
        const u32 frames = first.frames_per_view * (first.view_layout ? 5u : 1u);
        EXPECT_EQ(frames, u32(graphic_first_frame[g + 1] - graphic_first_frame[g])) << "graphic " << g;
    }
}

TEST_F(BuiltFrameTable, ABadTableIsRefusedWholeWithAReport) {
    struct {
        u32 record; // record changed, or the records kept when `cut`
        int frames; // its frames per view (-1 unchanged)
        int layout; // its view layout (-1 unchanged)
        bool cut;   // the table cut to `record` records
        int taken;
        const char* names; // in the report
        const char* words;
    } cases[] = {
        {30, 7, -1, false, 0, "graphic 1 has 35 frames", "five views of seven run into the next graphic"},
        {9141, 9, -1, false, 0, "graphic 981 has 9 frames", "the last graphic runs past the table"},
        {1, 200, 2, false, 1, "", "a record that is no graphic's first is not read for a count"},
        {graphic_first_frame[500], 7, 2, false, 0, "graphic 500 has 35 frames",
         "a one-view token made five views"},
        {graphic_first_frame[500], 255, -1, false, 0, "graphic 500 has 255 frames", "255 frames of one view"},
        {9145, -1, -1, true, 0, "graphic 981 has 8 frames", "the table ends inside the last graphic"},
        {9142, -1, -1, true, 1, "", "the table ends where the last graphic starts: it has none"},
    };
    for (const auto& c : cases) {
        std::vector<CreatureFrame> table = records_;
        if (c.cut) {
            table.resize(c.record);
        } else {
            if (c.frames >= 0) table[c.record].frames_per_view = static_cast<u8>(c.frames);
            if (c.layout >= 0) table[c.record].view_layout = static_cast<u8>(c.layout);
        }
        report_error_reset();
        EXPECT_EQ(take_frame_table(table), c.taken) << c.words;
        if (c.taken) {
            EXPECT_EQ(report_error_count(), 0u) << c.words;
            EXPECT_EQ(graphic_frame_count(0), 6) << c.words;
            EXPECT_NE(creature_frame_table, nullptr) << c.words;
        } else {
            ASSERT_EQ(report_error_count(), 1u) << c.words;
            EXPECT_NE(std::string(report_error_last()).find(c.names), std::string::npos)
                << c.words << ": " << report_error_last();
            // Nothing of a refused table is kept: no counts, no frames for the heap.
            EXPECT_EQ(graphic_frame_count(0), 0) << c.words;
            EXPECT_EQ(graphic_frame_count(112), 0) << c.words;
            EXPECT_EQ(creature_frame_table, nullptr) << c.words;
        }
    }
    // The cut table without the last graphic keeps every other graphic's count.
    std::vector<CreatureFrame> table = records_;
    table.resize(9142);
    ASSERT_EQ(take_frame_table(table), 1);
    EXPECT_EQ(graphic_frame_count(981), 0);
    EXPECT_EQ(graphic_frame_count(980), 6);
}

// The swipe sheets of every set load from the built tree, one set at a time.
TEST(BuiltSwipeSheets, EachKindsSetLoadsAndReplacesTheLastOne) {
    ASSERT_TRUE(fs::exists(fs::path(std::string(VORLAK_DATA_SET_DIR) + ".built")));
    const fs::path back = fs::current_path();
    fs::current_path(kInstalled);
    ::setenv("VORLAK_ROOT", VORLAK_DATA_SET_DIR, 1);
    platform::files_reset();
    report_error_reset();
    struct {
        u8 model;
        s32 set;
    } cases[] = {{CREATURE_MODEL_IMP, 1}, {2, 2}, {2, 2}, {CREATURE_MODEL_KNIGHT, 4}, {13, 5}};
    for (const auto& c : cases) {
        Thing creature{};
        creature.model = c.model;
        EXPECT_EQ(swipe_graphics_load(&creature), 1) << "kind " << int(c.model);
        EXPECT_EQ(swipe_graphics_set(), c.set) << "kind " << int(c.model);
    }
    // Kind 0 has no set: nothing is loaded and the last set stays.
    Thing none{};
    EXPECT_EQ(swipe_graphics_load(&none), 0);
    EXPECT_EQ(swipe_graphics_set(), 5);
    swipe_graphics_free();
    EXPECT_EQ(swipe_graphics_set(), 0);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    fs::current_path(back);
    ::unsetenv("VORLAK_ROOT");
    platform::files_reset();
}

} // namespace
