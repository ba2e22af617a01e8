// The library's mouse pointer over the mouse driver: the driver reports motion counts and
// button changes to MouseHandler256 (at pump points here, at interrupt time on the PC),
// which turns them into the pointer position inside the mouse window, latches presses and
// releases with their positions in ztDisplay, and moves the pointer on screen between
// frames by drawing it straight into video memory. Each swap draws the pointer into the
// work screen for the copy (ZtMousePlace) and takes it out again (ZtMouseRemove).
#pragma once

#include "base/types.h"
#include "library/dos/display.h"

constexpr int kZtPointerMax = 64;         // largest pointer sprite, either way
constexpr u8 kZtPointerTransparent = 254; // image pixels of this value are not drawn

struct MouseInfo {
    s32 place_x, place_y;     // top-left of the pointer: position + hotspot_x/y
    s32 visible_x, visible_y; // the visible part's offset into the image
    s32 visible_width, visible_height;
    u8 ratio_x, ratio_y;                     // motion counts per pixel, 1..63
    s32 hotspot_x, hotspot_y;                // kept negated
    u8 image[kZtPointerMax * kZtPointerMax]; // the sprite drawn with its width as line length
};

struct MouseBuffer {
    u8 valid;          // holds pixels
    s32 width, height; // the visible part
    s32 x, y;          // its place in the screen
    u8 pixels[kZtPointerMax * kZtPointerMax];
};

extern u32 ztMouseInstalled;

// Module state (in a namespace of its own, so that its short names clash with nothing).
namespace zt_mouse {
extern u32 mouse_initialised; // the event handler is registered with the driver
extern u32 redraw_active;     // the main loop is changing or placing the pointer
extern MouseInfo minfo;
extern MouseBuffer mbuffer;
extern s16 mouse_mickey_x, mouse_mickey_y, old_mx, old_my; // the driver's motion counts
extern s32 old_rx, old_ry;                                 // remainders below one pixel
extern s32 mouse_dx, mouse_dy;                             // movement not yet applied
extern u8 mouse_pos_change_saved;                          // a movement is pending
} // namespace zt_mouse

int ZtMouseSetup(ZkSprite* sprite);
int ZtMouseReset();
int ZtMouseSuspend();
int ZtMouseIsInstalled();
int ZtMouseChangeSprite(ZkSprite* sprite);
int ZtMouseSetPointerHotspot(s32 x, s32 y);
int ZtMouseChangeSpriteAndHotspot(ZkSprite* sprite, s32 x, s32 y);
int ZtMouseChangeMoveRatio(u8 ratio_x, u8 ratio_y);
int ZtMouseSetWindow(s32 x, s32 y, s32 width, s32 height);
int ZtMouseSetPosition(s32 x, s32 y);
int ZtMouseUpdatePosition();
void ZtMousePlace();
void ZtMouseRemove();
void MouseHandler256(u16 events, u16 buttons, s16 x, s16 y, s16 mickeys_x, s16 mickeys_y);
