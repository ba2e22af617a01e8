// Rooms on small slab maps made in code: efficiency and capacity of small rooms in open
// floor, in earth and between walls for several kinds; joining, merging and splitting;
// the finders keeping the scan order on ties; the garden's bounded egg search; and rooms
// built from a loaded slab map keeping their gold.
#include "game/fabric/room.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/file.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/navigation/move.h"

namespace {

template <class T> T rv(T v) {
    return v;
}

constexpr u8 kOwner = 0;

class RoomMaps : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        init_pointer_tables();
        pools_clear();
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        game.room_slab_capacity = 5;
        game.GameTurn = 1;
        game.game_seed = 12345;
        // An open map, floor 0 and ceiling 8 cubes, so that things of every size stand on it.
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_set_ceiling(map_element_at(x, y), 8);
        report_error_reset();
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // Slabs x0..x1, y0..y1 of one kind and owner.
    static void fill(s32 x0, s32 y0, s32 x1, s32 y1, u8 kind, u8 owner) {
        for (s32 y = y0; y <= y1; ++y)
            for (s32 x = x0; x <= x1; ++x) {
                SlabMapEntry* e = slab_map_entry(x, y);
                e->kind = kind;
                e->owner = owner;
            }
    }
    // A room floor of the kind, its slabs linked in row order, its subtiles flagged as room.
    static Room* room(u8 room_kind, s32 x0, s32 y0, s32 x1, s32 y1, u8 owner = kOwner) {
        fill(x0, y0, x1, y1, room_kind_info[room_kind].slab_kind, owner);
        Room* r = nullptr;
        for (s32 y = y0; y <= y1; ++y)
            for (s32 x = x0; x <= x1; ++x) {
                for (s32 sy = 0; sy < 3; ++sy)
                    for (s32 sx = 0; sx < 3; ++sx)
                        map_element_at(3 * x + sx, 3 * y + sy)->flags |= MAPFL_ROOM;
                r = room_add_slab(room_kind, static_cast<s8>(owner), static_cast<u16>(3 * x + 1),
                                  static_cast<u16>(3 * y + 1));
            }
        return r;
    }
    static s32 rooms_in_use() {
        s32 n = 0;
        for (int i = 1; i < ROOMS_COUNT; ++i) n += (game.rooms[i].room_flags & RoF_IN_USE) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(RoomMaps, EfficiencyAndCapacityOfSmallRoomsByTheirSurroundings) {
    struct Case {
        const char* name;
        u8 surround_kind, surround_owner;
        s32 w, h;
        u16 efficiency;
        u16 treasure, lair, research, entrance;
    } cases[] = {
        {"one slab in earth", SlK_EARTH, 5, 1, 1, 128, 1, 1, 1, 1},
        {"one slab between own walls", SlK_WALL_A, kOwner, 1, 1, 256, 1, 1, 1, 1},
        {"one slab in open claimed floor", SlK_CLAIMED, kOwner, 1, 1, 0, 1, 1, 1, 1},
        {"1 x 3 in earth", SlK_EARTH, 5, 3, 1, 128, 3, 1, 1, 3},
        {"3 x 3 between own walls", SlK_WALL_A, kOwner, 3, 3, 256, 45, 9, 4, 9},
        {"3 x 3 between another keeper's walls", SlK_WALL_A, 1, 3, 3, 109, 9, 3, 1, 9},
        {"3 x 3 in open claimed floor", SlK_CLAIMED, kOwner, 3, 3, 109, 9, 3, 1, 9},
        {"3 x 3 in earth", SlK_EARTH, 5, 3, 3, 182, 27, 6, 3, 9},
    };
    for (const Case& c : cases) {
        for (const u8 kind : {RoK_TREASURE, RoK_LAIR, RoK_RESEARCH, RoK_ENTRANCE}) {
            SetUp();
            fill(10, 10, 20, 20, c.surround_kind, c.surround_owner);
            Room* r = room(kind, 12, 12, 12 + c.w - 1, 12 + c.h - 1);
            ASSERT_NE(r, nullptr) << c.name;
            EXPECT_EQ(room_update_efficiency(r), c.efficiency) << c.name;
            room_update_capacity(r, 0);
            const u16 expected = kind == RoK_TREASURE   ? c.treasure
                                 : kind == RoK_LAIR     ? c.lair
                                 : kind == RoK_RESEARCH ? c.research
                                                        : c.entrance;
            EXPECT_EQ(rv(r->total_capacity), expected) << c.name << ", room kind " << int(kind);
            EXPECT_EQ(rv(r->capacity_units), c.w * c.h * 5) << c.name;
            EXPECT_EQ(rv(r->slab_count), c.w * c.h) << c.name;
        }
    }
}

TEST_F(RoomMaps, ASlabJoinsItsNeighbourAndMergesTheRoomItTouches) {
    fill(5, 5, 30, 30, SlK_CLAIMED, kOwner);
    Room* west = room(RoK_TREASURE, 10, 10, 10, 10);
    Room* east = room(RoK_TREASURE, 12, 10, 12, 10);
    const u16 west_number = west->index, east_number = east->index;
    ASSERT_NE(west_number, east_number);
    EXPECT_EQ(rv(game.dungeons[0].rooms_of_kind[RoK_TREASURE]), 2);
    EXPECT_NE(mapwho_find_thing(TCls_Object, 25, 31, 31), nullptr); // the west room's flag
    // The middle slab: east is the first side (north, east, south, west) with a room.
    Room* joined = room(RoK_TREASURE, 11, 10, 11, 10);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(rv(joined->index), east_number);
    EXPECT_EQ(rv(joined->slab_count), 3);
    EXPECT_FALSE(game.rooms[west_number].room_flags & RoF_IN_USE);
    EXPECT_EQ(rooms_in_use(), 1);
    EXPECT_EQ(rv(game.dungeons[0].rooms_of_kind[RoK_TREASURE]), 1);
    EXPECT_EQ(rv(game.dungeons[0].room_kind_first[RoK_TREASURE]), east_number);
    for (s32 x = 10; x <= 12; ++x) EXPECT_EQ(rv(slab_map_entry(x, 10)->room), east_number) << x;
    EXPECT_EQ(mapwho_find_thing(TCls_Object, 25, 31, 31), nullptr); // the merged room's flag went
    // The centre is one of its own slabs: the middle one.
    EXPECT_EQ(rv(joined->centre_x), 34);
    EXPECT_EQ(rv(joined->centre_y), 31);
    // Another keeper's slab of the same kind beside it starts a room of its own.
    Room* other = room(RoK_TREASURE, 13, 10, 13, 10, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, joined);
    EXPECT_EQ(rv(joined->slab_count), 3);
    // An L-shaped room's centre lies on its own slabs, never in the gap of the L.
    Room* l_room = room(RoK_LAIR, 20, 20, 20, 22);
    room(RoK_LAIR, 21, 22, 22, 22);
    EXPECT_EQ(rv(slab_map_entry(l_room->centre_x / 3, l_room->centre_y / 3)->room), rv(l_room->index));
}

TEST_F(RoomMaps, SellingTheMiddleSlabSplitsTheRoomAndTheLastSlabEndsIt) {
    fill(5, 5, 30, 30, SlK_CLAIMED, kOwner);
    // The room's three slabs, counted in the room area and in the total (claimed) area.
    game.dungeons[0].room_area = 3;
    game.dungeons[0].claimed_area = 3;
    Room* r = room(RoK_LAIR, 10, 10, 12, 10);
    const u16 old_number = r->index;
    room_remove_slab(11, 10, 0);
    EXPECT_FALSE(game.rooms[old_number].room_flags & RoF_IN_USE);
    EXPECT_EQ(rooms_in_use(), 2);
    Room* west = get_room_at_subtile(31, 31);
    Room* east = get_room_at_subtile(37, 31);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_NE(west, east);
    EXPECT_EQ(rv(west->slab_count), 1);
    EXPECT_EQ(rv(east->slab_count), 1);
    EXPECT_EQ(rv(slab_map_entry(11, 10)->kind), SlK_CLAIMED);
    EXPECT_EQ(rv(slab_map_entry(11, 10)->room), 0);
    EXPECT_EQ(rv(game.dungeons[0].rooms_of_kind[RoK_LAIR]), 2);
    EXPECT_EQ(rv(game.dungeons[0].room_area), 2);
    EXPECT_EQ(rv(game.dungeons[0].claimed_area), 3); // a room slab became claimed floor
    EXPECT_NE(mapwho_find_thing(TCls_Object, 25, 31, 31), nullptr);
    EXPECT_NE(mapwho_find_thing(TCls_Object, 25, 37, 31), nullptr);
    // The last slab of a room takes the room and its flag with it.
    room_remove_slab(10, 10, 0);
    EXPECT_EQ(rooms_in_use(), 1);
    EXPECT_EQ(mapwho_find_thing(TCls_Object, 25, 31, 31), nullptr);
    EXPECT_EQ(rv(game.dungeons[0].rooms_of_kind[RoK_LAIR]), 1);
    EXPECT_EQ(rv(game.dungeons[0].room_area), 1);
    EXPECT_EQ(rv(game.dungeons[0].claimed_area), 3);
    // Rooms of a neutral entrance are in the game's entrance list and in no dungeon's.
    Room* portal = room(RoK_ENTRANCE, 20, 20, 20, 20, 5);
    EXPECT_EQ(rv(game.first_entrance), rv(portal->index));
    EXPECT_EQ(rv(game.entrance_count), 1);
    room_remove_slab(20, 20, 1);
    EXPECT_EQ(rv(game.first_entrance), 0);
    EXPECT_EQ(rv(game.entrance_count), 0);
    EXPECT_EQ(rv(slab_map_entry(20, 20)->kind), SlK_PATH);
}

TEST_F(RoomMaps, NearestRoomFindersKeepTheListOrderOnTies) {
    fill(5, 5, 40, 40, SlK_CLAIMED, kOwner);
    Room* older = room(RoK_LAIR, 10, 20, 10, 20); // centre subtile (31, 61)
    Room* newer = room(RoK_LAIR, 30, 20, 30, 20); // centre subtile (91, 61)
    const MapPosition middle{static_cast<u16>(61 * 256 + 128), static_cast<u16>(61 * 256 + 128), 0};
    Thing* gold = thing_new_object(&middle, GOLD_PILE_MODEL, 5, -1);
    ASSERT_NE(gold, nullptr);
    // Equal distance: the newer room, at the head of the owner's list, wins.
    EXPECT_EQ(find_nearest_room_for_thing(gold, kOwner, RoK_LAIR, 0), newer);
    EXPECT_EQ(find_nearest_room_for_thing(gold, kOwner, -1, 0), newer);
    // One subtile nearer the older room: it wins.
    MapPosition west = middle;
    west.x = static_cast<u16>(west.x - 256);
    thing_set_position(gold, &west);
    EXPECT_EQ(find_nearest_room_for_thing(gold, kOwner, RoK_LAIR, 0), older);
    // The conditions: spare capacity and spare storage.
    room_update_efficiency(older);
    room_update_capacity(older, 0);
    room_update_efficiency(newer);
    room_update_capacity(newer, 0);
    older->used_capacity = older->total_capacity;
    EXPECT_EQ(find_nearest_room_with_spare_capacity(gold, kOwner, RoK_LAIR, 0, 1), newer);
    EXPECT_EQ(find_room_with_spare_capacity(kOwner, RoK_LAIR, 1), newer);
    EXPECT_EQ(find_nearest_room_with_min_used(gold, kOwner, RoK_LAIR, 0, 1), older);
    EXPECT_EQ(find_nearest_room_for_thing(gold, 1, RoK_LAIR, 0), nullptr);
    EXPECT_EQ(count_rooms_of_kind(kOwner, RoK_LAIR), 2);
    EXPECT_EQ(count_slabs_of_room_kind(kOwner, RoK_LAIR), 2);
}

TEST_F(RoomMaps, PointPickersAndTheirFailures) {
    fill(5, 5, 40, 40, SlK_CLAIMED, kOwner);
    Room* r = room(RoK_LAIR, 10, 10, 10, 10);
    const MapPosition at{static_cast<u16>(20 * 256), static_cast<u16>(20 * 256), 0};
    Thing* gold = thing_new_object(&at, GOLD_PILE_MODEL, 5, -1);
    ASSERT_NE(gold, nullptr);
    MapPosition out{};
    ASSERT_EQ(find_first_point_in_room(gold, r, &out), 1);
    EXPECT_EQ(rv(out.x), 30 * 256 + 128);
    EXPECT_EQ(rv(out.y), 30 * 256 + 128);
    // A one-slab room never gives a point outside its one slab.
    EXPECT_EQ(find_random_point_in_room_except_slab(gold, r, 10 + 85 * 10, &out), 0);
    // Every subtile solid: the random search fails with its message.
    for (s32 y = 30; y < 33; ++y)
        for (s32 x = 30; x < 33; ++x) map_element_at(x, y)->flags |= MAPFL_SOLID;
    report_error_reset();
    EXPECT_EQ(find_random_point_in_room(gold, r, &out), 0);
    EXPECT_NE(std::string(report_error_last()).find("Could not find valid RANDOM point in room for creature"),
              std::string::npos)
        << report_error_last();
}

TEST_F(RoomMaps, AGardenWithNoPlaceForAnEggSearchesOncePerTurn) {
    fill(5, 5, 40, 40, SlK_CLAIMED, kOwner);
    Room* garden = room(RoK_GARDEN, 10, 10, 12, 11);
    room_update_efficiency(garden);
    room_update_capacity(garden, 0);
    ASSERT_GT(rv(garden->total_capacity), 0);
    game.chicken_interval = 0; // every turn
    // Columns of height 1 everywhere in the garden: no subtile qualifies.
    game.columns[1].bitfields = static_cast<u8>(1 << 4);
    for (s32 y = 30; y < 36; ++y)
        for (s32 x = 30; x < 39; ++x) map_element_at(x, y)->data |= 1;
    const u32 before = game.game_seed;
    EXPECT_EQ(room_create_chicken(garden), 0);
    u32 expected = before;
    for (int i = 0; i < 1 + garden->slab_count; ++i) seed_random(expected, 9);
    EXPECT_EQ(rv(game.game_seed), expected) << "one draw for the slab and one per slab, once round the room";
    EXPECT_EQ(rv(garden->used_capacity), 0);
}

TEST_F(RoomMaps, RoomsBuiltFromALoadedSlabMapKeepTheirGold) {
    create_constants.gold_pot_amount = 100;
    const s32 step = gold_hoard_step();
    fill(9, 9, 13, 13, SlK_WALL_A, kOwner);
    fill(10, 10, 12, 12, room_kind_info[RoK_TREASURE].slab_kind, kOwner);
    for (s32 y = 30; y < 39; ++y)
        for (s32 x = 30; x < 39; ++x) map_element_at(x, y)->flags |= MAPFL_ROOM;
    // Three hoard levels on every slab, as a saved level holds them.
    for (s32 y = 10; y <= 12; ++y)
        for (s32 x = 10; x <= 12; ++x) {
            const MapPosition pos{static_cast<u16>(x * 768 + 384), static_cast<u16>(y * 768 + 384), 0};
            Thing* hoard = thing_new_object(&pos, gold_hoard_models[2], kOwner, -1);
            ASSERT_NE(hoard, nullptr);
            hoard->gold_amount = static_cast<u32>(3 * step);
        }
    rooms_from_slab_map();
    ASSERT_EQ(rooms_in_use(), 1);
    Room* r = get_room_at_subtile(31, 31);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rv(r->slab_count), 9);
    EXPECT_EQ(rv(r->efficiency), 256);
    EXPECT_EQ(rv(r->total_capacity), 45);
    EXPECT_EQ(rv(r->used_capacity), 27);
    EXPECT_EQ(rv(r->stored_amount), 27 * step);
    for (s32 y = 10; y <= 12; ++y)
        for (s32 x = 10; x <= 12; ++x) {
            const Thing* hoard = gold_hoard_find_at(3 * x + 1, 3 * y + 1);
            ASSERT_NE(hoard, nullptr) << x << ", " << y;
            EXPECT_EQ(rv(hoard->gold_amount), static_cast<u32>(3 * step)) << x << ", " << y;
            for (s32 sy = 3 * y; sy < 3 * y + 3; ++sy)
                for (s32 sx = 3 * x; sx < 3 * x + 3; ++sx)
                    EXPECT_EQ(mapwho_find_thing(TCls_Object, GOLD_PILE_MODEL, sx, sy), nullptr)
                        << "loose gold";
        }
}

TEST_F(RoomMaps, TheOutlineSparkleRunsRoundARoomAndTurnsInAtInnerCorners) {
    fill(5, 5, 40, 40, SlK_CLAIMED, kOwner);
    struct Step {
        u16 slab;
        u8 side, step;
    };
    auto walk = [](Room* r, int steps) {
        std::vector<Step> seen;
        for (int i = 0; i < steps; ++i) {
            seen.push_back({r->outline_slab, r->outline_side, r->outline_step});
            room_outline_step(r);
        }
        return seen;
    };
    // One slab: north, east, south and west sides, three steps each, then round again.
    Room* one = room(RoK_LAIR, 10, 10, 10, 10);
    room_update_efficiency(one);
    room_update_capacity(one, 0);
    const u16 s = 10 + 85 * 10;
    ASSERT_EQ(rv(one->outline_slab), s);
    const std::vector<Step> round = walk(one, 13);
    const u8 sides[13] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(round[i].slab, s) << i;
        EXPECT_EQ(round[i].side, sides[i]) << i;
        EXPECT_EQ(round[i].step, i % 3) << i;
    }
    // An L of three slabs: (20, 20), (20, 21), (21, 21). Along the east side of (20, 20)
    // going south the sparkle meets (20, 21) with (21, 21) beside it: it turns in.
    Room* l_room = room(RoK_LAIR, 20, 20, 20, 21);
    room(RoK_LAIR, 21, 21, 21, 21);
    room_update_efficiency(l_room);
    room_update_capacity(l_room, 0);
    ASSERT_EQ(rv(l_room->outline_slab), 20 + 85 * 20);
    const std::vector<Step> l_walk = walk(l_room, 7);
    EXPECT_EQ(l_walk[3].side, 2); // the east side of (20, 20)
    EXPECT_EQ(l_walk[6].slab, 21 + 85 * 21);
    EXPECT_EQ(l_walk[6].side, 1); // the north side of (21, 21)
}

