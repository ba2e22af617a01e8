// The marks of the 3D view: shadows, status flowers, number markers, room flags and the
// selection box.
#include "game/render/marks.h"

#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/interface/gui_draw.h"
#include "game/render/draw.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/things.h"
#include "library/dos/display.h"
#include "library/general/draw.h"
#include "library/general/sprite.h"
#include "library/general/ssprite.h"

#include <algorithm>

// Places marks over the rendered world and draws them. Shadows, flowers and the selection box work
// in two stages: an emit routine projects map points and puts an element into a depth list, and
// drawing happens later from such elements. The box is first set in map units and then emitted
// relative to the camera. Flowers also keep a count of consecutive turns per creature, which
// decides when their icons appear. The draw routines change the global draw flags or triangle
// settings and restore them before they return.
const u16 creature_flower_heights[32] = {0,   256, 256, 256, 256, 256, 256, 256, 256, 256, 256,
                                         256, 256, 256, 280, 128, 128, 256, 128, 128, 256, 256,
                                         312, 128, 128, 312, 128, 128, 256, 128, 128, 256};

namespace {

// The highest depth list a mark is put into; farther marks share it.
constexpr s32 kMarksListMost = 702;
constexpr s32 kMarksFlowerCountFull = 40;
constexpr s32 kMarksLevels = 10;
constexpr s32 kMarksPlayerColours = 5; // the keepers 0..3 and the heroes
// One subtile is added to the far corner later, so this limit keeps the box's far edge at 255
// subtiles or less.
constexpr s32 kMarksBoxMostSubtile = 254;
constexpr s32 kMarksMapUnits = MAP_SUBTILES * 256;
constexpr s32 kMarksMaskSize = 256;

// The state rows the flower's state icon is taken from besides the creature's own.
enum : u8 {
    kMarksRowLeaving = 50,
    kMarksRowCallToArms = 39,
    kMarksRowCallArrived = 116,
    kMarksRowAlarm = 99,
    kMarksRowSulking = 24,
    kMarksRowHungry = 19,
    kMarksRowSleeping = 26,
    kMarksRowPay = 75,
};

// The colours a creature of each player flashes in (red, blue, green, yellow, white), as
// 4-bit red, green and blue: entries of the colour cube, so any palette has them.
constexpr u8 kMarksPlayerRgb[kMarksPlayerColours][3] = {
    {15, 2, 2}, {3, 5, 15}, {3, 14, 3}, {15, 14, 2}, {15, 15, 15}};

// The flower's record of each creature-control record: the turn it was last drawn and the
// consecutive turns it was drawn (0..40). Only this machine's view writes and reads them,
// so they stay outside the game record.
struct MarksFlowerRecord {
    u32 last_turn;
    u8 count;
};
// Indexed by control number and not by thing number.
MarksFlowerRecord marks_flower_records[CREATURE_CONTROLS_COUNT];

// The mask the shadow frames are rendered into (a 256 x 256 texture page).
alignas(8) u8 marks_shadow_mask[kMarksMaskSize * kMarksMaskSize];

// A sprite of the gui sheet; number 0 names none (no icon, no flower).
const ZkSprite* marks_gui_sprite(s32 number) {
    // Callers test the result for null, which lets them pass a 0 icon straight through.
    return number > 0 ? gui_draw_gui_sprite(number) : nullptr;
}

// The kind of the local player's current camera (0 when it has none).
s32 marks_camera_kind() {
    const Camera* camera = player_current_camera(player_get(my_player_number));
    return camera ? camera->kind : 0;
}
bool marks_dungeon_camera(s32 kind) {
    return kind == CAMERA_KIND_DUNGEON || kind == CAMERA_KIND_QUARTER_TURN;
}

// The player colour number (0..4) of a thing's owner: the neutral player, and an owner
// outside the players, take player GameTurn & 3's.
s32 marks_colour_number(const Thing* thing) {
    const s32 owner = thing->owner;
    if (owner >= 0 && owner < kMarksPlayerColours && owner != game.neutral_player_number) return owner;
    // Changes every turn and runs through colours 0 to 3, so such a mark cycles through the four
    // keepers' colours; turn 6 gives 2.
    return s32(game.GameTurn & 3);
}
u8 marks_player_colour(s32 colour_number) {
    const u8* rgb = kMarksPlayerRgb[std::clamp(colour_number, 0, kMarksPlayerColours - 1)];
    // The cube is indexed by red, green and blue as three hex digits: 15, 2, 2 gives 3840 + 32 + 2
    // = 3874.
    return colour_cube_table[rgb[0] * 256 + rgb[1] * 16 + rgb[2]];
}

const CreatureControl* marks_control_of(const Thing* creature) {
    return creature_control_get(creature->control_number);
}
s32 marks_level_of(const Thing* creature) {
    // Limits the level to 0..9, because it is added to the first level sprite's number.
    return std::clamp<s32>(marks_control_of(creature)->exp_level, 0, kMarksLevels - 1);
}
s32 marks_max_health(const Thing* creature) {
    return creature_max_health_at_level(creature->model, marks_control_of(creature)->exp_level);
}

const CreatureStateInfo& marks_state_row(s32 state) {
    // A state outside the table falls back to row 0, so callers may pass creature fields
    // unchecked.
    return creature_states[state >= 0 && state < CREATURE_STATES_COUNT ? state : 0];
}

// The state row whose icon the flower shows.
s32 marks_icon_row(const Thing* creature) {
    const CreatureControl* cctrl = marks_control_of(creature);
    const CreatureStats& stats = creature_stats_of(creature);
    const s32 state = creature->active_state, next = creature->continue_state;
    s32 row = state;
    // The order of the tests is the priority: the first that holds wins, so an angry creature
    // shows its anger even when it is also hungry, hurt or unpaid.
    if (creature_is_very_angry(creature)) {
        row = kMarksRowLeaving;
    } else if (state == kMarksRowCallToArms || state == kMarksRowCallArrived ||
               (state == CrSt_WALKING_TO_POSITION &&
                (next == kMarksRowCallToArms || next == kMarksRowCallArrived))) {
        row = kMarksRowCallToArms;
    } else if (state == kMarksRowAlarm || next == kMarksRowAlarm) {
        row = kMarksRowAlarm;
    } else if (creature_is_angry(creature)) {
        row = kMarksRowSulking;
    } else if (stats.eats > 0 && s64(cctrl->hunger_turns) > stats.eats) {
        // The requirement is a share of 256: with 800 maximum health and a requirement of 64 the
        // icon appears below 200.
        row = kMarksRowHungry;
    } else if (creature->health < marks_max_health(creature) * stats.heal_requirement / 256) {
        row = kMarksRowSleeping;
    } else if (cctrl->paydays_owed != 0) {
        row = kMarksRowPay;
    }
    // A row that only means moving is replaced by the state the creature will continue with, so
    // the icon tells where it is heading.
    if (marks_state_row(row).category == CrStC_MOVEMENT) row = next;
    return row;
}

s32 marks_mood_icon(const Thing* creature) {
    // 0 stands for no mood icon, which the caller and the sprite lookup both understand.
    switch (creature_main_anger_kind(creature)) {
        case ANGER_PAY: return GUI_SPRITE_MOOD_ANGER_1;
        case ANGER_HUNGER: return GUI_SPRITE_MOOD_ANGER_2;
        case ANGER_LAIR: return GUI_SPRITE_MOOD_ANGER_3;
        case ANGER_ANNOYANCE: return GUI_SPRITE_MOOD_ANGER_4;
        default: return 0;
    }
}

// Whether the flower (with its level) is shown for the creature.
bool marks_flower_shown(const Thing* creature, s32 camera_kind) {
    if (creature == thing_under_pointer) return true;
    const CreatureControl* cctrl = marks_control_of(creature);
    // Another player's creature shows its flower unless it is invisible, and even then while its
    // attack visibility lasts.
    if (creature->owner != my_player_number &&
        ((cctrl->spell_flags & CSPF_INVISIBLE) == 0 || cctrl->attack_visibility > 0))
        return true;
    // What remains, mainly the player's own creatures, shows it only in combat, after a hit or on
    // the parchment map.
    return cctrl->combat_role != 0 || creature->hit_flash_turns > 0 || camera_kind == CAMERA_KIND_PARCHMENT;
}

// Puts a line element between two projected points of the selection box.
void marks_box_line(const MapVertex& a, const MapVertex& b, u8 ramp) {
    // The sum over 32 is the mean depth over 16, the list number for the line's middle. Two is
    // then taken off to bring the line nearer: depths 1000 and 1080 give 65 and list 63.
    const s32 sum = (a.view_z + b.view_z) / 32;
    const s32 list = sum < 2 ? 0 : sum > RENDER_DEPTH_LISTS ? kMarksListMost : sum - 2;
    auto* e = static_cast<LineElement*>(render_element_new(list, sizeof(LineElement), REK_LINE));
    // Without an element the line is simply left out; the other marks routines treat a failed
    // request the same way.
    if (!e) return;
    e->x0 = a.screen_x;
    e->y0 = a.screen_y;
    e->x1 = b.screen_x;
    e->y1 = b.screen_y;
    e->ramp = ramp;
}

// One edge of the box from (x, y, z) to (x + dx, y + dy, z + dz) (camera-relative), one
// line element per 256 map units.
void marks_box_edge(s32 x, s32 y, s32 z, s32 dx, s32 dy, s32 dz, u8 ramp) {
    // Box edges run along one axis, so the largest component is the edge's length.
    const s32 length = std::max({std::abs(dx), std::abs(dy), std::abs(dz)});
    MapVertex prev{};
    prev.view_x = x;
    // View space has y for height and z for depth, so the map's z and y change places.
    prev.view_y = z;
    prev.view_z = y;
    project_view_vertex(&prev);
    // An edge without length adds no lines, and the divisions by length are never reached for it.
    for (s32 done = 0; done < length;) {
        // A length of 600 gives pieces ending at 256, 512 and 600. Each gets its own depth list,
        // so a long edge can be sorted piece by piece against what stands around it.
        done = std::min(done + 256, length);
        MapVertex next{};
        // Worked out from the edge's start each time, so rounding does not add up along the edge.
        next.view_x = x + s32(s64(dx) * done / length);
        next.view_y = z + s32(s64(dz) * done / length);
        next.view_z = y + s32(s64(dy) * done / length);
        project_view_vertex(&next);
        marks_box_line(prev, next, ramp);
        prev = next;
    }
}

// The height (cubes) of the highest column under the subtiles, as the local player sees them.
s32 marks_box_height(s32 x0, s32 y0, s32 x1, s32 y1) {
    s32 height = 0;
    for (s32 y = y0; y <= y1; ++y)
        for (s32 x = x0; x <= x1; ++x) {
            const MapElement* e = map_element_at(x, y);
            const Column* column;
            if (subtile_revealed_to(x, y, my_player_number)) {
                // Column number 0 carries no height and is skipped.
                if ((e->data & MAPEL_COLUMN_MASK) == 0) continue;
                column = map_element_column(e);
            } else {
                // Unrevealed ground counts with one common column, so the box does not give away
                // the height hidden there.
                column = &game.columns[game.unrevealed_column & MAPEL_COLUMN_MASK];
            }
            // The bits from bit 4 upwards of the column's bitfields are its height in cubes.
            height = std::max(height, s32(column->bitfields >> 4));
        }
    if (engine.low_walls_flag && height <= 2) height = 2;
    return height;
}

void marks_box_from_subtiles(s32 x0, s32 y0, s32 x1, s32 y1, u32 colour) {
    x0 = std::clamp(x0, 0, kMarksBoxMostSubtile);
    y0 = std::clamp(y0, 0, kMarksBoxMostSubtile);
    x1 = std::clamp(x1, 0, kMarksBoxMostSubtile);
    y1 = std::clamp(y1, 0, kMarksBoxMostSubtile);
    // The corners may come in either order, while the height scan needs the lower one first.
    const s32 height =
        marks_box_height(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    // The 1 moves the far corner to the outer side of the last subtile: subtiles 10 to 12 span
    // 2560 to 3328.
    selection_box_set(x0 * 256, y0 * 256, (x1 + 1) * 256, (y1 + 1) * 256, height, colour);
}

bool marks_room_flag_shown(const RoomFlagElement* element) {
    if (!marks_dungeon_camera(marks_camera_kind()) || game_settings.view_option_kind == 0) return false;
    const Room* room = room_get(element->room);
    // Rooms of these kinds get neither pole nor flag, since both draw routines ask here.
    switch (room->kind) {
        case 0:
        case 1:
        case 7:
        case 15:
        case 16: return false;
        default: return true;
    }
}

} // namespace

// ---- Shadows ----------------------------------------------------------------------------------

s32 shadow_shade_level(s64 squared_distance) {
    if (squared_distance < 0) return 16;
    // Rises from 16 to 31 with the squared distance: 1024 map units give 2^20 >> 17 = 8 and level
    // 24. From 2^21 on the level stays at 31.
    if (squared_distance < (s64{1} << 21)) return 16 + s32(squared_distance >> 17);
    return 31;
}

// Lays the creature's current frame, as seen from the light, on the ground as a flat quad pointing
// away from the light. The corners are worked out along and across that direction, turned into
// view space and projected; the picture itself is rendered only when the element is drawn.
void shadow_emit(const Thing* creature, const MapVertex* base, const MapPosition* light) {
    const s32 to_creature = angle_xy_to(light, &creature->position);
    // The creature's facing relative to the light's direction selects the side of the creature
    // that the shadow shows.
    const s32 relative = (s32(creature->facing) - to_creature) & ANGLE_MASK;
    // Widened before squaring, because squared map distances can exceed 32 bits.
    const s64 dx = s64(creature->position.x) - light->x, dy = s64(creature->position.y) - light->y;
    const s32 level = shadow_shade_level(dx * dx + dy * dy);
    s32 w = 0, h = 0, ox = 0, oy = 0;
    graphic_frame_geometry(creature->animation, relative, creature->current_frame, &w, &h, &ox, &oy);
    // The far edge moves away with the level, so shadows grow longer with distance from the light.
    // For h 40 and oy -40 the near edge is at 48 and the far edge at -272 for level 16, but at
    // -752 for level 31.
    const s32 near_b = 48 - 8 * (h + oy), far_b = 8 * oy - 32 * level + 560;
    const s32 corner_ab[4][2] = {
        {8 * ox, near_b}, {8 * ox, far_b}, {8 * (ox + w), far_b}, {8 * (ox + w), near_b}};
    // In the same corner order as above: the near corners take the frame's bottom row and the far
    // ones its top row, so the shadow starts at the feet.
    const s32 texel[4][2] = {{0, h - 1}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}};
    const s64 c = angle_cosine(u32(to_creature)), s = angle_sine(u32(to_creature));
    MapVertex corner[4];
    s32 depth = ENGINE_DEPTH_MAX * 16;
    for (s32 i = 0; i < 4; ++i) {
        const s64 a = corner_ab[i][0], b = corner_ab[i][1];
        corner[i] = MapVertex{};
        corner[i].view_x = base->view_x + s32((c * a - s * b) >> 16);
        // All four corners keep the base point's height, which makes the quad lie flat.
        corner[i].view_y = base->view_y;
        corner[i].view_z = base->view_z + s32((-s * a - c * b) >> 16);
        project_view_vertex(&corner[i]);
        // The corner nearest to the viewer decides the depth list.
        depth = std::min(depth, corner[i].view_z);
    }
    // A corner behind the viewer can make the depth negative; list 0 takes that case.
    const s32 list = std::clamp(depth / 16, 0, kMarksListMost);
    auto* e = static_cast<ShadowElement*>(render_element_new(list, sizeof(ShadowElement), REK_SHADOW));
    if (!e) return;
    for (s32 i = 0; i < 4; ++i) {
        e->vertex[i].x = corner[i].screen_x;
        e->vertex[i].y = corner[i].screen_y;
        e->vertex[i].u = texel[i][0] << 16;
        e->vertex[i].v = texel[i][1] << 16;
        e->vertex[i].shade = 0;
    }
    // Corner 0's shade only carries the shadow's level to the draw routine, which takes it out
    // again; it is not a corner light.
    e->vertex[0].shade = level;
    e->angle = relative;
    e->graphic = creature->animation;
    e->frame = creature->current_frame;
}

