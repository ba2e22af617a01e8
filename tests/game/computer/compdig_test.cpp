// Dig planning and map analysis: the gold seams of the slab map, the square spiral, the dig
// planner on drawn slab maps and on level 1 loaded through the real level start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/computer/compdig.h"
#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/dig.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"

namespace {

// A slab map drawn as rows of characters from slab (0, 0); everything else is rock.
// '#' rock, '.' earth, '$' gold, '*' gems, ',' path, '~' water, '=' lava, 'a' claimed (0).
void draw_slab_map(const std::vector<std::string>& rows) {
    // Starting from solid rock makes each drawing independent of the one before, and closes off
    // everything outside the drawn rows, so a planner cannot slip round the edge of a small
    // drawing.
    for (SlabMapEntry& e : game.SlabMap) e = SlabMapEntry{SlK_ROCK, 0, 0, 0, 0};
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            // The row index is y and the character index is x. Rows may differ in length or be
            // empty, since slabs without a character keep the rock of the fill.
            SlabMapEntry* e = slab_map_entry(s32(x), s32(y));
            switch (rows[y][x]) {
                case '.': e->kind = SlK_EARTH; break;
                case '$': e->kind = SlK_GOLD; break;
                case '*': e->kind = SlK_GEMS; break;
                case ',': e->kind = SlK_PATH, e->owner = 5; break;
                case '~': e->kind = SlK_WATER, e->owner = 5; break;
                case '=': e->kind = SlK_LAVA, e->owner = 5; break;
                case 'a': e->kind = SlK_CLAIMED, e->owner = 0; break;
                default: break;
            }
        }
    }
}

// A slab is three subtiles wide and the high byte of a position holds the subtile, so slab 10
// gives 30 << 8 = 7680. This is the slab's first subtile, not its middle, and slab 85 is the last
// that fits in 16 bits.
MapPosition slab_pos(s32 sx, s32 sy) {
    return MapPosition{u16((sx * 3) << 8), u16((sy * 3) << 8), 0};
}

// Works without a loaded level: each test draws its own slabs, and player 0 gets just the fields
// set here, with one dig step and one action.
class DigPlanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        report_error_reset();
        comp_ = &game.computer_players[0];
        comp_->dungeon = 0;
        comp_->dig_steps = 1;
        comp_->actions_left = 1;
    }
    // The game record is global, so a drawn map or player left in it would leak into later tests
    // of the same program.
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    // The planner tried on a copy from slab to slab: its answer and the calls it made.
    s32 trial(s32 sx, s32 sy, s32 tx, s32 ty, s32* calls, int gold = 0) {
        // The trial writes its final state to a separate planner. The call count comes from there,
        // and the state is kept in last_ so that a test can read more of it, such as the gold dug.
        // A null calls pointer skips the count.
        DigPlanner s{};
        const MapPosition a = slab_pos(sx, sy), b = slab_pos(tx, ty);
        dig_planner_init(&s, &a, &b);
        DigPlanner end{};
        const s32 answer = dig_planner_trial(comp_, &s, gold, &end);
        if (calls) *calls = end.step_count;
        last_ = end;
        return answer;
    }
    ComputerPlayer* comp_ = nullptr;
    DigPlanner last_{};
};

// ---- Gold areas --------------------------------------------------------------------------

struct SeamCase {
    const char* what;
    std::vector<std::string> rows;
    s32 areas;
    // Centres are in subtiles: slab * 3 + 1 is the middle subtile of the slab that the averages
    // round down to.
    s32 value0, centre_x0, centre_y0; // the first record
};

