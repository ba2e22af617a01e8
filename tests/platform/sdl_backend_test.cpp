/*
 * Checks the SDL backend's calculations through plain function calls, so the picture and window
 * cases open no window. Table-driven cases feed a mode or display size to the sizing functions and
 * compare the result with numbers worked out by hand. The keyboard test is built only when SDL is
 * available, because it needs SDL's scancode constants; it checks chosen keys against the names in
 * the input module, then sweeps the whole scancode range.
 */
#include "platform/input.h"
#include "platform/sdl_backend.h"

#include <gtest/gtest.h>

#include <map>

using namespace platform;

TEST(SdlBackend, ThePictureIsScaledByWholeStepsInItsShownShape) {
    struct Case {
        int mode_w, mode_h, win_w, win_h;
        ScreenRect want;
    };
    // For 640 x 400 in 1920 x 1080 the shown shape is 640 x 480, which fits three times across but
    // twice down, so the scale is 2 and the margins are (1920 - 1280) / 2 = 320 and (1080 - 960) /
    // 2 = 60. Below one step, 500 rows at 4:3 give 666 columns, rounded down. A window without
    // width yields an empty rectangle.
    const Case cases[] = {
        {320, 200, 640, 480, {0, 0, 640, 480}},       // 320 x 200 shown 4:3
        {640, 400, 1920, 1080, {320, 60, 1280, 960}}, // two steps of 640 x 480
        {640, 400, 1000, 1000, {180, 260, 640, 480}}, // one step, centred
        {640, 480, 1300, 980, {10, 10, 1280, 960}},
        {1280, 1024, 2560, 2100, {0, 26, 2560, 2048}}, // 5:4 keeps its own shape
        {800, 600, 700, 500, {17, 0, 666, 500}},       // smaller than one step: shrunk
        {320, 200, 0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ScreenRect r = sdl_fit(c.mode_w, c.mode_h, c.win_w, c.win_h);
        EXPECT_EQ(r.x, c.want.x) << c.mode_w << "x" << c.mode_h << " in " << c.win_w << "x" << c.win_h;
        EXPECT_EQ(r.y, c.want.y) << c.mode_w << "x" << c.mode_h << " in " << c.win_w << "x" << c.win_h;
        EXPECT_EQ(r.w, c.want.w) << c.mode_w << "x" << c.mode_h << " in " << c.win_w << "x" << c.win_h;
        EXPECT_EQ(r.h, c.want.h) << c.mode_w << "x" << c.mode_h << " in " << c.win_w << "x" << c.win_h;
    }
}

TEST(SdlBackend, TheWindowScaleFitsTheDisplayUnlessTheUserSetIt) {
    struct Case {
        const char* what;
        int wanted;
        bool set_by_user;
        int display_w, display_h;
        int want;
    };
    // One step is 640 x 480, and the tighter direction decides: 2560 / 640 = 4 but 1440 / 480 = 3,
    // so a wanted 8 becomes 3.
    const Case cases[] = {
        {"the default fits a large display", 2, false, 1920, 1080, 2},
        {"the default is lowered on a 1024 x 768 display", 2, false, 1024, 768, 1},
        {"exactly fitting is kept", 2, false, 1280, 960, 2},
        {"lowered to the largest step that fits", 8, false, 2560, 1440, 3},
        {"never below one step", 2, false, 320, 240, 1},
        {"what the user set is kept", 3, true, 1024, 768, 3},
        {"an unknown display keeps the scale", 2, false, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl_window_scale(c.wanted, c.set_by_user, c.display_w, c.display_h), c.want) << c.what;
}

#if VORLAK_HAVE_SDL2
#include <SDL.h>

TEST(SdlBackend, KeysTranslateToSetOneCodes) {
    struct Case {
        int sdl;
        const char* name;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, "esc"},
        {SDL_SCANCODE_A, "a"},
        {SDL_SCANCODE_Z, "z"},
        {SDL_SCANCODE_RETURN, "enter"},
        {SDL_SCANCODE_KP_ENTER, "kpenter"},
        {SDL_SCANCODE_UP, "up"},
        {SDL_SCANCODE_KP_8, "kp8"},
        {SDL_SCANCODE_RCTRL, "rctrl"},
        {SDL_SCANCODE_F12, "f12"},
        {SDL_SCANCODE_PAUSE, "pause"},
        {SDL_SCANCODE_DELETE, "delete"},
        {SDL_SCANCODE_NONUSBACKSLASH, "nonusbackslash"},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl_scancode_to_set1(c.sdl), key_code_from_name(c.name)) << c.name;
    // Every translated key is a set-1 code with a name, and no two keys share one (but the
    // two keys beside Enter that keyboards of different countries place there).
    std::map<u16, int> seen;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const u16 code = sdl_scancode_to_set1(sc);
        // Zero means the scancode has no translation, so it must not be counted as a shared code.
        if (!code) continue;
        EXPECT_NE(key_name(code), nullptr) << sc;
        ++seen[code];
    }
    EXPECT_GE(seen.size(), 100u);
    for (const auto& [code, n] : seen) EXPECT_EQ(n, code == 0x2B ? 2 : 1) << code;
    EXPECT_EQ(sdl_scancode_to_set1(SDL_SCANCODE_F13), 0);
}
#endif
