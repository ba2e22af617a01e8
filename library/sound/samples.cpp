// Samples, fades and timers: the voice table, the 20 Hz fades, the chain player and
// the five user timers.
#include "library/dos/memory.h"
#include "library/dos/time.h"
#include "library/sound/sound_state.h"

SampleVoice voice_table[kMaxSampleVoices];
int voice_count = 0;

namespace {

using platform::SampleHandle;

// A timer of 0 or more exists; running says that fades want it. Between the tick that finds no
// fade left and the next one, running is 0 while the timer still exists with stop_request set, and
// sample_fade can take it over in that gap.
struct FadeState {
    int timer = -1;
    u8 running = 0;
    u8 stop_request = 0;
    u8 any_active = 0;
} fade;

// The chain has a voice of its own outside the voice table. While suspend is 1 an end-of-sample
// call does not advance the chain. The index is the next slot to play, and 8 means all slots are
// used.
struct ChainState {
    SampleHandle* voice = nullptr;
    u8 exists = 0;
    u8 suspend = 1;
    int index = 0;
} chain;

struct UserTimer {
    int timer = -1;
    u8 used = 0;
} user_timers[kUserTimers];

// Not the opposite of is_playing: a voice can be in a state that is neither, and callers choose
// the test that suits them.
bool is_done(const SampleVoice& v) {
    return platform::sample_status(v.handle) == platform::sample_status_done;
}
bool is_playing(const SampleVoice& v) {
    return platform::sample_status(v.handle) == platform::sample_status_playing;
}
bool holds(const SampleVoice& v, s32 id, s16 number) {
    return v.id == id && v.number == number;
}

// Returns null when no voice is done; a sounding voice is not taken over here.
SampleVoice* first_done() {
    for (int i = 0; i < voice_count; ++i)
        if (voice_table[i].handle && is_done(voice_table[i])) return &voice_table[i];
    return nullptr;
}

// The voice a set operation acts on: by handle (id and number 0) or by id and number,
// and playing.
template <typename Test> SampleVoice* select_playing(s32 id, s16 number, SampleHandle* handle, Test test) {
    for (int i = 0; i < voice_count; ++i) {
        SampleVoice& v = voice_table[i];
        if (!v.handle) continue;
        const bool match = (id == 0 && number == 0) ? v.handle == handle : holds(v, id, number);
        if (match && is_playing(v) && test(v)) return &v;
    }
    return nullptr;
}

// Volumes stay where the fades had brought them.
void clear_fade_fields() {
    for (int i = 0; i < voice_count; ++i) {
        voice_table[i].fade_direction = 0;
        voice_table[i].stop_at_fade_end = 0;
    }
}

void chain_end_callback(SampleHandle* handle) {
    sample_chain_end(handle);
}

} // namespace

SampleVoice* voice_table_first() {
    return voice_count ? &voice_table[0] : nullptr;
}
// Points at the last voice itself, not one past it; null when the table is empty.
SampleVoice* voice_table_last() {
    return voice_count ? &voice_table[voice_count - 1] : nullptr;
}
int voice_table_count() {
    return voice_count;
}

