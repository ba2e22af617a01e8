// Traps: the kind table, the triggers, the activations, the slapped boulder and the trap
// look-ups.
#include "game/fabric/trap.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/shot.h"
#include "game/interface/sound.h"

namespace {

// Turns a creature stepping into a trap's area into a shot, an effect or changed ground, with one
// table row per trap kind choosing both the trigger and the response. In a turn's update the
// trigger search yields a target, the activation acts on it, and only then is the shot counted and
// the rearm turn set. A slapped boulder skips the trigger and the activation and goes straight to
// the rolling shot and the same counting. The shot count and rearm turn kept in the trap link
// these paths, with a count of -1 standing for endless shots. The rest finds, deletes and steps
// through traps by subtile, slab or owner.
constexpr const char* TRAP_MODULE = "trap";
constexpr s32 TRAP_SAMPLE_FIRED = 176;
constexpr s32 TRAP_EVENT_ALARM = 18;
constexpr s32 TRAP_SPENT_DRAW_MODE = 2;
// How far the line trigger looks beyond the trap's box: to and including 20 subtiles north
// and west, 19 south and east.
constexpr s32 TRAP_LINE_REACH_BACK = 20;
constexpr s32 TRAP_LINE_REACH_ON = 19;

// The row starts zeroed, so columns without a parameter here, such as the light, the armed draw
// mode and the extra shot velocity, stay 0.
TrapKindInfo trap_row(s16 health, s16 graphic, u16 anim_speed, u8 random_start, u16 sprite_size,
                      u16 footprint, u16 height, u8 trigger, u8 activation, u8 model, u8 parameter) {
    TrapKindInfo k{};
    k.graphic = graphic;
    k.anim_speed = anim_speed;
    k.sprite_size = sprite_size;
    k.random_start_frame = random_start;
    k.draw_flag_40 = 1;
    k.footprint = footprint;
    k.height = height;
    k.health = health;
    k.trigger_type = trigger;
    k.activation_type = activation;
    k.activation_model = model;
    k.activation_parameter = parameter;
    return k;
}

} // namespace

// Indexed by trap kind, so the rows must stay in the order of TrapKind. The meaning of the second
// last number depends on the activation before it: a shot kind, an effect kind or, for lava, a
// slab kind.
TrapKindInfo trap_kind_info[TRAP_KINDS_COUNT] = {
    TrapKindInfo{},
    trap_row(128, 861, 384, 1, 0, 640, 512, TRAP_TRIGGER_LINE, TRAP_ACTIVATE_AIMED_SHOT, 15, 9), // boulder
    trap_row(1, 844, 256, 0, 256, 0, 0, TRAP_TRIGGER_SLAB, TRAP_ACTIVATE_SHOT_IN_PLACE, 19, 2),  // alarm
    trap_row(1, 845, 256, 0, 256, 0, 0, TRAP_TRIGGER_SLAB, TRAP_ACTIVATE_EFFECT, 13, 4),         // poison gas
    trap_row(1, 846, 256, 0, 256, 0, 0, TRAP_TRIGGER_SLAB, TRAP_ACTIVATE_SHOT_IN_PLACE, 29, 4),  // lightning
    trap_row(1, 844, 256, 0, 256, 0, 0, TRAP_TRIGGER_SLAB, TRAP_ACTIVATE_EFFECT, 14, 4), // word of power
    trap_row(1, 845, 256, 0, 256, 0, 0, TRAP_TRIGGER_SLAB, TRAP_ACTIVATE_SLAB_CHANGE, SlK_LAVA, 4), // lava
};

