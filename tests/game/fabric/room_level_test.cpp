// Rooms on the built-in level 1 started as the game starts it: the level's heart and
// portal are rooms from the first turn; building a treasure room and a lair through the
// packet actions adds rooms that the dungeon counts; selling the middle slab of the
// treasure room splits it in two; and creatures sent to the rooms walk into them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "game/core/ceiling.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/room.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"

namespace {

namespace fs = std::filesystem;

template <class T> T lv(T v) {
    return v;
}

class RoomLevelOne : public level_start::LevelOneTest {
  protected:
    RoomLevelOne() : LevelOneTest("rooms") {}
    // One turn of the game with the local pointer on the slab's centre and the flags.
    static void turn_at(s32 sx, s32 sy, u16 flags) {
        Packet* packet = local_packet();
        packet->pos_x = static_cast<u16>(sx * 768 + 384);
        packet->pos_y = static_cast<u16>(sy * 768 + 384);
        packet->control_flags = static_cast<u16>(flags | PCF_ON_MAP);
        game_turn_update();
    }
    static void press_on(s32 sx, s32 sy, u8 work_state, u8 parameter) {
        Player* p = player_get(0);
        p->work_state = work_state;
        player_set_work_parameter(p, work_state, parameter);
        turn_at(sx, sy, PCF_LEFT_PRESSED);
        turn_at(sx, sy, 0);
    }
    // Walks the creature is sent on end in the room in the arrival state; false when the
    // turns run out first.
    static bool walks_into(Thing* creature, const Room* room, u8 arrival_state, u32 turns) {
        for (u32 t = 0; t < turns; ++t) {
            game_turn_update();
            const Room* in = get_room_thing_is_in(creature);
            if (creature->active_state == arrival_state && in == room) return true;
        }
        return false;
    }
};

} // namespace

TEST_F(RoomLevelOne, TheLevelsRoomsExistFromTheStart) {
    Room* heart = get_first_room_of_kind(0, RoK_DUNGEON_HEART);
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(lv(heart->slab_count), 9);
    EXPECT_EQ(lv(heart->owner), 0);
    EXPECT_EQ(lv(get_room_at_subtile(heart->centre_x, heart->centre_y)), heart);
    ASSERT_EQ(lv(game.entrance_count), 1);
    const Room* portal = room_get(game.first_entrance);
    EXPECT_EQ(lv(portal->kind), RoK_ENTRANCE);
    EXPECT_EQ(lv(portal->owner), lv(game.neutral_player_number));
    EXPECT_EQ(lv(portal->slab_count), 9);
    // The level start gives every room its capacity: a portal one place a slab.
    EXPECT_EQ(lv(portal->total_capacity), 9);
    game_turn_update();
    EXPECT_EQ(lv(game.dungeons[0].room_count), 0); // neither the heart nor the portal counts
}

