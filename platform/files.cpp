/*
 * Gives DOS-style file access on top of the host file system. A name goes through files_parse,
 * which yields a drive and its parts, then through resolve, which matches each part against the
 * host folder without regard to case and refuses links that leave the drive. Drives, current
 * directories and open handles live in files_state, filled on first use by ensure and rebuilt by
 * files_reset. Searches hold no open folder: each step scans the folder again and picks the next
 * name in order.
 */
#include "platform/files.h"

#include "platform/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr int kDrives = 26;
constexpr size_t kMaxDosName = 255;

// A drive exists for callers exactly when canonical is not empty; folder is kept even when nothing
// is there.
struct Drive {
    std::string folder;    // absolute, lexically normal
    std::string canonical; // the folder with links resolved ("" when it does not exist)
};

struct FilesState {
    bool ready = false;
    Drive drives[kDrives];
    // Drives count from 0 for A, so 2 is C.
    int current = 2;
    std::vector<std::string> cwd[kDrives]; // host names of the current directory's parts
    // Indexed by host descriptor, true while a handle opened by this layer is open. The file calls
    // refuse other descriptors.
    std::vector<bool> handles;
};

FilesState files_state;

// Changes ASCII letters only, independent of the locale, so bytes of UTF-8 names pass unchanged.
char files_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_text_nocase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || files_upper(a[i]) != files_upper(b[i])) return false;
    }
    return b[i] == '\0';
}

std::string host_cwd() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return "/";
    return buffer;
}

