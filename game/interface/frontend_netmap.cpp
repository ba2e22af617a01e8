// The network map (see frontend_netmap.h).
#include "game/interface/frontend_netmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/inits.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_lobby.h"
#include "game/interface/frontend_map.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/frontnet.h"
#include "game/interface/gui.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/dos/mouse.h"
#include "library/dos/time.h"
#include "library/general/dataload.h"
#include "library/general/draw.h"
#include "library/general/sprite.h"
#include "library/general/text.h"
#include "library/network/network.h"
#include "library/sound/sound.h"

// Lets up to four players choose the next level together on one scrolling map. Each frame the
// input step turns keys and clicks into `net_map`, the update packs that into this machine's
// record, exchanges it, counts the votes in all the records and tests for slaps, and the draw step
// shows flags and hands from the same records. Setup has to succeed before the other steps run. A
// vote without a tie or undecided player starts a zoom, and from then on the update only advances
// that zoom. Without a network the same path runs on one record.
NetMapState net_map = {};

namespace {

constexpr const char* kNetMapModule = "frontend_netmap";
constexpr s32 kNmScreenW = FRONTEND_SCREEN_WIDTH, kNmScreenH = FRONTEND_SCREEN_HEIGHT;
constexpr u8 kNmNoCdAudio = 0x10;
constexpr u8 kNmScanEscape = 0x01;
constexpr u32 kNmCdTrack = 2;
constexpr s32 kNmLevelText = 406;
// NETFLAG: 1 the width by which the hands of one level's voters stand apart; 5, 7, 9 the flags
// of levels for 2, 3 and 4 players (one higher lit).
constexpr s32 kFlagSpacing = 1, kFlagTwo = 5;
// MAPHAND: 1..8 pointing, 9..16 slapping, 17..20 with a choice, 21 pushed away.
constexpr s32 kHandPointing = 1, kHandSlap = 9, kHandChosen = 17, kHandPushed = 21;
constexpr u8 kPlayerColours[NETMAP_PLAYERS] = {251, 58, 182, 11};
// Indexed by the frames left, so a push runs from the end of the tables to the start: (9, 0)
// first, (31, -10) at one frame left. Entry 0, (32, -11), is where the update puts the pointer
// when the push ends, so those two numbers there must match it.
constexpr s32 kPushDx[NETMAP_PUSH_FRAMES] = {32, 31, 30, 29, 28, 27, 26, 24, 22, 19, 15, 9};
constexpr s32 kPushDy[NETMAP_PUSH_FRAMES] = {-11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0};

MapSheet flags_sheet, font_sheet, hands_sheet;
MapSheet* const nm_sheets[] = {&flags_sheet, &font_sheet, &hands_sheet};

// Each sheet takes a .DAT and a .TAB row, and the empty name closes the list. A new sheet also
// needs a place in `nm_sheets` and a higher count in both the load and the free call.
ZkLoadFiles netmap_files[] = {
    {"LDATA\\NETFLAG.DAT", &flags_sheet.data, &flags_sheet.data_end, 0, 0},
    {"LDATA\\NETFLAG.TAB", &flags_sheet.table, &flags_sheet.table_end, 0, 0},
    {"LDATA\\NETFONT.DAT", &font_sheet.data, &font_sheet.data_end, 0, 0},
    {"LDATA\\NETFONT.TAB", &font_sheet.table, &font_sheet.table_end, 0, 0},
    {"LDATA\\MAPHAND.DAT", &hands_sheet.data, &hands_sheet.data_end, 0, 0},
    {"LDATA\\MAPHAND.TAB", &hands_sheet.table, &hands_sheet.table_end, 0, 0},
    {"", nullptr, nullptr, 0, 0},
};

// Written when the zoom starts and emptied only by the next setup, so the text outlives
// `network_map_free`.
char nm_caption[80] = "";

bool nm_cd_allowed() {
    return (game.state_flags & kNmNoCdAudio) == 0;
}

NetMapRecord* nm_records() {
    // The records lie directly over the exchange buffer, which setup reads as lobby records before
    // the first update clears them.
    return reinterpret_cast<NetMapRecord*>(net_exchange_buffer);
}

s32 nm_local_slot() {
    // A player number beyond the map's four slots falls back to slot 0, so the result can index
    // the records.
    return my_player_number < NETMAP_PLAYERS ? my_player_number : 0;
}

u8 nm_hand_state(const NetMapRecord& record) {
    // The hand's state sits above the low three flag bits; the update writes it with the matching
    // shift by 3.
    return static_cast<u8>(record.flags >> 3);
}

bool nm_level_valid(s32 index) {
    // Also turns away -1, the value of `hovered` when no flag is under the pointer.
    return index >= 0 && index < network_levels.count && index < NETWORK_LEVELS_MOST;
}

bool nm_level_shown(const NetworkLevel& level) {
    // With three players, levels for three and four are shown and those for two are left out.
    return level.players >= net_map.players;
}

// A slapping record's frame, 0 when it is none of 9..16.
s32 nm_slap_frame(const NetMapRecord& record) {
    if (nm_hand_state(record) != NMH_SLAPPING) return 0;
    // The frame may come from another machine and is used directly as a MAPHAND sprite number,
    // hence the range test.
    return record.choice >= NETMAP_SLAP_FIRST && record.choice <= NETMAP_SLAP_LAST ? record.choice : 0;
}

bool boxes_overlap(s32 ax, s32 ay, s32 aw, s32 ah, s32 bx, s32 by, s32 bw, s32 bh) {
    // Edges that only touch do not overlap: a box at x 0, 30 wide, misses one starting at x 30,
    // since 30 < 30 fails.
    return std::max(ax, bx) < std::min(ax + aw, bx + bw) && std::max(ay, by) < std::min(ay + ah, by + bh);
}

NetMapHandSizes nm_hand_sizes() {
    return {hands_sheet.width(kHandSlap),     hands_sheet.height(kHandSlap),
            hands_sheet.width(kHandPointing), hands_sheet.height(kHandPointing),
            hands_sheet.width(kHandChosen),   hands_sheet.height(kHandChosen)};
}

// The point of this machine's hand standing on a chosen level.
void nm_chosen_point(s32 index, s32* x, s32* y) {
    // The index is not checked here; callers pass a valid level. Slot 2 stands two spacing widths
    // right of the flag's x, so hands on one level stay apart.
    const NetworkLevel& level = network_levels.levels[index];
    *x = level.x + nm_local_slot() * flags_sheet.width(kFlagSpacing);
    *y = level.y;
}

void nm_draw_sprite(const MapSheet& sheet, s32 number, s32 x, s32 y) {
    if (const ZkSprite* s = sheet.sprite(number)) ZtSpriteDraw(x, y, s);
}

// Text in the label font over a box of the colour, 8 pixels wider than the text.
void nm_draw_label(s32 x, s32 y, u8 colour, const char* text) {
    // The font must be current before the text is measured, and it stays current afterwards.
    if (font_sheet.ready) ztFontPtr = reinterpret_cast<ZkSprite*>(font_sheet.table);
    const s32 w = ZtTextStringWidth(text);
    const s32 h = ztFontPtr ? ztFontPtr[1].height : 0;
    ZtDrawBoxClip(x, y, w + 8, h, colour);
    frontend_text_in(x + 4, y, w + 4, h, 0, 0, text);
}

void nm_start_zoom_in(s32 index) {
    const NetworkLevel& level = network_levels.levels[index];
    game.selected_level = level.level;
    std::snprintf(nm_caption, sizeof nm_caption, "%s %d", frontend_text(kNmLevelText), static_cast<int>(level.level));
    s32 x, y;
    // The zoom centres on this machine's own hand position, so its centre differs slightly from
    // slot to slot.
    nm_chosen_point(index, &x, &y);
    map_view.zoom_x = x;
    map_view.zoom_y = y;
    map_view.zoom = 1;
    map_view.zoom_step = 4;
    map_view.zooming = 1;
    // From here the input step returns at once and the update stops exchanging records.
    map_view.zoom_drawing = 1;
    // Keeps the whole screen inside the picture: an x of 100 gives 100 - 320 = -220, which becomes
    // 0.
    map_view.target_x = std::clamp(x - kNmScreenW / 2, 0, MAP_PICTURE_WIDTH - kNmScreenW);
    map_view.target_y = std::clamp(y - kNmScreenH / 2, 0, MAP_PICTURE_HEIGHT - kNmScreenH);
    map_view.waiting_state = net_map_network_running ? FRONTEND_START_NETWORK_LEVEL : FRONTEND_START_CAMPAIGN_LEVEL;
    if (!net_map_network_running) lobby_set_computer_players_option(1);
}

} // namespace