TEST_F(RoomLevelOne, BuildingSellingAndCreaturesWalkingIn) {
    const Room* heart = get_first_room_of_kind(0, RoK_DUNGEON_HEART);
    ASSERT_NE(heart, nullptr);
    const s32 hx = heart->centre_x / 3, hy = heart->centre_y / 3;
    // The claimed ring round the heart: a treasure room on its north side, a lair on its south.
    for (s32 x = hx - 1; x <= hx + 1; ++x) {
        ASSERT_EQ(lv(slab_map_entry(x, hy - 2)->kind), SlK_CLAIMED) << x;
        ASSERT_EQ(lv(slab_map_entry(x, hy + 2)->kind), SlK_CLAIMED) << x;
    }
    Dungeon* d = &game.dungeons[0];
    const s32 gold_before = d->gold_total;
    for (s32 x = hx - 1; x <= hx + 1; ++x) press_on(x, hy - 2, WS_BUILD_ROOM, RoK_TREASURE);
    for (s32 x = hx - 1; x <= hx; ++x) press_on(x, hy + 2, WS_BUILD_ROOM, RoK_LAIR);
    ASSERT_EQ(lv(d->rooms_of_kind[RoK_TREASURE]), 1);
    ASSERT_EQ(lv(d->rooms_of_kind[RoK_LAIR]), 1);
    Room* treasure = get_first_room_of_kind(0, RoK_TREASURE);
    Room* lair = get_first_room_of_kind(0, RoK_LAIR);
    EXPECT_EQ(lv(treasure->slab_count), 3);
    EXPECT_EQ(lv(lair->slab_count), 2);
    EXPECT_EQ(lv(slab_map_entry(hx, hy - 2)->kind), room_kind_info[RoK_TREASURE].slab_kind);
    EXPECT_GT(lv(treasure->efficiency), 0);
    EXPECT_GT(lv(treasure->total_capacity), 0);
    EXPECT_EQ(lv(d->room_slabs_built), 5);
    EXPECT_EQ(lv(d->room_count), 2);
    EXPECT_EQ(lv(d->gold_total),
              lv(gold_before - 3 * game.room_stats[RoK_TREASURE].cost - 2 * game.room_stats[RoK_LAIR].cost));

    // Selling the middle slab leaves two treasure rooms of one slab each.
    press_on(hx, hy - 2, WS_SELL, 0);
    EXPECT_EQ(lv(d->rooms_of_kind[RoK_TREASURE]), 2);
    EXPECT_EQ(lv(slab_map_entry(hx, hy - 2)->kind), SlK_CLAIMED);
    Room* west = get_room_at_subtile(3 * (hx - 1) + 1, 3 * (hy - 2) + 1);
    Room* east = get_room_at_subtile(3 * (hx + 1) + 1, 3 * (hy - 2) + 1);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_NE(west, east);
    EXPECT_EQ(lv(west->slab_count), 1);
    EXPECT_EQ(lv(east->slab_count), 1);
    EXPECT_EQ(lv(d->room_count), 3);

    // A worker carrying gold walks into the west treasure room.
    Thing* imp = thing_get(d->worker_list);
    ASSERT_EQ(lv(imp->model), CREATURE_MODEL_IMP);
    imp->gold_carried = 0;
    EXPECT_EQ(creature_send_to_room(imp, west), 0) << "no gold in hand";
    imp->gold_carried = 100;
    ASSERT_EQ(creature_send_to_room(imp, west), 1);
    EXPECT_TRUE(walks_into(imp, west, CrSt_DROPPING_GOLD_IN_TREASURY, 600));
    EXPECT_EQ(creature_send_to_room(imp, lair), 0) << "workers have no lair";

    // A creature of the keeper on the heart's floor walks into the lair.
    s32 kind = 0;
    for (const s32 k : {19, 24, 16})
        if (game.creature_stats[k].lair_size > 0) {
            kind = k;
            break;
        }
    ASSERT_NE(kind, 0);
    const MapPosition start{static_cast<u16>((3 * (hx - 1) + 1) * 256 + 128),
                            static_cast<u16>((3 * (hy + 1) + 1) * 256 + 128), 0};
    Thing* sleeper = thing_new_creature(&start, kind, 0);
    ASSERT_NE(sleeper, nullptr);
    sleeper->position.z = static_cast<u16>(get_floor_height_at(&sleeper->position));
    ASSERT_EQ(creature_send_to_room(sleeper, lair), 1);
    EXPECT_EQ(lv(creature_control_get(sleeper->control_number)->target_room), lv(lair->index));
    EXPECT_TRUE(walks_into(sleeper, lair, CrSt_SENT_TO_LAIR_ROOM, 600));
}

