/*
 * Turns sounds at map positions into the volume, pan and pitch of samples that share a small fixed
 * set of slots. A start runs through emitter_start_sample: geometry gives volume and pan,
 * sample_slot_choose finds or wins a slot by priority, and the slot is filled only once the bank
 * has given a voice. From then on sound3d_update steers it, first freeing slots that ended or went
 * out of hearing, then applying fresh geometry to the emitters left with samples. A slot points at
 * its emitter and not the reverse, so finding an emitter's samples means scanning the slots. The
 * update reads the listener as it stands, so place the listener first.
 */
#include "game/interface/sound3d.h"

#include "game/core/tools.h"
#include "game/interface/sndheap.h"
#include "library/general/maths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

SoundEmitter sound_emitters[kSoundEmitterCount];
SoundListener sound_listener;
SoundSampleSlot sound_sample_slots[kSoundSampleSlots];

namespace {

constexpr const char* kSound3dModule = "sound3d";

// The initialisers are also what sound3d_init restores, max_distance excepted. min_distance must
// stay below max_distance, and emitter_count is the exclusive end of the loops over emitters,
// which begin at 1.
struct Sound3dSettings {
    s32 emitter_count = kSoundEmitterCount;
    s32 max_distance = 65535;
    s32 min_distance = 0;
    s32 master_volume = 64;
    s32 slots_in_use = kSoundSampleSlots;
    SoundSightTest sight_test = sound3d_sight_always;
} sound3d;

SoundEmitter* sound3d_emitter(u8 number) {
    if (number == 0 || number >= kSoundEmitterCount) return nullptr;
    return &sound_emitters[number];
}

SoundEmitter* sound3d_emitter_in_use(u8 number) {
    SoundEmitter* e = sound3d_emitter(number);
    return e && (e->state & kEmitterInUse) ? e : nullptr;
}

// The sound library finds a playing sample by this id and its sample number: emitter 5 plays as
// owner 4005.
s32 sound3d_owner(u32 emitter_number) {
    return static_cast<s32>(emitter_number) + kEmitterOwnerBase;
}

// The 3D distance, at most 65536 (far beyond hearing) where the squares overflow 32 bits.
s32 sound3d_distance(s32 dx, s32 dy, s32 dz) {
    // The products are taken in 64 bits because a single difference of 65535 squared already
    // exceeds a signed 32-bit value.
    const u64 sum =
        static_cast<u64>(s64{dx} * dx) + static_cast<u64>(s64{dy} * dy) + static_cast<u64>(s64{dz} * dz);
    if (sum > 0xFFFFFFFFu) return 65536;
    return static_cast<s32>(ZtSqrL(static_cast<u32>(sum)));
}

s32 sound3d_distance_to(const SoundListener* l, const SoundEmitter* e) {
    return sound3d_distance(s32{e->x} - l->x, s32{e->y} - l->y, s32{e->z} - l->z);
}

// The stereo pan of an emitter off the listener's facing.
s32 emitter_pan(const SoundListener* l, const SoundEmitter* e) {
    if (l->flags & kListenerCentrePan) return 64;
    const s32 dx = s32{e->x} - l->x, dy = s32{e->y} - l->y;
    const s32 h = get_2d_distance_xy(l->x, l->y, e->x, e->y);
    if (h < sound3d.min_distance) return 64;
    const s32 theta = ZtArcTan(dx, dy) & ANGLE_MASK;
    const s32 facing = l->angles[0];
    // The signed angle from the facing to the emitter; the mask turns a negative angle into a
    // valid table index, so -512 becomes 1536.
    const s32 phi = (angle_turn_direction(facing, theta) * angle_difference(facing, theta)) & ANGLE_MASK;
    // v is the sideways part of the distance beyond the minimum, with the sine read as 16.16 fixed
    // point. With distances 0 and 5000, a v of 2500 pans to 2500 * 64 / 5000 + 64 = 96, and a v of
    // 5000 gives 128, which the clamp cuts to 127.
    const s64 v = (s64{sine_table[phi]} * (h - sound3d.min_distance)) >> 16;
    const s64 pan = v * 64 / (sound3d.max_distance - sound3d.min_distance) + 64;
    return static_cast<s32>(std::clamp<s64>(pan, 0, 127));
}

// A moving emitter's pitch: a receding one drops by up to a fifth, halving the gap to its
// target each time; an approaching or still one comes back toward 100.
s32 emitter_motion_pitch(const SoundListener* l, SoundEmitter* e) {
    const u32 r = static_cast<u32>(std::abs(s32{e->x} - l->x) + std::abs(s32{e->y} - l->y) +
                                   std::abs(s32{e->z} - l->z));
    // g is the growth in range since the last call, counted up to 256 units. A growth of 128 sets
    // the target to 100 - 10 = 90 and 256 or more sets it to 80; a pitch of 100 heading for 80
    // then steps through 90, 85 and 83.
    const s64 g = std::clamp<s64>(s64{r} - e->last_range, 0, 256);
    e->pitch_target = static_cast<u8>(g > 0 ? 100 - g * 20 / 256 : 100);
    if (e->pitch_now != e->pitch_target)
        e->pitch_now = static_cast<u8>(e->pitch_now + (s32{e->pitch_target} - e->pitch_now) / 2);
    e->last_range = r;
    return e->pitch_now;
}

// Works from the stored emitter_number and not the emitter pointer, which is null on a detached
// slot. The other fields stay as they were, so in_use must be tested before any of them is
// believed.
void sample_slot_stop(SoundSampleSlot* slot) {
    slot->in_use = 0;
    sound_bank_release_sample(static_cast<u32>(sound3d_owner(slot->emitter_number)), slot->sample,
                              slot->bank);
}

// Compares addresses of records that are reused, so a slot that outlives its emitter must have its
// pointer cleared, as emitter_release does; otherwise the next sound on that record would own it.
bool sound3d_slot_of(const SoundSampleSlot& slot, const SoundEmitter* e) {
    return slot.in_use && slot.emitter == e;
}

// The slot a new sample of the emitter may take; null when every slot is busy with a sample
// of the same or a higher priority.
SoundSampleSlot* sample_slot_choose(s16 sample, u8 bank, const SoundEmitter* e, u8 play_type, s32 priority) {
    const s32 n = sound3d.slots_in_use;
    // Play types 2 and 3 keep one slot for each sample of an emitter, so the slot it already has
    // is returned still in use. Type 1 may hold the same sample in several slots.
    if (play_type == 2 || play_type == 3) {
        for (s32 i = 0; i < n; ++i) {
            SoundSampleSlot& s = sound_sample_slots[i];
            if (s.in_use && s.emitter && s.emitter->number == e->number && s.sample == sample &&
                s.bank == bank)
                return &s;
        }
    }
    for (s32 i = 0; i < n; ++i)
        if (!sound_sample_slots[i].in_use) return &sound_sample_slots[i];
    // Among equal priorities the first slot is picked. If all are at 3, a request of 3 is refused
    // and one of 4 takes slot 0. The comparison is in 64 bits because the slot's priority is
    // unsigned and the request is signed.
    SoundSampleSlot* lowest = &sound_sample_slots[0];
    for (s32 i = 1; i < n; ++i)
        if (sound_sample_slots[i].priority < lowest->priority) lowest = &sound_sample_slots[i];
    if (s64{lowest->priority} >= s64{priority}) return nullptr;
    sample_slot_stop(lowest);
    return lowest;
}

// On false the emitter's has-samples bit is not set. On a moving emitter the geometry call also
// advances the pitch state, one step more than the update's own.
bool emitter_start_sample(SoundEmitter* e, s16 sample, u8 bank, u16 pitch, s32 volume_scale, s8 loops,
                          u8 play_type, u8 slot_flags, s32 priority) {
    s32 volume = 0, pan = 64, heard_pitch = 100;
    emitter_volume_pan(&sound_listener, e, &volume, &pan, &heard_pitch);
    // The scale is in 256ths: a computed volume of 127 at scale 128 starts at 63.
    volume = volume * volume_scale / 256;
    SoundSampleSlot* slot = sample_slot_choose(sample, bank, e, play_type, priority);
    if (!slot) return false;
    SampleVoice* voice =
        sound_bank_play_sample(static_cast<u32>(sound3d_owner(e->number)), sample, static_cast<u16>(volume),
                               static_cast<u16>(pan), pitch, loops, play_type, bank);
    if (!voice) return false;
    slot->priority = static_cast<u32>(priority);
    slot->age = 0;
    slot->sample = sample;
    slot->bank = bank;
    slot->pitch = pitch;
    slot->pan = static_cast<u16>(pan);
    slot->volume = static_cast<u16>(volume);
    slot->voice = voice;
    slot->emitter = e;
    slot->emitter_number = e->number;
    slot->loops = static_cast<u8>(loops);
    slot->flags = slot_flags;
    slot->in_use = 1;
    slot->sample_priority = sound_bank_priority(sample, bank);
    slot->volume_scale = static_cast<u32>(volume_scale);
    // Without this bit the second pass of sound3d_update would skip the emitter and its samples
    // would keep their starting volume and pan.
    e->state = static_cast<u8>(e->state | kEmitterHasSamples);
    return true;
}

void emitter_update_slots(const SoundEmitter* e, s32 pan, s32 volume, s32 pitch) {
    const s32 owner = sound3d_owner(e->number);
    for (s32 i = 0; i < sound3d.slots_in_use; ++i) {
        const SoundSampleSlot& s = sound_sample_slots[i];
        if (!sound3d_slot_of(s, e)) continue;
        if (!(s.flags & kSlotFixedVolumePan)) {
            sample_set_volume(owner, s.sample, static_cast<s32>(volume * s64{s.volume_scale} / 256), nullptr);
            sample_set_pan(owner, s.sample, pan, nullptr);
        }
        // The pitch asked for at the start is scaled by the motion pitch: 110 percent on an
        // emitter heard at 90 gives 99. The slot keeps the original, so the scaling does not build
        // up from turn to turn.
        if (!(s.flags & kSlotFixedPitch)) sample_set_pitch(owner, s.sample, s.pitch * pitch / 100, nullptr);
    }
}

// Whether the slot's voice still plays the slot's own sample (a voice that ended may have
// been taken by another sample since).
bool sound3d_slot_playing(const SoundSampleSlot& s) {
    const SampleVoice* v = s.voice;
    return v && v->handle && v->id == sound3d_owner(s.emitter_number) && v->number == s.sample &&
           sample_is_playing(0, 0, v->handle);
}

} // namespace