NetMapVote network_map_count_votes(const NetMapRecord* records, s32 level_count) {
    NetMapVote vote{false, 0, -1, false};
    s32 votes[NETWORK_LEVELS_MOST] = {};
    level_count = std::clamp(level_count, 0, NETWORK_LEVELS_MOST);
    for (s32 i = 0; i < NETMAP_PLAYERS; ++i) {
        const NetMapRecord& record = records[i];
        if (!(record.flags & NMRF_PRESENT)) continue;
        const u8 state = nm_hand_state(record);
        // One player leaving is enough to set `leave`. While a hand slaps, `choice` holds a frame
        // number and is no vote.
        if (record.choice == NETMAP_LEAVE && state != NMH_SLAPPING) {
            vote.leave = true;
            continue;
        }
        // A slapping or pushed hand counts as undecided, which holds back the start for everyone.
        if (state != NMH_POINTING || record.choice == NETMAP_NO_CHOICE) {
            ++vote.undecided;
            continue;
        }
        // The choice may come from another machine and indexes `votes`, so anything outside the
        // level list is refused and counts as undecided.
        if (record.choice < 0 || record.choice >= level_count) {
            report_error(kNetMapModule, __LINE__, "Vote for level index %d refused", record.choice);
            ++vote.undecided;
            continue;
        }
        ++votes[record.choice];
    }
    s32 best = 0;
    for (s32 l = 0; l < level_count; ++l) {
        // The most votes win, no majority needed: 2, 1, 1 gives level 0. Counts of 1, 1, 2 tie at
        // first, then the higher count clears the tie; 1, 2, 2 ends as a tie.
        if (votes[l] > best) {
            best = votes[l];
            vote.winner = l;
            vote.tie = false;
        } else if (votes[l] == best && best > 0) {
            vote.tie = true;
        }
    }
    return vote;
}

