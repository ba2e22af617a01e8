// The network front end (see frontnet.h).
#include "game/interface/frontnet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/gui.h"
#include "game/interface/input.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/text.h"
#include "library/network/network.h"
#include "library/network/serial_sp.h"

namespace {

// Passed to report_error with the source line, so a reported message can be traced to this module.
constexpr const char* kFrontnetModule = "frontnet";
// Holds a raw image of NetConfig, written by save_net_config and read back by load_net_config.
constexpr const char* kNetConfigPath = "SAVE\\CONFIG.NET";

// Language texts.
constexpr s32 NT_DEFAULT_PLAYER_NAME = 404;
constexpr s32 NT_DIALLING = 531;
constexpr s32 NT_WAITING_FOR_CALL = 532;
constexpr s32 NT_JOINING = 868;
constexpr s32 NT_ONE_PLAYER = 870;
constexpr s32 NT_SERVICE_SERIAL = 874;
constexpr s32 NT_SERVICE_MODEM = 875;
constexpr s32 NT_SERVICE_IPX = 876;

constexpr u32 kErrorBoxMillis = 3000;
// One less than NET_CONFIG_SPEEDS. ISDN is the last entry, index 7, so cutting the count to 7
// leaves it out while the other indexes keep their meaning on both screens.
constexpr s32 kSerialSpeeds = 7; // the serial screen has no "ISDN"
constexpr s32 kLinkPorts = 4;    // the set-up screens offer COM1..COM4
constexpr s32 kServiceRowsMost = 4;
constexpr s32 kServiceNameSize = 64;
// The hover values of the modem screen's five fields (their params).
constexpr s32 kModemFieldParam = 100;


// The standard interrupt number of a port: 4 for COM1, COM3..., 3 for COM2, COM4...
u8 standard_irq(u32 port) {
    // The port counts from zero, so the parity is the reverse of the printed name: port 0 is COM1
    // and gets 4, port 1 is COM2 and gets 3.
    return port % 2 == 0 ? 4 : 3;
}

// The string is ended at its last byte.
template <size_t N> void end_text(char (&text)[N]) {
    // The size comes from the array type, so a plain pointer does not compile here and the last
    // index cannot be given wrongly.
    text[N - 1] = '\0';
}
template <size_t N> void copy_text(char (&out)[N], const char* text) {
    // A text too long for the array is cut and still ended; a null text becomes an empty string.
    std::snprintf(out, N, "%s", text ? text : "");
}

} // namespace

// ---- The network configuration ------------------------------------------------------------------

const NetConfig net_config_defaults = {
    -1, {4, 3, 4, 3, 4, 3, 4, 3}, -1, "ATZ", "ATDT", "ATH", "ATS0=1", "", "",
};
// A port or speed of -1 means none chosen yet. The defaults carry an empty player name, because
// the real default is a language text that load_net_config fetches at run time.
NetConfig net_config = net_config_defaults;

// Gives an empty string outside 0..7, so the value box can pass com_port -1 directly and simply
// shows no text.
const char* net_port_name(s32 port) {
    static const char* const kNames[NET_CONFIG_PORTS] = {"COM1", "COM2", "COM3", "COM4",
                                                         "COM5", "COM6", "COM7", "COM8"};
    return port >= 0 && port < s32(NET_CONFIG_PORTS) ? kNames[port] : "";
}

// Besides being shown, these names are turned into the baud rate by link_start_click, so entries
// other than ISDN must stay plain decimal digits. Speed -1 gives an empty string.
const char* net_speed_name(s32 speed) {
    static const char* const kNames[NET_CONFIG_SPEEDS] = {"9600",  "14400", "19200",  "28800",
                                                          "38400", "57600", "115200", "ISDN"};
    return speed >= 0 && speed < s32(NET_CONFIG_SPEEDS) ? kNames[speed] : "";
}

namespace {
// Repairs a configuration just read from disk, so that later code can index the name and interrupt
// tables with its values and treat its texts as ended strings.
void net_config_bound(NetConfig& c) {
    // -1 is kept as a valid value for no port; 8 or more, or -2 and below, falls back to it. The
    // speed follows the same rule.
    if (c.com_port < -1 || c.com_port >= s8(NET_CONFIG_PORTS)) c.com_port = -1;
    if (c.speed < -1 || c.speed >= s8(NET_CONFIG_SPEEDS)) c.speed = -1;
    // Each port is repaired on its own: an interrupt of 0 stored for COM3 (p = 2) becomes 4, while
    // valid neighbours keep their numbers.
    for (u32 p = 0; p < NET_CONFIG_PORTS; ++p)
        if (c.irq[p] < 1 || c.irq[p] > 15) c.irq[p] = standard_irq(p);
    // The bytes come straight from the file, which may hold no zero; without these ends a later
    // string function could run past the field.
    end_text(c.init_command);
    end_text(c.dial_command);
    end_text(c.hangup_command);
    end_text(c.answer_command);
    end_text(c.phone_number);
    end_text(c.player_name);
}
} // namespace

// Fills net_config from the file or, failing that, from the defaults, so it is usable after either
// result. Gives back 1 when the file was taken and 0 when the defaults were.
int load_net_config() {
    // The file is read into a local copy, so a short read cannot leave net_config half old and
    // half new.
    NetConfig read{};
    // Starting at -1 sends a file that could not be opened down the same path as a short one.
    s32 got = -1;
    const s32 handle = ZtFileOpen(kNetConfigPath, kZtFileRead);
    if (handle >= 0) {
        got = ZtFileRead(handle, &read, static_cast<s32>(sizeof read));
        ZtFileClose(handle);
    }
    if (got != static_cast<s32>(sizeof read)) {
        net_config = net_config_defaults;
        // The default name is taken in the current language. Nothing is written here; the file
        // appears when save_net_config is next called.
        copy_text(net_config.player_name, frontend_text(NT_DEFAULT_PLAYER_NAME));
        return 0;
    }
    net_config = read;
    // The bounding must follow the copy and come before the return, since callers use com_port as
    // an index without repairing it themselves.
    net_config_bound(net_config);
    return 1;
}

