// VORLAK.CFG: where the installation's source lies, the install type and the language.
// The game reads it at start-up from its own folder.
//
// Three lines, each ending in CR LF, in this order:
//   INSTALL_PATH=<the folder of the medium from which the data that the install type did
//                 not copy is read, with its trailing backslash>
//   INSTALL_TYPE=MAX | MED | MIN        (install type 1 full, 2 standard, 3 minimum)
//   LANGUAGE=ENG | FRE | GER | ITA | SPA | SWE | POL | DUT   (languages 1 to 8)
// Language numbers outside 1-8, install types outside 1-3 and a source folder that
// leaves no room in the 143 characters of a path are refused.
#pragma once

#include "base/types.h"

#include <cstddef>

// The file's bytes into out (size bytes, NUL-terminated); their count, or -1 when refused.
s32 config_file_text(s32 language, s32 install_type, const char* source_folder, char* out, size_t size);

// Writes install_directory\VORLAK.CFG; 1 when it was written, 0 when it was refused or
// could not be created.
s32 write_out_config_files(s32 language, s32 install_type, const char* install_directory,
                           const char* source_folder);
