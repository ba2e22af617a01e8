// Button pages and message boxes: "RADIO CONTROL" and its "RADIO" buttons; the common
// panel and the text helpers the widgets share.
#include "dossetup/frame.h"
#include "dossetup/language.h"
#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/dos/memory.h"
#include "library/general/draw.h"
#include "library/general/text.h"

#include <cstring>

namespace {

// Data of a page window. The answer flag belongs to the page's creator and must outlive the page,
// or be redirected with radio_page_orphan.
struct RadioControl {
    MyBitmap* picture;
    u32* answer_ready;
    u32 spare;
    const char* message; // null for menus
    s32 hovered_text;    // flag pages: the text number under the pointer, -1 none
    s32 first_style;
    s32 first_text;
    void* spare_pointer;
    s32 panel; // 1: draw the common panel (message boxes)
};

// Data of one button, a daughter of the page. Its answer pointers are the same as its siblings',
// and hovered_text points into the page's own data.
struct Radio {
    MyBitmap* pictures[3];
    s32 text_number;
    u32 pressed;
    u32* answer_ready;
    s32* answer;
    s32 value;
    RadioLayout layout;
    u32 hover;
    s32* hovered_text;
    u32 dim; // drawn dimmed the last time
    s32 style;
};

// Takes the pointer by reference and clears it, so a second call does nothing.
void free_picture(MyBitmap*& b) {
    if (b) remove_piccy(b);
    b = nullptr;
}

} // namespace

// Gives an empty string for a number out of range or a missing text, so callers can draw the
// result without testing it.
const char* message_text(s32 number) {
    return number >= 0 && number < kMessages && language_table[number] ? language_table[number] : "";
}

void draw_translucent_box(const Area& a, u8 colour) {
    ztDisplay.draw_flags = ZT_DRAW_GHOST;
    ZtDrawBox(a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1, colour);
    // The flags are shared by all library drawing and would otherwise carry over to the next call.
    ztDisplay.draw_flags = 0;
}

// The inset comes off both sides: a 100-wide area with inset 2 gives a 96-wide outline.
void draw_outline(const Area& a, s32 inset, u8 colour) {
    ztDisplay.draw_flags = ZT_DRAW_OUTLINE;
    ZtDrawBox(a.x1 + inset, a.y1 + inset, a.x2 - a.x1 - 2 * inset, a.y2 - a.y1 - 2 * inset, colour);
    ztDisplay.draw_flags = 0;
}

// Darkens what lies behind, then draws three nested one-step outlines, the middle one in the
// interface colour looked up from (128, 0, 0).
void draw_common_panel(const Area& area) {
    draw_translucent_box(area, near_colour[0]);
    draw_outline(area, 0, near_colour[0]);
    draw_outline(area, 1, near_colour[5]);
    draw_outline(area, 2, near_colour[0]);
}

void draw_text_centred(s32 x, s32 y, s32 width, const char* text, s32 font_number) {
    set_font(font_number);
    ZtTextSetWindow(x, y, width, myscreen.height - y);
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = 0;
    // Restores the full-screen text window so that later text is not confined to this one.
    ZtTextSetWindow(0, 0, myscreen.width, myscreen.height);
}

void draw_text_in_window(const Area& window, const char* text, s32 font_number) {
    set_font(font_number);
    ZtTextSetWindow(window.x1, window.y1, window.x2 - window.x1, window.y2 - window.y1);
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = 0;
    ZtTextSetWindow(0, 0, myscreen.width, myscreen.height);
}

// ---- "RADIO CONTROL" ------------------------------------------------------------------

s32 radio_control_setup(Window* w) {
    return window_alloc_data(w, sizeof(RadioControl)) ? 1 : 0;
}

void radio_control_process(Window* w) {
    auto* r = static_cast<RadioControl*>(w->data);
    // The page ends itself once a button has set the flag; the buttons do not close it.
    if (r->answer_ready && *r->answer_ready) w->kill_request = 1;
}