// Upper-cases the four modem commands in net_config itself, not in a copy, and then writes the
// whole structure. The phone number and player name keep their case. A failed open is silent and
// leaves the settings in memory.
void save_net_config() {
    // The loop body goes through unsigned char because toupper is undefined for negative values,
    // which a plain char above 127 can have.
    for (char* command : {net_config.init_command, net_config.dial_command, net_config.hangup_command,
                          net_config.answer_command})
        for (u32 i = 0; i < NET_CONFIG_TEXT_SIZE && command[i]; ++i)
            command[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(command[i])));
    const s32 handle = ZtFileOpen(kNetConfigPath, kZtFileNew);
    if (handle < 0) return;
    // The structure is written as it lies in memory. If a change makes NetConfig larger, older
    // files read short and load_net_config falls back to the defaults.
    ZtFileWrite(handle, &net_config, sizeof net_config);
    ZtFileClose(handle);
}

// ---- The network service ------------------------------------------------------------------------

s32 net_service = -1;
// Room for four blocks; net_start_service hands it to the library together with the size of one
// block, so the two must change together.
u8 net_exchange_buffer[4 * NET_FRONTEND_BLOCK_SIZE] = {};

// Service 0 is the serial cable and 1 the modem. With no service running net_service is -1, which
// gives 0 here.
int net_service_is_serial_or_modem() {
    return net_service == 0 || net_service == 1;
}

namespace {

// The application identifier every copy of the game starts the library with.
constexpr NetAppId kVorlakAppId{{0x4B524F56, 0x4E4B414C, 0x00010001, 0x20261218}};

// The link settings of the serial cable or the modem, filled by the set-up screen's start.
SerialSettings link_settings{};
// While this is -1, net_restart_service does nothing, because net_start_service turns negative
// numbers away.
s32 last_started_service = -1;

// The error box over the current screen, shown at once.
void show_box(const char* text) {
    // The menu is drawn first so that the box lies on top of it. If the screen cannot be locked,
    // the drawing is left out but the swap still happens.
    if (ZtScreenLock()) {
        gui_draw_all();
        frontend_draw_error_box(text);
        ZtScreenUnlock();
    }
    ZtScreenSwap();
}

} // namespace

// Starts the library for a service and enters the game list. For services 0 and 1 link_settings
// must be filled beforehand, as link_start_click does. On failure it gives back 0, and neither
// net_service nor the front-end state is changed.
int net_start_service(s32 service) {
    if (service < 0) return 0;
    const bool two_player = service == 0 || service == 1;
    // A cable or a phone line joins two machines, so the player limit is 2 there instead of the
    // full number of slots.
    const u32 most = two_player ? 2 : NET_SESSION_SLOTS;
    // The flag is set or cleared on each start, so a network game after a serial one does not keep
    // the serial mark.
    if (two_player) game.run_options = static_cast<u8>(game.run_options | GRO_SERIAL_GAME);
    else game.run_options = static_cast<u8>(game.run_options & ~GRO_SERIAL_GAME);
    NetPlayerInfo* players = net_session_players();
    // Clears what an earlier session left before the library is given this array.
    std::memset(players, 0, sizeof(NetPlayerInfo) * NET_SESSION_SLOTS);
    // Noted before the start is tried, so a service that failed can be started again through
    // net_restart_service as well.
    last_started_service = service;
    if (ZtNetwork_Init(static_cast<u32>(service), kVorlakAppId, most, net_exchange_buffer, NET_FRONTEND_BLOCK_SIZE,
                       players, two_player ? &link_settings : nullptr) != 0) {
        // Code -800 shows text 541. A failed serial start (service 0) shows no box and just gives
        // back 0.
        if (service != 0) net_error_box(-800);
        return 0;
    }
    net_service = service;
    // Done for the two-player links once the library is running and before the game list is
    // entered.
    if (two_player) net_reset_exchange_timeout(0);
    set_frontend_state(FRONTEND_NET_GAMES);
    return 1;
}

// Starts the last tried service again after ZtNetwork_Stop. A serial or modem link reuses
// link_settings as the last start left it, so the player need not pass the set-up screen again.
int net_restart_service() {
    return net_start_service(last_started_service);
}

// Turns a modem result or one of the front end's own codes into a language text: -802 gives 543, 7
// gives 538. A code outside the table gives -1, which net_error_box takes as unknown.
s32 net_error_text(s32 code) {
    static constexpr struct {
        s32 code, text;
    } kCodes[] = {{7, 538}, {6, 537}, {5, 536}, {4, 535}, {-1, 539}, {-2, 540}, {-800, 541}, {-801, 542}, {-802, 543}};
    for (const auto& c : kCodes)
        if (c.code == code) return c.text;
    return -1;
}

// Holds the program here for up to three seconds, drawing the box anew after each vertical blank;
// Escape ends it sooner. An unknown code is reported and no box appears.
void net_error_box(s32 code) {
    const s32 text = net_error_text(code);
    if (text < 0) {
        report_error(kFrontnetModule, __LINE__, "Unknown modem error");
        return;
    }
    const u32 start = ZtTimerClock();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it is
    // 0x200, so 512 milliseconds have passed.
    while (ZtTimerClock() - start < kErrorBoxMillis) {
        if (ztKeyOn[KEY_ESCAPE]) {
            // The key is taken back, so the screen underneath does not act on the same Escape.
            ztKeyOn[KEY_ESCAPE] = 0;
            break;
        }
        show_box(frontend_text(text));
        ZtScreenWaitVbi();
    }
}

// ---- The service list (state 4, menu 20) ---------------------------------------------------------

