/*
 * Creates the things of the game, from creatures and objects to doors and cave-ins, and returns
 * null when one cannot be made. A constructor typically checks its kind and the free slots,
 * allocates, calls set_common, fills the rest from the kind's table and then links the thing into
 * its class list and the map. Checks precede allocation and random draws, so a refusal there
 * leaves nothing to undo. The order of steps matters: lights need the position, lifetimes may need
 * the animation, and growth needs the lifetime. thing_new_by_class picks the constructor for
 * callers that hold a class number.
 */
#include "game/core/create.h"

#include "game/core/create_services.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/good.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/shot.h"
#include "game/fabric/trap.h"
#include "game/interface/sound.h"
#include "game/render/engine.h"

#include <cstring>

namespace {

constexpr const char* MODULE = "inits";

constexpr s32 POWER_CAVE_IN = 7;
constexpr s32 HERO_DOOR_MODEL = 49;
constexpr s32 DUNGEON_HEART_MODEL = 5;

// Stores the low byte first, whatever the machine's byte order: 0x0120 becomes 0x20, 0x01. Writing
// bytes also puts no alignment demand on p.
void put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// Hands a light description to the light system: size, intensity, flicker, the
// thing's position and the dynamic flag; angle and width 0. Returns the light or 0.
u16 make_light(const Thing* thing, u16 size, u8 intensity, u8 flicker, u8 dynamic) {
    // Reads the thing's position, so set_common must have run before a light is made.
    const LightDesc desc = light_desc_make(size, intensity, flicker, thing->position, dynamic != 0);
    return light_create(&desc);
}

// What every constructor sets: class, model, owner, position, parent = itself and the
// creation turn.
void set_common(Thing* thing, u8 thing_class, s32 model, s32 owner, const MapPosition* pos) {
    thing->thing_class = thing_class;
    thing->model = static_cast<u8>(model);
    thing->owner = static_cast<s8>(owner);
    thing->position = *pos;
    // A thing is its own parent by default; constructors that take a parent overwrite this
    // afterwards, so set_common has to come first.
    thing->parent = thing->index;
    thing->creation_turn = game.GameTurn;
}

void add_to_class_list(Thing* thing) {
    // A class without a list is passed over silently.
    ThingList* list = thing_class_list_for(thing->thing_class);
    if (list) thing_add_to_class_list(thing, list);
}

void set_draw_flag(Thing* thing, u8 flag, bool on) {
    if (on)
        thing->draw_flags |= flag;
    else
        thing->draw_flags = static_cast<u8>(thing->draw_flags & ~flag);
}

// A draw from game_seed in [lo, hi] inclusive. The caller has checked lo <= hi.
s32 draw_in_range(s32 lo, s32 hi) {
    // The added 1 makes hi reachable: for 3 to 5 the draw is one of three values, 0 to 2, added to
    // 3. With lo equal to hi the result is fixed, yet a draw is still made.
    return lo + static_cast<s32>(game_random(static_cast<u32>(hi - lo + 1)));
}

bool owner_has_dungeon(s32 owner) {
    // Guards the indexing of game.dungeons; the neutral player is refused even when its number
    // lies within the table.
    return owner >= 0 && owner < DUNGEONS_COUNT && owner != game.neutral_player_number;
}

// The ranges an effect element kind draws from must not be empty: an empty range would
// be a draw modulo zero. A kind with one is refused before anything is drawn.
bool effect_element_kind_ranges_valid(const EffectElementKindInfo* kind) {
    // A graphic of -1 means the constructor draws neither size nor speed, so those ranges do not
    // matter then.
    if (kind->graphic != -1) {
        if (kind->size_min > kind->size_max || kind->speed_min > kind->speed_max) return false;
    }
    if (kind->lifetime_min > 0 && kind->lifetime_min > kind->lifetime_max) return false;
    return true;
}

// Lifetime and growth of an effect element of the kind; draws the lifetime when the
// kind has a lifetime range.
void effect_element_set_lifetime(Thing* thing, const EffectElementKindInfo* kind) {
    s32 lifetime;
    // Without a lifetime range the element lives for the turns its animation takes, so the
    // animation must be set before this runs.
    if (kind->lifetime_min > 0)
        lifetime = draw_in_range(kind->lifetime_min, kind->lifetime_max);
    else
        lifetime = get_anim_speed_for_turns(thing->animation, thing->animation_speed);
    // Health holds the lifetime, and effect_element_set_growth reads it back from there.
    thing->health = static_cast<s16>(lifetime);
}

void effect_element_set_growth(Thing* thing, s32 kind_number, const EffectElementKindInfo* kind) {
    // An element that does not grow keeps the size drawn for its animation, because the return
    // skips the sprite size set at the end.
    if (!kind->grows) {
        thing->size_change = 0;
        return;
    }
    thing->size_min = kind->size_min;
    thing->size_max = kind->size_max;
    const s32 lifetime = thing->health;
    if (lifetime <= 0) {
        // Growing over no lifetime would divide by zero: the element keeps its size.
        report_error(MODULE, __LINE__, "Effect element kind %d grows over a lifetime of %d", kind_number,
                     lifetime);
        thing->size_change = 0;
    } else {
        // Whole-number division: sizes 100 to 300 over 20 turns give 10 a turn, and over 30 turns
        // give 6, the remainder being lost. A size span smaller than the lifetime gives 0.
        s32 change = (s32{kind->size_max} - s32{kind->size_min}) / lifetime;
        if (kind->grows_and_shrinks) {
            // Growing and shrinking back covers the span twice in the same lifetime, so the step
            // doubles: 10 a turn becomes 20.
            change *= 2;
            thing->draw_mode_flags |= 0x02;
        }
        thing->size_change = static_cast<u8>(change);
    }
    // Growth starts from the smallest size, replacing the random size that the animation was
    // given.
    thing->sprite_size = kind->size_min;
}

// The lowest hero door number 1..255 that no other hero door holds; 0 when all are.
u8 free_hero_door_number(const Thing* door) {
    bool taken[256] = {};
    // Hero doors are objects, so the walk goes through the whole object list and picks them out by
    // model.
    const ThingList* list = thing_class_list_for(TCls_Object);
    s32 n = list ? list->first : 0;
    // The guard limits the walk to THINGS_COUNT steps, so a list that loops back on itself still
    // ends.
    for (s32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        const Thing* t = thing_get(static_cast<u32>(n));
        // The door being numbered is left out, so a number already in its own data cannot block
        // itself.
        if (t != door && t->model == HERO_DOOR_MODEL) taken[t->class_data[0]] = true;
        n = t->next_of_class;
    }
    // Starts at 1 because 0 is the answer for no free number. With 1, 2 and 4 taken the result is
    // 3.
    for (int i = 1; i < 256; ++i)
        if (!taken[i]) return static_cast<u8>(i);
    return 0;
}

} // namespace

