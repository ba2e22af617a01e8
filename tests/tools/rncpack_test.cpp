/*
 * Packs generated data with rncpack and unpacks it with the library's RNC code, so each side
 * checks the other. The generators are seeded, which keeps the data the same on each run. pack()
 * produces a packed file even where that saves nothing, while pack_image() chooses between the
 * packed form and the plain bytes, or fails. unpack_in_place() lets input and output share one
 * buffer, which is where the header's leeway matters.
 */
#include "tools/rncpack/rnc_pack.h"

#include "library/general/rnc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Repeated words give the packer plenty of matches. The last word is cut so that the result has
// exactly n bytes.
Bytes text(size_t n) {
    static const char* words[] = {"the ", "cave ", "warden ", "of ", "gold ", "imp ", "digs ", "lava\n"};
    std::mt19937 rng(1);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % 8];
        while (*w && out.size() < n) out.push_back(static_cast<uint8_t>(*w++));
    }
    return out;
}

// Random bytes leave next to nothing to match. Equal seeds give equal bytes, which the cases below
// use to build repeated blocks.
Bytes noise(size_t n, unsigned seed = 2) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Unpacks in place in a buffer of exactly unpacked length + leeway.
Bytes unpack_in_place(const Bytes& file) {
    RncHeader h;
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void.
    EXPECT_TRUE(RncReadHeader(file.data(), static_cast<u32>(file.size()), &h));
    // The file is copied in before unpacking, so the buffer must hold it even when it is longer
    // than the unpacked data, as with empty input.
    Bytes buffer(std::max<size_t>(h.unpacked_length + h.leeway, file.size()));
    std::copy(file.begin(), file.end(), buffer.begin());
    const s32 n = UnpackM1(buffer.data(), static_cast<u32>(file.size()), buffer.data(),
                           static_cast<u32>(buffer.size()));
    EXPECT_EQ(n, static_cast<s32>(h.unpacked_length));
    // A negative result means failure; converted to a size it would ask for an enormous buffer.
    buffer.resize(n > 0 ? n : 0);
    return buffer;
}

struct Case {
    const char* name;
    Bytes data;
    bool packs; // packing makes it shorter
};

TEST(RncPack, RoundTripsVariedData) {
    Bytes ramp(70000);
    // Moving i on by 16384 adds 256 * i + 2^21 to the shifted square, which vanishes in a byte.
    // The ramp therefore repeats every 16384 bytes and can be packed.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * i >> 7);
    // The last two cases bracket the reach of a match: a copy 20,000 bytes back is found, one
    // 40,000 bytes back is not.
    const Case cases[] = {
        {"empty", {}, false},
        {"one byte", {42}, false},
        {"short text", text(40), false},
        {"text", text(5000), true},
        {"zeros", Bytes(100000), true},
        {"noise", noise(20000), false},
        {"long text past 64 KB", text(300000), true},
        {"zeros then noise", concat({Bytes(50000), noise(40000)}), true},
        {"text, noise, text", concat({text(70000), noise(70000), text(70000)}), true},
        {"ramp", ramp, true},
        {"noise runs longer than a literal run", concat({noise(100000, 3), Bytes(1000)}), true},
        {"repeated block of 20 KB", concat({noise(20000, 4), noise(20000, 4)}), true},
        {"repeat beyond the reach of a match", concat({noise(40000, 4), noise(40000, 4)}), false},
    };
    for (const Case& c : cases) {
        Bytes packed;
        ASSERT_TRUE(rncpack::pack(c.data.data(), c.data.size(), &packed)) << c.name;
        RncHeader h;
        ASSERT_TRUE(RncReadHeader(packed.data(), static_cast<u32>(packed.size()), &h)) << c.name;
        EXPECT_EQ(h.unpacked_length, c.data.size()) << c.name;
        // packed_length leaves out the header, so the two together must account for the whole
        // file.
        EXPECT_EQ(h.packed_length + kRncHeaderSize, packed.size()) << c.name;
        EXPECT_EQ(h.leeway, UnpackM1Leeway(packed.data(), static_cast<u32>(packed.size()))) << c.name;
        EXPECT_EQ(h.unpacked_checksum, RncChecksum(c.data.data(), static_cast<u32>(c.data.size()))) << c.name;
        EXPECT_EQ(unpack_in_place(packed), c.data) << c.name;
        // Out of place as well.
        Bytes out(c.data.size());
        // The output has no leeway here: with separate buffers, writing cannot overtake the input
        // still to be read.
        EXPECT_EQ(UnpackM1(packed.data(), static_cast<u32>(packed.size()), out.data(),
                           static_cast<u32>(out.size())),
                  static_cast<s32>(c.data.size()))
            << c.name;
        EXPECT_EQ(out, c.data) << c.name;

        Bytes image;
        const rncpack::Outcome o = rncpack::pack_image(c.data, &image);
        if (c.packs) {
            EXPECT_EQ(o, rncpack::Outcome::packed) << c.name;
            EXPECT_LT(image.size(), c.data.size()) << c.name;
            EXPECT_EQ(image, packed) << c.name;
        } else {
            EXPECT_EQ(o, rncpack::Outcome::stored) << c.name;
            // A stored image is the bare data with no header, so only its first bytes can tell a
            // reader which form it has.
            EXPECT_EQ(image, c.data) << c.name;
        }
    }
}

