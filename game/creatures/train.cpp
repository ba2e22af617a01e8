// Training (see train.h).
#include "game/creatures/train.h"

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/research.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"

using namespace room_detail;

namespace {

// Drives a creature's training turn by turn as a small state machine kept in its control record.
// process_starting_training enters the room, clears leftovers and lets training_choose pick the
// first activity. From then on process_training rechecks eligibility, gold and room, takes
// payment, tries a level-up, credits experience and lastly hands movement to training_turn, which
// switches on training_phase. Finished or impossible activities come back to training_choose.
// Several helpers can send the creature to its start state, so callers return soon after using
// them. Sparring links two records to each other, and either side may break the link alone.
constexpr const char* TRAIN_MODULE = "train";
constexpr s32 TRAIN_ANNOUNCE_CANNOT_AFFORD = 89;
constexpr s32 TRAIN_POST_MODEL = 31;
constexpr s32 TRAIN_SLAB_KIND = 24;
constexpr s32 TRAIN_COIN_ELEMENT = 41;
constexpr s32 TRAIN_FAR = 285;  // sparring partners farther apart step closer
constexpr s32 TRAIN_NEAR = 156; // and nearer ones step back

// The usual round is 1 to 5 and back to 1, while 6 stands apart and is entered in pairs. The
// numeric order matters: train_side_taken treats every phase above TRAIN_WALKING as occupying its
// subtile.
enum : u8 {
    TRAIN_WALKING = 1,
    TRAIN_CHOOSING_SIDE = 2,
    TRAIN_GOING_TO_SIDE = 3,
    TRAIN_TURNING = 4,
    TRAIN_SWINGING = 5,
    TRAIN_SPARRING = 6,
};

CreatureControl* train_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The own training room the creature works in and stands in, or null.
Room* train_work_room(const Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    // The work_room comparison makes a second training room of the same owner count as the wrong
    // place, so a trainee that ends up there stops training.
    if (!room_is_of_kind(room, RoK_TRAINING, creature) || room->owner != creature->owner ||
        room->index != train_control(creature)->work_room)
        return nullptr;
    return room;
}

// The experience of one turn in the room, before any modifier.
s32 train_experience(const Thing* creature, const Room* room) {
    // The product is formed in 64 bits so that it cannot overflow before the division. A
    // training_value of 10 at efficiency 128 gives 10 * 256 * 128 / 256 = 1280 points.
    return static_cast<s32>(static_cast<s64>(creature_stats_of(creature).training_value) * 256 * room->efficiency /
                            256);
}

s32 train_step_speed(const Thing* creature) {
    // Walking is capped at 256 per turn however fast the creature is; the approach to a sparring
    // partner uses the uncapped move_speed instead.
    const s32 speed = train_control(creature)->move_speed;
    return speed < 256 ? speed : 256;
}

void train_announce_cannot_afford(const Thing* creature) {
    if (creature->owner == my_player_number) announce_play(TRAIN_ANNOUNCE_CANNOT_AFFORD, 500, 1);
}

// The move target becomes the centre of the subtile on its floor: 0 and the creature reset
// when it would stand in a wall there.
int training_set_move_target(Thing* creature, s32 x, s32 y) {
    CreatureControl* cctrl = train_control(creature);
    MapPosition pos = subtile_centre(x, y);
    pos.z = static_cast<u16>(get_floor_height_at(&pos));
    // The target is stored before the wall test, so after a 0 it still holds the rejected place.
    // The creature has then left training, and callers must not go on to start a swing or a new
    // phase.
    cctrl->move_target = pos;
    if (thing_in_wall_at(creature, &pos)) {
        report_error(TRAIN_MODULE, __LINE__, "Illegal setup to X%d Y%d", static_cast<int>(x),
                     static_cast<int>(y));
        creature_set_start_state(creature);
        return 0;
    }
    return 1;
}

bool train_post_at(s32 x, s32 y, s32 owner) {
    // The guard bounds the walk by the number of things, so a subtile list that loops back on
    // itself cannot hang the game.
    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* t = thing_get(n);
        if (t->thing_class == TCls_Object && t->model == TRAIN_POST_MODEL && t->owner == owner) return true;
        n = t->next_on_subtile;
    }
    return false;
}

