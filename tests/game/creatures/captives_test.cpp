// Prisons, torture chambers, temples and scavenger rooms at work on a level started as the
// game starts it: the keeper (player 0) has a 3x3 room of each kind beside its heart, an enemy
// keeper (player 1) its own ground and heart, walled off. Creatures are made where a test
// needs them and put into the rooms as the hand's drop puts them (creature_send_to_room).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/prison.h"
#include "game/creatures/scavenge.h"
#include "game/creatures/temple.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"
#include "tools/mkdata/levels_build.h"

namespace {

namespace fs = std::filesystem;

// The keeper's heart, prison (j), torture chamber (u), temple (m) and scavenger room (s) in a
// row; the enemy's ground and heart below, behind rock.
const char* const captives_level = R"(level 1
map
###########################
#aaaaaaaaaaaaaaaaaaaaaaaaa#
#a000ajjjauuuammmasssaaaaa#
#a000ajjjauuuammmasssaaaaa#
#a000ajjjauuuammmasssaaaaa#
#aaaaaaaaaaaaaaaaaaaaaaaaa#
###########################
#bbbbbbbbbbb###############
#b111bbbbbbb###############
#b111bbbbbbb###############
#b111bbbbbbb###############
#bbbbbbbbbbb###############
###########################
end
)";

// The level script gives both keepers this much at the start, and the scavenger test sets the
// keeper back to it before each case that does not name its own gold.
constexpr s32 CAPTIVES_GOLD = 20000;
constexpr s32 KIND_HORNY = 14;
constexpr s32 KIND_SKELETON = 15;
constexpr s32 KIND_TROLL = 16;
constexpr s32 KIND_FLY = 19;
constexpr s32 KIND_SORCEROR = 21;
constexpr s32 KIND_IMP = 23;
constexpr s32 KIND_BUG = 24;
constexpr s32 KIND_VAMPIRE = 25;
constexpr s32 KIND_SPIDER = 26;
constexpr s32 KIND_GHOST = 28;
constexpr s32 KIND_WIZARD = 1;

