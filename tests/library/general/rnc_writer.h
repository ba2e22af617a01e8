// A small writer of packed (RNC method 1) streams for tests: bits, literal runs, tables
// given as code lengths and values coded with them, written step by step so that tests
// can also write streams that are wrong on purpose.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rnc_test {

class Writer {
  public:
    enum { kLiteral = 0, kDistance = 1, kLength = 2 };

    Writer() { bits(0, 2); }

    void bits(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            if (used_ == 16) {
                word_ = data_.size();
                data_.push_back(0);
                data_.push_back(0);
                used_ = 0;
            }
            if ((value >> i) & 1) data_[word_ + used_ / 8] |= static_cast<uint8_t>(1u << (used_ % 8));
            ++used_;
        }
    }
    void literal(const std::string& text) { data_.insert(data_.end(), text.begin(), text.end()); }

    // A table of the given code lengths for symbols 0..n-1 (written even when it is
    // over-full; an empty list writes a count of 0 and keeps the codes).
    void table(int which, const std::vector<int>& lengths) {
        bits(static_cast<uint32_t>(lengths.size()), 5);
        for (int l : lengths) bits(static_cast<uint32_t>(l), 4);
        if (lengths.empty()) return;
        Code& c = codes_[which];
        c = Code{};
        uint32_t counter = 0;
        for (int l = 1; l <= 15; ++l) {
            for (size_t s = 0; s < lengths.size() && s < 16; ++s) {
                if (lengths[s] != l) continue;
                c.length[s] = l;
                c.code[s] = (counter >> (16 - l)) & 0xFFFF;
                counter += 1u << (16 - l);
            }
        }
    }
    // Every table: 16 symbols of 4 bits, so that any value can be written.
    void flat_tables() {
        for (int t = 0; t < 3; ++t) table(t, std::vector<int>(16, 4));
    }
    void runs(uint32_t r) { bits(r, 16); }

    // A value coded with a table: its symbol's code (first bit the top one), then the
    // extra bits.
    void value(int which, uint32_t v) {
        int s = 0;
        if (v >= 2) {
            while ((v >> s) > 1) ++s;
            ++s;
        } else {
            s = static_cast<int>(v);
        }
        const Code& c = codes_[which];
        for (int b = c.length[s] - 1; b >= 0; --b) bits((c.code[s] >> b) & 1, 1);
        if (s >= 2) bits(v - (1u << (s - 1)), s - 1);
    }
    void run(const std::string& text) {
        value(kLiteral, static_cast<uint32_t>(text.size()));
        literal(text);
    }
    void match(uint32_t distance, uint32_t length) {
        value(kDistance, distance - 1);
        value(kLength, length - 2);
    }

    const std::vector<uint8_t>& data() const { return data_; }
    // The bits written into the stream's last word (16 when it is full).
    int last_word_bits() const { return used_; }

    // Ends the stream in a half word, as packers do whose last word has no bit set in its
    // high byte: that byte is left out (the reader takes it as 0). False, and nothing
    // changed, when the last word is not the end of the stream or its high byte holds a
    // bit. Nothing may be written after it.
    bool end_in_half_word() {
        if (data_.size() < 2 || word_ != data_.size() - 2 || data_.back() != 0) return false;
        data_.pop_back();
        return true;
    }

    // The whole file: header and packed data.
    std::vector<uint8_t> file(uint32_t unpacked, uint8_t chunks, uint8_t leeway = 0) const {
        std::vector<uint8_t> f = {'R', 'N', 'C', 1};
        put(f, unpacked);
        put(f, static_cast<uint32_t>(data_.size()));
        put(f, 0);
        f.push_back(leeway);
        f.push_back(chunks);
        f.insert(f.end(), data_.begin(), data_.end());
        return f;
    }

  private:
    struct Code {
        int length[16] = {};
        uint32_t code[16] = {};
    };
    static void put(std::vector<uint8_t>& f, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(v >> s));
    }
    std::vector<uint8_t> data_;
    size_t word_ = 0;
    int used_ = 16;
    Code codes_[3];
};

// A stream of odd length, as other packers write them: "AB", a match of distance 2 and
// length 3 (or `length`), then `extra` pairs of an empty literal run and a match of length 2 (distance 3
// for the first `far` of them, else 1), then an empty literal run, whose code lies in
// the last word and whose high byte is left out. The literal-run table is {2, 1, 2}
// (codes 10, 0, 11) so that the last code has a bit set; `final_run` writes the last
// literal run's length only, its bytes left out.
inline Writer odd_length_stream(int extra, int far, uint32_t final_run = 0, uint32_t length = 3) {
    Writer w;
    w.table(Writer::kLiteral, {2, 1, 2});
    w.table(Writer::kDistance, std::vector<int>(16, 4));
    w.table(Writer::kLength, std::vector<int>(16, 4));
    w.runs(static_cast<uint32_t>(2 + extra));
    w.run("AB");
    w.match(2, length);
    for (int i = 0; i < extra; ++i) {
        w.run("");
        w.match(i < far ? 3 : 1, 2);
    }
    w.value(Writer::kLiteral, final_run);
    return w;
}

} // namespace rnc_test
