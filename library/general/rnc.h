// RNC method-1 unpacking. A packed file is an 18-byte header (big-endian numbers):
//   0 "RNC", 3 method 1, 4 unpacked length, 8 packed length, 12 two 16-bit checksums,
//   16 leeway, 17 chunk count
// followed by the packed data: one byte stream in which a bit stream of 16-bit
// little-endian words (read least significant bit first) and runs of literal bytes
// interleave. Each chunk holds three canonical Huffman tables (literal-run lengths,
// distances, match lengths), a run count R, and R literal runs with R - 1 matches between.
// A packed length that is odd ends the stream in a half word: its last bits lie in that
// final byte, and the bits past the end read as 0.
//
// The unpacker is bounded on both sides: it reads nothing outside the source it is given
// and writes nothing outside the unpacked length, and it refuses a corrupt stream (a table
// of more than 16 symbols or over-full code lengths, a code that matches no entry, a run
// count of 0, a distance before the start of the output, output past the unpacked length,
// input past the end of the packed data or past the half word that ends it, output that
// would overtake unread input when unpacking in place, a stream that ends short of the
// unpacked length). It keeps no state between calls: every file starts from empty tables.
#pragma once

#include "base/types.h"

constexpr u32 kRncHeaderSize = 18;

struct RncHeader {
    u32 unpacked_length;
    u32 packed_length;
    u16 unpacked_checksum;
    u16 packed_checksum;
    u8 leeway;
    u8 chunks;
};

// True when the bytes begin with "RNC", 1 and hold at least the 8 bytes up to the unpacked
// length (a shorter file never counts as packed).
bool RncIsPacked(const void* data, u32 size);
// Reads the header of a packed file; false when the bytes are not one or hold less than
// the header.
bool RncReadHeader(const void* data, u32 size, RncHeader* header);

// Unpacks the packed file at source (source_size bytes available there) into destination
// (capacity bytes). Source and destination may be the same buffer, the file loaded at its
// start: the packed data is then moved up to end at destination + unpacked length + leeway
// and unpacked from there (when the buffer is too short for that, from a copy).
// Returns the unpacked length, 0 when the source is not packed (nothing is touched), -1
// when it is refused (the unpacked length exceeds the capacity, the data is corrupt).
s32 UnpackM1(const void* source, u32 source_size, void* destination, u32 capacity);

// The least leeway with which the packed file unpacks in place, or -1 when it does not
// unpack (the packer's check).
s32 UnpackM1Leeway(const void* source, u32 source_size);

// CRC-16 (polynomial 0xA001, reflected, start 0) as the header's checksums use it.
u16 RncChecksum(const void* data, u32 size);
