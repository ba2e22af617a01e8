/*
 * Fills the game's shared tables at start-up and brings up sound. init_game_data_once runs the
 * table builders in one fixed order, then sets single game values and flags; the creature steps
 * work on game.creature_stats, which must be filled by then. The colour tables are read from files
 * when a noted checksum matches the palette, and are otherwise computed and saved. Sound is
 * started apart from this by sound_system_start, which turns sound_disabled on when nothing was
 * installed, and the short functions at the end pass straight on to the sound library.
 */
#include "game/core/inits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/interface/sound3d.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/general/palette.h"
#include "library/sound/sound.h"

// The shared DATA files of the level files' module (its header and setup.h do not go
// together yet).
s32 load_cube_table();
s32 load_texture_animations();

// ---- One-time initialisation ----------------------------------------------------------

void init_game_data_once() {
    // The view renderer builds its tables when it draws its first frame; it has no
    // start-up step of its own yet.
    graphic_remap_tables_init();
    object_config_init();
    colour_palettes_load();
    spiral_offsets_init();
    key_name_table_init();
    load_data_tables();
    creature_stats_fix();
    creature_scores_init();
    load_cube_table(); // also builds the table of cubes by top texture
    load_texture_animations();

    game.neutral_player_number = 5;
    for (u16& c : game.start_constants_a) c = 256;
    game.start_constant_b = 4;
    game.start_constant_c = 200;
    // Only a zero is replaced, so a value that is already set stays.
    if (game.hate_of_own == 0) game.hate_of_own = game.hate_of_others;

    ztDisplay.ghost_table_ptr = ghost_table;
    game.local_settings[1] = 0;
    game.local_settings[2] = 1;
    for (int i = 3; i <= 6; ++i) game.local_settings[i] = 0;
    game.operation_flags |= GOF_DATA_INIT;
    // Adds two bits and leaves the other option flags as they are.
    game.option_flags |= 0x20 | 0x40;

    // The German edition shows creature kind 20 with another graphic in animation slot 14.
    static_assert(20 < CREATURE_MODELS_COUNT && 14 < CREATURE_GRAPHIC_SLOTS);
    if (install_language == 3) creature_graphics[20][14] = 48;

    init_pointer_tables();
}

// ---- Graphic remap tables -------------------------------------------------------------

s16 graphic_remap_tables[2][GRAPHIC_REMAP_ENTRIES];

namespace {

// Graphics of the first sprite set (the dungeon views) and their counterparts in sets 2
// and 3 (the possession view). The data set draws each thing once, at eye level, for both
// views, and every graphic number names a graphic of its own; a counterpart would also put
// one machine's view into the things' graphics, which the rules compare and the game record
// holds. So no graphic has one.
struct GraphicPair {
    s16 first;
    s16 second;
};
// While this is empty, every remap entry stays -1; a pair added here is entered in both directions
// by graphic_remap_tables_init.
constexpr std::array<GraphicPair, 0> kGraphicPairs{};

} // namespace

// Can be run again at will, since it starts by setting every entry to -1, the mark for "no
// counterpart". A pair (5, 700) would put 700 at entry 5 of the first table and 5 at entry 700 of
// the second, so both numbers must be below GRAPHIC_REMAP_ENTRIES.
void graphic_remap_tables_init() {
    for (auto& table : graphic_remap_tables)
        for (s16& e : table) e = -1;
    for (const GraphicPair& p : kGraphicPairs) {
        graphic_remap_tables[0][p.first] = p.second;
        graphic_remap_tables[1][p.second] = p.first;
    }
}

namespace {

// The tables hold their contents from the program's start on: a graphic looked up before
// start-up (a tool, a test) keeps its number rather than becoming graphic 0.
const bool graphic_remap_tables_filled = (graphic_remap_tables_init(), true);

} // namespace

// ---- Object model defaults ------------------------------------------------------------

namespace {

u16 get16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}
// Low byte first, one byte at a time: 1536 (0x0600) is stored as 0, 6. This gives the same bytes
// on every machine and allows the odd offset 9 used for the light size.
void put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// Bits used only in the defaults table; object_config_init spreads each one to a byte of its own
// in the row.
enum : u8 {
    OC_DRAW = 0x01,
    OC_NOT_MOVED = 0x02,
    OC_HEART = 0x04,
    OC_DYNAMIC = 0x08,
    OC_RESISTS_SHOTS = 0x10,
};

