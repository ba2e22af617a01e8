// DATA\TMAPA000.dat: the texture set, 544 blocks of 32 x 32 texels in a page 256 texels
// wide (block n at block row n / 8, block column n % 8), drawn by code in the palette's
// ramps. Every block has a picture: the map's own textures (earth, rock, gold, walls, path,
// bedrock, claimed ground and hearts in their owners' colours, the room floors, the lava and
// water frames and the dig-tag and gold-tag highlights) and plain rock for the rest. The
// frames of the animated textures are named by DATA\tmapanim.dat (levels_build.h).
#include "tools/mkdata/levels_build.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mkdata {
namespace {

constexpr int kTexturesPageWidth = 256;
constexpr int kTexturesBlocks = 544;
constexpr int kTexturesTexels = 32;
constexpr size_t kTexturesPageSize = size_t(kTexturesPageWidth) * (kTexturesBlocks / 8) * kTexturesTexels;
static_assert(kTexturesPageSize == 557056);

// A fixed hash of a texel and a seed: the grain of every texture, the same on every build.
uint32_t textures_hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The colour `shade` (0 dark .. 15 light) of a ramp.
uint8_t textures_ramp(uint8_t ramp, int shade) {
    return uint8_t(ramp + std::clamp(shade, 1, 15));
}

class TextureBlock {
  public:
    TextureBlock(std::vector<uint8_t>& page, int number) : page_(page), number_(number) {}
    void set(int x, int y, uint8_t colour) {
        const size_t row = size_t(number_ / 8) * kTexturesTexels + size_t(y & 31);
        page_[row * kTexturesPageWidth + size_t(number_ % 8) * kTexturesTexels + size_t(x & 31)] = colour;
    }

  private:
    std::vector<uint8_t>& page_;
    int number_;
};

// A grainy surface of one ramp around a shade.
void textures_grain(TextureBlock b, uint8_t ramp, int shade, int spread, uint32_t seed) {
    for (int y = 0; y < kTexturesTexels; ++y)
        for (int x = 0; x < kTexturesTexels; ++x) {
            const int d = int(textures_hash(x, y, seed) % uint32_t(2 * spread + 1)) - spread;
            b.set(x, y, textures_ramp(ramp, shade + d));
        }
}

// Irregular stones: cells of a coarse grid, each its own shade, with dark joints.
void textures_stones(TextureBlock b, uint8_t ramp, int shade, int cell, uint32_t seed) {
    for (int y = 0; y < kTexturesTexels; ++y)
        for (int x = 0; x < kTexturesTexels; ++x) {
            const int row = y / cell;
            const int xs = x + (row & 1) * cell / 2;
            const int col = xs / cell;
            const bool joint = y % cell == 0 || xs % cell == 0;
            const int own = int(textures_hash(col, row, seed) % 5) - 2;
            const int grain = int(textures_hash(x, y, seed + 1) % 3) - 1;
            b.set(x, y, textures_ramp(ramp, joint ? shade - 5 : shade + own + grain));
        }
}

// Dressed blocks of a wall: even courses of bricks with light top edges.
void textures_bricks(TextureBlock b, uint8_t ramp, int shade, uint32_t seed) {
    for (int y = 0; y < kTexturesTexels; ++y)
        for (int x = 0; x < kTexturesTexels; ++x) {
            const int course = y / 8;
            const int xs = x + (course & 1) * 8;
            const bool joint = y % 8 == 7 || xs % 16 == 15;
            const bool edge = y % 8 == 0;
            const int own = int(textures_hash(xs / 16, course, seed) % 3) - 1;
            const int grain = int(textures_hash(x, y, seed) % 3) - 1;
            b.set(x, y, textures_ramp(ramp, joint ? shade - 5 : shade + own + grain + (edge ? 2 : 0)));
        }
}

// Gold: a seam of gold-coloured stone with bright nuggets.
void textures_gold(TextureBlock b, uint32_t seed) {
    textures_stones(b, kGold, 7, 11, seed);
    for (int n = 0; n < 9; ++n) {
        const int cx = int(textures_hash(n, 0, seed) % 30) + 1, cy = int(textures_hash(n, 1, seed) % 30) + 1;
        const int r = 1 + int(textures_hash(n, 2, seed) % 3);
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) b.set(cx + x, cy + y, textures_ramp(kYellow, 14 - (x + y + 2 * r) / 2));
    }
}

// Flat tiles in the owner's colour with a border, for claimed ground and rooms.
void textures_tiles(TextureBlock b, uint8_t ramp, int shade, int tile, uint32_t seed) {
    for (int y = 0; y < kTexturesTexels; ++y)
        for (int x = 0; x < kTexturesTexels; ++x) {
            const bool joint = x % tile == 0 || y % tile == 0;
            const int grain = int(textures_hash(x, y, seed) % 3) - 1;
            b.set(x, y, textures_ramp(ramp, joint ? shade - 4 : shade + grain));
        }
}

