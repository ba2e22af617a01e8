// The map screens: the campaign map's opening after each kind of level end (scroll and zoom),
// its flags by level and bonus flags, the flag boxes, the edge scrolling's bounds, the zoom's
// run and pan, the ambience mix, and the pictures loaded from files and drawn: the overlay at
// half speed with cut runs and bounded rows, the zoom's quadrants.
#include "game/interface/frontend_map.h"

#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "library/dos/display.h"
#include "tests/game/core/map_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class CampaignMap : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        map_view = MapView{};
        report_error_reset();
    }
    void TearDown() override {
        map_clear_memory();
        std::memset(&game, 0, sizeof game);
        map_view = MapView{};
    }
};

// ---- The opening --------------------------------------------------------------------------------

struct OpeningCase {
    const char* name;
    s32 campaign_level;
    bool quit;
    u8 victory;
    bool zoomed;          // opens zoomed in and zooming out
    s32 at_level;         // the level whose centre it opens on
    s32 scroll_x, scroll_y; // the scroll it opens with (clamped to the map)
};

const OpeningCase kOpenings[] = {
    {"new campaign", 1, false, VICTORY_PLAYING, false, 1, 488, 306},
    {"won level 5", 6, false, VICTORY_WON, true, 5, 397, 377},
    {"lost level 7", 7, false, VICTORY_LOST, false, 7, 149, 448},
    {"other end on level 7", 7, false, 3, false, 7, 149, 448},
    {"left level 4 by quitting", 4, true, VICTORY_PLAYING, true, 4, 518, 442},
    {"won level 2: level 3 clamps right and down", 3, false, VICTORY_WON, true, 2, 607, 284},
    {"lost level 3: clamped to 640, 464", 3, false, VICTORY_LOST, false, 3, 640, 464},
    {"won level 19: level 20 near the top", 20, false, VICTORY_WON, true, 19, 336, 78},
    {"lost level 20: clamped to the top", 20, false, VICTORY_LOST, false, 20, 281, 2},
    {"won level 20: the campaign's end", 21, false, VICTORY_WON, true, 20, 281, 2},
};

TEST_F(CampaignMap, TheOpeningFollowsHowTheLastLevelEnded) {
    constexpr u32 now = 5000;
    for (const OpeningCase& c : kOpenings) {
        SCOPED_TRACE(c.name);
        map_view = MapView{};
        campaign_map_open(c.campaign_level, c.quit, c.victory, now);
        EXPECT_EQ(map_view.scroll_x, c.scroll_x);
        EXPECT_EQ(map_view.scroll_y, c.scroll_y);
        EXPECT_EQ(map_view.fixed_x, c.scroll_x * 256);
        EXPECT_EQ(map_view.fixed_y, c.scroll_y * 256);
        EXPECT_EQ(map_view.zooming, c.zoomed ? 1 : 0);
        EXPECT_EQ(map_view.zoom_drawing, c.zoomed ? 1 : 0);
        if (c.zoomed) {
            EXPECT_EQ(map_view.zoom_x, campaign_map_levels[c.at_level].centre_x);
            EXPECT_EQ(map_view.zoom_y, campaign_map_levels[c.at_level].centre_y);
            EXPECT_EQ(map_view.zoom, 240);
            EXPECT_EQ(map_view.zoom_step, -4);
            EXPECT_EQ(map_view.speech_clock, 0u);
        } else {
            EXPECT_EQ(map_view.speech_clock, now + 1000);
        }
    }
}

