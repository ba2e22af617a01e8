// The INSTALL window: the installer itself. One full-screen window shows the backdrop
// and, page by page, the widgets of a state machine of 15 states: the main menu, the
// audio set-up (driver lists, automatic or manual configuration, the test sample), the
// install type, the install path, the copying, message boxes and the finish, which
// writes VORLAK.CFG, DIG.INI and MDI.INI and ends the program.
#pragma once

#include "dossetup/window.h"

// States of the machine.
enum InstallState : s32 {
    IS_START = 1,
    IS_MAIN_MENU = 2,
    IS_AUDIO = 3,
    IS_DIGITAL_LIST = 4,
    IS_MIDI_LIST = 5,
    IS_INSTALL_TYPE = 6,
    IS_INSTALL_PATH = 7,
    IS_COPYING = 8,
    IS_CONFIGURE = 9,
    IS_TEST = 10,
    IS_TESTING = 11,
    IS_MANUAL = 12,
    IS_FINISH = 13,
    IS_MESSAGE = 14,
    IS_DECISION = 15,
};

// The language this installer is built for (1 English ... 8 Dutch), or 0: the user
// chooses it on the language page, a flag for each language, when the installer starts.
constexpr s32 kSetupLanguage = 0;

// The driver list file of a language ("ailen.lst" ...; English outside 1-8).
const char* mss_drvr(s32 language);

s32 win_install_setup(Window* w);
void win_install_process(Window* w);
void win_install_draw(Window* w);
void win_install_remove(Window* w);
