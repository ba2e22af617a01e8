/*
 * Plays samples out of one or two bank files, keeping in memory just those that fit. One area
 * given by the caller holds first the directory of each bank and then a heap for sample data, so a
 * load must succeed before anything can play. Playing looks up the directory entry, reads the data
 * into a heap block if it is not there, evicting others for room, starts a voice and locks the
 * block. Release and sound_heap_lock_playing take the locks off again. An entry's block pointer is
 * the sole record that a sample is resident, so every eviction must clear it.
 */
#include "game/interface/sndheap.h"

#include "game/core/tools.h"
#include "library/dos/files.h"

#include <cstring>

// A file of -1 marks a closed bank, and lookups refuse it.
SoundBank sound_banks[2] = {{-1, 0, nullptr}, {-1, 0, nullptr}};
Heap* sound_sample_heap = nullptr;
u8 two_banks_loaded = 0;

namespace {

constexpr const char* kSndheapModule = "sndheap";
// The position of a value in this list is the number of its descriptor in the bank's header, so
// the order must match the file: 1622 stands third and selects descriptor 2.
constexpr u16 kSndheapQualities[9] = {1644, 1640, 1622, 1620, 1611, 1610, 822, 811, 800};
constexpr u32 kSndheapHeaderSkip = 18;
constexpr u32 kSndheapDescriptorBytes = 16;

// Builds the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters.
u32 sndheap_le32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// Reads exactly count bytes at offset; false on any short read or seek failure.
bool sndheap_read_at(s32 file, u32 offset, void* buffer, u32 count) {
    // The file calls take signed 32-bit numbers; a larger value would turn negative in the casts
    // below.
    if (offset > 0x7FFFFFFFu || count > 0x7FFFFFFFu) return false;
    if (ZtFileSeek(file, static_cast<s32>(offset), kZtSeekStart) != static_cast<s32>(offset)) return false;
    return ZtFileRead(file, buffer, static_cast<s32>(count)) == static_cast<s32>(count);
}

// Can be called again on a closed bank, since the handle goes back to -1.
void sndheap_close_file(SoundBank& bank) {
    if (bank.file >= 0) ZtFileClose(bank.file);
    bank.file = -1;
}

// The speech bank named while only one bank is set up: reported, and the caller refuses.
bool sndheap_bank_usable(u8 bank) {
    if (bank == kSoundBankSpeech && !two_banks_loaded) {
        report_error(kSndheapModule, __LINE__, "Trying to use two sound banks when only one has been set up");
        return false;
    }
    return bank <= kSoundBankSpeech;
}

// Marks the sample that an evicted block's owner index names as not resident.
void sndheap_mark_evicted(s32 owner) {
    const s32 effects = sound_banks[kSoundBankEffects].count;
    if (owner < 0) return;
    if (owner < effects) {
        sound_banks[kSoundBankEffects].entries[owner].block = nullptr;
    } else if (owner - effects < sound_banks[kSoundBankSpeech].count &&
               sound_banks[kSoundBankSpeech].entries) {
        sound_banks[kSoundBankSpeech].entries[owner - effects].block = nullptr;
    }
}

// The two flags are set and cleared together. A null block, a sample that is not resident, is
// skipped, so callers can pass any entry's block.
void sndheap_set_locks(HeapBlock* block, bool on) {
    if (!block) return;
    if (on)
        block->flags = static_cast<u8>(block->flags | kHeapBlockLocked | kHeapBlockFixed);
    else
        block->flags = static_cast<u8>(block->flags & ~(kHeapBlockLocked | kHeapBlockFixed));
}

// Opens a bank and reads its directory into the area; the bytes taken, 0 when refused
// (the file is then closed).
u32 sndheap_open_bank(SoundBank& bank, const char* path, u8* area, u32 capacity, s32 quality) {
    bank.file = path ? ZtFileOpen(path, kZtFileRead) : -1;
    if (bank.file < 0) {
        report_error(kSndheapModule, __LINE__, "Cannot open sound bank %s", path ? path : "(none)");
        return 0;
    }
    // The directory is built in place at the start of the area, so the entries live as long as the
    // caller keeps that memory.
    bank.entries = reinterpret_cast<SoundBankEntry*>(area);
    const u32 taken = sound_bank_read_directory(bank.file, bank.entries, &bank.count, capacity, quality);
    if (taken == 0) {
        report_error(kSndheapModule, __LINE__, "Sound bank %s refused", path);
        sndheap_close_file(bank);
    }
    return taken;
}

SoundBankEntry* sndheap_entry(s16 sample, u8 bank) {
    if (bank > kSoundBankSpeech) return nullptr;
    const SoundBank& b = sound_banks[bank];
    // Sample 0 is refused: playable numbers run from 1 to count - 1.
    if (b.file < 0 || !b.entries || sample < 1 || sample >= b.count) return nullptr;
    return &b.entries[sample];
}

// Every failure after the first bank is tried ends here, so a half-finished load leaves both banks
// closed.
s32 sndheap_fail() {
    sound_banks_close();
    return 0;
}

// Lays the area out for the banks named (speech null: effects only).
s32 sndheap_load(u8* area, u32 area_size, const char* effects_path, const char* speech_path, s32 quality) {
    if (!area) return 0;
    std::memset(area, 0, area_size);
    // The effects bank is opened first and a failed load closes both, so its handle alone tells
    // whether an earlier load is still in place.
    if (sound_banks[kSoundBankEffects].file >= 0) sound_banks_close();
    // Entries hold pointers: the area's front is used from an aligned address.
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(area) % alignof(SoundBankEntry);
    if (misalign) {
        // With an alignment of 8, an address 4 past a multiple of 8 skips 4 bytes.
        const u32 skip = static_cast<u32>(alignof(SoundBankEntry) - misalign);
        if (area_size <= skip) return 0;
        area += skip;
        area_size -= skip;
    }
    s64 left = area_size;
    const u32 effects =
        sndheap_open_bank(sound_banks[kSoundBankEffects], effects_path, area, area_size, quality);
    if (effects == 0) return sndheap_fail();
    // The directory takes a multiple of 32 bytes, so the speech entries that follow start aligned
    // as well.
    area += effects;
    left -= effects;
    if (left <= 0) return sndheap_fail();
    // One heap block is counted for each directory entry, because playing loads a sample only
    // while it has no block.
    s32 blocks = sound_banks[kSoundBankEffects].count;
    if (speech_path) {
        const u32 speech = sndheap_open_bank(sound_banks[kSoundBankSpeech], speech_path, area,
                                             static_cast<u32>(left), quality);
        if (speech == 0) return sndheap_fail();
        area += speech;
        left -= speech;
        if (left <= 0) return sndheap_fail();
        blocks += sound_banks[kSoundBankSpeech].count;
    }
    sound_sample_heap = heapmgr_init(area, static_cast<u32>(left), blocks);
    if (!sound_sample_heap) {
        report_error(kSndheapModule, __LINE__, "No room for the sound heap");
        return sndheap_fail();
    }
    // Set once everything has succeeded; until then calls that name the speech bank are refused.
    two_banks_loaded = speech_path ? 1 : 0;
    return 1;
}

} // namespace

