// The movie player and its file format, with the data builder's writer making every
// file (the writer is compiled in here).
#include "platform/movie.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "tools/mkdata/movie_writer.cpp"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform;
using mkdata::MoviePalette;
using mkdata::MovieWriter;

// Frames made in code, kept beside the file for comparison.
struct Clip {
    // The size in pixels; each entry of frames holds width * height bytes, row after row with no
    // padding.
    int width = 0, height = 0;
    std::vector<std::vector<u8>> frames;
    // One entry a frame, in step with frames and palettes: true where the writer was handed a new
    // palette.
    std::vector<bool> has_palette;
    std::vector<MoviePalette> palettes; // the palette in force at each frame
    std::vector<u8> file;
};

// Values wrap at 256 and the seed shifts the whole ramp: entry 40 with seed 0 is 280, stored as
// 24, and entry 0 with seed 3 is 93.
MoviePalette ramp_palette(int seed) {
    MoviePalette p{};
    for (int i = 0; i < 768; ++i) p[size_t(i)] = static_cast<u8>(i * 7 + seed * 31);
    return p;
}

// Frames of every kind the coder meets: noise, nothing changed, one pixel, one colour
// (a run longer than the long count), stripes, and back to noise.
Clip make_clip(int width, int height, bool sound = true) {
    Clip c;
    c.width = width;
    c.height = height;
    const size_t n = size_t(width) * size_t(height);
    u32 seed = 12345;
    // The seed is captured by reference, so a second call continues the sequence instead of
    // repeating it. Its fixed start gives the same clip on each run. The top byte is used because
    // the low bits of such a generator repeat after short periods.
    auto noise = [&] {
        std::vector<u8> f(n);
        for (auto& b : f) b = static_cast<u8>((seed = seed * 1103515245u + 12345u) >> 24);
        return f;
    };
    std::vector<std::vector<u8>> frames;
    frames.push_back(noise());
    frames.push_back(frames.back());
    frames.push_back(frames.back());
    // Xor with a nonzero value cannot leave the byte as it was. In the 1 x 1 clip n / 2 is 0, the
    // only pixel.
    frames.back()[n / 2] ^= 0x55;
    frames.push_back(std::vector<u8>(n, 9));
    std::vector<u8> stripes(n);
    // Five pixels that follow i, then ten of 200: pixels 0 to 4 are 0 to 4, 5 to 14 are 200, 15 to
    // 19 are 15 to 19. Short stretches of changing bytes thus alternate with short repeats.
    for (size_t i = 0; i < n; ++i) stripes[i] = static_cast<u8>((i / 5) % 3 == 0 ? i : 200);
    frames.push_back(stripes);
    frames.push_back(noise());
    frames.push_back(std::vector<u8>(n, 0));
    MovieWriter w(width, height, 50000);
    MoviePalette current{};
    for (size_t i = 0; i < frames.size(); ++i) {
        // With palettes at frames 0, 3 and 5, the seeds in force are 0, 0, 0, 3, 3, 5, 5, so a
        // reader must carry a palette over the frames that bring none.
        const bool pal = i == 0 || i == 3 || i == 5;
        const MoviePalette p = ramp_palette(int(i));
        if (pal) current = p;
        w.add_frame(frames[i].data(), pal ? &p : nullptr);
        c.has_palette.push_back(pal);
        c.palettes.push_back(current);
    }
    if (sound) {
        // 2205 mono samples of 16 bits, 0.1 s at 22050 a second. The bytes run from 128 to 177, so
        // the top bit of each sample is set and none is zero, which lets the sound test tell sound
        // from silence.
        std::vector<u8> pcm(2205 * 2);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<u8>(128 + (i % 50));
        w.set_sound(pcm, 22050, 1, 16);
    }
    c.frames = frames;
    c.file = w.bytes();
    return c;
}

// memcpy allows an offset of any alignment. The value is in the host's byte order, and the caller
// must keep at + 4 within the vector.
u32 get32(const std::vector<u8>& f, size_t at) {
    u32 x;
    std::memcpy(&x, f.data() + at, 4);
    return x;
}
void put32(std::vector<u8>& f, size_t at, u32 x) {
    std::memcpy(f.data() + at, &x, 4);
}
void put16(std::vector<u8>& f, size_t at, u16 x) {
    std::memcpy(f.data() + at, &x, 2);
}

