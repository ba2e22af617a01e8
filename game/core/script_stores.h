// The level-script stores of the game record: what the script parser keeps for the run
// time (conditions, creature and party arrivals, tunnellers, value commands, parties and
// the win and lose lists). They are saved with the game, so every count and number in
// them is checked again where the run time uses it.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr int SCRIPT_TUNNELLERS_MAX = 16;
constexpr int SCRIPT_CREATURE_ADDS_MAX = 48;
constexpr int SCRIPT_VALUES_MAX = 64;
constexpr int SCRIPT_CONDITIONS_MAX = 48;
constexpr int SCRIPT_PARTIES_MAX = 16;
constexpr int SCRIPT_PARTY_MEMBERS_MAX = 8;
constexpr int SCRIPT_PARTY_NAME_SIZE = 100;
constexpr int SCRIPT_WIN_CONDITIONS_MAX = 4;
constexpr int SCRIPT_LOSE_CONDITIONS_MAX = 4;
// The bytes the level loader clears before a script is read.
constexpr int SCRIPT_STORES_SIZE = 5884;

// Flags of every stored command record.
enum : u8 {
    SCRF_REUSABLE = 0x01, // runs every turn its condition holds
    SCRF_DONE = 0x02,
};
constexpr u8 SCRIPT_NO_CONDITION = 255;

// ScriptCondition::state.
enum : u8 {
    SCRC_TRUE = 0x01,
    SCRC_HAS_BEEN_TRUE = 0x02,
    SCRC_BECAME_TRUE = 0x04,
};

VORLAK_PACKED_BEGIN

// A tunneller arrival (18 bytes).
struct ScriptTunneller {
    u8 flags;          // 0: SCRF_*
    u8 condition;      // 1: 255 none
    u8 owner;          // 2
    s32 location;      // 3
    u8 head_for;       // 7
    s32 target;        // 8
    s32 gold;          // 12
    u8 exp_level;      // 16: level - 1
    u8 party_number_1; // 17: party number + 1, 0 for a tunneller alone
};

// A creature or party arrival (13 bytes).
struct ScriptCreatureAdd {
    u8 flags;     // 0
    u8 condition; // 1
    s8 kind;      // 2: creature kind (1 and above), or 0 minus the party number
    u8 owner;     // 3
    s32 location; // 4
    u8 exp_level; // 8: level - 1
    u16 gold;     // 9
    u16 count;    // 11: creatures or parties
};

// A value command (16 bytes).
struct ScriptValue {
    u8 flags;     // 0
    u8 condition; // 1
    u8 command;   // 2: command id
    u8 player;    // 3: first argument
    s32 arg2;     // 4
    s32 arg3;     // 8
    s32 arg4;     // 12
};

// A condition (12 bytes).
struct ScriptCondition {
    s16 enclosing; // 0: -1 none
    u8 state;      // 2: SCRC_*
    u8 player;     // 3: 8 any player
    u8 kind;       // 4: variable kind, 19 with comparison 0 an action point, 66 an availability test
    u16 index;     // 5: creature, room or door kind, timer, flag, action point or item
    u8 comparison; // 7: 1..6, or for kind 66 the item category
    s32 value;     // 8
};

// A member of a party (13 bytes).
struct ScriptPartyMember {
    u8 flags;      // 0: bit 1 cleared on creation
    u8 field_1;    // 1
    u8 kind;       // 2
    u8 objective;  // 3
    s32 countdown; // 4: turns
    u8 exp_level;  // 8: level - 1
    u16 gold;      // 9
    u16 count;     // 11: always 1
};

// A party (208 bytes).
struct ScriptParty {
    char name[SCRIPT_PARTY_NAME_SIZE];                   // 0
    ScriptPartyMember members[SCRIPT_PARTY_MEMBERS_MAX]; // 100
    s32 member_count;                                    // 204
};

