// Objects: dragging and carrying, the keeper's hand, gold on the floor and the object tests.
#include "game/fabric/object.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/food.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/specials.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/render/engine.h"

namespace {

// Tests what kind of object a thing is, searches a slab for the nearest match, and moves objects
// between the map, a creature's grasp and the keeper's hand. For the hand, object_can_be_picked_up
// is the ownership and ground test, while pick_up_object_into_hand acts on the object without
// repeating it, so the test belongs first. Dragging and carrying both record the object in the
// creature's control record, and one drop routine undoes either. The gold functions work on the
// map itself, emptying piles on a subtile or filling a hoard on a treasure room slab.
constexpr const char* OBJECT_MODULE = "object";

constexpr s32 EFFECT_ELEMENT_PRICE = 41; // the floating figure of an amount of gold
constexpr s32 CHICKEN_HELD_SPRITE = 122;
constexpr s32 SAMPLE_CHICKEN_FIRST = 109; // 109..111
// No chain of things on a subtile can be longer than the number of things, so a walk that reaches
// this count is looping and is ended.
constexpr u32 SUBTILE_GUARD = THINGS_COUNT;

bool is_object(const Thing* thing) {
    return thing != nullptr && thing->thing_class == TCls_Object;
}

// A model beyond the table reads as 0, which the tests below take as "not of this kind".
u8 model_entry(const u8 (&table)[OBJECT_MODELS_COUNT], const Thing* object) {
    return object->model < OBJECT_MODELS_COUNT ? table[object->model] : 0;
}

// The mask keeps both indexes within 0..255, and the owner is the low three bits of the slab's
// field.
s32 slab_owner_at(s32 stl_x, s32 stl_y) {
    return slab_map_entry(subtile_to_slab[stl_x & 0xFF], subtile_to_slab[stl_y & 0xFF])->owner & 0x07;
}

// The room whose slab holds the subtile, or none.
Room* room_at_subtile(s32 stl_x, s32 stl_y) {
    const SlabMapEntry* slab = slab_map_entry(subtile_to_slab[stl_x & 0xFF], subtile_to_slab[stl_y & 0xFF]);
    // Slab room number 0 means no room; a room record not marked in use also counts as none.
    if (slab->room == 0) return nullptr;
    Room* room = room_get(slab->room);
    return (room->room_flags & RoF_IN_USE) ? room : nullptr;
}

// A subtile is 256 position units: 8064 is 31 * 256 + 128, the middle of subtile 31.
s32 subtile_of(u16 units) {
    return units >> 8;
}

template <class Match> Thing* nearest_on_slab(s32 stl_x, s32 stl_y, Match&& match) {
    // Rounds down to the slab's first subtile, so the search covers the whole slab whichever of
    // its subtiles was given.
    const s32 x0 = stl_x - stl_x % SLAB_SUBTILES, y0 = stl_y - stl_y % SLAB_SUBTILES;
    Thing* best = nullptr;
    s32 best_distance = 0;
    for (s32 y = y0; y < y0 + SLAB_SUBTILES; ++y)
        for (s32 x = x0; x < x0 + SLAB_SUBTILES; ++x) {
            if (x < 0 || y < 0 || x > 255 || y > 255) continue;
            u16 n = mapwho_first_thing(x, y);
            for (u32 guard = 0; n != 0 && guard < SUBTILE_GUARD; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                if (!is_object(t) || !match(t)) continue;
                const s32 d =
                    get_2d_distance_xy(subtile_of(t->position.x), subtile_of(t->position.y), stl_x, stl_y);
                // The strict comparison keeps the first match found on a tie, so the result
                // follows the row by row scan and the chain order.
                if (best == nullptr || d < best_distance) {
                    best = t;
                    best_distance = d;
                }
            }
        }
    return best;
}

} // namespace

// ---- Tests ---------------------------------------------------------------------------------

int object_is_gold_or_hoard(const Thing* object) {
    // Reads the model without testing the class, so the caller must already know this is an
    // object; thing_is_gold_or_hoard is the form for any thing. Hoards count here but spilled gold
    // is not named, the reverse of object_is_loose_gold.
    const u8 m = object->model;
    return m == ObM_GOLD_CHEST || m == ObM_GOLD_POT || m == ObM_GOLD_PILE || thing_is_gold_hoard(object);
}

int object_is_loose_gold(const Thing* object) {
    const u8 m = object->model;
    return m == ObM_GOLD_CHEST || m == ObM_GOLD_POT || m == ObM_GOLD_PILE || m == ObM_SPILLED_GOLD;
}

int object_is_players_chicken(const Thing* object, s32 player) {
    return is_object(object) && object->model == ObM_CHICKEN && object->owner == player;
}

int object_is_spellbook(const Thing* object) {
    return is_object(object) && model_entry(spellbook_power_of_model, object) != 0;
}

