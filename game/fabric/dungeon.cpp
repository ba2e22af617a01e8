// The dungeons of the keepers: the per-turn dungeon update, the ground counters, taking
// gold, a random place in a dungeon, the dungeon heroes head for, camera proximity, and
// the dungeon heart with the fall of a dungeon whose heart was destroyed.
#include "game/fabric/dungeon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/entrance.h"
#include "game/creatures/hand.h"
#include "game/fabric/door.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/move.h"
#include "library/general/palette.h"

namespace {

constexpr const char* DUNGEON_MODULE = "dungeon";
constexpr u8 DUNGEON_HEART_DESTROYED_STATE = 3; // the object state of a heart a shot has destroyed
constexpr s32 DUNGEON_POWER_OBEY = 3;
constexpr s32 DUNGEON_ANNOUNCE_PAY_DAY = 90;
constexpr s32 DUNGEON_ANNOUNCE_GOLD_LOW = 86;
constexpr s32 DUNGEON_ANNOUNCE_GOLD_LOW_DELAY = 500;

// Takes the larger of the two axis distances and ignores height: from (1000, 2000) to (1300, 1900)
// it is 300. Widening to int before subtracting lets the difference go negative, so either
// argument may come first.
int dungeon_chessboard(const MapPosition& a, const MapPosition& b) {
    int dx = int(a.x) - int(b.x);
    int dy = int(a.y) - int(b.y);
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    return dx > dy ? dx : dy;
}

// Gate of the ground counters: for the neutral player or a number outside the dungeons they do
// nothing, so callers can pass the owner of a slab without testing it.
bool dungeon_player_valid(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT && player != game.neutral_player_number;
}

// A player in use that has a dungeon (player kind 1).
bool dungeon_player_keeps(const Player* player) {
    return (player->player_flags & PLF_IN_USE) != 0 && player->player_kind == 1;
}

// The dungeon has no heart, or its heart was destroyed.
bool dungeon_heart_gone(const Dungeon* dungeon) {
    if (dungeon->heart_thing == 0) return true;
    const Thing* heart = thing_get(dungeon->heart_thing);
    return (heart->in_use_flags & TF_IN_USE) == 0 || heart->active_state == DUNGEON_HEART_DESTROYED_STATE;
}

// The area counters are 16 bits wide. Taking more off than was counted stops at 0 instead of
// wrapping round to a huge area, and adding stops at 65535.
u16 dungeon_clamp_area(s32 area) {
    return static_cast<u16>(area < 0 ? 0 : (area > 0xFFFF ? 0xFFFF : area));
}

// (GameTurn - start) is a multiple of the period (a period of 0 or less: only 0 is).
bool dungeon_turns_multiple(u32 start, s32 period) {
    // The subtraction is unsigned, so the passed turns stay right even if the turn counter wraps.
    // With start 100 and period 50 the answer is true on turns 100, 150 and 200; the start turn
    // itself counts. Testing the period first also keeps the modulo from dividing by zero.
    const u32 passed = game.GameTurn - start;
    return period > 0 ? passed % static_cast<u32>(period) == 0 : passed == 0;
}

// ---- The steps of the update ------------------------------------------------------------

// Network games: a keeper still playing whose every rival has lost its heart has won.
void dungeon_check_win() {
    if ((game.game_flags & GNF_NETWORK) == 0) return;
    for (s32 n = 0; n < DUNGEONS_COUNT; ++n) {
        Player* player = player_get(static_cast<u32>(n));
        if (!dungeon_player_keeps(player) || player->victory_state != VICTORY_PLAYING) continue;
        // Starts true and is cleared by the first rival whose heart still stands, which also ends
        // the inner loop. A keeper with no rival in use therefore wins straight away.
        bool rivals_fallen = true;
        for (s32 other = 0; other < DUNGEONS_COUNT && rivals_fallen; ++other)
            if (other != n && dungeon_player_keeps(player_get(static_cast<u32>(other))))
                rivals_fallen = dungeon_heart_gone(dungeon_get(static_cast<u32>(other)));
        if (rivals_fallen) set_player_won(player);
    }
}

// A keeper still playing without a heart has lost.
void dungeon_check_loss() {
    for (s32 n = 0; n < DUNGEONS_COUNT; ++n) {
        Player* player = player_get(static_cast<u32>(n));
        if (!dungeon_player_keeps(player) || player->victory_state != VICTORY_PLAYING) continue;
        if (!dungeon_heart_gone(dungeon_get(static_cast<u32>(n)))) continue;
        // The player's events go before the loss is set, and the victory_state test above keeps a
        // player whose game is already decided from coming here.
        events_delete_of_player(n);
        set_player_lost(player);
        // The palette belongs to the screen of this machine, so the loss of another player leaves
        // it alone.
        if (n == my_player_number && game_palette != nullptr) ZtPaletteSet(game_palette);
    }
}

// Runs the powers that last over several turns, for each player in use, then ends Armageddon when
// its time is over. A zero in the active flag or start turn means that the power is not running.
void dungeon_timed_powers() {
    for (s32 n = 0; n < DUNGEONS_COUNT; ++n) {
        if ((player_get(static_cast<u32>(n))->player_flags & PLF_IN_USE) == 0) continue;
        Dungeon* dungeon = dungeon_get(static_cast<u32>(n));
        if (dungeon->call_to_arms_active != 0) power_call_to_arms_update(n);
        if (dungeon->hold_audience_active != 0) power_hold_audience_update(n);
        // Obey is paid for in instalments: cost[0] is due whenever a multiple of its time has
        // passed since the start turn. The payment is asked for with must_afford set, so too
        // little gold gives -1 with nothing taken, and the power is switched off.
        if (dungeon->obey_start_turn != 0) {
            const MagicStats& obey = game.magic_stats[DUNGEON_POWER_OBEY];
            if (dungeon_turns_multiple(static_cast<u32>(dungeon->obey_start_turn), obey.time) &&
                dungeon_take_gold(n, obey.cost[0], 1) < 0)
                power_obey_toggle(n);
        }
    }
    // The end turn itself still belongs to Armageddon; it stops on the turn after. The start turn
    // doubles as the running flag that dungeon_hand_update tests, so it has to go back to 0.
    if (game.armageddon_start_turn != 0 && game.GameTurn > game.armageddon_end_turn) {
        game.armageddon_start_turn = 0;
        game.armageddon_end_turn = 0;
    }
}


// Works in two parts. The wages due are summed up afresh every turn, so wages_due follows the
// creature list between pay days too; the creatures are charged only once the counter reaches the
// interval.
void dungeon_pay_day() {
    ++game.pay_day_counter;
    for (s32 n = 0; n < game.hero_player_number && n < DUNGEONS_COUNT; ++n) {
        if (!dungeon_player_keeps(player_get(static_cast<u32>(n)))) continue;
        Dungeon* dungeon = dungeon_get(static_cast<u32>(n));
        // The sum is kept in 64 bits and held at the largest s32 when stored, so a big dungeon
        // with high wages cannot turn the figure negative.
        s64 wages = 0;
        u32 guard = 0;
        // The guard ends the walk after THINGS_COUNT steps, so a list that loops back on itself
        // cannot hang the turn. The other list walks here use the same device.
        for (u16 c = dungeon->creature_list; c != 0 && c < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
            const Thing* creature = thing_get(c);
            c = creature_control_get(creature->control_number)->next_creature;
            wages += dungeon_creature_wage(dungeon, creature);
        }
        dungeon->wages_due = static_cast<s32>(std::min<s64>(wages, INT32_MAX));
    }
    if (game.pay_day_counter < game.pay_day_interval) return;
    announce_play(DUNGEON_ANNOUNCE_PAY_DAY, 0, 1);
    game.pay_day_counter = 0;
    // Collecting owners as bits gives a player one pay day event however many creatures are owed:
    // players 0 and 2 make the value 5.
    u32 owed_by = 0; // bit by player: a creature of the player is owed this pay day
    s32 n = game.thing_class_lists[TngList_Creatures].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* creature = thing_get(static_cast<u32>(n));
        n = creature->next_of_class;
        const s32 owner = creature->owner;
        // Neutral creatures and heroes draw no pay, and neither does a kind whose pay is 0. They
        // are passed over before the prepaid and owed counts are touched.
        if (owner == game.neutral_player_number || owner == game.hero_player_number) continue;
        if (creature->model >= CREATURE_KINDS_COUNT || game.creature_stats[creature->model].pay == 0)
            continue;
        CreatureControl* cctrl = creature_control_get(creature->control_number);
        // A prepaid pay day is used up first. Such a creature is owed nothing new this time and
        // does not by itself cause an event for its owner.
        if (cctrl->paydays_prepaid > 0) {
            --cctrl->paydays_prepaid;
        } else {
            // Held at 255 rather than wrapping round to a creature owed nothing.
            if (cctrl->paydays_owed < 255) ++cctrl->paydays_owed;
            if (owner >= 0 && owner < DUNGEONS_COUNT) owed_by |= 1u << owner;
        }
    }
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p)
        if (owed_by & (1u << p))
            event_create_or_refresh_near(0, 0, EvK_PAY_DAY, p, dungeon_get(static_cast<u32>(p))->wages_due);
}

