// The panel overlays: chat messages sent through the packet action and expired as the turn
// update does, the bonus timer's text, the Armageddon count, the gold digits' places, the
// marks on the mini-map, and the brightness palettes loaded from the built data set.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/interface/panel.h"
#include "game/interface/panmap.h"
#include "game/render/draw.h"
#include "game/render/overlays.h"
#include "library/dos/display.h"
#include "tests/game/render/level_view.h"
#include "tests/packed_value.h"
#include "tests/whole/data_set.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A player ends typing a message: the packet action every machine applies in the same turn.
void overlays_send_message(s32 player, const std::string& text) {
    Player* p = player_get(u32(player));
    char* typed = player_chat_text(p);
    std::memset(typed, 0, PLAYER_CHAT_TEXT_SIZE);
    std::memcpy(typed, text.data(), std::min<size_t>(text.size(), PLAYER_CHAT_TEXT_SIZE - 1));
    p->player_flags = u8(p->player_flags | PLF_TYPING);
    packet_set_action(player_packet(p), 14, 0, 0);
    packet_global_actions(player);
}

class OverlaysChat : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = u8(p);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    std::string texts() const {
        std::string all;
        for (s32 i = 0; i < game.chat_message_count; ++i) {
            if (i) all += "|";
            all += game.chat_messages[i].text;
        }
        return all;
    }
};

TEST_F(OverlaysChat, MessagesArriveNewestFirstAndLeaveAfter400Turns) {
    struct Event {
        u32 turn;
        s32 sender; // -1: only the turn passes (the turn update's expiry)
        const char* text;
        const char* shown; // the list after it, newest first
    };
    const Event events[] = {
        {10, 1, "one", "one"},
        {10, 2, "two", "two|one"},
        {10, 3, "three", "three|two|one"},
        {11, 0, "four", "four|three|two"},
        {410, -1, "", "four|three|two"},
        {411, -1, "", "four"},
        {412, -1, "", ""},
        {500, 2, "late", "late"},
        {900, -1, "", "late"},
        {901, -1, "", ""},
    };
    for (const Event& e : events) {
        game.GameTurn = e.turn;
        if (e.sender >= 0)
            overlays_send_message(e.sender, e.text);
        else
            chat_messages_expire();
        EXPECT_EQ(texts(), e.shown) << "turn " << e.turn << " " << e.text;
    }
}

TEST_F(OverlaysChat, AMessageKeepsItsSenderTurnAndAtMost63Characters) {
    game.GameTurn = 77;
    overlays_send_message(3, std::string(70, 'x'));
    ASSERT_EQ(v(game.chat_message_count), 1);
    EXPECT_EQ(std::string(game.chat_messages[0].text), std::string(63, 'x'));
    EXPECT_EQ(v(game.chat_messages[0].sender), 3);
    EXPECT_EQ(v(game.chat_messages[0].turn), 77u);
    EXPECT_EQ(player_chat_text(player_get(3))[0], '\0') << "the typed text is cleared";
    // A count beyond the list, as a damaged record may hold, counts as the full list.
    game.chat_message_count = 200;
    game.GameTurn = 1000;
    chat_messages_expire();
    EXPECT_EQ(v(game.chat_message_count), 0);
}

