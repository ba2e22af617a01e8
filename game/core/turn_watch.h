// Where a turn's time goes. The turn update marks the start of each of its stages, and the
// navigation marks its route searches and mesh updates inside them, for a watcher that a
// benchmark installs. The game installs none: then a mark is one test of a null pointer.
// What is watched is one machine's and never feeds a rule.
#pragma once

#include "base/types.h"

enum TurnStage : int {
    TST_OUTSIDE,   // between turns
    TST_LIGHTS,    // the light map around the camera
    TST_EXCHANGE,  // the packets and their actions
    TST_CREATURES, // the creature pass, with the grouped creatures
    TST_TRAPS,
    TST_SHOTS,
    TST_OBJECTS,
    TST_EFFECTS, // effects, effect elements and effect generators
    TST_BODIES,
    TST_DOORS,
    TST_OTHER_THINGS, // ambient sounds and cave-ins
    TST_ROOMS,
    TST_DUNGEONS,
    TST_RULES,    // research, manufacture, events, the level script
    TST_COMPUTER, // the computer players' turns
    TST_PLAYERS,  // player instances, the end of the players' turn, action points
    TST_LOCAL,    // sounds, palette, cameras: what only this machine sees
    TST_ROUTES,   // route searches (inside the stage that asked for them)
    TST_MESH,     // navigation mesh updates (inside the stage whose change needed them)
    TST_COUNT
};

// The watcher: told the stage that starts now (and, after a nested stage, the stage that
// goes on).
using TurnStageWatcher = void (*)(int stage);
extern TurnStageWatcher turn_stage_watcher;
extern int turn_stage_current;

inline void turn_stage_mark(int stage) {
    if (!turn_stage_watcher) return;
    turn_stage_current = stage;
    turn_stage_watcher(stage);
}

// A stage inside another, for the time of a scope; counted as it starts.
class TurnStageNested {
  public:
    explicit TurnStageNested(int stage, u32* count) : outer_(turn_stage_current) {
        if (!turn_stage_watcher) return;
        ++*count;
        turn_stage_mark(stage);
    }
    ~TurnStageNested() {
        if (turn_stage_watcher) turn_stage_mark(outer_);
    }
    TurnStageNested(const TurnStageNested&) = delete;
    TurnStageNested& operator=(const TurnStageNested&) = delete;

  private:
    int outer_;
};

// The navigation's work counted while a watcher is installed.
extern u32 turn_watch_route_searches;
extern u32 turn_watch_mesh_updates;
