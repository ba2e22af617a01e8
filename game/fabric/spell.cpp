/*
 * Spells live on a creature as timed slots in its control record, and this code casts them,
 * applies them, counts them down and takes them off again. Casting turns a row of the spell table
 * into a shot, a self-applied spell, an effect or a blast; lasting spells then fill a slot and set
 * the flags or orbiters that go with them. The per-turn update lowers the slot timers and ends a
 * spell through the same termination routine that eviction uses, so what applying set up is undone
 * in one place. The visual routines read the flags, slots and display timers and make effect
 * elements from them. A slot and its flags must therefore change together, by way of the apply and
 * terminate functions.
 */
#include "game/fabric/spell.h"

#include <algorithm>

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/sight.h"
#include "game/creatures/turning.h"
#include "game/fabric/effect.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/shot.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/render/engine.h"

// Rows are indexed by spell number, so their order is part of the data. In an untargeted cast a
// non-zero shot wins over the self column, while effect and blast are handled independently of
// both. Row 24, for example, has neither shot nor self, so casting it creates effect 14 and a
// blast of radius 2048 and damage 4000 around the caster.
const SpellInfo spell_info[SPELLS_COUNT] = {
    // at target, shot, on self, effect, picture, sample, blast radius, damage, hit type
    {0, 0, 0, 0, 0, 0, 0, 0, 0},         // 0
    {1, 1, 0, 0, 5, 0, 0, 0, 0},         // 1
    {1, 2, 0, 0, 6, 0, 0, 0, 0},         // 2
    {1, 3, 0, 0, 7, 0, 0, 0, 0},         // 3 freeze
    {0, 0, 1, 0, 8, 37, 0, 0, 0},        // 4 armour
    {1, 4, 0, 0, 9, 0, 0, 0, 0},         // 5
    {0, 0, 1, 0, 10, 37, 0, 0, 0},       // 6 rebound
    {0, 0, 1, 0, 11, 37, 0, 0, 0},       // 7 heal
    {1, 5, 0, 0, 12, 0, 0, 0, 0},        // 8
    {0, 0, 1, 0, 13, 37, 0, 0, 0},       // 9 invisibility
    {0, 0, 1, 0, 14, 0, 0, 0, 0},        // 10 teleport
    {0, 0, 1, 0, 15, 38, 0, 0, 0},       // 11 speed
    {1, 10, 0, 0, 16, 0, 0, 0, 0},       // 12 slow
    {1, 12, 0, 0, 17, 0, 0, 0, 0},       // 13
    {0, 0, 1, 0, 18, 0, 0, 0, 0},        // 14
    {1, 9, 0, 0, 19, 0, 0, 0, 0},        // 15
    {1, 6, 0, 0, 20, 0, 0, 0, 0},        // 16
    {1, 7, 0, 0, 21, 0, 0, 0, 0},        // 17
    {0, 8, 0, 0, 22, 0, 0, 0, 0},        // 18 push away
    {0, 0, 1, 0, 23, 0, 0, 0, 0},        // 19
    {0, 0, 1, 0, 24, 37, 0, 0, 0},       // 20 flight
    {0, 0, 1, 0, 25, 37, 0, 0, 0},       // 21 sight
    {0, 11, 0, 0, 26, 0, 0, 0, 0},       // 22
    {1, 13, 0, 0, 27, 0, 0, 0, 0},       // 23
    {0, 0, 0, 14, 28, 0, 2048, 4000, 4}, // 24 area blast
    {0, 0, 0, 0, 0, 0, 0, 0, 0},         // 25
    {1, 26, 0, 0, 41, 0, 0, 0, 0},       // 26 disease
    {1, 27, 0, 0, 42, 0, 0, 0, 0},       // 27 chicken
    {1, 28, 0, 0, 43, 0, 0, 0, 0},       // 28
    {1, 25, 0, 0, 40, 0, 0, 0, 0},       // 29
};

