// The panel mini-map: the colour classes of built-in level 1 as the game's own loader and
// reveal leave them, the classes the real tagging and door routines change, and the drawn
// circle (its geometry, the blink, the neutral rooms' cycle and the hover flash) on a work
// screen of the test's own.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/creatures/dig.h"
#include "game/core/create.h"
#include "game/fabric/door.h"
#include "game/fabric/room.h"
#include "game/interface/panel.h"
#include "game/interface/panmap.h"
#include "library/dos/display.h"
#include "tests/game/render/level_one_suite.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the panel mini-map in two halves. The level tests take the class table that loading level
// 1 leaves behind and compare it, subtile by subtile, with what the map flags, slab kinds and
// owners call for, then tag earth and work a door to see the table follow. The drawing tests fill
// the same table by hand, draw the circle on a small screen owned by the fixture and read single
// pixels back. Both halves share the global class table, and the drawing fixture also replaces the
// display record, the translucency table and the game state, so it restores or clears these after
// each test.
bool panmap_revealed(s32 x, s32 y) {
    return (map_element_at(x, y)->data >> MAPEL_REVEALED_SHIFT) & 1;
}
u8 panmap_flags(s32 x, s32 y) {
    return map_element_at(x, y)->flags;
}
// A slab is three subtiles on a side, so integer division finds it: subtiles 6, 7 and 8 all give
// slab 2.
const SlabMapEntry* panmap_slab(s32 x, s32 y) {
    return slab_map_entry(x / 3, y / 3);
}
// Gold and tag marks decide the class ahead of the kind of ground, so the other rows of the table
// leave such subtiles out.
bool panmap_plain(s32 x, s32 y) {
    return (panmap_flags(x, y) & (MAPFL_GOLD | MAPFL_TAG_MARKS)) == 0;
}
// The table has 256 entries to a row, although the level loop below walks only 0 to 254 each way.
u8 panmap_class_at(s32 x, s32 y) {
    return minimap_classes[y * 256 + x];
}

class PanmapLevel : public level_view::LevelOneSuite<PanmapLevel> {
  public:
    static constexpr const char* kFolderName = "panmap";
};

