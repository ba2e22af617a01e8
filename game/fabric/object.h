// Objects: the object model table and the object services the game core calls.
#pragma once

#include "base/types.h"

struct Thing;

constexpr int OBJECT_MODELS_COUNT = 135;

// One row per object model.
struct ObjectModelInfo {
    u8 initial_state;
    u8 random_start_frame; // nonzero: animate from a random start frame
    u8 not_drawn;          // draw flag 0x01
    s16 graphic;
    u16 anim_speed;
    u16 sprite_size;
    u16 footprint;
    u16 height;
    u8 draw_mode;           // two-bit draw mode
    u8 drawing_mode;        // the drawing mode given with the graphic
    u8 category;            // 1 kept unless stuck in rock, 2 removed, 3 removed with foreign slab objects
    u8 destroyed_by_liquid; // destroyed by lava and water
    u8 ambient_sound;
};
extern ObjectModelInfo object_model_info[OBJECT_MODELS_COUNT];

// Routines by object model and by object state; 0 or less ends the object update for
// the turn. A null entry does nothing.
using ObjectHandler = s32 (*)(Thing* object);
extern ObjectHandler object_model_handlers[OBJECT_MODELS_COUNT];
constexpr int OBJECT_STATES_COUNT = 8;
extern ObjectHandler object_state_handlers[OBJECT_STATES_COUNT];

// Nonzero for object models 3, 6, 43 and 128.
int object_is_loose_gold(const Thing* object);