// Returns an empty string on success. If the drawn map does not parse, it returns the parser's
// message before any file is written, so SetUp shows that message by comparing the answer with "".
std::string captives_write_level(const fs::path& levels) {
    const levels_build::Level level = levels_build::parse_level(captives_level);
    if (!level.error.empty()) return level.error;
    // The files hold raw bytes, so they are opened in binary mode: text mode would change newline
    // bytes on Windows.
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(levels / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(levels / levels_build::level_file_name(1, "txt"), std::ios::binary)
        << "REM Two keepers, no creatures of their own.\nSTART_MONEY(PLAYER0, " << CAPTIVES_GOLD
        << ")\nSTART_MONEY(PLAYER1, " << CAPTIVES_GOLD << ")\nMAX_CREATURES(PLAYER0, 30)\n";
    return "";
}

// A creature known by its number and creation turn, to tell whether it still lives.
struct CaptivesHeld {
    // 0 stands for no creature: make() returns an empty holder when creation fails, and alive()
    // then answers false.
    u16 number = 0;
    // Tells this creature from a later one in the same slot, since a thing number can be used
    // again once its first holder is gone.
    u32 created = 0;
    bool alive() const {
        const Thing* t = thing_get(number);
        return number != 0 && (t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Creature &&
               t->creation_turn == created;
    }
    // Looks the slot up anew on each call and does not check who is in it. After a death it gives
    // whatever the slot holds now, so ask alive() first wherever the creature may have died.
    Thing* thing() const { return thing_get(number); }
    CreatureControl* control() const { return creature_control_get(thing()->control_number); }
};

// Writes the drawn map over level 1, starts it and gives the tests their ways to make creatures
// and house them. Every test gets its own start of the level, but cases looped inside one test
// share it, which is why they kill their creatures and put counters, gold and pool back
// themselves.
class CaptivesLevel : public level_start::LevelOneTest {
  protected:
    CaptivesLevel() : LevelOneTest("captives", {2026, 12, 17, 15, 0, 0, 0, 0}, 29) {}
    // The order matters: install() comes before the level files are written, and they must be in
    // place before start_level() reads them. A fatal failure inside install() only returns from
    // install(), so it has to be asked for here.
    void SetUp() override {
        install();
        if (HasFatalFailure()) return;
        ASSERT_EQ(captives_write_level("LEVELS"), "");
        start_level();
        // The tests use the rooms and the heart without a null check, so a level that came up
        // without one of them must stop here.
        for (s32 kind : {RoK_PRISON, RoK_TORTURE, RoK_TEMPLE, RoK_SCAVENGER})
            ASSERT_NE(get_first_room_of_kind(0, kind), nullptr) << "room kind " << kind;
        ASSERT_NE(v(dungeon_get(0)->heart_thing), 0);
    }

    static Room* room_of(s32 kind) { return get_first_room_of_kind(0, kind); }
    // A subtile is 256 units wide and 128 is its middle: subtile 10 becomes 10 * 256 + 128 = 2688.
    // The height is looked up last because it depends on the x and y already set.
    static MapPosition captives_floor(s32 x, s32 y) {
        MapPosition p{u16(x * 256 + 128), u16(y * 256 + 128), 0};
        p.z = u16(get_floor_height_at(&p));
        return p;
    }
    // A creature of the kind, owner and level made at the subtile.
    static CaptivesHeld make(s32 kind, s32 owner, s32 x, s32 y, s32 level = 0) {
        const MapPosition at = captives_floor(x, y);
        Thing* t = thing_new_creature(&at, kind, owner);
        EXPECT_NE(t, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and the caller gets the empty holder.
        if (t == nullptr) return {};
        // The level is the stored exp_level, counted from 0: a captive made with 3 is later
        // compared with an exp_level of 3.
        creature_set_level_full_health(t, level);
        return {t->index, t->creation_turn};
    }
    // A creature of the kind and owner made in the room and put into it as the hand drops one.
    static CaptivesHeld put_in(s32 kind, s32 owner, Room* room, s32 level = 0) {
        CaptivesHeld c = make(kind, owner, room->centre_x, room->centre_y - 1, level);
        if (c.number != 0) {
            EXPECT_NE(creature_send_to_room(c.thing(), room), 0);
        }
        return c;
    }
    // A subtile of the enemy's ground east of its heart (six slabs south of the keeper's).
    static void enemy_ground(s32* x, s32* y) {
        // A slab is three subtiles wide, so +15 and +18 mean five slabs east and six south. From
        // the middle of the keeper's heart at column 3, row 3 of the drawn map (counted from 0)
        // that is column 8, row 9, open ground beside the enemy's heart.
        const Thing* heart = thing_get(dungeon_get(0)->heart_thing);
        *x = thing_stl_x(heart) + 15;
        *y = thing_stl_y(heart) + 18;
    }
    // The state a creature is in or is walking towards. A captive or victim that moves about
    // inside its room is in the walking state for a while, and reading active_state alone would
    // look as if it had left.
    static s32 aim(const Thing* t) {
        return t->active_state == CrSt_WALKING_TO_POSITION ? t->continue_state : t->active_state;
    }
};

// ---- The prison -------------------------------------------------------------------------------

TEST_F(CaptivesLevel, PrisonCaptivesRiseAsSkeletonsByChance) {
    // One setting of the rule with the number of captives to let die and the bounds on how many
    // may rise. Where chance decides, the bounds are wide: 24 trials at one in three give 8 on
    // average, and 4 to 14 are accepted.
    struct Case {
        const char* name;
        s32 chance; // -1: the data set's
        u8 becomes_skeleton;
        s32 trials, least, most;
    };
    const Case cases[] = {
        {"the data set's chance (3): about a third rise", -1, 1, 24, 4, 14},
        {"a chance of 1: every dying captive rises", 1, 1, 5, 5, 5},
        {"a kind that never rises", -1, 0, 5, 0, 0},
    };
    // The bounds of the first case rest on this value, so changed data must fail here and not as
    // an odd count later.
    ASSERT_EQ(v(game.skeleton_chance), 3);
    const u8 data_chance = game.skeleton_chance;
    Room* prison = room_of(RoK_PRISON);
    for (const Case& c : cases) {
        // Both settings are written for every case, because the one before leaves its own behind:
        // the third case needs the data set's 3 back after the second has set 1.
        game.skeleton_chance = c.chance < 0 ? data_chance : u8(c.chance);
        game.creature_stats[KIND_TROLL].becomes_skeleton = c.becomes_skeleton;
        const s32 before = dungeon_get(0)->skeletons_from_prison;
        s32 risen = 0;
        for (s32 trial = 0; trial < c.trials; ++trial) {
            CaptivesHeld captive = put_in(KIND_TROLL, 1, prison, 3);
            // This waits for active_state itself and not for aim(), so the captive has finished
            // walking in before its hunger and health are set.
            run_until(300, [&] { return captive.thing()->active_state == CrSt_IMPRISONED; });
            ASSERT_EQ(captive.thing()->active_state, CrSt_IMPRISONED) << c.name;
            // Starving at its last health: the next starving blow takes it below zero.
            captive.control()->hunger_turns = game.creature_stats[KIND_TROLL].eats + 1u;
            captive.thing()->health = 0;
            const s32 skeletons = dungeon_get(0)->skeletons_from_prison;
            run_until(400, [&] { return !captive.alive(); });
            ASSERT_FALSE(captive.alive()) << c.name;
            // A rise is read from the owner's counter, compared with its value just before the
            // death. The check after the loop then shows that no death added more than one.
            if (dungeon_get(0)->skeletons_from_prison != skeletons) ++risen;
        }
        EXPECT_EQ(dungeon_get(0)->skeletons_from_prison - before, risen) << c.name;
        EXPECT_GE(risen, c.least) << c.name;
        EXPECT_LE(risen, c.most) << c.name;
    }
    // The risen are the prison owner's skeletons at the captives' level, and start afresh.
    s32 skeletons = 0;
    // The list links things by number and 0 ends it.
    for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;) {
        const Thing* t = thing_get(n);
        n = t->next_of_class;
        if (t->model != KIND_SKELETON) continue;
        ++skeletons;
        EXPECT_EQ(v(t->owner), 0);
        EXPECT_EQ(v(creature_control_get(t->control_number)->exp_level), 3);
    }
    // The skeletons are not removed between cases, so the living ones must match the counter over
    // all three: 4 to 14 from the first case, 5 from the second and none from the third.
    EXPECT_EQ(skeletons, dungeon_get(0)->skeletons_from_prison);
}

// The case order matters: the touching case changes the owner of a slab on the shared map and
// nothing puts it back, so the walled-in case has to run first.
TEST_F(CaptivesLevel, PrisonCaptiveEscapesOnlyWhereItsGroundTouches) {
    struct Case {
        const char* name;
        bool touching;
        bool escapes;
    };
    const Case cases[] = {
        {"walled in by the keeper's ground", false, false},
        {"the enemy's ground beside the prison", true, true},
    };
    Room* prison = room_of(RoK_PRISON);
    for (const Case& c : cases) {
        // Dividing subtiles by 3 gives slabs. The prison is 3 slabs high, so one slab above its
        // centre is still prison and two above is the first slab outside: from centre slab (7, 3)
        // this picks (7, 1).
        const s32 sx = prison->centre_x / 3, sy = prison->centre_y / 3 - 2;
        SlabMapEntry* above = slab_map_entry(sx, sy);
        // The owner is in the low three bits and the rest of the byte holds something else, so
        // only those bits are replaced: a byte of 8 becomes 9.
        if (c.touching) above->owner = u8((above->owner & ~7) | 1);
        CaptivesHeld captive = put_in(KIND_TROLL, 1, prison);
        run_until(300, [&] { return captive.thing()->active_state == CrSt_IMPRISONED; });
        ASSERT_EQ(aim(captive.thing()), CrSt_IMPRISONED) << c.name;
        EXPECT_EQ(prison_touches_ground_of(prison, 1), c.touching ? 1 : 0) << c.name;
        // The prison owner's own ground, which surrounds the room in both cases, does not count as
        // touching.
        EXPECT_EQ(prison_touches_ground_of(prison, 0), 0) << c.name;
        // The predicate also ends the wait when the captive walks off towards another state. A
        // result below 200 is read as an escape, and a full 200 means that it stayed.
        const s32 turns = run_until(200, [&] {
            const s32 state = aim(captive.thing());
            return state != CrSt_IMPRISONED;
        });
        EXPECT_EQ(turns < 200, c.escapes) << c.name << ": " << turns << " turns";
        if (c.escapes) {
            EXPECT_LE(turns, 64) << c.name;
        }
        EXPECT_EQ(v(captive.thing()->owner), 1) << c.name;
        // Each case begins with no captive left over from the one before, whether it escaped or
        // not.
        creature_kill(captive.thing(), nullptr, -1, 1, 0, 1);
    }
}

TEST_F(CaptivesLevel, PrisonCaptiveEatsChickensUnlessItsKindNeverEats) {
    struct Case {
        const char* name;
        s32 kind;
        bool eats;
    };
    const Case cases[] = {
        {"a troll eats the chicken at its feet", KIND_TROLL, true},
        {"a vampire never eats", KIND_VAMPIRE, false},
    };
    Room* prison = room_of(RoK_PRISON);
    for (const Case& c : cases) {
        CaptivesHeld captive = put_in(c.kind, 1, prison);
        run_until(300, [&] { return captive.thing()->active_state == CrSt_IMPRISONED; });
        ASSERT_EQ(captive.thing()->active_state, CrSt_IMPRISONED) << c.name;
        const s32 eaten = dungeon_get(0)->chickens_eaten;
        const MapPosition at = captive.thing()->position;
        Thing* chicken = thing_new_object(&at, ObM_CHICKEN, 0, -1);
        ASSERT_NE(chicken, nullptr);
        chicken->chicken_life = 500; // a chicken out of its garden lives a while
        // The number is kept because the chicken may be gone after the next turn; its slot is then
        // looked up afresh.
        const u16 chicken_number = chicken->index;
        // A predicate that is never true makes run_until use up its limit, here exactly one turn.
        // The other waits of this form step a fixed number of turns in the same way.
        run_until(1, [] { return false; });
        // The meal is counted for the keeper who owns the prison, although the captive belongs to
        // player 1.
        EXPECT_EQ(dungeon_get(0)->chickens_eaten - eaten, c.eats ? 1 : 0) << c.name;
        const Thing* t = thing_get(chicken_number);
        // The slot has to be in use, hold an object and be a chicken, since a freed slot could
        // already hold some other thing.
        EXPECT_EQ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Object && t->model == ObM_CHICKEN,
                  !c.eats)
            << c.name;
        creature_kill(captive.thing(), nullptr, -1, 1, 0, 1);
    }
}

// ---- The torture chamber ----------------------------------------------------------------------

// Trials of enemy trolls on the chamber's one device until the first outcome (a reveal of their
// dungeon or the change of sides): none comes before the progress reaches torture_time, and the
// wait beyond follows a chance of 1 % a turn that grows by 1 % every 64 turns.
TEST_F(CaptivesLevel, TortureOutcomeChanceGrowsOverTime) {
    Room* chamber = room_of(RoK_TORTURE);
    const s32 torture_time = game.creature_stats[KIND_TROLL].torture_time;
    // The mean wait worked out below starts from this time, so the data must agree before any
    // trial runs.
    ASSERT_EQ(torture_time, 400);
    constexpr s32 trials = 30;
    s32 conversions = 0, reveals = 0;
    double waited = 0, expected = 0;
    for (s32 trial = 0; trial < trials; ++trial) {
        CaptivesHeld victim = put_in(KIND_TROLL, 1, chamber);
        run_until(300, [&] { return aim(victim.thing()) == CrSt_BEING_TORTURED; });
        ASSERT_EQ(aim(victim.thing()), CrSt_BEING_TORTURED);
        const u32 start = victim.control()->torture_start_turn;
        bool converted = false, revealed = false;
        run_until(4000, [&] {
            // The owner is tested first: only while the victim is still the enemy's does a moved
            // start turn mean a reveal.
            if (victim.thing()->owner == 0) converted = true;
            else if (victim.control()->torture_start_turn != start) revealed = true;
            return converted || revealed || !victim.alive();
        });
        ASSERT_TRUE(converted || revealed) << "trial " << trial;
        // A reveal sets the start turn to half the torture time before the current turn, so adding
        // 200 gives back the turn it happened. With a start of 1000 and a reveal on turn 1450 the
        // field reads 1250, and 1250 + 200 - 1000 = 450. A conversion leaves no such mark, so the
        // turn just run is used, which is GameTurn - 1 because the counter has already moved on.
        const u32 elapsed = revealed ? victim.control()->torture_start_turn + u32(torture_time / 2) - start
                                     : game.GameTurn - 1 - start;
        // The first turn on which the progress can reach torture_time, at the chamber's efficiency.
        const u32 efficiency = chamber->efficiency;
        // The next line divides by it.
        ASSERT_GT(efficiency, 0u);
        // Division rounded up: the smallest number of turns whose product with the efficiency
        // reaches 400 * 256 = 102400. At efficiency 256 that is 400 turns; at 150 it is 683, since
        // 682 * 150 = 102300 falls short.
        const u32 first = (u32(torture_time) * 256 + efficiency - 1) / efficiency;
        EXPECT_GE(elapsed, first) << "trial " << trial;
        waited += double(elapsed - first);
        // The mean wait from that turn on under the rule's chance.
        double alive = 1, mean = 0;
        // Here alive is the chance that no outcome has come yet, and summing it over the turns
        // gives the mean wait. At e = 400 the chance of an outcome is 1 %, from e = 464 it is 2 %.
        // The subtraction is unsigned and relies on first not being below torture_time, which
        // holds for an efficiency of up to 256.
        for (u32 e = first; e < first + 5000; ++e) {
            mean += alive;
            alive *= 1 - double((e - u32(torture_time)) / 64 + 1) / 100;
            // Once the chance a turn reaches 100 % nobody is left waiting, and going on would add
            // negative terms.
            if (alive <= 0) break;
        }
        expected += mean;
        if (converted) {
            ++conversions;
            EXPECT_EQ(v(dungeon_get(0)->converted_by_torture), conversions);
        } else {
            ++reveals;
            // A reveal does not end the torture: the start turn moves up so that half of the
            // torture time already counts towards the next outcome.
            EXPECT_EQ(v(victim.control()->torture_start_turn), game.GameTurn - 1 - u32(torture_time / 2));
        }
        // The chamber has a single device, so the victim must go before the next trial, even when
        // it now belongs to the keeper.
        creature_kill(victim.thing(), nullptr, -1, 1, 0, 1);
    }
    EXPECT_GT(conversions, 0);
    EXPECT_GT(reveals, conversions);
    // The outcomes are random, so the mean over 30 trials only has to lie between half and one and
    // a half times the computed one. The expected waits are summed per trial because the
    // efficiency is read afresh each time.
    EXPECT_GT(waited / trials, 0.5 * expected / trials);
    EXPECT_LT(waited / trials, 1.5 * expected / trials);
}

TEST_F(CaptivesLevel, TortureNeverConvertsTheChambersOwnCreatures) {
    Room* chamber = room_of(RoK_TORTURE);
    CaptivesHeld own = put_in(KIND_TROLL, 0, chamber);
    run_until(300, [&] { return aim(own.thing()) == CrSt_BEING_TORTURED; });
    ASSERT_EQ(aim(own.thing()), CrSt_BEING_TORTURED);
    const s16 health = own.thing()->health;
    // The wait is far longer than an enemy would last: at full efficiency and a torture time of
    // 400, the chance at turn 3000 would be 2600 / 64 + 1 = 41 % a turn. The predicate stops early
    // only on a death or a departure, which the checks below tell apart.
    run_until(3000, [&] { return !own.alive() || aim(own.thing()) != CrSt_BEING_TORTURED; });
    ASSERT_TRUE(own.alive());
    EXPECT_EQ(aim(own.thing()), CrSt_BEING_TORTURED);
    // Torture still hurts the keeper's own creature; it only brings no change of sides.
    EXPECT_LT(v(own.thing()->health), health);
    EXPECT_EQ(v(dungeon_get(0)->converted_by_torture), 0);
}

TEST_F(CaptivesLevel, TortureOfAKindSpeedsTheTorturersCreaturesOfIt) {
    Room* chamber = room_of(RoK_TORTURE);
    s32 x, y;
    const Thing* heart = thing_get(dungeon_get(0)->heart_thing);
    x = thing_stl_x(heart) + 3;
    y = thing_stl_y(heart) + 3;
    // This troll exists before the victim arrives, so the test shows that the speed of a living
    // creature is updated, not just the speed given at creation.
    CaptivesHeld own = make(KIND_TROLL, 0, x, y);
    own.control()->control_flags |= CCF_AWAY_FROM_HOME; // it neither fights nor is fought
    const u16 speed = own.control()->move_speed;
    EXPECT_EQ(speed, get_creature_speed(own.thing()));
    CaptivesHeld victim = put_in(KIND_TROLL, 1, chamber);
    run_until(300, [&] { return aim(victim.thing()) == CrSt_BEING_TORTURED; });
    ASSERT_EQ(aim(victim.thing()), CrSt_BEING_TORTURED);
    EXPECT_EQ(v(dungeon_get(0)->kind_in_torture_count[KIND_TROLL]), 1);
    // A quarter faster in whole numbers, with the fraction dropped: 32 becomes 40 and 33 becomes
    // 41.
    EXPECT_EQ(v(own.control()->move_speed), speed * 5 / 4);
    // No turn runs between the kill and the checks, so the death itself has to take back both the
    // count and the speed.
    creature_kill(victim.thing(), nullptr, -1, 1, 0, 1);
    EXPECT_EQ(v(dungeon_get(0)->kind_in_torture_count[KIND_TROLL]), 0);
    EXPECT_EQ(v(own.control()->move_speed), speed);
}

// ---- The temple -------------------------------------------------------------------------------

// Creatures of the keeper's dropped one after another into the altar pool: what the kinds
// sacrificed so far bring.
TEST_F(CaptivesLevel, TempleSacrificesBringTheirRewardsAndPunishments) {
    struct Offering {
        s32 kind, level;
    };
    // A row lists the offerings in order and what must be true after the last one. A completed
    // recipe sets its kind's count back to 0, while an offering that completes nothing stays
    // counted as 1. The level of the creature made is neither the sum nor the highest of the
    // levels offered: spiders of 0, 0 and 3 give 2.
    struct Case {
        const char* name;
        std::vector<Offering> offerings;
        s32 made_kind, made_level; // 0: no creature rises
        s32 kept_kind, kept_count; // a kind whose count the rules keep afterwards
        bool diseased, angry;      // what the dungeon's creatures are left with
    };
    const Case cases[] = {
        {"a fly then a spider make a sorceror", {{KIND_FLY, 0}, {KIND_SPIDER, 2}}, KIND_SORCEROR, 2, KIND_FLY, 0,
         false, false},
        {"three spiders make a bile demon", {{KIND_SPIDER, 0}, {KIND_SPIDER, 0}, {KIND_SPIDER, 3}}, 22, 2, KIND_SPIDER,
         0, false, false},
        {"one vampire is remembered", {{KIND_VAMPIRE, 0}}, 0, 0, KIND_VAMPIRE, 1, false, false},
        {"a second vampire diseases the dungeon", {{KIND_VAMPIRE, 0}, {KIND_VAMPIRE, 0}}, 0, 0, KIND_VAMPIRE, 0,
         true, false},
        {"a horned one angers the dungeon", {{KIND_HORNY, 0}}, 0, 0, KIND_HORNY, 0, false, true},
        {"an imp is only noted", {{KIND_IMP, 0}}, 0, 0, KIND_IMP, 1, false, false},
        {"a wizard brings nothing", {{KIND_WIZARD, 0}}, 0, 0, KIND_WIZARD, 1, false, false},
    };
    Room* temple = room_of(RoK_TEMPLE);
    const s32 ax = temple->centre_x, ay = temple->centre_y;
    // The altar is at the room's centre and not one slab to the west. The prayer test relies on
    // the same spot to place its creature beside the altar.
    ASSERT_EQ(subtile_is_altar(ax, ay), 1);
    ASSERT_EQ(subtile_is_altar(ax - 3, ay), 0);
    const Thing* heart = thing_get(dungeon_get(0)->heart_thing);
    for (const Case& c : cases) {
        Dungeon* dungeon = dungeon_get(0);
        // Offerings are remembered between sacrifices. Without this the vampire kept by the third
        // case would make the first vampire of the next case count as the second.
        for (s32 k = 0; k < CREATURE_KINDS_COUNT; ++k) dungeon->sacrificed_count[k] = dungeon->sacrificed_levels[k] = 0;
        CaptivesHeld bystander = make(KIND_TROLL, 0, thing_stl_x(heart) + 3, thing_stl_y(heart) + 3);
        bystander.control()->control_flags |= CCF_AWAY_FROM_HOME; // it neither fights nor is fought
        const s32 total = dungeon->sacrifices_total;
        std::vector<u16> before;
        // Taken after the bystander is made and before any offering, so a creature missing from
        // this list can only have come during the sacrifices.
        for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0; n = thing_get(n)->next_of_class)
            before.push_back(u16(n));
        for (const Offering& o : c.offerings) {
            CaptivesHeld offered = make(o.kind, 0, ax, ay - 1, o.level);
            initialise_creature_state(offered.thing(), CrSt_SINKING_INTO_ALTAR);
            // Each offering has to be gone before the next is made, so that they count one after
            // another in the listed order.
            run_until(400, [&] { return !offered.alive(); });
            ASSERT_FALSE(offered.alive()) << c.name;
        }
        // The total also counts offerings that bring nothing, such as the wizard.
        EXPECT_EQ(dungeon->sacrifices_total - total, s32(c.offerings.size())) << c.name;
        EXPECT_EQ(v(dungeon->sacrificed_count[c.kept_kind]), c.kept_count) << c.name;
        Thing* made = nullptr;
        for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0; n = thing_get(n)->next_of_class)
            if (std::find(before.begin(), before.end(), u16(n)) == before.end() && thing_get(n)->owner == 0 &&
                thing_get(n)->model == c.made_kind)
                made = thing_get(n);
        if (c.made_kind != 0) {
            ASSERT_NE(made, nullptr) << c.name;
            EXPECT_EQ(v(creature_control_get(made->control_number)->exp_level), c.made_level) << c.name;
            run_until(100, [&] { return made->active_state != CrSt_RISING_FROM_ALTAR; });
            EXPECT_NE(v(made->active_state), CrSt_RISING_FROM_ALTAR) << c.name;
            creature_kill(made, nullptr, -1, 1, 0, 1);
        }
        EXPECT_EQ((bystander.control()->state_flags & CSF_DISEASED) != 0, c.diseased) << c.name;
        EXPECT_EQ(creature_is_angry(bystander.thing()) != 0, c.angry) << c.name;
        // A new bystander is made for each case, so disease or anger from one does not show up in
        // the next.
        creature_kill(bystander.thing(), nullptr, -1, 1, 0, 1);
    }
}

