// The pointer's sprite and hotspot by view mode, work state and the hand, read back from the
// library's mouse layer with the real pointer sheets of the built data set (the full and the
// small sheet); and the grid of held things, drawn with a GUI sheet made in code.
#include <gtest/gtest.h>

#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/fabric/magic.h"
#include "game/interface/gui.h"
#include "game/interface/input_modes.h"
#include "game/interface/newgui.h"
#include "game/render/draw.h"
#include "game/render/pointer.h"
#include "library/dos/display.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/general/sprite.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "tests/whole/data_set.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr s32 kPointerTestUnchanged = -2; // the case leaves the pointer as it was
constexpr s32 kPointerTestMarkSprite = 3; // shown before each case, hotspot (1, 2)

// What the mouse layer shows: the sheet's sprite number and the hotspot.
struct PointerShown {
    s32 sprite, x, y;
    bool operator==(const PointerShown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PointerShown& p) {
    return out << "sprite " << p.sprite << " at (" << p.x << ", " << p.y << ")";
}

// A copy of the data set entered as the installed game, a headless mouse, and one of the
// pointer sheets loaded as the game loads it.
class PointerSheetsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-pointer-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void SetUp() override {
        saved_cwd_ = fs::current_path();
        setenv("VORLAK_ROOT", root_.c_str(), 1);
        fs::current_path(root_ / "C" / "VORLAK");
        platform::files_reset();
        std::memset(&game, 0, sizeof game);
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = u8(p);
        my_player_number = 0;
        game.game_mode = 2;
        game.GameTurn = 100;
        local().view_mode = VIEW_MODE_DUNGEON;
        saved_memory_class_ = memory_class;
        saved_scale_ = pixel_scale;
        pixel_scale = 1;
        gui_pointer_over_menu = 0;
        gui_hover_thing = 0;
        input_modes_reset();
        input_pointer = InputPointer{u16(10 * 256 + 128), u16(12 * 256 + 128), 1, 0};

        platform::set_backend(platform::Backend::headless);
        platform::video_configure(platform::VideoConfig{});
        platform::input_reset();
        platform::mouse_set_present(true);
        ztDisplay = DisplayRecord{};
        screen_.assign(640 * 400, 0);
        ztDisplay.work_screen = screen_.data();
        ASSERT_EQ(ZtScreenSetupAnyMode(MODE_640_400_8, 640, 400, nullptr), 1);
        ASSERT_EQ(ZtMouseSetup(nullptr), 1);
        load_sheet(true);
    }
    void TearDown() override {
        if (loaded_) pointer_sprites_free(1);
        ZtMouseReset();
        ZtScreenReset();
        ztDisplay = DisplayRecord{};
        platform::input_reset();
        memory_class = saved_memory_class_;
        pixel_scale = saved_scale_;
        gui_pointer_over_menu = 0;
        gui_hover_thing = 0;
        power_cost_shown = 0;
        fs::current_path(saved_cwd_);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
        std::memset(&game, 0, sizeof game);
    }

    // The 640-wide pointer sheet, full or small, as the memory class chooses it.
    void load_sheet(bool full) {
        if (loaded_) pointer_sprites_free(1);
        ZtMouseChangeSprite(nullptr);
        memory_class = full ? 16 : 8;
        loaded_ = pointer_sheet_load(1) == 1;
        ASSERT_TRUE(loaded_) << "the data set's pointer sheet";
        ASSERT_EQ(pointer_sheet_full(), full);
    }

    static Player& local() { return game.players[0]; }

    static PointerShown shown() {
        const ZkSprite* first = pointer_sheet_sprite(0);
        const ZkSprite* s = ztDisplay.pointer_sprite;
        return {s && first ? s32(s - first) : -1, -zt_mouse::minfo.hotspot_x, -zt_mouse::minfo.hotspot_y};
    }
    // Shows the mark sprite, then the pointer of this frame.
    static PointerShown update() {
        ZtMouseChangeSpriteAndHotspot(pointer_sheet_sprite(kPointerTestMarkSprite), 1, 2);
        pointer_sprite_update();
        return shown();
    }
    static PointerShown expected(s32 sprite, s32 x, s32 y) {
        if (sprite == kPointerTestUnchanged) return {kPointerTestMarkSprite, 1, 2};
        return {sprite, x, y};
    }

