/*
 * Keeps groups as two-way chains of thing indices in the creatures' control records and walks
 * followers behind the head of the chain. The head has no group_prev, members name it in
 * group_leader, and TF_IN_GROUP marks followers but not the head. Joining, leaving and promotion
 * relink the chain; disbanding and barracks parties are built from them. For marching,
 * group_compute_formation fills slots in the leader's record, and followers then take them one by
 * one as their own handlers run. Walks along the chain are capped, so a damaged one cannot hang
 * the game.
 */
#include "game/creatures/group.h"

#include <algorithm>

#include "game/core/map.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/turning.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"

namespace {

constexpr const char* GROUP_MODULE = "group";
// Chain walks longer than this are taken for a loop.
constexpr s32 GROUP_CHAIN_LIMIT = 200;
// A follower that failed this many steps in a row toward its place leaves the group.
constexpr u8 GROUP_FOLLOW_FAILS = 9;
// Turns between two tries of a follower that failed its last step.
constexpr u32 GROUP_FOLLOW_RETRY = 16;
// Followers without a place keep within this of their leader (map units).
constexpr s32 GROUP_STRAY_DISTANCE = 1280;
// Six subtiles of 256 units; a follower further from its slot than this moves at GROUP_TOP_SPEED
// whatever its leader's speed.
constexpr s32 GROUP_FAST_DISTANCE = 1536;
constexpr s32 GROUP_TOP_SPEED = 256;
constexpr s32 ANNOUNCE_LEAVING = 6;

CreatureControl* group_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The creature a group link names; null for a link to anything else, whose control would
// be the nil record.
Thing* group_link(u16 index) {
    if (index == 0 || index >= THINGS_COUNT) return nullptr;
    Thing* t = thing_get(index);
    return t->thing_class == TCls_Creature && t->control_number != 0 ? t : nullptr;
}

// A creature on its own has 0 in all three fields.
bool group_in_one(const CreatureControl* cctrl) {
    return cctrl->group_next != 0 || cctrl->group_prev != 0 || cctrl->group_leader != 0;
}

// The last member reachable from the creature along group_next.
Thing* group_last_from(Thing* creature) {
    Thing* t = creature;
    for (s32 steps = 0; steps < GROUP_CHAIN_LIMIT; ++steps) {
        Thing* next = group_link(group_cctrl(t)->group_next);
        if (next == nullptr) break;
        t = next;
    }
    return t;
}

// Sets the leader of every member from the creature on.
void group_set_leader_from(Thing* creature, u16 leader) {
    u16 n = creature->index;
    for (s32 steps = 0; n != 0 && steps < GROUP_CHAIN_LIMIT; ++steps) {
        const Thing* member = group_link(n);
        if (member == nullptr) break;
        CreatureControl* cctrl = group_cctrl(member);
        cctrl->group_leader = leader;
        n = cctrl->group_next;
    }
}

// A creature of the same owner and not the same thing.
bool group_can_join(const Thing* creature, const Thing* other) {
    // Going through the index and back rejects things that are no creature or have no control
    // record; their links would otherwise be written into the shared nil record.
    return !thing_is_invalid(other) && creature != other && creature->owner == other->owner &&
           group_link(creature->index) == creature && group_link(other->index) == other;
}

// Steps the follower toward the point at the speed; a step without a route counts as a
// failure, any other result clears the count.
void group_follow_step(Thing* follower, const MapPosition& to, s32 speed) {
    CreatureControl* cctrl = group_cctrl(follower);
    const s32 r = creature_step_towards(follower, &to, speed, 0, 0);
    // The count stops at 255 so that a long run of failures cannot wrap to 0 and look like
    // success.
    if (r < 0)
        cctrl->follow_fail_count = static_cast<u8>(std::min(cctrl->follow_fail_count + 1, 255));
    else
        cctrl->follow_fail_count = 0;
}

// A quarter faster than the leader, so that a straggler catches up: 100 gives 125, while 240 would
// give 300 and is held at 256.
s32 group_brisk_speed(const Thing* leader) {
    return std::min<s32>(group_cctrl(leader)->move_speed * 5 / 4, GROUP_TOP_SPEED);
}

// The room of the kind owned by the creature's owner under the creature, or null.
Room* group_own_room_under(const Thing* creature, s32 kind) {
    Room* room = get_room_at_subtile(creature->position.x >> 8, creature->position.y >> 8);
    if (room == nullptr || room->kind != kind || room->owner != creature->owner) return nullptr;
    return room;
}

} // namespace