// ---- Set-up and settings

s32 sound3d_sight_always(s32, s32, s32, s32, s32, s32) {
    return 1;
}

s32 sound3d_init() {
    std::memset(sound_emitters, 0, sizeof sound_emitters);
    std::memset(&sound_listener, 0, sizeof sound_listener);
    std::memset(static_cast<void*>(sound_sample_slots), 0, sizeof sound_sample_slots);
    // The maximum distance is carried across the reset, so a hearing distance set earlier still
    // holds; every other setting returns to its default.
    const s32 max_distance = sound3d.max_distance;
    sound3d = Sound3dSettings{};
    sound3d.max_distance = max_distance;
    return 1;
}

void sound3d_set_sample_slots(s32 count) {
    sound3d.slots_in_use = std::clamp(count, 1, kSoundSampleSlots);
}
void sound3d_set_max_distance(s32 distance) {
    sound3d.max_distance = std::clamp(distance, 1, 65536);
    // The volume and pan divide by the difference of the two distances.
    sound3d.min_distance = std::min(sound3d.min_distance, sound3d.max_distance - 1);
}
void sound3d_set_min_distance(s32 distance) {
    // The clamp uses the maximum in force, so set the maximum first: with a maximum of 5000, a
    // minimum of 8000 becomes 4999.
    sound3d.min_distance = std::clamp(distance, 0, sound3d.max_distance - 1);
}
void sound3d_set_master_volume(s32 volume) {
    sound3d.master_volume = std::clamp(volume, 0, 255);
}
void sound3d_set_sight_test(SoundSightTest test) {
    sound3d.sight_test = test ? test : sound3d_sight_always;
}
void sound3d_set_emitter_count(s32 count) {
    // One is added because emitter 0 stands for none: a count of 10 stores 11, and the loops then
    // run over emitters 1 to 10.
    sound3d.emitter_count = std::clamp(count + 1, 0, kSoundEmitterCount - 1);
}
void listener_set_flags(u32 flags) {
    sound_listener.flags = flags;
}
s32 sound3d_get_min_distance() {
    return sound3d.min_distance;
}
s32 sound3d_sample_slots() {
    return sound3d.slots_in_use;
}
s32 sound3d_hearing_distance() {
    return sound3d.max_distance;
}
s32 sound3d_master_volume() {
    return sound3d.master_volume;
}
const SoundListener* sound3d_listener() {
    return &sound_listener;
}
void listener_set_position(s32 x, s32 y, s32 z) {
    sound_listener.x = static_cast<u16>(x);
    sound_listener.y = static_cast<u16>(y);
    sound_listener.z = static_cast<u16>(z);
}
void listener_set_angles(s32 yaw, s32 pitch, s32 roll) {
    // The mask wraps angles of any sign into one turn: 2048 becomes 0 and -1 becomes 2047. This
    // keeps the facing within the range the pan works in.
    sound_listener.angles[0] = static_cast<u16>(yaw & ANGLE_MASK);
    sound_listener.angles[1] = static_cast<u16>(pitch & ANGLE_MASK);
    sound_listener.angles[2] = static_cast<u16>(roll & ANGLE_MASK);
}

