// MIDI files from outside: a sequence must refuse or prepare, and a prepared sequence must
// play to its end (or as far as a few seconds take it) through the sequencer, sending
// only channel messages.
#include "fuzz/sound/fuzz_env.h"
#include "platform/sound.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

platform::MidiDriver* driver = nullptr;
platform::SequenceHandle* sequence = nullptr;

void start() {
    sound_fuzz::make_environment();
    if (platform::audio_startup() != 1) std::abort();
    platform::audio_follow_clock(false);
    driver = platform::midi_install_file("VORLAK.MDI", platform::AudioPorts{});
    if (!driver) std::abort();
    sequence = platform::sequence_allocate(driver);
    if (!sequence) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size > (1u << 20)) return 0;
    std::vector<u8> image(data, data + size);
    platform::midi_message_log_clear(driver);
    const int ok =
        platform::sequence_init(sequence, image.empty() ? nullptr : image.data(), 0, static_cast<u32>(size));
    if (ok != 1) {
        if (platform::sequence_status(sequence) != platform::sequence_status_done) std::abort();
        return 0;
    }
    platform::sequence_start(sequence);
    std::vector<s16> out(2 * 4096);
    for (int pass = 0; pass < 32 && platform::sequence_status(sequence) == platform::sequence_status_playing;
         ++pass)
        platform::audio_render(out.data(), 4096);
    u32 log[4096];
    const int n = platform::midi_message_log(driver, log, 4096);
    for (int i = 0; i < n; ++i) {
        const u32 status = log[i] & 0xff;
        if (status < 0x80 || status > 0xEF || ((log[i] >> 8) & 0x80) || ((log[i] >> 16) & 0x80)) {
            for (int j = 0; j < n; ++j) std::fprintf(stderr, "message %d of %d: %06x\n", j, n, log[j]);
            std::abort();
        }
    }
    platform::sequence_end(sequence);
    // The image is not referred to once prepared: the next input replaces it.
    return 0;
}
