// The creature sprite file DATA\creature.kvp and its frame table DATA\creature.tab.
//
// Graphics 0..981 name animations; graphic g's frames follow one another in the table in
// the layout of game/render/things_layout.h (the view's first-frame table is that layout's
// running sum). A five-view graphic stores view v's frame f at first + v x frames + f;
// views 0..4 run from the front (facing the viewer) over the right side (view 2) to the
// back (view 4). What the graphics show:
// - creature kind k (1..31): its eight animations (stand, walk, hurt, held in the hand,
//   attack, cast or work, drag, rest), 130 frames a kind;
// - 112 and 113: the large and the small flame, drawn over burning objects through the
//   tint tables: their pixels are tint table numbers (1 + 8 x tint + amount), not colours;
// - 819 and 820: the chicken walking and standing;
// - the hand (781..787) as a hand; every other graphic a plain token (the heart 941 and 943
//   among them).
// 9149 frames in all; the table has one record more, whose offset is the file's length.
//
// A frame record (16 bytes): u32 offset of the pixels in creature.kvp, u8 cropped width and
// height, u8 full width and height, u8 view layout (0 one view, 2 five views) and u8 frames
// per view (first frame of a graphic only), u8 crop x and y, s16 anchor x and y (the full
// box's top-left corner from the thing's position: centred, feet at the position). The
// pixels are the run-length lines of the library's sprites over the cropped box.
#include "game/render/things_layout.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mkdata {
namespace {

// Paints the game's creature, object and hand sprites from simple shapes and packs them into two
// byte buffers that become the two files. The driver takes the shared layout, checks it, then
// walks graphics, views and frames in that order; a frame gets its own canvas, filled with the
// clear colour, which a painter fills from a pose (what the body does) and a facing (which side
// shows). The frame is then cropped, encoded and appended to both buffers together, so a record's
// position in the table is its frame number. Changing the order of the loops renumbers the
// sprites. The value 255 marks an undrawn pixel, so no painter may use it as a colour.
constexpr uint8_t kCreaturesClear = 255;
constexpr int kGraphicCount = things_layout::kGraphics;
// Compared with the sum of the shared layout before anything is painted, and used to size the
// table. Adding frames to the layout without changing this number makes the writer stop with an
// error.
constexpr int kFrameCount = 9149;
constexpr int kKinds = things_layout::kKinds;
constexpr double kPi = 3.14159265358979323846;

// ---- Layout -----------------------------------------------------------------------------

using things_layout::kAttack;
using things_layout::kCast;
using things_layout::kDrag;
using things_layout::kHeld;
using things_layout::kHurt;
using things_layout::kRest;
using things_layout::kStand;
using things_layout::kWalk;

// Selects the painter and the canvas size in draw_frame. Token is the fallback: graphic_layout
// starts with it everywhere and then overwrites the graphics that have a painter of their own.
enum class What { kCreature, kFlame, kChicken, kHand, kToken };

// The plan for one graphic. The view flag, frame count and first frame are copied from the shared
// layout and decide the numbering; the other fields only decide what gets painted, and kind and
// anim change meaning with the painter.
struct Graphic {
    What what;
    int kind; // creature kind, or the flame size (0 large)
    int anim; // creature animation, chicken 0 stand / 1 walk
    bool five_views;
    int frames; // per view
    int first;  // first frame
};

// Fills the table in passes: first each graphic becomes a token with its real frame counts, then
// the known ranges are relabelled. The relabelling leaves frames and first alone, so changing who
// paints a graphic can't shift the frame numbers after it.
std::vector<Graphic> graphic_layout() {
    constexpr auto shapes = things_layout::shapes();
    constexpr auto first = things_layout::first_frames();
    std::vector<Graphic> g(kGraphicCount);
    for (int i = 0; i < kGraphicCount; ++i)
        g[i] = {What::kToken, 0, 0, shapes[size_t(i)].five_views, shapes[size_t(i)].frames, first[size_t(i)]};
    // Kinds count from 1, so entry 0 of the looks table is not reached from here. The eight
    // animations of a kind sit side by side from its base, and the offset from the base is the
    // animation number that pose_of switches on.
    for (int k = 1; k <= kKinds; ++k)
        for (int a = 0; a < things_layout::kAnims; ++a) {
            Graphic& x = g[things_layout::creature_base(k) + a];
            x.what = What::kCreature;
            x.kind = k;
            x.anim = a;
        }
    g[112].what = g[113].what = What::kFlame;
    // Graphic 112 keeps the initial kind 0 and becomes the large flame; 113 gets kind 1 and with
    // it the smaller canvas and shape.
    g[113].kind = 1;
    for (int i = 781; i <= 787; ++i) g[i].what = What::kHand;
    g[819].what = g[820].what = What::kChicken;
    // Graphic 820 keeps animation 0 and stands. This value reaches draw_chicken as its walking
    // flag.
    g[819].anim = 1;
    return g;
}

// ---- Painting ---------------------------------------------------------------------------

uint8_t creatures_shade(uint8_t ramp, int level) {
    // The clamp keeps computed light levels inside the ramp: level 17 becomes ramp + 15 and level
    // -2 becomes ramp + 1. Entry 0 of a ramp is not used. A ramp starting at 240 would give 255 at
    // level 15, which is the clear marker, so ramps have to start lower.
    return static_cast<uint8_t>(ramp + std::clamp(level, 1, 15));
}

// Drawing tools over a borrowed canvas, which must outlive the Painter. Positions are fractional,
// y grows downwards, and pixel (x, y) has its centre at (x + 0.5, y + 0.5). There is no blending:
// later shapes overwrite earlier ones, so the painters work from back to front. Nothing is clipped
// here; positions outside the canvas are passed to its set as they are.
struct Painter {
    Canvas& c;

    void disc(double cx, double cy, double r, uint8_t colour) const { ellipse(cx, cy, r, r, colour); }
    void ellipse(double cx, double cy, double rx, double ry, uint8_t colour) const {
        // A zero radius would divide by zero below. Callers may therefore pass radii that shrink
        // to nothing and simply get no pixels.
        if (rx <= 0 || ry <= 0) return;
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
            for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx));
                 ++x) {
                // The offset is scaled so that the ellipse becomes a unit circle, tested at the
                // pixel's centre. A very small disc can miss all centres: with radius 0.3 at x =
                // 10.0 the nearest centres, 9.5 and 10.5, are both too far away and nothing is
                // painted.
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) c.set(x, y, colour);
            }
    }
    // A lit ellipse: a dark rim, lighter towards the upper left.
    void body(double cx, double cy, double rx, double ry, uint8_t ramp, int base = 9) const {
        if (rx <= 0 || ry <= 0) return;
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
            for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx));
                 ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d > 1.0) continue;
                // An estimate of the depth below the edge in pixels, using the smaller radius.
                // With radii 8 and 11, a pixel at d = 0.81 has depth 0.1 x 8 = 0.8 and belongs to
                // the dark rim; at d = 0.64 it is 1.6 and gets lit. A body with a radius below one
                // pixel is all rim.
                const double rim = std::min(rx, ry) * (1.0 - std::sqrt(d));
                // The light falls from the upper left. With base 9, an inner pixel at dx = dy =
                // -0.6 gets 9 + 3 = 12 and its opposite at +0.6 gets 6. The added light is at most
                // 4, so bases up to 11 stay within the ramp without clamping.
                const int level = rim < 1.0 ? 3 : base + static_cast<int>(std::lround(-2.5 * dx - 2.5 * dy));
                c.set(x, y, creatures_shade(ramp, level));
            }
    }
    void line(double x0, double y0, double x1, double y1, double r, uint8_t colour) const {
        const double len = std::hypot(x1 - x0, y1 - y0);
        // Stamps discs about half a pixel apart so that thick lines have no gaps: length 10 gives
        // 20 steps and 21 discs. The minimum of one step keeps t defined when both ends coincide,
        // as a limb of no length would.
        const int steps = std::max(1, static_cast<int>(len * 2));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, colour);
        }
    }
    void triangle(double x0, double y0, double x1, double y1, double x2, double y2, uint8_t colour) const {
        const int minx = static_cast<int>(std::floor(std::min({x0, x1, x2})));
        const int maxx = static_cast<int>(std::ceil(std::max({x0, x1, x2})));
        const int miny = static_cast<int>(std::floor(std::min({y0, y1, y2})));
        const int maxy = static_cast<int>(std::ceil(std::max({y0, y1, y2})));
        // Tells by its sign on which side of the line from a to b the point p lies; zero means on
        // the line.
        auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
            return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        };
        for (int y = miny; y <= maxy; ++y)
            for (int x = minx; x <= maxx; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double a = edge(x0, y0, x1, y1, px, py), b = edge(x1, y1, x2, y2, px, py),
                             d = edge(x2, y2, x0, y0, px, py);
                // Accepts both winding orders. The painters mirror shapes by multiplying x offsets
                // with -1, which reverses the order of the corners; testing one sign only would
                // lose the mirrored half. Points on an edge count as inside, so two triangles
                // sharing an edge leave no seam.
                if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) c.set(x, y, colour);
            }
    }
};

