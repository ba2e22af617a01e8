// Dialogs drawn in a window of our own, for the launcher: a template of controls laid out in
// dialog units, bitmap push buttons whose pictures are named by their captions, and a modal
// loop over the platform's video (a 640 x 480 VESA mode) and input (the mouse driver and the
// BIOS keyboard).
//
// Layout: a dialog unit is 2 pixels each way; a dialog of 320 x 239 units fills 640 x 478
// pixels of the screen from its top left corner. Controls are drawn in template order (a
// later one over an earlier one) over the dialog's face colour. A button with bitmaps takes
// the size of its up bitmap; one without bitmaps draws nothing and keeps its template size.
// A click goes to the last enabled control with bitmaps under the pointer, else to the last
// enabled one without (one that shows nothing never hides a picture button at its place).
//
// Buttons: the left button pressed over a control takes it; the button shows its down
// bitmap while the pointer stays over it; releasing there clicks it (on_command). Escape,
// and closing the window, cancel the dialog (on_cancel).
//
// Bitmaps: Windows BMP files "<caption>U.BMP" (up) and "<caption>D.BMP" (down) in the
// dialog's resource folder, names matched without regard to case. A bitmap is read by
// bitmap_decode: uncompressed, 8 bits a pixel with a colour table of 1 to 256 colours or
// 24 bits a pixel, 1 to 1024 pixels each way, rows bottom first or top first; anything else,
// and a file that ends early, is refused. The dialog gives every distinct colour of its
// bitmaps a colour of the screen's table (the nearest one once all 254 are taken; 0 is black
// and 255 white, for the pointer).
//
// Headless the dialog runs on the virtual clock, a frame each 60th of a second; with
// VORLAK_FRAMES=n it is cancelled after n frames. A frame is presented when it changed.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

namespace platform {

// A bitmap as red, green, blue triples (8 bits each), top row first.
struct DialogBitmap {
    int width = 0;
    int height = 0;
    std::vector<u8> rgb;
};
bool bitmap_decode(const std::vector<u8>& bytes, DialogBitmap* out, std::string* error);
bool bitmap_read_file(const std::string& host_path, DialogBitmap* out, std::string* error);

// Control styles.
enum : u8 {
    kControlFlat = 0x01,      // drawn without a raised edge (bitmap buttons draw none anyway)
    kControlNoTabStop = 0x02, // not reached by the Tab key (there is no keyboard focus here)
};

struct DialogControl {
    u16 id;
    const char* caption;
    s16 x, y, width, height; // dialog units
    u8 style;
};

struct DialogTemplate {
    s16 x, y, width, height; // dialog units
    const DialogControl* controls;
    size_t control_count;
};

constexpr int kDialogUnitPixels = 2;
constexpr int kDialogScreenWidth = 640;
constexpr int kDialogScreenHeight = 480;

class Dialog {
  public:
    // resource_folder: the host folder of the bitmaps.
    Dialog(const DialogTemplate& layout, std::string resource_folder);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Initialises the dialog (on_init_dialog) and, unless that ended it, shows it and runs
    // until it is ended. Returns the result given to end(), or -1 when the screen cannot be
    // set.
    int run_modal();
    // Ends the dialog with a result: at once when called from initialisation (the dialog is
    // then never shown), else after the current frame.
    void end(int result);
    bool ended() const { return ended_; }

    // Attaches the button's bitmaps (its caption with "U" and "D"); the button takes the up
    // bitmap's size. False, the button left as it was, when the up bitmap cannot be read.
    bool attach_bitmaps(u16 id);
    void enable(u16 id, bool on);
    bool enabled(u16 id) const;
    bool has_bitmaps(u16 id) const;
    // The control's place on the screen in pixels (for tests and scripts); false for an
    // unknown id.
    bool control_rect(u16 id, int* x, int* y, int* width, int* height) const;
    // Frames presented so far.
    u32 frames_presented() const { return presented_; }

  protected:
    virtual bool on_init_dialog() { return true; }
    virtual void on_command(u16 id) { (void)id; }
    virtual void on_cancel() { end(2); }

  private:
    struct Control {
        DialogControl item;
        bool enabled = true;
        bool bitmaps = false;
        int width = 0, height = 0; // pixels
        std::vector<u8> up, down;  // screen colour indices
    };

    static void mouse_event(u16 events, u16 buttons, s16 x, s16 y, s16 mickeys_x, s16 mickeys_y);
    Control* find(u16 id);
    const Control* find(u16 id) const;
    Control* control_at(int x, int y);
    bool screen_rect(const Control& c, int* x, int* y, int* w, int* h) const;
    bool map_bitmap(const DialogBitmap& b, std::vector<u8>* indices);
    u8 colour_index(u8 r, u8 g, u8 b);
    void take_mouse(u16 events);
    void draw();
    void show();

    DialogTemplate layout_;
    std::string folder_;
    std::vector<Control> controls_;
    std::vector<u8> palette_; // 768 six-bit components
    int colours_used_ = 1;    // 0 black; 255 white is kept for the pointer
    std::vector<u8> screen_;
    bool ended_ = false;
    int result_ = 0;
    bool dirty_ = true;
    int pointer_x_ = kDialogScreenWidth / 2;
    int pointer_y_ = kDialogScreenHeight / 2;
    bool left_down_ = false;
    int captured_ = -1; // control index taken by the left button
    u32 presented_ = 0;
};

} // namespace platform
