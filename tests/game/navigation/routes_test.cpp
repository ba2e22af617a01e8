// The navigation byte map: its encoding, the edge test of the route search, the build at
// level start on every built-in level, the updates after digs through the game's own slab
// placement, and the rebuild after a load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/column.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/save.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/fabric/door.h"
#include "game/navigation/navigate.h"
#include "game/navigation/routes.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"

namespace {

namespace fs = std::filesystem;

// A subtile given its own column of `height` cubes whose top cube is `top`.
void routes_fixture_subtile(s32 x, s32 y, u8 flags, s32 height, u16 top, s32 column) {
    // The column is cleared first so that no cube or bit from an earlier case stays behind. A
    // case's outcome then depends on its own flags, height and top cube.
    Column& c = game.columns[column];
    std::memset(&c, 0, sizeof c);
    // The height sits in the upper four bits of the byte, so 15 is the largest value that fits (15
    // << 4 = 240).
    c.bitfields = static_cast<u8>(height << 4);
    // A height of 0 has no top cube, and a height above COLUMN_CUBES has no slot in the array.
    // Both leave every cube 0, so the `top` given for them has no effect.
    if (height > 0 && height <= COLUMN_CUBES) c.cubes[height - 1] = top;
    MapElement* e = map_element_at(x, y);
    e->flags = flags;
    // Just the column number is replaced; the other bits of the element's data are kept. `column`
    // has to fit within MAPEL_COLUMN_MASK, as it is not masked here.
    e->data = (e->data & ~MAPEL_COLUMN_MASK) | static_cast<u32>(column);
}

// The byte map as a whole fill of the map as it stands would give it.
std::vector<u8> routes_fresh_fill() {
    // Row and column 255 are outside the loops and keep this initial 0, the same value the level
    // start is expected to leave there.
    std::vector<u8> out(MAP_SUBTILES * MAP_SUBTILES, 0);
    for (s32 y = 0; y < MAP_SUBTILES - 1; ++y)
        for (s32 x = 0; x < MAP_SUBTILES - 1; ++x) out[y * MAP_SUBTILES + x] = nav_map_value_at(x, y);
    return out;
}

// The first subtile whose byte differs from a fresh fill, as text ("" when none).
std::string routes_byte_fault() {
    const std::vector<u8> fresh = routes_fresh_fill();
    // The index runs row by row, so the remainder by MAP_SUBTILES is x and the quotient is y:
    // index 7700 is subtile 20,30.
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
        if (game.nav_map[i] != fresh[i])
            return "subtile " + std::to_string(i % MAP_SUBTILES) + "," + std::to_string(i / MAP_SUBTILES) +
                   " holds " + std::to_string(game.nav_map[i]) + ", a fill gives " + std::to_string(fresh[i]);
    return "";
}

// What a route search sees of a mesh, whatever its triangles: the colour under each
// subtile centre and the walkable part it belongs to (numbered in the order first met).
struct RoutesMeshView {
    // Both lists hold one entry per subtile, row by row. In `parts`, -1 marks solid ground and -2
    // a centre that lies in no triangle; walkable parts count from 0.
    std::vector<u8> colours;
    std::vector<s32> parts;
    bool operator==(const RoutesMeshView&) const = default;
};
// Walks the subtiles row by row, finds the triangle under each centre and flood-fills from a
// triangle that has no label yet. Two meshes that cut the same map into different triangles give
// equal views, which lets a partly updated mesh be compared with a whole build.
RoutesMeshView routes_mesh_view() {
    RoutesMeshView out;
    std::vector<s32> label(NAV_TRIANGLES_MAX, -1);
    s32 labels = 0;
    std::map<s32, s32> renumber;
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) {
            // A subtile is 256 units wide, so adding 128 gives its centre: subtile 3 is looked up
            // at 896. The centre keeps the lookup off the borders between subtiles.
            const s32 t = triangle_find(x * 256 + 128, y * 256 + 128);
            if (t < 0) {
                out.colours.push_back(NAV_COLOUR_FREE);
                out.parts.push_back(-2);
                continue;
            }
            out.colours.push_back(nav_mesh.triangles[t].colour);
            if (nav_colour_is_solid(nav_mesh.triangles[t].colour)) {
                out.parts.push_back(-1);
                continue;
            }
            // The fill runs once per walkable part, at the first subtile that meets it. A triangle
            // gets its label when it is pushed, not when it is popped, so none goes on the stack
            // twice.
            if (label[t] < 0) {
                std::vector<s32> stack{t};
                label[t] = labels;
                while (!stack.empty()) {
                    const s32 u = stack.back();
                    stack.pop_back();
                    for (s32 e = 0; e < 3; ++e) {
                        const s32 n = nav_mesh.triangles[u].neighbours[e];
                        // A negative neighbour means there is no triangle across that edge. Solid
                        // colour is the sole border of a part here: climbing, locked doors and
                        // lava are not considered, so a part can be larger than what a given
                        // creature could walk.
                        if (n < 0 || label[n] >= 0 || nav_colour_is_solid(nav_mesh.triangles[n].colour))
                            continue;
                        label[n] = labels;
                        stack.push_back(n);
                    }
                }
                ++labels;
            }
            // The right side of the assignment is evaluated before the left one inserts the key,
            // so the first part gets 0, the next 1 and so on.
            if (!renumber.count(label[t])) renumber[label[t]] = static_cast<s32>(renumber.size());
            out.parts.push_back(renumber[label[t]]);
        }
    return out;
}