TEST_F(CaptivesLevel, TemplePrayerCuresAndCalms) {
    Room* temple = room_of(RoK_TEMPLE);
    CaptivesHeld praying = make(KIND_TROLL, 0, temple->centre_x - 3, temple->centre_y);
    creature_set_anger_level(praying.thing(), 1000, ANGER_ANNOYANCE);
    spell_apply_to_thing(praying.thing(), 26, 1);
    // Makes sure the spell really left the disease, since otherwise the cure below would prove
    // nothing.
    ASSERT_NE(praying.control()->state_flags & CSF_DISEASED, 0);
    ASSERT_NE(creature_send_to_room(praying.thing(), temple), 0);
    run_until(300, [&] { return aim(praying.thing()) == CrSt_PRAYING; });
    ASSERT_EQ(aim(praying.thing()), CrSt_PRAYING);
    EXPECT_EQ(v(dungeon_get(0)->kind_in_temple_count[KIND_TROLL]), 1);
    EXPECT_EQ(praying.control()->state_flags & CSF_DISEASED, 0);
    // The anger kinds are numbered from 1 and the array from 0, hence the minus one.
    const u32 annoyance = praying.control()->anger_levels[ANGER_ANNOYANCE - 1];
    run_until(50, [] { return false; });
    EXPECT_LT(v(praying.control()->anger_levels[ANGER_ANNOYANCE - 1]), annoyance);
    EXPECT_EQ(aim(praying.thing()), CrSt_PRAYING);
    // The visit is stamped again while the creature prays, so it names the turn just run and not
    // the turn of arrival. The scavenger test sets this same field to protect its victim.
    EXPECT_EQ(v(praying.control()->last_temple_visit), game.GameTurn - 1);
    // Giving the creature a new state must also take it out of the temple's count, with no turn
    // run in between.
    creature_set_start_state(praying.thing());
    EXPECT_EQ(v(dungeon_get(0)->kind_in_temple_count[KIND_TROLL]), 0);
}

