// The end-of-level statistics: storing the local player's block and its score when the level is
// decided, and the statistics screen of the front end (state 17, menu 25).
#include "game/interface/frontend_stats.h"

#include <cstdio>
#include <cstring>

#include "game/core/dungeon.h"
#include "game/core/player.h"
#include "game/core/script.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/fabric/room.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_map.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/gui.h"
#include "library/dos/display.h"
#include "library/dos/time.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

// Completes a dungeon's statistics block once the local player's level is decided, takes a
// snapshot of it, and shows the snapshot as a fixed and a scrolling list. store_level_statistics
// gathers script variables, room chains and stock, writes them with level_statistic_set and
// finally copies the block into level_statistics_copy. The list tables reach that copy through
// statistics_line_value and do not read the dungeon, so the store has to run before the screen has
// anything current to show. While the screen is up, statistics_update moves the scroll state and
// starts the speech; the draw routines just read that state.
u32 level_statistics_copy[LEVEL_STATISTICS_VALUES] = {};
// Grows by one per update and sets how far the top row has slid out of the box. It works as a pair
// with statistics_first_line: when the step falls back, the first line must move on in the same
// call, or the text would jump.
s32 statistics_scroll_step = 0;
s32 statistics_first_line = 0;
u32 statistics_speech_time = 0;

namespace {

// Level-script variable numbers of the dungeon values the block stores.
enum : s32 {
    // These numbers are passed to script_get_variable as its variable kind, so they have to agree
    // with that routine's numbering and cannot be reordered freely.
    kVarMoney = 1,
    kVarTotalImps = 8,
    kVarTotalArea = 12,
    kVarBattlesLost = 15,
    kVarBattlesWon = 16,
    kVarRoomsDestroyed = 17,
    kVarSpellsStolen = 18,
    kVarTimesBrokenInto = 19,
    kVarGoldPotsStolen = 20,
    kVarDoorsDestroyed = 27,
    kVarScavengedLost = 28,
    kVarScavengedGained = 29,
};

constexpr u32 kSpeechDelayMillis = 3000;

// The block starts at byte 4503 of the record, which is not a multiple of 4. Its values are
// therefore reached as bytes and moved with memcpy instead of through a u32 pointer.
u8* statistics_block(Dungeon* dungeon) {
    return reinterpret_cast<u8*>(dungeon) + LEVEL_STATISTICS_OFFSET;
}

// The rooms of one kind's chain in the dungeon, at most ROOMS_COUNT of them; a room number out
// of the table ends the chain.
template <typename F> void for_rooms_of_kind(const Dungeon* dungeon, s32 kind, F&& f) {
    // Room number 0 ends a chain. The guard counts steps, so a chain that loops back on itself
    // still stops, though its rooms are then handed to f more than once.
    u16 n = dungeon->room_kind_first[kind];
    for (s32 guard = 0; n != 0 && n < ROOMS_COUNT && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        f(room);
        n = room->next_of_kind;
    }
}

// Both ends are included, and entry 0 is left to the caller to ask for: first 1 and last 4 add
// four entries.
s32 stock_sum(const u8* made, s32 first, s32 last) {
    s32 total = 0;
    for (s32 k = first; k <= last; ++k) total += made[k];
    return total;
}

// The front-end font's line height (its space glyph's), 0 without a font.
s32 statistics_line_height() {
    // Callers must cope with 0: statistics_scroller_rows then lists no rows, while the scroll
    // itself goes on with a pitch of 4.
    const ZkSprite* font = frontend_font(FFS_NORMAL);
    return font ? font[1].height : 0;
}

s32 sprite_width(s32 number) {
    const ZkSprite* s = frontend_sprite(number);
    return s ? s->width : 0;
}
s32 sprite_height(s32 number) {
    const ZkSprite* s = frontend_sprite(number);
    return s ? s->height : 0;
}

// The draw flags are put back afterwards but the text window is not, so a caller has to restore
// the whole-screen window when its last line is done.
void statistics_draw_text(s32 x, s32 y, s32 width, s32 height, u16 justify, const char* text) {
    ZtTextSetWindow(x, y, width, height);
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = justify;
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = flags;
}

bool is_campaign_level(u32 level) {
    return level >= 1 && level <= 20;
}

} // namespace