bool network_map_slap_hits(s32 sx, s32 sy, const NetMapRecord& struck, const NetMapHandSizes& sizes) {
    const s32 x = struck.x, y = struck.y;
    s32 bx, by, bw, bh;
    switch (nm_hand_state(struck)) {
        case NMH_SLAPPING: bx = x - 31, by = y - 27, bw = sizes.slap_w, bh = sizes.slap_h; break;
        case NMH_POINTING:
            if (struck.choice == NETMAP_NO_CHOICE || struck.choice == NETMAP_LEAVE) {
                bx = x - 19, by = y - 25, bw = sizes.point_w, bh = sizes.point_h;
            } else {
                bx = x - 20, by = y - 14, bw = sizes.chosen_w, bh = sizes.chosen_h;
            }
            break;
        default: return false; // a pushed hand is not struck again
    }
    // The striking area is 30 x 20: a slap at (100, 100) covers x 93 to 122 and y 87 to 106.
    return boxes_overlap(sx - 7, sy - 13, 30, 20, bx, by, bw, bh);
}

int network_map_setup() {
    map_view = MapView{};
    net_map = NetMapState{};
    nm_caption[0] = '\0';
    // Without a started service (the one-player row) the map runs without a network.
    if (net_service < 0) net_map_network_running = 0;
    // Keeps the group fixed while it votes; the update opens the exchange again when a player
    // leaves for the lobby.
    if (net_map_network_running && net_allow_new_players(0) != 0)
        report_error(kNetMapModule, __LINE__, "Unable to disable new players joining exchange");
    game.level_number = 0;
    if (!map_load_pictures(0)) return 0;
    if (!map_sheets_load(netmap_files, nm_sheets, 3)) {
        // The pictures are already loaded here, so they must be released before failing.
        map_clear_memory();
        return 0;
    }
    parse_level_names();
    map_set_scroll((MAP_PICTURE_WIDTH - kNmScreenW) / 2, (MAP_PICTURE_HEIGHT - kNmScreenH) / 2);
    // Zero is a real level index, so clearing the state is not enough: the choice and the hovered
    // flag need their own "none" values.
    net_map.choice = NETMAP_NO_CHOICE;
    net_map.hovered = -1;
    // The draw step shows this player's hand at the pointer's place instead.
    ZtMouseChangeSprite(nullptr);
    ZtMouseSetPosition(kNmScreenW / 2, kNmScreenH / 2);
    map_view.volume_factor = MAP_VOLUME_FULL;
    if (nm_cd_allowed()) redbook_set_volume(game_settings.music_volume);
    net_map.players = 1;
    if (net_map_network_running) {
        // The buffer still holds the lobby's records at this point. They must be counted now,
        // because the first update overwrites them.
        const LobbyRecord* records = reinterpret_cast<const LobbyRecord*>(net_exchange_buffer);
        net_map.players = 0;
        for (s32 i = 0; i < NETMAP_PLAYERS; ++i)
            if (records[i].flags & LRF_PRESENT) ++net_map.players;
    }
    return 1;
}

