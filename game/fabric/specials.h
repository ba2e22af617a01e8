// Special boxes: the objects of models 86..93 that a keeper's hand opens instead of taking.
// Opening one reveals the map, brings back a dead creature, sends a creature on to the next
// level, steals a hero, copies or promotes the player's creatures, walls in the dungeon or
// marks the level's bonus level found.
//
// Two kinds let the local player choose first: the resurrect list (menu 28, the player's
// dead-creature ring) and the transfer list (menu 29, its creature list). The choice travels
// as a packet action (95 and 96) so that every machine opens the box the same way; a packet
// whose box is gone, of another model, of another player or naming no list entry changes
// nothing. The lists' own state (the box chosen for, the first row shown) is this machine's
// alone and never read by a rule.
#pragma once

#include "base/types.h"

struct DeadCreature;
struct Thing;
struct Player;

constexpr int SPECIAL_KINDS_COUNT = 8;
constexpr int SPECIAL_LIST_ROWS = 6;

// Special kind = object model - 86.
enum SpecialKind : u8 {
    SpcK_REVEAL_MAP = 0,
    SpcK_RESURRECT_CREATURE = 1,
    SpcK_TRANSFER_CREATURE = 2,
    SpcK_STEAL_HERO = 3,
    SpcK_MULTIPLY_CREATURES = 4,
    SpcK_INCREASE_LEVEL = 5,
    SpcK_FORTIFY = 6,
    SpcK_BONUS_LEVEL = 7,
};

// The GUI menus of the two choices.
enum : u8 {
    SPECIAL_MENU_CHOICES_HIDDEN = 27, // closed when a list opens
    SPECIAL_MENU_RESURRECT = 28,
    SPECIAL_MENU_TRANSFER = 29,
};

// A row of special_box_info (12 bytes), by special kind.
struct SpecialBoxInfo {
    s32 model;        // 86..93
    s32 text;         // the box's description for the GUI
    s32 announcement; // spoken to the local player when the box opens
};
extern const SpecialBoxInfo special_box_info[SPECIAL_KINDS_COUNT];

// Opens the box for the player (the hand's reach, packet action 93). Nothing for a thing that
// is not a special box in use; the two choosing kinds open their list for the local player
// and leave the box in place.
void special_box_activate(Thing* box, Player* player);
// Packet action 95: a creature of the kind at the level (0..9) comes back at the box for the
// player, and the box is used up (also when no creature could be made).
void special_resurrect_creature(Thing* box, s32 player, s32 kind, s32 level);
// Packet action 96: the player's creature leaves for the next level, and the box is used up.
void special_transfer_creature(Thing* box, Thing* creature, s32 player);

// Reveals every slab and subtile to the player (0..3) and refreshes the panel map.
void reveal_map_to_player(s32 player);

// ---- The two choice lists (menus 28 and 29) -------------------------------------------------
// The GUI's button routines of the menus call these with the row r (0..5) of the button; the
// draw routine takes the button's area in screen pixels.

// The ring entry row r of the resurrect list shows: 1 and *out, or 0 for an empty row.
int special_resurrect_list_entry(s32 row, DeadCreature* out);
// The creature row r of the transfer list shows, or null.
Thing* special_transfer_list_entry(s32 row);
// Draws row r of the menu's list into the area.
void special_list_row_draw(s32 menu, s32 row, s32 x, s32 y, s32 width, s32 height);
// 1 while row r holds an entry.
int special_list_row_enabled(s32 menu, s32 row);
// Sends the choice of row r for the box and closes the menu; nothing for an empty row.
void special_list_row_click(s32 menu, s32 row);
// The list scrolls by one row.
void special_list_up_click(s32 menu);
void special_list_down_click(s32 menu);
// The scroll buttons' enable routines: the offset is first held within the list.
int special_list_up_enabled(s32 menu);
int special_list_down_enabled(s32 menu);
// The box the open list chooses for (0 none) and the list's first row shown.
u16 special_list_box();
s32 special_list_offset(s32 menu);
