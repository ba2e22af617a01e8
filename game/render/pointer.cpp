// The pointer's sprite by view mode and work state, and the hand display at the pointer.
#include "game/render/pointer.h"

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/interface/gui_routines.h"
#include "game/interface/input_modes.h"
#include "game/interface/newgui.h"
#include "game/render/draw.h"
#include "game/render/marks.h"
#include "game/render/things.h"
#include "library/dos/display.h"
#include "library/dos/mouse.h"
#include "library/general/sprite.h"

#include <algorithm>
#include <cstddef>


namespace {

constexpr u8 kPointerInstanceHandGrab = 1;
constexpr u8 kPointerInstanceHandDrop = 2;
constexpr u8 kPointerInstanceLeaveMap = 15;
constexpr u32 kPointerHandHolding = 784; // the hand's appearance while it holds a thing
constexpr s32 kPointerChickenModel = 10;
constexpr s32 kPointerPanelIconSlot = 20; // creature_graphics: the panel icon (gui2 sheet)
constexpr s32 kPointerGoldIcon = 57;      // gui2 sheet
constexpr s32 kPointerThingIcon = 59;     // gui2 sheet

// The sprites of the room kinds 0..16 (-1: the pointer stays as it was).
constexpr s8 kPointerRoomSprites[ROOM_KINDS_TOTAL] = {-1, -1, 25, 27, 29, 28, 30, -1, 34,
                                                      35, 33, 32, 31, 26, 36, 37, 38};
// The sprites of the trap kinds 0..6 and the door kinds 0..4.
constexpr s8 kPointerTrapSprites[] = {-1, 5, 9, 7, 8, 6, 10};
constexpr s8 kPointerDoorSprites[] = {-1, 11, 12, 13, 14};

Player* pointer_local() {
    return player_get(my_player_number);
}

// The pointer in game-screen units.
s32 pointer_x() {
    return ztDisplay.pointer_x * screen_pixel_scale();
}
s32 pointer_y() {
    return get_mouse_y();
}

// The thing of a number from the record, or null for 0, a number out of range or a thing not
// in use.
Thing* pointer_thing(u32 number) {
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* t = thing_get(number);
    return (t->in_use_flags & TF_IN_USE) ? t : nullptr;
}

const Dungeon* pointer_local_dungeon() {
    return dungeon_get(my_player_number < DUNGEONS_COUNT ? my_player_number : 0);
}

// The count of things in the local hand, at most the eight it can hold.
s32 pointer_hand_count() {
    return std::min<s32>(pointer_local_dungeon()->hand_count, HAND_THINGS_MAX);
}
// The thing on top of the hand, or null.
Thing* pointer_hand_top() {
    return pointer_hand_count() > 0 ? pointer_thing(pointer_local_dungeon()->hand_things[0]) : nullptr;
}

// The power a work state casts, 0 none.
s32 pointer_work_state_power(u8 work_state) {
    const s32 power = work_state_power(work_state);
    return power > 0 && power < POWERS_COUNT ? power : 0;
}

// The hand's sub-state: the action locked at the press, else the action at the cursor.
u8 pointer_hand_sub_state(const Player* player) {
    const u8 locked = player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION);
    return locked != 0 ? locked : player_field_u8(player, PLAYER_OFFSET_HAND_ACTION);
}
bool pointer_hand_grabbing(const Player* player) {
    return (player->additional_flags & PLAF_DRAG_DIG) != 0;
}
bool pointer_hand_busy(const Player* player) {
    return game.GameTurn < static_cast<u32>(player_field_s32(player, PLAYER_OFFSET_HAND_HOLD_TURN));
}

void pointer_mark_hand_action(Player* player) {
    player->frame_flags = static_cast<u8>(player->frame_flags | PLFF_HAND_POINTER);
}

// Shows sprite n of the pointer sheet with its hotspot; a number the sheet does not hold
// leaves the pointer as it was.
void pointer_show(s32 sprite, s32 hotspot_x, s32 hotspot_y) {
    ZkSprite* s = pointer_sheet_sprite(sprite);
    if (s) ZtMouseChangeSpriteAndHotspot(s, hotspot_x, hotspot_y);
}
// A sprite of a table indexed by a kind from the record (-1 or a kind out of the table:
// the pointer stays as it was), hotspot (12, 38).
template <size_t N> void pointer_show_kind(const s8 (&sprites)[N], u8 kind) {
    if (kind < N && sprites[kind] >= 0) pointer_show(sprites[kind], 12, 38);
}

