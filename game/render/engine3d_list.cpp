// The render list: elements in a pool, pushed onto 704 depth lists; the step that culls a
// projected triangle and turns it into an element with shaded vertices; and the drawing of
// the list from far to near.
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/marks.h"
#include "game/render/poly.h"
#include "game/render/things.h"

#include <algorithm>
#include <cstring>

// Stores a frame's drawable elements in one byte pool and draws them sorted by depth. The emit
// functions cull a triangle, pick a list from its farthest vertex and fill an element from
// render_element_new, which links it at the head of that list. render_list_reset must run before a
// frame's first element, and view3d_draw_list after its last. Links are pool offsets plus one, so
// 0 ends a list. Triangles near the camera also keep view positions, because they are clipped when
// emitted and subdivided when drawn.
u8* element_pool = nullptr;
u32 element_pool_next = 0;
u32 element_pool_dropped = 0;
u32 render_depth_lists[RENDER_DEPTH_LISTS];
EngineFrameCounts engine_frame_counts;

// Indexed by (near level of vertex 0) x 4 + (near level of vertex 1) + (near level of
// vertex 2) x 16, the near level being a vertex's flags & 3 (0, 1 or 3).
const u8 near_split_table[64] = {
    0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 5,  5,  0, 1, 5,  5,  // vertex 2 at level 0
    0, 2, 2, 2, 3, 4, 4, 4, 3, 4, 8,  8,  3, 4, 8,  8,  // level 1
    0, 2, 6, 6, 3, 4, 9, 9, 7, 10, 11, 11, 7, 10, 11, 11, // level 2
    0, 2, 6, 6, 3, 4, 9, 9, 7, 10, 11, 11, 7, 10, 11, 11, // level 3, as 2
};

// Sixteen steps to match the phase of the marching line, which wraps with & 15; ramp & 1 picks the
// row.
const u8 marching_colour_ramps[2][16] = {
    {0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x47, 0x47, 0x46, 0x45, 0x44, 0x43, 0x42, 0x41, 0x40, 0x40},
    {0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA7, 0xA7, 0xA6, 0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0, 0xA0},
};

namespace {

alignas(8) u8 element_pool_own[ELEMENT_POOL_SIZE];

constexpr s32 kTextureMax = 2097151;
constexpr s32 kShadeMax = 63 << 16;
// Twelve whole shade levels, in the same scale as kShadeMax, added to tagged triangles.
constexpr s32 kTagLevels = 12 << 16;

u8* pool() {
    // The built-in pool serves until element_pool is pointed elsewhere. Offsets are relative to
    // this base, so it must not change between emitting and drawing.
    return element_pool ? element_pool : element_pool_own;
}

// Texture corners of the four emitter members.
constexpr s32 kCorners[4][3][2] = {
    {{0, kTextureMax}, {0, 0}, {kTextureMax, 0}},
    {{0, 0}, {kTextureMax, 0}, {kTextureMax, kTextureMax}},
    {{kTextureMax, kTextureMax}, {0, kTextureMax}, {0, 0}},
    {{kTextureMax, 0}, {kTextureMax, kTextureMax}, {0, kTextureMax}},
};

bool culled(const MapVertex* p, const MapVertex* q, const MapVertex* r) {
    // A bit set in all three outcodes means the vertices lie beyond the same side, so nothing can
    // be visible.
    if (p->flags & q->flags & r->flags & MVF_OUTCODE) return true;
    // Twice the signed screen area. With y downwards, (0,0), (10,0), (10,10) gives 100 and is
    // kept; swapping the last two gives -100 and is dropped. Zero area goes too. The products are
    // 64-bit because far-off vertices could overflow 32 bits.
    const s64 cross = s64(q->screen_x - p->screen_x) * (r->screen_y - q->screen_y) -
                      s64(r->screen_x - q->screen_x) * (q->screen_y - p->screen_y);
    return cross < 1;
}

// Each list spans 16 units of depth: depth 100 goes to list 6. Depths past the last list share it,
// and anything below 16 lands in list 0.
s32 list_of(s32 depth) {
    return std::clamp(depth / 16, 0, RENDER_DEPTH_LISTS - 1);
}

} // namespace

