/*
 * Packs a byte buffer into an RNC method-1 image, checks it by unpacking it again, and keeps the
 * plain data when packing gains nothing. pack_file reads the input and hands it to pack_image,
 * which calls pack and chooses what to store. pack works chunk by chunk: Matcher turns bytes into
 * tokens, their symbols are counted, make_code builds three codes from the counts, and Stream
 * takes the tables and then the tokens. Tokens are gathered first because the tables precede them.
 * One Matcher and one Stream serve all chunks, so a match may reach back into an earlier chunk.
 */
#include "tools/rncpack/rnc_pack.h"

#include "library/general/rnc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace rncpack {
namespace {

// The distance, match and literal limits hold each written value to 32767, the largest that symbol
// 15 with its 14 extra bits can carry (16384 + 16383). A higher limit would need a 17th symbol.
constexpr uint32_t kMaxDistance = 32768; // decoded value + 1, value up to 32767
constexpr uint32_t kMaxMatch = 32769;    // decoded value + 2
constexpr uint32_t kMaxLiteral = 32767;  // decoded value
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxTokens = 65534; // R = tokens + 1 fits 16 bits
// The header keeps the chunk count in one byte.
constexpr uint32_t kMaxChunks = 255;
constexpr uint32_t kChunkTarget = 0x8000; // output bytes per chunk, grown for large files
constexpr int kHashBits = 16;
// Bounds the candidates tried per search: a higher limit can find longer matches but takes more
// time.
constexpr int kChainLimit = 48;

// A run of literal bytes followed by one match. Matcher::find leaves literal at 0; pack fills it
// in.
struct Token {
    uint32_t literal;
    uint32_t distance;
    uint32_t length;
};

// Bits go into 16-bit little-endian words, least significant bit first; a new word is
// put at the end of the stream when the first bit for it comes, and literal bytes go to
// the end of the stream at once.
class Stream {
  public:
    void bits(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            if (used_ == 16) {
                // The word's place is kept as an index because literal bytes may follow it, and
                // the vector may move, before its remaining bits are filled.
                word_ = bytes_.size();
                bytes_.push_back(0);
                bytes_.push_back(0);
                used_ = 0;
            }
            if ((value >> i) & 1) bytes_[word_ + used_ / 8] |= static_cast<uint8_t>(1u << (used_ % 8));
            ++used_;
        }
    }
    void literal(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
    std::vector<uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    size_t word_ = 0;
    // Starts as full, so the first bit opens the first word.
    int used_ = 16;
};

// The symbol is the bit length of v: 5 (binary 101) gives symbol 3, and write_value then adds 5 -
// 4 = 1 in two extra bits.
int symbol_of(uint32_t v) {
    if (v < 2) return static_cast<int>(v);
    int s = 0;
    while ((v >> s) > 1) ++s;
    return s + 1; // 2^(s) <= v < 2^(s+1): symbol s + 1
}

struct Code {
    // Length 0 marks a symbol that does not occur; it has no code and must not be written.
    uint8_t length[16] = {};
    uint16_t code[16] = {};
    int count = 0; // symbols written in the table (highest used + 1)
};

// Huffman code lengths of up to 16 symbols (at most 15 bits deep, which 4-bit lengths
// hold), then canonical codes assigned as the unpacker assigns them.
Code make_code(const uint32_t freq[16]) {
    Code c;
    // A leaf has its symbol and no children; a joined node has symbol -1.
    struct Node {
        uint64_t weight;
        int left, right, symbol;
    };
    std::vector<Node> nodes;
    std::vector<int> live;
    for (int s = 0; s < 16; ++s) {
        if (freq[s]) {
            nodes.push_back(Node{freq[s], -1, -1, s});
            live.push_back(static_cast<int>(nodes.size()) - 1);
            c.count = s + 1;
        }
    }
    if (live.empty()) return c;
    // A lone symbol would sit at depth 0 and get length 0, which means unused, so it is given one
    // bit.
    if (live.size() == 1) {
        c.length[nodes[0].symbol] = 1;
    } else {
        while (live.size() > 1) {
            // Lightest last, and of equal weights the older node last, so the two taken from the
            // back are fully determined by the counts.
            std::sort(live.begin(), live.end(), [&](int a, int b) {
                if (nodes[a].weight != nodes[b].weight) return nodes[a].weight > nodes[b].weight;
                return a > b;
            });
            const int x = live.back();
            live.pop_back();
            const int y = live.back();
            live.pop_back();
            nodes.push_back(Node{nodes[x].weight + nodes[y].weight, x, y, -1});
            live.push_back(static_cast<int>(nodes.size()) - 1);
        }
        std::vector<std::pair<int, int>> stack{{live[0], 0}};
        while (!stack.empty()) {
            const auto [n, depth] = stack.back();
            stack.pop_back();
            if (nodes[n].symbol >= 0) {
                c.length[nodes[n].symbol] = static_cast<uint8_t>(depth);
            } else {
                stack.push_back({nodes[n].left, depth + 1});
                stack.push_back({nodes[n].right, depth + 1});
            }
        }
    }
    // The counter holds the next code left-aligned in 16 bits. Lengths 1, 2, 2 take it through 0,
    // 0x8000 and 0xC000, giving codes 0, 10 and 11.
    uint32_t counter = 0;
    for (int l = 1; l <= 15; ++l) {
        for (int s = 0; s < 16; ++s) {
            if (c.length[s] != l) continue;
            c.code[s] = static_cast<uint16_t>(counter >> (16 - l));
            counter += 1u << (16 - l);
        }
    }
    return c;
}

void write_table(Stream& st, const Code& c) {
    // The count can be 16, hence five bits. It is 0 for the distance and length tables of a chunk
    // without matches.
    st.bits(static_cast<uint32_t>(c.count), 5);
    for (int s = 0; s < c.count; ++s) st.bits(c.length[s], 4);
}

void write_value(Stream& st, const Code& c, uint32_t v) {
    const int s = symbol_of(v);
    const int l = c.length[s];
    for (int b = l - 1; b >= 0; --b) st.bits((c.code[s] >> b) & 1, 1); // first bit read: the top one
    if (s >= 2) st.bits(v - (1u << (s - 1)), s - 1);
}

// Hash chains over three-byte strings: head_ has the newest position of each hash, and prev_, a
// ring of 32768 slots, links each position to the one before it. A position must be searched
// before it is inserted, or it would find itself at distance 0.
class Matcher {
  public:
    Matcher(const uint8_t* data, size_t size)
        : data_(data), size_(size), head_(1u << kHashBits, -1), prev_(kMaxDistance, -1) {}

