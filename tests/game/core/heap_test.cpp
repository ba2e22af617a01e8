#include "game/core/heap.h"

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/tools.h"
#include "library/dos/memory.h"
#include "library/general/log.h"
#include "platform/files.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A frame of the fixture: a solid box of run-length lines (w x h), or raw bytes of a size.
struct FrameSpec {
    u8 width, height;
    u32 raw_size; // used when width is 0
};

// A graphic: its frames per view and whether it has five views.
struct GraphicSpec {
    u8 frames_per_view;
    bool five_views;
    FrameSpec frame;
};

std::vector<u8> frame_pixels(const FrameSpec& f, u8 colour) {
    std::vector<u8> out;
    if (!f.width) return std::vector<u8>(f.raw_size, 0x7F);
    for (int y = 0; y < f.height; ++y) {
        out.push_back(f.width);
        for (int x = 0; x < f.width; ++x) out.push_back(static_cast<u8>(colour + y));
        out.push_back(0);
    }
    return out;
}

// Writes creature.kvp for the graphics and returns the frame table (one record more than
// frames) and the first frame of each graphic.
struct Fixture {
    std::vector<CreatureFrame> table;
    std::vector<u8> kvp;
    std::vector<u32> first;
};

Fixture build(const std::vector<GraphicSpec>& graphics) {
    Fixture fx;
    for (const auto& g : graphics) {
        fx.first.push_back(static_cast<u32>(fx.table.size()));
        const u32 frames = g.frames_per_view * (g.five_views ? 5u : 1u);
        for (u32 i = 0; i < frames; ++i) {
            CreatureFrame r{};
            r.offset = static_cast<u32>(fx.kvp.size());
            r.cropped_width = g.frame.width;
            r.cropped_height = g.frame.height;
            r.full_width = g.frame.width;
            r.full_height = g.frame.height;
            if (i == 0) {
                r.view_layout = g.five_views ? 2 : 0;
                r.frames_per_view = g.frames_per_view;
            }
            const auto px = frame_pixels(g.frame, static_cast<u8>(fx.table.size()));
            fx.kvp.insert(fx.kvp.end(), px.begin(), px.end());
            fx.table.push_back(r);
        }
    }
    CreatureFrame end{};
    end.offset = static_cast<u32>(fx.kvp.size());
    fx.table.push_back(end);
    return fx;
}

struct GraphicsHeap : ::testing::Test {
    fs::path root;
    fs::path saved_cwd;
    std::vector<CreatureFrame> table;