TEST(OverlaysTimers, TheBonusTimerShowsHalfTheTurnsLeft) {
    struct Case {
        u32 end, now;
        const char* text;
    } cases[] = {
        {1000, 0, "00500"}, {1001, 0, "00500"}, {5, 4, "00000"}, {0, 10, "00000"},
        {300000, 0, "49999"}, {2468, 1234, "00617"},
    };
    for (const Case& c : cases) {
        char text[16];
        bonus_timer_text(c.end, c.now, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.end << " - " << c.now;
    }
}

TEST(OverlaysTimers, TheArmageddonCountIsNegativeThenZeroThenCountsDown) {
    std::memset(&game, 0, sizeof game);
    game.armageddon_start_turn = 1000;
    game.armageddon_countdown = 200;
    game.armageddon_end_turn = 3000;
    struct Case {
        u32 turn;
        s32 count;
    } cases[] = {{1000, -200}, {1100, -100}, {1199, -1}, {1200, 0}, {2799, 0}, {2800, 200}, {2999, 1}, {3000, 0}};
    for (const Case& c : cases) EXPECT_EQ(armageddon_countdown(c.turn), c.count) << "turn " << c.turn;
    // The box shows the count halved toward zero: -1 and 1 both show as 0.
    EXPECT_EQ(armageddon_countdown(1199) / 2, 0);
    std::memset(&game, 0, sizeof game);
}

TEST(OverlaysGold, DigitsAreCentredOnTheGivenPlace) {
    const s32 w = 14;
    const s32 expected[4] = {60 - 3 * w / 2, 60 - w / 2, 60 + w / 2, 60 + 3 * w / 2};
    for (s32 k = 0; k < 4; ++k) EXPECT_EQ(panel_gold_digit_x(60, 4, k, w), expected[k]) << "digit " << k;
    EXPECT_EQ(panel_gold_digit_x(60, 1, 0, w), 60) << "a single digit stands at x";
}

// ---- Marks on the mini-map ----------------------------------------------------------------------

constexpr s32 kOverlaysW = 200, kOverlaysH = 160;
constexpr u8 kOverlaysBackdrop = 7;

class OverlaysMarks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        saved_display_ = ztDisplay;
        saved_scale_ = pixel_scale;
        pixel_scale = 1;
        screen_.assign(size_t(kOverlaysW) * kOverlaysH, kOverlaysBackdrop);
        ztDisplay.work_screen = screen_.data();
        ztDisplay.work_width = kOverlaysW;
        ztDisplay.work_height = kOverlaysH;
        my_player_number = 0;
        Player& p = game.players[0];
        p.saved_view[0] = 10;
        p.saved_view[1] = 12;
        player_set_current_camera(&p, CAMERA_SLOT_DUNGEON);
        p.cameras[CAMERA_SLOT_DUNGEON].position = MapPosition{128 * 256 + 128, 128 * 256 + 128, 0};
        std::memset(minimap_classes, 0, sizeof minimap_classes);
        gui_trap_kind_hovered = 255;
        minimap_forget_screen();
    }
    void TearDown() override {
        ztDisplay = saved_display_;
        pixel_scale = saved_scale_;
        minimap_forget_screen();
        std::memset(&game, 0, sizeof game);
    }
    Thing* creature(s32 number, s32 owner, s32 stl_x, s32 stl_y, bool revealed) {
        Thing* t = &game.things[number];
        t->in_use_flags = TF_IN_USE;
        t->thing_class = TCls_Creature;
        t->owner = s8(owner);
        t->model = 1;
        t->position = MapPosition{u16(stl_x * 256 + 128), u16(stl_y * 256 + 128), 0};
        if (revealed) map_element_at(stl_x, stl_y)->data |= 1u << MAPEL_REVEALED_SHIFT;
        return t;
    }
    // Draws the mini-map and its marks for the turn; the pixel of the circle's box.
    void draw(u32 turn) {
        game.GameTurn = turn;
        std::fill(screen_.begin(), screen_.end(), u8(kOverlaysBackdrop));
        draw_panel_minimap(10, 12, 256);
        minimap_overlay_draw(256);
    }
    u8 pixel(s32 x, s32 y) const { return screen_[size_t(12 + y) * kOverlaysW + 10 + x]; }
    s32 changed_pixels() const {
        s32 n = 0;
        for (u8 c : screen_) n += c != kOverlaysBackdrop;
        return n;
    }

    std::vector<u8> screen_;
    DisplayRecord saved_display_{};
    u16 saved_scale_ = 1;
};

