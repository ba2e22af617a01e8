// A sound capture read back: the WAV file that a run's mixer wrote (VORLAK_AUDIO_CAPTURE,
// 16-bit PCM), and its loudness over a stretch of time. The capture runs on the virtual clock,
// so a second of it is a second of the input script's times.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"

namespace whole_test {

struct HeardCapture {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<s16> samples; // interleaved left, right
    double seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0; }
    // Root mean square of both channels over [from, from + length) seconds, 0..1.
    double rms(double from, double length) const {
        const size_t a = size_t(from * rate) * channels, b = size_t((from + length) * rate) * channels;
        double sum = 0;
        size_t n = 0;
        for (size_t i = a; i < b && i < samples.size(); ++i, ++n) sum += double(samples[i]) * samples[i];
        return n ? std::sqrt(sum / double(n)) / 32768.0 : 0;
    }
};

inline u32 heard_u32(const std::string& b, size_t at) {
    return u32(u8(b[at])) | u32(u8(b[at + 1])) << 8 | u32(u8(b[at + 2])) << 16 | u32(u8(b[at + 3])) << 24;
}
inline u16 heard_u16(const std::string& b, size_t at) {
    return u16(u8(b[at]) | u8(b[at + 1]) << 8);
}

// The file's bytes as a capture; no samples (rate 0) when they are not a plain WAV file.
inline HeardCapture heard_parse(const std::string& b) {
    HeardCapture c;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0 ||
        b.compare(12, 4, "fmt ") != 0 || b.compare(36, 4, "data") != 0)
        return c;
    c.channels = heard_u16(b, 22);
    c.rate = int(heard_u32(b, 24));
    c.bits = heard_u16(b, 34);
    const size_t bytes = std::min<size_t>(heard_u32(b, 40), b.size() - 44);
    c.samples.resize(bytes / 2);
    for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = s16(heard_u16(b, 44 + 2 * i));
    return c;
}

} // namespace whole_test