namespace {

// Display names in the order the library reported them; the first service_count entries are in
// use.
char service_names[kServiceRowsMost][kServiceNameSize] = {};
s32 service_count = 0;
// The list row shown at the top of the window. The row buttons add their own number to it.
s32 services_position = 0;

// Called back by ZtNetwork_EnumerateServices for a service found. It appends the translated name,
// so frontnet_services_setup must reset service_count before the enumeration.
void on_service(NetServiceEntry* service, u32 /*user*/) {
    // Three names are the limit, which keeps the index within service_names.
    if (!service || service_count >= 3) return;
    // One byte longer than the library's name and zeroed, so the copy is ended even when the name
    // fills its field.
    char name[sizeof service->name + 1] = {};
    std::memcpy(name, service->name, sizeof service->name);
    static constexpr struct {
        const char* name;
        s32 text;
    } kKnown[] = {{"SERIAL", NT_SERVICE_SERIAL}, {"MODEM", NT_SERVICE_MODEM}, {"IPX", NT_SERVICE_IPX}};
    for (const auto& k : kKnown)
        if (strcasecmp(name, k.name) == 0) {
            copy_text(service_names[service_count], frontend_text(k.text));
            ++service_count;
            return;
        }
    // An unknown service adds no row, so the names in the list stay without gaps.
    report_error(kFrontnetModule, __LINE__, "Unrecognised Network Service");
}

// The one-player lobby adds a row after the services: three services with the lobby make four
// rows, and the lobby is row 3.
s32 services_rows() {
    return service_count + (game.one_player_lobby ? 1 : 0);
}

// The low byte of param is the place in the window. Scrolled to position 1, the button with param
// 2 stands for row 3.
s32 service_row_of(const GuiButton* button) {
    return services_position + (button->param & 0xFF);
}

void services_up_click(GuiButton*) {
    if (services_position > 0) --services_position;
}
void services_down_click(GuiButton*) {
    // The list may scroll until its last row stands at the top, so four rows allow positions 0 to
    // 3.
    if (services_position < services_rows() - 1) ++services_position;
}
void services_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, services_position > 0);
}
void services_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, services_position < services_rows() - 1);
}
void services_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, services_position, services_rows());
}
void services_row_maintain(GuiButton* button) {
    // Rows beyond the list are disabled, and draw_row_text leaves disabled buttons undrawn, so a
    // short list shows no text below its end.
    frontend_button_set_enabled(button, service_row_of(button) < services_rows());
}
const char* service_row_name(s32 row) {
    if (row < 0) return "";
    if (row < service_count) return service_names[row];
    // The lobby's name is not kept in service_names; it belongs to the row straight after the last
    // service.
    return row == service_count && game.one_player_lobby ? frontend_text(NT_ONE_PLAYER) : "";
}

// A list row's text, left-aligned, highlighted while hovered. The text keeps a row of 26
// pixels where the row's hit box is lower (the modem screen's speed rows are 14 high).
void draw_row_text(GuiButton* button, const char* text) {
    if (!frontend_button_enabled(button)) return;
    // Hovering overrides the normal style, which is looked up from the button's data.
    const s32 style = frontend_button_hovered(button) ? FFS_HIGHLIGHT : frontend_item_style(s32(button->data));
    frontend_select_font(style);
    const s32 height = std::max<s32>(button->height, 26);
    frontend_text_in(button->draw_x, button->draw_y, button->width, height, 0, frontend_centred_row(height), text);
}

void services_row_draw(GuiButton* button) {
    draw_row_text(button, service_row_name(service_row_of(button)));
}

// The row number doubles as the service number, 0 for serial and 1 for modem, so the order in
// which on_service received the names matters here.
void services_row_click(GuiButton* button) {
    const s32 row = service_row_of(button);
    if (row >= services_rows()) return;
    // This test must come before the fixed row numbers. With no services the lobby is row 0, and
    // with one service it is row 1; those rows would otherwise open the serial or modem set-up.
    if (game.one_player_lobby && row == service_count) {
        // The network map without a network: net_service stays none.
        net_service = -1;
        set_frontend_state(FRONTEND_NETWORK_MAP);
    } else if (row == 0) {
        // The cable and the modem need a port and speed first, so their clicks open a set-up
        // screen, and link_start_click starts the service later. Other rows start at once.
        set_frontend_state(FRONTEND_SERIAL_SETUP);
    } else if (row == 1) {
        set_frontend_state(FRONTEND_MODEM_SETUP);
    } else {
        net_start_service(row);
    }
}

} // namespace

// Builds the service list anew and reads the stored configuration. Old names and the count are
// cleared first because on_service only appends.
void frontnet_services_setup() {
    std::memset(service_names, 0, sizeof service_names);
    service_count = 0;
    if (ZtNetwork_EnumerateServices(on_service, 0) != 0)
        report_error(kFrontnetModule, __LINE__, "ZtNetwork_EnumerateServices() failed");
    parse_level_names();
    // The result can be ignored: when the file is no good, net_config holds the defaults.
    load_net_config();
}

void frontnet_services_update() {
    // The inner maximum keeps the upper bound at 0 for an empty list; std::clamp needs a lower
    // bound no greater than the upper one.
    services_position = std::clamp<s32>(services_position, 0, std::max<s32>(0, services_rows() - 1));
}

// Row r lies 26 pixels below the one before. Six rows cover y 158 to 314, inside the frame that
// ends at 330, and r is also the param that service_row_of reads.
#define NET_SERVICE_ROW(r)                                                                                          \
    FE_ITEM(GUI_BUTTON_NORMAL, services_row_click, r, 95, 158 + 26 * (r), 424, 26, services_row_draw, 0, 45 + (r), \
            0, services_row_maintain)

const GuiButtonInit frontnet_services_menu_buttons[] = {
    FE_BUTTON(30, 10, nullptr, 0, nullptr),                                           // title
    FE_STILL(82, 124, 240, 26, frontend_draw_strip, 0, 28),                           // header strip
    FE_STILL(102, 125, 220, 26, draw_front_label, 0, 33),                             // header label
    FE_STILL(82, 150, 450, 180, frontend_draw_panel, 0, 26),                          // frame
    FE_ITEM(GUI_BUTTON_REPEAT, services_up_click, 0, 532, 149, 26, 14, frontend_draw_scroll_arrow, 0, 17, 0,
            services_up_maintain),                                                    // up arrow
    FE_ITEM(GUI_BUTTON_REPEAT, services_down_click, 0, 532, 317, 26, 14, frontend_draw_scroll_arrow, 0, 18, 0,
            services_down_maintain),                                                  // down arrow
    FE_STILL(536, 163, 10, 154, services_thumb_draw, 0, 0),                           // thumb
    NET_SERVICE_ROW(0), NET_SERVICE_ROW(1), NET_SERVICE_ROW(2), NET_SERVICE_ROW(3), NET_SERVICE_ROW(4),
    NET_SERVICE_ROW(5),
    FE_BUTTON(404, 6, frontend_goto_state_click, FRONTEND_MAIN_MENU, nullptr),        // back
    FE_END,
};

// ---- The serial and modem set-up (states 16 and 15, menus 24 and 23) ----------------------------