void shadow_element_draw(const ShadowElement* element) {
    // All shadows share this mask, so a smaller frame would otherwise keep pixels of the one drawn
    // before.
    std::fill(std::begin(marks_shadow_mask), std::end(marks_shadow_mask), u8{0});
    graphic_frame_make_mask(element->graphic, element->angle, element->frame, marks_shadow_mask);
    // These three settings belong to the whole triangle drawer and are restored after the two
    // triangles.
    const PolyRenderMode mode = poly_render_mode;
    const u8* texture = poly_texture;
    const u8 colour = poly_colour;
    poly_render_mode = PRM_LEVEL_LIGHTS_SCREEN;
    poly_texture = marks_shadow_mask;
    // The level travels as the polygon colour, limited to the 64 shade rows.
    poly_colour = u8(std::clamp(element->vertex[0].shade, 0, 63));
    PolyVertex v[4];
    std::copy(std::begin(element->vertex), std::end(element->vertex), v);
    // Done on a copy, since the level stored here must not reach the triangles as a corner shade
    // and the element is not to be changed.
    v[0].shade = 0;
    poly_draw_triangle(&v[0], &v[1], &v[2]);
    poly_draw_triangle(&v[0], &v[2], &v[3]);
    poly_render_mode = mode;
    poly_texture = texture;
    poly_colour = colour;
}

