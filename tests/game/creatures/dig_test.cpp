// Tagging for digging and the dig stack on the built-in level 1: which slabs a keeper may
// tag and as what task, the marks the local keeper sees, the stack's used range and live
// count, and the slab changes of digging and mining out.
#include "game/creatures/dig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/map.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/sight.h"
#include "game/creatures/worker_jobs.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Checks the dig stack and the tag marks against each other on a real level. The fixture finds one
// slab (sx_, sy_) deep in earth, and the slab cases place a kind there, set who sees it, tag or
// dig it, then look it up by its centre subtile. Tagging goes through tag_slab to a stack entry
// and, for the local keeper, to marks on the map; digging out changes the slab and takes both
// away. The stack cases call the add, remove and find functions directly. All of them share the
// global game state, so the order of placing, revealing and tagging within a case matters.
class DigLevelOne : public level_start::LevelOneTest {
  protected:
    DigLevelOne() : LevelOneTest("dig", {2026, 12, 17, 11, 0, 0, 0, 0}, 26) {}

    void SetUp() override {
        LevelOneTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // search below would run on a level that failed to start.
        if (HasFatalFailure()) return;
        dungeon_services_reset();
        // A slab of earth away from the keepers' ground, where each case builds its slab.
        ASSERT_TRUE(dig_find(
            [](s32 x, s32 y) {
                // The slab must be the middle of a 5 by 5 block of earth, so cases can also build
                // on the slabs one and two to its right without meeting anything else.
                for (s32 dy = -2; dy <= 2; ++dy)
                    for (s32 dx = -2; dx <= 2; ++dx) {
                        // The range check has to come before slab_map_entry, since the block
                        // reaches past the edge for slabs near the border.
                        if (!slab_is_on_map(x + dx, y + dy)) return false;
                        const s32 k = slab_map_entry(x + dx, y + dy)->kind;
                        if (k != SlK_EARTH && k != SlK_TORCH_EARTH) return false;
                    }
                return true;
            },
            &sx_, &sy_));
    }

    // The first slab (rows top to bottom) that the test holds.
    template <typename Pred> static bool dig_find(Pred pred, s32* out_x, s32* out_y) {
        // When no slab matches, the outputs are left untouched and only the false result tells, so
        // callers must assert on it.
        for (s32 y = 0; y < MAP_SLABS; ++y)
            for (s32 x = 0; x < MAP_SLABS; ++x)
                if (pred(x, y)) {
                    *out_x = x;
                    *out_y = y;
                    return true;
                }
        return false;
    }

    Dungeon& dungeon0() { return game.dungeons[0]; }
    // A subtile number is y * MAP_SUBTILES + x, and slab s covers subtiles 3 * s to 3 * s + 2,
    // which puts its centre at 3 * s + 1. Stack entries are stored and looked up in this form.
    s32 centre() const { return (3 * sy_ + 1) * MAP_SUBTILES + 3 * sx_ + 1; }
    MapElement* centre_element() const { return map_element_at(3 * sx_ + 1, 3 * sy_ + 1); }
    // Entries and both counters are cleared together, because finds are bounded by the count and
    // the next add is expected at index 0. Marks on the map stay and need slab_clear_tag_marks.
    void clear_stack() {
        std::memset(dungeon0().dig_stack, 0, sizeof dungeon0().dig_stack);
        dungeon0().dig_stack_count = 0;
        dungeon0().dig_stack_live = 0;
    }

    s32 sx_ = 0, sy_ = 0;
};

// ---- Tag acceptance ------------------------------------------------------------------------

struct TagCase {
    const char* words;
    s32 kind;      // slab kind placed
    s32 owner;     // 0 the keeper, 1 another keeper, -1 the neutral player
    bool revealed; // to the keeper
    // What tag_slab returns: 1 when the tag is taken, 0 when it is refused.
    s32 result;
    u8 task;  // the stack entry's kind (0: no entry)
    u8 marks; // the marks on the centre subtile
};

