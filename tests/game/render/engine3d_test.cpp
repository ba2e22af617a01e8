// The renderer's mathematics, its render list and the faults it mends: matrices that stay
// orthonormal, the heading's depth axis and facing weights, the near and depth edges of the
// projections, the culling and clipping of triangles, the pool's limit, the order the lists
// are drawn in, the split of near triangles, the marching lines, the ground mapping's
// determinants and the shade table's 64 levels.
#include <gtest/gtest.h>

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/poly.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kEngineWidth = 320, kEngineHeight = 200;

class Engine3d : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_tables_init();
        screen_.assign(size_t(kEngineWidth) * kEngineHeight, 0);
        poly_set_screen(screen_.data(), kEngineWidth, kEngineHeight, kEngineWidth);
        saved_engine_ = engine;
        saved_mode_ = engine_view_mode;
        engine.centre_x = kEngineWidth / 2;
        engine.centre_y = kEngineHeight / 2;
        engine.focal_length = 188;
        engine.view_radius = 30;
        engine.far_distance = 30 * 256;
        engine.fog_start = 1000000;
        engine.fog_end = engine.far_distance;
        engine.fog_range = 1;
        engine.near_distance_1 = 4 * 256;
        engine.near_distance_2 = 3 * 256;
        engine.zoom = 10000;
        matrix_identity(&camera_matrix);
        render_list_reset();
        saved_fade_.assign(colour_tables, colour_tables + kTablesFileSize);
        page_.assign(65536, 0);
    }
    void TearDown() override {
        engine = saved_engine_;
        engine_view_mode = saved_mode_;
        std::copy(saved_fade_.begin(), saved_fade_.end(), colour_tables);
        render_list_reset();
        for (u16 t : used_textures_) texture_block_pointers[t] = nullptr;
    }

    // A vertex at a camera-relative view position, projected in perspective.
    static MapVertex near_vertex(s32 x, s32 y, s32 z, u16 shade = 0x2000) {
        MapVertex v{};
        v.view_x = x;
        v.view_y = y;
        v.view_z = z;
        v.shade = shade;
        project_perspective(&v, &camera_matrix);
        return v;
    }

    // A texture of one colour in block `texture`.
    void texture_of_colour(u16 texture, u8 colour) {
        pages_.emplace_back(65536, colour);
        texture_block_pointers[texture] = pages_.back().data();
        used_textures_.push_back(texture);
    }

    s32 elements_of_kind(u8 kind) const {
        s32 n = 0;
        const u8* pool = render_pool_base();
        for (u32 list : render_depth_lists)
            for (u32 at = list; at != 0;) {
                const auto* head = reinterpret_cast<const RenderElementHead*>(pool + at - 1);
                n += head->kind == kind;
                at = head->next;
            }
        return n;
    }

    std::vector<u8> screen_;
    std::vector<u8> saved_fade_;
    std::vector<u8> page_;
    std::vector<std::vector<u8>> pages_;
    std::vector<u16> used_textures_;
    EngineState saved_engine_{};
    u8 saved_mode_ = 0;
};

TEST_F(Engine3d, RotationsKeepTheMatrixOrthonormal) {
    EngineMatrix m;
    matrix_identity(&m);
    u32 seed = 1;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        matrix_rotate_about_row(&m, s32(seed >> 8) & 2047, 1 + s32((seed >> 4) % 3));
    }
    for (int r = 0; r < 3; ++r) {
        const s64 length2 = s64(m.m[r][0]) * m.m[r][0] + s64(m.m[r][1]) * m.m[r][1] + s64(m.m[r][2]) * m.m[r][2];
        EXPECT_NEAR(double(length2) / (16384.0 * 16384.0), 1.0, 0.002) << "row " << r;
        EXPECT_EQ(m.m[r][3], m.m[r][0] * m.m[r][1]) << "the product term of row " << r;
        for (int q = r + 1; q < 3; ++q) {
            const s64 dot = s64(m.m[r][0]) * m.m[q][0] + s64(m.m[r][1]) * m.m[q][1] + s64(m.m[r][2]) * m.m[q][2];
            EXPECT_LE(std::abs(dot) >> 14, 16) << "rows " << r << " and " << q;
        }
    }
}

