/*
 * Keeps a pointer position from the driver's motion counts and draws the pointer with the pixels
 * beneath it saved. MouseHandler256 turns counts into pixels through move_axis, then moves the
 * picture in video memory with hide_on_screen and show_on_screen; while redraw_active or
 * _ztScreenDirectAccessActive is set it leaves the movement pending. Setters that change the
 * picture raise redraw_active around their own hide and show. A swap calls ZtMousePlace, copies,
 * then calls ZtMouseRemove, which applies what is pending and lowers the flag. Both ways of
 * drawing share mbuffer, and ZtMouseSetup must succeed before the setters work.
 */
#include "library/dos/mouse.h"

#include "library/dos/screen.h"
#include "library/general/sprite.h"
#include "platform/input.h"
#include "platform/video.h"

#include <algorithm>
#include <cstring>

u32 ztMouseInstalled = 0;

namespace zt_mouse {
u32 mouse_initialised = 0;
u32 redraw_active = 0;
MouseInfo minfo{};
MouseBuffer mbuffer{};
s16 mouse_mickey_x = 0, mouse_mickey_y = 0, old_mx = 0, old_my = 0;
s32 old_rx = 0, old_ry = 0;
s32 mouse_dx = 0, mouse_dy = 0;
u8 mouse_pos_change_saved = 0;
} // namespace zt_mouse

using namespace zt_mouse;