// ---- Creature kinds -------------------------------------------------------------------

enum Shape { kHumanoid, kBeast, kBlob, kInsect, kSpider, kFloater, kSerpent };
// Bits to be combined in one Look. A painter reads only those it knows: the humanoid reads the
// whole set, the beast wings, tail and horns, the blob horns, the insect wings and the floater
// glow. Giving a beast a sword therefore changes nothing. Bulky and thin alter proportions instead
// of adding a part; bulky wins where both could apply to the width.
enum Feature : uint32_t {
    kHat = 1u << 0,
    kBeard = 1u << 1,
    kHorns = 1u << 2,
    kWings = 1u << 3,
    kTail = 1u << 4,
    kStaff = 1u << 5,
    kSword = 1u << 6,
    kAxe = 1u << 7,
    kShield = 1u << 8,
    kBow = 1u << 9,
    kRobe = 1u << 10,
    kHood = 1u << 11,
    kCrest = 1u << 12,
    kCape = 1u << 13,
    kHelmet = 1u << 14,
    kBulky = 1u << 15,
    kThin = 1u << 16,
    kTusks = 1u << 17,
    kPick = 1u << 18,
    kGlow = 1u << 19,
};

// The appearance of one creature kind, filled in by position in the table below, so the order of
// the fields matters. The painters turn size into their drawing unit, and creature_box turns it
// into the canvas, eight pixels taller. The three colours are ramp starts for creatures_shade, not
// finished colours.
struct Look {
    Shape shape;
    int size; // box height
    uint8_t body, skin, accent;
    uint32_t features;
};

// Kinds 1..31 in the game's order (index 0 unused).
const Look kLooks[kKinds + 1] = {
    {kHumanoid, 64, kGrey, kSkin, kGrey, 0},
    {kHumanoid, 64, kBlue, kSkin, kYellow, kHat | kBeard | kStaff | kRobe},       // wizard
    {kHumanoid, 64, kEarth, kSkin, kRock, kAxe | kBulky},                         // barbarian
    {kHumanoid, 64, kDarkGreen, kSkin, kEarth, kBow | kHood},                     // archer
    {kHumanoid, 64, kOrange, kSkin, kGold, kRobe},                                // monk
    {kHumanoid, 48, kRed, kSkin, kGrey, kBeard | kPick | kHelmet},                // dwarf
    {kHumanoid, 64, kGrey, kGrey, kRed, kShield | kSword | kHelmet | kCrest},     // knight
    {kHumanoid, 80, kGold, kSkin, kPurple, kStaff | kCrest | kCape | kBulky},     // avatar
    {kHumanoid, 48, kEarth, kSkin, kYellow, kPick | kHelmet | kGlow},             // tunneller
    {kHumanoid, 64, kPurple, kGreen, kNight, kHat | kRobe},                       // witch
    {kHumanoid, 88, kEarth, kSkin, kRock, kAxe | kBulky | kBeard},                // giant
    {kHumanoid, 40, kCyan, kSkin, kYellow, kWings | kThin | kGlow},               // fairy
    {kHumanoid, 60, kNight, kSkin, kGrey, kHood | kSword | kThin},                // thief
    {kHumanoid, 64, kRed, kSkin, kNight, kSword | kHelmet | kCrest},              // samurai
    {kHumanoid, 80, kRed, kRed, kNight, kHorns | kWings | kTail | kBulky | kAxe}, // horned reaper
    {kHumanoid, 64, kGrey, kGrey, kNight, kThin | kSword | kShield},              // skeleton
    {kHumanoid, 60, kGreen, kGreen, kEarth, kBulky | kAxe},                       // troll
    {kBeast, 80, kDarkGreen, kDarkGreen, kYellow, kWings | kTail | kHorns},       // dragon
    {kBeast, 48, kOrange, kOrange, kRed, kTail | kHorns},                         // demon spawn
    {kInsect, 40, kNight, kNight, kBlue, kWings},                                 // fly
    {kHumanoid, 64, kNight, kPurple, kRed, kCape | kThin},                        // mistress
    {kHumanoid, 64, kPurple, kSkin, kCyan, kHood | kStaff | kRobe | kGlow},       // sorcerer
    {kBlob, 80, kYellow, kYellow, kRed, kHorns},                                  // bile demon
    {kHumanoid, 44, kRed, kRed, kYellow, kHorns | kTail | kPick | kThin},         // imp
    {kInsect, 40, kEarth, kEarth, kOrange, 0},                                    // beetle
    {kHumanoid, 64, kNight, kGrey, kRed, kCape},                                  // vampire
    {kSpider, 48, kNight, kNight, kRed, 0},                                       // spider
    {kBeast, 56, kLava, kLava, kYellow, kTail},                                   // hell hound
    {kFloater, 60, kCyan, kCyan, kBlue, 0},                                       // ghost
    {kSerpent, 72, kPurple, kPurple, kGreen, 0},                                  // tentacle
    {kHumanoid, 64, kDarkGreen, kGreen, kRock, kTusks | kAxe | kBulky},           // orc
    {kFloater, 44, kWater, kCyan, kCyan, kGlow},                                  // floating spirit
};

// How a frame is posed.
struct Pose {
    double bob = 0;    // body raised (pixels, up)
    double stride = 0; // leg swing -1..1
    double arm = 0;    // weapon arm swing -1 (back) .. 1 (forward, struck)
    double raise = 0;  // both arms raised 0..1
    double lean = 0;   // forward lean 0..1
    bool held = false;
    bool rest = false;
    bool hurt = false;
    double flap = 0; // wing phase -1..1
    double glow = 0; // 0..1
};

// Turns an animation and a frame into limb positions, starting from a neutral pose. t runs from 0
// up to but not including 1, so a cycle doesn't show its first frame twice. Hurt, held, drag and
// rest set constants; within them only flap changes, so a figure that ignores flap has identical
// frames there.
Pose pose_of(int anim, int frame, int frames) {
    Pose p;
    const double t = static_cast<double>(frame) / std::max(frames, 1);
    const double wave = std::sin(2 * kPi * t);
    p.flap = std::sin(2 * kPi * t + 0.5);
    switch (anim) {
        case kStand: p.bob = frame % 3 == 1 ? 1 : 0; break;
        case kWalk:
            p.stride = wave;
            // The body is highest as the legs pass each other and lowest at full stride: at t = 0
            // the stride is 0 and the bob 2, at t = 0.25 the stride is 1 and the bob 0. This gives
            // two bounces for one leg cycle.
            p.bob = std::fabs(std::cos(2 * kPi * t)) * 2;
            // The arm swings against the leg. Its peak of 0.4 doesn't pass the thresholds above
            // which the beast and insect painters show their strike effect, so walking doesn't
            // trigger it.
            p.arm = -0.4 * wave;
            break;
        case kHurt:
            p.hurt = true;
            // A negative lean tips the figure backwards, away from its facing.
            p.lean = -0.4;
            p.raise = 0.3;
            break;
        case kHeld:
            p.held = true;
            p.raise = 1;
            p.stride = 0.5;
            break;
        case kAttack:
            // Swings from drawn back towards struck. With six frames the arm goes from -0.8 over
            // 0.1 at frame 3 to 0.7 at frame 5; the full 1 isn't reached because t stays below 1.
            p.arm = -0.8 + 1.8 * t;
            p.lean = 0.3 * t;
            p.stride = 0.3;
            break;
        case kCast:
            p.raise = 0.4 + 0.6 * std::sin(kPi * t);
            // The offset lets the glow start at about 0.31 on the first frame instead of at
            // nothing. It falls to zero at t = 0.9 and is negative after that, so painters that
            // use it as a radius need a test or a positive base.
            p.glow = std::sin(kPi * (t + 0.1));
            break;
        case kDrag:
            p.lean = 0.6;
            p.stride = 0.6;
            p.arm = -0.6;
            break;
        case kRest: p.rest = true; break;
        default: break;
    }
    return p;
}

