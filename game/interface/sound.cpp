/*
 * Starts and stops the game's sound effects, room ambience and speech on emitters, and keeps
 * spoken announcements from overlapping or repeating too soon. Effects on things go through
 * sound_on_thing to sound_play_at, which drops them when sound is off or the listener is too far
 * away; the emitter number is kept in the thing. Interface effects and speech have one emitter
 * each, checked for deletion before a sample starts on it. announce_play speaks an announcement or
 * queues it, and announce_queue_update has to be called repeatedly to bring the queued ones out.
 * game_sound_reset clears emitters, queue and repeat delays together.
 */
#include "game/interface/sound.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/sight.h"
#include "game/fabric/effect.h"
#include "game/fabric/room.h"
#include "game/interface/creature_sounds.h"
#include "game/interface/sndheap.h"
#include "game/interface/sound3d.h"
#include "library/sound/sound.h"

namespace {

constexpr const char* SOUND_MODULE = "sound";

// The two highest values an s32 can hold, with speech one above the interface effects; a priority
// given to another sound should stay below both.
constexpr s32 SOUND_NON3D_PRIORITY = 2147483646;
constexpr s32 SOUND_SPEECH_PRIORITY = 2147483647;
constexpr u8 SOUND_SLOT_NON3D = 0x08; // also the emitter's non-3D flag when it is made
constexpr u8 SOUND_SLOT_FIXED = 0x03; // fixed pitch, fixed volume and pan
constexpr s32 SOUND_EFFECT_AT_CREATURE = 49;
// Set by the creature update while the creature walks on slab kind 10 in texture set 2.
constexpr u8 SOUND_MOVE_PATH = 0x80;
constexpr s32 SOUND_KIND_NO_SOUNDS = 31;
constexpr s32 SOUND_KIND_WINGED = 19;
constexpr s32 SOUND_FOOTSTEP_REACH = 9;    // subtiles from the camera on each axis
constexpr s32 SOUND_AMBIENT_SEARCH = 120;  // spiral offsets searched for a room
constexpr u8 SOUND_VIEW_POSSESSION = 1;

// The order in which the four samples of a footstep set are used, by row.
constexpr u8 sound_footstep_rows[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {0, 3, 1, 2}, {1, 2, 0, 3}};

// Both numbers are 0 until the first sample makes the emitter. After that the same emitter is used
// again until it is deleted.
u8 sound_non3d_emitter = 0;
u8 sound_speech_emitter = 0;
u32 sound_splash_seed = 0; // draws for splashes only

// The audio debug log (TW_DEBUG_AUDIO) gets a line for every sample started here.
void sound_log_started(const char* what, s32 sample, const Thing* thing) {
    char line[96];
    if (thing)
        std::snprintf(line, sizeof line, "Sound: %s %d on thing %d (class %d, kind %d)\n", what, static_cast<int>(sample),
                      static_cast<int>(thing->index), static_cast<int>(thing->thing_class), static_cast<int>(thing->model));
    else
        std::snprintf(line, sizeof line, "Sound: %s %d\n", what, static_cast<int>(sample));
    sound_log(line);
}

// Sound is off: switched off, no sound heap with its banks, or the master volume at 0.
bool sound_off() {
    return sound_disabled != 0 || !two_banks_loaded || sound3d_master_volume() <= 0;
}

// The ambient sample of each room kind; 0 silent.
s32 sound_room_ambient_sample(u32 kind) {
    switch (kind) {
        case RoK_TRAINING: return 85;
        case RoK_WORKSHOP: return 86;
        case RoK_SCAVENGER: return 156;
        case RoK_TEMPLE: return 155;
        case RoK_GRAVEYARD: return 45;
        default: return 0;
    }
}

// The stored index may outlive its thing, so the slot must be in use and still hold an ambient
// sound thing; otherwise the result is null and callers must test for it.
Thing* sound_ambient_object() {
    if (game.ambient_sound_thing == 0) return nullptr;
    Thing* t = thing_get(game.ambient_sound_thing);
    return (t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_AmbientSnd ? t : nullptr;
}

// A special emitter that someone deleted is reported and forgotten; the next use makes it anew.
void sound_forget_lost(u8& emitter, const char* message) {
    if (emitter != 0 && !emitter_in_use(emitter)) {
        report_error(SOUND_MODULE, __LINE__, "%s", message);
        emitter = 0;
    }
}

// Asks the emitter about each sample of the set in turn: a set with first 40 and count 3 covers
// 40, 41 and 42. A thing without an emitter plays nothing.
bool sound_set_playing(const Thing* thing, const CreatureSoundSet* set) {
    if (thing->sound_emitter == 0) return false;
    for (u32 i = 0; i < set->count; ++i)
        if (emitter_sample_playing(thing->sound_emitter, static_cast<s32>(set->first + i), kSoundBankEffects))
            return true;
    return false;
}

// A sample of the set to play now, or 0 when one of them already plays on the creature.
s32 sound_pick_from_set(const Thing* creature, const CreatureSoundSet* set) {
    // An empty set must leave before the draw, and a set already sounding on the creature is not
    // started over itself. The sum relies on local_random(n) staying below n, or the sample would
    // belong to the next set.
    if (!set || set->count == 0 || sound_set_playing(creature, set)) return 0;
    return static_cast<s32>(set->first + local_random(set->count));
}

void sound_play_non3d(s32 sample) {
    sound_forget_lost(sound_non3d_emitter, "Non 3d Emitter has been deleted!");
    bool started = false;
    // The first effect makes the emitter and starts the sample in one call; later ones are added
    // to the existing emitter. If creation fails the number stays 0, so the next effect tries
    // again.
    if (sound_non3d_emitter != 0) {
        started = emitter_play_sample(sound_non3d_emitter, static_cast<s16>(sample), kSoundBankEffects, 100, 256, 0, 3,
                                      SOUND_SLOT_NON3D, SOUND_NON3D_PRIORITY);
    } else {
        sound_non3d_emitter = emitter_create_play(0, 0, 0, static_cast<s16>(sample), kSoundBankEffects, 100, 256, 0,
                                                  SOUND_SLOT_NON3D, SOUND_NON3D_PRIORITY);
        started = sound_non3d_emitter != 0;
    }
    if (started) sound_log_started("interface effect", sample, nullptr);
}

// Plays an effects sample on the emitter, or on a new one made at `at` (its number stored
// in `emitter`, 0 when none could be made); the slot keeps its pitch. True when it started.
// Nothing while sound is off, or when `at` is as far as the hearing distance from the
// listener on any axis.
bool sound_play_at(u8& emitter, MapPosition at, s32 sample, s32 pitch, s32 loops, s32 play_type, s32 slot_flags,
                   s32 priority, s32 volume_scale) {
    if (sound_off()) return false;
    const SoundListener* listener = sound3d_listener();
    // The largest of the three axis differences, not the true distance: offsets of 300, 500 and
    // 100 give 500. The differences are taken in s32 so that they can be negative before std::abs.
    const s32 reach = std::max({std::abs(s32(at.x) - s32(listener->x)), std::abs(s32(at.y) - s32(listener->y)),
                                std::abs(s32(at.z) - s32(listener->z))});
    if (reach >= sound3d_hearing_distance()) return false;
    // Added whatever the caller passes, so every slot started through here keeps the pitch it was
    // given.
    const u8 flags = static_cast<u8>(slot_flags | kSlotFixedPitch);
    if (emitter != 0)
        return emitter_play_sample(emitter, static_cast<s16>(sample), kSoundBankEffects, static_cast<u16>(pitch),
                                   volume_scale, static_cast<s8>(loops), static_cast<u8>(play_type), flags, priority);
    // Only reached without an emitter. play_type has no place in this call and so matters only for
    // a sample added to an existing emitter; likewise `at` positions only a new emitter, an
    // existing one stays where it is.
    emitter = emitter_create_play(at.x, at.y, at.z, static_cast<s16>(sample), kSoundBankEffects, static_cast<u16>(pitch),
                                  volume_scale, static_cast<s8>(loops), flags, priority);
    return emitter != 0;
}

} // namespace

// ---- Sounds on things ------------------------------------------------------------------

void sound_on_thing(Thing* thing, s32 sample, s32 pitch, s32 loops, s32 play_type, s32 slot_flags,
                    s32 priority, s32 volume_scale) {
    if (thing_is_invalid(thing)) return;
    // sound_play_at works on a copy of the number, which is written back below. A new emitter thus
    // becomes the thing's own, and a refused sample leaves the byte as it was.
    u8 emitter = thing->sound_emitter;
    if (sound_play_at(emitter, thing->position, sample, pitch, loops, play_type, slot_flags, priority, volume_scale))
        sound_log_started("effect", sample, thing);
    thing->sound_emitter = emitter;
}

// Makes a single stop call, and only if the sample plays, so it may be called every turn;
// creature_stop_sound repeats the stop until nothing of its set is left.
void sound_stop_on_thing(Thing* thing, s32 sample) {
    if (thing_is_invalid(thing) || thing->sound_emitter == 0) return;
    if (emitter_sample_playing(thing->sound_emitter, sample, kSoundBankEffects))
        emitter_stop_sample(thing->sound_emitter, sample, kSoundBankEffects);
}

void creature_play_sound(Thing* creature, s32 sound_kind, s32 priority, s32 flag) {
    // The sample is drawn before the sound-off and distance tests in sound_on_thing, so
    // local_random is used even when nothing will be heard.
    const s32 sample = sound_pick_from_set(creature, creature_sound_entry(creature, sound_kind));
    if (sample == 0) return;
    sound_on_thing(creature, sample, 100, 0, 3, flag ? SOUND_SLOT_NON3D : 0, priority, 256);
}

// The effect thing is part of the world, so every machine makes it whenever the kind has
// sounds of that kind, whether or not this machine hears anything; only the sample on it
// depends on this machine's sound.
void creature_play_sound_at_effect(Thing* creature, s32 sound_kind, s32 priority) {
    const CreatureSoundSet* set = creature_sound_entry(creature, sound_kind);
    if (!set || set->count == 0) return;
    // With sound off the pick is skipped, and with it the local_random draw; the effect below is
    // created either way.
    const s32 sample = sound_off() ? 0 : sound_pick_from_set(creature, set);
    Thing* effect = create_effect(&creature->position, SOUND_EFFECT_AT_CREATURE, creature->owner);
    if (sample != 0 && !thing_is_invalid(effect)) sound_on_thing(effect, sample, 100, 0, 3, 0, priority, 256);
}

void creature_stop_sound(Thing* creature, s32 sound_kind) {
    const CreatureSoundSet* set = creature_sound_entry(creature, sound_kind);
    if (!set || creature->sound_emitter == 0) return;
    for (u32 i = 0; i < set->count; ++i) {
        const s32 sample = static_cast<s32>(set->first + i);
        // The same sample may play more than once on the emitter, so the stop is repeated until
        // none is left. The loop ends only because each stop takes away a playing one.
        while (emitter_sample_playing(creature->sound_emitter, sample, kSoundBankEffects))
            emitter_stop_sample(creature->sound_emitter, sample, kSoundBankEffects);
    }
}

void creature_footstep_sounds(Thing* creature) {
    Player* local = player_get(my_player_number);
    const Camera* camera = player_current_camera(local);
    // The model is tested here because it is used further down to look up the kind's samples.
    if (!camera || creature->model >= CREATURE_KINDS_COUNT || creature->model == SOUND_KIND_NO_SOUNDS) return;
    // The division drops the fraction, so a difference of up to 2559 units (9 * 256 + 255) still
    // counts as 9 subtiles, and 2560 is the first to be too far.
    if (std::abs(s32(creature->position.x) - s32(camera->position.x)) / 256 > SOUND_FOOTSTEP_REACH ||
        std::abs(s32(creature->position.y) - s32(camera->position.y)) / 256 > SOUND_FOOTSTEP_REACH)
        return;
    const s32 volume = local->view_kind == SOUND_VIEW_POSSESSION ? 256 : 50;
    if (creature->model == SOUND_KIND_WINGED && (creature->movement_flags & TMV_FLYING) &&
        creature->position.z > creature->floor_height) {
        // The wing beat loops (-1), so it is started only if it is not yet playing; otherwise each
        // call would start it again.
        if (creature->sound_emitter == 0 ||
            !emitter_sample_playing(creature->sound_emitter, SAMPLE_WING_BEAT, kSoundBankEffects))
            sound_on_thing(creature, SAMPLE_WING_BEAT, 100, -1, 2, 0, 2, volume);
        return;
    }
    // On the ground, or just landed: the looping wing beat does not end by itself and must be
    // stopped before footsteps take over.
    sound_stop_on_thing(creature, SAMPLE_WING_BEAT);
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if (cctrl->walk_speed == 0 || creature_footstep_frame(creature) == 0) return;
    const s32 first = (creature->movement_flags & SOUND_MOVE_PATH) ? SAMPLE_PATH_FOOTSTEPS
                                                                   : creature_first_sample(creature->model);
    if (first == 0) return; // a kind without footsteps
    // footstep_order packs two numbers: the low three bits hold the row of sound_footstep_rows,
    // the bits above them the step within it. The value 10 is row 2, step 1, which picks first +
    // 3; it is then stored as 18, row 2, step 2.
    const u32 row = cctrl->footstep_order & 0x07u;
    u32 step = cctrl->footstep_order >> 3;
    const s32 sample = first + sound_footstep_rows[row & 3][step & 3];
    u32 next_row = row;
    // After the fourth step a new row is chosen, so the set is not walked through in the same
    // order each time. The result of local_random is dropped; the row comes from the low two bits
    // of game.local_seed.
    if (++step >= 4) {
        step = 0;
        local_random(0);
        next_row = game.local_seed & 3;
    }
    cctrl->footstep_order = static_cast<u8>((step << 3) | next_row);
    const s32 model = creature->model;
    // The higher pitch values apply to three kinds only; the rest walk at 100.
    const s32 pitch = model == 19 || model == 24 ? 400 : (model == 27 ? 300 : 100);
    sound_on_thing(creature, sample, pitch, 0, 3, SOUND_SLOT_FIXED, 1, volume);
    if (creature->movement_flags & TMV_IN_WATER) {
        // The mask picks one of four consecutive splash samples and the remainder gives a pitch
        // from 90 to 109. The splash is played in addition to the footstep, at volume 256 even
        // where the step itself is played at 50.
        const s32 splash = SAMPLE_SPLASH_FIRST + static_cast<s32>(seed_random(sound_splash_seed, 67) & 3);
        const s32 splash_pitch = 90 + static_cast<s32>(seed_random(sound_splash_seed, 63237) % 20);
        sound_on_thing(creature, splash, splash_pitch, 0, 3, SOUND_SLOT_FIXED, 1, 256);
    }
}

// ---- Room ambience ---------------------------------------------------------------------

void update_room_ambient_sound() {
    if (sound_off()) return;
    Player* local = player_get(my_player_number);
    const Camera* camera = player_current_camera(local);
    if (camera) {
        // From map units to subtiles (256 each) and then to slabs (3 subtiles each): x = 10880 is
        // subtile 42, slab 14.
        const s32 cx = (camera->position.x >> 8) / 3, cy = (camera->position.y >> 8) / 3;
        for (s32 i = 0; i < SOUND_AMBIENT_SEARCH; ++i) {
            const s32 sx = cx + spiral_offsets[i].dx, sy = cy + spiral_offsets[i].dy;
            // The first subtile of the slab. The bounds test must come before the map is read,
            // since offsets near the edge lead outside: slab 84 gives 252 and passes, slab 85
            // gives 255 and is skipped.
            const s32 x = sx * 3, y = sy * 3;
            if (x < 0 || y < 0 || x > 253 || y > 253) continue;
            if (!(map_element_at(x, y)->flags & MAPFL_ROOM)) continue;
            if ((slab_map_entry(sx, sy)->owner & 0x07) != local->player_number) continue;
            const Room* room = get_room_at_subtile(x, y);
            if (!room) continue;
            const s32 sample = sound_room_ambient_sample(room->kind);
            // A room without an ambient sample does not end the search, so a room further along
            // the spiral may still be heard.
            if (sample == 0) continue;
            const MapPosition at{static_cast<u16>(x * 256), static_cast<u16>(y * 256), 256};
            // The first fitting room in the order of spiral_offsets wins, and its sample is placed
            // at the slab's first subtile, one subtile (256) high.
            ambient_sound_set(&at, sample);
            return;
        }
    }
    // No camera or no fitting room: the ambience that may still be looping is ended.
    ambient_sound_set(nullptr, 0);
}

void ambient_sound_set(const MapPosition* pos, s32 sample) {
    Thing* object = sound_ambient_object();
    if (!object) {
        report_error(SOUND_MODULE, __LINE__, "No room ambient sound object");
        return;
    }
    if (sample != 0 && pos) {
        // The object itself stays where it is: it lies in the game record, which every
        // machine holds alike, while the room heard is this machine's. Its emitter is put
        // at the room every turn, after the thing update has kept it with the object.
        if (object->sound_emitter != 0) {
            // Moved before the test for the same sample, so a loop that goes on playing still
            // follows the room now chosen.
            emitter_set_position(object->sound_emitter, pos);
            if (emitter_sample_playing(object->sound_emitter, sample, kSoundBankEffects)) return;
            // Another room's loop would otherwise go on beneath the new one, as it is started with
            // -1 loops.
            emitter_stop_all(object->sound_emitter);
        }
        u8 emitter = object->sound_emitter;
        if (sound_play_at(emitter, *pos, sample, 100, -1, 3, 0, 6, 256)) sound_log_started("ambience", sample, object);
        object->sound_emitter = emitter;
        return;
    }
    if (object->sound_emitter != 0) emitter_delete(object->sound_emitter);
    object->sound_emitter = 0;
}

// ---- The interface's and the speech's emitters -----------------------------------------

void play_non3d_sample(s32 sample) {
    if (sound_off()) return;
    sound_play_non3d(sample);
}

void play_non3d_sample_once(s32 sample) {
    if (sound_off()) return;
    sound_forget_lost(sound_non3d_emitter, "Non 3d Emitter has been deleted!");
    // The already-playing test needs a live emitter number, hence the check for a lost emitter
    // above it. sound_play_non3d repeats that check for callers that come to it directly.
    if (sound_non3d_emitter != 0 && emitter_sample_playing(sound_non3d_emitter, sample, kSoundBankEffects)) return;
    sound_play_non3d(sample);
}

// Starts a speech sample only when no other is being spoken; false means that nothing started, and
// announce_play then decides whether to queue.
bool play_speech_sample(s32 sample) {
    if (sound_off()) return false;
    sound_forget_lost(sound_speech_emitter, "Speech Emitter has been deleted!");
    if (sound_speech_emitter == 0) {
        sound_speech_emitter = emitter_create_play(0, 0, 0, static_cast<s16>(sample), kSoundBankSpeech, 100, 256, 0,
                                                   SOUND_SLOT_NON3D, SOUND_SPEECH_PRIORITY);
        if (sound_speech_emitter != 0) {
            sound_log_started("speech", sample, nullptr);
            return true;
        }
        report_error(SOUND_MODULE, __LINE__, "Cannot create speech emitter!");
        return false;
    }
    // Speech is never laid over speech: a busy emitter refuses the new sample rather than cutting
    // off the old one.
    if (!emitter_is_idle(sound_speech_emitter)) return false;
    const bool started = emitter_play_sample(sound_speech_emitter, static_cast<s16>(sample), kSoundBankSpeech, 100,
                                             256, 0, 3, SOUND_SLOT_NON3D, SOUND_SPEECH_PRIORITY);
    if (started) sound_log_started("speech", sample, nullptr);
    return started;
}

bool speech_is_playing() {
    if (sound_off()) return false;
    sound_forget_lost(sound_speech_emitter, "Speech Emitter has been deleted!");
    return sound_speech_emitter != 0 && emitter_has_samples(sound_speech_emitter);
}

// ---- Resets ----------------------------------------------------------------------------

void delete_all_thing_emitters() {
    // Begins at 1 because index 0 stands for no thing. Each byte is cleared after its emitter is
    // deleted, so no thing keeps the number of an emitter that is gone.
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        Thing* t = thing_get(n);
        if (!(t->in_use_flags & TF_IN_USE) || t->sound_emitter == 0) continue;
        emitter_delete(t->sound_emitter);
        t->sound_emitter = 0;
    }
}

