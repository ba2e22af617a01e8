/*
 * Keeps the installer's windows in linked sibling chains and takes each through set-up, layout,
 * input, per-frame work, drawing and removal by calling the handlers of its class. The table at
 * the end fills the class registry; add_daughter_window looks a class up there by number, runs its
 * set-up, then links the window and lays it out. The relative edges are the source of every
 * position: resize_window derives the absolute and clip areas from them, parent before child, so a
 * changed edge has no effect on screen until it runs. Clicks and processing walk from newest to
 * oldest, drawing from oldest to newest. The global windowinfo holds the top-level chain, the
 * focus and the drag in progress.
 */
#include "dossetup/window.h"

#include "dossetup/copy.h"
#include "dossetup/frame.h"
#include "dossetup/install.h"
#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/dos/memory.h"
#include "library/general/draw.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

WindowClass* window_class_array[kWindowClassSlots];
WindowInfo windowinfo;

WindowClass::WindowClass(const char* class_name, u32 in_menu, WindowSetup setup_routine,
                         WindowHandler on_resize, WindowHandler on_gain_focus, WindowHandler on_control,
                         WindowHandler on_lose_focus, WindowHandler on_process, WindowHandler on_draw,
                         WindowHandler on_remove)
    : menu_flag(in_menu), setup(setup_routine), resize(on_resize), gain_focus(on_gain_focus),
      control(on_control), lose_focus(on_lose_focus), process(on_process), draw(on_draw), remove(on_remove),
      number(0), name{} {
    // The name array starts zeroed and its last byte is never copied into, so a longer name is cut
    // to 127 characters and stays terminated.
    std::strncpy(name, class_name, sizeof(name) - 1);
    // A full registry leaves the class unnumbered: it can never be created.
    if (windowinfo.classes + 1 >= kWindowClassSlots) return;
    // Counting before storing gives the first class number 1 and leaves slot 0 empty, so 127
    // classes fit. The registry keeps a pointer to the object, which must therefore outlive every
    // window of the class.
    number = ++windowinfo.classes;
    window_class_array[number] = this;
}

