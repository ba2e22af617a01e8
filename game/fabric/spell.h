// Spells on creatures.
#pragma once

#include "base/types.h"

struct Thing;

constexpr int SPELLS_COUNT = 30;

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

// Casting by a creature's instance: straight ahead or on itself towards the target subtile,
// or at a target thing.
void creature_cast_spell(Thing* caster, s32 spell, s32 level, s32 stl_x, s32 stl_y);
void creature_cast_spell_at_target(Thing* caster, Thing* target, s32 spell, s32 level);

void spell_apply_to_thing(Thing* creature, s32 spell_kind, s32 level);
void spell_visuals_update(Thing* creature);
void spell_heal_visual_update(Thing* creature);
void spells_update_creature(Thing* creature);
