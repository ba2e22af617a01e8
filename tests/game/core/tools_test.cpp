#include "game/core/tools.h"

#include "game/core/create_services.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "library/dos/display.h"
#include "tests/game/core/frame_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

// A copy of a value, so that the checks never bind a reference to a packed field.
template <class T> T tools_val(T v) {
    return v;
}

// Coordinates are unsigned 16-bit, 256 units to a subtile. A height below zero is given as its
// wrapped value, so z = 0xFFFF stands for -1 wherever a routine reads z as signed.
MapPosition pos(u16 x, u16 y, u16 z = 0) {
    return MapPosition{x, y, z};
}

// Calls a routine of two positions with two values.
template <class F> auto V(F f, MapPosition a, MapPosition b) {
    // Taking the positions by value gives temporaries an address that stays valid until f has
    // returned, so a test can write pos(...) in place for routines that want pointers.
    return f(&a, &b);
}

// ---- Angles -------------------------------------------------------------------------

TEST(Angles, Difference) {
    // A full turn is 2048 and the result is the shorter way round, 0 to 1024. From 100 to 1200 is
    // 1100 one way, so 2048 - 1100 = 948 is expected. Inputs outside one turn are reduced first:
    // 4096 + 5 counts as 5, and -1 as 2047.
    struct Case {
        s32 a, b, d;
    } cases[] = {
        {0, 0, 0},        {0, 2047, 1},    {2047, 0, 1},     {0, 1024, 1024}, {1024, 0, 1024},
        {100, 1200, 948}, {0, 1025, 1023}, {4096 + 5, 3, 2}, {-1, 1, 2},      {512, 1536, 1024},
    };
    for (const auto& c : cases) EXPECT_EQ(tools_val(angle_difference(c.a, c.b)), tools_val(c.d)) << c.a << " " << c.b;
}

TEST(Angles, TurnDirection) {
    // 1 means turning towards larger angles, -1 towards smaller ones, 0 no turn. From 100 to 1200
    // the direct way is 1100, more than half a turn, so the answer is -1. At exactly half a turn
    // both ways are equally long and the plain order decides: 0 to 1024 gives 1, 1024 to 0 gives
    // -1.
    struct Case {
        s32 current, wanted, dir;
    } cases[] = {
        {0, 0, 0},     {0, 2047, -1},        {2047, 0, 1},    {0, 1024, 1},    {1024, 0, -1},
        {0, 1, 1},     {1, 0, -1},           {100, 1200, -1}, {1200, 100, 1},  {0, 1023, 1},
        {0, 1025, -1}, {2048, 2048 + 10, 1}, {512, 1536, 1},  {1536, 512, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_val(angle_turn_direction(c.current, c.wanted)), tools_val(c.dir))
            << c.current << " -> " << c.wanted;
}

TEST(Angles, Quadrant) {
    // The quadrants are centred on 0, 512, 1024 and 1536, which amounts to (a + 256) / 512 modulo
    // 4. So 255 gives 511 / 512 = 0, 256 gives 1, and 1792 gives 4, which is quadrant 0 again.
    struct Case {
        s32 a, q;
    } cases[] = {{0, 0},    {255, 0},  {256, 1},  {767, 1},  {768, 2}, {1279, 2},
                 {1280, 3}, {1791, 3}, {1792, 0}, {2047, 0}, {512, 1}, {1536, 3}};
    for (const auto& c : cases) EXPECT_EQ(tools_val(angle_quadrant(c.a)), tools_val(c.q)) << c.a;
}

TEST(Angles, DirectionBetweenPositions) {
    // The origin sits in the middle of the 16-bit range so that offsets of either sign stay clear
    // of a wrap. Angle 0 points to smaller y and 512 to larger x.
    const MapPosition o = pos(0x8000, 0x8000);
    struct Case {
        s32 dx, dy, angle;
    } cases[] = {
        {0, -300, 0},
        {300, 0, 512},
        {0, 300, 1024},
        {-300, 0, 1536},
        {300, -300, 256},
        {300, 300, 768},
        {-300, 300, 1280},
        {-300, -300, 1792},
        {-1, -300, 0}, // the table rounds down to a
                       // full turn, taken modulo
                       // 2048
        {-3, -300, 2046},
    };
    // The small offsets pin the table's rounding and not the exact arctangent: for (-3, -300) the
    // true angle is about 2044.7, yet 2046 is expected.
    for (const auto& c : cases) {
        const MapPosition t = pos(static_cast<u16>(o.x + c.dx), static_cast<u16>(o.y + c.dy));
        EXPECT_EQ(V(angle_xy_to, o, t), tools_val(c.angle)) << c.dx << "," << c.dy;
    }
}

// Here 1024 is level, 512 straight up and 1536 straight down, so a value between 512 and 1024
// means that the target lies higher.
TEST(Angles, PitchIsLevelAtEqualHeights) {
    for (u16 d : {1, 10, 256, 5000, 30000}) {
        // The largest distance, 30000, keeps both 100 + d and 30000 - d within 16 bits, so neither
        // target wraps to the other side.
        EXPECT_EQ(V(angle_pitch_to, pos(100, 100, 512), pos(static_cast<u16>(100 + d), 100, 512)), 1024) << d;
        EXPECT_EQ(V(angle_pitch_to, pos(30000, 30000, 0), pos(30000, static_cast<u16>(30000 - d), 0)), 1024)
            << d;
    }
    EXPECT_EQ(V(angle_pitch_to, pos(100, 100, 0), pos(100, 100, 300)), 512);  // straight up
    EXPECT_EQ(V(angle_pitch_to, pos(100, 100, 300), pos(100, 100, 0)), 1536); // straight down
    // z is signed: from -1 up to 0 is upward.
    EXPECT_EQ(V(angle_pitch_to, pos(100, 100, 0xFFFF), pos(100, 100, 0)), 512);
    // A run of 300 and a rise of 300 lies halfway between straight up (512) and level (1024).
    EXPECT_EQ(V(angle_pitch_to, pos(0, 0, 0), pos(300, 0, 300)), 768);
}

TEST(Angles, VectorFromAngles) {
    // For a level 100 the formula gives 1638400 - 65536 / 4 = 1622016, and 1622016 / 16384 = 99.
    // Straight up the cosine is 0, so nothing is taken off and the horizontal part stays 100:
    // pitch does not shorten it. At length 0 the remainder is -16384, or -1 unit, which angle 0
    // turns into y = 1.
    struct Case {
        s32 angle, pitch, length;
        s16 x, y, z;
    } cases[] = {
        // Level: the horizontal length is L - 1 (H = L x 16384 - cos(pitch) / 4).
        {512, 0, 100, 99, 0, 0},
        {0, 0, 100, 0, -99, 0},
        {1024, 0, 100, 0, 99, 0},
        {1536, 0, 100, -99, 0, 0},
        {512 + 2048, 2048, 100, 99, 0, 0}, // angles are masked
        // Straight up: the full length in both the horizontal and the vertical part.
        {512, 512, 100, 100, 0, 100},
        {512, 1536, 100, 100, 0, -100},
        // Length 0: H = -cos(pitch) / 4 leaves one unit of y, as the formula has it.
        {0, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        // Starting from 1 shows that the parts expected to be 0 are really written and not just
        // left alone.
        s16 v[3] = {1, 1, 1};
        vector_from_angles(c.angle, c.pitch, c.length, v);
        EXPECT_EQ(v[0], tools_val(c.x)) << c.angle << " " << c.pitch;
        EXPECT_EQ(v[1], tools_val(c.y)) << c.angle << " " << c.pitch;
        EXPECT_EQ(v[2], tools_val(c.z)) << c.angle << " " << c.pitch;
    }
    // Every direction keeps a horizontal length close to L.
    for (s32 a = 0; a < 2048; a += 37) {
        s16 v[3];
        vector_from_angles(a, 0, 1000, v);
        // A level vector of 1000 comes out as 999 by the formula above; the margin of 3 absorbs
        // the rounding of the two parts at oblique angles.
        const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1]);
        EXPECT_NEAR(len, 999.0, 3.0) << a;
    }
}

