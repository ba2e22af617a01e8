// Lairs and sleep: the choice of a lair room, lairs and their totems, the sleep and sulk
// states and the fight in a lair with a hated kind.
#include "game/creatures/lair.h"

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/turning.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/move.h"

namespace {

// Takes a creature through getting, using and losing a lair. A lair is held in three places that
// have to agree: the room's kind count and used capacity, the creature's lair_room and lair_totem,
// and the totem's totem_creature. The state routines lead from choosing a room, by a walk to a
// free slab, to making the lair, or back to the totem to sleep or sulk; continue_state names the
// state that follows the walk. The resting states test their conditions again whenever they run,
// so a slap or a lost totem ends them.
constexpr const char* LAIR_MODULE = "lair";
constexpr u8 LAIR_FLIES = 0x20;              // Thing::movement_flags
constexpr s32 LAIR_SAMPLE_TOTEM = 158;
constexpr s32 LAIR_SOUND_SULK = 4; // the creature's sound kind while it sulks
constexpr s32 LAIR_EVENT_NO_LAIR = 17;
constexpr s32 LAIR_SLEEP_TURNS = 200;    // the shortest sleep
constexpr s32 LAIR_SULK_QUIET_TURNS = 200; // sulking turns before the creature grumbles
constexpr s32 LAIR_SULK_GRUMBLE_TURNS = 50;
constexpr s32 LAIR_TOP_LEVEL = 9;
// The announcements of a creature that found no lair room: no room has its lair's space
// free, all rooms are too full, there is no lair room.
constexpr s32 LAIR_ANNOUNCE_NO_SPACE = 36;
constexpr s32 LAIR_ANNOUNCE_TOO_SMALL = 23;
constexpr s32 LAIR_ANNOUNCE_NO_ROOM = 40;

CreatureControl* lair_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

bool lair_owner_has_dungeon(s32 owner) {
    return owner >= 0 && owner < DUNGEONS_COUNT && owner != game.neutral_player_number;
}

bool lair_obey_on(const Thing* creature) {
    return lair_owner_has_dungeon(creature->owner) &&
           dungeon_get(static_cast<u32>(creature->owner))->obey_start_turn != 0;
}

bool lair_exists(const Thing* t) {
    return (t->in_use_flags & TF_IN_USE) != 0;
}

// The totem model of a creature kind: 56 + kind for kinds 1..29, 126 for the orc (30);
// none (0) for kinds 0 and 31.
s32 lair_totem_model(s32 kind) {
    if (kind >= 1 && kind <= 29) return ObM_LAIR_TOTEM_FIRST - 1 + kind;
    if (kind == 30) return ObM_LAIR_TOTEM_HORNED;
    return 0;
}

// The owner's effect where a lair appears or goes (the arrival effect of players 0..3).
void lair_owner_effect(const MapPosition* pos, s32 owner) {
    create_keeper_effect(pos, owner);
}

// The LAIR room of the creature's owner that it stands in, or null.
Room* lair_room_of_owner_here(const Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    if (room == nullptr || room->kind != RoK_LAIR || room->owner != creature->owner) return nullptr;
    return room;
}

// The totem of the creature, when it names one that exists.
Thing* lair_totem_of(const Thing* creature) {
    const u16 n = lair_control(creature)->lair_totem;
    if (n == 0 || n >= THINGS_COUNT) return nullptr;
    Thing* totem = thing_get(n);
    return lair_exists(totem) ? totem : nullptr;
}

bool lair_same_subtile(const Thing* a, const Thing* b) {
    return (a->position.x >> 8) == (b->position.x >> 8) && (a->position.y >> 8) == (b->position.y >> 8);
}

// What states 24, 61, 89 and 26 ask before they go on: not slapped, no POWER_OBEY, on its
// totem's subtile, in its own lair room. The lair room or null.
Room* lair_resting_room(Thing* creature) {
    // A returned room is also proof that the totem exists, which process_arrived_to_sleep relies
    // on when it reads the totem's facing.
    CreatureControl* cctrl = lair_control(creature);
    const Thing* totem = lair_totem_of(creature);
    if (totem == nullptr || cctrl->slap_turns != 0 || lair_obey_on(creature)) return nullptr;
    if (!lair_same_subtile(creature, totem)) return nullptr;
    Room* room = lair_room_of_owner_here(creature);
    if (room == nullptr || room->index != cctrl->lair_room) return nullptr;
    return room;
}

// The class of a lair room for a creature of the kind (0 for a kind out of the table).
s32 lair_room_class(const Room* room, s32 kind, s32 enemy_kind) {
    // Three facts make the class: own kind present, other kinds present, the hated kind present. 6
    // is own kind alone, 5 own kind with others, 4 others without own kind, 3 an empty room; with
    // the hated kind it is 1 if own kind is there too, else 2. For a kind 5 that hates kind 8, a
    // room holding both gives 1.
    bool own = false, other = false, enemy = false;
    for (s32 k = 0; k < 32; ++k) {
        if (room->lair_counts[k] == 0) continue;
        if (k == kind) {
            own = true;
        } else {
            other = true;
            // An enemy kind of 0 means the creature hates none. A kind named as its own enemy does
            // not count here, as own kind is caught first.
            if (enemy_kind != 0 && k == enemy_kind) enemy = true;
        }
    }
    if (own && !other) return 6;
    if (own && !enemy) return 5;
    if (!own && !other) return 3;
    if (!own && !enemy) return 4;
    return own ? 1 : 2;
}

// The totem for the creature's new lair at its position: 1, or 0 with a report.
int lair_create_totem(Thing* creature) {
    CreatureControl* cctrl = lair_control(creature);
    const s32 model = lair_totem_model(creature->model);
    Thing* totem = model != 0 ? thing_new_object(&creature->position, model, creature->owner, -1) : nullptr;
    if (thing_is_invalid(totem)) {
        report_error(LAIR_MODULE, __LINE__, "Could not create totem");
        return 0;
    }
    totem->position.z = static_cast<u16>(get_thing_floor_height_at(totem, &totem->position));
    // Creature and totem name each other; lair_totem_delete follows both links before it clears
    // the creature's side.
    cctrl->lair_totem = totem->index;
    totem->totem_creature = creature->index;
    totem->totem_size = 1;
    // The target grows with the level: 300 at level 0, and 300 + 1500 / 20 = 375 at level 5.
    totem->totem_target_size = static_cast<u16>(300 + 300 * cctrl->exp_level / 20);
    // Its animation is its model's, as the object was made; it grows from size 1 to its target.
    totem->facing = static_cast<u16>(game_random(2048));
    sound_on_thing(creature, LAIR_SAMPLE_TOTEM, 100, 0, 3, 0, 2, 256);
    lair_owner_effect(&totem->position, creature->owner);
    creature_set_anger_level(creature, 0, ANGER_LAIR);
    return 1;
}

// The totem goes with the owner's effect at it.
void lair_totem_goes(Thing* creature) {
    if (Thing* totem = lair_totem_of(creature)) {
        lair_owner_effect(&totem->position, creature->owner);
        lair_totem_delete(totem);
    }
    lair_control(creature)->lair_totem = 0;
}

// The announcements and the event of a creature that found no lair room.
void lair_none_found(Thing* creature) {
    const s32 player = creature->owner;
    if (!lair_owner_has_dungeon(player)) return;
    const s32 size = creature_stats_of(creature).lair_size;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    bool any = false, room_for_it = false;
    for (u16 n = dungeon->room_kind_first[RoK_LAIR], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        any = true;
        if (room->total_capacity - room->used_capacity >= size) room_for_it = true;
        n = room->next_of_kind;
    }
    if (player == my_player_number)
        announce_play(!any ? LAIR_ANNOUNCE_NO_ROOM : room_for_it ? LAIR_ANNOUNCE_NO_SPACE : LAIR_ANNOUNCE_TOO_SMALL,
                      500, 1);
    // The event is for an owner that has lair rooms but none this creature could take; without any
    // lair room there is no event, just the announcement for the local player.
    if (any) event_create_or_refresh_near(0, 0, LAIR_EVENT_NO_LAIR, player, 0);
}

} // namespace