// ---- Status flowers ------------------------------------------------------------------------------

void status_flower_emit(const Thing* creature, const MapVertex* base) {
    MapVertex v = *base;
    // Raises the point by a height for the model plus the creature's own height above its base, so
    // the flower floats over its head.
    v.view_y += creature_flower_heights[creature->model % 32] + creature->height;
    project_view_vertex(&v);
    // Only view mode 2 sorts flowers by depth; the other modes put them all into list 1.
    const s32 list = engine_view_mode == 2 ? std::clamp(v.view_z / 16, 0, kMarksListMost) : 1;
    auto* e = static_cast<StatusFlowerElement*>(
        render_element_new(list, sizeof(StatusFlowerElement), REK_STATUS_FLOWER));
    if (!e) return;
    // Keeps the thing's index, not its address.
    e->thing = creature->index;
    e->x = v.screen_x;
    e->y = v.screen_y;
    e->depth = v.view_z;
}

s32 health_flower_frame(const Thing* creature) {
    const s32 max = marks_max_health(creature);
    if (max <= 0) return 0;
    const s32 health = std::clamp<s32>(creature->health, 0, max);
    const s32 colour = marks_colour_number(creature);
    // Full health needs its own case: the formula below would give 7 - 8 = -1, a frame of the
    // colour before.
    if (health == max) return GUI_SPRITE_HEALTH_FLOWER + 8 * colour;
    // Eight frames per colour, fuller ones first: with colour 1 and 400 of 800 health the offset
    // is 7 + 8 - 4 = 11, and close to death it is 15.
    return GUI_SPRITE_HEALTH_FLOWER + 7 + 8 * colour - (8 * health) / max;
}

