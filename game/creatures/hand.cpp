// The hand and possession: the pick-up tests, the hand's searches, the things in the hand,
// dropping them and the landing, the slap and the begin and end of possession and of the
// passenger view.
//
// The views, cameras and lenses are the renderer's and the menus the GUI's: what their
// headers offer is called, and where they offer nothing yet (closing single menus by
// number) the step is left to them, said at each place.
#include "game/creatures/hand.h"

#include "game/core/create.h"
#include "game/core/level.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/evil.h"
#include "game/creatures/food.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/creatures/temple.h"
#include "game/creatures/worker_continue.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/eyelens.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr u8 kHandDrawHidden = 0x01; // Thing::draw_flags: not drawn in the dungeon view

// Sound kinds of a creature.
constexpr s32 kHandSoundHurt = 1;
// Played by put_thing_into_hand and stopped again by drop_thing_from_hand before the drop sound
// starts, so the two do not overlap.
constexpr s32 kHandSoundPickedUp = 5;
constexpr s32 kHandSoundDropped = 6;

// Samples heard by the dropping player alone.
constexpr s32 kHandSampleCoins = 88;

// A dropped thing falls from at most this far above the floor.
constexpr s32 kHandDropHeight = 768;
// A chicken dropped flaps: its walking graphic.
constexpr s32 kHandChickenFlapGraphic = 819;
// Coins falling from the ceiling: eight, the rest this far around the first.
constexpr s32 kHandCoinCount = 8;
// One less than half a subtile (256 / 2 = 128). Around a subtile centre the coins therefore stay
// in that subtile: a centre at 2688 gives 2561 to 2815, all of them subtile 10.
constexpr s32 kHandCoinSpread = 127;
constexpr u32 kHandEmptyHandTurns = 16;
// A dropped BILE_DEMON shakes its owner's view.
constexpr s32 kHandBileDemon = 22;
constexpr u32 kHandViewShakeTurns = 96;
// A creature leaves a party whose leader is farther than this (chessboard, map units).
constexpr s32 kHandPartyReach = 1536;
// Goes into state_timer of a paid creature, and only when the change to CrSt_CELEBRATING was
// accepted.
constexpr u16 kHandCelebrateTurns = 50;

// The light that follows a possessed thing.
constexpr u16 kHandLightSize = 2560;
constexpr u8 kHandLightIntensity = 36;

bool hand_is_creature(const Thing* thing) {
    return thing->thing_class == TCls_Creature;
}

// Call it only for a creature, since the control number is used as it stands. The callers test the
// class first or are handed a creature by contract.
CreatureControl* hand_control_of(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Null for players beyond the dungeon range, so every caller that takes a raw player number must
// test the result before touching hand_things or hand_count.
Dungeon* hand_dungeon_of(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return nullptr;
    return dungeon_get(static_cast<u32>(player));
}

bool hand_player_is_local(const Player* player) {
    return player == player_get(my_player_number);
}

// The state a creature is judged by: its continue state while it walks.
u8 hand_judged_state(const Thing* creature) {
    // A creature walking to the altar or to a cell has a movement state as its active one, and its
    // aim is in continue_state. Without this step the tests would take such a creature for one
    // that merely walks.
    const u8 state = creature->active_state;
    if (state < CREATURE_STATES_COUNT && creature_states[state].category == CrStC_MOVEMENT)
        return creature->continue_state;
    return state;
}

bool hand_leaves_by_altar(u8 state) {
    return state == CrSt_SINKING_INTO_ALTAR || state == CrSt_BEING_SACRIFICED ||
           state == CrSt_RISING_FROM_ALTAR;
}

// A range test, so it holds only while the prison and torture states stay next to each other in
// the state enumeration. A state inserted between the two ends would count as captivity too.
bool hand_held_as_prisoner(u8 state) {
    return state >= CrSt_STARTING_IMPRISONMENT && state <= CrSt_BEING_TORTURED;
}

// The armageddon strikes at its start turn plus its countdown; from then on no creature is
// taken into a hand.
bool hand_armageddon_struck() {
    // A start turn of 0 means that none was cast. With a start at turn 1000 and a countdown of 500
    // the answer is false up to turn 1499 and true from 1500 on.
    return game.armageddon_start_turn != 0 &&
           game.GameTurn >= game.armageddon_start_turn + game.armageddon_countdown;
}

// For captives the owner of the room decides and not the owner of the creature. Standing in no
// room gives false.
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
    // The judged state is used here, so a creature still on its way into the altar is refused as
    // well as one already sinking.
    return !hand_leaves_by_altar(hand_judged_state(creature));
}

// The fallback to the dungeon slot means that callers can use the result without a null test.
Camera* hand_camera_of(Player* player) {
    Camera* camera = player_current_camera(player);
    return camera ? camera : &player->cameras[CAMERA_SLOT_DUNGEON];
}

