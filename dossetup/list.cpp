// Scrolling lists: "ITEM" with its "UP", "DOWN" and "SLIDER" scroll widgets.
#include "dossetup/frame.h"
#include "dossetup/pages.h"
#include "dossetup/picture.h"
#include "dossetup/sound_installer.h"
#include "dossetup/triangle.h"
#include "dossetup/widgets.h"
#include "library/dos/memory.h"
#include "library/general/draw.h"
#include "library/general/text.h"

#include <algorithm>

namespace {

// Draws a scrolling list of text rows and turns mouse clicks into a chosen row and an answer flag.
// The list's record owns the scroll position and the counts; its arrow and slider widgets hold
// pointers into that record, so they must not be used after it is freed. An arrow raises a request
// flag that the list reads and the arrow later clears, while the slider writes the first visible
// row directly. In each frame the list therefore has to be processed after the arrows' control
// step and before their process step, or a request is lost. Answering the list asks for its window
// to be closed.
constexpr s32 kRowHeight = 25;
constexpr s32 kDoubleClickFrames = 8;

// State of one list. The code keeps first + visible within entries, which lets item_draw index
// strings without a check of its own. Only hovered is set at creation, so the other fields rely on
// the record starting out zeroed.
struct Item {
    MyBitmap* picture;
    Area text;
    s32 entries;
    s32 first;
    s32 visible;
    s32 double_click_timer;
    // Caller's variable holding the chosen index into strings; it may be null, and then no row is
    // framed and clicks store nothing.
    s32* chosen;
    u32* answer_ready;
    // Written by the OK page, which belongs to the list's parent and not to the list.
    u32 ok_ready;
    u32 up_request, down_request;
    s32 kind; // 1 driver list, 2 wide IO list, 3 narrow IO list
    const char* const* strings;
    const char (*description)[kSpecialLineLength]; // the chosen driver's special text
    s32 description_lines;
    const char* title;
    s32 hovered; // -1 none
    s32 flavour; // 0 digital, 1 MIDI, -1 none
    Window* ok_page;
};

// State shared by both arrow directions; only the drawing tells them apart.
struct Arrow {
    u32* request;
    s32 held_frames;
    u32 hover;
};

// The three pointers refer to the owner's counters, so the thumb follows arrow scrolling and
// resizing without being told.
struct Slider {
    s32* total;
    s32* visible;
    s32* first;
    u32 dragging;
    s32 drag_first, drag_y;
    u32 hover;
};

template <typename T> T* record(Window* w) {
    return static_cast<T*>(window_alloc_data(w, sizeof(T)));
}

// Returns 0 if the window can't be made. The new window's record must already exist when
// add_daughter_window returns, as request is stored in it at once.
s32 add_scroll_widget(Window* parent, s32 class_number, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchors,
                      u32* request) {
    Window* w;
    if (!add_daughter_window(parent, &w, class_number)) return 0;
    set_window_area(w, x1, y1, x2, y2);
    w->anchor_flags = anchors;
    static_cast<Arrow*>(w->data)->request = request;
    resize_window(w);
    return 1;
}

constexpr u32 kRight = ANCHOR_X1_RIGHT | ANCHOR_X2_RIGHT;
constexpr u32 kRightBottom = ANCHOR_X1_RIGHT | ANCHOR_X2_RIGHT | ANCHOR_Y1_BOTTOM | ANCHOR_Y2_BOTTOM;

} // namespace

// ---- "ITEM" ---------------------------------------------------------------------------

s32 item_setup(Window* w) {
    Item* item = record<Item>(w);
    if (!item) return 0;
    item->hovered = -1;
    return 1;
}

