// Traps (class 8) and the manufacture figures of traps and doors. An armed trap waits until
// an enemy creature comes into its trigger area (a line along the corridors from its box,
// or its own slab), then fires its kind's activation: an aimed shot (the boulder), a shot in
// place (the alarm, lightning), an effect (gas, word of power) or a slab change (lava). The
// shots and the turns between them come from the trap rows of the creature table.
#pragma once

#include "base/types.h"
#include "game/core/dungeon.h" // TRAP_KINDS_COUNT

struct Thing;

constexpr int WORKSHOP_ITEMS_COUNT = 12; // trap kinds 0..6, then door kinds 0..4

VORLAK_PACKED_BEGIN

// Manufacture figures of one trap or door kind (20 bytes).
struct WorkshopItemStats {
    s32 manufacture_work;
    s32 manufacture_level;
    s32 shots;
    s32 shot_interval; // turns between shots
    s32 selling_price;
};

VORLAK_PACKED_END

static_assert(sizeof(WorkshopItemStats) == 20);

// The trap kinds (row 0 empty).
enum TrapKind : u8 {
    TRAP_BOULDER = 1,
    TRAP_ALARM = 2,
    TRAP_POISON_GAS = 3,
    TRAP_LIGHTNING = 4,
    TRAP_WORD_OF_POWER = 5,
    TRAP_LAVA = 6,
};

// What finds a trap's target, and what the trap does when it fires.
enum TrapTrigger : u8 { TRAP_TRIGGER_LINE = 1, TRAP_TRIGGER_SLAB = 2 };
enum TrapActivation : u8 {
    TRAP_ACTIVATE_AIMED_SHOT = 1,
    TRAP_ACTIVATE_EFFECT = 2,
    TRAP_ACTIVATE_SHOT_IN_PLACE = 3,
    TRAP_ACTIVATE_SLAB_CHANGE = 4,
};

// One row per trap kind. Thing creation reads the creation columns (graphic to light);
// the trap's routines read the trigger and activation columns.
struct TrapKindInfo {
    s16 graphic;
    u16 anim_speed;
    u16 sprite_size;
    u8 not_drawn; // draw flag 0x01
    u8 random_start_frame;
    u8 draw_flag_02;
    u8 draw_flag_40; // the looping flag of the animation
    u16 footprint;
    u16 height;
    s16 health;
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    u8 trigger_type;
    u8 armed_draw_mode;      // the two-bit draw mode (draw flags bits 4-5) of an armed trap
    u8 activation_type;      // TrapActivation
    u8 activation_model;     // shot kind, effect kind or slab kind
    u8 activation_parameter; // the hit type given to the shot or effect made
    s16 shot_velocity[3];    // the extra velocity of a shot made in place
};
extern TrapKindInfo trap_kind_info[TRAP_KINDS_COUNT];

// The trap's routine of a turn, run by the game core's trap class routine while
// trap_is_ready: the trigger of its kind looks for a target and, when one fires it, the
// trap waits its rearm time and loses a shot (a trap with none left is drawn spent).
void trap_update(Thing* trap);
// 1 when the trap has shots (or endless ones) and its rearm turn has come.
int trap_is_ready(const Thing* trap);
// The owner's thing of the model that follows `last` in the class list (wrapping to the first
// such thing; `last` 0 or gone: the first), or null when the owner has none. Serves the
// interface's "next trap" and "next door".
Thing* thing_of_kind_after(s32 class_list, s32 model, s32 owner, u16 last);
// 1 when the creature sets the trap off: not the trap owner's, not taken, not
// unconscious, and not of a player allied both ways with the owner.
int trap_is_triggered_by(const Thing* trap, const Thing* creature);
// Fires the trap at the target creature (its activation).
void trap_activate(Thing* trap, Thing* target);
// The slapped boulder: the trap's shot rolled off in the angle; a last shot used up
// destroys the trap.
void trap_fire_shot_at_angle(Thing* trap, s32 angle);
// 1 when the player may slap the trap: its own BOULDER trap, ready.
int trap_can_be_slapped(const Thing* trap, s32 player);

// The first trap on the subtile, or null.
Thing* find_trap_at(s32 stl_x, s32 stl_y);
// The first trap on the slab's nine subtiles, column by column from the north-west one.
Thing* find_trap_on_slab(s32 slb_x, s32 slb_y);
// Deletes the trap.
void trap_delete(Thing* trap);
// Deletes every trap on the slab's nine subtiles (ground claimed or lost under them).
void delete_traps_on_slab(s32 slb_x, s32 slb_y);

// For the interface: whether the player has a trap of the kind, and the camera sent to the
// player's next one (packet action 85 with the trap's number).
int player_has_trap_of_kind(s32 trap_kind, s32 player);
void zoom_to_next_trap_of_kind(s32 trap_kind, s32 player);
