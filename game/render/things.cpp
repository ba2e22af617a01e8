// Thing sprites in the 3D views, the graphics services they draw with, and the animation
// setter of the rules.
#include "game/render/things.h"

#include "game/core/heap.h"
#include "game/core/inits.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/light.h"
#include "game/fabric/light_map.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/marks.h"
#include "game/render/things_layout.h"
#include "library/dos/display.h"
#include "library/general/ssprite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

SpriteViewContext sprite_view;
Thing* thing_under_pointer = nullptr;
Thing* thing_being_drawn = nullptr;
u8 pick_enabled = 0;
u8 draw_through_table = 0;

namespace {

// ---- The graphics of the data set ----------------------------------------------------------

// The frame records of the graphics, as the data set lays them out (things_layout.h).
constexpr std::array<u16, GRAPHIC_FIRST_FRAMES> kThingsFirstFrames = things_layout::first_frames();
static_assert(things_layout::kGraphics == THING_GRAPHICS_COUNT);
static_assert(kThingsFirstFrames[1] == 30 && kThingsFirstFrames[2] == 60 && kThingsFirstFrames[3] == 65 &&
              kThingsFirstFrames[4] == 70 && kThingsFirstFrames[5] == 95 && kThingsFirstFrames[6] == 120 &&
              kThingsFirstFrames[7] == 125);
static_assert(kThingsFirstFrames[THING_GRAPHICS_COUNT - 1] == 9141 &&
              kThingsFirstFrames[THING_GRAPHICS_COUNT] == kSpriteFrameCount);
static_assert(THING_GRAPHICS_COUNT == GRAPHIC_REMAP_ENTRIES);

// Frames per view by graphic, from the frame table; all 0 without one.
u8 things_graphic_frames[THING_GRAPHICS_COUNT] = {};

// Thing fields the view reads.
constexpr u8 THINGS_DRAW_HIDDEN = 0x01;
constexpr u8 THINGS_DRAW_FULL_BRIGHT = 0x02;
constexpr u8 THINGS_DRAW_TINTED = 0x0C;
constexpr u8 THINGS_DRAW_FLASH_ONCE = 0x80;
constexpr u8 THINGS_MOVE_IN_WATER = 0x01;
constexpr u8 THINGS_MOVE_IN_LAVA = 0x02;
constexpr u8 THINGS_MOVE_SINKING = 0x04;
constexpr s32 THINGS_FULL_LIGHT = 8192;
constexpr s32 THINGS_STEADY_TURNS = 40;
constexpr u16 THINGS_FLAME_LARGE = 112;
constexpr u16 THINGS_FLAME_SMALL = 113;

bool things_graphic_valid(s32 graphic) {
    return graphic >= 0 && graphic < THING_GRAPHICS_COUNT;
}

const CreatureFrame* things_record(u32 number) {
    return creature_frame_table && number < creature_frame_count ? &creature_frame_table[number] : nullptr;
}

// The cropped box lies inside the full box (a damaged table may say otherwise).
bool things_box_sane(const CreatureFrame& r) {
    return u32(r.crop_x) + r.cropped_width <= r.full_width &&
           u32(r.crop_y) + r.cropped_height <= r.full_height;
}

void things_set_mirror(bool mirrored) {
    if (mirrored)
        ztDisplay.draw_flags = u16(ztDisplay.draw_flags | ZT_DRAW_MIRROR);
    else
        ztDisplay.draw_flags = u16(ztDisplay.draw_flags & ~ZT_DRAW_MIRROR);
}

// The frame of a graphic for an angle, as drawing, geometry and masks choose it. Sets the
// mirror flag whenever the graphic has a first record.
struct ThingsFrame {
    const CreatureFrame* first; // the graphic's first record
    const CreatureFrame* own;   // the chosen frame's record, null for another layout
    u32 number;                 // the chosen frame
    GraphicView view;
};

bool things_frame_choose(s32 graphic, s32 angle, s32 frame, ThingsFrame* out) {
    *out = ThingsFrame{nullptr, nullptr, 0, {0, false}};
    if (!things_graphic_valid(graphic)) return false;
    const u32 first = graphic_first_frame[size_t(graphic)];
    out->first = things_record(first);
    if (!out->first) return false;
    out->view = graphic_view_for_angle(angle);
    things_set_mirror(out->view.mirrored);
    const s32 frames = things_graphic_frames[graphic];
    if (frame < 0 || frame >= frames) return true;
    if (out->first->view_layout == 0)
        out->number = first + u32(frame);
    else if (out->first->view_layout == 2)
        out->number = first + u32(out->view.view * frames + frame);
    else
        return true;
    const CreatureFrame* own = things_record(out->number);
    if (own && things_box_sane(*own)) out->own = own;
    return true;
}

// The column of the cropped box in the full box, mirrored or not.
s32 things_crop_column(const CreatureFrame& r, bool mirrored) {
    return mirrored ? r.full_width - r.crop_x - r.cropped_width : r.crop_x;
}

s32 things_scaled(s32 value, s32 scale) {
    return s32((s64(value) * scale) >> 5);
}

// ---- The sprites of a frame ---------------------------------------------------------------

// The steady-view counts of the room flags (draw class 5), by thing number: the last turn
// each was in view and its turns in view on end. They are the view's own and stay out of
// the game record.
u32 things_flag_seen_turn[THINGS_COUNT];
u8 things_flag_seen_turns[THINGS_COUNT];

// The depth list of a projected sprite.
s32 things_depth_list(s32 depth, bool dungeon) {
    s32 d = (depth - 64) / 16;
    if (dungeon) d -= 6;
    return std::clamp(d, 0, 702);
}

// The camera-relative input of a point at height z under or over the thing.
MapVertex things_relative(const Thing* t, s32 z) {
    MapVertex v{};
    v.view_x = s16(u16(t->position.x - sprite_view.camera_x));
    v.view_y = z - sprite_view.camera_z;
    v.view_z = s16(u16(sprite_view.camera_y - t->position.y));
    return v;
}

ThingElement* things_sprite_element(s32 list, u8 kind, const Thing* t, const MapVertex& v) {
    auto* e = static_cast<ThingElement*>(render_element_new(list, sizeof(ThingElement), kind));
    if (!e) return nullptr;
    e->thing = t->index;
    e->x = v.screen_x;
    e->y = v.screen_y;
    e->depth = v.view_z;
    return e;
}

u16 things_class_u16(const Thing* t) {
    return u16(t->class_data[0] | (t->class_data[1] << 8));
}

void things_emit_one(Thing* t) {
    const u8 draw_class = u8(t->draw_mode_flags >> 2);
    const bool dungeon = engine_view_mode == 0;
    MapVertex v = things_relative(t, t->position.z);
    switch (draw_class) {
        case 2: {
            const bool creature = t->thing_class == TCls_Creature;
            if (creature && !(t->movement_flags & THINGS_MOVE_SINKING)) {
                MapPosition lights[NEAREST_LIGHTS_MAX];
                const s32 n =
                    std::clamp<s32>(find_nearest_lights(&t->position, lights), 0, NEAREST_LIGHTS_MAX);
                const MapVertex floor = things_relative(t, t->floor_height);
                for (s32 i = 0; i < n; ++i) shadow_emit(t, &floor, &lights[i]);
            }
            if (creature) status_flower_emit(t, &v);
            project_view_vertex(&v);
            things_sprite_element(things_depth_list(v.view_z, dungeon), REK_THING, t, v);
            break;
        }
        case 4: {
            project_view_vertex(&v);
            auto* e = static_cast<NumberElement*>(render_element_new(1, sizeof(NumberElement), REK_NUMBER));
            if (!e) break;
            e->x = v.screen_x;
            e->y = v.screen_y;
            e->value = s32(t->gold_amount);
            break;
        }
        case 5: {
            if (!render_pool_has_room()) break;
            const u32 turn = game.GameTurn;
            u8& seen = things_flag_seen_turns[t->index % THINGS_COUNT];
            u32& last = things_flag_seen_turn[t->index % THINGS_COUNT];
            // A second frame in the same turn keeps the count as it is.
            if (last + 1 == turn)
                seen = u8(std::min<s32>(seen + 1, THINGS_STEADY_TURNS));
            else if (last != turn)
                seen = 0;
            last = turn;
            if (seen != THINGS_STEADY_TURNS) break;
            project_view_vertex(&v);
            const s32 list = std::clamp((v.view_z - 64) / 16 - 6, 0, 702);
            for (auto [kind, at] : {std::pair<u8, s32>{REK_ROOM_FLAG_POLE, list}, {REK_ROOM_FLAG, 1}}) {
                auto* e =
                    static_cast<RoomFlagElement*>(render_element_new(at, sizeof(RoomFlagElement), kind));
                if (!e) break;
                e->room = things_class_u16(t);
                e->x = v.screen_x;
                e->y = v.screen_y;
            }
            break;
        }
        case 6:
            project_view_vertex(&v);
            things_sprite_element(1, REK_THING_DUNGEON_ONLY, t, v);
            break;
        // Class 3 would hand its position to a record the camera follows; this engine keeps
        // none, so it makes nothing.
        default: break;
    }
}

const u8* things_shade_row(s32 light) {
    return fade_table + std::clamp(light / 256, 0, 63) * 256;
}

void things_set_translucency(u8 mode) {
    if (mode == 1)
        ztDisplay.draw_flags = u16((ztDisplay.draw_flags | ZT_DRAW_GHOST_REVERSE) & ~ZT_DRAW_REMAP);
    if (mode == 2) ztDisplay.draw_flags = u16((ztDisplay.draw_flags | ZT_DRAW_GHOST) & ~ZT_DRAW_REMAP);
}

// The object's own sprite, then its flame over it through the tint drawer.
void things_draw_flame(const ThingElement* e, const Thing* t, s32 angle, s32 s) {
    draw_through_table = 0;
    graphic_frame_draw(e->x, e->y, t->animation, angle, t->current_frame, s);
    draw_through_table = 1;
    const u16 flame = t->model == 28 ? THINGS_FLAME_LARGE : THINGS_FLAME_SMALL;
    const s32 frames = graphic_frame_count(flame);
    const s32 frame = frames > 0 ? s32((game.GameTurn + t->index) % u32(frames)) : 0;
    const s64 sn = angle_sine(u32(angle)), cs = angle_cosine(u32(angle));
    const Player* local = player_get(my_player_number);
    const bool dungeon_mode = local->view_mode == 1;
    s32 fs = 0, fx = 0, fy = 0;
    switch (t->model) {
        case 28:
            fs = s / 2;
            fx = dungeon_mode ? s >> 3 : s32((sn * s) >> 20);
            fy = dungeon_mode ? (s >> 2) - s : s32((cs * (-s - (s >> 1))) >> 16);
            break;
        case 2:
            fs = (s / 3) * 2;
            fx = dungeon_mode ? 0 : s32((sn * s) >> 20);
            fy = dungeon_mode ? (3 * s) >> 3 : s32((cs * s) >> 20);
            break;
        default:
            fs = s / 3;
            fx = dungeon_mode ? (s >> 2) / 3 : s32((sn * s) >> 20);
            fy = dungeon_mode ? (s >> 1) / 3 : s32(((cs * (-s - (s >> 1))) >> 16) / 3);
            break;
    }
    graphic_frame_draw(e->x + fx, e->y + fy, flame, angle, frame, fs);
}

// The graphics of creature kind k's animation slots: stand, walk, drag, attack, angry,
// two casting slots, work (claiming, reinforcing), hurt, held in the hand, slapped, a
// second attack, sleeping, eating, the solid-again cast, dying, unconscious, dead on the
// floor, the spare 18, the portrait (19: a sprite of the GUI sheet, none drawn yet), the
// panel icon (20: sprite 176 + k of gui2, drawn by the data set's GUI sheets) and the
// spare 21, from the kind's eight graphics (stand, walk, hurt, held, attack, cast, drag,
// rest).
// clang-format off
#define THINGS_KIND_GRAPHICS(k)                                                                        \
    {THINGS_KIND_BASE(k) + 0, THINGS_KIND_BASE(k) + 1, THINGS_KIND_BASE(k) + 6, THINGS_KIND_BASE(k) + 4, \
     THINGS_KIND_BASE(k) + 0, THINGS_KIND_BASE(k) + 5, THINGS_KIND_BASE(k) + 5, THINGS_KIND_BASE(k) + 5, \
     THINGS_KIND_BASE(k) + 2, THINGS_KIND_BASE(k) + 3, THINGS_KIND_BASE(k) + 2, THINGS_KIND_BASE(k) + 4, \
     THINGS_KIND_BASE(k) + 7, THINGS_KIND_BASE(k) + 5, THINGS_KIND_BASE(k) + 5, THINGS_KIND_BASE(k) + 2, \
     THINGS_KIND_BASE(k) + 7, THINGS_KIND_BASE(k) + 7, THINGS_KIND_BASE(k) + 0, 0,                        \
     u16(176 + (k)),           THINGS_KIND_BASE(k) + 0}
#define THINGS_KIND_BASE(k) u16(things_layout::creature_base(k))
// clang-format on

} // namespace

