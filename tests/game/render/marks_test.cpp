// The marks of the 3D view through the real path: the GUI sheets of the built data set
// drawn by the marks' drawers onto a screen of the test's own, the data set's creature
// statistics behind the health flower, the shadow and flower elements in the render list,
// and the selection box in frames of built-in level 1 composed by frame_compose.
#include "game/render/marks.h"

#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/things.h"
#include "library/dos/display.h"
#include "library/general/sprite.h"
#include "library/general/ssprite.h"
#include "tests/game/render/level_view.h"
#include "tests/packed_value.h"
#include "tests/whole/data_set.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr u8 kMarksTestBackground = 254;

std::vector<u8> marks_test_read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A GUI sheet of the data set (DATA\guihi or DATA\gui) set up as the game's gui sheet.
struct MarksTestSheet {
    std::vector<u8> data, table;
    u8* saved_table = gui_sprite_table;
    u8* saved_table_end = gui_sprite_table_end;

    explicit MarksTestSheet(const fs::path& stem) {
        data = marks_test_read(fs::path(stem.string() + ".dat"));
        table = marks_test_read(fs::path(stem.string() + ".tab"));
        ZtSpriteSetup(first(), end(), data.data(), data.data() + data.size());
        gui_sprite_table = table.data();
        gui_sprite_table_end = table.data() + table.size();
    }
    ~MarksTestSheet() {
        ZtSpriteReset(first(), end(), data.data(), data.data() + data.size());
        gui_sprite_table = saved_table;
        gui_sprite_table_end = saved_table_end;
    }
    ZkSprite* first() { return reinterpret_cast<ZkSprite*>(table.data()); }
    ZkSprite* end() { return first() + table.size() / sizeof(ZkSprite); }
    const ZkSprite* sprite(s32 n) { return n >= 0 && first() + n < end() ? first() + n : nullptr; }
};

// A work screen of the given size, the whole screen the graphics window.
struct MarksTestScreen {
    s32 width, height;
    std::vector<u8> pixels;
    DisplayRecord saved = ztDisplay;
    u16 saved_scale = pixel_scale;

    MarksTestScreen(s32 w, s32 h) : width(w), height(h), pixels(size_t(w) * size_t(h), kMarksTestBackground) {
        ztDisplay = {};
        ztDisplay.work_screen = pixels.data();
        ztDisplay.work_width = ztDisplay.screen_width = u16(w);
        ztDisplay.work_height = ztDisplay.screen_height = u16(h);
        ztDisplay.window_width = w;
        ztDisplay.window_height = h;
        ztDisplay.window_ptr = pixels.data();
        pixel_scale = u16(w >= 640 ? 1 : 2);
    }
    ~MarksTestScreen() {
        ztDisplay = saved;
        pixel_scale = saved_scale;
    }
    void clear() { std::fill(pixels.begin(), pixels.end(), kMarksTestBackground); }
    u8 at(s32 x, s32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    s32 drawn() const {
        return s32(
            std::count_if(pixels.begin(), pixels.end(), [](u8 p) { return p != kMarksTestBackground; }));
    }
    // The box around every drawn pixel: left, top, right, bottom (inclusive); -1s when none.
    struct Box {
        s32 left = -1, top = -1, right = -1, bottom = -1;
    };
    Box box() const {
        Box b;
        for (s32 y = 0; y < height; ++y)
            for (s32 x = 0; x < width; ++x) {
                if (at(x, y) == kMarksTestBackground) continue;
                if (b.left < 0 || x < b.left) b.left = x;
                if (x > b.right) b.right = x;
                if (b.top < 0) b.top = y;
                b.bottom = y;
            }
        return b;
    }
};

// A record with player 0 the local keeper looking through a dungeon camera of the kind.
void marks_test_record(u8 camera_kind) {
    std::memset(&game, 0, sizeof game);
    game.neutral_player_number = 5;
    game.hero_player_number = 4;
    my_player_number = 0;
    Player* p = player_get(0);
    player_set_current_camera(p, CAMERA_SLOT_DUNGEON);
    p->cameras[CAMERA_SLOT_DUNGEON].kind = camera_kind;
    game_settings = default_settings;
    thing_under_pointer = nullptr;
}

// A creature of the kind and owner with its control record (number 1 + its thing number).
Thing* marks_test_creature(u16 number, u8 model, s8 owner) {
    Thing* t = thing_get(number);
    t->in_use_flags = TF_IN_USE;
    t->index = number;
    t->thing_class = TCls_Creature;
    t->model = model;
    t->owner = owner;
    t->control_number = u16(number + 1);
    creature_control_get(t->control_number)->index = u8(number + 1);
    return t;
}

// The data set, copied once for the suites that read it.
class MarksDataSet : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-marks-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    static fs::path data(const char* name) { return root_ / "C" / "VORLAK" / "DATA" / name; }
    static fs::path root_;
};
fs::path MarksDataSet::root_;

// ---- The GUI sheets --------------------------------------------------------------------------