// Picks a voice by play_type, loads the image, starts it and then records the settings. Null means
// nothing was started; a priority of 255 asks for that outright.
SampleVoice* sample_play(s32 id, s16 number, s32 volume, s32 pan, u16 pitch, s8 loops, u8 play_type,
                         const void* sample_file, s32 priority, u32 file_size) {
    if (!digital_ready() || priority == 255) return nullptr;
    sound_logf(
        "PLAYSADD    id-%08d    num-%03d    vol-%03d    pan-%03d    ptch-%03d    type-%d    pri-%03d\n", id,
        number, volume, pan, pitch, play_type, priority);
    SampleVoice* voice = nullptr;
    switch (play_type) {
        // Type 1 takes a free voice, so the same sample can sound several times at once.
        case 1: voice = first_done(); break;
        // Type 2 refuses to start while the same sample is still on a voice that is not done.
        case 2:
            for (int i = 0; i < voice_count; ++i)
                if (voice_table[i].handle && holds(voice_table[i], id, number) && !is_done(voice_table[i]))
                    return nullptr;
            voice = first_done();
            break;
        // Type 3 replaces: first the voice holding this very sample, even if it is sounding, then
        // one with the same id and the same non-zero priority, and last a free voice.
        case 3:
            for (int i = 0; i < voice_count && !voice; ++i)
                if (voice_table[i].handle && holds(voice_table[i], id, number)) voice = &voice_table[i];
            if (!voice && priority != 0)
                for (int i = 0; i < voice_count && !voice; ++i)
                    if (voice_table[i].handle && voice_table[i].id == id &&
                        voice_table[i].priority == priority)
                        voice = &voice_table[i];
            if (!voice) voice = first_done();
            break;
        default: return nullptr;
    }
    if (!voice) return nullptr;
    SampleHandle* h = voice->handle;
    platform::sample_init(h);
    if (!sample_file) return nullptr;
    // The image's own RIFF header is read only inside the block that holds it: a size the
    // caller gives and the header's sizes are both cut to the block's end. An image in no
    // block of the library's memory and of no given size cannot be bounded: none.
    const u32 block = ZtMemoryBlockRemaining(sample_file);
    // With 4000 bytes left in the block, a given size of 9000 or 0 becomes 4000. For an image
    // outside the library's memory the block is 0, and a given size of 500 stays 500.
    if (file_size == 0 || (block != 0 && file_size > block)) file_size = block;
    if (file_size == 0) return nullptr;
    if (!platform::sample_set_file(h, sample_file, 1, file_size)) return nullptr;
    platform::sample_set_volume(h, volume);
    if (snd.stereo) platform::sample_set_pan(h, pan);
    // Pitch is a percentage of the rate the voice has after loading: 50 turns 22050 into 11025. It
    // must come after sample_set_file for that reason.
    if (pitch != 100) platform::sample_set_playback_rate(h, pitch * platform::sample_playback_rate(h) / 100);
    // The caller counts repeats while the platform counts plays: loops 0 gives 1, and -1 gives 0.
    platform::sample_set_loop_count(h, loops + 1);
    platform::sample_start(h);
    voice->id = id;
    voice->number = number;
    voice->volume = volume;
    voice->pan = static_cast<u16>(pan);
    voice->pitch = pitch;
    // A fade left from the voice's last sample would otherwise be carried on by the timer tick and
    // change the new one.
    voice->fade_direction = 0;
    voice->stop_at_fade_end = 0;
    voice->caller_flags = 0;
    voice->priority = priority;
    return voice;
}

// With id and number both 0 the handle decides. A number of 0 with an id matches any sample of
// that id, which the set functions do not do: they need the exact pair.
u8 sample_is_playing(s32 id, s16 number, SampleHandle* handle) {
    if (!digital_ready()) return 0;
    for (int i = 0; i < voice_count; ++i) {
        const SampleVoice& v = voice_table[i];
        if (!v.handle || !is_playing(v)) continue;
        if (id == 0 && number == 0) {
            if (v.handle == handle) return 1;
        } else if (number == 0) {
            if (v.id == id) return 1;
        } else if (holds(v, id, number)) {
            return 1;
        }
    }
    return 0;
}

// Ends the first match and returns, so a second copy of the sample goes on. A fade on the ended
// voice is cleared by the next tick, which finds it not playing.
void sample_stop(s32 id, s16 number) {
    if (!digital_ready()) return;
    for (int i = 0; i < voice_count; ++i) {
        SampleVoice& v = voice_table[i];
        if (v.handle && holds(v, id, number) && !is_done(v)) {
            platform::sample_end(v.handle);
            return;
        }
    }
}

void sample_stop_all() {
    if (!digital_ready()) return;
    // Fades stop before the voices do, so the timer is gone while the table is being cleared.
    fade_stop_all();
    for (int i = 0; i < voice_count; ++i) {
        SampleVoice& v = voice_table[i];
        if (v.handle) platform::sample_end(v.handle);
        v.number = 0;
        v.id = 0;
        v.fade_direction = 0;
        v.stop_at_fade_end = 0;
    }
    // The chain voice is not in the table, so the loop above does not reach it.
    sample_chain_stop();
}

