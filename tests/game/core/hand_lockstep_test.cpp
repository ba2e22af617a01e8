// The hand and the powers in a network game: two machines of one process play the built-in
// multiplayer level 50 in lockstep through the network library's loopback hub (seeded loss,
// duplication, delay and reordering), each keeper driven only by the packets of a script,
// as its player's input would send them: the hand picks up one of its workers and drops it
// elsewhere, slaps it, casts a power on it (speed), one at a place (the sight of evil) and one
// with no target (obey), and possesses it, walks it and leaves it. Every turn the machines
// exchange their packets and compare checksums. Each machine also follows the other keeper's
// script without sending its packets, so both machines see every step of both keepers at the
// same turns; they end with the same game record.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/magic.h"
#include "game/fabric/spell.h"
#include "tests/game/core/lockstep_machines.h"
#include "tests/packed_value.h"

namespace {

// What a keeper's script saw happen, by the turn it saw it (0: never).
enum HandLockstepStep : u32 {
    HLS_PICKED_UP, // the worker is in the hand
    HLS_DROPPED,   // the hand is empty again and the worker stands where it was dropped
    HLS_SLAPPED,   // the worker reels in state 66
    HLS_SPED_UP,   // the speed spell is on it
    HLS_SIGHT,     // the sight of evil's eye is out
    HLS_OBEY,      // obey is on
    HLS_POSSESSED, // the player sees through the worker's eyes
    HLS_WALKED,    // the possessed worker walked where the player drove it
    HLS_LEFT,      // the player is back in the dungeon view
    HLS_STEPS,
};
const char* const kHandLockstepStepNames[HLS_STEPS] = {"picked up", "dropped", "slapped", "sped up", "sight",
                                                       "obey",      "possessed", "walked", "left"};

using HandLockstepSeen = std::array<u32, HLS_STEPS>;

// One keeper's script. Each turn it looks at its own machine's world, as a player looks at
// the screen, and fills the packet its input would send: work states and powers by packet
// actions, the pointer in map units with its buttons and the hand action (3: take or slap).
class HandLockstepScript {
  public:
    explicit HandLockstepScript(s32 player) : player_(player) {}

