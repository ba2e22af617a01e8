/*
 * Checks music banks, track playback, the trigger callback and SoundFont requests. Tests write a
 * MUSIC.DAT, start the sound system, load a bank, and then look at the sequence's state or at the
 * MIDI messages that the driver logged. Clearing that log just before the action under test makes
 * the message positions predictable. Time passes only through explicit waits, so playing positions
 * can be compared with the time waited.
 */
#include "platform/pump.h"
#include "tests/library/sound/sound_fixture.h"

namespace {

using namespace sound_fixture;

struct SoundMusic : SoundTest {
    // The file has to exist before sound_init. A failed assertion here only leaves this helper,
    // and the calling test carries on.
    void start(std::vector<u8> music_file) {
        write_bytes(sound / "MUSIC.DAT", music_file);
        SoundSettings s = settings();
        sound_init(s);
        ASSERT_TRUE(music_is_installed());
    }
    std::vector<u32> messages() {
        std::vector<u32> m(4096);
        // The driver returns how many messages it stored, and the vector is cut to that number.
        m.resize(static_cast<size_t>(platform::midi_message_log(music_get_midi_driver(), m.data(), 4096)));
        return m;
    }
    // Packs a MIDI controller message as the log holds it: status in the low byte, then number,
    // then value. cc(5, 11, 0) is 0xB5 with 11 above it, or 0x0BB5.
    static u32 cc(int channel, int number, int value) {
        return static_cast<u32>(0xB0 + channel) | static_cast<u32>(number) << 8 |
               static_cast<u32>(value) << 16;
    }
};

TEST_F(SoundMusic, TracksPlayOnceAtATime) {
    start(music_dat({midi(4), midi(2, 64), midi(8, 67)}, {0}));
    EXPECT_EQ(music_load_bank(0), 0);
    EXPECT_TRUE(logged("TW48 - load music bank 0\n"));
    EXPECT_TRUE(logged("TW51 - load music bank - passed\n"));
    EXPECT_EQ(music_track_count(), 3);
    platform::SequenceHandle* seq = music_get_sequence();
    // Drops whatever starting and loading sent, so that index 0 is the first message of the play
    // call.
    platform::midi_message_log_clear(music_get_midi_driver());
    music_play_track(2, 100);
    EXPECT_EQ(music_current_track(), 2);
    EXPECT_EQ(platform::sequence_status(seq), platform::sequence_status_playing);
    EXPECT_EQ(platform::sequence_volume(seq), 100);
    // Every channel reset before the music starts.
    auto m = messages();
    // 16 channels with eight messages each make 128.
    ASSERT_GE(m.size(), 128u);
    // The third entry is a pitch bend with data bytes 0 and 64, which is 64 * 128 = 8192, the
    // centre position.
    const u32 first[8] = {cc(0, 0, 0), cc(0, 7, 0),  0xE0u | 64u << 16, cc(0, 11, 127),
                          cc(0, 1, 0), cc(0, 91, 0), cc(0, 93, 0),      cc(0, 107, 0)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m[static_cast<size_t>(i)], first[i]) << i;
    // Channel 15 starts at 15 * 8 = 120, so its eighth message is at 127.
    EXPECT_EQ(m[127], cc(15, 107, 0));
    // The same track again is not restarted.
    wait_milliseconds(600);
    const u32 position = platform::sequence_position_millis(seq);
    EXPECT_GE(position, 600u);
    music_play_track(2, 127);
    // A restart would have put the position back to 0.
    EXPECT_GE(platform::sequence_position_millis(seq), position);
    // Out of range: nothing.
    music_play_track(4, 127);
    music_play_track(0, 127);
    EXPECT_EQ(music_current_track(), 2);
    // Another track replaces it; after a stop the same track starts again.
    music_play_track(3, 127);
    EXPECT_EQ(music_current_track(), 3);
    music_stop();
    EXPECT_EQ(music_current_track(), 0);
    EXPECT_EQ(platform::sequence_status(seq), platform::sequence_status_done);
    music_play_track(3, 127);
    // No wait lies between the call and this check, so a fresh start reads exactly 0.
    EXPECT_EQ(platform::sequence_position_millis(seq), 0u);
    wait_milliseconds(5000);
    // The track ends by itself and is not looped.
    EXPECT_EQ(platform::sequence_status(seq), platform::sequence_status_done);
}

TEST_F(SoundMusic, AForcedSequenceNumberPlaysEverywhere) {
    // Set before the start, so it is in place when the sound system comes up. The request for
    // track 1 below then plays track 2.
    setenv("TW_FORCE_MIDI_SEQUENCE_NUMBER", "2", 1);
    start(music_dat({midi(4), midi(2)}, {0}));
    music_load_bank(0);
    music_play_track(1, 127);
    EXPECT_EQ(music_current_track(), 2);
}

TEST_F(SoundMusic, TriggersMuteTheDangerLayer) {
    start(music_dat({midi(4)}, {0}));
    music_load_bank(0);
    platform::midi_message_log_clear(music_get_midi_driver());
    // The callback is called directly, so no track has to play. Three triggers give two messages:
    // controller 11, expression, goes to 0 on channel 5, and channel 6 gets just one, controller 0
    // with value 1.
    music_trigger_callback(music_get_sequence(), 5, 0);
    music_trigger_callback(music_get_sequence(), 6, 1);
    music_trigger_callback(music_get_sequence(), 6, 2);
    const auto m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], cc(5, 11, 0));
    EXPECT_EQ(m[1], cc(6, 0, 1));
}

