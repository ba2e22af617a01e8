// Creature generation and arrival: attraction scores, intervals, the kind draw, the pool,
// creation at a portal, and the arrival and leaving states.
#include "game/creatures/entrance.h"

#include <algorithm>

#include "game/core/create.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/research.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/move.h"

namespace {

// Decides when a dungeon gets a new creature and which kind, brings it in through a portal, and
// runs the states in which creatures arrive, leave or change sides. On its own schedule,
// process_creature_generation turns dungeon statistics into scores and scores into intervals; a
// dungeon whose interval has passed then draws a kind from the shared creature pool. Gold and lair
// space can still refuse the kind drawn, and the pool shrinks only after a creature was really
// placed. State functions that end the creature return -1, after which it must not be used.
constexpr const char* ENTRANCE_MODULE = "creature";
// Announcements: a creature leaves; lairs are full (with lairs, without); not enough gold.
constexpr s32 ENTRANCE_ANNOUNCE_LEAVING = 6;
constexpr s32 ENTRANCE_ANNOUNCE_LAIRS_FULL = 23;
constexpr s32 ENTRANCE_ANNOUNCE_NEED_LAIR = 40;
constexpr s32 ENTRANCE_ANNOUNCE_NO_GOLD = 86;
constexpr s32 ENTRANCE_ANNOUNCE_DELAY = 500;
// The sample of a creature arriving at the heart, and the sound kind of a dismissal.
constexpr s32 ENTRANCE_SAMPLE_ARRIVED = 76;
constexpr s32 ENTRANCE_SOUND_DISMISSED = 4;
// A neutral creature joins a keeper within this of its heart (map units, chessboard).
constexpr s32 ENTRANCE_JOIN_DISTANCE = 1536;

// The players with a dungeon in the game, and those of them still playing.
bool entrance_has_dungeon(u32 player) {
    const Player* p = player_get(player);
    return (p->player_flags & PLF_IN_USE) && p->player_kind == 1;
}
// A player who has lost is still scored and still counts towards the reference score of the
// intervals, but gets no new creatures.
bool entrance_is_playing(u32 player) {
    return entrance_has_dungeon(player) && player_get(player)->victory_state != VICTORY_LOST;
}

// Guards the announcements only. Game state and events change alike for local and other players,
// so the test must not spread to them.
bool entrance_is_local(s32 player) {
    return player == s32(my_player_number);
}

// The portal room the creature stands in, of the owner when the owner is 0 or more.
const Room* entrance_room_under(const Thing* creature, s32 owner) {
    // Passing -1 accepts a portal of any owner, which is what fleeing and dismissed creatures use;
    // a creature leaving of its own accord needs its owner's.
    const Room* room = get_room_thing_is_in(creature);
    if (room == nullptr || !(room->room_flags & RoF_IN_USE) || room->kind != RoK_ENTRANCE) return nullptr;
    if (owner >= 0 && room->owner != owner) return nullptr;
    return room;
}

// Removes a creature that left through a portal: no body, no killer.
void entrance_remove(Thing* creature) {
    creature_kill(creature, nullptr, -1, 1, 0, 0);
}

// The player's generation is due: its interval has passed, and no armageddon has run
// long enough to stop every arrival.
bool entrance_generation_due(const Dungeon* dungeon) {
    // A start turn of 0 means no armageddon. The sum is made in 64 bits so that a late start plus
    // the countdown cannot wrap to a small turn and stop arrivals too early.
    if (game.armageddon_start_turn != 0 &&
        u64(game.GameTurn) >= u64(game.armageddon_start_turn) + game.armageddon_countdown)
        return false;
    const s32 interval = dungeon->generation_interval;
    // An interval of -1 switches generation off, while 0 makes it due each turn. With the last
    // generation at turn 1000 and an interval of 400, the next is due from turn 1400.
    if (interval == -1) return false;
    return game.GameTurn - dungeon->generation_turn >= u32(interval);
}

// Places a creature of the kind at a random portal of the player: 1 when one came.
int entrance_generate_at_random_entrance(s32 player, s32 kind) {
    Room* room = find_random_room_of_kind(player, RoK_ENTRANCE);
    if (room == nullptr) {
        report_error(ENTRANCE_MODULE, __LINE__, "COULD NOT GET A RANDOM ENTRANCE");
        return 0;
    }
    return create_creature_at_entrance(room, kind) != nullptr;
}

// A creature for the player's dungeon, when its gold and lair space allow.
void entrance_generate_for_dungeon(s32 player) {
    // The kind is drawn before gold and space are checked, so a refused creature has still used up
    // a random number.
    const s32 kind = choose_generated_creature_kind(player);
    if (kind == 0) return;
    const Dungeon* dungeon = dungeon_get(u32(player));
    const s32 free_space = dungeon_free_lair_space(dungeon);
    // Gold equal to the pay is enough. Too little gold ends the attempt here, before the lair
    // warnings.
    if (game.creature_stats[kind].pay > dungeon->gold_total) {
        if (entrance_is_local(player)) announce_play(ENTRANCE_ANNOUNCE_NO_GOLD, ENTRANCE_ANNOUNCE_DELAY, 1);
        return;
    }
    // A space of exactly 0 still lets one creature in. If it has no lair, its size then counts
    // against the space, and the next one is refused. The pool is touched only when the creature
    // was created.
    if (free_space >= 0 && entrance_generate_at_random_entrance(player, kind)) creature_pool_remove(kind);
    // The warning therefore also comes along with the creature that was admitted at space 0.
    if (free_space > 0) return;
    const bool has_lair = dungeon->rooms_of_kind[RoK_LAIR] > 0;
    if (entrance_is_local(player))
        announce_play(has_lair ? ENTRANCE_ANNOUNCE_LAIRS_FULL : ENTRANCE_ANNOUNCE_NEED_LAIR,
                      ENTRANCE_ANNOUNCE_DELAY, 1);
    // Without a lair room the player gets only the announcement, not the event.
    if (has_lair) event_create(0, 0, EvK_LAIR_SPACE_NEEDED, player, 0);
}

// The first creature of its kind in the owner's dungeon is told once (the kind's flag stays).
void entrance_announce_kind(Thing* creature, s32 owner) {
    Dungeon* dungeon = dungeon_get(u32(owner));
    const s32 kind = creature->model % CREATURE_KINDS_COUNT;
    // A count of 1 passes because it may be the newcomer itself. The flag is not cleared here, so
    // a kind that dies out and comes back is not told again.
    if (dungeon->creature_kind_count[kind] > 1 || dungeon->creature_kind_announced[kind] != 0) return;
    event_create(creature->position.x, creature->position.y, EvK_CREATURE_JOINED, owner, creature->index);
    dungeon->creature_kind_announced[kind] = 1;
}

// The nearest portal of the creature's owner it can reach, and a walk into it: 1 when
// the walk started, with the continue state set.
int entrance_walk_to_own_portal(Thing* creature, s32 continue_state) {
    // The continue state is set only after the walk has started; on failure the creature is left
    // for the caller to put into another state.
    const Room* room = find_nearest_room_for_thing(creature, creature->owner, RoK_ENTRANCE, 0);
    if (room == nullptr || !creature_move_to_room(creature, room, 0)) return 0;
    creature->continue_state = u8(continue_state);
    return 1;
}

} // namespace

