// The front end's own menus in the real program: vorlak runs headless from its start into the
// main menu and a script of clicks walks it through the saved-game list (a game saved by an
// earlier run of level 1), the options, the key bindings (a binding changed by a key press),
// back to the main menu and into the saved game, which loads and plays. Each menu's picture, held
// still while the pointer rests off every button, is compared with its golden checksum; the
// settings file written as the menus closed holds the new binding.
//
// The pictures are written by VORLAK_SCREENSHOTS; after a change of the front end's look, run
// this test with VORLAK_UPDATE_GOLDEN=1 to print the new table, look at the frames it names
// (FRONTEND_LOOK_KEEP_FRAMES=<folder> keeps them), and paste the table below.
#include "tests/whole/golden_frames.h"
#include "tests/whole/level_run.h"

#include "game/core/save.h"
#include "platform/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The menus' still pictures in the order the script shows them.
const whole_test::GoldenFrameSum kFrontendLookFrames[] = {
    {"main_menu", 0x713e02dbu},
    {"load_game", 0x7673f781u},
    {"main_menu_again", 0x713e02dbu},
    {"options", 0x61b90b27u},
    {"key_bindings", 0xb1e0c34cu},
    {"key_prompt", 0xb8c8ff4eu},
    {"key_bound", 0xe28e4870u},
    {"options_again", 0x61b90b27u},
    {"main_menu_end", 0x713e02dbu},
    {"load_game_again", 0x7673f781u},
};

// The pointer goes to (x, y) of the 640 x 480 front end: into the top-left corner first.
std::string fltest_point(int ms, int x, int y) {
    return std::to_string(ms) + " move -16000 -16000\n" + std::to_string(ms) + " move " + std::to_string(x) + " " +
           std::to_string(y) + "\n";
}
// A left click at (x, y), then the pointer rests off every button (the top-right corner).
std::string fltest_click(int ms, int x, int y) {
    return fltest_point(ms, x, y) + std::to_string(ms + 100) + " button left click\n" + fltest_point(ms + 200, 600, 20);
}

// Every 640 x 480 picture that stays the same for at least `frames` frames in a row, in order.
struct StillPicture {
    std::string file;
    u32 sum;
};
std::vector<StillPicture> fltest_still_pictures(const fs::path& folder, int frames) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<StillPicture> out;
    u32 last = 0;
    int run = 0;
    std::string first;
    auto close_run = [&]() {
        if (run >= frames) out.push_back({first, last});
    };
    for (const fs::path& f : files) {
        const platform::PngPicture p = platform::png_read_file(f.string());
        if (!p.error.empty() || p.width != 640 || p.height != 480) {
            close_run();
            run = 0;
            continue;
        }
        const u32 sum = whole_test::picture_checksum(p);
        if (run > 0 && sum == last) {
            ++run;
            continue;
        }
        close_run();
        last = sum;
        run = 1;
        first = f.string();
    }
    close_run();
    return out;
}

