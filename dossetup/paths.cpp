/*
 * Builds DOS paths in fixed buffers and refuses a path that does not fit instead of cutting it.
 * path_join does the length check, and path_in_folder goes through it for the folder and again for
 * each further part. path_parent_folder only shortens a path, so it checks its own copy.
 */
#include "dossetup/paths.h"

#include <cstring>

s32 path_join(char* out, size_t size, std::initializer_list<const char*> parts) {
    if (!out || size == 0) return 0;
    size_t length = 0;
    for (const char* p : parts) {
        const size_t n = p ? std::strlen(p) : 0;
        // The >= keeps a byte for the NUL: a size of 4 takes three characters.
        if (length + n >= size) {
            out[0] = 0;
            return 0;
        }
        if (n) std::memcpy(out + length, p, n);
        length += n;
    }
    out[length] = 0;
    return 1;
}

s32 path_in_folder(char* out, size_t size, const char* folder, std::initializer_list<const char*> rest) {
    char base[kPathSize * 2];
    const size_t n = folder ? std::strlen(folder) : 0;
    const bool separated = n == 0 || folder[n - 1] == '\\' || folder[n - 1] == '/';
    if (!path_join(base, sizeof base, {folder, separated ? "" : "\\"})) {
        out[0] = 0;
        return 0;
    }
    if (!path_join(out, size, {base})) return 0;
    size_t length = std::strlen(out);
    for (const char* p : rest) {
        // After a successful join length is below size, so the space left cannot wrap.
        if (!path_join(out + length, size - length, {p})) {
            out[0] = 0;
            return 0;
        }
        length = std::strlen(out);
    }
    return 1;
}

s32 path_parent_folder(const char* path, char* out, size_t size) {
    if (!path || !out || size == 0) return 0;
    // "C:\GAMES\" loses its last backslash, then its name, which leaves n = 3 and "C:\".
    size_t n = std::strlen(path);
    while (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/')) --n;
    while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/' && path[n - 1] != ':') --n;
    // Nothing above: a bare name, or a drive's root.
    if (n == 0 || path[n - 1] == ':') {
        out[0] = 0;
        return 0;
    }
    if (n >= size) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, path, n);
    out[n] = 0;
    if (out[n - 1] == '/') out[n - 1] = '\\';
    return 1;
}
