/*
 * Reads and writes two files under the game's directory: a text file with the install path and
 * language, and a binary image of the settings structure. Loaded settings go through a local copy,
 * are brought within range, and only then replace the shared game_settings; without a usable file
 * the defaults are taken and saved. The install text is parsed line by line into install_path and
 * install_language, and the writer produces the same keys the parser looks for.
 */
#include "game/core/settings.h"

#include "game/core/setup.h"
#include "game/core/tools.h"
#include "game/interface/input.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

GameSettings game_settings;

// Values are matched to fields by position, so a field added to GameSettings needs its value at
// the same place here.
const GameSettings default_settings = {
    0,
    4,
    3,
    0,
    1,
    0,
    127,
    90,
    1,
    0,
    0,
    1,
    {{0xC8, 0}, {0xD0, 0}, {0xCB, 0}, {0xCD, 0}, {0x1D, 0}, {0x2A, 0}, {0xD3, 0}, {0xD1, 0},
     {0xC7, 0}, {0xCF, 0}, {0x14, 0}, {0x26, 0}, {0x26, 1}, {0x19, 1}, {0x14, 4}, {0x14, 1},
     {0x23, 0}, {0x11, 0}, {0x1F, 0}, {0x14, 2}, {0x22, 0}, {0x30, 0}, {0x23, 1}, {0x22, 1},
     {0x30, 1}, {0x21, 0}, {0x1E, 0}, {0x2A, 0}, {0x52, 0}, {0x0E, 0}, {0x19, 0}, {0x32, 0}},
    1,
    0,
    6,
};

// Holds up to 149 characters and the closing zero. Empty means no path is known, just as language
// 0 means none was named.
char install_path[150];
s32 install_language = 0;

namespace {

// A language's number is its place here plus one: ENG is 1 and DUT is 8. Parser and writer share
// this order, so new entries belong at the end.
const char* const kLanguages[8] = {"ENG", "FRE", "GER", "ITA", "SPA", "SWE", "POL", "DUT"};
const char* const kInstallTypes[3] = {"MAX", "MED", "MIN"};

// The configuration file is small; anything larger is not ours.
constexpr u32 kConfigLimit = 4096;

} // namespace

// The text needs no closing zero: length bounds each read, and a key is compared only when enough
// bytes are left. Keys count only at the start of a line, in either case, and a repeated key
// overrides the earlier one. Returns 1 when both a language and a path are known.
int install_config_parse(const char* text, u32 length) {
    u32 pos = 0;
    while (pos < length) {
        const char* line = text + pos;
        const u32 left = length - pos;
        if (left >= 13 && strncasecmp(line, "INSTALL_PATH=", 13) == 0) {
            // The value runs to the carriage return, the line end or a zero byte. A path
            // longer than the game keeps is refused whole: a cut one names another folder.
            u32 n = 0;
            while (13 + n < left && line[13 + n] != '\r' && line[13 + n] != '\n' && line[13 + n] != '\0') ++n;
            if (n > sizeof install_path - 1) n = 0;
            std::memcpy(install_path, line + 13, n);
            install_path[n] = '\0';
            if (n > 1 && install_path[n - 1] == '\\' && install_path[n - 2] == '\\')
                install_path[n - 1] = '\0';
        } else if (left >= 13 && strncasecmp(line, "INSTALL_TYPE=", 13) == 0) {
            // The install type is the installer's business.
        } else if (left >= 9 && strncasecmp(line, "LANGUAGE=", 9) == 0 && left >= 12) {
            for (int i = 0; i < 8; ++i) {
                // Three letters decide, so GERMAN matches GER and gives 3. An unknown language
                // leaves the number as it was.
                if (strncasecmp(line + 9, kLanguages[i], 3) == 0) {
                    install_language = i + 1;
                    break;
                }
            }
        }
        while (pos < length && text[pos] != '\n') ++pos;
        ++pos;
    }
    if (install_language >= 1 && install_language <= 8)
        SetKeyboardLanguage(static_cast<u32>(install_language));
    return install_language != 0 && install_path[0] != '\0' ? 1 : 0;
}

int load_install_config() {
    // Cleared first, so a missing file leaves no path from an earlier load.
    install_path[0] = '\0';
    char name[220];
    std::snprintf(name, sizeof name, "%s\\vorlak.cfg", program_directory);
    if (ZtFileExists(name) != 1) return 0;
    static char text[kConfigLimit];
    s32 length = ZtFileLoadAtBounded(name, reinterpret_cast<u8*>(text), sizeof text);
    // A failed read is parsed as empty text, which leaves the path empty and gives 0.
    if (length < 0) length = 0;
    return install_config_parse(text, static_cast<u32>(length));
}

