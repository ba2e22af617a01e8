// The game's 3D sound: sound sources (emitters) at map positions, one listener at the
// local player's camera, and the sample slots that the playing samples take. Every turn the
// volume, pan and pitch of each playing sample follow the geometry between its emitter and
// the listener; a sample out of hearing is stopped. Samples are played through the sample
// banks (sndheap.h).
//
// Positions are map units (256 a subtile), angles 2048 a turn. Sound is this machine's
// alone: nothing here reads or draws the game's random numbers or feeds a rule.
#pragma once

#include "base/types.h"
#include "game/core/position.h"
#include "library/sound/sound.h"

struct Thing;

// ---- Records

// Bits of SoundEmitter::state.
constexpr u8 kEmitterInUse = 0x01;
constexpr u8 kEmitterHasSamples = 0x02; // a sample started on it; cleared when no slot refers to it
constexpr u8 kEmitterMoving = 0x04;     // moved by emitter_move: its pitch follows its distance
// Bits of SoundEmitter::flags, given at creation.
constexpr u8 kEmitterAlwaysInSight = 0x04; // the sight test is skipped
constexpr u8 kEmitterNon3d = 0x08;         // full volume, centre pan, normal pitch
// Bits of SoundSampleSlot::flags.
constexpr u8 kSlotFixedPitch = 0x01;
constexpr u8 kSlotFixedVolumePan = 0x02;
// Bit of SoundListener::flags.
constexpr u32 kListenerCentrePan = 0x01;

constexpr s32 kSoundEmitterCount = 128; // emitter 0 stands for none
constexpr s32 kSoundSampleSlots = 16;
// Every sample of emitter n plays under the sound library's owner id n + this.
constexpr s32 kEmitterOwnerBase = 4000;

struct SoundEmitter {
    u8 state;
    u8 flags;
    u16 number;
    u16 x, y, z;     // map units
    u32 last_range;  // |dx| + |dy| + |dz| to the listener at the last pitch computation
    u8 pitch_now;    // percent
    u8 pitch_target; // percent
};

struct SoundListener {
    u16 x, y, z;   // map units
    u16 angles[3]; // 0..2047; the first is the facing used for panning
    u32 flags;
};

struct SoundSampleSlot {
    u32 priority; // the priority the sample was started with
    u32 age;      // turns since the slot was taken
    s16 sample;   // number within its bank
    u8 bank;      // 0 effects, 1 speech
    u16 pitch;    // requested, percent
    u16 pan;      // at the start
    u16 volume;   // at the start, scaled
    SampleVoice* voice;
    SoundEmitter* emitter; // null when detached: the sample plays out by itself
    u32 emitter_number;    // kept after detaching
    u8 loops;              // 255 endless
    u8 flags;
    u8 in_use;
    u8 sample_priority; // the sample's priority byte from its bank
    u32 volume_scale;   // 0..256, 256 as computed
};

extern SoundEmitter sound_emitters[kSoundEmitterCount];
extern SoundListener sound_listener;
extern SoundSampleSlot sound_sample_slots[kSoundSampleSlots];

// The sight test: listener x, y, z and emitter x, y, z; nonzero when the emitter is in sight.
using SoundSightTest = s32 (*)(s32, s32, s32, s32, s32, s32);
// The game's sight test: every emitter is in sight.
s32 sound3d_sight_always(s32, s32, s32, s32, s32, s32);

// ---- Set-up and settings

// Frees every emitter and slot; listener at 0 facing 0, flags 0; the always-yes sight
// test; master volume 64; minimum distance 0; 16 slots. Returns 1.
s32 sound3d_init();
void sound3d_set_sample_slots(s32 count);         // clamped to 1..16
void sound3d_set_max_distance(s32 distance);      // clamped to 1..65536
void sound3d_set_min_distance(s32 distance);      // kept below the maximum distance
void sound3d_set_master_volume(s32 volume);       // 0..255, 64 unity
void sound3d_set_sight_test(SoundSightTest test); // null: sound3d_sight_always
void sound3d_set_emitter_count(s32 count);        // count + 1, clamped to 0..127
void listener_set_flags(u32 flags);
s32 sound3d_get_min_distance();
s32 sound3d_sample_slots();
// The distance beyond which nothing is heard.
s32 sound3d_hearing_distance();
s32 sound3d_master_volume();
const SoundListener* sound3d_listener();
void listener_set_position(s32 x, s32 y, s32 z);
void listener_set_angles(s32 yaw, s32 pitch, s32 roll);

// ---- Emitters, by number (0 none)

// Takes a free emitter at (x, y, z) and starts the sample on it (play type 3; the flags
// serve as the emitter's and the slot's flags); the emitter number, or 0 when no emitter is
// free or the sample does not start.
u8 emitter_create_play(u16 x, u16 y, u16 z, s16 sample, u8 bank, u16 pitch, s32 volume_scale, s8 loops,
                       u8 flags, s32 priority);
// Starts another sample on an emitter in use (play type 1 any free voice, 2 not while the
// same sample plays on it, 3 restart it or reuse its voice of the same priority byte); true
// when started.
bool emitter_play_sample(u8 emitter, s16 sample, u8 bank, u16 pitch, s32 volume_scale, s8 loops, u8 play_type,
                         u8 slot_flags, s32 priority);
// Moves the emitter and marks it moving; emitter_set_position moves it without the mark.
void emitter_move(u8 emitter, const MapPosition* pos);
void emitter_set_position(u8 emitter, const MapPosition* pos);
// Stops the first slot of the emitter playing that sample of that bank.
void emitter_stop_sample(u8 emitter, s32 sample, s32 bank);
void emitter_stop_all(u8 emitter);
// Stops its samples and frees it.
void emitter_delete(u8 emitter);
// Frees the emitter at once: endless samples stop, the others play to their end detached.
void emitter_release(u8 emitter);
int emitter_is_idle(u8 emitter);     // its has-samples bit is clear
int emitter_in_use(u8 emitter);      // nonzero and in use
int emitter_has_samples(u8 emitter); // some slot in use belongs to it
int emitter_sample_playing(u8 emitter, s32 sample, s32 bank);
// The record of an emitter number in 1..127, else null.
const SoundEmitter* emitter_get(u8 emitter);

// ---- Each turn (and each front-end frame)

// Ages the slots, frees those whose voice has ended, stops those out of hearing, and sets
// the volume, pan and pitch of every emitter's samples from the listener.
void sound3d_update();

// The volume (0..127), pan (0..127, 64 centre) and pitch (percent) of an emitter heard by
// the listener; a moving emitter's pitch state advances.
void emitter_volume_pan(const SoundListener* listener, SoundEmitter* emitter, s32* volume, s32* pan,
                        s32* pitch);

// Slots that play, detached slots, and whether a detached slot still has a voice.
s32 sound3d_slots_playing();
s32 sound3d_slots_detached();
int sound3d_detached_voice_exists();
