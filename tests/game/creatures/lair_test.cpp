// Lairs and sleep on the built-in level 1, started as the game starts it, with lair rooms
// built on the claimed ring about the heart by the game's own room placement: the choice
// of a lair room by the lairs it holds and its distance, the lair and its totem made, moved
// and lost with the slab, a hurt creature's way to its lair and its sleep, the wake-up of a
// slapped sleeper, the sulk of an angry one, and the fight with a hated kind in the lair.
#include "game/creatures/lair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/navigation/move.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kLairFly = 19;    // lair size 1, flies, hates the spider
constexpr u8 kLairBug = 24;    // lair size 1
constexpr u8 kLairSpider = 26; // lair size 1, hates the fly

// Level 1 with lair rooms of the keeper on the claimed ring about its heart (the grid of
// HeartGridTest: the heart's slab at (6, 6), the ring at columns and rows 4 and 8, walls
// beyond it). The level's own creatures are held away, so that they take no part.
class LairLevel : public level_start::HeartGridTest {
  protected:
    LairLevel() : HeartGridTest("lair") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
    }

    // Builds a lair room of the keeper over the drawn places; the room they form.
    Room* lair(std::initializer_list<std::pair<s32, s32>> places) {
        Room* room = nullptr;
        for (auto [c, r] : places) {
            room = room_place_slab(0, RoK_LAIR, u16(stl_x(c)), u16(stl_y(r)));
            EXPECT_NE(room, nullptr) << c << "," << r;
            if (room == nullptr) return nullptr;
        }
        return room_get(get_room_at_subtile(stl_x(places.begin()->first), stl_y(places.begin()->second))->index);
    }
    // A creature of the keeper on the subtile, at full health.
    Thing* make(u8 kind, s32 x, s32 y) {
        const MapPosition at = at_subtile(x, y);
        Thing* creature = thing_new_creature(&at, kind, 0);
        EXPECT_NE(creature, nullptr);
        if (creature == nullptr) return thing_get(0);
        creature_set_level_full_health(creature, 0);
        return creature;
    }
    static CreatureControl* ctl(const Thing* t) { return creature_control_get(t->control_number); }
    static Thing* totem_of(const Thing* t) { return thing_get(ctl(t)->lair_totem); }
};

// ---- The choice of a lair room ------------------------------------------------------------

TEST_F(LairLevel, TheRoomIsChosenByTheLairsItHoldsThenByDistance) {
    // Four separate rooms; a fly stands nearest to B, then D, then A and C.
    Room* a = lair({{4, 4}, {4, 5}, {4, 6}});
    Room* b = lair({{8, 4}, {8, 5}, {8, 6}});
    Room* c = lair({{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}});
    Room* d = lair({{6, 4}});
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(count_rooms_of_kind(0, RoK_LAIR), 4);
    Thing* fly = make(kLairFly, stl_x(7) + 1, stl_y(4));
    struct Holds {
        std::initializer_list<u8> a, b, c, d;
    };
    struct Case {
        const char* what;
        Holds holds;
        Room* full; // a room without space for the fly
        Room* chosen;
    } cases[] = {
        {"its own kind alone beats a nearer room", {{kLairFly}, {kLairBug}, {}, {kLairFly, kLairSpider}}, nullptr, a},
        {"its kind and others, none hated", {{kLairFly, kLairBug}, {kLairBug}, {}, {kLairFly, kLairSpider}}, nullptr, a},
        {"an empty room beats others' lairs", {{kLairBug}, {kLairBug, kLairSpider}, {}, {kLairFly, kLairSpider}}, nullptr, c},
        {"the nearest of rooms of other kinds", {{kLairBug}, {kLairBug}, {kLairFly, kLairSpider}, {kLairSpider}}, nullptr, b},
        {"its kind beside the hated one before the hated alone", {{kLairSpider}, {kLairSpider}, {kLairSpider}, {kLairFly, kLairSpider}}, nullptr, d},
        {"all hold the hated kind: the nearest", {{kLairSpider}, {kLairSpider}, {kLairSpider}, {kLairSpider}}, nullptr, b},
        {"a full room is passed over", {{}, {}, {}, {}}, b, d},
    };
    for (const Case& k : cases) {
        const std::pair<Room*, std::initializer_list<u8>> rooms[] = {
            {a, k.holds.a}, {b, k.holds.b}, {c, k.holds.c}, {d, k.holds.d}};
        for (auto& [room, kinds] : rooms) {
            std::memset(room->lair_counts, 0, sizeof room->lair_counts);
            for (u8 kind : kinds) room->lair_counts[kind]++;
            room->total_capacity = 10;
            room->used_capacity = room == k.full ? 10 : 0;
        }
        const Room* chosen = choose_lair_room(fly);
        ASSERT_NE(chosen, nullptr) << k.what;
        EXPECT_EQ(v(chosen->index), v(k.chosen->index)) << k.what;
    }
    for (Room* room : {a, b, c, d}) room->used_capacity = 10;
    EXPECT_EQ(choose_lair_room(fly), nullptr) << "no room with space";
}