void game_sound_reset() {
    delete_all_thing_emitters();
    if (sound_speech_emitter != 0) emitter_delete(sound_speech_emitter);
    if (sound_non3d_emitter != 0) emitter_delete(sound_non3d_emitter);
    // Zeroed along with the deletion; a number left here would be reported as a deleted emitter at
    // the next use.
    sound_speech_emitter = 0;
    sound_non3d_emitter = 0;
    // The ambient object is among the things above; its byte is cleared there too.
    if (Thing* object = sound_ambient_object(); object && object->sound_emitter != 0) {
        emitter_delete(object->sound_emitter);
        object->sound_emitter = 0;
    }
    music_play_track(1, 127);
    announce_reset();
    static const char* const bank_names[3] = {"tarnwick", "atmos1", "atmos2"};
    const u32 draw = local_random(3);
    // The music is stopped before a sound font is loaded and starts again only if the load
    // succeeds; after a failed load it stays stopped.
    music_stop();
    if (awe32_load_soundfont(bank_names[draw])) music_play_track(1, 127);
}

// ---- Announcements ---------------------------------------------------------------------

namespace {

// Builds the start table at compile time. The last field starts at 0, so no announcement is held
// back at first.
template <size_t... N>
constexpr std::array<Announcement, sizeof...(N)> announcement_records(std::index_sequence<N...>) {
    // Announcement n speaks its one sample, n; record 0 has none.
    return {{Announcement{static_cast<u32>(N), N == 0 ? 0u : 1u, 0}...}};
}
template <size_t... N>
constexpr std::array<u32, sizeof...(N)> announcement_identity(std::index_sequence<N...>) {
    return {{static_cast<u32>(N)...}};
}

// The speech-bank sample of each picked sample index: entry i holds i, 0 no sample.
constexpr std::array<u32, ANNOUNCEMENTS_COUNT> announcement_speech_samples =
    announcement_identity(std::make_index_sequence<ANNOUNCEMENTS_COUNT>{});

} // namespace

