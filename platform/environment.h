// The DOS environment: variables the user set before starting a program (BLASTER, the
// sound card's settings, is the one the installer reads). Read from the host's
// environment.
#pragma once

#include <string>

namespace platform {

// The variable's value; false (and value untouched) when it is not set.
bool environment_get(const char* name, std::string* value);

} // namespace platform