    void fill(u32 turn, Packet* packet) {
        packet_set_action(packet, 0, 0, 0);
        packet->control_flags = 0;
        packet->key_flags = 0;
        packet->pos_x = packet->pos_y = 0;
        Dungeon* dungeon = &game.dungeons[player_];
        const Player* keeper = player_get(static_cast<u32>(player_));
        Thing* worker = worker_ ? thing_get(worker_) : nullptr;
        const u32 since = turn - phase_turn_;
        switch (phase_) {
            case 0: // the hand's work state
                if (turn == 5) {
                    packet_set_action(packet, 36, WS_HAND, 0);
                    next(turn);
                }
                break;
            case 1: // press over a worker of its own the hand may take
                worker_ = first_worker();
                if (worker_ == 0) break;
                point_at(packet, thing_get(worker_), PCF_LEFT_PRESSED);
                next(turn);
                break;
            case 2: // release: the grab starts
                point_at(packet, worker, PCF_LEFT_RELEASED);
                next(turn);
                break;
            case 3: // the grab ends with the worker in the hand
                packet->control_flags = PCF_ON_MAP;
                packet->key_flags = kTake;
                if (dungeon->hand_count == 1 && dungeon->hand_things[0] == worker_ &&
                    keeper->player_instance_id == 0) {
                    see(HLS_PICKED_UP, turn);
                    choose_drop_place(worker);
                    next(turn);
                } else if (since > 40) {
                    phase_ = 1; // the worker got away: take another
                }
                break;
            case 4: // press the other button where it goes
                point_at_subtile(packet, drop_x_, drop_y_, PCF_RIGHT_PRESSED);
                next(turn);
                break;
            case 5: // release: it is dropped
                point_at_subtile(packet, drop_x_, drop_y_, PCF_RIGHT_RELEASED);
                next(turn);
                break;
            case 6: // it lands where it was dropped; the slap waits more than ten turns after a drop
                packet->control_flags = PCF_ON_MAP;
                if (dungeon->hand_count == 0 && worker->active_state != CrSt_DROPPED_FROM_HAND && !landed_) {
                    landed_ = true;
                    if (std::abs((worker->position.x >> 8) - drop_x_) <= 1 &&
                        std::abs((worker->position.y >> 8) - drop_y_) <= 1)
                        see(HLS_DROPPED, turn);
                }
                if (landed_ && since > 14) next(turn);
                break;
            case 7: // the slap: the other button with the hand empty
                point_at(packet, worker, PCF_RIGHT_PRESSED);
                next(turn);
                break;
            case 8:
                point_at(packet, worker, PCF_RIGHT_RELEASED);
                next(turn);
                break;
            case 9:
                if (worker->active_state == CrSt_SLAPPED) see(HLS_SLAPPED, turn);
                if (seen_[HLS_SLAPPED] || since > 30) {
                    // A power on the creature: speed.
                    packet_set_action(packet, 117, 11, worker_);
                    next(turn);
                }
                break;
            case 10: // a power at a place: the sight of evil, charged a few turns
                if (thing_affected_by_spell(worker, SplK_SPEED) != 0) see(HLS_SPED_UP, turn);
                packet_set_action(packet, 36, WS_SIGHT, 0);
                next(turn);
                break;
            case 11:
                point_at_subtile(packet, drop_x_, drop_y_, since < 2 ? PCF_LEFT_PRESSED : PCF_LEFT_HELD);
                if (since >= 5) {
                    point_at_subtile(packet, drop_x_, drop_y_, PCF_LEFT_RELEASED);
                    next(turn);
                }
                break;
            case 12: // a power with no target: obey
                if (dungeon->sight_eye != 0) see(HLS_SIGHT, turn);
                packet_set_action(packet, 97, 0, 0);
                next(turn);
                break;
            case 13: // back to the hand, then possession of the worker
                if (dungeon->obey_start_turn != 0) see(HLS_OBEY, turn);
                packet_set_action(packet, 36, WS_HAND, 0);
                next(turn);
                break;
            case 14:
                packet_set_action(packet, 117, 18, worker_);
                next(turn);
                break;
            case 15:
                if (keeper->view_mode == 2 && keeper->controlled_thing == worker_ &&
                    keeper->player_instance_id == 0) {
                    see(HLS_POSSESSED, turn);
                    walk_from_ = worker->position;
                    next(turn);
                } else if (since > 80) {
                    phase_ = 18;
                }
                break;
            case 16: // the player drives it forward through the possession view
                packet->control_flags = PCF_FORWARD;
                packet->pos_x = 127;
                packet->pos_y = 127;
                if (since >= 24) {
                    if (worker->position.x != walk_from_.x || worker->position.y != walk_from_.y)
                        see(HLS_WALKED, turn);
                    next(turn);
                }
                break;
            case 17: // and leaves it
                packet_set_action(packet, 33, worker_, 0);
                next(turn);
                break;
            case 18:
                if (keeper->view_mode == 1 && keeper->controlled_thing == 0 && keeper->player_instance_id == 0) {
                    if (seen_[HLS_POSSESSED]) see(HLS_LEFT, turn);
                    next(turn);
                }
                break;
            default: break;
        }
    }

    const HandLockstepSeen& seen() const { return seen_; }

  private:
    static constexpr u8 kTake = 3 * 2; // the hand action at the cursor, in key flag bits 1-4

    void next(u32 turn) {
        ++phase_;
        phase_turn_ = turn;
    }
    void see(HandLockstepStep step, u32 turn) {
        if (seen_[step] == 0) seen_[step] = turn;
    }
    // The first worker of the keeper, in the order of the creature list, that the hand may take.
    u16 first_worker() const {
        for (u32 n = 1; n < THINGS_COUNT; ++n) {
            Thing* t = thing_get(n);
            if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature) continue;
            if (t->owner == player_ && t->model == CREATURE_MODEL_IMP && can_pick_up_thing(player_, t))
                return static_cast<u16>(n);
        }
        return 0;
    }
    // A place of the keeper's, a few subtiles from its heart, where the worker may be dropped.
    void choose_drop_place(Thing* worker) {
        const MapPosition heart = game.dungeons[player_].heart_position;
        const s32 hx = heart.x >> 8, hy = heart.y >> 8;
        for (s32 r = 4; r < 12 && drop_x_ == 0; ++r)
            for (s32 dy = -r; dy <= r && drop_x_ == 0; ++dy)
                for (s32 dx = -r; dx <= r && drop_x_ == 0; ++dx)
                    if ((std::abs(dx) == r || std::abs(dy) == r) &&
                        creature_can_be_dropped_at(worker, player_, hx + dx, hy + dy)) {
                        drop_x_ = hx + dx;
                        drop_y_ = hy + dy;
                    }
    }
    void point_at(Packet* packet, const Thing* thing, u16 buttons) {
        packet->pos_x = thing->position.x;
        packet->pos_y = thing->position.y;
        packet->control_flags = static_cast<u16>(PCF_ON_MAP | buttons);
        packet->key_flags = kTake;
    }
    void point_at_subtile(Packet* packet, s32 x, s32 y, u16 buttons) {
        packet->pos_x = static_cast<u16>(x * 256 + 128);
        packet->pos_y = static_cast<u16>(y * 256 + 128);
        packet->control_flags = static_cast<u16>(PCF_ON_MAP | buttons);
        packet->key_flags = kTake;
    }

