// The keeper's powers on the built-in level 1 started as the game starts it, with the magic
// statistics its data tables file gives: the price of each paid cast by level, casts on a
// creature (spells laid, refused, paid for nothing), on the ground (lightning, cave-in, the
// call to arms and its payments) and on a wall (destroy walls by pattern), the eye, the
// audience, Armageddon, and the giving and taking of spell books.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/magic.h"
#include "game/fabric/spell.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Creature kind numbers as thing_new_creature takes them; the last one also indexes
// sacrificed_count in the worker test.
constexpr s32 MAGIC_TEST_FLY = 19;
constexpr s32 MAGIC_TEST_BARBARIAN = 2;
constexpr s32 MAGIC_TEST_AVATAR = 7;
constexpr s32 MAGIC_TEST_IMP = 23;

// Level 1 seen from the heart's slab (6, 6): claimed ground of the keeper from column and
// row 4 to 8, the heart room's wall ring on column and row 3 and 9, earth beyond, the dug
// path of the neutral creatures on row 1 from column 18.
class MagicLevelOne : public level_start::HeartGridTest {
  protected:
    MagicLevelOne() : HeartGridTest("magic-level") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would run on a level that failed to start.
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        // Far more gold than the casts below need, so a price of 0 means a refusal by some other
        // rule; the tests of short gold set their own sum.
        set_gold(1000000);
        // A turn run: the powers that last keep their start turn, and turn 0 means off.
        run_until(1, [] { return false; });
        ASSERT_NE(v(game.GameTurn), 0u);
    }
    Dungeon* keeper() { return &game.dungeons[0]; }
    s32 gold() { return keeper()->gold_total; }
    // The reserve and the total are written together so that they agree; gold() and the prices
    // measured below read only the total.
    void set_gold(s32 amount) {
        keeper()->reserve_money = amount;
        keeper()->gold_total = amount;
    }
    // A creature of the kind and owner at the centre of the slab of the grid.
    Thing* creature_at(s32 kind, s32 owner, s32 col, s32 row, s32 dx = 0) {
        const MapPosition at = at_subtile(stl_x(col) + dx, stl_y(row));
        return thing_new_creature(&at, kind, owner);
    }
    // The gold a cast took.
    s32 price_of(const std::function<void()>& cast) {
        const s32 before = gold();
        cast();
        return before - gold();
    }
    // Reads the table straight, with no check of range: level must be from 0 to POWER_LEVELS - 1.
    static s32 cost(s32 power, s32 level) { return game.magic_stats[power].cost[level]; }
};

// ---- Costs ----------------------------------------------------------------------------------

