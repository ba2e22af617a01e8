// Sprite pictures for the drawing tests: rows of characters, '.' transparent and any
// other character its own colour, run-length coded as the sheets hold them.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

namespace sprite_fixture {

using Picture = std::vector<std::string>;

constexpr u8 kBackground = 0xEE;

// Literal runs of at most 127, skips of at most 128, trailing transparent pixels dropped.
inline std::vector<u8> encode(const Picture& rows) {
    std::vector<u8> out;
    for (const std::string& row : rows) {
        size_t end = row.size();
        while (end > 0 && row[end - 1] == '.') --end;
        size_t i = 0;
        while (i < end) {
            size_t j = i;
            if (row[i] == '.') {
                while (j < end && row[j] == '.' && j - i < 128) ++j;
                out.push_back(static_cast<u8>(-static_cast<int>(j - i)));
            } else {
                while (j < end && row[j] != '.' && j - i < 127) ++j;
                out.push_back(static_cast<u8>(j - i));
                for (size_t k = i; k < j; ++k) out.push_back(static_cast<u8>(row[k]));
            }
            i = j;
        }
        out.push_back(0);
    }
    return out;
}

} // namespace sprite_fixture