// ---- Choosing the lair room --------------------------------------------------------------

Room* choose_lair_room(Thing* creature) {
    if (!lair_owner_has_dungeon(creature->owner)) return nullptr;
    const s32 kind = creature->model;
    const s32 enemy_kind = creature_stats_of(creature).lair_enemy_kind;
    static constexpr s32 order[6] = {6, 5, 3, 4, 1, 2};
    // The nearest room is kept for each class. Classes run from 1 to 6, so slot 0 stays empty.
    Room* best[7] = {};
    s32 best_distance[7] = {};
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
    for (u16 n = dungeon->room_kind_first[RoK_LAIR], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        Room* room = room_get(n);
        n = room->next_of_kind;
        if (!room_has_space_for_creature(room, creature) || !creature_can_reach_room(creature, room, 0)) continue;
        const s32 c = lair_room_class(room, kind, enemy_kind);
        const MapPosition centre{static_cast<u16>(256 * room->centre_x), static_cast<u16>(256 * room->centre_y),
                                 256};
        const s32 distance = get_chessboard_distance(&creature->position, &centre);
        if (best[c] == nullptr || distance < best_distance[c]) {
            best[c] = room;
            best_distance[c] = distance;
        }
    }
    // Class outranks distance: a far room of class 6 is taken before an empty one of class 3 next
    // door. Rooms with the hated kind come last.
    for (s32 c : order)
        if (best[c] != nullptr) return best[c];
    return nullptr;
}

