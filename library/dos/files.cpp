/*
 * Wraps the platform's 64-bit file services in 32-bit results, where a negative value means
 * failure, and builds whole-file work on top of them. Load, save, length and copy each open and
 * close their own handles through ZtFileOpen and ZtFileClose, while search and the plain read,
 * write and seek calls work on a handle the caller keeps open. Loading goes through loaded_length
 * first, so the size is checked against the buffer before a byte is stored there.
 */
#include "library/dos/files.h"

#include "library/general/log.h"
#include "library/general/rnc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr s64 kMaxS32 = 0x7FFFFFFF;

// Narrows a 64-bit position or count. Anything past 0x7FFFFFFF becomes -1, since a plain cast
// could turn it into some other negative or a wrong small number.
s32 position_result(s64 at) {
    return (at < 0 || at > kMaxS32) ? -1 : static_cast<s32>(at);
}

void fill_find(ZkFileFind* find, const platform::FindEntry& e) {
    std::snprintf(find->name, sizeof find->name, "%s", e.name);
    std::snprintf(find->short_name, sizeof find->short_name, "%s", e.name);
    find->attributes = static_cast<s8>(e.attributes);
    find->length = e.length;
    find->creation_date = ZkDate{};
    find->creation_time = ZkTime{};
    // A FAT date packs the day in bits 0 to 4, the month in bits 5 to 8 and the years since 1980
    // above them: 0x2CA5 gives day 5, month 5, year 2002.
    find->write_date.day = static_cast<u8>(e.fat_date & 0x1F);
    find->write_date.month = static_cast<u8>((e.fat_date >> 5) & 0x0F);
    find->write_date.year = static_cast<u16>(1980 + (e.fat_date >> 9));
    find->write_date.weekday = 0;
    find->write_time.hour = static_cast<u8>(e.fat_time >> 11);
    find->write_time.minute = static_cast<u8>((e.fat_time >> 5) & 0x3F);
    // FAT time counts seconds in steps of two, so the result is even.
    find->write_time.second = static_cast<u8>(2 * (e.fat_time & 0x1F));
    find->write_time.hundredths = 0;
}

inline u8 upper(u8 c) {
    return (c >= 'a' && c <= 'z') ? static_cast<u8>(c - 'a' + 'A') : c;
}

} // namespace

s32 ZtFileOpen(const char* name, u8 mode) {
    if (mode > kZtFileRead) return -1;
    if (!platform::file_exists(name)) {
        if (mode == kZtFileRead) return -1;
        // A missing file opened for reading and writing takes the same path as a new one: it is
        // created, closed and then opened again below with the access asked for.
        mode = kZtFileNew;
    }
    if (mode == kZtFileNew) {
        const int created = platform::file_create(name);
        if (created < 0) return -1;
        platform::file_close(created);
    }
    return platform::file_open(name,
                               mode == kZtFileRead ? platform::Access::read : platform::Access::read_write);
}

s32 ZtFileClose(s32 handle) {
    return platform::file_close(handle) ? 1 : -1;
}

s32 ZtFileSeek(s32 handle, s32 offset, u8 origin) {
    if (origin > kZtSeekEnd) return -1;
    return position_result(platform::file_seek(handle, offset, origin));
}

s32 ZtFilePosition(s32 handle) {
    return position_result(platform::file_tell(handle));
}

s32 ZtFileRead(s32 handle, void* buffer, s32 count) {
    if (count < 0 || (!buffer && count > 0)) return -1;
    return position_result(platform::file_read(handle, buffer, static_cast<u64>(count)));
}

s32 ZtFileWrite(s32 handle, const void* buffer, u32 count) {
    if (count > kMaxS32 || (!buffer && count > 0)) return -1;
    return position_result(platform::file_write(handle, buffer, count));
}

s32 ZtFileLength(const char* name) {
    const s32 h = ZtFileOpen(name, kZtFileRead);
    if (h < 0) return -1;
    // The end position is the length, so a file too long for an s32 gives -1 here.
    const s32 length = ZtFileSeek(h, 0, kZtSeekEnd);
    ZtFileClose(h);
    return length;
}

