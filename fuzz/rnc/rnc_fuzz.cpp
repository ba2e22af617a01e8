// Packed files from outside: the unpacker must refuse or unpack, never overrun, both out
// of place and in place, and the two must agree when both succeed.
#include "library/general/rnc.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const u32 n = static_cast<u32>(size);
    RncHeader h;
    u32 capacity = 4096;
    if (RncReadHeader(data, n, &h) && h.unpacked_length <= (1u << 20)) capacity = h.unpacked_length;

    std::vector<uint8_t> out(capacity);
    const s32 a = UnpackM1(data, n, out.data(), capacity);
    if (a > static_cast<s32>(capacity)) std::abort();

    // In place: the file at the start of a buffer with room for the unpacked length plus
    // the leeway (or just the file when that is longer).
    const u32 room = std::max<u32>(n, capacity + (n >= 17 ? data[16] : 0));
    std::vector<uint8_t> buffer(room);
    if (n) std::memcpy(buffer.data(), data, n);
    const s32 b = UnpackM1(buffer.data(), n, buffer.data(), room);
    if (a > 0 && b > 0) {
        if (a != b || std::memcmp(out.data(), buffer.data(), static_cast<size_t>(a)) != 0) std::abort();
    }
    if (a == 0 && b != 0) std::abort(); // "not packed" does not depend on the buffer
    return 0;
}