namespace {

// The bytes of the settings that choose from a table or a fixed range, with their largest value.
struct SettingsByteRange {
    // Each offset must name a one-byte field, because settings_bound reads and writes single bytes
    // there.
    u32 offset;
    u8 maximum;
    const char* name;
};
constexpr SettingsByteRange kSettingsByteRanges[] = {
    {offsetof(GameSettings, view_detail), 3, "view detail"},
    {offsetof(GameSettings, thing_lights), 4, "lights of a thing"},
    {offsetof(GameSettings, sight_radius_index), 3, "view distance"},
    {offsetof(GameSettings, player_mode_option), 1, "view kind"},
    {offsetof(GameSettings, view_option_packet), 1, "wall height"},
    {offsetof(GameSettings, sound_volume), 127, "sound volume"},
    {offsetof(GameSettings, music_volume), 127, "music volume"},
    {offsetof(GameSettings, palette_level), 4, "palette"},
};

} // namespace

int settings_bound(GameSettings* settings) {
    int bounded = 0;
    u8* bytes = reinterpret_cast<u8*>(settings);
    for (const SettingsByteRange& range : kSettingsByteRanges) {
        // The bytes are unsigned, so only the upper end needs a test. A view detail of 9, for
        // example, is reported and becomes 3.
        if (bytes[range.offset] <= range.maximum) continue;
        report_error("settings", __LINE__, "Settings byte %u (%s) is %u: %u is used", static_cast<unsigned>(range.offset),
                     range.name, static_cast<unsigned>(bytes[range.offset]), static_cast<unsigned>(range.maximum));
        bytes[range.offset] = range.maximum;
        ++bounded;
    }
    return bounded;
}

int settings_load() {
    // Done before anything else because the choice of default screen mode below depends on it.
    processor_identify(&processor_info);
    char name[220];
    std::snprintf(name, sizeof name, "%s\\%s\\%s", program_directory, "SAVE", "SETTINGS.DAT");
    GameSettings loaded;
    // The length must match the structure exactly, so a file from a different layout is not read.
    // Loading into a local copy keeps game_settings untouched if the read falls short.
    if (ZtFileLength(name) == static_cast<s32>(sizeof loaded) &&
        ZtFileLoadAtBounded(name, reinterpret_cast<u8*>(&loaded), sizeof loaded) ==
            static_cast<s32>(sizeof loaded)) {
        // The file is outside input: a binding no key may have goes back to its default, and
        // a byte that chooses from a table is kept within it.
        key_bindings_bound(loaded.keys);
        settings_bound(&loaded);
        game_settings = loaded;
        return 1;
    }
    game_settings = default_settings;
    // Both conditions must hold for mode 13; otherwise the default mode 1 stays.
    if (processor_family(&processor_info) >= 6 && memory_class >= 16) game_settings.screen_mode = 13;
    settings_save();
    return 1;
}

int settings_save() {
    char name[220];
    std::snprintf(name, sizeof name, "%s\\%s", program_directory, "SAVE");
    // The folder must exist before the file can be written into it.
    if (ZtDirectoryExists(name) != 1) ZtDirectoryCreate(name);
    std::snprintf(name, sizeof name, "%s\\%s\\%s", program_directory, "SAVE", "SETTINGS.DAT");
    ZtFileSaveAt(name, &game_settings, static_cast<s32>(sizeof game_settings));
    return 1;
}

// Takes the language as 1 to 8 and the install type as 1 to 3, and writes nothing for other
// values.
int install_config_write(int language, int install_type, const char* directory, const char* path) {
    if (language < 1 || language > 8 || install_type < 1 || install_type > 3) return 0;
    char name[220];
    std::snprintf(name, sizeof name, "%s\\VORLAK.CFG", directory);
    char text[400];
    const int n = std::snprintf(text, sizeof text, "INSTALL_PATH=%s\nINSTALL_TYPE=%s\nLANGUAGE=%s\n", path,
                                kInstallTypes[install_type - 1], kLanguages[language - 1]);
    // snprintf returns the length it wanted, so 400 or more means the text was cut, and a cut file
    // is not written.
    if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
    return ZtFileSaveAt(name, text, n) == n ? 1 : 0;
}
