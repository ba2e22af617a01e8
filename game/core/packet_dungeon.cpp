// The dungeon-control actions: the pointer in the dungeon view as the player's tool,
// by work state; the hand object and its graphic; door placement; the power charge.
#include "game/core/packet_dungeon.h"

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/creatures/workshop.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"
#include "game/render/draw.h"
#include "game/render/engine.h"

#include <algorithm>
#include <cstring>

// Once a turn packet_dungeon_actions turns a player's packet into a Pointer, steps the charge
// counters and lets work_state_handle run the tool of the current work state. Tools change the
// Player and Dungeon records, partly by byte offset, and reach much of the rest of the game
// through dungeon_services, a replaceable table of function pointers. What must outlive a turn,
// such as the locked action, the press flag and the charge, is kept in the Player record. The
// charge has to be stepped before the tool runs, since a power is cast on button release at the
// level reached by then.
u32 hero_created_turn = 0;
u32 heroes_created = 0;

namespace {

// ---- The real services -------------------------------------------------------------

void real_power_at(s32 work_state, s32 player, s32 x, s32 y, s32 level) {
    // One table entry serves five casts at a map position, so the work state picks the function. A
    // state without a case casts nothing and reports nothing.
    switch (work_state) {
        case WS_CALL_TO_ARMS: power_call_to_arms_cast(player, x, y, level, 0); break;
        case WS_CAVE_IN: power_cave_in_cast(player, x, y, level); break;
        case WS_SIGHT: power_sight_cast(player, x, y, level); break;
        case WS_LIGHTNING: power_lightning_cast(player, x, y, level); break;
        case WS_DESTROY_WALLS: power_destroy_walls_cast(player, x, y, level); break;
        default: break;
    }
}

void real_power_on(s32 work_state, s32 player, Thing* creature, s32 x, s32 y, s32 level) {
    // The creature goes to the cast unchecked here. work_state_handle calls this entry only when
    // the search found a creature, so a new caller must make sure of that too.
    switch (work_state) {
        case WS_SPEED: power_speed_cast(player, creature, x, y, level); break;
        case WS_PROTECT: power_protect_cast(player, creature, x, y, level); break;
        case WS_CONCEAL: power_conceal_cast(player, creature, x, y, level); break;
        case WS_HEAL: power_heal_creature_cast(player, creature, x, y, level); break;
        case WS_DISEASE: power_disease_cast(player, creature, x, y, level); break;
        case WS_CHICKEN: power_chicken_cast(player, creature, x, y, level); break;
        default: break;
    }
}

// The dig drag's services, in the action's argument order.
void tag_slab_action(s32 player, s32 x, s32 y) {
    tag_slab_for_dig(x, y, player);
}
void untag_slab_action(s32 player, s32 x, s32 y) {
    untag_slab_for_dig(x, y, player);
}
// The worker's conjuring, its result left to the computer player.
void make_imp_action(s32 player, s32 x, s32 y) {
    power_imp_cast(player, x, y);
}

// The initialisers are positional and must follow the field order of DungeonServices. Entries of
// the same signature, such as tag_slab_action and untag_slab_action, would swap without a compile
// error.
constexpr DungeonServices REAL_DUNGEON_SERVICES{
    play_non3d_sample,
    announce_play,
    dungeon_take_gold,
    room_place_slab,
    room_delete_slab,
    find_trap_at,
    trap_delete,
    door_destroy,
    door_lock,
    door_unlock,
    workshop_remove_item,
    workshop_remove_crate,
    thing_new_trap,
    thing_new_door,
    tag_slab_action,
    untag_slab_action,
    dig_stack_find,
    set_player_instance,
    find_nearest_creature_at_filtered,
    find_nearest_pickable_at,
    find_nearest_creature_at,
    find_nearest_thing_for_hand,
    drop_thing_from_hand,
    power_hand_pick_up,
    power_slap_cast,
    make_imp_action,
    real_power_at,
    real_power_on,
};

} // namespace

// Calls go through this mutable copy, so replacing an entry redirects the tools without touching
// them. The constant table stays as the source for the reset.
DungeonServices dungeon_services = REAL_DUNGEON_SERVICES;

void dungeon_services_reset() {
    dungeon_services = REAL_DUNGEON_SERVICES;
}

// ---- Record fields ---------------------------------------------------------------------

s32 player_field_s32(const Player* player, u32 offset) {
    // A field that would run past the end of Player reads as 0. The bytes are copied with memcpy
    // because an offset need not be aligned for a 32-bit read.
    s32 v = 0;
    if (offset + sizeof v <= sizeof(Player))
        std::memcpy(&v, reinterpret_cast<const u8*>(player) + offset, sizeof v);
    return v;
}

void player_field_set_s32(Player* player, u32 offset, s32 value) {
    // A write that would overrun the record is dropped silently, the counterpart of the read
    // giving 0.
    if (offset + sizeof value <= sizeof(Player))
        std::memcpy(reinterpret_cast<u8*>(player) + offset, &value, sizeof value);
}

u8 player_work_parameter(const Player* player) {
    // Rooms, traps and doors each keep their chosen kind in a byte of their own, so changing tools
    // does not lose the other choices. Other states have no parameter and give 0, which the
    // placing tools treat as nothing to place.
    switch (player->work_state) {
        case WS_BUILD_ROOM: return player_field_u8(player, PLAYER_OFFSET_ROOM_KIND);
        case WS_PLACE_TRAP: return player_field_u8(player, PLAYER_OFFSET_TRAP_KIND);
        case WS_PLACE_DOOR: return player_field_u8(player, PLAYER_OFFSET_DOOR_KIND);
        default: return 0;
    }
}

void player_set_work_parameter(Player* player, s32 work_state, s32 parameter) {
    // The kind is cut to one byte before it is stored: 256 would become 0. Range checks against
    // the kind counts are left to the tools that use it.
    const u8 v = static_cast<u8>(parameter);
    switch (work_state) {
        case WS_BUILD_ROOM: player_field_set_u8(player, PLAYER_OFFSET_ROOM_KIND, v); break;
        case WS_PLACE_TRAP: player_field_set_u8(player, PLAYER_OFFSET_TRAP_KIND, v); break;
        case WS_PLACE_DOOR: player_field_set_u8(player, PLAYER_OFFSET_DOOR_KIND, v); break;
        default: break;
    }
}

