#include "library/general/rnc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLookupBits = 9;
constexpr s64 kNotInPlace = INT64_MAX;

u32 big_endian_32(const u8* p) {
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
           p[3];
}

struct Entry {
    u16 mask;
    u16 code; // the code's bits in reading order, first bit in bit 0
    u8 symbol;
    u8 length;
};

struct Table {
    Entry entries[16];
    int count;
    u8 lookup[1 << kLookupBits]; // entry + 1 for the codes of up to kLookupBits bits, 0: scan
};

// The tables before any chunk built them: one entry that matches every bit pattern,
// consumes no bits and gives symbol 0.
void table_clear(Table& t) {
    t.count = 1;
    t.entries[0] = Entry{0, 0, 0, 0};
    std::memset(t.lookup, 1, sizeof t.lookup);
}

// The bit stream: 16-bit little-endian words taken as they are needed; literal runs sit
// at the position of the next word not yet taken. A stream of odd length ends in a half
// word: its byte holds the word's low bits and the bits past the end read as 0. Nothing
// past that half word is ever taken.
struct Reader {
    const u8* in;
    u32 size;
    u32 pos;
    u64 bits;
    u32 count;
};

inline u32 word_at(const u8* in, u32 size, u32 pos) {
    if (pos + 1 < size) return in[pos] | (static_cast<u32>(in[pos + 1]) << 8);
    if (pos < size) return in[pos];
    return 0;
}

// The next 16 bits without taking them (bits past the end of the data read as 0).
inline u32 peek16(const Reader& r) {
    u64 b = r.bits;
    if (r.count < 16) b |= static_cast<u64>(word_at(r.in, r.size, r.pos)) << r.count;
    return static_cast<u32>(b & 0xFFFF);
}

// Takes n bits (0..16); false when they lie past the end of the data (the half word
// that ends a stream of odd length included).
inline bool take(Reader& r, u32 n, u32* value) {
    while (r.count < n) {
        if (r.pos >= r.size) return false;
        r.bits |= static_cast<u64>(word_at(r.in, r.size, r.pos)) << r.count;
        r.count += 16;
        r.pos += 2; // after a half word one past the end: no further word, no literal
    }
    *value = static_cast<u32>(r.bits & ((1u << n) - 1));
    r.bits >>= n;
    r.count -= n;
    return true;
}

bool build_table(Reader& r, Table& t) {
    u32 n;
    if (!take(r, 5, &n)) return false;
    if (n == 0) return true; // keeps the table as it was
    if (n > 16) return false;
    u8 lengths[16];
    for (u32 s = 0; s < n; ++s) {
        u32 l;
        if (!take(r, 4, &l)) return false;
        lengths[s] = static_cast<u8>(l);
    }
    t.count = 0;
    u32 counter = 0;
    for (u32 l = 1; l <= 15; ++l) {
        const u32 step = 1u << (16 - l);
        for (u32 s = 0; s < n; ++s) {
            if (lengths[s] != l) continue;
            if (counter + step > 0x10000) return false; // over-full code lengths
            const u32 code = counter >> (16 - l);
            u32 reversed = 0;
            for (u32 b = 0; b < l; ++b) reversed |= ((code >> b) & 1) << (l - 1 - b);
            t.entries[t.count++] = Entry{static_cast<u16>((1u << l) - 1), static_cast<u16>(reversed),
                                         static_cast<u8>(s), static_cast<u8>(l)};
            counter += step;
        }
    }
    std::memset(t.lookup, 0, sizeof t.lookup);
    for (int i = 0; i < t.count; ++i) {
        const Entry& e = t.entries[i];
        if (e.length > kLookupBits) continue;
        for (u32 p = e.code; p < (1u << kLookupBits); p += 1u << e.length)
            t.lookup[p] = static_cast<u8>(i + 1);
    }
    return true;
}

inline bool decode(Reader& r, const Table& t, u32* value) {
    const u32 bits = peek16(r);
    const Entry* e = nullptr;
    const int index = t.lookup[bits & ((1u << kLookupBits) - 1)];
    if (index) {
        e = &t.entries[index - 1];
    } else {
        for (int i = 0; i < t.count; ++i) {
            if ((bits & t.entries[i].mask) == t.entries[i].code) {
                e = &t.entries[i];
                break;
            }
        }
        if (!e) return false; // a code that matches no entry
    }
    u32 unused;
    if (!take(r, e->length, &unused)) return false;
    const u32 s = e->symbol;
    if (s < 2) {
        *value = s;
        return true;
    }
    u32 extra;
    if (!take(r, s - 1, &extra)) return false;
    *value = (1u << (s - 1)) | extra;
    return true;
}

