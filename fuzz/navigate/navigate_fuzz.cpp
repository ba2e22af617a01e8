// Arbitrary bytes as mesh dumps. The first byte picks the form:
//   0: the dump of a real mesh with the rest of the input written over it as
//      (offset, byte) patches (offsets across both images, the triangles first);
//   2: the rest of the input as the triangle image, of its own length (short or long);
//   any other: the rest of the input repeated to the triangle image's full size; the real
//   point image beside it.
// An accepted dump must then pass the mesh check's walks and point location without a
// fault; the check may report findings (a dump need not come from a build).
#include "game/core/tools.h"
#include "game/navigation/navigate.h"

#include <cstring>
#include <vector>

namespace {

std::vector<u8> triangles_image, points_image;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::vector<u8> map(256 * 256, 15);
    u32 seed = 77;
    for (int room = 0; room < 40; room++) {
        seed = seed * 1103515245u + 12345u;
        const u32 sx = 3 + (seed >> 16) % 230, sy = 3 + (seed >> 8) % 230, level = (seed >> 4) % 3;
        for (u32 y = sy; y < sy + 12 && y < 250; y++)
            for (u32 x = sx; x < sx + 15 && x < 250; x++) map[y * 256 + x] = static_cast<u8>(level);
    }
    triangulate_map(map.data());
    triangles_image.resize(NAV_TRIANGLE_DUMP_SIZE);
    points_image.resize(NAV_POINT_DUMP_SIZE);
    std::memcpy(triangles_image.data(), nav_mesh.triangles, NAV_TRIANGLE_DUMP_SIZE);
    std::memcpy(points_image.data(), nav_mesh.points, NAV_POINT_DUMP_SIZE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Room for a long image; the reader is told the length.
    static u8 tr[NAV_TRIANGLE_DUMP_SIZE + 64], pt[NAV_POINT_DUMP_SIZE];
    u32 tr_length = NAV_TRIANGLE_DUMP_SIZE;
    std::memcpy(tr, triangles_image.data(), NAV_TRIANGLE_DUMP_SIZE);
    std::memcpy(pt, points_image.data(), NAV_POINT_DUMP_SIZE);
    if (data[0] == 0) {
        const size_t total = NAV_TRIANGLE_DUMP_SIZE + NAV_POINT_DUMP_SIZE;
        for (size_t i = 1; i + 4 <= size; i += 4) {
            const size_t offset = (data[i] | (data[i + 1] << 8) | (size_t{data[i + 2]} << 16)) % total;
            (offset < NAV_TRIANGLE_DUMP_SIZE ? tr[offset] : pt[offset - NAV_TRIANGLE_DUMP_SIZE]) = data[i + 3];
        }
    } else {
        if (size < 2) return 0;
        const size_t chunk = size - 1;
        for (size_t at = 0; at < NAV_TRIANGLE_DUMP_SIZE; at += chunk)
            std::memcpy(tr + at, data + 1, chunk < NAV_TRIANGLE_DUMP_SIZE - at ? chunk : NAV_TRIANGLE_DUMP_SIZE - at);
        if (data[0] == 2) tr_length = static_cast<u32>(chunk < sizeof tr ? chunk : sizeof tr); // a short or long image
    }
    report_error_reset();
    if (triangulation_load_images(tr, tr_length, pt, NAV_POINT_DUMP_SIZE)) {
        triangulation_diagnostic();
        for (s32 y = 0; y < 256; y += 37)
            for (s32 x = 0; x < 256; x += 41) triangle_find(x * 256 + 128, y * 256 + 128);
    }
    return 0;
}
