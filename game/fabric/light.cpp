// Lights: the records, the two lists, the shadow cache slots and every operation on a light.
#include "game/fabric/light.h"

#include <algorithm>
#include <cstring>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/light_map.h"

namespace {

constexpr const char* LIGHT_MODULE = "light";

// The descriptor is a plain byte array with the low byte first, so values are put together by
// hand: bytes 0x34, 0x12 give 0x1234. This needs no alignment and does not depend on the machine's
// byte order.
u16 desc16(const LightDesc* desc, int at) {
    return static_cast<u16>(desc->bytes[at] | (desc->bytes[at + 1] << 8));
}

// Number 0 is kept for no light: light_create returns it on failure and the lists end with it.
bool slot_in_range(u16 light) {
    return light > 0 && light < LIGHTS_COUNT;
}

// The light when it is allocated; otherwise the row's report and null.
Light* checked(u16 light, const char* zero_text, const char* free_text) {
    // The report carries this function's source line whoever called, so the two texts are what
    // identifies the operation that failed. Callers treat null as nothing to do.
    if (light == 0) {
        report_error(LIGHT_MODULE, __LINE__, "%s", zero_text);
        return nullptr;
    }
    if (light >= LIGHTS_COUNT || (game.lights[light].flags & LGTF_ALLOCATED) == 0) {
        report_error(LIGHT_MODULE, __LINE__, "%s", free_text);
        return nullptr;
    }
    return &game.lights[light];
}

ThingList& list_of(const Light& l) {
    // The list follows from the dynamic flag alone, so that flag must be right before list_add and
    // must not change while the light is linked, or list_remove would search the wrong list.
    return (l.flags & LGTF_DYNAMIC) ? game.dynamic_lights : game.static_lights;
}

void list_add(Light& l) {
    // The membership bit shares a byte with the flicker value. Linking a light twice would
    // overwrite its next_in_list and could close the chain into a loop.
    if (l.flicker & LIGHT_IN_LIST) {
        report_error(LIGHT_MODULE, __LINE__, "Light is already in list");
        return;
    }
    ThingList& list = list_of(l);
    ++list.count;
    // New lights go to the front, which needs no walk. The light's index must already be set, as
    // it becomes the head of the list.
    l.next_in_list = static_cast<u16>(list.first);
    list.first = l.index;
    l.flicker = static_cast<u8>(l.flicker | LIGHT_IN_LIST);
}

void list_remove(Light& l) {
    // A light that was turned off is already out of its list, so deleting it passes through here
    // without a report.
    if ((l.flicker & LIGHT_IN_LIST) == 0) return;
    ThingList& list = list_of(l);
    // The list is singly linked: the head is replaced directly, any other light needs a walk to
    // find the one before it.
    if (list.first == l.index) {
        list.first = l.next_in_list;
    } else {
        // Walk from the first light; a damaged chain ends the walk after every slot.
        u16 prev = 0;
        u16 at = static_cast<u16>(list.first);
        for (int steps = 0; at != 0 && at != l.index && steps < LIGHTS_COUNT; ++steps) {
            if (!slot_in_range(at)) {
                at = 0;
                break;
            }
            prev = at;
            at = game.lights[at].next_in_list;
        }
        if (at != l.index) {
            // On this failure the count, the link and the membership bit are left as they were.
            report_error(LIGHT_MODULE, __LINE__, "Could not find light %d in list", static_cast<int>(l.index));
            return;
        }
        if (prev == 0) {
            report_error(LIGHT_MODULE, __LINE__, "No prev when removing light from list");
            return;
        }
        game.lights[prev].next_in_list = l.next_in_list;
    }
    if (--list.count < 0) report_error(LIGHT_MODULE, __LINE__, "List has < 0 structures");
    l.next_in_list = 0;
    l.flicker = static_cast<u8>(l.flicker & ~LIGHT_IN_LIST);
}

// Before a static light changes: the base map over the square it covered is rebuilt and
// every static light touching it is drawn again.
void static_rerender(const Light& l) {
    // Positions have 256 units to a subtile, while the radius is already in subtiles. With x 2560
    // and radius 5 the centre is 10 and the square runs from 5 to 15; the edges are held to
    // 0..255.
    const s32 sx = l.position.x >> 8, sy = l.position.y >> 8, r = l.radius;
    lights_flag_static_in_area(std::max(0, sx - r), std::max(0, sy - r), std::min(255, sx + r),
                               std::min(255, sy + r));
}

void rerender_if_static(const Light& l) {
    // Dynamic lights are not part of the base map, so nothing needs rebuilding for them.
    if ((l.flags & LGTF_DYNAMIC) == 0) static_rerender(l);
}

void mark_changed(Light& l) {
    l.flags = static_cast<u8>(l.flags | LGTF_CHANGED);
}

} // namespace