TEST_F(RoomMaps, AGardenBreedsOnItsIntervalUntilItIsFull) {
    fill(5, 5, 40, 40, SlK_CLAIMED, kOwner);
    Room* garden = room(RoK_GARDEN, 10, 10, 10, 10);
    room_update_efficiency(garden);
    room_update_capacity(garden, 0);
    garden->total_capacity = 2;
    game.chicken_interval = 100; // every 100 / 2 + 1 = 51st turn
    s32 made = 0;
    for (u32 t = 1; t <= 51 * 3; ++t) {
        game.GameTurn = t;
        const int r = room_create_chicken(garden);
        if (r) {
            EXPECT_EQ(t % 51, 0u) << t;
        }
        made += r;
    }
    EXPECT_EQ(made, 2); // the third try finds the garden full
    EXPECT_EQ(rv(garden->used_capacity), 2);
}

TEST_F(RoomMaps, TakingOverATreasureRoomMovesItsGoldToTheTaker) {
    create_constants.gold_pot_amount = 100;
    fill(5, 5, 40, 40, SlK_CLAIMED, 1);
    Room* r = room(RoK_TREASURE, 10, 10, 11, 10, 1);
    room_update_efficiency(r);
    room_update_capacity(r, 0);
    const MapPosition at{static_cast<u16>(10 * 768 + 384), static_cast<u16>(10 * 768 + 384), 0};
    ASSERT_NE(gold_hoard_create(r, &at, 150), nullptr);
    ASSERT_EQ(rv(game.dungeons[1].gold_total), 150);
    const s32 stored = r->stored_amount;
    const MapPosition near{static_cast<u16>(20 * 256), static_cast<u16>(20 * 256), 0};
    Thing* taker = thing_new_creature(&near, 1, kOwner);
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(room_claim_neutral(r, taker), 0); // not a neutral room
    ASSERT_EQ(room_take_over(r, taker), 1);
    EXPECT_EQ(room_take_over(r, taker), 0); // already the taker's
    EXPECT_EQ(rv(r->owner), kOwner);
    EXPECT_EQ(rv(game.dungeons[1].gold_total), 0);
    EXPECT_EQ(rv(game.dungeons[0].gold_total), 150);
    EXPECT_EQ(rv(r->stored_amount), stored);
    EXPECT_EQ(rv(game.dungeons[0].rooms_of_kind[RoK_TREASURE]), 1);
    EXPECT_EQ(rv(game.dungeons[1].rooms_of_kind[RoK_TREASURE]), 0);
    EXPECT_EQ(rv(game.dungeons[0].room_kind_first[RoK_TREASURE]), rv(r->index));
    EXPECT_EQ(rv(game.dungeons[1].room_kind_first[RoK_TREASURE]), 0);
    EXPECT_EQ(rv(slab_map_entry(11, 10)->owner & 7), kOwner);
    EXPECT_EQ(rv(game.dungeons[0].room_area), 2);
}