// ---- Distances ----------------------------------------------------------------------

TEST(Distances, RatioTable) {
    // Entry i is 8192 times the hypotenuse of a triangle with a long side of 1 and a short side of
    // i / 256. The longer side times the entry, divided by 8192, is therefore the distance: for 3
    // and 4 the ratio is 3 x 256 / 4 = 192, and 4 x 10240 / 8192 = 5.
    EXPECT_EQ(distance_ratio_table[0], 8192);
    EXPECT_EQ(distance_ratio_table[128], 9159);
    EXPECT_EQ(distance_ratio_table[192], 10240);
    EXPECT_EQ(distance_ratio_table[256], 11585);
    for (int i = 0; i <= 256; ++i) {
        const double want = std::round(8192.0 * std::sqrt(1.0 + (i / 256.0) * (i / 256.0)));
        ASSERT_EQ(distance_ratio_table[i], static_cast<s32>(want)) << i;
    }
}

TEST(Distances, TwoD) {
    // Results are cut off, not rounded. For (1, 1) the table gives 11585 / 8192 = 1.41, so 1; for
    // (65535, 65535) it gives 92678, where the true length is about 92680.5. The second pair of
    // rows shows that swapping the axes changes nothing.
    struct Case {
        s32 dx, dy, d;
    } cases[] = {{3, 4, 5},
                 {4, 3, 5},
                 {100, 100, 141},
                 {0, 0, 0},
                 {0, 7, 7},
                 {7, 0, 7},
                 {-3, -4, 5},
                 {256, 0, 256},
                 {1, 1, 1},
                 {65535, 65535, 92678},
                 {30000, 40000, 50000}};
    for (const auto& c : cases) {
        // A negative offset starts from the far edge, so that 65535 - 3 = 65532 stays in range;
        // starting from 0 it would wrap to a distance of 65533.
        const MapPosition a = pos(c.dx < 0 ? 65535 : 0, c.dy < 0 ? 65535 : 0);
        const MapPosition b = pos(static_cast<u16>(a.x + c.dx), static_cast<u16>(a.y + c.dy));
        EXPECT_EQ(V(get_2d_distance, a, b), tools_val(c.d)) << c.dx << "," << c.dy;
        // The variant with plain integers must give the same length from a shifted start,
        // including ends such as 10 + 65535 that no 16-bit position could hold.
        EXPECT_EQ(tools_val(get_2d_distance_xy(10, 20, 10 + c.dx, 20 + c.dy)), tools_val(c.d)) << c.dx << "," << c.dy;
    }
    // The table keeps the result within a fraction of a percent of the true length.
    for (s32 dx = 0; dx < 3000; dx += 131)
        for (s32 dy = 1; dy < 3000; dy += 97) {
            // The allowance is 0.3 percent for the steps of the ratio table plus one unit for the
            // cut-off fraction, which matters most at short distances.
            const double want = std::sqrt(double(dx) * dx + double(dy) * dy);
            ASSERT_NEAR(get_2d_distance_xy(0, 0, dx, dy), want, want * 0.003 + 1.0) << dx << "," << dy;
        }
    // Integer arguments far outside the map do not overflow into nonsense.
    EXPECT_EQ(get_2d_distance_xy(-1000000000, 0, 1000000000, 0), 2000000000);
    // The difference of 2000000000 still fits a signed 32-bit value, but its product with a table
    // entry of 8192 does not, so the scaling needs a wider type. The other side, 5, is too short
    // to move the ratio off 0 and adds nothing.
    EXPECT_EQ(get_2d_distance_xy(0, -1000000000, 5, 1000000000), 2000000000);
}

