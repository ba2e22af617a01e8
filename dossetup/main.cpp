// The installer program.
#include "dossetup/frame.h"
#include "dossetup/reserve.h"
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
    if (platform::backend() == platform::Backend::headless) {
        set_frame_limit(static_cast<u32>(platform::setting_number("FRAMES", 0)));
        set_frame_clock(1000000 / 70); // a frame at each 70 Hz retrace
    }
    ReserveSoundDriverMemory();
    legal_notice();
    const int result = game();
    legal_notice();
    FreeSoundDriverMemory();
    return result;
}
