// The movie glue on the headless machine and the virtual clock: direct and buffered play,
// the blit modes, the stop requests, looping, sound and sound-only play, the memory hooks.
// The movies are made by the data builder's writer (compiled in here).
#include "library/movie/movie.h"

#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "library/dos/memory.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"
#include "platform/input.h"
#include "platform/movie.h"
#include "platform/pump.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "tests/library/sound/sound_fixture.h"
#include "tools/mkdata/movie_writer.cpp"

#include <functional>

namespace {

using namespace sound_fixture;
using mkdata::MoviePalette;
using mkdata::MovieWriter;

// The same numbers index ztKeyOn: 0x1C is entry 28 and 0x39 entry 57, as the tests below read
// them.
constexpr u16 kEscape = 0x01, kEnter = 0x1C, kSpace = 0x39;

// Full 8-bit values that differ by seed, so a test can tell which frame's palette was set last.
// Entry 5 for seed 2 is 25 + 80 = 105, which the 6-bit DAC holds as 105 >> 2 = 26.
MoviePalette test_palette(int seed) {
    MoviePalette p{};
    for (int i = 0; i < 768; ++i) p[size_t(i)] = static_cast<u8>((i * 5 + seed * 40) & 0xFF);
    return p;
}

// Pixel (x, y) of frame f of the test movies; pixel (0, 0) tells the frame (f + 1).
u8 pixel(int f, int x, int y) {
    if (x == 0 && y == 0) return static_cast<u8>(f + 1);
    // The sum wraps at 256: pixel(3, 100, 50) is 111 + 100 + 150 = 361, stored as 105.
    return static_cast<u8>((f * 37 + x + 3 * y) & 0xFF);
}

// An action to run at a set time while a movie plays. The play call holds the thread until it
// ends, so a test must queue its key presses and clicks before making the call.
struct Event {
    // Absolute virtual clock time in microseconds, not a delay from the moment of queueing.
    u64 at;
    std::function<void()> fn;
    // The hook scans the whole list at each pump, so without this flag a due event would run again
    // every time.
    bool done = false;
};

// Fixture that puts the display, keyboard and sound into a known state, then drives the blocking
// play calls from a pump hook: on_pump fires the queued events and, if asked, listens to the audio
// output.
struct MovieGlue : SoundTest {
    // Backs ztDisplay.work_screen, which holds a bare pointer into it; resizing it means setting
    // that pointer again.
    std::vector<u8> work;
    std::vector<Event> events;
    int hook = 0;
    // With listen set, each pump renders some audio and heard latches on the first sample that is
    // not zero. Tests clear heard themselves between plays.
    bool listen = false, heard = false;