u32 level_statistic(const Dungeon* dungeon, u32 offset) {
    // An offset that is a multiple of 4 and below 392 is at most 388, so the four bytes read end
    // inside the block. A refused offset gives 0, which a caller cannot tell from a stored 0.
    if (offset % 4 != 0 || offset >= LEVEL_STATISTICS_SIZE) return 0;
    u32 value;
    std::memcpy(&value, reinterpret_cast<const u8*>(dungeon) + LEVEL_STATISTICS_OFFSET + offset, sizeof value);
    return value;
}

void level_statistic_set(Dungeon* dungeon, u32 offset, u32 value) {
    // A refused offset is dropped without a report, and the block stays as it was.
    if (offset % 4 != 0 || offset >= LEVEL_STATISTICS_SIZE) return;
    std::memcpy(statistics_block(dungeon) + offset, &value, sizeof value);
}

s32 level_statistics_efficiency(s32 sum, s32 rooms) {
    // No rooms means 0 percent and avoids dividing by zero. Otherwise three rooms adding up to 600
    // give 600 * 100 / (3 * 256) = 78, the fraction being cut off. The product is formed in 64
    // bits so that a large sum cannot overflow.
    if (rooms <= 0) return 0;
    return static_cast<s32>((static_cast<s64>(sum) * 100) / (static_cast<s64>(rooms) * 256));
}

s32 level_statistics_coverage(s32 room_slabs, s32 claimed_area) {
    // An area of 0 or 1 halves to 0; a slab count of 0 or more then returns 100 before the
    // division is reached. With 101 claimed slabs half is 50, so 30 room slabs give 60 percent and
    // 50 or more give 100.
    const s32 half = claimed_area / 2;
    if (room_slabs >= half) return 100;
    return static_cast<s32>(static_cast<s64>(room_slabs) * 100 / half);
}

s32 level_statistics_score(s32 coverage, s32 efficiency, s32 points, s32 battles_won, s32 battles_lost) {
    // Coverage 60, efficiency 78 and 400 points give 46 + 50 = 96; each quotient is truncated
    // before the sum.
    s64 base = static_cast<s64>(coverage) * efficiency / 100 + static_cast<s64>(points) * 100 / 800;
    // Winning more battles than were lost adds between 10 and 100 percent of the base. Five won
    // and two lost divide to 2, which is raised to 10, so a base of 96 gains 9 and the result is
    // 105 * 75 = 7875. With no battle lost the ratio stays at 100 and the base doubles, which also
    // avoids dividing by zero.
    if (battles_won > battles_lost) {
        s64 ratio = 100;
        if (battles_lost != 0) {
            ratio = battles_won / battles_lost;
            if (ratio < 10) ratio = 10;
            if (ratio > 100) ratio = 100;
        }
        base += base * ratio / 100;
    }
    return static_cast<s32>(base * 75);
}

