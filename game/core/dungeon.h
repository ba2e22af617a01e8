// The dungeon record of a player. Five of them lie in the game record, indexed by
// player number (the neutral player has none).
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

constexpr int DUNGEONS_COUNT = 5;
constexpr int ROOM_KINDS_COUNT = 17;
constexpr int CREATURE_KINDS_COUNT = 32;
constexpr int DIG_STACK_SIZE = 300;
constexpr int RESEARCH_ITEMS_MAX = 34;
constexpr int IMP_JOBS_MAX = 64;
constexpr int POWERS_COUNT = 21;

// Dungeon::dungeon_flags.
enum : u8 {
    DGF_COMPUTER_ASSIST = 0x01,
};

VORLAK_PACKED_BEGIN

struct DigStackEntry {
    u8 kind;
    u16 subtile; // subtile x + 256 y
};

// Research list entry; kind 1 power, 2 room, 3 creature.
struct ResearchItem {
    u8 kind;
    u8 model;
    s32 amount;
};

struct ImpJob {
    u16 subtile; // subtile x + 256 y
    u16 job_kind;
};

// The dungeon record (5384 bytes). Bytes without a name are other subsystems' own and
// are kept as named byte ranges at their offsets.
struct Dungeon {
    u16 heart_thing;            // 0: dungeon-heart object
    MapPosition heart_position; // 2
    u8 tendencies;              // 8: 0x01 imprison, 0x02 flee
    u8 field_9;
    u8 dungeon_flags;                      // 10: DGF_*
    u16 room_kind_first[ROOM_KINDS_COUNT]; // 11
    u16 creature_list;                     // 45: chained through CreatureControl prev/next_creature
    u16 worker_list;                       // 47
    u16 field_49;
    u16 hand_things[8];       // 51
    s16 hand_graphic_value_1; // 67
    u8 field_69[14];
    s16 hand_graphic_value_2; // 83
    u8 field_85[14];
    u8 hand_count;                                          // 99
    u16 creature_job_tallies[CREATURE_KINDS_COUNT][15];     // 100
    u16 creature_pickable_tallies[CREATURE_KINDS_COUNT][3]; // 1060
    u16 creature_angry_tallies[CREATURE_KINDS_COUNT][3];    // 1252
    u8 field_1444[30];
    u8 rooms_of_kind[ROOM_KINDS_COUNT]; // 1474
    u8 field_1491;
    s32 sight_start_turn;                          // 1492
    u16 sight_eye;                                 // 1496: thing of the active POWER_SIGHT
    u8 sight_level;                                // 1498
    u8 sight_next_x;                               // 1499
    u8 sight_next_y;                               // 1500
    u8 sight_reveal[26][26];                       // 1501
    u8 call_to_arms_x;                             // 2177
    u8 call_to_arms_y;                             // 2178
    u8 call_to_arms_level;                         // 2179
    s32 call_to_arms_active;                       // 2180: turn POWER_CALL_TO_ARMS started, 0 off
    s32 obey_start_turn;                           // 2184
    s32 hold_audience_active;                      // 2188
    u32 scavenge_turn_stamp;                       // 2192
    u8 scavengers_this_turn[CREATURE_KINDS_COUNT]; // 2196
    u8 kind_in_temple_count[CREATURE_KINDS_COUNT]; // 2228: counted at the temple
    u8 field_2260[68];
    u8 worker_count;   // 2328
    u8 creature_count; // 2329
    u8 field_2330[33];
    u16 door_count;   // 2363
    u16 claimed_area; // 2365
    u8 field_2367[6];
    u32 field_2373; // statistics
    u16 room_area;  // 2377
    u8 field_2379[64];
    u16 field_2443; // statistics
    u16 field_2445; // statistics
    u8 field_2447[188];
    u32 script_value_2635; // 2635
    u32 script_value_2639; // 2639
    u8 field_2643[124];
    u16 creature_counts_2767[7];             // 2767: creature counts and statistics
    u32 generation_turn;                     // 2781
    s32 generation_interval;                 // 2785
    u32 last_research_turn;                  // 2789
    s32 attraction_score_net;                // 2793: never below 1
    s32 attraction_score;                    // 2797: never below 1
    s32 best_attraction_score;               // 2801
    u16 field_2805;                          // statistics
    u16 dig_stack_count;                     // 2807
    s32 gold_total;                          // 2809
    s32 reserve_money;                       // 2813: gold offset added by the script and the temple
    u16 hate[5];                             // 2817: per player
    DigStackEntry dig_stack[DIG_STACK_SIZE]; // 2827
    s32 dig_stack_live;                      // 3727
    u8 field_3731[13];
    u32 camera_shake_turns;                         // 3744
    s32 camera_recoil;                              // 3748
    u32 total_creature_score;                       // 3752
    ResearchItem research_list[RESEARCH_ITEMS_MAX]; // 3756
    s32 research_current;                           // 3960
    u8 research_count;                              // 3964
    u8 rating_counter;                              // 3965
    u8 field_3966[98];                              // room and power availability
    u8 power_available[POWERS_COUNT];               // 4064
    u8 field_4085[17];
    u8 field_4102[38]; // trap and door availability and counts
    u8 field_4140[49]; // level-script state
    u8 field_4189[14];
    ImpJob imp_jobs[IMP_JOBS_MAX]; // 4203
    u8 field_4459[4];
    s32 imp_job_count;  // 4463
    u8 field_4467[176]; // event and GUI state
    u32 gold_spent;     // 4643
    u8 field_4647[16];
    u32 level_start_clock;      // 4663: ms
    u32 statistics_clock;       // 4667: ms
    u32 level_statistics[54];   // 4671
    u32 level_won;              // 4887
    u32 level_points;           // 4891
    u8 killed_creatures[64][2]; // 4895
    u32 field_5023;
    u32 field_5027;
    u8 event_state[121]; // 5031: event_buttons first
    u16 field_5152;
    u8 field_5154[230];
};

