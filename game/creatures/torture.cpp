// The torture chamber: the victims, their devices, their conversion and the ghosts.
#include "game/creatures/torture.h"

#include <algorithm>
#include <array>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/room_jobs.h"
#include "game/creatures/sight.h"
#include "game/creatures/turning.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/fabric/visibility.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

namespace {

// Keeps creatures in a torture room, as captives or by their own will, and decides what becomes of
// them. torture_arrive admits both, stamps the stay and sets the state; each turn
// torture_device_turn then moves the creature through walking, looking for a device and lying on
// it. Captives also pass through torture_work_turn, which hurts them and may end in a ghost, a
// revealed dungeon or a change of sides. Creature and device point at each other while the device
// is taken, and cleanup_torture has to undo that link and the room owner's count when the stay
// ends.
constexpr const char* TORTURE_MODULE = "torture";

constexpr s32 TORTURE_ANNOUNCE_FULL = 27;
constexpr s32 TORTURE_ANNOUNCE_REVEALED = 53;       // to the torturer
constexpr s32 TORTURE_ANNOUNCE_CONVERTED = 54;      // to the torturer
constexpr s32 TORTURE_ANNOUNCE_GHOST = 56;          // to the torturer
constexpr s32 TORTURE_ANNOUNCE_LOST = 63;           // to the victim's owner
constexpr s32 TORTURE_ANNOUNCE_GIVEN_AWAY = 64;     // to the victim's owner
constexpr s32 TORTURE_GHOST_KIND = 28;
constexpr s32 TORTURE_BODY_EFFECT = 10;
constexpr s32 TORTURE_DEVICE_MODEL = 125;
constexpr s32 TORTURE_REVEAL_SLABS = 32;
constexpr u32 TORTURE_MOVE_TURNS = 100;   // turns of walking about before it looks for a device
constexpr s32 TORTURE_FACE_CLOSE = 85;    // angle left at which it lies on the device
constexpr u32 TORTURE_SCREAM_GAP = 32;    // turns between screams (16 under the speed spell)
constexpr s32 TORTURE_SOUND_SCREAM = 7;
constexpr s32 TORTURE_SPELL_INVISIBLE = 9;
constexpr s32 TORTURE_SPELL_SPEED = 11;
constexpr u8 TORTURE_SPELL_FLIGHT_FLAG = 0x10;
constexpr u8 TORTURE_DRAW_HIDDEN = 0x01;

// A stay begins by looking. A failed look leads to walking about, which leads back to looking
// after more than 100 turns, and a found device is kept until the stay ends, as
// torture_device_turn has no step out of that phase.
enum : u8 {
    TORTURE_PHASE_MOVING = 0,
    TORTURE_PHASE_LOOKING = 1,
    TORTURE_PHASE_ON_DEVICE = 2,
};

CreatureControl* torture_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

Dungeon* torture_dungeon(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT ? dungeon_get(u32(player)) : nullptr;
}

// The torture room the creature works in, when it still is one.
Room* torture_work_room(const Thing* creature) {
    const u16 number = torture_cctrl(creature)->work_room;
    if (number == 0) return nullptr;
    Room* room = room_get(number);
    // The number can outlast the room, so a record that is free or no longer a torture room counts
    // as none.
    if (!(room->room_flags & RoF_IN_USE) || room->kind != RoK_TORTURE) return nullptr;
    return room;
}

// Every creature of the kind in the player's creature list takes its speed again.
void torture_recompute_speeds(s32 player, s32 kind) {
    // Called when the kind's count in torture goes from 0 to 1 or from 1 to 0. A speed rule that
    // depended on the exact number of victims would need a call at each change.
    Dungeon* dungeon = torture_dungeon(player);
    if (dungeon == nullptr) return;
    u16 n = dungeon->creature_list;
    for (u32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        CreatureControl* cctrl = torture_cctrl(t);
        // The link is read before anything else is done with the creature, and the guard stops a
        // list linked into a ring.
        n = cctrl->next_creature;
        if (t->model == kind) cctrl->move_speed = get_creature_speed(t);
    }
}

// The creature enters the room's torture: its light goes, speed and invisibility end, and
// the room owner counts it.
void torture_begin(Thing* creature, const Room* room) {
    CreatureControl* cctrl = torture_cctrl(creature);
    if (creature->light_number != 0) {
        light_delete(creature->light_number);
        // The number is cleared with the light, so nothing later deletes or moves a light that has
        // since been given to another thing.
        creature->light_number = 0;
    }
    if (cctrl->spell_flags & CSPF_SPEED) spell_terminate_on_thing(creature, TORTURE_SPELL_SPEED);
    if (cctrl->spell_flags & CSPF_INVISIBLE) spell_terminate_on_thing(creature, TORTURE_SPELL_INVISIBLE);
    Dungeon* dungeon = torture_dungeon(room->owner);
    // A room whose owner has no dungeon still takes the light and the spells; only the counting is
    // left out.
    if (dungeon == nullptr) return;
    dungeon->tortured_total++;
    const s32 kind = creature->model % CREATURE_KINDS_COUNT;
    const u16 before = dungeon->kind_in_torture_count[kind];
    // The count is stored before the speeds are recomputed, so that get_creature_speed sees the
    // new number.
    dungeon->kind_in_torture_count[kind] = u16(before + 1);
    if (before == 0) torture_recompute_speeds(room->owner, kind);
}

// The creature leaves the torture of its work room's owner.
void torture_end(Thing* creature) {
    // The room number alone is enough here, with no test of its kind, so the count is taken back
    // even when the room has just ceased to be a torture room. It must run while work_room is
    // still set.
    const u16 number = torture_cctrl(creature)->work_room;
    if (number == 0) return;
    const Room* room = room_get(number);
    Dungeon* dungeon = torture_dungeon(room->owner);
    if (dungeon == nullptr) return;
    const s32 kind = creature->model % CREATURE_KINDS_COUNT;
    const u16 before = dungeon->kind_in_torture_count[kind];
    // Stopping at zero keeps the unsigned count from wrapping to 65535.
    if (before == 0) return;
    dungeon->kind_in_torture_count[kind] = u16(before - 1);
    if (before == 1) torture_recompute_speeds(room->owner, kind);
}

// The stamps and the phase of a stay that begins now.
void torture_stamp_all(CreatureControl* cctrl) {
    // Here state_turn holds a game turn, not a count of turns as in the temple. A captive's is
    // renewed at each damage, while a volunteer's stays at the start of the visit.
    cctrl->state_turn = game.GameTurn;
    cctrl->torture_start_turn = game.GameTurn;
    // This stamp and state_timer keep just the low 16 bits, so they have to be compared by 16-bit
    // subtraction. A stamp of 65500 read at turn 65600, whose low bits are 64, still gives 100.
    cctrl->torture_scream_turn = u16(game.GameTurn);
    cctrl->state_timer = u16(game.GameTurn);
    cctrl->torture_device = 0;
    cctrl->torture_phase = TORTURE_PHASE_LOOKING;
}

// The victim dies and comes back as a ghost of the room's owner.
void torture_make_ghost(Thing* victim, const Room* room) {
    // The ghost is made while the victim exists, because its place, level and stats are all read
    // from the victim; the kill comes after that.
    Thing* ghost = thing_new_creature(&victim->position, TORTURE_GHOST_KIND, room->owner);
    if (thing_is_invalid(ghost)) {
        report_error(TORTURE_MODULE, __LINE__, "COULDN'T CREATE GHOST IN TORTURE ROOM");
        return;
    }
    creature_set_level_full_health(ghost, torture_cctrl(victim)->exp_level);
    // The rule asks for the body effect of some kinds only under one installed language;
    // rules never read a local setting, so every machine takes the other languages' rule.
    if (creature_stats_of(victim).keeps_body_style) create_effects_in_thing_volume(ghost, TORTURE_BODY_EFFECT);
    creature_set_start_state(ghost);
    creature_kill(victim, nullptr, -1, 1, 0, 1);
    if (Dungeon* dungeon = torture_dungeon(room->owner)) dungeon->ghosts_from_torture++;
    if (room->owner == my_player_number) announce_play(TORTURE_ANNOUNCE_GHOST, 0, 1);
}

// A free device on a slab centre of the room, from a random slab on: the creature walks to it
// and takes it (1), or there is none or no walk (0).
s32 torture_find_device(Thing* creature, const Room* room, s32 continue_state) {
    const s32 count = room->slab_count;
    if (count <= 0) return 0;
    // The random start spreads creatures over the devices instead of sending them all to the first
    // one in the slab list.
    const s32 start = s32(game_random(u32(count)));
    s32 slab = room->first_slab;
    for (s32 k = 0; k < start && slab != 0; ++k) slab = s32(room_next_slab(u32(slab)));
    for (s32 seen = 0; seen < count; ++seen) {
        // The list ends with 0, so the search wraps to the first slab and stops after as many
        // steps as the room has slabs.
        if (slab == 0) slab = room->first_slab;
        // The slab number is row x MAP_SLABS + column; three subtiles to a slab plus 1 gives its
        // centre, the one place where a device is looked for.
        const s32 x = 3 * (slab % MAP_SLABS) + 1, y = 3 * (slab / MAP_SLABS) + 1;
        Thing* device = mapwho_find_thing(TCls_Object, TORTURE_DEVICE_MODEL, x, y);
        if (device != nullptr && device->device_user == 0) {
            // The walk is tried before the device is marked, so a refusal leaves it free. It also
            // ends the whole search instead of trying the next device.
            if (!creature_move_to_position(creature, &device->position, 0)) {
                report_error(TORTURE_MODULE, __LINE__, "MOVE FAILED IN TORTURE");
                return 0;
            }
            creature->continue_state = u8(continue_state);
            // The device is reserved as soon as the creature sets out, so that no other takes it
            // during the walk. torture_device below is the other half of the link, and both must
            // be set together.
            device->device_user = creature->index;
            device->device_size = device->sprite_size;
            torture_cctrl(creature)->torture_device = device->index;
            return 1;
        }
        slab = s32(room_next_slab(u32(slab)));
    }
    return 0;
}

// The device the creature lies on: the recorded thing must be a torture device in use that
// holds this creature (a saved record may name anything); null otherwise.
Thing* torture_device_of(const Thing* creature) {
    const u16 number = torture_cctrl(creature)->torture_device;
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* device = thing_get(number);
    if (!(device->in_use_flags & TF_IN_USE) || device->thing_class != TCls_Object ||
        device->model != TORTURE_DEVICE_MODEL || device->device_user != creature->index)
        return nullptr;
    return device;
}

// The device phase: walking about, looking for a device, lying on it.
void torture_device_turn(Thing* creature, const Room* room, s32 continue_state) {
    CreatureControl* cctrl = torture_cctrl(creature);
    switch (cctrl->torture_phase) {
        case TORTURE_PHASE_MOVING:
            // The subtraction is cut to 16 bits to stay right when the turn's low half wraps. Even
            // on the turn the phase changes, one more walk is started below.
            if (u16(u16(game.GameTurn) - cctrl->state_timer) > TORTURE_MOVE_TURNS)
                cctrl->torture_phase = TORTURE_PHASE_LOOKING;
            if (creature_move_within_room(creature, room)) creature->continue_state = u8(continue_state);
            break;
        case TORTURE_PHASE_LOOKING:
            // The phase changes when the walk to the device begins. The creature comes back to
            // this state through continue_state, and by then the device phase applies.
            cctrl->torture_phase = torture_find_device(creature, room, continue_state) ? TORTURE_PHASE_ON_DEVICE
                                                                                       : TORTURE_PHASE_MOVING;
            cctrl->state_timer = u16(game.GameTurn);
            break;
        default: {
            Thing* device = torture_device_of(creature);
            // Without a valid device the creature's own facing is the goal, so there is nothing to
            // turn and the steps below still run.
            const s32 facing = device != nullptr ? device->facing : creature->facing;
            // While 85 or more of the angle remains, the turn ends here: no lying down, no
            // animation and no scream until it is nearly aligned.
            if (creature_turn_to_face_angle(creature, facing) >= TORTURE_FACE_CLOSE) break;
            creature->movement_flags = u8(creature->movement_flags & ~TMV_FLYING);
            // Flight by spell has to go as well as the movement flag, so that the creature can lie
            // on the floor height set below.
            cctrl->spell_flags = u8(cctrl->spell_flags & ~TORTURE_SPELL_FLIGHT_FLAG);
            creature->position.z = u16(get_thing_floor_height_at(creature, &creature->position));
            if (cctrl->instance_id == CrInst_NONE) instance_set_on_creature(creature, CrInst_ANIMATE_14, nullptr);
            // The device is hidden for as long as the creature lies on it; cleanup_torture shows
            // it again.
            if (device != nullptr)
                device->draw_flags = u8(device->draw_flags | TORTURE_DRAW_HIDDEN);
            else
                report_error(TORTURE_MODULE, __LINE__, "NO CENTRE TABLE FOR TORTURE");
            const u16 gap = (cctrl->spell_flags & CSPF_SPEED) ? TORTURE_SCREAM_GAP / 2 : TORTURE_SCREAM_GAP;
            // The gap must be exceeded, so screams come 33 turns apart, or 17 under the speed
            // spell.
            if (u16(u16(game.GameTurn) - cctrl->torture_scream_turn) > gap) {
                creature_play_sound(creature, TORTURE_SOUND_SCREAM, 2, 0);
                cctrl->torture_scream_turn = u16(game.GameTurn);
            }
            break;
        }
    }
}

// The victim changes sides to the torturer.
void torture_convert(Thing* victim, const Room* room) {
    // The announcement is chosen before the owner changes; afterwards victim->owner would name the
    // torturer, and the former owner would not be told.
    if (room->owner == my_player_number)
        announce_play(TORTURE_ANNOUNCE_CONVERTED, 0, 1);
    else if (victim->owner == my_player_number)
        announce_play(TORTURE_ANNOUNCE_LOST, 0, 1);
    const s32 torturer = room->owner;
    change_creature_owner(victim, torturer);
    // Anger built up under the old owner and the torture is wiped, so the creature starts with its
    // new side without it.
    creature_clear_anger(victim, 0);
    if (Dungeon* dungeon = torture_dungeon(torturer)) dungeon->converted_by_torture++;
}

// Shared arrival of states 42 and 109: 1 when the room took the creature.
bool torture_arrive(Thing* creature, bool captive) {
    CreatureControl* cctrl = torture_cctrl(creature);
    cctrl->target_room = 0;
    Room* room = get_room_thing_is_in(creature);
    // Unlike prayer, the room's owner is not compared with the creature's, since a captive
    // normally lies in another player's room.
    if (room == nullptr || room->kind != RoK_TORTURE) return false;
    // Being admitted comes before all else, so a full room leaves lights, spells, counts and
    // stamps untouched and there is nothing to undo.
    if (!room_add_creature(creature, room)) {
        if (captive && room->owner == my_player_number) announce_play(TORTURE_ANNOUNCE_FULL, 0, 1);
        return false;
    }
    torture_begin(creature, room);
    if (captive) cctrl->control_flags |= CCF_AWAY_FROM_HOME;
    torture_stamp_all(cctrl);
    internal_set_creature_state(creature, captive ? CrSt_BEING_TORTURED : CrSt_ENJOYING_TORTURE);
    return true;
}

} // namespace

