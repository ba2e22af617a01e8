// The text input field: editing, one key a frame, and its end.
#include "game/interface/text_input.h"

#include <cstdlib>
#include <cstring>

#include "game/core/setup.h"
#include "game/core/tools.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "library/dos/keyboard.h"

namespace {

constexpr const char* kTextInputModule = "newgui";

// The text as it stood when input began. There is a single copy, so only one field can be edited
// at a time.
char text_input_backup[GUI_INPUT_BACKUP_SIZE];

char* text_input_field(const GuiButton* button) {
    return reinterpret_cast<char*>(button->data);
}

// The length of the field's text within its buffer; the text is ended at its last byte when
// it has no terminator there.
size_t text_input_length(const GuiButton* button) {
    char* text = text_input_field(button);
    const s32 capacity = gui_input_capacity(button);
    if (!text || capacity <= 0) return 0;
    text[capacity - 1] = '\0';
    return std::strlen(text);
}

// The backup goes back into the field, cut to the field's size.
void text_input_restore(const GuiButton* button) {
    char* text = text_input_field(button);
    const s32 capacity = gui_input_capacity(button);
    if (!text || capacity <= 0) return;
    size_t length = std::strlen(text_input_backup);
    if (length > size_t(capacity - 1)) length = size_t(capacity - 1);
    std::memcpy(text, text_input_backup, length);
    text[length] = '\0';
}

// A field with id -1 takes all printable ASCII; the others take only letters, digits and spaces.
bool text_input_accepts(u8 c, s32 id) {
    if (c > 127) return false;
    if (id == -1) return c >= ' ' && c <= '~';
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

} // namespace

// The size includes the terminator, so a maximum of 20 holds 19 characters. Only the magnitude
// counts here: the sign tells gui_input_key whether Enter may accept an empty text.
s32 gui_input_capacity(const GuiButton* button) {
    if (!button || !button->data) return 0;
    const s32 maximum = std::abs(s32(button->maximum));
    if (maximum < 1) return 1;
    return maximum < GUI_INPUT_FIELD_MOST ? maximum : GUI_INPUT_FIELD_MOST;
}

const char* gui_input_backup() {
    return text_input_backup;
}

void gui_input_start(GuiButton* button) {
    // Drops a key pressed before the field opened, so that it is not typed into it.
    ztInkey = 0;
    text_input_backup[0] = '\0';
    if (!button) return;
    char* text = text_input_field(button);
    if (!text) return;
    size_t length = text_input_length(button);
    if (length >= sizeof text_input_backup) {
        report_error(kTextInputModule, __LINE__, "backup_input_field too small");
        length = sizeof text_input_backup - 1;
    }
    std::memcpy(text_input_backup, text, length);
    text_input_backup[length] = '\0';
    const char* empty = game_texts[GUI_INPUT_EMPTY_LABEL_TEXT];
    // Blanks the placeholder label only after the backup is taken, so Escape brings the label
    // back.
    if (empty && std::strcmp(text, empty) == 0) text[0] = '\0';
}

// Returns 0 for a key it leaves alone, which is a code of 128 or more, or a shift key in a field
// with id -1; otherwise 1.
u8 gui_input_key(GuiButton* button, s32 id) {
    const u8 key = ztInkey;
    ztInkey = 0;
    const bool shift_key = key == GUI_INPUT_KEY_LEFT_SHIFT || key == GUI_INPUT_KEY_RIGHT_SHIFT;
    // A shift key stays down: it picks the shifted characters of the keys after it.
    if (key < 128 && !shift_key) ztKeyOn[key] = 0;
    if (!button) return 1;
    char* text = text_input_field(button);
    const s32 capacity = gui_input_capacity(button);
    const size_t length = text_input_length(button);
    switch (key) {
        case GUI_INPUT_KEY_ENTER:
            // An empty text is accepted only with a negative maximum or id -3; otherwise Enter is
            // swallowed and the field stays open.
            if (button->maximum < 0 || length > 0 || id == -3) {
                button->left_state = 0;
                // Cleared before the callback runs, so a field that the callback opens stays
                // active.
                gui_input_button = nullptr;
                if (button->left) button->left(button);
                if ((button->flags & GBF_CLOSE) && button->menu_slot < GUI_MENU_SLOTS)
                    gui_close_menu_id(gui_active_menus[button->menu_slot].number);
            }
            return 1;
        case GUI_INPUT_KEY_ESCAPE:
            text_input_restore(button);
            gui_input_button = nullptr;
            return 1;
        case GUI_INPUT_KEY_BACKSPACE:
            if (text && length > 0) text[length - 1] = '\0';
            return 1;
        default: break;
    }
    if (key >= 128) return 0;
    if (id == -1 && shift_key) return 0;
    // Only fields with id -1 use the shifted table.
    const bool shifted = id == -1 && (ztKeyOn[GUI_INPUT_KEY_LEFT_SHIFT] || ztKeyOn[GUI_INPUT_KEY_RIGHT_SHIFT]);
    const u8 c = shifted ? ztInkeyToAsciiShift[key] : ztInkeyToAscii[key];
    // Leaves room for the terminator: with a capacity of 20, a text of 18 takes one more character
    // and a text of 19 takes none.
    if (text && c != 0 && text_input_accepts(c, id) && s32(length) < capacity - 1) {
        text[length] = char(c);
        text[length + 1] = '\0';
    }
    return 1;
}

// Acts like Escape and discards the typing. After Enter no field is active, so an accepted text is
// not undone.
void gui_input_end() {
    if (gui_input_button) text_input_restore(gui_input_button);
    gui_input_button = nullptr;
}