namespace {

constexpr const char* SPELL_MODULE = "spell";

// Power levels run 0..8: the strength table has nine entries.
constexpr s32 SPELL_TOP_LEVEL = 8;

// Creatures of this model keep their flying flag when a flight spell ends.
constexpr s32 SPELL_CREATURE_FLY = 19;
// Both changes, into the chicken and back from it, load this value into the state timer.
constexpr u16 SPELL_CHICKEN_STATE_TURNS = 10;

// Effect element kinds of the visuals.
constexpr s32 SPELL_ELEMENT_REBOUND = 16;
constexpr s32 SPELL_ELEMENT_SLOW = 17;
constexpr s32 SPELL_ELEMENT_AFTERIMAGE = 18;
constexpr s32 SPELL_ELEMENT_HEAL = 45;
constexpr s32 SPELL_ELEMENT_FLIGHT = 89;
// The sparkle of each player 0..4 (arrivals and teleports).
constexpr s32 spell_sparkle_kinds[5] = {54, 79, 80, 81, 82};
// The blast effect whose hit type is set after it is made.
constexpr s32 SPELL_EFFECT_AREA_BLAST = 14;

// No checks are made here: the caller must already know that the creature has a valid control
// number, normally through spell_has_control.
CreatureControl* spell_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Control number 0 means no record, and the upper bound keeps the number within the control array.
// The public functions that take a creature from outside test this before they touch the record.
bool spell_has_control(const Thing* thing) {
    return thing != nullptr && thing->thing_class == TCls_Creature && thing->control_number != 0 &&
           thing->control_number < CREATURE_CONTROLS_COUNT;
}

// The numbers of the three orbiters of the armour (or of the disease) in the record.
u16 spell_orbiter_number(const CreatureControl* cctrl, bool armour, s32 i) {
    return armour ? cctrl->armour_objects[i] : cctrl->disease_objects[i];
}
void spell_set_orbiter_number(CreatureControl* cctrl, bool armour, s32 i, u16 number) {
    if (armour)
        cctrl->armour_objects[i] = number;
    else
        cctrl->disease_objects[i] = number;
}

// The power's strength at the level (the duration of the spells of powers, the heal's
// amount), the level held to 0..8.
s32 spell_power_strength(s32 power, s32 level) {
    // The clamp keeps the index inside the table: level 12 reads entry 8 and level -1 reads entry
    // 0.
    return game.magic_stats[power].strength[std::clamp(level, 0, SPELL_TOP_LEVEL)];
}

s32 spell_duration(s32 spell) {
    return game.spell_durations[spell];
}

// The slot holding the spell, or -1.
s32 spell_slot_of(const CreatureControl* cctrl, s32 spell) {
    // A free slot has kind 0, so searching for spell 0 would return a free slot. Callers have to
    // rule out 0 themselves.
    for (s32 i = 0; i < SPELL_SLOTS_COUNT; ++i)
        if (cctrl->spell_slots[i].spell_kind == spell) return i;
    return -1;
}

// The first free slot; with all five in use the spell with the fewest turns left (the first
// on a tie) ends and its slot is handed out.
s32 spell_get_free_slot(Thing* creature) {
    CreatureControl* cctrl = spell_cctrl(creature);
    // The strict comparison below keeps the earlier slot on a tie: with 30, 12, 12, 50 and 40
    // turns left, slot 1 is chosen.
    s32 fewest = 0;
    for (s32 i = 0; i < SPELL_SLOTS_COUNT; ++i) {
        if (cctrl->spell_slots[i].spell_kind == 0) return i;
        if (cctrl->spell_slots[i].turns_left < cctrl->spell_slots[fewest].turns_left) fewest = i;
    }
    // Ending the old spell in full, not just overwriting its slot, also removes its flags and
    // orbiters. Termination looks the slot up by kind, which finds this same slot because applying
    // a spell already held refreshes it and never takes a second one.
    spell_terminate_on_thing(creature, cctrl->spell_slots[fewest].spell_kind);
    return fewest;
}

void spell_fill_slot(CreatureControl* cctrl, s32 slot, s32 spell, s32 turns, s32 level) {
    CreatureSpellSlot& s = cctrl->spell_slots[slot];
    s.spell_kind = static_cast<u8>(spell);
    // The timer is 16 bits wide, so a strength of 40000 is stored as 32767 where a plain cast
    // would give a negative time that ends the spell at once.
    s.turns_left = static_cast<s16>(std::clamp<s32>(turns, -32768, 32767));
    s.level = static_cast<u8>(level);
}

// The turns a spell lasts when applied or refreshed at the level (heal has no slot: 0).
s32 spell_turns_at_level(s32 spell, s32 level) {
    // Spells that share their effect with a keeper power take their time from that power's table
    // and so depend on the level. The default branch ignores the level and uses the fixed duration
    // of the spell.
    switch (spell) {
        case SplK_ARMOUR: return spell_power_strength(PwK_PROTECT, level);
        case SplK_INVISIBILITY: return spell_power_strength(PwK_CONCEAL, level);
        case SplK_SPEED: return spell_power_strength(PwK_SPEED, level);
        case SplK_DISEASE: return spell_power_strength(PwK_DISEASE, level);
        case SplK_CHICKEN: return spell_power_strength(PwK_CHICKEN, level);
        case SplK_HEAL: return 0;
        default: return spell_duration(spell);
    }
}

// Heal: health rises by the power's strength, held within 0 and the kind's full health at
// the creature's level; the heal sparkle shows for the power's time.
void spell_heal(Thing* creature, s32 level) {
    CreatureControl* cctrl = spell_cctrl(creature);
    const s32 limit = creature_max_health_at_level(creature->model, cctrl->exp_level);
    // The sum is made in 32 bits and clamped before it is narrowed, so a large heal cannot wrap.
    // With health 900, strength 300 and a limit of 1000 the result is 1000.
    const s32 health = creature->health + spell_power_strength(PwK_HEAL_CREATURE, level);
    creature->health = static_cast<s16>(std::clamp(health, 0, std::min<s32>(limit, 32767)));
    cctrl->heal_display_kind = SplK_HEAL;
    cctrl->heal_display_turns =
        static_cast<s16>(std::clamp<s32>(s32{game.magic_stats[PwK_HEAL_CREATURE].time}, -32768, 32767));
}

// The three orbiters of the armour or the disease, at angles 0, 682 and 1364 around the
// creature, each a third of its height higher than the last, living as long as the spell.
void spell_make_orbiters(Thing* creature, s32 model, s32 turns) {
    CreatureControl* cctrl = spell_cctrl(creature);
    const bool armour = model == ObM_ARMOUR_ORBITER;
    for (s32 i = 0; i < 3; ++i) {
        s32 x = 0, y = 0;
        // A full circle is 2048 angle units, so steps of 682 spread the three orbiters almost
        // evenly.
        point_at_angle(creature->position, 682 * i, 32, &x, &y);
        // The height step is half the creature's height: for a height of 200 the orbiters start 0,
        // 100 and 200 above its position. Clamping keeps coordinates near the map edge from
        // wrapping to the far side.
        const MapPosition at{
            static_cast<u16>(std::clamp(x, 0, 65535)), static_cast<u16>(std::clamp(y, 0, 65535)),
            static_cast<u16>(std::clamp(creature->position.z + i * (creature->height / 2), 0, 65535))};
        Thing* orbiter = thing_new_object(&at, model, creature->owner, -1);
        // Clearing the entry before the null check means a failed creation leaves 0 in the record
        // and not the number of an older orbiter.
        spell_set_orbiter_number(cctrl, armour, i, 0);
        if (orbiter == nullptr) continue;
        // This back reference is what spell_delete_orbiters compares before deleting, so it must
        // be set for each orbiter that is recorded.
        orbiter->orbiter_creature = creature->index;
        orbiter->orbiter_index = static_cast<u8>(i);
        orbiter->facing = creature->facing;
        orbiter->pitch = creature->pitch;
        orbiter->health = static_cast<s16>(std::clamp(turns + 1, -32768, 32767));
        s16 push[3];
        vector_from_angles(creature->facing, creature->pitch, 32, push);
        thing_add_pending_velocity(orbiter, push[0], push[1], push[2]);
        spell_set_orbiter_number(cctrl, armour, i, orbiter->index);
    }
}

void spell_become_chicken(Thing* creature) {
    external_set_creature_state(creature, CrSt_BECOMING_CHICKEN);
    // The timer is written after the state change, so this value stands whatever the change itself
    // does to the timer.
    spell_cctrl(creature)->state_timer = SPELL_CHICKEN_STATE_TURNS;
}

void spell_refresh_on_creature(Thing* creature, s32 spell, s32 level, s32 slot) {
    CreatureControl* cctrl = spell_cctrl(creature);
    // The new time replaces the old one and is not added to it, so a refresh can shorten a spell:
    // 200 turns left become 50 if the new level gives 50. Flags and orbiters from the first
    // application are left alone; the switch repeats just the steps that must happen again.
    spell_fill_slot(cctrl, slot, spell, spell_turns_at_level(spell, level), level);
    switch (spell) {
        case SplK_FREEZE: creature_set_speed(creature, 0); break;
        case SplK_DISEASE: cctrl->disease_owner = static_cast<u8>(creature->owner); break;
        case SplK_CHICKEN: spell_become_chicken(creature); break;
        default: break;
    }
}

void spell_recompute_speed(Thing* creature) {
    // Callers change the speed or slow flag, or let the slap timer run out, before they call this,
    // so the speed is worked out from the new state.
    spell_cctrl(creature)->move_speed = get_creature_speed(creature);
}

// ---- Visuals ---------------------------------------------------------------------------

Thing* spell_element(const Thing* creature, s32 angle, s32 radius, s32 z, s32 kind) {
    s32 x = 0, y = 0;
    point_at_angle(creature->position, angle, radius, &x, &y);
    // Positions are unsigned 16-bit values, hence the clamp before the cast. The result may be
    // null when no element could be made, so callers that go on to use it must check.
    const MapPosition at{static_cast<u16>(std::clamp(x, 0, 65535)), static_cast<u16>(std::clamp(y, 0, 65535)),
                         static_cast<u16>(std::clamp(z, 0, 65535))};
    return thing_new_effect_element(&at, kind, creature->owner);
}

s32 spell_visual_height(const Thing* creature) {
    // A quarter is added so the visuals reach above the head: a height of 200 gives 250.
    return creature->height + creature->height / 4;
}

// The column of rebound shields rising around the creature, turning with the turns.
void spell_rebound_visual(const Thing* creature) {
    const s32 top = creature->position.z + spell_visual_height(creature);
    const s32 graphic = effect_element_kind_info[SPELL_ELEMENT_REBOUND].graphic;
    // At least one frame is assumed, which keeps the modulo operations below from dividing by
    // zero.
    const s32 frames = std::max<s32>(1, graphic_frame_count(graphic));
    // The start angle advances by 256 each turn and returns after 8 turns, one full circle. Each
    // shield further up adds another 256, which gives the column its twist. A creature of height
    // 200 gets four shields, at 0, 64, 128 and 192 above its position.
    s32 angle = static_cast<s32>((game.GameTurn - creature->creation_turn) % 8) * 256;
    s32 frame = static_cast<s32>(game.GameTurn % static_cast<u32>(frames));
    for (s32 z = creature->position.z; z < top; z += 64) {
        Thing* element = spell_element(creature, angle, creature->footprint, z, SPELL_ELEMENT_REBOUND);
        // Once one element cannot be made the rest of the column is given up for this turn.
        if (element == nullptr) return;
        thing_set_animation(element, graphic, 256, -1, -1, frame,
                            effect_element_kind_info[SPELL_ELEMENT_REBOUND].drawing_mode);
        angle = (angle + 256) % 2048;
        frame = (frame + 1) % frames;
    }
}

// The ring of the slow spell, climbing for n turns and sinking for n turns.
void spell_slow_visual(const Thing* creature) {
    const s32 h = spell_visual_height(creature);
    // The lower limit of 1 protects the divisions and modulo below when the visual height is under
    // 64.
    const s32 n = std::max(1, h / 64);
    const u32 t = game.GameTurn - creature->creation_turn;
    const s32 k = static_cast<s32>(t % static_cast<u32>(n));
    const s32 step = h / n;
    const bool climbing = t % static_cast<u32>(2 * n) < static_cast<u32>(n);
    // For a height of 200, h is 250, n is 3 and the step is 83. Over six turns the ring stands at
    // 0, 83 and 166, then at 249, 166 and 83, and starts again.
    const s32 z = creature->position.z + (climbing ? k : n - k) * step;
    // Steps of 128 around 2048 place 16 elements in the ring.
    for (s32 angle = 0; angle < 2048; angle += 128)
        spell_element(creature, angle, creature->footprint, z, SPELL_ELEMENT_SLOW);
}

// A still, translucent copy of the creature as it looks now.
void spell_afterimage_visual(const Thing* creature) {
    Thing* element = thing_new_effect_element(&creature->position, SPELL_ELEMENT_AFTERIMAGE, creature->owner);
    if (element == nullptr) return;
    element->animation = creature->animation;
    element->frame_count = creature->frame_count;
    element->current_frame = creature->current_frame;
    element->animation_position = creature->animation_position;
    element->sprite_size = creature->sprite_size;
    // Not the flash-once bit: each machine's view clears it on its own.
    element->draw_flags = static_cast<u8>((creature->draw_flags & ~0xB0) | 0x20);
    element->draw_mode_flags = creature->draw_mode_flags;
    // Speed 0 holds the copied frame, so the image stays in the pose the creature had when it was
    // made.
    element->animation_speed = 0;
    element->facing = creature->facing;
}

void spell_sparkle_visual(const Thing* creature) {
    // The sparkle table has five entries, so an owner outside 0..4 gets no sparkle.
    if (creature->owner < 0 || creature->owner > 4) return;
    thing_new_effect_element(&creature->position, spell_sparkle_kinds[creature->owner], creature->owner);
}

void spell_spin(Thing* creature) {
    // An unknown model falls back to the stats of kind 0 to keep the index in range. The mask on
    // the next line wraps the angle: 2000 plus a turn rate of 100 gives 52.
    const s32 kind = creature->model < CREATURE_KINDS_COUNT ? creature->model : 0;
    creature_turn_to_face_angle(creature, (creature->facing + game.creature_stats[kind].turn_rate) & 2047);
}

} // namespace