// ---- Geometry

void emitter_volume_pan(const SoundListener* l, SoundEmitter* e, s32* volume, s32* pan, s32* pitch) {
    // Leaves before the motion pitch, so a non-3D emitter stays at 100 even when it has been
    // moved. The master volume is not applied here either.
    if (e->flags & kEmitterNon3d) {
        *volume = 127;
        *pan = 64;
        *pitch = 100;
        return;
    }
    const s32 max = sound3d.max_distance, min = sound3d.min_distance;
    // Capping the distance one unit short of the maximum keeps the falloff at 126 or less, so
    // distance alone leaves at least 1 of the 127 before the master volume is applied.
    const s32 d = std::min(sound3d_distance_to(l, e), max - 1);
    const bool in_sight =
        (e->flags & kEmitterAlwaysInSight) || sound3d.sight_test(l->x, l->y, l->z, e->x, e->y, e->z);
    const s32 a = std::max(d - min, 0);
    // With distances 1000 and 5000, an emitter at 3000 has a = 2000 and gets 127 - 63 = 64. Master
    // volume 64 leaves that unchanged, and out of sight it is halved to 32.
    s32 v = ((127 - a * 127 / (max - min)) * sound3d.master_volume) >> 6;
    if (!in_sight) v >>= 1;
    *volume = std::clamp(v, 0, 127);
    *pan = a < 128 ? 64 : emitter_pan(l, e);
    *pitch = (e->state & kEmitterMoving) ? emitter_motion_pitch(l, e) : 100;
}

