/*
 * Advances the world by one turn and walks the class lists that update its things.
 * game_turn_update runs the steps in a fixed order: light map, packet exchange, things, rooms,
 * dungeons, rules, players, then local sounds and cameras. The pause flag is read again after the
 * exchange, and a pause skips most of the middle while cameras, chat expiry and sound upkeep go
 * on. Phase counters kept between turns limit the search for nearby sound sources to one call in
 * four. GameTurn moves on only near the end, so the steps after it see the new number.
 */
#include "game/core/update.h"

#include "game/computer/compturn.h"
#include "game/core/game.h"
#include "game/core/packet.h"
#include "game/core/packet_services.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/turn_watch.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/research.h"
#include "game/creatures/workshop.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/specials.h"
#include "game/interface/creature_sounds.h"
#include "game/interface/frontend.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/render/camera.h"
#include "game/render/draw.h"
#include "library/general/palette.h"
#include "library/sound/sound.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Runs from 0 to 7. texture_animation_step advances it before use, so the first step after a reset
// shows frame 1.
u32 texture_anim_phase = 0;
u32 object_sound_phase = 0;
u32 footstep_phase = 0;
u16 footstep_creatures[3] = {};
u8 lights_follow_things = 0;

// Phase 0 makes the next sound steps search for their things afresh, so no thing number from an
// earlier level is used.
void turn_update_reset() {
    texture_anim_phase = 0;
    object_sound_phase = 0;
    footstep_phase = 0;
    std::fill(std::begin(footstep_creatures), std::end(footstep_creatures), u16{0});
    lights_follow_things = 0;
}