// Appends the creature behind the last member of the other's group, or starts a group with the
// other as its head.
int creature_add_to_group(Thing* creature, Thing* other) {
    if (!group_can_join(creature, other)) return 0;
    // Leaving comes before the other's leader is read. If the two were a pair, leaving dissolves
    // it and clears the other's leader, and the branch for a lone creature is then the right one.
    if (group_in_one(group_cctrl(creature))) creature_remove_from_group(creature);
    CreatureControl* octrl = group_cctrl(other);
    CreatureControl* cctrl = group_cctrl(creature);
    if (octrl->group_leader != 0) {
        Thing* last = group_last_from(other);
        group_cctrl(last)->group_next = creature->index;
        cctrl->group_prev = last->index;
        cctrl->group_leader = octrl->group_leader;
    } else {
        octrl->group_leader = other->index;
        octrl->group_next = creature->index;
        octrl->group_prev = 0;
        cctrl->group_prev = other->index;
        cctrl->group_leader = other->index;
    }
    cctrl->group_next = 0;
    creature->in_use_flags |= TF_IN_GROUP;
    return 1;
}

// Puts the creature in front of the other's whole group. If A leads B and C, and D joins through
// C, the chain becomes D, A, B, C and the members all name D as leader.
int creature_add_to_group_as_leader(Thing* creature, Thing* other) {
    if (!group_can_join(creature, other)) return 0;
    // The old leader must be read after this: if the creature led this very group, leaving has
    // already passed the lead to the next member.
    if (group_in_one(group_cctrl(creature))) creature_remove_from_group(creature);
    const u16 old_leader = group_cctrl(other)->group_leader;
    Thing* p = old_leader != 0 ? thing_get(old_leader) : other;
    CreatureControl* cctrl = group_cctrl(creature);
    cctrl->group_next = p->index;
    cctrl->group_prev = 0;
    group_cctrl(p)->group_prev = creature->index;
    // The former head is a follower from now on and gets the flag it lacked; the new head loses it
    // below.
    p->in_use_flags |= TF_IN_GROUP;
    cctrl->group_leader = creature->index;
    group_set_leader_from(p, creature->index);
    creature->in_use_flags = static_cast<u8>(creature->in_use_flags & ~TF_IN_GROUP);
    return 1;
}

int creature_is_group_leader(Thing* creature) {
    const CreatureControl* cctrl = group_cctrl(creature);
    return cctrl->group_leader != 0 && cctrl->group_leader == creature->index ? 1 : 0;
}

// Moves the creature to the front and keeps the others in order: A, B, C with C promoted becomes
// C, A, B. The leader is looked up first because leaving the group clears the link to it.
void creature_make_group_leader(Thing* creature) {
    const CreatureControl* cctrl = group_cctrl(creature);
    if (cctrl->group_leader == 0 || cctrl->group_leader == creature->index) return;
    Thing* leader = thing_get(cctrl->group_leader);
    creature_remove_from_group(creature);
    creature_add_to_group_as_leader(creature, leader);
}

void creature_remove_from_group(Thing* creature) {
    if (group_link(creature->index) != creature) return; // no creature: no group links of its own
    CreatureControl* cctrl = group_cctrl(creature);
    // Links to anything but a creature are dropped, never followed.
    Thing* prev = group_link(cctrl->group_prev);
    Thing* next = group_link(cctrl->group_next);
    // A member behind the head leaves: its neighbours are joined to each other, or the one before
    // it becomes the end of the chain. The leader stays the same.
    if (prev != nullptr) {
        CreatureControl* pctrl = group_cctrl(prev);
        pctrl->group_next = next != nullptr ? cctrl->group_next : 0;
        if (next != nullptr) group_cctrl(next)->group_prev = cctrl->group_prev;
        // A group of one is no group: when B leaves the pair A, B, A loses its leader mark too.
        if (pctrl->group_prev == 0 && pctrl->group_next == 0) pctrl->group_leader = 0;
    } else if (next != nullptr) {
        // The head leaves: the next member takes over, and the members after it must be told of
        // their new leader. If it is alone, its leader is cleared instead.
        CreatureControl* nctrl = group_cctrl(next);
        nctrl->group_prev = 0;
        next->in_use_flags = static_cast<u8>(next->in_use_flags & ~TF_IN_GROUP);
        if (nctrl->group_next != 0)
            group_set_leader_from(next, next->index);
        else
            nctrl->group_leader = 0;
    }
    cctrl->group_next = 0;
    cctrl->group_prev = 0;
    cctrl->group_leader = 0;
    creature->in_use_flags = static_cast<u8>(creature->in_use_flags & ~TF_IN_GROUP);
}

