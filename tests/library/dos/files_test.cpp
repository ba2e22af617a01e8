/*
 * Drives the DOS-style file and directory layer against a real temporary folder that stands in for
 * drive C. The fixture points the VORLAK_ROOT variable and the current directory at that folder,
 * then resets the platform's file state and the error log. Its write and read helpers go round the
 * layer through the standard library, so a test can prepare files and check results from outside.
 * Packed files are built in memory, written to disk and loaded through the same calls as plain
 * ones.
 */
#include "library/dos/files.h"

#include "library/general/log.h"
#include "library/general/rnc.h"
#include "tests/library/general/rnc_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drive C in a folder of our own, the host's current directory (and so the DOS one) at
// its root.
struct Files : ::testing::Test {
    fs::path root;
    fs::path c;
    fs::path saved_cwd;

    void SetUp() override {
        saved_cwd = fs::current_path();
        // mkdtemp writes the unique suffix over the six X's in place, so this must be a writable
        // array, not a pointer to a literal.
        char name[] = "/tmp/vorlak-ztfiles-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = fs::canonical(name);
        c = root / "C";
        fs::create_directories(c);
        setenv("VORLAK_ROOT", root.c_str(), 1);
        fs::current_path(c);
        platform::files_reset();
        ZtErrorLogReset();
        ZtErrorLogSetup(nullptr, "ERROR.LOG", 0);
    }
    void TearDown() override {
        // Leave the folder before deleting it, or the process would stay in a directory that no
        // longer exists.
        fs::current_path(saved_cwd);
        fs::remove_all(root);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
    }
    void write(const fs::path& p, const std::string& text) {
        // Making the parents first lets a test name a file in a folder that is not there yet, such
        // as SAVE in FindFillsTheRecord.
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a test opens it.
        std::ofstream(p, std::ios::binary) << text;
    }
    void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
        write(p, std::string(bytes.begin(), bytes.end()));
    }
    std::string read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

TEST_F(Files, OpenModes) {
    // Mode 2 on a missing file fails and creates nothing; mode 1 creates it.
    EXPECT_EQ(ZtFileOpen("A.DAT", kZtFileRead), -1);
    EXPECT_FALSE(fs::exists(c / "A.DAT"));
    s32 h = ZtFileOpen("A.DAT", kZtFileReadWrite);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ZtFileWrite(h, "abcdef", 6), 6);
    EXPECT_EQ(ZtFileClose(h), 1);
    EXPECT_EQ(ZtFileClose(h), -1);
    // Mode 1 on an existing file keeps it; mode 0 empties it.
    h = ZtFileOpen("a.dat", kZtFileReadWrite);
    // The lower-case name reaches the same A.DAT, and its end is still at the six bytes written
    // above.
    EXPECT_EQ(ZtFileSeek(h, 0, kZtSeekEnd), 6);
    ZtFileClose(h);
    h = ZtFileOpen("A.DAT", kZtFileNew);
    EXPECT_EQ(ZtFileSeek(h, 0, kZtSeekEnd), 0);
    ZtFileClose(h);
    EXPECT_EQ(ZtFileOpen("A.DAT", 3), -1);
    // Read only: writing is refused.
    h = ZtFileOpen("A.DAT", kZtFileRead);
    EXPECT_EQ(ZtFileWrite(h, "x", 1), -1);
    ZtFileClose(h);
}