// Every sprite the view's marks draw is in both sheets; the 320 x 200 ones are the halves of
// the 640 x 400 ones, and the digits and levels stay told apart there.
TEST_F(MarksDataSet, TheGuiSheetsCarryTheMarksSprites) {
    MarksTestSheet hi(data("guihi"));
    std::vector<u8> lo_data = marks_test_read(data("gui.dat")), lo_table = marks_test_read(data("gui.tab"));
    ASSERT_EQ(lo_table.size(), hi.table.size());
    const auto* lo = reinterpret_cast<const ZkSprite*>(lo_table.data());
    std::vector<s32> wanted = {GUI_SPRITE_FLOWER_BUBBLE};
    for (s32 n = 0; n < 10; ++n) wanted.push_back(GUI_SPRITE_DIGIT_0 + n);
    for (s32 n = 0; n < 40; ++n) wanted.push_back(GUI_SPRITE_HEALTH_FLOWER + n);
    for (s32 n = 0; n < 10; ++n) wanted.push_back(GUI_SPRITE_EXPERIENCE_0 + n);
    for (s32 state = 0; state < CREATURE_STATES_COUNT; ++state)
        if (creature_states[state].icon != 0) wanted.push_back(creature_states[state].icon);
    for (s32 n :
         {GUI_SPRITE_MOOD_ANGER_1, GUI_SPRITE_MOOD_ANGER_2, GUI_SPRITE_MOOD_ANGER_3, GUI_SPRITE_MOOD_ANGER_4})
        wanted.push_back(n);
    for (s32 n : wanted) {
        SCOPED_TRACE(n);
        const ZkSprite* h = hi.sprite(n);
        ASSERT_NE(h, nullptr);
        EXPECT_GT(h->width, 4);
        EXPECT_GT(h->height, 4);
        EXPECT_NE(ZtSpriteData(h), nullptr);
        EXPECT_EQ(lo[n].width, h->width / 2);
        EXPECT_EQ(lo[n].height, h->height / 2);
    }
    // Halved, each digit and each level still has its own picture.
    auto bytes = [&](s32 n) {
        const u32 offset = lo[n].data, next = lo[n + 1].data;
        return std::vector<u8>(lo_data.begin() + offset, lo_data.begin() + std::max(offset, next));
    };
    for (s32 first : {GUI_SPRITE_DIGIT_0, GUI_SPRITE_EXPERIENCE_0})
        for (s32 a = 0; a < 10; ++a)
            for (s32 b = a + 1; b < 10; ++b)
                EXPECT_NE(bytes(first + a), bytes(first + b)) << first + a << " " << first + b;
}

// ---- Health flower -----------------------------------------------------------------------------