namespace {

// These checks stop the build if a field reached by offset would overlap the named members that
// follow it. Without them a change of layout would make the offset writes corrupt neighbouring
// data.
static_assert(PLAYER_OFFSET_DOOR_KIND < 41, "the dungeon-control bytes end at 40");
static_assert(PLAYER_OFFSET_HAND_HOLD_TURN + 4 <= offsetof(Player, view_width));
static_assert(DUNGEON_OFFSET_BRIDGES_BUILT + 4 <= offsetof(Dungeon, level_start_clock));
static_assert(DUNGEON_OFFSET_DOOR_CRATES + DOOR_KINDS_COUNT <= 4140);

u8* dungeon_bytes(s32 player) {
    // The player number is used as an index unchecked, so callers must have established that it is
    // in range, as packet_dungeon_actions and door_place do on entry.
    return reinterpret_cast<u8*>(&game.dungeons[player]);
}

u32 dungeon_u32(s32 player, u32 offset) {
    u32 v;
    std::memcpy(&v, dungeon_bytes(player) + offset, sizeof v);
    return v;
}

void dungeon_set_u32(s32 player, u32 offset, u32 v) {
    std::memcpy(dungeon_bytes(player) + offset, &v, sizeof v);
}

void dungeon_count(s32 player, u32 offset) {
    // The counter is unsigned, so it wraps to 0 after its largest value rather than overflowing.
    dungeon_set_u32(player, offset, dungeon_u32(player, offset) + 1);
}

bool is_local(s32 player) {
    // Packets of other players run through the same tools, so sounds, announcements and menus are
    // held back unless this is true. Changes to the game itself must not depend on it, or machines
    // would disagree.
    return player == my_player_number;
}

void local_sample(s32 player, s32 sample) {
    if (is_local(player)) dungeon_services.play_sample(sample);
}

u16 hand_object_number(const Player* player) {
    return player_field_u16(player, PLAYER_OFFSET_HAND_OBJECT);
}

// The thing of a number, or null for 0, a number out of range or a thing not in use.
Thing* thing_of(u32 number) {
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* t = thing_get(number);
    return (t->in_use_flags & TF_IN_USE) ? t : nullptr;
}

Thing* held_thing(s32 player) {
    const Dungeon* d = &game.dungeons[player];
    // This looks at the first entry of the hand alone. The result can be null even with a count
    // above 0, when that entry no longer names a thing in use, so callers test it.
    if (d->hand_count == 0) return nullptr;
    return thing_of(d->hand_things[0]);
}

u16 thing_number(const Thing* t) {
    // Null becomes 0, which thing_of turns back into null, so 0 in a stored number means no thing.
    return t ? t->index : u16{0};
}

// Adds a sale value to the dungeon's gold and its total, and shows it as a coin.
void gold_add(s32 player, s32 value) {
    Dungeon* d = &game.dungeons[player];
    d->gold_total += value;
    dungeon_set_u32(player, DUNGEON_OFFSET_TOTAL_GOLD,
                    dungeon_u32(player, DUNGEON_OFFSET_TOTAL_GOLD) + static_cast<u32>(value));
}

constexpr s32 EFFECT_ELEMENT_PRICE = 41;

void price_element_create(s32 player, u16 x, u16 y, u16 z, s32 value) {
    const MapPosition pos{x, y, z};
    Thing* e = thing_new_effect_element(&pos, EFFECT_ELEMENT_PRICE, player);
    // When no effect element can be made the amount is just not shown. Gold has been or will be
    // moved by the caller, so nothing is lost.
    if (e) e->gold_amount = static_cast<u32>(value);
}

u16 slab_centre_units(s32 subtile) {
    // A subtile is 256 units wide and a slab three subtiles, hence 768 with half of it added.
    // Subtile 7 lies in slab 2 and gives 2 * 768 + 384 = 1920, the centre of that slab's middle
    // subtile.
    return static_cast<u16>((subtile / 3) * 768 + 384);
}

constexpr s32 SAMPLE_REFUSED = 119;
constexpr s32 SAMPLE_ROOM_PLACED = 77;
constexpr s32 SAMPLE_PLACED = 117;
constexpr s32 SAMPLE_SOLD = 115;
constexpr s32 ANNOUNCE_NO_GOLD = 87;
constexpr s32 ANNOUNCE_DIG_STACK_FULL = 101;
constexpr s32 CAMERA_RECOIL = 192;
// A click needs this many free entries in the dig stack before it tags, while a drag needs one.
// Near the limit a click is therefore refused where a drag still goes through.
constexpr s32 DIG_TAGS_PER_CLICK = 9;

constexpr s32 INSTANCE_PICK_UP = 5;
constexpr s32 INSTANCE_POSSESS = 6;
constexpr s32 INSTANCE_QUERY = 9;
constexpr s32 INSTANCE_LEAVE_QUERY = 10;
constexpr s32 QUERY_MENU = 31;
constexpr u8 STATE_MOVE_CREATURE = 122;
constexpr u8 MODEL_WORKER = 23;
constexpr s32 OBJECT_MODEL_HAND = 37;

// The per-turn view of the packet.
struct Pointer {
    u16 flags;
    u16 map_x, map_y;
    s32 x, y;   // subtile
    s32 sx, sy; // origin subtile of its slab
    bool on_map;
    bool left_pressed, left_held, left_released;
    bool right_pressed, right_held, right_released;
    // Creature tools and power casts act on this, while building, placing and selling act on the
    // press.
    bool left_release_on_map() const { return left_released && on_map; }
};

Pointer pointer_of(const Packet* packet) {
    Pointer p{};
    p.flags = packet->control_flags;
    p.map_x = packet->pos_x;
    p.map_y = packet->pos_y;
    // The high byte of a map position is the subtile and the low byte the place within it. A pos_x
    // of 1900 gives x = 7, and the integer division then gives sx = 6, the first subtile of slab
    // 2.
    p.x = packet->pos_x >> 8;
    p.y = packet->pos_y >> 8;
    p.sx = (p.x / 3) * 3;
    p.sy = (p.y / 3) * 3;
    p.on_map = (p.flags & PCF_ON_MAP) != 0;
    p.left_pressed = (p.flags & PCF_LEFT_PRESSED) != 0;
    p.left_held = (p.flags & PCF_LEFT_HELD) != 0;
    p.left_released = (p.flags & PCF_LEFT_RELEASED) != 0;
    p.right_pressed = (p.flags & PCF_RIGHT_PRESSED) != 0;
    p.right_held = (p.flags & PCF_RIGHT_HELD) != 0;
    p.right_released = (p.flags & PCF_RIGHT_RELEASED) != 0;
    return p;
}

s32 box_size(const Player* player) {
    return player_field_u8(player, PLAYER_OFFSET_BOX_SIZE);
}

// ---- The power charge --------------------------------------------------------------------

// The power each charged work state costs (-1: the charge only counts up).
s32 charged_power_of(u8 work_state) {
    // The -1 has a second use: work_state_power passes it on to mean that no power is needed.
    // States for disease, chicken and destroying walls are absent, so their charge rises without
    // regard to gold.
    switch (work_state) {
        case WS_CALL_TO_ARMS: return 6;
        case WS_CAVE_IN: return 7;
        case WS_SIGHT: return 5;
        case WS_LIGHTNING: return 10;
        case WS_SPEED: return 11;
        case WS_PROTECT: return 12;
        case WS_CONCEAL: return 13;
        case WS_HEAL: return 8;
        default: return -1;
    }
}

void power_charge_update(s32 number, Player* player, const Pointer& p) {
    s32 charge = player_field_s32(player, PLAYER_OFFSET_POWER_CHARGE);
    const Dungeon* d = &game.dungeons[number];
    if (p.left_held) {
        const s32 power = charged_power_of(player->work_state);
        // While a call to arms is active the charge is pinned to its level instead of growing. A
        // level of 5 gives a charge of 20, which power_level_of_charge turns back into 5.
        if (player->work_state == WS_CALL_TO_ARMS && d->call_to_arms_active != 0)
            charge = 4 * d->call_to_arms_level;
        else if (power >= 0)
            charge = power_charge_step(charge, power, d->gold_total);
        else if (charge < 0x7FFFFFFF)
            ++charge;
    } else if (!p.left_released) {
        // The charge is cleared only when the button is neither held nor just released. On the
        // release turn it keeps its value so that the tool, which runs later in the same turn, can
        // still read the level.
        charge = 0;
    }
    player_field_set_s32(player, PLAYER_OFFSET_POWER_CHARGE, charge);

    // The right button's hold time follows the same pattern: it counts while held, survives the
    // release turn, then returns to 0. It stops at the largest value instead of overflowing.
    s32 hold = player_field_s32(player, PLAYER_OFFSET_RIGHT_HOLD);
    if (p.right_held) {
        if (hold < 0x7FFFFFFF) ++hold;
    } else if (!p.right_released) {
        hold = 0;
    }
    player_field_set_s32(player, PLAYER_OFFSET_RIGHT_HOLD, hold);
}

s32 power_level(const Player* player) {
    return power_level_of_charge(player_field_s32(player, PLAYER_OFFSET_POWER_CHARGE));
}

// ---- Work states -------------------------------------------------------------------------

void show_thing(Player* player, Thing* t) {
    player->thing_under_hand = thing_number(t);
}

Thing* shown_creature(s32 number, const Pointer& p, s32 filter) {
    return dungeon_services.find_nearest_creature_filtered(p.map_x, p.map_y, filter, number);
}

void start_instance_on(Player* player, Thing* target, s32 instance) {
    // The target must not be null. Number and creation turn are stored before the instance is
    // started, so it cannot find the previous target's values.
    player_field_set_u16(player, PLAYER_OFFSET_INSTANCE_TARGET, target->index);
    // The creation turn tells the instance, when it acts, that the number still names this thing.
    player->instance_target_turn = target->creation_turn;
    dungeon_services.set_player_instance(player, instance, 0);
}

void build_room(s32 number, Player* player, const Pointer& p) {
    // The check runs every turn, pressed or not, and its result matters only on a press. Moving it
    // below the return would skip it while the pointer merely hovers.
    const s32 allowed = can_place_room_at(number, p.x, p.y, box_size(player));
    if (!(p.left_pressed && p.on_map)) return;
    const u8 kind = player_work_parameter(player);
    // The kind is tested before it indexes room_stats, and a free room record must exist even when
    // the slab would extend a room. All these failures share one refusal sound and cost nothing.
    if (!allowed || kind == RoK_NONE || kind >= ROOM_KINDS_COUNT || room_find_free() == 0) {
        local_sample(number, SAMPLE_REFUSED);
        return;
    }
    const s32 cost = game.room_stats[kind].cost;
    // Gold is taken after the checks above, so a refused place is not charged. A negative result
    // means the payment failed; the local player then hears of it and no slab is placed.
    if (dungeon_services.dungeon_take_gold(number, cost, 1) < 0) {
        if (is_local(number)) dungeon_services.announce(ANNOUNCE_NO_GOLD, 0, 1);
        return;
    }
    const u16 cx = static_cast<u16>(p.sx + 1), cy = static_cast<u16>(p.sy + 1);
    if (!dungeon_services.room_place_slab(static_cast<s8>(number), kind, cx, cy)) return;
    if (kind == PLACE_ROOM_KIND_ON_LIQUID) dungeon_count(number, DUNGEON_OFFSET_BRIDGES_BUILT);
    game.dungeons[number].camera_recoil = CAMERA_RECOIL;
    local_sample(number, SAMPLE_ROOM_PLACED);
    price_element_create(number, slab_centre_units(p.x), slab_centre_units(p.y), 384, cost);
}

// A creature made at the cursor standing on the floor; null when it could not be made or
// would stand in a wall.
Thing* make_creature_at(const Pointer& p, s32 model, s32 owner) {
    MapPosition pos{p.map_x, p.map_y, 0};
    Thing* c = thing_new_creature(&pos, model, owner);
    if (!c) return nullptr;
    // The floor height is asked for with the creature itself, so it has to exist first. The
    // position is then copied again so that the wall test sees the new height and not the 0 it was
    // made with.
    pos = c->position;
    c->position.z = static_cast<u16>(get_thing_floor_height_at(c, &pos));
    pos = c->position;
    if (thing_in_wall_at(c, &pos)) {
        thing_delete(c, 0);
        return nullptr;
    }
    remove_creature_from_corvo_list(c);
    add_creature_to_corvo_list(c);
    return c;
}

void make_hero(const Pointer& p) {
    // The model is drawn before creation and the level only after success, so a failure uses one
    // draw here instead of two. Since the draws share a sequence, moving one changes the random
    // numbers that follow.
    const s32 model = 1 + static_cast<s32>(game_random(13));
    Thing* c = make_creature_at(p, model, game.hero_player_number);
    if (!c) {
        report_error("packet", 3342, "Cannot create good person");
        return;
    }
    hero_created_turn = game.GameTurn;
    ++heroes_created;
    creature_set_level(c, static_cast<s32>(game_random(10)));
}

void place_trap(s32 number, Player* player, const Pointer& p) {
    // As with rooms, the check runs while the pointer hovers and its result is used only on a
    // press.
    const s32 allowed = can_place_trap_at(number, p.x, p.y);
    if (!(p.left_pressed && p.on_map)) return;
    const u8 kind = player_work_parameter(player);
    // Without a valid kind or a crate in stock the press is ignored without a sound, while an
    // unsuitable place gives the refusal sound below. The range test must come first because the
    // kind indexes the crate bytes.
    if (kind == 0 || kind >= TRAP_KINDS_COUNT ||
        dungeon_bytes(number)[DUNGEON_OFFSET_TRAP_CRATES + kind] == 0)
        return;
    if (!allowed) {
        local_sample(number, SAMPLE_REFUSED);
        return;
    }
    // The slab number is the row times MAP_SLABS plus the column. Subtile (7, 10) is slab (2, 3)
    // and gives 3 * MAP_SLABS + 2. This stands after the refusal, so a rejected press removes no
    // objects.
    delete_foreign_slab_objects(p.y / 3 * MAP_SLABS + p.x / 3);
    MapPosition pos{slab_centre_units(p.x), slab_centre_units(p.y), 0};
    Thing* trap = dungeon_services.thing_new_trap(&pos, kind, number);
    if (!trap) return;
    pos = trap->position;
    trap->position.z = static_cast<u16>(get_thing_floor_height_at(trap, &pos));
    // The trap stands whether or not an item could be taken from the workshop, but it is counted
    // as placed only if one was.
    if (dungeon_services.workshop_remove_item(number, TCls_Trap, kind))
        dungeon_count(number, DUNGEON_OFFSET_TRAPS_PLACED);
    game.dungeons[number].camera_recoil = CAMERA_RECOIL;
    local_sample(number, SAMPLE_PLACED);
}

void place_door_tool(s32 number, Player* player, const Pointer& p) {
    const s32 allowed = can_place_door_at(number, p.x, p.y);
    if (!(p.left_pressed && p.on_map)) return;
    const u8 kind = player_work_parameter(player);
    // Objects are cleared only from a slab that will take the door.
    if (allowed && kind < DOOR_KINDS_COUNT && dungeon_bytes(number)[DUNGEON_OFFSET_DOOR_CRATES + kind] != 0)
        delete_foreign_slab_objects(p.y / 3 * MAP_SLABS + p.x / 3);
    // The result of the placement check is passed on rather than acted on here, because door_place
    // plays the refusal sound. It also repeats the kind and crate tests, so it holds up when
    // called from elsewhere.
    door_place(p.x, p.y, number, kind, allowed);
}

void sell(s32 number, Player* player, const Pointer& p) {
    // The result is not used: the sale below is decided by the slab's owner. The call is limited
    // to the local player with the pointer off the interface, so it must not decide anything the
    // other machines need to know.
    if (is_local(number) && !pointer_over_gui()) can_sell_at(number, p.x, p.y, box_size(player));
    if (!(p.left_pressed && p.on_map)) return;
    const SlabMapEntry* slab = slab_map_entry(p.x / 3, p.y / 3);
    // The order matters: slab is read only after slab_is_on_map has passed, as the || stops at the
    // first true operand. The owner is held in the low three bits, so the rest is masked off
    // before comparing.
    if (!slab_is_on_map(p.x / 3, p.y / 3) || (slab->owner & 7) != number) return;
    Dungeon* d = &game.dungeons[number];
    const u16 cx = static_cast<u16>(p.sx + 1), cy = static_cast<u16>(p.sy + 1);
    const u16 ux = slab_centre_units(p.x), uy = slab_centre_units(p.y);
    // A press sells one sort of thing, tried in the order room, door, traps. The two excluded slab
    // kinds skip the room branch even with the room flag set and go on to the door and trap
    // searches.
    const bool room_slab = (map_element_at(cx, cy)->flags & MAPFL_ROOM) &&
                           slab->kind != PLACE_KIND_UNSELLABLE_A && slab->kind != PLACE_KIND_UNSELLABLE_B;
    if (room_slab) {
        Room* room = slab->room != 0 && slab->room < ROOMS_COUNT ? &game.rooms[slab->room] : nullptr;
        if (!room || !(room->room_flags & RoF_IN_USE)) {
            report_error("packet", 2957, "No room here to delete");
            return;
        }
        // Half the building cost comes back, rounded down, so a cost of 125 returns 62. It is
        // worked out before room_delete_slab, after which the room record may no longer hold its
        // kind.
        const s32 value = room->kind < ROOM_KINDS_COUNT ? game.room_stats[room->kind].cost / 2 : 0;
        if (room->owner != static_cast<s8>(game.neutral_player_number))
            dungeon_count(number, DUNGEON_OFFSET_ROOMS_SOLD);
        dungeon_services.room_delete_slab(room, cx, cy);
        d->camera_recoil = CAMERA_RECOIL;
        local_sample(number, SAMPLE_SOLD);
        price_element_create(number, ux, uy, 0, value);
        gold_add(number, value);
        return;
    }
    if (Thing* door = place_services.find_door_at(cx, cy)) {
        // Doors follow the traps in the shared price table, so door model 2 reads entry
        // TRAP_KINDS_COUNT + 2. The value is read before the door is destroyed, and a model out of
        // range sells for 0.
        const s32 value = door->model < DOOR_KINDS_COUNT
                              ? game.workshop_item_stats[TRAP_KINDS_COUNT + door->model].selling_price
                              : 0;
        dungeon_services.door_destroy(door);
        d->camera_recoil = CAMERA_RECOIL;
        local_sample(number, SAMPLE_SOLD);
        price_element_create(number, ux, uy, 0, value);
        gold_add(number, value);
        return;
    }
    bool sold = false;
    // All nine subtiles are searched, at most one trap being sold from each. Every sale adds its
    // own gold and coin, while the sound and camera recoil below come once for the whole press.
    for (s32 dy = 0; dy < 3; ++dy)
        for (s32 dx = 0; dx < 3; ++dx) {
            Thing* trap = dungeon_services.find_trap_at(p.sx + dx, p.sy + dy);
            if (!trap) continue;
            const u8 kind = trap->model;
            const s32 value = kind < TRAP_KINDS_COUNT ? game.workshop_item_stats[kind].selling_price : 0;
            // Position, kind and price are copied first, because the trap must not be read after
            // trap_delete.
            const MapPosition at = trap->position;
            if (trap->trap_shots == 0) dungeon_services.workshop_remove_crate(number, trap_crate_model(kind));
            dungeon_services.trap_delete(trap);
            price_element_create(number, at.x, at.y, at.z, value);
            gold_add(number, value);
            sold = true;
        }
    if (sold) {
        d->camera_recoil = CAMERA_RECOIL;
        local_sample(number, SAMPLE_SOLD);
    }
}

void query(s32 number, Player* player, const Pointer& p, bool leaving) {
    Thing* c = shown_creature(number, p, NEAREST_OWN_OR_CAPTIVE);
    show_thing(player, c);
    // Clicking the creature already under control does nothing, which avoids starting the query
    // again on the same target.
    if (p.left_release_on_map() && c && c->index != player->controlled_thing) {
        if (is_local(number)) {
            close_panel_tab_menus();
            select_panel_tab(QUERY_MENU);
            gui_open_menu_id(QUERY_MENU);
        }
        start_instance_on(player, c, INSTANCE_QUERY);
    }
    if (!leaving) return;
    const Thing* controlled = thing_of(player->controlled_thing);
    // Leaving is triggered by the right button or by the controlled creature's health falling
    // below 0. Health of exactly 0 does not count. A controlled number that names no thing leaves
    // the button as the only way out.
    if (p.right_released || (controlled && controlled->health < 0)) {
        dungeon_services.set_player_instance(player, INSTANCE_LEAVE_QUERY, 0);
        if (is_local(number)) {
            close_possession_panels();
            open_side_panel();
        }
    }
}

void move_creature(s32 number, Player* player, const Pointer& p) {
    show_thing(player, shown_creature(number, p, NEAREST_OWN_OR_CAPTIVE));
    // The controlled creature is looked up once, before the clicks are handled. A creature chosen
    // by this turn's left release is therefore not let go by a right release in the same packet.
    Thing* controlled = thing_of(player->controlled_thing);
    if (controlled && controlled->thing_class != TCls_Creature) controlled = nullptr;
    if (p.left_release_on_map()) {
        // The first click chooses a creature and later clicks send it. The continue state is set
        // only when the move could start, so a failed order leaves the earlier one as it was.
        if (controlled) {
            if (creature_move_to_subtile(controlled, p.x, p.y, 0))
                controlled->continue_state = STATE_MOVE_CREATURE;
        } else if (Thing* c = dungeon_services.find_nearest_creature(p.map_x, p.map_y)) {
            player->controlled_thing = c->index;
            initialise_creature_state(c, STATE_MOVE_CREATURE);
            if (c->in_use_flags & TF_IN_GROUP) creature_make_group_leader(c);
        }
    }
    if (p.right_released && controlled) {
        creature_set_start_state(controlled);
        player->controlled_thing = 0;
    }
}

// ---- The hand ------------------------------------------------------------------------------

void dig_mode_choose(s32 number, Player* player, const Pointer& p) {
    // The dig stack is searched by the number of the slab's middle subtile, x + 256 * y. For
    // subtile (7, 10) the middle is also (7, 10), giving 7 + 2560 = 2567. An entry found there
    // means the press removes tags, and the mode then holds for the drag, so crossing tagged and
    // untagged slabs does not flip it.
    const s32 centre = (p.sx + 1) + 256 * (p.sy + 1);
    if (dungeon_services.dig_stack_find(number, centre) >= 0)
        player->player_flags |= PLF_DIG_UNTAG;
    else
        player->player_flags &= static_cast<u8>(~PLF_DIG_UNTAG);
}

void lock_action(s32 number, Player* player, const Pointer& p, u8 action) {
    // The lock ties a press to the action it began with; hand later compares it with the action in
    // the current packet. For digging, the tag or untag mode is settled at the same moment.
    player_field_set_u8(player, PLAYER_OFFSET_LOCKED_ACTION, action);
    if (action == HAND_ACTION_DIG) dig_mode_choose(number, player, p);
}

// Tags or untags the slab under the cursor; tagging needs `free_needed` free entries.
void dig_tag(s32 number, Player* player, const Pointer& p, s32 free_needed, bool only_targets) {
    // Untagging frees entries, so it skips both the target test and the capacity test. Otherwise a
    // full stack could not be reduced.
    if (player->player_flags & PLF_DIG_UNTAG) {
        dungeon_services.untag_slab_for_dig(number, p.x, p.y);
        return;
    }
    if (only_targets && !slab_is_dig_target(p.x, p.y, number)) return;
    // With one entry left, a drag asking for 1 passes and a click asking for 9 is refused. A
    // refusal tags nothing and is announced to the local player alone.
    if (game.dungeons[number].dig_stack_count + free_needed > DIG_STACK_SIZE) {
        if (is_local(number)) dungeon_services.announce(ANNOUNCE_DIG_STACK_FULL, 500, 1);
        return;
    }
    dungeon_services.tag_slab_for_dig(number, p.x, p.y);
}

void press_end(Player* player) {
    // This ends press, lock and drag together. The untag flag is left alone, because
    // dig_mode_choose sets or clears it afresh when the next dig starts.
    player_field_set_u8(player, PLAYER_OFFSET_PRESS_ACTIVE, 0);
    player_field_set_u8(player, PLAYER_OFFSET_LOCKED_ACTION, 0);
    player->additional_flags &= static_cast<u8>(~PLAF_DRAG_DIG);
}

void hand_graphic_update(s32 number, Player* player) {
    Thing* hand = thing_of(hand_object_number(player));
    const u8 instance = player->player_instance_id;
    // While player instance 1 to 4 runs, the graphic is left to it. Setting one here would
    // overwrite it every turn.
    if (hand && (instance < 1 || instance > 4)) {
        Thing* held = held_thing(number);
        if (game.dungeons[number].hand_count == 0) {
            // With an empty hand over a thing the graphic is not touched here, so whatever was set
            // before stays.
            if (player->thing_under_hand == 0) {
                if (held) held->draw_flags |= 0x01;
                power_hand_set_graphic(number, HAND_GRAPHIC_EMPTY, 256);
            }
        } else {
            const bool gold = held && held->thing_class == TCls_Object && object_is_loose_gold(held);
            if (held) held->draw_flags &= static_cast<u8>(~0x01);
            power_hand_set_graphic(number, gold ? HAND_GRAPHIC_HOLD_GOLD : HAND_GRAPHIC_HOLD, 256);
        }
    }
    const u8 locked = player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION);
    // The hand object is removed while any action other than taking is locked, though not during
    // instance 1. Its number is cleared so that a reused thing is not mistaken for it; hand makes
    // a new object once the lock is gone.
    if (hand && locked != HAND_ACTION_NONE && locked != HAND_ACTION_TAKE && instance != 1) {
        thing_delete(hand, 0);
        player_field_set_u16(player, PLAYER_OFFSET_HAND_OBJECT, 0);
    }
}