// Squared distances can be compared only while they fit: 65535 squared is 2^32 - 131072 + 1, and
// twice that modulo 2^32 leaves -262142, so the farthest pair would sort before a near one. The
// chessboard distance is the largest of the separate axis differences, for instance 20 out of 3
// and 20.
TEST(Distances, SquaredAndChessboard) {
    EXPECT_EQ(V(get_2d_distance_squared, pos(0, 0), pos(3, 4)), 25);
    EXPECT_EQ(V(get_2d_distance_squared, pos(3, 4), pos(0, 0)), 25);
    // Wraps in 32 bits for points too far apart: 2 x 65535^2 mod 2^32.
    EXPECT_EQ(V(get_2d_distance_squared, pos(0, 0), pos(65535, 65535)), -262142);

    EXPECT_EQ(V(get_chessboard_distance, pos(10, 10), pos(13, 30)), 20);
    EXPECT_EQ(V(get_chessboard_distance, pos(13, 30), pos(10, 10)), 20);
    EXPECT_EQ(get_chessboard_distance_xy(-5, 0, 5, 3), 10);
    EXPECT_EQ(V(get_3d_chessboard_distance, pos(0, 0, 0), pos(3, 4, 10)), 10);
    EXPECT_EQ(V(get_3d_chessboard_distance, pos(0, 0, 0xFFF6), pos(3, 4, 0)), 10); // z -10 to 0
    EXPECT_EQ(V(get_3d_chessboard_distance, pos(0, 0, 5), pos(30, 4, 0)), 30);
}

TEST(Positions, Equal) {
    // Each false case below differs from the first position in exactly one coordinate, so leaving
    // out any one comparison would be noticed.
    EXPECT_TRUE(V(positions_equal, pos(1, 2, 3), pos(1, 2, 3)));
    EXPECT_FALSE(V(positions_equal, pos(1, 2, 3), pos(1, 2, 4)));
    EXPECT_FALSE(V(positions_equal, pos(1, 2, 3), pos(2, 2, 3)));
    EXPECT_FALSE(V(positions_equal, pos(1, 2, 3), pos(1, 3, 3)));
}

// ---- Paths and errors ---------------------------------------------------------------

TEST(JoinPath, JoinsAndReusesItsBuffer) {
    // The two texts are joined as they are, with no separator put between them: "c" and "d" give
    // "cd". A folder therefore has to bring its own closing backslash.
    EXPECT_STREQ(join_path("C:\\VORLAK\\", "DATA\\TEXT.DAT"), "C:\\VORLAK\\DATA\\TEXT.DAT");
    // A returned pointer is good until the next call, which overwrites the text behind it. A
    // caller that needs two paths at once has to copy the first.
    const char* first = join_path("a", "b");
    const char* second = join_path("c", "d");
    EXPECT_EQ(first, second); // one shared buffer
    EXPECT_STREQ(second, "cd");
    EXPECT_STREQ(join_path(nullptr, "x"), "x");
    EXPECT_STREQ(join_path("x", nullptr), "x");
    // A previous result may be passed back in, on either side.
    join_path("LEVELS\\", "map");
    // The inner result lies in the very buffer the outer call writes to. On the right-hand side
    // this is the harder case: writing the new prefix first would destroy the "map00001" that is
    // still to be appended.
    EXPECT_STREQ(join_path(join_path("LEVELS\\", "map"), "00001.dat"), "LEVELS\\map00001.dat");
    join_path("map", "00001");
    EXPECT_STREQ(join_path("LEVELS\\", join_path("map", "00001")), "LEVELS\\map00001");
}

TEST(JoinPath, NeverWritesPastItsBuffer) {
    report_error_reset();
    const std::string a(200, 'a');
    // Together with the 200 characters of a this makes JOIN_PATH_SIZE - 1, which with the closing
    // zero fills the buffer exactly. One character more, below, has to give an empty text and one
    // counted error.
    const std::string fits(JOIN_PATH_SIZE - 1 - 200, 'b');
    EXPECT_EQ(tools_val(std::strlen(join_path(a.c_str(), fits.c_str()))), size_t(JOIN_PATH_SIZE - 1));
    EXPECT_EQ(report_error_count(), 0u);

    const std::string too_long = fits + "c";
    EXPECT_STREQ(join_path(a.c_str(), too_long.c_str()), ""); // refused, not cut off
    EXPECT_EQ(report_error_count(), 1u);
    const std::string huge(5000, 'z');
    EXPECT_STREQ(join_path(huge.c_str(), huge.c_str()), "");
    EXPECT_EQ(report_error_count(), 2u);
}

TEST(ReportError, ReturnsOneAndKeepsTheLastText) {
    report_error_reset();
    EXPECT_EQ(report_error_count(), 0u);
    EXPECT_STREQ(report_error_last(), "");
    // The report is put together as name, number and formatted text, separated by colons. The
    // result is 1 for both reports, and the last text replaces the one before while the count goes
    // on.
    EXPECT_EQ(report_error("packet", 120, "Bad action %d for player %d", 77, 3), 1);
    EXPECT_STREQ(report_error_last(), "packet:120: Bad action 77 for player 3");
    EXPECT_EQ(report_error("inits", 7, "plain"), 1);
    EXPECT_STREQ(report_error_last(), "inits:7: plain");
    EXPECT_EQ(report_error_count(), 2u);
    // A text longer than the kept report is cut, not overrun.
    const std::string long_text(1000, 'q');
    EXPECT_EQ(tools_val(report_error("file", 1, "%s", long_text.c_str())), 1);
    EXPECT_LT(std::strlen(report_error_last()), size_t(256));
    // Called just to show that it returns; nothing is checked after it.
    after_error_hook();
}

// ---- World fixtures -----------------------------------------------------------------

