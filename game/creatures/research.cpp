// Research of the keepers (see research.h).
#include "game/creatures/research.h"

#include <cstdlib>
#include <cstring>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/evil.h"
#include "game/creatures/instance.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

using namespace room_detail;

namespace {

// Turns the work of researchers into powers, rooms and creature kinds for their keeper. Each
// working turn adds points to the dungeon, and process_player_research spends them on the current
// list item, grants it and picks the next. The dungeon record joins the two sides: a negative
// research_current means nothing is left, and creature_can_research then stops the workers. Points
// are kept in 256ths of an item's amount, so amounts are multiplied by 256 before they meet
// points. A creature must be entered in its room by the starting state before the researching
// state accepts it.
constexpr const char* RESEARCH_MODULE = "research";
// The two phases of looking about: standing chooses an angle, turning brings the creature round to
// it.
constexpr s32 RESEARCH_STANDING = 3;
constexpr s32 RESEARCH_TURNING = 4;
constexpr s32 RESEARCH_ANNOUNCE_NOTHING_LEFT = 46;
constexpr s32 RESEARCH_ANNOUNCE_ROOM_TOO_SMALL = 25;
constexpr s32 RESEARCH_ANNOUNCE_NEW_ROOM = 42;
constexpr s32 RESEARCH_ANNOUNCE_NEW_POWER = 43;
constexpr s32 RESEARCH_EFFECT_DONE = 53;
constexpr u32 RESEARCH_CELEBRATE_TURNS = 50;
constexpr u32 RESEARCH_SPOT_TURNS = 128;

CreatureControl* research_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

Dungeon* research_dungeon(s32 player) {
    return owner_has_dungeon(player) ? dungeon_get(static_cast<u32>(player)) : nullptr;
}

// The own research room the creature stands in, or null.
Room* research_room_here(const Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    // The kind test also rejects null, so it must come before the owner is read.
    if (!room_is_of_kind(room, RoK_RESEARCH, creature) || room->owner != creature->owner) return nullptr;
    return room;
}

// The owner has nothing left to research: the local keeper hears of it.
void research_announce_nothing_left(const Thing* creature) {
    const Dungeon* dungeon = research_dungeon(creature->owner);
    // Research can end for other reasons, such as a lost room, so this stays silent while an item
    // is still current.
    if (dungeon != nullptr && dungeon->research_current < 0 && creature_stats_of(creature).research_value != 0 &&
        creature->owner == my_player_number)
        announce_play(RESEARCH_ANNOUNCE_NOTHING_LEFT, 500, 1);
}

// A walk to a random free point of the room, continuing in state 31 standing still.
int research_walk_in_room(Thing* creature, const Room* room) {
    if (!creature_move_to_room(creature, room, 0)) return 0;
    creature->continue_state = CrSt_RESEARCHING;
    CreatureControl* cctrl = research_control(creature);
    // The idle count and phase start afresh, so the creature spends a full spell at the new spot
    // before it moves again.
    cctrl->state_turn = 0;
    cctrl->research_phase = RESEARCH_STANDING;
    return 1;
}

// The intruder check of a researcher whose primary job is research: a ranged attack on the
// first creature in its room within reach that does not care for research (it is sent
// out), else a walk toward the nearest such.
void research_attack_intruders(Thing* creature, const Room* room) {
    const CreatureStats& stats = creature_stats_of(creature);
    CreatureControl* cctrl = research_control(creature);
    // The period is tested first because it is the divisor below. The thing number staggers the
    // checks: with period 64, creature 10 looks on turns 54 and 118.
    if (stats.research_attack_period <= 0 || cctrl->instance_id != 0 ||
        (creature->index + game.GameTurn) % static_cast<u32>(stats.research_attack_period) != 0 ||
        stats.job_primary != JOB_RESEARCH)
        return;
    const s32 instance = choose_job_attack_instance(creature);
    if (instance <= 0) return;
    Thing* nearest = nullptr;
    s32 nearest_distance = 0x7FFFFFFF;
    s32 count = 0;
    // The slab chain ends at 0, and the slab count bounds it if the chain is longer than the room.
    for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
         s = slab_entry(s)->next_in_room, ++count) {
        const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
        // A slab is 3 by 3 subtiles, so slab column 5 covers subtiles 15 to 17.
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x)
                for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                    Thing* t = thing_get(n);
                    n = t->next_on_subtile;
                    // Owners are not compared: a creature of the same keeper that does not like
                    // research counts as an intruder too.
                    if (t->thing_class != TCls_Creature || t == creature ||
                        creature_likes_job(t, JOB_RESEARCH))
                        continue;
                    const s32 distance = get_combat_distance(creature, t);
                    // The first intruder that can be struck ends the search, even if a nearer one
                    // would come later in the room.
                    if (creature_sees_target_in_range(creature, t, distance) > 0) {
                        instance_set_on_creature(creature, instance, t);
                        // The room to leave is noted once the new state was accepted, so an
                        // intruder that refuses it keeps its own data.
                        if (external_set_creature_state(t, CrSt_LEAVING_ROOM))
                            research_control(t)->leave_room = room->index;
                        // Throwing someone out also changes the researcher's own annoyance by the
                        // amount set for its kind.
                        creature_change_anger(creature, stats.research_attack_anger, ANGER_ANNOYANCE);
                        return;
                    }
                    // Reached by intruders out of range or sight. The strict comparison keeps the
                    // first of two at equal distance.
                    if (distance < nearest_distance) {
                        nearest_distance = distance;
                        nearest = t;
                    }
                }
    }
    if (nearest == nullptr) return;
    if (!creature_move_to_subtile(creature, nearest->position.x >> 8, nearest->position.y >> 8, 0)) return;
    creature->continue_state = CrSt_RESEARCHING;
    // The same reset as in research_walk_in_room, as the creature arrives at a new spot here too.
    cctrl->state_turn = 0;
    cctrl->research_phase = RESEARCH_STANDING;
}

