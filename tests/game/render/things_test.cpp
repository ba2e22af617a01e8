// Thing sprites through the real path: built-in level 2 and the built data set's frames
// (creature.tab and creature.kvp through the graphics heap), creatures made by the game's
// own constructor, frames composed by frame_compose.
//
// When the data set or the sprites change on purpose, write the frames again, look at them,
// and take the checksums the failing run prints ("now 0x...") into things_golden_frames:
//   ctest --preset default -R vorlak_data_set   (builds the data set once)
//   VORLAK_RENDER_FRAMES=/tmp/frames build/tests/game/render/game_render_tests
//       --gtest_filter='ThingSprites.Golden*'   (one command line)
#include <gtest/gtest.h>

#include "game/core/create.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/effect.h"
#include "game/fabric/light_map.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/things.h"
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "library/general/ssprite.h"
#include "platform/png.h"
#include "tests/game/render/level_view.h"
#include "tests/packed_value.h"
#include "tests/whole/data_set.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kThingsWidth = 640, kThingsHeight = 400;
// Level 2: a keeper's heart with room around it (level 1 changes with its own suites).
constexpr s32 kThingsLevel = 2;
constexpr s32 kThingsImp = 23;
constexpr s32 kThingsSlotWalk = 1;

u32 things_checksum(const std::vector<u8>& pixels) {
    u32 h = 2166136261u;
    for (u8 p : pixels) h = (h ^ p) * 16777619u;
    return h;
}

// The elements of a kind in the render list of the last frame, and the depth list of each.
struct ThingsListed {
    s32 list;
    const RenderElementHead* head;
};
std::vector<ThingsListed> things_listed(u8 kind) {
    std::vector<ThingsListed> found;
    const u8* base = render_pool_base();
    for (s32 list = 0; list < RENDER_DEPTH_LISTS; ++list)
        for (u32 at = render_depth_lists[list]; at != 0;) {
            const auto* head = reinterpret_cast<const RenderElementHead*>(base + at - 1);
            if (head->kind == kind) found.push_back({list, head});
            at = head->next;
        }
    return found;
}
std::vector<const RenderElementHead*> things_elements(u8 kind) {
    std::vector<const RenderElementHead*> found;
    for (const ThingsListed& e : things_listed(kind)) found.push_back(e.head);
    return found;
}
// The depth list of the thing's sprite element in the last frame (-1 when it has none).
s32 things_list_of(const Thing* t) {
    for (const ThingsListed& e : things_listed(REK_THING))
        if (reinterpret_cast<const ThingElement*>(e.head)->thing == t->index) return e.list;
    return -1;
}

class ThingSprites : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-things-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        ASSERT_EQ(view_.open(root_, kThingsLevel, kThingsWidth, kThingsHeight), "");
        ASSERT_EQ(view_.sprites_load(), "");
        heart_ = view_.heart;
        ztDisplay.draw_flags = 0;
    }
    void TearDown() override { view_.close(); }

    // A creature of the kind made by the game, standing on the floor at a place, facing a
    // way, showing a slot.
    Thing* creature_at(s32 model, s32 x, s32 y, s32 facing, s32 slot = kThingsSlotWalk) {
        MapPosition pos{u16(x), u16(y), 0};
        pos.z = u16(get_floor_height_at(&pos));
        Thing* t = thing_new_creature(&pos, model, 0);
        t->floor_height = pos.z;
        EXPECT_FALSE(thing_is_invalid(t)) << "creature of kind " << model;
        t->facing = u16(facing);
        thing_set_animation(t, creature_graphics[model][slot], 256, 300, 0, 0, 2);
        return t;
    }

    void write_png(const std::string& name) const {
        const char* dir = std::getenv("VORLAK_RENDER_FRAMES");
        if (!dir) return;
        u8 rgb[768];
        for (int i = 0; i < 768; ++i) rgb[i] = u8(view_.palette()[i] * 4 + view_.palette()[i] / 16);
        fs::create_directories(dir);
        EXPECT_TRUE(
            platform::png_write_file(std::string(dir) + "/" + name + ".png",
                                     platform::png_encode_indexed(view_.screen.data(), kThingsWidth,
                                                                  kThingsHeight, kThingsWidth, rgb, 256)));
    }

    // The dungeon view over the heart at a middle zoom, or the possession view from beside it.
    level_view::Shot dungeon_shot(const char* name, s32 yaw = 256) const {
        return {name, 2, heart_.x, heart_.y, 0, yaw, -266, 10000, 0, 0, true};
    }
    level_view::Shot possession_shot(const char* name) const {
        return {name, 1, heart_.x - 3 * 256, heart_.y + 4 * 256, 460, 256, 0, 0, 0, 0, true};
    }

    static fs::path root_;
    level_view::LevelView view_;
    MapPosition heart_{};
};

