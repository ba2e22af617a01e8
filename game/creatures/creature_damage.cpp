// Creature damage, death and experience: damage through armour, healing, the kill with its
// credit and the knock-out into state 67, the death with the gold thrown out, the rebirth
// in the lair and the kind's way of dying, the dead body, and experience turned into levels
// (a creature at the top level may grow up into another kind).
#include <algorithm>

#include "game/core/create.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/entrance.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/creatures/room_jobs.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/interface/frontend.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

namespace {

constexpr const char* DMG_MODULE = "creature_damage";

// With armour capped at 200 of 256, at least 56/256 of a blow gets through: 100 damage still costs
// 21 health.
constexpr s32 DMG_ARMOUR_MAX = 200;
constexpr s32 DMG_HIT_FLASH_TURNS = 8;
constexpr u8 DMG_DRAW_HURT_TINT = 0x80;
constexpr s32 DMG_TOP_LEVEL = 9;
// Counted down by one in each call of process_unconscious, so the sleep lasts 2000 such calls.
constexpr s32 DMG_UNCONSCIOUS_TURNS = 2000;
// The ring of the most recently killed creatures of a dungeon.
constexpr s32 DMG_DEAD_RING_SIZE = 64;
// Gold is thrown out in pots of at most this much.
constexpr s32 DMG_GOLD_PILE_MOST = 400;
constexpr s32 DMG_GOLD_POT_MODEL = 6;
// The game record's flag (state_flags) that returns dead creatures to the creature pool.
constexpr u8 GSF_DEAD_RETURN_TO_POOL = 0x08;
// The imprison tendency of a dungeon.
constexpr u8 DMG_TENDENCY_IMPRISON = 0x01;
constexpr s32 ANNOUNCE_OWN_CREATURE_DIED = 11;
constexpr s32 ANNOUNCE_ENEMY_KILLED = 12;
constexpr s32 ANNOUNCE_KILL_DELAY = 40;
constexpr s32 SAMPLE_BODY_BURST = 47;
// The effects of the ways of dying and of the rebirth.
constexpr s32 EFFECT_BLOOD_BURST = 9;
constexpr s32 EFFECT_GORE_CLOUD = 13;
constexpr s32 EFFECT_SMOKE_PUFF = 16;
constexpr s32 EFFECT_REBIRTH = 17;
constexpr s32 EFFECT_ICE_SHARDS = 24;
// Shot kinds that always leave a burst body.
constexpr u8 SHOT_KIND_BURSTING_A = 2;
constexpr u8 SHOT_KIND_BURSTING_B = 24;
// The install language whose players see every kind keep its style of dying.
constexpr s32 LANGUAGE_KEEPS_BODY_STYLE = 3;
constexpr s32 KIND_KEEPS_BODY_STYLE_ABOVE = 13;

// The control number is not checked here; callers must already hold a creature with a control
// record, which is what dmg_is_creature tests.
CreatureControl* dmg_cctrl_of(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// A kind out of range reads the record of kind 0, so the reference is valid for any number.
const CreatureStats& dmg_stats_of_kind(s32 kind) {
    return game.creature_stats[kind >= 0 && kind < CREATURE_KINDS_COUNT ? kind : 0];
}

bool dmg_is_creature(const Thing* thing) {
    return !thing_is_invalid(thing) && (thing->in_use_flags & TF_IN_USE) &&
           thing->thing_class == TCls_Creature && thing->control_number != 0;
}

bool dmg_is_neutral(s32 owner) {
    return owner == game.neutral_player_number;
}

// Guards dungeon_get: a number that fails this test must not be used to index a dungeon. The
// neutral player is refused even if its number lies in range.
bool dmg_has_dungeon(s32 owner) {
    return owner >= 0 && owner < DUNGEONS_COUNT && !dmg_is_neutral(owner);
}

bool dmg_is_player(s32 owner) {
    return owner >= 0 && owner < PLAYERS_COUNT;
}

s32 dmg_death_style_of(s32 kind) {
    return creature_kind_data[kind >= 0 && kind < CREATURE_MODELS_COUNT ? kind : 0].death_style;
}

// The player whose directly controlled thing this is, or null.
Player* dmg_controlling_player(const Thing* thing) {
    for (s32 n = 0; n < PLAYERS_COUNT; ++n) {
        Player* player = player_get(u32(n));
        if ((player->player_flags & PLF_IN_USE) && player->controlled_thing == thing->index) return player;
    }
    return nullptr;
}

// Adds the (kind, level) pair to the dungeon's ring unless the ring holds it already.
void dead_ring_add(Dungeon* dungeon, u8 kind, u8 level) {
    // The clamp keeps the loop and the index below inside the array whatever count is stored.
    const s32 used = std::clamp<s32>(dungeon->dead_creature_count, 0, DMG_DEAD_RING_SIZE);
    for (s32 i = 0; i < used; ++i)
        if (dungeon->dead_creature_ring[i].kind == kind && dungeon->dead_creature_ring[i].level == level)
            return;
    // The ring fills from slot 0 first. Once all 64 slots are used, dead_creature_next picks the
    // slot to overwrite: from 0 it moves to 1, and after slot 63 it wraps to 0.
    if (used < DMG_DEAD_RING_SIZE) {
        dungeon->dead_creature_ring[used] = DeadCreature{kind, level};
        dungeon->dead_creature_count = used + 1;
        return;
    }
    const s32 next = std::clamp<s32>(dungeon->dead_creature_next, 0, DMG_DEAD_RING_SIZE - 1);
    dungeon->dead_creature_ring[next] = DeadCreature{kind, level};
    dungeon->dead_creature_next = (next + 1) % DMG_DEAD_RING_SIZE;
}

// Called only where the creature is really lost, so a rebirth or a knock-out adds nothing to the
// pool. It reads the model, so it must run before the thing is deleted.
void return_to_pool_when_set(const Thing* creature) {
    if (game.state_flags & GSF_DEAD_RETURN_TO_POOL) creature_pool_add(creature->model, 1, 1);
}

// The gold a dying creature carries lies on the floor in pots of at most 400, each pushed
// off in a random direction.
void throw_out_gold(Thing* creature) {
    // A creature carrying 950 gold leaves pots of 400, 400 and 150; with nothing carried the loop
    // does not run.
    s32 remaining = creature->gold_carried;
    while (remaining > 0) {
        const MapPosition pos = creature->position;
        Thing* pot = thing_new_object(&pos, DMG_GOLD_POT_MODEL, game.neutral_player_number, -1);
        // Without a free thing the loop ends early, and the gold not yet put into pots goes with
        // the creature, whose carried amount is zeroed below.
        if (pot == nullptr) break;
        const u32 angle = game_random(2048);
        const s32 speed = s32(game_random(128));
        const s32 rise = s32(game_random(64)) + 96;
        // Sine and cosine are scaled by 65536, hence the division: a speed of 100 with a sine of
        // 32768 gives a push of 50. The rise is at least 96, so each pot is thrown upward.
        thing_add_pending_velocity(pot, speed * angle_sine(angle) / 65536,
                                   -(speed * angle_cosine(angle) / 65536), rise);
        const s32 amount = std::min(remaining, DMG_GOLD_PILE_MOST);
        pot->gold_amount = u32(amount);
        remaining -= amount;
    }
    creature->gold_carried = 0;
}

// Shots fired by the creature outlive it as their own parents.
void reparent_shots(const Thing* creature) {
    // Shots name their parent by thing number. The creature's thing is deleted later in its death,
    // so this has to run first or the shots would keep a number that no longer means their
    // shooter.
    for (u32 n = u32(game.thing_class_lists[TngList_Shots].first); n != 0 && n < THINGS_COUNT;) {
        Thing* shot = thing_get(n);
        if (shot->parent == creature->index) shot->parent = shot->index;
        n = shot->next_of_class;
    }
}

// Effects of a kind up the creature's height, every 64 map units from its feet.
void effects_up_height(const Thing* creature, s32 effect_kind) {
    // A height of 128 gives three effects, at 0, 64 and 128; a height of 0 still gives one at the
    // feet.
    for (s32 dz = 0; dz <= creature->height; dz += 64) {
        MapPosition pos = creature->position;
        // The sum is capped before it is narrowed, since a height above 65535 would wrap round to
        // the floor.
        pos.z = u16(std::min<s32>(pos.z + dz, 65535));
        create_effect(&pos, effect_kind, creature->owner);
    }
}

void effect_at_half_height(const Thing* creature, s32 effect_kind) {
    MapPosition pos = creature->position;
    pos.z = u16(std::min<s32>(pos.z + creature->height / 2, 65535));
    create_effect(&pos, effect_kind, creature->owner);
}

// The creature leaves its body in the style; the body takes its velocity and facing.
void dmg_leave_body(Thing* creature, u8 body_style, bool burst) {
    // Both are copied before make_dead_body, which deletes the creature; from that call on the
    // creature must not be read.
    const Vector3 velocity = creature->base_velocity;
    const u16 facing = creature->facing;
    Thing* body = make_dead_body(creature, body_style);
    if (body == nullptr) {
        report_error(DMG_MODULE, __LINE__, "Cannot create dead thing");
        return;
    }
    body->base_velocity = velocity;
    body->facing = facing;
    if (burst) sound_on_thing(body, SAMPLE_BODY_BURST, 100, 0, 3, 0, 4, 256);
}

// Styles 2 to 5 show their effects and leave a body already lying, with the burst sound; any other
// style leaves a body that is still dying, without it. The effects come first because they read
// the creature's position, and leaving the body deletes the creature.
void die_in_style(Thing* creature, s32 style) {
    switch (style) {
        case 2: effects_up_height(creature, EFFECT_BLOOD_BURST); break;
        case 3:
            effects_up_height(creature, EFFECT_BLOOD_BURST);
            effect_at_half_height(creature, EFFECT_GORE_CLOUD);
            break;
        case 4: effect_at_half_height(creature, EFFECT_SMOKE_PUFF); break;
        case 5: effects_up_height(creature, EFFECT_ICE_SHARDS); break;
        default: dmg_leave_body(creature, DEAD_CREATURE_DYING, false); return;
    }
    dmg_leave_body(creature, DEAD_CREATURE_LYING, true);
}

// The way a creature dies: its kind's own, or shattered when frozen, or burst by the two
// bursting shot kinds.
s32 chosen_death_style(const Thing* creature) {
    const CreatureControl* cctrl = dmg_cctrl_of(creature);
    const CreatureStats& stats = dmg_stats_of_kind(creature->model);
    // A kind needs its own flag and either the right language or a model above 13: model 14 keeps
    // its style in any language, model 13 only in language 3. Keeping it overrules both frost and
    // bursting shots.
    const bool keeps = stats.keeps_body_style && (game.install_language == LANGUAGE_KEEPS_BODY_STYLE ||
                                                  creature->model > KIND_KEEPS_BODY_STYLE_ABOVE);
    if (keeps) return dmg_death_style_of(creature->model);
    // Frost is tested before the shot, so a frozen creature killed by a bursting shot still
    // shatters in style 5.
    if (cctrl->immobile_flags & CIF_FROZEN) return 5;
    if (cctrl->killed_by_shot == SHOT_KIND_BURSTING_A || cctrl->killed_by_shot == SHOT_KIND_BURSTING_B)
        return 2;
    return dmg_death_style_of(creature->model);
}

// Wakes a knocked-out creature: it is no longer unconscious nor held away, and a carrier
// puts it down where it stands.
void dmg_wake_up(Thing* creature) {
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    cctrl->control_flags = u8(cctrl->control_flags & ~(CCF_UNCONSCIOUS | CCF_AWAY_FROM_HOME));
    cctrl->unconscious_timer = 0;
    if (!(creature->in_use_flags & TF_CARRIED)) return;
    // The creature holds no number of its carrier that is used here, so the creature list is
    // searched for the one whose carried_thing names it.
    for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0 && n < THINGS_COUNT;) {
        Thing* carrier = thing_get(n);
        n = carrier->next_of_class;
        if (carrier == creature || carrier->control_number == 0) continue;
        CreatureControl* ccarrier = dmg_cctrl_of(carrier);
        if (ccarrier->carried_thing != creature->index) continue;
        job_put_down(carrier);
        break;
    }
    // Cleared whether or not a carrier was found, so a waking creature is never left marked as
    // carried.
    creature->in_use_flags = u8(creature->in_use_flags & ~TF_CARRIED);
    creature->motion_flags = u8(creature->motion_flags & ~TMF_TAKEN);
}

} // namespace

