// The INSTALL window: the installer's one full-screen window.
//
// This is its least form, until the installer's state machine lands: it sets up the way
// the real one does (backdrop and logo pictures, the backdrop's palette, the translucency
// table cached in data\ghost.dat), fades the main menu in from black, shows the main
// menu page over the backdrop with the copy screen's animation playing beside it, and
// ends the program on "Quit Setup" (or Escape, which the frame handles in stage 2). The
// other answers of the menu lead nowhere yet.
#pragma once

#include "dossetup/window.h"

s32 win_install_setup(Window* w);
void win_install_process(Window* w);
void win_install_draw(Window* w);
void win_install_remove(Window* w);
