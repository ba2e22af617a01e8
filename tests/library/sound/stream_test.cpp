/*
 * Builds small wave and raw files in memory, writes them into the fixture's sound folder and
 * checks exactly which samples come back. The decoder tests call adpcm_open, then
 * adpcm_decode_block until it returns 0, then adpcm_close, which must come before the next open
 * because one file can be open at a time. The stream tests call start, then stream_play to open a
 * file, stream_service to fill a buffer from it, and render to pull what is heard. The layer mixer
 * and the read-speed probe are called directly at the end.
 */
#include "tests/library/sound/sound_fixture.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace {

using namespace sound_fixture;

// The format's seven standard predictor pairs, in 256ths: the next sample is guessed as (c0 * last
// + c1 * the one before) / 256. Pair 0 repeats the last sample; pair 1, (512, -256), continues the
// straight line through the last two.
constexpr s16 kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                     {240, 0}, {460, -208}, {392, -232}};

// A mono Microsoft ADPCM file of the given blocks (each a 7-byte header and its data).
// list_bytes: the length of a chunk passed over before the format (odd: a pad follows).
std::vector<u8> adpcm_file(const std::vector<std::vector<u8>>& blocks, u32 block_size, u32 fact,
                           u16 tag_value = 2, u16 coefficient_count = 7, u32 list_bytes = 2) {
    std::vector<u8> fmt;
    put16(fmt, tag_value);
    put16(fmt, 1);
    put32(fmt, 22050);
    put32(fmt, 11025);
    put16(fmt, block_size);
    put16(fmt, 4);
    // Length of the format extension: 2 bytes of samples per block, 2 of coefficient count and 7
    // pairs of 4 bytes make 32.
    put16(fmt, 32);
    // Samples per block: two nibbles for each byte after the 7-byte header, plus the two samples
    // kept in the header. A block of 12 gives 5 * 2 + 2 = 12, one of 512 gives 1012.
    put16(fmt, (block_size - 7) * 2 + 2);
    put16(fmt, coefficient_count);
    // At most seven pairs are written even if the count claims more, so a count of 33 describes
    // coefficients that are not in the chunk.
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
    put32(out, list_bytes);
    out.resize(out.size() + list_bytes + (list_bytes & 1), 'i');
    tag(out, "fmt ");
    put32(out, static_cast<u32>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    tag(out, "fact");
    put32(out, 4);
    // The true sample count, which adpcm_open returns and which cuts the last block short: 20 with
    // two blocks of 12 leaves 8 samples in the second.
    put32(out, fact);
    tag(out, "data");
    put32(out, static_cast<u32>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF length leaves out its own tag and length field, hence the 8. It is written over the
    // zero put at offset 4, once the total is known.
    const u32 riff = static_cast<u32>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

// sample1 is the newer of the two header samples, though it is stored first: the decoder puts out
// sample2, then sample1, then one sample for each nibble, high nibble first.
std::vector<u8> block(u8 predictor, s16 delta, s16 sample1, s16 sample2, std::vector<u8> nibbles) {
    std::vector<u8> b = {predictor};
    put16(b, static_cast<u16>(delta));
    put16(b, static_cast<u16>(sample1));
    put16(b, static_cast<u16>(sample2));
    b.insert(b.end(), nibbles.begin(), nibbles.end());
    return b;
}

struct SoundStream : SoundTest {
    // Must run before a test plays a stream. It returns void because ASSERT_TRUE can only be used
    // in such a function.
    void start(bool stereo = true) {
        SoundSettings s = settings();
        s.streamed_sound = 1;
        s.stereo = stereo ? 1 : 0;
        sound_init(s);
        ASSERT_TRUE(stream_is_enabled());
        platform::audio_follow_clock(false);
    }
    // Pulls the given number of frames from the mixer, so playback moves on by that much and
    // consecutive calls continue each other. The output holds left and right in turn; the left
    // side is kept.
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
    // Written in upper case, then opened in lower case with a backslash: the lookup must accept
    // both.
    write_bytes(sound / "SPEECH.WAV", file);
    u32 block_size = 0, decoded = 0;
    AdpcmFormat format{};
    ASSERT_EQ(adpcm_open("SOUND\\speech.wav", &block_size, &decoded, &format), 20u);
    EXPECT_EQ(block_size, 12u);
    EXPECT_EQ(decoded, 24u); // 12 samples a block
    EXPECT_EQ(format.sample_rate, 22050u);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(adpcm_open("SOUND/SPEECH.WAV", &block_size, &decoded, nullptr), 0u); // one at a time
    // Left unset on purpose: it is room for the raw block that the decoder reads from the open
    // file, not data handed to it.
    u8 input[4096];
    s16 out[12];
    // 1 means that more blocks follow; the call that delivers the last block already returns 0.
    EXPECT_EQ(adpcm_decode_block(input, out), 1);
    // The step starts at 16, its minimum. Nibbles 1 and 2 give 100 + 16 = 116 and 116 + 32 = 148;
    // 7 gives 148 + 112 = 260 and raises the step to 614 * 16 / 256 = 38; F is -1, so 260 - 38 =
    // 222.
    const s16 first[12] = {50, 100, 116, 148, 260, 222, -50, -50, -141, -141, -141, -77};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], first[i]) << i;
    EXPECT_EQ(adpcm_decode_block(input, out), 0);
    // The first nibble predicts 2 * 30000 - 20000 = 40000 and adds 7 * 2000, which clamps to
    // 32767. Prediction goes on from the clamped value. Eight samples reach the count of 20, and
    // the rest of the block is zeroed.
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
    // Nibble 8 triples the step and 7 multiplies it by about 2.4, so without a limit a step of
    // 32767 would pass the signed 32-bit range at the twelfth nibble.
    const std::vector<u8> nibbles(100, 0x87); // -8 then +7: the two largest steps up
    write_bytes(sound / "LOUD.WAV", adpcm_file({block(0, 32767, 0, 0, nibbles)}, 107, 202));
    u32 block_size = 0, decoded = 0;
    ASSERT_EQ(adpcm_open("SOUND\\LOUD.WAV", &block_size, &decoded, nullptr), 202u);
    ASSERT_EQ(decoded, 404u);
    u8 input[4096];
    std::vector<s16> out(202);
    EXPECT_EQ(adpcm_decode_block(input, out.data()), 0);
    adpcm_close();
    // Starts at 2 because the first two samples are the zeros from the block header. Even
    // positions then come from nibble -8 and odd ones from +7.
    for (size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i], i % 2 == 0 ? -32768 : 32767) << i;
}

