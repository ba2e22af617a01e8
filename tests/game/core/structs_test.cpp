// The record pools, the class lists, thing deletion and the pointer tables.
#include "game/core/structs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/mapwho.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "tests/packed_value.h"

namespace {

// Reads a field of a packed record by value (the checks take their arguments by
// reference, which a packed field cannot bind to).
class Pools : public ::testing::Test {
  protected:
    // The game record is one global that all these tests write to, so each starts from zeroed
    // memory. The order matters: the memset would wipe the player numbers and the free list, so
    // both are set up after it.
    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        pools_clear();
        report_error_reset();
    }

    // A thing of the class, in use and in its class list.
    static Thing* make_listed(u8 thing_class) {
        // ASSERT_NE needs a function returning void, so this helper can only use EXPECT_NE.
        // Callers must leave a record free, as the next line writes through the pointer.
        Thing* thing = thing_alloc(0);
        EXPECT_NE(thing, nullptr);
        thing->thing_class = thing_class;
        thing_add_to_class_list(thing, thing_class_list_for(thing_class));
        return thing;
    }

    // Compares only the tail of the last report, so text put in front of the message does not
    // matter, while a trailing space does.
    static bool last_report_is(const char* text) {
        std::string last = report_error_last();
        // The size test must come first: the sizes are unsigned, and a report shorter than the
        // text would make the subtraction wrap. With a 30-character report and a 25-character text
        // the comparison starts at position 5.
        std::string wanted = text;
        return last.size() >= wanted.size() &&
               last.compare(last.size() - wanted.size(), wanted.size(), wanted) == 0;
    }
};

TEST_F(Pools, ThingsAreHandedOutFromOneUpAndNumberThemselves) {
    // Record 0 is the nil thing and is not handed out, so the n-th allocation gives number n and
    // leaves the count at n.
    for (u16 n = 1; n <= 3; n++) {
        Thing* thing = thing_alloc(0);
        ASSERT_NE(thing, nullptr);
        EXPECT_EQ(thing, &game.things[n]);
        EXPECT_EQ(v(thing->index), n);
        EXPECT_EQ(v(thing->in_use_flags), TF_IN_USE);
        EXPECT_EQ(v(game.things_in_use), n);
    }
    EXPECT_EQ(v(game.things[0].in_use_flags), 0);
}

// Here a, b and c are things 1, 2 and 3. Freeing 2 makes it the next number out, ahead of the
// untouched 4.
TEST_F(Pools, DeletedNumberIsReusedAtOnce) {
    Thing* a = thing_alloc(0);
    Thing* b = thing_alloc(0);
    Thing* c = thing_alloc(0);
    ASSERT_TRUE(a && b && c);
    thing_delete(b, 0);
    EXPECT_EQ(v(game.things_in_use), 2);
    EXPECT_EQ(v(b->in_use_flags), 0);
    Thing* d = thing_alloc(0);
    EXPECT_EQ(d, b);
    EXPECT_EQ(v(d->index), 2);
    // Two deletions come back in reverse order (a stack).
    thing_delete(a, 0);
    // Freed in the order 1, 3, so 3 comes out first and then 1.
    thing_delete(c, 0);
    EXPECT_EQ(thing_alloc(0), c);
    EXPECT_EQ(thing_alloc(0), a);
}