// Another trainee of the owner already at a post (state 33, phase above 1) on the subtile.
bool train_side_taken(const Thing* creature, s32 x, s32 y) {
    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* t = thing_get(n);
        // The next index is read before the filters, since each continue would otherwise test the
        // same thing again.
        n = t->next_on_subtile;
        if (t == creature || t->thing_class != TCls_Creature || t->owner != creature->owner ||
            t->active_state != CrSt_TRAINING)
            continue;
        // Sparring trainees count too, as 6 is above 1; one merely walking across the subtile does
        // not block it.
        if (train_control(t)->training_phase > TRAIN_WALKING) return true;
    }
    return false;
}

// The next training: now and then a sparring partner from the room's trainees, else a walk
// to a random point of the room with a swing.
void training_choose(Thing* creature, const Room* room, bool reset_countdown) {
    CreatureControl* cctrl = train_control(creature);
    // training_countdown1 limits how long the creature wanders before it looks for a post. Callers
    // pass false to let the count run on across several walks.
    if (reset_countdown) cctrl->training_countdown1 = 50;
    const u8 chance = creature_stats_of(creature).partner_chance;
    // A larger partner_chance makes pairing rarer and 0 switches it off; the first test also keeps
    // 0 from reaching game_random.
    if (chance > 0 && game_random(chance) == 0) {
        for (u16 n = room->first_room_worker, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* other = thing_get(n);
            CreatureControl* octrl = train_control(other);
            n = octrl->next_room_worker;
            // A list from a saved record may name something other than a trainee in use.
            if (!(other->in_use_flags & TF_IN_USE) || other->thing_class != TCls_Creature) continue;
            if (other == creature || octrl->training_partner != 0) continue;
            // Both records are written at once, whatever the other trainee was doing. Index and
            // creation turn are stored on both sides because train_partner accepts only a link
            // that is mutual and still names the same creature.
            cctrl->training_phase = octrl->training_phase = TRAIN_SPARRING;
            cctrl->training_countdown2 = octrl->training_countdown2 = 75;
            cctrl->training_partner = other->index;
            cctrl->training_partner_turn = other->creation_turn;
            octrl->training_partner = creature->index;
            octrl->training_partner_turn = creature->creation_turn;
            return;
        }
    }
    cctrl->training_phase = TRAIN_WALKING;
    MapPosition pos{};
    // Without a random point the old target stays and the swing still starts. When a point was
    // found but refused, the creature has been reset, hence the early return.
    if (find_random_point_in_room(creature, room, &pos) &&
        !training_set_move_target(creature, pos.x >> 8, pos.y >> 8))
        return;
    if (cctrl->instance_id == 0) instance_set_on_creature(creature, CrInst_MELEE_STRIKE_A, nullptr);
}

// The last post of the room found from a random slab becomes the target.
void training_find_post(Thing* creature, const Room* room) {
    // The random start varies which post wins. The count limits the search to one round of the
    // room, and slab 0 ends it early. Slab 2 * MAP_SLABS + 5 has its centre at subtile (3 * 5 + 1,
    // 3 * 2 + 1) = (16, 7).
    s32 slab = nth_slab(room, static_cast<s32>(game_random(room->slab_count)));
    s32 found = -1;
    for (s32 k = 0; k < room->slab_count && slab != 0; ++k, slab = next_slab_wrapping(room, slab))
        if (train_post_at(3 * (slab % MAP_SLABS) + 1, 3 * (slab / MAP_SLABS) + 1, creature->owner))
            found = slab;
    if (found < 0) {
        training_choose(creature, room, true);
        return;
    }
    training_set_move_target(creature, 3 * (found % MAP_SLABS) + 1, 3 * (found / MAP_SLABS) + 1);
}

void train_lost_way(Thing* creature) {
    report_error(TRAIN_MODULE, __LINE__, "Cannot get where we're going in the training room.");
    creature_set_start_state(creature);
}

