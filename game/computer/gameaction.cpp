// Game actions carried out directly for a player (the computer player's actions).
#include "game/computer/gameaction.h"

#include <cstring>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/dig.h"
#include "game/creatures/hand.h"
#include "game/creatures/workshop.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"

namespace {

constexpr const char* GAMEACTION_MODULE = "input";
constexpr s32 GA_ANNOUNCE_NO_GOLD = 87;
constexpr s32 GA_SAMPLE_PLACED = 117;
constexpr s32 GA_VIEW_PUSH = 192;
constexpr s32 GA_SUBTILE_MAX = 254;

// Both coordinates are unsigned, so a negative value converted by a caller arrives as a large
// number and fails here too. The limit keeps x / 3 and y / 3 within 0..84, since 254 / 3 = 84.
bool ga_subtile_ok(u16 x, u16 y) {
    return x <= GA_SUBTILE_MAX && y <= GA_SUBTILE_MAX;
}

// Neither index is checked here: apply_game_action has already limited the player, and power must
// be one of the PwK_ constants.
bool ga_power_available(s32 player, s32 power) {
    return dungeon_get(static_cast<u32>(player))->power_available[power] != 0;
}

// The creature that a creature power names, or nullptr.
Thing* ga_creature(u16 target) {
    // The number is tested before thing_get so that it never indexes outside the things. The flag
    // and class tests then catch a slot that has been freed or now holds something else; a slot
    // taken over by another creature still passes.
    if (target == 0 || target >= THINGS_COUNT) return nullptr;
    Thing* t = thing_get(target);
    if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature) return nullptr;
    return t;
}

// Adds one to a 32-bit counter given by its byte offset in the dungeon record. The copies through
// v avoid an unaligned access when the offset is not a multiple of 4. The offset must name a
// four-byte counter, because nothing checks it.
void ga_dungeon_count(s32 player, u32 offset) {
    u8* bytes = reinterpret_cast<u8*>(dungeon_get(static_cast<u32>(player)));
    u32 v;
    std::memcpy(&v, bytes + offset, sizeof v);
    ++v;
    std::memcpy(bytes + offset, &v, sizeof v);
}

// Actions 13 and 14: water and lava become the player's path at once; other ground is
// tagged for digging at the slab's corner subtile.
s16 ga_dig(s32 player, u16 x, u16 y) {
    if (!ga_subtile_ok(x, y)) return 0;
    // The calls below mix units: place_slab_type takes the subtile, rooms_update_around_slab the
    // slab, and tag_slab_for_dig the slab's first subtile. Subtile 100, 50 is slab 33, 16, whose
    // corner is subtile 99, 48.
    const s32 sx = x / 3, sy = y / 3;
    const u8 slab_kind = slab_map_entry(sx, sy)->kind;
    if (slab_kind == SlK_LAVA || slab_kind == SlK_WATER) {
        place_slab_type(SlK_PATH, x, y, player, 0);
        rooms_update_around_slab(sx, sy);
        return 1;
    }
    return tag_slab_for_dig(sx * 3, sy * 3, player) != 0 ? 1 : 0;
}

// Actions 15 and 16: a room slab of the kind, paid first when a room record is free.
s16 ga_place_room(s32 player, u16 x, u16 y, u16 kind) {
    if (!ga_subtile_ok(x, y) || kind == RoK_NONE || kind >= ROOM_KINDS_COUNT) return 0;
    // Payment comes before placing, so a player who cannot pay leaves the map unchanged. The price
    // is taken only while a free room record exists; with none, room_place_slab is still tried and
    // nothing is charged. A negative result from dungeon_take_gold means refusal, which is
    // announced.
    if (room_find_free() != 0) {
        if (dungeon_take_gold(player, game.room_stats[kind].cost, 1) < 0) {
            announce_play(GA_ANNOUNCE_NO_GOLD, 0, 1);
            return 0;
        }
    }
    const Room* room = room_place_slab(static_cast<s8>(player), static_cast<u8>(kind), x, y);
    // The room's index doubles as the success value, so callers must test for a positive number
    // and not for 1.
    return room != nullptr ? static_cast<s16>(room->index) : 0;
}

