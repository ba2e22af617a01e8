// The map screens' picture machinery and the campaign map (see frontend_map.h).
#include "game/interface/frontend_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/inits.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/frontnet.h"
#include "game/interface/gui.h"
#include "game/interface/sndheap.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/dataload.h"
#include "library/general/palette.h"
#include "library/general/sprite.h"
#include "library/sound/sound.h"

// Loads the campaign map's picture, parallax overlay, palette and flag sprites, then scrolls,
// zooms and draws them and turns a click on a flag into the level to start. The screen's functions
// share map_view: input writes scroll speeds and zoom requests into it, update advances the zoom
// and derives the volumes, and draw reads the result. campaign_map_setup has to succeed before the
// others have a picture to work on, and campaign_map_free hands back the palette, the mouse sprite
// and the sounds. A zoom ends in map_zoom_step, which either leaves the map open or switches to
// the front-end state kept in waiting_state.
MapView map_view = {};

// The level number is the index, so entry 0 is a filler and the last usable index is
// CAMPAIGN_MAP_LEVELS - 1. campaign_map_level can return CAMPAIGN_MAP_LEVELS itself, so check or
// clamp before indexing.
const CampaignMapLevel campaign_map_levels[CAMPAIGN_MAP_LEVELS] = {
    {0, 0, 0, 0, 0},         {808, 546, 792, 546, 0}, {927, 524, 911, 524, 0}, {966, 704, 950, 704, 0},
    {838, 682, 826, 682, 0}, {717, 617, 701, 617, 0}, {590, 748, 550, 748, 0}, {469, 688, 429, 688, 0},
    {519, 577, 479, 577, 0}, {459, 518, 419, 518, 0}, {403, 458, 363, 458, 0}, {453, 379, 413, 379, 0},
    {559, 475, 519, 475, 0}, {651, 550, 611, 550, 0}, {694, 483, 654, 483, 0}, {558, 397, 518, 397, 0},
    {686, 415, 646, 415, 0}, {852, 445, 812, 445, 0}, {929, 357, 889, 357, 0}, {656, 318, 616, 318, 0},
    {601, 242, 525, 242, 0},
};

// The order matters: an index below BONUS_LEVELS_FOUND_COUNT also selects the entry of
// game.bonus_level_found, the rest depend on game.full_moon, and the last entry gets the moon
// sprites.
const CampaignMapBonus campaign_map_bonus[CAMPAIGN_MAP_BONUS] = {
    {886, 488, 100}, {872, 556, 101}, {951, 524, 102}, {940, 704, 103}, {866, 682, 104}, {741, 617, 105},
};

namespace {

constexpr const char* kMapModule = "frontend_map";
constexpr s32 kMapScreenW = FRONTEND_SCREEN_WIDTH, kMapScreenH = FRONTEND_SCREEN_HEIGHT;
constexpr u8 kMapRunNoCdAudio = 0x10; // the game record's run flag: no CD audio
constexpr u8 kMapScanEscape = 0x01;
constexpr u32 kMapSpeechDelayMs = 1000;
constexpr s16 kMapAmbienceLand = 189, kMapAmbienceSea = 190;
constexpr u32 kMapCdTrack = 2;
constexpr u8 kMapFadeSteps = 29;
// Flag-sheet sprites.
constexpr s32 kFlagPointer = 1, kFlagEarly = 2, kFlagLate = 10, kFlagBonus = 18, kFlagMoonBonus = 26, kFlagMoon = 34;

// The map's picture and overlay: the front end lends them the room; zeroed when a map ends.
u8 campaign_land_picture[MAP_PICTURE_SIZE];
// Starts with one u32 offset per overlay row, followed by the rows' runs that map_draw_overlay
// decodes. The first map_overlay_length bytes are the loaded ones.
u8 campaign_land_overlay[MAP_OVERLAY_CAPACITY];
u32 map_overlay_length = 0;
// Set as the last step of a complete load; the drawing functions and the accessors do nothing or
// return nullptr without it.
bool map_pictures_loaded = false;
// The front-end palette while a map's palette stands in it.
u8 map_saved_palette[768];
// True while map_saved_palette holds a palette still to be put back, so map_clear_memory can run
// at any stage of a load without copying a stale one.
bool map_palette_saved = false;

// The flag sheet.
MapSheet map_flags;
MapSheet* const map_flag_sheets[] = {&map_flags};
// Set once both ambience samples were started; campaign_map_update leaves their volumes alone
// otherwise.
bool map_ambience_playing = false;

// Loading fills the pointers inside map_flags through this list. The loader gets no count, so the
// entry with null pointers has to stay last.
ZkLoadFiles map_flag_files[] = {
    {"LDATA\\VLFLAG00.DAT", &map_flags.data, &map_flags.data_end, 0, 0},
    {"LDATA\\VLFLAG00.TAB", &map_flags.table, &map_flags.table_end, 0, 0},
    {"", nullptr, nullptr, 0, 0},
};

bool map_cd_allowed() {
    return (game.state_flags & kMapRunNoCdAudio) == 0;
}

const ZkSprite* map_flag_sprite(s32 number) {
    return map_flags.sprite(number);
}

// A missing sprite gives 0 by 0, and a box of that size holds no point, so its flag can be neither
// hovered nor picked.
void map_flag_size(s32 number, s32* w, s32* h) {
    *w = map_flags.width(number);
    *h = map_flags.height(number);
}

// Put together byte by byte, low byte first, because the overlay's counts follow pixel runs of any
// length and may lie at unaligned addresses. Bytes 10 02 00 00 (hex) give 528.
u32 map_read_u32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

void map_free_flags() {
    map_sheets_free(map_flag_files, map_flag_sheets, 1);
}

// Draws a flag-sheet sprite with its bottom-left corner at the map point.
void map_draw_flag(s32 number, s32 x, s32 y) {
    const ZkSprite* s = map_flag_sprite(number);
    if (!s) return;
    // The sprite is placed by its top edge, hence the height taken off: a flag at y 546 with
    // scroll 300 and height 40 starts at screen row 206. campaign_flag_box_holds uses the same
    // rectangle, so a change here needs one there.
    ZtSpriteDraw(x - map_view.scroll_x, y - map_view.scroll_y - s->height, s);
}

} // namespace

