// The network lobby and the level-name file (see frontend_lobby.h).
#include "game/interface/frontend_lobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/save.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/frontnet.h"
#include "game/interface/gui.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/text.h"
#include "library/network/network.h"

// Runs a network lobby for up to LOBBY_PLAYERS machines and keeps the list of network levels. A
// local action (a typed key, an alliance box, the option, the start) is not applied on the spot:
// lobby_send_message puts it in this machine's record, lobby_update exchanges the records, and
// lobby_apply_records then acts on the present ones, its own included, by the same path.
// lobby_setup must come before the first update, because it marks the alliances as unknown and
// empties the exchange buffer. The button routines at the end draw from this shared state. The
// level-name parser is separate: it fills network_levels, which the two lookups search.
LobbyState lobby = {};
u8 net_map_network_running = 0;
NetworkLevelList network_levels = {};

namespace {

constexpr const char* kLobbyModule = "frontend_lobby";
constexpr u8 kLobbyScanEscape = 1, kLobbyScanBackspace = 14, kLobbyScanEnter = 28, kLobbyScanSpace = 57;
constexpr u8 kLobbyScanLeftShift = 42, kLobbyScanRightShift = 54;
constexpr s32 kLobbyScanCodes = 128; // the key tables' reach
// How far lobby_add_chat_line lets the newest line run ahead of the view before it scrolls. The
// number of lines really drawn depends on the font and the frame's height.
constexpr s32 kLobbyChatInView = 4;
constexpr s32 kLobbyTextOn = 847, kLobbyTextOff = 848;

// 0 off, 1 on, 2 not yet known.
u32 net_computer_players = 2;

// The pair masks, 0 on the diagonal.
constexpr u8 kAllianceMasks[LOBBY_PLAYERS][LOBBY_PLAYERS] = {
    {0, 1, 2, 4},
    {1, 0, 8, 16},
    {2, 8, 0, 32},
    {4, 16, 32, 0},
};

// The flags byte is shared: the upper five bits are the message kind, and the low three carry the
// present flag and the computer-players option (bits 1 and 2). A kind of 3 is stored as 24, so
// writers must mask with 0x07 or 0xF8 to keep the other half.
u8 lobby_record_kind(const LobbyRecord& record) {
    return static_cast<u8>(record.flags >> 3);
}

// The records lie directly over the exchange buffer, so writing to a record already changes what
// the next exchange sends.
LobbyRecord* lobby_records() {
    return reinterpret_cast<LobbyRecord*>(net_exchange_buffer);
}

s32 lobby_local_slot() {
    // A player number outside the lobby falls back to slot 0, which keeps the record and chat-line
    // indexing in range.
    return my_player_number < LOBBY_PLAYERS ? my_player_number : 0;
}

s32 lobby_text_width(const char* text) {
    // Measuring leaves FFS_NORMAL selected, so a routine drawing in another font must select it
    // again afterwards.
    frontend_select_font(FFS_NORMAL);
    return ZtTextStringWidth(text);
}

s32 lobby_character_width(u8 character) {
    const char one[2] = {static_cast<char>(character), '\0'};
    return lobby_text_width(one);
}

// The service again after the network stopped: the game list when it starts, else the main menu.
void lobby_restart_or_main_menu() {
    if (!net_restart_service()) {
        set_frontend_state(FRONTEND_MAIN_MENU);
    } else if (frontend_state != FRONTEND_NET_GAMES) {
        // Entered only from another state, so a restart from within the game list does not tear
        // that list down and set it up again.
        set_frontend_state(FRONTEND_NET_GAMES);
    }
}

// The player-name list of the running game, in the library's order.
void lobby_enumerate_callback(NetPlayerEntry* player, u32 /*user*/) {
    if (net_player_count >= LOBBY_PLAYERS) {
        report_error(kLobbyModule, __LINE__, "Too many players in enumeration");
        return;
    }
    char* name = net_player_names[net_player_count++];
    // The precision limits how much of the source is read, so a name without a terminator is cut
    // at the buffer's size less one.
    std::snprintf(name, sizeof net_player_names[0], "%.*s", static_cast<int>(sizeof net_player_names[0] - 1), player->name);
}

// The versions of the present players differ: the network stops and the list of everybody's
// versions shows until Escape, Space or Enter; then the service starts again.
void lobby_version_box(const LobbyRecord* records) {
    if (ZtNetwork_Stop() != 0) report_error(kLobbyModule, __LINE__, "ZtNetwork_Stop() failed");
    char text[256] = "";
    size_t used = 0;
    for (s32 i = 0; i < LOBBY_PLAYERS; ++i) {
        if (!(records[i].flags & LRF_PRESENT)) continue;
        const char* name = i < net_player_count ? net_player_names[i] : "";
        const int n = std::snprintf(text + used, sizeof text - used, "%s(%d.%02d) ", name,
                                    static_cast<int>(records[i].version_major), static_cast<int>(records[i].version_minor));
        // snprintf returns the length it wanted, not what it wrote. With 250 used and 20 wanted,
        // the sum is held at 255, so the next size is 1 and cannot wrap below zero.
        if (n > 0) used = std::min(sizeof text - 1, used + static_cast<size_t>(n));
    }
    // Keys still down from typing in the lobby would otherwise close the box before it is seen.
    ztKeyOn[kLobbyScanEscape] = ztKeyOn[kLobbyScanSpace] = ztKeyOn[kLobbyScanEnter] = 0;
    while (!ztKeyOn[kLobbyScanEscape] && !ztKeyOn[kLobbyScanSpace] && !ztKeyOn[kLobbyScanEnter] && !quit_game) {
        if (ZtScreenLock()) {
            frontend_draw_error_box(text);
            ZtScreenUnlock();
        }
        ZtScreenSwap();
        ZtScreenWaitVbi();
    }
    lobby_restart_or_main_menu();
}

// Checks a peer's message before it acts; false (reported) for one outside what is sent.
bool lobby_message_valid(s32 sender, const LobbyRecord& record) {
    const s32 a = record.argument_a, b = record.argument_b;
    switch (lobby_record_kind(record)) {
        case LMK_NONE:
        case LMK_START: return true;
        case LMK_ALLIANCE:
            // A sender may change only a pair he belongs to: players 0 and 1 sent by player 2 is
            // refused. The pair must also be two different players, both in range.
            if (a >= 0 && a < LOBBY_PLAYERS && b >= 0 && b < LOBBY_PLAYERS && a != b && (a == sender || b == sender))
                return true;
            report_error(kLobbyModule, __LINE__, "Alliance of players %d and %d refused", a, b);
            return false;
        case LMK_COMPUTER_PLAYERS:
            // The unknown value 2 is refused here, so a message cannot take a settled option back
            // to unknown.
            if (a == 0 || a == 1) return true;
            report_error(kLobbyModule, __LINE__, "Computer players option %d refused", a);
            return false;
        case LMK_KEY:
            // The code indexes the key tables later, so it has to stay within their 128 entries.
            // The shift argument needs no check, since any value but 0 counts as shifted.
            if (a >= 0 && a < kLobbyScanCodes) return true;
            report_error(kLobbyModule, __LINE__, "Scan code %d refused", a);
            return false;
        default:
            report_error(kLobbyModule, __LINE__, "Lobby message kind %d refused", lobby_record_kind(record));
            return false;
    }
}

} // namespace