TEST_F(SoundMusic, WithDangerMusicOffTheLayerStaysAudible) {
    start(music_dat({midi(4)}, {0}));
    // The flag has to be in the settings given to sound_init, so the system is reset and started a
    // second time.
    sound_reset_for_tests();
    write_bytes(sound / "MUSIC.DAT", music_dat({midi(4)}, {0}));
    SoundSettings s = settings();
    s.danger_music_off = 1;
    sound_init(s);
    platform::midi_message_log_clear(music_get_midi_driver());
    music_trigger_callback(music_get_sequence(), 5, 0);
    const auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    // The trigger that set expression to 0 in the test above now sets controller 107 to 127
    // instead.
    EXPECT_EQ(m[0], cc(5, 107, 127));
}

TEST_F(SoundMusic, BadBanksAreRefusedWithTheirLines) {
    auto file = music_dat({midi(4)}, {0});
    start(file);
    EXPECT_EQ(music_load_bank(1), 1);
    EXPECT_TRUE(logged("TW49 - load music bank - failed - bank not found\n"));
    // The bank is missing for the type although the trailer has room for it.
    u32 table;
    std::memcpy(&table, &file[file.size() - 4], 4);
    // Each kind of damage gets its own copy of the good file, so one fault cannot hide another.
    std::vector<u8> absent = file;
    const u32 none = 0xFFFFFFFFu;
    // The bank's record starts 8 bytes into the table; all ones in its second word mean that there
    // is no bank.
    std::memcpy(&absent[table + 8 + 4], &none, 4);
    write_bytes(sound / "MUSIC.DAT", absent);
    EXPECT_EQ(music_load_bank(0), 1);
    EXPECT_TRUE(logged("TW50 - load music bank - failed - cannot allocate\n"));
    // A table offset beyond the file.
    std::vector<u8> stray = file;
    const u32 far = 1u << 30;
    std::memcpy(&stray[stray.size() - 4], &far, 4);
    write_bytes(sound / "MUSIC.DAT", stray);
    EXPECT_EQ(music_load_bank(0), 1);
    // A block larger than the buffers.
    std::vector<u8> big = file;
    const u32 huge = 1u << 28;
    // The fourth word is a size, and 1 << 28 is 256 MB.
    std::memcpy(&big[table + 8 + 12], &huge, 4);
    write_bytes(sound / "MUSIC.DAT", big);
    EXPECT_EQ(music_load_bank(0), 1);
    // A directory entry whose offset lies beyond the data plays nothing.
    std::vector<u8> wild = file;
    u32 directory;
    std::memcpy(&directory, &file[table + 8], 4);
    // Track 1's entry is 32 bytes into the directory, with its data offset at 18. The load does
    // not reject it; the play call does, and no track becomes current.
    std::memcpy(&wild[directory + 32 + 18], &far, 4);
    write_bytes(sound / "MUSIC.DAT", wild);
    EXPECT_EQ(music_load_bank(0), 0);
    music_play_track(1, 127);
    EXPECT_EQ(music_current_track(), 0);
    fs::remove(sound / "MUSIC.DAT");
    // The system is still running, so this shows that every load goes back to the file.
    EXPECT_EQ(music_load_bank(0), 1);
    EXPECT_TRUE(logged("TW52 - load music bank - failed - no music.dat\n"));
}

TEST_F(SoundMusic, LoadingNeedsMusic) {
    write_bytes(sound / "MUSIC.DAT", music_dat({midi(4)}, {0}));
    SoundSettings s = settings();
    // start() is not used because the flag must be set before sound_init.
    s.load_music_off = 1;
    sound_init(s);
    EXPECT_TRUE(logged("TW40 - LoadMusic Disabled\n"));
    EXPECT_EQ(music_load_bank(0), 1);
    EXPECT_TRUE(logged("TW53 - load music bank - failed - LoadMusic Disabled = 0\n"));
    // The same load now fails because music is no longer installed, and its log line says so.
    sound_shutdown();
    EXPECT_EQ(music_load_bank(0), 1);
    EXPECT_TRUE(logged("TW53 - load music bank - failed - music not installed\n"));
}

TEST_F(SoundMusic, SoundFontRequests) {
    start(music_dat({midi(4)}, {0}));
    // With the default driver the request is refused.
    EXPECT_EQ(awe32_load_soundfont("atmos1"), 0);
    EXPECT_TRUE(logged("soundfont load error - MusicAble=0\n"));
    sound_reset_for_tests();
    // With SoundFont loading off the request succeeds without a file or a card.
    write_bytes(sound / "MUSIC.DAT", music_dat({midi(4)}, {0, 1, 2, 3}));
    setenv("TW_FORCE_MIDI_DRIVER", "SBAWE32.MDI 620 0 0 0", 1);
    SoundSettings s = settings();
    s.soundfont_off = 1;
    sound_init(s);
    EXPECT_STREQ(music_type_letter(), "w");
    EXPECT_TRUE(logged("TW38 - awe32 soundfont loaded\n"));
    // Succeeds with no such file written by the test, because loading is switched off.
    EXPECT_EQ(awe32_load_soundfont("tarnwick"), 1);
}

} // namespace
