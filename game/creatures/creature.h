// Creatures: the creature kind tables and the creature services the game core calls.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"
// The creature services of sight, appearance and turning that the core calls with these.
#include "game/creatures/sight.h"
// The pick-up tests and the hand.
#include "game/creatures/hand.h"
#include "game/creatures/turning.h"

struct Thing;
struct Room;
struct Dungeon;
struct WanderList;

constexpr int CREATURE_MODELS_COUNT = 32;
constexpr int CREATURE_STATES_COUNT = 145;
constexpr int CREATURE_GRAPHIC_SLOTS = 22;
constexpr int CREATURE_MODEL_IMP = 23;
constexpr int CREATURE_MODEL_KNIGHT = 6;
constexpr int CREATURE_MODEL_FLOATING_SPIRIT = 31;

// Creature states (rows of creature_states).
enum CreatureStateId : u8 {
    CrSt_NO_STATE = 0,
    CrSt_WORKER_SEEKING_JOB = 1,
    CrSt_ARRIVED_TO_DIG = 2,
    CrSt_ARRIVED_TO_MINE = 3,
    CrSt_DIGGING = 4,
    CrSt_MINING = 5,
    CrSt_RESERVED_6 = 6,
    CrSt_DROPPING_GOLD_IN_TREASURY = 7,
    CrSt_WORKER_CHOOSING_NEXT_JOB = 8,
    CrSt_ARRIVED_TO_CLAIM = 9,
    CrSt_CLAIMING_GROUND = 10,
    CrSt_PICKING_UP_TRAP_CRATE = 11,
    CrSt_ARMING_TRAP = 12,
    CrSt_PICKING_UP_WORKSHOP_CRATE = 13,
    CrSt_WALKING_TO_POSITION = 14,
    CrSt_RESERVED_15 = 15,
    CrSt_STORING_CRATE_IN_WORKSHOP = 16,
    CrSt_CHOOSING_ACTIVITY = 17,
    CrSt_GOING_TO_EAT = 18,
    CrSt_ARRIVED_AT_GARDEN = 19,
    CrSt_HEADING_FOR_LAIR = 20,
    CrSt_CHOOSING_LAIR = 21,
    CrSt_MAKING_LAIR = 22,
    CrSt_GOING_TO_SULK_IN_LAIR = 23,
    CrSt_ARRIVED_TO_SULK = 24,
    CrSt_GOING_TO_SLEEP = 25,
    CrSt_SLEEPING = 26,
    CrSt_RESERVED_27 = 27,
    CrSt_TUNNELLING_TO_POSITION = 28,
    CrSt_RESERVED_29 = 29,
    CrSt_STARTING_RESEARCH = 30,
    CrSt_RESEARCHING = 31,
    CrSt_STARTING_TRAINING = 32,
    CrSt_TRAINING = 33,
    CrSt_HERO_SEEKING_OBJECTIVE = 34,
    CrSt_TAKING_GOLD_HOME = 35,
    CrSt_FINDING_GOLD_DROP_SPOT = 36,
    CrSt_DROPPING_GOLD = 37,
    CrSt_IN_HAND = 38,
    CrSt_ANSWERING_CALL_TO_ARMS = 39,
    CrSt_STARTING_IMPRISONMENT = 40,
    CrSt_IMPRISONED = 41,
    CrSt_STARTING_TORTURE = 42,
    CrSt_BEING_TORTURED = 43,
    CrSt_STARTING_MANUFACTURE = 44,
    CrSt_MANUFACTURING = 45,
    CrSt_STARTING_SCAVENGING = 46,
    CrSt_SCAVENGING = 47,
    CrSt_NEUTRAL_WANDERING = 48,
    CrSt_FIGHTING = 49,
    CrSt_LEAVING_DUNGEON = 50,
    CrSt_LEAVING_THROUGH_PORTAL = 51,
    CrSt_ATTENDING_AUDIENCE = 52,
    CrSt_STARTING_LOCAL_WANDER = 53,
    CrSt_LOCAL_WANDERING = 54,
    CrSt_RESERVED_55 = 55,
    CrSt_RESERVED_56 = 56,
    CrSt_RESERVED_57 = 57,
    CrSt_RESERVED_58 = 58,
    CrSt_PICKING_FIGHT_WITH_FELLOWS = 59,
    CrSt_RESERVED_60 = 60,
    CrSt_SULKING_IN_LAIR = 61,
    CrSt_RESERVED_62 = 62,
    CrSt_RESERVED_63 = 63,
    CrSt_ARRIVING_AT_BARRACKS = 64,
    CrSt_IN_BARRACKS = 65,
    CrSt_SLAPPED = 66,
    CrSt_UNCONSCIOUS = 67,
    CrSt_PICKING_UP_PRISONER = 68,
    CrSt_WORKER_IDLING = 69,
    CrSt_PICKING_UP_GOLD = 70,
    CrSt_BACKING_TO_POSITION = 71,
    CrSt_CARRYING_PRISONER = 72,
    CrSt_ARRIVED_TO_CONVERT = 73,
    CrSt_CONVERTING_GROUND = 74,
    CrSt_SEEKING_PAY = 75,
    CrSt_TAKING_PAY = 76,
    CrSt_HERO_ARRIVING = 77,
    CrSt_FIGHTING_OBJECT = 78,
    CrSt_RESERVED_79 = 79,
    CrSt_SENT_TO_LAIR_ROOM = 80,
    CrSt_NEW_WORKER_LANDING = 81,
    CrSt_STARTING_PRAYER = 82,
    CrSt_PRAYING = 83,
    CrSt_RESERVED_84 = 84,
    CrSt_FOLLOWING_LEADER = 85,
    CrSt_FIGHTING_DOOR = 86,
    CrSt_FLEEING = 87,
    CrSt_SINKING_INTO_ALTAR = 88,
    CrSt_ARRIVED_TO_SLEEP = 89,
    CrSt_DISMISSED_THROUGH_PORTAL = 90,
    CrSt_DROPPED_FROM_HAND = 91,
    CrSt_BEING_SACRIFICED = 92,
    CrSt_CHANGING_SIDES = 93,
    CrSt_ARRIVED_BY_SCAVENGING = 94,
    CrSt_RISING_FROM_ALTAR = 95,
    CrSt_DROPPING_FROM_CEILING = 96,
    CrSt_ARRIVED_TO_REINFORCE = 97,
    CrSt_REINFORCING_WALL = 98,
    CrSt_ANSWERING_ALARM = 99,
    CrSt_PICKING_UP_SPELLBOOK = 100,
    CrSt_STORING_SPELLBOOK = 101,
    CrSt_PICKING_UP_BODY = 102,
    CrSt_STORING_BODY_IN_GRAVEYARD = 103,
    CrSt_ARRIVING_AT_GUARD_POST = 104,
    CrSt_GUARDING = 105,
    CrSt_EATING = 106,
    CrSt_LEAVING_ROOM = 107,
    CrSt_WAITING_AT_LOCKED_DOOR = 108,
    CrSt_STARTING_VOLUNTARY_TORTURE = 109,
    CrSt_ENJOYING_TORTURE = 110,
    CrSt_ROAMING_ANGRILY = 111,
    CrSt_SEEKING_GOLD_HOARD = 112,
    CrSt_VANDALISING_ROOM = 113,
    CrSt_STEALING_GOLD = 114,
    CrSt_HUNTING_ENEMIES = 115,
    CrSt_CALL_TO_ARMS_ARRIVED = 116,
    CrSt_DAMAGING_WALL = 117,
    CrSt_SEEKING_WALL_TO_DAMAGE = 118,
    CrSt_GATHERING_DESERTERS = 119,
    CrSt_BECOMING_CHICKEN = 120,
    CrSt_TURNING_BACK_FROM_CHICKEN = 121,
    CrSt_POSSESSED = 122,
    CrSt_WANDERING_AIMLESSLY = 123,
    CrSt_REACTING_TO_ENEMY_BODY = 124,
    CrSt_STANDING_ANGRY = 125,
    CrSt_MOVING_LAIR = 126,
    CrSt_CELEBRATING = 127,
    CrSt_HERO_ENTERING_GATE = 128,
    CrSt_HERO_IN_GATE = 129,
    CrSt_ATTACKING_ROOM = 130,
    CrSt_HERO_SEEKING_GOLD_HOARD = 131,
    CrSt_ATTACKING_ROOM_B = 132,
    CrSt_CHICKEN_WANDERING = 133,
    CrSt_CHICKEN_WALKING = 134,
    CrSt_DESTROYING_ENEMY_ROOM = 135,
    CrSt_ATTACKING_PRISONERS = 136,
    CrSt_EXPLORING_DUNGEON = 137,
    CrSt_ARRIVED_AT_FOOD = 138,
    CrSt_FLEEING_LOST_DUNGEON = 139,
    CrSt_REFUSING_JOB = 140,
    CrSt_DOING_NOTHING = 141,
    CrSt_BEING_SCAVENGED = 142,
    CrSt_LEAVING_LAVA = 143,
    CrSt_ARRIVED_AT_HEART = 144,
};

