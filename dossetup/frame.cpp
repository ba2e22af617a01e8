/*
 * Runs the installer from start to exit: game() loads the data, sets the screen, opens the INSTALL
 * window, loops once a frame and then releases what was taken. Within a frame the mouse is read
 * first, then control_process hands clicks and keys to the menu, a window or the text entry, then
 * process() runs, and last comes drawing and the swap. The stages share plain globals, among them
 * myscreen, mymouse, ztInkey and esc_pressed, so a value set early in the frame is what later
 * steps see. Leaving is a request: quit_program sets a flag that the loop tests before its next
 * frame.
 */
#include "dossetup/frame.h"

#include "dossetup/picture.h"
#include "dossetup/widgets.h"
#include "library/dos/keyboard.h"
#include "library/dos/memory.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/dataload.h"
#include "library/general/draw.h"
#include "library/general/log.h"
#include "library/general/maths.h"
#include "library/general/sprite.h"
#include "library/general/text.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

u16 flow_control_flags;
s32 current_stage;
u32 esc_pressed;
u32 redraw_screen;
u32 frame, frames, currentTime;
s32 MemTest;
MyScreen myscreen;
MyMouse mymouse;
MenuInfo menuinfo;
TextEntry text_entry;

u8* palette;
ZkSprite* font[5];
ZkSprite* pointer;
ZkSprite* game_sprite;
u8* wavfile;

namespace {

u8* font_data[5];
u8* font_data_end[5];
ZkSprite* font_end[5];
ZkSprite* pointer_end;
u8* pointer_data;
u8* pointer_data_end;
u8* work_screen_block;
u8* vesa_block;
ZkSprite* game_sprite_end;
u8* game_sprite_data;
u8* game_sprite_data_end;
u32 frame_limit;
u32 frame_micros; // the virtual clock's step a frame; 0 = the real clock

// Passes the address of a typed pointer as a byte-pointer slot, so that one load list can fill
// both raw blocks and sprite tables.
template <typename T> u8** v(T** p) {
    return reinterpret_cast<u8**>(p);
}

ZkLoadFiles game_load_files[] = {
    {"data/palet0-0.dat", &palette, nullptr, 0, 0},
    {"data/font0-0.dat", &font_data[0], &font_data_end[0], 0, 0},
    {"data/font0-0.tab", v(&font[0]), v(&font_end[0]), 0, 0},
    {"data/font0-1.dat", &font_data[1], &font_data_end[1], 0, 0},
    {"data/font0-1.tab", v(&font[1]), v(&font_end[1]), 0, 0},
    {"data/font1-0.dat", &font_data[2], &font_data_end[2], 0, 0},
    {"data/font1-0.tab", v(&font[2]), v(&font_end[2]), 0, 0},
    {"data/font1-1.dat", &font_data[3], &font_data_end[3], 0, 0},
    {"data/font1-1.tab", v(&font[3]), v(&font_end[3]), 0, 0},
    {"data/font0-4.dat", &font_data[4], &font_data_end[4], 0, 0},
    {"data/font0-4.tab", v(&font[4]), v(&font_end[4]), 0, 0},
    {"data/pointer.dat", &pointer_data, &pointer_data_end, 0, 0},
    {"data/pointer.tab", v(&pointer), v(&pointer_end), 0, 0},
    {"sound/dspwdie2.wav", &wavfile, nullptr, 0, 0},
    {"", nullptr, nullptr, 0, 0},
};

// The two starred names carry a size where the file entries give 0: 640 * 480 is 307200 bytes, one
// for each pixel of the 8-bit screen. host_setup hands both blocks to the library, so this list
// must be loaded before it runs.
ZkLoadFiles vres256_load_files[] = {
    {"*W_SCREEN", &work_screen_block, nullptr, 640 * 480, 0},
    {"*VESA", &vesa_block, nullptr, 256, kZtDataLowMemory},
    {"data/hspr0-0.dat", &game_sprite_data, &game_sprite_data_end, 0, 0},
    {"data/hspr0-0.tab", v(&game_sprite), v(&game_sprite_end), 0, 0},
    {"", nullptr, nullptr, 0, 0},
};

// Ties each sprite table to the data block loaded beside it. The rows hold addresses of the
// pointers, not their values, so the list can be built before anything is loaded. A new sheet
// needs a row here as well as its entries in a load list.
const ZkSetupSprite setup_sprites[] = {
    {&pointer, &pointer_end, &pointer_data, &pointer_data_end},
    {&font[0], &font_end[0], &font_data[0], &font_data_end[0]},
    {&font[1], &font_end[1], &font_data[1], &font_data_end[1]},
    {&font[2], &font_end[2], &font_data[2], &font_data_end[2]},
    {&font[3], &font_end[3], &font_data[3], &font_data_end[3]},
    {&font[4], &font_end[4], &font_data[4], &font_data_end[4]},
    {&game_sprite, &game_sprite_end, &game_sprite_data, &game_sprite_data_end},
    {nullptr, nullptr, nullptr, nullptr},
};

// Reckons 8 pixels a character and 16 pixels of height. "QUIT" takes 32 pixels, so on a 640 x 480
// screen x must be below 608 and y below 464.
bool frame_fits_fixed_font(s32 x, s32 y, const char* text) {
    return x < myscreen.width - 8 * static_cast<s32>(std::strlen(text)) && y < myscreen.height - 16;
}

} // namespace

