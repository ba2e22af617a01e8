/*
 * Builds complete BMP images, FLC animations and sound driver images as byte vectors in memory,
 * leaving it to the caller to write them to disk. Numbers are stored low byte first, whatever the
 * host's byte order. An animation is stateful: each added frame is encoded at once, either whole
 * or as its difference from the picture before it, so frames must be added in playing order. The
 * file header is made last, from the finished frames, because it holds their total size and
 * offsets.
 */
#include "tools/mkdata/setup_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mkdata {

// Bits above the low 16 are dropped without notice, so a value must already fit its field.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

namespace {
// Overwrites four bytes that must already exist. It serves size fields, whose value is known only
// once the data after them is built.
void setup_writers_set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Expects row_bytes with its padding included. The 54 bytes are the 14-byte file header and the
// 40-byte info header. A 197 x 60 image of 8 bits has rows of 200 bytes and a 1,024-byte colour
// table, so its pixels start at 1,078 and the file is 13,078 bytes long.
std::vector<uint8_t> bmp_headers(int width, int height, int bits, uint32_t row_bytes, uint32_t table_bytes) {
    std::vector<uint8_t> v;
    const uint32_t offset = 54 + table_bytes;
    const uint32_t size = offset + row_bytes * static_cast<uint32_t>(height);
    v.push_back('B');
    v.push_back('M');
    put32(v, size);
    put32(v, 0);
    put32(v, offset);
    put32(v, 40);
    put32(v, static_cast<uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, which is why both image
    // builders walk y downwards.
    put32(v, static_cast<uint32_t>(height));
    put16(v, 1);
    put16(v, static_cast<uint32_t>(bits));
    put32(v, 0);
    put32(v, row_bytes * static_cast<uint32_t>(height));
    put32(v, 2835);
    put32(v, 2835);
    put32(v, bits == 8 ? 256 : 0);
    put32(v, 0);
    return v;
}

// A chunk: its 6-byte header (size, type) and the data, padded to an even length.
void put_chunk(std::vector<uint8_t>& frame, uint16_t type, const std::vector<uint8_t>& data) {
    // The size counts the header and the pad byte as well, so that a reader adding it lands on the
    // next chunk: 5 bytes of data give 6 + 6 = 12.
    const uint32_t size = 6 + static_cast<uint32_t>(data.size() + (data.size() & 1));
    put32(frame, size);
    put16(frame, type);
    frame.insert(frame.end(), data.begin(), data.end());
    if (data.size() & 1) frame.push_back(0);
}

// One packet covers the whole palette; its count byte of 0 stands for 256. The channels must be
// 8-bit values, as chunk type 4 requires.
std::vector<uint8_t> colour_map(const RgbPalette& p) {
    std::vector<uint8_t> d;
    put16(d, 1);
    d.push_back(0); // skip
    d.push_back(0); // 256 colours
    d.insert(d.end(), p.begin(), p.end());
    return d;
}

std::vector<uint8_t> byte_run(const uint8_t* pixels, int width, int height) {
    std::vector<uint8_t> d;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = pixels + static_cast<size_t>(y) * width;
        d.push_back(0); // packet count: not used by readers
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 127 && line[x + run] == line[x]) ++run;
            // A pair stays among the literals, since a packet of its own would save nothing.
            // Counts stop at 127 to fit a signed byte.
            if (run >= 3) {
                d.push_back(static_cast<uint8_t>(run));
                d.push_back(line[x]);
                x += run;
                continue;
            }
            int literal = 0;
            while (x + literal < width && literal < 127) {
                const int at = x + literal;
                // Stops where a run worth packing begins. This can't happen at the first byte,
                // because the run test above would have taken it, so literal is at least 1 and the
                // loop always advances.
                if (at + 2 < width && line[at] == line[at + 1] && line[at] == line[at + 2]) break;
                ++literal;
            }
            d.push_back(static_cast<uint8_t>(-literal));
            d.insert(d.end(), line + x, line + x + literal);
            x += literal;
        }
    }
    return d;
}

