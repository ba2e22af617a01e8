// Level and player start on a built-in level, and the level-start helpers on small
// worlds made in code.
#include "game/core/level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "game/core/create.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/trap.h"
#include "platform/files.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"
#include "tools/mkdata/levels_build.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;

// An installed tree with the slab set, the data tables and the built-in level 1, made by
// the data builder's own level code.
class LevelStart : public level_start::LevelOneTest {
  protected:
    LevelStart() : LevelOneTest("level") {}
    void SetUp() override { install("level01", false); }
    // The level start of a one-player game, as the front end runs it, on the record as the
    // test has left it.
    void start(int level) {
        level_ = static_cast<u8>(level);
        front_end_start();
    }
};

TEST_F(LevelStart, BuiltInLevelStartsWithItsPlayersAndCameras) {
    start(1);
    // The hero player.
    EXPECT_EQ(v(game.hero_player_number), 4);
    EXPECT_EQ(game.players[4].player_flags & 0x41, 0x41);
    EXPECT_EQ(v(game.players[4].player_number), 4);
    // The local player: in use, set up, its own ally, its heart found.
    const Player& p = game.players[0];
    EXPECT_TRUE(p.player_flags & PLF_IN_USE);
    EXPECT_EQ(v(p.setup_state), 2);
    EXPECT_EQ(v(p.alliances), 1);
    EXPECT_EQ(v(p.saved_view[2]), 256);
    const Dungeon& d = game.dungeons[0];
    ASSERT_NE(v(d.heart_thing), 0);
    const Thing* heart = thing_get(d.heart_thing);
    EXPECT_EQ(v(heart->model), 5);
    EXPECT_EQ(v(heart->owner), 0);
    // The cameras at the heart.
    const Camera& dungeon_camera = p.cameras[CAMERA_SLOT_DUNGEON];
    EXPECT_EQ(v(dungeon_camera.kind), CAMERA_KIND_DUNGEON);
    EXPECT_EQ(v(dungeon_camera.position.x), v(heart->position.x));
    EXPECT_EQ(v(dungeon_camera.position.y), v(heart->position.y));
    EXPECT_EQ(v(dungeon_camera.position.z), 0);
    EXPECT_EQ(v(dungeon_camera.yaw), 256);
    EXPECT_EQ(v(dungeon_camera.pitch), -266);
    EXPECT_EQ(v(dungeon_camera.zoom), 10000);
    EXPECT_EQ(v(p.cameras[CAMERA_SLOT_QUARTER_TURN].zoom), 65536);
    EXPECT_EQ(v(p.cameras[CAMERA_SLOT_QUARTER_TURN].position.z), 32);
    EXPECT_EQ(v(p.cameras[CAMERA_SLOT_CREATURE].position.z), 256);
    for (const Camera& c : p.cameras) EXPECT_EQ(v(c.view_value), 188);
    // Revealed ground: the heart's area, rock, gold and the ground beside the portal, but
    // not the unclaimed earth away from them.
    auto revealed = [](s32 x, s32 y) { return (map_element_at(x, y)->data >> 28) & 1; };
    EXPECT_EQ(revealed(heart->position.x >> 8, heart->position.y >> 8), 1u);
    EXPECT_EQ(revealed(0, 0), 1u);
    int gold = 0, earth_hidden = 0, beside_portal = 0;
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const SlabMapEntry* slab = slab_map_entry(sx, sy);
            const u32 r = revealed(3 * sx + 1, 3 * sy + 1);
            if (map_element_at(3 * sx + 1, 3 * sy + 1)->flags & MAPFL_GOLD) gold += r ? 1 : -1000;
            if (slab->kind == 2 && !r) ++earth_hidden;
            if (slab->kind == 2 && slab_is_on_map(sx - 1, sy) && slab_map_entry(sx - 1, sy)->kind == 14)
                beside_portal += r ? 1 : -1000;
        }
    EXPECT_GT(gold, 0);
    EXPECT_GT(earth_hidden, 0);
    EXPECT_GT(beside_portal, 0);
    // The hate values from the game constants: own 1, others 100.
    EXPECT_EQ(v(d.hate[0]), 1);
    EXPECT_EQ(v(d.hate[1]), 100);
    // The data tables were read again, and the level's ambient sound exists.
    EXPECT_EQ(v(game.heart_max_health), 5000);
    EXPECT_NE(v(game.ambient_sound_thing), 0);
    EXPECT_EQ(v(game.level_music_track), 3);
    EXPECT_TRUE(game.option_flags & GOPT_COMPUTER_PLAYERS);
    // Research lists filled once (the start-up reading was cleared with the dungeons).
    EXPECT_EQ(v(game.dungeons[0].research_count), 31);
}

