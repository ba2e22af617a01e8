// Doors on the built-in level 1: the opening and closing steps with the slab's leaf, who
// opens a door, the orientation from the walls, locking and unlocking, and destruction when
// a supporting wall goes. The door stands in the gap of the wall ring around the heart
// (drawn slab column 9, row 4: walls north and south), the claimed ring to its west and a
// claimed slab made to its east.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/update.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/door.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kDoorBug = 24;
constexpr s32 kDoorHero = 4;

class DoorLevelOne : public level_start::HeartGridTest {
  protected:
    DoorLevelOne() : HeartGridTest("door") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        // The claimed slab east of the gap opens a passage through it.
        place_slab_type(SlK_CLAIMED, stl_x(10), stl_y(4), 0, 0);
        report_error_reset();
    }
    Thing* gap_door(s32 owner, s32 kind = DoK_WOOD) {
        const u8 orientation = door_orientation_for_slab(owner, stl_x(9), stl_y(4));
        EXPECT_EQ(v(orientation), 1) << "the gap has walls north and south";
        const MapPosition p = at_subtile(stl_x(9), stl_y(4));
        Thing* door = thing_new_door(&p, kind, orientation, owner, 0);
        EXPECT_NE(door, nullptr) << report_error_last();
        return door;
    }
    Thing* creature_at(u8 model, s32 owner, s32 x, s32 y) {
        const MapPosition p = at_subtile(x, y);
        Thing* t = thing_new_creature(&p, model, owner);
        EXPECT_NE(t, nullptr);
        if (t != nullptr) creature_set_level_full_health(t, 0);
        return t;
    }
    // Two subtiles west of the door (on the claimed ring), or far off in the ring's corner.
    void put(Thing* t, bool near) {
        const MapPosition p = near ? at_subtile(stl_x(9) - 2, stl_y(4)) : at_subtile(stl_x(4), stl_y(4));
        mapwho_remove_thing(t);
        t->position = p;
        mapwho_place_thing(t);
    }
    bool leaf_solid(const Thing* door) const {
        return (map_element_at(door->position.x >> 8, door->position.y >> 8)->flags & MAPFL_SOLID) != 0;
    }
    u8 slab_kind_at(s32 col, s32 row) const { return slab_map_entry(ox_ + col, oy_ + row)->kind; }
};

// ---- Opening and closing ------------------------------------------------------------------------

struct DoorStep {
    bool near;    // a creature of the owner stands by the door this turn
    u8 state;     // after the turn
    s16 opening;  // after the turn
    bool leaf_up; // the slab's leaf still stands (frames 0..2)
    const char* what;
};

constexpr DoorStep kOpenAndClose[] = {
    {true, DOOR_OPENING, 0, true, "a creature comes: the door starts opening"},
    {true, DOOR_OPENING, 256, true, "frame 1"},
    {true, DOOR_OPENING, 512, true, "frame 2"},
    {true, DOOR_OPEN, 768, false, "fully open: frame 3, the leaf is down"},
    {false, DOOR_OPEN, 768, false, "nobody near: delay 9"},
    {false, DOOR_OPEN, 768, false, "8"},
    {false, DOOR_OPEN, 768, false, "7"},
    {false, DOOR_OPEN, 768, false, "6"},
    {false, DOOR_OPEN, 768, false, "5"},
    {false, DOOR_OPEN, 768, false, "4"},
    {false, DOOR_OPEN, 768, false, "3"},
    {false, DOOR_OPEN, 768, false, "2"},
    {false, DOOR_OPEN, 768, false, "1"},
    {false, DOOR_CLOSING, 768, false, "the delay ran out: closing starts"},
    {false, DOOR_CLOSING, 512, true, "closing: frame 2, the leaf stands again"},
    {true, DOOR_OPENING, 256, true, "a creature returns: opening again, this turn's closing still done"},
    {true, DOOR_OPENING, 512, true, "opening from where it was, never closed first"},
    {true, DOOR_OPEN, 768, false, "open again"},
};

