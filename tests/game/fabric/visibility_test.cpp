// Dungeon visibility: what the built-in level 1 shows its keeper at the start, the walk from
// a heart on small maps built in code (enemy and own doors, dig tags), and the eye of the
// sight power: its open times as the data tables file gives them and as the reader bounds
// them, its mask made solid, and the reveal around drawing put back exactly.
#include "game/fabric/visibility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/fabric/magic.h"
#include "tests/game/core/level_start.h"
#include "tests/game/creatures/sight_world.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;
using sight_world::slab_revealed;

// ---- Level 1 -------------------------------------------------------------------------------------

class VisibilityLevelOne : public level_start::LevelOneTest {
  protected:
    VisibilityLevelOne() : LevelOneTest("visibility") {}
    void SetUp() override {
        install();
        if (HasFatalFailure()) return;
        ceiling_set_params(12, 4, 1);
        front_end_start();
    }
};

TEST_F(VisibilityLevelOne, TheKeeperSeesTheGroundOpenFromItsHeartAndItsEdges) {
    // The level's drawn map puts the heart at column 6, row 6; (c, r) below are drawn places.
    const MapPosition heart = game.dungeons[0].heart_position;
    const s32 ox = (heart.x >> 8) / 3 - 6, oy = (heart.y >> 8) / 3 - 6;
    struct Case {
        const char* what;
        s32 c, r;
        bool seen;
    } cases[] = {
        {"the heart", 6, 6, true},
        {"claimed ground in the walls", 4, 8, true},
        {"the claimed opening to the east", 9, 4, true},
        {"own wall", 3, 3, true},
        {"own wall in the far corner", 9, 9, true},
        {"the earth in the opening", 10, 4, true},
        {"the corner north of it", 10, 3, true},
        {"the corner south of it", 10, 5, true},
        {"earth beyond the opening", 11, 4, false},
        {"earth west of the walls", 2, 4, false},
        {"earth south of the west walls", 3, 10, false},
        {"the door in the south wall", 6, 9, true},
        {"the water beyond the door", 7, 10, true},
        {"the water pool", 9, 12, true},
        {"the earth beside the water", 5, 10, true},
        {"the earth south of the pool", 10, 13, true},
        {"earth beyond the pool's edge", 7, 14, false},
        {"the heroes' cave", 6, 15, false},
        {"the lava", 16, 12, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slab_revealed(ox + c.c, oy + c.r, 0), c.seen) << c.what;
        EXPECT_FALSE(slab_revealed(ox + c.c, oy + c.r, 1)) << c.what << ": a keeper not in the game";
    }
    // Every subtile of a revealed slab is revealed.
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const bool first = slab_revealed(sx, sy, 0);
            for (s32 k = 1; k < 9; ++k)
                ASSERT_EQ(subtile_revealed_to(3 * sx + k % 3, 3 * sy + k / 3, 0), first) << sx << "," << sy;
        }
}

// ---- The walk from a heart on a map built in code -------------------------------------------------

class HeartReveal : public ::testing::Test {
  protected:
    void SetUp() override { sight_world::reset(); }
};

TEST_F(HeartReveal, AnEnemyDoorIsSeenButNotWhatLiesBehindIt) {
    struct Case {
        const char* what;
        char door;
        bool beyond_seen;
    } cases[] = {{"an enemy door", 'E', false}, {"its own door", 'D', true}};
    for (const Case& c : cases) {
        SetUp();
        sight_world::draw(40, 40, {"AAAAA,,,", std::string("A000") + c.door + ",,,", "AAAAA,,,"});
        reveal_area_reachable_from(0, 3 * 42 + 1, 3 * 41 + 1);
        EXPECT_TRUE(slab_revealed(44, 41, 0)) << c.what;
        EXPECT_EQ(slab_revealed(45, 41, 0), c.beyond_seen) << c.what;
        EXPECT_EQ(slab_revealed(47, 42, 0), c.beyond_seen) << c.what;
        EXPECT_TRUE(slab_revealed(44, 40, 0)) << c.what << ": the wall beside the door";
        EXPECT_FALSE(slab_revealed(39, 41, 0)) << c.what << ": behind the west wall";
    }
}