void sample_set_volume(s32 id, s16 number, s32 volume, SampleHandle* handle) {
    if (!digital_ready()) return;
    // A volume outside 0 to 127 fails the test for every voice, so the call has no effect.
    SampleVoice* v = select_playing(id, number, handle, [&](const SampleVoice& x) {
        return volume >= 0 && volume <= 127 && volume != x.volume;
    });
    if (!v) return;
    platform::sample_set_volume(v->handle, volume);
    // The fade tick works from this stored value, so a fade in progress goes on from the new
    // volume.
    v->volume = volume;
}

void sample_set_pan(s32 id, s16 number, s32 pan, SampleHandle* handle) {
    if (!digital_ready()) return;
    SampleVoice* v = select_playing(id, number, handle, [&](const SampleVoice& x) { return pan != x.pan; });
    if (!v) return;
    platform::sample_set_pan(v->handle, pan);
    v->pan = static_cast<u16>(pan);
}

// The percentage is taken from the fixed snd.sample_rate, not the voice's present rate, so calls
// do not add up: at 22050, setting 200 and then 50 gives 44100 and then 11025.
void sample_set_pitch(s32 id, s16 number, s32 pitch, SampleHandle* handle) {
    if (!digital_ready()) return;
    SampleVoice* v = select_playing(id, number, handle,
                                    [&](const SampleVoice& x) { return pitch > 0 && pitch != x.pitch; });
    if (!v) return;
    platform::sample_set_playback_rate(v->handle,
                                       static_cast<int>(static_cast<s64>(pitch) * snd.sample_rate / 100));
    v->pitch = static_cast<u16>(pitch);
}

// A forced master volume blocks later changes. The stored value is updated together with the
// driver, so that an equal request can be skipped.
void sound_set_master_volume(s32 volume) {
    if (!snd.sound_able || !snd.sound_installed || snd.forced_sound_master_volume) return;
    if (static_cast<u32>(volume) == snd.digital_master_volume || volume < 0 || volume > 127) return;
    platform::digital_set_master_volume(snd.digital_driver, volume);
    snd.digital_master_volume = static_cast<u32>(volume);
}

void music_set_master_volume(s32 volume) {
    if (!snd.music_able || !snd.music_installed || snd.forced_midi_master_volume) return;
    if (static_cast<u32>(volume) == snd.midi_master_volume || volume < 0 || volume > 127) return;
    platform::midi_set_master_volume(snd.midi_driver, volume);
    snd.midi_master_volume = static_cast<u32>(volume);
}

// Sets up a fade that fade_timer_tick carries out. The first voice holding the sample and not done
// is used. If the volume is already at the target the call returns, and stop_at_end has no effect.
void sample_fade(s32 id, s16 number, s32 target, u8 speed, u8 stop_at_end) {
    if (!digital_ready()) return;
    if (number > static_cast<s32>(sound_bank_sample_count())) return;
    SampleVoice* v = nullptr;
    for (int i = 0; i < voice_count && !v; ++i)
        if (voice_table[i].handle && holds(voice_table[i], id, number) && !is_done(voice_table[i]))
            v = &voice_table[i];
    if (!v) return;
    if (target > 127) target = 127;
    if (target == v->volume) return;
    // The tick skips a voice whose direction is 0. Clearing it first and setting it last keeps the
    // tick from using a mix of old and new fade values.
    v->fade_direction = 0;
    v->fade_target = static_cast<u16>(target);
    v->stop_at_fade_end = stop_at_end;
    // The step is in volume units for each of the 20 ticks a second; a speed outside 1 to 5
    // becomes 3. At 3, a fade from 127 to 0 takes 43 ticks, a little over two seconds.
    v->fade_step = (speed >= 1 && speed <= 5) ? speed : 3;
    v->fade_direction = target > v->volume ? 1 : 2;
    if (!fade.running) {
        fade.stop_request = 0;
        fade.running = 1;
        // A timer that was about to release itself carries on: a second one would
        // double the fade speed.
        if (fade.timer >= 0) return;
        fade.timer = platform::timer_register(fade_timer_tick);
        platform::timer_set_frequency(fade.timer, 20);
        platform::timer_start(fade.timer);
    }
}

