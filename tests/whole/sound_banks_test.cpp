// The built data set's sample banks as the game reads them: both directories load into the
// smallest sound area the game allocates, and every sample number the game plays is there
// and plays.
#include "game/interface/sndheap.h"
#include "library/dos/memory.h"
#include "library/sound/sound.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The highest numbers the game plays: effects samples and announcements.
constexpr s16 kBuiltBanksEffects = 823;
constexpr s16 kBuiltBanksSpeech = 125;

// The shared data set is only read here; the game's own sound start in its installed tree.
class BuiltSoundBanks : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path shared = VORLAK_DATA_SET_DIR;
        ASSERT_TRUE(fs::exists(fs::path(shared.string() + ".built")))
            << "no data set at " << shared << ": run the tests through ctest";
        saved_cwd_ = fs::current_path();
        fs::current_path(shared / "C" / "VORLAK");
        setenv("VORLAK_ROOT", shared.c_str(), 1);
        setenv("VORLAK_AUDIO", "headless", 1);
        setenv("VORLAK_SOUNDFONT", "none", 1);
        platform::files_reset();
        platform::clock_use_virtual(true);
        SoundSettings s;
        sound_settings_set_defaults(s);
        s.sound_path = sound_settings_text("SOUND");
        s.music_path = sound_settings_text("SOUND");
        s.driver_path = sound_settings_text("SOUND");
        s.sound_type = 1622;
        s.load_sounds_off = 1;
        sound_init(s);
        platform::audio_follow_clock(false);
    }
    void TearDown() override {
        sound_banks_close();
        ZtMemoryFree(area_);
        sound_reset_for_tests();
        platform::audio_follow_clock(true);
        platform::clock_use_virtual(false);
        fs::current_path(saved_cwd_);
        unsetenv("VORLAK_ROOT");
        unsetenv("VORLAK_SOUNDFONT");
        platform::files_reset();
    }
    u8* area_ = nullptr;
    fs::path saved_cwd_;
};

TEST_F(BuiltSoundBanks, EverySampleTheGamePlaysIsInItsBankAndPlays) {
    ASSERT_TRUE(sound_is_installed());
    constexpr u32 kSmallestArea = 1u << 20; // memory class 8
    area_ = static_cast<u8*>(ZtMemoryAlloc(kSmallestArea));
    ASSERT_EQ(sound_banks_load(area_, kSmallestArea, "SOUND\\SOUND.DAT", "SOUND\\SPEECH.DAT", 1622), 1);
    ASSERT_GT(sound_banks[kSoundBankEffects].count, kBuiltBanksEffects);
    ASSERT_GT(sound_banks[kSoundBankSpeech].count, kBuiltBanksSpeech);
    struct Bank {
        u8 bank;
        s16 last;
    };
    for (const Bank b :
         {Bank{kSoundBankEffects, kBuiltBanksEffects}, Bank{kSoundBankSpeech, kBuiltBanksSpeech}}) {
        for (s16 n = 1; n <= b.last; ++n) {
            const SoundBankEntry* e = sound_bank_entry(n, b.bank);
            ASSERT_NE(e, nullptr) << int{b.bank} << " " << n;
            EXPECT_GT(e->size, 44u) << int{b.bank} << " " << n;
            EXPECT_LT(e->priority, 255u) << int{b.bank} << " " << n;
            // Each sample fits the heap of the smallest area, and plays.
            SampleVoice* v = sound_bank_play_sample(4001, n, 100, 64, 100, 0, 1, b.bank);
            ASSERT_NE(v, nullptr) << int{b.bank} << " " << n;
            EXPECT_EQ(std::memcmp(heapmgr_block_data(sound_sample_heap, e->block), "RIFF", 4), 0);
            sound_bank_release_sample(4001, n, b.bank);
        }
    }
    EXPECT_EQ(heapmgr_check(sound_sample_heap), 1);
}

} // namespace
