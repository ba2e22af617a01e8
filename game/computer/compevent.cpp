// Computer event reactions: the runner and the routine of each reaction.
#include "game/computer/compevent.h"

#include "game/computer/compproc.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/computer/gameaction.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/event.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"

namespace {

constexpr u8 DEFEND_ALWAYS = 0x02; // reaction flag: queue even when such a task is queued
constexpr s32 DEFEND_CALL_LEVEL = 1;
constexpr s32 FIGHT_TEST_CALL_LEVEL = 8;
constexpr u32 REACTION_CALL_STEP = 25;      // turns between the steps of a call to arms
constexpr u32 REACTION_CALL_DURATION = 2500; // turns
constexpr s32 ATTACK_MAGIC_ROWS = 4;

// The attack-magic table of MAGIC FOE.
struct AttackMagic {
    u8 power;
    u16 action;
    bool own_ground_only; // only when the enemy stands on the player's own ground
    s32 casts;            // -1: the reaction's second parameter
    s32 level;            // of the task
    s32 afford;           // casts to afford
    u8 spell;             // the lasting spell the power gives (0 none)
};
const AttackMagic attack_magic_rows[ATTACK_MAGIC_ROWS] = {
    /* 0 */ {PwK_DISEASE, GA_DISEASE, true, 1, 2, 4, SplK_DISEASE},
    /* 1 */ {PwK_LIGHTNING, GA_LIGHTNING, false, 1, 8, 2, SplK_NONE},
    /* 2 */ {PwK_CHICKEN, GA_CHICKEN, true, 1, 2, 1, SplK_CHICKEN},
    /* 3 */ {PwK_LIGHTNING, GA_LIGHTNING, false, -1, 1, 1, SplK_NONE},
};

u32 cev_now() {
    return game.GameTurn;
}

bool cev_fight_going_on(const ComputerPlayer* comp) {
    return dungeon_get(u32(computer_player_number(comp)))->creatures_in_combat > 0;
}

// The defending steps 2 to 6 at a subtile: `always` lets flag 0x02 override the queued
// tasks, `call_level` is the level the call to arms must be paid at once.
s32 cev_defend_at(ComputerPlayer* comp, const ComputerEvent* reaction, s32 stl_x, s32 stl_y, bool always,
                  s32 call_level) {
    const s32 defenders = computer_count_defenders(comp);
    if (defenders <= 0) return 0;
    s32 n = defenders * reaction->params[0] / 100;
    if (n < 1) n = 1;
    s32 drop_x = 0, drop_y = 0;
    if (!computer_drop_point(comp, stl_x, stl_y, &drop_x, &drop_y)) return 0;
    const MapPosition drop{u16(drop_x << 8), u16(drop_y << 8), 0};
    const bool override_queued = always && (reaction->params[1] & DEFEND_ALWAYS);
    const u32 now = cev_now();
    if (computer_task_find_kind(comp, CTK_MOVE_CREATURES_TO_DEFEND) == nullptr || override_queued) {
        ComputerTask* task = computer_task_new(comp, 1);
        if (task == nullptr) return 0;
        task->kind = CTK_MOVE_CREATURES_TO_DEFEND;
        task->position = drop;
        task->count = n;
        task->param = reaction->params[1];
        task->last_step_turn = now;
        task->step_interval = 0;
        return 1;
    }
    if (computer_can_afford_power(comp, PwK_CALL_TO_ARMS, call_level, 1) == 1 &&
        (computer_task_find_kind(comp, CTK_MAGIC_CALL_TO_ARMS) == nullptr || override_queued) &&
        computer_call_to_arms_state(comp) != 0) {
        ComputerTask* task = computer_task_new(comp, 1);
        if (task == nullptr) return 0;
        task->kind = CTK_MAGIC_CALL_TO_ARMS;
        task->stage = 0;
        task->position = drop;
        task->count = n;
        task->step_interval = REACTION_CALL_STEP;
        task->last_step_turn = now > REACTION_CALL_STEP ? now - REACTION_CALL_STEP : 0;
        task->duration = REACTION_CALL_DURATION;
        return 1;
    }
    return 0;
}

// ---- The routines ----------------------------------------------------------------------

using EventRoutine = s32 (*)(ComputerPlayer* comp, ComputerEvent* reaction, Event* event);
using PeriodicRoutine = s32 (*)(ComputerPlayer* comp, ComputerEvent* reaction);

// BREACH, ROOM ATTACK, HEART UNDER ATTACK, FIGHT (percent, flags).
s32 cev_defend(ComputerPlayer* comp, ComputerEvent* reaction, Event* event) {
    const s32 stl_x = event->x >> 8;
    const s32 stl_y = event->y >> 8;
    if (stl_x <= 0 || stl_y <= 0) return 0;
    return cev_defend_at(comp, reaction, stl_x, stl_y, true, DEFEND_CALL_LEVEL);
}

// TREASURE ROOM FULL, LIVING SPACE FULL: the builders of the reaction's process may build
// another room of the kind.
s32 cev_room_full(ComputerPlayer* comp, ComputerEvent* reaction, Event* /*event*/) {
    if (reaction->process <= 0) return 0;
    return computer_processes_enable_from_row(comp, reaction->process - 1, 0) > 0 ? 1 : 0;
}

// "EVENT FIGHT TEST" (percent, flags).
s32 cev_fight_test(ComputerPlayer* comp, ComputerEvent* reaction) {
    if (!cev_fight_going_on(comp)) return 0;
    const Thing* fighter = computer_first_creature_in_fight(comp);
    if (fighter == nullptr || thing_is_invalid(fighter)) return 0;
    return cev_defend_at(comp, reaction, fighter->position.x >> 8, fighter->position.y >> 8, false,
                         FIGHT_TEST_CALL_LEVEL);
}

// "EVENT CHECK FIGHTERS" (level): the strongest fighter without the speed spell is hurried.
// One task a run: the creature gets its spell only when the task runs, so a loop here would
// queue the same creature until the pool is full.
s32 cev_check_fighters(ComputerPlayer* comp, ComputerEvent* reaction) {
    if (!cev_fight_going_on(comp)) return 0;
    const s32 level = reaction->params[0];
    if (computer_can_afford_power(comp, PwK_SPEED, level, 1) != 1) return 0;
    Thing* fighter = computer_strongest_fighter(comp, SplK_SPEED);
    if (fighter == nullptr || thing_is_invalid(fighter)) return 0;
    ComputerTask* task = computer_task_new(comp, 1);
    if (task == nullptr) return 0;
    task->kind = CTK_MAGIC_SPEED_UP;
    task->fourth.x = fighter->index;
    task->fourth.y = u16(level);
    return 1;
}

// "EVENT MAGIC FOE" (level to afford at, casts; the third parameter keeps the row used last).
s32 cev_magic_foe(ComputerPlayer* comp, ComputerEvent* reaction) {
    if (!cev_fight_going_on(comp)) return 0;
    const s32 player = computer_player_number(comp);
    const Thing* fighter = computer_strongest_fighter(comp, 0);
    if (fighter == nullptr || thing_is_invalid(fighter)) return 0;
    const Thing* enemy = thing_get(creature_control_get(fighter->control_number)->enemy);
    if (thing_is_invalid(enemy) || enemy->health <= 0) return 0;
    const s32 enemy_stl_x = enemy->position.x >> 8;
    const s32 enemy_stl_y = enemy->position.y >> 8;
    const bool on_own_ground = (slab_map_entry(enemy_stl_x / 3, enemy_stl_y / 3)->owner & 0x07) == player;
    const s32 last = ((reaction->params[2] % ATTACK_MAGIC_ROWS) + ATTACK_MAGIC_ROWS) % ATTACK_MAGIC_ROWS;
    for (s32 i = 1; i <= ATTACK_MAGIC_ROWS; ++i) {
        const s32 row = (last + i) % ATTACK_MAGIC_ROWS;
        const AttackMagic& magic = attack_magic_rows[row];
        if (magic.own_ground_only && !on_own_ground) continue;
        if (magic.spell != SplK_NONE && thing_affected_by_spell(enemy, magic.spell) != 0) continue;
        if (computer_can_afford_power(comp, magic.power, reaction->params[0], magic.afford) != 1) continue;
        ComputerTask* task = computer_task_new(comp, 1);
        if (task == nullptr) return 0;
        reaction->params[2] = row;
        task->kind = CTK_ATTACK_MAGIC;
        task->fourth.x = enemy->index;
        task->fourth.y = u16(magic.level);
        task->count = magic.casts >= 0 ? magic.casts : reaction->params[1];
        task->room = magic.action;
        task->param = magic.power;
        return 1;
    }
    return 0;
}

// "EVENT CHECK ROOMS FULL": the builders of every kind whose rooms are full may build again.
s32 cev_check_rooms_full(ComputerPlayer* comp, ComputerEvent* /*reaction*/) {
    s32 enabled = 0;
    for (s32 i = 0; room_kind_processes[i] >= 0; i += 2) {
        const s32 free_capacity = computer_free_capacity(comp, room_kind_processes[i]);
        if (free_capacity == COMPUTER_NO_MEASURE || free_capacity > 0) continue;
        enabled += computer_processes_enable_from_row(comp, room_kind_processes[i + 1], 1);
    }
    return enabled > 0 ? 1 : 0;
}

// The reaction table: one row per routine, an event routine or a periodic one.
struct ReactionRoutines {
    EventRoutine on_event;
    PeriodicRoutine periodic;
};
const ReactionRoutines computer_event_routines[CER_COUNT] = {
    /* 0 none */ {nullptr, nullptr},
    /* 1 defend: BREACH, ROOM ATTACK, HEART UNDER ATTACK, FIGHT */ {cev_defend, nullptr},
    /* 2 room full: TREASURE ROOM FULL, LIVING SPACE FULL */ {cev_room_full, nullptr},
    /* 3 "EVENT FIGHT TEST" */ {nullptr, cev_fight_test},
    /* 4 "EVENT CHECK FIGHTERS" */ {nullptr, cev_check_fighters},
    /* 5 "EVENT MAGIC FOE" */ {nullptr, cev_magic_foe},
    /* 6 "EVENT CHECK ROOMS FULL" */ {nullptr, cev_check_rooms_full},
};

const ReactionRoutines* cev_routines(u32 word) {
    if (word == CER_NONE) return nullptr;
    if (word >= CER_COUNT) {
        report_error("compevent", __LINE__, "Bad computer event routine %u", unsigned(word));
        return nullptr;
    }
    return &computer_event_routines[word];
}

} // namespace

