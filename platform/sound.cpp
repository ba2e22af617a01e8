// The sound system: preferences, driver configuration files, digital drivers, the
// sample voice table with its mixer, timers, and the pump-point delivery of callbacks.
#include "platform/sound.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/settings.h"
#include "platform/sound_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform {

// A slot of digital_drivers; its address is the caller's handle. Voices keep a pointer to it, so
// digital_uninstall resets them before the slot is marked free.
struct DigitalDriver {
    bool installed = false;
    int master_volume = 127;
};

// The data is borrowed, not copied, so the caller must keep it alive until it has played. The
// lower order plays first.
struct SampleBuffer {
    const u8* data = nullptr;
    u32 bytes = 0;
    bool queued = false;
    u32 order = 0;
};

// A slot of the samples table, reused rather than freed. Its generation moves on with each new use
// or play, so a deferred end callback recorded under an older number is recognised as stale and
// dropped.
struct SampleHandle {
    bool allocated = false;
    DigitalDriver* driver = nullptr;
    int status = sample_status_free;
    u32 generation = 0;
    // format
    int channels = 1;
    int bits = 8;
    bool is_signed = false;
    int rate = 11025;
    // the attached image
    const u8* data = nullptr;
    u32 frames = 0;
    // play
    int volume = 127;
    int pan = 64;
    // 0 loops without end; otherwise it is the total number of passes, so 1 plays the sample once.
    int loop_count = 1;
    int passes_left = 1;
    // The low 16 bits hold the fraction: 0x18000 is one and a half frames.
    u64 position = 0; // frames, 16.16
    SampleCallback eos = nullptr;
    s64 user[8] = {};
    // double-buffered play
    bool double_buffer = false;
    SampleBuffer buffers[2];
    int playing_buffer = -1;
    u32 buffer_order = 0;
    // Starting at 1 makes sample_buffer_ready offer buffer 0 first.
    int last_loaded = 1;
};

