/*
 * Turns a series of 8-bit pictures and an optional block of sound into the bytes of one movie
 * file, held in memory. Each added frame is coded at once against the picture kept from the call
 * before, so frames must be added in playing order. The finished records pile up in the writer
 * together with the sound. Assembling the file then only computes offsets and copies, and leaves
 * the writer unchanged, so it can be repeated or followed by more frames.
 */
#include "tools/mkdata/movie_writer.h"

#include "platform/movie.h"

#include <algorithm>
#include <cstring>

namespace mkdata {
namespace {

// The operation goes in the top two bits and the count in the low six, stored as count - 1. The
// long form puts 63 there and adds count - 64 in two bytes, low byte first: 300 gives 236, written
// as 0xEC 0x00. The count must be at least 1, since 0 would wrap and overwrite the operation bits.
void put_op(std::vector<uint8_t>& out, uint8_t kind, size_t count) {
    if (count <= platform::kMovieShortCount) {
        out.push_back(static_cast<uint8_t>(kind << 6 | (count - 1)));
    } else {
        const size_t extra = count - 64;
        out.push_back(static_cast<uint8_t>(kind << 6 | 63));
        out.push_back(static_cast<uint8_t>(extra & 0xFF));
        out.push_back(static_cast<uint8_t>(extra >> 8));
    }
}

// Length of the run of equal pixels of `current` from i (at most limit).
size_t run_length(const uint8_t* current, size_t i, size_t count, size_t limit) {
    // The pixel at i counts itself, so i must lie below count.
    size_t n = 1;
    while (i + n < count && n < limit && current[i + n] == current[i]) ++n;
    return n;
}

// Gives 0 when the pixel at i has changed, which is how the encoder knows that a skip is not
// possible there.
size_t same_length(const uint8_t* previous, const uint8_t* current, size_t i, size_t count, size_t limit) {
    size_t n = 0;
    while (i + n < count && n < limit && previous[i + n] == current[i + n]) ++n;
    return n;
}

// Copies a record's bytes to w and returns the place after them.
template <class T> uint8_t* movie_writer_put_record(uint8_t* w, const T& value) {
    // The bytes are taken as they lie in memory, so the struct's layout and the host's byte order
    // become those of the file.
    return std::copy_n(reinterpret_cast<const uint8_t*>(&value), sizeof value, w);
}

} // namespace

MoviePalette movie_palette_from_6bit(const uint8_t* palette6) {
    MoviePalette p{};
    for (size_t i = 0; i < p.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(palette6[i] & 63);
        // Repeating the top two bits at the bottom spreads 0..63 over the full 0..255: 63 becomes
        // 252 + 3 = 255, and 32 becomes 128 + 2 = 130.
        p[i] = static_cast<uint8_t>(c << 2 | c >> 4);
    }
    return p;
}

// Tries a skip first, then a run, then a copy. With previous 0 0 0 0 0 0 and current 0 0 5 5 5 0,
// the last pixel is trimmed, and the code is a skip of 2 and a run of 3 with colour 5. Identical
// pictures give empty code.
std::vector<uint8_t> encode_movie_picture(const uint8_t* previous, const uint8_t* current, size_t count) {
    std::vector<uint8_t> out;
    const size_t limit = platform::kMovieLongCountMax;
    // Trailing unchanged pixels need no code.
    size_t end = count;
    while (end > 0 && previous[end - 1] == current[end - 1]) --end;
    size_t i = 0;
    while (i < end) {
        const size_t same = same_length(previous, current, i, end, limit);
        if (same > 0) {
            put_op(out, platform::kMovieOpSkip, same);
            i += same;
            continue;
        }
        const size_t run = run_length(current, i, end, limit);
        // A run costs an operation byte and a colour byte, so two equal pixels gain nothing over
        // two literal ones.
        if (run >= 3) {
            put_op(out, platform::kMovieOpRun, run);
            out.push_back(current[i]);
            i += run;
            continue;
        }
        // Literal pixels up to where a skip of two or a run of three would pay.
        size_t n = 0;
        // A lone unchanged pixel stays in the copy, because skipping it would cost a byte and then
        // another to resume copying. The first pixel is taken without tests, so n is at least 1
        // and the outer loop always advances. The small limits of 2 and 3 keep the look-ahead
        // short.
        while (i + n < end && n < limit) {
            const size_t at = i + n;
            if (n > 0 && same_length(previous, current, at, end, 2) >= 2) break;
            if (n > 0 && run_length(current, at, end, 3) >= 3) break;
            ++n;
        }
        put_op(out, platform::kMovieOpCopy, n);
        out.insert(out.end(), current + i, current + i + n);
        i += n;
    }
    return out;
}

// Negative sides count as 0 for the buffer, as converting them straight to size_t would ask for an
// enormous one.
MovieWriter::MovieWriter(int width, int height, uint32_t frame_micros)
    : width_(width), height_(height), frame_micros_(frame_micros),
      previous_(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0) {}

// A record is a flag byte, then 768 palette bytes if the flag is set, then the picture code. The
// caller must supply width x height pixels.
void MovieWriter::add_frame(const uint8_t* pixels, const MoviePalette* palette) {
    std::vector<uint8_t> record;
    MoviePalette black{};
    if (frames_.empty() && !palette) palette = &black;
    // The first frame is coded against a picture of colour 0.
    if (frames_.empty()) std::fill(previous_.begin(), previous_.end(), 0);
    record.push_back(palette ? platform::kMovieFramePalette : 0);
    if (palette) record.insert(record.end(), palette->begin(), palette->end());
    const std::vector<uint8_t> code = encode_movie_picture(previous_.data(), pixels, previous_.size());
    record.insert(record.end(), code.begin(), code.end());
    // Must follow the encoding: copied earlier, the frame would be compared with itself and come
    // out as unchanged.
    std::copy(pixels, pixels + previous_.size(), previous_.begin());
    frames_.push_back(std::move(record));
}

void MovieWriter::set_sound(const std::vector<uint8_t>& pcm, uint32_t rate, int channels, int bits) {
    sound_ = pcm;
    sound_rate_ = rate;
    sound_channels_ = channels;
    sound_bits_ = bits;
}

std::vector<uint8_t> MovieWriter::bytes() const {
    platform::MovieFileHeader h{};
    std::memcpy(h.magic, platform::kMovieMagic, 4);
    h.version = platform::kMovieVersion;
    h.header_bytes = sizeof h;
    h.width = static_cast<uint16_t>(width_);
    h.height = static_cast<uint16_t>(height_);
    h.frame_count = static_cast<uint32_t>(frames_.size());
    h.frame_micros = frame_micros_;
    h.frame_table_offset = sizeof h;
    // Offsets count from the start of the file, and records follow the table without gaps. With
    // records of 10 and 20 bytes, the second starts 10 after the first and the sound 30 after it.
    size_t at = sizeof h + frames_.size() * sizeof(platform::MovieFrameEntry);
    std::vector<platform::MovieFrameEntry> table;
    for (const auto& f : frames_) {
        table.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(f.size())});
        at += f.size();
    }
    // Without sound these header fields keep the zeros they were initialised with.
    if (!sound_.empty()) {
        h.sound_offset = static_cast<uint32_t>(at);
        h.sound_bytes = static_cast<uint32_t>(sound_.size());
        h.sound_rate = sound_rate_;
        h.sound_channels = static_cast<uint8_t>(sound_channels_);
        h.sound_bits = static_cast<uint8_t>(sound_bits_);
        at += sound_.size();
    }
    h.file_bytes = static_cast<uint32_t>(at);
    // The file is sized once and filled in place: growing it record by record makes g++ 12
    // at -O3 lose track of the capacity and report an overflow that cannot happen.
    std::vector<uint8_t> out(at);
    // The writing order has to match the offsets computed above: header, table, frames, sound.
    uint8_t* w = movie_writer_put_record(out.data(), h);
    for (const auto& e : table) w = movie_writer_put_record(w, e);
    for (const auto& f : frames_) w = std::copy(f.begin(), f.end(), w);
    std::copy(sound_.begin(), sound_.end(), w);
    return out;
}

} // namespace mkdata
