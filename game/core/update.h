// One game turn of the world: the fixed order of every part of the simulation (the
// order is part of the lockstep contract), the thing pass with the sync checksum, and
// the per-class thing updates (update_thing.cpp).
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"
#include "game/core/structs.h"
#include "game/core/thing.h"

struct Player;

// ---- The turn ---------------------------------------------------------------------------

// Advances the world by one game turn; the game loop calls it once a turn after the
// local input was written into the local packet.
void game_turn_update();
// The thing pass: every thing class by class, and the local packet's checksum.
void update_things();
// The second creature pass: the grouped creatures.
void update_grouped_creatures();
// Places a player's first-person camera at its controlled thing.
void first_person_camera_update(Player* player);

// Outside the record: the animated textures' frame, the phases of the ambient object
// sounds and of the footsteps, the footstep creatures, and whether things carry their
// lights this pass.
extern u32 texture_anim_phase;
extern u32 object_sound_phase;
extern u32 footstep_phase;
extern u16 footstep_creatures[3];
extern u8 lights_follow_things;
// Resets the turn-local state above (level start).
void turn_update_reset();

// Whether the bonus countdown plays its sample with R turns left.
bool bonus_countdown_sounds(s32 turns_left);

// The cave-in power's row of the power statistics.
constexpr s32 MAGIC_ROW_CAVE_IN = 7;

// ---- The creature statistics the thing update reads (byte offsets in CreatureStats) -----

constexpr u32 CREATURE_STATS_LAVA_DAMAGE = offsetof(CreatureStats, lava_damage);          // u8
constexpr u32 CREATURE_STATS_GOLD_HOLD = offsetof(CreatureStats, gold_hold);              // u16
constexpr u32 CREATURE_STATS_TURN_SPEED = offsetof(CreatureStats, turn_rate);            // u16
constexpr u32 CREATURE_STATS_EYE_HEIGHT = offsetof(CreatureStats, eye_height);            // u16
constexpr u32 CREATURE_STATS_ANNOY_OWN_BODY = offsetof(CreatureStats, AngerOwnBody);     // s16
constexpr u32 CREATURE_STATS_ANNOY_OTHER_BODY = offsetof(CreatureStats, AngerOtherBody); // s16
constexpr u32 CREATURE_STATS_GOLD_PICKUP_ANGER = offsetof(CreatureStats, pay_anger);  // s16
constexpr u32 CREATURE_STATS_BLEEDS = offsetof(CreatureStats, Bleeds);                   // u8
u8 creature_stat_u8(u32 kind, u32 offset);
u16 creature_stat_u16(u32 kind, u32 offset);
s16 creature_stat_s16(u32 kind, u32 offset);

// ---- Per-class thing updates (update_thing.cpp) -------------------------------------------

using ThingUpdateRoutine = s32 (*)(Thing* thing);
extern ThingUpdateRoutine thing_update_by_class[THING_CLASSES_COUNT];

// 1 after a full update, 0 when the class has no routine or it gave a negative result.
s32 update_thing(Thing* thing);
void thing_update_animation(Thing* thing);

s32 creature_update(Thing* creature);
s32 shot_update(Thing* shot);
s32 object_update(Thing* object);
s32 effect_element_update(Thing* element);
s32 dead_creature_update(Thing* body);
s32 trap_thing_update(Thing* trap);
void cave_in_update(Thing* cave_in);
void ambient_sound_update(Thing* sound);

s32 creature_state_step(Thing* creature);
void creature_disease_update(Thing* creature);
void dungeon_creature_tallies_add(Thing* creature);

// Palette numbers the thing update asks for (the palette code knows them).
constexpr u32 PLAYER_PALETTE_MAIN = 1;
constexpr u32 PLAYER_PALETTE_BLUE = 2;
constexpr u32 PLAYER_PALETTE_LIGHTNING = 3;
constexpr u32 PLAYER_PALETTE_DOG = 4;     // the tinted palette of eye lens 13
constexpr u32 PLAYER_PALETTE_VAMPIRE = 5; // the tinted palette of eye lens 14

// The effect kind of each owner's armageddon jump (by player number, the neutral last).
extern u8 armageddon_effect_kinds[6];
// Where armageddon gathers the creatures (kept in the record's armageddon state bytes).
MapPosition armageddon_target();
void armageddon_target_set(const MapPosition& pos);

// The ceiling height of a subtile's map element (its ceiling bits, cubes x 256); a
// subtile outside the map counts as the nearest one inside.
s32 subtile_ceiling_height(s32 stl_x, s32 stl_y);
