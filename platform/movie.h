// The movie player of the machine: it opens a movie file, decodes its frames into a
// buffer the caller names, reports palette changes, plays the movie's sound through a
// digital driver of the sound system and paces the frames.
//
// ---- The movie file (".SMK" names are kept; the content is this format) --------------
//
// All numbers little-endian. The file is
//
//   header            MovieFileHeader, 48 bytes, at offset 0
//   frame table       frame_count MovieFrameEntry records (8 bytes each) at
//                     frame_table_offset
//   frame records     anywhere after the header, each where its table entry says
//   sound             sound_bytes of PCM at sound_offset (none when sound_bytes is 0)
//
// A frame record is one flags byte, then (flag 0x01) a palette of 256 colours of three
// 8-bit components (red, green, blue: 768 bytes), then the picture code up to the
// record's end. The picture code tells how this frame differs from the one before; the
// first frame (also when a looping play comes back to it) starts from a picture of
// colour 0. Pixels are taken in reading order, left to right, top to bottom. Each
// operation is a byte c with the kind in its top two bits and a count n in the low six:
//
//   n 0..62: count n + 1 (1..63); n 63: count 64 + the u16 that follows (64..65599)
//   kind 0: skip count pixels (they keep the colour of the frame before)
//   kind 1: count colour bytes follow, copied in
//   kind 2: one colour byte follows, set on count pixels
//   kind 3: not used (the file is refused)
//
// Operations must not run past the picture's last pixel; pixels after the last
// operation keep their colour. A frame that changes nothing has no picture code.
//
// The sound is one block of PCM for the whole movie, played from the first decoded
// frame on: 8-bit unsigned or 16-bit signed samples, mono or stereo (interleaved left,
// right), at sound_rate. Frames are shown every frame_micros microseconds.
//
// A file is accepted only whole: the header's limits below, every table entry and the
// sound block inside the file, every frame's code complete and within the picture.
// Anything else is refused at open, with a reason in movie_last_error.
#pragma once

#include "base/types.h"

#include <cstddef>