TEST_F(DoorLevelOne, OpensStepByStepForItsOwnerAndClosesAfterTheDelay) {
    Thing* door = gap_door(0);
    ASSERT_NE(door, nullptr);
    Thing* bug = creature_at(kDoorBug, 0, stl_x(4), stl_y(4));
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(v(slab_kind_at(9, 4)), 42) << "a wooden door with walls north and south";
    EXPECT_EQ(v(door->active_state), DOOR_CLOSED);
    EXPECT_TRUE(leaf_solid(door));
    for (size_t i = 0; i < std::size(kOpenAndClose); ++i) {
        const DoorStep& c = kOpenAndClose[i];
        put(bug, c.near);
        ASSERT_EQ(door_update(door), 1) << c.what;
        EXPECT_EQ(v(door->active_state), c.state) << "step " << i << ": " << c.what;
        EXPECT_EQ(v(door->door_opening), c.opening) << "step " << i << ": " << c.what;
        EXPECT_EQ(leaf_solid(door), c.leaf_up) << "step " << i << ": " << c.what;
        EXPECT_EQ(v(slab_kind_at(9, 4)), 42) << "step " << i;
    }
    // Left alone it closes fully: ten turns open, then three of closing.
    put(bug, false);
    for (int turn = 0; turn < 20 && door->active_state != DOOR_CLOSED; ++turn) door_update(door);
    EXPECT_EQ(v(door->active_state), DOOR_CLOSED);
    EXPECT_EQ(v(door->door_opening), 0);
    EXPECT_TRUE(leaf_solid(door));
    EXPECT_EQ(v(report_error_count()), 0u) << report_error_last();
}

TEST_F(DoorLevelOne, OpensOnlyForItsOwnerAndPlayersAlliedBothWays) {
    Thing* door = gap_door(0);
    ASSERT_NE(door, nullptr);
    Thing* rival = creature_at(kDoorBug, 1, stl_x(4), stl_y(4));
    Thing* wild = creature_at(kDoorBug, game.neutral_player_number, stl_x(4), stl_y(4));
    Thing* own = creature_at(kDoorBug, 0, stl_x(4), stl_y(4));
    ASSERT_TRUE(rival && wild && own);
    EXPECT_TRUE(door_opens_for_creature(door, own));
    EXPECT_FALSE(door_opens_for_creature(door, rival));
    EXPECT_FALSE(door_opens_for_creature(door, wild)) << "the neutral player's creatures never";
    EXPECT_FALSE(door_opens_for_creature(door, door)) << "only creatures";

    // Player 1 counts player 0 its ally, not the other way: the door stays shut.
    player_get(1)->alliances = 1u << 0;
    put(rival, true);
    for (int turn = 0; turn < 3; ++turn) door_update(door);
    EXPECT_EQ(v(door->active_state), DOOR_CLOSED) << "allied one way only";
    EXPECT_FALSE(door_opens_for_creature(door, rival));
    player_get(0)->alliances = 1u << 1;
    EXPECT_TRUE(door_opens_for_creature(door, rival)) << "allied both ways";
    door_update(door);
    EXPECT_EQ(v(door->active_state), DOOR_OPENING);

    // A neutral creature by a door of its own player is that door's owner's creature.
    Thing* wild_door = nullptr;
    {
        const MapPosition p = at_subtile(stl_x(10), stl_y(4));
        wild_door = thing_new_door(&p, DoK_WOOD, 1, game.neutral_player_number, 0);
    }
    ASSERT_NE(wild_door, nullptr);
    EXPECT_TRUE(door_opens_for_creature(wild_door, wild));
    EXPECT_FALSE(door_opens_for_creature(wild_door, own));
}

// ---- Orientation from the walls -----------------------------------------------------------------

struct SidesCase {
    u8 pattern; // north 8, east 4, south 2, west 1 solid
    u8 orientation;
};

constexpr SidesCase kSides[16] = {
    {0, 255}, {1, 255}, {2, 255}, {3, 255}, {4, 255},  {5, 0},  {6, 255}, {7, 0},
    {8, 255}, {9, 255}, {10, 1},  {11, 1},  {12, 255}, {13, 0}, {14, 1},  {15, 255},
};

