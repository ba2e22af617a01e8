/*
 * Exercises the sound layer without a sound device: digital samples, timers, MIDI sequences and CD
 * tracks are started through the public calls, and the mixed output is read back and compared
 * frame by frame. Small helpers build WAV and MIDI files in memory, so the expected numbers follow
 * from the input. The fixture sets preferences before starting the audio and detaches the mixer
 * from the clock, so sound moves on only when a test renders. Completion and trigger callbacks
 * need a pump after rendering. Audio state, clock and environment variables belong to the whole
 * process, hence the clean-up at the end of tests.
 */
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform;

// WAV fields are little-endian: the low byte goes first, and bits above 16 are dropped.
void put16(std::vector<u8>& b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
void put32(std::vector<u8>& b, u32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
void tag(std::vector<u8>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(t[i]));
}

// Builds the plain 44-byte header followed by the samples; the RIFF size is 36 plus the data
// because it leaves out its own first 8 bytes. Tests damage files by fixed offset: 16 is the fmt
// chunk size, 20 the format tag, 40 the data size. With two channels the samples must already be
// interleaved.
std::vector<u8> wav16(const std::vector<s16>& samples, int rate, int channels = 1) {
    std::vector<u8> b;
    tag(b, "RIFF");
    put32(b, static_cast<u32>(36 + samples.size() * 2));
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<u32>(channels));
    put32(b, static_cast<u32>(rate));
    put32(b, static_cast<u32>(rate * channels * 2));
    put16(b, static_cast<u32>(channels * 2));
    put16(b, 16);
    tag(b, "data");
    put32(b, static_cast<u32>(samples.size() * 2));
    for (s16 s : samples) put16(b, static_cast<u16>(s));
    return b;
}

// MIDI files store their lengths with the high byte first, the reverse of put32.
std::vector<u8> be32(u32 v) {
    return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}

