// Helpers of the sound writers (see sound_synth.h).
#include "tools/mkdata/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace mkdata::sound {

namespace {

// Writes the low byte first and drops everything above bit 15, so negative samples and
// coefficients can be passed as their 16-bit two's complement pattern.
void sound_synth_put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void sound_synth_put32(std::vector<uint8_t>& out, uint32_t v) {
    sound_synth_put16(out, v & 0xffff);
    sound_synth_put16(out, v >> 16);
}
// Copies exactly four characters and no terminator, so short tags need their trailing space, as in
// "fmt ".
void put_tag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
// Overwrites four bytes already in the buffer, which must reach at least to at + 4. The WAV
// writers use it to fill in the RIFF size once the total length is known.
void sound_synth_set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Microsoft ADPCM's predictor pairs, in 1/256 units: the first weighs the newest decoded sample,
// the second the one before. {512, -256} therefore means 2 * s1 - s2, a straight line through
// both. wav_adpcm also writes this table into the format chunk, so encoder and file stay in step.
constexpr int kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                     {240, 0}, {460, -208}, {392, -232}};
// Step size factors in 1/256 units, indexed by the unsigned nibble: 0..7 are the positive codes,
// 8..15 stand for -8..-1. Small codes shrink the step to about 0.9 of its size, and -8 (index 8)
// triples it.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};

// Encodes one block's samples (after the two header samples) with one predictor; the
// nibbles and the summed squared error.
double encode_block(const int16_t* x, int count, int predictor, int delta0, std::vector<uint8_t>* nibbles) {
    const int c1 = kCoefficients[predictor][0], c2 = kCoefficients[predictor][1];
    // x[0] is the older and x[1] the newer header sample; both are stored exactly, so coding
    // starts at x[2].
    int s2 = x[0], s1 = count > 1 ? x[1] : x[0];
    int delta = delta0;
    double error = 0;
    if (nibbles) nibbles->clear();
    for (int i = 2; i < count; ++i) {
        // The prediction uses decoded values, not the source samples, because a decoder has
        // nothing else. This keeps rounding errors from piling up unseen along the block.
        const int predicted = (s1 * c1 + s2 * c2) >> 8;
        const int diff = x[i] - predicted;
        // With s1 = 1000, s2 = 900, predictor 1, delta = 30 and a sample of 1180, the prediction
        // is 1100 and the difference 80. 80 / 30 rounds to 3, which decodes to 1190 and adds 100
        // to the error.
        int nibble = static_cast<int>(std::lround(static_cast<double>(diff) / delta));
        nibble = std::clamp(nibble, -8, 7);
        const int value = std::clamp(predicted + nibble * delta, -32768, 32767);
        error += static_cast<double>(x[i] - value) * (x[i] - value);
        // Keeps the low four bits of the signed code, so -1 becomes 15 and -8 becomes 8, as the
        // adaptation table expects.
        const int raw = nibble & 15;
        // The floor of 16 keeps the step from shrinking to zero, which would break the division
        // above. A decoder applies the same rule, so the two steps stay equal. In the example, 30
        // * 230 >> 8 gives 26.
        delta = std::max((delta * kAdaptation[raw]) >> 8, 16);
        s2 = s1;
        s1 = value;
        if (nibbles) nibbles->push_back(static_cast<uint8_t>(raw));
    }
    return error;
}

} // namespace