TEST_F(DoorLevelOne, OrientationFollowsTheSolidSides) {
    // A slab of claimed ground in the earth east of the ring, its four sides set by hand.
    const s32 sx = ox_ + 14, sy = oy_ + 6;
    slab_map_entry(sx, sy)->kind = SlK_CLAIMED;
    slab_map_entry(sx, sy)->owner = 0;
    const s32 side_x[4] = {0, 1, 0, -1}, side_y[4] = {-1, 0, 1, 0};
    const u8 bit[4] = {8, 4, 2, 1};
    // Every solid kind alternates over the cases; open sides are path or water.
    const u8 solid_kinds[] = {SlK_WALL_A, SlK_ROCK, SlK_GOLD, SlK_EARTH, SlK_TORCH_EARTH, SlK_GEMS, 15};
    const u8 open_kinds[] = {SlK_PATH, SlK_WATER, SlK_CLAIMED, SlK_LAVA};
    for (const SidesCase& c : kSides) {
        for (int s = 0; s < 4; ++s) {
            SlabMapEntry* e = slab_map_entry(sx + side_x[s], sy + side_y[s]);
            e->kind = (c.pattern & bit[s]) ? solid_kinds[(c.pattern + s) % std::size(solid_kinds)]
                                           : open_kinds[(c.pattern + s) % std::size(open_kinds)];
        }
        EXPECT_EQ(v(door_orientation_for_slab(0, 3 * sx + 1, 3 * sy + 1)), v(c.orientation))
            << "pattern " << int(c.pattern);
        EXPECT_EQ(v(door_orientation_for_slab(0, 3 * sx, 3 * sy + 2)), v(c.orientation))
            << "any subtile of the slab, pattern " << int(c.pattern);
    }
    // Walls east and west, but the slab is another player's, or no claimed floor.
    for (int s = 0; s < 4; ++s)
        slab_map_entry(sx + side_x[s], sy + side_y[s])->kind = s % 2 ? SlK_WALL_B : SlK_PATH;
    EXPECT_EQ(v(door_orientation_for_slab(0, 3 * sx + 1, 3 * sy + 1)), 0);
    EXPECT_EQ(v(door_orientation_for_slab(1, 3 * sx + 1, 3 * sy + 1)), 255);
    slab_map_entry(sx, sy)->kind = SlK_PATH;
    EXPECT_EQ(v(door_orientation_for_slab(0, 3 * sx + 1, 3 * sy + 1)), 255);
    EXPECT_EQ(v(door_orientation_for_slab(0, -1, 5)), 255);
}

// ---- Locks --------------------------------------------------------------------------------------

u32 keyholes_on(s32 x, s32 y) {
    u32 count = 0;
    for (u16 n = mapwho_first_thing(x, y); n != 0;) {
        const Thing* t = thing_get(n);
        if (t->thing_class == TCls_Object && t->model == KEYHOLE_OBJECT_MODEL) ++count;
        n = t->next_on_subtile;
    }
    return count;
}

TEST_F(DoorLevelOne, ALockedDoorNeverOpensAndUnlockingTellsTheRouteCode) {
    Thing* door = gap_door(0);
    ASSERT_NE(door, nullptr);
    Thing* bug = creature_at(kDoorBug, 0, stl_x(4), stl_y(4));
    ASSERT_NE(bug, nullptr);
    const s32 x = door->position.x >> 8, y = door->position.y >> 8;
    // Half open, then locked: shut at once with a keyhole.
    put(bug, true);
    door_update(door);
    door_update(door);
    door_update(door);
    ASSERT_EQ(v(door->door_opening), 512);
    game.nav_map_changed = 0;
    door_lock(door);
    EXPECT_EQ(v(door->active_state), DOOR_CLOSED);
    EXPECT_EQ(v(door->door_opening), 0);
    EXPECT_EQ(v(door->door_locked), 1);
    EXPECT_EQ(v(game.nav_map_changed), 1);
    EXPECT_EQ(keyholes_on(x, y), 1u);
    EXPECT_TRUE(leaf_solid(door));
    EXPECT_EQ(v(game.nav_map[y * MAP_SUBTILES + x]), 33) << "locked by player 0";
    for (int turn = 0; turn < 20; ++turn) {
        door_update(door);
        ASSERT_EQ(v(door->active_state), DOOR_CLOSED) << "turn " << turn << ": even for its owner's creature";
    }
    EXPECT_FALSE(door_opens_for_creature(door, bug));

    game.nav_map_changed = 0;
    door_unlock(door);
    EXPECT_EQ(v(door->door_locked), 0);
    EXPECT_EQ(v(game.nav_map_changed), 1);
    EXPECT_EQ(keyholes_on(x, y), 0u);
    EXPECT_EQ(v(game.nav_map[y * MAP_SUBTILES + x]), 1) << "an unlocked door";
    door_update(door);
    EXPECT_EQ(v(door->active_state), DOOR_OPENING) << "it lets its creatures through again";
    EXPECT_EQ(v(report_error_count()), 0u) << report_error_last();
    // Unlocking a door that has no keyhole is reported.
    door_unlock(door);
    EXPECT_NE(std::string(report_error_last()).find("Cannot remove keyhole"), std::string::npos);
}