void set_two_bit_draw_mode(Thing* thing, u8 mode) {
    // The mode sits in bits 4 and 5, and the other draw flags are kept. Mode 2 sets 0x20; a mode
    // above 3 loses its higher bits.
    thing->draw_flags = static_cast<u8>((thing->draw_flags & ~0x30) | ((mode & 3) << 4));
}

// ---- Creatures ----------------------------------------------------------------------

Thing* thing_new_creature(const MapPosition* pos, s32 model, s32 owner) {
    if (model < 0 || model >= CREATURE_MODELS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create creature of model %d", model);
        return nullptr;
    }
    // A creature needs two records, a thing and a creature control. Both are tested before either
    // is taken.
    if (creature_control_find_free() == 0 || !thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create creature because there are too many fucking things "
                     "allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    CreatureControl* cctrl = thing ? creature_control_alloc() : nullptr;
    if (!thing || !cctrl) {
        // If the control record cannot be had after all, the thing already allocated is given back
        // so that its slot does not leak.
        if (thing) thing_delete(thing, 0);
        return nullptr;
    }
    const CreatureStatsView stats = creature_stats_view(model);
    set_common(thing, TCls_Creature, model, owner, pos);
    // Links the thing to its control record by number.
    thing->control_number = cctrl->index;
    thing->footprint = stats.footprint;
    thing->height = stats.height;
    thing->collision_width = stats.footprint;
    thing->collision_height = stats.height;
    thing->fall_acceleration = 32;
    thing->floor_decay = 32;
    thing->air_decay = 8;
    thing->bounce_factor = 0;
    thing->facing = 0;
    thing->pitch = 0;
    thing->movement_flags |= TMV_CONSTRUCTED;

    cctrl->move_speed = get_creature_speed(thing);
    const CreatureKindData& kd = creature_kind_data[model];
    cctrl->shot_offset_sideways = kd.shot_offset_sideways;
    cctrl->shot_offset_forward = kd.shot_offset_forward;
    cctrl->shot_offset_height = kd.shot_offset_height;
    thing_set_animation(thing, get_creature_anim_sprite(thing, 0), 256, 300, 0, 0, 2);

    // The creature's own two draws, in this order.
    cctrl->creation_random_a = static_cast<u8>(game_random(13) + 17);
    cctrl->creation_random_b = static_cast<u8>(game_random(7));

    // Creatures of the hero player start without a target player and with the request to choose
    // one set.
    if (owner == game.hero_player_number) {
        cctrl->target_player = -1;
        cctrl->retarget_wanted = 1;
    }
    cctrl->creation_position = thing->position;
    // The remembered position lies on the floor, even when the creature itself is created above
    // it.
    cctrl->creation_position.z = static_cast<u16>(get_floor_height_at(&thing->position));
    cctrl->last_damager_owner = -1;
    if (stats.flies) thing->movement_flags |= TMV_FLYING;

    // The level is set before it is read back, since maximum health and the dungeon's score below
    // both depend on it.
    creature_set_level(thing, 0);
    const s32 level = cctrl->exp_level;
    const s32 health = creature_max_health_at_level(model, level);
    thing->health = static_cast<s16>(health);
    // Current and maximum health start equal.
    cctrl->max_health = static_cast<u16>(health);

    add_to_class_list(thing);
    mapwho_place_thing(thing);
    // Owners outside 0 to 5 are kept off this list.
    if (owner >= 0 && owner <= 5) add_creature_to_corvo_list(thing);
    creature_set_start_state(thing);
    // The level test keeps the index inside the ten score entries used for a model; an owner
    // without a dungeon adds no score.
    if (owner_has_dungeon(owner) && level >= 0 && level < 10)
        game.dungeons[owner].total_creature_score += game.creature_scores[model][level];
    cctrl->kind_value_488 = creature_kind_value_488[model];
    return thing;
}

// ---- Objects ------------------------------------------------------------------------

Thing* thing_new_object(const MapPosition* pos, s32 model, s32 owner, s32 parent) {
    if (model < 0 || model >= OBJECT_MODELS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create object of model %d", model);
        return nullptr;
    }
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create object because there are too many fucking things "
                     "allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    const ObjectModelInfo& info = object_model_info[model];
    const ObjectConfigView config = object_config_view(model);
    set_common(thing, TCls_Object, model, owner, pos);
    // Replaces the parent set by set_common. A parent of -1 is stored as 0xFFFF, so an object
    // without a parent can be told from one that is its own.
    thing->parent = parent == -1 ? 0xFFFF : static_cast<u16>(parent);
    thing->footprint = info.model_footprint;
    thing->height = info.model_height;
    thing->collision_width = info.model_footprint;
    thing->collision_height = info.model_height;
    thing->health = static_cast<s16>(config.start_health);
    thing->floor_decay = 204;
    thing->air_decay = 51;
    thing->bounce_factor = 0;
    thing->fall_acceleration = config.fall_acceleration;
    thing->movement_flags |= TMV_CONSTRUCTED;
    if (config.not_moved) thing->movement_flags |= TMV_NOT_MOVED;

    // thing_set_animation remaps the graphic for the active sprite set.
    thing_set_animation(thing, info.model_animation, info.model_animation_speed, info.model_sprite_size, -1,
                        info.random_start_frame ? -1 : 0, info.animation_mode);
    set_draw_flag(thing, 0x02, config.draw_flag_02 != 0);
    set_draw_flag(thing, 0x01, info.starts_hidden != 0);
    // Sets the layer from the model table; model 33 overrides it in the switch below, which is why
    // the switch comes later.
    set_two_bit_draw_mode(thing, info.draw_layer);
    thing->active_state = info.initial_state;

    if (config.light_size != 0) {
        thing->light_number = make_light(thing, config.light_size, config.light_intensity,
                                         config.light_flicker, config.light_is_dynamic);
        // Running out of lights is reported but does not stop the creation: the object stays, with
        // light number 0.
        if (thing->light_number == 0) report_error(MODULE, __LINE__, "Cannot allocate light to object");
    }

    // Adjustments for single models, made after the table values so that they win over them.
    switch (model) {
        case 3: thing->gold_amount = static_cast<u32>(s32{create_constants.gold_chest_amount}); break;
        case 6: thing->gold_amount = static_cast<u32>(s32{create_constants.gold_pot_amount}); break;
        case 43: thing->gold_amount = static_cast<u32>(s32{create_constants.gold_pile_amount}); break;
        case DUNGEON_HEART_MODEL:
            thing->class_data[1] = 1;
            // Light 0 means none was allocated, so there is nothing to adjust.
            if (thing->light_number != 0) light_set_minimum_cache_size(thing->light_number, 0, 56);
            break;
        case 33: set_two_bit_draw_mode(thing, 2); break;
        case HERO_DOOR_MODEL: {
            // Chosen before this door joins the object list. With all 255 numbers taken the door
            // is still created, holding number 0.
            const u8 number = free_hero_door_number(thing);
            if (number == 0) report_error(MODULE, __LINE__, "Could not allocate number for hero door");
            thing->class_data[0] = number;
            break;
        }
        default: break;
    }
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    return thing;
}

// ---- Shots --------------------------------------------------------------------------

Thing* thing_new_shot(const MapPosition* pos, s32 kind, s32 owner) {
    if (kind < 0 || kind >= SHOT_KINDS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create shot of kind %d", kind);
        return nullptr;
    }
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create shot because there are too many fucking things "
                     "allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    const ShotKindInfo& info = shot_kind_info[kind];
    set_common(thing, TCls_Shot, kind, owner, pos);
    // From here the shot's flight, look and damage come from its kind's row alone; the caller
    // supplies position, kind and owner.
    thing->field_33 = info.byte_33;
    thing->bounce_factor = info.bounce_factor;
    thing->fall_acceleration = info.fall_acceleration;
    thing->floor_decay = info.floor_decay;
    thing->air_decay = info.air_decay;
    thing->movement_flags |= TMV_CONSTRUCTED;
    thing_set_animation(thing, static_cast<u16>(info.graphic), 256, info.sprite_size, -1, 0, 2);
    set_draw_flag(thing, 0x01, info.not_drawn != 0);
    set_draw_flag(thing, 0x02, info.draw_flag_02 != 0);
    set_two_bit_draw_mode(thing, info.draw_mode);
    thing->footprint = info.footprint;
    thing->height = info.height;
    thing->collision_width = info.footprint;
    thing->collision_height = info.height;
    thing->shot_damage = info.damage;
    // Health comes from the kind's table, not from the creature that fires; the caller can change
    // it on the returned thing.
    thing->health = static_cast<s16>(info.health);
    if (info.light_size != 0) {
        // A shot's light is always made dynamic, unlike an object's, where the configuration
        // decides.
        thing->light_number = make_light(thing, info.light_size, info.light_intensity, info.light_flicker, 1);
        if (thing->light_number == 0) report_error(MODULE, __LINE__, "Cannot allocate dynamic light to shot");
    }
    mapwho_place_thing(thing);
    add_to_class_list(thing);
    return thing;
}

// ---- Effect elements ----------------------------------------------------------------

Thing* thing_new_effect_element(const MapPosition* pos, s32 kind, s32 owner) {
    if (kind < 0 || kind >= EFFECT_ELEMENT_KINDS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create effect element of kind %d", kind);
        return nullptr;
    }
    // Both refusals are silent, unlike the bad kind above. Callers must expect null in ordinary
    // play, whenever the slots run out or the camera test fails.
    if (!thing_slot_available(0) || !position_near_any_player_camera(pos)) return nullptr;
    const EffectElementKindInfo* info = &effect_element_kind_info[kind];
    // Checked before the allocation and the first draw, so a refused kind costs neither a slot nor
    // a step of the random sequence.
    if (!effect_element_kind_ranges_valid(info)) {
        report_error(MODULE, __LINE__, "Effect element kind %d has an empty range", kind);
        return nullptr;
    }
    Thing* thing = thing_alloc(0);
    if (!thing) return nullptr;
    set_common(thing, TCls_EffectElem, kind, owner, pos);
    thing->next_on_subtile = 0;
    thing->footprint = 1;
    thing->height = 1;
    thing->collision_width = 1;
    thing->collision_height = 1;
    if (info->graphic != -1) {
        // Size is drawn before speed. The order decides which value each draw yields, and
        // thing_change_effect_element_kind uses the opposite one.
        const s32 size = draw_in_range(info->size_min, info->size_max);
        const s32 speed = draw_in_range(info->speed_min, info->speed_max);
        thing_set_animation(thing, static_cast<u16>(info->graphic), speed, size, -1, 0, info->drawing_mode);
        set_draw_flag(thing, 0x02, info->draw_flag_02 != 0);
        set_two_bit_draw_mode(thing, info->draw_mode);
        set_draw_flag(thing, 0x40, info->draw_flag_40 != 0);
    } else {
        // Without a graphic the element gets the flag that shots use for not being drawn, and it
        // takes no size or speed draw.
        thing->draw_flags |= 0x01;
    }
    thing->fall_acceleration = info->fall_acceleration;
    thing->floor_decay = info->floor_decay;
    thing->air_decay = info->air_decay;
    thing->movement_flags |= TMV_CONSTRUCTED;
    if (info->pushable) thing->movement_flags |= TMV_PUSHABLE;
    // Must follow the animation, whose length may set the lifetime, and come before the growth,
    // which divides by that lifetime.
    effect_element_set_lifetime(thing, info);
    effect_element_set_growth(thing, kind, info);
    if (info->light_size != 0) {
        thing->light_number =
            make_light(thing, info->light_size, info->light_intensity, info->light_flicker, 1);
        if (thing->light_number == 0) report_error(MODULE, __LINE__, "Cannot allocate dynamic light to shot");
    }
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    return thing;
}

// Changes a living element in place: its index, owner, position and list links stay, so it is not
// linked again. A bad kind or an empty range leaves it untouched.
void thing_change_effect_element_kind(Thing* thing, s32 kind) {
    if (kind < 0 || kind >= EFFECT_ELEMENT_KINDS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot change effect element to kind %d", kind);
        return;
    }
    const EffectElementKindInfo* info = &effect_element_kind_info[kind];
    // Size and speed are tested here whatever the graphic is, because both are drawn below without
    // a condition.
    if (info->speed_min > info->speed_max || info->size_min > info->size_max ||
        (info->lifetime_min > 0 && info->lifetime_min > info->lifetime_max)) {
        report_error(MODULE, __LINE__, "Effect element kind %d has an empty range", kind);
        return;
    }
    // Speed first, then size: the reverse of the constructor.
    const s32 speed = draw_in_range(info->speed_min, info->speed_max);
    const s32 size = draw_in_range(info->size_min, info->size_max);
    thing->model = static_cast<u8>(kind);
    thing_set_animation(thing, static_cast<u16>(info->graphic), speed, size, info->draw_flag_40 ? 1 : 0, 0,
                        2);
    set_draw_flag(thing, 0x02, info->draw_flag_02 != 0);
    set_two_bit_draw_mode(thing, info->draw_mode);
    thing->fall_acceleration = info->fall_acceleration;
    thing->floor_decay = info->floor_decay;
    thing->air_decay = info->air_decay;
    // The lifetime starts anew for the new kind; what was left of the old one is dropped. It comes
    // after the animation, which it may depend on.
    effect_element_set_lifetime(thing, info);
    // Counts the frames of the animation just set, so it cannot move above that call.
    thing->frame_count = static_cast<u8>(graphic_frame_count(thing->animation));
}

// ---- Dead creatures -----------------------------------------------------------------

Thing* thing_new_dead_creature(MapPosition* pos, s32 model, u8 mode, s32 owner, u8 exp_level) {
    if (model < 0 || model >= CREATURE_MODELS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create dead creature of model %d", model);
        return nullptr;
    }
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create dead creature because there are too many fucking "
                     "things allocated");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    // Writes to the caller's position, which is why the parameter is not const; a caller that
    // needs its height must pass a copy.
    pos->z = 0;
    set_common(thing, TCls_DeadCreature, model, owner, pos);
    thing->dead_exp_level = exp_level;
    // The body is put on the floor below x and y, replacing the zero height copied from the
    // caller's position.
    thing->position.z = static_cast<u16>(get_floor_height_at(&thing->position));
    // A body has no extent, in contrast to a living creature, which takes its size from its stats.
    thing->footprint = 0;
    thing->height = 0;
    thing->collision_width = 0;
    thing->collision_height = 0;
    thing->fall_acceleration = 16;
    thing->floor_decay = 204;
    thing->air_decay = 51;
    thing->bounce_factor = 0;
    thing->movement_flags |= TMV_CONSTRUCTED;
    if (creature_kind_data[model].always_translucent) set_two_bit_draw_mode(thing, 3);
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    // A lying body goes straight to state 2 with its final pose, while a dying one starts in state
    // 1 with a slower animation and a sound. Another mode sets neither state nor animation here.
    if (mode == DEAD_CREATURE_LYING) {
        thing_set_animation(thing, get_creature_anim_sprite(thing, 17), 256, 300, 0, 0, 2);
        thing->active_state = 2;
    } else if (mode == DEAD_CREATURE_DYING) {
        thing->active_state = 1;
        thing_set_animation(thing, get_creature_anim_sprite(thing, 15), 128, 300, 0, 0, 2);
        // Three times the turns that the dying animation takes at speed 128, so the animation has
        // to be set first: 10 turns give a health of 30.
        thing->health = static_cast<s16>(3 * get_anim_speed_for_turns(thing->animation, 128));
        creature_play_sound(thing, 9, 0, 0);
    }
    // Adds a twentieth of the base size for each level: level 0 gives 300 and level 10 gives 450.
    // It follows the animation calls, which are given the plain 300.
    thing->sprite_size = static_cast<u16>(300 + s32{exp_level} * 300 / 20);
    return thing;
}

