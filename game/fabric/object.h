// Objects: the things of class 1 (gold, spell books, workshop and special boxes, eggs and
// chickens, lair totems, the heart, keyholes, the hand, the call-to-arms banner, the
// objects that show powers and spells, and scenery). The object model table and the
// model tables by kind, the per-model and per-state routines the object update runs,
// dragging and carrying by creatures, what the keeper's hand may take, gold on the floor
// and the object tests the other modules call.
//
// The game core's object update (`object_update`, game/core/update_thing.cpp) runs, each
// turn for every object: the model's routine, then the state's routine (each ends the
// update with 0 or less, negative after it deleted the object), then lava, water and the
// move by velocity.
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

constexpr int OBJECT_MODELS_COUNT = 135;

// Object models the rules name.
enum ObjectModel : u8 {
    ObM_NONE = 0,
    ObM_TORCH = 2,
    ObM_GOLD_CHEST = 3,
    ObM_DUNGEON_HEART = 5,
    ObM_GOLD_POT = 6,
    ObM_EGG_FIRST = 9,
    ObM_CHICKEN = 10,
    ObM_SPELLBOOK_FIRST = 11,
    ObM_CALL_TO_ARMS_BANNER = 24,
    ObM_ROOM_FLAG = 25,
    ObM_HAND = 37,
    ObM_GOLD_PILE = 43,
    ObM_KEYHOLE = 44,
    ObM_HERO_GATE = 49,
    ObM_ARMOUR_ORBITER = 51,
    ObM_GOLD_HOARD_FIRST = 52,
    ObM_GOLD_HOARD_LAST = 56,
    ObM_LAIR_TOTEM_FIRST = 57,
    ObM_LAIR_TOTEM_LAST = 85,
    ObM_SPECIAL_BOX_FIRST = 86,
    ObM_SPECIAL_BOX_LAST = 93,
    ObM_DISEASE_ORBITER = 112,
    ObM_SIGHT_EYE = 123,
    ObM_LIGHTNING_RING = 124,
    ObM_LAIR_TOTEM_NO_KIND = 125,
    ObM_LAIR_TOTEM_HORNED = 126,
    ObM_SPILLED_GOLD = 128,
};

// Object states (Thing::active_state of an object).
enum ObjectState : u8 {
    ObS_NONE = 0,
    ObS_CHICKEN = 1,
    ObS_EGG_HATCHING = 2,
    ObS_STILL = 3, // no routine: the heart's beat and the banner code leave it alone
    ObS_DROPPED = 4,
};
constexpr int OBJECT_STATES_COUNT = 5;

// The fixed look of an object model (one row per model, 0..134).
struct ObjectModelInfo {
    u8 initial_state;          // ObjectState a new object starts in
    u8 random_start_frame;     // 1: the animation starts at a frame drawn from game_seed
    u8 starts_hidden;          // 1: draw flag 0x01 at creation (no model sets it)
    u16 model_animation;       // graphic (sprite number)
    u16 model_animation_speed; // 1/256 frames a turn
    u16 model_footprint;       // solid size in x and y, map units
    u16 model_height;          // solid height, map units
    u16 model_sprite_size;     // drawn size, 300 normal
    u8 draw_layer;             // low 2 bits to the thing's draw flags bits 4-5
    u8 crackles;               // a fire: the ambient sound plays sample 78 on the nearest three
    u8 animation_mode;         // drawing mode for thing_set_animation (2 ordinary, 5 room flag, 6 keyhole)
    u8 burns_in_lava;          // deleted when resting on lava (and replaced by an effect when lava or
                               // water is placed under it)
    u8 lair_kind;              // creature kind of a lair totem, 0 none
    u8 object_category;        // 1 kept unless stuck in rock, 2 removed with a new slab, 3 furnishing of
                               // a slab, deleted when the slab changes owner
    u8 rests_on_floor;         // put back on the floor when the slab under it is rebuilt
};
extern ObjectModelInfo object_model_info[OBJECT_MODELS_COUNT];

// Model tables by kind (index 0 = none).
constexpr int POWER_BOOK_MODELS_COUNT = 20;
constexpr int TRAP_BOX_KINDS_COUNT = 7;
constexpr int DOOR_BOX_KINDS_COUNT = 5;
extern const u8 spellbook_power_of_model[OBJECT_MODELS_COUNT];   // 11..23 powers 1..13, 45..48 14..17, 134 19
extern const u8 power_book_model[POWER_BOOK_MODELS_COUNT];       // the inverse; power 18 has none
extern const u8 special_kind_of_model[OBJECT_MODELS_COUNT];      // 86..93 special kinds 1..8
extern const u8 trap_box_model_of_kind[TRAP_BOX_KINDS_COUNT];    // trap kinds 1..6: 94..99
extern const u8 door_box_model_of_kind[DOOR_BOX_KINDS_COUNT];    // door kinds 1..4: 106..109
extern const u8 workshop_box_kind_of_model[OBJECT_MODELS_COUNT]; // 94..99 give 1..6, 106..109 1..4
extern const u8 workshop_item_class_of_model[OBJECT_MODELS_COUNT]; // 8 trap boxes, 9 door boxes
// The text number of a creature kind's name (kinds 1..31: texts 260..290); 0 for another kind.
s32 creature_kind_name_text(s32 kind);