// All the stores (5884 bytes, at 0x14eba6 of the game record).
struct ScriptStores {
    ScriptTunneller tunnellers[SCRIPT_TUNNELLERS_MAX];         // +0
    s32 tunneller_count;                                       // +288
    ScriptCreatureAdd creature_adds[SCRIPT_CREATURE_ADDS_MAX]; // +292
    s32 creature_add_count;                                    // +916
    ScriptValue values[SCRIPT_VALUES_MAX];                     // +920
    s32 value_count;                                           // +1944
    ScriptCondition conditions[SCRIPT_CONDITIONS_MAX];         // +1948
    s32 condition_count;                                       // +2524
    ScriptParty parties[SCRIPT_PARTIES_MAX];                   // +2528
    s32 party_count;                                           // +5856
    s16 win_conditions[SCRIPT_WIN_CONDITIONS_MAX];             // +5860
    s32 win_condition_count;                                   // +5868
    s16 lose_conditions[SCRIPT_LOSE_CONDITIONS_MAX];           // +5872
    s32 lose_condition_count;                                  // +5880
};

VORLAK_PACKED_END

static_assert(sizeof(ScriptTunneller) == 18);
static_assert(offsetof(ScriptTunneller, location) == 3);
static_assert(offsetof(ScriptTunneller, head_for) == 7);
static_assert(offsetof(ScriptTunneller, target) == 8);
static_assert(offsetof(ScriptTunneller, gold) == 12);
static_assert(offsetof(ScriptTunneller, exp_level) == 16);
static_assert(offsetof(ScriptTunneller, party_number_1) == 17);
static_assert(sizeof(ScriptCreatureAdd) == 13);
static_assert(offsetof(ScriptCreatureAdd, kind) == 2);
static_assert(offsetof(ScriptCreatureAdd, location) == 4);
static_assert(offsetof(ScriptCreatureAdd, exp_level) == 8);
static_assert(offsetof(ScriptCreatureAdd, gold) == 9);
static_assert(offsetof(ScriptCreatureAdd, count) == 11);
static_assert(sizeof(ScriptValue) == 16);
static_assert(offsetof(ScriptValue, command) == 2);
static_assert(offsetof(ScriptValue, arg2) == 4);
static_assert(offsetof(ScriptValue, arg3) == 8);
static_assert(offsetof(ScriptValue, arg4) == 12);
static_assert(sizeof(ScriptCondition) == 12);
static_assert(offsetof(ScriptCondition, state) == 2);
static_assert(offsetof(ScriptCondition, player) == 3);
static_assert(offsetof(ScriptCondition, kind) == 4);
static_assert(offsetof(ScriptCondition, index) == 5);
static_assert(offsetof(ScriptCondition, comparison) == 7);
static_assert(offsetof(ScriptCondition, value) == 8);
static_assert(sizeof(ScriptPartyMember) == 13);
static_assert(offsetof(ScriptPartyMember, kind) == 2);
static_assert(offsetof(ScriptPartyMember, objective) == 3);
static_assert(offsetof(ScriptPartyMember, countdown) == 4);
static_assert(offsetof(ScriptPartyMember, exp_level) == 8);
static_assert(offsetof(ScriptPartyMember, gold) == 9);
static_assert(offsetof(ScriptPartyMember, count) == 11);
static_assert(sizeof(ScriptParty) == 208);
static_assert(offsetof(ScriptParty, members) == 100);
static_assert(offsetof(ScriptParty, member_count) == 204);
static_assert(sizeof(ScriptStores) == SCRIPT_STORES_SIZE);
// Offsets in the game record, from the stores' start at 1371046.
static_assert(1371046 + offsetof(ScriptStores, tunneller_count) == 1371334);
static_assert(1371046 + offsetof(ScriptStores, creature_adds) == 1371338);
static_assert(1371046 + offsetof(ScriptStores, creature_add_count) == 1371962);
static_assert(1371046 + offsetof(ScriptStores, values) == 1371966);
static_assert(1371046 + offsetof(ScriptStores, value_count) == 1372990);
static_assert(1371046 + offsetof(ScriptStores, conditions) == 1372994);
static_assert(1371046 + offsetof(ScriptStores, condition_count) == 1373570);
static_assert(1371046 + offsetof(ScriptStores, parties) == 1373574);
static_assert(1371046 + offsetof(ScriptStores, party_count) == 1376902);
static_assert(1371046 + offsetof(ScriptStores, win_conditions) == 1376906);
static_assert(1371046 + offsetof(ScriptStores, win_condition_count) == 1376914);
static_assert(1371046 + offsetof(ScriptStores, lose_conditions) == 1376918);
static_assert(1371046 + offsetof(ScriptStores, lose_condition_count) == 1376926);