bool pointer_over_minimap() {
    return (game.operation_flags & GOF_SIDE_PANEL) && pointer_in_minimap(pointer_x(), pointer_y());
}

void pointer_hand_rules(Player* player) {
    switch (pointer_hand_sub_state(player)) {
        case HAND_ACTION_DIG: pointer_show(POINTER_HAND, 12, 15); return;
        case HAND_ACTION_DOOR: pointer_show(POINTER_DOOR_LOCK, 12, 15); return;
        case HAND_ACTION_TAKE: {
            Thing* under = pointer_thing(player->thing_under_hand);
            const bool on_top = under && under == pointer_hand_top();
            const s32 number = my_player_number;
            if (under && !on_top && player->key_state[0] && thing_is_pickable_by_player(under, number)) {
                if (pointer_sheet_full())
                    pointer_show(POINTER_PICK_UP_FULL + static_cast<s32>(game.GameTurn % POINTER_FRAMES), 12,
                                 15);
                else
                    pointer_show(POINTER_PICK_UP_SMALL, 12, 15);
                pointer_mark_hand_action(player);
            } else if (under && !on_top && player->key_state[1] &&
                       creature_is_queryable_by_player(under, number)) {
                pointer_show(POINTER_QUERY, 12, 15);
                pointer_mark_hand_action(player);
            } else {
                pointer_show(pointer_hand_grabbing(player) ? POINTER_HAND : POINTER_EMPTY, 12, 15);
            }
            return;
        }
        default: pointer_show(pointer_hand_busy(player) ? POINTER_EMPTY : POINTER_ARROW, 12, 15); return;
    }
}

void pointer_by_work_state(Player* player) {
    const u8 w = player->work_state;
    switch (w) {
        case WS_HAND: pointer_hand_rules(player); return;
        case WS_BUILD_ROOM:
            pointer_show_kind(kPointerRoomSprites, player_field_u8(player, PLAYER_OFFSET_ROOM_KIND));
            return;
        case 3:
        case 4:
        case 13:
        case 14: pointer_show(POINTER_ARROW, 12, 15); return;
        case 5:
        case 9: pointer_show(POINTER_EMPTY, 12, 15); return;
        case 12:
        case 15: pointer_show(POINTER_QUERY, 12, 15); return;
        case WS_PLACE_TRAP:
            pointer_show_kind(kPointerTrapSprites, player_field_u8(player, PLAYER_OFFSET_TRAP_KIND));
            return;
        case WS_PLACE_DOOR:
            pointer_show_kind(kPointerDoorSprites, player_field_u8(player, PLAYER_OFFSET_DOOR_KIND));
            return;
        case WS_SELL: pointer_show(POINTER_SELL, 17, 29); return;
        case 6:
        case 7:
        case 8:
        case 10:
        case 11:
        case 17:
        case 19:
        case 20:
        case 21:
        case 22:
        case 24:
        case 25:
        case 26:
        case 27: {
            const InputPointer& at = input_pointer;
            power_pointer_choose(w, nullptr, at.map_x >> 8, at.map_y >> 8);
            return;
        }
        default: pointer_show(POINTER_ARROW, 12, 15); return;
    }
}

void pointer_dungeon_rules(Player* player) {
    if (player->player_instance_id == kPointerInstanceLeaveMap) {
        pointer_show(POINTER_EMPTY, 12, 15);
        return;
    }
    if (pointer_over_minimap()) {
        pointer_show(minimap_drag_active() ? POINTER_EMPTY : POINTER_ARROW, 12, 15);
        return;
    }
    if (gui_hover_thing != 0) {
        // A creature listed by the GUI under the pointer: the power's pointer over it, when the
        // power of the work state may be cast on listed creatures; else the pointer stays.
        Thing* listed = pointer_thing(gui_hover_thing);
        if (listed && (work_state_power_target_flags(player->work_state) & POWER_TARGETS_CREATURES))
            power_pointer_choose(player->work_state, listed, listed->position.x >> 8,
                                 listed->position.y >> 8);
        return;
    }
    if (pointer_over_gui()) {
        pointer_show(POINTER_ARROW, 12, 15);
        return;
    }
    pointer_by_work_state(player);
}

