#include "game/core/packet_services.h"

#include "game/core/structs.h"
#include "game/core/tools.h"
