// The installer's eight message tables: every entry of every language is there, keeps the
// printf directives and the sizes of the English text, and the flag prompts are the same
// in every table.
#include "dossetup/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The printf directives of a text, in order ("%d", "%s", "%%" ...).
std::vector<std::string> directives_of(const char* text) {
    std::vector<std::string> found;
    const std::string t = text;
    for (size_t p = t.find('%'); p != std::string::npos; p = t.find('%', p)) {
        size_t end = t.find_first_not_of("-+ #0123456789.lh", p + 1);
        end = end == std::string::npos ? t.size() : end + 1;
        found.push_back(t.substr(p, end - p));
        p = end;
    }
    return found;
}

// The parenthesised sizes of a text, such as "(50Mb)".
std::vector<std::string> sizes_of(const char* text) {
    std::vector<std::string> found;
    for (const char* p = std::strchr(text, '('); p; p = std::strchr(p + 1, '(')) {
        const char* end = std::strchr(p, ')');
        if (!end) break;
        const std::string inner(p + 1, end);
        if (inner.find("Mb") != std::string::npos || inner.find("Kb") != std::string::npos)
            found.emplace_back(p, end + 1);
    }
    return found;
}

TEST(SetupLanguageTables, EachLanguageHasEveryEntryWithTheEnglishDirectivesAndSizes) {
    const char* const names[kLanguages] = {"English", "French",  "German", "Italian",
                                           "Spanish", "Swedish", "Polish", "Dutch"};
    for (s32 language = 1; language <= kLanguages; ++language) {
        const char* const* table = table_of_language(language);
        SCOPED_TRACE(names[language - 1]);
        ASSERT_NE(table, nullptr);
        for (s32 m = 0; m < kMessages; ++m) {
            ASSERT_NE(table[m], nullptr) << "message " << m;
            EXPECT_GT(std::strlen(table[m]), 0u) << "message " << m;
            EXPECT_EQ(directives_of(table[m]), directives_of(english_table[m])) << "message " << m;
            EXPECT_EQ(sizes_of(table[m]), sizes_of(english_table[m])) << "message " << m;
            // The flag prompts are each in their own language, whatever the table.
            if (m >= 15 && m <= 22) {
                EXPECT_STREQ(table[m], english_table[m]) << "message " << m;
            }
        }
        // A translated table is a translation: its menu texts are its own.
        if (language != 1) {
            for (s32 m : {3, 12, 24, 28, 33}) EXPECT_STRNE(table[m], english_table[m]) << "message " << m;
        }
    }
    EXPECT_EQ(sizes_of(english_table[0]), std::vector<std::string>{"(50Mb)"});
}

TEST(SetupLanguageTables, NumbersOutsideTheEightGiveEnglish) {
    EXPECT_EQ(table_of_language(0), english_table);
    EXPECT_EQ(table_of_language(9), english_table);
    EXPECT_EQ(table_of_language(2), french_table);
    EXPECT_EQ(table_of_language(8), dutch_table);
}

} // namespace