// What a researcher does between its points: a cheer after a completion, now and then a new
// spot in the room, else looking about.
void research_idle_animation(Thing* creature) {
    CreatureControl* cctrl = research_control(creature);
    const Dungeon* dungeon = research_dungeon(creature->owner);
    // For 50 turns after a completion each researcher tries to cheer on every fourth turn,
    // staggered by thing number; on the other turns it goes on with its usual idling.
    if (dungeon != nullptr && game.GameTurn - dungeon->last_research_turn < RESEARCH_CELEBRATE_TURNS &&
        (creature->index + game.GameTurn) % 4 == 0) {
        if (external_set_creature_state(creature, CrSt_CELEBRATING)) {
            cctrl->state_timer = 50;
            std::memset(cctrl->state_data, 0, sizeof cctrl->state_data);
        }
        return;
    }
    if (cctrl->instance_id != 0) return;
    // The old value is compared and the new one stored: 128 idle turns see 0 to 127, and the next
    // one sends the creature to a new spot.
    const u32 before = cctrl->state_turn++;
    if (before >= RESEARCH_SPOT_TURNS) {
        Room* room = room_get_in_use(cctrl->work_room);
        if (room == nullptr || !research_walk_in_room(creature, room)) {
            report_error(RESEARCH_MODULE, __LINE__, "I CANNOT MOVE IN RESEARCH ROOM C%d, M%d",
                         static_cast<int>(creature->thing_class), static_cast<int>(creature->model));
            // Without a room or a free point the creature gives up research instead of failing
            // again every turn.
            creature_set_start_state(creature);
            return;
        }
        const s32 level = cctrl->exp_level;
        // The effect grows with experience: levels 0 to 2 show 54, levels 3 to 5 show 55, and
        // higher ones 56.
        const s32 effect = level < 3 ? 54 : level < 6 ? 55 : 56;
        create_effect(&creature->position, effect, creature->owner);
        return;
    }
    if (cctrl->research_phase == RESEARCH_STANDING) {
        // The count was already raised above, so after a walk the first new angle comes on the
        // 16th idle turn.
        if (cctrl->state_turn % 16 == 0) {
            // The turn is from -512 to 511, up to a quarter circle either way, as 2048 units make
            // a full one. The mask wraps negative angles: facing 100 with a turn of -300 gives
            // 1848.
            const s32 turn = static_cast<s32>(game_random(1024)) - 512;
            cctrl->research_angle = static_cast<u32>((creature->facing + turn) & 0x7FF);
            cctrl->research_phase = RESEARCH_TURNING;
        }
    } else if (cctrl->research_phase == RESEARCH_TURNING) {
        // A result under 56, about 10 degrees, counts as facing the angle and ends the turn.
        if (creature_turn_to_face_angle(creature, static_cast<s32>(cctrl->research_angle)) < 56)
            cctrl->research_phase = RESEARCH_STANDING;
    }
}

