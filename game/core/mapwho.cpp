/*
 * Keeps, for each subtile, a doubly linked chain of thing numbers whose head is packed into the
 * map element, and finds things by walking it. Gold builds on this: loose piles merge with a pile
 * found on the same subtile, while a hoard's gold is also counted in its room and its owner's
 * dungeon. Taking from or adding to a hoard therefore changes the hoard, stored_amount, gold_total
 * and used_capacity together. A thing has to leave its chain before its position changes, because
 * the head is found through that position.
 */
#include "game/core/mapwho.h"

#include "game/core/create.h"
#include "game/core/create_services.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/render/engine.h"

// Indexed by hoard_size, so the order must follow the growing amount of gold.
const u8 gold_hoard_models[GOLD_HOARD_SIZES] = {52, 53, 54, 55, 56};

namespace {

void set_first_thing(MapElement* e, u16 number) {
    const u32 data = e->data;
    e->data = (data & ~MAPEL_THING_MASK) | ((u32{number} << MAPEL_THING_SHIFT) & MAPEL_THING_MASK);
}

// Grows by one for every two gold and stops at 600: 200 gold gives 250, and 900 or more gives 600.
s32 pile_sprite_size(s32 gold) {
    const s32 size = 150 + gold / 2;
    return size > 600 ? 600 : size;
}

// Whole steps of gold, held to 0 to 4 so that the result can index gold_hoard_models. With a step
// of 450, 400 gold gives 0, 1000 gives 2 and 2250 gives 4.
s32 hoard_size(s32 gold, s32 step) {
    if (step <= 0) return 0;
    const s32 size = gold / step;
    return size > 4 ? 4 : (size < 0 ? 0 : size);
}

// The gold one hoard of the room may hold; 0 for a room without slabs.
s32 hoard_capacity(const Room* room, s32 step) {
    const s32 slabs = room->slab_count;
    if (slabs == 0) return 0;
    const s32 total = room->total_capacity;
    // The division comes first and drops the remainder: a total of 40 over 9 slabs allows 4 steps
    // per hoard, or 1800 gold at a step of 450.
    return (total / slabs) * step;
}

void hoard_set_model(Thing* hoard, s32 size) {
    const s32 model = gold_hoard_models[size];
    hoard->model = static_cast<u8>(model);
    const ObjectModelInfo& info = object_model_info[model];
    thing_set_animation(hoard, info.model_animation, info.model_animation_speed, info.model_sprite_size, -1,
                        0, info.animation_mode);
}

} // namespace