// Puts the dungeon-view cameras behind a position along the current camera's angle by
// `back` map units.
void hand_place_dungeon_cameras(Player* player, const MapPosition& at, s32 back) {
    // The sine and cosine are fixed point with 65536 as one, so the product is made in 64 bits
    // before the division. For back = 512 and a sine of 32768, x moves by 256. The clamp keeps a
    // position near the map edge from wrapping round to the other side when it is cut to 16 bits.
    const u32 yaw = static_cast<u32>(hand_camera_of(player)->yaw);
    const s32 x = s32(at.x) + s32(s64(back) * angle_sine(yaw) / 65536);
    const s32 y = s32(at.y) - s32(s64(back) * angle_cosine(yaw) / 65536);
    // Both cameras get the same ground position, so a later switch between the two views does not
    // jump. Their height is left alone.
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
    // The view kind has to be saved before set_player_view_mode runs, because that call may change
    // the current camera. hand_give_view_back hands the saved kind to view_kind_switch.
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
    // Mode and kind are restored before the cameras are placed: hand_place_dungeon_cameras reads
    // the yaw of the current camera, and that should be the one the player returns to.
    set_player_view_mode(player, 1);
    view_kind_switch(player, player->saved_view_kind);
    if (thing) {
        // Undoes both marks set by hand_take_view_of. Leaving the draw flag set would keep the
        // thing invisible in the dungeon view.
        thing->in_use_flags &= static_cast<u8>(~TF_CONTROLLED);
        thing->draw_flags &= static_cast<u8>(~kHandDrawHidden);
        s32 eye = 0;
        if (hand_is_creature(thing) && thing->model < CREATURE_KINDS_COUNT)
            eye = game.creature_stats[thing->model].eye_height;
        // The eye's height above zero also serves as the distance back: a thing at z 256 with an
        // eye height of 200 puts the cameras 456 units away along the yaw.
        hand_place_dungeon_cameras(player, thing->position, s32(thing->position.z) + eye);
    } else {
        hand_place_dungeon_cameras(player, MapPosition{0, 0, 0}, 0);
    }
}

// ---- The hand's searches --------------------------------------------------------------

// The nine subtiles the hand looks at, in the order it looks.
constexpr s8 kHandAroundX[9] = {0, 0, 1, 0, -1, -1, 1, -1, 1};
// Read in pairs with the x table: the hand's own subtile first, then the four that share an edge
// with it, then the four corners. The order settles ties in hand_nearest_around.
constexpr s8 kHandAroundY[9] = {0, -1, 0, 1, 0, -1, -1, 1, 1};

// Common search of both public finders, which differ only in the test they pass in. All nine
// subtiles are scanned before an answer is given, so a thing in a neighbouring subtile wins over
// one in the hand's own subtile when it is closer to the exact position.
template <typename Accepts>
Thing* hand_nearest_around(s32 player, const MapPosition* pos, Accepts accepts) {
    const s32 cx = pos->x >> 8, cy = pos->y >> 8;
    Thing* best = nullptr;
    s32 best_distance = 0;
    for (int i = 0; i < 9; ++i) {
        const s32 x = cx + kHandAroundX[i], y = cy + kHandAroundY[i];
        // Subtiles off the map are skipped before they reach the reveal test and the thing lists,
        // so a hand at the map's edge simply looks at fewer than nine.
        if (x < 0 || y < 0 || x >= 255 || y >= 255) continue;
        if (!subtile_revealed_to(x, y, player)) continue;
        u32 n = mapwho_first_thing(x, y);
        // The guard ends the walk after THINGS_COUNT steps, so a list that loops back on itself
        // cannot hang the game.
        for (u32 guard = 0; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
            Thing* t = thing_get(n);
            // The successor is fetched before the filters, because each of them goes on with
            // continue and would otherwise stay on the same thing.
            n = t->next_on_subtile;
            if (t->in_use_flags & TF_IN_HAND) continue;
            if (t->motion_flags & TMF_OFF_MAP) continue;
            if (hand_is_creature(t) && t->active_state == CrSt_UNCONSCIOUS) continue;
            if (!accepts(t)) continue;
            // Distance is the sum of both axes, not the straight line: 100 across and 50 down
            // count as 150.
            const s32 distance = std::abs(s32(t->position.x) - s32(pos->x)) +
                                 std::abs(s32(t->position.y) - s32(pos->y));
            // Strictly less, so of two things equally far away the one met first is kept.
            if (best == nullptr || distance < best_distance) {
                best = t;
                best_distance = distance;
            }
        }
    }
    return best;
}

// ---- Dropping ----------------------------------------------------------------------------

// The thing under the player's hand while it is still a thing on the map.
Thing* hand_thing_under(const Player* player) {
    // The number was stored earlier and may be stale by now. A free slot, or a thing that has gone
    // into a hand since, counts as nothing under the hand.
    const u16 n = player->thing_under_hand;
    if (n == 0 || n >= THINGS_COUNT) return nullptr;
    Thing* t = thing_get(n);
    if (!(t->in_use_flags & TF_IN_USE) || (t->in_use_flags & TF_IN_HAND)) return nullptr;
    return t;
}

// Accepts null, so callers can pass the result of hand_thing_under directly. An IMP is neither
// paid nor fed by a drop.
bool hand_is_payable(const Thing* target) {
    return target != nullptr && hand_is_creature(target) && target->model != CREATURE_MODEL_IMP;
}

s32 hand_slab_owner_at(s32 x, s32 y) {
    // A slab is three subtiles wide, so subtiles 9, 10 and 11 all read slab 3. Only the low three
    // bits of the field are the owner, hence the mask.
    return slab_map_entry(x / 3, y / 3)->owner & 0x07;
}

// Takes the first thing out of the hand: the others move up, the freed slot is cleared.
void hand_remove_first(Dungeon* dungeon) {
    // Slot 0 is the thing taken last, as hand_add_thing inserts at the front, so the hand empties
    // in reverse order of picking up: C, B, A becomes B, A, 0.
    for (int i = 0; i + 1 < HAND_THINGS_MAX; ++i) dungeon->hand_things[i] = dungeon->hand_things[i + 1];
    dungeon->hand_things[HAND_THINGS_MAX - 1] = 0;
    if (dungeon->hand_count > 0) --dungeon->hand_count;
}