// ---- Effect generators, traps, doors, ambient sounds, cave-ins ----------------------

Thing* thing_new_effect_generator(const MapPosition* pos, s32 kind, u16 range, s32 owner, s32 parent) {
    // The kind comes from a level file: a kind out of the generator table makes nothing.
    if (kind < 0 || kind >= EFFECT_GENERATOR_KINDS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create effect generator of kind %d", kind);
        return nullptr;
    }
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create effect generator because there are too many fucking "
                     "things allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    set_common(thing, TCls_EffectGen, kind, owner, pos);
    // The same rule as for objects: -1 is stored as 0xFFFF in place of the thing's own index.
    thing->parent = parent == -1 ? 0xFFFF : static_cast<u16>(parent);
    // The range takes the first two bytes of the class data, low byte first.
    put16(thing->class_data, range);
    thing->health = -1;
    thing->draw_flags |= 0x01;
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    return thing;
}

Thing* thing_new_trap(const MapPosition* pos, s32 kind, s32 owner) {
    if (kind < 0 || kind >= TRAP_KINDS_COUNT) {
        report_error(MODULE, __LINE__, "Cannot create trap of kind %d", kind);
        return nullptr;
    }
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create trap because there are too many fucking things "
                     "allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    const TrapKindInfo& info = trap_kind_info[kind];
    set_common(thing, TCls_Trap, kind, owner, pos);
    thing->next_on_subtile = 0;
    // A random start frame is asked for with -1, and 0 is passed otherwise, as for objects.
    thing_set_animation(thing, static_cast<u16>(info.graphic), info.anim_speed, info.sprite_size,
                        info.draw_flag_40 ? 1 : 0, info.random_start_frame ? -1 : 0, 2);
    set_draw_flag(thing, 0x02, info.draw_flag_02 != 0);
    set_draw_flag(thing, 0x40, info.draw_flag_40 != 0);
    thing->footprint = info.footprint;
    thing->height = info.height;
    thing->collision_width = info.footprint;
    thing->collision_height = info.height;
    thing->health = info.health;
    thing->trap_shots = 0;
    // Traps share one fixed draw mode; it is not read from the kind table.
    set_two_bit_draw_mode(thing, 2);
    thing->trap_rearm_turn = static_cast<s32>(game.GameTurn);
    if (info.light_size != 0) {
        thing->light_number = make_light(thing, info.light_size, info.light_intensity, info.light_flicker, 1);
        if (thing->light_number == 0) report_error(MODULE, __LINE__, "Cannot allocate dynamic light to trap");
    }
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    return thing;
}

