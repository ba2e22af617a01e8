// Local input into the packet, through the library's keyboard and mouse as the headless
// platform feeds them: the camera keys by binding and modifier, the controls' exact
// modifiers, the key definition rules and the settings file's bindings bounded, the
// possession view's pointer scaling, the parchment map's clicks, the view modes changed by
// key and applied by the dispatcher, the quarter-turn view's turn rate, the global keys'
// edges, the values of peers' packets bounded, and on level 1 a click on the dungeon view
// that tags the wall under the pointer.
#include "game/core/game.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/fabric/room.h"
#include "game/interface/gui.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "tests/game/core/level_start.h"
#include "tests/game/core/map_fixture.h"
#include "tests/game/interface/gui_fixture.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Set-1 codes as the platform takes them (0xE000: sent after the 0xE0 prefix).
enum : u16 {
    inputtest_kUp = 0xE048,
    inputtest_kDown = 0xE050,
    inputtest_kLeft = 0xE04B,
    inputtest_kRight = 0xE04D,
    inputtest_kDelete = 0xE053,
    inputtest_kPageDown = 0xE051,
    inputtest_kHome = 0xE047,
    inputtest_kEnd = 0xE04F,
    inputtest_kLeftCtrl = 0x1D,
    inputtest_kRightCtrl = 0xE01D,
    inputtest_kLeftShift = 0x2A,
    inputtest_kLeftAlt = 0x38,
    inputtest_kT = 0x14,
    inputtest_kM = 0x32,
    inputtest_kP = 0x19,
    inputtest_kF1 = 0x3B,
    inputtest_kEscape = 0x01,
    inputtest_kSpace = 0x39,
    inputtest_kKeypadMinus = 0x4A,
    inputtest_kKeypadPlus = 0x4E,
    inputtest_kA = 0x1E,
};

// The library's keyboard and mouse on the headless devices, a 640 x 400 game screen, and the
// local player 0 in the dungeon view.
class InputDevices {
  protected:
    void devices_up() {
        gui_fixture::screen_and_mouse_up(work_);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(ZtIKeyboardOpen(), 1);
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
        ztInkey = 0;
        gui_reset_all();
        input_modes_reset();
        announce_queue_clear();
    }
    void devices_down() {
        ZtIKeyboardClose();
        gui_fixture::screen_and_mouse_down();
        platform::clock_use_virtual(false);
    }

    static void key(u16 code, bool down) {
        platform::input_host_key(code, down);
        platform::input_deliver();
    }
    static void keys(std::initializer_list<u16> codes, bool down) {
        for (u16 c : codes) key(c, down);
    }
    static void point(s32 x, s32 y) { gui_fixture::point(x, y); }
    static void button(int b, bool down) { gui_fixture::mouse_button(b, down); }
    // One turn's input as the game loop runs it: the mouse edges, then the packet, which the
    // dispatcher cleared after the last turn.
    static Packet turn() {
        packets_clear();
        gui_update_mouse_buttons();
        input_fill_local_packet();
        return *local_packet();
    }
    // The same turn's packet applied by the dispatcher, as every machine applies it.
    static Packet turn_applied() {
        const Packet packet = turn();
        packet_process_player(player_get(my_player_number));
        packets_clear();
        return packet;
    }

    std::vector<u8> work_;
};

class InputKeys : public ::testing::Test, protected InputDevices {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        game.game_mode = 2;
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = u8(p);
        my_player_number = 0;
        game_settings = default_settings;
        devices_up();
        if (HasFatalFailure()) return;
        Player* local = player_get(0);
        local->player_flags = PLF_IN_USE;
        local->player_kind = 1;
        local->packet_slot = 0;
        local->work_state = local->saved_work_state = WS_HAND;
        local->dungeon_camera_kind = CAMERA_KIND_DUNGEON;
        for (u8 slot = 0; slot < CAMERA_SLOTS; ++slot) {
            local->cameras[slot].kind = u8(slot == 0 ? 2 : slot == 1 ? 1 : slot == 2 ? 3 : 5);
            local->cameras[slot].zoom = slot == CAMERA_SLOT_QUARTER_TURN ? 16384 : 8000;
            local->cameras[slot].position = {128 * 256, 128 * 256, 0};
        }
        player_field_set_u16(local, PLAYER_OFFSET_MAP_ZOOM, 256);
        init_player_view_mode(local, VIEW_MODE_DUNGEON);
        game.operation_flags |= GOF_SIDE_PANEL;
        view_window_set(140, 0, 500, 400);
        point(320, 200);
    }
    void TearDown() override {
        devices_down();
        std::memset(&game, 0, sizeof game);
        game_settings = default_settings;
    }
    static Player* local() { return player_get(my_player_number); }
};

