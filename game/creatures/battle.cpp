/*
 * Keeps fighting creatures in numbered groups, each a record in game.battles plus a doubly linked
 * chain running through the members' control records. battle_add_fighters takes the fighter out of
 * its old group, joins or opens one with the enemy, raises the owners' events and then cleans up;
 * battle_leave unlinks a creature and cleans up behind it. Clean-up empties a battle in which no
 * member has a combat role, so a role must be set before fighters are added, or the new battle
 * dissolves at once. The lookups behind a player's battle buttons and view read the same records
 * and chains.
 */
#include "game/creatures/battle.h"

#include <cstring>

#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/instance.h"
#include "game/fabric/event.h"

namespace {

constexpr const char* BATTLE_MODULE = "battle";
constexpr s32 BATTLE_FIRST = 1;
constexpr s32 BATTLE_LAST = BATTLES_COUNT - 1;
// Chain walks longer than this are taken for a loop.
constexpr s32 BATTLE_CHAIN_LIMIT = 200;
constexpr int BATTLE_BUTTONS = 3;

// A number outside 1 to 32 falls back to record 0, so the reference stays inside the array: both
// -1 and 33 give battles[0].
Battle& battle_record(s32 number) {
    return game.battles[number > 0 && number < BATTLES_COUNT ? number : 0];
}

CreatureControl* battle_cctrl(u16 thing) {
    return creature_control_get(thing_get(thing)->control_number);
}

// A number that names a battle record (the nil record 0 is never written).
bool battle_number_valid(s32 number) {
    return number >= BATTLE_FIRST && number <= BATTLE_LAST;
}

bool battle_in_use(s32 number) {
    return battle_record(number).member_count > 0;
}

// Takes the creature out of its battle's chain, without clean-up of that battle.
void battle_remove_creature(Thing* fighter) {
    // Only a creature has battle links to undo, so another class is reported and left as it is.
    if (fighter->thing_class != TCls_Creature) {
        report_error(BATTLE_MODULE, __LINE__, "Creature has been removed due to death");
        return;
    }
    CreatureControl* cctrl = creature_control_get(fighter->control_number);
    if (!battle_number_valid(cctrl->battle_number)) {
        // No battle of the table: only the creature's own links are cleared.
        cctrl->battle_next = 0;
        cctrl->battle_prev = 0;
        cctrl->battle_number = 0;
        return;
    }
    Battle& battle = battle_record(cctrl->battle_number);
    // Each neighbour takes over the link that pointed past the leaver, and the record's ends stand
    // in for a missing neighbour. With the chain 5, 9, 12, removing 9 gives 5 the next 12 and 12
    // the previous 5; removing 5 instead makes 9 the first member. The leaver's own links must be
    // cleared after this, since they are read here.
    if (cctrl->battle_prev != 0)
        battle_cctrl(cctrl->battle_prev)->battle_next = cctrl->battle_next;
    else
        battle.first_member = cctrl->battle_next;
    if (cctrl->battle_next != 0)
        battle_cctrl(cctrl->battle_next)->battle_prev = cctrl->battle_prev;
    else
        battle.last_member = cctrl->battle_prev;
    cctrl->battle_next = 0;
    cctrl->battle_prev = 0;
    cctrl->battle_number = 0;
    battle.member_count -= 1;
}

// Appends at the tail. The creature must not be in a chain already, because its old links are
// overwritten without telling its neighbours. The old tail is linked forward before last_member
// moves on; in an empty battle the creature becomes both first and last member.
void battle_add_creature(Thing* fighter, s32 number) {
    if (!battle_number_valid(number)) return;
    CreatureControl* cctrl = creature_control_get(fighter->control_number);
    Battle& battle = battle_record(number);
    cctrl->battle_next = 0;
    cctrl->battle_prev = battle.last_member;
    cctrl->battle_number = static_cast<u16>(number);
    if (battle.first_member == 0) battle.first_member = fighter->index;
    if (battle.last_member != 0) battle_cctrl(battle.last_member)->battle_next = fighter->index;
    battle.last_member = fighter->index;
    battle.member_count += 1;
}

// The battle of the first member of a battle in use whose enemy is one of the two; else
// the lowest free number; 0 when none is free or a chain loops.
s32 battle_find_for_fighters(const Thing* fighter, const Thing* enemy) {
    for (s32 b = BATTLE_FIRST; b <= BATTLE_LAST; ++b) {
        if (!battle_in_use(b)) continue;
        u16 member = battle_record(b).first_member;
        for (s32 steps = 0; member != 0; ++steps) {
            // Giving up with 0 makes battle_add_fighters report that no battle is free instead of
            // walking a looped chain for ever.
            if (steps >= BATTLE_CHAIN_LIMIT) {
                report_error(BATTLE_MODULE, __LINE__, "Infinite loop in battle add");
                return 0;
            }
            const CreatureControl* cctrl = battle_cctrl(member);
            // Matching the enemy against both fighters draws in third parties: if creature 20 is
            // in battle 4 attacking creature 7, then creature 9 attacking 7 is sent to battle 4
            // too.
            if (cctrl->combat_role != 0 && (cctrl->enemy == fighter->index || cctrl->enemy == enemy->index) &&
                cctrl->battle_number != 0)
                return cctrl->battle_number;
            member = cctrl->battle_next;
        }
    }
    // A free record is taken only after every battle in use has been searched, so joining goes
    // before opening a new one.
    for (s32 b = BATTLE_FIRST; b <= BATTLE_LAST; ++b)
        if (!battle_in_use(b)) return b;
    return 0;
}

// The battle stays while a member holds a combat role; otherwise every member leaves.
void battle_cleanup(s32 number) {
    if (!battle_number_valid(number)) return;
    Battle& battle = battle_record(number);
    u16 member = battle.first_member;
    for (s32 steps = 0; member != 0 && steps < BATTLE_CHAIN_LIMIT; ++steps) {
        const CreatureControl* cctrl = battle_cctrl(member);
        // One member with a role keeps the whole battle, including members without one; nothing
        // has been unlinked yet at this point.
        if (cctrl->combat_role != 0) return;
        member = cctrl->battle_next;
    }
    // Members leave while the chain holds this battle's own creatures; a chain that leads
    // elsewhere or loops is dropped whole.
    for (s32 steps = 0; battle.first_member != 0 && steps < BATTLE_CHAIN_LIMIT; ++steps) {
        Thing* first = thing_get(battle.first_member);
        // Each removal moves first_member on to the next creature, so the loop keeps taking the
        // head until the chain is empty.
        if (first->thing_class != TCls_Creature || battle_cctrl(battle.first_member)->battle_number != number)
            break;
        battle_remove_creature(first);
    }
    if (battle.first_member != 0) {
        battle.first_member = 0;
        battle.last_member = 0;
        battle.member_count = 0;
    }
    if (battle.member_count > 0)
        report_error(BATTLE_MODULE, __LINE__, "Battle has %d members AFTER cleanup!", battle.member_count);
}

// Every owner among the members gets its battle event at the last member's position.
void battle_raise_event(s32 number) {
    // One bit per owner gives each player a single event however many members it has: owners 0, 2
    // and 2 give the mask 5. The range check keeps the shift valid, and only players 0 to 3 are
    // then sent an event.
    u32 owners = 0;
    s32 x = 0, y = 0;
    u16 member = battle_record(number).first_member;
    for (s32 steps = 0; member != 0 && steps < BATTLE_CHAIN_LIMIT; ++steps) {
        const Thing* thing = thing_get(member);
        if (thing->owner >= 0 && thing->owner < 8) owners |= 1u << thing->owner;
        x = thing->position.x;
        y = thing->position.y;
        member = battle_cctrl(member)->battle_next;
    }
    for (s32 player = 0; player <= 3; ++player)
        if (owners & (1u << player)) event_create_or_refresh(x, y, EvK_BATTLE, player, 0);
}

// Battle events of players without any battle lose their position.
void battle_events_forget_places() {
    // Depends on the chains as they are now, so it has to run after a creature has been unlinked,
    // not before.
    for (Event& event : game.events) {
        if (!(event.event_flags & EvF_IN_USE) || event.kind != EvK_BATTLE) continue;
        if (battle_find_first_of_player(event.owner) != 0) continue;
        event.x = 0;
        event.y = 0;
    }
}

// A battle in use holding a creature of the player; "Empty Battle" is reported for one
// in use without a first member.
bool battle_counts_for(s32 player, s32 number) {
    if (!battle_in_use(number)) return false;
    if (battle_record(number).first_member == 0) {
        report_error(BATTLE_MODULE, __LINE__, "Empty Battle");
        return false;
    }
    return battle_has_creature_of_player(player, number) != 0;
}

} // namespace