// Puts a dropped thing back on the map at the centre of subtile (x, y), falling from under
// the ceiling (at most kHandDropHeight above the floor).
void hand_place_dropped(Thing* thing, s32 x, s32 y) {
    // The centre of subtile 10 is 10 * 256 + 128 = 2688.
    MapPosition at{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
    const s32 floor = get_floor_height_at(&at);
    const s32 ceiling = get_ceiling_height_at(&at);
    // With the floor at 256 and the ceiling at 2048 the thing starts at 1024. Under a ceiling at
    // 768 it starts at 768. The outer max keeps it from starting below the floor where the ceiling
    // is not above it.
    const s32 z = floor + std::max(std::min(kHandDropHeight, ceiling - floor), 0);
    at.z = static_cast<u16>(std::clamp(z, 0, 0xFFFF));
    // The position must be set before thing_put_on_map, which enters the thing into the map lists;
    // with the old position it would be listed where it was picked up.
    thing->position = at;
    thing_put_on_map(thing);
    thing_set_position(thing, &at); // the floor under it
    if (thing->light_number != 0) light_set_position(thing->light_number, &thing->position);
}

// The landing's fight: a fight begun now by the combat-or-flee check, or (not for an IMP)
// a heart of another keeper within reach.
bool hand_lands_fighting(Thing* creature) {
    // Both calls are needed in this order: the first asks whether the creature may fight now, the
    // second picks a fight or flight and puts it into effect. True therefore means that the
    // creature's state has been chosen and the caller must not set another.
    if (creature_can_start_combat_now(creature) && creature_check_combat_or_flee(creature)) return true;
    if (creature->model == CREATURE_MODEL_IMP) return false;
    Thing* heart = creature_find_attackable_heart(creature);
    if (heart == nullptr || thing_is_invalid(heart)) return false;
    return creature_start_object_combat(creature, heart) != 0;
}

void hand_leave_party(Thing* creature) {
    if (creature->in_use_flags & TF_IN_GROUP) creature_remove_from_group(creature);
}

// A creature whose party leader is far away, and not in a hand, leaves the party.
void hand_leave_distant_party(Thing* creature) {
    if (!(creature->in_use_flags & TF_IN_GROUP)) return;
    const Thing* leader = get_group_leader(creature);
    // While the leader is in a hand its position is still the place it was taken from, so the
    // distance would mean nothing and the member stays. This lets a party be carried and dropped
    // one by one.
    if (leader == nullptr || leader == creature || (leader->in_use_flags & TF_IN_HAND)) return;
    const s32 dx = std::abs(s32(leader->position.x) - s32(creature->position.x));
    const s32 dy = std::abs(s32(leader->position.y) - s32(creature->position.y));
    // 1536 units are six subtiles on the longer axis: six across and six down still counts as
    // near, seven in one direction (1792) does not.
    if (std::max(dx, dy) > kHandPartyReach) creature_remove_from_group(creature);
}

} // namespace

// ---- Pick-up tests ----------------------------------------------------------------------

int can_pick_up_thing(s32 player, Thing* thing) {
    // Objects have their own rules in the object module; all tests after the next line are for
    // creatures only.
    if (thing->thing_class == TCls_Object) return object_can_be_picked_up(thing, player);
    if (!hand_is_creature(thing)) return 0;
    if (!hand_may_leave_ground(thing)) return 0;
    // creature_carry writes this field on both sides, so this refuses a creature that drags
    // something as well as a creature being dragged. Taking either would leave the link half
    // broken.
    if (hand_control_of(thing)->carried_thing != 0) return 0;
    // Asked before the ownership test, because a captive usually belongs to another keeper: the
    // owner of the room it stands in may take it.
    if (hand_held_as_prisoner(thing->active_state)) return hand_held_in_room_of(thing, player) ? 1 : 0;
    return thing->owner == player ? 1 : 0;
}

// Ownership decides here, with the common ground tests after it. Unlike can_pick_up_thing it looks
// neither at a drag link nor at captivity.
int can_pick_up_own_creature(Thing* thing, s32 player) {
    if (thing->thing_class == TCls_Object) return object_can_be_picked_up(thing, player);
    if (!hand_is_creature(thing) || thing->owner != player) return 0;
    return hand_may_leave_ground(thing) ? 1 : 0;
}

int thing_is_pickable_by_player(Thing* thing, s32 player) {
    // A chicken qualifies whoever owns it, and no other object does.
    if (thing->thing_class == TCls_Object) return thing->model == ObM_CHICKEN ? 1 : 0;
    if (!hand_is_creature(thing) || thing->owner != player) return 0;
    if (thing->in_use_flags & TF_IN_HAND) return 0;
    if (thing->motion_flags & TMF_OFF_MAP) return 0;
    if (thing->active_state == CrSt_UNCONSCIOUS) return 0;
    if (hand_leaves_by_altar(hand_judged_state(thing))) return 0;
    // The owner test has been passed already, so a captive must both belong to the player and
    // stand in one of the player's rooms.
    if (hand_held_as_prisoner(thing->active_state)) return hand_held_in_room_of(thing, player) ? 1 : 0;
    return 1;
}

int creature_is_queryable_by_player(Thing* thing, s32 player) {
    if (!hand_is_creature(thing) || thing->owner != player) return 0;
    if (thing->in_use_flags & TF_IN_HAND) return 0;
    if (thing->motion_flags & TMF_OFF_MAP) return 0;
    // The active state itself is looked at, not the judged one, so a creature still walking to the
    // altar can be queried although it can no longer be picked up.
    const u8 state = thing->active_state;
    return state != CrSt_UNCONSCIOUS && !hand_leaves_by_altar(state) ? 1 : 0;
}

int thing_can_be_slapped(Thing* thing, s32 player) {
    if (thing->thing_class == TCls_Object)
        return thing->model == ObM_CHICKEN && thing->owner == player ? 1 : 0;
    if (thing->thing_class == TCls_Shot)
        return (thing->model == 15 || thing->model == 20) && thing->owner == player ? 1 : 0;
    if (thing->thing_class == TCls_Trap) return trap_can_be_slapped(thing, player);
    if (!hand_is_creature(thing)) return 0;
    // With the judged state a captive being walked to its cell already counts as a prisoner.
    const u8 state = hand_judged_state(thing);
    const u16 work_room = hand_control_of(thing)->work_room;
    const bool in_players_room =
        work_room != 0 && work_room < ROOMS_COUNT && room_get(work_room)->owner == player;
    // The room recorded as work_room decides for captives, whoever owns them. The pick-up tests go
    // by the room under the creature instead.
    if (hand_held_as_prisoner(state)) return in_players_room ? 1 : 0;
    if (thing->owner != player) return 0;
    return hand_leaves_by_altar(state) ? 0 : 1;
}

