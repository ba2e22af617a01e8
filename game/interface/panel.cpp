// The side panel's state and button routines: its tabs, the rooms, powers and workshop grids,
// the creature kind list and its job columns, the information tab, the possession pages and
// powers tab, and the event buttons.
#include "game/interface/panel.h"

#include <algorithm>
#include <cstddef>

#include "game/computer/compturn.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_panel.h"
#include "game/creatures/instance.h"
#include "game/fabric/door.h"
#include "game/fabric/event.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "game/interface/input_modes.h"
#include "game/interface/sound.h"

// At most one entry is nonzero: set_panel_tab_flags rewrites the whole array for a menu number,
// and a menu that belongs to no tab leaves it all zero. open_side_panel reads it to choose which
// tab menu to open again.
u8 panel_tab_flags[PANEL_TABS_COUNT] = {0, 1, 0, 0, 0};
// 255 is the starting value. The hover routines below only store a valid kind, and none of them
// puts 255 back when the pointer leaves a button.
u8 gui_room_kind_hovered = 255, gui_door_kind_hovered = 255, gui_trap_kind_hovered = 255, gui_creature_kind_hovered = 255;
// Entry 0 is the worker kind and stays there: the update removes entries from index 1 on and
// resets the list if entry 0 is ever something else.
CreatureKindList creature_kind_list = {{23}, 1, 0};
// The address of a cell matters as well as its value: a job count button's data points at its
// cell, and panel_job_cell_of turns that address back into row and column. Changing the array's
// shape changes that arithmetic too.
s32 creature_row_job_totals[CREATURE_TAB_ROWS][3];
// Copies of the dungeon's tendency bits 0x01 and 0x02, rewritten whenever
// tendency_imprison_maintain runs, so a value stored here by anything else lasts only until then.
u8 panel_tendency_flags[2];
// 1 stands for the first possession page (menu 31), 0 for the second (menu 35).
u8 instance_page_flag = 1;

// Traps 1..6 and doors 7..10, with the info box's pictures.
const PanelWorkshopItem panel_workshop_items[PANEL_WORKSHOP_ITEMS] = {
    {0, 0, 0},    // 0 none
    {16, 1, 130}, // 1 trap BOULDER
    {16, 2, 132}, // 2 trap ALARM
    {16, 3, 134}, // 3 trap POISON_GAS
    {16, 4, 136}, // 4 trap LIGHTNING
    {16, 5, 138}, // 5 trap WORD_OF_POWER
    {16, 6, 140}, // 6 trap LAVA
    {18, 1, 142}, // 7 door WOOD
    {18, 2, 144}, // 8 door BRACED
    {18, 3, 146}, // 9 door STEEL
    {18, 4, 148}, // 10 door MAGIC
};

