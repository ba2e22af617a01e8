/*
 * Runs the sound library's startup and shutdown against a small data tree and checks what comes
 * up, what gets logged and what is written back into the settings record. Most tests prepare INI
 * files, bank files or TW_ variables, take a fresh record from settings(), call sound_init and
 * then compare the state queries with the captured log. The environment and files must be in place
 * before sound_init. A test that starts up more than once calls sound_reset_for_tests in between,
 * and attaches the log buffer again where it goes on to read the log.
 */
#include "tests/library/sound/sound_fixture.h"

#include <cstddef>

namespace {

using namespace sound_fixture;

// Adds the two bank files to the base tree: two music tracks in group 0 and three effects images
// in group 2. The base SetUp has to run first, since it assigns the sound path and makes the
// directory. The tests below find music type g in group 0 and sound type 1622 in group 2.
struct SoundStartup : SoundTest {
    void SetUp() override {
        SoundTest::SetUp();
        write_bytes(sound / "MUSIC.DAT", music_dat({midi(4), midi(2)}, {0}));
        write_bytes(sound / "SOUND.DAT", sound_dat(images(3), {2}));
    }
};

TEST_F(SoundStartup, DefaultsFillTheRecord) {
    SoundSettings s;
    // Filling the record with 0xAB first exposes a field that the defaults leave unwritten, which
    // zeroed memory would hide.
    std::memset(&s, 0xAB, sizeof s);
    sound_settings_set_defaults(s);
    EXPECT_STREQ(reinterpret_cast<const char*>(ZtAddressToPointer(s.sound_path)), "Sound");
    // Compares the stored path values, not their text: the three fields refer to the same string.
    EXPECT_EQ(s.music_path, s.sound_path);
    EXPECT_EQ(s.driver_path, s.sound_path);
    EXPECT_EQ(s.sound_type, 1622);
    EXPECT_EQ(s.wanted, 3);
    EXPECT_EQ(s.max_samples, 10);
    EXPECT_EQ(s.stereo, 1);
    EXPECT_EQ(s.preference17, 1);
    const u8* b = reinterpret_cast<const u8*>(&s);
    // Checks byte by byte from danger_music_off to the end of the record, so a field placed there
    // must default to zero. A failure prints the byte offset.
    for (size_t i = offsetof(SoundSettings, danger_music_off); i < sizeof s; ++i) EXPECT_EQ(b[i], 0) << i;
    // A null text gives the address value 0.
    EXPECT_EQ(sound_settings_text(nullptr), 0u);
}

// Uses settings() with load sounds off, so the type stays at the default 1622 and TW19 reports
// loading as disabled.
TEST_F(SoundStartup, EverythingComesUpWithTheNumberedLines) {
    SoundSettings s = settings();
    sound_init(s);
    EXPECT_TRUE(sound_is_installed());
    EXPECT_TRUE(music_is_installed());
    EXPECT_TRUE(sound_is_on() && music_is_on() && sound_is_able() && music_is_able());
    EXPECT_EQ(voice_table_count(), 10);
    // The last pointer is inclusive, so ten voices lie 9 apart.
    EXPECT_EQ(voice_table_last() - voice_table_first(), 9);
    EXPECT_EQ(sound_get_sound_type(), 1622);
    EXPECT_EQ(sound_get_sample_rate(), 22050u);
    EXPECT_STREQ(music_type_letter(), "g");
    EXPECT_NE(sound_get_digital_driver(), nullptr);
    EXPECT_NE(music_get_sequence(), nullptr);
    const char* lines[] = {"BUILD 15 compiled 30597\n",
                           "TW1  - MA   1\n",
                           "TW2  - SA   1\n",
                           "TW3  - Init sound\n",
                           "TW4  - Default sound type -  1622\n",
                           "TW11 - Search for DIG.INI - passed   \n",
                           "TW13 - DIG.INI driver installation - passed\n",
                           "TW18 - determine sound type to be loaded\n",
                           "TW19 - LoadSounds disabled\n",
                           "TW24 - Init sound completed\n",
                           "TW25 - Init Music\n",
                           "TW32 - Search for MDI.INI - passed\n",
                           "TW34 - MDI.INI driver installation - passed\n",
                           "TW40 - musicg bank allocation - allocation successful\n",
                           "TW41 - Init music completed\n",
                           "TW54 - MA   1\n",
                           "TW55 - SA   1\n",
                           "TW56 - music driver = VORLAK.MDI\n",
                           "TW57 - sound driver = VORLAK.DIG\n"};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A missing line leaves the position alone, and the lines after it are still checked
    // properly.
    size_t at = 0;
    const std::string all(log);
    for (const char* line : lines) {
        const size_t found = all.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
    // A return of 0 is success here, and the count of 2 matches the two tracks that SetUp wrote.
    EXPECT_EQ(music_load_bank(0), 0);
    EXPECT_EQ(music_track_count(), 2);
    // Shutdown has to clear the installed, on and able states of both parts and stop the platform
    // audio as well.
    sound_shutdown();
    EXPECT_FALSE(sound_is_installed() || music_is_installed() || sound_is_able() || music_is_able());
    EXPECT_FALSE(sound_is_on() || music_is_on());
    EXPECT_FALSE(platform::audio_is_started());
}

TEST_F(SoundStartup, TheLogPrintsOnlyWithTheDebugVariable) {
    SoundSettings s = settings();
    testing::internal::CaptureStdout();
    sound_init(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    sound_reset_for_tests();
    // An empty value is enough: the variable's presence turns printing on.
    setenv("TW_DEBUG_AUDIO", "", 1);
    // sound_init writes overrides into the record, so a second startup takes a fresh one.
    s = settings();
    testing::internal::CaptureStdout();
    sound_init(s);
    // Pushes buffered stdio text out before the capture is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this requires the build line to be the
    // very first output.
    EXPECT_EQ(out.rfind("BUILD 15 compiled 30597\n", 0), 0u);
    EXPECT_NE(out.find("TW57 - sound driver = VORLAK.DIG\n"), std::string::npos);
}

// Sets all the variables at once and checks them after a single startup. Numbers are read
// leniently: "  5x" gives 5 and "abc" gives 0. Switches such as TW_FORCE_MONO work with an empty
// value, and the MIDI type is cut to four characters, so "gabcdef" becomes "gabc".
TEST_F(SoundStartup, OverridesWriteIntoTheRecordAndLogTheirLines) {
    struct Case {
        const char* variable;
        const char* value;
        const char* line;
    };
    const Case cases[] = {
        {"TW_FORCE_MAX_SAMPLES", "  5x", "System override - ForceMaxNumberOfSamples 5\n"},
        {"TW_FORCE_SOUND_TYPE", "1622", "System override - ForceSoundType 1622\n"},
        {"TW_FORCE_MONO", "", "System override - ForceMono\n"},
        {"TW_FORCE_REDBOOK_DISABLE", "1", "System override - ForceRedbookDisable \n"},
        {"TW_FORCE_DANGER_MUSIC_DISABLE", "", "System override - ForceDangerMusicDisable\n"},
        {"TW_FORCE_SOUNDFONT_LOAD_DISABLE", "", "System override - ForceSoundfontLoadDisable\n"},
        {"TW_FORCE_MIDI_SEQUENCE_NUMBER", "abc", "System override - ForceMidiSequenceNumber 0\n"},
        {"TW_FORCE_SYSTEM_PLAYBACK_RATE", "11025", "System override - ForceSystemPlaybackRate 11025\n"},
        {"TW_FORCE_MIDI_TYPE", "gabcdef", "System override - ForceMidiType gabc\n"},
    };
    for (const auto& c : cases) setenv(c.variable, c.value, 1);
    SoundSettings s = settings();
    // Turned on beforehand so that the 0 expected below can be put down to the redbook override.
    s.cd_audio = 1;
    sound_init(s);
    for (const auto& c : cases) EXPECT_TRUE(logged(c.line)) << c.line;
    EXPECT_EQ(s.max_samples, 5);
    EXPECT_EQ(voice_table_count(), 5);
    EXPECT_EQ(s.stereo, 0);
    EXPECT_FALSE(sound_is_stereo());
    EXPECT_EQ(s.cd_audio, 0);
    EXPECT_EQ(s.danger_music_off, 1);
    EXPECT_EQ(s.soundfont_off, 1);
    EXPECT_EQ(platform::audio_output_rate(), 11025);
    EXPECT_STREQ(music_type_letter(), "gabc");
    // The four-letter type still finds its bank, although the file holds only group 0.
    EXPECT_TRUE(music_is_installed());
    // The overrides come in the table's order.
    EXPECT_LT(std::string(log).find("ForceMaxNumberOfSamples"), std::string(log).find("ForceSoundType"));
}

TEST_F(SoundStartup, EachPartFailsAlone) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        // For dig and mdi, nullptr keeps the working INI file, an empty string removes it and
        // other text replaces it.
        const char* dig;
        const char* mdi;
        // 3 asks for both parts; the row with 1 brings up music alone.
        u16 wanted;
        bool sound, music;
        const char* line;
        // Text that must not be logged, showing that startup left that path early. The space in
        // "TW3 " keeps it from matching TW30 to TW38.
        const char* absent;
    };
    const Case cases[] = {
        {"sound disabled", "TW_FORCE_SOUND_DISABLE", "", nullptr, nullptr, 3, false, true,
         "System override - ForceSoundDisable \n", "TW3 "},
        {"music disabled", "TW_FORCE_MUSIC_DISABLE", "", nullptr, nullptr, 3, true, false,
         "System override - ForceMusicDisable \n", "TW25"},
        {"digital not wanted", nullptr, nullptr, nullptr, nullptr, 1, false, true, "TW54 - MA   1\n", "TW3 "},
        {"user chose no sound", nullptr, nullptr, "DRIVER=nOnE\n", nullptr, 3, false, true,
         "TW12 - user requests no sound in SETSOUND   \n", "TW16"},
        {"no DIG.INI", nullptr, nullptr, "", nullptr, 3, false, true, "TW15 - Search for DIG.INI - failed\n",
         "TW57 - sound driver = VORLAK"},
        {"bad DIG.INI driver", nullptr, nullptr, "DRIVER=SOUND.EXE\n", nullptr, 3, false, true,
         "TW14 - DIG.INI driver installation - failed 2\n", "TW24"},
        {"user chose no music", nullptr, nullptr, nullptr, "DRIVER=None\n", 3, true, false,
         "TW33 - user requests no music in SETSOUND\n", "TW37"},
        {"no MDI.INI", nullptr, nullptr, nullptr, "", 3, true, false, "TW36 - Search for MDI.INI - failed\n",
         "TW41"},
        {"forced sound driver", "TW_FORCE_SOUND_DRIVER", "SB16.DIG 220 7 1 5", nullptr, nullptr, 3, true,
         true, "TW10 - MDSOUND environment driver installation - passed\n", "TW11"},
        {"bad forced sound driver", "TW_FORCE_SOUND_DRIVER", "SB16.EXE 220 7 1 5", nullptr, nullptr, 3, false,
         true, "TW9  - MDSOUND environment driver installation - failed\n", "TW11"},
        {"bad forced midi driver", "TW_FORCE_MIDI_DRIVER", "X.EXE 330 0 0 0", nullptr, nullptr, 3, true,
         false, "TW30 - MDMUSIC environment driver installation - failed\n", "TW32"},
        {"type 0", "TW_FORCE_SOUND_TYPE", "0", nullptr, nullptr, 3, false, true,
         "TW6  - No samples requested  \n", "TW11"},
    };
    // Each row begins from a working setup: library reset, overrides cleared and both INI files
    // rewritten. Without that, the removed file or variable of one row would decide the next. The
    // log must start clean too, or the absent checks would find lines of the previous row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound_reset_for_tests();
        sound_log_capture(log, sizeof log);
        for (const char* v : kOverrides) unsetenv(v);
        write_text("DIG.INI", "DRIVER=VORLAK.DIG\n");
        write_text("MDI.INI", "DRIVER=VORLAK.MDI\n");
        if (c.variable) setenv(c.variable, c.value, 1);
        if (c.dig) {
            if (*c.dig)
                write_text("DIG.INI", c.dig);
            else
                fs::remove(sound / "DIG.INI");
        }
        if (c.mdi) {
            if (*c.mdi)
                write_text("MDI.INI", c.mdi);
            else
                fs::remove(sound / "MDI.INI");
        }
        SoundSettings s = settings();
        s.wanted = c.wanted;
        s.cd_audio = 1;
        sound_init(s);
        EXPECT_EQ(sound_is_installed(), c.sound);
        EXPECT_EQ(music_is_installed(), c.music);
        // A failure clears the on flag as well; an override or the wanted bits only the able flag.
        if (c.sound) {
            EXPECT_TRUE(sound_is_on());
        }
        if (c.music) {
            EXPECT_TRUE(music_is_on());
        }
        EXPECT_TRUE(logged(c.line)) << c.line;
        EXPECT_FALSE(logged(c.absent)) << c.absent;
        // Every row leaves at least one part installed, so the platform audio has to be running.
        EXPECT_TRUE(platform::audio_is_started());
    }
}

