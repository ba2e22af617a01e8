// The possession view's rows narrowed by the walls about the camera: on small maps built
// here (a corridor with a branch, rooms joined by a passage with pillars, an open cave of
// scattered rock; walls up to the ceiling) every subtile a straight sight line from the
// camera reaches, found by brute force over sample points, stays inside the rows the
// narrowing leaves; in a corridor the narrowing does drop subtiles; a wall lower than the
// ceiling, or seen from above, hides nothing, nor does anything from inside what is drawn
// solid or from nearer a wall than the near cut allows.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/poly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTrimWidth = 320, kTrimHeight = 200;

// A map of open ground and walls, drawn in code.
struct TrimMap {
    std::vector<u8> solid = std::vector<u8>(256 * 256, 0);
    void fill(s32 x0, s32 y0, s32 x1, s32 y1, bool wall) {
        for (s32 y = y0; y <= y1; ++y)
            for (s32 x = x0; x <= x1; ++x) solid[size_t(y * 256 + x)] = wall;
    }
    bool at(s32 x, s32 y) const {
        return x >= 0 && x < 256 && y >= 0 && y < 256 && solid[size_t(y * 256 + x)];
    }
};

// Rock round a corridor running north and south through (128, 100..160), a branch east
// along row 120 and a dead end to the west along row 140.
TrimMap trim_corridor_map() {
    TrimMap m;
    m.fill(60, 60, 196, 196, true);
    m.fill(128, 100, 128, 160, false);
    m.fill(128, 120, 150, 120, false);
    m.fill(118, 140, 128, 140, false);
    return m;
}

// Two rooms joined by a passage: the west room has pillars, the passage leaves it by a
// door-wide gap in its east wall.
TrimMap trim_rooms_map() {
    TrimMap m;
    m.fill(60, 60, 196, 196, true);
    m.fill(110, 110, 124, 124, false);
    m.fill(114, 114, 114, 114, true);
    m.fill(120, 116, 121, 116, true);
    m.fill(116, 120, 116, 121, true);
    m.fill(125, 117, 140, 117, false);
    m.fill(141, 112, 152, 122, false);
    m.fill(146, 115, 146, 119, true);
    return m;
}

// Open ground with one subtile in six rock, scattered by a fixed hash, and open round
// (128, 128).
TrimMap trim_cave_map() {
    TrimMap m;
    for (s32 y = 40; y < 216; ++y)
        for (s32 x = 40; x < 216; ++x) {
            u32 h = u32(x) * 73856093u ^ u32(y) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            m.solid[size_t(y * 256 + x)] = (h % 6) == 0;
        }
    m.fill(127, 127, 129, 129, false);
    return m;
}

// Whether a straight line from the camera (in subtiles) to some sample point of subtile
// (tx, ty) crosses the inside of no wall but that subtile's own.
bool trim_sight_reaches(const TrimMap& m, double cx, double cy, s32 tx, s32 ty) {
    static const double kSamples[] = {0.01, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.99};
    std::vector<double> ts;
    for (double fy : kSamples)
        for (double fx : kSamples) {
            const double px = tx + fx, py = ty + fy, dx = px - cx, dy = py - cy;
            ts.assign({0.0, 1.0});
            for (s32 k = s32(std::floor(std::min(cx, px))); k <= s32(std::ceil(std::max(cx, px))); ++k)
                if (dx != 0) {
                    const double t = (k - cx) / dx;
                    if (t > 0 && t < 1) ts.push_back(t);
                }
            for (s32 k = s32(std::floor(std::min(cy, py))); k <= s32(std::ceil(std::max(cy, py))); ++k)
                if (dy != 0) {
                    const double t = (k - cy) / dy;
                    if (t > 0 && t < 1) ts.push_back(t);
                }
            std::sort(ts.begin(), ts.end());
            bool blocked = false;
            for (size_t i = 1; i < ts.size() && !blocked; ++i) {
                if (ts[i] - ts[i - 1] < 1e-12) continue;
                const double t = (ts[i] + ts[i - 1]) / 2, x = cx + t * dx, y = cy + t * dy;
                // Along a subtile edge the line is inside no subtile.
                if (std::abs(x - std::round(x)) < 1e-9 || std::abs(y - std::round(y)) < 1e-9) continue;
                const s32 sx = s32(std::floor(x)), sy = s32(std::floor(y));
                if (sx == tx && sy == ty) break;
                blocked = m.at(sx, sy);
            }
            if (!blocked) return true;
        }
    return false;
}