TEST_F(SoundStream, AdpcmFilesAreChecked) {
    const auto good = block(0, 16, 0, 0, {0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<u8> file;
    };
    // The cases built by adpcm_file each spoil one argument of a file that is otherwise well
    // formed, so a refusal points to that check.
    std::vector<Case> cases = {
        {"plain PCM", adpcm_file({good}, 12, 12, 1)},
        {"no samples", adpcm_file({good}, 12, 0)},
        {"too many coefficients", adpcm_file({good}, 12, 12, 2, 33)},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"header only", {'R', 'I', 'F', 'F'}},
        {"block too small for its header", adpcm_file({good}, 7, 12)},
    };
    auto truncated = adpcm_file({good}, 12, 12);
    // The RIFF header takes 12 bytes, the LIST chunk 10 and the format chunk's own header 8, so 10
    // of its 50 bytes remain.
    truncated.resize(40); // inside the format chunk
    cases.push_back({"truncated", truncated});
    for (const auto& c : cases) {
        write_bytes(sound / "BAD.WAV", c.file);
        // The three result pointers may be null when the caller wants just the sample count; 0
        // means refused.
        EXPECT_EQ(adpcm_open("SOUND/BAD.WAV", nullptr, nullptr, nullptr), 0u) << c.name;
    }
    EXPECT_EQ(adpcm_open("SOUND/MISSING.WAV", nullptr, nullptr, nullptr), 0u);
}

