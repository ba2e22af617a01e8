// The renderer's fixed-point mathematics: the engine tables, the matrices, the projections
// of the two views and the mapping from a screen point back to the ground.
#include "game/core/position.h"
#include "game/core/setup.h"
#include "game/render/engine3d.h"
#include "library/general/maths.h"

#include <algorithm>
#include <cstdlib>

// Builds the lookup tables and does the 14-bit fixed-point work that takes map corners to screen
// pixels, with 0x4000 standing for one. Rotations are multiplied onto an EngineMatrix, whose
// fourth entry in each row caches the product of the first two. matrix_rotate_point depends on
// that cache, so code that writes coefficients directly must refresh it before projecting. The
// projections then place the rotated point using the shared engine settings and flag it against
// poly_target. In the other direction, view_screen_to_ground measures from the origin that
// project_camera_origin leaves in ground_basis.
BitRun bit_run_tables[256];
// Indexed by wibble kind, then entry, then component. engine_tables_init leaves blocks 0 and 3 at
// zero, so those kinds displace nothing.
s32 wibble_table[4][32][8];
s32 wibble_phase = 0;
const s32 view_radius_choices[4] = {15, 20, 25, 30};
GroundBasis ground_basis;

namespace {

bool engine_tables_built = false;

// Drops a 16-bit fraction to 14 bits: a sine of 65536 becomes 0x4000.
s32 sin14(s32 angle) {
    return angle_sine(u32(angle)) >> 2;
}
s32 cos14(s32 angle) {
    return angle_cosine(u32(angle)) >> 2;
}
s32 mul14(s64 a, s64 b) {
    return s32((a * b) >> 14);
}

} // namespace

void engine_tables_init() {
    for (int v = 0; v < 256; ++v) {
        int run = 0;
        while (run < 8 && (v >> run) & 1) ++run;
        int start = run;
        while (start < 8 && !((v >> start) & 1)) ++start;
        BitRun& b = bit_run_tables[v];
        // For v = 0x33 the two low bits give run 2, the gap ends at start 4 and the highest set
        // bit puts end at 6. Holes between start and end are not recorded: 0x51 gives run 1, start
        // 4, end 7.
        b.run = u8(run);
        if (start >= 8) {
            // Nothing is set above the bottom run; row_cells takes a start of 0 to mean there is
            // no floating run.
            b.start = 0;
            b.end = 0;
        } else {
            int end = 8;
            while (end > start && !((v >> (end - 1)) & 1)) --end;
            b.start = u8(start);
            b.end = u8(end);
        }
    }
    for (auto& block : wibble_table)
        for (auto& entry : block)
            for (s32& value : entry) value = 0;
    u32 seed = 0;
    auto draw = [&seed] {
        // The seed restarts at 0 on each call, so the tables are repeatable. The first draw is
        // 9439, making the first WIB_X 9439 % 127 - 63 = -22. Adding or reordering draws changes
        // the values that follow.
        seed = (seed * 9377 + 9439) % 65536;
        return s32(seed % 65447);
    };
    for (int k = 0; k < 32; ++k) {
        s32* one = wibble_table[1][k];
        one[WIB_X] = draw() % 127 - 63;
        one[WIB_Y] = (draw() % 127 - 63) / 3;
        one[WIB_Z] = draw() % 127 - 63;
        one[WIB_SHADE] = draw() % 2048 - 1024;
        // Kind 2 gets only its sideways offsets here; wibble_update_frame writes height and shade
        // for the first 16 entries.
        s32* two = wibble_table[2][k];
        two[WIB_X] = draw() % 127 - 63;
        two[WIB_Z] = draw() % 127 - 63;
    }
    wibble_phase = 0;
    engine_tables_built = true;
}

bool engine_tables_ready() {
    return engine_tables_built;
}

void matrix_refresh_products(EngineMatrix* matrix) {
    for (auto& row : matrix->m) row[3] = row[0] * row[1];
}

void matrix_identity(EngineMatrix* matrix) {
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) matrix->m[i][k] = i == k ? 0x4000 : 0;
    matrix_refresh_products(matrix);
}

void matrix_transform_vector(s32 out[3], const EngineMatrix* matrix, const s32 v[3]) {
    // The sums keep their 14 extra fraction bits, so callers shift them down. Collecting them in r
    // first lets out and v be the same array.
    s32 r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = s32(s64(matrix->m[i][0]) * v[0] + s64(matrix->m[i][1]) * v[1] + s64(matrix->m[i][2]) * v[2]);
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

void matrix_multiply(EngineMatrix* out, const EngineMatrix* a, const EngineMatrix* b) {
    // Built in a local because premultiply passes the same matrix as input and output.
    EngineMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            s64 sum = 0;
            for (int j = 0; j < 3; ++j) sum += s64(a->m[i][j]) * b->m[j][k];
            r.m[i][k] = s32(sum >> 14);
        }
    matrix_refresh_products(&r);
    *out = r;
}

