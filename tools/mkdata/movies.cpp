// The intro and outro movies LDATA\INTROMIX.SMK and LDATA\OUTROMIX.SMK: short title
// movies of 320 x 200 at 15 frames a second, drawn here in the game palette (faded in
// and out through palette changes) with a synthesised sound track of 8-bit PCM at
// 22050 Hz.
//
// The intro: a night sky with embers rising, the dungeon-heart emblem growing and
// pulsing, the name wiped in and a line beneath it. The outro: a golden crown settling
// over a dark earth backdrop while the closing lines rise from below.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/movie_writer.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sound_synth.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace mkdata {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kFps = 15;
constexpr uint32_t kFrameMicros = 1000000 / kFps;
constexpr int kMoviesRate = 22050;
constexpr int kFadeFrames = 12;

using sound::Noise;

// The game palette faded: frame f of n frames, dark at the ends.
MoviePalette faded_palette(int f, int frames) {
    const int level = std::min({f + 1, frames - f, kFadeFrames});
    const Palette p = palette_variant(game_palette(), level, kFadeFrames, 0, 0, 0, 0);
    return movie_palette_from_6bit(p.data());
}

// Whether frame f carries a palette: the fades' frames and the first full one.
bool palette_changes(int f, int frames) {
    return f <= kFadeFrames || f >= frames - kFadeFrames;
}

// Horizontal bands of a ramp from dark at the top to lighter below.
void bands(Canvas& c, uint8_t ramp, int from_shade, int shades, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        const int shade = from_shade + (y - top) * shades / std::max(bottom - top, 1);
        c.fill_rect(0, y, c.width(), 1, static_cast<uint8_t>(ramp + std::clamp(shade, 0, 15)));
    }
}

// The dungeon-heart emblem of radius r, brighter by `glow` shades.
void movies_emblem(Canvas& c, int cx, int cy, int r, int glow) {
    if (r <= 0) return;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const int d = std::abs(x) + std::abs(y);
            if (d > r) continue;
            const int shade = 13 - d * 12 / r + glow;
            c.set(cx + x, cy + y, static_cast<uint8_t>(kRed + std::clamp(shade, 1, 15)));
        }
    const int core = r / 4;
    for (int y = -core; y <= core; ++y)
        for (int x = -core; x <= core; ++x)
            if (std::abs(x) + std::abs(y) <= core) c.set(cx + x, cy + y, static_cast<uint8_t>(kNight + 1));
}

std::vector<uint8_t> to_pcm8(std::vector<double>& signal) {
    sound::normalise(signal);
    const sound::Samples pcm = sound::to_pcm(signal);
    std::vector<uint8_t> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<uint8_t>((pcm[i] >> 8) + 128);
    return out;
}

// A note added into the signal: a few harmonics with an attack and an exponential decay.
void add_note(std::vector<double>& s, double start, double length, double freq, double level, double decay,
              double brass) {
    const size_t from = static_cast<size_t>(start * kMoviesRate);
    const size_t n = static_cast<size_t>(length * kMoviesRate);
    for (size_t i = 0; i < n && from + i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kMoviesRate;
        const double env =
            std::min(1.0, t * 60.0) * std::exp(-t * decay) * std::min(1.0, (length - t) * 20.0);
        const double w = 2 * M_PI * freq * t;
        s[from + i] +=
            level * env *
            (std::sin(w) + brass * (0.5 * std::sin(2 * w) + 0.3 * std::sin(3 * w) + 0.15 * std::sin(4 * w)));
    }
}

// ---- The intro

constexpr int kIntroFrames = 96; // 6.4 s

struct Ember {
    int x, y, speed, phase;
    uint8_t colour;
};

