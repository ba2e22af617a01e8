// The game record: the whole world state in one packed image, saved whole as a saved
// game and resent whole when the machines of a network game fall out of step. Every
// member keeps its offset and width. Also the record pools (things, creature-control
// records, rooms, action points), the per-class thing lists and the game's generator.
#pragma once

#include <cstddef>

#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/core/dungeon.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/script_stores.h"
#include "game/core/thing.h"
#include "game/creatures/battle.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "library/sound/sound.h"
#include "base/types.h"

constexpr int MAP_SUBTILES = 256;
constexpr int MAP_SLABS = 85;
constexpr int COLUMNS_COUNT = 2048;
constexpr int CUBES_COUNT = 512;
constexpr int PACKETS_COUNT = 5;
constexpr int SLAB_SET_VARIANTS = 1304;
constexpr int THING_CLASS_LISTS = 11;
// Block kinds: the health classes of the slab kinds.
constexpr int BLOCK_KINDS_COUNT = 5;

// game_flags.
enum : u8 {
    GNF_NETWORK = 0x01,
    GNF_OUT_OF_SYNC = 0x02,
    GNF_SEED_OUT_OF_SYNC = 0x04,
};

// operation_flags.
enum : u8 {
    GOF_PAUSED = 0x01,
    GOF_EYE_LENSES = 0x02,
    GOF_SCREEN_SWITCH = 0x04,
    GOF_COLUMN_FILE = 0x08,
    GOF_SIDE_PANEL = 0x20,
    GOF_DATA_INIT = 0x40,
    GOF_SECOND_PAUSE = 0x80,
};

// option_flags.
enum : u8 {
    GOPT_VIEW_1 = 0x01,
    GOPT_COMPUTER_PLAYERS = 0x04,
    GOPT_POSSESSION_POINTER = 0x08, // the possession views show the arrow pointer (the local player's)
    GOPT_SLOW_MODE = 0x10,
    GOPT_FLOWER_ON_POINTER = 0x80, // only the creature under the pointer shows its status flower
};

// display_options.
enum : u8 {
    DOPT_MENUS_REMEMBERED = 0x01, // the in-game menus were shown when the map hid them
    DOPT_REDUCED_VIEW = 0x08,     // the 3D view is drawn at reduced size
};

// run_options.
enum : u8 {
    GRO_CMDLINE_1 = 0x01,
    GRO_SPECIAL_BOX = 0x02,
    GRO_CREATURES_4 = 0x04,
    GRO_FAST_SWAP = 0x08,
    GRO_SERIAL_GAME = 0x10,
    GRO_ZORA = 0x20,
    GRO_USERS_FONT = 0x40,
};

// The levels that hold a bonus level (Game::bonus_level_found).
constexpr int BONUS_LEVELS_FOUND_COUNT = 5;

// Indices of thing_class_lists.
enum ThingListIndex : u8 {
    TngList_Creatures = 0,
    TngList_Shots = 1,
    TngList_Objects = 2,
    TngList_EffectElems = 3,
    TngList_DeadCreatrs = 4,
    TngList_Effects = 5,
    TngList_EffectGens = 6,
    TngList_Traps = 7,
    TngList_Doors = 8,
    TngList_AmbientSnds = 9,
    TngList_CaveIns = 10,
};

VORLAK_PACKED_BEGIN

// A column of cubes (24 bytes), shared by the subtiles that use it.
struct Column {
    s16 use_count;     // 0
    u8 bitfields;      // 2: bit 0 permanent, bits 1-3 lintel, bits 4-7 height
    u16 solid_mask;    // 3
    u16 floor_texture; // 5
    u8 attribute;      // 7
    u16 cubes[8];      // 8: slot 0 at the bottom
};

// A cube kind (18 bytes): six face textures (the top face at 8), then 6 bytes as loaded.
struct Cube {
    u16 textures[6];
    u8 extra[6];
};

// The element of a subtile (5 bytes).
struct MapElement {
    u8 flags; // 0
    u32 data; // 1: bits 0-10 column, 11-21 first thing, 22-23 wibble, 24-27 ceiling, 28-31 revealed
};

// The entry of a slab (6 bytes).
struct SlabMapEntry {
    u8 kind;          // 0
    u16 next_in_room; // 1
    u8 room;          // 3
    u8 health;        // 4
    u8 owner;         // 5: low 3 bits
};

// A player's input of one game turn (17 bytes, a wire format).
struct Packet {
    u8 net_header[4];  // 0: the network library's
    u8 checksum;       // 4
    u8 action;         // 5
    u16 param1;        // 6
    u16 param2;        // 8
    u16 pos_x;         // 10: cursor, map units
    u16 pos_y;         // 12
    u16 control_flags; // 14
    u8 key_flags;      // 16
};

