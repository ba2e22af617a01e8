// The game's sound vocabulary over the 3D sound layer (sound3d.h), and its spoken
// announcements.
//
// Sounds on things: a sample played on a thing comes from the thing's emitter (its
// sound_emitter byte, 0 none), made on first use; creatures make the noises of their kind
// (the creature sound table, creature_sounds.h); footsteps, wing beats and splashes come
// from moving creatures near the camera; the local player's room nearest the camera hums
// with its kind's loop on the level's room-ambient sound object; interface clicks play on
// one non-3D emitter and speech on one speech emitter. Effects samples are numbered as in
// SOUND.DAT, speech samples as in SPEECH.DAT. Everything is silent while the game's sound
// is off (sound_disabled) or the master volume is 0.
//
// Announcements: numbers 1 to 125 (0 none); announcement n speaks speech sample n. One
// raised while speech plays waits in a queue of four (a full queue drops the newcomer);
// once spoken, an announcement stays quiet for the repeat delay its raiser gave. All of it
// is this machine's own: it is not saved, and its random picks draw from local_seed.
#pragma once

#include <array>

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// Samples of the effects bank that these routines play themselves.
constexpr s32 SAMPLE_WING_BEAT = 25;       // looped while a kind-19 creature flies
constexpr s32 SAMPLE_SPLASH_FIRST = 21;    // 21..24, in water
constexpr s32 SAMPLE_PATH_FOOTSTEPS = 181; // 181..184, on slab kind 10 in texture set 2

// ---- Sounds on things ------------------------------------------------------------------

// Plays an effects sample on the thing's emitter, making the emitter when the thing has
// none (the thing keeps none when it cannot be made). Pitch in percent, loops -1 endless,
// play type 1..3 and slot flags as emitter_play_sample takes them, volume scale 0..256.
// Nothing while sound is off, or when the thing is as far as the hearing distance from
// the listener on any axis.
void sound_on_thing(Thing* thing, s32 sample, s32 pitch, s32 loops, s32 play_type, s32 slot_flags,
                    s32 priority, s32 volume_scale);
// Stops that effects sample on the thing's emitter when it plays there.
void sound_stop_on_thing(Thing* thing, s32 sample);

// Plays one sample of the creature's sound kind (1..11), picked by local_seed, unless one
// of them already plays on it. Flag nonzero: an emitter made for it is a non-3D one.
void creature_play_sound(Thing* creature, s32 sound_kind, s32 priority, s32 flag);
// The same choice, played on a new effect thing (kind 49) at the creature's place, so
// that the sound stays where it was made. The effect is made on every machine whenever
// the kind has sounds of that kind (it is part of the world); the sample only where
// sound is on and none of the set already plays on the creature.
void creature_play_sound_at_effect(Thing* creature, s32 sound_kind, s32 priority);
// Stops every sample of that sound kind on the creature.
void creature_stop_sound(Thing* creature, s32 sound_kind);
// The footsteps, wing beat and splashes of a creature near the local camera; called each
// turn for the nearest moving creatures by the turn update.
void creature_footstep_sounds(Thing* creature);

// Each turn: loops the ambient sample of the local player's room nearest the camera on
// the room-ambient sound object, or silences it when no such room is near.
void update_room_ambient_sound();
// Moves the room-ambient sound object to the position and loops the sample there;
// sample 0 (or no position) silences it. A sample that already plays goes on unbroken.
void ambient_sound_set(const MapPosition* pos, s32 sample);

// Interface sounds at full volume and centre pan on the non-3D emitter; the _once form
// does nothing while that sample still plays there.
void play_non3d_sample(s32 sample);
void play_non3d_sample_once(s32 sample);
// Starts a speech sample on the speech emitter; false while it still speaks, or while
// sound is off.
bool play_speech_sample(s32 sample);
bool speech_is_playing();

// Deletes the emitter of every thing in use (a change of the local view mode).
void delete_all_thing_emitters();
// After a load or a resent game record: every emitter anew, the music restarted, the
// announcements reset.
void game_sound_reset();

// ---- Announcements ---------------------------------------------------------------------

constexpr s32 ANNOUNCEMENTS_COUNT = 126; // numbers 0..125, 0 none
constexpr s32 ANNOUNCEMENT_QUEUE_SIZE = 4;

struct Announcement {
    u32 first_sample;      // index into announcement_speech_samples
    u32 sample_count;      // alternatives, one picked each time
    u32 next_allowed_turn; // GameTurn from which it may be spoken again
};
struct AnnouncementQueueEntry {
    u8 used;
    u32 announcement;
    u32 repeat_delay; // game turns, as the raiser gave it
};

extern std::array<Announcement, ANNOUNCEMENTS_COUNT> announcement_table;
extern AnnouncementQueueEntry announcement_queue[ANNOUNCEMENT_QUEUE_SIZE]; // used ones first
extern u32 current_announcement; // the one the speech emitter speaks, 0 none

// Speaks the announcement, or queues it while speech plays (queue nonzero); nothing
// inside its repeat delay. Numbers outside 1..125 are ignored.
void announce_play(s32 announcement, s32 repeat_delay, u8 queue);
// Once a turn: when the speech has fallen silent, speaks the oldest queued one (dropped
// when its own repeat delay has not passed).
void announce_queue_update();
void announce_queue_clear();
// Clears the queue and every repeat delay (level start, game_sound_reset).
void announce_reset();
bool announce_may_play(u32 announcement);
u32 announce_pick_sample(u32 announcement);
u32 announce_speech_sample(u32 sample_index);
bool announce_is_queued(u32 announcement);
bool announce_queue_add(u32 announcement, u32 repeat_delay);
bool announce_queue_remove(u32 place);
