// The end-of-level statistics: the score for given statistics, the values the block stores from
// a dungeon built in code (its rooms, battles and stocks, and room chains a bad record breaks),
// the lines each list shows, the scrolling box's rows and its wrap, and where the continue
// button leads.
#include "game/interface/frontend_stats.h"

#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/room.h"
#include "game/interface/frontend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct ScoreCase {
    const char* name;
    s32 coverage, efficiency, points, won, lost;
    s32 score;
};

// base = coverage x efficiency / 100 + points x 100 / 800, raised by the battles' ratio, x 75.
const ScoreCase kScores[] = {
    {"no rooms", 0, 0, 0, 0, 0, 0},
    {"rooms, no battles", 80, 50, 0, 0, 0, 40 * 75},
    {"the further counter", 0, 0, 1600, 0, 0, 200 * 75},
    {"both, truncated", 33, 33, 7, 0, 0, (10 + 0) * 75},
    {"won 5 lost 0: doubled", 80, 50, 0, 5, 0, 80 * 75},
    {"won 50 lost 1: 50 percent", 80, 50, 0, 50, 1, 60 * 75},
    {"won 200 lost 1: capped at 100, doubled", 80, 50, 0, 200, 1, 80 * 75},
    {"won 3 lost 1: raised to 10 percent", 80, 50, 0, 3, 1, 44 * 75},
    {"won 30 lost 2: 15 percent", 100, 100, 0, 30, 2, 115 * 75},
    {"won as many as lost: no raise", 80, 50, 0, 4, 4, 40 * 75},
    {"lost more: no raise", 80, 50, 0, 1, 9, 40 * 75},
};

TEST(LevelStatisticsScore, TheScoreFollowsCoverageEfficiencyTheCounterAndTheBattles) {
    for (const ScoreCase& c : kScores) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(level_statistics_score(c.coverage, c.efficiency, c.points, c.won, c.lost), c.score);
    }
}

TEST(LevelStatisticsScore, EfficiencyAndCoverageInPercent) {
    const struct {
        s32 sum, rooms, efficiency;
    } efficiency[] = {{0, 0, 0}, {256, 1, 100}, {128 + 256, 2, 75}, {255, 1, 99}, {1, 3, 0}};
    for (const auto& c : efficiency) EXPECT_EQ(level_statistics_efficiency(c.sum, c.rooms), c.efficiency) << c.sum;
    const struct {
        s32 slabs, area, coverage;
    } coverage[] = {{0, 0, 100}, {0, 1, 100}, {0, 10, 0}, {5, 10, 100}, {6, 10, 100}, {2, 10, 40}, {1, 7, 33}};
    for (const auto& c : coverage) EXPECT_EQ(level_statistics_coverage(c.slabs, c.area), c.coverage) << c.slabs << "/" << c.area;
}

// ---- The block stored from a dungeon ----------------------------------------------------------

class StoreStatistics : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        std::memset(level_statistics_copy, 0, sizeof level_statistics_copy);
        my_player_number = 0;
        report_error_reset();
        local_ = player_get(0);
        local_->player_number = 1; // the local player keeps dungeon 1
        local_->player_flags = PLF_IN_USE;
        game.players[1].player_flags = PLF_IN_USE;
        dungeon_ = dungeon_get(1);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // Room n of the kind, owner and figures, put at the head of its kind's chain.
    Room* room(u16 n, u16 kind, s8 owner, u16 efficiency, u16 slabs) {
        Room* r = &game.rooms[n];
        r->room_flags = RoF_IN_USE;
        r->index = n;
        r->owner = owner;
        r->kind = kind;
        r->efficiency = efficiency;
        r->slab_count = slabs;
        if (owner == 1) {
            r->next_of_kind = dungeon_->room_kind_first[kind];
            dungeon_->room_kind_first[kind] = n;
        }
        return r;
    }
    // The battles and break-ins the level script reads (u16 values from the annoyed count on).
    void set_counter(s32 variable, u16 value) {
        std::memcpy(reinterpret_cast<u8*>(dungeon_) + offsetof(Dungeon, creatures_annoyed) + 2 * (variable - 14), &value,
                    sizeof value);
    }

    Player* local_ = nullptr;
    Dungeon* dungeon_ = nullptr;
};