const std::array<u16, GRAPHIC_FIRST_FRAMES> graphic_first_frame = kThingsFirstFrames;

u16 creature_graphics[CREATURE_MODELS_COUNT][CREATURE_GRAPHIC_SLOTS] = {
    {},                       // 0: none
    THINGS_KIND_GRAPHICS(1),  // 1 WIZARD
    THINGS_KIND_GRAPHICS(2),  // 2 BARBARIAN
    THINGS_KIND_GRAPHICS(3),  // 3 ARCHER
    THINGS_KIND_GRAPHICS(4),  // 4 MONK
    THINGS_KIND_GRAPHICS(5),  // 5 DWARFA
    THINGS_KIND_GRAPHICS(6),  // 6 KNIGHT
    THINGS_KIND_GRAPHICS(7),  // 7 AVATAR
    THINGS_KIND_GRAPHICS(8),  // 8 TUNNELLER
    THINGS_KIND_GRAPHICS(9),  // 9 WITCH
    THINGS_KIND_GRAPHICS(10), // 10 GIANT
    THINGS_KIND_GRAPHICS(11), // 11 FAIRY
    THINGS_KIND_GRAPHICS(12), // 12 THIEF
    THINGS_KIND_GRAPHICS(13), // 13 SAMURAI
    THINGS_KIND_GRAPHICS(14), // 14 HORNY
    THINGS_KIND_GRAPHICS(15), // 15 SKELETON
    THINGS_KIND_GRAPHICS(16), // 16 TROLL
    THINGS_KIND_GRAPHICS(17), // 17 DRAGON
    THINGS_KIND_GRAPHICS(18), // 18 DEMONSPAWN
    THINGS_KIND_GRAPHICS(19), // 19 FLY
    THINGS_KIND_GRAPHICS(20), // 20 DARK_MISTRESS
    THINGS_KIND_GRAPHICS(21), // 21 SORCEROR
    THINGS_KIND_GRAPHICS(22), // 22 BILE_DEMON
    THINGS_KIND_GRAPHICS(23), // 23 IMP
    THINGS_KIND_GRAPHICS(24), // 24 BUG
    THINGS_KIND_GRAPHICS(25), // 25 VAMPIRE
    THINGS_KIND_GRAPHICS(26), // 26 SPIDER
    THINGS_KIND_GRAPHICS(27), // 27 HELL_HOUND
    THINGS_KIND_GRAPHICS(28), // 28 GHOST
    THINGS_KIND_GRAPHICS(29), // 29 TENTACLE
    THINGS_KIND_GRAPHICS(30), // 30 ORC
    THINGS_KIND_GRAPHICS(31), // 31 FLOATING_SPIRIT
};