// ---- Health ---------------------------------------------------------------------------------

s32 creature_value_at_level(s32 value, s32 level) {
    // Each level adds 35 percent of the base value, without compounding, and level 0 gives the
    // base itself. Multiplying before dividing keeps the fraction: 300 at level 9 is 300 + 94500 /
    // 100 = 1245.
    return value + value * level * 35 / 100;
}

s32 creature_max_health_at_level(s32 kind, s32 level) {
    return creature_value_at_level(dmg_stats_of_kind(kind).base_health, std::clamp(level, 0, DMG_TOP_LEVEL));
}

void thing_damage(Thing* thing, s32 amount, s32 dealing_player) {
    // Health below zero marks a thing as already beaten, so further blows are ignored; a thing at
    // exactly 0 can still be hit.
    if (amount <= 0 || thing->health < 0) return;
    switch (thing->thing_class) {
        case TCls_Creature: {
            CreatureControl* cctrl = dmg_cctrl_of(thing);
            // A knocked-out creature takes no damage, which keeps the 1 health that creature_kill
            // left it.
            if (cctrl->control_flags & CCF_UNCONSCIOUS) return;
            s32 armour = dmg_stats_of_kind(thing->model).armour;
            // The spell raises armour by a quarter before the cap is applied: 100 becomes 125,
            // while 180 would be 225 and is held at 200.
            if (cctrl->spell_flags & CSPF_ARMOUR) armour = armour * 5 / 4;
            armour = std::clamp(armour, 0, DMG_ARMOUR_MAX);
            // Armour is a share of 256: 64 armour turns 100 damage into 192 * 100 / 256 = 75. A
            // blow that rounds to nothing still costs 1, as with 4 damage against 200 armour.
            const s32 dealt = std::max<s32>((256 - armour) * amount / 256, 1);
            // Health is 16 bits wide; the floor stops a huge blow from wrapping round to positive
            // health.
            thing->health = s16(std::max<s32>(thing->health - dealt, -32768));
            thing->draw_flags |= DMG_DRAW_HURT_TINT;
            thing->hit_flash_turns = DMG_HIT_FLASH_TURNS;
            Player* local = player_get(my_player_number);
            // Only the creature this machine's player is controlling colours the screen; other
            // players' controlled creatures do not.
            if ((thing->in_use_flags & TF_CONTROLLED) && local->controlled_thing == thing->index) {
                const s32 full =
                    std::max<s32>(creature_max_health_at_level(thing->model, cctrl->exp_level), 1);
                // The flash grows with the share of full health lost, in steps from 1 to 10: 30 of
                // 100 gives 3, 5 of 100 would give 0 and is raised to 1. The floor of 1 on full
                // health avoids a division by zero.
                player_add_hurt_flash(local, std::clamp(dealt * 10 / full, 1, 10));
            }
            // Noted only by the blow that takes health below zero, and only while nobody is noted
            // (-1). creature_kill falls back on it when neither a killer nor a kill owner decides
            // the credit.
            if (thing->health < 0 && cctrl->last_damager_owner == -1 && dealing_player != -1)
                cctrl->last_damager_owner = s8(dealing_player);
            return;
        }
        case TCls_Object:
            // Objects and doors take the whole amount, with no armour and no note of who dealt it.
            thing->health = s16(std::max<s32>(thing->health - amount, -32768));
            thing->draw_flags |= DMG_DRAW_HURT_TINT;
            return;
        case TCls_Door: thing->health = s16(std::max<s32>(thing->health - amount, -32768)); return;
        default: return;
    }
}

