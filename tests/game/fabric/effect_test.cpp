// Effects on the built-in level 1 started as the game starts it: the blast of an effect and
// an explosion hurt and push by distance; an effect far from every keeper's camera makes no
// elements but still hurts; a jagged bolt meets its target; generators make their bursts near
// the camera only; an effect whose light cannot be made leaves nothing behind; a burst runs its
// life through the game turns; lightning shots find, strike and let go of their target; a
// falling piece ends in the liquid it lands in; an alarm calls the keeper's creatures near it;
// the push drives away what is near and pushable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/shot.h"
#include "game/navigation/move.h"
#include "game/render/camera.h"
#include "tests/game/core/level_start.h"

namespace {

template <class T> s32 fxv(T v) {
    return static_cast<s32>(v);
}

constexpr s32 FX_TROLL = 16; // hit by area effects
constexpr s32 FX_STRIP = 12; // subtiles of open floor the tests stand on

class EffectLevelOne : public level_start::LevelOneTest {
  protected:
    EffectLevelOne() : LevelOneTest("effects") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        view_kind_switch(player_get(0), 2); // the dungeon view, as the front end leaves it
        report_error_reset();
    }

    // The keeper's camera.
    MapPosition camera_at() { return player_current_camera(player_get(0))->position; }

    // A row of FX_STRIP subtiles of open floor (and open on both sides), all at one floor height, under a
    // ceiling at least 3 cubes up, that is near the keeper's camera (near = true) or farther than 6144 from
    // it: its first subtile's centre on the floor.
    bool open_strip(bool near, MapPosition* out) {
        const MapPosition cam = camera_at();
        for (s32 y = 3; y < MAP_SUBTILES - 3; ++y)
            for (s32 x = 3; x + FX_STRIP < MAP_SUBTILES - 3; ++x) {
                MapPosition p{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
                const s32 d = get_chessboard_distance(&cam, &p);
                const MapPosition end{static_cast<u16>(p.x + FX_STRIP * 256), p.y, p.z};
                if (near ? d > 2048
                         : (position_near_any_player_camera(&p) || position_near_any_player_camera(&end)))
                    continue;
                const s32 floor = get_floor_height_at(&p);
                bool ok = true;
                for (s32 i = 0; i < FX_STRIP && ok; ++i) {
                    MapPosition q{static_cast<u16>((x + i) * 256 + 128), p.y, 0};
                    ok = !(map_element_at(x + i, y)->flags & MAPFL_SOLID) &&
                         !(map_element_at(x + i, y - 1)->flags & MAPFL_SOLID) &&
                         !(map_element_at(x + i, y + 1)->flags & MAPFL_SOLID) &&
                         get_floor_height_at(&q) == floor && get_ceiling_height_at(&q) >= floor + 768;
                }
                if (!ok) continue;
                p.z = static_cast<u16>(floor);
                *out = p;
                return true;
            }
        return false;
    }

    Thing* troll_at(const MapPosition& p, s32 owner) {
        MapPosition at = p;
        Thing* t = thing_new_creature(&at, FX_TROLL, owner);
        if (t != nullptr) t->health = 20000;
        return t;
    }

    // What a troll takes of the damage dealt to it: its armour's share off, at least 1.
    static s32 through_armour(s32 damage) {
        const s32 armour = std::min<s32>(game.creature_stats[FX_TROLL].armour, 200);
        return damage <= 0 ? 0 : std::max<s32>(1, (256 - armour) * damage / 256);
    }

    static std::set<s32> elements() {
        std::set<s32> out;
        for (s32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing& t = game.things[i];
            if ((t.in_use_flags & TF_IN_USE) && t.thing_class == TCls_EffectElem) out.insert(i);
        }
        return out;
    }
    static std::vector<const Thing*> new_elements(const std::set<s32>& before) {
        std::vector<const Thing*> out;
        for (s32 i : elements())
            if (!before.count(i)) out.push_back(&game.things[i]);
        return out;
    }
};

MapPosition fx_shifted(MapPosition p, s32 dx, s32 dy) {
    p.x = static_cast<u16>(p.x + dx);
    p.y = static_cast<u16>(p.y + dy);
    return p;
}

TEST_F(EffectLevelOne, TheBlastOfAnEffectHurtsByDistanceOnItsFirstTurnOnly) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    // Chessboard distance -> damage: 150 within 640, falling linearly to 0 at 1280.
    struct Case {
        s32 distance, damage;
    } const cases[] = {{0, 150},  {400, 150}, {639, 150}, {640, 150}, {800, 112},
                       {960, 75}, {1279, 0},  {1280, 0},  {1400, 0}};
    // The effect is its own hitter: hit type 2 takes any creature, 8 none.
    for (const s32 hit_type : {2, 8})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "hit type " << hit_type << ", distance " << c.distance);
            Thing* effect = create_effect(&strip, 14, 0);
            ASSERT_NE(effect, nullptr);
            effect->hit_type = static_cast<u8>(hit_type);
            Thing* t = troll_at(fx_shifted(strip, c.distance, 0), 1);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(effect_update(effect), 1);
            EXPECT_EQ(20000 - fxv(t->health), hit_type == 2 ? through_armour(c.damage) : 0);
            // The next turn the blast is over.
            ++game.GameTurn;
            const s32 health = t->health;
            effect_update(effect);
            EXPECT_EQ(fxv(t->health), health);
            thing_delete(t, 0);
            thing_delete(effect, 0);
        }
}