// A room floor: tiles of the room's ramp with a mark in the middle of the slab's tile.
void textures_room(TextureBlock b, uint8_t ramp, int kind) {
    textures_tiles(b, ramp, 8, 16, uint32_t(100 + kind));
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x)
            if (((x + y + kind) & 3) == 0) b.set(x, y, textures_ramp(ramp, 13));
}

// Liquid: soft waves whose phase moves with the frame.
void textures_liquid(TextureBlock b, uint8_t ramp, int frame, int bright) {
    for (int y = 0; y < kTexturesTexels; ++y)
        for (int x = 0; x < kTexturesTexels; ++x) {
            const int wave = ((x + 2 * y + 8 * frame) % 16);
            const int tri = wave < 8 ? wave : 15 - wave;
            const int grain = int(textures_hash(x, y, uint32_t(frame + 7)) % 2);
            b.set(x, y, textures_ramp(ramp, bright + tri / 2 + grain - 2));
        }
}

// The highlight of a tagged top: a bright frame with a diagonal hatch, pulsing by frame.
void textures_tag(TextureBlock b, uint8_t ramp, int frame) {
    for (int y = 0; y < kTexturesTexels; ++y)
        for (int x = 0; x < kTexturesTexels; ++x) {
            const bool border = x < 2 || y < 2 || x > 29 || y > 29;
            const bool hatch = ((x + y) & 7) < 2;
            const int shade = border ? 14 - frame : hatch ? 11 - frame : 6;
            b.set(x, y, textures_ramp(ramp, shade));
        }
}

std::vector<uint8_t> textures_page() {
    using namespace levels_build;
    std::vector<uint8_t> page(kTexturesPageSize, 0);
    for (int n = 0; n < kTexturesBlocks; ++n) textures_stones(TextureBlock(page, n), kRock, 6, 8, uint32_t(n));
    textures_tiles(TextureBlock(page, 1), kNight, 6, 32, 1);
    textures_grain(TextureBlock(page, TX_EARTH_SIDE), kEarth, 7, 2, 2);
    textures_grain(TextureBlock(page, TX_EARTH_TOP), kEarth, 9, 2, 3);
    textures_stones(TextureBlock(page, TX_ROCK), kRock, 6, 10, 4);
    textures_stones(TextureBlock(page, TX_ROCK_TOP), kRock, 8, 10, 5);
    textures_gold(TextureBlock(page, TX_GOLD), 6);
    textures_bricks(TextureBlock(page, TX_WALL), kRock, 9, 7);
    textures_tiles(TextureBlock(page, TX_WALL_TOP), kRock, 11, 16, 8);
    textures_grain(TextureBlock(page, TX_PATH), kEarth, 5, 1, 9);
    textures_stones(TextureBlock(page, TX_BEDROCK), kNight, 6, 12, 12);
    textures_bricks(TextureBlock(page, TX_DOOR), kOrange, 8, 13);
    // Lava and water frames (named by the animations of tmapanim.dat).
    textures_liquid(TextureBlock(page, 14), kLava, 0, 10);
    textures_liquid(TextureBlock(page, 15), kLava, 1, 11);
    textures_liquid(TextureBlock(page, 16), kWater, 0, 8);
    textures_liquid(TextureBlock(page, 17), kWater, 1, 8);
    // The dig-tag and gold-tag highlights, two frames each.
    textures_tag(TextureBlock(page, 18), kYellow, 0);
    textures_tag(TextureBlock(page, 19), kYellow, 2);
    textures_tag(TextureBlock(page, 20), kGold, 0);
    textures_tag(TextureBlock(page, 21), kGold, 2);
    // Claimed ground and heart floors in the owners' colours (players 0..3, heroes, neutral).
    const uint8_t owners[6] = {kRed, kBlue, kGreen, kYellow, kPurple, kGrey};
    for (int o = 0; o < 6; ++o) {
        textures_tiles(TextureBlock(page, TX_CLAIMED + o), owners[o], 6, 16, uint32_t(30 + o));
        textures_tiles(TextureBlock(page, TX_HEART + o), owners[o], 10, 8, uint32_t(60 + o));
    }
    // Room floors: each kind its own ramp.
    const uint8_t rooms[16] = {kPurple, kGold, kCyan,       kOrange, kGreen, kSkin,   kRed,  kBlue,
                               kYellow, kRock, kDarkGreen, kNight,  kOrange, kCyan, kSkin, kGreen};
    for (int k = 1; k <= 16; ++k) textures_room(TextureBlock(page, TX_ROOM + k), rooms[k - 1], k);
    return page;
}

bool textures_write(const Context& ctx) {
    return write_file(ctx.installed / "DATA" / "TMAPA000.dat", textures_page());
}

MKDATA_WRITER("textures", textures_write);

} // namespace
} // namespace mkdata
