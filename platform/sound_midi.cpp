// MIDI drivers and sequences: standard MIDI files played by our sequencer into
// FluidSynth, which renders into the mixer. Without FluidSynth or its SoundFont the
// sequences run on time, silently.
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#if defined(VORLAK_HAVE_FLUIDSYNTH)
#include <fluidsynth.h>
#endif

namespace platform {

namespace {
// Size of the fixed pool of slots; sequence_allocate returns null once all of them are taken.
constexpr int kMaxSequences = 8;
// parse_smf refuses a file whose list, tempo events included, is longer than this after a channel
// event is added.
constexpr size_t kMaxEvents = 262144;
// Messages kept for midi_message_log; the oldest drop out first.
constexpr size_t kMessageLog = 4096;
} // namespace

// A channel message with its time from the start of the sequence. The tempo map is already
// applied, so playback never deals in ticks.
struct MidiEvent {
    u64 time_us;
    u8 status, data1, data2;
};

// An installed driver need not have a synthesiser: with synth_ready false the sequences still run
// and the messages are still logged, but nothing sounds.
struct MidiDriver {
    bool installed = false;
    int master_volume = 127;
    // Why synth_ready is false; cleared at each install.
    std::string problem;
    std::deque<u32> messages;
#if defined(VORLAK_HAVE_FLUIDSYNTH)
    // The synthesiser is created from these settings, so they are deleted after it.
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
#endif
    bool synth_ready = false;
};

// A slot of the static pool. A handle stays a valid address after its release; allocated tells
// whether it is in use.
struct SequenceHandle {
    bool allocated = false;
    MidiDriver* driver = nullptr;
    int status = sequence_status_free;
    // Stamped on each deferred trigger. Init, start, end, release and uninstall raise it, so
    // triggers queued before them no longer match and are dropped.
    u32 generation = 0;
    std::vector<MidiEvent> events;
    // Index of the first event not yet sent; events.size() means the end.
    size_t next = 0;
    u64 frames = 0; // frames played since the start
    int volume = 127;
    TriggerCallback trigger = nullptr;
};

namespace {

using namespace audio_internal;

MidiDriver midi_driver;
SequenceHandle sequences[kMaxSequences];
std::string last_problem;

// Ignores case and wants at least one character before the extension, so ".mdi" alone is refused.
// The casts are needed because toupper is undefined for negative char values.
bool ends_with_mdi(const char* name) {
    if (!name) return false;
    const size_t n = std::strlen(name);
    if (n <= 4) return false;
    const char* x = name + n - 4;
    return x[0] == '.' && std::toupper(static_cast<unsigned char>(x[1])) == 'M' &&
           std::toupper(static_cast<unsigned char>(x[2])) == 'D' &&
           std::toupper(static_cast<unsigned char>(x[3])) == 'I';
}

// Packs the status in the low byte, then the two data bytes: 0x90, 60, 100 is logged as 0x643C90.
void log_message(MidiDriver* d, int status, int d1, int d2) {
    d->messages.push_back(static_cast<u32>(status & 0xff) | static_cast<u32>(d1 & 0xff) << 8 |
                          static_cast<u32>(d2 & 0xff) << 16);
    while (d->messages.size() > kMessageLog) d->messages.pop_front();
}

// A channel message to the synthesiser (lock held).
void synth_send(MidiDriver* d, int status, int d1, int d2) {
    // Logged before the synthesiser is looked at, so the log fills even when music is silent.
    log_message(d, status, d1, d2);
#if defined(VORLAK_HAVE_FLUIDSYNTH)
    if (!d->synth_ready) return;
    const int channel = status & 0x0f;
    switch (status & 0xf0) {
        case 0x80: fluid_synth_noteoff(d->synth, channel, d1); break;
        case 0x90:
            // In MIDI a note-on with velocity 0 is a note-off.
            if (d2 == 0)
                fluid_synth_noteoff(d->synth, channel, d1);
            else
                fluid_synth_noteon(d->synth, channel, d1, d2);
            break;
        case 0xA0: fluid_synth_key_pressure(d->synth, channel, d1, d2); break;
        case 0xB0: fluid_synth_cc(d->synth, channel, d1, d2); break;
        case 0xC0: fluid_synth_program_change(d->synth, channel, d1); break;
        case 0xD0: fluid_synth_channel_pressure(d->synth, channel, d1); break;
        // The bend has 14 bits, with the high seven in the second data byte: 0x00, 0x40 gives
        // 8192, the centre.
        case 0xE0: fluid_synth_pitch_bend(d->synth, channel, (d2 << 7) | d1); break;
        default: break;
    }
#endif
}

// Channel -1 means all channels. The sequences share one synthesiser, so this releases the notes
// of every sequence, not just of the one that stops.
void silence_synth(MidiDriver* d) {
#if defined(VORLAK_HAVE_FLUIDSYNTH)
    if (d->synth_ready) fluid_synth_all_notes_off(d->synth, -1);
#else
    (void)d;
#endif
}

// Worked out from the total frame count each time, so rounding does not add up over a long piece:
// 22050 frames at 44100 Hz are 500000 us.
u64 sequence_time_us(const SequenceHandle& s) {
    return s.frames * 1000000u / static_cast<u64>(std::max(output_rate(), 1));
}

// Sends the events that are due; a sequence at its end becomes done.
void dispatch_due(SequenceHandle& s) {
    const u64 now = sequence_time_us(s);
    // Sends every event whose time has come, so the notes of a chord go out before any more sound
    // is rendered.
    while (s.next < s.events.size() && s.events[s.next].time_us <= now) {
        const MidiEvent& e = s.events[s.next++];
        // Trigger controllers are for the program: they reach neither the synthesiser nor the log,
        // even with no callback registered.
        if ((e.status & 0xf0) == 0xB0 && e.data1 == kMidiTriggerController) {
            if (s.trigger)
                defer(
                    [](void* object, u32 generation, int channel, int value) {
                        // Runs later on the main thread, because the mixer lock is held at
                        // dispatch and a callback that calls a sequence function would take that
                        // lock again. The generation and the callback are checked at delivery,
                        // since either may have changed meanwhile.
                        auto* h = static_cast<SequenceHandle*>(object);
                        if (h->generation == generation && h->trigger) h->trigger(h, channel, value);
                    },
                    &s, s.generation, e.status & 0x0f, e.data2);
            continue;
        }
        synth_send(s.driver, e.status, e.data1, e.data2);
    }
    // A sequence ends with its last channel event, as the parser keeps no end-of-track time. Notes
    // still held are released here.
    if (s.next >= s.events.size()) {
        s.status = sequence_status_done;
        silence_synth(s.driver);
    }
}

// Frames until the next event of any playing sequence (at least 1).
u64 frames_to_next_event() {
    // Stays at the largest value when nothing is playing; the caller then takes all the frames it
    // has left.
    u64 best = ~0ull;
    const u64 rate = static_cast<u64>(std::max(output_rate(), 1));
    for (const auto& s : sequences) {
        if (!s.allocated || s.status != sequence_status_playing || s.next >= s.events.size()) continue;
        // Rounds up to the first frame at which dispatch_due finds the event due. An event at 1000
        // us and 44100 Hz gives frame 45: frame 44 stands at 997 us, frame 45 at 1020.
        const u64 due_frame = (s.events[s.next].time_us * rate + 999999u) / 1000000u;
        // The minimum of 1 keeps the loop in music_render moving.
        best = std::min(best, due_frame > s.frames ? due_frame - s.frames : 1);
    }
    return best;
}

// The mixer's music source, called with the lock held. It cuts the block at event times: with the
// next event 45 frames away and 512 wanted, it renders 45, sends the event and goes on with the
// rest.
void music_render(s32* acc, u32 frames) {
    MidiDriver* d = &midi_driver;
    if (!d->installed) return;
    // There is one synthesiser output, so one volume serves the whole block: that of the last
    // playing slot, or 127 when none plays and old notes are still fading.
    int volume = 127;
    for (const auto& s : sequences)
        if (s.allocated && s.status == sequence_status_playing) volume = s.volume;
    // At most 127 * 127, which the scale below turns into full level.
    const s64 gain = static_cast<s64>(d->master_volume) * volume;
    // Kept between calls to save allocations; the mixer lock keeps two calls from sharing it.
    static std::vector<float> block;
    u32 done = 0;
    while (done < frames) {
        // Events go out before the piece is rendered, so they take effect from its first frame.
        for (auto& s : sequences)
            if (s.allocated && s.status == sequence_status_playing) dispatch_due(s);
        const u32 n = static_cast<u32>(std::min<u64>(frames_to_next_event(), frames - done));
#if defined(VORLAK_HAVE_FLUIDSYNTH)
        // With acc null the events were still sent and time still passes; only the rendering is
        // left out.
        if (d->synth_ready && acc) {
            // Float output, converted here: no dither, so silence stays 0.
            block.resize(static_cast<size_t>(n) * 2);
            // Left samples go to even places and right samples to odd ones, the interleaving acc
            // uses.
            fluid_synth_write_float(d->synth, static_cast<int>(n), block.data(), 0, 2, block.data(), 1, 2);
            // Master volume 127 and sequence volume 64 give a scale of about 16512, roughly half
            // of full level.
            const float scale = 32767.0f * static_cast<float>(gain) / (127.0f * 127.0f);
            for (u32 i = 0; i < n * 2; ++i) {
                // Clamped before scaling, so a loud passage is limited at full scale whatever the
                // volume.
                const float v = std::clamp(block[i], -1.0f, 1.0f) * scale;
                acc[done * 2 + i] += static_cast<s32>(v);
            }
        }
#else
        (void)gain;
#endif
        // Time advances without a synthesiser too, so positions, triggers and the end of a
        // sequence come when they should.
        for (auto& s : sequences)
            if (s.allocated && s.status == sequence_status_playing) s.frames += n;
        done += n;
    }
    // Notes started during skipped time would otherwise be held on when output returns.
    if (!acc) silence_synth(d);
}

// Reads a variable-length quantity; false past the end.
bool read_vlq(const u8* p, u32 end, u32& at, u32& value) {
    value = 0;
    // Seven bits a byte, high part first, with the top bit set on all but the last: 0x81 0x48 is 1
    // * 128 + 72 = 200.
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const u8 b = p[at++];
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80)) return true;
    }
    // A fourth byte that still asks for another is refused, so a value never passes 28 bits.
    return false;
}