// The view's facing: side 0 (front or back) .. 1 (right side), front 1 (front) .. -1 (back).
struct Facing {
    double side, front;
};

// Each view turns the figure by 45 degrees: view 0 gives side 0 and front 1, view 1 gives 0.71 and
// 0.71, view 2 gives side 1 and front about 0, view 3 gives 0.71 and -0.71, view 4 front -1. The
// painters' limits rest on these values: front below -0.3 means views 3 and 4, side above 0.9 only
// view 2, side above 0.3 views 1 to 3.
Facing facing_of(int view) {
    const double a = kPi * view / 4.0;
    return {std::sin(a), std::cos(a)};
}

void draw_face(const Painter& p, double hx, double hy, double r, const Facing& f, uint8_t eye_ramp) {
    // The two back views show no face.
    if (f.front < -0.3) return;
    const double ex = hx + f.side * r * 0.45;
    // Turning sideways moves the eyes towards the facing side and together: from the front they
    // stand 0.42 r to either side, in the side view about 0.1 r, where only the near one is drawn.
    const double sep = r * 0.42 * (1.0 - 0.75 * f.side);
    const uint8_t white = creatures_shade(kGrey, 14), pupil = creatures_shade(kNight, 1);
    // The lower limit keeps eyes visible on small heads. A head of radius 3.75 would give 0.83 and
    // gets 1.
    const double er = std::max(1.0, r * 0.22);
    for (int s : {-1, 1}) {
        if (f.side > 0.9 && s < 0) continue;
        const double x = ex + s * sep;
        p.disc(x, hy - r * 0.1, er, white);
        p.disc(x + f.side * er * 0.4, hy - r * 0.1, std::max(0.6, er * 0.55), pupil);
    }
    (void)eye_ramp;
}

void draw_wings(const Painter& p, double cx, double cy, double span, double flap, uint8_t ramp,
                const Facing& f) {
    const double lift = flap * span * 0.35;
    for (int s : {-1, 1}) {
        // Perspective for the wings: a turn shortens both, and the far one again. With span 16
        // both reach 16 from the front, while in the side view the near one reaches 6.4 and the
        // far one 3.8.
        const double w = span * (1.0 - 0.6 * f.side) * (s > 0 ? 1.0 : (f.side > 0.5 ? 0.6 : 1.0));
        // In side views the tips also trail to the left, behind a creature that faces right. A
        // positive flap lifts them, since y grows downwards. Whether wings lie over or under the
        // body depends on when the caller draws them.
        const double tipx = cx + s * w - f.side * span * 0.3, tipy = cy - span * 0.5 - lift;
        p.triangle(cx, cy - span * 0.1, tipx, tipy, cx + s * w * 0.6, cy + span * 0.35,
                   creatures_shade(ramp, 11));
        p.line(cx, cy - span * 0.1, tipx, tipy, 0.6, creatures_shade(ramp, 4));
    }
}

// Draws a held item in the right hand at (x, y).
void draw_weapon(const Painter& p, const Look& look, double x, double y, double u, double arm,
                 const Facing& f) {
    // Only the straight back view mirrors the swing. The angled back view still has its side
    // towards the right and swings like the front views.
    const double dir = f.side > 0.3 ? 1 : (f.front >= 0 ? 1 : -1);
    // Arm 1 turns the item about 69 degrees from upright, nearly level. (dx, dy) is the unit
    // vector along the shaft, and (-dy, dx) lies across it, which the sword guard and the pick
    // head use.
    const double ang = -kPi / 2 + arm * 1.2 * dir; // straight up when arm is 0
    const double dx = std::cos(ang), dy = std::sin(ang);
    // The chain is also a priority: a look with several items shows the first match only, so a
    // staff hides a sword. A shield isn't in the chain, because draw_humanoid paints it and it can
    // go with a weapon.
    if (look.features & kStaff) {
        p.line(x, y + 6 * u, x + dx * 20 * u, y + dy * 20 * u, 0.8 * u, creatures_shade(kEarth, 6));
        p.disc(x + dx * 20 * u, y + dy * 20 * u, 2.2 * u, creatures_shade(look.accent, 13));
    } else if (look.features & kSword) {
        p.line(x, y, x + dx * 16 * u, y + dy * 16 * u, 0.7 * u, creatures_shade(kGrey, 13));
        p.line(x - dy * 3 * u, y + dx * 3 * u, x + dy * 3 * u, y - dx * 3 * u, 0.6 * u,
               creatures_shade(kGold, 9));
    } else if (look.features & kAxe) {
        const double hx = x + dx * 14 * u, hy = y + dy * 14 * u;
        p.line(x, y, hx, hy, 0.8 * u, creatures_shade(kEarth, 6));
        p.ellipse(hx + dir * 2.5 * u, hy, 3.5 * u, 4.5 * u, creatures_shade(kGrey, 12));
    } else if (look.features & kPick) {
        const double hx = x + dx * 11 * u, hy = y + dy * 11 * u;
        p.line(x, y, hx, hy, 0.7 * u, creatures_shade(kEarth, 7));
        p.line(hx - dy * 5 * u, hy + dx * 5 * u, hx + dy * 5 * u, hy - dx * 5 * u, 0.7 * u,
               creatures_shade(kGrey, 11));
    } else if (look.features & kBow) {
        // The bow is a parabola: 3 units out at the middle (t = 0) and 0 at the ends, where it
        // meets the string. It stays upright and ignores the arm's angle.
        for (int i = -6; i <= 6; ++i) {
            const double t = i / 6.0;
            p.disc(x + dir * (3 * u - 3 * u * t * t), y + t * 9 * u, 0.6 * u, creatures_shade(kEarth, 8));
        }
        p.line(x, y - 9 * u, x, y + 9 * u, 0.3, creatures_shade(kGrey, 13));
    }
}