// Clears only this creature's side. The other trainee still names it, but its next train_partner
// call finds the link no longer mutual and it chooses anew.
void train_drop_partner(Thing* creature) {
    CreatureControl* cctrl = train_control(creature);
    cctrl->training_partner = 0;
    cctrl->training_partner_turn = 0;
}

// The partner, while it is the same trainee, paired with this one and in the same room.
Thing* train_partner(const Thing* creature, const Room* room) {
    const CreatureControl* cctrl = train_control(creature);
    // The index is range-checked before use, and the creation turn below exposes a slot that has
    // since been reused for another creature.
    if (cctrl->training_partner == 0 || cctrl->training_partner >= THINGS_COUNT) return nullptr;
    Thing* partner = thing_get(cctrl->training_partner);
    if (!(partner->in_use_flags & TF_IN_USE) || partner->thing_class != TCls_Creature ||
        partner->creation_turn != cctrl->training_partner_turn ||
        train_control(partner)->training_partner != creature->index)
        return nullptr;
    const Room* there = get_room_thing_is_in(partner);
    return there == room ? partner : nullptr;
}

void training_spar(Thing* creature, Room* room) {
    CreatureControl* cctrl = train_control(creature);
    Thing* partner = train_partner(creature, room);
    if (partner == nullptr) {
        train_drop_partner(creature);
        training_choose(creature, room, false);
        return;
    }
    // Three bands: from 285 up the creature closes in, below 156 it backs off, and between them it
    // turns and fights. Turns spent on the first two, or on turning, neither run the countdown nor
    // earn the extra experience below.
    const s32 distance = get_combat_distance(creature, partner);
    if (distance >= TRAIN_FAR) {
        if (creature_step_towards(creature, &partner->position, cctrl->move_speed, 0, 0) < 0) {
            report_error(TRAIN_MODULE, __LINE__, "CANNOT NAVIGATE TO TRAINING PARTNER");
            train_drop_partner(creature);
            training_choose(creature, room, false);
        }
        return;
    }
    if (distance < TRAIN_NEAR) {
        creature_back_away(creature, partner, CrSt_TRAINING, 0);
        return;
    }
    if (creature_turn_to_face_position(creature, &partner->position) >= 56) return;
    const s32 countdown = cctrl->training_countdown2 - 1;
    if (countdown > 0) {
        cctrl->training_countdown2 = static_cast<u8>(countdown);
        // Starting from 75, the counts divisible by 8 are 72, 64 and so on down to 8, so at most
        // nine swings; one is skipped while an earlier instance still runs.
        if (cctrl->instance_id == 0 && countdown % 8 == 0)
            instance_set_on_creature(creature, CrInst_MELEE_STRIKE_A, partner);
    } else if (cctrl->instance_id != 0) {
        // Holding the count at 1 brings the next turn back here, so the bout ends only once the
        // running swing is over.
        cctrl->training_countdown2 = 1;
    } else {
        cctrl->training_countdown2 = 0;
        train_drop_partner(creature);
        training_choose(creature, room, false);
    }
    // This comes on top of what process_training credits for the same turn, without the work
    // modifiers and without entering the dungeon's training_points_total.
    cctrl->exp_points += static_cast<u32>(train_experience(creature, room));
}

