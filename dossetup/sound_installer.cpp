/*
 * Builds two linked lists of sound drivers, digital and MIDI, from a text list file and the driver
 * files beside it, then lets a caller try, select, install and save one of each. Init comes first:
 * it loads the list, reads BLASTER, fills both chains and takes up the choices saved in the INI
 * files. Afterwards a driver is named by its position in its chain, with -1 for none. A successful
 * configuration stores its settings in the driver's io, which the install and INI-writing methods
 * then use.
 */
#include "dossetup/sound_installer.h"

#include "dossetup/frame.h"
#include "dossetup/language.h"
#include "dossetup/widgets.h"
#include "library/dos/files.h"
#include "platform/environment.h"
#include "platform/sound.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

CSoundInstaller* csi = nullptr;

namespace {

// Miles preferences the installer sets before a detection.
constexpr int kPreferenceDetect = 17;
constexpr int kPreferenceDigitalDetect = 8;

void free_list(MSSDriver* d) {
    while (d) {
        MSSDriver* next = d->next;
        delete[] d->image;
        delete d;
        d = next;
    }
}

// Positions count from 0. A negative one, such as the -1 of an empty selection, and one past the
// end both give null, which the methods below rely on.
MSSDriver* nth(MSSDriver* d, s32 position) {
    if (position < 0) return nullptr;
    for (; d && position > 0; --position) d = d->next;
    return d;
}

void copy_cut(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text);
}

// Hands out the default settings, not the io in use. When it returns 0 the four outputs are left
// as they were, so callers must test the result.
s32 io_settings(const MSSDriver* d, s32* port, s32* irq, s32* dma_8_bit, s32* dma_16_bit) {
    if (!d || (d->flags & MSS_NO_IO)) return 0;
    *port = d->default_io.port;
    *irq = d->default_io.irq;
    *dma_8_bit = d->default_io.dma_8_bit;
    *dma_16_bit = d->default_io.dma_16_bit;
    return 1;
}

} // namespace

// "A220 I5 D1" gives A = 0x220 = 544, I = 5 and D = 1. A null text counts as empty, and a repeated
// letter keeps its last value.
BlasterValues ParseBlasterText(const char* text) {
    BlasterValues b{};
    for (const char* c = text; c && *c; ++c) {
        s32* field = nullptr;
        switch (*c) {
            case 'A': field = &b.A; break;
            case 'I': field = &b.I; break;
            case 'D': field = &b.D; break;
            case 'H': field = &b.H; break;
            case 'P': field = &b.P; break;
            case 'T': field = &b.T; break;
            case 'E': field = &b.E; break;
            default: break;
        }
        if (field) *field = static_cast<s32>(std::strtol(c + 1, nullptr, 16));
    }
    return b;
}

CSoundInstaller::CSoundInstaller() = default;

// The installed drivers are removed before the audio system shuts down and before free_list
// releases the images they were installed from.
CSoundInstaller::~CSoundInstaller() {
    UninstallDIGDriver();
    UninstallMDIDriver();
    delete[] list_text;
    platform::audio_shutdown();
    free_list(dig_head);
    free_list(mdi_head);
}

s32 CSoundInstaller::Init(const char* list_file_name, const char* folder) {
    if (!path_join(sound_folder, sizeof sound_folder, {folder}) ||
        !path_join(ini_folder, sizeof ini_folder, {folder}) ||
        !path_join(path, sizeof path, {sound_folder, list_file_name})) {
        setup_report("the sound folder %s is too long", folder);
        return 0;
    }
    platform::audio_startup();
    // Reset before loading, so a missing, empty or incompletely read file ends with no list text,
    // which BuildDriverListFromLst takes as an empty list.
    delete[] list_text;
    list_text = nullptr;
    list_length = 0;
    const s32 length = ZtFileLength(path);
    if (length > 0) {
        list_text = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (list_text && ZtFileLoadAt(path, list_text, static_cast<u32>(length)) == length) {
            list_text[length] = 0;
            list_length = static_cast<u32>(length);
        } else {
            delete[] list_text;
            list_text = nullptr;
        }
    }
    // Must run before the lists are built, because an .IOB line copies these values into a
    // driver's defaults.
    ParseBlaster();
    if (!BuildDriverListFromLst(&dig_head, "*.DIG", &dig_count) ||
        !BuildDriverListFromLst(&mdi_head, "*.MDI", &mdi_count))
        return 0;
    ReadINIFile(dig_head, &selected_dig, "DIG.INI");
    ReadINIFile(mdi_head, &selected_mdi, "MDI.INI");
    return 1;
}

