// A private copy of the built data set for a whole-program test. The data set is built once
// per test run into the build tree (the CTest fixture `vorlak_data_set`, which every test
// using it requires); a test copies it to its own root before it runs a program there, since
// the programs write into their tree (the installer onto drive C, the game into SAVE) and the
// shared tree must stay as the data builder left it. The copy is a plain one: no file of it is
// linked to the shared tree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace whole_test {

// Replaces `root` with a copy of the built data set; gives back what went wrong, or "".
inline std::string copy_data_set(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const fs::path shared = VORLAK_DATA_SET_DIR;
    std::error_code ec;
    if (!fs::exists(fs::path(shared.string() + ".built"), ec))
        return "no data set at " + shared.string() +
               ": run the tests through ctest (its test vorlak_data_set builds it)";
    fs::remove_all(root, ec);
    if (ec) return "cannot remove " + root.string() + ": " + ec.message();
    fs::copy(shared, root, fs::copy_options::recursive, ec);
    if (ec) return "cannot copy the data set to " + root.string() + ": " + ec.message();
    return "";
}

// The same for a suite's set-up: a failure there would leave its tests skipped, and a
// skipped test counts as passed, so the test program ends with a failure instead.
inline void copy_data_set_or_fail(const std::filesystem::path& root) {
    const std::string error = copy_data_set(root);
    if (error.empty()) return;
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
}

} // namespace whole_test