// A number outside the range leaves the current font in place.
void set_font(s32 number) {
    if (number >= 0 && number < 5) ztFontPtr = font[number];
}

// A nonzero step also switches the platform to the virtual clock, which then moves when game()
// advances it after a swap; 0 goes back to the real one.
void set_frame_clock(u32 micros) {
    frame_micros = micros;
    platform::clock_use_virtual(micros != 0);
}

void set_frame_limit(u32 frames_to_run) {
    frame_limit = frames_to_run;
}

// Hundredths of a second since midnight: 1:02:03.04 gives 360000 + 12000 + 300 + 4 = 372304. The
// count starts again from 0 at midnight.
u32 timer() {
    ZkTime t{};
    ZtTime(&t);
    return t.hour * 360000u + t.minute * 6000u + t.second * 100u + t.hundredths;
}

// Takes the work screen from ztDisplay, so that pointer must be set beforehand. The palette is
// finished before the lookup is made from it.
void init_my_screen(s32 width, s32 height, s32 bits, MyScreen* screen) {
    screen->requested_width = screen->width = width;
    screen->requested_height = screen->height = height;
    screen->requested_bits = screen->bits = bits;
    screen->line_length = width;
    screen->work_screen = ztDisplay.work_screen;
    screen->reserved = 0;
    screen->lookup_bits = 4;
    palette_fix(0, 256, 0, 255, 0, 255, 0, 255, screen->palette);
    palette_fix_rgb(screen->palette);
    // Frees the table of an earlier call before the pointer is filled again, so setting up twice
    // does not leak one.
    ZtMemoryFree(screen->lookup);
    screen->lookup = nullptr;
    palette_create_lookup(screen->palette, &screen->lookup, screen->lookup_bits);
    set_near_colours();
}

// Turns the level of a button into edges. Down, down, up gives clicked, then held, then released,
// and one frame later all three are 0. A press that lasts a single frame never becomes held, so it
// ends without released.
void process_mouse_button(MouseButton* button, u8 down) {
    if (down) {
        button->released = 0;
        if (!button->clicked && !button->held) {
            button->clicked = 1;
        } else {
            button->clicked = 0;
            button->held = 1;
        }
    } else {
        button->released = button->held ? 1 : 0;
        button->clicked = 0;
        button->held = 0;
    }
}

void process_mouse(MyMouse* mouse) {
    const s32 x = ztDisplay.pointer_x, y = ztDisplay.pointer_y;
    // Compared before the new position overwrites the old one.
    mouse->moved = x != mouse->x || y != mouse->y ? 1 : 0;
    mouse->x = x;
    mouse->y = y;
    process_mouse_button(&mouse->left, ztDisplay.left_down);
    process_mouse_button(&mouse->right, ztDisplay.right_down);
}

// Turns the pointer towards the line from the screen centre to the mouse, a sixteenth of the
// remaining way each frame. The 16-bit casts make it take the short way round: from 32000 to
// -32000 the difference -64000 wraps to 1536, so the angle moves on by 96. At the exact centre
// there is no direction and the angle stays.
void set_mouse_angle(MyMouse* mouse, const MyScreen* screen) {
    const s32 dx = mouse->x - screen->width / 2, dy = mouse->y - screen->height / 2;
    if (dx == 0 && dy == 0) return;
    const s16 target = static_cast<s16>(ZtArcTan(dx, dy) * 32);
    const s16 difference = static_cast<s16>(target - mouse->angle);
    mouse->angle = static_cast<s16>(mouse->angle + (difference >> 4));
}