namespace {

constexpr u32 LIST_GUARD = THINGS_COUNT + 1; // no class list holds more things than this

// The result can be null, and the callers here test it before they read a position.
Camera* local_camera() {
    return player_current_camera(player_get(my_player_number));
}

// The nearest candidates go to the front of a list of three, the others moving back.
struct NearestThree {
    // 0 marks an empty slot: the list walks stop at number 0, so no listed thing has it.
    u16 things[3] = {};
    s32 nearest;
    explicit NearestThree(s32 limit) : nearest(limit) {}
    // An offer enters only when it is strictly nearer than the front one. With a limit of 1280,
    // distances 500, 300 and 400 leave 300 and 500 in the list, and 400 is turned away.
    void offer(u16 thing, s32 distance) {
        if (distance >= nearest) return;
        nearest = distance;
        things[2] = things[1];
        things[1] = things[0];
        things[0] = thing;
    }
};

// Step 1: the light map around the local camera.
void light_map_refresh() {
    const Player* local = player_get(my_player_number);
    // These view kinds set a fixed half size of 30 subtiles; the others keep the size already in
    // the game record.
    if (local->view_kind == 1 || local->view_kind == 2 || local->view_kind == 5) {
        game.light_map_half_width = 30;
        game.light_map_half_height = 30;
    }
    const Camera* camera = local_camera();
    if (!camera) return;
    const s32 cx = camera->position.x / 256, cy = camera->position.y / 256;
    const u32 half_width = game.light_map_half_width, half_height = game.light_map_half_height;
    // The sizes are capped while still unsigned, so a huge value can't turn negative in the cast
    // and flip the area.
    const s32 hw = static_cast<s32>(std::min<u32>(half_width, 255));
    const s32 hh = static_cast<s32>(std::min<u32>(half_height, 255));
    // The area is cut at the map's edges: a camera at subtile 10 with a half width of 30 covers 0
    // to 40.
    light_map_update_area(std::max(0, cx - hw), std::max(0, cy - hh), std::min(255, cx + hw),
                          std::min(255, cy + hh));
}

// Step 8: the animated textures.
void texture_animation_step() {
    texture_anim_phase = (texture_anim_phase + 1) % 8;
    // The 48 animated textures own the pointer slots 544 to 591. Each turn of the phase points
    // them at another block, so whatever draws through these slots needs no knowledge of the
    // animation.
    for (u32 k = 0; k < 48; ++k) {
        const u16 block = game.texture_anim_frames[k][texture_anim_phase];
        // A frame number past the last block gives a null pointer instead of a read beyond the
        // table.
        texture_block_pointers[544 + k] = block < kTextureBlocks ? texture_block_pointers[block] : nullptr;
    }
}

// Step 19: wander points, the sight mask and the end-of-level message.
void players_end_of_turn_step() {
    const bool network = (game.game_flags & GNF_NETWORK) != 0;
    for (u32 n = 0; n < PLAYERS_COUNT; ++n) {
        Player* p = player_get(n);
        if (!player_is_active(p)) continue;
        update_wander_points(&p->wander_explored);
        update_wander_points(&p->wander_unexplored);
        power_sight_update_mask(static_cast<s32>(n));
        // In a network game a decided player's message is set for the next turn. The test for 0
        // keeps the date from being pushed on again each turn, which would stop the message from
        // ever falling due.
        if (network && p->end_message_turn == 0 && p->victory_state != VICTORY_PLAYING)
            p->end_message_turn = game.GameTurn + 1;
        if (p->end_message_turn != game.GameTurn) continue;
        // -1 stands for no message, since 0 is a real text number, the one for a win.
        s32 text = -1;
        if (p->victory_state == VICTORY_WON) text = 0;
        if (p->victory_state == VICTORY_LOST) text = 335;
        if (text < 0) continue;
        // The text is the local screen's; the event is made on every machine alike.
        if (n == my_player_number) set_objective_text(game_texts[text] ? game_texts[text] : "");
        add_objective_event(p->player_number, 0, 0);
    }
}

// Step 21: ambient sounds of the nearest objects that have one.
void ambient_object_sounds() {
    const Player* local = player_get(my_player_number);
    // Leaving here also holds the phase still, so the four-call rhythm resumes where it stopped
    // when the view comes back.
    if (local->view_kind != 1) return;
    const Camera* camera = local_camera();
    if (object_sound_phase == 0 && camera) {
        // Only things nearer than 1280 units, five subtiles of 256, can enter.
        NearestThree list(1280);
        s32 n = game.thing_class_lists[TngList_Objects].first;
        for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
            Thing* t = thing_get(static_cast<u32>(n));
            n = t->next_of_class;
            if (t->model >= OBJECT_MODELS_COUNT || !object_model_info[t->model].crackles) continue;
            list.offer(t->index, get_chessboard_distance(&t->position, &camera->position));
        }
        for (u16 number : list.things) {
            if (number == 0) continue;
            Thing* t = thing_get(number);
            // A sample that still plays is left alone; starting it at each search would cut it
            // short or double it.
            if (t->sound_emitter != 0 && emitter_sample_playing(t->sound_emitter, 78, 0)) continue;
            sound_on_thing(t, 78, 100, -1, 3, 1, 2, 256);
        }
    }
    object_sound_phase = (object_sound_phase + 1) % 4;
}