// ---- The sprite sheets --------------------------------------------------------------------------

const ZkSprite* MapSheet::sprite(s32 number) const {
    // An unready sheet may have pointers that were not set up, so it is refused before the table
    // is counted.
    if (!ready || number < 0) return nullptr;
    // The count comes from the loaded table's extent, which makes a number past its end yield
    // nullptr rather than memory behind the table.
    const size_t count =
        ZtSpriteTableCount(reinterpret_cast<ZkSprite*>(table), reinterpret_cast<ZkSprite*>(table_end));
    return static_cast<size_t>(number) < count ? reinterpret_cast<const ZkSprite*>(table) + number : nullptr;
}

s32 MapSheet::width(s32 number) const {
    const ZkSprite* s = sprite(number);
    return s ? s->width : 0;
}

s32 MapSheet::height(s32 number) const {
    const ZkSprite* s = sprite(number);
    return s ? s->height : 0;
}

// All or nothing: returns 1 with every sheet ready, or 0 after releasing whatever was loaded. The
// sheets' pointers must be the ones that the file list fills.
int map_sheets_load(ZkLoadFiles* files, MapSheet* const* sheets, s32 count) {
    use_install_path_for_data();
    bool ok = ZtDataLoadAll(files) == 0;
    // Switched back before the result is looked at, so that a failed load does not leave the
    // install path in force for later loads.
    use_plain_data_names();
    for (s32 i = 0; i < count && ok; ++i) {
        MapSheet& sheet = *sheets[i];
        // Recorded per sheet, so that after a failure halfway map_sheets_free resets just the
        // sheets whose set-up succeeded.
        sheet.ready = ZtSpriteSetup(reinterpret_cast<ZkSprite*>(sheet.table), reinterpret_cast<ZkSprite*>(sheet.table_end),
                                    sheet.data, sheet.data_end) == 1;
        ok = sheet.ready;
    }
    if (ok) return 1;
    report_error(kMapModule, __LINE__, "Unable to load MAP SCREEN sprites");
    map_sheets_free(files, sheets, count);
    return 0;
}

// The order is fixed: the sprite tables are reset while their data is still loaded, then the files
// are freed, and last the sheets are blanked so that no pointer to freed memory remains and
// sprite() returns nullptr.
void map_sheets_free(ZkLoadFiles* files, MapSheet* const* sheets, s32 count) {
    for (s32 i = 0; i < count; ++i) {
        MapSheet& sheet = *sheets[i];
        if (sheet.ready)
            ZtSpriteReset(reinterpret_cast<ZkSprite*>(sheet.table), reinterpret_cast<ZkSprite*>(sheet.table_end),
                          sheet.data, sheet.data_end);
    }
    ZtDataFreeAll(files);
    for (s32 i = 0; i < count; ++i) *sheets[i] = MapSheet{};
}

// ---- The picture machinery ----------------------------------------------------------------------

