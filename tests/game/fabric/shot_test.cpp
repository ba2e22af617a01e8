// Shots on a small hall built in code, fired by shot_fire and flown by the game's own
// thing update and mover: the melee strike's hit chance and damage for a table of
// strengths, defences, levels and luck; the experience a hit gives; every kind flies and
// ends (or rolls on); rock, bounces and doors (the magic door's resistance); the hit types;
// rebounds; and the kind table as the data set's SHOT rows leave it.
#include "game/fabric/shot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/core/create.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/object.h"
#include "game/navigation/collision.h"
#include "tests/game/core/map_fixture.h"

namespace {

template <class T> T sv(T v) {
    return v;
}

constexpr s32 SHOT_HALL = 30; // the hall's first subtile on both axes
constexpr s32 SHOT_HALL_SIZE = 30;

s32 shot_at(s32 subtile) {
    return subtile * 256 + 128;
}

void shot_rock(s32 x, s32 y) {
    map_test::put_column(x, y, {1, 1, 1, 1, 1});
    map_element_at(x, y)->flags |= MAPFL_SOLID;
}

// Rock everywhere but an open hall of floor (ceiling 8 cubes).
void shot_world() {
    map_test::world_reset();
    columns_reset();
    object_config_init();
    shot_kinds_reset();
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) {
            map_element_set_ceiling(map_element_at(x, y), 8);
            const bool open = x >= SHOT_HALL && x < SHOT_HALL + SHOT_HALL_SIZE && y >= SHOT_HALL &&
                              y < SHOT_HALL + SHOT_HALL_SIZE;
            if (!open) shot_rock(x, y);
        }
    map_test::fill_slabs(10, 0);
    for (s32 k = 0; k < CREATURE_KINDS_COUNT; ++k) game.dungeons[0].creature_level_limit[k] = 10;
    for (s32 k = 0; k < CREATURE_KINDS_COUNT; ++k) game.dungeons[1].creature_level_limit[k] = 10;
}

// Things made by hand take numbers from 1000 up, which the tests' allocations never reach.
constexpr u16 SHOT_HAND_MADE = 1000;

// A creature of the kind and owner at the subtile, facing east: thing 1000 + n with control
// record n.
Thing* shot_creature(u16 c_number, s32 kind, s32 owner, s32 stl_x, s32 stl_y, s32 level = 0) {
    const u16 n = static_cast<u16>(SHOT_HAND_MADE + c_number);
    Thing* t = &game.things[n];
    std::memset(t, 0, sizeof *t);
    t->in_use_flags = TF_IN_USE;
    t->index = n;
    t->parent = n;
    t->thing_class = TCls_Creature;
    t->model = static_cast<u8>(kind);
    t->owner = static_cast<s8>(owner);
    t->footprint = 100;
    t->height = 300;
    t->collision_width = 100;
    t->collision_height = 300;
    t->health = 30000;
    t->facing = ANGLE_EAST;
    t->control_number = c_number;
    t->position = MapPosition{static_cast<u16>(shot_at(stl_x)), static_cast<u16>(shot_at(stl_y)), 0};
    mapwho_place_thing(t);
    ++game.things_in_use; // as an allocated thing counts
    CreatureControl* c = &game.creature_controls[c_number];
    std::memset(c, 0, sizeof *c);
    c->index = static_cast<u8>(c_number);
    c->control_flags = CCF_IN_USE;
    c->exp_level = static_cast<u8>(level);
    return t;
}

// Flies the shot through the game's update until it is gone: the turns it lasted, or -1
// when it still flies after max_turns.
s32 shot_fly(u16 number, s32 max_turns) {
    for (s32 turn = 0; turn < max_turns; ++turn) {
        Thing* s = thing_get(number);
        if (!(s->in_use_flags & TF_IN_USE) || s->thing_class != TCls_Shot) return turn;
        ++game.GameTurn;
        update_thing(s);
    }
    const Thing* s = thing_get(number);
    return (s->in_use_flags & TF_IN_USE) && s->thing_class == TCls_Shot ? -1 : max_turns;
}