// Unpacks the packed data in[0, size) to out[0, length). gap: where the input lies above
// the output when both share a buffer (in - out); every write must stay below the input
// not yet read. excess: the largest (output end - input read) met, for the leeway.
bool unpack(const u8* in, u32 size, u8* out, u32 length, u32 chunks, s64 gap, s64* excess) {
    Reader r{in, size, 0, 0, 0};
    u32 ignored;
    if (!take(r, 2, &ignored)) return false;
    Table tables[3];
    for (Table& t : tables) table_clear(t);
    u32 o = 0;
    s64 worst = INT64_MIN;
    for (u32 c = 0; c < chunks; ++c) {
        for (Table& t : tables) {
            if (!build_table(r, t)) return false;
        }
        u32 runs;
        if (!take(r, 16, &runs) || runs == 0) return false;
        for (;;) {
            u32 literal;
            if (!decode(r, tables[0], &literal)) return false;
            if (literal) {
                if (literal > length - o || r.pos > size || literal > size - r.pos) return false;
                const s64 x = static_cast<s64>(o) - r.pos;
                if (x > gap) return false;
                if (x > worst) worst = x;
                std::memmove(out + o, in + r.pos, literal);
                o += literal;
                r.pos += literal;
            }
            if (--runs == 0) break;
            u32 distance, count;
            if (!decode(r, tables[1], &distance) || !decode(r, tables[2], &count)) return false;
            distance += 1;
            count += 2;
            if (distance > o || count > length - o) return false;
            const s64 x = static_cast<s64>(o) + count - r.pos;
            if (x > gap) return false;
            if (x > worst) worst = x;
            u8* dst = out + o;
            const u8* src = dst - distance;
            if (distance >= count) {
                std::memcpy(dst, src, count);
            } else {
                for (u32 i = 0; i < count; ++i) dst[i] = src[i];
            }
            o += count;
        }
    }
    if (o != length) return false;
    if (excess) *excess = worst;
    return true;
}

} // namespace

bool RncIsPacked(const void* data, u32 size) {
    const u8* p = static_cast<const u8*>(data);
    return data && size >= 8 && p[0] == 'R' && p[1] == 'N' && p[2] == 'C' && p[3] == 1;
}

bool RncReadHeader(const void* data, u32 size, RncHeader* header) {
    if (!RncIsPacked(data, size) || size < kRncHeaderSize) return false;
    const u8* p = static_cast<const u8*>(data);
    header->unpacked_length = big_endian_32(p + 4);
    header->packed_length = big_endian_32(p + 8);
    header->unpacked_checksum = static_cast<u16>((p[12] << 8) | p[13]);
    header->packed_checksum = static_cast<u16>((p[14] << 8) | p[15]);
    header->leeway = p[16];
    header->chunks = p[17];
    return true;
}

s32 UnpackM1(const void* source, u32 source_size, void* destination, u32 capacity) {
    if (!RncIsPacked(source, source_size)) return 0;
    RncHeader h;
    if (!RncReadHeader(source, source_size, &h)) return -1;
    if (h.unpacked_length > capacity || h.unpacked_length > 0x7FFFFFFFu) return -1;
    if (static_cast<u64>(kRncHeaderSize) + h.packed_length > source_size) return -1;
    const u8* src = static_cast<const u8*>(source);
    u8* dst = static_cast<u8*>(destination);
    const u8* in = src + kRncHeaderSize;
    const u32 packed = h.packed_length;
    const auto a0 = reinterpret_cast<std::uintptr_t>(src);
    const auto a1 = a0 + kRncHeaderSize + packed;
    const auto b0 = reinterpret_cast<std::uintptr_t>(dst);
    const auto b1 = b0 + capacity;
    bool ok;
    if (a1 <= b0 || b1 <= a0) {
        ok = unpack(in, packed, dst, h.unpacked_length, h.chunks, kNotInPlace, nullptr);
    } else {
        const u64 end = static_cast<u64>(h.unpacked_length) + h.leeway;
        if (packed <= end && end <= capacity) {
            // In place: the packed data ends where the output plus the leeway ends, and
            // the output never overtakes the input still to be read.
            u8* moved = dst + (end - packed);
            std::memmove(moved, in, packed);
            ok = unpack(moved, packed, dst, h.unpacked_length, h.chunks, static_cast<s64>(end - packed),
                        nullptr);
        } else {
            u8* copy = static_cast<u8*>(std::malloc(packed ? packed : 1));
            if (!copy) return -1;
            std::memcpy(copy, in, packed);
            ok = unpack(copy, packed, dst, h.unpacked_length, h.chunks, kNotInPlace, nullptr);
            std::free(copy);
        }
    }
    return ok ? static_cast<s32>(h.unpacked_length) : -1;
}

s32 UnpackM1Leeway(const void* source, u32 source_size) {
    RncHeader h;
    if (!RncReadHeader(source, source_size, &h)) return -1;
    if (h.unpacked_length > 0x7FFFFFFFu) return -1;
    if (static_cast<u64>(kRncHeaderSize) + h.packed_length > source_size) return -1;
    u8* scratch = static_cast<u8*>(std::malloc(h.unpacked_length ? h.unpacked_length : 1));
    if (!scratch) return -1;
    s64 excess = 0;
    const bool ok = unpack(static_cast<const u8*>(source) + kRncHeaderSize, h.packed_length, scratch,
                           h.unpacked_length, h.chunks, kNotInPlace, &excess);
    std::free(scratch);
    if (!ok) return -1;
    if (excess == INT64_MIN) return 0; // nothing was written
    const s64 leeway = excess + h.packed_length - static_cast<s64>(h.unpacked_length);
    return leeway > 0 ? static_cast<s32>(leeway > 0x7FFFFFFF ? 0x7FFFFFFF : leeway) : 0;
}

u16 RncChecksum(const void* data, u32 size) {
    const u8* p = static_cast<const u8*>(data);
    u32 crc = 0;
    for (u32 i = 0; i < size; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<u16>(crc);
}