int map_load_pictures(s32 map) {
    char name[220];
    // The map number picks all three files: map 7 takes VLMAP07.RAW, VLWIND07.DAT and VLMAP07.PAL.
    // Run map_clear_memory before loading another map, or the palette saved below would be the
    // previous map's instead of the front end's.
    std::snprintf(name, sizeof name, "%s\\LDATA\\VLMAP%02d.RAW", install_path, static_cast<int>(map));
    const s32 length = ZtFileLengthRnc(name);
    if (length > static_cast<s32>(MAP_PICTURE_SIZE)) {
        report_error(kMapModule, __LINE__, "Not enough memory in game structure for map");
        return 0;
    }
    // Anything but the exact size is refused, since the drawing code indexes the full picture
    // without further checks. A partly filled buffer is zeroed again.
    if (ZtFileLoadAtBounded(name, campaign_land_picture, MAP_PICTURE_SIZE) != static_cast<s32>(MAP_PICTURE_SIZE)) {
        report_error(kMapModule, __LINE__, "Unable to load MAP SCREEN");
        std::memset(campaign_land_picture, 0, sizeof campaign_land_picture);
        return 0;
    }
    std::snprintf(name, sizeof name, "%s\\LDATA\\VLWIND%02d.DAT", install_path, static_cast<int>(map));
    const s32 overlay = ZtFileLoadAtBounded(name, campaign_land_overlay, MAP_OVERLAY_CAPACITY);
    // The overlay's length may vary, but it must at least cover the row table, which
    // map_draw_overlay reads unchecked. The signed comparison also turns away a negative result.
    if (overlay < static_cast<s32>(MAP_OVERLAY_TABLE_SIZE)) {
        report_error(kMapModule, __LINE__, "Unable to load MAP WINDOW after generate");
        map_clear_memory();
        return 0;
    }
    map_overlay_length = static_cast<u32>(overlay);
    // Saved, and marked as saved, before the map's palette is read over it; if that read fails,
    // map_clear_memory below can still restore the front end's colours.
    std::memcpy(map_saved_palette, frontend_palette, sizeof map_saved_palette);
    map_palette_saved = true;
    std::snprintf(name, sizeof name, "%s\\LDATA\\VLMAP%02d.PAL", install_path, static_cast<int>(map));
    if (ZtFileLoadAtBounded(name, frontend_palette, sizeof frontend_palette) != static_cast<s32>(sizeof frontend_palette)) {
        report_error(kMapModule, __LINE__, "Unable to load MAP SCREEN PALETTE");
        map_clear_memory();
        return 0;
    }
    map_pictures_loaded = true;
    return 1;
}

// Usable after a complete load, after a partial one and twice in a row: the palette goes back
// once, as the flag is dropped afterwards.
void map_clear_memory() {
    std::memset(campaign_land_picture, 0, sizeof campaign_land_picture);
    std::memset(campaign_land_overlay, 0, sizeof campaign_land_overlay);
    map_overlay_length = 0;
    map_pictures_loaded = false;
    if (map_palette_saved) std::memcpy(frontend_palette, map_saved_palette, sizeof frontend_palette);
    map_palette_saved = false;
}

const u8* map_picture() {
    return map_pictures_loaded ? campaign_land_picture : nullptr;
}

// The length pointer may be null. Without a loaded map the length is 0 and the result nullptr.
const u8* map_overlay(u32* length) {
    if (length) *length = map_pictures_loaded ? map_overlay_length : 0;
    return map_pictures_loaded ? campaign_land_overlay : nullptr;
}

void map_draw_picture() {
    if (!map_pictures_loaded || !ztDisplay.work_screen) return;
    // The copied area is the smaller of the work screen and the map screen. No bounds are checked
    // per row, so the scroll must already have been through map_clamp_scroll.
    const s32 w = std::min(ztDisplay.work_width, kMapScreenW), h = std::min(ztDisplay.work_height, kMapScreenH);
    for (s32 j = 0; j < h; ++j)
        std::memcpy(ztDisplay.work_screen + j * ztDisplay.work_width,
                    campaign_land_picture + (map_view.scroll_y + j) * MAP_PICTURE_WIDTH + map_view.scroll_x,
                    static_cast<size_t>(w));
}

// Each row is a chain of runs that alternate between opaque and transparent, starting opaque. A
// run is a u32 count, followed by that many pixels when opaque and by nothing when transparent.
void map_draw_overlay() {
    if (!map_pictures_loaded || !ztDisplay.work_screen) return;
    const s32 w = std::min(ztDisplay.work_width, kMapScreenW), h = std::min(ztDisplay.work_height, kMapScreenH);
    // The overlay moves at half the picture's speed, which gives the depth effect: at scroll_x 200
    // its column 100 is at the left edge. Rows are halved the same way but advance one for one
    // down the screen.
    const s32 b = map_view.scroll_x / 2;
    const u8* data = campaign_land_overlay;
    const u32 length = map_overlay_length;
    for (s32 j = 0; j < h; ++j) {
        const s32 row = map_view.scroll_y / 2 + j;
        if (row < 0 || row >= MAP_OVERLAY_HEIGHT) continue;
        // The row's runs, read within the loaded bytes only.
        u64 at = u64{MAP_OVERLAY_TABLE_SIZE} + map_read_u32(data + row * 4);
        u8* out = ztDisplay.work_screen + j * ztDisplay.work_width;
        s64 x = 0;
        bool opaque = true;
        // Stops at the right edge of the view or when another count would not fit in the loaded
        // bytes. The position is 64-bit, so a huge offset or count from the file cannot wrap round
        // to a valid one.
        while (x < b + w && at + 4 <= length) {
            const u32 n = map_read_u32(data + at);
            at += 4;
            if (opaque) {
                const u64 available = std::min<u64>(n, length - at);
                // Cuts the run to the visible columns. With b 100, a run of 30 from x 90 gives 100
                // to 120: its first 10 pixels are skipped and 20 are copied to the left edge.
                const s64 from = std::max<s64>(x, b), to = std::min<s64>(x + static_cast<s64>(available), b + w);
                if (to > from)
                    std::memcpy(out + (from - b), data + at + static_cast<u64>(from - x), static_cast<size_t>(to - from));
                // A run cut off by the end of the data is drawn as far as it goes; no further
                // count can follow it, so the row ends here.
                if (available < n) break;
                at += n;
            }
            x += n;
            // A count of 0 copies nothing but still flips the kind, which is how a row can begin
            // with a transparent run.
            opaque = !opaque;
        }
    }
}