TEST_F(SoundStartup, ForcedDriverNamesAndMidiTypes) {
    setenv("TW_FORCE_SOUND_DRIVER", "SB16.DIG 220 7 1 5", 1);
    setenv("TW_FORCE_MIDI_DRIVER", "sblaster.mdi 220 7 1 5", 1);
    // All four groups are present, so whichever letter the driver name leads to has a bank.
    write_bytes(sound / "MUSIC.DAT", music_dat({midi(4)}, {0, 1, 2, 3}));
    SoundSettings s = settings();
    sound_init(s);
    // The logged name is the first word of the value, with its case kept and the numbers after it
    // left out.
    EXPECT_TRUE(logged("TW57 - sound driver = SB16.DIG\n"));
    EXPECT_TRUE(logged("TW56 - music driver = sblaster.mdi\n"));
    EXPECT_STREQ(music_type_letter(), "f");
    EXPECT_TRUE(music_is_installed());

    // The wavetable card: no SoundFont loads on this machine, so General MIDI.
    sound_reset_for_tests();
    sound_log_capture(log, sizeof log);
    // Replaces the MIDI driver only; the forced sound driver from above is still set.
    setenv("TW_FORCE_MIDI_DRIVER", "SBAWE32.MDI 220 7 1 5", 1);
    s = settings();
    sound_init(s);
    EXPECT_TRUE(logged("TW38 - awe32 soundfont not loaded\n"));
    EXPECT_STREQ(music_type_letter(), "g");

    // A forced type skips the name table; a type the bank lacks fails music.
    sound_reset_for_tests();
    sound_log_capture(log, sizeof log);
    // With group 0 alone in the file, type r has no bank. The SBAWE32 driver is still forced here,
    // yet the forced type decides the letter.
    write_bytes(sound / "MUSIC.DAT", music_dat({midi(4)}, {0}));
    setenv("TW_FORCE_MIDI_TYPE", "r", 1);
    s = settings();
    sound_init(s);
    EXPECT_TRUE(logged("TW40 - musicr bank allocation - not present in music.dat\n"));
    EXPECT_FALSE(music_is_installed());
    EXPECT_TRUE(sound_is_installed());
}