// Each test starts at time 0 on the virtual clock, with no sound driver and the default memory
// routines, whatever the test before it set.
struct MoviePlayerTest : ::testing::Test {
    void SetUp() override {
        clock_use_virtual(true);
        clock_set_micros(0);
        movie_use_sound_driver(nullptr);
        movie_set_memory_routines(nullptr, nullptr);
    }
    void TearDown() override {
        // A test must close what it opened, and a refused open must not be counted.
        EXPECT_EQ(movie_open_count(), 0);
        clock_use_virtual(false);
    }
};

TEST_F(MoviePlayerTest, WriterThenReaderGivesTheSameFramesAndPalettes) {
    // 512 x 256: a one-colour frame is a run past the longest count, cut in three.
    for (auto [w, h] : {std::pair{320, 200}, std::pair{512, 256}, std::pair{7, 3}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Clip c = make_clip(w, h);
        Movie* m = movie_open_image(c.file.data(), c.file.size(), kMovieOpenAllTracks);
        ASSERT_NE(m, nullptr) << movie_last_error();
        EXPECT_EQ(m->width, u32(w));
        EXPECT_EQ(m->height, u32(h));
        ASSERT_EQ(m->frames, c.frames.size());
        // Twice round: the second pass comes back to the first frame from colour 0.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < c.frames.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "pass " << pass << " frame " << i);
                // Frame number and palette are checked before movie_do_frame, so opening and
                // movie_next_frame must already have them in place. The picture is compared only
                // after movie_do_frame.
                EXPECT_EQ(m->frame, i);
                EXPECT_EQ(m->new_palette, c.has_palette[i] ? 1u : 0u);
                EXPECT_EQ(std::memcmp(m->palette, c.palettes[i].data(), 768), 0);
                movie_do_frame(m);
                EXPECT_EQ(std::memcmp(movie_picture(m), c.frames[i].data(), c.frames[i].size()), 0);
                // After the last frame, 6, this must wrap to frame 0, whose palette the second
                // pass expects to be announced again.
                movie_next_frame(m);
            }
        }
        movie_close(m);
    }
    // The coder keeps an unchanged frame to its flags byte.
    const Clip c = make_clip(16, 16, false);
    MovieFrameEntry second;
    // Skips the header and the first table entry to reach the entry of frame 1, which repeats
    // frame 0 and has no palette.
    std::memcpy(&second, c.file.data() + sizeof(MovieFileHeader) + sizeof second, sizeof second);
    EXPECT_EQ(v(second.bytes), 1u);
}

TEST_F(MoviePlayerTest, SixBitPalettesComeBackExactly) {
    u8 six[768];
    for (int i = 0; i < 768; ++i) six[i] = static_cast<u8>(i % 64);
    const MoviePalette p = mkdata::movie_palette_from_6bit(six);
    // Only the upper six bits are compared, so the conversion may fill the lower two as it likes:
    // 63 may become 252 to 255.
    for (int i = 0; i < 768; ++i) EXPECT_EQ(p[size_t(i)] >> 2, six[i]);
}