namespace {

void run(WindowHandler handler, Window* w) {
    if (handler) handler(w);
}

Area screen_area() {
    return {0, 0, myscreen.width, myscreen.height};
}

// The pointer clamped into the window's reference area, relative to its corner.
void relative_pointer(const Window* w, s32* x, s32* y) {
    // The result runs from 0 to the reference width or height inclusive, so a drag stops at the
    // parent's edges. The max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const Area ref = w->parent ? w->parent->area : screen_area();
    *x = std::clamp(mymouse.x, ref.x1, std::max(ref.x1, ref.x2)) - ref.x1;
    *y = std::clamp(mymouse.y, ref.y1, std::max(ref.y1, ref.y2)) - ref.y1;
}

// Starts a move when the press falls in the strip from 2 to 30 pixels below the top edge, at least
// 2 pixels in from either side. The test uses screen coordinates, but x and y are relative to the
// parent, as drag_window expects. Outside the strip drag_edges is left as it was.
void detect_move_window(Window* w, s32 x, s32 y) {
    const Area& a = w->area;
    if (mymouse.x < a.x1 + 2 || mymouse.x > a.x2 - 2 || mymouse.y < a.y1 + 2 || mymouse.y > a.y1 + 30) return;
    windowinfo.drag_start_area = {w->rel_x1, w->rel_y1, w->rel_x2, w->rel_y2};
    windowinfo.drag_start_x = x;
    windowinfo.drag_start_y = y;
    windowinfo.drag_edges = DRAG_MOVE;
}

void detect_edit_window(Window* w) {
    const Area& a = w->area;
    const s32 x = mymouse.x, y = mymouse.y;
    // Starts with all four edges and drops those more than 10 pixels from the pointer. For a
    // window spanning 100..300 by 100..200, a press at (298, 204) keeps right and bottom (0x0C),
    // and one at (305, 150) keeps just the right edge.
    u32 edges = DRAG_MOVE;
    if (x < a.x1 - 10 || x > a.x2 + 10 || y < a.y1 - 10 || y > a.y2 + 10) edges = 0;
    if (std::abs(a.x1 - x) > 10) edges &= ~DRAG_LEFT;
    if (std::abs(a.y1 - y) > 10) edges &= ~DRAG_TOP;
    if (std::abs(a.x2 - x) > 10) edges &= ~DRAG_RIGHT;
    if (std::abs(a.y2 - y) > 10) edges &= ~DRAG_BOTTOM;
    windowinfo.drag_edges = edges;
}

// Moves or sizes the dragged window; true when its area changed.
bool drag_window(Window* w, s32 x, s32 y) {
    const s32 old[4] = {w->rel_x1, w->rel_y1, w->rel_x2, w->rel_y2};
    const u32 edges = windowinfo.drag_edges;
    if (edges == DRAG_MOVE) { // move_window
        const s32 dx = x - windowinfo.drag_start_x, dy = y - windowinfo.drag_start_y;
        // The offset is applied to the area saved at the press, not to the current one, so
        // repeated frames do not add up: pressed at x 50 and now at 65, a left edge that began at
        // 40 goes to 55.
        const Area& s = windowinfo.drag_start_area;
        set_window_area(w, s.x1 + dx, s.y1 + dy, s.x2 + dx, s.y2 + dy);
    } else { // edit_window_area
        // An edge moves only while more than 20 pixels remain to the opposite one; otherwise it
        // keeps its last position. With rel_x2 at 100, the left edge can get no further than 79.
        // The right and bottom edges take the pointer plus 1 because they lie just past the last
        // pixel.
        if ((edges & DRAG_LEFT) && x < w->rel_x2 - 20) w->rel_x1 = x;
        if ((edges & DRAG_TOP) && y < w->rel_y2 - 20) w->rel_y1 = y;
        if ((edges & DRAG_RIGHT) && x > w->rel_x1 + 20) w->rel_x2 = x + 1;
        if ((edges & DRAG_BOTTOM) && y > w->rel_y1 + 20) w->rel_y2 = y + 1;
    }
    return old[0] != w->rel_x1 || old[1] != w->rel_y1 || old[2] != w->rel_x2 || old[3] != w->rel_y2;
}

// Takes the window out of its sibling chain and moves the chain's ends when it was one of them.
// The ends live in the parent, or in windowinfo for a top-level window, so the parent must still
// exist here.
void unlink(Window* w) {
    Window** newest = w->parent ? &w->parent->newest_child : &windowinfo.newest;
    Window** oldest = w->parent ? &w->parent->oldest_child : &windowinfo.oldest;
    if (w->previous) w->previous->next = w->next;
    if (w->next) w->next->previous = w->previous;
    if (*newest == w) *newest = w->previous;
    if (*oldest == w) *oldest = w->next;
    w->next = w->previous = nullptr;
}

// Appends the window at the newest end, which puts it on top. It must not be in a chain already,
// since its old neighbours would keep pointing at it.
void link_newest(Window* w) {
    Window** newest = w->parent ? &w->parent->newest_child : &windowinfo.newest;
    Window** oldest = w->parent ? &w->parent->oldest_child : &windowinfo.oldest;
    w->previous = *newest;
    w->next = nullptr;
    if (*newest) (*newest)->next = w;
    *newest = w;
    if (!*oldest) *oldest = w;
}

} // namespace

s32 coord_in_area(const Area& area, s32 x, s32 y) {
    // Both ends count as inside: an area from 10 to 20 accepts 20 as well.
    return area.x1 <= x && x <= area.x2 && area.y1 <= y && y <= area.y2 ? 1 : 0;
}