Light* light_get(u16 light) {
    // A number out of range gives record 0 instead of null, so the result can be dereferenced.
    // light_create does not use that record.
    return &game.lights[light < LIGHTS_COUNT ? light : 0];
}

void lights_reset() {
    for (u16 l = 1; l < LIGHTS_COUNT; ++l)
        if (game.lights[l].flags & LGTF_ALLOCATED) light_delete(l);
    // Whatever a damaged record left behind goes too.
    std::memset(game.lights, 0, sizeof(game.lights));
    // Wiping the caches together with the lights matters: a cache still marked in use without a
    // light to own it could not be handed out again.
    std::memset(game.shadow_caches, 0, sizeof(game.shadow_caches));
    game.static_lights = ThingList{0, 0};
    game.dynamic_lights = ThingList{0, 0};
    // The ray tables do not depend on the level, so they are built on the first reset and kept for
    // later ones.
    if (!game.light_tables_built) {
        light_rays_build();
        game.light_tables_built = 1;
    }
}

LightDesc light_desc_make(u16 size, u8 intensity, u8 flicker, const MapPosition& pos, bool dynamic) {
    // Starts all zero, so width, angle and owner, which have no parameter here, read as 0 in
    // light_create unless the caller fills them in.
    LightDesc d{};
    // The counterpart of desc16: low byte first.
    const auto put16 = [&](int at, u32 v) {
        d.bytes[at] = static_cast<u8>(v);
        d.bytes[at + 1] = static_cast<u8>(v >> 8);
    };
    put16(LDESC_SIZE, size);
    d.bytes[LDESC_INTENSITY] = intensity;
    d.bytes[LDESC_FLICKER] = flicker;
    put16(LDESC_X, pos.x);
    put16(LDESC_Y, pos.y);
    put16(LDESC_Z, pos.z);
    d.bytes[LDESC_DYNAMIC] = dynamic ? 1 : 0;
    return d;
}

u16 light_create(const LightDesc* desc) {
    u16 number = 0;
    // The lowest free record is taken, so numbers of deleted lights are used again soon. A holder
    // must drop its number when it deletes the light.
    for (u16 l = 1; l < LIGHTS_COUNT; ++l)
        if ((game.lights[l].flags & LGTF_ALLOCATED) == 0) {
            number = l;
            break;
        }
    if (number == 0) return 0;
    Light& l = game.lights[number];
    // Clears what the previous light left, such as animation flags and cache minimums.
    std::memset(&l, 0, sizeof l);
    l.flags = LGTF_ALLOCATED;
    // Set before list_add, which links the light by its index.
    l.index = number;
    const bool dynamic = (desc->bytes[LDESC_DYNAMIC] & 1) != 0;
    if (dynamic) {
        // Each dynamic light owns one shadow cache until light_delete. It is claimed before the
        // light is linked, so a failure here only has to wipe the record.
        u16 cache = 0;
        for (u16 c = 1; c < SHADOW_CACHES_COUNT; ++c)
            if ((game.shadow_caches[c].in_use & 1) == 0) {
                cache = c;
                break;
            }
        if (cache == 0) {
            report_error(LIGHT_MODULE, __LINE__, "Cannot allocate cache for dynamic light");
            std::memset(&l, 0, sizeof l);
            return 0;
        }
        game.shadow_caches[cache].in_use = 1;
        l.shadow_cache = cache;
        // Must come before list_add, which picks the list by this flag.
        l.flags = static_cast<u8>(l.flags | LGTF_DYNAMIC);
    }
    list_add(l);
    l.position = MapPosition{desc16(desc, LDESC_X), desc16(desc, LDESC_Y), desc16(desc, LDESC_Z)};
    l.size = desc16(desc, LDESC_SIZE);
    l.intensity = desc->bytes[LDESC_INTENSITY];
    // The flicker value sits above the membership bit: a flicker of 3 adds 6 to the byte. Keeping
    // the bit that list_add has just set is essential, or the light could never be unlinked.
    l.flicker = static_cast<u8>((l.flicker & LIGHT_IN_LIST) | (desc->bytes[LDESC_FLICKER] << 1));
    l.width = desc16(desc, LDESC_WIDTH);
    l.anglexy = desc16(desc, LDESC_ANGLEXY);
    l.owner_slab = desc16(desc, LDESC_OWNER);
    // The flags are written whole, so the dynamic flag has to be put in again. A new light starts
    // switched on, which matches its place in a list.
    l.flags = static_cast<u8>(LGTF_ALLOCATED | LGTF_ON | LGTF_CHANGED | (dynamic ? LGTF_DYNAMIC : 0));
    return number;
}

