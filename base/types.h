// Fixed-width names and the packing macros, used by every layer (platform, library,
// game, installer, launcher) and owned by none. Also the one place the build states
// what machine it is for: the world records are byte images (little-endian, packed),
// so the code is built for x86-64 only.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

static_assert(sizeof(void*) == 8, "built for x86-64");
#if !defined(__x86_64__)
#error "built for x86-64"
#endif
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the record layouts are little-endian"
#endif

// Packed record declarations: every record that is a file or wire format is declared
// between VORLAK_PACKED_BEGIN and VORLAK_PACKED_END and its size checked with static_assert.
#define VORLAK_PACKED_BEGIN _Pragma("pack(push, 1)")
#define VORLAK_PACKED_END _Pragma("pack(pop)")