TEST_F(MarksDataSet, TheHealthFlowerByHealthLevelAndOwner) {
    level_view::LevelView view;
    ASSERT_EQ(view.open(root_, 1, 320, 200), "");
    ASSERT_EQ(load_data_tables(), 1);
    constexpr u8 kImp = CREATURE_MODEL_IMP;
    // The data set's imp: 75 health at level 0, 153 at level 3; kind 0 has none.
    ASSERT_EQ(creature_max_health_at_level(kImp, 0), 75);
    ASSERT_EQ(creature_max_health_at_level(kImp, 3), 153);
    ASSERT_EQ(creature_max_health_at_level(0, 0), 0);
    struct Case {
        const char* what;
        u8 model;
        s8 owner;
        u8 level;
        s16 health;
        u32 turn;
        s32 frame;
    } cases[] = {
        {"full health, player 0", kImp, 0, 0, 75, 1, 81},
        {"full health, player 2", kImp, 2, 0, 75, 1, 97},
        {"the heroes' colour", kImp, 4, 0, 75, 1, 113},
        {"just under full", kImp, 0, 0, 74, 1, 81},
        {"half, player 1", kImp, 1, 0, 38, 1, 92},
        {"one point left", kImp, 0, 0, 1, 1, 88},
        {"no health", kImp, 0, 0, 0, 1, 88},
        {"negative health counts as none", kImp, 3, 0, -20, 1, 112},
        {"more than full (a damaged record) shows full", kImp, 0, 0, 400, 1, 81},
        {"level 3 at full health", kImp, 0, 3, 153, 1, 81},
        {"level 3 with the health of level 0", kImp, 0, 3, 75, 1, 85},
        {"an out-of-range level counts as level 9", kImp, 0, 200, 75, 1, 87},
        {"a kind without health has no flower", 0, 0, 0, 10, 1, 0},
        {"neutral, turn 6: player 2's colour", kImp, 5, 0, 75, 6, 97},
        {"neutral, turn 7: player 3's colour", kImp, 5, 0, 75, 7, 105},
        {"an owner past the players takes the turn's colour", kImp, 9, 0, 75, 4, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = marks_test_creature(40, c.model, c.owner);
        creature_control_get(t->control_number)->exp_level = c.level;
        t->health = c.health;
        game.GameTurn = c.turn;
        EXPECT_EQ(health_flower_frame(t), c.frame);
    }
    view.close();
}

// ---- Status flowers ------------------------------------------------------------------------------

// The flower of a creature of another player stands on the point with its own size; hurt on
// an odd turn it shows in one colour; with the flower-on-pointer option only the creature
// under the pointer shows one, and one seen on the turn before shows its state icon in the
// bubble at once.
TEST_F(MarksDataSet, TheStatusFlowerOverACreature) {
    MarksTestSheet sheet(data("guihi"));
    MarksTestScreen screen(640, 400);
    marks_test_record(CAMERA_KIND_DUNGEON);
    game.creature_stats[1].base_health = 100;
    Thing* foe = marks_test_creature(10, 1, 1);
    foe->health = 100;
    foe->active_state = 26; // sleeping: its row shows icon 54 to everyone
    const ZkSprite* flower = sheet.sprite(GUI_SPRITE_HEALTH_FLOWER + 8);
    const ZkSprite* bubble = sheet.sprite(GUI_SPRITE_FLOWER_BUBBLE);
    const s32 x = 300, y = 250, scale = 8192;
    // The box the sprites cover when drawn where the flower's parts belong.
    auto expected = [&](bool with_bubble) {
        MarksTestScreen::Box b;
        {
            MarksTestScreen reference(640, 400);
            const s32 f = with_bubble ? bubble->height : 0;
            if (with_bubble) ZtSpriteDraw(x - bubble->width / 2, y - bubble->height, bubble);
            ZtSpriteDraw(x - flower->width / 2, y - flower->height - f, flower);
            b = reference.box();
        }
        return b;
    };
    auto same = [](const MarksTestScreen::Box& a, const MarksTestScreen::Box& b) {
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.right, b.right);
        EXPECT_EQ(a.bottom, b.bottom);
    };

    game.GameTurn = 100;
    status_flower_draw(x, y, foe, scale);
    same(screen.box(), expected(false));

    // Hurt, on an odd turn: one colour, the same place.
    screen.clear();
    foe->hit_flash_turns = 5;
    game.GameTurn = 101;
    status_flower_draw(x, y, foe, scale);
    std::vector<u8> colours;
    for (u8 p : screen.pixels)
        if (p != kMarksTestBackground && std::find(colours.begin(), colours.end(), p) == colours.end())
            colours.push_back(p);
    EXPECT_EQ(colours.size(), 1u);
    same(screen.box(), expected(false));
    foe->hit_flash_turns = 0;

    // The option on: another creature under the pointer; this one only keeps its turn.
    game.option_flags |= GOPT_FLOWER_ON_POINTER;
    Thing* other = marks_test_creature(20, 1, 1);
    thing_under_pointer = other;
    screen.clear();
    game.GameTurn = 500;
    status_flower_draw(x, y, foe, scale);
    EXPECT_EQ(screen.drawn(), 0);
    // The next turn it is pointed at: the bubble with its state icon, the flower above it.
    thing_under_pointer = foe;
    game.GameTurn = 501;
    status_flower_draw(x, y, foe, scale);
    same(screen.box(), expected(true));
    EXPECT_NE(screen.at(x, y - bubble->height / 2), kMarksTestBackground);
    // Without the option a creature first seen this turn shows no icon.
    game.option_flags &= u8(~GOPT_FLOWER_ON_POINTER);
    Thing* newcomer = marks_test_creature(30, 1, 1);
    newcomer->health = 100;
    newcomer->active_state = 26;
    screen.clear();
    status_flower_draw(x, y, newcomer, scale);
    same(screen.box(), expected(false));

    // Outside the dungeon cameras and the parchment map nothing is drawn.
    screen.clear();
    player_get(0)->cameras[CAMERA_SLOT_DUNGEON].kind = CAMERA_KIND_CREATURE;
    status_flower_draw(x, y, foe, scale);
    EXPECT_EQ(screen.drawn(), 0);
    thing_under_pointer = nullptr;
}

// A creature of kind 1 with the statistics the flower reads: 100 health, hungry past 100
// turns, healing below half its health, angry from a level of 10.
Thing* marks_test_flower_creature(s8 owner) {
    CreatureStats& stats = game.creature_stats[1];
    stats.base_health = 100;
    stats.eats = 100;
    stats.heal_requirement = 128;
    stats.anger_threshold = 10;
    Thing* t = marks_test_creature(10, 1, owner);
    t->health = 100;
    t->active_state = 1;
    return t;
}