// Big-endian, as the file format has it. The first byte is widened before its shift because 0x80
// and above would overflow a signed int.
u32 be32(const u8* p) {
    return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// An event as read from a track, still in ticks. A tempo other than 0 marks a tempo change, whose
// status and data are unused.
struct TickEvent {
    u64 tick;
    u32 order;
    u8 status, data1, data2;
    u32 tempo; // 0 for channel events
};

// Parses a standard MIDI file into timed channel events. Every length is bounded.
bool parse_smf(const u8* p, u32 size, std::vector<MidiEvent>& out) {
    // 14 bytes are the smallest header: tag, length and three 16-bit fields. The size is tested
    // first, so the reads after it stay inside the image.
    if (size < 14 || std::memcmp(p, "MThd", 4) != 0 || be32(p + 4) < 6) return false;
    const u32 header = be32(p + 4);
    if (header > size - 8) return false;
    const int format = p[8] << 8 | p[9];
    const int tracks = p[10] << 8 | p[11];
    const int division = p[12] << 8 | p[13];
    // Takes formats 0 and 1 with ticks per quarter note. Division bit 15 would mean SMPTE time,
    // and 0 would be a divisor in the tempo conversion below.
    if (format > 1 || tracks < 1 || tracks > 64 || division <= 0 || (division & 0x8000)) return false;
    std::vector<TickEvent> all;
    // Steps by the length the header gives, so a header longer than six bytes is passed over
    // whole.
    u32 at = 8 + header;
    u32 order = 0;
    for (int t = 0; t < tracks; ++t) {
        if (at + 8 > size || std::memcmp(p + at, "MTrk", 4) != 0) return false;
        const u32 length = be32(p + at + 4);
        if (length > size - at - 8) return false;
        u32 q = at + 8;
        const u32 end = q + length;
        // Moved on before the events are read, so the next track is found even if this one ends
        // early.
        at = end;
        // Each track counts from tick 0, since the tracks play together; the sort below merges
        // them.
        u64 tick = 0;
        // Last channel status of this track, 0 before the first one. It does not carry over to the
        // next track.
        u8 running = 0;
        while (q < end) {
            u32 delta;
            if (!read_vlq(p, end, q, delta) || q >= end) return false;
            tick += delta;
            u8 status = p[q];
            // A byte below 0x80 is already data, so the last status is used again and q stays put.
            // In 90 3C 64 00 3C 00 the second event is note-on 60 with velocity 0.
            if (status & 0x80) {
                ++q;
            } else {
                if (!running) return false;
                status = running;
            }
            if (status == 0xFF) {
                if (q >= end) return false;
                const u8 type = p[q++];
                u32 len;
                if (!read_vlq(p, end, q, len) || len > end - q) return false;
                // A tempo of 0 is taken as 1 us a quarter: a tempo event's tempo is never 0,
                // which marks the channel events.
                if (type == 0x51 && len == 3)
                    all.push_back(
                        {tick, order++, 0, 0, 0,
                         std::max<u32>(static_cast<u32>(p[q] << 16 | p[q + 1] << 8 | p[q + 2]), 1)});
                // Skips the contents of every meta event, whether used or not.
                q += len;
                // End of track; bytes left in the chunk are ignored.
                if (type == 0x2F) break;
                continue;
            }
            // System exclusive data is stepped over and leaves the running status as it was.
            if (status == 0xF0 || status == 0xF7) {
                u32 len;
                if (!read_vlq(p, end, q, len) || len > end - q) return false;
                q += len;
                continue;
            }
            if (status >= 0xF0) return false;
            running = status;
            // Program change and channel pressure have one data byte, the other channel messages
            // two.
            const int need = ((status & 0xf0) == 0xC0 || (status & 0xf0) == 0xD0) ? 1 : 2;
            if (q + static_cast<u32>(need) > end) return false;
            const u8 d1 = p[q] & 0x7f;
            const u8 d2 = need == 2 ? (p[q + 1] & 0x7f) : 0;
            q += static_cast<u32>(need);
            all.push_back({tick, order++, status, d1, d2, 0});
            if (all.size() > kMaxEvents) return false;
        }
    }
    // The stable sort keeps events at the same tick in file order, so a program change written
    // before a note stays before it. Tempo changes come first within a tick.
    std::stable_sort(all.begin(), all.end(), [](const TickEvent& a, const TickEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : (a.tempo != 0) > (b.tempo != 0);
    });
    // Ticks to microseconds through the tempo map.
    u64 tempo = 500000, base_tick = 0, base_us = 0;
    out.clear();
    for (const auto& e : all) {
        // Counted from the last tempo change. At 480 ticks a quarter and 500000 us, tick 960 is at
        // 1000000 us; if the tempo drops to 250000 there, tick 1440 is at 1250000.
        const u64 us = base_us + (e.tick - base_tick) * tempo / static_cast<u64>(division);
        if (e.tempo) {
            base_us = us;
            base_tick = e.tick;
            tempo = std::max<u32>(e.tempo, 1);
            continue;
        }
        // Goes out in time order, which dispatch_due relies on when it stops at the first event
        // not yet due.
        out.push_back({us, e.status, e.data1, e.data2});
    }
    return true;
}

// Called with the mixer lock held. Each failure leaves synth_ready false with the reason in
// problem, and the driver stays usable but silent.
void open_synth(MidiDriver* d) {
    d->synth_ready = false;
#if defined(VORLAK_HAVE_FLUIDSYNTH)
    std::string font = setting_text("SOUNDFONT");
    if (font.empty()) font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (font == "none") {
        d->problem = "music is switched off (VORLAK_SOUNDFONT=none); music is silent";
        return;
    }
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(font, ec)) {
        d->problem = "no SoundFont at " + font + "; music is silent";
        return;
    }
    static bool quiet = false;
    if (!quiet) {
        quiet = true;
        // A null function drops the messages of that level; errors keep their handler.
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    }
    d->settings = new_fluid_settings();
    // Must equal the mixer's rate, because frames are added to the output one for one.
    fluid_settings_setnum(d->settings, "synth.sample-rate", static_cast<double>(output_rate()));
    // The library's own locking is left off because every call to the synthesiser here is made
    // with the mixer lock held.
    fluid_settings_setint(d->settings, "synth.threadsafe-api", 0);
    fluid_settings_setnum(d->settings, "synth.gain", 0.5);
    d->synth = new_fluid_synth(d->settings);
    if (!d->synth || fluid_synth_sfload(d->synth, font.c_str(), 1) == FLUID_FAILED) {
        d->problem = "the SoundFont " + font + " does not load; music is silent";
        if (d->synth) delete_fluid_synth(d->synth);
        delete_fluid_settings(d->settings);
        // Cleared so that close_synth does not delete them a second time.
        d->synth = nullptr;
        d->settings = nullptr;
        return;
    }
    d->synth_ready = true;
#else
    d->problem = "built without FluidSynth; music is silent";
#endif
}

