// The video device of the machine: a VGA card with a VESA BIOS.
//
// What the library sees is the PC's: the VGA BIOS (get and set mode), the VESA BIOS
// (controller information, mode information, set mode, window position), the 64 KB video
// window at 0xA0000 (here the buffer video_window() returns), the DAC colour table behind
// its four ports, and the input status register with its vertical-retrace bit.
//
// Behind the window lies a linear video memory. The window shows 64 KB of it from the
// position last set (in units of the mode's window granularity); selecting another
// position puts the window's bytes back into video memory and fetches the new ones. In
// VGA mode 0x13 the window shows the start of video memory.
//
// The vertical retrace is virtual: 60 frames a second on the platform clock, the retrace
// taking the first millisecond of each frame.
//
// The backend (sdl2 or headless) shows video memory and the DAC: whenever the library
// presents (after each swap) and at pump points.
#pragma once

#include "base/types.h"

namespace platform {

// The device's make-up. Tests change it with video_configure; at start-up it comes from
// VORLAK_VESA (0: no VESA BIOS), VORLAK_VESA_640X400 (0: mode 0x100 is not offered),
// VORLAK_VESA_GRAN (window granularity in KB: 1, 2, 4, 8, 16, 32 or 64; default 64) and
// VORLAK_VIDEO_MEMORY (KB of video memory, 256 .. 16384, default 2048).
struct VideoConfig {
    bool vesa = true;
    bool offer_640x400 = true;
    u16 granularity_kb = 64;
    u32 memory_kb = 2048;
};
void video_configure(const VideoConfig& config); // also resets the device to text mode 3
VideoConfig video_config();

// VGA BIOS (interrupt 10h functions 0Fh and 00h). Mode 3 is the text mode the machine
// starts in (it shows black here); 0x13 is 320 x 200 with 256 colours. Other modes are
// taken as text modes.
u8 video_bios_get_mode();
void video_bios_set_mode(u8 mode);

// VESA BIOS (interrupt 10h, AX = 4F0xh). Each returns the status word of AX: 0x004F for
// success; without a VESA BIOS the function is not supported and 0x4F0x comes back
// unchanged, the buffer untouched.
//
// The controller information block (256 bytes): "VESA", version 0x0102, the OEM string
// pointer, capabilities, the mode list pointer at offset 14 and the memory in 64 KB units
// at offset 18. The mode list lies inside the block itself, in its reserved area from
// offset 34 on, as VBE 1.x BIOSes often placed it: the pointer's segment is 0 and its low
// word is that offset; the list ends with 0xFFFF.
constexpr u16 kVesaOk = 0x004F;
constexpr int kVesaModeListOffset = 34;
u16 video_vesa_controller_info(u8* block256);
// The mode information block (256 bytes): attributes at 0, window A and B attributes at
// 2 and 3, granularity (KB) at 4, window size (KB) at 6, window segments at 8 and 10,
// bytes per line at 16, width at 18, height at 20, bits per pixel at 25, memory model
// at 27. 0x014F for a mode that is not offered.
u16 video_vesa_mode_info(u16 mode, u8* block256);
u16 video_vesa_set_mode(u16 mode);
// Window position of window 0 (A) or 1 (B), in granularity units. Both windows lie at
// 0xA000 here and move together with window A; window B is accepted and ignored.
u16 video_vesa_set_window(u8 window, u16 position);

// The 64 KB window at 0xA0000.
constexpr u32 kVideoWindowSize = 65536;
u8* video_window();

// The DAC colour table: pixel mask (3C6h), read index (3C7h), write index (3C8h) and
// data (3C9h). Components are 6 bits; every three data bytes move the index on by one.
void video_dac_mask(u8 mask);
void video_dac_read_index(u8 index);
void video_dac_write_index(u8 index);
void video_dac_write_data(u8 value);
u8 video_dac_read_data();
// Number of colours completely written since the start (tests count fades with it).
u32 video_dac_colours_written();

// Input status register (3DAh): bit 3 is set during the vertical retrace, bit 0 while the
// display is not drawing.
u8 video_input_status();
// Waits until the vertical retrace is under way: at once when it is, unless an earlier
// wait already returned in this same retrace (then the next one), so that each wait
// stands for a frame. Interrupt-time work is delivered meanwhile. On the virtual clock
// the time moves to the retrace's start.
void video_wait_retrace();

// What the screen shows now: the mode's picture out of video memory (after the window is
// put back), the colour table (768 six-bit components) and the pixel mask.
struct VideoFrame {
    bool graphics; // false in a text mode: the screen is black
    int width;     // a text mode is shown as 640 x 400 black
    int height;
    int pitch;        // bytes per line of pixels
    const u8* pixels; // null in a text mode
    const u8* dac;    // 768 bytes
    u8 mask;
    u32 mode; // BIOS or VESA mode number
};
VideoFrame video_frame();

// The library presents after every swap; the backend shows the frame (and writes its
// screenshot in the headless backend). A change count lets a backend tell whether the
// picture may have changed since it last looked: it moves with every mode set, window
// move, DAC write and present.
void video_present();
u32 video_change_count();

} // namespace platform
