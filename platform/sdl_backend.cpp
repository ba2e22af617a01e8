/*
 * Shows the emulated screen in an SDL window and passes the host's keys and mouse to the input
 * devices. sdl_open must succeed first; until then sdl_poll and sdl_present do nothing.
 * sdl_present turns the current video frame into 32-bit pixels, draws them where sdl_fit says, and
 * records the mode size and the picture's place in win. sdl_poll uses these two to turn host mouse
 * motion into mode pixels, and itself calls sdl_present when the window needs painting. Without
 * SDL2 the same functions exist as stubs.
 */
#include "platform/sdl_backend.h"

#include "platform/input.h"
#include "platform/pump.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <cstdio>
#include <vector>

#if VORLAK_HAVE_SDL2
#include <SDL.h>
#endif

namespace platform {

namespace {
// 320 x 200 and 640 x 400 were shown in the 4:3 shape of the monitor.
int shown_height(int mode_width, int mode_height) {
    // Both modes have an 8:5 pixel grid, so the height is stretched by 6/5: 320 x 200 is shown as
    // 320 x 240 and 640 x 400 as 640 x 480. Other modes keep their own height.
    if ((mode_width == 320 && mode_height == 200) || (mode_width == 640 && mode_height == 400))
        return mode_width * 3 / 4;
    return mode_height;
}
} // namespace

int sdl_window_scale(int wanted, bool set_by_user, int display_width, int display_height) {
    if (set_by_user || display_width <= 0 || display_height <= 0) return wanted;
    // With 2 wanted on a usable area of 1280 x 920, the width of 1280 fits but the height of 960
    // does not, so the scale drops to 1. It stops at 1 even when that window is still too large.
    int scale = wanted;
    while (scale > 1 &&
           (kWindowUnitWidth * scale > display_width || kWindowUnitHeight * scale > display_height))
        --scale;
    return scale;
}

ScreenRect sdl_fit(int mode_width, int mode_height, int window_width, int window_height) {
    if (mode_width <= 0 || mode_height <= 0 || window_width <= 0 || window_height <= 0) return {0, 0, 0, 0};
    const int shown_h = shown_height(mode_width, mode_height);
    int w = 0, h = 0;
    const int steps_x = window_width / mode_width;
    const int steps_y = window_height / shown_h;
    // The smaller count decides, so that both directions fit. 320 x 200 in a window of 1000 x 700
    // gives 1000 / 320 = 3 and 700 / 240 = 2, so the picture is 640 x 480, placed at 180, 110.
    const int steps = steps_x < steps_y ? steps_x : steps_y;
    if (steps >= 1) {
        w = mode_width * steps;
        h = shown_h * steps;
    } else if (static_cast<long long>(window_width) * shown_h <=
               static_cast<long long>(window_height) * mode_width) {
        // The window is too small for one whole step and its width is the tighter limit. 640 x 480
        // in 500 x 400 compares 500 * 480 = 240000 with 400 * 640 = 256000, so the width becomes
        // 500 and the height 500 * 480 / 640 = 375. The products are formed in 64 bits so they
        // cannot overflow.
        w = window_width;
        h = static_cast<int>(static_cast<long long>(window_width) * shown_h / mode_width);
    } else {
        h = window_height;
        w = static_cast<int>(static_cast<long long>(window_height) * mode_width / shown_h);
    }
    return {(window_width - w) / 2, (window_height - h) / 2, w, h};
}

#if VORLAK_HAVE_SDL2

// SDL scan codes name the place of a key and not its letter, so the host's keyboard layout plays
// no part here. A high byte of 0xE0 or 0xE1 stands for the prefix of the code.
u16 sdl_scancode_to_set1(int sc) {
    switch (sc) {
        case SDL_SCANCODE_ESCAPE: return 0x01;
        case SDL_SCANCODE_1: return 0x02;
        case SDL_SCANCODE_2: return 0x03;
        case SDL_SCANCODE_3: return 0x04;
        case SDL_SCANCODE_4: return 0x05;
        case SDL_SCANCODE_5: return 0x06;
        case SDL_SCANCODE_6: return 0x07;
        case SDL_SCANCODE_7: return 0x08;
        case SDL_SCANCODE_8: return 0x09;
        case SDL_SCANCODE_9: return 0x0A;
        case SDL_SCANCODE_0: return 0x0B;
        case SDL_SCANCODE_MINUS: return 0x0C;
        case SDL_SCANCODE_EQUALS: return 0x0D;
        case SDL_SCANCODE_BACKSPACE: return 0x0E;
        case SDL_SCANCODE_TAB: return 0x0F;
        case SDL_SCANCODE_Q: return 0x10;
        case SDL_SCANCODE_W: return 0x11;
        case SDL_SCANCODE_E: return 0x12;
        case SDL_SCANCODE_R: return 0x13;
        case SDL_SCANCODE_T: return 0x14;
        case SDL_SCANCODE_Y: return 0x15;
        case SDL_SCANCODE_U: return 0x16;
        case SDL_SCANCODE_I: return 0x17;
        case SDL_SCANCODE_O: return 0x18;
        case SDL_SCANCODE_P: return 0x19;
        case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
        case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
        case SDL_SCANCODE_RETURN: return 0x1C;
        case SDL_SCANCODE_LCTRL: return 0x1D;
        case SDL_SCANCODE_A: return 0x1E;
        case SDL_SCANCODE_S: return 0x1F;
        case SDL_SCANCODE_D: return 0x20;
        case SDL_SCANCODE_F: return 0x21;
        case SDL_SCANCODE_G: return 0x22;
        case SDL_SCANCODE_H: return 0x23;
        case SDL_SCANCODE_J: return 0x24;
        case SDL_SCANCODE_K: return 0x25;
        case SDL_SCANCODE_L: return 0x26;
        case SDL_SCANCODE_SEMICOLON: return 0x27;
        case SDL_SCANCODE_APOSTROPHE: return 0x28;
        case SDL_SCANCODE_GRAVE: return 0x29;
        case SDL_SCANCODE_LSHIFT: return 0x2A;
        case SDL_SCANCODE_BACKSLASH: return 0x2B;
        // Shares its code with the backslash key, so the two cannot be told apart after this
        // point.
        case SDL_SCANCODE_NONUSHASH: return 0x2B;
        case SDL_SCANCODE_Z: return 0x2C;
        case SDL_SCANCODE_X: return 0x2D;
        case SDL_SCANCODE_C: return 0x2E;
        case SDL_SCANCODE_V: return 0x2F;
        case SDL_SCANCODE_B: return 0x30;
        case SDL_SCANCODE_N: return 0x31;
        case SDL_SCANCODE_M: return 0x32;
        case SDL_SCANCODE_COMMA: return 0x33;
        case SDL_SCANCODE_PERIOD: return 0x34;
        case SDL_SCANCODE_SLASH: return 0x35;
        case SDL_SCANCODE_RSHIFT: return 0x36;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
        case SDL_SCANCODE_LALT: return 0x38;
        case SDL_SCANCODE_SPACE: return 0x39;
        case SDL_SCANCODE_CAPSLOCK: return 0x3A;
        case SDL_SCANCODE_F1: return 0x3B;
        case SDL_SCANCODE_F2: return 0x3C;
        case SDL_SCANCODE_F3: return 0x3D;
        case SDL_SCANCODE_F4: return 0x3E;
        case SDL_SCANCODE_F5: return 0x3F;
        case SDL_SCANCODE_F6: return 0x40;
        case SDL_SCANCODE_F7: return 0x41;
        case SDL_SCANCODE_F8: return 0x42;
        case SDL_SCANCODE_F9: return 0x43;
        case SDL_SCANCODE_F10: return 0x44;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
        case SDL_SCANCODE_SCROLLLOCK: return 0x46;
        case SDL_SCANCODE_KP_7: return 0x47;
        case SDL_SCANCODE_KP_8: return 0x48;
        case SDL_SCANCODE_KP_9: return 0x49;
        case SDL_SCANCODE_KP_MINUS: return 0x4A;
        case SDL_SCANCODE_KP_4: return 0x4B;
        case SDL_SCANCODE_KP_5: return 0x4C;
        case SDL_SCANCODE_KP_6: return 0x4D;
        case SDL_SCANCODE_KP_PLUS: return 0x4E;
        case SDL_SCANCODE_KP_1: return 0x4F;
        case SDL_SCANCODE_KP_2: return 0x50;
        case SDL_SCANCODE_KP_3: return 0x51;
        case SDL_SCANCODE_KP_0: return 0x52;
        case SDL_SCANCODE_KP_PERIOD: return 0x53;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
        case SDL_SCANCODE_F11: return 0x57;
        case SDL_SCANCODE_F12: return 0x58;
        // From here on the low byte can repeat that of a plain key: keypad Enter is 0xE01C and
        // Return 0x1C, and only the prefix separates them.
        case SDL_SCANCODE_KP_ENTER: return 0xE01C;
        case SDL_SCANCODE_RCTRL: return 0xE01D;
        case SDL_SCANCODE_KP_DIVIDE: return 0xE035;
        case SDL_SCANCODE_PRINTSCREEN: return 0xE037;
        case SDL_SCANCODE_RALT: return 0xE038;
        case SDL_SCANCODE_HOME: return 0xE047;
        case SDL_SCANCODE_UP: return 0xE048;
        case SDL_SCANCODE_PAGEUP: return 0xE049;
        case SDL_SCANCODE_LEFT: return 0xE04B;
        case SDL_SCANCODE_RIGHT: return 0xE04D;
        case SDL_SCANCODE_END: return 0xE04F;
        case SDL_SCANCODE_DOWN: return 0xE050;
        case SDL_SCANCODE_PAGEDOWN: return 0xE051;
        case SDL_SCANCODE_INSERT: return 0xE052;
        case SDL_SCANCODE_DELETE: return 0xE053;
        case SDL_SCANCODE_LGUI: return 0xE05B;
        case SDL_SCANCODE_RGUI: return 0xE05C;
        case SDL_SCANCODE_APPLICATION: return 0xE05D;
        case SDL_SCANCODE_PAUSE: return 0xE11D;
        // sdl_poll drops a key whose code is 0.
        default: return 0;
    }
}

namespace {

// Everything the open window needs. A null window pointer means closed, and sdl_close puts all
// members back to these defaults.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_w = 0, texture_h = 0;
    int scale = 2;
    // The mode size of the last sdl_present, used to notice a mode change and to scale mouse
    // motion.
    int last_mode_w = 0, last_mode_h = 0;
    double speed = 1.0;
    double rest_x = 0, rest_y = 0; // motion below one mickey
    // The picture's place in renderer output pixels, as last drawn; its width is 0 before the
    // first picture.
    ScreenRect shown{0, 0, 0, 0};
    std::vector<u32> argb;
};
Window win;

void fit_window_to_mode(int mode_w, int mode_h) {
    // Acts only when the mode changes, so a size the user gives the window stays until then.
    if (mode_w == win.last_mode_w && mode_h == win.last_mode_h) return;
    // Recorded before the returns below, because sdl_poll needs the mode size for a fullscreen or
    // maximized window too.
    win.last_mode_w = mode_w;
    win.last_mode_h = mode_h;
    if (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
    // The window was made for the 640 x 480 screen; a larger mode grows it to one step of
    // that mode, placed again on its display.
    const int unit_w = mode_w, unit_h = shown_height(mode_w, mode_h);
    int w = 0, h = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    if (w >= unit_w && h >= unit_h) return;
    // Only a side that is too short grows: a window of 900 x 480 becomes 900 x 600 for an 800 x
    // 600 mode.
    SDL_SetWindowSize(win.window, w < unit_w ? unit_w : w, h < unit_h ? unit_h : h);
    const int display = SDL_GetWindowDisplayIndex(win.window);
    const int at = SDL_WINDOWPOS_CENTERED_DISPLAY(display < 0 ? 0 : display);
    SDL_SetWindowPosition(win.window, at, at);
}

} // namespace

bool sdl_open() {
    // Opening twice is harmless: the window already there is kept.
    if (win.window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "sdl2: %s\n", SDL_GetError());
        return false;
    }
    // The window opens centred on the first display, at its final size.
    const long scale = setting_number("SCALE", 2);
    SDL_Rect usable{0, 0, 0, 0};
    // An unknown area is passed on as 0 x 0, for which sdl_window_scale keeps the wanted scale.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    // The setting is held to 1..8 while it is still a long, before the cast to int. Any text in
    // the setting counts as the user's choice, which is then not lowered to fit the display.
    win.scale = sdl_window_scale(static_cast<int>(scale < 1   ? 1
                                                  : scale > 8 ? 8
                                                              : scale),
                                 !setting_text("SCALE").empty(), usable.w, usable.h);
    const long speed = setting_number("MOUSE_SPEED", 100);
    // The setting is a percentage held to 1..1000, so the factor runs from 0.01 to 10.
    win.speed = (speed < 1 ? 1 : speed > 1000 ? 1000 : speed) / 100.0;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (setting_number("FULLSCREEN", 0) != 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win.window =
        SDL_CreateWindow("Vorlak", SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                         kWindowUnitWidth * win.scale, kWindowUnitHeight * win.scale, flags);
    if (!win.window) {
        std::fprintf(stderr, "sdl2: %s\n", SDL_GetError());
        // Each failure undoes what was set up before it, so a later sdl_open starts from nothing.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // Asks for nearest-pixel scaling, which keeps pixel edges sharp. SDL applies the hint when a
    // texture is created, and sdl_present creates its textures later.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED);
    // Falls back to drawing in software when no accelerated renderer can be had.
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) {
        std::fprintf(stderr, "sdl2: %s\n", SDL_GetError());
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void sdl_close() {
    if (!win.window) return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    // The texture goes before its renderer, as destroying the renderer would free its textures
    // too.
    if (win.texture) SDL_DestroyTexture(win.texture);
    SDL_DestroyRenderer(win.renderer);
    SDL_DestroyWindow(win.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    win = Window{};
}

bool sdl_poll() {
    // No window is not the same as a closed one: true lets the program go on.
    if (!win.window) return true;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The request is kept in the pump's quit flag as well as in the return value. The
                // loop still takes the remaining events.
                request_quit();
                open = false;
                break;
            case SDL_WINDOWEVENT:
                // The mouse is captured only while the window has focus, so that it is free for
                // other programs otherwise.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SDL_SetRelativeMouseMode(SDL_TRUE);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SDL_SetRelativeMouseMode(SDL_FALSE);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    sdl_present();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const u16 code = sdl_scancode_to_set1(e.key.keysym.scancode);
                if (code) input_host_key(code, e.type == SDL_KEYDOWN); // repeats come as makes, as typematic
                break;
            }
            case SDL_MOUSEMOTION: {
                // Motion of a mouse that is not captured belongs to the host's desktop.
                if (!SDL_GetRelativeMouseMode()) break;
                // Host pixels to mode pixels, so the pointer keeps pace with the hand.
                const double fx = win.shown.w > 0 ? static_cast<double>(win.last_mode_w) / win.shown.w : 1.0;
                const double fy = win.shown.h > 0 ? static_cast<double>(win.last_mode_h) / win.shown.h : 1.0;
                // With a 320-pixel mode shown 1280 wide the factor is 0.25, so at speed 1.0 a
                // motion of 6 adds 1.5: 1 is sent and 0.5 waits for the next event. Without this
                // rest, slow motion would be lost altogether.
                win.rest_x += e.motion.xrel * fx * win.speed;
                win.rest_y += e.motion.yrel * fy * win.speed;
                // The cast cuts toward zero, so the rest keeps its sign: -1.5 sends -1 and leaves
                // -0.5.
                const int dx = static_cast<int>(win.rest_x), dy = static_cast<int>(win.rest_y);
                win.rest_x -= dx;
                win.rest_y -= dy;
                input_host_mouse_move(dx, dy);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (!SDL_GetRelativeMouseMode()) {
                    // A click into the window takes the mouse; it is not a click for the game.
                    if (e.type == SDL_MOUSEBUTTONDOWN) SDL_SetRelativeMouseMode(SDL_TRUE);
                    break;
                }
                // Further buttons become -1 and are dropped.
                const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                                   : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                          : -1;
                if (button >= 0) input_host_mouse_button(button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            default: break;
        }
    }
    return open;
}

void sdl_present() {
    if (!win.window) return;
    const VideoFrame f = video_frame();
    // Done before the output size is read below, as it may enlarge the window.
    fit_window_to_mode(f.width, f.height);
    // The texture has the mode's own size, so it is made anew only when that size changes. After a
    // failure the pointer is null and the next call tries again.
    if (!win.texture || win.texture_w != f.width || win.texture_h != f.height) {
        if (win.texture) SDL_DestroyTexture(win.texture);
        win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        f.width, f.height);
        win.texture_w = f.width;
        win.texture_h = f.height;
        if (!win.texture) return;
    }
    u32 colours[256];
    for (int i = 0; i < 256; ++i) {
        u32 c = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
            const u32 v = f.dac[i * 3 + k] & 0x3F;
            // Widens the 6-bit DAC value to 8 bits by repeating its top two bits at the bottom, so
            // that 63 becomes 252 + 3 = 255 and 0 stays 0. The shifts 16, 8 and 0 place the three
            // parts as red, green and blue.
            c |= ((v << 2) | (v >> 4)) << (16 - 8 * k);
        }
        colours[i] = f.graphics ? c : 0xFF000000u;
    }
    // Starts black, which is also what is shown when the frame is not graphics or has no pixels.
    win.argb.assign(static_cast<size_t>(f.width) * f.height, 0xFF000000u);
    if (f.graphics && f.pixels) {
        for (int y = 0; y < f.height; ++y) {
            // Source lines lie pitch bytes apart, which need not equal the width; the output lines
            // follow each other without gaps.
            const u8* line = f.pixels + static_cast<size_t>(y) * f.pitch;
            u32* out = win.argb.data() + static_cast<size_t>(y) * f.width;
            // The mask limits which bits of the pixel choose the colour; a byte cannot reach past
            // the 256 entries.
            for (int x = 0; x < f.width; ++x) out[x] = colours[line[x] & f.mask];
        }
    }
    SDL_UpdateTexture(win.texture, nullptr, win.argb.data(), f.width * 4);
    int out_w = 0, out_h = 0;
    // On a high-DPI display the output can have more pixels than the window size tells, so the
    // picture is fitted to the renderer's own size.
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    win.shown = sdl_fit(f.width, f.height, out_w, out_h);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    // Clearing the whole output paints the black bars, and the copy below stretches the texture to
    // its shown shape.
    SDL_RenderClear(win.renderer);
    const SDL_Rect dst{win.shown.x, win.shown.y, win.shown.w, win.shown.h};
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &dst);
    SDL_RenderPresent(win.renderer);
}

#else

// Stubs for a build without SDL2: opening fails, no key has a code, and polling never reports a
// closed window.
u16 sdl_scancode_to_set1(int) {
    return 0;
}
bool sdl_open() {
    return false;
}
void sdl_close() {}
bool sdl_poll() {
    return true;
}
void sdl_present() {}

#endif

} // namespace platform
