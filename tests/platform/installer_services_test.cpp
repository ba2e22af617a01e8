// The machine services the installer asks for: free disk space in DOS's words, the disk
// cache that is never there, conventional memory, the environment, driver images with
// their detection, and the AWE32 probe.
#include "platform/disk.h"
#include "platform/dos_memory.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/sound_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Just C gets a folder, so D can serve as the missing drive. The host's directory is not moved,
// and as it lies on no drive of this tree, C is the current one.
struct InstallerDrive : ::testing::Test {
    fs::path root;
    void SetUp() override {
        char name[] = "/tmp/vorlak-disk-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        fs::create_directories(root / "C");
        ::setenv("VORLAK_ROOT", root.c_str(), 1);
        platform::files_reset();
    }
    void TearDown() override {
        ::unsetenv("VORLAK_ROOT");
        ::unsetenv("VORLAK_DISK_FREE_KB");
        // Comes after the variables are unset, so the mapping that later tests inherit does not
        // point into the removed tree.
        platform::files_reset();
        fs::remove_all(root);
    }
};

TEST_F(InstallerDrive, FreeSpaceIsDosAnswerInClustersOf32K) {
    platform::DiskFree f{};
    // Drives count from 1 for A here and 0 means the current one, so C is 3, where drive_current
    // calls it 2. A cluster is 512 * 64 = 32768 bytes.
    ASSERT_TRUE(platform::disk_free_space(3, &f));
    EXPECT_EQ(f.bytes_per_sector, 512);
    EXPECT_EQ(f.sectors_per_cluster, 64);
    EXPECT_LE(f.available_clusters, f.total_clusters);
    // The current drive (C) answers the same.
    platform::DiskFree current{};
    ASSERT_TRUE(platform::disk_free_space(0, &current));
    EXPECT_EQ(current.total_clusters, f.total_clusters);
    // A drive without a folder has no answer.
    EXPECT_FALSE(platform::disk_free_space(4, &f));
    // 27 lies past Z, the 26th letter.
    EXPECT_FALSE(platform::disk_free_space(27, &f));
}

TEST_F(InstallerDrive, ASettingMakesTheDiskNearlyFull) {
    // Kilobytes divide by 32 and round down, so 31 gives 0 and 64 gives 2. 100000000 would give
    // 3125000 clusters, more than 16 bits hold, and is capped at 0xFFFF.
    const struct {
        const char* kb;
        u16 clusters;
    } cases[] = {{"0", 0}, {"31", 0}, {"64", 2}, {"100000000", 0xFFFF}};
    for (const auto& c : cases) {
        ::setenv("VORLAK_DISK_FREE_KB", c.kb, 1);
        platform::DiskFree f{};
        // The setting changes on each round with no files_reset between, so it has to be read at
        // every call.
        ASSERT_TRUE(platform::disk_free_space(3, &f)) << c.kb;
        EXPECT_EQ(f.available_clusters, c.clusters) << c.kb << " KB free";
    }
}

TEST(InstallerMachine, TheDiskCacheIsNeverPresent) {
    EXPECT_FALSE(platform::disk_cache_present());
    platform::disk_cache_flush();
}

TEST(InstallerMachine, ConventionalMemoryIsHandedOutAndTakenBack) {
    // Sizes are checked against this starting figure, not a fixed one, so the test does not depend
    // on how much memory there is.
    const u32 before = platform::dos_memory_available();
    const platform::DosBlock a = platform::dos_memory_allocate(8000);
    ASSERT_NE(a.memory, nullptr);
    EXPECT_NE(a.selector, 0);
    EXPECT_EQ(platform::dos_memory_available(), before - 8000);
    // More than is left fails, and so does nothing at all.
    EXPECT_EQ(platform::dos_memory_allocate(before).memory, nullptr);
    EXPECT_EQ(platform::dos_memory_allocate(0).memory, nullptr);
    EXPECT_TRUE(platform::dos_memory_free(a.selector));
    // A selector stops being valid once its block is freed, and 0 stands for no block.
    EXPECT_FALSE(platform::dos_memory_free(a.selector)) << "freed twice";
    EXPECT_FALSE(platform::dos_memory_free(0));
    EXPECT_EQ(platform::dos_memory_available(), before);
}

