// The engine's view mode and the pointer pick.
#include "game/render/engine.h"

u8 engine_view_mode = 0;
PointerPick pointer_pick = {-1, -1, {0, 0}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