#undef THINGS_KIND_BASE
#undef THINGS_KIND_GRAPHICS

// ---- Graphics ------------------------------------------------------------------------------

int graphic_frame_counts_set(const CreatureFrame* table, u32 records) {
    std::fill(std::begin(things_graphic_frames), std::end(things_graphic_frames), u8{0});
    if (!table) return 1;
    u8 counts[THING_GRAPHICS_COUNT] = {};
    for (int g = 0; g < THING_GRAPHICS_COUNT; ++g) {
        const u32 first = graphic_first_frame[size_t(g)];
        // The first record and the one after it that ends its pixels.
        if (first + 1 >= records) break;
        const CreatureFrame& r = table[first];
        const u32 frames = u32{r.frames_per_view} * (r.view_layout ? 5u : 1u);
        const u32 end = std::min<u32>(graphic_first_frame[size_t(g) + 1], records - 1);
        if (first + frames > end) {
            report_error("things", __LINE__,
                         "Bad frame table: graphic %d has %u frames from frame %u, room for %u", g, frames,
                         first, end - first);
            return 0;
        }
        counts[g] = r.frames_per_view;
    }
    std::copy(std::begin(counts), std::end(counts), std::begin(things_graphic_frames));
    return 1;
}

s32 graphic_frame_count(s32 graphic) {
    return things_graphic_valid(graphic) ? things_graphic_frames[graphic] : 0;
}