// ---- The hand's searches -------------------------------------------------------------

Thing* find_nearest_thing_for_hand(s32 player, const MapPosition* pos) {
    // Takes in things that can only be slapped, such as a trap, so a result does not mean that the
    // thing can be picked up. The caller has to ask again for the action it wants.
    return hand_nearest_around(player, pos, [player](Thing* t) {
        return can_pick_up_thing(player, t) != 0 || thing_can_be_slapped(t, player) != 0;
    });
}

Thing* find_nearest_slappable_thing(s32 player, const MapPosition* pos) {
    return hand_nearest_around(player, pos, [player](Thing* t) { return thing_can_be_slapped(t, player) != 0; });
}

// ---- The things in the hand ----------------------------------------------------------

int hand_start_pick_up(Thing* thing, s32 player) {
    Dungeon* dungeon = hand_dungeon_of(player);
    if (!dungeon) return 0;
    Player* keeper = player_get(static_cast<u32>(player));
    // The hand object is made even when the hand then turns out to be full.
    if (keeper->hand_object == 0) power_hand_create(player);
    if (dungeon->hand_count >= HAND_THINGS_MAX) return 0;
    // Only the grab begins here: the target is noted and the instance started, while hand_things
    // and the thing's place on the map stay as they are. put_thing_into_hand does the actual
    // taking.
    keeper->instance_target = thing->index;
    keeper->instance_target_turn = thing->creation_turn;
    set_player_instance(keeper, PlInst_HAND_GRAB, 0);
    if (hand_is_creature(thing)) creature_clear_instance(thing);
    return 1;
}

int hand_add_thing(Thing* thing, s32 player) {
    Dungeon* dungeon = hand_dungeon_of(player);
    if (!dungeon || dungeon->hand_count >= HAND_THINGS_MAX) return 0;
    // Moves from the back to the front, so no entry is overwritten before it has been copied. The
    // last slot is free because a full hand was refused above. A, B with C added becomes C, A, B.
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
    // Validity and dungeon are tested together before anything changes, so a refused thing stays
    // on the map exactly as it was.
    Dungeon* dungeon = hand_dungeon_of(player);
    if (!valid || !dungeon) {
        report_error("hand", __LINE__, "INVALID THING FOR HAND");
        return 0;
    }
    // A full hand turns the thing away before anything about it changes.
    if (dungeon->hand_count >= HAND_THINGS_MAX) return 0;
    if (hand_is_creature(thing)) {
        // The state change may be refused, so it comes before the slots and the map lists are
        // touched; on refusal there is nothing to undo.
        if (!external_set_creature_state(thing, CrSt_IN_HAND)) return 0;
        creature_clear_instance(thing);
        thing_set_animation(thing, get_creature_anim_sprite(thing, 9), 256, -1, -1, 0,
                            static_cast<u8>(thing->draw_mode_flags >> 2));
    } else {
        // An object is taken as the hand takes it: a hoard gives a pile of its gold, a box
        // opens and gives nothing.
        thing = pick_up_object_into_hand(thing, player);
        // From here on thing may be another object than the one passed in, and the rest of the
        // function works on the one returned.
        if (!thing) return 0;
    }
    // The result is not tested because a full hand and a missing dungeon were both ruled out
    // above.
    hand_add_thing(thing, player);
    if (hand_is_creature(thing)) {
        creature_leave_all_combat(thing);
        if (thing->owner == player_get(my_player_number)->player_number)
            creature_play_sound(thing, kHandSoundPickedUp, 3, 0);
    }
    // Ends the taking. The mark it sets makes the pick-up tests, the searches and hand_thing_under
    // pass the thing over until thing_put_on_map clears it.
    thing_take_off_map(thing);
    return 1;
}

// For things in a hand; thing_put_on_map is its counterpart. The pair must not be mixed with
// thing_hide_off_map and thing_unhide, which use another flag and leave the draw flag alone.
void thing_take_off_map(Thing* thing) {
    mapwho_remove_thing(thing);
    thing->in_use_flags |= TF_IN_HAND;
    thing->draw_flags |= kHandDrawHidden;
}

