// Sample files from outside (RIFF WAVE): the sound system must refuse or attach, and an
// attached sample must play through the mixer, once or looping, at any rate, without
// reading outside its image.
#include "fuzz/sound/fuzz_env.h"
#include "platform/sound.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

platform::SampleHandle* sample = nullptr;

void start() {
    sound_fuzz::make_environment();
    if (platform::audio_startup() != 1) std::abort();
    platform::audio_follow_clock(false);
    platform::DigitalDriver* driver = platform::digital_install_file("VORLAK.DIG", platform::AudioPorts{});
    if (!driver) std::abort();
    sample = platform::sample_allocate(driver);
    if (!sample) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size == 0 || size > (1u << 20)) return 0;
    // The image alone, in a block of its own size, so that any read past it is seen.
    std::vector<u8> image(data, data + size);
    const u8 options = data[size - 1];
    platform::sample_init(sample);
    if (platform::sample_set_file(sample, image.data(), 0, static_cast<u32>(size)) == 1) {
        platform::sample_set_loop_count(sample, options & 3);
        platform::sample_set_pan(sample, (options >> 2) * 4);
        if (options & 0x80) platform::sample_set_playback_rate(sample, 1000 + (options & 0x7F) * 1500);
        platform::sample_start(sample);
        std::vector<s16> out(2 * 2048);
        for (int pass = 0; pass < 4; ++pass) platform::audio_render(out.data(), 2048);
        platform::sample_end(sample);
    }
    // Nothing of this image may stay attached.
    platform::sample_init(sample);
    return 0;
}
