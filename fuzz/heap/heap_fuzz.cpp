// The creature frame table (DATA\creature.tab) and sprite file (DATA\creature.kvp) from
// outside: the graphics heap must take or refuse the table, load or refuse every frame
// and graphic it is asked for, in a heap small enough to throw frames out and compact,
// keep its heap consistent, and every frame it makes resident must draw into a small
// window without touching a pixel outside it.
//
// Input: bytes 0-1 the table's length T (little-endian); byte 2 the heap size (2 KB and
// 256 bytes a step); T bytes of table; the rest is the sprite file.
#include "game/core/heap.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "library/dos/display.h"
#include "library/dos/memory.h"
#include "library/general/sprite.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr u32 kMaxHeap = 2048 + 255 * 256;
constexpr s32 kWidth = 96, kHeight = 80;
constexpr s32 kWindowX = 6, kWindowY = 5, kWindowW = 80, kWindowH = 66;
constexpr u8 kBackground = 0xEE;

fs::path root;

void finish() {
    graphics_heap_close();
    graphics_heap_set_frame_table(nullptr, 0);
    std::error_code ec;
    fs::remove_all(root, ec);
}

void start() {
    char name[] = "/tmp/vorlak-fuzz-heap-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    root = name;
    fs::create_directories(root / "C" / "VORLAK" / "DATA");
    setenv("VORLAK_ROOT", root.c_str(), 1);
    platform::files_reset();
    std::snprintf(install_path, sizeof install_path, "C:\\VORLAK");
    // One block for every run, its address region registered at its whole size.
    graphics_heap = static_cast<u8*>(ZtMemoryAlloc(kMaxHeap));
    graphics_heap_size = kMaxHeap;
    if (!graphics_heap) std::abort();
    std::ofstream(root / "C" / "VORLAK" / "DATA" / "CREATURE.KVP", std::ios::binary) << "";
    if (graphics_heap_setup() != 1) std::abort();
    graphics_heap_reset();
    std::atexit(finish);
}

void check_no_file_left_open() {
    std::error_code ec;
    const std::string tree = root.string();
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.string().compare(0, tree.size(), tree) == 0) std::abort();
    }
}

bool outside_window_untouched(const std::vector<u8>& screen) {
    for (s32 y = 0; y < kHeight; ++y)
        for (s32 x = 0; x < kWidth; ++x) {
            const bool inside =
                x >= kWindowX && x < kWindowX + kWindowW && y >= kWindowY && y < kWindowY + kWindowH;
            if (!inside && screen[static_cast<size_t>(y * kWidth + x)] != kBackground) return false;
        }
    return true;
}

// Draws a resident frame; checks that its pixels lie in the heap.
void draw(u32 frame, u32 n) {
    const u8* data = graphics_heap_frame_data(frame);
    ZkSprite sprite;
    const int ok = graphics_heap_frame_sprite(frame, &sprite);
    if (!data) {
        if (ok) std::abort();
        return;
    }
    if (!ok || data < graphics_heap || data >= graphics_heap + graphics_heap_size) std::abort();
    if (sprite.width && sprite.height && ZtSpriteData(&sprite) != data) std::abort(); // empty: none
    ztDisplay.draw_flags = static_cast<u16>(n & 3);
    ZtSpriteDraw(static_cast<s32>(n * 11 % 140) - 30, static_cast<s32>(n * 17 % 120) - 27, &sprite);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size < 3 || size > (1u << 20)) return 0;
    const size_t table_bytes = in[0] | in[1] << 8;
    if (3 + table_bytes > size) return 0;
    const u32 heap_size = 2048 + in[2] * 256u;
    {
        std::ofstream f(root / "C" / "VORLAK" / "DATA" / "CREATURE.KVP", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(in + 3 + table_bytes),
                static_cast<std::streamsize>(size - 3 - table_bytes));
        if (!f) std::abort();
    }
    // The table in a block of its own length.
    std::unique_ptr<u8[]> table(new u8[table_bytes]);
    if (table_bytes) std::memcpy(table.get(), in + 3, table_bytes);
    const int taken = graphics_heap_set_frame_table(table.get(), static_cast<u32>(table_bytes));
    if (taken != (table_bytes / sizeof(CreatureFrame) >= 2 ? 1 : 0)) std::abort();
    // The view takes the graphics' frame counts from the same table: a taken table keeps
    // every graphic's frames inside its own records and the table.
    if (taken && graphic_frame_counts_set(creature_frame_table, creature_frame_count)) {
        for (int g = 0; g < GRAPHICS_COUNT; ++g) {
            const u32 first = graphic_first_frame[g];
            const s32 count = graphic_frame_count(g);
            if (count < 0 || count > 255) std::abort();
            if (count == 0) continue;
            const u32 frames = u32(count) * (creature_frame_table[first].view_layout ? 5u : 1u);
            if (first + frames > graphic_first_frame[g + 1] || first + frames >= creature_frame_count)
                std::abort();
        }
    } else if (graphic_frame_count(0) != 0) {
        std::abort(); // a refused or missing table leaves no counts
    }

    graphics_heap_size = heap_size;
    if (graphics_heap_setup() == 1) {
        std::vector<u8> screen(static_cast<size_t>(kWidth * kHeight), kBackground);
        ztDisplay = {};
        ztDisplay.work_screen = screen.data();
        ztDisplay.work_width = ztDisplay.screen_width = kWidth;
        ztDisplay.work_height = ztDisplay.screen_height = kHeight;
        ztDisplay.window_x = kWindowX;
        ztDisplay.window_y = kWindowY;
        ztDisplay.window_width = kWindowW;
        ztDisplay.window_height = kWindowH;
        ztDisplay.window_ptr = screen.data() + kWindowY * kWidth + kWindowX;

        // Every graphic in table order, loaded whole or frame by frame, drawn when resident.
        u32 n = 0;
        for (u32 f = 0; f < creature_frame_count && n < 400; ++n) {
            const u32 frames = graphics_heap_anim_frames(f);
            if (frames > 0 && frames + f >= creature_frame_count) std::abort();
            const int loaded = (n & 1) ? graphics_heap_load_anim(f) : graphics_heap_fetch_anim(f);
            const u32 span = frames ? frames : 1;
            if (loaded)
                for (u32 k = f; k < f + frames; ++k)
                    if (!graphics_heap_frame_data(k)) std::abort(); // a loaded graphic is all there
            for (u32 k = f; k < f + span && k < kSpriteFrameCount; ++k) draw(k, n + k);
            f += span;
        }
        // Single frames in an order of the sprite file's bytes, and some past the table.
        for (size_t i = 3 + table_bytes; i + 1 < size && n < 600; i += 2, ++n) {
            const u32 frame = static_cast<u32>(in[i] | in[i + 1] << 8) % (creature_frame_count + 4);
            graphics_heap_load_frame(frame);
            if (frame < kSpriteFrameCount) draw(frame, n);
            graphics_heap_compact_step();
        }
        if (heapmgr_check(graphics_heap_manager) != 1) std::abort();
        if (!outside_window_untouched(screen)) std::abort();
        ztDisplay = {};
    }
    graphics_heap_reset();
    graphic_frame_counts_set(nullptr, 0);
    graphics_heap_set_frame_table(nullptr, 0);
    check_no_file_left_open();
    return 0;
}
