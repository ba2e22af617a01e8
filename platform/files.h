// The disk as DOS saw it: drive letters, a current drive with a current directory on
// each drive, backslash paths, case-blind names, 8.3 directory search with attribute
// masks and packed FAT dates, and integer file handles.
//
// Drives. The folder named by VORLAK_ROOT holds the drives: drive X is the folder
// VORLAK_ROOT/X (capital letter), unless the text file VORLAK_ROOT/DRIVES maps it with a
// line "X=path" (the path absolute or relative to VORLAK_ROOT; blank lines and lines
// beginning with '#' or ';' are skipped). Without VORLAK_ROOT only drive C exists and it is
// the host's current directory.
//
// Current directory. It starts as the host's current directory expressed inside the drive
// whose folder holds it (host cwd VORLAK_ROOT/C/VORLAK gives C:\VORLAK; of two drives that
// both hold it the deeper folder wins), else as the root of C:. The host's own current
// directory is never changed.
//
// Names. '\' and '/' both separate; "X:" in front names a drive, a leading separator the
// drive's root, anything else is relative to the drive's current directory. "." is skipped,
// ".." goes up and stops at the drive root, trailing dots of a name are dropped (as DOS
// does). A name is looked up exactly first, then without regard to ASCII case (of several
// such entries the one first in byte order); a missing name is created as given. Names
// with control characters or any of " * : < > ? | are refused, and so is a path longer
// than 255 characters. A symbolic link is followed only while its target stays inside the
// drive's folder; a path through a link that leaves it, or through a dangling link, is
// refused.
//
// Everything here returns a failure value rather than throwing.
#pragma once

#include "base/types.h"

#include <string>

namespace platform {

// Re-reads VORLAK_ROOT, the drive map and the host's current directory and starts again
// with the current directory they give (tests; the first use does it by itself). Handles
// that are open stay open.
void files_reset();

// DOS name -> host path (the name need not exist). False when the name is refused.
bool dos_to_host(const char* dos_name, std::string* host_path);
// Host path (absolute, or relative to the host's current directory) -> full DOS name
// "X:\DIR\name" (host case kept; a drive's folder itself gives "X:\"). False when the path
// lies on no drive.
bool host_to_dos(const char* host_path, std::string* dos_name);

// Current drive (0 = A, 2 = C ...) and current directory.
int drive_current();
bool drive_set(int drive);    // false when the drive has no folder
bool drive_exists(int drive); // the drive's folder exists
// "X:\DIR\SUB" of the current drive ("X:\" at its root).
std::string directory_current();
// Changes the current directory of the drive the name is on (the current drive unless the
// name gives one). False when it is no directory.
bool directory_change(const char* dos_name);
bool directory_create(const char* dos_name);
// Refuses a drive root, a current directory and a directory that is not empty.
bool directory_remove(const char* dos_name);

// File attributes, as the DOS attribute byte has them.
constexpr u8 kAttrReadOnly = 0x01;
constexpr u8 kAttrHidden = 0x02;
constexpr u8 kAttrSystem = 0x04;
constexpr u8 kAttrVolume = 0x08;
constexpr u8 kAttrDirectory = 0x10;
constexpr u8 kAttrArchive = 0x20;

struct FileStatus {
    u8 attributes; // directory 0x10; plain files 0x20, plus 0x01 without owner write permission
    u64 length;    // 0 for directories
    u16 fat_date;  // day bits 0-4, month 5-8, year - 1980 9-15 (local time of the last write)
    u16 fat_time;  // seconds / 2 bits 0-4, minute 5-10, hour 11-15
};
// False when the name is refused or does not exist.
bool file_status(const char* dos_name, FileStatus* status);
bool file_exists(const char* dos_name); // file or directory
// True when both names lead to one existing host file.
bool file_same(const char* a, const char* b);

// Handles: the host's descriptors, accepted back only while this layer has them open.
enum class Access { read, read_write };
// Creates the file (emptying an existing one) and opens it for reading and writing.
int file_create(const char* dos_name);
// Opens an existing file; a read-only file is refused for read_write. Directories are
// refused. -1 on failure.
int file_open(const char* dos_name, Access access);
bool file_close(int handle);
// Origin 0 start, 1 current position, 2 end. The new position, or -1 (a position below 0
// is refused).
s64 file_seek(int handle, s64 offset, int origin);
s64 file_tell(int handle);
// Bytes moved (fewer at the end of the file), or -1.
s64 file_read(int handle, void* buffer, u64 count);
s64 file_write(int handle, const void* buffer, u64 count);
bool file_flush(int handle);
// Refuses a destination that exists (other than the source itself, given in another case)
// and a move to another drive.
bool file_rename(const char* old_name, const char* new_name);
// Refuses directories and read-only files.
bool file_delete(const char* dos_name);

// Directory search. The pattern's last part may hold the DOS wildcards: it is matched
// field by field in 8.3 form ('*' fills the rest of its field with '?', '?' matches any
// character or the blank after a short name; "*.*" matches every name, "*" only names
// without extension). Only host names that are valid 8.3 names are seen, in upper case and
// in byte order; "." and ".." are seen in subdirectories. Plain files are always seen,
// directories, hidden and system entries only when the mask holds their bit; a mask of the
// volume bit alone finds nothing (there is no volume label).
struct FindState {
    char directory[160]; // full DOS name of the directory searched
    char pattern[12];    // the pattern's last part in 8.3 form, 11 characters
    u8 mask;
    char last[14]; // the name reported last
    u8 active;
};
struct FindEntry {
    char name[14]; // 8.3, upper case
    u8 attributes;
    u32 length;
    u16 fat_date;
    u16 fat_time;
};
bool find_first(const char* pattern, u32 mask, FindState* state, FindEntry* entry);
bool find_next(FindState* state, FindEntry* entry);

// The DOS 8.3 form of a name ("A.TXT" -> "A       TXT"); false when it is no 8.3 name.
bool name_to_fcb(const char* name, char fcb[11]);
// Packs a host time (seconds since 1970) into FAT date and time in local time; years
// outside 1980..2107 are clamped.
void fat_date_time(s64 seconds, u16* fat_date, u16* fat_time);

} // namespace platform
