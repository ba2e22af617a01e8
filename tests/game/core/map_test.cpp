/*
 * Checks the queries that read cubes, textures, floors and ceilings out of the map, on a small
 * world built by hand. Each test starts from a reset world with a few cube kinds textured, writes
 * columns with put_column, and then asks about them by subtile, by index, by position or by a
 * thing's footprint. A position counts 256 units to a subtile and to a cube of height, so a floor
 * of three cubes is 3 x 256. All of it lives in the global game record.
 */
#include "game/core/map.h"

#include "game/core/thing.h"
#include "tests/game/core/map_fixture.h"

namespace {

using namespace map_test;

class Map : public ::testing::Test {
  protected:
    void SetUp() override {
        world_reset();
        columns_reset();
        // Kinds 40 and 41 share one top texture and 7 and 8 another, so the reverse table has to
        // choose between them.
        game.cubes[40].textures[CUBE_TOP_FACE] = 544;
        game.cubes[41].textures[CUBE_TOP_FACE] = 544;
        game.cubes[7].textures[CUBE_TOP_FACE] = 9;
        game.cubes[8].textures[CUBE_TOP_FACE] = 9;
        game.cubes[3].textures[CUBE_TOP_FACE] = 12;
        // This has to follow the texture assignments, because the table is built from them.
        cube_by_top_texture_build();
    }
    // The record is global, so clearing it keeps one test's columns and things out of the next.
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    // Gives the middle of a subtile: at(20, 20) has x = 20 x 256 + 128 = 5248. Subtile 255 is the
    // last that fits a u16.
    static MapPosition at(s32 x, s32 y, s32 z = 0) {
        return MapPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
                           static_cast<u16>(z)};
    }
};

TEST_F(Map, TablesOfSlabsFootprintsAndTheSpiral) {
    EXPECT_EQ(subtile_to_slab[0], 0);
    EXPECT_EQ(subtile_to_slab[5], 1);
    // A slab is three subtiles wide: 254 / 3 is 84 and 255 / 3 is 85.
    EXPECT_EQ(subtile_to_slab[254], 84);
    EXPECT_EQ(subtile_to_slab[255], 85);
    // The entries checked are 206 plus whole subtiles, the first such value not below the index:
    // 207 gives 206 + 256 = 462, and 768 gives 206 + 3 x 256 = 974.
    EXPECT_EQ(creature_footprint_table[0], 206);
    EXPECT_EQ(creature_footprint_table[207], 462);
    EXPECT_EQ(creature_footprint_table[768], 974);
    // Nearest first: the first ring, then (-2, -2) at entry 9.
    EXPECT_EQ(map_spiral[0].dx, 0);
    EXPECT_EQ(map_spiral[1].dx, -1);
    EXPECT_EQ(map_spiral[1].dy, -1);
    EXPECT_EQ(map_spiral[8].dx, -1);
    EXPECT_EQ(map_spiral[8].dy, 0);
    EXPECT_EQ(map_spiral[9].dx, -2);
    EXPECT_EQ(map_spiral[9].dy, -2);
    // 289 is 17 x 17, the number of offsets from -8 to 8 on both axes.
    for (int i = 0; i < 289; ++i) {
        EXPECT_LE(std::abs(map_spiral[i].dx), 8);
        EXPECT_LE(std::abs(map_spiral[i].dy), 8);
    }
}

TEST_F(Map, CubeByTopTextureTakesTheLowestKind) {
    EXPECT_EQ(val(game.cube_by_top_texture[9]), 7);
    EXPECT_EQ(val(game.cube_by_top_texture[544]), 40);
    EXPECT_EQ(val(game.cube_by_top_texture[0]), 0);
}

TEST_F(Map, TopCubeAndFloorTexture) {
    put_column(10, 10, {1, 3});
    EXPECT_EQ(get_top_cube_at(10, 10), 3);
    EXPECT_EQ(get_floor_texture_at(10, 10), 12);
    put_column(11, 10, {}, 9); // a bare floor: the cube of its texture
    EXPECT_EQ(get_top_cube_at(11, 10), 7);
    // The index is y * 256 + x, so this names subtile (11, 10) again.
    EXPECT_EQ(get_top_cube_at_index(10 * 256 + 11), 7);
    EXPECT_EQ(get_floor_texture_at(11, 10), 9);
}