s32 computer_event_react(ComputerPlayer* comp, ComputerEvent* reaction, Event* event) {
    const ReactionRoutines* r = cev_routines(reaction->event_routine);
    return r != nullptr && r->on_event != nullptr ? r->on_event(comp, reaction, event) : 0;
}

s32 computer_event_run_periodic(ComputerPlayer* comp, ComputerEvent* reaction) {
    const ReactionRoutines* r = cev_routines(reaction->periodic_routine);
    return r != nullptr && r->periodic != nullptr ? r->periodic(comp, reaction) : 0;
}

void computer_run_events(ComputerPlayer* comp) {
    const s32 player = computer_player_number(comp);
    const u32 now = cev_now();
    for (s32 slot = 0; slot < COMPUTER_EVENTS_MAX; ++slot) {
        ComputerEvent* reaction = &comp->events[slot];
        if (reaction->name == 0) break;
        if (reaction->reaction_kind == 0) {
            for (s32 n = 1; n < EVENTS_COUNT; ++n) {
                Event* event = &game.events[n];
                if (!(event->event_flags & EvF_IN_USE) || event->owner != player) continue;
                if (event->lifetime != reaction->test_value || event->kind != reaction->event_kind) continue;
                if (computer_event_react(comp, reaction, event) == 1) reaction->last_run_turn = s32(now);
            }
        } else if (reaction->reaction_kind >= 1 && reaction->reaction_kind <= 3) {
            if (s64(now) >= s64(reaction->last_run_turn) + s64(reaction->test_value)) {
                computer_event_run_periodic(comp, reaction);
                reaction->last_run_turn = s32(now);
            }
        }
    }
}