s32 sound_banks_load(u8* area, u32 area_size, const char* effects_path, const char* speech_path,
                     s32 quality) {
    // The speech path handed on is never null, so this call always asks for two banks and fails as
    // a whole if the speech bank cannot be opened.
    return sndheap_load(area, area_size, effects_path, speech_path ? speech_path : "", quality);
}

s32 sound_bank_load_single(u8* area, u32 area_size, const char* effects_path, s32 quality) {
    return sndheap_load(area, area_size, effects_path, nullptr, quality);
}

// Drops the heap and directory pointers without freeing anything, since the area belongs to the
// caller.
void sound_banks_close() {
    for (SoundBank& bank : sound_banks) {
        sndheap_close_file(bank);
        bank.count = 0;
        bank.entries = nullptr;
    }
    sound_sample_heap = nullptr;
    two_banks_loaded = 0;
}

u32 sound_bank_read_directory(s32 file, SoundBankEntry* entries, s32* count, u32 capacity, s32 quality) {
    // The count is 0 on every refusal and gets its value after the last entry has passed, although
    // entries before a bad one may already be written.
    if (count) *count = 0;
    if (file < 0 || !entries || !count) return 0;
    s32 descriptor = -1;
    for (s32 i = 0; i < 9; ++i)
        if (kSndheapQualities[i] == quality) descriptor = i;
    if (descriptor < 0) return 0;
    const s32 length = ZtFileSeek(file, 0, kZtSeekEnd);
    if (length < 4) return 0;
    const u32 file_length = static_cast<u32>(length);
    u8 word[4];
    // The last four bytes of the file hold the offset of the header.
    if (!sndheap_read_at(file, file_length - 4, word, 4)) return 0;
    // The header and its descriptors lie before the trailing word.
    const u32 header = sndheap_le32(word);
    constexpr u32 kHeaderBytes = kSndheapHeaderSkip + 9 * kSndheapDescriptorBytes;
    // The first test ensures that the subtraction in the second cannot wrap below zero. The header
    // needs 18 + 9 x 16 = 162 bytes before the trailing word.
    if (header > file_length - 4 || file_length - 4 - header < kHeaderBytes) return 0;
    u8 head[kHeaderBytes];
    if (!sndheap_read_at(file, header, head, kHeaderBytes)) return 0;
    // Descriptor 2 starts 18 + 32 = 50 bytes into the header. Its first three words are the
    // directory's offset, the base added to each sample's offset, and the directory's size in
    // bytes.
    const u8* d = head + kSndheapHeaderSkip + static_cast<u32>(descriptor) * kSndheapDescriptorBytes;
    const u32 directory = sndheap_le32(d);
    const u32 base = sndheap_le32(d + 4);
    const u32 directory_size = sndheap_le32(d + 8);
    if (directory == 0 || directory_size == 0) return 0;
    if (directory_size % kSoundBankEntryBytes != 0) return 0;
    // Written as a subtraction because offset plus size could overflow 32 bits.
    if (directory > file_length || directory_size > file_length - directory) return 0;
    const u32 n = directory_size / kSoundBankEntryBytes;
    if (n > static_cast<u32>(kSoundBankMaxSamples)) return 0;
    // The entries take 32 bytes of the area each, and something must be left after them.
    if (static_cast<u64>(n) * kSoundBankEntryBytes >= capacity) return 0;
    // A single seek is enough, as the entries are read one after another.
    if (ZtFileSeek(file, static_cast<s32>(directory), kZtSeekStart) != static_cast<s32>(directory)) return 0;
    for (u32 i = 0; i < n; ++i) {
        SoundBankFileEntry e;
        if (ZtFileRead(file, &e, sizeof e) != static_cast<s32>(sizeof e)) return 0;
        // Every sample lies inside the file.
        const u64 at = static_cast<u64>(base) + e.data_offset;
        // The sum is held in 64 bits, so a huge offset cannot wrap back into range. Passing this
        // test also means the offset fits the signed seek made when the sample is loaded.
        if (at > file_length || e.data_size > file_length - at) return 0;
        entries[i] = SoundBankEntry{static_cast<u32>(at), e.data_size, e.priority, nullptr};
    }
    *count = static_cast<s32>(n);
    return n * kSoundBankEntryBytes;
}