void network_map_input() {
    // A pushed player can do nothing until the push runs out, and nobody can change a choice once
    // the zoom has begun.
    if (net_map.push_frames > 0 || map_view.zoom_drawing) return;
    if (ztKeyOn[kNmScanEscape]) {
        ztKeyOn[kNmScanEscape] = 0;
        net_map.choice = NETMAP_LEAVE;
    }
    if (gui_right_clicked) {
        gui_right_clicked = 0;
        if (net_map_network_running) {
            // Withdraws the choice. The hand stood on the flag, not at the pointer, so the pointer
            // is moved there first and the hand does not jump.
            if (nm_level_valid(net_map.choice)) {
                s32 x, y;
                nm_chosen_point(net_map.choice, &x, &y);
                ZtMouseSetPosition(x - map_view.scroll_x, y - map_view.scroll_y);
                net_map.choice = NETMAP_NO_CHOICE;
            } else if (net_map.slap_frame == 0) {
                net_map.slap_frame = NETMAP_SLAP_FIRST;
            }
        }
    }
    // Once a choice stands, hovering and scrolling stop, so the map holds still.
    if (net_map.choice != NETMAP_NO_CHOICE) return;
    // Levels are placed in picture coordinates, so the scroll offset is added to the pointer.
    const s32 px = ztDisplay.pointer_x + map_view.scroll_x, py = ztDisplay.pointer_y + map_view.scroll_y;
    const s32 w = flags_sheet.width(kFlagTwo), h = flags_sheet.height(kFlagTwo);
    net_map.hovered = -1;
    for (s32 i = 0; i < network_levels.count; ++i) {
        const NetworkLevel& level = network_levels.levels[i];
        if (!nm_level_shown(level)) continue;
        // The target is half as large again as the flag: a 20-pixel flag reacts over 30. Where
        // targets overlap, the first level in the list wins.
        if (px >= level.x && px < level.x + w * 3 / 2 && py >= level.y && py < level.y + h * 3 / 2) {
            net_map.hovered = i;
            break;
        }
    }
    if (gui_left_clicked) {
        gui_left_clicked = 0;
        // No level can be chosen during a slap, as the record's `choice` field is then carrying
        // the slap frame.
        if (net_map.hovered >= 0 && net_map.slap_frame == 0) net_map.choice = net_map.hovered;
    }
    if (net_map.choice != NETMAP_NO_CHOICE) return;
    map_edge_scroll(ztDisplay.pointer_x, ztDisplay.pointer_y);
    map_apply_scroll();
}