// A revealed slab is judged by its kind and, for walls, its owner. An unrevealed one is taken
// whatever it is, as DIGTASK_UNSEEN, except earth, which is a plain dig task seen or not.
const TagCase kTagCases[] = {
    {"seen claimed floor", SlK_CLAIMED, 0, true, 0, 0, 0},
    {"seen path", SlK_PATH, -1, true, 0, 0, 0},
    {"seen own room floor", SlK_ROOM_FIRST, 0, true, 0, 0, 0},
    {"seen lava", SlK_LAVA, -1, true, 0, 0, 0},
    {"seen water", SlK_WATER, -1, true, 0, 0, 0},
    {"seen rock", SlK_ROCK, -1, true, 0, 0, 0},
    {"seen earth", SlK_EARTH, -1, true, 1, DIGTASK_DIG, MAPFL_TAG_A},
    {"seen gold", SlK_GOLD, -1, true, 1, DIGTASK_MINE, MAPFL_TAG_B},
    {"seen own wall", SlK_WALL_A, 0, true, 1, DIGTASK_DIG, MAPFL_TAG_A},
    {"seen enemy wall", SlK_WALL_A, 1, true, 0, 0, 0},
    {"unseen enemy wall", SlK_WALL_A, 1, false, 1, DIGTASK_UNSEEN, MAPFL_TAG_A},
    {"unseen rock", SlK_ROCK, -1, false, 1, DIGTASK_UNSEEN, MAPFL_TAG_A},
    {"unseen path", SlK_PATH, -1, false, 1, DIGTASK_UNSEEN, MAPFL_TAG_A},
    {"unseen claimed floor", SlK_CLAIMED, 1, false, 1, DIGTASK_UNSEEN, MAPFL_TAG_A},
    {"unseen earth", SlK_EARTH, -1, false, 1, DIGTASK_DIG, MAPFL_TAG_A},
};

// Every row reuses the same slab, so the stack and the marks are wiped each time; an entry left by
// the row before would make the next tag a refused duplicate.
TEST_F(DigLevelOne, TagAcceptanceByKindOwnerAndSight) {
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.words);
        clear_stack();
        const s32 owner = c.owner < 0 ? game.neutral_player_number : c.owner;
        place_slab_type(c.kind, 3 * sx_ + 1, 3 * sy_ + 1, owner, 0);
        // Bit n of the mask stands for keeper n, so 0x01 reveals the slab to keeper 0 alone.
        set_slab_revealed_mask(c.revealed ? 0x01 : 0x00, sx_, sy_);
        slab_clear_tag_marks(3 * sx_, 3 * sy_);
        // The tag is given at a corner subtile and looked up at the centre, which shows that
        // tag_slab rounds to the slab.
        EXPECT_EQ(tag_slab(3 * sx_ + 2, 3 * sy_, 0), c.result);
        const s32 index = dig_stack_find(0, centre());
        if (c.task == 0) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(v(dungeon0().dig_stack_live), 0);
        } else {
            ASSERT_EQ(index, 0);
            EXPECT_EQ(v(dungeon0().dig_stack[0].kind), c.task);
            EXPECT_EQ(v(dungeon0().dig_stack_live), 1);
            EXPECT_EQ(v(dungeon0().dig_stack_count), 1);
        }
        EXPECT_EQ(centre_element()->flags & MAPFL_TAG_MARKS, c.marks);
        // A second tag of the same slab is refused and adds nothing.
        if (c.result == 1) {
            // The opposite corner is used here: duplicates are recognised by slab, not by the
            // exact subtile.
            EXPECT_EQ(tag_slab(3 * sx_, 3 * sy_ + 2, 0), 0);
            EXPECT_EQ(v(dungeon0().dig_stack_live), 1);
        }
    }
}

TEST_F(DigLevelOne, SeenGemSeamIsTaggedToBeMined) {
    // The gem seam has no row in the kind table; it lies as a gold seam does.
    place_slab_type(SlK_GOLD, 3 * sx_ + 1, 3 * sy_ + 1, game.neutral_player_number, 0);
    slab_map_entry(sx_, sy_)->kind = 52;
    set_slab_revealed_mask(0x01, sx_, sy_);
    EXPECT_EQ(tag_slab(3 * sx_, 3 * sy_, 0), 1);
    // The stack is not cleared first, so index 0 also relies on keeper 0 having no tasks at the
    // level start.
    ASSERT_EQ(dig_stack_find(0, centre()), 0);
    EXPECT_EQ(v(dungeon0().dig_stack[0].kind), DIGTASK_MINE);
}

