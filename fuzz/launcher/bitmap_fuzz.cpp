// The dialog's BMP pictures from outside: a picture is refused with a reason or decoded to
// exactly width x height RGB triples of a size the reader allows, never read past its bytes.
#include "platform/dialog.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<u8> bytes(data, data + size);
    platform::DialogBitmap bitmap;
    std::string error;
    if (platform::bitmap_decode(bytes, &bitmap, &error)) {
        if (bitmap.width < 1 || bitmap.width > 1024 || bitmap.height < 1 || bitmap.height > 1024) std::abort();
        if (bitmap.rgb.size() != static_cast<size_t>(bitmap.width) * bitmap.height * 3) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
