/*
 * Reads the processor's identification with cpuid and keeps the memory limit, and settings can
 * override both.
 */
#include "platform/machine.h"

#include "platform/settings.h"

#include <cpuid.h>
#include <cstring>
#include <optional>

namespace platform {
namespace {
// Empty until first asked for or set; a limit set before then keeps the setting from being read.
std::optional<u64> limit;
}

CpuId cpu_identify() {
    CpuId id{};
    std::strcpy(id.vendor, "AnonymousCPU");
    const long forced = setting_number("CPU_FAMILY", -1);
    if (forced == 0) return id;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return id;
    id.present = true;
    // Leaf 0 spreads the vendor text over ebx, edx and ecx, in that order.
    std::memcpy(id.vendor, &b, 4);
    std::memcpy(id.vendor + 4, &d, 4);
    std::memcpy(id.vendor + 8, &c, 4);
    id.vendor[12] = '\0';
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        id.signature = a;
        id.features = d;
    }
    // Only bits 8-11 change: family 6 turns 0x543 into 0x643.
    if (forced > 0) id.signature = (id.signature & ~0xF00u) | (static_cast<u32>(forced & 0xF) << 8);
    return id;
}

u64 memory_limit() {
    if (!limit) {
        const long kb = setting_number("MEMORY_KB", 0);
        limit = kb > 0 ? static_cast<u64>(kb) * 1024 : 0;
    }
    return *limit;
}

void set_memory_limit(u64 bytes) {
    limit = bytes;
}

} // namespace platform