namespace {

constexpr const char* kPanelModule = "newgui";

// Work states the panel chooses.
constexpr u16 kPanelStateBuildRoom = 2;
constexpr u16 kPanelStateQuery = 12;
constexpr u16 kPanelStateSell = 23;
constexpr s32 kPanelStateCallToArms = 6;
constexpr s32 kPanelStateSight = 8;

// Packet actions the panel sends.
enum : u8 {
    kPanelActMapZoom = 28,
    kPanelActWorkState = 36,
    kPanelActHoldAudience = 41,
    kPanelActTendency = 55,
    kPanelActCallToArmsCancel = 89,
    kPanelActRemoveEvent = 92,
    kPanelActArmageddon = 98,
    kPanelActAssist = 107,
    kPanelActFloatingSpirit = 110,
    kPanelActSightClose = 114,
    kPanelActOpenEvent = 115,
    kPanelActCloseMessage = 116,
    kPanelActAlliance = 118,
};

// This number lies inside the list's own range 1..30, so the removal pass of
// creature_kind_list_update has to skip it by name. Its count comes from worker_count, not from
// creature_kind_count.
constexpr s32 kPanelWorkerKind = 23;
constexpr s32 kPanelPrisonKind = 4;
constexpr s32 kPanelSampleEventLands = 175;
// The creature kinds the kind list takes (1..30).
constexpr s32 kPanelListKindFirst = 1;
constexpr s32 kPanelListKindLast = 30;
constexpr s32 kPanelInstanceSlots = 10;

// The info box's picture of each room kind the rooms tab offers (gui2 pairs: + 1 unaffordable).
constexpr s16 kPanelRoomLargeSprite[ROOM_KINDS_COUNT] = {
    0,  // 0 none
    0,  // 1 ENTRANCE: not built from the panel
    29, // 2 TREASURE
    31, // 3 RESEARCH
    33, // 4 PRISON
    35, // 5 TORTURE
    37, // 6 TRAINING
    0,  // 7 DUNGEON_HEART: not built from the panel
    39, // 8 WORKSHOP
    41, // 9 SCAVENGER
    43, // 10 TEMPLE
    45, // 11 GRAVEYARD
    47, // 12 BARRACKS
    49, // 13 GARDEN
    51, // 14 LAIR
    53, // 15 BRIDGE
    55, // 16 GUARD_POST
};

// The computer-assistance types 0..9 as the assist button's tooltip.
constexpr s16 kPanelAssistTooltips[10] = {201, 201, 201, 201, 201, 201, 729, 730, 731, 732};

// The possession panel's instance buttons by instance kind: the icon (gui2) and its tooltip; a
// row with sprite 0 is not used.
struct PanelInstanceButton {
    // With 0 here instance_button_maintain leaves the button's present icon and tooltip alone.
    s16 sprite;
    u16 tooltip;
};
// The index is the instance kind, so a row inserted in the middle would shift the icons of all
// kinds after it. Kinds may share a picture: 1 and 2 both use 450, 30 and 39 both use 448.
constexpr PanelInstanceButton kPanelInstanceButtons[CREATURE_INSTANCES_COUNT] = {
    {0, 0},     // 0
    {450, 252}, // 1
    {450, 252}, // 2
    {0, 0},     // 3
    {454, 226}, // 4
    {402, 251}, // 5
    {404, 250}, // 6
    {406, 227}, // 7
    {408, 228}, // 8
    {410, 229}, // 9
    {412, 230}, // 10
    {414, 248}, // 11
    {416, 237}, // 12
    {418, 239}, // 13
    {420, 240}, // 14
    {422, 236}, // 15
    {424, 245}, // 16
    {513, 246}, // 17
    {456, 231}, // 18
    {426, 233}, // 19
    {428, 235}, // 20
    {430, 241}, // 21
    {432, 249}, // 22
    {434, 242}, // 23
    {436, 243}, // 24
    {438, 232}, // 25
    {440, 234}, // 26
    {442, 244}, // 27
    {444, 247}, // 28
    {446, 253}, // 29
    {448, 254}, // 30
    {0, 0},     // 31
    {0, 0},     // 32
    {0, 0},     // 33
    {0, 0},     // 34
    {0, 0},     // 35
    {0, 0},     // 36
    {0, 0},     // 37
    {0, 0},     // 38
    {448, 254}, // 39
    {0, 0},     // 40
    {0, 0},     // 41
    {0, 0},     // 42
    {0, 0},     // 43
    {0, 0},     // 44
    {0, 0},     // 45
    {0, 0},     // 46
    {0, 0},     // 47
};

Player* panel_local_player() {
    return player_get(my_player_number);
}

Dungeon* panel_local_dungeon() {
    return dungeon_get(my_player_number);
}

bool panel_local_player_lost() {
    return panel_local_player()->victory_state == VICTORY_LOST;
}

// The order goes into the local player's packet instead of being carried out here; the change to
// the game follows when the packets are applied. A caller must therefore not expect the work state
// or the dungeon to differ right after this returns.
void panel_send(u8 action, u16 param1 = 0, u16 param2 = 0) {
    packet_set_action(local_packet(), action, param1, param2);
}

void panel_set_flag(GuiButton* button, u8 flag, bool on) {
    button->flags = u8(on ? (button->flags | flag) : (button->flags & ~flag));
}

// Only the given bit changes, because param also carries numbers such as a menu or a list row,
// which other routines read from its low byte.
void panel_set_param_bit(GuiButton* button, u16 bit, bool on) {
    const u16 param = u16(button->param);
    button->param = s16(on ? (param | bit) : (param & ~bit));
}

// Enabled with its tooltip, or disabled without one: the look of the grids' buttons.
void panel_offer(GuiButton* button, bool offered) {
    panel_set_flag(button, GBF_ENABLED, offered);
    panel_set_param_bit(button, GUI_PARAM_NO_TOOLTIP, !offered);
}

// A button's data as a number, or -1 outside [first, last].
s32 panel_data_in(const GuiButton* button, s32 first, s32 last) {
    // The comparison is made on the full unsigned value before narrowing to s32, so an address or
    // other large number in data cannot wrap round into the accepted range.
    const std::uintptr_t data = button->data;
    return data >= std::uintptr_t(first) && data <= std::uintptr_t(last) ? s32(data) : -1;
}

// Kind 0 is refused like a number past the table: both give -1, which the click routines test for
// and panel_room_buildable turns into false.
s32 panel_room_kind_of(const GuiButton* button) {
    return panel_data_in(button, 1, ROOM_KINDS_COUNT - 1);
}

// A power the panel offers: one with a row in the power table and a byte of its own in the
// dungeon's power tables.
s32 panel_power_of(const GuiButton* button) {
    return panel_data_in(button, 1, POWER_TABLE_SIZE - 1);
}

s32 panel_workshop_item_of(const GuiButton* button) {
    return panel_data_in(button, 1, PANEL_WORKSHOP_ITEMS - 1);
}

bool panel_room_buildable(s32 kind) {
    return kind > 0 && kind < ROOM_KINDS_COUNT && panel_local_dungeon()->room_available[kind] != 0;
}

// The test for a positive number comes first because panel_power_of hands over -1 for a button
// without a valid power, and panel_chosen_power hands over 0 for no choice.
bool panel_power_available(s32 power) {
    return power > 0 && power_held(my_player_number, power);
}

// The trap or door of a workshop item is available to the local dungeon.
bool panel_workshop_item_available(s32 item) {
    if (item <= 0 || item >= PANEL_WORKSHOP_ITEMS) return false;
    // The row's work state tells which availability table applies, 16 for traps and 18 for doors.
    // Item 8, for example, has state 18 and kind 2, so the answer is door_available[2], not entry
    // 8.
    const PanelWorkshopItem& row = panel_workshop_items[item];
    const Dungeon* dungeon = panel_local_dungeon();
    if (row.work_state == 16) return row.kind < TRAP_KINDS_COUNT && dungeon->trap_available[row.kind] != 0;
    if (row.work_state == 18) return row.kind < DOOR_KINDS_COUNT && dungeon->door_available[row.kind] != 0;
    return false;
}

// The sprite and the clicked button's tooltip are stored along with the item, so the tab's info
// box can show the choice later without knowing which button made it.
void panel_choose(PanelChosenItem& record, s32 item, s32 sprite, const GuiButton* button) {
    record.item = item;
    record.sprite = sprite;
    record.tooltip = button->tooltip;
}

void panel_choose_room(const GuiButton* button, s32 kind) {
    panel_choose(game.last_chosen_room, kind, panel_room_large_sprite(kind), button);
}

void panel_choose_power(const GuiButton* button, s32 power) {
    panel_choose(game.last_chosen_power, power, power_info[power].panel_sprite, button);
}

void panel_choose_workshop_item(const GuiButton* button, s32 item) {
    panel_choose(game.last_chosen_workshop, item, panel_workshop_items[item].large_sprite, button);
}

// An info box shows its tab's last chosen item (0: none), offered while `available`.
void panel_info_show(GuiButton* button, const PanelChosenItem& record, s32 item, bool available) {
    // The info box carries the item in its data just as a grid button does, with 0 when nothing is
    // chosen.
    button->data = std::uintptr_t(item);
    const s32 sprite = item != 0 ? record.sprite : 0;
    const s32 tooltip = item != 0 ? record.tooltip : GUI_NO_TOOLTIP;
    // The record holds wider numbers than the button's s16 fields. A sprite of 40000 would turn
    // into -25536 when narrowed, so anything outside 0..0x7FFF becomes 0 here, and a tooltip
    // outside it becomes GUI_NO_TOOLTIP.
    button->sprite = s16(sprite >= 0 && sprite <= 0x7FFF ? sprite : 0);
    button->tooltip = s16(tooltip >= 0 && tooltip <= 0x7FFF ? tooltip : GUI_NO_TOOLTIP);
    panel_offer(button, item != 0 && available);
}

// The slot (0..12) of an event button and the event it holds, 0 none.
s32 panel_event_slot_of(const GuiButton* button) {
    // Unlike rooms, powers and workshop items, 0 is a valid value here: it is the first slot, and
    // only -1 means no slot.
    return panel_data_in(button, 0, EVENT_BUTTONS_COUNT - 1);
}

// Gives the event only when the slot, the number in it and the event's in-use flag all hold up. A
// slot may still name an event that is no longer in use, and it then counts as empty.
const Event* panel_event_in_slot(const Dungeon* dungeon, s32 slot) {
    if (slot < 0 || slot >= EVENT_BUTTONS_COUNT) return nullptr;
    const s32 number = dungeon->event_buttons[slot];
    if (number <= 0 || number >= EVENTS_COUNT) return nullptr;
    const Event* event = &game.events[number];
    return (event->event_flags & EvF_IN_USE) ? event : nullptr;
}

// The count of a creature kind in the local dungeon (its worker count for the worker kind).
s32 panel_kind_count(s32 kind) {
    const Dungeon* dungeon = panel_local_dungeon();
    if (kind == kPanelWorkerKind) return dungeon->worker_count;
    return kind > 0 && kind < CREATURE_KINDS_COUNT ? dungeon->creature_kind_count[kind] : 0;
}

bool panel_list_holds(s32 kind) {
    for (s32 i = 0; i < creature_kind_list_count(); ++i)
        if (creature_kind_list.kinds[i] == kind) return true;
    return false;
}

// The row (0..5) and job column (0..2) of a job count button, from the total its data shows.
bool panel_job_cell_of(const GuiButton* button, s32* row, s32* column) {
    // The byte distance from the first cell is divided by the cell size to get a running index,
    // then by three for the row. With 4-byte cells a distance of 28 is index 7, which is row 2,
    // column 1. Data before the table, past its end or between two cells is refused, and row and
    // column are then left unwritten.
    const std::uintptr_t first = gui_data(&creature_row_job_totals[0][0]);
    const std::uintptr_t data = button->data;
    if (data < first) return false;
    const std::uintptr_t offset = data - first;
    if (offset % sizeof(s32) != 0 || offset / sizeof(s32) >= std::uintptr_t(CREATURE_TAB_ROWS * 3)) return false;
    *row = s32(offset / sizeof(s32)) / 3;
    *column = s32(offset / sizeof(s32)) % 3;
    return true;
}

// The enabled and visible rules of a row's buttons: visible while the row lies in the list,
// enabled while its kind has creatures.
void panel_creature_row_maintain(GuiButton* button, s32 row) {
    // Row 0 holds the worker kind, so with no workers left it stays visible and is merely
    // disabled.
    const s32 kind = creature_row_kind(row);
    panel_set_flag(button, GBF_VISIBLE, row >= 0 && row < creature_kind_list_count());
    panel_set_flag(button, GBF_ENABLED, kind != 0 && panel_kind_count(kind) > 0);
}

// The local player's controlled thing when it is a creature.
Thing* panel_controlled_creature() {
    // Number 0 means no controlled thing. The in-use and class tests matter as well, since the
    // number may name a slot that is free or holds something other than a creature; callers get
    // null in all these cases.
    const u16 number = panel_local_player()->controlled_thing;
    if (number == 0 || number >= THINGS_COUNT) return nullptr;
    Thing* thing = thing_get(number);
    return (thing->in_use_flags & 0x01) && thing->thing_class == TCls_Creature ? thing : nullptr;
}

// The position of the instance among those of the kind's ten slots the creature has, 0 when
// it is not among them.
s32 panel_instance_position(Thing* creature, s32 instance) {
    for (s32 position = 0; position < kPanelInstanceSlots; ++position) {
        const s32 candidate = creature_available_instance(creature, position);
        // creature_available_instance counts only the instances the creature has, without gaps, so
        // the first 0 ends the search. Not found and first position both give 0, and either one
        // leads to the first page.
        if (candidate == 0) break;
        if (candidate == instance) return position;
    }
    return 0;
}

// The page flag for the selected instance's position: the second page once the position is
// past the first page, or past its first four while the second page is shown.
u8 panel_instance_page_for(s32 position, u8 flag) {
    // Positions 4 and 5 keep whichever page is already shown, so stepping between neighbouring
    // instances does not flip the page back and forth. Position 4 gives 1 when flag is 1 and 0
    // when flag is 0; position 3 always gives the first page and position 6 always the second.
    return position > 5 || (position > 3 && flag == 0) ? 0 : 1;
}

} // namespace

