// Traps and manufacture figures of traps and doors.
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
    s32 shot_interval;
    s32 selling_price;
};

VORLAK_PACKED_END

static_assert(sizeof(WorkshopItemStats) == 20);

// One row per trap kind.
struct TrapKindInfo {
    s16 graphic;
    u16 anim_speed;
    u16 sprite_size;
    u8 not_drawn; // draw flag 0x01
    u8 random_start_frame;
    u8 draw_flag_02;
    u8 draw_flag_40;
    u16 footprint;
    u16 height;
    s16 health;
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    u8 trigger_type;
    u8 armed_draw_mode; // the two-bit draw mode (draw flags bits 4-5) of an armed trap
};
extern TrapKindInfo trap_kind_info[TRAP_KINDS_COUNT];

Thing* find_trap_on_slab(s32 slb_x, s32 slb_y);
Thing* find_trap_at(s32 stl_x, s32 stl_y);
void trap_delete(Thing* trap);
void trap_update(Thing* trap);
int trap_is_ready(const Thing* trap);