// The product form gives the ordinary row-times-vector product.
TEST_F(Engine3d, TheProductFormRotatesAsTheMatrixDoes) {
    EngineMatrix m;
    matrix_identity(&m);
    matrix_rotate_about_row(&m, 300, 2);
    matrix_rotate_about_row(&m, 266, 1);
    const s32 points[][3] = {{0, 0, 0}, {256, -512, 7000}, {-7936, 2048, -3000}, {31, 17, -5}};
    for (const auto& p : points) {
        s32 out[3];
        matrix_rotate_point(&m, p[0], p[1], p[2], out);
        for (int i = 0; i < 3; ++i) {
            const s64 plain = (s64(m.m[i][0]) * p[0] + s64(m.m[i][1]) * p[1] + s64(m.m[i][2]) * p[2]) >> 14;
            EXPECT_EQ(out[i], plain) << "component " << i;
        }
    }
}

TEST_F(Engine3d, TheHeadingTurnsTheDepthAxisAndTheLitSides) {
    struct Case {
        s32 heading;
        s32 depth_x, depth_z; // row 2: the depth axis in view x and view z
        FacingWeights weights;
    };
    const Case cases[] = {
        {0, 0, 16384, {0, 0, 16384, 0}},    // facing north: the south faces are lit
        {512, 16384, 0, {0, 0, 0, 16384}},  // facing east: the west faces
        {1024, 0, -16384, {16384, 0, 0, 0}}, // facing south: the north faces
        {1536, -16384, 0, {0, 16384, 0, 0}}, // facing west: the east faces
    };
    for (const Case& c : cases) {
        EngineMatrix m;
        matrix_identity(&m);
        matrix_rotate_about_row(&m, c.heading, 2);
        const FacingWeights w = view_facing_weights(&m);
        SCOPED_TRACE(testing::Message() << "heading " << c.heading);
        EXPECT_NEAR(m.m[2][0], c.depth_x, 2);
        EXPECT_NEAR(m.m[2][2], c.depth_z, 2);
        EXPECT_NEAR(w.north, c.weights.north, 2);
        EXPECT_NEAR(w.east, c.weights.east, 2);
        EXPECT_NEAR(w.south, c.weights.south, 2);
        EXPECT_NEAR(w.west, c.weights.west, 2);
    }
}

TEST_F(Engine3d, BitRunsFindTheBottomRunAndTheFloatingRun) {
    struct Case {
        u8 mask, run, start, end;
    };
    const Case cases[] = {{0x00, 0, 0, 0}, {0x1f, 5, 0, 0}, {0xe7, 3, 5, 8}, {0x13, 2, 4, 5},
                          {0xff, 8, 0, 0}, {0x02, 0, 1, 2}, {0x81, 1, 7, 8}, {0x0d, 1, 2, 4}};
    for (const Case& c : cases) {
        const BitRun& b = bit_run_tables[c.mask];
        EXPECT_EQ(int(b.run), int(c.run)) << "mask " << int(c.mask);
        EXPECT_EQ(int(b.start), int(c.start)) << "mask " << int(c.mask);
        EXPECT_EQ(int(b.end), int(c.end)) << "mask " << int(c.mask);
    }
}

TEST_F(Engine3d, TheWibbleTableIsTheSameEveryTime) {
    s32 first[4][32][8];
    std::memcpy(first, wibble_table, sizeof first);
    engine_tables_init();
    EXPECT_EQ(std::memcmp(first, wibble_table, sizeof first), 0);
    // The first draw of seed 0 is 9439: block 1 entry 0 takes x = 9439 mod 127 - 63.
    EXPECT_EQ(wibble_table[1][0][WIB_X], 9439 % 127 - 63);
    for (int k = 0; k < 32; ++k)
        for (int f = 0; f < 8; ++f) {
            EXPECT_EQ(wibble_table[0][k][f], 0);
            EXPECT_EQ(wibble_table[3][k][f], 0);
        }
}

TEST_F(Engine3d, ProjectionsMarkTheNearAndClampTheDepth) {
    // At z' = 32 a vertex is projected in perspective; at 31 it is flagged and put at 8
    // times its offset.
    const MapVertex at32 = near_vertex(100, 50, 32);
    EXPECT_EQ(at32.flags & MVF_TOO_NEAR, 0);
    const s64 f = s64(188) * 65536 / 32;
    EXPECT_EQ(at32.screen_x, 160 + s32((f * 100) >> 16));
    EXPECT_EQ(at32.screen_y, 100 - s32((f * 50) >> 16));
    const MapVertex at31 = near_vertex(10, 5, 31);
    EXPECT_EQ(at31.flags & 0x103, 0x103);
    EXPECT_EQ(at31.screen_x, 160 + 80);
    EXPECT_EQ(at31.screen_y, 100 - 40);
    // Near levels from the detail distances, far beyond the radius.
    EXPECT_EQ(near_vertex(0, 0, 3 * 256 - 1).flags & 3, 3);
    EXPECT_EQ(near_vertex(0, 0, 3 * 256).flags & 3, 1);
    EXPECT_EQ(near_vertex(0, 0, 4 * 256).flags & 3, 0);
    EXPECT_NE(near_vertex(0, 0, 30 * 256 + 1).flags & MVF_FAR, 0);
    // The dungeon view's depth key: (z' + radius x 256) / 2, 0 below 32, 11232 at the top.
    engine.view_radius = 10;
    struct Case {
        s32 z, depth;
    };
    for (const Case& c : {Case{62 - 2560, 0}, Case{64 - 2560, 32}, Case{0, 1280}, Case{2 * 11231 - 2560, 11231},
                          Case{2 * 11232 - 2560, 11232}, Case{60000, 11232}}) {
        MapVertex v{};
        v.view_z = c.z;
        project_dungeon_view(&v, &camera_matrix);
        EXPECT_EQ(v.view_z, c.depth) << "z " << c.z;
    }
}