u8* render_pool_base() {
    return pool();
}

s32 shade_clamp(s32 shade) {
    return std::clamp(shade, 0, kShadeMax);
}

// Clearing the heads is enough to forget the old elements; their bytes stay in the pool until
// overwritten.
void render_list_reset() {
    element_pool_next = 0;
    element_pool_dropped = 0;
    std::memset(render_depth_lists, 0, sizeof render_depth_lists);
}

bool render_pool_has_room() {
    // An element is accepted while more than the reserve is free, so no element may be larger than
    // the reserve.
    return ELEMENT_POOL_SIZE - element_pool_next > ELEMENT_POOL_RESERVE;
}

// Returns null and counts a drop when the pool is full, so callers must check. Apart from the head
// the memory is not cleared, and the element is already linked, so the caller has to fill in
// everything else that drawing reads.
void* render_element_new(s32 list, u32 size, u8 kind) {
    if (!render_pool_has_room()) {
        ++element_pool_dropped;
        return nullptr;
    }
    list = std::clamp(list, 0, RENDER_DEPTH_LISTS - 1);
    const u32 at = element_pool_next;
    // Rounded up to 4 bytes, for example 50 to 52, which keeps the next head aligned.
    element_pool_next += (size + 3) & ~3u;
    auto* head = reinterpret_cast<RenderElementHead*>(pool() + at);
    head->next = render_depth_lists[list];
    head->kind = kind;
    head->split = 0;
    head->texture = 0;
    // Pushing at the head means that, within one list, the newest element is drawn first.
    render_depth_lists[list] = at + 1;
    return head;
}

void near_vertex_set(PolyVertex* out, const MapVertex* vertex, s32 u, s32 v, s32 facing_weight) {
    s64 s = vertex->shade;
    // A weight of 16384 leaves the light unchanged, since 3 * 16384 + 81920 is 1 << 17; weight 0
    // leaves 5/8 of it. A negative weight turns the scaling off.
    if (facing_weight >= 0) s = (s * (3 * s64(facing_weight) + 81920)) >> 17;
    const s32 d = vertex->distance;
    s64 shade;
    // Fades from full light at fog_start to half a shade level at the far distance. With fog_end
    // 7680, range 7, light 4096 and distance 6720, the result is 960 * 4096 / 7 + 32768 = 594505,
    // about 9 levels against 16 without fog. A range of 0 skips the division and goes straight to
    // the dark value.
    if (d <= engine.fog_start)
        shade = s << 8;
    else if (d < engine.far_distance && engine.fog_range > 0)
        shade = (s64(engine.fog_end) - d) * s / engine.fog_range + 0x8000;
    else
        shade = 0x8000;
    out->x = vertex->screen_x;
    out->y = vertex->screen_y;
    out->u = u;
    out->v = v;
    out->shade = shade_clamp(s32(std::clamp<s64>(shade, 0, kShadeMax)));
}