void status_flower_counts_clear() {
    std::fill(std::begin(marks_flower_records), std::end(marks_flower_records), MarksFlowerRecord{});
}

// Draws, from bottom to top, a bubble with an icon and then the health flower with the level on
// it. The bubble needs a dungeon camera and a creature drawn for 40 turns in a row; the flower
// also appears on the parchment map. Other cameras show neither.
void status_flower_draw(s32 x, s32 y, Thing* creature, s32 scale) {
    if (thing_is_invalid(creature) || creature->thing_class != TCls_Creature) return;
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0;
    const u32 turn = game.GameTurn;
    MarksFlowerRecord& record = marks_flower_records[creature->control_number % CREATURE_CONTROLS_COUNT];
    if (game.option_flags & GOPT_FLOWER_ON_POINTER) {
        if (creature != thing_under_pointer) {
            // Keeping the turn current for creatures passed over matters once the pointer reaches
            // them: the full count set below would otherwise fall back to 0 in the check for
            // consecutive turns.
            record.last_turn = turn;
            ztDisplay.draw_flags = flags;
            return;
        }
        // Under the pointer the icons need no waiting time.
        record.count = kMarksFlowerCountFull;
    }
    const s32 camera_kind = marks_camera_kind();
    if (!marks_dungeon_camera(camera_kind) && camera_kind != CAMERA_KIND_PARCHMENT) {
        ztDisplay.draw_flags = flags;
        return;
    }
    const s32 frame = health_flower_frame(creature);
    s32 state_icon = 0, mood_icon = 0;
    if (marks_dungeon_camera(camera_kind)) {
        // The player's own bubble is drawn translucent, and so is the flower when no bubble
        // follows.
        if (creature->owner == my_player_number) ztDisplay.draw_flags |= ZT_DRAW_GHOST;
        // A second draw in the same turn keeps the count as it is.
        if (record.last_turn + 1 == turn)
            record.count = u8(std::min<s32>(record.count + 1, kMarksFlowerCountFull));
        else if (record.last_turn != turn)
            record.count = 0;
        record.last_turn = turn;
        // A turn without drawing has set the count back to 0, so a creature that just came into
        // view shows no icon yet. The current state can suppress icons even when another row would
        // supply one.
        if (record.count == kMarksFlowerCountFull && !marks_state_row(creature->active_state).no_icon) {
            const CreatureStateInfo& row = marks_state_row(marks_icon_row(creature));
            // Icons not marked as permanent appear only under the pointer.
            if (row.icon_always == 1 || creature == thing_under_pointer) state_icon = row.icon;
            mood_icon = marks_mood_icon(creature);
        }
    }
    s32 f = 0;
    if (state_icon != 0 || mood_icon != 0) {
        const s32 s = screen_pixel_scale();
        if (const ZkSprite* bubble = marks_gui_sprite(GUI_SPRITE_FLOWER_BUBBLE)) {
            // A scale of 8192 is full size in game-screen units: a width of 20 at pixel scale 2
            // and scale 4096 gives 20 pixels.
            const s32 w = (bubble->width * s * scale) >> 13, h = (bubble->height * s * scale) >> 13;
            ZtSpriteDrawScaled(x - w / 2, y - h, bubble, w, h);
            // Only the bubble is translucent; the icon, flower and level after it are solid.
            ztDisplay.draw_flags &= ~(ZT_DRAW_GHOST | ZT_DRAW_GHOST_REVERSE);
            // The state icon on turns with bit 2 set; the mood icon (if any) on the others.
            const s32 icon = (turn & 4) ? state_icon : (mood_icon ? mood_icon : state_icon);
            // A mood icon alone finds no icon on turns with bit 2 set, so it blinks four turns on
            // and four off, while a state icon alone stays on.
            if (const ZkSprite* sprite = marks_gui_sprite(icon)) {
                ZtSpriteDrawScaled(x - w / 2, y - h, sprite, w, h);
                // Lifts the flower above the icon; without an icon it sits directly on the point.
                f = sprite->height;
            }
        }
    }
    if (const ZkSprite* flower = marks_gui_sprite(frame)) {
        const s32 fx = x - flower->width / 2, fy = y - flower->height - f;
        // After a hit the flower is a plain silhouette on odd turns, without the level, and normal
        // on even ones, which makes it flash.
        if (creature->hit_flash_turns > 0 && (turn & 1)) {
            ZtSpriteDrawOneColour(fx, fy, flower, marks_player_colour(marks_colour_number(creature)));
        } else if (marks_flower_shown(creature, camera_kind)) {
            ZtSpriteDraw(fx, fy, flower);
            // The level is centred on the flower in both directions.
            if (const ZkSprite* level = marks_gui_sprite(GUI_SPRITE_EXPERIENCE_0 + marks_level_of(creature)))
                ZtSpriteDraw(x - level->width / 2, fy + (flower->height - level->height) / 2, level);
        }
    }
    ztDisplay.draw_flags = flags;
}

