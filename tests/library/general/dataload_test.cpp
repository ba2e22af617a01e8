/*
 * Loads lists of files and plain buffers into the memory pool and checks the pointers, lengths,
 * error codes and block counts that come back. Each test gets a temporary directory tree that
 * stands in for the game's disk, with a plain, an empty and a packed file. The path goes from a
 * list entry through the file name hook to the file, then into a pool block whose start and end
 * are written through the entry's pointers. Pool, hook and root are global, so the fixture resets
 * them on both sides of a test.
 */
#include "library/general/dataload.h"

#include "library/dos/memory.h"
#include "platform/files.h"
#include "tests/library/general/rnc_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct DataLoad : ::testing::Test {
    fs::path root;
    fs::path saved_cwd;
    std::string text = "creature data\n";
    std::string unpacked;

    void SetUp() override {
        saved_cwd = fs::current_path();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a string literal.
        char name[] = "/tmp/vorlak-dataload-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = fs::canonical(name);
        fs::create_directories(root / "C" / "GAME" / "DATA");
        setenv("VORLAK_ROOT", root.c_str(), 1);
        fs::current_path(root / "C");
        platform::files_reset();
        write("GAME/DATA/TEXT.DAT", text);
        write("GAME/DATA/EMPTY.DAT", "");
        rnc_test::Writer w;
        w.flat_tables();
        w.runs(2);
        w.run("ab");
        // The match reaches back 2 bytes but copies 600, so it reads bytes it has just written
        // itself. "ab" grows to 602 alternating bytes, and the closing "c" makes 603.
        w.match(2, 600);
        w.run("c");
        unpacked = std::string(602, 'a');
        for (size_t i = 1; i < 602; i += 2) unpacked[i] = 'b';
        unpacked += "c";
        const std::vector<uint8_t> f = w.file(static_cast<uint32_t>(unpacked.size()), 1);
        write("GAME/DATA/PACKED.DAT", std::string(f.begin(), f.end()));
        ZtMemoryReset();
        ZtMemorySetup();
        ZtDataLoadSetModifyFilenameFunction(nullptr);
    }
    void TearDown() override {
        ZtDataLoadSetModifyFilenameFunction(nullptr);
        ZtMemoryReset();
        // The directory is left before it is deleted, or the process would stay in one that no
        // longer exists.
        fs::current_path(saved_cwd);
        fs::remove_all(root);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / "C" / name, std::ios::binary) << bytes;
    }
};

// The game's hook: the install path in front of file names, "*" names unchanged.
const char* install_path_hook(ZkLoadFiles* entry) {
    // The buffer is static because its address is returned. The name holds only until the next
    // call.
    static char name[160];
    if (entry->name[0] == '*') return entry->name;
    std::snprintf(name, sizeof name, "%s\\%s", "\\GAME", entry->name);
    return name;
}

TEST_F(DataLoad, LoadsFilesPackedFilesAndBuffers) {
    u8* text_start = nullptr;
    u8* text_end = nullptr;
    u8* packed_start = nullptr;
    u8* packed_end = nullptr;
    u8* screen = nullptr;
    u8* low = nullptr;
    // An empty name ends the list. For a "*" entry the length is given by the caller, while for a
    // file it is filled in by the load. The fourth entry asks for the first file again in lower
    // case, so names must match regardless of case.
    ZkLoadFiles list[] = {
        {"DATA\\TEXT.DAT", &text_start, &text_end, 0, 0},
        {"DATA\\PACKED.DAT", &packed_start, &packed_end, 0, 0},
        {"*W_SCREEN", &screen, nullptr, 64000, 0},
        {"DATA\\text.dat", &low, nullptr, 0, kZtDataLowMemory},
        {"", nullptr, nullptr, 0, 0},
    };
    ZtDataLoadSetModifyFilenameFunction(install_path_hook);
    EXPECT_EQ(ZtDataLoadAll(list), 0);
    ASSERT_NE(text_start, nullptr);
    EXPECT_EQ(list[0].length, text.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text_start), text.size()), text);
    EXPECT_EQ(text_end, text_start + text.size());
    ASSERT_NE(packed_start, nullptr);
    // The length stored for a packed file is the unpacked size, 603, not its size on disk.
    EXPECT_EQ(list[1].length, unpacked.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packed_start), unpacked.size()), unpacked);
    EXPECT_EQ(packed_end, packed_start + unpacked.size());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(list[2].length, 64000u);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(screen[i], 0);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(_ztMemory.blocks_in_use(), 4);
    const u32 in_use = _ztMemAllocation;
    // Loading again frees the first blocks: still one block per entry.
    EXPECT_EQ(ZtDataLoadAll(list), 0);
    EXPECT_EQ(_ztMemory.blocks_in_use(), 4);
    EXPECT_EQ(_ztMemAllocation, in_use);
    // Freeing also clears the callers' start and end pointers, so none is left pointing into the
    // pool.
    EXPECT_EQ(ZtDataFreeAll(list), 1);
    EXPECT_EQ(_ztMemory.blocks_in_use(), 0);
    EXPECT_EQ(text_start, nullptr);
    EXPECT_EQ(text_end, nullptr);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(low, nullptr);
}