    void SetUp() override {
        SoundTest::SetUp();
        platform::set_backend(platform::Backend::headless);
        platform::video_configure(platform::VideoConfig{});
        // These are globals that outlive a test, so the mode set by the previous one must be
        // forgotten before set_mode runs.
        _ztScreenModesProbed = _ztScreenModeSetUp = _ztScreenInitialised = 0;
        for (ScreenModeInfo& r : ztScreenModeInfo) r.available = 0;
        ztDisplay = DisplayRecord{};
        ztVesaPage = 0;
        platform::input_reset();
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
        ASSERT_EQ(ZtIKeyboardOpen(), 1);
        hook = platform::pump_add_hook(on_pump, this);
        set_mode(MODE_320_200_8, 320, 200);
    }
    // The hook goes first, because it holds a pointer to this fixture and must not fire once the
    // fixture is being taken down.
    void TearDown() override {
        platform::pump_remove_hook(hook);
        ZtIKeyboardClose();
        platform::input_reset();
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
        ZtScreenReset();
        // The work vector dies with the fixture, so the global must not keep pointing into it.
        ztDisplay.work_screen = nullptr;
        movie_set_alloc_hook(nullptr);
        movie_set_free_hook(nullptr);
        // A quit request stays set until cleared and would end the movies of the next test.
        platform::clear_quit_request();
        // Checked after every test, so plays that failed or were stopped midway must have closed
        // their movie too.
        EXPECT_EQ(platform::movie_open_count(), 0);
        SoundTest::TearDown();
    }
    // Static because the pump takes a plain function and an untyped pointer. An event's function
    // must not queue further events: growing the vector would invalidate the loop running over it.
    static void on_pump(void* self) {
        auto* t = static_cast<MovieGlue*>(self);
        for (Event& e : t->events)
            if (!e.done && platform::clock_micros() >= e.at) {
                // Marked before the call, so that a pump made from inside fn would not run the
                // same event again.
                e.done = true;
                e.fn();
            }
        if (t->listen) {
            // Room for 64 stereo frames, hence two samples for each of the n frames rendered.
            s16 out[2 * 64] = {};
            const u32 n = platform::audio_render(out, 64);
            for (u32 i = 0; i < 2 * n; ++i) t->heard |= out[i] != 0;
        }
    }
    // Takes milliseconds on the absolute clock, so tests that need exact timing first set the
    // clock to 0 or add the current time. A time already past fires at the next pump.
    void at_millis(u64 ms, std::function<void()> fn) { events.push_back({ms * 1000, std::move(fn)}); }
    // The buffer is resized and zeroed before the mode is set up, and its address stored afresh
    // because assign may move it. Pixels a movie leaves alone therefore read 0.
    void set_mode(ZkScreenMode mode, int w, int h) {
        work.assign(size_t(w) * size_t(h), 0);
        ztDisplay.work_screen = work.data();
        ASSERT_EQ(ZtScreenSetupAnyMode(mode, w, h, nullptr), 1);
    }
    // MUSIC.DAT is written before sound_init. Tests that skip this helper run with no digital
    // driver.
    void start_sound() {
        write_bytes(sound / "MUSIC.DAT", music_dat({midi(2)}, {0}));
        SoundSettings s = settings();
        sound_init(s);
        ASSERT_NE(sound_get_digital_driver(), nullptr);
        platform::audio_follow_clock(false);
    }
    // LDATA\<name> of drive C: frames of the test pattern, 50 ms each, a palette on the
    // first and third frames, with or without a sound of as long as the movie.
    std::string movie(const char* name, int w, int h, int frames, bool with_sound = false) {
        MovieWriter writer(w, h, 50000);
        std::vector<u8> f(size_t(w) * size_t(h));
        for (int i = 0; i < frames; ++i) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) f[size_t(y * w + x)] = pixel(i, x, y);
            const MoviePalette p = test_palette(i);
            writer.add_frame(f.data(), i == 0 || i == 2 ? &p : nullptr);
        }
        if (with_sound) {
            // 22050 samples a second for 50 ms is 1102.5, rounded up so the sound is not shorter
            // than the pictures.
            std::vector<u8> pcm(size_t(frames) * 1103);
            // A square wave around the 8-bit midpoint 128, flipping between 56 and 200 every 20
            // samples, so even a short render catches something that is not silence.
            for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i / 20) % 2 ? 200 : 56;
            writer.set_sound(pcm, 22050, 1, 8);
        }
        write_bytes(drive_c / "LDATA" / name, writer.bytes());
        return std::string("C:\\LDATA\\") + name;
    }
    // What the screen shows at (x, y).
    u8 shown(int x, int y) {
        // Rows are stepped by the frame's pitch, which need not equal the screen width.
        const platform::VideoFrame v = platform::video_frame();
        return v.pixels[size_t(y) * size_t(v.pitch) + size_t(x)];
    }
    // Sends no release, so the key stays held until a test lets it go. A test that needs it in
    // ztKeyOn before the movie starts calls input_deliver as well.
    void press(u16 key) { platform::input_host_key(key, true); }
};