s32 find_common_area(Area* out, const Area& a, const Area& b) {
    Area r;
    // Clamping both edges of a into b gives the overlap. Where they do not meet, both edges land
    // on the same side of b: 50..80 against 0..40 gives 40..40, an empty area and a result of 0.
    // The output is written either way, and callers use it even when empty.
    r.x1 = std::clamp(a.x1, b.x1, std::max(b.x1, b.x2));
    r.x2 = std::clamp(a.x2, b.x1, std::max(b.x1, b.x2));
    r.y1 = std::clamp(a.y1, b.y1, std::max(b.y1, b.y2));
    r.y2 = std::clamp(a.y2, b.y1, std::max(b.y1, b.y2));
    *out = r;
    return r.x1 < r.x2 && r.y1 < r.y2 ? 1 : 0;
}

void* window_alloc_data(Window* w, u32 size) {
    w->data = ZtMemoryAlloc(size);
    // MemTest counts live blocks, windows as well as records, so each successful allocation needs
    // one matching decrement when it is freed.
    if (w->data) ++MemTest;
    return w->data;
}

void window_free_data(Window* w) {
    if (!w->data) return;
    ZtMemoryFree(w->data);
    --MemTest;
    w->data = nullptr;
}

void set_window_area(Window* w, s32 x1, s32 y1, s32 x2, s32 y2) {
    w->rel_x1 = x1;
    w->rel_y1 = y1;
    w->rel_x2 = x2;
    w->rel_y2 = y2;
}

s32 add_daughter_window(Window* parent, Window** out, s32 class_number) {
    if (out) *out = nullptr;
    if (class_number <= 0 || class_number >= kWindowClassSlots || !window_class_array[class_number]) return 0;
    auto* w = static_cast<Window*>(ZtMemoryAlloc(sizeof(Window)));
    if (!w) return 0;
    ++MemTest;
    // A full-screen area is the default; the set-up routine may replace it.
    set_window_area(w, 0, 0, myscreen.width, myscreen.height);
    w->window_class = window_class_array[class_number];
    w->parent = parent;
    // Set-up runs before the window is linked or laid out, so it cannot rely on the absolute area.
    // On refusal kill_window also frees any children and record that set-up had already made.
    if (!w->window_class->setup || !w->window_class->setup(w)) {
        kill_window(w);
        return 0;
    }
    link_newest(w);
    // Children added during set-up were laid out against a parent area that was still zero; this
    // pass gives them their real positions.
    resize_window(w);
    run(w->window_class->gain_focus, w);
    if (out) *out = w;
    return 1;
}

void kill_window(Window* w) {
    // Children go first because unlinking a child writes to its parent's chain ends. Each
    // recursive call moves newest_child on to an older sibling, which is what ends the loop.
    if (!w) return;
    while (w->newest_child) kill_window(w->newest_child);
    if (w->data) run(w->window_class->remove, w);
    // A window whose set-up refused was never linked; unlinking it touches nothing.
    Window** newest = w->parent ? &w->parent->newest_child : &windowinfo.newest;
    Window** oldest = w->parent ? &w->parent->oldest_child : &windowinfo.oldest;
    if (w->previous || w->next || *newest == w || *oldest == w) unlink(w);
    // Clearing both pointers keeps later focus changes from calling handlers through a freed
    // window.
    if (windowinfo.focus == w) windowinfo.focus = nullptr;
    if (windowinfo.focus_return == w) windowinfo.focus_return = nullptr;
    ZtMemoryFree(w);
    --MemTest;
}

void free_windows() {
    while (windowinfo.newest) kill_window(windowinfo.newest);
}

namespace {
// Processes a chain from `w` towards older siblings; each window may free itself.
void process_chain(Window* w) {
    while (w) {
        // The older sibling is read beforehand because w may be freed below. Children are
        // processed only if their parent has no kill request, after the parent itself.
        Window* older = w->previous;
        run(w->window_class->process, w);
        if (w->kill_request)
            kill_window(w);
        else
            process_chain(w->newest_child);
        w = older;
    }
}
} // namespace

