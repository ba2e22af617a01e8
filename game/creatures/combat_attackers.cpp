// Attackers and enemy choice: the scoring of targets, the search for the best enemy, the
// attacker slots (4 melee and 4 ranged against each creature), entering, switching and
// leaving combat, the flee destination and the attack instance for a distance.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/battle.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/interface/sound.h"
#include "game/navigation/routes.h"

namespace {

constexpr const char* kCombatAttackersModule = "creature";
constexpr s32 NO_LIMIT = 2147483647;
// Scores count closeness up to this distance.
constexpr s32 SCORE_RANGE = 5376;
// The object model a hero flees to.
constexpr s32 HERO_FLEE_OBJECT_MODEL = 49;
// The creature sound of a creature taking an attacker slot.
constexpr s32 SOUND_KIND_TAKES_SLOT = 11;
// Announcements: two of the local player's creatures fight, one of them attacks, one is attacked.
constexpr s32 ANNOUNCE_OWN_FIGHT = 20;
constexpr s32 ANNOUNCE_ATTACKING = 14;
constexpr s32 ANNOUNCE_ATTACKED = 13;

// Row order is priority: choose_from takes the first ready row whose band holds the distance. At
// distance 200 a creature owning 7 and 1 starts 7 when it is ready and 1 otherwise; at 100 just
// the rows with a minimum of 0 (28, 29, 1, 2) can start.
constexpr FightInstance kRangedFightInstances[] = {
    {7, 156, NO_LIMIT},  {6, 768, NO_LIMIT},  {9, 768, NO_LIMIT},  {27, 156, NO_LIMIT},
    {12, 156, NO_LIMIT}, {17, 156, NO_LIMIT}, {16, 156, NO_LIMIT}, {20, 156, NO_LIMIT},
    {19, 156, NO_LIMIT}, {5, 156, NO_LIMIT},  {4, 156, NO_LIMIT},  {28, 0, 284},
    {29, 0, 284},        {21, 156, 284},      {1, 0, 284},         {2, 0, 284},
};
// Beyond 284 only 27 and 7 can start, so a melee fighter without them gets a negative answer until
// it has closed in.
constexpr FightInstance kMeleeFightInstances[] = {
    {27, 156, NO_LIMIT}, {7, 156, NO_LIMIT}, {28, 0, 284}, {29, 0, 284},
    {21, 156, 284},      {1, 0, 284},        {2, 0, 284},
};
// The ranged fight table without instances 7, 12, 16 and 29, in the same order of preference.
constexpr FightInstance kObjectRangedInstances[] = {
    {6, 768, NO_LIMIT},  {9, 768, NO_LIMIT},  {27, 156, NO_LIMIT}, {17, 156, NO_LIMIT},
    {20, 156, NO_LIMIT}, {19, 156, NO_LIMIT}, {5, 156, NO_LIMIT},  {4, 156, NO_LIMIT},
    {28, 0, 284},        {21, 156, 284},      {1, 0, 284},         {2, 0, 284},
};
constexpr FightInstance kObjectMeleeInstances[] = {
    {27, 156, NO_LIMIT}, {28, 0, 284}, {21, 156, 284}, {1, 0, 284}, {2, 0, 284},
};
// Also in order of preference, but with no distance bands: choose_job_attack_instance takes no
// distance.
constexpr u8 kJobAttackInstances[] = {5, 4, 19, 20, 9, 27, 26, 12};

CreatureControl* cctrl_of(const Thing* thing) {
    return creature_control_get(thing->control_number);
}

// The preference alone is not enough: without a ranged attack instance the creature is treated as
// a melee fighter when slots are handed out.
bool prefers_ranged(Thing* creature) {
    return creature_stats_of(creature).attack_preference == 2 && creature_has_ranged_attack(creature);
}

// The dungeon of the creature's owner; null for an owner without one.
Dungeon* owner_dungeon(const Thing* creature) {
    if (creature->owner < 0 || creature->owner >= DUNGEONS_COUNT ||
        creature->owner == game.neutral_player_number)
        return nullptr;
    return dungeon_get(u32(creature->owner));
}

// creature_join_enemy raises this count and the three remove functions lower it, while the add
// functions leave it alone. Taking a role without going through creature_join_enemy would
// therefore unbalance it.
void combat_count_raise(Thing* creature) {
    if (Dungeon* dungeon = owner_dungeon(creature)) dungeon->creatures_in_combat += 1;
}

// The count stops at 0: a further lowering is reported with the caller's message instead of being
// carried out.
void combat_count_lower(Thing* creature, const char* message) {
    Dungeon* dungeon = owner_dungeon(creature);
    if (dungeon != nullptr && dungeon->creatures_in_combat > 0)
        dungeon->creatures_in_combat -= 1;
    else
        report_error(kCombatAttackersModule, __LINE__, "%s", message);
}

// A live creature with its control record.
bool live_creature(const Thing* thing) {
    // The class and control number are tested before the control record is looked up, because slot
    // lists hold bare thing numbers that may by now name something else.
    return !thing_is_invalid(thing) && (thing->in_use_flags & TF_IN_USE) &&
           thing->thing_class == TCls_Creature && thing->control_number != 0 &&
           (cctrl_of(thing)->control_flags & CCF_IN_USE);
}

// The creature's enemy is still the thing it took (not a reused thing number).
bool enemy_is_the_one_taken(const Thing* creature, const Thing* enemy) {
    return live_creature(enemy) && enemy->creation_turn == cctrl_of(creature)->enemy_creation_turn;
}

// Links the two sides of a fight: the creature's role and enemy fields, and a slot plus the count
// in the enemy's record. Both sides change together or, when 0 is returned, not at all, which lets
// creature_join_enemy try another kind of slot after a refusal.
int add_attacker(Thing* creature, Thing* enemy, bool ranged) {
    CreatureControl* cctrl = cctrl_of(creature);
    // One role at a time: a second one would overwrite the enemy field and leave the creature's
    // number behind in the first enemy's slot list.
    if (cctrl->combat_role != 0) {
        report_error(kCombatAttackersModule, __LINE__,
                     ranged ? "CREATURE IN COMBAT ALREADY - ADDING RANGED"
                            : "CREATURE IN COMBAT ALREADY - ADDING MELEE");
        return 0;
    }
    CreatureControl* ectrl = cctrl_of(enemy);
    // References into the enemy's record let one body serve both kinds; the write to count further
    // down changes the enemy, not a copy.
    u8& count = ranged ? ectrl->ranged_attacker_count : ectrl->melee_attacker_count;
    u16* slots = ranged ? ectrl->ranged_attackers : ectrl->melee_attackers;
    // A full list is an ordinary refusal and is not reported. The later report covers a count
    // below 4 with no zero slot, where count and slots disagree.
    if (count >= COMBAT_SLOTS) return 0;
    s32 free_slot = -1;
    for (s32 i = 0; i < COMBAT_SLOTS && free_slot < 0; ++i)
        if (slots[i] == 0) free_slot = i;
    if (free_slot < 0) {
        report_error(kCombatAttackersModule, __LINE__,
                     ranged ? "I Cannot Add A Ranged Attacker - NOT POSSIBLE"
                            : "I Cannot Add A Melee Attacker - NOT POSSIBLE");
        return 0;
    }
    cctrl->combat_role = ranged ? CombR_RANGED : CombR_MELEE;
    cctrl->enemy = enemy->index;
    // The creation turn is stored beside the number so that a later thing reusing that number is
    // not taken for this enemy.
    cctrl->enemy_creation_turn = enemy->creation_turn;
    slots[free_slot] = creature->index;
    count = u8(count + 1);
    battle_add_fighters(creature, enemy);
    return 1;
}

// Gives up a melee or ranged slot. An enemy that is gone (its number reused, or no longer
// a creature) keeps no slot list of ours: only the creature's own side is cleared then.
void remove_attacker(Thing* creature, Thing* enemy, bool ranged) {
    // Balances the raise made by creature_join_enemy for this role.
    combat_count_lower(creature, ranged ? "FIGHT COUNT INCORRECT" : "COMBAT COUNT INCORRECT");
    if (thing_is_invalid(enemy)) {
        report_error(kCombatAttackersModule, __LINE__,
                     ranged ? "TRYING TO REMOVE NULL RANGED ENEMY!" : "TRYING TO REMOVE NULL MELEE ENEMY!");
        return;
    }
    if (enemy_is_the_one_taken(creature, enemy)) {
        CreatureControl* ectrl = cctrl_of(enemy);
        u8& count = ranged ? ectrl->ranged_attacker_count : ectrl->melee_attacker_count;
        u16* slots = ranged ? ectrl->ranged_attackers : ectrl->melee_attackers;
        // Slots are cleared in place and not closed up, so the lists can have gaps; loops over
        // them must visit all 4 entries and skip zeros instead of stopping at the count.
        for (s32 i = 0; i < COMBAT_SLOTS; ++i)
            if (slots[i] == creature->index) slots[i] = 0;
        if (count == 0)
            report_error(kCombatAttackersModule, __LINE__,
                         ranged ? "Thing has no ranged attackers to be removed!"
                                : "Thing has no melee attackers to be removed!");
        else
            count = u8(count - 1);
    }
    CreatureControl* cctrl = cctrl_of(creature);
    cctrl->enemy = 0;
    // Giving up a role also ends a fight to the death, so creature_change_enemy drops that flag as
    // well.
    cctrl->fight_to_death = 0;
    cctrl->enemy_creation_turn = 0;
    // The enemy fields must be cleared together with the role bit: the add functions refuse a
    // creature whose role is not 0.
    cctrl->combat_role = u8(cctrl->combat_role & ~(ranged ? CombR_RANGED : CombR_MELEE));
    battle_leave(creature);
}

// Throws every attacker of one kind out of its slot; each goes to its start state. A slot
// that no longer names a creature fighting this one is simply cleared.
void throw_out_attackers(Thing* creature, bool ranged) {
    CreatureControl* cctrl = cctrl_of(creature);
    // Works on a copy, because removing an attacker zeroes entries of the very list being walked.
    u16 attackers[COMBAT_SLOTS];
    std::memcpy(attackers, ranged ? cctrl->ranged_attackers : cctrl->melee_attackers, sizeof attackers);
    const u8 role = ranged ? CombR_RANGED : CombR_MELEE;
    for (u16 n : attackers) {
        if (n == 0) continue;
        Thing* attacker = thing_get(n);
        // The attacker must name this creature as its enemy and hold the matching role. Otherwise
        // it may be in a fight with someone else, and removing it would break that fight.
        if (live_creature(attacker) && cctrl_of(attacker)->enemy == creature->index &&
            (cctrl_of(attacker)->combat_role & role)) {
            if (ranged)
                remove_ranged_attacker(attacker, creature);
            else
                remove_melee_attacker(attacker, creature);
            // The role is given up before the state change, so the attacker goes to its start
            // state with no enemy recorded.
            creature_set_start_state(attacker);
            continue;
        }
        // A stale entry is cleaned on this creature's side alone, leaving the thing it names
        // untouched. The test on count keeps it from wrapping below 0.
        u16* slots = ranged ? cctrl->ranged_attackers : cctrl->melee_attackers;
        u8& count = ranged ? cctrl->ranged_attacker_count : cctrl->melee_attacker_count;
        for (s32 i = 0; i < COMBAT_SLOTS; ++i)
            if (slots[i] == n) {
                slots[i] = 0;
                if (count > 0) count = u8(count - 1);
            }
    }
}

// The best of one attacker list: the winner's check result, the attacker and its score.
s32 best_of_attackers(Thing* creature, const u16* slots, Thing** best, s32* best_score, s32 limit) {
    // Doubles as the "found one" mark: while it is 0 the first fit attacker is accepted whatever
    // its score. Later ones need a strictly higher score, so a tie keeps the earlier slot.
    s32 result = 0;
    for (s32 i = 0; i < COMBAT_SLOTS; ++i) {
        if (slots[i] == 0) continue;
        Thing* attacker = thing_get(slots[i]);
        if (!live_creature(attacker)) continue;
        const s32 distance = get_combat_distance(creature, attacker);
        if (distance >= limit) continue;
        // Attackers are checked with use_route set, while the wider search in
        // find_best_enemy_within passes 0 and so uses the slab walk.
        const s32 check = combat_check_target(creature, attacker, distance, 1, 0);
        if (check <= 0) continue;
        const s32 score = combat_score(creature, attacker, check, distance);
        if (result == 0 || score > *best_score) {
            result = check;
            *best = attacker;
            *best_score = score;
        }
    }
    return result;
}

// The first pass looks for something that can start now, the second for something merely owned,
// returned negative. With the melee table, a creature owning only instance 1 gets 1 at distance
// 200 if it is ready, and -1 at distance 300, since 300 is past 284.
s32 choose_from(Thing* creature, const FightInstance* rows, size_t count, s32 distance) {
    for (size_t i = 0; i < count; ++i)
        if (creature_has_instance(creature, rows[i].instance) &&
            creature_instance_is_ready(creature, rows[i].instance) && rows[i].min_distance <= distance &&
            distance <= rows[i].max_distance)
            return rows[i].instance;
    for (size_t i = 0; i < count; ++i)
        if (creature_has_instance(creature, rows[i].instance)) return -s32(rows[i].instance);
    return 0;
}

bool instance_ready(Thing* creature, s32 instance) {
    return creature_has_instance(creature, instance) && creature_instance_is_ready(creature, instance);
}

} // namespace