fs::path ThingSprites::root_;

// The view of a five-view graphic for the angle between its facing and the camera: the back
// near 0, the front near 1024, the right side at 512, and 1152..1918 the right-hand views
// mirrored; the geometry takes the chosen frame's box, mirrored in its full box.
TEST_F(ThingSprites, TheAngleChoosesTheViewAndTheMirror) {
    struct Case {
        s32 angle, view;
        bool mirrored;
        const char* words;
    } cases[] = {
        {0, 4, false, "facing away from the camera: the back"},
        {1024, 0, false, "facing the camera: the front"},
        {512, 2, false, "facing right: the right side"},
        {1536, 2, true, "facing left: the right side mirrored"},
        {1151, 0, false, "1151 is the last angle of the front, unmirrored"},
        {1152, 1, true, "1152 is the first mirrored angle"},
        {1918, 3, true, "1918 is the last mirrored angle"},
        {1919, 3, false, "1919 is unmirrored"},
        {-512, 2, true, "a facing less the camera's heading below 0"},
        {2048 + 512, 2, false, "a whole turn more"},
    };
    const s32 graphic = creature_graphics[kThingsImp][kThingsSlotWalk];
    const u32 first = graphic_first_frame[size_t(graphic)];
    ASSERT_EQ(creature_frame_table[first].view_layout, 2);
    const s32 frames = graphic_frame_count(graphic);
    ASSERT_EQ(frames, 6);
    for (const Case& c : cases) {
        const GraphicView v = graphic_view_for_angle(c.angle);
        EXPECT_EQ(v.view, c.view) << c.words;
        EXPECT_EQ(v.mirrored, c.mirrored) << c.words;
        s32 w, h, x, y;
        ztDisplay.draw_flags = c.mirrored ? 0 : ZT_DRAW_MIRROR;
        graphic_frame_geometry(graphic, c.angle, 2, &w, &h, &x, &y);
        const CreatureFrame& r = creature_frame_table[first + u32(c.view * frames + 2)];
        EXPECT_EQ(w, r.cropped_width) << c.words;
        EXPECT_EQ(h, r.cropped_height) << c.words;
        EXPECT_EQ(x, (c.mirrored ? r.full_width - r.crop_x - r.cropped_width : r.crop_x) + r.anchor_x)
            << c.words;
        EXPECT_EQ(y, r.crop_y + r.anchor_y) << c.words;
        EXPECT_EQ((ztDisplay.draw_flags & ZT_DRAW_MIRROR) != 0, c.mirrored) << c.words;
    }
    // Stepping through the six frames wraps at both ends.
    EXPECT_EQ(graphic_frame_prev(graphic, 0), 5);
    EXPECT_EQ(graphic_frame_prev(graphic, 3), 2);
    EXPECT_EQ(graphic_frame_next(graphic, 5), 0);
    EXPECT_EQ(graphic_frame_next(graphic, 2), 3);
    // A frame past the last: no box, and the first record's anchors (no frame of another
    // graphic); a graphic past the last: nothing.
    s32 w = 1, h = 1, x = 1, y = 1;
    graphic_frame_geometry(graphic, 0, frames, &w, &h, &x, &y);
    EXPECT_EQ(w | h, 0);
    EXPECT_EQ(x, creature_frame_table[first].anchor_x);
    EXPECT_EQ(y, creature_frame_table[first].anchor_y);
    graphic_frame_geometry(982, 0, 0, &w, &h, &x, &y);
    EXPECT_EQ(w | h | x | y, 0);
}

