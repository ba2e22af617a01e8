// Writes the seed corpora of the sound harnesses, made by the data builder's sound helpers:
// bank files (with the harness's leading selector byte), PCM and ADPCM sample files and
// MIDI files. Usage: sound_seeds <banks> <wav> <adpcm> <midi> (four folders).
#include "tools/mkdata/sound_synth.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace synth = mkdata::sound;

// Creates the folder when it is missing, so main can be given paths that do not exist yet. A file
// of the same name is truncated, so a second run replaces the corpus.
bool write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// The period divides the sample index inside the sine, so a full wave takes 2 pi times that many
// samples: 3.0 gives about 19.
synth::Samples tone(size_t n, double period) {
    synth::Samples out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) / period));
    return out;
}

std::vector<uint8_t> with_selector(uint8_t selector, std::vector<uint8_t> file) {
    file.insert(file.begin(), selector);
    return file;
}

// The channel fills the low four bits of a status byte: channel 3 makes 0xC3 and 0xB3. Track b
// plays on channel + 1, so callers must keep the channel at 14 or below.
std::vector<uint8_t> tune(int notes, int channel) {
    synth::MidiTrack a, b;
    a.event(0, {static_cast<uint8_t>(0xC0 | channel), 5});
    for (int i = 0; i < notes; ++i) a.note(static_cast<uint32_t>(i * 48), 40, channel, 60 + i, 100);
    b.event(0, {static_cast<uint8_t>(0xB0 | channel), 119, 0}); // a trigger
    b.note(24, 96, channel + 1, 48, 90);
    return synth::midi_file({a, b}, 96, 400000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const fs::path banks = argv[1], wav = argv[2], adpcm = argv[3], midi = argv[4];
    const std::vector<synth::BankImage> samples = {
        {synth::wav_pcm16(tone(300, 3.0), 22050), 22050, 1, "ONE"},
        {synth::wav_pcm16(tone(200, 5.0), 11025, 2), 11025, 2, "TWO"},
        {synth::wav_adpcm(tone(600, 4.0), 22050, 256), 22050, 3, "THREE"},
    };
    const std::vector<synth::BankImage> tracks = {{tune(4, 0), 0, 1, "T1"}, {tune(2, 3), 0, 1, "T2"}};
    // In banks_fuzz, bit 0 of the selector picks MUSIC.DAT and bits 1-2 the first bank: 0 is the
    // sound file from bank 0, 2 the sound file from bank 1, 1 the music file from bank 0.
    bool ok = write(banks, "sound",
                    with_selector(0, synth::bank_file(samples, 9, {2}, {0, 1, 2, 3, 4, 5, 6, 7, 8})));
    // The &= does not short-circuit, so later seeds are still written after one has failed.
    ok &= write(banks, "speech",
                with_selector(2, synth::bank_file({samples[0]}, 9, {0, 2, 6}, {0, 1, 2, 3, 4, 5, 6, 7, 8})));
    ok &= write(banks, "music", with_selector(1, synth::bank_file(tracks, 4, {0, 1, 2, 3}, {2, 1, 0, 3})));
    ok &= write(wav, "mono16", synth::wav_pcm16(tone(400, 3.0), 22050));
    ok &= write(wav, "stereo16", synth::wav_pcm16(tone(300, 7.0), 44100, 2));
    ok &= write(adpcm, "block256", synth::wav_adpcm(tone(1500, 4.0), 22050, 256));
    ok &= write(adpcm, "block512", synth::wav_adpcm(tone(700, 9.0), 11025, 512));
    ok &= write(midi, "two_tracks", tune(6, 0));
    ok &= write(midi, "one_note", tune(1, 9));
    return ok ? 0 : 1;
}