namespace {

void dungeon_vertex_set(PolyVertex* out, const MapVertex* vertex, s32 u, s32 v, s32 facing_weight,
                        bool tagged) {
    s64 s = vertex->shade;
    // Steeper than the scaling of near_vertex_set: 16384 is again neutral, but weight 0 halves the
    // light. Distance plays no part here.
    if (facing_weight >= 0) s = (s * (4 * s64(facing_weight) + 65536)) >> 17;
    s32 shade = s32(s << 8);
    // Added before the clamp, so a shade of 55 levels ends at 63 and not at 67.
    if (tagged) shade += kTagLevels;
    out->x = vertex->screen_x;
    out->y = vertex->screen_y;
    out->u = u;
    out->v = v;
    out->shade = shade_clamp(shade);
}

// A vertex of a near triangle while it is clipped or split: its rotated view position, its
// texture corner and light, and where it lands on the screen.
struct NearPoint {
    s32 x, y, z;
    s32 u, v, shade;
    s32 sx, sy;
};

NearPoint near_point(const PolyVertex& p, const s32 view[3]) {
    return NearPoint{view[0], view[1], view[2], p.u, p.v, p.shade, p.x, p.y};
}

void store(NearTriangleElement* e, int i, const NearPoint& p) {
    e->vertex[i] = PolyVertex{p.sx, p.sy, p.u, p.v, p.shade};
    e->view[i][0] = p.x;
    e->view[i][1] = p.y;
    e->view[i][2] = p.z;
}

} // namespace

void emit_dungeon_triangle(s32 member, const MapVertex* p, const MapVertex* q, const MapVertex* r,
                           u16 texture, s32 facing_weight, bool tagged) {
    if (culled(p, q, r)) return;
    // The farthest vertex decides the list, so a long triangle is drawn early and nearer ones can
    // cover it.
    const s32 list = list_of(std::max({p->view_z, q->view_z, r->view_z}));
    auto* e = static_cast<TriangleElement*>(render_element_new(list, sizeof(TriangleElement), REK_TRIANGLE));
    if (!e) return;
    e->head.texture = texture;
    const auto& c = kCorners[member & 3];
    dungeon_vertex_set(&e->vertex[0], p, c[0][0], c[0][1], facing_weight, tagged);
    dungeon_vertex_set(&e->vertex[1], q, c[1][0], c[1][1], facing_weight, tagged);
    dungeon_vertex_set(&e->vertex[2], r, c[2][0], c[2][1], facing_weight, tagged);
}

void emit_tagged_triangle(s32 member, const MapVertex* p, const MapVertex* q, const MapVertex* r, u16 texture) {
    // The weight of -1 leaves the vertex light unscaled by facing.
    emit_dungeon_triangle(member, p, q, r, texture, -1, true);
}

