// The temple: prayer, the sacrifices and their rules, and what the altar pool absorbs.
#include "game/creatures/temple.h"

#include <initializer_list>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/food.h"
#include "game/creatures/instance.h"
#include "game/creatures/research.h"
#include "game/creatures/room_jobs.h"
#include "game/creatures/workshop.h"
#include "game/fabric/effect.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"

namespace {

// Carries a creature through prayer and through death on the altar pool, and turns sacrifices into
// rewards or punishments for the dungeon owning the slab. Prayer runs from process_starting_prayer
// to process_praying, which alternates walks and a praying animation by the counter state_turn. A
// victim sinks, spins, is booked in the dungeon's sacrificed_count and sacrificed_levels, and is
// killed; sacrifice_rules then decides the result. Those two tables are the memory between
// sacrifices: the rules read them through TempleTally and clear the kinds they use up. Booking has
// to come before the rules, which expect the newest victim to be counted already.
constexpr const char* TEMPLE_MODULE = "temple";

// Both ends belong to the pool: subtile_is_altar accepts 294 and 302 themselves, nine cube kinds
// in all.
constexpr s32 TEMPLE_ALTAR_CUBE_FIRST = 294;
constexpr s32 TEMPLE_ALTAR_CUBE_LAST = 302;
constexpr s32 TEMPLE_ANNOUNCE_FULL = 31;
constexpr s32 TEMPLE_ANNOUNCE_CHICKEN = 69;
constexpr s32 TEMPLE_ANNOUNCE_GOLD_LOST = 70;
constexpr s32 TEMPLE_SPELL_DISEASE = 26;
constexpr s32 TEMPLE_SPELL_CHICKEN = 27;
// The prayer: walking about until 120, praying until 170, then again.
constexpr u32 TEMPLE_WALK_TURNS = 120;
constexpr u32 TEMPLE_PRAY_END = 170;
// The sacrifice: 48 turns of spinning by 256 a turn, and as many of rising.
constexpr u16 TEMPLE_SACRIFICE_TURNS = 48;
// Facings run from 0 to 2047, so a step of 256 is an eighth of a circle and the creature comes
// round once in 8 turns.
constexpr s32 TEMPLE_SPIN = 256;
constexpr s32 TEMPLE_EFFECT_SINK = 35;
constexpr s32 TEMPLE_EFFECT_RISE = 4;

// The creature kinds the sacrifice rules name.
enum : s32 {
    // These numbers index sacrificed_count and sacrificed_levels and are compared with the
    // victim's model, so they must stay equal to the creature kind numbers.
    SAC_HORNY = 14,
    // No case of sacrifice_rules names this kind; temple_absorb_object uses its slot to count gold
    // thrown into the pool.
    SAC_SKELETON = 15,
    SAC_TROLL = 16,
    SAC_FLY = 19,
    SAC_DARK_MISTRESS = 20,
    SAC_SORCEROR = 21,
    SAC_BILE_DEMON = 22,
    SAC_IMP = 23,
    SAC_BUG = 24,
    SAC_VAMPIRE = 25,
    SAC_SPIDER = 26,
    SAC_GHOST = 28,
};

CreatureControl* temple_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

Dungeon* temple_dungeon(s32 player) {
    // A player number outside the dungeon table gives null instead of a bad index, so a caller has
    // to test the result unless the number was checked before.
    return player >= 0 && player < DUNGEONS_COUNT ? dungeon_get(u32(player)) : nullptr;
}

// The temple the creature works in, when it still is one.
Room* temple_work_room(const Thing* creature) {
    const u16 number = temple_cctrl(creature)->work_room;
    if (number == 0) return nullptr;
    Room* room = room_get(number);
    // The creature can still hold the number of a room record that is no longer in use or now
    // serves another kind of room, so both are checked before the record is trusted as a temple.
    if (!(room->room_flags & RoF_IN_USE) || room->kind != RoK_TEMPLE) return nullptr;
    return room;
}

bool temple_subtile_open(s32 x, s32 y) {
    // The range test stands first so that map_element_at is not asked for a subtile off the map.
    // Coordinate 255 already counts as outside.
    return x >= 0 && y >= 0 && x < 255 && y < 255 && !(map_element_at(x, y)->flags & MAPFL_SOLID);
}

// The first open subtile of the slab from the drawn one on, cycling through its nine.
bool temple_open_subtile_of_slab(s32 sx, s32 sy, s32 first, s32* out_x, s32* out_y) {
    for (s32 k = 0; k < 9; ++k) {
        // Subtiles are numbered row by row, s % 3 giving the column and s / 3 the row. With first
        // = 7 the order is 7, 8, 0, 1 and so on, and subtile 7 is the middle one of the bottom
        // row.
        const s32 s = (first + k) % 9;
        const s32 x = 3 * sx + s % 3, y = 3 * sy + s / 3;
        if (temple_subtile_open(x, y)) {
            *out_x = x;
            *out_y = y;
            return true;
        }
    }
    return false;
}

// A neighbouring slab of the same room whose corner subtile is not of the altar pool.
bool temple_slab_usable(const Room* room, s32 sx, s32 sy) {
    // Neighbour slabs are computed by adding a side step, so at the map edge they can lie outside;
    // this must be ruled out before the room lookup.
    if (!slab_is_on_map(sx, sy)) return false;
    const Room* there = get_room_at_subtile(3 * sx + 1, 3 * sy + 1);
    return there == room && !subtile_is_altar(3 * sx, 3 * sy);
}

// The next point of the prayer walk in the temple, or false when there is none this turn.
bool temple_pick_point(Thing* creature, const Room* room, s32* out_x, s32* out_y) {
    // Drawn once before the branches, this first subtile serves whichever slabs are tried. Moving
    // the draw into a branch would change how many numbers a call takes from game_random.
    const s32 first = s32(game_random(9));
    const s32 sx = thing_stl_x(creature) / 3, sy = thing_stl_y(creature) / 3;
    s32 x = 0, y = 0;
    bool found = false;
    // A temple of one slab has no neighbour to walk to, so the creature only changes its place
    // within the slab it stands on.
    if (room->slab_count <= 1) {
        found = temple_open_subtile_of_slab(sx, sy, first, &x, &y);
    } else {
        bool usable[4];
        // The flags follow the order of map_sides, which the enum below names; the two orders have
        // to agree or the facing tests would pick the wrong side.
        for (int d = 0; d < 4; ++d) usable[d] = temple_slab_usable(room, sx + map_sides[d][0], sy + map_sides[d][1]);
        enum { N = 0, E = 1, S = 2, W = 3 };
        const s32 facing = creature->facing;
        int start;
        // The start side favours walking on over turning back. With north and south both usable,
        // facings 512 to 1535 start south and the rest north: 600 + 512 = 1112, which is at least
        // 1024, gives south. With north but no south it is north if east is usable, else west.
        if (usable[N]) {
            if (usable[S])
                start = (facing + 512) % 2048 >= 1024 ? S : N;
            else
                start = usable[E] ? N : W;
        } else if (usable[E]) {
            // Without north, east is the first choice unless west is usable too and the creature
            // faces the western half, 1024 to 2047.
            start = usable[W] && facing % 2048 >= 1024 ? W : E;
        } else {
            // Neither north nor east is usable here, so the search runs south, then west. If those
            // fail as well, nothing is found and the caller tries again on a later turn.
            start = S;
        }
        for (int k = 0; k < 4 && !found; ++k) {
            // The sides are tried in turn from the start one, wrapping from west to north, so a
            // usable slab with no open subtile passes the search on to the next side.
            const int d = (start + k) % 4;
            if (usable[d]) found = temple_open_subtile_of_slab(sx + map_sides[d][0], sy + map_sides[d][1], first, &x, &y);
        }
    }
    if (!found) return false;
    // Positions are in 256ths of a subtile, and adding 128 aims at its centre: subtile 10 becomes
    // 2688. The height is left as the creature has it.
    const MapPosition at{u16(x * 256 + 128), u16(y * 256 + 128), creature->position.z};
    // An open subtile can still be too tight for the creature's body, so the exact spot is tested
    // too. A refusal gives up for this turn instead of trying another subtile.
    if (thing_in_wall_at(creature, &at)) return false;
    *out_x = x;
    *out_y = y;
    return true;
}

// The prayer's walking and praying, when no instance runs.
void temple_prayer_movement(Thing* creature, const Room* room) {
    CreatureControl* cctrl = temple_cctrl(creature);
    // A running instance, such as the praying animation itself, must finish first; a new walk or
    // animation would cut into it.
    if (cctrl->instance_id != CrInst_NONE) return;
    // prayer_work_turn has already raised state_turn this turn, so a fresh stay arrives here with
    // 1. Values up to 120 walk, 121 to 169 pray, and 170 or more starts the cycle again from 0.
    if (cctrl->state_turn <= TEMPLE_WALK_TURNS) {
        s32 x, y;
        if (!temple_pick_point(creature, room, &x, &y)) return;
        // The walk takes the creature out of the praying state, and continue_state brings it back
        // when the walk ends.
        if (creature_move_to_subtile(creature, x, y, 0))
            creature->continue_state = CrSt_PRAYING;
        else
            report_error(TEMPLE_MODULE, __LINE__, "THIS SHOULD NOT HAPPEN");
    } else if (cctrl->state_turn < TEMPLE_PRAY_END) {
        instance_set_on_creature(creature, CrInst_ANIMATE_11, nullptr);
    } else {
        cctrl->state_turn = 0;
    }
}

// ---- The sacrifice rules ---------------------------------------------------------------------

struct TempleTally {
    // The tally is a view of the dungeon, not a copy: clear is const yet writes through this
    // pointer, and later count calls see the change.
    Dungeon* dungeon;
    s32 count(s32 kind) const { return dungeon->sacrificed_count[kind]; }
    void clear(s32 kind) const {
        dungeon->sacrificed_count[kind] = 0;
        dungeon->sacrificed_levels[kind] = 0;
    }
    // The level sum of the kind over its count (0 without any).
    s32 level_of(s32 kind) const {
        // Each victim was booked with exp_level + 1, so the result is one above the average
        // exp_level, rounded down. Two victims of exp_level 3 and 4 give (4 + 5) / 2 = 4.
        const s32 n = count(kind);
        return n > 0 ? dungeon->sacrificed_levels[kind] / n : 0;
    }
};

// A creature of the kind rises from the altar for the receiver at the level the used kinds
// give (their level sums over their counts), and those kinds are used up.
void temple_make_creature(const TempleTally& tally, s32 kind, std::initializer_list<s32> used, s32 receiver,
                          const MapPosition* at) {
    // The sums have to be taken before the kinds are cleared. A fly of exp_level 2 and two spiders
    // of exp_level 4 are booked as 3 and 10, so the new creature gets level 13 / 3 = 4.
    s32 levels = 0, count = 0;
    for (s32 k : used) {
        levels += tally.dungeon->sacrificed_levels[k];
        count += tally.count(k);
    }
    const s32 level = count > 0 ? levels / count : 0;
    // The kinds are used up before the creature is made, so they are spent even when the creation
    // fails.
    for (s32 k : used) tally.clear(k);
    Thing* made = thing_new_creature(at, kind, receiver);
    if (thing_is_invalid(made)) {
        report_error(TEMPLE_MODULE, __LINE__, "COULD NOT CREATE CREATURE");
        return;
    }
    creature_set_level_full_health(made, level);
    initialise_creature_state(made, CrSt_RISING_FROM_ALTAR);
    made->movement_flags |= TMV_NOT_MOVED;
    CreatureControl* cctrl = temple_cctrl(made);
    // Zero tells process_rising_from_altar that the rise has not begun, which makes its first call
    // show the effect.
    cctrl->sacrifice_countdown = 0;
    cctrl->sacrifice_limit = TEMPLE_SACRIFICE_TURNS;
}

// Every creature of the receiver's creature list becomes angry.
void temple_anger_dungeon(s32 receiver) {
    // No null test is needed here because sacrifice_rules, which calls this, has already found the
    // receiver's dungeon.
    const Dungeon* dungeon = temple_dungeon(receiver);
    u16 n = dungeon->creature_list;
    // The guard ends the walk after THINGS_COUNT steps, so a list linked into a ring cannot hang
    // the game.
    for (u32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        // The next link is read before the anger changes, so the walk does not depend on what that
        // call does to the creature.
        n = temple_cctrl(t)->next_creature;
        creature_set_anger_level(t, creature_stats_of(t).anger_threshold, ANGER_ANNOYANCE);
    }
}

// The horned one from a mistress, a bile demon and a troll, when all three were given.
s32 temple_horny_rule(const TempleTally& tally, s32 receiver, const MapPosition* at) {
    // The order in which the three were given does not matter, as each of their cases ends here.
    // Until the set is complete the counts stay and the sacrifice is merely noted.
    if (tally.count(SAC_DARK_MISTRESS) > 0 && tally.count(SAC_BILE_DEMON) > 0 && tally.count(SAC_TROLL) > 0) {
        temple_make_creature(tally, SAC_HORNY, {SAC_DARK_MISTRESS, SAC_BILE_DEMON, SAC_TROLL}, receiver, at);
        return 2;
    }
    return 1;
}

// The result of a sacrifice of the kind for the receiver's dungeon, whose counts already hold
// it: -1 a punishment foretold, 0 nothing, 1 noted, 2 a reward, 3 a punishment.
s32 sacrifice_rules(s32 kind, s32 receiver, const MapPosition* at) {
    Dungeon* dungeon = temple_dungeon(receiver);
    if (dungeon == nullptr) return 0;
    const TempleTally tally{dungeon};
    switch (kind) {
        case SAC_FLY:
            // Two of a kind are tested before the pair with a spider, and only the flies are
            // cleared. A pair forms as soon as it can: a spider given first is noted, and the fly
            // that follows makes the sorceror at once.
            if (tally.count(SAC_FLY) >= 2) {
                complete_current_research(receiver);
                tally.clear(SAC_FLY);
                return 2;
            }
            if (tally.count(SAC_FLY) > 0 && tally.count(SAC_SPIDER) > 0) {
                temple_make_creature(tally, SAC_SORCEROR, {SAC_FLY, SAC_SPIDER}, receiver, at);
                return 2;
            }
            return 1;
        case SAC_BUG:
            // Bugs follow the pattern of the flies, with manufacture in place of research and the
            // mistress as the creature made with a spider.
            if (tally.count(SAC_BUG) >= 2) {
                complete_current_manufacture(receiver);
                tally.clear(SAC_BUG);
                return 2;
            }
            if (tally.count(SAC_BUG) > 0 && tally.count(SAC_SPIDER) > 0) {
                temple_make_creature(tally, SAC_DARK_MISTRESS, {SAC_BUG, SAC_SPIDER}, receiver, at);
                return 2;
            }
            return 1;
        case SAC_SPIDER:
            // Three spiders in a row reach this, since a fly or bug given between them would have
            // used the waiting spiders up.
            if (tally.count(SAC_SPIDER) >= 3) {
                temple_make_creature(tally, SAC_BILE_DEMON, {SAC_SPIDER}, receiver, at);
                return 2;
            }
            // When both a fly and a bug are waiting, the fly wins and the bug stays counted for a
            // later spider.
            if (tally.count(SAC_FLY) > 0) {
                temple_make_creature(tally, SAC_SORCEROR, {SAC_FLY, SAC_SPIDER}, receiver, at);
                return 2;
            }
            if (tally.count(SAC_BUG) > 0) {
                temple_make_creature(tally, SAC_DARK_MISTRESS, {SAC_BUG, SAC_SPIDER}, receiver, at);
                return 2;
            }
            return 1;
        case SAC_BILE_DEMON:
            // The second bile demon brings the punishment before the horned one's rule is looked
            // at. A mistress or troll already given stays counted.
            if (tally.count(SAC_BILE_DEMON) >= 2) {
                // The spell's level comes from the sums, so it must be read before the clear
                // below.
                spell_apply_to_players_creatures(receiver, TEMPLE_SPELL_CHICKEN, tally.level_of(SAC_BILE_DEMON));
                tally.clear(SAC_BILE_DEMON);
                return 3;
            }
            return temple_horny_rule(tally, receiver, at);
        case SAC_TROLL:
        case SAC_DARK_MISTRESS: return temple_horny_rule(tally, receiver, at);
        case SAC_HORNY:
            temple_anger_dungeon(receiver);
            tally.clear(SAC_HORNY);
            return 3;
        case SAC_VAMPIRE:
            // The first vampire only brings the warning and stays counted; the second brings the
            // disease.
            if (tally.count(SAC_VAMPIRE) >= 2) {
                spell_apply_to_players_creatures(receiver, TEMPLE_SPELL_DISEASE, tally.level_of(SAC_VAMPIRE));
                tally.clear(SAC_VAMPIRE);
                return 3;
            }
            return -1;
        case SAC_GHOST:
            kill_player_chickens(receiver);
            tally.clear(SAC_GHOST);
            return 3;
        case SAC_IMP: return 1;
        default: return 0;
    }
}

// The announcement of a sacrifice's result, or 0 for a result that has none.
s32 temple_result_announcement(s32 result) {
    // Each result of sacrifice_rules has an announcement here, so 0 means a value the rules do not
    // give, and process_being_sacrificed reports it as an error.
    switch (result) {
        case -1: return 68;
        case 0: return 67;
        case 1: return 65;
        case 2: return 66;
        case 3: return 69;
        default: return 0;
    }
}

s32 temple_slab_owner_at(const Thing* thing) {
    // The low three bits of the slab's owner field hold the player number. This is the owner of
    // the ground, who may differ from the owner of the thing on it.
    return slab_map_entry(thing_stl_x(thing) / 3, thing_stl_y(thing) / 3)->owner & 7;
}

} // namespace

