// Arbitrary bytes as level files: the first byte picks the decoder, the rest is the file
// image. Each image is checked, and applied to the world when the check passes, as the
// level loader does.
#include "game/core/ceiling.h"
#include "game/core/file.h"
#include "game/core/map.h"
#include "game/core/structs.h"

#include <cstring>
#include <vector>

namespace {

using Decoder = s32 (*)(const u8*, s32, bool);

const Decoder decoders[] = {
    decode_map_dat,
    decode_map_flg,
    decode_map_own,
    decode_map_wib,
    decode_map_lgt,
    decode_map_clm,
    decode_map_clm_old,
    decode_map_inf,
    decode_map_apt,
    decode_map_tng,
    decode_map_slb,
    decode_cube_table,
    decode_texture_animations,
    decode_slab_object_set,
};
constexpr size_t DECODERS = sizeof decoders / sizeof decoders[0];

void world_reset() {
    std::memset(&game, 0, sizeof game);
    for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
    game.neutral_player_number = 5;
    game.hero_player_number = 4;
    ceiling_set_params(12, 4, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    world_reset();
    const u8 pick = data[0];
    const std::vector<u8> image(data + 1, data + size); // an exact-length copy for the sanitizer
    const s32 length = static_cast<s32>(image.size());
    if (pick < DECODERS) {
        if (decoders[pick](image.data(), length, false)) decoders[pick](image.data(), length, true);
    } else if (pick == DECODERS) {
        // The slab set: two images, the first one's length in two bytes.
        if (length < 2) return 0;
        const s32 first = image[0] | (image[1] << 8);
        if (first > length - 2) return 0;
        const std::vector<u8> clm(image.begin() + 2, image.begin() + 2 + first);
        const std::vector<u8> dat(image.begin() + 2 + first, image.end());
        const s32 cl = static_cast<s32>(clm.size()), dl = static_cast<s32>(dat.size());
        if (decode_slab_set(clm.data(), cl, dat.data(), dl, false))
            decode_slab_set(clm.data(), cl, dat.data(), dl, true);
    } else if (pick == DECODERS + 1) {
        decode_ceiling_table(image.data(), length);
        ceiling_file_decode(image.data(), length);
    }
    return 0;
}
