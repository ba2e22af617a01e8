/*
 * Hands out zeroed host memory as up to 32 numbered blocks and keeps a running paragraph count
 * against the conventional limit. Allocation takes the first empty slot; freeing by selector
 * returns its paragraphs.
 */
#include "platform/dos_memory.h"

#include <array>
#include <memory>

namespace platform {

namespace {

struct Block {
    std::unique_ptr<u8[]> memory;
    u32 paragraphs = 0;
    u16 segment = 0;
};

// Selector i + 1 names slot i.
std::array<Block, 32> blocks;
u32 used_paragraphs = 0;

} // namespace

DosBlock dos_memory_allocate(u32 paragraphs) {
    // Compared by subtraction, so a huge request cannot wrap the sum. Failure returns selector 0
    // and null memory.
    if (paragraphs == 0 || paragraphs > kConventionalFreeParagraphs - used_paragraphs) return {};
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].memory) continue;
        blocks[i].memory = std::make_unique<u8[]>(size_t{paragraphs} * 16);
        blocks[i].paragraphs = paragraphs;
        // Programs start above the first 80 KB (the system's own).
        blocks[i].segment = static_cast<u16>(0x1400 + used_paragraphs);
        used_paragraphs += paragraphs;
        return {blocks[i].segment, static_cast<u16>(i + 1), blocks[i].memory.get()};
    }
    return {};
}

bool dos_memory_free(u16 selector) {
    if (selector == 0 || selector > blocks.size() || !blocks[selector - 1u].memory) return false;
    Block& b = blocks[selector - 1u];
    used_paragraphs -= b.paragraphs;
    // Assigning an empty block releases the memory and makes the slot available again.
    b = Block{};
    return true;
}

u32 dos_memory_available() {
    return kConventionalFreeParagraphs - used_paragraphs;
}

} // namespace platform