    void SetUp() override {
        saved_cwd = fs::current_path();
        char name[] = "/tmp/vorlak-heap-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = fs::canonical(name);
        fs::create_directories(root / "C" / "VORLAK" / "DATA");
        setenv("VORLAK_ROOT", root.c_str(), 1);
        fs::current_path(root / "C");
        platform::files_reset();
        std::snprintf(install_path, sizeof install_path, "C:\\VORLAK");
        report_error_reset();
    }
    void TearDown() override {
        graphics_heap_close();
        graphics_heap_set_frame_table(nullptr, 0);
        fs::current_path(saved_cwd);
        fs::remove_all(root);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
    }
    void write_kvp(const std::vector<u8>& bytes) {
        std::ofstream out(root / "C" / "VORLAK" / "DATA" / "CREATURE.KVP", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Installs the fixture and a heap of `size` bytes.
    void start(const Fixture& fx, u32 size) {
        write_kvp(fx.kvp);
        table = fx.table;
        ASSERT_EQ(graphics_heap_set_frame_table(reinterpret_cast<const u8*>(table.data()),
                                                static_cast<u32>(table.size() * sizeof(CreatureFrame))),
                  1);
        graphics_heap = static_cast<u8*>(ZtMemoryAlloc(size));
        graphics_heap_size = size;
        ASSERT_EQ(graphics_heap_setup(), 1);
        ASSERT_NE(graphics_heap_manager, nullptr);
    }
    static bool resident(u32 f) {
        return sprite_frame_handles[0][f] && sprite_frame_handles[0][f] == sprite_frame_handles[1][f];
    }
    static int resident_count(u32 first, u32 count) {
        int n = 0;
        for (u32 f = first; f < first + count; ++f) n += resident(f);
        return n;
    }
    static bool nothing_locked() {
        for (HeapBlock* b = heapmgr_first(graphics_heap_manager); b;
             b = heapmgr_next(graphics_heap_manager, b))
            if (v(b->flags) & kHeapBlockLocked) return false;
        return true;
    }
    bool matches_file(u32 f, const Fixture& fx) {
        const u8* data = graphics_heap_frame_data(f);
        const u32 size = table[f + 1].offset - table[f].offset;
        return data && std::memcmp(data, fx.kvp.data() + table[f].offset, size) == 0;
    }
};

// Frames of 30 x 30 run-length lines: 960 bytes each.
constexpr FrameSpec kBox{30, 30, 0};
constexpr u32 kBoxBytes = 30 * 32;

TEST_F(GraphicsHeap, LoadsAWholeAnimationOnDemand) {
    const Fixture fx = build({{2, true, kBox}, {3, false, kBox}});
    start(fx, 64 * 1024);
    EXPECT_EQ(graphics_heap_anim_frames(0), 10u);
    EXPECT_EQ(graphics_heap_anim_frames(10), 3u);
    EXPECT_EQ(resident_count(0, 13), 0);
    ASSERT_EQ(graphics_heap_load_anim(0), 1);
    EXPECT_EQ(resident_count(0, 10), 10);
    EXPECT_EQ(resident_count(10, 3), 0);
    for (u32 f = 0; f < 10; ++f) {
        EXPECT_TRUE(matches_file(f, fx)) << f;
        EXPECT_EQ(v(sprite_frame_handles[0][f]->owner), f);
    }
    EXPECT_TRUE(nothing_locked());
    // A second load touches what is resident and reads nothing.
    ASSERT_EQ(graphics_heap_fetch_anim(0), 1);
    EXPECT_EQ(graphics_heap_counters.frames_loaded, 10u);
    ASSERT_EQ(graphics_heap_fetch_anim(10), 1);
    EXPECT_EQ(resident_count(10, 3), 3);
    EXPECT_EQ(graphics_heap_load_frame(10), sprite_frame_handles[0][10]);
    EXPECT_EQ(v(graphics_heap_manager->blocks_in_use), 13);
    EXPECT_TRUE(nothing_locked());
    EXPECT_EQ(heapmgr_check(graphics_heap_manager), 1);
}

TEST_F(GraphicsHeap, EvictsTheLeastRecentlyUsedButNeverItsOwnFrames) {
    // Room for 12 frames: two graphics of 10 frames cannot both stay.
    const Fixture fx = build({{2, true, kBox}, {2, true, kBox}, {1, false, kBox}});
    // 11992 bytes: 23 descriptors and an arena of 11312 bytes, room for 11 frames.
    start(fx, 36 + 28 * 12 + 12 * kBoxBytes + 100);
    ASSERT_EQ(v(graphics_heap_manager->arena_size) / static_cast<s32>(kBoxBytes), 11);
    ASSERT_EQ(graphics_heap_load_anim(20), 1); // one frame, the oldest
    ASSERT_EQ(graphics_heap_load_anim(0), 1);
    // Loading the second graphic throws out the oldest frames first: frame 20, then the
    // first graphic's in the order they came in.
    ASSERT_EQ(graphics_heap_load_anim(10), 1);
    EXPECT_EQ(resident_count(10, 10), 10);
    EXPECT_FALSE(resident(20));
    EXPECT_EQ(resident_count(0, 10), 1); // frames 0..8 thrown out, frame 9 stays
    EXPECT_TRUE(resident(9));
    EXPECT_FALSE(resident(8));
    EXPECT_EQ(graphics_heap_counters.frames_evicted, 10u);
    for (u32 f = 10; f < 20; ++f) EXPECT_TRUE(matches_file(f, fx)) << f;
    EXPECT_TRUE(matches_file(9, fx));
    // Touching keeps a graphic: the first one again throws the second one's oldest out.
    ASSERT_EQ(graphics_heap_load_anim(0), 1);
    EXPECT_EQ(resident_count(0, 10), 10);
    EXPECT_TRUE(nothing_locked());
    EXPECT_EQ(heapmgr_check(graphics_heap_manager), 1);
}

TEST_F(GraphicsHeap, AnAnimationLargerThanTheHeapFailsCleanly) {
    const Fixture fx = build({{4, true, kBox}, {1, false, kBox}});
    start(fx, 16 * 1024); // 32 descriptors, room for 16 of its 20 frames
    EXPECT_EQ(graphics_heap_load_anim(0), 0);
    EXPECT_NE(std::string(report_error_last()).find("Unable to find freeable item"), std::string::npos);
    EXPECT_EQ(resident_count(0, 20), 16);
    EXPECT_TRUE(nothing_locked());
    EXPECT_EQ(heapmgr_check(graphics_heap_manager), 1);
    // Everything it loaded can be thrown out again.
    ASSERT_EQ(graphics_heap_load_anim(20), 1);
    EXPECT_TRUE(matches_file(20, fx));
    EXPECT_EQ(resident_count(0, 20), 15);
}

TEST_F(GraphicsHeap, EvictionCap) {
    // 150 tiny frames fill the start of the heap, then a frame that needs all but a few of
    // their bytes: 100 are thrown out, still without room.
    std::vector<GraphicSpec> graphics(150, GraphicSpec{1, false, FrameSpec{1, 1, 0}});
    const u32 size = 128 * 1024; // 256 descriptors
    const u32 arena = size - 36 - 28 * 256;
    graphics.push_back({1, false, FrameSpec{0, 0, arena - 150 * 3 + 120 * 3}});
    const Fixture fx = build(graphics);
    start(fx, size);
    for (u32 f = 0; f < 150; ++f) ASSERT_EQ(graphics_heap_load_anim(f), 1);
    report_error_reset();
    EXPECT_EQ(graphics_heap_load_anim(150), 0);
    EXPECT_NE(std::string(report_error_last()).find("Unable to make room for new item on heap"),
              std::string::npos);
    EXPECT_EQ(graphics_heap_counters.frames_evicted, 100u);
    EXPECT_EQ(resident_count(0, 150), 50);
    EXPECT_EQ(heapmgr_check(graphics_heap_manager), 1);
}

TEST_F(GraphicsHeap, BadTablesAndTruncatedFilesAreRefused) {
    Fixture fx = build({{2, true, kBox}, {3, false, kBox}});
    // Too short a table.
    EXPECT_EQ(graphics_heap_set_frame_table(reinterpret_cast<const u8*>(fx.table.data()), 31), 0);
    EXPECT_EQ(creature_frame_table, nullptr);

    // Offsets that run backwards, past the file, and an animation longer than the table.
    fx.table[3].offset = fx.table[2].offset - 1;
    fx.table[12].offset = 0xFFFFFFF0u;
    fx.table[10].frames_per_view = 200;
    start(fx, 64 * 1024);
    const s32 blocks = v(graphics_heap_manager->blocks_in_use);
    EXPECT_EQ(graphics_heap_load_frame(2), nullptr);
    EXPECT_EQ(graphics_heap_load_frame(11), nullptr);
    EXPECT_EQ(graphics_heap_anim_frames(10), 0u);
    EXPECT_EQ(graphics_heap_load_anim(10), 0);
    EXPECT_EQ(graphics_heap_load_anim(0), 0);
    EXPECT_EQ(graphics_heap_load_frame(kSpriteFrameCount), nullptr);
    EXPECT_EQ(graphics_heap_load_anim(kSpriteFrameCount + 5), 0);
    EXPECT_EQ(graphics_heap_load_frame(static_cast<u32>(table.size()) - 1), nullptr); // no end record
    EXPECT_TRUE(nothing_locked());
    EXPECT_EQ(v(graphics_heap_manager->blocks_in_use), blocks + 2); // frames 0 and 1 came in
    EXPECT_EQ(heapmgr_check(graphics_heap_manager), 1);

    // A truncated sprite file: the frames past its end are refused, those before load.
    graphics_heap_close();
    fx = build({{2, true, kBox}});
    fx.kvp.resize(fx.kvp.size() - 100);
    start(fx, 64 * 1024);
    EXPECT_EQ(graphics_heap_load_anim(0), 0);
    EXPECT_EQ(resident_count(0, 9), 9);
    EXPECT_FALSE(resident(9));

    // Pixels that are not run-length lines of the frame's size: refused, the block freed.
    graphics_heap_close();
    fx = build({{1, false, kBox}, {1, false, kBox}});
    fx.kvp[0] = 100;                     // a run wider than the frame
    fx.kvp[kBoxBytes + 2 * 32 + 31] = 5; // a line of the second frame does not end
    start(fx, 64 * 1024);
    EXPECT_EQ(graphics_heap_load_anim(0), 0);
    EXPECT_EQ(graphics_heap_load_anim(1), 0);
    EXPECT_EQ(v(graphics_heap_manager->blocks_in_use), 0);
}

TEST_F(GraphicsHeap, FramesAsSpritesFollowTheirBlocks) {
    const Fixture fx = build({{1, false, kBox}, {1, false, kBox}, {1, false, kBox}});
    start(fx, 64 * 1024);
    for (u32 g = 0; g < 3; ++g) ASSERT_EQ(graphics_heap_load_anim(g), 1);
    ZkSprite before{};
    ASSERT_EQ(graphics_heap_frame_sprite(2, &before), 1);
    EXPECT_EQ(v(before.width), 30);
    EXPECT_EQ(v(before.height), 30);
    EXPECT_EQ(ZtAddressToPointer(v(before.data)), graphics_heap_frame_data(2));
    // Frame 0 goes: frame 1 slides down, a compaction step brings frame 2 after it.
    heapmgr_free(graphics_heap_manager, sprite_frame_handles[0][0]);
    sprite_frame_handles[0][0] = sprite_frame_handles[1][0] = nullptr;
    graphics_heap_compact_step();
    ZkSprite after{};
    ASSERT_EQ(graphics_heap_frame_sprite(2, &after), 1);
    EXPECT_NE(v(after.data), v(before.data));
    EXPECT_EQ(ZtAddressToPointer(v(after.data)), graphics_heap_frame_data(2));
    EXPECT_TRUE(matches_file(2, fx));
    EXPECT_TRUE(matches_file(1, fx));
    EXPECT_EQ(graphics_heap_frame_sprite(0, &after), 0);
}

TEST_F(GraphicsHeap, SetupResetAndTheSpriteFile) {
    // No memory.
    EXPECT_EQ(graphics_heap_setup(), 0);
    EXPECT_NE(std::string(report_error_last()).find("Graphics Heap not allocated"), std::string::npos);
    // Too little memory for the manager.
    graphics_heap = static_cast<u8*>(ZtMemoryAlloc(32));
    graphics_heap_size = 32;
    EXPECT_EQ(graphics_heap_setup(), 0);
    EXPECT_NE(std::string(report_error_last()).find("NOT ENOUGH MEMORY TO INITIALISE HEAP."),
              std::string::npos);
    graphics_heap_release();
    // Descriptors by size.
    for (auto [size, descriptors] :
         {std::pair<u32, s32>{4u << 20, 8192}, {8u << 20, 9149}, {768u << 10, 1536}}) {
        graphics_heap = static_cast<u8*>(ZtMemoryAlloc(size));
        graphics_heap_size = size;
        ASSERT_EQ(graphics_heap_setup(), 1);
        EXPECT_EQ(v(graphics_heap_manager->descriptor_count), descriptors);
        graphics_heap_release();
        EXPECT_EQ(graphics_heap_manager, nullptr);
    }
    // No sprite file: the set-up goes on, loading fails.
    const Fixture fx = build({{1, false, kBox}});
    table = fx.table;
    graphics_heap_set_frame_table(reinterpret_cast<const u8*>(table.data()),
                                  static_cast<u32>(table.size() * sizeof(CreatureFrame)));
    graphics_heap = static_cast<u8*>(ZtMemoryAlloc(64 * 1024));
    graphics_heap_size = 64 * 1024;
    report_error_reset();
    ASSERT_EQ(graphics_heap_setup(), 1);
    EXPECT_NE(
        std::string(report_error_last()).find("can not open creature.kvp C:\\VORLAK\\DATA\\creature.kvp"),
        std::string::npos);
    EXPECT_EQ(graphics_heap_load_anim(0), 0);
    EXPECT_NE(std::string(report_error_last()).find("Load Fail On VorlSprite"), std::string::npos);
    // With the file: loads; a reset forgets everything until the next setup.
    write_kvp(fx.kvp);
    ASSERT_EQ(graphics_heap_setup(), 1);
    ASSERT_EQ(graphics_heap_load_anim(0), 1);
    graphics_heap_reset();
    EXPECT_FALSE(resident(0));
    EXPECT_EQ(graphics_heap_load_anim(0), 0);
    EXPECT_EQ(creature_sprite_file_length(), 0u);
    ASSERT_EQ(graphics_heap_setup(), 1);
    EXPECT_EQ(v(graphics_heap_manager->blocks_in_use), 0);
    ASSERT_EQ(graphics_heap_load_anim(0), 1);
}

TEST_F(GraphicsHeap, AllocationByMemoryClass) {
    const s32 saved = memory_class;
    ZtErrorLogReset();
    ZtErrorLogSetup(nullptr, "ERROR.LOG", 0);
    struct Case {
        s32 cls;
        u32 size;
    } cases[] = {{32, 8u << 20}, {24, 5u << 20}, {16, 2u << 20}, {8, 768u << 10}, {0, 768u << 10}};
    for (const auto& c : cases) {
        memory_class = c.cls;
        ASSERT_EQ(graphics_heap_allocate(), 1);
        EXPECT_EQ(graphics_heap_size, c.size) << c.cls;
        EXPECT_EQ(std::string(ZtErrorLogLastLine()), "GraphicsHeap Size " + std::to_string(c.size) + "\n");
    }
    // Allocating again reports and replaces the old memory.
    report_error_reset();
    ASSERT_EQ(graphics_heap_allocate(), 1);
    EXPECT_NE(std::string(report_error_last()).find("Graphics heap already allocated"), std::string::npos);
    ASSERT_EQ(graphics_heap_open(), 1);
    EXPECT_NE(graphics_heap_manager, nullptr);
    graphics_heap_close();
    EXPECT_EQ(graphics_heap, nullptr);
    memory_class = saved;
}

} // namespace