Thing* thing_new_door(const MapPosition* pos, s32 kind, u8 orientation, s32 owner, u8 locked) {
    // Door kinds start at 1, so kind 0 is refused as well. The orientation picks one of two rows,
    // hence the limit of 1.
    if (kind < 1 || kind >= DOOR_KINDS_COUNT || orientation > 1) {
        report_error(MODULE, __LINE__, "Cannot create door of kind %d, orientation %d", kind, orientation);
        return nullptr;
    }
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create door because there are too many fucking things "
                     "allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    const DoorKindOrientation& row = door_kind_info[kind].orientation[orientation];
    // The centre of the slab that holds the position.
    const s32 slab_x = (pos->x >> 8) / SLAB_SUBTILES;
    // Dividing drops the subtile within the slab, so positions anywhere on one slab give the same
    // door position. With slabs of 3 subtiles and 768 units, x = 2600 is subtile 10 and slab 3,
    // whose centre is 2688.
    const s32 slab_y = (pos->y >> 8) / SLAB_SUBTILES;
    const MapPosition centre{static_cast<u16>(slab_x * SLAB_UNITS + 384),
                             static_cast<u16>(slab_y * SLAB_UNITS + 384), 384};
    set_common(thing, TCls_Door, kind, owner, &centre);
    thing->active_state = 2;
    // The thing itself is not drawn; the slab placed below shows the door.
    thing->draw_flags |= 0x01;
    thing->door_orientation = orientation;
    thing->door_locked = locked;
    thing->health = row.health;
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    // Taken from the centred position, not from the caller's, so that the slab and the ceiling
    // rectangle are centred on the door.
    const s32 x = thing->position.x >> 8;
    const s32 y = thing->position.y >> 8;
    place_animating_slab(row.slab_kind, 0, x, y, owner);
    // Follows the slab change, since ceilings depend on which subtiles are solid. The far edges
    // are exclusive: for x = 10 the columns 9, 10 and 11 are covered.
    ceiling_update_area(x - 1, y - 1, x + 2, y + 2);
    if (owner_has_dungeon(owner)) ++game.dungeons[owner].door_count;
    return thing;
}

