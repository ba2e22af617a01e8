// A drive for the installer's tests: a fresh folder as drive C (VORLAK_ROOT/C), files
// written into it by the data builder's writers, and a 640 x 480 work screen.
#pragma once

#include "dossetup/frame.h"
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace setup_fixture {

namespace fs = std::filesystem;

class Drive {
  public:
    Drive() {
        root_ = fs::temp_directory_path() / ("vorlak-setup-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "C");
        ::setenv("VORLAK_ROOT", root_.c_str(), 1);
        platform::files_reset();
    }
    ~Drive() {
        fs::remove_all(root_);
        ::unsetenv("VORLAK_ROOT");
        platform::files_reset();
    }
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // Writes C:\<name> and returns its DOS name.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(root_ / "C" / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "C:\\" + name;
    }
    fs::path host(const std::string& name) const { return root_ / "C" / name; }

  private:
    fs::path root_;
};

// The library's work screen and the installer's screen description over one buffer, with
// the starting palette, its lookup table and the interface colours.
class Screen {
  public:
    Screen() : pixels_(640 * 480, 0) {
        ztDisplay.work_screen = pixels_.data();
        ztDisplay.work_width = 640;
        ztDisplay.work_height = 480;
        ZtScreenSetGraphicsWindow(0, 0, 640, 480);
        init_my_screen(640, 480, 8, &myscreen);
    }
    ~Screen() {
        ztDisplay.work_screen = nullptr;
        ZtScreenSetGraphicsWindow(0, 0, 0, 0);
        myscreen.work_screen = nullptr;
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    u8 at(int x, int y) const { return pixels_[static_cast<size_t>(y) * 640 + x]; }
    void clear(u8 colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

  private:
    std::vector<u8> pixels_;
};

} // namespace setup_fixture
