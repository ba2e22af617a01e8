// The engine's view mode, the pointer pick, the quarter-turn view's entry (that view is
// not built: its window stays as it is) and the game palette files.
#include "game/render/engine.h"

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/tools.h"
#include "library/dos/files.h"
#include "library/general/palette.h"

#include <algorithm>
#include <cstdio>

u8 engine_view_mode = 0;
PointerPick pointer_pick = {-1, -1, {0, 0}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

void alternative_view_draw(const Camera* /*camera*/) {}

s32 palette_file_load(s32 palette_number, u8 apply) {
    palette_number = std::clamp(palette_number, 0, 4);
    char name[220];
    std::snprintf(name, sizeof name, "%s\\DATA\\pal%05d.dat", install_path, static_cast<int>(palette_number));
    if (!game_palette || ZtFileLoadAtBounded(name, game_palette, 768) != 768) {
        report_error("engine", __LINE__, "Cannot load palette file %s", name);
        return 0;
    }
    if (apply) ZtPaletteSet(game_palette);
    return 1;
}
