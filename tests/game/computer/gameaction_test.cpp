// Game actions carried out directly, on level 1 as the level start leaves it: their arguments,
// their results and their refusals (which change nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/computer/gameaction.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/packet_dungeon.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "tests/packed_value.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"

namespace {

class GameActionTest : public level_start::LevelOneTest {
  protected:
    GameActionTest() : LevelOneTest("game-actions") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        game.GameTurn = 500;
        report_error_reset();
        // The level's map lies in the middle of the slab map: text column and row 6 hold the
        // heart's slab.
        const Thing* heart = thing_get(game.dungeons[0].heart_thing);
        ox_ = (heart->position.x >> 8) / 3 - 6;
        oy_ = (heart->position.y >> 8) / 3 - 6;
    }
    // The slab of the level text's column and row, and the subtile of that slab at (dx, dy).
    SlabMapEntry* slab(s32 c, s32 r) const { return slab_map_entry(ox_ + c, oy_ + r); }
    u16 sx(s32 c, s32 dx = 1) const { return static_cast<u16>((ox_ + c) * 3 + dx); }
    u16 sy(s32 r, s32 dy = 1) const { return static_cast<u16>((oy_ + r) * 3 + dy); }
    s32 ox_ = 0, oy_ = 0;
    static std::unique_ptr<Game> copy() {
        auto g = std::make_unique<Game>();
        std::memcpy(g.get(), &game, sizeof game);
        return g;
    }
    // The world as it was (the bytes only this machine holds, such as the local seed that
    // chose an announcement's sample, left out).
    static bool unchanged(const Game& before) {
        auto a = std::make_unique<Game>(), b = std::make_unique<Game>();
        std::memcpy(a.get(), &before, sizeof before);
        std::memcpy(b.get(), &game, sizeof game);
        game_record_clear_local(reinterpret_cast<u8*>(a.get()));
        game_record_clear_local(reinterpret_cast<u8*>(b.get()));
        return std::memcmp(a.get(), b.get(), sizeof(Game)) == 0;
    }
};

struct Call {
    const char* what;
    s8 player;
    u16 action, level, x, y, target, kind;
};

// Actions outside 1..26 are reported (module input) and answer 0; so does a player outside 0..4.
TEST_F(GameActionTest, ActionsOutsideTheTableAreReported) {
    const auto before = copy();
    for (u16 action : {u16(0), u16(27), u16(500), u16(65535)}) {
        const u32 reports = report_error_count();
        EXPECT_EQ(v(apply_game_action(0, action, 0, 10, 10, 0, 0)), 0) << action;
        ASSERT_EQ(v(report_error_count()), v(reports + 1)) << action;
        const std::string last = report_error_last();
        EXPECT_NE(v(last.find("input")), v(std::string::npos)) << last;
        EXPECT_NE(v(last.find("UNKNOWN GAME ACTION -" + std::to_string(action))), v(std::string::npos)) << last;
    }
    for (s8 player : {s8(5), s8(-1), s8(127)}) EXPECT_EQ(v(apply_game_action(player, GA_SET_TENDENCIES, 0, 0, 0, 3, 0)), 0);
    EXPECT_TRUE(unchanged(*before));
}

