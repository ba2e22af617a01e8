// The music bank SOUND\MUSIC.DAT: bank 0 holds three tracks composed here as standard
// MIDI files for General MIDI (the same bank serves every MIDI type). Each track sets
// its channels' programs and volumes at its start (the library starts every channel
// silent); channel 5 is the danger layer, which the track's trigger (controller 119,
// value 0) mutes at once unless danger music is switched off.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sound_synth.h"

#include <cstdio>

namespace mkdata {
namespace {

using namespace mkdata::sound;

constexpr int kDivision = 480;

struct Piece {
    int root;          // MIDI key of the tonic
    uint32_t tempo_us; // per quarter note
    int bars;
    int pad_program, bass_program, lead_program, danger_program;
    bool drums;
    uint32_t seed;
};

std::vector<uint8_t> compose(const Piece& p) {
    // A minor-key progression: i - VI - VII - V.
    const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -1, 2}};
    const int scale[7] = {0, 2, 3, 5, 7, 8, 10};
    MidiTrack pad, bass, lead, drums, danger;
    auto setup = [](MidiTrack& t, int channel, int program, int volume) {
        t.event(0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
        t.event(0, {static_cast<uint8_t>(0xB0 | channel), 7, static_cast<uint8_t>(volume)});
        t.event(0, {static_cast<uint8_t>(0xB0 | channel), 11, 127});
        t.event(0, {static_cast<uint8_t>(0xB0 | channel), 91, 40});
    };
    setup(pad, 0, p.pad_program, 70);
    setup(bass, 1, p.bass_program, 90);
    setup(lead, 2, p.lead_program, 80);
    setup(danger, 5, p.danger_program, 85);
    danger.event(0, {0xB5, 119, 0}); // trigger 0: the danger layer stands back
    if (p.drums) drums.event(0, {0xB9, 7, 70});
    Noise noise(p.seed);
    const uint32_t bar = 4 * kDivision;
    for (int b = 0; b < p.bars; ++b) {
        const uint32_t t0 = static_cast<uint32_t>(b) * bar;
        const int* chord = chords[b % 4];
        for (int k = 0; k < 3; ++k) pad.note(t0, bar - 10, 0, p.root + chord[k], 60);
        bass.note(t0, kDivision * 2 - 20, 1, p.root - 24 + chord[0], 90);
        bass.note(t0 + 2 * kDivision, kDivision * 2 - 20, 1, p.root - 24 + chord[(b / 4) % 2 ? 2 : 0], 80);
        // The lead: eighth notes wandering the scale near the chord, with rests.
        int degree = static_cast<int>(noise.next() % 7);
        for (int e = 0; e < 8; ++e) {
            if (noise.next() % 3 == 0) continue;
            degree = (degree + static_cast<int>(noise.next() % 5) - 2 + 7) % 7;
            lead.note(t0 + static_cast<uint32_t>(e) * kDivision / 2, kDivision / 2 - 20, 2,
                      p.root + 12 + scale[degree], 70 + static_cast<int>(noise.next() % 30));
        }
        for (int q = 0; q < 4; ++q) {
            danger.note(t0 + static_cast<uint32_t>(q) * kDivision, kDivision - 40, 5,
                        p.root - 12 + chord[q % 3], 100);
            if (p.drums) {
                drums.note(t0 + static_cast<uint32_t>(q) * kDivision, 60, 9, q % 2 ? 38 : 36,
                           q % 2 ? 70 : 100);
                drums.note(t0 + static_cast<uint32_t>(q) * kDivision + kDivision / 2, 40, 9, 42, 50);
            }
        }
    }
    std::vector<MidiTrack> tracks = {pad, bass, lead, danger};
    if (p.drums) tracks.push_back(drums);
    return midi_file(tracks, kDivision, p.tempo_us);
}

bool write_music(const Context& ctx) {
    const Piece pieces[] = {
        {57, 666666, 48, 48, 33, 71, 61, true, 1},  // track 1: A minor, 90 beats a minute
        {50, 857142, 32, 89, 32, 73, 57, false, 2}, // track 2: D minor, slow
        {52, 500000, 48, 50, 34, 81, 62, true, 3},  // track 3: E minor, 120 beats a minute
    };
    std::vector<BankImage> entries;
    int n = 1;
    for (const auto& p : pieces) {
        char name[18];
        std::snprintf(name, sizeof name, "TRACK%02d", n++);
        entries.push_back({compose(p), 0, 0, name});
    }
    // MUSIC.DAT: four groups in table order G, R, F, W; the trailer in order F, R, G, W.
    return write_file(ctx.installed / "SOUND" / "MUSIC.DAT",
                      bank_file(entries, 4, {0, 1, 2, 3}, {2, 1, 0, 3}));
}

} // namespace

MKDATA_WRITER("sound_music", write_music);

} // namespace mkdata
