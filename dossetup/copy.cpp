/*
 * Installs the game's files a block at a time, so that the screen stays alive during the copy.
 * add_win_copy turns the list of the install type into full patterns and folders, creates the
 * folders and adds up the sizes; each win_copy_process call then moves the copier on by one step,
 * and win_copy_draw turns the bytes copied into the bar and the animation frame. The outcome goes
 * back through the caller's pointers kept in CopyWindow. The copier, the sizer and the animation
 * block are globals, so only one copy can run at a time.
 */
#include "dossetup/copy.h"

#include "dossetup/frame.h"
#include "library/dos/mouse.h"
#include "platform/disk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// The full install copies the game's data, its sound and the game program. The game
// reads what an install type did not copy from the medium (INSTALL_PATH), and its
// program folder holds only its configuration and saved games, so the standard install
// copies the program with the data, and the minimum install the program alone.
const CopyFiles full_install[] = {
    {"data\\*.*", "data"}, {"&", "data"}, {"sound\\*.*", "sound"}, {"?", "sound"}, {"$", "sound\\atlas"},
    {"vorlak.exe", ""},    {"!", ""},
};
// The lists carry no count: add_win_copy reads on until a source that begins with '!', so each
// list must end with one. The other signs are expanded by copy_source_expand.
const CopyFiles standard_install[] = {
    {"data\\*.*", "data"},
    {"&", "data"},
    {"vorlak.exe", ""},
    {"!", ""},
};
const CopyFiles minimum_install[] = {
    {"vorlak.exe", ""},
    {"!", ""},
};

// Keeps its open files and its search between calls, so add_win_copy aborts whatever it still
// holds before a new copy.
TurnFileCopy tfc(nullptr);
FileSizer fzr;
s32 bar_length = 0;

namespace {

constexpr s32 kMaxEntries = 64;
// The most that one CopyFile call moves: a file of 150,000 bytes takes three calls, of 65536,
// 65536 and 18928 bytes.
constexpr u32 kBlock = 65536;
constexpr s32 kOpenRetries = 1024;
constexpr s32 kLastAnimationFrame = 19;
// The animation is square: it plays large above the progress bar, which stays in view.
constexpr Area kAnimationArea{150, 60, 490, 400};

// The animation's control block: the animation window reads it while it lives, which may
// be a frame longer than the copy window.
FlicControl animation;

// The pointers belong to the caller and must outlive the window. add_win_copy does not set the
// counters or the unused strings, so it relies on the window's data starting as zeros.
struct CopyWindow {
    s32 install_type;
    char install_path[kPathSize];
    u32* answer_flag;
    s32 pointer_counter;
    char source[kMaxEntries][kPathSize]; // full patterns, "" for none
    char target[kMaxEntries][kPathSize]; // full folders, "" for none
    s32 language;
    const char* language_name;
    s32 entries;
    // Index of the entry being copied; equal to entries once all are done.
    s32 current;
    u64 bytes_to_copy;
    u32 total_kilobytes;
    char source_folder[kPathSize];
    const char** message;
    // 1 when the install is complete, 2 when it failed or was stopped.
    s32* copy_status;
    u32* game_installed;
    u32* copy_stop;
    u32* animation_stop;
    u32 free_kilobytes;
    s32 frame_counter;
    u32 smartdrv;
};

void copy_set_pointer(s32 sprite) {
    if (pointer) ZtMouseChangeSprite(&pointer[sprite]);
}

// Ends the copy window: the message, the status, the answer for the INSTALL window.
void copy_finish(Window* w, CopyWindow* c, s32 status, s32 message) {
    *c->copy_status = status;
    // A negative number leaves the caller's message as it was.
    if (message >= 0) *c->message = message_text(message);
    copy_set_pointer(1);
    if (c->answer_flag) *c->answer_flag = 1;
    w->kill_request = 1;
}

u32 minimum(u32 a, u32 b) {
    return a < b ? a : b;
}

} // namespace