// The red flash lives in a creature's own bytes: on a door or a trap those bytes hold its
// opening, lock and rearm turn, so only a creature flashes.
void apply_damage_to_thing(Thing* thing, s32 amount, s32 dealing_player) {
    if (amount <= 0) return;
    thing_damage(thing, amount, dealing_player);
    // This also flashes a creature for which thing_damage returned early, such as an unconscious
    // one.
    if (thing->thing_class == TCls_Creature) thing->hit_flash_turns = DMG_HIT_FLASH_TURNS;
}

// Takes the damage straight from health and notes no damager. Like thing_damage it only lowers
// health; the kill itself is a separate call.
void creature_damage_unarmoured(Thing* creature, s32 damage) {
    if (creature->health < 0 || damage <= 0) return;
    creature->health = s16(std::max<s32>(creature->health - damage, -32768));
    creature->hit_flash_turns = DMG_HIT_FLASH_TURNS;
}

int creature_heal(Thing* creature, s32 amount) {
    const CreatureControl* cctrl = dmg_cctrl_of(creature);
    if (amount <= 0 || creature->health >= s32{cctrl->max_health}) return 0;
    // Added in 32 bits and capped before it is stored: 90 health plus 30 with a maximum of 100
    // gives 100. A creature already full returns 0, which callers use to tell that nothing was
    // healed.
    const s32 health = creature->health + amount;
    creature->health = s16(std::min<s32>(health, cctrl->max_health));
    return 1;
}