void draw_humanoid(const Painter& p, const Look& look, const Pose& pose, const Facing& f, double gx,
                   double gy) {
    // One unit is one pixel for a creature of size 64, and the figure is built upwards from the
    // feet. For a standing one of that size seen from the front, the hip is at gy - 15, the torso
    // centre at gy - 24 and the head centre at gy - 38. A change to the leg length therefore moves
    // everything above it.
    const double u = look.size / 64.0;
    const bool bulky = look.features & kBulky, thin = look.features & kThin;
    const double width = bulky ? 1.3 : thin ? 0.75 : 1.0;
    const double leg = 15 * u;
    const double hip = gy - leg - pose.bob * u - (pose.held ? 6 * u : 0);
    const double torso_rx = 8 * u * width * (1.0 - 0.3 * f.side), torso_ry = 11 * u;
    // Leaning is shown only when some of the side is visible; from straight ahead or behind it
    // would look like a sideways shift.
    const double lean = pose.lean * 5 * u * (f.side > 0.3 ? 1 : 0);
    const double tx = gx + lean, ty = hip - torso_ry + 2 * u;
    const double head_r = 6 * u * (bulky ? 1.1 : 1.0);
    const double hx = tx + lean * 0.5 + f.side * 1.5 * u, hy = ty - torso_ry - head_r + 3 * u;
    const uint8_t legc = creatures_shade(look.body, 5), skin = look.skin;

    // Lying down replaces the rest of the painter: features and facing are ignored, so the resting
    // figure looks the same in the five views.
    if (pose.rest) {
        // Lying down: body and head along the ground.
        p.body(gx, gy - 5 * u, 20 * u * width, 5 * u, look.body);
        p.body(gx + 18 * u, gy - 6 * u, head_r, head_r * 0.9, skin, 10);
        return;
    }
    // Wings and a cape seen from the front lie behind the body.
    if ((look.features & kWings) && f.front >= -0.3) draw_wings(p, tx, ty, 16 * u, pose.flap, look.accent, f);
    // Drawn before the body in views 0 and 1 and after it in views 2 to 4. Wings switch one view
    // later: in the pure side view they still lie behind the body while the cape lies over it.
    if ((look.features & kCape) && f.front > 0.2)
        p.triangle(tx - torso_rx * 1.2, ty - torso_ry * 0.6, tx + torso_rx * 1.2, ty - torso_ry * 0.6, tx,
                   gy - 2 * u, creatures_shade(look.accent, 5));
    if (look.features & kTail) {
        // The tail points left, away from the facing, in the turned views, and right in the
        // straight front and back views, where it has no natural side.
        const double tail_dir = f.side > 0.3 ? -1 : 1;
        p.line(tx, hip, tx + tail_dir * 12 * u, hip + 4 * u - pose.stride * 2 * u, 1.2 * u,
               creatures_shade(look.body, 6));
        p.disc(tx + tail_dir * 12 * u, hip + 4 * u - pose.stride * 2 * u, 2 * u,
               creatures_shade(look.accent, 8));
    }

    // Legs: apart from the front, swinging seen from the side.
    const double sep = 4 * u * width * (1.0 - 0.8 * f.side);
    for (int s : {-1, 1}) {
        // The stride appears in two ways. With the side visible the feet move along the ground in
        // opposite directions. In the straight front and back views swing is zero and a foot is
        // lifted instead, one at a time because the negative half is cut off.
        const double swing = s * pose.stride * 6 * u * f.side;
        const double lift = f.side < 0.5 ? std::max(0.0, s * pose.stride) * 3 * u : 0;
        // A held creature's feet hang from the raised hip; a standing one's stay on the ground
        // while the hip bobs.
        const double fx = gx + s * sep + swing, fy = (pose.held ? hip + leg : gy) - lift;
        p.line(gx + s * sep, hip, fx, fy - 1.5 * u, 2.2 * u * width,
               s < 0 ? creatures_shade(look.body, 4) : legc);
        p.ellipse(fx + 1.2 * u * f.side, fy - 1 * u, 2.6 * u, 1.5 * u, creatures_shade(kEarth, 4));
    }
    // The body, robed or plain.
    if (look.features & kRobe) {
        // Two triangles together form the skirt, narrow at the chest and wide at the hem. They go
        // over the finished legs and under the torso; drawn earlier, the legs would show through
        // the robe.
        p.triangle(tx - torso_rx * 0.9, ty - torso_ry * 0.5, tx + torso_rx * 0.9, ty - torso_ry * 0.5,
                   tx - torso_rx * 1.5 - pose.stride * 2 * u * f.side, gy - 1 * u,
                   creatures_shade(look.body, 7));
        p.triangle(tx + torso_rx * 0.9, ty - torso_ry * 0.5, tx - torso_rx * 1.5, gy - 1 * u,
                   tx + torso_rx * 1.5 + pose.stride * 2 * u * f.side, gy - 1 * u,
                   creatures_shade(look.body, 8));
    }
    p.body(tx, ty, torso_rx, torso_ry, look.body);
    if (look.features & kShield) {
        // In turned views the shield sits across the chest, otherwise at the left side. The two
        // back views omit it, as the body would hide it.
        const double sx = tx - (f.side > 0.3 ? -torso_rx * 0.4 : torso_rx * 1.1);
        if (f.front > -0.3) p.body(sx, ty, 5 * u, 7 * u, look.accent, 8);
    }
    // Arms: the left one plain, the right one holds the weapon and swings with it.
    const double shoulder = ty - torso_ry * 0.6;
    const double reach = 12 * u * (thin ? 0.9 : 1.0);
    for (int s : {-1, 1}) {
        const double ax = tx + s * torso_rx * 0.95 * (1.0 - 0.5 * f.side);
        // With a sword or an axe the free arm rises only 60 percent as far as the weapon arm.
        const double up = pose.raise * (s > 0 || !(look.features & (kSword | kAxe)) ? 1 : 0.6);
        const double swing = s > 0 ? pose.arm : -pose.arm * 0.5;
        // The 0.2 leaves a little of the swing visible in the front and back views, where the side
        // is zero.
        const double hx2 = ax + s * 3 * u * (1.0 - f.side) + swing * 6 * u * (f.side + 0.2);
        // The hand hangs 12 units below the shoulder at rest. Raised by 0.3 it is 5.5 below, and
        // fully raised 9.6 above, since 1 - 1.8 = -0.8.
        const double hy2 = shoulder + reach * (1.0 - 1.8 * up) - std::fabs(swing) * 3 * u;
        p.line(ax, shoulder, hx2, hy2, 1.7 * u * width, creatures_shade(look.body, s < 0 ? 6 : 8));
        p.disc(hx2, hy2, 1.8 * u, creatures_shade(skin, 10));
        // The right arm comes second in the loop, so its weapon covers the torso and both arms,
        // while the head painted afterwards covers the weapon.
        if (s > 0) draw_weapon(p, look, hx2, hy2, u, pose.arm, f);
    }
    // The head.
    p.body(hx, hy, head_r, head_r, skin, 10);
    // This part of the hood covers the whole head. The smaller skin ellipse after the helmet opens
    // the face again, and draw_face must follow that one or the eyes would be painted over.
    if (look.features & kHood)
        p.body(hx - f.side * 1.0 * u, hy - 1.5 * u, head_r * 1.15, head_r * 1.0, look.body, 7);
    if (look.features & kHelmet) p.body(hx, hy - head_r * 0.45, head_r * 1.05, head_r * 0.65, kGrey, 10);
    if (look.features & kHood)
        p.body(hx + f.side * 1.5 * u, hy + 0.5 * u, head_r * 0.75, head_r * 0.7, skin, 9);
    draw_face(p, hx, hy, head_r, f, look.accent);
    if (look.features & kBeard && f.front > -0.3)
        p.triangle(hx - head_r * 0.7 + f.side * 2 * u, hy + head_r * 0.3, hx + head_r * 0.7 + f.side * 2 * u,
                   hy + head_r * 0.3, hx + f.side * 3 * u, hy + head_r * 1.8, creatures_shade(kGrey, 13));
    if (look.features & kTusks && f.front > -0.3)
        for (int s : {-1, 1})
            p.line(hx + s * 2 * u + f.side * 2 * u, hy + 3 * u, hx + s * 3 * u, hy + 0.5 * u, 0.6 * u,
                   creatures_shade(kGrey, 14));
    if (look.features & kHat)
        p.triangle(hx - head_r * 1.4, hy - head_r * 0.5, hx + head_r * 1.4, hy - head_r * 0.5,
                   hx - f.side * 3 * u, hy - head_r * 3.2, creatures_shade(look.accent, 9));
    if (look.features & kHorns)
        for (int s : {-1, 1}) {
            if (f.side > 0.9 && s < 0) continue;
            p.triangle(hx + s * head_r * 0.4, hy - head_r * 0.6, hx + s * head_r * 0.9, hy - head_r * 0.4,
                       hx + s * head_r * 1.3, hy - head_r * 1.9, creatures_shade(kGrey, 13));
        }
    if (look.features & kCrest)
        p.ellipse(hx, hy - head_r * 1.2, 1.5 * u + 1.5 * u * (1 - f.side), 3 * u,
                  creatures_shade(look.accent, 11));
    // Only the casting pose sets a glow. The test for a positive value drops the light at the end
    // of the cast, where the sine has reached zero or gone below it.
    if (look.features & kGlow && pose.glow > 0)
        p.disc(tx + torso_rx * 1.3, shoulder - 6 * u, 1 + 3 * u * pose.glow, creatures_shade(kYellow, 14));
    // Seen from behind, the wings are nearest to the viewer, so they come after the body and head
    // here instead of before.
    if ((look.features & kWings) && f.front < -0.3) draw_wings(p, tx, ty, 16 * u, pose.flap, look.accent, f);
    if ((look.features & kCape) && f.front <= 0.2)
        p.triangle(tx - torso_rx * 1.2, ty - torso_ry * 0.8, tx + torso_rx * 1.2, ty - torso_ry * 0.8,
                   tx - f.side * 3 * u, gy - 1 * u, creatures_shade(look.accent, 6));
}