// ---- Applying and ending --------------------------------------------------------------------

void spell_delete_orbiters(Thing* creature, s32 spell) {
    if (!spell_has_control(creature) || (spell != SplK_ARMOUR && spell != SplK_DISEASE)) return;
    CreatureControl* cctrl = spell_cctrl(creature);
    for (s32 i = 0; i < 3; ++i) {
        const bool armour = spell == SplK_ARMOUR;
        const u16 orbiter_number = spell_orbiter_number(cctrl, armour, i);
        // The record is cleared first, whether or not the object turns out to be deletable, so no
        // number of a deleted thing stays behind.
        spell_set_orbiter_number(cctrl, armour, i, 0);
        if (orbiter_number == 0 || orbiter_number >= THINGS_COUNT) continue;
        Thing* orbiter = thing_get(orbiter_number);
        // Only while the slot still holds this creature's orbiter.
        if ((orbiter->in_use_flags & TF_IN_USE) && orbiter->thing_class == TCls_Object &&
            orbiter->orbiter_creature == creature->index)
            thing_delete(orbiter, 0);
    }
}

void spell_apply_to_thing(Thing* creature, s32 spell, s32 level) {
    // Spell 0 has to be refused because it marks a free slot; without this test the search below
    // would treat a free slot as a spell already held.
    if (!spell_has_control(creature) || spell <= 0 || spell >= SPELLS_COUNT) return;
    level = std::clamp(level, 0, SPELL_TOP_LEVEL);
    CreatureControl* cctrl = spell_cctrl(creature);
    if (const s32 slot = spell_slot_of(cctrl, spell); slot >= 0) {
        spell_refresh_on_creature(creature, spell, level, slot);
        return;
    }
    // This switch runs before a slot is taken, so a spell that has no lasting effect here cannot
    // push out one that does. Heal works at once and leaves without a slot.
    switch (spell) {
        case SplK_HEAL: spell_heal(creature, level); return;
        case SplK_FREEZE:
        case SplK_ARMOUR:
        case SplK_REBOUND:
        case SplK_INVISIBILITY:
        case SplK_TELEPORT:
        case SplK_SPEED:
        case SplK_SLOW:
        case SplK_FLIGHT:
        case SplK_SIGHT:
        case SplK_DISEASE:
        case SplK_CHICKEN: break;
        default: return;
    }
    // With all slots in use this ends another spell, so its flags are already gone when the new
    // spell sets its own.
    const s32 slot = spell_get_free_slot(creature);
    const s32 turns = spell_turns_at_level(spell, level);
    spell_fill_slot(cctrl, slot, spell, turns, level);
    switch (spell) {
        case SplK_FREEZE:
            cctrl->immobile_flags |= CIF_FROZEN;
            // A flying creature is grounded while frozen, and CSF_WAS_FLYING remembers it so that
            // termination can give the flying flag back. A creature that was not flying gets no
            // such mark and stays on the ground afterwards.
            if (creature->movement_flags & TMV_FLYING) {
                creature->movement_flags &= static_cast<u8>(~TMV_FLYING);
                cctrl->state_flags |= CSF_WAS_FLYING;
            }
            creature_set_speed(creature, 0);
            break;
        case SplK_ARMOUR:
            cctrl->spell_flags |= CSPF_ARMOUR;
            spell_make_orbiters(creature, ObM_ARMOUR_ORBITER, turns);
            break;
        case SplK_REBOUND: cctrl->spell_flags |= CSPF_REBOUND; break;
        case SplK_INVISIBILITY:
            cctrl->attack_visibility = 0;
            cctrl->spell_flags |= CSPF_INVISIBLE;
            break;
        // Applying sets no more than this flag and the timer; the jump itself happens in
        // spells_update_creature when half the duration is left.
        case SplK_TELEPORT: cctrl->immobile_flags |= CIF_SPELL_10; break;
        case SplK_SPEED:
            cctrl->spell_flags |= CSPF_SPEED;
            // The flag must be set before this call so that the speed is computed with the spell
            // in force.
            spell_recompute_speed(creature);
            break;
        case SplK_SLOW:
            cctrl->spell_flags |= CSPF_SLOW;
            spell_recompute_speed(creature);
            break;
        case SplK_FLIGHT:
            cctrl->spell_flags |= CSPF_FLIGHT;
            creature->movement_flags |= TMV_FLYING;
            break;
        case SplK_SIGHT: cctrl->spell_flags |= CSPF_SIGHT; break;
        case SplK_DISEASE:
            cctrl->state_flags |= CSF_DISEASED;
            cctrl->disease_owner = static_cast<u8>(creature->owner);
            // The start turn is recorded on the first application alone; a refresh renews the time
            // and the owner but keeps this value.
            cctrl->disease_start_turn = game.GameTurn;
            spell_make_orbiters(creature, ObM_DISEASE_ORBITER, turns);
            break;
        case SplK_CHICKEN:
            spell_become_chicken(creature);
            cctrl->state_flags |= CSF_CHICKEN;
            break;
        default: break;
    }
}