// clang-format off
const u8 generation_base_weight[CREATURE_KINDS_COUNT] = {
    0,                                  // 0 (none)
    12, 11, 6, 7, 7, 14, 16, 6,         // WIZARD BARBARIAN ARCHER MONK DWARFA KNIGHT AVATAR TUNNELLER
    6, 12, 5, 6, 13, 14, 10, 11,        // WITCH GIANT FAIRY THIEF SAMURAI HORNY SKELETON TROLL
    13, 10, 3, 13, 11, 12, 2, 6,        // DRAGON DEMONSPAWN FLY DARK_MISTRESS SORCEROR BILE_DEMON IMP BUG
    14, 8, 10, 5, 10, 10, 0,            // VAMPIRE SPIDER HELL_HOUND GHOST TENTACLE ORC FLOATING_SPIRIT
};
// clang-format on

void process_creature_generation() {
    // Read as a signed 16-bit value so that a stored 0xFFFF means -1, which recomputes the scores
    // each turn.
    const s32 speed = s16(game.generate_speed);
    // Once armageddon has started, scores and intervals stay frozen, though arrivals go on with
    // the old intervals until the countdown has passed.
    if (game.armageddon_start_turn == 0 &&
        (speed == -1 || game.GameTurn - game.generation_scores_turn >= u32(speed))) {
        // Must run before the intervals, which are computed from the net scores it stores.
        compute_dungeon_attraction_scores();
        compute_generation_intervals();
        game.generation_scores_turn = game.GameTurn;
    }
    for (u32 player = 0; player < DUNGEONS_COUNT; ++player) {
        if (!entrance_is_playing(player)) continue;
        Dungeon* dungeon = dungeon_get(player);
        if (!entrance_generation_due(dungeon)) continue;
        const s32 most = std::min<s32>(s32{dungeon->max_creatures}, 255); // the count is a byte
        if (dungeon->rooms_of_kind[RoK_ENTRANCE] > 0 && s32(dungeon->creature_count) < most)
            entrance_generate_for_dungeon(s32(player));
        // Set even when no creature came, for lack of a portal, room under the limit, gold or lair
        // space. A missed chance is not made up for; the dungeon waits a whole interval again.
        dungeon->generation_turn = game.GameTurn;
    }
    // Cleared last because the scores above read this count; clearing it first would make its
    // share of the score zero.
    for (u32 player = 0; player < DUNGEONS_COUNT; ++player)
        if (entrance_is_playing(player)) dungeon_get(player)->scavenging_this_turn = 0;
}

