// The text input field (a button of kind 5): the save dialog's slot labels and the lobby's
// lines. Editing starts on the field's release (the GUI core), takes one key a frame and ends
// with Enter (the text is taken), Escape or the field's menu closing (the text before editing
// comes back).
//
// The field's data is its text buffer and |maximum| its size in bytes: the text is read, kept
// and restored within that size and always ends with its terminator, so a label read from a
// file without one, or a field whose maximum is 0 or the most negative value, can neither be
// read past nor written past. The text before editing is kept in a 64-byte backup: a longer
// text is cut to 63 characters ("backup_input_field too small").
#pragma once

#include "base/types.h"

struct GuiButton;

constexpr int GUI_INPUT_BACKUP_SIZE = 64;
// The most bytes a field's buffer is taken to hold, whatever its maximum says.
constexpr int GUI_INPUT_FIELD_MOST = 1024;
// Text 358 is the empty slot's label: editing starts from an empty text instead.
constexpr s32 GUI_INPUT_EMPTY_LABEL_TEXT = 358;

// Key codes the field acts on.
enum : u8 {
    GUI_INPUT_KEY_ESCAPE = 1,
    GUI_INPUT_KEY_BACKSPACE = 14,
    GUI_INPUT_KEY_ENTER = 28,
    GUI_INPUT_KEY_LEFT_SHIFT = 42,
    GUI_INPUT_KEY_RIGHT_SHIFT = 54,
};

// The size in bytes of the field's text buffer (|maximum|, at least 1, at most
// GUI_INPUT_FIELD_MOST); 0 for a field without data.
s32 gui_input_capacity(const GuiButton* button);
// The backup of the field being edited (terminated).
const char* gui_input_backup();