void matrix_normalise_row(EngineMatrix* matrix, s32 row) {
    s32* m = matrix->m[row];
    // The squares are summed in 32 bits, so the row must be shorter than about 46340; a unit row
    // is 16384.
    const u32 length = ZtSqrL(u32(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]));
    if (length == 0) return;
    for (int k = 0; k < 3; ++k) m[k] = s32(s64(m[k]) * 0x4000 / s64(length));
    m[3] = m[0] * m[1];
}

void matrix_normalise_column(EngineMatrix* matrix, s32 column) {
    auto& m = matrix->m;
    // The added 1 keeps a zero column from dividing by zero, at the cost of a slightly short
    // result: a measured length of 16384 scales 16384 to 16383.
    const u32 length = ZtSqrL(u32(m[0][column] * m[0][column] + m[1][column] * m[1][column] +
                                  m[2][column] * m[2][column])) + 1;
    for (int i = 0; i < 3; ++i) m[i][column] = s32(s64(m[i][column]) * 0x4000 / s64(length));
    matrix_refresh_products(matrix);
}

void vector_cross(s32 out[3], const s32 a[3], const s32 b[3]) {
    const s32 x = a[1] * b[2] - a[2] * b[1];
    const s32 y = a[2] * b[0] - a[0] * b[2];
    const s32 z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

namespace {

// Premultiplies the matrix by the rotation r (14-bit coefficients).
void premultiply(EngineMatrix* matrix, const s32 r[3][3]) {
    EngineMatrix rotation;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) rotation.m[i][k] = r[i][k];
    // The rotation is the left operand, so it acts after whatever the matrix already does.
    matrix_multiply(matrix, &rotation, matrix);
}

} // namespace

void matrix_rotate_x(s32 angle, EngineMatrix* matrix) {
    const s32 sn = sin14(angle), cs = cos14(angle);
    const s32 r[3][3] = {{0x4000, 0, 0}, {0, cs, -sn}, {0, sn, cs}};
    premultiply(matrix, r);
}
void matrix_rotate_y(s32 angle, EngineMatrix* matrix) {
    const s32 sn = sin14(angle), cs = cos14(angle);
    const s32 r[3][3] = {{cs, 0, sn}, {0, 0x4000, 0}, {-sn, 0, cs}};
    premultiply(matrix, r);
}
void matrix_rotate_z(s32 angle, EngineMatrix* matrix) {
    const s32 sn = sin14(angle), cs = cos14(angle);
    const s32 r[3][3] = {{cs, -sn, 0}, {sn, cs, 0}, {0, 0, 0x4000}};
    premultiply(matrix, r);
}

// Turns the other two rows about the chosen row, numbered 1 to 3, then squares the three up again.
// Other values of which leave the matrix alone.
void matrix_rotate_about_row(EngineMatrix* matrix, s32 angle, s32 which) {
    if (which < 1 || which > 3) return;
    const int axis = which - 1;
    const s32 sn = sin14(angle), cs = cos14(angle);
    const s32* u = matrix->m[axis];
    const s32 t = 0x4000 - cs;
    s32 r[3][3];
    for (int i = 0; i < 3; ++i) {
        // Axis-angle rotation with the row as unit axis. For the axis (0x4000, 0, 0) the diagonal
        // becomes 0x4000, cs, cs and the result equals the one in matrix_rotate_x.
        const s32 uu = mul14(u[i], u[i]);
        r[i][i] = uu + mul14(0x4000 - uu, cs);
    }
    const s32 xy = mul14(t, mul14(u[0], u[1])), xz = mul14(t, mul14(u[0], u[2])),
              yz = mul14(t, mul14(u[1], u[2]));
    const s32 sx = mul14(sn, u[0]), sy = mul14(sn, u[1]), sz = mul14(sn, u[2]);
    r[0][1] = xy - sz;
    r[1][0] = xy + sz;
    r[0][2] = xz + sy;
    r[2][0] = xz - sy;
    r[1][2] = yz - sx;
    r[2][1] = yz + sx;
    EngineMatrix rotation;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) rotation.m[i][k] = r[i][k];
    for (int row = 0; row < 3; ++row) {
        if (row == axis) continue;
        s32 v[3] = {matrix->m[row][0], matrix->m[row][1], matrix->m[row][2]};
        matrix_transform_vector(v, &rotation, v);
        for (int k = 0; k < 3; ++k) matrix->m[row][k] = v[k] >> 14;
    }
    auto& m = matrix->m;
    // Row 2 keeps its direction and the others are rebuilt from cross products, so rounding from
    // repeated turns cannot skew the axes. Row 1 must be normalised before row 0 is derived from
    // it.
    matrix_normalise_row(matrix, 2);
    s32 c[3];
    vector_cross(c, m[2], m[0]);
    for (int k = 0; k < 3; ++k) m[1][k] = c[k] >> 14;
    matrix_normalise_row(matrix, 1);
    vector_cross(c, m[1], m[2]);
    for (int k = 0; k < 3; ++k) m[0][k] = c[k] >> 14;
    matrix_normalise_row(matrix, 0);
    matrix_refresh_products(matrix);
}

