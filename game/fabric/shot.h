// Shots, the things of class 2: missiles, melee strikes, lightning, the digging strike of
// workers, boulders, the alarm and the invisible carriers of some spells. One table of 30
// kinds drives them. shot_fire creates them; each turn the game core's shot update runs
// the kind's own behaviour and hands the shot to the mover, which calls back
// shot_hit_thing for the first thing in the way that the hit type allows and
// shot_hit_wall (shot_hit_wall_aimed for a level-aimed shot) when it meets the map.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;
struct MovePosition;

constexpr int SHOT_KINDS_COUNT = 30;

// One row per shot kind. The creature table's SHOT rows overwrite health, damage and speed
// at start-up.
struct ShotKindInfo {
    u16 health;           // start health; with life_counts_down the lifetime in turns
    u16 damage;           // damage of a hit
    u16 speed;            // launch speed, map units a turn
    u8 byte_33;           // copied into the shot's byte 33, not read
    u8 bounce_factor;     // non-zero: bounces off walls, else slides
    u8 fall_acceleration; // also the push factor of its hits
    u8 floor_decay;
    u8 air_decay;
    s16 graphic; // animation (0: nothing drawn)
    u16 sprite_size;
    u8 not_drawn;    // draw flag 0x01
    u8 draw_flag_02; // draw flag 0x02
    u8 draw_mode;    // two-bit draw layer
    u16 footprint;
    u16 height;
    u16 light_size; // its own dynamic light (none when 0)
    u8 light_intensity;
    u8 light_flicker;
    u16 flight_sample; // kept playing while it flies
    u8 life_counts_down;
    u8 move_flag_8;  // movement flag 0x08
    u8 ends_on_hit;  // deleted after hitting a thing
    u16 fire_sample; // played on the shooter: first + a local draw modulo the count
    u8 fire_sample_count;
    u16 flight_sample_mode;
    s16 hit_sample; // played on a creature or object it hits
    u8 hurt_turns;  // hit reaction turns given to a creature hit that has none
    u16 spell;      // spell applied to a creature hit, at the shooter's level
    u8 drains_life; // the shooter regains half the damage
    u8 passes_things;
    u8 not_reflected;
    u8 pushes;
    u16 wall_effect; // rock or earth: effect, sample first and count, whether it ends
    u16 wall_sample;
    u8 wall_sample_count;
    u8 wall_ends;
    u16 door_effect; // the same on a door
    u16 door_sample;
    u8 door_sample_count;
    u8 door_ends;
    u16 water_effect; // the same on water (floor or ceiling only)
    u16 water_sample;
    u8 water_ends;
    u16 lava_effect; // the same on lava (floor or ceiling only)
    u16 lava_sample;
    u8 lava_ends;
    u16 explosion_radius; // subtiles; when the shot ends on the map
    u16 explosion_damage;
    u16 pierce_loss;    // non-zero: loses health per creature hit
    u8 aimed;           // flies level at the target's middle, hits by a skill roll
    u8 damages_walls;   // its wall hit digs
    u8 effect_hit_type; // hit type of its wall effects and explosion
    u8 recruits;
    u8 breaks_resistance;
    u8 death_flags; // passed to creature_kill for a creature it kills
    u16 experience_factor;
    u8 pushable; // pushed by shot kind 8
};
extern ShotKindInfo shot_kind_info[SHOT_KINDS_COUNT];

// The table as the game starts with it, before the creature table's SHOT rows.
const ShotKindInfo& shot_kind_default(s32 kind);
// Puts every row back to its start value (a new game reads the SHOT rows again).
void shot_kinds_reset();

// Movement flag 0x10 of a shot: aimed level at its target.
constexpr u8 TMV_SHOT_LEVEL_AIMED = 0x10;

// Fires a shot of the kind from the creature (at the target, or along its facing and
// pitch without one) with the hit type that decides what it may hit; level is the level
// of the lightning kinds. The last shot made, or null when none could be made.
Thing* shot_fire(Thing* firing, Thing* target, s32 shot_kind, s32 level, s32 hit_type);
// The shooter: the shot's parent when that is another thing in use, else null.
Thing* shot_shooter_of(const Thing* shot);

// The mover's calls: 1 when the shot stops at the thing (the move ends there), 0 when it
// flies on.
s32 shot_hit_thing(Thing* shot, Thing* target, const MapPosition* reached);
// The shot meets the map at the proposed position (which a bounce or slide may change):
// 1 when the shot was deleted.
s32 shot_hit_wall(Thing* shot, MovePosition* proposed);
s32 shot_hit_wall_aimed(Thing* shot, MovePosition* proposed);

// Hit tests by hit type (the shooter may be null).
int hit_test_creature_or_object(const Thing* shooter, const Thing* thing);      // 1
int hit_test_creature(const Thing* shooter, const Thing* thing);                // 2
int hit_test_enemy_creature_or_heart(const Thing* shooter, const Thing* thing); // 3
int hit_test_enemy_creature(const Thing* shooter, const Thing* thing);          // 4
// Every hit type: 1..4 as above, 7 a dungeon heart of another owner, 8 nothing; any other
// reports "Thing has no hit thing type" and matches nothing.
int thing_matches_hit_type(const Thing* hitter, s32 hit_type, const Thing* thing);
// The mover's candidate filter: the shooter's hit test for hit type p1.
int shot_hit_filter(const Thing* candidate, const Thing* shooter, s32 hit_type, s32 unused);

// The shooter's damage for the aimed kinds: its kind's strength + 35% a level, doubled by
// a luck draw, at most 256.
s32 shooter_damage(const Thing* shooter);
// Strength against the target's defence: the shot's damage on a hit, else 0 (one draw).
s32 shot_aimed_hit_roll(const Thing* shot, const Thing* target);
// The experience a creature shooter gains for a hit on the target.
void shot_hit_experience(Thing* shooter, const Thing* target, s32 shot_kind);

// Per-turn routines of the kinds (the game core's shot update calls them).
void shot_alarm_call_creatures(Thing* shot);
s32 shot_boulder_update(Thing* shot);
void shot_find_zap_target(Thing* shot);
void shot_lightning_strike_bolts(Thing* shot);
void shot_lightning_zap_update(Thing* shot);
void shot_null_update(Thing* shot);
void shot_push_things_away(Thing* shot);
