// Creature sight and appearance: what a creature reveals from a slab of a small map built
// in code (walls, a pillar, doors, the map's edge), wild creatures won over only in sight,
// the reveal of a walk through the real mover, the speed under each cause with the kinds'
// speeds from the data tables file, and the graphic and tint chosen by what it does.
#include "game/creatures/sight.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "game/core/ceiling.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/tables.h"
#include "game/core/update.h"
#include "game/creatures/instance.h"
#include "game/navigation/move.h"
#include "platform/clock.h"
#include "tests/game/core/level_start.h"
#include "tests/game/creatures/sight_world.h"
#include "tests/packed_value.h"

namespace {

using sight_world::slab_revealed;

// The slabs revealed to the player in the rectangle, drawn as text ('+' revealed).
std::vector<std::string> revealed_rows(s32 x0, s32 y0, s32 w, s32 h, s32 player) {
    std::vector<std::string> rows;
    for (s32 y = y0; y < y0 + h; ++y) {
        std::string row;
        for (s32 x = x0; x < x0 + w; ++x) row += slab_revealed(x, y, player) ? '+' : '-';
        rows.push_back(row);
    }
    return rows;
}

class Explore : public ::testing::Test {
  protected:
    void SetUp() override { sight_world::reset(); }
    // A creature of player 0 standing at the centre of the slab.
    static Thing* keeper_creature(s32 sx, s32 sy, s8 owner = 0) {
        return sight_world::creature(16, owner, sight_world::subtile_centre(3 * sx + 1, 3 * sy + 1));
    }
    static void explore(Thing* t) { creature_explore_from_slab(t, t->position.x >> 8, t->position.y >> 8); }
};

TEST_F(Explore, AHallIsSeenToItsWallsAndAPillarHidesWhatLiesStraightBehindIt) {
    // A hall of path 13 slabs wide inside walls, with a rock pillar two slabs south of the
    // creature; beyond the walls earth.
    sight_world::draw(20, 20,
                      {
                          ".................",
                          ".AAAAAAAAAAAAAAA.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,#,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".A,,,,,,,,,,,,,A.",
                          ".AAAAAAAAAAAAAAA.",
                          ".................",
                      });
    explore(keeper_creature(28, 27));
    EXPECT_EQ(revealed_rows(20, 20, 17, 14, 0), (std::vector<std::string>{
                                                    "-----------------",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++++++++++-",
                                                    "-+++++++-+++++++-",
                                                    "-+++++++-+++++++-",
                                                    "-+++++++-+++++++-",
                                                    "-----------------",
                                                }));
    // Nobody else sees anything.
    for (s32 player = 1; player < 4; ++player)
        EXPECT_EQ(revealed_rows(20, 20, 17, 14, player), std::vector<std::string>(14, std::string(17, '-')));
}

TEST_F(Explore, FromWallsDoorsAndForOwnersWithoutBits) {
    sight_world::draw(10, 10,
                      {
                          ",,,,,",
                          ",AEA,",
                          ",EEE,",
                          ",AEA,",
                          ",,,,,",
                      });
    struct Case {
        const char* what;
        s32 sx, sy;
        s8 owner;
        std::vector<std::string> seen;
    } cases[] = {
        {"a wall that is not see-through reveals nothing",
         11,
         11,
         0,
         {"-----", "-----", "-----", "-----", "-----"}},
        {"from a door only the doors beside it", 12, 12, 0, {"-----", "--+--", "-+-+-", "--+--", "-----"}},
        {"a hero reveals nothing", 12, 14, 4, {"-----", "-----", "-----", "-----", "-----"}},
        {"a wild creature reveals nothing", 12, 14, 5, {"-----", "-----", "-----", "-----", "-----"}},
    };
    for (const Case& c : cases) {
        for (MapElement& e : game.map_elements) e.data &= ~MAPEL_REVEALED_MASK;
        explore(keeper_creature(c.sx, c.sy, c.owner));
        EXPECT_EQ(revealed_rows(10, 10, 5, 5, 0), c.seen) << c.what;
        EXPECT_EQ(revealed_rows(10, 10, 5, 5, 1), std::vector<std::string>(5, "-----")) << c.what;
    }
}

TEST_F(Explore, TheMapsEdgeEndsTheRays) {
    sight_world::draw(0, 0, {",,,", ",,,", ",,,"});
    explore(keeper_creature(0, 0));
    EXPECT_TRUE(slab_revealed(0, 0, 0));
    EXPECT_TRUE(slab_revealed(2, 2, 0));
    EXPECT_TRUE(slab_revealed(3, 0, 0)); // the rock beyond the path
    EXPECT_FALSE(slab_revealed(4, 0, 0));
}

TEST_F(Explore, WildCreaturesInSightJoinThoseBehindAWallDoNot) {
    sight_world::draw(30, 30,
                      {
                          ",,,,,,,,,,",
                          ",,,,,,,,,,",
                          ",,,,,,,AAA",
                          ",,,,,,,A,,",
                          ",,,,,,,A,,",
                      });
    // An IMP looks around: a wild TROLL in sight is the first of its kind, and is told.
    Thing* own = sight_world::creature(CREATURE_MODEL_IMP, 0, sight_world::subtile_centre(91, 91));
    Thing* in_sight = keeper_creature(37, 30, 5);    // 7 slabs east, open floor
    Thing* behind_wall = keeper_creature(38, 33, 5); // within 7 slabs, walled off
    Thing* too_far = keeper_creature(39, 31, 5);     // 9 slabs east
    explore(own);
    EXPECT_EQ(v(in_sight->owner), 0);
    EXPECT_EQ(v(behind_wall->owner), 5);
    EXPECT_EQ(v(too_far->owner), 5);
    EXPECT_EQ(v(game.dungeons[0].creature_kind_announced[16]), 1);
    const char* fault = creature_lists_check();
    EXPECT_EQ(fault, nullptr) << fault;
}

TEST_F(Explore, AWalkRevealsEachSlabItEnters) {
    // A corridor of path three slabs wide, running east for 30 slabs; the creature walks
    // east through the real mover, a slab at a time.
    std::vector<std::string> rows(5, std::string(32, '#'));
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 30; ++c) rows[r][c] = ',';
    sight_world::draw(10, 40, rows);
    Thing* t = keeper_creature(11, 42);
    EXPECT_FALSE(slab_revealed(11, 42, 0)); // placed, not yet entered
    for (int step = 0; step < 200; ++step) {
        t->turn_velocity = Vector3{128, 0, 0};
        creature_move_by_velocity(t);
    }
    const s32 reached = (t->position.x >> 8) / 3;
    EXPECT_EQ(reached, 40);
    // Everything within sight of the slabs entered: the corridor, its rock sides and end.
    for (s32 sx = 10; sx <= 41; ++sx)
        for (s32 sy = 40; sy <= 44; ++sy) EXPECT_TRUE(slab_revealed(sx, sy, 0)) << sx << "," << sy;
    EXPECT_FALSE(slab_revealed(20, 45, 0)); // behind the rock side
    EXPECT_FALSE(slab_revealed(42, 42, 0)); // behind the corridor's end
}