namespace {

using namespace audio_internal;

constexpr int kMaxSamples = 64;
constexpr int kMaxTimers = 16;
constexpr int kPreferences = 32;

// Guards the voices and the two sources during a mix. It is not recursive: whatever runs inside a
// mix, including a source, must not take it again.
std::mutex lock_;
bool started = false;
bool headless = true;
bool follow_clock = true;
bool device_open = false;
int rate_ = 22050;
u64 frames_mixed = 0;  // headless: frames mixed since the clock base
u64 clock_base_us = 0; // headless: the clock time of frame 0
std::string sound_last_error = "";
std::string driver_directory;
s32 preferences[kPreferences] = {};
bool preferences_set = false;

DigitalDriver digital_drivers[2];
SampleHandle samples[kMaxSamples];
SourceRender music_source = nullptr;
SourceRender cd_source = nullptr;

// A call put off until the next pump. The generation is the one the object had when the work was
// queued, for the handler to compare with the current one.
struct DeferredWork {
    Deferred fn;
    void* object;
    u32 generation;
    int a, b;
};
std::vector<DeferredWork> deferred;

// The generation outlives release and reuse of the slot, which lets run_timers notice that a
// callback released its own timer.
struct Timer {
    bool used = false;
    bool running = false;
    TimerCallback callback = nullptr;
    u32 user = 0;
    u64 period_us = 10000;
    u64 next_us = 0;
    u32 generation = 0;
};
Timer timers[kMaxTimers];

int sound_hook_handle = 0;
bool output_chosen = false;

// The output opens with the first driver, at the rate the preferences then give.
void choose_output() {
    // Runs once per startup; audio_startup and audio_shutdown clear the flag. A later change of
    // preference 1 therefore waits for the next startup.
    if (output_chosen) return;
    output_chosen = true;
    rate_ = std::clamp<int>(preferences[1], 8000, 96000);
    const std::string choice = setting_text("AUDIO");
    // "sdl2" asks for a device even under the headless backend, "headless" refuses one, and any
    // other text follows backend(). If the device fails to open, the sound falls back to headless.
    const bool want_device = choice == "sdl2" || (choice != "headless" && backend() == Backend::sdl2);
    device_open = want_device && backend_open(rate_);
    headless = !device_open;
    // A capture of the headless mix runs the clock virtually: the game waits no real time,
    // and the file holds what the game would sound like in real time.
    const std::string capture = setting_text("AUDIO_CAPTURE");
    if (headless && !capture.empty() && capture_open(capture, rate_)) clock_use_virtual(true);
    // Read after the possible switch to the virtual clock, so that the base and the later readings
    // come from the same clock.
    clock_base_us = clock_micros();
    frames_mixed = 0;
}

void set_default_preferences() {
    // Filled in once, so values set before audio_startup are not overwritten by it.
    if (preferences_set) return;
    preferences_set = true;
    preferences[1] = 22050;
    preferences[4] = 16;
    preferences[5] = 127;
    preferences[7] = 1;
}

int clamp127(int v) {
    return v < 0 ? 0 : (v > 127 ? 127 : v);
}

u32 frame_bytes(const SampleHandle& s) {
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes.
    return static_cast<u32>(s.channels * (s.bits / 8));
}

// Brings each format to the 16-bit range: an unsigned 8-bit 128 becomes 0, 255 becomes 32512 and 0
// becomes -32768. The frame is not checked here, so the caller must keep it below s.frames.
s32 read_frame_channel(const SampleHandle& s, const u8* base, u32 frame, int channel) {
    const u32 index = frame * static_cast<u32>(s.channels) + static_cast<u32>(channel);
    if (s.bits == 16) {
        s16 v;
        std::memcpy(&v, base + index * 2, 2);
        return v;
    }
    const u8 b = base[index];
    return s.is_signed ? static_cast<s32>(static_cast<s8>(b)) * 256 : (static_cast<s32>(b) - 128) * 256;
}

// Start the next queued buffer of a double-buffered sample; false when none is queued.
bool next_buffer(SampleHandle& s) {
    // Takes the queued buffer with the lowest order. It stays marked as queued while it plays, so
    // sample_buffer_ready does not offer it for refilling; render_voice clears the mark at its
    // end.
    int best = -1;
    for (int i = 0; i < 2; ++i)
        if (s.buffers[i].queued && (best < 0 || s.buffers[i].order < s.buffers[best].order)) best = i;
    if (best < 0) {
        s.playing_buffer = -1;
        s.data = nullptr;
        s.frames = 0;
        return false;
    }
    s.playing_buffer = best;
    s.data = s.buffers[best].data;
    s.frames = s.buffers[best].bytes / frame_bytes(s);
    s.position = 0;
    return true;
}

// Called with the lock held, so the end callback is deferred, not run here: it may call sample
// functions that take the same lock.
void finish_sample(SampleHandle& s) {
    s.status = sample_status_done;
    if (s.eos)
        defer(
            [](void* object, u32 generation, int, int) {
                auto* h = static_cast<SampleHandle*>(object);
                // A voice restarted, ended or released since then has another generation and gets
                // no call. The callback is read at delivery, so one registered in the meantime is
                // the one that runs.
                if (h->generation == generation && h->eos) h->eos(h);
            },
            &s, s.generation, 0, 0);
}

// Mixes (or, with acc null, passes over) frames of one voice.
void render_voice(SampleHandle& s, s32* acc, u32 frames) {
    // A stopped voice keeps its position, which is what lets sample_resume carry on from there.
    if (s.status != sample_status_playing) return;
    const DigitalDriver* d = s.driver;
    const int master = d ? d->master_volume : 127;
    s32 gain_l = 128, gain_r = 128;
    if (output_stereo()) {
        // The centre, 64, leaves both sides at 128, and moving away from it lowers the far side
        // alone. Pan 32 gives right 64; pan 96 gives left 31 * 128 / 63 = 62; pan 127 silences the
        // left. Mono output skips this and ignores the pan.
        gain_l = s.pan <= 64 ? 128 : (127 - s.pan) * 128 / 63;
        gain_r = s.pan >= 64 ? 128 : s.pan * 2;
    }
    const s64 weight_l = static_cast<s64>(s.volume) * master * gain_l;
    const s64 weight_r = static_cast<s64>(s.volume) * master * gain_r;
    // The product of full volume, full master volume and full gain, so a voice at all three maxima
    // passes through unchanged.
    constexpr s64 kScale = 127 * 127 * 128;
    // Source frames per output frame in 16.16: a rate of 11025 into an output of 22050 gives
    // 32768, half a frame.
    const u64 step = (static_cast<u64>(std::max(s.rate, 1)) << 16) / static_cast<u64>(rate_);
    u32 done = 0;
    while (done < frames) {
        // A double-buffered voice arrives here when it has just been started by sample_load_buffer
        // and no buffer has been picked yet. A voice with nothing to play ends at once.
        if (!s.data || s.frames == 0) {
            if (s.double_buffer && next_buffer(s)) continue;
            finish_sample(s);
            return;
        }
        const u64 end = static_cast<u64>(s.frames) << 16;
        if (s.position >= end) {
            if (s.double_buffer) {
                // Must be cleared before next_buffer looks, or the buffer just played would be
                // chosen again.
                s.buffers[s.playing_buffer].queued = false;
                if (!next_buffer(s)) {
                    finish_sample(s);
                    return;
                }
                continue;
            }
            // passes_left includes the current pass: with a loop count of 3 it goes 3, 2, 1, and
            // the third end finishes the voice.
            if (s.loop_count == 0 || s.passes_left > 1) {
                if (s.loop_count != 0) --s.passes_left;
                // Subtracting the length keeps the overshoot, so the loop's timing does not drift.
                // If a step is longer than the whole sample, the position can still be past the
                // end and restarts at 0.
                s.position -= end;
                if (s.position >= end) s.position = 0;
                continue;
            }
            finish_sample(s);
            return;
        }
        // Frames left in this pass.
        const u64 left = (end - s.position + step - 1) / std::max<u64>(step, 1);
        // The run stops at the end of the pass or of the request, whichever comes first. The
        // division rounds up to count a last partial step: 10 source frames at a step of half a
        // frame give 20 output frames.
        const u32 n = static_cast<u32>(std::min<u64>(left, frames - done));
        if (!acc) {
            // Moves exactly as far as the mixing loop would, so passes and end callbacks fall in
            // the same place whether or not the sound is made.
            s.position += step * n;
        } else {
            for (u32 i = 0; i < n; ++i) {
                const u32 f = static_cast<u32>(s.position >> 16);
                const u32 frac = static_cast<u32>(s.position & 0xffff);
                // The last frame is its own neighbour, so interpolation does not read past the
                // data.
                const u32 g = f + 1 < s.frames ? f + 1 : f;
                s32 l = read_frame_channel(s, s.data, f, 0);
                s32 r = s.channels == 2 ? read_frame_channel(s, s.data, f, 1) : l;
                if (frac) {
                    const s32 l2 = read_frame_channel(s, s.data, g, 0);
                    const s32 r2 = s.channels == 2 ? read_frame_channel(s, s.data, g, 1) : l2;
                    // Linear interpolation: from 100 to 200 with frac 0x8000 adds 50 and gives
                    // 150. The product needs 64 bits, since the difference can reach 65535.
                    l += static_cast<s32>((static_cast<s64>(l2 - l) * frac) >> 16);
                    r += static_cast<s32>((static_cast<s64>(r2 - r) * frac) >> 16);
                }
                if (!output_stereo()) {
                    const s32 m = s.channels == 2 ? (l + r) / 2 : l;
                    l = m;
                    r = m;
                }
                // Adds to what other voices have written. The sum is not clipped here; mix_locked
                // does that once, after the sources are in.
                acc[(done + i) * 2] += static_cast<s32>(l * weight_l / kScale);
                acc[(done + i) * 2 + 1] += static_cast<s32>(r * weight_r / kScale);
                s.position += step;
            }
        }
        done += n;
    }
}

// Mixes frames into out (stereo) with the lock held; out null passes the time over.
void mix_locked(s16* out, u32 frames) {
    // Static to reuse its memory between mixes; the lock held by the caller keeps two mixes from
    // sharing it.
    static std::vector<s32> acc;
    if (!out) {
        for (auto& s : samples) render_voice(s, nullptr, frames);
        // The sources are also called with null, so they must accept it and move on by the same
        // number of frames to stay in step with the voices.
        if (music_source) music_source(nullptr, frames);
        if (cd_source) cd_source(nullptr, frames);
        return;
    }
    acc.assign(static_cast<size_t>(frames) * 2, 0);
    for (auto& s : samples) render_voice(s, acc.data(), frames);
    if (music_source) music_source(acc.data(), frames);
    if (cd_source) cd_source(acc.data(), frames);
    // Clipping waits until all is summed, so a loud voice and an opposite one can still cancel
    // out.
    for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<s16>(std::clamp(acc[i], -32768, 32767));
}

// Headless: catch up with the clock. Long gaps pass over all but the last quarter second,
// except into a capture, which gets every frame.
void follow_the_clock() {
    if (!started || !headless || !follow_clock) return;
    const u64 now = clock_micros();
    // The clock has gone back behind the base, so counting restarts from the present; the unsigned
    // subtraction below would otherwise wrap to a huge gap.
    if (now < clock_base_us) {
        clock_base_us = now;
        frames_mixed = 0;
        return;
    }
    // Counted from the base, not from the last pump, so rounding does not add up: at 22050, 10 ms
    // gives 220 frames and 20 ms gives 441.
    const u64 due = (now - clock_base_us) * static_cast<u64>(rate_) / 1000000u;
    if (due <= frames_mixed) return;
    u64 n = due - frames_mixed;
    frames_mixed = due;
    std::lock_guard<std::mutex> guard(lock_);
    static std::vector<s16> scratch;
    if (capture_is_open()) {
        // Every frame goes to the capture: nothing is passed over.
        while (n > 0) {
            // Mixed in parts of at most 4096 frames, which bounds the scratch buffer however long
            // the gap was.
            const u32 part = static_cast<u32>(std::min<u64>(n, 4096));
            scratch.resize(static_cast<size_t>(part) * 2);
            mix_locked(scratch.data(), part);
            capture_write(scratch.data(), part);
            n -= part;
        }
        return;
    }
    const u64 keep = static_cast<u64>(rate_) / 4;
    // At 22050 the last 5512 frames are mixed. A gap of 5 seconds is 110250 frames, so 104738 are
    // passed over first, which still advances voices and queues their end callbacks.
    if (n > keep) {
        u64 skip = n - keep;
        while (skip > 0) {
            const u32 part = static_cast<u32>(std::min<u64>(skip, 1u << 20));
            mix_locked(nullptr, part);
            skip -= part;
        }
        n = keep;
    }
    scratch.resize(static_cast<size_t>(n) * 2);
    mix_locked(scratch.data(), static_cast<u32>(n));
}

void run_deferred() {
    // The list is swapped out under the lock and run without it. Handlers may thus take the lock,
    // and work they queue waits for the next pump instead of growing the list being walked.
    std::vector<DeferredWork> work;
    {
        std::lock_guard<std::mutex> guard(lock_);
        work.swap(deferred);
    }
    for (const auto& w : work) w.fn(w.object, w.generation, w.a, w.b);
}

// Calls a timer once for each period that has come due: a 10 ms timer pumped 35 ms after its start
// is called three times and is next due at 40 ms. The time is read once, so slow callbacks do not
// lengthen the loop.
void run_timers() {
    const u64 now = clock_micros();
    for (int i = 0; i < kMaxTimers; ++i) {
        int guard = 0;
        while (timers[i].used && timers[i].running && timers[i].next_us <= now) {
            Timer& t = timers[i];
            const u32 generation = t.generation;
            // Moved on before the callback, so a callback that stops and restarts its timer has
            // the last word on the next due time.
            t.next_us += t.period_us;
            // In real time, a timer over a second behind drops its backlog. On the virtual clock
            // the missed periods are all played out, up to the limit below.
            if (!clock_is_virtual() && now > t.next_us + 1000000u) t.next_us = now + t.period_us;
            t.callback(t.user);
            if (timers[i].generation != generation) break; // released inside its callback
            if (++guard > 1000000) break;
        }
    }
}

void sound_pump_hook(void*) {
    // Mixing comes first so that voices ending in it have their callbacks delivered in this same
    // pump by run_deferred.
    follow_the_clock();
    run_deferred();
    run_timers();
}

std::string sound_upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with_ignoring_case(const std::string& name, const char* suffix) {
    const std::string u = sound_upper(name), x = sound_upper(suffix);
    // The name must be longer than the suffix, so a bare ".DIG" does not match.
    return u.size() > x.size() && u.compare(u.size() - x.size(), x.size(), x) == 0;
}

} // namespace