// Moves every fading voice one step. The timer ends in two stages: a tick that finds no fade sets
// stop_request, and the next one releases the timer unless sample_fade has claimed it meanwhile.
void fade_timer_tick(u32) {
    if (!digital_ready()) {
        fade.stop_request = 1;
        fade.running = 0;
        clear_fade_fields();
        // The tick releases its timer here as well: nothing would release it later.
        platform::timer_release(fade.timer);
        fade.timer = -1;
        return;
    }
    if (fade.stop_request) {
        platform::timer_release(fade.timer);
        fade.timer = -1;
        return;
    }
    u8 any = 0;
    for (int i = 0; i < voice_count; ++i) {
        SampleVoice& v = voice_table[i];
        if (v.fade_direction != 1 && v.fade_direction != 2) continue;
        any = 1;
        // A voice that ended or was halted loses its fade; it does not continue when the voice
        // plays again.
        if (!is_playing(v)) {
            v.fade_direction = 0;
            v.stop_at_fade_end = 0;
            continue;
        }
        s32 target = v.fade_target;
        if (v.fade_direction == 1) {
            if (target > 127) target = 127;
            // The end is noticed one tick after the target is reached. From 100 to 110 at step 4
            // the ticks give 104, 108 and 110, and the fourth clears the fade and ends the sample
            // if asked.
            if (target <= v.volume) {
                v.fade_direction = 0;
                if (v.stop_at_fade_end) {
                    platform::sample_end(v.handle);
                    v.stop_at_fade_end = 0;
                }
                continue;
            }
            // Goes unit by unit so that the last step stops exactly on the target. The driver gets
            // the resulting volume once, after the loop.
            for (int k = 0; k < v.fade_step; ++k) {
                ++v.volume;
                if (v.volume >= 127) {
                    v.volume = 127;
                    break;
                }
                if (v.volume >= target) {
                    v.volume = target;
                    break;
                }
            }
        } else {
            // The same two-part pattern going down, with 0 as the lower bound.
            if (target >= v.volume) {
                v.fade_direction = 0;
                if (v.stop_at_fade_end) {
                    platform::sample_end(v.handle);
                    v.stop_at_fade_end = 0;
                }
                continue;
            }
            for (int k = 0; k < v.fade_step; ++k) {
                --v.volume;
                if (v.volume <= 0) {
                    v.volume = 0;
                    break;
                }
                if (v.volume <= target) {
                    v.volume = target;
                    break;
                }
            }
        }
        platform::sample_set_volume(v.handle, v.volume);
    }
    fade.any_active = any;
    if (!any) {
        fade.stop_request = 1;
        fade.running = 0;
    }
}

// Releases the timer at once instead of leaving it to the next tick. Samples keep playing at the
// volume they had reached.
void fade_stop_all() {
    if (fade.running) {
        fade.stop_request = 1;
        platform::timer_release(fade.timer);
        fade.timer = -1;
        fade.running = 0;
    } else if (fade.timer >= 0 && fade.stop_request) {
        // A timer waiting to release itself goes now.
        platform::timer_release(fade.timer);
        fade.timer = -1;
    }
    clear_fade_fields();
}

// Also true during the last wait, when no fade is left but the timer has not yet released itself.
bool fade_timer_running() {
    return fade.timer >= 0;
}

// Plays up to eight bank samples one after another; a 0 ends the list early, so 12, 40, 0 plays
// two. The voice is allocated on first use and kept until samples_shutdown.
void sample_play_chain(const s16 numbers[8]) {
    if (!digital_ready() || !numbers) return;
    if (!chain.exists) {
        chain.voice = platform::sample_allocate(snd.digital_driver);
        if (!chain.voice) return;
        chain.exists = 1;
    }
    // Suspended while the old sample is ended and the slots are rewritten, so an end-of-sample
    // call in between cannot advance the chain with mixed numbers. The index goes back to 0 before
    // the suspension is lifted.
    chain.suspend = 1;
    platform::sample_end(chain.voice);
    for (int i = 0; i < 8; ++i) platform::sample_set_user_data(chain.voice, i, numbers[i]);
    chain.index = 0;
    chain.suspend = 0;
    sample_chain_end(chain.voice);
}

