// The output device: SDL2 audio pulling frames from the mixer on its own thread.
#include "platform/sound_internal.h"

#include <cstdio>

#if defined(VORLAK_HAVE_SDL2)
#include <SDL.h>
#endif

namespace platform::audio_internal {

#if defined(VORLAK_HAVE_SDL2)
namespace {
SDL_AudioDeviceID audio_device = 0;

// Runs on SDL's audio thread. A frame is two 16-bit samples, so 4096 bytes ask for 1024 frames.
void device_callback(void*, Uint8* stream, int length) {
    mix_for_device(reinterpret_cast<s16*>(stream), static_cast<u32>(length / 4));
}
} // namespace

bool backend_open(int rate) {
    if (audio_device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "vorlak: no audio audio_device (%s); sound is mixed silently\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = device_callback;
    SDL_AudioSpec have{};
    // The final 0 allows no format changes: SDL converts if the hardware differs, and the
    // callback's 4-byte frames stay right.
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_device) {
        std::fprintf(stderr, "vorlak: no audio audio_device (%s); sound is mixed silently\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused, so the callback runs only from here on.
    SDL_PauseAudioDevice(audio_device, 0);
    return true;
}

// The device goes first, so no callback is running when the subsystem is shut down.
void backend_close() {
    if (!audio_device) return;
    SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Holds the callback off until the unlock; without a device it does nothing.
void backend_lock_device() {
    if (audio_device) SDL_LockAudioDevice(audio_device);
}
void backend_unlock_device() {
    if (audio_device) SDL_UnlockAudioDevice(audio_device);
}
#else
// Without SDL there is no device, and callers see the same false as after a failed open.
bool backend_open(int) {
    return false;
}
void backend_close() {}
void backend_lock_device() {}
void backend_unlock_device() {}
#endif

} // namespace platform::audio_internal