void light_delete(u16 light) {
    if (light == 0) {
        report_error(LIGHT_MODULE, __LINE__, "Attempt to delete light 0");
        return;
    }
    // A second delete of the same number ends here quietly, as long as the record has not been
    // handed out again.
    if (light >= LIGHTS_COUNT || (game.lights[light].flags & LGTF_ALLOCATED) == 0) return;
    Light& l = game.lights[light];
    // Zeroing the cache also clears its in_use bit, which returns it for the next dynamic light.
    // Static lights hold number 0 and skip this.
    if (l.shadow_cache > 0 && l.shadow_cache < SHADOW_CACHES_COUNT)
        std::memset(&game.shadow_caches[l.shadow_cache], 0, sizeof(ShadowCache));
    // Rerendering needs the position and radius, and unlinking needs the flags and next_in_list,
    // so the record is wiped last.
    rerender_if_static(l);
    list_remove(l);
    std::memset(&l, 0, sizeof l);
}

int light_is_allocated(u16 light) {
    return light < LIGHTS_COUNT && (game.lights[light].flags & LGTF_ALLOCATED) ? 1 : 0;
}

const MapPosition* light_get_position(u16 light) {
    // Points into the record itself: the value changes with the light and reads as zero after a
    // delete. A number out of range gives the position of record 0.
    return &light_get(light)->position;
}

void light_set_position(u16 light, const MapPosition* pos) {
    // Unlike the setters that use checked, a bad number is ignored here without a report.
    if (!slot_in_range(light) || !light_is_allocated(light)) return;
    Light& l = game.lights[light];
    // Repeating the same position costs nothing: no area is rebuilt and no change is marked.
    if (l.position.x == pos->x && l.position.y == pos->y && l.position.z == pos->z) return;
    // Called before the move so that the square the light is leaving gets rebuilt; the old
    // position would be lost afterwards.
    rerender_if_static(l);
    l.position = *pos;
    mark_changed(l);
}

s32 light_get_anglexy(u16 light) {
    const Light* l = checked(light, "Attempt to get anglexy of light 0",
                             "Attempt to get anglexy of unallocated light structure");
    // 0 is also a valid angle, so the result alone does not tell a bad number from a light at
    // angle 0. The other getters work the same way.
    return l ? l->anglexy : 0;
}

void light_set_anglexy(u16 light, s32 angle) {
    Light* l = checked(light, "Attempt to set anglexy of light 0",
                       "Attempt to set anglexy of unallocated light structure");
    if (!l) return;
    // Masked before the comparison, so an angle that wraps to the current one counts as no change.
    const u16 a = static_cast<u16>(angle & ANGLE_MASK);
    if (a == l->anglexy) return;
    l->anglexy = a;
    mark_changed(*l);
}

s32 light_get_anglexy_anim_step(u16 light) {
    const Light* l = checked(light, "Attempt to get anglexy anim step of light 0",
                             "Attempt to get anglexy anim step of unallocated light structure");
    return l ? static_cast<u16>(l->anglexy_anim_step) : 0;
}

void light_set_anglexy_anim_step(u16 light, s32 step) {
    Light* l = checked(light, "Attempt to set anglexy anim step of light 0",
                       "Attempt to set anglexy anim step of unallocated light structure");
    if (!l) return;
    const s16 s = static_cast<s16>(step & ANGLE_MASK);
    // No change is marked, because the step alters nothing visible until light_animate adds it to
    // the angle. A step of 0 stops the turning.
    if (s != l->anglexy_anim_step) l->anglexy_anim_step = s;
}

