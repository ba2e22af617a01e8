/*
 * Defines the state behind the stage marks, starting with no watcher.
 */
#include "game/core/turn_watch.h"

TurnStageWatcher turn_stage_watcher = nullptr;
int turn_stage_current = TST_OUTSIDE;
u32 turn_watch_route_searches = 0;
u32 turn_watch_mesh_updates = 0;