TEST_F(RoomMaps, APieceWithNoFreeRecordIsGivenBackWithHalfItsCost) {
    fill(5, 5, 30, 30, SlK_CLAIMED, kOwner);
    game.room_stats[RoK_LAIR].cost = 100;
    game.dungeons[0].room_area = 3;
    game.dungeons[0].claimed_area = 3;
    Room* r = room(RoK_LAIR, 10, 10, 12, 10);
    const u16 number = r->index;
    while (room_alloc() != nullptr) {
    }
    room_remove_slab(11, 10, 0);
    EXPECT_FALSE(game.rooms[number].room_flags & RoF_IN_USE);
    for (s32 x = 10; x <= 12; ++x) {
        EXPECT_EQ(rv(slab_map_entry(x, 10)->kind), SlK_CLAIMED) << x;
        EXPECT_EQ(rv(slab_map_entry(x, 10)->room), 0) << x;
    }
    EXPECT_EQ(rv(game.dungeons[0].gold_total), 100); // half of 100 for each of the two pieces
    EXPECT_EQ(rv(game.dungeons[0].reserve_money), 100);
    EXPECT_EQ(rv(game.dungeons[0].room_area), 0);
    EXPECT_EQ(rv(game.dungeons[0].claimed_area), 3);
    EXPECT_EQ(rv(game.dungeons[0].rooms_of_kind[RoK_LAIR]), 0);
}