// ---- The computer-players option and the alliances ----------------------------------------------

int lobby_computer_players_option() {
    return static_cast<int>(net_computer_players);
}
void lobby_set_computer_players_option(int option) {
    net_computer_players = static_cast<u32>(std::clamp(option, 0, 2));
}

u8 lobby_alliance_mask(s32 player_a, s32 player_b) {
    // An out-of-range pair gets mask 0, which makes it read as not allied and turns a toggle into
    // no change.
    if (player_a < 0 || player_a >= LOBBY_PLAYERS || player_b < 0 || player_b >= LOBBY_PLAYERS) return 0;
    return kAllianceMasks[player_a][player_b];
}

int lobby_players_allied(s32 player_a, s32 player_b) {
    // A player counts as his own ally, although the table's diagonal holds no bit for it.
    if (player_a == player_b) return 1;
    // The cast matters while the alliances are unknown: -1 becomes 255, so every pair reads as
    // allied until a real value is taken.
    return (static_cast<u8>(lobby.alliances) & lobby_alliance_mask(player_a, player_b)) != 0;
}

void lobby_toggle_alliance(s32 player_a, s32 player_b) {
    const u8 mask = lobby_alliance_mask(player_a, player_b);
    const u8 bits = static_cast<u8>(lobby.alliances);
    // One bit serves both directions of a pair. With bits 5, toggling players 0 and 1 (mask 1)
    // gives 4, and toggling again gives 5. Equal players have mask 0 and change nothing.
    lobby.alliances = static_cast<s8>(lobby_players_allied(player_a, player_b) ? bits & ~mask : bits | mask);
}

