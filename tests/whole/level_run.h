// The game program installed on a private copy of the built data set and run there headless:
// the install, the command line, and the files a run leaves behind (its reports and the game
// it saved as it ended). Only the whole-program tests include it (they know where the built
// program lies, VORLAK_PROGRAM).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "game/core/structs.h"
#include "tests/whole/data_set.h"
#include "tests/whole/frontend_start.h"
#include "tests/whole/run_command.h"

namespace whole_test {

// A whole file's bytes; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The game's folder in a test's root, as the installer leaves it on drive C.
inline std::filesystem::path installed_folder(const std::filesystem::path& root) {
    return root / "C" / "VORLAK";
}

// A script's event lines with their times moved `ms` later (comments and blank lines kept).
inline std::string script_shifted(const std::string& script, std::uint32_t ms) {
    std::string out;
    size_t begin = 0;
    while (begin < script.size()) {
        size_t end = script.find('\n', begin);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(begin, end - begin);
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        if (digits > 0)
            out += std::to_string(std::stoul(line.substr(0, digits)) + ms) + line.substr(digits);
        else
            out += line;
        out += '\n';
        begin = end + 1;
    }
    return out;
}


// Replaces `root` with a copy of the built data set, puts the built game program into its
// game folder and writes the input script that takes the game to level 1 (root/skip.txt);
// gives back the game folder. A data set that cannot be copied ends the test program (see
// copy_data_set_or_fail).
inline std::filesystem::path install_program_or_fail(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    copy_data_set_or_fail(root);
    const fs::path installed = installed_folder(root);
    fs::copy_file(VORLAK_PROGRAM, installed / "vorlak", fs::copy_options::overwrite_existing);
    std::ofstream(root / "skip.txt") << start_to_level_1_script();
    return installed;
}

// Runs the game program installed under `root` in its folder, headless, on the skip script,
// with the further settings (`NAME=value ...`, "" for none) and the command words; its
// standard error is dropped. Unless the settings say otherwise the run sees kWholeTestDate and
// captures its sound into root/capture.wav, which runs the clock virtually: the script's times
// then fall on the same frames however busy the machine is (the front end's New Game click
// of start_to_level_1_script must come while the main menu is up).
inline Outcome run_program(const std::filesystem::path& root, const std::string& settings,
                           const std::string& words) {
    std::string defaults;
    if (settings.find("VORLAK_DATE=") == std::string::npos) defaults += std::string(kWholeTestDate) + " ";
    if (settings.find("VORLAK_AUDIO_CAPTURE=") == std::string::npos)
        defaults += "VORLAK_AUDIO_CAPTURE='" + (root / "capture.wav").string() + "' ";
    return run_command("cd '" + installed_folder(root).string() + "' && env VORLAK_ROOT='" + root.string() +
                       "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless VORLAK_INPUT='" +
                       (root / "skip.txt").string() + "' " + defaults + settings + " ./vorlak " + words +
                       " 2>/dev/null");
}

// One play of level 1 by the program: how it ended, the reports it made, and the game it
// saved as the run ended (its bytes, "" when it saved none).
struct LevelRun {
    Outcome outcome;
    std::string reports, saved;
};

// Plays level 1 from its start for `turns` turns at up to 1,000 a second (or as the command
// words say), the further settings added (a fixed VORLAK_DATE, screenshots), and saves the game
// into slot 0 as the run ends. The saved game and reports of an earlier run are removed first,
// so that what is read back is this run's own.
inline LevelRun run_level(const std::filesystem::path& root, std::uint32_t turns,
                          const std::string& settings = "", const std::string& words = "-nointro -fps 1000") {
    namespace fs = std::filesystem;
    const fs::path saved = installed_folder(root) / "SAVE" / "GAME0000.SAV", reports = root / "reports.txt";
    std::error_code ec;
    fs::remove(saved, ec);
    fs::remove(reports, ec);
    LevelRun run;
    run.outcome =
        run_program(root,
                    "VORLAK_TURNS=" + std::to_string(turns) + " VORLAK_SAVE_AT_END=0 VORLAK_REPORTS='" +
                        reports.string() + "'" + (settings.empty() ? "" : " " + settings),
                    words);
    run.reports = read_file(reports);
    run.saved = read_file(saved);
    return run;
}


// Where two saved records differ once the bytes that only one machine holds are left out: up to
// eight ranges " 0xA..0xB", empty when they are the same (records of unequal size: their sizes).
inline std::string saved_records_differ(const std::string& first, const std::string& second) {
    if (first.size() != second.size())
        return " sizes " + std::to_string(first.size()) + "/" + std::to_string(second.size());
    std::vector<u8> a(first.begin(), first.end()), b(second.begin(), second.end());
    if (a.size() >= sizeof(Game)) {
        game_record_clear_local(a.data());
        game_record_clear_local(b.data());
    }
    std::string differ;
    for (size_t i = 0, shown = 0; i < a.size() && shown < 8; ++i) {
        if (a[i] == b[i]) continue;
        size_t end = i;
        while (end < a.size() && a[end] != b[end]) ++end;
        char text[48];
        std::snprintf(text, sizeof text, " 0x%zx..0x%zx", i, end);
        differ += text;
        ++shown;
        i = end;
    }
    return differ;
}

} // namespace whole_test
