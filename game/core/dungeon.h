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
constexpr int POWER_TABLE_SIZE = 20; // bytes per power table in the dungeon record
constexpr int TRAP_KINDS_COUNT = 7;
constexpr int DOOR_KINDS_COUNT = 5;
constexpr int EVENT_BUTTONS_COUNT = 13;
constexpr int EVENT_KINDS_COUNT = 27;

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

// A level-script timer (5 bytes).
struct ScriptTimer {
    u32 start_turn;
    u8 running;
};

// An entry of the ring of recently killed creatures.
struct DeadCreature {
    u8 kind;
    u8 level;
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
    u8 sacrificed_count[CREATURE_KINDS_COUNT];     // 2260: sacrifices per kind not yet used by a rule
    u8 sacrificed_levels[CREATURE_KINDS_COUNT];    // 2292: sum of level + 1 of those
    u8 field_2324[4];
    u8 worker_count;   // 2328
    u8 creature_count; // 2329
    u8 creature_kind_count[CREATURE_KINDS_COUNT]; // 2330: counted creatures and workers by kind
    u8 room_count;                                // 2362: rooms of all kinds but 1 and 7
    u16 door_count;   // 2363
    u16 claimed_area; // 2365
    u16 creatures_left; // 2367: TOTAL_CREATURES_LEFT
    u8 field_2369[4];
    s32 doors_destroyed; // 2373: DOORS_DESTROYED
    u16 room_area;  // 2377
    u16 scavenged_by_kind[CREATURE_KINDS_COUNT];    // 2379: creatures gained by scavenging
    u16 scavenged_gained;                           // 2443: CREATURES_SCAVENGED_GAINED
    u16 scavenged_lost;                             // 2445: CREATURES_SCAVENGED_LOST
    s32 scavenge_points[CREATURE_KINDS_COUNT];      // 2447: 256ths, by kind
    u16 scavenge_victim[CREATURE_KINDS_COUNT];      // 2575: current victim by kind
    s32 creature_level_limit[CREATURE_KINDS_COUNT]; // 2639: highest level by kind (SET_CREATURE_MAX_LEVEL)
    u16 creatures_annoyed;                          // 2767: CREATURES_ANNOYED
    u16 battles_lost;                               // 2769: BATTLES_LOST
    u16 battles_won;                                // 2771: BATTLES_WON
    u16 room_slabs_destroyed;                       // 2773: ROOMS_DESTROYED
    u16 spells_stolen;                              // 2775: SPELLS_STOLEN
    u16 times_broken_into;                          // 2777: TIMES_BROKEN_INTO
    u16 gold_pots_stolen;                           // 2779: GOLD_POTS_STOLEN
    u32 generation_turn;                     // 2781
    s32 generation_interval;                 // 2785
    u32 last_research_turn;                  // 2789
    s32 attraction_score_net;                // 2793: never below 1
    s32 attraction_score;                    // 2797: never below 1
    s32 best_attraction_score;               // 2801
    u16 break_in;                            // 2805: BREAK_IN (statistics)
    u16 dig_stack_count;                     // 2807
    s32 gold_total;                          // 2809
    s32 reserve_money;                       // 2813: gold offset added by the script and the temple
    u16 hate[5];                             // 2817: per player
    DigStackEntry dig_stack[DIG_STACK_SIZE]; // 2827
    s32 dig_stack_live;                      // 3727
    u8 dungeon_player;                       // 3731: its own player number
    u8 field_3732[12];
    u32 camera_shake_turns;                         // 3744: the view shakes (view_shake_turns)
    s32 camera_recoil;                              // 3748
    u32 total_creature_score;                       // 3752
    ResearchItem research_list[RESEARCH_ITEMS_MAX]; // 3756
    s32 research_current;                           // 3960
    u8 research_count;                              // 3964
    u8 rating_counter;                              // 3965
    u8 room_available[ROOM_KINDS_COUNT];            // 3966: the player may build the kind
    u8 room_allowed[ROOM_KINDS_COUNT];              // 3983: the kind may be researched here
    u8 creature_available[CREATURE_KINDS_COUNT];    // 4000: the kind may come
    u8 creature_allowed[CREATURE_KINDS_COUNT];      // 4032: the kind may be researched here
    // The power tables are 20 bytes apart although powers run 0..20: row 20 is empty and
    // has no byte of its own (its index reaches the next table's first byte).
    u8 power_available[POWER_TABLE_SIZE]; // 4064: spell books held, by power (at most 255)
    u8 power_allowed[POWER_TABLE_SIZE];   // 4084: the power may be researched or held here
    u8 trap_made[TRAP_KINDS_COUNT];       // 4104: made and not yet used (at most 199)
    u8 trap_allowed[TRAP_KINDS_COUNT];    // 4111: may be manufactured on this level
    u8 trap_available[TRAP_KINDS_COUNT];  // 4118: ever made (shown to the player)
    u8 door_made[DOOR_KINDS_COUNT];       // 4125: made and not yet used
    u8 door_allowed[DOOR_KINDS_COUNT];    // 4130: may be manufactured on this level
    u8 door_available[DOOR_KINDS_COUNT];  // 4135: ever made (shown to the player)
    ScriptTimer script_timers[8];    // 4140
    u8 script_flags[8];              // 4180
    s32 max_creatures;               // 4188: MAX_CREATURES
    u8 heart_fall_stage;             // 4192: 0 none, 1..4
    s32 heart_fall_counter;          // 4193: turns in the current stage
    MapPosition heart_fall_position; // 4197
    ImpJob imp_jobs[IMP_JOBS_MAX]; // 4203
    u32 imp_jobs_turn;             // 4459: last rebuild of the job list
    s32 imp_job_count;  // 4463
    u8 open_event;      // 4467: event whose message is open
    u8 battle_button_slots[3]; // 4468: battles on the battle buttons
    u32 training_points_total; // 4471: 256ths; unsigned, so a long level wraps the same on every machine
    u8 field_4475[2];
    u32 research_points_total;                             // 4477: 256ths (TOTAL_RESEARCH), unsigned as above
    u32 manufacture_points_total;                          // 4481: 256ths, unsigned as above
    s32 manufacture_points;                                // 4485: 256ths toward the chosen item
    u8 manufacture_kind;                                   // 4489: 0 none, 8 trap, 9 door
    u8 manufacture_model;                                  // 4490
    u32 last_manufacture_turn;                             // 4491
    s32 research_points;                                   // 4495: 256ths toward the current item
    s32 research_done_count;                               // 4499
    s32 creatures_attracted;                               // 4503: arrivals through its portals
    s32 creatures_attracted_by_kind[CREATURE_KINDS_COUNT]; // 4507
    s32 last_attracted_kind;                               // 4635
    s32 manufacture_level;     // 4639: 0..4, by the slabs of its workshops
    s32 gold_mined;            // 4643: gold mined by its creatures (TOTAL_GOLD_MINED)
    s32 doors_made_total;      // 4647: doors manufactured
    s32 traps_made_total;      // 4651: traps manufactured
    s32 items_made_total;      // 4655: items manufactured
    s32 training_levels_total; // 4659: level-ups gained in training
    u32 level_start_clock;     // 4663: ms
    u32 statistics_clock;      // 4667: ms
    // The level statistics counters (4671..4886); the statistics screen shows them.
    s32 tortured_total;                   // 4671: creatures put to torture
    s32 sacrifices_total;                 // 4675
    s32 converted_by_torture;             // 4679: creatures
    s32 slaps_total;                      // 4683: slaps cast
    s32 cave_ins_total;                   // 4687: cave-ins cast
    s32 slabs_dug;                        // 4691: slabs dug out by its workers
    u32 gold_paid_out;                    // 4695: pay collected by its creatures
    s32 room_slabs_built;                 // 4699: slabs
    s32 traps_armed;                      // 4703: traps armed by its workers
    s32 doors_placed_total;               // 4707: doors used up by placing
    s32 hearts_destroyed;                 // 4711: hearts destroyed by its shots
    s32 sleep_tally;                      // 4715: raised at random for each sleeping creature
    s32 chickens_hatched;                 // 4719: chickens hatched from eggs
    s32 chickens_eaten;                   // 4723: by its creatures
    s32 chickens_wasted;                  // 4727: destroyed or dead outside a garden
    s32 workers_stuck;                    // 4731: turns a jobless worker found nowhere to wander
    s32 ghosts_from_torture;              // 4735: ghosts made by torture
    s32 skeletons_from_prison;            // 4739: skeletons risen in its prisons
    s32 bodies_rotted;                    // 4743: bodies rotted away in its graveyards
    s32 vampires_raised;                  // 4747: creatures risen in its graveyards
    u32 statistics_screen_counters[34];   // 4751: the screen's further counters
    u32 level_won;                        // 4887
    u32 level_points;                     // 4891
    DeadCreature dead_creature_ring[64];  // 4895: the most recently killed creatures
    s32 dead_creature_count;              // 5023: ring entries in use
    s32 dead_creature_next;               // 5027: next ring index to overwrite
    u8 event_buttons[EVENT_BUTTONS_COUNT];            // 5031: event numbers shown as buttons
    s32 event_last_turn[EVENT_KINDS_COUNT];           // 5044: last creation or deletion, by kind
    u16 kind_in_torture_count[CREATURE_KINDS_COUNT];  // 5152: tortured by the player, by kind
    u8 rot_count;                                     // 5216: bodies rotted since the last rising
    s32 scavenge_idle_turns;                          // 5217: turns without victim or pool creature
    s32 scavenging_this_turn;                         // 5221: cleared by generation every turn
    u8 creature_kind_announced[CREATURE_KINDS_COUNT]; // 5225: 1 once the kind's arrival was told
    s32 creatures_in_combat;                          // 5257: its creatures holding a combat role
    u8 unclaimed_before_research_list[32]; // 5261: no rule reads these bytes
    u8 research_list_from_script;                // 5293: the level script replaced the list
    u32 last_drop_turn;                          // 5294: turn it last dropped a creature
    u8 fall_heart_x;                             // 5298: subtile of the fallen heart
    u8 fall_heart_y;                             // 5299
    s32 fall_ring;                               // 5300: radius counter of the fall, 0 not falling
    s32 wages_due;                               // 5304: gold, recomputed every turn
    u16 hoard_take_thing;                        // 5308: the hoard the hand last took from
    s32 hoard_take_amount;                       // 5310: gold per grab from that hoard
    u16 last_shown_of_kind[CREATURE_KINDS_COUNT]; // 5314: creature the panel showed last, by kind
    u16 last_shown_of_group[3];                  // 5378: the same, by panel column
};