int subtile_is_altar(s32 stl_x, s32 stl_y) {
    const s32 cube = get_top_cube_at(stl_x, stl_y);
    return cube >= TEMPLE_ALTAR_CUBE_FIRST && cube <= TEMPLE_ALTAR_CUBE_LAST ? 1 : 0;
}

void temple_cure_creature(Thing* creature) {
    CreatureControl* cctrl = temple_cctrl(creature);
    if (cctrl->state_flags & CSF_DISEASED) spell_terminate_on_thing(creature, TEMPLE_SPELL_DISEASE);
    if (cctrl->state_flags & CSF_CHICKEN) spell_terminate_on_thing(creature, TEMPLE_SPELL_CHICKEN);
    // The stamp is renewed on each call, cured or not, so it holds the latest turn of prayer and
    // not the arrival.
    cctrl->last_temple_visit = game.GameTurn;
}

void thing_set_tint(Thing* thing, s32 colour, s32 mode) {
    thing->tint_colour = u8(colour);
    // The mode is shifted into bits 2 and 3 and the other draw flags are kept. Mode 2 gives 0x08;
    // a mode above 3 loses its higher bits, so 5 acts as 1.
    thing->draw_flags = u8((thing->draw_flags & ~0x0C) | ((mode << 2) & 0x0C));
}