TEST_F(DataLoad, FailuresAreCountedAndTheRestLoads) {
    u8* a = nullptr;
    u8* missing = reinterpret_cast<u8*>(&a); // not the pool's: cleared all the same
    u8* missing_end = reinterpret_cast<u8*>(&a);
    u8* empty = nullptr;
    u8* huge = nullptr;
    ZkLoadFiles list[] = {
        {"\\GAME\\DATA\\NONE.DAT", &missing, &missing_end, 0, 0},
        {"\\GAME\\DATA\\TEXT.DAT", &a, nullptr, 0, 0},
        {"\\GAME\\DATA\\EMPTY.DAT", &empty, nullptr, 0, 0},
        {"*HUGE", &huge, nullptr, 0xA0000, kZtDataLowMemory},
        {"", nullptr, nullptr, 0, 0},
    };
    // The missing file, the empty file and the 655360-byte low memory buffer fail. The good file
    // between them must still load, so a failure cannot end the loop.
    EXPECT_EQ(ZtDataLoadAll(list), 3);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(missing_end, nullptr);
    EXPECT_EQ(list[0].length, 0u);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(huge, nullptr);
    // The single calls tell the causes apart: a file that is missing or empty gives the file code,
    // a block that cannot be had gives the allocation code.
    EXPECT_EQ(ZtDataLoad(&list[0]), kZtDataFileFailed);
    EXPECT_EQ(ZtDataLoad(&list[2]), kZtDataFileFailed);
    EXPECT_EQ(ZtDataLoad(&list[3]), kZtDataAllocationFailed);
    EXPECT_EQ(ZtDataLoad(&list[1]), 1);
    // With the pool full, a file entry cannot get its block.
    std::vector<void*> blocks;
    while (void* b = ZtMemoryAlloc(16)) blocks.push_back(b);
    // The loop above ran until the pool gave null. A fresh entry is used because loading one that
    // already has a block would free that block first and make room.
    u8* b = nullptr;
    ZkLoadFiles one[] = {{"\\GAME\\DATA\\TEXT.DAT", &b, nullptr, 0, 0}, {"", nullptr, nullptr, 0, 0}};
    EXPECT_EQ(ZtDataLoad(&one[0]), kZtDataAllocationFailed);
    EXPECT_EQ(b, nullptr);
    // Only the list's blocks are returned here; the ones taken to fill the pool go with the reset
    // in TearDown.
    ZtDataFreeAll(list);
}

TEST_F(DataLoad, APackedFileThatFailsToUnpackFreesItsBlock) {
    rnc_test::Writer w;
    w.flat_tables();
    w.runs(1);
    w.run("abc");
    const std::vector<uint8_t> f = w.file(300, 1); // says 300 bytes, makes 3
    write("GAME/DATA/BAD.DAT", std::string(f.begin(), f.end()) + std::string(300, ' '));
    u8* start = nullptr;
    u8* end = nullptr;
    ZkLoadFiles entry = {"\\GAME\\DATA\\BAD.DAT", &start, &end, 0, 0};
    EXPECT_EQ(ZtDataLoad(&entry), kZtDataFileFailed);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(entry.length, 0u);
    // Nothing else was loaded, so a count of 0 proves that the block taken for unpacking was given
    // back.
    EXPECT_EQ(_ztMemory.blocks_in_use(), 0);
}

TEST_F(DataLoad, HookAndDefault) {
    ZkLoadFiles entry = {"X.DAT", nullptr, nullptr, 0, 0};
    EXPECT_STREQ(modify_data_load_filename_function(&entry), "X.DAT");
    ZtDataLoadSetModifyFilenameFunction(install_path_hook);
    EXPECT_STREQ(modify_data_load_filename_function(&entry), "\\GAME\\X.DAT");
    // Setting the default function by name has the same effect as setting null: the entry's name
    // passes unchanged.
    ZtDataLoadSetModifyFilenameFunction(_defaultModifyDataLoadFilename);
    EXPECT_STREQ(modify_data_load_filename_function(&entry), "X.DAT");
    // An entry with no pointers to clear can be freed too, and that counts as success.
    EXPECT_EQ(ZtDataFree(&entry), 1);
}

} // namespace
