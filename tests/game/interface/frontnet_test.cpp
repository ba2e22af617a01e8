// The network front end: CONFIG.NET's defaults, its bounds and its round trip through the
// file; the serial and modem set-up screens as their buttons are pressed (the ISDN speed that
// the serial screen cannot take); and the network game list over an in-process network of
// machines whose games it lists: the name a new game takes, a selection that goes with its
// game, and join over a modem waiting for a telephone number.
#include "game/interface/frontnet.h"

#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/gui.h"
#include "library/dos/time.h"
#include "library/network/loopback.h"
#include "platform/clock.h"
#include "tests/game/core/map_fixture.h"
#include "tests/game/interface/gui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The live buttons of an open menu, in template order.
std::vector<GuiButton*> fntest_buttons(s32 menu) {
    std::vector<GuiButton*> out;
    const s32 slot = gui_find_open_menu(menu);
    for (GuiButton& b : gui_active_buttons)
        if ((b.flags & GBF_IN_USE) && b.menu_slot == slot) out.push_back(&b);
    return out;
}
// The menu's button whose left routine and param are these (null when none).
GuiButton* fntest_button(s32 menu, GuiButtonRoutine left, s32 param = -1, std::uintptr_t data = 0) {
    for (GuiButton* b : fntest_buttons(menu))
        if (b->left == left && (param < 0 || (b->param & 0xFF) == param) && (data == 0 || b->data == data)) return b;
    return nullptr;
}
bool fntest_enabled(s32 menu, GuiButton* b) {
    for (GuiButton* m : fntest_buttons(menu)) gui_call_maintain(m);
    return (b->flags & GBF_ENABLED) != 0;
}