TEST_F(MovieGlue, DirectPlayFillsTheVgaScreenAndSetsThePalette) {
    const std::string name = movie("FULL.SMK", 320, 200, 4);
    // The clock is not reset here, so the duration is taken as a difference.
    const u64 start = platform::clock_micros();
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA | MOVIE_NO_SOUND), 1);
    const u64 took = platform::clock_micros() - start;
    // Four frames of 50 ms, the last one shown its whole time too.
    EXPECT_GE(took, 200000u);
    EXPECT_LT(took, 205000u);
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 199}, std::pair{319, 199}, std::pair{100, 50}})
        EXPECT_EQ(platform::video_window()[y * 320 + x], pixel(3, x, y)) << x << "," << y;
    // The DAC holds the last palette brought (the third frame's), in 6 bits.
    u8 dac[768];
    ZtPaletteGet(dac);
    // The fourth frame brings no palette, so the third frame's, made with seed 2, must still be in
    // force at the end.
    const MoviePalette p = test_palette(2);
    for (int i = 0; i < 768; ++i) {
        EXPECT_EQ(dac[i], p[size_t(i)] >> 2) << i;
        EXPECT_EQ(movie_palette[i], p[size_t(i)] >> 2) << i;
    }
}

TEST_F(MovieGlue, ASmallerMovieIsCentred) {
    const std::string name = movie("SMALL.SMK", 100, 50, 2);
    // 0xEE marks untouched pixels; neither corner value checked below equals it.
    std::memset(platform::video_window(), 0xEE, 64000);
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
    const u8* vga = platform::video_window();
    // Centring puts the left edge at (320 - 100) / 2 = 110 and the top at (200 - 50) / 2 = 75, so
    // the last pixel is at (209, 124).
    EXPECT_EQ(vga[75 * 320 + 110], pixel(1, 0, 0));
    EXPECT_EQ(vga[124 * 320 + 209], pixel(1, 99, 49));
    // One pixel beyond each of the four edges must keep the fill.
    EXPECT_EQ(vga[74 * 320 + 110], 0xEE);
    EXPECT_EQ(vga[75 * 320 + 109], 0xEE);
    EXPECT_EQ(vga[125 * 320 + 209], 0xEE);
    EXPECT_EQ(vga[124 * 320 + 210], 0xEE);
}

TEST_F(MovieGlue, TheVgaFlagInAnotherModePlaysIntoTheWorkScreen) {
    // The left edge is now (640 - 100) / 2 = 270 and the top (480 - 50) / 2 = 215.
    set_mode(MODE_640_480_8, 640, 480);
    const std::string name = movie("SMALL.SMK", 100, 50, 2);
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
    // Centred in the work screen, and shown.
    EXPECT_EQ(work[215 * 640 + 270], pixel(1, 0, 0));
    EXPECT_EQ(work[264 * 640 + 369], pixel(1, 99, 49));
    EXPECT_EQ(shown(270, 215), pixel(1, 0, 0));
    EXPECT_EQ(shown(369, 264), pixel(1, 99, 49));
    // Just left of the movie the work screen still has the zero that set_mode gave it.
    EXPECT_EQ(shown(269, 215), 0);
}

TEST_F(MovieGlue, AMovieLargerThanTheScreenShowsItsMiddle) {
    const std::string name = movie("WIDE.SMK", 400, 240, 1);
    // Fills the whole 64 KB window rather than the 64000 visible bytes, so that a write past the
    // last line would show.
    std::memset(platform::video_window(), 0xEE, 65536);
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
    // The excess is split evenly: (400 - 320) / 2 = 40 columns and (240 - 200) / 2 = 20 lines are
    // cut on each side.
    EXPECT_EQ(platform::video_window()[0], pixel(0, 40, 20));
    EXPECT_EQ(platform::video_window()[199 * 320 + 319], pixel(0, 359, 219));
    EXPECT_EQ(platform::video_window()[64000], 0xEE); // nothing past the screen
}

