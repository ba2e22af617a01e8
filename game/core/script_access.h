// Byte-offset access to the record fields the level script reads and writes by index: an
// index counts from the table's first byte and may reach the next table, as the script's
// tables are laid out. Every access is checked against the record's size at compile time
// or clamped at run time.
#pragma once

#include <cstddef>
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
constexpr u32 DNG_ROOM_RESEARCHABLE = offsetof(Dungeon, room_allowed);      // + room kind
constexpr u32 DNG_ROOM_AVAILABLE = offsetof(Dungeon, room_available);         // + room kind
constexpr u32 DNG_CREATURE_ALLOWED = offsetof(Dungeon, creature_allowed);       // + creature kind
constexpr u32 DNG_CREATURE_AVAILABLE = offsetof(Dungeon, creature_available);     // + creature kind
constexpr u32 DNG_POWER_RESEARCHABLE = offsetof(Dungeon, power_allowed);     // + power
constexpr u32 DNG_POWER_AVAILABLE = offsetof(Dungeon, power_available);        // + power
constexpr u32 DNG_TRAP_BUILDABLE = offsetof(Dungeon, trap_allowed);         // + trap
constexpr u32 DNG_TRAP_AVAILABLE = offsetof(Dungeon, trap_made);         // + trap
constexpr u32 DNG_TRAP_PLACEABLE = offsetof(Dungeon, trap_available);         // + trap
constexpr u32 DNG_DOOR_BUILDABLE = offsetof(Dungeon, door_allowed);         // + door
constexpr u32 DNG_DOOR_AVAILABLE = offsetof(Dungeon, door_made);         // + door
constexpr u32 DNG_DOOR_PLACEABLE = offsetof(Dungeon, door_available);         // + door
constexpr u32 DNG_TIMER_TURN = offsetof(Dungeon, script_timers);             // + 5 x timer, u32
constexpr u32 DNG_TIMER_RUNNING = offsetof(Dungeon, script_timers) + offsetof(ScriptTimer, running);          // + 5 x timer, u8
constexpr u32 DNG_SCRIPT_FLAGS = offsetof(Dungeon, script_flags);           // + flag, u8
constexpr u32 DNG_MAX_CREATURES = offsetof(Dungeon, max_creatures);          // s32
constexpr u32 DNG_CREATURE_MAX_LEVEL = offsetof(Dungeon, creature_level_limit);     // + 4 x kind, s32
constexpr u32 DNG_RESEARCH_SET_BY_SCRIPT = offsetof(Dungeon, research_list_from_script); // u8
constexpr u32 DNG_TOTAL_RESEARCH = offsetof(Dungeon, research_points_total);         // u32, 256ths
constexpr u32 DNG_TOTAL_GOLD_MINED = offsetof(Dungeon, gold_mined);       // s32
constexpr u32 DNG_CREATURES_LEFT = offsetof(Dungeon, creatures_left);         // u16
constexpr u32 DNG_DOORS_DESTROYED = offsetof(Dungeon, doors_destroyed);        // s32
constexpr u32 DNG_SCAVENGED_LOST = offsetof(Dungeon, scavenged_lost);         // u16
constexpr u32 DNG_SCAVENGED_GAINED = offsetof(Dungeon, scavenged_gained);       // u16
constexpr u32 DNG_STATISTICS_2767 = offsetof(Dungeon, creatures_annoyed);        // u16 x 7
constexpr u32 DNG_BREAK_IN = offsetof(Dungeon, break_in);               // u16

static_assert(DNG_DOOR_PLACEABLE + 4 < sizeof(Dungeon));
static_assert(DNG_MAX_CREATURES + 4 <= sizeof(Dungeon));
static_assert(DNG_CREATURE_MAX_LEVEL + 4 * 32 <= DNG_STATISTICS_2767);
static_assert(DNG_TIMER_RUNNING + 5 * 7 < DNG_SCRIPT_FLAGS);
static_assert(DNG_RESEARCH_SET_BY_SCRIPT < sizeof(Dungeon));

// CreatureControl offsets.
constexpr u32 CCT_DOOR_FLAGS = 173;    // 0x20 thrown out of a hero door
constexpr u32 CCT_DROP_TURNS = 642;    // u16
static_assert(CCT_DROP_TURNS + 2 <= sizeof(CreatureControl));

} // namespace script_access