TEST_F(MoviePlayerTest, BadFilesAreRefusedWithAReason) {
    const Clip c = make_clip(8, 4);
    const std::vector<u8>& good = c.file;
    Movie* fine = movie_open_image(good.data(), good.size(), 0);
    ASSERT_NE(fine, nullptr);
    movie_close(fine);
    MovieFrameEntry e1; // the second frame: no palette, its code right after the flags
    // The table starts at byte 48, right after the header, with eight bytes a frame: offset, then
    // length. Entry 1 is therefore at 56.
    std::memcpy(&e1, good.data() + 48 + 8, 8);
    MovieFrameEntry e0;
    std::memcpy(&e0, good.data() + 48, 8);
    const size_t code1 = e1.offset + 1;
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so the offsets found above
        // are passed in as arguments.
        void (*edit)(std::vector<u8>&, size_t code1, size_t frame0);
    };
    // Frame 0 has a palette, so its code starts after 1 + 768 bytes, at frame0 + 769, and the top
    // two bits there are the operation's kind. A record of 700 bytes cannot hold flags and
    // palette, 4409 bytes of sound are no whole number of 16-bit samples, and a run with 62 in its
    // low bits does not fit 8 x 4 = 32 pixels.
    const Case cases[] = {
        {"magic", [](std::vector<u8>& f, size_t, size_t) { f[0] = 'X'; }},
        {"version", [](std::vector<u8>& f, size_t, size_t) { put16(f, 4, 2); }},
        {"header length", [](std::vector<u8>& f, size_t, size_t) { put16(f, 6, 40); }},
        {"width 0", [](std::vector<u8>& f, size_t, size_t) { put16(f, 8, 0); }},
        {"width too large", [](std::vector<u8>& f, size_t, size_t) { put16(f, 8, 1281); }},
        {"height too large", [](std::vector<u8>& f, size_t, size_t) { put16(f, 10, 1025); }},
        {"no frames", [](std::vector<u8>& f, size_t, size_t) { put32(f, 12, 0); }},
        {"too many frames", [](std::vector<u8>& f, size_t, size_t) { put32(f, 12, 0xFFFFFFFF); }},
        {"frame time 0", [](std::vector<u8>& f, size_t, size_t) { put32(f, 16, 0); }},
        {"length", [](std::vector<u8>& f, size_t, size_t) { put32(f, 20, get32(f, 20) + 1); }},
        {"trailing byte", [](std::vector<u8>& f, size_t, size_t) { f.push_back(0); }},
        {"table outside", [](std::vector<u8>& f, size_t, size_t) { put32(f, 24, u32(f.size()) - 4); }},
        {"table over the header", [](std::vector<u8>& f, size_t, size_t) { put32(f, 24, 0); }},
        {"sound outside", [](std::vector<u8>& f, size_t, size_t) { put32(f, 28, u32(f.size()) - 2); }},
        {"sound bits", [](std::vector<u8>& f, size_t, size_t) { f[41] = 12; }},
        {"sound channels", [](std::vector<u8>& f, size_t, size_t) { f[40] = 3; }},
        {"sound rate", [](std::vector<u8>& f, size_t, size_t) { put32(f, 36, 100); }},
        {"half a sample", [](std::vector<u8>& f, size_t, size_t) { put32(f, 32, get32(f, 32) - 1); }},
        {"frame outside", [](std::vector<u8>& f, size_t, size_t) { put32(f, 48 + 8, u32(f.size())); }},
        {"frame too long", [](std::vector<u8>& f, size_t, size_t) { put32(f, 48 + 12, u32(f.size())); }},
        {"frame empty", [](std::vector<u8>& f, size_t, size_t) { put32(f, 48 + 12, 0); }},
        {"frame flags", [](std::vector<u8>& f, size_t code, size_t) { f[code - 1] = 0x02; }},
        {"palette cut short", [](std::vector<u8>& f, size_t, size_t) { put32(f, 48 + 4, 700); }},
        {"operation kind 3", [](std::vector<u8>& f, size_t, size_t frame0) { f[frame0 + 769] = 0xC0; }},
        {"run past the picture",
         [](std::vector<u8>& f, size_t, size_t frame0) { f[frame0 + 769] = static_cast<u8>(0x80 | 62); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new copy for each case, so that the edits do not add up.
        std::vector<u8> bad = good;
        k.edit(bad, code1, e0.offset);
        // The flags ask for no track, yet bad sound fields must still be refused. Bad operations
        // must likewise be found at opening, before a frame is drawn.
        EXPECT_EQ(movie_open_image(bad.data(), bad.size(), 0), nullptr);
        EXPECT_STRNE(movie_last_error(), "");
    }
    // Every truncation, and a copy operation that runs past its record.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(movie_open_image(good.data(), n, 0), nullptr) << "cut at " << n;
    {
        MovieWriter w(4, 1, 50000);
        const u8 pixels[4] = {1, 2, 3, 4};
        w.add_frame(pixels);
        std::vector<u8> f = w.bytes();
        // The frame's code is "copy 4" and four bytes; drop the last from the record.
        put32(f, 48 + 4, get32(f, 48 + 4) - 1);
        // The file's length is still right and the fourth pixel is still in it, so only a check
        // against the record's own length can catch this copy.
        EXPECT_EQ(movie_open_image(f.data(), f.size(), 0), nullptr);
    }
}

TEST_F(MoviePlayerTest, FramesAreCutToTheDestination) {
    // An 8 x 4 movie whose pixel (x, y) is 10 y + x + 1.
    std::vector<u8> frame(32);
    // The values run from 1 to 38, so none can be mistaken for the 0xEE of untouched bytes.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) frame[size_t(y * 8 + x)] = static_cast<u8>(10 * y + x + 1);
    MovieWriter w(8, 4, 50000);
    w.add_frame(frame.data());
    const std::vector<u8> file = w.bytes();
    struct Case {
        s32 left, top;
        u32 pitch, height;
    };
    // The picture fits exactly, lies inside, sticks out at the left and top, sticks out at the
    // right and bottom, then misses the destination at the left and below. With -2, -1 the first
    // destination pixel shows movie pixel (2, 1), value 13; with 4, 2 only the values 1 and 2 are
    // visible.
    const Case cases[] = {{0, 0, 8, 4}, {3, 2, 12, 8}, {-2, -1, 6, 3},
                          {4, 2, 6, 3}, {-8, 0, 6, 3}, {0, 5, 6, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.left << "," << k.top << " in " << k.pitch << " x " << k.height);
        // Guard bytes round the destination must stay.
        std::vector<u8> buffer(k.pitch * k.height + 64, 0xEE);
        u8* dest = buffer.data() + 32;
        Movie* m = movie_open_image(file.data(), file.size(), 0);
        ASSERT_NE(m, nullptr);
        movie_set_destination(m, k.left, k.top, k.pitch, k.height, dest, 0);
        movie_do_frame(m);
        movie_close(m);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(buffer[size_t(i)], 0xEE);
        for (size_t i = 32 + k.pitch * k.height; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE);
        for (u32 y = 0; y < k.height; ++y)
            for (u32 x = 0; x < k.pitch; ++x) {
                // Turns a destination position back into a movie position. This must be signed: x
                // = 0 with left = 3 gives -3, which is outside the picture.
                const s32 mx = s32(x) - k.left, my = s32(y) - k.top;
                const u8 want = (mx >= 0 && mx < 8 && my >= 0 && my < 4) ? frame[size_t(my * 8 + mx)] : 0xEE;
                EXPECT_EQ(dest[y * k.pitch + x], want) << x << "," << y;
            }
    }
}

TEST_F(MoviePlayerTest, FramesArePacedByTheClock) {
    const Clip c = make_clip(4, 4, false); // 50 ms a frame
    Movie* m = movie_open_image(c.file.data(), c.file.size(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(movie_wait(m), 0); // nothing shown yet: nothing to wait for
    // The clock jumps between opening and the first frame, so the bounds below hold only if the
    // schedule starts at the first movie_do_frame.
    clock_set_micros(1000000);
    movie_do_frame(m);
    for (int frame = 1; frame <= 3; ++frame) {
        movie_next_frame(m);
        // Nothing else in the loop moves the virtual clock, so movie_wait itself must advance it
        // while the frame is not due, or the loop would not end.
        int waits = 0;
        while (movie_wait(m)) ++waits;
        EXPECT_GT(waits, 0);
        // Due times count from the first frame, so small delays may not add up: the wait for frame
        // 3 must end from 1150000 to 1150999 microseconds.
        EXPECT_GE(clock_micros(), 1000000u + 50000u * frame);
        EXPECT_LT(clock_micros(), 1000000u + 50000u * frame + 1000u);
        movie_do_frame(m);
    }
    // A late frame is due at once; the times stay on the grid of the first frame.
    clock_advance_micros(120000);
    // The clock now stands at 1270000 or a little more, while frame 4 was due at 1200000.
    movie_next_frame(m);
    EXPECT_EQ(movie_wait(m), 0);
    movie_close(m);
}

TEST_F(MoviePlayerTest, FilesOpenByTheirDosName) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/vorlak-movie-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path root = name;
    fs::create_directories(root / "C" / "LDATA");
    const Clip c = make_clip(10, 6, false);
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // movie_open looks for it.
    std::ofstream(root / "C" / "LDATA" / "INTRO.SMK", std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
    setenv("VORLAK_ROOT", root.c_str(), 1);
    files_reset();
    // The file is stored as INTRO.SMK and asked for in lower case, so the lookup must disregard
    // case.
    Movie* m = movie_open("C:\\LDATA\\intro.smk", 0);
    ASSERT_NE(m, nullptr) << movie_last_error();
    EXPECT_EQ(m->frames, c.frames.size());
    movie_close(m);
    EXPECT_EQ(movie_open("C:\\LDATA\\NONE.SMK", 0), nullptr);
    EXPECT_EQ(movie_open(nullptr, 0), nullptr);
    unsetenv("VORLAK_ROOT");
    files_reset();
    fs::remove_all(root);
}

// Allocations go through the routines the caller names, and all come back.
int live_blocks = 0;
void* counting_alloc(u32 bytes) {
    ++live_blocks;
    return std::calloc(1, bytes);
}
void counting_free(void* block) {
    --live_blocks;
    std::free(block);
}
void* failing_alloc(u32 bytes) {
    // Small blocks still succeed, so an open can fail after it has taken some memory. The 40 x 30
    // picture alone is 1200 bytes, over the limit.
    return bytes > 1000 ? nullptr : std::calloc(1, bytes);
}

TEST_F(MoviePlayerTest, MemoryGoesThroughTheCallersRoutines) {
    const Clip c = make_clip(40, 30, false);
    movie_set_memory_routines(counting_alloc, counting_free);
    Movie* m = movie_open_image(c.file.data(), c.file.size(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_GT(live_blocks, 0);
    movie_close(m);
    EXPECT_EQ(live_blocks, 0);
    // A refused file gives back what it took.
    std::vector<u8> bad = c.file;
    bad[0] = 0;
    EXPECT_EQ(movie_open_image(bad.data(), bad.size(), 0), nullptr);
    EXPECT_EQ(live_blocks, 0);
    // No memory: refused cleanly.
    movie_set_memory_routines(failing_alloc, std::free);
    EXPECT_EQ(movie_open_image(c.file.data(), c.file.size(), 0), nullptr);
    EXPECT_STREQ(movie_last_error(), "no memory for the movie");
    movie_set_memory_routines(nullptr, nullptr);
}

struct MovieSound : MoviePlayerTest {
    void SetUp() override {
        // The base goes first, as it clears the movie player's driver and starts the virtual
        // clock. If an ASSERT below fails, the test body is skipped but TearDown still runs.
        MoviePlayerTest::SetUp();
        setenv("VORLAK_AUDIO", "headless", 1);
        ASSERT_EQ(audio_startup(), 1);
        driver = digital_install_file("TEST.DIG", AudioPorts{});
        ASSERT_NE(driver, nullptr);
        audio_follow_clock(false);
    }
    void TearDown() override {
        // The movie player lets go of the driver before the sound system that supplied it shuts
        // down.
        movie_use_sound_driver(nullptr);
        audio_shutdown();
        audio_follow_clock(true);
        MoviePlayerTest::TearDown();
    }
    DigitalDriver* driver = nullptr;
};

TEST_F(MovieSound, TheSoundPlaysFromTheFirstFrameWhenATrackIsAsked) {
    const Clip c = make_clip(8, 8, true);
    struct Case {
        DigitalDriver* driver;
        u32 flags;
        bool plays;
    };
    // Sound needs both a nonzero track request and a driver; without either one the movie still
    // opens and draws, but silently.
    const Case cases[] = {{driver, kMovieOpenAllTracks, true},
                          {driver, 0x2040, true},
                          {driver, 0, false},
                          {nullptr, kMovieOpenAllTracks, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << k.flags << (k.driver ? " with" : " without") << " a driver");
        movie_use_sound_driver(k.driver);
        Movie* m = movie_open_image(c.file.data(), c.file.size(), k.flags);
        ASSERT_NE(m, nullptr);
        // Opening alone must not start the sound; the first movie_do_frame does.
        EXPECT_FALSE(movie_sound_playing(m));
        movie_do_frame(m);
        EXPECT_EQ(movie_sound_playing(m), k.plays);
        // The sound is heard: the mixer's output is not silent.
        std::vector<s16> out(2 * 256);
        audio_render(out.data(), 256);
        bool heard = false;
        for (s16 s : out) heard |= s != 0;
        EXPECT_EQ(heard, k.plays);
        movie_close(m);
        // At usual output rates 256 frames use up only a small part of the 0.1 s of sound, so
        // silence here is the work of movie_close, not the sound running out.
        audio_render(out.data(), 256);
        for (s16 s : out) EXPECT_EQ(s, 0);
    }
}

TEST_F(MovieSound, AMovieWithoutSoundPlaysSilent) {
    const Clip c = make_clip(8, 8, false);
    movie_use_sound_driver(driver);
    Movie* m = movie_open_image(c.file.data(), c.file.size(), kMovieOpenAllTracks);
    ASSERT_NE(m, nullptr);
    movie_do_frame(m);
    // A driver is set and all tracks are asked for, so only the lack of sound in the file keeps
    // this false.
    EXPECT_FALSE(movie_sound_playing(m));
    movie_close(m);
}

} // namespace