// The low four bits of the byte hold the floor level, 15 standing for solid, and lava adds 16:
// lava at level 3 gives 16 + 3 = 19. Each case builds one subtile and reads back its byte.
TEST(RoutesNavByte, FloorSolidAndLavaByTheColumn) {
    std::memset(&game, 0, sizeof game);
    struct Case {
        const char* what;
        u8 flags;
        s32 height;
        u16 top;
        u8 expected;
    };
    // The lava cubes are 40, 41 and 294 to 302, and the table tests the neighbours just outside
    // both ranges. The solid flag wins over lava, giving 15 and not 17. At height 14 the fixture
    // stores no top cube, so cube 40 in that row cannot add the 16.
    const Case cases[] = {
        {"floor level 0", 0, 0, 0, 0},
        {"floor level 1", 0, 1, 5, 1},
        {"floor level 3", 0, 3, 5, 3},
        {"floor level 8", 0, 8, 5, 8},
        {"lava on the eighth cube", 0, 8, 40, 24},
        {"floor level 14 (no cube slot to test)", 0, 14, 40, 14},
        {"a floor of 15 reads as solid", 0, 15, 5, 15},
        {"solid flag", MAPFL_SOLID, 5, 5, 15},
        {"solid flag over lava", MAPFL_SOLID, 1, 40, 15},
        {"lava cube 40 at level 3", 0, 3, 40, 19},
        {"lava cube 41 at level 1", 0, 1, 41, 17},
        {"cube 294", 0, 3, 294, 19},
        {"cube 300", 0, 3, 300, 19},
        {"cube 302", 0, 2, 302, 18},
        {"cube 293 is no lava", 0, 3, 293, 3},
        {"cube 303 is no lava", 0, 3, 303, 3},
        {"cube 39 is no lava", 0, 3, 39, 3},
        {"cube 42 is no lava", 0, 3, 42, 3},
    };
    // Each case takes a column of its own, counting up from 1.
    s32 column = 1;
    for (const Case& c : cases) {
        routes_fixture_subtile(20, 30, c.flags, c.height, c.top, column++);
        EXPECT_EQ(nav_map_value_at(20, 30), c.expected) << c.what;
    }
}

