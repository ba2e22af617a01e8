#include "game/core/inits.h"

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/interface/sound3d.h"
#include "library/sound/sound.h"

// The one-time initialisation: so far the flags the rest of the game expects after it;
// the tables it builds come with the data tables and the level start.
void init_game_data_once() {
    game.local_settings[1] = 0;
    game.local_settings[2] = 1;
    for (int i = 3; i <= 6; ++i) game.local_settings[i] = 0;
    game.operation_flags |= GOF_DATA_INIT;
    game.option_flags |= 0x20 | 0x40;
    game.neutral_player_number = 5;
}

void sound_system_start() {
    if (sound_disabled) return;
    SoundSettings settings;
    sound_settings_set_defaults(settings);
    settings.sound_path = sound_settings_text("SOUND");
    settings.music_path = sound_settings_text("SOUND");
    settings.driver_path = sound_settings_text("SOUND");
    settings.sound_type = 1622;
    settings.wanted = 3;
    settings.max_samples = sound_heap_size_for_class(memory_class) < 1048576 ? 10 : 16;
    settings.stereo = 1;
    settings.preference17 = 1;
    settings.danger_music_off = 0;
    settings.load_sounds_off = 1;
    settings.load_music_off = 0;
    settings.soundfont_off = (game.run_options & GRO_USERS_FONT) ? 1 : 0;
    settings.spare = 0;
    settings.streamed_sound = 1;
    settings.cd_audio = 1;
    // The record keeps the settings without this machine's text addresses, so that records
    // stay alike between machines.
    SoundSettings kept = settings;
    kept.sound_path = kept.music_path = kept.driver_path = 0;
    game.sound_settings = kept;
    sound_init(settings);
    music_load_bank(0);
    if (sound_is_installed()) {
        sound3d_init();
        sound3d_set_sample_slots(settings.max_samples);
    } else {
        sound_disabled = 1;
    }
}

void game_volumes_apply() {
    redbook_set_volume(game_settings.music_volume);
    sound_set_master_volume(game_settings.sound_volume);
    music_set_master_volume(game_settings.sound_volume);
}

void game_sound_stop_all_samples() { sample_stop_all(); }
void game_sound_shutdown() { sound_shutdown(); }
void game_stream_sound_service() { stream_service(); }
void game_cd_audio_stop() { redbook_stop(); }
void game_music_stop() { music_stop(); }
