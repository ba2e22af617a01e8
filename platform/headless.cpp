/*
 * Saves presented frames as numbered PNG files when a screenshot folder is set, and otherwise does
 * nothing. All functions share one state object, filled from the settings on first use, so a value
 * passed to a setter later replaces the setting. Each present takes the current video frame,
 * decides whether it is due, and writes it with its palette.
 */
#include "platform/headless.h"

#include "platform/png.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform {
namespace {

struct HeadlessState {
    bool read_settings = false;
    std::string folder;
    u32 every = 1;
    u32 swaps = 0;
    u32 written = 0;
    std::string last;
    bool folder_made = false;
    std::vector<u8> last_pixels; // what was written last, with its palette
};

HeadlessState& headless_state() {
    static HeadlessState s;
    if (!s.read_settings) {
        s.read_settings = true;
        s.folder = setting_text("SCREENSHOTS");
        const long every = setting_number("SCREENSHOT_EVERY", 1);
        s.every = every >= 1 ? static_cast<u32>(every) : 1;
    }
    return s;
}

} // namespace

// Forgetting the last picture lets the next present without a swap write into the new folder even
// if nothing changed; numbering carries on.
void headless_set_screenshot_folder(const std::string& folder) {
    HeadlessState& s = headless_state();
    s.folder = folder;
    s.folder_made = false;
    s.last_pixels.clear();
}

void headless_set_screenshot_every(u32 every) {
    headless_state().every = every >= 1 ? every : 1;
}
u32 headless_frames_written() {
    return headless_state().written;
}
std::string headless_last_screenshot() {
    return headless_state().last;
}

void headless_present(bool swap) {
    HeadlessState& s = headless_state();
    if (s.folder.empty()) return;
    // Only swaps are counted, from 0: with every = 3 the 1st, 4th and 7th are due.
    if (swap && s.swaps++ % s.every != 0) return;

    const VideoFrame f = video_frame();
    // The picture as shown: mask applied, 6-bit components widened to 8.
    std::vector<u8> pixels(static_cast<size_t>(f.width) * f.height, 0);
    if (f.graphics && f.pixels) {
        for (int y = 0; y < f.height; ++y) {
            const u8* line = f.pixels + static_cast<size_t>(y) * f.pitch;
            u8* out = pixels.data() + static_cast<size_t>(y) * f.width;
            for (int x = 0; x < f.width; ++x) out[x] = line[x] & f.mask;
        }
    }
    u8 palette[768];
    for (int i = 0; i < 768; ++i) {
        const u8 v = f.graphics ? f.dac[i] & 0x3F : 0;
        // Repeating the top two bits at the bottom spans the full range: 0x3F gives 255, 0x20
        // gives 130.
        palette[i] = static_cast<u8>((v << 2) | (v >> 4));
    }
    std::vector<u8> shown = pixels;
    shown.insert(shown.end(), palette, palette + 768);
    // With the width included, equal pixel bytes in a different shape still compare as different.
    shown.push_back(static_cast<u8>(f.width));
    shown.push_back(static_cast<u8>(f.width >> 8));
    if (!swap && shown == s.last_pixels) return;

    if (!s.folder_made) {
        std::error_code ec;
        std::filesystem::create_directories(s.folder, ec);
        s.folder_made = true;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", s.written + 1);
    const std::string path = (std::filesystem::path(s.folder) / name).string();
    if (!png_write_file(path, png_encode_indexed(pixels.data(), f.width, f.height, f.width, palette, 256))) {
        std::fprintf(stderr, "headless: cannot write %s\n", path.c_str());
        // Stays off until a folder is set again.
        s.folder.clear(); // one message, not one a frame
        return;
    }
    ++s.written;
    s.last = path;
    s.last_pixels = std::move(shown);
}

} // namespace platform