// Positions 1000 apart with footprints 256 and 128 give 1000 - 192 = 808. Overlapping footprints
// can make the result negative. next_creature_within repeats this formula, so the two must be
// changed together.
s32 get_combat_distance(const Thing* a, const Thing* b) {
    return get_chessboard_distance(&a->position, &b->position) - (s32(a->footprint) + s32(b->footprint)) / 2;
}

// Higher is better. Each attacker already on the target costs 258, slightly more than the 256 that
// closeness can add at distances from 0 up, so a less crowded target beats a nearer one. Melee
// with one attacker at distance 2688 and no ranged preference: 258 + 3 * 258 + 128 + 128 = 1288.
// Mode 2 with one ranged attacker there: 1 + 774 + 128 = 903.
s32 combat_score(Thing* creature, Thing* target, s32 mode, s32 distance) {
    const CreatureControl* tctrl = cctrl_of(target);
    const s32 r = tctrl->ranged_attacker_count, k = tctrl->melee_attacker_count;
    // Capping the distance keeps closeness from going negative for far targets: from 5376 on it is
    // 0.
    const s32 d = distance < SCORE_RANGE ? distance : SCORE_RANGE;
    const s32 closeness = (SCORE_RANGE - d) * 256 / SCORE_RANGE;
    const s32 preference = creature_stats_of(creature).attack_preference;
    // A creature that prefers and has ranged attacks is scored by the target's ranged slots even
    // when it could reach it on foot, since creature_join_enemy will try a ranged slot first.
    if (preference == 2 && (mode == 2 || creature_has_ranged_attack(creature)))
        return 258 + (4 - r) * 258 + closeness;
    // A preference of 2 gets this far in melee mode only when the creature has no ranged attack;
    // it then loses the 258 base that other melee fighters get.
    s32 score = (mode == 2 || preference == 2) ? 1 : 258;
    if (mode == 2)
        score += (4 - r) * 258;
    else
        score += (4 - k) * 258 + 128;
    return score + closeness;
}