s16 process_starting_prayer(Thing* creature) {
    CreatureControl* cctrl = temple_cctrl(creature);
    cctrl->target_room = 0;
    Room* room = get_room_thing_is_in(creature);
    // The creature may have ended up elsewhere by the time it arrives, so the room under its feet
    // is examined and must be a temple of its own side.
    if (room != nullptr && room->kind == RoK_TEMPLE && room->owner == creature->owner) {
        if (room_add_creature(creature, room)) {
            internal_set_creature_state(creature, CrSt_PRAYING);
            // This count is taken back by cleanup_praying, so it belongs on the path where the
            // creature has entered the praying state; counting a refused creature would leave the
            // tally too high.
            dungeon_count_creature_at_temple(creature);
            cctrl->state_turn = 0;
            return 1;
        }
        if (room->owner == my_player_number) announce_play(TEMPLE_ANNOUNCE_FULL, 0, 1);
    }
    room_remove_creature(creature);
    creature_set_start_state(creature);
    return 0;
}

s16 process_praying(Thing* creature) {
    Room* room = temple_work_room(creature);
    // A temple that is sold, captured or walked out of ends the prayer: the room must still exist,
    // have the creature's owner and be the one it stands in.
    if (room == nullptr || room->owner != creature->owner || get_room_thing_is_in(creature) != room) {
        creature_set_start_state(creature);
        return 0;
    }
    // A result of 1 means the creature was already given a new state, and a prayer walk started
    // now would override it.
    if (prayer_work_turn(creature) == 0) temple_prayer_movement(creature, room);
    return 1;
}

