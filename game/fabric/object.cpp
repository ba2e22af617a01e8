// Least form until the object module lands.
#include "game/fabric/object.h"

#include "game/core/thing.h"

ObjectModelInfo object_model_info[OBJECT_MODELS_COUNT];
ObjectHandler object_model_handlers[OBJECT_MODELS_COUNT];
ObjectHandler object_state_handlers[OBJECT_STATES_COUNT];

int object_is_loose_gold(const Thing* object) {
    u8 model = object->model;
    return model == 3 || model == 6 || model == 43 || model == 128;
}
