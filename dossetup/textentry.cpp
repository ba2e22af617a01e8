// The path entry: "TEXT" and the keyboard TextEntry it types through.
#include "dossetup/frame.h"
#include "dossetup/pages.h"
#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/general/draw.h"
#include "library/general/text.h"

#include <cctype>
#include <cstring>

namespace {

// Key codes of the last key (set 1; the extended keys arrive without their prefix).
enum : u8 {
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 14,
    KEY_ENTER = 28,
    KEY_LEFT_SHIFT = 42,
    KEY_RIGHT_SHIFT = 54,
    KEY_HOME = 71,
    KEY_LEFT = 75,
    KEY_RIGHT = 77,
    KEY_END = 79,
    KEY_DELETE = 83,
};

constexpr const char* kDefaultPath = "C:\\VORLAK";

// State of one path entry. The decision or error box is given pointers to box_ready and
// box_answer, so it must be detached before this record is freed.
struct TextWindowData {
    MyBitmap* picture;
    char text[TextEntry::kMaxLength];
    char* path; // the caller's
    u32* answer_ready;
    u32 box_ready;
    s32 box_answer;
    const char* message;
    u32 return_latch;
    u32 create_request;
    s32* result;
    Window* box;  // the decision or error box on show, or null
    s32 box_kind; // 1 decision (the path exists), 2 error (it could not be made)
};

// The result is stored before answer_ready is raised, so a caller that waits for the flag finds it
// in place. Either pointer may be null.
void textentry_finish(Window* w, TextWindowData* t, s32 result) {
    if (t->result) *t->result = result;
    if (t->answer_ready) *t->answer_ready = 1;
    w->kill_request = 1;
}

// Clears the reply words first, so an earlier answer cannot be taken for this box's. The box is a
// child of the parent, not of w, and newest_child has to be read straight after adding it. If it
// cannot be added, box stays null.
void show_box(Window* w, TextWindowData* t, const RadioData* page, s32 message, s32 x2, s32 kind) {
    t->box_ready = 0;
    t->box_answer = 0;
    t->box_kind = kind;
    t->box = nullptr;
    if (w->parent && add_win_radio_control(w->parent, kMessageBoxArea.x1, kMessageBoxArea.y1, x2,
                                           kMessageBoxArea.y2, 0, 0, &t->box_ready, &t->box_answer, page,
                                           message_text(message), kMessageBoxLayout, nullptr, 1))
        t->box = w->parent->newest_child;
}

} // namespace

// ---- TextEntry ------------------------------------------------------------------------

void TextEntry::SetupText(char* entry_text, s32 length, s32 upper, s32 filter_word) {
    text = entry_text;
    // The length includes the closing zero, so a length of 1 leaves room for no characters. The
    // text is saved for Escape, and the cursor starts at its end: 9 for the default path.
    max_length = length < 1 ? 1 : (length > kMaxLength ? kMaxLength : length);
    upper_case = upper;
    filter = filter_word;
    state = ENTERING;
    frame_counter = 0;
    std::strncpy(saved, text, sizeof(saved) - 1);
    text[max_length - 1] = 0;
    cursor = static_cast<s32>(std::strlen(text));
}

char TextEntry::GetCharacterUnderCursor() const {
    return text ? text[cursor] : 0;
}

// Does nothing when the text is full. With "AC" and the cursor at 1, two bytes, the C and the
// closing zero, move up one place; B goes in at 1 and the cursor becomes 2.
void TextEntry::InsertChar(char c) {
    const s32 length = static_cast<s32>(std::strlen(text));
    if (length >= max_length - 1) return;
    std::memmove(text + cursor + 1, text + cursor, static_cast<size_t>(length - cursor + 1));
    text[cursor++] = c;
}

// Handles one key per call and returns 1 only for Enter or Escape. The pressed state lasts until
// the next call turns it into INACTIVE, so PressedReturn has to be looked at in between.
s32 TextEntry::EnterText() {
    ++frame_counter;
    if (state == RETURN_PRESSED || state == ESCAPE_PRESSED) {
        state = INACTIVE;
        return 0;
    }
    if (!text) return 0;
    const s32 length = static_cast<s32>(std::strlen(text));
    switch (ztInkey) {
        case KEY_ENTER: state = RETURN_PRESSED; return 1;
        case KEY_ESCAPE:
            std::memcpy(text, saved, static_cast<size_t>(max_length));
            text[max_length - 1] = 0;
            state = ESCAPE_PRESSED;
            return 1;
        case KEY_BACKSPACE:
            if (cursor > 0) {
                // The count takes in the closing zero: in "ABC" with the cursor at 2, two bytes
                // move from 2 to 1, giving "AC".
                std::memmove(text + cursor - 1, text + cursor, static_cast<size_t>(length - cursor + 1));
                --cursor;
            }
            return 0;
        case KEY_DELETE:
            if (cursor >= max_length - 1)
                text[cursor] = 0;
            else if (cursor < length)
                std::memmove(text + cursor, text + cursor + 1, static_cast<size_t>(length - cursor));
            return 0;
        case KEY_LEFT: cursor = cursor > 0 ? cursor - 1 : 0; return 0;
        case KEY_RIGHT: cursor = cursor < length ? cursor + 1 : length; return 0;
        case KEY_HOME: cursor = 0; return 0;
        case KEY_END: cursor = length; return 0;
        default: break;
    }
    if (ztInkey == 0 || ztInkey >= 128) return 0;
    const bool shift = ztKeyOn[KEY_LEFT_SHIFT] || ztKeyOn[KEY_RIGHT_SHIFT];
    u8 c = shift ? ztInkeyToAsciiShift[ztInkey] : ztInkeyToAscii[ztInkey];
    if (upper_case) c = static_cast<u8>(std::toupper(c));
    // Lets through space (32) to 'z' (122); control codes and characters from '{' (123) up are
    // dropped.
    if (c >= 32 && c <= 122) InsertChar(static_cast<char>(c));
    return 0;
}