// ---- The chat -----------------------------------------------------------------------------------

void lobby_add_chat_line(s32 player, const char* text) {
    // A full log drops its oldest line and moves the rest down one place, so the new line goes in
    // last.
    if (lobby.log_count >= LOBBY_CHAT_LINES) {
        std::memmove(&lobby.log[0], &lobby.log[1], sizeof lobby.log[0] * (LOBBY_CHAT_LINES - 1));
        lobby.log_count = LOBBY_CHAT_LINES - 1;
    }
    LobbyChatEntry& entry = lobby.log[lobby.log_count++];
    entry.player = static_cast<u8>(player);
    std::snprintf(entry.text, sizeof entry.text, "%s", text);
    // The view moves forward just enough to bring the new line in: with the view at 0 and 6 lines
    // in the log it goes to 2. It is not moved when the line is already within reach.
    if (lobby.view_position + kLobbyChatInView < lobby.log_count) lobby.view_position = lobby.log_count - kLobbyChatInView;
}

// Each machine builds the unfinished lines of all players from their keys, not just its own. The
// key rules below therefore have to give the same result everywhere, or the lines drift apart.
void lobby_chat_key(s32 player, s32 scan_code, bool shifted) {
    if (player < 0 || player >= LOBBY_PLAYERS || scan_code < 0 || scan_code >= kLobbyScanCodes) return;
    char* line = lobby.chat_lines[player];
    // The search stops one short of the buffer's end and the terminator is written back, so the
    // line is a proper string whatever the buffer held.
    size_t length = ::strnlen(line, LOBBY_CHAT_SIZE - 1);
    line[length] = '\0';
    if (scan_code == kLobbyScanBackspace) {
        if (length > 0) line[length - 1] = '\0';
        return;
    }
    // Enter moves the line to the log and empties it; on an empty line it does nothing.
    if (scan_code == kLobbyScanEnter) {
        if (length > 0) {
            lobby_add_chat_line(player, line);
            line[0] = '\0';
        }
        return;
    }
    const u8 c = shifted ? ztInkeyToAsciiShift[scan_code] : ztInkeyToAscii[scan_code];
    // Characters a single pixel wide or less have nothing to show in this font and are ignored.
    // The length test keeps room for the terminator.
    if (c != 0 && lobby_character_width(c) > 1 && length < LOBBY_CHAT_SIZE - 1) {
        line[length++] = static_cast<char>(c);
        line[length] = '\0';
    }
    // A key adds at most one character, so taking one off is enough to bring the line back under
    // the width limit.
    if (length > 0 && lobby_text_width(line) >= LOBBY_CHAT_WIDTH_LIMIT) line[length - 1] = '\0';
}

// ---- The frame ----------------------------------------------------------------------------------

int lobby_send_message(u8 kind, s8 a, s8 b) {
    // The record holds one message at a time. While an earlier one waits for lobby_apply_records
    // to clear it, the call changes nothing and returns 0.
    LobbyRecord& own = lobby_records()[lobby_local_slot()];
    if (lobby_record_kind(own) != LMK_NONE) return 0;
    // The low three bits stay as they are: flags 3 with kind 2 become 19.
    own.flags = static_cast<u8>((own.flags & 0x07) | (kind << 3));
    own.argument_a = a;
    own.argument_b = b;
    return 1;
}

// Packs each present player's version into one number, so 1.02 becomes 258, and compares it with
// the one before. With no player or just one present, the versions agree.
int lobby_versions_agree(const LobbyRecord* records) {
    s32 version = -1;
    for (s32 i = 0; i < LOBBY_PLAYERS; ++i) {
        if (!(records[i].flags & LRF_PRESENT)) continue;
        const s32 v = records[i].version_major * 256 + records[i].version_minor;
        if (version >= 0 && v != version) return 0;
        version = v;
    }
    return 1;
}