s32 best_attacker_within(Thing* creature, Thing** attacker, s32* score, s32 limit) {
    const CreatureControl* cctrl = cctrl_of(creature);
    *attacker = nullptr;
    *score = 0;
    // Melee attackers come first as a group: one that passes the target check wins over every
    // ranged attacker, whatever the scores. When none passes, attacker and score are still null
    // and 0 for the ranged list.
    if (cctrl->melee_attacker_count != 0) {
        const s32 result = best_of_attackers(creature, cctrl->melee_attackers, attacker, score, limit);
        if (result > 0) return result;
    }
    if (cctrl->ranged_attacker_count != 0)
        return best_of_attackers(creature, cctrl->ranged_attackers, attacker, score, limit);
    return 0;
}

s32 best_attacker_to_fight(Thing* creature, Thing** attacker, s32* score) {
    return best_attacker_within(creature, attacker, score, NO_LIMIT);
}

namespace {

// The searcher's side of the distance test of the enemy search: its position and footprint,
// and the greatest combat distance the search takes (below the limit and within the reach).
struct EnemyBound {
    s32 bound; // map units; at least -131072 (a combat distance is never below -65535)
    s32 x, y;
    u32 footprint;
};

// From creature n on along the creature list, the first whose get_combat_distance from the
// searcher is within the bound (0 when the list or the guard runs out first). Nearly every
// creature of the list fails that test, so it runs here alone, in a loop that keeps only the
// list walk and the distance in hand; the guard counts the creatures passed over.
[[gnu::noinline]] u32 next_creature_within(const EnemyBound& near, u32 n, u32& guard_count) {
    const s32 bound = near.bound, x = near.x, y = near.y;
    const u32 footprint = near.footprint;
    u32 guard = guard_count;
    for (; n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* other = thing_get(n);
        const s32 ax = std::abs(s32{other->position.x} - x), ay = std::abs(s32{other->position.y} - y);
        const s32 half = static_cast<s32>((footprint + other->footprint) / 2);
        // Same value as get_combat_distance. "Within the bound" includes the bound itself, which
        // is why the caller passes its limit less 1.
        if ((ax > ay ? ax : ay) - half <= bound) {
            guard_count = guard;
            return n;
        }
        n = other->next_of_class;
    }
    guard_count = guard;
    return 0;
}

} // namespace

