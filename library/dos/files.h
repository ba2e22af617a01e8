// The library's files and directories: the platform's file services in the library's
// results (1 success, -1 failure, handles as plain integers), whole-file load and save
// (packed files unpack while they load), paths, string search and copying.
//
// Names are DOS names (see platform/files.h): "C:\VORLAK\DATA\X.DAT", "DATA\X.DAT",
// "\SAVE", with '\' or '/', in any case.
#pragma once

#include "base/types.h"
#include "library/dos/time.h"
#include "platform/files.h"

#include <cstddef>

// Open modes of ZtFileOpen.
constexpr u8 kZtFileNew = 0;       // create (or empty) and open for reading and writing
constexpr u8 kZtFileReadWrite = 1; // existing for reading and writing (created when missing)
constexpr u8 kZtFileRead = 2;      // existing for reading only
// Seek origins of ZtFileSeek.
constexpr u8 kZtSeekStart = 0;
constexpr u8 kZtSeekCurrent = 1;
constexpr u8 kZtSeekEnd = 2;
// Flags of ZtFileStringSearch.
constexpr u32 kZtSearchIgnoreCase = 1;
constexpr u32 kZtSearchLineStart = 2;

// The wildcard-search record, owned by the caller.
struct ZkFileFind {
    char name[144];
    char short_name[14];
    s32 attributes; // 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 directory, 0x20 archive
    u32 length;
    ZkDate creation_date; // always zero
    ZkTime creation_time; // always zero
    ZkDate write_date;    // day of the week 0
    ZkTime write_time;    // hundredths 0
    platform::FindState search;
};

s32 ZtFileExists(const char* name); // 1 file or directory, else 0
s32 ZtFileOpen(const char* name, u8 mode);
s32 ZtFileClose(s32 handle);
s32 ZtFileSeek(s32 handle, s32 offset, u8 origin);
s32 ZtFilePosition(s32 handle);
s32 ZtFileRead(s32 handle, void* buffer, s32 count);
s32 ZtFileWrite(s32 handle, const void* buffer, u32 count);
s32 ZtFileLength(const char* name);
s32 ZtFileFindFirst(const char* pattern, ZkFileFind* find, u32 attributes);
s32 ZtFileFindNext(ZkFileFind* find);
s32 ZtFileRename(const char* old_name, const char* new_name);
s32 ZtFileDelete(const char* name);

// The length the file has once loaded (the unpacked length of a packed file), or -1.
s32 ZtFileLengthRnc(const char* name);
// Loads the whole file into buffer, which holds capacity bytes, unpacking it when packed.
// The loaded length, or -1: the file cannot be read, its length or unpacked length is
// over the capacity, or it is packed and does not unpack: its data is corrupt or shorter
// than its header says, or it claims fewer unpacked bytes than its own 18-byte header
// ("ERROR decompressing <name>" goes to the error log; a packed file is never loaded as
// a plain one). A packed file unpacks in place when the buffer holds the unpacked
// length plus the header's leeway (at most 255); with less room it unpacks from a copy.
s32 ZtFileLoadAtBounded(const char* name, void* buffer, u32 capacity);
inline s32 ZtFileLoadAt(const char* name, void* buffer, u32 capacity) {
    return ZtFileLoadAtBounded(name, buffer, capacity);
}
template <typename T, size_t N> s32 ZtFileLoadAt(const char* name, T (&buffer)[N]) {
    static_assert(sizeof(buffer) <= 0xFFFFFFFFu);
    return ZtFileLoadAtBounded(name, buffer, static_cast<u32>(sizeof(buffer)));
}
// Writes the buffer as a new file; the bytes written, or -1.
s32 ZtFileSaveAt(const char* name, const void* buffer, s32 length);

// Position of the first occurrence of the string at or after the file's current position
// (which it keeps); -2 not found, -1 file error, -3 buffer shorter than 256 bytes, -4
// string longer than 128 characters. With kZtSearchLineStart the string must begin a line
// (the start of the file counts as the start of a line when the search starts there).
s32 ZtFileStringSearch(s32 handle, const char* string, u8* buffer, s32 buffer_length, u32 flags);
// Joins [current directory \] [directory \] file name into output (size bytes); 1 or -1.
s32 ZtFileMakeFullPath(s32 from_current, const char* directory, const char* file_name, char* output,
                       u32 size);
// 1, or -1 on any failure (also when both names are one file).
s32 ZtFileCopy(const char* source, const char* destination);

s32 ZtDirectoryChange(const char* directory);
s32 ZtDirectoryCreate(const char* directory);
s32 ZtDirectoryRemove(const char* directory);
// The current directory without drive and trailing backslash ("" at the root); 1 or -1.
s32 ZtDirectoryCurrent(char* output, u32 size);
s32 ZtDirectoryExists(const char* name); // 1 or 0