TEST_F(HeartReveal, TheWalkStartsAfreshAndSeesTheCornersBetweenTwoBlockedSides) {
    sight_world::draw(40, 40,
                      {
                          ".....",
                          ".,,,.",
                          ".,,..",
                          ".,...",
                          ".....",
                      });
    // A slab revealed before is forgotten unless the walk reaches it again.
    reveal_slab_to_player(0, 60, 60);
    reveal_area_reachable_from(0, 3 * 41 + 1, 3 * 41 + 1);
    EXPECT_FALSE(slab_revealed(60, 60, 0));
    const char* expected[] = {
        "+++++", "+++++", "+++++", "++++-", "+++--",
    };
    for (s32 r = 0; r < 5; ++r)
        for (s32 c = 0; c < 5; ++c)
            EXPECT_EQ(slab_revealed(40 + c, 40 + r, 0), expected[r][c] == '+') << c << "," << r;
}

TEST_F(HeartReveal, DigTagsOnSlabsNotWorthDiggingAreDropped) {
    sight_world::draw(40, 40, {"A0,,.B"});
    // The local keeper's tag marks on the path (open, unrevealed), the earth and the other
    // keeper's wall.
    for (s32 sx : {43, 44, 45})
        for (s32 k = 0; k < 9; ++k) map_element_at(3 * sx + k % 3, 3 * 40 + k / 3)->flags |= MAPFL_TAG_A;
    reveal_area_reachable_from(0, 3 * 41 + 1, 3 * 40 + 1);
    auto marked = [](s32 sx) { return (map_element_at(3 * sx, 3 * 40)->flags & MAPFL_TAG_MARKS) != 0; };
    EXPECT_FALSE(marked(43)) << "open ground found unrevealed";
    EXPECT_TRUE(marked(44)) << "earth";
    EXPECT_TRUE(marked(45)) << "after the earth: not reached, kept";
}

TEST_F(HeartReveal, UntaggingByWhatTheSlabIs) {
    sight_world::draw(40, 40, {",.AB"});
    struct Case {
        const char* what;
        s32 sx;
        bool revealed_first;
        bool tag_kept;
    } cases[] = {
        {"open ground not yet seen", 40, false, false},
        {"open ground seen", 40, true, true},
        {"earth", 41, false, true},
        {"own wall", 42, false, true},
        {"another keeper's wall", 43, true, false},
    };
    for (const Case& c : cases) {
        for (MapElement& e : game.map_elements) e.data &= ~MAPEL_REVEALED_MASK;
        map_element_at(3 * c.sx, 120)->flags |= MAPFL_TAG_A;
        if (c.revealed_first) reveal_slab_to_player(0, c.sx, 40);
        untag_slab_unless_diggable(c.sx, 40, 0);
        EXPECT_EQ((map_element_at(3 * c.sx, 120)->flags & MAPFL_TAG_A) != 0, c.tag_kept) << c.what;
    }
    // An unseen open slab beside: north, east, south or west, 3 subtiles away.
    for (MapElement& e : game.map_elements) e.data &= ~MAPEL_REVEALED_MASK;
    EXPECT_EQ(slab_has_unrevealed_open_neighbour(3 * 41 + 1, 121, 0), 1); // the path to the west
    reveal_slab_to_player(0, 40, 40);
    EXPECT_EQ(slab_has_unrevealed_open_neighbour(3 * 41 + 1, 121, 0), 0);
}

// ---- The eye of the sight power ------------------------------------------------------------------