s32 light_get_width(u16 light) {
    const Light* l =
        checked(light, "Attempt to get width of light 0", "Attempt to get width of unallocated light structure");
    return l ? l->width : 0;
}

void light_set_width(u16 light, s32 width) {
    Light* l = checked(light, "Attempt to set width of light 0",
                       "Attempt to set width of unallocated dynamic light structure");
    if (!l) return;
    const u16 w = static_cast<u16>(width);
    if (w == l->width) return;
    l->width = w;
    mark_changed(*l);
}

s32 light_get_intensity(u16 light) {
    const Light* l = checked(light, "Attempt to get intensity of light 0",
                             "Attempt to get intensity of unallocated light structure");
    return l ? l->intensity : 0;
}

void light_set_intensity(u16 light, u8 intensity) {
    Light* l = checked(light, "Attempt to set intensity of light 0",
                       "Attempt to set intensity of unallocated light structure");
    if (!l || l->intensity == intensity) return;
    // The area is flagged while the light still has its old intensity.
    rerender_if_static(*l);
    l->intensity = intensity;
    // A cached light whose intensity stays at or below its cached minimum keeps its shadows.
    if (intensity > l->min_cached_intensity) mark_changed(*l);
}

s32 light_get_size(u16 light) {
    const Light* l =
        checked(light, "Attempt to get size of light 0", "Attempt to get size of unallocated light structure");
    return l ? l->size : 0;
}

void light_set_size(u16 light, u16 size) {
    Light* l =
        checked(light, "Attempt to set size of light 0", "Attempt to set size of unallocated light structure");
    if (!l || l->size == size) return;
    rerender_if_static(*l);
    l->size = size;
    // The cached minimum is in whole steps of 256: a minimum of 3 means 768, so size 768 keeps the
    // shadows and 769 marks the light changed.
    if (size > l->min_cached_size * 256) mark_changed(*l);
}

void light_animate_size(u16 light, u16 minimum, u16 maximum, u16 step, u8 direction) {
    Light* l = checked(light, "Attempt to animate size of light 0",
                       "Attempt to animate size of unallocated light structure");
    if (!l) return;
    // Only sets up the swing: the current size stays until light_animate runs. Direction 1 grows,
    // any other value shrinks.
    l->size_min = minimum;
    l->size_max = maximum;
    l->size_step = step;
    l->size_direction = direction;
    l->flags = static_cast<u8>(l->flags | LGTF_SIZE_ANIMATES);
}

void light_stop_animating_size(u16 light) {
    Light* l = checked(light, "Attempt to stop animating size of light 0",
                       "Attempt to stop animating size of unallocated light structure");
    // The size stays where the animation left it, and the limits and step stay in the record.
    if (l) l->flags = static_cast<u8>(l->flags & ~LGTF_SIZE_ANIMATES);
}

void light_animate_intensity(u16 light, u8 minimum, u8 maximum, u8 step, u8 direction) {
    Light* l = checked(light, "Attempt to animate intensity of light 0",
                       "Attempt to animate intensity of unallocated light structure");
    if (!l) return;
    // Works like light_animate_size with its own flag and fields, so size and intensity can swing
    // independently.
    l->intensity_min = minimum;
    l->intensity_max = maximum;
    l->intensity_step = step;
    l->intensity_direction = direction;
    l->flags = static_cast<u8>(l->flags | LGTF_INTENSITY_ANIMATES);
}

void light_stop_animating_intensity(u16 light) {
    Light* l = checked(light, "Attempt to stop animating intensity of light 0",
                       "Attempt to stop animating intensity of unallocated light structure");
    if (l) l->flags = static_cast<u8>(l->flags & ~LGTF_INTENSITY_ANIMATES);
}