// Every subtile of level 1 of a kind the table names shows that kind's class, and each kind
// is found on the level.
TEST_F(PanmapLevel, TheLevelsSubtilesTakeTheirClassesByKindAndOwner) {
    // The first function picks the subtiles a row speaks for, the second works out their class
    // from the map. Lambdas without captures convert to these plain pointers.
    struct Case {
        const char* what;
        bool (*holds)(s32 x, s32 y);
        u8 (*expected)(s32 x, s32 y);
    };
    // Rows may overlap. A heart room subtile of owner 0 meets both the first and the second row,
    // so the fixed class and the computed one have to agree.
    static const Case cases[] = {
        {"the keeper's heart room: room kind 7 of owner 0",
         [](s32 x, s32 y) {
             return panmap_plain(x, y) && panmap_revealed(x, y) && (panmap_flags(x, y) & MAPFL_ROOM) &&
                    panmap_slab(x, y)->kind == 26 && (panmap_slab(x, y)->owner & 7) == 0;
         },
         [](s32, s32) { return u8(MMC_ROOM + 6 * RoK_DUNGEON_HEART + 0); }},
        {"any room: its kind and owner",
         [](s32 x, s32 y) {
             // The room number must not be zero here, because the expected class looks the room up
             // by it.
             return panmap_plain(x, y) && panmap_revealed(x, y) && (panmap_flags(x, y) & MAPFL_ROOM) &&
                    panmap_slab(x, y)->room != 0;
         },
         [](s32 x, s32 y) {
             // Each room kind takes six classes, one for each owner slot, and owner 7 shares slot
             // 4. Kind 3 of owner 7 is thus MMC_ROOM + 18 + 4.
             const s32 owner = panmap_slab(x, y)->owner & 7;
             return u8(MMC_ROOM + 6 * room_get(panmap_slab(x, y)->room)->kind + (owner == 7 ? 4 : owner));
         }},
        {"revealed rock", [](s32 x, s32 y) {
             return panmap_plain(x, y) && panmap_revealed(x, y) && !(panmap_flags(x, y) & MAPFL_ROOM) &&
                    panmap_slab(x, y)->kind == SlK_ROCK;
         },
         [](s32, s32) { return u8(MMC_ROCK); }},
        {"gold, seen or not", [](s32 x, s32 y) { return (panmap_flags(x, y) & (MAPFL_GOLD | MAPFL_TAG_MARKS)) == MAPFL_GOLD; },
         [](s32, s32) { return u8(MMC_GOLD); }},
        {"ground not revealed", [](s32 x, s32 y) { return panmap_plain(x, y) && !panmap_revealed(x, y); },
         [](s32, s32) { return u8(MMC_HIDDEN); }},
        {"the keeper's claimed ground",
         [](s32 x, s32 y) {
             // Stricter than the plain test: a subtile with any flag set is passed over, so only
             // bare claimed floor counts.
             return panmap_plain(x, y) && panmap_revealed(x, y) && panmap_flags(x, y) == 0 &&
                    panmap_slab(x, y)->kind == SlK_CLAIMED && (panmap_slab(x, y)->owner & 7) == 0;
         },
         [](s32, s32) { return u8(MMC_GROUND + 0); }},
    };
    for (const Case& c : cases) {
        s32 found = 0, wrong = 0;
        for (s32 y = 0; y < 255; ++y)
            for (s32 x = 0; x < 255; ++x) {
                if (!c.holds(x, y)) continue;
                ++found;
                // The right side runs only on a mismatch, so every mismatch is counted while just
                // the first three of a row are printed.
                if (panmap_class_at(x, y) != c.expected(x, y) && wrong++ < 3)
                    ADD_FAILURE() << c.what << " at (" << x << ", " << y << "): class " << int(panmap_class_at(x, y))
                                  << ", expected " << int(c.expected(x, y));
            }
        // Without this a row that matched no subtile would pass without testing anything.
        EXPECT_GT(found, 0) << c.what << ": none on the level";
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// Tagging earth and placing and locking a door through the game's own routines patch the
// classes of those slabs.
TEST_F(PanmapLevel, TagsAndDoorsPatchTheirSlabs) {
    // An earth slab the keeper has seen, and a claimed slab of the keeper between walls.
    s32 earth_x = -1, earth_y = -1, door_x = -1, door_y = -1;
    u8 orientation = 255;
    // The outermost ring of slabs is skipped, so the neighbours of a chosen slab are on the map
    // too.
    for (s32 sy = 1; sy < MAP_SLABS - 1; ++sy)
        for (s32 sx = 1; sx < MAP_SLABS - 1; ++sx) {
            // The middle subtile of the slab: slab 4 covers subtiles 12 to 14 and gives 13.
            const s32 x = 3 * sx + 1, y = 3 * sy + 1;
            if (earth_x < 0 && slab_map_entry(sx, sy)->kind == SlK_EARTH && panmap_revealed(x, y) &&
                !(panmap_flags(x, y) & MAPFL_GOLD)) {
                earth_x = x;
                earth_y = y;
            }
            // Orientations 0 and 1 are accepted and anything higher means no door fits here. The
            // first fit is kept, with its orientation for the door made below.
            const u8 o = door_orientation_for_slab(0, x, y);
            if (door_x < 0 && o <= 1) {
                door_x = x;
                door_y = y;
                orientation = o;
            }
        }
    // These stop the test, since a coordinate still at -1 would be used as a map index below.
    ASSERT_GE(earth_x, 0) << "level 1 shows the keeper earth";
    ASSERT_GE(door_x, 0) << "level 1 has a place for the keeper's door";

    // Read before tagging, as the tag overwrites the class that untagging must bring back.
    const u8 before = panmap_class_at(earth_x, earth_y);
    ASSERT_EQ(tag_slab(earth_x, earth_y, 0), 1);
    for (s32 dy = -1; dy <= 1; ++dy)
        for (s32 dx = -1; dx <= 1; ++dx)
            EXPECT_EQ(panmap_class_at(earth_x + dx, earth_y + dy), u8(MMC_DIG_TAG)) << "tagged subtile " << dx << ", " << dy;
    untag_slab(earth_x, earth_y, 0);
    EXPECT_EQ(panmap_class_at(earth_x, earth_y), before) << "untagging restores the class";

    // Positions count 256 to a subtile, and 128 more is its middle: subtile 13 becomes 3456.
    const MapPosition at{u16(door_x * 256 + 128), u16(door_y * 256 + 128), 0};
    Thing* door = thing_new_door(&at, 1, orientation, 0, 0);
    ASSERT_NE(door, nullptr);
    struct Step {
        const char* what;
        void (*act)(Thing*);
        u8 expected;
    };
    // The steps run in order on one door, each starting from the state the last one left. A door
    // kind takes twelve classes, the upper six for locked: kind 1 of owner 0 is MMC_DOOR + 12 open
    // and + 18 locked.
    const Step steps[] = {
        {"a new open door of kind 1", [](Thing*) {}, u8(MMC_DOOR + 12 * 1 + 0 + 0)},
        {"the door locked", door_lock, u8(MMC_DOOR + 12 * 1 + 6 + 0)},
        {"the door unlocked", door_unlock, u8(MMC_DOOR + 12 * 1 + 0 + 0)},
    };
    for (const Step& s : steps) {
        s.act(door);
        EXPECT_EQ(panmap_class_at(door_x, door_y), s.expected) << s.what;
    }
}

// ---- The drawn circle -------------------------------------------------------------------------

constexpr s32 kPanmapW = 200, kPanmapH = 160;
// Differs from every solid colour expected below, so an untouched pixel can be told from a drawn
// one. In the test's translucency table, colour 26 over this backdrop gives 26 + 3 * 7 = 47.
constexpr u8 kPanmapBackdrop = 7;

class PanmapDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        // Saved before the loop below overwrites the table, which TearDown puts back.
        std::memcpy(saved_ghost_.data(), ghost_table, kGhostTableSize);
        // A translucency table whose entries name their two colours.
        for (s32 a = 0; a < 256; ++a)
            for (s32 b = 0; b < 256; ++b) ghost_table[a * 256 + b] = u8((a + 3 * b) & 0xFF);
        saved_display_ = ztDisplay;
        saved_scale_ = pixel_scale;
        pixel_scale = 1;
        screen_.assign(size_t(kPanmapW) * kPanmapH, kPanmapBackdrop);
        // Points into the vector's storage, so the vector must not be resized while the display
        // record is in use.
        ztDisplay.work_screen = screen_.data();
        ztDisplay.work_width = kPanmapW;
        ztDisplay.work_height = kPanmapH;
        my_player_number = 0;
        player_set_current_camera(&game.players[0], CAMERA_SLOT_DUNGEON);
        camera_at(128, 128, 0);
        std::memset(minimap_classes, 0, sizeof minimap_classes);
        gui_room_kind_hovered = gui_door_kind_hovered = 255;
        // Comes after the new work screen is set, so that the next draw does not rely on what was
        // remembered of an earlier one.
        minimap_forget_screen();
    }
    void TearDown() override {
        std::memcpy(ghost_table, saved_ghost_.data(), kGhostTableSize);
        // Takes the display off the fixture's screen before that vector is destroyed.
        ztDisplay = saved_display_;
        pixel_scale = saved_scale_;
        std::memset(minimap_classes, 0, sizeof minimap_classes);
        gui_room_kind_hovered = gui_door_kind_hovered = 255;
        minimap_forget_screen();
        std::memset(&game, 0, sizeof game);
    }
    // Places the camera in the middle of a subtile. A quarter turn of yaw is 512, so a full turn
    // is 2048.
    void camera_at(s32 stl_x, s32 stl_y, s32 yaw) {
        Camera& c = game.players[0].cameras[CAMERA_SLOT_DUNGEON];
        c.position = MapPosition{u16(stl_x * 256 + 128), u16(stl_y * 256 + 128), 0};
        c.yaw = yaw;
    }
    // The circle's pixel (x, y) of a draw at origin (10, 12).
    u8 pixel(s32 x, s32 y) const { return screen_[size_t(12 + y) * kPanmapW + 10 + x]; }
    // At the default zoom one subtile covers one pixel, which lets the tests turn subtile
    // distances straight into pixel distances.
    void draw(u32 turn, s32 zoom = 256) {
        game.GameTurn = turn;
        draw_panel_minimap(10, 12, zoom);
    }

    std::vector<u8> screen_;
    std::array<u8, kGhostTableSize> saved_ghost_{};
    DisplayRecord saved_display_{};
    u16 saved_scale_ = 1;
};

