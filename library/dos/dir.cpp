// The file operations that need nothing but the platform: existence, rename, delete and
// the directories. They sit apart from the loaders so that the log, which deletes its
// file, pulls in no more than this.
#include "library/dos/files.h"

#include <cstring>
#include <string>

s32 ZtFileExists(const char* name) {
    return platform::file_exists(name) ? 1 : 0;
}

s32 ZtFileRename(const char* old_name, const char* new_name) {
    return platform::file_rename(old_name, new_name) ? 1 : -1;
}

s32 ZtFileDelete(const char* name) {
    return platform::file_delete(name) ? 1 : -1;
}

s32 ZtDirectoryChange(const char* directory) {
    return platform::directory_change(directory) ? 1 : -1;
}
s32 ZtDirectoryCreate(const char* directory) {
    return platform::directory_create(directory) ? 1 : -1;
}
s32 ZtDirectoryRemove(const char* directory) {
    return platform::directory_remove(directory) ? 1 : -1;
}

s32 ZtDirectoryCurrent(char* output, u32 size) {
    if (!output) return -1;
    std::string current = platform::directory_current();
    if (current.size() >= 2 && current[1] == ':') current.erase(0, 2);
    if (!current.empty() && current.back() == '\\') current.pop_back();
    if (current.size() + 1 > size) return -1;
    std::memcpy(output, current.c_str(), current.size() + 1);
    return 1;
}

s32 ZtDirectoryExists(const char* name) {
    platform::FileStatus st;
    return platform::file_status(name, &st) && (st.attributes & platform::kAttrDirectory) ? 1 : 0;
}
