// Effects, effect elements and effect generators.
//
// Effects (class 6) are short-lived emitters: they spawn effect elements, may light their
// surroundings and hurt the creatures around them, and end after their lifetime. Effect
// elements (class 3) are the particles: sparks, smoke, blood, lightning segments, floating
// figures. Effect generators (class 7) are emitters placed in the level that make bursts of
// elements at random points around them while a keeper's camera is near. The per-turn
// routines of several shot kinds that draw elements or call creatures live here too.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

constexpr int EFFECT_KINDS_COUNT = 70;
constexpr int EFFECT_ELEMENT_KINDS_COUNT = 95;
// Kinds 1..5; a level file naming another kind gets no generator.
constexpr int EFFECT_GENERATOR_KINDS_COUNT = 6;

// EffectKindInfo::generation_type.
enum EffectGenerationType : u8 {
    EGT_BURST = 1,
    EGT_EXPANDING_RING = 2,
    EGT_SHRINKING_RING = 3,
    EGT_PALETTE_FLASH = 4,
};

// EffectKindInfo::area_action.
enum : u8 {
    EAA_DAMAGE = 1,
    EAA_SLOW = 3,
    EAA_BLAST_ONCE = 4,
};

// The light an effect kind carries: size 0 none.
struct EffectLight {
    u16 size;
    u8 intensity;
    u8 flicker;
};

// One row per effect kind (0 and 69 empty).
struct EffectKindInfo {
    s16 lifetime; // turns the effect lives
    u8 generation_type;
    s16 speed_xy_min; // launch speeds of burst elements
    s16 speed_xy_max;
    s16 speed_z_min;
    s16 speed_z_max;
    u8 element_count;    // elements a turn
    s16 start_sample;    // played when the effect is made, 0 none
    u8 element_kind_min; // 0: no elements
    u8 element_kind_max;
    u8 area_action;      // EAA_*; other values nothing
    u8 near_camera_only; // elements only while a keeper's camera is within 6144
    EffectLight effect_light;
    u8 pushable; // pushed by the push of shot kind 8
};
extern const EffectKindInfo effect_kind_info[EFFECT_KINDS_COUNT];

// One row per effect element kind. The landing reactions (rock, water, lava) are taken by
// the element mover when the element lands and its kind feels the floor.
struct EffectElementKindInfo {
    s16 graphic;  // sprite: the animation, -1 none
    u16 size_min; // size range; also the start and end size of a growing element
    u16 size_max;
    u16 speed_min; // anim speed: the animation speed range
    u16 speed_max;
    u8 drawing_mode;
    u8 draw_flag_02; // draw flag b: bit 0 to the thing's draw flag 0x02
    u8 draw_mode;    // draw layer: the two-bit draw mode
    u8 draw_flag_40;
    u8 fall_acceleration;
    u8 floor_decay;
    u8 air_decay;
    u8 pushable;      // move flag 10: movement flag 0x10, the element passes through the map
    s16 lifetime_min; // not above 0: the length of its animation
    s16 lifetime_max;
    u8 grows;             // size change 1: from size_min to size_max over the lifetime
    u8 grows_and_shrinks; // size change 2: the same at double rate
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    s16 replacement_kind; // next kind: the kind it becomes when its life ends, 0 deleted
    u8 animate_on_floor;  // keeps animating; 0: the animation stops once it rests on the floor
    u8 floor_check;       // feels the floor: notes water or lava under it, takes the landing reactions
    s16 trail_kind;       // every trail_interval turns of its age an element of trail_kind
    u16 trail_interval;
    u8 move_type;     // 1 plain, 2 drifting, 3 rising, 4 by remaining life, 5 still
    u8 rotation_type; // face travel; 1: facing and frame follow the direction of travel
    u16 rock_effect;  // on landing on rock: effect kind (0 none), sample, its argument, ends
    u16 rock_sample;
    u16 rock_sample_arg;
    u8 rock_dies;
    u16 water_effect; // the same on water
    u16 water_sample;
    u16 water_sample_arg;
    u8 water_dies;
    u16 lava_effect; // the same on lava
    u16 lava_sample;
    u16 lava_sample_arg;
    u8 lava_dies;
    u8 pushed_away; // pushed by the push of shot kind 8
};
extern EffectElementKindInfo effect_element_kind_info[EFFECT_ELEMENT_KINDS_COUNT];

