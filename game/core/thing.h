// The thing record (every object of the world), the per-class thing lists, the
// creature-control record of a living creature and the action points of a level.
// All of them lie inside the game record and are part of the saved-game image.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"
#include "game/navigation/routes.h"

// Thing classes.
enum ThingClass : u8 {
    TCls_Empty = 0,
    TCls_Object = 1,
    TCls_Shot = 2,
    TCls_EffectElem = 3,
    TCls_DeadCreature = 4,
    TCls_Creature = 5,
    TCls_Effect = 6,
    TCls_EffectGen = 7,
    TCls_Trap = 8,
    TCls_Door = 9,
    TCls_Unused10 = 10,
    TCls_Unused11 = 11,
    TCls_AmbientSnd = 12,
    TCls_CaveIn = 13,
};
constexpr int THING_CLASSES_COUNT = 14;

// Thing::in_use_flags.
enum : u8 {
    TF_IN_USE = 0x01,
    TF_ON_MAP = 0x02,
    TF_IN_CLASS_LIST = 0x04,
    TF_IN_CREATURE_LIST = 0x08,
    TF_IN_HAND = 0x10,
    TF_CONTROLLED = 0x20,
    TF_IN_GROUP = 0x40,
    TF_CARRIED = 0x80,
};

// Thing::motion_flags.
enum : u8 {
    TMF_TAKEN = 0x01,
    TMF_OFF_MAP = 0x02,
    TMF_BASE_VELOCITY_PENDING = 0x04,
    TMF_TURN_VELOCITY_PENDING = 0x08,
};

// Thing::movement_flags.
enum : u8 {
    TMV_IN_WATER = 0x01,
    TMV_CONSTRUCTED = 0x08,
    TMV_PUSHABLE = 0x10,
    TMV_FLYING = 0x20,
    TMV_NOT_MOVED = 0x40,
};

constexpr int THINGS_COUNT = 2048;              // thing 0 is the nil thing
constexpr int THINGS_USABLE = THINGS_COUNT - 1; // at most 2047 exist
constexpr int CREATURE_CONTROLS_COUNT = 256;    // record 0 never handed out
constexpr int ACTION_POINTS_COUNT = 32;         // record 0 never handed out

VORLAK_PACKED_BEGIN

// A thing (107 bytes). Several classes read the six bytes at 19 (and the spare byte 25)
// in their own way; the anonymous structs give each class its names for them.
struct Thing {
    u8 in_use_flags;      // 0: TF_*
    u8 motion_flags;      // 1: TMF_*
    u16 next_on_subtile;  // 2
    u16 prev_on_subtile;  // 4
    s8 owner;             // 6: player number
    u8 active_state;      // 7
    u8 continue_state;    // 8
    u32 creation_turn;    // 9: GameTurn at creation
    MapPosition position; // 13
    union {               // 19: class-specific
        u8 class_data[7];
        struct { // creatures
            s32 gold_carried;
            u16 hit_flash_turns;
        };
        struct { // gold objects
            u32 gold_amount;
        };
        struct {               // other objects: hero doors, spell books, workshop boxes hold a number
            u8 object_number;  // byte 19
            u8 object_byte_20; // byte 20: 1 for the dungeon heart
        };
        struct { // effect generators
            u16 effect_generator_range;
        };
        struct {          // cave-ins
            u8 cave_in_x; // subtile of the origin
            u8 cave_in_y;
            u16 cave_in_lifetime; // byte 21
            u8 cave_in_level;     // byte 23
        };
        struct { // chickens
            s16 chicken_life;
            u8 chicken_walk_turns;
            u8 chicken_pause;
            u8 chicken_doomed;
            u16 chicken_target_heading;
        };
        struct { // eggs
            s16 hatch_countdown;
        };
        struct {                 // traps
            s8 trap_shots;       // -1 endless
            s32 trap_rearm_turn; // turn of the last shot
            u8 trap_fired;
        };
        struct {                  // doors
            u16 door_orientation; // 0 walls east and west, 1 north and south
            u8 door_open_delay;
            s16 door_opening; // 0 closed .. 768 open
            u8 door_locked;   // byte 24
        };
        struct { // shots
            u8 shot_byte_19;
            u16 shot_damage; // byte 20
            u8 hit_type;     // byte 22
        };
        struct {                  // dead creatures
            u8 dead_exp_level;    // byte 19
            u8 body_in_graveyard; // byte 20
        };
    };
    u8 model;                  // 26: kind within the class
    u16 index;                 // 27: own number
    u16 parent;                // 29: 0xFFFF for an object without parent
    u8 thing_class;            // 31: ThingClass
    u8 fall_acceleration;      // 32
    u8 field_33;               // 33: a kind byte of shots
    u8 bounce_factor;          // 34
    u8 floor_decay;            // 35: floor friction
    u8 air_decay;              // 36: air friction
    u8 movement_flags;         // 37: TMV_*
    Vector3 one_turn_velocity; // 38
    Vector3 base_velocity;     // 44
    Vector3 pending_velocity;  // 50
    Vector3 turn_velocity;     // 56
    u16 animation_speed;       // 62: 256 = one frame a turn
    u32 animation_position;    // 64: frame x 256
    u16 animation;             // 68: graphic
    u16 sprite_size;           // 70
    u8 current_frame;          // 72
    u8 frame_count;            // 73
    u8 size_change;            // 74: growth per turn of a growing effect element
    u16 size_min;              // 75
    u16 size_max;              // 77
    u8 draw_flags;             // 79
    union {                    // 80: bits 0-1 draw flags (0x01 graphic locked), bits 2-7 drawing mode
        u8 graphic_locked;
        u8 draw_mode_flags;
    };
    u8 tint_colour;       // 81
    u16 facing;           // 82
    u16 pitch;            // 84
    u16 footprint;        // 86
    u16 height;           // 88
    u16 collision_width;  // 90
    u16 collision_height; // 92
    s16 health;           // 94: effect elements: turns left
    u16 floor_height;     // 96
    u16 light_number;     // 98
    u16 control_number;   // 100: creature-control record, 0 none
    u8 sound_emitter;     // 102
    u16 next_of_class;    // 103
    u16 prev_of_class;    // 105
};

