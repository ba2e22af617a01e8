#include "library/dos/memory.h"
#include "platform/pump.h"
#include "tests/library/sound/sound_fixture.h"

namespace {

using namespace sound_fixture;
using platform::sample_status;

// A sample file image in a block of the library's memory, as the game's sound heap and
// the loaded bank hold them: the block is exactly as long as the bytes.
class HeapImage {
  public:
    HeapImage() = default;
    HeapImage(const HeapImage&) = delete;
    HeapImage& operator=(const HeapImage&) = delete;
    ~HeapImage() { ZtMemoryFree(block_); }
    void assign(const std::vector<u8>& bytes) {
        ZtMemoryFree(block_);
        block_ = static_cast<u8*>(ZtMemoryAlloc(static_cast<u32>(bytes.size())));
        ASSERT_NE(block_, nullptr);
        std::memcpy(block_, bytes.data(), bytes.size());
    }
    u8* data() const { return block_; }

  private:
    u8* block_ = nullptr;
};

struct SoundSamples : SoundTest {
    HeapImage long_tone, short_tone, slow_tone;
    void SetUp() override {
        SoundTest::SetUp();
        write_bytes(sound / "MUSIC.DAT", music_dat({midi(2)}, {0}));
        // Bank samples 1..3 of 100 frames each (levels 100, 200, 300) for the chain and
        // for the fades' sample count.
        write_bytes(sound / "SOUND.DAT", sound_dat(images(3, 100), {2}));
        SoundSettings s = settings(true);
        sound_init(s);
        ASSERT_TRUE(sound_is_installed());
        ASSERT_EQ(sound_load_bank(0), 0);
        long_tone.assign(wav16(std::vector<s16>(22050, 1000), 22050));
        short_tone.assign(wav16(std::vector<s16>(2205, 1000), 22050)); // 100 ms
        slow_tone.assign(wav16(std::vector<s16>(22050, 1000), 11025));
    }
    SampleVoice* play(s32 id, s16 number, u8 type, s32 priority = 0, const HeapImage* image = nullptr,
                      s8 loops = -1) {
        return sample_play(id, number, 100, 64, 100, loops, type, (image ? image : &long_tone)->data(),
                           priority);
    }
};

TEST_F(SoundSamples, PlayTypesChooseTheirVoice) {
    SampleVoice* a = play(7, 1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, voice_table_first());
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(a->volume, 100);
    EXPECT_EQ(a->caller_flags, 0);
    EXPECT_EQ(sample_status(a->handle), platform::sample_status_playing);
    // Type 1 always takes a free voice, even for the same id and number.
    SampleVoice* b = play(7, 1, 1);
    EXPECT_EQ(b, a + 1);
    // Type 2 refuses while the same id and number plays.
    EXPECT_EQ(play(7, 1, 2), nullptr);
    EXPECT_NE(play(7, 2, 2), nullptr);
    // Type 3 restarts the voice holding the id and number, playing or not.
    a->caller_flags = 0x05;
    EXPECT_EQ(play(7, 1, 3), a);
    EXPECT_EQ(a->caller_flags, 0);
    // ... else a voice of the same id with the same non-zero priority ...
    SampleVoice* c = play(8, 1, 1, 9);
    EXPECT_EQ(play(8, 5, 3, 9), c);
    EXPECT_EQ(c->number, 5);
    // ... but not with priority 0.
    SampleVoice* d = play(9, 1, 1, 0);
    EXPECT_NE(play(9, 6, 3, 0), d);
    // Priority 255 and unknown types never play.
    EXPECT_EQ(play(10, 1, 1, 255), nullptr);
    EXPECT_EQ(play(10, 1, 4), nullptr);
    // All ten voices busy: none.
    while (play(11, 1, 1)) {
    }
    for (SampleVoice* v = voice_table_first(); v <= voice_table_last(); ++v)
        EXPECT_EQ(sample_status(v->handle), platform::sample_status_playing);
    EXPECT_EQ(play(12, 1, 1), nullptr);
    EXPECT_TRUE(logged(
        "PLAYSADD    id-00000007    num-001    vol-100    pan-064    ptch-100    type-1    pri-000\n"));
}

TEST_F(SoundSamples, TypeTwoStartsAgainOnceTheSampleEnded) {
    ASSERT_NE(play(3, 4, 2, 0, &short_tone, 0), nullptr);
    EXPECT_EQ(play(3, 4, 2, 0, &short_tone, 0), nullptr);
    wait_milliseconds(200);
    EXPECT_EQ(sample_is_playing(3, 4, nullptr), 0);
    EXPECT_NE(play(3, 4, 2, 0, &short_tone, 0), nullptr);
}

TEST_F(SoundSamples, AKnownImageSizeBoundsTheSample) {
    // The header claims 22050 frames; the caller knows the image ends after 100.
    SampleVoice* v = sample_play(1, 1, 100, 64, 100, 0, 1, long_tone.data(), 0, 44 + 200);
    ASSERT_NE(v, nullptr);
    wait_milliseconds(10);
    EXPECT_EQ(platform::sample_status(v->handle), platform::sample_status_done);
    EXPECT_EQ(sample_play(1, 1, 100, 64, 100, 0, 1, long_tone.data(), 0, 20), nullptr);
}

// With no size given, the image's own header is bounded by the block that holds it: a
// header that claims more than the block reads nothing past it.
TEST_F(SoundSamples, AnImageWithoutASizeIsBoundedByItsBlock) {
    const std::vector<u8> whole = wav16(std::vector<s16>(22050, 1000), 22050);
    struct Case {
        const char* what;
        size_t bytes; // of the image kept in a block of exactly that size
        bool plays;
    } cases[] = {
        {"header claims 22050 frames, block holds 100", 44 + 200, true},
        {"block ends inside the data chunk's header", 40, false},
        {"block ends inside the RIFF size", 6, false},
        {"block holds the signature only", 4, false},
    };
    for (const Case& c : cases) {
        HeapImage image;
        image.assign(std::vector<u8>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.bytes)));
        SampleVoice* v = sample_play(1, 1, 100, 64, 100, 0, 1, image.data(), 0);
        EXPECT_EQ(v != nullptr, c.plays) << c.what;
        if (!v) continue;
        wait_milliseconds(10); // 100 frames are 4.5 ms
        EXPECT_EQ(sample_status(v->handle), platform::sample_status_done) << c.what;
        sample_stop_all();
    }
    // A size given past the block's end is cut to it.
    HeapImage image;
    image.assign(std::vector<u8>(whole.begin(), whole.begin() + 44 + 200));
    SampleVoice* v = sample_play(1, 1, 100, 64, 100, 0, 1, image.data(), 0, static_cast<u32>(whole.size()));
    ASSERT_NE(v, nullptr);
    wait_milliseconds(10);
    EXPECT_EQ(sample_status(v->handle), platform::sample_status_done);
    // An image in no block of the library's memory, of no given size: nothing is read.
    EXPECT_EQ(sample_play(1, 1, 100, 64, 100, 0, 1, whole.data(), 0), nullptr);
    EXPECT_NE(sample_play(1, 1, 100, 64, 100, 0, 1, whole.data(), 0, static_cast<u32>(whole.size())),
              nullptr);
}