// Creatures holding a slot against the searcher have priority: if one of them is fit to fight, the
// creature list is not searched at all, even if a better target stands nearby.
s32 find_best_enemy_within(Thing* creature, Thing** enemy, s32 limit) {
    s32 best_score = 0;
    s32 result = best_attacker_within(creature, enemy, &best_score, limit);
    if (result > 0) return result;
    *enemy = nullptr;
    // A target beyond the reach fails the target check whatever else holds, so the search
    // passes over it first (the checks before it read and change nothing).
    const s32 reach = combat_check_reach(creature);
    EnemyBound near{};
    // With limit 1000 and reach 3000 the bound is 999; with NO_LIMIT it is the reach. The 64-bit
    // arithmetic keeps limit - 1 from overflowing, and the floor lies below every possible combat
    // distance, so a very low limit simply finds nothing.
    near.bound = static_cast<s32>(std::max<s64>(std::min<s64>(s64{limit} - 1, reach), -131072));
    near.x = creature->position.x;
    near.y = creature->position.y;
    near.footprint = creature->footprint;
    u32 guard = 0;
    for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0 && guard < THINGS_COUNT;
         ++guard) {
        n = next_creature_within(near, n, guard);
        if (n == 0) break;
        Thing* other = thing_get(n);
        // Stepped on before the tests, because each continue below goes straight to the next
        // search from n.
        n = other->next_of_class;
        const s32 distance = get_combat_distance(creature, other);
        // Whatever already fights the searcher is passed over here; the slot holders among them
        // have just been tried by best_attacker_within.
        if (!creature_can_fight(creature, other) || creature_is_fighting_target(other, creature)) continue;
        const s32 check = combat_check_target(creature, other, distance, 0, 0);
        if (check <= 0) continue;
        const s32 score = combat_score(creature, other, check, distance);
        if (result == 0 || score > best_score) {
            result = check;
            best_score = score;
            *enemy = other;
        }
    }
    return result;
}

