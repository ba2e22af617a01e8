// The panel overlays: chat messages sent through the packet action and expired as the turn
// update does, the bonus timer's text, the Armageddon count, the gold digits' places, the
// marks on the mini-map, the room status box's bars, and the brightness palettes loaded from
// the built data set.
#include <gtest/gtest.h>

#include "game/core/create.h"
#include "game/core/file.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/creatures/workshop.h"
#include "game/fabric/room.h"
#include "game/interface/panel.h"
#include "game/interface/panmap.h"
#include "game/render/draw.h"
#include "game/render/overlays.h"
#include "library/dos/display.h"
#include "tests/game/render/level_one_suite.h"
#include "tests/packed_value.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A player ends typing a message: the packet action every machine applies in the same turn.
void overlays_send_message(s32 player, const std::string& text) {
    // Puts the text in the player's own typing buffer and then runs the packet action on it, so a
    // test message takes the game's path into the list and is stamped with the current GameTurn.
    Player* p = player_get(u32(player));
    char* typed = player_chat_text(p);
    std::memset(typed, 0, PLAYER_CHAT_TEXT_SIZE);
    // Copies at most one byte less than the buffer. With the clearing above, the last byte stays
    // zero and even an overlong text is terminated.
    std::memcpy(typed, text.data(), std::min<size_t>(text.size(), PLAYER_CHAT_TEXT_SIZE - 1));
    p->player_flags = u8(p->player_flags | PLF_TYPING);
    packet_set_action(player_packet(p), 14, 0, 0);
    // Applies the packet at once, so the message is in the list when the helper returns.
    packet_global_actions(player);
}

// Works on the global game record, zeroed before and after each test so that no message or turn
// leaks into the next one.
class OverlaysChat : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        // The zeroed record would give every player number 0, so each gets its own index back; the
        // tests check senders by number.
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = u8(p);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    // Joins the listed messages with a bar in list order, so one string comparison checks the
    // count, the order and the texts together.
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
    // The list holds three messages, so "four" pushes out "one". A message stays while its age is
    // at most 400 turns: those of turn 10 are still there at 410 (age 400) and gone at 411, while
    // "four" of turn 11 lasts one turn longer. "late" repeats this on its own, staying at 900 and
    // leaving at 901.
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
        // The turn is set before the send or the expiry, since both go by GameTurn: one stamps the
        // message with it, the other measures ages from it.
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
    // Seventy letters are more than the typing buffer takes, so 63 must arrive, followed by the
    // terminator.
    overlays_send_message(3, std::string(70, 'x'));
    ASSERT_EQ(v(game.chat_message_count), 1);
    EXPECT_EQ(std::string(game.chat_messages[0].text), std::string(63, 'x'));
    EXPECT_EQ(v(game.chat_messages[0].sender), 3);
    EXPECT_EQ(v(game.chat_messages[0].turn), 77u);
    EXPECT_EQ(player_chat_text(player_get(3))[0], '\0') << "the typed text is cleared";
    // A count beyond the list, as a damaged record may hold, counts as the full list.
    game.chat_message_count = 200;
    // At turn 1000 the message of turn 77 is 923 turns old, and the unused entries, still zeroed,
    // are older yet. The whole list must therefore empty, whatever count it started from.
    game.GameTurn = 1000;
    chat_messages_expire();
    EXPECT_EQ(v(game.chat_message_count), 0);
}

