// The high-score table, the continue game, the movies, the attract sequence, the moon screen,
// the date greeting and the credits.
#include "game/interface/frontend_story.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/file.h"
#include "game/core/game.h"
#include "game/core/player.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/gui.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/dataload.h"
#include "library/general/palette.h"
#include "library/general/sprite.h"
#include "library/general/text.h"
#include "library/movie/movie.h"

// Runs the front end's side screens: the high-score table with name entry, the resumed campaign,
// movies, the attract list, the story pictures and the scrolling credits. high_score_edit_row ties
// the table together: insert_high_score sets it, high_scores_input fills the typed name until
// Enter, the table draws that name, and the done button stays disabled meanwhile. The story
// screens draw from buffers that frontend_story_setup loads and frontend_story_free releases. The
// credits start with credits_setup, after which credits_input picks the speed that credits_draw
// applies.
HighScore high_score_table[HIGH_SCORES_COUNT] = {};
// Holds -1 while no name is being typed; high_scores_done_maintain enables the done button on a
// negative value.
s32 high_score_edit_row = -1;
// Kept apart from the table row, whose own name field is not changed until Enter is pressed. The
// extra byte is for the terminator.
char high_score_typed_name[HIGH_SCORE_NAME_MAX + 1] = "";
s32 high_score_typed_length = 0;
u8 continue_game_ok = 0;
// Raised by credits_draw when a full pass has left the screen, and cleared by credits_setup for
// the next showing.
u8 credits_ended = 0;

namespace {

constexpr const char* kStoryModule = "frontend";
constexpr const char* kHighScoresFile = "DATA\\HISCORES.DAT";

// Keyboard scan codes, not characters: they are compared with ztIInkey and used as indexes into
// ztKeyOn.
constexpr u8 kScanEscape = 0x01, kScanBackspace = 0x0E, kScanEnter = 0x1C, kScanLeftShift = 0x2A,
             kScanRightShift = 0x36, kScanSpace = 0x39, kScanUp = 0x48, kScanDown = 0x50;
// In pixels of the normal font. The test is strict, so a name may be at most 299 wide.
constexpr s32 kNameWidthLimit = 300;

// ---- Font helpers ---------------------------------------------------------------------------

// The glyph of a character in the current font, null when the font has none.
const ZkSprite* story_glyph(u8 character) {
    if (!ztFontPtr) return nullptr;
    // The sheet has the space at entry 1, so 'A' (65) is entry 34 and control characters fall
    // below 1 and give null. A negative sheet count is taken as unknown, and then no upper bound
    // is applied.
    const s32 index = character - 31;
    const s32 count = ZtSpriteSheetCount(ztFontPtr);
    if (index < 1 || (count >= 0 && index >= count)) return nullptr;
    return &ztFontPtr[index];
}

s32 glyph_width(u8 character) {
    const ZkSprite* g = story_glyph(character);
    return g ? g->width : 0;
}

s32 font_line_height() {
    // This measures whichever font is selected at the moment, so the caller has to select its font
    // first.
    const ZkSprite* g = story_glyph(' ');
    return g ? g->height : 0;
}

// The text window is left on this box; callers finish with whole_screen_text_window.
void draw_text_in(s32 x, s32 y, s32 width, s32 height, u16 justify, const char* text) {
    ZtTextSetWindow(x, y, width, height);
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = justify;
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = flags;
}

void whole_screen_text_window() {
    ZtTextSetWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height);
}

// ---- High-score name entry -------------------------------------------------------------------

void typed_name_clear() {
    high_score_typed_name[0] = '\0';
    high_score_typed_length = 0;
}

// The level the player is at in the campaign's list of network levels (the multiplayer maps).
bool played_network_level() {
    // Levels 50 to 79 count as network levels even when the network flag is not set, which sends
    // the player to the main menu after the high scores.
    return (game.game_flags & GNF_NETWORK) || (game.level_number >= 50 && game.level_number <= 79);
}