TEST_F(PanmapDraw, AtZoom256TheCameraSubtileLiesAtTheCentreAndYRunsDown) {
    // The camera's subtile lands on pixel (58, 58), so 20 further down is (58, 78) and 30 to the
    // right is (88, 58).
    minimap_classes[128 * 256 + 128] = MMC_ROCK;               // the camera's subtile
    minimap_classes[(128 + 20) * 256 + 128] = MMC_LAVA;        // 20 subtiles further along +y
    minimap_classes[128 * 256 + 128 + 30] = MMC_WATER;         // 30 along +x
    draw(4);
    EXPECT_EQ(pixel(58, 58), 0) << "class 2 is colour 0";
    EXPECT_EQ(pixel(58, 78), 146) << "+y is down the panel";
    EXPECT_EQ(pixel(88, 58), 85) << "+x is to the right";
    EXPECT_EQ(pixel(58, 57), kPanmapBackdrop) << "class 0 shows the backdrop";
    EXPECT_EQ(pixel(0, 0), kPanmapBackdrop) << "outside the circle nothing is drawn";
    EXPECT_EQ(minimap_backdrop_count(), 1);
    // A quarter turn to the east puts +x at the top.
    camera_at(128, 128, 512);
    // The water 30 subtiles along +x now lies 30 pixels above the centre, at 58 - 30 = 28.
    draw(4);
    EXPECT_EQ(pixel(58, 28), 85) << "facing +x, +x is up";
}