// Armageddon takes the creature at hand index i out of the hand and to the caster's heart.
void dungeon_hand_drop_for_armageddon(s32 player, s32 i, Thing* creature) {
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Clearing the turn marks the creature as dealt with, so the test in dungeon_hand_update does
    // not pick it out again on a later turn.
    creature_control_get(creature->control_number)->armageddon_turn = 0;
    thing_put_on_map(creature);
    creature_set_start_state(creature);
    // Closes the gap so that the hand stays packed from index 0: with a, b, c held and i at 1, the
    // hand becomes a, c, 0 and the count 2. The holding graphics are chosen after this because
    // they depend on the new first thing.
    for (s32 k = i; k < HAND_THINGS_MAX - 1; ++k) dungeon->hand_things[k] = dungeon->hand_things[k + 1];
    dungeon->hand_things[HAND_THINGS_MAX - 1] = 0;
    --dungeon->hand_count;
    power_hand_choose_holding_graphics(player, thing_get(dungeon->hand_things[0]));
    const s32 owner = creature->owner;
    // The creature Armageddon takes from the hand is marked in its keeper's colour.
    create_keeper_effect(&creature->position, owner);
    // A caster number outside the dungeons falls back to dungeon 0, so the lookup stays inside the
    // array.
    const u32 caster = game.armageddon_caster < DUNGEONS_COUNT ? game.armageddon_caster : 0;
    const Thing* heart = thing_get(dungeon_get(caster)->heart_thing);
    // The move comes last: the keeper effect above has to appear where the creature left the hand,
    // not at the heart.
    thing_set_position(creature, &heart->position);
}