Thing* thing_new_ambient_sound(const MapPosition* pos, s32 kind, s32 owner) {
    if (!thing_slot_available(1)) {
        report_error(MODULE, __LINE__,
                     "'Told You So' error! Cannot create ambient sound because there are too many fucking "
                     "things allocated.");
        return nullptr;
    }
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    set_common(thing, TCls_AmbientSnd, kind, owner, pos);
    thing->creation_turn = 0; // never put on the map, never stamped
    thing->draw_flags |= 0x01;
    // Joins the class list but not the map, so a search by subtile does not meet it.
    add_to_class_list(thing);
    return thing;
}

// Gives null without a report when no slot is free, so the caller has to test the result.
Thing* thing_new_cave_in(const MapPosition* pos, u8 power_level, s32 owner) {
    if (!thing_slot_available(1)) return nullptr;
    Thing* thing = thing_alloc(1);
    if (!thing) return nullptr;
    set_common(thing, TCls_CaveIn, 0, owner, pos);
    // One lifetime from the power's stats feeds the class data, the health and the camera shake,
    // which keeps the three in step.
    const s32 lifetime = game.magic_stats[POWER_CAVE_IN].time;
    // Layout of the class data: subtile x, subtile y, lifetime in two bytes with the low one
    // first, then the power level.
    thing->class_data[0] = static_cast<u8>(pos->x >> 8);
    thing->class_data[1] = static_cast<u8>(pos->y >> 8);
    put16(thing->class_data + 2, static_cast<u16>(lifetime));
    thing->class_data[4] = power_level;
    thing->health = static_cast<s16>(lifetime);
    // The shake goes to the owner's dungeon, so an owner without one gets none.
    if (owner_has_dungeon(owner)) game.dungeons[owner].camera_shake_turns = static_cast<u32>(lifetime);
    add_to_class_list(thing);
    mapwho_place_thing(thing);
    return thing;
}