void mouse_set_colour(MyMouse* mouse) {
    mouse->colour = near_colour[25];
}

// Must follow init_my_screen, since the colour is read from near_colour once and kept.
void init_mouse(MyMouse* mouse) {
    mouse->angle = 0;
    mouse_set_colour(mouse);
}

// Class numbers start at 1, and empty slots are passed over. menu_control and menu_draw both build
// their rows with this, which keeps the row clicked the same as the row drawn.
s32 menu_classes(s32* numbers, s32 capacity) {
    s32 n = 0;
    for (s32 i = 1; i <= windowinfo.classes && n < capacity; ++i)
        if (window_class_array[i] && window_class_array[i]->menu_flag) numbers[n++] = i;
    return n;
}

// The first call opens the menu at the mouse, the next closes it and acts on the row under the
// mouse. There is one row more than classes, for QUIT: with 3 classes a click 65 pixels below the
// top gives row 65 / 20 = 3 and quits.
void menu_control() {
    s32 numbers[kWindowClassSlots];
    const s32 n = menu_classes(numbers, kWindowClassSlots);
    const s32 height = (n + 1) * kMenuRow;
    if (!menuinfo.open) {
        menuinfo.open = 1;
        // Pulls the menu back inside the right and bottom edges: a click at x 600 of 640 opens it
        // at 540.
        menuinfo.x = std::min(mymouse.x, myscreen.width - kMenuWidth);
        menuinfo.y = std::min(mymouse.y, myscreen.height - height);
        return;
    }
    // Closed before the position is tested, so a click outside simply dismisses the menu.
    menuinfo.open = 0;
    const Area menu{menuinfo.x, menuinfo.y, menuinfo.x + kMenuWidth, menuinfo.y + height};
    if (!coord_in_area(menu, mymouse.x, mymouse.y)) return;
    const s32 row = (mymouse.y - menuinfo.y) / kMenuRow;
    if (row >= 0 && row < n) {
        Window* w;
        if (add_daughter_window(nullptr, &w, numbers[row])) window_get_focus(w);
    } else if (row == n) {
        quit_program();
    }
}

void menu_draw() {
    s32 numbers[kWindowClassSlots];
    const s32 n = menu_classes(numbers, kWindowClassSlots);
    ZtDrawBox(menuinfo.x, menuinfo.y, kMenuWidth, (n + 1) * kMenuRow, near_colour[12]);
    for (s32 i = 0; i <= n; ++i) {
        const s32 x = menuinfo.x, y = menuinfo.y + kMenuRow * i;
        // The inner box is smaller than the 100 x 20 row, so the colour beneath shows through as a
        // frame round each entry.
        ZtDrawBox(x + 1, y + 1, 97, 17, near_colour[13]);
        const char* name = i < n ? window_class_array[numbers[i]]->name : "QUIT";
        if (frame_fits_fixed_font(x, y, name)) ZtDrawCheapText(x + 5, y + 5, name, near_colour[21]);
    }
}

// The current frame still runs to its end; code after this call is executed as usual.
void quit_program() {
    flow_control_flags |= QUIT_TO_DOS;
}

// Sends the frame's input to one taker. An open menu keeps clicks from the windows; otherwise a
// click goes to the newest window, and without a click the focused window's controls run.
int control_process() {
    const bool click = mymouse.left.clicked || mymouse.right.clicked || mymouse.middle.clicked;
    if (menuinfo.open) {
        if (click) menu_control();
    } else if (click) {
        if (!windowinfo.newest) {
            // The window is asked first. The menu opens only if the window declines the click and
            // the right button or key 50 is down.
            menu_control();
        } else if (!process_window_controls(windowinfo.newest) && (mymouse.right.clicked || ztKeyOn[50])) {
            menu_control();
        }
    } else if (windowinfo.focus) {
        process_window_controls(windowinfo.focus);
    }
    // Lives for one frame: process() runs after this and can see it. Taking the key out of ztInkey
    // here keeps the text entry from receiving it too.
    esc_pressed = 0;
    if (ztInkey == 1) {
        ztInkey = 0;
        esc_pressed = 1;
        if (current_stage == 2) flow_control_flags |= QUIT_TO_DOS;
    }
    if (text_entry.IsActive())
        text_entry.EnterText();
    else if (ztKeyOn[56])
        ztInkey = 0;
    // A key nobody took is dropped, so it cannot turn up in a later frame.
    ztInkey = 0;
    return 0;
}