// Paints a four-legged creature with the same unit as the humanoid. The order changes with the
// view: wings and head move from one side of the body to the other as the creature turns away.
void draw_beast(const Painter& p, const Look& look, const Pose& pose, const Facing& f, double gx, double gy) {
    const double u = look.size / 64.0;
    const double leg = 10 * u;
    const double by = gy - leg - 5 * u - pose.bob * u - (pose.held ? 8 * u : 0);
    // Foreshortening: the body is 7.2 units to either side of its centre seen from the front or
    // back, and 16 seen from the side. Legs, head and tail are placed from this value and follow
    // it.
    const double brx = 16 * u * (0.45 + 0.55 * f.side), bry = 7 * u;
    const double head_r = 6 * u;
    // Head forward: right in the side view, low in front, hidden behind from the back.
    const double hx = gx + f.side * (brx + head_r * 0.4), hy = by - bry * 0.6 + (1 - f.side) * 2 * u;
    if (pose.rest) {
        p.body(gx, gy - 5 * u, brx * 1.1, 5 * u, look.body);
        p.body(hx, gy - 6 * u, head_r, head_r * 0.8, look.skin, 10);
        return;
    }
    if ((look.features & kWings) && f.front >= 0)
        draw_wings(p, gx, by - 2 * u, 20 * u, pose.flap, look.body, f);
    // Visible from view 2 on. It points left in the turned views; from straight behind it has no
    // sideways length and moves with the stride instead.
    if (look.features & kTail && f.front < 0.5) {
        const double tx = gx - f.side * brx - (f.front < 0 ? 0 : 0), ty = by - 2 * u;
        p.line(tx, ty, tx - f.side * 10 * u + (1 - f.side) * pose.stride * 3 * u, ty - 6 * u, 1.6 * u,
               creatures_shade(look.body, 7));
    }
    for (int pair = 0; pair < 2; ++pair) {
        for (int s : {-1, 1}) {
            const double along = (pair ? 1 : -1) * brx * 0.6;
            const double side = s * 4 * u * (1.0 - 0.8 * f.side);
            // The signs of pair and side are multiplied, so diagonally opposite legs move
            // together, as in a trot.
            const double swing = (pair ? 1 : -1) * s * pose.stride * 4 * u * f.side;
            const double x0 = gx + along + side, x1 = x0 + swing;
            const double fy = pose.held ? by + leg + 4 * u : gy;
            p.line(x0, by + bry * 0.5, x1, fy - 1.5 * u, 2 * u, creatures_shade(look.body, s < 0 ? 4 : 6));
            p.ellipse(x1 + f.side * 1.0 * u, fy - 1 * u, 2.2 * u, 1.4 * u, creatures_shade(look.body, 3));
        }
    }
    // From behind, the body is painted last and hides the head; otherwise the head lies over the
    // body.
    if (f.front >= -0.3) {
        p.body(gx, by, brx, bry, look.body);
        p.body(hx, hy, head_r * (1.0 + 0.3 * f.side), head_r * 0.9, look.skin, 10);
    } else {
        p.body(hx, hy, head_r * (1.0 + 0.3 * f.side), head_r * 0.9, look.skin, 10);
        p.body(gx, by, brx, bry, look.body);
    }
    if (look.features & kHorns)
        for (int s : {-1, 1})
            p.triangle(hx + s * 2 * u, hy - head_r * 0.6, hx + s * 4 * u, hy - head_r * 0.5,
                       hx + s * 4 * u - f.side * 3 * u, hy - head_r * 1.8, creatures_shade(look.accent, 12));
    if (f.front >= -0.3) draw_face(p, hx + f.side * 2 * u, hy, head_r, f, look.accent);
    // A flash at the mouth in the later part of an attack or the brighter part of a cast. With
    // eight attack frames, frame 5 has arm 0.33 and shows none, frame 6 has 0.55 and does.
    if (pose.arm > 0.4 || pose.glow > 0.5)
        p.disc(hx + f.side * head_r * 1.4, hy + 2 * u, 1.5 * u + 2 * u * std::max(pose.arm, pose.glow),
               creatures_shade(kYellow, 13));
    if ((look.features & kWings) && f.front < 0)
        draw_wings(p, gx, by - 2 * u, 20 * u, pose.flap, look.body, f);
}

void draw_blob(const Painter& p, const Look& look, const Pose& pose, const Facing& f, double gx, double gy) {
    const double u = look.size / 64.0;
    const double r = 16 * u;
    // The body's centre is its radius plus 5 units above the ground. That gap is what shows of the
    // legs, which are painted first and partly covered by the body.
    const double cy = gy - r - 5 * u - pose.bob * u - (pose.held ? 6 * u : 0);
    if (pose.rest) {
        p.body(gx, gy - 9 * u, r * 1.3, 9 * u, look.body);
        return;
    }
    for (int s : {-1, 1}) {
        const double x = gx + s * 8 * u * (1 - 0.7 * f.side) + s * pose.stride * 3 * u * f.side;
        p.line(x, cy + r * 0.7, x, gy - 2 * u, 3 * u, creatures_shade(look.body, s < 0 ? 4 : 6));
    }
    p.body(gx, cy, r * 1.1, r, look.body);
    if (f.front > -0.3)
        p.body(gx + f.side * 3 * u, cy + r * 0.45, r * 0.6 * (1 - 0.4 * f.side), r * 0.35, look.accent,
               8); // belly
    for (int s : {-1, 1}) {
        const double ax = gx + s * r * 1.05 * (1 - 0.6 * f.side);
        // Raising the arms lifts the hands by up to 6 units; the shoulder ends of the lines stay
        // where they are.
        const double ay = cy - r * 0.2 - pose.raise * 6 * u;
        p.line(ax, cy - 2 * u, ax + s * 4 * u + pose.arm * 4 * u * f.side, ay + 6 * u, 2 * u,
               creatures_shade(look.body, 7));
    }
    const double hx = gx + f.side * 5 * u, hy = cy - r * 0.9;
    p.body(hx, hy, 7 * u, 6 * u, look.skin, 10);
    if (look.features & kHorns)
        for (int s : {-1, 1})
            p.triangle(hx + s * 3 * u, hy - 4 * u, hx + s * 6 * u, hy - 3 * u, hx + s * 7 * u, hy - 10 * u,
                       creatures_shade(kGrey, 13));
    draw_face(p, hx, hy, 6 * u, f, look.accent);
    // The first frame of a cast has a glow of about 0.31 and already passes, and the light ends at
    // about four fifths of the animation.
    if (pose.glow > 0.3)
        p.disc(hx + f.side * 6 * u, hy + 5 * u, 2 * u * pose.glow + 1, creatures_shade(kGreen, 12));
}