void emit_near_triangle(s32 member, const MapVertex* p, const MapVertex* q, const MapVertex* r, u16 texture,
                        s32 facing_weight) {
    if (culled(p, q, r)) return;
    const s32 list = list_of(std::max({p->view_z, q->view_z, r->view_z}));
    const auto& c = kCorners[member & 3];
    const MapVertex* in[3] = {p, q, r};
    // One near vertex is enough to take the longer path; otherwise a plain triangle without view
    // positions will do.
    const bool near = ((p->flags | q->flags | r->flags) & (MVF_NEAR_1 | MVF_NEAR_2)) != 0;
    if (!near) {
        auto* e = static_cast<TriangleElement*>(render_element_new(list, sizeof(TriangleElement), REK_TRIANGLE));
        if (!e) return;
        e->head.texture = texture;
        for (int i = 0; i < 3; ++i) near_vertex_set(&e->vertex[i], in[i], c[i][0], c[i][1], facing_weight);
        return;
    }
    // An edge is halved when both its ends are at level 1 or above, and quartered when both are at
    // level 3. Levels 1, 1, 0 give index 5 and split 1, which halves p-q; levels 3, 3, 1 give
    // index 31 and split 8. As the rule looks at the edge's own ends alone, two neighbouring
    // triangles cut a shared edge alike and no gap opens.
    const u8 split =
        near_split_table[(p->flags & 3) * 4 + (q->flags & 3) + (r->flags & 3) * 16];
    NearPoint points[3];
    for (int i = 0; i < 3; ++i) {
        PolyVertex pv;
        near_vertex_set(&pv, in[i], c[i][0], c[i][1], facing_weight);
        const s32 view[3] = {in[i]->view_x, in[i]->view_y, in[i]->view_z};
        points[i] = near_point(pv, view);
    }
    // Vertices nearer than 32 are clipped away at depth 32.
    NearPoint out[4];
    int n = 0;
    // Walks the edges in order, keeping inside vertices and adding a point where an edge crosses
    // the plane. One vertex too near gives four points, two give three, and three give none.
    for (int i = 0; i < 3; ++i) {
        const NearPoint& a = points[i];
        const NearPoint& b = points[(i + 1) % 3];
        const bool a_in = !(in[i]->flags & MVF_TOO_NEAR), b_in = !(in[(i + 1) % 3]->flags & MVF_TOO_NEAR);
        if (a_in) out[n++] = a;
        if (a_in != b_in) {
            // Interpolating from the near end whatever the walking direction gives both triangles
            // on a shared edge the same point.
            const NearPoint& near_end = a_in ? b : a;
            const NearPoint& far_end = a_in ? a : b;
            const s32 span = far_end.z - near_end.z;
            // The fraction is in 1/256: z 16 and z 80 give 16 * 256 / 64 = 64, a quarter of the
            // way. The span test and the clamp hold t in range even if a flag and its depth
            // disagree.
            const s32 t = span > 0 ? std::clamp((32 - near_end.z) * 256 / span, 0, 256) : 0;
            auto lerp = [t](s32 from, s32 to) { return s32(from + s64(t) * (s64(to) - from) / 256); };
            NearPoint m;
            m.x = lerp(near_end.x, far_end.x);
            m.y = lerp(near_end.y, far_end.y);
            m.z = 32;
            m.u = lerp(near_end.u, far_end.u);
            m.v = lerp(near_end.v, far_end.v);
            m.shade = lerp(near_end.shade, far_end.shade);
            // Projected again from the view position, because the screen position of the too-near
            // end is no basis for interpolation.
            project_point(m.x, m.y, m.z, &m.sx, &m.sy);
            if (n < 4) out[n++] = m;
        }
    }
    if (n < 3) return;
    // Fans the polygon from out[0], so four points become (0, 1, 2) and (0, 2, 3), both with the
    // original winding. Each piece carries the same split and goes to the same list.
    for (int piece = 0; piece + 2 < n; ++piece) {
        auto* e = static_cast<NearTriangleElement*>(
            render_element_new(list, sizeof(NearTriangleElement), REK_NEAR_TRIANGLE));
        if (!e) return;
        e->head.texture = texture;
        e->head.split = split;
        store(e, 0, out[0]);
        store(e, 1, out[piece + 1]);
        store(e, 2, out[piece + 2]);
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

const u8* texture_of(u16 texture) {
    // Null for an index out of range or a block without a pointer; the drawing loop then skips the
    // element.
    return texture < kTextureBlocks ? texture_block_pointers[texture] : nullptr;
}

void draw_triangle(const PolyVertex& a, const PolyVertex& b, const PolyVertex& c) {
    // The texture and render mode are globals that must be set before this call.
    ++engine_frame_counts.triangles_drawn;
    poly_draw_triangle_gradient(&a, &b, &c);
}

PolyVertex poly_of(const NearPoint& p) {
    return PolyVertex{p.sx, p.sy, p.u, p.v, p.shade};
}

// Halves the view position and projects it anew, so the texture follows the perspective better
// than a midpoint on the screen would. The sum doesn't depend on the order of a and b, which makes
// shared edges meet exactly.
NearPoint halfway(const NearPoint& a, const NearPoint& b) {
    NearPoint m;
    m.x = (a.x + b.x) >> 1;
    m.y = (a.y + b.y) >> 1;
    m.z = (a.z + b.z) >> 1;
    m.u = (a.u + b.u) >> 1;
    m.v = (a.v + b.v) >> 1;
    m.shade = (a.shade + b.shade) >> 1;
    project_point(m.x, m.y, m.z, &m.sx, &m.sy);
    return m;
}

void draw_piece(const NearPoint& a, const NearPoint& b, const NearPoint& c) {
    draw_triangle(poly_of(a), poly_of(b), poly_of(c));
}

// Declared ahead because draw_split and draw_halved call each other. The depth is bounded: kind 11
// halves with inner kind 4, which halves with inner kind 0.
void draw_split(const NearPoint& a, const NearPoint& b, const NearPoint& c, s32 kind);

// The four triangles of all three edges halved.
void draw_halved(const NearPoint& a, const NearPoint& b, const NearPoint& c, s32 inner_kind) {
    const NearPoint ab = halfway(a, b), bc = halfway(b, c), ac = halfway(a, c);
    draw_split(a, ab, ac, inner_kind);
    draw_split(ab, b, bc, inner_kind);
    draw_split(ab, bc, ac, inner_kind);
    draw_split(ac, bc, c, inner_kind);
}

// An edge from `from` to `to` in quarters, fanned from `apex`; the pieces keep the
// triangle's winding when `apex_last` says where the apex stands in it.
void draw_fan(const NearPoint& from, const NearPoint& to, const NearPoint& apex, int apex_at) {
    const NearPoint m = halfway(from, to), q1 = halfway(from, m), q3 = halfway(m, to);
    const NearPoint* along[5] = {&from, &q1, &m, &q3, &to};
    for (int i = 0; i < 4; ++i) {
        const NearPoint& p = *along[i];
        const NearPoint& q = *along[i + 1];
        // apex_at is the apex's position among the three corners. Kind 7, for instance, splits a-c
        // with b in the middle position, so its pieces are p, apex, q.
        if (apex_at == 2)
            draw_piece(p, q, apex);
        else if (apex_at == 0)
            draw_piece(apex, p, q);
        else
            draw_piece(p, apex, q);
    }
}

// Corners are taken in order a, b, c, and pieces keep that winding. Kinds 1 to 3 halve one edge
// and 5 to 7 quarter one. Kind 4 halves all three, 8 to 10 quarter one and halve the other two,
// and 11 quarters all for 16 pieces. Other values draw the triangle whole.
void draw_split(const NearPoint& a, const NearPoint& b, const NearPoint& c, s32 kind) {
    switch (kind) {
        case 1: {
            const NearPoint m = halfway(a, b);
            draw_piece(a, m, c);
            draw_piece(m, b, c);
            break;
        }
        case 2: {
            const NearPoint m = halfway(b, c);
            draw_piece(a, b, m);
            draw_piece(a, m, c);
            break;
        }
        case 3: {
            const NearPoint m = halfway(a, c);
            draw_piece(a, b, m);
            draw_piece(m, b, c);
            break;
        }
        case 4: draw_halved(a, b, c, 0); break;
        case 5: draw_fan(a, b, c, 2); break;
        case 6: draw_fan(b, c, a, 0); break;
        case 7: draw_fan(a, c, b, 1); break;
        // Quartering a-b splits the two corner pieces that touch it, making six triangles in place
        // of four. Kinds 9 and 10 do the same for b-c and a-c.
        case 8: {
            const NearPoint ab = halfway(a, b), bc = halfway(b, c), ac = halfway(a, c);
            const NearPoint q1 = halfway(a, ab), q3 = halfway(ab, b);
            draw_piece(a, q1, ac);
            draw_piece(q1, ab, ac);
            draw_piece(ab, q3, bc);
            draw_piece(q3, b, bc);
            draw_piece(ab, bc, ac);
            draw_piece(ac, bc, c);
            break;
        }
        case 9: {
            const NearPoint ab = halfway(a, b), bc = halfway(b, c), ac = halfway(a, c);
            const NearPoint q1 = halfway(b, bc), q3 = halfway(bc, c);
            draw_piece(a, ab, ac);
            draw_piece(ab, b, q1);
            draw_piece(ab, q1, bc);
            draw_piece(ab, bc, ac);
            draw_piece(ac, bc, q3);
            draw_piece(ac, q3, c);
            break;
        }
        case 10: {
            const NearPoint ab = halfway(a, b), bc = halfway(b, c), ac = halfway(a, c);
            const NearPoint q1 = halfway(a, ac), q3 = halfway(ac, c);
            draw_piece(a, ab, q1);
            draw_piece(q1, ab, ac);
            draw_piece(ab, b, bc);
            draw_piece(ab, bc, ac);
            draw_piece(ac, bc, q3);
            draw_piece(q3, bc, c);
            break;
        }
        case 11: draw_halved(a, b, c, 4); break;
        default: draw_piece(a, b, c); break;
    }
}

} // namespace

void view3d_draw_list() {
    poly_render_mode = PRM_TEXTURE_LIT;
    engine_frame_counts.triangles_drawn = 0;
    // Without a camera the kind is 0 and the flower scale is 0.
    const Camera* camera = player_current_camera(player_get(my_player_number));
    const u8 camera_kind = camera ? camera->kind : 0;
    const s32 flower_scale = camera ? camera->zoom / screen_pixel_scale() : 0;
    u8* const base = pool();
    // Higher lists are farther away, so going downwards lets near faces paint over far ones. The
    // walk ends at list 1, so elements in list 0 are not drawn.
    for (s32 list = RENDER_DEPTH_LISTS - 1; list >= 1; --list) {
        for (u32 at = render_depth_lists[list]; at != 0;) {
            const auto* head = reinterpret_cast<const RenderElementHead*>(base + at - 1);
            // Taken before the switch, so a break from any case carries on with the next element.
            at = head->next;
            switch (head->kind) {
                case REK_TRIANGLE: {
                    const auto* e = reinterpret_cast<const TriangleElement*>(head);
                    const u8* texture = texture_of(e->head.texture);
                    if (!texture) break;
                    poly_texture = texture;
                    draw_triangle(e->vertex[0], e->vertex[1], e->vertex[2]);
                    break;
                }
                case REK_NEAR_TRIANGLE: {
                    const auto* e = reinterpret_cast<const NearTriangleElement*>(head);
                    const u8* texture = texture_of(e->head.texture);
                    if (!texture) break;
                    poly_texture = texture;
                    const NearPoint a = near_point(e->vertex[0], e->view[0]),
                                    b = near_point(e->vertex[1], e->view[1]),
                                    c = near_point(e->vertex[2], e->view[2]);
                    draw_split(a, b, c, e->head.split);
                    break;
                }
                case REK_LINE: {
                    const auto* e = reinterpret_cast<const LineElement*>(head);
                    view_draw_line_element(e->x0, e->y0, e->x1, e->y1, e->ramp);
                    break;
                }
                case REK_EMPTY: empty_element_draw(); break;
                case REK_THING: thing_element_draw(reinterpret_cast<const ThingElement*>(head)); break;
                case REK_THING_DUNGEON_ONLY:
                    if (camera_kind == CAMERA_KIND_DUNGEON)
                        thing_element_draw(reinterpret_cast<const ThingElement*>(head));
                    break;
                case REK_SHADOW:
                    shadow_element_draw(reinterpret_cast<const ShadowElement*>(head));
                    // The shadow draws in its own mode; the faces after it take theirs back.
                    poly_render_mode = PRM_TEXTURE_LIT;
                    break;
                case REK_STATUS_FLOWER:
                    if (camera_kind == CAMERA_KIND_DUNGEON || camera_kind == CAMERA_KIND_QUARTER_TURN) {
                        const auto* e = reinterpret_cast<const StatusFlowerElement*>(head);
                        // The thing is looked up by its index now, at drawing time, not when the
                        // element was made.
                        status_flower_draw(e->x, e->y, thing_get(e->thing), flower_scale);
                    }
                    break;
                case REK_NUMBER: number_draw(reinterpret_cast<const NumberElement*>(head)); break;
                case REK_ROOM_FLAG_POLE:
                    room_flag_pole_draw(reinterpret_cast<const RoomFlagElement*>(head));
                    break;
                case REK_ROOM_FLAG: room_flag_draw(reinterpret_cast<const RoomFlagElement*>(head)); break;
                // Kind 15 is drawn only by the quarter-turn view; nothing makes other kinds.
                default: break;
            }
        }
    }
}

void view_draw_line_element(s32 x0, s32 y0, s32 x1, s32 y1, s32 ramp) {
    // A cheap rejection of lines wholly left of or above the window; the other two sides are left
    // to the clipping in view_draw_marching_line.
    if (x0 < 0 && x1 < 0) return;
    if (y0 < 0 && y1 < 0) return;
    view_draw_marching_line(x0, y0, x1, y1, ramp);
}

void view_draw_marching_line(s32 x0, s32 y0, s32 x1, s32 y1, s32 ramp) {
    const u8* colours = marching_colour_ramps[ramp & 1];
    // The phase moves one colour per game turn, which makes the pattern crawl along the line.
    s32 phase = s32(game.GameTurn & 15);
    const s32 adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    // The line is always drawn towards growing x or y, whichever changes more. Reversing the phase
    // on a swap keeps the colours marching towards the caller's first point: on turn 3 the phase
    // becomes 12.
    const bool keep = (ady < adx && x0 < x1) || (adx < ady && y0 < y1) || (adx == ady && x0 < x1);
    if (!keep) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        phase = 15 - phase;
    }
    const s32 width = poly_target.width, height = poly_target.height;
    if (width <= 0 || height <= 0 || !poly_target.screen) return;
    // 8.8 fixed point, clipped against the four sides of the window.
    s64 ax = s64(x0) << 8, ay = s64(y0) << 8, bx = s64(x1) << 8, by = s64(y1) << 8;
    // Slides p along the line towards q until it is inside, one side after another. From (-10, 0)
    // to (30, 40), the left side moves p to (0, 10). The inequality tests avoid dividing by zero
    // on level or upright lines, and a line that misses the window fails the final check.
    auto clip = [&](s64& px, s64& py, s64 qx, s64 qy) {
        const s64 top = 0, bottom = s64(height - 1) << 8, left = 0, right = s64(width - 1) << 8;
        if (py < top && qy != py) {
            px += (qx - px) * (top - py) / (qy - py);
            py = top;
        }
        if (py > bottom && qy != py) {
            px += (qx - px) * (bottom - py) / (qy - py);
            py = bottom;
        }
        if (px < left && qx != px) {
            py += (qy - py) * (left - px) / (qx - px);
            px = left;
        }
        if (px > right && qx != px) {
            py += (qy - py) * (right - px) / (qx - px);
            px = right;
        }
        return px >= left && px <= right && py >= top && py <= bottom;
    };
    // The second clip needs the original start, since the first call may have moved ax and ay.
    const s64 sx = ax, sy = ay;
    if (!clip(ax, ay, bx, by) || !clip(bx, by, sx, sy)) return;
    const s64 dx = bx - ax, dy = by - ay;
    // The longer side in whole pixels sets the number of steps. For 100 by 50 pixels it is 100,
    // with steps of 256 and 128 in 8.8. A line shorter than a pixel gives 0, and one pixel is
    // plotted without a division.
    const s64 major = std::max(std::abs(dx), std::abs(dy)) >> 8;
    const s64 step_x = major ? dx / major : 0, step_y = major ? dy / major : 0;
    s64 x = ax, y = ay;
    for (s64 i = 0; i <= major; ++i) {
        phase = (phase + 1) & 15;
        const s32 px = s32(x >> 8), py = s32(y >> 8);
        // Keeps each write inside the target whatever the rounding of the steps does.
        if (px >= 0 && px < width && py >= 0 && py < height)
            poly_target.screen[s64(py) * poly_target.pitch + px] = colours[phase];
        x += step_x;
        y += step_y;
    }
}
