// ADPCM files from outside (Microsoft ADPCM in RIFF WAVE, as the streamed speech comes):
// the reader must refuse or open, and an opened file must decode block by block into an
// output of the decoded block size and an input buffer of the streamer's size, never
// beyond either, and end.
#include "fuzz/sound/fuzz_env.h"
#include "library/sound/sound.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr u32 kInputBytes = 4096; // the streamer's ADPCM input buffer
constexpr int kMaxBlocks = 256;

void start() {
    sound_fuzz::make_environment();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size > (1u << 20)) return 0;
    sound_fuzz::write_sound_file("STREAM.WAV", data, size);
    u32 block = 0, decoded = 0;
    AdpcmFormat format{};
    const u32 samples = adpcm_open("C:\\SOUND\\STREAM.WAV", &block, &decoded, &format);
    if (samples == 0) {
        sound_fuzz::check_no_file_left_open(); // refused: the file is closed again
        return 0;
    }
    if (format.channels != 1 && format.channels != 2) std::abort();
    if (decoded == 0 || decoded % 2 != 0) std::abort();
    std::vector<u8> input(kInputBytes);
    std::vector<s16> output(decoded / 2);
    int blocks = 0;
    while (blocks < kMaxBlocks && adpcm_decode_block(input.data(), output.data()) == 1) ++blocks;
    adpcm_close();
    sound_fuzz::check_no_file_left_open();
    return 0;
}
