// The sound system's installer calls: a driver installed from its image in memory, with
// IO settings given or detected, and the IO settings of the last attempt.
//
// Driver images. Bytes 0-6 "AIL3DIG" (digital) or "AIL3MDI" (MIDI), in any case; the
// 32-bit version at 8; from version 0x112 the device name, NUL-terminated, at 0xBA. This
// machine's drivers add: at 0x10 the number of common IO configurations (0-4), then at
// 0x12 that many of four signed 16-bit words (port, IRQ, 8-bit DMA, 16-bit DMA; -1 = not
// used); at 0x40 the card it drives (a DriverCard). An image shorter than 0x41 bytes, or
// with another signature, is refused.
//
// The machine's cards. A Sound Blaster (digital and FM) answers at the port, IRQ and DMA
// channels that BLASTER gives (A, I, D, H as the installer reads them), or at 220h, IRQ
// 5, DMA 1 and 5 without BLASTER; an MPU-401 MIDI interface answers at 330h. No AWE32 is
// fitted. A driver of no card needs no settings and always installs.
#pragma once

#include "base/types.h"
#include "platform/sound.h"

namespace platform {

// An IO parameter block: -2 not yet given, -1 not used.
struct DriverIo {
    s16 port, irq, dma_8_bit, dma_16_bit;
    u32 reserved[4];
};

enum DriverCard : u8 {
    DC_NONE = 0,          // a driver of no hardware (silence)
    DC_SOUND_BLASTER = 1, // digital, at the BLASTER settings
    DC_MPU401 = 2,        // MIDI at 330h
    DC_AWE32 = 3,         // MIDI on an AWE32: never found here
};

enum : u32 {
    kDriverImageMinimum = 0x41,
    kDriverNameOffset = 0xBA,
    kDriverNamedVersion = 0x112,
    kDriverMaxConfigurations = 4,
};

struct DriverImage {
    bool digital; // else MIDI
    u32 version;
    DriverCard card;
    int configurations;
    DriverIo configuration[kDriverMaxConfigurations];
};
// Decodes an image's header; false when it is no driver (see above).
bool driver_image_read(const u8* image, u32 size, DriverImage* out);

// The Sound Blaster's settings: BLASTER's when set, else 220h, 5, 1, 5.
DriverIo sound_blaster_settings();

// Installs a driver from its image. io null, or all four settings -1, asks the driver to
// detect its card; given settings must be the card's (a setting of -1 is not checked).
// A handle (1 and up), or 0 when the image is refused or no card answers. The settings
// tried are left in driver_last_io either way.
int driver_install_image(const u8* image, u32 size, const DriverIo* io);
void driver_uninstall(int handle);
// The settings of the last install attempt (the sound system's AIL_last_IO_attempt).
const DriverIo& driver_last_io();
// The digital driver of a handle of a digital image, once the sound system is started
// (samples play on it); null otherwise.
DigitalDriver* driver_digital(int handle);

// The AWE32 kit's detection at a base port with the two further ports of its EMU8000: 0
// when a card answers; on this machine none does.
int awe32_detect(u16 base, u16 port2, u16 port3);

} // namespace platform
