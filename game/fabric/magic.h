// The keeper's powers: the power table and the magic statistics (costs, times and strengths
// by power level 0..8, from the MAGIC rows of the data tables file), the cost rule, every
// power's cast, the three powers that last (the dungeon update calls their turns), the giving
// and taking of powers (spell books), and the tests that the packets, the pointer and the
// panel ask before a cast.
//
// Every cast runs inside the game turn and reads only the record, so that the same cast on
// every machine of a game gives the same result. A cast that is not allowed plays the refusal
// sample for the local player and changes nothing; one that cannot be paid plays the
// "not enough gold" announcement for the local player and changes nothing.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"
// The eye's mask and its reveal around drawing (power_sight_update_mask and kin).
#include "game/fabric/visibility.h"

struct Thing;
struct Player;

constexpr int MAGIC_STATS_COUNT = 20;
constexpr int POWER_LEVELS = 9; // 0..8

// Power numbers, by their level-script names (17 has no name and no cast; 20 is empty).
enum PowerKind : u8 {
    PwK_NONE = 0,
    PwK_HAND = 1,
    PwK_IMP = 2,
    PwK_OBEY = 3,
    PwK_SLAP = 4,
    PwK_SIGHT = 5,
    PwK_CALL_TO_ARMS = 6,
    PwK_CAVE_IN = 7,
    PwK_HEAL_CREATURE = 8,
    PwK_HOLD_AUDIENCE = 9,
    PwK_LIGHTNING = 10,
    PwK_SPEED = 11,
    PwK_PROTECT = 12,
    PwK_CONCEAL = 13,
    PwK_DISEASE = 14,
    PwK_CHICKEN = 15,
    PwK_DESTROY_WALLS = 16,
    PwK_17 = 17,
    PwK_POSSESS = 18,
    PwK_ARMAGEDDON = 19,
    PwK_EMPTY = 20,
};

VORLAK_PACKED_BEGIN

// Statistics of one power (76 bytes), filled from the data tables file.
struct MagicStats {
    s32 cost[9]; // gold, by power level 0..8
    s32 time;    // turns: the payment interval of obey and of the call to arms
    s32 strength[9]; // by power level: eye open turns, call radius (subtiles), lightning
                     // reach, spell duration
};

VORLAK_PACKED_END

static_assert(sizeof(MagicStats) == 76);
static_assert(offsetof(MagicStats, time) == 36);
static_assert(offsetof(MagicStats, strength) == 40);

// PowerInfo::charge_test: when the pointer shows the charging level and its cost instead of
// the power's pointer animation.
enum PowerChargeTest : u8 {
    PCT_NONE = 0,
    PCT_SIGHT = 1,  // while the player charges and has no eye open
    PCT_CALL = 2,   // while the player charges and no call to arms is active
    PCT_ALWAYS = 3, // whenever the player charges
};

// One row of the power table, indexed by power number.
struct PowerInfo {
    s32 click_action;  // packet action of the panel button: 36 sets control_state, 97 obey,
                       // 41 hold audience, 98 armageddon, 0 no button
    s32 control_state; // the player's work state in which the pointer casts it, 0 cast at once
    u8 panel_flag;
    u16 panel_sprite;
    u16 pointer_sprite;
    u16 name_text; // game text numbers
    u16 help_text;
    u16 click_sample;  // played once when the button is clicked
    u16 pointer_anim;  // the 8-frame pointer animation while it can be cast at the pointer
    u8 charge_test;    // PCT_*
    u8 targets_creatures; // the pointer may pick a creature for it
    u8 targets_others;    // it may be cast on things of other owners
};
extern const PowerInfo power_info[21];

// ---- Costs and tests ---------------------------------------------------------------------

// Takes the power's cost of the level (must afford): 1 when taken; 0 when not (the local
// player hears that the gold is short).
int power_pay_cost(s32 player, s32 power, s32 level);
// May the power be cast at the subtile (its map, its owner, the player's reveal and eye)?
// force lets the call to arms go to ground the player has not seen.
int power_can_cast_at_subtile(s32 player, s32 power, s32 stl_x, s32 stl_y, s32 force);
// For disease and chicken: never the player's own creature for disease; a prisoner or
// torture victim only in a room of the player.
int power_can_target_creature(s32 player, Thing* creature, s32 power);
// Does the pointer show the charge (and its cost) for the power now (PowerInfo::charge_test)?
int power_shows_charge(s32 player, s32 power, u8 charging);