TEST_F(MagicLevelOne, EachPaidCastCostsItsPowersPriceAtTheLevel) {
    // The data set's prices rise with the level.
    for (s32 power : {PwK_SIGHT, PwK_CAVE_IN, PwK_HEAL_CREATURE, PwK_LIGHTNING, PwK_SPEED, PwK_PROTECT,
                      PwK_CONCEAL, PwK_DISEASE, PwK_CHICKEN, PwK_DESTROY_WALLS})
        for (s32 level = 0; level < POWER_LEVELS; ++level) {
            // A price of 0 would make a paid cast look the same as a refused one in the tests that
            // follow.
            EXPECT_GT(cost(power, level), 0) << power << " " << level;
            // Level 0 has no level below it to compare with; the guard keeps the index from going
            // to -1.
            if (level > 0) {
                EXPECT_GE(cost(power, level), cost(power, level - 1)) << power << " " << level;
            }
        }
    run_until(30, [] { return false; }); // the lightning's first strike waits 20 turns
    // Each level gets a new fly and a new hero, because a spell already present is not laid again
    // and the second round would then cost 0.
    for (s32 level : {0, 4, 8}) {
        const std::string at = "level " + std::to_string(level);
        Thing* fly = creature_at(MAGIC_TEST_FLY, 0, 4, 4);
        Thing* hero = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, 8, 8);
        ASSERT_NE(fly, nullptr);
        ASSERT_NE(hero, nullptr);
        // Speed, protect and conceal are given subtile 0, 0 and still succeed, so the creature
        // alone decides them; disease below is given the hero's own subtile.
        EXPECT_EQ(price_of([&] { power_speed_cast(0, fly, 0, 0, level); }), cost(PwK_SPEED, level)) << at;
        EXPECT_EQ(price_of([&] { power_protect_cast(0, fly, 0, 0, level); }), cost(PwK_PROTECT, level)) << at;
        EXPECT_EQ(price_of([&] { power_conceal_cast(0, fly, 0, 0, level); }), cost(PwK_CONCEAL, level)) << at;
        // The target is a hero because disease on the caster's own creature is refused.
        EXPECT_EQ(price_of([&] { power_disease_cast(0, hero, stl_x(8), stl_y(8), level); }),
                  cost(PwK_DISEASE, level))
            << at;
        EXPECT_EQ(price_of([&] { power_cave_in_cast(0, stl_x(5), stl_y(4), level); }), cost(PwK_CAVE_IN, level))
            << at;
        // The wait asks for more than 20 turns since the last strike, so a stamp 21 turns old lets
        // each round strike without running turns. The turns run before the loop keep the
        // subtraction from going below zero.
        player_get(0)->last_lightning_turn = game.GameTurn - 21;
        EXPECT_EQ(price_of([&] { power_lightning_cast(0, stl_x(7), stl_y(4), level); }),
                  cost(PwK_LIGHTNING, level))
            << at;
        // The spells last their power's strength at the level.
        EXPECT_EQ(thing_affected_by_spell(fly, SplK_SPEED), v(game.magic_stats[PwK_SPEED].strength[level])) << at;
        EXPECT_NE(thing_affected_by_spell(hero, SplK_DISEASE), 0) << at;
        // 0 is the number of the player who cast it.
        EXPECT_EQ(v(creature_control_get(hero->control_number)->disease_owner), 0) << at;
    }
    // One gold short of the price: refused, nothing made.
    set_gold(cost(PwK_CAVE_IN, 3) - 1);
    // The total is compared as well as the map, and the spot (8, 5) was not used by the casts in
    // the loop, so a cave-in found there could only come from the refused cast.
    const s32 cave_ins = v(keeper()->cave_ins_total);
    EXPECT_EQ(price_of([&] { power_cave_in_cast(0, stl_x(8), stl_y(5), 3); }), 0);
    EXPECT_EQ(v(keeper()->cave_ins_total), cave_ins);
    EXPECT_EQ(mapwho_find_thing(TCls_CaveIn, -1, stl_x(8), stl_y(5)), nullptr);
}

// The price is the count of workers plus one, less the imps sacrificed, held to at least 1, times
// half the price of level 0. With 3 workers and none sacrificed that is 4 halves; with 5
// sacrificed, 3 + 1 - 5 = -1 becomes 1 half.
TEST_F(MagicLevelOne, AWorkerCostsHalfItsPriceForEachWorkerAndOneLessForEachImpSacrificed) {
    struct Case {
        u8 workers, sacrificed;
        s32 halves; // of cost 0
        const char* words;
    };
    const Case cases[] = {
        {3, 0, 4, "three workers: the fourth costs twice the price"},
        {3, 5, 1, "five imps sacrificed: the count falls below 1 and counts as 1"},
        {0, 0, 1, "the first worker costs half"},
    };
    for (const Case& c : cases) {
        // Both counts are set afresh in each case, so no case depends on what the cast before it
        // left in them.
        keeper()->worker_count = c.workers;
        keeper()->sacrificed_count[MAGIC_TEST_IMP] = c.sacrificed;
        const s32 workers_before = game.thing_class_lists[TngList_Creatures].count;
        s32 result = 0;
        // The halves are multiplied before the division, so rounding happens once at the end: at a
        // price of 151, 4 halves give 302, while halving first would give 4 * 75 = 300.
        EXPECT_EQ(price_of([&] { result = power_imp_cast(0, stl_x(4), stl_y(5)); }), c.halves * cost(PwK_IMP, 0) / 2)
            << c.words;
        EXPECT_EQ(result, 1) << c.words;
        EXPECT_EQ(v(game.thing_class_lists[TngList_Creatures].count), workers_before + 1) << c.words;
    }
    keeper()->worker_count = 3;
    keeper()->sacrificed_count[MAGIC_TEST_IMP] = 0;
    // With three workers the next one costs twice the price, and the keeper holds one gold less
    // than a single price. The refusal is told by -1, against 1 for a worker made, and the gold
    // stays as it was.
    set_gold(cost(PwK_IMP, 0) - 1);
    EXPECT_EQ(power_imp_cast(0, stl_x(4), stl_y(5)), -1);
    EXPECT_EQ(gold(), cost(PwK_IMP, 0) - 1);
    // Not on another keeper's or unclaimed ground.
    set_gold(1000000);
    // The gold was filled up again just before, so the refusal at (1, 1) comes from the ground and
    // not from the purse.
    EXPECT_EQ(price_of([&] { power_imp_cast(0, stl_x(1), stl_y(1)); }), 0);
}