// The sample vector holds all channels interleaved, so its size times two is the data length
// whatever the channel count.
std::vector<uint8_t> wav_pcm16(const Samples& samples, int rate, int channels) {
    std::vector<uint8_t> out;
    put_tag(out, "RIFF");
    // Placeholder for the RIFF size, filled in at the end.
    sound_synth_put32(out, 0);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    sound_synth_put32(out, 16);
    sound_synth_put16(out, 1);
    sound_synth_put16(out, static_cast<uint32_t>(channels));
    sound_synth_put32(out, static_cast<uint32_t>(rate));
    sound_synth_put32(out, static_cast<uint32_t>(rate * channels * 2));
    sound_synth_put16(out, static_cast<uint32_t>(channels * 2));
    sound_synth_put16(out, 16);
    put_tag(out, "data");
    sound_synth_put32(out, static_cast<uint32_t>(samples.size() * 2));
    for (int16_t s : samples) sound_synth_put16(out, static_cast<uint16_t>(s));
    // The RIFF size leaves out its own tag and size field, hence the 8.
    sound_synth_set32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Encodes a single channel in blocks of equal size, each with its own predictor and starting step
// so that it decodes independently. block_size must be at least 8, since the starting step reads a
// third sample.
std::vector<uint8_t> wav_adpcm(const Samples& samples, int rate, int block_size) {
    // Seven bytes of a block are header (predictor, step, two samples), and each remaining byte
    // holds two samples. A 256-byte block thus carries 249 * 2 + 2 = 500 samples.
    const int per_block = (block_size - 7) * 2 + 2;
    std::vector<uint8_t> data;
    for (size_t at = 0; at < samples.size(); at += static_cast<size_t>(per_block)) {
        // The last block is filled up with zeros to full length; the fact chunk keeps the true
        // sample count.
        std::vector<int16_t> x(static_cast<size_t>(per_block), 0);
        const size_t n = std::min(samples.size() - at, static_cast<size_t>(per_block));
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at),
                  samples.begin() + static_cast<std::ptrdiff_t>(at + n), x.begin());
        // Starts with half of the first jump to be coded, so the first nibble is already in range.
        // From 100 to 400 the step is 150. The largest possible jump, 65535, gives 32767, which
        // still fits the signed 16-bit header field.
        const int delta0 = std::max(16, std::abs(static_cast<int>(x[2]) - x[1]) / 2);
        int best = 0;
        // A negative error marks that no predictor has been tried yet. The strict comparison below
        // keeps the lowest number on a tie.
        double best_error = -1;
        for (int p = 0; p < 7; ++p) {
            const double e = encode_block(x.data(), per_block, p, delta0, nullptr);
            if (best_error < 0 || e < best_error) best = p, best_error = e;
        }
        std::vector<uint8_t> nibbles;
        // The trial runs pass no buffer and only measure the error; this run repeats the winner to
        // collect its nibbles.
        encode_block(x.data(), per_block, best, delta0, &nibbles);
        data.push_back(static_cast<uint8_t>(best));
        sound_synth_put16(data, static_cast<uint32_t>(delta0));
        // The newer sample comes first in the header, the reverse of their order in time.
        sound_synth_put16(data, static_cast<uint16_t>(x[1]));
        sound_synth_put16(data, static_cast<uint16_t>(x[0]));
        // The earlier sample goes into the high half of the byte. The nibble count is 2 *
        // (block_size - 7), always even, so the pairs fill the block exactly.
        for (size_t i = 0; i < nibbles.size(); i += 2)
            data.push_back(
                static_cast<uint8_t>(nibbles[i] << 4 | (i + 1 < nibbles.size() ? nibbles[i + 1] : 0)));
    }
    std::vector<uint8_t> out;
    put_tag(out, "RIFF");
    sound_synth_put32(out, 0);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    // 16 bytes of common format fields, 2 for the extension size and the 32 extension bytes.
    sound_synth_put32(out, 50);
    sound_synth_put16(out, 2);
    sound_synth_put16(out, 1);
    sound_synth_put32(out, static_cast<uint32_t>(rate));
    // Bytes a second are blocks a second times the block size. The product is taken in 64 bits so
    // that it cannot overflow: 22050 * 256 / 500 gives 11289.
    sound_synth_put32(out, static_cast<uint32_t>(static_cast<int64_t>(rate) * block_size / per_block));
    sound_synth_put16(out, static_cast<uint32_t>(block_size));
    sound_synth_put16(out, 4);
    // The extension's 32 bytes are the samples per block (2), the predictor count (2) and seven
    // pairs of 4 bytes.
    sound_synth_put16(out, 32);
    sound_synth_put16(out, static_cast<uint32_t>(per_block));
    sound_synth_put16(out, 7);
    for (const auto& c : kCoefficients) {
        sound_synth_put16(out, static_cast<uint16_t>(c[0]));
        sound_synth_put16(out, static_cast<uint16_t>(c[1]));
    }
    // The count of real samples lets a reader leave out the zeros that fill the last block.
    put_tag(out, "fact");
    sound_synth_put32(out, 4);
    sound_synth_put32(out, static_cast<uint32_t>(samples.size()));
    put_tag(out, "data");
    sound_synth_put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    sound_synth_set32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Scales the loudest sample to 0.6 in either direction; a silent or empty signal is left as it is,