void process() {
    process_chain(windowinfo.newest);
}

void process_window(Window* w) {
    // A kill request on w itself is not acted on here; those of its children are.
    run(w->window_class->process, w);
    process_chain(w->newest_child);
}

s32 mouse_in_window(const Window* w, s32 x, s32 y) {
    if (w->parent && !coord_in_area(w->parent->area, x, y)) return 0;
    const Area& a = w->area;
    // The margin lets a press just outside a movable window still reach its edge for sizing: with
    // x1 at 100, x from 91 upwards passes. The parent check above still applies, so the margin
    // does not extend past the parent.
    if (w->movable) return a.x1 - x < 10 && a.y1 - y < 10 && a.x2 - x > -10 && a.y2 - y > -10 ? 1 : 0;
    return coord_in_area(a, x, y);
}

void window_get_focus(Window* w) {
    // Records the focus without running any handler; the caller runs lose_focus and gain_focus.
    windowinfo.focus = w;
    windowinfo.focus_return = w ? w->parent : nullptr;
}

void window_restore_focus() {
    // Focus climbs one level: the current window loses it, then the parent remembered at that time
    // gains it. For a top-level window there is no parent and the focus ends up null.
    if (windowinfo.focus) run(windowinfo.focus->window_class->lose_focus, windowinfo.focus);
    Window* back = windowinfo.focus_return;
    if (back) run(back->window_class->gain_focus, back);
    windowinfo.focus = back;
    windowinfo.focus_return = back ? back->parent : nullptr;
}

void put_window_on_top(Window* w) {
    Window* newest = w->parent ? w->parent->newest_child : windowinfo.newest;
    // Only the order among siblings changes; relinking happens before drawing, so the window is
    // painted last in its chain.
    if (newest == w) return;
    unlink(w);
    link_newest(w);
}

s32 process_window_controls(Window* w) {
    if (!w) return 0;
    s32 x, y;
    relative_pointer(w, &x, &y);
    const bool click = mymouse.left.clicked || mymouse.right.clicked || mymouse.middle.clicked;
    if (click) {
        // A click outside passes to the next older sibling, and the end of the chain returns 0. A
        // hit raises the window and then offers the click to its children; if one takes it, this
        // window's focus and control handler are left alone.
        if (!mouse_in_window(w, mymouse.x, mymouse.y)) return process_window_controls(w->previous);
        put_window_on_top(w);
        if (process_window_controls(w->newest_child)) return 1;
        // The old focus window is told first, then the new one, and only then is the change
        // recorded, so handlers still see the previous focus in windowinfo.
        if (windowinfo.focus != w) {
            if (windowinfo.focus) run(windowinfo.focus->window_class->lose_focus, windowinfo.focus);
            run(w->window_class->gain_focus, w);
            window_get_focus(w);
        }
    }
    // The edges are shared by all windows, so the window's own dragging mark decides whether the
    // drag belongs to it. A frame that changes the area ends here, without the control handler.
    if (mymouse.left.held && windowinfo.drag_edges && w->dragging) {
        if (drag_window(w, x, y)) {
            resize_window(w);
            return 1;
        }
    }
    if (mymouse.left.clicked && w->movable) {
        windowinfo.drag_edges = 0;
        detect_move_window(w, x, y);
        // Moving has priority over sizing: inside the title strip the edge test is not reached, so
        // the top edge can be gripped only above y1 + 2.
        if (!windowinfo.drag_edges) detect_edit_window(w);
        if (windowinfo.drag_edges) w->dragging = 1;
    }
    if (!w->dragging) windowinfo.drag_edges = 0;
    run(w->window_class->control, w);
    // The handler has run by now, and this window is still written to, so a control handler must
    // not free it; it should set a kill request. The shared edges are cleared on the next call
    // that finds dragging at 0.
    if (mymouse.left.released) w->dragging = 0;
    return 1;
}