void CSoundInstaller::ParseBlaster() {
    std::string text;
    blaster = platform::environment_get("BLASTER", &text) ? ParseBlasterText(text.c_str()) : BlasterValues{};
}

// Copies the next line into the shared buffer line, so the returned pointer holds only until the
// next call. For "AB\r\nC" the first call finds the line feed at index 3, gives "AB" and leaves
// read_position at 4; the second finds none, gives "C" and sets -1, after which null follows.
const char* CSoundInstaller::NextLine() {
    if (read_position < 0 || !list_text) return nullptr;
    const char* start = list_text + read_position;
    const char* end =
        static_cast<const char*>(std::memchr(start, '\n', list_length - static_cast<u32>(read_position)));
    const size_t n = end ? static_cast<size_t>(end - start) : list_length - static_cast<u32>(read_position);
    // The rest of an overlong line is skipped, because the next position comes from the line feed
    // and not from kept.
    const size_t kept = n < sizeof line - 1 ? n : sizeof line - 1;
    std::memcpy(line, start, kept);
    line[kept] = 0;
    for (size_t i = kept; i > 0 && std::isspace(static_cast<unsigned char>(line[i - 1])); --i)
        line[i - 1] = 0;
    read_position = end ? static_cast<s32>(end - list_text) + 1 : -1;
    if (read_position >= static_cast<s32>(list_length)) read_position = -1;
    return line;
}

