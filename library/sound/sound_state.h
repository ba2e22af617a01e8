// The sound library's own state, shared by its source files, and its file access.
#pragma once

#include "library/sound/sound.h"

#include <cstdio>

struct SoundLibraryState {
    u8 sound_able = 1;
    u8 music_able = 1;
    u8 sound_on = 1;
    u8 music_on = 1;
    u8 sound_installed = 0;
    u8 music_installed = 0;
    u8 system_started = 0;
    u8 load_sounds_disabled = 0;
    u8 load_music_disabled = 0;
    u8 soundfont_load_disabled = 0;
    u8 danger_music_disabled = 0;
    u8 stereo = 1;
    u8 preference17 = 1;
    u32 max_samples = 10;
    u32 system_playback_rate = 22050;
    u16 sound_type = 0;
    u32 sample_rate = 22050;
    u8 sixteen_bit = 1;
    u32 digital_master_volume = 127;
    u32 midi_master_volume = 127;
    u32 forced_sound_master_volume = 0;
    u32 forced_midi_master_volume = 0;
    u32 forced_redbook_volume = 0;
    u32 forced_redbook_track = 0;
    u32 forced_midi_sequence = 0;
    u32 midi_type_forced = 0;
    char sound_path[144] = "sound";
    char music_path[144] = "sound";
    platform::DigitalDriver* digital_driver = nullptr;
    platform::MidiDriver* midi_driver = nullptr;
    platform::SequenceHandle* sequence = nullptr;
    char sound_driver_name[128] = "";
    char music_driver_name[128] = "";
    char midi_type[5] = "";
    u8 log_on = 0;
    char log_line[512] = "";
    u8 stream_started = 0;
};

extern SoundLibraryState snd;
extern SampleVoice voice_table[kMaxSampleVoices];
extern int voice_count;

// Formats into the one line buffer and logs it.
void sound_logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sound system is started once, by the first part that needs it, and stopped by the
// last part that leaves it.
void sound_platform_start();
void sound_platform_stop();

// The three digital flags together.
inline bool digital_ready() {
    return snd.sound_installed && snd.sound_able && snd.sound_on;
}

// Sample voice reset of the library parts at shut-down.
void samples_shutdown();
void music_shutdown_part();
void music_reset_state();
void samples_reset_state();
void banks_reset_state();
void redbook_reset_state();
void stream_reset_state();

// ---- Files (read-only), behind one small interface.
int sound_file_open(const char* path);
// Bytes read, or -1.
s64 sound_file_read(int handle, void* buffer, u32 count);
// The new position, or -1. Origin 0 start, 1 current, 2 end.
s64 sound_file_seek(int handle, s64 offset, int origin);
s64 sound_file_length(int handle);
void sound_file_close(int handle);

// Unpacks an RNC-packed block in place (the packed bytes at the start of the buffer);
// the unpacked length, or -1 when it cannot be unpacked.
s64 sound_unpack_rnc(u8* buffer, u32 capacity);

// Reads a bank block (plain, or RNC-packed and unpacked in place) at offset into a
// buffer of capacity bytes; size is the block's unpacked size from its BankLocation.
// The bytes now in the buffer, or -1 when the block does not fit or cannot be read.
s64 read_bank_block(int file, s64 file_length, u32 offset, u32 size, u8* buffer, u32 capacity);
// The largest bank buffer the library allocates.
constexpr u32 kMaxBankBytes = 64u << 20;