// ---- Destruction --------------------------------------------------------------------------------

TEST_F(DoorLevelOne, LosingAWallDestroysTheDoorOnTheNextTurn) {
    Thing* door = gap_door(0);
    ASSERT_NE(door, nullptr);
    door_lock(door);
    const u16 number = door->index;
    const u16 doors = game.dungeons[0].door_count;
    const s32 destroyed = game.dungeons[0].doors_destroyed;
    ASSERT_EQ(door_update(door), 1);
    // The wall north of the door is dug out.
    place_slab_type(SlK_PATH, stl_x(9), stl_y(3), game.neutral_player_number, 0);
    EXPECT_EQ(thing_get(number), door) << "the door stands until its own turn";
    EXPECT_EQ(door_update(door), 0);
    EXPECT_EQ(v(door->in_use_flags & TF_IN_USE), 0) << "the door thing is gone";
    EXPECT_EQ(find_door_at(stl_x(9), stl_y(4)), nullptr);
    EXPECT_EQ(v(slab_kind_at(9, 4)), SlK_CLAIMED);
    EXPECT_EQ(v(slab_map_entry(ox_ + 9, oy_ + 4)->owner & 7), 0) << "claimed floor of the slab's owner";
    EXPECT_EQ(v(map_element_at(stl_x(9), stl_y(4))->flags & (MAPFL_DOOR | MAPFL_SOLID)), 0);
    EXPECT_EQ(keyholes_on(stl_x(9), stl_y(4)), 0u);
    EXPECT_EQ(v(game.dungeons[0].door_count), doors - 1);
    EXPECT_EQ(v(game.dungeons[0].doors_destroyed), destroyed + 1);
}

TEST_F(DoorLevelOne, ADoorWithoutHealthOrWithWallsAllRoundGoesAtOnce) {
    // A hero door on the keeper's slab: the slab is not the hero's to build on, but the
    // door stands where it was made.
    const MapPosition p = at_subtile(stl_x(9), stl_y(4));
    Thing* door = thing_new_door(&p, DoK_WOOD, 1, kDoorHero, 0);
    ASSERT_NE(door, nullptr);
    door->health = -3;
    EXPECT_EQ(door_update(door), 0) << "health below 0";
    EXPECT_EQ(find_door_at(stl_x(9), stl_y(4)), nullptr);
    EXPECT_EQ(v(slab_kind_at(9, 4)), SlK_CLAIMED);

    // The slab went back to the hero as claimed floor; a keeper's door is made there all the same.
    EXPECT_EQ(v(slab_map_entry(ox_ + 9, oy_ + 4)->owner & 7), kDoorHero);
    door = thing_new_door(&p, DoK_WOOD, 1, 0, 0);
    ASSERT_NE(door, nullptr);
    door->health = 0;
    EXPECT_EQ(door_update(door), 1) << "0 health still stands";
    // Walls east and west too: three solid sides still hold it, four do not.
    slab_map_entry(ox_ + 10, oy_ + 4)->kind = SlK_WALL_A;
    EXPECT_EQ(door_update(door), 1);
    slab_map_entry(ox_ + 8, oy_ + 4)->kind = SlK_WALL_A;
    EXPECT_EQ(door_update(door), 0);
    EXPECT_EQ(find_door_at(stl_x(9), stl_y(4)), nullptr);
}

// ---- The door kinds and the "next door" button --------------------------------------------------

