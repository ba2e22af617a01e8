// Animations and pictures from outside: the FLIC reader must refuse or accept, and an
// accepted animation must decode its frames, in order and at random, without writing
// outside the caller's buffers; the BMP reader must refuse or give a picture whose pixels
// fill exactly its size. Inputs beginning "BM" go to the BMP reader, the rest to FLIC.
#include "dossetup/flic.h"
#include "dossetup/frame.h"
#include "dossetup/picture.h"
#include "library/dos/memory.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kGuard = 64;
constexpr u8 kFill = 0xA5;

// The input as a file of the current directory (drive C without VORLAK_ROOT).
std::string as_file(const uint8_t* data, size_t size) {
    static const std::string name = "FUZZ" + std::to_string(::getpid() % 10000) + ".DAT";
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return name;
}

void check_guards(const std::vector<u8>& buffer) {
    for (size_t i = 0; i < kGuard; ++i)
        if (buffer[i] != kFill || buffer[buffer.size() - 1 - i] != kFill) std::abort();
}

void fuzz_flic(const std::string& name, const uint8_t* data, size_t size) {
    ZkFlic f;
    const s32 palettes = size > 0 ? data[size - 1] & 1 : 0;
    if (ZtFlicLoad(name.c_str(), palettes, &f) != 1) {
        if (f.index || f.handle != -1) std::abort();
        return;
    }
    if (f.frames == 0 || f.width == 0 || f.height == 0 ||
        static_cast<u32>(f.width) * f.height > kZtFlicMaxPixels || (palettes != 0) != (f.palette != nullptr))
        std::abort();
    const size_t picture = static_cast<size_t>(f.width) * f.height;
    const u32 work_size = 1 + (size > 1 ? data[size - 2] * 64u : 0);
    std::vector<u8> pixels(picture + 2 * kGuard, kFill), work(work_size + 2 * kGuard, kFill);
    const u32 frames = f.frames < 12 ? f.frames : 12;
    for (u32 i = 0; i <= frames; ++i) {
        const s32 before = f.current_frame;
        const s32 r = ZtFlicNextFrame(&f, pixels.data() + kGuard, work.data() + kGuard, work_size);
        if (r == 1 ? f.current_frame != before + 1 : f.current_frame != before) std::abort();
    }
    const s32 target = size > 2 ? data[size - 3] % (f.frames + 1) : 0;
    ZtFlicFrame(&f, target, pixels.data() + kGuard, work.data() + kGuard, work_size);
    check_guards(pixels);
    check_guards(work);
    ZtFlicUnload(&f);
}

void fuzz_bmp(const std::string& name, const uint8_t* data, size_t size) {
    MyBitmap* b = nullptr;
    const s32 remap = size > 0 ? data[size - 1] & 1 : 0;
    if (load_piccy_bmp(name.c_str(), &b, remap) != 1) {
        if (b) std::abort();
        return;
    }
    if (b->width <= 0 || b->height <= 0 ||
        b->size != static_cast<u32>(b->width) * static_cast<u32>(b->height))
        std::abort();
    std::vector<u8> screen(640 * 480 + 2 * kGuard, kFill);
    myscreen.work_screen = screen.data() + kGuard;
    const Area everywhere{0, 0, 640, 480};
    draw_bitmap_in_area(b, everywhere, {-7, -3, 40, 30}, &myscreen);
    draw_bitmap_in_area(b, everywhere, {600, 450, 600 + b->width, 450 + b->height}, &myscreen);
    check_guards(screen);
    myscreen.work_screen = nullptr;
    remove_piccy(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const bool ready = [] {
        setup_report_quiet(true);
        init_my_screen(640, 480, 8, &myscreen);
        return true;
    }();
    (void)ready;
    const std::string name = as_file(data, size);
    const int blocks = _ztMemory.blocks_in_use();
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        fuzz_bmp(name, data, size);
    else
        fuzz_flic(name, data, size);
    if (_ztMemory.blocks_in_use() != blocks) std::abort(); // nothing kept
    return 0;
}
