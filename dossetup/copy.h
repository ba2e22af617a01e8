// Copying the install: the copy lists of the install types, the stepwise copier (one
// block of at most 64 KB a frame), the sizer, directory creation and the "COPY" window
// that drives them and reports to the INSTALL window.
//
// Copy list records: a source (a pattern below the source folder, or "*" none, "?" the
// language's speech bank, "$" its spoken samples, "&" its text file) and a target folder
// below the install folder ("" the install folder itself, "*" none). A source beginning
// with "!" ends the list.
#pragma once

#include "base/types.h"
#include "dossetup/paths.h"
#include "dossetup/widgets.h"
#include "library/dos/files.h"

struct CopyFiles {
    char source[kPathSize];
    char target[kPathSize];
};

extern const CopyFiles full_install[];
extern const CopyFiles standard_install[];
extern const CopyFiles minimum_install[];

// Results of a copy step; the messages of 1-7 are messages 41-47.
enum FileCopyStatus : u8 {
    FCS_MORE = 0,
    FCS_NO_FILES = 1,
    FCS_ABORTED = 2,
    FCS_ERROR = 3,
    FCS_CANNOT_CREATE = 4,
    FCS_CANNOT_OPEN = 5,
    FCS_SHORT_READ = 6,
    FCS_SHORT_WRITE = 7,
    FCS_PATTERN_DONE = 8,
};

// The language folder of a language number ("english" outside 1-8).
const char* language_folder(s32 language);

// Expands a copy list source for a language into out; 0 when it does not fit.
s32 copy_source_expand(const char* source, s32 language, char* out, size_t size);

class TurnFileCopy {
  public:
    using NewFile = void (*)(const char* name, u32 length);
    explicit TurnFileCopy(NewFile callback) : new_file(callback) {}
    // One step of copying the files of pattern (a full path) into target (a folder).
    FileCopyStatus Copy(const char* target, const char* pattern);
    // Closes any open file and deletes a partly written target.
    void AbortCopy();
    u64 total_copied = 0;

  private:
    FileCopyStatus CopyFile(const char* target, const char* name);
    void Close(bool delete_target);

    NewFile new_file;
    s32 source_handle = -1, target_handle = -1;
    u8 buffer[65536];
    u32 length = 0, done = 0, block = 0;
    u32 progress = 0; // of the current file, in 1024ths
    ZkFileFind find{};
    u32 searching = 0;
    char folder[kPathSize] = {};      // the pattern's folder
    char target_path[kPathSize] = {}; // the file being written
    char source_path[kPathSize] = {};
};

class FileSizer {
  public:
    // Adds the lengths of the pattern's files; 1 when nothing matched, else 0.
    s32 SizeFiles(const char* pattern);
    u64 total = 0;
};

extern TurnFileCopy tfc;
extern FileSizer fzr;
extern s32 bar_length; // the progress bar's pixels, drawn by the INSTALL window

// Creates every missing folder of a path; 1, or 0 when one cannot be created or the path
// is too long.
s32 recur_create_dir(const char* path);
// 0 when the file or folder exists, -1 when not.
s32 FileExist(const char* path);
// Free kilobytes on a drive (1 = A), from DOS's answer; 0 when it has none.
u32 drive_free_kilobytes(s32 drive);

s32 add_win_copy(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, const char* install_path,
                 s32 install_type, u32* answer_flag, const char** message, s32* copy_status,
                 const char* source_folder, u32* digital, u32* midi, u32* animation_stop, u32* game_installed,
                 u32* copy_stop, s32 language);

s32 copy_setup(Window* w);
void win_copy_process(Window* w);
void win_copy_draw(Window* w);
void win_copy_remove(Window* w);
