/*
 * Carries out the powers a player casts: it tests the target, takes the price in gold and then
 * creates the things, spells or creature states that do the work. Powers that go on for a while
 * keep their state in the Dungeon as a start turn or a thing number, where 0 means not running.
 * The call to arms and the audience are carried on by update functions here, which measure elapsed
 * turns from that start turn, while Armageddon keeps its turns in the game record. Casting again
 * on a running power closes, moves or ignores it, depending on the power. Helpers in the unnamed
 * namespace hold the shared tests, the walks over a dungeon's creature lists and the paying steps
 * for spells laid on one creature.
 */
#include "game/fabric/magic.h"

#include <algorithm>
#include <cstring>

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/hand.h"
#include "game/creatures/instance.h"
#include "game/creatures/moodneed.h"
#include "game/creatures/sight.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/shot.h"
#include "game/fabric/specials.h"
#include "game/fabric/spell.h"
#include "game/fabric/trap.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

// clang-format off
const PowerInfo power_info[21] = {
    // click, state, panel flag, panel sprite, pointer sprite, name, help, sample, anim, charge, creatures, others
    {36, 11, 0,   0,   0,   0,   0,   0,  0, PCT_NONE,   0, 0}, // 0
    { 0,  0, 0,   0,   0,   0,   0,   0,  0, PCT_NONE,   0, 0}, // 1 POWER_HAND
    {36, 24, 0,  95, 118, 631, 648, 831,  5, PCT_NONE,   0, 0}, // 2 POWER_IMP
    {97,  0, 0, 394, 452, 636, 653, 834,  0, PCT_NONE,   0, 0}, // 3 POWER_OBEY
    { 0,  0, 0,   0,   0,   0,   0,   0,  0, PCT_NONE,   0, 0}, // 4 POWER_SLAP
    {36,  8, 1,  85, 108, 632, 649, 828, 12, PCT_SIGHT,  0, 0}, // 5 POWER_SIGHT
    {36,  6, 1,  93, 116, 633, 650, 826,  0, PCT_CALL,   1, 1}, // 6 POWER_CALL_TO_ARMS
    {36,  7, 1,  97, 120, 635, 652, 837, 10, PCT_ALWAYS, 0, 0}, // 7 POWER_CAVE_IN
    {36, 22, 0,  87, 110, 644, 661, 829,  8, PCT_ALWAYS, 1, 0}, // 8 POWER_HEAL_CREATURE
    {41,  0, 0,  89, 112, 634, 651, 830,  0, PCT_ALWAYS, 0, 0}, // 9 POWER_HOLD_AUDIENCE
    {36, 17, 0, 101, 124, 640, 657, 833,  6, PCT_ALWAYS, 1, 1}, // 10 POWER_LIGHTNING
    {36, 19, 0,  99, 122, 637, 654, 838, 11, PCT_ALWAYS, 1, 0}, // 11 POWER_SPEED
    {36, 20, 0, 103, 126, 638, 655, 825,  9, PCT_ALWAYS, 1, 0}, // 12 POWER_PROTECT
    {36, 21, 0, 105, 128, 639, 656, 832,  1, PCT_ALWAYS, 1, 0}, // 13 POWER_CONCEAL
    {36, 26, 0, 310, 319, 642, 659, 835,  3, PCT_ALWAYS, 1, 1}, // 14 POWER_DISEASE
    {36, 27, 0, 306, 314, 641, 658, 827,  2, PCT_ALWAYS, 1, 1}, // 15 POWER_CHICKEN
    {36, 25, 0, 308, 317, 643, 660, 839,  4, PCT_ALWAYS, 0, 0}, // 16 POWER_DESTROY_WALLS
    {36, 28, 0, 105, 128, 645, 662,   0,  0, PCT_NONE,   0, 0}, // 17
    // Work state 11 takes direct control of the creature clicked (player instance 5); 10 only rides along.
    {36, 11, 0,  91, 114, 630, 647, 836,  7, PCT_NONE,   1, 0}, // 18 POWER_POSSESS
    {98,  0, 0, 312, 321, 646, 663, 824,  0, PCT_NONE,   0, 0}, // 19 POWER_ARMAGEDDON
    { 0,  0, 0,   0,   0,   0,   0,   0,  0, PCT_NONE,   0, 0}, // 20
};
// clang-format on