namespace {

// Set by frontnet_link_setup. It decides how many speeds are offered and which service the shared
// start button starts.
int link_modem = 0; // the modem screen is up
s32 link_port_position = 0;
s32 link_speed_position = 0;
// Two digits and the closing zero, which is why show_port_irq cuts the number to below 100.
char link_irq_field[3] = "";
// Copies for the edit fields. What is typed reaches net_config through modem_field_entered, so the
// order here must match modem_config_text and the params 100 to 104.
char link_modem_fields[5][NET_CONFIG_TEXT_SIZE] = {}; // number, init, hang-up, dial, answer

s32 link_speeds() {
    return link_modem ? s32(NET_CONFIG_SPEEDS) : kSerialSpeeds;
}

// Puts the chosen port's interrupt into the edit field, replacing what was typed there. With no
// port chosen the field is empty.
void show_port_irq() {
    if (net_config.com_port < 0 || net_config.com_port >= s8(NET_CONFIG_PORTS)) {
        link_irq_field[0] = '\0';
        return;
    }
    std::snprintf(link_irq_field, sizeof link_irq_field, "%u", unsigned(net_config.irq[net_config.com_port] % 100));
}

// Gives a writable pointer into net_config for a field of the modem screen. The order is the
// screen's, not the structure's: hang-up is 2 and dial is 3. A number outside 0..3 gives the
// answer command.
char* modem_config_text(s32 field) {
    switch (field) {
        case 0: return net_config.phone_number;
        case 1: return net_config.init_command;
        case 2: return net_config.hangup_command;
        case 3: return net_config.dial_command;
        default: return net_config.answer_command;
    }
}

void port_up_click(GuiButton*) {
    if (link_port_position > 0) --link_port_position;
}
void port_down_click(GuiButton*) {
    // Two rows are visible, so the last position is 4 - 2 = 2, which shows COM3 and COM4.
    if (link_port_position < kLinkPorts - 2) ++link_port_position;
}
void port_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, link_port_position > 0);
}
void port_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, link_port_position < kLinkPorts - 2);
}
void port_thumb_draw(GuiButton* button) {
    // The thumb gets the number of positions, not of ports: positions 0, 1 and 2 make three.
    draw_scroll_thumb(button, link_port_position, kLinkPorts - 1);
}
void port_row_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, link_port_position + (button->param & 0xFF) < kLinkPorts);
}
void port_row_draw(GuiButton* button) {
    draw_row_text(button, net_port_name(link_port_position + (button->param & 0xFF)));
}
void port_row_click(GuiButton* button) {
    const s32 port = link_port_position + (button->param & 0xFF);
    if (port >= kLinkPorts) return;
    // The field below belongs to the chosen port, so it is refreshed as soon as the port changes.
    net_config.com_port = static_cast<s8>(port);
    show_port_irq();
}

void speed_up_click(GuiButton*) {
    if (link_speed_position > 0) --link_speed_position;
}
void speed_down_click(GuiButton*) {
    // The limit depends on the screen: the serial screen's 7 speeds allow positions up to 5, the
    // modem screen's 8 up to 6.
    if (link_speed_position < link_speeds() - 2) ++link_speed_position;
}
void speed_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, link_speed_position > 0);
}
void speed_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, link_speed_position < link_speeds() - 2);
}
void speed_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, link_speed_position, link_speeds() - 1);
}
void speed_row_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, link_speed_position + (button->param & 0xFF) < link_speeds());
}
void speed_row_draw(GuiButton* button) {
    draw_row_text(button, net_speed_name(link_speed_position + (button->param & 0xFF)));
}
void speed_row_click(GuiButton* button) {
    const s32 speed = link_speed_position + (button->param & 0xFF);
    if (speed >= link_speeds()) return;
    net_config.speed = static_cast<s8>(speed);
}

// A value box with a text of its own (the selected port or speed, the selected game).
void draw_value_text(GuiButton* button, const char* text) {
    const s32 x = button->draw_x, y = button->draw_y;
    s32 cx = x;
    // Wide boxes, such as the 450-pixel selected game, are put together from six pieces, the
    // 268-pixel port and speed boxes from four. Each draw gives back an advance, so cx ends at the
    // right edge of the strip.
    if (button->width > 300)
        for (s32 piece : {55, 56, 57, 58, 59, 60}) cx += frontend_sprite_draw(piece, cx, y);
    else
        for (s32 piece : {55, 56, 56, 60}) cx += frontend_sprite_draw(piece, cx, y);
    frontend_select_font(FFS_NORMAL);
    // The text is inset 13 pixels on both sides, hence the 26. The narrower of the drawn strip and
    // the button limits it, so the text stays on the strip.
    frontend_text_in(x + 13, y, std::min<s32>(cx - x, button->width) - 26, frontend_line_height(), 0, 0, text);
}
void port_value_draw(GuiButton* button) {
    draw_value_text(button, net_port_name(net_config.com_port));
}
void speed_value_draw(GuiButton* button) {
    draw_value_text(button, net_speed_name(net_config.speed));
}

// Takes the typed interrupt for the chosen port. "7" is stored; "16", an empty field or letters
// (which strtol reads as 0) are refused.
void irq_entered(GuiButton*) {
    if (net_config.com_port < 0 || net_config.com_port >= s8(NET_CONFIG_PORTS)) return;
    const long irq = std::strtol(link_irq_field, nullptr, 10);
    // The field holds two digits; a number no port can take leaves the interrupt as it was.
    if (irq >= 1 && irq <= 15) net_config.irq[net_config.com_port] = static_cast<u8>(irq);
    // Shown again after either outcome, so a refused entry is replaced by the number still in
    // force.
    show_port_irq();
}
void modem_field_entered(GuiButton* button) {
    // Param 102 gives field 2, the hang-up command. The interrupt field's param 99 would give -1
    // and be turned away below.
    const s32 field = (button->param & 0xFF) - kModemFieldParam;
    if (field < 0 || field > 4) return;
    std::snprintf(modem_config_text(field), NET_CONFIG_TEXT_SIZE, "%s", link_modem_fields[field]);
}

void link_start_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, net_config.com_port >= 0 && net_config.speed >= 0);
}

