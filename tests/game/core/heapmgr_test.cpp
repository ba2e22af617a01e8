#include "game/core/heapmgr.h"

#include "game/core/tools.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr u32 kOverhead(s32 descriptors) {
    return 36u + 28u * static_cast<u32>(descriptors);
}

// A heap over memory of its own; blocks' data are filled with a pattern of their owner so
// that every slide can be checked.
struct HeapFixture : ::testing::Test {
    std::vector<u8> memory;
    Heap* heap = nullptr;

    void make(u32 arena, s32 descriptors) {
        memory.assign(kOverhead(descriptors) + arena, 0xEE);
        heap = heapmgr_init(memory.data(), static_cast<u32>(memory.size()), descriptors);
        ASSERT_NE(heap, nullptr);
    }
    u32 offset(const HeapBlock* b) const { return v(b->address) - kOverhead(v(heap->descriptor_count)); }
    HeapBlock* alloc(u32 size, u16 owner) {
        HeapBlock* b = heapmgr_alloc(heap, size);
        if (b) {
            b->owner = owner;
            std::memset(heapmgr_block_data(heap, b), static_cast<int>(owner & 0xFF), size);
        }
        return b;
    }
    bool intact(const HeapBlock* b) {
        const u8* p = heapmgr_block_data(heap, b);
        for (u32 i = 0; i < v(b->size); ++i)
            if (p[i] != static_cast<u8>(v(b->owner) & 0xFF)) return false;
        return true;
    }
    std::vector<u16> use_order() {
        std::vector<u16> order;
        for (HeapBlock* b = heapmgr_oldest(heap); b; b = heapmgr_newer(heap, b)) order.push_back(v(b->owner));
        return order;
    }
};

TEST(HeapInit, SizesAndDescriptors) {
    std::vector<u8> memory(kOverhead(10) + 1, 0xFF);
    struct Case {
        u32 size;
        s32 descriptors;
        bool ok;
    } cases[] = {
        {kOverhead(10) + 1, 10, true},  {kOverhead(10), 10, false}, {37, 0, true}, {36, 0, false},
        {kOverhead(10) + 1, -1, false},
    };
    for (const auto& c : cases) {
        std::fill(memory.begin(), memory.end(), 0xFF);
        Heap* heap = heapmgr_init(memory.data(), c.size, c.descriptors);
        ASSERT_EQ(heap != nullptr, c.ok) << c.size << " " << c.descriptors;
        if (!heap) continue;
        EXPECT_EQ(v(heap->arena_size), static_cast<s32>(c.size - kOverhead(c.descriptors)));
        EXPECT_EQ(v(heap->arena_start), kOverhead(c.descriptors));
        EXPECT_EQ(v(heap->arena_end), c.size);
        EXPECT_EQ(v(heap->blocks_in_use), 0);
        EXPECT_EQ(v(heap->first_block), 0u);
        // Descriptors are cleared even over memory that held something.
        for (s32 i = 0; i < c.descriptors; ++i) EXPECT_EQ(v(heapmgr_descriptor(heap, i)->flags), 0);
        EXPECT_EQ(heapmgr_check(heap), 1);
    }
    EXPECT_EQ(heapmgr_init(nullptr, 1000, 1), nullptr);
}

