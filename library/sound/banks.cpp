// Sound banks: the sample banks of SOUND.DAT, one bank of the current sound type at a
// time in two buffers (data and directory).
#include "library/dos/memory.h"
#include "library/sound/sound_state.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps one sample bank in memory: a data buffer and a directory of 32-byte entries that point
// into it. sound_bank_alloc sizes both buffers for one sound type from the end of SOUND.DAT and
// must come before sound_load_bank, which finds a bank through the file's table and fills them.
// sound_bank_sample_image then turns a directory entry into an address. They share the one bank
// record, and loading also depends on the flags in snd.
constexpr u16 kTypeOrder[9] = {1644, 1640, 1622, 1620, 1611, 1610, 822, 811, 800};
constexpr u32 kBanksNone = 0xFFFFFFFFu;

struct SoundBankState {
    char path[160] = "";
    u8* data = nullptr;
    u8* directory = nullptr;
    // Usable capacity, without the 256 extra bytes allocated; loaded_data_size is the part the
    // current bank fills.
    u32 data_size = 0;
    u32 directory_size = 0;
    u32 loaded_data_size = 0;
    u32 directory_end = 0; // bytes of the directory in use
    u16 sample_count = 0;
    s8 current = -1;
} bank;

// The index picks the type's place in three file tables, so kTypeOrder must keep the file's order:
// 1610 gives 5, hence trailer byte 40, count byte 10 and record byte 80.
int type_index(u16 type) {
    for (int i = 0; i < 9; ++i)
        if (kTypeOrder[i] == type) return i;
    return -1;
}

u32 banks_le32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// Reads a plain or RNC-packed block into buffer. The first 8 bytes tell the two forms apart, which
// is why a smaller size is refused.
s64 read_bank_block(int file, s64 file_length, u32 offset, u32 size, u8* buffer, u32 capacity) {
    if (!buffer || size < 8 || size > capacity || file_length < 0) return -1;
    if (static_cast<s64>(offset) + 8 > file_length) return -1;
    if (sound_file_seek(file, offset, 0) != offset) return -1;
    if (sound_file_read(file, buffer, 8) != 8) return -1;
    if (std::memcmp(buffer, "RNC", 3) == 0) {
        // The unpacked length is stored high byte first: 00 01 00 00 is 65536.
        const u32 unpacked = static_cast<u32>(buffer[4]) << 24 | buffer[5] << 16 | buffer[6] << 8 | buffer[7];
        if (unpacked < 8 || unpacked > capacity) return -1;
        // The packed form is no longer than the unpacked one; the file may end sooner.
        const s64 got = sound_file_read(file, buffer + 8, unpacked - 8);
        if (got < 0) return -1;
        return sound_unpack_rnc(buffer, capacity);
    }
    if (static_cast<s64>(offset) + size > file_length) return -1;
    if (sound_file_read(file, buffer + 8, size - 8) != static_cast<s64>(size - 8)) return -1;
    return size;
}

// Returns 1 on success, -1 when the file does not open, -2 for an unknown type or unusable
// trailer, 0 for too large a bank or no memory. The previous buffers survive -1 and -2 but not 0.
int sound_bank_alloc(u16 sound_type) {
    std::snprintf(bank.path, sizeof bank.path, "%s/SOUND.DAT", snd.sound_path);
    const int f = sound_file_open(bank.path);
    if (f < 0) return -1;
    const s64 length = sound_file_length(f);
    u8 trailer[72];
    // Nine pairs of sizes, 8 bytes each, stand before the 4-byte table offset that ends the file:
    // 72 + 4 = 76.
    const bool ok = length >= 76 && sound_file_seek(f, length - 76, 0) == length - 76 &&
                    sound_file_read(f, trailer, 72) == 72;
    sound_file_close(f);
    const int t = type_index(sound_type);
    if (!ok || t < 0) return -2;
    const u32 data_size = banks_le32(trailer + t * 8);
    const u32 directory_size = banks_le32(trailer + t * 8 + 4);
    if (data_size == 0 || directory_size == 0) return -2;
    sound_bank_free();
    if (data_size > kMaxBankBytes || directory_size > kMaxBankBytes) return 0;
    sound_logf("  Sound Data size = %d  ", static_cast<int>(data_size + 256));
    bank.data = static_cast<u8*>(ZtMemoryAlloc(data_size + 256));
    bank.directory = static_cast<u8*>(ZtMemoryAlloc(directory_size + 256));
    if (!bank.data || !bank.directory) {
        sound_bank_free();
        return 0;
    }
    bank.data_size = data_size;
    bank.directory_size = directory_size;
    std::memset(bank.data, 0, data_size);
    std::memset(bank.directory, 0, directory_size);
    return 1;
}