// ---- Continue file ---------------------------------------------------------------------------

constexpr u8 kCampaignLastLevel = 20;

// ---- Attract sequence ----------------------------------------------------------------------------

struct AttractEntry {
    u8 kind;           // 0 movie, 1 recorded game, 2 state, 3 end
    s32 state;         // kind 2
    const char* name;  // kinds 0 and 1: a file of LDATA
};
// The closing kind 3 entry is a marker that is never played. Entries are taken in order, so the
// credits and the movie alternate.
constexpr AttractEntry attract_sequence[] = {
    {2, FRONTEND_CREDITS, nullptr},
    {0, 0, "INTROMIX.SMK"},
    {3, 0, nullptr},
};
u32 attract_index = 0;

void attract_advance() {
    ++attract_index;
    // Stepping on to the end marker goes straight back to the start: from entry 1 the index
    // becomes 2, finds the marker and returns to 0. The index therefore rests on a playable entry
    // between calls.
    if (attract_sequence[attract_index].kind == 3) attract_index = 0;
}

void ldata_path(char* out, size_t size, const char* name) {
    std::snprintf(out, size, "%s\\LDATA\\%s", install_path, name);
}

// ---- Story screens ---------------------------------------------------------------------------

u8* story_background = nullptr;
u8* story_font_table = nullptr;
u8* story_font_table_end = nullptr;
u8* story_font_data = nullptr;
u8* story_font_data_end = nullptr;
// Becomes true when ZtSpriteSetup has accepted the loaded sheet. Until then the font table must
// not be selected or reset.
bool story_font_ready = false;
s32 story_text_number = 803;

u8** story_slot(u8** p) {
    return p;
}

ZkLoadFiles story_load_files[] = {
    {"LDATA\\FRONT.RAW", story_slot(&story_background), nullptr, 0, 0},
    {"LDATA\\FRONTFT1.TAB", story_slot(&story_font_table), story_slot(&story_font_table_end), 0, 0},
    {"LDATA\\FRONTFT1.DAT", story_slot(&story_font_data), story_slot(&story_font_data_end), 0, 0},
    {"", nullptr, nullptr, 0, 0},
};

// The text box covers x 70 to 569 and y 70 to 409. kStoryLine is measured from the top of the box,
// so the date's own line starts at y 240 with 170 pixels left below it.
constexpr s32 kStoryX = 70, kStoryY = 70, kStoryWidth = 500, kStoryHeight = 340, kStoryLine = 170;

// The date table: greetings for days of the year.
struct DateEntry {
    u8 day, month;
    const char* text;
};
// The search stops at day 0, so new dates have to go before the last entry.
constexpr DateEntry date_table[] = {
    {1, 1, "A new year of dark deeds begins."},
    {14, 2, "Even a keeper's heart beats a little faster today."},
    {31, 10, "The night belongs to the creatures of the deep."},
    {24, 12, "The heroes hang their stockings by the fire."},
    {25, 12, "Not a creature is stirring in the dungeon tonight."},
    {31, 12, "The old year dies in the dark."},
    {0, 0, nullptr},
};

void story_background_draw() {
    // The picture and the work screen can differ in row length, so the copy goes row by row and is
    // cut to the smaller size. With no picture loaded the screen is left as it is.
    if (!story_background || !ztDisplay.work_screen) return;
    const s32 rows = std::min<s32>(ztDisplay.work_height, FRONTEND_SCREEN_HEIGHT);
    const s32 width = std::min<s32>(ztDisplay.work_width, FRONTEND_SCREEN_WIDTH);
    for (s32 y = 0; y < rows; ++y)
        std::memcpy(ztDisplay.work_screen + y * ztDisplay.work_width, story_background + y * FRONTEND_SCREEN_WIDTH,
                    static_cast<size_t>(width));
}

void story_font_select() {
    // When the story font is not ready the current font stays selected, so the text can still be
    // drawn.
    if (story_font_ready) ztFontPtr = reinterpret_cast<ZkSprite*>(story_font_table);
}