void radio_control_draw(Window* w) {
    auto* r = static_cast<RadioControl*>(w->data);
    if (r->picture) draw_bitmap_in_area(r->picture, w->clip, w->area, &myscreen);
    if (r->panel) {
        draw_common_panel(w->area);
        // The text window is in screen coordinates and does not follow the page's area.
        if (r->message) draw_text_in_window({58, 325, 502, 480}, r->message, 3);
    }
    // On flag pages the prompt is the hovered button's text, or text 14 when there is none.
    if (r->first_style == 2)
        draw_text_centred(40, 380, 560, message_text(r->hovered_text >= 0 ? r->hovered_text : 14), 1);
}

void radio_control_remove(Window* w) {
    auto* r = static_cast<RadioControl*>(w->data);
    free_picture(r->picture);
    window_free_data(w);
}

// Returns 0 if the window, a picture or a button failed. Only the first of these stops the work:
// otherwise the page stays open with whatever could be made.
s32 add_win_radio_control(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, s32,
                          u32* answer_ready, s32* answer, const RadioData* page, const char* message,
                          const RadioLayout& layout, void* spare, s32 panel) {
    Window* w;
    if (!add_daughter_window(parent, &w, WC_RADIO_CONTROL)) return 0;
    auto* r = static_cast<RadioControl*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    w->anchor_flags = anchor_flags;
    r->answer_ready = answer_ready;
    r->message = message;
    r->hovered_text = -1;
    r->spare_pointer = spare;
    r->panel = panel;
    s32 all = 1;
    if (page->picture && !load_piccy_bmp(page->picture, &r->picture, 0)) all = 0;
    const RadioButtonTable* e = page->buttons;
    // A picture name starting with '!' ends the table. The first entry's style and text stand for
    // the whole page.
    if (e && e->pictures[0][0] != '!') {
        r->first_style = e->style;
        r->first_text = e->text_number;
    }
    for (; e && e->pictures[0][0] != '!'; ++e)
        if (!add_win_radio(w, e, answer_ready, answer, layout, &r->hovered_text, e->style)) all = 0;
    resize_window(w);
    return all;
}

// ---- "RADIO" --------------------------------------------------------------------------

s32 radio_setup(Window* w) {
    auto* r = static_cast<Radio*>(window_alloc_data(w, sizeof(Radio)));
    if (!r) return 0;
    // Starts dimmed, so the first draw darkens the button.
    r->dim = 1;
    return 1;
}

s32 add_win_radio(Window* page, const RadioButtonTable* e, u32* answer_ready, s32* answer,
                  const RadioLayout& layout, s32* hovered_text, s32 style) {
    Window* w;
    if (!add_daughter_window(page, &w, WC_RADIO)) return 0;
    auto* r = static_cast<Radio*>(w->data);
    set_window_area(w, e->x1, e->y1, e->x2, e->y2);
    w->anchor_flags = e->anchor_flags;
    r->text_number = e->text_number;
    r->answer_ready = answer_ready;
    r->answer = answer;
    r->value = e->value;
    r->layout = layout;
    r->hovered_text = hovered_text;
    r->style = style;
    s32 all = 1;
    // The name "*" means no picture in that slot, which is not a failure.
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(e->pictures[i], "*") != 0 && !load_piccy_bmp(e->pictures[i], &r->pictures[i], 0))
            all = 0;
    resize_window(w);
    return all;
}

// Pressing writes the value at once, but the answer counts as given only on release. The creator
// therefore finds the value in place when the flag goes up.
void radio_control(Window* w) {
    auto* r = static_cast<Radio*>(w->data);
    if (mymouse.left.clicked || mymouse.left.held) {
        r->pressed = 1;
        if (r->answer) *r->answer = r->value;
    } else if (r->pressed) {
        if (r->answer_ready) *r->answer_ready = 1;
        r->pressed = 0;
    }
}