s32 graphic_frame_prev(s32 graphic, s32 frame) {
    const s32 count = graphic_frame_count(graphic);
    if (count <= 0) return 0;
    return frame <= 0 ? count - 1 : frame - 1;
}

s32 graphic_frame_next(s32 graphic, s32 frame) {
    const s32 count = graphic_frame_count(graphic);
    if (count <= 0) return 0;
    return (frame + 1) % count;
}

GraphicView graphic_view_for_angle(s32 angle) {
    const s32 a = angle & ANGLE_MASK;
    return GraphicView{std::abs(4 - (((angle + 128) & ANGLE_MASK) >> 8)), a >= 1152 && a <= 1918};
}

void graphic_frame_geometry(s32 graphic, s32 angle, s32 frame, s32* width, s32* height, s32* x, s32* y) {
    *width = *height = *x = *y = 0;
    ThingsFrame f;
    if (!things_frame_choose(graphic, angle, frame, &f)) return;
    if (!f.own) {
        *x = f.first->anchor_x;
        *y = f.first->anchor_y;
        return;
    }
    const CreatureFrame& r = *f.own;
    const bool five = f.first->view_layout == 2;
    *width = five ? r.cropped_width : r.full_width;
    *height = five ? r.cropped_height : r.full_height;
    *x = things_crop_column(r, f.view.mirrored) + r.anchor_x;
    *y = r.crop_y + r.anchor_y;
}