void battle_clear_all() {
    std::memset(game.battles, 0, sizeof(game.battles));
}

void battle_add_fighters(Thing* fighter, Thing* enemy) {
    if (thing_is_invalid(enemy)) {
        report_error(BATTLE_MODULE, __LINE__, "Attempt to create battle with null target!");
        return;
    }
    CreatureControl* fctrl = creature_control_get(fighter->control_number);
    // Leaving the old battle first keeps the creature in a single chain, as the battle links have
    // room for one only.
    if (fctrl->battle_number != 0) battle_remove_creature(fighter);
    const CreatureControl* ectrl = creature_control_get(enemy->control_number);
    // An enemy that is not a creature has no battle of its own, so the number starts at 0 and the
    // search below decides.
    s32 number = enemy->thing_class == TCls_Creature ? ectrl->battle_number : 0;
    if (!battle_number_valid(number)) number = battle_find_for_fighters(fighter, enemy);
    if (number == 0) {
        report_error(BATTLE_MODULE, __LINE__, "No free battle structures");
        return;
    }
    battle_add_creature(fighter, number);
    // An enemy already in a battle stays where it is; only a creature without one is added, behind
    // the fighter.
    if (enemy->thing_class == TCls_Creature && ectrl->battle_number == 0) battle_add_creature(enemy, number);
    // The events must come before the clean-up, which may empty the chain that the owners and the
    // position are read from.
    battle_raise_event(number);
    battle_cleanup(number);
}