s16 prayer_work_turn(Thing* creature) {
    // The test is repeated here because this routine also runs on its own during the walks, when
    // process_praying has not checked the room.
    if (temple_work_room(creature) == nullptr) {
        creature_set_start_state(creature);
        return 1;
    }
    creature_change_anger(creature, creature_work_modifiers(creature, creature_stats_of(creature).temple_anger),
                          ANGER_ANNOYANCE);
    temple_cure_creature(creature);
    // Counting here, not in process_praying, lets the turns spent walking count towards the cycle
    // as well.
    temple_cctrl(creature)->state_turn++;
    return 0;
}

s16 cleanup_praying(Thing* creature) {
    if (Dungeon* dungeon = temple_dungeon(creature->owner)) {
        u8& count = dungeon->kind_in_temple_count[creature->model % CREATURE_KINDS_COUNT];
        // Taking one from zero would wrap the byte to 255, so a missing count is reported and left
        // at zero.
        if (count == 0)
            report_error(TEMPLE_MODULE, __LINE__, "No creature of kind %d counted at the temple", creature->model);
        else
            count = u8(count - 1);
    }
    return cleanup_leave_room_worker(creature);
}

s16 process_sinking_into_altar(Thing* creature) {
    // A flier must lose this flag to come down, since the state goes on only when the creature
    // stands on the floor.
    creature->movement_flags = u8(creature->movement_flags & ~TMV_FLYING);
    const s32 x = thing_stl_x(creature), y = thing_stl_y(creature);
    // This is the middle subtile of the slab: x of 99, 100 or 101 all give 100.
    const s32 cx = 3 * (x / 3) + 1, cy = 3 * (y / 3) + 1;
    MapPosition target{u16(cx * 256 + 128), u16(cy * 256 + 128), creature->position.z};
    if (!subtile_is_altar(cx, cy)) {
        creature_set_start_state(creature);
        return 0;
    }
    CreatureControl* cctrl = temple_cctrl(creature);
    // Sinking has two conditions, the centre reached and the floor touched, and the state repeats
    // until both hold in the same turn.
    if (creature_step_towards(creature, &target, cctrl->move_speed, 0, 0) != 1) return 1;
    const s32 floor = get_thing_floor_height_at(creature, &creature->position);
    if (creature->position.z != floor) return 1;
    cctrl->sacrifice_countdown = TEMPLE_SACRIFICE_TURNS;
    cctrl->sacrifice_limit = TEMPLE_SACRIFICE_TURNS;
    creature->movement_flags |= TMV_NOT_MOVED;
    internal_set_creature_state(creature, CrSt_BEING_SACRIFICED);
    // The gold is wiped before the creature is killed, so it is lost with the victim.
    creature->gold_carried = 0;
    create_effect(&creature->position, TEMPLE_EFFECT_SINK, temple_slab_owner_at(creature));
    return 1;
}