// Gives the creatures held in a hand their turn: Armageddon may take them, being held changes
// their anger, and their spells run down. Other things in the hand are passed over.
void dungeon_hand_update() {
    for (s32 n = 0; n < DUNGEONS_COUNT; ++n) {
        if (!dungeon_player_keeps(player_get(static_cast<u32>(n)))) continue;
        Dungeon* dungeon = dungeon_get(static_cast<u32>(n));
        s32 i = 0;
        while (i < dungeon->hand_count && i < HAND_THINGS_MAX) {
            Thing* thing = thing_get(dungeon->hand_things[i]);
            if (thing->thing_class != TCls_Creature || (thing->in_use_flags & TF_IN_USE) == 0) {
                ++i;
                continue;
            }
            CreatureControl* cctrl = creature_control_get(thing->control_number);
            // A creature is due once its own armageddon_turn has come, and only while Armageddon
            // runs. An armageddon_turn of 0 means that it is not marked.
            if (game.armageddon_start_turn != 0 && cctrl->armageddon_turn != 0 &&
                cctrl->armageddon_turn <= game.GameTurn) {
                dungeon_hand_drop_for_armageddon(n, i, thing);
                continue; // the same index holds the next thing now
            }
            const s16 anger =
                game.creature_stats[thing->model < CREATURE_KINDS_COUNT ? thing->model : 0].hand_anger;
            if (anger != 0) creature_change_anger(thing, anger, ANGER_ANNOYANCE);
            for (CreatureSpellSlot& slot : cctrl->spell_slots)
                if (slot.spell_kind != 0 && slot.turns_left > 0) --slot.turns_left;
            ++i;
        }
    }
}

} // namespace

// ---- The update -----------------------------------------------------------------------------

void dungeons_update() {
    // The win check looks at the hearts of the rivals and not at their victory states, so it need
    // not wait for dungeon_check_loss to mark a rival as lost.
    dungeon_check_win();
    dungeon_check_loss();
    // The fall of a dungeon runs right after the loss check: the rings of a dungeon lost
    // this turn start on its next even turn, and the area they take is gone before the
    // attraction scores and the pay day count it.
    fallen_dungeons_update();
    dungeon_timed_powers();
    process_creature_generation();
    dungeon_pay_day();
    // Comes after dungeon_timed_powers, so an Armageddon that ran out this turn has already been
    // cleared and takes no more creatures from a hand.
    dungeon_hand_update();
}

// ---- Gold -----------------------------------------------------------------------------------

s32 dungeon_creature_wage(const Dungeon* dungeon, const Thing* creature) {
    const u32 kind = creature->model < CREATURE_KINDS_COUNT ? creature->model : 0;
    const s32 level = std::min<s32>(creature_control_get(creature->control_number)->exp_level, 9);
    s32 wage = creature_value_at_level(game.creature_stats[kind].pay, level);
    if (dungeon->kind_in_torture_count[kind] > 0) wage /= 2;
    return wage;
}

// Pays from the reserve first and then from the hoards in the treasure rooms. Returns the gold
// taken, 0 when there was nothing to take or -1 on failure. With must_afford set, too little gold
// fails before anything is touched; without it the amount shrinks to what there is, so asking 500
// of a total of 300 takes 300.
s32 dungeon_take_gold(s32 player, s32 amount, u8 must_afford) {
    if (amount == 0) return 0;
    if (player < 0 || player >= DUNGEONS_COUNT || amount < 0) return -1;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    const s32 total_before = dungeon->gold_total;
    if (total_before < amount) {
        if (must_afford) return -1;
        amount = total_before > 0 ? total_before : 0;
        if (amount == 0) return 0;
    }
    // A negative reserve counts as empty; otherwise it would raise the sum owed by the hoards.
    const s32 reserve = dungeon->reserve_money > 0 ? dungeon->reserve_money : 0;
    // The reserve alone covers the amount: with 800 in reserve, a price of 300 leaves 500 and no
    // hoard is visited.
    if (reserve >= amount) {
        dungeon->reserve_money -= amount;
        dungeon->gold_total -= amount;
        return amount;
    }
    // The reserve covers a part and is emptied. With 200 in reserve and a price of 600, gold_total
    // falls by 200 here and 400 is still owed by the hoards.
    dungeon->gold_total -= reserve;
    dungeon->reserve_money = 0;
    s32 owed = amount - reserve;
    u32 room_guard = 0;
    for (u16 r = dungeon->room_kind_first[RoK_TREASURE];
         r != 0 && r < ROOMS_COUNT && room_guard < ROOMS_COUNT; ++room_guard) {
        Room* room = room_get(r);
        r = room->next_of_kind;
        // A room with nothing stored is skipped without looking over its slabs.
        if (room->stored_amount <= 0) continue;
        u32 slab = room->first_slab;
        for (u32 guard = 0; slab != 0 && guard < room->slab_count && guard < MAP_SLABS * MAP_SLABS; ++guard) {
            const s32 sx = static_cast<s32>(slab % MAP_SLABS), sy = static_cast<s32>(slab / MAP_SLABS);
            // The next slab is read before the hoard is touched, so the walk does not depend on
            // what taking the gold changes. The hoard is looked for on the centre subtile: slab 10
            // gives subtile 31.
            slab = slab_map_entry(sx, sy)->next_in_room;
            Thing* hoard = gold_hoard_find_at(3 * sx + 1, 3 * sy + 1);
            if (hoard == nullptr) continue;
            owed -= gold_hoard_take(hoard, room, owed);
            if (owed > 0) continue;
            // Announces low gold to the local player on crossing the line only: going from 1200 to
            // 900 speaks, going from 900 to 800 does not. The total is compared after the hoards
            // have paid.
            if (player == my_player_number && total_before > 999 && dungeon->gold_total < 1000)
                announce_play(DUNGEON_ANNOUNCE_GOLD_LOW, DUNGEON_ANNOUNCE_GOLD_LOW_DELAY, 1);
            return amount;
        }
    }
    // Reached when the treasure rooms run out before the debt is covered, which means that
    // gold_total promised more than the reserve and the hoards held.
    report_error(DUNGEON_MODULE, __LINE__, "Cannot remove %d: Reserve %d", static_cast<int>(amount),
                 static_cast<int>(dungeon->reserve_money));
    return -1;
}