class ShotHall : public ::testing::Test {
  protected:
    void SetUp() override { shot_world(); }
    void TearDown() override {
        shot_kinds_reset();
        std::memset(&game, 0, sizeof game);
    }
};

// ---- The melee strike: hit chance and damage ------------------------------------------------

TEST_F(ShotHall, MeleeHitChanceAndDamageByStrengthDefenceLevelAndLuck) {
    const struct {
        const char* what;
        u8 strength, luck;
        s32 shooter_level;
        u8 defence;
        s32 target_level;
        s32 chance_256; // hits in 256
        s32 damage;     // on a hit, luck aside
    } cases[] = {
        {"even", 100, 0, 0, 100, 0, 128, 100},
        {"stronger by 60", 160, 0, 0, 100, 0, 158, 160},
        {"far stronger: the balance stops at 96", 255, 0, 0, 0, 0, 224, 255},
        {"far weaker: at least 32 in 256", 10, 0, 0, 250, 0, 32, 10},
        {"shooter level 4: strength 40 + 56", 40, 0, 4, 96, 0, 128, 96},
        {"target level 9: defence 40 + 126", 120, 0, 0, 40, 9, 105, 120},
        {"shooter level 9: damage 100 + 315 stops at 256, strength at 255", 100, 0, 9, 100, 0, 205, 256},
        {"always lucky: damage doubled", 60, 255, 0, 60, 0, 128, 120},
    };
    for (const auto& c : cases) {
        shot_world();
        Thing* a = shot_creature(1, 2, 0, 40, 40, c.shooter_level);
        Thing* b = shot_creature(2, 3, 1, 41, 40, c.target_level);
        game.creature_stats[2].Strength = c.strength;
        game.creature_stats[2].Luck = c.luck;
        game.creature_stats[3].Defence = c.defence;
        game.game_seed = 12345;
        const s32 trials = 2000;
        s32 hits = 0;
        for (s32 i = 0; i < trials; ++i) {
            b->health = 30000;
            Thing* s = shot_fire(a, b, 21, 1, 4);
            ASSERT_NE(s, nullptr) << c.what;
            EXPECT_TRUE(s->movement_flags & TMV_SHOT_LEVEL_AIMED) << c.what;
            EXPECT_EQ(shot_fly(s->index, 10), 1) << c.what << ": the strike lands on its first move";
            const s32 lost = 30000 - b->health;
            if (lost != 0) {
                ++hits;
                // Luck 255 doubles every draw but the last of 256.
                EXPECT_TRUE(lost == c.damage || (c.luck != 0 && lost == c.damage / 2))
                    << c.what << ": " << lost;
            }
        }
        const s32 expected = trials * c.chance_256 / 256;
        EXPECT_NEAR(hits, expected, trials / 25) << c.what;
    }
}