TEST_F(Files, SeekPositionReadWriteLength) {
    write(c / "S.DAT", "0123456789");
    const s32 h = ZtFileOpen("S.DAT", kZtFileReadWrite);
    ASSERT_GE(h, 0);
    // Zeroed, so that the four bytes read below are followed by a zero and compare as a string.
    char buf[8] = {};
    EXPECT_EQ(ZtFileSeek(h, 3, kZtSeekStart), 3);
    EXPECT_EQ(ZtFileRead(h, buf, 4), 4);
    EXPECT_STREQ(buf, "3456");
    EXPECT_EQ(ZtFilePosition(h), 7);
    // The position is 7 after the first read, so two back is 5, which leaves 5 of the 10 bytes for
    // the next read.
    EXPECT_EQ(ZtFileSeek(h, -2, kZtSeekCurrent), 5);
    EXPECT_EQ(ZtFileRead(h, buf, 8), 5); // fewer at the end
    EXPECT_EQ(ZtFileRead(h, buf, 8), 0);
    EXPECT_EQ(ZtFileRead(h, buf, -1), -1);
    EXPECT_EQ(ZtFileSeek(h, 0, 3), -1);
    EXPECT_EQ(ZtFileSeek(h, -1, kZtSeekStart), -1);
    EXPECT_EQ(ZtFileClose(h), 1);
    EXPECT_EQ(ZtFilePosition(h), -1);
    EXPECT_EQ(ZtFileLength("s.dat"), 10);
    EXPECT_EQ(ZtFileLength("none"), -1);
    EXPECT_EQ(ZtFileExists("S.DAT"), 1);
    EXPECT_EQ(ZtFileExists("\\"), 1);
    EXPECT_EQ(ZtFileExists("none"), 0);
}

// A packed file shorter than its contents (the loader reads at most the unpacked length).
std::vector<uint8_t> packed_text(std::string* text) {
    // Three literal runs with a match after each of the first two. The match at distance 14 and
    // length 280 repeats the 14 characters 20 more times, 21 in all; the one at distance 1 and
    // length 4 stretches the last e of "Bye". The text is 294 + 8 = 302 bytes long.
    rnc_test::Writer w;
    w.flat_tables();
    w.runs(3);
    w.run("Hello, world. ");
    w.match(14, 280);
    w.run("Bye");
    w.match(1, 4);
    w.run("!");
    *text = "";
    for (int i = 0; i < 21; ++i) *text += "Hello, world. ";
    *text += "Byeeeee!";
    return w.file(static_cast<uint32_t>(text->size()), 1);
}

TEST_F(Files, PlainAndPackedFilesLoadAlike) {
    std::string text;
    const std::vector<uint8_t> packed = packed_text(&text);
    write(c / "PLAIN.TXT", text);
    write(c / "PACKED.TXT", packed);
    // ZtFileLength gives the bytes on disk, ZtFileLengthRnc the length after unpacking; for a
    // plain file the two agree.
    EXPECT_EQ(ZtFileLength("PACKED.TXT"), static_cast<s32>(packed.size()));
    EXPECT_EQ(ZtFileLengthRnc("PACKED.TXT"), static_cast<s32>(text.size()));
    EXPECT_EQ(ZtFileLengthRnc("PLAIN.TXT"), static_cast<s32>(text.size()));
    EXPECT_EQ(ZtFileLengthRnc("none"), -1);
    for (const char* name : {"PLAIN.TXT", "PACKED.TXT"}) {
        char buffer[400] = {};
        EXPECT_EQ(ZtFileLoadAt(name, buffer), static_cast<s32>(text.size())) << name;
        EXPECT_EQ(std::string(buffer, text.size()), text) << name;
        // Capacity: exactly the loaded length is enough; one less is refused.
        std::vector<uint8_t> exact(text.size());
        EXPECT_EQ(ZtFileLoadAt(name, exact.data(), static_cast<u32>(exact.size())),
                  static_cast<s32>(text.size()));
        EXPECT_EQ(std::string(exact.begin(), exact.end()), text);
        EXPECT_EQ(ZtFileLoadAtBounded(name, exact.data(), static_cast<u32>(exact.size() - 1)), -1);
    }
    EXPECT_EQ(ZtFileLoadAtBounded("none", nullptr, 0), -1);
    // An empty file loads with length 0; one shorter than 8 bytes is never packed.
    write(c / "EMPTY", "");
    char b[16];
    EXPECT_EQ(ZtFileLoadAt("EMPTY", b), 0);
    // The hex escape ends at 01 because x is no hex digit, so the file is the four signature bytes
    // and two more.
    write(c / "SHORT", std::string("RNC\x01xx", 6));
    EXPECT_EQ(ZtFileLengthRnc("SHORT"), 6);
    EXPECT_EQ(ZtFileLoadAt("SHORT", b), 6);
}