TEST_F(HeapFixture, ExactArenaFitsOneByteMoreDoesNot) {
    make(1000, 4);
    EXPECT_EQ(heapmgr_alloc(heap, 1001), nullptr);
    HeapBlock* b = heapmgr_alloc(heap, 1000);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(offset(b), 0u);
    EXPECT_EQ(heapmgr_alloc(heap, 1), nullptr);
    EXPECT_EQ(heapmgr_free_bytes(heap), 0);
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, FirstFitAndSlideOnFree) {
    make(1000, 8);
    HeapBlock* a = alloc(100, 1);
    HeapBlock* b = alloc(200, 2);
    HeapBlock* c = alloc(300, 3);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(offset(a), 0u);
    EXPECT_EQ(offset(b), 100u);
    EXPECT_EQ(offset(c), 300u);
    // Freeing the first slides the second to the arena start and leaves a gap before the third.
    EXPECT_EQ(heapmgr_free(heap, a), 1);
    EXPECT_EQ(offset(b), 0u);
    EXPECT_EQ(offset(c), 300u);
    EXPECT_TRUE(intact(b));
    EXPECT_TRUE(intact(c));
    // First fit: a block that fits the 100-byte gap goes there, a larger one after the third.
    HeapBlock* d = alloc(150, 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(offset(d), 600u);
    HeapBlock* e = alloc(100, 5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(offset(e), 200u);
    // Not enough free bytes at all, and enough bytes but no gap large enough.
    EXPECT_EQ(heapmgr_free_bytes(heap), 250);
    EXPECT_EQ(heapmgr_alloc(heap, 251), nullptr);
    HeapBlock* f = alloc(250, 6);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(offset(f), 750u);
    for (HeapBlock* x : {b, c, d, e, f}) EXPECT_TRUE(intact(x));
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, GapBeforeFirstBlockIsUsed) {
    make(1000, 8);
    HeapBlock* a = alloc(100, 1);
    HeapBlock* b = alloc(100, 2);
    heapmgr_fix(b);
    // b is fixed: freeing a leaves b in place and a gap at the arena start.
    heapmgr_free(heap, a);
    EXPECT_EQ(offset(b), 100u);
    HeapBlock* c = alloc(100, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(offset(c), 0u);
    EXPECT_EQ(heapmgr_first(heap), c);
    EXPECT_EQ(heapmgr_next(heap, c), b);
    EXPECT_TRUE(intact(b));
    EXPECT_EQ(heapmgr_check(heap), 1);

    // Enough free bytes in two gaps, but no single gap large enough.
    make(300, 8);
    a = alloc(100, 1);
    b = alloc(100, 2);
    c = alloc(100, 3);
    heapmgr_fix(b);
    heapmgr_free(heap, a);
    heapmgr_free(heap, c);
    EXPECT_EQ(heapmgr_free_bytes(heap), 200);
    EXPECT_EQ(heapmgr_alloc(heap, 150), nullptr);
    EXPECT_NE(heapmgr_alloc(heap, 100), nullptr);
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, TouchOrderAndOldestUnlocked) {
    make(1000, 8);
    HeapBlock* blocks[4];
    for (u16 i = 0; i < 4; ++i) blocks[i] = alloc(50, static_cast<u16>(10 + i));
    EXPECT_EQ(use_order(), (std::vector<u16>{10, 11, 12, 13}));
    heapmgr_touch(heap, blocks[0]);
    heapmgr_touch(heap, blocks[2]);
    EXPECT_EQ(use_order(), (std::vector<u16>{11, 13, 10, 12}));
    heapmgr_touch(heap, blocks[2]); // already the newest
    EXPECT_EQ(use_order(), (std::vector<u16>{11, 13, 10, 12}));
    heapmgr_lock(blocks[1]);
    EXPECT_EQ(heapmgr_free_oldest(heap), 13); // 11 is locked
    EXPECT_EQ(use_order(), (std::vector<u16>{11, 10, 12}));
    heapmgr_lock(blocks[0]);
    heapmgr_lock(blocks[2]);
    EXPECT_EQ(heapmgr_free_oldest(heap), -1);
    heapmgr_unlock(blocks[2]);
    EXPECT_EQ(heapmgr_free_oldest(heap), 12);
    EXPECT_EQ(v(heap->blocks_in_use), 2);
    EXPECT_EQ(heapmgr_check(heap), 1);
    Heap* none = nullptr;
    EXPECT_EQ(heapmgr_free_oldest(none), -1);
}

TEST_F(HeapFixture, DescriptorExhaustion) {
    make(1000, 3);
    HeapBlock* a = alloc(10, 1);
    ASSERT_NE(alloc(10, 2), nullptr);
    ASSERT_NE(alloc(10, 3), nullptr);
    EXPECT_EQ(heapmgr_alloc(heap, 10), nullptr);
    heapmgr_free(heap, a);
    HeapBlock* d = alloc(10, 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, a); // the freed descriptor is reused
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, FreeRefusesWhatIsNotAUsedBlock) {
    make(1000, 4);
    HeapBlock* a = alloc(10, 1);
    EXPECT_EQ(heapmgr_free(heap, a), 1);
    report_error_reset();
    EXPECT_EQ(heapmgr_free(heap, a), -1); // twice
    HeapBlock outside{};
    EXPECT_EQ(heapmgr_free(heap, &outside), -1);
    EXPECT_EQ(heapmgr_free(heap, reinterpret_cast<HeapBlock*>(memory.data() + 37)), -1); // misaligned
    EXPECT_EQ(heapmgr_free(heap, nullptr), -1);
    EXPECT_EQ(report_error_count(), 4u);
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, CompactStepAndFullCompaction) {
    make(1000, 8);
    HeapBlock* b[7];
    for (u16 i = 0; i < 7; ++i) b[i] = alloc(100, static_cast<u16>(i + 1));
    // Each free slides only its follower and leaves a gap behind it.
    heapmgr_free(heap, b[1]); // b2 slides to 100, gap 200..300
    heapmgr_free(heap, b[4]); // b5 slides to 400, gap 500..600
    EXPECT_EQ(offset(b[2]), 100u);
    EXPECT_EQ(offset(b[3]), 300u);
    EXPECT_EQ(offset(b[5]), 400u);
    EXPECT_EQ(offset(b[6]), 600u);
    // One step closes the first gap only; the rest keeps its place.
    EXPECT_EQ(heapmgr_compact_step(heap), 1);
    EXPECT_EQ(offset(b[3]), 200u);
    EXPECT_EQ(offset(b[5]), 400u);
    EXPECT_EQ(heapmgr_compact_step(heap), 1);
    EXPECT_EQ(offset(b[5]), 300u);
    EXPECT_EQ(offset(b[6]), 600u);
    EXPECT_EQ(heapmgr_compact_step(heap), 1);
    EXPECT_EQ(offset(b[6]), 400u);
    EXPECT_EQ(heapmgr_compact_step(heap), 0);
    for (int i : {0, 2, 3, 5, 6}) EXPECT_TRUE(intact(b[i])) << i;

    // Full compaction: gaps everywhere, a fixed block stays, and a first block that is not at
    // the arena start stays too.
    make(1000, 8);
    for (u16 i = 0; i < 6; ++i) b[i] = alloc(100, static_cast<u16>(i + 1));
    heapmgr_fix(b[1]);
    heapmgr_fix(b[3]);
    heapmgr_free(heap, b[0]); // b1 fixed: gap 0..100 before the first block
    heapmgr_free(heap, b[2]); // b3 fixed: gap 200..300
    heapmgr_free(heap, b[4]); // b5 slides to 400
    EXPECT_EQ(offset(b[5]), 400u);
    b[3]->flags = static_cast<u8>(v(b[3]->flags) & ~kHeapBlockFixed);
    heapmgr_compact(heap);
    EXPECT_EQ(offset(b[1]), 100u); // the first block never moves
    EXPECT_EQ(offset(b[3]), 200u);
    EXPECT_EQ(offset(b[5]), 300u);
    for (int i : {1, 3, 5}) EXPECT_TRUE(intact(b[i])) << i;
    // Only the gap before the first block remains; a step finds nothing to do.
    EXPECT_EQ(heapmgr_compact_step(heap), 0);
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, CompactionKeepsFixedBlocks) {
    make(1000, 8);
    HeapBlock* b[4];
    for (u16 i = 0; i < 4; ++i) b[i] = alloc(100, static_cast<u16>(i + 1));
    heapmgr_fix(b[2]);
    heapmgr_fix(b[3]);
    heapmgr_free(heap, b[1]); // b2 fixed: gap 100..200
    EXPECT_EQ(heapmgr_compact_step(heap), 0);
    heapmgr_compact(heap);
    EXPECT_EQ(offset(b[2]), 200u);
    EXPECT_EQ(offset(b[3]), 300u);
    EXPECT_EQ(heapmgr_check(heap), 1);
}

TEST_F(HeapFixture, ShowBlocks) {
    make(1000, 4);
    char text[1024];
    EXPECT_EQ(heapmgr_show_blocks(heap, 0, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    HeapBlock* a = alloc(100, 1);
    alloc(100, 2);
    alloc(100, 3);
    heapmgr_free(heap, a);
    // Header, first gap, three lines for two blocks and the gap between them, the tail gap.
    EXPECT_EQ(heapmgr_show_blocks(heap, 0, 0, text, sizeof text), 6);
    const std::string s = text;
    EXPECT_NE(s.find("Gap to first block 0\n"), std::string::npos);
    EXPECT_NE(s.find(", Size 1000\n"), std::string::npos);
    EXPECT_NE(s.find("Gap   Start"), std::string::npos);
    EXPECT_NE(s.find(", Size 700\n"), std::string::npos);
    char tiny[8];
    EXPECT_EQ(heapmgr_show_blocks(heap, 0, 0, tiny, sizeof tiny), 6);
    EXPECT_LT(std::strlen(tiny), sizeof tiny);
}

// Random work against a model of the expected contents: the invariants hold and no slide
// ever loses a byte.
TEST_F(HeapFixture, RandomWorkKeepsInvariantsAndData) {
    make(4096, 24);
    u32 seed = 12345;
    auto next = [&seed](u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<HeapBlock*> live;
    u16 owner = 0;
    for (int step = 0; step < 20000; ++step) {
        const u32 op = next(10);
        if (op < 4) {
            HeapBlock* b = alloc(1 + next(400), ++owner);
            if (b) live.push_back(b);
        } else if (op < 6 && !live.empty()) {
            const size_t i = next(static_cast<u32>(live.size()));
            const u16 own = v(live[i]->owner);
            ASSERT_EQ(heapmgr_free(heap, live[i]), own);
            live.erase(live.begin() + static_cast<long>(i));
        } else if (op == 6) {
            const s32 own = heapmgr_free_oldest(heap);
            if (own >= 0) std::erase_if(live, [](HeapBlock* b) { return v(b->flags) == 0; });
        } else if (op == 7 && !live.empty()) {
            HeapBlock* b = live[next(static_cast<u32>(live.size()))];
            if (next(2))
                heapmgr_lock(b);
            else
                heapmgr_unlock(b);
            heapmgr_touch(heap, b);
        } else if (op == 8) {
            heapmgr_compact_step(heap);
        } else if (next(8) == 0) {
            heapmgr_compact(heap);
        }
        ASSERT_EQ(heapmgr_check(heap), 1) << step;
        ASSERT_EQ(static_cast<size_t>(v(heap->blocks_in_use)), live.size());
    }
    for (HeapBlock* b : live) ASSERT_TRUE(intact(b));
}

} // namespace