// Step 22: footsteps of the nearest moving creatures.
void footstep_sounds() {
    const Camera* camera = local_camera();
    // Phase 0 chooses the creatures anew. The next three calls reuse the choice, so the full list
    // is walked once in four turns.
    if (footstep_phase == 0) {
        std::fill(std::begin(footstep_creatures), std::end(footstep_creatures), u16{0});
        NearestThree list(5120);
        s32 n = game.thing_class_lists[TngList_Creatures].first;
        for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
            Thing* t = thing_get(static_cast<u32>(n));
            n = t->next_of_class;
            // The mark is taken off each creature walked, so that after the second loop only the
            // chosen ones carry it.
            t->motion_flags = static_cast<u8>(t->motion_flags & ~0x20);
            if (!camera || (t->in_use_flags & TF_IN_HAND) || (t->motion_flags & 0x02)) continue;
            if (creature_first_sample(t->model) == 0) continue;
            // A walker must have speed and stand on the floor. A flying creature passes the next
            // test even at rest.
            const bool walked =
                creature_control_get(t->control_number)->walk_speed != 0 && t->position.z <= t->floor_height;
            if (!walked && !(t->movement_flags & TMV_FLYING)) continue;
            list.offer(t->index, get_chessboard_distance(&t->position, &camera->position));
        }
        std::copy(std::begin(list.things), std::end(list.things), footstep_creatures);
    }
    for (u16 number : footstep_creatures) {
        Thing* t = thing_get(number);
        // The choice can be three turns old, so a creature may have gone or its slot may hold
        // another class by now.
        if (number == 0 || !(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature) continue;
        t->motion_flags = static_cast<u8>(t->motion_flags | 0x20);
        creature_footstep_sounds(t);
    }
    // This needs the fresh marks set above: a model 19 creature that was not chosen has its sample
    // 25 stopped.
    if (footstep_phase == 0) {
        s32 n = game.thing_class_lists[TngList_Creatures].first;
        for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
            Thing* t = thing_get(static_cast<u32>(n));
            n = t->next_of_class;
            if (t->model != 19 || (t->motion_flags & 0x20) || t->sound_emitter == 0) continue;
            if (emitter_sample_playing(t->sound_emitter, 25, 0)) emitter_stop_sample(t->sound_emitter, 25, 0);
        }
    }
    footstep_phase = (footstep_phase + 1) % 4;
}

// Step 24: the armageddon timer.
void armageddon_step() {
    if (game.armageddon_start_turn == 0) return;
    // The turn on which the countdown ends. With a start at 1000 and a countdown of 500, turns up
    // to 1499 can still call it off, turn 1500 reveals the map, and from 1501 on players without
    // creatures lose.
    const u32 e = game.armageddon_start_turn + game.armageddon_countdown;
    if (e > game.GameTurn) {
        const Player* caster = player_get(game.armageddon_caster);
        const Dungeon* dungeon = dungeon_get(caster->player_number);
        const Thing* heart = thing_get(dungeon->heart_thing);
        // Setting the start turn to 0 cancels the whole thing, as the first test of this function
        // then returns.
        if (caster->victory_state == VICTORY_LOST || dungeon->heart_thing == 0 || heart->active_state == 3)
            game.armageddon_start_turn = 0;
    } else if (e == game.GameTurn) {
        for (u32 n = 0; n < PLAYERS_COUNT; ++n)
            if (player_is_active(player_get(n))) reveal_map_to_player(static_cast<s32>(n));
    } else {
        for (u32 n = 0; n < PLAYERS_COUNT; ++n) {
            Player* p = player_get(n);
            if (!player_is_active(p) || p->victory_state != VICTORY_PLAYING) continue;
            Dungeon* dungeon = dungeon_get(p->player_number);
            // Only an empty creature list costs a player the game here; the check is repeated each
            // turn until that happens.
            if (dungeon->creature_list != 0) continue;
            events_delete_of_player(static_cast<s32>(n));
            set_player_lost(p);
            if (p->player_number == player_get(my_player_number)->player_number && game_palette)
                ZtPaletteSet(game_palette);
            if (dungeon->heart_thing != 0) thing_get(dungeon->heart_thing)->health = -1;
        }
    }
}

// Step 27: the cameras of the present players.
void cameras_step() {
    for (u32 n = 0; n < PLAYERS_COUNT; ++n) {
        Player* p = player_get(n);
        if (!player_is_present(p)) continue;
        Dungeon* dungeon = dungeon_get(p->player_number);
        Camera* camera = player_current_camera(p);
        if (camera) {
            camera_turn_update(camera, dungeon);
            switch (camera->kind) {
                case CAMERA_KIND_CREATURE: first_person_camera_update(p); break;
                case CAMERA_KIND_DUNGEON:
                    // The dungeon and quarter-turn cameras keep the same x and y, so a switch
                    // between the two views stays at the same place.
                    p->cameras[CAMERA_SLOT_QUARTER_TURN].position.x = camera->position.x;
                    p->cameras[CAMERA_SLOT_QUARTER_TURN].position.y = camera->position.y;
                    break;
                case CAMERA_KIND_QUARTER_TURN:
                    p->cameras[CAMERA_SLOT_DUNGEON].position.x = camera->position.x;
                    p->cameras[CAMERA_SLOT_DUNGEON].position.y = camera->position.y;
                    break;
                default: break;
            }
        }
        if (dungeon->camera_shake_turns != 0) --dungeon->camera_shake_turns;
        if (dungeon->camera_recoil > 0) dungeon->camera_recoil -= 32;
    }
}