s32 add_win_item(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, s32 kind, u32* answer_ready, s32* chosen,
                 const char* const* strings, const char* title, s32 flavour) {
    Window* w;
    if (!add_daughter_window(parent, &w, WC_ITEM)) return 0;
    auto* item = static_cast<Item*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    item->kind = kind;
    item->answer_ready = answer_ready;
    item->chosen = chosen;
    item->strings = strings;
    item->title = title;
    item->flavour = flavour;
    // Counts up to the first null, empty or '!' string, so a table needs one of these as its end
    // mark. A null table gives an empty list.
    while (strings && strings[item->entries] && strings[item->entries][0] && strings[item->entries][0] != '!')
        ++item->entries;
    // Opens with the chosen row at the top; item_resize pulls this back when too few rows follow
    // it.
    item->first = chosen ? std::max(*chosen, 0) : 0;
    // A failed widget clears the result but the remaining ones are still added, and the list
    // window itself stays.
    s32 all = 1;
    if (kind == 1) {
        all &= add_scroll_widget(w, WC_UP, -18, 19, -7, 32, kRight, &item->up_request);
        all &= add_scroll_widget(w, WC_DOWN, -18, -22, -7, -9, kRightBottom, &item->down_request);
        all &= add_win_slider_vertical(w, -18, 33, -8, -23, kRightBottom, &item->entries, &item->visible,
                                       &item->first);
        // The OK page is added to the parent, beside the list, yet reports into this record.
        // newest_child must be read straight after the call, before another child is added.
        if (add_win_radio_control(parent, 135, 425, 505, 470, 0, 0, &item->ok_ready, nullptr,
                                  &sound_select_data, nullptr, kMenuLayout, nullptr, 0))
            item->ok_page = parent->newest_child;
        else
            all = 0;
    } else if (kind == 2) {
        all &= add_scroll_widget(w, WC_UP, -39, 57, -17, 78, kRight, &item->up_request);
        all &= add_scroll_widget(w, WC_DOWN, -39, -41, -17, -22, kRightBottom, &item->down_request);
        all &= add_win_slider_vertical(w, -34, 89, -21, -50, kRightBottom, &item->entries, &item->visible,
                                       &item->first);
    }
    resize_window(w);
    return all;
}

s32 item_first_visible(const Window* list) {
    return static_cast<const Item*>(list->data)->first;
}

void item_resize(Window* w) {
    auto* item = static_cast<Item*>(w->data);
    // Left, top, right and bottom margins between the window and its rows, indexed by kind.
    static constexpr s32 kInsets[4][4] = {{0, 0, 0, 0}, {17, 42, 22, 5}, {17, 57, 53, 15}, {12, 57, 12, 17}};
    const s32* inset = kInsets[std::clamp(item->kind, 0, 3)];
    item->text = {w->area.x1 + inset[0], w->area.y1 + inset[1], w->area.x2 - inset[2], w->area.y2 - inset[3]};
    item->visible = std::max((item->text.y2 - item->text.y1) / kRowHeight, 0);
    // Scrolls back so that the last page is full. With 10 entries, 6 visible and first 8, first
    // becomes 4; with only 3 entries, first becomes 0 and visible drops to 3.
    if (item->first + item->visible > item->entries) {
        item->first = std::max(item->entries - item->visible, 0);
        item->visible = item->entries - item->first;
    }
}

// The first click on a row chooses it and starts the timer; a second click before the timer runs
// out answers the list, for kinds 1 and 2 only. The second click leaves *chosen alone, so the
// answer is the row picked by the first.
void item_control(Window* w) {
    auto* item = static_cast<Item*>(w->data);
    if (!mymouse.left.clicked || !coord_in_area(item->text, mymouse.x, mymouse.y)) return;
    const s32 row = (mymouse.y - item->text.y1) / kRowHeight;
    // The click fell below the last filled row, so it also cancels a pending double click.
    if (row >= item->visible) {
        item->double_click_timer = 0;
    } else if (item->double_click_timer > 0 && (item->kind == 1 || item->kind == 2)) {
        if (item->answer_ready) *item->answer_ready = 1;
    } else {
        item->double_click_timer = kDoubleClickFrames;
        if (item->chosen) *item->chosen = item->first + row;
    }
}

// Gathers the results of the controls: a press of the OK page becomes the answer, and each arrow
// request moves the list by one row within its limits.
void item_process(Window* w) {
    auto* item = static_cast<Item*>(w->data);
    if (item->ok_ready && item->answer_ready) *item->answer_ready = 1;
    if (item->down_request && item->first + item->visible < item->entries) ++item->first;
    if (item->up_request && item->first > 0) --item->first;
    // Tests the caller's flag and not the local cause, so a double click and the OK page both
    // close the list here.
    if (item->answer_ready && *item->answer_ready) w->kill_request = 1;
    if (item->double_click_timer > 0) --item->double_click_timer;
    // Below the last filled row this gives an index past the visible ones, which matches no drawn
    // row and so highlights nothing.
    item->hovered = coord_in_area(item->text, mymouse.x, mymouse.y)
                        ? (mymouse.y - item->text.y1) / kRowHeight + item->first
                        : -1;
}