TEST(SightOpenTime, TheBuiltInRowIsWithinItsBoundsAndTheReaderHoldsOthersThere) {
    std::memset(&game, 0, sizeof game);
    report_error_reset();
    const std::string tables = installed_tree::source("creature.txt");
    ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(tables.data()), static_cast<u32>(tables.size())),
              1);
    EXPECT_EQ(report_error_count(), 0) << report_error_last();
    for (s32 level = 0; level < SIGHT_LEVELS; ++level) {
        const s32 open = game.magic_stats[MAGIC_ROW_SIGHT].strength[level];
        EXPECT_GE(open, 16 * sight_close_steps[level]) << level;
        EXPECT_LE(open, SIGHT_OPEN_TIME_MAX) << level;
        EXPECT_GE(power_sight_close_step(open, level), 1) << level;
    }

    // A row as the old table had it (open times 24..72, below 16 turns a closing step), and
    // one that would reach past the mask.
    const std::string rows =
        "MAGIC\t5\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t24\t30\t36\t42\t48\t54\t60\t66\t72\n"
        "MAGIC\t5\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t100\t100\t100\t100\t100\t100\t100\t100\t100000\n";
    report_error_reset();
    ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(rows.data()), static_cast<u32>(rows.size())), 1);
    const s32 expected[SIGHT_LEVELS] = {100, 100, 100, 100, 100, 100, 112, 112, 1536};
    for (s32 level = 0; level < SIGHT_LEVELS; ++level)
        EXPECT_EQ(v(game.magic_stats[MAGIC_ROW_SIGHT].strength[level]), expected[level]) << level;
    // Every level of the first row, and the last level of the second.
    EXPECT_EQ(report_error_count(), 12);
    // A table never read leaves 0: the closing step is still 1.
    EXPECT_EQ(power_sight_close_step(0, 0), 1);
    EXPECT_EQ(power_sight_close_step(24, 0), 1);
    EXPECT_EQ(power_sight_close_step(128, 8), 1);
    EXPECT_EQ(power_sight_close_step(1536, 0), 24);
}

class SightEye : public ::testing::Test {
  protected:
    void SetUp() override {
        sight_world::reset();
        place_eye(50, 50);
    }
    // The eye object of player 0 at the subtile.
    static void place_eye(s32 x, s32 y) {
        Thing* eye = thing_alloc(0);
        eye->in_use_flags |= TF_IN_USE;
        eye->thing_class = TCls_Object;
        eye->position = sight_world::subtile_centre(x, y, 1408);
        game.dungeons[0].sight_eye = eye->index;
        std::memset(game.dungeons[0].sight_reveal, 0, sizeof game.dungeons[0].sight_reveal);
    }
    static u8 cell(s32 r, s32 c) { return game.dungeons[0].sight_reveal[r][c]; }
    static void set(s32 r, s32 c) { game.dungeons[0].sight_reveal[r][c] = 1; }
};

TEST_F(SightEye, TheMaskBecomesSolidBetweenItsOutermostCells) {
    // A square ring 8 cells from the middle.
    for (s32 k = -8; k <= 8; ++k) {
        set(13 - 8, 13 + k);
        set(13 + 8, 13 + k);
        set(13 + k, 13 - 8);
        set(13 + k, 13 + 8);
    }
    // A row whose cells all lie in the right half is not a span of its own (its columns
    // still join them to the ring below).
    set(2, 15);
    set(2, 20);
    power_sight_update_mask(0);
    s32 set_cells = 0;
    for (s32 r = 0; r < SIGHT_MASK_SIZE; ++r)
        for (s32 c = 0; c < SIGHT_MASK_SIZE; ++c) set_cells += cell(r, c) ? 1 : 0;
    EXPECT_EQ(set_cells, 17 * 17 + 2 + 4);
    EXPECT_EQ(cell(13, 13), 1);
    EXPECT_EQ(cell(5, 5), 1);
    EXPECT_EQ(cell(21, 21), 1);
    EXPECT_EQ(cell(2, 17), 0);
    EXPECT_EQ(power_sight_covers_subtile(50 - 8, 50 + 8, 0), 1);
    EXPECT_EQ(power_sight_covers_subtile(50 - 9, 50, 0), 0);
    EXPECT_EQ(power_sight_covers_subtile(50 + 13, 50, 0), 0); // outside the window
    EXPECT_EQ(power_sight_covers_subtile(50, 50, 1), 0);      // no eye
    game.dungeons[0].sight_eye = 0;
    EXPECT_EQ(power_sight_covers_subtile(50, 50, 0), 0);
}