// After more than 200 hundredths, two seconds, half the frames counted is the rate: 120 frames
// give 60.
int game_process() {
    const u32 now = timer();
    if (now > currentTime + 200) {
        frames = frame / 2;
        currentTime = now;
        frame = 0;
    }
    return 0;
}

int draw_game() {
    if (ZtIsActive() == -1) return 1;
    ZtScreenLock();
    // Oldest first, so newer windows cover older ones, with the menu on top of them all.
    for (Window* w = windowinfo.oldest; w; w = w->next) draw_window(w);
    if (menuinfo.open) menu_draw();
    ZtScreenUnlock();
    return 1;
}

int game_setup_memory() {
    ZtDataLoadAll(game_load_files);
    ZtDataLoadAll(vres256_load_files);
    return 0;
}

// The work screen is handed over before init_my_screen, which copies the pointer. A missing block
// or a refused mode returns 0 before the mouse and keyboard are opened.
int host_setup() {
    ztVesaData = vesa_block;
    ztDisplay.work_screen = work_screen_block;
    init_my_screen(640, 480, 8, &myscreen);
    u8 palette6[768];
    // The mode set takes 6-bit colour, so 255 becomes 63.
    for (int i = 0; i < 768; ++i) palette6[i] = static_cast<u8>(myscreen.palette[i] >> 2);
    if (!work_screen_block || ZtScreenSetupAnyMode(MODE_640_480_8, 640, 480, palette6) != 1) return 0;
    ZtScreenSetGraphicsWindow(0, 0, 640, 480);
    ZtMouseSetup(nullptr);
    ZtIKeyboardOpen();
    init_mouse(&mymouse);
    current_stage = 1;
    esc_pressed = 0;
    return 1;
}

// The sprite tables must be in memory before ZtSpriteSetupAll, and the fonts before set_font.
int game_setup() {
    game_setup_memory();
    ZtSpriteSetupAll(setup_sprites);
    if (!host_setup()) return 0;
    ZtTextSetWindow(0, 0, myscreen.width, myscreen.height);
    set_font(1);
    return 1;
}

int host_reset() {
    ZtMouseReset();
    ZtIKeyboardClose();
    ZtScreenReset();
    return 1;
}

// The sprites are reset while the blocks they refer to are still loaded.
int game_reset_memory() {
    ZtSpriteResetAll(setup_sprites);
    ZtDataFreeAll(game_load_files);
    ZtDataFreeAll(vres256_load_files);
    return 1;
}

// Windows go first, while the screen and the loaded data still exist. It also runs after a failed
// game_setup, so it may find the setting up half done.
int game_reset() {
    free_windows();
    host_reset();
    game_reset_memory();
    ZtMemoryFree(myscreen.lookup);
    myscreen.lookup = nullptr;
    ztDisplay.work_screen = nullptr;
    return 1;
}

int game() {
    // A screen that cannot be set ends the program at once.
    if (!game_setup()) {
        setup_report("the 640 x 480 screen of 256 colours cannot be set");
        game_reset();
        return 0;
    }
    redraw_screen = 1;
    ZtScreenClear(40);
    Window* install;
    if (add_daughter_window(nullptr, &install, WC_INSTALL)) window_get_focus(install);
    u32 frames_run = 0;
    while (!(flow_control_flags & QUIT_TO_DOS) && ZtWindowsControl()) {
        process_mouse(&mymouse);
        set_mouse_angle(&mymouse, &myscreen);
        control_process();
        process();
        game_process();
        draw_game();
        ZtScreenSwap();
        ++frame;
        // Moved once after the swap, so the virtual time does not change within a frame of this
        // loop.
        if (frame_micros) platform::clock_advance_micros(frame_micros);
        // Tested after the swap: a limit of 1 still shows one whole frame.
        if (frame_limit && ++frames_run >= frame_limit) break;
    }
    game_reset();
    return 0;
}

namespace {
char last_report[512];
bool reports_quiet;
} // namespace

// Longer messages are cut to 511 characters. The finished text goes on through "%s", so a percent
// sign in a path is not taken as a format.
void setup_report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(last_report, sizeof(last_report), format, args);
    va_end(args);
    if (!reports_quiet) std::fprintf(stderr, "setup: %s\n", last_report);
    ZtErrorLog("%s", last_report);
}

// Points into the one shared buffer; the next report overwrites the text.
const char* setup_last_report() {
    return last_report;
}

void setup_report_quiet(bool quiet) {
    reports_quiet = quiet;
}