void store_level_statistics() {
    const Player* local = player_get(my_player_number);
    const s32 number = local->player_number;
    // A player number outside the dungeon table stores nothing, and level_statistics_copy keeps
    // its earlier contents.
    if (number < 0 || number >= DUNGEONS_COUNT) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(number));
    auto var = [&](s32 kind) { return static_cast<u32>(script_get_variable(number, kind, 0)); };

    // Stored before the rest because LST_LEVEL_SECONDS is later worked out from this saved value
    // and not from a second clock reading.
    level_statistic_set(dungeon, LST_STORED_CLOCK, ZtTimerClock());
    level_statistic_set(dungeon, LST_CREATURES, dungeon->creature_count);
    level_statistic_set(dungeon, LST_WORKERS, var(kVarTotalImps));
    level_statistic_set(dungeon, LST_BATTLES_WON, var(kVarBattlesWon));
    level_statistic_set(dungeon, LST_BATTLES_LOST, var(kVarBattlesLost));
    level_statistic_set(dungeon, LST_MONEY, var(kVarMoney));
    level_statistic_set(dungeon, LST_TIMES_BROKEN_INTO, var(kVarTimesBrokenInto));
    level_statistic_set(dungeon, LST_DOORS_DESTROYED, var(kVarDoorsDestroyed));
    level_statistic_set(dungeon, LST_ROOMS_DESTROYED, var(kVarRoomsDestroyed));
    level_statistic_set(dungeon, LST_TOTAL_AREA, var(kVarTotalArea));
    // The research points in 256ths, shifted as a signed value.
    level_statistic_set(dungeon, LST_TOTAL_RESEARCH,
                        static_cast<u32>(static_cast<s32>(dungeon->research_points_total) >> 8));
    level_statistic_set(dungeon, LST_SCAVENGED_GAINED, var(kVarScavengedGained));
    level_statistic_set(dungeon, LST_SCAVENGED_LOST, var(kVarScavengedLost));
    level_statistic_set(dungeon, LST_SPELLS_STOLEN, var(kVarSpellsStolen));
    level_statistic_set(dungeon, LST_GOLD_POTS_STOLEN, var(kVarGoldPotsStolen));

    // Efficiency and coverage over the rooms of every kind's chain.
    s32 rooms = 0, efficiency_sum = 0, room_slabs = 0, rooms_built = 0;
    // Each room weighs the same in the efficiency average whatever its size, while coverage adds
    // up slabs.
    for (s32 kind = 0; kind < ROOM_KINDS_TOTAL; ++kind)
        for_rooms_of_kind(dungeon, kind, [&](const Room* room) {
            ++rooms;
            efficiency_sum += room->efficiency;
            room_slabs += room->slab_count;
            // Kinds below RoK_TREASURE and the dungeon heart are left out of the rooms built,
            // although they do count towards efficiency and coverage.
            if (kind >= RoK_TREASURE && kind != RoK_DUNGEON_HEART) ++rooms_built;
        });
    const s32 efficiency = level_statistics_efficiency(efficiency_sum, rooms);
    const s32 coverage = level_statistics_coverage(room_slabs, static_cast<s32>(var(kVarTotalArea)));
    level_statistic_set(dungeon, LST_EFFICIENCY, static_cast<u32>(efficiency));
    level_statistic_set(dungeon, LST_COVERAGE, static_cast<u32>(coverage));
    // LST_POINTS is not written in this routine: the score uses what the record already holds
    // there, which is the dungeon's level_points field.
    const s32 score = level_statistics_score(
        coverage, efficiency, static_cast<s32>(level_statistic(dungeon, LST_POINTS)),
        static_cast<s32>(var(kVarBattlesWon)), static_cast<s32>(var(kVarBattlesLost)));
    level_statistic_set(dungeon, LST_SCORE, static_cast<u32>(score));

    level_statistic_set(dungeon, LST_DOORS_IN_STOCK, static_cast<u32>(stock_sum(dungeon->door_made, 1, 4)));
    level_statistic_set(dungeon, LST_TRAPS_IN_STOCK, static_cast<u32>(stock_sum(dungeon->trap_made, 1, 6)));
    level_statistic_set(dungeon, LST_ROOMS_BUILT, static_cast<u32>(rooms_built));
    // The unsigned subtraction stays right when the millisecond clock wraps: a start of 4294967000
    // and a stored clock of 1704 differ by 2000, which is 2 seconds.
    level_statistic_set(dungeon, LST_LEVEL_SECONDS,
                        (level_statistic(dungeon, LST_STORED_CLOCK) - dungeon->level_start_clock) / 1000);
    u32 owned = 0;
    // Ownership is counted over the room table itself and not over the chains, so this total does
    // not depend on the links. Slot 0 is skipped because number 0 stands for no room.
    for (s32 n = 1; n < ROOMS_COUNT; ++n) {
        const Room* room = &game.rooms[n];
        if ((room->room_flags & RoF_IN_USE) && room->owner == number) ++owned;
    }
    level_statistic_set(dungeon, LST_ROOMS_OWNED, owned);
    level_statistic_set(dungeon, LST_GAME_TURN, game.GameTurn);

    // Must come last: the copy takes the whole block, both the counters kept during play and the
    // values stored above, and a value set after it would not reach the screen.
    std::memcpy(level_statistics_copy, statistics_block(dungeon), LEVEL_STATISTICS_SIZE);
}

