// The built data set entered as the game enters it, for the front-end screens that read it:
// the tree copied once per suite, the current folder and drive C on it, the headless video, and
// the front end's screen mode set (its fonts and LEVELS\LEVELS.TXT loaded).
#pragma once

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "platform/settings.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/video.h"
#include "tests/whole/data_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace frontend_data {

class FrontendData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = std::filesystem::temp_directory_path() / ("vorlak-frontdata-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

    void SetUp() override {
        saved_cwd_ = std::filesystem::current_path();
        setenv("VORLAK_ROOT", root_.c_str(), 1);
        std::filesystem::current_path(root_ / "C" / "VORLAK");
        platform::files_reset();
        platform::set_backend(platform::Backend::headless);
        platform::video_configure(platform::VideoConfig{});
        platform::input_reset();
        std::strcpy(install_path, "C:\\VORLAK");
        std::memset(&game, 0, sizeof game);
        my_player_number = 0;
        text_file_load();
        ASSERT_EQ(frontend_screen_mode_switch(13), 1);
        report_error_reset();
    }
    void TearDown() override {
        frontend_state = FRONTEND_NONE;
        std::filesystem::current_path(saved_cwd_);
    }

    static inline std::filesystem::path root_;
    std::filesystem::path saved_cwd_;
};

} // namespace frontend_data