void draw_window(Window* w) {
    if (w->visible) run(w->window_class->draw, w);
    // Parent first, then children from oldest to newest, so later ones cover earlier ones.
    for (Window* c = w->oldest_child; c; c = c->next) draw_window(c);
}

void set_window_size(Window* w) {
    const Area screen = screen_area();
    const Area ref = w->parent ? w->parent->area : screen;
    Area clip_ref = screen;
    // The return value is not needed: an empty parent clip yields an empty clip for the child too,
    // which marks it not visible.
    if (w->parent) find_common_area(&clip_ref, w->parent->clip, screen);
    Area& a = w->area;
    a.x1 = ref.x1 + w->rel_x1;
    a.y1 = ref.y1 + w->rel_y1;
    a.x2 = ref.x1 + w->rel_x2;
    a.y2 = ref.y1 + w->rel_y2;
    // An anchored edge counts from the parent's far side, usually with a negative offset. The
    // close box uses -18 and -2, so in a parent whose right edge is 400 it spans 382..398 and
    // follows that edge when the parent is sized.
    if (w->anchor_flags & ANCHOR_X1_RIGHT) a.x1 = ref.x2 + w->rel_x1;
    if (w->anchor_flags & ANCHOR_X2_RIGHT) a.x2 = ref.x2 + w->rel_x2;
    if (w->anchor_flags & ANCHOR_Y1_BOTTOM) a.y1 = ref.y2 + w->rel_y1;
    if (w->anchor_flags & ANCHOR_Y2_BOTTOM) a.y2 = ref.y2 + w->rel_y2;
    w->visible = static_cast<u32>(find_common_area(&w->clip, a, clip_ref));
    w->width = a.x2 - a.x1;
    w->height = a.y2 - a.y1;
    w->rel_centre_x = (w->rel_x1 + w->rel_x2) >> 1;
    w->rel_centre_y = (w->rel_y1 + w->rel_y2) >> 1;
    w->centre_x = (a.x1 + a.x2) >> 1;
    w->centre_y = (a.y1 + a.y2) >> 1;
}

void resize_window(Window* w) {
    set_window_size(w);
    // The handler sees its own new area, while the children still have their old ones until the
    // loop below.
    run(w->window_class->resize, w);
    for (Window* c = w->newest_child; c; c = c->previous) resize_window(c);
}

void draw_window_border(const Window* w, u8 colour) {
    const Area& c = w->clip;
    const Area& a = w->area;
    // A side is drawn only where the clip edge is the window's real edge. A window spanning
    // 600..700 on a screen 640 wide has its clip end at 640, so no right side is drawn there.
    if (c.y1 == a.y1) ZtDrawLine(c.x1, c.y1, c.x2 - 1, c.y1, colour);
    if (c.x2 == a.x2) ZtDrawLine(c.x2 - 1, c.y1, c.x2 - 1, c.y2 - 1, colour);
    if (c.y2 == a.y2) ZtDrawLine(c.x1, c.y2 - 1, c.x2 - 1, c.y2 - 1, colour);
    if (c.x1 == a.x1) ZtDrawLine(c.x1, c.y1, c.x1, c.y2 - 1, colour);
}

// ---- "DEF" and "CLOSE" ----------------------------------------------------------------

s32 def_window_setup(Window* w) {
    w->movable = 1;
    // The window is linked only after its set-up: the child's parent link is all it needs.
    return add_daughter_window(w, nullptr, WC_CLOSE);
}

void def_window_draw(Window* w) {
    draw_clipped_box(w->clip, w->clip, near_colour[0]);
    draw_window_border(w, near_colour[21]);
}

s32 close_window_setup(Window* w) {
    // A top-level close box is refused because its control handler writes to the parent without a
    // check.
    if (!w->parent) return 0;
    w->anchor_flags = ANCHOR_X1_RIGHT | ANCHOR_X2_RIGHT;
    set_window_area(w, -18, 2, -2, 18);
    return 1;
}