// The hand (work state 1); true when it marked a map position.
bool hand(s32 number, Player* player, const Packet* packet, Pointer p) {
    // The pointer is taken by value because the release flags are cleared below for this call
    // alone. The caller's copy keeps what the packet said.
    Dungeon* d = &game.dungeons[number];
    if (!(p.left_pressed || p.left_held || p.left_released))
        player_field_set_u8(player, PLAYER_OFFSET_LOCKED_ACTION, 0);
    // The action sits in bits 1 to 4 of the key flags: 45 / 2 = 22, and 22 % 16 = 6.
    const u8 action = static_cast<u8>((packet->key_flags / 2) % 16);
    player_field_set_u8(player, PLAYER_OFFSET_HAND_ACTION, action);
    // The flag describes this turn only, so it is cleared before the tests below may set it again.
    player->additional_flags &= static_cast<u8>(~PLAF_HAND_DIGS);

    u8 locked = player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION);
    if (locked == HAND_ACTION_NONE || locked == HAND_ACTION_TAKE) {
        if (!thing_of(hand_object_number(player))) power_hand_create(number);
        MapPosition pos{p.map_x, p.map_y, 0};
        show_thing(player, dungeon_services.find_nearest_thing_for_hand(number, &pos));
        if (d->hand_count > 0) {
            const Thing* held = held_thing(number);
            const bool worker = held && held->thing_class == TCls_Creature && held->model == MODEL_WORKER;
            // A full hand shows one of two checks. On ground that is revealed and owned, or that
            // cannot be dug, it is the hand check; otherwise the slab counts as one to dig and the
            // flag records that.
            if (subtile_revealed_and_owned(p.x, p.y, number, worker) ||
                !slab_is_dig_target(p.x, p.y, number)) {
                can_use_hand_at(number, p.x, p.y, worker, box_size(player));
            } else {
                player->additional_flags |= PLAF_HAND_DIGS;
                can_dig_at(number, p.x, p.y, box_size(player));
            }
        }
    }
    // This has to follow the search above, since the graphic depends on the thing found under the
    // hand this turn.
    hand_graphic_update(number, player);

    if (p.on_map) {
        if (is_local(number) && !pointer_over_gui() && action == HAND_ACTION_DIG)
            can_dig_at(number, p.x, p.y, box_size(player));
        if (p.left_pressed) {
            player_field_set_u16(player, PLAYER_OFFSET_PRESSED_X, static_cast<u16>(p.x));
            player_field_set_u16(player, PLAYER_OFFSET_PRESSED_Y, static_cast<u16>(p.y));
            player_field_set_u8(player, PLAYER_OFFSET_PRESS_ACTIVE, 1);
            // Locking happens on the press itself, so a release in the very same packet already
            // finds an action to match.
            lock_action(number, player, p, action);
            if (action == HAND_ACTION_DOOR) {
                // Locking is the door owner's: a packet naming another keeper's door does nothing.
                Thing* door = place_services.find_door_at(p.x, p.y);
                if (door != nullptr && door->owner == number) {
                    if (door->door_locked)
                        dungeon_services.door_unlock(door);
                    else
                        dungeon_services.door_lock(door);
                }
            } else if (action == HAND_ACTION_TAKE && player->thing_under_hand == 0) {
                // A press on empty ground with the take action turns into a dig drag. It picks tag
                // or untag from the first slab, and the drag then tags only slabs that are dig
                // targets.
                player->additional_flags |= PLAF_DRAG_DIG;
                dig_mode_choose(number, player, p);
            }
        }
        if (p.right_pressed) {
            player_field_set_u16(player, PLAYER_OFFSET_PRESSED_X, static_cast<u16>(p.x));
            player_field_set_u16(player, PLAYER_OFFSET_PRESSED_Y, static_cast<u16>(p.y));
            player_field_set_u8(player, PLAYER_OFFSET_PRESS_ACTIVE, 1);
        }
    }

    // This is read after the press block, so a press in this packet counts at once. A button that
    // went down off the map never sets the flag, and holding or releasing it then does nothing.
    const bool active = player_field_u8(player, PLAYER_OFFSET_PRESS_ACTIVE) != 0;
    if (p.left_held) {
        locked = player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION);
        // If no action was locked at the press, the held button adopts the one the packet names
        // now.
        if (locked == HAND_ACTION_NONE) {
            lock_action(number, player, p, action);
            locked = action;
        }
        // Tagging pauses while the packet names an action other than the locked one, and resumes
        // when they match again.
        if (active && locked == action && p.on_map) {
            if (locked == HAND_ACTION_DIG)
                dig_tag(number, player, p, 1, false);
            else if (locked == HAND_ACTION_TAKE && (player->additional_flags & PLAF_DRAG_DIG))
                dig_tag(number, player, p, 1, true);
        }
        // If a packet says both held and released, held wins, so the press is not ended early.
        p.left_released = false;
    }
    if (p.right_held && active) p.right_released = false;

    if (p.left_released && active) {
        locked = player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION);
        Thing* under = thing_of(player->thing_under_hand);
        const Thing* held = held_thing(number);
        const bool key27 = player_field_u8(player, PLAYER_OFFSET_KEY_STATE) != 0;
        const bool key28 = player_field_u8(player, PLAYER_OFFSET_KEY_STATE + 1) != 0;
        // The order is a priority: the first key picks up, the second queries, and without either
        // the locked action decides. A thing already in the hand is excluded from both keys.
        if (under && key27 && under != held && thing_is_pickable_by_player(under, number)) {
            start_instance_on(player, under, INSTANCE_PICK_UP);
        } else if (under && key28 && under != held && creature_is_queryable_by_player(under, number)) {
            if (under->index != player->controlled_thing) {
                if (is_local(number)) {
                    close_panel_tab_menus();
                    gui_open_menu_id(QUERY_MENU);
                }
                start_instance_on(player, under, INSTANCE_QUERY);
            }
        } else if (locked == action && p.on_map) {
            if (locked == HAND_ACTION_DIG)
                dig_tag(number, player, p, DIG_TAGS_PER_CLICK, false);
            else if (locked == HAND_ACTION_TAKE && under && power_held(number, PwK_HAND))
                dungeon_services.power_hand_pick_up(number, p.x, p.y, under->index);
        }
        // The press is ended last, because the branches above still read the lock and press_end
        // clears it.
        press_end(player);
    }

    // The flag was saved before the left release could end the press, so both buttons released in
    // one packet are both handled.
    if (p.right_released && active) {
        if (d->hand_count == 0) {
            if (action == HAND_ACTION_TAKE && p.on_map && power_held(number, PwK_SLAP))
                dungeon_services.power_slap(number, p.x, p.y);
        } else if (p.on_map && !dungeon_services.drop_thing_from_hand(number, p.x, p.y, 1)) {
            // A failed drop returns before press_end and so leaves the press record standing. Off
            // the map the drop is not tried at all and the press ends normally.
            return p.on_map;
        }
        press_end(player);
    }
    return p.on_map;
}