TEST_F(ShotHall, ExperiencePerHitByTargetLevelAndTheLimits) {
    const struct {
        const char* what;
        s32 shooter_level, limit;
        u16 grow_up;
        s32 target_level;
        u32 expected; // experience gained
    } cases[] = {
        {"target level 0", 0, 10, 0, 0, 256u * 50},
        {"target level 5: 50 + 30", 0, 10, 0, 5, 256u * 80},
        {"target level 9: 50 + 54", 3, 10, 0, 9, 256u * 104},
        {"at the dungeon's limit", 3, 3, 0, 0, 0},
        {"level 9 without a grown-up kind", 9, 10, 0, 0, 0},
        {"level 9 with a grown-up kind", 9, 10, 5, 0, 256u * 50},
    };
    for (const auto& c : cases) {
        shot_world();
        Thing* a = shot_creature(1, 2, 0, 40, 40, c.shooter_level);
        Thing* b = shot_creature(2, 3, 1, 41, 40, c.target_level);
        game.creature_stats[2].Strength = 50;
        game.creature_stats[2].grow_up_kind = c.grow_up;
        game.creature_stats[2].exp_for_level[c.shooter_level % 10] = 100000;
        game.creature_stats[3].HitExperience = 50;
        game.dungeons[0].creature_level_limit[2] = c.limit;
        Thing* s = shot_fire(a, b, 21, 1, 4);
        ASSERT_NE(s, nullptr);
        shot_fly(s->index, 10);
        EXPECT_EQ(sv(game.creature_controls[1].exp_points), c.expected) << c.what;
    }
    // Enough for the level: the experience is spent and a level-up asked for.
    shot_world();
    Thing* a = shot_creature(1, 2, 0, 40, 40, 2);
    Thing* b = shot_creature(2, 3, 1, 41, 40);
    game.creature_stats[3].HitExperience = 50;
    game.creature_stats[2].exp_for_level[2] = 40;
    game.creature_controls[1].exp_points = 256 * 10;
    shot_fly(shot_fire(a, b, 22, 1, 4)->index, 10);
    EXPECT_EQ(sv(game.creature_controls[1].exp_points), 256u * 20);
    EXPECT_TRUE(game.creature_controls[1].state_flags & CSF_LEVEL_UP);
    // A missile gives the same; the word-of-power carrier an eighth (factor 32).
    EXPECT_EQ(shot_kind_info[14].experience_factor, 256);
    EXPECT_EQ(shot_kind_info[7].experience_factor, 32);
}

// ---- Every kind flies and ends ----------------------------------------------------------

TEST_F(ShotHall, EveryKindFliesAndEnds) {
    enum class Ends { by_lifetime, at_rock, rolls_on };
    const struct {
        s32 kind;
        Ends ends;
    } cases[] = {
        {1, Ends::by_lifetime},  {2, Ends::at_rock},      {3, Ends::at_rock},      {4, Ends::by_lifetime},
        {5, Ends::at_rock},      {6, Ends::at_rock},      {7, Ends::by_lifetime},  {8, Ends::by_lifetime},
        {9, Ends::at_rock},      {10, Ends::at_rock},     {11, Ends::by_lifetime}, {12, Ends::by_lifetime},
        {13, Ends::at_rock},     {14, Ends::at_rock},     {15, Ends::rolls_on},    {16, Ends::by_lifetime},
        {17, Ends::by_lifetime}, {18, Ends::by_lifetime}, {19, Ends::by_lifetime}, {20, Ends::rolls_on},
        {21, Ends::by_lifetime}, {22, Ends::by_lifetime}, {23, Ends::by_lifetime}, {24, Ends::by_lifetime},
        {25, Ends::at_rock},     {26, Ends::at_rock},     {27, Ends::at_rock},     {28, Ends::at_rock},
        {29, Ends::by_lifetime},
    };
    for (const auto& c : cases) {
        shot_world();
        // Fired east along the hall from 3 subtiles before its east wall.
        Thing* a = shot_creature(1, 2, 0, SHOT_HALL + SHOT_HALL_SIZE - 4, 40);
        const ShotKindInfo& info = shot_kind_info[c.kind];
        Thing* s = shot_fire(a, nullptr, c.kind, 1, 1);
        ASSERT_NE(s, nullptr) << "kind " << c.kind << ": " << report_error_last();
        const u16 number = s->index;
        EXPECT_EQ(sv(s->parent), SHOT_HAND_MADE + 1) << "kind " << c.kind;
        EXPECT_EQ(sv(s->hit_type), 1) << "kind " << c.kind;
        const s32 turns = shot_fly(number, info.health + 10);
        const std::string what = "kind " + std::to_string(c.kind);
        switch (c.ends) {
            case Ends::by_lifetime:
                EXPECT_GE(turns, 1) << what;
                EXPECT_LE(turns, info.health + 2) << what << ": at the end of its lifetime";
                break;
            case Ends::at_rock:
                EXPECT_GE(turns, 1) << what;
                EXPECT_LT(turns, 8) << what << ": three subtiles to the wall at its speed";
                break;
            case Ends::rolls_on:
                EXPECT_EQ(turns, -1) << what;
                EXPECT_FALSE(thing_in_wall_at(thing_get(number), &thing_get(number)->position)) << what;
                break;
        }
    }
    // Kind 13 fires 32 shots at once.
    shot_world();
    Thing* a = shot_creature(1, 2, 0, 40, 40);
    const s32 before = game.thing_class_lists[TngList_Shots].count;
    ASSERT_NE(shot_fire(a, nullptr, 13, 1, 1), nullptr);
    EXPECT_EQ(game.thing_class_lists[TngList_Shots].count - before, 32);
}