s32 find_best_enemy(Thing* creature, Thing** enemy) {
    return find_best_enemy_within(creature, enemy, NO_LIMIT);
}

// Foretells the slot creature_join_enemy would give, trying the kinds in the same order, and
// returns the FightK values. With 4 melee and 1 ranged attacker on the enemy, mode 1 gives 2 to a
// creature with a ranged attack and 1 to one without. Change both functions together.
s32 combat_slot_kind(Thing* creature, Thing* enemy, s32 mode) {
    const CreatureControl* ectrl = cctrl_of(enemy);
    const bool ranged_free = ectrl->ranged_attacker_count < COMBAT_SLOTS;
    if (mode == 2) return ranged_free ? 2 : 1;
    if (prefers_ranged(creature) && ranged_free) return 2;
    if (ectrl->melee_attacker_count < COMBAT_SLOTS) return 3;
    if (creature_has_ranged_attack(creature) && ranged_free) return 2;
    return 1;
}

// Makes no turn test of its own, so every call costs a full enemy search. A fit enemy leads to
// combat or flight; with none, a creature that still has attackers in its slots flees from them.
int creature_check_combat_or_flee(Thing* creature) {
    CreatureControl* cctrl = cctrl_of(creature);
    Thing* enemy = nullptr;
    const s32 mode = find_best_enemy(creature, &enemy);
    bool flee = false;
    if (mode > 0) {
        // A creature that already holds a role, such as an object fight, does not give it up for a
        // mere waiting place.
        if (cctrl->combat_role != 0 && combat_slot_kind(creature, enemy, mode) == 1) return 0;
        if (!creature_must_flee(creature, enemy)) {
            creature_enter_combat(creature, enemy, mode);
            return 1;
        }
        // An unseen invisible creature only flees from attackers it already has.
        flee = !((cctrl->spell_flags & CSPF_INVISIBLE) && cctrl->attack_visibility <= 0);
    }
    if (!flee && cctrl->melee_attacker_count == 0 && cctrl->ranged_attacker_count == 0) return 0;
    // The state machine may refuse the change, so the flee position and start turn are written
    // only once it has agreed.
    if (!external_set_creature_state(creature, CrSt_FLEEING)) return 0;
    creature_set_flee_position(creature);
    cctrl->flee_start_turn = game.GameTurn;
    return 1;
}

void creature_enter_combat(Thing* creature, Thing* enemy, s32 mode) {
    CreatureControl* cctrl = cctrl_of(creature);
    // Object and door roles pass this test, but the add functions refuse any role. Such a role
    // must therefore be gone by the time creature_join_enemy runs, after the state change.
    if (cctrl->combat_role & ~(CombR_OBJECT | CombR_DOOR)) {
        const s32 state = creature->active_state == CrSt_WALKING_TO_POSITION ? creature->continue_state
                                                                             : creature->active_state;
        report_error(kCombatAttackersModule, __LINE__, "CREATURE IN COMBAT ALREADY - STATE(%d)", state);
        return;
    }
    // Must come before joining: a refused change then leaves no slot taken and no count raised.
    if (!external_set_creature_state(creature, CrSt_FIGHTING)) return;
    cctrl->melee_position_held = 0;
    cctrl->fight_to_death = 0;
    creature_join_enemy(creature, enemy, mode);
    creature_set_flee_position(creature);
}

int creature_start_fight_to_death(Thing* creature, Thing* enemy, s32 mode) {
    CreatureControl* cctrl = cctrl_of(creature);
    if (cctrl->combat_role != 0) {
        report_error(kCombatAttackersModule, __LINE__, "CREATURE IN COMBAT ALREADY - ADDING TILL DEATH");
        return 0;
    }
    if (external_set_creature_state(creature, CrSt_FIGHTING)) {
        creature_join_enemy(creature, enemy, mode);
        cctrl->melee_position_held = 0;
        // Set after joining and kept until the role is given up. Unlike creature_enter_combat,
        // this entry sets no flee position.
        cctrl->fight_to_death = 1;
    }
    return 1;
}