TEST_F(Map, AColumnTallerThanItsEightCubesShowsItsEighthCube) {
    // The height field has four bits; a column file may say 9..15 though a column holds 8.
    Column c{};
    c.floor_texture = 1;
    // Kind 3 sits in the last place alone, so an answer of 3 can come from no other cube.
    for (int i = 0; i < 8; i++) c.cubes[i] = static_cast<u16>(i == 7 ? 3 : 1);
    for (int height : {9, 12, 15}) {
        c.bitfields = static_cast<u8>((c.bitfields & ~COLF_HEIGHT_MASK) | (height << COLUMN_HEIGHT_SHIFT));
        column_set_at_subtile(&c, 20, 20);
        EXPECT_EQ(get_top_cube_at(20, 20), 3) << "height " << height;
        EXPECT_EQ(get_floor_texture_at(20, 20), 12) << "height " << height;
    }
}

TEST_F(Map, LavaIsCubeKinds40And41Only) {
    // The three cases: a bare floor whose texture leads to kind 40, a column topped by 41, and one
    // topped by 42, just past the range.
    put_column(1, 1, {}, 544);
    put_column(2, 1, {1, 41});
    put_column(3, 1, {1, 42});
    MapPosition a = at(1, 1), b = at(2, 1), c = at(3, 1);
    EXPECT_TRUE(position_is_on_lava(&a));
    EXPECT_TRUE(position_is_on_lava(&b));
    EXPECT_FALSE(position_is_on_lava(&c));
}

TEST_F(Map, HeightsAndCeilings) {
    put_column(5, 5, {1, 0, 0, 0, 1, 1, 1, 1}); // height 1, lintel 3
    put_column(6, 5, {1, 1});
    // This column has no lintel, so its ceiling comes from the map element.
    map_element_set_ceiling(map_element_at(6, 5), 9);
    MapPosition a = at(5, 5), b = at(6, 5);
    EXPECT_EQ(get_floor_height_at(&a), 256);
    EXPECT_EQ(get_ceiling_height_at(&a), 5 * 256);
    EXPECT_EQ(get_column_floor_height_at(&a), 256);
    EXPECT_EQ(get_ceiling_height_at(&b), 9 * 256);
    EXPECT_EQ(get_map_ceiling_height_at(&b), 9 * 256);
    // The 99s show that both outputs are written. This query answers in cubes, not in units of
    // 256.
    u32 floor = 99, ceiling = 99;
    EXPECT_EQ(get_floor_and_ceiling_at(&b, &floor, &ceiling), 9);
    EXPECT_EQ(floor, 2u);
    EXPECT_EQ(ceiling, 9u);
}

TEST_F(Map, VisibleFloorTextureFollowsTheRevealedBits) {
    put_column(1, 1, {}, 9);
    put_column(2, 2, {}, 12);
    // What a player has not revealed is drawn with this column's floor, here texture 12.
    game.unrevealed_column = static_cast<u32>(column_number_at(2, 2));
    MapElement* e = map_element_at(1, 1);
    EXPECT_EQ(get_visible_floor_texture(e, 0), 12);
    // The lowest revealed bit belongs to player 0, so player 1 still gets 12 below.
    e->data = e->data | (1u << MAPEL_REVEALED_SHIFT);
    EXPECT_EQ(get_visible_floor_texture(e, 0), 9);
    EXPECT_EQ(get_visible_floor_texture(e, 1), 12);
    MapElement* empty = map_element_at(3, 3);
    empty->data = empty->data | (1u << MAPEL_REVEALED_SHIFT);
    EXPECT_EQ(get_visible_floor_texture(empty, 0), 0);
}

