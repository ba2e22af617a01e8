// Player instances: the timed actions of a player's hand and view, one row each with a
// start routine, a routine each turn and an end routine.
//
// The hand rows grab, drop and slap through the hand's services; the possession rows zoom
// the camera onto a creature, take or give up direct control or the passenger view and
// settle into the creature's eyes; the heart's fall raises the keeper's spirit from the lost
// heart and circles the heart with the camera. A player instance works on the player's
// instance_target, which stays valid only while that thing is in use with the creation turn
// stored with it.
//
// Palettes are shown by the interface: the game palette and the frozen-view (blue) palette
// are the player's palette numbers; the white fade of the heart's fall is the interface's
// palette fade, which has no white palette yet, so the fade steps are left to it.
#include "game/creatures/instance.h"

#include "game/core/level.h"
#include "game/core/mapwho.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/interface/frontend.h"
#include "game/interface/input.h"
#include "game/interface/input_modes.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "game/render/engine.h"

#include <algorithm>
#include <cstdlib>

u8 heart_fall_display_flags = 0;

namespace {

constexpr u8 kPliWorkStateQuery = 15;
constexpr u8 kPliWorkStateHand = 1;

// The hand's graphics while it grabs, drops and slaps.
constexpr u32 kPliHandGrab = 783;
constexpr u32 kPliHandSlapRest = 785;

// The two hand values rest at 60 and 40.
constexpr s16 kPliHandRest1 = 60;
constexpr s16 kPliHandRest2 = 40;

// Zoom limits of the zoom into and out of a creature.
constexpr s32 kPliZoomUpper = 30000;
constexpr s32 kPliZoomLower = 6000;

constexpr u8 kPliViewKindQuarterTurn = 5;
constexpr u8 kPliMenuPossession = 31;

// The keeper's spirit rises this far from beside the heart, 112 map units a turn.
constexpr s32 kPliSpiritStartY = 1792;
constexpr s32 kPliSpiritStartZ = 256;
constexpr s32 kPliSpiritStep = 112;

constexpr u8 kPliControlFlagSpirit = 0x02;
constexpr u8 kPliViewBusy = PLF_VIEW_TRANSITION | PLF_INSTANCE_RUNNING;

Camera* zoom_camera(Player* player) {
    Camera* camera = player_current_camera(player);
    return camera ? camera : &player->cameras[CAMERA_SLOT_DUNGEON];
}

bool pli_is_local(const Player* player) {
    return player == player_get(my_player_number);
}

s32 pli_number_of(const Player* player) {
    return static_cast<s32>(player - player_get(0));
}

Dungeon* pli_dungeon(const Player* player) {
    return player->player_number < DUNGEONS_COUNT ? dungeon_get(player->player_number) : nullptr;
}

// The player's instance target while it is still the thing that was aimed at.
Thing* pli_target(const Player* player) {
    const u16 number = player->instance_target;
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* thing = thing_get(number);
    if (!(thing->in_use_flags & TF_IN_USE) || thing->creation_turn != player->instance_target_turn)
        return nullptr;
    return thing;
}

void pli_clear_target(Player* player) {
    player->instance_target = 0;
    player->instance_target_turn = 0;
}

void pli_set_target(Player* player, const Thing* thing) {
    player->instance_target = thing ? thing->index : 0;
    player->instance_target_turn = thing ? thing->creation_turn : 0;
}

void pli_hand_graphic(const Player* player, u32 graphic, s32 speed) {
    power_hand_set_graphic(pli_number_of(player), graphic, speed);
}

void pli_restore_palette(Player* player) {
    if (pli_is_local(player)) player_set_palette(player, PLAYER_PALETTE_MAIN);
}

void pli_clear_view_busy(Player* player) {
    player->player_flags &= static_cast<u8>(~kPliViewBusy);
}

void pli_light(const Player* player, bool on) {
    const u16 light = player_hand_light(player);
    if (light == 0) return;
    if (on)
        light_turn_on(light);
    else
        light_turn_off(light);
}

bool pli_is_frozen(const Thing* creature) {
    return creature->thing_class == TCls_Creature &&
           (creature_control_get(creature->control_number)->immobile_flags & 0x02) != 0;
}

// ---- The hand -----------------------------------------------------------------------------

// The per-kind hand values (how the hand holds each kind) come with the hand's graphics;
// until then every kind is held at rest.
s16 pli_hand_kind_value_1(const Thing* /*creature*/) {
    return kPliHandRest1;
}
s16 pli_hand_kind_value_2(const Thing* /*creature*/) {
    return kPliHandRest2;
}

void hand_grab_start(Player* player) {
    Dungeon* dungeon = pli_dungeon(player);
    if (dungeon && dungeon->hand_count != 0) {
        dungeon->hand_graphic_value_1 = kPliHandRest1;
        dungeon->hand_graphic_value_2 = kPliHandRest2;
    }
    if (player->hand_object != 0) pli_hand_graphic(player, kPliHandGrab, 256);
}

void hand_grab_turn(Player* player) {
    Dungeon* dungeon = pli_dungeon(player);
    if (!dungeon) return;
    const Thing* target = pli_target(player);
    if (target && target->thing_class == TCls_Creature) {
        dungeon->hand_graphic_value_1 = static_cast<s16>(dungeon->hand_graphic_value_1 +
                                                         (pli_hand_kind_value_1(target) - kPliHandRest1) / 4);
        dungeon->hand_graphic_value_2 = static_cast<s16>(dungeon->hand_graphic_value_2 +
                                                         (pli_hand_kind_value_2(target) - kPliHandRest2) / 4);
    } else {
        dungeon->hand_graphic_value_1 = kPliHandRest1;
        dungeon->hand_graphic_value_2 = kPliHandRest2;
    }
}

void hand_grab_end(Player* player) {
    const s32 number = pli_number_of(player);
    Thing* target = pli_target(player);
    if (!target) {
        pli_clear_target(player);
        return;
    }
    // The hand may have filled, or taken the thing by another way, since the grab began.
    const Dungeon* hand = pli_dungeon(player);
    if (!hand || hand->hand_count >= HAND_THINGS_MAX || (target->in_use_flags & TF_IN_HAND) ||
        (target->motion_flags & TMF_OFF_MAP)) {
        pli_clear_target(player);
        return;
    }
    const bool creature = target->thing_class == TCls_Creature;
    if (!creature && !(target->thing_class == TCls_Object && object_can_be_picked_up(target, number))) return;
    power_hand_choose_holding_graphics(number, target);
    Thing* taken = target;
    if (creature) {
        if (!external_set_creature_state(target, CrSt_IN_HAND)) return;
        // A creature turned into a chicken shows the chicken's graphic in its slot 9.
        thing_set_animation(target, get_creature_anim_sprite(target, 9), 256, -1, -1, 0,
                            static_cast<u8>(target->draw_mode_flags >> 2));
    } else {
        taken = pick_up_object_into_hand(target, number);
        if (!taken) {
            pli_clear_target(player);
            return;
        }
    }
    pli_hand_graphic(player, HAND_GRAPHIC_HOLD, 256);
    hand_add_thing(taken, number);
    pli_clear_target(player);
    thing_take_off_map(taken);
}

void hand_drop_start(Player* player) {
    const Dungeon* dungeon = pli_dungeon(player);
    const Thing* first = dungeon && dungeon->hand_count != 0 ? thing_get(dungeon->hand_things[0]) : nullptr;
    pli_set_target(player, first && first->index != 0 ? first : nullptr);
    pli_hand_graphic(player, kPliHandGrab, -256);
}

void hand_drop_turn(Player* player) {
    Dungeon* dungeon = pli_dungeon(player);
    if (!dungeon) return;
    const s32 parts = player->player_instance_turns_left + 1;
    dungeon->hand_graphic_value_1 = static_cast<s16>(dungeon->hand_graphic_value_1 +
                                                     (kPliHandRest1 - dungeon->hand_graphic_value_1) / parts);
    dungeon->hand_graphic_value_2 = static_cast<s16>(dungeon->hand_graphic_value_2 +
                                                     (kPliHandRest2 - dungeon->hand_graphic_value_2) / parts);
}

void hand_drop_end(Player* player) {
    if (Dungeon* dungeon = pli_dungeon(player)) {
        dungeon->hand_graphic_value_1 = kPliHandRest1;
        dungeon->hand_graphic_value_2 = kPliHandRest2;
    }
    pli_hand_graphic(player, HAND_GRAPHIC_EMPTY, 256);
    pli_clear_target(player);
}

void hand_slap_start(Player* player) {
    pli_hand_graphic(player, HAND_GRAPHIC_SLAP_A, 256);
}

// The push of a slap along the camera's yaw, 64 map units.
void pli_push_along_yaw(Thing* thing, s32 yaw) {
    thing->pending_velocity.x =
        static_cast<s16>(thing->pending_velocity.x + angle_sine(static_cast<u32>(yaw)) * 64 / 65536);
    thing->pending_velocity.y =
        static_cast<s16>(thing->pending_velocity.y - angle_cosine(static_cast<u32>(yaw)) * 64 / 65536);
    thing->motion_flags |= TMF_BASE_VELOCITY_PENDING;
}

void hand_slap_end(Player* player) {
    Thing* target = pli_target(player);
    const Camera* camera = player_current_camera(player);
    const s32 yaw = camera ? camera->yaw : 0;
    bool slapped = false;
    if (target && !thing_can_be_slapped(target, player->player_number)) target = nullptr;
    if (target && target->thing_class == TCls_Creature) {
        if (pli_is_frozen(target)) {
            creature_kill(target, nullptr, player->player_number, 0, 0, 0);
        } else {
            slap_creature(player, target);
            if (target->model < CREATURE_KINDS_COUNT && game.creature_stats[target->model].keeps_body_style) {
                // The body's splash follows the kind's flag in every language: a rule never
                // reads a machine's language.
                MapPosition middle = target->position;
                middle.z = static_cast<u16>(middle.z + target->collision_height / 2);
                create_effect(&middle, 6, target->owner);
            }
            sound_on_thing(target, 75, 100, 0, 3, 0, 2, 256);
            if (camera) pli_push_along_yaw(target, yaw);
        }
        slapped = true;
    } else if (target && target->thing_class == TCls_Shot && (target->model == 15 || target->model == 20)) {
        target->facing = static_cast<u16>(yaw & ANGLE_MASK);
        if (target->model == 15) target->health = static_cast<s16>(target->health - game.slap_damage);
        slapped = true;
    } else if (target && target->thing_class == TCls_Object) {
        create_effect(&target->position, 49, target->owner);
        sound_on_thing(target, 75, 100, 0, 3, 0, 2, 256);
        slap_object(target);
        slapped = true;
    }
    // A boulder rolling off at the camera's yaw is the trap module's; its slap does not land
    // yet.
    if (slapped) {
        set_player_instance(player, PlInst_HAND_SLAP_RETURN, 0);
    } else {
        pli_clear_target(player);
    }
}

void hand_slap_return_start(Player* player) {
    pli_hand_graphic(player, HAND_GRAPHIC_SLAP_B, 256);
}

void hand_slap_return_end(Player* player) {
    pli_hand_graphic(player, kPliHandSlapRest, 256);
}

// ---- Possession ----------------------------------------------------------------------------

void possess_start(Player* player) {
    player->player_flags |= kPliViewBusy;
    player->saved_zoom = zoom_camera(player)->zoom;
    if (pli_is_local(player)) {
        // The dialogs and the possession menus (31, 35): the GUI closes them as one.
        close_possession_panels();
        play_non3d_sample(39);
    }
}

// The zoom, palette and flags as they were before the zoom into a creature.
void pli_zoom_back(Player* player) {
    zoom_camera(player)->zoom = player->saved_zoom;
    pli_restore_palette(player);
    pli_clear_view_busy(player);
}

// The camera turns to the target's facing and closes in on its eyes.
void possess_turn(Player* player) {
    const Thing* target = pli_target(player);
    if (!target || target->thing_class == TCls_DeadCreature || target->health < 0) {
        pli_zoom_back(player);
        set_player_instance(player, PlInst_NONE, 1);
        return;
    }
    if (player->view_kind == kPliViewKindQuarterTurn) return;
    Camera* camera = zoom_camera(player);
    camera_zoom_in(camera, kPliZoomUpper, kPliZoomLower);
    const s32 turn = ((s32(target->facing) - camera->yaw + 1024) & ANGLE_MASK) - 1024;
    camera->yaw = (camera->yaw + std::clamp(turn, -170, 170)) & ANGLE_MASK;
    s32 eye = s32(target->position.z) - s32(target->floor_height);
    if (target->thing_class == TCls_Creature && target->model < CREATURE_KINDS_COUNT)
        eye += game.creature_stats[target->model].eye_height;
    const s32 goal_x = s32(target->position.x) + s32(s64(eye) * angle_sine(u32(camera->yaw)) / 65536);
    const s32 goal_y = s32(target->position.y) - s32(s64(eye) * angle_cosine(u32(camera->yaw)) / 65536);
    // The camera's position is a packed field: read and written by value.
    auto toward = [](u16 at, s32 goal) {
        return static_cast<u16>(std::clamp(s32(at) + std::clamp(goal - s32(at), -128, 128), 0, 0xFFFF));
    };
    camera->position.x = toward(camera->position.x, goal_x);
    camera->position.y = toward(camera->position.y, goal_y);
}

void possess_end(Player* player) {
    Thing* target = pli_target(player);
    if (!target || !possess_thing(player, target)) {
        pli_zoom_back(player);
        return;
    }
    set_player_instance(player, PlInst_SETTLE_INTO_CREATURE, 0);
    if (target->thing_class != TCls_Creature) return;
    // The swipe sheets are this machine's memory: they are loaded for the view shown here.
    if (pli_is_local(player)) swipe_graphics_load(target);
    if (pli_is_local(player) && pli_is_frozen(target)) player_set_palette(player, PLAYER_PALETTE_BLUE);
    CreatureControl* cctrl = creature_control_get(target->control_number);
    if (target->model < CREATURE_KINDS_COUNT) {
        for (u8 instance : game.creature_stats[target->model].learned_instance) {
            if (instance != 0 && creature_has_instance(target, instance)) {
                cctrl->possessed_instance = instance;
                break;
            }
        }
    }
    if (pli_is_local(player)) gui_open_menu_id(kPliMenuPossession);
}

void ride_end(Player* player) {
    Thing* target = pli_target(player);
    if (!target || !ride_as_passenger(player, target)) {
        pli_zoom_back(player);
        return;
    }
    set_player_instance(player, PlInst_SETTLE_INTO_CREATURE, 0);
}

void pli_leave_start(Player* player, bool possessed) {
    Thing* target = pli_target(player);
    // The number comes in a packet: what is left is the thing the player controls.
    if (!target || target->index != player->controlled_thing) {
        set_player_instance(player, PlInst_NONE, 1);
        return;
    }
    player->player_flags |= PLF_INSTANCE_RUNNING;
    clear_eye_lens_for_owner(target);
    if (pli_is_local(player)) {
        pli_restore_palette(player);
        // Menus 31, 35 and 32: the possession panels.
        close_possession_panels();
        open_side_panel();
    }
    if (possessed)
        end_possession(player, target);
    else
        end_passenger_view(player, target);
    pli_clear_target(player);
    player->player_flags |= PLF_VIEW_TRANSITION;
    pli_light(player, true);
    if (pli_is_local(player)) play_non3d_sample(177);
}

void leave_possessed_start(Player* player) {
    pli_leave_start(player, true);
}

void leave_ridden_start(Player* player) {
    pli_leave_start(player, false);
}

void leave_turn(Player* player) {
    Camera* camera = zoom_camera(player);
    camera_zoom_out(camera, kPliZoomUpper, kPliZoomLower);
    if (camera->zoom < player->saved_zoom) camera->zoom = player->saved_zoom;
}

void leave_end(Player* player) {
    pli_zoom_back(player);
}

void settle_turn(Player* player) {
    player->player_flags |= PLF_INSTANCE_RUNNING;
}

void settle_end(Player* player) {
    if (pli_is_local(player)) {
        const Thing* controlled = player->controlled_thing ? thing_get(player->controlled_thing) : nullptr;
        player_set_palette(player, controlled && pli_is_frozen(controlled) ? PLAYER_PALETTE_BLUE
                                                                           : PLAYER_PALETTE_MAIN);
    }
    player->player_flags &= static_cast<u8>(~PLF_VIEW_TRANSITION);
    pli_light(player, false);
    player->player_flags &= static_cast<u8>(~PLF_INSTANCE_RUNNING);
}

// ---- The query -----------------------------------------------------------------------------

void query_creature_start(Player* player) {
    player->saved_zoom = zoom_camera(player)->zoom;
    if (Thing* target = pli_target(player)) select_thing_for_information(player, target);
    player->work_state = kPliWorkStateQuery;
}

void leave_query_start(Player* player) {
    player->work_state = kPliWorkStateHand;
    player->controlled_thing = 0;
}

// ---- The heart's fall ------------------------------------------------------------------------

const Thing* pli_heart(const Player* player) {
    const Dungeon* dungeon = pli_dungeon(player);
    if (!dungeon || dungeon->heart_thing == 0 || dungeon->heart_thing >= THINGS_COUNT) return nullptr;
    const Thing* heart = thing_get(dungeon->heart_thing);
    return (heart->in_use_flags & TF_IN_USE) ? heart : nullptr;
}

void spirit_rise_start(Player* player) {
    pli_light(player, false);
    const Thing* heart = pli_heart(player);
    if (!heart) return;
    MapPosition at = heart->position;
    at.y = static_cast<u16>(std::min<s32>(at.y + kPliSpiritStartY, 0xFFFF));
    at.z = static_cast<u16>(at.z + kPliSpiritStartZ);
    Thing* spirit = create_controlled_creature(player, CREATURE_MODEL_FLOATING_SPIRIT, &at);
    if (!spirit) return;
    creature_control_get(spirit->control_number)->control_flags |= kPliControlFlagSpirit;
    player->player_flags |= kPliViewBusy;
    heart_fall_display_flags |= HEART_FALL_FIXED_POINTER;
}

void spirit_rise_turn(Player* player) {
    if (player->controlled_thing == 0) return;
    Thing* spirit = thing_get(player->controlled_thing);
    if (!(spirit->in_use_flags & TF_IN_USE) || spirit->model != CREATURE_MODEL_FLOATING_SPIRIT) return;
    mapwho_remove_thing(spirit);
    spirit->position.y = static_cast<u16>(std::max<s32>(spirit->position.y - kPliSpiritStep, 0));
    mapwho_place_thing(spirit);
}

void spirit_rise_end(Player* player) {
    set_player_instance(player, PlInst_ORBIT_HEART, 0);
}

void orbit_heart_start(Player* player) {
    // Without a spirit (no heart, or no thing free for one) there is nothing to leave, and
    // the orbit still runs to give the light and the view back.
    if (player->controlled_thing != 0) end_possession(player, thing_get(player->controlled_thing));
    set_player_view_mode(player, 1);
    const Thing* heart = pli_heart(player);
    Camera* camera = zoom_camera(player);
    if (!heart) return;
    camera->position.x = heart->position.x;
    if (player->view_kind == kPliViewKindQuarterTurn) {
        camera->position.y = heart->position.y;
        camera->zoom = 65536;
    } else {
        camera->position.y = static_cast<u16>(
            std::max<s32>(s32(heart->position.y) - s32(heart->position.z) - heart->collision_height / 2, 0));
        camera->zoom = 24000;
    }
    camera->yaw = 0;
}

void orbit_heart_turn(Player* player) {
    if (player->view_kind == kPliViewKindQuarterTurn) return;
    const Thing* heart = pli_heart(player);
    Camera* camera = zoom_camera(player);
    camera->zoom -= 988;
    camera->yaw = (camera->yaw + 16) & ANGLE_MASK;
    if (!heart) return;
    const s32 back = s32(heart->position.z) + heart->collision_height / 2;
    const s32 x = s32(heart->position.x) + s32(s64(back) * angle_sine(u32(camera->yaw)) / 65536);
    const s32 y = s32(heart->position.y) - s32(s64(back) * angle_cosine(u32(camera->yaw)) / 65536);
    for (u8 slot : {CAMERA_SLOT_DUNGEON, CAMERA_SLOT_QUARTER_TURN}) {
        player->cameras[slot].position.x = static_cast<u16>(std::clamp(x, 0, 0xFFFF));
        player->cameras[slot].position.y = static_cast<u16>(std::clamp(y, 0, 0xFFFF));
    }
}

void orbit_heart_end(Player* player) {
    if (player->view_kind != kPliViewKindQuarterTurn) {
        Camera* camera = zoom_camera(player);
        camera->zoom = 8192;
        camera->yaw = 256;
    }
    pli_light(player, true);
    pli_clear_view_busy(player);
    heart_fall_display_flags &= static_cast<u8>(~HEART_FALL_FIXED_POINTER);
    pli_restore_palette(player);
}

// ---- The parchment map and the glide -----------------------------------------------------------

// The glide to (zoom_target_x, zoom_target_y) moves the camera (goal - start) / 8 a turn on
// each axis, at least 256 map units, and jumps to the goal when it is nearer than a step.
// The record keeps no start: each turn takes what is left over what is left of the eight
// steps, the same glide.
s32 glide_step(s32 left, s32 steps_left) {
    s32 step = left / std::max(steps_left, 1);
    if (step > -256 && step < 256) step = left < 0 ? -256 : 256;
    return step;
}

void zoom_to_position_start(Player* player) {
    player->controlled_thing = 0;
    player->player_flags |= kPliViewBusy;
}

void zoom_to_position_turn(Player* player) {
    Camera* camera = zoom_camera(player);
    // Turns left runs -2, -3, ... from the first per-turn call of a -1 duration.
    const s32 done = -player->player_instance_turns_left - 2;
    const s32 steps_left = 8 - std::clamp(done, 0, 7);
    bool arrived = true;
    auto axis = [&](u16& at, s32 goal) {
        const s32 left = goal - s32(at);
        if (left == 0) return;
        const s32 step = glide_step(left, steps_left);
        if (std::abs(left) <= std::abs(step)) {
            at = static_cast<u16>(goal);
        } else {
            at = static_cast<u16>(s32(at) + step);
            arrived = false;
        }
    };
    axis(camera->position.x, player->zoom_target_x);
    axis(camera->position.y, player->zoom_target_y);
    if (arrived) player->player_instance_turns_left = 0;
}

void zoom_to_parchment_start(Player* player) {
    player->player_flags |= PLF_INSTANCE_RUNNING;
    // The fade back returns to the camera the map was opened from.
    if (const Camera* camera = player_current_camera(player)) player->saved_view_kind = camera->kind;
    // The panels stay out of the fade; the map's opening remembered whether they were shown.
    if (pli_is_local(player)) set_ingame_menus_visible(0);
    view_kind_switch(player, 6);
}

// The in-game menus as they were when the map was opened.
void pli_menus_as_remembered(Player* player) {
    if (pli_is_local(player)) set_ingame_menus_visible((game.display_options & DOPT_MENUS_REMEMBERED) ? 1 : 0);
}

void zoom_to_parchment_end(Player* player) {
    // The view mode of the map, and with it the map's own view kind: the fade's kind 6
    // would otherwise stay on for good.
    set_player_view_mode(player, 4);
    pli_menus_as_remembered(player);
    player->player_flags &= static_cast<u8>(~PLF_INSTANCE_RUNNING);
}

void zoom_from_parchment_start(Player* player) {
    player->player_flags |= PLF_INSTANCE_RUNNING;
    player->view_mode = 1;
    view_kind_switch(player, 7);
}

void zoom_from_parchment_end(Player* player) {
    view_kind_switch(player, player->saved_view_kind);
    pli_menus_as_remembered(player);
    player->player_flags &= static_cast<u8>(~PLF_INSTANCE_RUNNING);
}

} // namespace