TEST_F(InputKeys, CameraKeysByBindingAndModifiers) {
    struct Case {
        const char* what;
        std::vector<u16> held;
        u16 flags; // the low byte: camera moves
        bool fast;
    };
    const Case cases[] = {
        {"Left alone moves the view left", {inputtest_kLeft}, PCF_SIDE_A, false},
        {"left Ctrl with Left turns the view", {inputtest_kLeftCtrl, inputtest_kLeft}, PCF_ROTATE_A, false},
        {"right Ctrl with Left turns it as well",
         {inputtest_kRightCtrl, inputtest_kLeft},
         PCF_ROTATE_A,
         false},
        {"Ctrl with Right turns the other way", {inputtest_kLeftCtrl, inputtest_kRight}, PCF_ROTATE_B, false},
        {"Ctrl with Up zooms in", {inputtest_kLeftCtrl, inputtest_kUp}, PCF_ZOOM_IN, false},
        {"Ctrl with Down zooms out", {inputtest_kLeftCtrl, inputtest_kDown}, PCF_ZOOM_OUT, false},
        {"Shift with Up moves forward fast", {inputtest_kLeftShift, inputtest_kUp}, PCF_FORWARD, true},
        {"Alt with Left does nothing: the modifiers differ", {inputtest_kLeftAlt, inputtest_kLeft}, 0, false},
        {"Down moves back", {inputtest_kDown}, PCF_BACKWARD, false},
        {"Delete turns", {inputtest_kDelete}, PCF_ROTATE_A, false},
        {"Page Down turns the other way", {inputtest_kPageDown}, PCF_ROTATE_B, false},
        {"Home zooms in", {inputtest_kHome}, PCF_ZOOM_IN, false},
        {"End zooms out", {inputtest_kEnd}, PCF_ZOOM_OUT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u16 k : c.held) key(k, true);
        const Packet p = turn();
        for (u16 k : c.held) key(k, false);
        EXPECT_EQ(p.control_flags & 0xFF, c.flags);
        EXPECT_EQ((p.key_flags & PKF_FAST) != 0, c.fast);
    }
    // The pointer at an edge scrolls; with the direction key also down, fast.
    struct Edge {
        const char* what;
        s32 x, y;
        u16 flags;
    };
    for (const Edge& e : {Edge{"left edge", 2, 200, PCF_SIDE_A}, Edge{"right edge", 637, 200, PCF_SIDE_B},
                          Edge{"top edge", 320, 1, PCF_FORWARD}, Edge{"bottom edge", 320, 398, PCF_BACKWARD},
                          Edge{"inside", 320, 200, 0}}) {
        SCOPED_TRACE(e.what);
        point(e.x, e.y);
        EXPECT_EQ(turn().control_flags & 0xFF, e.flags);
    }
    point(2, 200);
    key(inputtest_kLeft, true);
    EXPECT_NE(turn().key_flags & PKF_FAST, 0) << "the edge and its arrow key";
    key(inputtest_kLeft, false);
}

TEST_F(InputKeys, ControlsFireOnlyWithTheirOwnModifiers) {
    // One room of each of the kinds the T controls show: T kind 2, Alt+T kind 5, Shift+T
    // kind 6, Ctrl+T kind 10.
    const u8 kinds[] = {2, 5, 6, 10};
    for (u16 n = 1; n <= 4; ++n) {
        Room* room = room_get(n);
        room->room_flags = RoF_IN_USE;
        room->index = n;
        room->owner = 0;
        room->kind = kinds[n - 1];
        game.dungeons[0].room_kind_first[kinds[n - 1]] = n;
    }
    struct Case {
        const char* what;
        std::vector<u16> held;
        u16 room; // the room action 84 shows, 0 none
    };
    const Case cases[] = {
        {"T alone", {inputtest_kT}, 1},
        {"Alt and T", {inputtest_kLeftAlt, inputtest_kT}, 2},
        {"Shift and T: not the Alt binding", {inputtest_kLeftShift, inputtest_kT}, 3},
        {"Ctrl and T", {inputtest_kLeftCtrl, inputtest_kT}, 4},
        {"Ctrl, Shift and T: no binding has both",
         {inputtest_kLeftCtrl, inputtest_kLeftShift, inputtest_kT},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u16 k : c.held) key(k, true);
        const Packet p = turn();
        const Packet held_on = turn(); // a held key acts once
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) key(*it, false);
        EXPECT_EQ(p.action, c.room ? 84 : 0);
        EXPECT_EQ(p.param1, c.room);
        EXPECT_EQ(held_on.action, 0);
    }
    // A control bound anew by the key definition screen fires on its new key.
    ASSERT_EQ(key_binding_assign(CONTROL_FIRST_ROOM, inputtest_kA, false, true), 1);
    keys({inputtest_kLeftCtrl, inputtest_kA}, true);
    const Packet p = turn();
    keys({inputtest_kA, inputtest_kLeftCtrl}, false);
    EXPECT_EQ(p.action, 84);
    EXPECT_EQ(p.param1, 1);
}