// ---- internals shared with the other sound files

namespace audio_internal {

// For code outside this file that must keep the mixer out while it changes shared state. Functions
// here that take the lock must not be called while holding it.
std::mutex& mixer_lock() {
    return lock_;
}
int output_rate() {
    return rate_;
}
bool output_stereo() {
    // Read during mixing, so a change takes effect at once. The output keeps two channels either
    // way; mono writes the same value to both.
    return preferences[7] != 0;
}
void set_music_source(SourceRender render) {
    // The lock keeps the source from changing in the middle of a mix; the caller must not already
    // hold it.
    std::lock_guard<std::mutex> guard(lock_);
    music_source = render;
}
void set_cd_source(SourceRender render) {
    std::lock_guard<std::mutex> guard(lock_);
    cd_source = render;
}
void defer(Deferred fn, void* object, u32 generation, int a, int b) {
    // Takes no lock, because finish_sample calls it with the lock already held. Once 65536 entries
    // are waiting, further work is dropped without notice.
    if (deferred.size() < 65536) deferred.push_back({fn, object, generation, a, b});
}
void open_output() {
    choose_output();
}
void ensure_pump_hook() {
    // A handle of 0 means not yet added. The hook stays in place through audio_shutdown, so
    // follow_the_clock checks started itself; timers run even when the sound system was never
    // started.
    if (!sound_hook_handle) sound_hook_handle = pump_add_hook(sound_pump_hook, nullptr);
}

void mix_for_device(s16* out, u32 frames) {
    std::lock_guard<std::mutex> guard(lock_);
    mix_locked(out, frames);
}

bool read_host_file(const std::string& host_path, std::vector<u8>& out, size_t limit) {
    std::ifstream f(host_path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    // A file over the limit is refused before any memory is set aside for it. When the read itself
    // fails, out has already been resized, so its content counts only on true.
    if (size < 0 || static_cast<u64>(size) > limit) return false;
    f.seekg(0);
    out.resize(static_cast<size_t>(size));
    f.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(f);
}

// Walks the chunks of a WAV image. On success the data pointer leads into the image, which must
// outlive its use; on failure info is left untouched. The numbers are copied out with memcpy
// because chunks need not be aligned in memory.
bool parse_wav(const u8* image, u32 size, WavInfo* info) {
    auto u32at = [&](u32 at) {
        u32 v;
        std::memcpy(&v, image + at, 4);
        return v;
    };
    auto u16at = [&](u32 at) {
        u16 v;
        std::memcpy(&v, image + at, 2);
        return v;
    };
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return false;
    // The smaller of the header's size and the real one, so a header claiming too much cannot lead
    // the walk beyond the image. The sum is made in 64 bits because adding 8 could wrap.
    const u32 riff_end = static_cast<u32>(std::min<u64>(static_cast<u64>(u32at(4)) + 8, size));
    bool have_format = false;
    int tag = 0;
    WavInfo w;
    u32 at = 12;
    while (at + 8 <= riff_end) {
        const u32 chunk = u32at(at + 4);
        const u32 body = at + 8;
        const u32 avail = riff_end - body;
        if (std::memcmp(image + at, "fmt ", 4) == 0 && chunk >= 16 && chunk <= avail) {
            tag = u16at(body);
            w.channels = u16at(body + 2);
            w.rate = static_cast<int>(u32at(body + 4));
            w.bits = u16at(body + 14);
            have_format = true;
        } else if (std::memcmp(image + at, "data", 4) == 0) {
            w.data = image + body;
            // A data chunk cut short by the end of the file is still accepted, with the bytes that
            // are there; the walk then stops below.
            w.data_bytes = std::min(chunk, avail);
        }
        if (chunk > avail) break;
        // Chunks are padded to an even length: a body of 5 bytes takes up 6.
        at = body + chunk + (chunk & 1);
    }
    if (!have_format || tag != 1 || !w.data) return false;
    if (w.channels < 1 || w.channels > 2 || (w.bits != 8 && w.bits != 16)) return false;
    if (w.rate < 1000 || w.rate > 192000) return false;
    *info = w;
    return true;
}

} // namespace audio_internal

// ---- the system

int audio_startup() {
    // Opens no output yet: that waits for open_output or the first driver, so preferences set
    // after this call still count. A repeated call succeeds and changes nothing.
    if (started) return 1;
    set_default_preferences();
    started = true;
    output_chosen = false;
    ensure_pump_hook();
    return 1;
}

void audio_shutdown() {
    if (!started) return;
    // Music and CD are shut down before the drivers and the device go away. digital_uninstall
    // takes the lock itself, so it must not be held here.
    shutdown_music();
    shutdown_cd();
    for (auto& d : digital_drivers)
        if (d.installed) digital_uninstall(&d);
    if (device_open) backend_close();
    capture_close();
    device_open = false;
    started = false;
    output_chosen = false;
    for (auto& t : timers) {
        // The generation carries on through the reset, so run_timers stops using a timer whose
        // callback shut the system down.
        const u32 generation = t.generation + 1;
        t = Timer{};
        t.generation = generation;
    }
}

bool audio_is_started() {
    return started;
}

void audio_set_preference(int number, s32 value) {
    // Defaults go in first; otherwise a later first use would overwrite the value set here.
    // Numbers out of range are ignored.
    set_default_preferences();
    if (number >= 0 && number < kPreferences) preferences[number] = value;
}

s32 audio_preference(int number) {
    set_default_preferences();
    return number >= 0 && number < kPreferences ? preferences[number] : 0;
}

const char* audio_last_error() {
    return sound_last_error.c_str();
}

void audio_set_driver_directory(const char* directory) {
    driver_directory = directory ? directory : "";
}

int audio_read_ini(AudioIniRecord* record, const char* file_name) {
    if (!record || !file_name) return 0;
    std::string host;
    std::error_code ec;
    // The driver directory is tried first, then the name as given. Clearing host after a failed
    // attempt is what marks it as not found.
    if (!driver_directory.empty() && !(dos_to_host((driver_directory + "\\" + file_name).c_str(), &host) &&
                                       std::filesystem::is_regular_file(host, ec)))
        host.clear();
    if (host.empty() && !(dos_to_host(file_name, &host) && std::filesystem::is_regular_file(host, ec)))
        host.clear();
    std::vector<u8> bytes;
    if (host.empty() || !read_host_file(host, bytes, 65536)) {
        sound_last_error = std::string(file_name) + " not found";
        // The record is reset after this point, so a missing or unreadable file leaves the
        // caller's record as it was.
        return 0;
    }
    *record = AudioIniRecord{};
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        size_t lead = 0;
        while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
        line.erase(0, lead);
        if (line.empty() || line[0] == '[') continue;
        size_t sep = line.find('=');
        // Without an equals sign the first blank separates, so "IRQ 5" and "IRQ=5" read the same.
        // A line with neither is skipped.
        if (sep == std::string::npos) sep = line.find_first_of(" \t");
        if (sep == std::string::npos) continue;
        std::string key = sound_upper(line.substr(0, sep));
        while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
        std::string value = line.substr(sep + 1);
        size_t v0 = 0;
        while (v0 < value.size() && std::isspace(static_cast<unsigned char>(value[v0]))) ++v0;
        value.erase(0, v0);
        // The port address is hexadecimal, the rest decimal: IO_ADDR 220 is stored as 544, IRQ 5
        // as 5. Text values also pass through here, but their number is not used.
        const u16 number = static_cast<u16>(std::strtoul(value.c_str(), nullptr, key == "IO_ADDR" ? 16 : 10));
        if (key == "DEVICE")
            std::snprintf(record->device_name, sizeof record->device_name, "%s", value.c_str());
        else if (key == "DRIVER")
            std::snprintf(record->driver_name, sizeof record->driver_name, "%s", value.c_str());
        else if (key == "IO_ADDR")
            record->ports.io_port = number;
        else if (key == "IRQ")
            record->ports.irq = number;
        else if (key == "DMA_8_BIT")
            record->ports.dma_8bit = number;
        else if (key == "DMA_16_BIT")
            record->ports.dma_16bit = number;
    }
    return 1;
}