// Statistics of a creature kind (230 bytes), filled from the data tables file (the file
// column of each field in the comment after its offset). Fields named field_<offset> are
// read by one rule each (named in the comment) or only stored.
struct CreatureStats {
    u16 job_primary;             // 0, col 1: job bit taken up of its own accord
    u16 job_others;              // 2, col 2: job mask of the other jobs it does
    u16 job_refused;             // 4, col 3: job mask of the jobs it refuses
    u8 eye_lens;                 // 6, col 110: lens of the possession view
    s16 base_health;             // 7, col 5: health at level 0
    u8 heal_requirement;         // 9, col 6: 256ths of maximum health; goes to heal below it
    u8 sleep_until_health;       // 10, col 7: 256ths of maximum health
    u8 Strength;                 // 11, col 8
    u8 armour;                   // 12, col 9: 0..255, clamped to 200 when taking damage
    u8 Dexterity;                // 13, col 10
    u8 flee_threshold;           // 14, col 11: 256ths of full health; 255 flee other kinds
    u8 Defence;                  // 15, col 12
    u8 Luck;                     // 16, col 13
    u8 sleep_heal;               // 17, col 14: health per sleep heal step at level 0
    s16 eats;                    // 18, col 15: hunger value; 0 never eats
    u8 chickens_per_meal;        // 20, col 16: chickens
    s16 anger_threshold;         // 21, col 17: anger level; 0 never angry
    u8 lair_size;                // 23, col 18: lair space; 0 no lair
    u8 lava_damage;              // 24, col 19: health per turn in lava
    u8 sleep_exp_slab_kind;      // 25, col 20: slab kind
    u8 sleep_exp;                // 26, col 21: experience points per turn
    u16 HitExperience;           // 27, col 25
    u16 gold_hold;               // 29, col 28: gold
    u16 training_cost;           // 31, col 27: gold per payment
    u16 scavenge_cost;           // 33, col 30: gold per payment
    u16 scavenge_worth;          // 35, col 23: scavenging points (256ths) at level 0
    u8 scavenge_value;           // 37, col 22: 0 cannot scavenge
    s32 exp_for_level[10];       // 38, cols 31-40: units of 256 experience points
    u8 Speed;                    // 78, col 24
    u16 grow_up_kind;            // 79, col 41: creature kind; 0 none
    u8 grow_up_level;            // 81, col 42: counted from 1
    u8 scavenge_counted_fail;    // 82, col 111: flag
    u16 turn_rate;               // 83, col 43: angle units per call (file: degrees)
    u16 eye_height;              // 85, col 44: map units
    u8 padding_after_eye_height[30]; // not filled by the file
    u16 footprint;               // col 45: map units across, for thing creation
    u16 height;                  // col 46: map units high, for thing creation
    s16 walk_anim_speed;         // 121, col 48: speed at which walking plays at 256
    u8 flying;                   // 123, col 47: flag
    u8 column49_stored;          // 124, col 49: stored only, no rule reads it
    u8 attack_preference;        // 125, col 50: 2 prefers ranged attacks
    u16 attack_angle;            // 126, col 51: angle units (0..2047)
    u8 learned_instance[10];     // 128, cols 52-61: instance kinds
    u8 learned_at_level[10];     // 138, cols 62-71: levels, counted from 1
    u8 research_value;           // 148, col 72: research per turn at level 0
    u8 becomes_skeleton;         // 149, col 73: flag
    u8 reacts_to_bodies;         // 150, col 74: flag
    u8 training_value;           // 151, col 26: experience per turn at efficiency 256
    u16 pay;                     // 152, col 75: gold per payday at level 0
    u8 manufacture_value;        // 154, col 77: 0 cannot manufacture
    u8 vision_range;             // 155, col 78: subtiles
    u8 EntranceRoom[3];          // 156, cols 79-81
    u8 EntranceSlabs[3];         // 159, cols 82-84
    u8 combat_sight_range;       // 162, col 29: subtiles (x 256 map units)
    u8 partner_chance;           // 163, col 103: 1 in this many training choices; 0 never
    u16 torture_time;            // 164, col 104: turns
    s16 rest_anger;              // 166, col 85: anger kind 3 change
    s16 hunger_anger;            // 168, col 86: anger kind 2 change
    s16 sleep_slap_anger;        // 170, col 87: anger kind 4 change
    s16 AngerOwnBody;            // 172, col 92
    s16 sulk_anger_change;       // 174, col 89: every anger kind, per turn
    s16 anger_no_treasury;       // 176, col 90: pay anger
    s16 slap_anger;              // 178, col 91: anger kind 4 change
    s16 AngerOtherBody;          // 180, col 88
    s16 temple_anger;            // 182, col 94: annoyance change per turn
    s16 sleep_annoyance_change;  // 184, col 95: anger kind 4 change per turn
    s16 pay_anger;               // 186, col 96: every anger kind
    s16 torture_anger;           // 188, col 93: annoyance change per turn
    s16 kill_anger;              // 190, col 97: anger kind 4 change
    s16 training_interval;       // 192, col 98: untrained turns
    s16 untrained_anger;         // 194, col 99: anger kind 4 change; 0 never wants training
    u8 padding_after_untrained_anger[2]; // not filled by the file
    s16 anger_locked_door;       // 198, col 102: pay anger per turn
    s16 refused_job_anger;       // 200, col 105: anger kind 4
    s16 research_attack_period;  // 202, col 100: turns; 0 or less never
    s16 research_attack_anger;   // 204, col 101: annoyance change
    s16 anger_jobs;              // 206, col 4: anger jobs mask (0x01 fight ... 0x80 defect)
    s16 leaving_anger;           // 208, col 115: anger kind 4 change
    u8 slap_damage_divisor;      // 210, col 106: 0 no damage
    u16 lair_enemy_kind;         // 211, col 109: creature kind
    u16 column76_stored;         // 213, col 76: stored only, no rule reads it
    u8 rebirth_level;            // 215, col 112: counted from 1; 0 never
    u8 sees_invisible;           // 216, col 113: flag
    u8 keeps_body_style;         // 217, col 114: flag
    u8 Bleeds;                   // 218, col 120
    u8 Pushable;                 // 219, col 122
    u16 column117_stored;        // 220, col 117: stored only, no rule reads it
    u16 column118_stored;        // 222, col 118: stored only, no rule reads it
    s16 chicken_anger;           // 224, col 119: anger kind 2 change per chicken
    s16 hand_anger;              // 226, col 121: anger kind 4 per turn in the hand
    u16 WearingShotHealthLoss;   // 228, col 116
};

// A row of the room statistics (by room kind).
struct RoomStats {
    s16 cost;   // gold per slab (half refunded on selling)
    s16 value2; // stored only
};

// The part of the game constants that thing creation reads: the gold of the three gold
// object models (models 3, 6 and 43).
struct CreateConstants {
    s16 gold_chest_amount; // GAME 2: object model 3
    s16 gold_pot_amount;   // GAME 1: object model 6; the hoard gold unit that treasure hoards are sized from
    s16 gold_pile_amount; // GAME 56: object model 43
};

// The set of slab variants read from the slab set file.
struct SlabSet {
    u16 count;
    u8 variants[SLAB_SET_VARIANTS][18];
};

// A thing or light that the slab set attaches to one subtile of an entry (13 bytes).
struct SlabSetThing {
    u8 record_class;   // 0: 0 thing, 1 light
    u16 entry;         // 1: slab-set entry
    u8 subtile;        // 3: 0..8, row by row
    u16 offset_x;      // 4: added to subtile x 256
    u16 offset_y;      // 6
    u16 z;             // 8
    u8 thing_class;    // 10: 1 object, 7 effect generator
    u8 model;          // 11: lights: intensity
    u8 range;          // 12: effect generators: range / 256; lights: size / 256
};

constexpr int SLAB_SET_THINGS = 512;
constexpr u16 SLAB_SET_NO_THING = 0xFFFF;

// The things of the slab set (SLABS.TNG, 9,266 bytes), sorted by entry.
struct SlabObjectSet {
    u16 count;
    u16 first[SLAB_SET_VARIANTS]; // per entry its first record, 65535 none
    SlabSetThing things[SLAB_SET_THINGS];
};

// Parameters of the ceiling-height search.
struct CeilingParams {
    s32 max_height;
    s32 min_height;
    s32 search_distance;
    s32 search_offsets;
    s32 step;
};

// The side panel's last chosen item of a tab (12 bytes): the item (room kind, power, workshop
// item 1..10; 0 none), its large sprite (gui2 sheet) and the chosen button's tooltip text.
// Each machine's own choice: the record keeps it for saved games; whole-record comparisons
// leave it out.
struct PanelChosenItem {
    s32 item;
    s32 sprite;
    s32 tooltip;
};

// The game record (1,382,437 bytes). Members named field_<offset> are bytes whose
// meaning belongs to other modules, or that nothing uses; they keep their place and width. The pointer tables
// hold record numbers (entry i = i, the end word = the entry count), never addresses; the live pointers are
// thing_pointers, creature_control_pointers and column_pointers below.
// A chat message of the game record (69 bytes): every machine adds it in the same turn.
constexpr int CHAT_MESSAGES_COUNT = 3;
constexpr int CHAT_MESSAGE_TEXT_SIZE = 64;
struct ChatMessage {
    char text[CHAT_MESSAGE_TEXT_SIZE]; // 0: zero-terminated
    u8 sender;                         // 64: player number
    u32 turn;                          // 65: game turn of arrival
};

