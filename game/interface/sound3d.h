// The game's 3D sound: emitters on things, the listener and the per-turn update.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

void emitter_delete(u8 emitter);
void emitter_release(u8 emitter);
void emitter_move(u8 emitter, const MapPosition* pos);
int emitter_is_idle(u8 emitter);
int emitter_sample_playing(u8 emitter, s32 sample, s32 bank);
void emitter_stop_sample(u8 emitter, s32 sample, s32 bank);
void listener_set_position(s32 x, s32 y, s32 z);
void listener_set_angles(s32 yaw, s32 pitch, s32 roll);
void sound3d_update();
// Frees the emitters, puts the listener at 0, master volume 64, 16 sample slots, and
// the greatest hearing distance 5120.
void sound3d_init();
// Number of sample slots in use, clamped to 1..16.
void sound3d_set_sample_slots(s32 count);
s32 sound3d_sample_slots();
s32 sound3d_hearing_distance();
// Plays a sample on a thing through its emitter; nothing while sound is off.
void sound_on_thing(Thing* thing, s32 sample, s32 a, s32 b, s32 c, s32 d, s32 e, s32 f);
// Stops the sample on the thing's emitter when it plays there.
void sound_stop_on_thing(Thing* thing, s32 sample);
void play_non3d_sample(s32 sample);
void creature_footstep_sounds(Thing* creature);
void creature_play_sound(Thing* thing, s32 sound_kind, s32 a, s32 b);
// Unless a sample of the sound kind already plays on the creature, makes effect 49 at
// its position and plays a random sample of the kind on it (volume 100) in the mode.
void creature_play_sound_at_effect(Thing* creature, s32 sound_kind, s32 mode);
void game_sound_reset();
void update_room_ambient_sound();