// A locked door's byte is (owner code + 1) * 32 + 1, and an unlocked door's is plain 1, a floor of
// level 1. Player 2 gives 3 * 32 + 1 = 97. The hero and neutral players are coded 5 and 6 whatever
// their player numbers, so both numbers are set before the cases run.
TEST(RoutesNavByte, DoorsByLockAndOwner) {
    std::memset(&game, 0, sizeof game);
    game.hero_player_number = 4;
    game.neutral_player_number = 5;
    struct Case {
        const char* what;
        s32 owner;
        u8 locked;
        u8 expected;
    };
    // Hero player 4 is coded 5 and gives 6 * 32 + 1 = 193. Neutral player 5 is coded 6 and gives
    // 225, the same byte as player 6. Owner 7 is accepted while the door is unlocked, because the
    // owner then plays no part in the value.
    const Case cases[] = {
        {"unlocked, player 0", 0, 0, 1},
        {"unlocked, player 3", 3, 0, 1},
        {"unlocked, an owner that could not be coded", 7, 0, 1},
        {"locked by player 0", 0, 1, 33},
        {"locked by player 1", 1, 1, 65},
        {"locked by player 2", 2, 1, 97},
        {"locked by player 3", 3, 1, 129},
        {"locked by the hero player, coded 5", 4, 1, 193},
        {"locked by the neutral player, coded 6", 5, 1, 225},
        {"locked by player 6, code 6 too", 6, 1, 225},
    };
    for (const Case& c : cases) {
        report_error_reset();
        EXPECT_EQ(nav_door_value(c.owner, c.locked), c.expected) << c.what;
        EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    }
    report_error_reset();
    // Code 7 would need 8 * 32 = 256, which does not fit in a byte. The door is then coded as
    // unlocked and one error is reported.
    EXPECT_EQ(nav_door_value(7, 1), 1) << "a larger owner cannot be coded";
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_NE(std::string(report_error_last()).find("Navigation door has player of larger than 6"),
              std::string::npos);

    // A door flag with no door standing there.
    routes_fixture_subtile(40, 40, MAPFL_DOOR | MAPFL_SOLID, 5, 5, 1);
    report_error_reset();
    // The subtile carries the solid flag too, yet the result is 1 and not 15: the door flag
    // decides first, and a missing door is reported and treated as an unlocked one.
    EXPECT_EQ(nav_map_value_at(40, 40), 1);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_NE(std::string(report_error_last()).find("Navigation cannot find door for flagged position"),
              std::string::npos);
}

// The area given is widened by one subtile on each side and then cut to 2..252 on both axes. For
// 240..256 in x that is 239..257, cut to 239..252; for -5..3 it is -6..4, cut to 2..4.
TEST(RoutesAreaUpdate, GrowsByOneAndKeepsWithinTwoTo252) {
    struct Case {
        s32 x1, y1, x2, y2;
        s32 fx1, fy1, fx2, fy2; // the subtiles refilled, inclusive
    };
    const Case cases[] = {
        {0, 0, 10, 10, 2, 2, 11, 11},
        {50, 60, 50, 60, 49, 59, 51, 61},
        {240, 245, 256, 300, 239, 244, 252, 252},
        {-5, 100, 3, 104, 2, 99, 4, 105},
    };
    for (const Case& c : cases) {
        std::memset(&game, 0, sizeof game);
        // Every subtile is floor of level 2; the byte map holds a stale level 7 everywhere.
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) routes_fixture_subtile(x, y, 0, 2, 5, 1);
        // Level 7 differs from the map's real level 2, so a refilled byte can be told from an
        // untouched one. The mesh is then built from these same stale bytes, so bytes and mesh
        // agree before the update.
        std::memset(game.nav_map, 7, sizeof game.nav_map);
        triangulate_map(game.nav_map);
        nav_map_valid = 1;
        EXPECT_EQ(nav_map_update_area(c.x1, c.y1, c.x2, c.y2), 1);
        s32 wrong = 0;
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) {
                // Bytes outside the expected area must still be 7, so an update that refills too
                // much fails just as one that refills too little. Mismatches are counted to give
                // one message per case.
                const bool inside = x >= c.fx1 && x <= c.fx2 && y >= c.fy1 && y <= c.fy2;
                wrong += game.nav_map[y * MAP_SUBTILES + x] != (inside ? 2 : 7);
            }
        EXPECT_EQ(wrong, 0) << "update " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

