// Least form until the instance module lands.
#include "game/creatures/instance.h"

CreatureInstanceInfo creature_instances[CREATURE_INSTANCES_COUNT];

int creature_has_instance(Thing* /*creature*/, s32 /*instance*/) {
    return 0;
}
int creature_instance_is_ready(Thing* /*creature*/, s32 /*instance*/) {
    return 0;
}
void creature_process_instance(Thing* /*creature*/) {}
void instance_set_on_creature(Thing* /*creature*/, s32 /*instance*/, Thing* /*target*/) {}
void process_player_instance(Player* /*player*/) {}
void set_player_instance(Player* /*player*/, s32 /*instance*/, u8 /*forced*/) {}
