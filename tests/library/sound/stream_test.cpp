#include "tests/library/sound/sound_fixture.h"

namespace {

using namespace sound_fixture;

constexpr s16 kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                     {240, 0}, {460, -208}, {392, -232}};

// A mono Microsoft ADPCM file of the given blocks (each a 7-byte header and its data).
std::vector<u8> adpcm_file(const std::vector<std::vector<u8>>& blocks, u32 block_size, u32 fact,
                           u16 tag_value = 2, u16 coefficient_count = 7) {
    std::vector<u8> fmt;
    put16(fmt, tag_value);
    put16(fmt, 1);
    put32(fmt, 22050);
    put32(fmt, 11025);
    put16(fmt, block_size);
    put16(fmt, 4);
    put16(fmt, 32);
    put16(fmt, (block_size - 7) * 2 + 2);
    put16(fmt, coefficient_count);
    for (u16 i = 0; i < coefficient_count && i < 7; ++i) {
        put16(fmt, static_cast<u16>(kCoefficients[i][0]));
        put16(fmt, static_cast<u16>(kCoefficients[i][1]));
    }
    std::vector<u8> data;
    for (const auto& b : blocks) data.insert(data.end(), b.begin(), b.end());
    std::vector<u8> out;
    tag(out, "RIFF");
    put32(out, 0);
    tag(out, "WAVE");
    tag(out, "LIST"); // a chunk that is passed over
    put32(out, 2);
    put16(out, 0);
    tag(out, "fmt ");
    put32(out, static_cast<u32>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    tag(out, "fact");
    put32(out, 4);
    put32(out, fact);
    tag(out, "data");
    put32(out, static_cast<u32>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    const u32 riff = static_cast<u32>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

std::vector<u8> block(u8 predictor, s16 delta, s16 sample1, s16 sample2, std::vector<u8> nibbles) {
    std::vector<u8> b = {predictor};
    put16(b, static_cast<u16>(delta));
    put16(b, static_cast<u16>(sample1));
    put16(b, static_cast<u16>(sample2));
    b.insert(b.end(), nibbles.begin(), nibbles.end());
    return b;
}

struct SoundStream : SoundTest {
    void start(bool stereo = true) {
        SoundSettings s = settings();
        s.streamed_sound = 1;
        s.stereo = stereo ? 1 : 0;
        sound_init(s);
        ASSERT_TRUE(stream_is_enabled());
        platform::audio_follow_clock(false);
    }
    std::vector<s16> render(u32 frames) {
        std::vector<s16> out(frames * 2);
        platform::audio_render(out.data(), frames);
        std::vector<s16> left(frames);
        for (u32 i = 0; i < frames; ++i) left[i] = out[i * 2];
        return left;
    }
};

TEST_F(SoundStream, AdpcmDecodesAKnownEncoding) {
    // Block 1: predictor 0 (256, 0), delta 16; block 2: predictor 1 (512, -256) near the
    // top of the range, so that the output clamps.
    const auto file = adpcm_file({block(0, 16, 100, 50, {0x12, 0x7F, 0x80, 0xF0, 0x01}),
                                  block(1, 2000, 30000, 20000, {0x70, 0x88, 0x00, 0x00, 0x00})},
                                 12, 20);
    write_bytes(sound / "SPEECH.WAV", file);
    u32 block_size = 0, decoded = 0;
    AdpcmFormat format{};
    ASSERT_EQ(adpcm_open("SOUND\\speech.wav", &block_size, &decoded, &format), 20u);
    EXPECT_EQ(block_size, 12u);
    EXPECT_EQ(decoded, 24u); // 12 samples a block
    EXPECT_EQ(format.sample_rate, 22050u);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(adpcm_open("SOUND/SPEECH.WAV", &block_size, &decoded, nullptr), 0u); // one at a time
    u8 input[4096];
    s16 out[12];
    EXPECT_EQ(adpcm_decode_block(input, out), 1);
    const s16 first[12] = {50, 100, 116, 148, 260, 222, -50, -50, -141, -141, -141, -77};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], first[i]) << i;
    EXPECT_EQ(adpcm_decode_block(input, out), 0);
    const s16 second[12] = {20000, 30000, 32767, 32767, -1697, -32768, -32768, -32768, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], second[i]) << i;
    EXPECT_EQ(adpcm_decode_block(input, out), 0);
    adpcm_close();
    EXPECT_EQ(adpcm_decode_block(input, out), 0);
}