void draw_insect(const Painter& p, const Look& look, const Pose& pose, const Facing& f, double gx, double gy,
                 bool spider) {
    // The unit here is a fortieth of the size, not a sixty-fourth as in the other painters, so the
    // lengths below can't be compared directly with theirs.
    const double u = look.size / 40.0;
    const double by = gy - 6 * u - pose.bob * u - (pose.held ? 6 * u : 0);
    const double brx = (spider ? 7 : 8) * u * (0.6 + 0.4 * f.side), bry = 4.5 * u;
    const int legs = spider ? 4 : 3;
    if (pose.rest) {
        p.body(gx, gy - 3 * u, brx, 3 * u, look.body);
        for (int i = 0; i < legs; ++i)
            p.line(gx - brx + i * 4 * u, gy - 4 * u, gx - brx + i * 4 * u + 2 * u, gy - 8 * u, 0.6 * u,
                   creatures_shade(look.body, 4));
        return;
    }
    // Drawn before the legs and body, which then cover the wing roots. The spider shares this
    // painter but skips the wings even if its look had the feature.
    if (!spider && (look.features & kWings)) {
        const double lift = pose.flap * 4 * u;
        for (int s : {-1, 1})
            p.ellipse(gx + s * 5 * u * (1 - 0.6 * f.side) - f.side * 2 * u, by - 6 * u - lift, 4 * u, 6 * u,
                      creatures_shade(kCyan, 13));
    }
    for (int i = 0; i < legs; ++i) {
        // Spaces the legs evenly around the middle: -1, 0 and 1 times 3.5 units for three pairs,
        // -1.5 to 1.5 for four. Seen from the front the row shrinks to 30 percent.
        const double along = (i - (legs - 1) / 2.0) * 3.5 * u * (0.3 + 0.7 * f.side);
        for (int s : {-1, 1}) {
            // Neighbouring and opposite legs move against each other. With three pairs, the outer
            // two on one side step together with the middle one on the other.
            const double swing = ((i + (s > 0)) % 2 ? 1 : -1) * pose.stride * 2 * u;
            const double spread = s * (spider ? 10 : 7) * u * (1 - 0.5 * f.side);
            // The knee is 60 percent of the way out and above the body, which gives the bent leg;
            // the spider's is higher and its feet reach further out.
            const double kx = gx + along + spread * 0.6, ky = by - (spider ? 5 : 2) * u;
            const double fx = gx + along + spread + swing, fy = pose.held ? by + 8 * u : gy - 0.5;
            p.line(gx + along, by, kx, ky, 0.7 * u, creatures_shade(look.body, 8));
            p.line(kx, ky, fx, fy, 0.7 * u, creatures_shade(look.body, 8));
        }
    }
    // Abdomen behind, thorax and head forward.
    const double dir = f.side;
    // The parts overlap from tail to head, so each later one lies over the one before. From
    // behind, the abdomen is raised a pixel to keep it apart from the thorax.
    p.body(gx - dir * brx * 0.8, by - 1 * u + (f.front < 0 ? -1 : 0), brx, bry * 1.2, look.body, 8);
    p.body(gx + dir * brx * 0.5, by, brx * 0.6, bry * 0.8, look.accent, 9);
    const double hx = gx + dir * brx * 1.2, hy = by - 0.5 * u;
    if (f.front >= -0.3) {
        p.body(hx, hy, 3 * u, 3 * u, look.body, 7);
        const int eyes = spider ? 4 : 2;
        for (int e = 0; e < eyes; ++e) {
            const double ex = hx + (e - (eyes - 1) / 2.0) * 1.6 * u * (1 - 0.6 * f.side) + f.side * u;
            // The bool counts as 0 or 1: a spider's odd eyes move up into a second row, an
            // insect's stay level.
            p.disc(ex, hy - 0.8 * u - (e % 2) * 0.6 * u * spider, 0.8 * u, creatures_shade(look.accent, 13));
        }
    }
    if (pose.arm > 0.5) p.disc(hx + dir * 3 * u, hy + u, u * 2 * pose.arm, creatures_shade(kYellow, 12));
}

void draw_floater(const Painter& p, const Look& look, const Pose& pose, const Facing& f, double gx,
                  double gy) {
    const double u = look.size / 64.0;
    const double r = 12 * u;
    // There are no legs: the centre hovers 26 units above the ground and bobs twice as far as a
    // walking figure. Resting only lowers it by 12 units, and the rest of the painter runs as
    // usual.
    const double cy = gy - 26 * u - pose.bob * 2 * u - (pose.held ? 4 * u : 0) + (pose.rest ? 12 * u : 0);
    // A tail of shrinking discs below the body, waving.
    for (int i = 0; i < 6; ++i) {
        // The discs shrink from 0.8 r to 0.3 r and darken from level 8 to 3. At size 64 the lowest
        // ends about 24 units below the centre, just above the ground. The growing term inside the
        // sine makes the wave travel down the tail.
        const double t = i / 6.0;
        const double x = gx + std::sin(pose.flap * 2 + t * 5) * 3 * u - f.side * t * 6 * u;
        p.disc(x, cy + r * 0.6 + t * 16 * u, r * (0.8 - 0.6 * t), creatures_shade(look.body, 8 - i));
    }
    p.body(gx, cy, r, r * 1.05, look.body, 11);
    // The core has a fixed part, so it shines in each animation and a cast only enlarges it. The
    // fixed part also keeps the radius positive when the glow dips below zero.
    if (look.features & kGlow) p.disc(gx, cy, r * (0.35 + 0.2 * pose.glow), creatures_shade(look.accent, 15));
    for (int s : {-1, 1}) {
        const double ax = gx + s * r * (1 - 0.5 * f.side);
        const double ay = cy + r * 0.2 - pose.raise * 8 * u;
        p.line(ax, cy, ax + s * 5 * u + pose.arm * 5 * u * f.side, ay + 2 * u, 1.5 * u,
               creatures_shade(look.body, 9));
    }
    if (f.front >= -0.3) {
        const double ex = gx + f.side * r * 0.4, sep = r * 0.35 * (1 - 0.75 * f.side);
        for (int s : {-1, 1}) {
            if (f.side > 0.9 && s < 0) continue;
            p.ellipse(ex + s * sep, cy - r * 0.2, 1.6 * u, 2.6 * u, creatures_shade(kNight, 1));
        }
        // The mouth widens whenever the weapon arm value is forward, which includes half of the
        // walk cycle as well as the strike.
        p.ellipse(ex, cy + r * 0.4, 2.2 * u * (pose.arm > 0 ? 1.5 : 1), 1.6 * u, creatures_shade(kNight, 2));
    }
}

void draw_serpent(const Painter& p, const Look& look, const Pose& pose, const Facing& f, double gx,
                  double gy) {
    const double u = look.size / 64.0;
    const int segments = pose.rest ? 4 : 10;
    // These outlive the loop on purpose: they end up at the last segment, the tip, and the eye
    // below is placed there.
    double x = gx, y = gy - 3 * u;
    p.body(gx, gy - 3 * u, 11 * u, 3.5 * u, look.accent, 6); // the pool it rises from
    for (int i = 0; i < segments; ++i) {
        const double t = static_cast<double>(i) / segments;
        // The sway changes along the length and over time, which bends the chain. The arm value
        // scales it more towards the tip, so an attack lashes at the top while the base stays
        // almost still.
        const double sway = std::sin(t * 4 + pose.flap * 1.5 + pose.stride) * 5 * u * (1 + pose.arm * t);
        // Tapers from 5.5 units at the base to 2.8 at the last of ten segments, where t is 0.9.
        const double r = (5.5 - 3.0 * t) * u;
        x = gx + sway + f.side * t * 6 * u * pose.lean;
        y = gy - 6 * u - t * (pose.held ? 40 : 44) * u + pose.raise * t * -4 * u;
        p.body(x, y, r, r, i % 2 ? look.body : look.accent, 9);
    }
    if (f.front >= -0.3 && !pose.rest) {
        p.disc(x + f.side * 1.5 * u, y - 0.5 * u, 2.2 * u, creatures_shade(kYellow, 14));
        p.disc(x + f.side * 2.2 * u, y - 0.5 * u, 1.0 * u, creatures_shade(kNight, 1));
    }
}

// Paints one frame on a cleared canvas sized by creature_box. The kind indexes the looks table
// unchecked and must be within 0..kKinds, and the view must be 0..4. Pose and facing are computed
// once here, so the shape painters know nothing of animation numbers.
void draw_creature(Canvas& c, int kind, int anim, int view, int frame, int frames) {
    const Look& look = kLooks[kind];
    const Painter p{c};
    const Pose pose = pose_of(anim, frame, frames);
    const Facing f = facing_of(view);
    // The ground line is three rows above the bottom edge, which leaves room for the lower half of
    // the feet. It has to agree with the vertical anchor in add_frame, which puts the thing's
    // position one row below this line.
    const double gx = c.width() / 2.0, gy = c.height() - 3.0;
    switch (look.shape) {
        case kHumanoid: draw_humanoid(p, look, pose, f, gx, gy); break;
        case kBeast: draw_beast(p, look, pose, f, gx, gy); break;
        case kBlob: draw_blob(p, look, pose, f, gx, gy); break;
        case kInsect: draw_insect(p, look, pose, f, gx, gy, false); break;
        case kSpider: draw_insect(p, look, pose, f, gx, gy, true); break;
        case kFloater: draw_floater(p, look, pose, f, gx, gy); break;
        case kSerpent: draw_serpent(p, look, pose, f, gx, gy); break;
    }
    // Has to run after painting. Only drawn pixels are recoloured, so the outline stays as it was,
    // and only where x + y is a multiple of 3, which leaves diagonal stripes and keeps the
    // creature recognisable.
    if (pose.hurt) {
        // A red flash over the creature's pixels.
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                if (c.get(x, y, kCreaturesClear) != kCreaturesClear && (x + y) % 3 == 0)
                    c.set(x, y, creatures_shade(kRed, 12));
    }
}

