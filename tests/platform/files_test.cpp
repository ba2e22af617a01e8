/*
 * Exercises the DOS-style file services against a throwaway directory tree, checking results both
 * through the platform calls and through std::filesystem on the host side. The fixture builds the
 * tree, points VORLAK_ROOT at it, moves the process into C/VORLAK and then calls files_reset,
 * which takes the drive map and current directories from that state. A test that changes the
 * variable, the DRIVES file or the host's directory midway has to call files_reset again before it
 * expects a different mapping. The environment and working directory belong to the whole process,
 * so these tests must not run on parallel threads.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A drive folder of our own: VORLAK_ROOT/C and VORLAK_ROOT/D, the host's current
// directory in C/VORLAK.
struct Files : ::testing::Test {
    fs::path root;
    fs::path saved_cwd;

    void SetUp() override {
        // Saved first because googletest runs TearDown even after a fatal failure in SetUp, and
        // TearDown returns to this path.
        saved_cwd = fs::current_path();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/vorlak-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        // Expected paths are compared as strings, so links in the temporary path are resolved
        // here; otherwise one directory could have two spellings.
        root = fs::canonical(name);
        fs::create_directories(root / "C" / "VORLAK");
        fs::create_directories(root / "D");
        setenv("VORLAK_ROOT", root.c_str(), 1);
        fs::current_path(root / "C" / "VORLAK");
        platform::files_reset();
    }
    void TearDown() override {
        // The process leaves the tree before it is deleted, or it would be left in a working
        // directory that no longer exists.
        fs::current_path(saved_cwd);
        fs::permissions(root, fs::perms::owner_all);
        fs::remove_all(root);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
    }
    // Creates missing parents too, so tests also use it to build directories. Binary mode keeps
    // line endings as given, and the temporary stream is closed at the end of its statement, so
    // the file is complete on return.
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Turns a refusal into a text that is no absolute path, so one table can hold accepted and
    // refused names alike.
    std::string host(const char* dos) {
        std::string h;
        return platform::dos_to_host(dos, &h) ? h : std::string("(refused)");
    }
};

TEST_F(Files, CurrentDirectoryStartsAtTheHostsInsideItsDrive) {
    // Drives count from 0 for A here, so C is 2 and D is 3.
    EXPECT_EQ(platform::drive_current(), 2);
    EXPECT_EQ(platform::directory_current(), "C:\\VORLAK");
    std::string dos;
    // The file does not exist; the name is converted all the same and keeps the host's lower case.
    ASSERT_TRUE(platform::host_to_dos("./vorlak", &dos));
    EXPECT_EQ(dos, "C:\\VORLAK\\vorlak");
    ASSERT_TRUE(platform::host_to_dos((root / "D").c_str(), &dos));
    EXPECT_EQ(dos, "D:\\");
    EXPECT_FALSE(platform::host_to_dos("/usr/bin/env", &dos));
    // A host directory on no drive: the root of C.
    fs::current_path(root);
    platform::files_reset();
    EXPECT_EQ(platform::directory_current(), "C:\\");
}

TEST_F(Files, NamesMapOntoTheDrives) {
    const std::string c = (root / "C").string();
    // Relative names start at C:\VORLAK, and ".." stops at the drive's root: in the passwd row the
    // first ".." drops VORLAK, the other three change nothing, and the result is C/etc/passwd.
    // "C:.." is relative to the current directory of C, and a trailing dot is dropped. No such
    // files exist, so the spelling comes back as typed.
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"x.dat", c + "/VORLAK/x.dat"},
        {"C:\\DATA\\X.DAT", c + "/DATA/X.DAT"},
        {"c:/data/x.dat", c + "/data/x.dat"},
        {"\\a\\.\\b\\..\\c", c + "/a/c"},
        {"..\\..\\..\\..\\etc\\passwd", c + "/etc/passwd"},
        {"C:..", c},
        {"name.", c + "/VORLAK/name"},
        {"D:\\sub\\f", (root / "D" / "sub" / "f").string()},
        {"a*b", "(refused)"},
        {"a?", "(refused)"},
        {"a:b", "(refused)"},
        {"x\\...\\y", "(refused)"},
        {"", "(refused)"},
        {"E:\\x", "(refused)"}, // no folder for E
        {"1:\\x", "(refused)"},
    };
    for (const Case& k : cases) EXPECT_EQ(host(k.dos), k.host) << k.dos;
    EXPECT_EQ(host(std::string(256, 'a').c_str()), "(refused)");
}

TEST_F(Files, DriveMapAndNoRoot) {
    fs::create_directories(root / "elsewhere");
    const fs::path absolute = root / "abs";
    fs::create_directories(absolute);
    // One file covers the accepted forms: both comment marks, a blank line, a lower-case drive
    // letter, a CRLF ending, a folder relative to the root and an absolute one.
    write(root / "DRIVES", "# drives\n\n; more\nd=elsewhere\r\nE=" + absolute.string() + "\n");
    platform::files_reset();
    EXPECT_EQ(host("D:\\f"), (root / "elsewhere" / "f").string());
    EXPECT_EQ(host("E:\\f"), (absolute / "f").string());
    std::string dos;
    ASSERT_TRUE(platform::host_to_dos((root / "elsewhere" / "q.txt").c_str(), &dos));
    EXPECT_EQ(dos, "D:\\q.txt");

    // Without the variable the host's current directory itself becomes the root of C, so \A.TXT
    // lands in C/VORLAK and there is no D.
    unsetenv("VORLAK_ROOT");
    platform::files_reset();
    EXPECT_EQ(platform::directory_current(), "C:\\");
    EXPECT_EQ(host("\\A.TXT"), (root / "C" / "VORLAK" / "A.TXT").string());
    EXPECT_EQ(host("D:\\A.TXT"), "(refused)");
}

TEST_F(Files, NamesMatchWithoutRegardToCase) {
    write(root / "C" / "VORLAK" / "Data" / "Creature.TXT", "x");
    fs::create_directories(root / "C" / "VORLAK" / "save");
    // A name that exists comes back in the host's spelling, directory part included.
    EXPECT_EQ(host("DATA\\creature.txt"), (root / "C" / "VORLAK" / "Data" / "Creature.TXT").string());
    EXPECT_TRUE(platform::file_exists("data\\CREATURE.TXT"));
    // The directory part is matched to the existing "save", while the new file keeps the spelling
    // it was given.
    const int h = platform::file_create("SAVE\\New.Dat");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(platform::file_close(h));
    EXPECT_TRUE(fs::exists(root / "C" / "VORLAK" / "save" / "New.Dat"));
    // An exact match wins over another case.
    write(root / "C" / "VORLAK" / "data" / "x", "y");
    EXPECT_EQ(host("data\\x"), (root / "C" / "VORLAK" / "data" / "x").string());
}

TEST_F(Files, LinksThatLeaveTheDriveAreRefused) {
    const fs::path c = root / "C";
    fs::create_directories(root / "outside");
    write(root / "outside" / "secret", "s");
    write(c / "inside" / "ok.txt", "o");
    fs::create_symlink(root / "outside", c / "out");
    // A link whose target stays inside C is followed; the other three lead out of the drive.
    fs::create_symlink(c / "inside", c / "in");
    fs::create_symlink(root / "outside" / "secret", c / "secret");
    fs::create_symlink(root / "missing", c / "dangling");
    EXPECT_EQ(host("C:\\out\\secret"), "(refused)");
    EXPECT_EQ(host("C:\\OUT"), "(refused)");
    EXPECT_EQ(host("C:\\secret"), "(refused)");
    EXPECT_EQ(host("C:\\dangling"), "(refused)");
    // Creating through the dangling link would make root/missing, outside the drive, so both the
    // result and the host's directory are checked.
    EXPECT_EQ(platform::file_create("C:\\dangling"), -1);
    EXPECT_FALSE(fs::exists(root / "missing"));
    EXPECT_GE(platform::file_open("C:\\in\\OK.TXT", platform::Access::read), 0);
    platform::FindState st;
    platform::FindEntry e;
    std::vector<std::string> seen;
    for (bool ok = platform::find_first("C:\\*.*", 0x10, &st, &e); ok; ok = platform::find_next(&st, &e))
        seen.push_back(e.name);
    // Names come back in upper case and sorted. OUT, SECRET and DANGLING are left out, and a
    // drive's root lists no "." or "..".
    EXPECT_EQ(seen, (std::vector<std::string>{"IN", "INSIDE", "VORLAK"}));
}

TEST_F(Files, OpenCreateReadWriteSeek) {
    EXPECT_EQ(platform::file_open("none", platform::Access::read), -1);
    EXPECT_EQ(platform::file_open("C:\\VORLAK", platform::Access::read), -1); // a directory
    const int h = platform::file_create("f.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(platform::file_write(h, "hello world", 11), 11);
    // Origin 2 counts from the end: 11 - 5 = 6. The read then asks for 16 bytes and gets the 5
    // that remain, and the zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(platform::file_seek(h, -5, 2), 6);
    char buf[16] = {};
    EXPECT_EQ(platform::file_read(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(platform::file_tell(h), 11);
    // Origin 1 counts from the current position, and 11 - 20 would fall before the start. The next
    // call fails because 3 is no origin.
    EXPECT_EQ(platform::file_seek(h, -20, 1), -1);
    EXPECT_EQ(platform::file_seek(h, 0, 3), -1);
    EXPECT_TRUE(platform::file_close(h));
    EXPECT_FALSE(platform::file_close(h));
    EXPECT_FALSE(platform::file_close(0)); // not ours
    EXPECT_EQ(platform::file_read(0, buf, 1), -1);
    platform::FileStatus st;
    ASSERT_TRUE(platform::file_status("F.BIN", &st));
    EXPECT_EQ(st.length, 11u);
    EXPECT_EQ(st.attributes, platform::kAttrArchive);
}

TEST_F(Files, ReadOnlyFilesRenameAndDelete) {
    write(root / "C" / "VORLAK" / "ro.txt", "r");
    // Taking away the owner's write bit is what shows as the read-only attribute. POSIX lets an
    // owner unlink such a file from a writable directory, so the refused delete below has to come
    // from the service itself.
    fs::permissions(root / "C" / "VORLAK" / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    platform::FileStatus st;
    ASSERT_TRUE(platform::file_status("RO.TXT", &st));
    EXPECT_EQ(st.attributes, platform::kAttrArchive | platform::kAttrReadOnly);
    EXPECT_EQ(platform::file_open("RO.TXT", platform::Access::read_write), -1);
    EXPECT_EQ(platform::file_create("RO.TXT"), -1);
    EXPECT_FALSE(platform::file_delete("RO.TXT"));
    EXPECT_GE(platform::file_open("RO.TXT", platform::Access::read), 0);

    write(root / "C" / "VORLAK" / "a.txt", "a");
    write(root / "C" / "VORLAK" / "b.txt", "b");
    EXPECT_FALSE(platform::file_rename("A.TXT", "B.TXT")); // the destination exists
    // A rename cannot cross drives, though it may move a file between directories of one drive, as
    // the move to \MOVED.TXT shows.
    EXPECT_FALSE(platform::file_rename("A.TXT", "D:\\A.TXT"));
    EXPECT_TRUE(platform::file_rename("a.txt", "C.TXT"));
    EXPECT_TRUE(fs::exists(root / "C" / "VORLAK" / "C.TXT"));
    // Looked up without regard to case, the destination finds the source itself; that must not
    // count as a destination that already exists.
    EXPECT_TRUE(platform::file_rename("c.txt", "c.txt")); // the same entry, another case
    EXPECT_TRUE(fs::exists(root / "C" / "VORLAK" / "c.txt"));
    EXPECT_TRUE(platform::file_rename("c.txt", "\\MOVED.TXT"));
    EXPECT_TRUE(fs::exists(root / "C" / "MOVED.TXT"));
    EXPECT_FALSE(platform::file_delete("C:\\VORLAK")); // a directory
    EXPECT_TRUE(platform::file_delete("C:\\moved.txt"));
    EXPECT_FALSE(platform::file_delete("C:\\moved.txt"));
}

TEST_F(Files, Directories) {
    EXPECT_TRUE(platform::directory_create("DATA"));
    EXPECT_FALSE(platform::directory_create("DATA"));
    EXPECT_FALSE(platform::directory_create("NO\\SUCH\\DIR"));
    EXPECT_TRUE(platform::directory_change("data"));
    // The directory is reported as it is spelled on disk, not as "data" was typed.
    EXPECT_EQ(platform::directory_current(), "C:\\VORLAK\\DATA");
    EXPECT_FALSE(platform::directory_remove("."));          // the current directory
    EXPECT_FALSE(platform::directory_remove("C:\\"));       // the root
    EXPECT_FALSE(platform::directory_remove("C:\\VORLAK")); // not empty
    // DATA can be removed once it is no longer current, so this step has to come before the
    // removal.
    EXPECT_TRUE(platform::directory_change(".."));
    EXPECT_TRUE(platform::directory_remove("DATA"));
    EXPECT_FALSE(platform::directory_change("DATA"));
    // Changing the directory of another drive leaves the current drive.
    fs::create_directories(root / "D" / "X");
    EXPECT_TRUE(platform::directory_change("D:\\x"));
    EXPECT_EQ(platform::directory_current(), "C:\\VORLAK");
    // Each drive keeps its own current directory: the change to D:\x made above shows once D
    // becomes the current drive.
    ASSERT_TRUE(platform::drive_set(3));
    EXPECT_EQ(platform::directory_current(), "D:\\X");
    EXPECT_FALSE(platform::drive_set(4));
}

TEST_F(Files, FindWithWildcardsAndAttributeMasks) {
    const fs::path d = root / "C" / "VORLAK" / "FIND";
    for (const char* n :
         {"A.TXT", "b.txt", "AB.TXT", "c.dat", "NOEXT", "LongFileName.txt", "x.y.z", "has space"})
        write(d / n, "12345");
    fs::create_directories(d / "SUB");
    // The mask adds to the plain files: 0x10 brings in directories, with "." and ".." in a
    // subdirectory, while 0x08 finds nothing here. "?" may also match no character, so A?.TXT
    // finds both A.TXT and AB.TXT, and "*" without a dot finds just names without an extension.
    // LongFileName.txt, x.y.z and "has space" do not fit 8.3 and are not listed.
    struct Case {
        const char* pattern;
        u32 mask;
        std::vector<std::string> names;
    } cases[] = {
        {"FIND\\*.*", 0, {"A.TXT", "AB.TXT", "B.TXT", "C.DAT", "NOEXT"}},
        {"FIND\\*.*", 0x10, {".", "..", "A.TXT", "AB.TXT", "B.TXT", "C.DAT", "NOEXT", "SUB"}},
        {"FIND\\*.txt", 0, {"A.TXT", "AB.TXT", "B.TXT"}},
        {"find\\?.TXT", 0, {"A.TXT", "B.TXT"}},
        {"FIND\\A?.TXT", 0, {"A.TXT", "AB.TXT"}},
        {"FIND\\*", 0x10, {".", "..", "NOEXT", "SUB"}},
        {"FIND\\c.dat", 0, {"C.DAT"}},
        {"FIND\\SUB", 0, {}},
        {"FIND\\SUB", 0x16, {"SUB"}},
        {"FIND\\*.*", 0x08, {}},
        {"NOWHERE\\*.*", 0x10, {}},
    };
    for (const Case& k : cases) {
        platform::FindState st;
        platform::FindEntry e;
        std::vector<std::string> seen;
        // The search position lives in st between calls, so find_next has to get the same state
        // that find_first filled.
        for (bool ok = platform::find_first(k.pattern, k.mask, &st, &e); ok;
             ok = platform::find_next(&st, &e))
            seen.push_back(e.name);
        EXPECT_EQ(seen, k.names) << k.pattern << " " << k.mask;
    }
    platform::FindState st;
    platform::FindEntry e;
    ASSERT_TRUE(platform::find_first("FIND\\SUB", 0x10, &st, &e));
    EXPECT_EQ(e.attributes, platform::kAttrDirectory);
    EXPECT_EQ(e.length, 0u);
    ASSERT_TRUE(platform::find_first("FIND\\C.*", 0, &st, &e));
    EXPECT_EQ(e.attributes, platform::kAttrArchive);
    EXPECT_EQ(e.length, 5u);
}

TEST_F(Files, PackedFatDates) {
    const char* tz = std::getenv("TZ");
    // Copied because the setenv below may invalidate the pointer getenv returned; afterwards tz
    // just tells whether the variable was set.
    const std::string saved = tz ? tz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // A date packs the year since 1980, month and day at bits 9, 5 and 0; a time packs hour,
    // minute and half seconds at bits 11, 5 and 0. The first row is 1 January 1997, 13:45:59, and
    // 59 seconds store as 29. Times before 1980 become 1 January 1980, midnight.
    struct Case {
        s64 seconds;
        u16 date, time;
    } cases[] = {
        {852076800 + 13 * 3600 + 45 * 60 + 59, ((1997 - 1980) << 9) | (1 << 5) | 1,
         (13 << 11) | (45 << 5) | 29},
        {0, (0 << 9) | (1 << 5) | 1, 0}, // before 1980
        {1782864000, ((2026 - 1980) << 9) | (7 << 5) | 1, 0},
    };
    for (const Case& k : cases) {
        u16 date, time;
        platform::fat_date_time(k.seconds, &date, &time);
        EXPECT_EQ(date, k.date) << k.seconds;
        EXPECT_EQ(time, k.time) << k.seconds;
    }
    write(root / "C" / "VORLAK" / "t.dat", "x");
    fs::last_write_time(root / "C" / "VORLAK" / "t.dat",
                        fs::file_time_type::clock::now()); // the host sets it; read it back
    // The time is read back from the host and packed by the same function, so the check does not
    // depend on when the test runs.
    struct stat sb;
    ASSERT_EQ(stat((root / "C" / "VORLAK" / "t.dat").c_str(), &sb), 0);
    u16 date, time;
    platform::fat_date_time(sb.st_mtime, &date, &time);
    platform::FileStatus st;
    ASSERT_TRUE(platform::file_status("T.DAT", &st));
    EXPECT_EQ(st.fat_date, date);
    EXPECT_EQ(st.fat_time, time);
    if (tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(Files, EightThreeNames) {
    // Eight characters of name and three of extension, padded with blanks and without a
    // terminator, hence the explicit length when a string is built from it.
    char fcb[11];
    ASSERT_TRUE(platform::name_to_fcb("a.txt", fcb));
    EXPECT_EQ(std::string(fcb, 11), "A       TXT");
    ASSERT_TRUE(platform::name_to_fcb("ABCDEFGH.ABC", fcb));
    // The refused forms are a name over 8 characters, an extension over 3, a second dot, an empty
    // part beside a dot, an empty name, and a blank or plus sign.
    for (const char* bad : {"ABCDEFGHI", "A.ABCD", "A.B.C", ".A", "A.", "", "a b", "a+b"})
        EXPECT_FALSE(platform::name_to_fcb(bad, fcb)) << bad;
}

} // namespace
