// Shots: the shot kind table and the shot services the game core calls.
#pragma once

#include "base/types.h"

struct Thing;

constexpr int SHOT_KINDS_COUNT = 30;

// One row per shot kind.
struct ShotKindInfo {
    u16 health;
    u16 damage;
    u16 speed;
    u8 byte_33;       // copied into the shot's byte 33
    u8 bounce_factor; // copied into the shot's byte 34
    u8 fall_acceleration;
    u8 floor_decay;
    u8 air_decay;
    s16 graphic;
    u16 sprite_size;
    u8 not_drawn;    // draw flag 0x01
    u8 draw_flag_02; // draw flag 0x02
    u8 draw_mode;    // two-bit draw mode
    u16 footprint;
    u16 height;
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    u16 flight_sample;
    u8 life_counts_down;
    u16 zap_damage; // kind 24
};
extern ShotKindInfo shot_kind_info[SHOT_KINDS_COUNT];

// Fires a shot of the kind from the creature (at the target, or straight ahead without
// one) with the hit type that decides what it may hit; the shot, or null when none could
// be made.
Thing* shot_fire(Thing* firing, Thing* target, s32 shot_kind, s32 level, s32 hit_type);
void shot_alarm_call_creatures(Thing* shot);
s32 shot_boulder_update(Thing* shot);
void shot_find_zap_target(Thing* shot);
void shot_lightning_strike_bolts(Thing* shot);
void shot_lightning_zap_update(Thing* shot);
void shot_null_update(Thing* shot);
void shot_push_things_away(Thing* shot);