s32 ZtFileFindFirst(const char* pattern, ZkFileFind* find, u32 attributes) {
    if (!find) return -1;
    platform::FindEntry e;
    // The state of the search is kept in the caller's record, so ZtFileFindNext must get the same
    // record, with its search member untouched.
    if (!platform::find_first(pattern, attributes, &find->search, &e)) return -1;
    fill_find(find, e);
    return 1;
}

s32 ZtFileFindNext(ZkFileFind* find) {
    if (!find) return -1;
    platform::FindEntry e;
    if (!platform::find_next(&find->search, &e)) return -1;
    fill_find(find, e);
    return 1;
}

namespace {

// The length the file has once loaded, and whether it counts as packed: it begins with
// "RNC", 1 and holds the 8 bytes up to its unpacked length. -1 when it cannot be read.
s32 loaded_length(const char* name, bool* packed) {
    *packed = false;
    const s32 h = ZtFileOpen(name, kZtFileRead);
    if (h < 0) return -1;
    u8 head[8];
    const s32 n = ZtFileRead(h, head, sizeof head);
    ZtFileClose(h);
    if (n < 0) return -1;
    if (RncIsPacked(head, static_cast<u32>(n))) {
        *packed = true;
        // The unpacked length is stored high byte first: 00 01 00 00 is 65536. A length over the
        // s32 range is refused, as it would read as a negative result.
        const u32 unpacked = (static_cast<u32>(head[4]) << 24) | (static_cast<u32>(head[5]) << 16) |
                             (static_cast<u32>(head[6]) << 8) | head[7];
        return unpacked > kMaxS32 ? -1 : static_cast<s32>(unpacked);
    }
    return ZtFileLength(name);
}

} // namespace

s32 ZtFileLengthRnc(const char* name) {
    bool packed;
    return loaded_length(name, &packed);
}

s32 ZtFileLoadAtBounded(const char* name, void* buffer, u32 capacity) {
    bool packed;
    const s32 length = loaded_length(name, &packed);
    if (length < 0) return -1;
    if (static_cast<u32>(length) > capacity || (!buffer && length > 0)) return -1;
    auto refuse = [name] {
        ZtErrorLog("ERROR decompressing %s\n", name);
        return -1;
    };
    // The loader reads at most the unpacked length: a packed file that claims less than its
    // own header cannot be whole in the buffer, and is never taken for a plain one.
    if (packed && length < static_cast<s32>(kRncHeaderSize)) return refuse();
    const s32 h = ZtFileOpen(name, kZtFileRead);
    if (h < 0) return -1;
    // For a plain file length is the whole file. For a packed one it is the unpacked length, which
    // the check above has already held to the capacity.
    const s32 n = ZtFileRead(h, buffer, length);
    ZtFileClose(h);
    if (n < 0) return -1;
    // A packed file whose data is shorter than its header says is refused by the unpacker.
    const s32 unpacked = UnpackM1(buffer, static_cast<u32>(n), buffer, capacity);
    if (unpacked < 0 || (packed && unpacked == 0)) return refuse();
    return unpacked == 0 ? n : unpacked;
}

s32 ZtFileSaveAt(const char* name, const void* buffer, s32 length) {
    if (length < 0) return -1;
    const s32 h = ZtFileOpen(name, kZtFileNew);
    if (h < 0) return -1;
    const s32 written = ZtFileWrite(h, buffer, static_cast<u32>(length));
    ZtFileClose(h);
    // The count comes straight from ZtFileWrite, so a caller that needs the whole buffer written
    // compares it with length.
    return written;
}

