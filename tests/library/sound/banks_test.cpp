/*
 * Checks that sound banks are loaded from SOUND.DAT and that damaged ones are refused. A test
 * builds the file in memory, writes it out, starts the sound system and then loads a bank,
 * comparing return values, log lines and sample images. The fixture keeps the written bytes, so a
 * test can find a field through the table offset in the last four bytes and overwrite it. Damage
 * is mostly done after the start, which works because loading reads the file again.
 */
#include "tests/library/sound/sound_fixture.h"

namespace {

using namespace sound_fixture;

struct SoundBanks : SoundTest {
    std::vector<u8> file;
    // Both data files must be on disk before sound_init runs.
    void start(const std::vector<u8>& bank, u16 type = 1622) {
        file = bank;
        write_bytes(sound / "SOUND.DAT", bank);
        write_bytes(sound / "MUSIC.DAT", music_dat({midi(2)}, {0}));
        SoundSettings s = settings(true);
        s.sound_type = type;
        sound_init(s);
    }
    u32 table() const {
        // The file ends with the offset of its table; the other offsets in these tests are counted
        // from there.
        u32 t;
        std::memcpy(&t, &file[file.size() - 4], 4);
        return t;
    }
    // Rewrites a u32 of the file.
    void patch(u32 at, u32 value) {
        // Changes the kept copy and writes the whole file again, so patches add up until the next
        // start.
        std::memcpy(&file[at], &value, 4);
        write_bytes(sound / "SOUND.DAT", file);
    }
};

TEST_F(SoundBanks, TheDirectoryGivesEachSample) {
    const auto imgs = images(3, 50);
    start(sound_dat(imgs, {2}));
    ASSERT_TRUE(sound_is_installed());
    EXPECT_EQ(sound_bank_current(), -1);
    EXPECT_EQ(sound_load_bank(0), 0);
    EXPECT_TRUE(logged("TW42 - load sound bank 0\n"));
    EXPECT_TRUE(logged("TW45 - load sound bank - passed\n"));
    EXPECT_EQ(sound_bank_sample_count(), 3);
    EXPECT_EQ(sound_bank_current(), 0);
    // Samples are numbered from 1, hence the k - 1 for the vector; 0 and one past the last give
    // null.
    for (int k = 1; k <= 3; ++k) {
        u32 size = 0;
        const u8* image = sound_bank_sample_image(k, &size);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(size, imgs[static_cast<size_t>(k - 1)].size());
        EXPECT_EQ(std::memcmp(image, imgs[static_cast<size_t>(k - 1)].data(), size), 0);
    }
    EXPECT_EQ(sound_bank_sample_image(0), nullptr);
    EXPECT_EQ(sound_bank_sample_image(4), nullptr);
    // A refused load leaves the bank in place: the count and the current bank stay as they were,
    // here and for the unknown bank below.
    EXPECT_EQ(sound_load_bank(0), 1);
    EXPECT_TRUE(logged("TW47 - load sound bank - failed - already loaded\n"));
    EXPECT_EQ(sound_bank_sample_count(), 3);
    EXPECT_EQ(sound_load_bank(1), 1);
    EXPECT_TRUE(logged("TW43 - load sound bank - failed - bank not found\n"));
    EXPECT_EQ(sound_bank_current(), 0);
}

TEST_F(SoundBanks, AllocationAnswers) {
    // The file offers only type index 2, which is the one 1622 uses, so 1644 is turned down just
    // like the unknown 1234.
    start(sound_dat(images(2), {2}));
    EXPECT_EQ(sound_bank_alloc(1622), 1);
    EXPECT_EQ(sound_bank_alloc(1644), -2);
    EXPECT_EQ(sound_bank_alloc(1234), -2);
    // Trailer sizes beyond any sensible bank: cannot allocate.
    patch(static_cast<u32>(file.size()) - 76 + 2 * 8, 0x7FFFFFFFu);
    // The answers differ by cause: 1 for a usable bank, 0 for sizes that cannot be allocated, -1
    // for no file, and -2 for a type not on offer or a file too short to read.
    EXPECT_EQ(sound_bank_alloc(1622), 0);
    fs::remove(sound / "SOUND.DAT");
    EXPECT_EQ(sound_bank_alloc(1622), -1);
    write_bytes(sound / "SOUND.DAT", {1, 2, 3});
    EXPECT_EQ(sound_bank_alloc(1622), -2);
}

TEST_F(SoundBanks, ATypeWhoseBankIsMissingFails) {
    // The trailer offers type 1644 but its bank record says the bank is absent.
    auto bank = sound_dat(images(2), {0, 2});
    u32 t;
    std::memcpy(&t, &bank[bank.size() - 4], 4);
    const u32 none = 0xFFFFFFFFu;
    // Records are 16 bytes each and start 18 bytes into the table. 1644 is index 0, so its second
    // word is at t + 22, and all ones there mark the bank as absent.
    std::memcpy(&bank[t + 18 + 0 * 16 + 4], &none, 4);
    start(bank, 1644);
    ASSERT_EQ(sound_get_sound_type(), 1644);
    EXPECT_EQ(sound_load_bank(0), 1);
    EXPECT_TRUE(logged("TW44 - load sound bank - failed - cannot allocate\n"));
    EXPECT_TRUE(sound_is_able()); // refused before the load began
}

TEST_F(SoundBanks, BadBanksAreRefused) {
    struct Case {
        const char* name;
        u32 at; // offset in the file, or from its end
        bool from_end;
        u32 value;
        // The case that raises the bank count asks for bank 5, which the false count would admit.
        u8 bank = 0;
    };
    const auto good = sound_dat(images(2), {2});
    u32 t;
    std::memcpy(&t, &good[good.size() - 4], 4);
    // The record for type index 2, at t + 50. Its four words are the directory offset, data
    // offset, directory size and data size, which the cases spoil one at a time.
    const u32 group = t + 18 + 2 * 16;
    const Case cases[] = {
        {"table beyond the file", 4, true, 0x10000000u},
        {"bank count beyond the records", t + 4, false, 0x00FF00FFu, 5},
        {"data block beyond the file", group + 4, false, 0x01000000u},
        {"directory beyond the file", group + 0, false, 0x01000000u},
        {"directory larger than its buffer", group + 8, false, 0x00100000u},
        {"data larger than its buffer", group + 12, false, 0x00100000u},
        {"a packed data block that does not unpack", 0, false, 0x01434E52u}, // "RNC", 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts afresh, and the log capture is set up again after the reset.
        sound_reset_for_tests();
        sound_log_capture(log, sizeof log);
        start(good);
        ASSERT_TRUE(sound_is_installed());
        // Patched only after the start, so that installing sees a good file and the load alone has
        // to notice the damage.
        patch(c.from_end ? static_cast<u32>(file.size()) - c.at : c.at, c.value);
        EXPECT_EQ(sound_load_bank(c.bank), 1);
        EXPECT_EQ(sound_bank_current(), -1);
        EXPECT_EQ(sound_bank_sample_image(1), nullptr);
    }
}

TEST_F(SoundBanks, WildEntriesGiveNoImage) {
    start(sound_dat(images(2, 10), {2}));
    u32 directory;
    std::memcpy(&directory, &file[table() + 18 + 2 * 16], 4);
    // Directory entries are 32 bytes apart, so sample 1 begins at 32, and its data offset is 18
    // bytes into the entry.
    patch(directory + 32 + 18, 0x7FFFFFFFu); // sample 1 beyond the data
    // The bank still loads; a bad entry costs only its own sample, when the image is asked for.
    EXPECT_EQ(sound_load_bank(0), 0);
    EXPECT_EQ(sound_bank_sample_image(1), nullptr);
    EXPECT_NE(sound_bank_sample_image(2), nullptr);
    // The chain passes over it.
    const s16 list[8] = {1, 2, 0, 0, 0, 0, 0, 0};
    // Nothing is compared afterwards: the call only has to cope with the sample that has no image.
    sample_play_chain(list);
}

TEST_F(SoundBanks, LoadingNeedsDigitalSound) {
    start(sound_dat(images(2), {2}));
    // Starts over with digital sound off while the good file stays on disk, so the settings are
    // the only reason left to refuse.
    sound_reset_for_tests();
    sound_log_capture(log, sizeof log);
    SoundSettings s = settings(false);
    sound_init(s);
    EXPECT_EQ(sound_load_bank(0), 1);
    EXPECT_TRUE(logged("TW47 - load sound bank - failed - LoadSounds disabled\n"));
    sound_shutdown();
    // After the shutdown the same call fails for a different reason, and the log tells the two
    // apart.
    EXPECT_EQ(sound_load_bank(0), 1);
    EXPECT_TRUE(logged("TW47 - load sound bank - failed - Sound not installed\n"));
}

} // namespace