// Step 28's sound part: CD track and the listener at the local camera.
void local_sound_step() {
    announce_queue_update();
    // The announcement queue above is served even with sound disabled; only the music and the
    // listener are skipped.
    if (sound_disabled) return;
    if (game.level_music_track != 0) redbook_play_track(game.level_music_track);
    const Camera* camera = local_camera();
    if (!camera) return;
    listener_set_position(camera->position.x, camera->position.y, camera->position.z);
    listener_set_angles(camera->yaw, camera->pitch, camera->roll);
}

// Step 31: the rare announcement.
void rare_announcement_step() {
    if (game.GameTurn == 0 || game.GameTurn % 20000 != 0) return;
    // Reached once in 20000 turns, and then one chance in 2000 lets the announcement through.
    if (game_random(2000) != 0) return;
    // The numbers run from 91 to 100. As 98 is swapped for 94, 94 comes up twice as often as the
    // others.
    s32 announcement = 91 + static_cast<s32>(local_random(10));
    if (announcement == 98) announcement = 94;
    announce_play(announcement, 0, 1);
}

// Coordinates are stored in 16 bits, so results are held to 0 to 65535 before the cast; otherwise
// a step over the map's edge would wrap to the far side.
s32 clamp_map(s32 v) {
    return std::clamp(v, 0, 65535);
}

} // namespace

// Works on half the remaining turns, so two neighbouring turns give the same answer. 200 and 201
// both halve to 100 and play. 620 halves to 310 and is silent, while 1000 halves to 500 and plays
// as a multiple of 250.
bool bonus_countdown_sounds(s32 r) {
    if (r == 0) return true;
    if (r < 0) return false;
    const s32 h = r / 2;
    return (h <= 100 && h % 10 == 0) || (h <= 300 && h % 50 == 0) || h % 250 == 0;
}

s32 subtile_ceiling_height(s32 stl_x, s32 stl_y) {
    stl_x = std::clamp(stl_x, 0, MAP_SUBTILES - 1);
    stl_y = std::clamp(stl_y, 0, MAP_SUBTILES - 1);
    // Bits 24 to 27 hold the height in cubes, so a value of 5 gives 1280.
    return static_cast<s32>((game.map_elements[stl_y * MAP_SUBTILES + stl_x].data >> 24) & 0x0F) * 256;
}

