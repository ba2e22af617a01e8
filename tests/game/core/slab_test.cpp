#include "game/core/slab.h"

#include "game/core/create.h"
#include "game/core/mapwho.h"
#include "game/fabric/object.h"
#include "tests/game/core/map_fixture.h"

namespace {

using namespace map_test;

constexpr int PLAIN = 27;

class Slabs : public ::testing::Test {
  protected:
    void SetUp() override {
        world_reset();
        columns_reset();
        build_test_slab_set();
        fill_slabs(SlK_EARTH, 5);
        saved_object = object_model_info[20];
    }
    void TearDown() override {
        object_model_info[20] = saved_object;
        std::memset(&game, 0, sizeof game);
    }
    static SlabMapEntry& slab(s32 sx, s32 sy) { return *slab_map_entry(sx, sy); }
    static void place(s32 kind, s32 sx, s32 sy, s32 owner) {
        place_slab_type(kind, 3 * sx + 1, 3 * sy + 1, owner, 1);
    }
    // The entries the nine subtiles of the slab took.
    static std::vector<int> entries(s32 sx, s32 sy) {
        std::vector<int> v;
        for (int i = 0; i < 9; ++i) v.push_back(entry_at(3 * sx + i % 3, 3 * sy + i / 3));
        return v;
    }
    ObjectModelInfo saved_object;
};

TEST_F(Slabs, KindTableRows) {
    EXPECT_EQ(val(slab_kind_info[0].raised_flags), 0x30);
    EXPECT_EQ(val(slab_kind_info[1].raised_flags), 0x11);
    EXPECT_EQ(val(slab_kind_info[12].liquid_level), 1);
    EXPECT_EQ(val(slab_kind_info[13].liquid_kind), 2);
    EXPECT_EQ(val(slab_kind_info[40].group), 18);
    EXPECT_EQ(val(slab_kind_info[41].category), SlC_WALL);
    EXPECT_EQ(val(slab_kind_info[26].floor_flags), 0x02);
    EXPECT_TRUE(slab_type_is_open_ground(SlK_CLAIMED));
    EXPECT_TRUE(slab_type_is_open_ground(SlK_WATER));
    EXPECT_FALSE(slab_type_is_open_ground(SlK_GOLD));
    EXPECT_FALSE(slab_type_is_open_ground(SlK_WALL_A));
}

TEST_F(Slabs, ARoomFloorInsideItsRoomTakesThePlainLook) {
    for (s32 sy = 9; sy <= 11; ++sy)
        for (s32 sx = 9; sx <= 11; ++sx) {
            slab(sx, sy).kind = 16;
            slab(sx, sy).owner = 0;
        }
    place(16, 10, 10, 0);
    for (int e : entries(10, 10)) EXPECT_EQ(e, 28 * 16 + PLAIN);
    // Its neighbours are re-chosen too: the north-west one has open sides to the earth.
    EXPECT_NE(entry_at(27, 27), 28 * 16 + PLAIN);
    // Room floor is low: the room flag, not solid.
    EXPECT_EQ(val(map_element_at(31, 31)->flags), MAPFL_ROOM);
}

TEST_F(Slabs, LoneClaimedGroundUsesTheAllSidesStyle) {
    place(SlK_CLAIMED, 20, 20, 0);
    for (int e : entries(20, 20)) EXPECT_EQ(e, 28 * SlK_CLAIMED + 8);
    EXPECT_EQ(val(slab(20, 20).kind), SlK_CLAIMED);
    EXPECT_EQ(val(slab(20, 20).owner), 0);
    EXPECT_EQ(val(map_element_at(61, 61)->flags), 0);
    // Earth around stays earth (no multiple of 5 here) and is solid earth.
    EXPECT_EQ(val(slab(21, 21).kind), SlK_EARTH);
    EXPECT_EQ(val(map_element_at(64, 64)->flags), 0x18);
}

TEST_F(Slabs, ClaimingNextToEarthAtAMultipleOfFiveGivesTorchEarth) {
    place(SlK_CLAIMED, 10, 10, 0);
    EXPECT_EQ(val(slab(10, 9).kind), SlK_TORCH_EARTH);  // sx 10, claimed to the south
    EXPECT_EQ(val(slab(10, 11).kind), SlK_TORCH_EARTH); // claimed to the north
    EXPECT_EQ(val(slab(11, 10).kind), SlK_TORCH_EARTH); // sy 10, claimed to the west
    EXPECT_EQ(val(slab(9, 9).kind), SlK_EARTH);
    EXPECT_EQ(val(slab(11, 11).kind), SlK_EARTH);
    // Flag 1 (sx a multiple of 5): subtiles 3 and 5 take kind 2, and 1 or 7 by parity.
    const std::vector<int> e = entries(10, 9); // sx + sy odd: subtile 1
    EXPECT_EQ(e[3] / 28, SlK_EARTH);
    EXPECT_EQ(e[5] / 28, SlK_EARTH);
    EXPECT_EQ(e[1] / 28, SlK_EARTH);
    EXPECT_EQ(e[4] / 28, SlK_TORCH_EARTH);
}

TEST_F(Slabs, WallVariantRules) {
    slab(11, 9).kind = SlK_CLAIMED;
    slab(11, 11).kind = SlK_CLAIMED;
    EXPECT_EQ(choose_wall_slab_type(0, 11, 10), SlK_WALL_ODD);
    slab(10, 9).kind = SlK_CLAIMED;
    EXPECT_EQ(choose_wall_slab_type(0, 10, 10), SlK_WALL_TORCH);
    // Away from claimed ground: 6 + (d / 4) mod 3 from the heart (42, 42 without one).
    EXPECT_EQ(choose_wall_slab_type(0, 42, 43), SlK_WALL_A);
    EXPECT_EQ(choose_wall_slab_type(0, 42, 47), SlK_WALL_B);
    EXPECT_EQ(choose_wall_slab_type(0, 42, 51), SlK_WALL_C);
    EXPECT_EQ(choose_wall_slab_type(0, 42, 55), SlK_WALL_A);
    EXPECT_EQ(choose_earth_slab_type(0, 10, 10), SlK_TORCH_EARTH);
    EXPECT_EQ(choose_earth_slab_type(0, 12, 12), SlK_EARTH);
}

TEST_F(Slabs, AWallBesideARoomFacesIt) {
    for (s32 sy = 9; sy <= 11; ++sy) {
        slab(21, sy).kind = 16; // the room to the east
        slab(21, sy).owner = 0;
    }
    place(SlK_WALL_A, 20, 10, 0);
    const std::vector<int> e = entries(20, 10);
    // The east edge (subtiles 2, 5, 8) uses the wall kind facing the room, corner value 9.
    for (int i : {2, 5, 8}) EXPECT_EQ(e[i] / 28, 17) << i;
    EXPECT_EQ((e[5] % 28) / 9, 1);
    EXPECT_EQ(e[4] / 28, SlK_WALL_A);
    EXPECT_EQ(val(map_element_at(61, 31)->flags), 0x30);
}

TEST_F(Slabs, LiquidNeighboursRaiseTheEdgeLevel) {
    slab(31, 30).kind = SlK_LAVA;
    place(SlK_CLAIMED, 30, 30, 0);
    const std::vector<int> e = entries(30, 30);
    for (int i : {2, 5, 8}) EXPECT_EQ((e[i] - 28 * SlK_CLAIMED) / 9, 1) << i;
    EXPECT_EQ((e[3] - 28 * SlK_CLAIMED) / 9, 0);
}

TEST_F(Slabs, LavaAtTheWestEdgeOfALakeWibblesInsideOnly) {
    for (s32 sx = 40; sx <= 42; ++sx) slab(sx, 40).kind = SlK_LAVA;
    place(SlK_LAVA, 40, 40, 5);
    for (int i = 0; i < 9; ++i) {
        const s32 x = 120 + i % 3, y = 120 + i / 3;
        const bool inner = i % 3 > 0 && i / 3 > 0;
        EXPECT_EQ(map_element_wibble(map_element_at(x, y)), inner ? 2 : 1) << i;
    }
    // The liquid kind goes into bits 3-4 of the owner byte.
    EXPECT_EQ(val(slab(40, 40).owner) >> 3 & 3, 1);
    // Its eastern neighbour has lava to the west: its west column wibbles too.
    place(SlK_LAVA, 41, 40, 5);
    EXPECT_EQ(map_element_wibble(map_element_at(123, 121)), 2);
    EXPECT_EQ(map_element_wibble(map_element_at(123, 120)), 1); // north-west: no lava north
}

TEST_F(Slabs, OwnerColoursMakeCountedColumns) {
    // The claimed-ground look of the test set has no owner cubes; give entry 316 one.
    Column c = game.columns[-static_cast<s16>(game.slab_set.variants[28 * SlK_CLAIMED + 8][0] |
                                              (game.slab_set.variants[28 * SlK_CLAIMED + 8][1] << 8))];
    c.cubes[0] = 160;
    column_update_solid_mask(&c);
    const s32 n = column_create(&c);
    column_set_permanent(&game.columns[n]);
    for (int i = 0; i < 9; ++i) {
        game.slab_set.variants[28 * SlK_CLAIMED + 8][2 * i] = static_cast<u8>(-n);
        game.slab_set.variants[28 * SlK_CLAIMED + 8][2 * i + 1] = static_cast<u8>(static_cast<u16>(-n) >> 8);
    }
    place(SlK_CLAIMED, 50, 50, 1);
    const Column& placed = game.columns[column_number_at(151, 151)];
    EXPECT_EQ(val(placed.cubes[0]), 410);
    EXPECT_EQ(val(placed.use_count), 9);
    EXPECT_FALSE(column_is_permanent(placed));
    // Owner 0 keeps the permanent column itself, stored directly and not counted.
    place(SlK_CLAIMED, 50, 50, 0);
    EXPECT_EQ(column_number_at(151, 151), n);
    EXPECT_EQ(val(game.columns[n].use_count), 0);
    // The owner-coloured column was released, not left in use.
    EXPECT_EQ(val(placed.use_count), 0);
}

TEST_F(Slabs, EarthOverLooseObjectsDeletesThem) {
    place(SlK_CLAIMED, 60, 60, 0);
    MapPosition pos{181 * 256 + 128, 181 * 256 + 128, 256};
    Thing* t = thing_new_object(&pos, 20, 0, -1);
    ASSERT_FALSE(thing_is_invalid(t));
    place(SlK_EARTH, 60, 60, 5);
    EXPECT_EQ(mapwho_find_thing(TCls_Object, -1, 181, 181), nullptr);
    EXPECT_EQ(val(t->in_use_flags) & TF_IN_USE, 0);
}

TEST_F(Slabs, InvalidKindsAreRefused) {
    const u8 before = slab(5, 5).kind;
    place_slab_type(42, 16, 16, 0, 1);
    EXPECT_EQ(val(slab(5, 5).kind), before);
    place_animating_slab(3, 0, 16, 16, 0);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("Attempt to dump an invalid animating slab: 3"));
    EXPECT_EQ(entry_at(16, 16), 0); // lava's entry 0, as the fallback
}