int network_map_update() {
    const s32 f = map_view.volume_factor;
    // The factor scales the music setting in 256ths, so 128 plays at half volume.
    if (nm_cd_allowed()) redbook_set_volume(f > 0 ? game_settings.music_volume * f / 256 : 0);
    if (map_view.zoom_drawing) {
        // The only way this function returns 1 is `map_zoom_step` reporting non-zero.
        if (map_zoom_step()) return 1;
        if (nm_cd_allowed()) redbook_play_track(kNmCdTrack);
        return 0;
    }

    NetMapRecord* records = nm_records();
    // Clears everything but the library's leading part, relying on `flags` following it directly.
    // Without this, a player whose record no longer arrives would keep an old hand and vote.
    for (s32 i = 0; i < NETMAP_PLAYERS; ++i) std::memset(&records[i].flags, 0, sizeof records[i] - sizeof records[i].library);
    const s32 me = nm_local_slot();
    NetMapRecord& own = records[me];
    own.flags = NMRF_PRESENT;
    own.choice = static_cast<s8>(std::clamp(net_map.choice, -2, 127));
    if (net_map.push_frames > 0) {
        own.flags |= NMH_PUSHED << 3;
        own.x = static_cast<u16>(net_map.push_x);
        own.y = static_cast<u16>(net_map.push_y);
        own.frames_left = static_cast<u8>(net_map.push_frames);
        // On the last frame the pointer moves to where the slide ended, so the hand carries on
        // from there rather than jumping back.
        if (--net_map.push_frames == 0)
            ZtMouseSetPosition(net_map.push_x + 32 - map_view.scroll_x, net_map.push_y - 11 - map_view.scroll_y);
    } else if (nm_level_valid(net_map.choice)) {
        s32 x, y;
        nm_chosen_point(net_map.choice, &x, &y);
        own.x = static_cast<u16>(std::clamp(x, 0, 0xFFFF));
        own.y = static_cast<u16>(std::clamp(y, 0, 0xFFFF));
    } else {
        own.x = static_cast<u16>(std::clamp(ztDisplay.pointer_x + map_view.scroll_x, 0, 0xFFFF));
        own.y = static_cast<u16>(std::clamp(ztDisplay.pointer_y + map_view.scroll_y, 0, 0xFFFF));
        if (net_map.slap_frame != 0) {
            own.flags |= NMH_SLAPPING << 3;
            // The frame replaces the choice in the record. It is sent first and advanced after, so
            // frames 9 to 16 each go out once before the slap ends.
            own.choice = static_cast<s8>(net_map.slap_frame);
            if (++net_map.slap_frame > NETMAP_SLAP_LAST) net_map.slap_frame = 0;
        }
    }
    // Without a network the own record already lies in the buffer, so the counting below works
    // unchanged.
    if (net_map_network_running && ZtNetwork_Exchange(&own) != 0)
        report_error(kNetMapModule, __LINE__, "ZtNetwork_Exchange failed");

    const NetMapVote vote = network_map_count_votes(records, network_levels.count);
    if (vote.leave) {
        if (net_map_network_running) {
            if (net_allow_new_players(1) != 0)
                report_error(kNetMapModule, __LINE__, "Unable to enable new players joining exchange");
            set_frontend_state(FRONTEND_NET_LOBBY);
        } else {
            set_frontend_state(FRONTEND_MAIN_MENU);
        }
        return 0;
    }

    // Each machine tests only its own hand; the others learn of the hit from the pushed state in
    // its next record.
    if (nm_hand_state(own) != NMH_PUSHED) {
        const NetMapHandSizes sizes = nm_hand_sizes();
        for (s32 j = 0; j < NETMAP_PLAYERS; ++j) {
            // Only the strike frame can hit, so one swing does not push a hand again on its other
            // frames.
            if (j == me || !(records[j].flags & NMRF_PRESENT) || nm_slap_frame(records[j]) != NETMAP_SLAP_STRIKE) continue;
            if (!network_map_slap_hits(records[j].x, records[j].y, own, sizes)) continue;
            net_map.push_frames = NETMAP_PUSH_FRAMES;
            net_map.choice = NETMAP_NO_CHOICE;
            net_map.slap_frame = 0;
            // The place is kept for the whole push, so moving the mouse meanwhile does not shift
            // the hand.
            net_map.push_x = own.x;
            net_map.push_y = own.y;
            break;
        }
    }

    // Uses the count taken before the slap test, so a hit in this same frame does not undo a start
    // that the exchanged records already decided.
    if (vote.undecided == 0 && vote.winner >= 0 && !vote.tie) nm_start_zoom_in(vote.winner);
    if (nm_cd_allowed()) redbook_play_track(kNmCdTrack);
    return 0;
}