bool work_state_handle(s32 number, Player* player, const Packet* packet, const Pointer& p) {
    const u8 w = player->work_state;
    // A state of a power the player does not hold casts nothing (the hand checks its own).
    const s32 power = work_state_power(w);
    // A negative power means the state needs none, as when building or selling. The hand is let
    // through because it covers two powers, and it tests each at the point of use so that digging
    // works without either.
    if (w != WS_HAND && power >= 0 && !power_held(number, power)) return false;
    switch (w) {
        case WS_HAND: return hand(number, player, packet, p);
        case WS_BUILD_ROOM: build_room(number, player, p); break;
        case WS_MAKE_CREATURE:
            if (p.left_release_on_map()) make_creature_at(p, 8, number);
            break;
        case WS_MAKE_HERO:
            if (p.left_release_on_map()) make_hero(p);
            break;
        case WS_MAKE_CREATURE_18:
            if (p.left_release_on_map()) {
                if (Thing* c = make_creature_at(p, 18, number)) {
                    creature_set_start_state(c);
                    creature_set_level(c, 8);
                }
            }
            break;
        case WS_CALL_TO_ARMS:
        case WS_CAVE_IN:
        case WS_SIGHT:
        case WS_LIGHTNING:
        case WS_DESTROY_WALLS:
            // The level comes from the charge gathered up to this release, which the charge update
            // kept for this turn.
            if (p.left_release_on_map()) dungeon_services.power_at(w, number, p.x, p.y, power_level(player));
            break;
        case WS_SLAP:
            show_thing(player, shown_creature(number, p, NEAREST_OWN_OR_CAPTIVE));
            if (p.left_release_on_map()) dungeon_services.power_slap(number, p.x, p.y);
            break;
        case WS_POSSESS: {
            Thing* c = shown_creature(number, p, NEAREST_OWN_OR_CAPTIVE);
            show_thing(player, c);
            if (p.left_release_on_map() && c) start_instance_on(player, c, INSTANCE_POSSESS);
            // Right release goes back to the saved work state unless possession is the running
            // instance. Without that test the state would change under an instance that has begun.
            if (p.right_released && player->player_instance_id != INSTANCE_POSSESS)
                player->work_state = player->saved_work_state;
            break;
        }
        case WS_PICK_UP: {
            Thing* t = dungeon_services.find_nearest_pickable(p.map_x, p.map_y, number);
            show_thing(player, t);
            if (p.left_release_on_map() && t) start_instance_on(player, t, INSTANCE_PICK_UP);
            if (p.right_released && player->player_instance_id != INSTANCE_PICK_UP)
                player->work_state = player->saved_work_state;
            break;
        }
        case WS_QUERY: query(number, player, p, false); break;
        case WS_QUERY_LEAVE: query(number, player, p, true); break;
        case WS_MOVE_CREATURE: move_creature(number, player, p); break;
        case WS_PLACE_TRAP: place_trap(number, player, p); break;
        case WS_PLACE_DOOR: place_door_tool(number, player, p); break;
        case WS_SPEED:
        case WS_PROTECT:
        case WS_CONCEAL:
        case WS_HEAL:
        case WS_DISEASE:
        case WS_CHICKEN: {
            // The filter decides whom the power can reach: disease takes other players' creatures
            // apart from workers, chicken excludes workers only, and the rest take own or captive
            // ones. With no match a release casts nothing.
            const s32 filter = w == WS_DISEASE   ? NEAREST_OTHER_PLAYER_NOT_WORKER
                               : w == WS_CHICKEN ? NEAREST_NOT_WORKER
                                                 : NEAREST_OWN_OR_CAPTIVE;
            Thing* c = shown_creature(number, p, filter);
            show_thing(player, c);
            if (p.left_release_on_map() && c)
                dungeon_services.power_on(w, number, c, p.x, p.y, power_level(player));
            break;
        }
        case WS_SELL: sell(number, player, p); break;
        case WS_MAKE_IMP:
            if (p.left_release_on_map()) dungeon_services.power_imp(number, p.x, p.y);
            break;
        default: break;
    }
    // Only the hand can report a marked position. Other tools return false, so
    // packet_dungeon_actions does not pause creatures under the cursor for them.
    return false;
}

} // namespace