// Group 2 is the only one in SOUND.DAT at first, so a search from 1644 logs two misses and then
// loads 1622: three TW19 lines in all.
TEST_F(SoundStartup, SoundTypeSearchStepsDownTheTable) {
    SoundSettings s = settings(true);
    s.sound_type = 1644;
    sound_init(s);
    EXPECT_EQ(count_logged("TW19 - "), 3);
    EXPECT_TRUE(logged("TW19 - 1644 - not present in sound.dat\n"));
    EXPECT_TRUE(logged("TW19 - 1640 - not present in sound.dat\n"));
    // The line is matched in two halves because the data size stands between them.
    EXPECT_TRUE(logged("TW19 - 1622  Sound Data size = "));
    EXPECT_TRUE(logged(" - allocation successful\n"));
    EXPECT_EQ(sound_get_sound_type(), 1622);
    EXPECT_TRUE(sound_is_installed());

    // Load sounds off keeps the type asked for, and its rate.
    sound_reset_for_tests();
    // No search runs in this case, and the rate follows from the type: 811 gives 11025 where 1622
    // gives 22050. The log isn't read, so it isn't attached again.
    s = settings(false);
    s.sound_type = 811;
    sound_init(s);
    EXPECT_EQ(sound_get_sound_type(), 811);
    EXPECT_EQ(sound_get_sample_rate(), 11025u);

    // Nothing below 1622 in the file: the search runs out.
    sound_reset_for_tests();
    sound_log_capture(log, sizeof log);
    // Group 0 is not among the types tried from 1622 down, so the search passes 800 and ends with
    // TW20. Music is not affected.
    write_bytes(sound / "SOUND.DAT", sound_dat(images(1), {0}));
    s = settings(true);
    s.sound_type = 1622;
    sound_init(s);
    EXPECT_TRUE(logged("TW19 - 800 - not present in sound.dat\n"));
    EXPECT_TRUE(logged("TW20 - cannot allocate for digital samples\n"));
    EXPECT_FALSE(sound_is_installed());
    EXPECT_TRUE(music_is_installed());

    // No SOUND.DAT at all.
    sound_reset_for_tests();
    sound_log_capture(log, sizeof log);
    fs::remove(sound / "SOUND.DAT");
    s = settings(true);
    sound_init(s);
    EXPECT_TRUE(logged("TW19 - 1622 - no sound.dat\n"));
    // A single TW19 line shows that a missing file ends the search at the first type instead of
    // stepping through the table.
    EXPECT_EQ(count_logged("TW19 - "), 1);
    EXPECT_FALSE(sound_is_installed());
}