// Follows a creature with the eye behind its facing, an object of model 10 from a fixed height,
// and other things with a smoothed height. The x, y, yaw and pitch are taken over at once; the
// smoothing concerns z only.
void first_person_camera_update(Player* player) {
    Camera* camera = player_current_camera(player);
    Thing* t = thing_get(player->controlled_thing);
    if (!camera) return;
    if (thing_is_invalid(t)) {
        // Instance 11 is the one case in which a missing thing raises no report. The camera stays
        // where it was either way.
        if (player->player_instance_id != 11)
            report_error("update", 2200, "Cannot go first person without controlling creature");
        return;
    }
    if (t->thing_class == TCls_Creature) {
        CreatureControl* s = creature_control_get(t->control_number);
        const s32 sign = creature_view_bob_sign(t);
        // The bob is 16 up or down by the sign of the step, and 0 for a creature at rest or off
        // the floor.
        s->view_bob =
            static_cast<s8>((s->speed_this_turn != 0 && t->position.z <= t->floor_height) ? sign * 16 : 0);
        // The factor of -90 sets the eye 90 units behind the creature. At facing 0, where forward
        // is toward lower y, dx is 0 and dy is 90.
        const s32 dx = (angle_sine(t->facing) * -90) >> 16;
        const s32 dy = -((angle_cosine(t->facing) * -90) >> 8) >> 8;
        camera->position.x = static_cast<u16>(clamp_map(t->position.x + dx));
        camera->position.y = static_cast<u16>(clamp_map(t->position.y + dy));
        const s32 eye = creature_stat_u16(t->model, CREATURE_STATS_EYE_HEIGHT);
        camera->yaw = t->facing;
        camera->pitch = t->pitch;
        if (t->movement_flags & TMV_FLYING) {
            camera->position.z = static_cast<u16>(clamp_map(t->position.z + eye));
            camera->roll = s->view_roll;
        } else {
            camera->roll = 0;
            const s32 target = t->position.z + s->view_bob + eye;
            const s32 z = camera->position.z;
            // A walker's camera closes half the gap per call, which softens steps: from 500 toward
            // 600 it goes to 550, then 575. A flyer's height above is taken directly.
            camera->position.z = static_cast<u16>(clamp_map(z + (target - z) / 2));
        }
        const s32 sx = t->position.x >> 8, sy = t->position.y >> 8;
        // The mean of four neighbouring subtiles avoids a jump in the limit at a single low one.
        // The eye then stays at least 64 units under that mean, unless the clamp at 0 applies.
        const s32 ceiling = (subtile_ceiling_height(sx, sy) + subtile_ceiling_height(sx + 1, sy) +
                             subtile_ceiling_height(sx, sy + 1) + subtile_ceiling_height(sx + 1, sy + 1)) /
                            4;
        if (camera->position.z > ceiling - 64) camera->position.z = static_cast<u16>(clamp_map(ceiling - 64));
        return;
    }
    camera->position.x = t->position.x;
    camera->position.y = t->position.y;
    camera->yaw = t->facing;
    camera->pitch = t->pitch;
    camera->roll = 0;
    if (t->thing_class == TCls_Object && t->model == 10) {
        camera->position.z = static_cast<u16>(clamp_map(t->position.z + 240));
        const s32 v = t->class_data[3];
        // The camera has already taken the pitch, so this new one shows at the next call. It dips
        // and comes back: values 1, 3 and 4 give 1932, 1700 and 1816, and 0 gives level.
        t->pitch = static_cast<u16>(v == 0 ? 0 : v <= 3 ? 2048 - 116 * v : 1700 + 116 * (v - 3));
        return;
    }
    // Three cases around a target 64 above the thing. For a thing at 1000 the target is 1064: a
    // camera at 1200 sinks by half the gap to 1132, one at 1040 is close enough to snap to 1064,
    // and one at 900 rises to 982.
    const s32 target = t->position.z + 64, z = camera->position.z;
    if (z > target)
        camera->position.z = static_cast<u16>(clamp_map(z - (z - target) / 2));
    else if (z >= t->position.z + 32)
        camera->position.z = static_cast<u16>(clamp_map(target));
    else
        camera->position.z = static_cast<u16>(clamp_map(z + (target - z) / 2));
}

namespace {

// Updates one thing of a class list as the thing pass does: a held thing only animates.
void pass_update(Thing* t) {
    if (t->in_use_flags & TF_IN_HAND)
        thing_update_animation(t);
    else
        update_thing(t);
}

// Walks a class list, updating each thing; with a checksum, adds each thing's checksum.
void pass_list(u32 list_index, u32* checksum, bool skip_grouped) {
    s32 n = game.thing_class_lists[list_index].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        // The next number is read before the update, because the update may delete this thing and
        // its link with it.
        n = t->next_of_class;
        // A grouped creature is left to update_grouped_creatures, but its checksum still goes in
        // here, with the state from before its own update.
        if (!(skip_grouped && (t->in_use_flags & TF_IN_GROUP))) pass_update(t);
        // Tested after the update, so a thing deleted by it adds nothing.
        if (checksum && (t->in_use_flags & TF_IN_USE)) *checksum += static_cast<u32>(thing_checksum(t));
    }
}

} // namespace