// ---- The screen --------------------------------------------------------------------------------

u32 statistics_line_value(const StatisticsLine* line) {
    if (!line || line->offset % 4 != 0 || line->offset >= LEVEL_STATISTICS_SIZE) return 0;
    // The copy is an aligned u32 array, so the byte offset becomes an index: offset 348 reads
    // entry 87.
    return level_statistics_copy[line->offset / 4];
}

#define STATISTICS_LINE(text, offset) {text, statistics_line_value, offset}
// The offsets are written as plain numbers that match the LST_ constants, 348 being LST_EFFICIENCY
// and 372 LST_LEVEL_SECONDS. Changing a constant does not move its row here. The drawing loop
// stops at the entry whose text is 0.
const StatisticsLine statistics_fixed_list[STATISTICS_FIXED_LINES + 1] = {
    STATISTICS_LINE(749, 4),   STATISTICS_LINE(743, 348), STATISTICS_LINE(746, 372),
    STATISTICS_LINE(747, 356), STATISTICS_LINE(748, 352), {0, nullptr, 0},
};
// The scroller wraps by STATISTICS_SCROLL_LINES and does not look for the closing entry, so that
// constant has to change together with the number of rows.
const StatisticsLine statistics_scroll_list[STATISTICS_SCROLL_LINES + 1] = {
    STATISTICS_LINE(741, 292), STATISTICS_LINE(742, 140), STATISTICS_LINE(745, 308), STATISTICS_LINE(750, 300),
    STATISTICS_LINE(751, 304), STATISTICS_LINE(752, 312), STATISTICS_LINE(753, 296), STATISTICS_LINE(755, 316),
    STATISTICS_LINE(756, 320), STATISTICS_LINE(757, 324), STATISTICS_LINE(758, 328), STATISTICS_LINE(759, 332),
    STATISTICS_LINE(760, 336), STATISTICS_LINE(761, 176), STATISTICS_LINE(762, 172), STATISTICS_LINE(763, 168),
    STATISTICS_LINE(764, 344), STATISTICS_LINE(765, 340), STATISTICS_LINE(766, 152), STATISTICS_LINE(767, 364),
    STATISTICS_LINE(768, 148), STATISTICS_LINE(769, 360), STATISTICS_LINE(770, 368), STATISTICS_LINE(771, 376),
    STATISTICS_LINE(772, 188), STATISTICS_LINE(773, 192), STATISTICS_LINE(774, 268), STATISTICS_LINE(775, 196),
    STATISTICS_LINE(776, 200), STATISTICS_LINE(777, 204), STATISTICS_LINE(778, 208), STATISTICS_LINE(779, 212),
    STATISTICS_LINE(780, 220), STATISTICS_LINE(781, 224), STATISTICS_LINE(782, 236), STATISTICS_LINE(783, 240),
    STATISTICS_LINE(784, 244), STATISTICS_LINE(785, 248), STATISTICS_LINE(786, 252), STATISTICS_LINE(787, 380),
    STATISTICS_LINE(788, 260), STATISTICS_LINE(789, 264), STATISTICS_LINE(790, 232), STATISTICS_LINE(791, 272),
    STATISTICS_LINE(792, 0),   STATISTICS_LINE(794, 156), STATISTICS_LINE(795, 180), STATISTICS_LINE(760, 184),
    STATISTICS_LINE(796, 216), STATISTICS_LINE(797, 228), STATISTICS_LINE(798, 256), STATISTICS_LINE(799, 276),
    STATISTICS_LINE(800, 280), STATISTICS_LINE(801, 284), STATISTICS_LINE(802, 288), {0, nullptr, 0},
};
#undef STATISTICS_LINE

