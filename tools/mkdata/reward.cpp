// The reward screen's data in LDATA: TORTURE.RAW (a 640 x 480 picture of a torture-chamber wall
// with nine doorways, palette indices row by row), TORTURE.PAL (its palette: the game palette,
// 768 bytes of 6-bit colours), one sheet per door DOOR01..DOOR09 (.DAT / .TAB: record 0 empty,
// records 1..12 the door's frames: 1 shut, then ever wider open to 12) and the FRONTTOR sheet
// (record 0 empty, record 1 the screen's pointer, a clawed hand). Every picture is drawn here by
// code. The sounds behind the doors are the effects samples 200..208 (door_loop, for the
// effects bank's writer): each loops without a seam.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sound_synth.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace mkdata {
namespace {

constexpr int kTortureWidth = 640, kTortureHeight = 480;
constexpr uint8_t kDoorClear = 255; // the sheets' transparent colour (no picture uses it)
constexpr int kDoorFrames = 12;

// The doors as the game places them: the sheet's draw position and the door's hot spot.
struct RewardDoorPlace {
    int draw_x, draw_y, hot_x, hot_y, hot_w, hot_h;
};
constexpr RewardDoorPlace kRewardDoorPlaces[9] = {
    {102, 13, 102, 20, 97, 155}, {253, 0, 257, 0, 103, 118},   {399, 0, 413, 0, 114, 144},
    {511, 65, 546, 85, 94, 160}, {149, 211, 153, 232, 55, 84}, {258, 176, 262, 178, 60, 84},
    {364, 183, 375, 191, 70, 95}, {466, 257, 473, 261, 67, 94}, {254, 368, 260, 391, 128, 80},
};

uint32_t reward_mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

// A shade 0..15 of a ramp.
uint8_t reward_shade(Ramp ramp, int s) {
    return static_cast<uint8_t>(ramp + std::clamp(s, 0, 15));
}

// The doorway of door d inside its sheet: x, y, width, height (the hot spot, seen from the
// sheet's draw position).
struct DoorwayRect {
    int x, y, w, h;
};
DoorwayRect reward_doorway(int d) {
    const RewardDoorPlace& p = kRewardDoorPlaces[d];
    return {p.hot_x - p.draw_x, p.hot_y - p.draw_y, p.hot_w, p.hot_h};
}

// Inside the arched doorway: a rectangle whose top is a half circle.
bool reward_in_arch(const DoorwayRect& r, int x, int y) {
    if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h) return false;
    const double radius = r.w / 2.0;
    const double top = r.y + radius;
    if (y >= top) return true;
    const double dx = x + 0.5 - (r.x + radius), dy = y + 0.5 - top;
    return dx * dx + dy * dy <= radius * radius;
}