int creature_heal_with_flash(Thing* creature, s32 amount) {
    if (!creature_heal(creature, amount)) return 0;
    creature->hit_flash_turns = DMG_HIT_FLASH_TURNS;
    return 1;
}

// ---- Killing --------------------------------------------------------------------------------

void creature_kill(Thing* creature, Thing* killer, s32 kill_owner, u8 no_body, u8 counted,
                   u8 never_knock_out) {
    if (!dmg_is_creature(creature)) return;
    // From here on a null killer is the one sign of no killer, so the tests below need no second
    // check.
    if (thing_is_invalid(killer)) killer = nullptr;
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    // The state, combat and group ties are undone while the creature is still whole, because the
    // paths below either overwrite its state or delete it.
    cleanup_creature_state(creature);
    creature_leave_all_combat(creature);
    if (creature->in_use_flags & TF_IN_GROUP) creature_remove_from_group(creature);

    // A kill by the neutral player counts for nobody. Clearing counted skips the lost battle, the
    // credit to killer or kill owner and the killer's job_counter.
    if ((killer != nullptr && dmg_is_neutral(killer->owner)) ||
        (killer == nullptr && dmg_is_neutral(kill_owner)))
        counted = 0;
    events_delete_of_thing(creature);

    // This runs before the knock-out is decided, so a creature that ends up unconscious is also
    // entered in the dead ring and, when counted, as a lost battle.
    if (dmg_has_dungeon(creature->owner)) {
        Dungeon* dungeon = dungeon_get(u32(creature->owner));
        dead_ring_add(dungeon, creature->model, cctrl->exp_level);
        if (counted) dungeon->battles_lost = u16(dungeon->battles_lost + 1);
    }

    // The orbiting things go together with the flag, for a knocked-out creature as well; it
    // therefore also loses the armour bonus in thing_damage.
    if (cctrl->spell_flags & CSPF_ARMOUR) {
        spell_delete_orbiters(creature, SplK_ARMOUR);
        cctrl->spell_flags = u8(cctrl->spell_flags & ~CSPF_ARMOUR);
    }
    if (cctrl->state_flags & CSF_DISEASED) {
        spell_delete_orbiters(creature, SplK_DISEASE);
        cctrl->state_flags = u8(cctrl->state_flags & ~CSF_DISEASED);
    }

    // Credit for the kill.
    s32 credited = cctrl->last_damager_owner;
    // Order of precedence for a counted kill: the killer's owner, then a kill owner that is set
    // and not neutral, then the last damager. With no killer, kill owner 2 and last damager 1,
    // dungeon 2 gets it; uncounted, dungeon 1 does.
    if (counted) {
        if (killer != nullptr)
            credited = killer->owner;
        else if (kill_owner != -1 && !dmg_is_neutral(kill_owner))
            credited = kill_owner;
    }
    // Losing a creature to its own side wins nothing.
    if (credited != -1 && !dmg_is_neutral(credited) && credited != creature->owner &&
        dmg_has_dungeon(credited)) {
        Dungeon* winner = dungeon_get(u32(credited));
        winner->battles_won = u16(winner->battles_won + 1);
    }

    if (killer != nullptr && !dmg_is_neutral(killer->owner) && !dmg_is_neutral(kill_owner) &&
        dmg_has_dungeon(creature->owner)) {
        // The killer may be something other than a creature, which has no control record to count
        // kills in.
        if (dmg_is_creature(killer)) {
            CreatureControl* ckiller = dmg_cctrl_of(killer);
            ckiller->kills = u16(ckiller->kills + 1);
        }
        if (creature->owner == my_player_number)
            announce_play(ANNOUNCE_OWN_CREATURE_DIED, ANNOUNCE_KILL_DELAY, 1);
        else if (killer->owner == my_player_number)
            announce_play(ANNOUNCE_ENEMY_KILLED, ANNOUNCE_KILL_DELAY, 1);
        if (killer->owner == game.hero_player_number && game.hero_player_number < DUNGEONS_COUNT &&
            (dungeon_get(game.hero_player_number)->tendencies & DMG_TENDENCY_IMPRISON))
            report_error(DMG_MODULE, __LINE__, "HOW CAN HERO HAVE TEND TO IMPRISON");
        if (dmg_is_creature(killer)) {
            creature_change_anger(killer, dmg_stats_of_kind(killer->model).kill_anger, ANGER_ANNOYANCE);
            if (counted) {
                CreatureControl* ckiller = dmg_cctrl_of(killer);
                ckiller->job_counter = u8(ckiller->job_counter + 1);
            }
        }
        // This is the victim's dungeon: its hate grows towards the killer's owner, before the
        // knock-out is considered, so a capture raises it too.
        Dungeon* dungeon = dungeon_get(u32(creature->owner));
        if (killer->owner >= 0 && killer->owner < DUNGEONS_COUNT)
            dungeon->hate[killer->owner] = u16(dungeon->hate[killer->owner] + game.hate_per_kill);
        // A knock-out needs a killer, a kill that permits a body, and a killer's dungeon with both
        // a prison and the imprison tendency. If any of these is absent, the creature dies.
        if (!never_knock_out && !no_body && dmg_has_dungeon(killer->owner)) {
            const Dungeon* captor = dungeon_get(u32(killer->owner));
            if (captor->room_kind_first[RoK_PRISON] != 0 && (captor->tendencies & DMG_TENDENCY_IMPRISON)) {
                creature_clear_instance(creature);
                creature->active_state = CrSt_UNCONSCIOUS;
                cctrl->control_flags = u8(cctrl->control_flags | CCF_UNCONSCIOUS | CCF_AWAY_FROM_HOME);
                cctrl->unconscious_timer = DMG_UNCONSCIOUS_TURNS;
                // Health is below zero after a fatal blow and would still read as beaten; 1 makes
                // it a living creature again.
                creature->health = 1;
                // It lives on: a later death owes nothing to this one.
                cctrl->last_damager_owner = -1;
                cctrl->killed_by_shot = 0;
                // Returning here skips creature_die, so the captive keeps its thing, its gold and
                // its level.
                return;
            }
        }
    }

    // Only a death without a body ends the possession here; otherwise make_dead_body hands the
    // control on to the body.
    if (no_body && (creature->in_use_flags & TF_CONTROLLED)) {
        if (dmg_controlling_player(creature)) end_possession_at_death(creature);
        // Ending the control of a creature made for it alone takes the creature away.
        if (!dmg_is_creature(creature)) return;
    }
    creature_die(creature, no_body);
}

