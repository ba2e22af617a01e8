// Least form until the map occupancy module lands: only the removal that thing
// deletion needs.
#include "game/core/mapwho.h"

#include "game/core/structs.h"

namespace {

constexpr u32 FIRST_THING_SHIFT = 11;
constexpr u32 FIRST_THING_MASK = 0x7FFu << FIRST_THING_SHIFT;

MapElement* map_element_of(const MapPosition& pos) {
    u32 stl_x = pos.x >> 8;
    u32 stl_y = pos.y >> 8;
    return &game.map_elements[stl_y * MAP_SUBTILES + stl_x];
}

} // namespace

void mapwho_remove_thing(Thing* thing) {
    if ((thing->in_use_flags & TF_ON_MAP) == 0) return;
    u16 next = thing->next_on_subtile;
    u16 prev = thing->prev_on_subtile;
    if (prev != 0) {
        thing_get(prev)->next_on_subtile = next;
    } else {
        MapElement* element = map_element_of(thing->position);
        u32 data = element->data;
        data = (data & ~FIRST_THING_MASK) | ((u32(next) << FIRST_THING_SHIFT) & FIRST_THING_MASK);
        element->data = data;
    }
    if (next != 0) thing_get(next)->prev_on_subtile = prev;
    thing->next_on_subtile = 0;
    thing->prev_on_subtile = 0;
    thing->in_use_flags &= ~TF_ON_MAP;
}

void mapwho_clear_first_things() {
    for (MapElement& element : game.map_elements) {
        u32 data = element.data;
        data &= ~FIRST_THING_MASK;
        element.data = data;
    }
}