TEST_F(Files, CorruptPackedFilesAreRefusedAndLogged) {
    std::string text;
    std::vector<uint8_t> packed = packed_text(&text);
    // Bytes 4 to 7 hold the unpacked length, high byte first. 302 is 0x012E, so raising the last
    // byte claims 303 without a carry.
    packed[7] += 1; // one byte more than the stream makes
    write(c / "BAD.TXT", packed);
    char buffer[400];
    EXPECT_EQ(ZtFileLoadAt("BAD.TXT", buffer), -1);
    EXPECT_STREQ(ZtErrorLogLastLine(), "ERROR decompressing BAD.TXT\n\n");
    // A packed file whose header says more than the file holds.
    packed = packed_text(&text);
    packed[11] += 40;
    write(c / "CUT.TXT", packed);
    EXPECT_EQ(ZtFileLoadAt("CUT.TXT", buffer), -1);
}

// A file that begins with the signature is loaded only by unpacking it: one that claims
// fewer bytes than its own header, or whose data is shorter than its header says, is
// refused, never loaded as a plain file. One whose stream ends in a half word loads.
TEST_F(Files, PackedFilesLoadOnlyByUnpacking) {
    rnc_test::Writer odd = rnc_test::odd_length_stream(2, 0, 0, 60);
    // The first case below is only worth testing if the stream really ends in half a word, so this
    // is checked before it is used.
    ASSERT_TRUE(odd.end_in_half_word());
    std::string text;
    for (int i = 0; i < 31; ++i) text += "AB";
    text += "BBBB";
    const std::vector<uint8_t> good = odd.file(static_cast<uint32_t>(text.size()), 1);
    // Copies the good file, puts another unpacked length into bytes 4 to 7, high byte first, and
    // cuts the file to the given size. A length of 66, for instance, is stored as 0, 0, 0, 0x42.
    auto claiming = [&](uint32_t unpacked, size_t keep) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i)
            f[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(unpacked >> (24 - 8 * i));
        f.resize(keep);
        return f;
    };
    const struct Case {
        const char* what;
        std::vector<uint8_t> file;
        s32 loaded; // -1: refused
    } cases[] = {
        {"a stream of odd length", good, static_cast<s32>(text.size())},
        {"claims 0 unpacked bytes", claiming(0, good.size()), -1},
        {"claims 4 unpacked bytes", claiming(4, good.size()), -1},
        {"claims 7 unpacked bytes, header cut after them", claiming(7, 8), -1},
        {"claims 12 unpacked bytes", claiming(12, good.size()), -1},
        {"data shorter than the header says", claiming(static_cast<uint32_t>(text.size()), good.size() - 1),
         -1},
    };
    for (const Case& k : cases) {
        write(c / "P.DAT", k.file);
        char buffer[128];
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_EQ(ZtFileLoadAt("P.DAT", buffer), k.loaded) << k.what;
        if (k.loaded > 0) {
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(k.loaded)), text) << k.what;
        } else {
            EXPECT_STREQ(ZtErrorLogLastLine(), "ERROR decompressing P.DAT\n\n") << k.what;
        }
    }
}

