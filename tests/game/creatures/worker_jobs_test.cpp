// The worker job list on the built-in level 1: what a rebuild lists before and after a
// tagged slab is dug out, the 128-turn rebuild interval, a dungeon without a heart, and the
// slab tests that the worker jobs share.
#include "game/creatures/worker_jobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/creatures/dig.h"
#include "game/creatures/sight.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

class JobListLevelOne : public level_start::LevelOneTest {
  protected:
    JobListLevelOne() : LevelOneTest("joblist", {2026, 12, 17, 11, 40, 0, 0, 0}, 28) {}

    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(v(game.dungeons[0].worker_list), 0);
        worker_ = thing_get(game.dungeons[0].worker_list);
        game.GameTurn = 10000;
        // An earth slab the keeper sees, beside its own ground.
        for (s32 y = 0; y < MAP_SLABS && ex_ < 0; ++y)
            for (s32 x = 0; x < MAP_SLABS && ex_ < 0; ++x) {
                const s32 k = slab_map_entry(x, y)->kind;
                if ((k == SlK_EARTH || k == SlK_TORCH_EARTH) &&
                    subtile_revealed_to(3 * x + 1, 3 * y + 1, 0) && slab_touches_player_ground(0, x, y))
                    ex_ = x, ey_ = y;
            }
        ASSERT_GE(ex_, 0);
    }

    u16 earth_centre() const { return static_cast<u16>((3 * ey_ + 1) * MAP_SUBTILES + 3 * ex_ + 1); }
    // The subtiles the list holds for the job kind, in list order.
    std::vector<u16> jobs_of_kind(u16 kind) const {
        std::vector<u16> out;
        const Dungeon& d = game.dungeons[0];
        for (s32 i = 0; i < d.imp_job_count; ++i)
            if (d.imp_jobs[i].job_kind == kind) out.push_back(d.imp_jobs[i].subtile);
        return out;
    }
    s32 first_index_of_kind(u16 kind) const {
        const Dungeon& d = game.dungeons[0];
        for (s32 i = 0; i < d.imp_job_count; ++i)
            if (d.imp_jobs[i].job_kind == kind) return i;
        return -1;
    }
    static bool holds(const std::vector<u16>& list, u16 subtile) {
        for (u16 s : list)
            if (s == subtile) return true;
        return false;
    }

    Thing* worker_ = nullptr;
    s32 ex_ = -1, ey_ = -1;
};

TEST_F(JobListLevelOne, ListAfterADig) {
    ASSERT_EQ(tag_slab(3 * ex_, 3 * ey_, 0), 1);
    ASSERT_EQ(rebuild_imp_job_list(worker_), 1);
    const Dungeon& d = game.dungeons[0];
    EXPECT_EQ(v(d.imp_jobs_turn), v(game.GameTurn));
    EXPECT_TRUE(holds(jobs_of_kind(IMP_JOB_DIG), earth_centre()));
    // The tagged earth still touches the keeper's ground: listed to be reinforced, last.
    EXPECT_TRUE(holds(jobs_of_kind(IMP_JOB_REINFORCE), earth_centre()));
    EXPECT_EQ(worker_can_reinforce_slab(worker_, ex_, ey_), -1);
    ASSERT_GE(first_index_of_kind(IMP_JOB_REINFORCE), 0);
    EXPECT_LT(first_index_of_kind(IMP_JOB_DIG), first_index_of_kind(IMP_JOB_REINFORCE));
    EXPECT_FALSE(holds(jobs_of_kind(IMP_JOB_CLAIM_PATH), earth_centre()));

    dig_out_slab(3 * ex_ + 1, 3 * ey_ + 1, 0);
    // Within 128 turns the list stays as it was.
    game.GameTurn += IMP_JOBS_REBUILD_TURNS - 1;
    EXPECT_EQ(rebuild_imp_job_list(worker_), 0);
    EXPECT_TRUE(holds(jobs_of_kind(IMP_JOB_DIG), earth_centre()));

    game.GameTurn += 1;
    ASSERT_EQ(rebuild_imp_job_list(worker_), 1);
    EXPECT_FALSE(holds(jobs_of_kind(IMP_JOB_DIG), earth_centre()));
    EXPECT_FALSE(holds(jobs_of_kind(IMP_JOB_REINFORCE), earth_centre()));
    // The new path beside the keeper's ground is to be claimed.
    EXPECT_TRUE(holds(jobs_of_kind(IMP_JOB_CLAIM_PATH), earth_centre()));
    EXPECT_EQ(worker_can_claim_slab(worker_, ex_, ey_), 1);
    EXPECT_EQ(worker_can_reinforce_slab(worker_, ex_, ey_), 0);
    EXPECT_LE(v(d.imp_job_count), IMP_JOBS_MAX);
}