TEST_F(Slabs, AnimatingSlabsUseTheirFrameEntries) {
    place_animating_slab(44, 3, 31, 31, 0);
    EXPECT_EQ(entry_at(31, 31), 840 + 8 * 44 + 3);
    EXPECT_EQ(val(slab(10, 10).kind), 44);
    EXPECT_EQ(val(map_element_at(31, 31)->flags) & MAPFL_DOOR, MAPFL_DOOR);
    EXPECT_EQ(get_slab_type_class(10, 10), 99);
    EXPECT_EQ(get_slab_type_class(0, 0), 2);
}

TEST_F(Slabs, AllFlagsAndHealthFromTheSlabMap) {
    put_column(0, 0, {1, 1, 1, 1, 1});
    slab(0, 0).kind = SlK_ROCK;
    map_element_at(0, 0)->flags = MAPFL_TAG_MARKS;
    game.block_health[0] = 123;
    slab_map_set_all_flags();
    slab_map_set_all_health();
    EXPECT_EQ(val(map_element_at(0, 0)->flags), 0x30);
    EXPECT_EQ(val(map_element_at(1, 0)->flags), 0); // no column: the floor flags
    EXPECT_EQ(val(slab(0, 0).health), 123);
}

TEST_F(Slabs, CornerWallsAreReinforcedOverEarth) {
    auto set = [](s32 sx, s32 sy, u8 kind, u8 owner) {
        slab(sx, sy).kind = kind;
        slab(sx, sy).owner = owner;
    };
    set(20, 20, SlK_WALL_A, 0);
    set(20, 21, SlK_CLAIMED, 0); // ground of the player to the south
    set(21, 20, SlK_WALL_B, 0);  // a wall of the player beside it
    reinforce_corner_walls(0, 20, 20);
    EXPECT_EQ(slab_kind_category(slab(21, 19).kind), SlC_WALL); // the corner beyond, away from the ground
    EXPECT_EQ(val(slab(21, 19).owner) & 7, 0);
    EXPECT_EQ(val(slab(19, 19).kind), SlK_EARTH);
    EXPECT_EQ(val(slab(19, 20).kind), SlK_EARTH);
    // Not the player's wall: nothing.
    set(30, 30, SlK_WALL_A, 1);
    set(30, 31, SlK_CLAIMED, 0);
    set(31, 30, SlK_WALL_A, 0);
    reinforce_corner_walls(0, 30, 30);
    EXPECT_EQ(val(slab(31, 29).kind), SlK_EARTH);
}