// ---- The tab flags ---------------------------------------------------------------------------

void set_panel_tab_flags(s32 menu_number) {
    // Starting from -1 means that a menu outside the cases below matches no index, so the loop at
    // the end clears every flag. The possession menus 31, 32 and 35 count as the information tab.
    s32 tab = -1;
    switch (menu_number) {
        case 7:
        case 31:
        case 32:
        case 35: tab = PANEL_TAB_INFORMATION; break;
        case 2: tab = PANEL_TAB_ROOMS; break;
        case 3: tab = PANEL_TAB_POWERS; break;
        case 4: tab = PANEL_TAB_WORKSHOP; break;
        case 5: tab = PANEL_TAB_CREATURES; break;
        default: break;
    }
    for (int i = 0; i < PANEL_TABS_COUNT; ++i) panel_tab_flags[i] = i == tab;
}

// The flags must be set before the radio buttons are refreshed. No tab menu is opened here:
// restore_side_panel, for one, opens it afterwards itself.
void select_panel_tab(s32 menu_number) {
    set_panel_tab_flags(menu_number);
    const s32 slot = gui_find_open_menu(1);
    if (slot >= 0) gui_refresh_radio_buttons(slot);
}

// Menu 1 stays open and panel_tab_flags is left as it is, so the tab can still be found by
// open_side_panel. The possession pages and menu 38 close along with the five tab menus.
void close_panel_tab_menus() {
    const s32 slot = gui_find_open_menu(1);
    if (slot >= 0) gui_refresh_radio_buttons(slot);
    for (s32 menu : {2, 3, 4, 7, 5, 31, 35, 32, 38}) gui_close_menu_id(menu);
}

