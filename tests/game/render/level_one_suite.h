// A test suite on built-in level 1: one private copy of the built data set per suite (in a
// folder named after the suite and the process), and before each test the level loaded into a
// LevelView at 640 x 400 by the game's own loaders. A suite derives from it with its own type
// and names its folder: class MySuite : public level_view::LevelOneSuite<MySuite> { public:
// static constexpr const char* kFolderName = "mysuite"; ... }.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/game/render/level_view.h"
#include "tests/whole/data_set.h"

namespace level_view {

template <class Suite> class LevelOneSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = std::filesystem::temp_directory_path() /
                ("vorlak-" + std::string(Suite::kFolderName) + "-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void SetUp() override { ASSERT_EQ(view_.open(root_, 1, 640, 400), ""); }
    void TearDown() override { view_.close(); }

    static inline std::filesystem::path root_;
    LevelView view_;
};

} // namespace level_view