struct Game {
    u8 save_level;       // 0x000000
    u32 save_version_1;  // 0x000001: 1
    u32 save_version_2;  // 0x000005: 8
    u8 save_header_zero; // 0x000009
    u8 game_flags;       // 0x00000a: GNF_*
    u8 field_b;
    u8 operation_flags;                                              // 0x00000c: GOF_*
    u8 option_flags;                                                 // 0x00000d: GOPT_*
    u8 run_options;                                                  // 0x00000e: GRO_*
    u8 one_player_lobby;                                             // 0x00000f
    u8 field_10;                                                     // hidden key sequence
    u8 state_flags;                                                  // 0x000011
    u8 field_12;                                                     // hidden key sequence
    u8 level_music_track;                                            // 0x000013
    u8 anger_off;                                                    // nonzero: no anger level changes
    s8 load_game_slot;                                               // 0x000015: -1 none
    u32 selected_level;                                              // 0x000016
    u8 prepared_lens;                                                // 0x00001a: the lens kind the lens buffers hold
    u8 current_lens;                                                 // 0x00001b
    Player players[PLAYERS_COUNT];                                   // 0x00001c
    Column columns[COLUMNS_COUNT];                                   // 0x0018c7
    Cube cubes[CUBES_COUNT];                                         // 0x00d8c7
    u8 object_config[6945];                                          // 0x00fcc7
    WorkshopItemStats workshop_item_stats[WORKSHOP_ITEMS_COUNT];     // 0x0117e8
    s32 spell_durations[30];                                         // 0x0118d8
    u32 thing_pointer_words[THINGS_COUNT + 1];                       // 0x011950
    u32 creature_control_pointer_words[CREATURE_CONTROLS_COUNT + 1]; // 0x013954
    u32 column_pointer_words[COLUMNS_COUNT + 1];                     // 0x013d58
    SlabSet slab_set;                                                // 0x015d5c
    SlabObjectSet slab_object_set;                                   // 0x01b90e
    u8 light_shadow_angles[2048];                                    // 0x01dd40: 1 = blocked (scratch of a render)
    LightRay light_rays[LIGHT_RAYS_COUNT];                           // 0x01e540: the shadow ray table
    u8 light_tables_built;                                           // 0x020540: the ray table is built
    Light lights[LIGHTS_COUNT];                                      // 0x020541
    ShadowCache shadow_caches[SHADOW_CACHES_COUNT];                  // 0x024d21
    u16 light_map_base[MAP_SUBTILES][MAP_SUBTILES];                  // 0x026149
    s32 light_ambient;                                               // 0x046149: 10 lights on, 32 off
    u8 dynamic_lights_enabled;                                       // 0x04614d
    s32 light_ray_count;                                             // 0x04614e: entries of light_rays
    u32 light_flicker_seed;                                          // 0x046152: the light map's own generator
    u8 light_settings_free;                                          // 0x046156: not used
    u16 light_map[MAP_SUBTILES][MAP_SUBTILES];                  // 0x046157
    CreatureControl creature_controls[CREATURE_CONTROLS_COUNT]; // 0x066157
    Thing things[THINGS_COUNT];                                 // 0x096957
    u8 nav_map[MAP_SUBTILES * MAP_SUBTILES];                    // 0x0cc157
    MapElement map_elements[MAP_SUBTILES * MAP_SUBTILES];       // 0x0dc157
    ComputerTask computer_tasks[COMPUTER_TASKS_COUNT];          // 0x12c157
    ComputerPlayer computer_players[COMPUTER_PLAYERS_COUNT];    // 0x12fb27
    SlabMapEntry SlabMap[MAP_SLABS * MAP_SLABS];                // 0x136319
    Room rooms[ROOMS_COUNT];                                    // 0x140c6f
    Dungeon dungeons[DUNGEONS_COUNT];                           // 0x1434dd
    u8 field_149e05;                                            // read by the front end
    ThingList thing_class_lists[THING_CLASS_LISTS];             // 0x149e06
    ThingList static_lights;                                    // 0x149e5e
    ThingList dynamic_lights;                                   // 0x149e66
    u32 field_149e6e;                                           // -1 after the unrevealed-column set-up
    u8 field_149e72[5];
    u32 unrevealed_column;        // 0x149e77
    u8 field_149e7b;              // game constant
    u32 field_149e7c;             // 24, set with unrevealed_column
    u8 packet_save_requested;     // 0x149e80
    u8 replay_active;             // 0x149e81
    char packet_file_name[150];   // 0x149e82
    u8 packet_file_open;          // 0x149f18
    s32 packet_file_handle;       // 0x149f19: a handle number, not an address
    u32 packet_file_position;     // 0x149f1d
    u8 packet_file_header[15];    // 0x149f21
    u32 packet_file_turns;        // 0x149f30
    u32 fast_forward_turns;       // 0x149f34
    u8 fast_forward_every_8;      // 0x149f38
    u8 packet_checksum_active;    // 0x149f39
    u32 thing_log_turns[2];       // 0x149f3a
    u32 replay_quit_turn;         // 0x149f42
    u8 replay_local_player;       // 0x149f46
    u8 replay_over_network;       // 0x149f47
    char saved_game_name[136];    // 0x149f48
    Event events[EVENTS_COUNT];   // 0x149fd0
    CeilingParams ceiling_params; // 0x14a804
    u8 field_14a818[37];
    u8 level_number;                    // 0x14a83d
    u8 continue_level;                  // 0x14a83e
    u16 texture_anim_frames[48][8];     // 0x14a83f
    u16 columns_in_use;                 // 0x14ab3f
    u8 texture_set;                     // 0x14ab41: the level's texture set (level files)
    u16 thing_free_list[THINGS_USABLE]; // 0x14ab42
    u16 things_in_use;                  // 0x14bb40
    u32 GameTurn;                       // 0x14bb42
    u32 packet_file_turn;               // 0x14bb46
    u32 game_seed;                      // 0x14bb4a
    u32 local_seed;                     // 0x14bb4e
    u8 field_14bb52[7];
    u32 light_map_half_width;                           // 0x14bb59
    u32 light_map_half_height;                          // 0x14bb5d
    u32 measured_turn_rate;                             // 0x14bb61
    u16 cube_by_top_texture[592];                       // 0x14bb65
    u8 field_14c005[7];                                 // view switch, packet-action byte, renderer bytes
    Packet packets[PACKETS_COUNT];                      // 0x14c00c
    CreatureStats creature_stats[CREATURE_KINDS_COUNT]; // 0x14c061
    RoomStats room_stats[ROOM_KINDS_COUNT];             // 0x14dd21
    MagicStats magic_stats[MAGIC_STATS_COUNT];          // 0x14dd65
    ActionPoint action_points[ACTION_POINTS_COUNT];     // 0x14e355
    u8 field_14e495;                                    // level start of network games and replays
    u8 hero_player_number;                              // 0x14e496
    u8 neutral_player_number;                           // 0x14e497
    // The computer player's 40 gold areas (28 bytes each) fill no single free range: records
    // 0..36 here, 37..39 in gold_areas_tail (read both through gold_area()).
    GoldArea gold_areas_head[37];                       // 0x14e498
    u8 unused_after_gold_areas[10];                     // 0x14e8a4: the rest of the packet-action and dungeon state, unused
    u16 ambient_sound_thing;                            // 0x14e8ae
    // Game constants: the GAME rows of the data tables file (index in the comments), then
    // constants the game-data initialisation sets.
    s16 gold_per_gold_block;        // 0x14e8b0: GAME 0
    CreateConstants gold_constants; // 0x14e8b2: GAME 2, 1, 56
    s16 gold_pile_maximum;          // 0x14e8b8: GAME 3
    u8 sleep_heal_interval;         // 0x14e8ba: GAME 4
    s16 game_value_6;               // 0x14e8bb: GAME 6, kept
    s16 chicken_outside_life;       // 0x14e8bd: GAME 8
    s16 hate_per_kill;              // 0x14e8bf: GAME 9
    u8 room_slab_capacity;          // 0x14e8c1: GAME 12
    u8 torture_ghost_chance;        // 0x14e8c2: GAME 21
    u8 skeleton_chance;             // 0x14e8c3: GAME 50
    u8 disease_transfer_percent;    // 0x14e8c4: GAME 63
    u8 disease_damage_percent;      // 0x14e8c5: GAME 64
    u8 disease_damage_interval;     // 0x14e8c6: GAME 65
    u8 bodies_per_vampire;          // 0x14e8c7: GAME 71
    u8 movement_value;              // 0x14e8c8: GAME 74
    s32 cave_in_damage;             // 0x14e8c9: GAME 13
    s32 cave_in_damage_interval;    // 0x14e8cd: GAME 14
    s32 slap_damage;                // 0x14e8d1: GAME 28
    s32 boulder_hit_damage;         // 0x14e8d5: GAME 29
    s32 room_slab_shot_damage;      // 0x14e8d9: GAME 30
    s32 armageddon_duration;        // 0x14e8dd: GAME 34
    s32 dungeon_counter_start;      // 0x14e8e1: GAME 47 (dungeon u32 at 4188)
    s32 dig_damage_own;             // 0x14e8e5: GAME 48
    s32 dig_damage_other;           // 0x14e8e9: GAME 49
    s32 training_pay_interval;      // 0x14e8ed: GAME 53
    u32 pay_day_interval;           // 0x14e8f1: GAME 55
    s32 heart_max_health;           // 0x14e8f5: GAME 58
    s32 game_value_59;              // 0x14e8f9: GAME 59, kept
    s32 heart_regen_interval;       // 0x14e8fd: GAME 60
    s32 heart_regen_amount;         // 0x14e901: GAME 61
    s32 hero_timer_value;           // 0x14e905: GAME 62
    s32 hold_audience_time;         // 0x14e909: GAME 66
    s32 armageddon_own_gap;         // 0x14e90d: GAME 67, turns between its owner's creatures it takes
    s32 armageddon_enemy_gap;       // 0x14e911: GAME 68, the same for the other players'
    s32 scavenge_pay_interval;      // 0x14e915: GAME 69
    s32 temple_scavenge_protection; // 0x14e919: GAME 70
    s16 game_values_31_32[2];       // 0x14e91d: GAME 31, 32, kept
    u16 fight_threshold;            // 0x14e921: GAME 52
    s16 generation_interval_default; // 0x14e923: GAME 43
    u16 chicken_interval; // 0x14e925: GAME 45, chicken production of a garden (divided by its slabs)
    s16 dead_body_life;             // 0x14e927: GAME 72
    u8 field_14e929;
    s16 hate_of_others;        // 0x14e92a: GAME 5
    u16 generate_speed;        // 0x14e92c: SET_GENERATE_SPEED
    s16 body_decay_turns;      // 0x14e92e: GAME 73
    s16 hate_of_own;           // 0x14e930: GAME 7; 0 takes hate_of_others at start-up
    u8 field_14e932[6];
    u16 field_14e938;         // cleared at level start (dungeon fabric)
    s16 game_values_35_42[8]; // 0x14e93a: GAME 35..42, kept
    // Values no row of the original table stored; each has a GAME row of its own.
    u16 slap_duration;          // 0x14e94a: GAME 10, turns a slap lasts
    u16 passenger_camera_raise; // 0x14e94c: GAME 11, map units
    u8 teleport_min_distance;   // 0x14e94e: GAME 15, subtiles
    u16 flee_time;              // 0x14e94f: GAME 16, turns a creature keeps fleeing
    u16 gate_time;              // 0x14e951: GAME 17, turns a hero stays inside its gate
    s32 install_language;       // 0x14e953: the host's install language (rules read this, not the setting)
    u16 first_entrance;       // 0x14e957: newest ENTRANCE room of every owner
    u16 entrance_count;       // 0x14e959
    u8 display_options;           // 0x14e95b: DOPT_*, this machine's display settings
    GoldArea gold_areas_tail[3];  // 0x14e95c: gold areas 37..39
    u8 free_after_entrances[120]; // 0x14e9b0: no rule reads these bytes
    u16 start_constants_a[4]; // 0x14ea28: 256 each at start-up
    u8 field_14ea30[4];
    u16 start_constant_b; // 0x14ea34: 4 at start-up
    u8 field_14ea36[2];
    u16 start_constant_c; // 0x14ea38: 200 at start-up
    u8 field_14ea3a[12];
    u16 neutral_creature_list; // 0x14ea46
    u8 field_14ea48[2];
    u8 game_mode;                                 // 0x14ea4a: 2 one human player, 5 several
    u8 nav_map_changed;                           // 0x14ea4b
    u8 creature_scores[CREATURE_KINDS_COUNT][10]; // 0x14ea4c
    // The HEALTH rows (rows 3 and 4 are not stored).
    u16 starve_damage;   // 0x14eb8c: HEALTH 0, health lost per hunger step
    u16 starve_interval; // 0x14eb8e: HEALTH 1, turns between hunger steps
    u16 food_health;     // 0x14eb90: HEALTH 2, health gained from a chicken
    u8 field_14eb92[4];
    u16 torture_damage;                           // 0x14eb96: HEALTH 5, per torture step (level-scaled)
    u16 torture_damage_interval;                  // 0x14eb98: HEALTH 6, turns between torture steps
    u16 block_health[BLOCK_KINDS_COUNT];          // 0x14eb9a: BLOCK rows by block kind
    u8 field_14eba4[2];
    ScriptStores script;                          // 0x14eba6: the level-script stores
    u8 field_1502a2[12];
    u8 field_1502ae[3]; // GUI
    s32 creature_pool[CREATURE_KINDS_COUNT];      // 0x1502b1
    u8 creature_pool_empty;                       // 0x150331
    u32 frame_skip;                               // 0x150332
    u8 field_150336[12];
    u8 skip_intro; // 0x150342
    u8 field_150343[19];
    u32 armageddon_start_turn; // 0x150356
    u32 armageddon_end_turn;   // 0x15035a
    u8 armageddon_caster;      // 0x15035e
    u8 field_15035f[21];
    SoundSettings sound_settings; // 0x150374: the sound library's start-up record
    u32 field_15038e;
    u32 turns_per_second; // 0x150392
    u8 field_150396[12];
    u8 field_1503a2;
    u8 field_1503a3;
    Battle battles[BATTLES_COUNT]; // 0x1503a4
    u32 generation_scores_turn;      // 0x1505d5: turn the attraction scores were last computed
    u32 pay_day_counter;             // 0x1505d9: turns since the last pay day
    PanelChosenItem last_chosen_room;     // 0x1505dd: the side panel's rooms tab
    PanelChosenItem last_chosen_power;    // 0x1505e9: its powers tab
    PanelChosenItem last_chosen_workshop; // 0x1505f5: its workshop tab
    u8 free_after_battles[207];      // 0x150601: no rule reads these bytes
    u8 human_player_count;             // 0x1506d0: human players of the game, set at level start
    u32 script_random_seed;            // 0x1506d1: the host's value the level script's RANDOM draws from
    u32 field_1506d5;                  // level-script parser
    char objective_text[1024];         // 0x1506d9
    char event_message_texts[2][1024]; // 0x150ad9
    u8 gui_message_state[1050];        // 0x1512d9
    s32 gui_flash_button_id;           // 0x1516f3: the GUI button the tutorial flashes, 0 none
    s32 gui_flash_turns;               // 0x1516f7: drawn frames it flashes on, -1 until changed
    u8 gui_last_panel_tab;             // 0x1516fb: the side-panel tab menu last opened, 0 none
    u8 tutorial_state_free[3];         // 0x1516fc: no rule reads these bytes
    u8 field_1516ff;                   // swipe-graphics state
    u32 field_151700[3];               // game constants
    ChatMessage chat_messages[CHAT_MESSAGES_COUNT]; // 0x15170c: newest first
    u8 chat_message_count;                          // 0x1517db: 0..3
    // 0x1517dc: 1 once the bonus-level box of level 8, 9, 15, 17, 18 opened; with full_moon
    // after them, the campaign's six flags of bonus levels 100..105.
    u8 bonus_level_found[BONUS_LEVELS_FOUND_COUNT];
    u8 full_moon; // 0x1517e1
    u32 bonus_level_end_turn;          // 0x1517e2
    u8 transfer_creature_kind;         // 0x1517e6: 0 none
    u8 transfer_creature_level;        // 0x1517e7
    u32 armageddon_countdown;          // 0x1517e8
    u8 field_1517ec[8];                // armageddon state
    u8 field_1517f4[2];
    u8 local_settings[47]; // 0x1517f6
};