// ---- Emitters

u8 emitter_create_play(u16 x, u16 y, u16 z, s16 sample, u8 bank, u16 pitch, s32 volume_scale, s8 loops,
                       u8 flags, s32 priority) {
    for (s32 i = 1; i < sound3d.emitter_count; ++i) {
        SoundEmitter& e = sound_emitters[i];
        if (e.state & kEmitterInUse) continue;
        // Clears what the record's last user left, the moving mark included.
        e = SoundEmitter{};
        e.state = kEmitterInUse;
        e.flags = flags;
        e.number = static_cast<u16>(i);
        e.x = x;
        e.y = y;
        e.z = z;
        // The range it starts at, so that its first move is not taken for a leap away.
        e.last_range =
            static_cast<u32>(std::abs(s32{x} - sound_listener.x) + std::abs(s32{y} - sound_listener.y) +
                             std::abs(s32{z} - sound_listener.z));
        e.pitch_now = e.pitch_target = 100;
        // One flags byte can serve both records because the emitter bits (0x04, 0x08) and the slot
        // bits (0x01, 0x02) do not overlap. If the start fails, the emitter is handed back at
        // once.
        if (!emitter_start_sample(&e, sample, bank, pitch, volume_scale, loops, 3, flags, priority)) {
            e.state = 0;
            return 0;
        }
        return static_cast<u8>(i);
    }
    return 0;
}