void network_map_draw() {
    if (map_draw_background()) return;
    const s32 sx = map_view.scroll_x, sy = map_view.scroll_y;
    for (s32 i = 0; i < network_levels.count; ++i) {
        const NetworkLevel& level = network_levels.levels[i];
        if (!nm_level_shown(level)) continue;
        if (level.players < 2 || level.players > 4) {
            report_error(kNetMapModule, __LINE__, "Invalid number of players");
            return;
        }
        const bool lit = i == net_map.choice || i == net_map.hovered;
        // Flags come in pairs, plain then lit: a lit three-player level gives 5 + 2 * 1 + 1 =
        // sprite 8.
        nm_draw_sprite(flags_sheet, kFlagTwo + 2 * (level.players - 2) + (lit ? 1 : 0), level.x - sx, level.y - sy);
    }
    const u32 clock = ZtTimerClock();
    const NetMapRecord* records = nm_records();
    for (s32 p = 0; p < NETMAP_PLAYERS; ++p) {
        const NetMapRecord& record = records[p];
        if (!(record.flags & NMRF_PRESENT)) continue;
        s32 sprite = 0, dx = 0, dy = 0;
        switch (nm_hand_state(record)) {
            case NMH_SLAPPING: sprite = nm_slap_frame(record); break;
            case NMH_PUSHED:
                if (record.frames_left >= 1 && record.frames_left <= NETMAP_PUSH_FRAMES) {
                    // The tables end at 11, so 12 and 11 frames left share the last entry.
                    const s32 k = std::min<s32>(record.frames_left, NETMAP_PUSH_FRAMES - 1);
                    sprite = kHandPushed;
                    dx = kPushDx[k];
                    dy = kPushDy[k];
                }
                break;
            case NMH_POINTING:
                // The clock picks the frame: at 1000, 1000 / 150 is 6, giving sprite 7 while
                // undecided, or 6 % 4 = 2 and sprite 19 on a level.
                sprite = record.choice == NETMAP_NO_CHOICE || record.choice == NETMAP_LEAVE
                             ? kHandPointing + static_cast<s32>(clock / 150 % 8)
                             : kHandChosen + static_cast<s32>(clock / 150 % 4);
                break;
            default: break;
        }
        if (sprite == 0) continue;
        const s32 hx = record.x - sx - 18 + dx, hy = record.y - sy - 25 + dy;
        nm_draw_sprite(hands_sheet, sprite, hx, hy);
        if (p < net_player_count && net_player_names[p][0] != '\0') {
            // One byte longer than the stored name and zeroed, so a name that fills its field
            // still ends.
            char name[sizeof net_player_names[0] + 1] = {};
            std::memcpy(name, net_player_names[p], sizeof net_player_names[0]);
            nm_draw_label(hx + 28, hy + 32, kPlayerColours[p], name);
        }
    }
    // The chosen level's label takes precedence over the one under the pointer.
    const s32 shown = nm_level_valid(net_map.choice) ? net_map.choice : net_map.hovered;
    if (nm_level_valid(shown)) {
        const NetworkLevel& level = network_levels.levels[shown];
        char label[80];
        std::snprintf(label, sizeof label, "%s %d", frontend_text(kNmLevelText), static_cast<int>(level.level));
        nm_draw_label(level.x - sx + 12, level.y - sy - 8, 0, label);
    }
    map_draw_overlay();
}

void network_map_free() {
    map_clear_memory();
    map_sheets_free(netmap_files, nm_sheets, 3);
    // Cleared on the way out, so a later network map needs it set again before its setup.
    net_map_network_running = 0;
    if (nm_cd_allowed()) {
        game_cd_audio_stop();
        // The zoom may have left the music turned down, so the player's own volume is put back.
        redbook_set_volume(game_settings.music_volume);
    }
}

const char* network_map_caption() {
    return nm_caption;
}