TEST(InstallerMachine, TheEnvironmentIsTheHosts) {
    // Preset so that the failed lookup can be seen to leave the output untouched.
    std::string v = "kept";
    ::unsetenv("VORLAK_TEST_VARIABLE");
    EXPECT_FALSE(platform::environment_get("VORLAK_TEST_VARIABLE", &v));
    EXPECT_EQ(v, "kept");
    ::setenv("VORLAK_TEST_VARIABLE", "A220 I5", 1);
    ASSERT_TRUE(platform::environment_get("VORLAK_TEST_VARIABLE", &v));
    EXPECT_EQ(v, "A220 I5");
    ::unsetenv("VORLAK_TEST_VARIABLE");
}

// A driver image as this machine's drivers are laid out.
std::vector<u8> driver(const char* signature, platform::DriverCard card,
                       std::vector<platform::DriverIo> configurations = {}) {
    // The layout is a 7-byte signature without terminator, the version at 8 with its low byte
    // first (0x112), the configuration count at 0x10, the entries from 0x12, the card at 0x40 and
    // then the name. At 8 bytes each, five entries end at 0x3A; a sixth would run into the card
    // byte.
    std::vector<u8> image(0x100, 0);
    std::memcpy(image.data(), signature, 7);
    image[8] = 0x12;
    image[9] = 0x01;
    image[0x10] = static_cast<u8>(configurations.size());
    for (size_t i = 0; i < configurations.size(); ++i) {
        // Four 16-bit words make up an entry; the fifth member of DriverIo has no place in the
        // image.
        const s16 words[4] = {configurations[i].port, configurations[i].irq, configurations[i].dma_8_bit,
                              configurations[i].dma_16_bit};
        std::memcpy(&image[0x12 + 8 * i], words, 8);
    }
    image[0x40] = card;
    std::strcpy(reinterpret_cast<char*>(&image[platform::kDriverNameOffset]), "A card");
    return image;
}

TEST(InstallerDrivers, ImagesAreReadOrRefused) {
    platform::DriverImage d{};
    // The signature decides between digital and MIDI and is matched without regard to case, as the
    // lower-case MIDI image shows. An unknown ending such as XYZ is refused, and so is a length
    // one below the minimum, even with a good signature.
    const auto sb = driver("AIL3DIG", platform::DC_SOUND_BLASTER, {{0x220, 7, 1, 5, {}}});
    ASSERT_TRUE(platform::driver_image_read(sb.data(), static_cast<u32>(sb.size()), &d));
    EXPECT_TRUE(d.digital);
    EXPECT_EQ(d.version, 0x112u);
    EXPECT_EQ(d.card, platform::DC_SOUND_BLASTER);
    ASSERT_EQ(d.configurations, 1);
    EXPECT_EQ(d.configuration[0].irq, 7);
    const auto midi = driver("ail3mdi", platform::DC_MPU401);
    ASSERT_TRUE(platform::driver_image_read(midi.data(), static_cast<u32>(midi.size()), &d));
    EXPECT_FALSE(d.digital);
    const auto other = driver("AIL3XYZ", platform::DC_NONE);
    EXPECT_FALSE(platform::driver_image_read(other.data(), static_cast<u32>(other.size()), &d));
    EXPECT_FALSE(platform::driver_image_read(sb.data(), platform::kDriverImageMinimum - 1, &d)) << "short";
    EXPECT_FALSE(platform::driver_image_read(nullptr, 0, &d));
}