TEST_F(SoundStartup, ForcedMasterVolumesHold) {
    setenv("TW_FORCE_SOUND_MASTER_VOLUME", "50", 1);
    setenv("TW_FORCE_MIDI_MASTER_VOLUME", "60", 1);
    SoundSettings s = settings();
    sound_init(s);
    EXPECT_EQ(sound_get_master_volume(), 50u);
    EXPECT_EQ(music_get_master_volume(), 60u);
    // The forced levels must reach the platform drivers, not just the library's own getters.
    EXPECT_EQ(platform::digital_master_volume(sound_get_digital_driver()), 50);
    EXPECT_EQ(platform::midi_master_volume(music_get_midi_driver()), 60);
    // Later calls asking for 100 must leave the forced 50 and 60 in place.
    sound_set_master_volume(100);
    music_set_master_volume(100);
    EXPECT_EQ(sound_get_master_volume(), 50u);
    EXPECT_EQ(music_get_master_volume(), 60u);
}

TEST_F(SoundStartup, ShutDownAfterTotalFailureIsHarmless) {
    // With both INI files gone neither part installs, and unlike in the cases above the platform
    // audio doesn't stay started.
    fs::remove(sound / "DIG.INI");
    fs::remove(sound / "MDI.INI");
    SoundSettings s = settings();
    sound_init(s);
    EXPECT_FALSE(sound_is_installed() || music_is_installed());
    EXPECT_FALSE(platform::audio_is_started());
    sound_shutdown();
    // After shutdown, playing a sample returns null and starting a timer returns 0.
    EXPECT_EQ(sample_play(1, 1, 100, 64, 100, 0, 1, nullptr, 0), nullptr);
    EXPECT_EQ(user_timer_start(10, [](u32) {}), 0);
    // The file check works without a running library. The path is relative to ROOT/C, the current
    // directory, where SetUp wrote SOUND.DAT.
    EXPECT_EQ(sound_file_exists("SOUND/SOUND.DAT"), 1);
    EXPECT_EQ(sound_file_exists("SOUND/NOTHERE.DAT"), 0);
}

} // namespace