VORLAK_PACKED_END

static_assert(sizeof(Column) == 24);
static_assert(offsetof(Column, solid_mask) == 3);
static_assert(offsetof(Column, floor_texture) == 5);
static_assert(offsetof(Column, attribute) == 7);
static_assert(offsetof(Column, cubes) == 8);
static_assert(sizeof(Cube) == 18);
static_assert(sizeof(MapElement) == 5);
static_assert(offsetof(MapElement, data) == 1);
static_assert(sizeof(SlabMapEntry) == 6);
static_assert(offsetof(SlabMapEntry, next_in_room) == 1);
static_assert(offsetof(SlabMapEntry, room) == 3);
static_assert(offsetof(SlabMapEntry, health) == 4);
static_assert(offsetof(SlabMapEntry, owner) == 5);
static_assert(sizeof(Packet) == 17);
static_assert(offsetof(Packet, checksum) == 4);
static_assert(offsetof(Packet, action) == 5);
static_assert(offsetof(Packet, param1) == 6);
static_assert(offsetof(Packet, param2) == 8);
static_assert(offsetof(Packet, pos_x) == 10);
static_assert(offsetof(Packet, pos_y) == 12);
static_assert(offsetof(Packet, control_flags) == 14);
static_assert(offsetof(Packet, key_flags) == 16);
static_assert(sizeof(CreatureStats) == 230);
static_assert(offsetof(CreatureStats, base_health) == 7);
static_assert(offsetof(CreatureStats, heal_requirement) == 9);
static_assert(offsetof(CreatureStats, sleep_until_health) == 10);
static_assert(offsetof(CreatureStats, Strength) == 11);
static_assert(offsetof(CreatureStats, Defence) == 15);
static_assert(offsetof(CreatureStats, eats) == 18);
static_assert(offsetof(CreatureStats, chickens_per_meal) == 20);
static_assert(offsetof(CreatureStats, anger_threshold) == 21);
static_assert(offsetof(CreatureStats, lair_size) == 23);
static_assert(offsetof(CreatureStats, HitExperience) == 27);
static_assert(offsetof(CreatureStats, gold_hold) == 29);
static_assert(offsetof(CreatureStats, scavenge_value) == 37);
static_assert(offsetof(CreatureStats, exp_for_level) == 38);
static_assert(offsetof(CreatureStats, Speed) == 78);
static_assert(offsetof(CreatureStats, grow_up_kind) == 79);
static_assert(offsetof(CreatureStats, grow_up_level) == 81);
static_assert(offsetof(CreatureStats, turn_rate) == 83);
static_assert(offsetof(CreatureStats, eye_height) == 85);
static_assert(offsetof(CreatureStats, footprint) == 117);
static_assert(offsetof(CreatureStats, height) == 119);
static_assert(offsetof(CreatureStats, flying) == 123);
static_assert(offsetof(CreatureStats, learned_instance) == 128);
static_assert(offsetof(CreatureStats, learned_at_level) == 138);
static_assert(offsetof(CreatureStats, research_value) == 148);
static_assert(offsetof(CreatureStats, pay) == 152);
static_assert(offsetof(CreatureStats, EntranceRoom) == 156);
static_assert(offsetof(CreatureStats, EntranceSlabs) == 159);
static_assert(offsetof(CreatureStats, combat_sight_range) == 162);
static_assert(offsetof(CreatureStats, rest_anger) == 166);
static_assert(offsetof(CreatureStats, padding_after_untrained_anger) == 196);
static_assert(offsetof(CreatureStats, anger_locked_door) == 198);
static_assert(offsetof(CreatureStats, leaving_anger) == 208);
static_assert(offsetof(CreatureStats, slap_damage_divisor) == 210);
static_assert(offsetof(CreatureStats, rebirth_level) == 215);
static_assert(offsetof(CreatureStats, Bleeds) == 218);
static_assert(offsetof(CreatureStats, Pushable) == 219);
static_assert(offsetof(CreatureStats, chicken_anger) == 224);
static_assert(offsetof(CreatureStats, WearingShotHealthLoss) == 228);
static_assert(offsetof(CreatureStats, job_primary) == 0);
static_assert(offsetof(CreatureStats, job_others) == 2);
static_assert(offsetof(CreatureStats, job_refused) == 4);
static_assert(offsetof(CreatureStats, eye_lens) == 6);
static_assert(offsetof(CreatureStats, armour) == 12);
static_assert(offsetof(CreatureStats, Dexterity) == 13);
static_assert(offsetof(CreatureStats, flee_threshold) == 14);
static_assert(offsetof(CreatureStats, Luck) == 16);
static_assert(offsetof(CreatureStats, sleep_heal) == 17);
static_assert(offsetof(CreatureStats, lava_damage) == 24);
static_assert(offsetof(CreatureStats, sleep_exp_slab_kind) == 25);
static_assert(offsetof(CreatureStats, sleep_exp) == 26);
static_assert(offsetof(CreatureStats, training_cost) == 31);
static_assert(offsetof(CreatureStats, scavenge_cost) == 33);
static_assert(offsetof(CreatureStats, scavenge_worth) == 35);
static_assert(offsetof(CreatureStats, scavenge_counted_fail) == 82);
static_assert(offsetof(CreatureStats, walk_anim_speed) == 121);
static_assert(offsetof(CreatureStats, attack_preference) == 125);
static_assert(offsetof(CreatureStats, attack_angle) == 126);
static_assert(offsetof(CreatureStats, becomes_skeleton) == 149);
static_assert(offsetof(CreatureStats, reacts_to_bodies) == 150);
static_assert(offsetof(CreatureStats, training_value) == 151);
static_assert(offsetof(CreatureStats, manufacture_value) == 154);
static_assert(offsetof(CreatureStats, vision_range) == 155);
static_assert(offsetof(CreatureStats, partner_chance) == 163);
static_assert(offsetof(CreatureStats, torture_time) == 164);
static_assert(offsetof(CreatureStats, hunger_anger) == 168);
static_assert(offsetof(CreatureStats, sleep_slap_anger) == 170);
static_assert(offsetof(CreatureStats, AngerOwnBody) == 172);
static_assert(offsetof(CreatureStats, sulk_anger_change) == 174);
static_assert(offsetof(CreatureStats, anger_no_treasury) == 176);
static_assert(offsetof(CreatureStats, slap_anger) == 178);
static_assert(offsetof(CreatureStats, AngerOtherBody) == 180);
static_assert(offsetof(CreatureStats, temple_anger) == 182);
static_assert(offsetof(CreatureStats, sleep_annoyance_change) == 184);
static_assert(offsetof(CreatureStats, pay_anger) == 186);
static_assert(offsetof(CreatureStats, torture_anger) == 188);
static_assert(offsetof(CreatureStats, kill_anger) == 190);
static_assert(offsetof(CreatureStats, training_interval) == 192);
static_assert(offsetof(CreatureStats, untrained_anger) == 194);
static_assert(offsetof(CreatureStats, refused_job_anger) == 200);
static_assert(offsetof(CreatureStats, research_attack_period) == 202);
static_assert(offsetof(CreatureStats, research_attack_anger) == 204);
static_assert(offsetof(CreatureStats, anger_jobs) == 206);
static_assert(offsetof(CreatureStats, lair_enemy_kind) == 211);
static_assert(offsetof(CreatureStats, sees_invisible) == 216);
static_assert(offsetof(CreatureStats, keeps_body_style) == 217);
static_assert(offsetof(CreatureStats, hand_anger) == 226);
static_assert(sizeof(RoomStats) == 4);
static_assert(sizeof(CreateConstants) == 6);
static_assert(sizeof(SlabSet) == 23474);
static_assert(sizeof(SlabSetThing) == 13);
static_assert(offsetof(SlabSetThing, entry) == 1);
static_assert(offsetof(SlabSetThing, subtile) == 3);
static_assert(offsetof(SlabSetThing, offset_x) == 4);
static_assert(offsetof(SlabSetThing, z) == 8);
static_assert(offsetof(SlabSetThing, thing_class) == 10);
static_assert(offsetof(SlabSetThing, range) == 12);
static_assert(sizeof(SlabObjectSet) == 9266);
static_assert(offsetof(SlabObjectSet, things) == 2610);
static_assert(sizeof(CeilingParams) == 20);