// ---- On a creature --------------------------------------------------------------------------

TEST_F(MagicLevelOne, SpellsOnACreatureAreLaidOncePaidAndRefusedByTheirRules) {
    Thing* fly = creature_at(MAGIC_TEST_FLY, 0, 4, 4);
    Thing* hero = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, 8, 8);
    Thing* avatar = creature_at(MAGIC_TEST_AVATAR, game.hero_player_number, 8, 7);
    // This hero stands on the neutral path, outside the keeper's claimed ground, while the other
    // two heroes stand on it; that difference is what the two chicken casts on barbarians compare.
    Thing* far_hero = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, 18, 1);
    ASSERT_TRUE(fly && hero && avatar && far_hero);
    const s32 x = stl_x(8), y = stl_y(8);

    power_speed_cast(0, fly, 0, 0, 2);
    EXPECT_NE(thing_affected_by_spell(fly, SplK_SPEED), 0);
    // The first cast above was not measured; this one repeats it on the same creature, so the only
    // change is the spell already there.
    EXPECT_EQ(price_of([&] { power_speed_cast(0, fly, 0, 0, 2); }), 0) << "a spell present is not laid again";

    EXPECT_EQ(price_of([&] { power_disease_cast(0, fly, stl_x(4), stl_y(4), 2); }), 0) << "disease on one's own";
    EXPECT_EQ(thing_affected_by_spell(fly, SplK_DISEASE), 0);
    EXPECT_EQ(price_of([&] { power_chicken_cast(0, far_hero, stl_x(18), stl_y(1), 2); }), 0)
        << "chicken off the caster's ground";
    EXPECT_EQ(thing_affected_by_spell(far_hero, SplK_CHICKEN), 0);
    EXPECT_EQ(price_of([&] { power_chicken_cast(0, hero, x, y, 2); }), cost(PwK_CHICKEN, 2));
    EXPECT_NE(thing_affected_by_spell(hero, SplK_CHICKEN), 0);
    EXPECT_EQ(price_of([&] { power_chicken_cast(0, avatar, stl_x(8), stl_y(7), 2); }), cost(PwK_CHICKEN, 2))
        << "the avatar takes the price";
    EXPECT_EQ(thing_affected_by_spell(avatar, SplK_CHICKEN), 0) << "and no spell";

    // Heal: nothing for a creature at its level's full health; a hurt one is paid and healed.
    EXPECT_EQ(price_of([&] { power_heal_creature_cast(0, fly, 0, 0, 4); }), 0);
    // Health is written directly to make the fly hurt; the same cast at the same level that was
    // free a line earlier is now paid.
    fly->health = 10;
    EXPECT_EQ(price_of([&] { power_heal_creature_cast(0, fly, 0, 0, 4); }), cost(PwK_HEAL_CREATURE, 4));
    EXPECT_GT(v(fly->health), 10);

    // On a thing: the player's own, or another's only for the powers that may target others.
    EXPECT_EQ(price_of([&] { power_cast_on_thing(0, PwK_PROTECT, hero, 1); }), 0);
    EXPECT_EQ(thing_affected_by_spell(hero, SplK_ARMOUR), 0);
    power_cast_on_thing(0, PwK_PROTECT, fly, 1);
    EXPECT_NE(thing_affected_by_spell(fly, SplK_ARMOUR), 0);
}

