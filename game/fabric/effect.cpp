// Effects, effect elements and effect generators: the three kind tables, creation, the
// per-turn updates, explosions and area actions, the lines and volumes of elements other
// parts draw, and the per-turn routines of the shot kinds that draw lightning, call creatures
// to an alarm or push things away.
#include "game/fabric/effect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/shot.h"
#include "game/fabric/spell.h"
#include "game/interface/frontend.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "library/general/palette.h"

// lifetime, generation, speed xy min and max, speed z min and max, elements a turn, start
// sample, element kinds, area action, near the camera only, light (size, intensity,
// flicker), pushable.
const EffectKindInfo effect_kind_info[EFFECT_KINDS_COUNT] = {
    {},                                                                  // 0
    {1, 1, 32, 32, -32, 32, 1, 47, 1, 1, 0, 1, {512, 45, 1}, 1},         // 1
    {5, 1, 32, 32, -64, 64, 5, 47, 1, 1, 0, 1, {1024, 45, 1}, 1},        // 2
    {10, 1, 128, 128, -128, 128, 10, 47, 1, 1, 0, 1, {2048, 45, 1}, 1},  // 3
    {10, 1, 172, 172, -172, 172, 6, 47, 1, 1, 0, 1, {2560, 45, 1}, 1},   // 4
    {20, 1, 256, 256, -256, 256, 10, 47, 1, 1, 0, 1, {2560, 45, 1}, 1},  // 5
    {1, 1, 32, 32, -96, 96, 2, 0, 84, 84, 0, 1, {0, 0, 0}, 1},           // 6
    {2, 1, 32, 32, -96, 96, 2, 0, 84, 84, 0, 1, {0, 0, 0}, 1},           // 7
    {2, 1, 64, 64, -96, 96, 4, 0, 84, 84, 0, 1, {0, 0, 0}, 1},           // 8
    {3, 1, 96, 96, -96, 96, 4, 0, 84, 84, 0, 1, {0, 0, 0}, 1},           // 9
    {4, 1, 96, 96, -96, 96, 5, 0, 84, 84, 0, 1, {0, 0, 0}, 1},           // 10
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 1, 1, {0, 0, 0}, 1},           // 11
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 1, 1, {0, 0, 0}, 1},           // 12
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 1, 1, {0, 0, 0}, 1},           // 13
    {10, 1, 100, 100, 1, 1, 20, 178, 10, 10, 4, 1, {2560, 52, 0}, 1},    // 14
    {1, 1, 1, 1, 1, 1, 1, 0, 11, 11, 0, 1, {0, 0, 0}, 1},                // 15
    {40, 1, 64, 64, -64, 64, 2, 52, 21, 21, 0, 1, {0, 0, 0}, 1},         // 16
    {40, 1, 64, 64, -64, 64, 2, 52, 21, 21, 0, 1, {0, 0, 0}, 1},         // 17
    {40, 1, 64, 64, -64, 64, 2, 52, 21, 21, 0, 1, {0, 0, 0}, 1},         // 18
    {1, 1, 1, 1, 1, 1, 1, 0, 22, 22, 0, 1, {0, 0, 0}, 1},                // 19
    {1, 1, 1, 1, 1, 1, 1, 0, 22, 22, 0, 1, {0, 0, 0}, 1},                // 20
    {1, 1, 1, 1, 1, 1, 1, 0, 22, 22, 0, 1, {0, 0, 0}, 1},                // 21
    {1, 1, 32, 32, -96, 96, 1, 0, 24, 24, 0, 1, {0, 0, 0}, 1},           // 22
    {2, 1, 64, 64, -96, 96, 4, 0, 24, 24, 0, 1, {0, 0, 0}, 1},           // 23
    {3, 1, 128, 128, -96, 96, 4, 0, 24, 24, 0, 1, {0, 0, 0}, 1},         // 24
    {2, 1, 64, 64, -96, 96, 2, 0, 26, 26, 0, 1, {0, 0, 0}, 1},           // 25
    {2, 1, 64, 64, -96, 96, 1, 0, 27, 28, 0, 1, {0, 0, 0}, 1},           // 26
    {3, 1, 64, 64, -96, 96, 10, 0, 26, 28, 0, 1, {0, 0, 0}, 1},          // 27
    {4, 1, 16, 16, -32, 64, 3, 0, 75, 75, 0, 1, {0, 0, 0}, 1},           // 28
    {1, 1, 1, 1, 1, 1, 1, 0, 40, 40, 0, 1, {0, 0, 0}, 1},                // 29
    {80, 2, 1, 1, 1, 1, 1, 0, 21, 21, 0, 0, {0, 0, 0}, 1},               // 30
    {8, 1, 64, 64, -64, 64, 1, 0, 47, 47, 0, 1, {0, 0, 0}, 1},           // 31
    {2, 1, 64, 64, -96, 96, 2, 0, 49, 49, 0, 1, {0, 0, 0}, 1},           // 32
    {2, 1, 64, 64, -96, 96, 1, 0, 49, 51, 0, 1, {0, 0, 0}, 1},           // 33
    {3, 1, 64, 64, -96, 96, 10, 0, 50, 51, 0, 1, {0, 0, 0}, 1},          // 34
    {8, 1, 16, 16, -16, 16, 1, 0, 29, 29, 0, 1, {0, 0, 0}, 0},           // 35
    {32, 1, 32, 32, -32, 32, 2, 0, 26, 28, 0, 1, {0, 0, 0}, 0},          // 36
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 2, 1, {0, 0, 0}, 1},           // 37
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 2, 1, {0, 0, 0}, 1},           // 38
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 2, 1, {0, 0, 0}, 1},           // 39
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 3, 1, {0, 0, 0}, 0},           // 40
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 3, 1, {0, 0, 0}, 0},           // 41
    {40, 1, 44, 44, -32, 32, 2, 52, 7, 7, 3, 1, {0, 0, 0}, 0},           // 42
    {16, 1, 128, 128, -128, 128, 2, 47, 26, 32, 0, 1, {2560, 45, 1}, 0}, // 43
    {1, 1, 64, 64, -128, 128, 4, 0, 53, 53, 0, 1, {0, 0, 0}, 0},         // 44
    {16, 1, 96, 96, -96, 96, 4, 47, 39, 39, 1, 1, {2560, 45, 1}, 1},     // 45
    {5, 1, 64, 64, -64, 64, 4, 39, 75, 75, 0, 1, {768, 20, 1}, 1},       // 46
    {60, 3, 1, 1, 1, 1, 2, 54, 55, 58, 0, 1, {0, 0, 0}, 1},              // 47
    {20, 4, 1, 1, 1, 1, 1, 47, 0, 0, 0, 1, {0, 0, 0}, 1},                // 48
    {50, 4, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, {0, 0, 0}, 0},                 // 49
    {10, 1, 128, 128, -128, 128, 10, 47, 1, 1, 0, 1, {4096, 50, 1}, 1},  // 50
    {1, 1, 1, 1, 1, 1, 1, 112, 61, 61, 0, 1, {0, 0, 0}, 1},              // 51
    {5, 1, 128, 128, -128, 128, 5, 47, 1, 1, 0, 1, {2048, 45, 1}, 1},    // 52
    {96, 1, 256, 256, -256, 256, 1, 160, 63, 74, 0, 1, {0, 0, 0}, 0},    // 53
    {8, 1, 64, 64, -64, 64, 1, 159, 63, 66, 0, 1, {0, 0, 0}, 0},         // 54
    {8, 1, 64, 64, -64, 64, 1, 159, 67, 70, 0, 1, {0, 0, 0}, 0},         // 55
    {8, 1, 64, 64, -64, 64, 1, 159, 71, 74, 0, 1, {0, 0, 0}, 0},         // 56
    {4, 1, 16, 16, -32, 64, 3, 0, 76, 76, 0, 1, {0, 0, 0}, 1},           // 57
    {4, 1, 16, 16, -32, 64, 3, 0, 77, 77, 0, 1, {0, 0, 0}, 1},           // 58
    {4, 1, 16, 16, -32, 64, 3, 0, 78, 78, 0, 1, {0, 0, 0}, 1},           // 59
    {4, 1, 16, 16, -32, 64, 3, 0, 54, 54, 0, 1, {0, 0, 0}, 1},           // 60
    {4, 1, 16, 16, -32, 64, 3, 0, 79, 79, 0, 1, {0, 0, 0}, 1},           // 61
    {4, 1, 16, 16, -32, 64, 3, 0, 80, 80, 0, 1, {0, 0, 0}, 1},           // 62
    {4, 1, 16, 16, -32, 64, 3, 0, 81, 81, 0, 1, {0, 0, 0}, 1},           // 63
    {4, 1, 16, 16, -32, 64, 3, 0, 82, 82, 0, 1, {0, 0, 0}, 1},           // 64
    {1, 1, 32, 32, 100, 100, 2, 0, 84, 84, 0, 1, {0, 0, 0}, 1},          // 65
    {1, 1, 1, 1, 1, 1, 2, 0, 85, 85, 0, 1, {0, 0, 0}, 1},                // 66
    {4, 1, 16, 16, -32, 64, 3, 0, 75, 78, 0, 1, {0, 0, 0}, 1},           // 67
    {10, 1, 20, 150, -80, 80, 20, 36, 27, 29, 29, 1, {2560, 52, 0}, 1},  // 68
    {},                                                                  // 69
};

