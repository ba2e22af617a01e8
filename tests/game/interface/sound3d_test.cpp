// 3D sound: volume, pan and pitch from the geometry between emitter and listener, the
// sample slots, and samples that end, move out of hearing or outlive their emitter.
#include "game/core/tools.h"
#include "game/interface/sndheap.h"
#include "game/interface/sound3d.h"
#include "library/dos/memory.h"
#include "tests/library/sound/sound_fixture.h"

namespace {

using namespace sound_fixture;

constexpr u16 kSound3dHome = 20000; // the listener's x and y

s32 sound3d_test_never_in_sight(s32, s32, s32, s32, s32, s32) {
    return 0;
}

// The sound library started as the game starts it with 20 voices, banks of long samples
// (one second each; the mixer does not run, so they keep playing), the 3D layer set up as
// the start-up sets it, and the listener facing north at (20000, 20000, 0).
struct Sound3dWorld : SoundTest {
    static constexpr int kSamples = 20;
    u8* area = nullptr;

    void SetUp() override {
        SoundTest::SetUp();
        write_bytes(sound / "SOUND.DAT", sound_dat(images(kSamples, 22050), {2}));
        write_bytes(sound / "SPEECH.DAT", sound_dat(images(2, 22050), {2}));
        SoundSettings s = settings();
        s.max_samples = 20;
        sound_init(s);
        ASSERT_TRUE(sound_is_installed());
        ASSERT_EQ(voice_table_count(), 20);
        platform::audio_follow_clock(false);
        constexpr u32 kArea = 4u << 20;
        area = static_cast<u8*>(ZtMemoryAlloc(kArea));
        ASSERT_EQ(sound_banks_load(area, kArea, "SOUND\\SOUND.DAT", "SOUND\\SPEECH.DAT", 1622), 1);
        sound3d_init();
        sound3d_set_sample_slots(16);
        sound3d_set_max_distance(5120);
        listener_set_position(kSound3dHome, kSound3dHome, 0);
        listener_set_angles(0, 0, 0);
    }
    void TearDown() override {
        sound_banks_close();
        ZtMemoryFree(area);
        area = nullptr;
        sound3d_init();
        SoundTest::TearDown();
    }
    static SoundEmitter at(s32 dx, s32 dy, s32 dz = 0, u8 flags = 0) {
        SoundEmitter e{};
        e.state = kEmitterInUse;
        e.flags = flags;
        e.x = static_cast<u16>(kSound3dHome + dx);
        e.y = static_cast<u16>(kSound3dHome + dy);
        e.z = static_cast<u16>(dz);
        e.pitch_now = e.pitch_target = 100;
        return e;
    }
    static const SampleVoice* voice_of(u8 emitter, s16 sample) {
        for (const SampleVoice* v = voice_table_first(); v <= voice_table_last(); ++v)
            if (v->handle && v->id == emitter + kEmitterOwnerBase && v->number == sample &&
                sample_is_playing(0, 0, v->handle))
                return v;
        return nullptr;
    }
    static u8 play_at(s32 dx, s32 dy, s16 sample, s32 priority = 1, s8 loops = 0, u8 flags = 0) {
        return emitter_create_play(static_cast<u16>(kSound3dHome + dx), static_cast<u16>(kSound3dHome + dy),
                                   0, sample, kSoundBankEffects, 100, 256, loops, flags, priority);
    }
    static s32 slots_in_use() {
        s32 n = 0;
        for (const SoundSampleSlot& s : sound_sample_slots) n += s.in_use;
        return n;
    }
};

// Listener facing north (angle 0, toward -y); +x is to its right.
TEST_F(Sound3dWorld, VolumeAndPanFollowTheEmittersPlace) {
    struct Case {
        const char* what;
        s32 dx, dy, dz;
        u8 flags;
        s32 min_distance, master, facing;
        u32 listener_flags;
        bool in_sight;
        s32 volume, pan;
    };
    const Case cases[] = {
        {"at the listener", 0, 0, 0, 0, 0, 64, 0, 0, true, 127, 64},
        {"at the listener, master volume 32", 0, 0, 0, 0, 0, 32, 0, 0, true, 63, 64},
        {"1279 away inside a minimum of 1280", 1279, 0, 0, 0, 1280, 64, 0, 0, true, 127, 64},
        // 127 - 3000 x 127 / 5120 = 53; pan 3000 x 64 / 5120 + 64 = 101.
        {"3000 to the right", 3000, 0, 0, 0, 0, 64, 0, 0, true, 53, 101},
        {"3000 to the left", -3000, 0, 0, 0, 0, 64, 0, 0, true, 53, 27},
        {"3000 ahead", 0, -3000, 0, 0, 0, 64, 0, 0, true, 53, 64},
        {"3000 behind", 0, 3000, 0, 0, 0, 64, 0, 0, true, 53, 64},
        {"ahead, the listener facing east", 0, -3000, 0, 0, 0, 64, 512, 0, true, 53, 27},
        {"3000 up", 0, 0, 3000, 0, 0, 64, 0, 0, true, 53, 64},
        // Beyond a minimum of 1280: a = 1720; 127 - 1720 x 127 / 3840 = 71; pan
        // 1720 x 64 / 3840 + 64 = 92.
        {"3000 right with a minimum of 1280", 3000, 0, 0, 0, 1280, 64, 0, 0, true, 71, 92},
        {"3000 right out of sight", 3000, 0, 0, 0, 0, 64, 0, 0, false, 26, 101},
        {"3000 right out of sight, always in sight", 3000, 0, 0, kEmitterAlwaysInSight, 0, 64, 0, 0, false,
         53, 101},
        {"3000 right, centre pan for everything", 3000, 0, 0, 0, 0, 64, 0, kListenerCentrePan, true, 53, 64},
        {"beyond hearing, to the right", 7000, 0, 0, 0, 0, 64, 0, 0, true, 1, 127},
        {"non-3D far away", -9000, 9000, 0, kEmitterNon3d, 1280, 16, 0, 0, false, 127, 64},
    };
    for (const Case& c : cases) {
        sound3d_set_min_distance(c.min_distance);
        sound3d_set_master_volume(c.master);
        sound3d_set_sight_test(c.in_sight ? nullptr : sound3d_test_never_in_sight);
        listener_set_angles(c.facing, 0, 0);
        listener_set_flags(c.listener_flags);
        SoundEmitter e = at(c.dx, c.dy, c.dz, c.flags);
        s32 volume = -1, pan = -1, pitch = -1;
        emitter_volume_pan(&sound_listener, &e, &volume, &pan, &pitch);
        EXPECT_EQ(volume, c.volume) << c.what;
        EXPECT_EQ(pan, c.pan) << c.what;
        EXPECT_EQ(pitch, 100) << c.what;
    }
    sound3d_set_min_distance(0);
    sound3d_set_master_volume(64);
    sound3d_set_sight_test(nullptr);
    listener_set_angles(0, 0, 0);
    listener_set_flags(0);
    // Across the map the squares of the distance pass 2^32 (by 9266 here): still the
    // farthest place, not one 96 units away.
    listener_set_position(0, 0, 0);
    SoundEmitter across = at(0, 0);
    across.x = across.y = 46341;
    s32 volume = -1, pan = -1, pitch = -1;
    emitter_volume_pan(&sound_listener, &across, &volume, &pan, &pitch);
    EXPECT_EQ(volume, 1);
    EXPECT_EQ(pan, 127);
    listener_set_position(kSound3dHome, kSound3dHome, 0);
    // Through the real start: the voice plays at the emitter's volume, scaled, and pan.
    const u8 right =
        emitter_create_play(kSound3dHome + 3000, kSound3dHome, 0, 4, kSoundBankEffects, 100, 128, 0, 0, 1);
    ASSERT_NE(right, 0);
    const SampleVoice* v = voice_of(right, 4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->volume, 53 * 128 / 256);
    EXPECT_EQ(v->pan, 101);
    // The listener turns to face it: next turn the sample is centred.
    listener_set_angles(512, 0, 0);
    sound3d_update();
    EXPECT_EQ(v->pan, 64);
    EXPECT_EQ(v->volume, 26);
}

TEST_F(Sound3dWorld, ARecedingEmittersPitchFallsTowardFourFifths) {
    const u8 e = play_at(1000, 0, 3, 1, -1);
    ASSERT_NE(e, 0);
    const SampleVoice* v = voice_of(e, 3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->pitch, 100);
    // 256 units farther each turn: the target is 80 and the gap halves, truncated.
    MapPosition p{static_cast<u16>(kSound3dHome + 1000), kSound3dHome, 0};
    const s32 receding[] = {90, 85, 83, 82, 81, 81};
    for (s32 want : receding) {
        p.x = static_cast<u16>(p.x + 256);
        emitter_move(e, &p);
        sound3d_update();
        EXPECT_EQ(v->pitch, want);
    }
    // 100 units a turn: the target is 100 - 100 x 20 / 256 = 93.
    p.x = static_cast<u16>(p.x + 100);
    emitter_move(e, &p);
    sound3d_update();
    EXPECT_EQ(emitter_get(e)->pitch_target, 93);
    EXPECT_EQ(v->pitch, 87);
    // Coming back, it rises toward 100 and settles at 99.
    const s32 approaching[] = {93, 96, 98, 99, 99};
    for (s32 want : approaching) {
        p.x = static_cast<u16>(p.x - 50);
        emitter_move(e, &p);
        sound3d_update();
        EXPECT_EQ(v->pitch, want);
    }
    // A sample of fixed pitch keeps its own.
    const u8 fixed = play_at(1000, 0, 5, 1, -1, kSlotFixedPitch);
    ASSERT_NE(fixed, 0);
    p = {static_cast<u16>(kSound3dHome + 1000), kSound3dHome, 0};
    for (int i = 0; i < 3; ++i) {
        p.x = static_cast<u16>(p.x + 256);
        emitter_move(fixed, &p);
        sound3d_update();
    }
    EXPECT_LT(emitter_get(fixed)->pitch_now, 100);
    EXPECT_EQ(voice_of(fixed, 5)->pitch, 100);
}

TEST_F(Sound3dWorld, AllSlotsBusyOnlyAHigherPriorityTakesOne) {
    u8 first = 0;
    for (s16 i = 1; i <= 16; ++i) {
        const u8 e = play_at(100 * i, 0, i, 1);
        ASSERT_NE(e, 0) << i;
        if (i == 1) first = e;
    }
    EXPECT_EQ(slots_in_use(), 16);
    // The seventeenth of the same priority finds no slot, and its emitter is freed again.
    EXPECT_EQ(play_at(0, 0, 17, 1), 0);
    EXPECT_EQ(emitter_in_use(17), 0);
    EXPECT_EQ(voice_of(17, 17), nullptr);
    // One of priority 2 takes over the first slot of priority 1, whose sample stops.
    const u8 high = play_at(0, 0, 18, 2);
    ASSERT_NE(high, 0);
    EXPECT_EQ(sound_sample_slots[0].sample, 18);
    EXPECT_EQ(sound_sample_slots[0].emitter_number, high);
    EXPECT_EQ(sound_sample_slots[0].priority, 2u);
    EXPECT_EQ(voice_of(first, 1), nullptr);
    EXPECT_NE(voice_of(high, 18), nullptr);
    EXPECT_FALSE(emitter_sample_playing(first, 1, kSoundBankEffects));
    // The next turn finds the first emitter without samples.
    EXPECT_FALSE(emitter_is_idle(first));
    sound3d_update();
    EXPECT_TRUE(emitter_is_idle(first));
    // Play type 3 on an emitter that already plays the sample restarts it in its own slot.
    EXPECT_TRUE(emitter_play_sample(high, 18, kSoundBankEffects, 100, 256, 0, 3, 0, 2));
    EXPECT_EQ(slots_in_use(), 16);
    // Play type 2 refuses while it plays.
    EXPECT_FALSE(emitter_play_sample(high, 18, kSoundBankEffects, 100, 256, 0, 2, 0, 2));
    // With fewer slots taking part, the rest are not handed out.
    sound3d_set_sample_slots(40);
    EXPECT_EQ(sound3d_sample_slots(), 16);
    sound3d_set_sample_slots(0);
    EXPECT_EQ(sound3d_sample_slots(), 1);
}

TEST_F(Sound3dWorld, SamplesOutOfHearingEndedOrReleasedLeaveTheirSlots) {
    // Started beyond hearing, stopped at the next turn.
    const u8 far = play_at(6000, 0, 1);
    ASSERT_NE(far, 0);
    EXPECT_NE(voice_of(far, 1), nullptr);
    sound3d_update();
    EXPECT_EQ(voice_of(far, 1), nullptr);
    EXPECT_TRUE(emitter_is_idle(far));
    emitter_delete(far);
    EXPECT_FALSE(emitter_in_use(far));
    // A looped ambience and a one-shot on one emitter, released: the loop stops at once, the
    // effect plays on detached and the emitter's number is free again.
    const u8 e = play_at(500, 0, 2, 1, -1);
    ASSERT_NE(e, 0);
    ASSERT_TRUE(emitter_play_sample(e, 3, kSoundBankEffects, 100, 256, 0, 1, 0, 1));
    EXPECT_TRUE(emitter_has_samples(e));
    emitter_release(e);
    EXPECT_FALSE(emitter_in_use(e));
    EXPECT_EQ(voice_of(e, 2), nullptr);
    EXPECT_NE(voice_of(e, 3), nullptr);
    EXPECT_EQ(sound3d_slots_detached(), 1);
    EXPECT_EQ(sound3d_detached_voice_exists(), 1);
    const u8 again = play_at(0, 0, 4);
    EXPECT_EQ(again, e);
    // Its voice ends: the turn frees the detached slot and the frame's lock pass its block.
    std::vector<s16> out(2 * 50000);
    platform::audio_render(out.data(), 50000);
    sound3d_update();
    sound_heap_lock_playing();
    EXPECT_EQ(sound3d_slots_detached(), 0);
    EXPECT_EQ(sound3d_slots_playing(), 0);
    EXPECT_EQ(slots_in_use(), 0);
    const HeapBlock* block = sound_bank_entry(3, kSoundBankEffects)->block;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->flags & kHeapBlockLocked, 0);
    sound3d_update();
    EXPECT_TRUE(emitter_is_idle(again));
    // A start at volume 0 is stopped at the next turn too.
    const u8 silent =
        emitter_create_play(kSound3dHome, kSound3dHome, 0, 5, kSoundBankEffects, 100, 0, -1, 0, 1);
    ASSERT_NE(silent, 0);
    sound3d_update();
    EXPECT_FALSE(emitter_sample_playing(silent, 5, kSoundBankEffects));
}

TEST_F(Sound3dWorld, SettingsKeepTheMinimumBelowTheMaximum) {
    sound3d_set_min_distance(1280);
    EXPECT_EQ(sound3d_get_min_distance(), 1280);
    sound3d_set_max_distance(1000);
    EXPECT_EQ(sound3d_hearing_distance(), 1000);
    EXPECT_EQ(sound3d_get_min_distance(), 999);
    sound3d_set_max_distance(100000);
    EXPECT_EQ(sound3d_hearing_distance(), 65536);
    sound3d_set_max_distance(0);
    EXPECT_EQ(sound3d_hearing_distance(), 1);
    EXPECT_EQ(sound3d_get_min_distance(), 0);
    SoundEmitter e = at(0, 0);
    s32 volume = 0, pan = 0, pitch = 0;
    emitter_volume_pan(&sound_listener, &e, &volume, &pan, &pitch);
    EXPECT_EQ(volume, 127);
    EXPECT_EQ(sound3d_init(), 1);
    EXPECT_EQ(sound3d_master_volume(), 64);
    EXPECT_EQ(sound3d_sample_slots(), 16);
}

} // namespace