std::vector<uint8_t> intro_sound(double seconds) {
    const size_t len = static_cast<size_t>(seconds * kMoviesRate);
    std::vector<double> s(len, 0.0);
    Noise noise(11);
    double low = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kMoviesRate;
        const double swell = std::min(1.0, t / 2.0) * std::min(1.0, (seconds - t) / 1.2);
        low += 0.02 * (noise.value() - low);
        s[i] = swell * (0.5 * std::sin(2 * M_PI * 55.0 * t) + 0.3 * std::sin(2 * M_PI * 82.5 * t) +
                        0.25 * std::sin(2 * M_PI * 110.0 * t * (1.0 + 0.002 * std::sin(2 * M_PI * 0.5 * t))) +
                        0.6 * low);
    }
    // The gong as the name appears: inharmonic partials, a long decay.
    const double gong = 2.0;
    const double partials[] = {98.0, 151.0, 209.0, 267.0, 341.0};
    for (size_t k = 0; k < 5; ++k)
        add_note(s, gong, seconds - gong, partials[k], 0.7 / (1.0 + k), 0.9 + 0.3 * k, 0.0);
    // A rising chime over the wipe.
    const double chime[] = {392.0, 466.2, 523.3, 587.3, 784.0};
    for (int k = 0; k < 5; ++k) add_note(s, 2.2 + 0.35 * k, 1.4, chime[k], 0.25, 3.0, 0.2);
    return to_pcm8(s);
}

std::vector<uint8_t> make_intro() {
    MovieWriter movie(kWidth, kHeight, kFrameMicros);
    Canvas backdrop(kWidth, kHeight, 0);
    bands(backdrop, kNight, 1, 6, 0, 150);
    bands(backdrop, kEarth, 2, 3, 150, kHeight);
    Noise noise(5);
    for (int i = 0; i < 60; ++i) {
        const int x = static_cast<int>(noise.next() % kWidth), y = static_cast<int>(noise.next() % 140);
        backdrop.set(x, y, static_cast<uint8_t>(kGrey + 8 + noise.next() % 8));
    }
    std::vector<Ember> embers;
    for (int i = 0; i < 28; ++i)
        embers.push_back({static_cast<int>(noise.next() % kWidth), static_cast<int>(noise.next() % kHeight),
                          1 + static_cast<int>(noise.next() % 3), static_cast<int>(noise.next() % 32),
                          static_cast<uint8_t>((i % 2 ? kOrange : kLava) + 8 + noise.next() % 6)});
    const std::string title = "VORLAK";
    const int title_scale = 5;
    const int title_width = text_width(title, title_scale);
    const int title_x = (kWidth - title_width) / 2;
    for (int f = 0; f < kIntroFrames; ++f) {
        Canvas c = backdrop;
        for (Ember& e : embers) {
            const int sway = ((f + e.phase) / 4 % 4 < 2) ? 0 : 1;
            c.fill_rect(e.x + sway, e.y, 2, 2, e.colour);
            e.y -= e.speed;
            if (e.y < 40) e.y += kHeight - 40;
        }
        const int radius = std::min(f * 2, 42);
        const int glow = f > 21 ? ((f / 4) % 4 == 3 ? 1 : (f / 4) % 4 == 1 ? -1 : 0) : 0;
        movies_emblem(c, kWidth / 2, 62, radius, glow);
        if (f >= 30) {
            // The name wiped in from the left over two seconds.
            Canvas name(title_width + 2, 9 * title_scale + 2, 0);
            draw_text(name, 0, 0, title, static_cast<uint8_t>(kGold + 13), title_scale);
            const int shown = std::min(name.width(), (f - 30) * name.width() / 24);
            for (int y = 0; y < name.height(); ++y)
                for (int x = 0; x < shown; ++x) {
                    const uint8_t p = name.get(x, y);
                    if (p) c.set(title_x + x, 118 + y, p);
                }
        }
        if (f >= 58)
            draw_text_centred(c, kWidth / 2, 172, "THE UNDERGROUND REALM", static_cast<uint8_t>(kRock + 13),
                              1);
        const MoviePalette pal = faded_palette(f, kIntroFrames);
        movie.add_frame(c.row(0), palette_changes(f, kIntroFrames) ? &pal : nullptr);
    }
    movie.set_sound(intro_sound(kIntroFrames / static_cast<double>(kFps)), kMoviesRate, 1, 8);
    return movie.bytes();
}

// ---- The outro

constexpr int kOutroFrames = 105; // 7 s

