// Least form until the spell module lands: the spell table is kept exactly; casting does
// nothing yet.
#include "game/fabric/spell.h"

const SpellInfo spell_info[SPELLS_COUNT] = {
    // at target, shot, on self, effect, picture, sample, blast radius, damage, hit type
    {0, 0, 0, 0, 0, 0, 0, 0, 0},         // 0
    {1, 1, 0, 0, 5, 0, 0, 0, 0},         // 1
    {1, 2, 0, 0, 6, 0, 0, 0, 0},         // 2
    {1, 3, 0, 0, 7, 0, 0, 0, 0},         // 3 freeze
    {0, 0, 1, 0, 8, 37, 0, 0, 0},        // 4 armour
    {1, 4, 0, 0, 9, 0, 0, 0, 0},         // 5
    {0, 0, 1, 0, 10, 37, 0, 0, 0},       // 6 rebound
    {0, 0, 1, 0, 11, 37, 0, 0, 0},       // 7 heal
    {1, 5, 0, 0, 12, 0, 0, 0, 0},        // 8
    {0, 0, 1, 0, 13, 37, 0, 0, 0},       // 9 invisibility
    {0, 0, 1, 0, 14, 0, 0, 0, 0},        // 10 teleport
    {0, 0, 1, 0, 15, 38, 0, 0, 0},       // 11 speed
    {1, 10, 0, 0, 16, 0, 0, 0, 0},       // 12 slow
    {1, 12, 0, 0, 17, 0, 0, 0, 0},       // 13
    {0, 0, 1, 0, 18, 0, 0, 0, 0},        // 14
    {1, 9, 0, 0, 19, 0, 0, 0, 0},        // 15
    {1, 6, 0, 0, 20, 0, 0, 0, 0},        // 16
    {1, 7, 0, 0, 21, 0, 0, 0, 0},        // 17
    {0, 8, 0, 0, 22, 0, 0, 0, 0},        // 18 push away
    {0, 0, 1, 0, 23, 0, 0, 0, 0},        // 19
    {0, 0, 1, 0, 24, 37, 0, 0, 0},       // 20 flight
    {0, 0, 1, 0, 25, 37, 0, 0, 0},       // 21 sight
    {0, 11, 0, 0, 26, 0, 0, 0, 0},       // 22
    {1, 13, 0, 0, 27, 0, 0, 0, 0},       // 23
    {0, 0, 0, 14, 28, 0, 2048, 4000, 4}, // 24 area blast
    {0, 0, 0, 0, 0, 0, 0, 0, 0},         // 25
    {1, 26, 0, 0, 41, 0, 0, 0, 0},       // 26 disease
    {1, 27, 0, 0, 42, 0, 0, 0, 0},       // 27 chicken
    {1, 28, 0, 0, 43, 0, 0, 0, 0},       // 28
    {1, 25, 0, 0, 40, 0, 0, 0, 0},       // 29
};

void creature_cast_spell(Thing* /*caster*/, s32 /*spell*/, s32 /*level*/, s32 /*stl_x*/, s32 /*stl_y*/) {}
void creature_cast_spell_at_target(Thing* /*caster*/, Thing* /*target*/, s32 /*spell*/, s32 /*level*/) {}

void spell_apply_to_thing(Thing* /*creature*/, s32 /*spell_kind*/, s32 /*level*/) {}
void spell_visuals_update(Thing* /*creature*/) {}
void spell_heal_visual_update(Thing* /*creature*/) {}
void spells_update_creature(Thing* /*creature*/) {}