// Needs a creature without a role. The mode is stored because later scoring, in
// creature_keeps_enemy and creature_take_weakest_slot, uses it again.
void creature_join_enemy(Thing* creature, Thing* enemy, s32 mode) {
    CreatureControl* cctrl = cctrl_of(creature);
    combat_count_raise(creature);
    cctrl->attack_mode = u8(mode);
    // Announced only when the enemy holds no melee or ranged slot itself, so joining against a
    // creature already in the thick of a fight stays silent.
    if (!(cctrl_of(enemy)->combat_role & (CombR_MELEE | CombR_RANGED))) {
        const bool mine = creature->owner == my_player_number, theirs = enemy->owner == my_player_number;
        if (mine && theirs)
            announce_play(ANNOUNCE_OWN_FIGHT, 400, 1);
        else if (mine)
            announce_play(ANNOUNCE_ATTACKING, 400, 1);
        else if (theirs)
            announce_play(ANNOUNCE_ATTACKED, 400, 1);
    }
    // Waiting is the fallback when no add succeeds. The conditions below do the work themselves:
    // each add takes the slot or leaves the creature without a role, ready for the next try. With
    // 4 melee and 2 ranged attackers on the enemy, a mode 1 creature without ranged preference
    // fails the melee add and ends up ranged if it has such an attack.
    u8 kind = FightK_WAITING;
    if (mode == 2) {
        if (add_ranged_attacker(creature, enemy)) kind = FightK_RANGED;
    } else if (prefers_ranged(creature) && add_ranged_attacker(creature, enemy)) {
        kind = FightK_RANGED;
    } else if (add_melee_attacker(creature, enemy)) {
        kind = FightK_MELEE;
    } else if (creature_has_ranged_attack(creature) && add_ranged_attacker(creature, enemy)) {
        kind = FightK_RANGED;
    }
    if (kind == FightK_WAITING)
        add_waiting_attacker(creature, enemy);
    else
        creature_play_sound(creature, SOUND_KIND_TAKES_SLOT, 3, 0);
    cctrl->fight_kind = kind;
}

// Leaving comes first because joining needs an empty role. The new enemy may be the old one:
// waiting_reevaluate uses this to turn a waiting place into a slot.
void creature_change_enemy(Thing* creature, Thing* enemy, s32 mode) {
    creature_leave_combat(creature, thing_get(cctrl_of(creature)->enemy));
    creature_join_enemy(creature, enemy, mode);
}

int add_melee_attacker(Thing* creature, Thing* enemy) {
    return add_attacker(creature, enemy, false);
}

int add_ranged_attacker(Thing* creature, Thing* enemy) {
    return add_attacker(creature, enemy, true);
}

// Waiting takes no slot and has no upper limit. The enemy's record does not learn of it, so
// throw_out_attackers, which walks the slot lists, does not reach waiting creatures.
int add_waiting_attacker(Thing* creature, Thing* enemy) {
    CreatureControl* cctrl = cctrl_of(creature);
    if (cctrl->combat_role != 0) {
        report_error(kCombatAttackersModule, __LINE__, "CREATURE IN COMBAT ALREADY - WAITING");
        return 0;
    }
    cctrl->combat_role = CombR_WAITING;
    cctrl->enemy = enemy->index;
    cctrl->enemy_creation_turn = enemy->creation_turn;
    battle_add_fighters(creature, enemy);
    return 1;
}

void remove_melee_attacker(Thing* creature, Thing* enemy) {
    remove_attacker(creature, enemy, false);
}

void remove_ranged_attacker(Thing* creature, Thing* enemy) {
    remove_attacker(creature, enemy, true);
}

// Nothing has to be undone on the enemy's side, so no creation turn test is needed.
void remove_waiting_attacker(Thing* creature, Thing* enemy) {
    combat_count_lower(creature, "COMBAT COUNT INCORRECT");
    if (thing_is_invalid(enemy)) {
        report_error(kCombatAttackersModule, __LINE__, "TRYING TO REMOVE NULL WAITING ENEMY!");
        return;
    }
    CreatureControl* cctrl = cctrl_of(creature);
    cctrl->enemy = 0;
    cctrl->fight_to_death = 0;
    cctrl->enemy_creation_turn = 0;
    cctrl->combat_role = u8(cctrl->combat_role & ~CombR_WAITING);
    battle_leave(creature);
}

