// Movie files from outside: the reader must refuse or accept, and an accepted movie must
// decode every frame into a destination without writing outside it, whatever its size
// and place.
#include "platform/movie.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    platform::Movie* m = platform::movie_open_image(data, size, 0);
    if (!m) {
        if (platform::movie_open_count() != 0) std::abort();
        return 0;
    }
    if (m->width == 0 || m->height == 0 || m->frames == 0) std::abort();
    // A destination of a size and place taken from the input, with guards round it.
    const u32 pitch = 1 + (size > 0 ? data[size - 1] % 97 : 0);
    const u32 height = 1 + (size > 1 ? data[size - 2] % 61 : 0);
    const s32 left = (size > 2 ? data[size - 3] % 64 : 0) - 32;
    const s32 top = (size > 3 ? data[size - 4] % 64 : 0) - 32;
    constexpr size_t kGuard = 64;
    std::vector<u8> buffer(pitch * height + 2 * kGuard, 0xA5);
    platform::movie_set_destination(m, left, top, pitch, height, buffer.data() + kGuard, 0);
    // Twice round a short movie, so the first frame is decoded again after the last.
    const u32 frames = m->frames < 16 ? 2 * m->frames + 1 : 16;
    for (u32 i = 0; i < frames; ++i) {
        if (m->frame >= m->frames || m->new_palette > 1) std::abort();
        platform::movie_do_frame(m);
        platform::movie_next_frame(m);
    }
    for (size_t i = 0; i < kGuard; ++i)
        if (buffer[i] != 0xA5 || buffer[buffer.size() - 1 - i] != 0xA5) std::abort();
    platform::movie_close(m);
    return 0;
}