Thing* get_group_leader(Thing* creature) {
    const u16 leader = group_cctrl(creature)->group_leader;
    return leader != 0 ? thing_get(leader) : nullptr;
}

Thing* get_group_last_member(Thing* creature) {
    if (!group_in_one(group_cctrl(creature))) return nullptr;
    return group_last_from(creature);
}

// Gives 0 for a creature outside a group, whatever its own level is.
s32 get_group_highest_level(Thing* creature) {
    Thing* leader = get_group_leader(creature);
    if (leader == nullptr) return 0;
    s32 highest = 0;
    u16 n = leader->index;
    for (s32 steps = 0; n != 0 && steps < GROUP_CHAIN_LIMIT; ++steps) {
        const CreatureControl* cctrl = group_cctrl(thing_get(n));
        highest = std::max<s32>(highest, cctrl->exp_level);
        n = cctrl->group_next;
    }
    return highest;
}

// The leader counts as a member, and a creature outside a group counts as 1. A looped chain gives
// GROUP_CHAIN_LIMIT.
s32 get_group_member_count(Thing* creature) {
    Thing* leader = get_group_leader(creature);
    if (leader == nullptr) return 1;
    s32 count = 0;
    u16 n = leader->index;
    for (; n != 0 && count < GROUP_CHAIN_LIMIT; ++count) n = group_cctrl(thing_get(n))->group_next;
    return count;
}

// Looks for standing places behind the leader and stores them in its record. The number sought
// includes the leader, so on open ground there is one more than followers need, up to
// FORMATION_SLOTS.
void group_compute_formation(Thing* leader) {
    CreatureControl* cctrl = group_cctrl(leader);
    // This also drops the FSF_TAKEN marks of the last round, so the slots can be handed out again.
    for (FormationSlot& slot : cctrl->formation_slots) slot = FormationSlot{0, 0, 0};
    const s32 n = std::min<s32>(get_group_member_count(leader), FORMATION_SLOTS);
    const u32 back = (leader->facing + 1024u) & ANGLE_MASK;
    const u32 side = (leader->facing + ANGLE_FULL_TURN - 512u) & ANGLE_MASK;
    // Sine and cosine are scaled to vectors one subtile (256 units) long, one pointing behind the
    // leader and one to its side; rows and columns below are multiples of them. Cosine is negated
    // for y because a heading of 0 points toward smaller y.
    const s32 bx = (angle_sine(back) * 256) >> 16, by = -((angle_cosine(back) * 256) >> 16);
    const s32 sx = (angle_sine(side) * 256) >> 16, sy = -((angle_cosine(side) * 256) >> 16);
    s32 filled = 0;
    auto try_point = [&](s32 row, s32 column) {
        if (filled >= n) return;
        const s32 x = leader->position.x + row * bx + column * sx;
        const s32 y = leader->position.y + row * by + column * sy;
        const s32 slab_x = x / SLAB_UNITS, slab_y = y / SLAB_UNITS;
        // Points off the map or on its outermost slabs are dropped. The test uses the signed
        // values, since a negative one would become a large position once cut to 16 bits.
        if (x < 0 || y < 0 || slab_x < 1 || slab_x > 84 || slab_y < 1 || slab_y > 84) return;
        MapPosition at{static_cast<u16>(x), static_cast<u16>(y), 0};
        // The wall test needs a real height, so the point is first put on the floor there.
        at.z = static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(leader, &at), 0, 0xFFFF));
        if (thing_in_wall_at(leader, &at)) return;
        cctrl->formation_slots[filled++] = FormationSlot{static_cast<u8>(x >> 8), static_cast<u8>(y >> 8), FSF_VALID};
    };
    // Rows two subtiles apart with three places each come first: four members get three in row 2
    // and one in row 4. The odd rows, with two places each, are used when walls took too many of
    // these.
    for (s32 row = 2; row <= 2 * n && filled < n; row += 2)
        for (s32 column = -2; column <= 2; column += 2) try_point(row, column);
    for (s32 row = 1; row <= 2 * n && filled < n; row += 2)
        for (s32 column = -1; column <= 1; column += 2) try_point(row, column);
}