// The routines by object model and by object state; a null entry does nothing. A routine
// returns 1 to let the update go on, 0 to end it for this turn, a negative value after it
// deleted the object. The heart's routine (model 5) and the chicken's and the eggs' states
// (1 and 2) are the dungeon's and the food code's.
using ObjectHandler = s32 (*)(Thing* object);
extern ObjectHandler object_model_handlers[OBJECT_MODELS_COUNT];
extern ObjectHandler object_state_handlers[OBJECT_STATES_COUNT];

// ---- Per-model and per-state routines ----------------------------------------------------

s32 object_update_call_to_arms(Thing* banner);
s32 object_update_orbiter(Thing* orbiter);
s32 object_update_lair_totem(Thing* totem);
s32 object_update_sight_eye(Thing* eye);
s32 object_update_lightning_ring(Thing* ring);
// Object state 4: a dropped object comes to rest; gold goes into a treasure room, joins
// other gold or becomes a pile.
s32 object_update_dropped(Thing* object);

// POWER_CALL_TO_ARMS: the banner appears (raise), goes (lower) or goes to be put at the
// dungeon's call-to-arms subtile (move), starting from the frame it has reached.
void call_to_arms_banner_raise(Thing* banner);
void call_to_arms_banner_lower(Thing* banner);
void call_to_arms_banner_move(Thing* banner);

// The sight eye's spiral step count n for a power level 0..8 (4, 4, 5, 5, .. 8).
s32 sight_eye_steps(s32 level);

// ---- Creatures and objects ---------------------------------------------------------------

// The creature drags the object along the map (it stays on the map, owned by the neutral
// player, its light off).
void creature_drag_object(Thing* creature, Thing* object);
// The creature carries the object off the map.
void creature_carry_object(Thing* creature, Thing* object);
// Ends a drag or a carry: the object is put at the creature's position and its light turned
// on. Reports "NOT DRAGGING ANYTHING" when the creature holds nothing, and "Attempt to drop
// thing that was not dragged" (nothing changes) when it holds another thing.
void creature_drop_dragged_object(Thing* creature, Thing* object);

// ---- The keeper's hand -------------------------------------------------------------------

// Nonzero when the player's hand may take the object: gold on the player's or neutral
// ground, the player's hoard in the player's treasure room, the player's chicken, a special
// box on the player's ground.
int object_can_be_picked_up(const Thing* object, s32 player);
// Takes the object for the hand: the thing to put in the hand, or none. Gold shows its
// amount; a chicken clucks and leaves its garden; a hoard gives a pile of its gold; a
// special box is opened and gives nothing. Any other model: "PICKING UP INVALID OBJECT".
Thing* pick_up_object_into_hand(Thing* object, s32 player);
// Slapping an object: a chicken is destroyed (1); nothing else reacts (0).
int slap_object(Thing* object);

// ---- Gold --------------------------------------------------------------------------------

// Takes up to `amount` gold (-1: all) from the loose gold objects of the subtile, deleting
// those it empties; the gold taken, counted in 16 bits.
s32 take_gold_from_subtile(s32 stl_x, s32 stl_y, s32 amount);
// Puts gold into the treasure room slab (slab coordinates): the hoard on the slab's centre
// takes what fits, else a new hoard is made there. What did not fit is returned.
s32 treasure_room_store_gold_on_slab(Room* room, s32 slb_x, s32 slb_y, s32 amount);

// ---- Tests -------------------------------------------------------------------------------

int object_is_gold_or_hoard(const Thing* object); // 3, 6, 43, 52..56
int object_is_loose_gold(const Thing* object);    // 3, 6, 43, 128
int object_is_players_chicken(const Thing* object, s32 player);
int object_is_spellbook(const Thing* object);
int object_is_trap_box(const Thing* object);
int object_is_workshop_box(const Thing* object);
int object_is_special_box(const Thing* object); // 86..93 (also called thing_is_special_box)
int object_is_lair_totem(const Thing* object);
// The same test for any thing (false for things of other classes). Whether a thing is a
// hoard is game/core/mapwho.h's thing_is_gold_hoard (thing_is_hoard).
int thing_is_gold_or_hoard(const Thing* thing);
// Nonzero when any of the dungeon's eight hand things is loose gold.
int hand_holds_gold(s32 player);

// The nearest matching object on the slab holding subtile (x, y), by the distance of its
// subtile to (x, y); the first found wins ties; none when there is none.
Thing* find_spellbook_on_slab(s32 stl_x, s32 stl_y);
Thing* find_workshop_box_on_slab(s32 stl_x, s32 stl_y);
Thing* find_special_box_on_slab(s32 stl_x, s32 stl_y);
Thing* find_object_on_slab(s32 stl_x, s32 stl_y);
