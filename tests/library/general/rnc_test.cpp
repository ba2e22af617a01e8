#include "library/general/rnc.h"

#include "tests/library/general/rnc_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using rnc_test::Writer;

std::string unpack(const std::vector<uint8_t>& file, s32* result, u32 capacity = 0) {
    const RncHeader h = [&] {
        RncHeader x{};
        RncReadHeader(file.data(), static_cast<u32>(file.size()), &x);
        return x;
    }();
    if (!capacity) capacity = h.unpacked_length;
    std::vector<uint8_t> out(capacity);
    *result = UnpackM1(file.data(), static_cast<u32>(file.size()), out.data(), capacity);
    return std::string(out.begin(), out.begin() + (*result > 0 ? *result : 0));
}

// "ABC", then 5 bytes at distance 1, then "xy": an odd literal run leaves the words
// unaligned, the match repeats one byte, and the data ends with a literal run.
Writer sample() {
    Writer w;
    w.flat_tables();
    w.runs(2);
    w.run("ABC");
    w.match(1, 5);
    w.run("xy");
    return w;
}

TEST(Rnc, UnpacksLiteralRunsAndMatches) {
    s32 r;
    EXPECT_EQ(unpack(sample().file(10, 1), &r), "ABCCCCCCxy");
    EXPECT_EQ(r, 10);
}

TEST(Rnc, HeaderAndSignature) {
    const std::vector<uint8_t> f = sample().file(10, 1, 7);
    RncHeader h;
    ASSERT_TRUE(RncReadHeader(f.data(), static_cast<u32>(f.size()), &h));
    EXPECT_EQ(h.unpacked_length, 10u);
    EXPECT_EQ(h.packed_length, f.size() - kRncHeaderSize);
    EXPECT_EQ(h.leeway, 7);
    EXPECT_EQ(h.chunks, 1);
    // Not packed: nothing is touched and the result is 0; a file shorter than 8 bytes is
    // never packed, and one with a cut header is refused.
    uint8_t out[16];
    std::memset(out, 0x5A, sizeof out);
    const uint8_t plain[] = "RNC\x02 plain text";
    EXPECT_EQ(UnpackM1(plain, sizeof plain, out, sizeof out), 0);
    EXPECT_EQ(UnpackM1(f.data(), 7, out, sizeof out), 0);
    EXPECT_EQ(UnpackM1(f.data(), 12, out, sizeof out), -1);
    for (uint8_t b : out) EXPECT_EQ(b, 0x5A);
}

TEST(Rnc, EmptyLiteralRunsAndATableCountOfZeroKeepsTheChunkBefore) {
    Writer w;
    // Chunk 1: every table with 4-bit codes.
    w.flat_tables();
    w.runs(1);
    w.run("AB");
    // Chunk 2: all tables kept; three empty literal runs around two matches.
    w.table(Writer::kLiteral, {});
    w.table(Writer::kDistance, {});
    w.table(Writer::kLength, {});
    w.runs(3);
    w.run("");
    w.match(2, 4);
    w.run("");
    w.match(1, 3);
    w.run("");
    s32 r;
    EXPECT_EQ(unpack(w.file(9, 2), &r), "ABABABBBB");
    EXPECT_EQ(r, 9);
}

TEST(Rnc, EveryFileStartsFromEmptyTables) {
    // Without a table of its own a first chunk decodes every value as 0 with no bits:
    // a match of distance 1 and length 2, whatever was unpacked before.
    Writer w;
    w.table(Writer::kLiteral, std::vector<int>(16, 4));
    w.table(Writer::kDistance, {});
    w.table(Writer::kLength, {});
    w.runs(2);
    w.run("AB");
    w.run("C");
    s32 r;
    EXPECT_EQ(unpack(w.file(5, 1), &r), "ABBBC");
    unpack(sample().file(10, 1), &r);
    EXPECT_EQ(unpack(w.file(5, 1), &r), "ABBBC");
}

TEST(Rnc, LongValuesUseTheirExtraBits) {
    Writer w;
    w.flat_tables();
    w.runs(2);
    w.run("q0123456789");
    w.match(11, 20000); // symbol 15: 16384 plus 14 bits
    w.run("end");
    s32 r;
    const std::string out = unpack(w.file(20014, 1), &r);
    ASSERT_EQ(r, 20014);
    for (size_t i = 11; i < 20011; ++i) ASSERT_EQ(out[i], out[i - 11]) << i;
    EXPECT_EQ(out.substr(20011), "end");
}