void matrix_rotate_point(const EngineMatrix* matrix, s32 x, s32 y, s32 z, s32 out[3]) {
    const auto& m = matrix->m;
    // (x + m01)(y + m00) expands to x*m00 + y*m01 + m00*m01 + x*y, so subtracting the cached
    // product and q leaves the wanted sum with one multiplication fewer. With the identity, x = 3
    // and y = 5 give 3 * 16389 - 15 = 49152, which shifts down to 3.
    const s64 q = s64(x) * y;
    out[0] = s32(((s64(x) + m[0][1]) * (s64(y) + m[0][0]) + s64(z) * m[0][2] - m[0][3] - q) >> 14);
    out[1] = s32(((s64(y) + m[1][0]) * (s64(x) + m[1][1]) + s64(z) * m[1][2] - m[1][3] - q) >> 14);
    out[2] = s32(((s64(y) + m[2][0]) * (s64(x) + m[2][1]) + s64(z) * m[2][2] - m[2][3] - q) >> 14);
}

namespace {

u16 clip_flags(s32 x, s32 y) {
    u16 flags = 0;
    if (x < 0) flags |= MVF_LEFT;
    if (x >= poly_target.width) flags |= MVF_RIGHT;
    if (y < 0) flags |= MVF_ABOVE;
    if (y >= poly_target.height) flags |= MVF_BELOW;
    return flags;
}

} // namespace

// Replaces the camera-relative position with its rotated one, so a vertex must be refilled before
// it is projected again.
void project_dungeon_view(MapVertex* vertex, const EngineMatrix* matrix) {
    s32 r[3];
    matrix_rotate_point(matrix, vertex->view_x, vertex->view_y, vertex->view_z, r);
    vertex->view_x = r[0];
    vertex->view_y = r[1];
    vertex->screen_x = engine.centre_x + s32((s64(engine.zoom) * r[0]) >> 16);
    vertex->screen_y = engine.centre_y - s32((s64(engine.zoom) * r[1]) >> 16);
    // Shifts depth so that the view radius in front of the centre counts as zero: with radius 20,
    // a rotated z of 0 gives 2560. The ends are then snapped to 0 and ENGINE_DEPTH_MAX.
    s32 depth = (r[2] + engine.view_radius * 256) / 2;
    if (depth < 32) depth = 0;
    if (depth > ENGINE_DEPTH_MAX - 1) depth = ENGINE_DEPTH_MAX;
    vertex->view_z = depth;
    vertex->flags = clip_flags(vertex->screen_x, vertex->screen_y);
}

void project_perspective(MapVertex* vertex, const EngineMatrix* matrix) {
    s32 r[3];
    matrix_rotate_point(matrix, vertex->view_x, vertex->view_y, vertex->view_z, r);
    vertex->view_x = r[0];
    vertex->view_y = r[1];
    vertex->view_z = r[2];
    // Estimates distance without a square root: (400, 200, 1000) gives 1150.
    vertex->distance = r[2] + (std::abs(r[0]) + std::abs(r[1])) / 4;
    u16 flags = 0;
    if (r[2] > engine.far_distance) flags |= MVF_FAR;
    // Catches points at or behind the camera too, where dividing by depth would fail or mirror the
    // image. A fixed scale of 8 replaces the division.
    if (r[2] < 32) {
        flags |= MVF_TOO_NEAR | MVF_NEAR_1 | MVF_NEAR_2;
        vertex->screen_x = engine.centre_x + 8 * r[0];
        vertex->screen_y = engine.centre_y - 8 * r[1];
    } else {
        // A 16.16 scale: focal length 256 at depth 512 gives 32768, so an x of 100 lands 50 pixels
        // from the centre.
        const s64 f = s64(engine.focal_length) * 65536 / r[2];
        if (r[2] < engine.near_distance_1) flags |= MVF_NEAR_1;
        if (r[2] < engine.near_distance_2) flags |= MVF_NEAR_1 | MVF_NEAR_2;
        vertex->screen_x = engine.centre_x + s32((f * r[0]) >> 16);
        vertex->screen_y = engine.centre_y - s32((f * r[1]) >> 16);
    }
    vertex->flags = u16(flags | clip_flags(vertex->screen_x, vertex->screen_y));
}