// which avoids dividing by zero. Looping sounds pass false for fade_ends, since a fade would put a
// dip at the loop point.
void normalise(std::vector<double>& signal, bool fade_ends) {
    double peak = 0;
    for (double v : signal) peak = std::max(peak, std::fabs(v));
    if (peak > 0)
        for (double& v : signal) v *= 0.6 / peak;
    if (fade_ends) {
        // The fade is at most 44 samples, about 2 ms at 22050 Hz, and never more than half the
        // signal, so the two ends cannot overlap. The gain starts at 0, which makes the outermost
        // samples exactly zero and prevents a click.
        const size_t n = std::min<size_t>(signal.size() / 2, 44);
        for (size_t i = 0; i < n; ++i) {
            const double g = static_cast<double>(i) / static_cast<double>(n);
            signal[i] *= g;
            signal[signal.size() - 1 - i] *= g;
        }
    }
}

// Values outside -1..1 are clamped before the conversion, where they would otherwise wrap round. A
// normalised peak of 0.6 becomes 19660.
Samples to_pcm(const std::vector<double>& signal) {
    Samples out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(signal[i], -1.0, 1.0) * 32767.0));
    return out;
}

// The shell is asked once and the answer kept for the life of the process, so write_speech's
// choice of rate and speak's own check agree.
bool speech_available() {
    static int known = -1;
    if (known < 0) known = std::system("command -v espeak-ng >/dev/null 2>&1") == 0 ? 1 : 0;
    return known == 1;
}

Samples speak(const std::string& text, int rate) {
    if (!speech_available()) return {};
    // The process number in the name keeps two builders running at once from overwriting each
    // other's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vorlak-speech-" + std::to_string(getpid()) + ".wav");
    // The text ends up inside double quotes in a shell command, so just letters, digits, spaces
    // and four punctuation marks are kept. Quotes, dollar signs and backticks would change the
    // command. Other characters vanish without a replacement, so a hyphen would join its two
    // words.
    std::string quoted;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '.' || c == '!' ||
            c == '\'')
            quoted += c;
    const std::string command =
        "espeak-ng -v en -s 165 -w '" + file.string() + "' \"" + quoted + "\" >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream f(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    // The error code form of remove does not throw, so a leftover temporary file does not stop the
    // build.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    // Find the data chunk of the 16-bit mono file and resample it to the rate.
    size_t at = 12;
    // Used only if no format chunk comes before the data. The walk starts at byte 12, past the
    // RIFF tag, the size and the WAVE tag.
    uint32_t source_rate = 22050;
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        // The rate lies 12 bytes into the chunk: 8 of chunk header, 2 of format and 2 of channel
        // count.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 16 <= bytes.size())
            std::memcpy(&source_rate, &bytes[at + 12], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The stated size is capped by the bytes really there, so a size too large for the
            // file does not read past its end.
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            Samples in(n);
            std::memcpy(in.data(), &bytes[at + 8], n * 2);
            Samples out;
            // Source samples to advance for each output sample: 22050 to 11025 Hz gives 2. Each
            // output is the mean of two neighbours, which also softens the highest frequencies a
            // little.
            const double step = static_cast<double>(source_rate) / rate;
            // The bound keeps in[i + 1] inside the data. With fewer than two samples nothing is
            // produced, and spoken treats that as a failure.
            for (double p = 0; p + 1 < static_cast<double>(n); p += step) {
                const size_t i = static_cast<size_t>(p);
                out.push_back(static_cast<int16_t>((in[i] + in[i + 1]) / 2));
            }
            return out;
        }
        // RIFF chunks start at even offsets, so an odd size is followed by a pad byte: size 5
        // advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Two struck tones of 0.11 s each. The first rises in semitones from 330 Hz with number % 12; the