// The edge test compares two map bytes under the settings in nav_door_owner and nav_lava_allowed.
// A step may climb one level at most and descend freely, a locked door stops its own owner, and
// entering lava needs permission.
TEST(RoutesEdgeTest, ClimbingDoorsAndLavaBySearchSettings) {
    std::memset(&game, 0, sizeof game);
    game.hero_player_number = 4;
    game.neutral_player_number = 5;
    struct Case {
        const char* what;
        u8 from, to;
        s32 door_owner, lava_allowed, expected;
    };
    // Rock gets no special treatment: 15 is refused from 13 but accepted from 14, as a climb of
    // one. Byte 19 is lava at level 3, so from level 1 it is refused even with lava allowed. Lava
    // to lava passes for a creature it hurts, since just the entry is checked. A door owner of -1
    // passes every locked door.
    const Case cases[] = {
        {"level 3 to 5 climbs two", 3, 5, 2, 0, 0},
        {"level 4 to 5", 4, 5, 2, 0, 1},
        {"level 9 to 5 descends", 9, 5, 2, 0, 1},
        {"floor into rock is two up from 13", 13, 15, -1, 1, 0},
        {"level 14 into rock", 14, 15, -1, 1, 1},
        {"door unlocked", 1, 1, 2, 0, 1},
        {"player 2 at a door locked by 3", 1, 129, 2, 0, 1},
        {"player 2 at a door locked by 2", 1, 97, 2, 0, 0},
        {"route flags: door locked by 2", 1, 97, -1, 0, 1},
        {"route flags: door locked by 3", 1, 129, -1, 0, 1},
        {"hero at its own locked door", 1, 193, 4, 0, 0},
        {"player 4 code is hero: player 5 passes", 1, 193, 5, 0, 1},
        {"neutral at its own locked door", 1, 225, 5, 0, 0},
        {"player 0 at its own locked door", 0, 33, 0, 0, 0},
        {"into lava, hurt", 1, 17, 2, 0, 0},
        {"into lava, unharmed", 1, 17, 2, 1, 1},
        {"within lava, hurt", 17, 17, 2, 0, 1},
        {"out of lava", 17, 1, 2, 0, 1},
        {"into lava two up", 1, 19, 2, 1, 0},
        {"into lava, no door owner", 0, 16, -1, 0, 0},
    };
    for (const Case& c : cases) {
        nav_door_owner = c.door_owner;
        nav_lava_allowed = c.lava_allowed;
        EXPECT_EQ(routes_edge_test(c.from, c.to), c.expected) << c.what;
    }
    // Both settings are globals that outlive the test, so they go back to no door owner and no
    // lava.
    nav_door_owner = -1;
    nav_lava_allowed = 0;
}