// ---- Public actions ----------------------------------------------------------------------

u32 dungeon_counter(s32 player, u32 offset) {
    // A player number out of range reads as 0, which a caller cannot tell from a counter that has
    // not moved.
    if (player < 0 || player >= DUNGEONS_COUNT || offset + 4 > sizeof(Dungeon)) return 0;
    return dungeon_u32(player, offset);
}

s32 work_state_power(u8 work_state) {
    switch (work_state) {
        case WS_HAND: return PwK_HAND;
        case WS_SLAP: return PwK_SLAP;
        case WS_POSSESS:
        case WS_PICK_UP: return PwK_POSSESS;
        case WS_MAKE_IMP: return PwK_IMP;
        case WS_DESTROY_WALLS: return PwK_DESTROY_WALLS;
        case WS_DISEASE: return PwK_DISEASE;
        case WS_CHICKEN: return PwK_CHICKEN;
        // The remaining states take their power from the charge table, so the two lists cannot
        // disagree. Its -1 then stands for a state that needs no power.
        default: return charged_power_of(work_state);
    }
}

s32 trap_crate_model(s32 trap_kind) {
    // Crate models run on from the kinds: trap kind 1 has model 94 and kind 2 has 95. Kind 0 or
    // one out of range gives 0.
    return trap_kind >= 1 && trap_kind < TRAP_KINDS_COUNT ? 93 + trap_kind : 0;
}