TEST_F(ShotHall, WithoutATargetAShotFollowsTheShootersFacingAtItsSpeed) {
    Thing* a = shot_creature(1, 2, 0, 40, 40);
    for (const s32 facing : {ANGLE_NORTH, ANGLE_EAST, ANGLE_SOUTH, 256}) {
        a->facing = static_cast<u16>(facing);
        Thing* s = shot_fire(a, nullptr, 14, 1, 1);
        ASSERT_NE(s, nullptr);
        const MapPosition from = s->position;
        update_thing(s);
        ASSERT_TRUE(s->in_use_flags & TF_IN_USE);
        s16 v[3];
        vector_from_angles(facing, 0, shot_kind_info[14].speed, v);
        EXPECT_EQ(sv(s->position.x) - sv(from.x), v[0]) << facing;
        EXPECT_EQ(sv(s->position.y) - sv(from.y), v[1]) << facing;
        thing_delete(s, 0);
    }
}

// ---- Rock, bounces and doors -------------------------------------------------------------

TEST_F(ShotHall, RockEndsAMissileAndABouncingKindComesBack) {
    Thing* a = shot_creature(1, 2, 0, SHOT_HALL + SHOT_HALL_SIZE - 3, 40);
    Thing* missile = shot_fire(a, nullptr, 14, 1, 1);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(shot_fly(missile->index, 10), 3) << "two moves, then the wall";
    // Kind 11 bounces off the wall and flies back west.
    Thing* bouncer = shot_fire(a, nullptr, 11, 1, 1);
    ASSERT_NE(bouncer, nullptr);
    const u16 n = bouncer->index;
    bool came_back = false;
    for (s32 turn = 0; turn < 20 && (thing_get(n)->in_use_flags & TF_IN_USE); ++turn) {
        update_thing(thing_get(n));
        if (thing_get(n)->base_velocity.x < 0) came_back = true;
        EXPECT_FALSE(thing_in_wall_at(thing_get(n), &thing_get(n)->position));
    }
    EXPECT_TRUE(came_back);
}

TEST_F(ShotHall, DoorsTakeTheDamageAndTheMagicDoorAnEighth) {
    const struct {
        const char* what;
        u8 door_kind;
        s32 shot_kind;
        s32 damage;
        s32 expected_loss;
    } cases[] = {
        {"wooden door, missile", 1, 14, 40, 40},
        {"magic door, missile: an eighth", 4, 14, 40, 5},
        {"magic door, weak missile: at least 1", 4, 14, 3, 1},
        {"magic door, a kind that breaks resistance", 4, 2, 40, 40},
    };
    for (const auto& c : cases) {
        shot_world();
        // A door slab across the hall's row 40 at slab (12, 13): subtiles 36..38.
        for (s32 y = 36; y <= 38; ++y)
            for (s32 x = 36; x <= 38; ++x) {
                shot_rock(x, y);
                map_element_at(x, y)->flags |= MAPFL_DOOR;
            }
        Thing* door = &game.things[SHOT_HAND_MADE + 50];
        door->in_use_flags = TF_IN_USE;
        door->index = SHOT_HAND_MADE + 50;
        door->thing_class = TCls_Door;
        door->model = c.door_kind;
        door->owner = 1;
        door->health = 1000;
        door->position = MapPosition{static_cast<u16>(shot_at(37)), static_cast<u16>(shot_at(37)), 384};
        mapwho_place_thing(door);
        ++game.things_in_use;
        Thing* a = shot_creature(1, 2, 0, 33, 37);
        shot_kind_info[c.shot_kind].damage = static_cast<u16>(c.damage);
        Thing* s = shot_fire(a, nullptr, c.shot_kind, 1, 4);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_GT(shot_fly(s->index, 20), 0) << c.what << ": the door ends it";
        EXPECT_EQ(1000 - sv(door->health), c.expected_loss) << c.what;
    }
}