TEST(FrontendLook, MenusShownAndUsedInTheProgram) {
    const fs::path root = fs::temp_directory_path() / ("vorlak-frontlook-" + std::to_string(::getpid()));
    const fs::path installed = whole_test::install_program_or_fail(root);
    // A real saved game: level 1 played for 20 turns and saved in slot 3 as the run ends; the
    // catalogue names it (the in-game save dialog would).
    const whole_test::Outcome saving =
        whole_test::run_program(root,
                                "VORLAK_AUDIO_CAPTURE='" + (root / "saving.wav").string() +
                                    "' VORLAK_TURNS=20 VORLAK_SAVE_AT_END=3",
                                "-nointro -fps 1000");
    ASSERT_EQ(saving.exit_code, 0) << saving.output;
    ASSERT_EQ(fs::file_size(installed / "SAVE" / "GAME0003.SAV"), SAVED_GAME_SIZE);
    {
        SaveSlot slots[SAVE_SLOTS_COUNT] = {};
        slots[3].used = 1;
        std::strcpy(slots[3].name, "Level 1 start");
        std::ofstream(installed / "SAVE" / "SAVE.CAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(slots), sizeof slots);
    }

    // Main menu; load game; back; options; key bindings; the seventh row (turn left) waits for
    // its key; Q; done; back; load game; the saved game's row.
    std::string script = "0 key space down\n100 key space up\n" + fltest_point(2000, 600, 20);
    script += fltest_click(4000, 320, 227);   // load game
    script += fltest_click(6000, 320, 427);   // back
    script += fltest_click(8000, 320, 327);   // options
    script += fltest_click(10000, 320, 380);  // key bindings
    script += fltest_point(12000, 200, 273) + "12100 button left click\n"; // turn left
    script += "13500 key q press\n";
    script += fltest_click(15000, 320, 427);  // done: back to the options
    script += fltest_click(17000, 320, 427);  // back: the main menu
    script += fltest_click(19000, 320, 227);  // load game
    script += fltest_click(21000, 200, 170);  // the saved game
    std::ofstream(root / "look.txt") << script;
    const fs::path keep = std::getenv("FRONTEND_LOOK_KEEP_FRAMES") ? fs::path(std::getenv("FRONTEND_LOOK_KEEP_FRAMES"))
                                                                   : root / "shots";
    fs::remove_all(keep);
    const whole_test::Outcome r = whole_test::run_command(
        "cd '" + installed.string() + "' && env VORLAK_ROOT='" + root.string() +
        "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless VORLAK_INPUT='" + (root / "look.txt").string() +
        "' VORLAK_AUDIO_CAPTURE='" + (root / "look.wav").string() + "' " + whole_test::kWholeTestDate +
        " VORLAK_TURNS=10 VORLAK_SCREENSHOTS='" + keep.string() + "' ./vorlak -nointro -fps 1000 2>/dev/null");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");

    // The binding changed by the key press was saved as the menu closed.
    const std::string settings = whole_test::read_file(installed / "SAVE" / "SETTINGS.DAT");
    ASSERT_EQ(settings.size(), 82u);
    EXPECT_EQ(static_cast<u8>(settings[15 + 2 * 6]), 0x10) << "turn left is Q";
    EXPECT_EQ(static_cast<u8>(settings[15 + 2 * 6 + 1]), 0) << "without a modifier";

    // The still pictures: main menu, load game, main menu, options, key bindings, the key
    // prompt, the bindings with Q, options, main menu, load game.
    const std::vector<StillPicture> still = fltest_still_pictures(keep, 50);
    const char* const names[] = {"main_menu",    "load_game", "main_menu_again", "options",      "key_bindings",
                                 "key_prompt",   "key_bound", "options_again",   "main_menu_end", "load_game_again"};
    ASSERT_EQ(still.size(), std::size(names));
    std::vector<std::pair<std::string, u32>> sums;
    for (size_t i = 0; i < still.size(); ++i) {
        if (std::getenv("VORLAK_UPDATE_GOLDEN")) std::printf("%s: %s\n", names[i], still[i].file.c_str());
        sums.push_back({names[i], still[i].sum});
    }
    // The same menu looks the same each time it is shown.
    EXPECT_EQ(still[0].sum, still[2].sum);
    EXPECT_EQ(still[0].sum, still[8].sum);
    EXPECT_EQ(still[1].sum, still[9].sum);
    EXPECT_EQ(still[3].sum, still[7].sum);
    EXPECT_NE(still[4].sum, still[6].sum) << "the new binding shows";
    whole_test::check_golden_sums(sums, kFrontendLookFrames, "kFrontendLookFrames");
    // The saved game's row left the front end: the game's 640 x 400 screen (its loading screen,
    // then the loaded level) follows the menus.
    size_t game_frames = 0;
    for (const auto& e : fs::directory_iterator(keep)) {
        const platform::PngPicture p = platform::png_read_file(e.path().string());
        if (p.error.empty() && p.width == 640 && p.height == 400) ++game_frames;
    }
    EXPECT_GT(game_frames, 0u);
    if (!std::getenv("FRONTEND_LOOK_KEEP_FRAMES")) fs::remove_all(root);
}

} // namespace