TEST_F(Files, SaveAt) {
    EXPECT_EQ(ZtFileSaveAt("OUT.DAT", "data", 4), 4);
    EXPECT_EQ(read(c / "OUT.DAT"), "data");
    // A shorter save replaces the whole file: no tail of the old four bytes may stay behind the x.
    EXPECT_EQ(ZtFileSaveAt("OUT.DAT", "x", 1), 1);
    EXPECT_EQ(read(c / "OUT.DAT"), "x");
    EXPECT_EQ(ZtFileSaveAt("NO\\DIR\\OUT.DAT", "x", 1), -1);
    EXPECT_EQ(ZtFileSaveAt("OUT.DAT", "x", -1), -1);
}

TEST_F(Files, StringSearch) {
    // Filler so that "needle" straddles the first 256-byte fill.
    std::string body = std::string(252, '.') + "needle\nNeedle two\nxneedle\n";
    // "needle" starts at 252, so four of its letters fall in the first 256 bytes and two after
    // them. The line end at 258 puts "Needle" at 259, and the x at 270 puts the last "needle" at
    // 271, inside a line.
    write(c / "HAY.TXT", body);
    const s32 h = ZtFileOpen("HAY.TXT", kZtFileRead);
    ASSERT_GE(h, 0);
    u8 buffer[256];
    struct Case {
        const char* what;
        s32 from;
        u32 flags;
        s32 expected;
    } cases[] = {
        {"needle", 0, 0, 252},
        {"needle", 253, 0, 271},
        {"NEEDLE", 253, kZtSearchIgnoreCase, 259},
        {"Needle", 0, kZtSearchLineStart, 259},
        {"needle", 253, kZtSearchLineStart, -2},
        {"needle", 253, kZtSearchLineStart | kZtSearchIgnoreCase, 259},
        {"absent", 0, 0, -2},
        {"", 5, 0, 5},
    };
    // Results count from the start of the file, not from the starting place. From 253 the first
    // "needle" is already passed: an exact search goes on to 271, one that ignores case stops at
    // 259, and an exact one at line starts finds nothing and gives -2. An empty string is found
    // where the search starts.
    for (const Case& k : cases) {
        ASSERT_EQ(ZtFileSeek(h, k.from, kZtSeekStart), k.from);
        EXPECT_EQ(ZtFileStringSearch(h, k.what, buffer, sizeof buffer, k.flags), k.expected) << k.what;
        // Found or not, the search must put the file position back.
        EXPECT_EQ(ZtFilePosition(h), k.from) << k.what;
    }
    // The codes tell the failures apart: -3 for a buffer one byte short of the 256 used above, -4
    // for a string of 129 characters and, further down, -1 for a closed handle.
    EXPECT_EQ(ZtFileStringSearch(h, "x", buffer, 255, 0), -3);
    EXPECT_EQ(ZtFileStringSearch(h, std::string(129, 'x').c_str(), buffer, 256, 0), -4);
    ZtFileClose(h);
    EXPECT_EQ(ZtFileStringSearch(h, "x", buffer, 256, 0), -1);
    // The start of the file begins a line.
    write(c / "TOP.TXT", "[top]\n[next]\n");
    const s32 t = ZtFileOpen("TOP.TXT", kZtFileRead);
    EXPECT_EQ(ZtFileStringSearch(t, "[top]", buffer, sizeof buffer, kZtSearchLineStart), 0);
    EXPECT_EQ(ZtFileStringSearch(t, "[next]", buffer, sizeof buffer, kZtSearchLineStart), 6);
    ZtFileClose(t);
}