// The trainee's movement by its phase.
void training_turn(Thing* creature, Room* room) {
    CreatureControl* cctrl = train_control(creature);
    // Position to subtile to slab: x = 4200 gives 4200 >> 8 = 16, and 16 / 3 = 5.
    const s32 sx = (creature->position.x >> 8) / 3, sy = (creature->position.y >> 8) / 3;
    switch (cctrl->training_phase) {
        case TRAIN_WALKING: {
            if (cctrl->instance_id != 0) return;
            const s32 countdown = cctrl->training_countdown1 - 1;
            if (countdown <= 0) {
                training_find_post(creature, room);
                // Set after the search because a found post leaves the count alone. The creature
                // has this many walking turns to arrive before another post is picked.
                cctrl->training_countdown1 = 50;
                return;
            }
            cctrl->training_countdown1 = static_cast<u8>(countdown);
            const s32 step =
                creature_step_towards(creature, &cctrl->move_target, train_step_speed(creature), 0, 0);
            if (step < 0) {
                train_lost_way(creature);
            } else if (step > 0) {
                // Reaching any slab with an own post starts the post routine, even if a random
                // walk led there. Otherwise the wandering continues on the same countdown.
                if (train_post_at(3 * sx + 1, 3 * sy + 1, creature->owner)) {
                    cctrl->training_phase = TRAIN_CHOOSING_SIDE;
                    cctrl->training_countdown1 = 50;
                } else {
                    training_choose(creature, room, false);
                }
            }
            return;
        }
        case TRAIN_CHOOSING_SIDE: {
            // North, east, south, west of the post's slab: the side subtile next to it.
            static constexpr s32 sides[4][4] = {{0, -1, 1, 2}, {1, 0, 0, 1}, {0, 1, 1, 0}, {-1, 0, 2, 1}};
            // The first side that fits wins. For a post slab (5, 2) with centre (16, 7), north
            // gives slab (5, 1) and subtile (16, 5), east gives slab (6, 2) and subtile (18, 7):
            // each two subtiles from the post.
            for (const auto& side : sides) {
                const s32 nx = sx + side[0], ny = sy + side[1];
                if (!slab_is_on_map(nx, ny)) continue;
                const SlabMapEntry* slab = slab_map_entry(nx, ny);
                if (slab->kind != TRAIN_SLAB_KIND || (slab->owner & 7) != creature->owner) continue;
                const s32 x = 3 * nx + side[2], y = 3 * ny + side[3];
                if (train_side_taken(creature, x, y) ||
                    train_post_at(3 * nx + 1, 3 * ny + 1, creature->owner))
                    continue;
                // The post is remembered because the creature will stand on the neighbouring slab,
                // from where sx and sy no longer lead to it.
                cctrl->training_post_x = static_cast<u8>(3 * sx + 1);
                cctrl->training_post_y = static_cast<u8>(3 * sy + 1);
                if (training_set_move_target(creature, x, y)) cctrl->training_phase = TRAIN_GOING_TO_SIDE;
                return;
            }
            training_choose(creature, room, true);
            return;
        }
        case TRAIN_GOING_TO_SIDE: {
            const s32 step =
                creature_step_towards(creature, &cctrl->move_target, train_step_speed(creature), 0, 0);
            if (step < 0) {
                train_lost_way(creature);
            } else if (step > 0) {
                // Checked again on arrival, since another trainee may have settled here during the
                // walk.
                if (train_side_taken(creature, creature->position.x >> 8, creature->position.y >> 8))
                    training_choose(creature, room, true);
                else
                    cctrl->training_phase = TRAIN_TURNING;
            }
            return;
        }
        case TRAIN_TURNING: {
            const MapPosition post = subtile_centre(cctrl->training_post_x, cctrl->training_post_y);
            if (creature_turn_to_face_position(creature, &post) < 56) {
                cctrl->training_phase = TRAIN_SWINGING;
                cctrl->training_countdown2 = 75;
            }
            return;
        }
        case TRAIN_SWINGING: {
            const s32 countdown = cctrl->training_countdown2 - 1;
            // Same ending as in sparring: the count waits at 1 until the last swing finishes, then
            // the creature moves on.
            if (countdown < 1) {
                if (cctrl->instance_id == 0) {
                    cctrl->training_countdown2 = 0;
                    training_choose(creature, room, true);
                } else {
                    cctrl->training_countdown2 = 1;
                }
                return;
            }
            cctrl->training_countdown2 = static_cast<u8>(countdown);
            if (cctrl->instance_id == 0 && countdown % 8 == 0)
                instance_set_on_creature(creature, CrInst_MELEE_STRIKE_A, nullptr);
            return;
        }
        case TRAIN_SPARRING: training_spar(creature, room); return;
        default: training_choose(creature, room, true); return;
    }
}

