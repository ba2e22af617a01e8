// The effects bank SOUND\SOUND.DAT and the driver settings SOUND\DIG.INI and
// SOUND\MDI.INI of the installed tree. Every effects sample number the game plays
// (1..823) gets a short synthesised sound of its own: footsteps (1..20 by creature, 181..184
// on the path slabs), splashes (21..24), the wing-beat loop (25), room ambience loops,
// creature voices by kind and role, and assorted clicks, chimes, whooshes and thuds.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mkdata {
namespace {

using namespace mkdata::sound;

constexpr int kSoundRate = 22050;
constexpr int kEffects = 823; // the highest effects sample number the game plays

bool is_ambience(int n) {
    return n == 45 || n == 85 || n == 86 || n == 155 || n == 156 || n == 189 || n == 190;
}

// A footfall: set 0..4 are the creature sets (samples 1..20, four each), set 5 the path
// slabs' crunch (181..184); the step picks one of the set's four.
std::vector<double> footstep(int n, int set, int step) {
    Noise noise(static_cast<uint32_t>(n) * 7919u);
    const size_t len = static_cast<size_t>(kSoundRate * (0.05 + 0.005 * step));
    const double cutoff = set == 5 ? 0.45 : 0.04 + 0.05 * set;
    const double thump = set == 5 ? 0.1 : 0.3;
    std::vector<double> s(len);
    double low = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        low += cutoff * (noise.value() - low);
        s[i] = low * std::exp(-t * 70.0) +
               thump * std::sin(2 * M_PI * (70 + 20 * set) * t) * std::exp(-t * 50.0);
    }
    return s;
}

// A splash (21..24): a burst of water noise with a falling bubble.
std::vector<double> splash(int n) {
    Noise noise(static_cast<uint32_t>(n) * 31337u);
    const size_t len = static_cast<size_t>(kSoundRate * (0.18 + 0.02 * (n - 21)));
    std::vector<double> s(len);
    double low = 0, phase = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        low += 0.35 * (noise.value() - low);
        phase += (900.0 - 2500.0 * t + 60.0 * (n - 21)) / kSoundRate;
        s[i] = low * std::exp(-t * 18.0) + 0.4 * std::sin(2 * M_PI * phase) * std::exp(-t * 30.0);
    }
    return s;
}

// Wing beats (25), looped while a fly is in the air: half a second of four beats, each
// a swell of soft noise that falls to nothing, so the loop has no seam.
std::vector<double> wing_beats() {
    Noise noise(25u * 7u);
    const size_t len = kSoundRate / 2;
    std::vector<double> s(len);
    double low = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        low += 0.12 * (noise.value() - low);
        const double beat = std::sin(M_PI * 8.0 * t);
        s[i] = low * beat * beat;
    }
    return s;
}

// Half a second that loops without a seam: every part completes whole cycles.
std::vector<double> ambience(int n) {
    const size_t len = kSoundRate / 2;
    const double base = 2.0 * (30 + (n * 7) % 40);
    std::vector<double> s(len);
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double wobble = 0.6 + 0.4 * std::sin(2 * M_PI * 4.0 * t);
        s[i] = wobble * (std::sin(2 * M_PI * base * t) + 0.5 * std::sin(2 * M_PI * base * 1.5 * t) +
                         0.25 * std::sin(2 * M_PI * base * 3.0 * t));
    }
    return s;
}

// A creature's voice: its kind sets the pitch and timbre, the role within the kind's
// group of seventeen the gesture (calls, hurt, slap, death ...).
std::vector<double> creature(int n) {
    const int kind = (n - 332) / 17, role = (n - 332) % 17;
    Noise noise(static_cast<uint32_t>(n) * 104729u);
    const double pitch = 90.0 + (kind * 37) % 260;
    double duration = 0.07 + 0.01 * (role % 5);
    double glide = 0;
    double rough = 0.1 + 0.05 * (kind % 4);
    if (role == 8 || role == 9) duration = 0.2, glide = -0.6; // death
    if (role >= 3 && role <= 7) rough = 0.5;                   // cheering, anger, hurt
    if (role == 10 || role == 11) glide = 0.4;                // picked up
    const size_t len = static_cast<size_t>(kSoundRate * duration);
    std::vector<double> s(len);
    double phase = 0, low = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double f = pitch * (1.0 + glide * t / duration) * (1.0 + 0.03 * std::sin(2 * M_PI * 6 * t));
        phase += f / kSoundRate;
        const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        low += 0.25 * (saw + rough * noise.value() - low);
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-t * (3.0 / duration));
        s[i] = low * envelope;
    }
    return s;
}

