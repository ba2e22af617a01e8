// Least form until the panel map module lands.
#include "game/interface/panmap.h"

void minimap_update_area(s32 /*x*/, s32 /*y*/, s32 /*width*/, s32 /*height*/) {}
