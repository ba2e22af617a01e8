// Movies: the intro and outro. The glue between the game and the machine's movie player
// (platform/movie.h): it plays a movie full-frame on the current screen mode, straight
// into the 320 x 200 VGA screen, into the work screen, or through a frame buffer copied
// with line doubling, interlace or pixel doubling; turns the movie's palette into the DAC
// palette; plays the movie's sound through the sound library's digital driver; and stops
// at the last frame or on Escape, Enter, Space or a left click.
#pragma once

#include "base/types.h"

// Movie flags, the movie_play argument.
enum : u16 {
    MOVIE_NO_SOUND = 0x0001,     // also set when no digital driver is installed
    MOVIE_NO_INTERRUPT = 0x0002, // keys and the mouse do not stop it
    MOVIE_LINE_DOUBLE = 0x0004,  // each movie line on two screen lines (buffered)
    MOVIE_INTERLACE = 0x0008,    // movie lines on every other screen line (buffered)
    MOVIE_PIXEL_DOUBLE = 0x0080, // each movie pixel twice across (buffered)
    MOVIE_DIRECT_VGA = 0x0100,   // decode straight into the VGA screen (mode 1 only)
    MOVIE_LOOP = 0x0400,         // play past the last frame until stopped
};

// Open flags handed to the player: every sound track, none, or the single track of a
// sound-only play.
constexpr u32 kMovieOpenSound = 0xFE000;
constexpr u32 kMovieOpenSoundOnly = 0x2040;

// The movie's palette with every component shifted right by 2 (the DAC's 6 bits).
extern u8 movie_palette[768];

// 1 played to the end, 2 stopped by a key or a click, 0 when the file fails to open or
// the frame buffer fails to allocate (nothing is shown then).
int movie_play(const char* name, u16 flags);
int movie_play_direct(const char* name, u16 flags);
int movie_play_buffered(const char* name, u16 flags);
// Copies a decoded frame of w x h to the screen (the VGA screen in mode 1, else the work
// screen, which is then shown) with the doubling flags; what falls outside is cut.
void movie_blit_frame(const u8* buffer, u32 width, u32 height, u16 flags);
// Plays only the sound of a movie; 1 played, 0 without a digital driver or when the file
// fails to open. Enter held stops it.
int movie_play_sound_only(const char* name);

// The memory routines the player's allocations go through (initially ZtMemoryAlloc and
// ZtMemoryFree); null restores them.
using MovieAllocHook = void* (*)(u32 bytes);
using MovieFreeHook = int (*)(void* block);
void movie_set_alloc_hook(MovieAllocHook hook);
void movie_set_free_hook(MovieFreeHook hook);
// The entries the player calls: none for 0 bytes and for the all-ones size.
void* movie_mem_alloc(u32 bytes);
void movie_mem_free(void* block);