// The text is half of end minus now, rounded down, in five digits: 2468 - 1234 = 1234 gives 00617,
// and 1001 gives 00500 just as 1000 does. An end already passed gives 00000 instead of wrapping
// around as unsigned numbers would. Half of 300000 would need six digits, and the text stops at
// 49999.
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
    // This test has no fixture, so it clears the global record itself, here and again at its end.
    std::memset(&game, 0, sizeof game);
    game.armageddon_start_turn = 1000;
    game.armageddon_countdown = 200;
    game.armageddon_end_turn = 3000;
    // The first count runs up to start + countdown = 1200, so turn 1100 gives 1100 - 1200 = -100.
    // From there it is 0 until 200 turns before the end. Turn 2800 then gives 3000 - 2800 = 200,
    // falling to 0 at turn 3000.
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
    // With a width of 14 the four places are 39, 53, 67 and 81: one digit width apart and balanced
    // around 60. An even number of digits leaves the given place between the middle two.
    const s32 expected[4] = {60 - 3 * w / 2, 60 - w / 2, 60 + w / 2, 60 + 3 * w / 2};
    for (s32 k = 0; k < 4; ++k) EXPECT_EQ(panel_gold_digit_x(60, 4, k, w), expected[k]) << "digit " << k;
    EXPECT_EQ(panel_gold_digit_x(60, 1, 0, w), 60) << "a single digit stands at x";
}

// ---- Marks on the mini-map ----------------------------------------------------------------------

constexpr s32 kOverlaysW = 200, kOverlaysH = 160;
// A pixel still holding this value counts as unmarked, so a colour expected of a mark must differ
// from it.
constexpr u8 kOverlaysBackdrop = 7;

// Draws into a small buffer of its own in place of the screen, with the camera on the middle of
// subtile (128, 128), so that a mark's pixel follows directly from its distance to that subtile.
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
        // The same corner as draw() passes to the mini-map and pixel() adds to its coordinates;
        // the three must change together.
        p.saved_view[0] = 10;
        p.saved_view[1] = 12;
        player_set_current_camera(&p, CAMERA_SLOT_DUNGEON);
        p.cameras[CAMERA_SLOT_DUNGEON].position = MapPosition{128 * 256 + 128, 128 * 256 + 128, 0};
        std::memset(minimap_classes, 0, sizeof minimap_classes);
        // 255 stands for no kind hovered, here and for creatures below; 0 would not do, as it is a
        // number like the others.
        gui_trap_kind_hovered = 255;
        gui_creature_kind_hovered = 255;
        minimap_forget_screen();
    }
    void TearDown() override {
        ztDisplay = saved_display_;
        pixel_scale = saved_scale_;
        gui_creature_kind_hovered = 255;
        minimap_forget_screen();
        std::memset(&game, 0, sizeof game);
    }
    Thing* creature(s32 number, s32 owner, s32 stl_x, s32 stl_y, bool revealed) {
        Thing* t = &game.things[number];
        t->in_use_flags = TF_IN_USE;
        t->thing_class = TCls_Creature;
        t->owner = s8(owner);
        t->model = 1;
        // The added 128 is half a subtile, which puts the creature in the middle of its subtile.
        t->position = MapPosition{u16(stl_x * 256 + 128), u16(stl_y * 256 + 128), 0};
        // Sets the lowest of the revealed bits, which is the one for player 0, the local player
        // here. The rest of the element's data is kept.
        if (revealed) map_element_at(stl_x, stl_y)->data |= 1u << MAPEL_REVEALED_SHIFT;
        return t;
    }
    // Draws the mini-map and its marks for the turn; the pixel of the circle's box.
    void draw(u32 turn) {
        game.GameTurn = turn;
        // Wipes the marks of an earlier draw, so that the pixels read afterwards belong to this
        // turn alone.
        std::fill(screen_.begin(), screen_.end(), u8(kOverlaysBackdrop));
        // The map goes first and the marks over it; the other way round the map could cover them.
        draw_panel_minimap(10, 12, 256);
        minimap_overlay_draw(256);
    }
    // Takes coordinates within the mini-map's box, whose centre is (58, 58): pixel(63, 51) reads
    // the buffer at column 73, row 63.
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
    // Bit 2 of the turn is set for four turns in every eight, so turns 4 and 5 show the second
    // colour and turns 0 and 1 the first. The neutral creature differs already between turns 0 and
    // 1, so its colour does not wait for that bit.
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
        // Starts each case from a zeroed game. Without this the ground revealed by the earlier
        // cases would still be revealed in the last one, which expects no mark.
        SetUp();
        creature(1, c.owner, 128 + 5, 128 - 7, c.revealed);
        draw(c.turn);
        // The creature stands 5 subtiles right of the camera and 7 above it. At this zoom a
        // subtile is one pixel, so its mark is at (58 + 5, 58 - 7) = (63, 51).
        EXPECT_EQ(pixel(58 + 5, 58 - 7), c.colour) << c.what;
    }
}