// A basis whose determinant vanishes at its working precision, or is zero although the
// screen y steps are not, maps to (0, 0) and says so instead of dividing by zero.
TEST_F(Engine3d, GroundMappingNeverDividesByAVanishingDeterminant) {
    struct Case {
        const char* name;
        GroundBasis basis;
        s32 ok;
    };
    const Case cases[] = {
        {"along the ground", {10, 20, 500, 0, 300, 0, 0, -100}, 0},
        {"parallel axes", {10, 20, 400, 200, 800, 400, 0, -100}, 0},
        {"axes too short", {10, 20, 1, 1, 1, 2, 0, -1}, 0},
        {"tiny and skewed", {0, 0, 40, 3, 2, 30, 0, -5}, 0},
        {"a real view", {-120, 700, 30000, 0, 0, -21000, 0, -27000}, 1},
    };
    for (const Case& c : cases) {
        s32 gx = 99, gy = 99;
        EXPECT_EQ(view_screen_to_ground_quarters(&c.basis, 123, 45, &gx, &gy), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(gx, 0) << c.name;
            EXPECT_EQ(gy, 0) << c.name;
        }
    }
    // A real basis maps the projection of a ground point back to it, in quarter subtiles.
    const GroundBasis b = cases[4].basis;
    struct Point {
        s32 qx, qy;
    };
    for (const Point p : {Point{400, 512}, Point{12, 1000}, Point{1019, 3}}) {
        const s32 sx = b.origin_x + s32((s64(b.x_axis_x) * p.qx + s64(b.y_axis_x) * p.qy) / 1024);
        const s32 sy = b.origin_y + s32((s64(b.x_axis_y) * p.qx + s64(b.y_axis_y) * p.qy) / 1024);
        s32 gx, gy;
        ASSERT_EQ(view_screen_to_ground_quarters(&b, sx, sy, &gx, &gy), 1);
        EXPECT_NEAR(gx, p.qx, 1);
        EXPECT_NEAR(gy, p.qy, 1);
    }
    // The pick over such a basis takes the first map element and subtile (0, 0).
    for (const Case& c : cases) {
        if (c.ok) continue;
        ground_basis = c.basis;
        pointer_pick.hit_x = pointer_pick.hit_y = 77;
        view_pick_map_point(100, 100);
        EXPECT_EQ(pointer_pick.element, &game.map_elements[0]) << c.name;
        EXPECT_EQ(pointer_pick.hit_x, 0) << c.name;
        EXPECT_EQ(pointer_pick.hit_y, 0) << c.name;
    }
}

TEST_F(Engine3d, TrianglesAreCulledAndNearOnesClippedAtDepth32) {
    struct Case {
        const char* name;
        s32 z[3];
        bool back;
        s32 plain, near;
    };
    const Case cases[] = {
        {"far", {2000, 2000, 2000}, false, 1, 0},
        {"back face", {2000, 2000, 2000}, true, 0, 0},
        {"near, none too near", {500, 600, 700}, false, 0, 1},
        {"one vertex nearer than 32: a quad", {10, 500, 500}, false, 0, 2},
        {"two nearer than 32: a smaller triangle", {10, 10, 500}, false, 0, 1},
        {"all three nearer than 32", {10, 20, 30}, false, 0, 0},
    };
    for (const Case& c : cases) {
        render_list_reset();
        MapVertex p = near_vertex(-100, 100, c.z[0]), q = near_vertex(100, 100, c.z[1]),
                  r = near_vertex(100, -100, c.z[2]);
        if (c.back)
            emit_near_triangle(1, &p, &r, &q, 5, -1);
        else
            emit_near_triangle(1, &p, &q, &r, 5, -1);
        EXPECT_EQ(elements_of_kind(REK_TRIANGLE), c.plain) << c.name;
        EXPECT_EQ(elements_of_kind(REK_NEAR_TRIANGLE), c.near) << c.name;
    }
    // Wholly left of the window: the outcode drops it before the pool is touched.
    render_list_reset();
    MapVertex p = near_vertex(-9000, 100, 2000), q = near_vertex(-8000, 100, 2000), r = near_vertex(-8000, -100, 2000);
    emit_near_triangle(1, &p, &q, &r, 5, -1);
    EXPECT_EQ(element_pool_next, 0u);
}