// Works through the present records in slot order, then settles what is still unknown and tidies
// up after absent players. The alliance steps after the loop rely on the loop having had its
// chance to learn them.
void lobby_apply_records(LobbyRecord* records, s32 local_player) {
    for (s32 i = 0; i < LOBBY_PLAYERS; ++i) {
        LobbyRecord& record = records[i];
        if (!(record.flags & LRF_PRESENT)) continue;
        // A machine that does not know the alliances yet takes them before the message acts:
        // a toggle applied to the unknown byte would leave it apart from everybody else's.
        if (lobby.alliances == -1 && record.alliances != -1) lobby.alliances = record.alliances;
        if (lobby_message_valid(i, record)) {
            switch (lobby_record_kind(record)) {
                case LMK_START:
                    // A second start in the same frame finds the map already running.
                    if (frontend_state != FRONTEND_NET_LOBBY) break;
                    // The versions are compared at the start rather than on joining, so players
                    // with different versions can still chat; the start then shows the version box
                    // instead of the map.
                    if (lobby_versions_agree(records)) {
                        net_map_network_running = 1;
                        set_frontend_state(FRONTEND_NETWORK_MAP);
                    } else {
                        lobby_version_box(records);
                    }
                    break;
                case LMK_ALLIANCE: lobby_toggle_alliance(record.argument_a, record.argument_b); break;
                case LMK_COMPUTER_PLAYERS: net_computer_players = static_cast<u32>(record.argument_a); break;
                case LMK_KEY: lobby_chat_key(i, record.argument_a, record.argument_b != 0); break;
                default: break;
            }
        }
        const u32 option = (record.flags >> 1) & 0x03;
        // Taken after the message has acted, so an explicit choice comes before the option in the
        // flags. A sender that does not know the option either sends 2, which is passed over.
        if (net_computer_players == 2 && option <= 1) net_computer_players = option;
        lobby.versions[i] = record.version_major * 256 + record.version_minor;
        // Clearing the kind makes a message act once. In the local record it also frees the place
        // for the next lobby_send_message.
        record.flags = static_cast<u8>(record.flags & 0x07);
    }
    // No present machine knew the alliances, so the lobby begins with none. This must come before
    // the next loop, where -1 would read as allied with everyone.
    if (lobby.alliances == -1) lobby.alliances = 0;
    // Ends the local player's alliances with empty slots, so somebody who later takes such a slot
    // does not inherit one. Pairs without the local player are left alone.
    for (s32 j = 0; j < LOBBY_PLAYERS; ++j)
        if (j != local_player && !(records[j].flags & LRF_PRESENT) && lobby_players_allied(local_player, j))
            lobby_toggle_alliance(local_player, j);
    // Removes the lines of players who have left by packing the kept ones forward in place. The
    // view may then lie past the end; lobby_update clamps it in the next frame.
    s32 kept = 0;
    for (s32 n = 0; n < lobby.log_count; ++n)
        if (net_session_slot_present(lobby.log[n].player)) lobby.log[kept++] = lobby.log[n];
    lobby.log_count = kept;
}

void lobby_setup() {
    lobby = LobbyState{};
    // -1 means unknown, so this machine takes the value of a lobby already in progress instead of
    // announcing that there are no alliances.
    lobby.alliances = -1;
    // Old present flags or message kinds left in the buffer would otherwise act in the first
    // frame.
    std::memset(net_exchange_buffer, 0, LOBBY_PLAYERS * LOBBY_RECORD_SIZE);
}