// An empty world: every subtile open from the floor up to a ceiling of 15 cubes, no
// things, neutral player 5, heroes 4, the local player 0.
class World : public ::testing::Test {
  protected:
    void SetUp() override {
        // This has to come first, since the lines below write into the record it clears.
        std::memset(&game, 0, sizeof game);
        // The ceiling lies just below the revealed bits, which start at bit 28. Fifteen fills bits
        // 24 to 27, so every subtile starts out hidden from all players.
        for (auto& e : game.map_elements) e.data = u32{15} << 24;
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        // The free list starts with thing 1, so index 0 is not offered as a free thing.
        for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
        // These two and the error count live outside the game record, so clearing it would leave
        // the values of an earlier test in place.
        my_player_number = 0;
        quit_level = 0;
        report_error_reset();
    }
    static MapElement& element(int x, int y) { return game.map_elements[y * MAP_SUBTILES + x]; }
    // Both maps are stored row by row. A slab covers three subtiles each way, so slab s has its
    // centre at subtile 3 x s + 1: slab 3 at 10, slab 5 at 16.
    static SlabMapEntry& slab(int sx, int sy) { return game.SlabMap[sy * MAP_SLABS + sx]; }
    // A position at the centre of subtile (x, y).
    static MapPosition at(int x, int y, int z = 128) {
        return MapPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
                           static_cast<u16>(z)};
    }
};

// A point test over a set of solid and lava subtiles that counts its calls.
struct TestMap {
    std::set<std::pair<int, int>> solid, lava;
    // The callback receives its context as const, so the counter has to be mutable to be raised
    // from inside the test.
    mutable int calls = 0;
    static s32 test(const MapPosition* p, const void* context) {
        const TestMap* m = static_cast<const TestMap*>(context);
        ++m->calls;
        const std::pair<int, int> key{p->x >> 8, p->y >> 8};
        // Solid is looked up before lava, so a subtile in both sets counts as blocked.
        if (m->solid.count(key)) return WALK_BLOCKED;
        if (m->lava.count(key)) return WALK_LAVA;
        return WALK_FREE;
    }
    // Adapts the three-way answer to the yes-or-no test of the 2D walks. Lava counts as open here,
    // and the call is still counted.
    static bool blocked(const MapPosition* p, const void* context) {
        return test(p, context) == WALK_BLOCKED;
    }
};

using Lines = World;

TEST_F(Lines, ThreeDWalkTable) {
    // Results are 0 for blocked, 1 for clear and 2 for clear but over lava. Lava does not end the
    // walk: a solid subtile after it still turns the result into 0. The end point is tested and
    // the start point is not, so a walker standing in a solid subtile can get out.
    struct Case {
        const char* what;
        MapPosition from, to;
        std::set<std::pair<int, int>> solid, lava;
        s32 result;
    } cases[] = {
        {"free straight line", at(10, 10), at(20, 10), {}, {}, 1},
        {"solid on the way", at(10, 10), at(20, 10), {{15, 10}}, {}, 0},
        {"solid at the end point", at(10, 10), at(20, 10), {{20, 10}}, {}, 0},
        {"the start point is never tested", at(10, 10), at(20, 10), {{10, 10}}, {}, 1},
        {"solid beyond the end", at(10, 10), at(20, 10), {{21, 10}}, {}, 1},
        {"lava on the way", at(10, 10), at(10, 20), {}, {{10, 14}}, 2},
        {"lava then solid", at(10, 10), at(10, 20), {{10, 18}}, {{10, 14}}, 0},
        // Diagonal steps also test the two subtiles beside the corner.
        {"diagonal, free", at(10, 10), at(13, 13), {}, {}, 1},
        {"diagonal, corner x side solid", at(10, 10), at(11, 11), {{11, 10}}, {}, 0},
        {"diagonal, corner y side solid", at(10, 10), at(11, 11), {{10, 11}}, {}, 0},
        {"diagonal, corner side lava", at(10, 10), at(11, 11), {}, {{10, 11}}, 2},
        {"backwards diagonal, corner side solid", at(11, 11), at(10, 10), {{10, 11}}, {}, 0},
        {"steep line along y", at(10, 10), at(12, 20), {{11, 15}}, {}, 0},
    };
    for (const auto& c : cases) {
        TestMap m;
        m.solid = c.solid;
        m.lava = c.lava;
        // False leaves out the door test, so the sets in m alone decide the result.
        EXPECT_EQ(tools_val(line_walk_3d(&c.from, &c.to, false, TestMap::test, &m)), tools_val(c.result)) << c.what;
    }
}

TEST_F(Lines, ThreeDSameColumnIsClearWithoutATest) {
    TestMap m;
    m.solid = {{10, 10}};
    const MapPosition low = at(10, 10, 0), high = at(10, 10, 2000);
    // Start and end share a solid subtile and the door test is on, yet the result is clear: with
    // no horizontal distance there is nothing to cross, whatever the heights.
    EXPECT_EQ(line_walk_3d(&low, &high, true, TestMap::test, &m), 1);
    EXPECT_EQ(tools_val(m.calls), 0);
    // One point per subtile crossed along the major axis.
    const MapPosition a = at(10, 10), b = at(17, 12);
    EXPECT_EQ(line_walk_3d(&a, &b, false, TestMap::test, &m), 1);
    // Columns 11 to 17 are seven points. The line also changes row twice, which can add corner
    // tests, so just a lower bound is checked.
    EXPECT_GE(tools_val(m.calls), 7);
}

TEST_F(Lines, DoorSlabsBlockTheMembersWithTheDoorTest) {
    // A door on slab (5, 3): its centre subtile (16, 10) has the door flag.
    element(16, 10).flags = 0x40;
    const MapPosition from = at(10, 10), to = at(25, 10);
    TestMap m;
    // The set of solid subtiles is empty, so the 0 can come from nothing but the door flag; the
    // same walk with the door test off is clear.
    EXPECT_EQ(line_walk_3d(&from, &to, true, TestMap::test, &m), 0);
    EXPECT_EQ(line_walk_3d(&from, &to, false, TestMap::test, &m), 1);
    EXPECT_EQ(line_of_sight_3d(&from, &to), 0);
    EXPECT_EQ(line_of_sight_3d_lava_blocks(&from, &to), 0);
    EXPECT_EQ(line_is_walkable_for_player(&from, &to, 0), 0);
    // With a null last argument these two pass the flagged subtile, unlike the three checks before
    // them.
    EXPECT_EQ(line_of_sight_3d_except_door(&from, &to, nullptr), 1);
    EXPECT_EQ(line_is_walkable_no_doors(&from, &to, nullptr), 1);
    // The last subtile row and column have no slab: walking there reads nothing beyond the map.
    const MapPosition edge_a = at(250, 255), edge_b = at(255, 255);
    EXPECT_EQ(line_walk_3d(&edge_a, &edge_b, true, TestMap::test, &m), 1);
    EXPECT_EQ(line_of_sight_3d(&edge_b, &edge_a), 1);
}