// Works on the text alone: "/a/b/../c/" becomes "/a/c", links are not followed and the path need
// not exist. real_path is the one that asks the host.
std::string normal_absolute(const std::string& path) {
    std::string abs = path;
    if (abs.empty() || abs[0] != '/') abs = host_cwd() + "/" + abs;
    std::string out = std::filesystem::path(abs).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string real_path(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return "";
    return buffer;
}

// The part of path below folder ("" for the folder itself), or false when it is not inside.
bool files_inside(const std::string& path, const std::string& folder, std::string* rest) {
    // An empty folder is a drive that does not exist; as a prefix it would otherwise match every
    // path.
    if (folder.empty()) return false;
    // The root already ends in a slash, so the separator test below would fail for it.
    if (folder == "/") {
        if (rest) *rest = path.size() > 1 ? path.substr(1) : "";
        return true;
    }
    if (path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) {
        if (rest) rest->clear();
        return true;
    }
    // The match must end at a separator, or "/games2" would count as inside "/games".
    if (path[folder.size()] != '/') return false;
    if (rest) *rest = path.substr(folder.size() + 1);
    return true;
}

// Empty pieces are dropped: "a//b/" gives a and b, and "" gives no parts at all.
std::vector<std::string> split_host(const std::string& rel) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        if (slash > start) parts.push_back(rel.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// canonical stays empty when the folder is missing or is not a directory. That is judged once
// here, so a folder made later shows up only after a reset.
void set_drive_folder(int d, const std::string& folder) {
    files_state.drives[d].folder = normal_absolute(folder);
    std::string canon = real_path(files_state.drives[d].folder);
    struct stat st;
    if (canon.empty() || stat(canon.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) canon.clear();
    files_state.drives[d].canonical = canon;
}

// Reads optional lines of the form "D=path" from the DRIVES file in the root. Blank lines, lines
// starting with '#' or ';' and malformed ones are passed over; a missing file changes nothing.
void read_drive_map(const std::string& root) {
    FILE* f = std::fopen((root + "/DRIVES").c_str(), "r");
    if (!f) return;
    char line[PATH_MAX + 8];
    while (std::fgets(line, sizeof line, f)) {
        std::string text = line;
        while (!text.empty() &&
               (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        text = text.substr(i);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.size() < 3 || text[1] != '=') continue;
        const char letter = files_upper(text[0]);
        if (letter < 'A' || letter > 'Z') continue;
        std::string path = text.substr(2);
        if (path.empty()) continue;
        // A path without a leading slash is taken from the root folder, not from the host's
        // current directory.
        if (path[0] != '/') path = root + "/" + path;
        set_drive_folder(letter - 'A', path);
    }
    std::fclose(f);
}

// Rebuilds drives and current directories but leaves the handle table alone, so open files stay
// usable across a reset.
void reset() {
    for (auto& d : files_state.drives) d = Drive{};
    for (auto& c : files_state.cwd) c.clear();
    files_state.current = 2;
    const std::string root = setting_text("ROOT");
    if (root.empty()) {
        // Without a root setting there is one drive, C, and it is the host's current directory.
        set_drive_folder(2, host_cwd());
    } else {
        const std::string root_abs = normal_absolute(root);
        for (int d = 0; d < kDrives; ++d) set_drive_folder(d, root_abs + "/" + static_cast<char>('A' + d));
        // Read after the default folders root/A to root/Z have been set, so that a line in the map
        // replaces the default for its letter.
        read_drive_map(root_abs);
        const std::string here = real_path(host_cwd());
        size_t best = 0;
        for (int d = 0; d < kDrives; ++d) {
            const std::string& canon = files_state.drives[d].canonical;
            std::string rest;
            // Starts on the drive that holds the host's current directory, the deepest one if
            // drives nest. With C at /r/C and D at /r/C/games, starting in /r/C/games/x gives
            // drive D and directory x. On a tie the earlier letter stays.
            if (!here.empty() && files_inside(here, canon, &rest) && canon.size() + 1 > best) {
                best = canon.size() + 1;
                files_state.current = d;
                files_state.cwd[d] = split_host(rest);
            }
        }
    }
    files_state.ready = true;
}

void ensure() {
    if (!files_state.ready) reset();
}

// Refuses control characters and those DOS reserves; wildcards pass only when wild is set. Slashes
// do not get here because files_parse has split on them.
bool bad_name_char(char c, bool wild) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
    switch (c) {
        case '"':
        case ':':
        case '<':
        case '>':
        case '|': return true;
        case '*':
        case '?': return !wild;
        default: return false;
    }
}

// The parts always count from the drive's root, whether or not the name given was relative.
struct DosPath {
    int drive = 2;
    std::vector<std::string> parts;
};

// Splits a DOS name into drive and parts, relative names joined to the drive's current
// directory. wild_last lets the last part hold '*' and '?'.
bool files_parse(const char* name, DosPath* out, bool wild_last) {
    // Must come first: the current drive and directory read below are not filled in before it.
    ensure();
    if (!name || !*name) return false;
    const size_t length = std::strlen(name);
    if (length > kMaxDosName) return false;
    const char* rest = name;
    out->drive = files_state.current;
    // Each drive has its own current directory. "D:SAVE" starts from that of D, while "D:\SAVE"
    // starts from D's root.
    if (length >= 2 && name[1] == ':') {
        const char letter = files_upper(name[0]);
        if (letter < 'A' || letter > 'Z') return false;
        out->drive = letter - 'A';
        rest = name + 2;
    }
    if (*rest == '\\' || *rest == '/')
        out->parts.clear();
    else
        out->parts = files_state.cwd[out->drive];
    std::vector<std::string> raw;
    std::string part;
    for (const char* p = rest;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            // Both slashes separate parts, and doubled or trailing ones add no empty part.
            if (!part.empty()) raw.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string& p = raw[i];
        const bool last = i + 1 == raw.size();
        if (p == ".") continue;
        if (p == "..") {
            // At the root ".." has no effect, so a name cannot climb out of its drive.
            if (!out->parts.empty()) out->parts.pop_back();
            continue;
        }
        while (!p.empty() && p.back() == '.') p.pop_back();
        if (p.empty()) return false; // "..." and the like
        // Trailing dots are gone by now, so "README." is looked up as "README". A refusal may
        // leave *out half filled; it holds a usable path only on true.
        for (char c : p) {
            if (bad_name_char(c, wild_last && last)) return false;
        }
        out->parts.push_back(p);
    }
    return true;
}

// The entry of dir that name stands for: the exact name, else the first entry in byte
// order that equals it without regard to case. False when there is none.
bool lookup(const std::string& dir, const std::string& name, std::string* found) {
    // lstat does not follow links, so a dangling link is still found here and left for resolve to
    // judge. The exact spelling is tried first, which also saves reading the folder in the common
    // case.
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0) {
        *found = name;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (const dirent* e = readdir(d)) {
        // Taking the smallest name makes the choice independent of the order in which the folder
        // is read.
        if (same_text_nocase(name, e->d_name) && (!any || std::strcmp(e->d_name, found->c_str()) < 0)) {
            *found = e->d_name;
            any = true;
        }
    }
    closedir(d);
    return any;
}

// When exists is false, host is the path the name would have if it were created, with the existing
// parts in their host spelling.
struct Resolved {
    std::string host;
    bool exists = false;
    std::vector<std::string> names; // host names of the parts (as given where missing)
};

// Maps a parsed DOS path onto the host, refusing links that leave the drive.
bool resolve(const DosPath& path, Resolved* out) {
    // Walks the parts from the drive's canonical folder. It returns true for a missing name too,
    // so callers that need an existing one must test exists; false means no such drive or a
    // refused link.
    const Drive& drive = files_state.drives[path.drive];
    if (drive.canonical.empty()) return false;
    out->host = drive.canonical;
    out->exists = true;
    out->names.clear();
    for (const std::string& part : path.parts) {
        std::string found;
        if (out->exists && lookup(out->host, part, &found)) {
            const std::string next = (out->host == "/" ? "" : out->host) + "/" + found;
            struct stat st;
            if (lstat(next.c_str(), &st) != 0) return false;
            if (S_ISLNK(st.st_mode)) {
                // The link's final target is compared, so chains of links are covered. A dangling
                // link has no real path and is refused as well.
                const std::string target = real_path(next);
                if (target.empty() || !files_inside(target, drive.canonical, nullptr)) return false;
            }
            out->host = next;
            out->names.push_back(found);
        } else {
            // From the first missing part on, the rest is appended as given without looking. If a
            // parent is missing, the host call that tries to create the entry then fails.
            out->exists = false;
            out->host = (out->host == "/" ? "" : out->host) + "/" + part;
            out->names.push_back(part);
        }
    }
    return true;
}

bool resolve_name(const char* name, Resolved* out, DosPath* parsed = nullptr) {
    DosPath path;
    if (!files_parse(name, &path, false)) return false;
    if (!resolve(path, out)) return false;
    if (parsed) *parsed = path;
    return true;
}

// Ignores a negative descriptor, so callers can pass the result of open straight in and return it.
void track(int fd) {
    if (fd < 0) return;
    if (static_cast<size_t>(fd) >= files_state.handles.size()) files_state.handles.resize(fd + 1, false);
    files_state.handles[fd] = true;
}

bool tracked(int fd) {
    return fd >= 0 && static_cast<size_t>(fd) < files_state.handles.size() && files_state.handles[fd];
}

// A directory reports its directory bit alone. For the rest, read-only mirrors the owner's write
// bit; hidden and system are never set.
u8 attributes_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    u8 a = kAttrArchive;
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    return a;
}

bool fcb_char_ok(char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    // strchr also finds the terminating zero, hence the extra test against it.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// The 8.3 form of a pattern: '*' fills the rest of its field with '?'; parts too long are
// cut, as DOS does.
bool pattern_to_fcb(const std::string& pattern, char fcb[11]) {
    std::memset(fcb, ' ', 11);
    size_t i = 0;
    int n = 0;
    for (; i < pattern.size() && pattern[i] != '.'; ++i) {
        const char c = pattern[i];
        if (c == '*') {
            while (n < 8) fcb[n++] = '?';
        } else if (c == '?' || fcb_char_ok(c)) {
            // Characters beyond the field are checked but not stored. Text after a '*' is dropped
            // in the same way, because the field is already full.
            if (n < 8) fcb[n++] = files_upper(c);
        } else {
            return false;
        }
    }
    // An empty name field is allowed only before a dot, so ".TXT" is a pattern but "" is not.
    if (n == 0 && (i >= pattern.size() || pattern[i] != '.')) return false;
    if (i < pattern.size()) {
        ++i;
        // The extension starts at position 8 whatever the name's length. A second dot is not an
        // allowed character, so "A.B.C" is refused.
        n = 8;
        for (; i < pattern.size(); ++i) {
            const char c = pattern[i];
            if (c == '*') {
                while (n < 11) fcb[n++] = '?';
            } else if (c == '?' || fcb_char_ok(c)) {
                if (n < 11) fcb[n++] = files_upper(c);
            } else {
                return false;
            }
        }
    }
    return true;
}

// '?' also matches a padding blank, so "A?" finds both "A" and "AB".
bool fcb_match(const char* pattern, const char* fcb) {
    for (int i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != fcb[i]) return false;
    }
    return true;
}

void fill_entry(const char* name, const struct stat& st, FindEntry* entry) {
    std::memset(entry, 0, sizeof *entry);
    std::snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->attributes = attributes_of(st);
    // The entry has 32 bits for the length, so files of 4 GB and more report 0xFFFFFFFF.
    entry->length = S_ISDIR(st.st_mode) ? 0 : static_cast<u32>(std::min<u64>(st.st_size, 0xFFFFFFFFu));
    fat_date_time(st.st_mtime, &entry->fat_date, &entry->fat_time);
}

// With no parts this gives the root, "C:\"; otherwise no backslash follows the last part.
std::string dos_full_name(int drive, const std::vector<std::string>& names) {
    std::string out;
    out += static_cast<char>('A' + drive);
    out += ":\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += '\\';
        out += names[i];
    }
    return out;
}

// The next entry after state->last that the search takes, in byte order.
bool find_step(FindState* fs, FindEntry* entry) {
    // The state holds a DOS directory, a pattern and the last name returned, but no host resource,
    // so an abandoned search needs no closing. Each failure below clears active, after which every
    // further call returns false at once.
    if (!fs->active) return false;
    DosPath path;
    Resolved dir;
    if (!files_parse(fs->directory, &path, false) || !resolve(path, &dir) || !dir.exists) {
        fs->active = 0;
        return false;
    }
    const std::string& root = files_state.drives[path.drive].canonical;
    const u8 mask = fs->mask;
    // A search for the volume label alone finds nothing, since no drive has one.
    if (mask == kAttrVolume) {
        fs->active = 0;
        return false;
    }
    DIR* d = opendir(dir.host.c_str());
    if (!d) {
        fs->active = 0;
        return false;
    }
    std::string best;
    struct stat best_st {};
    bool any = false;
    while (const dirent* e = readdir(d)) {
        char fcb[11];
        std::string upper_name;
        const bool dots = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
        if (dots) {
            // The root has no "." and ".." entries, as in DOS.
            if (path.parts.empty()) continue;
            // Filled by hand because name_to_fcb refuses a name that starts with a dot.
            std::memset(fcb, ' ', 11);
            std::memcpy(fcb, e->d_name, std::strlen(e->d_name));
            upper_name = e->d_name;
        } else {
            // Host names that do not fit 8.3 are left out of searches, though they can still be
            // opened by name.
            if (!name_to_fcb(e->d_name, fcb)) continue;
            for (const char* p = e->d_name; *p; ++p) upper_name += files_upper(*p);
        }
        if (!fcb_match(fs->pattern, fcb)) continue;
        // Passes over everything up to the last name returned; an empty last marks the first step.
        if (std::strcmp(upper_name.c_str(), fs->last) <= 0 && fs->last[0] != '\0') continue;
        // Keeps the smallest name that remains. After "B.TXT", a folder of A.TXT, C.TXT and D.TXT
        // yields C.TXT. Names are compared in upper case, so two that differ only by case are
        // returned as one.
        if (any && upper_name >= best) continue;
        const std::string host = dir.host + "/" + e->d_name;
        struct stat st;
        if (lstat(host.c_str(), &st) != 0) continue;
        // Links follow the same rule as in resolve. stat then replaces the link's own data with
        // the target's, so type, length and date are those of the real file.
        if (S_ISLNK(st.st_mode)) {
            const std::string target = real_path(host);
            if (target.empty() || !files_inside(target, root, nullptr) || stat(host.c_str(), &st) != 0)
                continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        const u8 special = attributes_of(st) & (kAttrHidden | kAttrSystem | kAttrDirectory);
        // Plain files pass under any mask that gets here; a directory passes only if the mask asks
        // for directories.
        if (special & ~mask) continue;
        best = upper_name;
        best_st = st;
        any = true;
    }
    closedir(d);
    if (!any) {
        fs->active = 0;
        return false;
    }
    fill_entry(best.c_str(), best_st, entry);
    // This name is the whole position of the search. Entries added or removed between steps do not
    // disturb it.
    std::snprintf(fs->last, sizeof fs->last, "%s", best.c_str());
    return true;
}

} // namespace

void files_reset() {
    reset();
}

// Succeeds for a name that does not exist yet and gives the path it would have; false means a
// malformed name, a missing drive or a refused link.
bool dos_to_host(const char* dos_name, std::string* host_path) {
    Resolved r;
    if (!resolve_name(dos_name, &r)) return false;
    *host_path = r.host;
    return true;
}

// The reverse mapping. Each drive is tried under its folder as configured and under its resolved
// one, so either spelling of the host path is recognised.
bool host_to_dos(const char* host_path, std::string* dos_name) {
    ensure();
    if (!host_path || !*host_path) return false;
    const std::string abs = normal_absolute(host_path);
    int best_drive = -1;
    size_t best_length = 0;
    std::string best_rest;
    auto consider = [&](const std::string& path, const std::string& folder, int d) {
        std::string rest;
        // The longest matching folder wins, so where drives nest the innermost one names the file.
        if (files_inside(path, folder, &rest) && (best_drive < 0 || folder.size() > best_length)) {
            best_drive = d;
            best_length = folder.size();
            best_rest = rest;
        }
    };
    for (int d = 0; d < kDrives; ++d) {
        if (files_state.drives[d].canonical.empty()) continue;
        consider(abs, files_state.drives[d].folder, d);
        consider(abs, files_state.drives[d].canonical, d);
    }
    if (best_drive < 0) {
        // Last resort for a path that reaches a drive through links of its own. It can help only
        // if the path exists, since real_path gives nothing otherwise.
        const std::string canon = real_path(abs);
        if (!canon.empty()) {
            for (int d = 0; d < kDrives; ++d) consider(canon, files_state.drives[d].canonical, d);
        }
    }
    if (best_drive < 0) return false;
    *dos_name = dos_full_name(best_drive, split_host(best_rest));
    return true;
}

int drive_current() {
    ensure();
    return files_state.current;
}

bool drive_exists(int drive) {
    ensure();
    return drive >= 0 && drive < kDrives && !files_state.drives[drive].canonical.empty();
}

bool drive_set(int drive) {
    if (!drive_exists(drive)) return false;
    files_state.current = drive;
    return true;
}

std::string directory_current() {
    ensure();
    return dos_full_name(files_state.current, files_state.cwd[files_state.current]);
}

// Sets the directory of the drive named, which need not be the current one, and does not switch
// drives.
bool directory_change(const char* dos_name) {
    DosPath path;
    Resolved r;
    if (!files_parse(dos_name, &path, false) || !resolve(path, &r) || !r.exists) return false;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Stores the names as the host spells them, so directory_current shows the real case and not
    // what was typed.
    files_state.cwd[path.drive] = r.names;
    return true;
}

bool directory_create(const char* dos_name) {
    Resolved r;
    DosPath path;
    // No parts means the drive's root, which cannot be made; an existing entry of any kind is
    // refused too.
    if (!resolve_name(dos_name, &r, &path) || r.exists || path.parts.empty()) return false;
    return mkdir(r.host.c_str(), 0777) == 0;
}

bool directory_remove(const char* dos_name) {
    Resolved r;
    DosPath path;
    if (!resolve_name(dos_name, &r, &path) || !r.exists || path.parts.empty()) return false;
    // The current directory of the drive may not be removed, even when it is not the current
    // drive, since later relative names would have nowhere to start. Equal depth is tested first,
    // then each part.
    const std::vector<std::string>& cwd = files_state.cwd[path.drive];
    if (cwd.size() == r.names.size()) {
        bool same = true;
        for (size_t i = 0; i < cwd.size() && same; ++i) same = same_text_nocase(cwd[i], r.names[i].c_str());
        if (same) return false;
    }
    // rmdir fails on a folder that still has entries.
    return rmdir(r.host.c_str()) == 0;
}

bool file_status(const char* dos_name, FileStatus* status) {
    Resolved r;
    if (!resolve_name(dos_name, &r) || !r.exists) return false;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    status->attributes = attributes_of(st);
    status->length = S_ISDIR(st.st_mode) ? 0 : static_cast<u64>(st.st_size);
    fat_date_time(st.st_mtime, &status->fat_date, &status->fat_time);
    return true;
}

bool file_exists(const char* dos_name) {
    FileStatus st;
    return file_status(dos_name, &st);
}

bool file_same(const char* a, const char* b) {
    Resolved ra, rb;
    if (!resolve_name(a, &ra) || !resolve_name(b, &rb) || !ra.exists || !rb.exists) return false;
    struct stat sa, sb;
    if (stat(ra.host.c_str(), &sa) != 0 || stat(rb.host.c_str(), &sb) != 0) return false;
    // Device and inode identify the file itself, so different spellings, links and hard links to
    // one file compare as equal.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int file_create(const char* dos_name) {
    Resolved r;
    if (!resolve_name(dos_name, &r)) return -1;
    if (r.exists) {
        struct stat st;
        // An existing entry is truncated only if it is a plain file with its owner write bit set.
        // The bit is tested here because the host would let a privileged user open a read-only
        // file for writing.
        if (stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return -1;
    }
    const int fd = open(r.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    track(fd);
    return fd;
}

int file_open(const char* dos_name, Access access) {
    Resolved r;
    if (!resolve_name(dos_name, &r) || !r.exists) return -1;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // Applies the same read-only rule, but only to opening for writing.
    if (access == Access::read_write && !(st.st_mode & S_IWUSR)) return -1;
    const int fd = open(r.host.c_str(), (access == Access::read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    track(fd);
    return fd;
}

bool file_close(int handle) {
    if (!tracked(handle)) return false;
    // Dropped before close, whatever close returns, because the host may give the same number to
    // the next file opened.
    files_state.handles[handle] = false;
    return close(handle) == 0;
}

s64 file_seek(int handle, s64 offset, int origin) {
    if (!tracked(handle)) return -1;
    int whence;
    // Origins are DOS's own: 0 from the start, 1 from the current position, 2 from the end. Other
    // values fail without moving.
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    const off_t at = lseek(handle, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<s64>(at);
}

s64 file_tell(int handle) {
    return file_seek(handle, 0, 1);
}

s64 file_read(int handle, void* buffer, u64 count) {
    if (!tracked(handle)) return -1;
    u8* p = static_cast<u8*>(buffer);
    u64 done = 0;
    while (done < count) {
        // The host may move less than asked, so the loop goes on in pieces of at most 1 GB until
        // count is reached. A result below count means the end of the file.
        const size_t ask = static_cast<size_t>(std::min<u64>(count - done, 1u << 30));
        const ssize_t n = read(handle, p + done, ask);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes have arrived still returns -1, and the file position has
            // moved by then.
            return -1;
        }
        if (n == 0) break;
        done += static_cast<u64>(n);
    }
    return static_cast<s64>(done);
}

s64 file_write(int handle, const void* buffer, u64 count) {
    if (!tracked(handle)) return -1;
    const u8* p = static_cast<const u8*>(buffer);
    u64 done = 0;
    while (done < count) {
        const size_t ask = static_cast<size_t>(std::min<u64>(count - done, 1u << 30));
        const ssize_t n = write(handle, p + done, ask);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Unlike a read, a write that fails part way reports the bytes already written, as
            // when the disk fills up; -1 means that none were.
            return done ? static_cast<s64>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<u64>(n);
    }
    return static_cast<s64>(done);
}

bool file_flush(int handle) {
    return tracked(handle) && fsync(handle) == 0;
}

bool file_rename(const char* old_name, const char* new_name) {
    Resolved from, to;
    DosPath from_path, to_path;
    if (!resolve_name(old_name, &from, &from_path) || !from.exists) return false;
    if (!resolve_name(new_name, &to, &to_path) || to_path.parts.empty() || from_path.parts.empty())
        return false;
    // Renaming moves an entry within one drive only; across drives the caller has to copy.
    if (from_path.drive != to_path.drive) return false;
    std::string target = to.host;
    if (to.exists) {
        struct stat sa, sb;
        if (stat(from.host.c_str(), &sa) != 0 || stat(to.host.c_str(), &sb) != 0) return false;
        // An existing target is not overwritten. The exception is a target that is the source
        // itself, which happens when only the case of the name changes.
        if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino) return false;
        // The same entry in another case: take the new name as given.
        const size_t slash = to.host.rfind('/');
        // resolve returned the old spelling, since it matches without regard to case. To turn
        // "readme.txt" into "README.TXT", the last part is put back as the caller typed it.
        target = to.host.substr(0, slash + 1) + to_path.parts.back();
        if (target == from.host) return true;
    }
    return rename(from.host.c_str(), target.c_str()) == 0;
}

bool file_delete(const char* dos_name) {
    Resolved r;
    if (!resolve_name(dos_name, &r) || !r.exists) return false;
    struct stat st;
    // The host decides deletion by the folder's permissions, so the file's own read-only state has
    // to be checked here to act as DOS does.
    if (stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return false;
    return unlink(r.host.c_str()) == 0;
}

bool name_to_fcb(const char* name, char fcb[11]) {
    // Stricter than pattern_to_fcb: a name that is too long is refused, not cut. "Readme.txt"
    // gives "README  TXT", while "a.b.c", ".cfg" and "NAME." fail.
    std::memset(fcb, ' ', 11);
    if (!name) return false;
    int n = 0;
    const char* p = name;
    for (; *p && *p != '.'; ++p) {
        if (n == 8 || !fcb_char_ok(*p)) return false;
        fcb[n++] = files_upper(*p);
    }
    if (n == 0) return false;
    if (*p == '.') {
        ++p;
        if (!*p) return false;
        n = 8;
        for (; *p; ++p) {
            if (n == 11 || !fcb_char_ok(*p)) return false;
            fcb[n++] = files_upper(*p);
        }
    }
    return true;
}

void fat_date_time(s64 seconds, u16* fat_date, u16* fat_time) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    if (!localtime_r(&t, &tm)) {
        *fat_date = (0 << 9) | (1 << 5) | 1;
        *fat_time = 0;
        return;
    }
    int year = tm.tm_year + 1900;
    // A FAT date counts years from 1980 in seven bits. Earlier times, and ones that cannot be
    // converted, become 1 January 1980 at midnight; later than 2107 becomes the last moment the
    // format can hold.
    if (year < 1980) {
        *fat_date = (0 << 9) | (1 << 5) | 1;
        *fat_time = 0;
        return;
    }
    if (year > 2107) {
        *fat_date = static_cast<u16>((127 << 9) | (12 << 5) | 31);
        *fat_time = static_cast<u16>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *fat_date = static_cast<u16>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // A leap second of 60 counts as 59, so the two-second field ends at 29. As an example,
    // 14:30:20 is 14 * 2048 + 30 * 32 + 10 = 29642, and 5 March 2026 is 46 * 512 + 3 * 32 + 5 =
    // 23653.
    const int second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    *fat_time = static_cast<u16>((tm.tm_hour << 11) | (tm.tm_min << 5) | (second / 2));
}

bool find_first(const char* pattern, u32 mask, FindState* fs, FindEntry* entry) {
    // A zeroed state is an inactive one, so after any early return below find_next simply reports
    // no more entries.
    std::memset(fs, 0, sizeof *fs);
    DosPath path;
    if (!files_parse(pattern, &path, true) || path.parts.empty()) return false;
    // The last part is the pattern and the parts before it are the folder. The current directory
    // has already been joined in, so a bare "*.*" searches there.
    const std::string last = path.parts.back();
    path.parts.pop_back();
    for (const std::string& p : path.parts) {
        if (p.find_first_of("*?") != std::string::npos) return false;
    }
    Resolved dir;
    if (!resolve(path, &dir) || !dir.exists) return false;
    struct stat st;
    if (stat(dir.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!pattern_to_fcb(last, fs->pattern)) return false;
    fs->pattern[11] = '\0';
    // The folder is saved as a full name with its drive, so changing drive or directory between
    // steps does not redirect the search.
    const std::string full = dos_full_name(path.drive, dir.names);
    // A folder name too long for the state is refused, since a cut one would name a different
    // folder.
    if (full.size() >= sizeof fs->directory) return false;
    std::memcpy(fs->directory, full.c_str(), full.size() + 1);
    fs->mask = static_cast<u8>(mask);
    fs->active = 1;
    return find_step(fs, entry);
}

bool find_next(FindState* fs, FindEntry* entry) {
    ensure();
    // The state comes back from the caller, so both strings are ended inside their buffers before
    // they are read as text.
    fs->directory[sizeof fs->directory - 1] = '\0';
    fs->last[sizeof fs->last - 1] = '\0';
    return find_step(fs, entry);
}

} // namespace platform