namespace {

constexpr s32 MAGIC_SAMPLE_REFUSED = 119;
constexpr s32 MAGIC_ANNOUNCE_NO_GOLD = 87;
constexpr s32 MAGIC_SAMPLE_SIGHT = 51;
constexpr s32 MAGIC_SAMPLE_AUDIENCE = 58; // also obey switched on
constexpr s32 MAGIC_SAMPLE_LIGHTNING = 55;
constexpr s32 MAGIC_SAMPLE_DESTROY_WALLS = 42;
constexpr s32 MAGIC_SAMPLE_ARMAGEDDON = 180;
constexpr s32 MAGIC_IMP_KIND = 23;
constexpr s32 MAGIC_AVATAR_KIND = 7;
constexpr s32 MAGIC_BANNER_MODEL = 24;
constexpr s32 MAGIC_EYE_MODEL = 123;
constexpr s32 MAGIC_RING_MODEL = 124;
constexpr s32 MAGIC_CHICKEN_MODEL = 10;
constexpr s32 MAGIC_CAVE_IN_ELEMENT = 46;
constexpr s32 MAGIC_LIGHTNING_SHOT = 16;
constexpr s32 MAGIC_LIGHTNING_EFFECT = 49;
constexpr s32 MAGIC_GOLD_ELEMENT = 41;
constexpr s32 MAGIC_INSTANCE_SLAP = 3;
constexpr s32 MAGIC_INSTANCE_POSSESS = 5;
constexpr u8 MAGIC_SIGHT_RECAST = 0x04;  // Dungeon::dungeon_flags: the eye moves when it closes
// CreatureControl::state_flags: it answers the call to arms (its anger does not rise meanwhile).
constexpr u8 MAGIC_ANSWERS_CALL = CSF_NO_ANGER_RISE;
// Used as the eye's z as it stands, not added to the floor height. At 256 units to a subtile this
// is five and a half subtiles.
constexpr u16 MAGIC_EYE_HEIGHT = 1408;
constexpr s32 MAGIC_PAUSE_TURNS = 20;

// Walls destroyed by level: a 3 x 3 slab pattern from the north-west slab, row by row.
// "X" stays, "O" a wall becomes earth (slab kinds 2 and 3 are dug), " " dug out.
constexpr const char* magic_destroy_walls_patterns[POWER_LEVELS] = {
    "XXXXOXXXX", "XXXX XXXX", "XXXO OXXX", "XOXO OXOX", "XOXO OXOX",
    "XXX   XXX", "X X   X X", "O O   O O", "         ",
};

// The 9 subtile offsets (dx, dy) around a slab centre.
constexpr s8 magic_slab_subtile_offsets[9][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                                 {0, 1},   {1, -1},  {1, 0},  {1, 1}};

bool magic_is_local(s32 player) {
    return player == my_player_number;
}

// Only the machine whose player made the refused cast plays the sound; the others run the same
// code in silence.
void magic_refuse(s32 player) {
    if (magic_is_local(player)) play_non3d_sample(MAGIC_SAMPLE_REFUSED);
}

void magic_short_of_gold(s32 player) {
    if (magic_is_local(player)) announce_play(MAGIC_ANNOUNCE_NO_GOLD, 0, 1);
}

// Must hold before a player number is used as an index in dungeon_get or player_get. Functions
// that take a player number from outside test it first.
bool magic_keeper(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT;
}

// A power number outside the table reads entry 0 instead of memory beyond the array.
const MagicStats& magic_stats_of(s32 power) {
    return game.magic_stats[power >= 0 && power < MAGIC_STATS_COUNT ? power : 0];
}

// Levels are used as array indices for prices, strengths and wall patterns, so they pass through
// here first. A level of -1 is read as 0 and one that is too high as the highest.
s32 magic_level(s32 level) {
    return std::clamp<s32>(level, 0, POWER_LEVELS - 1);
}

bool magic_subtile_solid(s32 x, s32 y) {
    return (map_element_at(x, y)->flags & MAPFL_SOLID) != 0;
}

// Takes subtile coordinates, three to a slab, so subtiles 12 to 14 all ask about slab 4. Only the
// low three bits of the owner byte are compared.
bool magic_own_slab(s32 player, s32 x, s32 y) {
    return (slab_map_entry(x / 3, y / 3)->owner & 7) == player;
}

// A subtile is 256 units wide and 128 puts the point in its middle: subtile 10 gives 2688. The
// height is left at 0, so a caller that needs the thing at or above the floor sets z itself.
MapPosition magic_subtile_centre(s32 x, s32 y) {
    return MapPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
}

// The centre subtile of slab 4 is 13. A cave-in stands on that subtile when cast, so looking there
// alone tells whether the slab already has one.
bool magic_cave_in_at_slab_centre(s32 slb_x, s32 slb_y) {
    return mapwho_find_thing(TCls_EffectElem, MAGIC_CAVE_IN_ELEMENT, 3 * slb_x + 1, 3 * slb_y + 1) != nullptr;
}

// The control number is not tested here. Code that may meet a creature without a control record
// checks for 0 before calling this.
CreatureControl* magic_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Calls fn on every creature of the dungeon's creature list (the next one is read first, so
// fn may move the creature out of the list).
template <typename Fn>
void magic_for_creature_list(s32 player, Fn fn) {
    u16 c = dungeon_get(static_cast<u32>(player))->creature_list;
    // Number 0 ends the list. The guard limits the walk to THINGS_COUNT steps, so a list linked
    // into a circle cannot hang the game.
    for (u32 guard = 0; c != 0 && c < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* creature = thing_get(c);
        c = magic_control(creature)->next_creature;
        fn(creature);
    }
}
template <typename Fn>
void magic_for_worker_list(s32 player, Fn fn) {
    // Workers are kept in a list of their own but are linked through the same next_creature field,
    // so a power meant for the whole dungeon has to walk both lists.
    u16 c = dungeon_get(static_cast<u32>(player))->worker_list;
    for (u32 guard = 0; c != 0 && c < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* creature = thing_get(c);
        c = magic_control(creature)->next_creature;
        fn(creature);
    }
}

// Such a creature is not standing on the map, so its position must not be used for distances,
// routes or effects.
bool magic_held_or_hidden(const Thing* creature) {
    return (creature->in_use_flags & TF_IN_HAND) || (creature->motion_flags & TMF_OFF_MAP);
}

// Tests a range of state numbers, so it relies on the imprisonment and torture states staying next
// to each other in the enumeration.
bool magic_held_captive(s32 state) {
    return state >= CrSt_STARTING_IMPRISONMENT && state <= CrSt_BEING_TORTURED;
}

// A prisoner's or torture victim's room belongs to the player.
bool magic_captive_of(const Thing* creature, s32 player) {
    // Room number 0 means no room. A captive whose room is not set therefore belongs to nobody
    // here, and powers on it are refused.
    const u16 room = magic_control(creature)->work_room;
    return room != 0 && room < ROOMS_COUNT && room_get(room)->owner == player;
}

// The close of an eye now, keeping the opening it reached: its start turn moves so that its
// own update goes on with the matching closing ring.
void magic_sight_close_now(Dungeon* dungeon) {
    const s32 level = magic_level(dungeon->sight_level);
    const s32 d = magic_stats_of(PwK_SIGHT).strength[level];
    const s32 n = sight_eye_steps(level);
    const s32 o = d / 4 / 4;
    const s32 now = static_cast<s32>(game.GameTurn);
    // Turns since the eye began to open, cut off at the length of the opening, d / 16. An eye that
    // has been open for long counts as fully opened.
    const s32 e = std::clamp<s32>(now - dungeon->sight_start_turn, 0, std::max(o, 0));
    const s32 s = power_sight_close_step(d, level); // never 0
    // Afterwards the eye's age is d + (n - e / s), which is past its open time d, with the rings
    // it never opened already skipped. With d 160, n 10 and s 1, an eye 4 turns old gets the age
    // 166, so 4 closing steps remain. A fully open one gets 160 and closes from the widest ring.
    dungeon->sight_start_turn = now - d - (n - e / s);
}

// Sends a creature toward the call position: a route is set up, it takes state 39 and walks
// there. 0 when the route or the state is refused (nothing changed but the refused route).
bool magic_send_to_call(Thing* creature, const MapPosition& to, s32 x, s32 y, bool already_answering) {
    // The route is tried first because a failure there leaves the creature in its old state. Once
    // the state has been taken a refused walk still returns false, so the caller does not mark the
    // creature as answering.
    if (!creature_setup_route(creature, &to, 0)) return false;
    if (!already_answering && !external_set_creature_state(creature, CrSt_ANSWERING_CALL_TO_ARMS)) return false;
    if (!creature_move_to_subtile(creature, x, y, 0)) return false;
    // Written only after the walk is accepted; it names the state the creature goes on with when
    // the walk is done.
    creature->continue_state = CrSt_ANSWERING_CALL_TO_ARMS;
    return true;
}

// Covers both halves of an answer: still walking to the banner, and standing at it.
bool magic_answering_call(s32 state) {
    return state == CrSt_ANSWERING_CALL_TO_ARMS || state == CrSt_CALL_TO_ARMS_ARRIVED;
}

// The spells that powers lay on one creature.
struct MagicCreatureSpell {
    // The power number picks the price and the spell number is what the creature carries. The two
    // numberings differ, so they must not be swapped: heal is power 8 but spell 7.
    s32 power;
    s32 spell;
    s32 sample;
};
constexpr MagicCreatureSpell MAGIC_HEAL{PwK_HEAL_CREATURE, 7, 37};
constexpr MagicCreatureSpell MAGIC_SPEED{PwK_SPEED, 11, 38};
constexpr MagicCreatureSpell MAGIC_PROTECT{PwK_PROTECT, 4, 153};
constexpr MagicCreatureSpell MAGIC_CONCEAL{PwK_CONCEAL, 9, 154};
constexpr MagicCreatureSpell MAGIC_DISEASE{PwK_DISEASE, 26, 59};
constexpr MagicCreatureSpell MAGIC_CHICKEN{PwK_CHICKEN, 27, 109};

// The gate before a creature is touched. It takes null, a freed slot or a thing of another class
// without harm, and after it passes magic_control may be used.
bool magic_creature_target(const Thing* creature) {
    return creature != nullptr && !thing_is_invalid(creature) && (creature->in_use_flags & TF_IN_USE) &&
           creature->thing_class == TCls_Creature && creature->control_number != 0;
}

void magic_spell_sample(Thing* creature, s32 sample) {
    sound_on_thing(creature, sample, 100, 0, 3, 0, 2, 256);
}

// Speed, protect and conceal: paid and laid when the creature has not the spell yet.
void magic_lay_spell(s32 player, Thing* creature, s32 level, const MagicCreatureSpell& s) {
    if (!magic_creature_target(creature) || !magic_keeper(player)) return;
    // Tested before the payment, so casting on a creature that already has the spell costs nothing
    // and does not lengthen it.
    if (thing_affected_by_spell(creature, s.spell) != 0) return;
    if (!power_pay_cost(player, s.power, level)) return;
    magic_spell_sample(creature, s.sample);
    spell_apply_to_thing(creature, s.spell, magic_level(level));
}

// Disease and chicken: the place and the creature are tested first.
bool magic_hostile_spell_paid(s32 player, Thing* creature, s32 x, s32 y, s32 level,
                              const MagicCreatureSpell& s) {
    if (!magic_creature_target(creature) || !magic_keeper(player)) return false;
    // Only this refusal makes the refusal sound. A target that already has the spell is turned
    // down silently below, also without a charge.
    if (!power_can_cast_at_subtile(player, s.power, x, y, 0) || !power_can_target_creature(player, creature, s.power)) {
        magic_refuse(player);
        return false;
    }
    if (thing_affected_by_spell(creature, s.spell) != 0) return false;
    // The payment is the last step, so true means that the gold is gone and the caller can lay the
    // spell at once.
    return power_pay_cost(player, s.power, level) != 0;
}

} // namespace