// ---- digital drivers

DigitalDriver* digital_install_file(const char* file_name, const AudioPorts&) {
    // Checks the name's ending but does not open the file, and ignores the ports. The first
    // successful check also chooses the output, even if no driver slot turns out to be free.
    if (!started) {
        sound_last_error = "sound system not started";
        return nullptr;
    }
    if (!file_name || !ends_with_ignoring_case(file_name, ".DIG")) {
        sound_last_error = std::string("not a digital driver: ") + (file_name ? file_name : "");
        return nullptr;
    }
    choose_output();
    for (auto& d : digital_drivers) {
        if (!d.installed) {
            d = DigitalDriver{};
            d.installed = true;
            return &d;
        }
    }
    sound_last_error = "digital driver already installed";
    return nullptr;
}

// Returns 0 on success, 1 when DIG.INI cannot be read, 2 when the driver it names is not installed
// and 3 when the system is not started.
int digital_install_ini(DigitalDriver** driver) {
    if (!started) {
        sound_last_error = "sound system not started";
        return 3;
    }
    AudioIniRecord ini;
    if (!audio_read_ini(&ini, "DIG.INI")) return 1;
    DigitalDriver* d = digital_install_file(ini.driver_name, ini.ports);
    if (!d) return 2;
    if (driver) *driver = d;
    return 0;
}

