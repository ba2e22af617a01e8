// The headless mixer's output written to a WAV file (VORLAK_AUDIO_CAPTURE=<host file>):
// 16-bit stereo PCM at the output rate. The file's sizes are brought up to date after every
// block, so a run that ends without shutting sound down still leaves a whole file.
#include "platform/sound_internal.h"

#include <cstdio>
#include <cstring>

namespace platform::audio_internal {
namespace {

std::FILE* capture_file = nullptr;
u32 capture_data_bytes = 0;

void capture_put32(u8* at, u32 v) {
    at[0] = static_cast<u8>(v);
    at[1] = static_cast<u8>(v >> 8);
    at[2] = static_cast<u8>(v >> 16);
    at[3] = static_cast<u8>(v >> 24);
}

// The 44-byte RIFF header for the data written so far.
void capture_write_header(int rate) {
    u8 h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
    capture_put32(h + 4, 36 + capture_data_bytes);
    capture_put32(h + 24, static_cast<u32>(rate));
    capture_put32(h + 28, static_cast<u32>(rate) * 4);
    h[32] = 4;  // bytes a frame
    h[34] = 16; // bits a sample
    std::memcpy(h + 36, "data", 4);
    capture_put32(h + 40, capture_data_bytes);
    std::fseek(capture_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, capture_file);
}

int capture_rate = 22050;

} // namespace

bool capture_open(const std::string& host_path, int rate) {
    capture_close();
    capture_file = std::fopen(host_path.c_str(), "wb");
    if (!capture_file) {
        std::fprintf(stderr, "vorlak: cannot write the audio capture %s\n", host_path.c_str());
        return false;
    }
    capture_rate = rate;
    capture_data_bytes = 0;
    capture_write_header(rate);
    std::fflush(capture_file);
    return true;
}

bool capture_is_open() {
    return capture_file != nullptr;
}

void capture_write(const s16* frames, u32 count) {
    if (!capture_file || count == 0) return;
    // A WAV file holds at most 4 GB of data: the capture stops there.
    const u64 bytes = static_cast<u64>(count) * 4;
    if (capture_data_bytes + bytes > 0xFFFFFF00u) return;
    std::fseek(capture_file, 0, SEEK_END);
    u8 block[4096];
    u32 done = 0;
    while (done < count) {
        const u32 n = count - done < 1024 ? count - done : 1024;
        for (u32 i = 0; i < n * 2; ++i) {
            const u16 s = static_cast<u16>(frames[done * 2 + i]);
            block[i * 2] = static_cast<u8>(s);
            block[i * 2 + 1] = static_cast<u8>(s >> 8);
        }
        std::fwrite(block, 1, n * 4, capture_file);
        done += n;
    }
    capture_data_bytes += static_cast<u32>(bytes);
    capture_write_header(capture_rate);
    std::fflush(capture_file);
}

void capture_close() {
    if (!capture_file) return;
    std::fclose(capture_file);
    capture_file = nullptr;
}

} // namespace platform::audio_internal