// ---- Costs and tests ---------------------------------------------------------------------

int power_pay_cost(s32 player, s32 power, s32 level) {
    // Returns 1 once the gold has been taken and 0 when nothing was paid. The casts here never
    // give the price back, so a test that can refuse a cast belongs before this call.
    if (!magic_keeper(player) || power < 0 || power >= MAGIC_STATS_COUNT) return 0;
    if (dungeon_take_gold(player, magic_stats_of(power).cost[magic_level(level)], 1) < 0) {
        magic_short_of_gold(player);
        return 0;
    }
    return 1;
}

int power_can_cast_at_subtile(s32 player, s32 power, s32 stl_x, s32 stl_y, s32 force) {
    // Off the map no power can be cast, sight included. The test also keeps the map lookups below
    // within bounds.
    if (stl_x < 0 || stl_y < 0 || stl_x >= 3 * MAP_SLABS || stl_y >= 3 * MAP_SLABS) return 0;
    const MapElement* e = map_element_at(stl_x, stl_y);
    const bool solid = (e->flags & MAPFL_SOLID) != 0;
    const bool revealed = subtile_revealed_to(stl_x, stl_y, player);
    // Ground under the player's open eye counts as seen although it is not revealed. The keeper
    // test comes first because the eye is looked up by player number.
    const bool seen = revealed || (magic_keeper(player) && power_sight_covers_subtile(stl_x, stl_y, player));
    switch (power) {
        case PwK_IMP: return !solid && magic_own_slab(player, stl_x, stl_y);
        case PwK_SIGHT: return 1;
        // The eye does not help here: the ground must be revealed, unless the caller passes force
        // 1. The other powers ignore force.
        case PwK_CALL_TO_ARMS: return !solid && (revealed || force == 1);
        case PwK_CAVE_IN: return !solid && seen;
        case PwK_LIGHTNING: {
            if (solid || !seen || !magic_keeper(player)) return 0;
            // More than 20 turns must lie between two bolts. After one on turn 100 the next is
            // possible on turn 121.
            return game.GameTurn > player_get(static_cast<u32>(player))->last_lightning_turn + 20;
        }
        case PwK_DISEASE:
        // These two ask only for the player's own slab. Neither solid ground nor unrevealed ground
        // is tested.
        case PwK_CHICKEN: return magic_own_slab(player, stl_x, stl_y);
        case PwK_DESTROY_WALLS:
            // Needs a solid column that is neither gold, part of a room nor a door, on a slab
            // whose kind is not 0. power_destroy_walls_cast repeats these tests for each slab of
            // its pattern.
            return seen && solid && (e->flags & (MAPFL_GOLD | MAPFL_ROOM | MAPFL_DOOR)) == 0 &&
                   slab_map_entry(stl_x / 3, stl_y / 3)->kind != 0;
        default: return !solid;
    }
}

int power_can_target_creature(s32 player, Thing* creature, s32 power) {
    if (!magic_creature_target(creature)) return 0;
    // A player cannot infect a creature of their own. Chicken has no such rule here.
    if (power == PwK_DISEASE && creature->owner == player) return 0;
    // A captive can be targeted only by the player whose prison or torture room holds it, whoever
    // owns the creature.
    if (magic_held_captive(creature_effective_state(creature))) return magic_captive_of(creature, player);
    return 1;
}

// Tells whether holding the button should show a charge building up. Sight and the call to arms
// show none while they are running, since the next cast then closes or moves them and its level
// does not matter.
int power_shows_charge(s32 player, s32 power, u8 charging) {
    if (power < 0 || power >= POWERS_COUNT || !charging || !magic_keeper(player)) return 0;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    switch (power_info[power].charge_test) {
        case PCT_SIGHT: return dungeon->sight_eye == 0;
        case PCT_CALL: return dungeon->call_to_arms_active == 0;
        case PCT_ALWAYS: return 1;
        default: return 0;
    }
}

// ---- Giving and taking powers ------------------------------------------------------------

bool power_held(s32 player, s32 power) {
    if (power < 0 || power >= POWER_TABLE_SIZE || !magic_keeper(player)) return false;
    return dungeon_get(static_cast<u32>(player))->power_available[power] != 0;
}