// Head of a list of things of one class, chained through next_of_class/prev_of_class.
struct ThingList {
    s32 count;
    s32 first;
};

// One spell active on a creature.
struct CreatureSpellSlot {
    u8 spell_kind;
    s16 turns_left;
    u8 level;
};

// CreatureControl::control_flags.
enum : u8 {
    CCF_IN_USE = 0x01,
};

// The record of a living creature (776 bytes). Bytes without a name here are the
// creatures subsystem's own; they are kept as named byte ranges at their offsets.
struct CreatureControl {
    u8 index;                 // 0: own number
    u8 control_flags;         // 1: CCF_*
    u8 control_flags2;        // 2
    u8 combat_role;           // 3: 0x01 melee, 0x02 ranged, 0x04 waiting, 0x08 object, 0x10 door
    u8 hero_objective;        // 4
    u32 hero_idle_until;      // 5
    s16 walk_speed;           // 9
    u16 melee_attackers[4];   // 11
    u16 ranged_attackers[4];  // 19
    u8 melee_attacker_count;  // 27
    u8 ranged_attacker_count; // 28
    u16 prev_creature;        // 29: owner's creature list
    u16 next_creature;        // 31
    u16 slap_turns;           // 33
    u8 exp_level;             // 35: 0..9
    u32 exp_points;           // 36
    u8 field_40[46];
    u32 anger_levels[4]; // 86: pay, hunger, lair or sleep, annoyance
    u8 anger_flags;      // 102
    u8 field_103;
    u16 lair_room;  // 104
    u16 lair_totem; // 106
    u8 field_108[2];
    u16 carried_thing;   // 110
    u16 job_trap;        // 112
    u16 job_thing;       // 114
    u16 job_prisoner;    // 116
    u16 group_next;      // 118
    u16 group_prev;      // 120
    u16 group_leader;    // 122
    u16 guard_post_room; // 124
    u16 work_room;       // 126
    union {              // 128
        u16 target_room;
        u16 state_counter;
    };
    u32 state_turn; // 130
    u8 field_134[3];
    s8 target_player; // 137: 255 (-1) for heroes at creation
    u8 field_138[2];
    u8 retarget_wanted; // 140: 1 for heroes at creation
    u8 field_141[17];
    u32 enemy_creation_turn; // 158
    u16 enemy;               // 162
    u8 field_164[2];
    u8 fight_kind; // 166
    u8 field_167[5];
    u8 spell_flags; // 172: 0x02 speed
    u8 field_173[14];
    Vector3 move_vector; // 187
    u8 field_193[3];
    u16 move_speed; // 196
    u16 max_health; // 198
    u8 field_200[10];
    u8 instance_id;     // 210
    u8 instance_repeat; // 211
    u16 instance_turn;  // 212
    u8 field_214[252];
    u8 field_466; // 466: 255 at creation
    u8 field_467;
    CreatureSpellSlot spell_slots[5]; // 468
    u8 kind_value_488;                // 488: per-kind value copied at creation
    u8 field_489[46];
    CreatureRoute route; // 535
    u8 field_637[9];
    u8 creation_random_a;          // 646: 17..29 drawn at creation
    u8 creation_random_b;          // 647: 0..6 drawn at creation
    MapPosition creation_position; // 648: z = floor height there
    u8 field_654[51];
    s16 shot_offset_sideways; // 705: copied from the kind's constants
    s16 shot_offset_forward;  // 707
    s16 shot_offset_height;   // 709
    u8 field_711[44];
    u16 battle_next;   // 755
    u16 battle_prev;   // 757
    u16 battle_number; // 759
    u8 field_761[15];
};