// A creature in water shows 6 rows fewer in the possession view and 12 fewer in the
// dungeon views, drawn lower by 12 and 6 pixels at the natural size (its picture otherwise
// the same, row for row).
TEST_F(ThingSprites, ACreatureInWaterSinks) {
    Thing* imp = creature_at(kThingsImp, heart_.x, heart_.y, 1024);
    const s32 graphic = imp->animation;
    s32 w, h, fx, fy;
    graphic_frame_geometry(graphic, 1024, 0, &w, &h, &fx, &fy);
    Player* local = player_get(my_player_number);
    ZtScreenSetGraphicsWindow(0, 0, kThingsWidth, kThingsHeight);
    auto draw = [&](bool wet) {
        std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
        imp->movement_flags =
            u8(wet ? (imp->movement_flags | TMV_IN_WATER) : (imp->movement_flags & ~TMV_IN_WATER));
        ztDisplay.draw_flags = 0;
        thing_being_drawn = imp;
        graphic_frame_draw(200, 300, graphic, 1024, 0, 32);
        thing_being_drawn = nullptr;
        return view_.screen;
    };
    struct Case {
        u8 view_kind;
        s32 rows_left_out, lowered;
        const char* words;
    } cases[] = {
        {1, 6, 12, "the possession view"},
        {2, 12, 6, "the dungeon view"},
    };
    for (const Case& c : cases) {
        local->view_kind = c.view_kind;
        const std::vector<u8> dry = draw(false), wet = draw(true);
        const s32 top = 300 + fy;
        s32 differing = 0, below = 0;
        for (s32 y = 0; y < kThingsHeight; ++y)
            for (s32 x = 0; x < kThingsWidth; ++x) {
                const u8 shown = wet[size_t(y * kThingsWidth + x)];
                const s32 source = y - c.lowered;
                if (source >= top + h - c.rows_left_out || source < top) {
                    below += shown != 0;
                    continue;
                }
                differing += shown != dry[size_t(source * kThingsWidth + x)];
            }
        EXPECT_EQ(differing, 0) << c.words;
        EXPECT_EQ(below, 0) << c.words << ": nothing drawn outside the shifted rows";
        s32 last_row = -1;
        for (s32 y = 0; y < kThingsHeight; ++y)
            for (s32 x = 0; x < kThingsWidth; ++x)
                if (wet[size_t(y * kThingsWidth + x)]) last_row = y;
        EXPECT_EQ(last_row, top + h - 1 - c.rows_left_out + c.lowered) << c.words;
    }
}

// A room flag (draw class 5) puts its pole and flag into the list only from its forty-first
// turn in view on end, and counts again from 0 after a single turn out of view. Frames are
// not turns: several frames in one turn (a paused game, a fast machine) count once. The
// counts are forgotten when a level starts or a saved game is loaded.
TEST_F(ThingSprites, ARoomFlagShowsAfterFortyTurnsInView) {
    const MapPosition pos{heart_.x, u16(heart_.y + 512), 0};
    Thing* flag = thing_new_object(&pos, 25, 0, -1);
    ASSERT_FALSE(thing_is_invalid(flag));
    ASSERT_EQ(flag->draw_mode_flags >> 2, 5);
    const level_view::Shot shot = dungeon_shot("flag");
    auto shown_on = [&](u32 turn, s32 frames = 1) {
        game.GameTurn = turn;
        bool shown = false;
        for (s32 f = 0; f < frames; ++f) {
            view_.compose(shot);
            const size_t poles = things_elements(REK_ROOM_FLAG_POLE).size(),
                         flags = things_elements(REK_ROOM_FLAG).size();
            EXPECT_EQ(poles, flags) << "turn " << turn;
            EXPECT_TRUE(f == 0 || shown == (poles != 0)) << "turn " << turn << ", frame " << f;
            shown = poles != 0;
        }
        return shown;
    };
    for (u32 turn = 100; turn < 140; ++turn) EXPECT_FALSE(shown_on(turn, 2)) << "turn " << turn;
    EXPECT_TRUE(shown_on(140, 2)) << "the 41st turn on end";
    EXPECT_TRUE(shown_on(141, 5)) << "five frames of one turn";
    EXPECT_FALSE(shown_on(143)) << "one turn out of view";
    for (u32 turn = 144; turn < 183; ++turn) EXPECT_FALSE(shown_on(turn)) << "turn " << turn;
    EXPECT_TRUE(shown_on(183));
    thing_view_counts_clear();
    EXPECT_FALSE(shown_on(184)) << "the counts forgotten";
}