// The flower as drawn from its parts: the bubble (icon -1: none; translucent for the local
// player's creature) with the icon scaled into it, then the health flower above it with its
// level on top (when shown; translucent for the local player's creature without a bubble).
std::vector<u8> marks_test_flower_parts(MarksTestSheet& sheet, s32 x, s32 y, s32 icon, s32 frame, bool own,
                                        bool flower_shown) {
    MarksTestScreen reference(640, 400);
    s32 f = 0;
    if (own) ztDisplay.draw_flags = ZT_DRAW_GHOST;
    if (icon >= 0) {
        const ZkSprite* bubble = sheet.sprite(GUI_SPRITE_FLOWER_BUBBLE);
        ZtSpriteDrawScaled(x - bubble->width / 2, y - bubble->height, bubble, bubble->width, bubble->height);
        ztDisplay.draw_flags = 0;
        if (const ZkSprite* sprite = icon > 0 ? sheet.sprite(icon) : nullptr) {
            ZtSpriteDrawScaled(x - bubble->width / 2, y - bubble->height, sprite, bubble->width,
                               bubble->height);
            f = sprite->height;
        }
    }
    if (flower_shown) {
        const ZkSprite* flower = sheet.sprite(frame);
        const ZkSprite* level = sheet.sprite(GUI_SPRITE_EXPERIENCE_0);
        const s32 fy = y - flower->height - f;
        ZtSpriteDraw(x - flower->width / 2, fy, flower);
        ZtSpriteDraw(x - level->width / 2, fy + (flower->height - level->height) / 2, level);
    }
    return reference.pixels;
}

// The icon in the bubble once the flower has been drawn for 40 turns on end: the first state
// row that applies (very angry, called to arms, alarm, angry, hungry, hurt, owed pay, its own
// state, a walk by its continue state), none when the creature's own state row forbids
// icons; on turns with bit 2 set the state icon, on the others the mood icon if there is one.
TEST_F(MarksDataSet, TheFlowersIconByStateAndTurn) {
    MarksTestSheet sheet(data("guihi"));
    MarksTestScreen screen(640, 400);
    marks_test_record(CAMERA_KIND_DUNGEON);
    enum : u8 { kVeryAngry = 1, kAngry = 2, kHungry = 4, kHurt = 8, kPayOwed = 16, kPayMood = 32 };
    enum class Shows { state, mood, nothing };
    struct Case {
        const char* what;
        s8 owner;
        u8 state, continue_state;
        u8 conditions;
        u32 turn;
        s32 row;
        Shows shows;
    } cases[] = {
        {"very angry before everything", 1, 39, 0, kVeryAngry | kAngry | kHungry | kHurt, 4, 50,
         Shows::state},
        {"called to arms before an alarm", 1, 39, 99, kAngry | kHungry, 4, 39, Shows::state},
        {"walking on to the call", 1, CrSt_WALKING_TO_POSITION, 116, kAngry, 4, 39, Shows::state},
        {"an alarm before anger", 1, 1, 99, kAngry | kHungry, 4, 99, Shows::state},
        {"angry before hungry", 1, 1, 0, kAngry | kHungry | kHurt, 4, 24, Shows::state},
        {"hungry before hurt", 1, 1, 0, kHungry | kHurt | kPayOwed, 4, 19, Shows::state},
        {"hurt before owed pay", 1, 1, 0, kHurt | kPayOwed, 4, 26, Shows::state},
        {"owed pay", 1, 1, 0, kPayOwed, 4, 75, Shows::state},
        {"its own state", 1, 41, 0, 0, 4, 41, Shows::state},
        {"a walk by its continue state", 1, CrSt_WALKING_TO_POSITION, 26, 0, 4, 26, Shows::state},
        {"its own row forbids icons", 1, 49, 0, kPayOwed, 4, -1, Shows::nothing},
        {"its own row allows them while it walks on to a fight", 1, CrSt_WALKING_TO_POSITION, 49, 0, 4, 49,
         Shows::state},
        {"bit 2 set: the state icon before the mood", 1, 1, 0, kAngry | kPayMood, 12, 24, Shows::state},
        {"bit 2 clear: the mood icon", 1, 1, 0, kAngry | kPayMood, 9, 24, Shows::mood},
        {"bit 2 clear, no mood: the state icon", 1, 1, 0, kHurt, 9, 26, Shows::state},
        {"the local keeper's own: the bubble translucent", 0, 1, 0, kAngry | kPayMood, 9, 24, Shows::mood},
    };
    const s32 x = 300, y = 250;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = marks_test_flower_creature(c.owner);
        CreatureControl* cctrl = creature_control_get(t->control_number);
        t->active_state = c.state;
        t->continue_state = c.continue_state;
        cctrl->anger_flags = u8(((c.conditions & kAngry) ? CAF_ANGRY : 0) |
                                ((c.conditions & kVeryAngry) ? CAF_VERY_ANGRY : 0));
        cctrl->anger_levels[ANGER_PAY - 1] = (c.conditions & kPayMood) ? 10 : 0;
        cctrl->hunger_turns = (c.conditions & kHungry) ? 101 : 0;
        t->health = (c.conditions & kHurt) ? 49 : 100;
        cctrl->paydays_owed = (c.conditions & kPayOwed) ? 1 : 0;
        // The local keeper's creature shows its flower while under the pointer.
        thing_under_pointer = c.owner == my_player_number ? t : nullptr;
        status_flower_counts_clear();
        // Forty-one turns on end, the last one the case's turn modulo 8.
        for (u32 turn = c.turn + 96 - 40; turn <= c.turn + 96; ++turn) {
            screen.clear();
            game.GameTurn = turn;
            status_flower_draw(x, y, t, 8192);
        }
        const s32 icon = c.shows == Shows::nothing ? -1
                         : c.shows == Shows::mood  ? s32(GUI_SPRITE_MOOD_ANGER_1)
                                                   : s32(creature_states[c.row].icon);
        ASSERT_TRUE(c.shows != Shows::state || icon != 0) << "row " << c.row << " has an icon";
        EXPECT_TRUE(screen.pixels == marks_test_flower_parts(sheet, x, y, icon, health_flower_frame(t),
                                                             c.owner == my_player_number, true));
    }
    thing_under_pointer = nullptr;
}