bool emitter_play_sample(u8 emitter, s16 sample, u8 bank, u16 pitch, s32 volume_scale, s8 loops, u8 play_type,
                         u8 slot_flags, s32 priority) {
    SoundEmitter* e = sound3d_emitter_in_use(emitter);
    return e &&
           emitter_start_sample(e, sample, bank, pitch, volume_scale, loops, play_type, slot_flags, priority);
}

void emitter_move(u8 emitter, const MapPosition* pos) {
    SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e || !pos) return;
    emitter_set_position(emitter, pos);
    // The mark lasts until the record is freed; emitter_set_position does not take it away.
    e->state = static_cast<u8>(e->state | kEmitterMoving);
}

void emitter_set_position(u8 emitter, const MapPosition* pos) {
    SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e || !pos) return;
    e->x = pos->x;
    e->y = pos->y;
    e->z = pos->z;
}

void emitter_stop_sample(u8 emitter, s32 sample, s32 bank) {
    const SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e) return;
    // Scans all the slots and not just slots_in_use, so a sample in a slot above a lowered count
    // can still be stopped.
    for (SoundSampleSlot& s : sound_sample_slots) {
        if (sound3d_slot_of(s, e) && s.sample == sample && s.bank == bank) {
            sample_slot_stop(&s);
            return;
        }
    }
}

void emitter_stop_all(u8 emitter) {
    const SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e) return;
    for (SoundSampleSlot& s : sound_sample_slots)
        if (sound3d_slot_of(s, e)) sample_slot_stop(&s);
}

void emitter_delete(u8 emitter) {
    SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e) return;
    // Must come before the state is cleared, since emitter_stop_all ignores an emitter that is not
    // in use.
    emitter_stop_all(emitter);
    e->state = 0;
}

void emitter_release(u8 emitter) {
    SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e) return;
    for (SoundSampleSlot& s : sound_sample_slots) {
        if (!sound3d_slot_of(s, e)) continue;
        // Loops of -1 are stored in an unsigned byte as 255. Such a sample would never end by
        // itself once detached.
        if (s.loops == 255)
            sample_slot_stop(&s);
        else
            s.emitter = nullptr;
    }
    e->state = 0;
}

// The bit is cleared only by sound3d_update or when the record is freed, so an emitter whose
// samples were just stopped is not idle until the next update. emitter_has_samples reads the slots
// and sees the change at once.
int emitter_is_idle(u8 emitter) {
    const SoundEmitter* e = sound3d_emitter(emitter);
    return !e || !(e->state & kEmitterHasSamples);
}

int emitter_in_use(u8 emitter) {
    return sound3d_emitter_in_use(emitter) != nullptr;
}