// After the win of level 5 the map zooms out from level 5's centre: 60 frames of 4, no pan, and
// the palette reaches the map's once z is 120 or below; then the report is due 1000 ms after
// the input sees that the zoom ended.
TEST_F(CampaignMap, TheZoomOutRunsSixtyFramesAndThenTheReportIsDue) {
    campaign_map_open(6, false, VICTORY_WON, 0);
    const s32 x = map_view.scroll_x, y = map_view.scroll_y;
    int frames = 0;
    while (map_view.zoom_drawing && frames < 100) {
        EXPECT_EQ(map_zoom_step(), 0);
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(map_view.zoom, 0);
    EXPECT_EQ(map_view.scroll_x, x);
    EXPECT_EQ(map_view.scroll_y, y);
    EXPECT_EQ(map_view.zooming, 1); // until the input sees it
    campaign_map_input();
    EXPECT_EQ(map_view.zooming, 0);
    EXPECT_NE(map_view.speech_clock, 0u);
}

// The zoom-in pans toward its target: by 1/59 of a far distance a frame, one pixel a frame over
// the last 59, the target itself once within 2; the volume factor falls with the zoom.
TEST_F(CampaignMap, TheZoomInPansOntoItsTargetAndLowersTheVolume) {
    map_set_scroll(0, 0);
    map_view.zoom = 1;
    map_view.zoom_step = 4;
    map_view.zoom_drawing = 1;
    map_view.zooming = 1;
    map_view.target_x = 590;
    map_view.target_y = 59;
    map_view.volume_factor = 256;
    EXPECT_EQ(map_zoom_step(), 0);
    EXPECT_EQ(map_view.scroll_x, 10); // 590 x 256 / 59 in 8.8
    EXPECT_EQ(map_view.scroll_y, 1);
    EXPECT_EQ(map_view.volume_factor, 256);
    EXPECT_EQ(map_view.zoom, 5);
    for (int i = 0; i < 20; ++i) map_zoom_step();
    EXPECT_EQ(map_view.volume_factor, 256 - (map_view.zoom - 5) / 4 * 5);
    while (map_view.zoom_drawing) map_zoom_step();
    EXPECT_EQ(map_view.zoom, 241);
    // 60 frames at a 59th of the distance left: about two thirds of the way.
    EXPECT_GT(map_view.scroll_x, 300);
    EXPECT_LT(map_view.scroll_x, 590);
    EXPECT_GT(map_view.scroll_y, 30);
    EXPECT_LT(map_view.scroll_y, 59);

    // Within 59 pixels: a pixel a frame along the longer way, reached in the zoom's 60 frames.
    map_set_scroll(200, 100);
    map_view.target_x = 250;
    map_view.target_y = 130;
    map_view.zoom = 1;
    map_view.zoom_drawing = 1;
    map_zoom_step();
    EXPECT_EQ(map_view.scroll_x, 201);
    EXPECT_EQ(map_view.fixed_y, 100 * 256 + 30 * 256 / 50);
    while (map_view.zoom_drawing) map_zoom_step();
    EXPECT_EQ(map_view.scroll_x, 250);
    EXPECT_EQ(map_view.scroll_y, 130);

    map_set_scroll(100, 100);
    map_view.target_x = 101;
    map_view.target_y = 99;
    map_view.zoom = 1;
    map_view.zoom_drawing = 1;
    map_zoom_step();
    EXPECT_EQ(map_view.scroll_x, 101);
    EXPECT_EQ(map_view.scroll_y, 99);
}

// ---- Flags --------------------------------------------------------------------------------------

TEST_F(CampaignMap, EachLevelShowsItsFlagWithItsFramesAndLight) {
    for (s32 level = 1; level <= 20; ++level) {
        SCOPED_TRACE(level);
        const s32 base = level <= 5 ? 2 : 10;
        for (u32 frame = 0; frame < 5; ++frame) {
            EXPECT_EQ(campaign_level_flag_sprite(level, false, frame * 200 + 199), base + static_cast<s32>(frame % 4));
            EXPECT_EQ(campaign_level_flag_sprite(level, true, frame * 200), base + 4 + static_cast<s32>(frame % 4));
        }
    }
    EXPECT_EQ(campaign_level_flag_sprite(0, false, 0), 0);
    EXPECT_EQ(campaign_level_flag_sprite(21, false, 0), 0); // the campaign's end: no flag
    for (s32 i = 0; i < CAMPAIGN_MAP_BONUS; ++i) {
        SCOPED_TRACE(i);
        const s32 base = i == 5 ? 26 : 18;
        EXPECT_EQ(campaign_bonus_flag_sprite(i, false, 600), base + 3);
        EXPECT_EQ(campaign_bonus_flag_sprite(i, true, 0), base + 4);
    }
}

TEST_F(CampaignMap, BonusFlagsShowAsTheirLevelsAreFoundAndTheMoonIsFull) {
    for (s32 i = 0; i < CAMPAIGN_MAP_BONUS; ++i) EXPECT_EQ(campaign_bonus_flag_shown(i), 0);
    game.bonus_level_found[2] = 1;
    game.full_moon = 1;
    const int expected[CAMPAIGN_MAP_BONUS] = {0, 0, 1, 0, 0, 1};
    for (s32 i = 0; i < CAMPAIGN_MAP_BONUS; ++i) EXPECT_EQ(campaign_bonus_flag_shown(i), expected[i]) << i;
    EXPECT_EQ(campaign_bonus_flag_shown(-1), 0);
    EXPECT_EQ(campaign_bonus_flag_shown(6), 0);
}

struct PickCase {
    const char* name;
    s32 x, y;
    s32 picked;
};

// Level 3's flag at (950, 704), 24 x 32; bonus 103's at (940, 704) and 101's at (872, 556),
// 18 x 24 (both found): the boxes of level 3 and bonus 103 overlap.
TEST_F(CampaignMap, AClickPicksTheFlagWhoseBoxHoldsItTheLastBonusWinning) {
    game.continue_level = 3;
    game.bonus_level_found[1] = 1;
    game.bonus_level_found[3] = 1;
    const PickCase cases[] = {
        {"the flag's bottom row misses", 960, 704, 0},
        {"one pixel above hits", 960, 703, 3},
        {"the top row", 960, 672, 3},
        {"above the top row", 960, 671, 0},
        {"the right edge misses", 974, 690, 0},
        {"the last column", 973, 690, 3},
        {"left of the flag, above the bonus flag", 949, 675, 0},
        {"the bonus flag over the level's", 952, 690, 103},
        {"the level's flag above the bonus box", 952, 675, 3},
        {"bonus 101", 872, 555, 101},
        {"nothing", 100, 100, 0},
    };
    for (const PickCase& c : cases) EXPECT_EQ(campaign_map_pick(c.x, c.y, 24, 32, 18, 24), c.picked) << c.name;
    game.bonus_level_found[3] = 0;
    EXPECT_EQ(campaign_map_pick(952, 690, 24, 32, 18, 24), 3); // a bonus flag not shown is not hit
    game.continue_level = 30; // outside the map: no level flag
    EXPECT_EQ(campaign_map_pick(960, 703, 24, 32, 18, 24), 0);
}

// ---- Scrolling and the ambience ----------------------------------------------------------------

TEST_F(CampaignMap, EdgeScrollingStaysOnTheMap) {
    const struct {
        s32 px, py;
        s32 end_x, end_y; // the scroll after many frames
    } cases[] = {{0, 240, 0, 200}, {639, 240, 640, 200}, {320, 0, 300, 0}, {320, 479, 300, 480},
                 {7, 472, 0, 480}, {632, 7, 640, 0},    {8, 471, 300, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.px * 1000 + c.py);
        map_view = MapView{};
        map_set_scroll(300, 200);
        for (int i = 0; i < 400; ++i) {
            map_edge_scroll(c.px, c.py);
            EXPECT_GE(map_view.speed_x, -48);
            EXPECT_LE(map_view.speed_x, 48);
            map_apply_scroll();
            EXPECT_GE(map_view.scroll_x, 0);
            EXPECT_LE(map_view.scroll_x, 640);
            EXPECT_GE(map_view.scroll_y, 0);
            EXPECT_LE(map_view.scroll_y, 480);
        }
        EXPECT_EQ(map_view.scroll_x, c.end_x);
        EXPECT_EQ(map_view.scroll_y, c.end_y);
    }
    // The speed builds by 8 a frame to 48 and slows by 2 a frame once the pointer leaves.
    map_view = MapView{};
    map_set_scroll(300, 200);
    map_edge_scroll(0, 240);
    EXPECT_EQ(map_view.speed_x, -8);
    map_apply_scroll();
    EXPECT_EQ(map_view.scroll_x, 298);
    EXPECT_EQ(map_view.speed_x, -6);
    map_apply_scroll();
    map_apply_scroll();
    map_apply_scroll();
    EXPECT_EQ(map_view.speed_x, 0);
}

TEST_F(CampaignMap, TheAmbienceMixesByTheConqueredLandInView) {
    const struct {
        s32 scroll_x, scroll_y, campaign_level, mix;
    } cases[] = {
        // The view (488..1128, 306..786) holds levels 1..6, 8 and 12..19: 15 centres.
        {488, 306, 1, 127},
        {488, 306, 6, 10 * 127 / 15},
        {488, 306, 21, 0},
        // The top-left view holds entry 0 (counted conquered) and levels 10, 11, 12, 15, 20.
        {0, 0, 1, 5 * 127 / 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(campaign_ambience_mix(c.scroll_x, c.scroll_y, c.campaign_level), c.mix)
            << c.scroll_x << "," << c.scroll_y << " level " << c.campaign_level;
}

// ---- The pictures -------------------------------------------------------------------------------

// An overlay whose row r is: 10 + r opaque pixels (colour r + 1), a gap of 100, 30 pixels of
// colour 200, a gap reaching past x 960.
std::vector<u8> overlay_fixture() {
    std::vector<u8> table(MAP_OVERLAY_TABLE_SIZE), rows;
    const auto put = [](std::vector<u8>& out, u32 v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
    };
    for (u32 r = 0; r < static_cast<u32>(MAP_OVERLAY_HEIGHT); ++r) {
        const u32 at = static_cast<u32>(rows.size());
        std::memcpy(table.data() + r * 4, &at, 4);
        const u32 first = 10 + r % 200;
        put(rows, first);
        rows.insert(rows.end(), first, static_cast<u8>(r % 200 + 1));
        put(rows, 100);
        put(rows, 30);
        rows.insert(rows.end(), 30, 200);
        put(rows, 960);
    }
    table.insert(table.end(), rows.begin(), rows.end());
    return table;
}

class MapPictures : public CampaignMap {
  protected:
    void SetUp() override {
        CampaignMap::SetUp();
        picture_.resize(MAP_PICTURE_SIZE);
        for (s32 y = 0; y < MAP_PICTURE_HEIGHT; ++y)
            for (s32 x = 0; x < MAP_PICTURE_WIDTH; ++x)
                picture_[static_cast<size_t>(y * MAP_PICTURE_WIDTH + x)] = static_cast<u8>((x / 8 + y / 8 * 3) % 251);
        drive_.write("LDATA/VLMAP07.RAW", picture_);
        drive_.write("LDATA/VLWIND07.DAT", overlay_fixture());
        palette_.assign(768, 0);
        for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = static_cast<u8>(i % 64);
        drive_.write("LDATA/VLMAP07.PAL", palette_);
        std::memset(frontend_palette, 7, sizeof frontend_palette);
        work_.assign(640 * 480, 0);
        saved_screen_ = ztDisplay.work_screen;
        saved_w_ = ztDisplay.work_width;
        saved_h_ = ztDisplay.work_height;
        ztDisplay.work_screen = work_.data();
        ztDisplay.work_width = 640;
        ztDisplay.work_height = 480;
    }
    void TearDown() override {
        ztDisplay.work_screen = saved_screen_;
        ztDisplay.work_width = saved_w_;
        ztDisplay.work_height = saved_h_;
        CampaignMap::TearDown();
    }
    u8 at(s32 x, s32 y) const { return picture_[static_cast<size_t>(y * MAP_PICTURE_WIDTH + x)]; }
    u8 screen(s32 x, s32 y) const { return work_[static_cast<size_t>(y * 640 + x)]; }

    map_test::TempDrive drive_;
    std::vector<u8> picture_, palette_, work_;
    u8* saved_screen_ = nullptr;
    s32 saved_w_ = 0, saved_h_ = 0;
};

TEST_F(MapPictures, TheMapsPaletteStandsInForTheFrontEndsUntilTheMemoryIsCleared) {
    ASSERT_EQ(map_load_pictures(7), 1);
    EXPECT_EQ(std::memcmp(frontend_palette, palette_.data(), 768), 0);
    ASSERT_NE(map_picture(), nullptr);
    EXPECT_EQ(std::memcmp(map_picture(), picture_.data(), MAP_PICTURE_SIZE), 0);
    map_clear_memory();
    EXPECT_EQ(map_picture(), nullptr);
    for (u8 c : frontend_palette) ASSERT_EQ(c, 7);
}

TEST_F(MapPictures, FilesThatDoNotFitAreRefusedWithTheirReports) {
    const struct {
        const char* name;
        const char* file;
        std::vector<u8> bytes;
        const char* report;
    } cases[] = {
        {"a picture too long", "LDATA/VLMAP07.RAW", std::vector<u8>(MAP_PICTURE_SIZE + 1, 1),
         "Not enough memory in game structure for map"},
        {"a picture too short", "LDATA/VLMAP07.RAW", std::vector<u8>(1000, 1), "Unable to load MAP SCREEN"},
        {"an overlay shorter than its table", "LDATA/VLWIND07.DAT", std::vector<u8>(100, 0),
         "Unable to load MAP WINDOW after generate"},
        {"an overlay beyond its room", "LDATA/VLWIND07.DAT", std::vector<u8>(MAP_OVERLAY_CAPACITY + 1, 0),
         "Unable to load MAP WINDOW after generate"},
        {"a short palette", "LDATA/VLMAP07.PAL", std::vector<u8>(767, 0), "Unable to load MAP SCREEN PALETTE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive_.write("LDATA/VLMAP07.RAW", picture_);
        drive_.write("LDATA/VLWIND07.DAT", overlay_fixture());
        drive_.write("LDATA/VLMAP07.PAL", palette_);
        drive_.write(c.file, c.bytes);
        report_error_reset();
        EXPECT_EQ(map_load_pictures(7), 0);
        EXPECT_THAT(report_error_last(), ::testing::HasSubstr(c.report));
        EXPECT_EQ(map_picture(), nullptr);
        for (u8 v : frontend_palette) ASSERT_EQ(v, 7);
    }
    EXPECT_EQ(map_load_pictures(8), 0); // no such map
}

TEST_F(MapPictures, ThePictureShowsTheWindowAtTheScrollAndTheOverlayMovesAtHalfSpeed) {
    ASSERT_EQ(map_load_pictures(7), 1);
    map_set_scroll(100, 60);
    map_draw_picture();
    for (s32 y : {0, 17, 479})
        for (s32 x : {0, 333, 639}) EXPECT_EQ(screen(x, y), at(100 + x, 60 + y)) << x << "," << y;
    // Overlay row r = 30 + j, origin b = 50: its first run (10 + r pixels) is cut at b, so only
    // rows with r >= 41 show some of it; the run of colour 200 lies at 10 + r + 100 .. + 30.
    map_draw_overlay();
    for (s32 j : {0, 20, 100, 300}) {
        SCOPED_TRACE(j);
        const s32 r = 30 + j, first = 10 + r % 200;
        for (s32 x = 0; x < 640; ++x) {
            const s32 ox = x + 50;
            u8 expected = at(100 + x, 60 + j);
            if (ox < first) expected = static_cast<u8>(r % 200 + 1);
            if (ox >= first + 100 && ox < first + 130) expected = 200;
            ASSERT_EQ(screen(x, j), expected) << "x " << x;
        }
    }
}

TEST_F(MapPictures, AnOverlayWhoseRowsRunOutOfTheFileStopsAtItsEnd) {
    std::vector<u8> overlay = overlay_fixture();
    // Row 0 points far beyond the file; row 1's run claims more bytes than there are.
    const u32 far = 0x7FFFFFF0u;
    std::memcpy(overlay.data(), &far, 4);
    u32 row1;
    std::memcpy(&row1, overlay.data() + 4, 4);
    const u32 huge = 0xFFFFFFF0u;
    std::memcpy(overlay.data() + MAP_OVERLAY_TABLE_SIZE + row1, &huge, 4);
    drive_.write("LDATA/VLWIND07.DAT", overlay);
    ASSERT_EQ(map_load_pictures(7), 1);
    map_set_scroll(0, 0);
    map_draw_picture();
    map_draw_overlay();
    EXPECT_EQ(screen(5, 0), at(5, 0)); // row 0 draws nothing
    EXPECT_EQ(screen(5, 1), 2);        // row 1 draws what the file holds
}

TEST_F(MapPictures, TheZoomFillsTheScreenAroundItsCentreRepeatingTheCentreRow) {
    ASSERT_EQ(map_load_pictures(7), 1);
    map_set_scroll(400, 300);
    const s32 cx = 700, cy = 500, sx = 300, sy = 200;
    // z = 0 and z = 1 are (almost) the plain picture; z = 240 enlarges 16-fold.
    std::fill(work_.begin(), work_.end(), 255);
    map_draw_zoomed(cx, cy, 0);
    for (s32 y : {0, 199, 200, 201, 479})
        for (s32 x : {0, 299, 300, 301, 639}) {
            const s32 py = y <= sy ? y + 300 : y + 299; // the row below the centre repeats it
            EXPECT_EQ(screen(x, y), at(x + 400, py)) << x << "," << y;
        }
    map_draw_zoomed(cx, cy, 240);
    EXPECT_EQ(screen(sx, sy), at(cx, cy));
    EXPECT_EQ(screen(sx + 16, sy), at(cx + 1, cy));
    EXPECT_EQ(screen(sx - 16, sy), at(cx - 1, cy));
    EXPECT_EQ(screen(sx, sy + 17), at(cx, cy + 1));
    EXPECT_EQ(screen(639, 479), at(cx + (339 * 16 >> 8), cy + (278 * 16 >> 8)));
    EXPECT_EQ(screen(0, 0), at(cx - (300 * 16 >> 8), cy - (200 * 16 >> 8)));
    for (u8 v : work_) ASSERT_NE(v, 255); // every pixel filled
}

} // namespace
