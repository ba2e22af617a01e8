// The game's sample banks from outside (SOUND.DAT, SPEECH.DAT) as the sound heap reads
// them: the directory reader must refuse or load; every entry it keeps must lie inside
// its file; what it keeps must load into the heap, play, and leave the heap whole; a
// refused bank leaves no file open.
//
// The first byte picks the bank that gets the input (bit 0: speech; the other bank is a
// good one) and the area's size (bits 1-3: 4 KB to 512 KB); the rest is the file.
#include "fuzz/sound/fuzz_env.h"
#include "game/interface/sndheap.h"
#include "library/dos/memory.h"
#include "library/sound/sound.h"
#include "tools/mkdata/sound_synth.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace synth = mkdata::sound;

std::vector<u8> sndheap_fuzz_good_bank() {
    std::vector<synth::BankImage> images;
    for (int i = 1; i <= 3; ++i)
        images.push_back(
            {synth::wav_pcm16(synth::Samples(200, static_cast<int16_t>(100 * i)), 22050), 22050, 1, "GOOD"});
    return synth::bank_file(images, 9, {2}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
}

void sndheap_fuzz_start() {
    sound_fuzz::make_environment();
    const auto dir = sound_fuzz::root() / "C" / "SOUND";
    std::ofstream(dir / "DIG.INI") << "DEVICE=Mixer\nDRIVER=VORLAK.DIG\n";
    std::ofstream(dir / "MDI.INI") << "DEVICE=Synth\nDRIVER=VORLAK.MDI\n";
    SoundSettings settings;
    sound_settings_set_defaults(settings);
    settings.load_sounds_off = 1;
    settings.sound_path = sound_settings_text("C:\\SOUND");
    settings.music_path = sound_settings_text("C:\\SOUND");
    settings.driver_path = sound_settings_text("C:\\SOUND");
    sound_init(settings);
    platform::audio_follow_clock(false);
    if (!sound_is_installed()) std::abort();
}

void sndheap_fuzz_play(u8 bank, size_t file_size) {
    const SoundBank& b = sound_banks[bank];
    for (s32 n = 0; n < b.count; ++n) {
        const SoundBankEntry& e = b.entries[n];
        if (static_cast<u64>(e.file_offset) + e.size > file_size) std::abort();
    }
    for (s16 n = 1; n < b.count && n <= 32; ++n) {
        sound_bank_play_sample(4001, n, 127, 64, 100, 0, 1, bank);
        if (!heapmgr_check(sound_sample_heap)) std::abort();
    }
    std::vector<s16> out(2 * 1024);
    platform::audio_render(out.data(), 1024);
    sound_heap_lock_playing();
    for (s16 n = 1; n < b.count && n <= 32; ++n) sound_bank_release_sample(4001, n, bank);
    sample_stop_all();
    sound_heap_lock_playing();
    if (!heapmgr_check(sound_sample_heap)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (sndheap_fuzz_start(), true);
    static const std::vector<u8> good = sndheap_fuzz_good_bank();
    (void)started;
    if (size < 1 || size > (1u << 20)) return 0;
    const u8 bank = data[0] & 1;
    const u32 area_size = 4096u << ((data[0] >> 1) & 7);
    sound_fuzz::write_sound_file(bank ? "SPEECH.DAT" : "SOUND.DAT", data + 1, size - 1);
    sound_fuzz::write_sound_file(bank ? "SOUND.DAT" : "SPEECH.DAT", good.data(), good.size());
    u8* area = static_cast<u8*>(ZtMemoryAlloc(area_size));
    if (sound_banks_load(area, area_size, "C:\\SOUND\\SOUND.DAT", "C:\\SOUND\\SPEECH.DAT", 1622)) {
        sndheap_fuzz_play(bank, size - 1);
        sndheap_fuzz_play(static_cast<u8>(bank ^ 1), good.size());
    } else if (sound_banks[0].file >= 0 || sound_banks[1].file >= 0 || two_banks_loaded) {
        std::abort();
    }
    sound_banks_close();
    ZtMemoryFree(area);
    sound_fuzz::check_no_file_left_open();
    return 0;
}