// Everything else: one of five shapes picked by the number.
std::vector<double> effect(int n) {
    Noise noise(static_cast<uint32_t>(n) * 15485863u);
    const int shape = static_cast<int>(noise.next() % 5);
    const double f = 180.0 + static_cast<double>(noise.next() % 1400);
    const double duration = 0.06 + 0.01 * static_cast<double>(noise.next() % 9);
    const size_t len = static_cast<size_t>(kSoundRate * duration);
    std::vector<double> s(len);
    double low = 0, phase = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double decay = std::exp(-t * (4.0 / duration));
        switch (shape) {
            case 0: s[i] = std::sin(2 * M_PI * f * t) * decay; break; // ping
            case 1:                                                   // chirp
                phase += f * (0.5 + t / duration) / kSoundRate;
                s[i] = std::sin(2 * M_PI * phase) * decay;
                break;
            case 2: // whoosh
                low += (0.05 + 0.3 * t / duration) * (noise.value() - low);
                s[i] = low * std::sin(M_PI * t / duration);
                break;
            case 3: // two tones
                s[i] = (t < duration / 2 ? std::sin(2 * M_PI * f * t) : std::sin(2 * M_PI * f * 1.335 * t)) *
                       decay;
                break;
            default: // buzz
                s[i] = std::sin(2 * M_PI * f * t + 3.0 * std::sin(2 * M_PI * f * 0.5 * t)) * decay;
                break;
        }
    }
    return s;
}

BankImage effect_image(int n) {
    std::vector<double> s;
    uint8_t priority = 2;
    if (n >= 1 && n <= 20) {
        s = footstep(n, (n - 1) / 4, (n - 1) % 4);
        priority = 1;
    } else if (n >= 181 && n <= 184) {
        s = footstep(n, 5, n - 181);
        priority = 1;
    } else if (n >= 21 && n <= 24) {
        s = splash(n);
    } else if (n == 25) {
        s = wing_beats();
    } else if (is_ambience(n)) {
        s = ambience(n);
        priority = 5;
    } else if (n >= 200 && n <= 208) {
        s = door_loop(n - 199); // the reward screen's doors
        priority = 5;
    } else if (n >= 332) {
        s = creature(n);
        priority = 3;
    } else {
        s = effect(n);
    }
    normalise(s, !is_ambience(n) && n != 25 && !(n >= 200 && n <= 208)); // loops keep their ends
    char name[18];
    std::snprintf(name, sizeof name, "EFFECT%03d", n);
    return {wav_pcm16(to_pcm(s), kSoundRate), kSoundRate, priority, name};
}

bool write_effects(const Context& ctx) {
    std::vector<BankImage> entries;
    for (int n = 1; n <= kEffects; ++n) entries.push_back(effect_image(n));
    // One bank, of type 1622 (group 2 of the nine).
    const auto bytes = bank_file(entries, 9, {2}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    if (!write_file(ctx.installed / "SOUND" / "SOUND.DAT", bytes)) return false;
    const std::string dig = "; Digital sound of this machine (the installer rewrites this file)\n"
                            "[DIG]\n"
                            "DEVICE=Software mixer\n"
                            "DRIVER=VORLAK.DIG\n"
                            "IO_ADDR=220\n"
                            "IRQ=7\n"
                            "DMA_8_BIT=1\n"
                            "DMA_16_BIT=5\n";
    const std::string mdi = "; Music of this machine (the installer rewrites this file)\n"
                            "[MDI]\n"
                            "DEVICE=General MIDI synthesiser\n"
                            "DRIVER=VORLAK.MDI\n"
                            "IO_ADDR=330\n"
                            "IRQ=0\n"
                            "DMA_8_BIT=0\n"
                            "DMA_16_BIT=0\n";
    return write_text(ctx.installed / "SOUND" / "DIG.INI", dig) &&
           write_text(ctx.installed / "SOUND" / "MDI.INI", mdi);
}

} // namespace

MKDATA_WRITER("sound", write_effects);

} // namespace mkdata