VORLAK_PACKED_END

static_assert(sizeof(DigStackEntry) == 3);
static_assert(sizeof(ResearchItem) == 6);
static_assert(sizeof(ImpJob) == 4);

static_assert(sizeof(Dungeon) == 5384);
static_assert(offsetof(Dungeon, heart_position) == 2);
static_assert(offsetof(Dungeon, tendencies) == 8);
static_assert(offsetof(Dungeon, dungeon_flags) == 10);
static_assert(offsetof(Dungeon, room_kind_first) == 11);
static_assert(offsetof(Dungeon, creature_list) == 45);
static_assert(offsetof(Dungeon, worker_list) == 47);
static_assert(offsetof(Dungeon, field_49) == 49);
static_assert(offsetof(Dungeon, hand_things) == 51);
static_assert(offsetof(Dungeon, hand_graphic_value_1) == 67);
static_assert(offsetof(Dungeon, hand_graphic_value_2) == 83);
static_assert(offsetof(Dungeon, hand_count) == 99);
static_assert(offsetof(Dungeon, creature_job_tallies) == 100);
static_assert(offsetof(Dungeon, creature_pickable_tallies) == 1060);
static_assert(offsetof(Dungeon, creature_angry_tallies) == 1252);
static_assert(offsetof(Dungeon, rooms_of_kind) == 1474);
static_assert(offsetof(Dungeon, sight_eye) == 1496);
static_assert(offsetof(Dungeon, sight_level) == 1498);
static_assert(offsetof(Dungeon, call_to_arms_x) == 2177);
static_assert(offsetof(Dungeon, call_to_arms_active) == 2180);
static_assert(offsetof(Dungeon, hold_audience_active) == 2188);
static_assert(offsetof(Dungeon, kind_in_temple_count) == 2228);
static_assert(offsetof(Dungeon, field_2260) == 2260);
static_assert(offsetof(Dungeon, worker_count) == 2328);
static_assert(offsetof(Dungeon, creature_count) == 2329);
static_assert(offsetof(Dungeon, door_count) == 2363);
static_assert(offsetof(Dungeon, claimed_area) == 2365);
static_assert(offsetof(Dungeon, field_2373) == 2373);
static_assert(offsetof(Dungeon, room_area) == 2377);
static_assert(offsetof(Dungeon, field_2443) == 2443);
static_assert(offsetof(Dungeon, field_2445) == 2445);
static_assert(offsetof(Dungeon, script_value_2635) == 2635);
static_assert(offsetof(Dungeon, script_value_2639) == 2639);
static_assert(offsetof(Dungeon, creature_counts_2767) == 2767);
static_assert(offsetof(Dungeon, generation_interval) == 2785);
static_assert(offsetof(Dungeon, attraction_score_net) == 2793);
static_assert(offsetof(Dungeon, attraction_score) == 2797);
static_assert(offsetof(Dungeon, best_attraction_score) == 2801);
static_assert(offsetof(Dungeon, field_2805) == 2805);
static_assert(offsetof(Dungeon, dig_stack_count) == 2807);
static_assert(offsetof(Dungeon, gold_total) == 2809);
static_assert(offsetof(Dungeon, reserve_money) == 2813);
static_assert(offsetof(Dungeon, hate) == 2817);
static_assert(offsetof(Dungeon, dig_stack) == 2827);
static_assert(offsetof(Dungeon, dig_stack_live) == 3727);
static_assert(offsetof(Dungeon, camera_shake_turns) == 3744);
static_assert(offsetof(Dungeon, camera_recoil) == 3748);
static_assert(offsetof(Dungeon, total_creature_score) == 3752);
static_assert(offsetof(Dungeon, research_list) == 3756);
static_assert(offsetof(Dungeon, research_current) == 3960);
static_assert(offsetof(Dungeon, research_count) == 3964);
static_assert(offsetof(Dungeon, field_3966) == 3966);
static_assert(offsetof(Dungeon, power_available) == 4064);
static_assert(offsetof(Dungeon, field_4102) == 4102);
static_assert(offsetof(Dungeon, field_4140) == 4140);
static_assert(offsetof(Dungeon, imp_jobs) == 4203);
static_assert(offsetof(Dungeon, imp_job_count) == 4463);
static_assert(offsetof(Dungeon, field_4467) == 4467);
static_assert(offsetof(Dungeon, gold_spent) == 4643);
static_assert(offsetof(Dungeon, level_start_clock) == 4663);
static_assert(offsetof(Dungeon, statistics_clock) == 4667);
static_assert(offsetof(Dungeon, level_statistics) == 4671);
static_assert(offsetof(Dungeon, level_won) == 4887);
static_assert(offsetof(Dungeon, level_points) == 4891);
static_assert(offsetof(Dungeon, killed_creatures) == 4895);
static_assert(offsetof(Dungeon, field_5023) == 5023);
static_assert(offsetof(Dungeon, field_5027) == 5027);
static_assert(offsetof(Dungeon, event_state) == 5031);
static_assert(offsetof(Dungeon, field_5152) == 5152);