TEST_F(OverlaysMarks, TheKeepersCreaturesOfTheHoveredKindFlashAPlusSign) {
    // The creature is of model 1, so only a hover record of 1 matches it. On odd turns the plus
    // sign replaces the usual mark whatever bit 2 says: turn 5 would otherwise give colour 1 in
    // the centre, but gives 31. On even turns the usual mark returns without arms.
    struct Case {
        const char* what;
        s32 owner;
        u8 hovered; // the creatures tab's hover record
        u32 turn;
        u8 centre, arms; // kOverlaysBackdrop: no arms
    } cases[] = {
        {"the hovered kind, odd turn, bit 2 clear", 0, 1, 1, 31, 1},
        {"the hovered kind, odd turn, bit 2 set", 0, 1, 5, 31, 1},
        {"the hovered kind, even turn", 0, 1, 2, 132, kOverlaysBackdrop},
        {"another kind hovered", 0, 2, 1, 132, kOverlaysBackdrop},
        {"nothing hovered", 0, 255, 1, 132, kOverlaysBackdrop},
        {"a rival's creature of the hovered kind", 1, 1, 1, 92, kOverlaysBackdrop},
    };
    for (const Case& c : cases) {
        SetUp();
        creature(1, c.owner, 128 + 5, 128 - 7, true);
        // Must follow SetUp, which sets the hover record back to 255.
        gui_creature_kind_hovered = c.hovered;
        draw(c.turn);
        const s32 x = 58 + 5, y = 58 - 7;
        EXPECT_EQ(pixel(x, y), c.centre) << c.what;
        const s32 arms[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& a : arms) EXPECT_EQ(pixel(a[0], a[1]), c.arms) << c.what << " at " << a[0] << ", " << a[1];
    }
}

TEST_F(OverlaysMarks, TheHeartLineMarchesTowardTheHeartOnlyWhenThereIsOne) {
    // The dots are the translucency table's colour 15 over the backdrop.
    const u8 kept = ghost_table[15 * 256 + kOverlaysBackdrop];
    // Gives the blend of colour 15 over the backdrop a value of its own, so a dot drawn through
    // the table can be told from one drawn in plain colour 15. The table outlives the test, hence
    // the old entry is put back at the end.
    ghost_table[15 * 256 + kOverlaysBackdrop] = 200;
    draw(0);
    EXPECT_EQ(changed_pixels(), 0) << "no marks, no heart: nothing but the backdrop";
    Thing* heart = &game.things[9];
    heart->in_use_flags = TF_IN_USE;
    heart->thing_class = TCls_Object;
    heart->model = 5;
    // Forty subtiles straight above the camera, so the line runs up column 58 and can be checked
    // by reading that single column.
    heart->position = MapPosition{128 * 256 + 128, (128 - 40) * 256 + 128, 0};
    game.dungeons[0].heart_thing = 9;
    draw(0);
    s32 dots = 0;
    for (s32 y = 0; y < 58; ++y) dots += pixel(58, y) != kOverlaysBackdrop;
    // A lower bound instead of an exact count, because the dots move along the line with the turn.
    EXPECT_GE(dots, 5) << "dots straight up toward the heart";
    for (s32 y = 0; y < 58; ++y)
        if (pixel(58, y) != kOverlaysBackdrop) {
            EXPECT_EQ(pixel(58, y), 200) << "a translucent dot, row " << y;
        }
    // Rows 58 and 59, at the centre itself, belong to neither check.
    for (s32 y = 60; y < 116; ++y) EXPECT_EQ(pixel(58, y), kOverlaysBackdrop) << "none away from it, row " << y;
    ghost_table[15 * 256 + kOverlaysBackdrop] = kept;
}

