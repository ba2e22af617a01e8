// The disc's music tracks D\MUSIC\TRACK02.WAV .. TRACK07.WAV: short synthesised pieces
// (the CD audio folder; track 1 is the data track). 11025 Hz mono keeps them small.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sound_synth.h"

#include <cmath>
#include <cstdio>

namespace mkdata {
namespace {

using namespace mkdata::sound;

constexpr int kSoundCdRate = 11025;

// A slow arpeggio over a drone, different per track.
Samples piece(int track) {
    const double seconds = 8.0 + track;
    const size_t len = static_cast<size_t>(kSoundCdRate * seconds);
    const double root = 110.0 * std::pow(2.0, ((track * 5) % 12) / 12.0);
    const int steps[8] = {0, 3, 7, 12, 10, 7, 3, 5};
    const double note = 0.25 + 0.05 * (track % 3);
    std::vector<double> s(len);
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundCdRate;
        const int k = static_cast<int>(t / note);
        const double local = t - k * note;
        const double f = root * 2.0 * std::pow(2.0, steps[(k + track) % 8] / 12.0);
        const double drone =
            0.35 * std::sin(2 * M_PI * root * t) + 0.15 * std::sin(2 * M_PI * root * 1.5 * t);
        s[i] = drone * (0.7 + 0.3 * std::sin(2 * M_PI * 0.25 * t)) +
               std::sin(2 * M_PI * f * t) * std::exp(-local * 6.0);
    }
    normalise(s);
    return to_pcm(s);
}

bool write_cd(const Context& ctx) {
    for (int track = 2; track <= 7; ++track) {
        char name[16];
        std::snprintf(name, sizeof name, "TRACK%02d.WAV", track);
        if (!write_file(ctx.disc / "MUSIC" / name, wav_pcm16(piece(track), kSoundCdRate))) return false;
    }
    return true;
}

} // namespace

MKDATA_WRITER("sound_cd", write_cd);

} // namespace mkdata