TEST_F(ShotHall, BouldersTurnAlongWallsAndOnlyKind15WearsDown) {
    game.boulder_hit_damage = 10;
    for (const s32 kind : {15, 20}) {
        shot_world();
        game.boulder_hit_damage = 10;
        Thing* a = shot_creature(1, 2, 0, SHOT_HALL + SHOT_HALL_SIZE - 4, 40);
        Thing* b = shot_fire(a, nullptr, kind, 1, 1);
        ASSERT_NE(b, nullptr);
        const u16 n = b->index;
        const s16 start = b->health;
        for (s32 turn = 0; turn < 40; ++turn) update_thing(thing_get(n));
        b = thing_get(n);
        ASSERT_TRUE(b->in_use_flags & TF_IN_USE) << kind << ": it rolls on";
        EXPECT_TRUE(sv(b->facing) == ANGLE_NORTH || sv(b->facing) == ANGLE_SOUTH)
            << kind << ": " << sv(b->facing);
        EXPECT_FALSE(thing_in_wall_at(b, &b->position)) << kind;
        if (kind == 15) {
            EXPECT_LT(sv(b->health), start) << "the wall wears it";
            EXPECT_EQ((start - sv(b->health)) % 10, 0);
        } else {
            EXPECT_EQ(sv(b->health), start) << "kind 20 never wears";
        }
    }
    // A kind-15 boulder the walls wear below nothing ends.
    shot_world();
    game.boulder_hit_damage = 10;
    Thing* worn = shot_fire(shot_creature(1, 2, 0, SHOT_HALL + SHOT_HALL_SIZE - 4, 40), nullptr, 15, 1, 1);
    ASSERT_NE(worn, nullptr);
    const u16 worn_number = worn->index;
    worn->health = 5;
    for (s32 turn = 0; turn < 200; ++turn) {
        Thing* t = thing_get(worn_number);
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Shot) break;
        update_thing(t);
    }
    const Thing* after = thing_get(worn_number);
    EXPECT_FALSE((after->in_use_flags & TF_IN_USE) && after->thing_class == TCls_Shot)
        << "a worn-out boulder still rolls at health " << sv(after->health);
    // A boulder crushes a creature in its way and rolls on, worn by the crushing.
    shot_world();
    Thing* a = shot_creature(1, 2, 0, 35, 40);
    Thing* victim = shot_creature(2, 3, 1, 38, 40);
    victim->health = 100;
    Thing* b = shot_fire(a, nullptr, 15, 1, 1);
    ASSERT_NE(b, nullptr);
    const u16 n = b->index;
    for (s32 turn = 0; turn < 20; ++turn) update_thing(thing_get(n));
    EXPECT_TRUE(!(victim->in_use_flags & TF_IN_USE) || victim->health < 0) << "crushed";
    ASSERT_TRUE(thing_get(n)->in_use_flags & TF_IN_USE) << "the boulder rolls on";
    EXPECT_EQ(sv(thing_get(n)->health), 128 - shot_kind_info[15].pierce_loss);
}

