/*
 * Reads a movie file whole into memory, checks it once from end to end, and then decodes its
 * frames from that copy into an owned picture that can be copied to a caller's buffer. Both ways
 * of opening meet in open_owned, which takes over the image and builds the player only after
 * check_file has accepted it. Later steps rely on that check and read frame records without
 * testing them again. A caller repeats movie_do_frame, movie_next_frame and movie_wait; frames
 * must be decoded in order, because each one is stored as changes to the picture before it. The
 * memory routines, sound driver, error text and open count are shared by all movies.
 */
#include "platform/movie.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

struct MoviePlayer {
    MovieFileHeader header;
    u8* image = nullptr; // the whole file
    u32 image_bytes = 0;
    u8* picture = nullptr; // width x height
    // Destination.
    u8* dest = nullptr;
    s32 left = 0, top = 0;
    u32 pitch = 0, dest_height = 0;
    // Sound.
    bool sound_wanted = false;
    DigitalDriver* driver = nullptr;
    SampleHandle* sample = nullptr;
    // Pacing: frame k after the start is due start + k x frame_micros.
    bool started = false;
    u64 start_micros = 0;
    u64 advanced = 0;
};

namespace {

void* default_alloc(u32 bytes) {
    return std::calloc(1, bytes);
}
void default_free(void* block) {
    std::free(block);
}

// Shared by all movies: release uses the routine set at the moment of the call, not the one set
// when the block was made.
MovieAllocRoutine alloc_routine = default_alloc;
MovieFreeRoutine free_routine = default_free;
DigitalDriver* sound_driver = nullptr;
// Points at string literals only, so nothing has to free it and callers may keep the pointer. A
// successful open sets it back to empty.
const char* movie_error_text = "";
int open_count = 0;

// Clears the block even when a caller's routine supplied it, so the zero fill does not depend on
// that routine keeping its promise. Null is passed on when memory runs out.
void* allocate(u32 bytes) {
    void* block = alloc_routine(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}
void release(void* block) {
    if (block) free_routine(block);
}

u16 movie_get16(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}

// Runs the picture code of one frame over `pixels` pixels. With a null picture it only
// checks. False when an operation is unknown, cut short or runs past the picture.
bool run_code(const u8* code, size_t size, u8* picture, u32 pixels) {
    // Both at <= size and pos <= pixels hold throughout, so the unsigned subtractions in the tests
    // below cannot wrap.
    size_t at = 0;
    u32 pos = 0;
    while (at < size) {
        const u8 c = code[at++];
        const u8 kind = c >> 6;
        u32 count = c & 0x3F;
        // Byte 0x45 is kind 1 with low bits 5, so 6 colour bytes follow. Byte 0xBF is kind 2 with
        // low bits 63; if the next two bytes are 0x10 0x00, the run is 64 + 16 = 80 pixels.
        if (count < kMovieShortCount) {
            count += 1;
        } else {
            if (size - at < 2) return false;
            count = 64u + movie_get16(code + at);
            at += 2;
        }
        // Tested before the kind is looked at, so even a skip may not pass the end of the picture.
        if (count > pixels - pos) return false;
        switch (kind) {
            case kMovieOpSkip: break;
            case kMovieOpCopy:
                if (size - at < count) return false;
                if (picture) std::memcpy(picture + pos, code + at, count);
                at += count;
                break;
            case kMovieOpRun:
                if (size - at < 1) return false;
                if (picture) std::memset(picture + pos, code[at], count);
                at += 1;
                break;
            default: return false;
        }
        pos += count;
    }
    return true;
}

// Copies the entry out instead of casting a pointer, because the table may start at an unaligned
// offset. The frame index must be below frame_count; it is not tested here.
MovieFrameEntry frame_entry(const MoviePlayer& p, u32 frame) {
    MovieFrameEntry e;
    std::memcpy(&e, p.image + p.header.frame_table_offset + static_cast<size_t>(frame) * sizeof e, sizeof e);
    return e;
}

// Compares with the space left after offset instead of adding offset and bytes, so no sum can
// wrap. With a file of 100, offset 90 takes 10 bytes but not 11; offset 100 takes only 0.
bool movie_inside(u64 offset, u64 bytes, u64 file) {
    return offset <= file && bytes <= file - offset;
}

// The one place a movie file is judged. Fills the header on success.
bool check_file(const u8* image, size_t size, MovieFileHeader* out) {
    MovieFileHeader h;
    if (size < sizeof h) {
        movie_error_text = "movie file too short";
        return false;
    }
    std::memcpy(&h, image, sizeof h);
    if (std::memcmp(h.magic, kMovieMagic, 4) != 0) {
        movie_error_text = "not a movie file";
        return false;
    }
    if (h.version != kMovieVersion || h.header_bytes != sizeof h) {
        movie_error_text = "unknown movie file version";
        return false;
    }
    // An exact match is required, so a truncated file and one with bytes added at the end are both
    // refused.
    if (h.file_bytes != size) {
        movie_error_text = "movie file length does not match its header";
        return false;
    }
    if (h.width == 0 || h.width > kMovieMaxWidth || h.height == 0 || h.height > kMovieMaxHeight ||
        h.frame_count == 0 || h.frame_count > kMovieMaxFrames || h.frame_micros < 1000 ||
        h.frame_micros > 1000000 || h.reserved != 0 || h.reserved2 != 0) {
        movie_error_text = "movie header out of range";
        return false;
    }
    if (!movie_inside(h.frame_table_offset, static_cast<u64>(h.frame_count) * sizeof(MovieFrameEntry),
                      size) ||
        h.frame_table_offset < sizeof h) {
        movie_error_text = "movie frame table outside the file";
        return false;
    }
    if (h.sound_bytes != 0) {
        const u32 frame_bytes = static_cast<u32>(h.sound_channels) * (h.sound_bits / 8u);
        // The order of these tests matters: channels and bits are settled first, so frame_bytes is
        // 1, 2 or 4 by the time the remainder is taken. With 4 bits it would be 0, and the
        // division must not be reached.
        if ((h.sound_channels != 1 && h.sound_channels != 2) || (h.sound_bits != 8 && h.sound_bits != 16) ||
            h.sound_rate < 4000 || h.sound_rate > 48000 || h.sound_bytes % frame_bytes != 0) {
            movie_error_text = "movie sound format out of range";
            return false;
        }
        if (!movie_inside(h.sound_offset, h.sound_bytes, size) || h.sound_offset < sizeof h) {
            movie_error_text = "movie sound outside the file";
            return false;
        }
    } else if (h.sound_offset != 0 || h.sound_rate != 0 || h.sound_channels != 0 || h.sound_bits != 0) {
        movie_error_text = "movie sound format out of range";
        return false;
    }
    // At most 1280 x 1024 = 1310720, which fits in 32 bits.
    const u32 pixels = static_cast<u32>(h.width) * h.height;
    // Walks every frame with a null picture, so bad code in a late frame is found at open and not
    // in the middle of playing.
    for (u32 i = 0; i < h.frame_count; ++i) {
        MovieFrameEntry e;
        std::memcpy(&e, image + h.frame_table_offset + static_cast<size_t>(i) * sizeof e, sizeof e);
        if (e.bytes == 0 || e.offset < sizeof h || !movie_inside(e.offset, e.bytes, size)) {
            movie_error_text = "movie frame outside the file";
            return false;
        }
        const u8* record = image + e.offset;
        const u8 flags = record[0];
        size_t at = 1;
        if (flags & ~kMovieFramePalette) {
            movie_error_text = "movie frame flags unknown";
            return false;
        }
        if (flags & kMovieFramePalette) {
            // e.bytes is at least 1 here, so the subtraction cannot wrap. A record with a palette
            // needs 769 bytes or more; exactly 769 means a new palette and an unchanged picture.
            if (e.bytes - at < 768) {
                movie_error_text = "movie frame palette cut short";
                return false;
            }
            at += 768;
        }
        if (!run_code(record + at, e.bytes - at, nullptr, pixels)) {
            movie_error_text = "movie frame picture code is bad";
            return false;
        }
    }
    *out = h;
    return true;
}

// Takes the palette of the current frame into the record.
void load_frame_palette(Movie& m) {
    const MoviePlayer& p = *m.player;
    const MovieFrameEntry e = frame_entry(p, m.frame);
    const u8* record = p.image + e.offset;
    m.new_palette = (record[0] & kMovieFramePalette) ? 1 : 0;
    if (m.new_palette) std::memcpy(m.palette, record + 1, 768);
}

// Clearing the handle makes a second call harmless and lets sound_start know that it needs a new
// one.
void sound_stop(MoviePlayer& p) {
    if (!p.sample) return;
    sample_end(p.sample);
    sample_release(p.sample);
    p.sample = nullptr;
}

// Serves the first start and each return to frame 0. The sample handle is kept between loops, so a
// loop ends the old playback and reloads the same block from its beginning.
void sound_start(MoviePlayer& p) {
    const MovieFileHeader& h = p.header;
    if (!p.sound_wanted || !p.driver || h.sound_bytes == 0) return;
    if (!p.sample) {
        p.sample = sample_allocate(p.driver);
        if (!p.sample) return; // no voice left: the movie plays silent
        sample_init(p.sample);
    } else {
        sample_end(p.sample);
    }
    const bool sixteen = h.sound_bits == 16;
    // 16-bit stereo gives type 3 with flag 1; 8-bit mono gives 0 and 0.
    sample_set_type(p.sample, (h.sound_channels == 2 ? 2 : 0) | (sixteen ? 1 : 0), sixteen ? 1 : 0);
    sample_set_playback_rate(p.sample, static_cast<int>(h.sound_rate));
    sample_set_volume(p.sample, 127);
    sample_load_buffer(p.sample, 0, p.image + h.sound_offset, h.sound_bytes);
}

// Owns image from the moment of the call: it is released on each failure, and otherwise belongs to
// the player until movie_close. Callers must not touch it after a null result.
Movie* open_owned(u8* image, u32 size, u32 open_flags) {
    MovieFileHeader h;
    if (!check_file(image, size, &h)) {
        release(image);
        return nullptr;
    }
    Movie* m = static_cast<Movie*>(allocate(sizeof(Movie)));
    MoviePlayer* p = static_cast<MoviePlayer*>(allocate(sizeof(MoviePlayer)));
    u8* picture = static_cast<u8*>(allocate(static_cast<u32>(h.width) * h.height));
    // The three blocks are tested together; release ignores null, so whichever of them were
    // obtained are given back.
    if (!m || !p || !picture) {
        release(m);
        release(p);
        release(picture);
        release(image);
        movie_error_text = "no memory for the movie";
        return nullptr;
    }
    // The block is raw memory, so the player is constructed in place; movie_close makes the
    // matching destructor call before releasing it.
    new (p) MoviePlayer{};
    p->header = h;
    p->image = image;
    p->image_bytes = size;
    p->picture = picture;
    p->sound_wanted = (open_flags & kMovieOpenAllTracks) != 0;
    // Taken at open, so a later movie_use_sound_driver affects only movies opened after it.
    p->driver = sound_driver;
    m->width = h.width;
    m->height = h.height;
    m->frames = h.frame_count;
    m->frame = 0;
    m->player = p;
    load_frame_palette(*m);
    ++open_count;
    movie_error_text = "";
    return m;
}

} // namespace

// Each routine is replaced on its own, and null resets just that one. Change them while no movie
// is open, or blocks from one allocator would reach the free routine of another.
void movie_set_memory_routines(MovieAllocRoutine alloc, MovieFreeRoutine free_block) {
    alloc_routine = alloc ? alloc : default_alloc;
    free_routine = free_block ? free_block : default_free;
}

void movie_use_sound_driver(DigitalDriver* driver) {
    sound_driver = driver;
}

Movie* movie_open(const char* dos_name, u32 open_flags) {
    if (!dos_name) {
        movie_error_text = "no movie file name";
        return nullptr;
    }
    const int handle = file_open(dos_name, Access::read);
    if (handle < 0) {
        movie_error_text = "movie file cannot be opened";
        return nullptr;
    }
    const s64 length = file_seek(handle, 0, 2);
    // The length is compared as 64 bits before it is narrowed to u32. The seek back to the start
    // is needed because finding the length left the file position at the end.
    if (length < 0 || static_cast<u64>(length) > kMovieMaxFileBytes || file_seek(handle, 0, 0) != 0) {
        file_close(handle);
        movie_error_text = length < 0 ? "movie file cannot be read" : "movie file too long";
        return nullptr;
    }
    const u32 size = static_cast<u32>(length);
    u8* image = static_cast<u8*>(allocate(std::max<u32>(size, 1)));
    if (!image) {
        file_close(handle);
        movie_error_text = "no memory for the movie";
        return nullptr;
    }
    const s64 got = file_read(handle, image, size);
    file_close(handle);
    if (got != static_cast<s64>(size)) {
        release(image);
        movie_error_text = "movie file cannot be read";
        return nullptr;
    }
    return open_owned(image, size, open_flags);
}

Movie* movie_open_image(const void* image, size_t size, u32 open_flags) {
    if (!image || size > kMovieMaxFileBytes) {
        movie_error_text = image ? "movie file too long" : "no movie image";
        return nullptr;
    }
    const u32 n = static_cast<u32>(size);
    // At least one byte is asked for, so null can only mean that memory ran out. An empty image
    // still gets a block and is then refused by check_file as too short.
    u8* copy = static_cast<u8*>(allocate(std::max<u32>(n, 1)));
    if (!copy) {
        movie_error_text = "no memory for the movie";
        return nullptr;
    }
    if (n) std::memcpy(copy, image, n);
    return open_owned(copy, n, open_flags);
}

const char* movie_last_error() {
    return movie_error_text;
}

// Only stores the target; nothing is drawn until the next movie_do_frame. The buffer stays the
// caller's and must remain valid while frames are drawn to it.
void movie_set_destination(Movie* m, s32 left, s32 top, u32 pitch, u32 height, u8* buffer, u32) {
    if (!m) return;
    MoviePlayer& p = *m->player;
    p.dest = buffer;
    p.left = left;
    p.top = top;
    p.pitch = pitch;
    p.dest_height = height;
}

void movie_do_frame(Movie* m) {
    if (!m) return;
    MoviePlayer& p = *m->player;
    const u32 w = p.header.width, h = p.header.height;
    const MovieFrameEntry e = frame_entry(p, m->frame);
    const u8* record = p.image + e.offset;
    // 769 is the flags byte plus 768 palette bytes; the palette itself was already taken by
    // load_frame_palette.
    const size_t at = (record[0] & kMovieFramePalette) ? 769 : 1;
    // Frame 0 is coded against colour 0, so the last picture of the previous round must be wiped
    // before its skips are applied.
    if (m->frame == 0) std::memset(p.picture, 0, static_cast<size_t>(w) * h);
    // Checked at open; a failure here leaves the picture as far as it got.
    (void)run_code(record + at, e.bytes - at, p.picture, w * h);
    // The clock starts after the first frame is decoded, so the time spent opening and decoding it
    // does not make the second frame late.
    if (!p.started) {
        p.started = true;
        p.start_micros = clock_micros();
        p.advanced = 0;
        sound_start(p);
    } else if (m->frame == 0) {
        sound_start(p); // a looping play came round again
    }
    // Decoding and starting the sound come before this return, so a movie without a destination
    // still advances correctly.
    if (!p.dest || p.pitch == 0 || p.dest_height == 0) return;
    // Copy what lies inside the destination.
    const s64 x0 = std::max<s64>(p.left, 0);
    const s64 x1 = std::min<s64>(static_cast<s64>(p.left) + w, p.pitch);
    if (x0 >= x1) return;
    for (u32 y = 0; y < h; ++y) {
        const s64 dy = static_cast<s64>(p.top) + y;
        if (dy < 0) continue;
        if (dy >= static_cast<s64>(p.dest_height)) break;
        std::memcpy(p.dest + dy * p.pitch + x0, p.picture + static_cast<size_t>(y) * w + (x0 - p.left),
                    static_cast<size_t>(x1 - x0));
    }
}

void movie_next_frame(Movie* m) {
    if (!m) return;
    // With 3 frames the order is 0, 1, 2, 0. The advanced count does not wrap with it, so the due
    // times keep rising through loops.
    m->frame = m->frame + 1 < m->frames ? m->frame + 1 : 0;
    ++m->player->advanced;
    load_frame_palette(*m);
}

int movie_wait(Movie* m) {
    if (!m || !m->player->started) return 0;
    const MoviePlayer& p = *m->player;
    // Counted from the start and not from the last frame, so one late frame does not delay those
    // after it. With frame_micros 40000 and advanced 3, the frame is due 120000 microseconds after
    // the start.
    const u64 due = p.start_micros + p.advanced * p.header.frame_micros;
    if (clock_micros() >= due) return 0;
    clock_wait_millis(1);
    return 1;
}

void movie_close(Movie* m) {
    if (!m) return;
    MoviePlayer* p = m->player;
    // The sound ends first because the sample was given a pointer into the image released below.
    sound_stop(*p);
    release(p->picture);
    release(p->image);
    p->~MoviePlayer();
    release(p);
    release(m);
    --open_count;
}

// The buffer belongs to the movie and is gone after movie_close. It holds zeros until the first
// movie_do_frame, and each later decode changes it in place.
const u8* movie_picture(const Movie* m) {
    return m ? m->player->picture : nullptr;
}

bool movie_sound_playing(const Movie* m) {
    return m && m->player->sample && sample_status(m->player->sample) == sample_status_playing;
}

int movie_open_count() {
    return open_count;
}

} // namespace platform
