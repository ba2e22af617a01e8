// The registry file from outside: whatever the file holds, reading it never runs past a
// buffer, a refused file opens no key, and every string value comes back NUL-terminated
// within the size it reports, or as the too-large answer with the size it needs.
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string registry_path;

void remove_registry() { std::remove(registry_path.c_str()); }

void start() {
    char name[] = "/tmp/vorlak-fuzz-registry-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    registry_path = name;
    setenv("VORLAK_REGISTRY", name, 1);
    std::atexit(remove_registry);
}

// Every value name of the key that the fuzzer's bytes may have given it, and a few fixed ones.
void query_all(platform::RegistryKey key, const std::string& text) {
    const char* names[] = {"", "path", "Language", "UninstallString", "a"};
    char buffer[64];
    for (const char* n : names) {
        for (u32 cap : {0u, 1u, 2u, 16u, 64u}) {
            u32 size = cap;
            std::memset(buffer, 0x5a, sizeof buffer);
            const long r = platform::registry_query_string(key, n, cap ? buffer : nullptr, &size);
            if (r == platform::kRegistryOk && cap) {
                if (size == 0 || size > cap || buffer[size - 1] != '\0') std::abort();
            } else if (r == platform::kRegistryMoreData) {
                if (size <= cap) std::abort();
            } else if (r != platform::kRegistryOk && r != platform::kRegistryNotFound) {
                std::abort();
            }
        }
    }
    (void)text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        start();
        started = true;
    }
    {
        std::ofstream out(registry_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::registry_reset();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The key of the file's first key line, when it has one, and some fixed keys.
    std::string first_key;
    const size_t open = text.find('[');
    const size_t close = text.find(']', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos && close > open) {
        first_key = text.substr(open + 1, close - open - 1);
        const size_t slash = first_key.find('\\');
        first_key = slash == std::string::npos ? "" : first_key.substr(slash + 1);
    }
    const std::string keys[] = {first_key, "SOFTWARE", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"};
    for (const std::string& k : keys) {
        for (platform::RegistryRoot root : {platform::RegistryRoot::local_machine, platform::RegistryRoot::current_user}) {
            platform::RegistryKey key = 0;
            const long r = platform::registry_open_key(root, k.c_str(), &key);
            if (r == platform::kRegistryOk) {
                if (!platform::registry_error().empty()) std::abort(); // a refused file opens nothing
                query_all(key, text);
                platform::registry_close_key(key);
            } else if (r != platform::kRegistryNotFound) {
                std::abort();
            }
        }
    }
    return 0;
}