const SoundBankEntry* sound_bank_entry(s16 sample, u8 bank) {
    return sndheap_entry(sample, bank);
}

SampleVoice* sound_bank_play_sample(u32 owner, s16 sample, u16 volume, u16 pan, u16 pitch, s8 loops,
                                    u8 play_type, u8 bank) {
    if (!sndheap_bank_usable(bank)) return nullptr;
    SoundBankEntry* entry = sndheap_entry(sample, bank);
    if (!entry || !sound_sample_heap) return nullptr;
    // The file is read just for a sample without a block; one left from an earlier play is used
    // again.
    if (!entry->block) {
        entry->block = sound_bank_load_sample(entry->size, sample, entry->file_offset, bank);
        if (!entry->block) return nullptr;
    }
    heapmgr_touch(sound_sample_heap, entry->block);
    SampleVoice* voice = sample_play(static_cast<s32>(owner), sample, volume, pan, pitch, loops, play_type,
                                     heapmgr_block_data(sound_sample_heap, entry->block),
                                     static_cast<s32>(entry->priority), entry->size);
    // With no voice the block stays resident but gets no lock, so it can still be evicted.
    if (!voice) return nullptr;
    // These flags are how the release and lock routines later recognise a bank voice and tell
    // which bank its sample number belongs to.
    voice->caller_flags = static_cast<u8>(voice->caller_flags | kVoiceBankSample |
                                          (bank == kSoundBankSpeech ? kVoiceSpeech : 0));
    sndheap_set_locks(entry->block, true);
    return voice;
}