void close_window_control(Window* w) {
    // The parent is marked rather than killed, because process_window_controls still uses this
    // window after the handler returns. The next processing pass frees both.
    if (mymouse.left.clicked && coord_in_area(w->area, mymouse.x, mymouse.y)) w->parent->kill_request = 1;
}

void close_window_draw(Window* w) {
    draw_clipped_box(w->clip, w->clip, near_colour[22]);
    const Area& a = w->area;
    ZtDrawLine(a.x1, a.y1, a.x2 - 1, a.y2 - 1, near_colour[24]);
    ZtDrawLine(a.x1, a.y2 - 1, a.x2 - 1, a.y1, near_colour[24]);
    draw_window_border(w, near_colour[21]);
}

// ---- "TOGGLE BUTTON" ------------------------------------------------------------------

namespace {
struct ToggleButton {
    u32* flag;
    char label[128];
    s32 colours[4]; // text, box, box when on, border
};

// Reckons 8 pixels per character and 16 rows. Ten characters on a screen 640 wide need x below
// 560; a label that does not fit is left out whole.
bool window_fits_fixed_font(s32 x, s32 y, const char* text) {
    const s32 len = static_cast<s32>(std::strlen(text));
    return x >= 0 && x < myscreen.width - 8 * len && y >= 0 && y < myscreen.height - 16;
}
} // namespace

s32 toggle_button_window_setup(Window* w) {
    if (!w->parent) return 0;
    if (!window_alloc_data(w, sizeof(ToggleButton))) return 0;
    set_window_area(w, 2, 40, 38, 56);
    return 1;
}

void toggle_button_window_control(Window* w) {
    auto* t = static_cast<ToggleButton*>(w->data);
    if (mymouse.left.clicked) {
        // Only bit 0 flips, so other bits in the caller's word survive, though drawing treats any
        // non-zero word as on. With a null flag a click changes nothing.
        if (t->flag) *t->flag ^= 1u;
    } else {
        // Any call without a left click returns the focus to the parent, so the button holds it
        // only briefly after being pressed.
        window_restore_focus();
    }
}

void toggle_button_window_draw(Window* w) {
    auto* t = static_cast<ToggleButton*>(w->data);
    t->colours[0] = near_colour[12];
    t->colours[1] = near_colour[16];
    t->colours[2] = near_colour[18];
    t->colours[3] = near_colour[21];
    draw_clipped_box(w->area, w->clip, static_cast<u8>(t->colours[1]));
    if (t->flag && *t->flag) {
        const Area inner{w->area.x1 + 2, w->area.y1 + 2, w->area.x2 - 2, w->area.y2 - 2};
        draw_clipped_box(inner, w->clip, static_cast<u8>(t->colours[2]));
    }
    if (window_fits_fixed_font(w->area.x1 + 3, w->area.y1 + 6, t->label))
        ZtDrawCheapText(w->area.x1 + 3, w->area.y1 + 6, t->label, static_cast<u8>(t->colours[0]));
    draw_window_border(w, static_cast<u8>(t->colours[3]));
}

void toggle_button_window_remove(Window* w) {
    window_free_data(w);
}

s32 toggle_buttonwindow_setup(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32* flag, const char* label,
                              s32 text_colour, s32 box_colour, s32 on_colour, s32 border_colour) {
    Window* w;
    if (!add_daughter_window(parent, &w, WC_TOGGLE_BUTTON)) return 0;
    auto* t = static_cast<ToggleButton*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    // The caller's word is referenced, not copied, so it must outlive the button. The record
    // starts zeroed, which keeps the shortened label copy terminated.
    t->flag = flag;
    std::strncpy(t->label, label, sizeof(t->label) - 1);
    t->colours[0] = text_colour;
    t->colours[1] = box_colour;
    t->colours[2] = on_colour;
    t->colours[3] = border_colour;
    // Adding the window laid it out with the class's default area, so the new edges need a second
    // pass.
    resize_window(w);
    return 1;
}

