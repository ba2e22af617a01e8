/*
 * Reads a small text file into a list of keys with string values and answers lookups from memory.
 * The first call that needs the file loads it, into a separate list that is taken over only when
 * the whole text is accepted. Opening a key hands out a number that stands for a slot in the open
 * list; a query goes from that slot to the key and compares its values one by one. All of it is
 * kept in registry_state until registry_reset.
 */
#include "platform/registry.h"

#include "platform/settings.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr size_t kMaxFileBytes = 1u << 20;
constexpr size_t kMaxLine = 32768;
constexpr size_t kMaxKeyPath = 255;
constexpr size_t kMaxValueName = 255;
constexpr size_t kMaxValueText = 16383;
constexpr size_t kMaxEntries = 4096;

struct Value {
    std::string name; // upper case
    std::string text;
};

struct Key {
    std::string path; // "HKEY_LOCAL_MACHINE\SOFTWARE\..." in upper case
    std::vector<Value> values;
};

struct RegistryState {
    bool loaded = false;
    std::string file;
    std::string error;
    std::vector<Key> keys;
    std::vector<int> open; // key index by handle - 1; -1 once closed (or the key of a prefix: -2)
};

RegistryState registry_state;

// Changes only a to z, so bytes outside ASCII stay as they are and the result does not depend on
// the locale.
std::string registry_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const char* root_name(RegistryRoot root) {
    return root == RegistryRoot::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// A key path checked and put in upper case: no empty part, no leading or trailing
// separator, within the length bound.
bool normal_key_path(const std::string& path, std::string* out) {
    // The bound counts the root name too: HKEY_LOCAL_MACHINE and its separator take 19 characters,
    // which leaves 236 for the rest.
    if (path.empty() || path.size() > kMaxKeyPath) return false;
    if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string::npos) return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    *out = registry_upper(path);
    return true;
}

bool registry_parse(const std::string& text, std::vector<Key>* keys, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    size_t entries = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    Key* current = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        if (line.size() > kMaxLine) return fail("line too long");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#' || line[first] == ';') continue;
        // Key lines and values share this count, repeated ones included; blank and comment lines
        // were skipped above.
        if (++entries > kMaxEntries) return fail("too many entries");
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string::npos || line.find_first_not_of(" \t", close + 1) != std::string::npos)
                return fail("a key is written [ROOT\\path]");
            std::string path;
            if (!normal_key_path(line.substr(1, close - 1), &path)) return fail("bad key path");
            const size_t slash = path.find('\\');
            const std::string root = path.substr(0, slash);
            if (root != "HKEY_LOCAL_MACHINE" && root != "HKEY_CURRENT_USER")
                return fail("unknown root '" + root + "'");
            // A key named again goes on with its earlier entry, so its values end up in one place.
            // The pointer is set anew for each key line, because push_back may move the elements
            // it pointed to.
            current = nullptr;
            for (Key& k : *keys)
                if (k.path == path) current = &k;
            if (!current) {
                keys->push_back(Key{path, {}});
                current = &keys->back();
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return fail("neither a key nor name=text");
        if (!current) return fail("a value before the first key");
        if (equals > kMaxValueName) return fail("value name too long");
        // For name=text the line has 9 characters and '=' stands at 4, so the length is 9 - 4 - 1
        // = 4.
        const size_t length = line.size() - equals - 1;
        if (length > kMaxValueText) return fail("value too long");
        const std::string name = registry_upper(line.substr(0, equals));
        std::string value = line.substr(equals + 1);
        // Readers get the text as a C string, which a NUL inside would cut short.
        if (value.find('\0') != std::string::npos) return fail("NUL in a value");
        bool replaced = false;
        // The last line for a name wins, but the value keeps its first position.
        for (Value& v : current->values) {
            if (v.name == name) {
                v.text = value;
                replaced = true;
            }
        }
        if (!replaced) current->values.push_back(Value{name, std::move(value)});
    }
    return true;
}