// One changed line of a DELTA_FLC chunk: its packets over the even part of the line.
void delta_line(std::vector<uint8_t>& d, const uint8_t* line, const uint8_t* before, int even) {
    int first = 0, last = even;
    while (first < even && line[first] == before[first]) ++first;
    while (last > first && line[last - 1] == before[last - 1]) --last;
    // Packets hold two-byte words, so the changed span grows outwards to even columns: changes in
    // columns 5 to 6 give first = 4 and last = 8.
    first &= ~1;
    last = (last + 1) & ~1;
    std::vector<uint8_t> packets;
    int count = 0;
    int x = 0;
    // Both ends are even, so the gap is at least 256 here and the re-sent word is an unchanged
    // one. For first = 300, one such packet moves x to 256 and leaves a skip of 44.
    while (first - x > 254) { // a skip longer than a byte: re-send one word as it is
        packets.push_back(254);
        packets.push_back(1);
        packets.push_back(line[x + 254]);
        packets.push_back(line[x + 255]);
        x += 256;
        ++count;
    }
    int skip = first - x;
    x = first;
    auto word_at = [&](int at) { return static_cast<uint16_t>(line[at] | (line[at + 1] << 8)); };
    while (x < last) {
        int run = 1;
        while (x + 2 * run < last && run < 127 && word_at(x + 2 * run) == word_at(x)) ++run;
        packets.push_back(static_cast<uint8_t>(skip));
        // Only the first packet carries the skip. Later ones follow on directly, so unchanged
        // words inside the span are sent again.
        skip = 0;
        ++count;
        // The signs are the reverse of byte_run's: here a negative count repeats one word and a
        // positive count copies words.
        if (run >= 2) {
            packets.push_back(static_cast<uint8_t>(-run));
            packets.push_back(line[x]);
            packets.push_back(line[x + 1]);
            x += 2 * run;
            continue;
        }
        int words = 0;
        while (x + 2 * words < last && words < 127) {
            const int at = x + 2 * words;
            if (at + 2 < last && word_at(at) == word_at(at + 2)) break;
            ++words;
        }
        packets.push_back(static_cast<uint8_t>(words));
        packets.insert(packets.end(), line + x, line + x + 2 * words);
        x += 2 * words;
    }
    // The count goes before the packets but is known only after them, hence the separate buffer.
    put16(d, static_cast<uint32_t>(count));
    d.insert(d.end(), packets.begin(), packets.end());
}

// Starts with the number of changed lines, not counting skipped ones. Unchanged lines at the
// bottom are simply left out, and two equal pictures give a count of 0 and nothing more.
std::vector<uint8_t> delta_flc(const uint8_t* pixels, const uint8_t* before, int width, int height) {
    std::vector<uint8_t> lines;
    int changed = 0, skipped = 0;
    const int even = width & ~1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = pixels + static_cast<size_t>(y) * width;
        const uint8_t* old = before + static_cast<size_t>(y) * width;
        if (std::memcmp(line, old, static_cast<size_t>(width)) == 0) {
            ++skipped;
            continue;
        }
        // The top two bits of a word tell its kind. Three skipped lines give 0xFFFD (both bits
        // set), while 0x8000 alone marks the last pixel. Both must come before the line's packet
        // count, which ends the prefix words.
        if (skipped) put16(lines, static_cast<uint16_t>(-skipped)); // 0xC000 group: skip lines
        skipped = 0;
        if (width & 1) put16(lines, 0x8000u | line[width - 1]); // the odd last pixel
        delta_line(lines, line, old, even);
        ++changed;
    }
    std::vector<uint8_t> d;
    put16(d, static_cast<uint32_t>(changed));
    d.insert(d.end(), lines.begin(), lines.end());
    return d;
}

} // namespace

// Takes the pixels top row first and unpadded, and a palette of 8-bit channels.
std::vector<uint8_t> bmp8_image(int width, int height, const uint8_t* pixels, const RgbPalette& palette) {
    const uint32_t row = static_cast<uint32_t>((width + 3) & ~3);
    std::vector<uint8_t> v = bmp_headers(width, height, 8, row, 1024);
    for (int i = 0; i < 256; ++i) {
        // BMP stores a colour as blue, green, red and a zero byte.
        v.push_back(palette[i * 3 + 2]);
        v.push_back(palette[i * 3 + 1]);
        v.push_back(palette[i * 3]);
        v.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* line = pixels + static_cast<size_t>(y) * width;
        v.insert(v.end(), line, line + width);
        // Rows must fill a multiple of four bytes: 197 pixels get 3 zero bytes.
        v.resize(v.size() + (row - static_cast<uint32_t>(width)), 0);
    }
    return v;
}

std::vector<uint8_t> bmp24_image(int width, int height, const uint8_t* rgb) {
    const uint32_t row = static_cast<uint32_t>((width * 3 + 3) & ~3);
    std::vector<uint8_t> v = bmp_headers(width, height, 24, row, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* line = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            v.push_back(line[x * 3 + 2]);
            v.push_back(line[x * 3 + 1]);
            v.push_back(line[x * 3]);
        }
        v.resize(v.size() + (row - static_cast<uint32_t>(width) * 3), 0);
    }
    return v;
}

