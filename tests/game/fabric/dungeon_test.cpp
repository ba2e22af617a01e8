// The dungeon on the built-in level 1 started as the game starts it: gold taken from the
// reserve and from the hoards of a treasury built through the game's own room placement,
// pay day at its interval with its event, the heart's beat at full and half health, the
// heart's destruction and the fall of the dungeon ring by ring, and the faults mended on
// the way (the data set's pay-day interval and water cube, the point totals of long
// levels, the beat of a heart far below 0 health).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/entrance.h"
#include "game/creatures/hand.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"

namespace {

template <class T> T dv(T v) {
    return v;
}

constexpr s32 DUNGEON_TEST_FLY = 19; // pay 20 in the data set

class DungeonLevelOne : public level_start::HeartGridTest {
  protected:
    explicit DungeonLevelOne(const char* folder) : HeartGridTest(folder) {}
    Dungeon* keeper() { return &game.dungeons[0]; }
    Thing* heart() { return thing_get(keeper()->heart_thing); }
    // A creature of the keeper on the floor of the heart room's west slab.
    Thing* keeper_creature(s32 kind, u8 level) {
        const MapPosition at = at_subtile(stl_x(5), stl_y(6));
        Thing* c = thing_new_creature(&at, kind, 0);
        if (c != nullptr) creature_control_get(c->control_number)->exp_level = level;
        return c;
    }
};

// ---- Gold ---------------------------------------------------------------------------------

class DungeonGold : public DungeonLevelOne {
  protected:
    DungeonGold() : DungeonLevelOne("dungeon-gold") {}
    void SetUp() override {
        DungeonLevelOne::SetUp();
        if (HasFatalFailure()) return;
        // A treasury of three slabs on the claimed ring north of the heart: claimed ground
        // becomes room ground, the total area stays.
        const s32 area = keeper()->claimed_area, room_area = keeper()->room_area;
        for (s32 col = 5; col <= 7; ++col) {
            ASSERT_EQ(dv(slab_map_entry(ox_ + col, oy_ + 4)->kind), SlK_CLAIMED) << col;
            treasury_ = room_place_slab(0, RoK_TREASURE, u16(stl_x(col)), u16(stl_y(4)));
        }
        ASSERT_NE(treasury_, nullptr);
        ASSERT_EQ(dv(treasury_->slab_count), 3);
        EXPECT_EQ(dv(keeper()->claimed_area), area);
        EXPECT_EQ(dv(keeper()->room_area), room_area + 3);
    }
    // Hoards emptied, then: the reserve, the hoards, and gold the books count but no hoard
    // holds.
    void stage(s32 reserve, s32 hoards, s32 unheld) {
        for (s32 col = 5; col <= 7; ++col) {
            Thing* hoard = gold_hoard_find_at(stl_x(col), stl_y(4));
            if (hoard != nullptr) gold_hoard_take(hoard, treasury_, s32(hoard->gold_amount));
        }
        keeper()->reserve_money = reserve;
        keeper()->gold_total = reserve + unheld;
        s32 left = hoards;
        for (s32 col = 5; col <= 7; ++col)
            left = treasure_room_store_gold_on_slab(treasury_, ox_ + col, oy_ + 4, left);
        ASSERT_EQ(left, 0) << "the treasury holds the hoards";
        ASSERT_EQ(dv(keeper()->gold_total), reserve + hoards + unheld);
        ASSERT_EQ(dv(treasury_->stored_amount), hoards);
    }
    Room* treasury_ = nullptr;
};

TEST_F(DungeonGold, TheReserveFirstThenTheHoards) {
    struct Case {
        const char* what;
        s32 reserve, hoards, unheld, amount;
        u8 must_afford;
        s32 taken, reserve_after, hoards_after, total_after;
        bool reported;
    };
    const Case cases[] = {
        {"nothing asked", 300, 900, 0, 0, 1, 0, 300, 900, 1200, false},
        {"the reserve covers it", 300, 900, 0, 200, 1, 200, 100, 900, 1000, false},
        {"the reserve, then 200 from the hoards", 300, 900, 0, 500, 1, 500, 0, 700, 700, false},
        {"all of it", 300, 900, 0, 1200, 1, 1200, 0, 0, 0, false},
        {"more than there is, to be afforded", 300, 900, 0, 1300, 1, -1, 300, 900, 1200, false},
        {"more than there is, all there is", 300, 900, 0, 1300, 0, 1200, 0, 0, 0, false},
        {"no reserve", 0, 900, 0, 400, 1, 400, 0, 500, 500, false},
        {"the books count gold no hoard holds", 300, 900, 300, 1400, 1, -1, 0, 0, 300, true},
    };
    for (const Case& c : cases) {
        stage(c.reserve, c.hoards, c.unheld);
        if (HasFatalFailure()) return;
        report_error_reset();
        EXPECT_EQ(dungeon_take_gold(0, c.amount, c.must_afford), c.taken) << c.what;
        EXPECT_EQ(dv(keeper()->reserve_money), c.reserve_after) << c.what;
        EXPECT_EQ(dv(treasury_->stored_amount), c.hoards_after) << c.what;
        EXPECT_EQ(dv(keeper()->gold_total), c.total_after) << c.what;
        EXPECT_EQ(report_error_count() != 0, c.reported) << c.what;
        if (c.reported) {
            EXPECT_NE(std::string(report_error_last()).find("Cannot remove 1400: Reserve 0"),
                      std::string::npos)
                << report_error_last();
        }
    }
    // The hoards went in list order: the first slab's hoard was emptied first.
    stage(0, 900, 0);
    const u32 first = treasury_->first_slab;
    const s32 fx = s32(first % MAP_SLABS), fy = s32(first / MAP_SLABS);
    const s32 first_hoard = s32(gold_hoard_find_at(3 * fx + 1, 3 * fy + 1)->gold_amount);
    ASSERT_GT(first_hoard, 0);
    ASSERT_LT(first_hoard, 900);
    EXPECT_EQ(dungeon_take_gold(0, first_hoard, 1), first_hoard);
    EXPECT_EQ(gold_hoard_find_at(3 * fx + 1, 3 * fy + 1), nullptr);
    EXPECT_EQ(dv(treasury_->stored_amount), 900 - first_hoard);
}

// ---- Pay day ------------------------------------------------------------------------------

class DungeonPayDay : public DungeonLevelOne {
  protected:
    DungeonPayDay() : DungeonLevelOne("dungeon-payday") {}
};

TEST_F(DungeonPayDay, AtItsIntervalEveryPaidCreatureIsOwedAndTheEventIsRaised) {
    hold_level_creatures_away();
    game_turn_update();
    const s32 wages_before = keeper()->wages_due;
    Thing* young = keeper_creature(DUNGEON_TEST_FLY, 0);
    Thing* old = keeper_creature(DUNGEON_TEST_FLY, 3);
    Thing* prepaid = keeper_creature(DUNGEON_TEST_FLY, 0);
    ASSERT_NE(young, nullptr);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(prepaid, nullptr);
    CreatureControl* prepaid_ctrl = creature_control_get(prepaid->control_number);
    prepaid_ctrl->paydays_prepaid = 1;
    // Owed all a byte holds: held there, not wrapped round to nothing owed (kept in the
    // hand, where it does not go for its pay).
    Thing* unpaid = keeper_creature(DUNGEON_TEST_FLY, 0);
    ASSERT_NE(unpaid, nullptr);
    ASSERT_EQ(put_thing_into_hand(unpaid, 0), 1);
    creature_control_get(unpaid->control_number)->paydays_owed = 255;
    ASSERT_EQ(dv(game.creature_stats[DUNGEON_TEST_FLY].pay), 20);

    const u32 interval = game.pay_day_interval;
    ASSERT_GT(interval, 2u);
    game.pay_day_counter = interval - 2;
    game_turn_update();
    // Wages: 20 at level 0, 20 + 20 x 3 x 35 / 100 = 41 at level 3.
    EXPECT_EQ(dv(keeper()->wages_due), wages_before + 20 + 41 + 20 + 20);
    EXPECT_EQ(dv(game.pay_day_counter), interval - 1);
    EXPECT_EQ(dv(creature_control_get(young->control_number)->paydays_owed), 0);
    EXPECT_EQ(event_find_of_kind(EvK_PAY_DAY, 0), nullptr);

    game_turn_update();
    EXPECT_EQ(dv(game.pay_day_counter), 0u);
    EXPECT_EQ(dv(creature_control_get(young->control_number)->paydays_owed), 1);
    EXPECT_EQ(dv(creature_control_get(old->control_number)->paydays_owed), 1);
    EXPECT_EQ(dv(prepaid_ctrl->paydays_owed), 0) << "the prepaid payday is used up";
    EXPECT_EQ(dv(prepaid_ctrl->paydays_prepaid), 0);
    EXPECT_EQ(dv(creature_control_get(unpaid->control_number)->paydays_owed), 255);
    const Event* event = event_find_of_kind(EvK_PAY_DAY, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(dv(event->target), dv(keeper()->wages_due));
    EXPECT_EQ(dv(event->x), 0);
    EXPECT_EQ(dv(event->y), 0);

    // The next pay day is a whole interval away (with no treasury to go to, the owed
    // payday is lost at once by the creature's own pay states).
    game_turn_update();
    EXPECT_EQ(dv(game.pay_day_counter), 1u);
    EXPECT_EQ(dv(creature_control_get(young->control_number)->paydays_owed), 0);

    // A kind its own dungeon tortures costs half its wage (toward zero).
    keeper()->kind_in_torture_count[DUNGEON_TEST_FLY] = 1;
    game_turn_update();
    EXPECT_LE(dv(keeper()->wages_due), wages_before + 10 + 20 + 10 + 10);
}

// ---- The heart ----------------------------------------------------------------------------

TEST(DungeonHeartBeatSteps, FromFullHealthToFarBelowNothing) {
    struct Case {
        const char* what;
        s32 health, max, steps;
    };
    const Case cases[] = {
        {"full health", 5000, 5000, 18},
        {"half health", 2500, 5000, 7},
        {"no health", 0, 5000, 4},
        {"the destroyed heart's -1", -1, 5000, 4},
        // Before: 2304 / 3028 = 0, and the beat divided by it.
        {"far below nothing", -32768, 5000, 1},
        {"far below a small maximum", -2000, 100, 1},
        // Before: a divisor of 0 or below.
        {"far above the maximum", 32767, 5000, 2304},
        {"a maximum of 0", 0, 0, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(dungeon_heart_beat_steps(c.health, c.max), c.steps) << c.what;
}

class DungeonHeart : public DungeonLevelOne {
  protected:
    DungeonHeart() : DungeonLevelOne("dungeon-heart") {}
    // The beat from the bottom of its sweep, going up.
    void beat_from_bottom(s32 health) {
        Thing* h = heart();
        h->health = s16(health);
        h->animation_position = 0;
        h->object_byte_20 = 1;
        ASSERT_NE(h->light_number, 0);
        light_set_intensity(h->light_number, 20);
    }
};

TEST_F(DungeonHeart, BeatsInEighteenTurnsAtFullHealthAndFasterAtHalf) {
    hold_level_creatures_away();
    const s32 max = game.heart_max_health;
    ASSERT_EQ(max, 5000);
    struct Case {
        const char* what;
        s32 health, position_step, light_step;
    };
    const Case cases[] = {
        {"full health", max, 128, 2},
        {"half health", max / 2, 2304 / 7, 36 / 7},
    };
    for (const Case& c : cases) {
        beat_from_bottom(c.health);
        if (HasFatalFailure()) return;
        game_turn_update();
        const Thing* h = heart();
        EXPECT_EQ(dv(h->animation_position), u32(c.position_step)) << c.what;
        EXPECT_EQ(light_get_intensity(h->light_number), 20 + c.light_step) << c.what;
        EXPECT_EQ(dv(h->animation_speed), 0) << c.what;
    }
    // At full health a sweep up takes 18 turns and turns back at the top, lit at 56.
    beat_from_bottom(max);
    for (s32 t = 0; t < 17; ++t) game_turn_update();
    EXPECT_EQ(dv(heart()->animation_position), 17u * 128u);
    EXPECT_EQ(dv(heart()->current_frame), 17 * 128 / 256);
    game_turn_update();
    EXPECT_EQ(dv(heart()->animation_position), 2303u);
    EXPECT_EQ(light_get_intensity(heart()->light_number), 56);
    EXPECT_EQ(dv(s8(heart()->object_byte_20)), -1);
    EXPECT_EQ(dv(heart()->current_frame), 8);
    game_turn_update();
    EXPECT_EQ(dv(heart()->animation_position), 2303u - 128u);

    // A heart below full health regains 20 every 50 turns, never above the maximum.
    heart()->health = s16(max - 30);
    while (game.GameTurn % 50 != 0) game_turn_update();
    game_turn_update();
    EXPECT_EQ(dv(heart()->health), max - 10);
    for (s32 t = 0; t < 50; ++t) game_turn_update();
    EXPECT_EQ(dv(heart()->health), max);
    // Its size follows its health: 525 x 192 / 256 at half.
    heart()->health = s16(max / 2);
    game_turn_update();
    EXPECT_EQ(dv(heart()->sprite_size), 525 * 192 / 256);
    EXPECT_EQ(dv(heart()->footprint), 512 * 192 / 256);
}

// The level start counts the keeper's claimed ground, its room ground and the slab of the door
// the level put in the ring's south wall (a door stands on claimed
// floor, and its fall gives that floor back).
TEST_F(DungeonHeart, TheLevelStartCountsTheKeepersGroundItsRoomsAndItsDoor) {
    s32 ground = 0, rooms = 0, doors = 0;
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const SlabMapEntry* slab = slab_map_entry(sx, sy);
            if ((slab->owner & 7) != 0) continue;
            const s32 category = slab_kind_category(slab->kind);
            ground += category == SlC_GROUND;
            rooms += category == SlC_ROOM;
            doors += !thing_is_invalid(find_door_at(3 * sx + 1, 3 * sy + 1));
        }
    EXPECT_EQ(rooms, 9) << "the heart room";
    EXPECT_EQ(doors, 1);
    EXPECT_EQ(dv(keeper()->room_area), 9);
    EXPECT_EQ(dv(keeper()->claimed_area), ground + rooms + doors);
    // The door falls: its slab is claimed floor, and the count stays.
    Thing* door = find_door_at(stl_x(6), stl_y(9));
    ASSERT_FALSE(thing_is_invalid(door));
    const s32 area = keeper()->claimed_area;
    door_destroy(door);
    EXPECT_EQ(dv(slab_map_entry(ox_ + 6, oy_ + 9)->kind), SlK_CLAIMED);
    EXPECT_EQ(dv(keeper()->claimed_area), area);
}

TEST_F(DungeonHeart, ADestroyedHeartBringsItsDungeonDownRingByRing) {
    Dungeon* d = keeper();
    const s32 hx = ox_ + 6, hy = oy_ + 6; // the heart's slab
    // The claimed ring round the heart room is the keeper's; so is the heart room.
    ASSERT_EQ(dv(slab_map_entry(hx + 2, hy)->kind), SlK_CLAIMED);
    ASSERT_EQ(dv(slab_map_entry(hx + 2, hy)->owner & 7), 0);
    ASSERT_NE(get_first_room_of_kind(0, RoK_DUNGEON_HEART), nullptr);
    const s32 area_before = d->claimed_area;
    ASSERT_GT(area_before, 9) << "counted at level start";
    ASSERT_NE(dv(d->worker_list), 0);
    const u16 destroyed_before = d->room_slabs_destroyed;
    // A creature held in the hand survives the fall.
    Thing* held = keeper_creature(DUNGEON_TEST_FLY, 0);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(put_thing_into_hand(held, 0), 1);

    // What a killing shot leaves.
    Thing* h = heart();
    const u16 heart_number = h->index;
    const u32 heart_created = h->creation_turn;
    h->health = -1;
    h->active_state = 3;
    game_turn_update();
    EXPECT_EQ(dv(d->heart_fall_stage), 1);
    EXPECT_EQ(dv(d->fall_heart_x), h->position.x >> 8);
    EXPECT_EQ(dv(d->fall_heart_y), h->position.y >> 8);
    EXPECT_NE(dv(d->fall_ring), 0);
    EXPECT_EQ(dv(player_get(0)->victory_state), VICTORY_LOST);

    // 32 turns of stage 1, 32 of stage 2, a turn of stage 3, then the end.
    for (s32 t = 2; t <= 65; ++t) game_turn_update();
    EXPECT_EQ(dv(d->heart_thing), heart_number);
    EXPECT_EQ(dv(d->heart_fall_stage), 4);
    game_turn_update();
    EXPECT_EQ(dv(d->heart_thing), 0);
    EXPECT_EQ(dv(d->heart_fall_stage), 0);
    const Thing* gone = thing_get(heart_number);
    EXPECT_TRUE((gone->in_use_flags & TF_IN_USE) == 0 || gone->creation_turn != heart_created ||
                gone->thing_class != TCls_Object)
        << "the heart object is deleted";
    EXPECT_EQ(get_first_room_of_kind(0, RoK_DUNGEON_HEART), nullptr);
    EXPECT_EQ(dv(d->room_slabs_destroyed), destroyed_before + 9);
    EXPECT_EQ(dv(d->worker_list), 0) << "the workers die";
    EXPECT_NE(held->in_use_flags & TF_IN_USE, 0) << "the held creature lives";
    std::vector<u16> left;
    for (u16 n = d->creature_list; n != 0 && left.size() < THINGS_COUNT;
         n = creature_control_get(thing_get(n)->control_number)->next_creature)
        left.push_back(n);
    EXPECT_EQ(left, std::vector<u16>{held->index}) << "no portal of the keeper: every other creature dies";

    // The rings: radius 2 and out went back to neutral path; the heart's own slab and ring
    // 1 (the heart room, now claimed floor) are never passed.
    while (d->fall_ring <= 84) game_turn_update();
    EXPECT_EQ(dv(slab_map_entry(hx + 2, hy)->kind), SlK_PATH);
    EXPECT_EQ(dv(slab_map_entry(hx + 2, hy)->owner & 7), game.neutral_player_number);
    EXPECT_EQ(dv(slab_map_entry(hx - 2, hy - 2)->owner & 7), game.neutral_player_number);
    EXPECT_EQ(dv(slab_map_entry(hx, hy)->kind), SlK_CLAIMED);
    EXPECT_EQ(dv(slab_map_entry(hx, hy)->owner & 7), 0);
    EXPECT_EQ(dv(slab_map_entry(hx + 1, hy + 1)->kind), SlK_CLAIMED);
    EXPECT_EQ(dv(d->claimed_area), 9) << "only the nine slabs of the heart room stay claimed";
    const s32 ring = d->fall_ring;
    game_turn_update();
    game_turn_update();
    EXPECT_EQ(dv(d->fall_ring), ring + 1) << "it keeps counting, on even turns";
}

// ---- Places --------------------------------------------------------------------------------

class DungeonPlaces : public DungeonLevelOne {
  protected:
    DungeonPlaces() : DungeonLevelOne("dungeon-places") {}
};

TEST_F(DungeonPlaces, ARandomWanderPointAndTheDungeonHeroesHeadFor) {
    // The keeper's explored points: a point is the corner of a slab's centre subtile.
    ASSERT_GT(dv(player_get(0)->wander_explored.points_count), 0);
    MapPosition at{};
    ASSERT_EQ(dungeon_random_position(0, 1, nullptr, &at), 1);
    EXPECT_EQ(at.x % 256, 0);
    EXPECT_EQ((at.x >> 8) % 3, 1);
    EXPECT_EQ((at.y >> 8) % 3, 1);
    // The neutral player has no dungeon.
    report_error_reset();
    EXPECT_EQ(dungeon_random_position(game.neutral_player_number, 1, nullptr, &at), 0);
    EXPECT_NE(std::string(report_error_last()).find("Attempt to get random position in neutral dungeon"),
              std::string::npos);
    // Heroes head for the one keeper; the keeper's own creature for no one.
    const MapPosition near = at_subtile(stl_x(5), stl_y(6));
    Thing* hero = thing_new_creature(&near, CREATURE_MODEL_KNIGHT, game.hero_player_number);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(find_appropriate_dungeon(hero), 0);
    Thing* own = keeper_creature(DUNGEON_TEST_FLY, 0);
    ASSERT_NE(own, nullptr);
    const u8 hero_flags = player_get(game.hero_player_number)->player_flags;
    player_get(game.hero_player_number)->player_flags = 0;
    EXPECT_EQ(find_appropriate_dungeon(own), -1);
    player_get(game.hero_player_number)->player_flags = hero_flags;
}

// ---- Faults mended ------------------------------------------------------------------------

class DungeonFaults : public DungeonLevelOne {
  protected:
    DungeonFaults() : DungeonLevelOne("dungeon-faults") {}
};

TEST_F(DungeonFaults, TheDataSetAndTheRulesAgree) {
    // Pay day every 6000 turns, not every turn.
    EXPECT_EQ(dv(game.pay_day_interval), 6000u);
    // Level 1's water is the cube the rules take for water.
    s32 water = 0;
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            if (slab_map_entry(sx, sy)->kind != SlK_WATER) continue;
            ++water;
            for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
                for (s32 x = 3 * sx; x < 3 * sx + 3; ++x)
                    ASSERT_EQ(get_top_cube_at(x, y), CUBE_WATER) << sx << "," << sy;
        }
    EXPECT_GT(water, 0) << "level 1 has water";
}

TEST_F(DungeonFaults, PointTotalsBeyondTheSignedRangeKeepTheAttraction) {
    Dungeon* d = keeper();
    auto scores_with = [&](u32 total) {
        d->research_points_total = total;
        d->manufacture_points_total = total;
        d->training_points_total = total;
        compute_dungeon_attraction_scores();
        return std::pair<s32, s32>(s32{d->attraction_score}, s32{d->attraction_score_net});
    };
    const auto capped = scores_with(96000u * 256u);
    const auto none = scores_with(0);
    EXPECT_GT(capped.first, none.first);
    // Past 2^31 (a signed total would read negative and lower the score).
    EXPECT_EQ(scores_with(0x80000000u), capped);
    EXPECT_EQ(scores_with(0xFFFFFF00u), capped);
}

} // namespace