TEST_F(Pools, DeletionClearsTheWholeRecord) {
    Thing* thing = thing_alloc(0);
    ASSERT_NE(thing, nullptr);
    std::memset(reinterpret_cast<u8*>(thing) + 1, 0x5A, sizeof(Thing) - 1);
    // The 0x5A fill would make these fields refer to other records, which deletion might then try
    // to release. Zero makes them refer to nothing.
    thing->control_number = 0;
    thing->light_number = 0;
    thing->sound_emitter = 0;
    // With only this bit set the thing is neither on the map nor in a class list, so deletion does
    // not follow the filled link fields. The class set next has no list either.
    thing->in_use_flags = TF_IN_USE;
    thing->thing_class = TCls_Unused10;
    thing_delete(thing, 0);
    const u8* bytes = reinterpret_cast<const u8*>(thing);
    for (std::size_t i = 0; i < sizeof(Thing); i++) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST_F(Pools, DeletingTheNilThingOrAFreeThingChangesNothing) {
    Thing* a = thing_alloc(0);
    ASSERT_NE(a, nullptr);
    thing_delete(a, 0);
    // The second call must see that the thing is already free. If it pushed number 1 again, two
    // later allocations would share one record.
    thing_delete(a, 0);
    thing_delete(&game.things[0], 0);
    EXPECT_EQ(v(game.things_in_use), 0);
    // Entries from things_in_use upwards are the numbers still to be handed out. With none in use
    // the next two are 1 and 2, which the allocations below confirm.
    EXPECT_EQ(v(game.thing_free_list[0]), 1);
    EXPECT_EQ(v(game.thing_free_list[1]), 2);
    EXPECT_EQ(thing_alloc(0), &game.things[1]);
    EXPECT_EQ(thing_alloc(0), &game.things[2]);
}

TEST_F(Pools, LimitOf2047WithoutEffectElements) {
    // The things get no class and join no list, so once all 2047 are taken there is no effect
    // element to give up.
    for (int i = 0; i < THINGS_USABLE; i++) ASSERT_NE(thing_alloc(0), nullptr) << i;
    EXPECT_EQ(v(game.things_in_use), THINGS_USABLE);
    EXPECT_EQ(thing_slot_available(0), 0);

    struct Case {
        u8 allow;
        const char* report;
    } cases[] = {{0, "Cannot allocate a structure! "}, {1, "Cannot even free up effect thing!"}};
    // The argument says whether an effect element may be sacrificed. With 0 the call fails
    // straight away, with 1 it looks for one first, and each path has its own message.
    for (const Case& c : cases) {
        report_error_reset();
        EXPECT_EQ(thing_alloc(v(c.allow)), nullptr);
        EXPECT_EQ(report_error_count(), 1u);
        EXPECT_TRUE(last_report_is(v(c.report))) << report_error_last();
    }

    report_error_reset();
    // Asking with 1 reports twice, the second time with the count of each class. All counts are 0
    // although the pool is full, because they come from the class lists and nothing was listed.
    EXPECT_EQ(thing_slot_available(1), 0);
    EXPECT_EQ(report_error_count(), 2u);
    EXPECT_TRUE(last_report_is("Creats 0, Objs0, Bods0, Trps0, Drs0, Shts0, Effs0, EffEls0"))
        << report_error_last();
}

TEST_F(Pools, LimitOf2047FreesTheNewestEffectElement) {
    // 2044 unlisted things plus the three below fill the pool: the object is 2045, the older
    // element 2046 and the newer one 2047.
    for (int i = 0; i < THINGS_USABLE - 3; i++) ASSERT_NE(thing_alloc(0), nullptr);
    Thing* object = make_listed(TCls_Object);
    Thing* older = make_listed(TCls_EffectElem);
    Thing* newer = make_listed(TCls_EffectElem);
    // Kept as a number because the record behind the pointer is cleared and handed out again
    // below.
    u16 newer_number = newer->index;
    ASSERT_EQ(v(game.things_in_use), THINGS_USABLE);

    EXPECT_EQ(thing_slot_available(0), 0);
    // The question alone frees nothing: the allocation with 0 that follows still fails.
    EXPECT_EQ(thing_slot_available(1), 1);
    EXPECT_EQ(thing_alloc(0), nullptr);

    report_error_reset();
    Thing* made = thing_alloc(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(report_error_count(), 0u);
    EXPECT_EQ(v(made->index), newer_number);
    // One thing went and one came, so the count stays at the limit.
    EXPECT_EQ(v(game.things_in_use), THINGS_USABLE);
    const ThingList& elements = game.thing_class_lists[TngList_EffectElems];
    EXPECT_EQ(v(elements.count), 1);
    // The older element is now the head of its list, so its back link has to be 0. The object list
    // must be untouched.
    EXPECT_EQ(v(elements.first), v(older->index));
    EXPECT_EQ(v(older->prev_of_class), 0);
    EXPECT_EQ(v(game.thing_class_lists[TngList_Objects].first), v(object->index));
}

TEST_F(Pools, ClassListRunsNewestFirst) {
    Thing* a = make_listed(TCls_Shot);
    Thing* b = make_listed(TCls_Shot);
    Thing* c = make_listed(TCls_Shot);
    ThingList& list = game.thing_class_lists[TngList_Shots];
    // Each thing is put in at the head, so things 1, 2 and 3 are linked as 3, 2, 1. A link of 0
    // marks either end.
    EXPECT_EQ(v(list.count), 3);
    EXPECT_EQ(v(list.first), v(c->index));
    EXPECT_EQ(v(c->prev_of_class), 0);
    EXPECT_EQ(v(c->next_of_class), v(b->index));
    EXPECT_EQ(v(b->prev_of_class), v(c->index));
    EXPECT_EQ(v(b->next_of_class), v(a->index));
    EXPECT_EQ(v(a->prev_of_class), v(b->index));
    EXPECT_EQ(v(a->next_of_class), 0);
    for (Thing* t : {a, b, c}) EXPECT_TRUE(v(t->in_use_flags) & TF_IN_CLASS_LIST);

    // Out of the middle, then off the head.
    thing_remove_from_class_list(b, &list);
    // Taking out the middle joins its neighbours to each other, and the removed thing loses both
    // links and its list flag.
    EXPECT_EQ(v(c->next_of_class), v(a->index));
    EXPECT_EQ(v(a->prev_of_class), v(c->index));
    EXPECT_EQ(v(b->next_of_class) | v(b->prev_of_class), 0);
    EXPECT_FALSE(v(b->in_use_flags) & TF_IN_CLASS_LIST);
    thing_remove_from_class_list(c, &list);
    // Removing the head moves the list's first number to the next thing, whose back link becomes
    // 0.
    EXPECT_EQ(v(list.first), v(a->index));
    EXPECT_EQ(v(a->prev_of_class), 0);
    EXPECT_EQ(v(list.count), 1);
    // Removing a thing that is not listed does nothing.
    thing_remove_from_class_list(b, &list);
    EXPECT_EQ(v(list.count), 1);
}

TEST_F(Pools, AddingTwiceReportsOnceAndKeepsTheCount) {
    Thing* a = make_listed(TCls_Trap);
    ThingList& list = game.thing_class_lists[TngList_Traps];
    report_error_reset();
    thing_add_to_class_list(a, &list);
    EXPECT_EQ(v(list.count), 1);
    EXPECT_EQ(v(list.first), v(a->index));
    // Linking the thing in a second time would make it its own successor, and a walk along the
    // list would never end.
    EXPECT_EQ(v(a->next_of_class), 0);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_TRUE(last_report_is("Thing is already in list"));
}

TEST_F(Pools, CountBelowZeroIsReported) {
    Thing* a = make_listed(TCls_Door);
    ThingList& list = game.thing_class_lists[TngList_Doors];
    // The thing stays linked while the count is forced to 0, so the removal takes the count to -1.
    // It is reported but not clamped.
    list.count = 0;
    report_error_reset();
    thing_remove_from_class_list(a, &list);
    EXPECT_EQ(v(list.count), -1);
    EXPECT_TRUE(last_report_is("List has < 0 structures"));
}

TEST_F(Pools, ClassesMapToTheirLists) {
    // A list of -1 stands for a class that has none, for which the lookup gives null. The 200
    // checks a number outside the named classes.
    struct Case {
        u8 thing_class;
        int list;
    } cases[] = {
        {TCls_Object, TngList_Objects},
        {TCls_Shot, TngList_Shots},
        {TCls_EffectElem, TngList_EffectElems},
        {TCls_DeadCreature, TngList_DeadCreatrs},
        {TCls_Creature, TngList_Creatures},
        {TCls_Effect, TngList_Effects},
        {TCls_EffectGen, TngList_EffectGens},
        {TCls_Trap, TngList_Traps},
        {TCls_Door, TngList_Doors},
        {TCls_AmbientSnd, TngList_AmbientSnds},
        {TCls_CaveIn, TngList_CaveIns},
        {TCls_Unused10, -1},
        {TCls_Unused11, -1},
        {TCls_Empty, -1},
        {200, -1},
    };
    for (const Case& c : cases) {
        ThingList* list = thing_class_list_for(c.thing_class);
        if (c.list < 0) {
            EXPECT_EQ(list, nullptr) << int(c.thing_class);
        } else {
            EXPECT_EQ(list, &game.thing_class_lists[v(c.list)]) << int(c.thing_class);
        }
    }
}

TEST_F(Pools, DeletionUnlinksFromClassListMapAndCreatureList) {
    // Two objects on subtile (3, 4): b first, then a.
    Thing* a = make_listed(TCls_Object);
    // The things are numbers 1 and 2. The map links are built by hand below, so this test depends
    // only on how deletion undoes them.
    Thing* b = make_listed(TCls_Object);
    MapElement& element = game.map_elements[4 * MAP_SUBTILES + 3];
    // Bits 11-21 hold the number of the first thing on the subtile. 0x1234 already has 2 there,
    // the same as b's number, and 0x234 in the low 11 bits. Those and the top ten bits must
    // survive the deletion.
    element.data = 0x1234u | (u32(b->index) << 11) | 0xF0000000u;
    for (Thing* t : {a, b}) {
        // The high byte of a coordinate is the subtile, so the odd 17 and 200 in the low bytes
        // must not affect which map element is changed.
        t->position = MapPosition{u16(3 * 256 + 17), u16(4 * 256 + 200), 0};
        t->in_use_flags |= TF_ON_MAP;
    }
    b->next_on_subtile = a->index;
    a->prev_on_subtile = b->index;

    thing_delete(b, 0);
    // With the first thing gone its follower takes its place in the map element, so the field goes
    // from 2 to 1.
    EXPECT_EQ((v(element.data) >> 11) & 0x7FF, v(a->index));
    EXPECT_EQ(v(element.data) & 0x7FF, 0x234u);
    EXPECT_EQ(v(element.data) & 0xFFC00000u, 0xF0000000u);
    EXPECT_EQ(v(a->prev_on_subtile), 0);
    EXPECT_EQ(v(game.thing_class_lists[TngList_Objects].count), 1);
    EXPECT_EQ(v(game.thing_class_lists[TngList_Objects].first), v(a->index));

    // A creature of player 1 with its control record, in its owner's creature list.
    Thing* creature = make_listed(TCls_Creature);
    CreatureControl* cctrl = creature_control_alloc();
    ASSERT_NE(cctrl, nullptr);
    // Copied out so that it can be compared with the first free number after the deletion.
    u8 cctrl_number = cctrl->index;
    creature->control_number = cctrl_number;
    creature->owner = 1;
    creature->model = 3;
    // The owner selects the dungeon whose list and count are changed, so it has to be set before
    // this call.
    add_creature_to_corvo_list(creature);
    EXPECT_EQ(v(game.dungeons[1].creature_list), v(creature->index));
    thing_delete(creature, 0);
    EXPECT_EQ(v(game.dungeons[1].creature_list), 0);
    EXPECT_EQ(v(game.dungeons[1].creature_count), 0);
    // Deleting a creature gives back its control record as well, which makes that number the first
    // free one again.
    EXPECT_EQ(v(cctrl->control_flags), 0);
    EXPECT_EQ(creature_control_find_free(), cctrl_number);
    EXPECT_EQ(v(game.thing_class_lists[TngList_Creatures].count), 0);
}

TEST_F(Pools, CreatureControlsSkipRecordZeroAndRunOut) {
    EXPECT_EQ(creature_control_find_free(), 1);
    for (int n = 1; n < CREATURE_CONTROLS_COUNT; n++) {
        CreatureControl* cctrl = creature_control_alloc();
        ASSERT_NE(cctrl, nullptr);
        EXPECT_EQ(cctrl, &game.creature_controls[n]);
        EXPECT_EQ(v(cctrl->index), n);
        EXPECT_EQ(v(cctrl->control_flags), CCF_IN_USE);
    }
    // 0 can mean "none free" because record 0 is not handed out.
    EXPECT_EQ(creature_control_find_free(), 0);
    EXPECT_EQ(creature_control_alloc(), nullptr);
    EXPECT_EQ(v(game.creature_controls[0].control_flags), 0);

    CreatureControl* freed = &game.creature_controls[77];
    freed->exp_level = 5;
    creature_control_free(freed);
    EXPECT_EQ(creature_control_find_free(), 77);
    // A record handed out again comes cleared.
    std::memset(reinterpret_cast<u8*>(freed) + 2, 0x33, sizeof(CreatureControl) - 2);
    CreatureControl* again = creature_control_alloc();
    ASSERT_EQ(again, freed);
    // The record was filled while it was free, so zeros here show that allocation does the
    // clearing and does not rely on the earlier free.
    EXPECT_EQ(v(again->exp_level), 0);
    EXPECT_EQ(v(again->max_health), 0);
}

TEST_F(Pools, RoomsFromOneUpToTheLast) {
    for (int n = 1; n < ROOMS_COUNT; n++) {
        Room* room = room_alloc();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(v(room->index), n);
        EXPECT_EQ(v(room->room_flags) & RoF_IN_USE, RoF_IN_USE);
    }
    EXPECT_EQ(room_find_free(), 0);
    EXPECT_EQ(room_alloc(), nullptr);
}

TEST_F(Pools, OwnedRoomLeavesItsChain) {
    Room* a = room_alloc();
    Room* b = room_alloc();
    Room* c = room_alloc();
    Dungeon& dungeon = game.dungeons[1];
    // Owner 1 is not the neutral player, which SetUp makes 5, so freeing these rooms has to repair
    // the chain.
    for (Room* r : {a, b, c}) {
        r->owner = 1;
        r->kind = RoK_RESEARCH;
    }
    dungeon.room_kind_first[RoK_RESEARCH] = a->index;
    a->next_of_kind = b->index;
    b->prev_of_kind = a->index;
    b->next_of_kind = c->index;
    c->prev_of_kind = b->index;

    room_free(b);
    // The chain 1, 2, 3 becomes 1, 3, with both directions repaired.
    EXPECT_EQ(v(a->next_of_kind), v(c->index));
    EXPECT_EQ(v(c->prev_of_kind), v(a->index));
    EXPECT_EQ(v(b->room_flags), 0);
    EXPECT_EQ(v(b->index), 0);
    room_free(a);
    // Freeing the first room also has to move the dungeon's chain head, here from 1 to 3.
    EXPECT_EQ(v(dungeon.room_kind_first[RoK_RESEARCH]), v(c->index));
    EXPECT_EQ(v(c->prev_of_kind), 0);
    EXPECT_EQ(room_find_free(), 1);
}

TEST_F(Pools, NeutralRoomFreeLeavesChainsAlone) {
    // Moved down from the 5 of SetUp so that the room's owner and the dungeon whose chain is
    // checked are the neutral player.
    game.neutral_player_number = 3;
    Room* kept = room_alloc();
    Room* neutral = room_alloc();
    kept->owner = 3;
    kept->kind = RoK_TREASURE;
    neutral->owner = 3;
    neutral->kind = RoK_TREASURE;
    neutral->next_of_kind = kept->index;
    kept->prev_of_kind = neutral->index;
    game.dungeons[3].room_kind_first[RoK_TREASURE] = neutral->index;

    room_free(neutral);
    EXPECT_EQ(v(neutral->room_flags), 0);
    // The freed room was number 2. The chain head and the back link of room 1 both keep that
    // number, as no link is touched for a neutral owner.
    EXPECT_EQ(v(game.dungeons[3].room_kind_first[RoK_TREASURE]), 2);
    EXPECT_EQ(v(kept->prev_of_kind), 2);
}

TEST_F(Pools, ActionPoints) {
    ActionPoint* first = action_point_alloc();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &game.action_points[1]);
    EXPECT_EQ(v(first->index), 1);

    // Written while the point is still free, to show that allocating at a chosen number clears old
    // contents.
    game.action_points[5].players_reached = 0x1F;
    ActionPoint* at = action_point_alloc_at(5);
    ASSERT_EQ(at, &game.action_points[5]);
    EXPECT_EQ(v(at->index), 5);
    EXPECT_EQ(v(at->players_reached), 0);
    EXPECT_EQ(v(at->flags) & APF_IN_USE, APF_IN_USE);

    report_error_reset();
    // Three refusals: a number already taken, the nil record 0, and a number one past the last
    // record.
    EXPECT_EQ(action_point_alloc_at(5), nullptr);
    EXPECT_TRUE(last_report_is("Attempt to allocate action point over old one"));
    EXPECT_EQ(action_point_alloc_at(0), nullptr);
    EXPECT_EQ(action_point_alloc_at(ACTION_POINTS_COUNT), nullptr);

    // Points 1 and 5 are taken, so the search gives 2. Once 1 is freed it is found again.
    EXPECT_EQ(action_point_alloc(), &game.action_points[2]);
    action_point_free(first);
    EXPECT_EQ(v(first->flags), 0);
    EXPECT_EQ(action_point_alloc(), first);
    // Points 1, 2 and 5 are in use by now, so taking the remaining numbers from 3 up uses up the
    // pool.
    for (int n = 3; n < ACTION_POINTS_COUNT; n++) {
        if (n != 5) {
            ASSERT_NE(action_point_alloc(), nullptr);
        }
    }
    EXPECT_EQ(action_point_alloc(), nullptr);
}

TEST_F(Pools, ClearThenNextThingIsOne) {
    for (int i = 0; i < 40; i++) make_listed(i % 2 ? TCls_Object : TCls_Shot);
    // These deletions put 30, 1 and 7 on top of the free numbers, and the creature made next takes
    // 30.
    thing_delete(&game.things[7], 0);
    thing_delete(&game.things[1], 0);
    thing_delete(&game.things[30], 0);
    Thing* creature = make_listed(TCls_Creature);
    CreatureControl* cctrl = creature_control_alloc();
    creature->control_number = cctrl->index;
    room_alloc();
    action_point_alloc();

    pools_clear();
    EXPECT_EQ(v(game.things_in_use), 0);
    // The whole list is compared because the next number would be 1 even without a rebuild, so the
    // last check alone would prove little.
    for (int i = 0; i < THINGS_USABLE; i++) ASSERT_EQ(v(game.thing_free_list[i]), i + 1);
    for (int i = 0; i < THINGS_COUNT; i++) ASSERT_EQ(v(game.things[i].in_use_flags), 0) << i;
    for (const ThingList& list : game.thing_class_lists) EXPECT_EQ(v(list.count), 0);
    EXPECT_EQ(creature_control_find_free(), 1);
    EXPECT_EQ(room_find_free(), 1);
    EXPECT_EQ(action_point_alloc(), &game.action_points[1]);
    EXPECT_EQ(thing_alloc(0), &game.things[1]);
}

TEST_F(Pools, TempleCounterByModel) {
    Thing* creature = thing_alloc(0);
    creature->owner = 2;
    creature->model = 9;
    // The result is not the running total: it is 1 both times while the counter for model 9 in the
    // owner's dungeon reaches 2.
    EXPECT_EQ(dungeon_count_creature_at_temple(creature), 1);
    EXPECT_EQ(dungeon_count_creature_at_temple(creature), 1);
    EXPECT_EQ(v(game.dungeons[2].kind_in_temple_count[9]), 2);
}

TEST(PointerTables, HoldNumbersInTheRecordAndAddressesOutside) {
    // Only addresses and table words are checked, so it does not matter what earlier tests left in
    // the records.
    init_pointer_tables();
    EXPECT_EQ(thing_pointers[0], &game.things[0]);
    EXPECT_EQ(thing_pointers[2047], &game.things[2047]);
    EXPECT_EQ(creature_control_pointers[255], &game.creature_controls[255]);
    EXPECT_EQ(column_pointers[9], &game.columns[9]);
    EXPECT_EQ(v(game.thing_pointer_words[0]), 0u);
    EXPECT_EQ(v(game.thing_pointer_words[1234]), 1234u);
    // The number tables in the record have one entry more than there are records, and it holds the
    // record count.
    EXPECT_EQ(v(game.thing_pointer_words[THINGS_COUNT]), u32(THINGS_COUNT));
    EXPECT_EQ(v(game.creature_control_pointer_words[CREATURE_CONTROLS_COUNT]), u32(CREATURE_CONTROLS_COUNT));
    EXPECT_EQ(v(game.column_pointer_words[COLUMNS_COUNT]), u32(COLUMNS_COUNT));
}

TEST(RecordLookups, OutOfRangeNumbersGiveTheNilRecord) {
    EXPECT_EQ(thing_get(5), &game.things[5]);
    // 2048 is the first number past the end. Such numbers give record 0, so callers get a usable
    // pointer and not null.
    EXPECT_EQ(thing_get(THINGS_COUNT), &game.things[0]);
    EXPECT_EQ(thing_get(0xFFFF), &game.things[0]);
    EXPECT_EQ(creature_control_get(256), &game.creature_controls[0]);
    EXPECT_EQ(room_get(150), &game.rooms[0]);
    EXPECT_TRUE(thing_is_invalid(thing_get(9999)));
    // Validity is about which record the pointer names: thing 1 passes without having been
    // allocated in this test.
    EXPECT_FALSE(thing_is_invalid(thing_get(1)));
}

} // namespace