s16 process_being_sacrificed(Thing* creature) {
    CreatureControl* cctrl = temple_cctrl(creature);
    // Testing before the subtraction keeps a zero from wrapping. From 48 the creature spins for 47
    // calls, and the 48th brings the countdown to 0 and the sacrifice.
    if (cctrl->sacrifice_countdown > 0) cctrl->sacrifice_countdown = u16(cctrl->sacrifice_countdown - 1);
    if (cctrl->sacrifice_countdown > 0) {
        creature->facing = u16((creature->facing + TEMPLE_SPIN) % 2048);
        creature->movement_flags = u8(creature->movement_flags & ~TMV_FLYING);
        return 1;
    }
    const s32 receiver = temple_slab_owner_at(creature);
    const s32 kind = creature->model % CREATURE_KINDS_COUNT;
    // Ground of the neutral player has no dungeon to book the victim in. The creature still dies,
    // but no rule runs.
    Dungeon* dungeon = receiver < game.neutral_player_number ? temple_dungeon(receiver) : nullptr;
    if (dungeon == nullptr) {
        report_error(TEMPLE_MODULE, __LINE__, "HOW CAN YOU SACRIFICE A NEUTRAL CREATURE?");
    } else {
        dungeon->sacrificed_count[kind] = u8(dungeon->sacrificed_count[kind] + 1);
        dungeon->sacrificed_levels[kind] = u8(dungeon->sacrificed_levels[kind] + cctrl->exp_level + 1);
        dungeon->sacrifices_total++;
    }
    // Place, kind and receiver are copied before the kill because the rules need them afterwards,
    // when the creature must no longer be read.
    const MapPosition at = creature->position;
    creature_kill(creature, nullptr, -1, 0, 0, 1);
    const s32 result = dungeon != nullptr ? sacrifice_rules(kind, receiver, &at) : 0;
    if (receiver == my_player_number) {
        const s32 announcement = temple_result_announcement(result);
        if (announcement == 0)
            report_error(TEMPLE_MODULE, __LINE__, "INVALID SACRIFICE RETURN");
        else
            announce_play(announcement, 0, 1);
    }
    // The creature is dead on this path; -1 sets it apart from the 1 returned while it still
    // spins.
    return -1;
}