TEST_F(MovieGlue, KeysAndClicksStopTheMovie) {
    struct Case {
        const char* what;
        std::function<void(MovieGlue&)> stop;
    };
    const Case cases[] = {
        {"escape", [](MovieGlue& t) { t.press(kEscape); }},
        {"enter", [](MovieGlue& t) { t.press(kEnter); }},
        {"space", [](MovieGlue&) { platform::input_host_key(kSpace, true); }},
        {"click", [](MovieGlue&) { ztDisplay.left_pressed = 1; }},
    };
    const std::string name = movie("TEN.SMK", 320, 200, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // press leaves its key down, and a key still held from the case before would stop the next
        // movie after its first frame.
        for (u16 k : {kEscape, kEnter, kSpace}) platform::input_host_key(k, false);
        platform::input_deliver();
        ASSERT_FALSE(ztKeyOn[1] || ztKeyOn[28] || ztKeyOn[57]);
        platform::clock_set_micros(0);
        // With 50 ms frames, 120 ms falls inside the third one, on show from 100 to 150 ms. Ending
        // below 125 ms proves the stop does not wait for the frame to run out.
        at_millis(120, [&] { c.stop(*this); });
        EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA | MOVIE_NO_SOUND), 2);
        // Stopped while the third frame was on show, promptly.
        EXPECT_EQ(platform::video_window()[0], pixel(2, 0, 0));
        EXPECT_LT(platform::clock_micros(), 125000u);
    }
}

TEST_F(MovieGlue, AKeyHeldAtTheStartStopsAfterTheFirstFrameUnlessUninterruptible) {
    const std::string name = movie("FOUR.SMK", 320, 200, 4);
    press(kSpace);
    platform::input_deliver();
    ASSERT_TRUE(ztKeyOn[57]);
    // The first frame is drawn before the held key is acted on, so the result is 2 with frame 0 on
    // the screen.
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 2);
    EXPECT_EQ(platform::video_window()[0], pixel(0, 0, 0));
    // Held on, with the no-interrupt flag the movie plays to its end; so it does through a
    // click as well.
    ztDisplay.left_pressed = 1;
    // A click from before the call is ignored anyway, so this second one, 10 ms into the play, is
    // what puts the flag to the test.
    at_millis(platform::clock_millis() + 10, [] { ztDisplay.left_pressed = 1; });
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA | MOVIE_NO_INTERRUPT), 1);
    EXPECT_EQ(platform::video_window()[0], pixel(3, 0, 0));
}

// Unlike a held key, a button press left over from before the call is disregarded, and the result
// is 1 for a movie played to its end.
TEST_F(MovieGlue, AClickMadeBeforeTheCallDoesNotStopIt) {
    const std::string name = movie("FOUR.SMK", 320, 200, 4);
    ztDisplay.left_pressed = 1;
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
}

TEST_F(MovieGlue, ALoopingMoviePlaysOnUntilStopped) {
    const std::string name = movie("FOUR.SMK", 320, 200, 4);
    platform::clock_set_micros(0);
    at_millis(730, [&] { press(kEscape); });
    // A looping movie has no end of its own; without the queued Escape this call would not return.
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA | MOVIE_LOOP), 2);
    EXPECT_GE(platform::clock_micros(), 730000u);
    // 730 ms: the fifteenth frame shown, the third of the fourth time round.
    EXPECT_EQ(platform::video_window()[0], pixel(2, 0, 0));
}

TEST_F(MovieGlue, ClosingTheWindowEndsEvenAnUninterruptibleLoop) {
    const std::string name = movie("FOUR.SMK", 320, 200, 4);
    at_millis(300, [] { platform::request_quit(); });
    // The no-interrupt flag covers keys and clicks but not a quit request, which gives the same
    // result 2 as a key stop.
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA | MOVIE_LOOP | MOVIE_NO_INTERRUPT), 2);
}

