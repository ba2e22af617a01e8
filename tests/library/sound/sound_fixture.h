// Fixtures of the sound library tests: a data tree made in code (driver settings, bank
// files, WAV and MIDI images), a clean environment and the virtual clock.
#pragma once

#include "library/sound/sound.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sound_fixture {

namespace fs = std::filesystem;

// Little-endian, low byte first. Bits above 15 are dropped, so 0x12345 appends 45 23.
inline void put16(std::vector<u8>& b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
// The low half goes first, so 0x11223344 becomes 44 33 22 11, the byte order that RIFF sizes use.
inline void put32(std::vector<u8>& b, u32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
// Writes four characters and no terminator, so t must hold at least four.
inline void tag(std::vector<u8>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(t[i]));
}

inline std::vector<u8> wav16(const std::vector<s16>& samples, int rate) {
    std::vector<u8> b;
    tag(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 36 bytes of remaining headers plus two per
    // sample. For 22050 samples that is 44136, in a file of 44144 bytes.
    put32(b, static_cast<u32>(36 + samples.size() * 2));
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    // Format 1 is plain PCM, and the next field is the channel count. One 16-bit channel makes a
    // frame 2 bytes, hence rate * 2 bytes per second and a block size of 2 below.
    put16(b, 1);
    put16(b, 1);
    put32(b, static_cast<u32>(rate));
    put32(b, static_cast<u32>(rate * 2));
    put16(b, 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, static_cast<u32>(samples.size() * 2));
    for (s16 s : samples) put16(b, static_cast<u16>(s));
    return b;
}

// A one-note standard MIDI file of the given length in quarters (500 ms each).
inline std::vector<u8> midi(int quarters, int key = 60) {
    // Note on at delta 0, channel 0, velocity 100.
    std::vector<u8> body = {0x00, 0x90, static_cast<u8>(key), 100};
    // The delta 83 60 is a variable-length number, 3 * 128 + 96 = 480 ticks, one quarter. A
    // repeated volume controller event carries the time, so the length grows by whole quarters.
    for (int q = 0; q < quarters; ++q) body.insert(body.end(), {0x83, 0x60, 0xB0, 7, 100});
    // Note off and the end-of-track event both follow at delta 0, so the track ends exactly on the
    // last quarter.
    body.insert(body.end(), {0x00, 0x80, static_cast<u8>(key), 0, 0x00, 0xFF, 0x2F, 0x00});
    // Format 0, one track, division 0x01E0 = 480 ticks per quarter, which must agree with the
    // delta used above. With no tempo event the MIDI default of 500 ms per quarter holds.
    std::vector<u8> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    tag(b, "MTrk");
    // MIDI lengths are big-endian, so put32 can't be used here. For midi(4) the body is 4 + 4 * 5
    // + 8 = 32 bytes.
    const u32 n = static_cast<u32>(body.size());
    b.insert(b.end(), {static_cast<u8>(n >> 24), static_cast<u8>(n >> 16), static_cast<u8>(n >> 8),
                       static_cast<u8>(n)});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A bank file with one bank; groups lists the present groups (positions in table order).
// The size trailer's order maps trailer positions to table groups.
inline std::vector<u8> bank_file(const std::vector<std::vector<u8>>& images, int group_count,
                                 const std::vector<int>& groups, const std::vector<int>& trailer_order,
                                 u32 extra_data = 0) {
    std::vector<u8> out;
    std::vector<u32> offsets;
    for (const auto& image : images) {
        // Taken before the image is appended, so it is the image's start within the data.
        offsets.push_back(static_cast<u32>(out.size()));
        out.insert(out.end(), image.begin(), image.end());
    }
    // The extra zeros count towards data_size but belong to no image.
    out.resize(out.size() + extra_data, 0);
    const u32 data_size = static_cast<u32>(out.size());
    const u32 directory_offset = data_size;
    // A blank 32-byte record opens the directory, so images[0] gets record 1. Three images make a
    // directory of 4 * 32 = 128 bytes.
    out.resize(out.size() + 32, 0);
    for (size_t i = 0; i < images.size(); ++i) {
        std::vector<u8> e(32, 0);
        // The field sits at an odd alignment, hence memcpy. It copies host byte order, which
        // matches put32 on a little-endian machine.
        std::memcpy(&e[18], &offsets[i], 4);
        const u32 size = static_cast<u32>(images[i].size());
        std::memcpy(&e[26], &size, 4);
        e[30] = 1;
        out.insert(out.end(), e.begin(), e.end());
    }
    // Must be measured before the table is appended, while the directory is still the end of the
    // file.
    const u32 directory_size = static_cast<u32>(out.size()) - directory_offset;
    const u32 table = static_cast<u32>(out.size());
    auto present = [&](int g) {
        for (int x : groups)
            if (x == g) return true;
        return false;
    };
    // The table opens with one 16-bit flag per group, followed by four 32-bit words per group.
    // Nine groups take 18 + 144 = 162 bytes.
    for (int g = 0; g < group_count; ++g) put16(out, present(g) ? 1 : 0);
    for (int g = 0; g < group_count; ++g) {
        // Present groups all point at the same directory and data, so they share one set of
        // images. An absent group has zeros except for the all-ones second word.
        put32(out, present(g) ? directory_offset : 0);
        put32(out, present(g) ? 0 : 0xFFFFFFFFu);
        put32(out, present(g) ? directory_size : 0);
        put32(out, present(g) ? data_size : 0);
    }
    // trailer_order needs group_count entries. With {2, 1, 0, 3}, the sizes of group 0 land in
    // trailer position 2.
    for (int t = 0; t < group_count; ++t) {
        const bool p = present(trailer_order[static_cast<size_t>(t)]);
        put32(out, p ? data_size : 0);
        put32(out, p ? directory_size : 0);
    }
    // The last four bytes hold the table's offset from the start of the file.
    put32(out, table);
    return out;
}

inline std::vector<u8> sound_dat(const std::vector<std::vector<u8>>& images, const std::vector<int>& groups) {
    return bank_file(images, 9, groups, {0, 1, 2, 3, 4, 5, 6, 7, 8});
}
inline std::vector<u8> music_dat(const std::vector<std::vector<u8>>& tracks, const std::vector<int>& groups) {
    return bank_file(tracks, 4, groups, {2, 1, 0, 3});
}

// SetUp and TearDown clear these names. An override that a test sets but that is missing here
// would leak into later tests of the same process.
constexpr const char* kOverrides[] = {"TW_DEBUG_AUDIO",
                                      "TW_FORCE_MAX_SAMPLES",
                                      "TW_FORCE_MIDI_SEQUENCE_NUMBER",
                                      "TW_FORCE_REDBOOK_TRACK",
                                      "TW_FORCE_SOUND_TYPE",
                                      "TW_FORCE_SOUND_DISABLE",
                                      "TW_FORCE_MUSIC_DISABLE",
                                      "TW_FORCE_REDBOOK_DISABLE",
                                      "TW_FORCE_DANGER_MUSIC_DISABLE",
                                      "TW_FORCE_LOAD_SOUNDS_DISABLE",
                                      "TW_FORCE_LOAD_MUSIC_DISABLE",
                                      "TW_FORCE_SOUNDFONT_LOAD_DISABLE",
                                      "TW_FORCE_SOUND_MASTER_VOLUME",
                                      "TW_FORCE_MIDI_MASTER_VOLUME",
                                      "TW_FORCE_REDBOOK_VOLUME",
                                      "TW_FORCE_MONO",
                                      "TW_FORCE_SYSTEM_PLAYBACK_RATE",
                                      "TW_FORCE_SOUND_DRIVER_PATH",
                                      "TW_FORCE_SOUND_DATA_PATH",
                                      "TW_FORCE_MUSIC_DATA_PATH",
                                      "TW_FORCE_MIDI_TYPE",
                                      "TW_FORCE_SOUND_DRIVER",
                                      "TW_FORCE_MIDI_DRIVER"};

// A data tree ROOT/C/SOUND with the host's current directory in ROOT/C, the virtual clock,
// no overrides, no SoundFont (music is silent unless a test asks), a captured log.
struct SoundTest : ::testing::Test {
    fs::path root, drive_c, sound, saved_cwd;
    // Stays registered as the log target until TearDown detaches it, and is read as a C string.
    char log[65536];

    void SetUp() override {
        static int counter = 0;
        // The process id and the counter keep trees apart, both between parallel runs and between
        // tests in one run.
        root = fs::temp_directory_path() /
               ("vorlak-sound-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        drive_c = root / "C";
        sound = drive_c / "SOUND";
        fs::create_directories(sound);
        saved_cwd = fs::current_path();
        fs::current_path(drive_c);
        setenv("VORLAK_ROOT", root.c_str(), 1);
        setenv("VORLAK_AUDIO", "headless", 1);
        setenv("VORLAK_SOUNDFONT", "none", 1);
        setenv("VORLAK_CDAUDIO", (root / "D" / "MUSIC").c_str(), 1);
        // Overrides inherited from the shell would change what the tests see.
        for (const char* v : kOverrides) unsetenv(v);
        platform::files_reset();
        platform::clock_use_virtual(true);
        platform::clock_set_micros(0);
        sound_log_capture(log, sizeof log);
        write_text("DIG.INI", "DEVICE=Mixer\nDRIVER=VORLAK.DIG\n");
        write_text("MDI.INI", "DEVICE=Synth\nDRIVER=VORLAK.MDI\n");
    }
    // The library is reset while its files and log buffer still exist. The old current directory
    // comes back before the tree is removed, because the tests run inside that tree.
    void TearDown() override {
        sound_reset_for_tests();
        platform::audio_follow_clock(true);
        sound_log_capture(nullptr, 0);
        platform::clock_use_virtual(false);
        fs::current_path(saved_cwd);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
        for (const char* v : kOverrides) unsetenv(v);
        unsetenv("VORLAK_SOUNDFONT");
        unsetenv("VORLAK_CDAUDIO");
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // bytes are on file before the next call.
    void write_bytes(const fs::path& path, const std::vector<u8>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write_text(const char* name, const std::string& text) { std::ofstream(sound / name) << text; }
    bool logged(const std::string& text) const { return std::string(log).find(text) != std::string::npos; }
    // The search resumes one character after each hit, so overlapping matches count too.
    int count_logged(const std::string& text) const {
        const std::string all(log);
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }

    // Default settings with the game's choices: load sounds off unless asked.
    SoundSettings settings(bool load_sounds = false) {
        SoundSettings s;
        sound_settings_set_defaults(s);
        // The record's flag is inverted: asking for loaded sounds stores 0.
        s.load_sounds_off = load_sounds ? 0 : 1;
        return s;
    }
    // Effects images 1..count: a tone of a different level each, long enough to last.
    std::vector<std::vector<u8>> images(int count, size_t frames = 22050) {
        // Image i holds the constant sample i * 100, and the default 22050 frames last one second
        // at 22050 Hz.
        std::vector<std::vector<u8>> out;
        for (int i = 1; i <= count; ++i)
            out.push_back(wav16(std::vector<s16>(frames, static_cast<s16>(i * 100)), 22050));
        return out;
    }
};

} // namespace sound_fixture