// Whether the item is still to be had: allowed and not available.
bool research_item_pending(const ResearchItem& item, const Dungeon* dungeon) {
    // The model is checked against the size of its table before it is used as an index, since list
    // entries can hold any byte.
    switch (item.kind) {
        case RESEARCH_POWER:
            return item.model < POWER_TABLE_SIZE && dungeon->power_allowed[item.model] &&
                   dungeon->power_available[item.model] == 0;
        case RESEARCH_ROOM:
            return item.model < ROOM_KINDS_COUNT && dungeon->room_allowed[item.model] &&
                   dungeon->room_available[item.model] == 0;
        case RESEARCH_CREATURE:
            return item.model < CREATURE_KINDS_COUNT && dungeon->creature_allowed[item.model] &&
                   dungeon->creature_available[item.model] == 0;
        default:
            report_error(RESEARCH_MODULE, __LINE__, "Illegal research type in process player research");
            return false;
    }
}

// A spell book of the power put in a random research room of the player with space: 1, or 0
// and nothing made.
int create_spell_book(s32 player, s32 power) {
    // A power outside the table gets model 0, which stands for no book, and no object is made for
    // it.
    const s32 model = power >= 0 && power < POWER_BOOK_MODELS_COUNT ? power_book_model[power] : 0;
    const Dungeon* dungeon = research_dungeon(player);
    // The book is first made at the dungeon heart, because the searches for a room and a point
    // need an existing thing. It is moved once its place is known.
    Thing* book = model != 0 && dungeon != nullptr
                      ? thing_new_object(&dungeon->heart_position, model, player, -1)
                      : nullptr;
    if (thing_is_invalid(book)) {
        report_error(RESEARCH_MODULE, __LINE__, "COULD NOT CREATE SPELL");
        return 0;
    }
    Room* room = find_random_room_with_spare_storage(book, player, RoK_RESEARCH, 0);
    if (room == nullptr) {
        report_error(RESEARCH_MODULE, __LINE__, " NO ROOM FOR THING");
        // The unplaced book must go, as the completion is tried again on later turns and each try
        // makes a new one.
        thing_delete(book, 0);
        return 0;
    }
    MapPosition pos{};
    if (!find_random_point_in_room_for_thing(book, room, &pos)) {
        report_error(RESEARCH_MODULE, __LINE__, "Could not find room for thing");
        thing_delete(book, 0);
        return 0;
    }
    pos.z = static_cast<u16>(get_floor_height_at(&pos));
    // The power is granted after the last step that can fail, so a failed try leaves the player
    // without it.
    power_add_to_player(power, player);
    thing_set_position(book, &pos);
    // The book takes up storage in the room, so both counters rise together for it.
    room->used_capacity++;
    room->stored_amount++;
    event_create(book->position.x, book->position.y, EvK_NEW_SPELL_AVAILABLE, player, power);
    create_effect(&book->position, RESEARCH_EFFECT_DONE, player);
    return 1;
}

// Completes the current item by its kind: 0 when a power's book found no place (the points
// stay and the completion is tried again next turn).
int research_complete_item(s32 player, Dungeon* dungeon, const ResearchItem& item) {
    switch (item.kind) {
        case RESEARCH_POWER:
            if (item.model < POWER_TABLE_SIZE && dungeon->power_allowed[item.model]) {
                // Looking for space first lets a full library simply wait; otherwise each turn
                // would create a book, delete it and report an error.
                if (find_room_with_spare_storage(player, RoK_RESEARCH) == nullptr ||
                    !create_spell_book(player, item.model))
                    return 0;
                if (player == my_player_number) announce_play(RESEARCH_ANNOUNCE_NEW_POWER, 0, 1);
                // Set after the book exists. From here on research_item_pending is false for this
                // power, so it is not researched twice.
                dungeon->power_available[item.model] = 1;
            }
            return 1;
        case RESEARCH_ROOM:
            if (item.model < ROOM_KINDS_COUNT && dungeon->room_allowed[item.model]) {
                event_create(0, 0, EvK_NEW_ROOM_AVAILABLE, player, item.model);
                dungeon->room_available[item.model] = 1;
                if (player == my_player_number) announce_play(RESEARCH_ANNOUNCE_NEW_ROOM, 0, 1);
                // The room kind is already available at this point. A research room with space is
                // needed just for the visible effect, so lacking one does not hold up the
                // completion, unlike with a power.
                if (const Room* room = find_room_with_spare_storage(player, RoK_RESEARCH)) {
                    MapPosition pos = subtile_centre(room->centre_x, room->centre_y);
                    pos.z = static_cast<u16>(get_floor_height_at(&pos));
                    create_effect(&pos, RESEARCH_EFFECT_DONE, player);
                }
            }
            return 1;
        case RESEARCH_CREATURE:
            // A creature kind is made available without an event, an announcement or an effect.
            if (item.model < CREATURE_KINDS_COUNT && dungeon->creature_allowed[item.model])
                dungeon->creature_available[item.model] = 1;
            return 1;
        default:
            report_error(RESEARCH_MODULE, __LINE__, "Illegal research type in process player research");
            return 1;
    }
}