const PlayerInstanceInfo player_instances[PLAYER_INSTANCES_COUNT] = {
    // duration, uninterruptible, start, each turn, end
    {0, 0, nullptr, nullptr, nullptr},                                           // 0 none
    {3, 1, hand_grab_start, hand_grab_turn, hand_grab_end},                      // 1 hand_grab
    {3, 1, hand_drop_start, hand_drop_turn, hand_drop_end},                      // 2 hand_drop
    {4, 0, hand_slap_start, nullptr, hand_slap_end},                             // 3 hand_slap
    {5, 0, hand_slap_return_start, nullptr, hand_slap_return_end},               // 4 hand_slap_return
    {12, 1, possess_start, possess_turn, possess_end},                           // 5 possess_creature
    {12, 1, possess_start, possess_turn, ride_end},                              // 6 ride_creature
    {12, 1, leave_possessed_start, leave_turn, leave_end},                       // 7 leave_possessed_creature
    {12, 1, leave_ridden_start, leave_turn, leave_end},                          // 8 leave_ridden_creature
    {0, 1, query_creature_start, nullptr, nullptr},                              // 9 query_creature
    {0, 1, leave_query_start, nullptr, nullptr},                                 // 10 leave_query
    {16, 1, spirit_rise_start, spirit_rise_turn, spirit_rise_end},               // 11 spirit_rise_from_heart
    {16, 1, orbit_heart_start, orbit_heart_turn, orbit_heart_end},               // 12 orbit_heart
    {12, 1, nullptr, settle_turn, settle_end},                                   // 13 settle_into_creature
    {8, 1, zoom_to_parchment_start, nullptr, zoom_to_parchment_end},             // 14 zoom_to_parchment_map
    {8, 1, zoom_from_parchment_start, nullptr, zoom_from_parchment_end},         // 15 zoom_from_parchment_map
    {-1, 1, zoom_to_position_start, zoom_to_position_turn, pli_clear_view_busy}, // 16 zoom_to_position
};

void set_player_instance(Player* player, s32 instance, u8 forced) {
    if (instance < 0 || instance >= PLAYER_INSTANCES_COUNT) return;
    const u8 running = player->player_instance_id;
    if (running != 0 && running < PLAYER_INSTANCES_COUNT && player_instances[running].uninterruptible &&
        !forced)
        return;
    const PlayerInstanceInfo& row = player_instances[instance];
    player->player_instance_id = static_cast<u8>(instance);
    player->player_instance_turns_left = row.duration;
    if (row.start) row.start(player);
}

void process_player_instance(Player* player) {
    const u8 instance = player->player_instance_id;
    if (instance == 0) return;
    if (instance >= PLAYER_INSTANCES_COUNT) {
        player->player_instance_id = 0;
        return;
    }
    const PlayerInstanceInfo& row = player_instances[instance];
    if (player->player_instance_turns_left != 0) {
        --player->player_instance_turns_left;
        if (row.each_turn) row.each_turn(player);
    }
    // A routine may have replaced the instance.
    if (player->player_instance_turns_left == 0 && player->player_instance_id == instance) {
        player->player_instance_id = 0;
        if (row.end) row.end(player);
    }
}
