// The sound system of the machine: digital drivers with sample voices, timers, MIDI
// drivers with sequences, CD audio and the mixer that plays all of them.
//
// Everything here is called from the main thread. Timers, end-of-sample callbacks and
// sequence triggers run on the main thread at pump points (platform/pump.h). The mixer
// runs on the audio backend's thread (sdl2) or at pump points and on request (headless);
// it shares only its voice table with the callers, under one lock.
//
// Output: 16-bit stereo at the output rate (preference 1). Backend: VORLAK_AUDIO=headless
// or sdl2; unset follows the video backend; sdl2 falls back to headless when no audio
// device opens. Headless with VORLAK_AUDIO_CAPTURE=<host file>, every mixed frame is
// also written to that WAV file and the clock runs virtually (platform/clock.h). Music uses FluidSynth with the SoundFont of VORLAK_SOUNDFONT (default
// /usr/share/sounds/sf2/FluidR3_GM.sf2; "none" switches the synthesiser off); without it
// music runs silently, on time. CD audio plays
// TRACKnn.WAV files of the host folder VORLAK_CDAUDIO (default: D:\MUSIC, the folder MUSIC
// of drive D, VORLAK_ROOT/D/MUSIC unless the drive map says otherwise).
#pragma once

#include "base/types.h"

