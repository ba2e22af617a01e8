// Least form until the creature module lands: the creature lists are kept exactly,
// everything else gives the stated "nothing happened" result.
#include "game/creatures/creature.h"

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/panmap.h"

CreatureStateInfo creature_states[CREATURE_STATES_COUNT];
CreatureKindData creature_kind_data[CREATURE_MODELS_COUNT];
u8 creature_footprint_type[CREATURE_MODELS_COUNT];
u8 creature_kind_value_488[CREATURE_MODELS_COUNT];
u16 creature_graphics[CREATURE_MODELS_COUNT][CREATURE_GRAPHIC_SLOTS];

namespace {

bool owner_has_dungeon(s32 owner) {
    return owner >= 0 && owner < DUNGEONS_COUNT && owner != game.neutral_player_number;
}

// The head of the creature list the creature belongs on (read and written by value:
// the records are packed).
u16 creature_list_head(const Thing* creature) {
    if (!owner_has_dungeon(creature->owner)) return game.neutral_creature_list;
    const Dungeon* dungeon = dungeon_get(u32(creature->owner));
    return creature->model == CREATURE_MODEL_IMP ? dungeon->worker_list : dungeon->creature_list;
}

void creature_list_head_set(const Thing* creature, u16 first) {
    if (!owner_has_dungeon(creature->owner)) {
        game.neutral_creature_list = first;
        return;
    }
    Dungeon* dungeon = dungeon_get(u32(creature->owner));
    if (creature->model == CREATURE_MODEL_IMP) {
        dungeon->worker_list = first;
    } else {
        dungeon->creature_list = first;
    }
}

} // namespace

void add_creature_to_corvo_list(Thing* creature) {
    if (creature->in_use_flags & TF_IN_CREATURE_LIST) return;
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if (cctrl == &game.creature_controls[0]) return;
    u16 head = creature_list_head(creature);
    cctrl->prev_creature = 0;
    cctrl->next_creature = head;
    if (head != 0) creature_control_get(thing_get(head)->control_number)->prev_creature = creature->index;
    creature_list_head_set(creature, creature->index);
    creature->in_use_flags |= TF_IN_CREATURE_LIST;
    if (owner_has_dungeon(creature->owner)) {
        Dungeon* dungeon = dungeon_get(u32(creature->owner));
        if (creature->model == CREATURE_MODEL_IMP) {
            dungeon->worker_count++;
        } else {
            dungeon->creature_count++;
        }
    }
}

void remove_creature_from_corvo_list(Thing* creature) {
    if ((creature->in_use_flags & TF_IN_CREATURE_LIST) == 0) {
        report_error("creature", __LINE__, "Not in Corvo list");
        return;
    }
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    u16 prev = cctrl->prev_creature;
    u16 next = cctrl->next_creature;
    if (prev != 0) {
        creature_control_get(thing_get(prev)->control_number)->next_creature = next;
    } else if (creature_list_head(creature) == creature->index) {
        creature_list_head_set(creature, next);
    }
    if (next != 0) creature_control_get(thing_get(next)->control_number)->prev_creature = prev;
    cctrl->prev_creature = 0;
    cctrl->next_creature = 0;
    creature->in_use_flags &= ~TF_IN_CREATURE_LIST;
    if (owner_has_dungeon(creature->owner)) {
        Dungeon* dungeon = dungeon_get(u32(creature->owner));
        u8& count = creature->model == CREATURE_MODEL_IMP ? dungeon->worker_count : dungeon->creature_count;
        if (count > 0) count--;
    }
}