class FrontNet : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        std::strcpy(program_directory, "C:\\VORLAK");
        my_player_number = 0;
        report_error_reset();
        for (const auto& t : kTexts) game_texts[t.number] = t.text;
        platform::clock_use_virtual(true);
        gui_fixture::screen_and_mouse_up(work_);
        std::filesystem::create_directories(drive_.install / "SAVE");
        net_local_name[0] = '\0';
    }
    void TearDown() override {
        set_frontend_state(FRONTEND_NONE);
        frontend_state = FRONTEND_NONE;
        net_service = -1;
        gui_fixture::screen_and_mouse_down();
        platform::clock_use_virtual(false);
        for (const auto& t : kTexts) game_texts[t.number] = nullptr;
        std::memset(&game, 0, sizeof game);
    }
    std::string config_bytes() {
        std::ifstream f(drive_.install / "SAVE" / "CONFIG.NET", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    struct Text {
        s32 number;
        const char* text;
    };
    static constexpr Text kTexts[] = {{404, "Keeper"}, {874, "Serial Cable"}, {875, "Modem"}, {876, "IPX Network"}};
    map_test::TempDrive drive_;
    std::vector<u8> work_;
};

TEST_F(FrontNet, AMissingOrShortConfigGivesTheDefaults) {
    for (const size_t length : {size_t(0), size_t(1), size_t(129)}) {
        SCOPED_TRACE(length);
        if (length == 0) std::filesystem::remove(drive_.install / "SAVE" / "CONFIG.NET");
        else drive_.write("SAVE/CONFIG.NET", std::vector<u8>(length, 0x41));
        net_config.com_port = 2;
        EXPECT_EQ(load_net_config(), 0);
        EXPECT_EQ(net_config.com_port, -1);
        EXPECT_EQ(net_config.speed, -1);
        const u8 irqs[8] = {4, 3, 4, 3, 4, 3, 4, 3};
        EXPECT_EQ(std::memcmp(net_config.irq, irqs, 8), 0);
        EXPECT_STREQ(net_config.init_command, "ATZ");
        EXPECT_STREQ(net_config.dial_command, "ATDT");
        EXPECT_STREQ(net_config.hangup_command, "ATH");
        EXPECT_STREQ(net_config.answer_command, "ATS0=1");
        EXPECT_STREQ(net_config.phone_number, "");
        EXPECT_STREQ(net_config.player_name, "Keeper");
    }
}

TEST_F(FrontNet, ConfigValuesAreBoundedAndCommandsSavedInUpperCase) {
    // A file whose values no screen can show: they come back as none or the standard IRQ, and
    // strings without their terminator are ended.
    std::vector<u8> bytes(130, 'x');
    bytes[0] = 9;    // port
    bytes[1] = 0;    // COM1's IRQ
    bytes[2] = 200;  // COM2's
    bytes[3] = 7;    // COM3's: kept
    for (int p = 4; p < 9; ++p) bytes[p] = 5;
    bytes[9] = 0x80; // speed -128
    drive_.write("SAVE/CONFIG.NET", bytes);
    EXPECT_EQ(load_net_config(), 1);
    EXPECT_EQ(net_config.com_port, -1);
    EXPECT_EQ(net_config.speed, -1);
    EXPECT_EQ(net_config.irq[0], 4);
    EXPECT_EQ(net_config.irq[1], 3);
    EXPECT_EQ(net_config.irq[2], 7);
    EXPECT_EQ(std::strlen(net_config.init_command), 19u);
    EXPECT_EQ(std::strlen(net_config.player_name), 19u);

    // Saved: 130 bytes, the commands upper case, the rest as it stands; read back the same.
    net_config = net_config_defaults;
    net_config.com_port = 1;
    net_config.speed = NET_SPEED_ISDN;
    std::strcpy(net_config.init_command, "at&f");
    std::strcpy(net_config.answer_command, "ats0=2");
    std::strcpy(net_config.phone_number, "555-0199");
    std::strcpy(net_config.player_name, "lowercase");
    save_net_config();
    const std::string file = config_bytes();
    ASSERT_EQ(file.size(), 130u);
    EXPECT_EQ(file.substr(10, 5), std::string("AT&F\0", 5));
    EXPECT_EQ(file.substr(70, 7), std::string("ATS0=2\0", 7));
    net_config = net_config_defaults;
    EXPECT_EQ(load_net_config(), 1);
    EXPECT_EQ(net_config.com_port, 1);
    EXPECT_EQ(net_config.speed, NET_SPEED_ISDN);
    EXPECT_STREQ(net_config.phone_number, "555-0199");
    EXPECT_STREQ(net_config.player_name, "lowercase");
}

TEST_F(FrontNet, TheModemsIsdnSpeedIsNoneOnTheSerialScreen) {
    std::filesystem::remove(drive_.install / "SAVE" / "CONFIG.NET");
    set_frontend_state(FRONTEND_MODEM_SETUP);
    ASSERT_EQ(frontend_state, FRONTEND_MODEM_SETUP);
    // COM3 (second row after one step down), then ISDN (the second row after six steps).
    const auto down = [](s32 menu, s32 data) {
        for (GuiButton* b : fntest_buttons(menu))
            if (b->data == std::uintptr_t(data) && b->kind == GUI_BUTTON_REPEAT) return b;
        return static_cast<GuiButton*>(nullptr);
    };
    GuiButton* port_down = down(23, 18);
    GuiButton* speed_down = down(23, 37);
    ASSERT_TRUE(port_down && speed_down);
    port_down->left(port_down);
    for (int i = 0; i < 6; ++i) speed_down->left(speed_down);
    frontnet_link_update();
    for (GuiButton* b : fntest_buttons(23))
        if (b->data == 46 || b->data == 48) b->left(b);
    EXPECT_EQ(net_config.com_port, 2);
    EXPECT_EQ(net_config.speed, NET_SPEED_ISDN);
    GuiButton* start = nullptr;
    for (GuiButton* b : fntest_buttons(23))
        if (b->data == 72) start = b;
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(fntest_enabled(23, start));

    // Leaving saves the config; the serial screen reads it and has 7 speeds.
    set_frontend_state(FRONTEND_SERIAL_SETUP);
    ASSERT_EQ(config_bytes().size(), 130u);
    EXPECT_EQ(config_bytes()[9], char(NET_SPEED_ISDN));
    frontnet_link_update();
    EXPECT_EQ(net_config.speed, -1);
    EXPECT_EQ(net_config.com_port, 2);
    for (GuiButton* b : fntest_buttons(24))
        if (b->data == 73) start = b;
    EXPECT_FALSE(fntest_enabled(24, start));
    for (GuiButton* b : fntest_buttons(24))
        if (b->data == 47) b->left(b);
    EXPECT_EQ(net_config.speed, 0);
    EXPECT_TRUE(fntest_enabled(24, start));
}

// The game list over an in-process network: machine 0 is this front end, the others host
// games of the given names.
class FrontNetGames : public FrontNet {
  protected:
    void SetUp() override {
        FrontNet::SetUp();
        me_ = hub_.AddMachine();
        hub_.Install(&context_, me_);
    }
    void TearDown() override {
        ZtNetwork_Stop();
        FrontNet::TearDown();
    }
    u32 host(const char* name) {
        const u32 m = hub_.AddMachine();
        EXPECT_GE(hub_.StartSession(m, name, "Host", 4), 0);
        return m;
    }
    LoopbackHub hub_;
    ZkNetwork context_;
    ZtNetworkScope scope_{&context_};
    u32 me_ = 0;
};

TEST_F(FrontNetGames, ANewGameIsNumberedAfterTheGamesOfTheSameName) {
    const struct {
        const char* listed[3];
        const char* expected;
    } cases[] = {
        {{"Ann", "Bobby", nullptr}, "Bob"},
        {{"Bob", nullptr, nullptr}, "Bob (2)"},
        {{"Bob", "Bob's den", "Bob (2)"}, "Bob (3)"},
        {{"bob", "Bobby", "Ann"}, "Bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<u32> hosts;
        for (const char* name : c.listed)
            if (name) hosts.push_back(host(name));
        std::strcpy(net_local_name, "Bob");
        ASSERT_EQ(net_start_service(2), 1);
        EXPECT_EQ(frontend_state, FRONTEND_NET_GAMES);
        frontnet_games_update();
        EXPECT_EQ(net_games_count(), s32(hosts.size()));
        char name[32];
        net_new_game_name(name, sizeof name);
        EXPECT_STREQ(name, c.expected);
        // Created: the game carries that name, the lobby follows.
        frontnet_create_click(nullptr);
        EXPECT_EQ(frontend_state, FRONTEND_NET_LOBBY);
        EXPECT_STREQ(hub_.SessionOf(me_)->name, c.expected);
        EXPECT_EQ(lobby_computer_players_option(), 0);
        ZtNetwork_Stop();
        for (u32 m : hosts) hub_.LeaveSession(m);
    }
}

TEST_F(FrontNetGames, ASelectionGoesWithItsGameAndJoinFollowsIt) {
    const u32 first = host("First");
    host("Second");
    ASSERT_EQ(net_start_service(2), 1);
    frontnet_games_update();
    ASSERT_EQ(net_games_count(), 2);
    GuiButton* join = fntest_button(21, frontnet_join_click);
    ASSERT_NE(join, nullptr);
    EXPECT_FALSE(fntest_enabled(21, join));
    for (GuiButton* b : fntest_buttons(21))
        if (b->data == 45) b->left(b);
    EXPECT_EQ(net_selected_game, 0);
    frontnet_games_update();
    EXPECT_EQ(net_player_count, 1);
    EXPECT_STREQ(net_player_names[0], "Host");
    EXPECT_TRUE(fntest_enabled(21, join));
    // The first game ends: the second moves up, the selection goes and join is disabled.
    hub_.LeaveSession(first);
    frontnet_games_update();
    EXPECT_EQ(net_games_count(), 1);
    EXPECT_EQ(net_selected_game, -1);
    EXPECT_FALSE(fntest_enabled(21, join));
}

TEST_F(FrontNetGames, OverAModemJoinWaitsForATelephoneNumber) {
    host("Anything");
    std::filesystem::remove(drive_.install / "SAVE" / "CONFIG.NET");
    load_net_config();
    ASSERT_EQ(net_start_service(1), 1);
    EXPECT_NE(net_service_is_serial_or_modem(), 0);
    EXPECT_NE(game.run_options & GRO_SERIAL_GAME, 0);
    frontnet_games_update();
    ASSERT_EQ(net_games_count(), 1);
    EXPECT_STREQ(net_game_name(0), "Modem") << "a two-player link's game is named after its service";
    for (GuiButton* b : fntest_buttons(21))
        if (b->data == 45) b->left(b);
    GuiButton* join = fntest_button(21, frontnet_join_click);
    ASSERT_NE(join, nullptr);
    EXPECT_FALSE(fntest_enabled(21, join));
    std::strcpy(net_config.phone_number, "5550199");
    EXPECT_TRUE(fntest_enabled(21, join));
}

TEST_F(FrontNet, AnUnknownNetworkCodeShowsNothing) {
    const u32 before = ZtTimerClock();
    net_error_box(3);
    EXPECT_EQ(ZtTimerClock(), before);
    EXPECT_NE(std::string(report_error_last()).find("Unknown modem error"), std::string::npos);
    // A known code's box stays its three seconds.
    net_error_box(-802);
    EXPECT_GE(ZtTimerClock() - before, 3000u);
}

} // namespace