void spell_apply_to_players_creatures(s32 player, s32 spell, s32 level) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    u16 number = dungeon_get(static_cast<u32>(player))->creature_list;
    // At most every thing once: a broken chain cannot hold the loop.
    for (s32 guard = 0; number != 0 && number < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* creature = thing_get(number);
        if (!spell_has_control(creature)) break;
        // The next number is read before the spell is applied, so the walk does not depend on what
        // applying does to this creature.
        number = spell_cctrl(creature)->next_creature;
        spell_apply_to_thing(creature, spell, level);
    }
}

void spell_terminate_on_thing(Thing* creature, s32 spell) {
    if (!spell_has_control(creature) || spell <= 0) return;
    CreatureControl* cctrl = spell_cctrl(creature);
    const s32 slot = spell_slot_of(cctrl, spell);
    // Ending a spell the creature does not hold does nothing, so callers need not test for it
    // first.
    if (slot < 0) return;
    switch (spell) {
        case SplK_FREEZE:
            cctrl->immobile_flags &= static_cast<u8>(~CIF_FROZEN);
            // The flying flag comes back just for a creature that the freeze itself grounded, and
            // the mark is then used up.
            if (cctrl->state_flags & CSF_WAS_FLYING) {
                creature->movement_flags |= TMV_FLYING;
                cctrl->state_flags &= static_cast<u8>(~CSF_WAS_FLYING);
            }
            break;
        case SplK_ARMOUR:
            cctrl->spell_flags &= static_cast<u8>(~CSPF_ARMOUR);
            spell_delete_orbiters(creature, SplK_ARMOUR);
            break;
        case SplK_REBOUND: cctrl->spell_flags &= static_cast<u8>(~CSPF_REBOUND); break;
        case SplK_INVISIBILITY:
            cctrl->attack_visibility = 0;
            cctrl->spell_flags &= static_cast<u8>(~CSPF_INVISIBLE);
            break;
        case SplK_TELEPORT: cctrl->immobile_flags &= static_cast<u8>(~CIF_SPELL_10); break;
        case SplK_SPEED:
            cctrl->spell_flags &= static_cast<u8>(~CSPF_SPEED);
            spell_recompute_speed(creature);
            break;
        case SplK_SLOW:
            cctrl->spell_flags &= static_cast<u8>(~CSPF_SLOW);
            spell_recompute_speed(creature);
            break;
        case SplK_FLIGHT:
            // Model 19 keeps flying; other models lose the flag with the spell.
            if (creature->model != SPELL_CREATURE_FLY)
                creature->movement_flags &= static_cast<u8>(~TMV_FLYING);
            cctrl->spell_flags &= static_cast<u8>(~CSPF_FLIGHT);
            break;
        case SplK_SIGHT: cctrl->spell_flags &= static_cast<u8>(~CSPF_SIGHT); break;
        case SplK_DISEASE:
            cctrl->state_flags &= static_cast<u8>(~CSF_DISEASED);
            spell_delete_orbiters(creature, SplK_DISEASE);
            break;
        case SplK_CHICKEN:
            cctrl->state_flags &= static_cast<u8>(~CSF_CHICKEN);
            // Turning back is a creature state of its own, and its timer is set after the state
            // change as in spell_become_chicken.
            external_set_creature_state(creature, CrSt_TURNING_BACK_FROM_CHICKEN);
            cctrl->state_timer = SPELL_CHICKEN_STATE_TURNS;
            break;
        default: break;
    }
    // The slot is released last, after the spell's effects are undone. Kind 0 makes it free for
    // the next spell.
    cctrl->spell_slots[slot] = CreatureSpellSlot{0, 0, 0};
}