// RIFF pads a chunk of odd length with a byte; the next chunk begins after it.
TEST_F(SoundStream, AdpcmChunksOfOddLengthAreFollowedByTheirPad) {
    // With a length of 1, a reader that ignored the pad would land one byte early and read the tag
    // as "ifmt". The even length 2 checks that no pad is skipped where there is none.
    for (u32 list_bytes : {1u, 3u, 2u}) {
        write_bytes(sound / "PAD.WAV", adpcm_file({block(0, 16, 100, 50, {0x12, 0x7F, 0x80, 0xF0, 0x01})}, 12,
                                                  12, 2, 7, list_bytes));
        u32 block_size = 0, decoded = 0;
        ASSERT_EQ(adpcm_open("SOUND\\PAD.WAV", &block_size, &decoded, nullptr), 12u) << list_bytes;
        u8 input[4096];
        s16 out[12];
        EXPECT_EQ(adpcm_decode_block(input, out), 0) << list_bytes;
        // Without this the next turn of the loop could not open its file.
        adpcm_close();
        const s16 expected[12] = {50, 100, 116, 148, 260, 222, -50, -50, -141, -141, -141, -77};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << list_bytes << " bytes, sample " << i;
    }
}

// Files made by another encoder: sox encodes test signals as Microsoft ADPCM at test time
// (each file then gets an odd-length LIST chunk and its pad before the data), and the
// reader's samples must equal sox's own decoding over the file's sample count.
struct SoxSignal {
    const char* what;
    int rate, channels;
    // Gives one sample of one channel; frames counts samples per channel, so a stereo signal calls
    // this twice for each frame.
    std::function<s16(u32 frame, int channel)> sample;
    u32 frames;
};