// ---- Markers --------------------------------------------------------------------------------------

void number_draw_at(s32 x, s32 y, s32 value) {
    if (value <= 0) return;
    s32 digits = 0;
    // Counts the digits first, because drawing starts at the last one: 345 gives 3.
    for (s32 v = value; v > 0; v /= 10) ++digits;
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags &= ~ZT_DRAW_MIRROR;
    const ZkSprite* last = marks_gui_sprite(GUI_SPRITE_DIGIT_0 + value % 10);
    // Centres the number as if every digit were as wide as the last: for 345 at x 100 with digits
    // 8 wide the units go to 108, then 100 and 92.
    s32 dx = x + (last ? last->width : 0) * (digits - 1) / 2;
    for (s32 v = value; v > 0; v /= 10) {
        const ZkSprite* digit = marks_gui_sprite(GUI_SPRITE_DIGIT_0 + v % 10);
        if (!digit) break;
        // y is the bottom edge of the digits.
        ZtSpriteDraw(dx, y - digit->height, digit);
        dx -= digit->width;
    }
    ztDisplay.draw_flags = flags;
}

void number_draw(const NumberElement* element) {
    if (!marks_dungeon_camera(marks_camera_kind())) return;
    number_draw_at(element->x, element->y, element->value);
}

void room_flag_pole_draw(const RoomFlagElement* element) {
    if (!marks_room_flag_shown(element)) return;
    const s32 s = screen_pixel_scale();
    // The quarter-turn camera uses a fixed scale in place of the zoom.
    const s32 e = marks_camera_kind() == CAMERA_KIND_QUARTER_TURN ? 4094 : engine.zoom;
    // f is the pole's rise above its point and g its length: at zoom 4096 they are 64 and 71 game
    // units times s, so the foot reaches a little below the point.
    const s32 f = s * ((e * 128) >> 13), g = s * ((e * 142) >> 13);
    const s32 top = (s * element->y - f) / s;
    ZtDrawBox(element->x, top, 4 / s, g / s, colour_cube_table[784]);
    // The right half is painted over in a darker cube colour, red 1 against red 3 with green 1, to
    // give the pole a shaded side.
    ZtDrawBox(element->x + 2 / s, top, 2 / s, g / s, colour_cube_table[256]);
}