TEST_F(OverlaysMarks, CreaturesShowInTheirOwnersColoursAndFlash) {
    struct Case {
        const char* what;
        s32 owner;
        u32 turn;
        bool revealed;
        u8 colour; // kOverlaysBackdrop: no mark
    } cases[] = {
        {"the keeper's creature, bit 2 clear", 0, 0, true, 132},
        {"the keeper's creature, bit 2 set", 0, 4, true, 1},
        {"a rival's creature, bit 2 clear", 1, 1, true, 92},
        {"a rival's creature, bit 2 set", 1, 5, true, 31},
        {"a neutral creature at turn 0", 5, 0, true, 92},
        {"a neutral creature at turn 1", 5, 1, true, 164},
        {"a creature on ground not seen", 1, 0, false, kOverlaysBackdrop},
    };
    for (const Case& c : cases) {
        SetUp();
        creature(1, c.owner, 128 + 5, 128 - 7, c.revealed);
        draw(c.turn);
        EXPECT_EQ(pixel(58 + 5, 58 - 7), c.colour) << c.what;
    }
}

TEST_F(OverlaysMarks, TheHeartLineMarchesTowardTheHeartOnlyWhenThereIsOne) {
    // The dots are the translucency table's colour 15 over the backdrop.
    const u8 kept = ghost_table[15 * 256 + kOverlaysBackdrop];
    ghost_table[15 * 256 + kOverlaysBackdrop] = 200;
    draw(0);
    EXPECT_EQ(changed_pixels(), 0) << "no marks, no heart: nothing but the backdrop";
    Thing* heart = &game.things[9];
    heart->in_use_flags = TF_IN_USE;
    heart->thing_class = TCls_Object;
    heart->model = 5;
    heart->position = MapPosition{128 * 256 + 128, (128 - 40) * 256 + 128, 0};
    game.dungeons[0].heart_thing = 9;
    draw(0);
    s32 dots = 0;
    for (s32 y = 0; y < 58; ++y) dots += pixel(58, y) != kOverlaysBackdrop;
    EXPECT_GE(dots, 5) << "dots straight up toward the heart";
    for (s32 y = 0; y < 58; ++y)
        if (pixel(58, y) != kOverlaysBackdrop) {
            EXPECT_EQ(pixel(58, y), 200) << "a translucent dot, row " << y;
        }
    for (s32 y = 60; y < 116; ++y) EXPECT_EQ(pixel(58, y), kOverlaysBackdrop) << "none away from it, row " << y;
    ghost_table[15 * 256 + kOverlaysBackdrop] = kept;
}

// ---- The brightness palettes ------------------------------------------------------------------

class OverlaysPalette : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-overlays-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    void SetUp() override { ASSERT_EQ(view_.open(root_, 1, 640, 400), ""); }
    void TearDown() override { view_.close(); }
    static std::string file(const char* name) {
        std::ifstream in(root_ / "C" / "VORLAK" / "DATA" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static fs::path root_;
    level_view::LevelView view_;
};
fs::path OverlaysPalette::root_;

TEST_F(OverlaysPalette, ANumberOutsideZeroToFourLoadsTheNearestFile) {
    struct Case {
        s32 number;
        const char* file;
        s32 kept;
    } cases[] = {{9, "pal00004.dat", 4}, {-3, "pal00000.dat", 0}, {2, "pal00002.dat", 2}, {255, "pal00004.dat", 4}};
    for (const Case& c : cases) {
        ASSERT_EQ(palette_file_load(c.number, 0), 1) << c.number;
        const std::string expected = file(c.file);
        ASSERT_EQ(expected.size(), 768u) << c.file;
        EXPECT_EQ(std::memcmp(game_palette, expected.data(), 768), 0) << c.number << " loads " << c.file;
        EXPECT_EQ(palette_number_get(), c.kept);
        EXPECT_EQ(v(game_settings.palette_level), c.kept) << "the settings keep the number taken";
    }
}

TEST_F(OverlaysPalette, AMissingFileLeavesThePaletteAsItWas) {
    ASSERT_EQ(palette_file_load(1, 0), 1);
    u8 before[768];
    std::memcpy(before, game_palette, 768);
    fs::remove(root_ / "C" / "VORLAK" / "DATA" / "pal00003.dat");
    EXPECT_EQ(palette_file_load(3, 0), 0);
    EXPECT_EQ(std::memcmp(game_palette, before, 768), 0);
}

} // namespace