void compute_dungeon_attraction_scores() {
    for (u32 player = 0; player < DUNGEONS_COUNT; ++player) {
        if (!entrance_has_dungeon(player)) continue;
        Dungeon* d = dungeon_get(player);
        s32 room_kinds = 0;
        for (int kind = 0; kind < ROOM_KINDS_COUNT; ++kind) room_kinds += d->rooms_of_kind[kind] > 0;
        const s64 creatures = d->creature_count;
        // The annoyed share in 256ths: 3 of 12 creatures give 64. An empty dungeon counts as
        // content, which also avoids dividing by zero.
        const s64 unhappy = creatures > 0 ? s64(d->creatures_annoyed) * 256 / creatures : 0;
        // The point totals are kept in 256ths, unsigned: a long level's total wraps the same
        // on every machine.
        const auto points = [](u32 total_256ths) { return std::min<s64>(total_256ths / 256, 96000) / 2; };
        // Losses can cancel gains but not push the term below zero; battles are treated the same
        // way.
        const s64 gained = std::clamp<s64>(s64(d->scavenged_gained) - d->scavenged_lost, 0, 40);
        const s64 battles = std::clamp<s64>(s64(d->battles_won) - d->battles_lost, 0, 40);
        // Each term is capped, and the caps add up to 1036944, the divisor of the net score below.
        // Changing a cap or a factor therefore means changing both divisors, or the scores no
        // longer top out at 1000.
        const s64 s = std::min<s64>(d->room_area, 128) * 4000 + std::min<s64>(d->gold_total, 30000) * 3 +
                      std::min<s64>(d->claimed_area, 512) * 128 + std::min<s64>(d->worker_count, 20) * 400 +
                      points(d->research_points_total) + points(d->manufacture_points_total) +
                      points(d->training_points_total) + battles * 1000 + gained * 1000 +
                      std::min<s64>(room_kinds, 17) * 1024 +
                      std::min<s64>(d->rooms_of_kind[RoK_ENTRANCE], 4) * 20000 +
                      std::min<s64>(d->scavenging_this_turn, 10) * 4000;
        // At most 128 * 512 = 65536, which added to 1036944 gives the 1102480 used for the gross
        // score.
        const s64 w = std::min<s64>(creatures, 128) * 512;
        const s64 score = (s + w) * 1000 / 1102480;
        // Here the creatures already present count against the dungeon, and annoyance scales down
        // the rest. If s - w is 518472, the first part is 500; with 64 of 256 unhappy it becomes
        // 500 * 192 / 256 = 375.
        const s64 net = (std::max<s64>(s - w, 0) * 1000 / 1036944) * (256 - unhappy) / 256;
        d->attraction_score = s32(std::max<s64>(score, 1));
        // Kept at 1 or more because the interval is divided by it.
        d->attraction_score_net = s32(std::max<s64>(net, 1));
        if (d->attraction_score > d->best_attraction_score) d->best_attraction_score = d->attraction_score;
    }
}