void room_flag_draw(const RoomFlagElement* element) {
    if (!marks_room_flag_shown(element)) return;
    const s32 s = screen_pixel_scale();
    // zoom / 64 equals zoom * 128 / 8192, and 63 is what 4094 gives there, so the flag stays at
    // the pole's top in both cameras.
    const s32 o = marks_camera_kind() == CAMERA_KIND_QUARTER_TURN ? 63 : engine.zoom / 64;
    // Element positions are pixels, so they are multiplied by the scale to get back to game-screen
    // units.
    room_status_draw(s * element->x, s * (element->y - o), room_get(element->room));
}

// ---- The selection box ----------------------------------------------------------------------------

void selection_box_set(s32 x0, s32 y0, s32 x1, s32 y1, s32 height, u32 colour) {
    // Keeps the corner on the map and drops the part within a subtile: 2600 becomes 2560.
    auto corner = [](s32 v) { return u32(std::clamp(v, 0, kMarksMapUnits)) & ~u32{255}; };
    selection_box.x0 = corner(x0);
    selection_box.y0 = corner(y0);
    selection_box.x1 = corner(x1);
    selection_box.y1 = corner(y1);
    selection_box.height = u32(std::max(height, 0));
    selection_box.style = colour;
    selection_box.shown = 1;
}

