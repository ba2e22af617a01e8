// Windows of the installer: the class registry, the window record and the window tree.
//
// Everything the installer shows is a window of a registered class, which gives a set-up
// routine and seven handlers (a null handler does nothing). Windows form a tree: the
// top-level windows and, under each window, its children, each chain kept in the order of
// adding (newer ones lie on top and take clicks first). A window is never freed by its
// creator: it sets its kill request and the tree frees it, with its children, right after
// its process handler has run.
#pragma once

#include "base/types.h"

// A rectangle in screen pixels; x2 and y2 lie just past its right and bottom edges.
struct Area {
    s32 x1, y1, x2, y2;
};

struct Window;
using WindowSetup = s32 (*)(Window* window); // non-zero: the window may live
using WindowHandler = void (*)(Window* window);

struct WindowClass {
    WindowClass(const char* class_name, u32 in_menu, WindowSetup setup_routine, WindowHandler on_resize,
                WindowHandler on_gain_focus, WindowHandler on_control, WindowHandler on_lose_focus,
                WindowHandler on_process, WindowHandler on_draw, WindowHandler on_remove);

    u32 menu_flag; // 1: offered in the class menu
    WindowSetup setup;
    WindowHandler resize, gain_focus, control, lose_focus, process, draw, remove;
    s32 number; // 1-based, in the order of registration; 0 when the registry was full
    char name[128];
};

// Class numbers, in the order the installer registers its classes (the table in window.cpp).
enum WindowClassNumber : s32 {
    WC_NONE = 0,
    WC_TOGGLE_BUTTON = 1,
    WC_DEF = 2,
    WC_CLOSE = 3,
    WC_INSTALL = 4,
    WC_PALETTE = 5,
    WC_ITEM = 6,
    WC_DOWN = 7,
    WC_UP = 8,
    WC_SLIDER = 9,
    WC_TEXT = 10,
    WC_COPY = 11,
    WC_PIC_VIEW = 12,
    WC_RADIO_CONTROL = 13,
    WC_RADIO = 14,
    WC_FLIC = 15,
};

// Anchor flags: which relative edges count from the parent's right or bottom edge.
enum : u32 {
    ANCHOR_X1_RIGHT = 0x01,
    ANCHOR_X2_RIGHT = 0x02,
    ANCHOR_Y1_BOTTOM = 0x04,
    ANCHOR_Y2_BOTTOM = 0x08,
};

// Drag edge flags; all four together move the window.
enum : u32 {
    DRAG_LEFT = 0x01,
    DRAG_TOP = 0x02,
    DRAG_RIGHT = 0x04,
    DRAG_BOTTOM = 0x08,
    DRAG_MOVE = 0x0F,
};

struct Window {
    s32 width, height; // of the absolute area
    Area clip;         // the absolute area cut to the parent's clip area (or the screen)
    Area area;         // absolute, screen pixels
    s32 centre_x, centre_y;
    s32 rel_x1, rel_y1, rel_x2, rel_y2; // relative to the parent's absolute area (or the screen)
    s32 rel_centre_x, rel_centre_y;
    s32 reserved;
    Window* parent;   // null for a top-level window
    Window* next;     // the sibling added after this one (drawn above it)
    Window* previous; // the sibling added before it
    Window* newest_child;
    Window* oldest_child;
    u32 anchor_flags;
    u32 movable; // dragged and sized with the left button; hit 9 pixels beyond its edges
    u32 dragging;
    u32 visible;      // the clip area is not empty
    u32 kill_request; // freed right after its process handler returns
    void* data;       // the class's private record; the remove handler runs only when set
    WindowClass* window_class;
};

struct WindowInfo {
    s32 classes;    // number registered
    Window* newest; // top-level windows
    Window* oldest;
    Window* focus;
    Window* focus_return; // the focus window's parent when it took the focus
    Area drag_start_area; // the dragged window's relative area at the press
    s32 reserved[2];
    s32 drag_start_x, drag_start_y;
    u32 drag_edges;
};

constexpr int kWindowClassSlots = 128; // slot 0 stays empty
extern WindowClass* window_class_array[kWindowClassSlots];
extern WindowInfo windowinfo;

s32 coord_in_area(const Area& area, s32 x, s32 y);
s32 find_common_area(Area* out, const Area& a, const Area& b);

s32 add_daughter_window(Window* parent, Window** out, s32 class_number);
void kill_window(Window* window);
void free_windows();
void process_window(Window* window);
s32 process_window_controls(Window* window);
void draw_window(Window* window);
void resize_window(Window* window);
void set_window_size(Window* window);
void put_window_on_top(Window* window);
void window_get_focus(Window* window);
void window_restore_focus();
s32 mouse_in_window(const Window* window, s32 x, s32 y);
void draw_window_border(const Window* window, u8 colour);
// A class's private record: allocated zero-filled from the library pool (counted in
// MemTest) into window->data, or null without memory; and freed again.
void* window_alloc_data(Window* window, u32 size);
void window_free_data(Window* window);
// Sets the relative area in one call (the usual step after a successful add).
void set_window_area(Window* window, s32 x1, s32 y1, s32 x2, s32 y2);

// The general classes.
s32 def_window_setup(Window* w);
void def_window_draw(Window* w);
s32 close_window_setup(Window* w);
void close_window_control(Window* w);
void close_window_draw(Window* w);

// "TOGGLE BUTTON": a box that flips bit 0 of a flag word.
struct ToggleButtonTable {
    s32 number;
    s32 x1, y1, x2, y2;
    s32 colours[4]; // text, box, box when on, border
    char label[32];
};
s32 toggle_button_window_setup(Window* w);
void toggle_button_window_control(Window* w);
void toggle_button_window_draw(Window* w);
void toggle_button_window_remove(Window* w);
s32 toggle_buttonwindow_setup(Window* parent, s32 x1, s32 y1, s32 x2, s32 y2, u32* flag, const char* label,
                              s32 text_colour, s32 box_colour, s32 on_colour, s32 border_colour);
s32 add_toggle_buttons(Window* parent, u32* flags, const ToggleButtonTable* table, s32 count);