// ---- Credits -----------------------------------------------------------------------------------

// Lines of the credits; "*" stands for the language text whose number follows.
struct CreditsLine {
    // A line starting with "+" has its mark skipped when drawn; the ones in the table carry
    // nothing after it and so leave a blank line.
    const char* text;
    s32 number; // the language text of a "*" line
};
constexpr CreditsLine credits_table[] = {
    {"*", 880},
    {"+", 0},
    {"*", 881},
    {"The Vorlak team", 0},
    {"+", 0},
    {"*", 882},
    {"Drawn by code, line by line", 0},
    {"+", 0},
    {"*", 883},
    {"Synthesised in the deepest cellar", 0},
    {"+", 0},
    {"*", 884},
    {"Every imp who ever dug a tunnel", 0},
    {"+", 0},
    {nullptr, 0},
};
// The screen y of the first credits line. It falls as the text moves up and turns negative once
// that line is past the top.
s32 credits_y = 0;
// Pixels taken off credits_y per frame; a negative speed moves the text back down.
s32 credits_speed = 1;

s32 credits_style1_height() {
    const ZkSprite* font = frontend_font(FFS_NORMAL);
    if (!font) return 0;
    const s32 count = ZtSpriteSheetCount(font);
    // Entry 32 is read when the sheet is known to be long enough or its length is unknown. This
    // height is the distance that one frame moves while an arrow key is held.
    return count < 0 || count > 32 ? font[32].height : 0;
}

} // namespace

// ---- High scores -------------------------------------------------------------------------------

void high_scores_set_default() {
    for (int i = 0; i < HIGH_SCORES_COUNT; ++i) {
        HighScore& row = high_score_table[i];
        std::memset(&row, 0, sizeof row);
        // The rows must start in falling order because insert_high_score relies on it: 1000, 900,
        // 800 and so on, with levels 10, 9, 8.
        row.score = 1000 - 100 * i;
        std::snprintf(row.name, sizeof row.name, "%s", "Tarnwick");
        row.level = 10 - i;
    }
}

void load_high_scores() {
    const s32 length = ZtFileLength(kHighScoresFile);
    // The length must match exactly before anything is read. A short read also counts as a
    // failure, and the defaults then overwrite whatever part had arrived.
    const s32 got = length == HIGH_SCORES_FILE_SIZE
                        ? ZtFileLoadAtBounded(kHighScoresFile, high_score_table, sizeof high_score_table)
                        : -1;
    if (got != HIGH_SCORES_FILE_SIZE) {
        high_scores_set_default();
        save_high_scores();
    }
    // A name of the file may fill its 64 bytes: it ends at the last one.
    for (HighScore& row : high_score_table) row.name[sizeof row.name - 1] = '\0';
    high_score_edit_row = -1;
}

void save_high_scores() {
    // The table is written as it lies in memory, so the layout of HighScore is the file format and
    // changing the structure makes existing files unreadable.
    ZtFileSaveAt(kHighScoresFile, high_score_table, HIGH_SCORES_FILE_SIZE);
}

void insert_high_score(s32 score, s32 level) {
    // A score equal to the last row's does not enter. Further up, the strict comparison places a
    // new score below an equal older one.
    if (high_score_table[HIGH_SCORES_COUNT - 1].score >= score) return;
    int row = HIGH_SCORES_COUNT - 1;
    // Rows move down from the bottom so that each is copied before it is overwritten, and the last
    // one drops out. In the default table a score of 850 pushes 800 and everything below it down
    // and takes row 2.
    for (; row > 0 && high_score_table[row - 1].score < score; --row) {
        HighScore& below = high_score_table[row];
        const HighScore& above = high_score_table[row - 1];
        below.score = above.score;
        below.level = above.level;
        std::memcpy(below.name, above.name, sizeof below.name);
    }
    high_score_table[row].score = score;
    high_score_table[row].level = level;
    // The row still holds an old name at this point. Marking it for editing makes the table show
    // the typed name instead, which is cleared here to start empty.
    high_score_edit_row = row;
    typed_name_clear();
}