// Numbers outside 1 to 8 give the English folder. The strings are static, so the window can keep
// the pointer.
const char* language_folder(s32 language) {
    static const char* const kFolders[8] = {"english", "french",  "german", "italian",
                                            "spanish", "swedish", "polish", "dutch"};
    return language >= 1 && language <= 8 ? kFolders[language - 1] : kFolders[0];
}

// Only the first character is looked at, and a sign replaces the whole source: '&' with language 3
// becomes data\german\text.dat.
s32 copy_source_expand(const char* source, s32 language, char* out, size_t size) {
    const char* folder = language_folder(language);
    switch (source[0]) {
        case '?': return path_join(out, size, {"sound\\speech\\", folder, "\\speech.dat"});
        case '$': return path_join(out, size, {"sound\\atlas\\", folder, "\\*.wav"});
        case '&': return path_join(out, size, {"data\\", folder, "\\text.dat"});
        default: return path_join(out, size, {source});
    }
}

// ---- The copier -----------------------------------------------------------------------

void TurnFileCopy::Close(bool delete_target) {
    // The target's handle is kept until the file has been deleted or given the source's mode,
    // because it is what tells that a target was open. The file is closed before either step.
    // Calling this with nothing open does nothing.
    if (target_handle >= 0) ZtFileClose(target_handle);
    if (target_handle >= 0 && delete_target) ZtFileDelete(target_path);
    if (target_handle >= 0 && !delete_target) platform::file_keep_mode(source_path, target_path);
    target_handle = -1;
    if (source_handle >= 0) ZtFileClose(source_handle);
    source_handle = -1;
}

// Deletes a half-written target and makes the next Copy begin a new search. The count in
// total_copied stays, so callers clear it themselves.
void TurnFileCopy::AbortCopy() {
    Close(true);
    searching = 0;
}

// A closed source means a new file: both files are opened and measured, and the first block is
// copied in the same call. The last block also returns FCS_MORE; the source closed by then tells
// Copy to look for the next file.
FileCopyStatus TurnFileCopy::CopyFile(const char* target, const char* name) {
    if (source_handle < 0) {
        if (!path_join(source_path, sizeof source_path, {folder, name})) return FCS_CANNOT_OPEN;
        for (s32 i = 0; i < kOpenRetries && source_handle < 0; ++i)
            source_handle = ZtFileOpen(source_path, kZtFileRead);
        if (source_handle < 0) return FCS_CANNOT_OPEN;
        if (!path_in_folder(target_path, sizeof target_path, target, {name})) {
            Close(false);
            return FCS_CANNOT_CREATE;
        }
        target_handle = ZtFileOpen(target_path, kZtFileNew);
        if (target_handle < 0) {
            Close(false);
            return FCS_CANNOT_CREATE;
        }
        // The length is found by seeking to the end, so the position must go back to the start
        // before reading. A failed seek counts as length 0.
        const s32 size = ZtFileSeek(source_handle, 0, kZtSeekEnd);
        ZtFileSeek(source_handle, 0, kZtSeekStart);
        length = size > 0 ? static_cast<u32>(size) : 0;
        done = 0;
        block = minimum(length, kBlock);
        progress = 0;
        if (new_file) new_file(name, length);
    }
    // The last block is only what remains. An empty file expects 0 bytes and is closed in this
    // same call.
    const u32 expected = minimum(length - done, block);
    const s32 read = ZtFileRead(source_handle, buffer, static_cast<s32>(expected));
    FileCopyStatus result = FCS_MORE;
    if (read != static_cast<s32>(expected)) {
        result = FCS_SHORT_READ;
    } else {
        done += expected;
        total_copied += expected;
        // Progress runs from 0 to 1024. The product is made in 64 bits because 4 MB times 1024 no
        // longer fits in 32.
        if (ZtFileWrite(target_handle, buffer, expected) != static_cast<s32>(expected))
            result = FCS_SHORT_WRITE;
        else
            progress = length ? static_cast<u32>(u64{done} * 1024 / length) : 1024;
    }
    // A failed read or write deletes the target, so no cut-off file stays behind.
    if (result != FCS_MORE || done >= length) Close(result != FCS_MORE);
    return result;
}