// Also works on a driver whose synthesiser never opened. The synthesiser goes before its settings.
void close_synth(MidiDriver* d) {
#if defined(VORLAK_HAVE_FLUIDSYNTH)
    if (d->synth) delete_fluid_synth(d->synth);
    if (d->settings) delete_fluid_settings(d->settings);
    d->synth = nullptr;
    d->settings = nullptr;
#endif
    d->synth_ready = false;
}

// Turns a released handle into null, so the sequence functions treat both alike and do nothing.
SequenceHandle* midi_live(SequenceHandle* s) {
    return s && s->allocated ? s : nullptr;
}

} // namespace

// Only the extension of the name is checked; the file is not opened and the ports are ignored. One
// driver can be installed at a time, and a missing SoundFont does not make the install fail.
MidiDriver* midi_install_file(const char* file_name, const AudioPorts&) {
    if (!audio_is_started() || !ends_with_mdi(file_name) || midi_driver.installed) {
        last_problem = "MIDI driver refused";
        return nullptr;
    }
    MidiDriver* d = &midi_driver;
    // Comes before open_synth, which passes the output rate to the synthesiser.
    open_output();
    {
        std::lock_guard<std::mutex> guard(mixer_lock());
        d->installed = true;
        d->master_volume = 127;
        d->problem.clear();
        d->messages.clear();
        open_synth(d);
    }
    // Reported once a run; a synthesiser switched off on purpose says nothing.
    static bool reported = false;
    if (!d->synth_ready && !reported && setting_text("SOUNDFONT") != "none") {
        reported = true;
        std::fprintf(stderr, "vorlak: %s\n", d->problem.c_str());
    }
    set_music_source(music_render);
    return d;
}