void light_animate(u16 light) {
    // The allocated flag is not tested: a free record is all zero, so no animation flag or angle
    // step is set and nothing happens.
    if (!slot_in_range(light)) return;
    Light& l = game.lights[light];
    if (l.flags & LGTF_SIZE_ANIMATES) {
        if (l.size_direction == 1) {
            // With limits 200 and 450, step 100 and size 300 growing, the sizes run 400, 450, 350,
            // 250, 200 and then up again. The limit itself is set when a step would reach or pass
            // it, and the direction turns in that same call.
            if (s32{l.size} + l.size_step < l.size_max) {
                l.size = static_cast<u16>(l.size + l.size_step);
            } else {
                l.size = l.size_max;
                l.size_direction = 2;
            }
        } else if (s32{l.size} - l.size_step > l.size_min) {
            l.size = static_cast<u16>(l.size - l.size_step);
        } else {
            l.size = l.size_min;
            l.size_direction = 1;
        }
        mark_changed(l);
    }
    if (l.flags & LGTF_INTENSITY_ANIMATES) {
        if (l.intensity_direction == 1) {
            // The same swing in bytes. Adding in 32 bits matters here: 250 plus 10 gives 260 and
            // is caught by the maximum, where a byte would wrap to 4.
            if (s32{l.intensity} + l.intensity_step < l.intensity_max) {
                l.intensity = static_cast<u8>(l.intensity + l.intensity_step);
            } else {
                l.intensity = l.intensity_max;
                l.intensity_direction = 2;
            }
        } else if (s32{l.intensity} - l.intensity_step > l.intensity_min) {
            l.intensity = static_cast<u8>(l.intensity - l.intensity_step);
        } else {
            l.intensity = l.intensity_min;
            l.intensity_direction = 1;
        }
        mark_changed(l);
    }
    if (l.anglexy_anim_step != 0) {
        l.anglexy = static_cast<u16>(l.anglexy + l.anglexy_anim_step);
        mark_changed(l);
    }
}

void light_turn_on(u16 light) {
    Light* l = checked(light, "Attempt to turn on light 0", "Attempt to turn on unallocated light structure");
    // A light already on is left alone. Without this test list_add would report it as already
    // linked.
    if (!l || (l->flags & LGTF_ON)) return;
    l->flags = static_cast<u8>(l->flags | LGTF_ON);
    list_add(*l);
    mark_changed(*l);
}

void light_turn_off(u16 light) {
    Light* l = checked(light, "Attempt to turn off light 0", "Attempt to turn off unallocated light structure");
    if (!l || (l->flags & LGTF_ON) == 0) return;
    l->flags = static_cast<u8>(l->flags & ~LGTF_ON);
    // The on flag is already clear here, but the light is still linked. The record, its settings
    // and its shadow cache all stay, so light_turn_on needs no new allocation.
    rerender_if_static(*l);
    list_remove(*l);
}

void lights_delete_static_in_area(s32 x1, s32 y1, s32 x2, s32 y2) {
    // Only linked static lights are reached, so dynamic lights and lights turned off stay. The
    // bounds are subtiles and inclusive on all four sides.
    u16 at = static_cast<u16>(game.static_lights.first);
    for (int steps = 0; at != 0 && slot_in_range(at) && steps < LIGHTS_COUNT; ++steps) {
        const Light& l = game.lights[at];
        // Read before the delete, which wipes the record and its link with it.
        const u16 next = l.next_in_list;
        const s32 sx = l.position.x >> 8, sy = l.position.y >> 8;
        if (sx >= x1 && sx <= x2 && sy >= y1 && sy <= y2) light_delete(at);
        at = next;
    }
}

void light_set_uncached(u16 light) {
    Light* l = checked(light, "Attempt to set light 0 uncached", "Attempt to set unallocated light structure uncached");
    // light_create starts a light without this flag.
    if (l) l->flags = static_cast<u8>(l->flags | LGTF_UNCACHED);
}

void light_set_minimum_cache_size(u16 light, s32 min_size, s32 min_intensity) {
    Light* l = checked(light, "Attempt to set minimum light size for light 0",
                       "Attempt to set minimum light size for unallocated light structure");
    if (!l) return;
    // Only dynamic lights are given a shadow cache, so a minimum has no meaning for a static one
    // and is refused with a report.
    if ((l->flags & LGTF_DYNAMIC) == 0) {
        report_error(LIGHT_MODULE, __LINE__, "Attempt to set_minimum light size to cache on non dynamic light");
        return;
    }
    // The light stays on and in its list whether or not it was on.
    l->min_cached_size = static_cast<u8>(std::clamp(min_size, 0, 255));
    // Values are held to what the fields can store rather than cut off: a size of 300 becomes 255,
    // where a plain cast to a byte would give 44.
    l->min_cached_intensity = static_cast<u16>(std::clamp(min_intensity, 0, 65535));
}