void graphic_frame_draw(s32 x, s32 y, s32 graphic, s32 angle, s32 frame, s32 scale) {
    ThingsFrame f;
    if (!things_frame_choose(graphic, angle, frame, &f)) return;
    x += things_scaled(f.first->anchor_x, scale);
    y += things_scaled(f.first->anchor_y, scale);
    if (!f.own || scale <= 0) return;

    // Sinking: a creature in water or lava shows fewer of its bottom rows, drawn lower.
    s32 rows = 0;
    if (thing_being_drawn && (thing_being_drawn->movement_flags &
                              (THINGS_MOVE_IN_WATER | THINGS_MOVE_IN_LAVA | THINGS_MOVE_SINKING))) {
        s32 k = 6;
        if (thing_being_drawn->movement_flags & THINGS_MOVE_SINKING) {
            s32 w, h, ox, oy;
            graphic_frame_geometry(graphic, angle, frame, &w, &h, &ox, &oy);
            const CreatureControl* cctrl = creature_control_get(thing_being_drawn->control_number);
            k = (((48 - s16(cctrl->sacrifice_countdown)) * h) / 32) / 2;
        }
        const bool possession = player_get(my_player_number)->view_kind == CAMERA_KIND_CREATURE;
        rows = possession ? k : 2 * k;
        y += things_scaled(possession ? 2 * k : k, scale);
    }

    const CreatureFrame& r = *f.own;
    const bool five = f.first->view_layout == 2;
    if (!graphics_heap_load_anim(graphic_first_frame[size_t(graphic)])) return;
    ZkSprite sprite;
    if (!graphics_heap_frame_sprite(f.number, &sprite)) return;
    const s32 column = things_crop_column(r, f.view.mirrored);
    s32 dx, dy, dw, dh, source_w, source_h, first_column, first_row;
    if (five) {
        dx = x + things_scaled(column, scale);
        dy = y + things_scaled(r.crop_y, scale);
        dw = things_scaled(r.cropped_width, scale);
        dh = things_scaled(r.cropped_height, scale);
        source_w = r.cropped_width;
        source_h = r.cropped_height;
        first_column = first_row = 0;
    } else {
        dx = x;
        dy = y;
        dw = things_scaled(r.full_width, scale);
        dh = things_scaled(r.full_height, scale);
        source_w = r.full_width;
        source_h = r.full_height;
        first_column = column;
        first_row = r.crop_y;
    }
    if (draw_through_table)
        sprite_set_scaling_data2(dx, dy, source_w, source_h, dw, dh);
    else
        ZtSpriteSetScalingData(dx, dy, source_w, source_h, dw, dh);
    if (pick_enabled && !thing_under_pointer) {
        const s32 px = pointer_pick.view_x, py = pointer_pick.view_y;
        if (px >= dx && px <= dx + dw && py >= dy && py <= dy + dh) thing_under_pointer = thing_being_drawn;
    }
    const s32 shown = r.cropped_height - rows;
    if (shown <= 0) return;
    sprite.height = u8(shown);
    if (draw_through_table) {
        ztSpriteTintTables = tint_tables;
        sprite_draw_using_scaling_data2(first_column, first_row, &sprite);
    } else {
        ZtSpriteDrawUsingScalingData(first_column, first_row, &sprite);
    }
}