// Makes a member do what suits its leader's state: march behind it, go to the room it works in, or
// carry on as before when the state asks for neither.
void party_member_follow_leader(Thing* creature) {
    Thing* leader = get_group_leader(creature);
    if (leader == nullptr) {
        creature_set_start_state(creature);
        return;
    }
    const CreatureStateInfo* info = get_creature_state_info(leader);
    const u16 behaviour = info != nullptr ? info->party_behaviour : u16{CrStP_NOTHING};
    if ((leader->in_use_flags & TF_CONTROLLED) || behaviour == CrStP_FOLLOW_LEADER) {
        // Setting the state again while already following would restart it.
        if (creature->active_state != CrSt_FOLLOWING_LEADER)
            external_set_creature_state(creature, CrSt_FOLLOWING_LEADER);
        return;
    }
    if (behaviour != CrStP_JOIN_LEADERS_ROOM) return;
    const u16 room_number = group_cctrl(leader)->work_room;
    const CreatureControl* cctrl = group_cctrl(creature);
    // Nothing to do when the leader has no room, or the member already works there or is on its
    // way; sending it again would break off that walk.
    if (room_number == 0 || cctrl->work_room == room_number || cctrl->target_room == room_number) return;
    cleanup_creature_state(creature);
    creature_send_to_room(creature, room_get(room_number));
}