TEST_F(LevelStart, TransferredCreatureIsClearedAndOwnedByTheNeutralPlayer) {
    game.transfer_creature_kind = 2;
    game.transfer_creature_level = 3;
    start(1);
    EXPECT_EQ(v(game.transfer_creature_kind), 0);
    EXPECT_EQ(v(game.transfer_creature_level), 0);
    bool found = false;
    for (s32 n = game.thing_class_lists[TngList_Creatures].first; n != 0; n = thing_get(n)->next_of_class)
        if (thing_get(n)->model == 2) found = v(thing_get(n)->owner) == 5;
    EXPECT_TRUE(found);
}

// The slab healths (BLOCK rows) and the largest gold pile (GAME row 3) of a level come
// from the data tables file that the level start reads.
TEST_F(LevelStart, SlabHealthsAndTheGoldPileMaximumComeFromTheTableFile) {
    const fs::path tables = fs::current_path() / "DATA" / "creature.txt";
    std::stringstream text;
    text << std::ifstream(tables, std::ios::binary).rdbuf();
    std::string changed = text.str();
    const std::string row = "GAME\t3\t1000\n";
    const size_t at = changed.find(row);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, row.size(), "GAME\t3\t640\n");
    std::ofstream(tables, std::ios::binary | std::ios::trunc) << changed;
    start(1);
    int rock = 0, gold = 0;
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const SlabMapEntry* slab = slab_map_entry(sx, sy);
            if (slab->kind == SlK_ROCK) {
                ++rock;
                ASSERT_EQ(v(slab->health), 40) << sx << "," << sy; // BLOCK 0 (rock and earth)
            }
            if (slab->kind == SlK_GOLD) {
                ++gold;
                ASSERT_EQ(v(slab->health), 250) << sx << "," << sy; // BLOCK 1
            }
        }
    EXPECT_GT(rock, 0);
    EXPECT_GT(gold, 0);
    EXPECT_EQ(v(game.gold_pile_maximum), 640);
    const MapPosition at_pile{10 * 256 + 128, 10 * 256 + 128, 0};
    ASSERT_NE(gold_pile_drop(639, &at_pile), nullptr);
    EXPECT_FALSE(gold_pile_is_full_at(10, 10));
    gold_pile_drop(1, &at_pile);
    EXPECT_TRUE(gold_pile_is_full_at(10, 10));
}

TEST(LevelHelpers, MusicTrack) {
    const int cases[][2] = {{1, 3}, {4, 6}, {5, 3}, {0, 2}, {2, 4}};
    for (const auto& c : cases) EXPECT_EQ(level_music_track_for(c[0]), c[1]) << c[0];
}