static_assert(sizeof(Game) == 1382437);
static_assert(offsetof(Game, save_version_1) == 0x000001);
static_assert(offsetof(Game, save_version_2) == 0x000005);
static_assert(offsetof(Game, save_header_zero) == 0x000009);
static_assert(offsetof(Game, game_flags) == 0x00000a);
static_assert(offsetof(Game, operation_flags) == 0x00000c);
static_assert(offsetof(Game, option_flags) == 0x00000d);
static_assert(offsetof(Game, run_options) == 0x00000e);
static_assert(offsetof(Game, one_player_lobby) == 0x00000f);
static_assert(offsetof(Game, field_10) == 0x000010);
static_assert(offsetof(Game, state_flags) == 0x000011);
static_assert(offsetof(Game, field_12) == 0x000012);
static_assert(offsetof(Game, level_music_track) == 0x000013);
static_assert(offsetof(Game, anger_off) == 0x000014);
static_assert(offsetof(Game, load_game_slot) == 0x000015);
static_assert(offsetof(Game, selected_level) == 0x000016);
static_assert(offsetof(Game, prepared_lens) == 0x00001a);
static_assert(offsetof(Game, current_lens) == 0x00001b);
static_assert(offsetof(Game, players) == 0x00001c);
static_assert(offsetof(Game, columns) == 0x0018c7);
static_assert(offsetof(Game, cubes) == 0x00d8c7);
static_assert(offsetof(Game, object_config) == 0x00fcc7);
static_assert(offsetof(Game, workshop_item_stats) == 0x0117e8);
static_assert(offsetof(Game, spell_durations) == 0x0118d8);
static_assert(offsetof(Game, thing_pointer_words) == 0x011950);
static_assert(offsetof(Game, creature_control_pointer_words) == 0x013954);
static_assert(offsetof(Game, column_pointer_words) == 0x013d58);
static_assert(offsetof(Game, slab_set) == 0x015d5c);
static_assert(offsetof(Game, slab_object_set) == 0x01b90e);
static_assert(offsetof(Game, light_shadow_angles) == 0x01b90e + 9266);
static_assert(offsetof(Game, light_rays) == 0x01e540);
static_assert(offsetof(Game, light_tables_built) == 0x020540);
static_assert(offsetof(Game, lights) == 0x020541);
static_assert(offsetof(Game, shadow_caches) == 0x024d21);
static_assert(offsetof(Game, light_map_base) == 0x026149);
static_assert(offsetof(Game, light_ambient) == 0x046149);
static_assert(offsetof(Game, dynamic_lights_enabled) == 0x04614d);
static_assert(offsetof(Game, light_ray_count) == 0x04614e);
static_assert(offsetof(Game, light_flicker_seed) == 0x046152);
static_assert(offsetof(Game, light_settings_free) == 0x046156);
static_assert(offsetof(Game, light_map) == 0x046157);
static_assert(offsetof(Game, creature_controls) == 0x066157);
static_assert(offsetof(Game, things) == 0x096957);
static_assert(offsetof(Game, nav_map) == 0x0cc157);
static_assert(offsetof(Game, map_elements) == 0x0dc157);
static_assert(offsetof(Game, computer_tasks) == 0x12c157);
static_assert(offsetof(Game, computer_players) == 0x12fb27);
static_assert(offsetof(Game, SlabMap) == 0x136319);
static_assert(offsetof(Game, rooms) == 0x140c6f);
static_assert(offsetof(Game, dungeons) == 0x1434dd);
static_assert(offsetof(Game, field_149e05) == 0x149e05);
static_assert(offsetof(Game, thing_class_lists) == 0x149e06);
static_assert(offsetof(Game, static_lights) == 0x149e5e);
static_assert(offsetof(Game, field_149e6e) == 0x149e6e);
static_assert(offsetof(Game, field_149e72) == 0x149e72);
static_assert(offsetof(Game, unrevealed_column) == 0x149e77);
static_assert(offsetof(Game, field_149e7b) == 0x149e7b);
static_assert(offsetof(Game, field_149e7c) == 0x149e7c);
static_assert(offsetof(Game, packet_save_requested) == 0x149e80);
static_assert(offsetof(Game, replay_active) == 0x149e81);
static_assert(offsetof(Game, fast_forward_turns) == 0x149f34);
static_assert(offsetof(Game, fast_forward_every_8) == 0x149f38);
static_assert(offsetof(Game, packet_checksum_active) == 0x149f39);
static_assert(offsetof(Game, replay_quit_turn) == 0x149f42);
static_assert(offsetof(Game, replay_local_player) == 0x149f46);
static_assert(offsetof(Game, replay_over_network) == 0x149f47);
static_assert(offsetof(Game, saved_game_name) == 0x149f48);
static_assert(offsetof(Game, events) == 0x149fd0);
static_assert(offsetof(Game, ceiling_params) == 0x14a804);
static_assert(offsetof(Game, level_number) == 0x14a83d);
static_assert(offsetof(Game, continue_level) == 0x14a83e);
static_assert(offsetof(Game, texture_anim_frames) == 0x14a83f);
static_assert(offsetof(Game, columns_in_use) == 0x14ab3f);
static_assert(offsetof(Game, texture_set) == 0x14ab41);
static_assert(offsetof(Game, thing_free_list) == 0x14ab42);
static_assert(offsetof(Game, things_in_use) == 0x14bb40);
static_assert(offsetof(Game, GameTurn) == 0x14bb42);
static_assert(offsetof(Game, packet_file_turn) == 0x14bb46);
static_assert(offsetof(Game, game_seed) == 0x14bb4a);
static_assert(offsetof(Game, local_seed) == 0x14bb4e);
static_assert(offsetof(Game, field_14bb52) == 0x14bb52);
static_assert(offsetof(Game, light_map_half_width) == 0x14bb59);
static_assert(offsetof(Game, light_map_half_height) == 0x14bb5d);
static_assert(offsetof(Game, measured_turn_rate) == 0x14bb61);
static_assert(offsetof(Game, cube_by_top_texture) == 0x14bb65);
static_assert(offsetof(Game, field_14c005) == 0x14c005);
static_assert(offsetof(Game, packets) == 0x14c00c);
static_assert(offsetof(Game, creature_stats) == 0x14c061);
static_assert(offsetof(Game, room_stats) == 0x14dd21);
static_assert(offsetof(Game, magic_stats) == 0x14dd65);
static_assert(offsetof(Game, action_points) == 0x14e355);
static_assert(offsetof(Game, field_14e495) == 0x14e495);
static_assert(offsetof(Game, hero_player_number) == 0x14e496);
static_assert(offsetof(Game, neutral_player_number) == 0x14e497);
static_assert(offsetof(Game, gold_areas_head) == 0x14e498);
static_assert(offsetof(Game, unused_after_gold_areas) == 0x14e8a4);
static_assert(offsetof(Game, ambient_sound_thing) == 0x14e8ae);
static_assert(offsetof(Game, gold_per_gold_block) == 0x14e8b0);
static_assert(offsetof(Game, gold_constants) == 0x14e8b2);
static_assert(offsetof(Game, movement_value) == 0x14e8c8);
static_assert(offsetof(Game, cave_in_damage) == 0x14e8c9);
static_assert(offsetof(Game, heart_max_health) == 0x14e8f5);
static_assert(offsetof(Game, temple_scavenge_protection) == 0x14e919);
static_assert(offsetof(Game, dead_body_life) == 0x14e927);
static_assert(offsetof(Game, hate_of_others) == 0x14e92a);
static_assert(offsetof(Game, generate_speed) == 0x14e92c);
static_assert(offsetof(Game, hate_of_own) == 0x14e930);
static_assert(offsetof(Game, slap_duration) == 0x14e94a);
static_assert(offsetof(Game, passenger_camera_raise) == 0x14e94c);
static_assert(offsetof(Game, teleport_min_distance) == 0x14e94e);
static_assert(offsetof(Game, flee_time) == 0x14e94f);
static_assert(offsetof(Game, gate_time) == 0x14e951);
static_assert(offsetof(Game, install_language) == 0x14e953);
static_assert(offsetof(Game, armageddon_enemy_gap) == 0x14e911);
static_assert(offsetof(Game, field_14e938) == 0x14e938);
static_assert(offsetof(Game, game_values_35_42) == 0x14e93a);
static_assert(offsetof(Game, start_constants_a) == 0x14ea28);
static_assert(offsetof(Game, start_constant_b) == 0x14ea34);
static_assert(offsetof(Game, start_constant_c) == 0x14ea38);
static_assert(offsetof(Game, neutral_creature_list) == 0x14ea46);
static_assert(offsetof(Game, game_mode) == 0x14ea4a);
static_assert(offsetof(Game, nav_map_changed) == 0x14ea4b);
static_assert(offsetof(Game, first_entrance) == 0x14e957);
static_assert(offsetof(Game, entrance_count) == 0x14e959);
static_assert(offsetof(Game, display_options) == 0x14e95b);
static_assert(offsetof(Game, gold_areas_tail) == 0x14e95c);
static_assert(offsetof(Game, free_after_entrances) == 0x14e9b0);
static_assert(offsetof(Game, creature_scores) == 0x14ea4c);
static_assert(offsetof(Game, starve_damage) == 0x14eb8c);
static_assert(offsetof(Game, torture_damage) == 0x14eb96);
static_assert(offsetof(Game, torture_damage_interval) == 0x14eb98);
static_assert(offsetof(Game, block_health) == 0x14eb9a);
static_assert(offsetof(Game, field_14eba4) == 0x14eba4);
static_assert(offsetof(Game, script) == 0x14eba6);
static_assert(offsetof(Game, script) + offsetof(ScriptStores, lose_condition_count) == 1376926);
static_assert(offsetof(Game, field_1502a2) == 0x1502a2);
static_assert(offsetof(Game, field_1502ae) == 0x1502ae);
static_assert(offsetof(Game, creature_pool) == 0x1502b1);
static_assert(offsetof(Game, creature_pool_empty) == 0x150331);
static_assert(offsetof(Game, frame_skip) == 0x150332);
static_assert(offsetof(Game, field_150336) == 0x150336);
static_assert(offsetof(Game, skip_intro) == 0x150342);
static_assert(offsetof(Game, field_150343) == 0x150343);
static_assert(offsetof(Game, armageddon_start_turn) == 0x150356);
static_assert(offsetof(Game, armageddon_end_turn) == 0x15035a);
static_assert(offsetof(Game, armageddon_caster) == 0x15035e);
static_assert(offsetof(Game, field_15035f) == 0x15035f);
static_assert(offsetof(Game, sound_settings) == 0x150374);
static_assert(offsetof(Game, field_15038e) == 0x15038e);
static_assert(offsetof(Game, turns_per_second) == 0x150392);
static_assert(offsetof(Game, field_150396) == 0x150396);
static_assert(offsetof(Game, field_1503a2) == 0x1503a2);
static_assert(offsetof(Game, field_1503a3) == 0x1503a3);
static_assert(offsetof(Game, battles) == 0x1503a4);
static_assert(offsetof(Game, generation_scores_turn) == 0x1505d5);
static_assert(offsetof(Game, pay_day_counter) == 0x1505d9);
static_assert(sizeof(PanelChosenItem) == 12);
static_assert(offsetof(Game, last_chosen_room) == 0x1505dd);
static_assert(offsetof(Game, last_chosen_workshop) == 0x1505f5);
static_assert(offsetof(Game, free_after_battles) == 0x150601);
static_assert(offsetof(Game, human_player_count) == 0x1506d0);
static_assert(offsetof(Game, script_random_seed) == 0x1506d1);
static_assert(offsetof(Game, field_1506d5) == 0x1506d5);
static_assert(offsetof(Game, objective_text) == 0x1506d9);
static_assert(offsetof(Game, event_message_texts) == 0x150ad9);
static_assert(offsetof(Game, gui_message_state) == 0x1512d9);
static_assert(offsetof(Game, gui_flash_button_id) == 0x1516f3);
static_assert(offsetof(Game, gui_flash_turns) == 0x1516f7);
static_assert(offsetof(Game, gui_last_panel_tab) == 0x1516fb);
static_assert(offsetof(Game, field_1516ff) == 0x1516ff);
static_assert(offsetof(Game, field_151700) == 0x151700);
static_assert(offsetof(Game, chat_messages) == 0x15170c);
static_assert(sizeof(ChatMessage) == 69);
static_assert(offsetof(ChatMessage, turn) == 65);
static_assert(offsetof(Game, chat_message_count) == 0x1517db);
static_assert(offsetof(Game, bonus_level_found) == 0x1517dc);
static_assert(offsetof(Game, full_moon) == 0x1517e1);
static_assert(offsetof(Game, bonus_level_end_turn) == 0x1517e2);
static_assert(offsetof(Game, transfer_creature_kind) == 0x1517e6);
static_assert(offsetof(Game, transfer_creature_level) == 0x1517e7);
static_assert(offsetof(Game, armageddon_countdown) == 0x1517e8);
static_assert(offsetof(Game, field_1517ec) == 0x1517ec);
static_assert(offsetof(Game, field_1517f4) == 0x1517f4);
static_assert(offsetof(Game, local_settings) == 0x1517f6);

