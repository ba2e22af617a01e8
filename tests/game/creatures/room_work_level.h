// A level of the keeper's working rooms, built by the level builder and started as the game
// starts it: a library (12 slabs) north-west of the heart, a training room (12) north-east,
// a workshop (20) south-west and a treasury south-east, on claimed ground, with 5000 gold.
// The script makes the temple and POWER_SIGHT the research (100 and 200), and the boulder
// trap and the wooden door the manufacture. The tests make their creatures themselves.
#pragma once

#include <fstream>
#include <string>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tools/mkdata/levels_build.h"

namespace room_work_level {

inline const char* const room_work_map = R"(level 1
origin 30 30
map
#################
#aaaaaaaaaaaaaaa#
#ayyyyaaaaarrrra#
#ayyyyaaaaarrrra#
#ayyyyaa000rrrra#
#aaaaaaa000aaaaa#
#awwwwwa000attta#
#awwwwwaaaaattta#
#awwwwwaaaaattta#
#awwwwwaaaaaaaaa#
#aaaaaaaaaaaaaaa#
#################
end
)";

inline const char* const room_work_script = R"(REM The keeper's working rooms.
START_MONEY(PLAYER0, 5000)
MAX_CREATURES(PLAYER0, 10)
ROOM_AVAILABLE(PLAYER0, RESEARCH, 1, 1)
ROOM_AVAILABLE(PLAYER0, TRAINING, 1, 1)
ROOM_AVAILABLE(PLAYER0, WORKSHOP, 1, 1)
ROOM_AVAILABLE(PLAYER0, TEMPLE, 1, 0)
MAGIC_AVAILABLE(PLAYER0, POWER_SIGHT, 1, 0)
TRAP_AVAILABLE(PLAYER0, BOULDER, 1, 0)
DOOR_AVAILABLE(PLAYER0, WOOD, 1, 0)
RESEARCH(PLAYER0, ROOM, TEMPLE, 100)
RESEARCH(PLAYER0, MAGIC, POWER_SIGHT, 200)
)";

// Slabs of the drawn map (column, row) in each room.
constexpr s32 ROOM_WORK_LIBRARY[2] = {3, 3};
constexpr s32 ROOM_WORK_TRAINING[2] = {12, 3};
constexpr s32 ROOM_WORK_WORKSHOP[2] = {4, 7};

class RoomWorkTest : public level_start::LevelOneTest {
  protected:
    explicit RoomWorkTest(const std::string& folder) : LevelOneTest(folder) {}
    void SetUp() override {
        install();
        if (HasFatalFailure()) return;
        const levels_build::Level level = levels_build::parse_level(room_work_map);
        ASSERT_EQ(level.error, "");
        for (const auto& [ext, bytes] : levels_build::level_files(level))
            std::ofstream("LEVELS/" + levels_build::level_file_name(1, ext), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        std::ofstream("LEVELS/" + levels_build::level_file_name(1, "txt"), std::ios::binary)
            << room_work_script;
        start_level();
    }

    // The centre subtile of a slab of the drawn map.
    s32 map_stl_x(s32 col) const { return 3 * (origin_x_ + col) + 1; }
    s32 map_stl_y(s32 row) const { return 3 * (origin_y_ + row) + 1; }
    Room* room_at(const s32 slab[2]) const {
        return get_room_at_subtile(map_stl_x(slab[0]), map_stl_y(slab[1]));
    }

    // A creature of the keeper's on the floor at the middle of the slab.
    Thing* keeper_creature(s32 kind, const s32 slab[2]) const {
        MapPosition at{u16(map_stl_x(slab[0]) * 256 + 128), u16(map_stl_y(slab[1]) * 256 + 128), 0};
        at.z = u16(get_floor_height_at(&at));
        return thing_new_creature(&at, kind, 0);
    }

    // The creature put to work in the room in the state, as its arrival does.
    static void put_to_work(Thing* creature, Room* room, s32 state) {
        initialise_creature_state(creature, state);
        room_add_creature(creature, room);
    }

    // The slab of the map's top-left character.
    static constexpr s32 origin_x_ = 30, origin_y_ = 30;
};

} // namespace room_work_level