// One entry serves every model from `first` to `last`, both included.
struct ObjectDefault {
    u8 first, last;
    u16 health;
    u8 fall;
    u8 flags;
    u16 light_size;
    u8 intensity;
    u8 flicker;
};

// The ranges do not overlap, so their order does not matter; with an overlap the later entry would
// win. Models named by no entry, such as 9, keep a row of zeros. `last` must stay below
// OBJECT_CONFIG_ROWS, as the fill loop does not test it.
constexpr ObjectDefault kObjectDefaults[] = {
    {1, 1, 100, 20, 0, 0, 0, 0},
    {2, 2, 100, 0, OC_DRAW | OC_NOT_MOVED, 1536, 50, 5},
    {3, 3, 100, 20, 0, 0, 0, 0},
    {4, 4, 100, 20, OC_DRAW | OC_NOT_MOVED, 1792, 47, 5},
    {5, 5, 1, 20, OC_HEART | OC_NOT_MOVED | OC_DYNAMIC, 3584, 36, 5},
    {6, 6, 50, 8, 0, 0, 0, 0},
    {43, 43, 50, 8, 0, 0, 0, 0},
    {7, 7, 100, 0, OC_DRAW | OC_NOT_MOVED, 0, 0, 0},
    {8, 8, 100, 20, OC_DRAW, 0, 0, 0},
    {10, 10, 1000, 9, 0, 0, 0, 0},
    {11, 23, 0, 10, OC_NOT_MOVED, 1024, 62, 0},
    {45, 47, 0, 10, OC_NOT_MOVED, 1024, 62, 0},
    {134, 134, 0, 10, OC_NOT_MOVED, 1024, 62, 0},
    {26, 27, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {31, 32, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {57, 85, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {94, 99, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {106, 108, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {114, 119, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {125, 126, 0, 0, OC_NOT_MOVED, 0, 0, 0},
    {28, 28, 100, 0, OC_DRAW | OC_NOT_MOVED, 1536, 46, 5},
    {49, 49, 100, 0, OC_DRAW | OC_NOT_MOVED, 2560, 40, 5},
    {87, 93, 0, 10, 0, 1024, 62, 0},
    {109, 109, 0, 0, OC_RESISTS_SHOTS | OC_NOT_MOVED, 0, 0, 0},
    {128, 128, 0, 10, 0, 0, 0, 0},
};

} // namespace

// The clear comes first because the entries write only some bytes of a row: 2, 3 and 13 to 25 are
// not touched below and stay 0. The entry {11, 23, ...} fills thirteen rows alike.
void object_config_init() {
    std::memset(game.object_config, 0, OBJECT_CONFIG_ROWS * OBJECT_CONFIG_ROW_SIZE);
    for (const ObjectDefault& d : kObjectDefaults) {
        for (int m = d.first; m <= d.last; ++m) {
            u8* row = game.object_config + m * OBJECT_CONFIG_ROW_SIZE;
            put16(row + 0, d.health);
            row[4] = d.fall;
            row[5] = (d.flags & OC_DRAW) ? 1 : 0;
            row[6] = (d.flags & OC_HEART) ? 1 : 0;
            row[7] = (d.flags & OC_RESISTS_SHOTS) ? 1 : 0;
            row[8] = (d.flags & OC_NOT_MOVED) ? 1 : 0;
            put16(row + 9, d.light_size);
            row[11] = d.intensity;
            row[12] = d.flicker;
            row[26] = (d.flags & OC_DYNAMIC) ? 1 : 0;
        }
    }
}

// Reads back the byte offsets that object_config_init writes, so the two must change together. The
// result is a copy, and a model out of range gives one that is all zero.
ObjectConfigView object_config_view(s32 model) {
    ObjectConfigView v{};
    if (model < 0 || model >= OBJECT_CONFIG_ROWS) return v;
    const u8* row = game.object_config + model * OBJECT_CONFIG_ROW_SIZE;
    v.start_health = get16(row + 0);
    v.fall_acceleration = row[4];
    v.draw_flag_02 = row[5];
    v.is_heart = row[6];
    v.resists_shots = row[7];
    v.not_moved = row[8];
    v.light_size = get16(row + 9);
    v.light_intensity = row[11];
    v.light_flicker = row[12];
    v.light_is_dynamic = row[26];
    return v;
}

// ---- Colour files ---------------------------------------------------------------------

u8 colour_cube_table[4096];
// For each palette index, the index of the colour nearest to it with 20 more red and 10 less green
// and blue.
u8 red_tint_table[256];
// The same with 48 added to all three components, which pulls every colour towards white.
u8 white_tint_table[256];

u32 colour_palette_checksum(const u8* palette) {
    // FNV-1a over the 768 palette bytes.
    u32 h = 2166136261u;
    // The unsigned product wraps at 32 bits, as the hash requires. The palette must have all 768
    // bytes readable.
    for (int i = 0; i < 768; ++i) h = (h ^ palette[i]) * 16777619u;
    return h;
}

namespace {

void colour_path(char* out, size_t size, const char* name) {
    std::snprintf(out, size, "%s\\DATA\\%s", install_path, name);
}

// After a false result the buffer's contents must not be relied on; colour_palettes_load then
// recomputes every entry of the table.
bool load_exact_file(const char* name, u8* buffer, u32 size) {
    return ZtFileExists(name) == 1 && ZtFileLoadAtBounded(name, buffer, size) == static_cast<s32>(size);
}

// The checksum of the palette the files were built from, or false when none is noted.
bool read_noted_checksum(u32* out) {
    char name[220];
    colour_path(name, sizeof name, "colours.sum");
    // Eight hexadecimal digits and a newline, read by index, so no terminator is needed.
    u8 text[9] = {};
    if (!load_exact_file(name, text, sizeof text) || text[8] != '\n') return false;
    u32 v = 0;
    for (int i = 0; i < 8; ++i) {
        const u8 c = text[i];
        u32 d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10u;
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "0000001f" ends as 1 * 16 + 15 = 31.
        // Capitals are refused, which agrees with the %08x the note is written with.
        v = v << 4 | d;
    }
    *out = v;
    return true;
}

} // namespace

void colour_palettes_load() {
    static const u8 kBlack[768] = {};
    // Without a palette, an all-black one stands in, so the checksum and the tables are still
    // defined.
    const u8* pal = game_palette ? game_palette : kBlack;
    const u32 sum = colour_palette_checksum(pal);
    u32 noted = 0;
    // The read must succeed as well: `noted` is still 0 after a failed one and would otherwise be
    // compared as if it were a real checksum.
    const bool same_palette = read_noted_checksum(&noted) && noted == sum;

    char cube_name[220], red_name[220], white_name[220];
    colour_path(cube_name, sizeof cube_name, "colours.col");
    colour_path(red_name, sizeof red_name, "redpal.col");
    colour_path(white_name, sizeof white_name, "whitepal.col");
    auto nearest = [&](int r, int g, int b) {
        return ZtPaletteFindColour(pal, static_cast<u8>(r), static_cast<u8>(g), static_cast<u8>(b));
    };
    bool built = false, saved = true;
    // Each of the three files is judged by itself, so a single missing one is rebuilt alone. With
    // another palette the files are not even opened, since their indices would refer to the old
    // colours.
    if (!(same_palette && load_exact_file(cube_name, colour_cube_table, sizeof colour_cube_table))) {
        // Sixteen levels per component cover 0..63 in steps of four, and each is represented by
        // its top value, so level 15 gives 63. Cell (2, 0, 1) is entry 2 * 256 + 1 = 513 and
        // stands for the colour (11, 3, 7).
        for (int r = 0; r < 16; ++r)
            for (int g = 0; g < 16; ++g)
                for (int b = 0; b < 16; ++b)
                    colour_cube_table[r * 256 + g * 16 + b] = nearest(4 * r + 3, 4 * g + 3, 4 * b + 3);
        built = true;
        saved &=
            ZtFileSaveAt(cube_name, colour_cube_table, sizeof colour_cube_table) == sizeof colour_cube_table;
    }
    if (!(same_palette && load_exact_file(red_name, red_tint_table, sizeof red_tint_table))) {
        // Components are held within 0..63 before `nearest` casts them to bytes, where a negative
        // one would wrap to a large value. The colour (50, 5, 30) becomes (63, 0, 20).
        for (int k = 0; k < 256; ++k)
            red_tint_table[k] = nearest(std::min(63, pal[3 * k] + 20), std::max(0, pal[3 * k + 1] - 10),
                                        std::max(0, pal[3 * k + 2] - 10));
        built = true;
        saved &= ZtFileSaveAt(red_name, red_tint_table, sizeof red_tint_table) == sizeof red_tint_table;
    }
    if (!(same_palette && load_exact_file(white_name, white_tint_table, sizeof white_tint_table))) {
        // Only the upper limit can be passed here: (10, 20, 30) becomes (58, 63, 63).
        for (int k = 0; k < 256; ++k)
            white_tint_table[k] = nearest(std::min(63, pal[3 * k] + 48), std::min(63, pal[3 * k + 1] + 48),
                                          std::min(63, pal[3 * k + 2] + 48));
        built = true;
        saved &=
            ZtFileSaveAt(white_name, white_tint_table, sizeof white_tint_table) == sizeof white_tint_table;
    }
    // The note is written only when every file built now was saved, so that a file that
    // could not be saved is built again at the next start.
    if (built && saved) {
        char name[220];
        colour_path(name, sizeof name, "colours.sum");
        char text[16];
        std::snprintf(text, sizeof text, "%08x\n", static_cast<unsigned>(sum));
        // Nine bytes leave out the terminating zero; read_noted_checksum accepts exactly this
        // length.
        ZtFileSaveAt(name, text, 9);
    }
}

// ---- Spiral offsets -------------------------------------------------------------------

SpiralOffset spiral_offsets[SPIRAL_OFFSETS_COUNT];

// Moves one cell along square rings around (0, 0). From (-1, -1) it goes through (0, -1), (1, -1),
// (1, 0), (1, 1), (0, 1) and (-1, 1) to (-1, 0). That last cell of the ring meets the first test
// and jumps to (-2, -2), the corner of the next. The centre is no starting point: it would lead to
// (-1, 0) and skip most of the first ring.
void spiral_step(s32* px, s32* py) {
    const s32 x = *px, y = *py;
    const s32 ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
    if (x < 0 && x == y - 1) {
        *px = x - 1;
        *py = y - 2;
    } else if (x == y) {
        *px = y < 0 ? x + 1 : x - 1;
    } else if (x == -y) {
        *py = y < 0 ? y + 1 : y - 1;
    } else if (ax > ay) {
        *py = x < 0 ? y - 1 : y + 1;
    } else {
        *px = y < 0 ? x + 1 : x - 1;
    }
}

void spiral_offsets_init() {
    s32 x = -1, y = -1;
    spiral_offsets[0] = {0, 0, 0};
    for (int i = 1; i < SPIRAL_OFFSETS_COUNT; ++i) {
        // Stored before stepping, so entry 1 is the corner (-1, -1). The combined offset is a sum,
        // not two packed bytes, so a negative x borrows from the y part: (-1, -1) gives -257.
        // SPIRAL_OFFSETS_COUNT must keep both coordinates within a signed byte.
        spiral_offsets[i] = {static_cast<s8>(y), static_cast<s8>(x), static_cast<s16>(x + 256 * y)};
        spiral_step(&x, &y);
    }
}

// ---- Key names ------------------------------------------------------------------------

s32 key_name_table[256];

// Indexed by keyboard scan code. A negative entry is a letter's character code negated, a positive
// one is a number from 481 up, and 0 means the key has no name.
void key_name_table_init() {
    std::memset(key_name_table, 0, sizeof key_name_table);
    static const u8 kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // The position in kLetters is the letter: code 30 comes first and gets -65, the negated 'A'.
    for (int i = 0; i < 26; ++i) key_name_table[kLetters[i]] = -('A' + i);
    static const u8 kKeys[][2] = {
        {29, 1},   {157, 2},  {42, 3},   {54, 4},   {28, 8},   {58, 10},  {14, 11},  {210, 12}, {211, 13},
        {199, 14}, {207, 15}, {201, 16}, {209, 17}, {69, 18},  {181, 19}, {55, 20},  {156, 23}, {83, 24},
        {79, 25},  {80, 26},  {81, 27},  {75, 28},  {76, 29},  {77, 30},  {71, 31},  {72, 32},  {73, 33},
        {82, 34},  {87, 45},  {88, 46},  {200, 47}, {208, 48}, {203, 49}, {205, 50},
    };
    for (const auto& k : kKeys) key_name_table[k[0]] = 480 + k[1];
    // Codes 59 to 68 are F1 to F10 and get 515 to 524; F11 and F12 (87 and 88) are in the pairs
    // above and continue with 525 and 526.
    for (int f = 0; f < 10; ++f) key_name_table[59 + f] = 515 + f;
}

// ---- Creature statistics --------------------------------------------------------------

void creature_stats_fix() {
    // Several rules rely on the ones before them, so their order counts. After one pass every rule
    // holds, and a second run changes nothing.
    for (int kind = 0; kind < CREATURE_KINDS_COUNT; ++kind) {
        CreatureStats& s = game.creature_stats[kind];
        // Clearing both values together keeps the next test, which compares them, from reporting
        // the same kind again.
        if (s.lair_size == 0 && s.heal_requirement != 0) {
            report_error("inits", __LINE__, "XLS - Creature:%d No LairSize But Heal Requirment - Fixing",
                         kind);
            s.heal_requirement = 0;
            s.sleep_until_health = 0;
        }
        // The threshold is raised, the requirement is not lowered: 60 against a threshold of 40
        // makes both 60.
        if (s.sleep_until_health < s.heal_requirement) {
            report_error("inits", __LINE__, "XLS - Creature:%d Heal Requirment > Heal Threshold - Fixing",
                         kind);
            s.sleep_until_health = s.heal_requirement;
        }
        if (s.eats != 0 && s.chickens_per_meal == 0) {
            report_error("inits", __LINE__, "XLS - Creature:%d HungerRate > 0 & Hunger Fill = 0 - Fixing",
                         kind);
            s.chickens_per_meal = 1;
        }
        if (s.sleep_exp_slab_kind != 0 && s.sleep_exp == 0) {
            report_error("inits", __LINE__, "XLS - Creature:%d SleepSlab & SleepExperience = 0 - Fixing",
                         kind);
            s.sleep_exp_slab_kind = 0;
        }
        // Comes before the level test, so a kind reset to 0 here is not reported a second time for
        // its level.
        if (s.grow_up_kind > 30) {
            report_error("inits", __LINE__, "XLS - Creature:%d Invalid GrowUp - Fixing", kind);
            s.grow_up_kind = 0;
        }
        if (s.grow_up_kind != 0 && (s.grow_up_level == 0 || s.grow_up_level > 10)) {
            report_error("inits", __LINE__, "XLS - Creature:%d GrowUp & GrowUpLevel invalid - Fixing", kind);
            s.grow_up_level = 1;
        }
        if (s.rebirth_level > 10) {
            report_error("inits", __LINE__, "XLS - Creature:%d Rebirth Invalid - Fixing", kind);
            s.rebirth_level = 0;
        }
        for (int slot = 0; slot < 10; ++slot) {
            const u8 level = s.learned_at_level[slot];
            // A used slot needs a level from 1 to 10 and falls back to 1; a level in that range on
            // an empty slot is cleared. Messages count slots from 1.
            if (s.learned_instance[slot] != 0) {
                if (level == 0 || level > 10) {
                    report_error("inits", __LINE__,
                                 "XLS - Creature:%d Instance Level For Slot %d Invalid - Fixing", kind,
                                 slot + 1);
                    s.learned_at_level[slot] = 1;
                }
            } else if (level >= 1 && level <= 10) {
                report_error("inits", __LINE__,
                             "XLS - Creature:%d Instance Level For Not Used Spell %d - Fixing", kind,
                             slot + 1);
                s.learned_at_level[slot] = 0;
            }
        }
    }
}

namespace {

// The five fighting values of a kind.
void fighting_values(const CreatureStats& s, s64 v[5]) {
    v[0] = s.Strength;
    v[1] = s.Dexterity;
    v[2] = s.Defence;
    v[3] = s.armour;
    v[4] = s.base_health;
}

} // namespace

// Two passes, because the scale is the highest total among all kinds at level index 9 and is known
// only when each has been summed.
void creature_scores_init() {
    s64 divisor = 0;
    for (int kind = 0; kind < CREATURE_KINDS_COUNT; ++kind) {
        s64 v[5];
        fighting_values(game.creature_stats[kind], v);
        s64 base = 0;
        for (s64 x : v) base += creature_value_at_level(static_cast<s32>(x), 9);
        if (base == 0 && kind != 0 && kind != 31)
            report_error("inits", __LINE__, "COULDN'T GET A CREATURE SCORE (%d)", kind);
        divisor = std::max(divisor, base);
    }
    // Guards the division below; the scores then keep whatever they held before.
    if (divisor <= 0) {
        report_error("inits", __LINE__, "CREATURES HAVE NO SCORE");
        return;
    }
    for (int kind = 0; kind < CREATURE_KINDS_COUNT; ++kind) {
        s64 v[5];
        fighting_values(game.creature_stats[kind], v);
        // The kind that set the divisor scores 200 at index 9; with a divisor of 1800, a total of
        // 450 gives 50. The division drops the fraction, so a total of 8 gives 0 and is reported.
        // The limit of 255 keeps the result within its byte.
        for (int j = 0; j < 10; ++j) {
            s64 sum = 0;
            for (s64 x : v) sum += creature_value_at_level(static_cast<s32>(x), j);
            // A negative health from the file would give a negative score: held at 0.
            const s64 score = std::clamp<s64>(sum * 200 / divisor, 0, 255);
            game.creature_scores[kind][j] = static_cast<u8>(score);
            if (score == 0 && kind != 0 && kind != 31)
                report_error("inits", __LINE__, "COULDN'T GET A CREATURE SCORE (%d) LEV (%d)", kind, j);
        }
    }
}

// ---- Sound ----------------------------------------------------------------------------

void sound_system_start() {
    if (sound_disabled) return;
    SoundSettings settings;
    // Must precede the assignments below, which replace only some of the defaults.
    sound_settings_set_defaults(settings);
    settings.sound_path = sound_settings_text("SOUND");
    settings.music_path = sound_settings_text("SOUND");
    settings.driver_path = sound_settings_text("SOUND");
    settings.sound_type = 1622;
    settings.wanted = 3;
    // A sound heap under 1 MB gets 10 samples instead of 16; the same number goes to
    // sound3d_set_sample_slots later, so the two stay equal.
    settings.max_samples = sound_heap_size_for_class(memory_class) < 1048576 ? 10 : 16;
    settings.stereo = 1;
    settings.preference17 = 1;
    settings.danger_music_off = 0;
    settings.load_sounds_off = 1;
    settings.load_music_off = 0;
    settings.soundfont_off = (game.run_options & GRO_USERS_FONT) ? 1 : 0;
    settings.spare = 0;
    settings.streamed_sound = 1;
    settings.cd_audio = 1;
    // The record keeps the settings without this machine's text addresses, so that records
    // stay alike between machines.
    SoundSettings kept = settings;
    // Cleared in the copy only; sound_init still needs the real paths in `settings`.
    kept.sound_path = kept.music_path = kept.driver_path = 0;
    game.sound_settings = kept;
    sound_init(settings);
    music_load_bank(0);
    if (sound_is_installed()) {
        sound3d_init();
        sound3d_set_sample_slots(settings.max_samples);
        sound3d_set_max_distance(5120);
    } else {
        // Makes a later call return at once instead of trying again.
        sound_disabled = 1;
    }
}

// music_volume reaches only the CD audio; the music played by the sound library follows
// sound_volume together with the samples.
void game_volumes_apply() {
    redbook_set_volume(game_settings.music_volume);
    sound_set_master_volume(game_settings.sound_volume);
    music_set_master_volume(game_settings.sound_volume);
}

// This and the functions below do not look at sound_disabled. CD audio and library music stop
// separately, so silencing both takes two calls.
void game_sound_stop_all_samples() {
    sample_stop_all();
}
void game_sound_shutdown() {
    sound_shutdown();
}
void game_stream_sound_service() {
    stream_service();
}
void game_cd_audio_stop() {
    redbook_stop();
}
void game_music_stop() {
    music_stop();
}
