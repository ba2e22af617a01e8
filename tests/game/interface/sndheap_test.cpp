// The sample banks in the sound heap: directories read at start-up, samples read on first
// play, least-recently-used eviction of samples that do not play, and banks refused whole.
#include "game/core/tools.h"
#include "game/interface/sndheap.h"
#include "library/dos/memory.h"
#include "tests/library/sound/sound_fixture.h"

#include <functional>

namespace {

using namespace sound_fixture;

// Bytes of a sample image of `frames` 16-bit frames.
constexpr u32 sndheap_test_image_bytes(u32 frames) {
    return 44 + 2 * frames;
}

// Bank files of effects and speech samples written in code, and the sound library
// started as the game starts it; the sound area comes from the library's memory.
struct SoundHeapBanks : SoundTest {
    static constexpr u32 kFrames = 2000; // a sample of 4044 bytes
    static constexpr int kEffects = 5;   // samples 1..5; entry 0 empty
    static constexpr int kSpeech = 2;
    u8* area = nullptr;

    void SetUp() override {
        SoundTest::SetUp();
        write_bytes(sound / "SOUND.DAT", sound_dat(images(kEffects, kFrames), {2}));
        write_bytes(sound / "SPEECH.DAT", sound_dat(images(kSpeech, kFrames), {2}));
        SoundSettings s = settings();
        sound_init(s);
        ASSERT_TRUE(sound_is_installed());
        platform::audio_follow_clock(false);
        report_error_reset();
    }
    void TearDown() override {
        sound_banks_close();
        ZtMemoryFree(area);
        area = nullptr;
        SoundTest::TearDown();
    }
    // The area's bytes for an arena of `arena` bytes behind both directories and the heap.
    static u32 area_for(u32 arena) {
        const u32 blocks = (kEffects + 1) + (kSpeech + 1);
        return blocks * kSoundBankEntryBytes + sizeof(Heap) + blocks * sizeof(HeapBlock) + arena;
    }
    s32 load(u32 arena, const char* effects = "SOUND\\SOUND.DAT", const char* speech = "SOUND\\SPEECH.DAT",
             s32 quality = 1622) {
        ZtMemoryFree(area);
        const u32 size = area_for(arena);
        area = static_cast<u8*>(ZtMemoryAlloc(size));
        return sound_banks_load(area, size, effects, speech, quality);
    }
    static HeapBlock* block_of(s16 sample, u8 bank = kSoundBankEffects) {
        const SoundBankEntry* e = sound_bank_entry(sample, bank);
        return e ? e->block : nullptr;
    }
    static bool locked(s16 sample) {
        const HeapBlock* b = block_of(sample);
        return b && (b->flags & (kHeapBlockLocked | kHeapBlockFixed)) == (kHeapBlockLocked | kHeapBlockFixed);
    }
    // Plays the heard samples out to their end.
    static void play_out() {
        std::vector<s16> out(2 * (kFrames + 10));
        platform::audio_render(out.data(), kFrames + 10);
    }
};

TEST_F(SoundHeapBanks, DirectoriesLieAtTheFrontAndTheHeapBehindThem) {
    const u32 arena = 3 * sndheap_test_image_bytes(kFrames);
    ASSERT_EQ(load(arena), 1);
    EXPECT_EQ(two_banks_loaded, 1);
    EXPECT_EQ(sound_banks[kSoundBankEffects].count, kEffects + 1);
    EXPECT_EQ(sound_banks[kSoundBankSpeech].count, kSpeech + 1);
    EXPECT_GE(sound_banks[kSoundBankEffects].file, 0);
    EXPECT_GE(sound_banks[kSoundBankSpeech].file, 0);
    EXPECT_EQ(reinterpret_cast<u8*>(sound_banks[kSoundBankEffects].entries), area);
    EXPECT_EQ(reinterpret_cast<u8*>(sound_banks[kSoundBankSpeech].entries),
              area + (kEffects + 1) * kSoundBankEntryBytes);
    EXPECT_EQ(reinterpret_cast<u8*>(sound_sample_heap),
              area + (kEffects + kSpeech + 2) * kSoundBankEntryBytes);
    EXPECT_EQ(sound_sample_heap->descriptor_count, kEffects + kSpeech + 2);
    EXPECT_EQ(static_cast<u32>(sound_sample_heap->arena_size), arena);
    // Entry k is sample k: the images lie one after the other from the file's start.
    for (s16 k = 1; k <= kEffects; ++k) {
        const SoundBankEntry* e = sound_bank_entry(k, kSoundBankEffects);
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->file_offset, (k - 1) * sndheap_test_image_bytes(kFrames)) << k;
        EXPECT_EQ(e->size, sndheap_test_image_bytes(kFrames)) << k;
        EXPECT_EQ(e->priority, 1u) << k;
        EXPECT_EQ(e->block, nullptr) << k;
    }
    EXPECT_EQ(sound_bank_entry(0, kSoundBankEffects), nullptr);
    EXPECT_EQ(sound_bank_entry(kEffects + 1, kSoundBankEffects), nullptr);
    EXPECT_EQ(sound_bank_priority(kSpeech, kSoundBankSpeech), 1);
    EXPECT_EQ(report_error_count(), 0u);
    sound_banks_close();
    EXPECT_EQ(sound_banks[kSoundBankEffects].file, -1);
    EXPECT_EQ(sound_banks[kSoundBankSpeech].file, -1);
    EXPECT_EQ(two_banks_loaded, 0);
}