int compute_generation_intervals() {
    s32 reference = 0;
    // The reference is the best net score among the dungeons, so that dungeon gets exactly the
    // speed as its interval and weaker ones wait longer. With speed 400 and reference 500, a net
    // score of 250 gives 800 turns.
    for (u32 player = 0; player < DUNGEONS_COUNT; ++player)
        if (entrance_has_dungeon(player))
            reference = std::max<s32>(reference, s32{dungeon_get(player)->attraction_score_net});
    const s32 speed = s16(game.generate_speed);
    for (u32 player = 0; player < DUNGEONS_COUNT; ++player) {
        if (!entrance_has_dungeon(player)) continue;
        Dungeon* d = dungeon_get(player);
        // The net score is never below 1 once computed; a dungeon not yet scored counts as 1.
        d->generation_interval =
            speed == -1 ? 0 : s32(s64(speed) * reference / std::max<s32>(s32{d->attraction_score_net}, 1));
    }
    return 1;
}

s32 choose_generated_creature_kind(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    const Dungeon* dungeon = dungeon_get(u32(player));
    s32 running[CREATURE_KINDS_COUNT] = {};
    bool allowed[CREATURE_KINDS_COUNT] = {};
    bool any = false;
    s32 total = 0;
    for (s32 kind = 1; kind < CREATURE_KINDS_COUNT; ++kind) {
        const CreatureStats& stats = game.creature_stats[kind];
        // Only 0 shuts a kind out; an unlimited entry of -1 passes.
        if (game.creature_pool[kind] == 0 || dungeon->creature_available[kind] == 0) continue;
        bool joins = true;
        // Up to three room conditions, and the kind joins only if those that are set all hold. A
        // room kind of 0 means no condition.
        for (int i = 0; i < 3; ++i)
            if (stats.EntranceRoom[i] != 0 &&
                dungeon_count_slabs_of_room_kind(dungeon, stats.EntranceRoom[i]) < stats.EntranceSlabs[i])
                joins = false;
        if (!joins) continue;
        const s32 weight =
            generation_base_weight[kind] + room_attraction_vacancy(stats.EntranceRoom[0], player, kind);
        // At least 1 is added, so an allowed kind can be drawn even when its weight is zero or
        // negative.
        total += std::max(weight, 1);
        running[kind] = total;
        allowed[kind] = true;
        any = true;
    }
    if (!any) return 0;
    if (total == 0) {
        report_error(ENTRANCE_MODULE, __LINE__, "CREATURE AVAILABLE BUT NO CREATURE SCORES - XLS?");
        return 0;
    }
    const u32 drawn = game_random(u32(total));
    // The first running sum above the draw wins. If kinds 1 and 3 are allowed with weights 12 and
    // 6, the sums are 12 and 18: draws 0 to 11 pick kind 1, and 12 to 17 pick kind 3.
    for (s32 kind = 1; kind < CREATURE_KINDS_COUNT; ++kind)
        if (allowed[kind] && u32(running[kind]) > drawn) return kind;
    report_error(ENTRANCE_MODULE, __LINE__, "HOW DID I GET THIS FAR!");
    return 0;
}

void creature_pool_add(s32 kind, s32 number, u8 keep_unlimited) {
    if (kind < 0 || kind >= CREATURE_KINDS_COUNT) return;
    s32 entry = game.creature_pool[kind];
    if (keep_unlimited && entry == -1) return;
    // A number of -1 makes the kind unlimited and 0 empties its entry instead of adding nothing.
    // An unlimited entry is replaced rather than added to, since -1 is not a count: adding 3 gives
    // 3, while adding 3 to 5 gives 8.
    if (number == -1 || number == 0 || entry == -1) {
        game.creature_pool[kind] = number;
    } else {
        game.creature_pool[kind] = entry + number;
    }
}

