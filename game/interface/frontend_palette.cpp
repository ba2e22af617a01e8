// The player's palette and its red flashes: the hurt flash while the creature the player
// controls is hurt, and the second tint of the player instances. Palettes are named by
// number (game_palette_numbered); only the local player's palette is put on screen.
#include "game/interface/frontend.h"

#include <algorithm>

#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/update.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"

namespace {

// Turns two counters on the player, hurt_flash and second_tint, into one strength from 120 (plain
// colours) down to 0 (solid red), and recolours the player's current palette with it.
// player_add_hurt_flash raises the first counter, player_palette_flash_update shows the tinted
// colours and then moves both counters on, and player_set_palette changes the base palette,
// keeping the tint when a flash is running.
constexpr u32 PALETTE_FLASH_HURT_MAX = 10;
constexpr u32 PALETTE_FLASH_TINT_MAX = 13;

bool palette_flash_is_local(const Player* player) {
    return player == player_get(my_player_number);
}

void palette_flash_show(const u8* colours) {
    if (!colours) return;
    ZtScreenWaitVbi();
    ZtPaletteSet(colours);
}

} // namespace

// A counter of 1 takes nothing off, so the last step of a flash shows the plain palette again. The
// two effects add up and are capped: hurt_flash 10 alone gives 120 - 108 = 12, second_tint 13
// alone gives 0.
s32 player_palette_flash_strength(u32 hurt_flash, u32 second_tint) {
    s32 d = 0;
    if (hurt_flash != 0) d += (static_cast<s32>(hurt_flash) - 1) * 12;
    if (second_tint != 0) d += (static_cast<s32>(second_tint) - 1) * 10;
    return 120 - std::min(d, 120);
}

void player_palette_tint(const u8* palette, s32 strength, u8* out) {
    for (u32 i = 0; i < 768; i += 3) {
        const s32 r = palette[i], g = palette[i + 1], b = palette[i + 2];
        // Red moves towards 63 while green and blue move towards 0: at strength 60, (23, 40, 40)
        // becomes (43, 20, 20).
        out[i] = static_cast<u8>(std::clamp((r - 63) * strength / 120 + 63, 0, 63));
        out[i + 1] = static_cast<u8>(std::clamp(g * strength / 120, 0, 63));
        out[i + 2] = static_cast<u8>(std::clamp(b * strength / 120, 0, 63));
    }
}

void player_add_hurt_flash(Player* player, s32 amount) {
    const s32 h = static_cast<s32>(player->hurt_flash) + amount;
    // The lower bound of 1 leaves it to the update to end a flash, after the plain palette is
    // shown.
    player->hurt_flash = static_cast<u32>(std::clamp<s32>(h, 1, PALETTE_FLASH_HURT_MAX));
}

void player_palette_flash_update(Player* player) {
    if (player->hurt_flash == 0 && player->second_tint == 0) return;
    u8 tinted[768];
    const u8* current = game_palette_numbered(player->palette);
    if (current) player_palette_tint(current, player_palette_flash_strength(player->hurt_flash, player->second_tint), tinted);
    if (player->hurt_flash > 0) --player->hurt_flash;
    if (player->second_tint > 0) {
        const u8 instance = player->player_instance_id;
        if (instance == 17 || instance == 18) {
            // held while the instance runs
        } else if (instance == 5 || instance == 6) {
            if (player->second_tint < PALETTE_FLASH_TINT_MAX) ++player->second_tint;
        } else {
            --player->second_tint;
        }
    }
    if (current) palette_flash_show(tinted);
}

void player_set_palette(Player* player, u32 palette) {
    if (palette == PLAYER_PALETTE_BLUE) {
        if (player->palette_flags & PLPAL_BLUE_APPLIED) return;
        player->palette_flags = static_cast<u8>(player->palette_flags | PLPAL_BLUE_APPLIED);
    } else {
        player->palette_flags = static_cast<u8>(player->palette_flags & ~PLPAL_BLUE_APPLIED);
    }
    // While a hold is set, only the held palette passes, and only if it is not current yet. The
    // blue flag has already changed by then, even when the request is refused.
    if (player->palette_hold != 0 && (palette != player->palette_hold || palette == player->palette)) return;
    const bool local = palette_flash_is_local(player);
    const u8* colours = game_palette_numbered(palette);
    if (player->hurt_flash == 0 && player->second_tint == 0) {
        player->palette = palette;
        if (local) palette_flash_show(colours);
        return;
    }
    if (local && colours) {
        u8 tinted[768];
        player_palette_tint(colours, player_palette_flash_strength(player->hurt_flash, player->second_tint), tinted);
        palette_flash_show(tinted);
    }
    player->palette = palette;
}
