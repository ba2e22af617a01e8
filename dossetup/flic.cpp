/*
 * Opens a FLIC animation, checks its structure and decodes single frames into a picture of one
 * byte a pixel that the caller owns. Loading walks the frame and sub-chunk headers once to build
 * an index of offsets and key frames; the decoding calls need that index and the file handle,
 * which stays open until the unload. Most sub-chunks are read whole into the work buffer and
 * unpacked through a bounds-checked cursor. Delta frames change only part of the picture, so
 * stepping forward needs the pixels of the frame before, while a jump restarts from the nearest
 * key frame.
 */
#include "dossetup/flic.h"

#include "dossetup/frame.h"

#include "library/dos/files.h"
#include "library/dos/memory.h"

#include <cstring>

namespace {

constexpr u32 kFileHeader = 128;
constexpr u32 kFrameHeader = 16;
constexpr u32 kChunkHeader = 6;
constexpr u16 kFrameType = 0xF1FA;

enum ChunkType : u16 {
    COLOR_256 = 4,
    DELTA_FLC = 7,
    COLOR_64 = 11,
    DELTA_FLI = 12,
    BLACK = 13,
    BYTE_RUN = 15,
    FLI_COPY = 16,
    PSTAMP = 18,
};

u16 u16_at(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}
u32 u32_at(const u8* p) {
    // The top byte is widened to unsigned before its shift, since shifting 0x80 or more by 24
    // would reach the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

// Always returns false, so a check can report and fail in one return statement.
bool refuse(const char* what, s32 frame_number) {
    setup_report("FLIC refused: %s (frame %d)", what, frame_number);
    return false;
}

// A short read counts as failure, so callers never work on a partly filled buffer.
bool read_exact(s32 handle, void* buffer, u32 count) {
    return ZtFileRead(handle, buffer, static_cast<s32>(count)) == static_cast<s32>(count);
}

// The file call takes a signed offset, so anything above 0x7FFFFFFF is refused before the cast
// could turn it negative.
bool seek_to(s32 handle, u32 offset) {
    return offset <= 0x7FFFFFFFu &&
           ZtFileSeek(handle, static_cast<s32>(offset), kZtSeekStart) == static_cast<s32>(offset);
}

// A cursor over one chunk's data: every read is checked against its end.
struct Reader {
    const u8* p;
    const u8* end;
    // Stays false once a read has failed, so a decoder may make several reads and test it once
    // afterwards.
    bool ok = true;
    bool has(u32 n) {
        if (static_cast<size_t>(end - p) < n) ok = false;
        return ok;
    }
    // Past the end this yields 0 without moving the cursor. A 0 can also be real data, so ok must
    // be tested before the value is relied on.
    u8 byte() { return has(1) ? *p++ : 0; }
    u16 word() {
        if (!has(2)) return 0;
        const u16 v = u16_at(p);
        p += 2;
        return v;
    }
};

// Each packet gives a number of entries to skip, a count and that many colour triples. A skip of 2
// and a count of 3 fill entries 2 to 4 and leave position at 5, from where the next packet skips
// on. Without a palette the chunk is ignored.
bool colour_map(ZkFlic* f, Reader& r, s32 n) {
    if (!f->palette) return true;
    u32 packets = r.word();
    u32 position = 0;
    while (r.ok && packets--) {
        position += r.byte();
        u32 count = r.byte();
        if (!r.ok) break;
        // The count is a single byte, so 0 stands for the 256 entries it could not otherwise
        // express.
        if (count == 0) count = 256;
        if (position + count > 256) return refuse("colour map past entry 255", n);
        if (!r.has(count * 3)) break;
        std::memcpy(f->palette->colours + position * 3, r.p, count * 3);
        r.p += count * 3;
        position += count;
    }
    if (!r.ok) return refuse("colour map past its chunk", n);
    f->palette->changed = 1;
    return true;
}

// Each coded line starts with control words told apart by their top two bits, and ends them with a
// packet count whose top two bits are clear. Runs are counted in pairs of bytes. Lines that are
// skipped, and pixels between packets, keep what the previous frame left there.
bool delta_flc(const ZkFlic* f, Reader& r, u8* pixels, s32 n) {
    const s32 w = f->width, h = f->height;
    u32 lines = r.word();
    s32 y = 0;
    while (r.ok && lines--) {
        s32 last_pixel = -1;
        u16 op = 0;
        for (;;) {
            op = r.word();
            if (!r.ok) return refuse("line delta past its chunk", n);
            if ((op & 0xC000) == 0x8000) {
                // Kept until the packets are done, because they cover pairs of pixels and an odd
                // width leaves one pixel over.
                last_pixel = op & 0xFF;
            } else if (op & 0xC000) {
                // Line skips are stored negative: 0xFFFD is -3 as a signed word, so y grows by 3.
                // A word starting with bits 01 is positive, drives y below 0 and is refused by the
                // next check.
                y -= static_cast<s16>(op);
                // y may equal h here because nothing is written yet; the check after the loop
                // refuses it before a line is addressed.
                if (y < 0 || y > h) return refuse("line delta skips past the picture", n);
            } else {
                break;
            }
        }
        if (y >= h) return refuse("line delta past the last line", n);
        u8* line = pixels + static_cast<size_t>(y) * w;
        s32 x = 0;
        for (u32 packet = 0; packet < op; ++packet) {
            x += r.byte();
            const s8 count = static_cast<s8>(r.byte());
            // A count of 3 copies 6 bytes from the chunk; a count of -3 writes one pair three
            // times, also 6 bytes.
            const s32 bytes = count > 0 ? 2 * count : -2 * count;
            if (!r.ok || x + bytes > w) return refuse("line delta past the line's end", n);
            if (count > 0) {
                if (!r.has(static_cast<u32>(bytes))) return refuse("line delta past its chunk", n);
                std::memcpy(line + x, r.p, static_cast<size_t>(bytes));
                r.p += bytes;
            } else {
                const u8 a = r.byte(), b = r.byte();
                if (!r.ok) return refuse("line delta past its chunk", n);
                for (s32 i = 0; i < bytes; i += 2) {
                    line[x + i] = a;
                    line[x + i + 1] = b;
                }
            }
            x += bytes;
        }
        if (last_pixel >= 0) line[w - 1] = static_cast<u8>(last_pixel);
        ++y;
    }
    return r.ok || refuse("line delta past its chunk", n);
}

// Covers one unbroken band of lines, from first on, in single bytes. A positive count copies that
// many bytes and a negative one repeats a single byte, so 0xFD writes one value three times.
bool delta_fli(const ZkFlic* f, Reader& r, u8* pixels, s32 n) {
    const s32 w = f->width, h = f->height;
    const u32 first = r.word(), lines = r.word();
    if (!r.ok || first + lines > static_cast<u32>(h)) return refuse("byte delta past the last line", n);
    for (u32 i = 0; i < lines; ++i) {
        u8* line = pixels + static_cast<size_t>(first + i) * w;
        const u32 packets = r.byte();
        s32 x = 0;
        for (u32 packet = 0; r.ok && packet < packets; ++packet) {
            x += r.byte();
            const s8 count = static_cast<s8>(r.byte());
            const s32 bytes = count > 0 ? count : -count;
            if (!r.ok || x + bytes > w) return refuse("byte delta past the line's end", n);
            if (count > 0) {
                if (!r.has(static_cast<u32>(bytes))) break;
                std::memcpy(line + x, r.p, static_cast<size_t>(bytes));
                r.p += bytes;
            } else {
                std::memset(line + x, r.byte(), static_cast<size_t>(bytes));
            }
            x += bytes;
        }
        if (!r.ok) return refuse("byte delta past its chunk", n);
    }
    return true;
}

// The signs are the reverse of those in the deltas: a positive count repeats one byte, a negative
// one copies. Lines end when their width is filled, not by their packet count, which is read only
// to step over it.
bool byte_run(const ZkFlic* f, Reader& r, u8* pixels, s32 n) {
    const s32 w = f->width;
    r.byte(); // the first line's packet count
    u32 left = static_cast<u32>(w) * f->height;
    s32 x = 0;
    u8* out = pixels;
    while (r.ok && left > 0) {
        const s8 count = static_cast<s8>(r.byte());
        const s32 bytes = count > 0 ? count : -count;
        if (!r.ok) break;
        if (x + bytes > w) return refuse("byte run past the line's end", n);
        if (count > 0) {
            std::memset(out, r.byte(), static_cast<size_t>(bytes));
        } else {
            if (!r.has(static_cast<u32>(bytes))) break;
            std::memcpy(out, r.p, static_cast<size_t>(bytes));
            r.p += bytes;
        }
        out += bytes;
        x += bytes;
        left -= static_cast<u32>(bytes);
        // No packet may cross a line's end, so x meets w exactly. After the last line no count
        // byte follows, hence the test of left.
        if (x == w) {
            x = 0;
            if (left > 0) r.byte(); // the next line's packet count
        }
    }
    return r.ok || refuse("byte run past its chunk", n);
}

// Reads and checks the frame header at the frame's offset; the frame's size and
// sub-chunk count.
bool frame_header(const ZkFlic* f, s32 n, u32* size, u32* chunks) {
    u8 header[kFrameHeader];
    if (!seek_to(f->handle, f->index[n].offset)) return refuse("frame seek", n);
    if (!read_exact(f->handle, header, kFrameHeader)) return refuse("short frame header", n);
    if (u16_at(header + 4) != kFrameType) return refuse("frame type is not 0xF1FA", n);
    *size = u32_at(header);
    *chunks = u16_at(header + 6);
    if (*size < kFrameHeader) return refuse("frame shorter than its header", n);
    // Compared by subtraction, as offset plus size could wrap in 32 bits. The offset is within the
    // file because build_index checked it first.
    if (*size > f->file_size - f->index[n].offset) return refuse("frame runs past the file", n);
    return true;
}

// Reads and checks the sub-chunk header at `at` of frame n, which ends at frame_end.
bool chunk_header(const ZkFlic* f, s32 n, u32 at, u32 frame_end, u32* size, u16* type) {
    u8 header[kChunkHeader];
    if (!seek_to(f->handle, at) || !read_exact(f->handle, header, kChunkHeader))
        return refuse("short sub-chunk header", n);
    *size = u32_at(header);
    *type = u16_at(header + 4);
    if (*size < kChunkHeader) return refuse("sub-chunk shorter than its header", n);
    // The subtraction cannot wrap: at starts no further than frame_end and advances only by sizes
    // that passed this test.
    if (*size > frame_end - at) return refuse("sub-chunk runs past its frame", n);
    return true;
}

// Applies the sub-chunks in file order onto pixels. A failure part way leaves the changes already
// made in the picture and palette.
bool decode_frame(ZkFlic* f, s32 n, u8* pixels, u8* work, u32 work_size) {
    u32 frame_size, chunks;
    if (!frame_header(f, n, &frame_size, &chunks)) return false;
    const u32 frame_end = f->index[n].offset + frame_size;
    u32 at = f->index[n].offset + kFrameHeader;
    const u32 picture = static_cast<u32>(f->width) * f->height;
    for (u32 c = 0; c < chunks; ++c) {
        u32 size;
        u16 type;
        if (!chunk_header(f, n, at, frame_end, &size, &type)) return false;
        const u32 data = size - kChunkHeader;
        if (type == PSTAMP) {
            // skipped
        } else if (type == FLI_COPY) {
            // Read straight into the picture, so the work buffer's size does not limit it. Surplus
            // data is passed over, since the next header is sought by its own offset.
            if (data < picture || !read_exact(f->handle, pixels, picture)) return refuse("short FLI_COPY", n);
        } else if (type == BLACK) {
            std::memset(pixels, 0, picture);
        } else {
            if (type != COLOR_256 && type != COLOR_64 && type != DELTA_FLC && type != DELTA_FLI &&
                type != BYTE_RUN)
                return refuse("unknown sub-chunk type", n);
            if (data > work_size) return refuse("sub-chunk larger than the work buffer", n);
            if (!read_exact(f->handle, work, data)) return refuse("short sub-chunk", n);
            Reader r{work, work + data};
            bool ok = true;
            switch (type) {
                case COLOR_256:
                case COLOR_64: ok = colour_map(f, r, n); break;
                case DELTA_FLC: ok = delta_flc(f, r, pixels, n); break;
                case DELTA_FLI: ok = delta_fli(f, r, pixels, n); break;
                default: ok = byte_run(f, r, pixels, n); break;
            }
            if (!ok) return false;
        }
        at += size;
    }
    return true;
}

// Frames have no table in the file, so each offset comes from adding the sizes of the frames
// before it.
bool build_index(ZkFlic* f, u32 first_offset) {
    u32 offset = first_offset;
    for (s32 i = 0; i < f->frames; ++i) {
        if (offset > f->file_size - kFrameHeader || f->file_size < kFrameHeader)
            return refuse("frame past the file's end", i);
        // Must be filled before frame_header is called, which takes the frame's offset from the
        // index.
        f->index[i] = {static_cast<u32>(i), offset, 0};
        u32 size, chunks;
        if (!frame_header(f, i, &size, &chunks)) return false;
        u32 at = offset + kFrameHeader;
        for (u32 c = 0; c < chunks; ++c) {
            u32 chunk_size;
            u16 type;
            if (!chunk_header(f, i, at, offset + size, &chunk_size, &type)) return false;
            if (type == BLACK || type == BYTE_RUN || type == FLI_COPY) f->index[i].key = 1;
            at += chunk_size;
        }
        offset += size;
    }
    return true;
}

} // namespace

// Returns 1 with the file open and the index allocated, or -1 with both released. After success
// the caller must call ZtFlicUnload.
s32 ZtFlicLoad(const char* name, s32 palettes, ZkFlic* f) {
    std::memset(f, 0, sizeof(*f));
    f->handle = -1;
    f->current_frame = -1;
    const s32 length = ZtFileLength(name);
    const s32 handle = ZtFileOpen(name, kZtFileRead);
    if (handle == -1 || length < 0) {
        if (handle != -1) ZtFileClose(handle);
        setup_report("FLIC %s cannot be opened", name);
        return -1;
    }
    u8 header[kFileHeader];
    bool ok = read_exact(handle, header, kFileHeader);
    if (!ok) setup_report("FLIC %s: short header", name);
    f->handle = handle;
    f->file_size = u32_at(header);
    f->type = u16_at(header + 4);
    f->frames = u16_at(header + 6);
    f->width = u16_at(header + 8);
    f->height = u16_at(header + 10);
    f->speed = u32_at(header + 16);
    f->created = u32_at(header + 22);
    f->updated = u32_at(header + 30);
    f->aspect_x = u16_at(header + 38);
    f->aspect_y = u16_at(header + 40);
    if (ok && (f->frames == 0 || f->width == 0 || f->height == 0 ||
               static_cast<u32>(f->width) * f->height > kZtFlicMaxPixels)) {
        setup_report("FLIC %s: %u frames of %u x %u refused", name, f->frames, f->width, f->height);
        ok = false;
    }
    // Frames are read only as far as the file really reaches.
    f->file_size = static_cast<u32>(length);
    if (ok) {
        const u32 index_bytes = f->frames * static_cast<u32>(sizeof(ZkFlicFrameIndex));
        // Index and palette share one block, so freeing the index frees both and the palette must
        // never be freed by itself.
        u8* block = static_cast<u8*>(ZtMemoryAlloc(index_bytes + (palettes ? sizeof(ZkFlicPalette) : 0)));
        f->index = reinterpret_cast<ZkFlicFrameIndex*>(block);
        if (palettes && block) f->palette = reinterpret_cast<ZkFlicPalette*>(block + index_bytes);
        ok = block && build_index(f, u32_at(header + 80));
    }
    if (!ok) {
        ZtFlicUnload(f);
        return -1;
    }
    return 1;
}

// The fields are reset, so a second call does nothing and later decoding calls return -1.
s32 ZtFlicUnload(ZkFlic* f) {
    if (f->index) ZtMemoryFree(f->index);
    if (f->handle != -1) ZtFileClose(f->handle);
    f->handle = -1;
    f->index = nullptr;
    f->palette = nullptr;
    f->frames = 0;
    return 1;
}

// Goes back to the nearest key frame, or to frame 0, and decodes forward from there. With keys at
// 0 and 3, asking for frame 5 decodes 3, 4 and 5 into the same pixels.
s32 ZtFlicFrame(ZkFlic* f, s32 frame_number, u8* pixels, u8* work, u32 work_size) {
    if (!f->index || frame_number < 0 || frame_number >= f->frames) return -1;
    if (f->palette) f->palette->changed = 0;
    s32 key = frame_number;
    while (key > 0 && !f->index[key].key) --key;
    for (s32 i = key; i <= frame_number; ++i)
        if (!decode_frame(f, i, pixels, work, work_size)) return -1;
    f->current_frame = frame_number;
    return 1;
}

// pixels must still hold the current frame. Right after loading current_frame is -1, so the first
// call decodes frame 0. It moves on only on success and does not wrap at the end.
s32 ZtFlicNextFrame(ZkFlic* f, u8* pixels, u8* work, u32 work_size) {
    const s32 n = f->current_frame + 1;
    if (!f->index || n >= f->frames) return -1;
    if (!decode_frame(f, n, pixels, work, work_size)) return -1;
    f->current_frame = n;
    return 1;
}

// Deltas cannot be undone, so stepping back decodes again from a key frame. At frame 0 it returns
// -1.
s32 ZtFlicPrevFrame(ZkFlic* f, u8* pixels, u8* work, u32 work_size) {
    return ZtFlicFrame(f, f->current_frame - 1, pixels, work, work_size);
}