// The number of items on the list: the count is a saved byte and may exceed the list.
s32 research_list_length(const Dungeon* dungeon) {
    return dungeon->research_count < RESEARCH_ITEMS_MAX ? dungeon->research_count : RESEARCH_ITEMS_MAX;
}

} // namespace

// ---- The research list ----------------------------------------------------------------------

int add_research_item(s32 player, s32 kind, s32 model, s32 amount) {
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    Dungeon* dungeon = &game.dungeons[player];
    // A full list refuses the item and stays as it was, as there is no slot behind the last one.
    if (dungeon->research_count >= RESEARCH_ITEMS_MAX) {
        report_error(RESEARCH_MODULE, __LINE__, "TOO MUCH RESEARCH FOR PLAYER %d", int(player));
        return 0;
    }
    ResearchItem& item = dungeon->research_list[dungeon->research_count];
    item.kind = u8(kind);
    item.model = u8(model);
    item.amount = amount;
    dungeon->research_count++;
    return 1;
}

int add_research_item_all_players(s32 kind, s32 model, s32 amount) {
    // A refusal for one player does not stop the others, and the result is 1 either way.
    for (s32 player = 0; player < PLAYERS_COUNT; player++) add_research_item(player, kind, model, amount);
    return 1;
}

void clear_research_list(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    Dungeon* dungeon = &game.dungeons[player];
    std::memset(dungeon->research_list, 0, sizeof(dungeon->research_list));
    // The current index is left as it is. With an empty list it is out of range, so
    // process_player_research chooses anew on its next call.
    dungeon->research_count = 0;
    dungeon->research_list_from_script = 1;
}

s32 research_find_next_item(Dungeon* dungeon) {
    const s32 count = research_list_length(dungeon);
    // List order is the order of research. The search starts at the front each time, so an earlier
    // item that has become allowed since is taken before later ones.
    for (s32 i = 0; i < count; ++i) {
        const ResearchItem& item = dungeon->research_list[i];
        switch (item.kind) {
            case RESEARCH_POWER:
                if (item.model < POWER_TABLE_SIZE && dungeon->power_allowed[item.model] &&
                    dungeon->power_available[item.model] == 0)
                    return i;
                break;
            case RESEARCH_ROOM:
                if (item.model < ROOM_KINDS_COUNT && dungeon->room_allowed[item.model] &&
                    dungeon->room_available[item.model] == 0)
                    return i;
                break;
            // Creature items are passed over, so this search does not make one current.
            case RESEARCH_CREATURE: break;
            default:
                report_error(RESEARCH_MODULE, __LINE__,
                             "Illegal research type in getting next research item");
        }
    }
    return -1;
}

void process_player_research(s32 player) {
    Dungeon* dungeon = research_dungeon(player);
    // Without any research room nothing is chosen or completed, and the points already gathered
    // stay.
    if (dungeon == nullptr || dungeon->room_kind_first[RoK_RESEARCH] == 0) return;
    // Choosing an item uses up this turn, so it can be completed on the next call at the earliest.
    if (dungeon->research_current < 0 || dungeon->research_current >= research_list_length(dungeon)) {
        dungeon->research_current = research_find_next_item(dungeon);
        return;
    }
    // The item may have been gained or forbidden in the meantime. Its successor is then judged in
    // this same turn with the points already gathered.
    if (!research_item_pending(dungeon->research_list[dungeon->research_current], dungeon)) {
        dungeon->research_current = research_find_next_item(dungeon);
        if (dungeon->research_current < 0) return;
    }
    const ResearchItem item = dungeon->research_list[dungeon->research_current];
    // An amount of 1000 needs 256000 points. The product is formed in 64 bits so that a large
    // amount cannot overflow it.
    if (static_cast<s64>(item.amount) * 256 > dungeon->research_points) return;
    // When a book found no place, points and current item stay, which makes the next turn try
    // again.
    if (!research_complete_item(player, dungeon, item)) return;
    // The surplus goes to the next item: 300000 points less 256000 leave 44000.
    dungeon->research_points =
        record_counter_clamped(s64{dungeon->research_points} - s64{item.amount} * 256);
    dungeon->last_research_turn = game.GameTurn;
    // Chosen at once rather than next turn, so that the researchers, who stop without a current
    // item, can work on.
    dungeon->research_current = research_find_next_item(dungeon);
    dungeon->research_done_count++;
}