namespace {
// The special text of the driver at the chosen position (position 0 is "No Sound" or "No
// Music", which has none).
void find_description(Item* item) {
    item->description = nullptr;
    item->description_lines = 0;
    if (!csi || !item->chosen || item->flavour < 0) return;
    // List positions are one ahead of driver numbers: position 3 is driver 2, and position 0 gives
    // -1.
    const s32 driver = *item->chosen - 1;
    const s32 lines = item->flavour == 1 ? csi->GetMDIDescription(driver, &item->description)
                                         : csi->GetDIGDescription(driver, &item->description);
    // A missing text counts as no lines, and the clamp keeps the drawing loop within
    // kSpecialLines.
    item->description_lines = item->description ? std::clamp(lines, 0, kSpecialLines) : 0;
}
} // namespace

void item_draw(Window* w) {
    auto* item = static_cast<Item*>(w->data);
    draw_common_panel(w->area);
    const s32 chosen = item->chosen ? *item->chosen : -1;
    for (s32 i = 0; i < item->visible; ++i) {
        const s32 entry = item->first + i;
        // Frames of neighbouring rows share an edge: with text.y1 at 100, row 0 is framed from 101
        // to 126 and row 1 from 126 to 151.
        const s32 top = item->text.y1 - 1 + i * kRowHeight;
        set_font(entry == item->hovered ? 2 : 3);
        ZtTextDraw(item->text.x1 + 5, top + 2, item->strings[entry]);
        if (entry == chosen) {
            const Area& t = item->text;
            ZtDrawLine(t.x1, top + 2, t.x2 - 1, top + 2, near_colour[5]);
            ZtDrawLine(t.x1, top + 27, t.x2 - 1, top + 27, near_colour[5]);
            ZtDrawLine(t.x1, top + 2, t.x1, top + 27, near_colour[5]);
            ZtDrawLine(t.x2 - 1, top + 2, t.x2 - 1, top + 27, near_colour[5]);
        }
    }
    if (item->kind == 1) {
        // Looked up again at every draw, so the box follows *chosen when a click changes it. The
        // box has fixed coordinates and does not move with the list window.
        find_description(item);
        const Area box{70, 286, 570, 404};
        draw_translucent_box(box, near_colour[0]);
        draw_outline(box, 0, near_colour[0]);
        draw_outline({71, 287, 569, 403}, 0, near_colour[5]);
        draw_outline({72, 288, 568, 402}, 0, near_colour[0]);
        // Without a special text the box shows message 13 for MIDI and message 12 otherwise.
        if (item->description_lines > 0) {
            set_font(4);
            for (s32 i = 0; i < item->description_lines; ++i)
                draw_text_centred(71, 293 + i * ZtTextStringHeight(" "), 497, item->description[i], 4);
        } else {
            draw_text_centred(71, 293, 497, message_text(item->flavour == 1 ? 13 : 12), 4);
        }
    }
    if (item->title) draw_text_centred(w->area.x1, w->area.y1 + 3, w->width, item->title, 3);
}

void item_remove(Window* w) {
    auto* item = static_cast<Item*>(w->data);
    // The OK page outlives the list when the list was answered by a double click: it must
    // not go on pointing into this record.
    radio_page_orphan(w, item->ok_page);
    if (item->picture) remove_piccy(item->picture);
    // Must come last, as the steps above still read the record.
    window_free_data(w);
}

// ---- "UP" and "DOWN" ------------------------------------------------------------------

s32 arrow_setup(Window* w) {
    return record<Arrow>(w) ? 1 : 0;
}

s32 add_win_down(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, u32* request) {
    return add_scroll_widget(parent, WC_DOWN, x1, y1, x2, y2, anchor_flags, request);
}

s32 add_win_up(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, u32* request) {
    return add_scroll_widget(parent, WC_UP, x1, y1, x2, y2, anchor_flags, request);
}

// A click requests one step at once. While the button stays held, the 13th frame requests another,
// and since the count then returns to 8, further ones follow every 5 frames.
void arrow_control(Window* w) {
    auto* a = static_cast<Arrow*>(w->data);
    if (mymouse.left.clicked) {
        a->held_frames = 0;
        if (a->request) *a->request = 1;
    } else if (mymouse.left.held) {
        if (++a->held_frames > 12) {
            a->held_frames = 8;
            if (a->request) *a->request = 1;
        }
    } else {
        a->held_frames = 0;
    }
}

void arrow_process(Window* w) {
    auto* a = static_cast<Arrow*>(w->data);
    // Clears the request after the list has had its chance to read it, so one press scrolls one
    // row.
    if (a->request) *a->request = 0;
    a->hover = coord_in_area(w->area, mymouse.x, mymouse.y) ? 1 : 0;
}