// Which creatures show their flower (with its level): the one under the pointer, another
// keeper's unless it is invisible (seen while its attack makes it visible), and any that
// fights, shows it was hurt or is seen on the parchment map. The local keeper's creature's
// flower is drawn translucent (draw flag 0x04) in the dungeon cameras.
TEST_F(MarksDataSet, WhoseFlowerIsShown) {
    MarksTestSheet sheet(data("guihi"));
    MarksTestScreen screen(640, 400);
    struct Case {
        const char* what;
        s8 owner;
        bool invisible;
        s16 attack_visibility;
        u8 combat_role;
        u16 hit_turns;
        u8 camera_kind;
        bool pointed;
        bool shown;
    } cases[] = {
        {"another keeper's", 1, false, 0, 0, 0, CAMERA_KIND_DUNGEON, false, true},
        {"another keeper's, invisible", 1, true, 0, 0, 0, CAMERA_KIND_DUNGEON, false, false},
        {"another keeper's, invisible, seen by its attack", 1, true, 5, 0, 0, CAMERA_KIND_DUNGEON, false,
         true},
        {"another keeper's, invisible, fighting", 1, true, 0, 1, 0, CAMERA_KIND_DUNGEON, false, true},
        {"the local keeper's, idle", 0, false, 0, 0, 0, CAMERA_KIND_DUNGEON, false, false},
        {"the local keeper's, under the pointer", 0, false, 0, 0, 0, CAMERA_KIND_DUNGEON, true, true},
        {"the local keeper's, fighting", 0, false, 0, 2, 0, CAMERA_KIND_QUARTER_TURN, false, true},
        {"the local keeper's, hurt (an even turn)", 0, false, 0, 0, 3, CAMERA_KIND_DUNGEON, false, true},
        {"the local keeper's, on the parchment map", 0, false, 0, 0, 0, CAMERA_KIND_PARCHMENT, false, true},
    };
    const s32 x = 320, y = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marks_test_record(c.camera_kind);
        Thing* t = marks_test_flower_creature(c.owner);
        CreatureControl* cctrl = creature_control_get(t->control_number);
        cctrl->spell_flags = c.invisible ? CSPF_INVISIBLE : 0;
        cctrl->attack_visibility = c.attack_visibility;
        cctrl->combat_role = c.combat_role;
        t->hit_flash_turns = c.hit_turns;
        thing_under_pointer = c.pointed ? t : nullptr;
        game.GameTurn = 200;
        screen.clear();
        status_flower_draw(x, y, t, 8192);
        const bool translucent = c.owner == my_player_number && c.camera_kind != CAMERA_KIND_PARCHMENT;
        EXPECT_TRUE(screen.pixels ==
                    marks_test_flower_parts(sheet, x, y, -1, health_flower_frame(t), translucent, c.shown));
    }
    thing_under_pointer = nullptr;
}

// ---- Number markers -------------------------------------------------------------------------------

TEST_F(MarksDataSet, NumbersAreCentredDigitsAndNothingForZeroOrLess) {
    MarksTestSheet sheet(data("guihi"));
    MarksTestScreen screen(640, 400);
    marks_test_record(CAMERA_KIND_DUNGEON);
    const ZkSprite* one = sheet.sprite(GUI_SPRITE_DIGIT_0 + 1);
    const s32 w = one->width, h = one->height;
    const s32 x = 320, y = 200;

    for (s32 value : {0, -1, -1234}) {
        NumberElement e{};
        e.x = x;
        e.y = y;
        e.value = value;
        number_draw(&e);
        EXPECT_EQ(screen.drawn(), 0) << value;
    }

    // 1234: four digit sprites side by side, the block centred on x within one digit.
    NumberElement e{};
    e.x = x;
    e.y = y;
    e.value = 1234;
    number_draw(&e);
    const std::vector<u8> shown = screen.pixels;
    const s32 left = x - w * 3 / 2;
    for (s32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        screen.clear();
        ZtSpriteDraw(left + k * w, y - h, sheet.sprite(GUI_SPRITE_DIGIT_0 + 1 + k));
        for (s32 j = y - h; j < y; ++j)
            for (s32 i = left + k * w; i < left + (k + 1) * w; ++i)
                ASSERT_EQ(shown[size_t(j) * 640 + size_t(i)], screen.at(i, j)) << i << "," << j;
    }
    screen.pixels = shown;
    const MarksTestScreen::Box b = screen.box();
    EXPECT_LE(std::abs((b.left + b.right) / 2 - x), w);

    // Not in the possession view.
    screen.clear();
    player_get(0)->cameras[CAMERA_SLOT_DUNGEON].kind = CAMERA_KIND_CREATURE;
    number_draw(&e);
    EXPECT_EQ(screen.drawn(), 0);
}

