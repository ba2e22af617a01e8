// Lights: the light record, the shadow caches and the light services the game core calls.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

constexpr int LIGHTS_COUNT = 400;       // slot 0 unused
constexpr int SHADOW_CACHES_COUNT = 40; // slot 0 unused

VORLAK_PACKED_BEGIN

// A light (46 bytes); its fields are the light code's own.
struct Light {
    u8 bytes[46];
};

// A shadow cache of a dynamic light (129 bytes).
struct ShadowCache {
    u8 bytes[129];
};

// The 20-byte light description of the level's light file (see the level files).
struct LightDesc {
    u8 bytes[20];
};

VORLAK_PACKED_END

static_assert(sizeof(Light) == 46);
static_assert(sizeof(ShadowCache) == 129);
static_assert(sizeof(LightDesc) == 20);

u16 light_create(const LightDesc* desc);
void light_delete(u16 light);
s32 light_get_size(u16 light);
s32 light_get_intensity(u16 light);
s32 light_get_anglexy(u16 light);
s32 light_get_width(u16 light);
const MapPosition* light_get_position(u16 light);
int light_is_allocated(u16 light);
void light_set_position(u16 light, const MapPosition* pos);
void light_turn_on(u16 light);
void light_turn_off(u16 light);
void light_map_update_area(s32 x0, s32 y0, s32 x1, s32 y1);
void light_set_minimum_cache_size(u16 light, s32 value, s32 size);
void light_set_uncached(u16 light);
void lights_reset();
// Takes at most as many lights as the settings' light count; returns how many.
s32 find_nearest_lights(const MapPosition* pos, u16* lights_out, s32 max_count);
void lightning_flash_update(Thing* shot);
void lights_set_dynamic_enabled(int on);