// The depth lists: a sprite's is (depth - 64) / 16, 6 nearer in the dungeon view; a room
// flag's pole always takes the dungeon view's, its flag list 1.
TEST_F(ThingSprites, SpritesAndFlagPolesTakeTheirDepthLists) {
    MapPosition pos{heart_.x, u16(heart_.y + 512), 0};
    Thing* imp = creature_at(kThingsImp, pos.x, pos.y, 1024);
    pos.z = imp->position.z;
    Thing* flag = thing_new_object(&pos, 25, 0, -1);
    ASSERT_FALSE(thing_is_invalid(flag));
    flag->position.z = imp->position.z;
    for (const level_view::Shot& shot : {dungeon_shot("lists"), possession_shot("lists")}) {
        SCOPED_TRACE(shot.view_kind);
        thing_view_counts_clear();
        for (u32 turn = 1; turn <= 41; ++turn) {
            game.GameTurn = turn;
            view_.compose(shot);
        }
        const auto sprites = things_listed(REK_THING);
        const ThingElement* e = nullptr;
        for (const ThingsListed& l : sprites)
            if (reinterpret_cast<const ThingElement*>(l.head)->thing == imp->index)
                e = reinterpret_cast<const ThingElement*>(l.head);
        ASSERT_NE(e, nullptr);
        const s32 dungeon = shot.view_kind == 2 ? 6 : 0;
        const s32 list = things_list_of(imp);
        EXPECT_EQ(list, std::clamp((e->depth - 64) / 16 - dungeon, 0, 702));
        const auto poles = things_listed(REK_ROOM_FLAG_POLE), flags = things_listed(REK_ROOM_FLAG);
        ASSERT_EQ(poles.size(), 1u);
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_EQ(poles[0].list, std::max(0, list - (6 - dungeon))) << "the pole at the sprite's depth";
        EXPECT_EQ(flags[0].list, 1);
    }
}

// The animation setter: the frame counts of the data set; a random first frame takes one
// draw of game_seed (so every machine must call it alike), the last and a given frame none;
// the graphic is the one given in either view.
TEST_F(ThingSprites, SettingAnAnimationDrawsGameSeedOnlyForARandomFrame) {
    Thing* imp = creature_at(kThingsImp, heart_.x, heart_.y, 0);
    const s32 walk = creature_graphics[kThingsImp][kThingsSlotWalk];
    const s32 attack = creature_graphics[kThingsImp][3];
    struct Case {
        s32 graphic, start_frame;
        bool draws;
        s32 frame_count;
        const char* words;
    } cases[] = {
        {walk, -1, true, 6, "a random frame of the walk"},
        {attack, -1, true, 5, "a random frame of the attack"},
        {walk, -2, false, 6, "the last frame"},
        {attack, 3, false, 5, "a given frame"},
    };
    for (const Case& c : cases) {
        game.game_seed = 12345;
        thing_set_animation(imp, c.graphic, 128, -1, 1, c.start_frame, 2);
        const u32 drawn = random_step(12345);
        EXPECT_EQ(v(game.game_seed), c.draws ? drawn : 12345u) << c.words;
        const s32 frame = c.start_frame == -1   ? s32(drawn % u32(c.frame_count))
                          : c.start_frame == -2 ? c.frame_count - 1
                                                : c.start_frame;
        EXPECT_EQ(v(imp->current_frame), frame) << c.words;
        EXPECT_EQ(v(imp->animation_position), u32(frame) * 256) << c.words;
        EXPECT_EQ(v(imp->frame_count), c.frame_count) << c.words;
        EXPECT_EQ(v(imp->animation), c.graphic) << c.words;
        EXPECT_EQ(v(imp->animation_speed), 128) << c.words;
        EXPECT_EQ(v(imp->sprite_size), 300) << c.words << ": size -1 keeps it";
        EXPECT_EQ(imp->draw_flags & 0x40, 0x40) << c.words;
    }
    for (u8 mode : {u8(2), u8(0)}) {
        engine_view_mode = mode;
        thing_set_animation(imp, walk, -1, -1, -1, 0, 2);
        EXPECT_EQ(v(imp->animation), walk) << "view mode " << int(mode);
    }
}