TEST(GoldAreas, SeamCentresAndValues) {
    // In the L the slab columns sum to 7 and 7 / 4 gives 1, while the rows sum to 1 and 1 / 4
    // gives 0, hence subtiles 4 and 1. The gem case expects 130: 30 gold slabs count 1 each and
    // the gem slab adds 100.
    const SeamCase cases[] = {
        {"one slab", {"#####", "##$##"}, 1, 1, 2 * 3 + 1, 1 * 3 + 1},
        {"a row of three", {"#$$$#"}, 1, 3, 2 * 3 + 1, 0 * 3 + 1},
        {"an L: sums 1+2+3+1 / 4 and 0+0+0+1 / 4", {"#$$$", "#$##"}, 1, 4, 1 * 3 + 1, 0 * 3 + 1},
        {"30 gold and one gem slab",
         {"$$$$$$$$$$", "$$$$$$$$$$", "$$$$$$$$$$*"},
         1,
         130,
         4 * 3 + 1,
         1 * 3 + 1},
        {"two seams apart, rows first", {"#$##$", "#$###"}, 2, 2, 1 * 3 + 1, 0 * 3 + 1},
        {"diagonal slabs are separate seams", {"$#", "#$"}, 2, 1, 0 * 3 + 1, 0 * 3 + 1},
    };
    for (const SeamCase& c : cases) {
        std::memset(&game, 0, sizeof game);
        draw_slab_map(c.rows);
        analyse_gold_areas();
        s32 in_use = 0;
        // Summing the masked flag counts records only because GAF_IN_USE is 1; with another bit
        // the sum would be a multiple of the count.
        for (s32 n = 0; n < GOLD_AREAS_COUNT; ++n) in_use += gold_area(n)->flags & GAF_IN_USE;
        EXPECT_EQ(in_use, c.areas) << c.what;
        const GoldArea* a = gold_area(0);
        // The unary plus passes a promoted copy, so gtest takes no reference to the record's field
        // and prints a small integer type as a number.
        EXPECT_EQ(+a->value, c.value0) << c.what;
        EXPECT_EQ(+a->tested_value, c.value0) << c.what;
        EXPECT_EQ(+a->value_total, c.value0) << c.what;
        EXPECT_EQ(+a->centre_x, c.centre_x0) << c.what;
        EXPECT_EQ(+a->centre_y, c.centre_y0) << c.what;
    }
    std::memset(&game, 0, sizeof game);
}

TEST(GoldAreas, RicherSeamsReplaceTheFirstPoorerRecord) {
    std::memset(&game, 0, sizeof game);
    // 42 seams: 40 single slabs, then a seam of two slabs (value 2), then one single slab.
    std::vector<std::string> rows;
    // Rock between the gold slabs keeps the 40 seams of row 0 apart, and the empty row 1 keeps
    // them from joining the seams of row 2.
    std::string row;
    for (int i = 0; i < 40; ++i) row += "$#";
    rows.push_back(row);
    rows.push_back("");
    rows.push_back("$$#$");
    draw_slab_map(rows);
    analyse_gold_areas();
    EXPECT_EQ(+gold_area(0)->value, 2) << "the two-slab seam took the first record";
    EXPECT_EQ(+gold_area(0)->centre_y, 2 * 3 + 1);
    // The last single slab is worth 1, like the records still held from row 0. An equal value
    // replaces nothing, so these all keep centre row 1, where a seam of row 2 would show 7.
    for (s32 n = 1; n < GOLD_AREAS_COUNT; ++n) EXPECT_EQ(+gold_area(n)->centre_y, 0 * 3 + 1) << n;
    std::memset(&game, 0, sizeof game);
}

TEST(GoldAreas, RecordsLieInTheGameRecord) {
    // Records 0..36 in the first range, 37..39 in the second, all 40 distinct.
    EXPECT_EQ(reinterpret_cast<u8*>(gold_area(0)) - reinterpret_cast<u8*>(&game), 0x14e498);
    // The ranges do not touch: 37 records of 28 bytes end at 0x14e8a4, 184 bytes before the second
    // range. Walking a pointer on from record 36 would therefore miss record 37, and records must
    // be reached through gold_area.
    EXPECT_EQ(reinterpret_cast<u8*>(gold_area(37)) - reinterpret_cast<u8*>(&game), 0x14e95c);
    EXPECT_EQ(reinterpret_cast<u8*>(gold_area(39)) - reinterpret_cast<u8*>(&game), 0x14e95c + 2 * 28);
    // An index outside 0..39 gives record 0 instead of null, so a caller holding -1 for "no area"
    // must test for it before the lookup.
    EXPECT_EQ(gold_area(40), gold_area(0));
    EXPECT_EQ(gold_area(-1), gold_area(0));
}