TEST_F(Files, MakeFullPath) {
    fs::create_directories(c / "VORLAK");
    ASSERT_EQ(ZtDirectoryChange("VORLAK"), 1);
    struct Case {
        s32 flag;
        const char* dir;
        const char* file;
        u32 size;
        const char* expected; // null: -1
    } cases[] = {
        {1, nullptr, "A.DAT", 64, "\\VORLAK\\A.DAT"},
        {1, "DATA", "A.DAT", 64, "\\VORLAK\\DATA\\A.DAT"},
        {0, "DATA\\", "A.DAT", 64, "DATA\\A.DAT"},
        {0, nullptr, "A.DAT", 64, "A.DAT"},
        {0, nullptr, "A.DAT", 6, "A.DAT"},
        {0, nullptr, "A.DAT", 5, nullptr},
        {0, "DATA", "A.DAT", 6, nullptr}, // "DATA" reaches size - 2
        {0, "DATA", "A.DAT", 11, "DATA\\A.DAT"},
        {1, nullptr, "A.DAT", 9, nullptr}, // the current directory does not fit
    };
    // Flag 1 puts the current directory in front; flag 0 takes the directory as given. A backslash
    // is added unless the directory already ends in one. The size must cover the closing zero:
    // "A.DAT" fits in 6 bytes but not in 5, and "DATA\A.DAT" needs 11.
    for (const Case& k : cases) {
        char out[64];
        const s32 r = ZtFileMakeFullPath(k.flag, k.dir, k.file, out, k.size);
        if (k.expected) {
            EXPECT_EQ(r, 1) << k.expected;
            EXPECT_STREQ(out, k.expected);
        } else {
            EXPECT_EQ(r, -1) << k.file << " " << k.size;
        }
    }
    ASSERT_EQ(ZtDirectoryChange("\\"), 1);
    char out[64];
    // At the root the current directory reads as an empty string, so the name must come out with
    // one leading backslash, not two.
    ASSERT_EQ(ZtFileMakeFullPath(1, nullptr, "A.DAT", out, sizeof out), 1);
    EXPECT_STREQ(out, "\\A.DAT");
}

TEST_F(Files, Copy) {
    std::string big;
    // The alphabet repeats every 26 bytes, which divides no power of two, so a block of such a
    // size lost or copied twice would break the pattern.
    for (int i = 0; i < 3000; ++i) big += static_cast<char>('a' + i % 26);
    write(c / "SRC.DAT", big);
    EXPECT_EQ(ZtFileCopy("SRC.DAT", "DST.DAT"), 1);
    EXPECT_EQ(read(c / "DST.DAT"), big);
    EXPECT_EQ(ZtFileCopy("none", "X.DAT"), -1);
    EXPECT_FALSE(fs::exists(c / "X.DAT"));
    EXPECT_EQ(ZtFileCopy("SRC.DAT", "NO\\DIR\\X.DAT"), -1);
    // Copying a file onto itself would empty it: refused.
    EXPECT_EQ(ZtFileCopy("SRC.DAT", "src.dat"), -1);
    // The two names differ only in case and mean one file, whose contents must survive the
    // refusal.
    EXPECT_EQ(read(c / "SRC.DAT"), big);
}

TEST_F(Files, RenameDelete) {
    write(c / "A.DAT", "a");
    EXPECT_EQ(ZtFileRename("A.DAT", "B.DAT"), 1);
    EXPECT_EQ(ZtFileExists("A.DAT"), 0);
    EXPECT_EQ(ZtFileRename("A.DAT", "C.DAT"), -1);
    EXPECT_EQ(ZtFileDelete("B.DAT"), 1);
    EXPECT_EQ(ZtFileDelete("B.DAT"), -1);
}