TEST_F(ShotHall, TheDiggingStrikeWearsTheSlabAheadAndGoldComesOutOfASeam) {
    const struct {
        const char* what;
        u8 kind, owner;
        bool seam;
        s32 health_after, gold;
    } cases[] = {
        {"earth", SlK_EARTH, 5, false, 70, 0},
        {"gold seam: damage x 1024 / 256", SlK_GOLD, 5, true, 70, 120},
        {"gem: never used up, a sixth of the gold", 52, 5, true, 100, 20},
        {"the digger's own earth", SlK_EARTH, 0, false, 70, 0},
        {"another keeper's earth", SlK_EARTH, 1, false, 100, 0},
    };
    for (const auto& c : cases) {
        shot_world();
        game.gold_per_gold_block = 1024;
        game.block_health[slab_kind_info[SlK_GOLD].health_class] = 256;
        for (s32 y = 36; y <= 38; ++y)
            for (s32 x = 36; x <= 38; ++x) {
                shot_rock(x, y);
                if (c.seam) map_element_at(x, y)->flags |= MAPFL_GOLD;
            }
        SlabMapEntry* slab = slab_map_entry(12, 12);
        slab->kind = c.kind;
        slab->owner = c.owner;
        slab->health = 100;
        Thing* worker = shot_creature(1, 23, 0, 34, 37);
        shot_kind_info[23].damage = 30;
        Thing* s = shot_fire(worker, nullptr, 23, 1, 2);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_GT(shot_fly(s->index, 10), 0) << c.what << ": the strike ends on the slab";
        EXPECT_EQ(sv(slab->health), c.health_after) << c.what;
        EXPECT_EQ(sv(worker->gold_carried), c.gold) << c.what;
        EXPECT_EQ(sv(game.dungeons[0].gold_mined), c.gold) << c.what;
    }
}

// ---- What a shot hits ---------------------------------------------------------------------

TEST_F(ShotHall, HitTypesChooseWhatTheShotStrikes) {
    Thing* shooter = shot_creature(1, 2, 0, 40, 40);
    Thing* friend_ = shot_creature(2, 3, 0, 41, 40);
    Thing* enemy = shot_creature(3, 3, 1, 42, 40);
    Thing* spirit = shot_creature(4, 31, 1, 43, 40);
    Thing* heart = &game.things[SHOT_HAND_MADE + 5];
    heart->in_use_flags = TF_IN_USE;
    heart->thing_class = TCls_Object;
    heart->model = 5;
    heart->owner = 1;
    ++game.things_in_use;
    const struct {
        const Thing* thing;
        int type1, type2, type3, type4;
    } cases[] = {
        {friend_, 1, 1, 0, 0}, {enemy, 1, 1, 1, 1},   {spirit, 0, 0, 0, 0},
        {heart, 1, 0, 1, 0},   {shooter, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thing_matches_hit_type(shooter, 1, c.thing), c.type1) << sv(c.thing->index);
        EXPECT_EQ(thing_matches_hit_type(shooter, 2, c.thing), c.type2) << sv(c.thing->index);
        EXPECT_EQ(thing_matches_hit_type(shooter, 3, c.thing), c.type3) << sv(c.thing->index);
        EXPECT_EQ(thing_matches_hit_type(shooter, 4, c.thing), c.type4) << sv(c.thing->index);
    }
    // An immune creature is out of types 2 to 4; no shooter makes 3 and 4 match anything.
    game.creature_controls[3].control_flags |= 0x04;
    EXPECT_EQ(thing_matches_hit_type(shooter, 1, enemy), 1);
    EXPECT_EQ(thing_matches_hit_type(shooter, 2, enemy), 0);
    EXPECT_EQ(thing_matches_hit_type(shooter, 4, enemy), 0);
    EXPECT_EQ(thing_matches_hit_type(nullptr, 4, friend_), 1);
    EXPECT_EQ(thing_matches_hit_type(heart, 4, friend_), 0) << "a shooter that is not a creature";
    EXPECT_EQ(thing_matches_hit_type(shooter, 8, enemy), 0);

    // Fired through the friend at the enemy: a hit type 4 missile passes its own side.
    game.creature_controls[3].control_flags = CCF_IN_USE;
    Thing* s = shot_fire(shooter, enemy, 14, 1, 4);
    ASSERT_NE(s, nullptr);
    shot_fly(s->index, 10);
    EXPECT_EQ(sv(friend_->health), 30000);
    EXPECT_EQ(sv(enemy->health), 30000 - shot_kind_info[14].damage);
    // Hit type 1 strikes the first creature in the way.
    s = shot_fire(shooter, enemy, 14, 1, 1);
    shot_fly(s->index, 10);
    EXPECT_EQ(sv(friend_->health), 30000 - shot_kind_info[14].damage);
}