void high_scores_setup() {
    s32 score = 0;
    if (frontend_pending_score(&score)) {
        // The pending score is cleared before it is inserted, so opening the screen again does not
        // enter it twice. A continue_level of 6 records level 5.
        frontend_clear_pending_score();
        insert_high_score(score, static_cast<s32>(game.continue_level) - 1);
    }
    // Drops a key left over from the previous screen, which would otherwise become the first
    // letter of the name.
    ztIInkey = 0;
}

void high_scores_input() {
    if (high_score_edit_row < 0 || high_score_edit_row >= HIGH_SCORES_COUNT) return;
    const u8 key = ztIInkey;
    // Scan codes with the top bit set report a key being released. They are discarded, and the
    // codes that go on to index the character tables stay below 128.
    if (key == 0 || (key & 0x80)) {
        ztIInkey = 0;
        return;
    }
    if (key == kScanBackspace) {
        if (high_score_typed_length > 0) high_score_typed_name[--high_score_typed_length] = '\0';
    } else if (key == kScanEnter) {
        HighScore& row = high_score_table[high_score_edit_row];
        // The copied name brings no terminator of its own; the zeros written first supply it and
        // also remove what was left of the old name. An empty name is accepted.
        std::memset(row.name, 0, sizeof row.name);
        std::memcpy(row.name, high_score_typed_name, static_cast<size_t>(high_score_typed_length));
        // Ending the edit is what enables the done button again, and it makes later keys pass
        // through this routine untouched.
        high_score_edit_row = -1;
        save_high_scores();
    } else if (high_score_typed_length < HIGH_SCORE_NAME_MAX) {
        const bool shift = ztKeyOn[kScanLeftShift] || ztKeyOn[kScanRightShift];
        const u8 character = shift ? ztInkeyToAsciiShift[key] : ztInkeyToAscii[key];
        if (character != 0) {
            // Both widths are measured in the selected font, so it has to be the one the table is
            // drawn with.
            frontend_select_font(FFS_NORMAL);
            const s32 width = glyph_width(character);
            s32 name_width = 0;
            for (s32 i = 0; i < high_score_typed_length; ++i)
                name_width += glyph_width(static_cast<u8>(high_score_typed_name[i]));
            // A missing glyph has width 0 and is refused, as is a glyph one pixel wide. With 290
            // pixels used, a 9-pixel letter fits at 299 and a 12-pixel one is ignored.
            if (width > 1 && name_width + width < kNameWidthLimit) {
                high_score_typed_name[high_score_typed_length++] = static_cast<char>(character);
                high_score_typed_name[high_score_typed_length] = '\0';
            }
        }
    }
    // Clearing the key marks it as handled; otherwise the same press would be typed again on the
    // next call.
    ztIInkey = 0;
}

void high_scores_done_click(GuiButton*) {
    set_frontend_state(played_network_level() || frontend_high_scores_from_main_menu ? FRONTEND_MAIN_MENU
                                                                                      : FRONTEND_CAMPAIGN_MAP);
}

void high_scores_done_maintain(GuiButton* button) {
    // The button stays disabled while a name is being typed, so the screen cannot be left through
    // it before Enter has saved the row. The other flag bits are preserved.
    if (high_score_edit_row < 0)
        button->flags = static_cast<u8>(button->flags | GBF_ENABLED);
    else
        button->flags = static_cast<u8>(button->flags & ~GBF_ENABLED);
}

// Left edges of the columns for a digit width d: place tens and units, score, level tens and
// units, name. At d = 10 they are 0, 10, 42, 94, 104 and 136, which leaves 314 pixels of the 450
// for the name.
void high_score_cells(s32 d, s32 cells[6]) {
    cells[0] = 0;
    cells[1] = d;
    cells[2] = 3 * d + 12;
    cells[3] = 7 * d + 24;
    cells[4] = 8 * d + 24;
    cells[5] = 10 * d + 36;
}