TEST_F(EffectLevelOne, AnExplosionHurtsAndPushesByDistance) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    // Radius 4 subtiles (1024), damage 256: a creature at 2D distance d takes
    // 300 (1024 - d) / 1024 + 1 and is pushed by 256 (1024 - d) / 1024 away from the centre.
    struct Case {
        s32 distance, damage, push;
    } const cases[] = {{0, 301, 0},  {256, 226, 192}, {512, 151, 128}, {1000, 8, 6},
                       {1023, 1, 0}, {1024, 0, 0},    {1500, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Thing* t = troll_at(fx_shifted(strip, c.distance, 0), 1);
        ASSERT_NE(t, nullptr);
        t->pending_velocity = Vector3{};
        explosion_affecting_area(nullptr, &strip, 4, 256, 2);
        EXPECT_EQ(20000 - fxv(t->health), through_armour(c.damage));
        if (c.distance > 0) {
            EXPECT_EQ(fxv(t->pending_velocity.x), c.push);
            EXPECT_EQ(fxv(t->pending_velocity.y), 0);
        }
        thing_delete(t, 0);
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    // Radius 0 reaches nothing, even on the centre.
    Thing* t = troll_at(strip, 1);
    ASSERT_NE(t, nullptr);
    explosion_affecting_area(nullptr, &strip, 0, 256, 2);
    EXPECT_EQ(fxv(t->health), 20000);
    // A creature whose health falls below 0 is killed, not pushed.
    t->health = 10;
    t->pending_velocity = Vector3{};
    const u16 number = t->index;
    explosion_affecting_area(nullptr, &strip, 4, 256, 2);
    const Thing& after = game.things[number];
    EXPECT_TRUE(!(after.in_use_flags & TF_IN_USE) || after.thing_class != TCls_Creature) << "killed";
    EXPECT_EQ(fxv(after.pending_velocity.x), 0);
    // A hit type explosions do not know is reported and hits everything.
    Thing* other = troll_at(fx_shifted(strip, 256, 0), 0);
    ASSERT_NE(other, nullptr);
    explosion_affecting_area(nullptr, &strip, 4, 256, 5);
    EXPECT_EQ(std::string(report_error_last()).find("Illegal hit thing type for explosion") !=
                  std::string::npos,
              true);
    EXPECT_LT(fxv(other->health), 20000);
}

TEST_F(EffectLevelOne, AnAreaEffectFarFromEveryCameraMakesNoElementsButStillHurts) {
    for (const bool near : {true, false}) {
        SCOPED_TRACE(near ? "near the camera" : "far from every camera");
        MapPosition strip;
        ASSERT_TRUE(open_strip(near, &strip));
        Thing* effect = create_effect(&strip, 11, 0);
        ASSERT_NE(effect, nullptr);
        effect->hit_type = 2;
        Thing* enemy = troll_at(fx_shifted(strip, 512, 0), 1);
        ASSERT_NE(enemy, nullptr);
        const std::set<s32> before = elements();
        EXPECT_EQ(effect_update(effect), 1);
        // Kind 11: two elements a turn near a camera; 60 x 20 / 256 x (1280 - 512) / 1280 + 1 damage.
        EXPECT_EQ(new_elements(before).size(), near ? 2u : 0u);
        EXPECT_EQ(20000 - fxv(enemy->health), through_armour(4 * 768 / 1280 + 1));
        EXPECT_EQ(fxv(effect->health), 39);
        thing_delete(enemy, 0);
        thing_delete(effect, 0);
    }
}

// A trap's poison gas (kind 13, hit type 4: enemies) hurts the creatures of other keepers
// and spares its owner's.
TEST_F(EffectLevelOne, AnEnemyGasHurtsOtherKeepersCreaturesOnly) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    Thing* gas = create_effect(&strip, 13, 0);
    ASSERT_NE(gas, nullptr);
    gas->hit_type = 4;
    Thing* own = troll_at(fx_shifted(strip, 768, 0), 0);
    Thing* enemy = troll_at(fx_shifted(strip, 512, 0), 1);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(effect_update(gas), 1);
    EXPECT_EQ(fxv(own->health), 20000);
    EXPECT_EQ(20000 - fxv(enemy->health), through_armour(4 * 768 / 1280 + 1));
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST_F(EffectLevelOne, AJaggedBoltMeetsItsTarget) {
    MapPosition a;
    ASSERT_TRUE(open_strip(true, &a));
    a.z = static_cast<u16>(a.z + 256);
    const MapPosition b = fx_shifted(a, 2560, 0);
    for (s32 round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::set<s32> before = elements();
        create_jagged_element_line(&a, &b, 256, 60);
        const std::vector<const Thing*> made = new_elements(before);
        ASSERT_EQ(made.size(), 11u); // 2560 / 256 + 1 points
        for (const Thing* e : made) {
            EXPECT_EQ(fxv(e->model), 60);
            const s32 dy = std::abs(e->position.y - b.y), dz = std::abs(e->position.z - b.z);
            const s32 to_b = std::max(0, b.x - e->position.x);
            // The start offset (under 64) and the wander, at most 128 and less near the end.
            const s32 bound = 63 + std::min(128, (to_b + 512) * 128 / 1024);
            EXPECT_LE(dy, bound) << to_b;
            EXPECT_LE(dz, bound) << to_b;
        }
        // The last point lies within the start offset and one last step of wander of B.
        const Thing* last = *std::max_element(made.begin(), made.end(), [](const Thing* p, const Thing* q) {
            return p->position.x < q->position.x;
        });
        EXPECT_LE(get_3d_chessboard_distance(&last->position, &b), 63 + 32);
        for (const Thing* e : made) thing_delete(const_cast<Thing*>(e), 0);
    }
}

TEST_F(EffectLevelOne, GeneratorsBurstNearTheCameraOnly) {
    MapPosition near_strip, far_strip;
    ASSERT_TRUE(open_strip(true, &near_strip));
    ASSERT_TRUE(open_strip(false, &far_strip));
    const MapPosition centre = fx_shifted(near_strip, 6 * 256, 0);
    // Kind 3: five elements of kind 33 from the ceiling every turn.
    Thing* g = thing_new_effect_generator(&centre, 3, 512, 0, -1);
    ASSERT_NE(g, nullptr);
    for (s32 turn = 0; turn < 3; ++turn) {
        const std::set<s32> before = elements();
        EXPECT_EQ(effect_generator_update(g), 1);
        const std::vector<const Thing*> made = new_elements(before);
        EXPECT_GE(made.size(), 1u);
        EXPECT_LE(made.size(), 5u); // one inside a wall is deleted again
        for (const Thing* e : made) {
            EXPECT_EQ(fxv(e->model), 33);
            EXPECT_LE(get_2d_distance(&e->position, &centre), 512 + 2);
            EXPECT_EQ(fxv(e->position.z), get_ceiling_height_at(&e->position) - 20);
        }
    }
    // Kind 5: one element of kind 37 on the floor, then 2..5 turns to the next.
    Thing* floor_gen = thing_new_effect_generator(&centre, 5, 0, 0, -1);
    ASSERT_NE(floor_gen, nullptr);
    std::set<s32> before = elements();
    effect_generator_update(floor_gen);
    std::vector<const Thing*> made = new_elements(before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(fxv(made[0]->model), 37);
    EXPECT_EQ(fxv(made[0]->position.z), get_floor_height_at(&centre));
    EXPECT_GE(fxv(floor_gen->effect_generator_countdown), 2);
    EXPECT_LE(fxv(floor_gen->effect_generator_countdown), 5);
    // Far from every camera: nothing, and the counter waits.
    Thing* far_gen = thing_new_effect_generator(&far_strip, 3, 512, 0, -1);
    ASSERT_NE(far_gen, nullptr);
    before = elements();
    EXPECT_EQ(effect_generator_update(far_gen), 1);
    EXPECT_TRUE(new_elements(before).empty());
    // A timed generator ends when its life does.
    const u16 number = g->index;
    g->health = 1;
    EXPECT_EQ(effect_generator_update(g), 0);
    EXPECT_FALSE(game.things[number].in_use_flags & TF_IN_USE);
    // A level file naming a kind the table lacks gets no generator.
    EXPECT_EQ(thing_new_effect_generator(&centre, EFFECT_GENERATOR_KINDS_COUNT, 512, 0, -1), nullptr);
}

TEST_F(EffectLevelOne, AnEffectWhoseLightCannotBeMadeLeavesNothing) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    // Every light slot taken.
    const LightDesc desc = light_desc_make(256, 10, 0, strip, true);
    while (light_create(&desc) != 0) {
    }
    report_error_reset();
    const s32 things = fxv(game.things_in_use);
    const s32 effects = thing_class_list_for(TCls_Effect)->count;
    EXPECT_EQ(create_effect(&strip, 3, 0), nullptr);
    EXPECT_EQ(std::string(report_error_last()).find("Cannot allocate light for effect") != std::string::npos,
              true);
    EXPECT_EQ(fxv(game.things_in_use), things);
    EXPECT_EQ(fxv(thing_class_list_for(TCls_Effect)->count), effects);
    EXPECT_EQ(mapwho_find_thing_at_pos(TCls_Effect, 3, &strip), nullptr);
    // A kind without a light is still made.
    Thing* dark = create_effect(&strip, 6, 0);
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(fxv(dark->parent), fxv(dark->index));
    EXPECT_EQ(fxv(dark->health), 1);
}

TEST_F(EffectLevelOne, ABurstRunsItsLifeThroughTheGameTurns) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    strip.z = static_cast<u16>(strip.z + 256);
    // Kind 5: 20 turns, ten sparks a turn, a light that dims over its last turns.
    Thing* effect = create_effect(&strip, 5, 0);
    ASSERT_NE(effect, nullptr);
    const u16 number = effect->index, light = effect->light_number;
    ASSERT_NE(light, 0);
    const s32 intensity = light_get_intensity(light);
    std::set<s32> sparks;
    for (s32 turn = 0; turn < 21; ++turn) {
        const std::set<s32> before = elements();
        game_turn_update();
        for (const Thing* e : new_elements(before))
            if (e->model == 1) sparks.insert(e->index);
        if (turn < 20) {
            ASSERT_TRUE(game.things[number].in_use_flags & TF_IN_USE) << turn;
            EXPECT_EQ(fxv(game.things[number].health), 19 - turn);
        }
        if (turn == 17) {
            EXPECT_LT(light_get_intensity(light), intensity);
        }
    }
    EXPECT_FALSE(game.things[number].in_use_flags & TF_IN_USE);
    EXPECT_FALSE(light_is_allocated(light));
    EXPECT_GE(sparks.size(), 100u);
    // The sparks fly, fall and end by themselves.
    for (s32 turn = 0; turn < 40; ++turn) game_turn_update();
    for (const s32 n : sparks) {
        const Thing& t = game.things[n];
        EXPECT_FALSE((t.in_use_flags & TF_IN_USE) && t.thing_class == TCls_EffectElem && t.model == 1) << n;
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST_F(EffectLevelOne, TheZapOfALightningTrapShotStrikesEverySixteenTurns) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    strip.z = static_cast<u16>(strip.z + 128);
    ASSERT_GT(game.magic_stats[10].strength[5] * 256, 768) << "the data set's lightning reaches the troll";
    Thing* troll = troll_at(fx_shifted(strip, 512, 0), 1);
    ASSERT_NE(troll, nullptr);
    // Frozen where it stands, so it stays in reach.
    creature_control_get(troll->control_number)->immobile_flags |= CIF_FROZEN;
    // Kind 29 (the trap's) looks for its target and strikes it every 16 turns of its age;
    // kind 24 picks its target on its first turn, draws the bolt on the next and lets the
    // target go on the third.
    Thing* trap_shot = thing_new_shot(&strip, 29, 0);
    Thing* zap = thing_new_shot(&strip, 24, 0);
    ASSERT_NE(trap_shot, nullptr);
    ASSERT_NE(zap, nullptr);
    zap->shot_level = 5;
    const u16 trap_number = trap_shot->index, zap_number = zap->index;
    const u32 start = trap_shot->creation_turn;
    std::vector<s32> bolt_ages;
    std::vector<u16> zap_targets;
    for (s32 turn = 0; turn < 40; ++turn) {
        const u32 age = game.GameTurn - start;
        const std::set<s32> before = elements();
        game_turn_update();
        s32 bolts = 0;
        for (const Thing* e : new_elements(before)) bolts += e->model == 60 ? 1 : 0;
        if (bolts > 0) bolt_ages.push_back(static_cast<s32>(age));
        if (turn < 3) zap_targets.push_back(static_cast<u16>(fxv(game.things[zap_number].shot_target)));
    }
    EXPECT_TRUE(game.things[trap_number].in_use_flags & TF_IN_USE);
    EXPECT_EQ(bolt_ages, (std::vector<s32>{0, 1, 16, 32}));
    EXPECT_EQ(zap_targets, (std::vector<u16>{troll->index, troll->index, 0}));
    // Each strike lands two turns after its target is chosen: kind 24 once, kind 29 at the
    // ages 2, 18 and 34, each with the zap's damage.
    ASSERT_GT(shot_kind_info[24].damage, 0) << "the data set's lightning hurts";
    const s32 strike = through_armour(shot_kind_info[24].damage);
    EXPECT_GE(20000 - fxv(troll->health), 4 * strike);
    EXPECT_LT(20000 - fxv(troll->health), 5 * strike);
}

TEST_F(EffectLevelOne, AFallingPieceEndsInTheLiquidItLandsIn) {
    struct Case {
        const char* what;
        s32 cube_a, cube_b, effect_element;
    } const cases[] = {{"water", 39, 39, 75}, {"lava", 40, 41, 75}};
    s32 tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s32 wx = -1, wy = -1;
        for (s32 y = 3; y < MAP_SUBTILES - 3 && wx < 0; ++y)
            for (s32 x = 3; x < MAP_SUBTILES - 3 && wx < 0; ++x) {
                const s32 cube = get_top_cube_at(x, y);
                if ((cube == c.cube_a || cube == c.cube_b) && !(map_element_at(x, y)->flags & MAPFL_SOLID)) {
                    wx = x;
                    wy = y;
                }
            }
        if (wx < 0) continue; // level 1 has lava and no water
        ++tried;
        MapPosition above{static_cast<u16>(wx * 256 + 128), static_cast<u16>(wy * 256 + 128), 0};
        above.z = static_cast<u16>(get_floor_height_at(&above) + 512);
        // The keeper looks there.
        player_current_camera(player_get(0))->position = above;
        Thing* piece = thing_new_effect_element(&above, 28, 0);
        ASSERT_NE(piece, nullptr);
        const u16 number = piece->index;
        const s32 life = piece->health;
        ASSERT_GE(life, 20);
        bool splashed = false;
        s32 turns = 0;
        for (; turns < life && (game.things[number].in_use_flags & TF_IN_USE) &&
               game.things[number].thing_class == TCls_EffectElem;
             ++turns) {
            const std::set<s32> before = elements();
            game_turn_update();
            for (const Thing* e : new_elements(before)) splashed = splashed || e->model == c.effect_element;
        }
        EXPECT_LT(turns, life) << "the piece ends on landing, before its life is over";
        EXPECT_TRUE(splashed);
    }
    EXPECT_GT(tried, 0);
}

