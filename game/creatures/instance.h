// Instances: the timed abilities of creatures and players.
//
// A creature instance is every attack, spell cast and worker blow, and a few gestures that
// only show an animation. Started with instance_set_on_creature, it runs for a number of
// turns taken from its row (the possessed pair under a player's direct control, scaled by
// the creature's speed spells, a slap and its owner's POWER_OBEY), its routine acts once on
// the action turn, and after its end the creature waits the row's reset time before
// creature_instance_is_ready allows it again. Only a normal end records the last use: a
// replaced or cleared instance is ready again at once. A repeatable instance started again
// while it runs holds on its last turn.
//
// A player instance is a timed action of the hand or the view: a start routine, a routine
// each turn and an end routine, over a fixed number of turns (-1: until its routine ends
// it). An uninterruptible one is replaced only when forced.
//
// Both tables are static, one row per instance. The six times and the visibility turns of
// the creature rows are defaults that the INSTANCE rows of the data tables file overwrite
// at load (game/core/tables.cpp bounds them there).
#pragma once

#include "base/types.h"

#include <array>

struct MapPosition;
struct Thing;
struct Player;

constexpr int CREATURE_INSTANCES_COUNT = 48;
constexpr int PLAYER_INSTANCES_COUNT = 17;

// Creature instances, by their table names.
enum CreatureInstanceKind : u8 {
    CrInst_NONE = 0,
    CrInst_MELEE_STRIKE_A = 1,
    CrInst_MELEE_STRIKE_B = 2,
    CrInst_ANIMATE_3 = 3,
    CrInst_FIRE_MISSILE = 4,
    CrInst_CAST_SPELL_1 = 5, // 5..28: spells 1..24
    CrInst_CAST_SPELL_10 = 14,
    CrInst_CAST_SPELL_17 = 21,
    CrInst_CAST_SPELL_24 = 28,
    CrInst_EMIT_EFFECT_13 = 29,
    CrInst_DIG = 30,
    CrInst_CLAIM_GROUND = 31,
    CrInst_CONVERT_GROUND = 32,
    CrInst_TUNNEL = 33,
    CrInst_ANIMATE_11 = 34,
    CrInst_REINFORCE_WALL = 35,
    CrInst_EAT = 36,
    CrInst_DAMAGE_ROOM = 37,
    CrInst_DAMAGE_WALL = 38,
    CrInst_CLAIM_OR_STRIKE = 39,
    CrInst_CAST_SPELL_29 = 40,
    CrInst_CAST_SPELL_26 = 41,
    CrInst_CAST_SPELL_27 = 42,
    CrInst_CAST_SPELL_28 = 43,
    CrInst_ANIMATE_15 = 44,
    CrInst_ANIMATE_14 = 45,
    CrInst_ANIMATE_5 = 46,
    CrInst_ANIMATE_6 = 47,
};

// Player instances, by their table names.
enum PlayerInstanceKind : u8 {
    PlInst_NONE = 0,
    PlInst_HAND_GRAB = 1,
    PlInst_HAND_DROP = 2,
    PlInst_HAND_SLAP = 3,
    PlInst_HAND_SLAP_RETURN = 4,
    PlInst_POSSESS_CREATURE = 5,
    PlInst_RIDE_CREATURE = 6,
    PlInst_LEAVE_POSSESSED_CREATURE = 7,
    PlInst_LEAVE_RIDDEN_CREATURE = 8,
    PlInst_QUERY_CREATURE = 9,
    PlInst_LEAVE_QUERY = 10,
    PlInst_SPIRIT_RISE_FROM_HEART = 11,
    PlInst_ORBIT_HEART = 12,
    PlInst_SETTLE_INTO_CREATURE = 13,
    PlInst_ZOOM_TO_PARCHMENT_MAP = 14,
    PlInst_ZOOM_FROM_PARCHMENT_MAP = 15,
    PlInst_ZOOM_TO_POSITION = 16,
};