TEST_F(DigLevelOne, TagMarksOnlyForTheLocalKeeperAndUntagCountsThem) {
    // Revealed to keepers 0 and 1 alike, so that being the local keeper is the only difference
    // between the two halves of the case.
    set_slab_revealed_mask(0x03, sx_, sy_);
    // Keeper 1 is not the local keeper: its task is stored, no mark is set.
    EXPECT_EQ(tag_slab(3 * sx_, 3 * sy_, 1), 1);
    EXPECT_GE(dig_stack_find(1, centre()), 0);
    EXPECT_EQ(centre_element()->flags & MAPFL_TAG_MARKS, 0);
    // The result counts subtiles that lost a mark, not tasks: it is 0 here although the task is
    // removed, as the next line shows.
    EXPECT_EQ(untag_slab(3 * sx_, 3 * sy_, 1), 0);
    EXPECT_EQ(dig_stack_find(1, centre()), -1);

    EXPECT_EQ(tag_slab_for_dig(3 * sx_, 3 * sy_, 0), 1);
    for (s32 y = 3 * sy_; y < 3 * sy_ + 3; ++y)
        for (s32 x = 3 * sx_; x < 3 * sx_ + 3; ++x)
            EXPECT_EQ(map_element_at(x, y)->flags & MAPFL_TAG_MARKS, MAPFL_TAG_A) << x << "," << y;
    // All 3 by 3 subtiles carried the mark, hence 9.
    EXPECT_EQ(untag_slab_for_dig(3 * sx_ + 1, 3 * sy_ + 1, 0), 9);
    EXPECT_EQ(dig_stack_find(0, centre()), -1);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 0);
    EXPECT_EQ(centre_element()->flags & MAPFL_TAG_MARKS, 0);
}

TEST_F(DigLevelOne, OffTheMapIsReportedAndRefused) {
    report_error_reset();
    EXPECT_EQ(tag_slab(255, 10, 0), 0);
    EXPECT_NE(std::string(report_error_last()).find("Attempt to tag area outside of map"), std::string::npos);
    EXPECT_EQ(untag_slab(10, 255, 0), 0);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 0);
    // Negative coordinates of the drag become 0: the corner slab, inside the map.
    report_error_reset();
    const s32 r = tag_slab_for_dig(-5, -5, 0);
    // The corner slab's centre is subtile (1, 1). Whether it may be tagged depends on the level,
    // so the case only requires that the result and the stack agree.
    EXPECT_EQ(dig_stack_find(0, MAP_SUBTILES + 1) >= 0, r == 1);
    EXPECT_EQ(report_error_count(), 0u);
}

TEST_F(DigLevelOne, PacketActionTagsThroughTheDigService) {
    set_slab_revealed_mask(0x01, sx_, sy_);
    // The service takes the keeper first, while tag_slab_for_dig takes it last; all are plain
    // integers, so a swapped order would still compile.
    dungeon_services.tag_slab_for_dig(0, 3 * sx_ + 2, 3 * sy_ + 2);
    EXPECT_EQ(dig_stack_find(0, centre()), 0);
    EXPECT_EQ(dungeon_services.dig_stack_find(0, centre()), 0);
    dungeon_services.untag_slab_for_dig(0, 3 * sx_, 3 * sy_);
    EXPECT_EQ(dig_stack_find(0, centre()), -1);
}

// ---- The stack -----------------------------------------------------------------------------

TEST_F(DigLevelOne, StackKeepsUsedRangeAndLiveCount) {
    clear_stack();
    // Rows 10 and 11 lie in one slab and rows 12 to 14 in the next, yet all five adds succeed:
    // dig_stack_add does not look for duplicates, tag_slab does.
    for (s32 i = 0; i < 5; ++i) ASSERT_EQ(dig_stack_add(0, DIGTASK_DIG, (10 + i) * MAP_SUBTILES + 30), 1);
    // Entries hold the centre subtile of the slab: (30, 10) lies in slab (10, 3).
    EXPECT_EQ(v(dungeon0().dig_stack[0].subtile), 10 * MAP_SUBTILES + 31);
    // The count is one past the last used entry and bounds the scans; the live count leaves out
    // the holes. They agree only while there are no holes.
    EXPECT_EQ(v(dungeon0().dig_stack_count), 5);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 5);

    // An inner removal leaves a hole that the next add reuses.
    ASSERT_EQ(dig_stack_remove(0, 1), 1);
    EXPECT_EQ(v(dungeon0().dig_stack_count), 5);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 4);
    ASSERT_EQ(dig_stack_add(0, DIGTASK_MINE, 40 * MAP_SUBTILES + 40), 1);
    EXPECT_EQ(v(dungeon0().dig_stack[1].kind), DIGTASK_MINE);
    EXPECT_EQ(v(dungeon0().dig_stack_count), 5);

    // Removing the last entry shrinks the used range past the holes before it.
    ASSERT_EQ(dig_stack_remove(0, 2), 1);
    ASSERT_EQ(dig_stack_remove(0, 3), 1);
    EXPECT_EQ(v(dungeon0().dig_stack_count), 5);
    // Entries 2 and 3 are already holes, so the range falls from 5 straight to 2, stopping behind
    // entry 1, which the earlier add refilled.
    ASSERT_EQ(dig_stack_remove(0, 4), 1);
    EXPECT_EQ(v(dungeon0().dig_stack_count), 2);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 2);
    ASSERT_EQ(dig_stack_remove(0, 1), 1);
    ASSERT_EQ(dig_stack_remove(0, 0), 1);
    EXPECT_EQ(v(dungeon0().dig_stack_count), 0);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 0);

    // Outside the used range: reported, nothing changes.
    report_error_reset();
    // With a count of 0 even index 0 is outside the range.
    EXPECT_EQ(dig_stack_remove(0, 0), 0);
    EXPECT_NE(std::string(report_error_last()).find("INVALID STACK POS"), std::string::npos);
    EXPECT_EQ(dig_stack_remove(0, -1), 0);
    EXPECT_EQ(v(dungeon0().dig_stack_live), 0);
}