s16 following_leader_process(Thing* creature) {
    CreatureControl* cctrl = group_cctrl(creature);
    Thing* leader = get_group_leader(creature);
    // The head names itself as leader and must not try to follow itself.
    if (leader == nullptr || leader == creature) {
        creature_set_start_state(creature);
        return 1;
    }
    if (cctrl->state_flags & CSF_ANGRY_JOB) {
        creature_remove_from_group(creature);
        creature_set_start_state(creature);
        return 1;
    }
    CreatureControl* lctrl = group_cctrl(leader);
    // Slots belong to nobody in particular: whichever follower is handled first takes the first
    // free one, so a follower's place can change from round to round.
    const s32 n = std::min<s32>(get_group_member_count(leader), FORMATION_SLOTS);
    FormationSlot* slot = nullptr;
    for (s32 i = 0; i < n; ++i) {
        FormationSlot& s = lctrl->formation_slots[i];
        if ((s.flags & FSF_VALID) && !(s.flags & FSF_TAKEN)) {
            slot = &s;
            break;
        }
    }
    if (slot != nullptr) {
        slot->flags |= FSF_TAKEN;
        // The follower keeps its state for now; its next call finds no leader and puts it in the
        // start state.
        if (cctrl->follow_fail_count >= GROUP_FOLLOW_FAILS) {
            creature_remove_from_group(creature);
            return 0;
        }
        // After a failed step it stands still for a while: a try on turn 100 is repeated on turn
        // 116 at the earliest. This spares a route search in each turn.
        if (cctrl->follow_fail_count > 0 && game.GameTurn - cctrl->follow_try_turn < GROUP_FOLLOW_RETRY) return 0;
        cctrl->follow_try_turn = game.GameTurn;
        const MapPosition aim{static_cast<u16>(slot->x * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                              static_cast<u16>(slot->y * SUBTILE_UNITS + SUBTILE_UNITS / 2), creature->position.z};
        // The further it lags, the faster it goes: the leader's own speed within one subtile, a
        // quarter more up to six subtiles, top speed beyond. On the exact spot it just turns to
        // the leader.
        const s32 d = get_chessboard_distance(&creature->position, &aim);
        if (d <= 0) {
            creature_turn_to_face_position(creature, &leader->position);
            cctrl->follow_fail_count = 0;
        } else if (d <= SUBTILE_UNITS) {
            group_follow_step(creature, aim, lctrl->move_speed);
        } else if (d <= GROUP_FAST_DISTANCE) {
            group_follow_step(creature, aim, group_brisk_speed(leader));
        } else {
            group_follow_step(creature, aim, GROUP_TOP_SPEED);
        }
        return 0;
    }
    // Without a slot it stays where it is until the leader is more than five subtiles away.
    if (get_chessboard_distance(&creature->position, &leader->position) > GROUP_STRAY_DISTANCE)
        group_follow_step(creature, leader->position, group_brisk_speed(leader));
    return 0;
}

// Takes members off from the end, so no leader has to be rewritten on the way. Removing the second
// member also clears the head's marks, which is why the walk can stop at the head.
void disband_group(Thing* creature) {
    Thing* t = get_group_last_member(creature);
    for (s32 steps = 0; t != nullptr; ++steps) {
        if (steps > GROUP_CHAIN_LIMIT) {
            report_error(GROUP_MODULE, __LINE__, "INFINATE LOOP IN DISPAND GROUP");
            return;
        }
        // Must be read before the removal, which sets the link to 0.
        const u16 prev = group_cctrl(t)->group_prev;
        if (prev == 0) return;
        creature_remove_from_group(t);
        t = group_link(prev);
    }
}

// Sends the members behind the head to a portal from last to first, with the given creature left
// for the end. Those that find no way get their start state. The chain is not unlinked, and the
// result speaks for the given creature alone.
int group_leave_dungeon(Thing* creature) {
    if (!group_in_one(group_cctrl(creature))) {
        creature_set_start_state(creature);
        return 0;
    }
    Thing* t = get_group_last_member(creature);
    for (s32 steps = 0; t != nullptr; ++steps) {
        if (steps > GROUP_CHAIN_LIMIT) {
            report_error(GROUP_MODULE, __LINE__, "INFINATE LOOP IN DISPAND GROUP");
            return 0;
        }
        const u16 prev = group_cctrl(t)->group_prev;
        if (prev == 0) break;
        if (t != creature && !creature_leave_through_portal(t)) creature_set_start_state(t);
        t = thing_get(prev);
    }
    if (creature_leave_through_portal(creature)) return 1;
    creature_set_start_state(creature);
    return 0;
}

int creature_leave_through_portal(Thing* creature) {
    Room* room = find_nearest_room_for_thing(creature, creature->owner, RoK_ENTRANCE, 0);
    if (room == nullptr) return 0;
    // The state is changed before the walk is known to work, so after a 0 the caller has to give
    // the creature another; both callers in group_leave_dungeon use the start state.
    internal_set_creature_state(creature, CrSt_LEAVING_THROUGH_PORTAL);
    if (!creature_move_to_room(creature, room, 0)) return 0;
    creature->continue_state = CrSt_LEAVING_THROUGH_PORTAL;
    if (creature->owner == my_player_number) announce_play(ANNOUNCE_LEAVING, 500, 1);
    return 1;
}

// Gathers the workers of the barracks under the creature into one group with it at the head. It
// gives 1 even when no one else is there.
int creature_form_barracks_party(Thing* creature) {
    if (creature->thing_class != TCls_Creature) {
        report_error(GROUP_MODULE, __LINE__, "INVALID BARRACK PARTY CLASS");
        return 0;
    }
    Room* room = group_own_room_under(creature, RoK_BARRACKS);
    if (room == nullptr) return 0;
    bool led = false;
    u16 n = room->first_room_worker;
    for (s32 steps = 0; n != 0 && steps < CREATURE_CONTROLS_COUNT; ++steps) {
        Thing* worker = thing_get(n);
        n = group_cctrl(worker)->next_room_worker;
        if (worker == creature) continue;
        if (!led) {
            // The first worker that can be joined brings its whole present group along; the
            // remaining ones are added singly and leave their old groups. If this fails, the next
            // worker is tried in the same way.
            led = creature_add_to_group_as_leader(creature, worker) != 0;
        } else {
            creature_add_to_group(worker, creature);
        }
    }
    return 1;
}

s16 arriving_at_barracks_process(Thing* creature) {
    CreatureControl* cctrl = group_cctrl(creature);
    cctrl->target_room = 0;
    Room* room = group_own_room_under(creature, RoK_BARRACKS);
    // The state changes just when the room takes the creature in; a full or foreign room sends it
    // back to its start state.
    if (room != nullptr && room_add_creature(creature, room)) {
        internal_set_creature_state(creature, CrSt_IN_BARRACKS);
        return 1;
    }
    room_remove_creature(creature);
    creature_set_start_state(creature);
    return 0;
}

s16 in_barracks_process(Thing* creature) {
    const CreatureControl* cctrl = group_cctrl(creature);
    Room* room = group_own_room_under(creature, RoK_BARRACKS);
    // Also fails when a different barracks now stands here, because work_room still names the one
    // it joined.
    if (room != nullptr && room->index == cctrl->work_room) {
        // If no move could be set up the creature stays in this state and tries again on its next
        // call.
        if (creature_move_within_room(creature, room)) creature->continue_state = CrSt_IN_BARRACKS;
        return 1;
    }
    room_remove_creature(creature);
    creature_set_start_state(creature);
    return 0;
}