// Action 18: a made trap of the model at the middle of the slab's centre subtile.
s16 ga_place_trap(s32 player, u16 x, u16 y, u16 model) {
    if (!ga_subtile_ok(x, y) || model == 0 || model >= TRAP_KINDS_COUNT) return 0;
    // Stock is only looked at here and taken after the trap exists, so a failed thing_new_trap
    // costs the player nothing.
    if (dungeon_get(static_cast<u32>(player))->trap_made[model] == 0) return 0;
    // Rounds down to the slab's first subtile and steps one in, so any subtile of a slab gives the
    // same spot. Positions hold 256 units per subtile: x = 101 gives cx = 100 and a position of
    // 100 * 256 + 128 = 25728.
    const s32 cx = x / 3 * 3 + 1, cy = y / 3 * 3 + 1;
    MapPosition pos{static_cast<u16>(cx * 256 + 128), static_cast<u16>(cy * 256 + 128), 0};
    Thing* trap = thing_new_trap(&pos, model, player);
    if (trap == nullptr) return 0;
    pos = trap->position;
    // The height can be set only now, because the floor look-up needs the finished thing as well
    // as its position. The trap was created with z = 0.
    trap->position.z = static_cast<u16>(get_thing_floor_height_at(trap, &pos));
    // The placed-traps counter rises only when the workshop really gave up an item, which keeps it
    // in step with the stock.
    if (workshop_remove_item(player, TCls_Trap, model)) ga_dungeon_count(player, DUNGEON_OFFSET_TRAPS_PLACED);
    dungeon_get(static_cast<u32>(player))->camera_recoil = GA_VIEW_PUSH;
    play_non3d_sample(GA_SAMPLE_PLACED);
    return 1;
}

// A power cast on a creature at its current subtile (actions 8, 21 to 23, 25, 26).
using CreaturePower = void (*)(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
// Shared by the powers whose cast routines have this one signature. Shifting the position right by
// 8 drops the fraction and leaves the subtile, so 25728 becomes 100. The cast routine returns
// nothing, so 1 means that a valid creature was found and the routine was called.
s16 ga_on_creature(CreaturePower cast, s32 player, u16 target, u16 level) {
    Thing* creature = ga_creature(target);
    if (creature == nullptr) return 0;
    cast(player, creature, creature->position.x >> 8, creature->position.y >> 8, level);
    return 1;
}

} // namespace