s16 process_starting_torture(Thing* creature) {
    if (torture_arrive(creature, true)) return 1;
    creature_set_start_state(creature);
    return 0;
}

s16 process_being_tortured(Thing* creature) {
    Room* room = torture_work_room(creature);
    if (room == nullptr || get_room_thing_is_in(creature) != room) {
        creature_set_start_state(creature);
        return 0;
    }
    // The result must be looked at before the creature is used again: 0 carries on, 1 means it was
    // reset or changed sides, and -1 follows the attempt to turn it into a ghost.
    const s16 result = torture_work_turn(creature);
    if (result == 0) torture_device_turn(creature, room, CrSt_BEING_TORTURED);
    return result;
}

s16 process_starting_voluntary_torture(Thing* creature) {
    if (torture_arrive(creature, false)) return 1;
    creature_set_start_state(creature);
    return 0;
}

s16 process_enjoying_torture(Thing* creature) {
    Room* room = torture_work_room(creature);
    const CreatureControl* cctrl = torture_cctrl(creature);
    if (room == nullptr || get_room_thing_is_in(creature) != room ||
        s64(game.GameTurn) - s64(cctrl->state_turn) > s64(creature_stats_of(creature).torture_time)) {
        creature_set_start_state(creature);
        return 0;
    }
    torture_anger_turn(creature);
    torture_device_turn(creature, room, CrSt_ENJOYING_TORTURE);
    return 1;
}