// Enlarges the picture around map point (cx, cy), which keeps its place on the screen while its
// surroundings spread outwards.
void map_draw_zoomed(s32 cx, s32 cy, s32 z) {
    if (!map_pictures_loaded || !ztDisplay.work_screen) return;
    const s32 w = std::min(ztDisplay.work_width, kMapScreenW), h = std::min(ztDisplay.work_height, kMapScreenH);
    z = std::clamp(z, 0, 255);
    cx = std::clamp(cx, 0, MAP_PICTURE_WIDTH - 1);
    cy = std::clamp(cy, 0, MAP_PICTURE_HEIGHT - 1);
    // Picture distance per screen pixel in 1/256: z 0 gives 256, the natural size, and z 128 gives
    // 128, which doubles it. The clamp of z to 255 keeps the step at 1 or more.
    const s32 step = 256 - z;
    const s32 sx = std::clamp(cx - map_view.scroll_x, 0, w - 1), sy = std::clamp(cy - map_view.scroll_y, 0, h - 1);
    // The picture column of each screen column and the picture row of each screen row.
    s32 columns[kMapScreenW], rows[kMapScreenH];
    // Columns are worked out once, outwards from the anchor, instead of per pixel. With cx 500, sx
    // 320 and step 128, screen column 318 shows picture column 499 and column 322 shows 501.
    for (s32 j = 0; j <= sx; ++j) columns[sx - j] = cx - ((j * step) >> 8);
    for (s32 j = 0; sx + j < w; ++j) columns[sx + j] = cx + ((j * step) >> 8);
    for (s32 k = 0; k <= sy; ++k) rows[sy - k] = cy - ((k * step) >> 8);
    for (s32 k = 1; sy + k < h; ++k) rows[sy + k] = cy + (((k - 1) * step) >> 8);
    // Near the picture's border the mapping can run past it; the border column is then repeated,
    // as the border row is below.
    for (s32 i = 0; i < w; ++i) columns[i] = std::clamp(columns[i], 0, MAP_PICTURE_WIDTH - 1);
    for (s32 j = 0; j < h; ++j) {
        const u8* source = campaign_land_picture + std::clamp(rows[j], 0, MAP_PICTURE_HEIGHT - 1) * MAP_PICTURE_WIDTH;
        u8* out = ztDisplay.work_screen + j * ztDisplay.work_width;
        for (s32 i = 0; i < w; ++i) out[i] = source[columns[i]];
    }
}

// Keeps a full screen of picture behind the view, which map_draw_picture relies on. The fixed_x
// and fixed_y pair holds the same position in 1/256 pixels, hence the limits shifted by 8.
void map_clamp_scroll() {
    map_view.scroll_x = std::clamp(map_view.scroll_x, 0, MAP_PICTURE_WIDTH - kMapScreenW);
    map_view.scroll_y = std::clamp(map_view.scroll_y, 0, MAP_PICTURE_HEIGHT - kMapScreenH);
    map_view.fixed_x = std::clamp(map_view.fixed_x, 0, (MAP_PICTURE_WIDTH - kMapScreenW) << 8);
    map_view.fixed_y = std::clamp(map_view.fixed_y, 0, (MAP_PICTURE_HEIGHT - kMapScreenH) << 8);
}

// Sets both forms of the position together, so that a later zoom step starts from where the view
// really is. Values off the picture are accepted and clamped.
void map_set_scroll(s32 x, s32 y) {
    map_view.scroll_x = x;
    map_view.scroll_y = y;
    map_view.fixed_x = x * 256;
    map_view.fixed_y = y * 256;
    map_clamp_scroll();
}