s16 apply_game_action(s8 player, u16 action, u16 level, u16 x, u16 y, u16 target, u16 kind) {
    // The upper bound is the last action of the enumeration, so an action added behind GA_CHICKEN
    // has to move it or it will be reported as unknown. This test runs before the player test, so
    // a bad action is reported even for a bad player.
    if (action == 0 || action > GA_CHICKEN) {
        report_error(GAMEACTION_MODULE, __LINE__, "UNKNOWN GAME ACTION -%d", int(action));
        return 0;
    }
    // Everything below indexes dungeons by player without another check, so this test must stay
    // ahead of the switch.
    if (player < 0 || player >= PLAYERS_COUNT) return 0;
    const s32 p = player;
    switch (action) {
        case GA_NONE: return 0;
        case GA_HAND_PICK_UP: {
            if (!ga_power_available(p, PwK_HAND)) return 0;
            // The hand separates two refusals: 0 when the power is not available, -1 when the
            // power is there but the target or the move is no good. Unlike ga_creature, this
            // accepts a thing of any class and leaves the choice to put_thing_into_hand.
            if (target == 0 || target >= THINGS_COUNT || !(thing_get(target)->in_use_flags & TF_IN_USE)) return -1;
            return put_thing_into_hand(thing_get(target), p) ? 1 : -1;
        }
        case GA_HAND_DROP:
            if (!ga_power_available(p, PwK_HAND)) return 0;
            if (!ga_subtile_ok(x, y)) return -1;
            return drop_thing_from_hand(p, x, y, 1) ? 1 : -1;
        case GA_MAKE_IMP:
            if (!ga_power_available(p, PwK_IMP) || !ga_subtile_ok(x, y)) return 0;
            power_imp_cast(p, x, y);
            return 1;
        case GA_SLAP:
            if (!ga_power_available(p, PwK_SLAP) || !ga_subtile_ok(x, y)) return 0;
            power_slap_cast(p, x, y);
            return 1;
        case GA_SIGHT:
            if (!ga_power_available(p, PwK_SIGHT) || !ga_subtile_ok(x, y)) return 0;
            // The cast routine's own result is passed on, so the caller sees whether the power
            // reported success; the neighbouring imp and slap cases answer 1 once their routine
            // was called.
            return static_cast<s16>(power_sight_cast(p, x, y, level));
        case GA_OBEY:
            if (!ga_power_available(p, PwK_OBEY)) return 0;
            power_obey_toggle(p);
            return 1;
        case GA_HEAL_CREATURE:
            if (!ga_power_available(p, PwK_HEAL_CREATURE)) return 0;
            return ga_on_creature(power_heal_creature_cast, p, target, level);
        case GA_CALL_TO_ARMS:
            if (!ga_power_available(p, PwK_CALL_TO_ARMS) || !ga_subtile_ok(x, y)) return 0;
            return static_cast<s16>(power_call_to_arms_cast(p, x, y, level, 1));
        case GA_CAVE_IN:
            if (!ga_power_available(p, PwK_CAVE_IN) || !ga_subtile_ok(x, y)) return 0;
            power_cave_in_cast(p, x, y, level);
            return 1;
        case GA_END_CALL_TO_ARMS: power_call_to_arms_cancel(p); return 1;
        case GA_END_HOLD_AUDIENCE: dungeon_get(static_cast<u32>(p))->hold_audience_active = 0; return 1;
        case GA_DIG_13:
        case GA_DIG: return ga_dig(p, x, y);
        case GA_PLACE_ROOM_15:
        case GA_PLACE_ROOM: return ga_place_room(p, x, y, kind);
        // Only the low eight bits of target are kept, and they replace the old tendencies as a
        // whole: 0x0103 stores 0x03. A caller changing one bit must pass the others too.
        case GA_SET_TENDENCIES: dungeon_get(static_cast<u32>(p))->tendencies = static_cast<u8>(target); return 1;
        case GA_PLACE_TRAP: return ga_place_trap(p, x, y, target);
        case GA_PLACE_DOOR:
            if (!ga_subtile_ok(x, y) || target >= DOOR_KINDS_COUNT) return 0;
            // The result of can_place_door_at is not tested here but handed to door_place, whose
            // own result becomes the answer. Both calls must get the same subtile and player.
            return static_cast<s16>(door_place(x, y, p, target, can_place_door_at(p, x, y)));
        case GA_LIGHTNING:
            if (!ga_subtile_ok(x, y)) return 0;
            power_lightning_cast(p, x, y, level);
            return 1;
        case GA_SPEED: return ga_on_creature(power_speed_cast, p, target, level);
        case GA_PROTECT: return ga_on_creature(power_protect_cast, p, target, level);
        case GA_CONCEAL: return ga_on_creature(power_conceal_cast, p, target, level);
        case GA_HOLD_AUDIENCE: power_hold_audience_cast(p); return 0;
        case GA_DISEASE: return ga_on_creature(power_disease_cast, p, target, level);
        case GA_CHICKEN: return ga_on_creature(power_chicken_cast, p, target, level);
        // Each number from 1 to 26 has its own case, so this is reached only if the bound above
        // grows without a matching case.
        default: return 0;
    }
}