TEST_F(Files, Directories) {
    char out[64];
    ASSERT_EQ(ZtDirectoryCurrent(out, sizeof out), 1);
    EXPECT_STREQ(out, ""); // the root
    EXPECT_EQ(ZtDirectoryCreate("VORLAK"), 1);
    EXPECT_EQ(ZtDirectoryCreate("VORLAK\\DATA"), 1);
    EXPECT_EQ(ZtDirectoryExists("vorlak\\data"), 1);
    EXPECT_EQ(ZtDirectoryChange("VORLAK\\DATA"), 1);
    ASSERT_EQ(ZtDirectoryCurrent(out, sizeof out), 1);
    EXPECT_STREQ(out, "\\VORLAK\\DATA");
    // The path has 12 characters, so with its closing zero it needs 13 bytes.
    EXPECT_EQ(ZtDirectoryCurrent(out, 12), -1);
    EXPECT_EQ(ZtDirectoryCurrent(out, 13), 1);
    EXPECT_EQ(ZtDirectoryChange("NONE"), -1);
    EXPECT_EQ(ZtDirectoryChange("\\"), 1);
    write(c / "F.DAT", "f");
    EXPECT_EQ(ZtDirectoryExists("F.DAT"), 0);
    EXPECT_EQ(ZtDirectoryExists("NONE"), 0);
    EXPECT_EQ(ZtDirectoryRemove("VORLAK"), -1); // not empty
    EXPECT_EQ(ZtDirectoryRemove("VORLAK\\DATA"), 1);
    EXPECT_EQ(ZtDirectoryExists("VORLAK\\DATA"), 0);
}

TEST_F(Files, FindFillsTheRecord) {
    write(c / "SAVE" / "GAME1.SAV", "12345");
    write(c / "SAVE" / "game2.sav", "1");
    fs::create_directories(c / "SAVE" / "OLD");
    const time_t when = 852076800 + 13 * 3600 + 45 * 60 + 58; // 1 January 1997 13:45:58 UTC
    // A fixed zone makes the expected 13:45:58 hold wherever the test runs; tzset makes the C
    // library take up the new value.
    setenv("TZ", "UTC0", 1);
    tzset();
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c / "SAVE" / "GAME1.SAV").c_str(), times, 0), 0);
    ZkFileFind find;
    // Filling the record with garbage shows that the fields expected to be 0 are really written,
    // not just left alone.
    std::memset(&find, 0xAA, sizeof find);
    ASSERT_EQ(ZtFileFindFirst("SAVE\\*.SAV", &find, 0), 1);
    EXPECT_STREQ(find.name, "GAME1.SAV");
    EXPECT_STREQ(find.short_name, "GAME1.SAV");
    EXPECT_EQ(find.attributes, 0x20);
    EXPECT_EQ(find.length, 5u);
    EXPECT_EQ(static_cast<int>(find.creation_date.year), 0);
    EXPECT_EQ(find.creation_time.hour, 0);
    EXPECT_EQ(find.write_date.day, 1);
    EXPECT_EQ(find.write_date.month, 1);
    EXPECT_EQ(static_cast<int>(find.write_date.year), 1997);
    EXPECT_EQ(find.write_date.weekday, 0);
    EXPECT_EQ(find.write_time.hour, 13);
    EXPECT_EQ(find.write_time.minute, 45);
    // DOS file times count in steps of two seconds, so an even second comes back unchanged.
    EXPECT_EQ(find.write_time.second, 58);
    EXPECT_EQ(find.write_time.hundredths, 0);
    ASSERT_EQ(ZtFileFindNext(&find), 1);
    EXPECT_STREQ(find.name, "GAME2.SAV");
    EXPECT_EQ(ZtFileFindNext(&find), -1);
    EXPECT_EQ(ZtFileFindFirst("SAVE\\*.TXT", &find, 0x10), -1);
    ASSERT_EQ(ZtFileFindFirst("SAVE\\O*", &find, 0x10), 1);
    EXPECT_STREQ(find.name, "OLD");
    EXPECT_EQ(find.attributes, 0x10);
    unsetenv("TZ");
    tzset();
}

TEST_F(Files, LogDeleteUsesTheFileLayer) {
    write(c / "GAME.LOG", "old");
    ZkLog log;
    ASSERT_EQ(ZtLogSetup(&log, "GAME.LOG", 2), 1);
    EXPECT_EQ(ZtLogDelete(&log), 1);
    EXPECT_FALSE(fs::exists(c / "GAME.LOG"));
    // The file is already gone, so the failure to delete it must come back through the log call.
    EXPECT_EQ(ZtLogDelete(&log), -1);
}

} // namespace