s32 spell_time_left_on_thing(const Thing* creature, s32 spell) {
    if (spell_has_control(creature)) {
        const CreatureControl* cctrl = spell_cctrl(creature);
        // Spell 0 is excluded because the search would match a free slot. A missing spell is
        // reported as an error and gives 0; thing_affected_by_spell is the quiet query for callers
        // that do not know whether the spell is present.
        if (const s32 slot = spell_slot_of(cctrl, spell); slot >= 0 && spell != 0)
            return cctrl->spell_slots[slot].turns_left;
    }
    report_error(SPELL_MODULE, __LINE__, "NO SPELL OF TYPE ON THING");
    return 0;
}

s32 thing_affected_by_spell(const Thing* thing, s32 spell) {
    if (!spell_has_control(thing) || spell == 0) return 0;
    const CreatureControl* cctrl = spell_cctrl(thing);
    const s32 slot = spell_slot_of(cctrl, spell);
    // The result is the number of turns left, so it serves both as a yes or no answer and as a
    // time.
    return slot >= 0 ? cctrl->spell_slots[slot].turns_left : 0;
}

// ---- Casting ---------------------------------------------------------------------------------

void creature_cast_spell(Thing* caster, s32 spell, s32 level, s32 stl_x, s32 stl_y) {
    if (!spell_has_control(caster) || spell <= 0 || spell >= SPELLS_COUNT) return;
    const SpellInfo& info = spell_info[spell];
    CreatureControl* cctrl = spell_cctrl(caster);
    // The destination is stored at casting time because the creature moves later, in the middle of
    // the spell. The clamp fits the subtile numbers into one byte each.
    if (spell == SplK_TELEPORT) {
        cctrl->teleport_x = static_cast<u8>(std::clamp(stl_x, 0, 255));
        cctrl->teleport_y = static_cast<u8>(std::clamp(stl_y, 0, 255));
    }
    const s32 hit_type = (caster->in_use_flags & TF_CONTROLLED) ? 1 : 4;
    // The level passed in matters to shots; the self-cast branch below does not use it.
    if (info.shot_kind != 0) {
        shot_fire(caster, nullptr, info.shot_kind, level, hit_type);
    } else if (info.on_self) {
        if (info.sample != 0) sound_on_thing(caster, info.sample, 100, 0, 3, 0, 2, 256);
        // The strength tables stop at level 8, so every self-cast spell is cast at level 8.
        spell_apply_to_thing(caster, spell, SPELL_TOP_LEVEL);
    }
    if (info.effect_kind != 0) {
        Thing* effect = create_effect(&caster->position, info.effect_kind, caster->owner);
        // The hit type is set on the finished effect, and just for this kind; other effects keep
        // what create_effect gave them.
        if (effect != nullptr && info.effect_kind == SPELL_EFFECT_AREA_BLAST) effect->hit_type = 3;
    }
    // The blast is centred on the caster. A subtile is 256 units wide, so the radius of 2048 in
    // row 24 reaches 8 subtiles.
    if (info.blast_radius != 0)
        explosion_affecting_area(caster, &caster->position, info.blast_radius, info.blast_damage, hit_type);
}