// Does one step per call: finds the first file, copies the next block of the open one, or goes on
// to the next file. Files of 100,000 and 10 bytes take four calls: two blocks, one block, then
// FCS_PATTERN_DONE.
FileCopyStatus TurnFileCopy::Copy(const char* target, const char* pattern) {
    FileCopyStatus result;
    if (!searching) {
        // The search gives bare names, so CopyFile needs the pattern's folder to build the source
        // path.
        if (!path_parent_folder(pattern, folder, sizeof folder)) folder[0] = 0;
        result = ZtFileFindFirst(pattern, &find, 0) == 1 ? CopyFile(target, find.name) : FCS_NO_FILES;
    } else if (source_handle >= 0) {
        result = CopyFile(target, find.name);
    } else {
        result = ZtFileFindNext(&find) == 1 ? CopyFile(target, find.name) : FCS_PATTERN_DONE;
    }
    // Any result but FCS_MORE ends the search, so the next call starts afresh with the pattern it
    // is given.
    searching = result == FCS_MORE ? 1 : 0;
    return result;
}

// Adds to total without clearing it, so several patterns can be summed. Returns 0 when a file
// matched and 1 when none did.
s32 FileSizer::SizeFiles(const char* pattern) {
    ZkFileFind find{};
    s32 status = 1;
    for (s32 found = ZtFileFindFirst(pattern, &find, 0); found == 1; found = ZtFileFindNext(&find)) {
        total += find.length;
        status = 0;
    }
    return status;
}

// ---- Folders and the disk -------------------------------------------------------------

s32 FileExist(const char* path) {
    // Beware the sense: 0 means that the file exists, -1 that it does not.
    return ZtFileExists(path) == 1 ? 0 : -1;
}

// Copies the path with single forward slashes, then creates each missing level from the top:
// C:\GAMES\\VORLAK becomes C:/GAMES/VORLAK, and C:/GAMES is made before the folder in it.
s32 recur_create_dir(const char* path) {
    char p[kPathSize];
    size_t n = 0;
    for (const char* c = path; *c; ++c) {
        const bool separator = *c == '\\' || *c == '/';
        if (separator && n > 0 && p[n - 1] == '/') continue; // two in a row are one
        if (n + 1 >= sizeof p) {
            setup_report("the folder %s is too long to create", path);
            return 0;
        }
        p[n++] = separator ? '/' : *c;
    }
    p[n] = 0;
    // Starting at 3 passes over the slash of C:/, so the root is not created. The path is cut at
    // each later slash for a moment and then mended.
    for (size_t i = 3; i < n; ++i) {
        if (p[i] != '/') continue;
        p[i] = 0;
        const bool ok = FileExist(p) == 0 || ZtDirectoryCreate(p) == 1;
        p[i] = '/';
        if (!ok) return 0;
    }
    // With a slash at the end, the loop has already made the last folder.
    if (n > 0 && p[n - 1] == '/') return 1;
    return FileExist(p) == 0 || ZtDirectoryCreate(p) == 1 ? 1 : 0;
}

u32 drive_free_kilobytes(s32 drive) {
    platform::DiskFree f{};
    if (!platform::disk_free_space(drive, &f)) return 0;
    // Dividing by 1024 before the last product keeps large disks within 32 bits: 60,000 clusters
    // of 64 sectors give 3750, times 512 is 1,920,000 KB.
    return u32{f.available_clusters} * f.sectors_per_cluster / 1024 * f.bytes_per_sector;
}

// ---- "COPY" ---------------------------------------------------------------------------

s32 copy_setup(Window* w) {
    return window_alloc_data(w, sizeof(CopyWindow)) ? 1 : 0;
}