// ---- The room status box ----------------------------------------------------------------------

// Rooms as a level's slab map holds them, made into records by the level loader's own routine.
class OverlaysRoomStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        // The tables and pools are set up after the clearing, which would otherwise wipe what they
        // put in the game record; the hoards and rooms are created from them.
        init_pointer_tables();
        pools_clear();
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        game.room_slab_capacity = 5;
        // These constants lie outside the game record, so clearing that does not restore them; the
        // old amount is kept for TearDown.
        kept_pot_ = create_constants.gold_pot_amount;
        create_constants.gold_pot_amount = 100;
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_set_ceiling(map_element_at(x, y), 8);
    }
    void TearDown() override {
        create_constants.gold_pot_amount = kept_pot_;
        std::memset(&game, 0, sizeof game);
    }
    // Slabs x0..x1, y0..y1 of the room kind (its floor flagged as room) inside a wall of the owner.
    static void walled_room(u8 room_kind, s32 x0, s32 y0, s32 x1, s32 y1) {
        // Goes one slab beyond the room on every side for the wall: a room of 10..12 fills slabs
        // 9..13. Rooms side by side therefore need a gap, or one's wall would overwrite the
        // other's floor.
        for (s32 y = y0 - 1; y <= y1 + 1; ++y)
            for (s32 x = x0 - 1; x <= x1 + 1; ++x) {
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                SlabMapEntry* e = slab_map_entry(x, y);
                e->kind = inside ? room_kind_info[room_kind].slab_kind : u8(SlK_WALL_A);
                e->owner = 0;
                if (!inside) continue;
                // A slab is 3 x 3 subtiles and each carries its own room flag, so slab 10 covers
                // subtiles 30 to 32.
                for (s32 sy = 0; sy < 3; ++sy)
                    for (s32 sx = 0; sx < 3; ++sx) map_element_at(3 * x + sx, 3 * y + sy)->flags |= MAPFL_ROOM;
            }
    }
    // A hoard of the gold on every slab of x0..x1, y0..y1, as a saved level holds them.
    static void hoards(s32 x0, s32 y0, s32 x1, s32 y1, s32 gold) {
        for (s32 y = y0; y <= y1; ++y)
            for (s32 x = x0; x <= x1; ++x) {
                // A slab is 3 x 256 = 768 position units wide, and 384 is half of that: the hoard
                // lies in the slab's middle.
                const MapPosition pos{u16(x * 768 + 384), u16(y * 768 + 384), 0};
                Thing* hoard = thing_new_object(&pos, gold_hoard_models[2], 0, -1);
                // A failed assertion leaves only this helper, not the test that called it.
                ASSERT_NE(hoard, nullptr);
                hoard->gold_amount = u32(gold);
            }
    }
    // The values are the empty part of each bar in tenths: 0 is a full bar and 10 an empty one.
    static std::vector<s32> tenths(const Room* room) {
        s32 empty[3];
        room_status_empty_tenths(room, empty);
        return {empty[0], empty[1], empty[2]};
    }
    s32 kept_pot_ = 0;
};