TEST_F(MagicLevelOne, ThePacketActionCastsOnAThingInTheTurn) {
    Thing* fly = creature_at(MAGIC_TEST_FLY, 0, 4, 4);
    ASSERT_NE(fly, nullptr);
    // Packets of powers the keeper holds no book of change nothing (level 1 gives only the
    // hand, the slap and the worker).
    struct Unheld {
        u16 action, param1, param2;
        const char* words;
    };
    // Action 117 carries the power in param1 and the index of the thing in param2; the other
    // actions take no parameters.
    const Unheld unheld[] = {
        {117, PwK_CONCEAL, fly->index, "a spell on a creature"},
        {117, PwK_POSSESS, fly->index, "possession"},
        {97, 0, 0, "obey"},
        {41, 0, 0, "hold audience"},
        {98, 0, 0, "Armageddon"},
    };
    for (const Unheld& u : unheld) {
        const s32 held_gold = gold();
        // Setting the packet only stores the order. It is acted on when the turn runs, so the
        // effects can be checked only after run_until.
        packet_set_action(local_packet(), u.action, u.param1, u.param2);
        run_until(1, [] { return false; });
        // The same five effects are checked after each packet, so an action that sets off a
        // different power's effect is caught as well.
        EXPECT_EQ(gold(), held_gold) << u.words;
        EXPECT_EQ(thing_affected_by_spell(fly, SplK_INVISIBILITY), 0) << u.words;
        EXPECT_EQ(v(keeper()->obey_start_turn), 0) << u.words;
        EXPECT_EQ(v(keeper()->hold_audience_active), 0) << u.words;
        EXPECT_EQ(v(game.players[0].controlled_thing), 0) << u.words;
    }
    // With a book in hand, the very packet that did nothing in the first row of the table now lays
    // the spell, which shows that the book was what was lacking.
    power_add_to_player(PwK_CONCEAL, 0);
    packet_set_action(local_packet(), 117, PwK_CONCEAL, fly->index);
    // Read before the turn is run, so the difference covers the whole turn: the cast's price must
    // be the only gold that turn takes.
    const s32 before = gold();
    run_until(1, [] { return false; });
    EXPECT_NE(thing_affected_by_spell(fly, SplK_INVISIBILITY), 0);
    EXPECT_EQ(before - gold(), cost(PwK_CONCEAL, 0)) << "level 0: no charge";
}

// ---- On the ground ---------------------------------------------------------------------------

TEST_F(MagicLevelOne, LightningStrikesFullyToHalfItsReachThenLessAndWaitsTwentyTurns) {
    // The stamp of the last strike is left alone in this test, so real turns have to pass before
    // the first strike is allowed.
    run_until(30, [] { return false; });
    const s32 level = 8;
    // Strength counts half subtiles and positions count 256 to a subtile, so a strength of 8 gives
    // 8 * 256 / 2 = 1024, the four subtiles asked for below.
    const s32 reach = game.magic_stats[PwK_LIGHTNING].strength[level] * 256 / 2;
    ASSERT_GE(reach, 4 * 256) << "the data set's lightning reaches four subtiles at level 8";
    const s32 col = 6, row = 4; // the claimed row north of the heart room
    Thing* near = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, col, row);
    // Three quarters of the reach lies past the half where damage is full and still inside it. At
    // a reach of four subtiles the creature stands 4 * 3 / 4 = 3 subtiles away, and the one beyond
    // stands 5 away. A much shorter reach would round these places together.
    Thing* middle = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, col, row, reach / 256 * 3 / 4);
    Thing* armoured = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, col, row, -1);
    Thing* own = creature_at(MAGIC_TEST_FLY, 0, col, row, 1);
    Thing* beyond = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, col, row, reach / 256 + 1);
    ASSERT_TRUE(near && middle && armoured && own && beyond);
    // The flag is set by hand in place of casting protect, so no gold or spell duration enters the
    // test.
    creature_control_get(armoured->control_number)->spell_flags |= CSPF_ARMOUR;
    // Health is noted before the strike; lost() takes its index from the order of this table.
    struct Target {
        Thing* thing;
        s16 health;
    } targets[] = {{near, near->health},
                   {middle, middle->health},
                   {armoured, armoured->health},
                   {own, own->health},
                   {beyond, beyond->health}};
    ASSERT_TRUE(power_can_cast_at_subtile(0, PwK_LIGHTNING, stl_x(col), stl_y(row), 0));
    power_lightning_cast(0, stl_x(col), stl_y(row), level);
    auto lost = [&](s32 i) { return targets[i].health - targets[i].thing->health; };
    EXPECT_GT(lost(0), lost(1)) << "full damage up to half the reach";
    EXPECT_GT(lost(1), 0) << "less from there";
    EXPECT_EQ(lost(2), 0) << "armour";
    EXPECT_EQ(lost(3), 0) << "the caster's own";
    EXPECT_EQ(lost(4), 0) << "beyond the reach";
    EXPECT_EQ(v(player_get(0)->last_lightning_turn), v(game.GameTurn));
    EXPECT_EQ(v(keeper()->camera_shake_turns), 256u);

    // The refused cast must leave the stamp alone: with 20 turns passed it takes nothing, and a
    // single turn later, at 21, the same cast is paid. Had the refusal started the wait again, the
    // second cast would fail.
    run_until(20, [] { return false; });
    EXPECT_EQ(price_of([&] { power_lightning_cast(0, stl_x(col), stl_y(row), level); }), 0)
        << "20 turns after the strike";
    run_until(1, [] { return false; });
    EXPECT_EQ(price_of([&] { power_lightning_cast(0, stl_x(col), stl_y(row), level); }), cost(PwK_LIGHTNING, level))
        << "21 turns after";
}