// ---- Lairs and totems ----------------------------------------------------------------------

TEST_F(LairLevel, ALairIsMadeMovedAndLostWithItsSlab) {
    Room* row = lair({{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}});
    Room* side = lair({{4, 4}, {4, 5}, {4, 6}});
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(v(row->total_capacity), 1);
    Thing* fly = make(kLairFly, stl_x(5), stl_y(8));
    creature_set_anger_level(fly, 300, ANGER_LAIR);
    const u16 used = row->used_capacity;
    ASSERT_EQ(creature_make_lair_here(fly, row), 1);
    EXPECT_EQ(v(ctl(fly)->lair_room), v(row->index));
    EXPECT_EQ(v(row->lair_counts[kLairFly]), 1);
    EXPECT_EQ(v(row->used_capacity), used + 1);
    EXPECT_EQ(v(ctl(fly)->anger_levels[ANGER_LAIR - 1]), 0u) << "a lair calms its lair anger";
    const Thing* totem = totem_of(fly);
    ASSERT_TRUE(object_is_lair_totem(totem));
    EXPECT_EQ(v(totem->model), 56 + kLairFly);
    EXPECT_EQ(v(totem->totem_creature), v(fly->index));
    EXPECT_EQ(v(totem->totem_target_size), 300);
    EXPECT_EQ(find_lair_totem_at(stl_x(5), stl_y(8)), totem);
    // A second lair on a totem's subtile is refused.
    Thing* bug = make(kLairBug, stl_x(5), stl_y(8));
    EXPECT_EQ(creature_make_lair_here(bug, row), 0);
    EXPECT_EQ(v(ctl(bug)->lair_totem), 0);

    // Made elsewhere, the old lair goes with its totem.
    MapPosition elsewhere = at_subtile(stl_x(4), stl_y(5));
    thing_set_position(fly, &elsewhere);
    ASSERT_EQ(creature_make_lair_here(fly, side), 1);
    EXPECT_EQ(find_lair_totem_at(stl_x(5), stl_y(8)), nullptr);
    EXPECT_EQ(find_lair_totem_at(stl_x(4), stl_y(5)), totem_of(fly));
    EXPECT_EQ(v(row->lair_counts[kLairFly]), 0);
    EXPECT_EQ(v(row->used_capacity), used);
    EXPECT_EQ(v(ctl(fly)->lair_room), v(side->index));
    EXPECT_EQ(v(side->lair_counts[kLairFly]), 1);

    // A wrong room takes nothing away.
    report_error_reset();
    EXPECT_EQ(creature_remove_lair_from_room(fly, row), 0);
    EXPECT_EQ(v(ctl(fly)->lair_room), v(side->index));

    // The slab under the totem leaves the room: the lair and the totem go.
    room_remove_slab(ox_ + 4, oy_ + 5, 0);
    EXPECT_EQ(v(ctl(fly)->lair_room), 0);
    EXPECT_EQ(v(ctl(fly)->lair_totem), 0);
    EXPECT_EQ(find_lair_totem_at(stl_x(4), stl_y(5)), nullptr);
}