// ---- Room flags -------------------------------------------------------------------------------------

TEST(MarksRoomFlags, NoPoleOrFlagForTheRoomsWithoutOne) {
    MarksTestScreen screen(640, 400);
    struct Case {
        u16 kind;
        u8 camera_kind;
        u8 setting;
        bool drawn;
    } cases[] = {
        {0, CAMERA_KIND_DUNGEON, 1, false},      {1, CAMERA_KIND_DUNGEON, 1, false},
        {7, CAMERA_KIND_DUNGEON, 1, false},      {15, CAMERA_KIND_DUNGEON, 1, false},
        {16, CAMERA_KIND_DUNGEON, 1, false},     {2, CAMERA_KIND_DUNGEON, 1, true},
        {14, CAMERA_KIND_QUARTER_TURN, 1, true}, {2, CAMERA_KIND_DUNGEON, 0, false},
        {2, CAMERA_KIND_CREATURE, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.camera_kind);
        marks_test_record(c.camera_kind);
        game_settings.view_option_kind = c.setting;
        colour_cube_table[784] = 20;
        colour_cube_table[256] = 21;
        colour_cube_table[0] = 22;
        engine.zoom = 8192;
        game.rooms[3].kind = c.kind;
        game.rooms[3].total_capacity = 10;
        game.rooms[3].used_capacity = 5;
        RoomFlagElement e{};
        e.room = 3;
        e.x = 300;
        e.y = 300;
        screen.clear();
        e.kind = REK_ROOM_FLAG_POLE;
        room_flag_pole_draw(&e);
        EXPECT_EQ(screen.drawn() > 0, c.drawn);
        screen.clear();
        e.kind = REK_ROOM_FLAG;
        room_flag_draw(&e);
        EXPECT_EQ(screen.drawn() > 0, c.drawn);
    }
    // A room number past the records names the nil room, which has none.
    marks_test_record(CAMERA_KIND_DUNGEON);
    RoomFlagElement e{};
    e.room = 60000;
    e.x = e.y = 300;
    screen.clear();
    room_flag_pole_draw(&e);
    room_flag_draw(&e);
    EXPECT_EQ(screen.drawn(), 0);
}

// ---- Elements --------------------------------------------------------------------------------------

// The render list's elements of a kind, in list order.
template <typename Element> std::vector<std::pair<s32, const Element*>> marks_test_elements(u8 kind) {
    std::vector<std::pair<s32, const Element*>> out;
    const u8* base = render_pool_base();
    for (s32 list = 0; list < RENDER_DEPTH_LISTS; ++list)
        for (u32 at = render_depth_lists[list]; at != 0;) {
            const auto* head = reinterpret_cast<const RenderElementHead*>(base + at - 1);
            at = head->next;
            if (head->kind == kind) out.emplace_back(list, reinterpret_cast<const Element*>(head));
        }
    return out;
}

// A dungeon-view engine state for the emitters: the identity camera in a 640 x 400 window.
void marks_test_engine() {
    engine_tables_init();
    engine_view_mode = 0;
    matrix_identity(&camera_matrix);
    engine.zoom = 8192;
    engine.centre_x = 320;
    engine.centre_y = 200;
    engine.view_radius = 20;
    render_list_reset();
}

TEST(MarksShadows, TheShadeLevelByDistanceToTheLight) {
    struct Case {
        s64 squared;
        s32 level;
    } levels[] = {{-1, 16},      {0, 16},           {131071, 16}, {131072, 17}, {(1 << 21) - 1, 31},
                  {1 << 21, 31}, {s64{1} << 40, 31}};
    for (const Case& c : levels) EXPECT_EQ(shadow_shade_level(c.squared), c.level) << c.squared;

    // Through the emitter: at the light, 400 units from it, and 1449 (past 2^21 squared).
    marks_test_record(CAMERA_KIND_DUNGEON);
    marks_test_engine();
    Thing* t = marks_test_creature(5, 1, 0);
    t->position = MapPosition{20000, 20000, 0};
    MapVertex base{};
    base.view_z = 1000;
    struct Light {
        s32 dx, dy;
        s32 level;
    } lights[] = {{0, 0, 16}, {400, 0, 17}, {0, -1447, 31}, {1449, 0, 31}};
    for (const Light& l : lights) {
        SCOPED_TRACE(l.dx + l.dy);
        render_list_reset();
        const MapPosition light{u16(20000 + l.dx), u16(20000 + l.dy), 0};
        shadow_emit(t, &base, &light);
        const auto shadows = marks_test_elements<ShadowElement>(REK_SHADOW);
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0].second->vertex[0].shade, l.level);
        EXPECT_LE(shadows[0].first, 702);
    }
}