TEST_F(StoreStatistics, TheBlockHoldsTheDungeonsValuesItsScoreAndIsCopiedForTheScreen) {
    dungeon_->creature_count = 7;
    dungeon_->worker_count = 4;
    dungeon_->gold_total = 2500;
    dungeon_->claimed_area = 40;
    dungeon_->research_points_total = 10 * 256 + 255;
    dungeon_->door_made[1] = 2;
    dungeon_->door_made[4] = 1;
    dungeon_->trap_made[1] = 3;
    dungeon_->trap_made[6] = 2;
    dungeon_->level_start_clock = 1000;
    dungeon_->level_points = 800; // the further counter: + 100 to the base
    set_counter(15, 1);           // battles lost
    set_counter(16, 3);           // battles won: ratio 3, raised to 10 percent
    set_counter(19, 2);           // times broken into
    game.GameTurn = 1234;
    // Rooms: a treasure room (256, 6 slabs), a lair (128, 4 slabs), the heart (0, 9 slabs), an
    // entrance (256, 1 slab); another keeper's room counts nowhere.
    room(1, RoK_TREASURE, 1, 256, 6);
    room(2, RoK_LAIR, 1, 128, 4);
    room(3, RoK_DUNGEON_HEART, 1, 0, 9);
    room(4, RoK_ENTRANCE, 1, 256, 1);
    room(5, RoK_TREASURE, 2, 256, 30);

    store_level_statistics();

    const struct {
        u32 offset, value;
    } expected[] = {
        {LST_CREATURES, 7},         {LST_WORKERS, 4},        {LST_BATTLES_WON, 3}, {LST_BATTLES_LOST, 1},
        {LST_MONEY, 2500},          {LST_TIMES_BROKEN_INTO, 2}, {LST_TOTAL_AREA, 40}, {LST_TOTAL_RESEARCH, 10},
        {LST_EFFICIENCY, 62},       // (256 + 128 + 0 + 256) x 100 / (4 x 256)
        {LST_COVERAGE, 100},        // 20 room slabs over half of 40
        {LST_SCORE, static_cast<u32>((62 + 100) * 110 / 100 * 75)},
        {LST_DOORS_IN_STOCK, 3},    {LST_TRAPS_IN_STOCK, 5},
        {LST_ROOMS_BUILT, 2},       // the treasure room and the lair: not the heart, not the entrance
        {LST_ROOMS_OWNED, 4},       {LST_GAME_TURN, 1234},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.offset);
        EXPECT_EQ(level_statistic(dungeon_, e.offset), e.value);
        EXPECT_EQ(level_statistics_copy[e.offset / 4], e.value);
    }
    EXPECT_EQ(level_statistic(dungeon_, LST_LEVEL_SECONDS),
              (level_statistic(dungeon_, LST_STORED_CLOCK) - 1000) / 1000);
    // The whole block is copied, the counters the game keeps included.
    EXPECT_EQ(std::memcmp(level_statistics_copy, reinterpret_cast<const u8*>(dungeon_) + LEVEL_STATISTICS_OFFSET,
                          LEVEL_STATISTICS_SIZE),
              0);
    // The other dungeons are left alone.
    EXPECT_EQ(level_statistic(dungeon_get(2), LST_ROOMS_OWNED), 0u);
}

TEST_F(StoreStatistics, NoRoomsGiveEfficiencyAndCoverageZero) {
    dungeon_->claimed_area = 10;
    store_level_statistics();
    EXPECT_EQ(level_statistic(dungeon_, LST_EFFICIENCY), 0u);
    EXPECT_EQ(level_statistic(dungeon_, LST_COVERAGE), 0u);
    EXPECT_EQ(level_statistic(dungeon_, LST_SCORE), 0u);
}