// ---- The scavenger room -----------------------------------------------------------------------

TEST_F(CaptivesLevel, ScavengersLureTheEnemysCreaturesOfTheirKind) {
    struct Case {
        const char* name;
        s32 gold;          // the keeper's gold: -1 leaves it; else exactly this
        bool temple_fresh; // the victim has just been to its temple
        s32 pool;          // bugs in the creature pool
        bool lured, from_pool;
    };
    const Case cases[] = {
        {"an enemy bug comes over", -1, false, 0, true, false},
        {"a keeper with no more gold than the cost cannot scavenge", 3, false, 2, false, false},
        {"a bug fresh from its temple is protected", -1, true, 0, false, false},
        {"with no bug to lure, one comes from the pool", -1, true, 2, false, true},
    };
    // The second case gives the keeper exactly 3 gold, the boundary at which scavenging is
    // refused, so its meaning depends on this cost.
    ASSERT_EQ(v(game.creature_stats[KIND_BUG].scavenge_cost), 3);
    // Every creature counts as fresh from a temple for that long after the level starts.
    run_until(game.temple_scavenge_protection + 1, [] { return false; });
    Room* room = room_of(RoK_SCAVENGER);
    for (const Case& c : cases) {
        Dungeon* keeper = dungeon_get(0);
        Dungeon* enemy = dungeon_get(1);
        // Gold and pool are set for every case, as scavenging costs gold and a creature that
        // arrives uses up one of the pool.
        keeper->gold_total = c.gold < 0 ? CAPTIVES_GOLD : c.gold;
        keeper->reserve_money = 0;
        game.creature_pool[KIND_BUG] = c.pool;
        // These counters run on through the whole test, so each case compares the change from
        // here.
        const u16 gained = keeper->scavenged_gained, by_kind = keeper->scavenged_by_kind[KIND_BUG];
        const u16 lost = enemy->scavenged_lost;
        s32 x, y;
        enemy_ground(&x, &y);
        CaptivesHeld victim = make(KIND_BUG, 1, x, y);
        if (c.temple_fresh) victim.control()->last_temple_visit = game.GameTurn;
        CaptivesHeld scavenger = put_in(KIND_BUG, 0, room);
        // Ends on either kind of success. A case where nothing may come runs all 3000 turns, which
        // is what shows that nothing comes.
        run_until(3000, [&] { return victim.thing()->owner == 0 || keeper->scavenged_gained != gained; });
        // The lured creature goes over within eight turns and then arrives; a creature from the
        // pool arrives at once.
        if (!c.from_pool) run_until(20, [] { return false; });
        EXPECT_EQ(victim.thing()->owner == 0, c.lured) << c.name;
        EXPECT_EQ(keeper->scavenged_gained - gained, c.lured || c.from_pool ? 1 : 0) << c.name;
        // Both kinds of arrival raise the gained total, but only a lured creature counts for its
        // kind and as the enemy's loss.
        EXPECT_EQ(keeper->scavenged_by_kind[KIND_BUG] - by_kind, c.lured ? 1 : 0) << c.name;
        EXPECT_EQ(enemy->scavenged_lost - lost, c.lured ? 1 : 0) << c.name;
        EXPECT_EQ(v(game.creature_pool[KIND_BUG]), c.pool - (c.from_pool ? 1 : 0)) << c.name;
        if (c.lured || c.from_pool) {
            // The newcomer stands in the scavenger room and starts afresh there.
            Thing* newcomer = c.lured ? victim.thing() : nullptr;
            // A lured victim is already known and skips this search. For one from the pool, the
            // keeper's own list is followed through the creature controls until a bug other than
            // the scavenger turns up.
            for (u32 n = dungeon_get(0)->creature_list; newcomer == nullptr && n != 0;
                 n = creature_control_get(thing_get(n)->control_number)->next_creature)
                if (n != scavenger.number && thing_get(n)->model == KIND_BUG) newcomer = thing_get(n);
            ASSERT_NE(newcomer, nullptr) << c.name;
            EXPECT_EQ(get_room_thing_is_in(newcomer), room) << c.name;
            // The pool creature is looked at as soon as it arrives and still has its arrival
            // state; the lured one has had 20 more turns and has moved on.
            EXPECT_EQ(aim(newcomer) == CrSt_ARRIVED_BY_SCAVENGING, c.from_pool) << c.name;
            // A lured newcomer is the victim itself, which is killed below, so only the one from
            // the pool is removed here.
            if (!c.lured) creature_kill(newcomer, nullptr, -1, 1, 0, 1);
        } else if (c.gold >= 0) {
            EXPECT_NE(aim(scavenger.thing()), CrSt_SCAVENGING) << c.name;
            // A refused scavenger takes no payment: the 3 gold are still there.
            EXPECT_EQ(v(keeper->gold_total), c.gold) << c.name;
        }
        creature_kill(victim.thing(), nullptr, -1, 1, 0, 1);
        creature_kill(scavenger.thing(), nullptr, -1, 1, 0, 1);
    }
}