s32 ZtFileStringSearch(s32 handle, const char* string, u8* buffer, s32 buffer_length, u32 flags) {
    // The pattern has at most 129 bytes with its line feed, so at most 128 are carried over
    // between reads and a buffer of 256 has room for new data each time.
    if (!buffer || buffer_length < 256) return -3;
    if (!string) return -4;
    const size_t string_length = std::strlen(string);
    if (string_length > 128) return -4;
    const s32 start = ZtFilePosition(handle);
    if (start < 0) return -1;
    const bool line = (flags & kZtSearchLineStart) != 0;
    const bool nocase = (flags & kZtSearchIgnoreCase) != 0;
    u8 pattern[130];
    s32 m = 0;
    if (line) pattern[m++] = '\n';
    for (size_t i = 0; i < string_length; ++i) pattern[m++] = static_cast<u8>(string[i]);
    if (nocase) {
        for (s32 i = 0; i < m; ++i) pattern[i] = upper(pattern[i]);
    }
    // The file offset of buffer[0], counted from start.
    s64 dropped = 0;
    s32 held = 0;
    if (line && start == 0) {
        // The file's first line begins at its start.
        buffer[0] = '\n';
        held = 1;
        // The line feed put in by hand stands one place before the file's first byte. A match on
        // it gives 0 - 1 + 0 + 1 = 0, the true start of the string.
        dropped = -1;
    }
    s64 result = -2;
    s32 n = ZtFileRead(handle, buffer + held, buffer_length - held);
    if (n >= 0) {
        held += n;
        while (held >= m) {
            for (s32 i = 0; i + m <= held; ++i) {
                s32 k = 0;
                if (nocase) {
                    while (k < m && upper(buffer[i + k]) == pattern[k]) ++k;
                } else {
                    while (k < m && buffer[i + k] == pattern[k]) ++k;
                }
                if (k == m) {
                    // The added 1 steps over the line feed that belongs to the pattern but not to
                    // the string. An empty string without the line flag matches at once and gives
                    // start.
                    result = start + dropped + i + (line ? 1 : 0);
                    break;
                }
            }
            if (result != -2) break;
            // The last m - 1 bytes stay, since a match may begin in them and end in the next
            // block. With "DATA" and 256 bytes held, 3 are kept and dropped grows by 253.
            const s32 keep = m > 0 ? m - 1 : 0;
            std::memmove(buffer, buffer + held - keep, static_cast<size_t>(keep));
            dropped += held - keep;
            held = keep;
            n = ZtFileRead(handle, buffer + keep, buffer_length - keep);
            if (n <= 0) break;
            held += n;
        }
    }
    // The caller's position is put back whether or not the string was found; if that fails, even a
    // found position is given up for -1.
    if (ZtFileSeek(handle, start, kZtSeekStart) < 0) return -1;
    if (n < 0) return -1;
    return static_cast<s32>(result);
}

s32 ZtFileMakeFullPath(s32 from_current, const char* directory, const char* file_name, char* output,
                       u32 size) {
    if (!output || !file_name || size == 0) return -1;
    output[0] = '\0';
    size_t length = 0;
    if (from_current) {
        // Two bytes are held back for the backslash and the terminator. At the root the current
        // directory is empty, so the path begins with a single backslash.
        if (size < 2 || ZtDirectoryCurrent(output, size - 2) != 1) return -1;
        length = std::strlen(output);
        output[length++] = '\\';
        output[length] = '\0';
    }
    if (directory && *directory) {
        const size_t d = std::strlen(directory);
        // size is tested first because size - 2 would wrap round to a huge unsigned value. The
        // margin leaves room for a backslash and the terminator.
        if (size < 2 || length + d >= size - 2) return -1;
        std::memcpy(output + length, directory, d);
        length += d;
        if (output[length - 1] != '\\') output[length++] = '\\';
        output[length] = '\0';
    }
    const size_t f = std::strlen(file_name);
    if (length + f >= size) return -1;
    std::memcpy(output + length, file_name, f + 1);
    return 1;
}

s32 ZtFileCopy(const char* source, const char* destination) {
    // This must come before the destination is opened: kZtFileNew empties the file, which would
    // destroy the source if both names were one file.
    if (platform::file_same(source, destination)) return -1;
    const s32 length = ZtFileLength(source);
    if (length < 0) return -1;
    const s32 in = ZtFileOpen(source, kZtFileRead);
    if (in < 0) return -1;
    const s32 out = ZtFileOpen(destination, kZtFileNew);
    if (out < 0) {
        ZtFileClose(in);
        return -1;
    }
    u8 block[1024];
    s32 left = length;
    while (left > 0) {
        // A file of 2500 bytes goes in blocks of 1024, 1024 and 452. As the length was taken
        // beforehand, a read that returns less than asked is a failure, not the end of the file.
        const s32 ask = std::min<s32>(left, sizeof block);
        const s32 got = ZtFileRead(in, block, ask);
        if (got != ask || ZtFileWrite(out, block, static_cast<u32>(got)) != got) {
            ZtFileClose(in);
            ZtFileClose(out);
            return -1;
        }
        left -= ask;
    }
    ZtFileClose(in);
    ZtFileClose(out);
    return 1;
}