TEST_F(DigPlanTest, GoldSearchSkipsTheFirstAndLastRecords) {
    const Room room_template{};
    Room* room = room_get(1);
    *room = room_template;
    room->room_flags = RoF_IN_USE;
    room->owner = 0;
    room->kind = RoK_LAIR;
    room->centre_x = 100, room->centre_y = 100;
    // Both records are rich and lie one subtile from the lair's centre, so neither distance nor
    // value explains why the search passes them over.
    for (s32 n : {0, 39}) {
        GoldArea* a = gold_area(n);
        *a = GoldArea{};
        a->flags = GAF_IN_USE;
        a->value = a->tested_value = 200;
        a->centre_x = 101, a->centre_y = 100;
    }
    s32 area = -7, score = 0;
    MapPosition start{}, target{};
    EXPECT_EQ(find_gold_target(comp_, &area, &start, &target, &score), -1)
        << "records 0 and 39 never qualify";
    GoldArea* a = gold_area(5);
    a->flags = GAF_IN_USE;
    a->value = a->tested_value = 80;
    a->centre_x = 110, a->centre_y = 104;
    ASSERT_EQ(find_gold_target(comp_, &area, &start, &target, &score), 1);
    EXPECT_EQ(area, 5);
    // The score is the distance from the room's centre along both axes less an eighth of the
    // value: 10 + 4 - 10 = 4.
    EXPECT_EQ(score, 10 + 4 - 80 / 8);
    EXPECT_EQ(start.x >> 8, 100);
    // The mark is kept per player. Setting it for player 0 alone removes the one seam that
    // qualified, so the search answers -1 again though the record is still in use.
    a->player_marks[0] = GAM_UNREACHABLE;
    EXPECT_EQ(find_gold_target(comp_, &area, &start, &target, &score), -1);
}

// ---- The spiral ----------------------------------------------------------------------------