// ---- The hand display ---------------------------------------------------------------------

// A sheet sprite at (x, y) in units.
void pointer_sprite_at(const ZkSprite* sprite, s32 x, s32 y) {
    if (sprite) ZtSpriteDraw(x / screen_pixel_scale(), y / screen_pixel_scale(), sprite);
}

// A thing's current frame at (x, y) in units, at the hand's size.
void pointer_thing_frame_at(const Thing* thing, s32 x, s32 y) {
    const s32 scale = screen_pixel_scale();
    graphic_frame_draw(x / scale, y / scale, thing->animation, 0, thing->current_frame, 64 / scale);
}

// The creature kind's panel icon, 0 none.
s32 pointer_panel_icon(const Thing* creature) {
    return creature_graphics[creature->model % CREATURE_MODELS_COUNT][kPointerPanelIconSlot];
}

// The thing on top of the hand, drawn held at the pointer.
void pointer_top_thing_draw(const Thing* top, s32 px, s32 py) {
    if (!top || (top->draw_flags & 0x01)) return;
    if (top->thing_class == TCls_Creature) {
        const bool chicken = top->control_number != 0 &&
                             (creature_control_get(top->control_number)->state_flags & CSF_CHICKEN);
        // Every creature kind is held at the hand's own point.
        pointer_thing_frame_at(top, px + (chicken ? 11 : 0), py + (chicken ? 56 : 0));
    } else if (top->thing_class == TCls_Object && top->model == kPointerChickenModel) {
        pointer_thing_frame_at(top, px + 11, py + 56);
    } else if (!(top->thing_class == TCls_Object && object_is_loose_gold(top))) {
        pointer_thing_frame_at(top, px, py);
    }
}

// Over the mini-map: the icon of the room under the pointer, when the local player has seen it.
void pointer_minimap_room_icon(s32 px, s32 py) {
    s32 sx = 0, sy = 0;
    if (!minimap_subtile_under_pointer(&sx, &sy)) return;
    if (sx < 0 || sy < 0 || sx > 254 || sy > 254 || !subtile_revealed_to(sx, sy, my_player_number)) return;
    const Room* room = room_get_in_use(slab_map_entry(sx / SLAB_SUBTILES, sy / SLAB_SUBTILES)->room);
    if (!room || room->kind >= ROOM_KINDS_TOTAL) return;
    const ZkSprite* icon = gui_draw_gui2_sprite(room_kind_info[room->kind].sprite);
    if (!icon) return;
    const s32 scale = screen_pixel_scale();
    pointer_sprite_at(icon, px + 24 - icon->width * scale / 2, py + 32 - icon->height * scale / 2);
}

} // namespace

bool pointer_sheet_full() {
    return memory_class >= 16;
}

void power_pointer_choose(u8 work_state, Thing* thing, s32 stl_x, s32 stl_y) {
    const s32 power = pointer_work_state_power(work_state);
    if (power == 0) {
        pointer_show(POINTER_EMPTY, 12, 15);
        return;
    }
    const PowerInfo& info = power_info[power];
    const s32 player = my_player_number;
    if ((thing && thing->owner != player &&
         !(work_state_power_target_flags(work_state) & POWER_TARGETS_OTHERS)) ||
        !power_can_cast_at_subtile(player, power, stl_x, stl_y, 0) ||
        (thing && !power_can_target_creature(player, thing, power))) {
        pointer_show(POINTER_FORBIDDEN, 12, 15);
        return;
    }
    const s32 charge = player_field_s32(pointer_local(), PLAYER_OFFSET_POWER_CHARGE);
    if (power_shows_charge(player, power, charge != 0)) {
        // The level of the charge, 0..8 (a counter from the record below 0 shows level 0).
        const s32 level = power_level_of_charge(charge);
        pointer_show(POINTER_CHARGE + level, 20, 20);
        power_cost_shown = power < MAGIC_STATS_COUNT ? game.magic_stats[power].cost[level] : 0;
        return;
    }
    const s32 group = info.pointer_anim;
    if (pointer_sheet_full())
        pointer_show(POINTER_POWER + POINTER_FRAMES * group +
                         static_cast<s32>(game.GameTurn % POINTER_FRAMES),
                     16, 16);
    else
        pointer_show(POINTER_POWER + group, 13, 39);
}

