/*
 * Runs a modal dialog on a 640 x 480 screen of 8-bit colour indices. Bitmap files are decoded to
 * red, green, blue triples, then mapped through the dialog's one palette to indices that are kept
 * with their control. draw composes the whole screen in memory and show copies it through the
 * banked video window. run_modal owns the loop: it redraws when dirty_ is set, pumps input, and
 * leaves once end has been called. Stored pictures hold palette indices, so palette entries are
 * added but never changed afterwards.
 */
#include "platform/dialog.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/pump.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <strings.h>

namespace platform {
namespace {

constexpr int kMaxBitmapSide = 1024;
// Well above the largest picture accepted: 1024 x 1024 at 24 bits is 3 MB of pixels, which leaves
// ample room for headers and padding.
constexpr size_t kMaxBitmapFile = 8u << 20;
constexpr u16 kVesa640x480 = 0x101;
constexpr u8 kWhite = 255;
constexpr u8 kBlack = 0;
constexpr int kEscapeScan = 0x01;

// Little-endian read. The top byte is widened to u32 before its shift, because shifting a promoted
// int of 128 or more by 24 would overflow into the sign.
u32 get32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}
u16 dialog_get16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

// The pointer: an arrow of 11 x 16 pixels, 'X' its black edge, 'o' its white face.
constexpr const char* kArrow[] = {
    "X",           "XX",          "XoX",         "XooX",        "XoooX",       "XooooX",
    "XoooooX",     "XooooooX",    "XoooooooX",   "XooooooooX",  "XoooooXXXXX", "XooXooX",
    "XoX XooX",    "XX  XooX",    "X    XooX",   "      XX",
};

// The dialog whose run_modal is in its loop, or null. The mouse handler is a plain function
// without an object, so it finds its dialog here.
Dialog* active = nullptr;

// The entry of the folder whose name equals `name` without regard to case ("" when none).
std::string find_in_folder(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.c_str());
    if (!d) return "";
    std::string found;
    while (const dirent* e = readdir(d)) {
        // Folder order is arbitrary, so among several matches the first in byte order wins: with
        // both "OKU.BMP" and "oku.bmp" present, the upper-case one is taken.
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0))
            found = e->d_name;
    }
    closedir(d);
    return found.empty() ? "" : folder + "/" + found;
}

} // namespace