s16 cleanup_torture(Thing* creature) {
    CreatureControl* cctrl = torture_cctrl(creature);
    if (cctrl->torture_device != 0) {
        Thing* device = thing_get(cctrl->torture_device);
        // The device is released only if it still names this creature, so a stale number cannot
        // free a device that another one uses.
        if (device->thing_class == TCls_Object && device->device_user == creature->index) {
            device->device_user = 0;
            device->draw_flags = u8(device->draw_flags & ~TORTURE_DRAW_HIDDEN);
        }
        cctrl->torture_device = 0;
    }
    if (creature_stats_of(creature).flying) creature->movement_flags |= TMV_FLYING;
    cctrl->control_flags = u8(cctrl->control_flags & ~CCF_AWAY_FROM_HOME);
    // The count has to be taken back before cleanup_leave_room_worker, because torture_end finds
    // the room's owner through work_room.
    torture_end(creature);
    return cleanup_leave_room_worker(creature);
}

s16 torture_anger_turn(Thing* creature) {
    creature_change_anger(creature, creature_stats_of(creature).torture_anger, ANGER_ANNOYANCE);
    return 0;
}

s16 torture_work_turn(Thing* creature) {
    Room* room = torture_work_room(creature);
    if (room == nullptr) {
        creature_set_start_state(creature);
        return 1;
    }
    CreatureControl* cctrl = torture_cctrl(creature);
    const CreatureStats& stats = creature_stats_of(creature);
    torture_anger_turn(creature);
    // state_turn serves as the time of the last damage for a captive. The amount grows with the
    // creature's level, and the stamp moves on so the next blow waits a full interval.
    if (game.GameTurn - cctrl->state_turn >= game.torture_damage_interval) {
        creature_damage_unarmoured(creature, creature_value_at_level(game.torture_damage, cctrl->exp_level));
        cctrl->state_turn = game.GameTurn;
    }
    if (creature->health < 0) {
        // A chance of 0 means certain, and testing it first avoids a draw from an empty range.
        // Otherwise a ghost has one chance in that number, and a victim left alive draws again on
        // a later turn while its health stays below 0.
        if (game.torture_ghost_chance == 0 || game_random(game.torture_ghost_chance) == 0) {
            torture_make_ghost(creature, room);
            return -1;
        }
    }
    // An own creature held here is hurt and may die like the others, but cannot be converted or
    // give its dungeon away.
    if (room->owner == creature->owner) return 0;
    const u32 elapsed = game.GameTurn - cctrl->torture_start_turn;
    // An efficiency of 256 counts each turn in full. After 1000 turns at 128 the progress is 500;
    // speed makes it 666 and slaps then 832. The 64-bit product keeps long stays from overflowing.
    u64 progress = u64(elapsed) * room->efficiency / 256;
    if (cctrl->spell_flags & CSPF_SPEED) progress = progress * 4 / 3;
    if (cctrl->slap_turns != 0) progress = progress * 5 / 4;
    // Breaking needs a device as well as time, so a victim still walking about gives nothing
    // however long it has stayed.
    if (progress < u64(stats.torture_time) || cctrl->torture_device == 0) return 0;
    // Progress ahead of the turns (speed, slaps) gives no chance until they come within 64 of the time.
    const s64 chance = (s64(elapsed) - s64(stats.torture_time)) / 64 + 1;
    // The chance is a percentage that rises by 1 every 64 turns. With a torture_time of 1000 it is
    // 1 at turn 1000, 11 at turn 1640 and certain from turn 7336; at turn 900 it is 0, whatever
    // the progress.
    if (s64(game_random(100)) >= chance) return 0;
    // Two draws in three betray the dungeon and one converts the victim.
    if (game_random(3) != 0) {
        // The start is moved so that half the time counts as served: with a torture_time of 1000
        // the elapsed turns become 500, and the victim must endure the rest before it can give in
        // again.
        cctrl->torture_start_turn = game.GameTurn - u32(stats.torture_time / 2);
        reveal_dungeon_of_victim(creature, room->owner);
        return 0;
    }
    torture_convert(creature, room);
    return 1;
}