TEST_F(Lines, LavaForTheMembers) {
    game.nav_map[10 * MAP_SUBTILES + 14] = 0x10; // lava at (14, 10)
    const MapPosition from = at(10, 10), to = at(20, 10);
    // The same lava subtile gets three treatments: the walkable tests report it as 2, the sight
    // test that stops at lava returns 0, and the plain sight test ignores it and returns 1.
    EXPECT_EQ(line_is_walkable_for_player(&from, &to, 0), 2);
    EXPECT_EQ(line_is_walkable_no_doors(&from, &to, nullptr), 2);
    EXPECT_EQ(line_of_sight_3d_lava_blocks(&from, &to), 0);
    EXPECT_EQ(line_of_sight_3d(&from, &to), 1);
    const MapPosition p = at(14, 10);
    EXPECT_EQ(walk_point_test_for_player(&p, 0), WALK_LAVA);
    EXPECT_EQ(walk_point_test_except_door(&p, nullptr), WALK_LAVA);
    const MapPosition q = at(15, 10);
    EXPECT_EQ(walk_point_test_for_player(&q, 0), WALK_FREE);
    EXPECT_EQ(walk_point_test_except_door(&q, nullptr), WALK_FREE);
}

TEST_F(Lines, TwoDWalks) {
    TestMap m;
    // from = to: nothing is tested.
    const MapPosition a = at(10, 10);
    EXPECT_EQ(line_walk_2d(&a, &a, TestMap::blocked, &m), 1);
    EXPECT_EQ(line_of_sight_2d(&a, &a), 1);
    EXPECT_EQ(tools_val(m.calls), 0);
    // Steps of 80 along the major axis; the start point is tested, the end point is not.
    const MapPosition b{static_cast<u16>(a.x + 799), a.y, a.z};
    // The points lie at offsets 0, 80 and so on up to 720, which makes ten.
    EXPECT_EQ(line_walk_2d(&a, &b, TestMap::blocked, &m), 1);
    EXPECT_EQ(tools_val(m.calls), 10); // (799 + 1) / 80
    m.solid = {{10, 10}};
    EXPECT_EQ(line_walk_2d(&a, &b, TestMap::blocked, &m), 0);
    // The start is at x = 10 x 256 + 128 = 2688, so the point 640 further on is 3328 = 13 x 256,
    // the first unit of subtile 13. The shorter line below ends at 3320, still in subtile 12.
    m.solid = {{13, 10}};
    const MapPosition c{static_cast<u16>(a.x + 3 * 256 + 10), a.y, a.z}; // ends inside (13, 10)
    EXPECT_EQ(line_walk_2d(&a, &c, TestMap::blocked, &m), 0);
    const MapPosition d{static_cast<u16>(a.x + 2 * 256 + 120), a.y, a.z}; // stops short of it
    EXPECT_EQ(line_walk_2d(&a, &d, TestMap::blocked, &m), 1);
    // Backwards and diagonal.
    m.solid = {{8, 8}};
    const MapPosition e = at(7, 7);
    EXPECT_EQ(line_walk_2d(&a, &e, TestMap::blocked, &m), 0);
    m.solid = {};
    EXPECT_EQ(line_walk_2d(&a, &e, TestMap::blocked, &m), 1);
    // Without rooms on the map no step stays in room 3; room 0 (none) is kept.
    EXPECT_EQ(line_stays_in_room(&a, &e, 3), 0);
    EXPECT_EQ(line_stays_in_room(&a, &e, 0), 1);
}

TEST_F(Lines, StepUntilSolidOnAnOpenMap) {
    const MapPosition from = at(100, 100, 256);
    MapPosition out{};
    step_position_until_solid(&from, &out, 512, 0, 100, 3); // east
    // Three steps of 100 make exactly 300 here, without the unit that vector_from_angles loses on
    // a level vector.
    EXPECT_EQ(tools_val(out.x), tools_val(from.x + 300));
    EXPECT_EQ(tools_val(out.y), tools_val(from.y));
    EXPECT_EQ(tools_val(out.z), tools_val(from.z));
    step_position_until_solid(&from, &out, 0, 0, 100, 2); // north
    EXPECT_EQ(tools_val(out.x), tools_val(from.x));
    EXPECT_EQ(tools_val(out.y), tools_val(from.y - 200));
    // Even at pitch 512 the horizontal part is not shortened, so the position moves a full 100
    // south as well as 100 up.
    step_position_until_solid(&from, &out, 2048 + 1024, 512, 100, 1); // south, masked; pitch up
    EXPECT_EQ(tools_val(out.y), tools_val(from.y + 100));
    EXPECT_EQ(tools_val(out.z), tools_val(from.z + 100));
    step_position_until_solid(&from, &out, 512, 0, 100, 0);
    // With no steps to take, the output still receives the start position.
    EXPECT_TRUE(positions_equal(&out, &from));
}

// ---- Map queries --------------------------------------------------------------------

using Queries = World;

