// Animations: the "FLIC" window, which decodes all frames of an animation when it is
// added and shows the frame its control block names.
#include "dossetup/flic.h"
#include "dossetup/frame.h"
#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/dos/memory.h"
#include "library/general/palette.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 kFlicwinFadeSteps = 10;

// The window's private data. The flic member is in use only while the window is being added;
// afterwards drawing works from frames alone. control, finished and stop point to the caller's
// variables, which are used on later calls and so must outlive the window.
struct FlicWindow {
    ZkFlic flic;
    s32 width, height, count;
    FlicFramePicture* frames; // count entries, or null
    FlicControl* control;
    u32 spare;
    u32* finished;
    s32 parameter;
    s32 fade_counter;
    s32 fade_steps;
    u8 target[768];  // 6-bit
    u8 working[768]; // 6-bit
    u32* stop;
};

// Lowers MemTest once for each block that counted_block counted, so the two must stay paired.
void free_frames(FlicWindow* f) {
    for (s32 i = 0; f->frames && i < f->count; ++i) {
        if (f->frames[i].pixels) {
            ZtMemoryFree(f->frames[i].pixels);
            --MemTest;
        }
        if (f->frames[i].palette) {
            ZtMemoryFree(f->frames[i].palette);
            --MemTest;
        }
    }
    if (f->frames) {
        ZtMemoryFree(f->frames);
        --MemTest;
    }
    f->frames = nullptr;
}

u8* counted_block(u32 size) {
    u8* p = static_cast<u8*>(ZtMemoryAlloc(size));
    if (p) ++MemTest;
    return p;
}

// Decodes every frame, each into its own block over a copy of the frame before it.
bool decode_all(FlicWindow* f, u8* work) {
    const u32 size = static_cast<u32>(f->width) * static_cast<u32>(f->height);
    f->frames = reinterpret_cast<FlicFramePicture*>(counted_block(sizeof(FlicFramePicture) * f->count));
    if (!f->frames) return false;
    for (s32 i = 0; i < f->count; ++i) {
        FlicFramePicture& p = f->frames[i];
        p = {counted_block(size), nullptr, f->width, f->height, size};
        if (!p.pixels) return false;
        if (i > 0) std::memcpy(p.pixels, f->frames[i - 1].pixels, size);
        if (ZtFlicNextFrame(&f->flic, p.pixels, work, kZtFlicWorkSize) != 1) return false;
        if (f->flic.palette && f->flic.palette->changed) {
            p.palette = counted_block(768);
            if (!p.palette) return false;
            std::memcpy(p.palette, f->flic.palette->colours, 768);
        }
    }
    return true;
}

} // namespace

s32 flic_setup(Window* w) {
    auto* f = static_cast<FlicWindow*>(window_alloc_data(w, sizeof(FlicWindow)));
    if (!f) return 0;
    // -1 marks no open file; ZtFlicUnload would close any other value.
    f->flic.handle = -1;
    f->fade_steps = kFlicwinFadeSteps;
    ZtPaletteStopOpenFade();
    return 1;
}

s32 add_win_flic(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, s32 parameter,
                 u32* finished, void*, FlicControl* control, u32* stop) {
    u8* work = static_cast<u8*>(ZtMemoryAlloc(kZtFlicWorkSize));
    if (!work) return 0;
    Window* w;
    if (!add_daughter_window(parent, &w, WC_FLIC)) {
        ZtMemoryFree(work);
        return 0;
    }
    auto* f = static_cast<FlicWindow*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    w->anchor_flags = anchor_flags;
    f->control = control;
    f->finished = finished;
    f->parameter = parameter;
    f->stop = stop;
    bool ok = ZtFlicLoad(control->file_name, 1, &f->flic) == 1;
    if (ok) {
        f->width = f->flic.width;
        f->height = f->flic.height;
        f->count = f->flic.frames;
        control->frames = f->count;
        ok = decode_all(f, work);
    }
    // Runs on success and failure alike, as the decoded frames no longer need the file. It also
    // zeroes the player's frame count, which is why count was saved before.
    ZtFlicUnload(&f->flic);
    ZtMemoryFree(work);
    if (!ok) {
        free_frames(f);
        f->count = 0;
        control->frames = 0;
        return 0;
    }
    if (f->frames[0].palette)
        for (int i = 0; i < 768; ++i) f->target[i] = static_cast<u8>(f->frames[0].palette[i] >> 2);
    resize_window(w);
    return 1;
}

// A raised stop flag takes precedence over the fade-in: it fades out, tells the caller through
// finished and asks for the window's removal. Otherwise each call makes one step of the fade-in
// until fade_steps is reached.
void flic_process(Window* w) {
    auto* f = static_cast<FlicWindow*>(w->data);
    if (f->stop && *f->stop) {
        ZtPaletteFade(nullptr, static_cast<u8>(f->fade_steps), 1);
        if (f->finished) *f->finished = 1;
        w->kill_request = 1;
        return;
    }
    if (f->fade_counter < f->fade_steps) {
        // Sets the colours of the step before, then raises them by 6 (64 / 10 in whole numbers) up
        // to the target. From 0, a target of 20 passes through 6, 12 and 18.
        ZtPaletteSet(f->working);
        for (int i = 0; i < 768; ++i)
            f->working[i] = static_cast<u8>(std::min(f->working[i] + 64 / 10, int{f->target[i]}));
        // The last of the ten steps sets the palette again, or its own raise would not be shown.
        if (f->fade_counter == 9) ZtPaletteSet(f->working);
        ++f->fade_counter;
    }
}

void flic_draw(Window* w) {
    auto* f = static_cast<FlicWindow*>(w->data);
    if (!f->frames || f->count <= 0) return;
    // The caller picks the frame through the control block, so a number outside the animation is
    // held to the first or last frame.
    const s32 n = std::clamp(f->control ? f->control->frame : 0, 0, f->count - 1);
    draw_flicframe_in_area(&f->frames[n], w->clip, w->area, &myscreen);
}

void flic_remove(Window* w) {
    auto* f = static_cast<FlicWindow*>(w->data);
    // Must come before the window data is freed, since the frames pointer lives in it.
    free_frames(f);
    window_free_data(w);
}