// Streams of odd packed length end in a half word; other packers write them. The half
// word's bits are read and the bits past the end read as 0; anything beyond is refused.
TEST(Rnc, AStreamOfOddLengthEndsInAHalfWord) {
    struct Case {
        const char* what;
        int extra, far;
        uint32_t final_run; // the last literal run's length, its bytes left out
        uint8_t chunks;
        const char* expected; // null: refused
    } cases[] = {
        {"the last code lies in the half word", 1, 0, 0, 1, "ABABAAA"},
        {"the last code's final bit lies past the end and reads as 0", 3, 1, 0, 1, "ABABAABBBBB"},
        {"a further chunk needs a word past the half word", 1, 0, 0, 2, nullptr},
        {"a literal run after the half word", 1, 0, 2, 1, nullptr},
    };
    for (const Case& c : cases) {
        rnc_test::Writer w = rnc_test::odd_length_stream(c.extra, c.far, c.final_run);
        ASSERT_TRUE(w.end_in_half_word()) << c.what;
        const uint32_t length = c.expected ? static_cast<uint32_t>(std::strlen(c.expected)) : 9;
        const std::vector<uint8_t> f = w.file(length + c.final_run, c.chunks);
        ASSERT_EQ((f.size() - kRncHeaderSize) % 2, 1u) << c.what;
        // Out of place into a block of exactly the file's size, and in place.
        s32 r;
        const std::string out = unpack(f, &r);
        std::vector<uint8_t> buffer(f.begin(), f.end());
        buffer.resize(std::max<size_t>(f.size(), length + c.final_run + 8));
        const s32 in_place = UnpackM1(buffer.data(), static_cast<u32>(f.size()), buffer.data(),
                                      static_cast<u32>(buffer.size()));
        if (!c.expected) {
            EXPECT_EQ(r, -1) << c.what;
            EXPECT_EQ(in_place, -1) << c.what;
            continue;
        }
        EXPECT_EQ(r, static_cast<s32>(length)) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_EQ(in_place, static_cast<s32>(length)) << c.what;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.expected) << c.what;
        EXPECT_GE(UnpackM1Leeway(f.data(), static_cast<u32>(f.size())), 0) << c.what;
    }
}

// Each case writes a stream that is wrong in one way; every one is refused.
struct Corrupt {
    const char* what;
    std::function<void(Writer&)> write;
    uint32_t unpacked;
    uint8_t chunks;
};

TEST(Rnc, CorruptStreamsAreRefused) {
    const Corrupt cases[] = {
        {"table of 17 symbols", [](Writer& w) { w.table(0, std::vector<int>(17, 4)); }, 4, 1},
        {"over-full code lengths",
         [](Writer& w) {
             w.table(0, {1, 1, 1});
         },
         4, 1},
        {"code that matches no entry",
         [](Writer& w) {
             w.table(0, {1}); // only the code 0
             w.table(1, std::vector<int>(16, 4));
             w.table(2, std::vector<int>(16, 4));
             w.runs(1);
             w.bits(1, 1);
         },
         4, 1},
        {"run count of 0",
         [](Writer& w) {
             w.flat_tables();
             w.runs(0);
             w.run("ABCD");
         },
         4, 1},
        {"distance before the start",
         [](Writer& w) {
             w.flat_tables();
             w.runs(2);
             w.run("AB");
             w.match(3, 2);
             w.run("");
         },
         4, 1},
        {"literal run past the unpacked length",
         [](Writer& w) {
             w.flat_tables();
             w.runs(1);
             w.run("ABCDE");
         },
         4, 1},
        {"match past the unpacked length",
         [](Writer& w) {
             w.flat_tables();
             w.runs(2);
             w.run("AB");
             w.match(1, 3);
             w.run("");
         },
         4, 1},
        {"input past its end",
         [](Writer& w) {
             w.flat_tables();
             w.runs(1);
             w.value(0, 4);
             w.literal("AB");
         },
         4, 1},
        {"stream short of the unpacked length",
         [](Writer& w) {
             w.flat_tables();
             w.runs(1);
             w.run("AB");
         },
         4, 1},
        {"more chunks than the stream holds",
         [](Writer& w) {
             w.flat_tables();
             w.runs(1);
             w.run("ABCD");
         },
         4, 2},
    };
    for (const Corrupt& c : cases) {
        Writer w;
        c.write(w);
        s32 r;
        unpack(w.file(c.unpacked, c.chunks), &r, 64);
        EXPECT_EQ(r, -1) << c.what;
    }
}