// Opens menu 1 if needed and then the menu of the tab whose flag is set. If no flag is set, menu 1
// is left without a tab menu.
void open_side_panel() {
    if (!gui_menu_is_open(1)) gui_open_menu_id(1);
    static constexpr struct {
        u8 flag;
        s8 menu;
    } tabs[] = {{PANEL_TAB_INFORMATION, 7},
                {PANEL_TAB_ROOMS, 2},
                {PANEL_TAB_POWERS, 3},
                {PANEL_TAB_WORKSHOP, 4},
                {PANEL_TAB_CREATURES, 5}};
    for (const auto& tab : tabs) {
        if (!panel_tab_flags[tab.flag]) continue;
        gui_open_menu_id(tab.menu);
        return;
    }
}

void close_possession_panels() {
    gui_close_menu_id(31);
    gui_close_menu_id(35);
    gui_close_menu_id(32);
}

// Acts as a click on every matching button that is in use and lies in a visible, open menu, not
// just on the first one found, so an id shared by two visible buttons presses both.
void gui_press_button_by_id(s32 id) {
    for (GuiButton& b : gui_active_buttons) {
        if (!(b.flags & GBF_IN_USE) || b.id != id || b.menu_slot >= GUI_MENU_SLOTS) continue;
        const GuiMenu& menu = gui_active_menus[b.menu_slot];
        if (menu.state == GUI_MENU_CLOSED || !menu.visible) continue;
        // A button with no left-click routine, no menu to open, no closing role and no radio role
        // would do nothing when pressed, so it is passed over.
        if (!b.left && !(b.flags & GBF_CLOSE) && !b.menu_to_open && b.kind != GUI_BUTTON_RADIO) continue;
        gui_button_hold(&b, 0);
        gui_button_press(&b, 0);
    }
}

// ---- Last chosen items -------------------------------------------------------------------------

s32 panel_chosen_room_kind() {
    // The remembered item is checked on each read, and a kind without a picture counts as no
    // choice: a stored 7 gives 0 because that room is not built from the panel.
    const s32 kind = game.last_chosen_room.item;
    return kind > 0 && kind < ROOM_KINDS_COUNT && kPanelRoomLargeSprite[kind] != 0 ? kind : 0;
}

s32 panel_chosen_power() {
    const s32 power = game.last_chosen_power.item;
    return power > 0 && power < POWER_TABLE_SIZE ? power : 0;
}

s32 panel_chosen_workshop_item() {
    const s32 item = game.last_chosen_workshop.item;
    return item > 0 && item < PANEL_WORKSHOP_ITEMS ? item : 0;
}

s32 panel_room_large_sprite(s32 room_kind) {
    return room_kind > 0 && room_kind < ROOM_KINDS_COUNT ? kPanelRoomLargeSprite[room_kind] : 0;
}

// ---- Creatures tab ---------------------------------------------------------------------------

void creature_kind_list_reset() {
    creature_kind_list = CreatureKindList{};
    creature_kind_list.kinds[0] = kPanelWorkerKind;
    creature_kind_list.count = 1;
}

// Kinds keep the order in which they appeared, so rows do not jump about as counts change. New
// kinds are appended first, then kinds with no creatures are taken out. From 23, 5, 9, if kind 2
// appears and kind 5 dies out, the list becomes 23, 5, 9, 2 and then 23, 9, 2.
void creature_kind_list_update() {
    if (creature_kind_list_count() == 0 || creature_kind_list.kinds[0] != kPanelWorkerKind) creature_kind_list_reset();
    const Dungeon* dungeon = panel_local_dungeon();
    for (s32 kind = kPanelListKindFirst; kind <= kPanelListKindLast; ++kind) {
        if (dungeon->creature_kind_count[kind] == 0 || panel_list_holds(kind)) continue;
        const s32 count = creature_kind_list_count();
        // Appending comes before removal, so a kind that meets a full list has to wait for a later
        // call, when the second pass may have freed an entry.
        if (count >= CREATURE_KIND_LIST_SIZE) break;
        creature_kind_list.kinds[count] = u16(kind);
        creature_kind_list.count = s8(count + 1);
    }
    for (s32 kind = kPanelListKindFirst; kind <= kPanelListKindLast; ++kind) {
        if (kind == kPanelWorkerKind || dungeon->creature_kind_count[kind] != 0) continue;
        const s32 count = creature_kind_list_count();
        // The search starts at 1 to leave the worker entry alone. The entries behind the removed
        // one move up, and the scroll is not adjusted here because creature_kind_list_scroll
        // clamps it on each read.
        for (s32 i = 1; i < count; ++i) {
            if (creature_kind_list.kinds[i] != kind) continue;
            for (s32 j = i; j + 1 < count; ++j) creature_kind_list.kinds[j] = creature_kind_list.kinds[j + 1];
            creature_kind_list.kinds[count - 1] = 0;
            creature_kind_list.count = s8(count - 1);
            break;
        }
    }
}

s32 creature_kind_list_count() {
    return creature_kind_list.count < 0                         ? 0
           : creature_kind_list.count > CREATURE_KIND_LIST_SIZE ? CREATURE_KIND_LIST_SIZE
                                                                 : creature_kind_list.count;
}

// Clamps on reading, so a scroll left over from a longer list still gives an existing entry: a
// stored 5 with three kinds reads as 2, and an empty list reads as 0.
s32 creature_kind_list_scroll() {
    const s32 count = creature_kind_list_count();
    const s32 scroll = creature_kind_list.scroll;
    return scroll < 0 || count == 0 ? 0 : scroll >= count ? count - 1 : scroll;
}