// ---- The dispatcher -----------------------------------------------------------------

Thing* thing_new_by_class(const MapPosition* pos, s32 thing_class, s32 model, s32 owner, s32 parent) {
    switch (thing_class) {
        case TCls_Object: return thing_new_object(pos, model, owner, parent);
        case TCls_Shot: return thing_new_shot(pos, model, owner);
        case TCls_EffectElem: return thing_new_effect_element(pos, model, owner);
        case TCls_DeadCreature: {
            // The constructor zeroes the height in the position it is given, so it gets a copy and
            // the caller's const position stays as it was.
            MapPosition p = *pos;
            return thing_new_dead_creature(&p, model, DEAD_CREATURE_DYING, owner, 0);
        }
        case TCls_Creature: return thing_new_creature(pos, model, owner);
        case TCls_Effect: {
            Thing* effect = create_effect(pos, model, owner);
            // create_effect may return an invalid thing instead of null; it is turned into null
            // here so that callers have one failure value to test.
            return thing_is_invalid(effect) ? nullptr : effect;
        }
        case TCls_Trap: return thing_new_trap(pos, model, owner);
        case TCls_AmbientSnd: return thing_new_ambient_sound(pos, model, owner);
        // For a cave-in the model argument carries the power level, cut to a byte; the thing's own
        // model is 0.
        case TCls_CaveIn: return thing_new_cave_in(pos, static_cast<u8>(model), owner);
        default: return nullptr;
    }
}
