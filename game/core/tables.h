// The data tables file data\creature.txt: the balance figures of the creature kinds,
// rooms, powers, instances, shots, traps, doors, spells, blocks and research, and the
// game constants of the game record. A tab-separated text with one row per line; the
// first cell names the section, the next the row, the rest the values.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/structs.h"

// The file's largest size (exclusive) and its name, relative to the current directory.
constexpr u32 DATA_TABLES_BUFFER_SIZE = 262144;
constexpr const char* DATA_TABLES_FILE = "data\\creature.txt";

// Column counts of the sections: columns from these on are ignored.
constexpr int CREATURE_COLUMNS = 150;

// Reads data\creature.txt into the tables. 1, or 0 when the file could not be read or was
// refused; then no table is changed.
int load_data_tables();
// The same on a text in memory (the reader's decoding place; the file buffer's contents).
// A row number outside its table refuses the whole text.
int data_tables_parse(const u8* text, u32 length);

// How a creature-statistics column is stored: its byte offset in CreatureStats and width
// (0: read and not stored).
struct CreatureColumn {
    u8 offset;
    u8 width;
};
CreatureColumn creature_column(int column);
// The turning speed column: degrees per turn, stored as degrees x 2048 / 360.
constexpr int CREATURE_TURN_SPEED_COLUMN = 43;
// The footprint column, bounded to 0..718 where it is read: the largest footprint of the
// route search's biggest size class (a square of 718 map units). A larger value would
// reach past the footprint table or name a size class no route can be planned for.
constexpr int CREATURE_FOOTPRINT_COLUMN = 45;
constexpr s32 CREATURE_FOOTPRINT_MAX = 718;
// The base health column, bounded to 1..7895 where it is read: health at a level divides by
// the health at the level before, and the top level's (base x 415 / 100) must fit 16 bits.
constexpr int CREATURE_BASE_HEALTH_COLUMN = 5;
constexpr s32 CREATURE_BASE_HEALTH_MAX = 7895;
// The walking animation column, bounded to 0..32767 where it is read: the walking animation
// speed divides by it + 1.
constexpr int CREATURE_WALK_ANIM_SPEED_COLUMN = 48;
// The anger threshold column, bounded to 0..32767 where it is read: a negative threshold
// would make every level count as angry, and twice the threshold divides the panel's mood.
constexpr int CREATURE_ANGER_THRESHOLD_COLUMN = 17;

// The creature statistics thing creation reads.
struct CreatureStatsView {
    s16 health;
    u8 speed;
    u16 footprint;
    u16 height;
    u8 flies;
};
CreatureStatsView creature_stats_view(s32 model);
// Byte offsets of those fields in a CreatureStats row.
constexpr int CREATURE_STATS_HEALTH = offsetof(CreatureStats, base_health);
constexpr int CREATURE_STATS_SPEED = offsetof(CreatureStats, Speed);
constexpr int CREATURE_STATS_FOOTPRINT = offsetof(CreatureStats, footprint);
constexpr int CREATURE_STATS_HEIGHT = offsetof(CreatureStats, height);
constexpr int CREATURE_STATS_FLIES = offsetof(CreatureStats, flying);

// The gold of the three gold object models: the game record's gold constants.
extern CreateConstants& create_constants;