TEST_F(DoorLevelOne, KindsTakeTheirSlabsAndHealthAndTheNextDoorIsZoomedTo) {
    for (s32 kind = DoK_WOOD; kind <= DoK_MAGIC; ++kind)
        for (int o = 0; o < 2; ++o) {
            const DoorKindOrientation& row = door_kind_info[kind].orientation[o];
            EXPECT_EQ(v(row.slab_kind), 42 + 2 * (kind - 1) + (o == 0 ? 1 : 0)) << kind;
            EXPECT_EQ(v(row.opening_speed), 256);
            EXPECT_EQ(v(row.always_zero), 0);
            EXPECT_GT(v(row.health), 0) << "health from the data set's DOOR rows";
        }
    EXPECT_FALSE(player_has_door_of_kind(DoK_STEEL, 0));
    Thing* a = gap_door(0, DoK_STEEL);
    ASSERT_NE(a, nullptr);
    Packet* packet = player_packet(player_get(0));
    // With one door of the kind every press zooms to it.
    for (int i = 0; i < 3; ++i) {
        packet->action = 0;
        zoom_to_next_door_of_kind(DoK_STEEL, 0);
        EXPECT_EQ(v(packet->action), 86) << "press " << i;
        EXPECT_EQ(v(packet->param1), v(a->index));
    }
    const MapPosition p = at_subtile(stl_x(10), stl_y(4));
    Thing* b = thing_new_door(&p, DoK_STEEL, 1, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(player_has_door_of_kind(DoK_STEEL, 0));
    EXPECT_FALSE(player_has_door_of_kind(DoK_STEEL, 1));
    EXPECT_FALSE(player_has_door_of_kind(DoK_BRACED, 0));
    EXPECT_TRUE(player_has_door_of_kind(DoK_WOOD, 0)) << "the level's door in the ring's south wall";
    EXPECT_FALSE(player_has_door_of_kind(DoK_WOOD, 1));
    // The doors come in the order of the door list, then round again.
    std::vector<u16> zoomed;
    for (int i = 0; i < 3; ++i) {
        packet->action = 0;
        zoom_to_next_door_of_kind(DoK_STEEL, 0);
        EXPECT_EQ(v(packet->action), 86);
        zoomed.push_back(v(packet->param1));
    }
    EXPECT_NE(zoomed[0], zoomed[1]);
    EXPECT_EQ(zoomed[0], zoomed[2]);
    EXPECT_TRUE((zoomed[0] == a->index && zoomed[1] == b->index) ||
                (zoomed[0] == b->index && zoomed[1] == a->index));
    packet->action = 0;
    zoom_to_next_door_of_kind(DoK_MAGIC, 0);
    EXPECT_EQ(v(packet->action), 0) << "no door of the kind: nothing";
}

// The door hand's press locks and unlocks a keeper's own door through its packet; a packet
// that names another keeper's door changes nothing.
TEST_F(DoorLevelOne, TheDoorHandLocksOnlyTheKeepersOwnDoors) {
    for (const s32 owner : {0, 1}) {
        SCOPED_TRACE(owner);
        Thing* door = gap_door(0);
        ASSERT_NE(door, nullptr);
        door->owner = s8(owner); // a door of keeper 1 standing where keeper 0 points
        Player* player = player_get(0);
        player->work_state = WS_HAND;
        Packet* packet = local_packet();
        const auto press = [&](u16 flags) {
            packet->pos_x = u16(door->position.x);
            packet->pos_y = u16(door->position.y);
            packet->key_flags = u16(HAND_ACTION_DOOR * 2);
            packet->control_flags = u16(flags | PCF_ON_MAP);
            game_turn_update();
        };
        press(PCF_LEFT_PRESSED);
        press(0);
        EXPECT_EQ(v(door->door_locked), owner == 0 ? 1 : 0);
        press(PCF_LEFT_PRESSED);
        press(0);
        EXPECT_EQ(v(door->door_locked), 0);
        door_destroy(door);
    }
}

// A DOOR row's health beyond 16 bits would wrap to a door that breaks on its first turn.
TEST_F(DoorLevelOne, TheTableFilesDoorHealthIsKeptWithinItsSixteenBits) {
    // The table is put back however the test ends.
    struct Restore {
        DoorKindInfo wood = door_kind_info[DoK_WOOD], braced = door_kind_info[DoK_BRACED];
        ~Restore() {
            door_kind_info[DoK_WOOD] = wood;
            door_kind_info[DoK_BRACED] = braced;
        }
    } const restore;
    const std::string rows = "DOOR\t1\t200\t1\t250\t40000\nDOOR\t2\t400\t2\t500\t-5\n";
    ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(rows.data()), u32(rows.size())), 1);
    EXPECT_EQ(v(door_kind_info[DoK_WOOD].orientation[0].health), 32767);
    EXPECT_EQ(v(door_kind_info[DoK_WOOD].orientation[1].health), 32767);
    EXPECT_EQ(v(door_kind_info[DoK_BRACED].orientation[1].health), 0);
    Thing* door = gap_door(0);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(v(door->health), 32767);
    EXPECT_EQ(door_update(door), 1) << "the door stands";
}

} // namespace
