// The widget window classes the installer's pages are built from: button pages and
// message boxes ("RADIO CONTROL" with "RADIO" buttons), scrolling lists ("ITEM" with "UP",
// "DOWN" and "SLIDER"), the path entry ("TEXT" with the keyboard TextEntry), animations
// ("FLIC") and the developer tools "PALETTE" and "PIC VIEW".
//
// A widget reports to its creator through pointers the creator passes in: an answer-ready
// flag (set to 1 once the user has answered) and an answer field.
#pragma once

#include "base/types.h"
#include "dossetup/window.h"

// The keyboard text entry: one per program, fed by the frame while it is active.
class TextEntry {
  public:
    static constexpr s32 kMaxLength = 144;
    enum State : s32 { INACTIVE = 0, ENTERING = 1, RETURN_PRESSED = 2, ESCAPE_PRESSED = 3 };

    void SetupText(char* text, s32 max_length, s32 upper_case, s32 filter);
    s32 EnterText(); // one frame of typing; 1 when the entry ends
    void InsertChar(char c);
    s32 IsActive() const { return state != INACTIVE; }
    s32 IsEnteringText() const { return state == ENTERING; }
    s32 PressedReturn() const { return state == RETURN_PRESSED; }
    s32 PressedEscape() const { return state == ESCAPE_PRESSED; }
    s32 CursorPos() const { return cursor; }
    char GetCharacterUnderCursor() const;

    u32 frame_counter = 0;
    char* text = nullptr;
    s32 upper_case = 0;
    s32 max_length = 0;
    s32 state = INACTIVE;
    s32 filter = 0;
    char saved[kMaxLength + 1] = {};
    s32 cursor = 0;
};
extern TextEntry text_entry;

// A button of a page (44 bytes in the original data).
struct RadioButtonTable {
    const char* pictures[3]; // "*": none; "!" in the first ends the table
    s32 text_number;         // message number
    s32 x1, y1, x2, y2;      // within the page
    u32 anchor_flags;
    s32 value;
    s32 style; // 1 text button, 2 flag button
};

struct RadioData {
    const RadioButtonTable* buttons;
    const char* picture; // none in this system
};

// The control block of an animation window, shared with its creator.
struct FlicControl {
    char file_name[144];
    s32 frame;  // the frame to show
    s32 frames; // filled in by the window
    u32 finished;
    s32 completion_counter;
    s32 highest_frame;
};

// Layout numbers of a page: the first is the width class (370 for menus, 72 for message
// boxes).
struct RadioLayout {
    s32 numbers[5];
};

s32 add_win_radio_control(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, s32 reserved,
                          u32* answer_ready, s32* answer, const RadioData* page, const char* message,
                          const RadioLayout& layout, void* spare, s32 panel);
s32 add_win_radio(Window* page, const RadioButtonTable* entry, u32* answer_ready, s32* answer,
                  const RadioLayout& layout, s32* hovered_text, s32 style);
s32 add_win_item(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, s32 kind, u32* answer_ready, s32* chosen,
                 const char* const* strings, const char* title, s32 flavour);
s32 add_win_down(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, u32* request);
s32 add_win_up(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, u32* request);
s32 add_win_slider_vertical(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, s32* total,
                            s32* visible, s32* first);
s32 add_win_text(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, s32 reserved, char* path, u32* answer_ready,
                 const char* message, s32* result);
s32 add_win_flic(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, s32 parameter,
                 u32* finished, void* spare, FlicControl* control, u32* stop);

// The first entry a list shows.
s32 item_first_visible(const Window* list);
// Draws the common panel over an area: a translucent fill and three outlines.
void draw_common_panel(const Area& area);
// The text of a message number, "" when out of range.
const char* message_text(s32 number);

// Handlers of the classes (dossetup/classes.cpp registers them).
s32 radio_control_setup(Window* w);
void radio_control_process(Window* w);
void radio_control_draw(Window* w);
void radio_control_remove(Window* w);
s32 radio_setup(Window* w);
void radio_control(Window* w);
void radio_process(Window* w);
void radio_draw(Window* w);
void radio_remove(Window* w);
s32 item_setup(Window* w);
void item_resize(Window* w);
void item_control(Window* w);
void item_process(Window* w);
void item_draw(Window* w);
void item_remove(Window* w);
s32 arrow_setup(Window* w);
void arrow_control(Window* w);
void arrow_process(Window* w);
void down_draw(Window* w);
void up_draw(Window* w);
void arrow_remove(Window* w);
s32 slider_setup(Window* w);
void slider_control(Window* w);
void slider_process(Window* w);
void slider_draw(Window* w);
void slider_remove(Window* w);
s32 text_setup(Window* w);
void text_process(Window* w);
void text_draw(Window* w);
void text_remove(Window* w);
s32 flic_setup(Window* w);
void flic_process(Window* w);
void flic_draw(Window* w);
void flic_remove(Window* w);
s32 palette_window_setup(Window* w);
void palette_window_draw(Window* w);
s32 pic_view_setup(Window* w);
void pic_view_control(Window* w);
void pic_view_process(Window* w);
void pic_view_draw(Window* w);
void pic_view_remove(Window* w);

// Text in installer font `font_number`, centred across [x, x + width) with its top at y.
void draw_text_centred(s32 x, s32 y, s32 width, const char* text, s32 font_number);
// Text in installer font `font_number` centred in a box of text window, wrapping within it.
void draw_text_in_window(const Area& window, const char* text, s32 font_number);
// A box filled translucently (through the translucency table) in `colour`.
void draw_translucent_box(const Area& area, u8 colour);
// An outline of the area inset by `inset` pixels on every side.
void draw_outline(const Area& area, s32 inset, u8 colour);

// A page that `owner` added beside itself and whose answer flags live in the owner's
// record: when the owner goes first, the page (if it is still there) is told it was
// answered, so it never reads the freed record and goes in its next process step.
void radio_page_orphan(Window* owner, Window* page);