// With room for one more element only, a triangle split into a quad keeps its first half,
// and later elements of the frame are dropped without a word.
TEST_F(Engine3d, AFullPoolDropsWhatDoesNotFit) {
    element_pool_next = ELEMENT_POOL_SIZE - 232;
    MapVertex p = near_vertex(-100, 100, 10), q = near_vertex(100, 100, 500), r = near_vertex(100, -100, 500);
    emit_near_triangle(1, &p, &q, &r, 5, -1);
    EXPECT_EQ(elements_of_kind(REK_NEAR_TRIANGLE), 1);
    EXPECT_EQ(element_pool_dropped, 1u);
    MapVertex a = near_vertex(-100, 100, 2000), b = near_vertex(100, 100, 2000), c = near_vertex(100, -100, 2000);
    emit_near_triangle(1, &a, &b, &c, 5, -1);
    EXPECT_EQ(elements_of_kind(REK_TRIANGLE), 0);
    EXPECT_EQ(element_pool_dropped, 2u);
    EXPECT_LE(element_pool_next, ELEMENT_POOL_SIZE);
}

// Lists are drawn far to near: list 1 last of all, list 0 never.
TEST_F(Engine3d, ListOneIsDrawnLastAndListZeroNever) {
    for (u32 s = 0; s < 64; ++s)
        for (u32 k = 0; k < 256; ++k) fade_table[s * 256 + k] = u8(k);
    texture_of_colour(10, 11);
    texture_of_colour(20, 22);
    texture_of_colour(30, 33);
    auto square = [](s32 list, u16 texture, s32 x0) {
        for (int half = 0; half < 2; ++half) {
            auto* e = static_cast<TriangleElement*>(render_element_new(list, sizeof(TriangleElement), REK_TRIANGLE));
            ASSERT_NE(e, nullptr);
            e->head.texture = texture;
            const PolyVertex tl{x0, 10, 0, 0, 32 << 16}, tr{x0 + 100, 10, 31 << 16, 0, 32 << 16},
                br{x0 + 100, 110, 31 << 16, 31 << 16, 32 << 16}, bl{x0, 110, 0, 31 << 16, 32 << 16};
            if (half == 0) {
                e->vertex[0] = tl, e->vertex[1] = tr, e->vertex[2] = br;
            } else {
                e->vertex[0] = br, e->vertex[1] = bl, e->vertex[2] = tl;
            }
        }
    };
    square(1, 10, 50);  // the top layer
    square(400, 20, 50); // far below it, and over the same pixels
    square(0, 30, 120);  // never drawn
    view3d_draw_list();
    EXPECT_EQ(screen_[size_t(60 * kEngineWidth + 100)], 11);
    EXPECT_EQ(std::count(screen_.begin(), screen_.end(), u8(33)), 0);
    EXPECT_EQ(std::count(screen_.begin(), screen_.end(), u8(22)), 0);
}

TEST_F(Engine3d, NearTrianglesSplitAsDeepAsTheirVerticesAsk) {
    for (u32 s = 0; s < 64; ++s)
        for (u32 k = 0; k < 256; ++k) fade_table[s * 256 + k] = u8(k);
    texture_of_colour(40, 44);
    struct Case {
        u8 split;
        u32 pieces;
    };
    long whole = 0;
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 2}, Case{4, 4}, Case{6, 4}, Case{9, 6}, Case{11, 16}}) {
        render_list_reset();
        std::fill(screen_.begin(), screen_.end(), u8(0));
        MapVertex p = near_vertex(-200, 150, 400), q = near_vertex(200, 150, 400), r = near_vertex(200, -150, 400);
        emit_near_triangle(1, &p, &q, &r, 40, -1);
        ASSERT_EQ(elements_of_kind(REK_NEAR_TRIANGLE), 1);
        auto* e = reinterpret_cast<NearTriangleElement*>(render_pool_base());
        e->head.split = c.split;
        view3d_draw_list();
        EXPECT_EQ(engine_frame_counts.triangles_drawn, c.pieces) << "split kind " << int(c.split);
        // However it is split the triangle covers the same pixels.
        if (c.split == 0) {
            whole = std::count(screen_.begin(), screen_.end(), u8(44));
        } else {
            EXPECT_NEAR(double(std::count(screen_.begin(), screen_.end(), u8(44))), double(whole),
                        double(whole) * 0.02)
                << "split kind " << int(c.split);
        }
    }
    // All three vertices at near level 2 give the deepest split.
    EXPECT_EQ(near_split_table[3 * 4 + 3 + 3 * 16], 11);
    EXPECT_EQ(near_split_table[1 * 4 + 1 + 0 * 16], 1);
}

