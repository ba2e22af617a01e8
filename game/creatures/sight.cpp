#include "game/creatures/sight.h"

#include <algorithm>
#include <iterator>

#include "game/core/create_services.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/temple.h"
#include "game/fabric/event.h"
#include "game/fabric/visibility.h"
#include "game/interface/panmap.h"
#include "game/render/engine.h"

namespace {

constexpr s32 SIGHT_RADIUS = 7;
// The event of a new kind of creature joining a keeper.
constexpr s32 EVENT_NEW_CREATURE = 6;

// Draw flags the appearance sets.
enum : u8 {
    DRAW_HIDDEN = 0x01,
    DRAW_TRANSLUCENT_A = 0x10,
    DRAW_TRANSLUCENT_B = 0x20,
    DRAW_TRANSPARENCY = 0x30,
    DRAW_ALWAYS = 0x40,
};
constexpr u8 DRAW_GRAPHIC_LOCKED = 0x01; // of the second draw-flag byte
// Tint modes of draw flag bits 0x0c (thing_set_tint, temple.h).
constexpr u8 TINT_NONE = 0;
constexpr u8 TINT_COLOUR = 1;
// Tint colours (rows of the translucency table): frozen, and one per keeper 0..3.
constexpr u8 TINT_FROZEN = 1;
constexpr u8 TINT_OWNER[4] = {2, 3, 4, 5};

// Graphic slots of a creature kind the appearance picks.
enum : u8 {
    SLOT_STAND = 0,
    SLOT_WALK = 1,
    SLOT_DRAG = 2,
    SLOT_ANGRY = 4,
    SLOT_HURT = 8,
    SLOT_SLAPPED = 10,
    SLOT_SLEEPING = 12,
    SLOT_UNCONSCIOUS = 16,
};
// The chicken's graphics in the first graphics set.
constexpr u16 GRAPHIC_CHICKEN_WALK = 819;
constexpr u16 GRAPHIC_CHICKEN_STAND = 820;
// The instance whose graphic shows the creature solid.
constexpr u8 INSTANCE_SOLID = 45;
constexpr u8 MOVEMENT_KIND_FIXED_WALK = 4;

CreatureControl* control_of(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

bool slab_on_map(s32 sx, s32 sy) {
    return sx >= 0 && sy >= 0 && sx < MAP_SLABS && sy < MAP_SLABS;
}

// The slabs one look from a slab has uncovered already: the rays of a look cross the same
// slabs near the eye many times, and a second uncovering changes nothing (the slab is then
// revealed and untagged). A slab is marked with the number of the look that uncovered it.
u32 explore_look = 0;
u32 explore_uncovered[MAP_SLABS * MAP_SLABS];

// A new look: no slab uncovered by it yet.
void begin_look() {
    if (++explore_look == 0) {
        std::fill(std::begin(explore_uncovered), std::end(explore_uncovered), 0u);
        explore_look = 1;
    }
}

// The player's dig tag goes unless the slab is worth digging, then it is revealed. In line in
// the rays' walk: most calls end at the look's own mark.
[[gnu::always_inline]] inline void uncover_slab(s32 player, s32 sx, s32 sy) {
    u32& mark = explore_uncovered[sy * MAP_SLABS + sx];
    if (mark == explore_look) return;
    mark = explore_look;
    untag_slab_unless_diggable(sx, sy, player);
    // Most slabs a look crosses are revealed already, and revealing one again changes
    // nothing: its first subtile's bit is read here and the call made only for a new slab.
    const u32 bit = u32{1} << (MAPEL_REVEALED_SHIFT + static_cast<u32>(player));
    if (!(map_element_at(sx * SLAB_SUBTILES, sy * SLAB_SUBTILES)->data & bit)) reveal_slab_to_player(player, sx, sy);
}

bool blocks_sight(s32 sx, s32 sy) {
    return (slab_attributes_at(sx, sy) & SLAB_SIGHT_BLOCKS) != 0;
}

// A wild creature in sight of the slab's centre (on its floor) becomes the player's.
void convert_neutrals_in_sight(Thing* creature, s32 sx, s32 sy, s32 radius) {
    const s32 player = creature->owner;
    MapPosition centre{static_cast<u16>((sx * SLAB_SUBTILES + 1) * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                       static_cast<u16>((sy * SLAB_SUBTILES + 1) * SUBTILE_UNITS + SUBTILE_UNITS / 2), 0};
    centre.z = static_cast<u16>(std::clamp<s32>(get_floor_height_at(&centre), 0, 0xFFFF));
    u16 n = game.neutral_creature_list;
    for (s32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* wild = thing_get(n);
        n = control_of(wild)->next_creature;
        const s32 wx = (wild->position.x >> 8) / SLAB_SUBTILES, wy = (wild->position.y >> 8) / SLAB_SUBTILES;
        if (std::abs(wx - sx) > radius || std::abs(wy - sy) > radius) continue;
        if (!line_of_sight_3d(&centre, &wild->position)) continue;
        change_creature_owner(wild, player);
        Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
        const u8 kind = wild->model < CREATURE_KINDS_COUNT ? wild->model : 0;
        if (dungeon->creature_kind_count[kind] < 2 && !dungeon->creature_kind_announced[kind]) {
            event_create_or_refresh_near(wild->position.x, wild->position.y, EVENT_NEW_CREATURE, player,
                                         wild->index);
            dungeon->creature_kind_announced[kind] = 1;
        }
    }
}

// One ray from the slab: each step one slab along the main axis and step / 256 slabs across
// it (8.8 fixed point from the middle of the slab), for up to `radius` steps.
void cast_ray(s32 player, s32 sx, s32 sy, s32 across_step, s32 main_step, bool main_is_y, s32 radius) {
    s32 main = main_is_y ? sy : sx;
    s32 across = (main_is_y ? sx : sy) * 256 + 128;
    s32 px = sx, py = sy;
    for (s32 k = 0; k < radius; ++k) {
        main += main_step;
        across += across_step;
        if (across < 0) return;
        const s32 nx = main_is_y ? across >> 8 : main, ny = main_is_y ? main : across >> 8;
        if (!slab_on_map(nx, ny)) return;
        if (nx != px && ny != py && blocks_sight(nx, py) && blocks_sight(px, ny)) {
            // A corner between two blocking slabs: only a wall face shows through it.
            if (slab_attributes_at(nx, ny) & SLAB_SIGHT_WALL_FACE) uncover_slab(player, nx, ny);
            return;
        }
        uncover_slab(player, nx, ny);
        if (blocks_sight(nx, ny)) return;
        px = nx;
        py = ny;
    }
}

// The rays of a look at the radius, each cast from the eye on its own: the rays up and down
// the map for each step across, then those left and right.
void cast_rays_one_by_one(s32 player, s32 sx, s32 sy, s32 radius) {
    for (s32 d = -radius; d <= radius; ++d) {
        const s32 across = d * 256 / radius;
        cast_ray(player, sx, sy, across, -1, true, radius);
        cast_ray(player, sx, sy, across, 1, true, radius);
    }
    for (s32 d = -radius; d <= radius; ++d) {
        const s32 across = d * 256 / radius;
        cast_ray(player, sx, sy, across, -1, false, radius);
        cast_ray(player, sx, sy, across, 1, false, radius);
    }
}

// The rays of a look at the usual sight radius, in the order the look casts them: each step
// of a ray lands on the slab (dx, dy) from the eye's slab whatever slab that is (the across
// coordinate starts from the middle of the eye's slab, so its whole slabs carry through).
// Neighbouring rays cross the same slabs near the eye; where a ray's first `shared` steps
// are those of an earlier ray (`parent`), the look has done them already with the same
// outcome (a step reads only slab kinds, which uncovering leaves alone, and uncovering a
// slab twice in one look does nothing), so it resumes after them, or stops where the
// parent stopped among them.
constexpr s32 SIGHT_RAYS = 4 * (2 * SIGHT_RADIUS + 1);
struct SightRay {
    s8 dx[SIGHT_RADIUS];
    s8 dy[SIGHT_RADIUS];
    u8 shared;
    u8 parent;
};

struct SightRays {
    SightRay rays[SIGHT_RAYS];
    SightRays() : rays{} {
        s32 r = 0;
        for (s32 pass = 0; pass < 2; ++pass) {
            const bool main_is_y = pass == 0;
            for (s32 d = -SIGHT_RADIUS; d <= SIGHT_RADIUS; ++d) {
                const s32 across_step = d * 256 / SIGHT_RADIUS;
                for (const s32 main_step : {-1, 1}) {
                    SightRay& ray = rays[r];
                    for (s32 k = 0; k < SIGHT_RADIUS; ++k) {
                        const s32 main = (k + 1) * main_step, across = (128 + (k + 1) * across_step) >> 8;
                        ray.dx[k] = static_cast<s8>(main_is_y ? across : main);
                        ray.dy[k] = static_cast<s8>(main_is_y ? main : across);
                    }
                    for (s32 q = 0; q < r; ++q) {
                        s32 same = 0;
                        while (same < SIGHT_RADIUS && rays[q].dx[same] == ray.dx[same] &&
                               rays[q].dy[same] == ray.dy[same])
                            ++same;
                        if (same > ray.shared) {
                            ray.shared = static_cast<u8>(same);
                            ray.parent = static_cast<u8>(q);
                        }
                    }
                    ++r;
                }
            }
        }
    }
};
const SightRays sight_rays;

// The rays of a look from the slab at SIGHT_RADIUS, as the cast_ray calls of the look would
// cast them one after another: the same slabs uncovered in the same order.
void cast_sight_rays(s32 player, s32 sx, s32 sy) {
    u8 stopped_at[SIGHT_RAYS]; // the step (1 on) at which the ray stopped; SIGHT_RADIUS + 1 none
    for (s32 r = 0; r < SIGHT_RAYS; ++r) {
        const SightRay& ray = sight_rays.rays[r];
        s32 k = 0, px = sx, py = sy;
        if (ray.shared > 0) {
            if (stopped_at[ray.parent] <= ray.shared) {
                stopped_at[r] = stopped_at[ray.parent];
                continue;
            }
            k = ray.shared;
            px = sx + ray.dx[k - 1];
            py = sy + ray.dy[k - 1];
        }
        stopped_at[r] = SIGHT_RADIUS + 1;
        for (; k < SIGHT_RADIUS; ++k) {
            const s32 nx = sx + ray.dx[k], ny = sy + ray.dy[k];
            if (!slab_on_map(nx, ny)) {
                stopped_at[r] = static_cast<u8>(k + 1);
                break;
            }
            if (nx != px && ny != py && blocks_sight(nx, py) && blocks_sight(px, ny)) {
                if (slab_attributes_at(nx, ny) & SLAB_SIGHT_WALL_FACE) uncover_slab(player, nx, ny);
                stopped_at[r] = static_cast<u8>(k + 1);
                break;
            }
            uncover_slab(player, nx, ny);
            if (blocks_sight(nx, ny)) {
                stopped_at[r] = static_cast<u8>(k + 1);
                break;
            }
            px = nx;
            py = ny;
        }
    }
}

// The graphic of the kind's slot in the active set, and the chicken's graphics remapped.
u16 remapped_graphic(u16 graphic) {
    if (graphic >= GRAPHIC_REMAP_ENTRIES) return graphic;
    const s16* table = graphic_remap_tables[(active_sprite_set == 2 || active_sprite_set == 3) ? 1 : 0];
    return table[graphic] >= 0 ? static_cast<u16>(table[graphic]) : graphic;
}

// The walking speed of the animation: the ground covered against the kind's walk speed.
s32 walk_animation_speed(const Thing* creature) {
    const CreatureControl* cctrl = control_of(creature);
    const s32 rate = game.creature_stats[creature->model % CREATURE_MODELS_COUNT].walk_anim_speed;
    // The table's reader keeps the walk speed at 0 or above: the divisor is at least 1.
    return cctrl->walk_speed * 256 / std::max<s32>(rate + 1, 1);
}

void show_graphic(Thing* creature, u16 graphic, s32 speed) {
    if (creature->animation != graphic) {
        thing_set_animation(creature, graphic, speed, -1, -1, 0,
                            static_cast<u8>(creature->draw_mode_flags >> 2));
    } else {
        creature->animation_speed = static_cast<u16>(speed);
    }
}

void show_slot(Thing* creature, u8 slot, s32 speed) {
    show_graphic(creature, get_creature_anim_sprite(creature, slot), speed);
}


bool directly_controlled_by_local_player(const Thing* creature) {
    if (!(creature->in_use_flags & TF_CONTROLLED)) return false;
    if (my_player_number >= PLAYERS_COUNT) return false;
    return player_get(my_player_number)->controlled_thing == creature->index;
}

// Steps 3 and 4 of the appearance: the graphic by what the creature does.
void choose_graphic(Thing* creature) {
    CreatureControl* cctrl = control_of(creature);
    const CreatureKindData& kind = creature_kind_data[creature->model % CREATURE_MODELS_COUNT];
    if (cctrl->state_flags & CSF_CHICKEN) {
        if (cctrl->walk_speed != 0)
            show_graphic(creature, remapped_graphic(GRAPHIC_CHICKEN_WALK), walk_animation_speed(creature));
        else
            show_graphic(creature, remapped_graphic(GRAPHIC_CHICKEN_STAND), 256);
        return;
    }
    if (cctrl->instance_id != 0) {
        const u8 id = cctrl->instance_id < CREATURE_INSTANCES_COUNT ? cctrl->instance_id : 0;
        if (id == INSTANCE_SOLID)
            creature->draw_flags = static_cast<u8>(creature->draw_flags & ~DRAW_TRANSPARENCY);
        show_slot(creature, creature_instances[id].animation_slot, cctrl->instance_anim_speed);
    } else if (cctrl->hit_reaction_turns != 0 || creature->health < 0 ||
               (cctrl->immobile_flags & CIF_FROZEN)) {
        show_slot(creature, SLOT_HURT, 256);
    } else if (cctrl->immobile_flags & 0x01) {
        show_slot(creature, SLOT_STAND, 256);
    } else if (creature->active_state == CrSt_SLAPPED) {
        show_slot(creature, SLOT_SLAPPED, 256);
    } else if (creature->active_state == CrSt_REACTING_TO_ENEMY_BODY ||
               creature->active_state == CrSt_STANDING_ANGRY) {
        show_slot(creature, SLOT_ANGRY, 128);
    } else if (creature->active_state == CrSt_UNCONSCIOUS) {
        show_slot(creature, SLOT_UNCONSCIOUS, 64);
        creature->draw_flags = static_cast<u8>(creature->draw_flags | DRAW_ALWAYS);
    } else if (creature->active_state == CrSt_SLEEPING) {
        creature->draw_flags = static_cast<u8>(creature->draw_flags & ~DRAW_TRANSPARENCY);
        show_slot(creature, SLOT_SLEEPING, 128);
    } else if (cctrl->walk_speed != 0) {
        const s32 speed =
            kind.movement_kind == MOVEMENT_KIND_FIXED_WALK ? 256 : walk_animation_speed(creature);
        if (creature->position.z > creature->floor_height)
            show_slot(creature, SLOT_STAND, 256);
        else
            show_slot(creature, cctrl->carried_thing != 0 ? SLOT_DRAG : SLOT_WALK, speed);
    } else {
        show_slot(creature, SLOT_STAND, 256);
    }
}

} // namespace

s32 creature_sight_radius(const Thing* /*creature*/) {
    return SIGHT_RADIUS;
}

int reveal_slab_to_player(s32 player, s32 slb_x, s32 slb_y) {
    if (player < 0 || player > 3 || !slab_on_map(slb_x, slb_y)) return 0;
    const s32 x0 = slb_x * SLAB_SUBTILES, y0 = slb_y * SLAB_SUBTILES;
    const u32 bit = u32{1} << (MAPEL_REVEALED_SHIFT + static_cast<u32>(player));
    if (map_element_at(x0, y0)->data & bit) return 0;
    for (s32 y = y0; y < y0 + SLAB_SUBTILES; ++y)
        for (s32 x = x0; x < x0 + SLAB_SUBTILES; ++x) map_element_at(x, y)->data |= bit;
    minimap_update_area(x0, y0, SLAB_SUBTILES, SLAB_SUBTILES);
    return 1;
}

void set_slab_revealed_mask(u8 mask, s32 slb_x, s32 slb_y) {
    if (!slab_on_map(slb_x, slb_y)) return;
    const s32 x0 = slb_x * SLAB_SUBTILES, y0 = slb_y * SLAB_SUBTILES;
    const u32 bits = (u32{mask} << MAPEL_REVEALED_SHIFT) & MAPEL_REVEALED_MASK;
    for (s32 y = y0; y < y0 + SLAB_SUBTILES; ++y)
        for (s32 x = x0; x < x0 + SLAB_SUBTILES; ++x) {
            MapElement* e = map_element_at(x, y);
            e->data = (e->data & ~MAPEL_REVEALED_MASK) | bits;
        }
    minimap_update_area(x0, y0, SLAB_SUBTILES, SLAB_SUBTILES);
}

void creature_explore_from_slab(Thing* creature, s32 stl_x, s32 stl_y) {
    const s32 player = creature->owner;
    if (player < 0 || player >= game.hero_player_number || player > 3) return;
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return;
    const s32 sx = stl_x / SLAB_SUBTILES, sy = stl_y / SLAB_SUBTILES;
    if (!slab_on_map(sx, sy)) return;
    const u8 attributes = slab_attributes_at(sx, sy);
    begin_look();
    if (attributes & SLAB_SIGHT_BLOCKS) {
        if (!(attributes & SLAB_SIGHT_SEE_THROUGH)) return;
        for (const auto& d : map_sides) {
            const s32 nx = sx + d[0], ny = sy + d[1];
            if (slab_on_map(nx, ny) && (slab_attributes_at(nx, ny) & SLAB_SIGHT_SEE_THROUGH))
                uncover_slab(player, nx, ny);
        }
        return;
    }
    const s32 radius = creature_sight_radius(creature);
    convert_neutrals_in_sight(creature, sx, sy, radius);
    uncover_slab(player, sx, sy);
    if (radius == SIGHT_RADIUS)
        cast_sight_rays(player, sx, sy);
    else
        cast_rays_one_by_one(player, sx, sy, radius);
}

void sight_look_rays(s32 player, s32 slb_x, s32 slb_y, bool one_by_one) {
    if (player < 0 || player > 3 || !slab_on_map(slb_x, slb_y)) return;
    begin_look();
    if (one_by_one)
        cast_rays_one_by_one(player, slb_x, slb_y, SIGHT_RADIUS);
    else
        cast_sight_rays(player, slb_x, slb_y);
}

// ---- Appearance ---------------------------------------------------------------------------------

void update_creature_graphics(Thing* creature) {
    CreatureControl* cctrl = control_of(creature);
    const CreatureKindData& kind = creature_kind_data[creature->model % CREATURE_MODELS_COUNT];
    creature->draw_flags = static_cast<u8>(
        creature->draw_flags & ~(DRAW_HIDDEN | DRAW_TRANSLUCENT_A | DRAW_TRANSLUCENT_B | DRAW_ALWAYS));
    if (directly_controlled_by_local_player(creature)) {
        creature->draw_flags |= DRAW_HIDDEN;
    } else {
        if (kind.always_translucent) creature->draw_flags |= DRAW_TRANSPARENCY;
        if ((cctrl->spell_flags & CSPF_INVISIBLE) && cctrl->attack_visibility <= 0) {
            if (creature->owner == my_player_number)
                creature->draw_flags |= DRAW_TRANSLUCENT_B;
            else
                creature->draw_flags |= DRAW_HIDDEN;
        }
    }
    const bool locked = (creature->graphic_locked & DRAW_GRAPHIC_LOCKED) != 0;
    if (locked) creature->graphic_locked = static_cast<u8>(creature->graphic_locked & ~DRAW_GRAPHIC_LOCKED);
    if (creature->active_state == CrSt_DROPPING_FROM_CEILING && static_cast<s16>(cctrl->state_timer) >= 0)
        creature->draw_flags |= DRAW_HIDDEN;
    if (!locked) choose_graphic(creature);
    if (cctrl->immobile_flags & CIF_FROZEN)
        thing_set_tint(creature, TINT_FROZEN, TINT_COLOUR);
    else if ((cctrl->combat_role & 0x03) && game.GameTurn % 3 != 0 && creature->owner >= 0 &&
             creature->owner < 4)
        thing_set_tint(creature, TINT_OWNER[creature->owner], TINT_COLOUR);
    else
        thing_set_tint(creature, 0, TINT_NONE);
}

int creature_shows_walk_graphic(const Thing* creature) {
    return creature->animation == get_creature_anim_sprite(creature, SLOT_WALK) ? 1 : 0;
}

int creature_footstep_frame(Thing* creature) {
    if (!creature_shows_walk_graphic(creature)) return 0;
    const s32 before = control_of(creature)->footstep_frame / 256;
    if (creature->current_frame == before) return 0;
    if (creature->current_frame == 1) return 1;
    if (creature->current_frame == 4) return 2;
    return 0;
}

int creature_view_bob_sign(Thing* creature) {
    const s32 p = static_cast<s32>(creature->animation_position);
    const bool up = (p >= 256 && p <= 639) || (p >= 1024 && p <= 1407);
    const s32 sign = up ? 1 : -1;
    return static_cast<s16>(creature->animation) < 0 ? -sign : sign;
}

void creature_set_sprite_size(Thing* creature) {
    const CreatureControl* cctrl = control_of(creature);
    if (cctrl->state_flags & CSF_CHICKEN)
        creature->sprite_size = 300;
    else
        creature->sprite_size = static_cast<u16>(300 + cctrl->exp_level * 300 / 20);
}
