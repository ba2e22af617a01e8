// Least form until the food module lands.
#include "game/creatures/food.h"

void creature_eat_chicken(Thing* /*creature*/, Thing* /*chicken*/) {}
void destroy_chicken(Thing* /*chicken*/) {}
int chicken_leave_garden(Thing* /*chicken*/) {
    return 0;
}