class Engine3dTrim : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_tables_init();
        screen_.assign(size_t(kTrimWidth) * kTrimHeight, 0);
        poly_set_screen(screen_.data(), kTrimWidth, kTrimHeight, kTrimWidth);
        saved_engine_ = engine;
        saved_mode_ = engine_view_mode;
        saved_view_kind_ = player_get(my_player_number)->view_kind;
        std::memset(game.map_elements, 0, sizeof game.map_elements);
        std::copy(game.columns, game.columns + 3, saved_columns_);
        saved_unrevealed_ = game.unrevealed_column;
        game.columns[0] = Column{};
        game.columns[0].solid_mask = 0x1f;
        game.columns[1] = game.columns[0];
        game.columns[2] = Column{};
        game.unrevealed_column = 0;
        engine_view_mode = 2;
        player_get(my_player_number)->view_kind = 1;
        engine.focal_length = 188;
        engine.revealed_mask = 1u << MAPEL_REVEALED_SHIFT;
        engine.camera_z = 300;
        lay(TrimMap{});
    }
    void TearDown() override {
        std::memset(game.map_elements, 0, sizeof game.map_elements);
        std::copy(saved_columns_, saved_columns_ + 3, game.columns);
        game.unrevealed_column = saved_unrevealed_;
        player_get(my_player_number)->view_kind = saved_view_kind_;
        engine = saved_engine_;
        engine_view_mode = saved_mode_;
    }

    // Walls five cubes high (column 1) and open floor (column 2), all seen by the local
    // player, under a ceiling `ceiling` cubes high over the floor and five over the walls.
    static void lay(const TrimMap& m, s32 ceiling = 5) {
        for (s32 i = 0; i < 256 * 256; ++i) {
            MapElement& e = game.map_elements[i];
            const bool wall = m.solid[size_t(i)];
            e.flags = wall ? MAPFL_SOLID : 0;
            e.data =
                (wall ? 1u : 2u) | engine.revealed_mask | (u32(wall ? 5 : ceiling) << MAPEL_CEILING_SHIFT);
        }
    }

    struct Rows {
        std::vector<RowExtent> disc, trimmed;
    };
    // The rows of the possession view from camera (x, y) in map units: the disc cut to the
    // wedge, and the same narrowed by the walls.
    static Rows rows_at(s32 x, s32 y, s32 heading, s32 radius) {
        engine.camera_x = x;
        engine.camera_y = y;
        engine.heading = heading;
        engine.view_radius = radius;
        row_extents_circle();
        Rows r;
        r.disc.assign(row_extents, row_extents + ROW_EXTENTS);
        row_extents_for_view(x / 256, y / 256);
        r.trimmed.assign(row_extents, row_extents + ROW_EXTENTS);
        return r;
    }

    // The subtiles the disc visits but the narrowed rows drop; each one a sight line reaches
    // is reported by `seen_but_dropped`.
    static s32 dropped(const TrimMap& m, s32 x, s32 y, const Rows& r, s32 radius,
                       std::string* seen_but_dropped) {
        const s32 cx = x / 256, cy = y / 256;
        s32 n = 0;
        for (s32 o = -radius; o <= radius; ++o) {
            const RowExtent& d = r.disc[size_t(o + ROW_EXTENT_ORIGIN)];
            const RowExtent& t = r.trimmed[size_t(o + ROW_EXTENT_ORIGIN)];
            const s32 row = cy + o - 1;
            if (row < 1 || row > 254) continue;
            for (s32 c = d.first; c < d.last; ++c) {
                const s32 col = cx + c;
                if (col < 1 || col > 254) continue;
                if (t.first < t.last && c >= t.first && c < t.last) continue;
                ++n;
                if (trim_sight_reaches(m, x / 256.0, y / 256.0, col, row))
                    *seen_but_dropped += " (" + std::to_string(col) + "," + std::to_string(row) + ")";
            }
        }
        return n;
    }

    std::vector<u8> screen_;
    Column saved_columns_[3] = {};
    u32 saved_unrevealed_ = 0;
    EngineState saved_engine_{};
    u8 saved_mode_ = 0;
    u8 saved_view_kind_ = 0;
};