TEST_F(StoreStatistics, RoomChainsOfABadRecordAreFollowedWithinTheRoomTable) {
    const struct {
        const char* name;
        u16 first, next_of_first;
        u32 rooms_built;
    } cases[] = {
        {"a chain that loops", 1, 1, 1},
        {"a room number out of the table", 1, 400, 1},
        {"a head out of the table", 999, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(game.rooms, 0, sizeof game.rooms);
        std::memset(dungeon_->room_kind_first, 0, sizeof dungeon_->room_kind_first);
        Room* r = room(1, RoK_LAIR, 1, 256, 2);
        r->next_of_kind = c.next_of_first;
        dungeon_->room_kind_first[RoK_LAIR] = c.first;
        store_level_statistics();
        // A loop counts its room once per step, at most the table's size.
        const u32 built = level_statistic(dungeon_, LST_ROOMS_BUILT);
        if (c.first == c.next_of_first)
            EXPECT_EQ(built, static_cast<u32>(ROOMS_COUNT));
        else
            EXPECT_EQ(built, c.rooms_built);
    }
}

TEST_F(StoreStatistics, AnOutOfRangeLocalDungeonStoresNothing) {
    local_->player_number = 9;
    level_statistics_copy[0] = 77;
    store_level_statistics();
    EXPECT_EQ(level_statistics_copy[0], 77u);
}

// ---- The lists and the scrolling box ----------------------------------------------------------

TEST(StatisticsLists, EachLineShowsTheCopysValueAtItsOffset) {
    const struct {
        const StatisticsLine* list;
        int count;
        std::vector<std::pair<u32, u32>> lines; // text, offset
    } lists[] = {
        {statistics_fixed_list,
         STATISTICS_FIXED_LINES,
         {{749, 4}, {743, 348}, {746, 372}, {747, 356}, {748, 352}}},
        {statistics_scroll_list,
         STATISTICS_SCROLL_LINES,
         {{741, 292}, {742, 140}, {745, 308}, {750, 300}, {751, 304}, {752, 312}, {753, 296}, {755, 316},
          {756, 320}, {757, 324}, {758, 328}, {759, 332}, {760, 336}, {761, 176}, {762, 172}, {763, 168},
          {764, 344}, {765, 340}, {766, 152}, {767, 364}, {768, 148}, {769, 360}, {770, 368}, {771, 376},
          {772, 188}, {773, 192}, {774, 268}, {775, 196}, {776, 200}, {777, 204}, {778, 208}, {779, 212},
          {780, 220}, {781, 224}, {782, 236}, {783, 240}, {784, 244}, {785, 248}, {786, 252}, {787, 380},
          {788, 260}, {789, 264}, {790, 232}, {791, 272}, {792, 0},   {794, 156}, {795, 180}, {760, 184},
          {796, 216}, {797, 228}, {798, 256}, {799, 276}, {800, 280}, {801, 284}, {802, 288}}},
    };
    // Every value of the copy is its own offset plus 1000.
    for (u32 i = 0; i < LEVEL_STATISTICS_VALUES; ++i) level_statistics_copy[i] = 1000 + 4 * i;
    for (const auto& l : lists) {
        ASSERT_EQ(static_cast<int>(l.lines.size()), l.count);
        for (int i = 0; i < l.count; ++i) {
            SCOPED_TRACE(i);
            const StatisticsLine& line = l.list[i];
            EXPECT_EQ(line.text, l.lines[static_cast<size_t>(i)].first);
            EXPECT_EQ(line.offset, l.lines[static_cast<size_t>(i)].second);
            ASSERT_NE(line.value, nullptr);
            EXPECT_EQ(line.value(&line), 1000 + line.offset);
        }
        EXPECT_EQ(l.list[l.count].text, 0u); // the list's end
    }
    std::memset(level_statistics_copy, 0, sizeof level_statistics_copy);
    const StatisticsLine outside{741, statistics_line_value, LEVEL_STATISTICS_SIZE};
    EXPECT_EQ(statistics_line_value(&outside), 0u);
}

TEST(StatisticsLists, TheScrollingBoxShowsItsRowsAndWrapsFromTheLastLineToTheFirst) {
    constexpr s32 h = 16, box = 136; // rows h + 4 = 20 apart
    const struct {
        const char* name;
        s32 first, step;
        std::vector<StatisticsRow> rows;
    } cases[] = {
        {"at rest", 0, 0, {{0, 0}, {1, 20}, {2, 40}, {3, 60}, {4, 80}, {5, 100}, {6, 120}}},
        {"moved up 5", 10, 5, {{10, -5}, {11, 15}, {12, 35}, {13, 55}, {14, 75}, {15, 95}, {16, 115}, {17, 135}}},
        {"the last line, then the first", 53, 0, {{53, 0}, {54, 20}, {0, 40}, {1, 60}, {2, 80}, {3, 100}, {4, 120}}},
        {"a first line out of the list", 99, 0, {{0, 0}, {1, 20}, {2, 40}, {3, 60}, {4, 80}, {5, 100}, {6, 120}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsRow rows[16];
        const s32 n = statistics_scroller_rows(c.first, c.step, h, box, rows, 16);
        ASSERT_EQ(n, static_cast<s32>(c.rows.size()));
        for (s32 i = 0; i < n; ++i) {
            EXPECT_EQ(rows[i].line, c.rows[static_cast<size_t>(i)].line) << i;
            EXPECT_EQ(rows[i].y, c.rows[static_cast<size_t>(i)].y) << i;
        }
    }
}

TEST(StatisticsLists, TheScrollMovesAPixelAFrameAndALineEveryLinePlusFourPixels) {
    constexpr s32 h = 16;
    statistics_scroll_step = 0;
    statistics_first_line = STATISTICS_SCROLL_LINES - 1;
    // 20 frames move the step to 20; the 21st passes h + 4 and brings the next line (the first).
    for (int f = 0; f < 20; ++f) statistics_scroll_advance(h);
    EXPECT_EQ(statistics_scroll_step, 20);
    EXPECT_EQ(statistics_first_line, STATISTICS_SCROLL_LINES - 1);
    statistics_scroll_advance(h);
    EXPECT_EQ(statistics_scroll_step, 1);
    EXPECT_EQ(statistics_first_line, 0);
    statistics_scroll_step = 0;
    statistics_first_line = 0;
}

// ---- Where the continue button leads -------------------------------------------------------------

TEST(StatisticsContinue, WonLevelsGoToTheHighScoresOthersToTheMapNetworkLevelsNeverToTheScores) {
    const struct {
        const char* name;
        int network, restarted;
        u8 victory;
        u32 next;
    } cases[] = {
        {"won", 0, 0, VICTORY_WON, FRONTEND_HIGH_SCORES},
        {"lost", 0, 0, VICTORY_LOST, FRONTEND_CAMPAIGN_MAP},
        {"other end", 0, 0, 3, FRONTEND_CAMPAIGN_MAP},
        {"network, won, service restarted", 1, 1, VICTORY_WON, FRONTEND_NET_GAMES},
        {"network, won, no service", 1, 0, VICTORY_WON, FRONTEND_MAIN_MENU},
        {"network, lost", 1, 0, VICTORY_LOST, FRONTEND_MAIN_MENU},
    };
    for (const auto& c : cases) EXPECT_EQ(statistics_next_state(c.network, c.restarted, c.victory), c.next) << c.name;
}

} // namespace
