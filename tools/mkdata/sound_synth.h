// Helpers of the sound writers: synthesis, WAV images (PCM and Microsoft ADPCM),
// standard MIDI files, and the bank files (SOUND.DAT, SPEECH.DAT, MUSIC.DAT).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mkdata::sound {

using Samples = std::vector<int16_t>;

// A small deterministic generator (no global state).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // -1 .. 1
    double value() { return static_cast<double>(next() & 0xffff) / 32768.0 - 1.0; }
};

// A RIFF WAVE image of 16-bit PCM.
std::vector<uint8_t> wav_pcm16(const Samples& samples, int rate, int channels = 1);
// A RIFF WAVE image of Microsoft ADPCM (4 bits, mono), blocks of block_size bytes.
std::vector<uint8_t> wav_adpcm(const Samples& samples, int rate, int block_size = 512);

// Scales to a peak of about 0.6 of full scale and fades the ends (2 ms).
void normalise(std::vector<double>& signal, bool fade_ends = true);
Samples to_pcm(const std::vector<double>& signal);

// Speech of a text at 11025 Hz through espeak-ng when it is on the machine; empty otherwise.
Samples speak(const std::string& text, int rate);
bool speech_available();
// A fallback for speech: a short distinct two-note chime.
Samples chime(int number, int rate);

// One bank of sample images in the bank file format; the images become entries 1..n
// (entry 0 is empty). group is the type's position (2 for 1622 in SOUND.DAT) among
// groups (9 for SOUND.DAT); every group in present_groups gets the same blocks.
struct BankImage {
    std::vector<uint8_t> image;
    uint32_t rate;
    uint8_t priority;
    std::string name;
};
std::vector<uint8_t> bank_file(const std::vector<BankImage>& entries, int group_count,
                               const std::vector<int>& present_groups, const std::vector<int>& trailer_order);

// The reward screen's door n (1..9, effects samples 200..208): a second that loops without a
// seam (reward.cpp).
std::vector<double> door_loop(int n);

// A standard MIDI file, format 1, built track by track.
struct MidiTrack {
    struct Event {
        uint32_t tick;
        uint32_t order;
        std::vector<uint8_t> data;
    };
    std::vector<Event> events;
    void event(uint32_t tick, std::initializer_list<uint8_t> data);
    void note(uint32_t tick, uint32_t length, int channel, int key, int velocity);
};
std::vector<uint8_t> midi_file(std::vector<MidiTrack> tracks, int division, uint32_t tempo_us);

} // namespace mkdata::sound