// What a possessed creature's aim picks as the target of an instance.
enum InstanceTargetKind : u8 {
    InTK_NONE = 0,
    InTK_CREATURE_OR_HEART = 1,
    InTK_CREATURE = 2,
    InTK_ENEMY_CREATURE_OR_HEART = 3,
    InTK_ENEMY_CREATURE = 4,
    InTK_OWN_CREATURE_OR_HEART = 5,
    InTK_OWN_CREATURE = 6,
    InTK_CREATURE_OR_HEART_TOO = 7,
    InTK_ANY_THING = 8,
};

// The routine of a creature instance, run on its action turn with the row's parameter
// block; its result is the routine's own (1 a slab finished, else 0).
using CreatureInstanceRoutine = s32 (*)(Thing* creature, const s32* parameters);

// A row of the creature instance table.
struct CreatureInstanceInfo {
    u8 instant_use;     // 1: chosen in the possession panel it is used at once
    s32 time;           // turns from start to end; -1 refuses every start
    s32 possessed_time; // the same under a player's direct control
    s32 action_time;    // turn (from 1) on which the routine runs
    s32 possessed_action_time;
    s32 reset_time; // turns after its end before it is ready again
    s32 possessed_reset_time;
    u8 animation_slot;    // the kind's animation shown while it runs
    u8 repeatable;        // a start while it runs holds it on its last turn
    s16 visibility_turns; // attack_visibility raised to at least this at every start
    InstanceTargetKind target_kind;
    CreatureInstanceRoutine routine; // none: a gesture
    s32 parameters[2];               // a shot kind or a spell, then 0
};
extern std::array<CreatureInstanceInfo, CREATURE_INSTANCES_COUNT> creature_instances;
// Puts the creature instance table back to its defaults (the data tables file's INSTANCE
// rows then overwrite them again).
void creature_instances_reset();

// Starts an instance on a creature, at a target thing (null none) and a target position
// (null none: subtile 0, 0). Instance 0 does nothing; a row whose time is -1 is refused with
// "Negative instance". A start replaces a running instance of another number.
void instance_set_on_creature(Thing* creature, s32 instance, Thing* target, const MapPosition* pos = nullptr);
// One turn of the creature's running instance, before its state runs.
void creature_process_instance(Thing* creature);
// Cuts the running instance short: not recorded as used.
void creature_clear_instance(Thing* creature);
// 1 when the creature has the instance (its level gave it).
int creature_has_instance(Thing* creature, s32 instance);
// 1 when the instance's reset time has passed since the creature last ended it.
int creature_instance_is_ready(Thing* creature, s32 instance);

using PlayerInstanceRoutine = void (*)(Player* player);

// A row of the player instance table.
struct PlayerInstanceInfo {
    s32 duration;        // turns; -1 until its routine ends it or another replaces it
    s32 uninterruptible; // 1: replaced only when forced
    PlayerInstanceRoutine start;
    PlayerInstanceRoutine each_turn;
    PlayerInstanceRoutine end;
};
extern const PlayerInstanceInfo player_instances[PLAYER_INSTANCES_COUNT];

// Starts a player instance; nothing while an uninterruptible one runs and `forced` is 0.
// Instance 0 forced cancels whatever runs, without its end routine.
void set_player_instance(Player* player, s32 instance, u8 forced);
// One turn of the player's running instance.
void process_player_instance(Player* player);

// While the heart's fall runs (its spirit rises and the camera circles the heart) the
// mouse pointer shows a fixed sprite: bit HEART_FALL_FIXED_POINTER. The pointer alone
// reads it; it is this machine's, outside the record.
constexpr u8 HEART_FALL_FIXED_POINTER = 0x08;
extern u8 heart_fall_display_flags;

// The swipe graphics of the possession view: the five sprite sheets of the creature kind's
// swipe set, "data\swpe%02d.dat" and "data\swpe%02d.tab". Set 0 loads nothing and a loaded
// set stays loaded; a failed load frees everything and reports "Unable to load swipe
// graphics". 1 when the set is loaded.
int swipe_graphics_load(Thing* creature);
void swipe_graphics_free();
// The loaded swipe set (0 none) and its sheets, for the possession view.
s32 swipe_graphics_set();
constexpr int SWIPE_SHEETS = 5;