void creature_kind_list_set_scroll(s32 scroll) {
    // The field is an s8, so the value is first limited to 0..127; without that, 300 would be
    // stored as 44. The next line then limits it to the present length of the list.
    creature_kind_list.scroll = s8(scroll < 0 ? 0 : scroll > 127 ? 127 : scroll);
    creature_kind_list.scroll = s8(creature_kind_list_scroll());
}

s32 creature_kind_list_kind(s32 index) {
    if (index < 0 || index >= creature_kind_list_count()) return 0;
    return creature_kind_list.kinds[index];
}

// Row 0 does not scroll: it shows the worker kind at every scroll position. The other rows do, so
// at scroll 2 row 3 shows list entry 5. A row past the end of the list gives 0, which callers
// treat as no kind.
s32 creature_row_kind(s32 row) {
    if (row < 0 || row >= CREATURE_TAB_ROWS) return 0;
    if (row == 0) return kPanelWorkerKind;
    return creature_kind_list_kind(creature_kind_list_scroll() + row);
}

// ---- Possession pages ----------------------------------------------------------------------------

s32 instance_button_instance(const GuiButton* button, Thing* creature) {
    if (!creature || button->data >= std::uintptr_t(kPanelInstanceSlots)) return 0;
    return creature_available_instance(creature, s32(button->data));
}

// k counts only the instances the creature has, in the order its kind learns them. If the kind's
// slots hold 4, 7 and 9 and the creature lacks 7, then k = 1 gives 9. The result is 0 when there
// are fewer than k + 1 of them.
s32 creature_available_instance(Thing* creature, s32 k) {
    if (creature->model >= CREATURE_KINDS_COUNT || k < 0) return 0;
    s32 position = 0;
    for (u8 instance : game.creature_stats[creature->model].learned_instance) {
        if (!creature_has_instance(creature, instance)) continue;
        if (position++ == k) return instance;
    }
    return 0;
}

// Brings up the possession page on which the instance appears. The page now shown is judged by
// whether menu 35 is open, and that goes into panel_instance_page_for so that positions found on
// both pages cause no switch.
void set_instance_list_page(s32 instance) {
    Thing* creature = panel_controlled_creature();
    if (!creature) return;
    const bool second_shown = gui_menu_is_open(35);
    const u8 shown = second_shown ? 0 : 1;
    instance_page_flag = panel_instance_page_for(panel_instance_position(creature, instance), shown);
    if (instance_page_flag == shown) return;
    // Page one must really be open before it is swapped for page two; with neither page open only
    // the flag changes and no menu appears.
    if (instance_page_flag == 0 && gui_menu_is_open(31)) {
        gui_close_menu_id(31);
        gui_open_menu_id(35);
    } else if (instance_page_flag == 1 && second_shown) {
        gui_close_menu_id(35);
        gui_open_menu_id(31);
    }
}

void instance_button_maintain(GuiButton* button) {
    Thing* creature = panel_controlled_creature();
    if (!creature) return;
    // The menu the button lies in decides the page flag, so the flag follows the page on screen
    // even when that page was opened by other means than set_instance_list_page.
    if (button->menu_slot < GUI_MENU_SLOTS) instance_page_flag = gui_active_menus[button->menu_slot].number == 35 ? 0 : 1;
    const s32 instance = instance_button_instance(button, creature);
    if (instance > 0 && instance < CREATURE_INSTANCES_COUNT && kPanelInstanceButtons[instance].sprite != 0) {
        button->sprite = kPanelInstanceButtons[instance].sprite;
        button->tooltip = s16(kPanelInstanceButtons[instance].tooltip);
    }
    if (instance != 0 && creature_has_instance(creature, instance)) {
        // Clearing param drops the no-tooltip bit that the branch below sets while the creature
        // lacks the instance.
        button->param = 0;
        panel_set_flag(button, GBF_ENABLED, true);
    } else {
        panel_offer(button, false);
    }
}

// ---- Event buttons ---------------------------------------------------------------------------------

void event_buttons_settle_step(Dungeon* dungeon) {
    // One call moves an event down by one slot at most, so an event appears to fall as calls
    // repeat. From 0, 0, 7 the first call gives 0, 7, 0 and the next 7, 0, 0. From 0, 5, 7 one
    // call gives 5, 7, 0, because the gap left by the first move is filled by the second.
    const bool local = dungeon == dungeon_get(my_player_number);
    for (int slot = 0; slot + 1 < EVENT_BUTTONS_COUNT; ++slot) {
        if (dungeon->event_buttons[slot] != 0 || dungeon->event_buttons[slot + 1] == 0) continue;
        const u8 number = dungeon->event_buttons[slot + 1];
        dungeon->event_buttons[slot] = number;
        dungeon->event_buttons[slot + 1] = 0;
        if (number >= EVENTS_COUNT) continue;
        Event& event = game.events[number];
        // An event has landed when it reaches slot 0 or finds the slot before it occupied. Its new
        // mark is cleared then for any dungeon, but the sample plays only for the local one, and
        // the cleared mark keeps it from playing twice.
        const bool rests = slot == 0 || dungeon->event_buttons[slot - 1] != 0;
        if (!event.is_new || !rests) continue;
        event.is_new = 0;
        if (local) play_non3d_sample(kPanelSampleEventLands);
    }
}