void selection_box_set_from_area(s32 x, s32 y, s32 size, u32 colour) {
    // Both ends count, so a size of 2 covers three subtiles on each side.
    marks_box_from_subtiles(x, y, x + size, y + size, colour);
}

void selection_box_set_from_size(s32 x, s32 y, s32 width, s32 height, u32 colour) {
    // Here the width is a count, so 3 covers the same three subtiles as a size of 2 does above.
    marks_box_from_subtiles(x, y, x + width - 1, y + height - 1, colour);
}

void selection_box_emit(s32 camera_x, s32 camera_y, s32 camera_z) {
    SelectionBox& box = selection_box;
    s32 x0 = s32(box.x0) - camera_x, x1 = s32(box.x1) - camera_x;
    // Map y is negated because it runs against the view's depth.
    s32 y0 = camera_y - s32(box.y0), y1 = camera_y - s32(box.y1);
    if (x0 > x1) {
        std::swap(x0, x1);
        // The stored corners are swapped along with the local ones, so they keep matching and the
        // next emit finds them already in order.
        std::swap(box.x0, box.x1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(box.y0, box.y1);
    }
    // The box reaches up to 2 cubes with low walls and 5 cubes otherwise, measured from the
    // camera's height.
    const s32 top = (engine.low_walls_flag ? 512 : 1280) - camera_z;
    // Starts on top of the highest column but not above the box's top: height 3 is 768, which low
    // walls cut to 512. The limit of 64 is applied before multiplying, so a huge stored height
    // cannot overflow.
    const s32 bottom = std::min(s32(std::min<u32>(box.height, 64)) * 256 - camera_z, top);
    const u8 ramp = u8(box.style & 1);
    const s32 w = x1 - x0, d = y1 - y0;
    // Two rings of four edges, each walked round from corner to corner.
    for (const s32 z : {bottom, top}) {
        marks_box_edge(x0, y0, z, w, 0, 0, ramp);
        marks_box_edge(x1, y0, z, 0, d, 0, ramp);
        marks_box_edge(x1, y1, z, -w, 0, 0, ramp);
        marks_box_edge(x0, y1, z, 0, -d, 0, ramp);
    }
    // The four uprights join the rings. When bottom and top are equal they have no length and add
    // nothing.
    for (const s32 cx : {x0, x1})
        for (const s32 cy : {y0, y1}) marks_box_edge(cx, cy, bottom, 0, 0, top - bottom, ramp);
}