// ---- Sleep -------------------------------------------------------------------------------

TEST_F(LairLevel, AHurtCreatureMakesItsLairSleepsHealsAndWakes) {
    Room* row = lair({{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}});
    ASSERT_FALSE(HasFailure());
    Thing* fly = make(kLairFly, stl_x(9), stl_y(4));
    ASSERT_TRUE(fly->movement_flags & 0x20) << "the fly flies";
    const s32 full = ctl(fly)->max_health;
    fly->health = s16(full / 4);
    ASSERT_EQ(external_set_creature_state(fly, CrSt_GOING_TO_SLEEP), 1);
    // Without a lair it looks for one, walks there and makes it.
    s32 turns = run_until(1500, [&] { return ctl(fly)->lair_totem != 0; });
    ASSERT_NE(v(ctl(fly)->lair_totem), 0) << "no lair after " << turns << " turns";
    EXPECT_EQ(v(ctl(fly)->lair_room), v(row->index));
    EXPECT_EQ(get_room_thing_is_in(totem_of(fly)), row);
    // Then, sent to sleep (by its needs, or here), it walks to the totem and sleeps there.
    run_until(2, [] { return false; });
    if (fly->active_state != CrSt_SLEEPING && fly->continue_state != CrSt_ARRIVED_TO_SLEEP)
        external_set_creature_state(fly, CrSt_GOING_TO_SLEEP);
    turns = run_until(1500, [&] { return fly->active_state == CrSt_SLEEPING; });
    ASSERT_EQ(v(fly->active_state), CrSt_SLEEPING) << "after " << turns << " turns";
    EXPECT_EQ((fly->position.x >> 8), (totem_of(fly)->position.x >> 8));
    EXPECT_EQ((fly->position.y >> 8), (totem_of(fly)->position.y >> 8));
    EXPECT_FALSE(fly->movement_flags & 0x20) << "it lands to sleep";
    EXPECT_EQ(v(ctl(fly)->state_turn), 200u);
    const s32 hurt = fly->health;
    // It sleeps at least 200 turns and until it has 3/4 of its health back.
    s32 slept = 0;
    while (slept < 3000 && fly->active_state == CrSt_SLEEPING) {
        game_turn_update();
        ++slept;
    }
    EXPECT_NE(v(fly->active_state), CrSt_SLEEPING) << "still asleep after " << slept << " turns";
    EXPECT_GE(slept, 200);
    EXPECT_GT(v(fly->health), hurt);
    EXPECT_GE(v(fly->health), full * 192 / 256);
    EXPECT_TRUE(fly->movement_flags & 0x20) << "it flies again";
}

TEST_F(LairLevel, ASleeperWakesWhenSlappedAndHealsByItsKindsStep) {
    Room* row = lair({{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}});
    ASSERT_FALSE(HasFailure());
    Thing* bug = make(kLairBug, stl_x(6), stl_y(8));
    ASSERT_EQ(creature_make_lair_here(bug, row), 1);
    bug->health = 20;
    ASSERT_EQ(external_set_creature_state(bug, CrSt_GOING_TO_SLEEP), 1);
    run_until(300, [&] { return bug->active_state == CrSt_SLEEPING; });
    ASSERT_EQ(v(bug->active_state), CrSt_SLEEPING);
    // One heal step of the kind at level 0 on the turns its number and the turn make a
    // multiple of the heal interval.
    const u32 interval = game.sleep_heal_interval;
    ASSERT_GT(interval, 0u);
    while ((bug->index + game.GameTurn) % interval != 0) ++game.GameTurn;
    const s16 before = bug->health;
    process_sleeping(bug);
    EXPECT_EQ(bug->health - before, game.creature_stats[kLairBug].sleep_heal);
    ++game.GameTurn;
    // A slap wakes it at its next turn.
    ctl(bug)->slap_turns = 10;
    EXPECT_EQ(process_sleeping(bug), 0);
    EXPECT_NE(v(bug->active_state), CrSt_SLEEPING);
}