// Object and door roles fall through untouched.
void creature_leave_combat(Thing* creature, Thing* enemy) {
    const u8 role = cctrl_of(creature)->combat_role;
    if (role & CombR_MELEE)
        remove_melee_attacker(creature, enemy);
    else if (role & CombR_RANGED)
        remove_ranged_attacker(creature, enemy);
    else if (role & CombR_WAITING)
        remove_waiting_attacker(creature, enemy);
}

void creature_leave_all_combat(Thing* creature) {
    CreatureControl* cctrl = cctrl_of(creature);
    if (cctrl->combat_role != 0 && cctrl->enemy != 0)
        creature_leave_combat(creature, thing_get(cctrl->enemy));
    throw_out_attackers(creature, true);
    throw_out_attackers(creature, false);
    // Still needed after the steps above: a creature that was only attacked had no role to give
    // up, and throwing out its attackers takes them, not it, out of the battle.
    battle_leave_if_in_one(creature);
}

s32 creature_take_weakest_slot(Thing* creature, Thing* enemy, s32 mode) {
    // The creature's own score is the bar, and an attacker must fall strictly below it to be
    // replaced. With a bar of 900, an attacker at 1200 keeps its slot, but one that wants to flee
    // drops to 688 and loses it.
    const s32 bar = combat_score(creature, enemy, mode, get_combat_distance(creature, enemy));
    const CreatureControl* ectrl = cctrl_of(enemy);
    const u16* slots = mode == 2 ? ectrl->ranged_attackers : ectrl->melee_attackers;
    if ((mode == 2 ? ectrl->ranged_attacker_count : ectrl->melee_attacker_count) == 0) {
        report_error(kCombatAttackersModule, __LINE__,
                     mode == 2 ? "NO RANGED ATTACKERS - SERIOUS" : "NO MELEE ATTACKERS - SERIOUS");
        return 0;
    }
    Thing* weakest = nullptr;
    s32 lowest = bar;
    for (s32 i = 0; i < COMBAT_SLOTS; ++i) {
        if (slots[i] == 0) continue;
        Thing* attacker = thing_get(slots[i]);
        if (!live_creature(attacker)) continue;
        // Each attacker is scored with the mode it joined with. All scores share the same enemy
        // and thus the same crowding, so mode, preference and closeness tell them apart.
        s32 score = combat_score(attacker, enemy, cctrl_of(attacker)->attack_mode,
                                 get_combat_distance(attacker, enemy));
        if (creature_wants_to_flee(attacker, enemy)) score -= 512;
        if (score < lowest) {
            lowest = score;
            weakest = attacker;
        }
    }
    if (weakest != nullptr) {
        // The weakest is sent off before the creature joins again, since joining looks for an open
        // slot and falls back to waiting without one.
        creature_set_start_state(weakest);
        creature_change_enemy(creature, enemy, mode);
    }
    return 0;
}

// Returns 1 when the fight changed or no fit enemy is left, and 0 when the creature should carry
// on, which includes the turns between its checks.
s32 waiting_reevaluate(Thing* creature) {
    if (!creature_combat_turn(creature)) return 0;
    CreatureControl* cctrl = cctrl_of(creature);
    Thing* best = nullptr;
    const s32 mode = find_best_enemy(creature, &best);
    if (mode <= 0) return 1;
    if (best->index == cctrl->enemy && attack_mode_still_valid(creature, mode)) {
        // A creature that already has a slot against the best enemy has nothing to gain; the steps
        // below are for waiting ones.
        if (cctrl->fight_kind != FightK_WAITING) return 0;
        if (enemy_has_free_slot(creature, best, mode)) {
            creature_change_enemy(creature, best, mode);
            return 1;
        }
        creature_take_weakest_slot(creature, best, mode);
        return 0;
    }
    // Reached for a different enemy, and also for the same one when the kept attack mode no longer
    // holds.
    creature_change_enemy(creature, best, mode);
    return 1;
}

int creature_keeps_enemy(Thing* creature, Thing* enemy) {
    const CreatureControl* cctrl = cctrl_of(creature);
    // An enemy fighting back in melee is kept without comparing scores.
    if (creature_is_fighting_target(enemy, creature) && (cctrl_of(enemy)->combat_role & CombR_MELEE))
        return 1;
    if (cctrl->melee_attacker_count == 0) return 1;
    Thing* attacker = nullptr;
    s32 score = 0;
    if (best_attacker_to_fight(creature, &attacker, &score) <= 0) return 1;
    // The margin of 258 is one attacker's worth in combat_score and stops the creature from
    // switching back and forth over small differences. With the present enemy at 900, an attacker
    // at 1158 changes nothing, while one at 1159 makes this return 0.
    return score <=
           combat_score(creature, enemy, cctrl->attack_mode, get_combat_distance(creature, enemy)) + 258;
}