void lobby_update() {
    // The callback appends at this count, so it must be back at 0 before each enumeration.
    net_player_count = 0;
    std::memset(net_player_names, 0, sizeof net_player_names);
    if (ZtNetwork_EnumeratePlayers(nullptr, lobby_enumerate_callback, 0) != 0) {
        report_error(kLobbyModule, __LINE__, "ZtNetwork_EnumeratePlayers() failed");
        return;
    }
    lobby.view_position = std::clamp(lobby.view_position, 0, std::max(0, lobby.log_count - 1));

    LobbyRecord* records = lobby_records();
    // The present flags are cleared before the exchange, so a player who has gone does not keep
    // counting through last frame's record.
    for (s32 i = 0; i < LOBBY_PLAYERS; ++i) records[i].flags = static_cast<u8>(records[i].flags & ~LRF_PRESENT);
    const s32 me = lobby_local_slot();
    LobbyRecord& own = records[me];
    // The upper five bits are kept, as they may hold a message waiting to go out; the present flag
    // and the option are written afresh.
    own.flags = static_cast<u8>((own.flags & 0xF8) | LRF_PRESENT | ((net_computer_players & 0x03) << 1));
    own.alliances = lobby.alliances;
    own.version_major = static_cast<u16>(GAME_RECORD_VERSION_1);
    own.version_minor = static_cast<u16>(GAME_RECORD_VERSION_2);
    if (ZtNetwork_Exchange(&own) != 0) report_error(kLobbyModule, __LINE__, "ZtNetwork_Exchange failed");

    // On a serial or modem link, fewer players than the most seen means the other side has gone:
    // after 2, a count of 1 stops the network and restarts the service. The return skips the
    // records, because the lobby may already have been left.
    if (net_service_is_serial_or_modem()) {
        s32 in_use = 0;
        for (u32 slot = 0; slot < NET_SESSION_SLOTS; ++slot)
            if (net_session_slot_present(slot)) ++in_use;
        if (in_use > lobby.most_players_seen) lobby.most_players_seen = in_use;
        if (in_use < lobby.most_players_seen) {
            if (ZtNetwork_Stop() != 0) {
                report_error(kLobbyModule, __LINE__, "ZtNetwork_Stop() failed");
                return;
            }
            lobby_restart_or_main_menu();
            return;
        }
    }
    lobby_apply_records(records, me);
}

void lobby_keys() {
    // The key is taken and cleared at once, so one press is handled in one frame.
    const u8 key = ztIInkey;
    ztIInkey = 0;
    // A set high bit marks a key's release. Dropping those also leaves codes up to 127, which fit
    // the signed message argument.
    if (key == 0 || (key & 0x80)) return;
    const u8 c = ztInkeyToAscii[key];
    // The same test as in lobby_chat_key, made before sending so that a key with no effect does
    // not take up the record's single message.
    if (key == kLobbyScanBackspace || key == kLobbyScanEnter || (c != 0 && lobby_character_width(c) > 1)) {
        const bool shift = ztKeyOn[kLobbyScanLeftShift] || ztKeyOn[kLobbyScanRightShift];
        lobby_send_message(LMK_KEY, static_cast<s8>(key), shift ? 1 : 0);
    }
}

// ---- The screen (menu 22) -----------------------------------------------------------------------

namespace {

void players_icons_draw(GuiButton* button) {
    s32 x = button->draw_x;
    // The sprite routine's result is the width drawn, which places the next icon. Players 0 to 3
    // use sprites 21 to 24.
    for (s32 p = 0; p < std::clamp(net_player_count, 0, LOBBY_PLAYERS); ++p)
        x += frontend_sprite_draw(21 + p, x, button->draw_y);
}

void players_draw(GuiButton* button) {
    frontend_select_font(FFS_NORMAL);
    // A row is as high as the taller of text and icon, and the loop stops at the first row that
    // would not fit whole.
    const s32 h = std::max(frontend_line_height(), frontend_sprite_height(21));
    if (h <= 0) return;
    s32 y = button->draw_y;
    for (s32 n = 0; n < std::clamp(net_player_count, 0, LOBBY_PLAYERS) && y + h <= button->draw_y + button->height; ++n) {
        const s32 w = frontend_sprite_draw(21 + n, button->draw_x, y);
        frontend_select_font(FFS_NORMAL);
        frontend_text_in(button->draw_x + w + 6, y, button->width - w - 6, h, 0, frontend_centred_row(h), net_player_names[n]);
        y += h;
    }
}

void alliance_grid_draw(GuiButton* button) {
    for (s32 r = 0; r < LOBBY_PLAYERS; ++r)
        for (s32 k = 0; k < LOBBY_PLAYERS; ++k) {
            const bool used = r < net_player_count && k < net_player_count;
            // The diagonal has its own sprite, and cells of players not in the game have another.
            // The steps of 22 and 26 must match those in LOBBY_BOX, or the boxes would not lie on
            // the grid.
            frontend_sprite_draw(r == k ? 85 : used ? 84 : 83, button->draw_x + 22 * k, button->draw_y + 26 * r);
        }
}

s32 alliance_row(const GuiButton* button) {
    // The box's number is row * 4 + column in the param's low byte: 6 is row 1, column 2.
    return (button->param & 0xFF) / LOBBY_PLAYERS;
}
s32 alliance_column(const GuiButton* button) {
    return (button->param & 0xFF) % LOBBY_PLAYERS;
}

void alliance_box_maintain(GuiButton* button) {
    const s32 r = alliance_row(button), k = alliance_column(button);
    // The diagonal and the cells of unused places are switched off, and alliance_box_draw skips
    // them, which leaves the grid's own sprite showing.
    frontend_button_set_enabled(button, r != k && r < net_player_count && k < net_player_count);
}

void alliance_box_draw(GuiButton* button) {
    if (!frontend_button_enabled(button)) return;
    frontend_sprite_draw(lobby_players_allied(alliance_row(button), alliance_column(button)) ? 87 : 84, button->draw_x,
                         button->draw_y);
}

void alliance_box_click(GuiButton* button) {
    const s32 r = alliance_row(button), k = alliance_column(button), me = lobby_local_slot();
    // Clicks on other players' pairs are ignored here; the receivers would refuse them anyway. The
    // box changes when the message comes through lobby_apply_records.
    if (r == me || k == me) lobby_send_message(LMK_ALLIANCE, static_cast<s8>(r), static_cast<s8>(k));
}

void option_draw(GuiButton* button) {
    frontend_select_font(frontend_button_hovered(button) ? FFS_HIGHLIGHT : frontend_item_style(103));
    const s32 row = frontend_centred_row(button->height);
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, 0, row, frontend_item_text(103));
    // An option not yet known shows as on, since only 0 counts as off.
    frontend_text_in(button->draw_x, button->draw_y, button->width, button->height, ZT_DRAW_TEXT_RIGHT, row,
                     frontend_text(net_computer_players != 0 ? kLobbyTextOn : kLobbyTextOff));
}