void creature_cast_spell_at_target(Thing* caster, Thing* target, s32 spell, s32 level) {
    if (caster == nullptr || target == nullptr || spell <= 0 || spell >= SPELLS_COUNT) return;
    const SpellInfo& info = spell_info[spell];
    // Spells without a shot cannot be aimed, so self-cast and blast rows leave here without
    // effect.
    if (info.shot_kind == 0) return;
    const bool object = target->thing_class == TCls_Object;
    s32 hit_type;
    if (caster->in_use_flags & TF_CONTROLLED)
        hit_type = object ? 1 : 2;
    else
        hit_type = object ? 3 : (target->owner == caster->owner ? 2 : 4);
    shot_fire(caster, target, info.shot_kind, level, hit_type);
}

// ---- Per turn ------------------------------------------------------------------------------

int spell_find_teleport_destination(const Thing* creature, MapPosition* out) {
    const CreatureControl* cctrl = spell_cctrl(creature);
    // Adding 128 aims at the middle of the subtile: subtile 10 becomes 2688. The largest, 255,
    // gives 65408 and still fits in 16 bits.
    MapPosition at{static_cast<u16>(cctrl->teleport_x * 256 + 128),
                   static_cast<u16>(cctrl->teleport_y * 256 + 128), 0};
    // The floor height must be known before the wall test, which checks the creature at this
    // complete position.
    at.z = static_cast<u16>(std::clamp(get_floor_height_at(&at), 0, 65535));
    if (!thing_in_wall_at(creature, &at)) {
        *out = at;
        return 1;
    }
    // When the chosen spot is inside a wall, the lair totem is tried next. Its number may be out
    // of date, so the thing must still be in use and be an object.
    if (cctrl->lair_totem != 0 && cctrl->lair_totem < THINGS_COUNT) {
        const Thing* totem = thing_get(cctrl->lair_totem);
        if ((totem->in_use_flags & TF_IN_USE) && totem->thing_class == TCls_Object) {
            *out = totem->position;
            return 1;
        }
    }
    // The heart is the last fallback, for owners numbered below the neutral player that have a
    // dungeon entry.
    if (creature->owner >= 0 && creature->owner < game.neutral_player_number &&
        creature->owner < DUNGEONS_COUNT) {
        const u16 heart = dungeon_get(static_cast<u32>(creature->owner))->heart_thing;
        if (heart != 0 && heart < THINGS_COUNT) {
            *out = thing_get(heart)->position;
            return 1;
        }
    }
    report_error(SPELL_MODULE, __LINE__, "Could not find teleport destination for creature");
    *out = creature->position;
    // The creature's own position has been written to the output, so a caller that ignores the
    // return value still has a usable place.
    return 0;
}

