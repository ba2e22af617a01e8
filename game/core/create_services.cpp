#include "game/core/create_services.h"

#include "game/core/structs.h"

// ---- Game-data initialisation -------------------------------------------------------

namespace {

struct RemapTables {
    s16 t[2][GRAPHIC_REMAP_ENTRIES];
};
constexpr RemapTables keep_all() {
    RemapTables r{};
    for (auto& table : r.t)
        for (auto& e : table) e = -1;
    return r;
}

u16 get16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

} // namespace

s16 graphic_remap_tables[2][GRAPHIC_REMAP_ENTRIES] = {};
namespace {
// Every entry starts as "keep the graphic".
const bool remap_tables_ready = [] {
    const RemapTables r = keep_all();
    for (int i = 0; i < 2; ++i)
        for (int g = 0; g < GRAPHIC_REMAP_ENTRIES; ++g) graphic_remap_tables[i][g] = r.t[i][g];
    return true;
}();
} // namespace

ObjectConfigView object_config_view(s32 model) {
    ObjectConfigView v{};
    if (model < 0 || (model + 1) * OBJECT_CONFIG_ROW_SIZE > static_cast<s32>(sizeof game.object_config))
        return v;
    const u8* row = game.object_config + model * OBJECT_CONFIG_ROW_SIZE;
    v.start_health = get16(row + 0);
    v.fall_acceleration = row[4];
    v.draw_flag_02 = row[5];
    v.is_heart = row[6];
    v.not_moved = row[8];
    v.light_size = get16(row + 9);
    v.light_intensity = row[11];
    v.light_flicker = row[12];
    v.light_is_dynamic = row[26];
    return v;
}

// ---- Data tables file ---------------------------------------------------------------

CreatureStatsView creature_stats_view(s32 model) {
    CreatureStatsView v{};
    if (model < 0 || model >= CREATURE_KINDS_COUNT) return v;
    // Read as bytes at fixed offsets so that the view does not depend on how the row is declared.
    const u8* row = reinterpret_cast<const u8*>(&game.creature_stats[model]);
    v.health = static_cast<s16>(get16(row + CREATURE_STATS_HEALTH));
    v.speed = row[CREATURE_STATS_SPEED];
    v.footprint = get16(row + CREATURE_STATS_FOOTPRINT);
    v.height = get16(row + CREATURE_STATS_HEIGHT);
    v.flies = row[CREATURE_STATS_FLIES];
    return v;
}

CreateConstants create_constants;

// ---- Renderer -----------------------------------------------------------------------

u8 active_sprite_set;

// ---- Map model ----------------------------------------------------------------------

namespace {
struct FootprintTable {
    u16 v[CREATURE_FOOTPRINT_ENTRIES];
};
constexpr FootprintTable make_footprints() {
    FootprintTable t{};
    for (int f = 0; f < CREATURE_FOOTPRINT_ENTRIES; ++f) {
        int v = 206;
        while (v < f) v += 256;
        t.v[f] = static_cast<u16>(v);
    }
    return t;
}
constexpr FootprintTable footprints = make_footprints();
static_assert(footprints.v[206] == 206 && footprints.v[207] == 462 && footprints.v[718] == 718 &&
              footprints.v[768] == 974);
} // namespace

const u16 creature_footprint_table[CREATURE_FOOTPRINT_ENTRIES] = {
#define F(i)   footprints.v[i]
#define F8(i)  F(i), F(i + 1), F(i + 2), F(i + 3), F(i + 4), F(i + 5), F(i + 6), F(i + 7)
#define F64(i) F8(i), F8(i + 8), F8(i + 16), F8(i + 24), F8(i + 32), F8(i + 40), F8(i + 48), F8(i + 56)
    F64(0),   F64(64),  F64(128), F64(192), F64(256), F64(320), F64(384),
    F64(448), F64(512), F64(576), F64(640), F64(704), F(768),
#undef F64
#undef F8
#undef F
};

s32 get_floor_height_at(const MapPosition* pos) {
    const MapElement& e = game.map_elements[(pos->y >> 8) * MAP_SUBTILES + (pos->x >> 8)];
    const Column& c = game.columns[e.data & 0x7FF];
    return ((c.bitfields >> 4) & 0x0F) * 256;
}

// ---- Map occupancy ------------------------------------------------------------------

void mapwho_place_thing(Thing* thing) {
    MapElement& e = game.map_elements[(thing->position.y >> 8) * MAP_SUBTILES + (thing->position.x >> 8)];
    const u16 first = static_cast<u16>((e.data >> 11) & 0x7FF);
    thing->next_on_subtile = first;
    if (first != 0) thing_get(first)->prev_on_subtile = thing->index;
    e.data = (e.data & ~(u32{0x7FF} << 11)) | ((u32{thing->index} & 0x7FF) << 11);
    thing->prev_on_subtile = 0;
    thing->in_use_flags |= TF_ON_MAP;
}

// ---- Slab placement and ceiling heights ---------------------------------------------

void place_animating_slab(s32, s32, s32, s32, s32) {}
void ceiling_update_area(s32, s32, s32, s32) {}