// A format-0 file with the given track body.
std::vector<u8> smf(const std::vector<u8>& body, int division = 480) {
    // The header takes 14 bytes and the track tag 4, so the track length sits at offsets 18 to 21.
    // The body must bring its own end-of-track event, since nothing is appended here.
    std::vector<u8> b = {'M',
                         'T',
                         'h',
                         'd',
                         0,
                         0,
                         0,
                         6,
                         0,
                         0,
                         0,
                         1,
                         static_cast<u8>(division >> 8),
                         static_cast<u8>(division)};
    tag(b, "MTrk");
    const auto n = be32(static_cast<u32>(body.size()));
    b.insert(b.end(), n.begin(), n.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

struct PlatformSound : ::testing::Test {
    void SetUp() override {
        // The environment and the preferences have to be in place before audio_startup. Preference
        // 1 is the output rate, 4 the number of sample channels and 7 selects stereo.
        setenv("VORLAK_AUDIO", "headless", 1);
        clock_use_virtual(true);
        clock_set_micros(0);
        audio_set_preference(1, 22050);
        audio_set_preference(4, 16);
        audio_set_preference(7, 1);
        ASSERT_EQ(audio_startup(), 1);
        driver = digital_install_file("TEST.DIG", AudioPorts{});
        ASSERT_NE(driver, nullptr);
        // With clock following off, waiting does not consume sound, and each rendered frame can be
        // accounted for.
        audio_follow_clock(false);
    }
    void TearDown() override {
        audio_shutdown();
        audio_follow_clock(true);
        clock_use_virtual(false);
    }
    // Frames are interleaved left and right, so frame n has its left value at index n * 2 and its
    // right value at n * 2 + 1.
    std::vector<s16> render(u32 frames) {
        std::vector<s16> out(frames * 2);
        EXPECT_EQ(audio_render(out.data(), frames), frames);
        return out;
    }
    DigitalDriver* driver = nullptr;
};

TEST_F(PlatformSound, DriversAreRefusedByNameAndHeadlessMixesSilence) {
    EXPECT_EQ(digital_install_file("SOUND.EXE", AudioPorts{}), nullptr);
    EXPECT_TRUE(audio_is_headless());
    EXPECT_EQ(audio_output_rate(), 22050);
    const auto out = render(64);
    for (s16 v : out) EXPECT_EQ(v, 0);
}

TEST_F(PlatformSound, MixerScalesByVolumeMasterAndPan) {
    const auto image = wav16(std::vector<s16>(1000, 16000), 22050);
    SampleHandle* s = sample_allocate(driver);
    ASSERT_NE(s, nullptr);
    struct Case {
        int volume, master, pan;
        s16 left, right;
    };
    // Values are cut, not rounded: 16000 * 64 / 127 is 8062.99 and gives 8062. Pan lowers only the
    // side it moves away from, so at 32 the left stays full and the right is 16000 * 32 / 64 =
    // 8000.
    const Case cases[] = {
        {127, 127, 64, 16000, 16000}, // full, centre
        {64, 127, 64, 8062, 8062},    // 16000 * 64 / 127
        {127, 64, 64, 8062, 8062},    // the master volume scales alike
        {127, 127, 0, 16000, 0},      // hard left
        {127, 127, 127, 0, 16000},    // hard right
        {127, 127, 32, 16000, 8000},  // left of centre: the right side falls
        {0, 127, 64, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "volume " << c.volume << " master " << c.master << " pan " << c.pan);
        // One handle serves all cases, so it is initialised again to clear the volume, pan and
        // position of the case before.
        sample_init(s);
        ASSERT_EQ(sample_set_file(s, image.data(), 1, static_cast<u32>(image.size())), 1);
        sample_set_volume(s, c.volume);
        sample_set_pan(s, c.pan);
        digital_set_master_volume(driver, c.master);
        sample_start(s);
        const auto out = render(4);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST_F(PlatformSound, PlaybackRateStepsThroughTheSample) {
    std::vector<s16> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[static_cast<size_t>(i)] = static_cast<s16>(i * 100);
    const auto image = wav16(ramp, 22050);
    SampleHandle* s = sample_allocate(driver);
    ASSERT_EQ(sample_set_file(s, image.data(), 1), 1);
    EXPECT_EQ(sample_playback_rate(s), 22050);
    // 44100 against an output of 22050 advances two source frames per output frame, so the second
    // output frame, at index 2, holds source frame 2 with the value 200.
    sample_set_playback_rate(s, 44100);
    sample_start(s);
    auto out = render(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 200);
    EXPECT_EQ(out[4], 400);
    // Half the rate: every frame twice, the second halfway between (linear).
    sample_init(s);
    ASSERT_EQ(sample_set_file(s, image.data(), 1), 1);
    sample_set_playback_rate(s, 11025);
    sample_start(s);
    out = render(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(out[4], 100);
}

TEST_F(PlatformSound, MonoOutputIgnoresPan) {
    // The change to mono needs a restart of the audio. The driver is installed again because the
    // fixture's handle belongs to the session just closed, and clock following is turned off again
    // for the new one.
    audio_shutdown();
    audio_set_preference(7, 0);
    audio_startup();
    driver = digital_install_file("TEST.DIG", AudioPorts{});
    audio_follow_clock(false);
    const auto image = wav16(std::vector<s16>(100, 10000), 22050);
    SampleHandle* s = sample_allocate(driver);
    ASSERT_EQ(sample_set_file(s, image.data(), 1), 1);
    // In stereo this pan would silence the right side; here both output values must carry the full
    // sample.
    sample_set_pan(s, 0);
    sample_start(s);
    const auto out = render(2);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10000);
    audio_set_preference(7, 1);
}

TEST_F(PlatformSound, LoopCountsEndingsAndCallbacks) {
    const auto image = wav16(std::vector<s16>(100, 1000), 22050);
    SampleHandle* s = sample_allocate(driver);
    // The counter is static because the callback is a plain function pointer and its lambda cannot
    // capture.
    static int ends;
    ends = 0;
    ASSERT_EQ(sample_set_file(s, image.data(), 1), 1);
    sample_register_eos_callback(s, [](SampleHandle*) { ++ends; });
    sample_set_loop_count(s, 2);
    sample_start(s);
    EXPECT_EQ(sample_status(s), sample_status_playing);
    // Two passes make 200 frames. After 199 the sample is still playing, so the next render begins
    // with the last frame and is silent from its second one, at index 2.
    auto out = render(199);
    EXPECT_EQ(out[198 * 2], 1000);
    EXPECT_EQ(sample_status(s), sample_status_playing);
    out = render(10);
    EXPECT_EQ(out[2], 0); // two passes of 100 frames, then silence
    EXPECT_EQ(sample_status(s), sample_status_done);
    EXPECT_EQ(ends, 0); // delivered at the next pump point
    pump_interrupts();
    EXPECT_EQ(ends, 1);

    // Endless until ended; ending calls the callback at once.
    sample_set_loop_count(s, 0);
    sample_start(s);
    // 5000 frames are fifty passes, so a loop count of 0 cannot mean a single play.
    render(5000);
    EXPECT_EQ(sample_status(s), sample_status_playing);
    sample_stop(s);
    EXPECT_EQ(sample_status(s), sample_status_stopped);
    out = render(4);
    EXPECT_EQ(out[0], 0);
    sample_resume(s);
    sample_end(s);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(sample_status(s), sample_status_done);
    // The callback already ran inside sample_end, and a pump must not deliver it a second time.
    pump_interrupts();
    EXPECT_EQ(ends, 2);
    // A natural end is dropped when the sample was restarted before the pump point.
    sample_set_loop_count(s, 1);
    sample_start(s);
    // 200 frames run past the single pass of 100 and leave an ending waiting; the restart below
    // has to cancel it.
    render(200);
    sample_start(s);
    pump_interrupts();
    EXPECT_EQ(ends, 2);
}

TEST_F(PlatformSound, UserDataSurvivesInitAndHandlesRunOut) {
    SampleHandle* s = sample_allocate(driver);
    sample_set_user_data(s, 7, 1234);
    sample_init(s);
    EXPECT_EQ(sample_user_data(s, 7), 1234);
    EXPECT_EQ(sample_user_data(s, 8), 0);
    // One handle is already taken, so 15 more use up the 16 channels before allocation returns
    // null.
    int more = 0;
    while (sample_allocate(driver)) ++more;
    EXPECT_EQ(more, 15); // preference 4: 16 channels
}

TEST_F(PlatformSound, BadSampleFilesAreRefused) {
    SampleHandle* s = sample_allocate(driver);
    auto good = wav16(std::vector<s16>(10, 1), 22050);
    EXPECT_EQ(sample_set_file(s, good.data(), 1, static_cast<u32>(good.size())), 1);
    auto truncated = good;
    // 20 bytes stop just before the format tag, so the fmt chunk is incomplete.
    EXPECT_EQ(sample_set_file(s, truncated.data(), 1, 20), 0);
    auto no_pcm = good;
    no_pcm[20] = 2; // format tag 2
    EXPECT_EQ(sample_set_file(s, no_pcm.data(), 1, static_cast<u32>(no_pcm.size())), 0);
    auto huge_chunk = good;
    huge_chunk[16] = 0xff; // fmt chunk size beyond the image
    huge_chunk[17] = 0xff;
    EXPECT_EQ(sample_set_file(s, huge_chunk.data(), 1, static_cast<u32>(huge_chunk.size())), 0);
    auto long_data = good;
    // The claimed size becomes 65535 bytes while 20 are present. Playback must end after those 10
    // frames, which the render of 100 confirms.
    long_data[40] = 0xff; // data size beyond the image: only what is there plays
    long_data[41] = 0xff;
    EXPECT_EQ(sample_set_file(s, long_data.data(), 1, static_cast<u32>(long_data.size())), 1);
    sample_start(s);
    render(100);
    EXPECT_EQ(sample_status(s), sample_status_done);
    // No size is passed and the array has four bytes, so the refusal has to come from the missing
    // RIFF tag.
    const u8 junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(sample_set_file(s, junk, 1), 0);
    EXPECT_EQ(sample_set_file(s, nullptr, 1), 0);
}

TEST_F(PlatformSound, DoubleBuffersPlayInTurn) {
    SampleHandle* s = sample_allocate(driver);
    sample_set_type(s, 1, 1);
    sample_set_playback_rate(s, 22050);
    std::vector<s16> a(50, 100), b(50, 200);
    EXPECT_EQ(sample_buffer_ready(s), 0);
    // Buffer lengths are in bytes: 50 samples of 16 bits make 100. Loading the first buffer starts
    // playback by itself. sample_buffer_ready returns the index of the buffer to fill next, or -1
    // while both are occupied.
    sample_load_buffer(s, 0, a.data(), 100);
    EXPECT_EQ(sample_status(s), sample_status_playing);
    EXPECT_EQ(sample_buffer_ready(s), 1);
    sample_load_buffer(s, 1, b.data(), 100);
    EXPECT_EQ(sample_buffer_ready(s), -1);
    auto out = render(10);
    EXPECT_EQ(out[0], 100);
    // The position counts bytes within the current buffer: 10 frames of 2 bytes.
    EXPECT_EQ(sample_position(s), 20u);
    // Ten frames of the first buffer are gone, so 40 remain: index 39 is its last frame and 40 the
    // first of the second buffer. That switch frees buffer 0.
    out = render(50);
    EXPECT_EQ(out[39 * 2], 100);
    EXPECT_EQ(out[40 * 2], 200);
    EXPECT_EQ(sample_buffer_ready(s), 0);
    // Neither buffer was filled again, so after the remaining 40 frames the output falls silent
    // and the sample is done.
    out = render(60);
    EXPECT_EQ(out[39 * 2], 200);
    EXPECT_EQ(out[40 * 2], 0);
    EXPECT_EQ(sample_status(s), sample_status_done);
}

TEST_F(PlatformSound, TimersFireAtTheirVirtualTimes) {
    static std::vector<u64> at;
    at.clear();
    const int t = timer_register([](u32) { at.push_back(clock_micros()); });
    ASSERT_GE(t, 0);
    // 20 per second is one call each 50 ms: none at 49 ms, the first at 50 ms, and 1050 / 50 = 21
    // after the long wait.
    timer_set_frequency(t, 20);
    timer_start(t);
    clock_wait_millis(49);
    EXPECT_TRUE(at.empty());
    clock_wait_millis(1);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], 50000u);
    clock_wait_millis(1000);
    EXPECT_EQ(at.size(), 21u);
    timer_stop(t);
    clock_wait_millis(1000);
    EXPECT_EQ(at.size(), 21u);
    // The period is in microseconds, so this is 5 s. Waiting 14999 ms passes the marks at 5 s and
    // 10 s but not the one at 15 s, which takes the count from 21 to 23.
    timer_set_period(t, 5000000);
    timer_start(t);
    clock_wait_millis(14999);
    EXPECT_EQ(at.size(), 23u);
    timer_release(t);
    clock_wait_millis(10000);
    EXPECT_EQ(at.size(), 23u);
    EXPECT_FALSE(timer_is_running(t));

    // A timer may release itself from its callback.
    static int self;
    static int calls;
    calls = 0;
    // The handle is stored before the timer starts, so the callback finds it valid. At 100 per
    // second, a timer that survived its own release would be called about a hundred times in the
    // second that follows.
    self = timer_register([](u32) {
        ++calls;
        timer_release(self);
    });
    timer_set_frequency(self, 100);
    timer_start(self);
    clock_wait_millis(1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(PlatformSound, FollowingTheClockEndsSamples) {
    // With clock following on, no render call is needed: waiting moves the mixer. The one-second
    // sample still plays at 900 ms and is over at 1100 ms.
    audio_follow_clock(true);
    const auto image = wav16(std::vector<s16>(22050, 5), 22050); // one second
    SampleHandle* s = sample_allocate(driver);
    ASSERT_EQ(sample_set_file(s, image.data(), 1), 1);
    sample_start(s);
    clock_wait_millis(900);
    EXPECT_EQ(sample_status(s), sample_status_playing);
    clock_wait_millis(200);
    EXPECT_EQ(sample_status(s), sample_status_done);
}

TEST_F(PlatformSound, IniFilesAreReadFromTheDriverDirectory) {
    const fs::path root = fs::temp_directory_path() / ("vorlak-ini-" + std::to_string(getpid()));
    const fs::path dir = root / "C" / "Sound";
    fs::create_directories(dir);
    // The root is set before files_reset, so that the file layer starts afresh with the temporary
    // folder as its base. The same pair of steps at the end puts the old state back.
    setenv("VORLAK_ROOT", root.c_str(), 1);
    files_reset();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before it is read. The entries vary on purpose: spaces around the equals sign, a space in
    // its place, and an address in hexadecimal, where 220 must become 0x220. File and folder also
    // differ in letter case from the names asked for.
    std::ofstream(dir / "dig.ini")
        << "; a comment\n[DIG]\nDEVICE=Test device\nDRIVER = TEST.DIG\nIO_ADDR=220\n"
           "IRQ=5\nDMA_8_BIT 1\nDMA_16_BIT=5\n";
    audio_set_driver_directory("C:\\SOUND");
    AudioIniRecord r;
    ASSERT_EQ(audio_read_ini(&r, "DIG.INI"), 1);
    EXPECT_STREQ(r.device_name, "Test device");
    EXPECT_STREQ(r.driver_name, "TEST.DIG");
    EXPECT_EQ(r.ports.io_port, 0x220);
    EXPECT_EQ(r.ports.irq, 5);
    EXPECT_EQ(r.ports.dma_8bit, 1);
    EXPECT_EQ(r.ports.dma_16bit, 5);
    EXPECT_EQ(audio_read_ini(&r, "MDI.INI"), 0);
    DigitalDriver* d = nullptr;
    // Success is 0 here, the reverse of audio_read_ini, which returns 1 for success.
    EXPECT_EQ(digital_install_ini(&d), 0);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(midi_install_ini(nullptr), 1);
    audio_set_driver_directory("");
    unsetenv("VORLAK_ROOT");
    files_reset();
    fs::remove_all(root);
}

// Each event begins with a delta time of 7 bits per byte, the high bit meaning that more follows:
// 0x83 0x60 is 3 * 128 + 96 = 480 ticks. The events therefore fall at 0, 500, 1000 and 1500 ms,
// with the trigger right after the first note off.
std::vector<u8> two_notes_with_trigger() {
    // Tempo 500000 (120 per minute), 480 ticks a quarter: a quarter is 500 ms.
    return smf({0x00, 0xC0, 0x00,          // program
                0x00, 0xB0, 0x07, 100,     // volume
                0x00, 0x90, 60,   100,     // note on
                0x83, 0x60, 0x80, 60,  0,  // 480 later: note off
                0x00, 0xB3, 119,  0,       // trigger 0 on channel 3
                0x83, 0x60, 0x90, 62,  90, // another quarter: note on
                0x83, 0x60, 0x80, 62,  0,  // off at 1500 ms
                0x00, 0xFF, 0x2F, 0x00});
}

void midi_run(bool with_font) {
    // The variable is set only around the installation. Its path does not exist, so the driver has
    // no font to load and must still run the sequence.
    if (!with_font) setenv("VORLAK_SOUNDFONT", "/nonexistent/font.sf2", 1);
    MidiDriver* m = midi_install_file("TEST.MDI", AudioPorts{});
    unsetenv("VORLAK_SOUNDFONT");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(midi_driver_type(m), 0);
    if (!with_font) {
        EXPECT_FALSE(midi_synth_available(m));
        EXPECT_NE(std::string(midi_synth_problem(m)).find("silent"), std::string::npos);
    }
    SequenceHandle* s = sequence_allocate(m);
    ASSERT_NE(s, nullptr);
    const auto file = two_notes_with_trigger();
    ASSERT_EQ(sequence_init(s, file.data(), 0, static_cast<u32>(file.size())), 1);
    static int triggers;
    static int trigger_channel;
    triggers = 0;
    // The controller's value is passed on to the callback; only triggers with value 0 are counted,
    // while the channel is noted for any value.
    sequence_register_trigger_callback(s, [](SequenceHandle*, int channel, int value) {
        triggers += value == 0;
        trigger_channel = channel;
    });
    midi_message_log_clear(m);
    sequence_start(s);
    EXPECT_EQ(sequence_status(s), sequence_status_playing);
    std::vector<s16> out(22050 * 2);
    // 11125 frames are about 504.5 ms, just beyond the first note off and the trigger. The pump
    // then delivers the trigger callback.
    audio_render(out.data(), 11025 + 100); // past 500 ms
    pump_interrupts();
    EXPECT_EQ(triggers, 1);
    EXPECT_EQ(trigger_channel, 3);
    u32 log[16];
    const int n = midi_message_log(m, log, 16);
    ASSERT_EQ(n, 4); // program, volume, note on, note off; the trigger is not sent
    // A logged message packs the status in the low byte, then the first and second data bytes
    // above it.
    EXPECT_EQ(log[2], 0x90u | 60u << 8 | 100u << 16);
    if (with_font) {
        bool sound = false;
        for (size_t i = 0; i < 11025 * 2; ++i) sound = sound || out[i] != 0;
        // A font may be absent on the machine running the test, so sound is expected exactly when
        // the driver reports a synthesiser.
        EXPECT_EQ(sound, midi_synth_available(m));
    }
    sequence_stop(s);
    EXPECT_EQ(sequence_status(s), sequence_status_stopped);
    // One second of output would carry a running sequence from 504 ms past its end at 1500 ms, so
    // the unchanged status shows that time stood still for it.
    audio_render(out.data(), 22050); // a pause does not move it on
    EXPECT_EQ(sequence_status(s), sequence_status_stopped);
    sequence_resume(s);
    // This brings the music to about 1004.5 ms, after the second note on; the next render reaches
    // 1504.5 ms and passes the end.
    audio_render(out.data(), 11025);
    EXPECT_EQ(sequence_status(s), sequence_status_playing);
    audio_render(out.data(), 11025);
    EXPECT_EQ(sequence_status(s), sequence_status_done);
    midi_send_channel_voice_message(m, s, 0xB1, 11, 0);
    // The four earlier messages, the second note on and off, and the one just sent make seven.
    // Stopping and resuming added none.
    EXPECT_EQ(midi_message_log(m, log, 16), 7);
    EXPECT_EQ(log[6], 0xB1u | 11u << 8);
    midi_uninstall(m);
}

TEST_F(PlatformSound, MusicRunsSilentlyWithoutASoundFont) {
    midi_run(false);
}

TEST_F(PlatformSound, MusicPlaysThroughTheSynthesiserWhenThere) {
    midi_run(true);
}

TEST_F(PlatformSound, BadMidiFilesAreRefused) {
    setenv("VORLAK_SOUNDFONT", "/nonexistent", 1);
    MidiDriver* m = midi_install_file("TEST.MDI", AudioPorts{});
    unsetenv("VORLAK_SOUNDFONT");
    SequenceHandle* s = sequence_allocate(m);
    auto good = two_notes_with_trigger();
    EXPECT_EQ(sequence_init(s, good.data(), 0, static_cast<u32>(good.size())), 1);
    EXPECT_EQ(sequence_init(s, good.data(), 1, static_cast<u32>(good.size())), 0); // one sequence only
    // Five bytes short, the file no longer holds as much track as its header claims.
    EXPECT_EQ(sequence_init(s, good.data(), 0, static_cast<u32>(good.size()) - 5), 0);
    auto long_track = good;
    long_track[18] = 0x7f; // track length beyond the file
    EXPECT_EQ(sequence_init(s, long_track.data(), 0, static_cast<u32>(long_track.size())), 0);
    // The first event starts with 60, a data byte, though no status byte came before it that it
    // could reuse.
    auto no_running_status = smf({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(sequence_init(s, no_running_status.data(), 0, static_cast<u32>(no_running_status.size())), 0);
    // A division with its top bit set counts in SMPTE frames instead of ticks per quarter, and
    // this form is refused.
    auto smpte = smf({0x00, 0xFF, 0x2F, 0x00}, 0xE728);
    EXPECT_EQ(sequence_init(s, smpte.data(), 0, static_cast<u32>(smpte.size())), 0);
    // After the refused files there is nothing to play, so starting leaves the sequence done.
    sequence_start(s);
    EXPECT_EQ(sequence_status(s), sequence_status_done);
    midi_uninstall(m);
}

// A tempo event of 0 us a quarter is a tempo change (to the fastest), never a message.
TEST_F(PlatformSound, AZeroTempoIsATempoNotAMessage) {
    setenv("VORLAK_SOUNDFONT", "/nonexistent", 1);
    MidiDriver* m = midi_install_file("TEST.MDI", AudioPorts{});
    unsetenv("VORLAK_SOUNDFONT");
    SequenceHandle* s = sequence_allocate(m);
    const auto file = smf({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, // tempo 0
                           0x00, 0x90, 60,   100,                    // note on
                           0x83, 0x60, 0x80, 60,   0,                // a quarter later: off
                           0x00, 0xFF, 0x2F, 0x00});
    ASSERT_EQ(sequence_init(s, file.data(), 0, static_cast<u32>(file.size())), 1);
    midi_message_log_clear(m);
    sequence_start(s);
    std::vector<s16> out(64 * 2);
    // 64 frames last about 2.9 ms. At the default tempo the note off would come after 500 ms, so
    // reaching the end shows that the tempo change took effect; the log of two messages shows that
    // it was not sent on.
    audio_render(out.data(), 64); // a quarter of 1 us has long passed
    EXPECT_EQ(sequence_status(s), sequence_status_done);
    u32 log[8];
    ASSERT_EQ(midi_message_log(m, log, 8), 2);
    EXPECT_EQ(log[0], 0x90u | 60u << 8 | 100u << 16);
    EXPECT_EQ(log[1], 0x80u | 60u << 8);
    midi_uninstall(m);
}

TEST_F(PlatformSound, CdTracksAreTheWavFilesOfTheDiscFolder) {
    const fs::path disc = fs::temp_directory_path() / ("vorlak-cd-" + std::to_string(getpid()));
    fs::create_directories(disc);
    auto write = [&](const char* name, const std::vector<u8>& bytes) {
        std::ofstream(disc / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // Times on the disc are in milliseconds. The data track takes 0 to 2000, so this one-second
    // file covers 2000 to 3000 and the three-second file 3000 to 6000. Their names differ in
    // letter case, and the text file must not count as a track.
    write("track02.wav", wav16(std::vector<s16>(22050, 3000), 22050));      // 1 s
    write("TRACK03.WAV", wav16(std::vector<s16>(11025 * 3, -2000), 11025)); // 3 s
    write("TRACK04.TXT", {1, 2, 3});
    setenv("VORLAK_CDAUDIO", disc.c_str(), 1);
    CdHandle* cd = cd_open(0);
    unsetenv("VORLAK_CDAUDIO");
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd_open(1), nullptr);
    EXPECT_EQ(cd_status(cd), cd_status_stopped);
    ASSERT_EQ(cd_tracks(cd), 3);
    u32 start = 0, end = 0;
    ASSERT_EQ(cd_track_info(cd, 1, &start, &end), 1);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2000u); // the data track
    ASSERT_EQ(cd_track_info(cd, 3, &start, &end), 1);
    EXPECT_EQ(start, 3000u);
    EXPECT_EQ(end, 6000u);
    EXPECT_EQ(cd_track_info(cd, 4, &start, &end), 0);
    ASSERT_EQ(cd_track_info(cd, 2, &start, &end), 1);
    ASSERT_EQ(cd_play(cd, start, end), 1);
    EXPECT_EQ(cd_status(cd), cd_status_playing);
    cd_set_volume(cd, 127);
    std::vector<s16> out(23000 * 2);
    // 11025 frames are half a second, so the position moves from 2000 to 2500. It must stay there
    // while paused, whatever is rendered.
    audio_render(out.data(), 11025);
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(cd_position(cd), 2500u);
    cd_pause(cd);
    EXPECT_EQ(cd_status(cd), cd_status_paused);
    audio_render(out.data(), 22050);
    EXPECT_EQ(cd_position(cd), 2500u);
    cd_resume(cd);
    cd_set_volume(cd, 0);
    // Together with the 11025 frames before the pause this makes 22049, one short of the track's
    // 22050. The disc is still playing, and the next few frames end it.
    audio_render(out.data(), 11024);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(cd_status(cd), cd_status_playing);
    audio_render(out.data(), 10);
    EXPECT_EQ(cd_status(cd), cd_status_stopped);
    // Play across tracks 2 and 3 (resampled from 11025).
    cd_set_volume(cd, 127);
    ASSERT_EQ(cd_play(cd, 2000, 6000), 1);
    // Track 2 fills frames 0 to 22049, so frame 22055 already belongs to track 3. Its samples are
    // all equal, so resampling to the output rate leaves the value at -2000.
    audio_render(out.data(), 22050 + 10);
    EXPECT_EQ(out[22055 * 2], -2000);
    cd_stop(cd);
    EXPECT_EQ(cd_status(cd), cd_status_stopped);
    cd_close(cd);
    fs::remove_all(disc);

    // No folder: no disc.
    setenv("VORLAK_CDAUDIO", "/nonexistent/disc", 1);
    cd = cd_open(0);
    unsetenv("VORLAK_CDAUDIO");
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd_status(cd), cd_status_no_disc);
    cd_close(cd);
}

} // namespace