// ---- Dying ----------------------------------------------------------------------------------

void creature_die(Thing* creature, u8 no_body) {
    // The gold and the shots are dealt with first because they need the living thing. That is
    // before the rebirth test, so a reborn creature has lost its gold too. With no_body there is
    // no rebirth.
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    creature_clear_anger(creature, 0);
    throw_out_gold(creature);
    reparent_shots(creature);
    if (no_body) {
        return_to_pool_when_set(creature);
        thing_delete(creature, 0);
        return;
    }
    const CreatureStats& stats = dmg_stats_of_kind(creature->model);
    // rebirth_level counts from 1 and exp_level from 0: a rebirth_level of 5 needs an exp_level of
    // 4 or more. Without a lair totem there is nowhere to return to, and the creature dies.
    if (stats.rebirth_level != 0 && cctrl->lair_totem != 0 && cctrl->lair_totem < THINGS_COUNT &&
        cctrl->exp_level + 1 >= stats.rebirth_level) {
        creature_set_level(creature, cctrl->exp_level - 1);
        // creature_set_level only scales the old health, which after a fatal blow would stay
        // negative, so full health is set afterwards. A creature at level 0 stays there, since the
        // level is clamped.
        creature->health = s16(cctrl->max_health);
        cctrl->last_damager_owner = -1;
        cctrl->killed_by_shot = 0;
        // Shown once where it fell and, after the move, once more in the lair.
        create_effect(&creature->position, EFFECT_REBIRTH, creature->owner);
        const MapPosition lair = thing_get(cctrl->lair_totem)->position;
        thing_set_position(creature, &lair);
        create_effect(&creature->position, EFFECT_REBIRTH, creature->owner);
        // Its old state was cleaned up by the kill: it starts afresh in its lair.
        creature_set_start_state(creature);
        return;
    }
    return_to_pool_when_set(creature);
    // The style is worked out before die_in_style starts, because it reads the control record of a
    // creature that will be deleted.
    die_in_style(creature, chosen_death_style(creature));
}