TEST_F(DigLevelOne, FindsScanOnlyTheUsedRange) {
    clear_stack();
    ASSERT_EQ(dig_stack_add(0, DIGTASK_UNSEEN, 7 * MAP_SUBTILES + 7), 1);
    ASSERT_EQ(dig_stack_add(0, DIGTASK_DIG, 7 * MAP_SUBTILES + 7), 1);
    // Both entries name the same subtile. dig_stack_find returns the first of either kind, while
    // dig_stack_find_live passes over the DIGTASK_UNSEEN one and returns 1.
    EXPECT_EQ(dig_stack_find(0, 7 * MAP_SUBTILES + 7), 0);
    EXPECT_EQ(dig_stack_find_live(0, 7 * MAP_SUBTILES + 7), 1);
    // A stale entry beyond the used range (as a saved game may carry) is not found.
    dungeon0().dig_stack[10] = DigStackEntry{DIGTASK_DIG, u16(19 * MAP_SUBTILES + 19)};
    EXPECT_EQ(dig_stack_find(0, 19 * MAP_SUBTILES + 19), -1);
    EXPECT_EQ(dig_stack_find_live(0, 19 * MAP_SUBTILES + 19), -1);
}

TEST_F(DigLevelOne, FullStackRefusesTheAddButTaggingAnswersOne) {
    clear_stack();
    for (s32 i = 0; i < DIG_STACK_SIZE; ++i)
        ASSERT_EQ(dig_stack_add(0, DIGTASK_DIG, (i / 80) * 3 * MAP_SUBTILES + (i % 80) * 3), 1) << i;
    EXPECT_EQ(dig_stack_add(0, DIGTASK_DIG, 0), 0);
    EXPECT_EQ(v(dungeon0().dig_stack_count), DIG_STACK_SIZE);
    set_slab_revealed_mask(0x01, sx_, sy_);
    // A result of 1 therefore does not prove that a task was stored; callers that need one must
    // look it up.
    EXPECT_EQ(tag_slab(3 * sx_, 3 * sy_, 0), 1);
    EXPECT_EQ(v(dungeon0().dig_stack_live), DIG_STACK_SIZE);
}

// ---- Slab changes --------------------------------------------------------------------------

TEST_F(DigLevelOne, DigOutTurnsEarthIntoPathOrTheLiquidUnderIt) {
    set_slab_revealed_mask(0x01, sx_, sy_);
    ASSERT_EQ(tag_slab(3 * sx_, 3 * sy_, 0), 1);
    const s32 dug = dungeon0().slabs_dug;
    dig_out_slab(3 * sx_ + 1, 3 * sy_ + 1, 0);
    EXPECT_EQ(v(slab_map_entry(sx_, sy_)->kind), SlK_PATH);
    // The owner is held in the low three bits of the field, so it is masked before comparing.
    EXPECT_EQ(v(slab_map_entry(sx_, sy_)->owner) & 7, v(game.neutral_player_number));
    EXPECT_EQ(dig_stack_find(0, centre()), -1);
    EXPECT_EQ(centre_element()->flags & MAPFL_TAG_MARKS, 0);
    EXPECT_EQ(v(dungeon0().slabs_dug), dug + 1);

    const s32 liquids[] = {SlK_LAVA, SlK_WATER};
    for (s32 liquid : liquids) {
        // The liquid has to be placed first: the earth laid over it keeps what lies beneath, and
        // digging brings that back instead of a path.
        place_slab_type(liquid, 3 * sx_ + 1, 3 * sy_ + 1, game.neutral_player_number, 0);
        place_slab_type(SlK_EARTH, 3 * sx_ + 1, 3 * sy_ + 1, game.neutral_player_number, 0);
        ASSERT_EQ(v(slab_map_entry(sx_, sy_)->kind), SlK_EARTH);
        dig_out_slab(3 * sx_, 3 * sy_, 0);
        EXPECT_EQ(v(slab_map_entry(sx_, sy_)->kind), liquid);
    }
}