// Changes the speed alone; the view moves in map_apply_scroll. The outermost 8 pixels on each side
// count as the edge.
void map_edge_scroll(s32 pointer_x, s32 pointer_y) {
    if (pointer_x < 8) map_view.speed_x -= 8;
    if (pointer_x >= kMapScreenW - 8) map_view.speed_x += 8;
    if (pointer_y < 8) map_view.speed_y -= 8;
    if (pointer_y >= kMapScreenH - 8) map_view.speed_y += 8;
    map_view.speed_x = std::clamp(map_view.speed_x, -MAP_SCROLL_SPEED_MAX, MAP_SCROLL_SPEED_MAX);
    map_view.speed_y = std::clamp(map_view.speed_y, -MAP_SCROLL_SPEED_MAX, MAP_SCROLL_SPEED_MAX);
}

void map_apply_scroll() {
    // Friction of 2 that stops at 0 instead of changing the sign, so a speed of 1 or -1 also comes
    // to rest.
    const auto toward_zero = [](s32 speed) { return speed > 0 ? std::max(0, speed - 2) : std::min(0, speed + 2); };
    // The speed is in quarter pixels. Left alone, a speed of 8 moves the view 2, 1, 1 and 0 pixels
    // as it falls through 6, 4 and 2. At a screen edge the gain of 8 outweighs the friction, so
    // scrolling accelerates up to the limit.
    map_set_scroll(map_view.scroll_x + map_view.speed_x / 4, map_view.scroll_y + map_view.speed_y / 4);
    map_view.speed_x = toward_zero(map_view.speed_x);
    map_view.speed_y = toward_zero(map_view.speed_y);
}

// Advances the zoom by one step. Returns 1 when the zoom is over and the front-end state was
// changed, else 0, whether the zoom goes on or the map simply stays open.
int map_zoom_step() {
    if (map_view.zoom_step > 0) {
        const s32 dx = map_view.target_x - map_view.scroll_x, dy = map_view.target_y - map_view.scroll_y;
        // Far from the target the view covers 1/59 of the remaining way per step; within 59 pixels
        // the longer axis moves one pixel. With dx 30 and dy 15, r is 30 and the steps are 256 and
        // 128, a whole and a half pixel.
        const s32 r = std::min(std::max(std::abs(dx), std::abs(dy)), 59);
        // Snapping to the target here also keeps r from being 0 in the divisions below.
        if (r < 2) {
            map_set_scroll(map_view.target_x, map_view.target_y);
        } else {
            map_view.fixed_x += dx * 256 / r;
            map_view.fixed_y += dy * 256 / r;
            map_view.scroll_x = map_view.fixed_x >> 8;
            map_view.scroll_y = map_view.fixed_y >> 8;
            map_clamp_scroll();
        }
        // Fades the sound as the zoom closes in, by 5 for every 4 of zoom: at zoom 41 the factor
        // is 50 below full. Once at 0 it is left there.
        if (map_view.volume_factor > 0)
            map_view.volume_factor = std::max(0, MAP_VOLUME_FULL - (map_view.zoom - 1) / 4 * 5);
    }
    map_view.zoom += map_view.zoom_step;
    const s32 z = map_view.zoom;
    if (z > 1 && z < MAP_ZOOM_MAX) {
        static const u8 black[768] = {};
        if (map_view.zoom_step < 0) {
            // Zooming out fades the picture in while more than one step above 120 remains. The
            // last value above 120 (121 to 124) sets the palette outright, so the colours are
            // exact from there on.
            if (z - 4 > 120)
                ZtPaletteFade(frontend_palette, kMapFadeSteps, 0);
            else if (z > 120)
                ZtPaletteSet(frontend_palette);
        } else if (z >= 120) {
            ZtPaletteFade(black, kMapFadeSteps, 0);
        }
        return 0;
    }
    // Reached when the zoom leaves the range at either end. The zooming flag stays set for
    // campaign_map_input to notice.
    ZtPaletteStopOpenFade();
    map_view.zoom_drawing = 0;
    // A zoom out on arrival has no state waiting, so the map stays open.
    if (map_view.waiting_state == 0) return 0;
    const s32 state = map_view.waiting_state;
    // Cleared before the switch, so that the request is acted on once.
    map_view.waiting_state = 0;
    set_frontend_state(state);
    ZtScreenClear(0);
    ZtScreenSwap();
    return 1;
}

// ---- The campaign map ---------------------------------------------------------------------------

s32 campaign_map_level() {
    const s32 level = game.continue_level;
    return level >= 1 && level <= CAMPAIGN_MAP_LEVELS ? level : 0;
}