Thing* make_dead_body(Thing* creature, u8 body_style) {
    // Everything the body needs is copied out before the deletion, which comes before the new
    // thing is made. The creature is therefore gone even when null is returned, and the caller's
    // pointer must not be used again.
    MapPosition pos = creature->position;
    const s32 kind = creature->model;
    const s32 owner = creature->owner;
    const u8 level = dmg_cctrl_of(creature)->exp_level;
    const u16 number = creature->index;
    const bool controlled = (creature->in_use_flags & TF_CONTROLLED) != 0;
    thing_delete(creature, 0);
    Thing* body = thing_new_dead_creature(&pos, kind, body_style, owner, level);
    if (body == nullptr) {
        report_error(DMG_MODULE, __LINE__, "Could not create dead thing.");
        return nullptr;
    }
    if (controlled) body->in_use_flags |= TF_CONTROLLED;
    if (!dmg_is_neutral(owner) && dmg_is_player(owner)) {
        Player* player = player_get(u32(owner));
        // The player is matched by the creature's old number, then pointed at the body with its
        // index and creation turn changed together, so both describe the same thing.
        if (player->controlled_thing == number) {
            player->controlled_thing = body->index;
            player->controlled_creation_turn = body->creation_turn;
        }
    }
    return body;
}

// ---- State 67 -------------------------------------------------------------------------------

