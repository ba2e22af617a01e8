// What the game builds once at start-up, and the start of the sound system.
#pragma once

#include "platform/types.h"

void init_game_data_once();
void sound_system_start();
// The settings' volumes on the sound library: CD audio from the music volume, samples and
// MIDI from the sound volume.
void game_volumes_apply();
// Stops every sample the sound library plays.
void game_sound_stop_all_samples();
// Serves the streamed sound once a turn.
void game_stream_sound_service();
// Stops CD audio and the music.
void game_cd_audio_stop();
void game_music_stop();
// Shuts the sound library down.
void game_sound_shutdown();