// The thing must not be in a chain already: its links are overwritten here, and its old neighbours
// would still point to it.
void mapwho_place_thing(Thing* thing) {
    MapElement* e = map_element_at_pos(&thing->position);
    const u16 first = static_cast<u16>((e->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT);
    thing->next_on_subtile = first;
    if (first != 0) thing_get(first)->prev_on_subtile = thing->index;
    set_first_thing(e, thing->index);
    thing->prev_on_subtile = 0;
    thing->in_use_flags |= TF_ON_MAP;
}

void mapwho_remove_thing(Thing* thing) {
    if ((thing->in_use_flags & TF_ON_MAP) == 0) return;
    // Both links are read before they are cleared below. A prev of 0 marks the head of the chain,
    // in which case the map element must be given the next number.
    const u16 next = thing->next_on_subtile;
    const u16 prev = thing->prev_on_subtile;
    if (prev != 0) {
        thing_get(prev)->next_on_subtile = next;
    } else {
        set_first_thing(map_element_at_pos(&thing->position), next);
    }
    if (next != 0) thing_get(next)->prev_on_subtile = prev;
    thing->next_on_subtile = 0;
    thing->prev_on_subtile = 0;
    thing->in_use_flags &= ~TF_ON_MAP;
}

// Only the heads are cleared; the things keep their own links and their on-map flag.
void mapwho_clear_all() {
    for (MapElement& e : game.map_elements) set_first_thing(&e, 0);
}

void mapwho_clear_first_things() {
    mapwho_clear_all();
}

// Things are placed at the head, so of several matches the one placed last is found first.
Thing* mapwho_find_thing(s32 thing_class, s32 model, s32 x, s32 y) {
    // The walk is bounded by the thing count, so a damaged chain cannot loop for ever.
    u16 n = mapwho_first_thing(x, y);
    for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (t->thing_class == thing_class && (model == -1 || t->model == model)) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

Thing* mapwho_find_thing_at_pos(s32 thing_class, s32 model, const MapPosition* pos) {
    return mapwho_find_thing(thing_class, model, pos->x >> 8, pos->y >> 8);
}

// Starts from the thing's position and skips the thing itself, so it finds a second one of the
// same class and model.
Thing* mapwho_find_same_thing(const Thing* thing) {
    u16 n = mapwho_first_thing(thing->position.x >> 8, thing->position.y >> 8);
    for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (t != thing && t->thing_class == thing->thing_class && t->model == thing->model) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

// The range must agree with gold_hoard_models, from which hoards get their model.
bool thing_is_gold_hoard(const Thing* thing) {
    return thing->thing_class == TCls_Object && thing->model >= 52 && thing->model <= 56;
}

Thing* gold_hoard_find_at(s32 x, s32 y) {
    u16 n = mapwho_first_thing(x, y);
    for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (thing_is_gold_hoard(t)) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

bool gold_pile_is_full_at(s32 x, s32 y) {
    const Thing* pile = mapwho_find_thing(TCls_Object, GOLD_PILE_MODEL, x, y);
    if (pile == nullptr) return false;
    const u32 gold = pile->gold_amount;
    return static_cast<s32>(gold) >= game.gold_pile_maximum;
}

// The gold itself is not capped here, only the sprite. At the maximum the sprite jumps to full
// size: with a maximum of 500, a total of 500 shows 600, not 400.
void gold_pile_add(Thing* pile, s32 amount) {
    const s32 total = static_cast<s32>(pile->gold_amount) + amount;
    pile->gold_amount = static_cast<u32>(total);
    pile->sprite_size = static_cast<u16>(total >= game.gold_pile_maximum ? 600 : pile_sprite_size(total));
}

// Returns null when no pile could be created, and the gold is then not on the map.
Thing* gold_pile_drop(s32 amount, const MapPosition* pos) {
    Thing* pile = mapwho_find_thing_at_pos(TCls_Object, GOLD_PILE_MODEL, pos);
    if (pile != nullptr) {
        gold_pile_add(pile, amount);
        return pile;
    }
    pile = thing_new_object(pos, GOLD_PILE_MODEL, game.neutral_player_number, -1);
    if (thing_is_invalid(pile)) return nullptr;
    pile->gold_amount = static_cast<u32>(amount);
    pile->sprite_size = static_cast<u16>(pile_sprite_size(amount));
    return pile;
}

// Multiplies before dividing to lose less: a pot of 250 gives 450. Five such steps make up the
// nine pots that cap a new hoard.
s32 gold_hoard_step() {
    return create_constants.gold_pot_amount * 9 / 5;
}

// The hoard may hold less than amount, since both the room's share per slab and nine pots limit
// it. The caller has to read gold_amount to learn what was stored.
Thing* gold_hoard_create(Room* room, const MapPosition* pos, s32 amount) {
    if (amount < 1) {
        report_error("mapwho", __LINE__, "Trying to create a gold hoarde with %d gold", amount);
        return nullptr;
    }
    const s32 step = gold_hoard_step();
    const s32 capacity = hoard_capacity(room, step);
    if (amount > capacity) amount = capacity;
    Thing* hoard = thing_new_object(pos, gold_hoard_models[hoard_size(amount, step)], room->owner, -1);
    if (thing_is_invalid(hoard)) return nullptr;
    const s32 most = 9 * create_constants.gold_pot_amount;
    const s32 gold = amount < most ? amount : most;
    hoard->gold_amount = static_cast<u32>(gold);
    room->stored_amount = room->stored_amount + gold;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(room->owner));
    dungeon->gold_total = dungeon->gold_total + gold;
    room->used_capacity = static_cast<u16>(room->used_capacity + hoard_size(gold, step));
    return hoard;
}

// Returns what was really taken, at most the hoard's gold. Once emptied, the hoard is deleted and
// the caller must not use it again.
s32 gold_hoard_take(Thing* hoard, Room* room, s32 amount) {
    if (amount == 0) return 0;
    const s32 step = gold_hoard_step();
    const s32 gold = static_cast<s32>(hoard->gold_amount);
    if (amount > gold) amount = gold;
    // The old size is taken off and the new one added after the change. At a step of 450, taking
    // 300 from 1000 leaves 700, so the size goes from 2 to 1 and used_capacity drops by 1.
    room->used_capacity = static_cast<u16>(room->used_capacity - hoard_size(gold, step));
    const s32 left = gold - amount;
    hoard->gold_amount = static_cast<u32>(left);
    room->stored_amount = room->stored_amount - amount;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(hoard->owner));
    dungeon->gold_total = dungeon->gold_total - amount;
    if (left <= 0) {
        thing_delete(hoard, 0);
        return amount;
    }
    const s32 size = hoard_size(left, step);
    room->used_capacity = static_cast<u16>(room->used_capacity + size);
    hoard_set_model(hoard, size);
    return amount;
}

// Returns the part that was accepted. With 700 held and a capacity of 1800, adding 1500 stores
// 1100; at a step of 450 the size rises from 1 to 4.
s32 gold_hoard_add(Thing* hoard, Room* room, s32 amount) {
    const s32 step = gold_hoard_step();
    const s32 capacity = hoard_capacity(room, step);
    const s32 gold = static_cast<s32>(hoard->gold_amount);
    // A hoard already at or above what the room now allows (its capacity fell) keeps its
    // gold and takes none: what does not fit stays with the caller, on the floor.
    if (gold + amount > capacity) amount = capacity - gold;
    // Leaves before used_capacity is touched, so a refused addition changes no count.
    if (amount <= 0) return 0;
    room->used_capacity = static_cast<u16>(room->used_capacity - hoard_size(gold, step));
    const s32 now = gold + amount;
    hoard->gold_amount = static_cast<u32>(now);
    room->stored_amount = room->stored_amount + amount;
    // The dungeon is chosen by the hoard's owner but the counts above belong to the room, so both
    // must have the same owner for the totals to agree.
    Dungeon* dungeon = dungeon_get(static_cast<u32>(hoard->owner));
    dungeon->gold_total = dungeon->gold_total + amount;
    const s32 size = hoard_size(now, step);
    room->used_capacity = static_cast<u16>(room->used_capacity + size);
    hoard_set_model(hoard, size);
    return amount;
}