// Every training pay interval the owner pays the kind's training cost; a payment short of
// gold is reported and the training goes on.
void training_pay(Thing* creature) {
    CreatureControl* cctrl = train_control(creature);
    const u32 before = cctrl->state_turn++;
    const s32 interval = game.training_pay_interval;
    if (interval < 0 || before <= static_cast<u32>(interval)) return;
    // Subtracting the interval rather than zeroing keeps the rhythm. With an interval of 10, the
    // first payment falls on the 12th turn (before = 11) and leaves state_turn at 2, so the next
    // follows 10 turns later.
    cctrl->state_turn -= static_cast<u32>(interval);
    const s32 cost = creature_stats_of(creature).training_cost;
    if (dungeon_take_gold(creature->owner, cost, 1) < 0)
        report_error(TRAIN_MODULE, __LINE__,
                     "CANNOT TAKE MONEY I AM SUPPOSED TO BE ABLE TO AFFORD FROM DUNGEON");
    if (Thing* coin = thing_new_effect_element(&creature->position, TRAIN_COIN_ELEMENT, creature->owner))
        coin->gold_amount = static_cast<u32>(cost);
}

} // namespace

bool creature_can_be_trained(const Thing* creature) {
    const CreatureStats& stats = creature_stats_of(creature);
    if (stats.training_value == 0) return false;
    // Must precede dungeon_get, as an owner without a dungeon has no level limit to look up.
    if (!owner_has_dungeon(creature->owner)) return false;
    const s32 level = train_control(creature)->exp_level;
    if (level >= dungeon_get(static_cast<u32>(creature->owner))
                     ->creature_level_limit[creature->model % CREATURE_KINDS_COUNT])
        return false;
    return level < 9 || stats.grow_up_kind != 0;
}

bool owner_can_afford_training(const Thing* creature) {
    if (!owner_has_dungeon(creature->owner)) return false;
    return dungeon_get(static_cast<u32>(creature->owner))->gold_total >= creature_stats_of(creature).training_cost;
}

s16 process_starting_training(Thing* creature) {
    CreatureControl* cctrl = train_control(creature);
    cctrl->target_room = 0;
    if (creature_can_be_trained(creature)) {
        if (owner_can_afford_training(creature)) {
            Room* room = get_room_thing_is_in(creature);
            // room_add_creature stands last because it changes the room; it runs only when kind
            // and owner already fit.
            if (room_is_of_kind(room, RoK_TRAINING, creature) && room->owner == creature->owner &&
                room_add_creature(creature, room)) {
                internal_set_creature_state(creature, CrSt_TRAINING);
                // The partner's place serves other states too: a new trainee has none.
                train_drop_partner(creature);
                // training_pay counts on state_turn, so a fresh stay starts with a full interval
                // before the first payment.
                cctrl->state_turn = 0;
                training_choose(creature, room, true);
                return 1;
            }
        } else {
            train_announce_cannot_afford(creature);
        }
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_training(Thing* creature) {
    CreatureControl* cctrl = train_control(creature);
    if (!creature_can_be_trained(creature)) {
        creature_set_start_state(creature);
        return 0;
    }
    if (!owner_can_afford_training(creature)) {
        train_announce_cannot_afford(creature);
        creature_set_start_state(creature);
        return 0;
    }
    Room* room = train_work_room(creature);
    if (room == nullptr) {
        creature_set_start_state(creature);
        return 0;
    }
    training_pay(creature);
    // A level-up waits for a running swing to end. It uses up the turn: payment has been taken,
    // but no experience is credited and no movement happens.
    if (cctrl->instance_id == 0 && creature_try_level_up(creature)) {
        if (external_set_creature_state(creature, CrSt_CELEBRATING)) cctrl->state_timer = 50;
        dungeon_get(static_cast<u32>(creature->owner))->training_levels_total++;
        return 1;
    }
    const s32 experience = creature_work_modifiers(creature, train_experience(creature, room));
    cctrl->exp_points += static_cast<u32>(experience);
    dungeon_get(static_cast<u32>(creature->owner))->training_points_total += static_cast<u32>(experience);
    // Last, because the movement may reset the creature to its start state; pay and experience are
    // settled by then.
    training_turn(creature, room);
    return 1;
}