// The shadow of a frame the data set knows, from a light straight behind the creature (the
// angle from the light to it is 0): the quad's corners across and along that direction,
// projected from the floor point under the creature; its texels span the frame.
TEST_F(MarksDataSet, AShadowsQuadForOneLightAndFrame) {
    level_view::LevelView view;
    ASSERT_EQ(view.open(root_, 1, 640, 400), "");
    ASSERT_EQ(view.sprites_load(), "");
    marks_test_record(CAMERA_KIND_DUNGEON);
    marks_test_engine();
    Thing* t = marks_test_creature(5, CREATURE_MODEL_IMP, 0);
    t->position = MapPosition{20000, 20000, 0};
    t->facing = 512;
    t->animation = creature_graphics[CREATURE_MODEL_IMP][1];
    t->current_frame = 2;
    const MapPosition light{20000, 20400, 0};
    ASSERT_EQ(angle_xy_to(&light, &t->position), 0);
    ASSERT_EQ(angle_cosine(0), 65536);
    ASSERT_EQ(angle_sine(0), 0);
    s32 w, h, ox, oy;
    graphic_frame_geometry(t->animation, 512, 2, &w, &h, &ox, &oy);
    ASSERT_GT(w * h, 0);
    MapVertex base{};
    base.view_x = 100;
    base.view_y = -300;
    base.view_z = 2000;
    shadow_emit(t, &base, &light);
    const auto shadows = marks_test_elements<ShadowElement>(REK_SHADOW);
    ASSERT_EQ(shadows.size(), 1u);
    const ShadowElement* e = shadows[0].second;
    // 400 units from the light: shade level 16 + (160000 >> 17).
    const s32 level = 17;
    const s32 across[4] = {8 * ox, 8 * ox, 8 * (ox + w), 8 * (ox + w)};
    const s32 along[4] = {48 - 8 * (h + oy), 8 * oy - 32 * level + 560, 8 * oy - 32 * level + 560,
                          48 - 8 * (h + oy)};
    const s32 texel[4][2] = {{0, h - 1}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}};
    s32 nearest = 1 << 30;
    for (s32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        MapVertex corner{};
        corner.view_x = base.view_x + across[i];
        corner.view_y = base.view_y;
        corner.view_z = base.view_z - along[i];
        project_dungeon_view(&corner, &camera_matrix);
        nearest = std::min(nearest, corner.view_z);
        EXPECT_EQ(e->vertex[i].x, corner.screen_x);
        EXPECT_EQ(e->vertex[i].y, corner.screen_y);
        EXPECT_EQ(e->vertex[i].u, texel[i][0] << 16);
        EXPECT_EQ(e->vertex[i].v, texel[i][1] << 16);
    }
    EXPECT_EQ(e->vertex[0].shade, level);
    EXPECT_EQ(shadows[0].first, std::clamp(nearest / 16, 0, 702));
    EXPECT_EQ(e->angle, 512);
    EXPECT_EQ(e->graphic, t->animation);
    EXPECT_EQ(e->frame, 2);
    view.close();
}

// A dungeon-view flower goes into list 1, which is drawn last: over a wall in front of it.
TEST(MarksFlowers, TheDungeonViewsFlowerIsInTheTopList) {
    marks_test_record(CAMERA_KIND_DUNGEON);
    marks_test_engine();
    Thing* t = marks_test_creature(7, 14, 0);
    t->height = 300;
    MapVertex base{};
    base.view_z = 3000;
    status_flower_emit(t, &base);
    auto flowers = marks_test_elements<StatusFlowerElement>(REK_STATUS_FLOWER);
    ASSERT_EQ(flowers.size(), 1u);
    EXPECT_EQ(flowers[0].first, 1);
    EXPECT_EQ(flowers[0].second->thing, 7u);
    // Raised by the kind's flower height and the creature's own: above the floor point.
    MapVertex floor = base;
    project_dungeon_view(&floor, &camera_matrix);
    EXPECT_LT(flowers[0].second->y, floor.screen_y);
}

// ---- The selection box --------------------------------------------------------------------------

