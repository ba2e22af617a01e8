// Powers of the keeper: the power statistics and the power services the game core calls.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"
// The eye's mask and its reveal around drawing (power_sight_update_mask and kin).
#include "game/fabric/visibility.h"

struct Thing;
struct Player;

constexpr int MAGIC_STATS_COUNT = 20;

VORLAK_PACKED_BEGIN

// Statistics of one power (76 bytes), filled from the data tables file.
struct MagicStats {
    s32 cost[9]; // by power level 0..8
    s32 time;
    s32 strength[9]; // by power level 0..8
};

VORLAK_PACKED_END

static_assert(sizeof(MagicStats) == 76);
static_assert(offsetof(MagicStats, time) == 36);
static_assert(offsetof(MagicStats, strength) == 40);

// One row of the power table (21 powers).
struct PowerInfo {
    u8 present;
    u8 work_state; // player work state when the power is chosen
    u8 can_cast_on_others;
};
extern PowerInfo power_info[21];

// Gives the player one more of the power (at most 255) and sets its new-power flag.
void power_add_to_player(s32 power, s32 player);
void power_armageddon_cast(s32 player);
void power_call_to_arms_cancel(s32 player);
void power_call_to_arms_cast(s32 player, s32 stl_x, s32 stl_y, s32 level, s32 zero);
// The timed powers' turn, while each is on (the dungeon update calls them).
void power_call_to_arms_update(s32 player);
void power_hold_audience_update(s32 player);
void power_cast_on_thing(s32 player, s32 power, Thing* thing, s32 level);
void power_cave_in_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_chicken_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_disease_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_destroy_walls_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_hand_choose_holding_graphics(s32 player, Thing* thing);
int power_hand_pick_up(s32 player, s32 stl_x, s32 stl_y, u16 thing_number);
// The hand takes gold from a hoard: a gold object of the neutral player holding what was
// taken (a quarter of the hoard and one more, at least 100), or none when nothing was taken.
Thing* take_gold_from_hoard(Thing* hoard, s32 player);
void power_hold_audience_cast(s32 player);
void power_imp_cast(s32 player, s32 stl_x, s32 stl_y);
void power_lightning_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_obey_toggle(s32 player);
void power_sight_cast(s32 player, s32 stl_x, s32 stl_y, s32 level);
void power_sight_close(s32 player);
void power_slap_cast(s32 player, s32 stl_x, s32 stl_y);
void power_speed_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_protect_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_conceal_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
void power_heal_creature_cast(s32 player, Thing* creature, s32 stl_x, s32 stl_y, s32 level);
int cave_in_allowed_at_subtile(s32 player, s32 stl_x, s32 stl_y);
int creature_escape_cave_in(Thing* creature);
void hand_pause_creatures_under_cursor(s32 player, s32 stl_x, s32 stl_y);