// Expects coordinates already rotated. Below depth 32 it uses a scale of 1, unlike
// project_perspective.
void project_point(s32 x, s32 y, s32 z, s32* screen_x, s32* screen_y) {
    if (z >= 32) {
        const s64 f = s64(engine.focal_length) * 65536 / z;
        *screen_x = engine.centre_x + s32((f * x) >> 16);
        *screen_y = engine.centre_y - s32((f * y) >> 16);
    } else {
        *screen_x = engine.centre_x + x;
        *screen_y = engine.centre_y - y;
    }
}

// Leaves view_z as the plain rotated depth, neither halved nor clamped as in project_dungeon_view.
void project_parallel(MapVertex* vertex, const EngineMatrix* matrix) {
    s32 r[3];
    matrix_rotate_point(matrix, vertex->view_x, vertex->view_y, vertex->view_z, r);
    vertex->view_x = r[0];
    vertex->view_y = r[1];
    vertex->view_z = r[2];
    vertex->screen_x = engine.centre_x + s32((s64(engine.zoom) * r[0]) >> 16);
    vertex->screen_y = engine.centre_y - s32((s64(engine.zoom) * r[1]) >> 16);
    vertex->flags = clip_flags(vertex->screen_x, vertex->screen_y);
}

s32 view_screen_to_ground_quarters(const GroundBasis* basis, s32 sx, s32 sy, s32* gx, s32* gy) {
    *gx = 0;
    *gy = 0;
    const s64 xx = basis->x_axis_x, xy = basis->x_axis_y, yx = basis->y_axis_x, yy = basis->y_axis_y;
    if (yy == 0 && xy == 0) return 0;
    // Both determinants at their working precision: either may vanish (or be tiny) for
    // bases other than a camera looking along the ground.
    const s64 det_x = (yy * xx - yx * xy) >> 11;
    const s64 det_y = (yx * xy - xx * yy) >> 11;
    if (det_x == 0 || det_y == 0) return 0;
    const s64 dx = s64(sx) - basis->origin_x, dy = s64(sy) - basis->origin_y;
    // Solves the two axis equations by Cramer's rule; halving above and dividing the determinant
    // by 2048 below yields quarter subtiles. With x_axis_x = y_axis_y = 8192, the other terms 0
    // and dx = 64, it is 262144 / 32768 = 8 quarters, or 2 subtiles.
    const s64 qx = (((dx * yy) >> 1) - ((dy * yx) >> 1)) / det_x;
    const s64 qy = (((dx * xy) >> 1) - ((dy * xx) >> 1)) / det_y;
    *gx = s32(std::clamp<s64>(qx, -0x40000000, 0x3fffffff));
    *gy = s32(std::clamp<s64>(qy, -0x40000000, 0x3fffffff));
    return 1;
}

s32 view_screen_to_ground(s32 sx, s32 sy, s32* gx, s32* gy) {
    // The shifts that follow round down, so -1 quarter becomes subtile -1 and not 0. On failure
    // both results are 0.
    const s32 ok = view_screen_to_ground_quarters(&ground_basis, sx, sy, gx, gy);
    *gx >>= 2;
    *gy >>= 2;
    return ok;
}

void project_map_point_parallel(s32 x, s32 y, s32 z, s32* dx, s32* dy, s32* depth) {
    MapVertex v{};
    v.view_x = x * 256;
    // Height goes to the view's y and map y to its z, in 256ths of a subtile.
    v.view_y = z * 256;
    v.view_z = y * 256;
    project_parallel(&v, &camera_matrix);
    *dx = v.screen_x - engine.centre_x;
    *dy = v.screen_y - engine.centre_y;
    *depth = v.view_z;
}

void project_camera_origin(s32 ground_x, s32 ground_y) {
    MapVertex v{};
    v.view_x = ground_x - engine.camera_x;
    v.view_y = 0;
    // Map y runs against view z, hence the reversed subtraction. The ground point passed in
    // becomes the zero of later screen-to-ground results.
    v.view_z = engine.camera_y - ground_y;
    project_parallel(&v, &camera_matrix);
    ground_basis.origin_x = v.screen_x;
    ground_basis.origin_y = v.screen_y;
}

FacingWeights view_facing_weights(const EngineMatrix* heading_matrix) {
    // Opposite faces take the same component with opposite signs, so at most one of each pair has
    // weight. An identity heading gives 0, 0, 16384, 0.
    const s32 a = heading_matrix->m[2][0], c = heading_matrix->m[2][2];
    return FacingWeights{std::max(0, -c), std::max(0, -a), std::max(0, c), std::max(0, a)};
}