std::array<Announcement, ANNOUNCEMENTS_COUNT> announcement_table =
    announcement_records(std::make_index_sequence<ANNOUNCEMENTS_COUNT>{});
// Used entries stand together from the front, oldest first. announce_queue_remove closes gaps to
// keep it so, and announce_queue_update relies on it by looking at entry 0 alone.
AnnouncementQueueEntry announcement_queue[ANNOUNCEMENT_QUEUE_SIZE] = {};
// The announcement last started, or 0 once announce_queue_update has found speech silent. It keeps
// announce_play from queueing what is being spoken.
u32 current_announcement = 0;

bool announce_may_play(u32 announcement) {
    if (announcement >= ANNOUNCEMENTS_COUNT) return false;
    // The stored turn itself is allowed: started on turn 1000 with a delay of 500, an announcement
    // is refused on turn 1499 and accepted on 1500.
    return game.GameTurn >= announcement_table[announcement].next_allowed_turn;
}

u32 announce_pick_sample(u32 announcement) {
    if (announcement >= ANNOUNCEMENTS_COUNT) return 0;
    const Announcement& a = announcement_table[announcement];
    return a.first_sample + local_random(a.sample_count);
}

u32 announce_speech_sample(u32 sample_index) {
    return sample_index < ANNOUNCEMENTS_COUNT ? announcement_speech_samples[sample_index] : 0;
}