    s32 player_;
    u32 phase_ = 0, phase_turn_ = 0;
    u16 worker_ = 0;
    s32 drop_x_ = 0, drop_y_ = 0;
    bool landed_ = false;
    MapPosition walk_from_{};
    HandLockstepSeen seen_{};
};

class HandPowersLockstep : public lockstep::Harness {
  protected:
    HandPowersLockstep() : Harness("handlockstep", "level50") {}

    void Body(u32 i, u32 machine_count, u32 turns, bool faults) {
        lockstep::Machine& x = Own(i);
        ZtNetworkScope scope(&x.net);
        ASSERT_TRUE(Join(i, machine_count, faults));
        StartLevel(i, 50);
        // The script's powers beyond the level's, given as its script would give them.
        for (u32 p = 0; p < machine_count; ++p)
            for (s32 power : {PwK_OBEY, PwK_SPEED, PwK_POSSESS}) power_add_to_player(power, static_cast<s32>(p));
        std::vector<HandLockstepScript> scripts;
        for (u32 p = 0; p < machine_count; ++p) scripts.emplace_back(static_cast<s32>(p));
        for (u32 t = 1; t <= turns; ++t) {
            for (u32 p = 0; p < machine_count; ++p) {
                Packet unsent{};
                scripts[p].fill(t, p == my_player_number ? local_packet() : &unsent);
            }
            game_turn_update();
            ++x.turns;
            if (game.game_flags & GNF_OUT_OF_SYNC) ++x.out_of_sync_turns;
        }
        for (u32 p = 0; p < machine_count; ++p) seen_[i][p] = scripts[p].seen();
        x.final_record.assign(reinterpret_cast<const u8*>(&game), reinterpret_cast<const u8*>(&game) + sizeof game);
        Linger(i, machine_count);
    }

    void Run(u32 machine_count, u32 turns, u32 seed, bool faults) {
        seen_.assign(machine_count, std::vector<HandLockstepSeen>(machine_count));
        RunBodies(machine_count, seed, [&](u32 i) { Body(i, machine_count, turns, faults); });
    }

    std::vector<std::vector<HandLockstepSeen>> seen_; // by machine, then keeper
};

TEST_F(HandPowersLockstep, TwoKeepersHandSlapCastAndPossessInStepAndEndAlike) {
    constexpr u32 kMachines = 2, kTurns = 200;
    Run(kMachines, kTurns, 32, true);
    for (u32 i = 0; i < kMachines; ++i) {
        SCOPED_TRACE("machine " + std::to_string(i));
        const lockstep::Machine& x = *lockstep::machines[i];
        EXPECT_EQ(x.turns, kTurns);
        EXPECT_EQ(x.out_of_sync_turns, 0u);
        EXPECT_EQ(PiecesSent(i), 0u) << "no resynchronisation was needed";
        for (u32 p = 0; p < kMachines; ++p) {
            for (u32 s = 0; s < HLS_STEPS; ++s) {
                EXPECT_NE(seen_[i][p][s], 0u) << "keeper " << p << " " << kHandLockstepStepNames[s];
                EXPECT_EQ(seen_[i][p][s], seen_[0][p][s]) << "keeper " << p << " " << kHandLockstepStepNames[s];
            }
        }
    }
    ExpectSameRecords({0, 1});
    EXPECT_GT(hub_.lost(), 0u);
    // The record tells what the packets did, for both keepers alike.
    const Game* g = reinterpret_cast<const Game*>(lockstep::machines[0]->final_record.data());
    for (u32 p = 0; p < kMachines; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        const Dungeon& d = g->dungeons[p];
        EXPECT_NE(v(d.last_drop_turn), 0u);
        EXPECT_GE(v(d.slaps_total), 1);
        EXPECT_NE(v(d.obey_start_turn), 0);
        EXPECT_EQ(v(d.hand_count), 0);
        EXPECT_EQ(v(g->players[p].view_mode), 1);
        EXPECT_EQ(v(g->players[p].controlled_thing), 0);
    }
}

} // namespace