s32 door_crate_model(s32 door_kind) {
    return door_kind >= 1 && door_kind < DOOR_KINDS_COUNT ? 105 + door_kind : 0;
}

s32 power_level_of_charge(s32 charge) {
    // Four steps of charge make one level: 0 to 3 is level 0, 4 to 7 is level 1, and anything from
    // 32 up stays at 8.
    return std::clamp(charge / 4, 0, 8);
}

s32 power_charge_step(s32 charge, s32 power, s32 gold) {
    if (power < 0 || power >= MAGIC_STATS_COUNT) return 0;
    if (charge < 0) charge = 0;
    const MagicStats& stats = game.magic_stats[power];
    // The test is made for the charge about to be reached, not the present one. From 7 the next
    // value is 8, so the gold must cover level 2 before the step is allowed.
    const s32 level = std::min((charge < 0x7FFFFFFF ? charge + 1 : charge) / 4, 8);
    if (gold >= stats.cost[level]) return charge < 0x7FFFFFFF ? charge + 1 : charge;
    // When the next level is too dear, the charge falls back to just above the start of the
    // highest affordable one. At charge 11 with gold for level 2 but not 3 it returns 4 * 2 + 1 =
    // 9, so a held button cycles through 9, 10 and 11. If not even level 0 can be paid the result
    // is 0.
    for (s32 f = level; f >= 0; --f)
        if (gold >= stats.cost[f]) return 4 * f + 1;
    return 0;
}