// ---- Sulking -----------------------------------------------------------------------------

TEST_F(LairLevel, AnAngryCreatureSulksOnItsTotemUntilItsAngerPasses) {
    Room* row = lair({{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}});
    ASSERT_FALSE(HasFailure());
    Thing* bug = make(kLairBug, stl_x(7), stl_y(8));
    ASSERT_EQ(creature_make_lair_here(bug, row), 1);
    MapPosition away = at_subtile(stl_x(9), stl_y(4));
    thing_set_position(bug, &away);
    const s32 threshold = game.creature_stats[kLairBug].anger_threshold;
    creature_set_anger_level(bug, threshold + 200, ANGER_ANNOYANCE);
    ASSERT_TRUE(creature_is_angry(bug));
    ASSERT_EQ(external_set_creature_state(bug, CrSt_GOING_TO_SULK_IN_LAIR), 1);
    s32 turns = run_until(1500, [&] { return bug->active_state == CrSt_SULKING_IN_LAIR; });
    ASSERT_EQ(v(bug->active_state), CrSt_SULKING_IN_LAIR) << "after " << turns << " turns";
    EXPECT_EQ((bug->position.x >> 8), (totem_of(bug)->position.x >> 8));
    const u32 sulking = ctl(bug)->anger_levels[ANGER_ANNOYANCE - 1];
    game_turn_update();
    EXPECT_LT(v(ctl(bug)->anger_levels[ANGER_ANNOYANCE - 1]), sulking) << "sulking calms it";
    turns = run_until(1500, [&] { return bug->active_state != CrSt_SULKING_IN_LAIR; });
    EXPECT_NE(v(bug->active_state), CrSt_SULKING_IN_LAIR) << "still sulking after " << turns << " turns";
    EXPECT_FALSE(creature_is_angry(bug));
}

TEST_F(LairLevel, ACreatureWithNoLairToSulkInLeaves) {
    Thing* bug = make(kLairBug, stl_x(9), stl_y(4));
    ASSERT_EQ(external_set_creature_state(bug, CrSt_GOING_TO_SULK_IN_LAIR), 1);
    EXPECT_EQ(process_going_to_sulk_in_lair(bug), 0);
    EXPECT_EQ(v(bug->active_state), CrSt_LEAVING_DUNGEON);
    // Slapped, it only goes back to what it does.
    Thing* other = make(kLairBug, stl_x(9), stl_y(4));
    ASSERT_EQ(external_set_creature_state(other, CrSt_GOING_TO_SULK_IN_LAIR), 1);
    ctl(other)->slap_turns = 5;
    process_going_to_sulk_in_lair(other);
    EXPECT_NE(v(other->active_state), CrSt_LEAVING_DUNGEON);
}

// ---- The hated kind ----------------------------------------------------------------------

TEST_F(LairLevel, ASleeperTurnsOnTheHatedKindInItsLairEvery64Turns) {
    Room* row = lair({{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}});
    ASSERT_FALSE(HasFailure());
    Thing* fly = make(kLairFly, stl_x(5), stl_y(8));
    ASSERT_EQ(creature_make_lair_here(fly, row), 1);
    make(kLairBug, stl_x(6), stl_y(8));
    while ((fly->index + game.GameTurn) % 64 != 0) ++game.GameTurn;
    EXPECT_EQ(lair_enemy_check(fly, nullptr), 0) << "a bug is no enemy of a fly";
    Thing* spider = make(kLairSpider, stl_x(7), stl_y(8));
    ++game.GameTurn;
    EXPECT_EQ(lair_enemy_check(fly, nullptr), 0) << "not its turn";
    EXPECT_NE(v(fly->active_state), CrSt_FIGHTING);
    game.GameTurn += 63;
    ASSERT_EQ(lair_enemy_check(fly, nullptr), 1);
    EXPECT_EQ(v(fly->active_state), CrSt_FIGHTING);
    EXPECT_EQ(v(ctl(fly)->enemy), v(spider->index));
    EXPECT_EQ(v(ctl(fly)->fight_to_death), 1);
}

} // namespace
