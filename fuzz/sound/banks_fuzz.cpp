// Bank files from outside (SOUND.DAT and SPEECH.DAT, which share the sample-bank form, and
// MUSIC.DAT): the bank reader must refuse or load, every directory entry it hands out
// must lie inside the loaded data, and what it hands out must play: each sample through
// the mixer, each track through the sequencer.
//
// The first byte picks the file (bit 0: MUSIC.DAT) and the bank to load first (bits 1-2);
// the rest is the file.
#include "fuzz/sound/fuzz_env.h"
#include "library/sound/sound.h"
#include "library/sound/sound_state.h"
#include "tools/mkdata/sound_synth.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace synth = mkdata::sound;

constexpr u32 kMaxBank = 1u << 20; // larger banks only cost the harness time

void write_file(const char* name, const std::vector<u8>& bytes) {
    sound_fuzz::write_sound_file(name, bytes.data(), bytes.size());
}

void start() {
    sound_fuzz::make_environment();
    const auto dir = sound_fuzz::root() / "C" / "SOUND";
    std::ofstream(dir / "DIG.INI") << "DEVICE=Mixer\nDRIVER=VORLAK.DIG\n";
    std::ofstream(dir / "MDI.INI") << "DEVICE=Synth\nDRIVER=VORLAK.MDI\n";
    // Banks that start the library: one sample, one track.
    const synth::BankImage sample{synth::wav_pcm16(synth::Samples(64, 100), 22050), 22050, 1, "FIRST"};
    write_file("SOUND.DAT", synth::bank_file({sample}, 9, {2}, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    synth::MidiTrack track;
    track.note(0, 96, 0, 60, 100);
    const synth::BankImage tune{synth::midi_file({track}, 96, 500000), 0, 1, "TUNE"};
    write_file("MUSIC.DAT", synth::bank_file({tune}, 4, {0, 1, 2, 3}, {2, 1, 0, 3}));
    SoundSettings settings;
    sound_settings_set_defaults(settings);
    settings.load_sounds_off = 0;
    settings.sound_path = sound_settings_text("C:\\SOUND");
    settings.music_path = sound_settings_text("C:\\SOUND");
    settings.driver_path = sound_settings_text("C:\\SOUND");
    sound_init(settings);
    platform::audio_follow_clock(false);
    if (!sound_is_installed() || !music_is_installed()) std::abort();
}

u32 le32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The bank sizes of the file's size trailer stay within kMaxBank.
bool small_trailer(const u8* file, size_t size, size_t entries) {
    if (size < 4 + entries * 8) return true; // refused by the reader
    const u8* trailer = file + size - 4 - entries * 8;
    for (size_t i = 0; i < entries * 2; ++i)
        if (le32(trailer + 4 * i) > kMaxBank) return false;
    return true;
}

void render(int passes) {
    std::vector<s16> out(2 * 2048);
    for (int i = 0; i < passes; ++i) platform::audio_render(out.data(), 2048);
}

void sound_bank(const u8* file, size_t size, u8 first) {
    if (!small_trailer(file, size, 9)) return;
    sound_fuzz::write_sound_file("SOUND.DAT", file, size);
    if (sound_bank_alloc(sound_get_sound_type()) != 1) return;
    for (u8 n = first; n < first + 2; ++n) {
        snd.sound_able = 1; // a failed load leaves the digital part off
        if (sound_load_bank(n) != 0) continue;
        const int count = sound_bank_sample_count();
        for (int k = 1; k <= count && k <= 64; ++k) {
            u32 bytes = 0;
            const u8* image = sound_bank_sample_image(k, &bytes);
            if (!image) continue;
            if (bytes == 0) std::abort();
            // Every image lies in the bank: touching its ends is enough for the sanitizer.
            volatile u8 ends = static_cast<u8>(image[0] + image[bytes - 1]);
            (void)ends;
            sample_play(k, static_cast<s16>(k), 127, 64, 100, 1, 0, image, 1, bytes);
        }
        render(2);
        sample_stop_all();
    }
    sound_bank_free();
}

void music_bank(const u8* file, size_t size, u8 first) {
    if (!small_trailer(file, size, 4)) return;
    sound_fuzz::write_sound_file("MUSIC.DAT", file, size);
    if (music_bank_alloc() != 1) return;
    for (u16 n = first; n < first + 2; ++n) {
        if (music_load_bank(n) != 0) continue;
        const int count = music_track_count();
        for (int k = 1; k <= count && k <= 16; ++k) {
            music_play_track(static_cast<s16>(k), 127);
            render(2);
        }
        music_stop();
    }
    music_bank_free();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size < 1 || size > (2u << 20)) return 0;
    const u8 first = static_cast<u8>((data[0] >> 1) & 3);
    if (data[0] & 1)
        music_bank(data + 1, size - 1, first);
    else
        sound_bank(data + 1, size - 1, first);
    snd.sound_able = 1;
    sound_fuzz::check_no_file_left_open();
    return 0;
}