// State categories: which states may replace a state (see can_change_creature_state).
enum : u8 {
    CrStC_NONE = 0,
    CrStC_WORK = 1,
    CrStC_LAIR_PRISON = 2,
    CrStC_SLEEP = 3,
    CrStC_EATING = 4,
    CrStC_FIGHTING = 5,
    CrStC_MOVEMENT = 6, // judged by the continue state
    CrStC_PAY = 7,
    CrStC_LEAVING = 8,
    CrStC_UNCONSCIOUS = 9,
    CrStC_ANGRY = 10,
    CrStC_DOOR_FIGHT = 11,
    CrStC_OBJECT_FIGHT = 12,
    CrStC_CALLED = 13,
    CrStC_FOLLOWING = 14,
};
constexpr int CREATURE_STATE_CATEGORIES = 15;

// Indices of CreatureStateInfo::may_interrupt: the category or lock each flag lets a
// state replace.
enum : u8 {
    CrStF_EATING = 0,
    CrStF_LAIR_PRISON = 1,
    CrStF_SLEEP = 2,
    CrStF_FIGHTING = 3,
    CrStF_PAY = 4,
    CrStF_LEAVE_LOCK_A = 5,
    CrStF_LEAVE_LOCK_B = 6,
    CrStF_LEAVING = 7,
    CrStF_UNCONSCIOUS = 8,
    CrStF_ANGRY = 9,
    CrStF_OBJECT_FIGHT = 10,
    CrStF_DOOR_FIGHT = 11,
    CrStF_CALLED = 12,
    CrStF_FOLLOWING = 13,
    CREATURE_STATE_FLAGS = 14,
};

