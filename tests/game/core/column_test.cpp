/*
 * Checks the table of columns that subtiles share: equal cube stacks lead to one column number,
 * use_count tells how many subtiles stand on it, and the last release frees it unless it is
 * permanent. The tests place or edit stacks through map positions, then follow the number in the
 * map element to the entry in game.columns. Number 0 stands for no column of its own. An edit can
 * move a subtile to another number, so the number is looked up again afterwards.
 */
#include "game/core/column.h"

#include "tests/game/core/map_fixture.h"

namespace {

using namespace map_test;

class Columns : public ::testing::Test {
  protected:
    void SetUp() override {
        world_reset();
        columns_reset();
    }
    // columns_reset keeps use counts, bitfields and the last column, so the whole record is zeroed
    // here.
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

TEST_F(Columns, SameTemplateSharesOneColumnAndCountsItsUses) {
    put_column(3, 4, {1, 1, 1});
    put_column(5, 6, {1, 1, 1});
    const s32 n = column_number_at(3, 4);
    ASSERT_NE(n, 0);
    EXPECT_EQ(column_number_at(5, 6), n);
    EXPECT_EQ(val(game.columns[n].use_count), 2);
    // Set by hand: of the two releases below one frees the column, so 10 must become 9.
    game.columns_in_use = 10;
    column_release_at_subtile(3, 4);
    EXPECT_EQ(val(game.columns[n].use_count), 1);
    EXPECT_EQ(val(game.columns[n].cubes[0]), 1);
    EXPECT_EQ(column_number_at(3, 4), 0);
    column_release_at_subtile(5, 6);
    // Freed: reset to column 0's content, one fewer in use, and the number is free again.
    EXPECT_EQ(val(game.columns[n].use_count), 0);
    EXPECT_EQ(val(game.columns[n].cubes[0]), 0);
    EXPECT_EQ(val(game.columns_in_use), 9);
    put_column(7, 7, {2});
    EXPECT_EQ(column_number_at(7, 7), n);
}

TEST_F(Columns, ReplacingASubtilesColumnReleasesTheOldOne) {
    put_column(1, 1, {1});
    put_column(2, 1, {1});
    const s32 a = column_number_at(1, 1);
    put_column(1, 1, {2});
    EXPECT_NE(column_number_at(1, 1), a);
    EXPECT_EQ(val(game.columns[a].use_count), 1);
    EXPECT_EQ(val(game.columns[column_number_at(1, 1)].use_count), 1);
    // The last use released first: the freed number is taken again by the new stack.
    put_column(2, 1, {3});
    EXPECT_EQ(column_number_at(2, 1), a);
    EXPECT_EQ(val(game.columns[a].cubes[0]), 3);
    // The element's other bits are kept.
    map_element_at(2, 2)->data = 0xF0C00000u;
    put_column(2, 2, {3});
    EXPECT_EQ(val(map_element_at(2, 2)->data) & ~MAPEL_COLUMN_MASK, 0xF0C00000u);
}

TEST_F(Columns, PermanentColumnsAreNotFreedByCounting) {
    put_column(1, 1, {4});
    const s32 n = column_number_at(1, 1);
    // Without this mark the release below would bring the use count to 0 and wipe the cubes.
    column_set_permanent(&game.columns[n]);
    column_release_at_subtile(1, 1);
    EXPECT_EQ(val(game.columns[n].cubes[0]), 4);
}

// Height counts the filled slots from the bottom up to the first gap, and top is one above the
// highest filled slot: with slot 2 alone filled they are 0 and 3. Lintel is not the width of the
// gap: two cubes, four empty slots and two cubes give 6.
struct DeriveCase {
    std::vector<u16> slots; // 8 slots from the bottom, 0 empty
    int height, lintel, top;
};

TEST_F(Columns, HeightLintelAndTopFromTheSlots) {
    const DeriveCase cases[] = {
        {{1, 0, 0, 0, 1, 1, 1, 1}, 1, 3, 8}, // ceiling 5
        {{1, 1, 0, 0, 0, 0, 1, 1}, 2, 6, 8}, // ceiling 2
        {{1, 0, 0, 0, 0, 0, 0, 1}, 1, 0, 8}, // only slot 7 above: no lintel
        {{1, 1, 1, 1, 1, 1, 1, 1}, 8, 0, 8}, {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0},
        {{0, 0, 1, 0, 0, 0, 0, 0}, 0, 5, 3}, {{1, 1, 1, 0, 0, 0, 0, 0}, 3, 0, 3},
    };
    for (const DeriveCase& dc : cases) {
        Column c{};
        for (int i = 0; i < 8; ++i) c.cubes[i] = dc.slots[i];
        column_derive(&c);
        EXPECT_EQ(column_height_bits(c), dc.height);
        EXPECT_EQ(column_lintel_bits(c), dc.lintel);
        EXPECT_EQ(column_get_top(&c), dc.top);
        EXPECT_EQ(column_get_height(&c), dc.height);
    }
}

TEST_F(Columns, IdentityIgnoresUseCountAndByteTwo) {
    Column a{}, b{};
    a.cubes[0] = b.cubes[0] = 7;
    column_update_solid_mask(&a);
    column_update_solid_mask(&b);
    // These two fields now differ from b, yet the columns count as equal; otherwise a column
    // already in use could not be found for sharing.
    a.use_count = 5;
    a.bitfields = 0xFF;
    EXPECT_TRUE(columns_equal(&a, &b));
    b.attribute = 1;
    EXPECT_FALSE(columns_equal(&a, &b));
    // Put back, so that the floor texture is the one difference left.
    b.attribute = 0;
    b.floor_texture = 9;
    EXPECT_FALSE(columns_equal(&a, &b));
}

TEST_F(Columns, NoFreeColumnLeavesTheSubtileOnColumnZero) {
    // Starts at 1, as column 0 is what a subtile falls back on when none is free.
    for (int i = 1; i < COLUMNS_COUNT; ++i) column_set_permanent(&game.columns[i]);
    put_column(9, 9, {5, 5});
    EXPECT_EQ(column_number_at(9, 9), 0);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("Cannot allocate column"));
    EXPECT_EQ(report_error_count(), 2u); // "Could not create column: None free" first
}

TEST_F(Columns, CubeEdits) {
    // Level 0 is the floor, not a cube slot: a cube set there gives its top face texture to
    // floor_texture.
    game.cubes[6].textures[CUBE_TOP_FACE] = 77;
    put_column(4, 4, {1, 1});
    column_add_cube_at_subtile(3, 4, 4);
    Column c = game.columns[column_number_at(4, 4)];
    EXPECT_EQ(val(c.cubes[2]), 3);
    EXPECT_EQ(column_height_bits(c), 3);
    column_remove_top_cube_at_subtile(4, 4);
    c = game.columns[column_number_at(4, 4)];
    EXPECT_EQ(val(c.cubes[2]), 0);
    column_set_cube_at_subtile(6, 4, 4, 0);
    EXPECT_EQ(val(game.columns[column_number_at(4, 4)].floor_texture), 77);
    // Clearing level 0 brings back floor texture 1, the value columns_reset gives.
    column_clear_cube_at_subtile(4, 4, 0);
    EXPECT_EQ(val(game.columns[column_number_at(4, 4)].floor_texture), 1);
    // A bare column with floor texture 1 takes the cube as its floor (level 0).
    put_column(5, 5, {});
    column_add_cube_at_subtile(6, 5, 5);
    EXPECT_EQ(val(game.columns[column_number_at(5, 5)].floor_texture), 77);
    // Levels above 8 change nothing.
    const s32 before = column_number_at(4, 4);
    column_set_cube_at_subtile(9, 4, 4, 9);
    EXPECT_EQ(column_number_at(4, 4), before);
}

// A cube edit on a column that several subtiles share makes a new column that counts only
// its own use: when that subtile lets it go again, it is freed.
TEST_F(Columns, ACubeEditsNewColumnCountsOnlyItsOwnUses) {
    put_column(4, 4, {1, 1});
    put_column(5, 4, {1, 1});
    put_column(6, 4, {1, 1});
    const s32 shared = column_number_at(4, 4);
    // Neither this mark nor the count of 3 may pass to the edited copy. With 3 copied, the single
    // release below would leave 2 and the column would stay taken.
    column_set_permanent(&game.columns[shared]);
    ASSERT_EQ(val(game.columns[shared].use_count), 3);
    column_add_cube_at_subtile(3, 4, 4);
    const s32 edited = column_number_at(4, 4);
    ASSERT_NE(edited, shared);
    EXPECT_EQ(val(game.columns[edited].use_count), 1);
    EXPECT_FALSE(column_is_permanent(game.columns[edited]));
    EXPECT_EQ(val(game.columns[shared].use_count), 2);
    game.columns_in_use = 10;
    column_release_at_subtile(4, 4);
    EXPECT_EQ(val(game.columns[edited].use_count), 0);
    EXPECT_EQ(val(game.columns[edited].cubes[2]), 0); // reset to column 0: free again
    EXPECT_EQ(val(game.columns_in_use), 9);
}

TEST_F(Columns, CubeEditOnASubtileWithoutColumnReportsAndGoesOn) {
    // Level 1 is slot 0. The subtile stands on column 0, which is reported, but the edit still
    // yields a column.
    column_set_cube_at_subtile(2, 8, 8, 1);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("BBlocks"));
    EXPECT_EQ(val(game.columns[column_number_at(8, 8)].cubes[0]), 2);
}

