// The placement rules of the keeper's tools on a small map, and the selection box.
#include "game/core/place.h"

#include "game/core/map.h"
#include "game/core/packet_dungeon.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The fakes the rules ask: a trap on one slab, a door on one subtile, the orientation,
// the ground test, the pointer over the panel, the panel-map refresh.
Thing fake_trap{};
Thing fake_door{};
// The value -1 means there is no trap or door anywhere: the lookups compare both coordinates
// exactly, and no slab or subtile of the map lies at -1.
s32 trap_slab_x = -1, trap_slab_y = -1;
s32 door_x = -1, door_y = -1;
// Handed back as the answer for any place. The table below uses 0 where a door fits and 255 where
// none does.
u8 orientation = 0;
int touches_ground = 0;
int over_gui = 0;
s32 minimap_calls = 0, minimap_args[4];

Thing* fake_find_trap_on_slab(s32 sx, s32 sy) {
    return sx == trap_slab_x && sy == trap_slab_y ? &fake_trap : nullptr;
}
Thing* fake_find_door_at(s32 x, s32 y) {
    return x == door_x && y == door_y ? &fake_door : nullptr;
}
u8 place_fake_orientation(s32, s32, s32) {
    return orientation;
}
int fake_touches(s32, s32, s32) {
    return touches_ground;
}
int fake_over_gui() {
    return over_gui;
}
void fake_minimap(s32 x, s32 y, s32 w, s32 h) {
    ++minimap_calls;
    minimap_args[0] = x, minimap_args[1] = y, minimap_args[2] = w, minimap_args[3] = h;
}

constexpr s32 SX = 10, SY = 10;           // the slab under test
// The cursor is at subtile 31, 30, one to the right of the slab's first subtile, so a box that
// starts at the cursor instead of at the slab gives a different x.
constexpr s32 X = 3 * SX + 1, Y = 3 * SY; // the cursor subtile in it

// The rules reach the rest of the game through the place_services table, which the fixture fills
// with the fakes above. A test steers the fakes by setting their globals, calls a rule, and checks
// two results: the returned decision and the selection_box the rule leaves behind. The helpers
// prepare one slab and player 0's tool.
class Placement : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        my_player_number = 0;
        map_drag_mode = 0;
        selection_box = SelectionBox{};
        trap_slab_x = trap_slab_y = door_x = door_y = -1;
        orientation = 0;
        touches_ground = 0;
        over_gui = 0;
        minimap_calls = 0;
        // The entries are matched by position. The trap and door finders have the same signature,
        // so swapping them would still compile and would only show up as wrong results.
        place_services = PlaceServices{fake_find_trap_on_slab, fake_find_door_at, place_fake_orientation,
                                       fake_touches,           fake_over_gui,     fake_minimap};
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
    }
    void TearDown() override {
        // The table is global and outlives the test, so it must not go on pointing at the fakes.
        place_services_reset();
        std::memset(&game, 0, sizeof game);
    }
    static void slab(u8 kind, u8 owner, bool revealed_to_0, u8 room = 0) {
        SlabMapEntry* e = slab_map_entry(SX, SY);
        e->kind = kind;
        e->owner = owner;
        e->room = room;
        for (s32 y = 3 * SY; y < 3 * SY + 3; ++y)
            for (s32 x = 3 * SX; x < 3 * SX + 3; ++x) {
                MapElement* m = map_element_at(x, y);
                // This clears the revealed bits of every player, not only those of player 0. A
                // test that needs the slab revealed to someone else has to set that bit after
                // calling this helper.
                m->data &= ~MAPEL_REVEALED_MASK;
                if (revealed_to_0) m->data |= 1u << MAPEL_REVEALED_SHIFT;
            }
    }
    static void building(u8 work_state, u8 room_kind) {
        game.players[0].work_state = work_state;
        // The room kind is stored under WS_BUILD_ROOM whatever the work state is. The row "lava,
        // bridge, other tool" depends on this: the bridge is still chosen, but state 16 is active.
        player_set_work_parameter(&game.players[0], WS_BUILD_ROOM, room_kind);
    }
};

// The decision and the box style of one rule.
struct Outcome {
    s32 allowed;
    u32 style;
};