// Two creatures under the pointer: the one drawn first in the frame (the farther) is the
// thing under the pointer; a trap drawn over one is not pickable; with the pointer away from
// them there is none.
TEST_F(ThingSprites, TheFirstPickableSpriteUnderThePointerWins) {
    const s32 x = heart_.x + 3 * 256, y = heart_.y + 3 * 256;
    const level_view::Shot shot = dungeon_shot("pick", 0);
    Thing* nearer = creature_at(kThingsImp, x, y + 200, 1024);
    Thing* farther = creature_at(kThingsImp, x, y, 1024);
    view_.compose(shot);
    const ThingElement* seen = nullptr;
    for (const RenderElementHead* h : things_elements(REK_THING)) {
        const auto* e = reinterpret_cast<const ThingElement*>(h);
        if (e->thing == farther->index) seen = e;
    }
    ASSERT_NE(seen, nullptr) << "the farther creature is in the list";
    const s32 px = seen->x, py = seen->y - 8;
    const s32 s = screen_pixel_scale();
    ztDisplay.pointer_x = px / s;
    ztDisplay.pointer_y = py / s;
    view_.compose(shot);
    EXPECT_EQ(thing_under_pointer, farther);
    // A trap in the farther one's place and shape, drawn before the nearer one, is passed
    // over: the nearer one is under the pointer.
    thing_delete(farther, 0);
    MapPosition on{u16(x), u16(y), 0};
    on.z = u16(get_floor_height_at(&on));
    Thing* trap = thing_new_trap(&on, 2, 0);
    ASSERT_FALSE(thing_is_invalid(trap));
    thing_set_animation(trap, nearer->animation, 256, 300, 0, 0, 2);
    view_.compose(shot);
    EXPECT_EQ(thing_under_pointer, nearer);
    ztDisplay.pointer_x = 0;
    ztDisplay.pointer_y = 0;
    view_.compose(shot);
    EXPECT_EQ(thing_under_pointer, nullptr);
}

// A thing whose graphic is past the last is reported and not drawn.
TEST_F(ThingSprites, AGraphicPastTheLastIsReportedAndNotDrawn) {
    const level_view::Shot shot = dungeon_shot("invalid");
    view_.compose(shot);
    const std::vector<u8> before = view_.screen;
    Thing* imp = creature_at(kThingsImp, heart_.x, heart_.y + 256, 1024);
    imp->animation = 990;
    report_error_reset();
    view_.compose(shot);
    EXPECT_EQ(view_.screen, before);
    EXPECT_NE(std::string(report_error_last()).find("Invalid graphic Id 990 from model 23, class 5"),
              std::string::npos)
        << report_error_last();
}