TEST_F(DigLevelOne, MinedGoldIsHiddenFromEveryoneButTheMiner) {
    place_slab_type(SlK_GOLD, 3 * sx_ + 1, 3 * sy_ + 1, game.neutral_player_number, 0);
    // Revealed to keepers 0 to 3, so that losing sight of it can be told from never having had it.
    set_slab_revealed_mask(0x0F, sx_, sy_);
    mine_gold_slab(3 * sx_ + 1, 3 * sy_ + 1, 2);
    EXPECT_EQ(v(slab_map_entry(sx_, sy_)->kind), SlK_PATH);
    for (s32 y = 3 * sy_; y < 3 * sy_ + 3; ++y)
        for (s32 x = 3 * sx_; x < 3 * sx_ + 3; ++x)
            for (s32 p = 0; p < 4; ++p)
                EXPECT_EQ(subtile_revealed_to(x, y, p), p == 2) << x << "," << y << " " << p;
}

TEST_F(DigLevelOne, DiggingOutLeavesTheCeilingAsAFullRecomputeWouldMakeIt) {
    dig_out_slab(3 * sx_ + 1, 3 * sy_ + 1, 0);
    // The second slab touches the first, so its ceiling update must also correct subtiles that the
    // first dig has already set.
    dig_out_slab(3 * sx_ + 4, 3 * sy_ + 1, 0);
    std::vector<s32> after;
    // 18 by 18 subtiles: in x, the two dug slabs with two slabs of margin on either side. The
    // values are copied now because the full recompute overwrites them.
    for (s32 y = 3 * sy_ - 6; y < 3 * sy_ + 12; ++y)
        for (s32 x = 3 * sx_ - 6; x < 3 * sx_ + 12; ++x)
            after.push_back(map_element_ceiling(map_element_at(x, y)));
    ceiling_compute_all();
    std::vector<s32> full;
    for (s32 y = 3 * sy_ - 6; y < 3 * sy_ + 12; ++y)
        for (s32 x = 3 * sx_ - 6; x < 3 * sx_ + 12; ++x)
            full.push_back(map_element_ceiling(map_element_at(x, y)));
    EXPECT_EQ(after, full);
}

TEST_F(DigLevelOne, WallsWithoutTheirOwnersGroundRevertToEarth) {
    // An enemy wall beside the slab, with keeper 1's claimed floor on the far side.
    place_slab_type(SlK_WALL_A, 3 * sx_ + 4, 3 * sy_ + 1, 1, 0);
    place_slab_type(SlK_CLAIMED, 3 * sx_ + 7, 3 * sy_ + 1, 1, 0);
    // In a row from left to right: keeper 0's floor, keeper 1's wall, keeper 1's floor. The last
    // is what holds the wall up.
    place_slab_type(SlK_CLAIMED, 3 * sx_ + 1, 3 * sy_ + 1, 0, 0);
    revert_unsupported_walls_around_slab(0, sx_, sy_);
    // The category is compared, not the kind, so any wall kind passes.
    EXPECT_EQ(slab_kind_category(slab_map_entry(sx_ + 1, sy_)->kind), SlC_WALL);
    // Its ground gone, the wall no longer stands.
    place_slab_type(SlK_PATH, 3 * sx_ + 7, 3 * sy_ + 1, game.neutral_player_number, 0);
    revert_unsupported_walls_around_slab(0, sx_, sy_);
    const SlabMapEntry* wall = slab_map_entry(sx_ + 1, sy_);
    // Either kind of earth is accepted, since the wall may come back with or without a torch.
    EXPECT_TRUE(wall->kind == SlK_EARTH || wall->kind == SlK_TORCH_EARTH) << int(wall->kind);
    EXPECT_EQ(wall->owner & 7, game.neutral_player_number);
}

} // namespace
