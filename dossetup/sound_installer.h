// The sound-card installer: the language's driver list file, the drivers it names, their
// IO settings (from BLASTER, from the driver, detected or given), the test install and
// DIG.INI and MDI.INI.
//
// Driver list file (sound\ail<xx>.lst): lines separated by line feeds, trailing white
// space and carriage returns dropped, lines cut at 255 characters. ";" starts a comment
// line; empty lines are skipped. "[NAME.DIG]" or "[NAME.MDI]" starts the section of the
// driver file of that name in the sound folder; its lines (in any case):
//   .NAME                 the next line is the display name
//   .SPECIAL_TEXT         up to .END_SPECIAL_TEXT or 9 lines of text (79 characters each)
//   .HIGH_DMA_PAIRS       flag 8
//   .IOB / .IOD / .ION    IO defaults from BLASTER / from the driver / none needed
//   .IOA / .IOL           only the port is used / no 16-bit DMA
// Other lines are ignored. A list names at most 62 drivers of each kind; later sections
// are left out with a report, and so is a driver whose file cannot be loaded or is no
// driver.
//
// DIG.INI and MDI.INI (lines end in CR LF):
//   ;
//   ;Tarnwick Sound Config File for Miles Sound System V3.50E
//   ;
//   (empty)
//   DEVICE      <display name>
//   DRIVER      <driver file name>
//   IO_ADDR     <port>h    (upper-case hexadecimal; -1 when not used)
//   IRQ         <n>
//   DMA_8_BIT   <n>
//   DMA_16_BIT  <n>
#pragma once

#include "base/types.h"
#include "dossetup/paths.h"
#include "platform/sound_install.h"

enum : u32 {
    MSS_DIGITAL = 0x02,
    MSS_MIDI = 0x04,
    MSS_HIGH_DMA_PAIRS = 0x08,
    MSS_NO_IO = 0x10, // the driver needs no IO settings
};

constexpr s32 kMaxDrivers = 62; // of each kind
constexpr s32 kSpecialLines = 9;
constexpr s32 kSpecialLineLength = 80;

using MilesIo = platform::DriverIo;

struct MSSDriver {
    char file_name[kPathSize];
    char display_name[256];
    char special_text[kSpecialLines][kSpecialLineLength];
    s32 special_lines;
    u8* image;
    u32 size;
    u32 flags;
    MilesIo default_io;
    MilesIo io; // in use
    MSSDriver* next;
};

struct BlasterValues {
    s32 A, I, D, H, P, T, E;
};
// Each of A I D H P T E followed by a number read in base 16; other characters skipped;
// letters that do not occur give 0.
BlasterValues ParseBlasterText(const char* text);

class CSoundInstaller {
  public:
    CSoundInstaller();
    ~CSoundInstaller();
    CSoundInstaller(const CSoundInstaller&) = delete;
    CSoundInstaller& operator=(const CSoundInstaller&) = delete;

    // 1, or 0 when the folder's paths do not fit or a driver record cannot be had. A
    // missing list file leaves both lists empty.
    s32 Init(const char* list_file_name, const char* sound_folder);
    s32 GetNoDIGDrivers() const { return dig_count; }
    s32 GetNoMDIDrivers() const { return mdi_count; }
    const char* GetDIGDriverName(s32 position) const;
    const char* GetMDIDriverName(s32 position) const;
    s32 GetDIGDescription(s32 position, const char (**lines)[kSpecialLineLength]) const;
    s32 GetMDIDescription(s32 position, const char (**lines)[kSpecialLineLength]) const;
    MSSDriver* GetDIGDriver(s32 position) const;
    MSSDriver* GetMDIDriver(s32 position) const;
    s32 AutoConfigDIGDriver(s32 position);
    s32 AutoConfigMDIDriver(s32 position);
    s32 ConfigDIGDriver(s32 position, s32 port, s32 irq, s32 dma_8_bit, s32 dma_16_bit);
    s32 ConfigMDIDriver(s32 position, s32 port, s32 irq, s32 dma_8_bit, s32 dma_16_bit);
    s32 InstallSelectedDIGDriver();
    s32 InstallSelectedMDIDriver();
    void UninstallDIGDriver();
    void UninstallMDIDriver();
    s32 GetInstalledDIGDriver() const { return dig_handle; }
    s32 GetInstalledMDIDriver() const { return mdi_handle; }
    s32 GetSelectedDIG() const { return selected_dig; }
    s32 GetSelectedMDI() const { return selected_mdi; }
    s32 GetDIGIOSettings(s32 position, s32* port, s32* irq, s32* dma_8_bit, s32* dma_16_bit) const;
    s32 GetMDIIOSettings(s32 position, s32* port, s32* irq, s32* dma_8_bit, s32* dma_16_bit) const;
    // folder ends in a backslash; 1 written (or deleted with nothing selected), 0 failed.
    s32 WriteDIGINI(const char* folder);
    s32 WriteMDIINI(const char* folder);
    const BlasterValues& Blaster() const { return blaster; }
    const char* PatchPrefix() const { return path; }

  private:
    s32 BuildDriverListFromLst(MSSDriver** head, const char* pattern, s32* count);
    s32 GetDriverInfo(MSSDriver* driver, const char* file_name, u32 size);
    const char* NextLine();
    void ParseBlaster();
    void ReadINIFile(MSSDriver* head, s32* selection, const char* name);
    static s32 WriteINIFile(const char* file_path, const MSSDriver* driver);
    // folder + name for the selected driver, or the file deleted when there is none.
    static s32 WriteINI(const char* folder, const char* name, const MSSDriver* selected);
    static s32 Configure(MSSDriver* driver, s32 port, s32 irq, s32 dma_8_bit, s32 dma_16_bit);
    static s32 AutoConfigure(MSSDriver* driver);

    char path[kPathSize] = {};
    char sound_folder[kPathSize] = {};
    MSSDriver* dig_head = nullptr;
    char ini_folder[kPathSize] = {};
    char* list_text = nullptr;
    u32 list_length = 0;
    MSSDriver* mdi_head = nullptr;
    s32 dig_count = 0, mdi_count = 0;
    s32 read_position = -1; // -1: at the end
    char line[256] = {};
    BlasterValues blaster{};
    s32 selected_dig = -1, selected_mdi = -1;
    s32 dig_handle = 0, mdi_handle = 0;
};

extern CSoundInstaller* csi;