// CreatureStateInfo::party_behaviour.
enum : u16 {
    CrStP_NOTHING = 0,
    CrStP_FOLLOW_LEADER = 1,
    CrStP_JOIN_LEADERS_ROOM = 2,
};

using CreatureStateRoutine = s16 (*)(Thing* creature);

// A row of the creature state table, indexed by creature state.
struct CreatureStateInfo {
    CreatureStateRoutine process;           // once a turn in the state; -1: the creature is gone
    CreatureStateRoutine cleanup;           // when the state is left by an outside change
    CreatureStateRoutine slab_entered;      // when the mover takes it into another slab
    CreatureStateRoutine move_check;        // each walking turn for the continue state; nonzero takes over
    u8 may_interrupt[CREATURE_STATE_FLAGS]; // CrStF_*: 1 when this state may replace that one
    u8 category;                            // CrStC_*
    u8 lock_a;                              // only states with CrStF_LEAVE_LOCK_A replace it
    u8 lock_b;                              // only states with CrStF_LEAVE_LOCK_B replace it
    u16 party_behaviour;                    // CrStP_*: what its party's members do meanwhile
    u8 no_icon;                             // never float a state icon over it
    u16 icon;                               // sprite of the state icon, 0 none
    u16 icon_always;                        // 1 every creature shows it, 0 only the one under the cursor
    u8 answers_calls;                       // call to arms, alarms and the computer player may call it away
};
extern const CreatureStateInfo creature_states[CREATURE_STATES_COUNT];
// The creature panel's column of each state category: 0 idle, 1 working, 2 fighting.
extern const s32 state_category_groups[CREATURE_STATE_CATEGORIES];

VORLAK_PACKED_BEGIN

// Per-kind constants of a creature kind (16 bytes).
struct CreatureKindData {
    s16 start_state;          // 0: first state in a dungeon
    s16 hero_start_state;     // 2: first state of a hero
    u8 death_style;           // 4
    u8 unread_5;              // 5: nothing reads it
    u8 movement_kind;         // 6
    u8 always_translucent;    // 7: the body is drawn translucent too
    u8 swipe_set;             // 8: swipe graphics 1..6 of the possession view
    s16 shot_offset_sideways; // 9: bytes 9..14 are copied into a new creature's record
    s16 shot_offset_forward;  // 11
    s16 shot_offset_height;   // 13
    u8 hit_by_area_effects;   // 15
};