// A shot flies a subtile or more a turn; what lies between the points where it lands is on its
// way too and meets it, not only what lies where it lands: melee
// strikes at the distances fighters hold and missiles at any distance down the hall hit. Each
// case fires 40 times: a missile hits every time, a strike at the even hit chance.
TEST_F(ShotHall, AShotMeetsWhatLiesBetweenTheTurnsLandingPoints) {
    const struct {
        const char* what;
        s32 kind, dx, dy; // the target's offset from the shooter, in map units
    } cases[] = {
        {"a strike at 392 east", 21, 392, 0},    {"a strike at 380 west", 22, -380, 0},
        {"a strike at 400 north", 21, 0, -400},  {"a strike at 280, 280 south-east", 22, 280, 280},
        {"a missile at 600 east", 14, 600, 0},   {"a missile at 650 east", 14, 650, 0},
        {"a missile at 850 south", 14, 0, 850},  {"a missile at 900 west", 14, -900, 0},
        {"a missile at 1150 east", 14, 1150, 0}, {"a missile at 700, 700 south-west", 14, -700, 700},
    };
    for (const auto& c : cases) {
        shot_world();
        Thing* a = shot_creature(1, 2, 0, 44, 44);
        Thing* b = shot_creature(2, 3, 1, 44, 44);
        mapwho_remove_thing(b);
        b->position.x = static_cast<u16>(a->position.x + c.dx);
        b->position.y = static_cast<u16>(a->position.y + c.dy);
        mapwho_place_thing(b);
        game.creature_stats[2].Strength = 100;
        game.creature_stats[3].Defence = 100;
        game.game_seed = 777;
        s32 hits = 0, met = 0;
        for (s32 i = 0; i < 40; ++i) {
            b->health = 30000;
            Thing* s = shot_fire(a, b, c.kind, 1, 4);
            ASSERT_NE(s, nullptr) << c.what;
            const u16 n = s->index;
            // It meets the target on the turn it would pass it: it ends long before its lifetime.
            const s32 turns = shot_fly(n, 40);
            const s32 speed = shot_kind_info[c.kind].speed;
            const s32 far = static_cast<s32>(std::sqrt(double(c.dx) * c.dx + double(c.dy) * c.dy));
            if (turns >= 1 && turns <= (far + speed - 1) / speed) ++met;
            if (b->health < 30000) ++hits;
        }
        EXPECT_EQ(met, 40) << c.what;
        if (c.kind == 14) {
            EXPECT_EQ(hits, 40) << c.what;
        } else {
            EXPECT_GE(hits, 10) << c.what;
            EXPECT_LE(hits, 30) << c.what;
        }
    }
}