std::string sox_quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Inserts a LIST chunk of 5 bytes (odd, so a pad byte follows) before the data chunk.
std::vector<u8> with_odd_list(const std::vector<u8>& wav) {
    // Copies the 12-byte RIFF header, then walks the chunks one by one. The input must hold at
    // least that header.
    std::vector<u8> out(wav.begin(), wav.begin() + 12);
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        u32 size;
        std::memcpy(&size, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            tag(out, "LIST");
            put32(out, 5);
            for (char ch : std::string("INFOx")) out.push_back(static_cast<u8>(ch));
            out.push_back(0);
        }
        // A chunk ends after its data and, if its length is odd, one pad byte. The end is held to
        // the file's size in case the last chunk's pad is absent or its length runs past the end.
        const size_t end = std::min(wav.size(), at + 8 + size + (size & 1));
        out.insert(out.end(), wav.begin() + static_cast<std::ptrdiff_t>(at),
                   wav.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    const u32 riff = static_cast<u32>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

// A file that cannot be opened gives an empty vector, so callers check first that the program
// writing it succeeded.
std::vector<u8> read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST_F(SoundStream, AdpcmDecodesFilesOfAnotherEncoderAsItDoes) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        FAIL() << "sox is needed for this test (tools/install-packages installs it)";
    const SoxSignal signals[] = {
        {"mono sweep with noise", 22050, 1,
         [](u32 i, int) {
             const double t = i / 22050.0;
             // The wrapping multiplication scatters the frame number and its top 12 bits give -0.5
             // up to just under 0.5: noise that is the same on every run.
             const double noise = static_cast<double>((i * 2654435761u) >> 20) / 4096.0 - 0.5;
             // The pitch is the slope of the phase, 200 + 3600 * t, so it climbs from 200 Hz to
             // 5600 Hz over the 1.5 seconds.
             return static_cast<s16>(12000 * std::sin(2 * M_PI * (200 + 1800 * t) * t) + 3000 * noise);
         },
         33075},
        {"mono full-scale square", 11025, 1,
         [](u32 i, int) { return static_cast<s16>((i / 37) % 2 ? 32767 : -32768); }, 11025},
        {"mono silence, then a click", 44100, 1,
         [](u32 i, int) { return static_cast<s16>(i == 30000 ? 30000 : 0); }, 44100},
        {"stereo, a tone on each side", 22050, 2,
         [](u32 i, int c) {
             return static_cast<s16>((c == 0 ? 9000 : 20000) *
                                     std::sin(2 * M_PI * (c == 0 ? 440 : 97) * i / 22050.0));
         },
         22051},
    };
    int n = 0;
    for (const SoxSignal& sig : signals) {
        const std::string base = "SOX" + std::to_string(++n);
        const fs::path raw = sound / (base + ".RAW");
        std::vector<u8> pcm;
        for (u32 i = 0; i < sig.frames; ++i)
            for (int c = 0; c < sig.channels; ++c) put16(pcm, static_cast<u16>(sig.sample(i, c)));
        write_bytes(raw, pcm);
        // Raw samples carry no header, so sox must be told their rate, width and channels.
        const std::string format = "-t raw -r " + std::to_string(sig.rate) + " -e signed -b 16 -c " +
                                   std::to_string(sig.channels) + " ";
        const fs::path encoded = sound / (base + ".SOX");
        // -D turns off dithering, which would add random noise and spoil an exact comparison.
        ASSERT_EQ(
            std::system(("sox -D " + format + sox_quoted(raw) + " -t wav -e ms-adpcm " + sox_quoted(encoded))
                            .c_str()),
            0)
            << sig.what;
        const fs::path wav = sound / (base + ".WAV");
        write_bytes(wav, with_odd_list(read_all(encoded)));
        const fs::path decoded = sound / (base + ".DEC");
        // sox decodes the same file that the reader gets, inserted chunk included.
        ASSERT_EQ(
            std::system(
                ("sox -D " + sox_quoted(wav) + " -t raw -e signed -b 16 " + sox_quoted(decoded)).c_str()),
            0)
            << sig.what;
        const std::vector<u8> theirs = read_all(decoded);

        u32 block_size = 0, decoded_block = 0;
        AdpcmFormat f{};
        const u32 count = adpcm_open(("SOUND\\" + base + ".WAV").c_str(), &block_size, &decoded_block, &f);
        ASSERT_EQ(count, sig.frames) << sig.what;
        EXPECT_EQ(f.sample_rate, static_cast<u32>(sig.rate)) << sig.what;
        EXPECT_EQ(f.channels, sig.channels) << sig.what;
        std::vector<s16> ours;
        std::vector<u8> input(4096);
        // decoded_block counts bytes over both channels, so half of it is the number of 16-bit
        // values a block yields.
        std::vector<s16> out(decoded_block / 2);
        // The samples are appended before the result is tested, because the call that returns 0
        // also delivers the last block.
        for (int more = 1; more;) {
            more = adpcm_decode_block(input.data(), out.data());
            ours.insert(ours.end(), out.begin(), out.end());
        }
        adpcm_close();
        // Past this count the two decoders may fill the last block differently, so the comparison
        // stops here.
        const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(sig.channels);
        ASSERT_GE(ours.size(), samples) << sig.what;
        ASSERT_GE(theirs.size(), samples * 2) << sig.what;
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < samples; ++i) {
            const s16 t = static_cast<s16>(theirs[2 * i] | theirs[2 * i + 1] << 8);
            // Counts each difference but keeps the position of the first, which is where a
            // decoding error began.
            if (ours[i] != t && differ++ == 0) first = i;
        }
        EXPECT_EQ(differ, 0u) << sig.what << ": " << differ << " of " << samples
                              << " samples differ, first at " << first;
    }
}

