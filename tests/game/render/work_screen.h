// A 640 x 400 work screen of the test's own in place of the display's while the object lives;
// the display's own is put back when it goes.
#pragma once

#include "base/types.h"
#include "library/dos/display.h"

#include <cstddef>
#include <vector>

namespace render_test {

class WorkScreen {
  public:
    explicit WorkScreen(u8 fill)
        : pixels_(640 * 400, fill), saved_(ztDisplay.work_screen), saved_width_(ztDisplay.work_width),
          saved_height_(ztDisplay.work_height) {
        ztDisplay.work_screen = pixels_.data();
        ztDisplay.work_width = 640;
        ztDisplay.work_height = 400;
    }
    ~WorkScreen() {
        ztDisplay.work_screen = saved_;
        ztDisplay.work_width = saved_width_;
        ztDisplay.work_height = saved_height_;
    }
    WorkScreen(const WorkScreen&) = delete;
    WorkScreen& operator=(const WorkScreen&) = delete;

    u8& operator[](size_t i) { return pixels_[i]; }
    std::vector<u8>::iterator begin() { return pixels_.begin(); }
    std::vector<u8>::iterator end() { return pixels_.end(); }

  private:
    std::vector<u8> pixels_;
    u8* saved_;
    decltype(ztDisplay.work_width) saved_width_;
    decltype(ztDisplay.work_height) saved_height_;
};

} // namespace render_test
