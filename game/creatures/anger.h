// Creature anger. A creature whose kind has an anger threshold keeps four anger levels
// (pay, hunger, lair and sleep, annoyance), each 0..65534. Any level at the threshold makes
// it angry, at twice the threshold very angry; its dungeon counts its angry creatures
// (CREATURES_ANNOYED). Levels change only through creature_change_anger and
// creature_set_anger_level, and not at all while the game record's anger_off is set.
//
// An angry creature of a keeper sulks in its lair, prays in the temple or goes to sleep; a
// very angry one takes up an anger job of its kind's mask: fighting its fellows,
// vandalising a room, leaving, stealing gold, damaging walls, roaming, deserting with a
// band or defecting to another keeper. The jobs' states (59, 112, 113, 114, 117, 118, 119
// and 131) have their routines here.
#pragma once

#include "base/types.h"

struct Thing;
struct CreatureStats;

// Anger kinds (the index into anger_levels is the kind - 1).
enum AngerKind : u8 {
    ANGER_PAY = 1,
    ANGER_HUNGER = 2,
    ANGER_LAIR = 3,
    ANGER_ANNOYANCE = 4,
};
constexpr int ANGER_KINDS_COUNT = 4;
// The highest anger level stored.
constexpr s32 ANGER_LEVEL_MAX = 65534;

// CreatureControl::anger_flags.
enum : u8 {
    CAF_ANGRY = 0x01,      // a level at the threshold
    CAF_VERY_ANGRY = 0x02, // a level at twice the threshold
};

// CreatureStats::anger_jobs: the anger jobs a kind takes up, one bit each.
enum : u8 {
    AngerJob_FIGHT_FELLOWS = 0x01,
    AngerJob_VANDALISE_ROOM = 0x02,
    AngerJob_LEAVE = 0x04,
    AngerJob_STEAL_GOLD = 0x08,
    AngerJob_DAMAGE_WALLS = 0x10,
    AngerJob_ROAM = 0x20,
    AngerJob_DESERT_WITH_BAND = 0x40,
    AngerJob_DEFECT = 0x80,
};

// The common entry: a negative amount lowers the kind by its size (lowering annoyance also
// lowers pay, lair and hunger by an eighth of it); a positive one raises the kind (and, for
// the other kinds, annoyance by an eighth of it) unless the creature has a combat role or
// its anger does not rise (CSF_NO_ANGER_RISE). Nothing for a kind without a threshold.
void creature_change_anger(Thing* creature, s32 amount, AngerKind kind);
// Changes the four kinds (annoyance, pay, lair, hunger) by the amount, without the
// knock-on and whatever the creature does.
void creature_change_all_anger(Thing* creature, s32 amount);
// Stores the level (held within 0..65534), recomputes anger_flags and keeps the dungeon's
// count of annoyed creatures, raising event 16 when the creature has just become angry.
// Nothing while anger is off or for a kind without a threshold.
void creature_set_anger_level(Thing* creature, s32 level, AngerKind kind);
// Sets all four levels to the level (0 in every use: death, pay, defection, conversions).
void creature_clear_anger(Thing* creature, s32 level);
// Makes a creature that is not angry angry of the kind (its level at the threshold): 1 when
// it did so, 0 when the creature was angry already or its kind never gets angry.
int creature_make_angry(Thing* creature, AngerKind kind);
// creature_make_angry with annoyance on every creature of the player's creature list.
void dungeon_make_creatures_angry(s32 player);

int creature_is_angry(const Thing* creature);
int creature_is_very_angry(const Thing* creature);
// The kind (1..4) of the highest level (the first on a tie) of an angry creature when that
// level is at the threshold; 0 otherwise.
s32 creature_main_anger_kind(const Thing* creature);
// For the creature panel: the kind of the highest level (the first on a tie) and that level
// as 0..256 of twice the threshold. 1 when a level was found; 0, and 0 and 0 written, when
// the kind has no threshold or every level is 0.
int creature_anger_for_gui(const Thing* creature, s32* out_kind, s32* out_level);
// Whether the creature may act on its anger now: not while its anger does not rise, its
// owner's POWER_OBEY is on, it is a chicken, held, off the map or possessed by its owner.
int creature_can_act_on_anger(const Thing* creature);
// The per-turn anger decision of the needs step: an angry creature that may act on it
// announces its mood, takes up an anger job when very angry, seeks the temple or goes to
// its lair. 1 when it changed the creature's state.
int anger_decision(Thing* creature, const CreatureStats& stats);
// 1 when the distance (map units) is within the kind's vision range (subtiles).
int creature_can_see_distance(const Thing* creature, s32 distance);
// Tries the anger jobs of the mask (bits above 0x80 name no job) from a start drawn from
// game_seed: the bit of the job that started, 0 when none did.
u8 creature_choose_anger_job(Thing* creature, s32 jobs_mask);

// The anger jobs' states (rows of the creature state table).
s16 process_picking_fight_with_fellows(Thing* creature); // 59
s16 process_seeking_gold_hoard(Thing* creature);         // 112 and 131
s16 process_vandalising_room(Thing* creature);           // 113
s16 process_stealing_gold(Thing* creature);              // 114
s16 process_damaging_wall(Thing* creature);              // 117
s16 process_seeking_wall_to_damage(Thing* creature);     // 118
s16 process_gathering_deserters(Thing* creature);        // 119
// Move checks while walking toward those states.
s16 check_picking_fight_with_fellows(Thing* creature); // 59
s16 check_anger_job_door(Thing* creature);             // 112, 113, 114 and 135
s16 check_seeking_wall_to_damage(Thing* creature);     // 118
s16 check_gathering_deserters(Thing* creature);        // 119