void digital_uninstall(DigitalDriver* driver) {
    if (!driver) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& s : samples) {
        if (s.allocated && s.driver == driver) {
            // The voices of this driver become free without their end callbacks; the new
            // generation also discards callbacks still waiting.
            const u32 generation = s.generation + 1;
            s = SampleHandle{};
            s.generation = generation;
        }
    }
    driver->installed = false;
}

void digital_set_master_volume(DigitalDriver* driver, int volume) {
    if (!driver) return;
    std::lock_guard<std::mutex> guard(lock_);
    driver->master_volume = clamp127(volume);
}

int digital_master_volume(DigitalDriver* driver) {
    return driver ? driver->master_volume : 0;
}

// ---- samples

SampleHandle* sample_allocate(DigitalDriver* driver) {
    if (!driver || !driver->installed) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    int in_use = 0;
    for (auto& s : samples) in_use += s.allocated ? 1 : 0;
    // Preference 4 limits the voices in use across both drivers, held between 1 and 64. A limit
    // lowered later takes no voice away but blocks new ones.
    if (in_use >= std::clamp<int>(preferences[4], 1, kMaxSamples)) {
        sound_last_error = "no sample handle left";
        return nullptr;
    }
    for (auto& s : samples) {
        if (!s.allocated) {
            const u32 generation = s.generation + 1;
            s = SampleHandle{};
            s.generation = generation;
            s.allocated = true;
            s.driver = driver;
            // Done rather than free: an allocated voice is idle, and free is reserved for slots
            // nobody holds.
            s.status = sample_status_done;
            s.volume = clamp127(preferences[5]);
            return &s;
        }
    }
    return nullptr;
}

