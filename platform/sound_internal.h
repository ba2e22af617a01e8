// Shared inside the sound system: the mixer lock, the sources mixed after the sample
// voices (music, CD audio), work handed to the main thread, and small file helpers.
#pragma once

#include "base/types.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform::audio_internal {

// Everything the mixer reads is guarded by this lock.
std::mutex& mixer_lock();

int output_rate();
bool output_stereo();

// A source adds stereo frames (s32, interleaved) into acc; acc null means that the time
// passes without output (skipping ahead). Called with the lock held.
using SourceRender = void (*)(s32* acc, u32 frames);
void set_music_source(SourceRender render);
void set_cd_source(SourceRender render);

// Work queued for the main thread (delivered at the next pump point), lock held.
using Deferred = void (*)(void* object, u32 generation, int a, int b);
void defer(Deferred fn, void* object, u32 generation, int a, int b);

void ensure_pump_hook();
// Opens the output (once per start of the sound system) at the preferred rate.
void open_output();

// Called by audio_shutdown: uninstall the MIDI driver, close the CD.
void shutdown_music();
void shutdown_cd();

// Reads a whole host file of at most limit bytes.
bool read_host_file(const std::string& host_path, std::vector<u8>& out, size_t limit);

// A parsed RIFF WAVE image with PCM data.
struct WavInfo {
    int channels = 0;
    int bits = 0;
    int rate = 0;
    const u8* data = nullptr;
    u32 data_bytes = 0;
};
// Bounds every chunk by size. true for PCM (tag 1), 8 or 16 bits, 1 or 2 channels.
bool parse_wav(const u8* image, u32 size, WavInfo* info);

// Backend of the output device (audio_backend.cpp). open returns true when a device
// plays; the device pulls frames through mix_for_device.
bool backend_open(int rate);
void backend_close();
void backend_lock_device();
void backend_unlock_device();
void mix_for_device(s16* out, u32 frames); // takes the lock itself

// The capture of the headless mixer's output (sound_capture.cpp): a WAV file of 16-bit
// stereo frames at the output rate.
bool capture_open(const std::string& host_path, int rate);
bool capture_is_open();
void capture_write(const s16* frames, u32 count);
void capture_close();

} // namespace platform::audio_internal