void high_scores_draw_table(GuiButton* button) {
    frontend_draw_frame(button->draw_x, button->draw_y, 12, 0);
    const ZkSprite* side = frontend_sprite(33);
    const ZkSprite* top = frontend_sprite(25);
    const s32 x0 = button->draw_x + (side ? side->width : 0);
    s32 y = button->draw_y + (top ? top->height : 0) + 3;
    frontend_select_font(FFS_NORMAL);
    const s32 d = glyph_width('0');
    const s32 line = font_line_height();
    s32 cell[6];
    high_score_cells(d, cell);
    // The cursor is shown for 200 milliseconds and hidden for the next 200.
    const bool cursor_on = ((ZtTimerClock() / 200) & 1) != 0;
    char text[96];
    for (int i = 0; i < HIGH_SCORES_COUNT; ++i, y += line) {
        const HighScore& row = high_score_table[i];
        const int place = i + 1;
        // Tens and units have cells of their own so that digits line up from row to row; a place
        // below 10 leaves its tens cell empty.
        if (place >= 10) {
            std::snprintf(text, sizeof text, "%d", place / 10);
            draw_text_in(x0 + cell[0], y, d, line, ZT_DRAW_TEXT_RIGHT, text);
        }
        std::snprintf(text, sizeof text, "%d", place % 10);
        draw_text_in(x0 + cell[1], y, d, line, ZT_DRAW_TEXT_RIGHT, text);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(row.score));
        draw_text_in(x0 + cell[2], y, 4 * d, line, ZT_DRAW_TEXT_RIGHT, text);
        const s32 level = row.level;
        // The sign goes with the tens and the units are made positive: -12 is drawn as "-1" and
        // "2".
        if (level >= 10 || level <= -10) {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(level / 10));
            draw_text_in(x0 + cell[3], y, d, line, ZT_DRAW_TEXT_RIGHT, text);
        }
        std::snprintf(text, sizeof text, "%d", static_cast<int>(level < 0 ? -(level % 10) : level % 10));
        draw_text_in(x0 + cell[4], y, d, line, ZT_DRAW_TEXT_RIGHT, text);
        if (i == high_score_edit_row)
            std::snprintf(text, sizeof text, "%s%s", high_score_typed_name, cursor_on ? "_" : "");
        else
            std::snprintf(text, sizeof text, "%s", row.name);
        draw_text_in(x0 + cell[5], y, 450 - cell[5], line, ZT_DRAW_TEXT_LEFT, text);
    }
    whole_screen_text_window();
}

// ---- Continue game -----------------------------------------------------------------------------

void save_continue_game(s32 level_number, u8 flag) {
    continue_game_save(level_number, flag);
}

int continue_game_available() {
    // Level 20 can still be continued, while a continue_level of 21 gives 0.
    return continue_game_file_ok() && game.continue_level <= kCampaignLastLevel ? 1 : 0;
}

int continue_game_resume() {
    u8 head[10] = {};
    if (!continue_game_read_head(head)) {
        continue_game_ok = 0;
        return 0;
    }
    const u8 level = head[9];
    // A stored level of 0 is reported and refused, but unlike the other two refusals it leaves
    // continue_game_ok unchanged.
    if (level == 0) {
        report_error(kStoryModule, __LINE__, "Why do we reach this point?");
        return 0;
    }
    // The file's level indexes the campaign map: one outside the campaign is not taken.
    if (level > kCampaignLastLevel) {
        report_error(kStoryModule, __LINE__, "The continue game's level %d is not a campaign level",
                     static_cast<int>(level));
        continue_game_ok = 0;
        return 0;
    }
    // The level is kept in continue_level and its byte in the head is zeroed before the ten bytes
    // are laid over the start of the game record, so the stored level does not land there. Nothing
    // in the record changes until the level has passed both checks.
    game.continue_level = level;
    head[9] = 0;
    std::memcpy(&game, head, sizeof head);
    set_frontend_state(FRONTEND_CAMPAIGN_MAP);
    return 1;
}

