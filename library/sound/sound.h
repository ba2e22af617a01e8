// The sound library: digital sound (sample voices, fades, the chain player, user
// timers), music (MIDI banks of MUSIC.DAT with danger layers), CD audio, one streamed
// sample (raw, layered or ADPCM) and the sample banks of SOUND.DAT, over the platform's
// sound system. A part that fails to start is marked unavailable; every later call into
// it does nothing and returns 0 or none.
//
// The game calls, at start-up: sound_settings_set_defaults, fills the record, sound_init,
// music_load_bank (0). Every frame or turn: stream_service (the sound system's timers and
// callbacks are delivered by the platform's pump points). At the end: sound_shutdown.
#pragma once

#include "base/types.h"
#include "library/dos/memory.h"
#include "platform/sound.h"

// ---- Records

VORLAK_PACKED_BEGIN
// The start-up record, inside the game record. The three paths are library addresses
// (0 = none) of NUL-terminated texts; sound_settings_text makes one.
struct SoundSettings {
    ZtAddress sound_path;  // folder of SOUND.DAT
    ZtAddress music_path;  // folder of MUSIC.DAT and SoundFont files
    ZtAddress driver_path; // folder of DIG.INI and MDI.INI
    u16 sound_type;        // 1644 .. 800
    u16 wanted;            // bit 0 music, bit 1 digital sound
    u8 max_samples;        // voices, at most 32
    u8 stereo;
    u8 preference17;
    u8 danger_music_off;
    u8 load_sounds_off;
    u8 load_music_off;
    u8 soundfont_off;
    u8 spare;
    u8 streamed_sound;
    u8 cd_audio;
};

// Where one bank of one type lies in SOUND.DAT or MUSIC.DAT.
struct BankLocation {
    u32 directory_offset;
    u32 data_offset; // 0xFFFFFFFF: the bank does not exist for this type
    u32 directory_size;
    u32 data_size;
};

// A directory entry of a bank: entry k (k >= 1) is sample or track k.
struct SoundBankFileEntry {
    char name[18];
    u32 data_offset; // of the file image inside the bank's data block
    u32 rate;        // sample rate (informative)
    u32 data_size;   // bytes of the file image
    u8 priority;     // handed to the library with every play; 255 never plays
    u8 flags;
};
VORLAK_PACKED_END

static_assert(sizeof(SoundSettings) == 26);
static_assert(offsetof(SoundSettings, music_path) == 4);
static_assert(offsetof(SoundSettings, driver_path) == 8);
static_assert(offsetof(SoundSettings, sound_type) == 12);
static_assert(offsetof(SoundSettings, wanted) == 14);
static_assert(offsetof(SoundSettings, max_samples) == 16);
static_assert(offsetof(SoundSettings, stereo) == 17);
static_assert(offsetof(SoundSettings, preference17) == 18);
static_assert(offsetof(SoundSettings, danger_music_off) == 19);
static_assert(offsetof(SoundSettings, load_sounds_off) == 20);
static_assert(offsetof(SoundSettings, load_music_off) == 21);
static_assert(offsetof(SoundSettings, soundfont_off) == 22);
static_assert(offsetof(SoundSettings, spare) == 23);
static_assert(offsetof(SoundSettings, streamed_sound) == 24);
static_assert(offsetof(SoundSettings, cd_audio) == 25);
static_assert(sizeof(BankLocation) == 16);
static_assert(sizeof(SoundBankFileEntry) == 32);
static_assert(offsetof(SoundBankFileEntry, data_offset) == 18);
static_assert(offsetof(SoundBankFileEntry, data_size) == 26);
static_assert(offsetof(SoundBankFileEntry, priority) == 30);

// One sample voice.
struct SampleVoice {
    platform::SampleHandle* handle;
    s32 volume;
    u16 pitch;
    u16 pan;
    u16 fade_target;
    s32 id;
    s16 number;
    u8 fade_direction; // 0 none, 1 up, 2 down
    u8 stop_at_fade_end;
    u8 fade_step;
    u8 caller_flags;
    s32 priority;
};

constexpr int kMaxSampleVoices = 32;
constexpr int kUserTimers = 5;

// ---- Start-up and shut-down

void sound_settings_set_defaults(SoundSettings& settings);
// A library address of a copy of the text, for the paths of SoundSettings (at most 143
// characters are kept; the same text gives the same address). 0 for null.
ZtAddress sound_settings_text(const char* text);
void sound_init(SoundSettings& settings);
void sound_shutdown();
void sound_log(const char* text);
int sound_file_exists(const char* path);