// ActionPoint::flags.
enum : u8 {
    APF_IN_USE = 0x01,
};

// A point of the level named by the level script (10 bytes).
struct ActionPoint {
    u8 flags;           // 0: APF_*
    u16 x;              // 1
    u16 y;              // 3
    u16 range;          // 5
    u16 index;          // 7: own number
    u8 players_reached; // 9: mask of the players whose creatures are within range
};

VORLAK_PACKED_END

static_assert(sizeof(Thing) == 107);
static_assert(offsetof(Thing, next_on_subtile) == 2);
static_assert(offsetof(Thing, prev_on_subtile) == 4);
static_assert(offsetof(Thing, owner) == 6);
static_assert(offsetof(Thing, active_state) == 7);
static_assert(offsetof(Thing, continue_state) == 8);
static_assert(offsetof(Thing, creation_turn) == 9);
static_assert(offsetof(Thing, position) == 13);
static_assert(offsetof(Thing, class_data) == 19);
static_assert(offsetof(Thing, gold_amount) == 19);
static_assert(offsetof(Thing, hit_flash_turns) == 23);
static_assert(offsetof(Thing, trap_rearm_turn) == 20);
static_assert(offsetof(Thing, trap_fired) == 24);
static_assert(offsetof(Thing, door_locked) == 24);
static_assert(offsetof(Thing, shot_damage) == 20);
static_assert(offsetof(Thing, hit_type) == 22);
static_assert(offsetof(Thing, body_in_graveyard) == 20);
static_assert(offsetof(Thing, chicken_target_heading) == 24);
static_assert(offsetof(Thing, object_byte_20) == 20);
static_assert(offsetof(Thing, cave_in_lifetime) == 21);
static_assert(offsetof(Thing, cave_in_level) == 23);
static_assert(offsetof(Thing, model) == 26);
static_assert(offsetof(Thing, index) == 27);
static_assert(offsetof(Thing, parent) == 29);
static_assert(offsetof(Thing, thing_class) == 31);
static_assert(offsetof(Thing, fall_acceleration) == 32);
static_assert(offsetof(Thing, bounce_factor) == 34);
static_assert(offsetof(Thing, floor_decay) == 35);
static_assert(offsetof(Thing, air_decay) == 36);
static_assert(offsetof(Thing, movement_flags) == 37);
static_assert(offsetof(Thing, one_turn_velocity) == 38);
static_assert(offsetof(Thing, base_velocity) == 44);
static_assert(offsetof(Thing, pending_velocity) == 50);
static_assert(offsetof(Thing, turn_velocity) == 56);
static_assert(offsetof(Thing, animation_speed) == 62);
static_assert(offsetof(Thing, animation_position) == 64);
static_assert(offsetof(Thing, animation) == 68);
static_assert(offsetof(Thing, sprite_size) == 70);
static_assert(offsetof(Thing, current_frame) == 72);
static_assert(offsetof(Thing, frame_count) == 73);
static_assert(offsetof(Thing, size_change) == 74);
static_assert(offsetof(Thing, size_min) == 75);
static_assert(offsetof(Thing, size_max) == 77);
static_assert(offsetof(Thing, draw_flags) == 79);
static_assert(offsetof(Thing, graphic_locked) == 80);
static_assert(offsetof(Thing, facing) == 82);
static_assert(offsetof(Thing, pitch) == 84);
static_assert(offsetof(Thing, footprint) == 86);
static_assert(offsetof(Thing, height) == 88);
static_assert(offsetof(Thing, collision_width) == 90);
static_assert(offsetof(Thing, collision_height) == 92);
static_assert(offsetof(Thing, health) == 94);
static_assert(offsetof(Thing, floor_height) == 96);
static_assert(offsetof(Thing, light_number) == 98);
static_assert(offsetof(Thing, control_number) == 100);
static_assert(offsetof(Thing, sound_emitter) == 102);
static_assert(offsetof(Thing, next_of_class) == 103);
static_assert(offsetof(Thing, prev_of_class) == 105);

