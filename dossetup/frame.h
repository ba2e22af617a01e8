// The installer's program frame: set-up and shut-down around the library, the frame loop
// (mouse, input routing, window processing, drawing, swap), the mouse-button edges, the
// pointer angle, and the developer's class menu.
#pragma once

#include "base/types.h"
#include "dossetup/window.h"
#include "library/dos/display.h"

// The screen description.
struct MyScreen {
    s32 requested_width, requested_height, requested_bits;
    s32 width, height;
    s32 line_length; // pixels
    s32 bits;
    u8* work_screen; // the library's
    u32 reserved;
    u8* lookup;      // colour lookup table (dossetup/picture.h), or null
    s32 lookup_bits; // bits per channel of the lookup (4)
    u8 palette[768]; // 8-bit red, green, blue
};

// One button's edges, refreshed each frame by process_mouse_button.
struct MouseButton {
    u32 reserved;
    u32 clicked;  // the first frame of a press
    u32 held;     // the second frame on
    u32 released; // the first frame up after a hold
};

struct MyMouse {
    u32 moved; // the position changed this frame
    s32 x, y;  // screen pixels
    s16 angle; // 65536 units a turn
    u16 cleared;
    MouseButton left, middle, right; // the middle button is never read
    u8 colour;                       // a palette index
};

struct MenuInfo {
    u32 open;
    s32 x, y;
};

enum : u16 { QUIT_TO_DOS = 0x0001 };

extern u16 flow_control_flags;
extern s32 current_stage; // the INSTALL window's state, refreshed every frame
extern u32 esc_pressed;   // Escape came this frame
extern u32 redraw_screen;
extern u32 frame, frames, currentTime;
extern s32 MemTest; // live blocks the installer allocated itself (a leak counter)
extern MyScreen myscreen;
extern MyMouse mymouse;
extern MenuInfo menuinfo;

// The data of the data-load lists.
extern u8* palette;
extern ZkSprite* font[5];
extern ZkSprite* pointer;
extern ZkSprite* game_sprite;
extern u8* wavfile;

constexpr s32 kMenuWidth = 100;
constexpr s32 kMenuRow = 20;

int game();
int game_setup();
int game_setup_memory();
int host_setup();
int game_reset();
int game_reset_memory();
int host_reset();
int control_process();
void process();
int game_process();
int draw_game();
u32 timer();
void init_my_screen(s32 width, s32 height, s32 bits, MyScreen* screen);
void process_mouse(MyMouse* mouse);
void process_mouse_button(MouseButton* button, u8 down);
void set_mouse_angle(MyMouse* mouse, const MyScreen* screen);
void mouse_set_colour(MyMouse* mouse);
void init_mouse(MyMouse* mouse);
void menu_control();
void menu_draw();
void quit_program();
// Class numbers listed in the class menu, in registration order; returns their count.
s32 menu_classes(s32* numbers, s32 capacity);
// The current font by its number 0..4 (font0-0, font0-1, font1-0, font1-1, font0-4).
void set_font(s32 number);
// Frames the headless machine runs before the program ends (VORLAK_FRAMES; 0 = no limit).
void set_frame_limit(u32 frames_to_run);
// Headless runs keep time by frames: the clock is virtual and moves this many
// microseconds a frame (0: the real clock), so an input script's times fall on the same
// frames however fast the machine is.
void set_frame_clock(u32 micros);

// Reports a refused file or another failure the user should hear of: on standard error
// (unless quietened, for the fuzz harnesses) and to the library's error log.
void setup_report(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* setup_last_report(); // "" before the first
void setup_report_quiet(bool quiet);