void event_button_maintain(GuiButton* button) {
    const Dungeon* dungeon = panel_local_dungeon();
    const s32 slot = panel_event_slot_of(button);
    const s32 number = slot >= 0 ? dungeon->event_buttons[slot] : 0;
    // As long as the dungeon names this event as the open one, its message bar is opened again if
    // it was closed.
    if (number != 0 && dungeon->open_event == number) ensure_message_bar_open(number);
    const Event* event = panel_event_in_slot(dungeon, slot);
    if (!event || event->kind >= EVENT_KIND_COUNT) {
        button->sprite = 0;
        // An empty slot also loses its pressed state, so a press begun on an event that has since
        // gone is not carried over to the next one that takes the slot.
        button->left_state = button->right_state = 0;
        button->tooltip = GUI_NO_TOOLTIP;
        panel_set_param_bit(button, GUI_PARAM_NO_POINTER, true);
        panel_set_flag(button, GBF_ENABLED, false);
        return;
    }
    const EventKindInfo& info = event_kind_info[event->kind];
    const bool flashing = (event->kind == EvK_BATTLE && event->target != 0) ||
                          (event->kind == EvK_INFORMATION && event->target < 0);
    // A flashing button switches between two pictures by the parity of the game turn: a base
    // sprite of 100 shows as 100 on even turns and 102 on odd ones.
    button->sprite = s16(info.sprite + (flashing && (game.GameTurn & 1) ? 2 : 0));
    button->tooltip = s16(info.name_text);
    button->param = 0;
    panel_set_flag(button, GBF_ENABLED, true);
}

// Works as a toggle: clicking the event already open closes its message, and clicking another one
// asks for that to be opened. An empty slot does nothing.
void event_button_click(GuiButton* button) {
    const Dungeon* dungeon = panel_local_dungeon();
    const Event* event = panel_event_in_slot(dungeon, panel_event_slot_of(button));
    if (!event) return;
    if (event->index == dungeon->open_event)
        message_close_click(button);
    else
        panel_send(kPanelActOpenEvent, event->index);
}

void event_button_right_click(GuiButton* button) {
    const Event* event = panel_event_in_slot(panel_local_dungeon(), panel_event_slot_of(button));
    if (event) panel_send(kPanelActRemoveEvent, event->index);
}

// Both steps are needed. Closing the menus gives an immediate answer on screen, but
// event_button_maintain would open the bar again while the dungeon still has an open event, so the
// packet has to go out as well.
void message_close_click(GuiButton* /*button*/) {
    panel_send(kPanelActCloseMessage);
    gui_close_menu_id(16);
    gui_close_menu_id(34);
    gui_close_menu_id(27);
}

// ---- Menu 1 ------------------------------------------------------------------------------------------

void minimap_zoom_halve() {
    const u16 zoom = player_field_u16(panel_local_player(), PLAYER_OFFSET_MAP_ZOOM);
    if (zoom > MINIMAP_ZOOM_LEAST) panel_send(kPanelActMapZoom, u16(zoom / 2));
}

void minimap_zoom_double() {
    const u16 zoom = player_field_u16(panel_local_player(), PLAYER_OFFSET_MAP_ZOOM);
    // Zoom 0 is raised to 1 before doubling, because twice 0 would stay 0 and the zoom could never
    // grow again; from 0 the packet asks for 2. At the greatest zoom nothing is sent.
    if (zoom < MINIMAP_ZOOM_MOST) panel_send(kPanelActMapZoom, u16(std::max<u16>(zoom, 1) * 2));
}

void minimap_zoom_halve_click(GuiButton* /*button*/) {
    minimap_zoom_halve();
}

void minimap_zoom_double_click(GuiButton* /*button*/) {
    minimap_zoom_double();
}

// The parchment map opens through the view-mode routines (input_modes.cpp).
void map_button_click(GuiButton* /*button*/) { input_map_open(local_packet()); }

void assist_button_click(GuiButton* /*button*/) {
    if (!panel_local_player_lost()) panel_send(kPanelActAssist);
}

void assist_button_maintain(GuiButton* button) {
    // A local player number beyond the computer player table falls back to entry 0. A type outside
    // the tooltip table is reported below and the button keeps its former tooltip.
    const s32 type = game.computer_players[my_player_number < COMPUTER_PLAYERS_COUNT ? my_player_number : 0].computer_type;
    if (type < 0 || type >= s32(sizeof kPanelAssistTooltips / sizeof kPanelAssistTooltips[0])) {
        report_error(kPanelModule, __LINE__, "Illegal computer player");
        return;
    }
    button->tooltip = kPanelAssistTooltips[type];
}

// The low byte of param is the number of the menu to open. Clicking the tab already shown does
// nothing, and otherwise the other tab menus close first, so that two do not lie on top of each
// other.
void panel_tab_click(GuiButton* button) {
    const s32 tab = button->param & 0xFF;
    if (gui_menu_is_open(tab)) return;
    close_panel_tab_menus();
    gui_open_menu_id(tab);
}

void panel_tab_maintain(GuiButton* button) {
    panel_set_flag(button, GBF_ENABLED, !panel_local_player_lost());
}

// ---- Rooms tab ---------------------------------------------------------------------------------------

void room_button_click(GuiButton* button) {
    const s32 kind = panel_room_kind_of(button);
    if (kind < 0) return;
    panel_send(kPanelActWorkState, kPanelStateBuildRoom, u16(kind));
    panel_choose_room(button, kind);
}

// The right click only looks for a room and records the kind for the info box; unlike the left
// click it does not change the player's work state.
void room_button_right_click(GuiButton* button) {
    const s32 kind = panel_room_kind_of(button);
    if (kind < 0) return;
    zoom_to_next_room_of_kind(kind);
    panel_choose_room(button, kind);
}

void room_button_hover(GuiButton* button) {
    const s32 kind = panel_room_kind_of(button);
    if (kind >= 0) gui_room_kind_hovered = u8(kind);
}

void room_button_maintain(GuiButton* button) {
    const bool buildable = panel_room_buildable(panel_room_kind_of(button));
    // Setting param to 0 drops every bit in it, while panel_offer below would clear only the
    // no-tooltip bit.
    if (buildable) button->param = 0;
    panel_offer(button, buildable);
}

void room_info_maintain(GuiButton* button) {
    const s32 kind = panel_chosen_room_kind();
    panel_info_show(button, game.last_chosen_room, kind, panel_room_buildable(kind));
}

void sell_room_click(GuiButton* /*button*/) {
    // Forgetting the chosen room empties the tab's info box, since the selling state has no room
    // kind to show.
    game.last_chosen_room = PanelChosenItem{};
    panel_send(kPanelActWorkState, kPanelStateSell);
}