// Starts the next number. It serves both as the first step of sample_play_chain and as the
// end-of-sample callback, so each sample that ends brings on the next. The handle is ignored
// because there is one chain.
void sample_chain_end(SampleHandle*) {
    if (chain.suspend || !chain.exists) return;
    if (chain.index >= 8) return;
    const s64 n = platform::sample_user_data(chain.voice, chain.index);
    if (n == 0) return;
    platform::sample_init(chain.voice);
    platform::sample_register_eos_callback(chain.voice, chain_end_callback);
    u32 size = 0;
    const u8* image = sound_bank_sample_image(static_cast<int>(n), &size);
    // Raised before the image is checked, so the call for a missing sample moves on to the next
    // slot and the recursion ends after at most eight numbers.
    ++chain.index;
    if (!image || !platform::sample_set_file(chain.voice, image, 1, size)) {
        // A number without a sample in the bank is passed over.
        sample_chain_end(chain.voice);
        return;
    }
    platform::sample_start(chain.voice);
}

// The callback is removed and the chain suspended before the sample is ended, so that ending it
// cannot start the next one. The voice itself is kept for another chain.
void sample_chain_stop() {
    if (!chain.exists) return;
    chain.suspend = 1;
    platform::sample_register_eos_callback(chain.voice, nullptr);
    platform::sample_end(chain.voice);
    for (int i = 0; i < 8; ++i) platform::sample_set_user_data(chain.voice, i, 0);
}

// Forgets the timers without releasing them, so running ones must be released first, as
// samples_shutdown does.
void user_timers_reset() {
    for (auto& t : user_timers) t = UserTimer{};
}

// Returns the slot number counted from 1, to be passed to user_timer_stop; 0 means no sound
// system, no free slot or no timer from the platform.
int user_timer_start(u16 frequency, platform::TimerCallback callback) {
    if (!snd.sound_installed && !snd.music_installed) return 0;
    for (int i = 0; i < kUserTimers; ++i) {
        if (user_timers[i].used) continue;
        const int t = platform::timer_register(callback);
        if (t < 0) return 0;
        platform::timer_set_frequency(t, frequency);
        platform::timer_start(t);
        user_timers[i].timer = t;
        user_timers[i].used = 1;
        return i + 1;
    }
    return 0;
}

void user_timer_stop(int slot) {
    if (!snd.sound_installed && !snd.music_installed) return;
    // A slot out of range or already stopped is ignored, so a repeated stop does not release a
    // timer twice.
    if (slot < 1 || slot > kUserTimers || !user_timers[slot - 1].used) return;
    platform::timer_release(user_timers[slot - 1].timer);
    user_timers[slot - 1] = UserTimer{};
}

void wait_milliseconds(u32 milliseconds) {
    busy_wait_milliseconds(milliseconds);
}

// The fade timer goes first because its tick uses the voices, and the voices go before the driver
// they belong to.
void samples_shutdown() {
    fade_stop_all();
    for (int i = 0; i < voice_count; ++i) {
        platform::sample_release(voice_table[i].handle);
        voice_table[i] = SampleVoice{};
    }
    voice_count = 0;
    if (chain.exists) platform::sample_release(chain.voice);
    // With exists back at 0, the next chain allocates a voice on whatever driver is installed
    // then.
    chain = ChainState{};
    for (int i = 0; i < kUserTimers; ++i)
        if (user_timers[i].used) platform::timer_release(user_timers[i].timer);
    user_timers_reset();
    platform::digital_uninstall(snd.digital_driver);
    snd.digital_driver = nullptr;
}

// Restores the start values without calling the platform, so timers and voices must have been
// released beforehand.
void samples_reset_state() {
    fade = FadeState{};
    chain = ChainState{};
    user_timers_reset();
    for (auto& v : voice_table) v = SampleVoice{};
    voice_count = 0;
}
