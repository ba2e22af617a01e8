// Lights: the point lights of the dungeon, their two lists and the shadow caches of the
// dynamic ones.
//
// A light is one of 400 records of the game record (slot 0 is never handed out, so light
// 0 means "no light" everywhere). Static lights are the level's own lights and the torches
// of the slab set; they are drawn into the base light map only when they or the map near
// them change. Dynamic lights belong to things (creatures, the hand, objects, shots,
// effects); they are drawn every turn near the local camera, each either recomputing its
// shadows (uncached) or replaying the lit cells kept in one of 39 shadow caches.
//
// Every operation takes a light number. Light 0, or a slot not allocated, is reported
// through the game's error report (module "light") and the operation does nothing; a
// getter then gives 0. The light map itself is light_map.h.
//
// Local state: drawing a light (light_map.h) clears its changed flag and stores its
// radius, and animation runs only near the local camera, so those parts of a record are
// this machine's own; the record's list of local ranges names the changed flag and the
// radius. Nothing in the game animates a light today: a caller that starts to must add the
// animated fields to that list.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

constexpr int LIGHTS_COUNT = 400;       // slot 0 unused: 399 usable lights
constexpr int SHADOW_CACHES_COUNT = 40; // slot 0 unused: 39 dynamic lights at most
constexpr int SHADOW_CACHE_ROWS = 32;   // rows of 32 bits around the light's own cell
// The farthest ring of the ray table: a light reaches 15 subtiles at most, so its cache
// window is centred on row and bit min(radius, 15).
constexpr int LIGHT_RING_MAX = 15;
constexpr int LIGHT_RADIUS_MAX = 31; // the largest radius a render stores
constexpr int LIGHT_RAYS_COUNT = 1024;

// Light::flags.
enum : u8 {
    LGTF_ALLOCATED = 0x01,
    LGTF_ON = 0x02, // linked in its list
    LGTF_DYNAMIC = 0x04,
    LGTF_CHANGED = 0x08, // a static light must be drawn again; a cached one rebuilds its cache
    LGTF_SIZE_ANIMATES = 0x10,
    LGTF_INTENSITY_ANIMATES = 0x20,
    LGTF_UNCACHED = 0x40, // a dynamic light that recomputes its shadows at every render
};

// Light::flicker bit 0; bits 1..7 hold the flicker value (0 = steady).
constexpr u8 LIGHT_IN_LIST = 0x01;

VORLAK_PACKED_BEGIN

// A light (46 bytes).
struct Light {
    u8 flags;                   // 0: LGTF_*
    u8 flicker;                 // 1: bit 0 in a list, bits 1..7 the flicker value
    u8 intensity;               // 2: a light value is intensity x 256 at the light
    u8 intensity_direction;     // 3: 1 rising, otherwise falling
    u8 intensity_step;          // 4: per animation step
    u8 radius;                  // 5: subtiles, stored by each render (0 before the first)
    u8 size_direction;          // 6: 1 growing, otherwise shrinking
    u8 intensity_max;           // 7
    u8 intensity_min;           // 8
    u8 min_cached_size;         // 9: 256 map units: a dynamic light's radius uses at least this size
    u8 reserved[4];             // 10: always 0
    u16 index;                  // 14: the light's own number
    u16 shadow_cache;           // 16: its shadow cache (dynamic lights; 0 none)
    u32 owner_slab;             // 18: slab x + 85 x slab y of the slab that placed it, else the creation value
    u16 size;                   // 22: reach in map units
    u16 anglexy;                // 24: direction 0..2047 (kept; the light map shines every way)
    u16 width;                  // 26: beam width (kept)
    s16 anglexy_anim_step;      // 28: added to anglexy at each animation step (0 none)
    u16 size_step;              // 30: map units per animation step
    u16 size_max;               // 32
    u16 size_min;               // 34
    u16 min_cached_intensity;   // 36: a dynamic light's radius uses at least this intensity
    u16 next_in_list;           // 38: next light of the same list (0 ends it)
    MapPosition position;       // 40: map units; z 256 to a cube
};

// A shadow cache of a dynamic light (129 bytes): the cells the light lit when it last
// changed. Bit 31 - c of row c is the light's own cell, with c = min(radius, 15); the
// cell (dx, dy) from it is bit 31 - (c + dx) of row c + dy.
struct ShadowCache {
    u8 in_use; // bit 0
    u32 rows[SHADOW_CACHE_ROWS];
};