void load() {
    if (registry_state.loaded) return;
    // Set before reading, so a missing or refused file is not tried again until registry_reset.
    registry_state.loaded = true;
    registry_state.file = setting_text("REGISTRY");
    if (registry_state.file.empty()) {
        const std::string root = setting_text("ROOT");
        registry_state.file = root.empty() ? std::string("REGISTRY.TXT") : root + "/REGISTRY.TXT";
    }
    std::ifstream f(registry_state.file, std::ios::binary);
    if (!f) return; // no file: an empty registry
    std::string text;
    // One byte more than allowed is asked for: a file over the bound then shows up as 1048577
    // bytes, without the rest of it being read.
    text.resize(kMaxFileBytes + 1);
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(f.gcount()));
    std::vector<Key> keys;
    std::string error;
    if (text.size() > kMaxFileBytes)
        error = "larger than 1 MB";
    else if (!registry_parse(text, &keys, &error))
        keys.clear();
    if (!error.empty()) {
        registry_state.error = registry_state.file + ": " + error;
        std::fprintf(stderr, "registry: %s\n", registry_state.error.c_str());
        return;
    }
    registry_state.keys = std::move(keys);
}

} // namespace

long registry_open_key(RegistryRoot root, const char* subkey, RegistryKey* key) {
    load();
    if (!subkey || !key) return kRegistryNotFound;
    std::string path;
    // An empty subkey names the root itself, without the trailing separator that normal_key_path
    // would refuse.
    const std::string full = std::string(root_name(root)) + (*subkey ? "\\" : "") + subkey;
    if (!normal_key_path(full, &path)) return kRegistryNotFound;
    // A key counts as below the path only when a separator follows the common part: SOFTWARE does
    // not make SOFT exist.
    int found = -1;
    bool below = false;
    for (size_t i = 0; i < registry_state.keys.size(); ++i) {
        const std::string& k = registry_state.keys[i].path;
        if (k == path) found = static_cast<int>(i);
        else if (k.size() > path.size() && k.compare(0, path.size(), path) == 0 && k[path.size()] == '\\')
            below = true;
    }
    if (found < 0 && !below) return kRegistryNotFound;
    // The handle is the slot's number counted from 1, so 0 is never a handle. Slots are not used
    // again before registry_reset, and a closed handle stays refused.
    registry_state.open.push_back(found >= 0 ? found : -2);
    *key = static_cast<RegistryKey>(registry_state.open.size());
    return kRegistryOk;
}

void registry_close_key(RegistryKey key) {
    if (key >= 1 && static_cast<size_t>(key) <= registry_state.open.size()) registry_state.open[key - 1] = -1;
}

long registry_query_string(RegistryKey key, const char* name, char* buffer, u32* size) {
    load();
    if (key < 1 || static_cast<size_t>(key) > registry_state.open.size() || !name || !size)
        return kRegistryNotFound;
    const int index = registry_state.open[key - 1];
    if (index == -1) return kRegistryNotFound;
    if (index < 0) return kRegistryNotFound; // a key that only holds other keys has no values
    const std::string wanted = registry_upper(name);
    for (const Value& v : registry_state.keys[index].values) {
        if (v.name != wanted) continue;
        const u32 needed = static_cast<u32>(v.text.size() + 1);
        if (!buffer) {
            *size = needed;
            return kRegistryOk;
        }
        // Nothing is copied in part: a text of 4 characters needs 5 bytes, so with room for 4 the
        // caller gets the 5 back and can ask again.
        if (*size < needed) {
            *size = needed;
            return kRegistryMoreData;
        }
        std::memcpy(buffer, v.text.c_str(), needed);
        *size = needed;
        return kRegistryOk;
    }
    return kRegistryNotFound;
}

std::string registry_file() {
    load();
    return registry_state.file;
}

std::string registry_error() {
    load();
    return registry_state.error;
}

void registry_reset() {
    registry_state = RegistryState{};
}

} // namespace platform