TEST_F(SoundSamples, NullImageResetsTheVoiceAndGivesNone) {
    SampleVoice* v = play(1, 1, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(sample_play(1, 1, 100, 64, 100, 0, 3, nullptr, 0), nullptr);
    EXPECT_EQ(sample_status(v->handle), platform::sample_status_done);
}

TEST_F(SoundSamples, LoopsAndPitch) {
    SampleVoice* once = play(1, 1, 1, 0, &short_tone, 0);
    SampleVoice* twice = play(1, 2, 1, 0, &short_tone, 1);
    SampleVoice* endless = play(1, 3, 1, 0, &short_tone, -1);
    wait_milliseconds(150);
    EXPECT_EQ(sample_status(once->handle), platform::sample_status_done);
    EXPECT_EQ(sample_status(twice->handle), platform::sample_status_playing);
    wait_milliseconds(100);
    EXPECT_EQ(sample_status(twice->handle), platform::sample_status_done);
    wait_milliseconds(60000);
    EXPECT_EQ(sample_status(endless->handle), platform::sample_status_playing);
    sample_stop(1, 3);
    EXPECT_EQ(sample_status(endless->handle), platform::sample_status_done);

    // Pitch at play scales the sample's own rate; set_pitch the sound type's rate.
    SampleVoice* natural = sample_play(2, 1, 100, 64, 100, 0, 1, slow_tone.data(), 0);
    EXPECT_EQ(platform::sample_playback_rate(natural->handle), 11025);
    SampleVoice* doubled = sample_play(2, 2, 100, 64, 200, 0, 1, slow_tone.data(), 0);
    EXPECT_EQ(platform::sample_playback_rate(doubled->handle), 22050);
    sample_set_pitch(2, 1, 200, nullptr);
    EXPECT_EQ(platform::sample_playback_rate(natural->handle), 44100);
    EXPECT_EQ(natural->pitch, 200);
    sample_set_pitch(2, 1, 0, nullptr);
    EXPECT_EQ(natural->pitch, 200);
}

TEST_F(SoundSamples, SetOperationsActOnOnePlayingVoice) {
    SampleVoice* a = play(5, 1, 1);
    SampleVoice* b = play(5, 1, 1);
    sample_set_volume(5, 1, 128, nullptr);
    EXPECT_EQ(a->volume, 100);
    sample_set_volume(5, 1, 100, nullptr);
    EXPECT_EQ(platform::sample_volume(a->handle), 100);
    sample_set_volume(5, 1, 20, nullptr);
    EXPECT_EQ(a->volume, 20);
    EXPECT_EQ(platform::sample_volume(a->handle), 20);
    EXPECT_EQ(b->volume, 100);
    // By handle when id and number are 0.
    sample_set_pan(0, 0, 10, b->handle);
    EXPECT_EQ(b->pan, 10);
    EXPECT_EQ(platform::sample_pan(b->handle), 10);
    EXPECT_EQ(a->pan, 64);
    // Queries.
    EXPECT_EQ(sample_is_playing(5, 1, nullptr), 1);
    EXPECT_EQ(sample_is_playing(5, 0, nullptr), 1);
    EXPECT_EQ(sample_is_playing(0, 0, b->handle), 1);
    EXPECT_EQ(sample_is_playing(6, 0, nullptr), 0);
    // Stop ends the first only; stop all clears every identity.
    sample_stop(5, 1);
    EXPECT_EQ(sample_status(a->handle), platform::sample_status_done);
    EXPECT_EQ(sample_status(b->handle), platform::sample_status_playing);
    EXPECT_EQ(a->id, 5); // the identity stays after the end
    sample_stop_all();
    EXPECT_EQ(sample_status(b->handle), platform::sample_status_done);
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(b->number, 0);
}

TEST_F(SoundSamples, MasterVolumeRules) {
    sound_set_master_volume(128);
    EXPECT_EQ(sound_get_master_volume(), 127u);
    sound_set_master_volume(40);
    EXPECT_EQ(sound_get_master_volume(), 40u);
    EXPECT_EQ(platform::digital_master_volume(sound_get_digital_driver()), 40);
    music_set_master_volume(-1);
    EXPECT_EQ(music_get_master_volume(), 127u);
    music_set_master_volume(0);
    EXPECT_EQ(music_get_master_volume(), 0u);
}

TEST_F(SoundSamples, FadesMoveOnTheTwentyHertzTick) {
    SampleVoice* v = sample_play(1, 2, 0, 64, 100, -1, 1, long_tone.data(), 0);
    sample_fade(1, 2, 127, 1, 0);
    EXPECT_TRUE(fade_timer_running());
    wait_milliseconds(50);
    EXPECT_EQ(v->volume, 1);
    wait_milliseconds(50 * 125);
    EXPECT_EQ(v->volume, 126);
    wait_milliseconds(50);
    EXPECT_EQ(v->volume, 127);
    EXPECT_EQ(platform::sample_volume(v->handle), 127);
    // The tick after the target ends the fade, the one after that releases the timer.
    wait_milliseconds(50);
    EXPECT_EQ(v->fade_direction, 0);
    EXPECT_TRUE(fade_timer_running());
    wait_milliseconds(100);
    EXPECT_FALSE(fade_timer_running());

    // Down with a bad speed (3 a tick), stopping at the end.
    sample_fade(1, 2, 100, 9, 1);
    EXPECT_EQ(v->fade_step, 3);
    wait_milliseconds(50 * 9);
    EXPECT_EQ(v->volume, 100);
    EXPECT_EQ(sample_status(v->handle), platform::sample_status_playing);
    wait_milliseconds(50);
    EXPECT_EQ(sample_status(v->handle), platform::sample_status_done);
}

TEST_F(SoundSamples, FadeEdgeCases) {
    SampleVoice* v = sample_play(1, 1, 50, 64, 100, -1, 1, long_tone.data(), 0);
    sample_fade(1, 1, 50, 2, 0);
    EXPECT_FALSE(fade_timer_running()); // to its own volume: nothing
    sample_fade(1, 4, 90, 2, 0);        // number beyond the bank's three samples
    EXPECT_FALSE(fade_timer_running());
    sample_fade(1, 1, 200, 5, 0);
    EXPECT_EQ(v->fade_target, 127);
    wait_milliseconds(50 * 20);
    EXPECT_EQ(v->volume, 127);

    // A sample that stops ends its fade quietly on the next tick.
    SampleVoice* w = sample_play(2, 1, 10, 64, 100, 0, 1, short_tone.data(), 0);
    sample_fade(2, 1, 120, 1, 0);
    wait_milliseconds(200);
    EXPECT_EQ(w->fade_direction, 0);
    EXPECT_LT(w->volume, 120);

    // Stopping all fades leaves no timer, and a new fade starts one timer only.
    sample_fade(1, 1, 0, 1, 0);
    fade_stop_all();
    EXPECT_FALSE(fade_timer_running());
    EXPECT_EQ(v->fade_direction, 0);
    const s32 before = v->volume;
    sample_fade(1, 1, 0, 1, 0);
    wait_milliseconds(100);
    EXPECT_EQ(v->volume, before - 2);
}

TEST_F(SoundSamples, TheChainPlaysBankSamplesInTurn) {
    platform::audio_follow_clock(false);
    const s16 list[8] = {2, 1, 3, 0, 1, 1, 1, 1};
    sample_play_chain(list);
    std::vector<s16> out(2 * 101);
    auto level = [&] {
        platform::audio_render(out.data(), 100);
        const s16 first = out[0];
        platform::audio_render(out.data(), 1); // the end of the sample
        platform::pump_interrupts();           // its end-of-sample callback
        return first;
    };
    EXPECT_EQ(level(), 200);
    EXPECT_EQ(level(), 100);
    EXPECT_EQ(level(), 300);
    EXPECT_EQ(level(), 0); // 0 ended the list
    // Stopping in the middle.
    sample_play_chain(list);
    platform::audio_render(out.data(), 10);
    EXPECT_EQ(out[0], 200);
    sample_chain_stop();
    platform::audio_render(out.data(), 10);
    EXPECT_EQ(out[0], 0);
    platform::pump_interrupts();
    platform::audio_render(out.data(), 10);
    EXPECT_EQ(out[0], 0);
    platform::audio_follow_clock(true);
}

TEST_F(SoundSamples, UserTimersTakeFiveSlots) {
    static int ticks;
    ticks = 0;
    int slots[5];
    for (int& slot : slots) slot = user_timer_start(10, [](u32) { ++ticks; });
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[4], 5);
    EXPECT_EQ(user_timer_start(10, [](u32) {}), 0);
    wait_milliseconds(1000);
    EXPECT_EQ(ticks, 50);
    user_timer_stop(0);
    user_timer_stop(6);
    user_timer_stop(2);
    EXPECT_EQ(user_timer_start(10, [](u32) {}), 2);
    ticks = 0;
    for (int slot : slots) user_timer_stop(slot);
    wait_milliseconds(1000);
    EXPECT_EQ(ticks, 0);
}

} // namespace