void link_start_click(GuiButton*) {
    // Repeats the condition of link_start_maintain, because the port is used as an index further
    // down and must not be negative.
    if (net_config.com_port < 0 || net_config.speed < 0) return;
    const s32 port = net_config.com_port;
    s32 speed = net_config.speed;
    if (speed == NET_SPEED_ISDN && !link_modem) {
        report_error(kFrontnetModule, __LINE__, "ISDN not supported by Serial");
        return;
    }
    // Starting from empty settings keeps the command texts of an earlier modem start out of a
    // serial one.
    link_settings = SerialSettings{};
    link_settings.com_port = static_cast<u32>(port);
    // The baud rate is read from the display name, so "57600" becomes 57600. ISDN has no digits to
    // read and is given 115200.
    link_settings.baud_rate = speed == NET_SPEED_ISDN ? 115200u : static_cast<u32>(std::atol(net_speed_name(speed)));
    link_settings.irq = net_config.irq[port];
    if (link_modem) {
        link_settings.init_command = net_config.init_command;
        link_settings.dial_prefix = net_config.dial_command;
        link_settings.hangup_command = net_config.hangup_command;
        link_settings.answer_command = net_config.answer_command;
    }
    net_start_service(link_modem ? 1 : 0);
}

} // namespace

// Prepares either set-up screen. The configuration must be loaded before the edit fields are
// filled, since they are copied from net_config.
void frontnet_link_setup(int modem) {
    link_modem = modem ? 1 : 0;
    // Replaces net_config with what is on disk, so changes not yet saved are dropped when the
    // screen is entered.
    load_net_config();
    link_port_position = 0;
    link_speed_position = 0;
    show_port_irq();
    for (s32 f = 0; f < 5; ++f) copy_text(link_modem_fields[f], modem_config_text(f));
}

// Brings the scroll positions and the loaded choices within what this screen offers, because the
// file may hold values that suit only the other screen or neither.
void frontnet_link_update() {
    link_port_position = std::clamp<s32>(link_port_position, 0, kLinkPorts - 2);
    link_speed_position = std::clamp<s32>(link_speed_position, 0, link_speeds() - 2);
    // A stored ISDN (7) is not below the serial screen's 7 speeds, so it becomes none chosen and
    // the start button stays disabled until a speed is picked.
    if (net_config.speed >= link_speeds()) net_config.speed = -1;
    // The file may name COM5 to COM8, which the list cannot show. The choice is dropped, and the
    // interrupt field is emptied with it.
    if (net_config.com_port >= kLinkPorts) {
        net_config.com_port = -1;
        show_port_irq();
    }
}

// The two screens' list block: dy 0 on the serial screen, -62 on the modem screen; the speed
// rows' height.
#define NET_LINK_LISTS(dy, speed_h)                                                                                 \
    FE_STILL(41, 164 + (dy), 268, 26, frontend_draw_strip_alt, 0, 0),                  /* port header */         \
    FE_STILL(61, 165 + (dy), 220, 26, draw_front_label, 0, 55),                        /* port label */          \
    FE_STILL(41, 190 + (dy), 268, 70, frontend_draw_narrow_panel, 0, 24),              /* port frame */          \
    FE_ITEM(GUI_BUTTON_REPEAT, port_up_click, 0, 275, 190 + (dy), 26, 14, frontend_draw_scroll_arrow, 0, 17, 0,   \
            port_up_maintain),                                                                                    \
    FE_ITEM(GUI_BUTTON_REPEAT, port_down_click, 0, 275, 248 + (dy), 26, 14, frontend_draw_scroll_arrow, 0, 18, 0, \
            port_down_maintain),                                                                                  \
    FE_STILL(279, 204 + (dy), 22, 44, port_thumb_draw, 0, 0),                          /* port thumb */          \
    FE_ITEM(GUI_BUTTON_NORMAL, port_row_click, 0, 54, 198 + (dy), 190, 26, port_row_draw, 0, 45, 0,               \
            port_row_maintain),                                                                                   \
    FE_ITEM(GUI_BUTTON_NORMAL, port_row_click, 1, 54, 226 + (dy), 190, 26, port_row_draw, 0, 46, 0,               \
            port_row_maintain),                                                                                   \
    FE_STILL(41, 260 + (dy), 268, 23, port_value_draw, 0, 57),                         /* port value */          \
    FE_STILL(331, 164 + (dy), 268, 26, frontend_draw_strip_alt, 0, 0),                 /* speed header */        \
    FE_STILL(351, 165 + (dy), 220, 26, draw_front_label, 0, 56),                       /* speed label */         \
    FE_STILL(331, 190 + (dy), 268, 70, frontend_draw_narrow_panel, 0, 24),             /* speed frame */         \
    FE_ITEM(GUI_BUTTON_REPEAT, speed_up_click, 0, 565, 190 + (dy), 26, 14, frontend_draw_scroll_arrow, 0, 36, 0,  \
            speed_up_maintain),                                                                                   \
    FE_ITEM(GUI_BUTTON_REPEAT, speed_down_click, 0, 565, 248 + (dy), 26, 14, frontend_draw_scroll_arrow, 0, 37,   \
            0, speed_down_maintain),                                                                              \
    FE_STILL(569, 204 + (dy), 22, 44, speed_thumb_draw, 0, 0),                         /* speed thumb */         \
    FE_ITEM(GUI_BUTTON_NORMAL, speed_row_click, 0, 344, 198 + (dy), 190, speed_h, speed_row_draw, 0, 47, 0,       \
            speed_row_maintain),                                                                                  \
    FE_ITEM(GUI_BUTTON_NORMAL, speed_row_click, 1, 344, 226 + (dy), 190, speed_h, speed_row_draw, 0, 48, 0,       \
            speed_row_maintain),                                                                                  \
    FE_STILL(331, 260 + (dy), 268, 23, speed_value_draw, 0, 58)                        /* speed value */

// A labelled text field on its strip: the strip at (82, y), the label at (95, y + 1), the field
// at (280, y + 1).
#define NET_LINK_FIELD(strip, y, label, id, param, entered, buffer, maximum)                                       \
    FE_STILL(82, y, 495, 26, strip, 0, 0), FE_STILL(95, (y) + 1, 180, 25, draw_front_label, 0, label),            \
        {GUI_BUTTON_EDIT, id, 0, 0, entered, nullptr, frontend_button_hover, param, 280, (y) + 1, 280, (y) + 1, 432, \
         25, draw_text_field, 0, GUI_NO_TOOLTIP, nullptr, gui_data(buffer), maximum, nullptr}