TEST_F(OverlaysRoomStatus, TheSecondBarShowsWhatTheRoomStores) {
    const s32 step = gold_hoard_step();
    // Two treasure rooms of 3 x 3 walled slabs (capacity 45, 5 hoard steps a slab): one with 3
    // steps of gold on every slab, one with all its hoards may hold, which shows as 4 steps a
    // slab in the used capacity but fills the second bar. A workshop with 2 crates; and two
    // portals, whose kind data holds the entrance list, not an amount.
    walled_room(RoK_TREASURE, 10, 10, 12, 12);
    hoards(10, 10, 12, 12, 3 * step);
    walled_room(RoK_TREASURE, 20, 10, 22, 12);
    hoards(20, 10, 22, 12, 5 * step);
    walled_room(RoK_WORKSHOP, 30, 10, 32, 12);
    walled_room(RoK_ENTRANCE, 40, 10, 40, 10);
    walled_room(RoK_ENTRANCE, 44, 10, 44, 10);
    // Slabs, flags and hoards are all in place before the rooms are made from them.
    rooms_from_slab_map();
    Room* workshop = get_room_at_subtile(3 * 31, 3 * 11);
    ASSERT_NE(workshop, nullptr);
    ASSERT_EQ(v(workshop->total_capacity), 4) << "the workshop's rule on a floor without columns";
    // Two of the four places filled leave half the room empty, the 5 tenths expected below.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(room_add_stored_item(workshop), 1);

    // Three steps on nine slabs use 27 of 45, leaving 18, or 4 tenths. The full treasury counts 4
    // x 9 = 36 of 45, leaving 2 tenths, though its second bar has nothing empty. A portal uses
    // none of its capacity, so its first bar is empty, and its second must read full instead of
    // following the list in its kind data.
    struct Case {
        const char* what;
        s32 slab_x, slab_y;
        std::vector<s32> empty; // tenths: used capacity, what it stores, efficiency
    } cases[] = {
        {"a treasury three fifths full", 11, 11, {4, 4, 0}},
        {"a full treasury", 21, 11, {2, 0, 0}},
        {"a workshop with 2 of 4 crates", 31, 11, {5, 5, 0}},
        {"an empty portal", 40, 10, {10, 0, 0}},
        {"another, its kind data linked to the first", 44, 10, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        // The added 1 picks the middle subtile of the slab.
        const Room* room = get_room_at_subtile(3 * c.slab_x + 1, 3 * c.slab_y + 1);
        ASSERT_NE(room, nullptr) << c.what;
        EXPECT_EQ(tenths(room), c.empty) << c.what;
    }
}

// ---- The brightness palettes ------------------------------------------------------------------

class OverlaysPalette : public level_view::LevelOneSuite<OverlaysPalette> {
  public:
    static constexpr const char* kFolderName = "overlays";

  protected:
    static std::string file(const char* name) {
        // Read as binary, so that no byte is changed on the way. A file that cannot be opened
        // gives an empty string, which the size check in the test catches.
        std::ifstream in(root_ / "C" / "VORLAK" / "DATA" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(OverlaysPalette, ANumberOutsideZeroToFourLoadsTheNearestFile) {
    // Numbers are brought into 0..4 before the file is chosen: 9 and 255 become 4, -3 becomes 0,
    // and 2 stays.
    struct Case {
        s32 number;
        const char* file;
        s32 kept;
    } cases[] = {{9, "pal00004.dat", 4}, {-3, "pal00000.dat", 0}, {2, "pal00002.dat", 2}, {255, "pal00004.dat", 4}};
    for (const Case& c : cases) {
        ASSERT_EQ(palette_file_load(c.number, 0), 1) << c.number;
        const std::string expected = file(c.file);
        // 256 colours of three bytes each. The size is checked first because the comparison below
        // reads all 768 bytes.
        ASSERT_EQ(expected.size(), 768u) << c.file;
        EXPECT_EQ(std::memcmp(game_palette, expected.data(), 768), 0) << c.number << " loads " << c.file;
        EXPECT_EQ(palette_number_get(), c.kept);
        EXPECT_EQ(v(game_settings.palette_level), c.kept) << "the settings keep the number taken";
    }
}

TEST_F(OverlaysPalette, AMissingFileLeavesThePaletteAsItWas) {
    // Loads a palette that exists, so there is known content for the failed load to leave alone.
    ASSERT_EQ(palette_file_load(1, 0), 1);
    u8 before[768];
    std::memcpy(before, game_palette, 768);
    // The other palette test never loads number 3, so the two can run in either order on the same
    // folder.
    fs::remove(root_ / "C" / "VORLAK" / "DATA" / "pal00003.dat");
    EXPECT_EQ(palette_file_load(3, 0), 0);
    EXPECT_EQ(std::memcmp(game_palette, before, 768), 0);
}

} // namespace