void spells_update_creature(Thing* creature) {
    if (!spell_has_control(creature)) return;
    CreatureControl* cctrl = spell_cctrl(creature);
    for (s32 i = 0; i < SPELL_SLOTS_COUNT; ++i) {
        CreatureSpellSlot& slot = cctrl->spell_slots[i];
        if (slot.spell_kind == 0) continue;
        // The test comes before the countdown and matches one exact value, so one run of the timer
        // moves the creature once. With a duration of 100 the jump comes when 50 turns are left; a
        // refresh restarts the timer.
        if (slot.spell_kind == SplK_TELEPORT && slot.turns_left == spell_duration(SplK_TELEPORT) / 2) {
            MapPosition to{};
            spell_find_teleport_destination(creature, &to);
            // The creature appears 512 units, two subtiles, above the destination. The sum is
            // capped so that it cannot wrap to a low height.
            to.z = static_cast<u16>(std::min(to.z + 512, 65535));
            thing_set_position(creature, &to);
            creature_explore_from_slab(creature, thing_stl_x(creature), thing_stl_y(creature));
            if (!(creature->movement_flags & TMV_FLYING)) {
                // Subtracting 96 centres the sideways push on zero, while adding 40 gives the push
                // an upward part. The three draws are separate statements so their order is fixed;
                // C++ leaves the order of function arguments open.
                const s32 dx = static_cast<s32>(game_random(192)) - 96;
                const s32 dy = static_cast<s32>(game_random(192)) - 96;
                const s32 dz = static_cast<s32>(game_random(96)) + 40;
                thing_add_pending_velocity(creature, dx, dy, dz);
            }
        }
        slot.turns_left = static_cast<s16>(slot.turns_left - 1);
        // A spell applied with 1 turn ends in its first update. Termination also clears this slot,
        // so the kind is read for the call before that happens.
        if (slot.turns_left <= 0) spell_terminate_on_thing(creature, slot.spell_kind);
    }
    if (cctrl->slap_turns > 0) {
        --cctrl->slap_turns;
        // The speed is recomputed once, on the turn the slap timer reaches 0, and not on later
        // turns.
        if (cctrl->slap_turns == 0) spell_recompute_speed(creature);
    }
}