// Returns 0 only when the window cannot be made. Later failures return 1, with the window already
// asked to close and the reason in the caller's status and message.
s32 add_win_copy(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32 anchor_flags, const char* install_path,
                 s32 install_type, u32* answer_flag, const char** message, s32* copy_status,
                 const char* source_folder, u32*, u32*, u32* animation_stop, u32* game_installed,
                 u32* copy_stop, s32 language) {
    Window* w;
    if (!add_daughter_window(parent, &w, WC_COPY)) return 0;
    auto* c = static_cast<CopyWindow*>(w->data);
    set_window_area(w, x1, y1, x2, y2);
    w->anchor_flags = anchor_flags;
    c->install_type = install_type;
    c->answer_flag = answer_flag;
    c->message = message;
    c->copy_status = copy_status;
    c->game_installed = game_installed;
    c->copy_stop = copy_stop;
    c->animation_stop = animation_stop;
    c->language = language;
    c->language_name = language_folder(language);
    tfc.AbortCopy();
    tfc.total_copied = 0;
    fzr.total = 0;
    bar_length = 0;
    if (!path_join(c->install_path, sizeof c->install_path, {install_path}) ||
        !path_join(c->source_folder, sizeof c->source_folder, {source_folder})) {
        setup_report("the install or source path is too long");
        copy_finish(w, c, 2, 44);
        return 1;
    }
    c->smartdrv = platform::disk_cache_present() ? 1 : 0;

    *animation_stop = 0;
    animation = FlicControl{};
    std::snprintf(animation.file_name, sizeof animation.file_name, "art//gilo.flc");
    add_win_flic(parent, kAnimationArea.x1, kAnimationArea.y1, kAnimationArea.x2, kAnimationArea.y2, 0, 0,
                 nullptr, nullptr, &animation, animation_stop);
    // The animation window was added after this one, so this one is raised again above it.
    put_window_on_top(w);
    resize_window(w);

    // Takes the drive from the path's first letter, which must be there: C is 67, less 64 gives
    // drive 3.
    c->free_kilobytes =
        drive_free_kilobytes(std::toupper(static_cast<unsigned char>(c->install_path[0])) - 64);

    // The entries, each a full source pattern and a full target folder.
    const CopyFiles* list = install_type == 2   ? standard_install
                            : install_type == 3 ? minimum_install
                                                : full_install;
    char base[kPathSize];
    if (!path_in_folder(base, sizeof base, c->install_path, {})) {
        copy_finish(w, c, 2, 44);
        return 1;
    }
    for (const CopyFiles* e = list; e->source[0] != '!' && c->entries < kMaxEntries; ++e, ++c->entries) {
        char pattern[kPathSize];
        // A "*" leaves the string empty: an empty source is passed over when copying, and an empty
        // target gets no folder.
        if (std::strcmp(e->source, "*") != 0 &&
            (!copy_source_expand(e->source, language, pattern, sizeof pattern) ||
             !path_join(c->source[c->entries], kPathSize, {c->source_folder, pattern}))) {
            setup_report("the source path of %s is too long", e->source);
            copy_finish(w, c, 2, 45);
            return 1;
        }
        if (std::strcmp(e->target, "*") != 0 &&
            !path_join(c->target[c->entries], kPathSize, {base, e->target})) {
            setup_report("the install path %s%s is too long", base, e->target);
            copy_finish(w, c, 2, 44);
            return 1;
        }
    }
    for (s32 i = 0; i < c->entries; ++i)
        if (c->target[i][0] && FileExist(c->target[i]) != 0) recur_create_dir(c->target[i]);
    if (FileExist(c->install_path) == 0) {
        char save[kPathSize];
        if (path_join(save, sizeof save, {base, "SAVE"}) && FileExist(save) != 0) ZtDirectoryCreate(save);
    }
    // The sizes must be summed before the first step, since both the bar and the test for the end
    // measure against this total.
    for (s32 i = c->current; i < c->entries; ++i)
        if (c->source[i][0]) fzr.SizeFiles(c->source[i]);
    c->bytes_to_copy = fzr.total;
    c->total_kilobytes = static_cast<u32>((c->bytes_to_copy + 1023) / 1024);
    // The size is rounded up to whole kilobytes and must be less than the free space. A drive that
    // could not be read counts as 0 free and is refused here too.
    if (c->total_kilobytes >= c->free_kilobytes) copy_finish(w, c, 2, 47);
    return 1;
}