bool slab_is_dig_target(s32 x, s32 y, s32 player) {
    // Negative positions must be refused before the division, since -1 / 3 is 0 in C++ and would
    // name the first slab.
    if (x < 0 || y < 0 || x >= 3 * MAP_SLABS || y >= 3 * MAP_SLABS) return false;
    const SlabMapEntry* slab = slab_map_entry(x / 3, y / 3);
    const u8 attributes = slab_kind_attributes(slab->kind);
    if (!(attributes & SLAB_ATTR_SOLID) || !slab_kind_can_be_dug(slab->kind)) return false;
    // A slab marked for owner digging can be a target only for its owner; one without the mark is
    // open to every player.
    return (slab->owner & 7) == player || !(attributes & SLAB_ATTR_OWNER_DIGS);
}

s32 door_place(s32 x, s32 y, s32 player, s32 door_kind, s32 placeable) {
    if (player < 0 || player >= DUNGEONS_COUNT || door_kind < 1 || door_kind >= DOOR_KINDS_COUNT) return 0;
    if (x < 0 || y < 0 || x >= 3 * MAP_SLABS || y >= 3 * MAP_SLABS) return 0;
    // Bad arguments and an empty stock fail silently. The refusal sound is kept for a door that
    // exists but cannot stand here.
    if (dungeon_bytes(player)[DUNGEON_OFFSET_DOOR_CRATES + door_kind] == 0) return 0;
    if (!placeable) {
        local_sample(player, SAMPLE_REFUSED);
        return 0;
    }
    // Walls on two opposite sides are needed; a computer player's request is checked too.
    const u8 orientation = place_services.door_orientation_for_slab(player, x, y);
    // Orientations 0 and 1 are the two usable ones; a larger value means the slab does not suit a
    // door.
    if (orientation > 1) return 0;
    const MapPosition pos{slab_centre_units(x), slab_centre_units(y), 0};
    if (!dungeon_services.thing_new_door(&pos, door_kind, orientation, player, 0)) return 0;
    // The door's slab now holds a door: the navigation map follows it.
    nav_map_update_area((x / 3) * 3, (y / 3) * 3, (x / 3) * 3 + 2, (y / 3) * 3 + 2);
    game.nav_map_changed = 1;
    rooms_update_around_slab(x / 3, y / 3);
    // The crate goes and the count rises only if the workshop gave up an item. The door stays
    // either way.
    if (dungeon_services.workshop_remove_item(player, TCls_Door, door_kind)) {
        dungeon_services.workshop_remove_crate(player, door_crate_model(door_kind));
        dungeon_count(player, DUNGEON_OFFSET_DOORS_PLACED);
    }
    game.dungeons[player].camera_recoil = CAMERA_RECOIL;
    local_sample(player, SAMPLE_PLACED);
    const s32 ox = (x / 3) * 3, oy = (y / 3) * 3;
    for (s32 dy = 0; dy < 3; ++dy)
        for (s32 dx = 0; dx < 3; ++dx) {
            u32 n = (map_element_at(ox + dx, oy + dy)->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT;
            // Each subtile holds a chain of things, starting from a number packed into its map
            // element. The guard ends the walk after THINGS_COUNT steps, so a chain that loops
            // back on itself cannot hang the game.
            for (u32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_of(n);
                if (!t) break;
                // The next number is read before the deletion, because a deleted thing's link can
                // no longer be relied on. Dead creatures are thus cleared from the slab the door
                // now fills.
                n = t->next_on_subtile;
                if (t->thing_class == TCls_DeadCreature) thing_delete(t, 0);
            }
        }
    return 1;
}

void power_hand_create(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    Player* p = player_get(static_cast<u32>(player));
    const MapPosition origin{0, 0, 0};
    Thing* hand_object = thing_new_object(&origin, OBJECT_MODEL_HAND, player, -1);
    if (!hand_object) return;
    // The number has to be stored before the graphic is set, because power_hand_set_graphic finds
    // the object through this field.
    player_field_set_u16(p, PLAYER_OFFSET_HAND_OBJECT, hand_object->index);
    // Hold turn and remembered graphic are reset for the new object. With old values left,
    // power_hand_set_graphic could return early and the object would get no animation.
    player_field_set_s32(p, PLAYER_OFFSET_HAND_HOLD_TURN, 0);
    player_field_set_s32(p, PLAYER_OFFSET_HAND_GRAPHIC, 0);
    const Thing* held = held_thing(player);
    u32 graphic = HAND_GRAPHIC_EMPTY;
    if (held)
        graphic = held->thing_class == TCls_Object && object_is_loose_gold(held) ? HAND_GRAPHIC_HOLD_GOLD
                                                                                 : HAND_GRAPHIC_HOLD;
    power_hand_set_graphic(player, graphic, 256);
    thing_hide_off_map(hand_object);
}

void power_hand_set_graphic(s32 player, u32 graphic, s32 speed) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    Player* p = player_get(static_cast<u32>(player));
    u32 hold = static_cast<u32>(player_field_s32(p, PLAYER_OFFSET_HAND_HOLD_TURN));
    // A slap graphic breaks through a hold, while any other waits for it to pass. With a hold turn
    // of 120 on turn 118, a holding graphic is ignored, but a slap clears the hold and is shown.
    if ((graphic == HAND_GRAPHIC_SLAP_A || graphic == HAND_GRAPHIC_SLAP_B) && hold != 0 &&
        hold >= game.GameTurn) {
        hold = 0;
        player_field_set_s32(p, PLAYER_OFFSET_HAND_HOLD_TURN, 0);
    }
    // A hold turn of 0 holds nothing (even on turn 0).
    if (hold != 0 && hold >= game.GameTurn) return;
    // The graphic is requested every turn, so an unchanged one must stop here or its animation
    // would restart each time.
    if (static_cast<u32>(player_field_s32(p, PLAYER_OFFSET_HAND_GRAPHIC)) == graphic) return;
    player_field_set_s32(p, PLAYER_OFFSET_HAND_GRAPHIC, static_cast<s32>(graphic));
    if (Thing* hand_object = thing_of(hand_object_number(p))) {
        const s32 once = graphic == HAND_GRAPHIC_EMPTY || graphic == HAND_GRAPHIC_HOLD_GOLD ? 1 : 0;
        thing_set_animation(hand_object, static_cast<s32>(graphic), speed, 300, once, 0, 2);
    }
    power_hand_choose_holding_graphics(player, held_thing(player));
}