// Returns 0 when installed, 1 when the INI cannot be read, 2 when the driver is refused and 3 when
// sound is not started.
int midi_install_ini(MidiDriver** driver) {
    if (!audio_is_started()) return 3;
    AudioIniRecord ini;
    if (!audio_read_ini(&ini, "MDI.INI")) return 1;
    MidiDriver* d = midi_install_file(ini.driver_name, ini.ports);
    if (!d) return 2;
    if (driver) *driver = d;
    return 0;
}

// The source is taken out first, then the slots are reset and the synthesiser deleted under the
// lock, so no render can be using them. Handles of this driver are dead afterwards.
void midi_uninstall(MidiDriver* driver) {
    if (!driver || !driver->installed) return;
    set_music_source(nullptr);
    std::lock_guard<std::mutex> guard(mixer_lock());
    for (auto& s : sequences) {
        if (s.allocated && s.driver == driver) {
            // Survives the reset: a slot starting again from 0 could match a trigger still in the
            // queue.
            const u32 generation = s.generation + 1;
            s = SequenceHandle{};
            s.generation = generation;
        }
    }
    close_synth(driver);
    driver->installed = false;
}

int midi_driver_type(MidiDriver* driver) {
    return driver && driver->installed ? 0 : -1;
}

void midi_set_master_volume(MidiDriver* driver, int volume) {
    if (!driver) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    driver->master_volume = std::clamp(volume, 0, 127);
}
int midi_master_volume(MidiDriver* driver) {
    return driver ? driver->master_volume : 0;
}

