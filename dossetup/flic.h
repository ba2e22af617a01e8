// The FLIC animation player (the published FLI / FLC format).
//
// Layout read (little-endian): a 128-byte file header (file size 32-bit at 0, type 16-bit
// at 4, frames 16-bit at 6, width 16-bit at 8, height 16-bit at 10, speed 32-bit at 16,
// created 32-bit at 22, updated 32-bit at 30, aspect x and y 16-bit at 38 and 40, offset
// of the first frame 32-bit at 80); frames one after another, each a 16-byte chunk header
// (size of the whole frame 32-bit, type 0xF1FA, sub-chunk count 16-bit) and its
// sub-chunks, each a 6-byte header (size with the header 32-bit, type 16-bit) and data.
// Sub-chunks: 4 COLOR_256 and 11 COLOR_64 (colour maps), 7 DELTA_FLC (word line delta),
// 12 DELTA_FLI (byte line delta), 13 BLACK, 15 BYTE_RUN, 16 FLI_COPY, 18 PSTAMP (skipped).
//
// The file is outside input. Refused with a report to the error log: a short header; no
// frames; a width or height of 0 or a picture over 640 x 480 pixels; a frame that is not
// where the one before it ends, lacks the 0xF1FA type or is shorter than its header; a
// sub-chunk shorter than its header or running past its frame; chunk data larger than the
// work buffer; a short read; any other sub-chunk type; and inside the data: a colour map
// reaching past entry 255, a line delta whose lines, skips or runs reach past the picture,
// and any packet that runs past its chunk's data. A refused frame returns -1.
#pragma once

#include "base/types.h"

struct ZkFlicFrameIndex {
    u32 number;
    u32 offset; // of the frame chunk in the file
    u32 key;    // 1: it holds BLACK, BYTE_RUN or FLI_COPY and so redraws the whole picture
};

struct ZkFlicPalette {
    u32 changed;     // a colour map came since the flag was last cleared
    u8 colours[768]; // red, green, blue as the file stores them
};

struct ZkFlic {
    u32 type;
    u16 frames;
    u16 width, height;
    u32 speed;
    u32 file_size;
    ZkFlicFrameIndex* index;
    ZkFlicPalette* palette; // null unless opened with palettes
    s32 current_frame;      // -1 after loading
    s32 handle;
    u32 created, updated;
    u16 aspect_x, aspect_y;
};

constexpr u32 kZtFlicMaxPixels = 640 * 480;
// The work buffer the "FLIC" window decodes through: the largest chunk data it accepts.
constexpr u32 kZtFlicWorkSize = 309248;

s32 ZtFlicLoad(const char* name, s32 palettes, ZkFlic* flic);
s32 ZtFlicUnload(ZkFlic* flic);
// `pixels` holds width x height bytes; `work` holds `work_size` bytes.
s32 ZtFlicFrame(ZkFlic* flic, s32 frame_number, u8* pixels, u8* work, u32 work_size);
s32 ZtFlicNextFrame(ZkFlic* flic, u8* pixels, u8* work, u32 work_size);
s32 ZtFlicPrevFrame(ZkFlic* flic, u8* pixels, u8* work, u32 work_size);
