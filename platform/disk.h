// The disk as the installer asks about it: a drive's free space in DOS's own answer, and
// the disk cache that DOS machines may run (on this machine there is never one).
//
// Free space. DOS answers in 16-bit words: sectors per cluster, available clusters, bytes
// per sector and total clusters. This layer answers with 512-byte sectors and 64 sectors
// a cluster (32 KB), the free and total clusters of the host file system that holds the
// drive's folder, each capped at 65535 (so at most about 2 GB, as DOS reported).
// VORLAK_DISK_FREE_KB=N makes every drive report N kilobytes free (rounded down to whole
// clusters), for trying a full disk.
#pragma once

#include "base/types.h"

namespace platform {

struct DiskFree {
    u16 sectors_per_cluster;
    u16 available_clusters;
    u16 bytes_per_sector;
    u16 total_clusters;
};

// Drive 1 = A, 2 = B, 3 = C ... (0 = the current drive). False when the drive has no
// folder (DOS's answer 0xFFFF).
bool disk_free_space(int drive, DiskFree* out);

// The disk cache: its presence test answers no, and a flush does nothing.
bool disk_cache_present();
void disk_cache_flush();

// Gives the file `to` the permission bits of `from` (a copied program stays a program);
// false when either cannot be reached.
bool file_keep_mode(const char* from, const char* to);

} // namespace platform
