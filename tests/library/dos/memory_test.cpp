/*
 * Checks the block allocator: zero filling, the running total of bytes asked for, the limit of 256
 * blocks and the refusal of bad frees. The table and total are global, so the fixture resets them
 * before and after each test, which also frees blocks that a test leaves behind.
 */
#include "library/dos/memory.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Memory : ::testing::Test {
    void SetUp() override {
        ZtMemoryReset();
        ZtMemorySetup();
    }
    void TearDown() override { ZtMemoryReset(); }
};

TEST_F(Memory, BlocksAreZeroFilledAndCountedBySizeAskedFor) {
    auto* a = static_cast<u8*>(ZtMemoryAlloc(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(_ztMemAllocation, 1u);
    auto* b = static_cast<u8*>(ZtMemoryAllocLow(1000));
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(b[i], 0);
    EXPECT_EQ(_ztMemAllocation, 1001u);
    EXPECT_EQ(ZtMemoryFree(a), 1);
    EXPECT_EQ(_ztMemAllocation, 1000u);
}

TEST_F(Memory, RefusesZeroSizeHugeLowBlocksAndThe257thBlock) {
    EXPECT_EQ(ZtMemoryAlloc(0), nullptr);
    EXPECT_EQ(ZtMemoryAllocLow(0xA0000), nullptr);
    EXPECT_NE(ZtMemoryAllocLow(0x9FFFF), nullptr);
    std::vector<void*> blocks;
    // The low block above already takes one of the 256 places, so 255 more fill the table.
    for (int i = 1; i < 256; ++i) blocks.push_back(ZtMemoryAlloc(16));
    for (void* b : blocks) ASSERT_NE(b, nullptr);
    EXPECT_EQ(ZtMemoryAlloc(16), nullptr);
    EXPECT_EQ(ZtMemoryFree(blocks.back()), 1);
    EXPECT_NE(ZtMemoryAlloc(16), nullptr);
}

TEST_F(Memory, FreeingTwiceOrForeignBlocksFails) {
    void* a = ZtMemoryAlloc(64);
    EXPECT_EQ(ZtMemoryFree(a), 1);
    EXPECT_EQ(ZtMemoryFree(a), -1);
    int local = 0;
    EXPECT_EQ(ZtMemoryFree(&local), -1);
    EXPECT_EQ(ZtMemoryFree(nullptr), 1);
}

TEST_F(Memory, ResetFreesEverythingAndCheckReportsTheTotal) {
    ZtMemoryAlloc(100);
    ZtMemoryAlloc(200);
    EXPECT_EQ(ZtMemoryCheck(), -1);
    // Entry 2 holds the total in use, 100 + 200, even though the check itself returned -1.
    EXPECT_EQ(_ztMemoryAvailable[2], 300);
    EXPECT_EQ(_ztMemoryAvailable[4], -1);
    EXPECT_EQ(_ztMemory.blocks_in_use(), 2);
    ZtMemoryReset();
    EXPECT_EQ(_ztMemory.blocks_in_use(), 0);
    EXPECT_EQ(_ztMemAllocation, 0u);
    EXPECT_EQ(ZtMemoryGrow(), -1);
    EXPECT_EQ(ZtMemoryShrink(), -1);
}

} // namespace

namespace {

TEST_F(Memory, TheMachinesFreeMemoryLimitsWhatIsHandedOut) {
    platform::set_memory_limit(20u << 20);
    EXPECT_EQ(ZtMemoryAlloc(24u << 20), nullptr);
    void* a = ZtMemoryAlloc(16u << 20);
    EXPECT_NE(a, nullptr);
    // With 16 of the 20 MB handed out, 4 are left: 5 must fail and 4 just fit. A limit of 0 then
    // lifts the restriction.
    EXPECT_EQ(ZtMemoryAlloc(5u << 20), nullptr);
    EXPECT_NE(ZtMemoryAlloc(4u << 20), nullptr);
    platform::set_memory_limit(0);
    EXPECT_NE(ZtMemoryAlloc(5u << 20), nullptr);
}

} // namespace
