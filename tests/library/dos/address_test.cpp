/*
 * Checks that a registered block can be named by region and offset, converted to and from
 * pointers, and refused once out of range or unregistered.
 */
#include "library/dos/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryAddress, RegionsMapBothWaysAndRefuseStrayAddresses) {
    static u8 block[1000];
    const u8 region = ZtAddressRegister(block, sizeof block);
    ASSERT_NE(region, 0);
    EXPECT_EQ(ZtAddressRegister(block, 10), region);
    const ZtAddress a = ZtAddressOf(block + 123);
    EXPECT_EQ(a, ZtAddressMake(region, 123));
    EXPECT_EQ(ZtAddressToPointer(a), block + 123);
    EXPECT_EQ(ZtAddressToPointer(ZtAddressMake(region, 1000)), nullptr);
    EXPECT_EQ(ZtAddressToPointer(0), nullptr);
    static u8 moved[1000];
    // The address holds a region and an offset, so it follows the block to its new place.
    ZtAddressRebase(region, moved);
    EXPECT_EQ(ZtAddressToPointer(a), moved + 123);
    ZtAddressUnregister(region);
    EXPECT_EQ(ZtAddressToPointer(a), nullptr);
    EXPECT_EQ(ZtAddressOf(moved), 0u);
    EXPECT_EQ(ZtAddressRegister(block, kZtRegionSize + 1), 0);
}

} // namespace