void radio_process(Window* w) {
    auto* r = static_cast<Radio*>(w->data);
    // A different value means another button of the page has been pressed since. Dropping the
    // press here keeps this button from completing the answer when the mouse is dragged from it to
    // a neighbour.
    if (r->pressed && r->answer && *r->answer != r->value) r->pressed = 0;
    const u32 hover = coord_in_area(w->area, mymouse.x, mymouse.y) ? 1 : 0;
    // 370 is the width class of menu pages. Their text is centred across the whole screen rather
    // than within the button, and hovering asks for a full redraw.
    const bool wide = r->layout.numbers[0] == 370;
    if (hover) {
        // Leaving a button clears this number only if it is still the button's own, so a neighbour
        // that has already set its text keeps it.
        if (r->hovered_text) *r->hovered_text = r->text_number;
        if (wide) redraw_screen = 1;
    } else if (r->hover) {
        // The page's prompt goes back to its own text once no button is under the pointer.
        if (r->hovered_text && *r->hovered_text == r->text_number) *r->hovered_text = -1;
        if (wide) redraw_screen = 1;
    }
    r->hover = hover;
}

void radio_draw(Window* w) {
    auto* r = static_cast<Radio*>(w->data);
    if (r->pictures[0]) {
        // The target has the picture's own size, so the picture is clipped but not scaled.
        const Area at{w->area.x1, w->area.y1, w->area.x1 + r->pictures[0]->width,
                      w->area.y1 + r->pictures[0]->height};
        draw_bitmap_in_area(r->pictures[0], w->clip, at, &myscreen);
    }
    // Uses the state left by the previous draw: after the pointer arrives, one more draw is dimmed
    // and the next is clear.
    if (r->dim) draw_translucent_box(w->area, near_colour[0]);
    r->dim = r->hover ? 0 : 1;
    draw_outline(w->area, 0, near_colour[0]);
    draw_outline(w->area, 1, near_colour[5]);
    draw_outline(w->area, 2, near_colour[0]);
    // A flag button shows its picture; the page shows its text while it is hovered.
    if (r->text_number < 0 || r->style == 2) return;
    const char* text = message_text(r->text_number);
    const s32 font_number = r->hover ? 0 : 1;
    if (r->layout.numbers[0] == 370) {
        draw_text_centred(0, w->area.y1, myscreen.width, text, font_number);
    } else {
        // The font is set before the height is measured, since the measurement has no font
        // argument. A 16-high text in a 40-high button starts 12 below its top.
        set_font(font_number);
        const s32 y = w->area.y1 + (w->height - ZtTextStringHeight(text)) / 2;
        draw_text_centred(w->area.x1, y, w->width, text, font_number);
    }
}

void radio_remove(Window* w) {
    auto* r = static_cast<Radio*>(w->data);
    for (auto& p : r->pictures) free_picture(p);
    window_free_data(w);
}

// Cuts a page loose from an owner whose answer fields are going away. The page's flag is pointed
// at a static that is already 1, so the page closes at its next process step, and its buttons no
// longer write a value.
void radio_page_orphan(Window* owner, Window* page) {
    static u32 answered = 1;
    if (!page || !owner->parent) return;
    // Only a page that is still one of the owner's siblings is touched.
    for (Window* s = owner->parent->oldest_child; s; s = s->next) {
        // The page pointer is only compared until it is found in the list, so one to a page
        // already closed is not followed.
        if (s != page || s->window_class->number != WC_RADIO_CONTROL) continue;
        static_cast<RadioControl*>(s->data)->answer_ready = &answered;
        for (Window* b = s->oldest_child; b; b = b->next)
            if (b->window_class->number == WC_RADIO) {
                auto* r = static_cast<Radio*>(b->data);
                r->answer_ready = &answered;
                r->answer = nullptr;
            }
        answered = 1;
    }
}
