// The frame layout of the thing graphics: how many frame records each graphic takes in the
// frame table (DATA\creature.tab), in graphic order, so that graphic g + 1 starts where g
// ends. The view takes its first-frame table from it and the data builder paints the
// frames in it; both include this header, so the two cannot drift apart.
//
// - Creature kind k (1..31) has a block of eight graphics at 8 (k - 1) for k <= 14 and at
//   120 + 8 (k - 15) from 15 on: stand (5 views x 6), walk (5 x 6), hurt (5 x 1), held in
//   the hand (5 x 1), attack (5 x 5), cast or work (5 x 5), drag (5 x 1), rest (5 x 1).
// - 112 and 113, the large and the small flame, and 981: one view x 8.
// - 819 and 820, the chicken walking and standing: 5 views x 4.
// - 941, the dungeon heart: one view x 9 (its beat sweeps nine frames); 943: one view x 3.
// - Every other graphic: one view, 7 frames below graphic 933 and 6 from there.
#pragma once

#include "base/types.h"

#include <array>

namespace things_layout {

constexpr int kGraphics = 982;
constexpr int kKinds = 31;

// A creature kind's eight graphics, in block order, and their frames per view.
enum Anim { kStand, kWalk, kHurt, kHeld, kAttack, kCast, kDrag, kRest, kAnims };
constexpr int kAnimFrames[kAnims] = {6, 6, 1, 1, 5, 5, 1, 1};

// The first graphic of creature kind k's block.
constexpr int creature_base(int kind) {
    return kind <= 14 ? 8 * (kind - 1) : 120 + 8 * (kind - 15);
}

// How a graphic's frames are laid out: five views or one, and the frames per view.
struct Shape {
    bool five_views;
    int frames;
    constexpr int records() const { return frames * (five_views ? 5 : 1); }
};

constexpr std::array<Shape, kGraphics> shapes() {
    std::array<Shape, kGraphics> g{};
    for (int i = 0; i < kGraphics; ++i) g[size_t(i)] = {false, i < 933 ? 7 : 6};
    for (int k = 1; k <= kKinds; ++k)
        for (int a = 0; a < kAnims; ++a) g[size_t(creature_base(k) + a)] = {true, kAnimFrames[a]};
    g[112] = g[113] = g[981] = {false, 8};
    g[819] = g[820] = {true, 4};
    g[941] = {false, 9};
    g[943] = {false, 3};
    return g;
}

// The first frame record of each graphic, and one entry more: the records of all of them.
constexpr std::array<u16, kGraphics + 1> first_frames() {
    const std::array<Shape, kGraphics> g = shapes();
    std::array<u16, kGraphics + 1> first{};
    for (int i = 0; i < kGraphics; ++i) first[size_t(i) + 1] = u16(first[size_t(i)] + g[size_t(i)].records());
    return first;
}

} // namespace things_layout
