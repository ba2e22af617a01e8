// The installer's button pages and message boxes: which buttons each page has, where they
// lie within the page and the value each writes into its creator's answer field.
#pragma once

#include "dossetup/widgets.h"

// The language page: a flag for each language; the value is the language number.
extern const RadioData language_data;
extern const RadioData menu_data;
extern const RadioData no_install_menu_data;
extern const RadioData sound_data;
extern const RadioData sound_data_without_AWE;
extern const RadioData install_data;
extern const RadioData config_data;
extern const RadioData test_data;
extern const RadioData testing_data;
extern const RadioData manual_config_data;
extern const RadioData error_data;
extern const RadioData decision_data;
extern const RadioData sound_select_data;

// Where the menu pages and the message boxes lie on the screen.
constexpr Area kMenuPageArea{135, 126, 505, 354};
constexpr Area kMessageBoxArea{42, 311, 597, 461};
constexpr Area kLanguagePageArea{101, 150, 539, 314};
// The layouts of menu pages and of message boxes (the width class first).
constexpr RadioLayout kMenuLayout{{370, 0, 0, 0, 0}};
constexpr RadioLayout kMessageBoxLayout{{72, 0, 0, 0, 0}};