// A second walk, so that grouped creatures move after the ungrouped ones of the same turn.
void update_grouped_creatures() {
    s32 n = game.thing_class_lists[TngList_Creatures].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        // Index 0 means the walk has landed on a deleted thing, whose link can't be followed; the
        // rest of the list waits for the next turn.
        if (t->index == 0) {
            report_error("update", 596, "Some THING has been deleted during the processing of another thing");
            return;
        }
        n = t->next_of_class;
        if (t->in_use_flags & TF_IN_GROUP) pass_update(t);
    }
}

void ambient_sound_update(Thing* t) {
    if (t->sound_emitter == 0) return;
    // An emitter with nothing left to play is given back, and the number is cleared so that it
    // isn't used again.
    if (emitter_is_idle(t->sound_emitter)) {
        emitter_release(t->sound_emitter);
        t->sound_emitter = 0;
    } else {
        emitter_move(t->sound_emitter, &t->position);
    }
}

void update_things() {
    // Copied once here, so update_thing sees one setting for the whole pass.
    lights_follow_things = game.dynamic_lights_enabled;
    u32 sum = 0;
    turn_stage_mark(TST_CREATURES);
    pass_list(TngList_Creatures, &sum, true);
    update_grouped_creatures();
    turn_stage_mark(TST_TRAPS);
    pass_list(TngList_Traps, &sum, false);
    turn_stage_mark(TST_SHOTS);
    pass_list(TngList_Shots, &sum, false);
    turn_stage_mark(TST_OBJECTS);
    pass_list(TngList_Objects, &sum, false);
    turn_stage_mark(TST_EFFECTS);
    pass_list(TngList_Effects, &sum, false);
    // Effect elements are updated but kept out of the checksum.
    pass_list(TngList_EffectElems, nullptr, false);
    turn_stage_mark(TST_BODIES);
    pass_list(TngList_DeadCreatrs, &sum, false);
    turn_stage_mark(TST_EFFECTS);
    pass_list(TngList_EffectGens, &sum, false);
    turn_stage_mark(TST_DOORS);
    pass_list(TngList_Doors, &sum, false);
    turn_stage_mark(TST_OTHER_THINGS);
    // Ambient sounds and cave-ins have no routine in the class table, so they are walked here with
    // their own functions. They add nothing to the checksum.
    s32 n = game.thing_class_lists[TngList_AmbientSnds].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        n = t->next_of_class;
        ambient_sound_update(t);
    }
    n = game.thing_class_lists[TngList_CaveIns].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < LIST_GUARD; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        n = t->next_of_class;
        cave_in_update(t);
    }
    for (const Player& p : game.players) {
        if (!player_is_present(&p)) continue;
        const Camera* camera = player_current_camera(const_cast<Player*>(&p));
        // The height is sign-extended before it is added, so a stored 65535 counts as -1. The sum
        // simply wraps in 32 bits.
        if (camera)
            sum += u32{camera->position.x} + u32{camera->position.y} +
                   static_cast<u32>(static_cast<s32>(static_cast<s16>(camera->position.z)));
        sum += static_cast<u32>(p.player_instance_turns_left) + p.player_instance_id;
    }
    local_packet()->checksum = packet_checksum_byte(sum);
}

