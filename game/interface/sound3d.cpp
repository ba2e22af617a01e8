// Least form until the sound3d module lands: no emitter is ever made, the settings
// of the start-up are kept, and a creature's sound at an effect still makes its effect.
#include "game/interface/sound3d.h"

#include "game/core/thing.h"
#include "game/fabric/effect.h"

namespace {
s32 sample_slots = 16;
s32 hearing_distance = 5120;
} // namespace

void emitter_delete(u8 /*emitter*/) {}
void emitter_release(u8 /*emitter*/) {}
void emitter_move(u8 /*emitter*/, const MapPosition* /*pos*/) {}
int emitter_is_idle(u8 /*emitter*/) {
    return 1;
}
int emitter_sample_playing(u8 /*emitter*/, s32 /*sample*/, s32 /*bank*/) {
    return 0;
}
void emitter_stop_sample(u8 /*emitter*/, s32 /*sample*/, s32 /*bank*/) {}
void listener_set_position(s32 /*x*/, s32 /*y*/, s32 /*z*/) {}
void listener_set_angles(s32 /*yaw*/, s32 /*pitch*/, s32 /*roll*/) {}
void sound3d_update() {}
void sound3d_init() {
    sample_slots = 16;
    hearing_distance = 5120;
}
void sound3d_set_sample_slots(s32 count) {
    sample_slots = count < 1 ? 1 : (count > 16 ? 16 : count);
}
s32 sound3d_sample_slots() {
    return sample_slots;
}
s32 sound3d_hearing_distance() {
    return hearing_distance;
}
void sound_on_thing(Thing* /*thing*/, s32 /*sample*/, s32, s32, s32, s32, s32, s32) {}
void sound_stop_on_thing(Thing* /*thing*/, s32 /*sample*/) {}
void play_non3d_sample(s32 /*sample*/) {}
void creature_footstep_sounds(Thing* /*creature*/) {}
void creature_play_sound(Thing* /*thing*/, s32 /*sound_kind*/, s32 /*a*/, s32 /*b*/) {}
void creature_play_sound_at_effect(Thing* creature, s32 sound_kind, s32 mode) {
    // No sample ever plays yet, so the effect is always made (every machine makes it).
    create_effect(&creature->position, 49, creature->owner);
    creature_play_sound(creature, sound_kind, mode, 0);
}
void game_sound_reset() {}
void update_room_ambient_sound() {}