TEST_F(MagicLevelOne, ACaveInFallsOnTheSlabCentreAtTheLevelOnlyWhereTheKeeperSees) {
    // Aimed one subtile off the centre on both axes but still within the slab, so finding the
    // cave-in on the centre subtile shows that the cast moved it there.
    power_cave_in_cast(0, stl_x(5) + 1, stl_y(4) - 1, 5);
    const Thing* cave_in = mapwho_find_thing(TCls_CaveIn, -1, stl_x(5), stl_y(4));
    ASSERT_NE(cave_in, nullptr);
    EXPECT_EQ(v(cave_in->position.x), stl_x(5) * 256);
    EXPECT_EQ(v(cave_in->owner), 0);
    EXPECT_EQ(v(keeper()->cave_ins_total), 1);
    // Column 3 is the west side of the heart room's wall ring; the cast itself is tried next to
    // show that it makes the same check and takes no gold.
    EXPECT_FALSE(power_can_cast_at_subtile(0, PwK_CAVE_IN, stl_x(3), stl_y(5), 0)) << "a wall";
    EXPECT_EQ(price_of([&] { power_cave_in_cast(0, stl_x(3), stl_y(5), 5); }), 0);
    EXPECT_TRUE(cave_in_allowed_at_subtile(0, stl_x(4), stl_y(4)));
    EXPECT_FALSE(cave_in_allowed_at_subtile(0, stl_x(20), stl_y(14))) << "not the keeper's ground";
    // The same spot refused to the keeper is allowed to the neutral player, so the answer depends
    // on who asks and not on the ground alone.
    EXPECT_TRUE(cave_in_allowed_at_subtile(game.neutral_player_number, stl_x(20), stl_y(14)));
}

TEST_F(MagicLevelOne, TheCallToArmsIsFreeOnOwnGroundAndPaidEveryIntervalElsewhere) {
    const MagicStats& call = game.magic_stats[PwK_CALL_TO_ARMS];
    // With an interval of 1 the steps at t = 1 and t = time - 1 would themselves be payment turns,
    // and the table below would not hold.
    ASSERT_GT(v(call.time), 1);
    // No turn is run in this test, so this is also the turn of both casts, from which the
    // intervals are counted.
    const u32 start = game.GameTurn;
    // On the keeper's own ground: nothing is paid, whatever the turn.
    ASSERT_EQ(power_call_to_arms_cast(0, stl_x(4), stl_y(4), 3, 0), 1);
    const u16 banner = v(player_get(0)->call_to_arms_banner);
    ASSERT_NE(banner, 0);
    EXPECT_EQ(v(thing_get(banner)->model), 24);
    EXPECT_EQ(price_of([&] { power_call_to_arms_update(0); }), 0);
    // Moved to the neutral path, unseen but forced: the level stays, the banner too.
    ASSERT_EQ(power_call_to_arms_cast(0, stl_x(19), stl_y(1), 7, 1), 1);
    EXPECT_EQ(v(keeper()->call_to_arms_level), 3);
    EXPECT_EQ(v(player_get(0)->call_to_arms_banner), banner);
    // Payment falls due when the turns since the start are a multiple of the interval: for an
    // interval of 25, t = 0 and 25 are paid, t = 1 and 24 are free. GameTurn is set by hand and
    // the update called directly, so nothing else of a turn runs.
    struct Step {
        u32 t;
        s32 paid;
    } steps[] = {{0, call.cost[3]}, {1, 0}, {u32(call.time) - 1, 0}, {u32(call.time), call.cost[3]}};
    for (const Step& s : steps) {
        game.GameTurn = start + s.t;
        EXPECT_EQ(price_of([&] { power_call_to_arms_update(0); }), s.paid) << "t " << s.t;
    }
    // Short of gold at the next interval: the call ends.
    set_gold(call.cost[3] - 1);
    // The second interval after the start is due here with one gold too little; the call is
    // switched off and the gold left untouched, not taken in part.
    game.GameTurn = start + 2 * u32(call.time);
    power_call_to_arms_update(0);
    EXPECT_EQ(v(keeper()->call_to_arms_active), 0);
    EXPECT_EQ(gold(), call.cost[3] - 1);
}