// Returns the block without storing it: the caller must put it in the entry, as
// sound_bank_play_sample does, or the sample will not count as resident.
HeapBlock* sound_bank_load_sample(u32 size, s16 sample, u32 file_offset, u8 bank) {
    if (!sndheap_bank_usable(bank) || !sound_sample_heap) return nullptr;
    const SoundBank& b = sound_banks[bank];
    if (b.file < 0 || sample < 0 || sample >= b.count) return nullptr;
    HeapBlock* block = heapmgr_alloc(sound_sample_heap, size);
    // Evicts one block at a time and tries again after each. It gives up when the heap is empty or
    // has no block it can free, as when the rest are locked.
    while (!block && sound_sample_heap->blocks_in_use > 0) {
        const s32 owner = heapmgr_free_oldest(sound_sample_heap);
        if (owner < 0) break;
        sndheap_mark_evicted(owner);
        block = heapmgr_alloc(sound_sample_heap, size);
    }
    if (!block) return nullptr;
    // With 300 effects, speech sample 7 gets owner 307. The cast keeps 16 bits, so the samples of
    // both banks together must not exceed 65536.
    const s32 owner = bank == kSoundBankSpeech ? sound_banks[kSoundBankEffects].count + sample : sample;
    block->owner = static_cast<u16>(owner);
    // A read that fails leaves what was read; the directory check keeps it inside the file.
    if (ZtFileSeek(b.file, static_cast<s32>(file_offset), kZtSeekStart) == static_cast<s32>(file_offset) &&
        size > 0)
        ZtFileRead(b.file, heapmgr_block_data(sound_sample_heap, block), static_cast<s32>(size));
    return block;
}

void sound_bank_release_sample(u32 owner, s16 sample, u8 bank) {
    if (!sndheap_bank_usable(bank)) return;
    // Stops this owner's voice first, so that the scan below finds just the voices of others still
    // using the same data.
    sample_stop(static_cast<s32>(owner), sample);
    const u8 wanted = static_cast<u8>(kVoiceBankSample | (bank == kSoundBankSpeech ? kVoiceSpeech : 0));
    for (SampleVoice* v = voice_table_first(); v && v <= voice_table_last(); ++v) {
        if (!v->handle || (v->caller_flags & wanted) != wanted || v->number != sample) continue;
        // The other bank's sample of the same number is another sample.
        if (bank == kSoundBankEffects && (v->caller_flags & kVoiceSpeech)) continue;
        // Another voice still plays from the block, so its lock has to stay.
        if (sample_is_playing(0, 0, v->handle)) return;
    }
    const SoundBankEntry* entry = sound_bank_entry(sample, bank);
    if (entry) sndheap_set_locks(entry->block, false);
}

u8 sound_bank_priority(s16 sample, u8 bank) {
    if (!sndheap_bank_usable(bank)) return 0;
    const SoundBankEntry* entry = sound_bank_entry(sample, bank);
    return entry ? static_cast<u8>(entry->priority) : 0;
}

// Rebuilds the locks from the voice table: first all are cleared, then those of playing voices are
// set, an order that lets several voices share a sample. A sample that ended by itself keeps its
// lock until this runs or it is released.
void sound_heap_lock_playing() {
    if (!sound_sample_heap) return;
    for (u8 bank = kSoundBankEffects; bank <= kSoundBankSpeech; ++bank) {
        if (bank == kSoundBankSpeech && !two_banks_loaded) break;
        const SoundBank& b = sound_banks[bank];
        for (s32 i = 0; b.entries && i < b.count; ++i) sndheap_set_locks(b.entries[i].block, false);
    }
    for (SampleVoice* v = voice_table_first(); v && v <= voice_table_last(); ++v) {
        if (!v->handle || !(v->caller_flags & kVoiceBankSample)) continue;
        if (sample_is_playing(0, 0, v->handle)) {
            const u8 bank =
                two_banks_loaded && (v->caller_flags & kVoiceSpeech) ? kSoundBankSpeech : kSoundBankEffects;
            const SoundBankEntry* entry = sound_bank_entry(v->number, bank);
            if (entry) sndheap_set_locks(entry->block, true);
        } else {
            // A finished voice loses its bank flags, so later passes do not take it for a user of
            // bank data.
            v->caller_flags = static_cast<u8>(v->caller_flags & ~(kVoiceBankSample | kVoiceSpeech));
        }
    }
}

void sound_heap_show(s32 x, s32 y) {
    if (sound_sample_heap) heapmgr_show_blocks(sound_sample_heap, x, y);
}