int object_is_trap_box(const Thing* object) {
    return is_object(object) && model_entry(workshop_item_class_of_model, object) == 8;
}

int object_is_workshop_box(const Thing* object) {
    return is_object(object) && model_entry(workshop_box_kind_of_model, object) != 0;
}

int object_is_special_box(const Thing* object) {
    return is_object(object) && model_entry(special_kind_of_model, object) != 0;
}

int object_is_lair_totem(const Thing* object) {
    const u8 m = object->model;
    return is_object(object) && ((m >= ObM_LAIR_TOTEM_FIRST && m <= ObM_LAIR_TOTEM_LAST) ||
                                 m == ObM_LAIR_TOTEM_NO_KIND || m == ObM_LAIR_TOTEM_HORNED);
}

int thing_is_gold_or_hoard(const Thing* thing) {
    return is_object(thing) && object_is_gold_or_hoard(thing);
}

// Looks through every slot of the hand, skipping empty ones, so gold is found even beneath other
// held things. A player number without a dungeon holds none.
int hand_holds_gold(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    for (u16 n : game.dungeons[player].hand_things) {
        if (n == 0) continue;
        const Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && is_object(t) && object_is_loose_gold(t)) return 1;
    }
    return 0;
}

Thing* find_spellbook_on_slab(s32 stl_x, s32 stl_y) {
    return nearest_on_slab(stl_x, stl_y, [](const Thing* t) { return object_is_spellbook(t) != 0; });
}
Thing* find_workshop_box_on_slab(s32 stl_x, s32 stl_y) {
    return nearest_on_slab(stl_x, stl_y, [](const Thing* t) { return object_is_workshop_box(t) != 0; });
}
Thing* find_special_box_on_slab(s32 stl_x, s32 stl_y) {
    return nearest_on_slab(stl_x, stl_y, [](const Thing* t) { return object_is_special_box(t) != 0; });
}
Thing* find_object_on_slab(s32 stl_x, s32 stl_y) {
    return nearest_on_slab(stl_x, stl_y, [](const Thing*) { return true; });
}

// ---- Creatures and objects -----------------------------------------------------------------

void creature_drag_object(Thing* creature, Thing* object) {
    // The object is not taken off the map here, unlike in creature_carry_object. It passes to the
    // neutral player, and dropping it does not give the old owner back.
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->carried_thing = object->index;
    object->in_use_flags |= TF_CARRIED;
    object->motion_flags |= TMF_TAKEN;
    object->owner = static_cast<s8>(game.neutral_player_number);
    if (object->light_number != 0) light_turn_off(object->light_number);
}

void creature_carry_object(Thing* creature, Thing* object) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->carried_thing = object->index;
    object->in_use_flags |= TF_CARRIED;
    object->owner = static_cast<s8>(game.neutral_player_number);
    if (object->light_number != 0) light_turn_off(object->light_number);
    // This is what separates carrying from dragging: the object leaves the map until
    // creature_drop_dragged_object places it again.
    thing_hide_off_map(object);
}

void creature_drop_dragged_object(Thing* creature, Thing* object) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if (cctrl->carried_thing == 0) {
        report_error(OBJECT_MODULE, __LINE__, "NOT DRAGGING ANYTHING");
        return;
    }
    // Only the object recorded as carried may be dropped; a mismatch is reported and both things
    // stay as they were.
    if (cctrl->carried_thing != object->index) {
        report_error(OBJECT_MODULE, __LINE__, "Attempt to drop thing that was not dragged");
        return;
    }
    cctrl->carried_thing = 0;
    object->in_use_flags &= static_cast<u8>(~TF_CARRIED);
    object->motion_flags &= static_cast<u8>(~(TMF_TAKEN | TMF_OFF_MAP));
    // A dragged object is still on the map and only needs moving. A carried one must be given its
    // position first, because mapwho_place_thing receives nothing but the object to tell it where
    // to go.
    if (object->in_use_flags & TF_ON_MAP) {
        thing_set_position(object, &creature->position);
    } else {
        // A carried object comes back onto the map where the creature stands.
        object->position = creature->position;
        mapwho_place_thing(object);
        thing_set_position(object, &creature->position);
    }
    // The light was turned off at pick-up, so it is moved to the new place before being lit again.
    if (object->light_number != 0) {
        light_set_position(object->light_number, &object->position);
        light_turn_on(object->light_number);
    }
}

// ---- The keeper's hand ---------------------------------------------------------------------

int object_can_be_picked_up(const Thing* object, s32 player) {
    // Each kind has its own rule: loose gold may lie on the player's or neutral ground, a hoard
    // needs the player's own treasure room, a chicken only the right owner, and a special box only
    // the player's ground. Anything else is refused.
    if (!is_object(object)) return 0;
    const s32 x = subtile_of(object->position.x), y = subtile_of(object->position.y);
    const s32 ground = slab_owner_at(x, y);
    const u8 m = object->model;
    if (m == ObM_GOLD_CHEST || m == ObM_GOLD_POT || m == ObM_GOLD_PILE)
        return ground == player || ground == game.neutral_player_number;
    if (thing_is_gold_hoard(object)) {
        if (object->owner != player || ground != player) return 0;
        const Room* room = room_at_subtile(x, y);
        return room != nullptr && room->kind == RoK_TREASURE;
    }
    if (m == ObM_CHICKEN) return object->owner == player;
    if (object_is_special_box(object)) return ground == player;
    return 0;
}