// The step size grows with every large nibble; a block of them drives it far past what
// the samples can show, and it must neither overflow nor lose its sign: the output swings
// from one end of the range to the other to the block's end.
TEST_F(SoundStream, AdpcmStepSizeIsHeldInRange) {
    const std::vector<u8> nibbles(100, 0x87); // -8 then +7: the two largest steps up
    write_bytes(sound / "LOUD.WAV", adpcm_file({block(0, 32767, 0, 0, nibbles)}, 107, 202));
    u32 block_size = 0, decoded = 0;
    ASSERT_EQ(adpcm_open("SOUND\\LOUD.WAV", &block_size, &decoded, nullptr), 202u);
    ASSERT_EQ(decoded, 404u);
    u8 input[4096];
    std::vector<s16> out(202);
    EXPECT_EQ(adpcm_decode_block(input, out.data()), 0);
    adpcm_close();
    for (size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i], i % 2 == 0 ? -32768 : 32767) << i;
}

TEST_F(SoundStream, AdpcmFilesAreChecked) {
    const auto good = block(0, 16, 0, 0, {0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<u8> file;
    };
    std::vector<Case> cases = {
        {"plain PCM", adpcm_file({good}, 12, 12, 1)},
        {"no samples", adpcm_file({good}, 12, 0)},
        {"too many coefficients", adpcm_file({good}, 12, 12, 2, 33)},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"header only", {'R', 'I', 'F', 'F'}},
        {"block too small for its header", adpcm_file({good}, 7, 12)},
    };
    auto truncated = adpcm_file({good}, 12, 12);
    truncated.resize(40); // inside the format chunk
    cases.push_back({"truncated", truncated});
    for (const auto& c : cases) {
        write_bytes(sound / "BAD.WAV", c.file);
        EXPECT_EQ(adpcm_open("SOUND/BAD.WAV", nullptr, nullptr, nullptr), 0u) << c.name;
    }
    EXPECT_EQ(adpcm_open("SOUND/MISSING.WAV", nullptr, nullptr, nullptr), 0u);
}

TEST_F(SoundStream, AdpcmStreamsPlayAndEnd) {
    start();
    // 1012 samples a block of 512 bytes; three blocks, the last one short.
    std::vector<std::vector<u8>> blocks;
    for (int i = 0; i < 3; ++i) blocks.push_back(block(0, 16, 1000, 1000, std::vector<u8>(505, 0)));
    write_bytes(sound / "ATLAS" / "GOOD01.WAV", adpcm_file(blocks, 512, 2500));
    stream_play("SOUND\\ATLAS\\GOOD01.WAV", 1622, 0, kStreamAdpcm);
    EXPECT_EQ(stream_is_finished(), 0);
    stream_service(); // all three blocks go into the first buffer; the reader ends
    EXPECT_EQ(stream_is_finished(), 1);
    auto out = render(1000);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(stream_get_position(), 2000u);
    out = render(2100);
    EXPECT_EQ(out[1499], 1000);
    EXPECT_EQ(out[1500], 0); // padded with silence

    // Oversized blocks and refused files.
    write_bytes(sound / "BIG.WAV", adpcm_file({std::vector<u8>(16, 0)}, 8192, 100));
    stream_play("SOUND/BIG.WAV", 1622, 0, kStreamAdpcm);
    EXPECT_TRUE(logged("TW103 - oversized ADPCM chunks (8192)\n"));
    EXPECT_EQ(stream_is_finished(), 1);
    write_bytes(sound / "PCM.WAV", wav16({1, 2, 3}, 22050));
    stream_play("SOUND/PCM.WAV", 1622, 0, kStreamAdpcm);
    EXPECT_TRUE(logged("TW101 - cannot open file SOUND/PCM.WAV\n"));
}

std::vector<u8> raw_ramp(u32 bytes) {
    std::vector<u8> b;
    for (u32 i = 0; i < bytes / 2; ++i) put16(b, static_cast<u16>(static_cast<s16>(i % 7000)));
    return b;
}

