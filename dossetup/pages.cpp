#include "dossetup/pages.h"

namespace {
constexpr const char* kNone = "*";

// A text button: text number, rectangle within the page, value.
constexpr RadioButtonTable text_button(s32 text, s32 x1, s32 y1, s32 x2, s32 y2, s32 value) {
    return {{kNone, kNone, kNone}, text, x1, y1, x2, y2, 0, value, 1};
}
// A flag button of the language page: its picture, the prompt in its language, the
// language number.
constexpr RadioButtonTable flag_button(const char* picture, s32 language, s32 x1, s32 y1) {
    return {{picture, kNone, kNone}, 14 + language, x1, y1, x1 + 96, y1 + 64, 0, language, 2};
}
constexpr RadioButtonTable kEnd{{"!", kNone, kNone}, 0, 0, 0, 0, 0, 0, 0, 0};

const RadioButtonTable menu_buttons[] = {
    text_button(33, 0, 46, 370, 91, 2),   // Audio Setup
    text_button(24, 0, 107, 370, 152, 3), // Install
    text_button(28, 0, 168, 370, 213, 4), // Quit Setup
    kEnd,
};
const RadioButtonTable no_install_menu_buttons[] = {
    text_button(33, 0, 77, 370, 122, 2),  // Audio Setup
    text_button(28, 0, 138, 370, 183, 4), // Quit Setup
    kEnd,
};
const RadioButtonTable sound_buttons[] = {
    text_button(25, 0, 46, 370, 91, 1),   // Select SFX Card
    text_button(26, 0, 107, 370, 152, 2), // Select AWE-32 Card
    text_button(3, 0, 168, 370, 213, 3),  // Main Menu
    kEnd,
};
const RadioButtonTable sound_without_awe_buttons[] = {
    text_button(25, 0, 77, 370, 122, 1), // Select SFX Card
    text_button(3, 0, 138, 370, 183, 3), // Main Menu
    kEnd,
};
const RadioButtonTable install_buttons[] = {
    text_button(0, 0, 0, 370, 45, 1),    // Full Install
    text_button(1, 0, 61, 370, 106, 2),  // Standard Install
    text_button(2, 0, 122, 370, 167, 3), // Minimum Install
    text_button(3, 0, 183, 370, 228, 4), // Main Menu
    kEnd,
};
const RadioButtonTable config_buttons[] = {
    text_button(7, 0, 46, 370, 91, 1),   // Configure Automatically
    text_button(8, 0, 107, 370, 152, 2), // Configure Manually
    text_button(3, 0, 168, 370, 213, 3), // Main Menu
    kEnd,
};
const RadioButtonTable test_buttons[] = {
    text_button(31, 0, 77, 370, 122, 1), // Test
    text_button(3, 0, 138, 370, 183, 2), // Main Menu
    kEnd,
};
const RadioButtonTable testing_buttons[] = {
    text_button(55, 0, 77, 370, 122, 1),  // Select Different Sound Card
    text_button(29, 0, 138, 370, 183, 2), // OK
    kEnd,
};
const RadioButtonTable manual_config_buttons[] = {
    text_button(29, 0, 107, 370, 152, 1), // OK
    kEnd,
};
const RadioButtonTable error_buttons[] = {
    text_button(29, 466, 104, 549, 138, 1), // OK
    kEnd,
};
const RadioButtonTable decision_buttons[] = {
    text_button(30, 466, 60, 549, 94, 1),   // Cancel
    text_button(29, 466, 104, 549, 138, 2), // OK
    kEnd,
};
// The OK page under a driver list, 370 x 45 pixels.
const RadioButtonTable sound_select_buttons[] = {
    text_button(29, 0, 0, 370, 45, 1), // OK
    kEnd,
};
// Four flags a row, two rows.
const RadioButtonTable language_buttons[] = {
    flag_button("art\\flag1.bmp", 1, 0, 0),
    flag_button("art\\flag2.bmp", 2, 114, 0),
    flag_button("art\\flag3.bmp", 3, 228, 0),
    flag_button("art\\flag4.bmp", 4, 342, 0),
    flag_button("art\\flag5.bmp", 5, 0, 100),
    flag_button("art\\flag6.bmp", 6, 114, 100),
    flag_button("art\\flag7.bmp", 7, 228, 100),
    flag_button("art\\flag8.bmp", 8, 342, 100),
    kEnd,
};
} // namespace

const RadioData language_data{language_buttons, nullptr};
const RadioData menu_data{menu_buttons, nullptr};
const RadioData no_install_menu_data{no_install_menu_buttons, nullptr};
const RadioData sound_data{sound_buttons, nullptr};
const RadioData sound_data_without_AWE{sound_without_awe_buttons, nullptr};
const RadioData install_data{install_buttons, nullptr};
const RadioData config_data{config_buttons, nullptr};
const RadioData test_data{test_buttons, nullptr};
const RadioData testing_data{testing_buttons, nullptr};
const RadioData manual_config_data{manual_config_buttons, nullptr};
const RadioData error_data{error_buttons, nullptr};
const RadioData decision_data{decision_buttons, nullptr};
const RadioData sound_select_data{sound_select_buttons, nullptr};
