#include "game/core/inits.h"

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"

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

// The sound library is started here once it is part of the game; until then the game runs
// without sound.
void sound_system_start() {
    if (sound_disabled) return;
}

void game_volumes_apply() {}
void game_sound_stop_all_samples() {}
void game_sound_shutdown() {}
void game_stream_sound_service() {}
void game_cd_audio_stop() {}
void game_music_stop() {}