bool midi_synth_available(MidiDriver* driver) {
    return driver && driver->synth_ready;
}
// A refused install returns null, so passing that null here gives the reason for it.
const char* midi_synth_problem(MidiDriver* driver) {
    return driver ? driver->problem.c_str() : last_problem.c_str();
}

// Hands out the first free slot. It counts as done until sequence_init gives it events and
// sequence_start runs it.
SequenceHandle* sequence_allocate(MidiDriver* driver) {
    if (!driver || !driver->installed) return nullptr;
    std::lock_guard<std::mutex> guard(mixer_lock());
    for (auto& s : sequences) {
        if (!s.allocated) {
            const u32 generation = s.generation + 1;
            s = SequenceHandle{};
            s.generation = generation;
            s.allocated = true;
            s.driver = driver;
            s.status = sequence_status_done;
            return &s;
        }
    }
    return nullptr;
}

void sequence_release(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    const u32 generation = sequence->generation + 1;
    *sequence = SequenceHandle{};
    sequence->generation = generation;
}

// Accepts only sequence number 0. A failed parse returns 0 and also drops the events loaded
// before.
int sequence_init(SequenceHandle* sequence, const void* image, int number, u32 size) {
    if (!midi_live(sequence)) return 0;
    std::vector<MidiEvent> events;
    // Parsed before the lock is taken, so a long file does not hold up the mixer.
    const bool ok = image && number == 0 && parse_smf(static_cast<const u8*>(image), size, events);
    std::lock_guard<std::mutex> guard(mixer_lock());
    if (sequence->status == sequence_status_playing) silence_synth(sequence->driver);
    ++sequence->generation;
    sequence->events = ok ? std::move(events) : std::vector<MidiEvent>{};
    sequence->next = 0;
    sequence->frames = 0;
    sequence->status = sequence_status_done;
    // Trigger and volume go back to their defaults, so callers set them after this call.
    sequence->trigger = nullptr;
    sequence->volume = 127;
    return ok ? 1 : 0;
}