TEST_F(Slabs, UnsupportedForeignWallsCrumbleToEarth) {
    slab(30, 30).kind = SlK_WALL_A;
    slab(30, 30).owner = 1;
    slab(31, 30).kind = SlK_CLAIMED;
    slab(31, 30).owner = 0;
    slab(40, 40).kind = SlK_WALL_A;
    slab(40, 40).owner = 1;
    slab(39, 40).kind = SlK_CLAIMED;
    slab(39, 40).owner = 1; // its owner's ground holds it up
    slab(41, 40).kind = SlK_CLAIMED;
    slab(41, 40).owner = 0;
    unreinforce_unsupported_walls(0, 31, 30);
    unreinforce_unsupported_walls(0, 41, 40);
    EXPECT_EQ(slab_kind_category(slab(30, 30).kind), SlC_EARTH);
    EXPECT_EQ(val(slab(30, 30).owner) & 7, 5);
    EXPECT_EQ(val(slab(40, 40).kind), SlK_WALL_A);
}

TEST_F(Slabs, MisplacedObjectsOnHighGroundMoveOrGo) {
    object_model_info[20].object_category = 1;
    place(SlK_CLAIMED, 70, 70, 0);
    MapPosition pos{211 * 256 + 128, 211 * 256 + 128, 256};
    Thing* t = thing_new_object(&pos, 20, 0, -1);
    ASSERT_FALSE(thing_is_invalid(t));
    // The slab turns to rock around the object: it is moved to the nearest open subtile.
    place(SlK_ROCK, 70, 70, 5);
    ASSERT_NE(val(t->in_use_flags) & TF_IN_USE, 0);
    const s32 x = t->position.x >> 8, y = t->position.y >> 8;
    EXPECT_TRUE(x < 210 || x > 212 || y < 210 || y > 212) << x << "," << y;
    // Category 2 objects go whatever the ground.
    object_model_info[20].object_category = 2;
    MapPosition there{t->position.x, t->position.y, 256};
    Thing* u = thing_new_object(&there, 20, 0, -1);
    slab_delete_misplaced_objects(x / 3, y / 3);
    EXPECT_EQ(val(u->in_use_flags) & TF_IN_USE, 0);
}

TEST_F(Slabs, ThingWithLight) {
    MapPosition pos{10 * 256, 10 * 256, 0};
    Thing* t = thing_new_object(&pos, 20, 0, -1);
    t->light_number = 7;
    EXPECT_EQ(thing_with_light(7), t);
    EXPECT_EQ(thing_with_light(8), nullptr);
}

} // namespace