int graphic_frame_make_mask(s32 graphic, s32 angle, s32 frame, u8* buffer) {
    ThingsFrame f;
    if (!buffer || !things_frame_choose(graphic, angle, frame, &f) || !f.own) return 0;
    if (!graphics_heap_load_anim(graphic_first_frame[size_t(graphic)])) return 0;
    const u8* data = graphics_heap_frame_data(f.number);
    if (!data) return 0;
    const CreatureFrame& r = *f.own;
    constexpr s32 pitch = 256;
    const bool five = f.first->view_layout == 2;
    const s32 rows = five ? r.cropped_height : r.full_height;
    const s32 columns = five ? r.cropped_width : r.full_width;
    for (s32 row = 0; row < rows; ++row) std::memset(buffer + row * pitch, 0, size_t(columns));
    u8* start = five ? buffer : buffer + r.crop_y * pitch + things_crop_column(r, f.view.mirrored);
    if (f.view.mirrored)
        sprite_make_mask_mirrored(data, start + r.cropped_width - 1, r.cropped_height, pitch);
    else
        sprite_make_mask(data, start, r.cropped_height, pitch);
    return 1;
}

void thing_set_animation(Thing* thing, s32 graphic, s32 speed, s32 size, s32 play_once, s32 start_frame,
                         u8 drawing_mode) {
    thing->animation = u16(graphic);
    thing->draw_mode_flags = u8((thing->draw_mode_flags & 0x03) | ((drawing_mode & 63) << 2));
    // Every thing has a frame, also a graphic without frames (animations step modulo it).
    const s32 count = std::clamp(graphic_frame_count(graphic), 1, 255);
    thing->frame_count = u8(count);
    if (speed != -1) thing->animation_speed = u16(speed);
    if (size != -1) thing->sprite_size = u16(size);
    if (play_once != -1) thing->draw_flags = u8((thing->draw_flags & ~0x40) | ((play_once & 1) << 6));
    s32 frame = start_frame;
    if (start_frame == -2)
        frame = count - 1;
    else if (start_frame == -1)
        frame = s32(game_random(u32(count)));
    thing->current_frame = u8(frame);
    thing->animation_position = u32(frame) * 256;
}