TEST_F(SoundStream, AdpcmStreamsPlayAndEnd) {
    start();
    // 1012 samples a block of 512 bytes; three blocks, the last one short.
    std::vector<std::vector<u8>> blocks;
    // Predictor 0 with zero nibbles repeats the header samples, so the whole stream is a constant
    // 1000. The blocks hold 3036 samples, of which the count of 2500 lets 2500 play.
    for (int i = 0; i < 3; ++i) blocks.push_back(block(0, 16, 1000, 1000, std::vector<u8>(505, 0)));
    write_bytes(sound / "ATLAS" / "GOOD01.WAV", adpcm_file(blocks, 512, 2500));
    stream_play("SOUND\\ATLAS\\GOOD01.WAV", 1622, 0, kStreamAdpcm);
    EXPECT_EQ(stream_is_finished(), 0);
    stream_service(); // all three blocks go into the first buffer; the reader ends
    // Finished means that the file has been read to its end; the buffered samples are still to be
    // played.
    EXPECT_EQ(stream_is_finished(), 1);
    auto out = render(1000);
    EXPECT_EQ(out[0], 1000);
    // The position is in bytes: 1000 samples of 2 bytes.
    EXPECT_EQ(stream_get_position(), 2000u);
    out = render(2100);
    // This render began at sample 1000, so index 1499 is sample 2499, the last one.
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
    // Each value tells its place in the file. 7000 does not divide the buffer's 8192 samples, so a
    // buffer played twice or skipped would show.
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
    // Each service call fills one buffer of 16384 bytes, or 8192 samples, so 20000 bytes need two
    // calls.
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
    // This zero is the ramp starting again, not silence: index 16383 is sample 6383 of the second
    // pass.
    EXPECT_EQ(out[10000], 0);
    EXPECT_EQ(out[16383], 6383);
    // Two passes are 40000 bytes and two buffers took 32768, so 7232 bytes, or 3616 samples, are
    // left: 6384 to 9999.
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
    // 12700 is 100 * 127, so a volume of 50 out of 127 gives exactly 5000.
    for (int i = 0; i < 50; ++i) put16(level, 12700);
    write_bytes(sound / "LEVEL.PCM", level);
    stream_set_volume(100); // mono output: played at 50
    stream_play("SOUND/LEVEL.PCM", 1622, 0, 0);
    stream_service();
    const auto out = render(10);
    EXPECT_EQ(out[5], 12700 * 50 / 127);
    stream_disable();
    // A disabled stream ignores the request, so the finished state stays at 1; once enabled, the
    // same call opens the file and it drops to 0.
    stream_play("SOUND/RAW.PCM", 1622, 0, 0);
    EXPECT_EQ(stream_is_finished(), 1);
    stream_enable();
    stream_play("SOUND/RAW.PCM", 1622, 0, 0);
    EXPECT_EQ(stream_is_finished(), 0);
}

TEST_F(SoundStream, LayersMixAndGlide) {
    start();
    // The source holds the two layers in turn, a sample of each per frame; the mixer makes one
    // output sample from each pair.
    std::vector<s16> source;
    for (int i = 0; i < 8; ++i) {
        source.push_back(1000);
        source.push_back(-1000);
    }
    s16 out[8];
    stream_set_layer(1, 1); // target 0 = the pan already
    // The pan runs from 0, first layer alone, to 128, second layer alone, and the mixer returns
    // where it ended. With a step of 0 it stays put.
    EXPECT_EQ(stream_mix_layers(source.data(), out, 8, 0, 0), 0);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(stream_mix_layers(source.data(), out, 8, 128, 0), 128);
    EXPECT_EQ(out[0], -1000);
    // A glide toward the second layer: weights move by one per step.
    stream_set_layer(2, 4); // target 128, direction +4
    const s32 pan = stream_mix_layers(source.data(), out, 8, 64, 1);
    // The first sample is mixed at the starting pan of 64, equal weights, so 1000 and -1000 cancel
    // out.
    EXPECT_EQ(out[0], 0);
    EXPECT_GT(pan, 64);
    // The glide must stop at its target and not run past it.
    EXPECT_LE(pan, 128);
}

TEST_F(SoundStream, ReadSpeedProbeNeedsAWholeFile) {
    start();
    write_bytes(root / "D" / "BIG.DAT", std::vector<u8>(5242880, 0));
    platform::files_reset(); // drive D is there now
    // 255 is the answer for a file too short for the probe as well as for a missing one: 5242880
    // bytes are not enough, 81920 more are.
    EXPECT_EQ(cd_read_speed_test("d:/BIG.DAT"), 255);
    EXPECT_EQ(cd_read_speed_test("d:/NONE.DAT"), 255);
    write_bytes(root / "D" / "BIG.DAT", std::vector<u8>(5324800, 0));
    EXPECT_EQ(cd_read_speed_test("d:/BIG.DAT"), 4);
    EXPECT_TRUE(logged("time elapsed between reads = 0\n"));
    EXPECT_STREQ(find_large_file("d:/", "*.*"), "d:/BIG.DAT");
}

} // namespace
