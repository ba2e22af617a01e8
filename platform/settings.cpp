/*
 * Reads each setting from the environment afresh, but decides the backend once, on first use, and
 * keeps the answer.
 */
#include "platform/settings.h"

#include <cstdlib>
#include <optional>

namespace platform {
namespace {
std::optional<Backend> chosen;
}

std::string setting_text(const char* name) {
    std::string key = "VORLAK_";
    key += name;
    const char* v = std::getenv(key.c_str());
    return v ? std::string(v) : std::string();
}

long setting_number(const char* name, long fallback) {
    const std::string text = setting_text(name);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Trailing text rejects the whole value: "22050" gives 22050, but "22050Hz" gives the
    // fallback.
    if (end == text.c_str() || *end != '\0') return fallback;
    return v;
}

Backend backend() {
    if (chosen) return *chosen;
    const std::string video = setting_text("VIDEO");
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    chosen = (video == "headless" || !display) ? Backend::headless : Backend::sdl2;
    return *chosen;
}

void set_backend(Backend b) {
    // Called before the first backend(), this keeps the environment from being asked at all.
    chosen = b;
}

} // namespace platform