void option_click(GuiButton* /*button*/) {
    // 0 becomes 1, while both 1 and the unknown 2 become 0, which agrees with what is drawn.
    lobby_send_message(LMK_COMPUTER_PLAYERS, net_computer_players == 0 ? 1 : 0, 0);
}

void chat_up_click(GuiButton* /*button*/) {
    if (lobby.view_position > 0) --lobby.view_position;
}
void chat_down_click(GuiButton* /*button*/) {
    // The view can go down until the last line stands at the top; with 6 lines the lowest position
    // is 5.
    if (lobby.view_position < lobby.log_count - 1) ++lobby.view_position;
}
void chat_up_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, lobby.view_position > 0);
}
void chat_down_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, lobby.view_position < lobby.log_count - 1);
}
void chat_thumb_draw(GuiButton* button) {
    draw_scroll_thumb(button, lobby.view_position, lobby.log_count);
}

// The sender's icon: his place among the players in use.
s32 chat_icon(s32 player) {
    // Counts the occupied slots below the sender, so gaps do not shift the icons: with slots 0 and
    // 2 in use, player 2 gets sprite 22.
    s32 lower = 0;
    for (s32 p = 0; p < player && p < LOBBY_PLAYERS; ++p)
        if (net_session_slot_present(static_cast<u32>(p))) ++lower;
    return 21 + lower;
}

void chat_log_draw(GuiButton* button) {
    frontend_select_font(FFS_NORMAL);
    const s32 h = std::max(frontend_line_height(), frontend_sprite_height(21));
    if (h <= 0) return;
    s32 y = button->draw_y;
    for (s32 n = std::max(0, lobby.view_position); n < lobby.log_count && y + h <= button->draw_y + button->height; ++n) {
        const LobbyChatEntry& entry = lobby.log[n];
        const s32 w = frontend_sprite_draw(chat_icon(entry.player), button->draw_x, y);
        frontend_select_font(FFS_NORMAL);
        frontend_text_in(button->draw_x + w + 6, y, button->width - w - 6, h, 0, frontend_centred_row(h), entry.text);
        y += h;
    }
}