// second lies a fifth above it for odd numbers and a major third for even ones. Numbers twelve
// apart sound the same, as their parity matches too.
Samples chime(int number, int rate) {
    const double a = 330.0 * std::pow(2.0, (number % 12) / 12.0);
    const double b = a * (number % 2 ? 1.5 : 1.25);
    const size_t n = static_cast<size_t>(rate * 0.22);
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = i < n / 2 ? a : b;
        // Restarts the decay at the halfway point, so the second tone is struck afresh instead of
        // continuing the first one's fall.
        const double local = i < n / 2 ? t : t - 0.11;
        s[i] = std::sin(2 * M_PI * f * t) * std::exp(-local * 18.0) +
               0.3 * std::sin(4 * M_PI * f * t) * std::exp(-local * 30.0);
    }
    normalise(s);
    return to_pcm(s);
}

// Lays out the images, their directory, the bank table and the size trailer, ending with the
// table's offset. The present groups all point to the one copy of data and directory.
// trailer_order needs at least group_count entries.
std::vector<uint8_t> bank_file(const std::vector<BankImage>& entries, int group_count,
                               const std::vector<int>& present_groups,
                               const std::vector<int>& trailer_order) {
    std::vector<uint8_t> out;
    // Data block: the images, each at an even offset.
    std::vector<uint32_t> offsets;
    for (const auto& e : entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), e.image.begin(), e.image.end());
        // The pad byte is not part of the image's recorded size: a 45-byte image at 0 puts the
        // next one at 46.
        if (out.size() & 1) out.push_back(0);
    }
    if (out.size() < 8) out.resize(8, 0);
    const uint32_t data_size = static_cast<uint32_t>(out.size());
    // Directory block: entry 0 empty, then one per image.
    const uint32_t directory_offset = data_size;
    // The zeroed entry takes index 0, so the first image is entry 1 and sounds can be numbered
    // from one.
    out.resize(out.size() + 32, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Fields by byte: name 0..17, offset 18, rate 22, size 26, priority 30. Zeroing first
        // clears the unused tail. Names longer than 17 characters are cut to leave room for the
        // terminator.
        uint8_t entry[32] = {};
        std::snprintf(reinterpret_cast<char*>(entry), 18, "%s", entries[i].name.c_str());
        std::memcpy(entry + 18, &offsets[i], 4);
        std::memcpy(entry + 22, &entries[i].rate, 4);
        const uint32_t size = static_cast<uint32_t>(entries[i].image.size());
        std::memcpy(entry + 26, &size, 4);
        entry[30] = entries[i].priority;
        out.insert(out.end(), entry, entry + 32);
    }
    const uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory_offset;
    // Bank table: counts, then the record of bank 0.
    const uint32_t table = static_cast<uint32_t>(out.size());
    auto present = [&](int g) {
        return std::find(present_groups.begin(), present_groups.end(), g) != present_groups.end();
    };
    for (int g = 0; g < group_count; ++g) sound_synth_put16(out, present(g) ? 1 : 0);
    // Every group has a 16-byte record, present or not, so a record can be found by its group
    // number. A present group's data offset is 0, the start of the file, so an absent one carries
    // all ones there instead.
    for (int g = 0; g < group_count; ++g) {
        if (present(g)) {
            sound_synth_put32(out, directory_offset);
            sound_synth_put32(out, 0);
            sound_synth_put32(out, directory_size);
            sound_synth_put32(out, data_size);
        } else {
            sound_synth_put32(out, 0);
            sound_synth_put32(out, 0xFFFFFFFFu);
            sound_synth_put32(out, 0);
            sound_synth_put32(out, 0);
        }
    }
    // Size trailer and the table offset.
    for (int t = 0; t < group_count; ++t) {
        // Slot t describes the group named by trailer_order[t], which need not be group t. With
        // the music bank's {2, 1, 0, 3}, the first slot holds the sizes of group 2.
        const bool p = present(trailer_order[static_cast<size_t>(t)]);
        sound_synth_put32(out, p ? data_size : 0);
        sound_synth_put32(out, p ? directory_size : 0);
    }
    sound_synth_put32(out, table);
    return out;
}

