#include "game/interface/creature_sounds.h"

#include <utility>

#include "game/core/thing.h"

namespace {

// Each sounding kind's samples follow from its base sample B and its footstep set F.
struct CreatureSoundBase {
    u32 base;      // B
    u32 footsteps; // F, 0 none
};
constexpr CreatureSoundBase creature_sound_bases[CREATURE_KINDS_COUNT] = {
    {0, 0},     // 0: none
    {604, 1},   // 1 WIZARD
    {621, 1},   // 2 BARBARIAN
    {638, 1},   // 3 ARCHER
    {655, 9},   // 4 MONK
    {723, 1},   // 5 DWARFA
    {689, 5},   // 6 KNIGHT
    {706, 5},   // 7 AVATAR
    {672, 1},   // 8 TUNNELLER
    {740, 13},  // 9 WITCH
    {757, 17},  // 10 GIANT
    {774, 13},  // 11 FAIRY
    {791, 1},   // 12 THIEF
    {808, 5},   // 13 SAMURAI
    {332, 1},   // 14 HORNY
    {349, 1},   // 15 SKELETON
    {366, 9},   // 16 TROLL
    {383, 17},  // 17 DRAGON
    {400, 9},   // 18 DEMONSPAWN
    {417, 9},   // 19 FLY
    {434, 13},  // 20 DARK_MISTRESS
    {451, 1},   // 21 SORCEROR
    {468, 17},  // 22 BILE_DEMON
    {485, 9},   // 23 IMP
    {502, 9},   // 24 BUG
    {519, 1},   // 25 VAMPIRE
    {536, 9},   // 26 SPIDER
    {553, 9},   // 27 HELL_HOUND
    {570, 0},   // 28 GHOST: no footsteps
    {587, 9},   // 29 TENTACLE
    {366, 9},   // 30 ORC: the troll's voice
    {0, 0},     // 31 FLOATING_SPIRIT: none
};

// Where each sound kind's set is stored: entry k - 1 for sound kind k.
constexpr s32 creature_sound_place[CREATURE_SOUND_KINDS] = {4, 1, 2, 3, 6, 7, 8, 9, 5, 0, 10};

constexpr CreatureSounds creature_sounds_of(CreatureSoundBase k) {
    if (k.base == 0) return {};
    const u32 b = k.base;
    CreatureSounds s{};
    // By sound kind: its first sample (from B) and count.
    const CreatureSoundSet by_kind[CREATURE_SOUND_KINDS] = {
        {b + 5, 3},  // 1
        {b + 5, 3},  // 2
        {b + 3, 1},  // 3
        {b + 4, 1},  // 4
        {b + 10, 1}, // 5
        {b + 11, 1}, // 6
        {b + 12, 3}, // 7
        {b + 15, 1}, // 8
        {b + 8, 2},  // 9: death
        {k.footsteps, k.footsteps != 0 ? 4u : 0u}, // 10: footsteps
        {b, 3},      // 11
    };
    for (s32 i = 0; i < CREATURE_SOUND_KINDS; ++i) s.sets[creature_sound_place[i]] = by_kind[i];
    return s;
}

template <size_t... K>
constexpr std::array<CreatureSounds, CREATURE_KINDS_COUNT> creature_sounds_build(std::index_sequence<K...>) {
    return {{creature_sounds_of(creature_sound_bases[K])...}};
}

} // namespace

const std::array<CreatureSounds, CREATURE_KINDS_COUNT> creature_sounds =
    creature_sounds_build(std::make_index_sequence<CREATURE_KINDS_COUNT>{});

const CreatureSoundSet* creature_sound_entry(const Thing* creature, s32 sound_kind) {
    if (!creature || creature->thing_class != TCls_Creature || creature->model >= CREATURE_KINDS_COUNT) return nullptr;
    if (sound_kind < 1 || sound_kind > CREATURE_SOUND_KINDS) return nullptr;
    return &creature_sounds[creature->model].sets[creature_sound_place[sound_kind - 1]];
}

s32 creature_first_sample(s32 kind) {
    if (kind < 0 || kind >= CREATURE_KINDS_COUNT) return 0;
    return static_cast<s32>(creature_sounds[kind].sets[creature_sound_place[CREATURE_SOUND_FOOTSTEPS - 1]].first);
}