int find_flee_position(Thing* creature) {
    CreatureControl* cctrl = cctrl_of(creature);
    const s32 owner = creature->owner;
    if (owner >= 0 && owner < game.hero_player_number && owner < DUNGEONS_COUNT) {
        // The lair comes before the dungeon heart. Both positions are copied, so the destination
        // does not follow later changes.
        if (cctrl->lair_totem != 0) {
            cctrl->flee_position = thing_get(cctrl->lair_totem)->position;
            return 1;
        }
        const Dungeon* dungeon = dungeon_get(u32(owner));
        if (dungeon->heart_thing != 0) {
            cctrl->flee_position = thing_get(dungeon->heart_thing)->position;
            return 1;
        }
        const Player* player = player_get(u32(owner));
        if (player->player_kind == 1 && player->victory_state != VICTORY_LOST) {
            report_error(kCombatAttackersModule, __LINE__,
                         "CREATURE HAS NO DUNGEON HEART OR LAIR TO FLEE TO - POSSIBLE DESIGN ERROR");
            return 0;
        }
        // The creature's own position serves as destination, so it counts as having arrived at
        // once.
        cctrl->flee_position = creature->position;
        return 1;
    }
    if (owner == game.hero_player_number) {
        u32 guard = 0;
        for (u32 n = u32(game.thing_class_lists[TngList_Objects].first); n != 0 && guard < THINGS_COUNT;
             ++guard) {
            Thing* object = thing_get(n);
            n = object->next_of_class;
            if (object->model != HERO_FLEE_OBJECT_MODEL) continue;
            // Takes the first reachable object in list order, which need not be the nearest.
            if (creature_can_navigate_to(creature, &object->position, 0)) {
                cctrl->flee_position = object->position;
                return 1;
            }
        }
    }
    // With no new destination an earlier one is kept; x and y both 0 count as never set.
    return cctrl->flee_position.x != 0 || cctrl->flee_position.y != 0;
}

// Guarantees a destination: when the search fails, the creature's own position is used and the
// failure is reported.
void creature_set_flee_position(Thing* creature) {
    if (find_flee_position(creature)) return;
    report_error(kCombatAttackersModule, __LINE__, "COULDN'T GET A FLEE POSITION");
    cctrl_of(creature)->flee_position = creature->position;
}

// The first entry that is due and ready wins, so the order is the priority. Spells whose flag is
// already set are skipped, except 22, which needs its state flag set. Distance plays no part.
s32 choose_self_spell_instance(Thing* creature) {
    const CreatureControl* cctrl = cctrl_of(creature);
    if ((cctrl->state_flags & 0x04) && instance_ready(creature, 22)) return 22;
    if (!(cctrl->spell_flags & CSPF_INVISIBLE) && instance_ready(creature, 13)) return 13;
    // Integer division: with a maximum of 1000 the limit is 333, so health 332 qualifies and 333
    // does not.
    if (creature->health < s32(cctrl->max_health) / 3 && instance_ready(creature, 11)) return 11;
    if (!(cctrl->spell_flags & 0x04) && instance_ready(creature, 8)) return 8;
    if (!(cctrl->spell_flags & CSPF_SPEED) && instance_ready(creature, 15)) return 15;
    if (!(cctrl->spell_flags & 0x08) && instance_ready(creature, 10)) return 10;
    if (!(cctrl->spell_flags & 0x10) && instance_ready(creature, 24)) return 24;
    return 0;
}

s32 choose_ranged_fight_instance(Thing* creature, s32 distance) {
    // Self spells go before attacks. The result here is 0 or positive, never a negative "not
    // ready", so an unready self spell does not hold up the attack table.
    if (const s32 self = choose_self_spell_instance(creature); self > 0) return self;
    return choose_from(creature, kRangedFightInstances, std::size(kRangedFightInstances), distance);
}

s32 choose_melee_fight_instance(Thing* creature, s32 distance) {
    if (const s32 self = choose_self_spell_instance(creature); self > 0) return self;
    return choose_from(creature, kMeleeFightInstances, std::size(kMeleeFightInstances), distance);
}

// Unlike the creature fights, object fights try no self spells first.
s32 choose_object_ranged_instance(Thing* creature, s32 distance) {
    return choose_from(creature, kObjectRangedInstances, std::size(kObjectRangedInstances), distance);
}

s32 choose_object_melee_instance(Thing* creature, s32 distance) {
    return choose_from(creature, kObjectMeleeInstances, std::size(kObjectMeleeInstances), distance);
}

// A creature owning 5 and 19 with just 19 ready gets 19; with neither ready it gets -5, the
// earlier entry.
s32 choose_job_attack_instance(Thing* creature) {
    for (u8 i : kJobAttackInstances)
        if (instance_ready(creature, i)) return i;
    for (u8 i : kJobAttackInstances)
        if (creature_has_instance(creature, i)) return -s32(i);
    return 0;
}
