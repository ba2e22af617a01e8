// The installer's message table: every text it shows is a message number. There is a
// table for each language (1 English, 2 French, 3 German, 4 Italian, 5 Spanish, 6 Swedish,
// 7 Polish, 8 Dutch), each with the same entries in the same order, in code page 437.
#pragma once

#include "base/types.h"

constexpr s32 kMessages = 56;
constexpr s32 kLanguages = 8;
using LanguageTable = const char* const[kMessages];
extern const LanguageTable english_table;
extern const LanguageTable french_table;
extern const LanguageTable german_table;
extern const LanguageTable italian_table;
extern const LanguageTable spanish_table;
extern const LanguageTable swedish_table;
extern const LanguageTable polish_table;
extern const LanguageTable dutch_table;
// The table of a language number (English outside 1-8).
const char* const* table_of_language(s32 language);
// The table in use.
extern const char* const* language_table;