VORLAK_PACKED_END

static_assert(sizeof(CreatureKindData) == 16);
static_assert(offsetof(CreatureKindData, hero_start_state) == 2);
static_assert(offsetof(CreatureKindData, death_style) == 4);
static_assert(offsetof(CreatureKindData, movement_kind) == 6);
static_assert(offsetof(CreatureKindData, always_translucent) == 7);
static_assert(offsetof(CreatureKindData, swipe_set) == 8);
static_assert(offsetof(CreatureKindData, shot_offset_sideways) == 9);
static_assert(offsetof(CreatureKindData, hit_by_area_effects) == 15);

extern const CreatureKindData creature_kind_data[CREATURE_MODELS_COUNT];
// Footprint effect element kind left by a walking creature, by model.
extern u8 creature_footprint_type[CREATURE_MODELS_COUNT];
// Per-kind value copied into CreatureControl byte 488 at creation, by model.
extern u8 creature_kind_value_488[CREATURE_MODELS_COUNT];

// Graphic numbers (animation slots) of each creature model; slot 1 is the walk. Defined
// beside the data set's graphics, in game/render/things.cpp.
extern u16 creature_graphics[CREATURE_MODELS_COUNT][CREATURE_GRAPHIC_SLOTS];

// ---- The state machine ------------------------------------------------------------------
// A creature's state changes only through the three setters below.

// 1 when a creature in the current state may be put into the wanted state. A current
// state of the movement category is judged by the creature's continue state.
int can_change_creature_state(const Thing* creature, s32 current_state, s32 wanted_state);
// A change from outside the state's own routines: 0 and nothing changed when refused;
// otherwise the state's clean-up runs, the state is set, the continue state, target room
// and frozen turns are cleared, and 1.
int external_set_creature_state(Thing* creature, s32 state);
// The same without the permission check. Returns 1.
int initialise_creature_state(Thing* creature, s32 state);
// A state's own routines moving on: sets the state, clears the continue state and frozen
// turns and ends the current instance; no clean-up, no check. Returns 1.
int internal_set_creature_state(Thing* creature, s32 state);
// Runs the clean-up of the state the creature is judged by (or ends its instance when
// that row has none). Returns 1.
int cleanup_creature_state(Thing* creature);
// The row the creature is judged by: its state's, or its continue state's while moving.
const CreatureStateInfo* get_creature_state_info(const Thing* creature);
// Puts a creature back into a saved pair of states (a slap wearing off). Returns 1.
int creature_resume_state(Thing* creature, s32 saved_state, s32 saved_continue_state);
// The state a creature starts in, by its control, owner and kind.
s32 creature_start_state(const Thing* creature);
// Initialises the start state and returns it.
s32 creature_set_start_state(Thing* creature);

// ---- The creature lists by owner --------------------------------------------------------
// Every creature is in exactly one list: the neutral list, its dungeon's worker list
// (IMPs of a player other than the hero player) or its dungeon's creature list.

void add_creature_to_corvo_list(Thing* creature);
void remove_creature_from_corvo_list(Thing* creature);
// Gives a creature to another player.
void change_creature_owner(Thing* creature, s32 new_owner);
// Checks the lists against the things: every living creature in exactly one list, the
// links both ways, the counts. Null when they agree, else what is wrong.
const char* creature_lists_check();

// The dungeon heart of another player that the creature can fight from where it stands.
Thing* creature_find_attackable_heart(Thing* creature);
// Sends a creature in lava to a safe nearby subtile: 1 when a walk was started.
int creature_move_to_nearby_floor(Thing* creature);

// ---- Creature services of other subjects --------------------------------------------------

// ---- Damage, death and experience (creature_damage.cpp) ----------------------------------