TEST_F(Queries, SubtileRevealedAndOwned) {
    // Subtile (10, 10) lies on slab (3, 3), centre subtile (10, 10).
    auto reveal = [](int x, int y, int player) { element(x, y).data |= u32{1} << (28 + player); };
    reveal(10, 10, 1);
    slab(3, 3).owner = 1;
    // The checks build on each other, so their order matters. The last argument also admits
    // neutral path slabs; without it the slab has to belong to the player. In both modes the
    // subtile must be revealed to that player.
    EXPECT_TRUE(subtile_revealed_and_owned(10, 10, 1, false));
    EXPECT_FALSE(subtile_revealed_and_owned(10, 10, 2, false)); // not revealed to 2
    reveal(10, 10, 2);
    EXPECT_FALSE(subtile_revealed_and_owned(10, 10, 2, true)); // revealed, not owned
    slab(3, 3).owner = 5;                                      // neutral
    EXPECT_FALSE(subtile_revealed_and_owned(10, 10, 2, true)); // not a path
    slab(3, 3).kind = 10;                                      // path
    EXPECT_TRUE(subtile_revealed_and_owned(10, 10, 2, true));
    EXPECT_FALSE(subtile_revealed_and_owned(10, 10, 2, false));
    element(10, 10).flags = 0x10; // solid
    EXPECT_FALSE(subtile_revealed_and_owned(10, 10, 2, true));
    element(10, 10).flags = 0;
    // Revealing goes by subtile while owner and kind go by slab, so (9, 9) needs its own bit
    // although it shares slab (3, 3). The door flag is read at the slab's centre, so it also
    // refuses (9, 9).
    reveal(9, 9, 2);
    EXPECT_TRUE(subtile_revealed_and_owned(9, 9, 2, true));
    element(10, 10).flags = 0x40; // door on the slab's centre
    EXPECT_FALSE(subtile_revealed_and_owned(9, 9, 2, true));
    // Outside 0..254, and players without revealed bits.
    EXPECT_FALSE(subtile_revealed_and_owned(255, 9, 2, true));
    EXPECT_FALSE(subtile_revealed_and_owned(9, -1, 2, true));
    EXPECT_FALSE(subtile_revealed_and_owned(9, 9, 4, true));
    EXPECT_FALSE(subtile_revealed_and_owned(9, 9, 5, true));
}

TEST_F(Queries, MouseY) {
    // The display record and the pixel scale are not part of the game record, so the test saves
    // them here and puts them back at the end.
    const DisplayRecord saved = ztDisplay;
    const s32 saved_scale = pixel_scale;
    ztDisplay.pointer_y = 100;
    ztDisplay.screen_mode = 1;
    pixel_scale = 2;
    EXPECT_EQ(get_mouse_y(), 200);
    pixel_scale = 1;
    // In mode 13 without the front end's data, 100 becomes 60 and 10 becomes 0, which fits taking
    // off 40 and stopping at 0. With the data loaded the pointer is returned unchanged. The other
    // mode multiplies by the pixel scale instead.
    ztDisplay.screen_mode = 13;
    frontend_data_loaded = 0;
    EXPECT_EQ(get_mouse_y(), 60);
    ztDisplay.pointer_y = 10;
    EXPECT_EQ(get_mouse_y(), 0);
    frontend_data_loaded = 1;
    EXPECT_EQ(get_mouse_y(), 10);
    frontend_data_loaded = 0;
    ztDisplay = saved;
    pixel_scale = saved_scale;
}

TEST_F(Queries, AllianceToggle) {
    // Each other player is one bit: player 3 is 8 and player 0 is 1, so both together give 9, and
    // a second call for the same player clears its bit. The change is one-sided, since player 3's
    // own record stays 0.
    alliance_toggle(1, 3);
    EXPECT_EQ(tools_val(game.players[1].alliances), 0x08);
    alliance_toggle(1, 0);
    EXPECT_EQ(tools_val(game.players[1].alliances), 0x09);
    alliance_toggle(1, 3);
    EXPECT_EQ(tools_val(game.players[1].alliances), 0x01);
    EXPECT_EQ(tools_val(game.players[3].alliances), 0x00);
    alliance_toggle(7, 1); // no such player: nothing
    alliance_toggle(1, 9);
    EXPECT_EQ(tools_val(game.players[1].alliances), 0x01);
}

// ---- Things -------------------------------------------------------------------------

using Things = World;

TEST_F(Things, VelocityRoutines) {
    Thing& t = game.things[5];
    t.one_turn_velocity = Vector3{1, 2, 3};
    const s16 v[3] = {10, -20, 30};
    // The values are added to what the thing already has, as in 2 - 20 = -18, and the flag marks
    // the turn velocity as pending.
    thing_add_turn_velocity(&t, v);
    EXPECT_EQ(tools_val(t.one_turn_velocity.x), 11);
    EXPECT_EQ(tools_val(t.one_turn_velocity.y), -18);
    EXPECT_EQ(tools_val(t.one_turn_velocity.z), 33);
    EXPECT_EQ(tools_val(t.motion_flags & TMF_TURN_VELOCITY_PENDING), TMF_TURN_VELOCITY_PENDING);
    t.pending_velocity = Vector3{5, 6, 7};
    thing_clear_pending_velocity(&t);
    EXPECT_EQ(tools_val(t.pending_velocity.x), 0);
    EXPECT_EQ(tools_val(t.pending_velocity.y), 0);
    EXPECT_EQ(tools_val(t.pending_velocity.z), 0);
}

TEST_F(Things, MoveKeepsSubtiles) {
    Thing t{};
    t.footprint = 100; // through the table: 206, half 103
    t.height = 200;
    // Both edges have to stay in their subtiles, which allows for different distances each way.
    // Moving to 921 puts them at 818 and 1024, still subtiles 3 and 4; at 920 the right edge is
    // 1023 and falls back to 3. Upwards the top counts: 50 + 200 = 250 stays in the cube, 56 + 200
    // = 256 does not.
    struct Case {
        MapPosition from, to;
        bool keeps;
    } cases[] = {
        {{1000, 1000, 0}, {1001, 1000, 0}, true},
        {{1000, 1000, 0}, {1000, 1000, 50}, true},
        // Half width 103: the left edge 897 is in subtile 3, the right edge 1103 in 4.
        {{1000, 1000, 0}, {1126, 1000, 0}, true},  // left edge 1023
        {{1000, 1000, 0}, {1127, 1000, 0}, false}, // left edge 1024
        {{1000, 1000, 0}, {921, 1000, 0}, true},   // right edge 1024
        {{1000, 1000, 0}, {920, 1000, 0}, false},  // right edge 1023
        {{1000, 1000, 0}, {1000, 1127, 0}, false},
        {{1000, 1000, 0}, {1000, 921, 0}, true},
        {{1000, 1000, 0}, {1000, 1000, 56}, false}, // the top 256 reaches the next cube
        {{1000, 1000, 0}, {1000, 1000, 256}, false},
        {{1000, 1000, 0xFFFF}, {1000, 1000, 0}, false}, // z is signed
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_val(thing_move_keeps_subtiles(&t, &c.from, &c.to)), tools_val(c.keeps))
            << c.to.x << "," << c.to.y << "," << c.to.z;
    // Footprints beyond the table follow the same rule instead of reading past it.
    t.footprint = 2000; // 206 + 256 x 8 = 2254, half 1127
    // With a half width of 1127 the edges move from 8873 and 11127 to 8874 and 11128, which stay
    // in subtiles 34 and 43.
    const MapPosition a{10000, 10000, 0}, b{10001, 10000, 0};
    EXPECT_TRUE(thing_move_keeps_subtiles(&t, &a, &b));
}

