// Groups on the built-in level 1: the formation places a leader computes behind itself for
// each heading (places in walls skipped), the speeds at which a follower makes for its
// place by how far away it is, and the lead passed on when a member leaves. The ground east
// of the heart room (drawn slab columns 11 to 15, rows 2 to 8) is made claimed floor.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/create.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/creatures/group.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kGroupArcher = 3;
constexpr s32 kGroupHero = 4;

class GroupLevelOne : public level_start::HeartGridTest {
  protected:
    GroupLevelOne() : HeartGridTest("groups") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        for (s32 col = 11; col <= 15; ++col)
            for (s32 row = 2; row <= 8; ++row) place_slab_type(SlK_CLAIMED, stl_x(col), stl_y(row), 0, 0);
    }
    Thing* make_at(const MapPosition& p) {
        Thing* t = thing_new_creature(&p, kGroupArcher, kGroupHero);
        EXPECT_NE(t, nullptr);
        return t != nullptr ? t : thing_get(0);
    }
    Thing* make(s32 x, s32 y) { return make_at(at_subtile(x, y)); }
    // A leader at the subtile with `followers` members behind it.
    Thing* party(s32 x, s32 y, s32 followers) {
        Thing* leader = make(x, y);
        for (s32 i = 0; i < followers; ++i) EXPECT_EQ(v(creature_add_to_group(make(x, y), leader)), 1);
        return leader;
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
};

struct GroupSlotCase {
    const char* what;
    s32 col, row; // the leader's slab
    u16 facing;
    s32 followers;
    s32 slots; // valid places expected
    s32 dx[4], dy[4]; // the first places, subtiles from the leader's
};

TEST_F(GroupLevelOne, FormationPlacesLieBehindTheLeaderForEachHeadingAndSkipWalls) {
    const GroupSlotCase cases[] = {
        {"facing north, places to the south", 13, 4, 0, 3, 4, {2, 0, -2, 2}, {2, 2, 2, 4}},
        {"facing east, places to the west", 14, 5, 512, 3, 4, {-2, -2, -2, -4}, {2, 0, -2, 2}},
        {"facing south, places to the north", 13, 6, 1024, 3, 4, {-2, 0, 2, -2}, {-2, -2, -2, -4}},
        {"facing west, places to the east", 12, 5, 1536, 3, 4, {2, 2, 2, 4}, {-2, 0, 2, -2}},
        {"a leader alone keeps one place", 13, 5, 0, 0, 1, {2, 0, 0, 0}, {2, 0, 0, 0}},
        {"earth behind: the staggered rows", 13, 8, 0, 3, 2, {1, -1, 0, 0}, {1, 1, 0, 0}},
    };
    for (const GroupSlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        const s32 lx = stl_x(c.col), ly = stl_y(c.row);
        Thing* leader = party(lx, ly, c.followers);
        leader->facing = c.facing;
        group_compute_formation(leader);
        const FormationSlot* slots = ctrl(leader)->formation_slots;
        s32 valid = 0;
        for (s32 i = 0; i < FORMATION_SLOTS; ++i) valid += (slots[i].flags & FSF_VALID) != 0;
        EXPECT_EQ(v(valid), v(c.slots));
        for (s32 i = 0; i < c.slots && i < 4; ++i) {
            EXPECT_EQ(v(s32(slots[i].x) - lx), v(c.dx[i])) << "place " << i;
            EXPECT_EQ(v(s32(slots[i].y) - ly), v(c.dy[i])) << "place " << i;
        }
    }
}

struct GroupSpeedCase {
    const char* what;
    s32 distance; // map units west of its place
    s16 speed;    // -1: no step
};

TEST_F(GroupLevelOne, AFollowerMakesForItsPlaceFasterTheFartherItIs) {
    const GroupSpeedCase cases[] = {
        {"on its place it only turns to the leader", 0, -1},
        {"near: the leader's speed", 200, 40},
        {"within six subtiles: a quarter faster", 1000, 50},
        {"far: the top speed", 2000, 256},
    };
    for (const GroupSpeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* leader = make(stl_x(15), stl_y(5));
        leader->facing = 512;
        ctrl(leader)->move_speed = 40;
        const MapPosition place_at = at_subtile(stl_x(15) - 2, stl_y(5) + 2);
        MapPosition from = place_at;
        from.x = u16(from.x - c.distance);
        Thing* follower = make_at(from);
        ASSERT_EQ(v(creature_add_to_group(follower, leader)), 1);
        group_compute_formation(leader);
        follower->facing = 512;
        ctrl(follower)->speed_this_turn = -1;
        EXPECT_EQ(v(following_leader_process(follower)), 0);
        EXPECT_EQ(v(ctrl(follower)->speed_this_turn), v(c.speed));
        EXPECT_EQ(v(ctrl(follower)->follow_fail_count), 0);
        EXPECT_NE(v(ctrl(leader)->formation_slots[0].flags & FSF_TAKEN), 0) << "its place is taken this turn";
    }
}