// ---- Places -----------------------------------------------------------------------------------

int dungeon_random_position(s32 player, u8 explored, Thing* /*thing*/, MapPosition* out_pos) {
    if (player == game.neutral_player_number) {
        report_error(DUNGEON_MODULE, __LINE__, "Attempt to get random position in neutral dungeon");
        return 0;
    }
    // The limit is the number of players and not of dungeons, because the wander points are kept
    // in the player.
    if (player < 0 || player >= PLAYERS_COUNT || out_pos == nullptr) return 0;
    const Player* owner = player_get(static_cast<u32>(player));
    return get_random_wander_point(explored ? &owner->wander_explored : &owner->wander_unexplored, out_pos);
}

// Picks the dungeon with the highest rating among players in use other than the hero's owner, or
// -1 when there is none. Equal ratings go to the lowest player number, since a later one must be
// strictly better.
s32 find_appropriate_dungeon(Thing* hero) {
    s32 best = -1;
    s64 best_rating = 0;
    for (s32 n = 0; n < DUNGEONS_COUNT; ++n) {
        if (n == hero->owner || (player_get(static_cast<u32>(n))->player_flags & PLF_IN_USE) == 0) continue;
        const Dungeon* dungeon = dungeon_get(static_cast<u32>(n));
        const s64 score = dungeon->attraction_score;
        // Each point of rating_counter takes a fifth of the score off, and anything above 0 is cut
        // to 0. A score of 100 rates 40, cut to 0, at counter 3 and -20 at counter 6. So positive
        // scores tie at 0 up to counter 5; beyond that the larger score gives the lower rating.
        s64 rating = score - score * 20 * dungeon->rating_counter / 100;
        if (rating > 0) rating = 0;
        if (best < 0 || rating > best_rating) {
            best = n;
            best_rating = rating;
        }
    }
    return best;
}

// ---- Ground counters ----------------------------------------------------------------------

namespace {

// Whether the slab kind is one of the door kinds' slabs (either orientation).
bool dungeon_slab_kind_holds_door(s32 kind) {
    // Starts at wood because row 0 of the table is not used.
    for (s32 k = DoK_WOOD; k <= DoK_MAGIC; ++k)
        for (const DoorKindOrientation& o : door_kind_info[k].orientation)
            if (o.slab_kind == kind) return true;
    return false;
}

} // namespace

// Besides the slabs of categories 2 and 4, a door's slab counts as claimed ground of its owner.
// A door stands on its owner's claimed floor: building one leaves the count alone and its
// destruction gives the claimed floor back uncounted, so a door the level placed, left out
// here, would be taken off the count once more than it was put on when the floor it leaves
// goes (the fall of the dungeon, another keeper's claim).
void dungeons_count_area() {
    // Both counters are cleared first because the pass over the map rebuilds them from nothing.
    // Between such counts they are kept up by the add and remove functions below.
    for (Dungeon& dungeon : game.dungeons) {
        dungeon.claimed_area = 0;
        dungeon.room_area = 0;
    }
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const SlabMapEntry* slab = slab_map_entry(sx, sy);
            // The owner sits in the low three bits of the field; the rest must be masked off
            // before it is used as a player number.
            const s32 owner = slab->owner & 7;
            switch (slab_kind_category(slab->kind)) {
                // A room slab goes into both counters, because dungeon_add_room_area also adds
                // claimed area. 20 ground slabs and 5 room slabs give a claimed area of 25 and a
                // room area of 5.
                case SlC_ROOM: dungeon_add_room_area(owner, 1); break;
                case SlC_GROUND: dungeon_add_claimed_area(owner, 1); break;
                default:
                    if (dungeon_slab_kind_holds_door(slab->kind)) dungeon_add_claimed_area(owner, 1);
                    break;
            }
        }
}

