/*
 * Checks the lists that link the things on each subtile, and the gold piles and hoards that stand
 * on them. A new object joins the head of its subtile's list, so searches meet the newest first.
 * Dropped gold gathers in one pile per subtile, while a hoard belongs to a room and its gold is
 * also counted in the room's stored amount and the owner's total. The tests compare these counts
 * after each change, since they must move together.
 */
#include "game/core/mapwho.h"

#include "game/core/create.h"
#include "game/core/create_services.h"
#include "game/fabric/room.h"
#include "tests/game/core/map_fixture.h"

namespace {

using namespace map_test;

class MapWho : public ::testing::Test {
  protected:
    void SetUp() override {
        world_reset();
        create_constants.gold_pot_amount = 100; // step 180, at most 900 a hoard
        // A pile holding this much counts as full.
        game.gold_pile_maximum = 1000;
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    static Thing* object(s32 x, s32 y, s32 model, s32 owner = 5) {
        MapPosition pos{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
        Thing* t = thing_new_object(&pos, model, owner, -1);
        EXPECT_FALSE(thing_is_invalid(t));
        return t;
    }
    // Sets up room 3 by hand with its counters at zero, so what a test reads there afterwards
    // comes from its own hoards.
    static Room* room(u16 capacity, u16 slabs, s8 owner = 0) {
        Room* r = room_get(3);
        r->total_capacity = capacity;
        r->slab_count = slabs;
        r->owner = owner;
        r->used_capacity = 0;
        r->stored_amount = 0;
        return r;
    }
};

TEST_F(MapWho, ListsLinkBothWaysAndRemovalRelinks) {
    Thing* a = object(5, 5, 10);
    Thing* b = object(5, 5, 11);
    Thing* c = object(5, 5, 12);
    EXPECT_EQ(mapwho_first_thing(5, 5), val(c->index));
    // The list runs c, b, a, so taking out b must join c and a in both directions.
    mapwho_remove_thing(b);
    EXPECT_EQ(val(c->next_on_subtile), val(a->index));
    EXPECT_EQ(val(a->prev_on_subtile), val(c->index));
    EXPECT_EQ(val(b->in_use_flags) & TF_ON_MAP, 0);
    // Removing a thing that is not on the map changes nothing.
    mapwho_remove_thing(b);
    EXPECT_EQ(val(c->next_on_subtile), val(a->index));
    mapwho_remove_thing(c);
    EXPECT_EQ(mapwho_first_thing(5, 5), val(a->index));
    // Index 0 stands for no thing, so a is now the head.
    EXPECT_EQ(val(a->prev_on_subtile), 0);
    mapwho_clear_all();
    EXPECT_EQ(mapwho_first_thing(5, 5), 0);
}

TEST_F(MapWho, SearchesStopAtTheFirstMatchInListOrder) {
    Thing* a = object(7, 8, 10);
    Thing* b = object(7, 8, 11);
    Thing* c = object(7, 8, 10);
    // A model of -1 leaves the model open.
    EXPECT_EQ(mapwho_find_thing(TCls_Object, -1, 7, 8), c); // the most recently placed
    EXPECT_EQ(mapwho_find_thing(TCls_Object, 11, 7, 8), b);
    EXPECT_EQ(mapwho_find_thing(TCls_Object, 12, 7, 8), nullptr);
    EXPECT_EQ(mapwho_find_thing(TCls_Creature, -1, 7, 8), nullptr);
    // The offsets 3 and 250 within the subtile play no part in the search.
    MapPosition pos{7 * 256 + 3, 8 * 256 + 250, 0};
    EXPECT_EQ(mapwho_find_thing_at_pos(TCls_Object, 10, &pos), c);
    // The search goes on from the thing given towards older ones: c passes b, whose model differs,
    // and reaches a.
    EXPECT_EQ(mapwho_find_same_thing(c), a);
    EXPECT_EQ(mapwho_find_same_thing(b), nullptr);
    // Subtile 300 is off the map, which is 256 wide, and yields nothing.
    EXPECT_EQ(mapwho_find_thing(TCls_Object, -1, 300, 8), nullptr);
}

TEST_F(MapWho, GoldPilesGrowWithTheirGold) {
    MapPosition first{1 * 256, 1 * 256, 0};
    Thing* pile = gold_pile_drop(100, &first);
    ASSERT_NE(pile, nullptr);
    // The sizes checked fit gold / 2 + 150, cut at 600: 100 gives 200, 150 gives 225, and 1000
    // would give 650.
    EXPECT_EQ(val(pile->sprite_size), 200);
    EXPECT_EQ(val(pile->owner), 5);
    // Another spot on the same subtile, so the gold joins the pile already there.
    MapPosition same{1 * 256 + 100, 1 * 256 + 100, 0};
    EXPECT_EQ(gold_pile_drop(50, &same), pile);
    EXPECT_EQ(val(pile->gold_amount), 150u);
    EXPECT_EQ(val(pile->sprite_size), 225);
    EXPECT_FALSE(gold_pile_is_full_at(1, 1));
    gold_pile_add(pile, 850);
    EXPECT_EQ(val(pile->sprite_size), 600);
    EXPECT_TRUE(gold_pile_is_full_at(1, 1));
    MapPosition other{9 * 256, 9 * 256, 0};
    Thing* big = gold_pile_drop(1000, &other);
    EXPECT_EQ(val(big->sprite_size), 600);
}

TEST_F(MapWho, HoardsAreCutToTheRoomsCapacityAndSized) {
    EXPECT_EQ(gold_hoard_step(), 180);
    Room* r = room(10, 2); // 5 a slab: 900 a hoard
    MapPosition pos{20 * 256, 20 * 256, 0};
    Thing* h = gold_hoard_create(r, &pos, 5000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(val(h->gold_amount), 900u);
    EXPECT_EQ(val(h->model), 56);
    // The size is gold / 180, at most 4: 900 / 180 is 5, cut to 4. The model is 52 plus the size,
    // and the room's used capacity grows by the size.
    EXPECT_EQ(val(r->used_capacity), 4);
    EXPECT_EQ(val(r->stored_amount), 900);
    EXPECT_EQ(val(game.dungeons[0].gold_total), 900);
    MapPosition pos2{21 * 256, 20 * 256, 0};
    // 1 / 180 is size 0, so this hoard has model 52 and still exists as a thing.
    Thing* small = gold_hoard_create(r, &pos2, 1);
    EXPECT_EQ(val(small->model), 52);
    EXPECT_EQ(gold_hoard_find_at(21, 20), small);
    EXPECT_TRUE(thing_is_gold_hoard(small));
    EXPECT_EQ(gold_hoard_create(r, &pos2, 0), nullptr);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("Trying to create a gold hoarde with 0 gold"));
}

TEST_F(MapWho, TakingAndAddingChangeSizeAndTotals) {
    Room* r = room(10, 2);
    MapPosition pos{20 * 256, 20 * 256, 0};
    Thing* h = gold_hoard_create(r, &pos, 500); // size 2
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(val(r->used_capacity), 2);
    EXPECT_EQ(gold_hoard_take(h, r, 0), 0);
    // 500 - 200 leaves 300, and 300 / 180 is 1, so the room gets one unit of capacity back.
    EXPECT_EQ(gold_hoard_take(h, r, 200), 200); // 300 left: size 1
    EXPECT_EQ(val(h->model), 53);
    EXPECT_EQ(val(r->used_capacity), 1);
    EXPECT_EQ(val(r->stored_amount), 300);
    EXPECT_EQ(gold_hoard_add(h, r, 5000), 600); // up to the 900 a hoard holds
    EXPECT_EQ(val(h->model), 56);
    EXPECT_EQ(val(r->used_capacity), 4);
    EXPECT_EQ(gold_hoard_add(h, r, 10), 0);
    // Taken now because the next call empties the hoard and frees its thing, after which h must
    // not be used.
    const u16 index = h->index;
    EXPECT_EQ(gold_hoard_take(h, r, 2000), 900); // all of it: the hoard goes
    EXPECT_EQ(val(r->used_capacity), 0);
    EXPECT_EQ(val(r->stored_amount), 0);
    EXPECT_EQ(val(game.dungeons[0].gold_total), 0);
    EXPECT_EQ(val(thing_get(index)->in_use_flags) & TF_IN_USE, 0);
    EXPECT_EQ(gold_hoard_find_at(20, 20), nullptr);
}

// When the room's capacity falls below what a hoard holds (a slab sold), the hoard keeps
// its gold: adding to it takes nothing, and the gold offered stays where it was.
TEST_F(MapWho, AHoardAboveItsRoomsCapacityKeepsItsGold) {
    Room* r = room(10, 2);
    MapPosition pos{20 * 256, 20 * 256, 0};
    Thing* h = gold_hoard_create(r, &pos, 800);
    ASSERT_NE(h, nullptr);
    r->total_capacity = 2; // one hoard may hold 180 now
    // The space left is 180 - 800, below zero. It must count as none, or adding would take gold
    // out of the hoard.
    EXPECT_EQ(gold_hoard_add(h, r, 50), 0);
    EXPECT_EQ(val(h->gold_amount), 800u);
    EXPECT_EQ(val(r->stored_amount), 800);
    EXPECT_EQ(val(game.dungeons[0].gold_total), 800);
    EXPECT_EQ(val(h->model), 56);
}

TEST_F(MapWho, HoardOfAFullThingTableIsNilAndChangesNothing) {
    // Uses up the thing table, so that creating a hoard or a pile below has to fail.
    while (thing_alloc(0) != nullptr && game.things_in_use < THINGS_USABLE) {
    }
    Room* r = room(10, 2);
    MapPosition pos{20 * 256, 20 * 256, 0};
    EXPECT_EQ(gold_hoard_create(r, &pos, 300), nullptr);
    // The room's counters stay at zero: no gold may be booked for a hoard that was not made.
    EXPECT_EQ(val(r->used_capacity), 0);
    EXPECT_EQ(val(r->stored_amount), 0);
    EXPECT_EQ(gold_pile_drop(5, &pos), nullptr);
}

} // namespace