TEST_F(MovieGlue, MissingFilesAndNoMemoryReturnZeroShowingNothing) {
    std::memset(platform::video_window(), 0xEE, 64000);
    // The three calls cover the separate ways in: direct play, buffered play and the direct
    // function itself.
    EXPECT_EQ(movie_play("C:\\LDATA\\NONE.SMK", MOVIE_DIRECT_VGA), 0);
    EXPECT_EQ(movie_play("C:\\LDATA\\NONE.SMK", MOVIE_LINE_DOUBLE), 0);
    EXPECT_EQ(movie_play_direct("C:\\LDATA\\NONE.SMK", 0), 0);
    const std::string name = movie("FOUR.SMK", 320, 200, 4);
    // Every allocation now fails, so a valid movie must be refused on both the direct and the
    // buffered path before anything is drawn.
    movie_set_alloc_hook([](u32) -> void* { return nullptr; });
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 0);
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_PIXEL_DOUBLE), 0);
    EXPECT_EQ(platform::video_window()[0], 0xEE);
    // A file that is not a movie.
    movie_set_alloc_hook(nullptr);
    write_bytes(drive_c / "LDATA" / "BAD.SMK", std::vector<u8>(100, 7));
    EXPECT_EQ(movie_play("C:\\LDATA\\BAD.SMK", MOVIE_DIRECT_VGA), 0);
}

// Allocations less frees seen by the two hooks below. It is global because the hooks are plain
// functions that get no context pointer.
int live_hook_blocks = 0;
void* counting_alloc(u32 bytes) {
    ++live_hook_blocks;
    return ZtMemoryAlloc(bytes);
}
int counting_free(void* block) {
    --live_hook_blocks;
    return ZtMemoryFree(block);
}

TEST_F(MovieGlue, ThePlayersMemoryGoesThroughTheHooks) {
    // A size of zero and one too large to satisfy both give null instead of a block.
    EXPECT_EQ(movie_mem_alloc(0), nullptr);
    EXPECT_EQ(movie_mem_alloc(0xFFFFFFFFu), nullptr);
    void* block = movie_mem_alloc(16);
    ASSERT_NE(block, nullptr);
    movie_mem_free(block);
    const std::string name = movie("FOUR.SMK", 320, 200, 4);
    movie_set_alloc_hook(counting_alloc);
    movie_set_free_hook(counting_free);
    int during = 0;
    // Samples the count in the middle of the play, since by the time the call returns it is back
    // to zero and could not show that the hook was used.
    at_millis(60, [&] { during = live_hook_blocks; });
    // The hooks pass on to the game's memory pool, so its block count must also return to what it
    // was.
    const int pool_before = _ztMemory.blocks_in_use();
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
    EXPECT_GT(during, 0);
    EXPECT_EQ(live_hook_blocks, 0);
    EXPECT_EQ(_ztMemory.blocks_in_use(), pool_before);
    // Buffered play frees its frame buffer too.
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_LINE_DOUBLE), 1);
    EXPECT_EQ(_ztMemory.blocks_in_use(), pool_before);
}

// The blit modes: where each movie pixel lands. Each case gives the movie pixel (column,
// line) shown at screen (x, y), or none.
struct BlitCase {
    const char* what;
    u16 flags;
    int w, h;
    // Coordinates are relative to a 320 x 200 area, whatever the screen mode. False means the
    // screen pixel must stay untouched, and mx and my may then be out of range.
    std::function<bool(int x, int y, int* mx, int* my)> source;
};