namespace {

// Sprites of the elements: tokens of the built-in sprite set (graphics 880..980) and its
// two flames.
constexpr s16 SPR_SPARK = 900, SPR_SPARK_HOT = 901, SPR_SMOKE = 902, SPR_GAS = 903, SPR_DUST = 904;
constexpr s16 SPR_BLOOD = 905, SPR_DEBRIS = 906, SPR_ROCK = 907, SPR_GOLD_PIECE = 908, SPR_SPLASH = 909;
constexpr s16 SPR_FLASH = 910, SPR_SWIRL = 911, SPR_FIGURE = 912, SPR_MARK = 913, SPR_BOLT = 914;
constexpr s16 SPR_RING = 915, SPR_DRAIN = 916, SPR_DRIP = 917, SPR_BUBBLE = 918, SPR_MOTE = 919;
constexpr s16 SPR_PRINT = 920, SPR_FEATHER = 921, SPR_ICE = 922, SPR_SPARKLE = 923, SPR_FRAGMENT = 924;
constexpr s16 SPR_FLAME_LARGE = 112, SPR_FLAME_SMALL = 113;

constexpr u16 FX_SAMPLE_SPLASH = 37; // an element falling into water

// Not drawn, still, gone after a turn.
constexpr EffectElementKindInfo elem_none() {
    EffectElementKindInfo e{};
    e.graphic = -1;
    e.lifetime_min = 1;
    e.lifetime_max = 1;
    e.move_type = 5;
    e.animate_on_floor = 1;
    return e;
}

// Common start of the element builders below. Value-initialisation sets each field to zero, so a
// builder states just what differs from a plain element: speed fixed at 256, drawing mode 2,
// animated on the floor, no light, no trail, no landing effect. A field left out of a builder
// therefore means "off", not "undefined".
constexpr EffectElementKindInfo elem_base(s16 graphic, u16 size_min, u16 size_max, s16 life_min, s16 life_max,
                                          u8 move_type) {
    EffectElementKindInfo e{};
    e.graphic = graphic;
    e.size_min = size_min;
    e.size_max = size_max;
    e.speed_min = 256;
    e.speed_max = 256;
    e.drawing_mode = 2;
    e.lifetime_min = life_min;
    e.lifetime_max = life_max;
    e.move_type = move_type;
    e.animate_on_floor = 1;
    return e;
}

// A spark: flies, falls, bounces along the floor and fades; pushed by the push.
constexpr EffectElementKindInfo elem_spark(s16 graphic, u16 light = 0) {
    // The light argument switches three fields together. With the default 0 the size, intensity
    // and flicker stay 0; with 256 the spark gets size 256, intensity 20 and flicker 1. Setting
    // the size alone would leave a light of intensity 0.
    EffectElementKindInfo e = elem_base(graphic, 60, 100, 8, 16, 1);
    e.speed_min = 192;
    e.speed_max = 320;
    e.fall_acceleration = 8;
    e.floor_decay = 128;
    e.air_decay = 8;
    e.draw_mode = 2;
    e.light_size = light;
    e.light_intensity = light ? 20 : 0;
    e.light_flicker = light ? 1 : 0;
    e.pushed_away = 1;
    return e;
}

// Smoke or gas: drifts, does not fall, grows; passes through the map.
constexpr EffectElementKindInfo elem_smoke(s16 graphic, s16 life_min, s16 life_max) {
    EffectElementKindInfo e = elem_base(graphic, 80, 240, life_min, life_max, 2);
    e.speed_min = 64;
    e.speed_max = 128;
    e.draw_mode = 1;
    e.air_decay = 32;
    e.grows = 1;
    e.pushable = 1;
    e.pushed_away = 1;
    return e;
}

// Something heavy that falls: blood, earth, rock, gold. It stops animating on the floor,
// splashes into water and burns up in lava.
constexpr EffectElementKindInfo elem_falling(s16 graphic, u16 size_min, u16 size_max, s16 life_min,
                                             s16 life_max) {
    EffectElementKindInfo e = elem_base(graphic, size_min, size_max, life_min, life_max, 1);
    e.fall_acceleration = 16;
    e.floor_decay = 200;
    e.air_decay = 4;
    e.animate_on_floor = 0;
    // This flag is what makes effect_element_land look at the ground at all. Without it the water,
    // lava and rock fields below would have no effect there. On rock nothing is set here, so a
    // falling piece lands without effect or sound and lives out its lifetime.
    e.floor_check = 1;
    e.water_effect = 28;
    e.water_sample = FX_SAMPLE_SPLASH;
    e.water_sample_arg = 256;
    e.water_dies = 1;
    e.lava_effect = 46;
    e.lava_dies = 1;
    return e;
}

// Blood: falls, stays a while on the floor.
constexpr EffectElementKindInfo elem_blood() {
    EffectElementKindInfo e = elem_falling(SPR_BLOOD, 40, 80, 20, 40);
    // Clears the splash, its sample and the lava burst inherited from elem_falling, but leaves
    // water_dies and lava_dies at 1. Blood landing in water or lava therefore vanishes without an
    // effect or a sound, while on rock it stays until its lifetime ends.
    e.water_effect = 0;
    e.water_sample = 0;
    e.lava_effect = 0;
    return e;
}

// A splash or sparkle drop: short, falls lightly.
constexpr EffectElementKindInfo elem_drop(s16 graphic) {
    EffectElementKindInfo e = elem_base(graphic, 40, 80, 6, 12, 1);
    e.fall_acceleration = 8;
    e.floor_decay = 160;
    e.air_decay = 8;
    e.draw_mode = 2;
    e.pushed_away = 1;
    return e;
}

// A mark that stands where it is made and passes through the map.
constexpr EffectElementKindInfo elem_still(s16 graphic, u16 size, s16 life_min, s16 life_max) {
    EffectElementKindInfo e = elem_base(graphic, size, size, life_min, life_max, 5);
    e.pushable = 1;
    return e;
}

// A segment of a bolt: bright, still, two or three turns.
constexpr EffectElementKindInfo elem_bolt(s16 graphic) {
    EffectElementKindInfo e = elem_still(graphic, 120, 2, 3);
    e.draw_mode = 2;
    return e;
}

// Rising fire or a bubble: rises at 32 and fades.
constexpr EffectElementKindInfo elem_rising(s16 graphic, s16 life_min, s16 life_max) {
    EffectElementKindInfo e = elem_base(graphic, 80, 160, life_min, life_max, 3);
    e.draw_mode = 2;
    e.pushable = 1;
    e.pushed_away = 1;
    return e;
}

// Rising flames: a flame (graphics 112 and 113) whose pixels are tint-table numbers, so it is
// drawn through the tint tables (draw mode 3).
constexpr EffectElementKindInfo elem_flames(s16 graphic, s16 life_min, s16 life_max) {
    EffectElementKindInfo e = elem_rising(graphic, life_min, life_max);
    e.draw_mode = 3;
    return e;
}

// This and the next three helpers take a row by value and return the changed copy, so they can be
// nested around a builder in any order inside the constant table.
// facing_travel(with_trail(elem_falling(...), 8, 2)) gives a falling piece that trails kind 8 at
// interval 2 and turns with its travel.
constexpr EffectElementKindInfo with_trail(EffectElementKindInfo e, s16 kind, u16 interval) {
    e.trail_kind = kind;
    e.trail_interval = interval;
    return e;
}
constexpr EffectElementKindInfo with_next(EffectElementKindInfo e, s16 kind) {
    e.replacement_kind = kind;
    return e;
}
constexpr EffectElementKindInfo with_light(EffectElementKindInfo e, u16 size, u8 intensity) {
    e.light_size = size;
    e.light_intensity = intensity;
    e.light_flicker = 1;
    return e;
}
constexpr EffectElementKindInfo facing_travel(EffectElementKindInfo e) {
    e.rotation_type = 1;
    return e;
}

// The cone of shot kind 7: a flame standing still, passing through the map.
constexpr EffectElementKindInfo elem_cone_flame() {
    EffectElementKindInfo e = elem_still(SPR_FLAME_LARGE, 100, 4, 6);
    e.draw_mode = 3; // a flame: its pixels are tint-table numbers
    return e;
}
// The elements of a cone: their size runs from size_min to size_max along the line.
constexpr EffectElementKindInfo elem_cone_trail() {
    // elem_still makes both sizes equal, here 60; the line below raises only the upper one to 360.
    // create_element_cone reads the two as the sizes at the near and the far end of the line, not
    // as the bounds of a random size.
    EffectElementKindInfo e = elem_still(SPR_FLAME_SMALL, 60, 4, 8);
    e.size_max = 360;
    e.draw_mode = 3; // a flame: its pixels are tint-table numbers
    return e;
}
// The flash of a reverted slab: grows where it stands.
constexpr EffectElementKindInfo elem_slab_flash() {
    EffectElementKindInfo e = elem_still(SPR_FLASH, 100, 12, 12);
    e.size_max = 400;
    e.grows = 1;
    e.draw_mode = 2;
    return e;
}
// The floating gold figure: rises and sinks by its remaining life (move type 4).
constexpr EffectElementKindInfo elem_gold_figure() {
    EffectElementKindInfo e = elem_base(SPR_FIGURE, 300, 300, 16, 16, 4);
    e.pushable = 1;
    return e;
}
// A footprint: lies on the floor a long while.
constexpr EffectElementKindInfo elem_print() {
    EffectElementKindInfo e = elem_still(SPR_PRINT, 80, 400, 600);
    e.pushable = 0;
    e.animate_on_floor = 0;
    return e;
}
// A drip from the ceiling: falls and rings on water.
constexpr EffectElementKindInfo elem_drip() {
    EffectElementKindInfo e = elem_falling(SPR_DRIP, 30, 40, 60, 80);
    e.fall_acceleration = 8;
    // Replaces the splash effect 28 by effect 19 and makes rock end the drip as well, so it dies
    // on water, lava and rock alike. The water sample inherited from elem_falling is kept and
    // still plays.
    e.water_effect = 19;
    e.rock_dies = 1;
    e.lava_effect = 0;
    return e;
}

} // namespace

