// Byte-offset access to the record fields the level script reads and writes that have no
// name of their own yet (they lie inside other modules' byte ranges). Every access is
// checked against the record's size at compile time or clamped at run time.
#pragma once

#include <cstring>

#include "base/types.h"
#include "game/core/dungeon.h"
#include "game/core/thing.h"

namespace script_access {

template <class T, class R> inline T read(const R* record, u32 offset) {
    T v{};
    if (offset + sizeof(T) <= sizeof(R))
        std::memcpy(&v, reinterpret_cast<const u8*>(record) + offset, sizeof(T));
    return v;
}
template <class T, class R> inline void write(R* record, u32 offset, T v) {
    if (offset + sizeof(T) <= sizeof(R)) std::memcpy(reinterpret_cast<u8*>(record) + offset, &v, sizeof(T));
}

// Dungeon offsets.
constexpr u32 DNG_ROOM_RESEARCHABLE = 3983;      // + room kind
constexpr u32 DNG_ROOM_AVAILABLE = 3966;         // + room kind
constexpr u32 DNG_CREATURE_ALLOWED = 4032;       // + creature kind
constexpr u32 DNG_CREATURE_AVAILABLE = 4000;     // + creature kind
constexpr u32 DNG_POWER_RESEARCHABLE = 4084;     // + power
constexpr u32 DNG_POWER_AVAILABLE = 4064;        // + power
constexpr u32 DNG_TRAP_BUILDABLE = 4111;         // + trap
constexpr u32 DNG_TRAP_AVAILABLE = 4104;         // + trap
constexpr u32 DNG_TRAP_PLACEABLE = 4118;         // + trap
constexpr u32 DNG_DOOR_BUILDABLE = 4130;         // + door
constexpr u32 DNG_DOOR_AVAILABLE = 4125;         // + door
constexpr u32 DNG_DOOR_PLACEABLE = 4135;         // + door
constexpr u32 DNG_TIMER_TURN = 4140;             // + 5 x timer, u32
constexpr u32 DNG_TIMER_RUNNING = 4144;          // + 5 x timer, u8
constexpr u32 DNG_SCRIPT_FLAGS = 4180;           // + flag, u8
constexpr u32 DNG_MAX_CREATURES = 4188;          // s32
constexpr u32 DNG_CREATURE_MAX_LEVEL = 2639;     // + 4 x kind, s32
constexpr u32 DNG_RESEARCH_SET_BY_SCRIPT = 5293; // u8
constexpr u32 DNG_TOTAL_RESEARCH = 4477;         // s32, 256ths
constexpr u32 DNG_TOTAL_GOLD_MINED = 4643;       // s32
constexpr u32 DNG_CREATURES_LEFT = 2367;         // u16
constexpr u32 DNG_DOORS_DESTROYED = 2373;        // s32
constexpr u32 DNG_SCAVENGED_LOST = 2445;         // u16
constexpr u32 DNG_SCAVENGED_GAINED = 2443;       // u16
constexpr u32 DNG_STATISTICS_2767 = 2767;        // u16 x 7
constexpr u32 DNG_BREAK_IN = 2805;               // u16

static_assert(DNG_DOOR_PLACEABLE + 4 < sizeof(Dungeon));
static_assert(DNG_MAX_CREATURES + 4 <= sizeof(Dungeon));
static_assert(DNG_CREATURE_MAX_LEVEL + 4 * 32 <= DNG_STATISTICS_2767);
static_assert(DNG_TIMER_RUNNING + 5 * 7 < DNG_SCRIPT_FLAGS);
static_assert(DNG_RESEARCH_SET_BY_SCRIPT < sizeof(Dungeon));

// CreatureControl offsets.
constexpr u32 CCT_ARRIVAL_FLAGS = 174; // 0x01 can reach the hero heart, 0x02 came through a hero door
constexpr u32 CCT_DOOR_FLAGS = 173;    // 0x20 thrown out of a hero door
constexpr u32 CCT_DROP_TURNS = 642;    // u16
static_assert(CCT_DROP_TURNS + 2 <= sizeof(CreatureControl));

} // namespace script_access