// One row per effect generator kind (0 empty).
struct EffectGeneratorKindInfo {
    s32 interval_min; // turns between bursts
    s32 interval_max;
    s32 burst_count; // elements a burst
    u16 element_kind;
    u8 absolute_height; // 1: height is an absolute z
    s32 height;         // absolute z, or above the floor; -1 the ceiling
    s32 vx_min, vx_max, vy_min, vy_max, vz_min, vz_max;
    s32 sound_effect_sample;       // when not 0 each element comes with an effect 49 playing one of
    s32 sound_effect_sample_count; // these samples
    s32 element_sample;            // a sample played on each element, 0 none
};
extern const EffectGeneratorKindInfo effect_generator_kind_info[EFFECT_GENERATOR_KINDS_COUNT];

// The effect kind's row, or the empty row 0 for a kind out of the table.
const EffectKindInfo& effect_kind(s32 kind);

// An effect of the kind for the owner, or null when the thing table is full, the kind is not
// in the table or its light cannot be made ("Cannot allocate light for effect"; no effect is
// left behind). Its parent is itself, so the effect is the hitter of its area actions.
Thing* create_effect(const MapPosition* pos, s32 effect_kind, s32 owner);
// The effect kind in a keeper's own colour (claims, arrivals, lairs, Armageddon's pick-up):
// 28, 57, 58, 59 for players 0 to 3, 0 (none) for any other owner.
s32 keeper_effect_kind(s32 owner);
// That effect at the place for the owner; nothing for an owner without one.
void create_keeper_effect(const MapPosition* pos, s32 owner);
// Effects of the kind every 256 over the thing's box.
void create_effects_in_thing_volume(Thing* thing, s32 effect_kind);
// Elements of the kind every `step` along the line, for player 0.
void create_straight_element_line(const MapPosition* from, const MapPosition* to, s32 step, s32 element_kind);
// Elements of the kind every `step` along a line whose points wander by 32 a step, less and
// less as the line nears its end, so the bolt meets its target.
void create_jagged_element_line(const MapPosition* from, const MapPosition* to, s32 step, s32 element_kind);
// `count` elements of kind 9 at every step of the line, spread wider and larger along it.
void create_element_cone(const MapPosition* from, const MapPosition* to, s32 step, s32 count);
// The per-class routines of effects (class 6) and generators (class 7): 0 when the thing
// was deleted, else the mover's result or 1.
s32 effect_update(Thing* effect);
s32 effect_generator_update(Thing* generator);
// Damage and push around the position: radius in subtiles, by the hitter's (or no one's) hit
// type. A creature whose health falls below 0 is killed with the hitter as killer.
void explosion_affecting_area(Thing* parent, const MapPosition* pos, s32 radius, s32 damage, s32 hit_type);
// Action 1 (damage) or 3 (slow) on the creatures within the radius of the position that match
// the hitter's hit type, are hit by area effects and are in sight.
void effect_area_affect_creatures(Thing* hitter, const MapPosition* pos, s32 radius, s32 damage, s32 action);
// The blast of an effect on its creation turn: 150 within 640, falling to 0 at 1280.
void effect_blast_area_once(Thing* effect, Thing* hitter, const MapPosition* pos);
// The falling pieces of a column of earth (or of a gold seam) that is dug out, on the subtile
// up to the height in cubes, for the player.
void create_column_crumble_effects(s32 stl_x, s32 stl_y, s32 height, s32 player);
void create_gold_column_crumble_effects(s32 stl_x, s32 stl_y, s32 height, s32 player);
// The landing of an element on the proposed subtile (the mover's call when the vertical
// axis is blocked): the kind's reaction to rock, water or lava.
void effect_element_land(Thing* element, s32 stl_x, s32 stl_y);