// Checks the headers and sizes before it touches a pixel and builds the result in a local bitmap,
// so *out is left alone on every failure. error may be null.
bool bitmap_decode(const std::vector<u8>& bytes, DialogBitmap* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // 54 bytes are the 14-byte file header and the smallest info header of 40, so the fixed fields
    // read below all lie inside the data.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return fail("not a BMP file");
    const u32 data_offset = get32(&bytes[10]);
    const u32 header_size = get32(&bytes[14]);
    if (header_size < 40 || header_size > bytes.size() - 14) return fail("unknown BMP header");
    const s32 width = static_cast<s32>(get32(&bytes[18]));
    const s32 raw_height = static_cast<s32>(get32(&bytes[22]));
    const u16 planes = dialog_get16(&bytes[26]);
    const u16 bits = dialog_get16(&bytes[28]);
    const u32 compression = get32(&bytes[30]);
    u32 colours = get32(&bytes[46]);
    if (planes != 1) return fail("planes other than 1");
    if (compression != 0) return fail("compressed BMP");
    if (bits != 8 && bits != 24) return fail("only 8 and 24 bits a pixel");
    // The most negative height has no positive counterpart in 32 bits, so it must go before the
    // negation below.
    if (raw_height == INT_MIN) return fail("bad height");
    const bool top_first = raw_height < 0;
    const s32 height = top_first ? -raw_height : raw_height;
    if (width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) return fail("size out of range");
    // The colour table follows the info header directly: with a 40-byte header it starts at byte
    // 54.
    const size_t table_at = 14 + static_cast<size_t>(header_size);
    if (bits == 8) {
        // A count of 0 stands for the full table of 256. The cap that follows also keeps colours *
        // 4 at 1024 or less.
        if (colours == 0) colours = 256;
        if (colours > 256) return fail("more than 256 colours");
        if (table_at + colours * 4 > bytes.size()) return fail("colour table cut short");
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, 15 + 3 = 18, and
    // clearing the low two bits gives 16.
    const size_t stride = (static_cast<size_t>(width) * (bits / 8) + 3) & ~static_cast<size_t>(3);
    // The offset is tested first so that the subtraction cannot wrap. Width and height are at most
    // 1024 by now, so the product stays small.
    if (data_offset > bytes.size() || stride * height > bytes.size() - data_offset) return fail("pixels cut short");
    DialogBitmap b;
    b.width = width;
    b.height = height;
    b.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (s32 y = 0; y < height; ++y) {
        // Maps the output row to the stored one. In a bottom-first file of 480 rows, output row 0
        // comes from stored row 479.
        const s32 stored = top_first ? y : height - 1 - y;
        const u8* row = &bytes[data_offset + stride * stored];
        u8* to = &b.rgb[static_cast<size_t>(y) * width * 3];
        for (s32 x = 0; x < width; ++x) {
            if (bits == 24) {
                // The file keeps each pixel as blue, green, red, and the output wants red first.
                // Table entries below have the same order with a fourth byte that is ignored.
                to[x * 3 + 0] = row[x * 3 + 2];
                to[x * 3 + 1] = row[x * 3 + 1];
                to[x * 3 + 2] = row[x * 3 + 0];
            } else {
                const u8 index = row[x];
                // A short table does not cover all 256 index values. Without this test such a
                // pixel would take its colour from bytes that follow the table.
                if (index >= colours) return fail("pixel beyond the colour table");
                const u8* entry = &bytes[table_at + index * 4u];
                to[x * 3 + 0] = entry[2];
                to[x * 3 + 1] = entry[1];
                to[x * 3 + 2] = entry[0];
            }
        }
    }
    *out = std::move(b);
    return true;
}

bool bitmap_read_file(const std::string& host_path, DialogBitmap* out, std::string* error) {
    std::ifstream f(host_path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read " + host_path;
        return false;
    }
    // Asks for one byte more than the limit, so a file that is too large shows itself by filling
    // the buffer and no separate size query is needed.
    std::vector<u8> bytes(kMaxBitmapFile + 1);
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(f.gcount()));
    if (bytes.size() > kMaxBitmapFile) {
        if (error) *error = host_path + " is too large";
        return false;
    }
    std::string why;
    if (!bitmap_decode(bytes, out, &why)) {
        if (error) *error = host_path + ": " + why;
        return false;
    }
    return true;
}

// Copies each control's template entry, but the caption stays a pointer that attach_bitmaps reads
// later, so the caption strings must outlive the dialog. Sizes start as the template's, in pixels.
Dialog::Dialog(const DialogTemplate& layout, std::string resource_folder)
    : layout_(layout), folder_(std::move(resource_folder)), palette_(768, 0) {
    for (size_t i = 0; i < layout.control_count; ++i) {
        Control c;
        c.item = layout.controls[i];
        c.width = c.item.width * kDialogUnitPixels;
        c.height = c.item.height * kDialogUnitPixels;
        controls_.push_back(std::move(c));
    }
    // Palette components have six bits, so 63 is full brightness. The face colour must be the
    // first one requested after this: it then becomes entry 1, the number draw uses for the face.
    palette_[kWhite * 3 + 0] = palette_[kWhite * 3 + 1] = palette_[kWhite * 3 + 2] = 63;
    // The dialog's face: a dark grey.
    colour_index(0x40, 0x40, 0x48);
}

// A dialog destroyed while it still runs, for instance by an exception, unhooks the mouse so that
// no event reaches a dead object.
Dialog::~Dialog() {
    if (active == this) {
        mouse_set_handler(0, nullptr);
        active = nullptr;
    }
}

// With duplicate ids the first control in template order is the one found.
Dialog::Control* Dialog::find(u16 id) {
    for (Control& c : controls_)
        if (c.item.id == id) return &c;
    return nullptr;
}

const Dialog::Control* Dialog::find(u16 id) const {
    for (const Control& c : controls_)
        if (c.item.id == id) return &c;
    return nullptr;
}