TEST_F(MovieGlue, BlitModesPlaceEveryLine) {
    const BlitCase cases[] = {
        {"plain, centred", 0, 100, 50,
         [](int x, int y, int* mx, int* my) {
             *mx = x - 110, *my = y - 75;
             return *mx >= 0 && *mx < 100 && *my >= 0 && *my < 50;
         }},
        {"line doubling", MOVIE_LINE_DOUBLE, 100, 50,
         [](int x, int y, int* mx, int* my) {
             *mx = x - 110, *my = (y - 50) / 2;
             return *mx >= 0 && *mx < 100 && y >= 50 && y < 150;
         }},
        {"line doubling of 320 x 100 starts at line 0", MOVIE_LINE_DOUBLE, 320, 100,
         [](int x, int y, int* mx, int* my) {
             *mx = x, *my = y / 2;
             return true;
         }},
        {"line doubling ignores interlace", MOVIE_LINE_DOUBLE | MOVIE_INTERLACE, 320, 100,
         [](int x, int y, int* mx, int* my) {
             *mx = x, *my = y / 2;
             return true;
         }},
        {"interlace", MOVIE_INTERLACE, 320, 100,
         [](int x, int y, int* mx, int* my) {
             *mx = x, *my = y / 2;
             // Movie lines land on even screen lines and the odd ones keep their old contents,
             // where line doubling would fill them.
             return y % 2 == 0;
         }},
        {"pixel doubling", MOVIE_PIXEL_DOUBLE, 160, 100,
         [](int x, int y, int* mx, int* my) {
             *mx = x / 2, *my = y - 50;
             return y >= 50 && y < 150;
         }},
        {"pixel and line doubling fill the screen", MOVIE_PIXEL_DOUBLE | MOVIE_LINE_DOUBLE, 160, 100,
         [](int x, int y, int* mx, int* my) {
             *mx = x / 2, *my = y / 2;
             return true;
         }},
        {"pixel doubling and interlace", MOVIE_PIXEL_DOUBLE | MOVIE_INTERLACE, 160, 100,
         [](int x, int y, int* mx, int* my) {
             *mx = x / 2, *my = y / 2;
             return y % 2 == 0;
         }},
        {"pixel doubling takes whole groups of four", MOVIE_PIXEL_DOUBLE, 10, 2,
         [](int x, int y, int* mx, int* my) {
             *mx = (x - 150) / 2, *my = y - 99;
             // Of 10 columns only 8 are drawn, giving 16 screen pixels, yet centring uses the full
             // doubled width: (320 - 20) / 2 = 150. Screen columns 166 to 169 stay untouched.
             return x >= 150 && x < 166 && y >= 99 && y < 101;
         }},
        {"too large: cut to the screen", MOVIE_PIXEL_DOUBLE | MOVIE_LINE_DOUBLE, 200, 120,
         [](int x, int y, int* mx, int* my) {
             *mx = (x + 40) / 2, *my = (y + 20) / 2;
             return true;
         }},
    };
    for (const ZkScreenMode mode : {MODE_320_200_8, MODE_640_480_8}) {
        set_mode(mode, mode == MODE_320_200_8 ? 320 : 640, mode == MODE_320_200_8 ? 200 : 480);
        const int sw = mode == MODE_320_200_8 ? 320 : 640, sh = mode == MODE_320_200_8 ? 200 : 480;
        // In the 640 x 480 screen every case sits (160, 140) further in.
        const int dx = (sw - 320) / 2, dy = (sh - 200) / 2;
        for (const BlitCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ": " << c.what);
            // Doubled to 400 x 240 it fits in 640 x 480, so the cut its source function describes
            // would not happen.
            if (mode != MODE_320_200_8 && c.w == 200) continue; // not too large there
            std::vector<u8> frame(size_t(c.w) * size_t(c.h));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    frame[size_t(y * c.w + x)] = static_cast<u8>(1 + (x * 7 + y * 13) % 250);
            u8* dest = mode == MODE_320_200_8 ? platform::video_window() : work.data();
            std::memset(dest, 0xFF, size_t(sw) * size_t(sh));
            movie_blit_frame(frame.data(), u32(c.w), u32(c.h), c.flags);
            int wrong = 0;
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    int mx = 0, my = 0;
                    // The source function is asked only within the 320 x 200 area; everything
                    // around it in the larger mode must keep the fill.
                    const bool inside = x >= dx && x < dx + 320 && y >= dy && y < dy + 200 &&
                                        c.source(x - dx, y - dy, &mx, &my);
                    const u8 want = inside ? frame[size_t(my * c.w + mx)] : 0xFF;
                    const u8 got = dest[size_t(y) * size_t(sw) + size_t(x)];
                    // Every mismatch is counted but only the first four are reported, so a
                    // misplaced frame does not flood the output.
                    if (got != want && ++wrong < 5)
                        ADD_FAILURE() << "at " << x << "," << y << ": " << int(got);
                    // The work screen is shown as well.
                    if (mode != MODE_320_200_8 && x % 37 == 0 && y % 23 == 0) {
                        // Only a sparse grid is compared, as shown fetches a video frame for every
                        // pixel asked.
                        EXPECT_EQ(shown(x, y), got);
                    }
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(MovieGlue, BufferedPlayDoublesEveryFrame) {
    const std::string name = movie("HALF.SMK", 160, 100, 3);
    // The doubling flags take effect even with the direct flag given, and the 160 x 100 movie
    // fills the screen.
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_PIXEL_DOUBLE | MOVIE_LINE_DOUBLE | MOVIE_DIRECT_VGA), 1);
    const u8* vga = platform::video_window();
    EXPECT_EQ(vga[0], pixel(2, 0, 0));
    EXPECT_EQ(vga[1 * 320 + 1], pixel(2, 0, 0));
    EXPECT_EQ(vga[199 * 320 + 319], pixel(2, 159, 99));
    EXPECT_EQ(vga[101 * 320 + 42], pixel(2, 21, 50));
    u8 dac[768];
    ZtPaletteGet(dac);
    EXPECT_EQ(dac[5], test_palette(2)[5] >> 2);
    // Stopped by a key, it frees what it took.
    platform::clock_set_micros(0);
    // 70 ms is within the second frame, so the buffered play is cut off before its end.
    at_millis(70, [&] { press(kEscape); });
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_INTERLACE), 2);
}