// The lists stand at their base height here, and the interrupt field at y 300 follows the value
// boxes, which end at 283.
const GuiButtonInit frontnet_serial_menu_buttons[] = {
    FE_BUTTON(30, 54, nullptr, 0, nullptr), // title
    NET_LINK_LISTS(0, 26),
    NET_LINK_FIELD(frontend_draw_strip_long, 300, 61, -1, 99, irq_entered, link_irq_field, 3),
    FE_ITEM(GUI_BUTTON_NORMAL, link_start_click, 0, 49, 412, 247, 46, frontend_draw_small_button, 0, 73, 0,
            link_start_maintain),                                                                          // start
    FE_ITEM(GUI_BUTTON_NORMAL, frontend_goto_state_click, FRONTEND_MAIN_MENU, 345, 412, 247, 46,
            frontend_draw_small_button, 0, 16, 0, nullptr),                                                // back
    FE_END,
};

// The lists move up 62 pixels to make room for six fields. These start at y 235, 28 apart, and the
// last ends at 401, just above the buttons at 412. Params 100 to 104 must follow the order of
// link_modem_fields.
const GuiButtonInit frontnet_modem_menu_buttons[] = {
    FE_BUTTON(30, 53, nullptr, 0, nullptr), // title
    NET_LINK_LISTS(-62, 14),
    NET_LINK_FIELD(frontend_draw_strip_long2, 235, 61, -1, 99, irq_entered, link_irq_field, 3),
    NET_LINK_FIELD(frontend_draw_strip_long2, 263, 71, -3, 100, modem_field_entered, link_modem_fields[0], 20),
    NET_LINK_FIELD(frontend_draw_strip_long2, 291, 66, -1, 101, modem_field_entered, link_modem_fields[1], -20),
    NET_LINK_FIELD(frontend_draw_strip_long2, 319, 67, -1, 102, modem_field_entered, link_modem_fields[2], -20),
    NET_LINK_FIELD(frontend_draw_strip_long2, 347, 68, -1, 103, modem_field_entered, link_modem_fields[3], -20),
    NET_LINK_FIELD(frontend_draw_strip_long2, 375, 69, -1, 104, modem_field_entered, link_modem_fields[4], -20),
    FE_ITEM(GUI_BUTTON_NORMAL, link_start_click, 0, 49, 412, 247, 46, frontend_draw_small_button, 0, 72, 0,
            link_start_maintain),                                                                          // start
    FE_ITEM(GUI_BUTTON_NORMAL, frontend_goto_state_click, FRONTEND_MAIN_MENU, 345, 412, 247, 46,
            frontend_draw_small_button, 0, 16, 0, nullptr),                                                // back
    FE_END,
};

// ---- The network game list (state 5, menu 21) ---------------------------------------------------

char net_local_name[NET_NAME_SIZE] = "";
// Names of the selected game's players; the first net_player_count entries are valid and are
// collected anew by frontnet_games_update.
char net_player_names[NET_PLAYER_NAMES_MOST][NET_NAME_SIZE] = {};
s32 net_player_count = 0;
// A row in listed_games, valid only until the list is next rebuilt; -1 for none.
s32 net_selected_game = -1;
// The library's id of the selected game. It finds the game again when its row has changed.
s32 net_selected_game_id = -1;

namespace {

NetSessionEntry listed_games[NET_GAMES_MOST] = {};
s32 listed_count = 0;
s32 games_position = 0;
s32 players_position = 0;
// The edit field's own buffer; name_entered carries it over to net_local_name and the
// configuration.
char name_field[NET_NAME_SIZE] = "";
ModemCallInfo modem_call{};

// Called back by ZtNetwork_EnumerateSessions for a game found. Entries are appended, so
// listed_count must be 0 before the enumeration begins.
void on_game(NetSessionEntry* session, u32 /*user*/) {
    if (!session) return;
    if (net_service_is_serial_or_modem()) {
        // A two-player link has one game: the link itself, named after its service.
        if (listed_count >= 1) return;
        listed_games[0] = *session;
        // The entry itself is kept, since joining passes it to the library; just its name is
        // replaced by the service's text.
        copy_text(listed_games[0].name, frontend_text(net_service == 0 ? NT_SERVICE_SERIAL : NT_SERVICE_MODEM));
        listed_count = 1;
        return;
    }
    if (listed_count >= NET_GAMES_MOST) {
        report_error(kFrontnetModule, __LINE__, "Too many sessions in enumeration");
        return;
    }
    listed_games[listed_count] = *session;
    // The name is used as a string from here on, so its end is made certain in the copy.
    end_text(listed_games[listed_count].name);
    ++listed_count;
}

void on_player(NetPlayerEntry* player, u32 /*user*/) {
    if (!player) return;
    if (net_player_count >= NET_PLAYER_NAMES_MOST) {
        report_error(kFrontnetModule, __LINE__, "Too many players in enumeration");
        return;
    }
    // The extra zeroed byte ends a name that fills the library's whole field.
    char name[kNetNameSize + 1] = {};
    std::memcpy(name, player->name, kNetNameSize);
    copy_text(net_player_names[net_player_count], name);
    ++net_player_count;
}

void name_entered(GuiButton*) {
    copy_text(net_local_name, name_field);
    copy_text(net_config.player_name, name_field);
    // Writes the complete net_config, so the port, speed and modem texts set in memory are stored
    // along with the name.
    save_net_config();
}

s32 game_row_of(const GuiButton* button) {
    return games_position + (button->param & 0xFF);
}

void games_up_click(GuiButton*) {
    if (games_position > 0) --games_position;
}
void games_down_click(GuiButton*) {
    if (games_position < listed_count - 1) ++games_position;
}
void games_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, games_position > 0);
}
void games_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, games_position < listed_count - 1);
}
void games_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, games_position, listed_count);
}
void game_row_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, game_row_of(button) < listed_count);
}
void game_row_draw(GuiButton* button) {
    draw_row_text(button, net_game_name(game_row_of(button)));
}
void game_row_click(GuiButton* button) {
    const s32 row = game_row_of(button);
    if (row >= listed_count) return;
    net_selected_game = row;
    // The id is noted with the row, so the choice can follow the game when others appear or
    // vanish.
    net_selected_game_id = static_cast<s32>(listed_games[row].id);
}
void selected_game_draw(GuiButton* button) {
    draw_value_text(button, net_game_name(net_selected_game));
}