namespace platform {

struct DigitalDriver;

VORLAK_PACKED_BEGIN
struct MovieFileHeader {
    char magic[4];          // "VMOV"
    u16 version;            // 1
    u16 header_bytes;       // 48
    u16 width;              // 1 .. kMovieMaxWidth
    u16 height;             // 1 .. kMovieMaxHeight
    u32 frame_count;        // 1 .. kMovieMaxFrames
    u32 frame_micros;       // time a frame is shown: 1000 .. 1000000
    u32 file_bytes;         // length of the whole file
    u32 frame_table_offset; // of frame_count MovieFrameEntry records
    u32 sound_offset;       // of the PCM block (0 with no sound)
    u32 sound_bytes;        // a whole number of sample frames; 0: no sound
    u32 sound_rate;         // 4000 .. 48000 Hz (0 with no sound)
    u8 sound_channels;      // 1 or 2
    u8 sound_bits;          // 8 (unsigned) or 16 (signed)
    u16 reserved;           // 0
    u32 reserved2;          // 0
};

struct MovieFrameEntry {
    u32 offset; // of the frame record
    u32 bytes;  // its length, 1 or more
};
VORLAK_PACKED_END

static_assert(sizeof(MovieFileHeader) == 48);
static_assert(offsetof(MovieFileHeader, version) == 4);
static_assert(offsetof(MovieFileHeader, header_bytes) == 6);
static_assert(offsetof(MovieFileHeader, width) == 8);
static_assert(offsetof(MovieFileHeader, height) == 10);
static_assert(offsetof(MovieFileHeader, frame_count) == 12);
static_assert(offsetof(MovieFileHeader, frame_micros) == 16);
static_assert(offsetof(MovieFileHeader, file_bytes) == 20);
static_assert(offsetof(MovieFileHeader, frame_table_offset) == 24);
static_assert(offsetof(MovieFileHeader, sound_offset) == 28);
static_assert(offsetof(MovieFileHeader, sound_bytes) == 32);
static_assert(offsetof(MovieFileHeader, sound_rate) == 36);
static_assert(offsetof(MovieFileHeader, sound_channels) == 40);
static_assert(offsetof(MovieFileHeader, sound_bits) == 41);
static_assert(offsetof(MovieFileHeader, reserved) == 42);
static_assert(offsetof(MovieFileHeader, reserved2) == 44);
static_assert(sizeof(MovieFrameEntry) == 8);
static_assert(offsetof(MovieFrameEntry, bytes) == 4);

constexpr char kMovieMagic[4] = {'V', 'M', 'O', 'V'};
constexpr u16 kMovieVersion = 1;
constexpr u32 kMovieMaxWidth = 1280;
constexpr u32 kMovieMaxHeight = 1024;
constexpr u32 kMovieMaxFrames = 100000;
constexpr u32 kMovieMaxFileBytes = 64u << 20;
constexpr u8 kMovieFramePalette = 0x01; // frame flag: a palette follows

// Picture code operations (the top two bits of an operation byte).
enum : u8 { kMovieOpSkip = 0, kMovieOpCopy = 1, kMovieOpRun = 2 };
constexpr u32 kMovieShortCount = 63; // counts 1..63 fit in the operation byte
constexpr u32 kMovieLongCountMax = 64 + 0xFFFF;

// ---- The player ------------------------------------------------------------------------

// Open flags: the sound tracks 1 to 7 are bits 0x2000 .. 0x80000. A movie file has one
// track (track 1); when any track bit is given, its sound plays. Other bits are taken and
// change nothing.
constexpr u32 kMovieOpenTrack1 = 0x2000;
constexpr u32 kMovieOpenAllTracks = 0xFE000;

// The open movie. The caller reads these; the player keeps them up to date.
struct MoviePlayer;
struct Movie {
    u32 width;
    u32 height;
    u32 frames;      // number of frames
    u32 frame;       // the current frame, 0 .. frames - 1
    u32 new_palette; // 1 when the current frame brings a palette (in `palette`)
    u8 palette[768]; // 8-bit components of the palette of the current frame
    MoviePlayer* player;
};

// The memory routines the player allocates through (default: the host's, zero-filled).
// The allocation routine returns zero-filled blocks or null; null restores the default.
using MovieAllocRoutine = void* (*)(u32 bytes);
using MovieFreeRoutine = void (*)(void* block);
void movie_set_memory_routines(MovieAllocRoutine alloc, MovieFreeRoutine release);

// The digital driver the next opened movie plays its sound through (null: none, the
// movie plays silent). The driver must stay installed while a movie of it is open.
void movie_use_sound_driver(DigitalDriver* driver);

// Opens a movie file (a DOS path) or a movie image in memory (copied); null when the
// file cannot be read, is refused, or memory runs out.
Movie* movie_open(const char* dos_name, u32 open_flags);
Movie* movie_open_image(const void* image, size_t size, u32 open_flags);
// Why the last open failed.
const char* movie_last_error();

// Where decoded frames go: the movie's top-left at (left, top) of a buffer of `height`
// lines of `pitch` bytes. What falls outside the buffer is not drawn. A null buffer: no
// destination (frames are still decoded). The flags are reserved (0).
void movie_set_destination(Movie* movie, s32 left, s32 top, u32 pitch, u32 height, u8* buffer, u32 flags);
// Decodes the current frame and copies the picture to the destination. The first call
// starts the clock of the frames and the sound.
void movie_do_frame(Movie* movie);
// Moves on to the next frame (after the last: the first again) and takes its palette.
void movie_next_frame(Movie* movie);
// Non-zero while the next frame is not yet due. A call that answers "wait" first lets up
// to a millisecond pass (a pump point), so a caller may loop on it.
int movie_wait(Movie* movie);
// Stops the sound and releases everything of the movie.
void movie_close(Movie* movie);

// The decoded picture of the current frame (width x height bytes), for tools and tests.
const u8* movie_picture(const Movie* movie);
// Whether the movie's sound is playing now (tests).
bool movie_sound_playing(const Movie* movie);
// The number of movies open now (tests).
int movie_open_count();

} // namespace platform