TEST_F(RoomMaps, WorkersFollowThePieceTheyStandOnWhenTheirRoomIsCut) {
    fill(9, 9, 13, 11, SlK_WALL_A, kOwner);
    game.dungeons[0].room_area = 3;
    Room* r = room(RoK_LAIR, 10, 10, 12, 10);
    room_update_efficiency(r);
    room_update_capacity(r, 0);
    ASSERT_EQ(rv(r->total_capacity), 3);
    Thing* workers[3];
    for (s32 i = 0; i < 3; ++i) {
        const MapPosition at{static_cast<u16>((3 * (10 + i) + 1) * 256 + 128),
                             static_cast<u16>(31 * 256 + 128), 0};
        workers[i] = thing_new_creature(&at, 1, kOwner);
        ASSERT_NE(workers[i], nullptr);
        ASSERT_EQ(room_add_creature(workers[i], r), 1);
    }
    EXPECT_EQ(rv(r->used_capacity), 3);
    EXPECT_EQ(rv(r->first_room_worker), rv(workers[2]->index)); // new workers go to the head
    // A full room takes no more, and leaves the creature as it was.
    const MapPosition beside{static_cast<u16>(31 * 256), static_cast<u16>(31 * 256), 0};
    Thing* late = thing_new_creature(&beside, 1, kOwner);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(room_add_creature(late, r), 0);
    EXPECT_EQ(rv(creature_control_get(late->control_number)->work_room), 0);
    EXPECT_FALSE(creature_control_get(late->control_number)->control_flags & CCF_IN_ROOM_LIST);

    room_remove_slab(11, 10, 0);
    Room* west = get_room_at_subtile(31, 31);
    Room* east = get_room_at_subtile(37, 31);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(rv(creature_control_get(workers[0]->control_number)->work_room), rv(west->index));
    EXPECT_EQ(rv(creature_control_get(workers[2]->control_number)->work_room), rv(east->index));
    EXPECT_EQ(rv(west->first_room_worker), rv(workers[0]->index));
    EXPECT_EQ(rv(east->first_room_worker), rv(workers[2]->index));
    // The one on the sold slab is no worker any more.
    const CreatureControl* middle = creature_control_get(workers[1]->control_number);
    EXPECT_EQ(rv(middle->work_room), 0);
    EXPECT_FALSE(middle->control_flags & CCF_IN_ROOM_LIST);
    // Leaving takes a worker out and remembers the room.
    room_remove_creature(workers[0]);
    EXPECT_EQ(rv(west->first_room_worker), 0);
    EXPECT_EQ(rv(creature_control_get(workers[0]->control_number)->guard_post_room), rv(west->index));
}

namespace {

// The chain of a room's slabs comes from the record; a walk along it never leaves the map.
TEST_F(RoomMaps, TheSlabChainWalkStaysOnTheMap) {
    fill(5, 5, 40, 40, SlK_CLAIMED, kOwner);
    Room* r = room(RoK_LAIR, 10, 10, 11, 10);
    ASSERT_NE(r, nullptr);
    const u32 first = r->first_slab;
    const u32 second = room_next_slab(first);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(room_next_slab(second), 0u) << "a two-slab chain ends after its second slab";
    game.SlabMap[second].next_in_room = 0xFFFF;
    EXPECT_EQ(room_next_slab(second), 0u) << "a next slab off the map ends the chain";
    EXPECT_EQ(room_next_slab(0xFFFF), 0u) << "a slab number off the map has no next";
    EXPECT_EQ(room_next_slab(MAP_SLABS * MAP_SLABS), 0u);
}

} // namespace