TEST_F(Things, ControllingPlayer) {
    Thing& t = game.things[3];
    t.owner = 2;
    // An owner is not enough: without the controlled flag the result is null, and with it the
    // owner picks the player record.
    EXPECT_EQ(thing_controlling_player(&t), nullptr);
    t.in_use_flags = TF_CONTROLLED;
    EXPECT_EQ(thing_controlling_player(&t), tools_val(&game.players[2]));
    t.owner = 5; // no player record
    EXPECT_EQ(thing_controlling_player(&t), nullptr);
}

TEST_F(Things, AnimationHelpers) {
    // Graphic 7 (the first kind's rest) has one frame a view, graphic 0 (its stand) six.
    const frame_table::Installed frames;
    ASSERT_TRUE(frames.taken);
    // The speed is frames x 256 / turns, cut off: one frame over 300 turns gives 256 / 300 = 0.
    // Zero or negative turns give 0 as well.
    EXPECT_EQ(get_anim_speed_for_turns(0, 1), 6 * 256);
    EXPECT_EQ(get_anim_speed_for_turns(0, 256), 6);
    EXPECT_EQ(get_anim_speed_for_turns(7, 1), 256);
    EXPECT_EQ(get_anim_speed_for_turns(7, 256), 1);
    EXPECT_EQ(get_anim_speed_for_turns(7, 300), 0);
    EXPECT_EQ(get_anim_speed_for_turns(7, 0), 0); // no division by zero
    EXPECT_EQ(get_anim_speed_for_turns(7, -5), 0);

    Thing t{};
    t.model = 3;
    // The graphics table is a global outside the game record, so the slot is kept here and written
    // back at the end.
    const u16 kept = creature_graphics[3][2];
    creature_graphics[3][2] = 48;
    graphic_remap_tables[0][48] = 49;
    graphic_remap_tables[1][48] = -1;
    active_sprite_set = 0;
    EXPECT_EQ(get_creature_anim_sprite(&t, 2), 49);
    active_sprite_set = 2;
    EXPECT_EQ(get_creature_anim_sprite(&t, 2), 48);
    EXPECT_EQ(get_creature_anim_sprite(&t, 22), 0); // no such slot
    t.model = 40;                                   // no such model
    EXPECT_EQ(get_creature_anim_sprite(&t, 2), 0);
    active_sprite_set = 0;
    graphic_remap_tables[0][48] = -1;
    creature_graphics[3][2] = kept;
}

// ---- Checksums ----------------------------------------------------------------------

TEST_F(Things, Checksums) {
    Thing& t = game.things[10];
    t.in_use_flags = TF_IN_USE;
    t.index = 10;
    t.position = MapPosition{1000, 2000, 0xFFFF}; // z -1
    t.health = -5;
    t.owner = 3;
    t.thing_class = TCls_Object;
    t.model = 7;
    t.facing = 100;
    // The sum of 3005 is multiplied by the thing's index, so equal things in different places give
    // different values. The facing of 100 is set but does not enter this sum.
    EXPECT_EQ(thing_checksum(&t), (1000 + 2000 - 1 - 5 + 3 + 1 + 7) * 10);

    // A creature adds its frame, frame count and its current instance with its counter.
    Thing& c = game.things[11];
    c = t;
    c.index = 11;
    c.thing_class = TCls_Creature;
    c.current_frame = 2;
    c.frame_count = 8;
    c.control_number = 4;
    game.creature_controls[4].instance_id = 6;
    game.creature_controls[4].instance_turn = 0xFFFE; // -2
    // The creature's class 5 in place of 1 makes 3009, and the four extra values add 14: 3023 x
    // 11. The instance counter is read as signed, so 0xFFFE takes off 2.
    EXPECT_EQ(thing_checksum(&c), (1000 + 2000 - 1 - 5 + 3 + 5 + 7 + 2 + 8 + 6 - 2) * 11);

    // The packet-file sum leaves out ambient sounds and things not in use.
    Thing& amb = game.things[12];
    amb = t;
    amb.thing_class = TCls_AmbientSnd;
    Thing& unused = game.things[13];
    unused = t;
    unused.in_use_flags = 0;
    // This sum takes position, facing and owner, without health, class, model or the index factor.
    // Things 10 and 11 each give 3102. The count of things in use is still 0 here, so a thing's
    // own flag decides whether it is included.
    const s32 one = 1000 + 2000 - 1 + 100 + 3;
    EXPECT_EQ(packet_file_checksum(), 2 * one);

    // Wraps in 32 bits.
    t.position = MapPosition{65535, 65535, 0x7FFF};
    t.index = 2047;
    const u32 s = 65535u + 65535u + 0x7FFFu - 5u + 3u + 1u + 7u;
    EXPECT_EQ(thing_checksum(&t), static_cast<s32>(s * 2047u));
}

// ---- End of a level -----------------------------------------------------------------

using EndOfLevel = World;

