// Settings of the platform: environment variables with the prefix VORLAK_.
// The game's own command line is not touched by them.
#pragma once

#include <string>

namespace platform {

// The value of VORLAK_<name>, or "" when unset.
std::string setting_text(const char* name);
// The value of VORLAK_<name> as a whole number, or the fallback when unset or not a number.
long setting_number(const char* name, long fallback);

enum class Backend { headless, sdl2 };
// VORLAK_VIDEO=headless, or no display, selects the headless backend.
Backend backend();
void set_backend(Backend b); // tests and tools

} // namespace platform
