/*
 * Builds the configuration text in memory, then writes it in one go, so refused values are found
 * before the disk is touched.
 */
#include "dossetup/config.h"

#include "dossetup/paths.h"
#include "library/dos/files.h"

#include <cstdio>
#include <cstring>

namespace {
const char* const kLanguageCodes[8] = {"ENG", "FRE", "GER", "ITA", "SPA", "SWE", "POL", "DUT"};
const char* const kInstallTypes[3] = {"MAX", "MED", "MIN"};
} // namespace

s32 config_file_text(s32 language, s32 install_type, const char* source_folder, char* out, size_t size) {
    if (language < 1 || language > 8 || install_type < 1 || install_type > 3 || !source_folder ||
        std::strlen(source_folder) >= kPathSize)
        return -1;
    const int n = std::snprintf(out, size, "INSTALL_PATH=%s\r\nINSTALL_TYPE=%s\r\nLANGUAGE=%s\r\n",
                                source_folder, kInstallTypes[install_type - 1], kLanguageCodes[language - 1]);
    return n < 0 || static_cast<size_t>(n) >= size ? -1 : n;
}

s32 write_out_config_files(s32 language, s32 install_type, const char* install_directory,
                           const char* source_folder) {
    // The name goes after a backslash even when the directory ends in one (DOS takes the
    // two as one).
    char name[kPathSize];
    if (!path_join(name, sizeof name, {install_directory, "\\VORLAK.CFG"})) return 0;
    // The fixed text takes 47 bytes and the NUL one, so 64 above the longest path is enough.
    char text[kPathSize + 64];
    const s32 n = config_file_text(language, install_type, source_folder, text, sizeof text);
    if (n < 0) return 0;
    return ZtFileSaveAt(name, text, n) == n ? 1 : 0;
}