// Refuses a creature that is slapped, under obey or marked CSF_NO_ANGER_RISE before it asks
// whether the state change itself is allowed.
int creature_can_go_to_sleep(const Thing* creature) {
    const CreatureControl* cctrl = lair_control(creature);
    if (cctrl->slap_turns != 0 || (cctrl->state_flags & CSF_NO_ANGER_RISE) || lair_obey_on(creature))
        return 0;
    return can_change_creature_state(creature, creature->active_state, CrSt_GOING_TO_SLEEP);
}

// ---- Lairs and totems --------------------------------------------------------------------

int creature_has_valid_lair(Thing* creature) {
    // More than a test: the answer is 1 only if the move to the totem was accepted, so callers
    // just set continue_state afterwards. Calling it merely to ask could set the creature walking.
    const CreatureControl* cctrl = lair_control(creature);
    const Thing* totem = lair_totem_of(creature);
    if (cctrl->lair_room == 0 || totem == nullptr) return 0;
    return creature_move_to_subtile(creature, totem->position.x >> 8, totem->position.y >> 8, 0) == 1;
}

int creature_make_lair_here(Thing* creature, Room* room) {
    if (!room_has_space_for_creature(room, creature)) return 0;
    if (find_lair_totem_at(creature->position.x >> 8, creature->position.y >> 8) != nullptr) return 0;
    CreatureControl* cctrl = lair_control(creature);
    const s32 size = creature_stats_of(creature).lair_size;
    // The new place is counted before the old one is given up. When both are in the same room, the
    // count and the used capacity rise and then fall back to what they were.
    room->lair_counts[creature->model % 32]++;
    room->used_capacity = static_cast<u16>(room->used_capacity + size);
    // Must come before lair_room and the new totem are set: the removal clears both fields and
    // deletes the totem that lair_totem names.
    if (cctrl->lair_room != 0) creature_remove_lair_from_room(creature, room_get(cctrl->lair_room));
    cctrl->lair_room = room->index;
    lair_create_totem(creature);
    mapwho_remove_thing(creature);
    mapwho_place_thing(creature);
    return 1;
}

int creature_remove_lair_from_room(Thing* creature, Room* room) {
    CreatureControl* cctrl = lair_control(creature);
    if (room == nullptr || room->index != cctrl->lair_room) {
        report_error(LAIR_MODULE, __LINE__, "Attempt to remove a creatures lair from room he didn't think he was in");
        return 0;
    }
    u8& count = room->lair_counts[creature->model % 32];
    // The room does not count this kind at all, so its capacity is left alone and only the
    // creature's side is cleared.
    if (count == 0) {
        report_error(LAIR_MODULE, __LINE__, "Attempt to remove creature lair from room not containing this breed");
        cctrl->lair_room = 0;
        lair_totem_goes(creature);
        return 0;
    }
    const s32 size = creature_stats_of(creature).lair_size;
    // Keeps the unsigned capacity from wrapping: 1 - 2 would become 65535. Room and creature are
    // left unchanged in this case.
    if (room->used_capacity < size) {
        report_error(LAIR_MODULE, __LINE__, "Attempt to remove creature lair from room with too little used space");
        return 0;
    }
    room->used_capacity = static_cast<u16>(room->used_capacity - size);
    count--;
    cctrl->lair_room = 0;
    lair_totem_goes(creature);
    return 1;
}