void campaign_map_open(s32 campaign_level, bool left_by_quit, u8 victory_state, u32 now) {
    campaign_level = std::clamp(campaign_level, 1, CAMPAIGN_MAP_LEVELS);
    // Coming back from a level opens with a zoom out from it; a first visit or one of the two
    // excluded victory states opens on the standing map.
    if (left_by_quit || (campaign_level > 1 && victory_state != VICTORY_LOST && victory_state != 3)) {
        // After a win the stored level has already moved on, so the one just played is the one
        // before: level 6 zooms out from 5. A level that was quit is still the stored one, so 6
        // zooms out from 6.
        const s32 played = std::clamp(left_by_quit ? campaign_level : campaign_level - 1, 1, CAMPAIGN_MAP_LEVELS - 1);
        const CampaignMapLevel& at = campaign_map_levels[played];
        map_set_scroll(at.centre_x - kMapScreenW / 2, at.centre_y - kMapScreenH / 2);
        map_view.zoom_x = at.centre_x;
        map_view.zoom_y = at.centre_y;
        map_view.zoom = MAP_ZOOM_MAX;
        map_view.zoom_step = -4;
        map_view.zooming = 1;
        map_view.zoom_drawing = 1;
        // Zero means no speech is due; campaign_map_input sets the time once the zoom out has
        // ended.
        map_view.speech_clock = 0;
    } else {
        // The value past the last level shows the last level's place.
        const CampaignMapLevel& at = campaign_map_levels[std::min(campaign_level, CAMPAIGN_MAP_LEVELS - 1)];
        map_set_scroll(at.centre_x - kMapScreenW / 2, at.centre_y - kMapScreenH / 2);
        map_view.zooming = 0;
        map_view.zoom_drawing = 0;
        map_view.speech_clock = now + kMapSpeechDelayMs;
    }
}

int campaign_bonus_flag_shown(s32 index) {
    if (index < 0 || index >= CAMPAIGN_MAP_BONUS) return 0;
    // The found bonus levels come first in the table; what follows them is shown at full moon.
    if (index < BONUS_LEVELS_FOUND_COUNT) return game.bonus_level_found[index] != 0;
    return game.full_moon != 0;
}

// Each set has four frames of 200 ms, then the same four for a hovered flag. Level 3 hovered at
// clock 500 gives 2 + 4 + 2 = 8; level 7 not hovered at clock 900 gives 10.
s32 campaign_level_flag_sprite(s32 level, bool hovered, u32 clock) {
    if (level < 1 || level >= CAMPAIGN_MAP_LEVELS) return 0;
    return (level <= 5 ? kFlagEarly : kFlagLate) + (hovered ? 4 : 0) + static_cast<s32>(clock / 200 % 4);
}

s32 campaign_bonus_flag_sprite(s32 index, bool hovered, u32 clock) {
    if (index < 0 || index >= CAMPAIGN_MAP_BONUS) return 0;
    return (index == CAMPAIGN_MAP_BONUS - 1 ? kFlagMoonBonus : kFlagBonus) + (hovered ? 4 : 0) +
           static_cast<s32>(clock / 200 % 4);
}

// The flag's point is the box's bottom-left corner. Its right and bottom edges lie outside, so row
// flag_y itself does not count.
bool campaign_flag_box_holds(s32 flag_x, s32 flag_y, s32 width, s32 height, s32 x, s32 y) {
    return x >= flag_x && x < flag_x + width && y >= flag_y - height && y < flag_y;
}

// Takes map coordinates, not screen ones, and returns 0 when no flag is hit. The search does not
// stop at the first hit, so of overlapping flags the last wins, which is also the one
// campaign_map_draw paints on top.
s32 campaign_map_pick(s32 x, s32 y, s32 level_w, s32 level_h, s32 bonus_w, s32 bonus_h) {
    s32 picked = 0;
    const s32 level = campaign_map_level();
    if (level >= 1 && level < CAMPAIGN_MAP_LEVELS) {
        const CampaignMapLevel& at = campaign_map_levels[level];
        if (campaign_flag_box_holds(at.flag_x, at.flag_y, level_w, level_h, x, y)) picked = level;
    }
    for (s32 i = 0; i < CAMPAIGN_MAP_BONUS; ++i) {
        const CampaignMapBonus& bonus = campaign_map_bonus[i];
        if (campaign_bonus_flag_shown(i) && campaign_flag_box_holds(bonus.flag_x, bonus.flag_y, bonus_w, bonus_h, x, y))
            picked = bonus.level;
    }
    return picked;
}

// The share of levels in view that are not yet conquered, on a scale of 0 to 127: three conquered
// and one left give 127 / 4 = 31. With none in view it is 0, which also avoids a division by zero.
s32 campaign_ambience_mix(s32 scroll_x, s32 scroll_y, s32 campaign_level) {
    s32 conquered = 0, left = 0;
    for (s32 level = 0; level < CAMPAIGN_MAP_LEVELS; ++level) {
        const CampaignMapLevel& at = campaign_map_levels[level];
        if (at.centre_x < scroll_x || at.centre_x >= scroll_x + kMapScreenW || at.centre_y < scroll_y ||
            at.centre_y >= scroll_y + kMapScreenH)
            continue;
        if (level < campaign_level)
            ++conquered;
        else
            ++left;
    }
    return conquered + left > 0 ? left * 127 / (conquered + left) : 0;
}