namespace {
void draw_arrow(Window* w, bool down) {
    auto* a = static_cast<Arrow*>(w->data);
    const Area& c = w->clip;
    const s16 x1 = static_cast<s16>(c.x1), x2 = static_cast<s16>(c.x2), y1 = static_cast<s16>(c.y1),
              y2 = static_cast<s16>(c.y2), cx = static_cast<s16>((c.x1 + c.x2) / 2);
    // The flags belong to the shared display, so they are put back to 0 after the triangle or
    // later drawing would be affected.
    ztDisplay.draw_flags = a->hover ? 0 : ZT_DRAW_GHOST;
    if (down)
        ZtDrawTriangleFilled(x1, y1, x2, y1, cx, y2, near_colour[5]);
    else
        ZtDrawTriangleFilled(cx, y1, x2, y2, x1, y2, near_colour[5]);
    ztDisplay.draw_flags = 0;
}
} // namespace

void down_draw(Window* w) {
    draw_arrow(w, true);
}

void up_draw(Window* w) {
    draw_arrow(w, false);
}

void arrow_remove(Window* w) {
    window_free_data(w);
}

// ---- "SLIDER" -------------------------------------------------------------------------

namespace {
// The thumb's rows; false without entries.
bool thumb(const Window* w, const Slider* s, s32* top, s32* bottom) {
    const s32 total = *s->total;
    // Guards the divisions below. For a height of 200, 20 entries, first 5 and 10 visible, the
    // thumb runs from 50 to 150 below the top of the track.
    if (total <= 0) return false;
    *top = w->area.y1 + *s->first * w->height / total;
    *bottom = w->area.y1 + (*s->first + *s->visible) * w->height / total;
    return true;
}
} // namespace

s32 slider_setup(Window* w) {
    return record<Slider>(w) ? 1 : 0;
}

// The counters are kept by address and read on every use, so they must outlive the slider.
s32 add_win_slider_vertical(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, s32* total,
                            s32* visible, s32* first) {
    Window* w;
    if (!add_daughter_window(parent, &w, WC_SLIDER)) return 0;
    auto* s = static_cast<Slider*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    w->anchor_flags = anchor_flags;
    s->total = total;
    s->visible = visible;
    s->first = first;
    resize_window(w);
    return 1;
}

void slider_control(Window* w) {
    auto* s = static_cast<Slider*>(w->data);
    s32 top, bottom;
    // Only a click on the thumb starts a drag; one elsewhere on the track does nothing. top and
    // bottom are set only when thumb succeeds, so it has to be tested before them.
    if (mymouse.left.clicked && thumb(w, s, &top, &bottom) && mymouse.y >= top && mymouse.y <= bottom) {
        s->dragging = 1;
        s->drag_first = *s->first;
        s->drag_y = mymouse.y;
    } else if (s->dragging && mymouse.left.held && w->height > 0) {
        // Measured from where the drag began, so rounding does not build up from frame to frame.
        // With height 200 and 20 entries, moving 35 pixels from first 5 adds 3 and gives 8; with
        // 10 visible the limit is 10.
        const s32 first = s->drag_first + (mymouse.y - s->drag_y) * *s->total / w->height;
        *s->first = std::clamp(first, 0, std::max(*s->total - *s->visible, 0));
    } else if (!mymouse.left.held) {
        s->dragging = 0;
    }
}

void slider_process(Window* w) {
    auto* s = static_cast<Slider*>(w->data);
    s->hover = coord_in_area(w->area, mymouse.x, mymouse.y) ? 1 : 0;
}

void slider_draw(Window* w) {
    auto* s = static_cast<Slider*>(w->data);
    draw_outline(w->clip, 0, near_colour[5]);
    s32 top, bottom;
    // An empty list shows just the outline of the track.
    if (!thumb(w, s, &top, &bottom)) return;
    const Area box{w->area.x1 + 1, top + 1, w->area.x2 - 1, bottom - 1};
    Area cut;
    // The thumb is worked out from the full window area, so it is cut to the visible part and
    // skipped when nothing of it remains.
    if (!find_common_area(&cut, box, w->clip)) return;
    // Testing dragging too keeps the thumb solid when the pointer leaves the slider during a drag.
    if (s->hover || s->dragging)
        draw_clipped_box(cut, cut, near_colour[5]);
    else
        draw_translucent_box(cut, near_colour[5]);
}

void slider_remove(Window* w) {
    window_free_data(w);
}
