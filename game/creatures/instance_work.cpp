// The worker blows of creature instances (dig, claim, convert, tunnel, reinforce, claim or
// strike) and eating. Each acts once, on the action turn of its instance.
#include "game/creatures/instance_work.h"

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/sight.h"
#include "game/creatures/worker_jobs.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/fabric/visibility.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"

namespace {

// Lands one worker blow on the map: it lowers a slab's health or, on the last blow, changes the
// slab and settles what hangs on it, such as gold, claimed area, rooms and traps. Dig, tunnel and
// reinforce take their target from the creature's control record, claim and convert from the
// ground under the creature. Health is compared before it is lowered, so a blow cannot wrap it
// below zero.
constexpr s32 kEventNewArea = 13;
constexpr s32 kEventRoomLost = 22;
constexpr s32 kAnnounceNewArea = 76;
// The step is tested before it is raised, so from 0 the steps 0 to 25 give 26 blows and the next
// call builds the wall.
constexpr s32 kReinforceBlows = 25;

CreatureControl* work_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

void work_sample(Thing* creature, s32 sample) {
    sound_on_thing(creature, sample, 100, 0, 3, 0, 2, 256);
}

// The owner's claim effect: one kind per keeper.
s32 claim_effect_kind(s32 owner) {
    const s32 kind = keeper_effect_kind(owner);
    return kind != 0 ? kind : keeper_effect_kind(0);
}

void claim_effect_at(const MapPosition* pos, s32 owner) {
    create_effect(pos, claim_effect_kind(owner), owner);
}

Dungeon* work_dungeon(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT ? dungeon_get(static_cast<u32>(player)) : nullptr;
}

} // namespace

// Multiplies before it divides, so that only the final quotient is cut: with 500 gold per block
// and a block health of 200, a health of 7 gives 3500 / 200 = 17. A block health of 0 yields no
// gold instead of a division by zero.
s32 mined_gold_for_health(s32 health) {
    const s32 denominator = slab_block_health(slab_kind_info[SlK_GOLD].health_class);
    if (denominator <= 0) return 0;
    return health * game.gold_per_gold_block / denominator;
}

s32 instance_dig(Thing* creature, const s32* /*parameters*/) {
    CreatureControl* cctrl = work_control(creature);
    const s32 owner = creature->owner;
    Dungeon* dungeon = work_dungeon(owner);
    if (!dungeon) return 0;
    const s32 index = cctrl->dig_task_index;
    if (index >= DIG_STACK_SIZE) return 0;
    // A copy, not a reference: dig_stack_remove below may clear the entry while its kind is still
    // needed to choose between mining and digging.
    const DigStackEntry entry = dungeon->dig_stack[index];
    // Only a dig or mine task is worked on: an emptied entry (subtile 0) would otherwise
    // match a cleared target and dig the map's corner.
    if (entry.subtile != cctrl->dig_target) return 0;
    if (entry.kind != DIGTASK_DIG && entry.kind != DIGTASK_MINE) return 0;
    const s32 stl_x = entry.subtile % MAP_SUBTILES, stl_y = entry.subtile / MAP_SUBTILES;
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    if (!slab_is_on_map(sx, sy)) return 0;
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    const s32 strength = (slab->owner & 7) == owner ? game.dig_damage_own : game.dig_damage_other;
    const bool endless = slab->kind == SlK_GEMS;
    // Gems never get in here, so they are not used up. For other slabs the last blow is the one
    // whose strength reaches the health that is left.
    if (!endless && slab->health <= strength) {
        dig_stack_remove(owner, index);
        if (entry.kind == DIGTASK_MINE) {
            // The last blow pays for the health left, not for its full strength: a slab of health
            // 10 under strength 4 pays for 4, 4 and 2.
            const s32 gold = mined_gold_for_health(slab->health);
            creature->gold_carried += gold;
            dungeon->gold_mined += gold;
            mine_gold_slab(stl_x, stl_y, owner);
        } else if (entry.kind == DIGTASK_DIG) {
            dig_out_slab(stl_x, stl_y, owner);
        }
        if (slab_has_unrevealed_open_neighbour(stl_x, stl_y, owner)) {
            event_create_or_refresh_near(stl_x * 256 + 128, stl_y * 256 + 128, kEventNewArea, owner, 0);
            if (owner == my_player_number) announce_play(kAnnounceNewArea, 500, 1);
        }
        creature_explore_from_slab(creature, stl_x, stl_y);
        work_sample(creature, 72 + s32(local_random(3)));
        return 1;
    }
    if (!endless) slab->health = static_cast<u8>(slab->health - strength);
    work_sample(creature, 63 + s32(local_random(6)));
    create_effect(&creature->position, 25, owner);
    if (entry.kind == DIGTASK_MINE) {
        s32 gold = mined_gold_for_health(strength);
        if (endless) {
            // Gems pay a sixth of a normal blow but at least 1: 20 becomes 3, while 5 becomes 0
            // and is raised to 1.
            gold /= 6;
            if (gold < 1) gold = 1;
        }
        creature->gold_carried += gold;
        dungeon->gold_mined += gold;
    }
    return 0;
}

// Claims in a single blow and does not ask whether the slab may be claimed;
// instance_claim_or_strike asks that first. The slab is placed before the wall and room updates,
// so that they work on the changed map.
s32 instance_claim_ground(Thing* creature, const s32* /*parameters*/) {
    const s32 owner = creature->owner;
    const s32 stl_x = creature->position.x >> 8, stl_y = creature->position.y >> 8;
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    if (!slab_is_on_map(sx, sy)) return 0;
    claim_effect_at(&creature->position, owner);
    work_sample(creature, 76);
    place_slab_type(SlK_CLAIMED, stl_x, stl_y, owner, 0);
    revert_unsupported_walls_around_slab(owner, sx, sy);
    rooms_update_around_slab(sx, sy);
    dungeon_add_claimed_area(owner, 1);
    delete_traps_on_slab(sx, sy);
    return 0;
}