s16 process_rising_from_altar(Thing* creature) {
    CreatureControl* cctrl = temple_cctrl(creature);
    // The first call shows the effect and sets the countdown to 1, so the effect is not repeated.
    // The next 47 calls spin the creature, and the one that reaches 49, above the limit of 48,
    // releases it.
    if (cctrl->sacrifice_countdown == 0) {
        create_effect(&creature->position, TEMPLE_EFFECT_RISE, creature->owner);
        creature->movement_flags |= TMV_NOT_MOVED;
        cctrl->sacrifice_countdown = 1;
        cctrl->sacrifice_limit = TEMPLE_SACRIFICE_TURNS;
        return 0;
    }
    cctrl->sacrifice_countdown = u16(cctrl->sacrifice_countdown + 1);
    if (cctrl->sacrifice_countdown > cctrl->sacrifice_limit) {
        creature->movement_flags = u8(creature->movement_flags & ~TMV_NOT_MOVED);
        creature_set_start_state(creature);
    } else {
        creature->facing = u16((creature->facing + TEMPLE_SPIN) % 2048);
    }
    return 0;
}

s16 cleanup_sacrifice(Thing* creature) {
    // process_sinking_into_altar took the flag away, so it is restored from the kind's stats and
    // not from a saved value.
    if (creature_stats_of(creature).flying) creature->movement_flags |= TMV_FLYING;
    creature->movement_flags = u8(creature->movement_flags & ~TMV_NOT_MOVED);
    return 1;
}