// Returns 0 with nothing left loaded on failure. The palette goes black first, so the loading
// happens out of sight, and map_view is reset before campaign_map_open fills in the opening
// position and zoom.
int campaign_map_setup() {
    static const u8 black[768] = {};
    ZtPaletteSet(black);
    map_view = MapView{};
    if (!map_load_pictures(campaign_map_level())) return 0;
    if (!map_sheets_load(map_flag_files, map_flag_sheets, 1)) {
        map_clear_memory();
        return 0;
    }
    if (map_cd_allowed()) redbook_play_track(kMapCdTrack);
    const Player* local = player_get(my_player_number);
    campaign_map_open(campaign_map_level(), (local->leave_flags & PLAYER_LEAVE_MARK) != 0, local->victory_state,
                      ZtTimerClock());
    map_view.volume_factor = MAP_VOLUME_FULL;
    map_clamp_scroll();
    map_view.speed_x = map_view.speed_y = 0;
    // The pointer is a sprite of the flag sheet, so this has to wait until the sheet is loaded.
    ZtMouseChangeSpriteAndHotspot(const_cast<ZkSprite*>(map_flag_sprite(kFlagPointer)), 0, 0);
    ZtMouseSetPosition(kMapScreenW / 2, kMapScreenH / 2);
    map_ambience_playing = false;
    if (memory_class >= 16 && !sound_disabled) {
        sound_bank_play_sample(0, kMapAmbienceLand, 0, 64, 100, -1, 2, 0);
        sound_bank_play_sample(0, kMapAmbienceSea, 0, 64, 100, -1, 2, 0);
        map_ambience_playing = true;
    }
    if (map_cd_allowed()) redbook_set_volume(game_settings.music_volume);
    // Turns computer opponents off for the campaign, whatever the lobby last chose.
    lobby_set_computer_players_option(0);
    return 1;
}

void campaign_map_input() {
    // While a zoom runs, keys and clicks are ignored and just the leftover scroll speed plays out.
    // When update has finished the zoom, this call ends the mode and schedules the speech.
    if (map_view.zooming) {
        if (!map_view.zoom_drawing) {
            map_view.zooming = 0;
            map_view.speech_clock = ZtTimerClock() + kMapSpeechDelayMs;
        }
        map_apply_scroll();
        return;
    }
    if (ztKeyOn[kMapScanEscape]) {
        // Taken out of the key table so that the main menu does not see the same key press.
        ztKeyOn[kMapScanEscape] = 0;
        set_frontend_state(FRONTEND_MAIN_MENU);
        ZtPaletteStopOpenFade();
        return;
    }
    map_edge_scroll(ztDisplay.pointer_x, ztDisplay.pointer_y);
    // The frame's click, as the front end's loop took it from the mouse.
    if (gui_left_clicked) {
        // Used up even when it hits no flag, so it cannot act again in a later frame.
        gui_left_clicked = 0;
        // Converted to map coordinates before this frame's scroll is applied below.
        const s32 x = gui_left_click_x + map_view.scroll_x, y = gui_left_click_y + map_view.scroll_y;
        s32 lw, lh, bw, bh;
        // The size of one sprite stands for all level flags, and one for all bonus flags.
        // campaign_map_draw measures the same two, so hovering and clicking agree.
        map_flag_size(kFlagLate, &lw, &lh);
        map_flag_size(kFlagBonus, &bw, &bh);
        const s32 picked = campaign_map_pick(x, y, lw, lh, bw, bh);
        if (picked != 0) {
            map_view.zoom_x = x;
            map_view.zoom_y = y;
            map_view.zoom = 1;
            map_view.zoom_step = 4;
            map_view.zooming = 1;
            map_view.zoom_drawing = 1;
            // The level starts when the zoom has ended and map_zoom_step picks this up;
            // selected_level is set now and may be a bonus number such as 103.
            map_view.waiting_state = FRONTEND_START_CAMPAIGN_LEVEL;
            game.selected_level = static_cast<u32>(picked);
            // Aims to bring the clicked point to the middle of the screen, limited to positions
            // that map_clamp_scroll lets the view reach.
            map_view.target_x = std::clamp(x - kMapScreenW / 2, 0, MAP_PICTURE_WIDTH - kMapScreenW);
            map_view.target_y = std::clamp(y - kMapScreenH / 2, 0, MAP_PICTURE_HEIGHT - kMapScreenH);
        }
    }
    map_apply_scroll();
}