// A bank that lies about its directory is refused whole: both banks closed, reported.
TEST_F(SoundHeapBanks, ATruncatedOrLyingBankIsRefused) {
    const std::vector<u8> good = sound_dat(images(kEffects, kFrames), {2});
    const u32 table = static_cast<u32>(good[good.size() - 4] | good[good.size() - 3] << 8 |
                                       good[good.size() - 2] << 16 | good[good.size() - 1] << 24);
    const u32 descriptor = table + 18 + 2 * 16; // the 1622 descriptor
    const u32 directory = table - (kEffects + 1) * 32;
    auto put = [](std::vector<u8>& b, u32 at, u32 v) { std::memcpy(&b[at], &v, 4); };
    struct Case {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
        s32 quality;
    };
    const Case cases[] = {
        {"cut before its last word", [](std::vector<u8>& b) { b.resize(b.size() - 7); }, 1622},
        {"three bytes long", [](std::vector<u8>& b) { b.resize(3); }, 1622},
        {"header past the end",
         [&](std::vector<u8>& b) { put(b, static_cast<u32>(b.size() - 4), 0x7FFFFFF0u); }, 1622},
        {"header too near the end",
         [&](std::vector<u8>& b) { put(b, static_cast<u32>(b.size() - 4), static_cast<u32>(b.size() - 40)); },
         1622},
        {"directory past the end", [&](std::vector<u8>& b) { put(b, descriptor, 0xFFFFFF00u); }, 1622},
        {"directory longer than the file", [&](std::vector<u8>& b) { put(b, descriptor + 8, 0x40000000u); },
         1622},
        {"directory not whole entries", [&](std::vector<u8>& b) { put(b, descriptor + 8, 6 * 32 + 5); },
         1622},
        {"quality absent", [&](std::vector<u8>& b) { put(b, descriptor + 8, 0); }, 1622},
        {"sample past the end", [&](std::vector<u8>& b) { put(b, directory + 3 * 32 + 18, 0x10000000u); },
         1622},
        {"sample longer than the file",
         [&](std::vector<u8>& b) { put(b, directory + 3 * 32 + 26, 0xFFFFFFF0u); }, 1622},
        {"base offset wraps the sample", [&](std::vector<u8>& b) { put(b, descriptor + 4, 0xFFFFFFFFu); },
         1622},
        {"a quality code not in the list", [](std::vector<u8>&) {}, 1234},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.damage(bytes);
        write_bytes(sound / "SOUND.DAT", bytes);
        report_error_reset();
        EXPECT_EQ(
            load(3 * sndheap_test_image_bytes(kFrames), "SOUND\\SOUND.DAT", "SOUND\\SPEECH.DAT", c.quality),
            0)
            << c.what;
        EXPECT_EQ(sound_banks[kSoundBankEffects].file, -1) << c.what;
        EXPECT_EQ(sound_banks[kSoundBankSpeech].file, -1) << c.what;
        EXPECT_EQ(two_banks_loaded, 0) << c.what;
        EXPECT_EQ(sound_sample_heap, nullptr) << c.what;
        EXPECT_NE(std::string(report_error_last()).find("SOUND\\SOUND.DAT"), std::string::npos) << c.what;
        EXPECT_EQ(sound_bank_play_sample(1, 1, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr) << c.what;
    }
    // The good bank again, and a speech bank that is missing or leaves no room for the heap.
    write_bytes(sound / "SOUND.DAT", good);
    EXPECT_EQ(load(3 * sndheap_test_image_bytes(kFrames)), 1);
    EXPECT_EQ(load(3 * sndheap_test_image_bytes(kFrames), "SOUND\\SOUND.DAT", "SOUND\\NONE.DAT"), 0);
    EXPECT_EQ(sound_banks[kSoundBankEffects].file, -1);
    ZtMemoryFree(area);
    area = static_cast<u8*>(ZtMemoryAlloc((kEffects + 1) * kSoundBankEntryBytes + 40));
    EXPECT_EQ(sound_banks_load(area, (kEffects + 1) * kSoundBankEntryBytes + 40, "SOUND\\SOUND.DAT",
                               "SOUND\\SPEECH.DAT", 1622),
              0);
}

TEST_F(SoundHeapBanks, ASampleIsReadOnFirstPlayAndSharedByItsVoices) {
    ASSERT_EQ(load(3 * sndheap_test_image_bytes(kFrames)), 1);
    EXPECT_EQ(sound_sample_heap->blocks_in_use, 0);
    SampleVoice* a = sound_bank_play_sample(4001, 2, 100, 64, 100, 0, 1, kSoundBankEffects);
    ASSERT_NE(a, nullptr);
    HeapBlock* block = block_of(2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->owner, 2);
    EXPECT_EQ(block->size, sndheap_test_image_bytes(kFrames));
    // The block holds the sample's bytes as the bank file has them (level 200).
    const u8* data = heapmgr_block_data(sound_sample_heap, block);
    EXPECT_EQ(std::memcmp(data, "RIFF", 4), 0);
    EXPECT_EQ(data[44] | data[45] << 8, 200);
    EXPECT_EQ(a->caller_flags, kVoiceBankSample);
    EXPECT_TRUE(locked(2));
    // A second emitter's play of the same sample reads nothing more.
    SampleVoice* b = sound_bank_play_sample(4002, 2, 100, 64, 100, 0, 1, kSoundBankEffects);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(sound_sample_heap->blocks_in_use, 1);
    EXPECT_EQ(block_of(2), block);
    // Released on one emitter, it stays locked while the other plays it.
    sound_bank_release_sample(4001, 2, kSoundBankEffects);
    EXPECT_TRUE(locked(2));
    sound_bank_release_sample(4002, 2, kSoundBankEffects);
    EXPECT_FALSE(locked(2));
    EXPECT_EQ(block_of(2), block); // still resident
    // A speech sample carries the speech mark and an owner index after the effects.
    SampleVoice* s = sound_bank_play_sample(4003, 1, 100, 64, 100, 0, 1, kSoundBankSpeech);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->caller_flags, kVoiceBankSample | kVoiceSpeech);
    EXPECT_EQ(block_of(1, kSoundBankSpeech)->owner, kEffects + 1 + 1);
    EXPECT_EQ(block_of(1), nullptr); // effects sample 1 is another sample
    // Numbers outside the bank play nothing.
    EXPECT_EQ(sound_bank_play_sample(4001, 0, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    EXPECT_EQ(sound_bank_play_sample(4001, kEffects + 1, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    EXPECT_EQ(sound_bank_play_sample(4001, -3, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
}

TEST_F(SoundHeapBanks, AFullHeapEvictsTheOldestSampleThatDoesNotPlay) {
    // Room for two samples and a half.
    ASSERT_EQ(load(5 * sndheap_test_image_bytes(kFrames) / 2), 1);
    ASSERT_NE(sound_bank_play_sample(4001, 1, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    ASSERT_NE(sound_bank_play_sample(4001, 2, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    // Both play: a third finds no room and evicts neither.
    EXPECT_EQ(sound_bank_play_sample(4001, 3, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    EXPECT_NE(block_of(1), nullptr);
    EXPECT_NE(block_of(2), nullptr);
    EXPECT_EQ(block_of(3), nullptr);
    // Both end; the frame's lock pass frees them for eviction and clears their voices' marks.
    play_out();
    sound_heap_lock_playing();
    EXPECT_FALSE(locked(1));
    EXPECT_FALSE(locked(2));
    for (SampleVoice* v = voice_table_first(); v <= voice_table_last(); ++v) EXPECT_EQ(v->caller_flags, 0);
    // Sample 1 was used last: 2 is now the oldest. Playing 3 evicts 2 only.
    ASSERT_NE(sound_bank_play_sample(4001, 1, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    ASSERT_NE(sound_bank_play_sample(4001, 3, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    EXPECT_NE(block_of(1), nullptr);
    EXPECT_EQ(block_of(2), nullptr);
    EXPECT_NE(block_of(3), nullptr);
    EXPECT_EQ(heapmgr_check(sound_sample_heap), 1);
    // 1 and 3 play; 2 cannot come back until one of them ends.
    EXPECT_EQ(sound_bank_play_sample(4001, 2, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    play_out();
    sound_heap_lock_playing();
    // Played again, 2 is read anew from its bank.
    ASSERT_NE(sound_bank_play_sample(4001, 2, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    const HeapBlock* again = block_of(2);
    ASSERT_NE(again, nullptr);
    const u8* data = heapmgr_block_data(sound_sample_heap, again);
    EXPECT_EQ(data[44] | data[45] << 8, 200);
    EXPECT_EQ(heapmgr_check(sound_sample_heap), 1);
}

TEST_F(SoundHeapBanks, ASampleLargerThanTheArenaNeverPlays) {
    write_bytes(sound / "SOUND.DAT", sound_dat({wav16(std::vector<s16>(kFrames, 1), 22050),
                                                wav16(std::vector<s16>(3 * kFrames, 2), 22050)},
                                               {2}));
    ASSERT_EQ(load(2 * sndheap_test_image_bytes(kFrames)), 1);
    ASSERT_NE(sound_bank_play_sample(4001, 1, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    play_out();
    sound_heap_lock_playing();
    EXPECT_EQ(sound_bank_play_sample(4001, 2, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
    // The attempt evicted what it could.
    EXPECT_EQ(block_of(1), nullptr);
    EXPECT_EQ(sound_sample_heap->blocks_in_use, 0);
}

TEST_F(SoundHeapBanks, OneBankAloneRefusesTheSpeechBank) {
    ZtMemoryFree(area);
    const u32 size = area_for(3 * sndheap_test_image_bytes(kFrames));
    area = static_cast<u8*>(ZtMemoryAlloc(size));
    ASSERT_EQ(sound_bank_load_single(area, size, "SOUND\\SOUND.DAT", 1622), 1);
    EXPECT_EQ(two_banks_loaded, 0);
    EXPECT_EQ(sound_sample_heap->descriptor_count, kEffects + 1);
    report_error_reset();
    EXPECT_EQ(sound_bank_play_sample(4001, 1, 100, 64, 100, 0, 1, kSoundBankSpeech), nullptr);
    EXPECT_NE(
        std::string(report_error_last()).find("Trying to use two sound banks when only one has been set up"),
        std::string::npos);
    EXPECT_EQ(sound_bank_priority(1, kSoundBankSpeech), 0);
    EXPECT_EQ(sound_bank_load_sample(100, 1, 0, kSoundBankSpeech), nullptr);
    EXPECT_EQ(report_error_count(), 3u);
    EXPECT_NE(sound_bank_play_sample(4001, 1, 100, 64, 100, 0, 1, kSoundBankEffects), nullptr);
}

} // namespace