namespace {

// Keeps v within low to low + size - 1: with low 10 and size 5, 20 becomes 14. The lower bound is
// applied last, so it wins when size is 0 or less.
s32 pull(s32 v, s32 low, s32 size) {
    if (v >= low + size) v = low + size - 1;
    if (v < low) v = low;
    return v;
}

void pull_pointer_into_window() {
    ztDisplay.pointer_x = pull(ztDisplay.pointer_x, ztDisplay.mouse_window_x, ztDisplay.mouse_window_width);
    ztDisplay.pointer_y = pull(ztDisplay.pointer_y, ztDisplay.mouse_window_y, ztDisplay.mouse_window_height);
}

// The pointer's place and the part of it inside the work screen; false when none is.
bool compute_visible() {
    const ZkSprite* s = ztDisplay.pointer_sprite;
    if (!s || s->width == 0 || s->height == 0) return false;
    // The hotspot is stored negated, so adding it takes it off the position. With place_x at -3
    // and a sprite 16 wide, visible_x becomes 3 and visible_width 13.
    minfo.place_x = ztDisplay.pointer_x + minfo.hotspot_x;
    minfo.place_y = ztDisplay.pointer_y + minfo.hotspot_y;
    const s32 x0 = std::max(minfo.place_x, 0), y0 = std::max(minfo.place_y, 0);
    const s32 x1 = std::min(minfo.place_x + s->width, ztDisplay.work_width);
    const s32 y1 = std::min(minfo.place_y + s->height, ztDisplay.work_height);
    if (x1 <= x0 || y1 <= y0) return false;
    minfo.visible_x = x0 - minfo.place_x;
    minfo.visible_y = y0 - minfo.place_y;
    minfo.visible_width = x1 - x0;
    minfo.visible_height = y1 - y0;
    return true;
}

const u8* image_row(s32 row) {
    const ZkSprite* s = ztDisplay.pointer_sprite;
    return minfo.image + (minfo.visible_y + row) * s->width + minfo.visible_x;
}

// A byte of video memory at a screen offset, switching pages where needed; null when the
// offset lies outside the window (in a VGA mode).
u8* video_byte(u32 offset) {
    if (!ztDisplay.vesa_mode)
        return offset < platform::kVideoWindowSize ? ztDisplay.video_memory + offset : nullptr;
    // Each page is 64 KB: offset 70000 lies in page 1 at 4464.
    const u16 page = static_cast<u16>(offset >> 16);
    if (page != ztVesaPage) ZtVesaSetPage(page);
    return ztDisplay.video_memory + (offset & 0xFFFF);
}

// Takes the pointer off video memory: the saved pixels go back.
void hide_on_screen() {
    if (!mbuffer.valid) return;
    // Cleared first, so a second call cannot put the same pixels back over newer ones.
    mbuffer.valid = 0;
    if (!ztDisplay.video_memory) return;
    // The page is kept and put back at the end, because the handler may have broken into code that
    // is writing through the window.
    const u16 page = ztVesaPage;
    for (s32 row = 0; row < mbuffer.height; ++row) {
        const u32 line = static_cast<u32>((mbuffer.y + row) * ztDisplay.screen_width + mbuffer.x);
        for (s32 col = 0; col < mbuffer.width; ++col)
            if (u8* p = video_byte(line + static_cast<u32>(col)))
                *p = mbuffer.pixels[row * mbuffer.width + col];
    }
    if (ztDisplay.vesa_mode) ZtVesaSetPage(page);
}

// Puts the pointer into video memory at its place, keeping what it covers.
void show_on_screen() {
    if (!ztDisplay.video_memory || !compute_visible()) return;
    const u16 page = ztVesaPage;
    mbuffer.x = minfo.place_x + minfo.visible_x;
    mbuffer.y = minfo.place_y + minfo.visible_y;
    mbuffer.width = minfo.visible_width;
    mbuffer.height = minfo.visible_height;
    for (s32 row = 0; row < mbuffer.height; ++row) {
        const u8* img = image_row(row);
        const u32 line = static_cast<u32>((mbuffer.y + row) * ztDisplay.screen_width + mbuffer.x);
        for (s32 col = 0; col < mbuffer.width; ++col) {
            u8* p = video_byte(line + static_cast<u32>(col));
            if (!p) {
                mbuffer.pixels[row * mbuffer.width + col] = 0;
                continue;
            }
            // Saved under transparent pixels too, so that the whole rectangle can be put back
            // without consulting the image.
            mbuffer.pixels[row * mbuffer.width + col] = *p;
            if (img[col] != kZtPointerTransparent) *p = img[col];
        }
    }
    mbuffer.valid = 1;
    if (ztDisplay.vesa_mode) ZtVesaSetPage(page);
}

// One axis of motion: d counts at this ratio with the remainder carried.
s32 move_axis(s32 d, u8 ratio, s32* remainder) {
    // The remainder stays within 0 to ratio - 1, whichever way the motion goes. At ratio 3 with 2
    // carried, 5 counts make 7: 2 pixels, 1 left. Backwards, the result rounds down: at ratio 4
    // with 0 carried, -1 leaves a remainder of -1, so the movement becomes -1 pixel and the
    // remainder 3, which together are still -1 count.
    s32 movement = 0;
    if (d > 0) {
        const s32 t = d + *remainder;
        movement = t / ratio;
        *remainder = t % ratio;
    } else if (d < 0) {
        movement = d / ratio;
        *remainder += d % ratio;
        if (*remainder < 0) {
            movement -= 1;
            *remainder = ratio + (*remainder % ratio);
        }
    }
    return movement;
}

void apply_pending_movement() {
    ztDisplay.pointer_x += mouse_dx;
    ztDisplay.pointer_y += mouse_dy;
    pull_pointer_into_window();
    mouse_dx = mouse_dy = 0;
    mouse_pos_change_saved = 0;
}

void latch_press(u8& pressed, u8& down, u8& released) {
    down = 1;
    // While pressed stays set, later presses renew only down, so the position kept is that of the
    // first. Clearing released lets the release that follows latch its own place.
    if (!pressed) {
        pressed = 1;
        ztDisplay.press_x = ztDisplay.pointer_x;
        ztDisplay.press_y = ztDisplay.pointer_y;
        released = 0;
    }
}

void latch_release(u8& down, u8& released) {
    down = 0;
    if (!released) {
        released = 1;
        ztDisplay.release_x = ztDisplay.pointer_x;
        ztDisplay.release_y = ztDisplay.pointer_y;
    }
}

} // namespace

