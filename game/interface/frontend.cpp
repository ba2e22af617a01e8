// Least form until the frontend module lands.
#include "game/interface/frontend.h"

#include <algorithm>
#include <cstdio>

#include "game/core/file.h"
#include "game/core/game.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"
#include "library/general/text.h"

namespace {
int install_path_names = 0;
} // namespace

namespace {
int frontend_score_pending = 0;
s32 frontend_score = 0;
} // namespace

void frontend_set_pending_score(s32 score) {
    frontend_score_pending = 1;
    frontend_score = score;
}

int frontend_pending_score(s32* score) {
    if (!frontend_score_pending) return 0;
    if (score) *score = frontend_score;
    return 1;
}

namespace {
int levels_started = 0;
constexpr u8 REFUSAL_TEXT_COLOUR = 255;
} // namespace

// Until the front end's menus exist: the first call starts the selected level in the
// settings' screen mode; when that level ends, the program ends.
void frontend_run() {
    if (levels_started++ > 0) {
        quit_game = 1;
        return;
    }
    const int mode = game_settings.screen_mode == 13 ? 13 : 1;
    if (!screen_mode_switch(mode)) {
        quit_game = 1;
        return;
    }
    loading_screen_show();
    // A one-player game of the selected level, through the level start.
    game.level_number = static_cast<u8>(game.selected_level);
    game.game_mode = 2;
    game.load_game_slot = -1;
    player_get(my_player_number)->player_kind = 1;
    netsync_level_start();
    // A refused level is not played: its refusal is shown and, with no level choice to
    // go back to, the program ends on it.
    const char* refusal = level_refusal();
    if (refusal[0] != '\0') {
        // On the game's palette in the built-in font, which needs no font file.
        if (game_palette) ZtPaletteSet(game_palette);
        ZtScreenClear(0);
        ZtDrawCheapText(8, 8, refusal, REFUSAL_TEXT_COLOUR);
        ZtScreenSwap();
        std::snprintf(exit_message, sizeof exit_message, "%s\n", refusal);
        exit_message_pending = 1;
        exit_status = 1;
        quit_game = 1;
    }
}

void frontend_palette_fade(const u8* palette, s32 steps, u8 wait) {
    if (!palette) return;
    if (steps <= 0 || !wait) {
        ZtPaletteSet(palette);
        return;
    }
    // The whole fade at once (the library waits a retrace a step).
    ZtPaletteFade(palette, static_cast<u8>(std::min<s32>(steps, 255)), 1);
}
void store_level_statistics() {}
void save_continue_game(s32 level_number, u8 flag) {
    continue_game_save(level_number, flag);
}
void use_install_path_for_data() {
    install_path_names = 1;
}
void use_plain_data_names() {
    install_path_names = 0;
}
int data_names_use_install_path() {
    return install_path_names;
}