TEST_F(Engine3dTrim, NoSubtileASightLineReachesIsDropped) {
    struct Case {
        const char* what;
        TrimMap (*map)();
        s32 x, y; // the camera, map units
    };
    const Case cases[] = {
        {"corridor, middle of a subtile", trim_corridor_map, 128 * 256 + 128, 130 * 256 + 128},
        {"corridor, west edge of a subtile", trim_corridor_map, 128 * 256 + 0, 130 * 256 + 200},
        {"corridor, on a subtile corner", trim_corridor_map, 128 * 256, 130 * 256},
        {"corridor, at the branch", trim_corridor_map, 128 * 256 + 250, 120 * 256 + 5},
        {"corridor, in the dead end", trim_corridor_map, 120 * 256 + 60, 140 * 256 + 255},
        {"rooms, among the pillars", trim_rooms_map, 117 * 256 + 100, 118 * 256 + 40},
        {"rooms, by the gap to the passage", trim_rooms_map, 123 * 256 + 200, 117 * 256 + 128},
        {"rooms, in the passage", trim_rooms_map, 132 * 256 + 30, 117 * 256 + 250},
        {"rooms, in the far room", trim_rooms_map, 143 * 256 + 128, 120 * 256 + 17},
        {"cave, middle of a subtile", trim_cave_map, 128 * 256 + 128, 128 * 256 + 128},
        {"cave, near a corner", trim_cave_map, 127 * 256 + 3, 129 * 256 + 252},
        {"cave, on a subtile corner", trim_cave_map, 129 * 256, 128 * 256},
    };
    for (const Case& k : cases) {
        const TrimMap m = k.map();
        lay(m);
        for (s32 radius : {12, 30})
            for (s32 heading : {0, 256, 512, 900, 1024, 1536, 2000}) {
                const Rows r = rows_at(k.x, k.y, heading, radius);
                std::string seen;
                dropped(m, k.x, k.y, r, radius, &seen);
                EXPECT_EQ(seen, "") << k.what << ", heading " << heading << ", radius " << radius
                                    << ": seen yet dropped";
            }
    }
}

TEST_F(Engine3dTrim, ACorridorDropsWhatItsWallsHide) {
    const TrimMap m = trim_corridor_map();
    lay(m);
    for (s32 heading : {0, 512, 1024, 1536}) {
        const s32 x = 128 * 256 + 128, y = 130 * 256 + 128;
        const Rows r = rows_at(x, y, heading, 30);
        std::string seen;
        EXPECT_GT(dropped(m, x, y, r, 30, &seen), 0) << "heading " << heading;
        // The camera's row keeps the corridor and its two walls.
        const RowExtent& own = r.trimmed[size_t(1 + ROW_EXTENT_ORIGIN)];
        EXPECT_LE(own.first, -1) << "heading " << heading;
        EXPECT_GE(own.last, 2) << "heading " << heading;
        EXPECT_GT(own.first, r.disc[size_t(1 + ROW_EXTENT_ORIGIN)].first) << "heading " << heading;
    }
    // Looking north up the corridor: its north end is row 100, rock beyond; the end wall
    // (row 99) is kept and every row behind it dropped.
    const Rows north = rows_at(128 * 256 + 128, 112 * 256 + 128, 0, 30);
    const RowExtent& end_wall = north.trimmed[size_t(99 - 112 + 1 + ROW_EXTENT_ORIGIN)];
    EXPECT_TRUE(end_wall.first <= 0 && end_wall.last >= 1) << "the end wall is kept";
    for (s32 row = 82; row <= 98; ++row) {
        const s32 o = row - 112 + 1;
        EXPECT_LT(north.disc[size_t(o + ROW_EXTENT_ORIGIN)].first,
                  north.disc[size_t(o + ROW_EXTENT_ORIGIN)].last);
        const RowExtent& e = north.trimmed[size_t(o + ROW_EXTENT_ORIGIN)];
        EXPECT_GE(e.first, e.last) << "row " << row << " lies behind the corridor's end wall";
    }
}