TEST_F(JobListLevelOne, WithoutAHeartOnlyTheDigJobsAreListed) {
    ASSERT_EQ(tag_slab(3 * ex_, 3 * ey_, 0), 1);
    game.dungeons[0].heart_thing = 0;
    ASSERT_EQ(rebuild_imp_job_list(worker_), 1);
    EXPECT_TRUE(holds(jobs_of_kind(IMP_JOB_DIG), earth_centre()));
    EXPECT_TRUE(jobs_of_kind(IMP_JOB_CLAIM_PATH).empty());
    EXPECT_TRUE(jobs_of_kind(IMP_JOB_CONVERT_GROUND).empty());
    EXPECT_TRUE(jobs_of_kind(IMP_JOB_REINFORCE).empty());
}

TEST_F(JobListLevelOne, EarthMetFromSeveralOpenSlabsIsListedOnceForEach) {
    // An earth slab E whose only open side is the keeper's ground G; the slabs beside G and
    // E (on the same side of both) become the keeper's floor, so that the fill meets E from
    // G and from the new floor beside it.
    static constexpr s8 kSides[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    auto open = [](s32 x, s32 y) {
        return slab_is_on_map(x, y) && !(slab_kind_raised_flags(slab_map_entry(x, y)->kind) &
                                         (MAPFL_GOLD | MAPFL_EARTH | MAPFL_WALL));
    };
    auto earth = [](s32 x, s32 y) {
        const s32 k = slab_is_on_map(x, y) ? slab_map_entry(x, y)->kind : -1;
        return k == SlK_EARTH || k == SlK_TORCH_EARTH;
    };
    s32 ex = -1, ey = -1, px = 0, py = 0, gx = 0, gy = 0;
    for (s32 y = 1; y < MAP_SLABS - 1 && ex < 0; ++y)
        for (s32 x = 1; x < MAP_SLABS - 1 && ex < 0; ++x) {
            if (!earth(x, y) || !subtile_revealed_to(3 * x + 1, 3 * y + 1, 0)) continue;
            s32 opens = 0, side = -1;
            for (s32 i = 0; i < 4; ++i)
                if (open(x + kSides[i][0], y + kSides[i][1])) ++opens, side = i;
            if (opens != 1) continue;
            const s32 g_x = x + kSides[side][0], g_y = y + kSides[side][1];
            if (!slab_is_player_ground(0, g_x, g_y)) continue;
            for (s32 turn = 1; turn <= 3 && ex < 0; turn += 2) {
                const s32 dx = kSides[(side + turn) % 4][0], dy = kSides[(side + turn) % 4][1];
                if (!earth(x + dx, y + dy)) continue;
                ex = x, ey = y, px = dx, py = dy, gx = g_x, gy = g_y;
            }
        }
    ASSERT_GE(ex, 0);
    const s32 floors[2][2] = {{gx + px, gy + py}, {ex + px, ey + py}};
    for (const auto& at : floors) {
        if (slab_is_player_ground(0, at[0], at[1])) continue;
        place_slab_type(SlK_CLAIMED, 3 * at[0] + 1, 3 * at[1] + 1, 0, 0);
        set_slab_revealed_mask(0x01, at[0], at[1]);
    }
    ASSERT_EQ(rebuild_imp_job_list(worker_), 1);
    const u16 e_centre = static_cast<u16>((3 * ey + 1) * MAP_SUBTILES + 3 * ex + 1);
    s32 listed = 0;
    for (u16 s : jobs_of_kind(IMP_JOB_REINFORCE)) listed += s == e_centre;
    EXPECT_EQ(listed, 2);
}

// ---- Slab tests ----------------------------------------------------------------------------

TEST_F(JobListLevelOne, GroundTests) {
    // The slab under the heart is the keeper's ground; lava and water never are.
    const MapPosition heart = game.dungeons[0].heart_position;
    const s32 hx = (heart.x >> 8) / 3, hy = (heart.y >> 8) / 3;
    EXPECT_EQ(slab_is_player_ground(0, hx, hy), 1);
    EXPECT_EQ(slab_is_player_ground(1, hx, hy), 0);
    place_slab_type(SlK_LAVA, 3 * ex_ + 1, 3 * ey_ + 1, 0, 0);
    slab_map_entry(ex_, ey_)->owner = static_cast<u8>((slab_map_entry(ex_, ey_)->owner & ~7) | 0);
    EXPECT_EQ(slab_is_player_ground(0, ex_, ey_), 0);
    EXPECT_EQ(slab_is_player_ground(0, -1, 0), 0);
    EXPECT_EQ(slab_touches_player_ground(0, MAP_SLABS, MAP_SLABS), 0);
}

TEST_F(JobListLevelOne, AlliesSpareEachOthersGroundOnlyBothWays) {
    player_get(0)->alliances = 0x02;
    player_get(1)->alliances = 0x00;
    EXPECT_EQ(player_spares_ground_of(0, 1), 0);
    player_get(1)->alliances = 0x01;
    EXPECT_EQ(player_spares_ground_of(0, 1), 1);
    EXPECT_EQ(player_spares_ground_of(0, game.hero_player_number), 0);
    EXPECT_EQ(player_spares_ground_of(0, game.neutral_player_number), 0);
}

} // namespace