// The wall: rough stone blocks in rows, darker toward the floor, lit by torches between the
// doors; the doorways are dark recesses with a stone frame.
Canvas torture_picture() {
    Canvas c(kTortureWidth, kTortureHeight, 0);
    for (int y = 0; y < kTortureHeight; ++y) {
        const int row = y / 24;
        const int offset = (row % 2) * 20;
        for (int x = 0; x < kTortureWidth; ++x) {
            const int bx = (x + offset) / 40;
            const bool mortar = y % 24 < 2 || (x + offset) % 40 < 2;
            const uint32_t h = reward_mix(static_cast<uint32_t>(bx * 131 + row), static_cast<uint32_t>(x * 7 + y * 13));
            int s = mortar ? 2 : 5 + static_cast<int>(reward_mix(static_cast<uint32_t>(bx), static_cast<uint32_t>(row)) % 4) +
                                     static_cast<int>(h % 3);
            s -= y / 120;
            c.set(x, y, reward_shade(kRock, s));
        }
    }
    // Torch light: warm pools on the wall.
    const int torches[][2] = {{60, 120}, {230, 90}, {380, 90}, {500, 40}, {120, 330}, {340, 300}, {560, 360}};
    for (const auto& t : torches) {
        for (int y = t[1] - 70; y < t[1] + 70; ++y)
            for (int x = t[0] - 70; x < t[0] + 70; ++x) {
                const double d = std::hypot(x - t[0], y - t[1]);
                if (d > 70 || x < 0 || y < 0 || x >= kTortureWidth || y >= kTortureHeight) continue;
                const int s = (c.get(x, y) & 15) + static_cast<int>(4.0 * (1.0 - d / 70.0));
                if (d < 60) c.set(x, y, reward_shade(d < 8 ? kYellow : kOrange, std::min(s, 12)));
            }
        c.fill_rect(t[0] - 2, t[1] + 6, 5, 16, reward_shade(kEarth, 4));
    }
    // The doorways: a stone frame and a black recess.
    for (int d = 0; d < 9; ++d) {
        const DoorwayRect r = reward_doorway(d);
        const int ox = kRewardDoorPlaces[d].draw_x, oy = kRewardDoorPlaces[d].draw_y;
        const DoorwayRect frame{r.x - 5, r.y - 5, r.w + 10, r.h + 10};
        for (int y = frame.y; y < frame.y + frame.h; ++y)
            for (int x = frame.x; x < frame.x + frame.w; ++x) {
                if (reward_in_arch(r, x, y))
                    c.set(ox + x, oy + y, 0);
                else if (reward_in_arch(frame, x, y))
                    c.set(ox + x, oy + y, reward_shade(kGrey, 6 + static_cast<int>(reward_mix(x, y) % 3)));
            }
    }
    return c;
}

// A door's frame f (1 shut .. 12 wide open): the wooden door swings on its left hinge, its
// visible width shrinking; behind it the chamber glows red with hanging chains.
Canvas reward_door_frame(int d, int f) {
    const DoorwayRect r = reward_doorway(d);
    Canvas c(r.x + r.w, r.y + r.h, kDoorClear);
    const double open = f <= 1 ? 0.0 : (f - 1) / static_cast<double>(kDoorFrames - 1);
    const int panel = std::max(4, static_cast<int>(std::lround(r.w * (1.0 - 0.85 * open))));
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (!reward_in_arch(r, x, y)) continue;
            const int lx = x - r.x, ly = y - r.y;
            if (lx < panel) {
                // Planks with iron bands; the swung part darkens with the angle.
                const int plank = lx * 5 / std::max(1, panel);
                const bool seam = panel > 12 && (lx * 5) % std::max(1, panel) < 5;
                const bool band = (ly % 40) < 4;
                int s = 9 - static_cast<int>(open * 5) + static_cast<int>(reward_mix(plank, ly / 3) % 2);
                if (seam) s -= 3;
                c.set(x, y, band ? reward_shade(kGrey, 4 + (lx % 6 == 0 ? 4 : 0)) : reward_shade(kEarth, s));
            } else {
                // The chamber: a red glow rising from below, chains every 14 pixels.
                const int glow = 3 + ly * 9 / std::max(1, r.h) + static_cast<int>(reward_mix(lx, ly) % 2);
                const bool chain = lx % 14 == 7 && (ly % 6) < 4 && ly < r.h * 2 / 3;
                c.set(x, y, chain ? reward_shade(kGrey, 8) : reward_shade(kRed, glow));
            }
        }
    // The handle on the door's free edge, while the door shows its face.
    if (f < 8) {
        const int hx = r.x + panel - 8, hy = r.y + r.h / 2;
        c.fill_rect(hx, hy - 3, 4, 7, reward_shade(kGold, 12));
    }
    return c;
}

