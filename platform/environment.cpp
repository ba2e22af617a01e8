/*
 * Looks a variable up with getenv; a null name counts as not set.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

bool environment_get(const char* name, std::string* value) {
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v) return false;
    *value = v;
    return true;
}

} // namespace platform