// A side change whose new owner (a record byte) names no player ends as a vanished room does:
// the report, and the creature dies instead of going to an owner that does not exist.
TEST_F(CaptivesLevel, ASideChangeToNoPlayerIsReportedAndTheCreatureDies) {
    const Room* room = room_of(RoK_SCAVENGER);
    // The new owner is stored in a byte, so the values are narrowed to one: the heroes' number,
    // the first number after the neutral player and one far outside the range.
    for (const u8 new_owner : {u8(game.hero_player_number), u8(game.neutral_player_number + 1), u8(200)}) {
        s32 x, y;
        enemy_ground(&x, &y);
        CaptivesHeld victim = make(KIND_BUG, 1, x, y);
        ASSERT_TRUE(victim.alive());
        initialise_creature_state(victim.thing(), CrSt_CHANGING_SIDES);
        CreatureControl* cctrl = victim.control();
        // One turn is left on the countdown, so the single direct call below carries out the
        // change.
        cctrl->scavenge_countdown = 1;
        cctrl->scavenge_new_owner = new_owner;
        cctrl->scavenge_dest_x = u8(room->centre_x);
        cctrl->scavenge_dest_y = u8(room->centre_y);
        // Clears earlier reports, so the text searched for below can only come from this call.
        report_error_reset();
        const s16 result = process_changing_sides(victim.thing());
        const bool real = new_owner < PLAYERS_COUNT;
        // The answer is 1 when the creature has changed sides and -1 when it no longer exists, so
        // after -1 there is nothing left to kill.
        EXPECT_EQ(result, real ? 1 : -1) << int(new_owner);
        if (real) {
            EXPECT_EQ(v(victim.thing()->owner), new_owner);
            creature_kill(victim.thing(), nullptr, -1, 1, 0, 1);
            continue;
        }
        EXPECT_FALSE(victim.alive()) << int(new_owner);
        EXPECT_NE(std::string(report_error_last()).find("Scavenged room disappeared"), std::string::npos)
            << int(new_owner);
    }
}

} // namespace