void players_up_click(GuiButton*) {
    if (players_position > 0) --players_position;
}
void players_down_click(GuiButton*) {
    if (players_position < net_player_count - 1) ++players_position;
}
void players_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, players_position > 0);
}
void players_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, players_position < net_player_count - 1);
}
void players_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, players_position, net_player_count);
}
// Two lines of the selected game's players: the player's icon and name.
void players_draw(GuiButton* button) {
    // Draws from players_position on and stops early when fewer than two players are left to show.
    frontend_select_font(FFS_NORMAL);
    for (s32 line = 0; line < 2; ++line) {
        const s32 p = players_position + line;
        if (p < 0 || p >= net_player_count) break;
        const s32 y = button->draw_y + 26 * line;
        // The icon follows the player's place in the list, so the second player gets sprite 22.
        // The returned width places the name 8 pixels to its right and shortens the room left for
        // it.
        const s32 icon = frontend_sprite_draw(21 + p, button->draw_x, y + 2);
        frontend_text_in(button->draw_x + icon + 8, y, button->width - icon - 8, 26, 0, frontend_centred_row(26),
                         net_player_names[p]);
    }
}

void join_maintain(GuiButton* button) {
    // Joining by modem dials out and so needs a phone number; creating a game waits for a call,
    // and its button has no such condition.
    const bool number = net_service != 1 || net_config.phone_number[0] != '\0';
    frontend_button_set_enabled(button, net_selected_game >= 0 && number);
}

// The modem's progress while it dials or waits for a call: Escape aborts.
int modem_progress(s32 text) {
    // Used by the callbacks in prepare_modem_call. A result other than 0 asks for the call to be
    // given up; 0 lets it go on, after the progress box has been drawn once more.
    if (ztKeyOn[KEY_ESCAPE]) {
        ztKeyOn[KEY_ESCAPE] = 0;
        return -7;
    }
    show_box(frontend_text(text));
    return 0;
}
// The library's callbacks take no argument, so each progress text has its own small function.
int modem_dialling() {
    return modem_progress(NT_DIALLING);
}
int modem_waiting() {
    return modem_progress(NT_WAITING_FOR_CALL);
}

// Fills modem_call afresh before a call: 1 to dial out when joining, 0 to wait when creating a
// game.
void prepare_modem_call(int dialling) {
    modem_call = ModemCallInfo{};
    // If the call fails without a code being set, this start value leads net_error_box to text
    // 539.
    modem_call.result_code = -1;
    copy_text(modem_call.phone_number, net_config.phone_number);
    modem_call.init_abort = dialling ? modem_dialling : modem_waiting;
    modem_call.dial_abort = modem_dialling;
}

// The local player takes the number the library gave; 0 for a number beyond the game's players.
int take_local_player(u32 slot) {
    // Checked before the number is cast to a byte or used to look up a player, so a number out of
    // range changes nothing.
    if (slot >= NET_SESSION_SLOTS) {
        report_error(kFrontnetModule, __LINE__, "The network gave the player number %u", slot);
        return 0;
    }
    my_player_number = static_cast<u8>(slot);
    Player* player = player_get(slot);
    player->player_number = static_cast<u8>(slot);
    player->view_x = 0;
    player->view_y = 0;
    // The player's view is set to the whole front-end screen, starting at its upper left corner.
    player->view_width = FRONTEND_SCREEN_WIDTH;
    player->view_height = FRONTEND_SCREEN_HEIGHT;
    return 1;
}

void games_back_click(GuiButton*) {
    if (ZtNetwork_Stop() != 0) {
        report_error(kFrontnetModule, __LINE__, "ZtNetwork_Stop() failed");
        // When the library will not stop, the screen stays and net_service keeps its value, so the
        // player can try again.
        return;
    }
    net_service = -1;
    set_frontend_state(FRONTEND_MAIN_MENU);
}

} // namespace

s32 net_games_count() {
    return listed_count;
}

// The empty string for a row outside the list lets selected_game_draw pass -1 when nothing is
// chosen.
const char* net_game_name(s32 row) {
    return row >= 0 && row < listed_count ? listed_games[row].name : "";
}

// Names a new game after the local player and adds a number when the list already has a game of
// that name. With "Rook" as the player and one game "Rook" listed, the result is "Rook (2)".
void net_new_game_name(char* out, size_t size) {
    if (!out || size == 0) return;
    s32 same = 0;
    for (s32 g = 0; g < listed_count; ++g) {
        const char* name = listed_games[g].name;
        const char* apostrophe = std::strchr(name, '\'');
        // Only the part before an apostrophe is compared, so "Rook's game" counts for "Rook".
        // Comparing the lengths as well keeps "Rookery" from matching.
        const size_t length = apostrophe ? size_t(apostrophe - name) : std::strlen(name);
        if (length == std::strlen(net_local_name) && std::strncmp(name, net_local_name, length) == 0) ++same;
    }
    if (same == 0) std::snprintf(out, size, "%s", net_local_name);
    else std::snprintf(out, size, "%s (%d)", net_local_name, int(same + 1));
}

void frontnet_join_click(GuiButton*) {
    if (net_selected_game < 0 || net_selected_game >= listed_count) return;
    const bool modem = net_service == 1;
    // A modem call draws its own progress through the callbacks. The other services get one box,
    // which must be shown before the join call begins.
    if (modem) prepare_modem_call(1);
    else show_box(frontend_text(NT_JOINING));
    u32 slot = 0;
    if (ZtNetwork_Join(&listed_games[net_selected_game], net_local_name, &slot, modem ? &modem_call : nullptr) != 0) {
        // The modem's own result says what went wrong; other services show the general text 543
        // for -802.
        net_error_box(modem ? modem_call.result_code : -802);
        return;
    }
    if (!take_local_player(slot)) {
        // The join succeeded but the player number cannot be used. The session is stopped, and the
        // service is started again afterwards so that the game list has a running library.
        ZtNetwork_Stop();
        net_error_box(-802);
        net_restart_service();
        return;
    }
    set_frontend_state(FRONTEND_NET_LOBBY);
}