namespace {

// A model outside the table gets the empty row 0, whose trigger type and activation model of 0 end
// in an error report instead of a read past the table.
const TrapKindInfo& trap_info_of(const Thing* trap) {
    return trap_kind_info[trap->model < TRAP_KINDS_COUNT ? trap->model : 0];
}

// The manufacture table holds door kinds after the trap kinds, so the range test also keeps a
// door's interval from being read. An interval of 0 lets the trap be ready again in the same turn.
s32 trap_shot_interval(const Thing* trap) {
    return trap->model < TRAP_KINDS_COUNT ? game.workshop_item_stats[trap->model].shot_interval : 0;
}

// A neutral owner counts as nobody's ally, whatever the alliance records say.
bool trap_owners_allied(s32 a, s32 b) {
    const s32 neutral = game.neutral_player_number;
    return a != neutral && b != neutral && players_allied_both_ways(a, b);
}

// The first creature on the subtile that sets the trap off, or null.
Thing* trap_target_on_subtile(const Thing* trap, s32 x, s32 y) {
    u16 n = mapwho_first_thing(x, y);
    // The guard bounds the walk by the number of things, so a chain linked into a ring still ends.
    for (s32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (trap_is_triggered_by(trap, t)) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

bool trap_subtile_solid(s32 x, s32 y) {
    return (map_element_at(x, y)->flags & MAPFL_SOLID) != 0;
}

// One scan of the line trigger: for each line across the box (from `first` to `last`), the
// subtiles along it from `start` in steps of `step`, up to `limit`; a solid subtile ends the
// line and draws the limit of the following lines in to the subtile before it. `along_x`
// scans rows (the line runs along x).
Thing* trap_line_scan(const Thing* trap, s32 first, s32 last, s32 start, s32 step, s32 limit, bool along_x) {
    // The limit carries over from line to line and can only draw in. Scanning north from 50 with
    // limit 30, a solid subtile at 40 sets the limit to 41, and the remaining lines look from 50
    // to 41. If the starting subtile itself is solid, the limit becomes 51 and the remaining lines
    // look at nothing.
    for (s32 line = first; line <= last; ++line) {
        for (s32 at = start; step < 0 ? at >= limit : at <= limit; at += step) {
            const s32 x = along_x ? at : line, y = along_x ? line : at;
            if (trap_subtile_solid(x, y)) {
                limit = at - step;
                break;
            }
            if (Thing* target = trap_target_on_subtile(trap, x, y)) return target;
        }
    }
    return nullptr;
}

Thing* trap_line_trigger(const Thing* trap) {
    // Half the footprint on each side gives the box in subtiles of 256 units. The boulder's 640
    // gives 320: at x 2688, the middle of subtile 10, the box runs from 2368 / 256 = 9 to 3008 /
    // 256 = 11, so three lines are scanned each way.
    const s32 h = trap->footprint / 2;
    const s32 x = trap->position.x, y = trap->position.y;
    const s32 x0 = std::max((x - h) / 256, 0), x1 = std::min((x + h) / 256, MAP_SUBTILES - 1);
    const s32 y0 = std::max((y - h) / 256, 0), y1 = std::min((y + h) / 256, MAP_SUBTILES - 1);
    const s32 last = MAP_SUBTILES - 1;
    // The scans run north, south, west, then east, and the first hit wins even when a creature in
    // a later direction is nearer. Each starts on the box's own edge, and the reach is cut off at
    // the map's border.
    if (Thing* t = trap_line_scan(trap, x0, x1, y0, -1, std::max(y0 - TRAP_LINE_REACH_BACK, 0), false))
        return t;
    if (Thing* t = trap_line_scan(trap, x0, x1, y1, 1, std::min(y1 + TRAP_LINE_REACH_ON, last), false))
        return t;
    if (Thing* t = trap_line_scan(trap, y0, y1, x0, -1, std::max(x0 - TRAP_LINE_REACH_BACK, 0), true))
        return t;
    return trap_line_scan(trap, y0, y1, x1, 1, std::min(x1 + TRAP_LINE_REACH_ON, last), true);
}

Thing* trap_slab_trigger(const Thing* trap) {
    // Goes to the middle subtile of the slab, wherever on it the trap stands: slab 3 gives 3 * 3 +
    // 1 = 10, and the loops cover subtiles 9 to 11.
    const s32 cx = subtile_to_slab[trap->position.x >> 8] * 3 + 1;
    const s32 cy = subtile_to_slab[trap->position.y >> 8] * 3 + 1;
    for (s32 y = cy - 1; y <= cy + 1; ++y)
        for (s32 x = cx - 1; x <= cx + 1; ++x) {
            if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) continue;
            if (Thing* t = trap_target_on_subtile(trap, x, y)) return t;
        }
    return nullptr;
}

// The shot of the trap's kind rolled off from the trap in the angle, pitch 0, at the shot
// kind's speed; null when none was made.
Thing* trap_roll_shot(Thing* trap, s32 angle) {
    const TrapKindInfo& info = trap_info_of(trap);
    // Kind 0 is no shot, so an empty row is reported before anything is created.
    if (info.activation_model == 0) {
        report_error(TRAP_MODULE, __LINE__, "Trap activation of shot 0");
        return nullptr;
    }
    Thing* shot = thing_new_shot(&trap->position, info.activation_model, trap->owner);
    if (shot == nullptr) return nullptr;
    s16 v[3];
    // Pitch 0 keeps the push level. The speed comes from the shot kind, not from the trap's row,
    // whose velocity column serves only shots made in place.
    vector_from_angles(angle, 0, shot_kind_info[info.activation_model].speed, v);
    shot->facing = static_cast<u16>(angle & ANGLE_MASK);
    shot->pitch = 0;
    thing_add_pending_velocity(shot, v[0], v[1], v[2]);
    shot->hit_type = info.activation_parameter;
    return shot;
}

// The shot rolls along the axis on which the target lies farther off: east or west, else
// south or north.
s32 trap_aim_angle(const Thing* trap, const Thing* target) {
    // Angles run clockwise from 0 in the north, a quarter turn being 512, and y grows to the
    // south. A target 700 east and 300 north gives 512, due east. Equal distances go to the y
    // axis, and a target exactly on the trap gives 0.
    const s32 dx = target->position.x - trap->position.x, dy = target->position.y - trap->position.y;
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? 512 : 1536;
    return dy > 0 ? 1024 : 0;
}

void trap_fire_aimed_shot(Thing* trap, const Thing* target) {
    Thing* shot = trap_roll_shot(trap, trap_aim_angle(trap, target));
    if (shot == nullptr) return;
    const ShotKindInfo& kind = shot_kind_info[shot->model];
    if (kind.fire_sample != 0) {
        // A kind with several firing samples has them numbered in a row from fire_sample; with a
        // count of 0 or 1 the first is used without a draw.
        const s32 extra =
            kind.fire_sample_count > 1 ? static_cast<s32>(local_random(kind.fire_sample_count)) : 0;
        sound_on_thing(trap, kind.fire_sample + extra, 100, 0, 3, 0, 2, 256);
    }
    // The flight sound is attached to the shot, while the firing sound belongs to the trap.
    if (kind.flight_sample != 0)
        sound_on_thing(shot, kind.flight_sample, 100, 0, 3, 0, kind.flight_sample_mode, 256);
}

void trap_fire_shot_in_place(Thing* trap) {
    const TrapKindInfo& info = trap_info_of(trap);
    if (info.activation_model == 0) {
        report_error(TRAP_MODULE, __LINE__, "Trap activation of shot 0");
        return;
    }
    Thing* shot = thing_new_shot(&trap->position, info.activation_model, trap->owner);
    if (shot == nullptr) return;
    // The parent is cleared here, which the rolled shot does not do.
    shot->parent = 0;
    shot->hit_type = info.activation_parameter;
    thing_add_pending_velocity(shot, info.shot_velocity[0], info.shot_velocity[1], info.shot_velocity[2]);
}

void trap_create_effect(Thing* trap) {
    const TrapKindInfo& info = trap_info_of(trap);
    if (info.activation_model == 0) {
        report_error(TRAP_MODULE, __LINE__, "Trap activation of effect 0");
        return;
    }
    // When no effect could be made, the activation simply ends; trap_update still counts the shot.
    if (Thing* effect = create_effect(&trap->position, info.activation_model, trap->owner))
        effect->hit_type = info.activation_parameter;
}

void trap_change_slab(const Thing* trap) {
    // The position is read first because placing the slab may delete this very trap; nothing after
    // that call may read it.
    const s32 x = trap->position.x >> 8, y = trap->position.y >> 8;
    place_slab_type(trap_info_of(trap).activation_model, x, y, game.neutral_player_number, 0);
    // Runs after the slab is placed so that the rooms are worked out from the new ground. It takes
    // slab coordinates, whereas place_slab_type takes subtiles.
    rooms_update_around_slab(subtile_to_slab[x], subtile_to_slab[y]);
}

// After a shot: the rearm time, and one shot fewer unless they are endless.
void trap_count_shot(Thing* trap) {
    // Fired in turn 1000 with an interval of 200, the trap is ready again from turn 1200 on.
    // Endless traps wait as well, since this comes before their early return.
    trap->trap_rearm_turn = static_cast<s32>(game.GameTurn) + trap_shot_interval(trap);
    if (trap->trap_shots == -1) return;
    if (trap->trap_shots > 0) trap->trap_shots = static_cast<s8>(trap->trap_shots - 1);
}

} // namespace

int trap_is_ready(const Thing* trap) {
    // Any count but 0 passes, including the endless -1. Comparing in 64 bits keeps the unsigned
    // turn and the signed rearm turn from being mixed in unsigned arithmetic.
    return trap->trap_shots != 0 && static_cast<s64>(game.GameTurn) >= trap->trap_rearm_turn ? 1 : 0;
}

int trap_is_triggered_by(const Thing* trap, const Thing* creature) {
    // The subtile chains hold things of every class, so the class is tested before the creature's
    // state is read.
    if (creature->thing_class != TCls_Creature || creature->owner == trap->owner) return 0;
    if (creature->motion_flags & TMF_TAKEN) return 0;
    if (creature->active_state == CrSt_UNCONSCIOUS) return 0;
    return trap_owners_allied(creature->owner, trap->owner) ? 0 : 1;
}

void trap_update(Thing* trap) {
    // Only the shots are tested here, not the rearm turn, so the caller must have asked
    // trap_is_ready first.
    if (trap->trap_shots == 0) return;
    Thing* target = nullptr;
    switch (trap_info_of(trap).trigger_type) {
        case TRAP_TRIGGER_LINE: target = trap_line_trigger(trap); break;
        case TRAP_TRIGGER_SLAB: target = trap_slab_trigger(trap); break;
        default: report_error(TRAP_MODULE, __LINE__, "Illegal trap trigger type"); return;
    }
    if (target == nullptr) return;
    trap_activate(trap, target);
    // A slab change may have taken the trap with the ground it stood on.
    if (!(trap->in_use_flags & TF_IN_USE) || trap->thing_class != TCls_Trap) return;
    trap_count_shot(trap);
    // A count of -1 never reaches 0, so an endless trap is never drawn spent.
    if (trap->trap_shots == 0) set_two_bit_draw_mode(trap, TRAP_SPENT_DRAW_MODE);
}

// Does not count the shot or set the rearm turn; that is left to the caller. Only the aimed shot
// uses the target.
void trap_activate(Thing* trap, Thing* target) {
    trap->trap_fired = 1;
    if (trap->model == TRAP_ALARM)
        event_create(trap->position.x, trap->position.y, TRAP_EVENT_ALARM, trap->owner, 0);
    sound_on_thing(trap, TRAP_SAMPLE_FIRED, 100, 0, 3, 0, 2, 256);
    // The activation comes last because a slab change may delete the trap, and the flag, the event
    // and the sound above all need it alive.
    switch (trap_info_of(trap).activation_type) {
        case TRAP_ACTIVATE_AIMED_SHOT: trap_fire_aimed_shot(trap, target); break;
        case TRAP_ACTIVATE_EFFECT: trap_create_effect(trap); break;
        case TRAP_ACTIVATE_SHOT_IN_PLACE: trap_fire_shot_in_place(trap); break;
        case TRAP_ACTIVATE_SLAB_CHANGE: trap_change_slab(trap); break;
        default: report_error(TRAP_MODULE, __LINE__, "Illegal trap activation type"); break;
    }
}

void trap_fire_shot_at_angle(Thing* trap, s32 angle) {
    trap_roll_shot(trap, angle);
    // The count from before tells the last shot from the other cases: 1 falls to 0 and dooms the
    // trap, while 0 and the endless -1 leave its health alone. The trap is only marked through its
    // health and not deleted here, so the caller can still use it.
    const s8 before = trap->trap_shots;
    trap_count_shot(trap);
    if (before == 1) trap->health = -1;
}

int trap_can_be_slapped(const Thing* trap, s32 player) {
    return trap->owner == player && trap->model == TRAP_BOULDER && trap_is_ready(trap) ? 1 : 0;
}

Thing* find_trap_at(s32 stl_x, s32 stl_y) {
    // Coordinates off the map give null, which lets the slab searches pass subtiles without
    // checking them.
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return nullptr;
    u16 n = mapwho_first_thing(stl_x, stl_y);
    for (s32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (t->thing_class == TCls_Trap) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

Thing* find_trap_on_slab(s32 slb_x, s32 slb_y) {
    const s32 cx = slb_x * 3 + 1, cy = slb_y * 3 + 1;
    for (s32 x = cx - 1; x <= cx + 1; ++x)
        for (s32 y = cy - 1; y <= cy + 1; ++y)
            if (Thing* t = find_trap_at(x, y)) return t;
    return nullptr;
}

void trap_delete(Thing* trap) {
    thing_delete(trap, 0);
}

void delete_traps_on_slab(s32 slb_x, s32 slb_y) {
    for (s32 y = 3 * slb_y; y < 3 * slb_y + 3; ++y)
        for (s32 x = 3 * slb_x; x < 3 * slb_x + 3; ++x)
            for (s32 guard = 0; guard < 8; ++guard) {
                // Searches afresh from the head of the chain after each deletion, since the links
                // of a deleted thing can no longer be followed.
                Thing* trap = find_trap_at(x, y);
                if (!trap) break;
                trap_delete(trap);
            }
}

namespace {

// The trap zoomed to last, per kind (this machine's interface only).
std::array<u16, TRAP_KINDS_COUNT> trap_zoomed_last{};

} // namespace

// One pass serves both the next thing and the wrap. With matching things 5, 9 and 12 in list
// order, a last of 9 returns 12, while 12, 0 or a number no longer among them returns 5. An owner
// with a single match gets that one again.
Thing* thing_of_kind_after(s32 class_list, s32 model, s32 owner, u16 last) {
    Thing* first = nullptr;
    bool passed_last = false;
    s32 n = game.thing_class_lists[class_list].first;
    for (s32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(static_cast<u32>(n));
        // The link is taken before the filter, so that a skipped thing still moves the walk on.
        n = t->next_of_class;
        if (t->owner != owner || t->model != model) continue;
        // Tested before the comparison with last below, so the thing zoomed to last is not
        // returned as its own successor.
        if (passed_last) return t;
        if (first == nullptr) first = t;
        if (last != 0 && t->index == last) passed_last = true;
    }
    return first;
}

int player_has_trap_of_kind(s32 trap_kind, s32 player) {
    return thing_of_kind_after(TngList_Traps, trap_kind, player, 0) != nullptr ? 1 : 0;
}

void zoom_to_next_trap_of_kind(s32 trap_kind, s32 player) {
    if (trap_kind < 0 || trap_kind >= TRAP_KINDS_COUNT || player < 0 || player >= PLAYERS_COUNT) return;
    // The memory is per kind, not per player. A number left by another player's trap is not among
    // this player's matches, so the search starts at the first one.
    u16& last = trap_zoomed_last[static_cast<size_t>(trap_kind)];
    Thing* next = thing_of_kind_after(TngList_Traps, trap_kind, player, last);
    if (next == nullptr) return;
    last = next->index;
    // The camera is not moved here; the request goes into the player's packet, while the memory
    // above has already advanced.
    packet_set_action(player_packet(player_get(static_cast<u32>(player))), 85, next->index, 0);
}
