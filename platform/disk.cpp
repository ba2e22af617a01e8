/*
 * Answers a drive's free space from statvfs on the host folder behind it, scaled to fixed 32 KB
 * clusters, and copies permission bits between files. Names reach the host through dos_to_host.
 */
#include "platform/disk.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform {

namespace {
constexpr u16 kSectorBytes = 512;
constexpr u16 kClusterSectors = 64;
constexpr u64 kClusterBytes = u64{kSectorBytes} * kClusterSectors;

// Rounds down and caps: 100 KB gives 3 clusters, and 2 GB, which would be 65536, gives 65535.
u16 clusters(u64 bytes) {
    return static_cast<u16>(std::min<u64>(bytes / kClusterBytes, 0xFFFF));
}
} // namespace

bool disk_free_space(int drive, DiskFree* out) {
    // Converts to a zero-based letter, so 3 becomes 2, drive C.
    const int index = drive == 0 ? drive_current() : drive - 1;
    if (index < 0 || index > 25 || !drive_exists(index)) return false;
    const char root[4] = {static_cast<char>('A' + index), ':', '\\', 0};
    std::string host;
    if (!dos_to_host(root, &host)) return false;
    struct statvfs fs {};
    if (::statvfs(host.c_str(), &fs) != 0) return false;
    const u64 total = u64{fs.f_blocks} * fs.f_frsize;
    u64 available = u64{fs.f_bavail} * fs.f_frsize;
    if (const char* forced = std::getenv("VORLAK_DISK_FREE_KB"); forced && *forced)
        available = std::strtoull(forced, nullptr, 10) * 1024;
    out->sectors_per_cluster = kClusterSectors;
    out->bytes_per_sector = kSectorBytes;
    out->available_clusters = clusters(available);
    // A forced free figure may exceed the real size; the total is raised so that free never
    // exceeds it.
    out->total_clusters = clusters(std::max(total, available));
    return true;
}

bool disk_cache_present() {
    return false;
}

void disk_cache_flush() {}

bool file_keep_mode(const char* from, const char* to) {
    std::string a, b;
    struct stat s {};
    if (!dos_to_host(from, &a) || !dos_to_host(to, &b) || ::stat(a.c_str(), &s) != 0) return false;
    // The mask keeps the permission bits and drops the file type.
    return ::chmod(b.c_str(), s.st_mode & 07777) == 0;
}

} // namespace platform