TEST_F(MagicLevelOne, TakingOneOfTwoCallToArmsBooksEndsTheCallAndABookNotHeldIsReported) {
    power_add_to_player(PwK_CALL_TO_ARMS, 0);
    power_add_to_player(PwK_CALL_TO_ARMS, 0);
    // power_available counts the books held, while power_allowed is a mark that stays at 1 when a
    // second book comes.
    EXPECT_EQ(v(keeper()->power_available[PwK_CALL_TO_ARMS]), 2);
    EXPECT_EQ(v(keeper()->power_allowed[PwK_CALL_TO_ARMS]), 1);
    ASSERT_EQ(power_call_to_arms_cast(0, stl_x(4), stl_y(4), 0, 0), 1);
    // The call ends although one book is left, so taking a book does not wait for the count to
    // reach 0.
    power_remove_from_player(PwK_CALL_TO_ARMS, 0);
    EXPECT_EQ(v(keeper()->power_available[PwK_CALL_TO_ARMS]), 1);
    EXPECT_EQ(v(keeper()->call_to_arms_active), 0);

    // Clears the last report, so the text found below can only come from the removal that follows.
    report_error_reset();
    ASSERT_EQ(v(keeper()->power_available[PwK_DESTROY_WALLS]), 0);
    power_remove_from_player(PwK_DESTROY_WALLS, 0);
    EXPECT_EQ(v(keeper()->power_available[PwK_DESTROY_WALLS]), 0);
    EXPECT_NE(std::string(report_error_last()).find("CANNOT REMOVE A SPELL FROM PLAYER AS HE DOESN'T HAVE IT!"),
              std::string::npos)
        << report_error_last();
    // 255 books at most; the empty row 20 has no book byte of its own and is refused.
    keeper()->power_available[PwK_OBEY] = 255;
    power_add_to_player(PwK_OBEY, 0);
    EXPECT_EQ(v(keeper()->power_available[PwK_OBEY]), 255);
    // Kept to catch a write for the empty row that runs past the end of power_available into the
    // table after it.
    const u8 next_table = keeper()->power_allowed[0];
    power_add_to_player(PwK_EMPTY, 0);
    EXPECT_EQ(v(keeper()->power_allowed[0]), next_table);
}

TEST_F(MagicLevelOne, ASecondSightIsFreeAndMovesTheEyeItClosesAtOnce) {
    ASSERT_EQ(v(keeper()->sight_eye), 0);
    s32 made = 0;
    EXPECT_EQ(price_of([&] { made = power_sight_cast(0, stl_x(6), stl_y(2), 2); }), cost(PwK_SIGHT, 2));
    EXPECT_EQ(made, 1);
    const u16 eye = v(keeper()->sight_eye);
    ASSERT_NE(eye, 0);
    // At 256 to a subtile, 1408 is 5 * 256 + 128, a height of five and a half subtiles.
    EXPECT_EQ(v(thing_get(eye)->position.z), 1408);
    // Lets the eye stand open for a few turns, so the second cast meets an active sight and not
    // one made in the same turn.
    run_until(5, [] { return false; });
    const s32 start = v(keeper()->sight_start_turn);
    EXPECT_EQ(price_of([&] { made = power_sight_cast(0, stl_x(12), stl_y(12), 8); }), 0);
    EXPECT_EQ(made, 0);
    // The start turn is moved back, which makes the eye look older than it is and so brings its
    // end forward. The flag and the next subtile checked below keep the place it is to move to.
    EXPECT_LT(v(keeper()->sight_start_turn), start) << "closing now";
    EXPECT_EQ(keeper()->dungeon_flags & 0x04, 0x04);
    EXPECT_EQ(v(keeper()->sight_next_x), stl_x(12));
    EXPECT_EQ(v(keeper()->sight_next_y), stl_y(12));
    // Its book taken, the eye closes: it goes over its own turns, and the keeper may cast
    // a new one once it has gone.
    keeper()->power_available[PwK_SIGHT] = 1;
    // The waiting move is dropped, so that the wait below is for this eye to close and not for one
    // opened at the stored subtile.
    keeper()->dungeon_flags = static_cast<u8>(keeper()->dungeon_flags & ~0x04);
    power_remove_from_player(PwK_SIGHT, 0);
    EXPECT_EQ(v(keeper()->power_available[PwK_SIGHT]), 0);
    // 2000 turns is only a limit: the run stops as soon as the eye is gone, and the check after it
    // tells a closed eye from a run that reached the limit.
    run_until(2000, [&] { return keeper()->sight_eye == 0; });
    EXPECT_EQ(v(keeper()->sight_eye), 0);
}

// ---- On a wall ------------------------------------------------------------------------------