s32 instance_convert_ground(Thing* creature, const s32* /*parameters*/) {
    const s32 owner = creature->owner;
    const s32 stl_x = creature->position.x >> 8, stl_y = creature->position.y >> 8;
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    if (!slab_is_on_map(sx, sy)) return 0;
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    if (slab->room != 0) {
        Room* room = room_get(slab->room);
        // Another player's room takes the blow as a whole and the slab's own health is left alone.
        // With 3 capacity units two blows bring it to 1 and the third takes the room.
        if ((room->room_flags & RoF_IN_USE) && room->owner != owner) {
            if (room->capacity_units > 1) {
                --room->capacity_units;
            } else if (room->owner == game.neutral_player_number) {
                room_claim_neutral(room, creature);
            } else {
                // Sent while room->owner is still the loser; after the takeover the event could
                // reach the wrong player.
                event_create_or_refresh_near(room->centre_x * 256 + 128, room->centre_y * 256 + 128,
                                             kEventRoomLost, room->owner, 0);
                room_take_over(room, creature);
            }
            work_sample(creature, 76);
            u16 n = room->first_slab;
            // A blow on a room shows the claim effect along its whole chain of slabs, not just
            // underfoot. The guard ends the walk even if the links form a loop.
            for (s32 guard = 0; n != 0 && n < MAP_SLABS * MAP_SLABS && guard < MAP_SLABS * MAP_SLABS; ++guard) {
                const s32 rx = n % MAP_SLABS, ry = n / MAP_SLABS;
                MapPosition at{};
                at.x = static_cast<u16>((3 * rx + 1) * 256 + 128);
                at.y = static_cast<u16>((3 * ry + 1) * 256 + 128);
                claim_effect_at(&at, owner);
                n = game.SlabMap[n].next_in_room;
            }
            return 0;
        }
    }
    if (slab->health <= 1) {
        // Read before the slab is worn down, which may change its owner.
        const s32 former = slab->owner & 7;
        if (former != game.neutral_player_number) dungeon_remove_claimed_area(former, 1);
        wear_slab_down_to_path(stl_x, stl_y);
        delete_traps_on_slab(sx, sy);
        return 1;
    }
    --slab->health;
    return 0;
}

// One point of health goes per blow, whatever the dig damage settings, and the result is 0 even
// when the slab breaks.
s32 instance_tunnel(Thing* creature, const s32* /*parameters*/) {
    const CreatureControl* cctrl = work_control(creature);
    work_sample(creature, 69 + s32(local_random(3)));
    const s32 stl_x = cctrl->tunnel.dig_subtile_confirmed % MAP_SUBTILES;
    const s32 stl_y = cctrl->tunnel.dig_subtile_confirmed / MAP_SUBTILES;
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    if (!slab_is_on_map(sx, sy)) return 0;
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    if (slab->health <= 1)
        dig_out_slab(stl_x, stl_y, creature->owner);
    else
        --slab->health;
    return 0;
}

s32 instance_reinforce(Thing* creature, const s32* /*parameters*/) {
    CreatureControl* cctrl = work_control(creature);
    const s32 stl_x = cctrl->reinforce_target % MAP_SUBTILES, stl_y = cctrl->reinforce_target / MAP_SUBTILES;
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    // Asked at each blow, since the slab may change between blows; a refusal leaves reinforce_step
    // as it stands.
    if (worker_can_reinforce_slab(creature, sx, sy) <= 0) return 0;
    if (cctrl->reinforce_step <= kReinforceBlows) {
        ++cctrl->reinforce_step;
        if (creature->sound_emitter == 0 || !emitter_sample_playing(creature->sound_emitter, 172, 0))
            work_sample(creature, 172);
        return 0;
    }
    cctrl->reinforce_step = 0;
    turn_slab_into_wall(creature, sx, sy);
    // Two subtiles from a slab's middle lies the nearest subtile of the neighbouring slab: from 7,
    // the middle of slab 2, to 9, the first of slab 3. The effect shows only where that spot is
    // revealed to the owner and not solid.
    static constexpr s8 kAxes[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
    for (const auto& axis : kAxes) {
        const s32 x = stl_x + axis[0], y = stl_y + axis[1];
        if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) continue;
        if (!subtile_revealed_to(x, y, creature->owner)) continue;
        if (map_element_at(x, y)->flags & MAPFL_SOLID) continue;
        MapPosition at{};
        at.x = static_cast<u16>(x * 256 + 128);
        at.y = static_cast<u16>(y * 256 + 128);
        claim_effect_at(&at, creature->owner);
    }
    work_sample(creature, 41);
    return 0;
}

s32 instance_eat(Thing* creature, const s32* /*parameters*/) {
    CreatureControl* cctrl = work_control(creature);
    if (cctrl->chickens_owed > 0) --cctrl->chickens_owed;
    creature_heal_with_flash(creature, game.food_health);
    cctrl->hunger_turns = 0;
    return 0;
}

s32 instance_claim_or_strike(Thing* creature, const s32* parameters) {
    const s32 sx = (creature->position.x >> 8) / 3, sy = (creature->position.y >> 8) / 3;
    if (worker_can_claim_slab(creature, sx, sy)) return instance_claim_ground(creature, parameters);
    // The strike brings its own parameter block, shot kind 23; the row's block is handed on only
    // to the claim.
    static constexpr s32 kStrike[2] = {23, 0};
    return instance_fire_shot(creature, kStrike);
}