bool announce_is_queued(u32 announcement) {
    for (const AnnouncementQueueEntry& e : announcement_queue)
        if (e.used && e.announcement == announcement) return true;
    return false;
}

// As the used entries have no gaps, the first free one lies just behind the newest. With a full
// queue the result is false and nothing is overwritten.
bool announce_queue_add(u32 announcement, u32 repeat_delay) {
    for (AnnouncementQueueEntry& e : announcement_queue) {
        if (e.used) continue;
        e = {1, announcement, repeat_delay};
        return true;
    }
    return false;
}

bool announce_queue_remove(u32 place) {
    if (place >= ANNOUNCEMENT_QUEUE_SIZE || !announcement_queue[place].used) return false;
    u32 i = place;
    // Moves each later entry one place forward and stops at the last used one, which is then
    // cleared. With A, B, C queued, removing place 0 leaves B, C and frees place 2.
    for (; i + 1 < ANNOUNCEMENT_QUEUE_SIZE && announcement_queue[i + 1].used; ++i)
        announcement_queue[i] = announcement_queue[i + 1];
    announcement_queue[i] = {};
    return true;
}

void announce_play(s32 announcement, s32 repeat_delay, u8 queue) {
    // Only a taunt with a parameter outside 0..7 brings another number: it says nothing.
    if (announcement < 1 || announcement >= ANNOUNCEMENTS_COUNT) return;
    const u32 n = static_cast<u32>(announcement), delay = static_cast<u32>(repeat_delay);
    if (!announce_may_play(n)) return;
    if (!speech_is_playing()) {
        const u32 sample = announce_speech_sample(announce_pick_sample(n));
        if (sample == 0) return;
        if (play_speech_sample(static_cast<s32>(sample))) {
            // The repeat delay counts from the turn the speech starts, so a request that is
            // refused or only queued does not use it up.
            announcement_table[n].next_allowed_turn = game.GameTurn + delay;
            current_announcement = n;
            return;
        }
    }
    // Reached when speech is busy or the sample did not start. The announcement being spoken and
    // those already waiting are not queued a second time; if the queue is full, the request is
    // dropped.
    if (queue && n != current_announcement && !announce_is_queued(n)) announce_queue_add(n, delay);
}

void announce_queue_update() {
    if (speech_is_playing()) return;
    current_announcement = 0;
    if (!announcement_queue[0].used) return;
    // A copy is needed because the removal overwrites or clears entry 0.
    const AnnouncementQueueEntry oldest = announcement_queue[0];
    // Removed before the attempt, so announce_play does not find it still waiting: if it cannot
    // start it goes to the back of the queue. If its repeat delay has not yet run out, it is
    // dropped instead.
    announce_queue_remove(0);
    announce_play(static_cast<s32>(oldest.announcement), static_cast<s32>(oldest.repeat_delay), 1);
}

void announce_queue_clear() {
    for (AnnouncementQueueEntry& e : announcement_queue) e = {};
}

void announce_reset() {
    announce_queue_clear();
    // The stored turns belong to the game just left. If the turn counter begins again lower, they
    // would hold announcements back until it caught up.
    for (Announcement& a : announcement_table) a.next_allowed_turn = 0;
}