// Returns 1 once the zoom has switched the front-end state; the rest of the update is then
// skipped.
int campaign_map_update() {
    if (map_view.speech_clock != 0 && ZtTimerClock() >= map_view.speech_clock) {
        map_view.speech_clock = 0;
        map_play_speech(1);
    }
    const s32 f = map_view.volume_factor;
    const s32 e = campaign_ambience_mix(map_view.scroll_x, map_view.scroll_y, campaign_map_level());
    if (f > 0) {
        if (map_ambience_playing) {
            // Land and sea share a total of 127, so one grows as the other fades. With e 31 and f
            // 128 they get 15 and 48, and the speech stream gets 63.
            sample_set_volume(0, kMapAmbienceLand, e * f / 256, nullptr);
            sample_set_volume(0, kMapAmbienceSea, (127 - e) * f / 256, nullptr);
        }
        stream_set_volume(f * 127 / 256);
        if (map_cd_allowed()) redbook_set_volume(game_settings.music_volume * f / 256);
    } else {
        if (map_ambience_playing) {
            sample_set_volume(0, kMapAmbienceLand, 0, nullptr);
            sample_set_volume(0, kMapAmbienceSea, 0, nullptr);
        }
        stream_set_volume(0);
        if (map_cd_allowed()) redbook_set_volume(0);
    }
    if (map_view.zoom_drawing && map_zoom_step()) return 1;
    // Dropped when the speech has run out, so campaign_map_free does not stop a stream that is no
    // longer this map's.
    if (map_view.good_playing && stream_is_finished()) map_view.good_playing = 0;
    if (map_cd_allowed()) redbook_play_track(kMapCdTrack);
    return 0;
}

// Returns true when the zoomed view was drawn, overlay included, and nothing more should go on
// top. Otherwise only the picture is down, and the caller draws its flags and then the overlay
// over them.
bool map_draw_background() {
    if (map_view.zoom_drawing) {
        map_draw_zoomed(map_view.zoom_x, map_view.zoom_y, map_view.zoom);
        map_draw_overlay();
        return true;
    }
    map_draw_picture();
    return false;
}

void campaign_map_draw() {
    // During a zoom the flags are left out, as they are placed for the natural size.
    if (map_draw_background()) return;
    const u32 clock = ZtTimerClock();
    const s32 px = ztDisplay.pointer_x + map_view.scroll_x, py = ztDisplay.pointer_y + map_view.scroll_y;
    const s32 level = campaign_map_level();
    if (level >= 1 && level < CAMPAIGN_MAP_LEVELS) {
        const CampaignMapLevel& at = campaign_map_levels[level];
        s32 w, h;
        map_flag_size(kFlagLate, &w, &h);
        map_draw_flag(campaign_level_flag_sprite(level, campaign_flag_box_holds(at.flag_x, at.flag_y, w, h, px, py), clock),
                      at.flag_x, at.flag_y);
    }
    s32 bw, bh;
    map_flag_size(kFlagBonus, &bw, &bh);
    for (s32 i = 0; i < CAMPAIGN_MAP_BONUS; ++i) {
        if (!campaign_bonus_flag_shown(i)) continue;
        const CampaignMapBonus& bonus = campaign_map_bonus[i];
        const bool hovered = campaign_flag_box_holds(bonus.flag_x, bonus.flag_y, bw, bh, px, py);
        map_draw_flag(campaign_bonus_flag_sprite(i, hovered, clock), bonus.flag_x, bonus.flag_y);
    }
    const float phase = frontend_moon_phase;
    // Draws the plain moon sprite shortly before and after phase 0: 0.07 shows it, 0.02 does not.
    // campaign_map_pick does not look at the phase, so this drawing adds nothing to click on.
    if ((phase > -0.1f && phase <= -0.05f) || (phase >= 0.05f && phase < 0.1f))
        map_draw_flag(kFlagMoon, campaign_map_bonus[CAMPAIGN_MAP_BONUS - 1].flag_x,
                      campaign_map_bonus[CAMPAIGN_MAP_BONUS - 1].flag_y);
    map_draw_overlay();
}

void map_play_speech(int good) {
    char name[220];
    if (good) {
        std::snprintf(name, sizeof name, "%s\\SOUND\\ATLAS\\GOOD%02d.WAV", program_directory,
                      static_cast<int>(campaign_map_level()));
        map_view.good_playing = 1;
    } else {
        // The failure speech is numbered one below the stored level, and not below 0.
        std::snprintf(name, sizeof name, "%s\\SOUND\\ATLAS\\BAD%02d.WAV", program_directory,
                      static_cast<int>(std::max(0, campaign_map_level() - 1)));
        map_view.bad_playing = 1;
    }
    // Starts at full volume; the next campaign_map_update scales it by the zoom's volume factor.
    stream_set_volume(127);
    stream_play(name, 1622, 0, 1);
}

void campaign_map_free() {
    // The mouse lets go of its sprite before the sheet that holds it is freed.
    ZtMouseChangeSprite(nullptr);
    map_clear_memory();
    map_free_flags();
    sample_stop_all();
    map_ambience_playing = false;
    // The stream is stopped only if a speech of this map is still marked as playing.
    if (map_view.good_playing || map_view.bad_playing) {
        map_view.good_playing = map_view.bad_playing = 0;
        stream_stop();
    }
    if (map_cd_allowed()) {
        game_cd_audio_stop();
        // A zoom into a level has turned the CD volume down, so the player's setting is restored.
        redbook_set_volume(game_settings.music_volume);
    }
}