// Plays from the beginning, whatever the state. With no events it is done at once.
void sequence_start(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    ++sequence->generation;
    sequence->next = 0;
    sequence->frames = 0;
    sequence->status = sequence->events.empty() ? sequence_status_done : sequence_status_playing;
}

// Keeps the position for sequence_resume. The generation stays, so triggers already queued are
// still delivered.
void sequence_stop(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    if (sequence->status == sequence_status_playing) {
        sequence->status = sequence_status_stopped;
        silence_synth(sequence->driver);
    }
}

// Continues a stopped sequence only; one that is done needs sequence_start. Notes cut by the stop
// are not struck again.
void sequence_resume(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    if (sequence->status == sequence_status_stopped) sequence->status = sequence_status_playing;
}

// The events are kept, so sequence_start can play it again.
void sequence_end(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    ++sequence->generation;
    sequence->status = sequence_status_done;
    sequence->next = sequence->events.size();
    silence_synth(sequence->driver);
}

int sequence_status(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return sequence_status_free;
    std::lock_guard<std::mutex> guard(mixer_lock());
    return sequence->status;
}

void sequence_set_volume(SequenceHandle* sequence, int volume, int) {
    if (!midi_live(sequence)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    sequence->volume = std::clamp(volume, 0, 127);
}
int sequence_volume(SequenceHandle* sequence) {
    return midi_live(sequence) ? sequence->volume : 0;
}

// Triggers already queued go to the new callback, because it is looked up at delivery.
TriggerCallback sequence_register_trigger_callback(SequenceHandle* sequence, TriggerCallback callback) {
    if (!midi_live(sequence)) return nullptr;
    std::lock_guard<std::mutex> guard(mixer_lock());
    const TriggerCallback old = sequence->trigger;
    sequence->trigger = callback;
    return old;
}

// Accepts channel messages only, 0x80 to 0xEF, and ignores the sequence. A trigger controller sent
// this way goes to the synthesiser, not to a callback.
void midi_send_channel_voice_message(MidiDriver* driver, SequenceHandle*, int status, int data1, int data2) {
    if (!driver || !driver->installed || status < 0x80 || status > 0xEF) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    synth_send(driver, status, data1, data2);
}

// Counts played time only, so it stands still while the sequence is stopped or done.
u32 sequence_position_millis(SequenceHandle* sequence) {
    if (!midi_live(sequence)) return 0;
    std::lock_guard<std::mutex> guard(mixer_lock());
    return static_cast<u32>(sequence_time_us(*sequence) / 1000u);
}

// Copies from the oldest message on and leaves the log as it is; with a small capacity the newest
// are the ones left out.
int midi_message_log(MidiDriver* driver, u32* out, int capacity) {
    if (!driver || !out || capacity <= 0) return 0;
    std::lock_guard<std::mutex> guard(mixer_lock());
    int n = 0;
    for (u32 m : driver->messages) {
        if (n >= capacity) break;
        out[n++] = m;
    }
    return n;
}

void midi_message_log_clear(MidiDriver* driver) {
    if (!driver) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    driver->messages.clear();
}

namespace audio_internal {
// Does nothing when no driver is installed.
void shutdown_music() {
    midi_uninstall(&midi_driver);
}
} // namespace audio_internal

} // namespace platform