s32 creature_pool_remove(s32 kind) {
    if (kind < 0 || kind >= CREATURE_KINDS_COUNT || game.creature_pool[kind] == 0) {
        report_error(ENTRANCE_MODULE, __LINE__,
                     "Trying to remove an unavailable creature from the creature pool");
        return 0;
    }
    // An unlimited entry stays at -1 and the removal still succeeds.
    if (game.creature_pool[kind] > 0) --game.creature_pool[kind];
    return 1;
}

s32 dungeon_free_lair_space(const Dungeon* dungeon) {
    s32 space = 0;
    // The guard ends the walk after as many steps as there are rooms, even if the links form a
    // loop.
    for (u16 n = dungeon->room_kind_first[RoK_LAIR], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        space += s32(room->total_capacity) - s32(room->used_capacity);
        n = room->next_of_kind;
    }
    for (u16 n = dungeon->creature_list, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* creature = thing_get(n);
        const CreatureControl* cctrl = creature_control_get(creature->control_number);
        // Creatures without a lair claim their size in advance, so the result can be negative.
        // With 5 places unused and two such creatures of sizes 1 and 3, the space is 1.
        if (cctrl->lair_room == 0)
            space -= game.creature_stats[creature->model % CREATURE_KINDS_COUNT].lair_size;
        n = cctrl->next_creature;
    }
    return space;
}

Thing* create_creature_at_entrance(Room* room, s32 kind) {
    const s32 owner = room->owner;
    // The centre is in subtiles, and a position has 256 units to the subtile: subtile 10 becomes
    // 2688, the middle of it. This is a provisional place, since the search for a random point
    // needs the creature to exist.
    const MapPosition centre{u16(room->centre_x * 256 + 128), u16(room->centre_y * 256 + 128), 0};
    Thing* creature = thing_new_creature(&centre, kind, owner);
    if (creature == nullptr) {
        report_error(ENTRANCE_MODULE, __LINE__, "Cannot create a creature for entrance");
        return nullptr;
    }
    // Creatures of the neutral player skip the counters, the announcement and the walk to a heart.
    const bool has_dungeon = owner != game.neutral_player_number && owner >= 0 && owner < DUNGEONS_COUNT;
    if (has_dungeon) entrance_announce_kind(creature, owner);
    MapPosition at{};
    if (!find_random_point_in_room(creature, room, &at)) {
        report_error(ENTRANCE_MODULE, __LINE__, "Cannot find a valid place in entrance to create a creature");
        // The joining event may already refer to this creature, so its events go before the thing
        // itself is deleted.
        events_delete_of_thing(creature);
        thing_delete(creature, 0);
        return nullptr;
    }
    thing_set_position(creature, &at);
    // Counted only now, when a place was found, so a failed creation does not show in the
    // statistics.
    if (has_dungeon) {
        Dungeon* dungeon = dungeon_get(u32(owner));
        dungeon->creatures_attracted++;
        dungeon->creatures_attracted_by_kind[kind]++;
        dungeon->last_attracted_kind = kind;
    }
    room->arrival_count = u16(room->arrival_count + 1);
    const u16 heart_number = has_dungeon ? dungeon_get(u32(owner))->heart_thing : 0;
    const Thing* heart = heart_number != 0 ? thing_get(heart_number) : nullptr;
    // A dungeon without a heart, or a heart that cannot be walked to, puts the creature straight
    // into its start state.
    if (heart != nullptr &&
        creature_move_to_subtile(creature, heart->position.x >> 8, heart->position.y >> 8, 0)) {
        creature->continue_state = CrSt_ARRIVED_AT_HEART;
    } else {
        creature_set_start_state(creature);
    }
    return creature;
}

s16 process_arrived_at_heart(Thing* creature) {
    create_keeper_effect(&creature->position, creature->owner); // none for players 4 and 5
    sound_on_thing(creature, ENTRANCE_SAMPLE_ARRIVED, 100, 0, 3, 0, 2, 256);
    if (!external_set_creature_state(creature, CrSt_CHOOSING_ACTIVITY)) creature_set_start_state(creature);
    return 1;
}