TEST_F(Columns, ResetLeavesTheLastColumnAndTheCounts) {
    // The reset stops before this last number, and elsewhere clears cubes but not counts or
    // bitfields.
    game.columns[2047].cubes[0] = 9;
    game.columns[5].cubes[0] = 9;
    game.columns[5].use_count = 3;
    game.columns[5].bitfields = 0x31;
    columns_reset();
    EXPECT_EQ(val(game.columns[2047].cubes[0]), 9);
    EXPECT_EQ(val(game.columns[5].cubes[0]), 0);
    EXPECT_EQ(val(game.columns[5].floor_texture), 1);
    EXPECT_EQ(val(game.columns[5].use_count), 3);
    EXPECT_EQ(val(game.columns[5].bitfields), 0x31);
}

TEST_F(Columns, UpdateAllDerivesColumnsInUseOnly) {
    // Cubes are written straight to the table, so the height bits are still 0; column 4 has no use
    // and keeps them so.
    game.columns[3].cubes[0] = 1;
    game.columns[3].use_count = 1;
    game.columns[4].cubes[0] = 1;
    columns_update_all();
    EXPECT_EQ(column_height_bits(game.columns[3]), 1);
    EXPECT_EQ(column_height_bits(game.columns[4]), 0);
}

} // namespace