VORLAK_PACKED_END

static_assert(sizeof(DigStackEntry) == 3);
static_assert(sizeof(ResearchItem) == 6);
static_assert(sizeof(ImpJob) == 4);
static_assert(sizeof(ScriptTimer) == 5);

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
static_assert(offsetof(Dungeon, sacrificed_count) == 2260);
static_assert(offsetof(Dungeon, sacrificed_levels) == 2292);
static_assert(offsetof(Dungeon, worker_count) == 2328);
static_assert(offsetof(Dungeon, creature_count) == 2329);
static_assert(offsetof(Dungeon, creature_kind_count) == 2330);
static_assert(offsetof(Dungeon, room_count) == 2362);
static_assert(offsetof(Dungeon, door_count) == 2363);
static_assert(offsetof(Dungeon, claimed_area) == 2365);
static_assert(offsetof(Dungeon, creatures_left) == 2367);
static_assert(offsetof(Dungeon, doors_destroyed) == 2373);
static_assert(offsetof(Dungeon, room_area) == 2377);
static_assert(offsetof(Dungeon, scavenged_by_kind) == 2379);
static_assert(offsetof(Dungeon, scavenged_gained) == 2443);
static_assert(offsetof(Dungeon, scavenged_lost) == 2445);
static_assert(offsetof(Dungeon, scavenge_points) == 2447);
static_assert(offsetof(Dungeon, scavenge_victim) == 2575);
static_assert(offsetof(Dungeon, creature_level_limit) == 2639);
static_assert(offsetof(Dungeon, creatures_annoyed) == 2767);
static_assert(offsetof(Dungeon, battles_lost) == 2769);
static_assert(offsetof(Dungeon, battles_won) == 2771);
static_assert(offsetof(Dungeon, room_slabs_destroyed) == 2773);
static_assert(offsetof(Dungeon, spells_stolen) == 2775);
static_assert(offsetof(Dungeon, times_broken_into) == 2777);
static_assert(offsetof(Dungeon, gold_pots_stolen) == 2779);
static_assert(offsetof(Dungeon, generation_turn) == 2781);
static_assert(offsetof(Dungeon, generation_interval) == 2785);
static_assert(offsetof(Dungeon, attraction_score_net) == 2793);
static_assert(offsetof(Dungeon, attraction_score) == 2797);
static_assert(offsetof(Dungeon, best_attraction_score) == 2801);
static_assert(offsetof(Dungeon, break_in) == 2805);
static_assert(offsetof(Dungeon, dig_stack_count) == 2807);
static_assert(offsetof(Dungeon, gold_total) == 2809);
static_assert(offsetof(Dungeon, reserve_money) == 2813);
static_assert(offsetof(Dungeon, hate) == 2817);
static_assert(offsetof(Dungeon, dig_stack) == 2827);
static_assert(offsetof(Dungeon, dig_stack_live) == 3727);
static_assert(offsetof(Dungeon, dungeon_player) == 3731);
static_assert(offsetof(Dungeon, camera_shake_turns) == 3744);
static_assert(offsetof(Dungeon, camera_recoil) == 3748);
static_assert(offsetof(Dungeon, total_creature_score) == 3752);
static_assert(offsetof(Dungeon, research_list) == 3756);
static_assert(offsetof(Dungeon, research_current) == 3960);
static_assert(offsetof(Dungeon, research_count) == 3964);
static_assert(offsetof(Dungeon, room_available) == 3966);
static_assert(offsetof(Dungeon, room_allowed) == 3983);
static_assert(offsetof(Dungeon, creature_available) == 4000);
static_assert(offsetof(Dungeon, creature_allowed) == 4032);
static_assert(offsetof(Dungeon, power_available) == 4064);
static_assert(offsetof(Dungeon, power_allowed) == 4084);
static_assert(offsetof(Dungeon, trap_made) == 4104);
static_assert(offsetof(Dungeon, trap_allowed) == 4111);
static_assert(offsetof(Dungeon, trap_available) == 4118);
static_assert(offsetof(Dungeon, door_made) == 4125);
static_assert(offsetof(Dungeon, door_allowed) == 4130);
static_assert(offsetof(Dungeon, door_available) == 4135);
static_assert(offsetof(Dungeon, script_timers) == 4140);
static_assert(offsetof(Dungeon, script_flags) == 4180);
static_assert(offsetof(Dungeon, max_creatures) == 4188);
static_assert(offsetof(Dungeon, heart_fall_stage) == 4192);
static_assert(offsetof(Dungeon, heart_fall_counter) == 4193);
static_assert(offsetof(Dungeon, heart_fall_position) == 4197);
static_assert(offsetof(Dungeon, imp_jobs) == 4203);
static_assert(offsetof(Dungeon, imp_jobs_turn) == 4459);
static_assert(offsetof(Dungeon, imp_job_count) == 4463);
static_assert(offsetof(Dungeon, open_event) == 4467);
static_assert(offsetof(Dungeon, battle_button_slots) == 4468);
static_assert(offsetof(Dungeon, training_points_total) == 4471);
static_assert(offsetof(Dungeon, research_points_total) == 4477);
static_assert(offsetof(Dungeon, manufacture_points_total) == 4481);
static_assert(offsetof(Dungeon, manufacture_kind) == 4489);
static_assert(offsetof(Dungeon, last_manufacture_turn) == 4491);
static_assert(offsetof(Dungeon, research_points) == 4495);
static_assert(offsetof(Dungeon, creatures_attracted) == 4503);
static_assert(offsetof(Dungeon, creatures_attracted_by_kind) == 4507);
static_assert(offsetof(Dungeon, last_attracted_kind) == 4635);
static_assert(offsetof(Dungeon, manufacture_level) == 4639);
static_assert(offsetof(Dungeon, gold_mined) == 4643);
static_assert(offsetof(Dungeon, doors_made_total) == 4647);
static_assert(offsetof(Dungeon, traps_made_total) == 4651);
static_assert(offsetof(Dungeon, items_made_total) == 4655);
static_assert(offsetof(Dungeon, training_levels_total) == 4659);
static_assert(offsetof(Dungeon, level_start_clock) == 4663);
static_assert(offsetof(Dungeon, statistics_clock) == 4667);
static_assert(offsetof(Dungeon, tortured_total) == 4671);
static_assert(offsetof(Dungeon, sacrifices_total) == 4675);
static_assert(offsetof(Dungeon, converted_by_torture) == 4679);
static_assert(offsetof(Dungeon, slaps_total) == 4683);
static_assert(offsetof(Dungeon, cave_ins_total) == 4687);
static_assert(offsetof(Dungeon, slabs_dug) == 4691);
static_assert(offsetof(Dungeon, gold_paid_out) == 4695);
static_assert(offsetof(Dungeon, room_slabs_built) == 4699);
static_assert(offsetof(Dungeon, traps_armed) == 4703);
static_assert(offsetof(Dungeon, doors_placed_total) == 4707);
static_assert(offsetof(Dungeon, hearts_destroyed) == 4711);
static_assert(offsetof(Dungeon, sleep_tally) == 4715);
static_assert(offsetof(Dungeon, chickens_hatched) == 4719);
static_assert(offsetof(Dungeon, chickens_eaten) == 4723);
static_assert(offsetof(Dungeon, chickens_wasted) == 4727);
static_assert(offsetof(Dungeon, workers_stuck) == 4731);
static_assert(offsetof(Dungeon, ghosts_from_torture) == 4735);
static_assert(offsetof(Dungeon, skeletons_from_prison) == 4739);
static_assert(offsetof(Dungeon, bodies_rotted) == 4743);
static_assert(offsetof(Dungeon, vampires_raised) == 4747);
static_assert(offsetof(Dungeon, statistics_screen_counters) == 4751);
static_assert(offsetof(Dungeon, level_won) == 4887);
static_assert(offsetof(Dungeon, level_points) == 4891);
static_assert(offsetof(Dungeon, dead_creature_ring) == 4895);
static_assert(offsetof(Dungeon, dead_creature_count) == 5023);
static_assert(offsetof(Dungeon, dead_creature_next) == 5027);
static_assert(offsetof(Dungeon, event_buttons) == 5031);
static_assert(offsetof(Dungeon, event_last_turn) == 5044);
static_assert(offsetof(Dungeon, kind_in_torture_count) == 5152);
static_assert(offsetof(Dungeon, rot_count) == 5216);
static_assert(offsetof(Dungeon, scavenge_idle_turns) == 5217);
static_assert(offsetof(Dungeon, scavenging_this_turn) == 5221);
static_assert(offsetof(Dungeon, creature_kind_announced) == 5225);
static_assert(offsetof(Dungeon, creatures_in_combat) == 5257);
static_assert(offsetof(Dungeon, research_list_from_script) == 5293);
static_assert(offsetof(Dungeon, last_drop_turn) == 5294);
static_assert(offsetof(Dungeon, fall_heart_x) == 5298);
static_assert(offsetof(Dungeon, fall_ring) == 5300);
static_assert(offsetof(Dungeon, wages_due) == 5304);
static_assert(offsetof(Dungeon, hoard_take_thing) == 5308);
static_assert(offsetof(Dungeon, hoard_take_amount) == 5310);
static_assert(offsetof(Dungeon, last_shown_of_kind) == 5314);
static_assert(offsetof(Dungeon, last_shown_of_group) == 5378);