void continue_game_click(GuiButton*) {
    continue_game_resume();
}

// ---- Movies ------------------------------------------------------------------------------------

int frontend_play_movie(const char* path, s32 next_state) {
    // If this switch fails the movie is skipped, and a playback error is just reported. In both
    // cases the routine carries on and still goes to the next state.
    if (frontend_screen_mode_switch(1)) {
        ZtMouseChangeSprite(nullptr);
        ZtScreenClear(0);
        ZtScreenSwap();
        const u16 flags = static_cast<u16>(0x100 | (sound_disabled ? MOVIE_NO_SOUND : 0));
        if (movie_play(path, flags) == 0) report_error(kStoryModule, __LINE__, "Smacker error");
    }
    // The front end cannot go on without its own screen mode, so a failure here leaves a message
    // for the exit and asks the game to quit. The state is not changed and 0 is returned.
    if (!frontend_screen_mode_switch(13)) {
        std::snprintf(exit_message, sizeof exit_message, "%s", game_texts[856] ? game_texts[856] : "");
        exit_message_pending = 1;
        quit_game = 1;
        return 0;
    }
    ZtScreenClear(0);
    ZtScreenSwap();
    // The front end's palette has to be in place before its screens are drawn again.
    ZtPaletteSet(frontend_palette);
    // Passing -1 keeps the current state.
    if (next_state != -1) set_frontend_state(next_state);
    // Clicks latched during the movie are dropped so that they do not press a button on the screen
    // that follows.
    ztDisplay.left_pressed = ztDisplay.right_pressed = ztDisplay.middle_pressed = 0;
    ZtMouseSetPosition(FRONTEND_SCREEN_WIDTH / 2, FRONTEND_SCREEN_HEIGHT / 2);
    return 1;
}

void frontend_play_intro() {
    char path[220];
    ldata_path(path, sizeof path, "INTROMIX.SMK");
    frontend_play_movie(path, FRONTEND_MAIN_MENU);
}

void frontend_play_outro() {
    char path[220];
    ldata_path(path, sizeof path, "OUTROMIX.SMK");
    frontend_play_movie(path, FRONTEND_STATISTICS);
}

void attract_sequence_step() {
    // With the intro turned off a movie entry is passed over, but by one step only, so two movies
    // in a row in the list would still show the second.
    if (game.skip_intro && attract_sequence[attract_index].kind == 0) attract_advance();
    const AttractEntry& entry = attract_sequence[attract_index];
    char path[220];
    switch (entry.kind) {
        case 0:
            ldata_path(path, sizeof path, entry.name);
            frontend_play_movie(path, FRONTEND_MAIN_MENU);
            break;
        case 1:
            ldata_path(path, sizeof path, entry.name);
            if (ZtFileExists(path) == 1) {
                // The path is cut to fit the packet file name and terminated by hand, since memcpy
                // adds no terminator.
                const size_t length = std::min(std::strlen(path), sizeof game.packet_file_name - 1);
                std::memcpy(game.packet_file_name, path, length);
                game.packet_file_name[length] = '\0';
                game.replay_active = 1;
                game.packet_file_turn = 0;
                set_frontend_state(FRONTEND_RECORDED_GAME);
            }
            break;
        case 2: set_frontend_state(entry.state); break;
        default: break;
    }
    // The index moves on even when a recorded game's file is absent, so one missing file does not
    // hold up the sequence.
    attract_advance();
}

// ---- Moon screen and date greeting -----------------------------------------------------------