void spell_visuals_update(Thing* creature) {
    if (!spell_has_control(creature)) return;
    CreatureControl* cctrl = spell_cctrl(creature);
    if (cctrl->spell_flags & CSPF_REBOUND) spell_rebound_visual(creature);
    if (cctrl->spell_flags & CSPF_SLOW) spell_slow_visual(creature);
    if (cctrl->spell_flags & CSPF_FLIGHT)
        thing_new_effect_element(&creature->position, SPELL_ELEMENT_FLIGHT, creature->owner);
    if (cctrl->spell_flags & CSPF_SPEED) spell_afterimage_visual(creature);
    if (cctrl->immobile_flags & CIF_SPELL_10) {
        const s32 slot = spell_slot_of(cctrl, SplK_TELEPORT);
        const s32 left = slot >= 0 ? cctrl->spell_slots[slot].turns_left : 0;
        // The halfway point is computed as in spells_update_creature so that the look changes with
        // the jump. For a duration of 100, afterimages show above 50 turns left, nothing shows at
        // 50, and below it the creature spins and sparkles on even counts.
        const s32 half = spell_duration(SplK_TELEPORT) / 2;
        if (left > half) {
            spell_afterimage_visual(creature);
        } else if (left < half) {
            if (left % 2 == 0) spell_sparkle_visual(creature);
            spell_spin(creature);
        }
    }
    if (cctrl->state_flags & CSF_ARRIVAL_SPARKLE) {
        const u32 age = game.GameTurn - creature->creation_turn;
        if (age % 2 == 0) spell_sparkle_visual(creature);
        spell_spin(creature);
        // The arrival effect ends when the creature touches the floor, or at age 33 if it never
        // does, so a flying creature does not sparkle forever.
        if (age > 32 || thing_touching_floor(creature))
            cctrl->state_flags &= static_cast<u8>(~CSF_ARRIVAL_SPARKLE);
    }
}

void spell_heal_visual_update(Thing* creature) {
    if (!spell_has_control(creature)) return;
    CreatureControl* cctrl = spell_cctrl(creature);
    cctrl->heal_display_turns = static_cast<s16>(cctrl->heal_display_turns - 1);
    // The timer is lowered before this test, so a display time of 3 gives two sparkles: at 2 and 1
    // one is drawn, at 0 the display is switched off.
    if (cctrl->heal_display_turns < 1) cctrl->heal_display_kind = 0;
    if (cctrl->heal_display_kind == SplK_HEAL) {
        const s32 angle = static_cast<s32>(game_random(2048));
        // The sparkles sit at a random angle on a circle inside the footprint: a footprint of 160
        // gives a radius of 100.
        spell_element(creature, angle, creature->footprint * 5 / 8, creature->position.z, SPELL_ELEMENT_HEAL);
    }
}
