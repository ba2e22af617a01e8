/*
 * Checks CD audio against WAV files that stand for the tracks of a disc. Playing a track sets a
 * countdown somewhat longer than the track, and the track counts as current until the countdown
 * runs out, even when the disc has already stopped. Tests move time forward with explicit waits
 * and compare the current track, status, position and log. The track files must be on disk before
 * the sound system starts.
 */
#include "tests/library/sound/sound_fixture.h"

namespace {

using namespace sound_fixture;

// An 8-bit mono WAV of the given seconds at 2000 Hz (small files of long tracks).
std::vector<u8> track(u32 seconds) {
    // One byte per frame, so 62 seconds are 124000 bytes of data.
    const u32 n = seconds * 2000;
    std::vector<u8> b;
    tag(b, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36.
    put32(b, 36 + n);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, 2000);
    put32(b, 2000);
    put16(b, 1);
    put16(b, 8);
    tag(b, "data");
    put32(b, n);
    // Unsigned 8-bit silence is 128, so 160 is a steady level and not silence.
    b.resize(b.size() + n, 160);
    return b;
}

struct SoundRedbook : SoundTest {
    void SetUp() override {
        SoundTest::SetUp();
        // The tracks lie end to end from 2000 ms: track 2 up to 64000, track 3 up to 124000 and
        // track 4 up to 128000.
        write_bytes(root / "D" / "MUSIC" / "TRACK02.WAV", track(62));
        write_bytes(root / "D" / "MUSIC" / "TRACK03.WAV", track(60));
        write_bytes(root / "D" / "MUSIC" / "TRACK04.WAV", track(4));
        write_bytes(sound / "MUSIC.DAT", music_dat({midi(4)}, {0}));
    }
    void start() {
        SoundSettings s = settings();
        s.cd_audio = 1;
        sound_init(s);
        // Only three files exist, but track 1 is counted as well.
        ASSERT_EQ(redbook_track_count(), 4);
    }
};

TEST_F(SoundRedbook, CountdownsRoundUpToFiveSeconds) {
    start();
    EXPECT_TRUE(logged("Tracks 4 \n"));
    struct Case {
        u32 track, length, countdown;
    };
    // The countdown is the next multiple of five above the length, never the length itself: 62 / 5
    // is 12, and 13 * 5 is 65; 60 gives 65 too, and 4 gives 5.
    for (const Case c : {Case{2, 62, 65}, Case{3, 60, 65}, Case{4, 4, 5}}) {
        SCOPED_TRACE(c.track);
        redbook_play_track(c.track);
        EXPECT_EQ(redbook_current_track(), c.track);
        EXPECT_EQ(redbook_countdown(), c.countdown);
        EXPECT_EQ(redbook_status(), platform::cd_status_playing);
        char line[64];
        std::snprintf(line, sizeof line, " Redbook Track Length %u\n Redbook countdown %u\n", c.length,
                      c.countdown);
        EXPECT_TRUE(logged(line)) << line;
    }
}

TEST_F(SoundRedbook, TheSameTrackStartsAgainOnlyAfterItsCountdown) {
    start();
    redbook_play_track(2);
    u32 start_ms = 0, end_ms = 0;
    redbook_track_info(2, &start_ms, &end_ms);
    EXPECT_EQ(start_ms, 2000u);
    EXPECT_EQ(end_ms, 64000u);
    EXPECT_TRUE(logged(" Redbook start 2000   end 64000\n"));
    wait_milliseconds(30000);
    const u32 position = redbook_position();
    // The position is counted on the disc and not within the track: 2000 + 30000.
    EXPECT_EQ(position, 32000u);
    redbook_play_track(2); // ignored: it plays
    EXPECT_EQ(redbook_position(), position);
    // Brings the total to 64999 ms, one short of the 65-second countdown.
    wait_milliseconds(34999);
    EXPECT_EQ(redbook_current_track(), 2u);
    wait_milliseconds(1);
    EXPECT_EQ(redbook_current_track(), 0u);
    EXPECT_TRUE(logged(" Redbook countdown ended \n"));
    EXPECT_EQ(redbook_status(), platform::cd_status_stopped); // the track itself ended at 62 s
    redbook_play_track(2);
    EXPECT_EQ(redbook_current_track(), 2u);
    // Back at the start of the track, so this was a real restart.
    EXPECT_EQ(redbook_position(), 2000u);
}

TEST_F(SoundRedbook, PauseHoldsTheCountdown) {
    start();
    redbook_play_track(4);
    redbook_pause();
    EXPECT_EQ(redbook_status(), platform::cd_status_paused);
    // Far longer than the 5-second countdown, which would have ended if the pause did not hold it.
    wait_milliseconds(60000);
    EXPECT_EQ(redbook_current_track(), 4u);
    redbook_resume();
    EXPECT_EQ(redbook_status(), platform::cd_status_playing);
    // No time passed before the pause, so the full five seconds are still left.
    wait_milliseconds(5000);
    EXPECT_EQ(redbook_current_track(), 0u);
}

TEST_F(SoundRedbook, StopAndInvalidTracks) {
    start();
    redbook_play_track(5);
    EXPECT_TRUE(logged("TW110 - CD Track 5 is invalid on redbook audio CD\n"));
    EXPECT_EQ(redbook_current_track(), 0u);
    redbook_play_track(3);
    redbook_stop();
    EXPECT_EQ(redbook_current_track(), 0u);
    EXPECT_EQ(redbook_status(), platform::cd_status_stopped);
    // Longer than track 3's 65-second countdown.
    wait_milliseconds(70000); // no countdown left behind
    redbook_play_to_end(0);   // the play-to-end track already: nothing
    // The two play calls word their refusal differently, "device" here and "audio CD" above, so
    // the earlier line for track 5 does not match.
    EXPECT_FALSE(logged("is invalid on redbook device"));
    redbook_play_to_end(9);
    EXPECT_TRUE(logged("TW110 - CD Track 9 is invalid on redbook device\n"));
    redbook_play_to_end(3);
    EXPECT_EQ(redbook_status(), platform::cd_status_playing);
    // Playing to the end sets no current track, so it stays 0 while the disc runs.
    EXPECT_EQ(redbook_current_track(), 0u);
    wait_milliseconds(63000);
    EXPECT_EQ(redbook_status(), platform::cd_status_playing); // on into track 4
    // 65 seconds in all, while tracks 3 and 4 together last 64.
    wait_milliseconds(2000);
    EXPECT_EQ(redbook_status(), platform::cd_status_stopped);
}

TEST_F(SoundRedbook, ForcedTrackAndVolume) {
    // Both variables are set before start() so that sound_init finds them.
    setenv("TW_FORCE_REDBOOK_TRACK", "3", 1);
    setenv("TW_FORCE_REDBOOK_VOLUME", "40", 1);
    start();
    EXPECT_EQ(redbook_get_volume(), 40);
    EXPECT_TRUE(logged("TW110 - set redbook volume to 40\n"));
    redbook_set_volume(100);
    // The forced volume wins over the requested 100.
    EXPECT_EQ(redbook_get_volume(), 40);
    redbook_play_track(2);
    EXPECT_EQ(redbook_current_track(), 3u);
    redbook_play_track(4); // once the forced track plays, every request is ignored
    EXPECT_EQ(redbook_current_track(), 3u);
    sound_shutdown();
    EXPECT_EQ(redbook_status(), -1);
}

TEST_F(SoundRedbook, NoDiscMeansNoCdAudio) {
    // Removes the tracks that SetUp wrote. start() cannot be used here because it insists on four
    // tracks.
    fs::remove_all(root / "D");
    SoundSettings s = settings();
    s.cd_audio = 1;
    sound_init(s);
    EXPECT_TRUE(logged("tw110 - no cd or non-audio cd inserted in redbook audio cd\n"));
    EXPECT_EQ(redbook_status(), -1);
    EXPECT_EQ(redbook_track_count(), -1);
    EXPECT_EQ(redbook_get_volume(), -1);
    // Without a disc, position and current track read 0, while status, track count and volume
    // answer -1.
    EXPECT_EQ(redbook_position(), 0u);
    redbook_play_track(2);
    EXPECT_EQ(redbook_current_track(), 0u);
}

} // namespace