void sample_release(SampleHandle* sample) {
    if (!sample) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Carried over the reset so that a waiting end callback does not reach the slot's next owner.
    // Release makes no end callback itself, unlike sample_end.
    const u32 generation = sample->generation + 1;
    *sample = SampleHandle{};
    sample->generation = generation;
}

void sample_init(SampleHandle* s) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Returns the voice to its defaults and silences it. The driver, the user data and the buffer
    // order are kept.
    ++s->generation;
    s->status = sample_status_done;
    s->channels = 1;
    s->bits = 8;
    s->is_signed = false;
    s->rate = 11025;
    s->data = nullptr;
    s->frames = 0;
    s->volume = clamp127(preferences[5]);
    s->pan = 64;
    s->loop_count = 1;
    s->passes_left = 1;
    s->position = 0;
    s->eos = nullptr;
    s->double_buffer = false;
    s->buffers[0] = s->buffers[1] = SampleBuffer{};
    s->playing_buffer = -1;
    s->last_loaded = 1;
}

int sample_set_file(SampleHandle* s, const void* image, int, u32 size) {
    if (!s || !s->allocated || !image) return 0;
    const u8* bytes = static_cast<const u8*>(image);
    if (size == 0) {
        // Without a size the length comes from the RIFF header, capped at 16 MB: a header value of
        // 1000 gives 1008 bytes. The image must then really be that long.
        if (std::memcmp(bytes, "RIFF", 4) != 0) return 0;
        u32 riff;
        std::memcpy(&riff, bytes + 4, 4);
        size = static_cast<u32>(std::min<u64>(static_cast<u64>(riff) + 8, 16u << 20));
    }
    WavInfo w;
    if (!parse_wav(bytes, size, &w)) {
        sound_last_error = "not a sample file";
        return 0;
    }
    std::lock_guard<std::mutex> guard(lock_);
    s->channels = w.channels;
    s->bits = w.bits;
    s->is_signed = w.bits == 16;
    s->rate = w.rate;
    // The voice plays straight out of the caller's image, which must stay alive while it is
    // attached.
    s->data = w.data;
    // A partial frame at the end is left out: 10 bytes of 16-bit stereo make 2 frames.
    s->frames = w.data_bytes / frame_bytes(*s);
    s->position = 0;
    s->double_buffer = false;
    return 1;
}