void temple_absorb_object(Thing* object, s32 temple_owner) {
    const s32 receiver = temple_slab_owner_at(object);
    Dungeon* dungeon = receiver < game.neutral_player_number ? temple_dungeon(receiver) : nullptr;
    if (object->model == ObM_CHICKEN) {
        // Chickens share the slot of SAC_HORNY, so a sacrifice of that kind clears them too.
        if (dungeon != nullptr) dungeon->sacrificed_count[SAC_HORNY] = u8(dungeon->sacrificed_count[SAC_HORNY] + 1);
        // The loss falls on the chicken's owner, while the count above goes to the owner of the
        // slab.
        kill_player_chickens(object->owner);
        if (temple_owner == my_player_number) announce_play(TEMPLE_ANNOUNCE_CHICKEN, 0, 1);
        return;
    }
    if (!object_is_loose_gold(object) || object->gold_amount == 0) return;
    if (dungeon != nullptr) dungeon->sacrificed_count[SAC_SKELETON] = u8(dungeon->sacrificed_count[SAC_SKELETON] + 1);
    s32 allies[PLAYERS_COUNT];
    s32 ally_count = 0;
    // Sharing needs a network game and an alliance held from both sides; otherwise the list stays
    // empty.
    if (game.game_flags & GNF_NETWORK) {
        for (s32 p = 0; p < DUNGEONS_COUNT; ++p)
            if (p != receiver && p != game.neutral_player_number && players_allied_both_ways(receiver, p))
                allies[ally_count++] = p;
    }
    // Leaving here also keeps the division below from dividing by zero.
    if (ally_count == 0) {
        if (temple_owner == my_player_number) announce_play(TEMPLE_ANNOUNCE_GOLD_LOST, 0, 1);
        return;
    }
    // The share of the gold: a pot past the counters' range gives each ally the most they hold.
    const s32 share = record_counter_clamped(s64{object->gold_amount / u32(ally_count)});
    // Each ally gets the same whole share and the remainder is lost: 1000 gold among three allies
    // gives 333 each and 1 is gone.
    for (s32 i = 0; i < ally_count; ++i) {
        Dungeon* ally = dungeon_get(u32(allies[i]));
        // The sum is made in 64 bits so that it cannot overflow before it is clamped.
        ally->gold_total = record_counter_clamped(s64{ally->gold_total} + share);
        ally->reserve_money = record_counter_clamped(s64{ally->reserve_money} + share);
    }
}