TEST_F(EffectLevelOne, AnAlarmCallsTheKeepersCreaturesNearIt) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    Thing* near = troll_at(fx_shifted(strip, 256, 0), 0);
    Thing* other = troll_at(fx_shifted(strip, 512, 0), 1);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(other, nullptr);
    const s32 state = near->active_state;
    ASSERT_TRUE(state < CREATURE_STATES_COUNT && creature_states[state].answers_calls) << state;
    const MapPosition alarm_at = fx_shifted(strip, 11 * 256, 0);
    Thing* alarm = thing_new_shot(&alarm_at, 19, 0);
    ASSERT_NE(alarm, nullptr);
    shot_alarm_call_creatures(alarm);
    const CreatureControl* cctrl = creature_control_get(near->control_number);
    EXPECT_EQ(fxv(near->active_state), fxv(CrSt_WALKING_TO_POSITION));
    EXPECT_EQ(fxv(near->continue_state), fxv(CrSt_ANSWERING_ALARM));
    EXPECT_EQ(fxv(cctrl->alarm_subtile[0]), alarm_at.x >> 8);
    EXPECT_EQ(fxv(cctrl->alarm_subtile[1]), alarm_at.y >> 8);
    EXPECT_EQ(fxv(cctrl->alarm_end_turn), fxv(game.GameTurn + 800));
    EXPECT_NE(fxv(other->continue_state), fxv(CrSt_ANSWERING_ALARM)) << "another keeper's creature";
    // An alarm of the neutral player calls no one.
    Thing* calm = troll_at(fx_shifted(strip, 768, 0), 0);
    ASSERT_NE(calm, nullptr);
    const s32 calm_state = calm->active_state;
    alarm->owner = static_cast<s8>(game.neutral_player_number);
    shot_alarm_call_creatures(alarm);
    EXPECT_EQ(fxv(calm->active_state), calm_state);
}