// ---- The sprites of a frame ----------------------------------------------------------------

void thing_sprite_view_setup(s32 camera_x, s32 camera_y, s32 camera_z, s32 fog_far, s32 fog_near,
                             s32 projection_scale, s32 camera_yaw, s32 /*camera_pitch*/) {
    sprite_view.camera_x = camera_x;
    sprite_view.camera_y = camera_y;
    sprite_view.camera_z = camera_z;
    sprite_view.fog_far = fog_far;
    sprite_view.fog_near = fog_near;
    sprite_view.fog_range = fog_far - fog_near;
    sprite_view.projection_scale = projection_scale;
    sprite_view.yaw = camera_yaw & ANGLE_MASK;
    sprite_view.half_width = engine.centre_x;
    sprite_view.half_height = engine.centre_y;
}

void things_on_subtile_emit(u16 first_thing) {
    // The chain comes from the game record: a damaged one never holds the view in a loop.
    u32 number = first_thing;
    for (s32 steps = 0; number != 0 && steps < THINGS_COUNT; ++steps) {
        Thing* t = thing_get(number);
        number = t->next_on_subtile;
        if (t->draw_flags & THINGS_DRAW_HIDDEN) continue;
        const u8 draw_class = u8(t->draw_mode_flags >> 2);
        if (draw_class < 2 || draw_class > 6) continue;
        things_emit_one(t);
    }
}