// Kinds with a fixed use: 1 spark; 2 and 9 the cone and its elements; 10 the flash of a
// reverted slab; 12 the swirl of the push; 23 and 94 footprints; 41 the floating gold figure;
// 43, 86..88 and 60 the sight marks of players 0..4; 46 a cave-in; 48 a falling cave-in rock;
// 54 and 79..82 the landing sparkles of a conjured worker; 55..58 room sparkles; 59 the
// chicken change; 60 the lightning segment; 83 and 90..92 the lightning ring of players 0..3;
// 93 the drain segment.
EffectElementKindInfo effect_element_kind_info[EFFECT_ELEMENT_KINDS_COUNT] = {
    elem_none(),                                            // 0
    elem_spark(SPR_SPARK),                                  // 1 spark
    elem_cone_flame(),                                      // 2 cone of shot kind 7
    elem_spark(SPR_SPARK_HOT),                              // 3
    elem_spark(SPR_SPARK, 256),                             // 4 glowing spark
    elem_spark(SPR_SPARKLE),                                // 5
    elem_spark(SPR_SPARK_HOT, 256),                         // 6
    elem_smoke(SPR_GAS, 30, 50),                            // 7 gas cloud of the area effects
    elem_smoke(SPR_SMOKE, 20, 40),                          // 8 smoke
    elem_cone_trail(),                                      // 9 elements of the cone
    elem_slab_flash(),                                      // 10 flash of a reverted slab
    elem_still(SPR_FLASH, 200, 4, 4),                       // 11 flash
    facing_travel(elem_smoke(SPR_SWIRL, 8, 12)),            // 12 swirl of the push
    elem_smoke(SPR_DUST, 20, 30),                           // 13 dust
    elem_smoke(SPR_SMOKE, 40, 60),                          // 14 thick smoke
    elem_smoke(SPR_GAS, 20, 30),                            // 15
    elem_still(SPR_SPARKLE, 120, 6, 8),                     // 16 rebound shield
    elem_smoke(SPR_DUST, 10, 20),                           // 17
    elem_smoke(SPR_SMOKE, 10, 20),                          // 18
    elem_spark(SPR_SPARKLE),                                // 19
    elem_spark(SPR_SPARK_HOT),                              // 20
    elem_flames(SPR_FLAME_SMALL, 10, 20),                   // 21 fire puff
    elem_still(SPR_SPLASH, 100, 6, 8),                      // 22 ripple
    elem_print(),                                           // 23 bloody footprint
    elem_falling(SPR_ICE, 40, 80, 12, 20),                  // 24 ice shard
    elem_smoke(SPR_DUST, 20, 30),                           // 25
    elem_falling(SPR_DUST, 60, 100, 10, 20),                // 26 earth crumb
    elem_falling(SPR_DEBRIS, 60, 120, 20, 40),              // 27 earth piece
    elem_falling(SPR_ROCK, 80, 160, 20, 40),                // 28 rock piece
    elem_falling(SPR_DEBRIS, 40, 100, 10, 20),              // 29 blast debris
    with_light(elem_rising(SPR_BUBBLE, 20, 30), 512, 16),   // 30 lava bubble
    elem_drip(),                                            // 31 drip
    elem_falling(SPR_GOLD_PIECE, 60, 100, 10, 20),          // 32 gold crumb
    elem_falling(SPR_DUST, 20, 40, 40, 60),                 // 33 falling dust
    elem_smoke(SPR_SMOKE, 20, 30),                          // 34
    elem_smoke(SPR_DUST, 30, 40),                           // 35
    elem_smoke(SPR_GAS, 30, 40),                            // 36
    elem_smoke(SPR_MOTE, 40, 80),                           // 37 floating mote
    elem_spark(SPR_SPARKLE),                                // 38
    elem_spark(SPR_SPARK_HOT, 512),                         // 39 fire spark
    elem_still(SPR_FLASH, 160, 2, 2),                       // 40 flash
    elem_gold_figure(),                                     // 41 floating gold figure
    elem_spark(SPR_SPARK),                                  // 42
    elem_still(SPR_MARK, 100, 4, 4),                        // 43 sight mark, player 0
    elem_flames(SPR_FLAME_SMALL, 20, 30),                   // 44
    elem_spark(SPR_SPARK),                                  // 45
    elem_still(SPR_DUST, 200, 40, 40),                      // 46 cave-in
    elem_spark(SPR_SPARKLE),                                // 47
    elem_falling(SPR_ROCK, 100, 200, 20, 40),               // 48 falling cave-in rock
    elem_falling(SPR_GOLD_PIECE, 60, 100, 20, 30),          // 49 gold piece
    elem_falling(SPR_GOLD_PIECE, 80, 120, 20, 30),          // 50
    elem_falling(SPR_DEBRIS, 60, 100, 20, 30),              // 51
    elem_spark(SPR_SPARK),                                  // 52
    with_trail(elem_flames(SPR_FLAME_LARGE, 20, 40), 8, 4), // 53 fire of the end
    elem_drop(SPR_SPARKLE),                                 // 54 landing sparkle, player 0
    elem_still(SPR_SPARKLE, 100, 8, 12),                    // 55 room sparkle
    elem_still(SPR_SPARKLE, 100, 8, 12),                    // 56
    elem_still(SPR_SPARKLE, 100, 8, 12),                    // 57
    elem_still(SPR_SPARKLE, 100, 8, 12),                    // 58
    elem_still(SPR_SPARKLE, 300, 1, 1),                     // 59 chicken change
    elem_bolt(SPR_BOLT),                                    // 60 lightning segment
    elem_smoke(SPR_FEATHER, 20, 30),                        // 61 feathers
    elem_spark(SPR_SPARK),                                  // 62
    facing_travel(with_trail(elem_falling(SPR_FRAGMENT, 100, 200, 30, 60), 8, 2)), // 63 fragment
    facing_travel(with_trail(elem_falling(SPR_FRAGMENT, 100, 200, 30, 60), 8, 2)), // 64
    facing_travel(with_trail(elem_falling(SPR_FRAGMENT, 100, 200, 30, 60), 8, 2)), // 65
    facing_travel(with_trail(elem_falling(SPR_FRAGMENT, 100, 200, 30, 60), 8, 2)), // 66
    elem_falling(SPR_FRAGMENT, 80, 160, 30, 60),                                   // 67
    elem_falling(SPR_FRAGMENT, 80, 160, 30, 60),                                   // 68
    elem_falling(SPR_FRAGMENT, 80, 160, 30, 60),                                   // 69
    elem_falling(SPR_FRAGMENT, 80, 160, 30, 60),                                   // 70
    elem_falling(SPR_ROCK, 80, 160, 30, 60),                                       // 71
    elem_falling(SPR_ROCK, 80, 160, 30, 60),                                       // 72
    elem_falling(SPR_ROCK, 80, 160, 30, 60),                                       // 73
    elem_falling(SPR_ROCK, 80, 160, 30, 60),                                       // 74
    elem_drop(SPR_SPLASH),                                                         // 75 splash
    elem_drop(SPR_SPARKLE),                                                        // 76 coloured sparkles
    elem_drop(SPR_SPARKLE),                                                        // 77
    elem_drop(SPR_SPARKLE),                                                        // 78
    elem_drop(SPR_SPARKLE),                           // 79 landing sparkles, players 1..4
    elem_drop(SPR_SPARKLE),                           // 80
    elem_drop(SPR_SPARKLE),                           // 81
    elem_drop(SPR_SPARKLE),                           // 82
    elem_still(SPR_RING, 120, 4, 4),                  // 83 lightning ring, player 0
    elem_blood(),                                     // 84 blood
    with_next(elem_still(SPR_BLOOD, 120, 40, 60), 0), // 85 blood on the floor
    elem_still(SPR_MARK, 100, 4, 4),                  // 86 sight mark, player 1
    elem_still(SPR_MARK, 100, 4, 4),                  // 87 player 2
    elem_still(SPR_MARK, 100, 4, 4),                  // 88 player 3
    elem_spark(SPR_SPARK),                            // 89
    elem_still(SPR_RING, 120, 4, 4),                  // 90 lightning ring, player 1
    elem_still(SPR_RING, 120, 4, 4),                  // 91 player 2
    elem_still(SPR_RING, 120, 4, 4),                  // 92 player 3
    elem_bolt(SPR_DRAIN),                             // 93 drain segment
    elem_print(),                                     // 94 footprint in snow
};