// Returns what the hand should hold, which need not be the object passed in: a hoard stays behind
// and yields a separate gold object, or none. A special box is opened at once and gives nothing to
// hold.
Thing* pick_up_object_into_hand(Thing* object, s32 player) {
    if (object_is_loose_gold(object)) {
        if (object->gold_amount != 0) {
            // The figure of the amount floats 128 units, half a subtile, above the gold.
            const MapPosition above{object->position.x, object->position.y,
                                    static_cast<u16>(object->position.z + 128)};
            if (Thing* figure = thing_new_effect_element(&above, EFFECT_ELEMENT_PRICE, player))
                figure->gold_amount = object->gold_amount;
        }
        return object;
    }
    if (object->model == ObM_CHICKEN) {
        sound_on_thing(object, SAMPLE_CHICKEN_FIRST + static_cast<s32>(local_random(3)), 100, 0, 3, 0, 2,
                       256);
        thing_set_animation(object, CHICKEN_HELD_SPRITE, 256, -1, -1, 0,
                            object_model_info[ObM_CHICKEN].animation_mode);
        chicken_leave_garden(object);
        return object;
    }
    if (thing_is_gold_hoard(object)) return take_gold_from_hoard(object, player);
    if (object_is_special_box(object)) {
        special_box_activate(object, player_get(static_cast<u32>(player)));
        return nullptr;
    }
    report_error(OBJECT_MODULE, __LINE__, "PICKING UP INVALID OBJECT");
    return nullptr;
}

// Only a chicken reacts to a slap, and it is destroyed by it; 0 tells the caller that nothing
// happened.
int slap_object(Thing* object) {
    if (object->model != ObM_CHICKEN) return 0;
    destroy_chicken(object);
    return 1;
}

// ---- Gold ----------------------------------------------------------------------------------

s32 take_gold_from_subtile(s32 stl_x, s32 stl_y, s32 amount) {
    // An amount of -1 takes everything. Asking for 150 from piles of 100 and 250 deletes the
    // first, leaves 200 in the second and returns 150.
    s32 taken = 0;
    u16 n = mapwho_first_thing(stl_x, stl_y);
    for (u32 guard = 0; n != 0 && guard < SUBTILE_GUARD; ++guard) {
        Thing* t = thing_get(n);
        // The next number is read before the pile may be deleted, since the link belongs to the
        // pile.
        n = t->next_on_subtile;
        if (!is_object(t) || !object_is_loose_gold(t)) continue;
        const s32 gold = static_cast<s32>(t->gold_amount);
        if (amount != -1 && amount < gold) {
            t->gold_amount = static_cast<u32>(gold - amount);
            gold_pile_add(t, 0);
            taken += amount;
            return static_cast<u16>(taken);
        }
        taken += gold;
        // The pile held no more than was still wanted, so the amount cannot fall below 0 and turn
        // into the -1 that means everything.
        if (amount != -1) amount -= gold;
        thing_delete(t, 0);
    }
    return static_cast<u16>(taken);
}

// Returns the gold that found no place, so 0 means all was stored; an amount of 0 or less comes
// back unchanged.
s32 treasure_room_store_gold_on_slab(Room* room, s32 slb_x, s32 slb_y, s32 amount) {
    if (amount <= 0) return amount;
    const s32 cx = slb_x * SLAB_SUBTILES + 1, cy = slb_y * SLAB_SUBTILES + 1;
    // A slab keeps one hoard at its centre subtile, so an existing one is topped up before a new
    // one is considered.
    if (Thing* hoard = gold_hoard_find_at(cx, cy)) return amount - gold_hoard_add(hoard, room, amount);
    // A new hoard holds at most one slab's share of the room.
    if (room->slab_count == 0 || (room->total_capacity / room->slab_count) == 0) return amount;
    // Half a subtile is added to reach the middle of the centre subtile; the height starts at 0
    // and is then set to the floor there.
    MapPosition centre{static_cast<u16>(cx * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                       static_cast<u16>(cy * SUBTILE_UNITS + SUBTILE_UNITS / 2), 0};
    centre.z = static_cast<u16>(get_floor_height_at(&centre));
    Thing* hoard = gold_hoard_create(room, &centre, amount);
    if (hoard == nullptr) return amount;
    // The new hoard may have accepted less than was offered, so its own amount is read back: 500
    // offered and 300 held leaves 200.
    return amount - static_cast<s32>(hoard->gold_amount);
}