// Without the power every power action is refused and nothing changes; so are a subtile off
// the map, a creature power on a thing that is no creature, and the other refusals.
TEST_F(GameActionTest, RefusalsChangeNothing) {
    const MapPosition heart = game.dungeons[0].heart_position;
    const u16 hx = static_cast<u16>(heart.x >> 8), hy = static_cast<u16>(heart.y >> 8);
    std::memset(game.dungeons[0].power_available, 0, sizeof game.dungeons[0].power_available);
    game.dungeons[0].gold_total = 0;
    game.dungeons[0].reserve_money = 0;
    std::memset(game.dungeons[0].trap_made, 0, sizeof game.dungeons[0].trap_made);
    const u16 imp = game.dungeons[0].worker_list;
    ASSERT_NE(v(imp), 0);
    const Call calls[] = {
        {"nothing", 0, GA_NONE, 0, hx, hy, 0, 0},
        {"pick up without the hand", 0, GA_HAND_PICK_UP, 0, 0, 0, imp, 0},
        {"drop without the hand", 0, GA_HAND_DROP, 0, hx, hy, 0, 0},
        {"imp without the power", 0, GA_MAKE_IMP, 0, hx, hy, 0, 0},
        {"slap without the power", 0, GA_SLAP, 0, hx, hy, 0, 0},
        {"sight without the power", 0, GA_SIGHT, 3, hx, hy, 0, 0},
        {"obey without the power", 0, GA_OBEY, 0, 0, 0, 0, 0},
        {"heal without the power", 0, GA_HEAL_CREATURE, 1, 0, 0, imp, 0},
        {"call to arms without the power", 0, GA_CALL_TO_ARMS, 1, hx, hy, 0, 0},
        {"cave-in without the power", 0, GA_CAVE_IN, 1, hx, hy, 0, 0},
        {"dig off the map", 0, GA_DIG, 0, 255, 10, 0, 0},
        {"dig impenetrable rock", 0, GA_DIG, 0, 1, 1, 0, 0},
        {"room kind 0", 0, GA_PLACE_ROOM_15, 0, hx, hy, 0, RoK_NONE},
        {"room kind outside the table", 0, GA_PLACE_ROOM_15, 0, hx, hy, 0, 17},
        {"trap without a made trap", 0, GA_PLACE_TRAP, 0, hx, static_cast<u16>(hy + 6), 1, 0},
        {"trap model outside the table", 0, GA_PLACE_TRAP, 0, hx, hy, TRAP_KINDS_COUNT, 0},
        {"door model outside the table", 0, GA_PLACE_DOOR, 0, hx, hy, DOOR_KINDS_COUNT, 0},
        {"speed on no creature", 0, GA_SPEED, 1, 0, 0, 0, 0},
        {"chicken on a thing number off the table", 0, GA_CHICKEN, 1, 0, 0, 4000, 0},
        {"disease on the heart", 0, GA_DISEASE, 1, 0, 0, game.dungeons[0].heart_thing, 0},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        const auto before = copy();
        EXPECT_EQ(v(apply_game_action(c.player, c.action, c.level, c.x, c.y, c.target, c.kind)), 0);
        EXPECT_TRUE(unchanged(*before));
    }
    // Hold audience is cast but answers 0, so it never uses a computer player's action.
    EXPECT_EQ(v(apply_game_action(0, GA_HOLD_AUDIENCE, 0, 0, 0, 0, 0)), 0);
}

// Placing a room slab takes the kind's cost first; without the gold the slab is refused.
TEST_F(GameActionTest, RoomSlabIsPaidFirst) {
    // Text slab (4, 4) is the keeper's claimed ground beside the heart.
    const u16 x = sx(4), y = sy(4);
    ASSERT_EQ(v(slab(4, 4)->kind), v(SlK_CLAIMED));
    const s32 cost = game.room_stats[RoK_TREASURE].cost;
    ASSERT_GT(v(cost), 0);
    game.dungeons[0].gold_total = cost - 1;
    const auto before = copy();
    EXPECT_EQ(v(apply_game_action(0, GA_PLACE_ROOM_15, 0, x, y, 0, RoK_TREASURE)), 0);
    EXPECT_TRUE(unchanged(*before)) << "the local player heard that the gold is short, nothing more";
    EXPECT_EQ(v(game.dungeons[0].gold_total), v(cost - 1));
    EXPECT_EQ(v(slab(4, 4)->kind), v(SlK_CLAIMED));
    game.dungeons[0].gold_total = cost + 10;
    const s16 room = apply_game_action(0, GA_PLACE_ROOM, 0, x, y, 0, RoK_TREASURE);
    ASSERT_GT(v(room), 0);
    EXPECT_EQ(v(game.rooms[room].kind), v(RoK_TREASURE));
    EXPECT_EQ(v(slab(4, 4)->room), v(room));
    EXPECT_EQ(v(game.dungeons[0].gold_total), 10);
}

// A dig action on lava or water turns the slab into the player's path at once; on earth it
// tags the slab for the workers.
TEST_F(GameActionTest, DigMakesPathOfLiquidAndTagsEarth) {
    // Level 1's text: lava at columns 15..18 of rows 12 and 13, water at (6, 10), earth at (10, 4).
    ASSERT_EQ(v(slab(15, 12)->kind), v(SlK_LAVA));
    EXPECT_EQ(v(apply_game_action(0, GA_DIG, 0, sx(15, 2), sy(12, 1), 0, 0)), 1);
    EXPECT_EQ(v(slab(15, 12)->kind), v(SlK_PATH));
    EXPECT_EQ(v(slab(15, 12)->owner & 7), 0);
    ASSERT_EQ(v(slab(6, 10)->kind), v(SlK_WATER));
    EXPECT_EQ(v(apply_game_action(0, GA_DIG_13, 0, sx(6, 0), sy(10, 2), 0, 0)), 1);
    EXPECT_EQ(v(slab(6, 10)->kind), v(SlK_PATH));
    const u16 stack_before = game.dungeons[0].dig_stack_count;
    ASSERT_EQ(v(slab(10, 4)->kind), v(SlK_EARTH));
    EXPECT_EQ(v(apply_game_action(0, GA_DIG, 0, sx(10, 2), sy(4, 2), 0, 0)), 1);
    EXPECT_GT(v(game.dungeons[0].dig_stack_count), v(stack_before));
}