TEST(InstallerDrivers, CardsAreDetectedOrFoundAtTheirSettings) {
    ::unsetenv("BLASTER");
    const auto sb = driver("AIL3DIG", platform::DC_SOUND_BLASTER);
    const auto mpu = driver("AIL3MDI", platform::DC_MPU401);
    const auto awe = driver("AIL3MDI", platform::DC_AWE32);
    const auto none = driver("AIL3DIG", platform::DC_NONE);
    // A setting of -1 asks for detection.
    const platform::DriverIo detect{-1, -1, -1, -1, {}};
    // The last two columns are what driver_last_io should report. It is filled even when the
    // installation fails: a wrong port 0x260 comes back as given, and a card that is not found
    // leaves -1. With BLASTER set to A240 I7, detection gives port 0x240 and IRQ 7 in place of
    // 0x220 and 5. The rows point at the images above, which have to outlive the table.
    const struct {
        const char* what;
        const std::vector<u8>* image;
        const char* blaster; // null: unset
        platform::DriverIo io;
        bool installs;
        s16 port, irq;
    } cases[] = {
        {"sound blaster detected at its usual place", &sb, nullptr, detect, true, 0x220, 5},
        {"sound blaster detected where BLASTER says", &sb, "A240 I7 D3 H6", detect, true, 0x240, 7},
        {"sound blaster configured right", &sb, nullptr, {0x220, 5, 1, 5, {}}, true, 0x220, 5},
        {"sound blaster configured at the wrong port", &sb, nullptr, {0x260, 5, 1, 5, {}}, false, 0x260, 5},
        {"sound blaster configured at the wrong IRQ", &sb, nullptr, {0x220, 9, 1, 5, {}}, false, 0x220, 9},
        {"MPU-401 detected", &mpu, nullptr, detect, true, 0x330, -1},
        {"MPU-401 at another port", &mpu, nullptr, {0x300, -1, -1, -1, {}}, false, 0x300, -1},
        {"no AWE32 is fitted", &awe, nullptr, detect, false, -1, -1},
        {"a driver of no card always installs", &none, nullptr, {0x280, 2, 0, 7, {}}, true, 0x280, 2},
    };
    for (const auto& c : cases) {
        if (c.blaster)
            ::setenv("BLASTER", c.blaster, 1);
        else
            ::unsetenv("BLASTER");
        const int handle =
            platform::driver_install_image(c.image->data(), static_cast<u32>(c.image->size()), &c.io);
        // A handle of 0 means nothing was installed.
        EXPECT_EQ(handle != 0, c.installs) << c.what;
        EXPECT_EQ(platform::driver_last_io().port, c.port) << c.what;
        EXPECT_EQ(platform::driver_last_io().irq, c.irq) << c.what;
        // Also reached with handle 0 on the rows that do not install, so driver_uninstall has to
        // accept that. Uninstalling on each round keeps one row's driver out of the next.
        platform::driver_uninstall(handle);
    }
    ::unsetenv("BLASTER");
    // Null settings detect too; a refused image installs nothing.
    const int h = platform::driver_install_image(sb.data(), static_cast<u32>(sb.size()), nullptr);
    EXPECT_NE(h, 0);
    platform::driver_uninstall(h);
    // Ten bytes are fewer than a driver image needs, so the good signature at the front does not
    // help.
    EXPECT_EQ(platform::driver_install_image(sb.data(), 10, nullptr), 0);
}

TEST(InstallerDrivers, NoAwe32AnswersAtAnyPort) {
    // The probe takes three ports, 0x400 apart: for 0x620 these are 0x620, 0xA20 and 0xE20. A
    // result other than 0 means no card answered, the reverse of a true or false answer.
    for (u16 base : {0x620, 0x640, 0x660, 0x680})
        EXPECT_NE(
            platform::awe32_detect(base, static_cast<u16>(base + 0x400), static_cast<u16>(base + 0x800)), 0)
            << std::hex << base;
}

} // namespace
