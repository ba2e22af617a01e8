// Screen modes, the work screen's graphics window, and the copy of the work screen to
// video memory (whole, or a box of it), 64 KB bank by bank in the VESA modes.
//
// All drawing goes to the work screen (ztDisplay.work_screen, allocated by the caller);
// ZtScreenSwap copies it to the video window once a frame with the mouse pointer drawn in,
// and the machine then shows it (platform/video.h presents after every swap).
#pragma once

#include "base/types.h"
#include "library/dos/display.h"

// A row of the mode table: a mode number below 0x100 is a VGA BIOS mode, from 0x100 on a
// VESA mode, 0 none (such a mode can never be set).
struct ScreenModeInfo {
    u16 width;
    u16 height;
    u16 bits_per_pixel;
    u32 available;
    u32 mode_number;
    char name[24]; // space-padded, not terminated
};

constexpr int kZtScreenModes = 29; // the last row (width 0) ends the table
extern ScreenModeInfo ztScreenModeInfo[kZtScreenModes];

enum : ZkScreenMode {
    MODE_INVALID = 0,
    MODE_320_200_8 = 1,
    MODE_640_400_8 = 10,
    MODE_640_480_8 = 13,
    MODE_800_600_8 = 16,
    MODE_1024_768_8 = 19,
    MODE_1280_1024_8 = 22,
};

// Module state.
extern u32 _ztScreenInitialised;        // what ZtScreenIsInitialised reports
extern u32 _ztScreenModeSetUp;          // the mode module's own flag
extern u32 _ztScreenModesProbed;        // ZtScreenFindVideoModes has run
extern u32 _ztScreenDoubleBuffering;    // stored only
extern u32 _ztScreenWScreenInVideo;     // stored only
extern u32 _ztScreenDirectAccessActive; // a routine writes straight to video memory

// The VESA BIOS's answers. The caller points ztVesaData at 256 bytes of low memory; while
// it is null the module uses a buffer of its own.
extern u8* ztVesaData;
extern u16 ztVesaBytesPerLine;
extern u16 ztVesaHRes;
extern u16 ztVesaVRes;
extern u16 ztVesaGran; // window granularity in KB
extern u16 ztVesaPage; // the 64 KB page the window shows

int ZtScreenSetupAnyMode(ZkScreenMode mode, s32 work_width, s32 work_height, const u8* palette);
int ZtScreenReset();
int ZtScreenIsModeAvailable(ZkScreenMode mode);
int ZtScreenFindVideoModes();
int ZtScreenIsInitialised();
int ZtScreenSetGraphicsWindow(s32 x, s32 y, s32 width, s32 height);
int ZtScreenClear(u8 colour);
int ZtScreenClearGraphicsWindow(u8 colour);
int ZtScreenSwap();
int ZtScreenSwapClear(u8 colour);
// Boxes are cut to the source buffer (taken to be work_width x work_height) and to the
// screen, so a box reaching past either copies only what lies inside both.
int ZtScreenSwapBox(const u8* source, s32 source_x, s32 source_y, s32 screen_x, s32 screen_y, s32 width,
                    s32 height);
int ZtScreenSwapBoxClear(u8* source, s32 source_x, s32 source_y, s32 screen_x, s32 screen_y, s32 width,
                         s32 height, u8 colour);
int ZtScreenDrawHVLineDirect(s32 x1, s32 y1, s32 x2, s32 y2);
int ZtScreenWaitVbi();
u32 ZtScreenSetDoubleBuffering(u32 flag);
u32 ZtScreenSetWScreenInVideo(u32 flag);
int ZtIsActive();
int ZtScreenLock();
int ZtScreenUnlock();

int ZtVesaGetInfo();
int ZtVesaIsModeAvailable(u16 mode_number);
int ZtVesaSetMode(u16 mode_number);
int ZtVesaGetGran(u16 mode_number);
int ZtVesaSetPage(u16 page);