// A trap of a made model stands in the middle of the slab's centre subtile, using one made
// trap and pushing the view.
TEST_F(GameActionTest, TrapUsesAMadeTrap) {
    u8* made = game.dungeons[0].trap_made;
    made[2] = 1;
    const u32 placed = dungeon_counter(0, DUNGEON_OFFSET_TRAPS_PLACED);
    // Text slab (4, 8) is claimed ground of the keeper's ring.
    ASSERT_EQ(v(slab(4, 8)->kind), v(SlK_CLAIMED));
    EXPECT_EQ(v(apply_game_action(0, GA_PLACE_TRAP, 0, sx(4, 0), sy(8, 2), 2, 0)), 1);
    EXPECT_EQ(v(made[2]), 0);
    EXPECT_EQ(v(dungeon_counter(0, DUNGEON_OFFSET_TRAPS_PLACED)), v(placed + 1));
    EXPECT_EQ(v(game.dungeons[0].camera_recoil), 192);
    bool found = false;
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        const Thing& t = game.things[n];
        if (!(t.in_use_flags & TF_IN_USE) || t.thing_class != TCls_Trap) continue;
        EXPECT_EQ(v(t.position.x), v(sx(4) * 256 + 128));
        EXPECT_EQ(v(t.position.y), v(sy(8) * 256 + 128));
        EXPECT_EQ(v(t.model), 2);
        EXPECT_EQ(v(t.owner), 0);
        found = true;
    }
    EXPECT_TRUE(found);
    // None left: refused.
    EXPECT_EQ(v(apply_game_action(0, GA_PLACE_TRAP, 0, sx(5), sy(8), 2, 0)), 0);
}

// The dungeon's own switches.
TEST_F(GameActionTest, TendenciesAndHoldAudienceEnd) {
    EXPECT_EQ(v(apply_game_action(0, GA_SET_TENDENCIES, 0, 0, 0, 0x03, 0)), 1);
    EXPECT_EQ(v(game.dungeons[0].tendencies), 0x03);
    EXPECT_EQ(v(apply_game_action(0, GA_SET_TENDENCIES, 0, 0, 0, 0x00, 0)), 1);
    EXPECT_EQ(v(game.dungeons[0].tendencies), 0x00);
    game.dungeons[0].hold_audience_active = 400;
    EXPECT_EQ(v(apply_game_action(0, GA_END_HOLD_AUDIENCE, 0, 0, 0, 0, 0)), 1);
    EXPECT_EQ(v(game.dungeons[0].hold_audience_active), 0);
}

// With the power the hand takes a creature of the player and drops it again.
TEST_F(GameActionTest, HandPicksUpAndDrops) {
    game.dungeons[0].power_available[PwK_HAND] = 1;
    const u16 imp = game.dungeons[0].worker_list;
    ASSERT_NE(v(imp), 0);
    const Thing* t = thing_get(imp);
    const u16 x = static_cast<u16>(t->position.x >> 8), y = static_cast<u16>(t->position.y >> 8);
    EXPECT_EQ(v(apply_game_action(0, GA_HAND_PICK_UP, 0, 0, 0, imp, 0)), 1);
    EXPECT_EQ(v(game.dungeons[0].hand_count), 1);
    EXPECT_EQ(v(apply_game_action(0, GA_HAND_PICK_UP, 0, 0, 0, 0, 0)), -1);
    EXPECT_EQ(v(apply_game_action(0, GA_HAND_DROP, 0, x, y, 0, 0)), 1);
    EXPECT_EQ(v(game.dungeons[0].hand_count), 0);
    EXPECT_EQ(v(apply_game_action(0, GA_HAND_DROP, 0, x, y, 0, 0)), -1);
}

} // namespace