std::vector<uint8_t> outro_sound(double seconds) {
    const size_t len = static_cast<size_t>(seconds * kMoviesRate);
    std::vector<double> s(len, 0.0);
    // A fanfare: a rising call, then the held chord.
    struct Note {
        double at, length, freq;
    };
    const Note call[] = {{0.3, 0.3, 261.6},  {0.6, 0.3, 329.6},   {0.9, 0.3, 392.0}, {1.2, 0.9, 523.3},
                         {2.2, 0.25, 392.0}, {2.45, 0.25, 523.3}, {2.7, 1.2, 659.3}};
    for (const Note& n : call) add_note(s, n.at, n.length, n.freq, 0.5, 1.5, 0.8);
    for (double f : {130.8, 261.6, 329.6, 392.0, 523.3}) add_note(s, 4.0, seconds - 4.0, f, 0.3, 0.6, 0.6);
    // A soft drum under the call.
    Noise noise(3);
    for (double at : {0.3, 0.9, 1.2, 2.2, 2.7, 4.0}) {
        const size_t from = static_cast<size_t>(at * kMoviesRate);
        for (size_t i = 0; i < static_cast<size_t>(0.25 * kMoviesRate) && from + i < len; ++i) {
            const double t = static_cast<double>(i) / kMoviesRate;
            s[from + i] += 0.6 * std::exp(-t * 18.0) * (std::sin(2 * M_PI * 70.0 * t) + 0.3 * noise.value());
        }
    }
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kMoviesRate;
        s[i] *= std::min(1.0, (seconds - t) / 1.0);
    }
    return to_pcm8(s);
}

// A crown of gold, its base centred on x at y.
void crown(Canvas& c, int cx, int base) {
    const int w = 90, h = 44;
    for (int y = 0; y < h; ++y) {
        const int row = base - y;
        for (int x = -w / 2; x <= w / 2; ++x) {
            // Three points rising from a band.
            const int ax = std::abs(x);
            const int peak = ax <= 8 ? 44 - ax * 2 : (ax >= 30 && ax <= 45) ? 36 - std::abs(ax - 37) * 2 : 0;
            if (y < 14 || y < peak) {
                const int shade = y < 14 ? 8 + (y % 7 == 3 ? 4 : 0) : 10 + (x > 0 ? -2 : 2);
                c.set(cx + x, row, static_cast<uint8_t>(kGold + std::clamp(shade, 1, 15)));
            }
        }
    }
    // Jewels on the band.
    for (int k = -1; k <= 1; ++k)
        c.fill_rect(cx + k * 28 - 3, base - 9, 6, 5, static_cast<uint8_t>(kRed + 12));
}

std::vector<uint8_t> make_outro() {
    MovieWriter movie(kWidth, kHeight, kFrameMicros);
    Canvas backdrop(kWidth, kHeight, 0);
    bands(backdrop, kPurple, 1, 4, 0, 100);
    bands(backdrop, kEarth, 3, -2, 100, kHeight);
    const char* lines[] = {"VICTORY", "", "THE REALM IS YOURS", "ALL WHO DWELL BELOW", "BOW TO THE VORLAK"};
    const uint8_t colours[] = {static_cast<uint8_t>(kGold + 14), 0, static_cast<uint8_t>(kGrey + 14),
                               static_cast<uint8_t>(kGrey + 12), static_cast<uint8_t>(kRed + 13)};
    const int scales[] = {3, 1, 1, 1, 1};
    for (int f = 0; f < kOutroFrames; ++f) {
        Canvas c = backdrop;
        const int drop = std::max(0, 20 - f) * 3;
        crown(c, kWidth / 2, 70 - drop);
        // The lines rise from below the screen and settle from y 96 on.
        int y = std::max(96, kHeight + 10 - f * 3);
        for (int i = 0; i < 5; ++i) {
            if (colours[i]) draw_text_centred(c, kWidth / 2, y, lines[i], colours[i], scales[i]);
            y += 9 * scales[i] + 6;
        }
        const MoviePalette pal = faded_palette(f, kOutroFrames);
        movie.add_frame(c.row(0), palette_changes(f, kOutroFrames) ? &pal : nullptr);
    }
    movie.set_sound(outro_sound(kOutroFrames / static_cast<double>(kFps)), kMoviesRate, 1, 8);
    return movie.bytes();
}

bool write_movies(const Context& ctx) {
    const auto ldata = ctx.installed / "LDATA";
    return write_file(ldata / "INTROMIX.SMK", make_intro()) &&
           write_file(ldata / "OUTROMIX.SMK", make_outro());
}

} // namespace

MKDATA_WRITER("movies", write_movies);

} // namespace mkdata