TEST_F(PanmapDraw, NearTheMapEdgeThePlacesBeyondTheMapAreLeftAlone) {
    for (s32 i = 0; i < 256 * 256; ++i) minimap_classes[i] = MMC_ROCK;
    camera_at(10, 128, 0);
    draw(4);
    // Wiping the screen between the draws leaves the second one alone to account for any pixel
    // that is not backdrop.
    std::fill(screen_.begin(), screen_.end(), u8(kPanmapBackdrop));
    draw(4);
    // With the camera on subtile 10, subtile 0 lies ten pixels left of the centre, at 48, and
    // pixel 47 would be subtile -1.
    EXPECT_EQ(pixel(58 - 10, 58), 0) << "subtile 0 is drawn";
    EXPECT_EQ(pixel(58 - 11, 58), kPanmapBackdrop) << "subtile -1 is beyond the map";
    EXPECT_EQ(pixel(5, 58), kPanmapBackdrop);
}

TEST_F(PanmapDraw, ColoursFollowTheTurnAndTheHoveredKinds) {
    const u8 b = kPanmapBackdrop;
    // Both are rooms of kind 3, in owner slots 5 and 2: MMC_ROOM + 23 and MMC_ROOM + 20.
    const u8 neutral_room = u8(MMC_ROOM + 6 * 3 + 5), room_owner_2 = u8(MMC_ROOM + 6 * 3 + 2);
    const u8 door_locked = u8(MMC_DOOR + 12 * 2 + 6 + 1);
    struct Case {
        const char* what;
        u32 turn;
        u8 hovered_room, hovered_door;
        u8 cls;
        u8 colour;
    };
    // The cases draw over one another on the same screen, so blends must use the remembered
    // backdrop and not the last drawn pixel. The first row leaves 47 and the second expects 7
    // again. The rows after a hover use turn 6, an even one, where a flash that lingered would
    // still show 31.
    const Case cases[] = {
        {"a dig tag on a lit turn", 5, 255, 255, MMC_DIG_TAG, u8((26 + 3 * b) & 0xFF)},
        {"a dig tag on the dark turn", 8, 255, 255, MMC_DIG_TAG, b},
        {"a gold tag on a lit turn", 6, 255, 255, MMC_GOLD_TAG, u8((140 + 3 * b) & 0xFF)},
        {"gold", 8, 255, 255, MMC_GOLD, u8((140 + 3 * b) & 0xFF)},
        {"a wall mark", 8, 255, 255, MMC_WALL_MARK, u8((16 + 3 * b) & 0xFF)},
        {"a neutral room, turn 0 of 4", 4, 255, 255, neutral_room, 132},
        {"a neutral room, turn 1 of 4", 5, 255, 255, neutral_room, 92},
        {"a neutral room, turn 2 of 4", 6, 255, 255, neutral_room, 164},
        {"a neutral room, turn 3 of 4", 7, 255, 255, neutral_room, 183},
        {"owner 2's room", 4, 255, 255, room_owner_2, 164},
        {"owner 2's room of the hovered kind, even turn", 4, 3, 255, room_owner_2, 31},
        {"owner 2's room of the hovered kind, odd turn", 5, 3, 255, room_owner_2, 164},
        {"owner 2's room of another hovered kind", 4, 4, 255, room_owner_2, 164},
        {"owner 2's room after the hover ends", 6, 255, 255, room_owner_2, 164},
        {"a locked door", 4, 255, 255, door_locked, 79},
        {"a locked door of the hovered kind, even turn", 4, 255, 2, door_locked, 31},
        {"a locked door after the hover ends", 6, 255, 255, door_locked, 79},
        {"ground of owner 5", 4, 255, 255, u8(MMC_GROUND + 5), 4},
        {"ground of owner 1", 4, 255, 255, u8(MMC_GROUND + 1), 90},
    };
    for (const Case& c : cases) {
        minimap_classes[128 * 256 + 128] = c.cls;
        gui_room_kind_hovered = c.hovered_room;
        gui_door_kind_hovered = c.hovered_door;
        draw(c.turn);
        EXPECT_EQ(pixel(58, 58), c.colour) << c.what;
        // The colour lookup must give the same answer as the drawn pixel, blends and flashes
        // included.
        EXPECT_EQ(minimap_colour_for(0, c.cls), c.colour) << c.what;
    }
}

TEST_F(PanmapDraw, PlottedPixelsStayInsideTheCircle) {
    // The plot calls take coordinates within the panel only, so the draw at (10, 12) comes first
    // to set where the circle lies.
    draw(4);
    minimap_plot_pixel(58, 58, 200);
    minimap_plot_pixel(0, 0, 201);
    // Pixel (58, 116) falls on screen row 128 of 160, so it is the circle's edge that keeps it out
    // and not the screen's.
    minimap_plot_pixel(58, 116, 202);
    EXPECT_EQ(pixel(58, 58), 200);
    EXPECT_EQ(pixel(0, 0), kPanmapBackdrop);
    EXPECT_NE(pixel(58, 116), 202);
}

} // namespace