// ---- "TEXT" ---------------------------------------------------------------------------

s32 text_setup(Window* w) {
    auto* t = static_cast<TextWindowData*>(window_alloc_data(w, sizeof(TextWindowData)));
    if (!t) return 0;
    std::strcpy(t->text, kDefaultPath);
    // From here text_entry edits this window's own buffer, until text_remove detaches it. The
    // caller's path is written only on success.
    text_entry.SetupText(t->text, TextEntry::kMaxLength, 0, 0);
    return 1;
}

s32 add_win_text(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, s32, char* path, u32* answer_ready,
                 const char* message, s32* result) {
    Window* w;
    if (!add_daughter_window(parent, &w, WC_TEXT)) return 0;
    auto* t = static_cast<TextWindowData*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    t->path = path;
    t->answer_ready = answer_ready;
    t->message = message;
    t->result = result;
    if (!load_piccy_bmp("art\\kboxinpt.bmp", &t->picture, 0)) {
        text_entry.state = TextEntry::INACTIVE;
        kill_window(w);
        return 0;
    }
    resize_window(w);
    window_get_focus(w);
    return 1;
}

void text_process(Window* w) {
    auto* t = static_cast<TextWindowData*>(w->data);
    if (esc_pressed) {
        t->box_ready = 1;
        text_entry.state = TextEntry::INACTIVE;
        w->kill_request = 1;
        return;
    }
    // The latch is not cleared in this file, so one window acts on Return once, even if the
    // pressed state is seen in several calls.
    if (text_entry.PressedReturn() && !t->return_latch) {
        t->return_latch = 1;
        if (ZtDirectoryExists(t->text) == 1)
            show_box(w, t, &decision_data, 5, 598, 1);
        else
            t->create_request = 1;
    }
    // Only answer 2 in the decision box goes on to create the folder. Another answer there, or any
    // reply to the error box, ends the entry with result 0. This step comes before the creation
    // step, so a confirmed path is handled in the same call.
    if (t->box && t->box_ready) {
        t->box = nullptr;
        t->box_ready = 0;
        if (t->box_kind == 1 && t->box_answer == 2) {
            t->create_request = 1;
        } else {
            textentry_finish(w, t, 0);
            return;
        }
    }
    if (t->create_request) {
        t->create_request = 0;
        // A path confirmed for overwriting already exists: that counts as made.
        if (ZtDirectoryCreate(t->text) == 1 || ZtDirectoryExists(t->text) == 1) {
            if (t->path) {
                // The caller gets the path in upper case, whatever was typed, and its buffer needs
                // room for the closing zero too.
                for (s32 i = 0; t->text[i]; ++i) t->path[i] = static_cast<char>(std::toupper(t->text[i]));
                t->path[std::strlen(t->text)] = 0;
            }
            textentry_finish(w, t, 1);
        } else {
            show_box(w, t, &error_data, 4, 597, 2);
        }
    }
}

void text_draw(Window* w) {
    auto* t = static_cast<TextWindowData*>(w->data);
    const Area& a = w->area;
    draw_common_panel(a);
    draw_text_centred(a.x1 + 3, a.y1 + 4, w->width - 6, message_text(6), 1);
    draw_outline({a.x1 + 44, a.y1 + 84, a.x1 + 44 + (w->width - 95), a.y1 + 99}, 0, near_colour[5]);
    set_font(4);
    ZtTextDraw(a.x1 + 49, a.y1 + 85, t->text);
    // The cursor blinks: shown for counter values 0 to 4, hidden for 5 to 9, and so on. Its place
    // assumes 6 pixels per character, so position 9 is drawn at a.x1 + 49 + 54.
    if ((text_entry.frame_counter / 5) % 2 == 0)
        ZtDrawBox(a.x1 + 49 + 6 * text_entry.CursorPos(), a.y1 + 94, 5, 1, near_colour[25]);
}

void text_remove(Window* w) {
    auto* t = static_cast<TextWindowData*>(w->data);
    radio_page_orphan(w, t->box);
    // text_entry is detached only while it still points at this window's buffer, which is about to
    // be freed; an entry set up on another buffer is left alone.
    if (text_entry.text == t->text) {
        text_entry.state = TextEntry::INACTIVE;
        text_entry.text = nullptr;
    }
    if (t->picture) remove_piccy(t->picture);
    window_free_data(w);
}