    void insert(size_t p) {
        // The hash reads three bytes, so the last two positions are not entered.
        if (p + kMinMatch > size_) return;
        const uint32_t h = hash(p);
        prev_[p % kMaxDistance] = head_[h];
        head_[h] = static_cast<int64_t>(p);
    }

    // The longest match for position p (nearest of equal length); length 0 when none.
    Token find(size_t p) const {
        Token best{0, 0, 0};
        if (p + kMinMatch > size_) return best;
        const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, size_ - p));
        int64_t cand = head_[hash(p)];
        for (int chain = 0; chain < kChainLimit && cand >= 0; ++chain) {
            const size_t c = static_cast<size_t>(cand);
            if (p - c > kMaxDistance) break;
            // A longer match must also agree at offset best.length, so this one comparison rejects
            // most useless candidates. The offset stays below limit because a match of full length
            // ends the search.
            if (data_[c + best.length] == data_[p + best.length] || best.length == 0) {
                uint32_t n = 0;
                while (n < limit && data_[c + n] == data_[p + n]) ++n;
                // Different strings can share a hash, so a candidate may agree in fewer than three
                // bytes. A match may also overlap itself: position 1 of "aaaaa" gives distance 1,
                // length 4.
                if (n >= kMinMatch && n > best.length) {
                    best.length = n;
                    best.distance = static_cast<uint32_t>(p - c);
                    if (n == limit) break;
                }
            }
            const int64_t next = prev_[c % kMaxDistance];
            if (next >= cand) break; // the slot was reused by a newer position
            cand = next;
        }
        return best;
    }

  private:
    uint32_t hash(size_t p) const {
        const uint32_t v = data_[p] | (data_[p + 1] << 8) | (data_[p + 2] << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    const uint8_t* data_;
    size_t size_;
    std::vector<int64_t> head_;
    std::vector<int64_t> prev_;
};

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace

bool pack(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    if (size > 0x7FFFFFFFu) return false;
    // Above about 8 MB the target grows so that 254 chunks of that size cover the data. Chunks can
    // still end early at the literal or token limit, so the count is checked as well.
    const size_t target = std::max<size_t>(kChunkTarget, size / (kMaxChunks - 1) + 1);
    Matcher matcher(data, size);
    Stream st;
    st.bits(0, 2);
    size_t p = 0;
    uint32_t chunks = 0;
    // Runs at least once, so empty data still gives one chunk, with no tokens and a literal run of
    // 0.
    do {
        if (chunks == kMaxChunks) return false;
        ++chunks;
        std::vector<Token> tokens;
        const size_t chunk_start = p;
        size_t literal_start = p;
        while (p < size && p - literal_start < kMaxLiteral && tokens.size() < kMaxTokens &&
               p - chunk_start < target) {
            Token m = matcher.find(p);
            if (m.length && m.length < 64 && p + 1 < size) {
                // One step of lazy matching: a longer match one byte on wins.
                const Token next = matcher.find(p + 1);
                // Moving on costs one more literal, so the next match must be at least two longer:
                // 6 beats 4, 5 does not.
                if (next.length > m.length + 1 && p + 1 - literal_start < kMaxLiteral) {
                    matcher.insert(p);
                    ++p;
                    m = next;
                }
            }
            if (m.length) {
                tokens.push_back(Token{static_cast<uint32_t>(p - literal_start), m.distance, m.length});
                // Positions inside the match are entered too, so later matches can start there.
                for (uint32_t i = 0; i < m.length; ++i) matcher.insert(p + i);
                p += m.length;
                literal_start = p;
            } else {
                matcher.insert(p);
                ++p;
            }
        }
        const uint32_t last_literal = static_cast<uint32_t>(p - literal_start);
        uint32_t freq[3][16] = {};
        for (const Token& t : tokens) {
            ++freq[0][symbol_of(t.literal)];
            ++freq[1][symbol_of(t.distance - 1)];
            ++freq[2][symbol_of(t.length - 2)];
        }
        // The closing literal run is written even when it is 0, so its symbol needs a code, and
        // the token count below includes it.
        ++freq[0][symbol_of(last_literal)];
        const Code codes[3] = {make_code(freq[0]), make_code(freq[1]), make_code(freq[2])};
        for (const Code& c : codes) write_table(st, c);
        st.bits(static_cast<uint32_t>(tokens.size() + 1), 16);
        size_t at = chunk_start;
        for (const Token& t : tokens) {
            write_value(st, codes[0], t.literal);
            st.literal(data + at, t.literal);
            at += t.literal;
            write_value(st, codes[1], t.distance - 1);
            write_value(st, codes[2], t.length - 2);
            at += t.length;
        }
        write_value(st, codes[0], last_literal);
        st.literal(data + at, last_literal);
    } while (p < size);

    const std::vector<uint8_t>& packed = st.bytes();
    std::vector<uint8_t> image(kRncHeaderSize + packed.size());
    image[0] = 'R';
    image[1] = 'N';
    image[2] = 'C';
    image[3] = 1;
    put_be32(&image[4], static_cast<uint32_t>(size));
    put_be32(&image[8], static_cast<uint32_t>(packed.size()));
    const uint16_t crc_unpacked = RncChecksum(data, static_cast<u32>(size));
    const uint16_t crc_packed = RncChecksum(packed.data(), static_cast<u32>(packed.size()));
    image[12] = static_cast<uint8_t>(crc_unpacked >> 8);
    image[13] = static_cast<uint8_t>(crc_unpacked);
    image[14] = static_cast<uint8_t>(crc_packed >> 8);
    image[15] = static_cast<uint8_t>(crc_packed);
    image[17] = static_cast<uint8_t>(chunks);
    std::copy(packed.begin(), packed.end(), image.begin() + kRncHeaderSize);
    if (image.size() > 0xFFFFFFFFu) return false;
    // Computed from the finished image, so the other header fields and the packed bytes must be in
    // place first.
    const s32 leeway = UnpackM1Leeway(image.data(), static_cast<u32>(image.size()));
    if (leeway < 0 || leeway > 255) return false;
    image[16] = static_cast<uint8_t>(leeway);
    // The check: the file unpacks in place to the data.
    std::vector<uint8_t> check(std::max<size_t>(size + leeway, image.size()));
    std::copy(image.begin(), image.end(), check.begin());
    // Source and destination are the same buffer. A wrong length or byte fails the pack and leaves
    // *out untouched.
    if (UnpackM1(check.data(), static_cast<u32>(image.size()), check.data(),
                 static_cast<u32>(check.size())) != static_cast<s32>(size) ||
        !std::equal(data, data + size, check.begin()))
        return false;
    *out = std::move(image);
    return true;
}

Outcome pack_image(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    std::vector<uint8_t> packed;
    const bool ok = pack(data, size, &packed);
    if (ok && packed.size() < size) {
        *out = std::move(packed);
        return Outcome::packed;
    }
    // Stored as it is, unless it would read as a packed file.
    if (RncIsPacked(data, static_cast<u32>(std::min<size_t>(size, 0xFFFFFFFFu)))) {
        // Only equal length gets this far, as a shorter image has already been returned.
        if (ok && packed.size() <= size) {
            *out = std::move(packed);
            return Outcome::packed;
        }
        return Outcome::failed;
    }
    out->assign(data, data + size);
    return Outcome::stored;
}

Outcome pack_file(const std::string& in, const std::string& out, std::string* message) {
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        *message = "cannot read " + in;
        return Outcome::failed;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> image;
    const Outcome outcome = pack_image(data, &image);
    if (outcome == Outcome::failed) {
        *message = in + " cannot be stored: it reads as packed and does not pack shorter";
        return outcome;
    }
    // Opened only now, so an unreadable input or a failed pack leaves an existing output file as
    // it was.
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!o) {
        *message = "cannot write " + out;
        return Outcome::failed;
    }
    char text[128];
    std::snprintf(text, sizeof text, "%s %zu -> %zu bytes", outcome == Outcome::packed ? "packed" : "stored",
                  data.size(), image.size());
    *message = text;
    return outcome;
}

} // namespace rncpack