// The running count records the order of insertion, which midi_file uses to settle equal ticks.
// The data must start with a status byte, as the sort reads it.
void MidiTrack::event(uint32_t tick, std::initializer_list<uint8_t> data) {
    events.push_back({tick, static_cast<uint32_t>(events.size()), std::vector<uint8_t>(data)});
}

// The note-off is queued at once with its later tick, so events are not stored in time order;
// midi_file sorts them.
void MidiTrack::note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
    event(tick,
          {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
    event(tick + length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0});
}

// Builds a format 1 file, whose numbers are big-endian, unlike those of the WAV and bank files.
// The tracks are taken by value, so sorting them leaves the caller's untouched.
std::vector<uint8_t> midi_file(std::vector<MidiTrack> tracks, int division, uint32_t tempo_us) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // One more than the tracks given, for the tempo track written first.
    out.push_back(static_cast<uint8_t>((tracks.size() + 1) >> 8));
    out.push_back(static_cast<uint8_t>(tracks.size() + 1));
    out.push_back(static_cast<uint8_t>(division >> 8));
    out.push_back(static_cast<uint8_t>(division));
    // Variable-length quantity: seven bits a byte, highest group first, with the top bit set on
    // all but the last. Groups are collected from the low end and then written backwards, so 480
    // becomes 0x83 0x60. Five bytes are enough for 32 bits.
    auto vlq = [](std::vector<uint8_t>& b, uint32_t v) {
        uint8_t tmp[5];
        int n = 0;
        tmp[n++] = v & 0x7f;
        while (v >>= 7) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7f));
        while (n) b.push_back(tmp[--n]);
    };
    auto chunk = [&](const std::vector<uint8_t>& body) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        const uint32_t n = static_cast<uint32_t>(body.size());
        out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        out.insert(out.end(), body.begin(), body.end());
    };
    // A tempo event at time 0 and the end-of-track mark. The tempo has three bytes, so it must
    // stay below 16777216 microseconds a quarter note.
    std::vector<uint8_t> tempo = {0,
                                  0xFF,
                                  0x51,
                                  3,
                                  static_cast<uint8_t>(tempo_us >> 16),
                                  static_cast<uint8_t>(tempo_us >> 8),
                                  static_cast<uint8_t>(tempo_us),
                                  0,
                                  0xFF,
                                  0x2F,
                                  0};
    chunk(tempo);
    for (auto& t : tracks) {
        std::stable_sort(t.events.begin(), t.events.end(), [](const auto& a, const auto& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            // Note-offs before note-ons at the same tick.
            const bool a_off = (a.data[0] & 0xf0) == 0x80, b_off = (b.data[0] & 0xf0) == 0x80;
            // If a key is struck again at the tick where it ends, the old note must be released
            // first, or its note-off would silence the new one.
            if (a_off != b_off) return a_off;
            // Keeps programs and volumes added at tick 0 ahead of the notes added after them.
            return a.order < b.order;
        });
        std::vector<uint8_t> body;
        uint32_t last = 0;
        for (const auto& e : t.events) {
            // The file stores the time since the previous event, so ticks 0, 480, 480 become 0,
            // 480, 0. The sort ensures that this difference never goes below zero.
            vlq(body, e.tick - last);
            last = e.tick;
            body.insert(body.end(), e.data.begin(), e.data.end());
        }
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        chunk(body);
    }
    return out;
}

} // namespace mkdata::sound