// The one game record. Its construction (before main) sets the ceiling parameters to
// maximum 8, minimum 4, step 3.
extern Game game;

// The table row of a creature's kind (the kind held within the table).
inline const CreatureStats& creature_stats_of(const Thing* creature) {
    return game.creature_stats[creature->model % CREATURE_KINDS_COUNT];
}

// The live pointer tables, filled by init_pointer_tables and never saved.
extern Thing* thing_pointers[THINGS_COUNT];
extern CreatureControl* creature_control_pointers[CREATURE_CONTROLS_COUNT];
extern Column* column_pointers[COLUMNS_COUNT];

// ---- What one machine alone holds -----------------------------------------------------------
// The byte ranges of the record that are each machine's own: the light maps around its
// camera, the light cache, the light renders' scratch, the flicker generator, each light's
// radius and changed flag, its sound emitters, the generator of its own choices, the
// packets in flight, its local settings and its packet-file state. No rule reads them;
// every whole-record comparison (tests, tools, the resynchronisation) leaves exactly these
// out. A range repeats count times, stride bytes apart; a mask other than 0xFF names only
// those bits of each of its bytes.
struct RecordLocalRange {
    u32 offset;
    u32 size;
    u32 count;
    u32 stride;
    const char* name;
    u8 mask = 0xFF;
};
extern const RecordLocalRange game_local_ranges[];
extern const u32 game_local_ranges_count;
// Clears the local ranges of a record image (sizeof(Game) bytes).
void game_record_clear_local(u8* image);
// Copies the local ranges of one record image into another.
void game_record_copy_local(const u8* from, u8* to);

