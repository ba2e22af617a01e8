// The writer of movie files (the format is described in platform/movie.h): frames of
// 8-bit pixels, each coded as its difference from the frame before with skips, runs and
// copies, palette changes where a frame brings one, and one block of PCM sound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdata {

using MoviePalette = std::array<uint8_t, 768>; // 8-bit components

// A 6-bit palette (0..63 components, as the DAC takes them) in the movie's 8 bits; the
// player's shift right by 2 gives the same 6-bit colours back.
MoviePalette movie_palette_from_6bit(const uint8_t* palette6);

// The picture code that turns `previous` into `current` (count pixels each).
std::vector<uint8_t> encode_movie_picture(const uint8_t* previous, const uint8_t* current, size_t count);

class MovieWriter {
  public:
    // width 1..1280, height 1..1024, frame_micros 1000..1000000 (not checked here: the
    // reader refuses what is out of range).
    MovieWriter(int width, int height, uint32_t frame_micros);

    // Appends a frame of width x height pixels, with a palette when it changes. The first
    // frame always carries one: black when none is given.
    void add_frame(const uint8_t* pixels, const MoviePalette* palette = nullptr);
    // The sound: PCM of `bits` 8 (unsigned) or 16 (signed, little-endian), 1 or 2
    // channels interleaved.
    void set_sound(const std::vector<uint8_t>& pcm, uint32_t rate, int channels, int bits);

    size_t frame_count() const { return frames_.size(); }
    // The whole file.
    std::vector<uint8_t> bytes() const;

  private:
    int width_, height_;
    uint32_t frame_micros_;
    std::vector<uint8_t> previous_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> sound_;
    uint32_t sound_rate_ = 0;
    int sound_channels_ = 0, sound_bits_ = 0;
};

} // namespace mkdata
