// Spells on creatures: the spell table, the five spell slots of a creature, applying,
// refreshing, timing out and ending spells, a creature's casting, the teleport jump and the
// per-turn visuals of the active spells.
//
// A creature holds at most five spells (CreatureControl::spell_slots, spell 0 = a free slot).
// A sixth spell ends the one with the fewest turns left and takes its slot. Everything here
// runs inside the synchronised turn: the only draws are from game_seed (the teleport push and
// the heal sparkle's angle), and the visuals are effect elements of the record.
#pragma once

#include "base/types.h"

struct MapPosition;
struct Thing;

constexpr int SPELLS_COUNT = 30;
constexpr int SPELL_SLOTS_COUNT = 5;

// The spells that do more than fire their shot (the others are numbered 1..29 without names).
enum SpellKind : u8 {
    SplK_NONE = 0,
    SplK_FREEZE = 3,
    SplK_ARMOUR = 4,
    SplK_REBOUND = 6,
    SplK_HEAL = 7,
    SplK_INVISIBILITY = 9,
    SplK_TELEPORT = 10,
    SplK_SPEED = 11,
    SplK_SLOW = 12,
    SplK_PUSH_AWAY = 18,
    SplK_FLIGHT = 20,
    SplK_SIGHT = 21,
    SplK_AREA_BLAST = 24,
    SplK_DISEASE = 26,
    SplK_CHICKEN = 27,
};

// A row of the spell table (rows 0 and 25 are empty).
struct SpellInfo {
    u8 at_target; // cast by an instance with a target: fired at that target
    u8 shot_kind; // 0 none
    u8 on_self;   // applied to the caster
    u8 effect_kind;
    u16 picture;
    u16 sample;
    s32 blast_radius; // map units
    s32 blast_damage;
    u8 blast_hit_type;
};
extern const SpellInfo spell_info[SPELLS_COUNT];

// Casting by a creature's instance (level 1 from the instances): teleport keeps the target
// subtile as its destination; a spell with a shot fires it straight ahead, one cast on the
// caster applies it at level 8; then the spell's effect and blast, if any.
void creature_cast_spell(Thing* caster, s32 spell, s32 level, s32 stl_x, s32 stl_y);
// Fires the spell's shot at the target thing (nothing for a spell without a shot).
void creature_cast_spell_at_target(Thing* caster, Thing* target, s32 spell, s32 level);

// Applies the spell at the power level 0..8 (a level outside is held to it), or refreshes it
// when the creature has it already. Heal takes no slot; a spell that finds no slot (the
// creature has no control record) is not applied. Spells without a lasting effect do nothing.
void spell_apply_to_thing(Thing* creature, s32 spell, s32 level);
// Applies the spell to every creature of the player's creature list.
void spell_apply_to_players_creatures(s32 player, s32 spell, s32 level);
// Ends the spell at once, undoing what it set; nothing when the creature does not have it.
void spell_terminate_on_thing(Thing* creature, s32 spell);
// Deletes the three objects circling the creature for its armour or its disease (those that
// still circle it) and clears their numbers; the spell itself is left as it is.
void spell_delete_orbiters(Thing* creature, s32 spell);
// Turns left of the spell on the creature; 0 with "NO SPELL OF TYPE ON THING" when it does
// not have it.
s32 spell_time_left_on_thing(const Thing* creature, s32 spell);
// Turns left of the spell on the thing; 0 when it has none or no control record.
s32 thing_affected_by_spell(const Thing* thing, s32 spell);

// Every turn, from the creature update: the slots count down (the teleport jumps at half its
// time, a spell at 0 ends), then the slap wears off.
void spells_update_creature(Thing* creature);
// Every turn: the effect elements shown around a creature for its active spells and its
// arrival; an arriving or teleporting creature spins.
void spell_visuals_update(Thing* creature);
// Every turn while the heal display runs: the heal sparkle and its countdown.
void spell_heal_visual_update(Thing* creature);

// Where a teleport takes the creature: the subtile it was cast at when it fits there, else its
// lair, else its owner's heart, else where it stands ("Could not find teleport destination for
// creature"). Returns 1 when a destination other than its own place was found.
int spell_find_teleport_destination(const Thing* creature, MapPosition* out);
