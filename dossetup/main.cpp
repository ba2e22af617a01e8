// The installer program.
#include "dossetup/frame.h"
#include "platform/settings.h"

#include <cstdio>

namespace {
void legal_notice() {
    std::fputs("Vorlak Setup\nEvery part of this program and its data is made by the Vorlak project.\n",
               stdout);
    std::fflush(stdout);
}
} // namespace

int main() {
    // Test runs end after a set number of frames.
    if (platform::backend() == platform::Backend::headless)
        set_frame_limit(static_cast<u32>(platform::setting_number("FRAMES", 0)));
    legal_notice();
    const int result = game();
    legal_notice();
    return result;
}