// The colours march one step a game turn towards the end the line was given from, whichever
// end that is: a line and its reverse march in opposite directions on the screen.
TEST_F(Engine3d, AMarchingLineRunsTheSameWayFromEitherEnd) {
    auto row_at = [&](s32 turn, s32 from, s32 to) {
        game.GameTurn = u32(turn);
        std::fill(screen_.begin(), screen_.end(), u8(0));
        view_draw_marching_line(from, 50, to, 50, 1);
        return std::vector<u8>(screen_.begin() + 50 * kEngineWidth, screen_.begin() + 51 * kEngineWidth);
    };
    for (s32 turn : {0, 5, 15}) {
        const std::vector<u8> forward = row_at(turn, 10, 200), forward_next = row_at(turn + 1, 10, 200);
        const std::vector<u8> reverse = row_at(turn, 200, 10), reverse_next = row_at(turn + 1, 200, 10);
        for (s32 x = 11; x < 199; ++x) {
            EXPECT_EQ(forward_next[size_t(x)], forward[size_t(x + 1)]) << "turn " << turn << " x " << x;
            EXPECT_EQ(reverse_next[size_t(x)], reverse[size_t(x - 1)]) << "turn " << turn << " x " << x;
        }
        EXPECT_NE(forward[10], 0);
        EXPECT_NE(forward[200], 0);
        EXPECT_EQ(forward[201], 0);
    }
    // A line whose two ends lie left of the window is not drawn at all.
    std::fill(screen_.begin(), screen_.end(), u8(0));
    view_draw_line_element(-10, 10, -1, 100, 1);
    EXPECT_EQ(std::count(screen_.begin(), screen_.end(), u8(0)), long(screen_.size()));
    game.GameTurn = 0;
}

// A face brighter than the table's 64 levels (a tagged top at a bright vertex) is drawn at
// level 63, and a level stepped below 0 at level 0: no row past the table is read.
TEST_F(Engine3d, ShadesStayWithinTheSixtyFourLevels) {
    MapVertex p{}, q{}, r{};
    p.screen_x = 10, p.screen_y = 10, q.screen_x = 100, q.screen_y = 10, r.screen_x = 100, r.screen_y = 100;
    p.shade = q.shade = r.shade = 0x3f00;
    emit_tagged_triangle(1, &p, &q, &r, 5);
    const auto* e = reinterpret_cast<const TriangleElement*>(render_pool_base());
    ASSERT_EQ(e->head.kind, REK_TRIANGLE);
    for (const PolyVertex& v : e->vertex) EXPECT_EQ(v.shade >> 16, 63);

    // The drawer itself: rows 0..63 give colour 1, whatever lies after the table gives 2.
    for (u32 i = 0; i < kFadeTableSize; ++i) fade_table[i] = 1;
    for (u32 i = 0; i < kGhostTableSize; ++i) ghost_table[i] = 2;
    poly_render_mode = PRM_TEXTURE_LIT;
    poly_texture = page_.data();
    struct Case {
        s32 a, b, c; // vertex levels, 16.16
    };
    for (const Case& c : {Case{70 << 16, 68 << 16, 90 << 16}, Case{0, 0, 200 << 16}, Case{-(5 << 16), 0, 3 << 16},
                          Case{63 << 16, 0, 63 << 16}}) {
        std::fill(screen_.begin(), screen_.end(), u8(0));
        const PolyVertex a{20, 20, 0, 0, c.a}, b{300, 30, 31 << 16, 0, c.b}, d{40, 190, 0, 31 << 16, c.c};
        poly_draw_triangle_gradient(&a, &b, &d);
        EXPECT_GT(std::count(screen_.begin(), screen_.end(), u8(1)), 1000);
        EXPECT_EQ(std::count(screen_.begin(), screen_.end(), u8(2)), 0);
    }
}

} // namespace