void pointer_sprite_update() {
    Player* player = pointer_local();
    switch (player->view_mode) {
        case VIEW_MODE_DUNGEON: pointer_dungeon_rules(player); return;
        case VIEW_MODE_POSSESSION:
        case VIEW_MODE_PASSENGER:
            if (game.option_flags & GOPT_POSSESSION_POINTER)
                pointer_show(POINTER_ARROW, 12, 15);
            else
                pointer_show(POINTER_EMPTY, 0, 0);
            return;
        case VIEW_MODE_MAP:
        case VIEW_MODE_FADE_IN:
        case VIEW_MODE_FADE_OUT: pointer_show(POINTER_ARROW, 12, 15); return;
        default: return;
    }
}

void held_things_list_draw(s32 x, s32 y) {
    const Dungeon* dungeon = pointer_local_dungeon();
    const s32 scale = screen_pixel_scale();
    const s32 top = y - 58;
    for (s32 n = pointer_hand_count() - 1; n >= 0; --n) {
        const Thing* t = pointer_thing(dungeon->hand_things[n]);
        if (!t) continue;
        const s32 column = n % 4, row = n / 4;
        if (t->thing_class == TCls_Creature && pointer_panel_icon(t) != 0) {
            const ZkSprite* icon = gui_draw_gui2_sprite(pointer_panel_icon(t));
            const ZkSprite* flower = gui_draw_gui_sprite(health_flower_frame(t));
            if (icon && flower) {
                const s32 d = (icon->width - flower->width) * scale / 2;
                const s32 e = row == 0 ? (scale == 2 ? -8 : 8) : (scale == 2 ? 38 : 42);
                pointer_sprite_at(flower, x + d + 16 * column, top + 18 * row + e);
            }
            pointer_sprite_at(icon, x + 16 * column, top + 18 * row);
            continue;
        }
        const s32 icon =
            t->thing_class == TCls_Object && object_is_loose_gold(t) ? kPointerGoldIcon : kPointerThingIcon;
        pointer_sprite_at(gui_draw_gui2_sprite(icon), x - 2 + 16 * column,
                          top + 14 * row + (row > 0 ? 20 : 0));
    }
}

void hand_display_draw() {
    Player* player = pointer_local();
    if ((player->frame_flags & PLFF_HAND_POINTER) || minimap_drag_active() ||
        player->view_mode != VIEW_MODE_DUNGEON)
        return;
    const s32 px = pointer_x(), py = pointer_y();
    const bool holds = pointer_hand_count() > 0;
    if (pointer_over_minimap()) {
        pointer_minimap_room_icon(px, py);
        if (holds && minimap_input_state() == 1) held_things_list_draw(px + 10, py + 10);
        return;
    }
    if (pointer_over_gui()) {
        held_things_list_draw(px + 10, py + 10);
        return;
    }
    const Thing* hand = pointer_thing(player->hand_object);
    if (!hand) return;
    if (pointer_hand_busy(player)) {
        pointer_thing_frame_at(hand, px + 60, py + 40);
        held_things_list_draw(px + 60, py);
        return;
    }
    if (pointer_hand_grabbing(player)) {
        held_things_list_draw(px + 18, py);
        return;
    }
    const u8 w = player->work_state;
    const u8 instance = player->player_instance_id;
    if (w == 5 || (w == WS_HAND && pointer_hand_sub_state(player) == HAND_ACTION_TAKE) ||
        instance == kPointerInstanceHandGrab || instance == kPointerInstanceHandDrop) {
        pointer_top_thing_draw(pointer_hand_top(), px, py);
        if (static_cast<u32>(player_field_s32(player, PLAYER_OFFSET_HAND_GRAPHIC)) == kPointerHandHolding)
            pointer_thing_frame_at(hand, px + 58, py + 6);
        else
            pointer_thing_frame_at(hand, px + 60, py + 40);
        held_things_list_draw(px + 60, py);
        return;
    }
    if (w == 9) {
        pointer_thing_frame_at(hand, px + 70, py + 46);
        return;
    }
    if (w == WS_HAND && (player_field_u8(player, PLAYER_OFFSET_HAND_ACTION) == HAND_ACTION_DOOR ||
                         player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION) == HAND_ACTION_DOOR))
        held_things_list_draw(px + 18, py);
}