// A link to a thing that is no creature (the heart) is never followed: joining it is refused
// and leaving over it writes no creature's control but the leaver's own.
TEST_F(GroupLevelOne, ALinkToAThingThatIsNoCreatureIsNeverFollowed) {
    Thing* heart = thing_get(game.dungeons[0].heart_thing);
    ASSERT_NE(heart->thing_class, TCls_Creature);
    heart->owner = kGroupHero;
    Thing* a = make(stl_x(13), stl_y(5));
    EXPECT_EQ(v(creature_add_to_group(a, heart)), 0);
    EXPECT_EQ(v(creature_add_to_group_as_leader(a, heart)), 0);
    const CreatureControl nil = game.creature_controls[0];
    ctrl(a)->group_next = heart->index;
    ctrl(a)->group_leader = a->index;
    creature_remove_from_group(a);
    EXPECT_EQ(std::memcmp(&game.creature_controls[0], &nil, sizeof nil), 0) << "the nil control is untouched";
    EXPECT_EQ(v(ctrl(a)->group_next), 0);
    EXPECT_EQ(v(ctrl(a)->group_leader), 0);
}

TEST_F(GroupLevelOne, TheLeadPassesOnWhenTheLeaderLeaves) {
    // Three members: the second leads the third.
    Thing* a = party(stl_x(13), stl_y(5), 2);
    Thing* b = thing_get(ctrl(a)->group_next);
    Thing* c = thing_get(ctrl(b)->group_next);
    EXPECT_EQ(v(get_group_member_count(c)), 3);
    EXPECT_NE(v(b->in_use_flags & TF_IN_GROUP), 0);
    creature_remove_from_group(a);
    EXPECT_EQ(v(creature_is_group_leader(b)), 1);
    EXPECT_EQ(v(get_group_leader(c)), v(b));
    EXPECT_EQ(v(ctrl(b)->group_prev), 0);
    EXPECT_EQ(v(b->in_use_flags & TF_IN_GROUP), 0) << "a leader is no follower";
    EXPECT_EQ(v(get_group_member_count(c)), 2);
    EXPECT_EQ(v(ctrl(a)->group_leader), 0);
    EXPECT_EQ(v(a->in_use_flags & TF_IN_GROUP), 0);
    // Two members: the group dissolves.
    creature_remove_from_group(b);
    EXPECT_EQ(v(ctrl(c)->group_leader), 0);
    EXPECT_EQ(v(get_group_member_count(c)), 1);
    // A new leader takes over a party from the front; the party's highest level counts all.
    Thing* d = party(stl_x(12), stl_y(3), 1);
    Thing* e = make(stl_x(12), stl_y(3));
    creature_set_level_full_health(e, 5);
    ASSERT_EQ(v(creature_add_to_group_as_leader(e, d)), 1);
    EXPECT_EQ(v(get_group_leader(d)), v(e));
    EXPECT_EQ(v(get_group_member_count(d)), 3);
    EXPECT_EQ(v(get_group_highest_level(d)), 5);
    // A follower made leader leaves and rejoins at the front.
    Thing* last = get_group_last_member(e);
    creature_make_group_leader(last);
    EXPECT_EQ(v(get_group_leader(e)), v(last));
    EXPECT_EQ(v(get_group_member_count(e)), 3);
    // Disbanding leaves the leader alone.
    disband_group(e);
    EXPECT_EQ(v(get_group_member_count(last)), 1);
    EXPECT_EQ(v(ctrl(e)->group_leader), 0);
    // Another owner's creature never joins.
    const MapPosition p = at_subtile(stl_x(14), stl_y(7));
    Thing* keeper = thing_new_creature(&p, kGroupArcher, 0);
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(v(creature_add_to_group(keeper, d)), 0);
}

} // namespace