namespace {

// The sprite of one element. Without a quarter-turn camera it is the 3D views' (the size by
// the projection scale, fog and the size by depth in the possession view, the highlight under
// the dungeon camera only); with one, the quarter-turn view's: that camera's heading, no fog,
// the size by its zoom, the highlight under any camera.
void things_sprite_draw(const ThingElement* e, const Camera* quarter_turn) {
    Thing* t = thing_get(e->thing);
    const u16 saved_flags = ztDisplay.draw_flags;
    const u8 saved_through = draw_through_table;
    const s32 graphic = t->animation;
    const CreatureFrame* first =
        things_graphic_valid(graphic) ? things_record(graphic_first_frame[size_t(graphic)]) : nullptr;
    s32 angle = t->facing;
    if (first && first->view_layout == 2) angle -= quarter_turn ? (quarter_turn->yaw & ANGLE_MASK) : sprite_view.yaw;

    s32 light = (t->draw_flags & THINGS_DRAW_FULL_BRIGHT) ? THINGS_FULL_LIGHT : get_thing_light_level(t);
    s32 s;
    const s32 scale = sprite_view.projection_scale;
    if (quarter_turn) {
        const s32 zoom_scale = s32(s64(quarter_turn->zoom) * 8192 / 65536) / screen_pixel_scale();
        s = s32(s64(zoom_scale) * t->sprite_size / 65536);
    } else if (engine_view_mode != 0) {
        // The possession view: distance fog, and the size by depth.
        const s32 depth = e->depth;
        const s32 range = sprite_view.fog_far - sprite_view.fog_near;
        if (depth > sprite_view.fog_far)
            light = 0;
        else if (depth > sprite_view.fog_near && range > 0)
            light = s32(s64(light) * (sprite_view.fog_far - depth) / range);
        // The list drawer reaches only depths of 80 and more; the guard keeps a stray one sane.
        s = s32(s64(scale) * t->sprite_size / std::max(depth, 1));
    } else {
        s = s32(s64(scale) * t->sprite_size / 65536);
    }

    const u8 translucency = u8((t->draw_flags >> 4) & 3);
    ztDisplay.draw_flags = u16(ztDisplay.draw_flags | ZT_DRAW_REMAP);
    if (t->draw_flags & THINGS_DRAW_TINTED) {
        ztSpriteReMapPtr = ghost_table + u32(t->tint_colour) * 256;
    } else if (std::clamp(light / 256, 0, 63) == 32) {
        ztDisplay.draw_flags = u16(ztDisplay.draw_flags & ~ZT_DRAW_REMAP);
    } else {
        ztSpriteReMapPtr = things_shade_row(light);
    }
    draw_through_table = 0;
    things_set_translucency(translucency);
    if (translucency == 3) draw_through_table = 1;

    const bool pickable = t->thing_class == TCls_Creature || t->thing_class == TCls_Object ||
                          t->thing_class == TCls_DeadCreature;
    thing_being_drawn = pickable ? t : nullptr;
    pick_enabled = pickable ? 1 : 0;
    if (pickable) {
        Player* local = player_get(my_player_number);
        if (local->thing_under_hand == t->index && (game.GameTurn & 2)) {
            // Highlighted on its turns (under the dungeon camera in the 3D views, under any in
            // the quarter-turn view); no flash then.
            const Camera* camera = player_current_camera(local);
            if (quarter_turn || (camera && camera->kind == CAMERA_KIND_DUNGEON)) {
                ztSpriteReMapPtr = white_tint_table;
                ztDisplay.draw_flags = u16(ztDisplay.draw_flags | ZT_DRAW_REMAP);
            }
        } else if (t->draw_flags & THINGS_DRAW_FLASH_ONCE) {
            ztSpriteReMapPtr = red_tint_table;
            ztDisplay.draw_flags = u16(ztDisplay.draw_flags | ZT_DRAW_REMAP);
            t->draw_flags = u8(t->draw_flags & ~THINGS_DRAW_FLASH_ONCE);
        }
    }

    if (!things_graphic_valid(graphic)) {
        report_error("things", __LINE__, "Invalid graphic Id %d from model %d, class %d", graphic, t->model,
                     t->thing_class);
    } else if (t->thing_class == TCls_Object && (t->model == 2 || t->model == 4 || t->model == 28)) {
        things_draw_flame(e, t, angle, s);
    } else if (t->thing_class == TCls_Trap && t->model != 1 && t->owner != s8(my_player_number) &&
               t->trap_fired == 0) {
        // A trap the local player has not seen go off stays hidden.
    } else {
        graphic_frame_draw(e->x, e->y, graphic, angle, t->current_frame, s);
    }

    ztDisplay.draw_flags = saved_flags;
    draw_through_table = saved_through;
    // Outside a sprite element nothing sinks and nothing is picked (the pointer and the
    // panels draw graphics too).
    thing_being_drawn = nullptr;
    pick_enabled = 0;
}

} // namespace

void near_thing_element_draw(const Camera* camera, const ThingElement* element) {
    if (camera && element) things_sprite_draw(element, camera);
}

void empty_element_draw() {}

void thing_element_draw(const ThingElement* element) {
    things_sprite_draw(element, nullptr);
}

void thing_view_counts_clear() {
    std::fill(std::begin(things_flag_seen_turn), std::end(things_flag_seen_turn), 0u);
    std::fill(std::begin(things_flag_seen_turns), std::end(things_flag_seen_turns), u8{0});
    status_flower_counts_clear();
}