// The pointer: a clawed hand pointing up-left, its tip at (0, 0).
Canvas reward_pointer_sprite() {
    Canvas c(24, 28, kDoorClear);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool arrow = x <= y * 2 / 3 + 1 && x >= 0 && y < 18 && x <= 12;
            const bool palm = y >= 14 && y < 28 && x >= 4 && x < 18;
            if (arrow || palm) c.set(x, y, reward_shade(kSkin, 10 - y / 5));
        }
    // An outline and claws.
    Canvas out = c;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 24; ++x) {
            if (c.get(x, y, kDoorClear) != kDoorClear) continue;
            const bool edge = c.get(x - 1, y, kDoorClear) != kDoorClear || c.get(x + 1, y, kDoorClear) != kDoorClear ||
                              c.get(x, y - 1, kDoorClear) != kDoorClear || c.get(x, y + 1, kDoorClear) != kDoorClear;
            if (edge) out.set(x, y, 0);
        }
    for (int k = 0; k < 3; ++k) out.fill_rect(6 + 4 * k, 26, 2, 2, reward_shade(kYellow, 14));
    out.set(0, 0, reward_shade(kYellow, 15));
    return out;
}

bool write_reward(const Context& ctx) {
    const auto ldata = ctx.installed / "LDATA";
    const Palette& pal = game_palette();
    if (!write_file(ldata / "TORTURE.PAL", pal.data(), pal.size())) return false;
    const Canvas picture = torture_picture();
    std::vector<uint8_t> raw(static_cast<size_t>(kTortureWidth) * kTortureHeight);
    for (int y = 0; y < kTortureHeight; ++y) std::copy(picture.row(y), picture.row(y) + kTortureWidth, raw.begin() + y * kTortureWidth);
    if (!write_file(ldata / "TORTURE.RAW", raw)) return false;
    for (int d = 0; d < 9; ++d) {
        SpriteSheet sheet;
        sheet.add_empty();
        for (int f = 1; f <= kDoorFrames; ++f) sheet.add(reward_door_frame(d, f), kDoorClear);
        char name[16];
        std::snprintf(name, sizeof name, "DOOR%02d", d + 1);
        if (!sheet.write(ldata / (std::string(name) + ".DAT"), ldata / (std::string(name) + ".TAB"))) return false;
    }
    SpriteSheet pointer;
    pointer.add_empty();
    pointer.add(reward_pointer_sprite(), kDoorClear);
    return pointer.write(ldata / "FRONTTOR.DAT", ldata / "FRONTTOR.TAB");
}

} // namespace

MKDATA_WRITER("reward", write_reward);

namespace sound {

// Door n's loop (1..9, effects samples 200..208): one second of what lies behind it, every part
// whole cycles or enveloped to silence at the ends, so that it loops without a seam: a low drone,
// a groaning voice whose pitch sways, the clank of chains at a door's own rhythm and a crackle of
// fire.
std::vector<double> door_loop(int n) {
    constexpr int rate = 22050;
    const size_t len = rate;
    std::vector<double> s(len);
    Noise noise(static_cast<uint32_t>(n) * 48271u);
    const double drone = 40.0 + 5.0 * n;     // Hz, whole cycles in a second
    const double voice = 110.0 + 17.0 * n;   // Hz
    const int clanks = 1 + n % 3;            // chain clanks a second
    double low = 0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.35 * std::sin(2 * M_PI * drone * t) + 0.15 * std::sin(2 * M_PI * drone * 2 * t);
        // The groan: a vibrato of whole cycles, swelling twice a second.
        const double sway = 0.04 * std::sin(2 * M_PI * 5 * t);
        const double swell = 0.5 - 0.5 * std::cos(2 * M_PI * (1 + n % 2) * t);
        v += 0.3 * swell * std::sin(2 * M_PI * voice * t + voice / 5 * sway);
        // Clanks: a bright decaying ring at each beat, faded before the next.
        const double beat = std::fmod(t * clanks, 1.0);
        v += 0.4 * std::exp(-beat * 30.0) * std::sin(2 * M_PI * (900 + 70 * n) * beat) * (1.0 - beat);
        // Crackle: filtered noise, windowed to nothing at the loop's ends.
        low += 0.3 * (noise.value() - low);
        v += 0.12 * low * std::sin(M_PI * t) * ((noise.next() & 63) == 0 ? 3.0 : 1.0);
        s[i] = v;
    }
    return s;
}

} // namespace sound

} // namespace mkdata