// ---- Powers tab ----------------------------------------------------------------------------------------

u8 work_state_power_target_flags(s32 work_state) {
    // The range is checked before the cast to u8, where a state of 256 would turn into 0.
    // pointer_over_gui uses the result to decide whether a click on a hovered creature passes
    // through the menus to the world.
    if (work_state < 0 || work_state > 255) return 0;
    const s32 power = work_state_power(u8(work_state));
    if (power <= 0 || power >= POWERS_COUNT) return 0;
    const PowerInfo& info = power_info[power];
    return u8((info.targets_creatures ? POWER_TARGETS_CREATURES : 0) | (info.targets_others ? POWER_TARGETS_OTHERS : 0));
}

void power_button_click(GuiButton* button) {
    const s32 power = panel_power_of(button);
    if (power < 0) return;
    const PowerInfo& info = power_info[power];
    const s32 state = panel_local_player()->work_state;
    // The cases are tried in order: a power with no click action is only reported; Call to Arms or
    // Sight clicked again while its state is active sends its ending action; anything else sends
    // the table's action and plays the sample. The info box takes the power in all of these cases.
    if (info.click_action == 0) {
        report_error(kPanelModule, __LINE__, "Stupid spell chosen");
    } else if (info.control_state == kPanelStateCallToArms && state == kPanelStateCallToArms) {
        panel_send(kPanelActCallToArmsCancel);
    } else if (info.control_state == kPanelStateSight && state == kPanelStateSight) {
        panel_send(kPanelActSightClose);
    } else {
        panel_send(u8(info.click_action), u16(info.control_state));
        play_non3d_sample_once(info.click_sample);
    }
    panel_choose_power(button, power);
}

void power_button_right_click(GuiButton* button) {
    const s32 power = panel_power_of(button);
    if (power < 0) return;
    power_send_choose_packet(power);
    panel_choose_power(button, power);
}

void power_confirm_click(GuiButton* button) {
    const s32 power = panel_power_of(button);
    if (power != PwK_HOLD_AUDIENCE && power != PwK_ARMAGEDDON) return;
    panel_choose_power(button, power);
    // The gold has to exceed the cost, not just equal it: with a cost of 1000 and exactly 1000
    // gold no confirmation menu opens. The power has already been recorded by then, so the info
    // box shows it either way.
    if (panel_local_dungeon()->gold_total <= game.magic_stats[power].cost[0]) return;
    gui_open_menu_id(power == PwK_ARMAGEDDON ? 30 : 17);
}

void hold_audience_confirm_click(GuiButton* /*button*/) {
    panel_send(kPanelActHoldAudience);
}

void armageddon_confirm_click(GuiButton* /*button*/) {
    panel_send(kPanelActArmageddon);
}

void possess_power_click(GuiButton* /*button*/) {
    panel_send(kPanelActFloatingSpirit);
}

void power_button_maintain(GuiButton* button) {
    const s32 power = panel_power_of(button);
    bool offered = panel_power_available(power);
    // Having the power is not enough for these two: the button is withdrawn once Armageddon has a
    // start turn, and likewise while a Hold Audience is active.
    if (power == PwK_ARMAGEDDON && game.armageddon_start_turn != 0) offered = false;
    if (power == PwK_HOLD_AUDIENCE && panel_local_dungeon()->hold_audience_active != 0) offered = false;
    if (offered) button->param = 0;
    panel_offer(button, offered);
}

void power_info_maintain(GuiButton* button) {
    const s32 power = panel_chosen_power();
    panel_info_show(button, game.last_chosen_power, power, panel_power_available(power));
}

// ---- Workshop tab ------------------------------------------------------------------------------------------

void workshop_button_click(GuiButton* button) {
    const s32 item = panel_workshop_item_of(button);
    if (item < 0) return;
    const PanelWorkshopItem& row = panel_workshop_items[item];
    panel_send(kPanelActWorkState, u16(row.work_state), u16(row.kind));
    panel_choose_workshop_item(button, item);
}

void trap_button_right_click(GuiButton* button) {
    const s32 item = panel_workshop_item_of(button);
    if (item < 0) return;
    zoom_to_next_trap_of_kind(panel_workshop_items[item].kind, my_player_number);
    panel_choose_workshop_item(button, item);
}

void door_button_right_click(GuiButton* button) {
    const s32 item = panel_workshop_item_of(button);
    if (item < 0) return;
    zoom_to_next_door_of_kind(panel_workshop_items[item].kind, my_player_number);
    panel_choose_workshop_item(button, item);
}

void trap_button_hover(GuiButton* button) {
    // The button holds an item number, but what is stored is the kind within its own table; for
    // doors the two differ, as item 9 is door kind 3.
    const s32 item = panel_workshop_item_of(button);
    if (item >= 0) gui_trap_kind_hovered = u8(panel_workshop_items[item].kind);
}

void door_button_hover(GuiButton* button) {
    const s32 item = panel_workshop_item_of(button);
    if (item >= 0) gui_door_kind_hovered = u8(panel_workshop_items[item].kind);
}

void trap_button_maintain(GuiButton* button) {
    panel_offer(button, panel_workshop_item_available(panel_workshop_item_of(button)));
}

void door_button_maintain(GuiButton* button) {
    panel_offer(button, panel_workshop_item_available(panel_workshop_item_of(button)));
}

void workshop_info_maintain(GuiButton* button) {
    const s32 item = panel_chosen_workshop_item();
    panel_info_show(button, game.last_chosen_workshop, item, panel_workshop_item_available(item));
}

void sell_trap_click(GuiButton* /*button*/) {
    game.last_chosen_workshop = PanelChosenItem{};
    panel_send(kPanelActWorkState, kPanelStateSell);
}

// ---- Creatures tab --------------------------------------------------------------------------------------------

void creature_list_scroll_up_click(GuiButton* /*button*/) {
    const s32 scroll = creature_kind_list_scroll();
    if (scroll > 0) creature_kind_list_set_scroll(scroll - 1);
}