TEST_F(RoomLevelOne, WhoMayGoToARoomAndWhatTheyDoThere) {
    const Room* heart = get_first_room_of_kind(0, RoK_DUNGEON_HEART);
    ASSERT_NE(heart, nullptr);
    const s32 hx = heart->centre_x / 3, hy = heart->centre_y / 3;
    Room* torture = nullptr;
    Room* training = nullptr;
    for (s32 x = hx - 1; x <= hx + 1; ++x) {
        torture =
            room_place_slab(0, RoK_TORTURE, static_cast<u16>(3 * x + 1), static_cast<u16>(3 * (hy - 2) + 1));
        training =
            room_place_slab(0, RoK_TRAINING, static_cast<u16>(3 * x + 1), static_cast<u16>(3 * (hy + 2) + 1));
    }
    ASSERT_NE(torture, nullptr);
    ASSERT_NE(training, nullptr);
    ASSERT_GT(lv(torture->total_capacity), lv(torture->used_capacity));
    const MapPosition start{static_cast<u16>((3 * (hx - 1) + 1) * 256 + 128),
                            static_cast<u16>((3 * (hy - 1) + 1) * 256 + 128), 0};
    auto make = [&](s32 kind, s32 owner) {
        Thing* c = thing_new_creature(&start, kind, owner);
        EXPECT_NE(c, nullptr);
        if (c) c->position.z = static_cast<u16>(get_floor_height_at(&c->position));
        return c;
    };
    // The finders test the route: a creature shut in the pocket of earth to the north-east
    // reaches none of the keeper's rooms.
    Thing* probe = make(19, 0);
    EXPECT_EQ(find_nearest_room_for_thing(probe, 0, RoK_TORTURE, 0), torture);
    EXPECT_EQ(find_nearest_room_with_spare_capacity(probe, 0, RoK_TRAINING, 0, 1), training);
    EXPECT_EQ(find_random_room_for_thing(probe, 0, -1, 0) != nullptr, true);
    Thing* shut_in = nullptr;
    for (u16 n = 1; n < THINGS_COUNT && shut_in == nullptr; ++n) {
        Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Creature && t->model == 24) shut_in = t;
    }
    ASSERT_NE(shut_in, nullptr);
    EXPECT_EQ(find_nearest_room_for_thing(shut_in, 0, RoK_TORTURE, 0), nullptr);
    EXPECT_EQ(find_nearest_room_for_thing(shut_in, 0, -1, 0), nullptr);

    // A keeper's own worker is never put to torture; an enemy is, though not the keeper's.
    Thing* imp = make(CREATURE_MODEL_IMP, 0);
    EXPECT_EQ(creature_send_to_room(imp, torture), 0);
    Thing* knight = make(CREATURE_MODEL_KNIGHT, game.hero_player_number);
    ASSERT_EQ(creature_send_to_room(knight, torture), 1);
    EXPECT_EQ(lv(knight->continue_state), CrSt_STARTING_TORTURE);
    EXPECT_TRUE(creature_control_get(knight->control_number)->control_flags & CCF_AWAY_FROM_HOME);
    EXPECT_TRUE(walks_into(knight, torture, CrSt_STARTING_TORTURE, 600));

    // A kind that refuses training is angered and refuses, with no look at the room's space;
    // after its 50 turns it starts afresh.
    Thing* grumbler = make(19, 0);
    const u16 refused = game.creature_stats[19].job_refused;
    game.creature_stats[19].job_refused = static_cast<u16>(refused | job_of_room_kind(RoK_TRAINING));
    training->used_capacity = training->total_capacity;
    EXPECT_EQ(creature_send_to_room(grumbler, training), 0);
    EXPECT_EQ(lv(grumbler->active_state), CrSt_REFUSING_JOB);
    EXPECT_EQ(lv(creature_control_get(grumbler->control_number)->state_timer), 50);
    // The refusal's animation may still run when the count ends: the state waits for it.
    const s32 last_animation = creature_instances[CrInst_ANIMATE_15].time;
    for (int t = 0; t < 51 + last_animation; ++t) game_turn_update();
    EXPECT_NE(lv(grumbler->active_state), CrSt_REFUSING_JOB);
    game.creature_stats[19].job_refused = refused;

    // Wandering round a spot: ten walks, all about the first walk's destination.
    Thing* wanderer = make(19, 0);
    ASSERT_EQ(initialise_creature_state(wanderer, CrSt_STARTING_LOCAL_WANDER), 1);
    game_turn_update();
    CreatureControl* cctrl = creature_control_get(wanderer->control_number);
    ASSERT_EQ(lv(wanderer->continue_state), CrSt_LOCAL_WANDERING);
    EXPECT_EQ(lv(cctrl->wander_count), 10);
    const s32 cx = cctrl->wander_x, cy = cctrl->wander_y;
    EXPECT_LE(std::abs(cx - (start.x >> 8)), 2);
    EXPECT_LE(std::abs(cy - (start.y >> 8)), 2);
    int walks = 0;
    for (int t = 0; t < 3000 && walks < 10; ++t) {
        const u16 count = cctrl->wander_count;
        game_turn_update();
        if (cctrl->wander_count != count && wanderer->active_state == CrSt_WALKING_TO_POSITION) {
            ++walks;
            EXPECT_LE(lv(std::abs((cctrl->move_target.x >> 8) - cx)), 2) << walks;
            EXPECT_LE(lv(std::abs((cctrl->move_target.y >> 8) - cy)), 2) << walks;
            EXPECT_EQ(lv(cctrl->wander_x), cx);
            EXPECT_EQ(lv(cctrl->wander_y), cy);
        }
    }
    EXPECT_GT(walks, 0);

    // Leaving a room: a walk to open ground beside it, then a fresh start outside.
    const MapPosition inside{static_cast<u16>((3 * hx + 1) * 256 + 128),
                             static_cast<u16>((3 * (hy + 2) + 1) * 256 + 128), 0};
    Thing* leaver = thing_new_creature(&inside, 19, 0);
    ASSERT_NE(leaver, nullptr);
    leaver->position.z = static_cast<u16>(get_floor_height_at(&leaver->position));
    ASSERT_EQ(get_room_thing_is_in(leaver), training);
    ASSERT_EQ(initialise_creature_state(leaver, CrSt_LEAVING_ROOM), 1);
    creature_control_get(leaver->control_number)->leave_room = training->index;
    bool left = false;
    for (int t = 0; t < 600 && !left; ++t) {
        game_turn_update();
        left = get_room_thing_is_in(leaver) != training && leaver->active_state != CrSt_LEAVING_ROOM &&
               leaver->active_state != CrSt_WALKING_TO_POSITION;
    }
    EXPECT_TRUE(left) << "state " << int(leaver->active_state) << ", then " << int(leaver->continue_state)
                      << ", at " << (leaver->position.x >> 8) << ", " << (leaver->position.y >> 8) << "; "
                      << report_error_last();
}