void sample_set_type(SampleHandle* s, int format, int flags) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Bit 1 of the format means stereo and bit 0 means 16 bits, so 3 is 16-bit stereo. The flag
    // matters for 8-bit data alone, as 16-bit is signed regardless. The call also detaches any
    // image and turns to double-buffered play.
    s->channels = (format & 2) ? 2 : 1;
    s->bits = (format & 1) ? 16 : 8;
    s->is_signed = s->bits == 16 || (flags & 1);
    s->double_buffer = true;
    s->data = nullptr;
    s->frames = 0;
}

void sample_set_playback_rate(SampleHandle* s, int rate) {
    if (!s || !s->allocated || rate <= 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    // May change during play; the next mix works out its step from the new rate.
    s->rate = std::min(rate, 1000000);
}
int sample_playback_rate(SampleHandle* s) {
    return s && s->allocated ? s->rate : 0;
}

void sample_set_volume(SampleHandle* s, int volume) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    s->volume = clamp127(volume);
}
int sample_volume(SampleHandle* s) {
    return s && s->allocated ? s->volume : 0;
}

void sample_set_pan(SampleHandle* s, int pan) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    s->pan = clamp127(pan);
}
int sample_pan(SampleHandle* s) {
    return s && s->allocated ? s->pan : 0;
}

void sample_set_loop_count(SampleHandle* s, int count) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Negative counts become 0, which loops without end. Called during play, this also restarts
    // the count of passes left.
    s->loop_count = std::max(count, 0);
    s->passes_left = s->loop_count;
}

void sample_start(SampleHandle* s) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (!s->double_buffer && !s->data) return;
    // Drops an end callback still waiting from the previous play, which would otherwise look like
    // the end of this one.
    ++s->generation;
    s->position = 0;
    s->passes_left = s->loop_count;
    s->status = sample_status_playing;
}

void sample_stop(SampleHandle* s) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (s->status == sample_status_playing) s->status = sample_status_stopped;
}

void sample_resume(SampleHandle* s) {
    if (!s || !s->allocated) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (s->status == sample_status_stopped) s->status = sample_status_playing;
}

void sample_end(SampleHandle* s) {
    if (!s || !s->allocated) return;
    SampleCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const bool was_active = s->status == sample_status_playing || s->status == sample_status_stopped;
        // A new generation first, so an end already deferred is not delivered on top of the direct
        // call below.
        ++s->generation;
        s->status = sample_status_done;
        if (s->double_buffer) {
            s->buffers[0].queued = s->buffers[1].queued = false;
            s->playing_buffer = -1;
            s->data = nullptr;
            s->frames = 0;
        }
        if (was_active) callback = s->eos;
    }
    // Called at once, not at the pump, and with the lock released so that the callback can use the
    // sample functions. A voice that was neither playing nor stopped gets no call from here.
    if (callback) callback(s);
}

int sample_status(SampleHandle* s) {
    if (!s) return sample_status_free;
    std::lock_guard<std::mutex> guard(lock_);
    return s->allocated ? s->status : sample_status_free;
}

SampleCallback sample_register_eos_callback(SampleHandle* s, SampleCallback callback) {
    if (!s || !s->allocated) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    const SampleCallback old = s->eos;
    s->eos = callback;
    return old;
}

void sample_set_user_data(SampleHandle* s, int slot, s64 value) {
    if (s && s->allocated && slot >= 0 && slot < 8) s->user[slot] = value;
}
s64 sample_user_data(SampleHandle* s, int slot) {
    return s && s->allocated && slot >= 0 && slot < 8 ? s->user[slot] : 0;
}