void creature_list_scroll_down_click(GuiButton* /*button*/) {
    const s32 scroll = creature_kind_list_scroll();
    // Scrolling stops when the last kind reaches the last row. With nine kinds and six rows the
    // scroll can rise to 3, where row 5 shows entry 8, the final one.
    if (scroll + CREATURE_TAB_ROWS < creature_kind_list_count()) creature_kind_list_set_scroll(scroll + 1);
}

// Both arrows disappear when the list fits the rows; with a longer list they stay visible, and an
// arrow is only disabled when its end is reached.
void creature_list_up_maintain(GuiButton* button) {
    const bool shown = creature_kind_list_count() > CREATURE_TAB_ROWS;
    panel_set_flag(button, GBF_VISIBLE, shown);
    panel_set_flag(button, GBF_ENABLED, shown && creature_kind_list_scroll() > 0);
}

void creature_list_down_maintain(GuiButton* button) {
    const s32 count = creature_kind_list_count();
    const bool shown = count > CREATURE_TAB_ROWS;
    panel_set_flag(button, GBF_VISIBLE, shown);
    panel_set_flag(button, GBF_ENABLED, shown && creature_kind_list_scroll() < count - CREATURE_TAB_ROWS);
}

void creature_kind_button_maintain(GuiButton* button) {
    const s32 row = button->param & 0xFF;
    panel_creature_row_maintain(button, row);
    const s32 kind = creature_row_kind(row);
    // A row with no kind, or one beyond the graphics table, gets sprite 0 instead of an index
    // outside the table.
    button->sprite = s16(kind > 0 && kind < CREATURE_MODELS_COUNT ? creature_graphics[kind][20] : 0);
}

void creature_kind_button_hover(GuiButton* button) {
    const s32 kind = creature_row_kind(button->param & 0xFF);
    if (kind > 0) gui_creature_kind_hovered = u8(kind);
}

void creature_job_button_maintain(GuiButton* button) {
    panel_creature_row_maintain(button, button->param & 0xFF);
}

// The -1 stands where creature_kind_job_pick_click passes a job column, so this pick is not tied
// to one job.
void creature_kind_pick_click(GuiButton* button) {
    const s32 kind = creature_row_kind(button->param & 0xFF);
    if (kind != 0) gui_pick_up_next_creature(kind, -1, kind);
}

void creature_kind_zoom_click(GuiButton* button) {
    const s32 kind = creature_row_kind(button->param & 0xFF);
    if (kind != 0) gui_zoom_to_next_creature(kind, -1);
}

void creature_kind_job_pick_click(GuiButton* button) {
    s32 row = 0, column = 0;
    // These buttons are identified by the cell their data points at, not by param as the kind
    // buttons are; data that names no cell ends the click here.
    if (!panel_job_cell_of(button, &row, &column)) return;
    const s32 kind = creature_row_kind(row);
    if (kind != 0) gui_pick_up_next_creature(kind, column, kind);
}

void creature_kind_job_zoom_click(GuiButton* button) {
    s32 row = 0, column = 0;
    if (!panel_job_cell_of(button, &row, &column)) return;
    const s32 kind = creature_row_kind(row);
    if (kind != 0) gui_zoom_to_next_creature(kind, column);
}

void creature_job_pick_click(GuiButton* button) {
    const s32 column = button->param & 0xFF;
    // The reverse of the kind buttons: the column is given and -1 takes the place of the kind. A
    // column outside the panel is ignored.
    if (column < CREATURE_PANEL_COLUMNS) gui_pick_up_next_creature(-1, column, -1);
}

void creature_job_zoom_click(GuiButton* button) {
    const s32 column = button->param & 0xFF;
    if (column < CREATURE_PANEL_COLUMNS) gui_zoom_to_next_creature(-1, column);
}

// ---- Information tab ----------------------------------------------------------------------------------------------

void query_button_click(GuiButton* /*button*/) {
    panel_send(kPanelActWorkState, kPanelStateQuery);
}

void tendency_click(GuiButton* button) {
    panel_send(kPanelActTendency, u16(button->param & 0xFF));
}

void tendency_imprison_maintain(GuiButton* button) {
    const Dungeon* dungeon = panel_local_dungeon();
    // Both buttons show the dungeon's own bits; this routine runs first of the two.
    panel_tendency_flags[0] = (dungeon->tendencies & 0x01) != 0;
    panel_tendency_flags[1] = (dungeon->tendencies & 0x02) != 0;
    // A nonzero first room of this kind means the dungeon has at least one, which both enables the
    // button and selects its picture.
    const bool prison = dungeon->room_kind_first[kPanelPrisonKind] != 0;
    button->sprite = prison ? 350 : 354;
    panel_set_flag(button, GBF_ENABLED, prison);
}

void player_info_maintain(GuiButton* button) {
    // Player 0 is valid here, so only -1, from data outside the player numbers, counts as no
    // player.
    const s32 n = panel_data_in(button, 0, PLAYERS_COUNT - 1);
    if (n >= 0 && (player_get(u32(n))->player_flags & PLF_IN_USE)) {
        panel_set_flag(button, GBF_ENABLED, true);
        return;
    }
    button->tooltip = GUI_NO_TOOLTIP;
    panel_set_param_bit(button, GUI_PARAM_NO_POINTER, true);
    panel_set_flag(button, GBF_ENABLED, false);
}

void alliance_button_maintain(GuiButton* button) {
    const s32 n = panel_data_in(button, 0, PLAYERS_COUNT - 1);
    // The local player's own button is never offered, nor that of a player number not in use.
    const bool offered = n >= 0 && n != my_player_number && (player_get(u32(n))->player_flags & PLF_IN_USE);
    if (offered) button->param = 0;
    panel_offer(button, offered);
}

void alliance_click(GuiButton* button) {
    const s32 n = panel_data_in(button, 0, PLAYERS_COUNT - 1);
    // The enabled flag is tested again because it carries the verdict of alliance_button_maintain;
    // without it a click reaching a disabled button could send the player's own number or an
    // unused one.
    if (n >= 0 && (button->flags & GBF_ENABLED)) panel_send(kPanelActAlliance, u16(n));
}