// The common entry for damage: a positive amount goes through thing_damage, and a creature
// flashes red for 8 turns.
void apply_damage_to_thing(Thing* thing, s32 amount, s32 dealing_player);
// Damage to a creature (through its armour), an object or a door on behalf of the player
// (-1 none); other classes take none. Nothing when the amount is not positive or health is
// already below 0.
void thing_damage(Thing* thing, s32 amount, s32 dealing_player);
// Damage past the armour and without credit (hunger, torture): health drops and the creature
// flashes, when its health is not negative and the damage positive.
void creature_damage_unarmoured(Thing* creature, s32 damage);
// Turns earned experience into a level-up request: 1 when a level was earned.
int creature_try_level_up(Thing* creature);
// Asks for a level-up when the owner's level limit for the kind allows one (and the creature
// is below level 9 or its kind grows up into another).
void creature_request_level_up(Thing* creature);
// A stat grown by 35% a level: value + value x level x 35 / 100, in that order.
s32 creature_value_at_level(s32 value, s32 level);
// The full health of a creature of the kind at the experience level.
s32 creature_max_health_at_level(s32 kind, s32 level);
// The death proper (called by creature_kill alone): the gold thrown out, the rebirth in the
// lair or the kind's death and its body.
void creature_die(Thing* creature, u8 no_body);
// Replaces the creature by a dead body of its kind, owner and level in the style
// (DEAD_CREATURE_DYING or DEAD_CREATURE_LYING); null when no thing is free.
Thing* make_dead_body(Thing* creature, u8 body_style);
// State 67: the knocked-out creature counts down and wakes in its start state (1 then).
s16 process_unconscious(Thing* creature);
s16 cleanup_unconscious(Thing* creature);
// A creature hit by another owner's shot gives up fighting a door unless it is fleeing
// (creature_leave_door_combat; in combat_objects.cpp). A thing that is no creature is
// reported.
void creature_leave_door_fight(Thing* creature);
// Gold mined by a creature's blow goes to what it carries (dropped as a pile at its kind's
// limit) and to its dungeon's count.
void creature_gain_mined_gold(Thing* creature, s32 gold);
// creature_can_navigate_to: navigation/routes.h.
// Once a turn before its state runs: a spell the creature casts on itself (evil.h).
void creature_cast_self_spell(Thing* creature);
// Kills a creature, or knocks it out when the killer's owner has a prison and imprisons:
// killer thing or nil, killer owner or -1, then the flags no body, count the kill and never
// knock out.
void creature_kill(Thing* creature, Thing* killer, s32 kill_owner, u8 flag_a, u8 flag_b, u8 flag_c);
// Applies a requested level-up each turn: 1 a level gained, -1 the creature was replaced by
// its grown-up form (the thing no longer exists), 0 otherwise.
int creature_level_up(Thing* creature);
u16 creature_send_to_room(Thing* creature, Room* room);
// Sets the level (held within 0..9): full health and sprite size follow the level, health
// keeps its share of the full health, and the kind's instances learned by then become
// available. The second form then gives the creature its full health.
void creature_set_level(Thing* creature, s32 exp_level);
void creature_set_level_full_health(Thing* creature, s32 exp_level);
// Raises health by the amount up to the creature's max_health: 1 when it changed, 0 when
// health was full or the amount not positive. The flash form also flashes the creature.
int creature_heal(Thing* creature, s32 amount);
int creature_heal_with_flash(Thing* creature, s32 amount);
u16 get_creature_speed(const Thing* creature);

// ---- Wander points (creature_wander.cpp) --------------------------------------------------
// Each player's explored and unexplored lists (Player::wander_explored, wander_unexplored).

// 1 when the slab of the centre subtile (x + 256 y) belongs in the list: for the explored
// list a subtile revealed to its player (any, for the hero player), for the unexplored one
// an unrevealed subtile in the navigation region of the player's heart; never solid or lava.
int wander_point_valid(const WanderList* list, s32 subtile);
// Level start: sets the list up for the player and fills it from the whole map, at most 200
// points spread evenly over the slabs that qualify, in slab order. Returns 1.
int init_wander_points(WanderList* list, s32 player, u8 explored);
// Each turn: tests the next 20 slabs (wrapping at the map's end) and adds at most 4 of those
// that qualify to the ring, replacing the oldest points once it is full.
void update_wander_points(WanderList* list);
// 1 and the corner of a random listed subtile (x and y; z is left alone), drawn from
// game_seed; 0 without a draw when the list is empty.
int get_random_wander_point(const WanderList* list, MapPosition* out);
