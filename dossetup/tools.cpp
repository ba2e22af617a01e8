// The developer tools of the class menu: "PALETTE", the 256 colours as a grid, and
// "PIC VIEW", a viewer of the pictures its table names.
#include "dossetup/frame.h"
#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/general/text.h"

#include <cstdio>

// ---- "PALETTE" ------------------------------------------------------------------------

s32 palette_window_setup(Window* w) {
    w->movable = 1;
    return add_daughter_window(w, nullptr, WC_CLOSE);
}

void palette_window_draw(Window* w) {
    draw_256palette(w->width / 8, w->area);
    draw_window_border(w, near_colour[21]);
}

// ---- "PIC VIEW" -----------------------------------------------------------------------

namespace {

// The pictures it offers, from the folder "art"; none in this system.
const char* const bitmaptable[] = {nullptr};
// Must equal the number of names in bitmaptable before its closing null. At 0, reload returns
// before loading anything and Next never advances.
constexpr s32 kPictures = 0;

// These values index buttons and seen as well as naming the table rows, so PB_COUNT must stay last
// to size the arrays.
enum PicButton { PB_PREV, PB_NEXT, PB_RELOAD, PB_DITHER, PB_ORIG_SIZE, PB_COUNT };

const ToggleButtonTable button_table[PB_COUNT] = {
    {PB_PREV, 2, 40, 78, 56, {12, 16, 18, 21}, "Prev Pic"},
    {PB_NEXT, 82, 40, 158, 56, {12, 16, 18, 21}, "Next Pic"},
    {PB_RELOAD, 162, 40, 238, 56, {12, 16, 18, 21}, "ReLoad"},
    {PB_DITHER, 242, 40, 318, 56, {12, 16, 18, 21}, "Dither"},
    {PB_ORIG_SIZE, 322, 40, 398, 56, {12, 16, 18, 21}, "Orig Size"},
};

// Lives in the window's data. The buttons write their flag words in here, and pic_view_process
// finds presses by comparing them with seen.
struct PicView {
    MyBitmap* picture;
    s32 number;
    u32 buttons[PB_COUNT]; // the toggle buttons' flag words
    u32 seen[PB_COUNT];    // their values when last looked at
};

// The old picture is released and its pointer cleared first, so a number out of range leaves
// nothing to draw. The dither flag is used only while loading, which is why changing it needs a
// reload.
void reload(PicView* v) {
    if (v->picture) remove_piccy(v->picture);
    v->picture = nullptr;
    if (v->number < 0 || v->number >= kPictures || !bitmaptable[v->number]) return;
    char name[160];
    std::snprintf(name, sizeof(name), "art\\%s", bitmaptable[v->number]);
    load_piccy_bmp(name, &v->picture, static_cast<s32>(v->buttons[PB_DITHER]));
}

} // namespace

s32 pic_view_setup(Window* w) {
    auto* v = static_cast<PicView*>(window_alloc_data(w, sizeof(PicView)));
    if (!v) return 0;
    w->movable = 1;
    return add_daughter_window(w, nullptr, WC_CLOSE) &&
           add_toggle_buttons(w, v->buttons, button_table, PB_COUNT);
}

void pic_view_control(Window*) {}

// A changed flag word counts as a press, whichever value it now has. Each change reloads, even
// when the number cannot move: with 3 pictures and number 2, Next tests 3 < 3 and stays.
void pic_view_process(Window* w) {
    auto* v = static_cast<PicView*>(w->data);
    bool changed = false;
    for (s32 i = 0; i < PB_COUNT; ++i) {
        if (v->buttons[i] == v->seen[i]) continue;
        v->seen[i] = v->buttons[i];
        if (i == PB_PREV && v->number > 0) --v->number;
        if (i == PB_NEXT && v->number + 1 < kPictures) ++v->number;
        changed = true;
    }
    if (changed) reload(v);
}

void pic_view_draw(Window* w) {
    auto* v = static_cast<PicView*>(w->data);
    draw_clipped_box(w->clip, w->clip, near_colour[0]);
    const Area view{w->area.x1 + 2, w->area.y1 + 60, w->area.x2 - 2, w->area.y2 - 30};
    s32 width = 0, height = 0;
    if (v->picture) {
        width = v->picture->width;
        height = v->picture->height;
        // At original size the target can reach beyond the view, so drawing is clipped to the part
        // that view and the window's clip area share. Otherwise the target is the whole view.
        const Area target =
            v->buttons[PB_ORIG_SIZE] ? Area{view.x1, view.y1, view.x1 + width, view.y1 + height} : view;
        Area clip;
        if (find_common_area(&clip, view, w->clip)) draw_bitmap_in_area(v->picture, clip, target, &myscreen);
    }
    char line[64];
    std::snprintf(line, sizeof(line), "Size %d * %d", width, height);
    ZtDrawCheapText(w->area.x1 + 4, w->area.y2 - 24, line, near_colour[25]);
    std::snprintf(line, sizeof(line), "Pic number %d", v->number);
    ZtDrawCheapText(w->area.x1 + 4, w->area.y2 - 14, line, near_colour[25]);
    draw_window_border(w, near_colour[21]);
}

void pic_view_remove(Window* w) {
    auto* v = static_cast<PicView*>(w->data);
    // Released before the window's data, which holds the only pointer to the picture kept here.
    if (v->picture) remove_piccy(v->picture);
    window_free_data(w);
}