// How a sprite element is coloured, drawn through thing_element_draw: each case's picture is
// the frame drawn with the draw flags, remap table and drawer the case names (or nothing).
// Light (full bright or the light at the thing), the tint, the translucency modes, the
// highlight of the thing under the hand (on turns with bit 1, in the dungeon view's camera)
// and the flash once; a trap hidden from the local player until revealed; a flame element
// (its pixels tint-table numbers) drawn through the tint tables.
TEST_F(ThingSprites, AnElementsColouringByItsThingAndTheLocalPlayer) {
    colour_palettes_load(); // the highlight and flash tables, as the game's start makes them
    view_.compose(dungeon_shot("colouring"));
    enum class Remap { none, shade, tint, highlight, flash };
    enum class Subject { imp, trap, trap_model_1, flame };
    struct Case {
        const char* words;
        Subject subject;
        u8 draw_flags;
        s8 owner;
        u8 revealed;
        bool under_hand;
        u32 turn;
        u8 camera_kind;
        bool drawn;
        Remap remap;
        u16 translucency_flags;
        bool through;
        bool flash_left;
    } cases[] = {
        {"full bright: not shaded", Subject::imp, 0x02, 0, 0, false, 1, 2, true, Remap::none, 0, false,
         false},
        {"the light at the thing: its shade row", Subject::imp, 0, 0, 0, false, 1, 2, true, Remap::shade, 0,
         false, false},
        {"tinted: the translucency row of its colour", Subject::imp, 0x06, 0, 0, false, 1, 2, true,
         Remap::tint, 0, false, false},
        {"translucency 1: flag 0x08, no remap", Subject::imp, 0x10, 0, 0, false, 1, 2, true, Remap::none,
         ZT_DRAW_GHOST_REVERSE, false, false},
        {"translucency 2: flag 0x04, no remap", Subject::imp, 0x20, 0, 0, false, 1, 2, true, Remap::none,
         ZT_DRAW_GHOST, false, false},
        {"translucency 3: shaded through the tint tables", Subject::imp, 0x30, 0, 0, false, 1, 2, true,
         Remap::shade, 0, true, false},
        {"under the hand on a turn with bit 1", Subject::imp, 0, 0, 0, true, 6, 2, true, Remap::highlight, 0,
         false, false},
        {"under the hand on a turn with bit 1: the flash waits", Subject::imp, 0x80, 0, 0, true, 6, 2, true,
         Remap::highlight, 0, false, true},
        {"under the hand outside the dungeon camera: shaded, the flash waits", Subject::imp, 0x80, 0, 0, true,
         6, 5, true, Remap::shade, 0, false, true},
        {"under the hand on a turn without bit 1: the flash, once", Subject::imp, 0x80, 0, 0, true, 5, 2,
         true, Remap::flash, 0, false, false},
        {"the flash, once", Subject::imp, 0x80, 0, 0, false, 6, 2, true, Remap::flash, 0, false, false},
        {"another keeper's trap not yet revealed", Subject::trap, 0, 1, 0, true, 6, 2, false, Remap::none, 0,
         false, false},
        {"another keeper's revealed trap: not highlighted", Subject::trap, 0, 1, 1, true, 6, 2, true,
         Remap::shade, 0, false, false},
        {"the local keeper's own trap", Subject::trap, 0, 0, 0, false, 1, 2, true, Remap::shade, 0, false,
         false},
        {"a trap of model 1", Subject::trap_model_1, 0, 1, 0, false, 1, 2, true, Remap::shade, 0, false,
         false},
        {"a flame element", Subject::flame, 0, 0, 0, false, 1, 2, true, Remap::shade, 0, true, false},
    };
    MapPosition at{heart_.x, u16(heart_.y + 256), 0};
    at.z = u16(get_floor_height_at(&at));
    // A dim place: the light map's corners around it below full light.
    for (s32 dy = 0; dy < 2; ++dy)
        for (s32 dx = 0; dx < 2; ++dx) game.light_map[(at.y >> 8) + dy][(at.x >> 8) + dx] = 20 * 256;
    Thing* imp = creature_at(kThingsImp, at.x, at.y, 1024);
    Thing* traps[2] = {thing_new_trap(&at, 2, 1), thing_new_trap(&at, 1, 1)};
    Player* local = player_get(my_player_number);
    local->player_flags |= PLF_IN_USE; // effect elements are made near a player's camera only
    Thing* flame = thing_new_effect_element(&at, 21, 0);
    for (Thing* t : {traps[0], traps[1], flame}) ASSERT_FALSE(thing_is_invalid(t));
    // The trap of model 1 in the other trap's picture: its case asks only whether it is drawn.
    thing_set_animation(traps[1], traps[0]->animation, -1, traps[0]->sprite_size, -1, 0, 2);
    ASSERT_EQ(flame->animation, 113);
    Camera* camera = player_current_camera(local);
    ASSERT_NE(camera, nullptr);
    constexpr s32 kZoom = 8192, kX = 320, kY = 300;
    thing_sprite_view_setup(0, 0, 0, 0, 0, kZoom, 0, 0);
    engine_view_mode = 0;
    ZtScreenSetGraphicsWindow(0, 0, kThingsWidth, kThingsHeight);
    auto picture = [&](const Thing* t, u16 flags, const u8* table, bool through) {
        std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
        ztDisplay.draw_flags = flags;
        ztSpriteReMapPtr = table;
        draw_through_table = through ? 1 : 0;
        graphic_frame_draw(kX, kY, t->animation, t->facing, t->current_frame, kZoom * t->sprite_size / 65536);
        draw_through_table = 0;
        return view_.screen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        Thing* t = c.subject == Subject::imp            ? imp
                   : c.subject == Subject::trap         ? traps[0]
                   : c.subject == Subject::trap_model_1 ? traps[1]
                                                        : flame;
        if (c.subject != Subject::flame) t->draw_flags = c.draw_flags;
        t->tint_colour = 17;
        if (c.subject != Subject::imp && c.subject != Subject::flame) {
            t->owner = c.owner;
            t->trap_fired = c.revealed;
        }
        local->thing_under_hand = c.under_hand ? t->index : 0;
        game.GameTurn = c.turn;
        camera->kind = c.camera_kind;
        const s32 row = std::clamp(get_thing_light_level(t) / 256, 0, 63);
        ASSERT_NE(row, 32) << "the thing's light must shade it";
        const u8* tables[] = {nullptr, fade_table + row * 256, ghost_table + 17 * 256, white_tint_table,
                              red_tint_table};
        // The flame element's own flags say whether it is shaded (full bright or not).
        const u8* table =
            c.subject == Subject::flame && (t->draw_flags & 0x02) ? nullptr : tables[size_t(c.remap)];
        std::vector<u8> expected(view_.screen.size(), 0);
        if (c.drawn) {
            expected = picture(t, u16(c.translucency_flags | (table ? ZT_DRAW_REMAP : 0)), table, c.through);
            ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](u8 p) { return p != 0; }), 0);
        }
        const ThingElement e{0, REK_THING, 0, 0, t->index, kX, kY, 1000};
        std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
        ztDisplay.draw_flags = 0;
        thing_element_draw(&e);
        EXPECT_TRUE(view_.screen == expected);
        EXPECT_EQ((t->draw_flags & 0x80) != 0, c.flash_left);
        EXPECT_EQ(ztDisplay.draw_flags, 0) << "the draw flags are restored";
        if (c.remap == Remap::flash) {
            // Drawn again it is shaded: the flash was shown once.
            const std::vector<u8> shaded = picture(t, ZT_DRAW_REMAP, tables[size_t(Remap::shade)], false);
            std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
            thing_element_draw(&e);
            EXPECT_TRUE(view_.screen == shaded) << "drawn again";
        }
    }
    camera->kind = CAMERA_KIND_DUNGEON;
    local->thing_under_hand = 0;
}