u8 sound_is_installed();
u8 music_is_installed();
u8 sound_is_able();
u8 music_is_able();
u8 sound_is_on();
u8 music_is_on();
u8 sound_is_stereo();
u32 sound_get_master_volume();
u32 music_get_master_volume();
platform::DigitalDriver* sound_get_digital_driver();
platform::MidiDriver* music_get_midi_driver();
platform::SequenceHandle* music_get_sequence();
u16 sound_bank_sample_count();
u16 music_track_count();
SampleVoice* voice_table_first();
SampleVoice* voice_table_last();
// The voice count (0 before digital start-up).
int voice_table_count();
// The sound type in force and the sample rate it gives.
u16 sound_get_sound_type();
u32 sound_get_sample_rate();

// Tests: every line given to sound_log is also appended here (null: none).
void sound_log_capture(char* buffer, size_t capacity);
// Tests: back to the state before sound_init (after sound_shutdown).
void sound_reset_for_tests();

// ---- Samples, fades and timers

// The sample file image is bounded by file_size when the caller knows it, and always by
// the end of the library memory block that holds it (ZtMemoryBlockRemaining); with a size
// of 0 its RIFF header is read inside that block only, and an image in no such block
// plays nothing (none).
SampleVoice* sample_play(s32 id, s16 number, s32 volume, s32 pan, u16 pitch, s8 loops, u8 play_type,
                         const void* sample_file, s32 priority, u32 file_size = 0);
u8 sample_is_playing(s32 id, s16 number, platform::SampleHandle* handle);
void sample_stop(s32 id, s16 number);
void sample_stop_all();
void sample_set_volume(s32 id, s16 number, s32 volume, platform::SampleHandle* handle);
void sample_set_pan(s32 id, s16 number, s32 pan, platform::SampleHandle* handle);
void sample_set_pitch(s32 id, s16 number, s32 pitch, platform::SampleHandle* handle);
void sound_set_master_volume(s32 volume);
void music_set_master_volume(s32 volume);
void sample_fade(s32 id, s16 number, s32 target, u8 speed, u8 stop_at_end);
void fade_timer_tick(u32 user);
void fade_stop_all();
bool fade_timer_running();
void sample_play_chain(const s16 numbers[8]);
void sample_chain_end(platform::SampleHandle* handle);
void sample_chain_stop();
void user_timers_reset();
int user_timer_start(u16 frequency, platform::TimerCallback callback);
void user_timer_stop(int slot);
void wait_milliseconds(u32 milliseconds);

// ---- Music

int music_bank_alloc();
int music_load_bank(u16 bank);
void music_play_track(s16 track, u8 volume);
void music_stop();
void music_bank_free();
int awe32_load_soundfont(const char* name);
void awe32_unload_soundfont();
void music_trigger_callback(platform::SequenceHandle* sequence, int channel, int value);
u16 music_current_track();
const char* music_type_letter();

// ---- CD audio

void redbook_init();
void redbook_shutdown();
void redbook_play_track(u32 track);
void redbook_stop();
void redbook_pause();
void redbook_resume();
void redbook_play_to_end(u32 track);
void redbook_set_volume(s32 volume);
s32 redbook_track_count();
void redbook_track_info(u32 track, u32* start_ms, u32* end_ms);
s32 redbook_status();
s32 redbook_get_volume();
u32 redbook_position();
void redbook_countdown_tick(u32 user);
u32 redbook_current_track();
u32 redbook_countdown();

// ---- Streamed sound

constexpr u32 kStreamAdpcm = 1;
constexpr u32 kStreamLayered = 2;
constexpr u32 kStreamStereo = 4;
constexpr u32 kStreamBufferSize = 16384;

void stream_init();
void stream_shutdown();
void stream_play(const char* path, u16 type, s32 loops, u32 flags);
void stream_service();
void stream_stop();
void stream_disable();
void stream_enable();
u8 stream_is_finished();
void stream_set_volume(s32 volume);
u32 stream_get_position();
void stream_set_position(u32 position);
void stream_set_layer(u8 level, u8 speed);
s32 stream_mix_layers(const s16* source, s16* destination, u32 frames, s32 pan, s32 sign);
u8 cd_read_speed_test(const char* path);
const char* find_large_file(const char* directory, const char* pattern);
bool stream_is_enabled();

// The ADPCM reader (Microsoft ADPCM in RIFF WAVE).
struct AdpcmFormat {
    u32 sample_rate;
    u8 channels;
};
u32 adpcm_open(const char* path, u32* block_size, u32* decoded_block_size, AdpcmFormat* format);
int adpcm_decode_block(u8* input, s16* output);
void adpcm_close();

// ---- Sound banks

int sound_bank_alloc(u16 sound_type);
int sound_load_bank(u8 bank);
void sound_bank_free();
// The file image of sample k (1..count) of the loaded bank and its size; null when none.
const u8* sound_bank_sample_image(int k, u32* size = nullptr);
s8 sound_bank_current();