TEST_F(EffectLevelOne, ThePushDrivesAwayWhatIsNearAndPushable) {
    MapPosition strip;
    ASSERT_TRUE(open_strip(true, &strip));
    Thing* shot = thing_new_shot(&strip, 8, 0);
    ASSERT_NE(shot, nullptr);
    shot->base_velocity = Vector3{64, -32, 0}; // in flight
    s32 pushable_kind = 0;
    for (s32 k = 1; k < CREATURE_MODELS_COUNT && pushable_kind == 0; ++k)
        if (game.creature_stats[k].Pushable) pushable_kind = k;
    ASSERT_NE(pushable_kind, 0) << "the data set has a pushable kind";
    MapPosition at = fx_shifted(strip, 1000, 0);
    Thing* creature = thing_new_creature(&at, pushable_kind, 1);
    MapPosition far_at = fx_shifted(strip, 2300, 0);
    Thing* far = thing_new_creature(&far_at, pushable_kind, 1);
    const MapPosition spark_at = fx_shifted(strip, 300, 0);
    Thing* spark = thing_new_effect_element(&spark_at, 1, 0);
    ASSERT_NE(creature, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(spark, nullptr);
    shot_push_things_away(shot);
    // Base velocity x 2048 / (chessboard distance + 1).
    EXPECT_EQ(fxv(creature->one_turn_velocity.x), 64 * 2048 / 1001);
    EXPECT_EQ(fxv(creature->one_turn_velocity.y), -32 * 2048 / 1001);
    EXPECT_EQ(fxv(spark->one_turn_velocity.x), 64 * 2048 / 301);
    EXPECT_TRUE(spark->motion_flags & TMF_TURN_VELOCITY_PENDING);
    EXPECT_EQ(fxv(far->one_turn_velocity.x), 0) << "beyond 2047";
}

} // namespace