void MouseHandler256(u16 events, u16 buttons, s16 x, s16 y, s16 mickeys_x, s16 mickeys_y) {
    (void)buttons;
    (void)x;
    (void)y;
    // The handler stays registered with the driver during a suspension, so it has to ignore events
    // itself.
    if (!ztMouseInstalled) return;
    // Buttons come before motion, so a press is latched at the position from before this event's
    // movement. If one event holds both a press and a release of a button, the release is handled
    // last and down ends at 0.
    if (events != platform::kMouseMoved) {
        if (events & platform::kMouseLeftPressed)
            latch_press(ztDisplay.left_pressed, ztDisplay.left_down, ztDisplay.left_released);
        if (events & platform::kMouseLeftReleased)
            latch_release(ztDisplay.left_down, ztDisplay.left_released);
        if (events & platform::kMouseRightPressed)
            latch_press(ztDisplay.right_pressed, ztDisplay.right_down, ztDisplay.right_released);
        if (events & platform::kMouseRightReleased)
            latch_release(ztDisplay.right_down, ztDisplay.right_released);
        if (events & platform::kMouseMiddlePressed)
            latch_press(ztDisplay.middle_pressed, ztDisplay.middle_down, ztDisplay.middle_released);
        if (events & platform::kMouseMiddleReleased)
            latch_release(ztDisplay.middle_down, ztDisplay.middle_released);
    }
    if (!(events & platform::kMouseMoved)) return;
    old_mx = mouse_mickey_x;
    old_my = mouse_mickey_y;
    mouse_mickey_x = mickeys_x;
    mouse_mickey_y = mickeys_y;
    // The counters wrap at 16 bits: the change is their 16-bit difference.
    const s32 dx = static_cast<s16>(static_cast<u16>(mickeys_x - old_mx));
    // From 32767 to -32768 the plain difference is -65535, which cut to 16 bits is 1 count.
    const s32 dy = static_cast<s16>(static_cast<u16>(mickeys_y - old_my));
    // A movement still pending (the main loop held the pointer) is replaced by this one.
    mouse_dx = mouse_dy = 0;
    if (dx != 0) {
        mouse_dx += move_axis(dx, minfo.ratio_x, &old_rx);
        mouse_pos_change_saved = 1;
    }
    if (dy != 0) {
        mouse_dy += move_axis(dy, minfo.ratio_y, &old_ry);
        mouse_pos_change_saved = 1;
    }
    // A movement left here stays pending until ZtMouseUpdatePosition or ZtMouseRemove applies it,
    // or a later motion event replaces it.
    if (!mouse_pos_change_saved || redraw_active || _ztScreenDirectAccessActive) return;
    const u16 page = ztVesaPage;
    // The position may change before the old picture is lifted, since hide_on_screen works from
    // the place stored in mbuffer.
    apply_pending_movement();
    hide_on_screen();
    show_on_screen();
    if (ztDisplay.vesa_mode) ZtVesaSetPage(page);
}

int ZtMouseSetup(ZkSprite* sprite) {
    if (ztMouseInstalled) return -1;
    if (!mouse_initialised) {
        u16 buttons = 0;
        // The driver answers 0xFFFF when it is present.
        if (platform::mouse_reset(&buttons) != 0xFFFF) return -1;
        mouse_mickey_x = mouse_mickey_y = 0; // the driver's counters start again
    } else {
        // The handler ignored the motion seen while the layer was suspended: the driver's
        // motion count since then (function 0Bh) brings the last counts up to date, so
        // that the next motion is not a jump.
        s16 dx = 0, dy = 0;
        platform::mouse_motion_counts(&dx, &dy);
        mouse_mickey_x = static_cast<s16>(static_cast<u16>(mouse_mickey_x + dx));
        mouse_mickey_y = static_cast<s16>(static_cast<u16>(mouse_mickey_y + dy));
    }
    // Raised early because the setters called below refuse to work without it; a failure among
    // them lowers it again.
    ztMouseInstalled = 1;
    minfo.ratio_x = minfo.ratio_y = 1;
    minfo.hotspot_x = minfo.hotspot_y = 0;
    std::memset(minfo.image, kZtPointerTransparent, sizeof minfo.image);
    // With no sprite set, ZtMouseSetWindow and ZtMouseSetPosition draw nothing, and
    // ZtMouseChangeSprite does not mistake the new sprite for the current one.
    ztDisplay.pointer_sprite = nullptr;
    redraw_active = 0;
    mbuffer = MouseBuffer{};
    old_rx = old_ry = 0;
    mouse_dx = mouse_dy = 0;
    mouse_pos_change_saved = 0;
    if (ZtMouseSetWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height) != 1 ||
        ZtMouseChangeMoveRatio(1, 1) != 1 ||
        ZtMouseSetPosition(ztDisplay.work_width / 2, ztDisplay.work_height / 2) != 1 ||
        ZtMouseChangeSprite(sprite) != 1) {
        ztMouseInstalled = 0;
        return -1;
    }
    if (!mouse_initialised) {
        // Registered last, when the state the handler uses is complete, and only once per driver
        // reset; after a suspension the registration still stands.
        platform::mouse_set_handler(0x7F, MouseHandler256);
        mouse_initialised = 1;
    }
    return 1;
}