// interval, burst, element, absolute height, height, velocity x, y, z, sound-effect samples,
// element sample.
const EffectGeneratorKindInfo effect_generator_kind_info[EFFECT_GENERATOR_KINDS_COUNT] = {
    {},
    {10, 20, 1, 30, 0, 0, -40, 40, -40, 40, 80, 150, 147, 3, 0}, // 1 on the floor, with effect 49
    {10, 20, 1, 31, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // 2 from the ceiling
    {0, 0, 5, 33, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},             // 3 from the ceiling
    {0, 2, 1, 37, 0, 256, -15, 15, -15, 15, 0, 0, 0, 0, 0},      // 4 256 above the floor
    {2, 5, 1, 37, 0, 0, -15, 15, -15, 15, 0, 0, 0, 0, 0},        // 5 on the floor
};

// ---- Effects -------------------------------------------------------------------------------

namespace {

constexpr const char* EFFECT_MODULE = "effect";

constexpr s32 FX_EFFECT_SLAB_CONVERTER = 43; // turns the slab under it when it ends
constexpr s32 FX_SLAB_KIND_CLAIMED = 12;
constexpr s32 FX_EFFECT_WHITE_FLASH = 48;
constexpr s32 FX_EFFECT_SOUND_CARRIER = 49;
constexpr s32 FX_EFFECT_CRUMBLE = 26;
constexpr s32 FX_EFFECT_GOLD_CRUMBLE = 33;
constexpr s32 FX_ELEMENT_CONE = 9;
constexpr s32 FX_SPELL_SLOW = 12;
// In map units, 256 to a subtile, so the area actions reach 5 subtiles. explosion_affecting_area
// takes its radius in subtiles instead; the two must not be mixed.
constexpr s32 FX_AREA_ACTION_RADIUS = 1280;
constexpr s32 FX_AREA_ACTION_DAMAGE = 60;
constexpr s32 FX_MAP_LIMIT = MAP_SUBTILES * SUBTILE_UNITS - 1;

// A thing slot free without deleting an effect element to make one.
bool fx_free_slot() {
    return thing_slot_available(0) != 0;
}

// Screens out both an invalid pointer and a slot that has been freed. Things are held by slot
// number from one turn to the next and across visits in this code, so the test comes before a
// looked-up thing is used.
bool effect_thing_in_use(const Thing* t) {
    return !thing_is_invalid(t) && (t->in_use_flags & TF_IN_USE) != 0;
}

s32 fx_clamp_map(s32 v) {
    return std::clamp(v, 0, FX_MAP_LIMIT);
}

// Clamps before narrowing to 16 bits. Without it an x of -10 would wrap to 65526 and put the thing
// at the opposite edge of the map; here it becomes 0. Callers that want points beyond the edge
// dropped, not piled up on it, must test for that first, as the line functions do.
MapPosition fx_map_pos(s32 x, s32 y, s32 z) {
    return MapPosition{static_cast<u16>(fx_clamp_map(x)), static_cast<u16>(fx_clamp_map(y)),
                       static_cast<u16>(std::clamp(z, 0, 0xFFFF))};
}

// With no hitter the answer is -1, so under the enemy hit types a thing of any owner from 0 up
// counts as foreign and is taken.
s32 fx_owner_of(const Thing* hitter) {
    return hitter != nullptr ? hitter->owner : -1;
}

// The level an area spell is cast at: a creature's, a shot's lightning level, else 0.
s32 fx_hitter_level(const Thing* hitter) {
    if (hitter == nullptr) return 0;
    if (hitter->thing_class == TCls_Creature && hitter->control_number != 0)
        return creature_control_get(hitter->control_number)->exp_level;
    if (hitter->thing_class == TCls_Shot) return hitter->shot_level;
    return 0;
}

// Calls visit(thing) for every thing on the subtiles x0..x1, y0..y1 (clamped to the map).
// The things are gathered first: a visit may delete its thing, and what it creates (bodies,
// effects) may free and reuse other slots of the subtile chains, so a thing is visited only
// while its slot still holds it (same class, same creation turn).
template <class Visit> void fx_for_things_in_rect(s32 x0, s32 y0, s32 x1, s32 y1, Visit visit) {
    struct Seen {
        u16 number;
        u8 thing_class;
        u32 creation_turn;
    };
    // Clamping here lets callers pass a rectangle that hangs over the edge, negative corners
    // included. A rectangle wholly off the map ends up with its start beyond its end, and the
    // loops then gather nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, MAP_SUBTILES - 1);
    y1 = std::min(y1, MAP_SUBTILES - 1);
    // One buffer kept from call to call (area effects walk every turn); a walk started by a
    // visit takes a fresh one.
    static std::vector<Seen> spare;
    // Moving the buffer out leaves spare free for a nested walk, which then fills a vector of its
    // own and cannot disturb the list being visited here. The clear is needed because the content
    // of a moved-from vector is unspecified. When walks nest, the outer one finishes last and its
    // buffer is the one kept.
    std::vector<Seen> seen = std::move(spare);
    seen.clear();
    for (s32 y = y0; y <= y1; ++y)
        for (s32 x = x0; x <= x1; ++x) {
            u32 n = mapwho_first_thing(x, y);
            // The chain is followed by slot number. The bound on n stops a bad link from indexing
            // outside the thing table, and the guard ends a chain that loops back on itself after
            // THINGS_COUNT steps.
            for (s32 guard = 0; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
                const Thing* t = thing_get(n);
                if (effect_thing_in_use(t)) seen.push_back(Seen{u16(n), t->thing_class, t->creation_turn});
                n = t->next_on_subtile;
            }
        }
    // The visits run over the gathered list, so things they create on these subtiles are not
    // visited in the same walk. Each entry is looked up again by number because an earlier visit
    // may have deleted its thing.
    for (const Seen& e : seen) {
        Thing* t = thing_get(e.number);
        if (effect_thing_in_use(t) && t->thing_class == e.thing_class && t->creation_turn == e.creation_turn)
            visit(t);
    }
    spare = std::move(seen);
}

// ---- The palette flash (local only) -----------------------------------------------------

u8 fx_flash_palette[768];

// Runs off the effect's remaining health. Kind 48 lives 20 turns, so half is 10: at health 20 the
// flash palette is filled, from 20 to 11 the screen fades towards it, at 10 it is set outright,
// and from 9 to 1 the screen fades back to the game palette. effect_update calls
// fx_white_flash_end once the health is gone.
void fx_white_flash_update(const Thing* effect, const EffectKindInfo& info) {
    if (game_palette == nullptr) return;
    const s32 half = info.lifetime / 2;
    const s32 h = effect->health;
    if (h == info.lifetime) std::memset(fx_flash_palette, 63, sizeof fx_flash_palette);
    if (h > half)
        ZtPaletteFade(fx_flash_palette, static_cast<u8>(std::clamp(half, 1, 255)), 0);
    else if (h == half)
        ZtPaletteSet(fx_flash_palette);
    else
        ZtPaletteFade(game_palette, 8, 0);
}

void fx_white_flash_end() {
    Player* local = player_get(my_player_number);
    player_set_palette(local, local->main_palette);
    ZtPaletteStopOpenFade();
}

// ---- Spawning elements ------------------------------------------------------------------

s32 fx_draw_element_kind(const EffectKindInfo& info) {
    // The range includes both ends: element kinds 27 to 28 give game_random(2), so 27 or 28. A
    // maximum below the minimum is raised to the minimum, which keeps the argument of the draw at
    // 1 or more.
    const s32 lo = info.element_kind_min, hi = std::max<s32>(info.element_kind_max, lo);
    return lo + static_cast<s32>(game_random(static_cast<u32>(hi - lo + 1)));
}

void effect_burst(Thing* effect, const EffectKindInfo& info) {
    for (s32 i = 0; i < info.element_count; ++i) {
        // Element kind 0 means that the effect kind draws nothing of its own. The check stands
        // before the draw, so such an effect makes no random draws here.
        if (info.element_kind_min == 0) continue;
        const s32 kind = fx_draw_element_kind(info);
        Thing* e = thing_new_effect_element(&effect->position, kind, effect->owner);
        if (e == nullptr) continue;
        // The angle covers the full circle of 2048, the pitch only half of it, where the sine is
        // not negative. The vertical speed therefore keeps the sign of vs and is merely scaled
        // down, while the horizontal speed does not depend on the pitch.
        const s32 angle = static_cast<s32>(game_random(2048));
        const s32 pitch = static_cast<s32>(game_random(1024));
        // The draw is below the difference, so the upper bound itself is not reached: -64 to 64
        // gives game_random(128) and a speed of -64 to 63. With equal bounds the maximum with 1
        // makes it game_random(1), which adds 0, so 32 to 32 is exactly 32.
        const s32 hs = info.speed_xy_min + static_cast<s32>(game_random(static_cast<u32>(std::max(
                                               1, std::abs(info.speed_xy_max - info.speed_xy_min)))));
        const s32 vs = info.speed_z_min + static_cast<s32>(game_random(static_cast<u32>(
                                              std::max(1, std::abs(info.speed_z_max - info.speed_z_min)))));
        // The sine and cosine are fixed-point numbers with 16 fraction bits, hence the shift after
        // the product. The y part is negated because angle 0 points towards smaller y. The
        // velocity is added as pending and takes effect when the element moves.
        thing_add_pending_velocity(e, (hs * angle_sine(static_cast<u32>(angle))) >> 16,
                                   -((hs * angle_cosine(static_cast<u32>(angle))) >> 16),
                                   (vs * angle_sine(static_cast<u32>(pitch))) >> 16);
    }
}

void effect_ring(Thing* effect, const EffectKindInfo& info, s32 a) {
    const s32 n = info.element_count;
    if (n <= 0 || info.element_kind_min == 0) return;
    for (s32 j = 0; j < n; ++j) {
        const s32 kind = fx_draw_element_kind(info);
        // Spreads the n elements evenly round the circle and turns the whole ring by 128 for each
        // step of a, while the radius is 16 times a. With n 2 and a 3 the radius is 48 and the
        // angles are 384 and 1408. The mask brings angles past 2048 back into the circle.
        const s32 angle = (2048 * j / n + 128 * a) & ANGLE_MASK;
        s32 x, y;
        point_at_angle(effect->position, angle, 16 * a, &x, &y);
        const MapPosition p = fx_map_pos(x, y, effect->position.z);
        thing_new_effect_element(&p, kind, effect->owner);
    }
}

void effect_generate(Thing* effect, const EffectKindInfo& info) {
    switch (info.generation_type) {
        case EGT_BURST: effect_burst(effect, info); break;
        // Both rings use the same routine and differ in the step they pass. With a lifetime of 80
        // the expanding ring goes from step 0 to 79, a radius of 0 to 1264; the shrinking one goes
        // from 80 down to 1, a radius of 1280 to 16.
        case EGT_EXPANDING_RING: effect_ring(effect, info, info.lifetime - effect->health); break;
        case EGT_SHRINKING_RING: effect_ring(effect, info, effect->health); break;
        // Makes no elements. The model is tested because kind 49, the carrier of sounds, has the
        // same generation type as the flash and must leave the palette alone.
        case EGT_PALETTE_FLASH:
            if (effect->model == FX_EFFECT_WHITE_FLASH) fx_white_flash_update(effect, info);
            break;
        default: report_error(EFFECT_MODULE, __LINE__, "Unknown EffectGenerationType"); break;
    }
}

// ---- Explosion matches ------------------------------------------------------------------

bool fx_is_heart(const Thing* t) {
    return t->thing_class == TCls_Object && t->model == ObM_DUNGEON_HEART;
}

// Picks the targets of explosion_affecting_area; the area actions use fx_area_matches instead.
// Types 3 and 4 are the enemy forms of 1 and 2. A type without a case, 8 and the reported ones
// included, takes things of every class, so effects and elements are pushed as well.
bool fx_explosion_matches(const Thing* hitter, s32 hit_type, const Thing* t) {
    const bool creature = t->thing_class == TCls_Creature;
    const bool object = t->thing_class == TCls_Object;
    switch (hit_type) {
        case 1: return creature || object;
        case 2: return creature;
        case 3: return (creature || object) && t->owner != fx_owner_of(hitter);
        case 4: return creature && t->owner != fx_owner_of(hitter);
        case 7: return fx_is_heart(t);
        default: return true;
    }
}

// ---- Generators -------------------------------------------------------------------------

void fx_generator_burst(Thing* g, const EffectGeneratorKindInfo& info) {
    const s32 radius = g->effect_generator_range;
    for (s32 i = 0; i < info.burst_count; ++i) {
        const s32 angle = static_cast<s32>(game_random(2048));
        // The distance runs from 0 to the range inclusive, and a range of 0 puts the elements at
        // the generator's own place. Since the distance is drawn evenly, elements come closer
        // together near the middle than at the rim.
        const s32 dist = static_cast<s32>(game_random(static_cast<u32>(radius + 1)));
        s32 x, y;
        point_at_angle(g->position, angle, dist, &x, &y);
        MapPosition p = fx_map_pos(x, y, 0);
        s32 z;
        // Three readings of the table's height: taken as it stands when absolute, 20 below the
        // ceiling for the special value -1, else measured from the floor. Floor and ceiling are
        // read at the element's own drawn place, not at the generator's, so elements follow uneven
        // ground.
        if (info.absolute_height)
            z = info.height;
        else if (info.height == -1)
            z = get_ceiling_height_at(&p) - 20;
        else
            z = get_floor_height_at(&p) + info.height;
        p.z = static_cast<u16>(std::clamp(z, 0, 0xFFFF));
        Thing* e = thing_new_effect_element(&p, info.element_kind, g->owner);
        if (e == nullptr) continue;
        // The body size has to be set before the wall test, which is made for a thing of this
        // footprint and height. The drawn place can fall inside solid ground near the generator;
        // such an element is deleted again, so a burst may yield fewer elements than its count.
        e->footprint = 20;
        e->height = 20;
        if (thing_in_wall_at(e, &e->position)) {
            thing_delete(e, 0);
            continue;
        }
        // Unlike the speeds in effect_burst, these ranges include their upper end: -15 to 15 gives
        // game_random(31). The maximum with 1 keeps the argument positive if a row has its bounds
        // reversed.
        const s32 vx =
            info.vx_min +
            static_cast<s32>(game_random(static_cast<u32>(std::max(info.vx_max - info.vx_min + 1, 1))));
        const s32 vy =
            info.vy_min +
            static_cast<s32>(game_random(static_cast<u32>(std::max(info.vy_max - info.vy_min + 1, 1))));
        const s32 vz =
            info.vz_min +
            static_cast<s32>(game_random(static_cast<u32>(std::max(info.vz_max - info.vz_min + 1, 1))));
        thing_add_pending_velocity(e, vx, vy, vz);
        // The element's own sample first: making the carrier may free elements.
        if ((info.element_sample & 0xFFFF) != 0)
            sound_on_thing(e, info.element_sample & 0xFFFF, 100, 0, 3, 0, 2, 256);
        if (info.sound_effect_sample != 0) {
            // The position is copied because create_effect may free an effect element to get a
            // slot, and that element could be e. After this point e must not be touched.
            const MapPosition at = e->position;
            if (Thing* carrier = create_effect(&at, FX_EFFECT_SOUND_CARRIER, g->owner)) {
                // The sample is one of count successive numbers, so generator 1 with 147 and 3
                // plays 147, 148 or 149. The choice is a matter of sound alone and uses
                // local_random, which leaves the game's own random sequence as it was. The carrier
                // effect lives 50 turns, so the sound is not tied to the life of the element.
                const s32 count = std::max(info.sound_effect_sample_count, 1);
                const s32 sample =
                    info.sound_effect_sample + static_cast<s32>(local_random(static_cast<u32>(count)));
                sound_on_thing(carrier, sample, 100, 0, 3, 0, 2, 256);
            }
        }
    }
}

// The proportional walk of a line: `n` points `step` apart along its longest axis.
struct FxLineWalk {
    s32 d[3];
    s32 length;
    s32 points;
};

// The length is that of the longest axis, not the true distance. From (0, 0, 0) to (1000, 500, 0)
// with step 256 the length is 1000 and there are 1000 / 256 + 1 = 4 points. The last one is the
// end point only when the step divides the length.
FxLineWalk fx_line_walk(const MapPosition* from, const MapPosition* to, s32 step) {
    FxLineWalk w{};
    w.d[0] = s32{to->x} - from->x;
    w.d[1] = s32{to->y} - from->y;
    w.d[2] = s32{to->z} - from->z;
    w.length = std::max({std::abs(w.d[0]), std::abs(w.d[1]), std::abs(w.d[2])});
    w.points = step > 0 ? w.length / step + 1 : 1;
    return w;
}

// Axis `axis` of point i of the walk, from the start value.
s32 fx_line_axis_at(const FxLineWalk& w, s32 start, s32 axis, s32 i, s32 step) {
    // When both ends coincide there is a single point and the length is 0; returning the start
    // avoids dividing by it.
    if (w.length == 0) return start;
    // Multiplies before dividing to keep the proportion exact: in a walk of length 1000, an axis
    // difference of 500 at point 3 with step 256 gives 500 * 768 / 1000 = 384. The product of a
    // map distance and a walked distance can pass 32 bits, hence the 64-bit arithmetic.
    return start + static_cast<s32>(s64{w.d[axis]} * i * step / w.length);
}

} // namespace

const EffectKindInfo& effect_kind(s32 kind) {
    // A kind outside the table yields the empty row 0, whose fields are all zero, so callers may
    // read a field such as pushable without checking the model first.
    return effect_kind_info[kind >= 0 && kind < EFFECT_KINDS_COUNT ? kind : 0];
}

// ---- Creation -----------------------------------------------------------------------------

s32 keeper_effect_kind(s32 owner) {
    static constexpr s32 kinds[4] = {28, 57, 58, 59};
    // Players 0 to 3 have a kind of their own. For other owners the answer is 0, which
    // create_keeper_effect takes as "make nothing"; a caller using this function directly has to
    // make the same test.
    return owner >= 0 && owner < 4 ? kinds[owner] : 0;
}

void create_keeper_effect(const MapPosition* pos, s32 owner) {
    const s32 kind = keeper_effect_kind(owner);
    if (kind != 0) create_effect(pos, kind, owner);
}

Thing* create_effect(const MapPosition* pos, s32 kind, s32 owner) {
    if (kind < 0 || kind >= EFFECT_KINDS_COUNT) {
        report_error(EFFECT_MODULE, __LINE__, "Cannot create effect of kind %d", kind);
        return nullptr;
    }
    // With the argument 1 room may be made by deleting an effect element. A caller that still
    // holds a pointer to an element must copy what it needs first or, as effect_element_land does,
    // make sure beforehand that a slot is free. Without a slot the result is null, which callers
    // must expect.
    if (!thing_slot_available(1)) return nullptr;
    const EffectKindInfo& info = effect_kind_info[kind];
    Thing* effect = thing_alloc(1);
    if (effect == nullptr) return nullptr;
    effect->thing_class = TCls_Effect;
    effect->model = static_cast<u8>(kind);
    effect->owner = static_cast<s8>(owner);
    effect->position = *pos;
    // The effect starts as its own parent. In effect_update it is then its own hitter, and its
    // owner and hit type decide whom its area action takes, unless the creator stores another
    // thing's index here afterwards.
    effect->parent = effect->index;
    effect->creation_turn = game.GameTurn;
    effect->health = info.lifetime;
    effect->fall_acceleration = 0;
    effect->floor_decay = 0;
    effect->air_decay = 0;
    effect->draw_flags |= 0x01;
    // The light is made before the effect enters the class list and the map. If no light can be
    // had, the effect is deleted and null returned: an effect kind with a light is not created
    // without one. A size of 0 means that the kind has no light.
    if (info.effect_light.size != 0) {
        const LightDesc desc = light_desc_make(info.effect_light.size, info.effect_light.intensity,
                                               info.effect_light.flicker, *pos, true);
        effect->light_number = light_create(&desc);
        if (effect->light_number == 0) {
            report_error(EFFECT_MODULE, __LINE__, "Cannot allocate light for effect");
            thing_delete(effect, 0);
            return nullptr;
        }
    }
    ThingList* list = thing_class_list_for(TCls_Effect);
    if (list != nullptr) thing_add_to_class_list(effect, list);
    mapwho_place_thing(effect);
    if (info.start_sample > 0) sound_on_thing(effect, info.start_sample, 100, 0, 3, 0, 2, 256);
    return effect;
}

// ---- Per-turn updates -----------------------------------------------------------------------

s32 effect_update(Thing* effect) {
    // The model is used as an index into the kind table, so it is checked before the row is read.
    // A return of 0 from this function tells the caller that the effect no longer exists or that
    // its move ended it.
    if (effect->model >= EFFECT_KINDS_COUNT) {
        thing_delete(effect, 0);
        return 0;
    }
    const EffectKindInfo& info = effect_kind_info[effect->model];
    // The end is handled on the update after the last active one: an effect with lifetime 10
    // generates on ten updates, with health 10 down to 1, and is cleaned up on the eleventh. What
    // must happen at the end, such as the slab change, stands before the deletion while the
    // position and owner can still be read.
    if (effect->health <= 0) {
        if (effect->model == FX_EFFECT_SLAB_CONVERTER) {
            const s32 sx = thing_stl_x(effect) / SLAB_SUBTILES, sy = thing_stl_y(effect) / SLAB_SUBTILES;
            if (slab_is_on_map(sx, sy)) {
                place_slab_type(FX_SLAB_KIND_CLAIMED, sx, sy, effect->owner, 0);
                // The rooms are brought up to date after the slab has been placed, so that they
                // are worked out from the new slab and not from the one it replaced.
                rooms_update_around_slab(sx, sy);
            }
        }
        // The flash ends with the keeper's own palette again.
        if (effect->model == FX_EFFECT_WHITE_FLASH && game_palette != nullptr) fx_white_flash_end();
        if (effect->sound_emitter != 0) {
            emitter_release(effect->sound_emitter);
            effect->sound_emitter = 0;
        }
        thing_delete(effect, 0);
        return 0;
    }
    // Fades the light over the last three active turns, at health 3, 2 and 1. Each step takes
    // three quarters of the current value, rounded down: an intensity of 45 goes to 33, 24 and 18.
    if (effect->light_number != 0 && effect->health < 4)
        light_set_intensity(effect->light_number,
                            static_cast<u8>(light_get_intensity(effect->light_number) * 3 / 4));
    if (!info.near_camera_only || position_near_any_player_camera(&effect->position))
        effect_generate(effect, info);
    // The parent is stored as a slot number and may have gone since the effect was made. In that
    // case the area action runs with no hitter, and so with owner -1, but is not skipped.
    Thing* hitter = effect->parent < THINGS_COUNT ? thing_get(effect->parent) : nullptr;
    if (!effect_thing_in_use(hitter)) hitter = nullptr;
    // A copy, since the area action below may delete the effect while its position is still being
    // used as the centre.
    const MapPosition at = effect->position;
    switch (info.area_action) {
        case EAA_DAMAGE:
        case EAA_SLOW:
            effect_area_affect_creatures(hitter, &at, FX_AREA_ACTION_RADIUS, FX_AREA_ACTION_DAMAGE,
                                         info.area_action);
            break;
        case EAA_BLAST_ONCE: effect_blast_area_once(effect, hitter, &at); break;
        default: break;
    }
    // The area action can have removed the effect itself. Its health and velocity may be touched
    // only after this test.
    if (!effect_thing_in_use(effect)) return 0;
    --effect->health;
    return effect_move_by_velocity(effect);
}

s32 effect_generator_update(Thing* generator) {
    if (generator->model >= EFFECT_GENERATOR_KINDS_COUNT) {
        thing_delete(generator, 0);
        return 0;
    }
    // Health counts the turns left, and the generator is deleted when it reaches 0. A negative
    // health is neither counted down nor equal to 0, so such a generator has no end of its own.
    if (generator->health > 0) --generator->health;
    if (generator->health == 0) {
        thing_delete(generator, 0);
        return 0;
    }
    // The lifetime above runs on wherever the cameras are, but the countdown below stands still
    // while no camera is near. Coming back to a generator continues its interval and does not
    // release the bursts that were passed over.
    if (!position_near_any_player_camera(&generator->position)) return 1;
    const EffectGeneratorKindInfo& info = effect_generator_kind_info[generator->model];
    if (generator->effect_generator_countdown > 0) --generator->effect_generator_countdown;
    // With a countdown of 10 the burst comes on the tenth update from now. An interval of 0 gives
    // a burst on each update near a camera, as for generator kind 3. The new interval is drawn
    // after the burst and includes both bounds.
    if (generator->effect_generator_countdown <= 0) {
        fx_generator_burst(generator, info);
        const s32 lo = info.interval_min, hi = std::max(info.interval_max, lo);
        generator->effect_generator_countdown =
            lo + static_cast<s32>(game_random(static_cast<u32>(hi - lo + 1)));
    }
    return 1;
}

// ---- Damage around a point ------------------------------------------------------------------

namespace {

// What an effect's area action or blast takes by its hit type. The effect is its own hitter,
// and the shots' hit tests take nothing for a hitter that is no creature under the "enemy"
// types 3 and 4, which would leave a trap's poison gas harmless: for those types an effect
// takes what another owner than its own has (creatures as type 2, and for 3 hearts).
bool fx_area_matches(const Thing* hitter, s32 hit_type, const Thing* t) {
    if ((hit_type == 3 || hit_type == 4) && hitter != nullptr && hitter->thing_class != TCls_Creature) {
        // Own things are ruled out first, so the plain tests below can be made without a hitter. A
        // gas effect of player 1 with type 3 thus takes player 0's creatures and heart but spares
        // those of player 1.
        if (t->owner == hitter->owner) return false;
        return thing_matches_hit_type(nullptr, 2, t) ||
               (hit_type == 3 && thing_matches_hit_type(nullptr, 7, t));
    }
    return thing_matches_hit_type(hitter, hit_type, t);
}

} // namespace

void explosion_affecting_area(Thing* hitter, const MapPosition* pos, s32 radius, s32 damage, s32 hit_type) {
    if (radius < 0) return;
    // The report does not stop the explosion. fx_explosion_matches has no case for these types and
    // lets everything through, so an illegal type acts on more things, not on none.
    if (hit_type < 1 || hit_type > 8 || hit_type == 5 || hit_type == 6)
        report_error(EFFECT_MODULE, __LINE__, "Illegal hit thing type for explosion");
    const s32 r = radius * 256;
    const s32 sx = pos->x >> 8, sy = pos->y >> 8;
    const s32 owner = fx_owner_of(hitter);
    const s32 x0 = std::clamp(sx - radius, 0, 254), x1 = std::clamp(sx + radius, 0, 254);
    const s32 y0 = std::clamp(sy - radius, 0, 254), y1 = std::clamp(sy + radius, 0, 254);
    fx_for_things_in_rect(x0, y0, x1, y1, [&](Thing* t) {
        if (!fx_explosion_matches(hitter, hit_type, t)) return;
        if (!line_of_sight_3d(pos, &t->position)) return;
        // Distance is measured on the ground plan, height left out, while the line of sight is
        // tested in three dimensions. With radius 0 r is 0, the next test turns every thing away,
        // and the divisions by r below are not reached.
        const s32 d = get_2d_distance(pos, &t->position);
        if (d >= r) return;
        if (t->thing_class == TCls_Creature) {
            // Damage falls off in a straight line to 1 at the rim. With radius 3 (r 768), damage
            // 100 and a thing at 384: 100 * 300 / 256 is 117, half of that is 58, plus 1 makes 59.
            // The added 1 keeps a creature at the edge from getting off unhurt.
            const s32 amount = (damage * 300 / 256) * (r - d) / r + 1;
            apply_damage_to_thing(t, amount, owner);
            if (t->health < 0) {
                // A killed creature leaves the visit at once: it must not be pushed afterwards, as
                // its slot may no longer hold it.
                creature_kill(t, hitter, owner, 0, 0, 0);
                return;
            }
        }
        // The push reaches things of other classes too, though only creatures are damaged. It
        // falls from 256 at the centre to 0 at the rim, so halfway out it is 128, and it points
        // away from the explosion along the ground.
        const s32 push = 256 * (r - d) / r;
        const u32 angle = static_cast<u32>(angle_xy_to(pos, &t->position));
        thing_add_pending_velocity(t, (push * angle_sine(angle)) >> 16, -((push * angle_cosine(angle)) >> 16),
                                   0);
    });
}

void effect_area_affect_creatures(Thing* hitter, const MapPosition* pos, s32 radius, s32 damage, s32 action) {
    if (radius <= 0) return;
    // The hit type comes from the hitter, not from the caller. For an effect that is its own
    // parent this is the effect's own hit type; with no hitter it is 0.
    const s32 hit_type = hitter != nullptr ? hitter->hit_type : 0;
    const s32 owner = fx_owner_of(hitter);
    fx_for_things_in_rect(
        (pos->x - radius) >> 8, (pos->y - radius) >> 8, (pos->x + radius) >> 8, (pos->y + radius) >> 8,
        [&](Thing* t) {
            if (t->thing_class != TCls_Creature || t->control_number == 0) return;
            if (!fx_area_matches(hitter, hit_type, t)) return;
            if (t->model >= CREATURE_MODELS_COUNT || !creature_kind_data[t->model].hit_by_area_effects)
                return;
            if (!line_of_sight_3d(pos, &t->position)) return;
            const s32 d = get_2d_distance(pos, &t->position);
            if (d >= radius) return;
            CreatureControl* cctrl = creature_control_get(t->control_number);
            // The flag is set for each creature reached, whichever action follows, and before
            // damage or slowness is applied.
            cctrl->state_flags = static_cast<u8>(cctrl->state_flags | CSF_AREA_EFFECT);
            if (action == EAA_DAMAGE) {
                // The damage is scaled down first: 60 * 20 / 256 is 4. With a radius of 1280 that
                // gives 5 a turn at the centre, 3 at 640 and 1 near the rim. Because of the
                // whole-number division, small changes to the damage constant may make no
                // difference.
                apply_damage_to_thing(t, (damage * 20 / 256) * (radius - d) / radius + 1, owner);
            } else if (action == EAA_SLOW) {
                // The action runs on each turn of the effect's life. Testing the flag keeps a
                // creature standing in the cloud from having the spell cast on it anew while it is
                // still slowed.
                if (!(cctrl->spell_flags & CSPF_SLOW))
                    spell_apply_to_thing(t, FX_SPELL_SLOW, fx_hitter_level(hitter));
            }
        });
}

void effect_blast_area_once(Thing* effect, Thing* hitter, const MapPosition* pos) {
    // The blast happens on an update in the very turn the effect was created. On later turns the
    // effect goes on generating its elements without doing further damage.
    if (effect->creation_turn != game.GameTurn) return;
    const s32 sx = pos->x >> 8, sy = pos->y >> 8;
    const s32 owner = fx_owner_of(hitter);
    // Unlike the two functions above, this one makes no line-of-sight test, so walls do not
    // shield. The square of subtiles is chosen wide enough to hold everything within the 1280
    // units tested below.
    fx_for_things_in_rect(sx - 5, sy - 5, sx + 6, sy + 6, [&](Thing* t) {
        // Doors of another owner are hit whatever the hit type. For the rest the type is taken
        // from the effect itself, while the owner is that of the hitter.
        const bool enemy_door = t->thing_class == TCls_Door && t->owner != owner;
        if (!enemy_door && !fx_area_matches(hitter, effect->hit_type, t)) return;
        const s32 d = get_chessboard_distance(pos, &t->position);
        s32 amount;
        // Full damage of 150 within 2.5 subtiles, then a straight fall to nothing at 5 subtiles:
        // at a distance of 960 it is 320 * 150 / 640 = 75. The distance is the chessboard one, so
        // the blast covers a square, not a circle.
        if (d < 640)
            amount = 150;
        else if (d < 1280)
            amount = (1280 - d) * 150 / 640;
        else
            return;
        apply_damage_to_thing(t, amount, owner);
    });
}

// ---- Lines and volumes ------------------------------------------------------------------------

void create_straight_element_line(const MapPosition* from, const MapPosition* to, s32 step,
                                  s32 element_kind) {
    if (step <= 0) return;
    const FxLineWalk w = fx_line_walk(from, to, step);
    const s32 start[3] = {from->x, from->y, from->z};
    for (s32 i = 0; i < w.points; ++i) {
        const s32 x = fx_line_axis_at(w, start[0], 0, i, step), y = fx_line_axis_at(w, start[1], 1, i, step);
        // Points off the map are left out. This has to come before fx_map_pos, which would clamp
        // them and heap elements along the edge. 65280 is 255 subtiles of 256 units.
        if (x < 0 || y < 0 || x >= 65280 || y >= 65280) continue;
        const MapPosition p = fx_map_pos(x, y, fx_line_axis_at(w, start[2], 2, i, step));
        thing_new_effect_element(&p, element_kind, 0);
    }
}

void create_jagged_element_line(const MapPosition* from, const MapPosition* to, s32 step, s32 element_kind) {
    if (step <= 0) return;
    const FxLineWalk w = fx_line_walk(from, to, step);
    s32 start[3] = {from->x, from->y, from->z};
    // Shifts the whole bolt a little so that repeated bolts between the same points differ; with
    // step 96 by 0 to 23 on each axis. The walk was measured before the shift, so the line keeps
    // its direction. For steps below 4 there is no range to draw from, hence the test.
    if (step / 4 > 0)
        for (s32& s : start) s += static_cast<s32>(game_random(static_cast<u32>(step / 4)));
    const s32 end[3] = {to->x, to->y, to->z};
    s32 offset[3] = {0, 0, 0};
    for (s32 i = 0; i < w.points; ++i) {
        s32 at[3];
        for (s32 a = 0; a < 3; ++a) at[a] = fx_line_axis_at(w, start[a], a, i, step);
        // The offset wanders beside the straight line and is not fed back into it, so deviations
        // do not build up in the walk itself. It is changed after the element is placed, which
        // makes the first element sit right on the start.
        const s32 x = at[0] + offset[0], y = at[1] + offset[1];
        if (x >= 0 && y >= 0 && x < 65280 && y < 65280) {
            const MapPosition p = fx_map_pos(x, y, at[2] + offset[2]);
            thing_new_effect_element(&p, element_kind, 0);
        }
        s32 remaining = 0;
        for (s32 a = 0; a < 3; ++a) remaining = std::max(remaining, std::abs(end[a] - at[a]));
        // The allowed offset shrinks as the bolt nears its target: 128 from 1024 units away and
        // more, 64 at 512, 0 at the end. This draws the zigzag together so that it strikes the
        // target instead of ending beside it.
        const s32 q = remaining >= 1024 ? 128 : remaining * 128 / 1024;
        for (s32& o : offset) {
            // Each axis takes a step of 32 up or down with even chances and is then held within q.
            // The draws are made for skipped points too, so their number depends on the number of
            // points and not on the map's edge.
            o += game_random(6) < 3 ? 32 : -32;
            o = std::clamp(o, -q, q);
        }
    }
}

void create_element_cone(const MapPosition* from, const MapPosition* to, s32 step, s32 count) {
    if (step <= 0) return;
    const FxLineWalk w = fx_line_walk(from, to, step);
    const s32 start[3] = {from->x, from->y, from->z};
    const EffectElementKindInfo& info = effect_element_kind_info[FX_ELEMENT_CONE];
    s32 spread = 1;
    for (s32 i = 0; i < w.points; ++i) {
        // The size grows evenly from the first point to the last. With sizes 60 to 360 and 11
        // points, point 5 gets 60 + 300 * 5 / 10 = 210. A line of one point would divide by zero
        // and takes the smallest size instead.
        const s32 size = w.points > 1
                             ? info.size_min + (s32{info.size_max} - info.size_min) * i / (w.points - 1)
                             : info.size_min;
        for (s32 k = 0; k < count; ++k) {
            s32 at[3];
            for (s32 a = 0; a < 3; ++a)
                at[a] = fx_line_axis_at(w, start[a], a, i, step) +
                        static_cast<s32>(game_random(static_cast<u32>(2 * spread + 1))) - spread;
            const MapPosition p = fx_map_pos(at[0], at[1], at[2]);
            if (Thing* e = thing_new_effect_element(&p, FX_ELEMENT_CONE, 0))
                e->sprite_size = static_cast<u16>(size);
        }
        spread += 16;
    }
}

void create_effects_in_thing_volume(Thing* thing, s32 effect_kind) {
    const s32 half = thing->footprint / 2;
    const s32 x0 = thing->position.x - half, x1 = thing->position.x + half;
    const s32 y0 = thing->position.y - half, y1 = thing->position.y + half;
    // The top is capped at 2047, so a tall or high thing gets no effects above that; one that
    // starts above it gets none at all.
    const s32 z0 = thing->position.z, z1 = std::min(thing->position.z + thing->height, 2047);
    // Fills the body with a grid of effects 256 apart, starting at its lowest corner. A footprint
    // of 300 and a height of 400 give two rows along each axis, so 8 effects. The count grows fast
    // with size, and each effect takes a thing slot; failed creations are passed over.
    for (s32 z = z0; z <= z1; z += 256)
        for (s32 y = y0; y <= y1; y += 256)
            for (s32 x = x0; x <= x1; x += 256) {
                const MapPosition p = fx_map_pos(x, y, z);
                create_effect(&p, effect_kind, thing->owner);
            }
}

void create_column_crumble_effects(s32 stl_x, s32 stl_y, s32 height, s32 player) {
    // Starts at the middle of the second cube, 256 + 128, and goes up one cube at a time in the
    // middle of the subtile. A height of 5 gives effects at 384, 640, 896 and 1152; a height of 1
    // gives none.
    for (s32 z = 384; z < height * 256; z += 256) {
        const MapPosition p = fx_map_pos(stl_x * 256 + 128, stl_y * 256 + 128, z);
        create_effect(&p, FX_EFFECT_CRUMBLE, player);
    }
}

void create_gold_column_crumble_effects(s32 stl_x, s32 stl_y, s32 height, s32 player) {
    for (s32 z = 384; z < height * 256; z += 256) {
        const MapPosition p = fx_map_pos(stl_x * 256 + 128, stl_y * 256 + 128, z);
        create_effect(&p, FX_EFFECT_CRUMBLE, player);
        create_effect(&p, FX_EFFECT_GOLD_CRUMBLE, player);
    }
}

// ---- Elements landing -----------------------------------------------------------------------

void effect_element_land(Thing* element, s32 stl_x, s32 stl_y) {
    if (element->model >= EFFECT_ELEMENT_KINDS_COUNT) return;
    const EffectElementKindInfo& info = effect_element_kind_info[element->model];
    if (!info.floor_check) return;
    // The surface is that of the top cube of the subtile passed in, clamped so that an element
    // leaving the map does not read outside it. Whatever is neither water nor lava is treated as
    // rock.
    const CubeSurface surface = cube_surface(
        get_top_cube_at(std::clamp(stl_x, 0, MAP_SUBTILES - 1), std::clamp(stl_y, 0, MAP_SUBTILES - 1)));
    u16 effect_kind, sample, argument;
    u8 dies;
    if (surface == CubeSurface::water) {
        effect_kind = info.water_effect, sample = info.water_sample, argument = info.water_sample_arg;
        dies = info.water_dies;
    } else if (surface == CubeSurface::lava) {
        effect_kind = info.lava_effect, sample = info.lava_sample, argument = info.lava_sample_arg;
        dies = info.lava_dies;
    } else {
        effect_kind = info.rock_effect, sample = info.rock_sample, argument = info.rock_sample_arg;
        dies = info.rock_dies;
    }
    // The sound is played on the landing effect if one was made, as the element may be about to
    // die, and otherwise on the element. A missing effect therefore does not silence the landing.
    Thing* source = element;
    // Only a free slot: making room would free an element, perhaps this very one mid-move.
    if (effect_kind != 0 && fx_free_slot()) {
        Thing* effect = create_effect(&element->position, effect_kind, element->owner);
        if (effect != nullptr) source = effect;
    }
    if (sample != 0) sound_on_thing(source, sample, 100, 0, 3, 0, 2, argument);
    // The element is ended by its health and not deleted here, because the code that moves it may
    // still be holding it.
    if (dies) element->health = 0;
}

// ---- Shot kinds --------------------------------------------------------------------------------

namespace {

constexpr s32 FX_ELEMENT_LIGHTNING = 60;
constexpr s32 FX_SHOT_ZAP = 24;
constexpr s32 FX_POWER_LIGHTNING = 10;
constexpr s32 FX_PUSH_REACH = 2047;
constexpr s32 FX_ALARM_REACH = 4096;
constexpr u32 FX_ALARM_TURNS = 800;

// Held in the hand or flagged off the map: left alone by calls and pushes.
bool fx_held_or_flagged(const Thing* t) {
    return (t->in_use_flags & TF_IN_HAND) != 0 || (t->motion_flags & TMF_OFF_MAP) != 0;
}

// The zap target a shot holds, or null.
Thing* fx_zap_target_of(const Thing* shot) {
    // The target is chosen on one turn and used on the two that follow, and is kept as a slot
    // number. It is checked anew at each use, since by then the creature may have died or its slot
    // may hold something else.
    const u16 n = shot->shot_target;
    if (n == 0 || n >= THINGS_COUNT) return nullptr;
    Thing* t = thing_get(n);
    return effect_thing_in_use(t) && t->thing_class == TCls_Creature && t->health >= 0 ? t : nullptr;
}

void fx_push_one(Thing* t, const Thing* shot, s32 distance) {
    // The push is the shot's own velocity scaled by nearness: at distance 2047 it is just that
    // velocity, at 1023 twice as much. The added 1 avoids dividing by zero, and the clamp keeps a
    // very close push from wrapping round into the opposite direction. It replaces a one-turn
    // velocity already set and does not add to it.
    t->one_turn_velocity.x =
        static_cast<s16>(std::clamp(shot->base_velocity.x * 2048 / (distance + 1), -32768, 32767));
    t->one_turn_velocity.y =
        static_cast<s16>(std::clamp(shot->base_velocity.y * 2048 / (distance + 1), -32768, 32767));
    t->one_turn_velocity.z =
        static_cast<s16>(std::clamp(shot->base_velocity.z * 2048 / (distance + 1), -32768, 32767));
    t->motion_flags = static_cast<u8>(t->motion_flags | TMF_TURN_VELOCITY_PENDING);
}

// Walks a class list; visit may delete the thing it is given.
template <class Visit> void fx_for_class(u8 thing_class, Visit visit) {
    const ThingList* list = thing_class_list_for(thing_class);
    s32 n = list != nullptr ? list->first : 0;
    for (s32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        // The next link is read before the visit, because the visit may delete this thing and its
        // link with it. The guard stops a list that runs in a circle.
        n = t->next_of_class;
        if (effect_thing_in_use(t)) visit(t);
    }
}

} // namespace

void shot_lightning_strike_bolts(Thing* shot) {
    // A shot with a negative owner uses the camera of player 0, so that there is a valid player to
    // ask. Without a camera the yaw is 0.
    Player* owner = player_get(static_cast<u32>(shot->owner >= 0 ? shot->owner : 0));
    const Camera* camera = player_current_camera(owner);
    const s32 yaw = camera != nullptr ? camera->yaw : 0;
    // Four bolts come down from 1024 units out and a height of 3072, on the diagonals as seen by
    // the owner's camera. Adding the yaw keeps their spread the same on the owner's screen however
    // the view is turned. All four meet at the shot.
    for (const s32 a : {256, 768, 1280, 1792}) {
        const u32 angle = static_cast<u32>((yaw + a) & ANGLE_MASK);
        const s32 x = std::clamp(shot->position.x + ((1024 * angle_sine(angle)) >> 16), 0, 65535);
        const s32 y = std::clamp(shot->position.y - ((1024 * angle_cosine(angle)) >> 16), 0, 65535);
        const MapPosition from{static_cast<u16>(x), static_cast<u16>(y), 3072};
        create_jagged_element_line(&from, &shot->position, 256, FX_ELEMENT_LIGHTNING);
    }
}

// The flicker of the local keeper's screen while a lightning shot lives. A view effect: its
// draws come from local_seed and it feeds no rule.
void lightning_flash_update(Thing* shot) {
    Player* local = player_get(my_player_number);
    const s32 h = shot->health;
    const bool near = position_near_player_camera(my_player_number, &shot->position) != 0;
    const bool flashing = (local->additional_flags & PLAF_PALETTE_CHANGE) != 0;
    // The flash is lit for certain at health 7, 15, 23 and so on and at 1, and on other turns by a
    // chance of one in four. At health 0 the first test fails, no draw is made and the part below
    // puts the palette back.
    if (h != 0 && (h % 8 == 7 || h == 1 || (local_random(256) & 3) == 0)) {
        const bool other_view = local->view_kind == 3 || local->view_kind == 6 || local->view_kind == 7;
        if (!other_view && !flashing && near) {
            local->palette = PLAYER_PALETTE_LIGHTNING;
            local->additional_flags = static_cast<u8>(local->additional_flags | PLAF_PALETTE_CHANGE);
        }
        return;
    }
    // Turns that do not light the flash take it off again, which makes the flicker. While the shot
    // lives this waits for the camera to be near; at health 0 it happens wherever the camera is,
    // so that the player is not left with the lightning palette.
    if (flashing && (near || h == 0)) {
        local->palette = PLAYER_PALETTE_MAIN;
        local->additional_flags = static_cast<u8>(local->additional_flags & ~PLAF_PALETTE_CHANGE);
    }
}

void shot_find_zap_target(Thing* shot) {
    // The level indexes the strength table and is held within 0 to 8 for that reason. The strength
    // found there is a reach in subtiles, turned into map units on the next line.
    const s32 level = std::clamp<s32>(shot->shot_level, 0, 8);
    const s32 reach = game.magic_stats[FX_POWER_LIGHTNING].strength[level] * 256;
    s32 best = 0x7FFFFFFF;
    u16 target = 0;
    fx_for_class(TCls_Creature, [&](Thing* c) {
        if (c->owner == shot->owner || c->health < 0) return;
        const s32 d = get_2d_distance(&shot->position, &c->position);
        if (d >= best) return;
        best = d;
        if (d < reach && line_of_sight_3d(&shot->position, &c->position)) target = c->index;
    });
    // Written on every search, so that a search without result clears the old target. The number 0
    // stands for none, and the two following turns of the zap then do nothing.
    shot->shot_target = target;
}

void shot_lightning_zap_update(Thing* shot) {
    if (shot->health == 0) {
        lightning_flash_update(shot);
        return;
    }
    const u32 age = game.GameTurn - shot->creation_turn;
    // A cycle of 16 turns counted from the shot's creation: on turn 0 a target is chosen, on turn
    // 1 the bolt is drawn to it, on turn 2 it is hurt and forgotten, and the rest is a pause. At
    // ages 16, 32 and so on it starts again. The order matters, as both later steps rely on the
    // stored target.
    switch (age % 16) {
        case 0: shot_find_zap_target(shot); break;
        case 1:
            if (Thing* t = fx_zap_target_of(shot))
                create_jagged_element_line(&shot->position, &t->position, 96, FX_ELEMENT_LIGHTNING);
            break;
        case 2:
            if (Thing* t = fx_zap_target_of(shot)) {
                apply_damage_to_thing(t, shot_kind_info[FX_SHOT_ZAP].damage, shot->owner);
                if (t->thing_class == TCls_Creature && t->health < 0 && t->control_number != 0) {
                    // Stored before the kill, so that the cause of death is already on record
                    // while the creature is being killed.
                    creature_control_get(t->control_number)->killed_by_shot = FX_SHOT_ZAP;
                    creature_kill(t, shot_shooter_of(shot), shot->owner,
                                  shot_kind_info[FX_SHOT_ZAP].death_flags, 0, 0);
                }
            }
            shot->shot_target = 0;
            break;
        default: break;
    }
}

void shot_alarm_call_creatures(Thing* shot) {
    // The owner indexes the dungeons, so values outside the table are turned away. The neutral
    // player's creatures do not answer an alarm.
    if (shot->owner < 0 || shot->owner >= DUNGEONS_COUNT || shot->owner == game.neutral_player_number) return;
    const s32 sx = thing_stl_x(shot), sy = thing_stl_y(shot);
    u32 n = game.dungeons[shot->owner].creature_list;
    for (s32 guard = 0; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* c = thing_get(n);
        // Breaks off instead of skipping: the link to the next creature is in the creature's
        // control record, so without a valid one there is no way on.
        if (!effect_thing_in_use(c) || c->control_number == 0) break;
        CreatureControl* cctrl = creature_control_get(c->control_number);
        n = cctrl->next_creature;
        if (fx_held_or_flagged(c) || c->active_state == CrSt_UNCONSCIOUS || cctrl->combat_role != 0) continue;
        // A creature on its way somewhere is judged by what it will do on arrival. Walking itself
        // says nothing about whether the errand may be interrupted.
        const s32 state = c->active_state == CrSt_WALKING_TO_POSITION ? c->continue_state : c->active_state;
        if (state < 0 || state >= CREATURE_STATES_COUNT || !creature_states[state].answers_calls) continue;
        if (get_chessboard_distance(&shot->position, &c->position) >= FX_ALARM_REACH) continue;
        // The sleeper is annoyed as soon as it is called, before it is known whether it can reach
        // the alarm at all.
        if (c->active_state == CrSt_SLEEPING && c->model < CREATURE_MODELS_COUNT)
            creature_change_anger(c, game.creature_stats[c->model].sleep_slap_anger, ANGER_ANNOYANCE);
        // Only a creature that could be sent off is marked as answering. The continue state is set
        // after the move has been started, and the alarm's place and an end 800 turns from now are
        // stored for it.
        if (creature_move_to_subtile(c, sx, sy, 0)) {
            c->continue_state = CrSt_ANSWERING_ALARM;
            cctrl->alarm_end_turn = game.GameTurn + FX_ALARM_TURNS;
            cctrl->alarm_subtile[0] = static_cast<u8>(sx);
            cctrl->alarm_subtile[1] = static_cast<u8>(sy);
        }
    }
}

void shot_push_things_away(Thing* shot) {
    fx_for_class(TCls_Creature, [&](Thing* c) {
        // The shooter is spared, but owners are not compared: creatures of the shooter's own side
        // are pushed like the others. Those held in the hand, off the map or unconscious are left
        // as they are.
        if (c->index == shot->parent || fx_held_or_flagged(c) || c->active_state == CrSt_UNCONSCIOUS) return;
        if (c->model >= CREATURE_MODELS_COUNT || !game.creature_stats[c->model].Pushable) return;
        const s32 d = get_chessboard_distance(&shot->position, &c->position);
        if (d > FX_PUSH_REACH) return;
        // Puts the creature into its start state before the push, so it does not go on with what
        // it was doing when it was thrown back.
        creature_set_start_state(c);
        fx_push_one(c, shot, d);
    });
    // The same push for three further classes, each with its own table to say which kinds can be
    // moved. The shot is left out, since it would otherwise speed itself up by its own velocity at
    // distance 0.
    const auto push_kind = [&](u8 thing_class, auto pushable) {
        fx_for_class(thing_class, [&](Thing* t) {
            if (t == shot || fx_held_or_flagged(t) || !pushable(t)) return;
            const s32 d = get_chessboard_distance(&shot->position, &t->position);
            if (d <= FX_PUSH_REACH) fx_push_one(t, shot, d);
        });
    };
    push_kind(TCls_EffectElem, [](const Thing* t) {
        return t->model < EFFECT_ELEMENT_KINDS_COUNT && effect_element_kind_info[t->model].pushed_away != 0;
    });
    push_kind(TCls_Shot, [](const Thing* t) {
        return t->model < SHOT_KINDS_COUNT && shot_kind_info[t->model].pushable != 0;
    });
    push_kind(TCls_Effect, [](const Thing* t) { return effect_kind(t->model).pushable != 0; });
}

void shot_null_update(Thing* /*shot*/) {}
