// Creatures: the creature kind tables and the creature services the game core calls.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

struct Thing;
struct Room;
struct Dungeon;

constexpr int CREATURE_MODELS_COUNT = 32;
constexpr int CREATURE_STATES_COUNT = 145;
constexpr int CREATURE_GRAPHIC_SLOTS = 22;
constexpr int CREATURE_MODEL_IMP = 23;
constexpr int CREATURE_MODEL_KNIGHT = 6;

// A row of the creature state table, indexed by creature state.
struct CreatureStateInfo {
    s32 (*process)(Thing* creature); // -1: the creature is gone
    s32 (*cleanup)(Thing* creature);
    u8 job_category;    // 0..14; 6 stands for the category of the continue state
    u8 party_behaviour; // 0 none, 1 follow the leader, 2 join the leader's room
    u32 interrupt_flags;
};
extern CreatureStateInfo creature_states[CREATURE_STATES_COUNT];

VORLAK_PACKED_BEGIN

// Per-kind constants of a creature kind (16 bytes).
struct CreatureKindData {
    u8 field_0[7];         // start states by owner kind
    u8 corpse_draw_mode_3; // 7: nonzero: the corpse is drawn in draw mode 3
    u8 field_8;
    s16 shot_offset_sideways; // 9: bytes 9..14 are copied into a new creature's record
    s16 shot_offset_forward;  // 11
    s16 shot_offset_height;   // 13
    u8 field_15;
};

VORLAK_PACKED_END

static_assert(sizeof(CreatureKindData) == 16);
static_assert(offsetof(CreatureKindData, corpse_draw_mode_3) == 7);
static_assert(offsetof(CreatureKindData, shot_offset_sideways) == 9);

extern CreatureKindData creature_kind_data[CREATURE_MODELS_COUNT];
// Footprint effect element kind left by a walking creature, by model.
extern u8 creature_footprint_type[CREATURE_MODELS_COUNT];
// Per-kind value copied into CreatureControl byte 488 at creation, by model.
extern u8 creature_kind_value_488[CREATURE_MODELS_COUNT];

// Graphic numbers (animation slots) of each creature model; slot 1 is the walk.
extern u16 creature_graphics[CREATURE_MODELS_COUNT][CREATURE_GRAPHIC_SLOTS];

void add_creature_to_corvo_list(Thing* creature);
void remove_creature_from_corvo_list(Thing* creature);
void apply_damage_to_thing(Thing* thing, s32 amount, s32 dealing_player);
int can_change_creature_state(Thing* creature, s32 new_state);
int can_pick_up_thing(s32 player, Thing* thing);
int cleanup_creature_state(Thing* creature);
int creature_can_navigate_to(Thing* creature, const MapPosition* pos, u8 allow_own_doors);
void creature_cast_self_spell(Thing* creature);
int creature_footstep_frame(Thing* creature);
int creature_has_line_of_sight_to_thing(Thing* creature, Thing* thing);
int creature_is_queryable_by_player(Thing* thing, s32 player);
void creature_kill(Thing* creature, Thing* killer, s32 kill_owner, u8 flag_a, u8 flag_b, u8 flag_c);
int creature_level_up(Thing* creature);
int creature_move_to_nearby_floor(Thing* creature);
u16 creature_send_to_room(Thing* creature, Room* room);
void creature_set_level(Thing* creature, s32 exp_level);
void creature_set_level_full_health(Thing* creature, s32 exp_level);
void creature_set_start_state(Thing* creature);
int creature_view_bob_sign(Thing* creature);
int dead_body_is_free(Thing* thing);
int drop_thing_from_hand(s32 player, s32 stl_x, s32 stl_y, s32 flag);
Thing* find_nearest_thing_for_hand(s32 player, const MapPosition* pos);
u16 get_creature_speed(const Thing* creature);
int init_wander_points(u8* wander_list, s32 player, u8 explored);
void update_wander_points(u8* wander_list);
void initialise_creature_state(Thing* creature, s32 state);
void map_area_changed(s32 x0, s32 y0, s32 x1, s32 y1);
void put_thing_into_hand(Thing* thing, s32 player);
void reveal_slab_to_player(s32 player, s32 slb_x, s32 slb_y);
int slab_touches_player_ground(s32 player, s32 slb_x, s32 slb_y);
void swipe_graphics_free();
int thing_is_pickable_by_player(Thing* thing, s32 player);
void thing_take_off_map(Thing* thing);
void toggle_creature_tendency(Dungeon* dungeon, s32 tendency);
void update_creature_graphics(Thing* creature);