s32 add_toggle_buttons(Window* parent, u32* flags, const ToggleButtonTable* table, s32 count) {
    s32 all = 1;
    for (s32 i = 0; i < count; ++i) {
        const ToggleButtonTable& e = table[i];
        // The table's label may fill all 32 bytes without a terminator; the extra zero byte
        // supplies one.
        char label[sizeof(e.label) + 1] = {};
        std::memcpy(label, e.label, sizeof(e.label));
        // Button i controls flags[i], so the array needs at least count words. A failed button
        // does not stop the rest; it only turns the result to 0.
        if (!toggle_buttonwindow_setup(parent, e.x1, e.y1, e.x2, e.y2, &flags[i], label, e.colours[0],
                                       e.colours[1], e.colours[2], e.colours[3]))
            all = 0;
    }
    return all;
}

// ---- The installer's classes ------------------------------------------------------------
//
// Registered in this order when the program starts (the order gives their numbers,
// WindowClassNumber in window.h). Columns: name, menu flag, set-up, then the handlers
// resize, gain focus, control, lose focus, process, draw, remove; null does nothing.
namespace {
// Defined after the registry it fills, which is zero before any constructor runs.
// clang-format off
WindowClass registered[] = {
    /* 1 */  {"TOGGLE BUTTON", 0, toggle_button_window_setup, nullptr, nullptr, toggle_button_window_control, nullptr,
              nullptr, toggle_button_window_draw, toggle_button_window_remove},
    /* 2 */  {"DEF", 1, def_window_setup, nullptr, nullptr, nullptr, nullptr, nullptr, def_window_draw, nullptr},
    /* 3 */  {"CLOSE", 0, close_window_setup, nullptr, nullptr, close_window_control, nullptr, nullptr,
              close_window_draw, nullptr},
    /* 4 */  {"INSTALL", 1, win_install_setup, nullptr, nullptr, nullptr, nullptr, win_install_process,
              win_install_draw, win_install_remove},
    /* 5 */  {"PALETTE", 1, palette_window_setup, nullptr, nullptr, nullptr, nullptr, nullptr, palette_window_draw,
              nullptr},
    /* 6 */  {"ITEM", 0, item_setup, item_resize, nullptr, item_control, nullptr, item_process, item_draw,
              item_remove},
    /* 7 */  {"DOWN", 0, arrow_setup, nullptr, nullptr, arrow_control, nullptr, arrow_process, down_draw,
              arrow_remove},
    /* 8 */  {"UP", 0, arrow_setup, nullptr, nullptr, arrow_control, nullptr, arrow_process, up_draw, arrow_remove},
    /* 9 */  {"SLIDER", 0, slider_setup, nullptr, nullptr, slider_control, nullptr, slider_process, slider_draw,
              slider_remove},
    /* 10 */ {"TEXT", 0, text_setup, nullptr, nullptr, nullptr, nullptr, text_process, text_draw, text_remove},
    /* 11 */ {"COPY", 1, copy_setup, nullptr, nullptr, nullptr, nullptr, win_copy_process, win_copy_draw,
              win_copy_remove},
    /* 12 */ {"PIC VIEW", 1, pic_view_setup, nullptr, nullptr, pic_view_control, nullptr, pic_view_process,
              pic_view_draw, pic_view_remove},
    /* 13 */ {"RADIO CONTROL", 0, radio_control_setup, nullptr, nullptr, nullptr, nullptr, radio_control_process,
              radio_control_draw, radio_control_remove},
    /* 14 */ {"RADIO", 0, radio_setup, nullptr, nullptr, radio_control, nullptr, radio_process, radio_draw,
              radio_remove},
    /* 15 */ {"FLIC", 0, flic_setup, nullptr, nullptr, nullptr, nullptr, flic_process, flic_draw, flic_remove},
};
// clang-format on
} // namespace