void frontend_story_setup() {
    use_install_path_for_data();
    const u16 failed = ZtDataLoadAll(story_load_files);
    // The plain names are restored before the result is looked at, so a failed load does not leave
    // the install path in force.
    use_plain_data_names();
    if (failed != 0) {
        report_error(kStoryModule, __LINE__, "Unable to Load FRONT STORY FILES");
        return;
    }
    // The loaded table and data are joined into a usable sheet here; a result other than 1 leaves
    // the story font unready and the screens use the current font.
    story_font_ready = ZtSpriteSetup(reinterpret_cast<ZkSprite*>(story_font_table),
                                     reinterpret_cast<ZkSprite*>(story_font_table_end), story_font_data,
                                     story_font_data_end) == 1;
    ZtPaletteSet(frontend_palette);
    std::srand(ZtTimerClock());
    // The remainder lies between 0 and 25, so one of the texts 803 to 828 is picked for this
    // visit.
    story_text_number = 803 + std::rand() % 26;
}

void frontend_story_free() {
    // The library's font must not be left on the sheet that goes.
    if (story_font_ready && ztFontPtr == reinterpret_cast<ZkSprite*>(story_font_table)) frontend_select_font(FFS_NORMAL);
    // The sheet is reset while its memory still exists, and just when the set-up had succeeded.
    // Freeing the files has to come after this.
    if (story_font_ready)
        ZtSpriteReset(reinterpret_cast<ZkSprite*>(story_font_table), reinterpret_cast<ZkSprite*>(story_font_table_end),
                      story_font_data, story_font_data_end);
    story_font_ready = false;
    ZtDataFreeAll(story_load_files);
    // The null background makes story_background_draw do nothing until the files are loaded again.
    story_background = story_font_table = story_font_table_end = story_font_data = story_font_data_end = nullptr;
}

int frontend_any_key() {
    for (u8 scan : {kScanSpace, kScanEnter, kScanEscape}) {
        if (ztKeyOn[scan]) {
            // The press is used up here, so the next call does not answer to the same key again.
            ztKeyOn[scan] = 0;
            return 1;
        }
    }
    // The frame's mouse edges have already taken the library's latched press: the click is
    // the GUI's press edge, taken back so that nothing else acts on it.
    if (gui_left_clicked) {
        gui_left_clicked = 0;
        return 1;
    }
    return 0;
}

void moon_screen_draw() {
    story_background_draw();
    story_font_select();
    // The text number is checked against the table before it is used as an index, and a text that
    // was not loaded is drawn as empty.
    const char* text = story_text_number >= 0 && story_text_number < kGameTextCount ? game_texts[story_text_number] : "";
    draw_text_in(kStoryX, kStoryY, kStoryWidth, kStoryHeight, ZT_DRAW_TEXT_CENTRE, text ? text : "");
    whole_screen_text_window();
}

bool special_date_today(int day, int month) {
    return special_date_text(day, month) != nullptr;
}

const char* special_date_text(int day, int month) {
    for (const DateEntry* e = date_table; e->day != 0; ++e)
        if (e->day == day && e->month == month) return e->text;
    return nullptr;
}

void date_greeting_draw() {
    ZkDate today{};
    ZtDate(&today);
    const char* line = special_date_text(today.day, today.month);
    // On a day without an entry nothing is drawn and the front end moves on to the intro movie.
    if (!line) {
        set_frontend_state(FRONTEND_INTRO_MOVIE);
        return;
    }
    story_background_draw();
    story_font_select();
    const s32 h = font_line_height();
    const char* greeting = game_texts[885] ? game_texts[885] : "";
    // The greeting takes one line height ending at y 240, directly above the date's own line.
    draw_text_in(kStoryX, kStoryY + kStoryLine - h, kStoryWidth, h, ZT_DRAW_TEXT_CENTRE, greeting);
    draw_text_in(kStoryX, kStoryY + kStoryLine, kStoryWidth, kStoryHeight - kStoryLine, ZT_DRAW_TEXT_CENTRE, line);
    whole_screen_text_window();
}

// ---- Credits -------------------------------------------------------------------------------------

