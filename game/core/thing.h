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
        struct {             // the call-to-arms banner
            u8 banner_phase; // 1 appearing, 2 waving, 3 going, 4 moving
        };
        struct {                   // lair totems
            u16 totem_creature;    // the creature whose lair it marks, 0 none
            u16 totem_size;        // sprite size now
            u16 totem_target_size; // sprite size it grows or shrinks to
        };
        struct {                 // torture devices (the model shares the totems' routine)
            u16 device_user;     // the creature on it, 0 free
            u16 device_size;     // a copy of its sprite size
        };
        struct {                  // the armour and disease orbiters
            u16 orbiter_creature; // the creature they circle
            u8 orbiter_index;     // 0..2
        };
        struct {           // the lightning ring
            u8 ring_level; // power level 0..8
        };
        struct { // effect generators
            u16 effect_generator_range;
            s32 effect_generator_countdown; // byte 21: turns to the next burst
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
        struct {               // shots
            u8 shot_strength;  // byte 19: the shooter's strength, for the aimed roll
            u16 shot_damage;   // byte 20
            u8 hit_type;       // byte 22: also the hit type of an effect's area actions
            u16 shot_target;   // byte 23: homing and zap target
            u8 shot_level;     // byte 25: level of the lightning kinds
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

// The subtile a thing stands on.
inline s32 thing_stl_x(const Thing* t) {
    return t->position.x >> 8;
}
inline s32 thing_stl_y(const Thing* t) {
    return t->position.y >> 8;
}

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
    CCF_AWAY_FROM_HOME = 0x02, // held away from its owner's ground (prison, torture, dropped)
    CCF_UNCONSCIOUS = 0x04,    // knocked out (state 67)
    CCF_STUCK_IN_WALL = 0x08,  // stood inside a wall at the start of its last move
    CCF_IN_ROOM_LIST = 0x20,   // in a room's worker list
    CCF_FORWARD_SET = 0x40,    // speed_this_turn was set this turn
    CCF_SIDEWAYS_SET = 0x80,   // sideways_speed was set this turn
};

// CreatureControl::control_flags2.
enum : u8 {
    CCF2_VECTOR_SET = 0x01,  // a route step or the controlling player set the move vector this turn
    CCF2_NOT_COUNTED = 0x02, // not counted in its dungeon's creature counts
    CCF2_FOOTSTEPS = 0x20,   // plays footsteps this turn
};

// CreatureControl::state_flags.
enum : u8 {
    CSF_DISEASED = 0x01,
    CSF_CHICKEN = 0x02,
    CSF_AREA_EFFECT = 0x04,     // caught by an effect's area action
    CSF_NO_ANGER_RISE = 0x08,   // its anger does not rise, nor does it act on anger
    CSF_ANGRY_JOB = 0x10,       // set by the angry job of state 111
    CSF_ARRIVAL_SPARKLE = 0x20, // made by the level script; cleared by the spell visuals
    CSF_LEVEL_UP = 0x40,        // a level-up is asked for
    CSF_WAS_FLYING = 0x80,      // flew before a freeze
};

// CreatureControl::immobile_flags.
enum : u8 {
    CIF_HATCHERY = 0x01,
    CIF_FROZEN = 0x02,
    CIF_SPELL_10 = 0x04,
};

// CreatureControl::spell_flags.
enum : u8 {
    CSPF_SLOW = 0x01,
    CSPF_SPEED = 0x02,
    CSPF_ARMOUR = 0x04,    // the armour spell: armour x 5 / 4 against damage
    CSPF_REBOUND = 0x08,   // shots that may be reflected bounce off it
    CSPF_FLIGHT = 0x10,    // the flight spell
    CSPF_INVISIBLE = 0x20, // unseen by others while attack_visibility is not above 0
    CSPF_SIGHT = 0x40,     // the sight spell: sees invisible creatures
};

// The tunnelling planner's record of a tunneller (33 bytes).
struct TunnelRecord {
    u8 tunnel_state;           // 0: 1 heading for the target .. 7 stepping past a dug slab
    u8 tunnel_side;            // 1: hand on the outline, 1 or 2
    u8 turn_count;             // 2: consecutive quarter turns in one direction
    u8 turn_direction;         // 3: 1 turns of -512, 2 turns of +512, 0 none
    u8 push_turns;             // 4: turns spent on one sliding waypoint
    s32 start_distance;        // 5: chessboard distance to the target when outline-following began
    s32 step_distance;         // 9: chessboard distance to the waypoint when it was set
    s32 heading;               // 13: 0..2047
    u16 dig_subtile;           // 17: subtile (x + 256 y) whose slab is to be dug
    u16 dig_subtile_confirmed; // 19: dig_subtile as handed to the dig instance
    MapPosition waypoint;      // 21
    MapPosition target;        // 27: the target the plan was made for
};

// FormationSlot::flags.
enum : u8 {
    FSF_TAKEN = 0x01,
    FSF_VALID = 0x02,
};

// A formation place computed for a group leader (3 bytes).
struct FormationSlot {
    u8 x;     // subtile
    u8 y;     // subtile
    u8 flags; // FSF_*
};

// The record of a living creature (776 bytes). The game core's offsets are fixed; the
// creature, fabric and movement modules' fields fill the bytes around them. Several
// places serve different roles in different states or kinds of creature (the unions):
// a state uses such a place only while it is the creature's state, and every state
// change may leave it stale. The per-turn fields of the creature update live here too.
struct CreatureControl {
    u8 index;                 // 0: own number
    u8 control_flags;         // 1: CCF_*
    u8 control_flags2;        // 2: CCF2_*
    u8 combat_role;           // 3: 0x01 melee, 0x02 ranged, 0x04 waiting, 0x08 object, 0x10 door
    u8 hero_objective;        // 4: party objective of a hero (1 attack rooms .. 6 defend party)
    u32 hero_idle_until;      // 5: GameTurn before which a hero only wanders
    s16 walk_speed;           // 9: signed distance moved by the last move, map units
    u16 melee_attackers[4];   // 11: things attacking it in melee
    u16 ranged_attackers[4];  // 19: things attacking it at range
    u8 melee_attacker_count;  // 27
    u8 ranged_attacker_count; // 28
    u16 prev_creature;        // 29: owner's creature list
    u16 next_creature;        // 31
    u16 slap_turns;           // 33: turns left of a slap's effect
    u8 exp_level;             // 35: 0..9
    u32 exp_points;           // 36
    MapPosition move_target;  // 40: destination of the move states 14, 28, 71
    u8 move_target_x;         // 46: subtile of the current walk target
    u8 move_target_y;         // 47
    u32 hunger_turns;         // 48: turns since it last ate
    u32 last_temple_visit;    // 52: turn
    u8 chickens_owed;         // 56: chickens its meal still lacks
    u8 extra_chickens;        // 57: chickens eaten beyond its needs, at most 255
    u8 paydays_owed;          // 58
    u8 paydays_prepaid;       // 59
    u32 untrained_turns;      // 60
    u32 rest_turn;            // 64: turn of the last rest (state 125) of a roaming creature
    u16 subtile_history[5];   // 68: tunnellers: the last five subtiles (x + 256 y) left, newest first
    union {
        u8 job_counter;       // anger jobs; raised by counted kills
        u32 last_sound_turn;  // turn a timed state last played its sound
        u16 leave_room;       // state 107: room it must leave
        u32 sight_check_turn; // GameTurn of the cached sight check; start turn of per-state work
        u8 state_data[6];     // per-state scratch area
        struct {
            u8 research_phase;  // states 30, 31: 3 standing, 4 turning
            u32 research_angle; // the facing it turns to (0..2047)
        };
        struct {
            u8 workshop_phase;      // state 45: 1 walking .. 5 hammering
            u8 workshop_countdown;  // turns before it looks for a station
            u8 workshop_station_x;  // subtile of the station it works at
            u8 workshop_station_y;  //
            u8 workshop_countdown2; // turns of hammering left
        };
        struct {
            u8 training_phase;      // state 33: 1 walking .. 5 swinging, 6 sparring
            u8 training_countdown2; // turns of swinging or sparring left
            u8 training_post_x;     // subtile of the post it trains at
            u8 training_post_y;     //
            u8 training_countdown1; // turns before it looks for a post
        };
        u32 prison_rattle_turn; // state 41: turn of the last rattle sound
        struct {
            u32 torture_start_turn;  // states 42, 43: start turn of the torture progress
            u16 torture_scream_turn; // states 42, 43: low 16 bits of the turn of the last scream
        };
        struct {
            u16 sacrifice_countdown; // states 92, 95: turns
            u16 sacrifice_limit;     // states 92, 95: turns
        };
        struct {
            u8 scavenge_countdown; // state 93: turns before the creature changes sides
            u8 scavenge_new_owner; // state 93: the scavenger's owner
            u8 scavenge_old_owner; // states 93, 94: the owner it leaves
            u8 scavenge_dest_x;    // state 93: subtile in the scavenger room it is taken to
            u8 scavenge_dest_y;    //
        };
    };                        // 78: one place by role
    u16 body_under_creature;  // 84: dead body it stepped on this turn
    u32 anger_levels[4];      // 86: by anger kind: pay, hunger, lair or sleep, annoyance
    u8 anger_flags;           // 102: angry flags by anger kind
    u8 job_class;       // 103: 0 none, 1 digging, 2 claiming, 3 reinforcing, 4 training, 9 reinforcing nearby
    u16 lair_room;      // 104
    u16 lair_totem;     // 106: lair totem object
    s16 sideways_speed; // 108: sideways speed set for this turn (CCF_SIDEWAYS_SET)
    u16 carried_thing;  // 110
    u16 job_trap;       // 112: trap a worker is to arm
    u16 job_thing;      // 114: crate, body, spell book or special box to pick up
    u16 job_prisoner;   // 116: unconscious enemy to carry to prison
    u16 group_next;     // 118
    u16 group_prev;     // 120
    u16 group_leader;   // 122
    u16 guard_post_room; // 124
    u16 work_room;       // 126
    u16 target_room;     // 128: room it walks to; cleared by every outside state change
    u32 state_turn;      // 130: turn kept by the current state
    u16 waited_door;     // 134: door thing it waits at in state 108
    u8 move_route_flags; // 136: route flags of the move order
    union {
        s8 target_player; // heroes: the player whose dungeon it heads for, -1 none
        u16 wander_count; // states 53, 54: random walks left
    };                    // 137: one place by role
    union {
        u8 broken_into;        // tunnellers: mask of players broken into
        u8 gate_creation_turn; // heroes: low byte of the creation turn of the gate it hid in
    };                         // 139: one place by role
    u8 retarget_wanted;        // 140: 1 when a hero may choose a target player
    u32 job_list_turn;         // 141: workers: rebuild turn of the job list of its cursor
    u16 wander_x;              // 145: subtile the random walks centre on
    union {
        u16 reinforce_target; // workers: centre subtile (x + 256 y) of the slab it reinforces
        u32 retarget_turn;    // heroes: GameTurn of the last choice of a target player
        u16 wander_y;         // subtile the random walks centre on
    };                        // 147: one place by role
    union {
        u16 dig_target;         // workers: centre subtile (x + 256 y) of the dig target
        u8 tunnel_pass_players; // tunnellers: players whose flag-0x20 walls do not stop it
    };                          // 151: one place by role
    union {
        u16 dig_task_index;    // workers: its task in the dungeon's dig stack
        u32 target_check_turn; // heroes: GameTurn of the last 400-turn target check
    };                         // 153: one place by role
    u8 reinforce_step;         // 157: 0 when a reinforce target is chosen
    u32 enemy_creation_turn;   // 158: detects a reused enemy number
    u16 enemy;                 // 162: current enemy thing
    u16 sight_check_target;    // 164: thing of the cached sight check
    union {
        u8 fight_kind;      // 1 waiting, 2 ranged, 3 melee
        u16 torture_device; // torture states: the device object
    };                      // 166: one place by role
    u8 attack_mode;         // 168: last target check: 1 melee reach, 2 ranged only
    union {
        u8 sight_check_result; // result of the cached sight check
        u8 torture_phase;      // 0 moving, 1 looking for a device, 2 on it
    };                         // 169: one place by role
    u8 fight_to_death;         // 170: 1 while it fights without fleeing
    u8 melee_position_held;    // 171: 1 when no settled fighter of its role overlaps its spot
    u8 spell_flags;            // 172: active spell flags (CSPF_*)
    u8 state_flags;            // 173: CSF_*
    u8 immobile_flags; // 174: while nonzero it neither moves nor runs its state: 0x01 hatchery, 0x02 frozen,
                       // 0x04 spell kind 10
    u32 hunt_search_turn;        // 175: turn of the last search for an enemy in state 115
    s16 attack_visibility;       // 179: while above 0 an invisible creature is seen
    u8 hit_reaction_turns;       // 181: turns of its hit reaction
    u32 last_body_reaction_turn; // 182: turn state 124 last ended or started
    u8 disease_owner;            // 186: the player that infected it
    Vector3 move_vector;         // 187: map units this turn
    u16 kills;                   // 193: creatures killed
    u8 job_cursor;               // 195: next job-list entry the worker examines
    u16 move_speed;              // 196: current speed
    u16 max_health; // 198
    s16 speed_this_turn;              // 200: forward speed set for this turn, -256..256 (CCF_FORWARD_SET)
    s32 footstep_frame;               // 202: animation position (frame x 256) before this turn's step
    u32 disease_start_turn;           // 206: GameTurn the disease began
    u8 instance_id;                   // 210: instance it runs, 0 none
    u8 instance_repeat;               // 211: repeat asked during this turn
    u16 instance_turn;                // 212: turns since the instance started
    u16 instance_action_turn;         // 214: turn at which the routine runs
    u16 instance_end_turn;            // 216
    u16 instance_target;              // 218
    u8 instance_target_x;             // 220: target subtile
    u8 instance_target_y;             // 221
    u32 instance_last_used[48];       // 222: GameTurn each instance last ended
    u8 instances_available[48];       // 414: per instance kind: 1 when it may use it
    s16 instance_anim_speed;          // 462
    u16 blocking_door_subtile;        // 464: door that blocked its move this turn: x low byte, y high byte
    s8 last_damager_owner;            // 466: owner of what took its health below zero, -1 none
    u8 killed_by_shot;                // 467: kind of the shot that killed it
    CreatureSpellSlot spell_slots[5]; // 468: spells active on it
    u8 kind_value_488;                // 488: per-kind value copied at creation
    u8 possessed_instance;            // 489: instance of the possessing player's fire button
    TunnelRecord tunnel;              // 490: the tunnelling planner's record
    u32 armageddon_turn;              // 523: turn at which armageddon takes it
    s16 view_roll;                    // 527: first-person view roll
    s16 turn_speed;                   // 529: turning speed of the possessed creature
    u8 teleport_x;                    // 531: teleport destination subtile
    u8 teleport_y;                    // 532
    u8 follow_fail_count;             // 533
    u8 route_replan;                  // 534: a map change since the route was planned
    CreatureRoute route; // 535
    u8 saved_state;      // 637: state saved by a slap
    u8 saved_continue_state;       // 638
    u8 slap_pause;                 // 639: turns left in state 66
    u16 unconscious_timer;         // 640: turns left unconscious
    u16 state_timer;               // 642: turn stamp (low 16 bits) or countdown of the current state
    u16 wall_target;               // 644: subtile (x low, y high) of the wall it damages (state 117)
    u8 creation_random_a;          // 646: 17..29 drawn at creation
    u8 creation_random_b;          // 647: 0..6 drawn at creation
    MapPosition creation_position; // 648: z = floor height there
    MapPosition flee_position;     // 654: where it flees to
    u32 flee_start_turn;           // 660: GameTurn the current flight began
    FormationSlot formation_slots[8]; // 664: formation places of a group leader
    u16 next_room_worker;             // 688: room's worker list
    u16 prev_room_worker;             // 690
    s16 heal_display_turns;           // 692: turns left of the heal sparkle
    u8 heal_display_kind;             // 694: 7 while the heal sparkle shows
    u16 assigned_job;                 // 695: job flag of the room kind it was last dropped in
    u16 armour_objects[3];            // 697: objects orbiting it for the armour spell
    u8 footprints_left;               // 703
    s8 view_bob;                      // 704: first-person view bob
    s16 shot_offset_sideways;         // 705: start point of its shots, from its kind
    s16 shot_offset_forward;          // 707
    s16 shot_offset_height;           // 709
    u16 disease_objects[3];           // 711: objects orbiting it for the disease spell
    union {
        u32 gold_trip_turn;   // workers: last attempt to take gold to a treasury
        u32 lair_try_turn;    // state 17: last lair attempt
    };                        // 717: one place by role
    u32 explore_try_turn;     // 721: state 17 attempt turns
    u32 primary_job_turn;     // 725
    u32 job_mask_turn;        // 729
    u32 sleep_try_turn;       // 733
    u32 last_meal_try_turn;   // 737
    u32 last_temple_try_turn; // 741
    u32 last_lair_try_turn;   // 745
    u32 assigned_job_turn;    // 749
    u8 spell_flags2;          // 753: 0x04 cleared every turn
    u8 footstep_order;        // 754: bits 0-2 the footstep row (0..3), 3-7 the step in it (0..3)
    u16 battle_next;   // 755
    u16 battle_prev;   // 757
    u16 battle_number; // 759
    union {
        struct {
            u8 alarm_subtile[2]; // x, y of the alarm it answers (state 99)
            u32 alarm_end_turn;  //
        };
        struct {
            u16 training_partner;      // state 33: the trainee it spars with, 0 none
            u32 training_partner_turn; // that trainee's creation turn
        };
    };                   // 761: one place by role
    u32 lava_check_turn; // 767: last attempt to lead it out of lava
    u8 frozen_turns;     // 771: turns its instance and state do not run; cleared by every state change
    u32 follow_try_turn; // 772: last step toward the formation slot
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
static_assert(offsetof(Thing, shot_target) == 23);
static_assert(offsetof(Thing, shot_level) == 25);
static_assert(offsetof(Thing, body_in_graveyard) == 20);
static_assert(offsetof(Thing, chicken_target_heading) == 24);
static_assert(offsetof(Thing, object_byte_20) == 20);
static_assert(offsetof(Thing, banner_phase) == 19);
static_assert(offsetof(Thing, totem_creature) == 19);
static_assert(offsetof(Thing, totem_size) == 21);
static_assert(offsetof(Thing, totem_target_size) == 23);
static_assert(offsetof(Thing, orbiter_creature) == 19);
static_assert(offsetof(Thing, orbiter_index) == 21);
static_assert(offsetof(Thing, ring_level) == 19);
static_assert(offsetof(Thing, cave_in_lifetime) == 21);
static_assert(offsetof(Thing, effect_generator_range) == 19);
static_assert(offsetof(Thing, effect_generator_countdown) == 21);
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

static_assert(sizeof(TunnelRecord) == 33);
static_assert(sizeof(FormationSlot) == 3);
static_assert(sizeof(CreatureControl) == 776);
static_assert(offsetof(CreatureControl, index) == 0);
static_assert(offsetof(CreatureControl, control_flags) == 1);
static_assert(offsetof(CreatureControl, control_flags2) == 2);
static_assert(offsetof(CreatureControl, combat_role) == 3);
static_assert(offsetof(CreatureControl, hero_objective) == 4);
static_assert(offsetof(CreatureControl, hero_idle_until) == 5);
static_assert(offsetof(CreatureControl, walk_speed) == 9);
static_assert(offsetof(CreatureControl, melee_attackers) == 11);
static_assert(offsetof(CreatureControl, ranged_attackers) == 19);
static_assert(offsetof(CreatureControl, melee_attacker_count) == 27);
static_assert(offsetof(CreatureControl, ranged_attacker_count) == 28);
static_assert(offsetof(CreatureControl, prev_creature) == 29);
static_assert(offsetof(CreatureControl, next_creature) == 31);
static_assert(offsetof(CreatureControl, slap_turns) == 33);
static_assert(offsetof(CreatureControl, exp_level) == 35);
static_assert(offsetof(CreatureControl, exp_points) == 36);
static_assert(offsetof(CreatureControl, move_target) == 40);
static_assert(offsetof(CreatureControl, move_target_x) == 46);
static_assert(offsetof(CreatureControl, move_target_y) == 47);
static_assert(offsetof(CreatureControl, hunger_turns) == 48);
static_assert(offsetof(CreatureControl, last_temple_visit) == 52);
static_assert(offsetof(CreatureControl, chickens_owed) == 56);
static_assert(offsetof(CreatureControl, extra_chickens) == 57);
static_assert(offsetof(CreatureControl, paydays_owed) == 58);
static_assert(offsetof(CreatureControl, paydays_prepaid) == 59);
static_assert(offsetof(CreatureControl, untrained_turns) == 60);
static_assert(offsetof(CreatureControl, rest_turn) == 64);
static_assert(offsetof(CreatureControl, subtile_history) == 68);
static_assert(offsetof(CreatureControl, job_counter) == 78);
static_assert(offsetof(CreatureControl, body_under_creature) == 84);
static_assert(offsetof(CreatureControl, anger_levels) == 86);
static_assert(offsetof(CreatureControl, anger_flags) == 102);
static_assert(offsetof(CreatureControl, job_class) == 103);
static_assert(offsetof(CreatureControl, lair_room) == 104);
static_assert(offsetof(CreatureControl, lair_totem) == 106);
static_assert(offsetof(CreatureControl, sideways_speed) == 108);
static_assert(offsetof(CreatureControl, carried_thing) == 110);
static_assert(offsetof(CreatureControl, job_trap) == 112);
static_assert(offsetof(CreatureControl, job_thing) == 114);
static_assert(offsetof(CreatureControl, job_prisoner) == 116);
static_assert(offsetof(CreatureControl, group_next) == 118);
static_assert(offsetof(CreatureControl, group_prev) == 120);
static_assert(offsetof(CreatureControl, group_leader) == 122);
static_assert(offsetof(CreatureControl, guard_post_room) == 124);
static_assert(offsetof(CreatureControl, work_room) == 126);
static_assert(offsetof(CreatureControl, target_room) == 128);
static_assert(offsetof(CreatureControl, state_turn) == 130);
static_assert(offsetof(CreatureControl, waited_door) == 134);
static_assert(offsetof(CreatureControl, move_route_flags) == 136);
static_assert(offsetof(CreatureControl, target_player) == 137);
static_assert(offsetof(CreatureControl, broken_into) == 139);
static_assert(offsetof(CreatureControl, retarget_wanted) == 140);
static_assert(offsetof(CreatureControl, job_list_turn) == 141);
static_assert(offsetof(CreatureControl, wander_x) == 145);
static_assert(offsetof(CreatureControl, reinforce_target) == 147);
static_assert(offsetof(CreatureControl, dig_target) == 151);
static_assert(offsetof(CreatureControl, dig_task_index) == 153);
static_assert(offsetof(CreatureControl, reinforce_step) == 157);
static_assert(offsetof(CreatureControl, enemy_creation_turn) == 158);
static_assert(offsetof(CreatureControl, enemy) == 162);
static_assert(offsetof(CreatureControl, sight_check_target) == 164);
static_assert(offsetof(CreatureControl, fight_kind) == 166);
static_assert(offsetof(CreatureControl, attack_mode) == 168);
static_assert(offsetof(CreatureControl, sight_check_result) == 169);
static_assert(offsetof(CreatureControl, fight_to_death) == 170);
static_assert(offsetof(CreatureControl, melee_position_held) == 171);
static_assert(offsetof(CreatureControl, spell_flags) == 172);
static_assert(offsetof(CreatureControl, state_flags) == 173);
static_assert(offsetof(CreatureControl, immobile_flags) == 174);
static_assert(offsetof(CreatureControl, hunt_search_turn) == 175);
static_assert(offsetof(CreatureControl, attack_visibility) == 179);
static_assert(offsetof(CreatureControl, hit_reaction_turns) == 181);
static_assert(offsetof(CreatureControl, last_body_reaction_turn) == 182);
static_assert(offsetof(CreatureControl, disease_owner) == 186);
static_assert(offsetof(CreatureControl, move_vector) == 187);
static_assert(offsetof(CreatureControl, kills) == 193);
static_assert(offsetof(CreatureControl, job_cursor) == 195);
static_assert(offsetof(CreatureControl, move_speed) == 196);
static_assert(offsetof(CreatureControl, max_health) == 198);
static_assert(offsetof(CreatureControl, speed_this_turn) == 200);
static_assert(offsetof(CreatureControl, footstep_frame) == 202);
static_assert(offsetof(CreatureControl, disease_start_turn) == 206);
static_assert(offsetof(CreatureControl, instance_id) == 210);
static_assert(offsetof(CreatureControl, instance_repeat) == 211);
static_assert(offsetof(CreatureControl, instance_turn) == 212);
static_assert(offsetof(CreatureControl, instance_action_turn) == 214);
static_assert(offsetof(CreatureControl, instance_end_turn) == 216);
static_assert(offsetof(CreatureControl, instance_target) == 218);
static_assert(offsetof(CreatureControl, instance_target_x) == 220);
static_assert(offsetof(CreatureControl, instance_target_y) == 221);
static_assert(offsetof(CreatureControl, instance_last_used) == 222);
static_assert(offsetof(CreatureControl, instances_available) == 414);
static_assert(offsetof(CreatureControl, instance_anim_speed) == 462);
static_assert(offsetof(CreatureControl, blocking_door_subtile) == 464);
static_assert(offsetof(CreatureControl, last_damager_owner) == 466);
static_assert(offsetof(CreatureControl, killed_by_shot) == 467);
static_assert(offsetof(CreatureControl, spell_slots) == 468);
static_assert(offsetof(CreatureControl, kind_value_488) == 488);
static_assert(offsetof(CreatureControl, possessed_instance) == 489);
static_assert(offsetof(CreatureControl, tunnel) == 490);
static_assert(offsetof(CreatureControl, armageddon_turn) == 523);
static_assert(offsetof(CreatureControl, view_roll) == 527);
static_assert(offsetof(CreatureControl, turn_speed) == 529);
static_assert(offsetof(CreatureControl, teleport_x) == 531);
static_assert(offsetof(CreatureControl, teleport_y) == 532);
static_assert(offsetof(CreatureControl, follow_fail_count) == 533);
static_assert(offsetof(CreatureControl, route_replan) == 534);
static_assert(offsetof(CreatureControl, route) == 535);
static_assert(offsetof(CreatureControl, saved_state) == 637);
static_assert(offsetof(CreatureControl, saved_continue_state) == 638);
static_assert(offsetof(CreatureControl, slap_pause) == 639);
static_assert(offsetof(CreatureControl, unconscious_timer) == 640);
static_assert(offsetof(CreatureControl, state_timer) == 642);
static_assert(offsetof(CreatureControl, wall_target) == 644);
static_assert(offsetof(CreatureControl, creation_random_a) == 646);
static_assert(offsetof(CreatureControl, creation_random_b) == 647);
static_assert(offsetof(CreatureControl, creation_position) == 648);
static_assert(offsetof(CreatureControl, flee_position) == 654);
static_assert(offsetof(CreatureControl, flee_start_turn) == 660);
static_assert(offsetof(CreatureControl, formation_slots) == 664);
static_assert(offsetof(CreatureControl, next_room_worker) == 688);
static_assert(offsetof(CreatureControl, prev_room_worker) == 690);
static_assert(offsetof(CreatureControl, heal_display_turns) == 692);
static_assert(offsetof(CreatureControl, heal_display_kind) == 694);
static_assert(offsetof(CreatureControl, assigned_job) == 695);
static_assert(offsetof(CreatureControl, armour_objects) == 697);
static_assert(offsetof(CreatureControl, footprints_left) == 703);
static_assert(offsetof(CreatureControl, view_bob) == 704);
static_assert(offsetof(CreatureControl, shot_offset_sideways) == 705);
static_assert(offsetof(CreatureControl, shot_offset_forward) == 707);
static_assert(offsetof(CreatureControl, shot_offset_height) == 709);
static_assert(offsetof(CreatureControl, disease_objects) == 711);
static_assert(offsetof(CreatureControl, gold_trip_turn) == 717);
static_assert(offsetof(CreatureControl, explore_try_turn) == 721);
static_assert(offsetof(CreatureControl, primary_job_turn) == 725);
static_assert(offsetof(CreatureControl, job_mask_turn) == 729);
static_assert(offsetof(CreatureControl, sleep_try_turn) == 733);
static_assert(offsetof(CreatureControl, last_meal_try_turn) == 737);
static_assert(offsetof(CreatureControl, last_temple_try_turn) == 741);
static_assert(offsetof(CreatureControl, last_lair_try_turn) == 745);
static_assert(offsetof(CreatureControl, assigned_job_turn) == 749);
static_assert(offsetof(CreatureControl, spell_flags2) == 753);
static_assert(offsetof(CreatureControl, footstep_order) == 754);
static_assert(offsetof(CreatureControl, battle_next) == 755);
static_assert(offsetof(CreatureControl, battle_prev) == 757);
static_assert(offsetof(CreatureControl, battle_number) == 759);
static_assert(offsetof(CreatureControl, alarm_subtile) == 761);
static_assert(offsetof(CreatureControl, alarm_end_turn) == 763);
static_assert(offsetof(CreatureControl, training_partner) == 761);
static_assert(offsetof(CreatureControl, training_partner_turn) == 763);
static_assert(offsetof(CreatureControl, research_angle) == 79);
static_assert(offsetof(CreatureControl, training_countdown1) == 82);
static_assert(offsetof(CreatureControl, torture_scream_turn) == 82);
static_assert(offsetof(CreatureControl, sacrifice_limit) == 80);
static_assert(offsetof(CreatureControl, scavenge_dest_y) == 82);
static_assert(offsetof(CreatureControl, lava_check_turn) == 767);
static_assert(offsetof(CreatureControl, frozen_turns) == 771);
static_assert(offsetof(CreatureControl, follow_try_turn) == 772);

static_assert(sizeof(ActionPoint) == 10);
static_assert(offsetof(ActionPoint, x) == 1);
static_assert(offsetof(ActionPoint, y) == 3);
static_assert(offsetof(ActionPoint, range) == 5);
static_assert(offsetof(ActionPoint, index) == 7);
static_assert(offsetof(ActionPoint, players_reached) == 9);