// A built-in level started as the front end starts it.
// Each test installs and starts its own level (start).
class RoutesLevel : public level_start::LevelOneTest {
  protected:
    RoutesLevel() : LevelOneTest("routes") {}
    // Left empty on purpose: it replaces the base set-up, so nothing is installed until a test
    // calls start with the level it wants.
    void SetUp() override {}
    void start(const std::string& name, s32 number) {
        install(name, true);
        // A fatal assertion inside install leaves that function alone, so the failure has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        level_ = static_cast<u8>(number);
        // The log file is opened before the level starts and keeps the reports made during the
        // start, which nav_reports reads. The counter is reset after the start, so
        // report_error_count covers just what the test does later.
        report_error_log_to((root_ / "reports.txt").string().c_str());
        // The roof over open ground, as the game's set-up gives it: a dug slab gets its
        // ceiling computed from these.
        ceiling_set_params(12, 4, 1);
        front_end_start();
        report_error_reset();
    }
    // The reports of the navigation modules written since the level start began.
    std::string nav_reports() {
        // Reports from other modules are filtered out, so they cannot fail a navigation test. A
        // file that cannot be opened gives an empty string, like a file without matching lines.
        std::ifstream in(root_ / "reports.txt");
        std::string line, out;
        while (std::getline(in, line))
            if (line.find("navigate:") != std::string::npos || line.find("routes:") != std::string::npos)
                out += line + "\n";
        return out;
    }
    void TearDown() override {
        // The log lies under root_, so logging to it is stopped before the base class tears down.
        report_error_log_to(nullptr);
        LevelOneTest::TearDown();
    }
    // The next slab to dig on level 1: earth, gold or rock (not the map's border) with a
    // floor slab beside it, searched from a rotating start so that the digs spread.
    bool next_dig(u32 n, s32* sx, s32* sy) {
        // Tries all 83 * 83 = 6889 inner slabs once, starting at n * 2477 modulo 6889. For n = 3
        // that is 7431 - 6889 = 542, which is slab 45,7. When none fits, the result is false and
        // sx and sy are left unset.
        for (s32 i = 0; i < 83 * 83; ++i) {
            const s32 k = static_cast<s32>((n * 2477u + static_cast<u32>(i)) % (83 * 83));
            const s32 x = 1 + k % 83, y = 1 + k / 83;
            const u8 kind = slab_map_entry(x, y)->kind;
            if (kind != SlK_EARTH && kind != SlK_TORCH_EARTH && kind != SlK_GOLD && kind != SlK_ROCK)
                continue;
            const s32 d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& o : d) {
                const s32 nx = x + o[0], ny = y + o[1];
                if (nx < 1 || ny < 1 || nx > 83 || ny > 83) continue;
                // Slab n has its middle subtile at 3 * n + 1. The neighbour is judged by its byte
                // in the navigation map, so the choice of the next dig depends on earlier digs
                // having updated that map.
                if (nav_colour_is_solid(game.nav_map[(3 * ny + 1) * MAP_SUBTILES + 3 * nx + 1])) continue;
                *sx = x, *sy = y;
                return true;
            }
        }
        return false;
    }
};

TEST_F(RoutesLevel, EveryBuiltInLevelHasAMeshAtLevelStart) {
    s32 levels = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(VORLAK_SOURCE_DIR) / "data" / "levels")) {
        const std::string file = entry.path().filename().string();
        // Other files in the directory are skipped; the digits after "level" in the name become
        // the level number.
        if (entry.path().extension() != ".lvl" || file.rfind("level", 0) != 0) continue;
        const std::string name = entry.path().stem().string();
        const s32 number = std::stoi(name.substr(5));
        start(name, number);
        EXPECT_EQ(nav_reports(), "") << name;
        EXPECT_EQ(nav_map_valid, 1) << name;
        EXPECT_EQ(game.nav_map_changed, 1) << name;
        // This compares addresses, not contents: the mesh has to refer to the game's own array,
        // not to a copy with equal bytes.
        EXPECT_EQ(nav_map_triangulated(), game.nav_map)
            << name << ": the mesh is built from the game's byte map";
        EXPECT_EQ(routes_byte_fault(), "") << name;
        for (s32 i = 0; i < MAP_SUBTILES; ++i) {
            EXPECT_EQ(game.nav_map[255 * MAP_SUBTILES + i], 0) << name << ": row 255";
            EXPECT_EQ(game.nav_map[i * MAP_SUBTILES + 255], 0) << name << ": column 255";
        }
        s32 solid = 0, floor = 0;
        for (u8 b : game.nav_map) (nav_colour_is_solid(b) ? solid : floor)++;
        EXPECT_GT(solid, 0) << name;
        // Row and column 255 hold 2 * 256 - 1 = 511 zero bytes, which count as floor. A level
        // without any real floor would still reach 511, so the count has to be higher.
        EXPECT_GT(floor, 2 * MAP_SUBTILES - 1) << name << ": the level has floor beyond row and column 255";
        EXPECT_GT(nav_mesh.triangles_used, 2) << name;
        EXPECT_EQ(triangulation_diagnostic(), 0) << name << ": " << report_error_last();
        EXPECT_EQ(report_error_count(), 0u) << name << ": " << report_error_last();
        // The framework tears down once per test, so each level of the loop is ended here by hand.
        TearDown();
        ++levels;
    }
    // Without this the test would pass when the directory holds no matching level.
    EXPECT_GE(levels, 1);
}