namespace platform {

// ---- The system

// Starts the sound system (once; later calls do nothing). 1 started.
int audio_startup();
// Uninstalls every driver, stops the backend and releases every timer.
void audio_shutdown();
bool audio_is_started();

// Preferences, set before a driver is installed. Those the mixer uses: 1 output rate
// (Hz), 4 number of mixer channels, 5 default sample volume, 7 stereo (1) or mono (0).
// Other numbers are stored and read back.
void audio_set_preference(int number, s32 value);
s32 audio_preference(int number);

// The text of the last failure.
const char* audio_last_error();

// Driver configuration files are looked for in this folder (a DOS path), then in the
// current folder.
void audio_set_driver_directory(const char* directory);

struct AudioPorts {
    u16 io_port;
    u16 irq;
    u16 dma_8bit;
    u16 dma_16bit;
};

// A driver configuration file (DIG.INI, MDI.INI): lines "KEY=VALUE" (or "KEY VALUE");
// keys DEVICE, DRIVER, IO_ADDR (hexadecimal), IRQ, DMA_8_BIT, DMA_16_BIT; ';' starts a
// comment; a "[...]" line is ignored.
struct AudioIniRecord {
    char device_name[128];
    char driver_name[128];
    AudioPorts ports;
};
// 1 when the file was found and read.
int audio_read_ini(AudioIniRecord* record, const char* file_name);

// ---- Digital drivers and samples

struct DigitalDriver;
struct SampleHandle;

// Installs the digital driver of that name (a name ending in ".DIG"); null on failure.
DigitalDriver* digital_install_file(const char* file_name, const AudioPorts& ports);
// Installs the driver that DIG.INI names: 0 success (the handle is filled), else a code:
// 1 no DIG.INI, 2 the driver name is refused, 3 the sound system is not started.
int digital_install_ini(DigitalDriver** driver);
void digital_uninstall(DigitalDriver* driver);                     // releases its samples too
void digital_set_master_volume(DigitalDriver* driver, int volume); // 0..127
int digital_master_volume(DigitalDriver* driver);

enum SampleStatus : int {
    sample_status_free = 1,
    sample_status_done = 2,
    sample_status_playing = 4,
    sample_status_stopped = 8,
};
using SampleCallback = void (*)(SampleHandle* sample);

// A sample voice of the driver; null when the mixer has no channel left.
SampleHandle* sample_allocate(DigitalDriver* driver);
void sample_release(SampleHandle* sample);
// Resets a sample: nothing attached, done, default volume, pan 64, one pass, 8-bit
// mono at 11025 Hz, no end-of-sample callback. The user data is kept.
void sample_init(SampleHandle* sample);
// Attaches a sample file image (RIFF WAVE, PCM 8 or 16 bits, mono or stereo) and takes
// its format and rate. size bounds the image when known (0: the RIFF size, at most 16 MB).
// 1 attached, 0 refused.
int sample_set_file(SampleHandle* sample, const void* image, int block, u32 size = 0);
// The data format for double-buffered play: 0 mono 8-bit, 1 mono 16-bit, 2 stereo 8-bit,
// 3 stereo 16-bit; flags bit 0: signed data (16-bit data is always signed).
void sample_set_type(SampleHandle* sample, int format, int flags);
void sample_set_playback_rate(SampleHandle* sample, int rate);
int sample_playback_rate(SampleHandle* sample);
void sample_set_volume(SampleHandle* sample, int volume); // 0..127
int sample_volume(SampleHandle* sample);
void sample_set_pan(SampleHandle* sample, int pan); // 0 left .. 64 centre .. 127 right
int sample_pan(SampleHandle* sample);
void sample_set_loop_count(SampleHandle* sample, int count); // passes; 0 endless
void sample_start(SampleHandle* sample);                     // from the start
void sample_stop(SampleHandle* sample);                      // pause
void sample_resume(SampleHandle* sample);
// Ends the sample; a playing or paused sample calls its end-of-sample callback at once.
void sample_end(SampleHandle* sample);
int sample_status(SampleHandle* sample);
// Returns the previous callback. Natural ends call it at the next pump point.
SampleCallback sample_register_eos_callback(SampleHandle* sample, SampleCallback callback);
void sample_set_user_data(SampleHandle* sample, int slot, s64 value); // slots 0..7
s64 sample_user_data(SampleHandle* sample, int slot);

// Double-buffered play: the buffer (0 or 1) that may be filled now, or -1 when both are
// queued. Loading a buffer queues it (the data is read in place, it must stay) and starts
// play; a buffer of 0 bytes queues nothing.
int sample_buffer_ready(SampleHandle* sample);
void sample_load_buffer(SampleHandle* sample, int buffer, const void* data, u32 bytes);
// Bytes played of the attached file or of the buffer now playing.
u32 sample_position(SampleHandle* sample);

// ---- Timers (run at pump points)

using TimerCallback = void (*)(u32 user);
// A stopped timer of 100 Hz; -1 when none is left.
int timer_register(TimerCallback callback, u32 user = 0);
void timer_set_frequency(int timer, u32 hertz);
void timer_set_period(int timer, u32 microseconds);
void timer_start(int timer);
void timer_stop(int timer);
void timer_release(int timer);
bool timer_is_running(int timer);

// ---- MIDI drivers and sequences (standard MIDI files, format 0 or 1)

struct MidiDriver;
struct SequenceHandle;

// Installs the MIDI driver of that name (a name ending in ".MDI"); null on failure.
MidiDriver* midi_install_file(const char* file_name, const AudioPorts& ports);
// As digital_install_ini, with MDI.INI.
int midi_install_ini(MidiDriver** driver);
void midi_uninstall(MidiDriver* driver);
// 0 General MIDI (every driver of this machine).
int midi_driver_type(MidiDriver* driver);
void midi_set_master_volume(MidiDriver* driver, int volume); // 0..127
int midi_master_volume(MidiDriver* driver);
// Whether the synthesiser and its SoundFont are there; otherwise sequences play silently
// and this tells why.
bool midi_synth_available(MidiDriver* driver);
const char* midi_synth_problem(MidiDriver* driver);

enum SequenceStatus : int {
    sequence_status_free = 1,
    sequence_status_done = 2,
    sequence_status_playing = 4,
    sequence_status_stopped = 8,
};
// Controller 119 of a sequence is its trigger: its value goes to the trigger callback
// (at the next pump point) and not to the synthesiser.
constexpr int kMidiTriggerController = 119;
using TriggerCallback = void (*)(SequenceHandle* sequence, int channel, int value);

SequenceHandle* sequence_allocate(MidiDriver* driver);
void sequence_release(SequenceHandle* sequence);
// Prepares the sequence number of the image (0: a standard MIDI file has one); size
// bounds the image. The volume goes back to 127 and the trigger callback is removed.
// 1 prepared, 0 refused (then the sequence is done and empty).
int sequence_init(SequenceHandle* sequence, const void* image, int number, u32 size);
void sequence_start(SequenceHandle* sequence);
void sequence_stop(SequenceHandle* sequence); // pause
void sequence_resume(SequenceHandle* sequence);
void sequence_end(SequenceHandle* sequence);
int sequence_status(SequenceHandle* sequence);
void sequence_set_volume(SequenceHandle* sequence, int volume, int milliseconds);
int sequence_volume(SequenceHandle* sequence);
TriggerCallback sequence_register_trigger_callback(SequenceHandle* sequence, TriggerCallback callback);
// A channel message (status 0x80..0xEF) to the synthesiser.
void midi_send_channel_voice_message(MidiDriver* driver, SequenceHandle* sequence, int status, int data1,
                                     int data2);
// Milliseconds into the sequence.
u32 sequence_position_millis(SequenceHandle* sequence);
// Channel messages sent so far (by the sequence and by callers), oldest first, for tests:
// each is status | data1 << 8 | data2 << 16. At most the last 4096 are kept.
int midi_message_log(MidiDriver* driver, u32* out, int capacity);
void midi_message_log_clear(MidiDriver* driver);

// ---- CD audio: a folder of TRACKnn.WAV files stands for the disc

struct CdHandle;
enum CdStatus : int {
    cd_status_no_disc = 0,
    cd_status_playing = 1,
    cd_status_paused = 2,
    cd_status_stopped = 3
};

CdHandle* cd_open(int drive); // drive 0; null when there is no such drive
void cd_close(CdHandle* cd);
int cd_status(CdHandle* cd);
int cd_tracks(CdHandle* cd);
// Bounds of a track in milliseconds from the start of the disc. 1 known, 0 not.
int cd_track_info(CdHandle* cd, int track, u32* start_ms, u32* end_ms);
int cd_play(CdHandle* cd, u32 start_ms, u32 end_ms);
void cd_stop(CdHandle* cd);
void cd_pause(CdHandle* cd);
void cd_resume(CdHandle* cd);
int cd_volume(CdHandle* cd);
void cd_set_volume(CdHandle* cd, int volume); // 0..127
u32 cd_position(CdHandle* cd);                // milliseconds from the start of the disc

// ---- The mixer's output

int audio_output_rate();
bool audio_is_headless();
// Headless: mixes this many frames now (stereo, interleaved) and returns them; the voices
// move on. With sdl2 it returns 0 and mixes nothing.
u32 audio_render(s16* out, u32 frames);
// Headless mixing that follows the clock (on by default): at pump points the mixer catches
// up with the time passed. Tests that read the output switch it off.
void audio_follow_clock(bool on);

} // namespace platform