// The box's height from the columns under it, as the local player sees them.
TEST(MarksSelectionBox, HeightFromTheColumnsUnderTheBox) {
    struct Case {
        const char* what;
        bool revealed;
        u16 column; // of subtile (11, 11); the others have column 0
        u8 low_walls;
        u32 height;
    } cases[] = {
        {"a column of 4 cubes", true, 1, 0, 4},
        {"column 0 is skipped", true, 0, 0, 0},
        {"unrevealed: the unrevealed column's height", false, 0, 0, 7},
        {"low walls: 1 counts as 2", true, 3, 1, 2},
        {"low walls: 0 counts as 2", true, 0, 1, 2},
        {"low walls leave 4", true, 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marks_test_record(CAMERA_KIND_DUNGEON);
        game.columns[1].bitfields = 4 << 4;
        game.columns[2].bitfields = 7 << 4;
        game.columns[3].bitfields = 1 << 4;
        game.unrevealed_column = 2;
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_at(x, y)->data = 1u << MAPEL_REVEALED_SHIFT;
        MapElement* e = map_element_at(11, 11);
        e->data = (c.revealed ? 1u << MAPEL_REVEALED_SHIFT : 0) | c.column;
        engine.low_walls_flag = c.low_walls;
        selection_box_set_from_area(10, 10, 2, 1);
        EXPECT_EQ(v(selection_box.height), c.height);
        EXPECT_EQ(v(selection_box.shown), 1);
        EXPECT_EQ(v(selection_box.x0), 10u * 256);
        EXPECT_EQ(v(selection_box.x1), 13u * 256);
    }
    engine.low_walls_flag = 0;
    // Corners clamped to subtiles 0..254; the size form's last subtile is x + width - 1.
    selection_box_set_from_area(253, -4, 3, 0);
    EXPECT_EQ(v(selection_box.x0), 253u * 256);
    EXPECT_EQ(v(selection_box.x1), 255u * 256);
    EXPECT_EQ(v(selection_box.y0), 0u);
    EXPECT_EQ(v(selection_box.y1), 1u * 256);
    selection_box_set_from_size(30, 30, 3, 3, 5);
    EXPECT_EQ(v(selection_box.x0), 30u * 256);
    EXPECT_EQ(v(selection_box.y1), 33u * 256);
    EXPECT_EQ(v(selection_box.style), 5u);
    // The plain setter clears the corners' low bits.
    selection_box_set(1000, 2000, 3100, 4095, 2, 1);
    EXPECT_EQ(v(selection_box.x0), 768u);
    EXPECT_EQ(v(selection_box.y0), 1792u);
    EXPECT_EQ(v(selection_box.x1), 3072u);
    EXPECT_EQ(v(selection_box.y1), 3840u);
}

// The box in frames of level 1: from its height up to 5 cubes, or 2 with low walls, flat at
// that level when the ground under it is already as high.
TEST_F(MarksDataSet, TheSelectionBoxStandsToFiveCubesOrLiesFlatAtTwo) {
    level_view::LevelView view;
    ASSERT_EQ(view.open(root_, 1, 640, 400), "");
    const MapPosition heart = view.heart;
    const s32 bx = (heart.x >> 8) + 2, by = (heart.y >> 8) + 2;
    auto frame = [&](s32 height, u8 low_walls) {
        selection_box_set(bx * 256, by * 256, (bx + 1) * 256, (by + 1) * 256, height, 1);
        view.compose({"box", 2, heart.x, heart.y, 0, 256, -266, 10000, 0, low_walls, true});
        EXPECT_EQ(v(selection_box.shown), 0) << "the frame clears the box";
        std::vector<std::array<s32, 4>> lines;
        for (const auto& [list, e] : marks_test_elements<LineElement>(REK_LINE))
            lines.push_back({e->x0, e->y0, e->x1, e->y1});
        return lines;
    };
    // Two rectangles of one subtile each and four corner edges of one line per cube.
    EXPECT_EQ(frame(0, 0).size(), 8u + 4 * 5) << "height 0: up to 5 cubes";
    const auto from_two = frame(2, 0);
    EXPECT_EQ(from_two.size(), 8u + 4 * 3) << "height 2: 3 cubes";
    EXPECT_EQ(frame(7, 0).size(), 8u) << "height 7: flat at 5";
    // Set from the level's ground with low walls: a height of 2 or less counts as 2, so the box
    // lies flat where the height-2 box's lower rectangle lies.
    auto from_ground = [&](u8 low_walls) {
        engine.low_walls_flag = low_walls;
        selection_box_set_from_area(bx, by, 0, 1);
        const s32 height = s32(selection_box.height);
        view.compose({"box", 2, heart.x, heart.y, 0, 256, -266, 10000, 0, low_walls, true});
        std::vector<std::array<s32, 4>> lines;
        for (const auto& [list, e] : marks_test_elements<LineElement>(REK_LINE))
            lines.push_back({e->x0, e->y0, e->x1, e->y1});
        return std::make_pair(height, lines);
    };
    const auto [floor_height, standing] = from_ground(0);
    ASSERT_LE(floor_height, 2) << "a floor subtile beside the heart";
    EXPECT_EQ(standing.size(), 8u + 4 * size_t(5 - floor_height));
    const auto [low_height, low] = from_ground(1);
    EXPECT_EQ(low_height, 2);
    EXPECT_EQ(low.size(), 8u);
    for (const auto& line : low) EXPECT_NE(std::find(from_two.begin(), from_two.end(), line), from_two.end());
    // No box, no lines.
    view.compose({"no box", 2, heart.x, heart.y, 0, 256, -266, 10000, 0, 0, true});
    EXPECT_TRUE(marks_test_elements<LineElement>(REK_LINE).empty());
    view.close();
}

} // namespace