void statistics_setup() {
    statistics_speech_time = ZtTimerClock() + kSpeechDelayMillis;
    // The high-score table takes the level's points when it next opens (unless a load of an
    // ended level left its own score pending).
    if (frontend_pending_score(nullptr)) return;
    const Player* local = player_get(my_player_number);
    if (local->victory_state == VICTORY_PLAYING) return;
    // This passes on the dungeon's raw points, block offset 388, and not the value computed into
    // LST_SCORE.
    frontend_set_pending_score(static_cast<s32>(dungeon_get(local->player_number)->level_points));
}

void statistics_scroll_advance(s32 line_height) {
    ++statistics_scroll_step;
    // With a line height of 12 the pitch is 16. At step 16 the second row stands at y 0; the next
    // call turns 17 into 1 and makes that row the first one at y -1, so the movement stays even.
    if (statistics_scroll_step > line_height + 4) {
        statistics_scroll_step -= line_height + 4;
        ++statistics_first_line;
        if (statistics_first_line < 0 || statistics_first_line >= STATISTICS_SCROLL_LINES) statistics_first_line = 0;
    }
}

void statistics_update() {
    statistics_scroll_advance(statistics_line_height());
    // The difference is tested as a signed number so that the due time may lie beyond a wrap of
    // the clock. Zeroing statistics_speech_time afterwards makes the speech play once per set-up.
    if (is_campaign_level(game.level_number) && statistics_speech_time != 0 &&
        static_cast<s32>(ZtTimerClock() - statistics_speech_time) > 0) {
        map_play_speech(0);
        statistics_speech_time = 0;
    }
}

void statistics_draw_line(const StatisticsLine* line, s32 x, s32 y, s32 width, s32 height) {
    frontend_select_font(FFS_NORMAL);
    // A text number outside the table, or one with no text loaded, draws as an empty label and the
    // value still appears.
    const char* text = line->text < static_cast<u32>(kGameTextCount) && game_texts[line->text] ? game_texts[line->text] : "";
    char value[16];
    // Values are stored unsigned but printed signed, so a stored negative amount shows its minus
    // sign. The longest result takes 11 characters and a terminator, which fits the 16 bytes.
    std::snprintf(value, sizeof value, "%d", static_cast<int>(line->value ? line->value(line) : 0));
    // Label and value share one window and differ in justification, which puts them at opposite
    // ends of the same line.
    statistics_draw_text(x, y, width, height, ZT_DRAW_TEXT_LEFT, text);
    statistics_draw_text(x, y, width, height, ZT_DRAW_TEXT_RIGHT, value);
}

void statistics_draw_box(GuiButton* button, s32 body_units) {
    frontend_draw_frame(button->draw_x, button->draw_y, body_units, 0);
}

void statistics_draw_fixed(GuiButton* button) {
    statistics_draw_box(button, 6);
    const s32 scale = screen_pixel_scale();
    frontend_select_font(FFS_NORMAL);
    const s32 h = statistics_line_height();
    const s32 inset = sprite_width(25);
    // Positions are added up in the button's pixels and divided by the scale just before they go
    // to the text routines. The first line starts half a line below the button's top, and the
    // lines follow at a pitch of h + 1.
    s32 y = button->draw_y + h / 2;
    for (const StatisticsLine* line = statistics_fixed_list; line->text != 0; ++line) {
        statistics_draw_line(line, (button->draw_x + inset) / scale, y / scale, (button->width - 2 * inset) / scale,
                             h / scale);
        y += h + 1;
    }
    // The text window is shared library state; left on the last line, it would confine whatever
    // text is drawn next.
    ZtTextSetWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height);
}

s32 statistics_scroller_rows(s32 first_line, s32 scroll_step, s32 line_height, s32 box_height, StatisticsRow* rows,
                             s32 capacity) {
    if (line_height <= 0) return 0;
    s32 line = first_line >= 0 && first_line < STATISTICS_SCROLL_LINES ? first_line : 0;
    s32 count = 0;
    for (s32 y = -scroll_step; y < box_height && count < capacity; y += line_height + 4) {
        rows[count++] = {line, y};
        if (++line >= STATISTICS_SCROLL_LINES) line = 0;
    }
    return count;
}

