// View modes, work states and the input by view mode: the dungeon keys and cursor, the camera
// keys of the three views, the panel mini-map, the camera bookmarks, the parchment map, the
// possession and passenger views and the lost player's reduced input.
#include "game/interface/input_modes.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/settings.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/battle.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_panel.h"
#include "game/creatures/hand.h"
#include "game/creatures/instance.h"
#include "game/fabric/room.h"
#include "game/interface/gui.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/dos/mouse.h"
#include "library/dos/time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Rebuilt by input_dungeon_cursor each time it runs: cleared first, then filled with the map
// point, a 1 that marks a hit and the hand's target class. It stays all zero while the pointer
// hits no map, so a reader must look at the mark before the point. In work states other than the
// hand the class is 0.
InputPointer input_pointer;

namespace {

// Packet actions sent here.
enum : u8 {
    INPUTM_ACTION_MOVE_CAMERAS = 26,
    INPUTM_ACTION_LEAVE_PASSENGER = 32,
    INPUTM_ACTION_LEAVE_POSSESSION = 33,
    INPUTM_ACTION_LEAVE_LEVEL = 5,
    INPUTM_ACTION_INSTANCE = 39,
    INPUTM_ACTION_VIEW_MODE = 80,
    INPUTM_ACTION_MAP_JUMP = 81,
    INPUTM_ACTION_LOOK_AT = 87,
    INPUTM_ACTION_DROP_AT = 91,
    INPUTM_ACTION_LEAVE_QUERY = 99,
    INPUTM_ACTION_SHOW_BATTLE = 104,
    INPUTM_ACTION_VIEW_MODE_KEEP = 119,
    INPUTM_ACTION_VIEW_MODE_BACK = 120,
};

// The room kinds of the controls 10..24.
constexpr u8 inputm_kRoomKinds[CONTROL_LAST_ROOM - CONTROL_FIRST_ROOM + 1] = {2, 3,  14, 4,  5,  6,  7, 8,
                                                                              9, 10, 11, 12, 13, 16, 15};

constexpr s32 INPUTM_EDGE = 4;               // game-screen units of the scrolling edge
constexpr u32 INPUTM_TURN_INTERVAL_MS = 250; // the quarter-turn view's turn keys
constexpr s32 INPUTM_MINIMAP_RADIUS = 58;    // units, around the mini-map's centre
// The grid starts at 150, 56 and its 85 slabs of 4 units span 340 units each way, so it covers x
// 150..489 and y 56..395.
constexpr s32 INPUTM_MAP_GRID_X = 150, INPUTM_MAP_GRID_Y = 56, INPUTM_MAP_SLAB_UNITS = 4;
constexpr s32 INPUTM_MAP_SLABS = 85;
constexpr s32 INPUTM_BOOKMARKS = 5;
constexpr u8 INPUTM_VIEW_KIND_FADING_OUT = 7;
constexpr u8 INPUTM_INSTANCE_MAP_IN = 14, INPUTM_INSTANCE_MAP_OUT = 15;
constexpr u8 INPUTM_MENU_GAME = 8, INPUTM_MENU_LOST = 38, INPUTM_PANEL_TAB_LOST = 3;
constexpr s32 INPUTM_HELD_HAND_GRAPHIC = 785;
constexpr u8 INPUTM_MODEL_WORKER = 23;
constexpr u8 INPUTM_OBJECT_MODEL_HAND = 37;

// ---- The machine's own input state ------------------------------------------------------

struct InputmBookmark {
    u8 x, y; // subtile
    // 0 until Ctrl stores a place. Recalling an unset bookmark still takes the key but sends
    // nothing, so the camera does not jump to subtile 0, 0.
    u8 set;
};

struct InputmState {
    InputmBookmark bookmarks[INPUTM_BOOKMARKS];
    // Goes from 0 to 1 on a press inside the circle, from 1 to 2 when the held pointer moves, and
    // back to 0 on release. The drag state keeps the mini-map in charge even when the pointer is
    // outside the circle.
    u8 minimap;                 // 0 none, 1 a left press on the mini-map, 2 a drag
    s32 previous_x, previous_y; // the pointer at the last turn (units)
    // Until this is set the previous position means nothing; the first call of inputm_minimap
    // fills it, so that a start at 0, 0 is not read as a movement.
    bool previous_known;
    // The place is fixed by the press and sent by the release, so moving the pointer in between
    // does not change where the creature goes.
    bool drop_marked;    // a right press on the mini-map with a creature to drop
    s32 drop_x, drop_y;  // its subtile
    u32 last_turn_ms[2]; // the quarter-turn view's last turn in each direction
    // Kept beside the time because a stored time of 0 cannot tell "never turned" from "turned at
    // clock 0"; without it a first turn within 250 ms of clock zero would be refused.
    bool turned[2];      // a turn has been sent in that direction
    // Handed back to battle_next_of_player, so that pressing the key again goes on from the fight
    // shown last. It changes only when a fight is found.
    u16 last_battle;     // the fight shown last
    u16 last_angry;      // the angry creature shown last
};
// Private to this machine and never put in the packet as such. Other machines see only the actions
// made from it, so no rule that changes the world may read it.
InputmState inputm;

bool inputm_local(const Player* player) {
    return player == player_get(my_player_number);
}

bool inputm_network_game() {
    return (game.game_flags & GNF_NETWORK) != 0;
}

// Chooses how the parchment map opens and closes: at once when this holds, else through the fade
// view modes. input_map_open and input_map_close both ask it and must agree.
bool inputm_wide_or_network() {
    return inputm_network_game() || ztDisplay.screen_width > 320;
}

bool inputm_side_panel_shown() {
    return (game.operation_flags & GOF_SIDE_PANEL) != 0;
}

void inputm_send(Packet* packet, u8 action, u16 param1 = 0, u16 param2 = 0) {
    packet_set_action(packet, action, param1, param2);
}

// The pointer in game-screen units.
s32 inputm_pointer_x() {
    return gui_pointer_x();
}
s32 inputm_pointer_y() {
    return gui_pointer_y();
}
// Puts the pointer at a place given in units (the 640 x 480 mode's game area starts 40 down).
void inputm_pointer_set(s32 x, s32 y) {
    // Turns units back into screen pixels. The 40 is added before the division, so it is in units
    // too: at a scale of 2 with the offset in force, unit point 320, 240 becomes pixel 160, 140.
    const s32 scale = screen_pixel_scale();
    const s32 top = (ztDisplay.screen_mode == 13 && frontend_data_loaded == 0) ? 40 : 0;
    ZtMouseSetPosition(x / scale, (y + top) / scale);
}

// The mini-map's centre (units): its position is the player's mini-map x and y.
void inputm_minimap_centre(const Player* local, s32* x, s32* y) {
    *x = s32(local->saved_view[0]) + INPUTM_MINIMAP_RADIUS;
    *y = s32(local->saved_view[1]) + INPUTM_MINIMAP_RADIUS;
}

// Compares squared distances, which needs no root. The edge itself is outside: offsets 40, 40 give
// 3200, below 58 * 58 = 3364, and are inside, while 58, 0 gives exactly 3364 and is not.
bool inputm_in_minimap_circle(const Player* local, s32 x, s32 y) {
    s32 cx, cy;
    inputm_minimap_centre(local, &cx, &cy);
    const s64 dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy < s64(INPUTM_MINIMAP_RADIUS) * INPUTM_MINIMAP_RADIUS;
}

// The stored zoom is bounded at each read, so a value out of range in the player record can't
// throw the subtile sums off.
u16 inputm_map_zoom(const Player* local) {
    return std::clamp(player_field_u16(local, PLAYER_OFFSET_MAP_ZOOM), MINIMAP_ZOOM_LEAST, MINIMAP_ZOOM_MOST);
}

// An offset from the mini-map's centre (units) as the subtile it shows: turned by the camera's
// angle, scaled by the mini-map zoom / 256 and added to the camera's subtile.
bool inputm_minimap_offset_subtile(Player* local, s32 dx, s32 dy, s32* stl_x, s32* stl_y) {
    const Camera* camera = player_current_camera(local);
    if (!camera) return false;
    // The angle has 2048 steps to a full turn; the mask brings any yaw, negative ones too, into
    // 0..2047 before the sine and cosine are looked up.
    const u32 yaw = u32(camera->yaw) & 2047;
    const s64 s = angle_sine(yaw), c = angle_cosine(yaw);
    // Sine and cosine carry 16 fraction bits, which the shift removes after the sum. The products
    // are 64 bits wide, so a large pointer offset can't overflow them.
    const s64 rx = (dx * c - dy * s) >> 16, ry = (dx * s + dy * c) >> 16;
    const s64 zoom = inputm_map_zoom(local);
    // The camera position has 8 fraction bits, so the shift gives its subtile. With a camera at
    // subtile 100, a turned offset of 20 and a zoom of 128, the result is 100 + 20 * 128 / 256 =
    // 110.
    const s64 x = (camera->position.x >> 8) + rx * zoom / 256;
    const s64 y = (camera->position.y >> 8) + ry * zoom / 256;
    // A point off the map is refused, not clamped, and the outputs are left untouched. Callers may
    // use them only after a true result.
    if (x < 0 || x > 254 || y < 0 || y > 254) return false;
    *stl_x = s32(x);
    *stl_y = s32(y);
    return true;
}

// The hand's target class at a map point, and where it aims: the subtile's centre, or the
// point itself on open ground and off the slab map.
u8 inputm_hand_target(s32 number, const u16 at[2], MapPosition* where) {
    // The high byte of a map coordinate is the subtile, and three subtiles make a slab: 2624 lies
    // in subtile 10 and slab 3, and its subtile's centre is 2688.
    const s32 sx = at[0] >> 8, sy = at[1] >> 8;
    const MapPosition picked{at[0], at[1], 0};
    const SlabMapEntry* slab = slab_map_entry(sx / 3, sy / 3);
    *where = MapPosition{u16(sx * 256 + 128), u16(sy * 256 + 128), 0};
    // The tests run by priority and the first match wins. The player's own door comes before
    // everything, even when the hand holds something; the owner is in the low three bits.
    if ((map_element_at(sx, sy)->flags & MAPFL_DOOR) && (slab->owner & 7) == number) return HAND_ACTION_DOOR;
    // A hand that holds something never digs: this comes before the unrevealed and solid tests, so
    // over a wall the class is still the taking one.
    if (dungeon_get(number)->hand_count > 0) return HAND_ACTION_TAKE;
    // Unrevealed ground answers as diggable before its slab kind is read, so the pointer does not
    // tell the player what lies there.
    if (!subtile_revealed_to(sx, sy, number)) return HAND_ACTION_DIG;
    if (sx > 254 || sy > 254) {
        *where = picked;
        return HAND_ACTION_NONE;
    }
    if (slab_kind_attributes(slab->kind) & SLAB_ATTR_SOLID) return HAND_ACTION_DIG;
    *where = picked;
    // On open ground the exact point is kept instead of the subtile's centre, because the search
    // looks for a thing near that point.
    return find_nearest_thing_for_hand(number, &picked) ? HAND_ACTION_TAKE : HAND_ACTION_NONE;
}

// The creation turn is compared because a thing slot can be used again: a new thing with the same
// index would pass the in-use test but was created on another turn.
bool inputm_creature_gone(const Player* local, const Thing* thing) {
    return local->controlled_thing == 0 || !(thing->in_use_flags & TF_IN_USE) ||
           thing->creation_turn != local->controlled_creation_turn;
}

// ---- Camera keys ------------------------------------------------------------------------

// The scrolling edges of the screen.
void inputm_edge_scroll(Packet* packet, bool modifier) {
    const s32 x = inputm_pointer_x(), y = inputm_pointer_y();
    const struct {
        bool at;
        u16 flag;
        u8 control;
    } edges[] = {
        {x < INPUTM_EDGE, PCF_SIDE_A, CONTROL_LEFT},
        {x >= s32(screen_width) - INPUTM_EDGE, PCF_SIDE_B, CONTROL_RIGHT},
        {y < INPUTM_EDGE, PCF_FORWARD, CONTROL_FORWARD},
        {y >= s32(screen_height) - INPUTM_EDGE, PCF_BACKWARD, CONTROL_BACK},
    };
    // Each edge is tested by itself, so a corner sets two flags and scrolls diagonally.
    for (const auto& edge : edges) {
        if (!edge.at) continue;
        packet_add_control_flags(packet, edge.flag);
        // Holding the direction key of the edge that the pointer touches makes the scrolling fast.
        // With the view modifier held that key means turn or zoom, so it does not count here.
        if (!modifier && key_control_down(edge.control, nullptr, true)) packet->key_flags |= PKF_FAST;
    }
}

// The quarter-turn view turns one step at most every 250 ms in each direction.
bool inputm_turn_allowed(s32 direction) {
    // The unsigned difference stays right when the 32-bit clock passes zero. Only an allowed turn
    // stores its time, so a held key turns again after each 250 ms; storing refused tries as well
    // would hold the next turn off for as long as the key is down.
    const u32 now = ZtTimerClock();
    if (inputm.turned[direction] && now - inputm.last_turn_ms[direction] < INPUTM_TURN_INTERVAL_MS)
        return false;
    inputm.turned[direction] = true;
    inputm.last_turn_ms[direction] = now;
    return true;
}

void inputm_dungeon_camera_keys(Player* local, Packet* packet, bool quarter_turn) {
    // While the view is changing the player sends no camera flags at all, neither from the keys
    // nor from the screen edges.
    if (local->player_flags & PLF_VIEW_TRANSITION) return;
    const bool modifier = key_control_down(CONTROL_VIEW_MODIFIER), fast = key_control_down(CONTROL_FAST);
    if (fast) packet->key_flags |= PKF_FAST;
    // Runs before the modifier branch returns, so the edges scroll in both cases.
    inputm_edge_scroll(packet, modifier);
    // While the view modifier or the fast key is held the direction keys ignore the modifiers.
    const bool any = modifier || fast;
    auto down = [any](u8 control) { return key_control_down(control, nullptr, any); };
    // The time check comes second and only in the quarter-turn view, since asking it also records
    // a turn. It must be called only for a key that is really down.
    auto turn = [&](u16 flag, s32 direction) {
        if (!quarter_turn || inputm_turn_allowed(direction)) packet_add_control_flags(packet, flag);
    };
    // With the modifier held the four direction keys turn and zoom, and the return keeps the same
    // keys from moving the camera as well.
    if (modifier) {
        if (down(CONTROL_LEFT)) turn(PCF_ROTATE_A, 0);
        if (down(CONTROL_RIGHT)) turn(PCF_ROTATE_B, 1);
        if (down(CONTROL_FORWARD)) packet_add_control_flags(packet, PCF_ZOOM_IN);
        if (down(CONTROL_BACK) && !quarter_turn) packet_add_control_flags(packet, PCF_ZOOM_OUT);
        return;
    }
    if (down(CONTROL_TURN_A)) turn(PCF_ROTATE_A, 0);
    if (down(CONTROL_TURN_B)) turn(PCF_ROTATE_B, 1);
    if (down(CONTROL_ZOOM_IN)) packet_add_control_flags(packet, PCF_ZOOM_IN);
    if (down(CONTROL_ZOOM_OUT)) packet_add_control_flags(packet, PCF_ZOOM_OUT);
    if (down(CONTROL_LEFT)) packet_add_control_flags(packet, PCF_SIDE_A);
    if (down(CONTROL_RIGHT)) packet_add_control_flags(packet, PCF_SIDE_B);
    if (down(CONTROL_FORWARD)) packet_add_control_flags(packet, PCF_FORWARD);
    if (down(CONTROL_BACK)) packet_add_control_flags(packet, PCF_BACKWARD);
}

// On the parchment map the direction keys alone do nothing: they zoom with the view modifier, or
// speed up a scroll that the pointer makes at an edge.
void inputm_map_camera_keys(Packet* packet) {
    const bool modifier = key_control_down(CONTROL_VIEW_MODIFIER);
    if (modifier) {
        if (key_control_down(CONTROL_FORWARD, nullptr, true)) packet_add_control_flags(packet, PCF_ZOOM_IN);
        if (key_control_down(CONTROL_BACK, nullptr, true)) packet_add_control_flags(packet, PCF_ZOOM_OUT);
    }
    inputm_edge_scroll(packet, modifier);
}

// ---- The panel mini-map and the bookmarks -------------------------------------------------

// 1 when the mini-map took the input.
s32 inputm_minimap(Player* local, Packet* packet) {
    const s32 x = inputm_pointer_x(), y = inputm_pointer_y();
    if (!inputm.previous_known) {
        inputm.previous_x = x;
        inputm.previous_y = y;
        inputm.previous_known = true;
    }
    const bool over = inputm_side_panel_shown() && inputm_in_minimap_circle(local, x, y);
    s32 took = 0;
    // A drag must go on here although the pointer has left the circle, because each drag turn puts
    // it back at the middle of the screen.
    if (over || inputm.minimap == 2) {
        s32 cx, cy;
        inputm_minimap_centre(local, &cx, &cy);
        // Clearing the click takes it, so that later handlers don't act on the same press.
        if (over && gui_left_clicked) {
            gui_left_clicked = 0;
            inputm.minimap = 1;
            took = 1;
        }
        // The distance is measured from the last turn, not from the press: a hand that drifts one
        // unit a turn still makes a plain click, while two units in one turn start a drag.
        const bool moved = std::abs(x - inputm.previous_x) >= 2 || std::abs(y - inputm.previous_y) >= 2;
        if (inputm.minimap != 0 && gui_left_held && moved) inputm.minimap = 2;
        if (inputm.minimap == 2 && gui_left_held) {
            // The drag: the pointer goes back to the screen's centre and half its way from there
            // moves the camera.
            const s32 sx = s32(screen_width) / 2, sy = s32(screen_height) / 2;
            s32 stl_x, stl_y;
            // On a 640-unit-wide screen a pointer at 340 is 20 right of the centre and gives an
            // offset of 10 units. If that leads off the map no move is sent, but the pointer still
            // goes back to the centre.
            if (inputm_minimap_offset_subtile(local, (x - sx) / 2, (y - sy) / 2, &stl_x, &stl_y))
                inputm_send(packet, INPUTM_ACTION_MOVE_CAMERAS, u16(stl_x), u16(stl_y));
            inputm_pointer_set(sx, sy);
            // The early return skips the update at the end of the function, so the centre is
            // stored here; otherwise the next turn would take the pointer's return for a movement.
            inputm.previous_x = sx;
            inputm.previous_y = sy;
            return 1;
        }
        // A release ends either state. After a drag the pointer goes back to the mini-map and no
        // jump is sent, since the drag already moved the camera; after a plain press the camera
        // goes to the subtile pointed at.
        if (inputm.minimap != 0 && gui_left_released) {
            gui_left_released = 0;
            if (inputm.minimap == 2) {
                inputm_pointer_set(cx, cy);
            } else {
                s32 stl_x, stl_y;
                if (inputm_minimap_offset_subtile(local, x - cx, y - cy, &stl_x, &stl_y))
                    inputm_send(packet, INPUTM_ACTION_MOVE_CAMERAS, u16(stl_x), u16(stl_y));
            }
            inputm.minimap = 0;
            took = 1;
        }
        // A creature in the hand is dropped where the right button points on the mini-map.
        const Dungeon* dungeon = dungeon_get(local->player_number);
        // The first thing in the hand decides. It must be a creature and the spot must be on the
        // map and pass the revealed-and-owned test, which is told whether it is a worker. If one
        // of these fails, the press stays untaken for the handlers that follow.
        if (over && gui_right_clicked && dungeon->hand_count > 0) {
            const Thing* held = thing_get(dungeon->hand_things[0]);
            s32 stl_x, stl_y;
            if (held->thing_class == TCls_Creature &&
                inputm_minimap_offset_subtile(local, x - cx, y - cy, &stl_x, &stl_y) &&
                subtile_revealed_and_owned(stl_x, stl_y, local->player_number,
                                           held->model == INPUTM_MODEL_WORKER)) {
                gui_right_clicked = 0;
                inputm.drop_marked = true;
                inputm.drop_x = stl_x;
                inputm.drop_y = stl_y;
                took = 1;
            }
        }
    }
    // Stands outside the circle test, so the release counts wherever the pointer is by then.
    if (inputm.drop_marked && gui_right_released) {
        gui_right_released = 0;
        inputm.drop_marked = false;
        inputm_send(packet, INPUTM_ACTION_DROP_AT, u16(inputm.drop_x), u16(inputm.drop_y));
        took = 1;
    }
    // A press that slid out of the circle without becoming a drag is forgotten once the button is
    // up. The release code above is not reached in that case, and the state would otherwise wait
    // for a later release over the mini-map.
    if (!gui_left_held && inputm.minimap == 1 && !over) inputm.minimap = 0;
    inputm.previous_x = x;
    inputm.previous_y = y;
    return took;
}

// Ctrl with a digit 1..5 stores the camera's subtile; Shift with it goes there.
s32 inputm_camera_bookmarks(Player* local, Packet* packet) {
    for (s32 i = 0; i < INPUTM_BOOKMARKS; ++i) {
        InputmBookmark& mark = inputm.bookmarks[i];
        // The modifiers must match exactly, so Ctrl and Shift together neither store nor recall.
        // The key counts as used even when there is no camera to store.
        if (key_take_with_modifiers(KEY_1 + i, KEYMOD_CTRL)) {
            const Camera* camera = player_current_camera(local);
            if (camera)
                mark = {u8(std::min(camera->position.x >> 8, 255)),
                        u8(std::min(camera->position.y >> 8, 255)), 1};
            return 1;
        }
        if (key_take_with_modifiers(KEY_1 + i, KEYMOD_SHIFT)) {
            if (mark.set) inputm_send(packet, INPUTM_ACTION_MOVE_CAMERAS, mark.x, mark.y);
            return 1;
        }
    }
    return 0;
}

// The parchment map's keys: a jump from its slab grid, closing it. 1 when acted.
s32 inputm_map_use(Packet* packet) {
    // The jump happens on the release, and the press is swallowed as well, so that neither reaches
    // another handler. A release outside the grid is also taken but sends nothing.
    if (gui_left_released) {
        gui_left_released = 0;
        gui_left_clicked = 0;
        const s32 x = inputm_pointer_x(), y = inputm_pointer_y();
        // Must come before the division, which rounds toward zero: x = 147 would give -3 / 4 = 0
        // and pass for the first column.
        if (x < INPUTM_MAP_GRID_X || y < INPUTM_MAP_GRID_Y) return 1;
        const s32 sx = (x - INPUTM_MAP_GRID_X) / INPUTM_MAP_SLAB_UNITS;
        const s32 sy = (y - INPUTM_MAP_GRID_Y) / INPUTM_MAP_SLAB_UNITS;
        // The jump goes to the middle subtile of the slab: x = 200 gives slab (200 - 150) / 4 = 12
        // and subtile 37.
        if (sx < INPUTM_MAP_SLABS && sy < INPUTM_MAP_SLABS)
            inputm_send(packet, INPUTM_ACTION_MAP_JUMP, u16(sx * 3 + 1), u16(sy * 3 + 1));
        return 1;
    }
    gui_left_clicked = 0;
    if (gui_right_released || key_control_take(CONTROL_MAP)) {
        gui_right_released = 0;
        close_dialog_menus();
        input_map_close(packet);
        return 1;
    }
    return 0;
}

// The shown flag of the in-game menus (the side panel's menu 1).
bool inputm_ingame_menus_shown() {
    const s32 slot = gui_find_open_menu(1);
    return slot >= 0 && gui_active_menus[slot].visible;
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------

void init_player_view_mode(Player* player, s32 view_mode) {
    // Sets the mode without comparing it with the old one and without touching menus, emitters or
    // the view window, unlike set_player_view_mode. A mode outside the range from dungeon to map
    // is only stored.
    player->view_mode = u8(view_mode);
    if (view_mode < VIEW_MODE_DUNGEON || view_mode > VIEW_MODE_MAP) return;
    // Brings back the work state that set_player_view_mode saved when the map was opened, or that
    // set_player_work_state saved at its last change.
    player->work_state = player->saved_work_state;
    switch (view_mode) {
        case VIEW_MODE_DUNGEON:
            view_kind_switch(player, player->dungeon_camera_kind == CAMERA_KIND_QUARTER_TURN
                                         ? CAMERA_KIND_QUARTER_TURN
                                         : CAMERA_KIND_DUNGEON);
            break;
        case VIEW_MODE_POSSESSION:
        case VIEW_MODE_PASSENGER: view_kind_switch(player, CAMERA_KIND_CREATURE); break;
        default: view_kind_switch(player, CAMERA_KIND_PARCHMENT); break;
    }
}

void set_player_view_mode(Player* player, s32 view_mode) {
    // Asking for the present mode does nothing, so a fade instance isn't started again by a
    // repeated request.
    if (player->view_mode == view_mode) return;
    player->view_mode = u8(view_mode);
    player->player_flags &= u8(~PLF_POSSESSING);
    // This runs for whichever player the change belongs to, so everything that touches this
    // machine's screen, pointer or sounds is kept behind this test.
    const bool local = inputm_local(player);
    if (local) {
        game.option_flags &= u8(~GOPT_POSSESSION_POINTER);
        delete_all_thing_emitters();
    }
    switch (view_mode) {
        case VIEW_MODE_DUNGEON:
            view_kind_switch(player, CAMERA_KIND_DUNGEON);
            if (player->dungeon_camera_kind == CAMERA_KIND_QUARTER_TURN)
                view_kind_switch(player, CAMERA_KIND_QUARTER_TURN);
            // The view window is the local player's screen: another player's change leaves it.
            if (local) {
                if (inputm_side_panel_shown()) set_ingame_menus_visible(1);
                view_window_set(inputm_side_panel_shown() ? 140 : 0, 0, screen_width, screen_height);
            }
            break;
        case VIEW_MODE_POSSESSION:
        case VIEW_MODE_PASSENGER:
            view_kind_switch(player, CAMERA_KIND_CREATURE);
            if (local) view_window_set(0, 0, screen_width, screen_height);
            break;
        case VIEW_MODE_MAP:
            player->saved_work_state = player->work_state;
            view_kind_switch(player, CAMERA_KIND_PARCHMENT);
            break;
        // The two fade modes only start an instance; the view kind is left as it is here.
        case VIEW_MODE_FADE_IN: set_player_instance(player, INPUTM_INSTANCE_MAP_IN, 0); break;
        case VIEW_MODE_FADE_OUT: set_player_instance(player, INPUTM_INSTANCE_MAP_OUT, 0); break;
        default: break;
    }
}

void set_player_work_state(Player* player, s32 work_state, s32 parameter) {
    if (work_state < 0 || work_state > 255) return;
    // Choosing the present state again only passes on its parameter. Going further would overwrite
    // the saved state with the current one and lose the state to return to.
    if (player->work_state == work_state) {
        player_set_work_parameter(player, work_state, parameter);
        return;
    }
    player->saved_work_state = player->work_state;
    player->work_state = u8(work_state);
    // The four states named here work on a chosen thing and keep it; entering any other state lets
    // go of it.
    if (work_state != WS_POSSESS && work_state != WS_PICK_UP && work_state != WS_QUERY &&
        work_state != WS_QUERY_LEAVE)
        player->controlled_thing = 0;
    const s32 number = player->player_number;
    // The hand object: a player keeps one, so a tool chosen again makes no second.
    const u16 hand = player_field_u16(player, PLAYER_OFFSET_HAND_OBJECT);
    // The stored index is checked in full: not zero, within the table, in use, and still a hand
    // object, since the slot could by now hold some other thing.
    const bool has_hand = hand != 0 && hand < THINGS_COUNT && (thing_get(hand)->in_use_flags & TF_IN_USE) &&
                          thing_get(hand)->model == INPUTM_OBJECT_MODEL_HAND;
    switch (work_state) {
        case WS_HAND: player_field_set_u8(player, PLAYER_OFFSET_HAND_ACTION, 1); break;
        case WS_BUILD_ROOM:
        case WS_PLACE_TRAP:
        case WS_PLACE_DOOR: player_set_work_parameter(player, work_state, parameter); break;
        case WS_NOTHING:
            if (!has_hand) power_hand_create(number);
            break;
        case WS_SLAP: {
            Thing* held = has_hand ? thing_get(hand) : nullptr;
            if (!held) {
                const MapPosition nowhere{0, 0, 0};
                held = thing_new_object(&nowhere, INPUTM_OBJECT_MODEL_HAND, number, -1);
                // With no free object the function stops here: the work state has already changed,
                // but no hand is stored or shown.
                if (!held) break;
                player_field_set_u16(player, PLAYER_OFFSET_HAND_OBJECT, held->index);
            }
            power_hand_set_graphic(number, INPUTM_HELD_HAND_GRAPHIC, 256);
            thing_hide_off_map(held);
            break;
        }
        default: break;
    }
}

// ---- The dungeon view -------------------------------------------------------------------

s32 input_dungeon_keys(Player* local, Packet* packet) {
    // A packet carries one action. When an earlier filter has set it, the keys are left untouched
    // and are not consumed.
    if (packet->action != 0) return 0;
    if (inputm_minimap(local, packet)) return 1;
    if (inputm_camera_bookmarks(local, packet)) return 1;
    s32 acted = 0;
    if (key_take_with_modifiers(KEY_F8, 0)) {
        toggle_tooltips();
        acted = 1;
    }
    const u8 view_kind = local->view_kind;
    if ((view_kind == CAMERA_KIND_DUNGEON || view_kind == CAMERA_KIND_QUARTER_TURN) &&
        key_take_with_modifiers(KEY_TAB, 0)) {
        toggle_side_panel();
        acted = 1;
    }
    const s32 number = local->player_number;
    if (key_control_take(CONTROL_NEXT_FIGHT)) {
        // The key is taken even when no fight is found, so acted tells that input was used, not
        // that an action was sent.
        const s32 battle = battle_next_of_player(number, inputm.last_battle);
        if (battle > 0) {
            inputm.last_battle = u16(battle);
            inputm_send(packet, INPUTM_ACTION_SHOW_BATTLE, u16(battle));
        }
        acted = 1;
    }
    if (key_control_take(CONTROL_NEXT_ANGRY)) {
        // The last one shown is this machine's: the record holds nothing of it.
        if (const Thing* angry = find_next_angry_creature(number, inputm.last_angry)) {
            inputm.last_angry = angry->index;
            inputm_send(packet, INPUTM_ACTION_LOOK_AT, angry->position.x, angry->position.y);
        }
        acted = 1;
    }
    for (s32 c = CONTROL_FIRST_ROOM; c <= CONTROL_LAST_ROOM; ++c) {
        if (!key_control_take(c)) continue;
        // Controls 10..24 index the table from 0: control 10 asks for kind 2, control 12 for kind
        // 14 and control 24 for kind 15.
        zoom_to_next_room_of_kind(inputm_kRoomKinds[c - CONTROL_FIRST_ROOM]);
        acted = 1;
    }
    // Looked at before the fixed keys below, so a map control bound to one of them opens the map
    // instead of pressing a panel button or switching the flowers.
    const bool map_key = key_control_down(CONTROL_MAP);
    if (!map_key) {
        if (key_take_with_modifiers(KEY_F, KEYMOD_ALT)) {
            // Only the creature under the pointer shows its flower: this machine's view alone.
            game.option_flags ^= GOPT_FLOWER_ON_POINTER;
            acted = 1;
        }
        // Digits without modifiers press the buttons with ids 1..5; with Ctrl or Shift the same
        // digits were already handled as bookmarks.
        for (s32 i = 0; i < 5; ++i)
            if (key_take_with_modifiers(KEY_1 + i, 0)) {
                gui_press_button_by_id(i + 1);
                acted = 1;
            }
    } else {
        key_control_clear(CONTROL_MAP);
        // The map does not open while the view is still fading out or a mini-map drag is going on,
        // but the key is consumed all the same.
        if (view_kind != INPUTM_VIEW_KIND_FADING_OUT && inputm.minimap != 2) input_map_open(packet);
        acted = 1;
    }
    return acted;
}

void input_dungeon_cursor(Player* local, Packet* packet) {
    // Cleared first, so that each early return below leaves a packet that says the pointer is off
    // the map; its position must not be used then.
    packet->control_flags = u16(packet->control_flags & ~PCF_ON_MAP);
    input_pointer = InputPointer{};
    Camera* camera = player_current_camera(local);
    if (!camera) return;
    const s32 px = inputm_pointer_x(), py = inputm_pointer_y();
    u16 at[2];
    if (local->work_state != WS_HAND) {
        if (!camera_screen_to_map(camera, px, py, at)) return;
        packet->pos_x = at[0];
        packet->pos_y = at[1];
        packet_add_control_flags(packet, PCF_ON_MAP);
        input_pointer = {at[0], at[1], 1, 0};
        return;
    }
    // The hand acts only inside the view window, so pointing at the side panel gives no map
    // position. The other work states above do not make this test.
    if (px < local->view_x || px >= local->view_x + local->view_width || py < local->view_y ||
        py >= local->view_y + local->view_height)
        return;
    if (!camera_screen_to_map(camera, px, py, at)) return;
    const s32 number = local->player_number;
    MapPosition where;
    u8 target = inputm_hand_target(number, at, &where);
    // Once the last packet's class was not 0 the camera gives the picking plane, which lies
    // beyond a wall's face: the hand aims at the first solid surface under the pointer when
    // that is ground it digs, so that a press on a wall digs it on every turn it is held.
    if (target != HAND_ACTION_DIG) {
        // 65279 is 254 * 256 + 255, the last point of subtile 254, so the surface point can't fall
        // beyond the map's last subtile.
        const u16 surface[2] = {std::min<u16>(pointer_pick.surface[0], 65279),
                                std::min<u16>(pointer_pick.surface[1], 65279)};
        MapPosition on_surface;
        // Only digging replaces the first answer; any other class found on the surface is dropped
        // and the first target with its position stands.
        if (inputm_hand_target(number, surface, &on_surface) == HAND_ACTION_DIG) {
            target = HAND_ACTION_DIG;
            where = on_surface;
        }
    }
    packet->pos_x = std::min<u16>(where.x, 65279);
    packet->pos_y = std::min<u16>(where.y, 65279);
    packet_add_control_flags(packet, PCF_ON_MAP);
    // The class sits one bit up in the key flags: class 3 is stored as 6. The old class is masked
    // out first, and the other flags, such as the fast one, survive.
    packet->key_flags = u8((packet->key_flags & ~PKF_HAND_ACTION_MASK) | (target << 1));
    input_pointer = {packet->pos_x, packet->pos_y, 1, target};
}

void input_camera_keys(Player* local, Packet* packet) {
    // Goes by the view kind and not the view mode, because the dungeon mode has two cameras whose
    // turn keys work differently. The creature view gets no camera keys here.
    switch (local->view_kind) {
        case CAMERA_KIND_DUNGEON: inputm_dungeon_camera_keys(local, packet, false); break;
        case CAMERA_KIND_QUARTER_TURN: inputm_dungeon_camera_keys(local, packet, true); break;
        case CAMERA_KIND_PARCHMENT: inputm_map_camera_keys(packet); break;
        default: break;
    }
}

// ---- The parchment map -----------------------------------------------------------------

namespace {
// Whether the in-game menus come back when the map closes: this machine's screen only.
void inputm_remember_menus(bool shown) {
    game.display_options = u8(shown ? game.display_options | DOPT_MENUS_REMEMBERED
                                    : game.display_options & ~DOPT_MENUS_REMEMBERED);
}
} // namespace

void input_map_open(Packet* packet) {
    close_dialog_menus();
    if (inputm_wide_or_network()) {
        // Must be read before the menus are hidden below, or the map would always remember them as
        // hidden and closing it would not bring them back.
        const bool shown = inputm_ingame_menus_shown();
        inputm_remember_menus(shown);
        set_ingame_menus_visible(0);
        inputm_send(packet, INPUTM_ACTION_VIEW_MODE_KEEP, VIEW_MODE_MAP);
    } else {
        inputm_remember_menus(inputm_side_panel_shown());
        inputm_send(packet, INPUTM_ACTION_VIEW_MODE, VIEW_MODE_FADE_IN);
    }
    close_option_and_message_menus();
}

void input_map_close(Packet* packet) {
    if (inputm_wide_or_network()) {
        // Restores what input_map_open remembered, so menus that were hidden before the map was
        // opened stay hidden.
        set_ingame_menus_visible((game.display_options & DOPT_MENUS_REMEMBERED) ? 1 : 0);
        inputm_send(packet, INPUTM_ACTION_VIEW_MODE_BACK, VIEW_MODE_DUNGEON);
    } else {
        inputm_send(packet, INPUTM_ACTION_VIEW_MODE, VIEW_MODE_FADE_OUT);
    }
}

s32 input_map_keys(Player* /*local*/, Packet* packet) {
    s32 acted = inputm_map_use(packet);
    if (key_take_with_modifiers(KEY_F8, 0)) {
        toggle_tooltips();
        acted = 1;
    }
    return acted;
}

void input_map_cursor(Player* local, Packet* packet) {
    const s32 x = inputm_pointer_x(), y = inputm_pointer_y();
    // On the parchment map the packet carries the pointer's screen position in units, not a map
    // point. The conversion below serves only to tell whether the pointer is over the map.
    packet->pos_x = u16(std::clamp(x, 0, 65535));
    packet->pos_y = u16(std::clamp(y, 0, 65535));
    Camera* camera = player_current_camera(local);
    u16 at[2];
    if (camera && camera_screen_to_map(camera, x, y, at)) packet_add_control_flags(packet, PCF_ON_MAP);
    if (!(game.operation_flags & GOF_PAUSED)) inputm_map_camera_keys(packet);
}

// ---- Possession and the passenger view -----------------------------------------------

s32 input_possession_keys(Player* local, Packet* packet) {
    Thing* thing = thing_get(local->controlled_thing);
    const bool gone = inputm_creature_gone(local, thing);
    // The state is read only once the creature is known to be the same one, so a new thing in its
    // slot can't be taken for it.
    const bool unconscious =
        !gone && thing->thing_class == TCls_Creature && thing->active_state == CrSt_UNCONSCIOUS;
    // A right click, a lost creature and an unconscious one all end in the same request. It is
    // sent before any other key is looked at, as the packet has room for one action.
    if (gui_right_released || gone || unconscious) {
        gui_right_released = 0;
        inputm_send(packet, INPUTM_ACTION_LEAVE_POSSESSION, local->controlled_thing);
        return 1;
    }
    s32 acted = 0;
    if (key_take_with_modifiers(KEY_TAB, 0)) {
        toggle_side_panel();
        acted = 1;
    }
    if (thing->thing_class != TCls_Creature) return acted;
    for (s32 digit = 0; digit < 10; ++digit) {
        // A mask of -1 lets the digits work with any modifier held, for example while moving fast.
        // Digits 0..9 are the keys 1 to 9 and then 0, whose scan code is 2 + 9 = 11.
        if (!key_take_with_modifiers(KEY_1 + digit, -1)) continue;
        const s32 instance = creature_available_instance(thing, digit);
        if (instance != 0) inputm_send(packet, INPUTM_ACTION_INSTANCE, u16(instance));
        acted = 1;
    }
    return acted;
}

void input_possession_mouse(Player* local, Packet* packet) {
    // 127 is the centre, which means no turning. It is set before the early return so that a
    // player with the flag set doesn't send an old pointer position.
    packet->pos_x = packet->pos_y = 127;
    if (local->player_flags & PLF_POSSESSING) return;
    // At least 1, because both are divisors below.
    const s32 width = std::max<s32>(screen_width, 1), height = std::max<s32>(screen_height, 1);
    const s32 x = std::clamp(inputm_pointer_x(), 0, width), y = std::clamp(inputm_pointer_y(), 0, height);
    // Scales the pointer to 0..255: on a 640-unit-wide screen x = 320 gives 127 and x = 480 gives
    // 191. The mouse option turns the vertical direction round.
    s32 cursor[2] = {x * 255 / width, (game_settings.mouse_option ? height - y : y) * 255 / height};
    // Only x goes back to the middle, so the sideways value is the movement since the last turn,
    // while the height stays where the player put it.
    inputm_pointer_set(width / 2, y);
    // The sensitivity (0..7, 5 neutral) scales the look around the centre.
    const s32 s = std::min<s32>(game_settings.mouse_speed, 7);
    // With c = 191, 64 from the centre, a setting of 3 gives 127 + 64 / 2 = 159 and a setting of 7
    // gives 127 + 64 * 2 = 255. Multiplying can leave the range on the other side, as c = 0
    // becomes -127, so the clamp must come last.
    for (s32& c : cursor) {
        if (s < 5)
            c = 127 + (c - 127) / (5 - s);
        else if (s > 5)
            c = 127 + (c - 127) * (s - 5);
        c = std::clamp(c, 0, 255);
    }
    packet->pos_x = u16(cursor[0]);
    packet->pos_y = u16(cursor[1]);
    // The look is sent for any controlled thing, but only a creature gets the movement keys and
    // has its clicks taken here.
    if (thing_get(local->controlled_thing)->thing_class != TCls_Creature) return;
    // The presses are the view's own; a release fires the chosen ability.
    gui_left_clicked = 0;
    gui_right_clicked = 0;
    if (key_control_down(CONTROL_LEFT, nullptr, true)) packet_add_control_flags(packet, PCF_SIDE_A);
    if (key_control_down(CONTROL_RIGHT, nullptr, true)) packet_add_control_flags(packet, PCF_SIDE_B);
    if (key_control_down(CONTROL_FORWARD, nullptr, true)) packet_add_control_flags(packet, PCF_FORWARD);
    if (key_control_down(CONTROL_BACK, nullptr, true)) packet_add_control_flags(packet, PCF_BACKWARD);
}

s32 input_passenger_keys(Player* local, Packet* packet) {
    if (local->controlled_thing == 0) return 0;
    const Thing* thing = thing_get(local->controlled_thing);
    if (gui_right_released || inputm_creature_gone(local, thing)) {
        gui_right_released = 0;
        inputm_send(packet, INPUTM_ACTION_LEAVE_PASSENGER, local->controlled_thing);
        return 1;
    }
    if (key_take_with_modifiers(KEY_TAB, 0)) {
        toggle_side_panel_flag();
        return 1;
    }
    return 0;
}

// ---- The lost player ------------------------------------------------------------------

s32 input_lost_level(Player* local, Packet* packet) {
    s32 acted = input_typing_or_start(local, packet);
    // Space leaves the level only while the player is not typing, as it is then a letter of the
    // message.
    if (!(local->player_flags & PLF_TYPING) && key_take_with_modifiers(KEY_SPACE, -1)) {
        inputm_send(packet, INPUTM_ACTION_LEAVE_LEVEL);
        acted = 1;
    }
    const u8 mode = local->view_mode;
    if (mode == VIEW_MODE_MAP) {
        acted |= inputm_map_use(packet);
    } else if (mode == VIEW_MODE_DUNGEON) {
        if (key_take_with_modifiers(KEY_TAB, 0)) {
            toggle_side_panel();
            acted = 1;
        }
        if (key_control_take(CONTROL_MAP)) {
            input_map_open(packet);
            acted = 1;
        }
    }
    if (ztKeyOn[KEY_ESCAPE]) {
        // Cleared so that a held key does not close the dialogs on one turn and open the game menu
        // on the next.
        ztKeyOn[KEY_ESCAPE] = 0;
        if (!close_dialog_menus()) gui_open_menu_id(INPUTM_MENU_GAME);
        acted = 1;
    }
    switch (mode) {
        case VIEW_MODE_DUNGEON:
            // Checked every turn, so the lost player's menu comes back after the map closed it or
            // the side panel was shown again.
            if (!gui_menu_is_open(INPUTM_MENU_LOST) && inputm_side_panel_shown()) {
                close_panel_tab_menus();
                select_panel_tab(INPUTM_PANEL_TAB_LOST);
                gui_open_menu_id(INPUTM_MENU_LOST);
            }
            // The GUI gets the mouse before the mini-map does, so a click that it takes is not
            // used twice.
            acted |= gui_process_mouse(1);
            if (local->player_instance_id == INPUTM_INSTANCE_MAP_OUT) {
                // Back to the hand through the packet, so that every machine starts it.
                inputm_send(packet, INPUTM_ACTION_LEAVE_QUERY);
            } else if (!inputm_minimap(local, packet)) {
                inputm_camera_bookmarks(local, packet);
            }
            // The position and camera flags are filled in even when the GUI or the mini-map took
            // the click, so the lost player can still look around.
            input_dungeon_cursor(local, packet);
            input_camera_keys(local, packet);
            break;
        case VIEW_MODE_POSSESSION:
            // The lost player's own spirit goes on; any other creature is left.
            if (!input_controls_own_spirit(local))
                inputm_send(packet, INPUTM_ACTION_LEAVE_POSSESSION, local->controlled_thing);
            break;
        case VIEW_MODE_PASSENGER:
            inputm_send(packet, INPUTM_ACTION_LEAVE_PASSENGER, local->controlled_thing);
            break;
        case VIEW_MODE_MAP:
            if (inputm_side_panel_shown()) gui_close_menu_id(INPUTM_MENU_LOST);
            break;
        default: break;
    }
    return acted;
}

// ---- What the pointer display reads ---------------------------------------------------

u8 minimap_input_state() {
    return inputm.minimap;
}

bool minimap_drag_active() {
    return inputm.minimap == 2;
}

bool pointer_in_minimap(s32 x, s32 y) {
    // The circle exists only in the dungeon view with the side panel shown and no front end
    // loaded; elsewhere the same screen place belongs to something else.
    if (frontend_data_loaded != 0 || !inputm_side_panel_shown()) return false;
    const Player* local = player_get(my_player_number);
    return local->view_mode == VIEW_MODE_DUNGEON && inputm_in_minimap_circle(local, x, y);
}

bool minimap_subtile_under_pointer(s32* stl_x, s32* stl_y) {
    const s32 x = inputm_pointer_x(), y = inputm_pointer_y();
    // A false result leaves the outputs unset. Even inside the circle the subtile can lie off the
    // map, and then the result is false too.
    if (!pointer_in_minimap(x, y)) return false;
    Player* local = player_get(my_player_number);
    s32 cx, cy;
    inputm_minimap_centre(local, &cx, &cy);
    return inputm_minimap_offset_subtile(local, x - cx, y - cy, stl_x, stl_y);
}

void input_modes_reset() {
    // Forgets the bookmarks, the last fight and angry creature shown, and an unfinished drag or
    // drop. The previous pointer position becomes unknown again, so the next turn starts without a
    // false movement.
    inputm = InputmState{};
    input_pointer = InputPointer{};
}