void complete_current_research(s32 player) {
    Dungeon* dungeon = research_dungeon(player);
    if (dungeon == nullptr || dungeon->research_current < 0 ||
        dungeon->research_current >= research_list_length(dungeon))
        return;
    // The points are set and not added, so a surplus above the item's cost is dropped. The item
    // itself is completed by the next process_player_research.
    dungeon->research_points =
        record_counter_clamped(s64{dungeon->research_list[dungeon->research_current].amount} * 256);
}

s32 get_current_research_amount(s32 player) {
    const Dungeon* dungeon = research_dungeon(player);
    if (dungeon == nullptr || dungeon->research_current < 0 ||
        dungeon->research_current >= research_list_length(dungeon))
        return 0;
    // Given in the scale of research_points, so the two can be compared directly; 0 means there is
    // no current item.
    return record_counter_clamped(s64{dungeon->research_list[dungeon->research_current].amount} * 256);
}

// ---- Services of the room work --------------------------------------------------------------

bool creature_can_research(const Thing* creature) {
    if (owner_is_neutral(creature->owner) || creature_stats_of(creature).research_value == 0) return false;
    const Dungeon* dungeon = research_dungeon(creature->owner);
    // As soon as the list is used up this turns false, and researchers leave their work on their
    // next turn.
    return dungeon != nullptr && dungeon->research_current >= 0;
}

s32 record_counter_clamped(s64 value) {
    // Points can pile up while a book waits for space; clamping stops them at the limit instead of
    // letting them wrap to negative. The lower limit mirrors the upper one.
    return static_cast<s32>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value < -0x7FFFFFFF ? -0x7FFFFFFF : value);
}

s32 creature_work_modifiers(const Thing* creature, s32 amount) {
    const CreatureControl* cctrl = research_control(creature);
    // The bonuses multiply, each step rounding down: 256 becomes 512 with speed, 682 when also
    // slapped, and 909 when a creature of its kind is in torture as well.
    if (cctrl->spell_flags & CSPF_SPEED) amount *= 2;
    if (cctrl->slap_turns != 0) amount = amount * 4 / 3;
    const Dungeon* dungeon = owner_is_neutral(creature->owner) ? nullptr : research_dungeon(creature->owner);
    if (dungeon != nullptr && dungeon->kind_in_torture_count[creature->model % CREATURE_KINDS_COUNT] != 0)
        amount = amount * 4 / 3;
    return amount;
}

int room_is_of_kind(const Room* room, s32 kind, const Thing* /*creature*/) {
    // Null is allowed and gives 0, so callers may pass a room lookup straight in.
    return room != nullptr && (room->room_flags & RoF_IN_USE) && room->kind == kind;
}

s32 distance_to_room_centre(const MapPosition* pos, const Room* room) {
    const s32 dx = std::abs(static_cast<s32>(pos->x) - room->centre_x * 256);
    const s32 dy = std::abs(static_cast<s32>(pos->y) - room->centre_y * 256);
    // The larger of the two axis distances, not the straight line: 300 across and 500 down give
    // 500.
    return dx > dy ? dx : dy;
}

s32 room_kind_fill(s32 room_kind, s32 player) {
    const s32 fill = rooms_of_kind_used_fraction(player, room_kind);
    // A negative fraction is raised to 0, so that it cannot turn the treasure result below
    // negative.
    return fill < 0 ? 0 : fill;
}