TEST_F(SoundStream, PlainStreamsRefillAndLoop) {
    start();
    write_bytes(sound / "RAW.PCM", raw_ramp(20000));
    stream_play("SOUND/RAW.PCM", 1622, 0, 0);
    EXPECT_TRUE(logged("TW101 - opened streamed sample file SOUND/RAW.PCM\n"));
    stream_service();
    EXPECT_EQ(stream_is_finished(), 0);
    stream_service();
    EXPECT_EQ(stream_is_finished(), 1); // 16384 + 3616 bytes, then the file closed
    auto out = render(10100);
    EXPECT_EQ(out[8191], 8191 % 7000);
    EXPECT_EQ(out[9999], 9999 % 7000);
    EXPECT_EQ(out[10000], 0);

    // Once more: the second buffer holds the last 3616 bytes and the first 12768.
    stream_play("SOUND/RAW.PCM", 1622, 1, 0);
    stream_service();
    stream_service();
    EXPECT_EQ(stream_is_finished(), 0);
    out = render(16384);
    EXPECT_EQ(out[9999], 9999 % 7000);
    EXPECT_EQ(out[10000], 0);
    EXPECT_EQ(out[16383], 6383);
    stream_service(); // the rest of the second pass: the stream ends
    EXPECT_EQ(stream_is_finished(), 1);
    out = render(7300);
    EXPECT_EQ(out[0], 6384);
    EXPECT_EQ(out[3615], 9999 % 7000);
    EXPECT_EQ(out[3616], 0);
}

TEST_F(SoundStream, TypesVolumesAndMissingFiles) {
    start(false);
    write_bytes(sound / "RAW.PCM", raw_ramp(100));
    stream_play("SOUND/RAW.PCM", 822, 0, 0); // 8-bit without layers: nothing
    EXPECT_FALSE(logged("TW101 - opened"));
    stream_play("SOUND/RAW.PCM", 1234, 0, 0);
    EXPECT_TRUE(logged("TW100 - Unknown streamed sample type 1234\n"));
    stream_play("SOUND/NONE.PCM", 1622, 0, 0);
    EXPECT_TRUE(logged("TW101 - cannot open file SOUND/NONE.PCM\n"));
    std::vector<u8> level;
    for (int i = 0; i < 50; ++i) put16(level, 12700);
    write_bytes(sound / "LEVEL.PCM", level);
    stream_set_volume(100); // mono output: played at 50
    stream_play("SOUND/LEVEL.PCM", 1622, 0, 0);
    stream_service();
    const auto out = render(10);
    EXPECT_EQ(out[5], 12700 * 50 / 127);
    stream_disable();
    stream_play("SOUND/RAW.PCM", 1622, 0, 0);
    EXPECT_EQ(stream_is_finished(), 1);
    stream_enable();
    stream_play("SOUND/RAW.PCM", 1622, 0, 0);
    EXPECT_EQ(stream_is_finished(), 0);
}

TEST_F(SoundStream, LayersMixAndGlide) {
    start();
    std::vector<s16> source;
    for (int i = 0; i < 8; ++i) {
        source.push_back(1000);
        source.push_back(-1000);
    }
    s16 out[8];
    stream_set_layer(1, 1); // target 0 = the pan already
    EXPECT_EQ(stream_mix_layers(source.data(), out, 8, 0, 0), 0);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(stream_mix_layers(source.data(), out, 8, 128, 0), 128);
    EXPECT_EQ(out[0], -1000);
    // A glide toward the second layer: weights move by one per step.
    stream_set_layer(2, 4); // target 128, direction +4
    const s32 pan = stream_mix_layers(source.data(), out, 8, 64, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_GT(pan, 64);
    EXPECT_LE(pan, 128);
}

TEST_F(SoundStream, ReadSpeedProbeNeedsAWholeFile) {
    start();
    write_bytes(root / "D" / "BIG.DAT", std::vector<u8>(5242880, 0));
    platform::files_reset(); // drive D is there now
    EXPECT_EQ(cd_read_speed_test("d:/BIG.DAT"), 255);
    EXPECT_EQ(cd_read_speed_test("d:/NONE.DAT"), 255);
    write_bytes(root / "D" / "BIG.DAT", std::vector<u8>(5324800, 0));
    EXPECT_EQ(cd_read_speed_test("d:/BIG.DAT"), 4);
    EXPECT_TRUE(logged("time elapsed between reads = 0\n"));
    EXPECT_STREQ(find_large_file("d:/", "*.*"), "d:/BIG.DAT");
}

} // namespace