void reveal_dungeon_of_victim(Thing* victim, s32 torturer) {
    const s32 owner = victim->owner;
    s32 sx, sy;
    const Dungeon* dungeon = torture_dungeon(owner);
    // The search starts from the heart where there is one; otherwise the creature's flee position,
    // computed afresh here, stands in for it.
    if (dungeon != nullptr && dungeon->heart_thing != 0) {
        const Thing* heart = thing_get(dungeon->heart_thing);
        sx = thing_stl_x(heart) / 3;
        sy = thing_stl_y(heart) / 3;
    } else {
        creature_set_flee_position(victim);
        const CreatureControl* cctrl = torture_cctrl(victim);
        sx = (cctrl->flee_position.x >> 8) / 3;
        sy = (cctrl->flee_position.y >> 8) / 3;
    }
    if (!slab_is_on_map(sx, sy)) return;
    // The buffers are static and shared between calls, so seen has to be cleared each time; the
    // queue needs no clearing because head and tail start at 0.
    static std::array<u8, MAP_SLABS * MAP_SLABS> seen;
    static std::array<u16, MAP_SLABS * MAP_SLABS> queue;
    seen.fill(0);
    size_t head = 0, tail = 0;
    queue[tail++] = u16(sy * MAP_SLABS + sx);
    // Marking a slab when it is queued, not when it is visited, means it enters the queue once at
    // most, so the queue cannot outgrow the map.
    seen[size_t(sy * MAP_SLABS + sx)] = 1;
    s32 revealed = 0;
    static constexpr s8 steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}; // west, east, north, south
    // The search spreads in rings, so the slabs nearest the start come first. The order of the
    // steps settles which slabs of the last ring still fit within the 32.
    while (head < tail && revealed < TORTURE_REVEAL_SLABS) {
        const s32 slab = queue[head++];
        const s32 x = slab % MAP_SLABS, y = slab / MAP_SLABS;
        // Slabs the torturer already knows are not counted but are still searched beyond, so a
        // later confession uncovers the next 32 further out.
        if (!subtile_revealed_to(3 * x, 3 * y, torturer)) {
            untag_slab_unless_diggable(x, y, torturer);
            // For a player without revealed bits this gives 0, so the count stays at 0 and no
            // announcement follows.
            if (reveal_slab_to_player(torturer, x, y)) ++revealed;
        }
        for (const auto& step : steps) {
            const s32 nx = x + step[0], ny = y + step[1];
            if (!slab_is_on_map(nx, ny)) continue;
            const size_t n = size_t(ny * MAP_SLABS + nx);
            // The spread stays on the victim's owner's own slabs, so parts of the dungeon cut off
            // from the start by other ground are not reached.
            if (seen[n] || (slab_map_entry(nx, ny)->owner & 7) != owner) continue;
            seen[n] = 1;
            queue[tail++] = u16(n);
        }
    }
    if (revealed == 0) return;
    if (torturer == my_player_number)
        announce_play(TORTURE_ANNOUNCE_REVEALED, 0, 1);
    else if (owner == my_player_number)
        announce_play(TORTURE_ANNOUNCE_GIVEN_AWAY, 0, 1);
}
