#include "launcher/launcher.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace launcher {
namespace {

using platform::DialogControl;
using platform::kControlFlat;
using platform::kControlNoTabStop;
using platform::RegistryRoot;

// Dialog 102: 320 x 239 dialog units at (0, 0); every control a bitmap push button whose
// caption names its bitmaps. The Italian controls are in the template though no locale
// selects them.
constexpr DialogControl kControls[] = {
    {kBackdropControl, "IDB_BUTTON_BACKDROP_", 0, 0, 95, 40, kControlNoTabStop},
    {1000, "RUN_ENG_", 15, 15, 48, 14, kControlFlat},
    {1008, "RUN_GER_", 15, 15, 50, 14, 0},
    {1009, "RUN_POL_", 15, 15, 50, 14, 0},
    {1010, "RUN_SPA_", 15, 15, 50, 14, 0},
    {1011, "RUN_DUT_", 15, 15, 50, 14, 0},
    {1012, "RUN_SWE_", 15, 15, 50, 14, 0},
    {1013, "RUN_ITA_", 15, 15, 50, 14, 0},
    {1014, "RUN_FRE_", 15, 15, 50, 14, 0},
    {1027, "UNINST_ENG_", 15, 40, 50, 14, 0},
    {1025, "UNINST_GER_", 15, 40, 50, 14, 0},
    {1030, "UNINST_POL_", 15, 40, 50, 14, 0},
    {1028, "UNINST_SPA_", 15, 40, 50, 14, 0},
    {1023, "UNINST_DUT_", 15, 40, 50, 14, 0},
    {1029, "UNINST_SWE_", 15, 40, 50, 14, 0},
    {1024, "UNINST_ITA_", 15, 40, 50, 14, 0},
    {1035, "UNINST_FRE_", 15, 40, 50, 14, 0},
    {1015, "EXIT_ENG_", 15, 65, 50, 14, 0},
    {1017, "EXIT_GER_", 15, 65, 50, 14, 0},
    {1021, "EXIT_POL_", 15, 65, 50, 14, 0},
    {1022, "EXIT_SPA_", 15, 65, 50, 14, 0},
    {1016, "EXIT_DUT_", 15, 65, 50, 14, 0},
    {1020, "EXIT_SWE_", 15, 65, 50, 14, 0},
    {1019, "EXIT_ITA_", 15, 65, 50, 14, 0},
    {1018, "EXIT_FRE_", 15, 65, 50, 14, 0},
};
constexpr platform::DialogTemplate kTemplate = {0, 0, 320, 239, kControls, sizeof kControls / sizeof kControls[0]};

constexpr LauncherLanguage kLanguages[] = {
    {7, "German", 1008, 1025, 1017, "vorlak\\winsetup\\german\\setup.exe"},
    {10, "Spanish", 1010, 1028, 1022, "vorlak\\winsetup\\spanish\\setup.exe"},
    {12, "French", 1014, 1035, 1018, "vorlak\\winsetup\\french\\setup.exe"},
    {19, "Dutch", 1011, 1023, 1016, "vorlak\\winsetup\\dutch\\setup.exe"},
    {21, "Polish", 1009, 1030, 1021, "vorlak\\winsetup\\polish\\setup.exe"},
    {29, "Swedish", 1012, 1029, 1020, "vorlak\\winsetup\\swedish\\setup.exe"},
    {kEnglish, "English", 1000, 1027, 1015, "vorlak\\winsetup\\english\\setup.exe"},
};

constexpr u16 kRunControls[] = {1000, 1008, 1009, 1010, 1011, 1012, 1013, 1014};
constexpr u16 kUninstallControls[] = {1027, 1025, 1030, 1028, 1023, 1029, 1024, 1035};
constexpr u16 kExitControls[] = {1015, 1017, 1021, 1022, 1016, 1020, 1019, 1018};

bool key_opens(RegistryRoot root, const char* subkey) {
    platform::RegistryKey key = 0;
    if (platform::registry_open_key(root, subkey, &key) != platform::kRegistryOk) return false;
    platform::registry_close_key(key);
    return true;
}

// Reads a string value into a buffer of `initial` bytes, growing it to the size the
// registry reports when the value is larger. False when the key or value cannot be read.
bool read_string(RegistryRoot root, const char* subkey, const char* name, u32 initial, std::string* text) {
    platform::RegistryKey key = 0;
    if (platform::registry_open_key(root, subkey, &key) != platform::kRegistryOk) return false;
    std::vector<char> buffer(initial);
    u32 size = initial;
    long answer = platform::registry_query_string(key, name, buffer.data(), &size);
    if (answer == platform::kRegistryMoreData) {
        buffer.assign(size, '\0');
        answer = platform::registry_query_string(key, name, buffer.data(), &size);
    }
    platform::registry_close_key(key);
    if (answer != platform::kRegistryOk) return false;
    *text = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

bool start(const std::string& program, const std::vector<std::string>& args) {
    std::string error;
    if (platform::process_start(program, args, &error)) return true;
    std::fprintf(stderr, "VLSPLASH2: %s\n", error.c_str());
    return false;
}

// Makes a folder the current directory, its drive the current drive.
bool set_current_directory(const std::string& folder) {
    if (folder.size() >= 2 && folder[1] == ':') {
        const char letter = static_cast<char>(folder[0] & ~0x20);
        if (letter < 'A' || letter > 'Z' || !platform::drive_set(letter - 'A')) return false;
    }
    return platform::directory_change(folder.c_str());
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

const LauncherLanguage& launcher_language(int number) {
    for (const LauncherLanguage& l : kLanguages)
        if (l.number == number) return l;
    return kLanguages[sizeof kLanguages / sizeof kLanguages[0] - 1];
}

const platform::DialogTemplate& launcher_dialog_template() {
    return kTemplate;
}

LauncherAction launcher_action_of(u16 control) {
    for (u16 c : kRunControls)
        if (c == control) return LauncherAction::run;
    for (u16 c : kUninstallControls)
        if (c == control) return LauncherAction::uninstall;
    for (u16 c : kExitControls)
        if (c == control) return LauncherAction::exit;
    return LauncherAction::none;
}

int launcher_language_of_locale(const std::string& locale) {
    // A text of fewer than two characters has no last two to read.
    if (locale.size() < 2) return kEnglish;
    const int high = hex_digit(locale[locale.size() - 2]);
    const int low = hex_digit(locale[locale.size() - 1]);
    if (high < 0 || low < 0) return kEnglish;
    return high * 16 + low;
}

LauncherDialog::LauncherDialog(std::string resource_folder) : platform::Dialog(kTemplate, std::move(resource_folder)) {}

void LauncherDialog::launcher_language_from_locale() {
    std::string locale;
    language_ = kEnglish;
    if (!read_string(RegistryRoot::current_user, kInternationalKey, "Locale", 260, &locale)) return;
    language_ = launcher_language_of_locale(locale);
}

bool LauncherDialog::on_init_dialog() {
    // The game is running: the window closes as soon as initialisation returns, though the
    // remaining steps still run.
    if (key_opens(RegistryRoot::local_machine, kIsRunningKey)) end(0);
    launcher_language_from_locale();
    attach_bitmaps(kBackdropControl);
    enable(kBackdropControl, false); // it only shows the picture
    const LauncherLanguage& l = launcher_language(language_);
    attach_bitmaps(l.run);
    attach_bitmaps(l.uninstall);
    attach_bitmaps(l.exit);
    if (!key_opens(RegistryRoot::local_machine, kAppPathsKey)) {
        // Not installed yet: the language's setup program from the disc, then close.
        start(l.setup_program, {l.setup_program});
        end(0);
    }
    return true;
}

void LauncherDialog::on_command(u16 id) {
    switch (launcher_action_of(id)) {
        case LauncherAction::run: launcher_run(); break;
        case LauncherAction::uninstall: launcher_uninstall(); break;
        case LauncherAction::exit: launcher_exit(); break;
        case LauncherAction::none: break;
    }
}

void LauncherDialog::launcher_run() {
    std::string folder;
    if (!read_string(RegistryRoot::local_machine, kAppPathsKey, "path", 512, &folder)) return;
    // An empty value names no folder; one trailing backslash is dropped.
    if (folder.empty()) return;
    if (folder.back() == '\\') folder.pop_back();
    if (folder.empty()) return;
    // A folder that cannot be made current would start the game from the wrong place:
    // nothing starts then, and the dialog ends as it does after a failed start.
    if (set_current_directory(folder))
        start(kGameProgram, {kGameProgram});
    else
        std::fprintf(stderr, "VLSPLASH2: the installed folder %s cannot be entered\n", folder.c_str());
    end(0);
}

void LauncherDialog::launcher_uninstall() {
    std::string command;
    if (!read_string(RegistryRoot::local_machine, kUninstallKey, "UninstallString", 512, &command)) return;
    // The value names the uninstaller by its full path, then its arguments; it is never run
    // as a command line.
    std::vector<std::string> words;
    const bool split = platform::process_split_command(command, &words);
    const bool full_path = split && words[0].size() >= 3 && words[0][1] == ':' &&
                           (words[0][2] == '\\' || words[0][2] == '/');
    if (full_path)
        start(words[0], words);
    else
        std::fprintf(stderr, "VLSPLASH2: the uninstall entry names no program by its full path\n");
    end(0);
}

void LauncherDialog::launcher_exit() {
    end(0);
}

std::string launcher_resource_folder() {
    const std::string own = platform::process_own_host_path();
    if (own.empty()) return "VLSPLASH2.RES";
    return (std::filesystem::path(own).parent_path() / "VLSPLASH2.RES").string();
}

int launcher_init_instance() {
    LauncherDialog dialog(launcher_resource_folder());
    dialog.run_modal();
    return 0;
}

} // namespace launcher