void thing_put_on_map(Thing* thing) {
    thing->in_use_flags &= static_cast<u8>(~TF_IN_HAND);
    thing->draw_flags &= static_cast<u8>(~kHandDrawHidden);
    // Enters the thing by its current position, so a thing that has moved needs its new position
    // first.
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

// ---- Dropping ----------------------------------------------------------------------------

int creature_can_be_dropped_at(Thing* thing, s32 player, s32 x, s32 y) {
    // The bounds are tested first since x and y index the map in the calls below.
    if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return 0;
    const bool worker = hand_is_creature(thing) && thing->model == CREATURE_MODEL_IMP;
    if (!subtile_revealed_and_owned(x, y, player, worker)) return 0;
    // The wall test is made with the thing standing on the floor at the subtile's centre, the same
    // x and y at which hand_place_dropped will put it.
    MapPosition at{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
    at.z = static_cast<u16>(get_floor_height_at(&at));
    return thing_in_wall_at(thing, &at) ? 0 : 1;
}

// Drops the first thing in one of four ways: gold pays a creature under the hand or falls as
// coins, a chicken is fed to such a creature, anything else falls onto the map. Up to the test of
// the place nothing is changed, so a 0 leaves the hand as it was.
int drop_thing_from_hand(s32 player, s32 x, s32 y, s32 refresh_graphic) {
    Dungeon* dungeon = hand_dungeon_of(player);
    if (!dungeon || dungeon->hand_count == 0) return 0;
    const u16 first = dungeon->hand_things[0];
    if (first == 0 || first >= THINGS_COUNT) return 0;
    Thing* dropped = thing_get(first);
    if (!creature_can_be_dropped_at(dropped, player, x, y)) return 0;
    Player* keeper = player_get(static_cast<u32>(player));
    // What lies under the hand matters only for loose gold and chickens; other things land on the
    // subtile whatever is there.
    Thing* target = hand_thing_under(keeper);
    if (dropped->thing_class == TCls_Object && object_is_loose_gold(dropped)) {
        if (hand_is_payable(target)) {
            pay_creature_with_gold(player, dropped, target);
        } else {
            MapPosition at{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
            at.z = static_cast<u16>(get_floor_height_at(&at));
            drop_gold_coins(&at, static_cast<s32>(dropped->gold_amount), player);
            if (hand_player_is_local(keeper)) play_non3d_sample(kHandSampleCoins);
        }
        // The pile goes in both cases: its worth has either become a payment or been passed on to
        // the spilled coins.
        thing_delete(dropped, 0);
    } else if (dropped->thing_class == TCls_Object && dropped->model == ObM_CHICKEN && hand_is_payable(target)) {
        creature_eat_chicken(target, dropped);
    } else {
        hand_place_dropped(dropped, x, y);
        if (hand_is_creature(dropped)) {
            // The state whose process is process_dropped_from_hand, which decides turn by turn
            // what the creature does on landing.
            initialise_creature_state(dropped, CrSt_DROPPED_FROM_HAND);
            creature_stop_sound(dropped, kHandSoundPickedUp);
            creature_play_sound(dropped, kHandSoundDropped, 3, 0);
            dungeon->last_drop_turn = game.GameTurn;
        } else {
            if (dropped->model == ObM_CHICKEN)
                thing_set_animation(dropped, kHandChickenFlapGraphic, 256, -1, -1, 0,
                                    object_model_info[ObM_CHICKEN].animation_mode);
            // An object's own state is kept in continue_state while it falls, as ObS_DROPPED takes
            // the place of the active one.
            dropped->continue_state = dropped->active_state;
            dropped->active_state = ObS_DROPPED;
        }
    }
    // Must come before hand_remove_first: a count of 1 here means that the hand is about to become
    // empty.
    if (dungeon->hand_count == 1) set_player_instance(keeper, PlInst_HAND_DROP, 0);
    hand_remove_first(dungeon);
    if (refresh_graphic) {
        // Null for an empty hand. The count is read after the removal, so slot 0 already holds the
        // next thing.
        Thing* next = dungeon->hand_count != 0 ? thing_get(dungeon->hand_things[0]) : nullptr;
        power_hand_choose_holding_graphics(player, next);
    }
    return 1;
}

// One pile settles one payday whatever gold it holds, which is why the gold parameter has no name.
// The caller deletes the pile afterwards.
void pay_creature_with_gold(s32 player, Thing* /*gold*/, Thing* creature) {
    if (!hand_is_creature(creature) || creature->model >= CREATURE_KINDS_COUNT) return;
    CreatureControl* cctrl = hand_control_of(creature);
    // Read before the state changes below. It catches a creature already walking to take its pay,
    // whose active state is only a movement.
    const u8 judged = hand_judged_state(creature);
    if (creature->active_state == CrSt_SEEKING_PAY || judged == CrSt_TAKING_PAY) {
        if (cctrl->paydays_owed > 0) --cctrl->paydays_owed;
        creature_set_start_state(creature);
    } else if (cctrl->paydays_prepaid < 255) {
        ++cctrl->paydays_prepaid;
    }
    // With an amount of 0 the coins are only for show and carry no gold.
    drop_gold_coins(&creature->position, 0, player);
    creature_change_all_anger(creature, game.creature_stats[creature->model].pay_anger);
    // The four levels are cleared after the general change, so whatever that change left in them
    // ends at zero.
    for (const AngerKind kind : {ANGER_PAY, ANGER_HUNGER, ANGER_LAIR, ANGER_ANNOYANCE})
        creature_set_anger_level(creature, 0, kind);
    // The timer is set only when both the check and the change succeed; otherwise it would
    // overwrite a value that belongs to the state the creature stays in.
    if (can_change_creature_state(creature, creature->active_state, CrSt_CELEBRATING) &&
        external_set_creature_state(creature, CrSt_CELEBRATING))
        cctrl->state_timer = kHandCelebrateTurns;
}

void drop_gold_coins(const MapPosition* pos, s32 amount, s32 player) {
    const s32 ceiling = get_ceiling_height_at(pos);
    // One random height below the ceiling is shared by all the coins; it is never less than 0.
    const s32 z = std::max(ceiling - static_cast<s32>(game_random(128)), 0);
    for (int i = 0; i < kHandCoinCount; ++i) {
        MapPosition at{pos->x, pos->y, static_cast<u16>(std::min(z, 0xFFFF))};
        // The first coin falls exactly at the position, the others on a circle around it.
        if (i != 0) {
            const u32 angle = game_random(2048);
            at.x = static_cast<u16>(std::clamp(s32(pos->x) + kHandCoinSpread * angle_sine(angle) / 65536, 0, 0xFFFF));
            at.y = static_cast<u16>(std::clamp(s32(pos->y) - kHandCoinSpread * angle_cosine(angle) / 65536, 0, 0xFFFF));
        }
        Thing* coin = thing_new_object(&at, ObM_SPILLED_GOLD, player, -1);
        if (coin == nullptr) break;
        // The first coin carries the whole amount and the others nothing, so the total is right
        // however many are picked up. A negative amount counts as 0.
        coin->gold_amount = i == 0 ? static_cast<u32>(std::max(amount, 0)) : 0;
        const s32 a = coin->fall_acceleration;
        // Gives each coin a speed-up of its own, so that they do not land together: for a = 10 it
        // is 5 plus a random part drawn with 10.
        if (a > 0) coin->fall_acceleration = static_cast<u8>(a - a / 2 + static_cast<s32>(game_random(u32(a))));
    }
    // Coins fall for any player number, but only a keeper with a dungeon has a hand to show empty.
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    power_hand_set_graphic(player, HAND_GRAPHIC_EMPTY, 256);
    // Holds the empty-hand graphic until a set turn: coins dropped at turn 1000 give 1016.
    player_field_set_s32(player_get(static_cast<u32>(player)), PLAYER_OFFSET_HAND_HOLD_TURN,
                         static_cast<s32>(game.GameTurn + kHandEmptyHandTurns));
}

// Runs every turn from the drop on. It returns 1 while the creature is still falling and 2 once a
// new state or a fight has been chosen. The order of the choices is a ranking: altar, fight, enemy
// door, IMP work, the room it landed in, and last the start state.
s16 process_dropped_from_hand(Thing* creature) {
    CreatureControl* cctrl = hand_control_of(creature);
    cctrl->control_flags |= CCF_AWAY_FROM_HOME;
    const s32 x = creature->position.x >> 8, y = creature->position.y >> 8;
    const s32 ground = hand_slab_owner_at(x, y);
    // Comes before the floor test, so a creature dropped on an altar does not wait to land.
    if (subtile_is_altar(x, y)) {
        if (ground == creature->owner) {
            creature_set_start_state(creature);
            cctrl->control_flags &= static_cast<u8>(~CCF_AWAY_FROM_HOME);
        }
        // A fight takes precedence over the sacrifice.
        if (hand_lands_fighting(creature)) return 2;
        // It must leave its party before it sinks, or the others would go on following a creature
        // that is being sacrificed.
        hand_leave_party(creature);
        initialise_creature_state(creature, CrSt_SINKING_INTO_ALTAR);
        cctrl->control_flags |= CCF_AWAY_FROM_HOME;
        return 2;
    }
    // A flying creature may never touch the floor, so it is treated as landed at once.
    const bool flies = creature->model < CREATURE_KINDS_COUNT && game.creature_stats[creature->model].flying;
    if (!thing_touching_floor(creature) && !flies) return 1;

    // The old job ends with the landing; a new one is noted only where creature_send_to_room
    // succeeds below.
    cctrl->assigned_job = 0;
    const bool chicken = (cctrl->state_flags & CSF_CHICKEN) != 0;
    // A creature in chicken form skips the view shake, fights, doors and work. It reaches the room
    // part below, where it takes its start state.
    if (!chicken) {
        if (creature->model == kHandBileDemon && creature->owner >= 0 && creature->owner < DUNGEONS_COUNT)
            dungeon_get(static_cast<u32>(creature->owner))->camera_shake_turns = kHandViewShakeTurns;
        creature_set_start_state(creature);
        if (ground == creature->owner)
            cctrl->control_flags &= static_cast<u8>(~CCF_AWAY_FROM_HOME);
        else
            cctrl->control_flags |= CCF_AWAY_FROM_HOME;
        creature_explore_from_slab(creature, x, y);
        // Done before the fight test, so a creature carried far off does not enter the fight as a
        // member of a party it was taken from.
        hand_leave_distant_party(creature);
        if (hand_lands_fighting(creature)) return 2;
        if (Thing* door = creature_find_enemy_door_nearby(creature)) {
            if (creature_start_door_combat(creature, door)) return 2;
        }
        // An IMP looks for work on its owner's ground and on neutral ground, but not on that of
        // another keeper.
        if (creature->model == CREATURE_MODEL_IMP &&
            (ground == creature->owner || ground == game.neutral_player_number) &&
            worker_find_job_nearby(creature)) {
            cctrl->control_flags &= static_cast<u8>(~CCF_AWAY_FROM_HOME);
            return 2;
        }
    }
    Room* room = get_room_at_position(&creature->position);
    // Rooms of others are ignored except prisons and torture rooms, where a creature of a
    // different owner is just what is dropped.
    if (room == nullptr ||
        (room->owner != creature->owner && room->kind != RoK_PRISON && room->kind != RoK_TORTURE)) {
        cctrl->control_flags &= static_cast<u8>(~CCF_AWAY_FROM_HOME);
        creature_set_start_state(creature);
        return 2;
    }
    // Leaving, imprisonment and torture concern the single creature, so it gives up its party
    // before it is sent there.
    if (room->kind == RoK_ENTRANCE || room->kind == RoK_PRISON || room->kind == RoK_TORTURE)
        hand_leave_party(creature);
    if ((room->kind == RoK_TEMPLE && subtile_is_altar(x, y)) || chicken) {
        creature_set_start_state(creature);
        return 2;
    }
    // The job is recorded only when the room accepts the creature, so assigned_job never names a
    // room that turned it away.
    if (creature_send_to_room(creature, room))
        cctrl->assigned_job = job_of_room_kind(room->kind);
    else
        creature_set_start_state(creature);
    return 2;
}

// Links the two one to one. The carrier holds the carried thing's number; a carried creature also
// holds the carrier's, while other things have only the TMF_TAKEN flag. Both refusals come before
// the first write.
int creature_carry(Thing* carried, Thing* carrier) {
    CreatureControl* carrier_ctrl = hand_control_of(carrier);
    if (carried->motion_flags & TMF_TAKEN) {
        report_error("hand", __LINE__, "Thing is already dragged by something");
        return 0;
    }
    if (carrier_ctrl->carried_thing != 0) {
        report_error("hand", __LINE__, "Thing is already dragging something");
        return 0;
    }
    carrier_ctrl->carried_thing = carried->index;
    if (hand_is_creature(carried)) hand_control_of(carried)->carried_thing = carrier->index;
    carried->motion_flags |= TMF_TAKEN;
    return 1;
}

// The exact reverse of creature_carry. Both sides and the flag must be cleared together, or a
// later creature_carry or pick-up would still be refused.
int creature_put_down(Thing* carried, Thing* carrier) {
    CreatureControl* carrier_ctrl = hand_control_of(carrier);
    if (!(carried->motion_flags & TMF_TAKEN)) {
        report_error("hand", __LINE__, "Thing is not dragged by something");
        return 0;
    }
    if (carrier_ctrl->carried_thing == 0) {
        report_error("hand", __LINE__, "Thing is not dragging something");
        return 0;
    }
    carrier_ctrl->carried_thing = 0;
    if (hand_is_creature(carried)) hand_control_of(carried)->carried_thing = 0;
    carried->motion_flags &= static_cast<u8>(~TMF_TAKEN);
    return 1;
}

int dead_body_is_free(Thing* thing) {
    // A body that a player is viewing from is not free, as moving it would take the view along.
    return thing->thing_class == TCls_DeadCreature && thing_controlling_player(thing) == nullptr ? 1 : 0;
}

// Each call flips one bit, so two calls cancel out. Any tendency other than 1 and 2 changes
// nothing.
void toggle_creature_tendency(Dungeon* dungeon, s32 tendency) {
    if (tendency == 1) dungeon->tendencies ^= 0x01;
    if (tendency == 2) dungeon->tendencies ^= 0x02;
}

// ---- The slap ----------------------------------------------------------------------------

void slap_creature(Player* player, Thing* creature) {
    if (!hand_is_creature(creature) || creature->model >= CREATURE_KINDS_COUNT) return;
    const CreatureStats& stats = game.creature_stats[creature->model];
    CreatureControl* cctrl = hand_control_of(creature);
    creature_change_anger(creature, stats.slap_anger, ANGER_ANNOYANCE);
    // A divisor of 0 means that a slap does not hurt this kind. Otherwise a health of 1000 with a
    // divisor of 20 loses 50, while a health of 15 gives 0 and no damage call.
    if (stats.slap_damage_divisor != 0) {
        const s32 damage = s32(cctrl->max_health) / stats.slap_damage_divisor;
        // The hit flash comes with the damage module; the health is what rules read.
        if (damage > 0) apply_damage_to_thing(creature, damage, player->player_number);
    }
    // Read before the counter is restarted. Further slaps during that time only renew the
    // duration; the speed is worked out once, after the counter is set, so that it can take the
    // slap into account.
    const bool was_unslapped = cctrl->slap_turns == 0;
    cctrl->slap_turns = game.slap_duration;
    if (was_unslapped) cctrl->move_speed = get_creature_speed(creature);
    // A second slap must not save again: the saved state would become CrSt_SLAPPED itself and
    // process_slapped would never find the way back to what the creature was doing.
    if (creature->active_state != CrSt_SLAPPED) {
        creature_clear_instance(creature);
        cctrl->saved_state = creature->active_state;
        cctrl->saved_continue_state = creature->continue_state;
        // Being woken adds its own anger to that of the slap, once only, as a creature already
        // reeling no longer counts as sleeping.
        if (creature->active_state == CrSt_SLEEPING)
            creature_change_anger(creature, stats.sleep_slap_anger, ANGER_ANNOYANCE);
        external_set_creature_state(creature, CrSt_SLAPPED);
    }
    cctrl->hit_reaction_turns = 6;
    // Restarted by every slap, so repeated slaps hold the creature in place. process_slapped
    // counts it down and resumes the old state on its 18th call.
    cctrl->slap_pause = 18;
    creature_play_sound(creature, kHandSoundHurt, 3, 0);
}

s16 process_slapped(Thing* creature) {
    CreatureControl* cctrl = hand_control_of(creature);
    // The test against 0 keeps an expired counter from wrapping round. 0 is returned while the
    // pause lasts.
    if (cctrl->slap_pause > 0) --cctrl->slap_pause;
    if (cctrl->slap_pause != 0) return 0;
    creature_resume_state(creature, cctrl->saved_state, cctrl->saved_continue_state);
    return 1;
}

// ---- Possession ----------------------------------------------------------------------------

int possess_thing(Player* player, Thing* thing) {
    // Only the player's own things can be entered; this check comes before any change.
    if (thing->owner != player->player_number) return 0;
    if (thing->thing_class == TCls_Object) {
        // A chicken cannot be steered, so it is only ridden, with the camera raised a little above
        // it.
        if (thing->model != ObM_CHICKEN || !ride_as_passenger(player, thing)) return 0;
        Camera* camera = hand_camera_of(player);
        camera->position.z =
            static_cast<u16>(std::min<s32>(camera->position.z + game.passenger_camera_raise, 0xFFFF));
        return 1;
    }
    if (!hand_is_creature(thing) && thing->thing_class != TCls_DeadCreature) return 0;
    // Clears an old walking target so that the creature does not head for it once the player
    // steers.
    if (hand_is_creature(thing)) hand_control_of(thing)->move_target = MapPosition{0, 0, 0};
    if (hand_player_is_local(player)) close_all_ingame_menus();
    // Must precede creature_set_start_state below, which relies on the creature being marked as
    // controlled.
    hand_take_view_of(player, thing, 2);
    if (hand_is_creature(thing)) {
        CreatureControl* cctrl = hand_control_of(thing);
        // The start state of a directly controlled creature is 122.
        creature_set_start_state(thing);
        cctrl->move_speed = get_creature_speed(thing);
        // In its owner's barracks its room mates form a party led by it; it leads the party
        // it is in.
        const Room* room = get_room_thing_is_in(thing);
        // The party is formed before the leadership test that follows, so that test sees the group
        // as it stands afterwards.
        if (room != nullptr && room->kind == RoK_BARRACKS && room->owner == thing->owner)
            creature_form_barracks_party(thing);
        if (thing->in_use_flags & TF_IN_GROUP) creature_make_group_leader(thing);
    }
    // A light the thing already has is kept. When none can be had the error is only reported and
    // possession goes on without it.
    if (thing->light_number == 0) {
        const LightDesc desc = light_desc_make(kHandLightSize, kHandLightIntensity, 0, thing->position, true);
        thing->light_number = light_create(&desc);
        if (thing->light_number == 0) report_error("hand", __LINE__, "Cannot allocate light to new hero");
    }
    // The lens affects this machine's screen, so it is set only for the local player.
    if (hand_player_is_local(player) && hand_is_creature(thing) && thing->model < CREATURE_KINDS_COUNT) {
        eyelens_set_lens(game.creature_stats[thing->model].eye_lens);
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
    // Only the view is taken, in mode 3: state, speed, party and light are untouched and the
    // creature goes on acting by itself.
    hand_take_view_of(player, thing, 3);
    return 1;
}

Thing* create_controlled_creature(Player* player, s32 kind, const MapPosition* pos) {
    Thing* creature = thing_new_creature(pos, kind, player->player_number);
    if (!creature) return nullptr;
    CreatureControl* cctrl = hand_control_of(creature);
    // Takes the new creature out of the dungeon's counts again, so that it does not use up a place
    // there. The flag prevents a second subtraction and tells end_possession to delete the
    // creature instead of setting it free.
    if (!(cctrl->control_flags2 & CCF2_NOT_COUNTED) && creature->owner >= 0 &&
        creature->owner < DUNGEONS_COUNT) {
        Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
        if (dungeon->creature_count > 0) --dungeon->creature_count;
        if (creature->model < CREATURE_KINDS_COUNT && dungeon->creature_kind_count[creature->model] > 0)
            --dungeon->creature_kind_count[creature->model];
        cctrl->control_flags2 |= CCF2_NOT_COUNTED;
    }
    // The creature was created for this player, so the ownership test in possess_thing is met.
    possess_thing(player, creature);
    return creature;
}

// Gives back the view first and then returns the creature to its own life. When the thing is not
// the one the player controls, only the player's side is reset and the thing is left alone.
void end_possession(Player* player, Thing* thing) {
    if (!thing || thing->index == 0 || player->controlled_thing != thing->index) {
        player->player_instance_id = 0;
        hand_give_view_back(player, nullptr);
        return;
    }
    hand_give_view_back(player, thing);
    if (hand_is_creature(thing)) {
        CreatureControl* cctrl = hand_control_of(thing);
        // Has to follow hand_give_view_back: only with the controlled mark gone does the creature
        // get its ordinary start state.
        creature_set_start_state(thing);
        cctrl->move_speed = get_creature_speed(thing);
        if (cctrl->control_flags2 & CCF2_NOT_COUNTED) {
            thing_delete(thing, 0);
            // The thing has been deleted, so nothing below may touch it any more.
            return;
        }
        // Its followers leave it: the group goes with the possession (nothing without one).
        disband_group(thing);
    }
    if (thing->light_number != 0) {
        // The number is zeroed along with the light, or a later possession would take the thing to
        // be lit already.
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
    // Nothing else to undo, as ride_as_passenger changed only the view.
    hand_give_view_back(player, thing);
}

int select_thing_for_information(Player* player, Thing* thing) {
    if (!hand_is_creature(thing)) {
        report_error("hand", __LINE__, "Cannot select thing for information");
        return 0;
    }
    // Uses the same fields as possession but leaves the view mode and the thing's flags alone, so
    // the creature is observed and not controlled.
    player->controlled_thing = thing->index;
    player->controlled_creation_turn = thing->creation_turn;
    return 1;
}

void clear_eye_lens_for_owner(Thing* thing) {
    // The lens belongs to the local screen; the death of another player's creature must not clear
    // it.
    if (thing->owner != player_get(my_player_number)->player_number) return;
    eyelens_set_lens(0);
}

void end_possession_at_death(Thing* creature) {
    // Tested before the owner is used as a player index, as creatures without a real player reach
    // this too.
    if (creature->owner < 0 || creature->owner >= PLAYERS_COUNT) return;
    Player* owner = player_get(static_cast<u32>(creature->owner));
    end_possession(owner, creature);
    // Also drops a target still pending, so that an instance under way does not go on to a dead
    // creature.
    owner->instance_target = 0;
    owner->instance_target_turn = 0;
    if (hand_player_is_local(owner)) {
        clear_eye_lens_for_owner(creature);
        hand_camera_of(owner)->zoom = owner->saved_zoom;
        close_possession_panels();
        open_side_panel();
    }
    // Done for every owner, not just the local one. A light number of 0 means that there is none
    // to turn on.
    if (const u16 light = player_hand_light(owner)) light_turn_on(light);
}

bool creature_is_possessed_by_owner(const Thing* creature) {
    if (creature->owner < 0 || creature->owner >= PLAYERS_COUNT || creature->owner == game.neutral_player_number)
        return false;
    const Player* owner = player_get(static_cast<u32>(creature->owner));
    // View mode 2 is the one possess_thing sets, so riding as a passenger (mode 3) does not count.
    if (owner->view_mode != 2) return false;
    // During the two transitions the creature is named by instance_target, so that field is
    // compared there; in the settled cases it is controlled_thing. Any other instance answers
    // false.
    switch (owner->player_instance_id) {
        case PlInst_NONE:
        case PlInst_SETTLE_INTO_CREATURE: return owner->controlled_thing == creature->index;
        case PlInst_POSSESS_CREATURE:
        case PlInst_LEAVE_RIDDEN_CREATURE: return owner->instance_target == creature->index;
        default: return false;
    }
}