s16 process_leaving_dungeon(Thing* creature) {
    // With no portal in reach the creature gives up leaving, and nothing is announced.
    if (!entrance_walk_to_own_portal(creature, CrSt_LEAVING_THROUGH_PORTAL)) {
        creature_set_start_state(creature);
        return 0;
    }
    if (entrance_is_local(creature->owner))
        announce_play(ENTRANCE_ANNOUNCE_LEAVING, ENTRANCE_ANNOUNCE_DELAY, 1);
    return 1;
}

s16 process_leaving_through_portal(Thing* creature) {
    const s32 owner = creature->owner;
    // The portal is checked again on arrival because it may have gone or changed owner during the
    // walk; the creature then goes back to look for another.
    if (entrance_room_under(creature, owner) == nullptr) {
        internal_set_creature_state(creature, CrSt_LEAVING_DUNGEON);
        return 1;
    }
    if (owner != game.neutral_player_number && owner >= 0 && owner < DUNGEONS_COUNT) {
        Dungeon* dungeon = dungeon_get(u32(owner));
        dungeon->creatures_left = u16(dungeon->creatures_left + 1);
        for (u16 n = dungeon->creature_list, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* other = thing_get(n);
            // The next link is read before the body runs, so that skipping the leaver still moves
            // the walk on.
            n = creature_control_get(other->control_number)->next_creature;
            if (other == creature) continue;
            // The amount depends on the kind of the creature that stays, not on the one that
            // leaves.
            const s32 anger = game.creature_stats[other->model % CREATURE_KINDS_COUNT].leaving_anger;
            creature_change_anger(other, anger, ANGER_ANNOYANCE);
        }
    }
    entrance_remove(creature);
    return -1;
}

s16 process_fleeing_lost_dungeon(Thing* creature) {
    if (entrance_room_under(creature, -1) != nullptr) {
        entrance_remove(creature);
        return -1;
    }
    // The walk continues into this same state, so on arrival the function runs again and the
    // portal test at its top removes the creature.
    if (entrance_walk_to_own_portal(creature, CrSt_FLEEING_LOST_DUNGEON)) {
        CreatureControl* cctrl = creature_control_get(creature->control_number);
        cctrl->control_flags = u8(cctrl->control_flags | CCF_AWAY_FROM_HOME);
        return 1;
    }
    // With no way out the creature dies where it stands; the fourth argument is 0 here, where a
    // departure through a portal passes 1.
    creature_kill(creature, nullptr, -1, 0, 0, 0);
    return -1;
}

s16 process_dismissed_through_portal(Thing* creature) {
    if (entrance_room_under(creature, -1) == nullptr) {
        creature_set_start_state(creature);
        return 1;
    }
    // Has to come before the removal, as it takes the creature as its source.
    creature_play_sound_at_effect(creature, ENTRANCE_SOUND_DISMISSED, 2);
    entrance_remove(creature);
    return -1;
}

s16 check_neutral_near_heart(Thing* creature) {
    // Players are tried in rising order and the first heart in range wins, even if a later one is
    // nearer.
    for (s32 player = 0; player < s32(game.neutral_player_number) && player < DUNGEONS_COUNT; ++player) {
        if (!entrance_has_dungeon(u32(player))) continue;
        const u16 heart_number = dungeon_get(u32(player))->heart_thing;
        if (heart_number == 0) continue;
        const Thing* heart = thing_get(heart_number);
        // The limit of 1536 units is 6 subtiles along the longer axis, and a creature at exactly
        // that distance still joins.
        if (get_chessboard_distance(&creature->position, &heart->position) > ENTRANCE_JOIN_DISTANCE) continue;
        // The change of owner also puts the creature into its start state.
        change_creature_owner(creature, player);
        // Follows the change of owner, so that the kind's count is looked at once the creature
        // belongs to the new dungeon.
        entrance_announce_kind(creature, player);
        return 1;
    }
    return 0;
}