// Also serves removal: dungeon_remove_claimed_area passes a negative n, and the clamp keeps the
// result from going below 0.
void dungeon_add_claimed_area(s32 player, s32 n) {
    if (!dungeon_player_valid(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    dungeon->claimed_area = dungeon_clamp_area(dungeon->claimed_area + n);
}

void dungeon_remove_claimed_area(s32 player, s32 n) {
    dungeon_add_claimed_area(player, -n);
}

void dungeon_add_room_area(s32 player, s32 n) {
    if (!dungeon_player_valid(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    dungeon->room_area = dungeon_clamp_area(dungeon->room_area + n);
    dungeon_add_claimed_area(player, n);
}

// Mirror of dungeon_add_room_area: the slabs leave the claimed area as well. A room slab that
// turns back into claimed ground must therefore be added to the claimed area again.
void dungeon_remove_room_area(s32 player, s32 n) {
    if (!dungeon_player_valid(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    dungeon->room_area = dungeon_clamp_area(dungeon->room_area - n);
    dungeon_remove_claimed_area(player, n);
}

// ---- Others ---------------------------------------------------------------------------------

int is_bonus_level(s32 level_number) {
    return level_number >= 100 && level_number <= 105;
}

// Near means within 6144 units on both axes, which is 24 subtiles or 8 slabs, of the current
// camera of a player who is in use and has not left the game.
int position_near_any_player_camera(const MapPosition* pos) {
    for (Player& player : game.players) {
        if ((player.player_flags & PLF_IN_USE) == 0 || (player.player_flags & PLF_LEFT_GAME) != 0) continue;
        const Camera* camera = player_current_camera(&player);
        if (camera != nullptr && dungeon_chessboard(camera->position, *pos) <= 6144) return 1;
    }
    return 0;
}

// Asks about one player with a wider reach than the check above: 11520 units are 45 subtiles or 15
// slabs.
int position_near_player_camera(s32 player, const MapPosition* pos) {
    if (player < 0 || player >= PLAYERS_COUNT) return 0;
    const Camera* camera = player_current_camera(&game.players[player]);
    return camera != nullptr && dungeon_chessboard(camera->position, *pos) <= 11520;
}

// ==== The dungeon heart and the fall of a dungeon ====

namespace {

constexpr s32 DUNGEON_HEART_FULL_SPRITE_SIZE = 525;
constexpr s32 DUNGEON_HEART_FULL_FOOTPRINT = 512;
constexpr s32 DUNGEON_HEART_BEAT_SWEEP = 2304; // animation position of a whole sweep (frames 0..8)
constexpr s32 DUNGEON_HEART_LIGHT_LOW = 20;
constexpr s32 DUNGEON_HEART_LIGHT_HIGH = 56;
// Length in turns of stage 1 and of stage 2 of the heart's destruction.
constexpr s32 DUNGEON_HEART_STAGE_TURNS = 32;
constexpr s32 DUNGEON_HEART_BOLT_ELEMENT = 60;
constexpr s32 DUNGEON_HEART_BOLT_STEP = 96;
constexpr s32 DUNGEON_HEART_SPARK_EFFECT = 44;
constexpr s32 DUNGEON_HEART_BLAST_EFFECT_A = 4;
constexpr s32 DUNGEON_HEART_BLAST_EFFECT_B = 14;
constexpr u8 DUNGEON_HEART_BLAST_HIT_TYPE = 8; // hits nothing
constexpr s32 DUNGEON_SAMPLE_HEART_BREAKING = 157;
constexpr s32 DUNGEON_SAMPLE_HEART_BEAT_A = 150;
constexpr s32 DUNGEON_SAMPLE_HEART_BEAT_B = 151;
constexpr s32 DUNGEON_SAMPLE_HEART_HUM = 93;
constexpr s32 DUNGEON_FALL_LAST_RING = 84;
constexpr s32 DUNGEON_FALL_DUST_ELEMENT = 10;

// The two beat samples take turns; a sound of this machine alone, never saved.
bool dungeon_heart_second_beat = false;

// Called every turn to keep a sample going: it starts again only when it has ended, so copies do
// not pile up. A heart without an emitter counts as silent.
void dungeon_heart_play_unless_playing(Thing* heart, s32 sample) {
    if (heart->sound_emitter == 0 || !emitter_sample_playing(heart->sound_emitter, sample, 0))
        sound_on_thing(heart, sample, 100, 0, 3, 0, 2, 256);
}

// Held at 1 or more because the health is divided by it.
s32 dungeon_heart_max_health() {
    return game.heart_max_health > 0 ? game.heart_max_health : 1;
}

// The heart's dungeon, or null for a heart of a player without one.
Dungeon* dungeon_of_heart(const Thing* heart) {
    const s32 owner = heart->owner;
    return owner >= 0 && owner < DUNGEONS_COUNT && owner != game.neutral_player_number
               ? dungeon_get(static_cast<u32>(owner))
               : nullptr;
}

// ---- The steps of the heart's turn ------------------------------------------------------

// The health gone: the destruction starts where the heart stands.
void dungeon_record_heart_position(Dungeon* dungeon, const Thing* heart) {
    dungeon->heart_fall_stage = 1;
    dungeon->heart_fall_counter = 0;
    dungeon->heart_fall_position = heart->position;
}

// Regeneration at the heal interval, then the size by the health left (half size at none).
void dungeon_heart_health_update(Thing* heart) {
    const s32 max = dungeon_heart_max_health();
    const s32 interval = game.heart_regen_interval;
    if (interval > 0 && game.GameTurn % static_cast<u32>(interval) == 0) {
        // The sum is made in 64 bits and held between 0 and the maximum before it goes back into
        // 16 bits. The caller skips this function at health 0 or less, so a heart that has run out
        // does not heal.
        s64 health = s64{heart->health} + game.heart_regen_amount;
        if (health < 0) health = 0;
        if (health > max) health = max;
        heart->health = static_cast<s16>(health);
    }
    // d runs from 128 at no health to 256 at full health and scales both sizes out of 256. Half
    // health gives 64 + 128 = 192, so the sprite size is 525 * 192 / 256 = 393 and the footprint
    // 384.
    const s32 d = ((heart->health * 256) / max) * 128 / 256 + 128;
    heart->sprite_size = static_cast<u16>(DUNGEON_HEART_FULL_SPRITE_SIZE * d / 256);
    heart->footprint = static_cast<u16>(DUNGEON_HEART_FULL_FOOTPRINT * d / 256);
}

// The dungeon's creatures flee through its portals or die; its workers die. Creatures held
// in a hand, kept off the map, or held prisoner or tortured in another player's room are
// spared.
bool dungeon_heart_spares(const Thing* creature) {
    if ((creature->in_use_flags & TF_IN_HAND) || (creature->motion_flags & TMF_OFF_MAP)) return true;
    // A creature on its way somewhere is judged by the state it will take up on arrival, so one
    // being walked to a cell counts as a prisoner already.
    const u8 state = creature->active_state == CrSt_WALKING_TO_POSITION ? creature->continue_state
                                                                        : creature->active_state;
    // Relies on the imprisonment and torture states lying next to each other in the enum; a state
    // put between these two ends would be spared as well.
    if (state < CrSt_STARTING_IMPRISONMENT || state > CrSt_BEING_TORTURED) return false;
    const Room* room = get_room_thing_is_in(creature);
    return room != nullptr && room->owner != creature->owner;
}

void dungeon_heart_creatures_leave(Dungeon* dungeon, s32 player) {
    const u16 controlled = player_get(static_cast<u32>(player))->controlled_thing;
    u32 guard = 0;
    for (u16 n = dungeon->creature_list; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* creature = thing_get(n);
        // The next link is read before the creature is dealt with, because killing it may take it
        // out of the list being walked.
        n = creature_control_get(creature->control_number)->next_creature;
        // The creature that the player controls is left alone as well.
        if (creature->index == controlled || dungeon_heart_spares(creature)) continue;
        Room* portal = find_nearest_room_for_thing(creature, creature->owner, RoK_ENTRANCE, 0);
        if (portal != nullptr) {
            // The old state is cleaned up before the walk to the portal is set up. If no way there
            // can be arranged, control drops through to the kill below.
            cleanup_creature_state(creature);
            if (creature_move_to_room(creature, portal, 0)) {
                creature->continue_state = CrSt_FLEEING_LOST_DUNGEON;
                creature_control_get(creature->control_number)->control_flags |= CCF_AWAY_FROM_HOME;
                continue;
            }
        }
        creature_kill(creature, nullptr, -1, 0, 0, 0);
    }
    guard = 0;
    for (u16 n = dungeon->worker_list; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* worker = thing_get(n);
        n = creature_control_get(worker->control_number)->next_creature;
        if (dungeon_heart_spares(worker)) continue;
        creature_kill(worker, nullptr, -1, 0, 0, 0);
    }
}

// Every slab of the dungeon's heart room leaves the room and crumbles.
void dungeon_destroy_heart_room(Dungeon* dungeon) {
    Room* room = room_get_in_use(dungeon->room_kind_first[RoK_DUNGEON_HEART]);
    if (room == nullptr) return;
    // The slab numbers are gathered first, because deleting slabs changes the very chain that the
    // walk follows.
    std::vector<u16> slabs;
    u32 slab = room->first_slab < MAP_SLABS * MAP_SLABS ? room->first_slab : 0;
    for (u32 guard = 0; slab != 0 && guard < room->slab_count && guard < MAP_SLABS * MAP_SLABS; ++guard) {
        slabs.push_back(static_cast<u16>(slab));
        slab = room_next_slab(slab);
    }
    // Read before the deletions, so that the count below does not depend on the room still being
    // there after its last slab has gone.
    const s32 owner = room->owner;
    for (const u16 s : slabs) {
        const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
        if (owner != game.neutral_player_number && owner >= 0 && owner < DUNGEONS_COUNT)
            ++dungeon_get(static_cast<u32>(owner))->room_slabs_destroyed;
        room_delete_slab(room, static_cast<u16>(3 * sx + 1), static_cast<u16>(3 * sy + 1));
        // Crumbles all nine subtiles of the slab, not just the centre one that named it for the
        // deletion.
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x)
                create_column_crumble_effects(x, y, 2, game.neutral_player_number);
    }
}

// The last stage: the creatures go, the heart room crumbles and the heart is deleted.
void dungeon_heart_final_stage(Thing* heart, Dungeon* dungeon) {
    // The player number is the place of the dungeon in the game's array, so the pointer must point
    // into that array.
    const s32 player = static_cast<s32>(dungeon - game.dungeons);
    if (player != game.hero_player_number) dungeon_heart_creatures_leave(dungeon, player);
    // From here on dungeon_heart_gone is true for this dungeon. fall_ring is left as it is, so the
    // rings go on spreading after the heart has vanished.
    dungeon->heart_thing = 0;
    dungeon->heart_fall_stage = 0;
    dungeon->heart_fall_counter = 0;
    for (const s32 kind : {DUNGEON_HEART_BLAST_EFFECT_A, DUNGEON_HEART_BLAST_EFFECT_B}) {
        // The effects need the heart's position and owner, so they are made before the heart is
        // deleted at the end.
        Thing* effect = create_effect(&heart->position, kind, heart->owner);
        if (effect != nullptr) effect->hit_type = DUNGEON_HEART_BLAST_HIT_TYPE;
    }
    dungeon_destroy_heart_room(dungeon);
    thing_delete(heart, 0);
}

// One turn of the destruction. False when the heart was deleted.
bool dungeon_heart_destruction_update(Thing* heart, Dungeon* dungeon) {
    const s32 hx = heart->position.x >> 8, hy = heart->position.y >> 8;
    const s32 dx = static_cast<s32>(game_random(10)), dy = static_cast<s32>(game_random(10));
    // The bolt ends 5 subtiles before to 4 after the heart on each axis, held to the map so that a
    // heart near the edge does not aim outside it.
    const s32 tx = std::clamp<s32>(hx + dx - 5, 0, MAP_SUBTILES - 1);
    const s32 ty = std::clamp<s32>(hy + dy - 5, 0, MAP_SUBTILES - 1);
    MapPosition to{static_cast<u16>(tx * 256 + 128), static_cast<u16>(ty * 256 + 128), 0};
    // The height is asked for once x and y are set, because it is looked up from them.
    to.z = static_cast<u16>(get_floor_height_at(&to));
    create_jagged_element_line(&heart->position, &to, DUNGEON_HEART_BOLT_STEP, DUNGEON_HEART_BOLT_ELEMENT);
    dungeon_heart_play_unless_playing(heart, DUNGEON_SAMPLE_HEART_BREAKING);
    switch (dungeon->heart_fall_stage) {
        case 1:
            // Starts the fall of the land on the first turn of stage 1. The test for 0 keeps a
            // fall under way from starting over, and the centre is kept in subtiles for
            // fallen_dungeon_update.
            if (dungeon->fall_ring == 0 && dungeon->heart_thing != 0) {
                dungeon->fall_ring = 1;
                dungeon->fall_heart_x = static_cast<u8>(hx);
                dungeon->fall_heart_y = static_cast<u8>(hy);
            }
            if (++dungeon->heart_fall_counter >= DUNGEON_HEART_STAGE_TURNS) {
                dungeon->heart_fall_stage = 2;
                dungeon->heart_fall_counter = 0;
            } else if (game_random(96) < static_cast<u32>(2 * dungeon->heart_fall_counter + 32)) {
                create_effect(&heart->position, DUNGEON_HEART_SPARK_EFFECT, heart->owner);
            }
            break;
        case 2:
            if (++dungeon->heart_fall_counter < DUNGEON_HEART_STAGE_TURNS) {
                create_effect(&heart->position, DUNGEON_HEART_SPARK_EFFECT, heart->owner);
            } else {
                dungeon->heart_fall_stage = 3;
                dungeon->heart_fall_counter = 0;
            }
            break;
        case 3:
            dungeon->heart_fall_stage = 4;
            dungeon->heart_fall_counter = 0;
            break;
        default: dungeon_heart_final_stage(heart, dungeon); return false;
    }
    return true;
}

// The beat: a sweep of the animation and the light between 20 and 56, faster as the health
// falls, a beat sample at each top.
void dungeon_heart_beat(Thing* heart) {
    if (heart->hit_flash_turns != 0) --heart->hit_flash_turns;
    // k is the number of turns a sweep takes. At full health it is 18, so the animation moves 128
    // and the light 2 a turn; at health 0 it is 4, with steps of 576 and 9.
    const s32 k = dungeon_heart_beat_steps(heart->health, dungeon_heart_max_health());
    // The object byte stores the direction of the sweep, with -1 kept as 255. Any other value,
    // such as the 0 of a byte not yet set, starts the sweep upwards.
    s8 direction = static_cast<s8>(heart->object_byte_20);
    if (direction != 1 && direction != -1) direction = 1;
    const bool lit = heart->light_number != 0 && light_is_allocated(heart->light_number);
    s32 position = static_cast<s32>(heart->animation_position) + (DUNGEON_HEART_BEAT_SWEEP / k) * direction;
    s32 intensity =
        (lit ? light_get_intensity(heart->light_number) : DUNGEON_HEART_LIGHT_LOW) + (36 / k) * direction;
    // The frame is set by hand below, so the ordinary animation speed is held at 0.
    heart->animation_speed = 0;
    // At either end the position and the light are set to their exact limits. This takes out the
    // rounding of the steps, which would otherwise let the light drift away from the animation.
    if (position < 0) {
        position = 0;
        intensity = DUNGEON_HEART_LIGHT_LOW;
        direction = 1;
    } else if (position > DUNGEON_HEART_BEAT_SWEEP - 1) {
        // The top is 2303 and not 2304, so that dividing by 256 gives frame 8, the last of the
        // sweep.
        position = DUNGEON_HEART_BEAT_SWEEP - 1;
        intensity = DUNGEON_HEART_LIGHT_HIGH;
        direction = -1;
        sound_on_thing(heart,
                       dungeon_heart_second_beat ? DUNGEON_SAMPLE_HEART_BEAT_B : DUNGEON_SAMPLE_HEART_BEAT_A,
                       100, 0, 3, 0, 2, 256);
        dungeon_heart_second_beat = !dungeon_heart_second_beat;
    }
    heart->animation_position = static_cast<u32>(position);
    heart->object_byte_20 = static_cast<u8>(direction);
    if (lit) light_set_intensity(heart->light_number, static_cast<u8>(std::clamp<s32>(intensity, 0, 255)));
    heart->current_frame = static_cast<u8>(position / 256);
    dungeon_heart_play_unless_playing(heart, DUNGEON_SAMPLE_HEART_HUM);
}

} // namespace

// ---- The heart -------------------------------------------------------------------------------

s32 dungeon_heart_beat_steps(s32 health, s32 max_health) {
    if (max_health <= 0) max_health = 1;
    // A health above the maximum makes the divisor small or negative, one far below 0 the
    // quotient 0: both are held so that a sweep takes at least one turn.
    s32 divisor = (max_health - health) * 384 / max_health + 128;
    if (divisor < 1) divisor = 1;
    const s32 k = DUNGEON_HEART_BEAT_SWEEP / divisor;
    return k < 1 ? 1 : k;
}

// The heart's turn: health and size first, then a destruction under way, then the beat. Returns 0
// when the heart was deleted, else 1.
s32 object_update_dungeon_heart(Thing* heart) {
    Dungeon* dungeon = dungeon_of_heart(heart);
    if (heart->health <= 0) {
        // Testing for stage 0 makes the record once; without it the counter would go back to 0
        // each turn and the destruction would not advance. The first destruction step follows in
        // this same turn.
        if (dungeon != nullptr && dungeon->heart_fall_stage == 0)
            dungeon_record_heart_position(dungeon, heart);
    } else {
        dungeon_heart_health_update(heart);
    }
    if (dungeon != nullptr && dungeon->heart_fall_stage != 0 &&
        !dungeon_heart_destruction_update(heart, dungeon))
        return 0;
    if (heart->active_state != DUNGEON_HEART_DESTROYED_STATE) dungeon_heart_beat(heart);
    return 1;
}

// ---- The fall of a dungeon ------------------------------------------------------------------

void fallen_dungeons_update() {
    // Falling dungeons move on every second turn, one ring each time.
    if (game.GameTurn & 1) return;
    for (s32 n = 0; n < DUNGEONS_COUNT; ++n)
        if (game.dungeons[n].fall_ring != 0) fallen_dungeon_update(n);
}

void fallen_dungeon_update(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // fall_ring is 0 while the dungeon stands and starts at 1, so the first ring taken is 2 and
    // the nine slabs round the heart are not visited. The last ring is 84; after that the counter
    // goes on but no land changes.
    const s32 old = dungeon->fall_ring;
    if (old == 0) return;
    if (old < 0x7FFFFFFF) dungeon->fall_ring = old + 1;
    if (old >= DUNGEON_FALL_LAST_RING) return;
    const s32 r = old + 1;
    const s32 hx = subtile_to_slab[dungeon->fall_heart_x], hy = subtile_to_slab[dungeon->fall_heart_y];
    // The top and bottom rows take the corners, and the columns below leave them out, so a slab is
    // visited once per ring. Ring 2 has 5 + 5 + 3 + 3 = 16 slabs.
    for (s32 x = hx - r; x <= hx + r; ++x) {
        dungeon_revert_slab(x, hy - r, player);
        dungeon_revert_slab(x, hy + r, player);
    }
    for (s32 y = hy - r + 1; y <= hy + r - 1; ++y) {
        dungeon_revert_slab(hx - r, y, player);
        dungeon_revert_slab(hx + r, y, player);
    }
}

void dungeon_revert_slab(s32 slb_x, s32 slb_y, s32 player) {
    // Rings reach over the edge of the map whenever the heart is nearer to it than the radius, so
    // positions outside are expected here.
    if (!slab_is_on_map(slb_x, slb_y)) return;
    const SlabMapEntry* slab = slab_map_entry(slb_x, slb_y);
    if ((slab->owner & 7) != player) return;
    const s32 stl_x = 3 * slb_x + 1, stl_y = 3 * slb_y + 1;
    Thing* door = find_door_at(stl_x, stl_y);
    // The door goes first because its slab is not of the ground category. Its destruction leaves
    // claimed floor, and slab points into the map, so the test below sees the new kind and the
    // slab falls in this same call.
    if (!thing_is_invalid(door)) door_destroy(door);
    if (slab_kind_category(slab->kind) != SlC_GROUND) return;
    place_slab_type(SlK_PATH, stl_x, stl_y, game.neutral_player_number, 0);
    // Matches the one slab just turned into neutral path. The walls and rooms around are looked at
    // after the slab has changed, so that they are judged by the new ground.
    dungeon_remove_claimed_area(player, 1);
    revert_unsupported_walls_around_slab(player, slb_x, slb_y);
    rooms_update_around_slab(slb_x, slb_y);
    delete_traps_on_slab(slb_x, slb_y);
    MapPosition centre{static_cast<u16>(stl_x * 256 + 128), static_cast<u16>(stl_y * 256 + 128), 0};
    centre.z = static_cast<u16>(get_floor_height_at(&centre));
    thing_new_effect_element(&centre, DUNGEON_FALL_DUST_ELEMENT, game.neutral_player_number);
}