TEST(RncPack, LargeFilesUseManyChunksAndPackWell) {
    const Bytes data = text(1 << 20);
    Bytes packed;
    ASSERT_TRUE(rncpack::pack(data.data(), data.size(), &packed));
    RncHeader h;
    ASSERT_TRUE(RncReadHeader(packed.data(), static_cast<u32>(packed.size()), &h));
    // 1,048,576 bytes in more than 16 chunks means that a chunk averages less than 64 KB of
    // output.
    EXPECT_GT(h.chunks, 16);
    EXPECT_LT(packed.size(), data.size() / 2);
    EXPECT_EQ(unpack_in_place(packed), data);
}

TEST(RncPack, AnIncompressibleTailNeedsALeeway) {
    // The text shrinks and the noise after it does not, so near the end the input left to read is
    // about as long as the output left to write.
    const Bytes data = concat({text(60000), noise(30000)});
    Bytes packed;
    ASSERT_TRUE(rncpack::pack(data.data(), data.size(), &packed));
    RncHeader h;
    ASSERT_TRUE(RncReadHeader(packed.data(), static_cast<u32>(packed.size()), &h));
    EXPECT_GT(h.leeway, 0);
    EXPECT_EQ(unpack_in_place(packed), data);
    // One byte less room than the leeway asks for, with the header lying about it: the
    // unpacker refuses instead of overrunning its input.
    if (h.leeway > 0) {
        Bytes lie = packed;
        // Byte 16 of the header holds the leeway. Header and buffer are lowered together: a leeway
        // of 10 becomes 9, with 90,009 bytes of room.
        lie[16] = static_cast<uint8_t>(h.leeway - 1);
        Bytes buffer(data.size() + h.leeway - 1);
        std::copy(lie.begin(), lie.end(), buffer.begin());
        EXPECT_EQ(UnpackM1(buffer.data(), static_cast<u32>(lie.size()), buffer.data(),
                           static_cast<u32>(buffer.size())),
                  -1);
    }
}

TEST(RncPack, DataThatReadsAsPackedIsNeverStoredPlain) {
    Bytes data = noise(1000);
    data[0] = 'R';
    data[1] = 'N';
    data[2] = 'C';
    data[3] = 1;
    Bytes image;
    // Noise does not shrink, and stored plain it would begin like a packed file, so neither form
    // will do.
    EXPECT_EQ(rncpack::pack_image(data, &image), rncpack::Outcome::failed);
    // The same four bytes before 1000 zeros are no obstacle: this data shrinks, so it gets a real
    // header and the lookalike bytes end up inside the packed data.
    Bytes packable = concat({Bytes{'R', 'N', 'C', 1}, Bytes(1000)});
    EXPECT_EQ(rncpack::pack_image(packable, &image), rncpack::Outcome::packed);
    EXPECT_EQ(unpack_in_place(image), packable);
}

} // namespace
