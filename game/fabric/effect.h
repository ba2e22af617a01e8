// Effects, effect elements and effect generators.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

constexpr int EFFECT_ELEMENT_KINDS_COUNT = 95;
constexpr int EFFECT_GENERATOR_KINDS_COUNT = 16;

// One row per effect element kind.
struct EffectElementKindInfo {
    s16 graphic; // -1 none
    u16 size_min;
    u16 size_max;
    u16 speed_min;
    u16 speed_max;
    u8 drawing_mode;
    u8 draw_flag_02;
    u8 draw_mode; // two-bit draw mode
    u8 draw_flag_40;
    u8 fall_acceleration;
    u8 floor_decay;
    u8 air_decay;
    u8 pushable; // movement flag 0x10
    s16 lifetime_min;
    s16 lifetime_max;
    u8 grows;
    u8 grows_and_shrinks;
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    s16 replacement_kind;
    u8 animate_on_floor;
    u8 floor_check;
    s16 trail_kind;
    u16 trail_interval;
    u8 move_type;
    u8 rotation_type;
};
extern EffectElementKindInfo effect_element_kind_info[EFFECT_ELEMENT_KINDS_COUNT];

// One row per effect generator kind.
struct EffectGeneratorKindInfo {
    s16 element_kind;
    u16 interval;
    u16 count;
};
extern EffectGeneratorKindInfo effect_generator_kind_info[EFFECT_GENERATOR_KINDS_COUNT];

Thing* create_effect(const MapPosition* pos, s32 effect_kind, s32 owner);
void create_effects_in_thing_volume(Thing* thing, s32 effect_kind);
void create_straight_element_line(const MapPosition* from, const MapPosition* to, s32 step, s32 element_kind);
void create_jagged_element_line(const MapPosition* from, const MapPosition* to, s32 step, s32 element_kind);
s32 effect_update(Thing* effect);
s32 effect_generator_update(Thing* generator);
void explosion_affecting_area(Thing* parent, const MapPosition* pos, s32 radius, s32 damage, s32 hit_type);
// The falling pieces of a column of earth (or of a gold seam) that is dug out, on the subtile
// up to the height in cubes, for the player.
void create_column_crumble_effects(s32 stl_x, s32 stl_y, s32 height, s32 player);
void create_gold_column_crumble_effects(s32 stl_x, s32 stl_y, s32 height, s32 player);