void win_copy_process(Window* w) {
    auto* c = static_cast<CopyWindow*>(w->data);
    // Once the window is closing, nothing may change the status already reported.
    if (w->kill_request) return;
    ++c->frame_counter;
    if (c->current < c->entries) {
        const FileCopyStatus r = c->source[c->current][0]
                                     ? tfc.Copy(c->target[c->current], c->source[c->current])
                                     : FCS_PATTERN_DONE;
        if (c->smartdrv) platform::disk_cache_flush();
        if (r == FCS_MORE) {
            // The pointer changes on every second step, through sprites 3 to 22, and then begins
            // again.
            if (c->pointer_counter % 2 == 0 && *c->copy_status != 2)
                copy_set_pointer(c->pointer_counter / 2 + 3);
            c->pointer_counter = (c->pointer_counter + 1) % 40;
        } else if (r == FCS_PATTERN_DONE) {
            // The next entry's copy starts in the next call.
            ++c->current;
        } else {
            *c->game_installed = 0;
            // The copier's own errors select a message from their code; any other result keeps the
            // present message.
            copy_finish(w, c, 2, r >= FCS_NO_FILES && r <= FCS_SHORT_WRITE ? 40 + r : -1);
            return;
        }
    }
    // Finishing the list is not enough: the bytes copied must equal the sum taken at the start.
    if (c->current >= c->entries && tfc.total_copied == c->bytes_to_copy && !*c->game_installed)
        *c->game_installed = 1;
    if (*c->game_installed) {
        *c->message = message_text(11);
        *c->copy_status = 1;
        // Plays the rest of the animation at half speed, then holds the last frame for six more
        // ticks. From frame 9 that is 10 + 6 ticks, or about 32 calls, before the window closes.
        if (c->frame_counter % 2 == 0) {
            if (animation.frame < kLastAnimationFrame)
                ++animation.frame;
            else if (++animation.completion_counter > 5)
                animation.finished = 1;
        }
        if (animation.finished) {
            copy_finish(w, c, 1, 11);
            *c->animation_stop = 1;
            return;
        }
    }
    if (*c->copy_stop) {
        // Escape: the INSTALL window has gone back to its main menu already, so no answer
        // is raised (it would be taken there as a repeat of the last one).
        *c->copy_stop = 0;
        *c->copy_status = 2;
        *c->game_installed = 0;
        *c->animation_stop = 1;
        copy_set_pointer(1);
        // A file still half copied is closed and deleted by win_copy_remove.
        w->kill_request = 1;
    }
}

void win_copy_draw(Window* w) {
    auto* c = static_cast<CopyWindow*>(w->data);
    if (tfc.total_copied > 0 && c->bytes_to_copy > 0 && !*c->game_installed) {
        // A full bar is 357 long, so half the bytes give 178.
        bar_length = static_cast<s32>(tfc.total_copied * 357 / c->bytes_to_copy);
        const s32 shown = static_cast<s32>(tfc.total_copied * 10 / c->bytes_to_copy);
        // Each tenth of the bytes moves the animation one frame, and the highest frame is kept so
        // that it cannot step back. The later frames are left for win_copy_process to play at the
        // end.
        animation.highest_frame = std::max(animation.highest_frame, shown);
        animation.frame = animation.highest_frame;
    }
}

void win_copy_remove(Window* w) {
    tfc.total_copied = 0;
    // After a stopped copy the files may still be open; after a complete one this only resets the
    // search.
    tfc.AbortCopy();
    window_free_data(w);
}
