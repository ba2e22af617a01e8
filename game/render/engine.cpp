// The engine's view mode, the pointer pick and the quarter-turn view's entry (that view is
// not built: its window stays as it is).
#include "game/render/engine.h"

u8 engine_view_mode = 0;
PointerPick pointer_pick = {-1, -1, {0, 0}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

void alternative_view_draw(const Camera* /*camera*/) {}