s32 room_attraction_vacancy(s32 room_kind, s32 player, s32 creature_kind) {
    if (player < 0 || player >= DUNGEONS_COUNT || creature_kind < 0 || creature_kind >= CREATURE_KINDS_COUNT)
        return 0;
    // The count of creatures is taken off what the rooms can support, so a crowded kind gives a
    // negative result.
    const s32 count = game.dungeons[player].creature_kind_count[creature_kind];
    switch (room_kind) {
        case RoK_NONE:
        case RoK_DUNGEON_HEART:
        case RoK_LAIR:
        case RoK_BRIDGE: return -count;
        case RoK_TREASURE:
            // The treasure room goes by how full it is and ignores the creatures already there: 36
            // slabs at a fill of 128 give 36 * 128 / 256 / 3 = 6.
            return count_slabs_of_room_kind(player, room_kind) * room_kind_fill(room_kind, player) / 256 / 3;
        case RoK_WORKSHOP:
        // Four slabs support one creature here, against three in the default case: with 30 slabs
        // and 5 creatures this gives 2, the default 5.
        case RoK_GARDEN: return count_slabs_of_room_kind(player, room_kind) / 4 - count;
        default: return count_slabs_of_room_kind(player, room_kind) / 3 - count;
    }
}

// ---- States 30 and 31 -----------------------------------------------------------------------

s16 process_starting_research(Thing* creature) {
    CreatureControl* cctrl = research_control(creature);
    cctrl->target_room = 0;
    if (creature_can_research(creature)) {
        Room* room = research_room_here(creature);
        // Entering the room comes before the walk because the researching state compares the room
        // underfoot with work_room.
        if (room != nullptr && room_add_creature(creature, room)) {
            if (research_walk_in_room(creature, room)) return 1;
            report_error(RESEARCH_MODULE, __LINE__, "CANNOT MOVE IN RESEARCH ROOM C%d, M%d",
                         static_cast<int>(creature->thing_class), static_cast<int>(creature->model));
            // The creature was already entered among the workers, so the failed start must take it
            // out again to free its place.
            room_remove_creature(creature);
        }
    } else if (!owner_is_neutral(creature->owner)) {
        research_announce_nothing_left(creature);
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_researching(Thing* creature) {
    CreatureControl* cctrl = research_control(creature);
    Room* room = research_room_here(creature);
    // Standing in another research room of the same owner is not enough; it must be the one the
    // creature is entered in.
    if (!creature_can_research(creature) || room == nullptr || room->index != cctrl->work_room) {
        research_announce_nothing_left(creature);
        creature_set_start_state(creature);
        return 0;
    }
    // Exactly full is allowed; a room that shrank below its use sends its researchers away, one on
    // each of their turns, until it fits.
    if (room->used_capacity > room->total_capacity) {
        if (room->owner == my_player_number) announce_play(RESEARCH_ANNOUNCE_ROOM_TOO_SMALL, 0, 1);
        creature_set_start_state(creature);
        return 0;
    }
    // Nonzero means the creature was already sent to its start state, so it must not be animated
    // as a researcher.
    if (research_work_turn(creature) != 0) return 0;
    // The intruder check in the work turn may have started a walk, and idling would then disturb
    // it.
    if (creature->active_state == CrSt_RESEARCHING) research_idle_animation(creature);
    return 1;
}

s16 research_work_turn(Thing* creature) {
    CreatureControl* cctrl = research_control(creature);
    Room* room = room_get_in_use(cctrl->work_room);
    if (!creature_can_research(creature) || !room_is_of_kind(room, RoK_RESEARCH, creature)) {
        creature_set_start_state(creature);
        return 1;
    }
    const s32 value = creature_stats_of(creature).research_value;
    // A value of 5 at this level becomes 1280 points, which keeps fractions through the bonuses
    // and the room's efficiency.
    s32 points = creature_value_at_level(value, cctrl->exp_level) * 256;
    points = creature_work_modifiers(creature, points);
    // An efficiency of 256 leaves the points whole and 128 halves them, so 1280 become 640. The
    // product is formed in 64 bits against overflow.
    points = static_cast<s32>(static_cast<s64>(points) * room->efficiency / 256);
    Dungeon* dungeon = research_dungeon(creature->owner);
    dungeon->research_points = record_counter_clamped(s64{dungeon->research_points} + points);
    // This total is not reduced when an item is paid for, unlike the points above.
    dungeon->research_points_total += static_cast<u32>(points);
    // Comes after the points are added, so a turn spent on an intruder still counts as work.
    research_attack_intruders(creature, room);
    return 0;
}