// ---- Giving and taking powers ------------------------------------------------------------

// Does the keeper hold at least one spell book of the power? Packets from any machine cast
// only the powers their player holds; out-of-range players and powers hold nothing.
bool power_held(s32 player, s32 power);

// One more spell book of the power (at most 255); the power becomes allowed. Powers outside
// 0..19 are refused.
void power_add_to_player(s32 power, s32 player);
// One book less; a power not held is reported and nothing changes. Whatever is left, obey
// stops, the eye closes and an active call to arms ends.
void power_remove_from_player(s32 power, s32 player);

// ---- The hand ----------------------------------------------------------------------------

// The hand takes the thing (or, with 0 or a thing it may not take, the thing under the
// hand): 1 when a pick-up starts; 0 with 8 held, nothing to take, or a special box (opened
// instead).
int power_hand_pick_up(s32 player, s32 stl_x, s32 stl_y, u16 thing_number);
// The player's creatures that the hand may take on the subtile and its 8 neighbours stop for
// 20 turns.
void hand_pause_creatures_under_cursor(s32 player, s32 stl_x, s32 stl_y);
// The hand's two hold values for what it holds first (none: idle values).
void power_hand_choose_holding_graphics(s32 player, Thing* thing);
// The hand takes gold from a hoard: a gold object of the neutral player holding what was
// taken (a quarter of the hoard and one more, at least 100, fixed for repeated grabs of the
// same hoard), or none when nothing was taken.
Thing* take_gold_from_hoard(Thing* hoard, s32 player);

// ---- Casts ---------------------------------------------------------------------------------

// A worker for the player at the subtile (own ground, not solid, a free creature record and
// thing): -1 when the player cannot pay, else 1 (made, refused or its creation failed).
int power_imp_cast(s32 player, s32 stl_x, s32 stl_y);
void power_obey_toggle(s32 player);
void power_slap_cast(s32 player, s32 stl_x, s32 stl_y);
// 1 when a new eye was made; a cast on an open eye closes it (and moves it there when it
// is younger than its open time), free.
int power_sight_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_sight_close(s32 player);
// The eye object at the subtile for the player, or none.
Thing* power_sight_create_eye(s32 player, s32 stl_x, s32 stl_y, s32 level);
// 1 when the banner was placed or moved.
int power_call_to_arms_cast(s32 player, s32 stl_x, s32 stl_y, s32 level, s32 force);
void power_call_to_arms_cancel(s32 player);
void power_cave_in_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_hold_audience_cast(s32 player);
void power_lightning_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
// The spells laid on one creature, at its subtile.
void power_heal_creature_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_speed_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_protect_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_conceal_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_disease_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_chicken_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_destroy_walls_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_armageddon_cast(s32 player);
// The packet action that casts a power on a thing: only on the player's own things unless
// the power may target others.
void power_cast_on_thing(s32 player, s32 power, Thing* thing, s32 level);

// ---- The timed powers' turn, while each is on (the dungeon update calls them) ------------

void power_call_to_arms_update(s32 player);
void power_hold_audience_update(s32 player);

// ---- The cave-in's questions -----------------------------------------------------------------

// The cave-in of the player may spread to the subtile: not solid, and the player is the
// neutral player or owns the slab.
int cave_in_allowed_at_subtile(s32 player, s32 stl_x, s32 stl_y);
// A creature caught by a cave-in walks away: 1 when a walk was started.
int creature_escape_cave_in(Thing* creature);

// ---- The panel -------------------------------------------------------------------------------

// The local player's progress of the sight eye and the call to arms, 0..256; -1 otherwise.
s32 power_progress_for_gui(s32 power);
// The panel's choice of a power: action 106 in the local player's packet.
void power_send_choose_packet(s32 power);
