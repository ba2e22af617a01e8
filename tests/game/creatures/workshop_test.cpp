// Manufacture on a level of working rooms started as the game starts it: the points of a worker's
// turn, the choice of the next trap or door by the workshops' size and the made counts, the crate
// that a completed item puts in the workshop, and the made items used up when placed.
#include "game/creatures/workshop.h"

#include <gtest/gtest.h>

#include <utility>

#include "game/core/packet_dungeon.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/research.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "tests/game/creatures/room_work_level.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kWorkshopTroll = 16;

class WorkshopWork : public room_work_level::RoomWorkTest {
  protected:
    WorkshopWork() : RoomWorkTest("workshop") {}
    void SetUp() override {
        RoomWorkTest::SetUp();
        if (HasFatalFailure()) return;
        workshop_ = room_at(room_work_level::ROOM_WORK_WORKSHOP);
        ASSERT_NE(workshop_, nullptr);
        ASSERT_EQ(v(workshop_->kind), RoK_WORKSHOP);
        report_error_reset();
    }
    // The keeper's crates of the model lying in the workshop.
    s32 crates_in_workshop(s32 model) const {
        s32 count = 0;
        for (u32 n = u32(game.thing_class_lists[TngList_Objects].first); n != 0;
             n = thing_get(n)->next_of_class) {
            const Thing* t = thing_get(n);
            if (t->model == model && t->owner == 0 && get_room_thing_is_in(t) == workshop_) ++count;
        }
        return count;
    }
    Room* workshop_ = nullptr;
};

// The points of one turn: the kind's value grown by 35 % a level, in 256ths, with the work
// modifiers, scaled by the room's efficiency; nothing while no item is chosen.
TEST_F(WorkshopWork, ATurnOfManufactureGivesPointsWhileAnItemIsChosen) {
    struct Case {
        const char* what;
        u8 value;
        s32 level;
        u16 efficiency;
        bool speed, slapped, chosen;
        s32 points;
    } cases[] = {
        {"value 6 at level 0", 6, 0, 256, false, false, true, 1536},
        {"under the speed spell", 6, 0, 256, true, false, true, 3072},
        {"level 3, slapped, efficiency 200", 4, 3, 200, false, true, true, 2132},
        {"nothing chosen", 6, 0, 256, false, false, false, 0},
    };
    Dungeon& keeper = game.dungeons[0];
    for (const Case& c : cases) {
        Thing* troll = keeper_creature(kWorkshopTroll, room_work_level::ROOM_WORK_WORKSHOP);
        ASSERT_FALSE(thing_is_invalid(troll)) << c.what;
        put_to_work(troll, workshop_, CrSt_MANUFACTURING);
        CreatureControl* cctrl = creature_control_get(troll->control_number);
        cctrl->workshop_phase = 1;
        cctrl->workshop_countdown = 50;
        game.creature_stats[kWorkshopTroll].manufacture_value = c.value;
        cctrl->exp_level = u8(c.level);
        if (c.speed) cctrl->spell_flags |= CSPF_SPEED;
        cctrl->slap_turns = c.slapped ? 20 : 0;
        workshop_->efficiency = c.efficiency;
        keeper.manufacture_kind = c.chosen ? TCls_Door : 0;
        keeper.manufacture_model = c.chosen ? 1 : 0;
        const s32 before = keeper.manufacture_points;
        const u32 total_before = keeper.manufacture_points_total;
        EXPECT_EQ(process_manufacturing(troll), 1) << c.what;
        EXPECT_EQ(v(keeper.manufacture_points) - before, c.points) << c.what;
        EXPECT_EQ(v(keeper.manufacture_points_total) - total_before, u32(c.points)) << c.what;
        room_remove_creature(troll);
        thing_delete(troll, 0);
    }
}