TEST(Spiral, RoomSpiralOrder) {
    DigPlanner s{};
    const MapPosition centre = slab_pos(10, 10);
    spiral_setup(&s, &centre, 12);
    s32 x = 0, y = 0;
    EXPECT_EQ(spiral_step(&s, &x, &y), 0) << "the first step only turns";
    // Offsets in slabs from the centre. The legs run right, down, left and up with lengths 1, 1,
    // 2, 2, 3 and so on, which covers each square ring before the next begins.
    const s32 expected[12][2] = {{0, 0},   {1, 0},  {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                 {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {2, 0},  {2, 1}};
    for (const auto& e : expected) {
        ASSERT_EQ(spiral_step(&s, &x, &y), 1);
        // The step gives subtiles, so dividing by 3 and taking off the centre slab 10 brings back
        // the offset: subtile 33 is slab 11, offset 1.
        EXPECT_EQ(x / 3 - 10, e[0]);
        EXPECT_EQ(y / 3 - 10, e[1]);
    }
}

TEST(Spiral, SearchCountsTriedPositionsOnTheMap) {
    std::memset(&game, 0, sizeof game);
    draw_slab_map({"#####", "#####", "####$"});
    MapPosition at = slab_pos(0, 0);
    // The search hands its test subtiles, hence the division by 3 before the slab lookup.
    auto gold = [](s32 x, s32 y, s32, void*) -> s32 {
        return slab_map_entry(x / 3, y / 3)->kind == SlK_GOLD;
    };
    // From the corner only (0,0), (1,0), (1,1) ... lie on the map: (4,2) is reached late.
    const s32 tried = spiral_search(&at, 0, 80, gold, nullptr);
    // An answer below the given count means the search hit something; an answer equal to the count
    // means that it did not.
    EXPECT_LT(tried, 80);
    // A hit overwrites the start position with the place found, here slab (4, 2) as subtiles 12
    // and 6.
    EXPECT_EQ(at.x >> 8, 12);
    EXPECT_EQ(at.y >> 8, 6);
    // The hit above moved the position, so it must go back to the corner before the next search.
    at = slab_pos(0, 0);
    EXPECT_EQ(spiral_search(&at, 0, 3, gold, nullptr), 3) << "none within the count";
    std::memset(&game, 0, sizeof game);
}

// ---- The planner on drawn maps -------------------------------------------------------------

struct PlanCase {
    const char* what;
    std::vector<std::string> rows;
    s32 sx, sy, tx, ty;
    bool bridges;
    s32 answer;
    // An upper bound, not an exact count, so a planner that finds a shorter way still passes.
    s32 max_calls;
};

TEST_F(DigPlanTest, PlansOnDrawnMaps) {
    // In the first case six earth slabs lie between the ends: six calls dig one each and the
    // seventh arrives. With bridges, the first call digs the one earth slab and the second meets
    // the water, which ends the plan with the request for a bridge.
    const PlanCase cases[] = {
        {"earth straight ahead: one slab per call", {"a......a"}, 0, 0, 7, 0, false, DIG_ARRIVED, 7},
        {"open ground: arrives at once", {"a,,,,,,a"}, 0, 0, 7, 0, false, DIG_ARRIVED, 1},
        {"a rock wall: followed round",
         {"a..#...", "...#...", "...#...", "......."},
         0,
         0,
         6,
         0,
         false,
         DIG_ARRIVED,
         60},
        // The way round the band's open end lies west; east of the start the band meets a
        // wall that leads the long way round.
        {"a rock band: followed on the side of its open end",
         {"...........#", "...........#", "...........#", "......######", "...........#", "...........#",
          "...........#"},
         8,
         0,
         8,
         6,
         false,
         DIG_ARRIVED,
         16},
        {"shut in by rock", {"a#.", "##."}, 0, 0, 2, 0, false, DIG_NO_WAY, DIG_PLANNER_MAX_STEPS},
        {"water with bridges", {"a.~~.."}, 0, 0, 5, 0, true, DIG_NEEDS_BRIDGE, 2},
        {"lava without bridges: dug round", {"a.=..", "....."}, 0, 0, 4, 0, false, DIG_ARRIVED, 40},
    };
    for (const PlanCase& c : cases) {
        // Only the dungeons are cleared between cases. Clearing the whole game record would also
        // wipe the computer player that SetUp prepared and comp_ points to.
        std::memset(game.dungeons, 0, sizeof game.dungeons);
        draw_slab_map(c.rows);
        game.dungeons[0].room_available[RoK_BRIDGE] = c.bridges ? 1 : 0;
        s32 calls = 0;
        EXPECT_EQ(trial(c.sx, c.sy, c.tx, c.ty, &calls), c.answer) << c.what;
        EXPECT_LE(calls, c.max_calls) << c.what;
    }
}

TEST_F(DigPlanTest, GivesUpAfterItsCalls) {
    draw_slab_map({"a#.", "##."});
    DigPlanner s{};
    const MapPosition a = slab_pos(0, 0), b = slab_pos(2, 0);
    dig_planner_init(&s, &a, &b);
    // Set after the init so that the init cannot overwrite it. The planner stands one call short
    // of its limit, and the next call must give up.
    s.step_count = DIG_PLANNER_MAX_STEPS - 1;
    EXPECT_EQ(dig_planner_step(comp_, &s, 1, 0), DIG_NO_WAY);
}

TEST_F(DigPlanTest, SameObstacleTooOftenGivesUp) {
    draw_slab_map({"a#.", "##."});
    DigPlanner s{};
    const MapPosition a = slab_pos(0, 0), b = slab_pos(2, 0);
    dig_planner_init(&s, &a, &b);
    s32 answer = DIG_GOING_ON;
    // The bound of 100 in the loop keeps the test from hanging if the planner never settles on an
    // answer.
    s32 calls = 0;
    while (answer == DIG_GOING_ON && calls < 100) answer = dig_planner_step(comp_, &s, 1, 0), ++calls;
    EXPECT_EQ(answer, DIG_NO_WAY);
    EXPECT_LT(calls, 40) << "well before the call limit";
}

TEST_F(DigPlanTest, GoldModeDigsAndCountsGold) {
    draw_slab_map({"a.$$$."});
    s32 calls = 0;
    EXPECT_EQ(trial(0, 0, 5, 0, &calls, 1), DIG_ARRIVED);
    // Columns 2 to 4 are gold, and the earth slabs at columns 1 and 5 do not add to the count.
    EXPECT_EQ(+last_.gold_dug, 3);
}

// ---- Level 1 through the real level start ----------------------------------------------------

class LevelOneDigTest : public level_start::HeartGridTest {
  protected:
    LevelOneDigTest() : HeartGridTest("compdig") {}
};

TEST_F(LevelOneDigTest, LevelStartFindsTheSeams) {
    // Found row by row: the seam north of the heart room (six slabs, cols 8 to 10 of rows 1
    // and 2), the notch in the ring's north wall (col 7, row 3: no side neighbour of gold) and
    // the seam south-east (cols 15, 16 of rows 9, 10).
    struct Seam {
        s32 value, col, row;
    };
    // Centres are averages rounded down. The northern seam has columns 54 / 6 = 9 and rows 9 / 6 =
    // 1; the south-eastern one has columns 62 / 4 = 15 and rows 38 / 4 = 9.
    const Seam seams[] = {{6, 9, 1}, {1, 7, 3}, {4, 15, 9}};
    for (s32 n = 0; n < 3; ++n) {
        ASSERT_TRUE(gold_area(n)->flags & GAF_IN_USE) << n;
        EXPECT_EQ(+gold_area(n)->value, seams[n].value) << n;
        // Columns and rows are relative to the heart grid; ox_ and oy_ shift them to slabs of the
        // level.
        EXPECT_EQ(+gold_area(n)->centre_x, (ox_ + seams[n].col) * 3 + 1) << n;
        EXPECT_EQ(+gold_area(n)->centre_y, (oy_ + seams[n].row) * 3 + 1) << n;
    }
    EXPECT_FALSE(gold_area(3)->flags & GAF_IN_USE);
}

TEST_F(LevelOneDigTest, PlanToThePortalTagsTheWallAndEarthInTurn) {
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    ASSERT_NE(comp, nullptr);
    DigPlanner s{};
    const MapPosition start{u16(stl_x(6) << 8), u16(stl_y(6) << 8), 0};
    const MapPosition target{u16(stl_x(17) << 8), u16(stl_y(6) << 8), 0};
    dig_planner_init(&s, &start, &target);
    // The trial leaves s at the start, which is why the real run below can go on with the same
    // planner.
    DigPlanner end{};
    EXPECT_EQ(dig_planner_trial(comp, &s, 0, &end), DIG_ARRIVED) << "the trial reaches the portal";
    EXPECT_EQ(+game.dungeons[0].dig_stack_count, 0) << "a trial tags nothing";
    // The real run: the heart room's east wall (col 9), then the earth of cols 10 to 16, one
    // slab a call, each through game action 14 into the dig stack.
    s32 answer = DIG_GOING_ON;
    for (s32 col = 9; col <= 16; ++col) {
        // Each tag spends the one action, so it is refilled before every call, as if a new turn
        // had begun.
        comp->actions_left = 1;
        answer = dig_planner_step(comp, &s, 0, 0);
        // Even the call that tags the last earth slab, column 16, still answers "going on".
        // Arrival is reported only by the next call.
        ASSERT_EQ(answer, DIG_GOING_ON) << "col " << col;
        EXPECT_EQ(+comp->actions_left, 0) << "the tag used the turn's action, col " << col;
        EXPECT_TRUE(comp_slab_in_dig_stack(ox_ + col, oy_ + 6, 0)) << "col " << col;
    }
    comp->actions_left = 1;
    EXPECT_EQ(dig_planner_step(comp, &s, 0, 0), DIG_ARRIVED);
    // The arriving call finds nothing left to tag, so its action is still there.
    EXPECT_EQ(+comp->actions_left, 1);
}

} // namespace
