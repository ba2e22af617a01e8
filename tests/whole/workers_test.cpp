// Level 1 played for 2,000 turns through the keeper's own packets, as the game's turn applies
// them: the keeper builds a treasure room, tags a corridor of earth and, once its workers have
// opened the way and seen it, the gold seam beyond. The workers dig and mine every tagged slab,
// claim the floor they opened, and carry the mined gold into the treasure room, where the
// dungeon's gold grows by what they brought; a second run gives the same record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/dig.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Drawn places of level 1's map (the heart at (6, 6), its claimed ground reaching the opening
// at (9, 4), earth east and north of it, a gold seam at (8..10, 1..2)).
using WorkersPlace = std::pair<s32, s32>;
const WorkersPlace workers_treasury[] = {{4, 6}, {4, 7}, {4, 8}};
const WorkersPlace workers_earth[] = {{10, 4}, {11, 4}, {12, 4}, {10, 3}};
const WorkersPlace workers_gold[] = {{10, 2}, {9, 2}};
constexpr u32 WORKERS_TURNS = 2000;
// The gold is tagged once the workers have had time to open the earth below it.
constexpr u32 WORKERS_GOLD_TAG_TURN = 700;
constexpr u8 WORKERS_WORK_STATE_ACTION = 36;

struct WorkersOutcome {
    std::vector<u8> record;
    s32 gold_after_building = 0;
    std::string reports;
};

class WorkersLevelOne : public level_start::LevelOneTest {
  protected:
    WorkersLevelOne() : LevelOneTest("wholeworkers", {2026, 12, 17, 9, 0, 0, 0, 0}, 25) {}
    void SetUp() override { install(); }

    s32 cx(const WorkersPlace& p) const { return 3 * (ox_ + p.first) + 1; }
    s32 cy(const WorkersPlace& p) const { return 3 * (oy_ + p.second) + 1; }
    const SlabMapEntry* slab(const WorkersPlace& p) const {
        return slab_map_entry(ox_ + p.first, oy_ + p.second);
    }

    // The keeper's packet of the turn: the pointer on the map over a place, with the left
    // button pressed or released in the hand's dig action, or a choice of tool.
    void click(const WorkersPlace& p, u16 button) const {
        Packet* packet = local_packet();
        packet->pos_x = u16(cx(p) * 256 + 128);
        packet->pos_y = u16(cy(p) * 256 + 128);
        packet->control_flags = u16(PCF_ON_MAP | button);
        packet->key_flags = u8(HAND_ACTION_DIG * 2);
    }
    void choose_tool(u16 work_state, u16 parameter) const {
        packet_set_action(local_packet(), WORKERS_WORK_STATE_ACTION, work_state, parameter);
    }

    // The scripted input of turn t (from 1).
    void script(u32 t) const {
        const u32 rooms = std::size(workers_treasury);
        if (t == 1) choose_tool(WS_BUILD_ROOM, RoK_TREASURE);
        if (t >= 2 && t < 2 + rooms) click(workers_treasury[t - 2], PCF_LEFT_PRESSED);
        if (t == 2 + rooms) choose_tool(WS_HAND, 0);
        // Each tag is a click: pressed on one turn, released on the next.
        auto tags = [&](const WorkersPlace* places, u32 count, u32 first) {
            if (t < first || t >= first + 2 * count) return;
            const u32 i = (t - first) / 2;
            click(places[i], (t - first) % 2 == 0 ? PCF_LEFT_PRESSED : PCF_LEFT_RELEASED);
        };
        tags(workers_earth, std::size(workers_earth), 10);
        tags(workers_gold, std::size(workers_gold), WORKERS_GOLD_TAG_TURN);
    }

    WorkersOutcome run() {
        WorkersOutcome out;
        start_level();
        const MapPosition heart = game.dungeons[0].heart_position;
        ox_ = (heart.x >> 8) / 3 - 6;
        oy_ = (heart.y >> 8) / 3 - 6;
        for (u32 t = 1; t <= WORKERS_TURNS; ++t) {
            script(t);
            game_turn_update();
            if (t == 2 + std::size(workers_treasury)) out.gold_after_building = game.dungeons[0].gold_total;
        }
        out.record.assign(reinterpret_cast<const u8*>(&game),
                          reinterpret_cast<const u8*>(&game) + sizeof game);
        game_record_clear_local(out.record.data());
        if (report_error_count() != 0) out.reports = report_error_last();
        return out;
    }

    s32 ox_ = 0, oy_ = 0;
};

TEST_F(WorkersLevelOne, TaggedSlabsAreDugClaimedAndTheirGoldStoredAndTwoRunsAgree) {
    const WorkersOutcome first = run();
    const Dungeon& keeper = game.dungeons[0];
    const Room* treasury = get_room_at_subtile(cx(workers_treasury[0]), cy(workers_treasury[0]));
    ASSERT_NE(treasury, nullptr) << "the treasure room was built";
    EXPECT_EQ(v(treasury->kind), RoK_TREASURE);
    EXPECT_EQ(v(treasury->slab_count), std::size(workers_treasury));
    // Every tagged slab dug out or mined out, its floor claimed by the keeper.
    for (const auto& places : {std::vector<WorkersPlace>(std::begin(workers_earth), std::end(workers_earth)),
                               std::vector<WorkersPlace>(std::begin(workers_gold), std::end(workers_gold))})
        for (const WorkersPlace& p : places) {
            EXPECT_EQ(v(slab(p)->kind), SlK_CLAIMED) << p.first << ", " << p.second;
            EXPECT_EQ(slab(p)->owner & 7, 0) << p.first << ", " << p.second;
        }
    EXPECT_EQ(v(keeper.dig_stack_live), 0);
    EXPECT_EQ(v(keeper.slabs_dug), s32(std::size(workers_earth)));
    // The mined gold lies in the treasure room, and the dungeon's gold grew by just that.
    const s32 stored = treasury->stored_amount;
    EXPECT_GT(stored, 0);
    EXPECT_EQ(v(keeper.gold_total), first.gold_after_building + stored);
    EXPECT_GE(v(keeper.gold_mined), stored);

    const WorkersOutcome second = run();
    ASSERT_EQ(first.record.size(), second.record.size());
    size_t at = 0;
    while (at < first.record.size() && first.record[at] == second.record[at]) ++at;
    EXPECT_EQ(at, first.record.size()) << "two runs gave different records, first at byte " << at;
}

} // namespace