// Fills the live pointer tables and the record's pointer words (entry i = i, the end
// word = the entry count).
void init_pointer_tables();

// Record look-ups by number: the record, or the nil record for a number out of range.
inline Thing* thing_get(u32 number) {
    return &game.things[number < THINGS_COUNT ? number : 0];
}
inline CreatureControl* creature_control_get(u32 number) {
    return &game.creature_controls[number < CREATURE_CONTROLS_COUNT ? number : 0];
}
inline Room* room_get(u32 number) {
    return &game.rooms[number < ROOMS_COUNT ? number : 0];
}
inline Player* player_get(u32 number) {
    return &game.players[number < PLAYERS_COUNT ? number : 0];
}
inline Dungeon* dungeon_get(u32 number) {
    return &game.dungeons[number < DUNGEONS_COUNT ? number : 0];
}
// Both players hold the other in their alliance masks (a number outside the players: no).
// Where the neutral player may never be an ally, the caller says so.
inline bool players_allied_both_ways(s32 a, s32 b) {
    if (a < 0 || b < 0 || a >= PLAYERS_COUNT || b >= PLAYERS_COUNT) return false;
    return (player_get(u32(a))->alliances & (1u << b)) && (player_get(u32(b))->alliances & (1u << a));
}
inline bool thing_is_invalid(const Thing* thing) {
    return thing == nullptr || thing == &game.things[0];
}

