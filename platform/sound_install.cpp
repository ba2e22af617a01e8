/*
 * Installs sound drivers from images in memory and hands out handles for them.
 * driver_install_image leads: it decodes the header, then either lets detect supply the card's
 * settings or has answers check the caller's, and takes a free slot in a table of eight. A handle
 * is the slot's index plus one, which leaves 0 for failure. Whether an attempt succeeds or not,
 * its settings stay in last_io until the next one. A digital image gets a playable driver only
 * when the sound system is started before the install.
 */
#include "platform/sound_install.h"

#include "platform/environment.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {

// used is kept apart from digital because a slot can be taken with no digital driver, as for a
// MIDI image.
struct Installed {
    bool used = false;
    DigitalDriver* digital = nullptr;
};
std::array<Installed, 8> installed;
DriverIo last_io{-2, -2, -2, -2, {}};

// Low byte first and signed, so the bytes FF FF give -1, the mark for a setting not used.
s16 word(const u8* p) {
    return static_cast<s16>(p[0] | (p[1] << 8));
}

bool answers(DriverCard card, const DriverIo& io) {
    // Without BLASTER, port 0x220 with IRQ 5, DMA 1 and 16-bit DMA -1 is accepted, while IRQ 7 is
    // refused.
    const auto fits = [](s16 given, s16 card_value) { return given == -1 || given == card_value; };
    switch (card) {
        case DC_NONE: return true;
        case DC_SOUND_BLASTER: {
            const DriverIo sb = sound_blaster_settings();
            return io.port == sb.port && fits(io.irq, sb.irq) && fits(io.dma_8_bit, sb.dma_8_bit) &&
                   fits(io.dma_16_bit, sb.dma_16_bit);
        }
        case DC_MPU401: return io.port == 0x330;
        case DC_AWE32: return false;
    }
    return false;
}

// What the card's driver finds when asked to look for it.
bool detect(DriverCard card, DriverIo* io) {
    switch (card) {
        case DC_NONE: *io = DriverIo{-1, -1, -1, -1, {}}; return true;
        case DC_SOUND_BLASTER: *io = sound_blaster_settings(); return true;
        case DC_MPU401: *io = DriverIo{0x330, -1, -1, -1, {}}; return true;
        // io is left untouched here, so last_io shows -1 in all four settings after a failed
        // detection.
        case DC_AWE32: return false;
    }
    return false;
}

} // namespace

bool driver_image_read(const u8* image, u32 size, DriverImage* out) {
    if (!image || size < kDriverImageMinimum) return false;
    DriverImage d{};
    if (strncasecmp(reinterpret_cast<const char*>(image), "AIL3DIG", 7) == 0)
        d.digital = true;
    else if (strncasecmp(reinterpret_cast<const char*>(image), "AIL3MDI", 7) != 0)
        return false;
    std::memcpy(&d.version, image + 8, 4);
    // The limit keeps the loop inside configuration[]. Four entries end at 0x12 + 32 = 0x32,
    // within the minimum size checked above, so no further length test is needed.
    d.configurations = std::min<int>(word(image + 0x10), kDriverMaxConfigurations);
    if (d.configurations < 0) d.configurations = 0;
    for (int i = 0; i < d.configurations; ++i) {
        const u8* c = image + 0x12 + 8 * i;
        d.configuration[i] = DriverIo{word(c), word(c + 2), word(c + 4), word(c + 6), {}};
    }
    // An unknown card number is treated as the card that is never found, so such an image decodes
    // but does not install.
    d.card = image[0x40] <= DC_AWE32 ? static_cast<DriverCard>(image[0x40]) : DC_AWE32;
    *out = d;
    return true;
}

DriverIo sound_blaster_settings() {
    // Letters missing from BLASTER keep these defaults. "A240 I7" gives port 0x240 and IRQ 7 and
    // leaves DMA 1 and 5.
    DriverIo io{0x220, 5, 1, 5, {}};
    std::string blaster;
    if (!environment_get("BLASTER", &blaster)) return io;
    // The letters as the installer reads them: each followed by a number in base 16.
    for (size_t i = 0; i < blaster.size(); ++i) {
        s16* field = nullptr;
        switch (blaster[i]) {
            case 'A': field = &io.port; break;
            case 'I': field = &io.irq; break;
            case 'D': field = &io.dma_8_bit; break;
            case 'H': field = &io.dma_16_bit; break;
            default: break;
        }
        if (field) *field = static_cast<s16>(std::strtol(blaster.c_str() + i + 1, nullptr, 16));
    }
    return io;
}

int driver_install_image(const u8* image, u32 size, const DriverIo* io) {
    DriverImage d;
    if (!driver_image_read(image, size, &d)) {
        last_io = io ? *io : DriverIo{-2, -2, -2, -2, {}};
        return 0;
    }
    const bool asked_to_detect =
        !io || (io->port == -1 && io->irq == -1 && io->dma_8_bit == -1 && io->dma_16_bit == -1);
    DriverIo tried = asked_to_detect ? DriverIo{-1, -1, -1, -1, {}} : *io;
    bool found;
    if (asked_to_detect) {
        found = detect(d.card, &tried);
    } else {
        found = answers(d.card, tried);
    }
    last_io = tried;
    if (!found) return 0;
    for (size_t i = 0; i < installed.size(); ++i) {
        if (installed[i].used) continue;
        installed[i].used = true;
        // A null result here does not fail the install: the handle is still given, and
        // driver_digital returns null for it.
        installed[i].digital =
            d.digital && audio_is_started() ? digital_install_file("INSTALL.DIG", AudioPorts{}) : nullptr;
        return static_cast<int>(i + 1);
    }
    // All eight slots are taken: the card answered, but there is no handle to give.
    return 0;
}

void driver_uninstall(int handle) {
    if (handle < 1 || handle > static_cast<int>(installed.size())) return;
    Installed& slot = installed[static_cast<size_t>(handle - 1)];
    // Must come before the reset, which drops the only pointer this table has to the driver. An
    // unused slot holds null, so uninstalling a handle twice does nothing more.
    if (slot.digital) digital_uninstall(slot.digital);
    slot = Installed{};
}

const DriverIo& driver_last_io() {
    return last_io;
}

DigitalDriver* driver_digital(int handle) {
    if (handle < 1 || handle > static_cast<int>(installed.size())) return nullptr;
    return installed[static_cast<size_t>(handle - 1)].digital;
}

int awe32_detect(u16, u16, u16) {
    return 1;
}

} // namespace platform