void packet_dungeon_actions(s32 number) {
    if (number < 0 || number >= DUNGEONS_COUNT) return;
    Player* player = player_get(static_cast<u32>(number));
    const Packet* packet = player_packet(player);
    const Pointer p = pointer_of(packet);
    // The box size starts each turn at one before any tool reads it, so a larger box from an
    // earlier turn does not linger.
    player_field_set_u8(player, PLAYER_OFFSET_BOX_SIZE, 1);
    // Over the panel no tool runs and the charge is neither raised nor cleared. The thing shown
    // under the hand also stays as it was.
    if (p.flags & PCF_ON_PANEL) {
        map_click_track(number);
        return;
    }
    power_charge_update(number, player, p);
    map_click_track(number);
    // Tools set this only when they look for a thing, so it is cleared first. Otherwise the last
    // tool's find would remain after a change of work state.
    player->thing_under_hand = 0;
    const bool marked = work_state_handle(number, player, packet, p);
    // When the tool found nothing, a nearby heart is shown instead. A position with either
    // coordinate at 0 is treated as no position and skipped.
    if (player->thing_under_hand == 0 && p.map_x != 0 && p.map_y != 0)
        show_thing(player, find_nearest_heart_at(p.map_x, p.map_y, number));
    if ((p.left_held || p.right_held) && marked) {
        // The lock is read again because the tool may have set or cleared it this turn. Creatures
        // are paused only with no action locked or with taking, not while digging or using a door.
        const u8 locked = player_field_u8(player, PLAYER_OFFSET_LOCKED_ACTION);
        if (locked == HAND_ACTION_NONE || locked == HAND_ACTION_TAKE)
            hand_pause_creatures_under_cursor(number, p.x, p.y);
    }
}