void chat_input_draw(GuiButton* button) {
    s32 x = button->draw_x;
    for (s32 s : {55, 56, 57, 58, 59, 60}) x += frontend_sprite_draw(s, x, button->draw_y);
    char shown[LOBBY_CHAT_SIZE + 2];
    // The cursor shows and hides in turn for 100 clock units each. The line is this machine's copy
    // built from exchanged keys, so a typed character appears once its message has been applied.
    std::snprintf(shown, sizeof shown, "%s%s", lobby.chat_lines[lobby_local_slot()], ZtTimerClock() / 100 % 2 ? "_" : "");
    frontend_select_font(FFS_NORMAL);
    frontend_text_in(button->draw_x + 13, button->draw_y, button->width - 26, button->height, 0,
                     frontend_centred_row(button->height), shown);
}

void start_maintain(GuiButton* button) {
    frontend_button_set_enabled(button, net_player_count > 1);
}
void start_click(GuiButton* /*button*/) {
    lobby_send_message(LMK_START, 0, 0);
}

void back_click(GuiButton* /*button*/) {
    // If the network does not stop, the lobby stays open, so the button can be tried again.
    if (ZtNetwork_Stop() != 0) {
        report_error(kLobbyModule, __LINE__, "ZtNetwork_Stop() failed");
        return;
    }
    lobby_restart_or_main_menu();
}

} // namespace

// Ties a cell's number to its place: row 1, column 2 gets param 6 at x 475, y 134. alliance_row
// and alliance_column undo the number, so the two must change together.
#define LOBBY_BOX(r, k)                                                                                             \
    FE_ITEM(GUI_BUTTON_NORMAL, alliance_box_click, (r) * LOBBY_PLAYERS + (k), 431 + 22 * (k), 108 + 26 * (r), 22, 26, \
            alliance_box_draw, 0, 0, 0, alliance_box_maintain)

// The option's entry carries 103, the same item number option_draw uses for its text and style.
// The list must end with FE_END.
const GuiButtonInit lobby_menu_buttons[] = {
    FE_BUTTON(30, 12, nullptr, 0, nullptr),                                          // title
    FE_STILL(82, 78, 240, 26, frontend_draw_strip, 0, 28),                           // players tab
    FE_STILL(102, 79, 220, 26, draw_front_label, 0, 31),                             // its label
    FE_STILL(421, 81, 100, 20, players_icons_draw, 0, 0),                            // one icon a player
    FE_STILL(82, 104, 450, 70, frontend_draw_panel, 0, 90),                          // players frame
    FE_STILL(95, 105, 432, 104, players_draw, 0, 0),                                 // players
    FE_STILL(431, 107, 88, 104, alliance_grid_draw, 0, 0),                           // alliance grid
    LOBBY_BOX(0, 0), LOBBY_BOX(0, 1), LOBBY_BOX(0, 2), LOBBY_BOX(0, 3),
    LOBBY_BOX(1, 0), LOBBY_BOX(1, 1), LOBBY_BOX(1, 2), LOBBY_BOX(1, 3),
    LOBBY_BOX(2, 0), LOBBY_BOX(2, 1), LOBBY_BOX(2, 2), LOBBY_BOX(2, 3),
    LOBBY_BOX(3, 0), LOBBY_BOX(3, 1), LOBBY_BOX(3, 2), LOBBY_BOX(3, 3),
    FE_STILL(284, 217, 240, 26, frontend_draw_strip_flipped, 0, 0),                  // option tab
    FE_ITEM(GUI_BUTTON_NORMAL, option_click, 0, 297, 214, 220, 26, option_draw, 0, 103, 0, nullptr), // option
    FE_STILL(82, 246, 240, 26, frontend_draw_strip, 0, 28),                          // chat tab
    FE_STILL(102, 247, 220, 26, draw_front_label, 0, 34),                            // its label
    FE_STILL(82, 272, 450, 111, frontend_draw_panel, 0, 91),                         // chat frame
    FE_ITEM(GUI_BUTTON_REPEAT, chat_up_click, 0, 532, 271, 26, 14, frontend_draw_scroll_arrow, 0, 17, 0,
            chat_up_maintain),                                                       // up arrow
    FE_ITEM(GUI_BUTTON_REPEAT, chat_down_click, 0, 532, 373, 26, 14, frontend_draw_scroll_arrow, 0, 18, 0,
            chat_down_maintain),                                                     // down arrow
    FE_STILL(536, 285, 10, 88, chat_thumb_draw, 0, 0),                               // scroll thumb
    FE_STILL(89, 273, 438, 104, chat_log_draw, 0, 0),                                // chat log
    FE_STILL(82, 386, 459, 23, chat_input_draw, 0, 0),                               // chat input
    {GUI_BUTTON_NORMAL, 0, 0, 0, start_click, nullptr, frontend_button_hover, 0, 49, 412, 49, 412, 247, 46,
     frontend_draw_small_button, 0, GUI_NO_TOOLTIP, nullptr, 15, 0, start_maintain},  // start
    {GUI_BUTTON_NORMAL, 0, 0, 0, back_click, nullptr, frontend_button_hover, 0, 345, 412, 345, 412, 247, 46,
     frontend_draw_small_button, 0, GUI_NO_TOOLTIP, nullptr, 16, 0, nullptr},         // back
    FE_END,
};