// A workshop of 20 slabs is of level 2. The item chosen is the allowed one within that level
// with the fewest made, then the lower level needed, then doors before traps; one made 199
// times is never chosen, and with nothing to choose the previous choice stays.
TEST_F(WorkshopWork, TheNextItemIsTheFewestMadeWithinTheWorkshopsLevel) {
    ASSERT_EQ(count_slabs_of_room_kind(0, RoK_WORKSHOP), 20);
    // The levels the items need, for these cases: doors 1 and 3 at 1 and 3, traps 1, 2 and 5 at
    // 1, 2 and 5.
    for (const auto& [row, level] : {std::pair{TRAP_KINDS_COUNT + 1, 1}, std::pair{TRAP_KINDS_COUNT + 3, 3},
                                     std::pair{1, 1}, std::pair{2, 2}, std::pair{5, 5}})
        game.workshop_item_stats[row].manufacture_level = level;
    struct Item {
        u8 item_class, kind, made;
    };
    struct Case {
        const char* what;
        Item items[3];
        u8 chosen_class, chosen_kind;
    } cases[] = {
        {"a door and a trap of level 1, none made", {{9, 1, 0}, {8, 1, 0}, {0, 0, 0}}, 9, 1},
        {"the door made once", {{9, 1, 1}, {8, 1, 0}, {0, 0, 0}}, 8, 1},
        {"all made 3 times: the lower level", {{8, 2, 3}, {9, 1, 3}, {8, 1, 3}}, 9, 1},
        {"a trap of level 2 beside a door of 3", {{9, 3, 0}, {8, 2, 0}, {0, 0, 0}}, 8, 2},
        {"a trap beyond the workshop's level", {{8, 5, 0}, {0, 0, 0}, {0, 0, 0}}, 0, 0},
        {"a door made 199 times", {{9, 1, 199}, {0, 0, 0}, {0, 0, 0}}, 0, 0},
        {"made 198 times, still chosen", {{9, 1, 198}, {0, 0, 0}, {0, 0, 0}}, 9, 1},
    };
    Dungeon& keeper = game.dungeons[0];
    for (const Case& c : cases) {
        for (s32 k = 0; k < TRAP_KINDS_COUNT; ++k) keeper.trap_allowed[k] = keeper.trap_made[k] = 0;
        for (s32 k = 0; k < DOOR_KINDS_COUNT; ++k) keeper.door_allowed[k] = keeper.door_made[k] = 0;
        for (const Item& item : c.items) {
            if (item.item_class == 8)
                keeper.trap_allowed[item.kind] = 1, keeper.trap_made[item.kind] = item.made;
            if (item.item_class == 9)
                keeper.door_allowed[item.kind] = 1, keeper.door_made[item.kind] = item.made;
        }
        keeper.manufacture_kind = 0;
        keeper.manufacture_model = 0;
        EXPECT_EQ(process_player_manufacturing(0), 1) << c.what;
        EXPECT_EQ(v(keeper.manufacture_level), 2) << c.what;
        EXPECT_EQ(v(keeper.manufacture_kind), c.chosen_class) << c.what;
        EXPECT_EQ(v(keeper.manufacture_model), c.chosen_kind) << c.what;
    }
}

// The level's wooden door is chosen first; once its work is there a crate of it lies in the
// workshop and the door is made and available, then the boulder trap is chosen. With the
// workshop full the points wait. Placing the door uses the made door and its crate up.
TEST_F(WorkshopWork, ACompletedItemPutsItsCrateInTheWorkshopAndIsPlaceable) {
    Dungeon& keeper = game.dungeons[0];
    ASSERT_EQ(process_player_manufacturing(0), 1);
    ASSERT_EQ(v(keeper.manufacture_kind), TCls_Door);
    ASSERT_EQ(v(keeper.manufacture_model), 1);
    const s32 work = get_manufacture_cost(TCls_Door, 1);
    ASSERT_GT(work, 0);
    EXPECT_EQ(work, v(game.workshop_item_stats[TRAP_KINDS_COUNT + 1].manufacture_work));
    keeper.manufacture_points = work * 256 - 1;
    EXPECT_EQ(process_player_manufacturing(0), 1);
    EXPECT_EQ(v(keeper.door_made[1]), 0) << "one point short";

    const s32 stored = workshop_->stored_amount;
    workshop_->stored_amount = workshop_->total_capacity;
    keeper.manufacture_points = work * 256 + 5;
    EXPECT_EQ(process_player_manufacturing(0), 0) << "no space for a crate";
    EXPECT_EQ(v(keeper.manufacture_kind), 0);
    EXPECT_EQ(v(keeper.manufacture_points), work * 256 + 5);
    workshop_->stored_amount = stored;
    EXPECT_EQ(process_player_manufacturing(0), 1);
    ASSERT_EQ(v(keeper.manufacture_kind), TCls_Door) << "chosen again";
    game.GameTurn = 321;
    EXPECT_EQ(process_player_manufacturing(0), 1);
    EXPECT_EQ(v(keeper.door_made[1]), 1);
    EXPECT_EQ(v(keeper.door_available[1]), 1);
    EXPECT_EQ(v(keeper.doors_made_total), 1);
    EXPECT_EQ(v(keeper.items_made_total), 1);
    EXPECT_EQ(v(keeper.last_manufacture_turn), 321u);
    EXPECT_EQ(v(keeper.manufacture_points), 5);
    EXPECT_EQ(v(workshop_->stored_amount), stored + 1);
    EXPECT_EQ(crates_in_workshop(door_crate_model(1)), 1);
    EXPECT_EQ(v(keeper.manufacture_kind), TCls_Trap) << "the trap has fewer made now";
    EXPECT_EQ(v(keeper.manufacture_model), 1);

    EXPECT_EQ(workshop_remove_item(0, TCls_Door, 1), 1);
    EXPECT_EQ(workshop_remove_crate(0, door_crate_model(1)), 1);
    EXPECT_EQ(v(keeper.door_made[1]), 0);
    EXPECT_EQ(v(keeper.doors_placed_total), 1);
    EXPECT_EQ(crates_in_workshop(door_crate_model(1)), 0);
    EXPECT_EQ(v(workshop_->stored_amount), stored);
    report_error_reset();
    EXPECT_EQ(workshop_remove_item(0, TCls_Door, 1), 0) << "none left";
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_EQ(workshop_remove_crate(0, door_crate_model(1)), 0);
    EXPECT_EQ(workshop_add_item(0, TCls_Trap, 1), 1);
    EXPECT_EQ(v(keeper.trap_made[1]), 1);
    EXPECT_EQ(v(keeper.trap_available[1]), 1);
    EXPECT_EQ(workshop_add_item(0, 3, 1), 0) << "no such item class";
}

} // namespace
