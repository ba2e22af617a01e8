// The registry file: keys and string values read back, the too-large answer, where the file
// is found, and the files it refuses whole.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RegistryFile : public ::testing::Test {
  protected:
    // Each test gets its own folder and a setting that names registry.txt in it, which does not
    // exist until write makes it.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vorlak-registry-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        file_ = folder_ / "registry.txt";
        ::setenv("VORLAK_REGISTRY", file_.c_str(), 1);
        platform::registry_reset();
    }
    void TearDown() override {
        ::unsetenv("VORLAK_REGISTRY");
        ::unsetenv("VORLAK_ROOT");
        platform::registry_reset();
        fs::remove_all(folder_);
    }
    // The reset after writing makes the next call read the new text instead of what was loaded
    // before. The temporary stream is closed by then.
    void write(const std::string& text) {
        std::ofstream(file_, std::ios::binary) << text;
        platform::registry_reset();
    }
    // The value's text, or "<answer>" when the read does not succeed.
    static std::string read(platform::RegistryRoot root, const char* key, const char* name) {
        platform::RegistryKey k = 0;
        // A key that does not open gives "<no key>", so a test can tell it from a key that opens
        // but lacks the value, which gives "<2>".
        if (platform::registry_open_key(root, key, &k) != platform::kRegistryOk) return "<no key>";
        char buffer[64];
        u32 size = sizeof buffer;
        const long answer = platform::registry_query_string(k, name, buffer, &size);
        platform::registry_close_key(k);
        if (answer != platform::kRegistryOk) return "<" + std::to_string(answer) + ">";
        // Relies on the query ending the text with a zero byte. The 64-byte buffer is enough for
        // the short values read this way.
        return std::string(buffer);
    }
    fs::path folder_, file_;
};

constexpr auto kMachine = platform::RegistryRoot::local_machine;
constexpr auto kUser = platform::RegistryRoot::current_user;

TEST_F(RegistryFile, KeysAndValuesReadBackWithoutRegardToCase) {
    // The text mixes both kinds of line end and both comment signs. Only the first = parts name
    // from text, and a closing backslash stays in the value. The Game key comes twice and its
    // parts are merged: PATH replaces path, while Empty from the first part can still be read.
    write("# the Windows edition\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Firm\\Game]\r\n"
          "path=C:\\GAME\\\r\n"
          "Empty=\r\n"
          "with=equals=inside\r\n"
          "\r\n"
          "; the user\n"
          "[HKEY_CURRENT_USER\\Control Panel\\International]\n"
          "Locale=0000040C\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Firm\\Game]\n"
          "PATH=D:\\LATER\n");
    // Checked first, as a refused file would make the reads below fail for another reason.
    EXPECT_EQ(platform::registry_error(), "");
    struct Case {
        platform::RegistryRoot root;
        const char* key;
        const char* name;
        const char* expected;
    } cases[] = {
        {kMachine, "SOFTWARE\\Firm\\Game", "path", "D:\\LATER"}, // a later line replaces the value
        {kMachine, "software\\firm\\GAME", "Path", "D:\\LATER"},
        {kMachine, "SOFTWARE\\Firm\\Game", "empty", ""},
        {kMachine, "SOFTWARE\\Firm\\Game", "with", "equals=inside"},
        {kMachine, "SOFTWARE\\Firm\\Game", "missing", "<2>"},
        {kUser, "Control Panel\\International", "Locale", "0000040C"},
        {kMachine, "Control Panel\\International", "Locale", "<no key>"}, // the other root
        {kMachine, "SOFTWARE\\Firm", "path", "<2>"}, // exists (a key below it), holds no values
        {kMachine, "SOFTWARE\\Fir", "path", "<no key>"},
        {kMachine, "SOFTWARE\\Firm\\Game\\Deeper", "path", "<no key>"},
        {kMachine, "\\SOFTWARE\\Firm\\Game", "path", "<no key>"},
        {kMachine, "SOFTWARE\\\\Firm\\Game", "path", "<no key>"},
    };
    // A key is found by whole path parts: SOFTWARE\Firm exists through the key below it, but
    // SOFTWARE\Fir does not. A leading or doubled backslash is not tidied away.
    for (const Case& c : cases) EXPECT_EQ(read(c.root, c.key, c.name), c.expected) << c.key << " " << c.name;
}