TEST_F(ShotHall, ARoundedShotFliesBackAndAKillIsRecorded) {
    Thing* target = shot_creature(2, 3, 1, 44, 40);
    game.creature_controls[2].spell_flags = 0x08; // rebound
    // A shot without a shooter (its parent is itself) turns right round at speed 256.
    Thing* a = shot_creature(1, 2, 0, 40, 40);
    Thing* s = shot_fire(a, nullptr, 14, 1, 1);
    ASSERT_NE(s, nullptr);
    s->parent = s->index;
    const u16 n = s->index;
    for (s32 turn = 0; turn < 10 && thing_get(n)->base_velocity.x >= 0; ++turn) update_thing(thing_get(n));
    EXPECT_NEAR(sv(thing_get(n)->base_velocity.x), -256, 1);
    EXPECT_EQ(sv(thing_get(n)->parent), SHOT_HAND_MADE + 2) << "it belongs to the creature's parent now";
    EXPECT_EQ(sv(target->health), 30000) << "no damage";
    thing_delete(thing_get(n), 0);
    // A kill: health -1 and the shot kind recorded.
    game.creature_controls[2].spell_flags = 0;
    target->health = 10;
    s = shot_fire(a, target, 14, 1, 4);
    const u16 killer = s->index;
    shot_fly(killer, 10);
    // The kill goes to creature_kill, which takes the creature away (a body may take its place).
    EXPECT_TRUE(!(target->in_use_flags & TF_IN_USE) || target->thing_class != TCls_Creature ||
                target->health == -1);
    EXPECT_FALSE((thing_get(killer)->in_use_flags & TF_IN_USE) && thing_get(killer)->thing_class == TCls_Shot)
        << "the missile ends on its hit";
}

// ---- The kind table -----------------------------------------------------------------------

TEST(ShotKinds, TheTableKeepsItsRowsAndTheDataSetsValues) {
    shot_kinds_reset();
    const ShotKindInfo& melee = shot_kind_info[21];
    EXPECT_TRUE(melee.aimed);
    EXPECT_TRUE(melee.ends_on_hit);
    EXPECT_EQ(melee.wall_sample, 128);
    EXPECT_EQ(melee.wall_sample_count, 3);
    EXPECT_EQ(shot_kind_info[22].door_sample, 141);
    EXPECT_EQ(shot_kind_info[11].bounce_factor, 128);
    EXPECT_EQ(shot_kind_info[11].explosion_radius, 8);
    EXPECT_TRUE(shot_kind_info[23].damages_walls);
    EXPECT_FALSE(shot_kind_info[15].life_counts_down);
    EXPECT_FALSE(shot_kind_info[20].life_counts_down);
    EXPECT_EQ(shot_kind_info[29].light_size, 2560);
    for (s32 k = 1; k < SHOT_KINDS_COUNT; ++k) EXPECT_EQ(shot_kind_info[k].effect_hit_type, 2) << k;
}

// The data tables file's SHOT rows are bounded where they are read: a health that would
// wrap to a negative thing health, a negative damage and a speed beyond what a velocity
// holds are kept in range; the rest of the row stays as the table has it.
TEST(ShotKinds, TheShotRowsOfTheDataTablesAreBounded) {
    shot_world();
    const std::string text = "SHOT\t14\t99999\t-5\t70000\n"
                             "SHOT\t2\t-1\t32767\t300\n";
    ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size())), 1);
    EXPECT_EQ(shot_kind_info[14].health, 32767);
    EXPECT_EQ(shot_kind_info[14].damage, 0);
    EXPECT_EQ(shot_kind_info[14].speed, 4096);
    EXPECT_EQ(shot_kind_info[2].health, 0);
    EXPECT_EQ(shot_kind_info[2].damage, 32767);
    EXPECT_EQ(shot_kind_info[2].speed, 300);
    EXPECT_EQ(shot_kind_info[14].hit_sample, 137) << "the row's other columns stay";
    Thing* a = shot_creature(1, 2, 0, 40, 40);
    Thing* s = shot_fire(a, nullptr, 14, 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sv(s->health), 32767) << "a start health that never wraps below 0";
    shot_kinds_reset();
    std::memset(&game, 0, sizeof game);
}

} // namespace