void statistics_draw_scroller(GuiButton* button) {
    statistics_draw_box(button, 5);
    const s32 scale = screen_pixel_scale();
    frontend_select_font(FFS_NORMAL);
    const s32 h = statistics_line_height();
    const s32 w = sprite_width(25), hh = sprite_height(25);
    // The window reaches 7 pixels into the top border's height and 9 into the bottom one's, since
    // its height gains 16 while its top moves up by 7.
    const s32 wx = (button->draw_x + w) / scale, wy = (button->draw_y + hh - 7) / scale;
    const s32 ww = (button->width - 2 * w) / scale, wh = (button->height - 2 * hh + 16) / scale;
    StatisticsRow rows[64];
    // Rows are listed for the full button height, a little more than the window shows, and
    // clipping removes the excess. The capacity passed must not exceed the size of rows.
    const s32 count = statistics_scroller_rows(statistics_first_line, statistics_scroll_step, h, button->height, rows, 64);
    // Each line is drawn in the box's window, clipped by it: only the part inside shows.
    for (s32 r = 0; r < count; ++r) {
        const StatisticsLine& line = statistics_scroll_list[rows[r].line];
        ZtTextSetWindow(wx, wy, ww, wh);
        const u16 flags = ztDisplay.draw_flags;
        const char* text = line.text < static_cast<u32>(kGameTextCount) && game_texts[line.text] ? game_texts[line.text] : "";
        char value[16];
        std::snprintf(value, sizeof value, "%d", static_cast<int>(line.value ? line.value(&line) : 0));
        ztDisplay.draw_flags = ZT_DRAW_TEXT_LEFT;
        ZtTextDraw(0, rows[r].y / scale, text);
        ztDisplay.draw_flags = ZT_DRAW_TEXT_RIGHT;
        ZtTextDraw(0, rows[r].y / scale, value);
        ztDisplay.draw_flags = flags;
    }
    ZtTextSetWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height);
}

u32 statistics_next_state(int network_game, int service_restarted, u8 victory_state) {
    // The victory state has no say after a network level; it chooses between the high scores and
    // the map in a single-player game.
    if (network_game) return service_restarted ? FRONTEND_NET_GAMES : FRONTEND_MAIN_MENU;
    return victory_state == VICTORY_WON ? FRONTEND_HIGH_SCORES : FRONTEND_CAMPAIGN_MAP;
}

void statistics_continue(GuiButton*) {
    // No network service stays open between levels here: after a network level the service
    // is not restarted, and the main menu follows.
    const int network = (game.game_flags & GNF_NETWORK) != 0;
    set_frontend_state(static_cast<int>(statistics_next_state(network, 0, player_get(my_player_number)->victory_state)));
    // high_scores_done_click reads this flag. Clearing it lets a high-score table opened from here
    // lead on to the campaign map instead of back to the main menu.
    frontend_high_scores_from_main_menu = 0;
}

// Menu 25: the title, the fixed box, the scrolling box and the continue button.
const GuiButtonInit statistics_menu_buttons[] = {
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, GUI_PARAM_NO_POINTER, GUI_PLACE_CENTRED, 30,
     GUI_PLACE_CENTRED, 30, 371, 46, frontend_draw_large_button, 0, GUI_NO_TOOLTIP, nullptr, 84, 0, nullptr},
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, GUI_PARAM_NO_POINTER, GUI_PLACE_CENTRED, 90,
     GUI_PLACE_CENTRED, 90, 450, 158, statistics_draw_fixed, 0, GUI_NO_TOOLTIP, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, GUI_PARAM_NO_POINTER, GUI_PLACE_CENTRED, 260,
     GUI_PLACE_CENTRED, 260, 450, 136, statistics_draw_scroller, 0, GUI_NO_TOOLTIP, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_NORMAL, 0, 0, 0, statistics_continue, nullptr, frontend_button_hover, 0, GUI_PLACE_CENTRED, 404,
     GUI_PLACE_CENTRED, 404, 371, 46, frontend_draw_large_button, 0, GUI_NO_TOOLTIP, nullptr, 83, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};
