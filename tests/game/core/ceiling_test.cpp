/*
 * Checks how roof heights follow from the columns and solid subtiles nearby. The tests place
 * stacks in a freshly reset world, run a whole-map, area or file function and read the elements
 * back, or ask the height functions directly. Outside the parameter test, the numbers rest on
 * maximum 12, minimum 4 and step 1.
 */
#include "game/core/ceiling.h"

#include "tests/game/core/map_fixture.h"

namespace {

using namespace map_test;

class Ceiling : public ::testing::Test {
  protected:
    void SetUp() override {
        world_reset();
        columns_reset();
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    // A solid subtile with a column of the height.
    static void rock(s32 x, s32 y, int height) {
        Column c{};
        for (int i = 0; i < height; ++i) c.cubes[i] = 1;
        column_update_solid_mask(&c);
        column_set_at_subtile(&c, x, y);
        map_element_at(x, y)->flags = MAPFL_SOLID;
    }
    static s32 ceiling(s32 x, s32 y) { return map_element_ceiling(map_element_at(x, y)); }
};

TEST_F(Ceiling, ParametersAreCheckedInOrder) {
    struct Case {
        s32 max, min, step;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {12, 4, 0, 0, "Illegal ceiling step value"},
        {16, 4, 1, 0, "Max height is too high"},
        {15, 4, 0, 0, "Illegal ceiling step value"},
        {4, 12, 1, 0, "Ceiling max height is smaller than min height"},
        {15, -10, 1, 0, "Ceiling search distance too big"},
        {12, 4, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Good values go in first, so that a refusal can be seen to keep them. (8 - 4) / 3 is 1 in
        // whole numbers, a square of 3 by 3, hence 9 offsets; the last case gives (12 - 4) / 1 = 8
        // and 17 by 17 = 289.
        ASSERT_EQ(ceiling_set_params(8, 4, 3), 1);
        report_error_reset();
        EXPECT_EQ(ceiling_set_params(c.max, c.min, c.step), c.result);
        const CeilingParams p = game.ceiling_params;
        if (c.message != nullptr) {
            EXPECT_THAT(report_error_last(), ::testing::HasSubstr(c.message));
            EXPECT_EQ(p.max_height, 8);
            EXPECT_EQ(p.search_offsets, 9);
        } else {
            EXPECT_EQ(p.search_distance, 8);
            EXPECT_EQ(p.search_offsets, 289);
        }
    }
}

TEST_F(Ceiling, RoofRisesOneStepASubtileFromTheRock) {
    for (s32 y = 0; y < 255; ++y) rock(10, y, 5);
    ceiling_compute_all();
    // A vertex touches four subtiles, so rock at x 10 gives 5 to vertices 10 and 11. Vertex 19 is
    // eight steps on: 5 + 8 = 13, held at 12.
    EXPECT_EQ(ceiling(11, 50), 5);
    EXPECT_EQ(ceiling(12, 50), 6);
    EXPECT_EQ(ceiling(13, 50), 7);
    EXPECT_EQ(ceiling(19, 50), 12);
    EXPECT_EQ(ceiling(40, 50), 12); // far from every solid
    EXPECT_EQ(ceiling(10, 50), 5);  // the rock's own vertex
}

TEST_F(Ceiling, FromSolidAboveTheMaximumSinksToTheMinimum) {
    // Rock above the maximum sinks a step a subtile, 13 - 2 = 11, down to 4; other rock rises to
    // 12.
    EXPECT_EQ(ceiling_from_solid(13, 0), 13);
    EXPECT_EQ(ceiling_from_solid(13, 2), 11);
    EXPECT_EQ(ceiling_from_solid(13, 20), 4);
    EXPECT_EQ(ceiling_from_solid(12, 5), 12);
    EXPECT_EQ(ceiling_from_solid(3, 20), 12);
}

TEST_F(Ceiling, ALintelCountsByItsTop) {
    Column c{};
    c.cubes[0] = 1;
    c.cubes[5] = 1; // height 1, lintel 2, top 6
    column_set_at_subtile(&c, 30, 30);
    EXPECT_EQ(ceiling_vertex_height(30, 30), 6);
    EXPECT_EQ(ceiling_vertex_height(31, 31), 6); // shares the corner of (30, 30)
    EXPECT_EQ(ceiling_vertex_height(32, 32), -1);
}

TEST_F(Ceiling, AreaUpdateRecomputesTheGrownRectangleOnly) {
    ceiling_compute_all();
    // Zeroing tells the vertices that the area update writes from those it leaves alone.
    for (auto& e : game.map_elements) map_element_set_ceiling(&e, 0);
    // A slab at subtiles 30..32 changed: the rectangle grows by 4.
    ceiling_update_area(30, 30, 33, 33);
    for (s32 y = 20; y < 45; ++y)
        for (s32 x = 20; x < 45; ++x) {
            // The end is exclusive: 30 - 4 = 26 up to 33 + 4 = 37.
            const bool inside = x >= 26 && x < 37 && y >= 26 && y < 37;
            EXPECT_EQ(ceiling(x, y), inside ? 12 : 0) << x << "," << y;
        }
}

TEST_F(Ceiling, AreaUpdateAtTheMapEdgesStaysInside) {
    rock(0, 0, 3);
    // The rectangle must be cut to the map, or elements outside the array would be touched.
    ceiling_update_area(-5, -5, 300, 2);
    EXPECT_EQ(ceiling(1, 1), 3);
    EXPECT_EQ(ceiling(2, 1), 4);
}

TEST_F(Ceiling, FileImageSetsTheLowFourBits) {
    std::vector<u8> image(65536, 0xF7);
    // One byte a subtile, 256 by 256; a shorter image is refused.
    EXPECT_EQ(ceiling_file_decode(image.data(), 65536), 1);
    EXPECT_EQ(ceiling(100, 100), 7);
    EXPECT_EQ(ceiling_file_decode(image.data(), 100), 0);
}

} // namespace