    static Thing& make_thing(u16 number, u8 thing_class, u8 model, s8 owner) {
        Thing& t = game.things[number];
        t.in_use_flags = TF_IN_USE;
        t.index = number;
        t.thing_class = thing_class;
        t.model = model;
        t.owner = owner;
        t.position = MapPosition{u16(10 * 256 + 128), u16(12 * 256 + 128), 0};
        return t;
    }

    static fs::path root_;
    fs::path saved_cwd_;
    std::vector<u8> screen_;
    s32 saved_memory_class_ = 0;
    u16 saved_scale_ = 1;
    bool loaded_ = false;
};
fs::path PointerSheetsTest::root_;

// ---- The sheets -------------------------------------------------------------------------------

using PointerSheet = PointerSheetsTest;

TEST_F(PointerSheet, EverySpriteTheTablesNameHasAPicture) {
    for (bool full : {true, false}) {
        load_sheet(full);
        const s32 count = full ? POINTER_FULL_SHEET_SPRITES : POINTER_SMALL_SHEET_SPRITES;
        EXPECT_NE(pointer_sheet_sprite(count - 1), nullptr) << (full ? "full" : "small");
        EXPECT_EQ(pointer_sheet_sprite(count), nullptr) << (full ? "full" : "small");
        for (s32 n = 1; n < count; ++n) {
            const ZkSprite* s = pointer_sheet_sprite(n);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->width > 0 && s->height > 0 && s->width <= kZtPointerMax &&
                        s->height <= kZtPointerMax)
                << (full ? "full" : "small") << " sheet, sprite " << n;
        }
    }
}

// ---- The power pointers ---------------------------------------------------------------------

using PointerCharge = PointerSheetsTest;

TEST_F(PointerCharge, TheChargeCounterChoosesTheSpriteAndThePrice) {
    // The sight power (work state 8) shows its charge while no eye is open.
    for (s32 level = 0; level <= 8; ++level) game.magic_stats[PwK_SIGHT].cost[level] = 100 + level;
    local().work_state = WS_SIGHT;
    struct Case {
        s32 charge;
        s32 sprite;
        s32 price; // shown at the pointer
    } cases[] = {
        {1, 16, 100},  {3, 16, 100},    {4, 17, 101},   {31, 23, 107},
        {32, 24, 108}, {5000, 24, 108}, {-40, 16, 100}, // a counter below 0 from the record: level 0
    };
    for (bool full : {true, false}) {
        load_sheet(full);
        for (const Case& c : cases) {
            player_field_set_s32(&local(), PLAYER_OFFSET_POWER_CHARGE, c.charge);
            power_cost_shown = 0;
            EXPECT_EQ(update(), expected(c.sprite, 20, 20))
                << (full ? "full" : "small") << ", charge " << c.charge;
            EXPECT_EQ(power_cost_shown, c.price) << "charge " << c.charge;
        }
    }
}

TEST_F(PointerCharge, WithoutAChargeThePowersOwnPointerAnimatesOnlyOnTheFullSheet) {
    local().work_state = WS_SIGHT;
    const s32 group = power_info[PwK_SIGHT].pointer_anim;
    for (u32 turn = 0; turn < 10; ++turn) {
        game.GameTurn = 1000 + turn;
        load_sheet(true);
        EXPECT_EQ(update(), expected(POINTER_POWER + 8 * group + s32(turn % 8), 16, 16)) << "turn " << turn;
        load_sheet(false);
        EXPECT_EQ(update(), expected(POINTER_POWER + group, 13, 39)) << "turn " << turn;
    }
    EXPECT_EQ(power_cost_shown, 0);
}

TEST_F(PointerCharge, AnOpenEyeShowsTheSightPointerNotTheCharge) {
    local().work_state = WS_SIGHT;
    player_field_set_s32(&local(), PLAYER_OFFSET_POWER_CHARGE, 20);
    game.dungeons[0].sight_eye = 7;
    game.GameTurn = 3;
    EXPECT_EQ(update(), expected(POINTER_POWER + 8 * power_info[PwK_SIGHT].pointer_anim + 3, 16, 16));
    EXPECT_EQ(power_cost_shown, 0);
}

// ---- The work states --------------------------------------------------------------------------

