// The high-score table the installed game starts with, DATA\HISCORES.DAT: ten rows of 72 bytes
// (score, a 64-byte zero-ended name, level reached), best first, as the game itself rebuilds
// it when the file is missing. The story screens' texts are language texts (data/text).
#include "tools/mkdata/mkdata.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace mkdata {
namespace {

void put32(std::vector<uint8_t>& out, size_t at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool write_story(const Context& ctx) {
    constexpr size_t kRow = 72, kRows = 10;
    std::vector<uint8_t> table(kRow * kRows, 0);
    for (size_t i = 0; i < kRows; ++i) {
        const size_t at = i * kRow;
        put32(table, at, 1000 - 100 * static_cast<int32_t>(i));
        std::memcpy(&table[at + 4], "Tarnwick", 8);
        put32(table, at + 68, 10 - static_cast<int32_t>(i));
    }
    return write_file(ctx.installed / "DATA" / "HISCORES.DAT", table);
}

} // namespace

MKDATA_WRITER("story", write_story);

} // namespace mkdata