// Each dig goes through place_slab_type and is checked at once, so a failure names the dig that
// caused it. The bytes are compared with a fresh fill, and the mesh with its own consistency
// check.
TEST_F(RoutesLevel, TwoHundredDigsKeepTheBytesAndTheMeshInStep) {
    start("level01", 1);
    ASSERT_EQ(nav_reports(), "");
    ASSERT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    ASSERT_EQ(report_error_count(), 0u) << report_error_last();
    for (u32 n = 0; n < 200; ++n) {
        s32 sx, sy;
        ASSERT_TRUE(next_dig(n, &sx, &sy)) << "dig " << n;
        game.nav_map_changed = 0;
        // The placement takes subtile coordinates, here the middle subtile of the slab.
        place_slab_type(SlK_PATH, 3 * sx + 1, 3 * sy + 1, game.neutral_player_number, 0);
        ASSERT_EQ(slab_map_entry(sx, sy)->kind, SlK_PATH);
        ASSERT_FALSE(nav_colour_is_solid(game.nav_map[(3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1]))
            << "dig " << n << ": the dug slab is floor";
        ASSERT_EQ(routes_byte_fault(), "") << "dig " << n << " at slab " << sx << "," << sy;
        ASSERT_EQ(triangulation_diagnostic(), 0)
            << "dig " << n << " at slab " << sx << "," << sy << ": " << report_error_last();
        ASSERT_EQ(report_error_count(), 0u) << "dig " << n << ": " << report_error_last();
        if (n % 40 == 39) {
            // A partly updated mesh answers as a whole build of the same bytes does.
            const RoutesMeshView partial = routes_mesh_view();
            // This replaces the partly updated mesh, so the view has to be taken first. It happens
            // after digs 39, 79, 119, 159 and 199, and the digs that follow update the newly built
            // mesh.
            nav_map_build();
            ASSERT_TRUE(routes_mesh_view() == partial) << "dig " << n;
        }
    }
}

TEST_F(RoutesLevel, AnOwnDoorLockedBlocksItsOwnerAndADigOpensARoute) {
    start("level01", 1);
    // Two floor subtiles joined only through a slab that is dug now.
    s32 sx = 0, sy = 0;
    ASSERT_TRUE(next_dig(7, &sx, &sy));
    // The middle of the slab's middle subtile, in units of 256 per subtile. The largest slab
    // number, 83, gives 250 * 256 + 128 = 64128, which still fits in 16 bits.
    const MapPosition dug{static_cast<u16>((3 * sx + 1) * 256 + 128),
                          static_cast<u16>((3 * sy + 1) * 256 + 128), 0};
    MapPosition beside = dug;
    const s32 d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : d) {
        const s32 x = 3 * (sx + o[0]) + 1, y = 3 * (sy + o[1]) + 1;
        if (!nav_colour_is_solid(game.nav_map[y * MAP_SUBTILES + x])) {
            beside.x = static_cast<u16>(x * 256 + 128);
            beside.y = static_cast<u16>(y * 256 + 128);
            break;
        }
    }
    // `beside` starts as a copy of `dug`, so equal positions mean that no floor neighbour was
    // found.
    ASSERT_FALSE(beside.x == dug.x && beside.y == dug.y) << "a floor slab beside the dig";
    EXPECT_EQ(nav_positions_connected(&dug, &beside), 0) << "rock is connected to nothing";
    place_slab_type(SlK_PATH, 3 * sx + 1, 3 * sy + 1, 0, 0);
    EXPECT_EQ(nav_positions_connected(&dug, &beside), 1);

    // A creature-like thing for the queries: small footprint, hurt by lava.
    Thing walker{};
    walker.thing_class = TCls_Creature;
    walker.model = 1;
    walker.owner = 0;
    walker.footprint = 100;
    walker.position = beside;
    // Lava harms the walker when its model has lava damage and it is not flying. The checks below
    // lift one condition at a time, then set the damage back to 4 for the route requests.
    game.creature_stats[1].lava_damage = 4;
    EXPECT_EQ(creature_unharmed_by_lava(&walker), 0);
    walker.movement_flags = TMV_FLYING;
    EXPECT_EQ(creature_unharmed_by_lava(&walker), 1);
    walker.movement_flags = 0;
    game.creature_stats[1].lava_damage = 0;
    EXPECT_EQ(creature_unharmed_by_lava(&walker), 1);
    game.creature_stats[1].lava_damage = 4;

    EXPECT_EQ(creature_route_length(&walker, &beside, 0), 0) << "already there";
    const s32 length = creature_route_length(&walker, &dug, 0);
    const s32 straight = std::abs(dug.x - beside.x) + std::abs(dug.y - beside.y);
    // The two points are the centres of neighbouring slabs, 3 * 256 = 768 apart along one axis, so
    // the sum of both differences is the straight distance. The bound lets a route measure as
    // little as 537.
    EXPECT_GE(length, straight * 7 / 10) << "at least the straight distance";
    EXPECT_LT(length, NAV_NO_ROUTE_LENGTH);
    EXPECT_EQ(nav_lava_allowed, 0) << "the setting is cleared after the request";

    MapPosition reach{};
    creature_find_reachable_point_near(&walker, &dug, &reach, 0);
    // A target that can be reached is its own nearest reachable point, so the result has to be the
    // target unchanged.
    EXPECT_EQ(reach.x, dug.x);
    EXPECT_EQ(reach.y, dug.y);

    // A rock slab far from any floor gives no route.
    MapPosition rock = dug;
    bool found = false;
    for (s32 y = 1; y < 84 && !found; ++y)
        for (s32 x = 1; x < 84 && !found; ++x)
            if (nav_colour_is_solid(game.nav_map[(3 * y + 1) * MAP_SUBTILES + 3 * x + 1])) {
                rock.x = static_cast<u16>((3 * x + 1) * 256 + 128);
                rock.y = static_cast<u16>((3 * y + 1) * 256 + 128);
                found = true;
            }
    ASSERT_TRUE(found);
    EXPECT_EQ(creature_route_length(&walker, &rock, 0), NAV_NO_ROUTE_LENGTH);

    // A door of player 0 on the dug slab: locked, it blocks player 0's walker, not with
    // route flags; the byte map follows the lock.
    // The door kinds' slab kinds are not read from the data set yet: kind 1 stands on the
    // first animating slab kind here.
    const s16 door_slab = door_kind_info[1].orientation[0].slab_kind;
    door_kind_info[1].orientation[0].slab_kind = SLAB_KINDS_STATIC;
    Thing* door = thing_new_door(&dug, 1, 0, 0, 1);
    // The slab kind is put back before the assertion below, which would leave the test at once if
    // the door could not be made.
    door_kind_info[1].orientation[0].slab_kind = door_slab;
    ASSERT_NE(door, nullptr) << report_error_last();
    // As the door placement of a player does after creating the door.
    nav_map_update_area(3 * sx, 3 * sy, 3 * sx + 2, 3 * sy + 2);
    // Locked by player 0: (0 + 1) * 32 + 1 = 33.
    EXPECT_EQ(game.nav_map[(3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1], 33);
    EXPECT_EQ(routes_byte_fault(), "");
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    EXPECT_EQ(creature_route_length(&walker, &dug, 0), NAV_NO_ROUTE_LENGTH) << "its own locked door";
    EXPECT_LT(creature_route_length(&walker, &dug, 1), NAV_NO_ROUTE_LENGTH) << "route flags ignore doors";
    // The byte stays 33 and just the walker's owner changes, which shows that the lock stops
    // player 0's creatures and not those of player 1.
    walker.owner = 1;
    EXPECT_LT(creature_route_length(&walker, &dug, 0), NAV_NO_ROUTE_LENGTH) << "another's door can be broken";
    // Cleared so that the 1 expected below can come from door_unlock alone. No area update is
    // called here: unlocking and locking have to refresh the byte and the mesh themselves.
    game.nav_map_changed = 0;
    door_unlock(door);
    EXPECT_EQ(game.nav_map_changed, 1);
    EXPECT_EQ(game.nav_map[(3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1], 1);
    EXPECT_EQ(routes_byte_fault(), "");
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    walker.owner = 0;
    EXPECT_LT(creature_route_length(&walker, &dug, 0), NAV_NO_ROUTE_LENGTH) << "its own unlocked door";
    game.nav_map_changed = 0;
    door_lock(door);
    EXPECT_EQ(game.nav_map_changed, 1);
    EXPECT_EQ(door->door_locked, 1);
    EXPECT_EQ(game.nav_map[(3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1], 33);
    EXPECT_EQ(routes_byte_fault(), "");
    EXPECT_EQ(creature_route_length(&walker, &dug, 0), NAV_NO_ROUTE_LENGTH) << "locked again";
}

// The digs make the map differ from the one the level starts with, so a load that merely restored
// the starting map would fail.
TEST_F(RoutesLevel, ALoadRebuildsTheMeshFromTheSavedBytes) {
    start("level01", 1);
    for (u32 n = 0; n < 12; ++n) {
        s32 sx, sy;
        ASSERT_TRUE(next_dig(n, &sx, &sy));
        place_slab_type(SlK_PATH, 3 * sx + 1, 3 * sy + 1, game.neutral_player_number, 0);
    }
    const std::vector<u8> bytes(game.nav_map, game.nav_map + sizeof game.nav_map);
    const RoutesMeshView before = routes_mesh_view();
    ASSERT_EQ(savegame_save(0), 1);
    // Something else is built meanwhile: the mesh of a flat floor.
    triangulate_map(std::vector<u8>(MAP_SUBTILES * MAP_SUBTILES, 0).data());
    // The flat mesh has to look different from the saved one, or the comparison at the end would
    // pass even if the load rebuilt nothing.
    ASSERT_FALSE(routes_mesh_view() == before);
    report_error_reset();
    ASSERT_EQ(savegame_load(0), 1) << report_error_last();
    EXPECT_TRUE(std::vector<u8>(game.nav_map, game.nav_map + sizeof game.nav_map) == bytes);
    EXPECT_EQ(routes_byte_fault(), "");
    EXPECT_EQ(nav_map_triangulated(), game.nav_map);
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    EXPECT_TRUE(routes_mesh_view() == before);
}

} // namespace

namespace {

// The host's side of a resynchronisation with no other machine present: the record stays
// and every navigation state is rebuilt from the byte map, as each machine does.
TEST_F(RoutesLevel, AResynchronisationRebuildsTheMeshFromTheRecord) {
    start("level01", 1);
    for (u32 n = 0; n < 6; ++n) {
        s32 sx, sy;
        ASSERT_TRUE(next_dig(n, &sx, &sy));
        place_slab_type(SlK_PATH, 3 * sx + 1, 3 * sy + 1, game.neutral_player_number, 0);
    }
    const std::vector<u8> bytes(game.nav_map, game.nav_map + sizeof game.nav_map);
    const RoutesMeshView before = routes_mesh_view();
    triangulate_map(std::vector<u8>(MAP_SUBTILES * MAP_SUBTILES, 0).data());
    // The edge test is taken away and the mesh replaced, while the byte map stays as it is. The
    // resynchronisation has to bring both back from the record.
    nav_edge_test_set(nullptr);
    game.nav_map_changed = 0;
    // The rest of the test relies on this machine being the host, whose own record is the one that
    // stays.
    ASSERT_EQ(resync_host_player(), my_player_number);
    report_error_reset();
    resync_game_record();
    EXPECT_EQ(nav_reports(), "");
    EXPECT_TRUE(std::vector<u8>(game.nav_map, game.nav_map + sizeof game.nav_map) == bytes);
    EXPECT_EQ(game.nav_map_changed, 0) << "the map did not change: no walker's route is marked";
    EXPECT_EQ(nav_map_triangulated(), game.nav_map);
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    EXPECT_TRUE(routes_mesh_view() == before);
    // The level's own edge test is back: a door locked by player 0 stops its creatures.
    nav_door_owner = 0;
    // Both bytes are at level 1 and neither is lava, so the refusal can come from the door rule
    // alone: 33 is a door locked by player 0.
    EXPECT_EQ(routes_edge_test(1, 33), 0);
    // The door owner is a global, so it is set back to none for the tests that follow.
    nav_door_owner = -1;
}

} // namespace
