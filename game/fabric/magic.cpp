// Least form until the magic module lands: powers are counted, no cast has an effect.
#include "game/fabric/magic.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/fabric/room.h"

PowerInfo power_info[21];

namespace {
// By byte offset: power 20 (the empty row) reaches the next table's first byte.
constexpr int POWER_COUNT_OFFSET = offsetof(Dungeon, power_available);
constexpr int POWER_NEW_FLAG_OFFSET = offsetof(Dungeon, power_allowed);
} // namespace

void power_add_to_player(s32 power, s32 player) {
    if (power < 0 || power >= POWERS_COUNT || player < 0 || player >= DUNGEONS_COUNT) return;
    u8* bytes = reinterpret_cast<u8*>(&game.dungeons[player]);
    if (bytes[POWER_COUNT_OFFSET + power] < 255) bytes[POWER_COUNT_OFFSET + power]++;
    bytes[POWER_NEW_FLAG_OFFSET + power] = 1;
}

void power_armageddon_cast(s32 /*player*/) {}
void power_call_to_arms_cancel(s32 /*player*/) {}
void power_call_to_arms_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/, s32 /*zero*/) {}
void power_call_to_arms_update(s32 /*player*/) {}
void power_hold_audience_update(s32 /*player*/) {}
void power_cast_on_thing(s32 /*player*/, s32 /*power*/, Thing* /*thing*/, s32 /*level*/) {}
void power_cave_in_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_chicken_cast(s32 /*player*/, Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_disease_cast(s32 /*player*/, Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_destroy_walls_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_hand_choose_holding_graphics(s32 /*player*/, Thing* /*thing*/) {}
int power_hand_pick_up(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, u16 /*thing_number*/) {
    return 0;
}
// Each take asks a quarter of what the hoard holds (the hand's take-in-progress state comes
// with the powers).
Thing* take_gold_from_hoard(Thing* hoard, s32 /*player*/) {
    const SlabMapEntry* slab = slab_map_entry(subtile_to_slab[(hoard->position.x >> 8) & 0xFF],
                                              subtile_to_slab[(hoard->position.y >> 8) & 0xFF]);
    if (slab->room == 0) return nullptr;
    Room* room = room_get(slab->room);
    if (!(room->room_flags & RoF_IN_USE)) return nullptr;
    s32 wanted = static_cast<s32>(hoard->gold_amount) / 4 + 1;
    if (wanted < 100) wanted = 100;
    const MapPosition at = hoard->position;
    const s8 owner = hoard->owner;
    const s32 taken = gold_hoard_take(hoard, room, wanted); // may delete an emptied hoard
    if (taken <= 0) return nullptr;
    Thing* gold = thing_new_object(&at, GOLD_PILE_MODEL, game.neutral_player_number, -1);
    if (gold == nullptr) return nullptr;
    gold->gold_amount = static_cast<u32>(taken);
    const MapPosition above{at.x, at.y, static_cast<u16>(at.z + 128)};
    if (Thing* figure = thing_new_effect_element(&above, 41, owner))
        figure->gold_amount = static_cast<u32>(taken);
    return gold;
}
void power_hold_audience_cast(s32 /*player*/) {}
void power_imp_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {}
void power_lightning_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_obey_toggle(s32 /*player*/) {}
void power_sight_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_sight_close(s32 /*player*/) {}
void power_slap_cast(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {}
void power_speed_cast(s32 /*player*/, Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_protect_cast(s32 /*player*/, Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_conceal_cast(s32 /*player*/, Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*level*/) {}
void power_heal_creature_cast(s32 /*player*/, Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/,
                              s32 /*level*/) {}
int cave_in_allowed_at_subtile(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {
    return 0;
}
int creature_escape_cave_in(Thing* /*creature*/) {
    return 0;
}
void hand_pause_creatures_under_cursor(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {}