#undef LOBBY_BOX

// ---- The level-name file ------------------------------------------------------------------------

namespace {

// A decimal number and the one character after it; -1 (nothing consumed) when no digit stands
// there.
s32 level_names_read_number(const char* text, u32 length, u32* at) {
    u32 p = *at;
    s32 value = 0;
    bool digits = false;
    while (p < length && text[p] >= '0' && text[p] <= '9') {
        // The cap keeps a long run of digits from overflowing: even 1000000 * 10 + 9 fits the
        // type, and all digits are still consumed.
        value = std::min(value * 10 + (text[p] - '0'), 1000000);
        digits = true;
        ++p;
    }
    if (!digits) return -1;
    // Exactly one separator is skipped, whatever it is. After "12 3" yields 12 the next read
    // starts at the 3, but with two spaces it would find no digit and return -1.
    if (p < length) ++p;
    *at = p;
    return value;
}

} // namespace

// Each line is level, players, x, y and name: "5 2 100 200 Ford" gives level 5 for 2 players at
// 100, 200. The list is emptied first, so null text leaves it empty.
void parse_level_names_text(const char* text, u32 length, NetworkLevelList* list) {
    *list = NetworkLevelList{};
    if (!text) return;
    u32 at = 0;
    while (list->count < NETWORK_LEVELS_MOST) {
        const s32 level = level_names_read_number(text, length, &at);
        // A line that starts with no number, such as a blank one, or with level 0 ends the list
        // without a report.
        if (level <= 0) break;
        const s32 players = level_names_read_number(text, length, &at);
        const s32 x = level_names_read_number(text, length, &at);
        const s32 y = level_names_read_number(text, length, &at);
        // A refused line ends the reading, but the entries before it stay. A player count that
        // could not be read is -1 and is refused here too.
        if (level > 255 || players < 2 || players > 4) {
            report_error(kLobbyModule, __LINE__, "LevelNameFile, level %d for %d players refused", level, players);
            break;
        }
        NetworkLevel& entry = list->levels[list->count];
        entry.level = static_cast<u8>(level);
        entry.players = static_cast<u8>(players);
        // A coordinate that could not be read is -1 and becomes 0, so it does not refuse the line.
        entry.x = std::clamp(x, 0, 1279);
        entry.y = std::clamp(y, 0, 959);
        u32 name = 0;
        while (at < length && text[at] != '\r' && text[at] != '\n' && text[at] != '\0') {
            // A long name is cut, but its remaining characters are still consumed, so the reading
            // stays in step with the lines.
            if (name < sizeof entry.name - 1) entry.name[name++] = text[at];
            ++at;
        }
        while (at < length && text[at] != '\n' && text[at] != '\0') ++at;
        // Counted before the line end is checked, so a last line without a newline is reported and
        // yet kept.
        ++list->count;
        if (at >= length || text[at] != '\n') {
            report_error(kLobbyModule, __LINE__, "LevelNameFile, Add a blank line at the end");
            break;
        }
        ++at;
    }
}

void parse_level_names() {
    u32 length = 0;
    const char* text = level_names_text(&length);
    parse_level_names_text(text, length, &network_levels);
}

bool level_is_network_level(s32 level) {
    return network_level_name(level) != nullptr;
}

// Returns the first entry with this level, or null when there is none. The pointer leads into
// network_levels, so its text changes when parse_level_names runs again.
const char* network_level_name(s32 level) {
    for (s32 i = 0; i < network_levels.count && i < NETWORK_LEVELS_MOST; ++i)
        if (network_levels.levels[i].level == level) return network_levels.levels[i].name;
    return nullptr;
}