int emitter_has_samples(u8 emitter) {
    const SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e) return 0;
    for (const SoundSampleSlot& s : sound_sample_slots)
        if (sound3d_slot_of(s, e)) return 1;
    return 0;
}

// A sample that has played out still counts until sound3d_update frees its slot.
int emitter_sample_playing(u8 emitter, s32 sample, s32 bank) {
    const SoundEmitter* e = sound3d_emitter_in_use(emitter);
    if (!e) return 0;
    for (const SoundSampleSlot& s : sound_sample_slots)
        if (sound3d_slot_of(s, e) && s.sample == sample && s.bank == bank) return 1;
    return 0;
}

// Gives the record whether or not the emitter is in use, so the caller must check its state.
const SoundEmitter* emitter_get(u8 emitter) {
    return sound3d_emitter(emitter);
}

// ---- Each turn

void sound3d_update() {
    const s32 n = sound3d.slots_in_use;
    for (s32 i = 0; i < n; ++i) ++sound_sample_slots[i].age;
    // Slots come before emitters, so that the second pass finds only live samples and can clear
    // the has-samples bit in the same turn.
    for (s32 i = 0; i < n; ++i) {
        SoundSampleSlot& s = sound_sample_slots[i];
        if (!s.in_use) continue;
        if (!s.voice) {
            report_error(kSound3dModule, __LINE__, "Attempt to query invalid sample");
            continue;
        }
        if (!sound3d_slot_playing(s)) {
            s.voice->caller_flags = static_cast<u8>(s.voice->caller_flags & ~kVoicePlaying);
            s.in_use = 0;
            continue;
        }
        s.voice->caller_flags = static_cast<u8>(s.voice->caller_flags | kVoicePlaying);
        // A detached sample has no position to measure, so it runs until its voice ends.
        if (!s.emitter) continue;
        // The volume here is the one stored at the start, which later turns do not rewrite: a
        // sample started at 0 is stopped at the next update, while one that fades later is judged
        // by distance.
        if (s.volume == 0 || (!(s.emitter->flags & kEmitterNon3d) &&
                              sound3d_distance_to(&sound_listener, s.emitter) > sound3d.max_distance))
            sample_slot_stop(&s);
    }
    for (s32 i = 1; i < sound3d.emitter_count; ++i) {
        SoundEmitter& e = sound_emitters[i];
        if (!(e.state & kEmitterInUse) || !(e.state & kEmitterHasSamples)) continue;
        bool any = false;
        for (s32 k = 0; k < n && !any; ++k) any = sound3d_slot_of(sound_sample_slots[k], &e);
        if (!any) {
            e.state = static_cast<u8>(e.state & ~kEmitterHasSamples);
            continue;
        }
        s32 volume = 0, pan = 64, pitch = 100;
        emitter_volume_pan(&sound_listener, &e, &volume, &pan, &pitch);
        emitter_update_slots(&e, pan, volume, pitch);
    }
}

// Asks the voices themselves, so a sample that ended since the last update is not counted, unlike
// in sound3d_slots_detached.
s32 sound3d_slots_playing() {
    s32 count = 0;
    for (s32 i = 0; i < sound3d.slots_in_use; ++i)
        if (sound_sample_slots[i].in_use && sound3d_slot_playing(sound_sample_slots[i])) ++count;
    return count;
}

s32 sound3d_slots_detached() {
    s32 count = 0;
    for (s32 i = 0; i < sound3d.slots_in_use; ++i)
        if (sound_sample_slots[i].in_use && !sound_sample_slots[i].emitter) ++count;
    return count;
}

int sound3d_detached_voice_exists() {
    for (s32 i = 0; i < sound3d.slots_in_use; ++i)
        if (sound_sample_slots[i].in_use && !sound_sample_slots[i].emitter && sound_sample_slots[i].voice)
            return 1;
    return 0;
}