TEST_F(RegistryFile, AValueTooLargeForTheBufferGivesTheSizeItNeeds) {
    const std::string long_text(300, 'x');
    write("[HKEY_CURRENT_USER\\Control Panel\\International]\nLocale=" + long_text + "\n");
    platform::RegistryKey key = 0;
    ASSERT_EQ(platform::registry_open_key(kUser, "Control Panel\\International", &key), platform::kRegistryOk);
    char small[260];
    // A marker that shows whether a refused read wrote to the buffer.
    small[0] = '!';
    u32 size = sizeof small;
    EXPECT_EQ(platform::registry_query_string(key, "Locale", small, &size), platform::kRegistryMoreData);
    // The size counts the closing zero byte: 300 characters need 301 bytes, more than the 260
    // offered.
    EXPECT_EQ(size, 301u);
    EXPECT_EQ(small[0], '!'); // untouched
    u32 asked = 0;
    // A null buffer asks for the size alone and succeeds, even though the size passed in is 0.
    EXPECT_EQ(platform::registry_query_string(key, "Locale", nullptr, &asked), platform::kRegistryOk);
    EXPECT_EQ(asked, 301u);
    std::string big(size, '\0');
    EXPECT_EQ(platform::registry_query_string(key, "Locale", big.data(), &size), platform::kRegistryOk);
    // big holds 301 characters with the zero byte, so it is cut at that byte before the
    // comparison.
    EXPECT_EQ(std::string(big.c_str()), long_text);
    platform::registry_close_key(key);
    // A closed handle reads nothing.
    EXPECT_EQ(platform::registry_query_string(key, "Locale", big.data(), &size), platform::kRegistryNotFound);
}

TEST_F(RegistryFile, TheFileLiesInTheDataRootUnlessTheSettingNamesOne) {
    ::unsetenv("VORLAK_REGISTRY");
    ::setenv("VORLAK_ROOT", folder_.c_str(), 1);
    platform::registry_reset();
    EXPECT_EQ(platform::registry_file(), (folder_ / "REGISTRY.TXT").string());
    std::ofstream(folder_ / "REGISTRY.TXT") << "[HKEY_LOCAL_MACHINE\\A]\nv=1\n";
    // Needed because the registry was already asked for its file name before the file was written.
    platform::registry_reset();
    EXPECT_EQ(read(kMachine, "A", "v"), "1");
    // No file at all: an empty registry, and no complaint.
    ::setenv("VORLAK_REGISTRY", (folder_ / "none.txt").c_str(), 1);
    platform::registry_reset();
    // REGISTRY.TXT with this value still lies in the data root, so the setting must win even when
    // the file it names does not exist.
    EXPECT_EQ(read(kMachine, "A", "v"), "<no key>");
    EXPECT_EQ(platform::registry_error(), "");
}

TEST_F(RegistryFile, AFileWithABadLineIsRefusedWhole) {
    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\A]\nv=1\njust words\n", "line 3: neither a key nor name=text"},
        {"v=1\n[HKEY_LOCAL_MACHINE\\A]\n", "line 1: a value before the first key"},
        {"[HKEY_CLASSES_ROOT\\A]\nv=1\n", "line 1: unknown root 'HKEY_CLASSES_ROOT'"},
        {"[HKEY_LOCAL_MACHINE\\A\nv=1\n", "line 1: a key is written [ROOT\\path]"},
        {"[HKEY_LOCAL_MACHINE\\A] x\n", "line 1: a key is written [ROOT\\path]"},
        {"[HKEY_LOCAL_MACHINE\\A\\]\n", "line 1: bad key path"},
        {"[HKEY_LOCAL_MACHINE\\" + std::string(250, 'k') + "]\n", "line 1: bad key path"},
        {"[HKEY_LOCAL_MACHINE\\A]\n" + std::string(256, 'n') + "=1\n", "line 2: value name too long"},
        {"[HKEY_LOCAL_MACHINE\\A]\nv=" + std::string(16384, 'v') + "\n", "line 2: value too long"},
        {"[HKEY_LOCAL_MACHINE\\A]\nv=" + std::string(40000, 'v') + "\n", "line 2: line too long"},
    };
    for (const Case& c : cases) {
        // A good key follows each bad text. If it cannot be opened, the file was refused as a
        // whole and not just from the bad line or up to it.
        write(c.text + "[HKEY_LOCAL_MACHINE\\B]\nw=2\n");
        // The message is the file's path, then the line, counted from 1, and the reason.
        EXPECT_EQ(platform::registry_error(), file_.string() + ": " + c.why) << c.why;
        EXPECT_EQ(read(kMachine, "B", "w"), "<no key>") << c.why;
    }
    // The largest accepted texts.
    write("[HKEY_LOCAL_MACHINE\\" + std::string(236, 'k') + "]\n" + std::string(255, 'n') + "=" +
          std::string(16383, 'v') + "\n");
    // The key is 255 characters long with its root: 18 for HKEY_LOCAL_MACHINE, one backslash and
    // 236. One more character in the name, 256, or in the value, 16384, is refused in the table
    // above.
    EXPECT_EQ(platform::registry_error(), "");
}

} // namespace