int sample_buffer_ready(SampleHandle* s) {
    if (!s || !s->allocated || !s->double_buffer) return -1;
    std::lock_guard<std::mutex> guard(lock_);
    // Offers the buffer not loaded last, so that loading alternates 0, 1, 0. A playing buffer
    // still counts as queued; -1 means both are taken or the voice is not double-buffered.
    const int first = 1 - s->last_loaded;
    if (!s->buffers[first].queued) return first;
    if (!s->buffers[1 - first].queued) return 1 - first;
    return -1;
}

void sample_load_buffer(SampleHandle* s, int buffer, const void* data, u32 bytes) {
    if (!s || !s->allocated || !s->double_buffer || buffer < 0 || buffer > 1) return;
    std::lock_guard<std::mutex> guard(lock_);
    s->last_loaded = buffer;
    // Empty input or less than one frame queues nothing, yet the buffer already counts as the last
    // one loaded.
    if (!data || bytes < frame_bytes(*s)) return;
    SampleBuffer& b = s->buffers[buffer];
    b.data = static_cast<const u8*>(data);
    // Rounded down to whole frames: 1003 bytes with 4-byte frames become 1000.
    b.bytes = bytes - bytes % frame_bytes(*s);
    b.queued = true;
    b.order = ++s->buffer_order;
    // Loading starts an idle voice without sample_start, also after it ran dry. The cleared data
    // makes render_voice fetch the queued buffer, and the new generation drops the end callback of
    // the earlier run.
    if (s->status != sample_status_playing && s->status != sample_status_stopped) {
        ++s->generation;
        s->status = sample_status_playing;
        s->playing_buffer = -1;
        s->data = nullptr;
        s->frames = 0;
    }
}

u32 sample_position(SampleHandle* s) {
    if (!s || !s->allocated) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    // The position can stand past the last frame until the next mix deals with the end, hence the
    // cap. The result is a byte offset within the current pass or buffer.
    const u64 frames = std::min<u64>(s->position >> 16, s->frames);
    return static_cast<u32>(frames * frame_bytes(*s));
}

// ---- timers

int timer_register(TimerCallback callback, u32 user) {
    if (!callback) return -1;
    ensure_pump_hook();
    for (int i = 0; i < kMaxTimers; ++i) {
        if (!timers[i].used) {
            const u32 generation = timers[i].generation + 1;
            timers[i] = Timer{};
            timers[i].generation = generation;
            timers[i].used = true;
            timers[i].callback = callback;
            timers[i].user = user;
            return i;
        }
    }
    sound_last_error = "no timer left";
    return -1;
}

// Null for an index out of range or a slot not in use, which turns the functions below into no-ops
// for such timers.
static Timer* timer_at(int timer) {
    return timer >= 0 && timer < kMaxTimers && timers[timer].used ? &timers[timer] : nullptr;
}

void timer_set_frequency(int timer, u32 hertz) {
    // Whole microseconds: 60 Hz gives 16666. The minimum of 1 for very high rates keeps run_timers
    // moving forward. The due time already set stays; the new period counts from there.
    if (Timer* t = timer_at(timer); t && hertz > 0) t->period_us = std::max<u64>(1000000u / hertz, 1);
}
void timer_set_period(int timer, u32 microseconds) {
    if (Timer* t = timer_at(timer); t && microseconds > 0) t->period_us = microseconds;
}
void timer_start(int timer) {
    if (Timer* t = timer_at(timer); t && !t->running) {
        t->running = true;
        // The first call comes one full period after the start. Starting a running timer changes
        // nothing, so it does not delay the next call.
        t->next_us = clock_micros() + t->period_us;
    }
}
void timer_stop(int timer) {
    if (Timer* t = timer_at(timer)) t->running = false;
}
void timer_release(int timer) {
    if (Timer* t = timer_at(timer)) {
        const u32 generation = t->generation + 1;
        *t = Timer{};
        t->generation = generation;
    }
}
bool timer_is_running(int timer) {
    const Timer* t = timer_at(timer);
    return t && t->running;
}

// ---- output

int audio_output_rate() {
    return rate_;
}
bool audio_is_headless() {
    return headless;
}

u32 audio_render(s16* out, u32 frames) {
    if (!started || !headless || !out) return 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        mix_locked(out, frames);
        capture_write(out, frames);
    }
    // Counted so that follow_the_clock does not mix the same stretch again: with 441 frames due
    // and 220 rendered here, it mixes the remaining 221.
    frames_mixed += frames;
    return frames;
}

void audio_follow_clock(bool on) {
    follow_clock = on;
    // Restarts the count from now, so time that passed while following was off is not caught up on
    // when it is turned on again.
    clock_base_us = clock_micros();
    frames_mixed = 0;
}

} // namespace platform