// The quarter-turn view's sprite: sized by that camera's zoom (((zoom x 8192) / 65536 / pixel
// scale) x the sprite size / 65536), its view chosen against that camera's heading, shaded by
// the light at the thing with no fog, and highlighted under the hand under this camera too.
TEST_F(ThingSprites, TheQuarterTurnViewSizesItsSpritesByItsZoom) {
    colour_palettes_load();
    view_.compose(dungeon_shot("quarter"));
    MapPosition at{heart_.x, u16(heart_.y + 256), 0};
    at.z = u16(get_floor_height_at(&at));
    for (s32 dy = 0; dy < 2; ++dy)
        for (s32 dx = 0; dx < 2; ++dx) game.light_map[(at.y >> 8) + dy][(at.x >> 8) + dx] = 20 * 256;
    Thing* imp = creature_at(kThingsImp, at.x, at.y, 1024);
    Player* local = player_get(my_player_number);
    Camera quarter{};
    quarter.kind = CAMERA_KIND_QUARTER_TURN;
    engine_view_mode = 0;
    ZtScreenSetGraphicsWindow(0, 0, kThingsWidth, kThingsHeight);
    constexpr s32 kX = 320, kY = 300;
    const s32 row = std::clamp(get_thing_light_level(imp) / 256, 0, 63);
    ASSERT_NE(row, 32) << "the thing's light must shade it";
    struct Case {
        const char* words;
        s32 zoom, yaw;
        bool under_hand;
        s32 scale; // 1/32 of the natural size
    } cases[] = {
        {"full zoom", 65536, 0, false, 8192 * imp->sprite_size / 65536},
        {"half zoom: half the size", 32768, 0, false, 4096 * imp->sprite_size / 65536},
        {"east up: the view against that heading", 65536, 512, false, 8192 * imp->sprite_size / 65536},
        {"under the hand: the highlight", 65536, 0, true, 8192 * imp->sprite_size / 65536},
    };
    std::vector<std::vector<u8>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        quarter.zoom = c.zoom;
        quarter.yaw = c.yaw;
        local->thing_under_hand = c.under_hand ? imp->index : 0;
        game.GameTurn = 6;
        std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
        ztDisplay.draw_flags = ZT_DRAW_REMAP;
        ztSpriteReMapPtr = c.under_hand ? white_tint_table : fade_table + row * 256;
        graphic_frame_draw(kX, kY, imp->animation, imp->facing - c.yaw, imp->current_frame, c.scale);
        const std::vector<u8> expected = view_.screen;
        ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](u8 p) { return p != 0; }), 0);
        const ThingElement e{0, REK_THING, 0, 0, imp->index, kX, kY, 1000};
        std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
        ztDisplay.draw_flags = 0;
        near_thing_element_draw(&quarter, &e);
        EXPECT_TRUE(view_.screen == expected);
        seen.push_back(view_.screen);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], seen[2]);
    local->thing_under_hand = 0;
}

