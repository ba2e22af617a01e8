// The hand and possession: the pick-up tests, the things in the hand, the slap and the
// begin and end of possession and of the passenger view.
//
// The views, cameras and lenses are the renderer's and the menus the GUI's: what their
// headers offer is called, and where they offer nothing yet (closing single menus by
// number) the step is left to them, said at each place.
#include "game/creatures/hand.h"

#include "game/core/create.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/eyelens.h"

#include <algorithm>

namespace {

constexpr u8 kHandDrawHidden = 0x01; // Thing::draw_flags: not drawn in the dungeon view

// Sound kinds of a creature.
constexpr s32 kHandSoundHurt = 1;
constexpr s32 kHandSoundPickedUp = 5;

// The light that follows a possessed thing.
constexpr u16 kHandLightSize = 2560;
constexpr u8 kHandLightIntensity = 36;

bool hand_is_creature(const Thing* thing) {
    return thing->thing_class == TCls_Creature;
}

CreatureControl* hand_control_of(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

Dungeon* hand_dungeon_of(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return nullptr;
    return dungeon_get(static_cast<u32>(player));
}

bool hand_player_is_local(const Player* player) {
    return player == player_get(my_player_number);
}

// The state a creature is judged by: its continue state while it walks.
u8 hand_judged_state(const Thing* creature) {
    const u8 state = creature->active_state;
    if (state < CREATURE_STATES_COUNT && creature_states[state].category == CrStC_MOVEMENT)
        return creature->continue_state;
    return state;
}

bool hand_leaves_by_altar(u8 state) {
    return state == CrSt_SINKING_INTO_ALTAR || state == CrSt_BEING_SACRIFICED ||
           state == CrSt_RISING_FROM_ALTAR;
}

bool hand_held_as_prisoner(u8 state) {
    return state >= CrSt_STARTING_IMPRISONMENT && state <= CrSt_BEING_TORTURED;
}

// The armageddon strikes at its start turn plus its countdown; from then on no creature is
// taken into a hand.
bool hand_armageddon_struck() {
    return game.armageddon_start_turn != 0 &&
           game.GameTurn >= game.armageddon_start_turn + game.armageddon_countdown;
}

bool hand_held_in_room_of(const Thing* creature, s32 player) {
    const Room* room = get_room_at_position(&creature->position);
    return room != nullptr && room->owner == player;
}

// The tests every pick-up makes of a creature.
bool hand_may_leave_ground(const Thing* creature) {
    if (hand_armageddon_struck()) return false;
    if (creature->active_state == CrSt_UNCONSCIOUS) return false;
    if (creature->in_use_flags & TF_IN_HAND) return false;
    if (creature->motion_flags & TMF_OFF_MAP) return false;
    if (creature->health <= 0) return false;
    return !hand_leaves_by_altar(hand_judged_state(creature));
}

Camera* hand_camera_of(Player* player) {
    Camera* camera = player_current_camera(player);
    return camera ? camera : &player->cameras[CAMERA_SLOT_DUNGEON];
}

// Puts the dungeon-view cameras behind a position along the current camera's angle by
// `back` map units.
void hand_place_dungeon_cameras(Player* player, const MapPosition& at, s32 back) {
    const u32 yaw = static_cast<u32>(hand_camera_of(player)->yaw);
    const s32 x = s32(at.x) + s32(s64(back) * angle_sine(yaw) / 65536);
    const s32 y = s32(at.y) - s32(s64(back) * angle_cosine(yaw) / 65536);
    for (u8 slot : {CAMERA_SLOT_DUNGEON, CAMERA_SLOT_QUARTER_TURN}) {
        player->cameras[slot].position.x = static_cast<u16>(std::clamp(x, 0, 0xFFFF));
        player->cameras[slot].position.y = static_cast<u16>(std::clamp(y, 0, 0xFFFF));
    }
}

// Takes the player into the view of a thing: the record's side of possession and of the
// passenger view.
void hand_take_view_of(Player* player, Thing* thing, u8 view_mode) {
    player->controlled_thing = thing->index;
    player->controlled_creation_turn = thing->creation_turn;
    player->saved_view_kind = hand_camera_of(player)->kind;
    thing->in_use_flags |= TF_CONTROLLED;
    thing->draw_flags |= kHandDrawHidden;
    set_player_view_mode(player, view_mode);
}

// Gives the player's view back from the thing: view mode 1, the view kind it had, the
// dungeon cameras behind the thing's eyes (at 0 without a thing).
void hand_give_view_back(Player* player, Thing* thing) {
    player->controlled_thing = 0;
    player->player_flags &= static_cast<u8>(~PLF_POSSESSING);
    set_player_view_mode(player, 1);
    view_kind_switch(player, player->saved_view_kind);
    if (thing) {
        thing->in_use_flags &= static_cast<u8>(~TF_CONTROLLED);
        thing->draw_flags &= static_cast<u8>(~kHandDrawHidden);
        s32 eye = 0;
        if (hand_is_creature(thing) && thing->model < CREATURE_KINDS_COUNT)
            eye = game.creature_stats[thing->model].eye_height;
        hand_place_dungeon_cameras(player, thing->position, s32(thing->position.z) + eye);
    } else {
        hand_place_dungeon_cameras(player, MapPosition{0, 0, 0}, 0);
    }
}

} // namespace

// ---- Pick-up tests ----------------------------------------------------------------------

int can_pick_up_thing(s32 player, Thing* thing) {
    if (thing->thing_class == TCls_Object) return object_can_be_picked_up(thing, player);
    if (!hand_is_creature(thing)) return 0;
    if (!hand_may_leave_ground(thing)) return 0;
    if (hand_control_of(thing)->carried_thing != 0) return 0;
    if (hand_held_as_prisoner(thing->active_state)) return hand_held_in_room_of(thing, player) ? 1 : 0;
    return thing->owner == player ? 1 : 0;
}

int can_pick_up_own_creature(Thing* thing, s32 player) {
    if (thing->thing_class == TCls_Object) return object_can_be_picked_up(thing, player);
    if (!hand_is_creature(thing) || thing->owner != player) return 0;
    return hand_may_leave_ground(thing) ? 1 : 0;
}

int thing_is_pickable_by_player(Thing* thing, s32 player) {
    if (thing->thing_class == TCls_Object) return thing->model == ObM_CHICKEN ? 1 : 0;
    if (!hand_is_creature(thing) || thing->owner != player) return 0;
    if (thing->in_use_flags & TF_IN_HAND) return 0;
    if (thing->motion_flags & TMF_OFF_MAP) return 0;
    if (thing->active_state == CrSt_UNCONSCIOUS) return 0;
    if (hand_leaves_by_altar(hand_judged_state(thing))) return 0;
    if (hand_held_as_prisoner(thing->active_state)) return hand_held_in_room_of(thing, player) ? 1 : 0;
    return 1;
}

int creature_is_queryable_by_player(Thing* thing, s32 player) {
    if (!hand_is_creature(thing) || thing->owner != player) return 0;
    if (thing->in_use_flags & TF_IN_HAND) return 0;
    if (thing->motion_flags & TMF_OFF_MAP) return 0;
    const u8 state = thing->active_state;
    return state != CrSt_UNCONSCIOUS && !hand_leaves_by_altar(state) ? 1 : 0;
}

int thing_can_be_slapped(Thing* thing, s32 player) {
    if (thing->thing_class == TCls_Object)
        return thing->model == ObM_CHICKEN && thing->owner == player ? 1 : 0;
    if (thing->thing_class == TCls_Shot)
        return (thing->model == 15 || thing->model == 20) && thing->owner == player ? 1 : 0;
    if (!hand_is_creature(thing)) return 0;
    const u8 state = hand_judged_state(thing);
    const u16 work_room = hand_control_of(thing)->work_room;
    const bool in_players_room =
        work_room != 0 && work_room < ROOMS_COUNT && room_get(work_room)->owner == player;
    if (hand_held_as_prisoner(state)) return in_players_room ? 1 : 0;
    if (thing->owner != player) return 0;
    return hand_leaves_by_altar(state) ? 0 : 1;
}

// ---- The things in the hand ----------------------------------------------------------

int hand_add_thing(Thing* thing, s32 player) {
    Dungeon* dungeon = hand_dungeon_of(player);
    if (!dungeon || dungeon->hand_count >= HAND_THINGS_MAX) return 0;
    for (int i = HAND_THINGS_MAX - 1; i > 0; --i) dungeon->hand_things[i] = dungeon->hand_things[i - 1];
    dungeon->hand_things[0] = thing->index;
    ++dungeon->hand_count;
    return 1;
}

int put_thing_into_hand(Thing* thing, s32 player) {
    // The thing number comes in a packet: a creature must pass the pick-up test as an object
    // must, so that no player takes what its own hand could not.
    const bool valid = (thing->in_use_flags & TF_IN_USE) && !(thing->in_use_flags & TF_IN_HAND) &&
                       !(thing->motion_flags & TMF_OFF_MAP) &&
                       (hand_is_creature(thing) || thing->thing_class == TCls_Object) &&
                       can_pick_up_thing(player, thing);
    Dungeon* dungeon = hand_dungeon_of(player);
    if (!valid || !dungeon) {
        report_error("hand", __LINE__, "INVALID THING FOR HAND");
        return 0;
    }
    // A full hand turns the thing away before anything about it changes.
    if (dungeon->hand_count >= HAND_THINGS_MAX) return 0;
    if (hand_is_creature(thing)) {
        if (!external_set_creature_state(thing, CrSt_IN_HAND)) return 0;
        creature_clear_instance(thing);
        thing_set_animation(thing, get_creature_anim_sprite(thing, 9), 256, -1, -1, 0,
                            static_cast<u8>(thing->draw_mode_flags >> 2));
    } else {
        // An object is taken as the hand takes it: a hoard gives a pile of its gold, a box
        // opens and gives nothing.
        thing = pick_up_object_into_hand(thing, player);
        if (!thing) return 0;
    }
    hand_add_thing(thing, player);
    // Leaving its fights is the combat module's; a creature in the hand is in no fight's
    // reach, so nothing is left to undo here yet.
    if (hand_is_creature(thing) && thing->owner == player_get(my_player_number)->player_number)
        creature_play_sound(thing, kHandSoundPickedUp, 3, 0);
    thing_take_off_map(thing);
    return 1;
}

void thing_take_off_map(Thing* thing) {
    mapwho_remove_thing(thing);
    thing->in_use_flags |= TF_IN_HAND;
    thing->draw_flags |= kHandDrawHidden;
}

void thing_put_on_map(Thing* thing) {
    thing->in_use_flags &= static_cast<u8>(~TF_IN_HAND);
    thing->draw_flags &= static_cast<u8>(~kHandDrawHidden);
    mapwho_place_thing(thing);
}

void thing_hide_off_map(Thing* thing) {
    mapwho_remove_thing(thing);
    thing->motion_flags |= TMF_OFF_MAP;
}

void thing_unhide(Thing* thing) {
    thing->motion_flags &= static_cast<u8>(~TMF_OFF_MAP);
    mapwho_place_thing(thing);
}

// ---- The slap ----------------------------------------------------------------------------

void slap_creature(Player* player, Thing* creature) {
    if (!hand_is_creature(creature) || creature->model >= CREATURE_KINDS_COUNT) return;
    const CreatureStats& stats = game.creature_stats[creature->model];
    CreatureControl* cctrl = hand_control_of(creature);
    creature_change_anger(creature, stats.slap_anger, ANGER_ANNOYANCE);
    if (stats.slap_damage_divisor != 0) {
        const s32 damage = s32(cctrl->max_health) / stats.slap_damage_divisor;
        // The hit flash comes with the damage module; the health is what rules read.
        if (damage > 0) apply_damage_to_thing(creature, damage, player->player_number);
    }
    const bool was_unslapped = cctrl->slap_turns == 0;
    cctrl->slap_turns = game.slap_duration;
    if (was_unslapped) cctrl->move_speed = get_creature_speed(creature);
    if (creature->active_state != CrSt_SLAPPED) {
        creature_clear_instance(creature);
        cctrl->saved_state = creature->active_state;
        cctrl->saved_continue_state = creature->continue_state;
        if (creature->active_state == CrSt_SLEEPING)
            creature_change_anger(creature, stats.sleep_slap_anger, ANGER_ANNOYANCE);
        external_set_creature_state(creature, CrSt_SLAPPED);
    }
    cctrl->hit_reaction_turns = 6;
    cctrl->slap_pause = 18;
    creature_play_sound(creature, kHandSoundHurt, 3, 0);
}

// ---- Possession ----------------------------------------------------------------------------

int possess_thing(Player* player, Thing* thing) {
    if (thing->owner != player->player_number) return 0;
    if (thing->thing_class == TCls_Object) {
        if (thing->model != ObM_CHICKEN || !ride_as_passenger(player, thing)) return 0;
        Camera* camera = hand_camera_of(player);
        camera->position.z =
            static_cast<u16>(std::min<s32>(camera->position.z + game.passenger_camera_raise, 0xFFFF));
        return 1;
    }
    if (!hand_is_creature(thing) && thing->thing_class != TCls_DeadCreature) return 0;
    if (hand_is_creature(thing)) hand_control_of(thing)->move_target = MapPosition{0, 0, 0};
    if (hand_player_is_local(player)) close_all_ingame_menus();
    hand_take_view_of(player, thing, 2);
    if (hand_is_creature(thing)) {
        CreatureControl* cctrl = hand_control_of(thing);
        // The start state of a directly controlled creature is 122.
        creature_set_start_state(thing);
        cctrl->move_speed = get_creature_speed(thing);
        // Forming a party of its barracks mates is the group module's; the creature leads
        // the party it is in.
        if (thing->in_use_flags & TF_IN_GROUP) creature_make_group_leader(thing);
    }
    if (thing->light_number == 0) {
        const LightDesc desc = light_desc_make(kHandLightSize, kHandLightIntensity, 0, thing->position, true);
        thing->light_number = light_create(&desc);
        if (thing->light_number == 0) report_error("hand", __LINE__, "Cannot allocate light to new hero");
    }
    if (hand_player_is_local(player) && hand_is_creature(thing) && thing->model < CREATURE_KINDS_COUNT) {
        game.current_lens = game.creature_stats[thing->model].eye_lens;
        eyelens_reinit(game.current_lens);
    }
    return 1;
}

int ride_as_passenger(Player* player, Thing* thing) {
    if (thing->owner != player->player_number) {
        report_error("hand", __LINE__, "Cannot control creature as passenger (owned by a different player)");
        return 0;
    }
    const bool rideable = hand_is_creature(thing) || thing->thing_class == TCls_DeadCreature ||
                          (thing->thing_class == TCls_Object && thing->model == ObM_CHICKEN);
    if (!rideable) return 0;
    hand_take_view_of(player, thing, 3);
    return 1;
}

Thing* create_controlled_creature(Player* player, s32 kind, const MapPosition* pos) {
    Thing* creature = thing_new_creature(pos, kind, player->player_number);
    if (!creature) return nullptr;
    CreatureControl* cctrl = hand_control_of(creature);
    if (!(cctrl->control_flags2 & CCF2_NOT_COUNTED) && creature->owner >= 0 &&
        creature->owner < DUNGEONS_COUNT) {
        Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
        if (dungeon->creature_count > 0) --dungeon->creature_count;
        if (creature->model < CREATURE_KINDS_COUNT && dungeon->creature_kind_count[creature->model] > 0)
            --dungeon->creature_kind_count[creature->model];
        cctrl->control_flags2 |= CCF2_NOT_COUNTED;
    }
    possess_thing(player, creature);
    return creature;
}

void end_possession(Player* player, Thing* thing) {
    if (!thing || thing->index == 0 || player->controlled_thing != thing->index) {
        player->player_instance_id = 0;
        hand_give_view_back(player, nullptr);
        return;
    }
    hand_give_view_back(player, thing);
    if (hand_is_creature(thing)) {
        CreatureControl* cctrl = hand_control_of(thing);
        creature_set_start_state(thing);
        cctrl->move_speed = get_creature_speed(thing);
        if (cctrl->control_flags2 & CCF2_NOT_COUNTED) {
            thing_delete(thing, 0);
            return;
        }
        // Its followers leave it: the group goes with the possession.
        if (thing->in_use_flags & TF_IN_GROUP) creature_remove_from_group(thing);
    }
    if (thing->light_number != 0) {
        light_delete(thing->light_number);
        thing->light_number = 0;
    }
}

void end_passenger_view(Player* player, Thing* thing) {
    if (!thing || thing->index == 0 || player->controlled_thing != thing->index) {
        player->player_instance_id = 0;
        hand_give_view_back(player, nullptr);
        return;
    }
    hand_give_view_back(player, thing);
}

int select_thing_for_information(Player* player, Thing* thing) {
    if (!hand_is_creature(thing)) {
        report_error("hand", __LINE__, "Cannot select thing for information");
        return 0;
    }
    player->controlled_thing = thing->index;
    player->controlled_creation_turn = thing->creation_turn;
    return 1;
}

void clear_eye_lens_for_owner(Thing* thing) {
    if (thing->owner != player_get(my_player_number)->player_number) return;
    game.current_lens = 0;
    eyelens_reinit(0);
}
