#include "dossetup/install.h"

#include "dossetup/frame.h"
#include "dossetup/pages.h"
#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/dos/mouse.h"
#include "library/general/palette.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 kFadeSteps = 10;
constexpr s32 kStart = 1;
constexpr s32 kMainMenu = 2;
// Where the animation plays beside the menu, at its own size.
constexpr Area kAnimationArea{520, 360, 616, 456};

struct Install {
    MyBitmap* backdrop;
    MyBitmap* logo;
    s32 state, previous_state;
    u32 answer_ready, answer_flag;
    s32 answer;
    u8 backdrop_palette[768]; // 6-bit
    u8 working_palette[768];
    s32 fade_counter, fade_steps;
    u32 animation_stop;
    FlicControl animation;
};

void enter_main_menu(Window* w, Install* in) {
    in->fade_counter = 0;
    in->answer_flag = 0;
    add_win_radio_control(w, kMenuPageArea.x1, kMenuPageArea.y1, kMenuPageArea.x2, kMenuPageArea.y2, 0, 0,
                          &in->answer_flag, &in->answer, &menu_data, nullptr, kMenuLayout, nullptr, 0);
    if (pointer) ZtMouseChangeSprite(&pointer[1]);
}

void fade_in(Install* in) {
    if (in->fade_counter >= in->fade_steps) return;
    for (int i = 0; i < 768; ++i)
        in->working_palette[i] = static_cast<u8>(
            std::min(in->working_palette[i] + 64 / in->fade_steps, int{in->backdrop_palette[i]}));
    ++in->fade_counter;
    ZtPaletteSet(in->working_palette);
}

} // namespace

s32 win_install_setup(Window* w) {
    auto* in = static_cast<Install*>(window_alloc_data(w, sizeof(Install)));
    if (!in) return 0;
    in->fade_steps = kFadeSteps;
    in->state = kStart;
    if (!load_piccy_bmp("art\\back.bmp", &in->backdrop, 0) ||
        !load_piccy_bmp("art\\instlogo.bmp", &in->logo, 0))
        return 0;
    for (int i = 0; i < 768; ++i) in->backdrop_palette[i] = static_cast<u8>(in->backdrop->palette[i] >> 2);
    ZtGhostTableGenerate(in->backdrop_palette, 60, "data\\ghost.dat");
    std::memcpy(myscreen.palette, in->backdrop->palette, 768);
    change_screen_palette(&myscreen);
    // The main menu fades in from black.
    ZtPaletteSet(in->working_palette);
    std::strcpy(in->animation.file_name, "art//gilo.flc");
    return 1;
}

void win_install_process(Window* w) {
    auto* in = static_cast<Install*>(w->data);
    current_stage = in->state;
    if (in->state == kStart) {
        in->state = kMainMenu;
    } else if (in->state == kMainMenu) {
        fade_in(in);
        if (in->answer_ready) {
            in->answer_flag = 0;
            if (in->answer == 4)
                quit_program();
            else
                enter_main_menu(w, in);
        }
        if (in->animation.frames > 0) in->animation.frame = (in->animation.frame + 1) % in->animation.frames;
    }
    in->answer_ready = in->answer_flag;
    if (in->state != in->previous_state) {
        redraw_screen = 1;
        enter_main_menu(w, in);
        add_win_flic(w, kAnimationArea.x1, kAnimationArea.y1, kAnimationArea.x2, kAnimationArea.y2, 0, 0,
                     nullptr, nullptr, &in->animation, &in->animation_stop);
        in->previous_state = in->state;
    }
}

void win_install_draw(Window* w) {
    auto* in = static_cast<Install*>(w->data);
    const Area at{w->area.x1, w->area.y1, w->area.x1 + in->backdrop->width,
                  w->area.y1 + in->backdrop->height};
    draw_bitmap_in_area(in->backdrop, w->clip, at, &myscreen);
}

void win_install_remove(Window* w) {
    auto* in = static_cast<Install*>(w->data);
    if (in->backdrop) remove_piccy(in->backdrop);
    if (in->logo) remove_piccy(in->logo);
    window_free_data(w);
}