TEST_F(Map, FootprintQueriesTakeTheHighestFloorAndLowestCeiling) {
    Thing thing{};
    thing.thing_class = TCls_Object;
    thing.footprint = 300; // half-size 150
    thing.height = 256;
    // One ceiling everywhere leaves the floor as the only thing that differs between subtiles.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) map_element_set_ceiling(map_element_at(x, y), 10);
    put_column(21, 20, {1, 1, 1});
    // The edge lies at 5248 + 150 = 5398, past the start of subtile 21 at 5376.
    MapPosition pos = at(20, 20); // 20 x 256 + 128: the rectangle reaches subtile 21
    EXPECT_EQ(get_footprint_floor_height(&thing, &pos), 3 * 256);
    EXPECT_EQ(get_footprint_ceiling_height(&thing, &pos), 10 * 256);
    EXPECT_EQ(get_thing_floor_height_at(&thing, &pos), 3 * 256);
    // A thing too tall for the gap keeps its own z.
    thing.height = 8 * 256;
    // The gap is 10 - 3 = 7 cubes and the thing is 8 tall, so it fits nowhere and 77 comes back.
    pos.z = 77;
    EXPECT_EQ(get_thing_floor_height_at(&thing, &pos), 77);
    thing.height = 256;
    pos.z = 3 * 256;
    // The highest z that keeps the thing's top under the ceiling: 2560 - 256 - 1 = 2303.
    EXPECT_EQ(get_thing_ceiling_height_at(&thing, &pos), 10 * 256 - 256 - 1);
    // A smaller radius stays off the neighbour.
    EXPECT_EQ(get_thing_floor_height_at_radius(&thing, &pos, 50), 0);
    // Creatures are measured through the footprint table.
    thing.thing_class = TCls_Creature;
    thing.footprint = 100;
    EXPECT_EQ(thing_footprint(&thing), 206);
}

TEST_F(Map, FootprintAtTheHighEdgeIsCutAt65535) {
    Thing thing{};
    thing.thing_class = TCls_Object;
    thing.footprint = 1000;
    put_column(255, 255, {1, 1, 1, 1});
    // 65500 + 500 is 66000, which would wrap to 464 in a u16 and land in subtile 1. Cut at 65535,
    // the edge stays in subtile 255.
    MapPosition pos{65500, 65500, 0};
    EXPECT_EQ(get_footprint_floor_height(&thing, &pos), 4 * 256);
    // At the other end 10 - 500 is negative, and subtile 0 must still be counted.
    MapPosition low{10, 10, 0};
    put_column(0, 0, {1});
    EXPECT_EQ(get_footprint_floor_height(&thing, &low), 256);
}

TEST_F(Map, ResetClearsElementsButKeepsCeilingsAndColumnCounts) {
    MapElement* e = map_element_at(4, 4);
    e->flags = 0x33;
    // With every bit set beforehand, whatever is left after the reset is exactly what it keeps.
    e->data = 0xFFFFFFFFu;
    game.SlabMap[1 * MAP_SLABS + 1].room = 7;
    game.SlabMap[1 * MAP_SLABS + 1].health = 9;
    game.SlabMap[1 * MAP_SLABS + 1].kind = 11;
    game.columns[3].use_count = 4;
    game.columns[3].cubes[0] = 1;
    map_reset();
    EXPECT_EQ(val(e->flags), 0);
    EXPECT_EQ(val(e->data), MAPEL_CEILING_MASK);
    EXPECT_EQ(val(game.light_map_base[4][4]), 0x2000);
    EXPECT_EQ(val(game.SlabMap[1 * MAP_SLABS + 1].room), 0);
    EXPECT_EQ(val(game.SlabMap[1 * MAP_SLABS + 1].health), 0);
    // The slab's kind outlives the reset, though its room and health do not.
    EXPECT_EQ(val(game.SlabMap[1 * MAP_SLABS + 1].kind), 11);
    EXPECT_EQ(val(game.columns[3].use_count), 4);
    EXPECT_EQ(val(game.columns[3].cubes[0]), 0);
}

TEST_F(Map, UnrevealedColumnIsPermanentAndShared) {
    unrevealed_column_init();
    const u32 n = game.unrevealed_column;
    ASSERT_NE(n, 0u);
    EXPECT_TRUE(column_is_permanent(game.columns[n]));
    EXPECT_EQ(val(game.columns[n].cubes[4]), 141);
    EXPECT_EQ(val(game.field_149e6e), 0xFFFFFFFFu);
    // A second call must find the column made by the first instead of taking another.
    unrevealed_column_init();
    EXPECT_EQ(val(game.unrevealed_column), n);
}

} // namespace
