// The sound library's file access: read-only files by DOS path through the library's
// file layer, and RNC unpacking in place.
#include "library/dos/files.h"
#include "library/general/rnc.h"
#include "library/sound/sound_state.h"

#include <climits>

int sound_file_open(const char* path) {
    if (!path || !*path) return -1;
    const s32 h = ZtFileOpen(path, kZtFileRead);
    return h < 0 ? -1 : h;
}

s64 sound_file_read(int handle, void* buffer, u32 count) {
    if (handle < 0 || count > static_cast<u32>(INT32_MAX)) return -1;
    return ZtFileRead(handle, buffer, static_cast<s32>(count));
}

s64 sound_file_seek(int handle, s64 offset, int origin) {
    if (handle < 0 || origin < 0 || origin > 2 || offset < INT32_MIN || offset > INT32_MAX) return -1;
    return ZtFileSeek(handle, static_cast<s32>(offset), static_cast<u8>(origin));
}

s64 sound_file_length(int handle) {
    if (handle < 0) return -1;
    const s32 here = ZtFilePosition(handle);
    const s32 length = ZtFileSeek(handle, 0, kZtSeekEnd);
    if (here >= 0) ZtFileSeek(handle, here, kZtSeekStart);
    return length;
}

void sound_file_close(int handle) {
    if (handle >= 0) ZtFileClose(handle);
}

int sound_file_exists(const char* path) {
    const int h = sound_file_open(path);
    if (h < 0) return 0;
    sound_file_close(h);
    return 1;
}

s64 sound_unpack_rnc(u8* buffer, u32 capacity) {
    // The packed block lies at the start of the buffer, as long as its header says.
    RncHeader header;
    if (!RncReadHeader(buffer, capacity, &header)) return -1;
    const u64 packed = static_cast<u64>(header.packed_length) + kRncHeaderSize;
    if (packed > capacity) return -1;
    const s32 n = UnpackM1(buffer, static_cast<u32>(packed), buffer, capacity);
    return n > 0 ? n : -1;
}
