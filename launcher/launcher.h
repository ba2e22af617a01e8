// VLSPLASH2, the disc's launcher for the Windows edition: one small window with a backdrop
// and three picture buttons (Run, Uninstall, Exit) in the user's language.
//
// Run starts the Windows edition's game, vorlak95.exe, in its installed folder; Uninstall
// starts the uninstaller that the Windows setup registered; Exit closes the window. When the
// Windows edition is not installed, the launcher starts the Windows setup program of the
// user's language from the disc and closes; when the game reports that it is running, the
// window closes at once. The registry is only read, never written.
//
// The programs of the Windows edition (its game, its setup programs, its uninstaller) are
// not part of this system; the launcher only starts them. It starts nothing but a program
// file at a place it knows: the setup program's fixed path on the disc, the game's fixed
// name in the installed folder, and the program that the uninstall entry names by its full
// path. No registry value is ever handed to a shell; the uninstall entry is split into the
// program and its arguments, each passed on as it stands.
//
// Run under DOS the same file starts the DOS installer instead (launcher/stub.h).
#pragma once

#include "platform/dialog.h"

#include <string>

namespace launcher {

// The dialog's resource numbers.
constexpr u16 kDialogResource = 102;
constexpr u16 kIconResource = 128;
constexpr u16 kBackdropControl = 1042;

// Registry keys read (the root in the comment).
constexpr const char* kIsRunningKey = "SOFTWARE\\Tarnwick Productions Ltd\\Vorlak\\IsRunning"; // local machine
constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vorlak"; // local machine
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorlak"; // local machine
constexpr const char* kInternationalKey = "Control Panel\\International"; // current user

// The game of the Windows edition, started in its installed folder.
constexpr const char* kGameProgram = "vorlak95.exe";

// A language the dialog can be drawn in: its number (the low byte of the locale
// identifier), its controls and its Windows setup program (relative to the current
// directory: the disc's root when started from there).
struct LauncherLanguage {
    int number;
    const char* name;
    u16 run, uninstall, exit;
    const char* setup_program;
};
constexpr int kEnglish = 9;
// The language of a number: English for 9 and for any number without a row of its own.
const LauncherLanguage& launcher_language(int number);

// The dialog template (resource 102).
const platform::DialogTemplate& launcher_dialog_template();

// What a button does.
enum class LauncherAction { none, run, uninstall, exit };
LauncherAction launcher_action_of(u16 control);

// The language number of a locale text: its last two characters read as a hexadecimal
// number ("00000407" gives 7, "0000040C" gives 12); English for a text shorter than two
// characters or not ending in two hexadecimal digits.
int launcher_language_of_locale(const std::string& locale);

class LauncherDialog : public platform::Dialog {
  public:
    // resource_folder: the host folder of the dialog's bitmaps.
    explicit LauncherDialog(std::string resource_folder);

    // Sets the language number from the user's locale (the registry's Locale value);
    // English when the key or the value cannot be read.
    void launcher_language_from_locale();
    // The buttons' handlers.
    void launcher_run();
    void launcher_uninstall();
    void launcher_exit();

    int language() const { return language_; }

  protected:
    bool on_init_dialog() override;
    void on_command(u16 id) override;

  private:
    int language_ = kEnglish;
};

// The host folder of the launcher's bitmaps: VLSPLASH2.RES beside the program's file.
std::string launcher_resource_folder();

// The application: shows the dialog until it ends. Returns the program's exit code.
int launcher_init_instance();

} // namespace launcher