TEST(Rnc, UnpackedLengthOverTheCapacityIsRefused) {
    const std::vector<uint8_t> f = sample().file(10, 1);
    std::vector<uint8_t> out(9);
    EXPECT_EQ(UnpackM1(f.data(), static_cast<u32>(f.size()), out.data(), 9), -1);
    // A packed length past the bytes given.
    EXPECT_EQ(UnpackM1(f.data(), static_cast<u32>(f.size() - 1), out.data(), 10), -1);
}

// A stream whose tail costs more bits than it gives bytes: it needs a leeway to unpack
// in place. The header carries the leeway that UnpackM1Leeway finds.
std::vector<uint8_t> tail_heavy(std::string* expected) {
    Writer w;
    std::string& out = *expected;
    out.clear();
    auto run = [&](const std::string& text) {
        w.run(text);
        out += text;
    };
    auto match = [&](uint32_t distance, uint32_t length) {
        w.match(distance, length);
        for (uint32_t i = 0; i < length; ++i) out += out[out.size() - distance];
    };
    w.flat_tables();
    w.runs(302);
    run("Z");
    match(1, 2000);
    std::string noise;
    std::mt19937 rng(5);
    for (int i = 0; i < 600; ++i) noise += static_cast<char>(rng());
    run(noise);
    for (int i = 0; i < 300; ++i) {
        match(597, 2);
        run(std::string(1, static_cast<char>(rng())));
    }
    std::vector<uint8_t> f = w.file(static_cast<uint32_t>(out.size()), 1);
    f[16] = static_cast<uint8_t>(UnpackM1Leeway(f.data(), static_cast<u32>(f.size())));
    return f;
}

TEST(Rnc, UnpacksInPlaceWithItsLeeway) {
    std::string expected;
    std::vector<uint8_t> f = tail_heavy(&expected);
    const s32 leeway = UnpackM1Leeway(f.data(), static_cast<u32>(f.size()));
    ASSERT_GT(leeway, 100);
    ASSERT_LE(leeway, 255);
    ASSERT_EQ(f[16], leeway);
    const u32 u = static_cast<u32>(expected.size());
    // Exactly the unpacked length plus the leeway.
    std::vector<uint8_t> buffer(u + leeway);
    std::copy(f.begin(), f.end(), buffer.begin());
    ASSERT_EQ(UnpackM1(buffer.data(), static_cast<u32>(f.size()), buffer.data(), u + leeway),
              static_cast<s32>(u));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + u), expected);
    // Too little leeway in the header: the output would overtake the input. Refused.
    f[16] = static_cast<uint8_t>(leeway - 1);
    std::vector<uint8_t> tight(u + leeway - 1);
    std::copy(f.begin(), f.end(), tight.begin());
    EXPECT_EQ(UnpackM1(tight.data(), static_cast<u32>(f.size()), tight.data(), u + leeway - 1), -1);
    // A buffer that holds the output but not the leeway unpacks from a copy.
    f[16] = static_cast<uint8_t>(leeway);
    std::vector<uint8_t> small(u);
    std::copy(f.begin(), f.end(), small.begin());
    ASSERT_EQ(UnpackM1(small.data(), static_cast<u32>(f.size()), small.data(), u), static_cast<s32>(u));
    EXPECT_EQ(std::string(small.begin(), small.end()), expected);
}

TEST(Rnc, DamagedFilesNeverOverrun) {
    std::string expected;
    const std::vector<uint8_t> good = tail_heavy(&expected);
    std::mt19937 rng(11);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> f = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const size_t at = kRncHeaderSize + rng() % (f.size() - kRncHeaderSize);
            f[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        if (round % 7 == 0) f.resize(kRncHeaderSize + rng() % (f.size() - kRncHeaderSize));
        // Out of place into an exact buffer, and in place.
        std::vector<uint8_t> out(expected.size());
        const s32 a =
            UnpackM1(f.data(), static_cast<u32>(f.size()), out.data(), static_cast<u32>(out.size()));
        EXPECT_TRUE(a == -1 || a == static_cast<s32>(expected.size()));
        std::vector<uint8_t> in_place(expected.size() + 64);
        std::copy(f.begin(), f.end(), in_place.begin());
        const s32 b = UnpackM1(in_place.data(), static_cast<u32>(f.size()), in_place.data(),
                               static_cast<u32>(in_place.size()));
        EXPECT_TRUE(b == -1 || b == static_cast<s32>(expected.size()));
        refused += a == -1;
    }
    EXPECT_GT(refused, 0);
}

TEST(Rnc, ChecksumIsCrc16) {
    EXPECT_EQ(RncChecksum("123456789", 9), 0xBB3D);
    EXPECT_EQ(RncChecksum("", 0), 0);
}

} // namespace