// The 20-byte light description the level's light file holds and light_create takes
// (little-endian): u16 size at 0, u8 intensity at 2, u8 flicker value at 3, u16 anglexy at
// 4, u16 width at 8, the position's x, y, z (u16) at 10, 12, 14, the dynamic flag in bit 0
// of byte 17 and a u16 owner value at 18; bytes 6, 7 and 16 are not read.
struct LightDesc {
    u8 bytes[20];
};
enum : int {
    LDESC_SIZE = 0,
    LDESC_INTENSITY = 2,
    LDESC_FLICKER = 3,
    LDESC_ANGLEXY = 4,
    LDESC_WIDTH = 8,
    LDESC_X = 10,
    LDESC_Y = 12,
    LDESC_Z = 14,
    LDESC_DYNAMIC = 17,
    LDESC_OWNER = 18,
};

// One cell of the shadow ray table (8 bytes): the cells around a light in order of
// distance, each with the last ring (1..15) whose circle passes through it.
struct LightRay {
    u8 in_use;
    u8 ring;
    s8 dx; // subtiles
    s8 dy;
    s32 distance; // map units from the light's corner to the cell's corner
};

VORLAK_PACKED_END

static_assert(sizeof(Light) == 46);
static_assert(offsetof(Light, intensity) == 2);
static_assert(offsetof(Light, radius) == 5);
static_assert(offsetof(Light, min_cached_size) == 9);
static_assert(offsetof(Light, index) == 14);
static_assert(offsetof(Light, shadow_cache) == 16);
static_assert(offsetof(Light, owner_slab) == 18);
static_assert(offsetof(Light, size) == 22);
static_assert(offsetof(Light, anglexy) == 24);
static_assert(offsetof(Light, width) == 26);
static_assert(offsetof(Light, anglexy_anim_step) == 28);
static_assert(offsetof(Light, size_step) == 30);
static_assert(offsetof(Light, size_max) == 32);
static_assert(offsetof(Light, size_min) == 34);
static_assert(offsetof(Light, min_cached_intensity) == 36);
static_assert(offsetof(Light, next_in_list) == 38);
static_assert(offsetof(Light, position) == 40);
static_assert(sizeof(ShadowCache) == 129);
static_assert(sizeof(LightDesc) == 20);
static_assert(sizeof(LightRay) == 8);

// Deletes every allocated light; the first call also builds the shadow ray table.
void lights_reset();
// The first free slot 1..399 made into a light from the description, on and changed, in
// its list: the light number, or 0 when no slot is free (nothing reported) or a dynamic
// light finds no free shadow cache ("Cannot allocate cache for dynamic light").
// A description of a light of the size, intensity and flicker at the position, angle and
// width 0, static or dynamic, no owner.
LightDesc light_desc_make(u16 size, u8 intensity, u8 flicker, const MapPosition& pos, bool dynamic);
u16 light_create(const LightDesc* desc);
// Frees the light and its shadow cache; a free slot is ignored.
void light_delete(u16 light);
int light_is_allocated(u16 light);
// The record of a light number (the record of slot 0 for a number out of range).
Light* light_get(u16 light);

const MapPosition* light_get_position(u16 light);
void light_set_position(u16 light, const MapPosition* pos);
s32 light_get_anglexy(u16 light);
void light_set_anglexy(u16 light, s32 angle);
s32 light_get_anglexy_anim_step(u16 light);
void light_set_anglexy_anim_step(u16 light, s32 step);
s32 light_get_width(u16 light);
void light_set_width(u16 light, s32 width);
s32 light_get_intensity(u16 light);
void light_set_intensity(u16 light, u8 intensity);
s32 light_get_size(u16 light);
void light_set_size(u16 light, u16 size);
void light_animate_size(u16 light, u16 minimum, u16 maximum, u16 step, u8 direction);
void light_stop_animating_size(u16 light);
void light_animate_intensity(u16 light, u8 minimum, u8 maximum, u8 step, u8 direction);
void light_stop_animating_intensity(u16 light);
// One animation step of a light: size, intensity, then direction (each marks it changed).
void light_animate(u16 light);
void light_turn_on(u16 light);
void light_turn_off(u16 light);
void lights_delete_static_in_area(s32 x1, s32 y1, s32 x2, s32 y2);
void light_set_uncached(u16 light);
// Keeps a dynamic light's radius at least that of min_size (256 map units) and
// min_intensity; the light stays in its list and goes on being drawn.
void light_set_minimum_cache_size(u16 light, s32 min_size, s32 min_intensity);

// The light map (light_map.h) and the lightning palette flash.
void light_map_update_area(s32 x1, s32 y1, s32 x2, s32 y2);
void lights_set_dynamic_enabled(int on);
// The positions of the nearest lights (at most the settings' thing-light count) that
// light a thing at pos, nearest first; returns how many.
s32 find_nearest_lights(const MapPosition* pos, MapPosition* positions_out);
// The same walk giving light numbers, at most max_count of them.
s32 find_nearest_lights(const MapPosition* pos, u16* lights_out, s32 max_count);
void lightning_flash_update(Thing* shot);