// The flash once is the local view's: its bit (draw flags 0x80) lies in the record's local
// ranges, so two machines' records compare equal whether or not one has drawn the frame
// that showed it.
TEST_F(ThingSprites, TheFlashOnceStaysOutOfTheComparedRecord) {
    Thing* imp = creature_at(kThingsImp, heart_.x, heart_.y + 256, 1024);
    const level_view::Shot shot = dungeon_shot("flash");
    game.GameTurn = 300;
    view_.compose(shot);
    imp->draw_flags = u8(imp->draw_flags | 0x80);
    auto record = [] {
        const auto* bytes = reinterpret_cast<const u8*>(&game);
        return std::vector<u8>(bytes, bytes + sizeof game);
    };
    std::vector<u8> before = record();
    view_.compose(shot);
    std::vector<u8> after = record();
    ASSERT_EQ(imp->draw_flags & 0x80, 0) << "the frame showed the flash";
    EXPECT_NE(before, after);
    game_record_clear_local(before.data());
    game_record_clear_local(after.data());
    EXPECT_TRUE(before == after) << "the records compare equal";
}

// The frames kept as checksums: creatures of several kinds at four headings and two burning
// objects, in the dungeon view at two headings and in the possession view. Each is written as a
// PNG when VORLAK_RENDER_FRAMES names a folder.
TEST_F(ThingSprites, GoldenFramesMatchTheirChecksums) {
    const s32 hx = heart_.x, hy = heart_.y;
    const s32 kinds[] = {23, 23, 23, 23, 3, 6, 17, 26};
    for (s32 i = 0; i < 8; ++i)
        creature_at(kinds[i], hx - 2 * 256 + (i % 4) * 384, hy + 2 * 256 + (i / 4) * 512, i * 512 % 2048,
                    i % 3);
    // Two burning objects: their flames go through the tint tables.
    for (s32 model : {2, 28}) {
        MapPosition pos{u16(hx + (model == 2 ? -3 : 2) * 256), u16(hy - 256), 0};
        pos.z = u16(get_floor_height_at(&pos));
        ASSERT_FALSE(thing_is_invalid(thing_new_object(&pos, model, 0, -1)));
    }
    // View mode 1 (the dungeon mode) sets the objects' flames in their dungeon-mode columns.
    struct Golden {
        level_view::Shot shot;
        u8 view_mode;
        u32 checksum;
    } frames[] = {
        {dungeon_shot("things_dungeon_heading_256", 256), 0, 0x5f3d38dau},
        {dungeon_shot("things_dungeon_heading_1280", 1280), 0, 0x5a9c6edfu},
        {possession_shot("things_possession"), 0, 0x203c5bb4u},
        {dungeon_shot("things_dungeon_mode", 256), 1, 0x7bddfdc5u},
    };
    for (const Golden& g : frames) {
        game.GameTurn = 500;
        player_get(my_player_number)->view_mode = g.view_mode;
        view_.compose(g.shot);
        write_png(g.shot.name);
        const u32 checksum = things_checksum(view_.screen);
        EXPECT_EQ(checksum, g.checksum) << g.shot.name << ": now 0x" << std::hex << checksum;
    }
}

} // namespace