int ZtMouseReset() {
    if (!ztMouseInstalled) return -1;
    // The picture is lifted while mbuffer still holds the pixels; clearing the buffer first would
    // leave the pointer on the screen.
    hide_on_screen();
    platform::mouse_reset(nullptr);
    mouse_initialised = 0;
    mbuffer = MouseBuffer{};
    ztDisplay.pointer_sprite = nullptr;
    ztMouseInstalled = 0;
    return 1;
}

// Differs from ZtMouseReset in leaving mouse_initialised set, so the next ZtMouseSetup keeps the
// driver and its handler as they are.
int ZtMouseSuspend() {
    if (!ztMouseInstalled) return -1;
    platform::mouse_motion_counts(nullptr, nullptr); // counted from here to the next set-up
    hide_on_screen();
    mbuffer = MouseBuffer{};
    ztDisplay.pointer_sprite = nullptr;
    ztMouseInstalled = 0;
    return 1;
}

int ZtMouseIsInstalled() {
    return ztMouseInstalled ? 1 : -1;
}

int ZtMouseChangeSprite(ZkSprite* sprite) {
    if (!ztMouseInstalled) return -1;
    if (sprite && (sprite->width > kZtPointerMax || sprite->height > kZtPointerMax)) return -1;
    // The test is on the pointer alone: the same sprite with altered pixels is not drawn again
    // into the image.
    if (sprite == ztDisplay.pointer_sprite) return 1;
    redraw_active = 1;
    hide_on_screen();
    std::memset(minfo.image, kZtPointerTransparent, sizeof minfo.image);
    if (sprite && sprite->width > 0 && sprite->height > 0) {
        // Draw the sprite into the image with the display record pointed at it.
        const DisplayRecord saved = ztDisplay;
        ztDisplay.work_screen = minfo.image;
        ztDisplay.work_width = sprite->width;
        ztDisplay.work_height = sprite->height;
        ztDisplay.window_x = ztDisplay.window_y = 0;
        ztDisplay.window_width = sprite->width;
        ztDisplay.window_height = sprite->height;
        ztDisplay.window_ptr = minfo.image;
        ztDisplay.draw_flags = 0;
        ZtSpriteDraw(0, 0, sprite);
        // Only the borrowed fields go back. Copying the whole record would also undo any button
        // state the handler latched during the drawing.
        ztDisplay.work_screen = saved.work_screen;
        ztDisplay.work_width = saved.work_width;
        ztDisplay.work_height = saved.work_height;
        ztDisplay.window_x = saved.window_x;
        ztDisplay.window_y = saved.window_y;
        ztDisplay.window_width = saved.window_width;
        ztDisplay.window_height = saved.window_height;
        ztDisplay.window_ptr = saved.window_ptr;
        ztDisplay.draw_flags = saved.draw_flags;
    }
    ztDisplay.pointer_sprite = sprite;
    show_on_screen();
    redraw_active = 0;
    return 1;
}

int ZtMouseSetPointerHotspot(s32 x, s32 y) {
    if (!ztMouseInstalled) return -1;
    redraw_active = 1;
    hide_on_screen();
    // A hotspot of 3, 5 with the pointer at 100, 100 puts the sprite's corner at 97, 95.
    minfo.hotspot_x = -x;
    minfo.hotspot_y = -y;
    show_on_screen();
    redraw_active = 0;
    return 1;
}