void battle_leave(Thing* fighter) {
    // The number is kept here because battle_remove_creature sets the creature's own copy to 0
    // before the clean-up needs it.
    const s32 number = creature_control_get(fighter->control_number)->battle_number;
    if (number != 0) {
        battle_remove_creature(fighter);
        battle_cleanup(number);
    } else {
        report_error(BATTLE_MODULE, __LINE__, "Hmmm... Attempt to remove creature from battle when he isn't in one");
    }
    battle_events_forget_places();
}

void battle_leave_if_in_one(Thing* fighter) {
    if (creature_control_get(fighter->control_number)->battle_number != 0) battle_leave(fighter);
}

int battle_has_creature_of_player(s32 player, s32 battle_number) {
    u16 member = battle_record(battle_number).first_member;
    for (s32 steps = 0; member != 0 && steps < BATTLE_CHAIN_LIMIT; ++steps) {
        if (thing_get(member)->owner == player) return 1;
        member = battle_cctrl(member)->battle_next;
    }
    return 0;
}

s32 battle_find_first_of_player(s32 player) {
    for (s32 b = BATTLE_FIRST; b <= BATTLE_LAST; ++b)
        if (battle_in_use(b) && battle_has_creature_of_player(player, b)) return b;
    return 0;
}

s32 battle_find_last_of_player(s32 player) {
    for (s32 b = BATTLE_LAST; b >= BATTLE_FIRST; --b)
        if (battle_in_use(b) && battle_has_creature_of_player(player, b)) return b;
    return 0;
}

// The wrapped search starts again at 1 and may come back to the number given. With battles 3 and
// 7, the next after 7 is 3; with 7 alone it is 7 again; with none it is 0.
s32 battle_next_of_player(s32 player, s32 battle_number) {
    if (battle_number < BATTLE_LAST) {
        for (s32 b = battle_number + 1; b <= BATTLE_LAST; ++b)
            if (battle_counts_for(player, b)) return b;
    }
    return battle_find_first_of_player(player);
}

// A number of 0 or 1 has nothing below it and goes straight to the player's highest battle.
s32 battle_previous_of_player(s32 player, s32 battle_number) {
    if (battle_number > BATTLE_FIRST) {
        for (s32 b = battle_number - 1; b >= BATTLE_FIRST; --b)
            if (battle_counts_for(player, b)) return b;
    }
    return battle_find_last_of_player(player);
}

int battle_is_shown_for_player(s32 player, s32 battle_number) {
    // Number 0 is refused before the slots are read, as a slot holding 0 would match it. This also
    // ends the searches for unshown battles when the player has none.
    if (battle_number == 0 || player < 0 || player >= DUNGEONS_COUNT) return 0;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    for (int i = 0; i < BATTLE_BUTTONS; ++i)
        if (dungeon->battle_button_slots[i] == battle_number) return 1;
    return 0;
}

// Steps round the ring of the player's battles until one is not on a button, and stops on meeting
// the first candidate again. With battles 2, 5 and 9, and 2 and 5 shown, the search from 2 tries 5
// and returns 9; with all three shown it goes 5, 9, 2, 5 and returns 0.
s32 battle_next_unshown_of_player(s32 player, s32 battle_number) {
    const s32 first = battle_next_of_player(player, battle_number);
    s32 n = first;
    while (battle_is_shown_for_player(player, n)) {
        n = battle_next_of_player(player, n);
        if (n == first) return 0;
    }
    return n;
}

s32 battle_previous_unshown_of_player(s32 player, s32 battle_number) {
    const s32 first = battle_previous_of_player(player, battle_number);
    s32 n = first;
    while (battle_is_shown_for_player(player, n)) {
        n = battle_previous_of_player(player, n);
        if (n == first) return 0;
    }
    return n;
}

void battle_zoom_to(Player* player, s32 battle_number) {
    const Battle& battle = battle_record(battle_number);
    // The number itself is tested too, because battle_record turns a bad one into record 0 rather
    // than failing.
    if (battle_number <= 0 || battle_number > BATTLE_LAST || battle.first_member == 0) return;
    const Thing* first = thing_get(battle.first_member);
    player->zoom_target_x = first->position.x;
    player->zoom_target_y = first->position.y;
    set_player_instance(player, PlInst_ZOOM_TO_POSITION, 0);
}
