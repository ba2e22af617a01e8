// Least form until the light module lands: no light is ever made; resetting clears
// the light tables.
#include "game/fabric/light.h"

#include <cstring>

#include "game/core/structs.h"

u16 light_create(const LightDesc* /*desc*/) {
    return 0;
}
void light_delete(u16 /*light*/) {}
s32 light_get_size(u16 /*light*/) {
    return 0;
}
s32 light_get_intensity(u16 /*light*/) {
    return 0;
}
s32 light_get_anglexy(u16 /*light*/) {
    return 0;
}
s32 light_get_width(u16 /*light*/) {
    return 0;
}
const MapPosition* light_get_position(u16 /*light*/) {
    static const MapPosition origin = {0, 0, 0};
    return &origin;
}
int light_is_allocated(u16 /*light*/) {
    return 0;
}
void light_set_position(u16 /*light*/, const MapPosition* /*pos*/) {}
void light_turn_on(u16 /*light*/) {}
void light_turn_off(u16 /*light*/) {}
void light_map_update_area(s32 /*x0*/, s32 /*y0*/, s32 /*x1*/, s32 /*y1*/) {}
void light_set_minimum_cache_size(u16 /*light*/, s32 /*value*/, s32 /*size*/) {}
void light_set_uncached(u16 /*light*/) {}
void lightning_flash_update(Thing* /*shot*/) {}
s32 find_nearest_lights(const MapPosition* /*pos*/, u16* /*lights_out*/, s32 /*max_count*/) {
    return 0;
}

void lights_reset() {
    std::memset(game.lights, 0, sizeof(game.lights));
    std::memset(game.shadow_caches, 0, sizeof(game.shadow_caches));
    game.static_lights = ThingList{0, 0};
    game.dynamic_lights = ThingList{0, 0};
}

void lights_set_dynamic_enabled(int on) {
    game.dynamic_lights_enabled = on ? 1 : 0;
}