int ZtMouseChangeSpriteAndHotspot(ZkSprite* sprite, s32 x, s32 y) {
    if (ZtMouseChangeSprite(sprite) != 1) return -1;
    return ZtMouseSetPointerHotspot(x, y);
}

int ZtMouseChangeMoveRatio(u8 ratio_x, u8 ratio_y) {
    // Zero is refused because move_axis divides by the ratio.
    if (!ztMouseInstalled || ratio_x == 0 || ratio_x >= 64 || ratio_y == 0 || ratio_y >= 64) return -1;
    if (ratio_x != minfo.ratio_x) old_rx = 0; // a remainder is only good for its own ratio
    if (ratio_y != minfo.ratio_y) old_ry = 0;
    minfo.ratio_x = ratio_x;
    minfo.ratio_y = ratio_y;
    return 1;
}

int ZtMouseSetWindow(s32 x, s32 y, s32 width, s32 height) {
    if (!ztMouseInstalled || width < 1 || height < 1) return -1;
    redraw_active = 1;
    hide_on_screen();
    ztDisplay.mouse_window_x = x;
    ztDisplay.mouse_window_y = y;
    ztDisplay.mouse_window_width = width;
    ztDisplay.mouse_window_height = height;
    pull_pointer_into_window();
    // The latched press is pulled in as well, so it cannot name a place outside the new window.
    ztDisplay.press_x = pull(ztDisplay.press_x, x, width);
    ztDisplay.press_y = pull(ztDisplay.press_y, y, height);
    show_on_screen();
    redraw_active = 0;
    return 1;
}

int ZtMouseSetPosition(s32 x, s32 y) {
    if (!ztMouseInstalled) return -1;
    redraw_active = 1;
    hide_on_screen();
    ztDisplay.pointer_x = x;
    ztDisplay.pointer_y = y;
    pull_pointer_into_window();
    ztDisplay.press_x = ztDisplay.pointer_x;
    ztDisplay.press_y = ztDisplay.pointer_y;
    show_on_screen();
    redraw_active = 0;
    return 1;
}

int ZtMouseUpdatePosition() {
    if (mouse_pos_change_saved) apply_pending_movement();
    return 1;
}

void ZtMousePlace() {
    // Raised before the checks, so the handler is held off even when no pointer is drawn; each
    // call therefore needs a ZtMouseRemove after it.
    redraw_active = 1;
    if (!ztMouseInstalled || !ztDisplay.work_screen || !compute_visible()) return;
    mbuffer.x = minfo.place_x + minfo.visible_x;
    mbuffer.y = minfo.place_y + minfo.visible_y;
    mbuffer.width = minfo.visible_width;
    mbuffer.height = minfo.visible_height;
    for (s32 row = 0; row < mbuffer.height; ++row) {
        u8* line =
            ztDisplay.work_screen + static_cast<size_t>(mbuffer.y + row) * ztDisplay.work_width + mbuffer.x;
        const u8* img = image_row(row);
        for (s32 col = 0; col < mbuffer.width; ++col) {
            mbuffer.pixels[row * mbuffer.width + col] = line[col];
            if (img[col] != kZtPointerTransparent) line[col] = img[col];
        }
    }
    mbuffer.valid = 1;
}

void ZtMouseRemove() {
    // valid stays set: after a full copy, video memory shows the pointer over these same pixels,
    // and hide_on_screen needs them to lift it.
    if (ztMouseInstalled && mbuffer.valid && ztDisplay.work_screen) {
        for (s32 row = 0; row < mbuffer.height; ++row) {
            u8* line = ztDisplay.work_screen + static_cast<size_t>(mbuffer.y + row) * ztDisplay.work_width +
                       mbuffer.x;
            std::memcpy(line, mbuffer.pixels + row * mbuffer.width, static_cast<size_t>(mbuffer.width));
        }
    }
    if (ztMouseInstalled && mouse_pos_change_saved) {
        apply_pending_movement();
        if (!_ztScreenDirectAccessActive) {
            hide_on_screen();
            show_on_screen();
        }
    }
    // Lowered last, so the handler cannot move the pointer while this call is still using mbuffer.
    redraw_active = 0;
}