TEST_F(Explore, TheSlabMaskIsSetExactly) {
    sight_world::draw(5, 5, {","});
    EXPECT_EQ(reveal_slab_to_player(2, 5, 5), 1);
    EXPECT_EQ(reveal_slab_to_player(2, 5, 5), 0); // already revealed
    EXPECT_EQ(reveal_slab_to_player(5, 5, 5), 0); // the neutral player has no bit
    EXPECT_EQ(reveal_slab_to_player(4, 5, 5), 0); // nor the hero
    set_slab_revealed_mask(0x09, 5, 5);
    for (s32 y = 15; y < 18; ++y)
        for (s32 x = 15; x < 18; ++x) EXPECT_EQ(v(map_element_at(x, y)->data) >> 28, 0x9u);
    EXPECT_EQ(v(map_element_at(18, 15)->data) >> 28, 0u);
}

// ---- Speed ----------------------------------------------------------------------------------------

TEST_F(Explore, SpeedDoublesForEachCauseThenTakesTheQuarterSteps) {
    // TROLL: speed 24 in the table file.
    struct Case {
        const char* what;
        bool slapped, sped, slowed, torture, obey;
        s8 owner;
        u16 speed;
    } cases[] = {
        {"the kind's speed", false, false, false, false, false, 0, 24},
        {"slapped", true, false, false, false, false, 0, 48},
        {"speed spell", false, true, false, false, false, 0, 48},
        {"slapped under the speed spell: four times", true, true, false, false, false, 0, 96},
        {"slowed", false, false, true, false, false, 0, 12},
        {"slowed and sped", false, true, true, false, false, 0, 24},
        {"its kind tortured", false, false, false, true, false, 0, 30},
        {"OBEY on", false, false, false, false, true, 0, 30},
        {"tortured and OBEY: 24 x 5/4 x 5/4 in integers", false, false, false, true, true, 0, 37},
        {"every cause", true, true, true, true, true, 0, 75},
        {"a hero's dungeon counts too", false, false, false, true, false, 4, 30},
        {"a wild creature has no dungeon", true, false, false, true, true, 5, 48},
    };
    for (const Case& c : cases) {
        SetUp();
        Thing* t = keeper_creature(40, 40, c.owner);
        CreatureControl* cctrl = creature_control_get(t->control_number);
        cctrl->slap_turns = c.slapped ? 10 : 0;
        cctrl->spell_flags = static_cast<u8>((c.sped ? CSPF_SPEED : 0) | (c.slowed ? CSPF_SLOW : 0));
        if (c.owner < DUNGEONS_COUNT) {
            game.dungeons[c.owner].kind_in_torture_count[16] = c.torture ? 1 : 0;
            game.dungeons[c.owner].obey_start_turn = c.obey ? 5 : 0;
        } else {
            for (Dungeon& d : game.dungeons) {
                d.kind_in_torture_count[16] = 1;
                d.obey_start_turn = 5;
            }
        }
        EXPECT_EQ(get_creature_speed(t), c.speed) << c.what;
    }
}

