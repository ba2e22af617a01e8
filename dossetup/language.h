// The installer's message table: every text it shows is a message number.
#pragma once

#include "base/types.h"

constexpr s32 kMessages = 56;
using LanguageTable = const char* const[kMessages];
extern const LanguageTable english_table;
// The table in use.
extern const char* const* language_table;