using PointerWorkStates = PointerSheetsTest;

TEST_F(PointerWorkStates, WorkStateAndKindGiveTheSpriteAndHotspot) {
    // Solid ground under the pointer: no cave-in there.
    game.map_elements[12 * 256 + 10].flags = 0x10;
    struct Case {
        u8 work_state;
        u32 kind_offset; // the player byte of the chosen kind, 0 none
        u8 kind;
        s32 sprite, x, y;
    } cases[] = {
        {2, PLAYER_OFFSET_ROOM_KIND, 2, 25, 12, 38},
        {2, PLAYER_OFFSET_ROOM_KIND, 3, 27, 12, 38},
        {2, PLAYER_OFFSET_ROOM_KIND, 5, 28, 12, 38},
        {2, PLAYER_OFFSET_ROOM_KIND, 7, kPointerTestUnchanged, 0, 0}, // the heart
        {2, PLAYER_OFFSET_ROOM_KIND, 12, 31, 12, 38},
        {2, PLAYER_OFFSET_ROOM_KIND, 13, 26, 12, 38},
        {2, PLAYER_OFFSET_ROOM_KIND, 16, 38, 12, 38},
        {2, PLAYER_OFFSET_ROOM_KIND, 1, kPointerTestUnchanged, 0, 0},
        {2, PLAYER_OFFSET_ROOM_KIND, 17, kPointerTestUnchanged, 0, 0},
        {2, PLAYER_OFFSET_ROOM_KIND, 250, kPointerTestUnchanged, 0, 0},
        {3, 0, 0, 1, 12, 15},
        {14, 0, 0, 1, 12, 15},
        {5, 0, 0, 0, 12, 15},
        {9, 0, 0, 0, 12, 15},
        {12, 0, 0, 4, 12, 15},
        {15, 0, 0, 4, 12, 15},
        {16, PLAYER_OFFSET_TRAP_KIND, 1, 5, 12, 38},
        {16, PLAYER_OFFSET_TRAP_KIND, 2, 9, 12, 38},
        {16, PLAYER_OFFSET_TRAP_KIND, 5, 6, 12, 38},
        {16, PLAYER_OFFSET_TRAP_KIND, 6, 10, 12, 38},
        {16, PLAYER_OFFSET_TRAP_KIND, 0, kPointerTestUnchanged, 0, 0},
        {16, PLAYER_OFFSET_TRAP_KIND, 7, kPointerTestUnchanged, 0, 0},
        {18, PLAYER_OFFSET_DOOR_KIND, 1, 11, 12, 38},
        {18, PLAYER_OFFSET_DOOR_KIND, 4, 14, 12, 38},
        {18, PLAYER_OFFSET_DOOR_KIND, 5, kPointerTestUnchanged, 0, 0},
        {18, PLAYER_OFFSET_DOOR_KIND, 255, kPointerTestUnchanged, 0, 0},
        {23, 0, 0, 3, 17, 29},
        {7, 0, 0, 15, 12, 15}, // a cave-in on solid ground is forbidden
        {11, 0, 0, 15, 12, 15}, // taking control casts possession: not on solid ground
        {0, 0, 0, 1, 12, 15},
        {28, 0, 0, 1, 12, 15},
        {255, 0, 0, 1, 12, 15},
    };
    for (const Case& c : cases) {
        local().work_state = c.work_state;
        for (u32 offset : {PLAYER_OFFSET_ROOM_KIND, PLAYER_OFFSET_TRAP_KIND, PLAYER_OFFSET_DOOR_KIND})
            player_field_set_u8(&local(), offset, 0);
        if (c.kind_offset) player_field_set_u8(&local(), c.kind_offset, c.kind);
        EXPECT_EQ(update(), expected(c.sprite, c.x, c.y))
            << "work state " << int(c.work_state) << ", kind " << int(c.kind);
    }
}