// Scans the whole text for section headers and looks for each name among the files matching
// pattern. The pattern picks the kind: with *.DIG, an MDI section finds no file and is passed
// over. New drivers go in at the head, so position 0 is the last section accepted.
s32 CSoundInstaller::BuildDriverListFromLst(MSSDriver** head, const char* pattern, s32* count) {
    *count = 0;
    free_list(*head);
    *head = nullptr;
    if (!list_text) return 1;
    char search[kPathSize];
    if (!path_join(search, sizeof search, {sound_folder, pattern})) return 0;
    bool reported = false;
    read_position = 0;
    while (const char* l = NextLine()) {
        if (l[0] != '[') continue;
        const char* close = std::strchr(l, ']');
        char section[kPathSize];
        // For "[NAME.DIG]" the bracket is at index 9, so n is 9 - 0 - 1 = 8. Without a closing
        // bracket the rest of the line is the name.
        const size_t n = close ? static_cast<size_t>(close - l - 1) : std::strlen(l + 1);
        if (n == 0 || n >= sizeof section) continue;
        // Copied out because GetDriverInfo calls NextLine, which overwrites the buffer that l
        // points to.
        std::memcpy(section, l + 1, n);
        section[n] = 0;
        for (char* c = section; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        // GetDriverInfo reads on until it has consumed the next section's header. Returning to
        // this position lets the outer loop meet that header itself instead of missing it.
        const s32 after_header = read_position;
        ZkFileFind find{};
        for (s32 found = ZtFileFindFirst(search, &find, 0); found == 1; found = ZtFileFindNext(&find)) {
            if (strcasecmp(find.name, section) != 0) continue;
            // The name arrays of the lists hold 62 drivers of a kind.
            if (*count >= kMaxDrivers) {
                if (!reported)
                    setup_report("the driver list names more than %d drivers; %s and later are left out",
                                 kMaxDrivers, section);
                reported = true;
                break;
            }
            auto* d = new (std::nothrow) MSSDriver{};
            if (!d) return 0;
            if (!GetDriverInfo(d, find.name, find.length)) {
                setup_report("the sound driver %s cannot be read and is left out", find.name);
                delete[] d->image;
                delete d;
            } else {
                d->next = *head;
                *head = d;
                ++*count;
            }
            read_position = after_header;
            break;
        }
    }
    return 1;
}

// Fills the record from the driver file first and from the section's lines second, so the list
// overrides the file. read_position must stand just after the section header. On failure the image
// may already be allocated, and the caller frees it.
s32 CSoundInstaller::GetDriverInfo(MSSDriver* d, const char* file_name, u32 size) {
    copy_cut(d->file_name, sizeof d->file_name, file_name);
    d->size = size;
    char name[kPathSize];
    if (!path_join(name, sizeof name, {sound_folder, file_name}) || size == 0) return 0;
    d->image = new (std::nothrow) u8[size];
    if (!d->image || ZtFileLoadAt(name, d->image, size) != static_cast<s32>(size)) return 0;
    platform::DriverImage header;
    if (!platform::driver_image_read(d->image, size, &header)) return 0;
    d->flags = header.digital ? MSS_DIGITAL : MSS_MIDI;
    if (header.version >= platform::kDriverNamedVersion && size > platform::kDriverNameOffset) {
        const char* device = reinterpret_cast<const char*>(d->image + platform::kDriverNameOffset);
        const size_t n = strnlen(device, size - platform::kDriverNameOffset);
        std::snprintf(d->display_name, sizeof d->display_name, "%.*s", static_cast<int>(n), device);
    } else {
        copy_cut(d->display_name, sizeof d->display_name, file_name);
    }
    // Configure skips a default of -1 as unused. -2 is not skipped, so a driver without any .IO
    // line still takes all four given values.
    d->default_io = MilesIo{-2, -2, -2, -2, {}};
    while (const char* l = NextLine()) {
        if (l[0] == '[') break;
        if (strcasecmp(l, ".NAME") == 0) {
            if (const char* next = NextLine()) copy_cut(d->display_name, sizeof d->display_name, next);
        } else if (strcasecmp(l, ".SPECIAL_TEXT") == 0) {
            d->special_lines = 0;
            // After nine lines the end marker is still unread; the outer loop then meets it and
            // ignores it as an unknown line.
            while (d->special_lines < kSpecialLines) {
                const char* t = NextLine();
                if (!t || strcasecmp(t, ".END_SPECIAL_TEXT") == 0) break;
                copy_cut(d->special_text[d->special_lines++], kSpecialLineLength, t);
            }
        } else if (strcasecmp(l, ".HIGH_DMA_PAIRS") == 0) {
            d->flags |= MSS_HIGH_DMA_PAIRS;
        } else if (strcasecmp(l, ".IOB") == 0) {
            d->default_io.port = static_cast<s16>(blaster.A);
            d->default_io.irq = static_cast<s16>(blaster.I);
            d->default_io.dma_8_bit = static_cast<s16>(blaster.D);
            d->default_io.dma_16_bit = static_cast<s16>(blaster.H);
        } else if (strcasecmp(l, ".IOD") == 0) {
            if (header.configurations > 0) d->default_io = header.configuration[0];
            const MilesIo& io = d->default_io;
            if (header.configurations == 0 ||
                (io.port == -1 && io.irq == -1 && io.dma_8_bit == -1 && io.dma_16_bit == -1))
                d->flags |= MSS_NO_IO;
        } else if (strcasecmp(l, ".ION") == 0) {
            d->flags |= MSS_NO_IO;
        } else if (strcasecmp(l, ".IOA") == 0) {
            // Changes the defaults set so far, so .IOA, like .IOL, has to follow the section's
            // .IOB or .IOD line, which can overwrite the -1 values.
            d->default_io.irq = d->default_io.dma_8_bit = d->default_io.dma_16_bit = -1;
        } else if (strcasecmp(l, ".IOL") == 0) {
            d->default_io.dma_16_bit = -1;
        }
    }
    d->io = d->default_io;
    return 1;
}

const char* CSoundInstaller::GetDIGDriverName(s32 position) const {
    const MSSDriver* d = GetDIGDriver(position);
    return position == -1 ? message_text(12) : d ? d->display_name : "";
}

const char* CSoundInstaller::GetMDIDriverName(s32 position) const {
    const MSSDriver* d = GetMDIDriver(position);
    return position == -1 ? message_text(13) : d ? d->display_name : "";
}

// *lines points into the driver's own record and lasts only as long as that does. Without a driver
// it is not set.
s32 CSoundInstaller::GetDIGDescription(s32 position, const char (**lines)[kSpecialLineLength]) const {
    const MSSDriver* d = GetDIGDriver(position);
    if (!d) return 0;
    *lines = d->special_text;
    return d->special_lines;
}

s32 CSoundInstaller::GetMDIDescription(s32 position, const char (**lines)[kSpecialLineLength]) const {
    const MSSDriver* d = GetMDIDriver(position);
    if (!d) return 0;
    *lines = d->special_text;
    return d->special_lines;
}

MSSDriver* CSoundInstaller::GetDIGDriver(s32 position) const {
    return nth(dig_head, position);
}

MSSDriver* CSoundInstaller::GetMDIDriver(s32 position) const {
    return nth(mdi_head, position);
}

// A trial install with no settings passed in: the ones the driver reports are kept in io, and
// default_io is not changed.
s32 CSoundInstaller::AutoConfigure(MSSDriver* d) {
    if (!d) return 0;
    const int handle = platform::driver_install_image(d->image, d->size, nullptr);
    if (!handle) return 0;
    d->io = platform::driver_last_io();
    platform::driver_uninstall(handle);
    return 1;
}

// The selection is cleared before the attempt, so a failed detection leaves none. ConfigDIGDriver
// differs: when it fails, the earlier selection stays.
s32 CSoundInstaller::AutoConfigDIGDriver(s32 position) {
    selected_dig = -1;
    platform::audio_set_preference(kPreferenceDetect, 1);
    platform::audio_set_preference(kPreferenceDigitalDetect, 1);
    if (!AutoConfigure(GetDIGDriver(position))) return 0;
    selected_dig = position;
    return 1;
}

s32 CSoundInstaller::AutoConfigMDIDriver(s32 position) {
    selected_mdi = -1;
    platform::audio_set_preference(kPreferenceDetect, 1);
    if (!AutoConfigure(GetMDIDriver(position))) return 0;
    selected_mdi = position;
    return 1;
}

// Tries the given settings in a short install, on a copy of default_io, so a failure leaves the
// record unchanged. A field whose default is -1 ignores its given value: with defaults 0x220, 5,
// 1, -1 and a given 16-bit DMA of 5, -1 is still passed. Other fields must fit a signed 16-bit
// value.
s32 CSoundInstaller::Configure(MSSDriver* d, s32 port, s32 irq, s32 dma_8_bit, s32 dma_16_bit) {
    if (!d || (d->flags & MSS_NO_IO)) return 0;
    MilesIo io = d->default_io;
    s16* fields[4] = {&io.port, &io.irq, &io.dma_8_bit, &io.dma_16_bit};
    const s32 given[4] = {port, irq, dma_8_bit, dma_16_bit};
    for (int i = 0; i < 4; ++i) {
        if (*fields[i] == -1) continue;
        if (given[i] < 0 || given[i] > 0x7FFF) return 0;
        *fields[i] = static_cast<s16>(given[i]);
    }
    platform::audio_set_preference(kPreferenceDetect, 1);
    const int handle = platform::driver_install_image(d->image, d->size, &io);
    if (!handle) return 0;
    d->io = platform::driver_last_io();
    platform::driver_uninstall(handle);
    return 1;
}

s32 CSoundInstaller::ConfigDIGDriver(s32 position, s32 port, s32 irq, s32 dma_8_bit, s32 dma_16_bit) {
    if (!Configure(GetDIGDriver(position), port, irq, dma_8_bit, dma_16_bit)) return 0;
    selected_dig = position;
    return 1;
}

s32 CSoundInstaller::ConfigMDIDriver(s32 position, s32 port, s32 irq, s32 dma_8_bit, s32 dma_16_bit) {
    if (!Configure(GetMDIDriver(position), port, irq, dma_8_bit, dma_16_bit)) return 0;
    selected_mdi = position;
    return 1;
}

// The old driver is removed first, so when the new install fails none is left installed and the
// handle is 0.
s32 CSoundInstaller::InstallSelectedDIGDriver() {
    const MSSDriver* d = GetDIGDriver(selected_dig);
    if (!d) return 0;
    UninstallDIGDriver();
    dig_handle = platform::driver_install_image(d->image, d->size, &d->io);
    return dig_handle ? 1 : 0;
}

// Also rewrites path, the buffer PatchPrefix hands out, before the driver is installed. Until then
// path still holds a file name left by Init or ReadINIFile.
s32 CSoundInstaller::InstallSelectedMDIDriver() {
    const MSSDriver* d = GetMDIDriver(selected_mdi);
    if (!d) return 0;
    // The patch files are looked for as <sound folder>SAMPLE.*.
    path_join(path, sizeof path, {ini_folder, "SAMPLE"});
    UninstallMDIDriver();
    mdi_handle = platform::driver_install_image(d->image, d->size, &d->io);
    return mdi_handle ? 1 : 0;
}

void CSoundInstaller::UninstallDIGDriver() {
    if (dig_handle) platform::driver_uninstall(dig_handle);
    dig_handle = 0;
}

void CSoundInstaller::UninstallMDIDriver() {
    if (mdi_handle) platform::driver_uninstall(mdi_handle);
    mdi_handle = 0;
}

s32 CSoundInstaller::GetDIGIOSettings(s32 position, s32* port, s32* irq, s32* dma_8_bit,
                                      s32* dma_16_bit) const {
    return io_settings(GetDIGDriver(position), port, irq, dma_8_bit, dma_16_bit);
}

s32 CSoundInstaller::GetMDIIOSettings(s32 position, s32* port, s32* irq, s32* dma_8_bit,
                                      s32* dma_16_bit) const {
    return io_settings(GetMDIDriver(position), port, irq, dma_8_bit, dma_16_bit);
}

// Selects the first driver whose file name matches the saved one, ignoring case. The saved
// settings replace default_io as well as io, so GetDIGIOSettings, GetMDIIOSettings and Configure
// start from them too.
void CSoundInstaller::ReadINIFile(MSSDriver* head, s32* selection, const char* name) {
    *selection = -1;
    if (!path_join(path, sizeof path, {ini_folder, name})) return;
    platform::AudioIniRecord ini;
    if (!platform::audio_read_ini(&ini, path)) return;
    s32 position = 0;
    for (MSSDriver* d = head; d; d = d->next, ++position) {
        if (strcasecmp(d->file_name, ini.driver_name) != 0) continue;
        d->default_io = MilesIo{static_cast<s16>(ini.ports.io_port),
                                static_cast<s16>(ini.ports.irq),
                                static_cast<s16>(ini.ports.dma_8bit),
                                static_cast<s16>(ini.ports.dma_16bit),
                                {}};
        d->io = d->default_io;
        *selection = position;
        return;
    }
}

// The port is written in hexadecimal, so 544 becomes 220h, while the other settings are decimal.
// Text that would be cut is not written at all.
s32 CSoundInstaller::WriteINIFile(const char* file_path, const MSSDriver* d) {
    char port[16];
    if (d->io.port == -1)
        std::snprintf(port, sizeof port, "-1");
    else
        std::snprintf(port, sizeof port, "%Xh", static_cast<unsigned>(static_cast<u16>(d->io.port)));
    char text[1024];
    const int n =
        std::snprintf(text, sizeof text,
                      ";\r\n;Tarnwick Sound Config File for Miles Sound System V3.50E\r\n;\r\n\r\n"
                      "DEVICE      %s\r\nDRIVER      %s\r\nIO_ADDR     %s\r\nIRQ         %d\r\n"
                      "DMA_8_BIT   %d\r\nDMA_16_BIT  %d\r\n",
                      d->display_name, d->file_name, port, d->io.irq, d->io.dma_8_bit, d->io.dma_16_bit);
    if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
    return ZtFileSaveAt(file_path, text, n) == n ? 1 : 0;
}

// Having nothing selected counts as success, whatever ZtFileDelete returns, so callers see 0 only
// for a path or write failure.
s32 CSoundInstaller::WriteINI(const char* folder, const char* name, const MSSDriver* selected) {
    char file[kPathSize];
    if (!path_join(file, sizeof file, {folder, name})) return 0;
    if (!selected) {
        ZtFileDelete(file);
        return 1;
    }
    return WriteINIFile(file, selected);
}

s32 CSoundInstaller::WriteDIGINI(const char* folder) {
    return WriteINI(folder, "DIG.INI", GetDIGDriver(selected_dig));
}

s32 CSoundInstaller::WriteMDIINI(const char* folder) {
    return WriteINI(folder, "MDI.INI", GetMDIDriver(selected_mdi));
}