void power_add_to_player(s32 power, s32 player) {
    if (power < 0 || power >= POWER_TABLE_SIZE || !magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Holds a count rather than a yes or no, so a power given twice must be taken twice. It stops
    // at 255.
    if (dungeon->power_available[power] < 255) ++dungeon->power_available[power];
    dungeon->power_allowed[power] = 1;
}

void power_remove_from_player(s32 power, s32 player) {
    if (power < 0 || power >= POWER_TABLE_SIZE || !magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    if (dungeon->power_available[power] == 0) {
        report_error("magic", __LINE__, "CANNOT REMOVE A SPELL FROM PLAYER AS HE DOESN'T HAVE IT!");
        return;
    }
    // Takes one from the count; power_allowed stays set. A power that is running ends with each
    // removal, also when the count is still above 0.
    --dungeon->power_available[power];
    switch (power) {
        case PwK_OBEY: dungeon->obey_start_turn = 0; break;
        case PwK_SIGHT:
            if (dungeon->sight_eye != 0) power_sight_close(player);
            break;
        case PwK_CALL_TO_ARMS:
            if (dungeon->call_to_arms_active != 0) power_call_to_arms_cancel(player);
            break;
        default: break;
    }
}

// ---- The hand ----------------------------------------------------------------------------

int power_hand_pick_up(s32 player, s32 /*stl_x*/, s32 /*stl_y*/, u16 thing_number) {
    if (!magic_keeper(player)) return 0;
    if (dungeon_get(static_cast<u32>(player))->hand_count >= HAND_THINGS_MAX) return 0;
    Thing* candidate = nullptr;
    // The thing named by the caller goes first. If it is missing or cannot be picked up, the thing
    // this player's hand is over is tried instead, and line by line the same tests follow for
    // both.
    if (thing_number != 0 && thing_number < THINGS_COUNT && can_pick_up_thing(player, thing_get(thing_number)))
        candidate = thing_get(thing_number);
    if (candidate == nullptr) {
        const u16 under = player_get(static_cast<u32>(player))->thing_under_hand;
        if (under != 0 && under < THINGS_COUNT) candidate = thing_get(under);
    }
    if (candidate == nullptr || !can_pick_up_thing(player, candidate)) return 0;
    if (candidate->thing_class == TCls_Object) {
        if (object_is_special_box(candidate)) {
            // A special box is used on the spot instead of being carried. The result is 0 because
            // nothing enters the hand.
            special_box_activate(candidate, player_get(static_cast<u32>(player)));
            return 0;
        }
        if (!object_can_be_picked_up(candidate, player)) return 0;
    }
    hand_start_pick_up(candidate, player);
    return 1;
}

void hand_pause_creatures_under_cursor(s32 player, s32 stl_x, s32 stl_y) {
    for (s32 dy = -1; dy <= 1; ++dy) {
        for (s32 dx = -1; dx <= 1; ++dx) {
            const s32 x = stl_x + dx, y = stl_y + dy;
            // Near the map's edge the part of the 3 x 3 square that lies outside is skipped, so a
            // cursor on subtile 0, 0 looks at four subtiles.
            if (x < 0 || y < 0 || x > 255 || y > 255) continue;
            u16 n = mapwho_first_thing(x, y);
            for (u32 guard = 0; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                if (t->thing_class != TCls_Creature || t->owner != player || t->control_number == 0) continue;
                // Sets the count instead of adding to it: calling this every turn keeps a creature
                // still, and it is free again 20 turns after the cursor leaves. Creatures the
                // player could not pick up walk on.
                if (can_pick_up_thing(player, t)) magic_control(t)->frozen_turns = MAGIC_PAUSE_TURNS;
            }
        }
    }
}

void power_hand_choose_holding_graphics(s32 player, Thing* thing) {
    if (!magic_keeper(player)) return;
    // The pair used for an empty hand and for things that are neither a creature nor a chicken.
    s16 first = 60, second = 40;
    if (thing != nullptr && !thing_is_invalid(thing)) {
        if (thing->thing_class == TCls_Creature) {
            // A creature turned into a chicken is held like a real chicken, so it takes the same
            // pair as the chicken object below.
            if (thing->control_number != 0 && (magic_control(thing)->state_flags & CSF_CHICKEN)) {
                first = 11;
                second = 56;
            } else {
                // Every kind holds 0 and 0.
                first = 0;
                second = 0;
            }
        } else if (thing->thing_class == TCls_Object && thing->model == MAGIC_CHICKEN_MODEL) {
            first = 11;
            second = 56;
        }
    }
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    dungeon->hand_graphic_value_1 = first;
    dungeon->hand_graphic_value_2 = second;
}

Thing* take_gold_from_hoard(Thing* hoard, s32 player) {
    if (hoard == nullptr || thing_is_invalid(hoard)) return nullptr;
    if (magic_keeper(player)) {
        Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
        // The portion is worked out once, when the hand turns to another hoard, and then kept. A
        // hoard of 2000 gives 2000 / 4 + 1 = 501, and the next grab asks for 501 again instead of
        // a quarter of what is left. A hoard of 200 would give 51, which is raised to 100.
        if (dungeon->hoard_take_thing != hoard->index) {
            dungeon->hoard_take_thing = hoard->index;
            dungeon->hoard_take_amount = std::max<s32>(static_cast<s32>(hoard->gold_amount / 4 + 1), 100);
        }
    }
    const s32 wanted = magic_keeper(player) ? dungeon_get(static_cast<u32>(player))->hoard_take_amount
                                            : std::max<s32>(static_cast<s32>(hoard->gold_amount / 4 + 1), 100);
    const SlabMapEntry* slab = slab_map_entry(subtile_to_slab[(hoard->position.x >> 8) & 0xFF],
                                              subtile_to_slab[(hoard->position.y >> 8) & 0xFF]);
    // The gold is taken through the room it lies in, so a hoard on a slab without a room in use
    // yields nothing.
    if (slab->room == 0) return nullptr;
    Room* room = room_get(slab->room);
    if (!(room->room_flags & RoF_IN_USE)) return nullptr;
    // Position and owner are copied before the gold is taken, because the hoard may no longer
    // exist afterwards.
    const MapPosition at = hoard->position;
    const s8 owner = hoard->owner;
    const s32 taken = gold_hoard_take(hoard, room, wanted); // may delete an emptied hoard
    if (taken <= 0) return nullptr;
    // The loose pile belongs to the neutral player, while the figure that shows the amount carries
    // the hoard's owner. Only the pile is returned.
    Thing* gold = thing_new_object(&at, GOLD_PILE_MODEL, game.neutral_player_number, -1);
    if (gold == nullptr) return nullptr;
    gold->gold_amount = static_cast<u32>(taken);
    const MapPosition above{at.x, at.y, static_cast<u16>(at.z + 128)};
    // The figure rises from half a subtile above the gold. It is only for show, so failing to
    // create it does not undo the grab.
    if (Thing* figure = thing_new_effect_element(&above, MAGIC_GOLD_ELEMENT, owner))
        figure->gold_amount = static_cast<u32>(taken);
    return gold;
}

// ---- Casts ---------------------------------------------------------------------------------

int power_imp_cast(s32 player, s32 stl_x, s32 stl_y) {
    if (!magic_keeper(player)) return 1;
    // Both the free control record and the free thing slot are checked before the gold is taken,
    // so a full map costs the player nothing. The result is -1 only when gold is lacking; other
    // refusals return 1 like a success.
    if (!power_can_cast_at_subtile(player, PwK_IMP, stl_x, stl_y, 0) || creature_control_find_free() == 0 ||
        !thing_slot_available(0)) {
        magic_refuse(player);
        return 1;
    }
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Each worker already owned makes the next one dearer by half the base cost, and each imp
    // sacrificed takes one step off again. With a base cost of 150 and 4 workers the price is 5 *
    // 150 / 2 = 375; after 3 sacrifices it is 2 * 150 / 2 = 150. The count never goes below 1, so
    // an imp is never free.
    const s32 n = std::max<s32>(dungeon->worker_count + 1 - dungeon->sacrificed_count[MAGIC_IMP_KIND], 1);
    const s32 price = n * magic_stats_of(PwK_IMP).cost[0] / 2;
    if (dungeon_take_gold(player, price, 1) < 0) {
        magic_short_of_gold(player);
        return -1;
    }
    MapPosition at = magic_subtile_centre(stl_x, stl_y);
    const Thing* heart = thing_get(dungeon->heart_thing);
    // The imp appears in the air, half the heart's height above the floor, and falls from there.
    // Without a heart it starts on the floor.
    at.z = static_cast<u16>(get_floor_height_at(&at) + (dungeon->heart_thing != 0 ? heart->height / 2 : 0));
    Thing* imp = thing_new_creature(&at, MAGIC_IMP_KIND, player);
    if (imp == nullptr) return 1;
    // Each draw is moved down by 80 so that the push can go either way along x and y. The push
    // upward is a fixed 160.
    const s32 a = static_cast<s32>(game_random(160));
    const s32 b = static_cast<s32>(game_random(160));
    imp->pending_velocity.x = static_cast<s16>(imp->pending_velocity.x + a - 80);
    imp->pending_velocity.y = static_cast<s16>(imp->pending_velocity.y + b - 80);
    imp->pending_velocity.z = static_cast<s16>(imp->pending_velocity.z + 160);
    // The velocity written above is only pending; this flag marks it as waiting to be taken up.
    imp->motion_flags |= TMF_BASE_VELOCITY_PENDING;
    imp->facing = 0;
    initialise_creature_state(imp, CrSt_NEW_WORKER_LANDING);
    creature_play_sound(imp, 3, 3, 0);
    return 1;
}

void power_obey_toggle(s32 player) {
    if (!magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // The start turn is also the switch: 0 means off. No gold is taken here for switching it on or
    // off.
    if (dungeon->obey_start_turn == 0) {
        dungeon->obey_start_turn = static_cast<s32>(game.GameTurn);
        play_non3d_sample(MAGIC_SAMPLE_AUDIENCE);
    } else {
        dungeon->obey_start_turn = 0;
    }
    auto speed = [](Thing* c) { magic_control(c)->move_speed = get_creature_speed(c); };
    // Speeds are stored in the creature's control record, so they have to be worked out again for
    // both lists, after the switch has been changed.
    magic_for_creature_list(player, speed);
    magic_for_worker_list(player, speed);
}

void power_slap_cast(s32 player, s32 stl_x, s32 stl_y) {
    if (!magic_keeper(player)) return;
    Player* p = player_get(static_cast<u32>(player));
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // A slap that is still under way is not started over.
    if (p->player_instance_id == MAGIC_INSTANCE_SLAP) return;
    // For 10 turns after a drop the cast is ignored, so a drop on turn 50 allows the next slap on
    // turn 61.
    if (game.GameTurn - dungeon->last_drop_turn <= 10) return;
    const MapPosition at = magic_subtile_centre(stl_x, stl_y);
    Thing* target = find_nearest_slappable_thing(player, &at);
    if (target == nullptr) return;
    p->instance_target = target->index;
    // The creation turn goes with the thing number, so that a new thing in the same slot can be
    // told from the one chosen. Both are stored before the player instance starts, which carries
    // out the slap itself.
    p->instance_target_turn = target->creation_turn;
    set_player_instance(p, MAGIC_INSTANCE_SLAP, 0);
    ++dungeon->slaps_total;
}

int power_sight_cast(s32 player, s32 stl_x, s32 stl_y, s32 level) {
    if (!magic_keeper(player)) return 0;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Only opening a new eye is paid for and returns 1. With an eye already open, the cast is free
    // and returns 0.
    if (dungeon->sight_eye == 0) {
        if (!power_pay_cost(player, PwK_SIGHT, level)) return 0;
        Thing* eye = power_sight_create_eye(player, stl_x, stl_y, level);
        if (eye == nullptr) return 0;
        sound_on_thing(eye, MAGIC_SAMPLE_SIGHT, 100, 0, 3, 0, 2, 256);
        return 1;
    }
    magic_sight_close_now(dungeon);
    const Thing* eye = thing_get(dungeon->sight_eye);
    const s32 open_time = magic_stats_of(PwK_SIGHT).strength[magic_level(dungeon->sight_level)];
    // The age is counted from the eye's creation turn, which closing it does not change. An eye
    // younger than its open time is marked to open again at the new place; an older one just
    // closes.
    if (static_cast<s32>(game.GameTurn - eye->creation_turn) < open_time) {
        dungeon->dungeon_flags |= MAGIC_SIGHT_RECAST;
        dungeon->sight_next_x = static_cast<u8>(std::clamp<s32>(stl_x, 0, 255));
        dungeon->sight_next_y = static_cast<u8>(std::clamp<s32>(stl_y, 0, 255));
    }
    return 0;
}

void power_sight_close(s32 player) {
    if (!magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Closes without asking for a new place, unlike a second cast. With no eye open it does
    // nothing.
    if (dungeon->sight_eye != 0) magic_sight_close_now(dungeon);
}

// Takes no gold itself; power_sight_cast pays before calling it. The dungeon is changed only after
// the eye exists, so a failure leaves sight as it was.
Thing* power_sight_create_eye(s32 player, s32 stl_x, s32 stl_y, s32 level) {
    if (!magic_keeper(player)) return nullptr;
    MapPosition at = magic_subtile_centre(stl_x, stl_y);
    at.z = MAGIC_EYE_HEIGHT;
    Thing* eye = thing_new_object(&at, MAGIC_EYE_MODEL, player, -1);
    if (eye == nullptr) return nullptr;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    dungeon->sight_start_turn = static_cast<s32>(game.GameTurn);
    eye->health = 2;
    dungeon->sight_level = static_cast<u8>(magic_level(level));
    dungeon->sight_eye = eye->index;
    // Clears the reveal data left by the previous eye, so the new one starts with nothing
    // uncovered.
    std::memset(dungeon->sight_reveal, 0, sizeof dungeon->sight_reveal);
    eye->draw_flags |= 0x01;
    return eye;
}

// Takes no gold: power_call_to_arms_update collects the price while the call stands. The first
// cast puts up a banner, and a later one moves it and turns the creatures already answering.
int power_call_to_arms_cast(s32 player, s32 stl_x, s32 stl_y, s32 level, s32 force) {
    if (!magic_keeper(player) || !power_can_cast_at_subtile(player, PwK_CALL_TO_ARMS, stl_x, stl_y, force)) {
        magic_refuse(player);
        return 0;
    }
    Player* p = player_get(static_cast<u32>(player));
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    MapPosition at = magic_subtile_centre(stl_x, stl_y);
    // Both must be 0 for a new banner. If an old one is still there after a cancel, it is moved
    // and used again by the second path, so a player never has two.
    if (dungeon->call_to_arms_active == 0 && p->call_to_arms_banner == 0) {
        Thing* banner = thing_new_object(&at, MAGIC_BANNER_MODEL, player, -1);
        if (banner == nullptr) {
            report_error("magic", __LINE__, "CANNOT CREATE CALL TO ARMS");
            return 0;
        }
        dungeon->call_to_arms_active = static_cast<s32>(game.GameTurn);
        dungeon->call_to_arms_level = static_cast<u8>(magic_level(level));
        dungeon->call_to_arms_x = static_cast<u8>(stl_x);
        dungeon->call_to_arms_y = static_cast<u8>(stl_y);
        p->call_to_arms_banner = banner->index;
        banner->position.z = static_cast<u16>(get_floor_height_at(&at));
        call_to_arms_banner_raise(banner);
        return 1;
    }
    // The new start turn restarts both clocks of the update, the price interval and the 16-turn
    // search. The level stored by the first cast stays.
    dungeon->call_to_arms_active = static_cast<s32>(game.GameTurn);
    dungeon->call_to_arms_x = static_cast<u8>(stl_x);
    dungeon->call_to_arms_y = static_cast<u8>(stl_y);
    if (p->call_to_arms_banner != 0) call_to_arms_banner_move(thing_get(p->call_to_arms_banner));
    magic_for_creature_list(player, [&](Thing* c) {
        CreatureControl* cctrl = magic_control(c);
        if (magic_held_or_hidden(c) || c->active_state == CrSt_UNCONSCIOUS) return;
        // Only creatures already answering are turned here. Others near the new place are found by
        // the next search in power_call_to_arms_update.
        if (!(cctrl->state_flags & MAGIC_ANSWERS_CALL)) return;
        const s32 state = creature_effective_state(c);
        const bool answers = c->active_state < CREATURE_STATES_COUNT && creature_states[c->active_state].answers_calls;
        if (!answers && !magic_answering_call(state)) return;
        // Tried before the state is changed. A creature with no way to the new place goes back to
        // its own business and stops counting as answering.
        if (!creature_setup_route(c, &at, 0)) {
            creature_set_start_state(c);
            cctrl->state_flags = static_cast<u8>(cctrl->state_flags & ~MAGIC_ANSWERS_CALL);
            return;
        }
        // A creature already walking to the call or waiting there keeps its state and only needs
        // the new walk. One doing something else has to take the state first.
        if (!magic_answering_call(state) && !external_set_creature_state(c, CrSt_ANSWERING_CALL_TO_ARMS)) {
            creature_set_start_state(c);
            return;
        }
        if (creature_move_to_subtile(c, stl_x, stl_y, 0))
            c->continue_state = CrSt_ANSWERING_CALL_TO_ARMS;
        else
            creature_set_start_state(c);
    });
    return 1;
}

void power_call_to_arms_update(s32 player) {
    if (!magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    if (dungeon->call_to_arms_active == 0) return;
    const MagicStats& stats = magic_stats_of(PwK_CALL_TO_ARMS);
    const u32 t = game.GameTurn - static_cast<u32>(dungeon->call_to_arms_active);
    const s32 x = dungeon->call_to_arms_x, y = dungeon->call_to_arms_y;
    // An interval below 1 takes the price every turn.
    const u32 interval = static_cast<u32>(std::max<s32>(static_cast<s32>(stats.time), 1));
    // The price falls due at once and then after each interval: with an interval of 100, at 0, 100
    // and 200 turns after the cast. A call standing on the player's own slab costs nothing.
    if (t % interval == 0 && !magic_own_slab(player, x, y)) {
        if (dungeon_take_gold(player, stats.cost[magic_level(dungeon->call_to_arms_level)], 1) < 0) {
            magic_short_of_gold(player);
            // A price that cannot be paid ends the call, and the return keeps the search below
            // from calling creatures to it.
            power_call_to_arms_cancel(player);
            return;
        }
    }
    // Creatures are looked for every 16th turn only, counted from the cast.
    if (t % 16 != 0) return;
    // The strength is a number of subtiles, turned into position units here: 10 becomes 2560.
    const s32 reach = stats.strength[magic_level(dungeon->call_to_arms_level)] * 256;
    const MapPosition at = magic_subtile_centre(x, y);
    magic_for_creature_list(player, [&](Thing* c) {
        if (magic_held_or_hidden(c) || c->active_state == CrSt_UNCONSCIOUS) return;
        CreatureControl* cctrl = magic_control(c);
        const CreatureStateInfo* row = get_creature_state_info(c);
        if (row == nullptr || !row->answers_calls) return;
        // The distance matters only for joining. A creature that has answered once is sent again
        // from any distance.
        if (!(cctrl->state_flags & MAGIC_ANSWERS_CALL) && get_chessboard_distance(&c->position, &at) >= reach)
            return;
        // Being woken angers the creature, even if it then finds no way to the call.
        if (c->active_state == CrSt_SLEEPING) {
            const s16 anger = game.creature_stats[c->model % CREATURE_KINDS_COUNT].sleep_slap_anger;
            creature_change_anger(c, anger, ANGER_ANNOYANCE);
        }
        // Marked only once the walk has begun, so a creature that could not set out is tried again
        // in a later search.
        if (magic_send_to_call(c, at, x, y, false)) cctrl->state_flags |= MAGIC_ANSWERS_CALL;
    });
}

void power_call_to_arms_cancel(s32 player) {
    if (!magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    if (dungeon->call_to_arms_active == 0) return;
    Player* p = player_get(static_cast<u32>(player));
    // The banner is told to come down, not deleted here, so its number stays with the player for
    // the moment.
    if (p->call_to_arms_banner != 0) call_to_arms_banner_lower(thing_get(p->call_to_arms_banner));
    dungeon->call_to_arms_active = 0;
    magic_for_creature_list(player, [](Thing* c) {
        CreatureControl* cctrl = magic_control(c);
        const bool answered = (cctrl->state_flags & MAGIC_ANSWERS_CALL) != 0;
        // The mark is cleared before the tests below, so that creatures in the hand or off the map
        // lose it too. Whether it was set is remembered first.
        cctrl->state_flags = static_cast<u8>(cctrl->state_flags & ~MAGIC_ANSWERS_CALL);
        if (!answered || magic_held_or_hidden(c)) return;
        if (c->active_state == CrSt_UNCONSCIOUS || c->active_state == CrSt_FLEEING_LOST_DUNGEON) return;
        // Only a creature still walking to the call or waiting there is sent back. One that has
        // since started something else is left alone.
        if (magic_answering_call(creature_effective_state(c))) creature_set_start_state(c);
    });
}

void power_cave_in_cast(s32 player, s32 stl_x, s32 stl_y, s32 level) {
    if (!power_can_cast_at_subtile(player, PwK_CAVE_IN, stl_x, stl_y, 0)) {
        magic_refuse(player);
        return;
    }
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    // A slab with a cave-in on it is passed over silently and before the payment, so clicking
    // twice costs once.
    if (magic_cave_in_at_slab_centre(sx, sy)) return;
    // The neutral player's cave-ins are free and not counted.
    if (player != game.neutral_player_number) {
        if (!power_pay_cost(player, PwK_CAVE_IN, level)) return;
        if (magic_keeper(player)) ++dungeon_get(static_cast<u32>(player))->cave_ins_total;
    }
    // No half subtile is added, so this is the north-west corner of the slab's centre subtile:
    // slab 4 gives 13 * 256 = 3328. magic_cave_in_at_slab_centre finds the cave-in there.
    const MapPosition at{static_cast<u16>((3 * sx + 1) * 256), static_cast<u16>((3 * sy + 1) * 256), 0};
    thing_new_cave_in(&at, static_cast<u8>(magic_level(level)), player);
}

int cave_in_allowed_at_subtile(s32 player, s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= 3 * MAP_SLABS || stl_y >= 3 * MAP_SLABS) return 0;
    if (magic_subtile_solid(stl_x, stl_y)) return 0;
    // The neutral player's cave-in may be on any open ground, a keeper's only on that keeper's
    // slabs.
    return player == game.neutral_player_number || magic_own_slab(player, stl_x, stl_y);
}

int creature_escape_cave_in(Thing* creature) {
    if (!magic_creature_target(creature)) return 0;
    // The usual place to flee to is tried first. Only when there is no way to it are the slabs
    // around the creature searched.
    creature_set_flee_position(creature);
    const MapPosition flee = magic_control(creature)->flee_position;
    if (creature_move_to_position(creature, &flee, 0)) return 1;
    const s32 sx = thing_stl_x(creature) / 3, sy = thing_stl_y(creature) / 3;
    for (s32 k = 0; k < 32; ++k) {
        const s32 x = sx + map_spiral[k].dx, y = sy + map_spiral[k].dy;
        if (!slab_is_on_map(x, y)) continue;
        const u8 kind = slab_map_entry(x, y)->kind;
        // The range test must come first, since the kind is used as an index in the table. Slabs
        // that are not ground or have a cave-in of their own offer no refuge.
        if (kind >= SLAB_KINDS_STATIC || !slab_kind_info[kind].ground) continue;
        if (magic_cave_in_at_slab_centre(x, y)) continue;
        const s32 r = static_cast<s32>(game_random(9));
        // All nine subtiles are tried from a random start and around the end: a start of 7 gives
        // 7, 8, 0, 1 and so on. Creatures fleeing to the same slab are spread out that way, and no
        // subtile is missed.
        for (s32 i = 0; i < 9; ++i) {
            const s8* d = magic_slab_subtile_offsets[(r + i) % 9];
            const s32 tx = 3 * x + 1 + d[0], ty = 3 * y + 1 + d[1];
            if (magic_subtile_solid(tx, ty)) continue;
            if (creature_move_to_subtile(creature, tx, ty, 0)) return 1;
        }
    }
    return 0;
}

void power_hold_audience_cast(s32 player) {
    if (!magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Without a heart there is nowhere to gather: not allowed.
    if (dungeon->hold_audience_active != 0 || dungeon->heart_thing == 0) return;
    if (!power_pay_cost(player, PwK_HOLD_AUDIENCE, 0)) return;
    dungeon->hold_audience_active = static_cast<s32>(game.GameTurn);
    const MapPosition heart = thing_get(dungeon->heart_thing)->position;
    magic_for_creature_list(player, [&](Thing* c) {
        // Creatures in the hand, off the map, captive or unconscious stay where they are. Workers
        // are not called either, as only the creature list is walked.
        if (magic_held_or_hidden(c) || magic_held_captive(creature_effective_state(c))) return;
        if (c->active_state == CrSt_UNCONSCIOUS) return;
        // The effect has to come before the move, because it marks the place the creature vanishes
        // from.
        create_keeper_effect(&c->position, c->owner);
        thing_set_position(c, &heart);
        initialise_creature_state(c, CrSt_ATTENDING_AUDIENCE);
        magic_control(c)->state_turn = static_cast<u32>(-1);
    });
    play_non3d_sample(MAGIC_SAMPLE_AUDIENCE);
}

void power_hold_audience_update(s32 player) {
    if (!magic_keeper(player)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    if (dungeon->hold_audience_active == 0) return;
    // Ends on the first turn past the set time: with 500 turns and a start on turn 1000, that is
    // turn 1501.
    if (game.GameTurn - static_cast<u32>(dungeon->hold_audience_active) <= static_cast<u32>(game.hold_audience_time))
        return;
    dungeon->hold_audience_active = 0;
    magic_for_creature_list(player, [](Thing* c) {
        // A creature that has left the audience for some other state is not disturbed.
        if (creature_effective_state(c) == CrSt_ATTENDING_AUDIENCE) creature_set_start_state(c);
    });
}

void power_lightning_cast(s32 player, s32 stl_x, s32 stl_y, s32 level) {
    if (!magic_keeper(player) || !power_can_cast_at_subtile(player, PwK_LIGHTNING, stl_x, stl_y, 0)) {
        magic_refuse(player);
        return;
    }
    if (!power_pay_cost(player, PwK_LIGHTNING, level)) return;
    // From here on the level is an index into the strengths and is stored in the shot and the
    // ring, so it is brought into range once.
    level = magic_level(level);
    MapPosition at = magic_subtile_centre(stl_x, stl_y);
    Thing* shot = thing_new_shot(&at, MAGIC_LIGHTNING_SHOT, player);
    if (shot == nullptr) return;
    shot->position.z = static_cast<u16>(get_floor_height_at(&at) + 128);
    shot->shot_level = static_cast<u8>(level);
    shot->hit_type = 2;
    dungeon_get(static_cast<u32>(player))->camera_shake_turns = 256;
    const s32 strength = magic_stats_of(PwK_LIGHTNING).strength[level];
    // The reach is half a subtile for each point of strength, and the inner half of it takes full
    // damage. A strength of 6 gives a reach of 768 units and an inner part of 384.
    const s32 reach = strength * 256 / 2;
    const s32 half = reach / 2;
    s32 damage = static_cast<s32>(shot_kind_info[MAGIC_LIGHTNING_SHOT].damage) * strength;
    // A bolt on ground that the caster's own eye is uncovering does a quarter of the damage.
    if (power_sight_covers_subtile(stl_x, stl_y, player)) damage /= 4;
    if (Thing* ring = thing_new_object(&at, MAGIC_RING_MODEL, player, -1)) {
        ring->draw_flags |= 0x01;
        ring->ring_level = static_cast<u8>(level);
    }
    s32 n = game.thing_class_lists[TngList_Creatures].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* c = thing_get(static_cast<u32>(n));
        // The next creature is read before the damage is done, since that may take this one out of
        // the list.
        n = c->next_of_class;
        if (c->owner == player || c->control_number == 0) continue;
        if (magic_control(c)->spell_flags & CSPF_ARMOUR) continue;
        const s32 d = get_chessboard_distance(&c->position, &at);
        if (d >= reach) continue;
        // Beyond the inner part the damage falls evenly to nothing at the edge. With half at 384,
        // a creature at 576 takes damage * (384 - 192) / 384, which is half. A strength of 0 gives
        // no reach, so nobody gets as far as this division.
        const s32 hit = d < half ? damage : damage * (half - (d - half)) / half;
        apply_damage_to_thing(c, hit, player);
    }
    if (Thing* flash = create_effect(&shot->position, MAGIC_LIGHTNING_EFFECT, shot->owner))
        sound_on_thing(flash, MAGIC_SAMPLE_LIGHTNING, 100, 0, 3, 0, 2, 256);
    // Starts the wait that power_can_cast_at_subtile tests. A cast that ended early, for want of
    // gold or of a shot, does not start it.
    player_get(static_cast<u32>(player))->last_lightning_turn = game.GameTurn;
}

void power_heal_creature_cast(s32 player, Thing* creature, s32 /*stl_x*/, s32 /*stl_y*/, s32 level) {
    if (!magic_creature_target(creature) || !magic_keeper(player)) return;
    const s32 base = game.creature_stats[creature->model % CREATURE_KINDS_COUNT].base_health;
    // Full health grows by 35 percent of the base for each experience level: a base of 100 at
    // level 4 gives 100 + 140 = 240. A creature at or above that is left alone and nothing is
    // paid.
    if (creature->health >= base + base * magic_control(creature)->exp_level * 35 / 100) return;
    if (!power_pay_cost(player, MAGIC_HEAL.power, level)) return;
    magic_spell_sample(creature, MAGIC_HEAL.sample);
    spell_apply_to_thing(creature, MAGIC_HEAL.spell, magic_level(level));
}

void power_speed_cast(s32 player, Thing* creature, s32 /*stl_x*/, s32 /*stl_y*/, s32 level) {
    magic_lay_spell(player, creature, level, MAGIC_SPEED);
}

void power_protect_cast(s32 player, Thing* creature, s32 /*stl_x*/, s32 /*stl_y*/, s32 level) {
    magic_lay_spell(player, creature, level, MAGIC_PROTECT);
}

void power_conceal_cast(s32 player, Thing* creature, s32 /*stl_x*/, s32 /*stl_y*/, s32 level) {
    magic_lay_spell(player, creature, level, MAGIC_CONCEAL);
}

void power_disease_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level) {
    if (!magic_hostile_spell_paid(player, creature, stl_x, stl_y, level, MAGIC_DISEASE)) return;
    spell_apply_to_thing(creature, MAGIC_DISEASE.spell, magic_level(level));
    magic_spell_sample(creature, MAGIC_DISEASE.sample);
    // Records who cast the disease, as the creature's own owner field says nothing about it.
    magic_control(creature)->disease_owner = static_cast<u8>(player);
}

void power_chicken_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level) {
    if (!magic_hostile_spell_paid(player, creature, stl_x, stl_y, level, MAGIC_CHICKEN)) return;
    if (creature->model == MAGIC_AVATAR_KIND) return; // the price is taken, no spell follows
    magic_spell_sample(creature, MAGIC_CHICKEN.sample);
    spell_apply_to_thing(creature, MAGIC_CHICKEN.spell, magic_level(level));
}

void power_destroy_walls_cast(s32 player, s32 stl_x, s32 stl_y, s32 level) {
    if (!magic_keeper(player) || !power_can_cast_at_subtile(player, PwK_DESTROY_WALLS, stl_x, stl_y, 0)) {
        magic_refuse(player);
        return;
    }
    if (!power_pay_cost(player, PwK_DESTROY_WALLS, level)) return;
    const char* pattern = magic_destroy_walls_patterns[magic_level(level)];
    const s32 cx = stl_x / 3, cy = stl_y / 3;
    for (s32 row = 0; row < 3; ++row) {
        for (s32 column = 0; column < 3; ++column) {
            const s32 sx = cx + column - 1, sy = cy + row - 1;
            // Slabs in the first row and column of the map are never touched, nor is anything
            // outside it.
            if (sx <= 0 || sy <= 0 || sx >= MAP_SLABS || sy >= MAP_SLABS) continue;
            // The north-west subtile stands for the whole slab in these tests.
            const MapElement* first = map_element_at(3 * sx, 3 * sy);
            if (!(first->flags & MAPFL_SOLID) || (first->flags & (MAPFL_GOLD | MAPFL_ROOM | MAPFL_DOOR))) continue;
            const u8 kind = slab_map_entry(sx, sy)->kind;
            if (kind == 0) continue;
            const char cell = pattern[3 * row + column];
            bool dig = cell == ' ';
            if (cell == 'O') {
                // A wall under an "O" is only turned into earth, so it takes a second cast to open
                // it. At level 0 the first cast changes the middle slab to kind 2 and the next one
                // digs it out. The rooms around are updated because their wall has changed.
                if (slab_kind_category(kind) == 3) {
                    place_slab_type(2, 3 * sx, 3 * sy, player, 0);
                    rooms_update_around_slab(sx, sy);
                } else {
                    dig = kind == 2 || kind == 3;
                }
            }
            if (dig) {
                dig_out_slab(3 * sx, 3 * sy, player);
                reveal_slab_to_player(player, sx, sy);
                // Comes after the digging, because it judges the slab by what it is now and drops
                // a dig mark that no longer fits.
                untag_slab_unless_diggable(sx, sy, player);
            }
        }
    }
    if (magic_is_local(player)) play_non3d_sample(MAGIC_SAMPLE_DESTROY_WALLS);
}

void power_armageddon_cast(s32 player) {
    if (!magic_keeper(player)) return;
    // Without a heart there is nowhere to gather: not allowed.
    if (game.armageddon_start_turn != 0 || dungeon_get(static_cast<u32>(player))->heart_thing == 0) return;
    if (!power_pay_cost(player, PwK_ARMAGEDDON, 0)) return;
    game.armageddon_start_turn = game.GameTurn;
    game.armageddon_caster = static_cast<u8>(player);
    Thing* heart = thing_get(dungeon_get(static_cast<u32>(player))->heart_thing);
    armageddon_target_set(heart->position);
    // Two separate clocks, both starting when the countdown is over. With a countdown of 100 and a
    // gap of 5, the caster's creatures get their turns 100, 105 and 110 turns from now, while the
    // others are spaced by their own gap.
    u32 own = game.GameTurn + game.armageddon_countdown;
    u32 enemy = own;
    s32 n = game.thing_class_lists[TngList_Creatures].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* c = thing_get(static_cast<u32>(n));
        n = c->next_of_class;
        if (c->control_number == 0) continue;
        CreatureControl* cctrl = magic_control(c);
        if (cctrl->state_flags & CSF_CHICKEN) {
            // A creature that is a chicken at this moment is killed at once and takes no place in
            // either row.
            creature_kill(c, heart, player, 0, 1, 0);
        } else if (c->owner == player) {
            cctrl->armageddon_turn = own;
            own += static_cast<u32>(game.armageddon_own_gap);
        } else {
            cctrl->armageddon_turn = enemy;
            enemy += static_cast<u32>(game.armageddon_enemy_gap);
        }
    }
    // Counted from whichever row is longer, so the last creature called still has the full
    // duration.
    game.armageddon_end_turn = std::max(own, enemy) + static_cast<u32>(game.armageddon_duration);
    play_non3d_sample(MAGIC_SAMPLE_ARMAGEDDON);
}

void power_cast_on_thing(s32 player, s32 power, Thing* thing, s32 level) {
    if (thing == nullptr || thing_is_invalid(thing) || !(thing->in_use_flags & TF_IN_USE)) return;
    if (power < 0 || power >= POWERS_COUNT || !magic_keeper(player)) return;
    // Things of other owners are reached only by powers whose table row allows it. What kind of
    // thing it is gets tested by the casts themselves.
    if (thing->owner != player && !power_info[power].targets_others) return;
    const s32 x = thing_stl_x(thing), y = thing_stl_y(thing);
    switch (power) {
        case PwK_CALL_TO_ARMS: power_call_to_arms_cast(player, x, y, level, 0); break;
        case PwK_HEAL_CREATURE: power_heal_creature_cast(player, thing, x, y, level); break;
        case PwK_LIGHTNING: power_lightning_cast(player, x, y, level); break;
        case PwK_SPEED: power_speed_cast(player, thing, x, y, level); break;
        case PwK_PROTECT: power_protect_cast(player, thing, x, y, level); break;
        case PwK_CONCEAL: power_conceal_cast(player, thing, x, y, level); break;
        case PwK_DISEASE: power_disease_cast(player, thing, x, y, level); break;
        case PwK_CHICKEN: power_chicken_cast(player, thing, x, y, level); break;
        case PwK_POSSESS: {
            Player* p = player_get(static_cast<u32>(player));
            // The target is stored before the instance starts, since the instance does the rest.
            // No gold is taken here.
            p->instance_target = thing->index;
            set_player_instance(p, MAGIC_INSTANCE_POSSESS, 0);
            break;
        }
        default: break;
    }
}

// ---- The panel -------------------------------------------------------------------------------

s32 power_progress_for_gui(s32 power) {
    const s32 player = my_player_number;
    if (!magic_keeper(player)) return -1;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    if (power == PwK_SIGHT && dungeon->sight_eye != 0) {
        const Thing* eye = thing_get(dungeon->sight_eye);
        // The bar covers the open time and 8 turns more for closing. With a strength of 92 the
        // whole is 100 turns, and an eye 25 turns old gives 25 * 256 / 100 = 64. The product is
        // worked out in 64 bits so that it cannot overflow.
        const s32 whole = magic_stats_of(PwK_SIGHT).strength[magic_level(dungeon->sight_level)] + 8;
        if (whole <= 0) return 256;
        return static_cast<s32>(static_cast<s64>(game.GameTurn - eye->creation_turn) * 256 / whole);
    }
    if (power == PwK_CALL_TO_ARMS && dungeon->call_to_arms_active != 0) {
        const s32 interval = std::max<s32>(static_cast<s32>(magic_stats_of(PwK_CALL_TO_ARMS).time), 1);
        // Measured against the price interval, with 256 for one whole interval: 50 turns into an
        // interval of 100 gives 128. Moving the call starts it from 0 again.
        return static_cast<s32>(static_cast<s64>(game.GameTurn - static_cast<u32>(dungeon->call_to_arms_active)) *
                                256 / interval);
    }
    // Means that there is no progress to show: the power is not running or has no bar.
    return -1;
}

void power_send_choose_packet(s32 power) {
    // The choice is only put into the local player's packet; nothing in the game record changes
    // here.
    packet_set_action(local_packet(), 106, static_cast<u16>(power), 0);
}
