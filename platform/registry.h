// The Windows registry the launcher reads, kept in a text file.
//
// The file is VORLAK_REGISTRY, or REGISTRY.TXT in the data root (VORLAK_ROOT; the host's
// current directory without one). It is read once, at the first use. One entry a line;
// blank lines and lines beginning with '#' or ';' are skipped; a CR before the line end
// is dropped:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Some Firm\Some Key]   a key (HKEY_CURRENT_USER too);
//                                                      the values below belong to it
//   name=text                                          a string value of the last key:
//                                                      the name up to the first '=', the
//                                                      text the rest of the line as it is
// Keys and value names are matched without regard to ASCII case. A key exists when the
// file names it or any key below it.
//
// Refused, the whole file with it (no key opens then, and registry_error says why): a file
// over 1 MB, a line over 32768 characters, a key path over 255 characters or with an empty
// part, an unknown root, a value before the first key, a line that is neither, a value name
// over 255 characters, a text over 16383 characters, more than 4096 keys or values.
#pragma once

#include "base/types.h"

#include <string>

namespace platform {

enum class RegistryRoot : u8 { local_machine, current_user };

// Answers of the registry calls.
constexpr long kRegistryOk = 0;
constexpr long kRegistryNotFound = 2;   // no such key or value, or no such open key
constexpr long kRegistryMoreData = 234; // the buffer is too small: the size needed comes back

using RegistryKey = int;

// Opens a key for reading: kRegistryOk and a handle, or kRegistryNotFound.
long registry_open_key(RegistryRoot root, const char* subkey, RegistryKey* key);
void registry_close_key(RegistryKey key);
// Reads a string value with its terminating NUL into buffer. `size` gives the buffer's
// bytes and comes back as the bytes the value takes (NUL included): kRegistryMoreData when
// they do not fit (the buffer is then untouched), kRegistryOk when they do (or when buffer
// is null, to ask the size), kRegistryNotFound for a missing value or key handle.
long registry_query_string(RegistryKey key, const char* name, char* buffer, u32* size);

// The file the registry is read from.
std::string registry_file();
// Why the file was refused ("" when it was read or does not exist).
std::string registry_error();
// Forgets what was read and the open handles; the next use reads the file again (tests).
void registry_reset();

} // namespace platform
