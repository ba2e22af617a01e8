// Route following: a destination turned, turn by turn, into the point a walking creature
// should reach on this turn.
//
// A route is planned once over the navigation mesh (the route search of navigate.h) and
// its first ten waypoints are kept in the creature's route record (routes.h). The
// creature walks from waypoint to waypoint in straight lines; where a straight line is
// blocked by what the mesh did not know (a corner the mesh cut, a creature-sized ledge, a
// door locked meanwhile) it slides along the obstacle or follows the wall with one hand on
// it. It plans again when it strayed more than 1024 beyond the nearest it came to its aim,
// when wall-following brings it back across where it began, when a step is blocked on a
// turn the navigation map changed, and when the kept waypoints run out before the route's
// end.
//
// Every answer point is handed back in map units; its z is the creature's floor height
// there. Headings of wall-following are the four axis directions.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// Answers of the route step.
constexpr s32 ROUTE_UNDER_WAY = 0;
constexpr s32 ROUTE_ARRIVED = 1;
constexpr s32 ROUTE_NO_ROUTE = 2;
constexpr s32 ROUTE_LOST = 3;

// Clears the creature's route, plans it toward the destination at the given speed and
// starts the first leg. The route flags nonzero let locked doors of the creature's own
// owner stand open to the search. 0 on success, ROUTE_NO_ROUTE when no route exists.
s32 ariadne_init_route(Thing* creature, const MapPosition* destination, s32 speed, s32 route_flags);
// One step of the route: ROUTE_UNDER_WAY with the step point set, ROUTE_ARRIVED with the
// step point on the creature, ROUTE_NO_ROUTE when a route could not be planned, ROUTE_LOST
// when a planning again failed or the record holds no manoeuvre. A destination or speed
// other than the record's plans a new route first.
s32 ariadne_step(Thing* creature, const MapPosition* destination, s32 speed, MapPosition* step_point,
                 s32 route_flags);