// Clears the creature's side but not the room's count or capacity; creature_remove_lair_from_room
// lowers those before the totem goes.
void lair_totem_delete(Thing* totem) {
    const u16 owner = totem->totem_creature;
    if (owner == 0 || owner >= THINGS_COUNT) {
        report_error(LAIR_MODULE, __LINE__, "NO TOTEM OWNER");
    } else {
        Thing* creature = thing_get(owner);
        if (lair_exists(creature) && creature->thing_class == TCls_Creature) {
            CreatureControl* cctrl = lair_control(creature);
            // The creature may by now name a newer totem, so its fields are cleared only if it
            // still names this one.
            if (cctrl->lair_totem == totem->index) {
                cctrl->lair_totem = 0;
                cctrl->lair_room = 0;
            }
        }
    }
    thing_delete(totem, 0);
}

Thing* find_lair_totem_at(s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return nullptr;
    for (u16 n = mapwho_first_thing(stl_x, stl_y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (object_is_lair_totem(t)) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

int walk_to_free_lair_slab(Thing* creature, const Room* room) {
    const s32 count = room->slab_count;
    if (count > 0) {
        // A random start spreads creatures over the room, and the search then goes once round the
        // chain: with 5 slabs and start 3 it tries 3, 4, 0, 1, 2.
        s32 start = static_cast<s32>(game_random(static_cast<u32>(count)));
        s32 slab = room->first_slab < MAP_SLABS * MAP_SLABS ? room->first_slab : 0;
        for (s32 i = 0; i < start && slab != 0; ++i) slab = static_cast<s32>(room_next_slab(u32(slab)));
        for (s32 tried = 0; tried < count && slab != 0; ++tried) {
            const s32 x = 3 * (slab % MAP_SLABS) + 1, y = 3 * (slab / MAP_SLABS) + 1;
            // A free slab is not reserved. If another creature settles there first,
            // creature_make_lair_here refuses on arrival and the creature chooses again.
            if (find_lair_totem_at(x, y) == nullptr) {
                if (creature_move_to_subtile(creature, x, y, 0)) return 1;
                report_error(LAIR_MODULE, __LINE__, "CANNOT GET SOMEWHERE IN ROOM");
            }
            slab = static_cast<s32>(room_next_slab(u32(slab)));
            if (slab == 0) slab = room->first_slab < MAP_SLABS * MAP_SLABS ? room->first_slab : 0;
        }
    }
    report_error(LAIR_MODULE, __LINE__, "No more slab-room for lair");
    return 0;
}

// Looks for a creature of the hated kind in the same room and starts a fight with the first one
// that combat_check_target accepts. A result of 1 means the fight has taken over, so the caller
// must not set another state. When no room is given, the creature has to stand in its own lair
// room.
int lair_enemy_check(Thing* creature, Room* room) {
    CreatureControl* cctrl = lair_control(creature);
    if (room == nullptr) {
        room = lair_room_of_owner_here(creature);
        if (room == nullptr || room->index != cctrl->lair_room) return 0;
    }
    const s32 enemy_kind = creature_stats_of(creature).lair_enemy_kind;
    // Goes on once in 64 turns for a given creature, spread by its index: creature 10 looks on
    // turns 54, 118 and so on.
    if (enemy_kind == 0 || (creature->index + game.GameTurn) % 64 != 0) return 0;
    if (!lair_owner_has_dungeon(creature->owner)) return 0;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
    // The list is that of the creature's own dungeon, so the fight is between two creatures of one
    // keeper.
    for (u16 n = dungeon->creature_list, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* other = thing_get(n);
        n = lair_control(other)->next_creature;
        if (other->model != enemy_kind || other == creature) continue;
        if (lair_control(other)->combat_role != 0 || (other->in_use_flags & TF_IN_HAND) ||
            (other->motion_flags & TMF_OFF_MAP))
            continue;
        if (get_room_thing_is_in(other) != room) continue;
        const s32 mode = combat_check_target(creature, other, get_combat_distance(creature, other), 0, 0);
        if (mode <= 0) continue;
        creature_start_fight_to_death(creature, other, mode);
        return 1;
    }
    return 0;
}

// ---- The states ---------------------------------------------------------------------------

s16 process_heading_for_lair(Thing* creature) {
    if (creature_stats_of(creature).lair_size == 0) {
        creature_set_start_state(creature);
        return 0;
    }
    if (creature_has_valid_lair(creature)) {
        creature->continue_state = CrSt_CHOOSING_ACTIVITY;
        return 1;
    }
    internal_set_creature_state(creature, CrSt_CHOOSING_LAIR);
    return 0;
}

s16 process_choosing_lair(Thing* creature) {
    const Room* room = choose_lair_room(creature);
    if (room != nullptr) {
        if (walk_to_free_lair_slab(creature, room)) {
            creature->continue_state = CrSt_MAKING_LAIR;
            return 1;
        }
        report_error(LAIR_MODULE, __LINE__, "CHOSEN LAIR IS NOT VALID - OOOPS");
        creature_set_start_state(creature);
        return 0;
    }
    lair_none_found(creature);
    creature_set_start_state(creature);
    return 0;
}

s16 process_making_lair(Thing* creature) {
    Room* room = lair_room_of_owner_here(creature);
    // A refusal means that the room has no space left or the subtile has a totem, so the choice
    // starts over. A lair made and a creature outside its owner's lair rooms both end in the start
    // state.
    if (room != nullptr && !creature_make_lair_here(creature, room)) {
        internal_set_creature_state(creature, CrSt_CHOOSING_LAIR);
        return 1;
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_sent_to_lair_room(Thing* creature) {
    CreatureControl* cctrl = lair_control(creature);
    cctrl->target_room = 0;
    const Room* room = lair_room_of_owner_here(creature);
    if (room != nullptr && room_has_space_for_creature(room, creature) && walk_to_free_lair_slab(creature, room)) {
        creature->continue_state = cctrl->lair_room == 0 ? CrSt_MAKING_LAIR : CrSt_MOVING_LAIR;
        return 1;
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_moving_lair(Thing* creature) {
    Room* room = lair_room_of_owner_here(creature);
    // The old lair is still intact after a refusal, since creature_make_lair_here tests space and
    // subtile before it changes anything.
    if (room != nullptr && !creature_make_lair_here(creature, room)) {
        internal_set_creature_state(creature, CrSt_CHOOSING_LAIR);
        return 0;
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_going_to_sulk_in_lair(Thing* creature) {
    if (creature_has_valid_lair(creature)) {
        creature->continue_state = CrSt_ARRIVED_TO_SULK;
        return 1;
    }
    // A creature that needs a lair and cannot get to one leaves the dungeon, unless a slap or obey
    // holds it back.
    if (creature_stats_of(creature).lair_size != 0 && lair_control(creature)->slap_turns == 0 && !lair_obey_on(creature))
        internal_set_creature_state(creature, CrSt_LEAVING_DUNGEON);
    else
        creature_set_start_state(creature);
    return 0;
}

s16 process_arrived_to_sulk(Thing* creature) {
    Room* room = lair_resting_room(creature);
    if (room == nullptr || !creature_is_angry(creature)) {
        creature_set_start_state(creature);
        return 0;
    }
    // A fight that breaks out takes the creature over: it does not settle down to sulk.
    if (lair_enemy_check(creature, room)) return 1;
    internal_set_creature_state(creature, CrSt_SULKING_IN_LAIR);
    // While sulking the counter runs up from 0; while asleep the same field runs down.
    lair_control(creature)->state_turn = 0;
    creature_change_all_anger(creature, creature_stats_of(creature).sulk_anger_change);
    return 1;
}

s16 process_sulking_in_lair(Thing* creature) {
    Room* room = lair_resting_room(creature);
    if (room == nullptr || !creature_is_angry(creature)) {
        creature_set_start_state(creature);
        return 0;
    }
    if (lair_enemy_check(creature, room)) return 1;
    CreatureControl* cctrl = lair_control(creature);
    const u32 old = cctrl->state_turn++;
    // The cycle lasts 250 turns. The counter passes 201 in quiet; from 202 the instance is set
    // whenever none is running, the sound comes at 224, the one multiple of 32 in the span, and at
    // 250 the counter returns to 0.
    if (old > LAIR_SULK_QUIET_TURNS) {
        if (cctrl->state_turn % 32 == 0) creature_play_sound(creature, LAIR_SOUND_SULK, 3, 0);
        if (cctrl->state_turn - LAIR_SULK_QUIET_TURNS >= LAIR_SULK_GRUMBLE_TURNS)
            cctrl->state_turn = 0;
        else if (cctrl->instance_id == CrInst_NONE)
            instance_set_on_creature(creature, CrInst_ANIMATE_15, nullptr);
    }
    // If this brings the anger down far enough, the test at the top ends the sulk on the next
    // turn.
    creature_change_all_anger(creature, creature_stats_of(creature).sulk_anger_change);
    return 1;
}

s16 process_going_to_sleep(Thing* creature) {
    if (creature_has_valid_lair(creature))
        creature->continue_state = CrSt_ARRIVED_TO_SLEEP;
    else
        internal_set_creature_state(creature, CrSt_HEADING_FOR_LAIR);
    return 1;
}

s16 process_arrived_to_sleep(Thing* creature) {
    CreatureControl* cctrl = lair_control(creature);
    cctrl->target_room = 0;
    Room* room = lair_resting_room(creature);
    if (room == nullptr) {
        creature_set_start_state(creature);
        return 0;
    }
    // Called turn after turn until no angle is left; only then does the creature fall asleep.
    if (creature_turn_to_face_angle(creature, lair_totem_of(creature)->facing) == 0) {
        internal_set_creature_state(creature, CrSt_SLEEPING);
        cctrl->state_turn = LAIR_SLEEP_TURNS;
        creature->movement_flags &= static_cast<u8>(~LAIR_FLIES);
    }
    lair_enemy_check(creature, room);
    return 1;
}

s16 process_sleeping(Thing* creature) {
    Room* room = lair_resting_room(creature);
    if (room == nullptr) {
        creature_set_start_state(creature);
        return 0;
    }
    CreatureControl* cctrl = lair_control(creature);
    const CreatureStats& stats = creature_stats_of(creature);
    const s32 kind = creature->model % CREATURE_KINDS_COUNT;
    creature->movement_flags &= static_cast<u8>(~LAIR_FLIES);
    // An interval of 0 turns healing off and avoids a division by zero. The index spreads the
    // healing of different creatures over different turns.
    const u32 interval = game.sleep_heal_interval;
    if (interval != 0 && (creature->index + game.GameTurn) % interval == 0)
        creature_heal(creature, creature_value_at_level(stats.sleep_heal, cctrl->exp_level));
    creature_set_anger_level(creature, 0, ANGER_LAIR);
    creature_change_anger(creature, stats.sleep_annoyance_change, ANGER_ANNOYANCE);
    if (cctrl->state_turn > 0) cctrl->state_turn--;
    Dungeon* dungeon = lair_owner_has_dungeon(creature->owner) ? dungeon_get(static_cast<u32>(creature->owner)) : nullptr;
    // A chance of 5 in 100 every 64 turns, so one sleeper adds to the tally about once in 1280
    // turns. The random number is drawn only after the turn test passes; another order would shift
    // the game's random sequence.
    if ((creature->index + game.GameTurn) % 64 == 0 && game_random(100) < 5 && dungeon != nullptr)
        dungeon->sleep_tally++;
    // Experience in sleep needs a lair room that touches the kind's slab and a level below the
    // keeper's limit. From level 9 on, it is gained only by a kind with a grow_up_kind.
    if (stats.sleep_exp_slab_kind != 0 && dungeon != nullptr && cctrl->exp_level < dungeon->creature_level_limit[kind] &&
        (cctrl->exp_level < LAIR_TOP_LEVEL || stats.grow_up_kind != 0) &&
        room_touches_slab_kind(room, stats.sleep_exp_slab_kind)) {
        cctrl->exp_points += stats.sleep_exp;
        creature_try_level_up(creature);
    }
    // sleep_until_health counts in 256ths of the maximum: 192 with a maximum of 1000 gives 750.
    // The level is read after any level gained above.
    const s32 wake_health = creature_max_health_at_level(kind, cctrl->exp_level) * stats.sleep_until_health / 256;
    // Both are needed: a creature at full health still sleeps out its 200 turns, and one past them
    // sleeps on until it is healed.
    if (creature->health >= wake_health && cctrl->state_turn == 0) {
        creature_set_start_state(creature);
        return 1;
    }
    // Comes last, so that no later line overwrites the state a fight has set.
    lair_enemy_check(creature, room);
    return 0;
}

// Gives back the flag that sleep took away, for flying kinds only; without it a flyer would wake
// with the flag still cleared.
s16 cleanup_sleeping(Thing* creature) {
    if (creature_stats_of(creature).flying) creature->movement_flags |= LAIR_FLIES;
    return 1;
}