// ---- Appearance -----------------------------------------------------------------------------------

class Appearance : public Explore {
  protected:
    void SetUp() override {
        Explore::SetUp();
        for (u8 slot = 0; slot < CREATURE_GRAPHIC_SLOTS; ++slot)
            creature_graphics[16][slot] = static_cast<u16>(100 + slot);
        creature_instances[5].animation_slot = 6;
        game.GameTurn = 1;
    }
};

TEST_F(Appearance, TheGraphicFollowsWhatTheCreatureDoes) {
    // TROLL: walk animation speed 0 in the table file, so walking plays at the distance moved x 256.
    struct Case {
        const char* what;
        void (*set)(Thing*, CreatureControl*);
        u16 graphic;
        u16 speed;
        u8 draw_flags_set;   // must be set afterwards
        u8 draw_flags_clear; // must be clear afterwards
    } cases[] = {
        {"standing", [](Thing*, CreatureControl*) {}, 100, 256, 0, 0x71},
        {"an instance runs",
         [](Thing*, CreatureControl* c) {
             c->instance_id = 5;
             c->instance_anim_speed = 77;
         },
         106, 77, 0, 0},
        {"hit reaction", [](Thing*, CreatureControl* c) { c->hit_reaction_turns = 3; }, 108, 256, 0, 0},
        {"dying", [](Thing* t, CreatureControl*) { t->health = -1; }, 108, 256, 0, 0},
        {"frozen", [](Thing*, CreatureControl* c) { c->immobile_flags = CIF_FROZEN; }, 108, 256, 0x04, 0},
        {"in the hatchery", [](Thing*, CreatureControl* c) { c->immobile_flags = CIF_HATCHERY; }, 100, 256, 0,
         0},
        {"slapped", [](Thing* t, CreatureControl*) { t->active_state = CrSt_SLAPPED; }, 110, 256, 0, 0},
        {"standing angry", [](Thing* t, CreatureControl*) { t->active_state = CrSt_STANDING_ANGRY; }, 104,
         128, 0, 0},
        {"unconscious, always drawn", [](Thing* t, CreatureControl*) { t->active_state = CrSt_UNCONSCIOUS; },
         116, 64, 0x40, 0},
        {"sleeping, never translucent",
         [](Thing* t, CreatureControl*) {
             t->active_state = CrSt_SLEEPING;
             t->draw_flags |= 0x30;
         },
         112, 128, 0, 0x30},
        {"walking", [](Thing*, CreatureControl* c) { c->walk_speed = 20; }, 101, 20 * 256, 0, 0},
        {"dragging a body",
         [](Thing*, CreatureControl* c) {
             c->walk_speed = 20;
             c->carried_thing = 7;
         },
         102, 20 * 256, 0, 0},
        {"moving above the floor",
         [](Thing* t, CreatureControl* c) {
             c->walk_speed = 20;
             t->position.z += 300;
         },
         100, 256, 0, 0},
        {"a graphic set by another this turn stays",
         [](Thing* t, CreatureControl* c) {
             c->walk_speed = 20;
             t->animation = 555;
             t->graphic_locked = 0x01;
         },
         555, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Thing* t = keeper_creature(40, 40);
        CreatureControl* cctrl = creature_control_get(t->control_number);
        c.set(t, cctrl);
        update_creature_graphics(t);
        EXPECT_EQ(v(t->animation), c.graphic) << c.what;
        if (c.speed != 0) {
            EXPECT_EQ(v(t->animation_speed), c.speed) << c.what;
        }
        EXPECT_EQ(t->draw_flags & c.draw_flags_set, c.draw_flags_set) << c.what;
        EXPECT_EQ(t->draw_flags & c.draw_flags_clear, 0) << c.what;
        EXPECT_EQ(t->graphic_locked & 0x01, 0) << c.what;
    }
}

TEST_F(Appearance, AFighterBlinksInItsOwnersColourTwoTurnsInThree) {
    Thing* t = keeper_creature(40, 40, 1);
    creature_control_get(t->control_number)->combat_role = 0x01;
    int tinted = 0;
    u8 colour = 0;
    for (u32 turn = 30; turn < 60; ++turn) {
        game.GameTurn = turn;
        update_creature_graphics(t);
        const bool on = (t->draw_flags & 0x0C) != 0;
        EXPECT_EQ(on, turn % 3 != 0) << turn;
        if (on) {
            ++tinted;
            colour = t->tint_colour;
        }
    }
    EXPECT_EQ(tinted, 20);
    // Another keeper's fighter blinks in another colour.
    Thing* other = keeper_creature(41, 40, 2);
    creature_control_get(other->control_number)->combat_role = 0x02;
    game.GameTurn = 31;
    update_creature_graphics(other);
    EXPECT_NE(v(other->tint_colour), colour);
}

TEST_F(Appearance, WhoSeesAnInvisibleCreature) {
    struct Case {
        const char* what;
        s8 owner;
        s16 attack_visibility;
        u8 set, clear;
    } cases[] = {
        {"its owner sees it translucent", 0, 0, 0x20, 0x01},
        {"another keeper does not see it", 1, 0, 0x01, 0x20},
        {"seen by all while it attacks", 1, 5, 0, 0x21},
    };
    for (const Case& c : cases) {
        SetUp();
        my_player_number = 0;
        Thing* t = keeper_creature(40, 40, c.owner);
        CreatureControl* cctrl = creature_control_get(t->control_number);
        cctrl->spell_flags = CSPF_INVISIBLE;
        cctrl->attack_visibility = c.attack_visibility;
        update_creature_graphics(t);
        EXPECT_EQ(t->draw_flags & c.set, c.set) << c.what;
        EXPECT_EQ(t->draw_flags & c.clear, 0) << c.what;
    }
}

TEST_F(Appearance, WalkFramesSizeAndHeadBob) {
    Thing* t = keeper_creature(40, 40);
    CreatureControl* cctrl = creature_control_get(t->control_number);
    t->animation = creature_graphics[16][1];
    struct Frame {
        u8 frame;
        s32 before; // the animation position before the step
        int footstep;
    } frames[] = {{1, 0, 1}, {1, 256, 0}, {4, 768, 2}, {2, 256, 0}, {4, 1024, 0}};
    for (const Frame& f : frames) {
        t->current_frame = f.frame;
        cctrl->footstep_frame = f.before;
        EXPECT_EQ(creature_footstep_frame(t), f.footstep) << int(f.frame) << " after " << f.before;
    }
    t->animation = creature_graphics[16][0];
    t->current_frame = 1;
    cctrl->footstep_frame = 0;
    EXPECT_EQ(creature_footstep_frame(t), 0); // not the walk

    struct Bob {
        u32 position;
        u16 animation;
        int sign;
    } bobs[] = {{255, 100, -1}, {256, 100, 1},   {639, 100, 1},          {640, 100, -1},   {1024, 100, 1},
                {1407, 100, 1}, {1408, 100, -1}, {0xFFFFFF00u, 100, -1}, {300, 0x8001, -1}};
    for (const Bob& b : bobs) {
        t->animation_position = b.position;
        t->animation = b.animation;
        EXPECT_EQ(creature_view_bob_sign(t), b.sign) << b.position;
    }

    for (u8 level = 0; level < 10; ++level) {
        cctrl->exp_level = level;
        creature_set_sprite_size(t);
        EXPECT_EQ(v(t->sprite_size), 300 + level * 15);
    }
    cctrl->state_flags = CSF_CHICKEN;
    creature_set_sprite_size(t);
    EXPECT_EQ(v(t->sprite_size), 300);
}

// ---- Level 1 -------------------------------------------------------------------------------------

class SightLevelOne : public level_start::LevelOneTest {
  protected:
    SightLevelOne() : LevelOneTest("sight", {2026, 12, 17, 6, 0, 0, 0, 0}, 22) {}
};

TEST_F(SightLevelOne, AWorkerWalkingOutOfADugCorridorRevealsTheEarthAroundIt) {
    // The level's drawn map puts the heart at column 6, row 6; (c, r) below are drawn places.
    const MapPosition heart = game.dungeons[0].heart_position;
    const s32 ox = (heart.x >> 8) / 3 - 6, oy = (heart.y >> 8) / 3 - 6;
    Thing* w = thing_get(game.dungeons[0].worker_list);
    const s32 end_x = 3 * (ox + 16) + 1, end_y = 3 * (oy + 4) + 1;
    const MapPosition end = sight_world::subtile_centre(end_x, end_y, 0);
    EXPECT_EQ(creature_can_navigate_to(w, &end, 0), 0) << "inside the earth";
    // Dig a corridor east from the claimed opening at (9, 4) through the earth to (16, 4):
    // the map change reaches the routes, and the worker's way out is open.
    for (s32 c = 10; c <= 16; ++c) place_slab_type(SlK_PATH, 3 * (ox + c) + 1, 3 * (oy + 4) + 1, 5, 0);
    EXPECT_EQ(creature_can_navigate_to(w, &end, 0), 1) << "along the dug corridor";
    // Unseen yet (but (16, 5), which lies beside the portal the keeper sees from the start).
    for (s32 c = 11; c <= 16; ++c) {
        EXPECT_FALSE(slab_revealed(ox + c, oy + 3, 0)) << c;
        if (c < 16) {
            EXPECT_FALSE(slab_revealed(ox + c, oy + 5, 0)) << c;
        }
    }
    // A worker set down at the opening is ordered to the corridor's end, and walks there
    // by the game turn.
    MapPosition start = sight_world::subtile_centre(3 * (ox + 9) + 1, 3 * (oy + 4) + 1, 0);
    start.z = static_cast<u16>(get_thing_floor_height_at(w, &start));
    thing_set_position(w, &start);
    ASSERT_EQ(creature_move_to_subtile(w, end_x, end_y, 0), 1);
    u32 turn = 0;
    for (; turn < 400 && ((w->position.x >> 8) != end_x || (w->position.y >> 8) != end_y); ++turn)
        game_turn_update();
    ASSERT_EQ(w->position.x >> 8, end_x) << "after " << turn << " turns";
    // The corridor and the earth on both sides of it are seen; beyond that earth nothing.
    for (s32 c = 10; c <= 16; ++c) {
        EXPECT_TRUE(slab_revealed(ox + c, oy + 4, 0)) << c;
        EXPECT_TRUE(slab_revealed(ox + c, oy + 3, 0)) << c;
        EXPECT_TRUE(slab_revealed(ox + c, oy + 5, 0)) << c;
        // Row 2 holds gold above column 10, which the keeper sees from the start.
        if (c > 10) {
            EXPECT_FALSE(slab_revealed(ox + c, oy + 2, 0)) << c;
        }
    }
    // The wild creatures in their pocket behind the earth stay wild.
    EXPECT_NE(game.neutral_creature_list, 0);
    for (u16 n = game.neutral_creature_list; n != 0;
         n = creature_control_get(thing_get(n)->control_number)->next_creature)
        EXPECT_EQ(v(thing_get(n)->owner), 5);
}

TEST(SightTables, AWalkAnimationSpeedThatWouldDivideByZeroIsBounded) {
    std::memset(&game, 0, sizeof game);
    report_error_reset();
    std::string row = "CREATURE\t3";
    for (int column = 1; column < 48; ++column) row += "\t1";
    const std::string text = row + "\t-1\n";
    ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size())), 1);
    EXPECT_EQ(v(game.creature_stats[3].walk_anim_speed), 0);
    EXPECT_EQ(report_error_count(), 1);
}

} // namespace