s16 process_unconscious(Thing* creature) {
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    // Returns 0 while asleep and 1 on waking. A timer of 1 drops to 0 and wakes in the same call,
    // and a timer already at 0 wakes at once without going below zero.
    if (cctrl->unconscious_timer > 0) cctrl->unconscious_timer = u16(cctrl->unconscious_timer - 1);
    if (cctrl->unconscious_timer != 0) return 0;
    dmg_wake_up(creature);
    creature_set_start_state(creature);
    return 1;
}

// Wakes the creature without choosing a new state; process_unconscious does that itself when the
// time has run out.
s16 cleanup_unconscious(Thing* creature) {
    dmg_wake_up(creature);
    return 1;
}

// ---- Experience and levels ------------------------------------------------------------------

int creature_try_level_up(Thing* creature) {
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    const CreatureStats& stats = dmg_stats_of_kind(creature->model);
    const s32 units = stats.exp_for_level[std::clamp<s32>(cctrl->exp_level, 0, DMG_TOP_LEVEL)];
    // Experience is kept in 256ths of the units in the table: 100 units need 25600 points. The
    // 64-bit product cannot overflow, and a negative entry counts as 0.
    const u64 need = u64(u32(std::max(units, 0))) * 256u;
    if (cctrl->exp_points < need) return 0;
    // Only the price is taken and the rest is kept: 30000 points less 25600 leave 4400. Each call
    // buys one level at most, and the points are spent whether or not the request below is
    // granted.
    cctrl->exp_points = u32(cctrl->exp_points - need);
    creature_request_level_up(creature);
    return 1;
}