TEST(LevelHelpers, TrapsGetTheShotsOfTheirKind) {
    std::memset(&game, 0, sizeof game);
    pools_clear();
    game.workshop_item_stats[3].shots = 4;
    game.workshop_item_stats[1].shots = 9;
    const MapPosition at{3 * 256 + 128, 3 * 256 + 128, 0};
    Thing* empty = thing_new_trap(&at, 3, 0);
    Thing* loaded = thing_new_trap(&at, 1, 0);
    ASSERT_TRUE(empty && loaded);
    loaded->trap_shots = 2;
    const TrapKindInfo saved = trap_kind_info[3];
    trap_kind_info[3].armed_draw_mode = 1;
    trap_kind_info[1].armed_draw_mode = 3;
    trap_arm_all();
    EXPECT_EQ(v(empty->trap_shots), 4);
    EXPECT_EQ(v(loaded->trap_shots), 2);
    // The armed look: the kind's two-bit draw mode; a trap that had shots keeps its own.
    EXPECT_EQ(v(empty->draw_flags) & 0x30, 0x10);
    EXPECT_EQ(v(loaded->draw_flags) & 0x30, 0x20);
    trap_kind_info[3] = saved;
    trap_kind_info[1].armed_draw_mode = 0;
}

TEST(LevelHelpers, DigMarks) {
    std::memset(&game, 0, sizeof game);
    game.map_elements[0].flags = MAPFL_TAG_A | MAPFL_TAG_B | MAPFL_GOLD;
    Dungeon& d = game.dungeons[1];
    game.players[1].player_number = 1;
    d.dig_stack_count = 3;
    d.dig_stack[0] = {2, static_cast<u16>(10 + 256 * 20)};
    d.dig_stack[1] = {1, static_cast<u16>(0 + 256 * 0)};
    d.dig_stack[2] = {7, static_cast<u16>(50 + 256 * 50)};
    dig_marks_rebuild(1);
    EXPECT_EQ(map_element_at(0, 0)->flags, MAPFL_TAG_A | MAPFL_GOLD);
    EXPECT_EQ(map_element_at(1, 1)->flags, MAPFL_TAG_A);
    EXPECT_EQ(map_element_at(9, 19)->flags, MAPFL_TAG_B);
    EXPECT_EQ(map_element_at(11, 21)->flags, MAPFL_TAG_B);
    EXPECT_EQ(map_element_at(12, 21)->flags, 0);
    EXPECT_EQ(map_element_at(50, 50)->flags, 0);
    // A count beyond the stack is held to its size.
    d.dig_stack_count = 60000;
    dig_marks_rebuild(1);
}

TEST(LevelHelpers, WanderPointsByGameMode) {
    std::memset(&game, 0, sizeof game);
    report_error_reset();
    game.players[0].player_flags = PLF_IN_USE;
    game.game_mode = 3;
    player_wander_points_init_all();
    EXPECT_EQ(report_error_count(), 0u);
    game.game_mode = 7;
    player_wander_points_init_all();
    EXPECT_NE(std::string(report_error_last()).find("Invalid GameMode"), std::string::npos);
    report_error_reset();
    game.players[0].player_flags = PLF_IN_USE | PLF_LEFT_GAME;
    player_wander_points_init_all();
    EXPECT_EQ(report_error_count(), 0u);
}

TEST(LevelHelpers, WorldResetKeepsOnlyWhatItShould) {
    std::memset(&game, 0, sizeof game);
    Player& p = game.players[2];
    p.player_flags = PLF_IN_USE | PLF_LEFT_GAME | 0x08;
    p.player_number = 2;
    p.player_kind = 1;
    p.setup_state = 2;
    game.dungeons[2].gold_total = 500;
    game.columns[7].use_count = 3;
    world_reset_keep_players();
    EXPECT_EQ(p.player_flags, PLF_IN_USE | PLF_LEFT_GAME);
    EXPECT_EQ(p.player_kind, 1);
    EXPECT_EQ(p.player_number, 2);
    EXPECT_EQ(p.setup_state, 0);
    EXPECT_EQ(v(game.dungeons[2].gold_total), 0);
    EXPECT_EQ(v(game.columns[7].use_count), 0);
    p.player_flags = PLF_IN_USE;
    world_reset_for_level();
    EXPECT_EQ(p.player_flags, 0);
}

} // namespace