TEST_F(MagicLevelOne, DestroyWallsTurnsTheCentreWallToEarthAtLevelZeroAndDigsAllAtLevelEight) {
    const s32 wall_col = 3, wall_row = 6; // the heart room's west wall
    auto slab = [&](s32 col, s32 row) { return slab_map_entry(ox_ + col, oy_ + row); };
    // Looks at the slab's first subtile, three subtiles to a slab, whereas stl_x and stl_y give
    // the centre one used for casting.
    auto solid = [&](s32 col, s32 row) {
        return (map_element_at(3 * (ox_ + col), 3 * (oy_ + row))->flags & MAPFL_SOLID) != 0;
    };
    ASSERT_EQ(slab_kind_category(slab(wall_col, wall_row)->kind), 3);
    ASSERT_TRUE(solid(wall_col, wall_row));
    ASSERT_EQ(map_element_at(3 * (ox_ + wall_col), 3 * (oy_ + wall_row))->flags & 0x43, 0);
    ASSERT_TRUE(power_can_cast_at_subtile(0, PwK_DESTROY_WALLS, stl_x(wall_col), stl_y(wall_row), 0));
    EXPECT_FALSE(power_can_cast_at_subtile(0, PwK_DESTROY_WALLS, stl_x(4), stl_y(4), 0)) << "floor";
    EXPECT_EQ(price_of([&] { power_destroy_walls_cast(0, stl_x(4), stl_y(4), 0); }), 0);

    // Noted before the cast, so that the neighbour can be shown unchanged by the level 0 pattern.
    const u8 north = slab(wall_col, wall_row - 1)->kind;
    EXPECT_EQ(price_of([&] { power_destroy_walls_cast(0, stl_x(wall_col), stl_y(wall_row), 0); }),
              cost(PwK_DESTROY_WALLS, 0));
    // Earth (the slab placement lights earth beside claimed ground with a torch).
    const u8 centre = slab(wall_col, wall_row)->kind;
    EXPECT_TRUE(centre == SlK_EARTH || centre == SlK_TORCH_EARTH) << int{centre};
    // The low three bits hold the owner and are compared alone, so other bits of the byte do not
    // matter; the slab is still marked 0, the keeper's number.
    EXPECT_EQ(slab(wall_col, wall_row)->owner & 7, 0);
    EXPECT_EQ(v(slab(wall_col, wall_row - 1)->kind), north) << "only the centre at level 0";

    // Level 8 digs out every solid slab of the nine: the two columns of earth and wall; the
    // claimed floor east of them is left as it is.
    const u8 floor = slab(wall_col + 1, wall_row)->kind;
    // By now the centre is earth from the cast before, not wall, so this also shows that the power
    // works on earth. The slabs dug are columns 2 and 3 on rows 5 to 7, six of the nine.
    power_destroy_walls_cast(0, stl_x(wall_col), stl_y(wall_row), 8);
    for (s32 row = wall_row - 1; row <= wall_row + 1; ++row)
        for (s32 col = wall_col - 1; col <= wall_col; ++col)
            EXPECT_FALSE(solid(col, row)) << col << " " << row;
    EXPECT_EQ(v(slab(wall_col + 1, wall_row)->kind), floor);
}

// ---- The audience and Armageddon ---------------------------------------------------------------

TEST_F(MagicLevelOne, TheAudienceGathersTheKeepersCreaturesAtTheHeartUntilItsTime) {
    Thing* fly = creature_at(MAGIC_TEST_FLY, 0, 8, 8);
    ASSERT_NE(fly, nullptr);
    // A copy of the position, not a reference into the heart, to compare with the fly once the
    // cast has moved it.
    const MapPosition heart = thing_get(keeper()->heart_thing)->position;
    EXPECT_EQ(price_of([&] { power_hold_audience_cast(0); }), cost(PwK_HOLD_AUDIENCE, 0));
    // Checked without running a turn: the cast itself moves the creature and sets its state.
    EXPECT_EQ(v(fly->position.x), heart.x);
    EXPECT_EQ(v(fly->position.y), heart.y);
    EXPECT_EQ(v(fly->active_state), CrSt_ATTENDING_AUDIENCE);
    EXPECT_EQ(price_of([&] { power_hold_audience_cast(0); }), 0) << "one audience at a time";
    // This field serves both as the switch and as the start turn, with 0 meaning off, so an
    // audience cannot begin on turn 0.
    const u32 start = u32(keeper()->hold_audience_active);
    // The audience lasts through the turn exactly hold_audience_time after its start and ends on
    // the next one; the two updates stand on either side of that limit.
    game.GameTurn = start + u32(game.hold_audience_time);
    power_hold_audience_update(0);
    EXPECT_NE(v(keeper()->hold_audience_active), 0);
    game.GameTurn = start + u32(game.hold_audience_time) + 1;
    power_hold_audience_update(0);
    EXPECT_EQ(v(keeper()->hold_audience_active), 0);
    EXPECT_NE(v(fly->active_state), CrSt_ATTENDING_AUDIENCE);
    // A keeper without a heart has nowhere to gather them: neither the audience nor
    // Armageddon is cast, and nothing is paid.
    keeper()->heart_thing = 0;
    const MapPosition before = fly->position;
    EXPECT_EQ(price_of([&] { power_hold_audience_cast(0); }), 0);
    EXPECT_EQ(price_of([&] { power_armageddon_cast(0); }), 0);
    EXPECT_EQ(v(fly->position.x), before.x);
    EXPECT_EQ(v(game.armageddon_start_turn), 0u);
}