void credits_setup() {
    // The first line starts just below the visible screen and scrolls in from there.
    credits_y = ztDisplay.screen_height;
    credits_ended = 0;
    credits_speed = 1;
    whole_screen_text_window();
}

void credits_input() {
    const s32 h = credits_style1_height();
    // The speed is chosen afresh on each call, so releasing an arrow key returns the scroll to one
    // pixel per frame. Down wins when both arrows are held.
    credits_speed = 1;
    if (ztKeyOn[kScanDown]) {
        credits_speed = h;
    } else if (ztKeyOn[kScanUp] && credits_y <= 0) {
        credits_speed = -h;
        // Scrolling back stops with the first line at the top. At credits_y -5 and a height of 20
        // the speed would carry it to 15, so it becomes -5 and credits_draw arrives at 0.
        if (credits_y - credits_speed > 0) credits_speed = credits_y;
    }
}

void credits_draw() {
    // The speed is subtracted, so a positive one moves the text up; this happens before drawing
    // and the frame already shows the new position.
    credits_y -= credits_speed;
    const u8* background = frontend_background();
    if (background && ztDisplay.work_screen)
        for (s32 y = 0; y < std::min<s32>(ztDisplay.work_height, FRONTEND_SCREEN_HEIGHT); ++y)
            std::memcpy(ztDisplay.work_screen + y * ztDisplay.work_width, background + y * FRONTEND_SCREEN_WIDTH,
                        static_cast<size_t>(std::min<s32>(ztDisplay.work_width, FRONTEND_SCREEN_WIDTH)));
    frontend_select_font(FFS_NORMAL);
    s32 y = credits_y;
    bool drawn = false;
    for (const CreditsLine* line = credits_table; line->text && y < ztDisplay.screen_height; ++line) {
        const char* text = line->text;
        s32 style = FFS_HIGHLIGHT;
        if (text[0] == '*') {
            text = line->number >= 0 && line->number < kGameTextCount && game_texts[line->number]
                       ? game_texts[line->number]
                       : "";
            style = FFS_NORMAL;
        }
        // Skipping the mark leaves an empty text, which still takes up a line's height below.
        if (text[0] == '+') ++text;
        const s32 height = font_line_height();
        // Lines wholly above the screen are not drawn, but y still advances past them so that the
        // later ones keep their places.
        if (y > -height) {
            frontend_select_font(style);
            ZtTextSetWindow(0, 0, ztDisplay.screen_width, ztDisplay.screen_height);
            const u16 flags = ztDisplay.draw_flags;
            ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
            ZtTextDraw(0, y, text);
            ztDisplay.draw_flags = flags;
            drawn = true;
        }
        y += font_line_height() + 2;
    }
    whole_screen_text_window();
    // Nothing is drawn at the very start either, when the text is still below the screen. The test
    // on credits_y tells that case from the end of a pass, where the text goes back to the bottom
    // to run again.
    if (!drawn && credits_y <= 0) {
        credits_y = ztDisplay.screen_height;
        credits_ended = 1;
    }
}

// ---- Menu 26: the high-score table ---------------------------------------------------------------

const GuiButtonInit high_scores_menu_buttons[] = {
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, GUI_PARAM_NO_POINTER, GUI_PLACE_CENTRED, 30,
     GUI_PLACE_CENTRED, 30, 495, 46, frontend_draw_vlarge_button, 0, GUI_NO_TOOLTIP, nullptr, 85, 0, nullptr},
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, GUI_PARAM_NO_POINTER, GUI_PLACE_CENTRED, 97,
     GUI_PLACE_CENTRED, 97, 450, 286, high_scores_draw_table, 0, GUI_NO_TOOLTIP, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_NORMAL, 0, 0, 0, high_scores_done_click, nullptr, frontend_button_hover, 0, GUI_PLACE_CENTRED, 404,
     GUI_PLACE_CENTRED, 404, 371, 46, frontend_draw_large_button, 0, GUI_NO_TOOLTIP, nullptr, 83, 0,
     high_scores_done_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};