void frontnet_create_click(GuiButton*) {
    char name[kNetNameSize];
    // The name is cut to the library's name size, including the closing zero.
    net_new_game_name(name, sizeof name);
    const bool modem = net_service == 1;
    // The 0 makes the modem wait for a caller, with the waiting text shown while it is being set
    // up.
    if (modem) prepare_modem_call(0);
    u32 slot = 0;
    if (ZtNetwork_Create(name, net_local_name, &slot, modem ? &modem_call : nullptr) != 0) {
        net_error_box(modem ? modem_call.result_code : -801);
        return;
    }
    if (!take_local_player(slot)) {
        ZtNetwork_Stop();
        net_error_box(-801);
        net_restart_service();
        return;
    }
    // Replaces the 2 set by frontnet_games_setup. Joining a game makes no such call, so the 2
    // stays there.
    lobby_set_computer_players_option(0);
    set_frontend_state(FRONTEND_NET_LOBBY);
}

void frontnet_games_setup() {
    // The configured name is taken when none is held yet; a name typed earlier in this run is
    // kept.
    if (net_local_name[0] == '\0') copy_text(net_local_name, net_config.player_name);
    copy_text(name_field, net_local_name);
    net_selected_game = -1;
    net_selected_game_id = -1;
    net_player_count = 0;
    lobby_set_computer_players_option(2);
    // Drops a key left over from the previous screen, so it is not taken as input here.
    ztInkey = 0;
}

// Rebuilds the game list, finds the selection in it again and then lists that game's players. The
// order matters: the player enumeration needs the selected row to be right for the new list.
void frontnet_games_update() {
    listed_count = 0;
    if (ZtNetwork_EnumerateSessions(on_game, 0) != 0)
        report_error(kFrontnetModule, __LINE__, "ZtNetwork_EnumerateSessions() failed");
    if (net_selected_game >= 0) {
        // The old row may now hold another game, so the id is searched for. If the game with the
        // chosen id stood in row 2 and the first game ended, the selection moves to row 1; if it
        // is gone, row and id both become -1.
        net_selected_game = -1;
        for (s32 g = 0; g < listed_count; ++g)
            if (static_cast<s32>(listed_games[g].id) == net_selected_game_id) net_selected_game = g;
        if (net_selected_game < 0) net_selected_game_id = -1;
    }
    games_position = std::clamp<s32>(games_position, 0, std::max<s32>(0, listed_count - 1));
    // On a cable or modem the players are not asked for, and the count stays at the 0 set by
    // frontnet_games_setup.
    if (!net_service_is_serial_or_modem()) {
        net_player_count = 0;
        if (net_selected_game >= 0 &&
            ZtNetwork_EnumeratePlayers(&listed_games[net_selected_game], on_player, 0) != 0) {
            net_selected_game = -1;
            net_selected_game_id = -1;
            // The enumeration may have added some names before it failed, so the count is cleared
            // again.
            net_player_count = 0;
        }
    }
    players_position = std::clamp<s32>(players_position, 0, std::max<s32>(0, net_player_count - 1));
}

// Three rows from y 141 end at 219, above the selected-game box at 230. Longer lists are reached
// by scrolling, as game_row_of adds games_position to r.
#define NET_GAME_ROW(r)                                                                                             \
    FE_ITEM(GUI_BUTTON_NORMAL, game_row_click, r, 95, 141 + 26 * (r), 424, 26, game_row_draw, 0, 45 + (r), 0,      \
            game_row_maintain)

// The create button has no maintain routine and so no condition, while join waits for
// join_maintain. Back goes through games_back_click, because the library must be stopped before
// leaving.
const GuiButtonInit frontnet_games_menu_buttons[] = {
    FE_BUTTON(30, 11, nullptr, 0, nullptr),                                           // title
    FE_STILL(82, 79, 240, 26, frontend_draw_strip, 0, 0),                             // name tab
    FE_STILL(95, 81, 100, 25, draw_front_label, 0, 19),                               // name label
    {GUI_BUTTON_EDIT, 0, 0, 0, name_entered, nullptr, frontend_button_hover, 99, 200, 81, 200, 81, 432, 25,
     draw_text_field, 0, GUI_NO_TOOLTIP, nullptr, gui_data(name_field), NET_NAME_SIZE, nullptr}, // name
    FE_STILL(82, 112, 240, 26, frontend_draw_strip, 0, 0),                            // games tab
    FE_STILL(95, 113, 220, 26, draw_front_label, 0, 29),                              // games label
    FE_STILL(82, 138, 450, 180, frontend_draw_panel, 0, 25),                          // games frame
    FE_ITEM(GUI_BUTTON_REPEAT, games_up_click, 0, 532, 137, 26, 14, frontend_draw_scroll_arrow, 0, 17, 0,
            games_up_maintain),                                                       // up arrow
    FE_ITEM(GUI_BUTTON_REPEAT, games_down_click, 0, 532, 217, 26, 14, frontend_draw_scroll_arrow, 0, 18, 0,
            games_down_maintain),                                                     // down arrow
    FE_STILL(536, 151, 10, 66, games_thumb_draw, 0, 0),                               // thumb
    NET_GAME_ROW(0), NET_GAME_ROW(1), NET_GAME_ROW(2),
    FE_STILL(82, 230, 450, 23, selected_game_draw, 0, 0),                             // selected game
    FE_STILL(82, 261, 240, 26, frontend_draw_strip, 0, 0),                            // players tab
    FE_STILL(95, 262, 220, 26, draw_front_label, 0, 31),                              // players label
    FE_STILL(82, 287, 450, 74, frontend_draw_panel, 0, 24),                           // players frame
    FE_ITEM(GUI_BUTTON_REPEAT, players_up_click, 0, 532, 286, 26, 14, frontend_draw_scroll_arrow, 0, 36, 0,
            players_up_maintain),                                                     // up arrow
    FE_ITEM(GUI_BUTTON_REPEAT, players_down_click, 0, 532, 344, 26, 14, frontend_draw_scroll_arrow, 0, 37, 0,
            players_down_maintain),                                                   // down arrow
    FE_STILL(536, 300, 10, 44, players_thumb_draw, 0, 0),                             // thumb
    FE_STILL(95, 291, 450, 52, players_draw, 0, 0),                                   // players
    FE_ITEM(GUI_BUTTON_NORMAL, frontnet_join_click, 0, 72, 360, 247, 46, frontend_draw_small_button, 0, 13, 0,
            join_maintain),                                                           // join
    FE_ITEM(GUI_BUTTON_NORMAL, frontnet_create_click, 0, 321, 360, 247, 46, frontend_draw_small_button, 0, 14, 0,
            nullptr),                                                                 // create
    FE_BUTTON(404, 6, games_back_click, 0, nullptr),                                  // back
    FE_END,
};