// A row gives the ground, the answers of the fakes and the player's tool, followed by the expected
// outcome of the six rules. Rows are filled by position, so a change in field order means changing
// the whole table. Decision and style are separate results: digging on own claimed ground is
// refused, yet the box is drawn plain.
struct GroundCase {
    const char* name;
    u8 kind, owner;
    bool revealed;
    u8 room;
    bool trap, door;
    u8 orientation;
    u8 work_state, room_kind;
    int touches;
    Outcome dig, room_rule, trap_rule, door_rule, sell, hand;
};

constexpr u32 S0 = SELECTION_STYLE_LIQUID, S1 = SELECTION_STYLE_PLAIN, S5 = SELECTION_STYLE_BLOCKED;

// clang-format off
const GroundCase kGround[] = {
    // name                          kind own rev    room trap   door   ori  ws rk  t   dig      room     trap     door     sell     hand
    {"unrevealed earth",              2,  5, false, 0, false, false, 0,   2, 3,  0, {1, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"unrevealed claimed",            11, 0, false, 0, false, false, 0,   2, 3,  0, {1, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"revealed earth",                2,  5, true,  0, false, false, 0,   2, 3,  0, {1, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"revealed rock",                 0,  5, true,  0, false, false, 0,   2, 3,  0, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"gold seam",                     1,  5, true,  0, false, false, 0,   2, 3,  0, {1, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"foreign wall",                  6,  1, true,  0, false, false, 0,   2, 3,  0, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"own wall",                      6,  0, true,  0, false, false, 0,   2, 3,  0, {1, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}, {0, S5}},
    {"own claimed",                   11, 0, true,  0, false, false, 0,   2, 3,  0, {0, S1}, {1, S1}, {1, S1}, {1, S1}, {0, S1}, {1, S1}},
    {"own claimed, trap",             11, 0, true,  0, true,  false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {1, S1}, {1, S1}},
    {"own claimed, door",             11, 0, true,  0, false, true,  0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {1, S1}, {1, S1}},
    {"own claimed, no door fits",     11, 0, true,  0, false, false, 255, 2, 3,  0, {0, S1}, {1, S1}, {1, S1}, {0, S1}, {0, S1}, {1, S1}},
    {"own claimed, bridge chosen",    11, 0, true,  0, false, false, 0,   2, 15, 0, {0, S1}, {0, S1}, {1, S1}, {1, S1}, {0, S1}, {1, S1}},
    {"foreign claimed",               11, 1, true,  0, false, false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}},
    {"neutral path",                  10, 5, true,  0, false, false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}},
    {"lava, bridge",                  12, 5, true,  0, false, false, 0,   2, 15, 1, {0, S1}, {1, S0}, {0, S0}, {0, S0}, {0, S0}, {0, S1}},
    {"water, bridge",                 13, 5, true,  0, false, false, 0,   2, 15, 1, {0, S1}, {1, S0}, {0, S0}, {0, S0}, {0, S0}, {0, S1}},
    {"lava, bridge, not touching",    12, 5, true,  0, false, false, 0,   2, 15, 0, {0, S1}, {0, S0}, {0, S0}, {0, S0}, {0, S0}, {0, S1}},
    {"lava, bridge, other tool",      12, 5, true,  0, false, false, 0,   16, 15, 1, {0, S1}, {0, S0}, {0, S0}, {0, S0}, {0, S0}, {0, S1}},
    {"lava, other room",              12, 5, true,  0, false, false, 0,   2, 3,  1, {0, S1}, {0, S0}, {0, S0}, {0, S0}, {0, S0}, {0, S1}},
    {"own room floor",                16, 0, true,  3, false, false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {1, S1}, {1, S1}},
    {"own unsellable floor 14",       14, 0, true,  3, false, false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {1, S1}},
    {"own unsellable floor 26",       26, 0, true,  3, false, false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {1, S1}},
    {"foreign room floor",            16, 1, true,  3, false, false, 0,   2, 3,  0, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}, {0, S1}},
};
// clang-format on

void expect_box(const char* rule, const GroundCase& c, Outcome o) {
    SCOPED_TRACE(std::string(c.name) + " / " + rule);
    EXPECT_EQ(v(selection_box.shown), 1);
    EXPECT_EQ(s32{v(selection_box.allowed)}, o.allowed);
    EXPECT_EQ(v(selection_box.style), o.style);
}

TEST_F(Placement, EveryToolOnEveryGround) {
    for (const GroundCase& c : kGround) {
        // Each row starts from a clean state, since a trap, door or orientation left by the row
        // before would change its decisions.
        SetUp();
        slab(c.kind, c.owner, c.revealed, c.room);
        if (c.trap) trap_slab_x = SX, trap_slab_y = SY;
        if (c.door) door_x = X, door_y = Y;
        orientation = c.orientation;
        touches_ground = c.touches;
        building(c.work_state, c.room_kind);
        SCOPED_TRACE(c.name);

        // Every rule overwrites the one shared selection_box, so the box has to be checked
        // straight after its own rule and before the next call.
        EXPECT_EQ(can_dig_at(0, X, Y, 1), c.dig.allowed);
        expect_box("dig", c, c.dig);
        EXPECT_EQ(can_place_room_at(0, X, Y, 1), c.room_rule.allowed);
        expect_box("room", c, c.room_rule);
        EXPECT_EQ(can_place_trap_at(0, X, Y), c.trap_rule.allowed);
        expect_box("trap", c, c.trap_rule);
        EXPECT_EQ(can_place_door_at(0, X, Y), c.door_rule.allowed);
        expect_box("door", c, c.door_rule);
        EXPECT_EQ(can_sell_at(0, X, Y, 1), c.sell.allowed);
        expect_box("sell", c, c.sell);
        EXPECT_EQ(can_use_hand_at(0, X, Y, 0, 1), c.hand.allowed);
        expect_box("hand", c, c.hand);
    }
}

TEST_F(Placement, TheDoorOnlyCountsAtTheCursorSubtile) {
    slab(11, 0, true);
    building(2, 3);
    // The door is on subtile 32, which is still in the same slab. With the cursor on 31 the rules
    // do not see it and allow building; with the cursor on 32 they refuse.
    door_x = X + 1, door_y = Y;
    EXPECT_EQ(can_place_room_at(0, X, Y, 1), 1);
    EXPECT_EQ(can_place_trap_at(0, X, Y), 1);
    EXPECT_EQ(can_place_room_at(0, X + 1, Y, 1), 0);
    EXPECT_EQ(can_place_trap_at(0, X + 1, Y), 0);
    EXPECT_EQ(can_place_door_at(0, X + 1, Y), 0);
}

TEST_F(Placement, TheHandTakesTheHeldWorkerFlagOverNeutralPaths) {
    slab(10, 5, true);
    EXPECT_EQ(can_use_hand_at(0, X, Y, 0, 1), 0);
    // The fourth argument alone changes the answer here: the ground is the same neutral path that
    // was refused with 0.
    EXPECT_EQ(can_use_hand_at(0, X, Y, 1, 1), 1);
}

TEST_F(Placement, BoxGeometry) {
    slab(11, 0, true);
    building(2, 3);
    // Dig, room, sell and hand: from the slab's first subtile, 2 b + 1 subtiles.
    can_dig_at(0, X, Y, 1);
    EXPECT_EQ(v(selection_box.x0), 30u * 256);
    EXPECT_EQ(v(selection_box.y0), 30u * 256);
    EXPECT_EQ(v(selection_box.x1), 33u * 256);
    EXPECT_EQ(v(selection_box.y1), 33u * 256);
    // The cursor is on the slab's last row, yet the box still starts at subtile 30. With b = 2 it
    // spans 2 * 2 + 1 = 5 subtiles and ends at 35; with b = 1 above it spanned 3 and ended at 33.
    can_place_room_at(0, X, Y + 2, 2);
    EXPECT_EQ(v(selection_box.x0), 30u * 256);
    EXPECT_EQ(v(selection_box.x1), 35u * 256);
    EXPECT_EQ(v(selection_box.y1), 35u * 256);
    // Trap and door: the whole slab in map units.
    can_place_door_at(0, X + 1, Y + 2);
    // A slab is three subtiles of 256 units, so 10 * 768 is the same point as 30 * 256 and 11 *
    // 768 the same as 33 * 256.
    EXPECT_EQ(v(selection_box.x0), 10u * 768);
    EXPECT_EQ(v(selection_box.y0), 10u * 768);
    EXPECT_EQ(v(selection_box.x1), 11u * 768);
    EXPECT_EQ(v(selection_box.y1), 11u * 768);
}

TEST_F(Placement, TheBoxChangesOnlyForTheLocalPlayerOnTheMap) {
    slab(11, 1, false);
    game.players[1].work_state = 2;
    player_set_work_parameter(&game.players[1], WS_BUILD_ROOM, 3);
    for (s32 i = 0; i < 9; ++i)
        map_element_at(3 * SX + i % 3, 3 * SY + i / 3)->data |= 2u << MAPEL_REVEALED_SHIFT;
    // The sentinel uses values such as shown 7 and style 9 that the rules are not expected to
    // write, so any write to the box shows up.
    const SelectionBox sentinel{7, 7, 1, 2, 3, 4, 9, 6};
    auto unchanged = [&] {
        EXPECT_EQ(v(selection_box.shown), 7);
        EXPECT_EQ(v(selection_box.x0), 1u);
        EXPECT_EQ(v(selection_box.style), 9u);
    };
    // Another player: the room, trap and door rules still decide; the others give 0.
    selection_box = sentinel;
    EXPECT_EQ(can_place_room_at(1, X, Y, 1), 1);
    EXPECT_EQ(can_place_trap_at(1, X, Y), 1);
    EXPECT_EQ(can_place_door_at(1, X, Y), 1);
    EXPECT_EQ(can_use_hand_at(1, X, Y, 0, 1), 0);
    EXPECT_EQ(can_dig_at(1, X, Y, 1), 0);
    unchanged();
    // The local player with the pointer over the panel, or dragging the map.
    slab(2, 5, false);
    over_gui = 1;
    // Unrevealed earth may normally be dug, as the table says, so a 0 here can only come from the
    // pointer being over the panel.
    EXPECT_EQ(can_dig_at(0, X, Y, 1), 0);
    unchanged();
    over_gui = 0;
    map_drag_mode = 2;
    EXPECT_EQ(can_dig_at(0, X, Y, 1), 0);
    unchanged();
    // Mode 1 does not block the tools, unlike mode 2: the same dig is now allowed and the box is
    // written again.
    map_drag_mode = 1;
    EXPECT_EQ(can_dig_at(0, X, Y, 1), 1);
    EXPECT_EQ(v(selection_box.shown), 1);
}

TEST_F(Placement, SubtilesOffTheSlabMapAreRefused) {
    // Subtile 255 lies past slab 84: nothing may be dug or placed there.
    for (s32 x : {255, -1}) {
        EXPECT_EQ(can_dig_at(0, x, 10, 1), 0);
        EXPECT_EQ(v(selection_box.style), S5);
        EXPECT_EQ(can_place_trap_at(0, x, 10), 0);
        EXPECT_EQ(can_use_hand_at(0, 10, x, 0, 1), 0);
    }
}

TEST_F(Placement, ClearTagMarksClearsNineSubtilesAndRefreshesThePanelMap) {
    // All flag bits are set in the columns around the slab and at both edges of the map, so that a
    // clear in the wrong place is seen as well as a missing one.
    for (s32 y = 0; y < MAP_SUBTILES; y += 1)
        for (s32 x : {0, 1, 29, 30, 31, 32, 33, 252, 253, 254, 255}) map_element_at(x, y)->flags = 0xFF;
    slab_clear_tag_marks(30, 30);
    for (s32 y = 29; y <= 33; ++y)
        for (s32 x = 29; x <= 33; ++x) {
            const bool inside = x >= 30 && x <= 32 && y >= 30 && y <= 32;
            // Two bits are cleared and the other six kept: 0xFF without 0x84 is 0x7B.
            EXPECT_EQ(s32{v(map_element_at(x, y)->flags)}, inside ? 0x7B : 0xFF) << x << "," << y;
        }
    EXPECT_EQ(minimap_calls, 1);
    EXPECT_EQ(minimap_args[0], 30);
    EXPECT_EQ(minimap_args[2], 3);
    // At the map's edge nothing wraps to the other side.
    slab_clear_tag_marks(254, 254);
    // Three subtiles from 254 would run to 256. Subtile 255 is still cleared, but the step beyond
    // it must not come back as column 0 or 1, whose flags stay 0xFF.
    EXPECT_EQ(s32{v(map_element_at(254, 255)->flags)}, 0x7B);
    EXPECT_EQ(s32{v(map_element_at(0, 0)->flags)}, 0xFF);
    EXPECT_EQ(s32{v(map_element_at(1, 254)->flags)}, 0xFF);
}

} // namespace