TEST_F(MovieGlue, TheSoundPlaysThroughTheDigitalDriverUnlessTurnedOff) {
    const std::string name = movie("LOUD.SMK", 64, 40, 6, true);
    // No driver installed: silent, but played.
    listen = true;
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
    EXPECT_FALSE(heard);
    start_sound();
    heard = false;
    // A driver is present now, so silence here can come only from the flag.
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA | MOVIE_NO_SOUND), 1);
    EXPECT_FALSE(heard);
    EXPECT_EQ(movie_play(name.c_str(), MOVIE_DIRECT_VGA), 1);
    EXPECT_TRUE(heard);
    // The sound ends with the movie.
    heard = false;
    s16 out[2 * 256] = {};
    // Renders once more after the play has returned; any sample left over from the movie would
    // show up as not zero.
    EXPECT_EQ(platform::audio_render(out, 256), 256u);
    for (s16 s : out) EXPECT_EQ(s, 0);
}

TEST_F(MovieGlue, SoundOnlyPlayNeedsADriverAndStopsOnEnter) {
    const std::string name = movie("LOUD.SMK", 64, 40, 6, true);
    EXPECT_EQ(movie_play_sound_only(name.c_str()), 0); // no driver
    start_sound();
    EXPECT_EQ(movie_play_sound_only("C:\\LDATA\\NONE.SMK"), 0);
    std::memset(platform::video_window(), 0xEE, 64000);
    listen = true;
    platform::clock_set_micros(0);
    EXPECT_EQ(movie_play_sound_only(name.c_str()), 1);
    EXPECT_TRUE(heard);
    // Six frames of 50 ms: the call lasts as long as the movie although no picture is shown.
    EXPECT_GE(platform::clock_micros(), 300000u);
    EXPECT_EQ(platform::video_window()[0], 0xEE); // nothing drawn
    // Enter stops it; Escape does not.
    platform::clock_set_micros(0);
    at_millis(60, [&] { press(kEscape); });
    at_millis(120, [&] { press(kEnter); });
    // The result is 1 even when Enter cuts it short, where movie_play would give 2. Passing 120 ms
    // shows that Escape at 60 ms was ignored, and ending before 150 ms that Enter was not.
    EXPECT_EQ(movie_play_sound_only(name.c_str()), 1);
    EXPECT_GE(platform::clock_micros(), 120000u);
    EXPECT_LT(platform::clock_micros(), 150000u);
}

} // namespace
