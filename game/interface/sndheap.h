// The sample banks in the sound heap: every sound effect and every spoken announcement is
// a sample of one of two bank files, SOUND\SOUND.DAT (effects, bank 0) and
// SOUND\SPEECH.DAT (speech, bank 1), which stay open while the game runs. Only their
// directories are read at start-up, into the front of the sound area; the movable-block
// heap lies over the rest of it. A sample is read from its bank the first time it plays;
// when the heap is full the least recently used samples that are not playing are thrown
// out. A block whose sample plays is locked and fixed, so the heap neither evicts nor moves
// it while the mixer reads it.
//
// Bank file (little-endian): the last 4 bytes hold the offset of the bank header; at
// header + 18 lie nine descriptors of 16 bytes, one per sample quality in the order
// 1644 1640 1622 1620 1611 1610 822 811 800: u32 directory offset, u32 base offset,
// u32 directory size (32 bytes per sample; 0 or a 0 offset: quality absent), u32 unread.
// Directory entry i describes sample i: +18 u32 data offset from the base, +26 u32 data
// size, +30 u8 priority byte (255: never played); the rest is not read.
//
// Refused (the bank is closed, a report names the file, and the game runs silent): a file
// shorter than its header or its directory, a header offset, directory or sample that lies
// outside the file, a directory size that is not a whole number of entries, more than
// kSoundBankMaxSamples samples, a quality code not in the list or absent from the bank, a
// directory that does not leave room for the heap.
#pragma once

#include "base/types.h"
#include "game/core/heapmgr.h"
#include "library/sound/sound.h"

// Banks.
constexpr u8 kSoundBankEffects = 0;
constexpr u8 kSoundBankSpeech = 1;
// The most samples a bank may hold (sample numbers are s16; owner indexes of both banks
// together must fit the heap's u16).
constexpr s32 kSoundBankMaxSamples = 32767;
// Bytes of the sound area that a bank's directory takes per sample.
constexpr u32 kSoundBankEntryBytes = 32;

// Marks of SampleVoice::caller_flags.
constexpr u8 kVoiceBankSample = 0x01; // plays a sample of a bank
constexpr u8 kVoicePlaying = 0x02;    // still playing at the last 3D sound update
constexpr u8 kVoiceSpeech = 0x04;     // the sample is from the speech bank

// One sample of a bank, at the front of the sound area.
struct SoundBankEntry {
    u32 file_offset;  // of the sample data in the bank file
    u32 size;         // bytes
    u32 priority;     // the priority byte, zero-extended
    HeapBlock* block; // in the sound heap; null while not resident
};
static_assert(sizeof(SoundBankEntry) <= kSoundBankEntryBytes);

// A bank: its open file (-1 closed), its sample count and its entries.
struct SoundBank {
    s32 file;
    s32 count;
    SoundBankEntry* entries;
};

extern SoundBank sound_banks[2];
extern Heap* sound_sample_heap;
extern u8 two_banks_loaded;

// Reads both banks' directories into the front of the area and sets up the sound heap over
// the rest; 1 when both banks are open and the heap is set up, else 0 with both banks
// closed (the caller frees the area and turns sound off).
s32 sound_banks_load(u8* area, u32 area_size, const char* effects_path, const char* speech_path, s32 quality);
// The effects bank alone (speech stays unusable).
s32 sound_bank_load_single(u8* area, u32 area_size, const char* effects_path, s32 quality);
// Closes both bank files and forgets the heap.
void sound_banks_close();
// Reads the open bank's directory for the quality into entries, at most capacity bytes of
// the area (kSoundBankEntryBytes per sample); the bytes taken, or 0 when refused.
u32 sound_bank_read_directory(s32 file, SoundBankEntry* entries, s32* count, u32 capacity, s32 quality);

// Plays sample `sample` of the bank under the owner id (reading it into the heap first
// when needed); the voice, or null when the sample cannot be loaded or the library does
// not play it.
SampleVoice* sound_bank_play_sample(u32 owner, s16 sample, u16 volume, u16 pan, u16 pitch, s8 loops,
                                    u8 play_type, u8 bank);
// Stops that sample of that owner; its block is unlocked unless another voice plays it.
void sound_bank_release_sample(u32 owner, s16 sample, u8 bank);
// Reads the sample into a new block of the heap, evicting the least recently used unlocked
// samples for room; the block, or null when it does not fit.
HeapBlock* sound_bank_load_sample(u32 size, s16 sample, u32 file_offset, u8 bank);
// The sample's priority byte; 0 for a sample outside the bank.
u8 sound_bank_priority(s16 sample, u8 bank);
// Once per frame: locks the blocks of the samples that play, unlocks the others and clears
// the marks of voices that have ended.
void sound_heap_lock_playing();
// The debug listing of the sound heap's blocks at (x, y).
void sound_heap_show(s32 x, s32 y);

// The sample's entry, or null when the bank is not loaded or the number is outside 1 to
// count - 1.
const SoundBankEntry* sound_bank_entry(s16 sample, u8 bank);