// Full box of a creature kind.
void creature_box(int kind, int* w, int* h) {
    // Derives the canvas from the size so that hats, raised arms and weapons have room. Size 64 on
    // two legs gives height 72 and width 72 x 3 / 4 + 16 = 70. A winged beast of size 80 gives 88
    // high and 88 x 5 / 4 + 8 + 16 = 134 wide. The limits keep both within the single bytes of a
    // record.
    const Look& look = kLooks[kind];
    *h = std::min(look.size + 8, 120);
    const bool wide =
        look.shape == kBeast || look.shape == kSpider || look.shape == kInsect || look.shape == kBlob;
    *w = std::min(wide ? *h * 5 / 4 + 8 : *h * 3 / 4 + 16, 140);
    // Wings have a separate, higher limit, applied after the first one.
    if (look.features & kWings) *w = std::min(*w + 16, 150);
}

void draw_chicken(Canvas& c, int walking, int view, int frame) {
    const Painter p{c};
    const Facing f = facing_of(view);
    const double gx = c.width() / 2.0, gy = c.height() - 2.0;
    // A cycle of four frames: 0, 1, 0, -1. More frames repeat it, so a count that isn't a multiple
    // of four would jump at the loop.
    const double stride = walking ? std::sin(2 * kPi * frame / 4.0) : 0;
    // The walking body rises at each full step, twice a cycle; the standing one moves up a pixel
    // on odd frames.
    const double by = gy - 8 - (walking ? std::fabs(stride) : (frame % 2));
    for (int s : {-1, 1}) {
        const double x = gx + s * 2 * (1 - 0.8 * f.side);
        p.line(x, by + 3, x + s * stride * 3 * f.side, gy, 0.6, creatures_shade(kYellow, 10));
    }
    p.body(gx - f.side * 1.5, by, 6 - 1.5 * (1 - f.side), 4.5, kGrey, 13);
    const double hx = gx + f.side * 5, hy = by - 5;
    p.body(hx, hy, 2.6, 2.6, kGrey, 14);
    p.ellipse(hx - f.side * 0.5, hy - 2.6, 1.2, 1.4, creatures_shade(kRed, 11));
    if (f.front >= -0.3) {
        p.triangle(hx + f.side * 2, hy - 0.5, hx + f.side * 2, hy + 1.2,
                   hx + f.side * 4.5 + (1 - f.side) * 0.1, hy + 0.5, creatures_shade(kYellow, 12));
        p.disc(hx + f.side * 1.0 - (1 - f.side) * 1.0, hy - 0.6, 0.6, creatures_shade(kNight, 1));
        // The second eye is left out only in the pure side view, where it would be on the far side
        // of the head.
        if (f.side < 0.9)
            p.disc(hx + f.side * 1.0 + (1 - f.side) * 1.0, hy - 0.6, 0.6, creatures_shade(kNight, 1));
    }
}

// A tint table number of the game's tint tables: tint 0 white, 1 orange, 2 red, 3 blue,
// 4 green; amount 0..7.
uint8_t creatures_tint(int tint, int amount) {
    // Only the amount is clamped, so it can't run over into the next tint; the tint is taken as
    // given. Tint 2 with amount 4 gives 1 + 16 + 4 = 21. Tints 0 to 4 use 1 to 40, well away from
    // the clear value 255.
    return static_cast<uint8_t>(1 + 8 * tint + std::clamp(amount, 0, 7));
}

void draw_flame(Canvas& c, int small, int frame) {
    const Painter p{c};
    const double gx = c.width() / 2.0, gy = c.height() - 1.0;
    // The height flickers between 12.6 and 18 pixels for the large flame and between 7 and 10 for
    // the small one. The tip sways on a cycle of eight frames, independent of the flicker.
    const double h = (small ? 10 : 18) * (0.85 + 0.15 * std::sin(frame * 1.7));
    const double sway = std::sin(frame * 2 * kPi / 8) * (small ? 1.0 : 2.0);
    // Three nested layers from the outside in. The order matters, since each replaces the table
    // numbers beneath it instead of mixing with them.
    p.triangle(gx - h * 0.35, gy, gx + h * 0.35, gy, gx + sway, gy - h, creatures_tint(2, 4));
    p.triangle(gx - h * 0.2, gy, gx + h * 0.2, gy, gx + sway * 0.6, gy - h * 0.65, creatures_tint(1, 6));
    p.disc(gx, gy - h * 0.15, h * 0.12 + 0.5, creatures_tint(0, 7));
}

void draw_hand(Canvas& c, int graphic, int frame) {
    const Painter p{c};
    const double gx = c.width() / 2.0, gy = c.height() - 4.0;
    // How far the hand closes, from 0 open to 1 shut. The first factor goes 0, 1/3, 2/3, 1 over
    // four graphics and starts again, so 781 and 785 stay open and 784 closes furthest. The second
    // makes the fingers move over the frames.
    const double close = ((graphic - 781) % 4) / 3.0 * (0.5 + 0.5 * std::sin(frame * kPi / 7));
    p.body(gx, gy - 10, 8, 9, kSkin, 10);
    for (int i = 0; i < 4; ++i) {
        const double x = gx - 6 + i * 4;
        // Closing lowers the fingertips by up to 10 pixels, from 12 above the knuckles to 2, and
        // shifts them slightly towards the thumb.
        p.line(x, gy - 16, x + close * 2, gy - 28 + close * 10, 1.8, creatures_shade(kSkin, 9 + (i % 2)));
    }
    p.line(gx + 7, gy - 10, gx + 13 - close * 4, gy - 18 + close * 4, 1.8, creatures_shade(kSkin, 8));
    if (graphic == 781) p.disc(gx, gy - 14, 4, creatures_shade(kGold, 13)); // holding gold
}

void draw_token(Canvas& c, int graphic, int frame, int frames) {
    const Painter p{c};
    static const uint8_t ramps[] = {kGold, kRed,    kOrange, kYellow, kGreen, kCyan,
                                    kBlue, kPurple, kRock,   kEarth,  kLava,  kWater};
    // The size of the array in bytes serves as the number of entries, which works because an entry
    // is one byte; with a wider type the index would run past the end. Graphic 941 gives 941 / 4 =
    // 235, and 235 modulo 12 is 7, the purple ramp.
    const uint8_t ramp = ramps[(graphic / 4) % (sizeof ramps)];
    const double gx = c.width() / 2.0, gy = c.height() / 2.0 + 2;
    // Base radius 6, 8 or 10 by graphic number, pulsing by 1.5 once per animation. The largest,
    // 11.5 around a centre at row 16, still fits the 28 pixel canvas. The frame count divides here
    // and must not be zero.
    const double r = 6 + (graphic % 3) * 2 + std::sin(2 * kPi * frame / frames) * 1.5;
    // Together with the ramp and the radius this gives neighbouring graphics a different look: 941
    // is a diamond of radius 10, 943 a triangle of radius 8.
    switch (graphic % 4) {
        case 0: p.body(gx, gy, r, r, ramp); break;
        case 1:
            p.triangle(gx, gy - r, gx + r, gy, gx, gy + r, creatures_shade(ramp, 10));
            p.triangle(gx, gy - r, gx - r, gy, gx, gy + r, creatures_shade(ramp, 7));
            break;
        case 2:
            c.fill_rect(static_cast<int>(gx - r * 0.8), static_cast<int>(gy - r * 0.8),
                        static_cast<int>(r * 1.6), static_cast<int>(r * 1.6), creatures_shade(ramp, 8));
            c.fill_rect(static_cast<int>(gx - r * 0.8), static_cast<int>(gy - r * 0.8),
                        static_cast<int>(r * 1.6), 1, creatures_shade(ramp, 13));
            break;
        default:
            p.triangle(gx - r, gy + r * 0.8, gx + r, gy + r * 0.8, gx, gy - r, creatures_shade(ramp, 9));
            break;
    }
    p.disc(gx - r * 0.3, gy - r * 0.3, 1.2, creatures_shade(ramp, 15));
}

