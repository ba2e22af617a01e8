// Least form until the effect module lands.
#include "game/fabric/effect.h"

EffectElementKindInfo effect_element_kind_info[EFFECT_ELEMENT_KINDS_COUNT];
EffectGeneratorKindInfo effect_generator_kind_info[EFFECT_GENERATOR_KINDS_COUNT];

Thing* create_effect(const MapPosition* /*pos*/, s32 /*effect_kind*/, s32 /*owner*/) {
    return nullptr;
}
void create_effects_in_thing_volume(Thing* /*thing*/, s32 /*effect_kind*/) {}
void create_straight_element_line(const MapPosition* /*from*/, const MapPosition* /*to*/, s32 /*step*/,
                                  s32 /*element_kind*/) {}
void create_jagged_element_line(const MapPosition* /*from*/, const MapPosition* /*to*/, s32 /*step*/,
                                s32 /*element_kind*/) {}
s32 effect_update(Thing* /*effect*/) {
    return 0;
}
s32 effect_generator_update(Thing* /*generator*/) {
    return 0;
}
void explosion_affecting_area(Thing* /*parent*/, const MapPosition* /*pos*/, s32 /*radius*/, s32 /*damage*/,
                              s32 /*hit_type*/) {}
void create_column_crumble_effects(s32 /*stl_x*/, s32 /*stl_y*/, s32 /*height*/, s32 /*player*/) {}
void create_gold_column_crumble_effects(s32 /*stl_x*/, s32 /*stl_y*/, s32 /*height*/, s32 /*player*/) {}