// The game's generator: one step of the seed, then the new seed modulo n (unsigned).
// A range of 0 steps the seed and gives 0.
inline u32 seed_random(u32& seed, u32 n) {
    seed = random_step(seed);
    return n != 0 ? seed % n : 0;
}
// A draw from game_seed: every rule of the game draws here, always in the same order.
inline u32 game_random(u32 n) {
    u32 seed = game.game_seed;
    u32 r = seed_random(seed, n);
    game.game_seed = seed;
    return r;
}
// A draw from local_seed: choices that only affect this machine (music, announcements).
inline u32 local_random(u32 n) {
    u32 seed = game.local_seed;
    u32 r = seed_random(seed, n);
    game.local_seed = seed;
    return r;
}

// Thing pool.
int thing_slot_available(u8 allow_effect_free);
Thing* thing_alloc(u8 allow_effect_free);
void thing_delete(Thing* thing, u32 keep_attachments);
void thing_add_to_class_list(Thing* thing, ThingList* list);
void thing_remove_from_class_list(Thing* thing, ThingList* list);
// The class list of a thing class, or none for classes without one.
ThingList* thing_class_list_for(u8 thing_class);

// Creature-control records.
u8 creature_control_find_free();
CreatureControl* creature_control_alloc();
void creature_control_free(CreatureControl* cctrl);

// Rooms.
u16 room_find_free();
Room* room_alloc();
void room_free(Room* room);

// Action points.
ActionPoint* action_point_alloc();
ActionPoint* action_point_alloc_at(u32 number);
void action_point_free(ActionPoint* apt);

void pools_clear();

int dungeon_count_creature_at_temple(Thing* creature);