void apply_damage_to_thing(Thing* thing, s32 amount, s32 /*dealing_player*/) {
    if (amount <= 0) return;
    thing->health = s16(thing->health - amount);
}
int can_change_creature_state(Thing* /*creature*/, s32 /*new_state*/) {
    return 1;
}
int can_pick_up_thing(s32 player, Thing* thing) {
    return thing_is_pickable_by_player(thing, player);
}
int cleanup_creature_state(Thing* creature) {
    creature_control_get(creature->control_number)->instance_id = 0;
    return 1;
}
int creature_can_navigate_to(Thing* /*creature*/, const MapPosition* /*pos*/, u8 /*allow_own_doors*/) {
    return 0;
}
void creature_cast_self_spell(Thing* /*creature*/) {}
int creature_footstep_frame(Thing* /*creature*/) {
    return 0;
}
int creature_has_line_of_sight_to_thing(Thing* /*creature*/, Thing* /*thing*/) {
    return 0;
}
int creature_is_queryable_by_player(Thing* thing, s32 player) {
    if (thing->thing_class != TCls_Creature || thing->owner != player) return 0;
    if (thing->in_use_flags & TF_IN_HAND) return 0;
    u8 state = thing->active_state;
    return state != 88 && state != 92 && state != 95;
}
void creature_kill(Thing* /*creature*/, Thing* /*killer*/, s32 /*kill_owner*/, u8, u8, u8) {}
int creature_level_up(Thing* /*creature*/) {
    return 0;
}
int creature_move_to_nearby_floor(Thing* /*creature*/) {
    return 0;
}
u16 creature_send_to_room(Thing* /*creature*/, Room* /*room*/) {
    return 0;
}
void creature_set_level(Thing* creature, s32 exp_level) {
    if (exp_level < 0) exp_level = 0;
    if (exp_level > 9) exp_level = 9;
    creature_control_get(creature->control_number)->exp_level = u8(exp_level);
}
void creature_set_level_full_health(Thing* creature, s32 exp_level) {
    creature_set_level(creature, exp_level);
    s32 level = creature_control_get(creature->control_number)->exp_level;
    s32 base = game.creature_stats[creature->model % CREATURE_MODELS_COUNT].Health;
    creature->health = s16(base + base * level * 35 / 100);
}
void creature_set_start_state(Thing* /*creature*/) {}
int creature_view_bob_sign(Thing* /*creature*/) {
    return 1;
}
int dead_body_is_free(Thing* thing) {
    return thing->thing_class == TCls_DeadCreature && (thing->in_use_flags & TF_CONTROLLED) == 0;
}
int drop_thing_from_hand(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/, s32 /*flag*/) {
    return 0;
}
Thing* find_nearest_thing_for_hand(s32 /*player*/, const MapPosition* /*pos*/) {
    return nullptr;
}
u16 get_creature_speed(const Thing* /*creature*/) {
    return 0;
}
int init_wander_points(u8* /*wander_list*/, s32 /*player*/, u8 /*explored*/) {
    return 1;
}
void update_wander_points(u8* /*wander_list*/) {}
void initialise_creature_state(Thing* /*creature*/, s32 /*state*/) {}
void map_area_changed(s32 /*x0*/, s32 /*y0*/, s32 /*x1*/, s32 /*y1*/) {}
void put_thing_into_hand(Thing* /*thing*/, s32 /*player*/) {}
void reveal_slab_to_player(s32 player, s32 slb_x, s32 slb_y) {
    // The revealed bits hold players 0 to 3; the neutral player (and the hero player) has none.
    if (player < 0 || player > 3 || slb_x < 0 || slb_y < 0 || slb_x >= MAP_SLABS || slb_y >= MAP_SLABS)
        return;
    for (s32 y = 3 * slb_y; y < 3 * slb_y + 3; ++y)
        for (s32 x = 3 * slb_x; x < 3 * slb_x + 3; ++x)
            game.map_elements[y * MAP_SUBTILES + x].data |= 1u << (28 + player);
    minimap_update_area(3 * slb_x, 3 * slb_y, 3, 3);
}
int slab_touches_player_ground(s32 /*player*/, s32 /*slb_x*/, s32 /*slb_y*/) {
    return 0;
}
void swipe_graphics_free() {}
int thing_is_pickable_by_player(Thing* thing, s32 player) {
    if (thing->thing_class == TCls_Object) return thing->model == 10;
    if (thing->thing_class != TCls_Creature || thing->owner != player) return 0;
    return (thing->in_use_flags & TF_IN_HAND) == 0;
}
void thing_take_off_map(Thing* /*thing*/) {}
void toggle_creature_tendency(Dungeon* dungeon, s32 tendency) {
    if (tendency == 1) dungeon->tendencies ^= 0x01;
    if (tendency == 2) dungeon->tendencies ^= 0x02;
}
void update_creature_graphics(Thing* /*creature*/) {}