// ---- The files --------------------------------------------------------------------------

struct Record {
    // Where the frame's run-length data starts. Frames are stored without gaps, so the next
    // record's offset marks the end, also for an empty frame, whose two offsets would still be
    // distinct only by its encoded bytes.
    uint32_t offset;
    // One byte each, which is why add_frame refuses a canvas larger than 255 in either direction.
    uint8_t cropped_width, cropped_height, full_width, full_height, view_layout, frames_per_view, crop_x,
        crop_y;
    int16_t anchor_x, anchor_y;
};

void creatures_put_record(std::vector<uint8_t>& table, const Record& r) {
    // The record is assembled at fixed positions so that the file doesn't depend on how the struct
    // is laid out in memory. The multi-byte fields are copied in the byte order of the machine
    // running the tool.
    uint8_t b[16];
    std::memcpy(b, &r.offset, 4);
    b[4] = r.cropped_width;
    b[5] = r.cropped_height;
    b[6] = r.full_width;
    b[7] = r.full_height;
    b[8] = r.view_layout;
    b[9] = r.frames_per_view;
    b[10] = r.crop_x;
    b[11] = r.crop_y;
    std::memcpy(b + 12, &r.anchor_x, 2);
    std::memcpy(b + 14, &r.anchor_y, 2);
    table.insert(table.end(), b, b + 16);
}

// Crops a frame to its drawn pixels, appends its run-length lines to the sprite file and
// its record to the table.
bool add_frame(const Canvas& full, std::vector<uint8_t>& kvp, std::vector<uint8_t>& table, bool first,
               const Graphic& g) {
    // Checked first, because the casts below would silently cut larger sizes down to a byte. Crop
    // offsets and sizes can't exceed the full size, so this one test covers them too.
    if (full.width() > 255 || full.height() > 255) return false;
    // The bounds start inside out, so the first drawn pixel sets all four. Drawn columns 5 to 20
    // end as crop x 5 and width 20 - 5 + 1 = 16.
    int x0 = full.width(), y0 = full.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (full.get(x, y) != kCreaturesClear) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // Without a drawn pixel the bounds would still be inside out and give wrong sizes. These
    // values make width and height -1 - 0 + 1 = 0 with the crop at the corner, and the frame still
    // gets its record, so later numbers don't shift.
    if (x1 < 0) x0 = y0 = 0, x1 = y1 = -1; // nothing drawn: an empty box
    Record r{};
    // Must be read before the pixels are appended below; afterwards it would point at the end of
    // this frame.
    r.offset = static_cast<uint32_t>(kvp.size());
    r.cropped_width = static_cast<uint8_t>(x1 - x0 + 1);
    r.cropped_height = static_cast<uint8_t>(y1 - y0 + 1);
    r.full_width = static_cast<uint8_t>(full.width());
    r.full_height = static_cast<uint8_t>(full.height());
    // Later frames of the graphic keep the zeros from the initialisation. The frame count goes
    // into a byte and has to stay below 256.
    if (first) {
        r.view_layout = g.five_views ? 2 : 0;
        r.frames_per_view = static_cast<uint8_t>(g.frames);
    }
    r.crop_x = static_cast<uint8_t>(x0);
    r.crop_y = static_cast<uint8_t>(y0);
    // Anchors belong to the full box, not the crop, so a figure doesn't jump when its cropped
    // outline changes between frames. A box of 70 by 72 gets (-35, -70). With an odd width the
    // half is rounded towards zero: 35 gives -17.
    r.anchor_x = static_cast<int16_t>(-full.width() / 2);
    r.anchor_y = static_cast<int16_t>(-full.height() + 2);
    const auto code =
        encode_sprite(full.crop(x0, y0, r.cropped_width, r.cropped_height, kCreaturesClear), kCreaturesClear);
    kvp.insert(kvp.end(), code.begin(), code.end());
    creatures_put_record(table, r);
    return true;
}

// Makes a new canvas filled with the clear colour for each call, so nothing carries over from the
// previous frame. The size depends only on the graphic, which keeps the full box and the anchor
// constant through an animation. Tokens leave the switch and are painted at the end.
Canvas draw_frame(const Graphic& g, int graphic, int view, int frame) {
    switch (g.what) {
        case What::kCreature: {
            int w = 0, h = 0;
            creature_box(g.kind, &w, &h);
            Canvas c(w, h, kCreaturesClear);
            draw_creature(c, g.kind, g.anim, view, frame, g.frames);
            return c;
        }
        case What::kChicken: {
            Canvas c(24, 24, kCreaturesClear);
            draw_chicken(c, g.anim, view, frame);
            return c;
        }
        case What::kFlame: {
            Canvas c(g.kind ? 14 : 22, g.kind ? 14 : 22, kCreaturesClear);
            draw_flame(c, g.kind, frame);
            return c;
        }
        case What::kHand: {
            Canvas c(36, 40, kCreaturesClear);
            draw_hand(c, graphic, frame);
            return c;
        }
        case What::kToken: break;
    }
    Canvas c(28, 28, kCreaturesClear);
    draw_token(c, graphic, frame, g.frames);
    return c;
}

// Checks the layout, builds both files in memory and writes them only when the last frame has
// succeeded. A mismatch or an oversized frame therefore ends the run without touching the files.
bool write_creature_frames(const Context& ctx) {
    const std::vector<Graphic> layout = graphic_layout();
    // The last graphic's first frame plus its own frames over its views is the sum for the whole
    // layout.
    const int total = layout.back().first + layout.back().frames * (layout.back().five_views ? 5 : 1);
    // The renderer's first-frame table starts 0, 30, 60, 65, 70, 95, 120, 125 and ends 9141.
    const int expect_first[] = {0, 30, 60, 65, 70, 95, 120, 125};
    // The start of the last graphic is tested as well as the total, which also fixes its length:
    // 9149 - 9141 = 8 frames. Errors in the middle that cancel out would pass this test.
    bool ok = total == kFrameCount && layout[981].first == 9141;
    for (int i = 0; i < 8; ++i) ok = ok && layout[i].first == expect_first[i];
    if (!ok) {
        std::fprintf(stderr, "mkdata: the creature frame layout does not match the renderer's (%d frames)\n",
                     total);
        return false;
    }
    std::vector<uint8_t> kvp, table;
    kvp.reserve(16u << 20);
    // Room for the records plus the closing one: 9150 x 16 = 146400 bytes, so the table doesn't
    // have to grow.
    table.reserve((kFrameCount + 1) * 16);
    for (int graphic = 0; graphic < kGraphicCount; ++graphic) {
        const Graphic& g = layout[graphic];
        const int views = g.five_views ? 5 : 1;
        // Views are outside and frames inside, which produces the first + view x frames + frame
        // numbering. The pair view 0 and frame 0 marks the one record that carries the graphic's
        // view layout and frame count.
        for (int view = 0; view < views; ++view)
            for (int frame = 0; frame < g.frames; ++frame)
                if (!add_frame(draw_frame(g, graphic, view, frame), kvp, table, view == 0 && frame == 0, g)) {
                    std::fprintf(stderr, "mkdata: graphic %d is too big for a frame\n", graphic);
                    return false;
                }
    }
    // Closes the table: with its offset equal to the size of the pixel data, the last real frame
    // has an end like the others. Its remaining fields stay zero.
    Record end{};
    end.offset = static_cast<uint32_t>(kvp.size());
    creatures_put_record(table, end);
    const auto data = ctx.installed / "DATA";
    // The pixel file is written only if the table was. If the second write fails, the new table is
    // already in place, so a false result can leave a pair that doesn't match.
    return write_file(data / "creature.tab", table) && write_file(data / "creature.kvp", kvp);
}

} // namespace

MKDATA_WRITER("creature frames", write_creature_frames);

} // namespace mkdata