// Returns 0 only when a bank was loaded; a refusal gives 1, even for the bank already in memory.
int sound_load_bank(u8 n) {
    sound_logf("TW42 - load sound bank %d\n", n);
    if (!snd.sound_installed) {
        sound_logf("TW47 - load sound bank - failed - Sound not installed\n");
        return 1;
    }
    if (!snd.sound_able) {
        sound_logf("TW47 - load sound bank - failed - SoundAble = 0\n");
        return 1;
    }
    if (snd.load_sounds_disabled) {
        sound_logf("TW47 - load sound bank - failed - LoadSounds disabled\n");
        return 1;
    }
    if (static_cast<int>(n) == bank.current) {
        sound_logf("TW47 - load sound bank - failed - already loaded\n");
        return 1;
    }
    sample_stop_all();
    const int f = sound_file_open(bank.path);
    if (f < 0) {
        sound_logf("TW46 - load sound bank - failed - no sound.dat\n");
        return 1;
    }
    const s64 length = sound_file_length(f);
    auto fail = [&](const char* line) {
        sound_file_close(f);
        sound_logf("%s", line);
        return 1;
    };
    u8 word[4];
    if (length < 4 || sound_file_seek(f, length - 4, 0) < 0 || sound_file_read(f, word, 4) != 4)
        return fail("TW43 - load sound bank - failed - bank not found\n");
    const u32 table = banks_le32(word);
    u8 counts[18];
    if (static_cast<s64>(table) + 18 > length || sound_file_seek(f, table, 0) != table ||
        sound_file_read(f, counts, 18) != 18)
        return fail("TW43 - load sound bank - failed - bank not found\n");
    const int t = type_index(snd.sound_type);
    // A type outside the nine has no group: its banks are refused.
    if (t < 0) return fail("TW43 - load sound bank - failed - bank not found\n");
    const u16 count = static_cast<u16>(counts[t * 2] | counts[t * 2 + 1] << 8);
    if (n >= count) return fail("TW43 - load sound bank - failed - bank not found\n");
    // Each 144-byte record holds nine 16-byte locations. For n = 2 and type 822 (t = 6) the record
    // is at table + 18 + 288 and the location at its byte 96.
    const s64 record_at = static_cast<s64>(table) + 18 + static_cast<s64>(n) * 144;
    u8 record[144];
    if (record_at + 144 > length || sound_file_seek(f, record_at, 0) != record_at ||
        sound_file_read(f, record, 144) != 144)
        return fail("TW44 - load sound bank - failed - cannot allocate\n");
    BankLocation loc;
    std::memcpy(&loc, record + t * 16, 16);
    if (loc.data_offset == kBanksNone) return fail("TW44 - load sound bank - failed - cannot allocate\n");
    // Stays 0 while the buffers are rewritten and returns to 1 only once both blocks are in.
    snd.sound_able = 0;
    if (!bank.data || !bank.directory) return fail("TW44 - load sound bank - failed - cannot allocate\n");
    std::memset(bank.data, 0, bank.data_size);
    std::memset(bank.directory, 0, bank.directory_size);
    const s64 data_bytes =
        read_bank_block(f, length, loc.data_offset, loc.data_size, bank.data, bank.data_size);
    const s64 directory_bytes = data_bytes < 0
                                    ? -1
                                    : read_bank_block(f, length, loc.directory_offset, loc.directory_size,
                                                      bank.directory, bank.directory_size);
    // The former samples are overwritten by now; a count of 0 makes sound_bank_sample_image return
    // null.
    if (data_bytes < 0 || directory_bytes < 0) {
        bank.sample_count = 0;
        bank.directory_end = 0;
        return fail("TW44 - load sound bank - failed - cannot allocate\n");
    }
    bank.loaded_data_size = static_cast<u32>(data_bytes);
    // Rounds down to whole entries, and entry 0 is not counted: 100 bytes leave 96 in use and a
    // count of 2.
    bank.directory_end = static_cast<u32>(directory_bytes) / 32 * 32;
    // Entries keep their offsets; sound_bank_sample_image turns one into an address.
    bank.sample_count = static_cast<u16>(bank.directory_end >= 32 ? bank.directory_end / 32 - 1 : 0);
    snd.sound_able = 1;
    bank.current = static_cast<s8>(n);
    sound_file_close(f);
    sound_logf("TW45 - load sound bank - passed\n");
    return 0;
}

// May run with nothing allocated. Setting current to -1 keeps sound_load_bank from taking the same
// number for already loaded.
void sound_bank_free() {
    if (bank.data) ZtMemoryFree(bank.data);
    if (bank.directory) ZtMemoryFree(bank.directory);
    bank.data = nullptr;
    bank.directory = nullptr;
    bank.data_size = bank.directory_size = 0;
    bank.loaded_data_size = 0;
    bank.directory_end = 0;
    bank.sample_count = 0;
    bank.current = -1;
}

u16 sound_bank_sample_count() {
    return bank.sample_count;
}
s8 sound_bank_current() {
    return bank.current;
}

// Samples are numbered from 1. The address lies inside bank.data, so it holds only until the next
// load or free.
const u8* sound_bank_sample_image(int k, u32* size) {
    if (k < 1 || k > bank.sample_count || !bank.directory || !bank.data) return nullptr;
    SoundBankFileEntry e;
    std::memcpy(&e, bank.directory + static_cast<u32>(k) * 32, 32);
    if (e.data_offset >= bank.loaded_data_size) return nullptr;
    const u32 room = bank.loaded_data_size - e.data_offset;
    // A size of 0 or one past the end becomes the rest of the data: with 1000 bytes loaded, offset
    // 900 and size 300 give 100.
    if (size) *size = e.data_size && e.data_size <= room ? e.data_size : room;
    return bank.data + e.data_offset;
}

// Frees first, since the assignment overwrites the only pointers to the buffers. It clears the
// path too, so sound_bank_alloc must run again before a load.
void banks_reset_state() {
    sound_bank_free();
    bank = SoundBankState{};
}