TEST_F(EndOfLevel, PointsTable) {
    // A single-player win adds a tenth of the best score for each level number: 1000 at level 5
    // gives 1500, and a loss gives half of that. For 333 at level 1 the sum is 366, and half is
    // 183. In a network game the level does not matter: a win doubles the score and a loss keeps
    // it.
    struct Case {
        bool network, won;
        u8 level;
        s32 best;
        u32 points;
    } cases[] = {
        {false, true, 5, 1000, 1500}, {false, false, 5, 1000, 750}, {true, true, 5, 1000, 2000},
        {true, false, 5, 1000, 1000}, {false, true, 0, 333, 333},   {false, false, 1, 333, 183},
        {false, true, 20, 10, 30},
    };
    for (const auto& c : cases) {
        // A player's first outcome is final, so without a fresh world the later cases for player 1
        // would be ignored.
        SetUp();
        game.game_flags = c.network ? GNF_NETWORK : 0;
        game.level_number = c.level;
        game.dungeons[1].best_attraction_score = c.best;
        if (c.won)
            set_player_won(&game.players[1]);
        else
            set_player_lost(&game.players[1]);
        EXPECT_EQ(tools_val(game.players[1].victory_state), tools_val(c.won ? VICTORY_WON : VICTORY_LOST));
        EXPECT_EQ(tools_val(game.dungeons[1].level_points), tools_val(c.points))
            << c.network << c.won << int(c.level) << " " << c.best;
        EXPECT_EQ(tools_val(game.dungeons[1].level_won), tools_val(c.won ? 1u : 0u));
    }
}

TEST_F(EndOfLevel, TheFirstOutcomeStays) {
    game.GameTurn = 1000;
    game.level_number = 5;
    game.dungeons[2].best_attraction_score = 1000;
    set_player_won(&game.players[2]);
    // The message turn lies 300 turns after the outcome. The later calls, made at turn 2000 with a
    // higher score, must not move it or the points.
    EXPECT_EQ(tools_val(game.players[2].end_message_turn), 1300u);
    game.GameTurn = 2000;
    game.dungeons[2].best_attraction_score = 5000;
    set_player_lost(&game.players[2]);
    set_player_won(&game.players[2]);
    EXPECT_EQ(tools_val(game.players[2].victory_state), VICTORY_WON);
    EXPECT_EQ(tools_val(game.dungeons[2].level_points), 1500u);
    EXPECT_EQ(tools_val(game.players[2].end_message_turn), 1300u);
}

TEST_F(EndOfLevel, LosingEmptiesTheHandAndEndsPowers) {
    game.GameTurn = 50;
    Dungeon& d = game.dungeons[0];
    for (int i = 0; i < 8; ++i) d.hand_things[i] = 9;
    d.hand_count = 8;
    d.dungeon_flags = DGF_COMPUTER_ASSIST;
    game.transfer_creature_kind = 7;
    game.transfer_creature_level = 3;
    // The dungeon's POWER_SIGHT eye is thing 1 in use.
    game.things_in_use = 1;
    game.things[1].in_use_flags = TF_IN_USE;
    game.things[1].index = 1;
    d.sight_eye = 1;
    set_player_lost(&game.players[0]);
    for (u16 h : d.hand_things) EXPECT_EQ(h, 0);
    EXPECT_EQ(tools_val(d.hand_count), 0);
    EXPECT_EQ(tools_val(d.sight_eye), 0);
    EXPECT_EQ(tools_val(game.things[1].in_use_flags), 0); // deleted
    EXPECT_EQ(tools_val(d.dungeon_flags & DGF_COMPUTER_ASSIST), 0);
    EXPECT_EQ(tools_val(game.transfer_creature_kind), 0); // the local player lost
    EXPECT_EQ(tools_val(game.transfer_creature_level), 0);
    EXPECT_EQ(tools_val(game.players[0].end_message_turn), 350u);
    // Another player losing keeps the creature to carry over.
    game.transfer_creature_kind = 7;
    // Player 1 is not the local player, so the creature to carry over stays.
    set_player_lost(&game.players[1]);
    EXPECT_EQ(tools_val(game.transfer_creature_kind), 7);
    // In a network game there is no end message turn.
    game.game_flags = GNF_NETWORK;
    set_player_lost(&game.players[2]);
    // The turn is still 50, so 350 would stand here if the network flag were ignored.
    EXPECT_EQ(tools_val(game.players[2].end_message_turn), 0u);
}

TEST_F(EndOfLevel, LevelEnd) {
    // The level to continue with rises by one from its own value, not from the level played:
    // winning 106 gives 4, not 107. Levels 100 and 105 count as bonus levels and leave it at 3,
    // though it is still selected. A loss or a network game selects 0 but does quit, while a
    // result of another player changes nothing.
    struct Case {
        bool network, won, local;
        u8 level;
        u8 continue_after;
        u32 selected_after;
        u8 quit;
    } cases[] = {
        {false, true, true, 3, 4, 4, 1},   {false, true, true, 100, 3, 3, 1}, // bonus level
        {false, true, true, 105, 3, 3, 1}, {false, true, true, 106, 4, 4, 1},
        {false, false, true, 3, 3, 0, 1},  {false, true, false, 3, 3, 0, 0}, // not the local player
        {true, true, true, 3, 3, 0, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        game.game_flags = c.network ? GNF_NETWORK : 0;
        game.level_number = c.level;
        game.continue_level = 3;
        my_player_number = c.local ? 1 : 0;
        if (c.won)
            level_end_won(&game.players[1]);
        else
            level_end_lost(&game.players[1]);
        EXPECT_EQ(tools_val(game.continue_level), tools_val(c.continue_after)) << int(c.level);
        EXPECT_EQ(tools_val(game.selected_level), tools_val(c.selected_after)) << int(c.level);
        EXPECT_EQ(quit_level, tools_val(c.quit)) << int(c.level);
    }
    // Both globals lie outside the game record, so they are put back for tests that do not run on
    // this fixture.
    my_player_number = 0;
    quit_level = 0;
}

} // namespace