TEST_F(SightEye, TheArmsAreClippedToTheWindow) {
    const MapPosition eye = sight_world::subtile_centre(50, 50, 1408);
    const u8 after_before = game.dungeons[0].call_to_arms_x;
    struct Case {
        const char* what;
        s32 dx, dy; // map units from the eye
        int marked;
    } cases[] = {
        {"the eye itself", 0, 0, 1},
        {"the longest arm east (open time 1536: 2 x 1536 map units)", 3072, 0, 1},
        {"the longest arm west", -3072, 0, 1},
        {"the longest arm north-west", -2172, -2172, 1},
        {"the longest arm south", 0, 3072, 1},
        {"20 subtiles east", 20 * 256, 0, 0},
        {"20 subtiles south", 0, 20 * 256, 0},
        {"20 subtiles north-west", -20 * 256, -20 * 256, 0},
    };
    for (const Case& c : cases) {
        const MapPosition p{static_cast<u16>(eye.x + c.dx), static_cast<u16>(eye.y + c.dy), eye.z};
        EXPECT_EQ(power_sight_mark_point(0, &eye, &p), c.marked) << c.what;
    }
    EXPECT_EQ(v(game.dungeons[0].call_to_arms_x), after_before);
    EXPECT_EQ(cell(13, 25), 1);
    EXPECT_EQ(cell(1, 13 + 0), 0);
}

TEST_F(SightEye, DrawingWithTheEyePutsBackWhatItChanged) {
    // At the map's corner too, where the window lies partly off the map.
    for (s32 at : {50, 3, 250}) {
        SetUp();
        place_eye(at, at);
        for (s32 r = 4; r <= 22; ++r)
            for (s32 c = 4; c <= 22; ++c) set(r, c);
        // Some of the area seen already, some marks for digging.
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) {
                MapElement* e = map_element_at(x, y);
                if ((x * 7 + y * 3) % 5 == 0) e->data |= 1u << 28;
                if ((x + y) % 4 == 0) e->flags |= MAPFL_TAG_A;
                if ((x * y) % 7 == 1) e->flags |= MAPFL_TAG_B;
            }
        std::vector<MapElement> before(std::begin(game.map_elements), std::end(game.map_elements));
        power_sight_reveal_begin(0);
        for (s32 y = std::max(0, at - 9); y <= std::min(254, at + 9); ++y)
            for (s32 x = std::max(0, at - 9); x <= std::min(254, at + 9); ++x) {
                EXPECT_TRUE(subtile_revealed_to(x, y, 0)) << at << ": " << x << "," << y;
                EXPECT_EQ(map_element_at(x, y)->flags & MAPFL_TAG_MARKS, 0) << at << ": " << x << "," << y;
            }
        if (at == 50) {
            // Just outside the mask nothing changes.
            for (s32 x : {at - 10, at + 10})
                EXPECT_EQ(
                    std::memcmp(map_element_at(x, at), &before[at * MAP_SUBTILES + x], sizeof(MapElement)), 0)
                    << x;
        }
        power_sight_reveal_end(0);
        size_t same = 0;
        while (same < before.size() &&
               std::memcmp(&before[same], &game.map_elements[same], sizeof(MapElement)) == 0)
            ++same;
        EXPECT_EQ(same, before.size()) << at << ": first change at subtile " << same;
        // An end without its begin changes nothing.
        power_sight_reveal_end(0);
        EXPECT_EQ(std::memcmp(before.data(), game.map_elements, sizeof game.map_elements), 0) << at;
    }
}

} // namespace