static_assert(sizeof(ThingList) == 8);
static_assert(sizeof(CreatureSpellSlot) == 4);

static_assert(sizeof(CreatureControl) == 776);
static_assert(offsetof(CreatureControl, control_flags) == 1);
static_assert(offsetof(CreatureControl, combat_role) == 3);
static_assert(offsetof(CreatureControl, melee_attackers) == 11);
static_assert(offsetof(CreatureControl, ranged_attackers) == 19);
static_assert(offsetof(CreatureControl, melee_attacker_count) == 27);
static_assert(offsetof(CreatureControl, ranged_attacker_count) == 28);
static_assert(offsetof(CreatureControl, prev_creature) == 29);
static_assert(offsetof(CreatureControl, next_creature) == 31);
static_assert(offsetof(CreatureControl, slap_turns) == 33);
static_assert(offsetof(CreatureControl, exp_level) == 35);
static_assert(offsetof(CreatureControl, exp_points) == 36);
static_assert(offsetof(CreatureControl, anger_levels) == 86);
static_assert(offsetof(CreatureControl, anger_flags) == 102);
static_assert(offsetof(CreatureControl, lair_room) == 104);
static_assert(offsetof(CreatureControl, lair_totem) == 106);
static_assert(offsetof(CreatureControl, carried_thing) == 110);
static_assert(offsetof(CreatureControl, group_next) == 118);
static_assert(offsetof(CreatureControl, group_prev) == 120);
static_assert(offsetof(CreatureControl, group_leader) == 122);
static_assert(offsetof(CreatureControl, guard_post_room) == 124);
static_assert(offsetof(CreatureControl, work_room) == 126);
static_assert(offsetof(CreatureControl, state_counter) == 128);
static_assert(offsetof(CreatureControl, state_turn) == 130);
static_assert(offsetof(CreatureControl, target_player) == 137);
static_assert(offsetof(CreatureControl, retarget_wanted) == 140);
static_assert(offsetof(CreatureControl, enemy_creation_turn) == 158);
static_assert(offsetof(CreatureControl, enemy) == 162);
static_assert(offsetof(CreatureControl, fight_kind) == 166);
static_assert(offsetof(CreatureControl, spell_flags) == 172);
static_assert(offsetof(CreatureControl, move_vector) == 187);
static_assert(offsetof(CreatureControl, move_speed) == 196);
static_assert(offsetof(CreatureControl, max_health) == 198);
static_assert(offsetof(CreatureControl, instance_id) == 210);
static_assert(offsetof(CreatureControl, instance_turn) == 212);
static_assert(offsetof(CreatureControl, field_466) == 466);
static_assert(offsetof(CreatureControl, spell_slots) == 468);
static_assert(offsetof(CreatureControl, kind_value_488) == 488);
static_assert(offsetof(CreatureControl, route) == 535);
static_assert(offsetof(CreatureControl, creation_random_a) == 646);
static_assert(offsetof(CreatureControl, creation_random_b) == 647);
static_assert(offsetof(CreatureControl, creation_position) == 648);
static_assert(offsetof(CreatureControl, shot_offset_sideways) == 705);
static_assert(offsetof(CreatureControl, battle_next) == 755);
static_assert(offsetof(CreatureControl, battle_prev) == 757);
static_assert(offsetof(CreatureControl, battle_number) == 759);

static_assert(sizeof(ActionPoint) == 10);
static_assert(offsetof(ActionPoint, x) == 1);
static_assert(offsetof(ActionPoint, y) == 3);
static_assert(offsetof(ActionPoint, range) == 5);
static_assert(offsetof(ActionPoint, index) == 7);
static_assert(offsetof(ActionPoint, players_reached) == 9);
