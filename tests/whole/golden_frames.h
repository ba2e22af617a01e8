// Frames checked against golden checksums (one per named frame). A run collects the
// checksum of each frame it shows; the check compares them with the file's table, or, with
// VORLAK_UPDATE_GOLDEN=1, prints the new table to paste over the old one (after looking at
// the frames).
#pragma once

#include <gtest/gtest.h>

#include "base/types.h"
#include "platform/png.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace whole_test {

struct GoldenFrameSum {
    const char* name;
    u32 sum;
};

// FNV-1a of the picture's pixels, then its palette.
inline u32 picture_checksum(const platform::PngPicture& p) {
    u32 h = 2166136261u;
    const auto add = [&h](const std::vector<u8>& bytes) {
        for (u8 b : bytes) h = (h ^ b) * 16777619u;
    };
    add(p.pixels);
    add(p.palette);
    return h;
}

// Each collected frame's checksum against the golden table, or (VORLAK_UPDATE_GOLDEN=1) the
// new table printed under `table_name`.
template <size_t N>
void check_golden_sums(const std::vector<std::pair<std::string, u32>>& sums, const GoldenFrameSum (&golden)[N],
                       const char* table_name) {
    const char* update = std::getenv("VORLAK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::printf("const whole_test::GoldenFrameSum %s[] = {\n", table_name);
        for (const auto& [name, sum] : sums) std::printf("    {\"%s\", 0x%08xu},\n", name.c_str(), sum);
        std::printf("};\n");
        return;
    }
    for (const auto& [name, sum] : sums) {
        const auto found = std::find_if(std::begin(golden), std::end(golden),
                                        [&name = name](const GoldenFrameSum& g) { return name == g.name; });
        if (found == std::end(golden)) {
            ADD_FAILURE() << name << " has no checksum in the table (VORLAK_UPDATE_GOLDEN=1 prints it)";
            continue;
        }
        EXPECT_EQ(sum, found->sum) << "the frame " << name
                                   << " changed (VORLAK_UPDATE_GOLDEN=1 prints the new table)";
    }
}

} // namespace whole_test