void game_turn_update() {
    const bool paused_at_start = (game.operation_flags & GOF_PAUSED) != 0;
    turn_stage_mark(TST_LIGHTS);
    if (!paused_at_start) light_map_refresh();
    turn_stage_mark(TST_EXCHANGE);
    netsync_turn();
    // Leaving the level ends the turn at once, without raising GameTurn; the mark closes the
    // watcher's last stage.
    if (quit_level) {
        turn_stage_mark(TST_OUTSIDE);
        return;
    }
    // Read again because the exchange may have paused or resumed the game. The light map above
    // went by the old value.
    const bool paused = (game.operation_flags & GOF_PAUSED) != 0;
    Player* local = player_get(my_player_number);
    if (!paused) {
        // Undoes the palette a shot lent the local player in the last thing pass. It must come
        // before update_things, where a shot that still flies asks for it again.
        if (local->additional_flags & PLAF_PALETTE_CHANGE) {
            player_set_palette(local, PLAYER_PALETTE_MAIN);
            local->additional_flags = static_cast<u8>(local->additional_flags & ~PLAF_PALETTE_CHANGE);
        }
        // The tallies start from zero here because each creature adds itself during update_things.
        // Clearing them later would wipe this turn's counts.
        for (u32 n = 0; n <= game.hero_player_number && n < DUNGEONS_COUNT; ++n) {
            Dungeon* d = dungeon_get(n);
            std::memset(d->creature_job_tallies, 0, sizeof d->creature_job_tallies);
            std::memset(d->creature_pickable_tallies, 0, sizeof d->creature_pickable_tallies);
            std::memset(d->creature_angry_tallies, 0, sizeof d->creature_angry_tallies);
        }
        // Stays 1 only when no kind from 1 up has creatures left in the pool; kind 0 is not looked
        // at.
        game.creature_pool_empty = 1;
        for (u32 k = 1; k < CREATURE_KINDS_COUNT; ++k)
            if (game.creature_pool[k] != 0) game.creature_pool_empty = 0;
        // Only odd turns advance the textures, so their eight frames take 16 turns.
        if (game.GameTurn & 1) texture_animation_step();
        update_things();
        turn_stage_mark(TST_ROOMS);
        rooms_update();
        turn_stage_mark(TST_DUNGEONS);
        dungeons_update();
        turn_stage_mark(TST_RULES);
        for (u32 n = 0; n < PLAYERS_COUNT; ++n)
            if (player_is_active(player_get(n))) process_player_research(static_cast<s32>(n));
        for (u32 n = 0; n < PLAYERS_COUNT; ++n)
            if (player_is_active(player_get(n))) process_player_manufacturing(static_cast<s32>(n));
        events_update_lifetime();
        events_update_positions();
        script_process_turn();
        turn_stage_mark(TST_COMPUTER);
        if (game.option_flags & GOPT_COMPUTER_PLAYERS) computer_players_process();
        turn_stage_mark(TST_PLAYERS);
        for (u32 n = 0; n < PLAYERS_COUNT; ++n)
            if (player_get(n)->player_flags & PLF_IN_USE) process_player_instance(player_get(n));
        // In work state 15 the camera is carried along with the controlled thing in x and y; its
        // height is untouched.
        for (u32 n = 0; n < PLAYERS_COUNT; ++n) {
            Player* p = player_get(n);
            if (!player_is_present(p) || p->work_state != 15) continue;
            Camera* camera = player_current_camera(p);
            const Thing* t = thing_get(p->controlled_thing);
            if (camera) {
                camera->position.x = t->position.x;
                camera->position.y = t->position.y;
            }
        }
        players_end_of_turn_step();
        action_points_update();
        turn_stage_mark(TST_LOCAL);
        ambient_object_sounds();
        footstep_sounds();
        player_palette_flash_update(local);
        turn_stage_mark(TST_RULES);
        armageddon_step();
    }
    turn_stage_mark(TST_RULES);
    chat_messages_expire();
    turn_stage_mark(TST_LOCAL);
    cameras_step();
    if (!paused) {
        local_sound_step();
        // The things, rules and cameras above worked with the old number. The bonus countdown and
        // the rare announcement below use the new one.
        ++game.GameTurn;
    }
    update_room_ambient_sound();
    sound3d_update();
    if (!paused) {
        if (is_bonus_level(game.level_number) &&
            bonus_countdown_sounds(static_cast<s32>(game.bonus_level_end_turn - game.GameTurn)))
            play_non3d_sample(89);
        rare_announcement_step();
    }
    // Cleared after the creatures have copied it into their route_replan during the thing pass.
    game.nav_map_changed = 0;
    turn_stage_mark(TST_OUTSIDE);
}