// The size holds for all frames: add_frame reads width x height bytes from each pixel pointer it
// is given.
FlicWriter::FlicWriter(int width, int height, uint32_t speed_ms)
    : width_(width), height_(height), speed_(speed_ms) {}

void FlicWriter::add_frame(const uint8_t* pixels, const RgbPalette* palette, bool key) {
    const size_t size = static_cast<size_t>(width_) * height_;
    std::vector<uint8_t> frame;
    // The 16-byte frame header starts with a size of 0, which is filled in below once the chunks
    // are there.
    put32(frame, 0);
    put16(frame, 0xF1FA);
    put16(frame, 0);
    frame.resize(16, 0);
    uint16_t chunks = 0;
    if (palette) {
        put_chunk(frame, 4, colour_map(*palette));
        ++chunks;
    }
    // The first frame has nothing to differ from, so it is stored whole even when key is false.
    if (key || previous_.empty())
        put_chunk(frame, 15, byte_run(pixels, width_, height_));
    else
        put_chunk(frame, 7, delta_flc(pixels, previous_.data(), width_, height_));
    ++chunks;
    setup_writers_set32(frame, 0, static_cast<uint32_t>(frame.size()));
    frame[6] = static_cast<uint8_t>(chunks);
    frame[7] = static_cast<uint8_t>(chunks >> 8);
    frames_.push_back(std::move(frame));
    // Keeps a copy, so the caller may free its pixels, and the next delta is taken against exactly
    // what a player will be showing.
    previous_.assign(pixels, pixels + size);
}

std::vector<uint8_t> FlicWriter::bytes() const {
    std::vector<uint8_t> v(128, 0);
    uint32_t size = 128;
    for (const auto& f : frames_) size += static_cast<uint32_t>(f.size());
    setup_writers_set32(v, 0, size);
    v[4] = 0x12; // FLC
    v[5] = 0xAF;
    v[6] = static_cast<uint8_t>(frames_.size());
    v[7] = static_cast<uint8_t>(frames_.size() >> 8);
    v[8] = static_cast<uint8_t>(width_);
    v[9] = static_cast<uint8_t>(width_ >> 8);
    v[10] = static_cast<uint8_t>(height_);
    v[11] = static_cast<uint8_t>(height_ >> 8);
    v[12] = 8; // bits a pixel
    setup_writers_set32(v, 16, speed_);
    v[38] = 1;
    v[40] = 1;
    setup_writers_set32(v, 80, 128);
    // The header holds the offsets of the first two frames; the second starts where the first
    // ends. With fewer frames this field stays 0.
    if (frames_.size() > 1) setup_writers_set32(v, 84, 128 + static_cast<uint32_t>(frames_[0].size()));
    for (const auto& f : frames_) v.insert(v.end(), f.begin(), f.end());
    return v;
}

std::vector<uint8_t> driver_image(bool digital, uint32_t version, const char* device_name, uint8_t card,
                                  const std::vector<DriverConfiguration>& configurations) {
    std::vector<uint8_t> image(0x100, 0);
    // Copies seven letters, so the eighth byte stays 0 from the fill.
    std::memcpy(image.data(), digital ? "AIL3DIG" : "AIL3MDI", 7);
    for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<uint8_t>(version >> (8 * i));
    image[0x10] = static_cast<uint8_t>(configurations.size());
    // Four records of 8 bytes fill 0x12 to 0x31, clear of the card number at 0x40.
    for (size_t i = 0; i < configurations.size() && i < 4; ++i) {
        const DriverConfiguration& c = configurations[i];
        const int16_t words[4] = {c.port, c.irq, c.dma_8_bit, c.dma_16_bit};
        for (int w = 0; w < 4; ++w) {
            // A setting of -1 is stored as FF FF, and port 0x220 as 20 02.
            image[0x12 + 8 * i + 2 * w] = static_cast<uint8_t>(words[w] & 0xFF);
            image[0x12 + 8 * i + 2 * w + 1] = static_cast<uint8_t>((words[w] >> 8) & 0xFF);
        }
    }
    image[0x40] = card;
    // The name has the last 70 bytes: snprintf cuts it at 69 characters and always ends it with a
    // zero.
    std::snprintf(reinterpret_cast<char*>(&image[0xBA]), image.size() - 0xBA, "%s", device_name);
    return image;
}

} // namespace mkdata