TEST_F(Engine3dTrim, AWallLowerThanTheCeilingIsLookedOver) {
    // One subtile of wall across the map, north of the camera.
    TrimMap m;
    m.fill(0, 120, 255, 120, true);
    const s32 x = 128 * 256 + 90, y = 126 * 256 + 30;
    auto kept_beyond = [&](s32 ceiling, s32 camera_z) {
        lay(m, ceiling);
        engine.camera_z = camera_z;
        const Rows r = rows_at(x, y, 0, 20);
        s32 n = 0;
        for (s32 row = 100; row < 120; ++row) {
            const RowExtent& e = r.trimmed[size_t(row - 126 + 1 + ROW_EXTENT_ORIGIN)];
            n += std::max(e.last - e.first, 0);
        }
        return n;
    };
    EXPECT_EQ(kept_beyond(5, 300), 0) << "a wall up to the ceiling hides what lies behind it";
    EXPECT_GT(kept_beyond(8, 300), 0) << "under a higher ceiling the wall is looked over";
    EXPECT_GT(kept_beyond(5, 5 * 256 + 10), 0) << "a camera above the wall looks over it";
}

TEST_F(Engine3dTrim, NothingIsDroppedInTheOpenInsideAWallOrHardByOne) {
    // No walls: the rows are the wedge's.
    const Rows open = rows_at(128 * 256 + 77, 128 * 256 + 190, 700, 30);
    for (size_t i = 0; i < open.disc.size(); ++i) {
        const RowExtent &d = open.disc[i], &t = open.trimmed[i];
        if (d.first >= d.last) continue;
        EXPECT_EQ(t.first, d.first) << "row offset " << s32(i) - ROW_EXTENT_ORIGIN;
        EXPECT_EQ(t.last, d.last) << "row offset " << s32(i) - ROW_EXTENT_ORIGIN;
    }
    // A camera inside rock sees every side from behind: nothing is hidden.
    TrimMap rock;
    rock.fill(60, 60, 196, 196, true);
    lay(rock);
    const Rows inside = rows_at(128 * 256 + 128, 128 * 256 + 128, 0, 30);
    for (size_t i = 0; i < inside.disc.size(); ++i) {
        EXPECT_EQ(inside.trimmed[i].first, inside.disc[i].first);
        EXPECT_EQ(inside.trimmed[i].last, inside.disc[i].last);
    }
    // Nor with the camera so near a wall that the near cut opens the rock behind it.
    lay(trim_corridor_map());
    const Rows by_wall = rows_at(128 * 256 + 128, 100 * 256 + 20, 0, 30);
    for (size_t i = 0; i < by_wall.disc.size(); ++i) {
        EXPECT_EQ(by_wall.trimmed[i].first, by_wall.disc[i].first);
        EXPECT_EQ(by_wall.trimmed[i].last, by_wall.disc[i].last);
    }
    // Nor from an open subtile the local player has not seen: it is drawn as solid rock.
    lay(trim_corridor_map());
    game.map_elements[130 * 256 + 128].data &= ~engine.revealed_mask;
    const Rows unseen = rows_at(128 * 256 + 128, 130 * 256 + 128, 0, 30);
    for (size_t i = 0; i < unseen.disc.size(); ++i) {
        EXPECT_EQ(unseen.trimmed[i].first, unseen.disc[i].first);
        EXPECT_EQ(unseen.trimmed[i].last, unseen.disc[i].last);
    }
}

} // namespace