// Only raises a flag; creature_level_up later carries it out. A creature whose owner has no
// dungeon is never flagged.
void creature_request_level_up(Thing* creature) {
    if (!dmg_has_dungeon(creature->owner)) return;
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    const Dungeon* dungeon = dungeon_get(u32(creature->owner));
    const s32 kind = creature->model < CREATURE_KINDS_COUNT ? creature->model : 0;
    // With a limit of 5, a creature at exp_level 4 may still rise and one at 5 may not. At the top
    // level the flag is set only for a kind that can grow up.
    if (cctrl->exp_level >= dungeon->creature_level_limit[kind]) return;
    if (cctrl->exp_level < DMG_TOP_LEVEL || dmg_stats_of_kind(kind).grow_up_kind != 0)
        cctrl->state_flags = u8(cctrl->state_flags | CSF_LEVEL_UP);
}

// Returns 0 when nothing changed, 1 for a level gained, and -1 when another creature took its
// place; after -1 the pointer passed in is no longer valid.
int creature_level_up(Thing* creature) {
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    if (!(cctrl->state_flags & CSF_LEVEL_UP)) return 0;
    // Cleared first, so a failed growth is not tried again until a new request.
    cctrl->state_flags = u8(cctrl->state_flags & ~CSF_LEVEL_UP);
    if (cctrl->exp_level < DMG_TOP_LEVEL) {
        creature_set_level(creature, cctrl->exp_level + 1);
        return 1;
    }
    const CreatureStats& stats = dmg_stats_of_kind(creature->model);
    if (stats.grow_up_kind == 0) return 0;
    const MapPosition pos = creature->position;
    Thing* grown = thing_new_creature(&pos, stats.grow_up_kind, creature->owner);
    if (grown == nullptr) {
        report_error(DMG_MODULE, __LINE__, "COULD NOT CREATE CREATURE");
        return 0;
    }
    // grow_up_level counts from 1, so 1 becomes exp_level 0.
    creature_set_level_full_health(grown, s32{stats.grow_up_level} - 1);
    dmg_cctrl_of(grown)->state_timer = 50;
    initialise_creature_state(grown, CrSt_CELEBRATING);
    if (dmg_is_player(creature->owner) && !dmg_is_neutral(creature->owner)) {
        Player* owner = player_get(u32(creature->owner));
        // The player is moved to the grown creature before the old one is killed; otherwise the
        // kill would find it still controlled and end the possession as a death.
        if (owner->controlled_thing == creature->index) {
            if (creature->in_use_flags & TF_CONTROLLED) {
                end_possession(owner, creature);
                possess_thing(owner, grown);
            }
            owner->controlled_thing = grown->index;
            owner->controlled_creation_turn = grown->creation_turn;
        }
    }
    // The old creature is removed with no body, uncounted and without a knock-out. It is tested
    // again because ending the possession may already have taken it away.
    if (dmg_is_creature(creature)) creature_kill(creature, nullptr, -1, 1, 0, 1);
    return -1;
}

void creature_set_level(Thing* creature, s32 exp_level) {
    exp_level = std::clamp(exp_level, 0, DMG_TOP_LEVEL);
    CreatureControl* cctrl = dmg_cctrl_of(creature);
    // Taken before exp_level changes, as the old full health is the base of the scaling below.
    const s32 old_full = creature_max_health_at_level(creature->model, cctrl->exp_level);
    const s32 new_full = creature_max_health_at_level(creature->model, exp_level);
    cctrl->exp_level = u8(exp_level);
    cctrl->max_health = u16(new_full);
    creature_set_sprite_size(creature);
    // The share of health is kept: 50 of 100 becomes 67 when the new full health is 135. The test
    // avoids a division by zero for a kind without health.
    if (old_full > 0) creature->health = s16(s32{creature->health} * new_full / old_full);
    // Instances learned by this level (levels counted from 1) become available; a creature
    // that loses levels keeps those it had.
    const CreatureStats& stats = dmg_stats_of_kind(creature->model);
    for (s32 i = 0; i < 10; ++i) {
        const u8 instance = stats.learned_instance[i];
        if (instance != 0 && instance < CREATURE_INSTANCES_COUNT &&
            stats.learned_at_level[i] <= exp_level + 1)
            cctrl->instances_available[instance] = 1;
    }
}

// Must follow the order shown: max_health is only right for the new level once creature_set_level
// has stored it.
void creature_set_level_full_health(Thing* creature, s32 exp_level) {
    creature_set_level(creature, exp_level);
    creature->health = s16(dmg_cctrl_of(creature)->max_health);
}