// Returns the palette entry for a colour: an equal one if present, else a new one, else the
// nearest. The order in which bitmaps are attached therefore decides which colours get exact
// entries once the palette is full.
u8 Dialog::colour_index(u8 r, u8 g, u8 b) {
    // Comparison is on six bits, so 0x40 and 0x43 both become 16 and share one entry.
    const u8 r6 = r >> 2, g6 = g >> 2, b6 = b >> 2;
    for (int i = 0; i < colours_used_; ++i)
        if (palette_[i * 3] == r6 && palette_[i * 3 + 1] == g6 && palette_[i * 3 + 2] == b6) return static_cast<u8>(i);
    // Stops before 255 so that the pointer's white is never overwritten; new colours take entries
    // 1 to 254.
    if (colours_used_ < kWhite) {
        const int i = colours_used_++;
        palette_[i * 3] = r6;
        palette_[i * 3 + 1] = g6;
        palette_[i * 3 + 2] = b6;
        return static_cast<u8>(i);
    }
    // The palette is full: take the smallest squared distance over all 256 entries, black and
    // white included. Of equally near entries the lowest number wins.
    int best = 0;
    int best_distance = INT_MAX;
    for (int i = 0; i < 256; ++i) {
        const int dr = palette_[i * 3] - r6, dg = palette_[i * 3 + 1] - g6, db = palette_[i * 3 + 2] - b6;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return static_cast<u8>(best);
}

bool Dialog::map_bitmap(const DialogBitmap& b, std::vector<u8>* indices) {
    indices->resize(static_cast<size_t>(b.width) * b.height);
    for (size_t i = 0; i < indices->size(); ++i)
        (*indices)[i] = colour_index(b.rgb[i * 3], b.rgb[i * 3 + 1], b.rgb[i * 3 + 2]);
    return true;
}

// Only the up picture is required. The control changes after both files have been tried, so a
// failure leaves its old size and pictures in place.
bool Dialog::attach_bitmaps(u16 id) {
    Control* c = find(id);
    if (!c || !c->item.caption) return false;
    const std::string caption = c->item.caption;
    DialogBitmap up, down;
    std::string error;
    const std::string up_file = find_in_folder(folder_, caption + "U.BMP");
    if (up_file.empty() || !bitmap_read_file(up_file, &up, &error)) {
        std::fprintf(stderr, "dialog: no bitmap %sU.BMP in %s %s\n", caption.c_str(), folder_.c_str(), error.c_str());
        return false;
    }
    const std::string down_file = find_in_folder(folder_, caption + "D.BMP");
    // The down picture must match the up picture's size, because draw uses one width and height
    // for both. If it is missing, unreadable or of another size, the up picture serves for both
    // states.
    const bool have_down = !down_file.empty() && bitmap_read_file(down_file, &down, &error) &&
                           down.width == up.width && down.height == up.height;
    map_bitmap(up, &c->up);
    if (have_down)
        map_bitmap(down, &c->down);
    else
        c->down = c->up;
    c->width = up.width;
    c->height = up.height;
    c->bitmaps = true;
    dirty_ = true;
    return true;
}

void Dialog::enable(u16 id, bool on) {
    if (Control* c = find(id)) {
        c->enabled = on;
        dirty_ = true;
    }
}

bool Dialog::enabled(u16 id) const {
    const Control* c = find(id);
    return c && c->enabled;
}

bool Dialog::has_bitmaps(u16 id) const {
    const Control* c = find(id);
    return c && c->bitmaps;
}

// Adds the offsets in dialog units and then scales: a dialog at x 10 with a control at x 5 gives
// pixel (10 + 5) * 2 = 30. Width and height are already pixels.
bool Dialog::screen_rect(const Control& c, int* x, int* y, int* w, int* h) const {
    *x = (layout_.x + c.item.x) * kDialogUnitPixels;
    *y = (layout_.y + c.item.y) * kDialogUnitPixels;
    *w = c.width;
    *h = c.height;
    return true;
}

bool Dialog::control_rect(u16 id, int* x, int* y, int* width, int* height) const {
    const Control* c = find(id);
    return c && screen_rect(*c, x, y, width, height);
}

// Two passes, pictures first and then controls without one. Disabled controls are passed over, so
// a click there goes to whatever enabled control lies beneath.
Dialog::Control* Dialog::control_at(int px, int py) {
    // A control that shows nothing never hides one that shows its picture at that place.
    for (bool drawn : {true, false}) {
        // Runs backwards, since a later control is drawn over an earlier one and the topmost must
        // win.
        for (size_t i = controls_.size(); i-- > 0;) {
            Control& c = controls_[i];
            int x, y, w, h;
            screen_rect(c, &x, &y, &w, &h);
            // The right and bottom edges are exclusive: x 20 with width 10 covers pixels 20 to 29.
            if (c.enabled && c.bitmaps == drawn && px >= x && px < x + w && py >= y && py < y + h) return &c;
        }
    }
    return nullptr;
}

// The first result stands. A cancel that arrives in the same frame as a command cannot replace it.
void Dialog::end(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
}

// Buttons, position and mickeys from the driver are ignored; take_mouse keeps its own pointer from
// the motion counters.
void Dialog::mouse_event(u16 events, u16, s16, s16, s16, s16) {
    if (active) active->take_mouse(events);
}

// Motion is applied before the buttons, so a press or release is judged at the place the pointer
// has just reached.
void Dialog::take_mouse(u16 events) {
    s16 dx = 0, dy = 0;
    mouse_motion_counts(&dx, &dy); // mickeys since the last event: a mickey a pixel
    if (dx || dy) {
        pointer_x_ = std::clamp(pointer_x_ + dx, 0, kDialogScreenWidth - 1);
        pointer_y_ = std::clamp(pointer_y_ + dy, 0, kDialogScreenHeight - 1);
        dirty_ = true;
    }
    if (ended_) return;
    if (events & kMouseLeftPressed) {
        left_down_ = true;
        Control* c = control_at(pointer_x_, pointer_y_);
        // Stored as an index into controls_, which does not grow after construction; -1 means that
        // the press hit nothing.
        captured_ = c ? static_cast<int>(c - controls_.data()) : -1;
        dirty_ = true;
    }
    if (events & kMouseLeftReleased) {
        left_down_ = false;
        // The capture is cleared before on_command runs, so the handler sees the press as finished
        // even if it ends the dialog or disables controls.
        const int taken = captured_;
        captured_ = -1;
        dirty_ = true;
        // A click needs the release over the control that took the press. control_at also tests
        // enabled, so a control disabled in between gives no click.
        if (taken >= 0 && control_at(pointer_x_, pointer_y_) == &controls_[taken]) on_command(controls_[taken].item.id);
    }
}

// Rebuilds the whole screen each time in the order background, face, controls, pointer, so nothing
// has to be restored where the pointer was.
void Dialog::draw() {
    screen_.assign(static_cast<size_t>(kDialogScreenWidth) * kDialogScreenHeight, kBlack);
    const int dx = layout_.x * kDialogUnitPixels, dy = layout_.y * kDialogUnitPixels;
    const int dw = layout_.width * kDialogUnitPixels, dh = layout_.height * kDialogUnitPixels;
    const u8 face = 1;
    for (int y = std::max(dy, 0); y < std::min(dy + dh, kDialogScreenHeight); ++y)
        for (int x = std::max(dx, 0); x < std::min(dx + dw, kDialogScreenWidth); ++x)
            screen_[static_cast<size_t>(y) * kDialogScreenWidth + x] = face;
    for (size_t i = 0; i < controls_.size(); ++i) {
        const Control& c = controls_[i];
        if (!c.bitmaps) continue;
        int x, y, w, h;
        screen_rect(c, &x, &y, &w, &h);
        // Uses the same test as the release in take_mouse, so the down picture shows exactly when
        // letting go would click.
        const bool pressed = left_down_ && captured_ == static_cast<int>(i) &&
                             control_at(pointer_x_, pointer_y_) == &controls_[i];
        const std::vector<u8>& picture = pressed ? c.down : c.up;
        for (int row = 0; row < h; ++row) {
            const int sy = y + row;
            if (sy < 0 || sy >= kDialogScreenHeight) continue;
            for (int col = 0; col < w; ++col) {
                const int sx = x + col;
                if (sx < 0 || sx >= kDialogScreenWidth) continue;
                screen_[static_cast<size_t>(sy) * kDialogScreenWidth + sx] = picture[static_cast<size_t>(row) * w + col];
            }
        }
    }
    // The arrow's tip is the pointer position. That is clamped to the screen, so only the right
    // and bottom edges can cut the arrow.
    for (int row = 0; row < static_cast<int>(sizeof kArrow / sizeof kArrow[0]); ++row) {
        const int sy = pointer_y_ + row;
        if (sy >= kDialogScreenHeight) break;
        for (int col = 0; kArrow[row][col]; ++col) {
            const int sx = pointer_x_ + col;
            if (sx >= kDialogScreenWidth) break;
            const char p = kArrow[row][col];
            if (p == ' ') continue;
            screen_[static_cast<size_t>(sy) * kDialogScreenWidth + sx] = p == 'X' ? kBlack : kWhite;
        }
    }
}

void Dialog::show() {
    draw();
    // One index write is enough: the DAC moves on to the next colour after every three components,
    // so 768 writes load all 256 entries.
    video_dac_write_index(0);
    for (u8 v : palette_) video_dac_write_data(v);
    u8 info[256];
    // These two defaults describe a plain 640-byte row with 64 KB banks and hold when the mode
    // information cannot be had.
    u32 granularity = 64 * 1024;
    u32 pitch = kDialogScreenWidth;
    if (video_vesa_mode_info(kVesa640x480, info) == kVesaOk) {
        // Bytes 4 and 16 of the VESA mode information hold the window granularity in KB and the
        // bytes per row. A granularity of 0 is raised to 1, since it is divided by below.
        granularity = std::max<u32>(1, dialog_get16(info + 4)) * 1024u;
        pitch = dialog_get16(info + 16);
    }
    for (int y = 0; y < kDialogScreenHeight; ++y) {
        u32 offset = static_cast<u32>(y) * pitch;
        const u8* from = &screen_[static_cast<size_t>(y) * kDialogScreenWidth];
        u32 left = kDialogScreenWidth;
        while (left > 0) {
            // A row can cross a bank. With 64 KB banks and window and a pitch of 640, row 102
            // starts at 65280: 256 bytes go to bank 0 and the other 384 to the start of bank 1.
            const u32 bank = offset / granularity;
            video_vesa_set_window(0, static_cast<u16>(bank));
            const u32 inside = offset - bank * granularity;
            const u32 n = std::min(left, kVideoWindowSize - inside);
            std::memcpy(video_window() + inside, from, n);
            from += n;
            offset += n;
            left -= n;
        }
    }
    video_present();
    ++presented_;
}

int Dialog::run_modal() {
    const bool headless = backend() == Backend::headless;
    // Comes before on_init_dialog, so that waits made during initialisation cost no real time
    // either.
    if (headless) clock_use_virtual(true);
    const long limit = headless ? setting_number("FRAMES", 0) : 0;
    on_init_dialog(); // its answer (whether it set the focus itself) means nothing here
    if (ended_) return result_;
    if (video_vesa_set_mode(kVesa640x480) != kVesaOk) return -1;
    u16 buttons = 0;
    mouse_reset(&buttons);
    s16 unused_x = 0, unused_y = 0;
    // Reads and drops motion gathered before the dialog opened; otherwise the first event would
    // make the pointer jump.
    mouse_motion_counts(&unused_x, &unused_y);
    // Set before the handler is installed, so the first event already finds its dialog.
    active = this;
    mouse_set_handler(kMouseMoved | kMouseLeftPressed | kMouseLeftReleased, mouse_event);
    long frames = 0;
    dirty_ = true;
    while (!ended_) {
        if (dirty_) {
            // Cleared before drawing, so a change made while show runs asks for another frame.
            dirty_ = false;
            show();
        }
        if (!pump_step()) {
            // The close request is consumed here and turned into a cancel, so it does not carry
            // over to the loop that runs next. An on_cancel that does not call end keeps the
            // dialog open.
            clear_quit_request();
            on_cancel();
        }
        // Empties the key buffer each frame but stops at the key that ends the dialog, leaving
        // later keys for the next reader.
        while (!ended_ && keyboard_bios_key_waiting()) {
            // The BIOS returns the scan code in the high byte and the character in the low one.
            if ((keyboard_bios_read_key() >> 8) == kEscapeScan) on_cancel();
        }
        if (ended_) break;
        video_wait_retrace();
        if (limit > 0 && ++frames >= limit) on_cancel();
    }
    // The handler goes before the pointer it relies on, the reverse of the set-up above. Mode 3 is
    // the 80-column text screen.
    mouse_set_handler(0, nullptr);
    active = nullptr;
    video_bios_set_mode(3);
    video_present();
    return result_;
}

} // namespace platform
