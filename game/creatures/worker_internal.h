// What the worker modules (job taking, going on with nearby work) share: the ids of the
// announcements and events their jobs raise, the take-over margin and the four directions.
#pragma once

#include "base/types.h"

namespace worker_detail {

// A worker takes over a spot from another only when it is more than two slabs nearer.
inline constexpr s32 kTakeOverMargin = 1536;
// Announcements of a missing room for the carrying and training jobs, and their repeat delay.
inline constexpr s32 kAnnounceNoLibrary = 25;
inline constexpr s32 kAnnounceNoPrison = 26;
inline constexpr s32 kAnnounceNoTraining = 28;
inline constexpr s32 kAnnounceNoWorkshop = 29;
inline constexpr s32 kAnnounceNoGraveyard = 32;
inline constexpr s32 kRoomAnnounceDelay = 1000;
// Events raised at a thing a worker sets off to carry.
inline constexpr s32 kEventSpellbook = 14;
inline constexpr s32 kEventTrapCrate = 24;
inline constexpr s32 kEventDoorCrate = 25;
inline constexpr s32 kEventSpecialBox = 26;
// Direction vectors: 0 up, 1 right, 2 down, 3 left; +1 turns clockwise.
inline constexpr s32 kDirX[4] = {0, 1, 0, -1};
inline constexpr s32 kDirY[4] = {-1, 0, 1, 0};

} // namespace worker_detail