TEST_F(InputKeys, KeyDefinitionRulesAndTheSettingsFileBounded) {
    struct Case {
        const char* what;
        s32 control, code;
        bool shift, ctrl;
        s32 result;
        u8 want_code, want_modifiers; // the binding afterwards
    };
    const Case cases[] = {
        {"a letter with Shift", 16, 0x2F, true, false, 1, 0x2F, KEYMOD_SHIFT},
        {"a letter with Ctrl", 16, 0x2F, false, true, 1, 0x2F, KEYMOD_CTRL},
        {"Shift and Ctrl together are refused", 16, 0x2F, true, true, 0, 0x23, 0},
        {"a modifier key itself is refused", 16, 0x2A, false, false, 0, 0x23, 0},
        {"a pair already bound is refused", 16, 0x1E, false, false, 0, 0x23, 0},
        {"Escape may not be bound", 16, 0x01, false, false, 0, 0x23, 0},
        {"a digit may not be bound", 16, 0x03, false, false, 0, 0x23, 0},
        {"the view modifier cannot take left Shift: the fast key has it", CONTROL_VIEW_MODIFIER, 0x2F, true,
         false, 1, 0x1D, 0},
        {"the fast key takes left Ctrl once the view modifier has Shift", CONTROL_FAST, 0x2F, false, true, 1,
         0x1D, 0},
        {"the view modifier refuses a plain key", CONTROL_VIEW_MODIFIER, 0x2F, false, false, 0, 0x1D, 0},
        {"a game key takes a plain key", CONTROL_GAME_KEY_28, 0x2F, false, false, 1, 0x2F, 0},
        {"a game key with Shift keeps its key while its partner has left Shift", CONTROL_GAME_KEY_28, 0x2F,
         true, false, 1, 0x52, 0},
        {"a game key takes a plain key another control has", CONTROL_GAME_KEY_28, 0x1E, false, false, 0, 0x52,
         0},
        {"a control outside the 32", 32, 0x2F, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_settings = default_settings;
        if (std::strstr(c.what, "once the view modifier has Shift"))
            game_settings.keys[CONTROL_VIEW_MODIFIER] = {0x2A, 0};
        EXPECT_EQ(key_binding_assign(c.control, c.code, c.shift, c.ctrl), c.result);
        if (c.control >= CONTROLS_COUNT) continue;
        EXPECT_EQ(game_settings.keys[c.control].code, c.want_code);
        EXPECT_EQ(game_settings.keys[c.control].modifiers, c.want_modifiers);
    }

    // A settings file with bindings that no key may have: those go back to their defaults, the
    // others stay as the file has them.
    map_test::TempDrive drive;
    std::strcpy(program_directory, "C:\\VORLAK");
    GameSettings file = default_settings;
    file.keys[3] = {0x01, 0};             // Escape
    file.keys[11] = {0x2F, 0x80};         // a mask bit beyond Alt
    file.keys[12] = {0x2A, 0};            // left Shift for a room control
    file.keys[13] = {0x2F, KEYMOD_SHIFT}; // fine
    file.keys[CONTROL_FAST] = {0x36, 0};  // right Shift for the fast key: fine
    file.keys[20] = {0xFF, 0};            // no key
    std::vector<u8> bytes(sizeof file);
    std::memcpy(bytes.data(), &file, sizeof file);
    drive.write("SAVE/SETTINGS.DAT", bytes);
    ASSERT_EQ(settings_load(), 1);
    for (s32 control : {3, 11, 12, 20}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(game_settings.keys[control].code, default_settings.keys[control].code);
        EXPECT_EQ(game_settings.keys[control].modifiers, default_settings.keys[control].modifiers);
    }
    EXPECT_EQ(game_settings.keys[13].code, 0x2F);
    EXPECT_EQ(game_settings.keys[13].modifiers, KEYMOD_SHIFT);
    EXPECT_EQ(game_settings.keys[CONTROL_FAST].code, 0x36);
}

// A creature for the possession views: the local player controls it.
Thing* inputtest_possess(u8 view_mode) {
    Thing* creature = thing_get(100);
    creature->in_use_flags = TF_IN_USE;
    creature->thing_class = TCls_Creature;
    creature->index = 100;
    creature->creation_turn = 7;
    creature->active_state = 1;
    Player* local = player_get(my_player_number);
    local->controlled_thing = 100;
    local->controlled_creation_turn = 7;
    set_player_view_mode(local, view_mode);
    return creature;
}

TEST_F(InputKeys, PossessionPointerScaling) {
    inputtest_possess(VIEW_MODE_POSSESSION);
    struct Case {
        const char* what;
        u8 sensitivity, invert;
        s32 x, y;
        u16 want_x, want_y;
    };
    const Case cases[] = {
        {"neutral", 5, 0, 480, 100, 191, 63},
        {"inverted", 5, 1, 480, 100, 191, 191},
        {"halved around the centre", 3, 0, 480, 100, 159, 95},
        {"a fifth", 0, 0, 480, 100, 139, 115},
        {"doubled and kept within 0..255", 7, 0, 480, 100, 255, 0},
        {"a file's sensitivity beyond 7 counts as 7", 200, 0, 480, 100, 255, 0},
        {"the centre stays the centre", 7, 0, 320, 200, 127, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_settings.mouse_speed = c.sensitivity;
        game_settings.mouse_option = c.invert;
        point(c.x, c.y);
        const Packet p = turn();
        EXPECT_EQ(p.action, 0);
        EXPECT_EQ(p.pos_x, c.want_x);
        EXPECT_EQ(p.pos_y, c.want_y);
        EXPECT_EQ(ztDisplay.pointer_x, 320) << "the pointer goes back to the horizontal centre";
        EXPECT_EQ(ztDisplay.pointer_y, c.y);
    }
    // With the possession panels open the view does not look.
    local()->player_flags |= PLF_POSSESSING;
    point(600, 10);
    const Packet open = turn();
    EXPECT_EQ(open.pos_x, 127);
    EXPECT_EQ(open.pos_y, 127);
}

TEST_F(InputKeys, PossessionEndsWhenTheCreatureCannotGoOn) {
    struct Case {
        const char* what;
        void (*change)(Thing*);
        u8 view_mode, want_action;
    };
    const Case cases[] = {
        {"nothing happened", [](Thing*) {}, VIEW_MODE_POSSESSION, 0},
        {"unconscious", [](Thing* t) { t->active_state = CrSt_UNCONSCIOUS; }, VIEW_MODE_POSSESSION, 33},
        {"replaced by a newer thing", [](Thing* t) { t->creation_turn = 8; }, VIEW_MODE_POSSESSION, 33},
        {"gone", [](Thing* t) { t->in_use_flags = 0; }, VIEW_MODE_POSSESSION, 33},
        {"a passenger's thing replaced", [](Thing* t) { t->creation_turn = 8; }, VIEW_MODE_PASSENGER, 32},
        {"a passenger's thing still there", [](Thing*) {}, VIEW_MODE_PASSENGER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_player_view_mode(local(), VIEW_MODE_DUNGEON);
        Thing* creature = inputtest_possess(c.view_mode);
        c.change(creature);
        const Packet p = turn();
        EXPECT_EQ(p.action, c.want_action);
        if (c.want_action) {
            EXPECT_EQ(p.param1, 100);
        }
    }
    // A right click ends a possession.
    set_player_view_mode(local(), VIEW_MODE_DUNGEON);
    inputtest_possess(VIEW_MODE_POSSESSION);
    button(1, true);
    turn();
    button(1, false);
    EXPECT_EQ(turn().action, 33);
}

TEST_F(InputKeys, ParchmentMapClicksJumpFromItsSlabGrid) {
    set_player_view_mode(local(), VIEW_MODE_MAP);
    ASSERT_EQ(local()->view_kind, CAMERA_KIND_PARCHMENT);
    struct Case {
        const char* what;
        s32 x, y;
        u8 want_action;
        u16 want_x, want_y; // the slab's centre subtile
    };
    const Case cases[] = {
        {"slab (10, 20)", 150 + 41, 56 + 82, 81, 31, 61},
        {"the grid's first slab", 150, 56, 81, 1, 1},
        {"its last slab", 489, 395, 81, 253, 253},
        {"left of the grid", 149, 100, 0, 0, 0},
        {"above the grid", 200, 55, 0, 0, 0},
        {"right of the grid", 490, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        point(c.x, c.y);
        button(0, true);
        const Packet pressed = turn();
        button(0, false);
        const Packet released = turn();
        EXPECT_EQ(pressed.action, 0);
        EXPECT_EQ(released.action, c.want_action);
        EXPECT_EQ(released.param1, c.want_x);
        EXPECT_EQ(released.param2, c.want_y);
        // The cursor carries the pointer's place on the screen.
        EXPECT_EQ(released.pos_x, c.x);
        EXPECT_EQ(released.pos_y, c.y);
        EXPECT_EQ((released.control_flags & PCF_ON_MAP) != 0, c.want_action != 0);
    }
}

TEST_F(InputKeys, ViewModesChangeByKeyAndTheDispatcher) {
    // The map key on a wide screen: the map directly, the menus hidden and remembered.
    key(inputtest_kM, true);
    const Packet open = turn_applied();
    key(inputtest_kM, false);
    EXPECT_EQ(open.action, 119);
    EXPECT_EQ(open.param1, VIEW_MODE_MAP);
    EXPECT_EQ(local()->view_mode, VIEW_MODE_MAP);
    EXPECT_EQ(local()->view_kind, CAMERA_KIND_PARCHMENT);
    EXPECT_EQ(turn_applied().action, 0) << "a held key acts once";
    // The map key again closes it, and so does a right click.
    key(inputtest_kM, true);
    const Packet close = turn_applied();
    key(inputtest_kM, false);
    EXPECT_EQ(close.action, 120);
    EXPECT_EQ(close.param1, VIEW_MODE_DUNGEON);
    EXPECT_EQ(local()->view_mode, VIEW_MODE_DUNGEON);
    EXPECT_EQ(local()->view_kind, CAMERA_KIND_DUNGEON);
    set_player_view_mode(local(), VIEW_MODE_MAP);
    button(1, true);
    turn();
    button(1, false);
    EXPECT_EQ(turn().action, 120);
    set_player_view_mode(local(), VIEW_MODE_DUNGEON);

    // A 320-wide screen fades into the map instead.
    ztDisplay.screen_width = 320;
    key(inputtest_kM, true);
    const Packet fade = turn_applied();
    key(inputtest_kM, false);
    EXPECT_EQ(fade.action, 80);
    EXPECT_EQ(fade.param1, VIEW_MODE_FADE_IN);
    EXPECT_EQ(local()->view_mode, VIEW_MODE_FADE_IN);
    EXPECT_EQ(local()->player_instance_id, 14);
    ztDisplay.screen_width = 640;
    // (The fade's instance is a rule's: it ends by itself; here it is taken away.)
    local()->player_instance_id = 0;
    local()->player_flags &= u8(~(PLF_INSTANCE_RUNNING | PLF_VIEW_TRANSITION));

    // The mode the player has already changes nothing, not even the view window.
    set_player_view_mode(local(), VIEW_MODE_DUNGEON);
    view_window_set(200, 10, 300, 200);
    set_player_view_mode(local(), VIEW_MODE_DUNGEON);
    EXPECT_EQ(local()->view_x, 200);
    EXPECT_EQ(local()->view_width, 300);
    // Another player's change leaves the local view window alone.
    Player* other = player_get(1);
    other->view_mode = VIEW_MODE_DUNGEON;
    set_player_view_mode(other, VIEW_MODE_POSSESSION);
    EXPECT_EQ(local()->view_x, 200);
    EXPECT_EQ(other->view_kind, CAMERA_KIND_CREATURE);

    // A work state set twice keeps the previous state of the first change; a right click goes
    // back to the hand.
    set_player_work_state(local(), WS_BUILD_ROOM, 3);
    set_player_work_state(local(), WS_BUILD_ROOM, 5);
    EXPECT_EQ(local()->saved_work_state, WS_HAND);
    EXPECT_EQ(player_work_parameter(local()), 5);
    button(1, true);
    turn();
    button(1, false);
    const Packet back = turn();
    EXPECT_EQ(back.action, 36);
    EXPECT_EQ(back.param1, WS_HAND);
    EXPECT_EQ(back.control_flags & PCF_RIGHT_RELEASED, 0) << "the release is consumed";
}

// The record as the machines compare it: without what is each machine's own.
std::vector<u8> inputtest_compared_record() {
    std::vector<u8> image(sizeof game);
    std::memcpy(image.data(), &game, sizeof game);
    game_record_clear_local(image.data());
    return image;
}

// The menus the map hides come back as they were, and what the map remembers of them is this
// machine's own: the input of a turn changes nothing of the record the machines compare (the
// rules' bits of the operation flags, the data initialisation's among them, stay as they are).
TEST_F(InputKeys, LocalInputLeavesTheComparedRecordAlone) {
    struct Case {
        const char* what;
        void (*set_up)();
        void (*input)();
        bool (*done)(); // what the input did on this machine
    };
    static const auto map_key = [] {
        key(inputtest_kM, true);
        turn();
        key(inputtest_kM, false);
    };
    const Case cases[] = {
        {"the map opened on a wide screen with the menus shown",
         [] { gui_open_menu_id(1); },
         map_key,
         [] { return (game.display_options & DOPT_MENUS_REMEMBERED) != 0 && !gui_active_menus[gui_find_open_menu(1)].visible; }},
        {"the map opened on a wide screen with the menus hidden",
         [] {
             gui_open_menu_id(1);
             set_ingame_menus_visible(0);
         },
         map_key, [] { return (game.display_options & DOPT_MENUS_REMEMBERED) == 0; }},
        {"the map opened on a narrow screen with the side panel hidden",
         [] {
             ztDisplay.screen_width = 320;
             game.display_options |= DOPT_MENUS_REMEMBERED;
             game.operation_flags &= u8(~GOF_SIDE_PANEL);
         },
         map_key, [] { return (game.display_options & DOPT_MENUS_REMEMBERED) == 0 && local_packet()->action == 80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_player_view_mode(local(), VIEW_MODE_DUNGEON);
        game.operation_flags = GOF_SIDE_PANEL | GOF_DATA_INIT;
        game.display_options = 0;
        ztDisplay.screen_width = 640;
        gui_reset_all();
        c.set_up();
        const u8 rule_flags = game.operation_flags & u8(~GOF_SIDE_PANEL);
        const std::vector<u8> before = inputtest_compared_record();
        c.input();
        EXPECT_TRUE(c.done());
        EXPECT_EQ(game.operation_flags & u8(~GOF_SIDE_PANEL), rule_flags);
        EXPECT_TRUE(inputtest_compared_record() == before);
    }
    ztDisplay.screen_width = 640;
    // The possession panels' flag that the passenger view's right click flips is each
    // machine's own as well; the player's other flags are the rules'.
    const std::vector<u8> plain = inputtest_compared_record();
    player_get(3)->player_flags ^= PLF_POSSESSING;
    EXPECT_TRUE(inputtest_compared_record() == plain);
    player_get(3)->player_flags ^= PLF_IN_USE;
    EXPECT_FALSE(inputtest_compared_record() == plain);
    player_get(3)->player_flags ^= PLF_POSSESSING | PLF_IN_USE;

    // Closing the map, or a jump from it, shows the menus again as they were when it opened.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        set_player_view_mode(local(), VIEW_MODE_DUNGEON);
        gui_reset_all();
        gui_open_menu_id(1);
        set_ingame_menus_visible(shown ? 1 : 0);
        key(inputtest_kM, true);
        turn_applied();
        key(inputtest_kM, false);
        ASSERT_EQ(local()->view_mode, VIEW_MODE_MAP);
        EXPECT_FALSE(gui_active_menus[gui_find_open_menu(1)].visible);
        packet_set_action(local_packet(), 81, 40, 40);
        packet_process_player(local());
        packets_clear();
        EXPECT_EQ(local()->view_mode, VIEW_MODE_DUNGEON);
        EXPECT_EQ(gui_active_menus[gui_find_open_menu(1)].visible != 0, shown) << "after the jump";
    }
}

// The lost player's reduced input: possession of any creature but its own spirit ends; the
// end of the map's fade starts the way back to the hand through the packet.
TEST_F(InputKeys, TheLostPlayerLeavesWhatItNoLongerPlays) {
    struct Case {
        const char* what;
        u8 view_mode, player_kind;
        bool own_spirit;
        u8 instance;
        u8 want_action;
    };
    const Case cases[] = {
        {"possessing a creature", VIEW_MODE_POSSESSION, 1, false, 0, 33},
        {"possessing its own spirit, as a dungeon player: the possession goes on", VIEW_MODE_POSSESSION, 1, true, 0,
         0},
        {"possessing its own spirit, as another kind of player", VIEW_MODE_POSSESSION, 0, true, 0, 0},
        {"another kind of player possessing a creature", VIEW_MODE_POSSESSION, 0, false, 0, 33},
        {"riding a creature", VIEW_MODE_PASSENGER, 1, false, 0, 32},
        {"the map's fade back ends in the dungeon view", VIEW_MODE_DUNGEON, 1, false, 15, 99},
        {"the dungeon view", VIEW_MODE_DUNGEON, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_player_view_mode(local(), VIEW_MODE_DUNGEON);
        local()->victory_state = VICTORY_PLAYING;
        local()->player_kind = c.player_kind;
        local()->controlled_thing = 0;
        if (c.view_mode != VIEW_MODE_DUNGEON) {
            Thing* creature = inputtest_possess(c.view_mode);
            creature->control_number = 1;
            creature_control_get(1)->control_flags2 = c.own_spirit ? CCF2_NOT_COUNTED : 0;
        }
        local()->player_instance_id = c.instance;
        local()->victory_state = VICTORY_LOST;
        const Packet p = turn();
        EXPECT_EQ(p.action, c.want_action);
        local()->player_instance_id = 0;
    }
    local()->victory_state = VICTORY_PLAYING;
    local()->player_kind = 1;
}

// Leaving the query (packet action 99, or an action that first leaves it) starts the player's
// instance back to the hand on every machine: the work state is the hand's again and the
// queried creature is let go.
TEST_F(InputKeys, LeavingTheQueryGoesBackToTheHand) {
    for (u8 action : {u8(99), u8(83)}) {
        SCOPED_TRACE(int(action));
        Thing* creature = inputtest_possess(VIEW_MODE_DUNGEON);
        local()->work_state = WS_QUERY_LEAVE;
        local()->controlled_thing = creature->index;
        local()->player_instance_id = 0;
        packet_set_action(local_packet(), action, 0, 0);
        packet_process_player(local());
        packets_clear();
        EXPECT_EQ(local()->player_instance_id, 10);
        EXPECT_EQ(local()->work_state, WS_HAND);
        EXPECT_EQ(v(local()->controlled_thing), 0);
    }
    // Another player's query ends for that player only; a number outside the players ends
    // nobody's.
    Player* other = player_get(1);
    other->work_state = WS_QUERY_LEAVE;
    other->controlled_thing = 100;
    local()->work_state = WS_QUERY_LEAVE;
    leave_query_mode(1);
    EXPECT_EQ(other->work_state, WS_HAND);
    EXPECT_EQ(v(other->controlled_thing), 0);
    EXPECT_EQ(local()->work_state, WS_QUERY_LEAVE);
    leave_query_mode(-1);
    leave_query_mode(PLAYERS_COUNT);
    EXPECT_EQ(local()->work_state, WS_QUERY_LEAVE);
}

TEST_F(InputKeys, QuarterTurnViewTurnsOncePerQuarterSecond) {
    platform::clock_use_virtual(true);
    local()->dungeon_camera_kind = CAMERA_KIND_QUARTER_TURN;
    set_player_view_mode(local(), VIEW_MODE_MAP);
    set_player_view_mode(local(), VIEW_MODE_DUNGEON);
    ASSERT_EQ(local()->view_kind, CAMERA_KIND_QUARTER_TURN);
    key(inputtest_kDelete, true);
    struct Step {
        u32 after_ms;
        bool turns;
    };
    for (const Step& s : {Step{0, true}, Step{50, false}, Step{100, false}, Step{110, true}, Step{240, false},
                          Step{20, true}}) {
        SCOPED_TRACE(s.after_ms);
        platform::clock_advance_micros(u64(s.after_ms) * 1000);
        EXPECT_EQ((turn().control_flags & PCF_ROTATE_A) != 0, s.turns);
    }
    key(inputtest_kDelete, false);
    // Zoom comes from the zoom keys; with the view modifier Up still zooms in, Down does not.
    keys({inputtest_kLeftCtrl, inputtest_kDown}, true);
    EXPECT_EQ(turn().control_flags & 0xFF, 0);
    key(inputtest_kDown, false);
    key(inputtest_kUp, true);
    EXPECT_EQ(turn().control_flags & 0xFF, PCF_ZOOM_IN);
    keys({inputtest_kUp, inputtest_kLeftCtrl}, false);
}

TEST_F(InputKeys, GlobalKeysAndTheirEdges) {
    struct Zoom {
        const char* what;
        u16 key, zoom;
        u8 want_action;
        u16 want_zoom;
    };
    for (const Zoom& z : {Zoom{"keypad minus doubles", inputtest_kKeypadMinus, 256, 28, 512},
                          Zoom{"keypad minus at 2048 sends nothing", inputtest_kKeypadMinus, 2048, 0, 0},
                          Zoom{"keypad plus halves", inputtest_kKeypadPlus, 256, 28, 128},
                          Zoom{"keypad plus at 128 sends nothing", inputtest_kKeypadPlus, 128, 0, 0}}) {
        SCOPED_TRACE(z.what);
        player_field_set_u16(local(), PLAYER_OFFSET_MAP_ZOOM, z.zoom);
        key(z.key, true);
        const Packet p = turn();
        key(z.key, false);
        EXPECT_EQ(p.action, z.want_action);
        EXPECT_EQ(p.param1, z.want_zoom);
    }
    // Alt+F1..F8: the spoken taunts 0..7.
    for (u16 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        keys({inputtest_kLeftAlt, u16(inputtest_kF1 + i)}, true);
        const Packet p = turn();
        keys({u16(inputtest_kF1 + i), inputtest_kLeftAlt}, false);
        EXPECT_EQ(p.action, 108);
        EXPECT_EQ(p.param1, i);
    }
    // P unpauses a game paused by a menu (its pause hides the menus).
    game.operation_flags |= GOF_PAUSED | GOF_SECOND_PAUSE;
    key(inputtest_kP, true);
    const Packet pause = turn_applied();
    key(inputtest_kP, false);
    EXPECT_EQ(pause.action, 22);
    EXPECT_EQ(game.operation_flags & GOF_PAUSED, 0);

    // During a replay the keyboard only ends it.
    game.replay_active = 1;
    key(inputtest_kLeft, true);
    EXPECT_EQ(turn().control_flags, 0);
    key(inputtest_kLeft, false);
    quit_level = 0;
    key(inputtest_kSpace, true);
    turn();
    key(inputtest_kSpace, false);
    EXPECT_EQ(quit_level, 1);
    quit_level = 0;
    game.replay_active = 0;
}

TEST_F(InputKeys, PeersPacketValuesAreBounded) {
    // Taunts: announcement 110 + n for n = 0..7 only.
    struct Taunt {
        u16 p1;
        s32 heard; // announcement queued, 0 none
    };
    for (const Taunt& t : {Taunt{0, 110}, Taunt{7, 117}, Taunt{8, 0}, Taunt{0xFFFF, 0}, Taunt{0xFF92, 0}}) {
        SCOPED_TRACE(t.p1);
        announce_queue_clear();
        packet_set_action(local_packet(), 108, t.p1, 0);
        packet_process_player(local());
        packets_clear();
        if (t.heard) {
            EXPECT_TRUE(announce_is_queued(u32(t.heard)));
        } else {
            EXPECT_FALSE(announcement_queue[0].used);
        }
    }
    // The chat key's code: a negative one, or one past the key table, adds nothing.
    local()->player_flags |= PLF_TYPING;
    player_chat_text(local())[0] = '\0';
    for (u16 code : {u16(0x8000), u16(200), u16(0xFFFF), u16(inputtest_kA)}) {
        packet_set_action(local_packet(), PCKA_CHAT_KEY, code, 0);
        packet_process_player(local());
        packets_clear();
    }
    EXPECT_STREQ(player_chat_text(local()), "A");
    local()->player_flags &= u8(~PLF_TYPING);
    // A work state outside the tools is never set (nothing of the player changes).
    const Player before = *local();
    for (u16 state : {u16(0), u16(28), u16(255), u16(0x0101)}) {
        packet_set_action(local_packet(), 36, state, 0);
        packet_process_player(local());
        packets_clear();
    }
    EXPECT_EQ(std::memcmp(&before, local(), sizeof before), 0);
}

// Level 1 as the front end starts it, with the library's devices.
class InputLevelOne : public level_start::HeartGridTest, protected InputDevices {
  protected:
    InputLevelOne() : HeartGridTest("input-level") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        devices_up();
    }
    void TearDown() override {
        devices_down();
        HeartGridTest::TearDown();
    }
};

TEST_F(InputLevelOne, ClickOnTheDungeonViewTagsTheWallUnderThePointer) {
    Player* local = player_get(my_player_number);
    ASSERT_EQ(local->view_mode, VIEW_MODE_DUNGEON);
    ASSERT_EQ(local->work_state, WS_HAND);
    // A wall the keeper's workers may dig, near the heart and revealed to the keeper, with open
    // floor beside its slab.
    const auto open_floor = [](s32 x, s32 y) {
        return subtile_revealed_to(x, y, 0) &&
               !(slab_kind_attributes(slab_map_entry(x / 3, y / 3)->kind) & SLAB_ATTR_SOLID);
    };
    s32 wx = -1, wy = -1, fx = -1, fy = -1;
    for (s32 r = 1; r < 12 && wx < 0; ++r)
        for (s32 c = 1; c < 12 && wx < 0; ++c) {
            const s32 x = stl_x(c), y = stl_y(r);
            if (!slab_is_dig_target(x, y, 0) || !subtile_revealed_to(x, y, 0)) continue;
            for (const auto& d : {std::pair{0, 3}, std::pair{0, -3}, std::pair{3, 0}, std::pair{-3, 0}})
                if (wx < 0 && open_floor(x + d.first, y + d.second)) {
                    wx = x;
                    wy = y;
                    fx = x + d.first;
                    fy = y + d.second;
                }
        }
    ASSERT_GE(wx, 0) << "no diggable wall beside open floor near the heart";
    // The view right of the side panel; what the 3D view recorded under the pointer in the last
    // frame: that wall's face, and on the picking plane the floor beside it.
    ASSERT_NE(game.operation_flags & GOF_SIDE_PANEL, 0);
    view_window_set(140, 0, 500, 400);
    pointer_pick.view_x = 160;
    pointer_pick.view_y = 150;
    pointer_pick.surface[0] = u16(wx * 256 + 90);
    pointer_pick.surface[1] = u16(wy * 256 + 200);
    pointer_pick.plane[0] = u16(fx * 256 + 128);
    pointer_pick.plane[1] = u16(fy * 256 + 128);
    point(local->view_x + 160, local->view_y + 150);
    // Pressed, held for two turns, released: every turn the hand aims at the wall to dig it,
    // whichever class the turn before left in the hand.
    Packet turns[4];
    button(0, true);
    for (int i = 0; i < 3; ++i) turns[i] = turn_applied();
    button(0, false);
    turns[3] = turn_applied();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(turns[i].control_flags & PCF_ON_MAP, 0);
        EXPECT_EQ((turns[i].key_flags & PKF_HAND_ACTION_MASK) >> 1, HAND_ACTION_DIG);
        EXPECT_EQ(turns[i].pos_x >> 8, wx);
        EXPECT_EQ(turns[i].pos_y >> 8, wy);
    }
    EXPECT_EQ(turns[0].control_flags & (PCF_LEFT_PRESSED | PCF_LEFT_HELD), PCF_LEFT_PRESSED | PCF_LEFT_HELD);
    EXPECT_NE(turns[3].control_flags & PCF_LEFT_RELEASED, 0);
    EXPECT_GE(dig_stack_find(0, (wy / 3 * 3 + 1) * 256 + wx / 3 * 3 + 1), 0)
        << "the wall is tagged for digging";
    EXPECT_EQ(input_pointer.on_map, 1);
    EXPECT_EQ(input_pointer.hand_class, HAND_ACTION_DIG);
    // Over the floor (the surface there is the floor itself) the hand aims at the floor.
    pointer_pick.surface[0] = pointer_pick.plane[0];
    pointer_pick.surface[1] = pointer_pick.plane[1];
    const Packet floor = turn_applied();
    EXPECT_EQ(floor.pos_x >> 8, fx);
    EXPECT_EQ(floor.pos_y >> 8, fy);
    EXPECT_NE((floor.key_flags & PKF_HAND_ACTION_MASK) >> 1, HAND_ACTION_DIG);
    // Over the side panel the hand sends no place on the map.
    point(40, 300);
    EXPECT_EQ(turn().control_flags & PCF_ON_MAP, 0);
}

// The creature tab's zoom button (row 0: the workers) zooms to the next worker through the
// packet; which worker it showed last is this machine's own, left out of the record the
// machines compare.
TEST_F(InputLevelOne, TheCreatureTabShowsTheNextWorkerAndRemembersItLocally) {
    ASSERT_GT(v(game.dungeons[0].worker_count), 0);
    gui_open_menu_id(1);
    key(0x06, true); // digit 5: the creatures tab
    turn();
    key(0x06, false);
    turn();
    ASSERT_TRUE(gui_menu_is_open(5));
    const std::vector<u8> before = inputtest_compared_record();
    const u16 remembered = game.dungeons[0].last_shown_of_kind[23];
    point(11, 229); // row 0's kind icon
    turn();
    std::vector<Packet> sent;
    button(1, true);
    sent.push_back(turn());
    button(1, false);
    sent.push_back(turn());
    const u16 shown = game.dungeons[0].last_shown_of_kind[23];
    ASSERT_NE(shown, remembered) << "the tab showed a worker";
    const Thing* worker = thing_get(shown);
    EXPECT_EQ(worker->model, 23);
    bool zoomed = false;
    for (const Packet& p : sent)
        zoomed |= p.action == 87 && p.param1 == worker->position.x && p.param2 == worker->position.y;
    EXPECT_TRUE(zoomed) << "action 87 to the worker's place";
    EXPECT_TRUE(inputtest_compared_record() == before);
}

} // namespace