TEST_F(MagicLevelOne, ArmageddonStampsEveryCreatureInListOrderOnceAndKillsChickens) {
    Thing* chicken = creature_at(MAGIC_TEST_BARBARIAN, game.hero_player_number, 8, 8);
    ASSERT_NE(chicken, nullptr);
    // The flag is set directly on a barbarian; the cast goes by this state and not by the
    // creature's kind.
    creature_control_get(chicken->control_number)->state_flags |= CSF_CHICKEN;
    // The number is kept because the slot is looked up again after the kill, when it may be free
    // or hold something that is not a creature.
    const u16 chicken_number = chicken->index;
    EXPECT_EQ(price_of([] { power_armageddon_cast(0); }), cost(PwK_ARMAGEDDON, 0));
    const u32 start = game.GameTurn;
    EXPECT_EQ(v(game.armageddon_start_turn), start);
    EXPECT_FALSE(thing_get(chicken_number)->thing_class == TCls_Creature &&
                 (thing_get(chicken_number)->in_use_flags & TF_IN_USE))
        << "the chicken is killed";
    // Own and enemy creatures are stamped from two separate counters that start at the same turn.
    // For a list of own, enemy, own, the stamps are start + countdown twice, then one own gap
    // later. Owners other than 0 count as enemies here, neutral creatures included.
    u32 own = start + game.armageddon_countdown, enemy = own;
    for (s32 n = game.thing_class_lists[TngList_Creatures].first; n != 0;) {
        const Thing* c = thing_get(u32(n));
        n = c->next_of_class;
        const u32 stamp = creature_control_get(c->control_number)->armageddon_turn;
        if (c->owner == 0) {
            EXPECT_EQ(stamp, own) << "own " << c->index;
            own += u32(game.armageddon_own_gap);
        } else {
            EXPECT_EQ(stamp, enemy) << "enemy " << c->index;
            enemy += u32(game.armageddon_enemy_gap);
        }
    }
    // Each counter already stands one gap past its last stamp, so the end is the later of the two
    // plus the duration, not the last stamp plus the duration.
    EXPECT_EQ(v(game.armageddon_end_turn), std::max(own, enemy) + u32(game.armageddon_duration));
    EXPECT_EQ(price_of([] { power_armageddon_cast(0); }), 0) << "cast twice";
    EXPECT_EQ(v(game.armageddon_start_turn), start);
}

// ---- The hand ----------------------------------------------------------------------------------

TEST_F(MagicLevelOne, AFullHandTakesNothingAndTheHoldValuesFollowWhatItHolds) {
    Thing* fly = creature_at(MAGIC_TEST_FLY, 0, 4, 4);
    ASSERT_NE(fly, nullptr);
    // The count alone is set to 8, with nothing really held, so the refusal rests on the count and
    // not on what is in the hand.
    keeper()->hand_count = 8;
    EXPECT_EQ(power_hand_pick_up(0, stl_x(4), stl_y(4), fly->index), 0);
    keeper()->hand_count = 0;
    // The thing is passed in, and null stands for an empty hand. hand_count is 0 for this call and
    // the next, so the values follow the argument and not the count.
    power_hand_choose_holding_graphics(0, nullptr);
    EXPECT_EQ(v(keeper()->hand_graphic_value_1), 60);
    EXPECT_EQ(v(keeper()->hand_graphic_value_2), 40);
    // Set before the second call because the values are worked out at the time of the call.
    creature_control_get(fly->control_number)->state_flags |= CSF_CHICKEN;
    power_hand_choose_holding_graphics(0, fly);
    EXPECT_EQ(v(keeper()->hand_graphic_value_1), 11);
    EXPECT_EQ(v(keeper()->hand_graphic_value_2), 56);
}

} // namespace