TEST_F(PointerWorkStates, TheLeaveMapInstanceTheGuiAndAListedCreatureComeFirst) {
    local().work_state = WS_BUILD_ROOM;
    player_field_set_u8(&local(), PLAYER_OFFSET_ROOM_KIND, 2);
    local().player_instance_id = 15;
    EXPECT_EQ(update(), expected(0, 12, 15)) << "leaving the map";
    local().player_instance_id = 0;
    gui_pointer_over_menu = 1;
    EXPECT_EQ(update(), expected(1, 12, 15)) << "over the GUI";
    // A creature listed by the GUI: the hand casts nothing on it, so the pointer stays; healing
    // may not be cast on another keeper's creature.
    make_thing(30, TCls_Creature, 5, 1);
    gui_hover_thing = 30;
    local().work_state = WS_HAND;
    EXPECT_EQ(update(), expected(kPointerTestUnchanged, 0, 0)) << "listed creature, the hand";
    local().work_state = WS_HEAL;
    EXPECT_EQ(update(), expected(POINTER_FORBIDDEN, 12, 15)) << "listed creature of another keeper, heal";
    gui_hover_thing = 2047; // a number from the GUI that names no thing
    EXPECT_EQ(update(), expected(kPointerTestUnchanged, 0, 0)) << "listed number without a thing";

    // Over a creature the GUI lists, the pointer is over the world for a power that may be cast
    // on it (a click there casts it), else over the GUI.
    struct Listed {
        u8 work_state;
        s8 owner;
        bool over_gui;
    };
    for (const Listed& c : {Listed{WS_HAND, 1, true}, Listed{WS_HEAL, 1, true}, Listed{WS_HEAL, 0, false},
                            Listed{WS_CHICKEN, 1, false}, Listed{WS_PICK_UP, 0, false}, Listed{WS_SIGHT, 0, true},
                            Listed{28, 0, true}, Listed{255, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "work state " << int(c.work_state) << ", owner " << int(c.owner));
        make_thing(30, TCls_Creature, 5, c.owner);
        gui_hover_thing = 30;
        local().work_state = c.work_state;
        EXPECT_EQ(pointer_over_gui() != 0, c.over_gui);
    }
}

// ---- The hand -------------------------------------------------------------------------------

using PointerHand = PointerSheetsTest;

TEST_F(PointerHand, SubStateAndTheThingUnderTheHand) {
    make_thing(20, TCls_Creature, 5, 0); // the keeper's own creature: pickable and queryable
    make_thing(21, TCls_Creature, 5, 2); // another keeper's: neither
    make_thing(22, TCls_Object, 10, 2);  // a chicken: pickable, not queryable
    make_thing(23, TCls_Creature, 5, 0); // the keeper's own, already on top of the hand
    game.dungeons[0].hand_count = 1;
    game.dungeons[0].hand_things[0] = 23;
    enum : u8 { NONE = 0, PICK = 1, QUERY = 2, GRAB = 4, BUSY = 8 };
    struct Case {
        const char* what;
        u8 first, second; // the hand's sub-states (action at the cursor, locked action)
        u16 under;
        u8 flags;
        s32 sprite; // the full sheet's at GameTurn 100; the small sheet's pick-up is 47
        bool hand_action;
    } cases[] = {
        {"dig", 1, 0, 0, NONE, 2, false},
        {"door", 2, 0, 0, NONE, 39, false},
        {"locked dig wins over the cursor's door", 2, 1, 0, NONE, 2, false},
        {"own creature, may pick up", 3, 0, 20, PICK, 96 + 100 % 8, true},
        {"own creature, may pick up and query: pick up first", 3, 0, 20, PICK | QUERY, 96 + 100 % 8, true},
        {"own creature, may query", 3, 0, 20, QUERY, 4, true},
        {"own creature, neither key", 3, 0, 20, NONE, 0, false},
        {"own creature, neither key, grabbing", 3, 0, 20, GRAB, 2, false},
        {"another keeper's creature", 3, 0, 21, PICK | QUERY, 0, false},
        {"a chicken may be picked up", 3, 0, 22, PICK, 96 + 100 % 8, true},
        {"a chicken is not queried", 3, 0, 22, QUERY, 0, false},
        {"the thing on top of the hand", 3, 0, 23, PICK | QUERY, 0, false},
        {"a thing number out of range", 3, 0, 4000, PICK | QUERY | GRAB, 2, false},
        {"nothing to do", 0, 0, 0, NONE, 1, false},
        {"nothing to do while the hand is busy", 0, 0, 0, BUSY, 0, false},
        {"an unknown sub-state", 9, 0, 0, NONE, 1, false},
    };
    local().work_state = WS_HAND;
    for (bool full : {true, false}) {
        load_sheet(full);
        for (const Case& c : cases) {
            Player& p = local();
            player_field_set_u8(&p, PLAYER_OFFSET_HAND_ACTION, c.first);
            player_field_set_u8(&p, PLAYER_OFFSET_LOCKED_ACTION, c.second);
            p.thing_under_hand = c.under;
            p.key_state[0] = (c.flags & PICK) ? 1 : 0;
            p.key_state[1] = (c.flags & QUERY) ? 1 : 0;
            p.additional_flags = (c.flags & GRAB) ? PLAF_DRAG_DIG : 0;
            player_field_set_s32(&p, PLAYER_OFFSET_HAND_HOLD_TURN,
                                 (c.flags & BUSY) ? s32(game.GameTurn + 5) : 0);
            p.frame_flags = 0;
            const s32 sprite = !full && c.sprite >= 96 && c.sprite < 104 ? 47 : c.sprite;
            EXPECT_EQ(update(), expected(sprite, 12, 15)) << (full ? "full: " : "small: ") << c.what;
            EXPECT_EQ((p.frame_flags & PLFF_HAND_POINTER) != 0,
                      c.hand_action)
                << c.what;
        }
    }
}

TEST_F(PointerHand, TheHandActionFlagLastsOneFrame) {
    // Each frame composition clears it before the pointer is chosen again.
    make_thing(20, TCls_Creature, 5, 0);
    local().work_state = WS_HAND;
    player_field_set_u8(&local(), PLAYER_OFFSET_HAND_ACTION, 3);
    local().thing_under_hand = 20;
    local().key_state[0] = 1;
    local().view_kind = 4; // a view kind that draws no view
    frame_compose();
    EXPECT_TRUE(local().frame_flags & PLFF_HAND_POINTER);
    local().thing_under_hand = 0;
    frame_compose();
    EXPECT_FALSE(local().frame_flags & PLFF_HAND_POINTER);
    EXPECT_EQ(shown(), expected(0, 12, 15));
}

// ---- The possession views ---------------------------------------------------------------------

using PointerPossession = PointerSheetsTest;

TEST_F(PointerPossession, TheFlagShowsTheArrowElseNoPointer) {
    for (u8 mode : {VIEW_MODE_POSSESSION, VIEW_MODE_PASSENGER}) {
        local().view_mode = mode;
        game.option_flags = GOPT_POSSESSION_POINTER;
        EXPECT_EQ(update(), expected(1, 12, 15)) << "mode " << int(mode);
        game.option_flags = u8(~GOPT_POSSESSION_POINTER);
        EXPECT_EQ(update(), expected(0, 0, 0)) << "mode " << int(mode);
    }
    for (u8 mode : {u8(4), u8(5), u8(6)}) {
        local().view_mode = mode;
        EXPECT_EQ(update(), expected(1, 12, 15)) << "mode " << int(mode);
    }
    for (u8 mode : {u8(0), u8(7), u8(200)}) {
        local().view_mode = mode;
        EXPECT_EQ(update(), expected(kPointerTestUnchanged, 0, 0)) << "mode " << int(mode);
    }
}

// ---- The held things --------------------------------------------------------------------------

// A second GUI sheet made in code: every record a block of its own number's colour, 4 high
// and 6 wide (record 0 empty), so a block's colour names the icon and its top-left corner its
// place; the gold icon (57) is 20 wide, wider than a column, so that it lies over its right
// neighbour when it is drawn after it.
struct PointerTestGui2Sheet {
    std::vector<u8> data;
    std::vector<ZkSprite> table;
    u8* saved_table = gui2_sprite_table;
    u8* saved_table_end = gui2_sprite_table_end;
    PointerTestGui2Sheet() {
        table.push_back({0, 0, 0});
        for (int n = 1; n < 64; ++n) {
            const u8 width = n == 57 ? 20 : 6;
            table.push_back({u32(data.size()), width, 4});
            for (int row = 0; row < 4; ++row) {
                data.push_back(width);
                for (int x = 0; x < width; ++x) data.push_back(u8(n));
                data.push_back(0);
            }
        }
        ZtSpriteSetup(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        gui2_sprite_table = reinterpret_cast<u8*>(table.data());
        gui2_sprite_table_end = reinterpret_cast<u8*>(table.data() + table.size());
    }
    ~PointerTestGui2Sheet() {
        ZtSpriteReset(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        gui2_sprite_table = saved_table;
        gui2_sprite_table_end = saved_table_end;
    }
};

using PointerHeldThings = PointerSheetsTest;

struct PointerTestBlock {
    s32 x, y, icon;
    bool operator==(const PointerTestBlock&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PointerTestBlock& b) {
    return out << "icon " << b.icon << " at (" << b.x << ", " << b.y << ")";
}

TEST_F(PointerHeldThings, FourToARowTheLastHeldFirst) {
    PointerTestGui2Sheet sheet;
    ztDisplay.window_width = 640;
    ztDisplay.window_height = 400;
    ztDisplay.window_ptr = screen_.data();
    // Blocks found on the screen: top-left corners of the icon colours, in reading order.
    auto blocks = [this]() {
        std::vector<PointerTestBlock> out;
        for (s32 y = 0; y < 400; ++y)
            for (s32 x = 0; x < 640; ++x) {
                const u8 c = screen_[size_t(y * 640 + x)];
                if (c == 0) continue;
                const bool left = x == 0 || screen_[size_t(y * 640 + x - 1)] != c;
                const bool above = y == 0 || screen_[size_t((y - 1) * 640 + x)] != c;
                if (left && above) out.push_back({x, y, c});
            }
        return out;
    };
    auto draw = [&](const std::vector<u16>& held) {
        std::fill(screen_.begin(), screen_.end(), u8(0));
        game.dungeons[0].hand_count = u8(held.size());
        for (size_t i = 0; i < held.size(); ++i) game.dungeons[0].hand_things[i] = held[i];
        held_things_list_draw(200, 300);
        return blocks();
    };
    for (u16 n = 1; n <= 8; ++n) make_thing(n, TCls_Object, n == 6 ? 3 : 1, 0); // thing 6 is gold (model 3)
    EXPECT_TRUE(draw({}).empty()) << "an empty hand draws nothing";
    // Row 0 at the top (y - 58), the next 14 + 20 lower; each 16 to the right, from x - 2.
    EXPECT_EQ(
        draw({1, 2, 3, 4, 5, 6}),
        (std::vector<PointerTestBlock>{
            {198, 242, 59}, {214, 242, 59}, {230, 242, 59}, {246, 242, 59}, {198, 276, 59}, {214, 276, 57}}));
    const std::vector<PointerTestBlock> eight = draw({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[3], (PointerTestBlock{246, 242, 59}));
    EXPECT_EQ(eight[7], (PointerTestBlock{246, 276, 59}));
    // Eight, the most a hand holds: a count beyond it from the record draws eight.
    game.dungeons[0].hand_count = 200;
    std::fill(screen_.begin(), screen_.end(), u8(0));
    held_things_list_draw(200, 300);
    EXPECT_EQ(blocks(), eight);
    // The first held thing is drawn last: the wide gold icon in column 0 covers the left of
    // the second thing's icon in column 1.
    EXPECT_EQ(draw({6, 1}), (std::vector<PointerTestBlock>{{198, 242, 57}, {218, 242, 59}}));
}

TEST_F(PointerHeldThings, TheHandDisplayDrawsNothingWhileThePointerShowsAHandAction) {
    PointerTestGui2Sheet sheet;
    ztDisplay.window_width = 640;
    ztDisplay.window_height = 400;
    ztDisplay.window_ptr = screen_.data();
    make_thing(1, TCls_Object, 1, 0);
    game.dungeons[0].hand_count = 1;
    game.dungeons[0].hand_things[0] = 1;
    gui_pointer_over_menu = 1; // over the GUI the display is the list alone
    auto drawn = [this]() {
        std::fill(screen_.begin(), screen_.end(), u8(0));
        hand_display_draw();
        for (u8 c : screen_)
            if (c != 0) return true;
        return false;
    };
    EXPECT_TRUE(drawn());
    local().frame_flags = PLFF_HAND_POINTER;
    EXPECT_FALSE(drawn());
    local().frame_flags = 0;
    local().view_mode = VIEW_MODE_POSSESSION;
    EXPECT_FALSE(drawn()) << "only in the dungeon view mode";
}

} // namespace
