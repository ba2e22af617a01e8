// The message bar and the battle bar: event messages, objective and information events, the
// battle rows of the local dungeon and the floating spirit.
#include "game/interface/event_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/battle.h"
#include "game/creatures/creature_panel.h"
#include "game/creatures/hand.h"
#include "game/creatures/instance.h"
#include "game/fabric/event.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/core/inits.h"
#include "game/creatures/creature.h"
#include "library/general/draw.h"
#include "game/interface/game_menu.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/interface/gui_routines.h"
#include "game/interface/tooltips.h"
#include "library/dos/display.h"
#include "library/general/sprite.h"

// Puts events and battles on the local player's screen and turns clicks there into packet actions.
// Opening an event notes it as the dungeon's open event, writes its text into the shared message
// window and opens the matching menu; closing clears the note first and then the menus. For
// battles, each dungeon keeps three slots of battle numbers; battle_lists_update tidies them and
// rebuilds battle_rows from them, and drawing and hovering read those lists. Hovering leaves a
// creature's number in gui_hover_thing, which the click handlers then use, so the hover handler
// has to run before a click can do anything. The next and previous buttons change just the slots,
// and the lists follow at the next update.
BattleRow battle_rows[BATTLE_BAR_ROWS];

namespace {

constexpr const char* kEventPanelModule = "newgui";
constexpr s32 kEventMenuMessage = 16;
constexpr s32 kEventMenuTextDialog = 15;
constexpr s32 kEventMenuSecondBar = 27;
constexpr s32 kEventMenuResurrect = 28;
constexpr s32 kEventMenuTransfer = 29;
constexpr s32 kEventMenuBattle = 34;
// An event kind with this text number leaves the window's text as it was before its own case in
// open_event_message runs.
constexpr s32 kEventNoText = 201;
constexpr s32 kEventSpiritKind = 31;
constexpr u8 kEventSpiritControlFlag = 0x02;
// Limit on steps along a battle's creature chain, so that a chain linked into a loop still ends.
constexpr s32 kEventBattleChainSteps = 1000;
// Packet actions of the bars.
constexpr u8 kEventActZoomToEvent = 83;
constexpr u8 kEventActLook = 87;
constexpr u8 kEventActPickUp = 90;
constexpr u8 kEventActPowerOnThing = 117;
// Creature states of work in a room (and state 14, moving to one of them).
constexpr u8 kEventStateMovingTo = 14;

// Raised by set_objective_text, and lowered when the objective message opens for the local player,
// by event_new_objective_clear and by the panel reset.
u8 event_new_objective_flag;
// The text dialog shows this copy, cut to 1023 characters; each opened dialog overwrites it.
char event_text_dialog_buffer[1024];

TextScrollWindow* event_message_window() {
    // The window has no storage of its own: it is laid over bytes of the game structure, so the
    // two sizes must be kept in step.
    return reinterpret_cast<TextScrollWindow*>(game.gui_message_state);
}

bool event_player_is_local(s32 player) {
    return player == player_get(my_player_number)->player_number;
}

const char* event_game_text(s32 number) {
    // A bad number or a missing text gives "" and never null, so results can go straight to a "%s"
    // or to std::string.
    if (number < 0 || number >= kGameTextCount || !game_texts[number]) return "";
    return game_texts[number];
}

// The message text, bounded to the window's text and terminated.
void event_message_set(const char* text) {
    TextScrollWindow* window = event_message_window();
    // The text passes as an argument and not as the format, so a percent sign in it is copied as
    // it stands. It must not point into the window itself, since snprintf may not read from the
    // buffer it writes.
    std::snprintf(window->text, sizeof window->text, "%s", text ? text : "");
}

// The message text followed by a name on its own line ("%s:\n %s"), cut to the window.
void event_message_with_name(const char* name) {
    TextScrollWindow* window = event_message_window();
    // The last byte is forced to zero because the std::string built next reads up to a terminator
    // and would run past the buffer without one.
    window->text[sizeof window->text - 1] = '\0';
    // The longer text is built in a separate string, as source and destination of the snprintf
    // would otherwise overlap.
    std::string text = window->text;
    text += ":\n ";
    text += name ? name : "";
    std::snprintf(window->text, sizeof window->text, "%s", text.c_str());
}

// The message text followed by a number ("%s:\n %d").
void event_message_with_number(s32 value) {
    event_message_with_name(std::to_string(value).c_str());
}

// A thing of the class by number, or null (out of range, free, another class).
const Thing* event_thing_of(s32 number, u8 thing_class) {
    if (number <= 0 || number >= THINGS_COUNT) return nullptr;
    const Thing* thing = thing_get(u32(number));
    // Events and lists keep bare numbers, so the record may since have been freed or hold a thing
    // of another class; both count as gone.
    if (!(thing->in_use_flags & TF_IN_USE) || thing->thing_class != thing_class) return nullptr;
    return thing;
}

// An object-model table's entry for the event's object; 0 for no object or a model outside
// the tables (the record's model byte may hold any value).
s32 event_object_entry(const u8 (&table)[OBJECT_MODELS_COUNT], s32 number) {
    const Thing* object = event_thing_of(number, TCls_Object);
    return object && object->model < OBJECT_MODELS_COUNT ? table[object->model] : 0;
}

// The name an event's value names, by the event's kind; "" when it names nothing known.
const char* event_value_name(s32 kind, s32 value) {
    switch (kind) {
        case EvK_NEW_ROOM_AVAILABLE:
        case EvK_ROOM_TAKEN: return event_game_text(room_kind_name_text(value));
        case EvK_CREATURE_JOINED:
        case EvK_CREATURE_SCAVENGED:
        case EvK_CREATURE_ANGRY: {
            const Thing* creature = event_thing_of(value, TCls_Creature);
            return creature ? event_game_text(creature_kind_name_text(creature->model)) : "";
        }
        case EvK_NEW_SPELL_AVAILABLE: return event_game_text(power_name_text(value));
        case EvK_NEW_TRAP_MADE: return event_game_text(workshop_item_name_text(value));
        case EvK_NEW_DOOR_MADE: return event_game_text(door_kind_name_text(value));
        case EvK_UNNAMED_14: {
            // The event's value is an object number here, and the object's model leads to the
            // power. This check comes first because a vanished object would otherwise yield entry
            // 0 and the name that belongs to it.
            if (!event_thing_of(value, TCls_Object)) return "";
            return event_game_text(power_name_text(event_object_entry(spellbook_power_of_model, value)));
        }
        case EvK_TRAP_CRATE_FOUND: {
            if (!event_thing_of(value, TCls_Object)) return "";
            return event_game_text(trap_kind_name_text(event_object_entry(workshop_box_kind_of_model, value)));
        }
        case EvK_DOOR_CRATE_FOUND: {
            if (!event_thing_of(value, TCls_Object)) return "";
            return event_game_text(door_kind_name_text(event_object_entry(workshop_box_kind_of_model, value)));
        }
        case EvK_SPELL_BOOK_FOUND: {
            if (!event_thing_of(value, TCls_Object)) return "";
            return event_game_text(special_kind_name_text(event_object_entry(special_kind_of_model, value)));
        }
        // Null differs from "": with null open_event_message appends nothing, while "" still adds
        // the colon and the line break.
        default: return nullptr;
    }
}

// The dungeon's event slots hold an objective event (searched from slot 12 down).
bool event_dungeon_shows_objective(const Dungeon& dungeon) {
    for (int slot = EVENT_BUTTONS_COUNT - 1; slot >= 0; --slot) {
        const s32 n = dungeon.event_buttons[slot];
        if (n <= 0 || n >= EVENTS_COUNT) continue;
        const Event& event = game.events[n];
        // The slot's number alone is not enough, as the record it points to must still be in use.
        if ((event.event_flags & EvF_IN_USE) && event.kind == EvK_OBJECTIVE) return true;
    }
    return false;
}

void event_close_message_menus() {
    gui_close_menu_id(kEventMenuMessage);
    gui_close_menu_id(kEventMenuBattle);
    gui_close_menu_id(kEventMenuSecondBar);
}

// The map position of a slab given by the script: its centre, (0, 0) for (0, 0).
void event_slab_position(s32 slb_x, s32 slb_y, s32* x, s32* y) {
    // The pair (0, 0) stands for "no place": message_zoom_maintain disables the zoom button for an
    // event at that position.
    if (slb_x == 0 && slb_y == 0) {
        *x = *y = 0;
        return;
    }
    *x = slb_x * 256 + 128;
    *y = slb_y * 256 + 128;
}

Dungeon* event_local_dungeon() {
    return dungeon_get(player_get(my_player_number)->player_number);
}

// ---- Battle rows ----

s32 event_row_battle(const Dungeon* dungeon, s32 row) {
    if (row < 0 || row >= BATTLE_BAR_ROWS) return 0;
    const s32 n = dungeon->battle_button_slots[row];
    // A slot value outside the battle table reads as 0, an empty row, so callers need no range
    // check of their own.
    return n > 0 && n < BATTLES_COUNT ? n : 0;
}

bool event_battle_in_use(s32 battle) {
    // A battle counts as running while it has members; number 0 is never one.
    return battle > 0 && battle < BATTLES_COUNT && game.battles[battle].member_count != 0;
}

// The row's lists from the battle's creature chain: the local player's creatures are
// friends, the others enemies, up to 7 each.
void event_row_fill(BattleRow& row, s32 battle, s32 local) {
    // The lists are emptied before the check, so a row whose battle has ended shows nobody instead
    // of its last fighters.
    row = BattleRow{};
    if (!event_battle_in_use(battle)) return;
    int friends = 0, enemies = 0;
    u32 number = game.battles[battle].first_member;
    for (int step = 0; number != 0 && step < kEventBattleChainSteps; ++step) {
        if (number >= THINGS_COUNT) break;
        const Thing* thing = thing_get(number);
        if (!(thing->in_use_flags & TF_IN_USE) || thing->thing_class != TCls_Creature) {
            // The link to the next member lies in the creature's control record, so a thing that
            // is no longer a creature ends the walk. Members found so far stay in the row.
            report_error(kEventPanelModule, __LINE__, "Dead thing in friend/enemy battle-list");
            break;
        }
        if (thing->owner == local) {
            // An eighth friend is passed over, but the walk goes on because enemies may still
            // follow in the chain.
            if (friends < BATTLE_ROW_CREATURES) row.friends[friends++] = u16(number);
        } else if (enemies < BATTLE_ROW_CREATURES) {
            row.enemies[enemies++] = u16(number);
        }
        number = creature_control_get(thing->control_number)->battle_next;
    }
}

// Rows 0 to 2 of the dungeon take the given battles, each found going down from `from`
// (next) or up (previous); rows stay as they are when the first step finds nothing.
void event_rows_step(Dungeon* dungeon, s32 player, bool next) {
    u8* slots = dungeon->battle_button_slots;
    if (next) {
        // Going on starts from the bottom row. With rows 3, 5, 8 and battle 9 found after 8, slot
        // 2 becomes 9; slot 1 is then searched backwards from 9, and slot 0 backwards from
        // whatever slot 1 received.
        const s32 last = event_row_battle(dungeon, 2);
        if (last == 0) return;
        // The search comes before any slot is written, so at the end of the list the three rows
        // stay put.
        const s32 n2 = battle_next_unshown_of_player(player, last);
        if (n2 == 0) return;
        slots[2] = u8(n2);
        const s32 n1 = battle_previous_unshown_of_player(player, n2);
        slots[1] = u8(n1);
        // Without a battle for row 1 there is no starting point for row 0, so it stays empty;
        // battle_lists_update later moves the filled rows up.
        slots[0] = u8(n1 != 0 ? battle_previous_unshown_of_player(player, n1) : 0);
    } else {
        // The mirror of the branch above: the top row leads, and rows 1 and 2 are searched
        // forwards from it.
        const s32 first = event_row_battle(dungeon, 0);
        if (first == 0) return;
        const s32 n0 = battle_previous_unshown_of_player(player, first);
        if (n0 == 0) return;
        slots[0] = u8(n0);
        const s32 n1 = battle_next_unshown_of_player(player, n0);
        slots[1] = u8(n1);
        slots[2] = u8(n1 != 0 ? battle_next_unshown_of_player(player, n1) : 0);
    }
}

// The list a battle button shows.
const u16* event_row_list(s32 row, bool friends) {
    if (row < 0 || row >= BATTLE_BAR_ROWS) return nullptr;
    return friends ? battle_rows[row].friends : battle_rows[row].enemies;
}

s32 event_cell_width(const GuiButton* button) {
    // At least 1, because battle_row_cell_at divides by this and a button narrower than seven
    // pixels would give 0.
    return std::max<s32>(1, button->width / BATTLE_ROW_CREATURES);
}

void event_battle_hover(GuiButton* button, bool friends) {
    // A creature already noted is kept until something clears it, so of two overlapping hovers the
    // first one wins.
    if (gui_hover_thing != 0) return;
    // The low byte of the button's parameter carries its row.
    const s32 row = button->param & 0xFF;
    if (row >= BATTLE_BAR_ROWS || battle_bar_row_battle(row) == 0) return;
    const s32 k = battle_row_cell_at(button, gui_pointer_x(), friends);
    if (k < 0 || k >= BATTLE_ROW_CREATURES) return;
    const u16 number = event_row_list(row, friends)[k];
    if (number == 0 || number >= THINGS_COUNT) return;
    const Thing* thing = thing_get(number);
    if (!(thing->in_use_flags & TF_IN_USE)) return;
    // A creature on ground the local player has not revealed is not noted, so neither click can
    // act on it or bring the view to its place.
    if (!subtile_revealed_to(thing_stl_x(thing), thing_stl_y(thing), my_player_number)) return;
    gui_hover_thing = number;
}


// ---- Battle icons ----

// The colour of player colour number n (0..4): red, blue, green, yellow, white.
u8 event_player_colour(s32 n) {
    static constexpr u8 rgb[5][3] = {{15, 2, 2}, {3, 5, 15}, {2, 13, 3}, {15, 14, 2}, {14, 14, 14}};
    const u8* c = rgb[std::clamp<s32>(n, 0, 4)];
    // Each component runs from 0 to 15 and takes four bits of the table index: red {15, 2, 2}
    // gives 15 * 256 + 2 * 16 + 2 = 3874.
    return colour_cube_table[c[0] * 256 + c[1] * 16 + c[2]];
}

void event_sprite_at(const ZkSprite* sprite, s32 x, s32 y) {
    if (!sprite) return;
    // Callers work in screen pixels while the sprite and box routines take unscaled coordinates,
    // hence the division by the scale.
    const s32 s = screen_pixel_scale();
    ZtSpriteDraw(x / s, y / s, sprite);
}

void event_box(s32 x, s32 y, s32 width, s32 height, u8 colour, bool translucent) {
    if (width <= 0 || height <= 0) return;
    const s32 s = screen_pixel_scale();
    // The draw flags are shared by all drawing, so they are saved here and put back after the box.
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = translucent ? ZT_DRAW_GHOST : 0;
    // A box thinner than one scaled pixel would divide down to 0, so it is drawn one unit wide or
    // high; boxes of no size were already turned away above.
    ZtDrawBox(x / s, y / s, std::max(1, width / s), std::max(1, height / s), colour);
    ztDisplay.draw_flags = flags;
}

// A creature of a battle row centred on (x, y): its kind's panel icon (in its owner's colour
// on odd turns while it flashes from a hit), a health bar under it and its level digit.
void event_battle_creature_icon(const Thing* creature, s32 x, s32 y) {
    const s32 s = screen_pixel_scale();
    // A model outside the graphics table falls back to entry 0 instead of reading past its end.
    const u32 model = creature->model < CREATURE_MODELS_COUNT ? creature->model : 0;
    const ZkSprite* icon = gui_draw_gui2_sprite(creature_graphics[model][20]);
    s32 bottom = y;
    if (icon) {
        // The sprite's own size is unscaled, so it is multiplied up before the icon is centred in
        // screen pixels.
        const s32 w = icon->width * s, h = icon->height * s;
        const s32 left = x - w / 2;
        // An owner beyond the players takes colour 4, white.
        const s32 owner = creature->owner < PLAYERS_COUNT ? creature->owner : 4;
        if ((game.GameTurn & 1) && creature->hit_flash_turns != 0)
            ZtSpriteDrawOneColour(left / s, y / s, icon, event_player_colour(owner));
        else
            ZtSpriteDraw(left / s, y / s, icon);
        bottom = y + h;
    }
    const CreatureControl* control = creature_control_get(creature->control_number);
    // Capped at 9, which keeps both the health rise and the digit sprite, 184 to 193, within ten
    // levels.
    const s32 level = std::min<s32>(control->exp_level, 9);
    const s32 full = game.creature_stats[model < CREATURE_KINDS_COUNT ? model : 0].base_health;
    // Full health grows by 35 percent of the base for each level: base 100 at level 4 gives 100 +
    // 100 * 4 * 35 / 100 = 240.
    const s32 raised = full + full * level * 35 / 100;
    // A 16 by 6 box forms the frame; the bar inside is inset by one pixel, which leaves 14 by 4.
    event_box(x - 8, bottom, 16, 6, 0, false);
    if (raised > 0) {
        // Health 120 of 240 fills 120 * 14 / 240 = 7 pixels. Negative health clamps to 0, which
        // event_box leaves undrawn, and health above the full value stops at 14.
        const s32 shown = std::clamp<s32>(creature->health * 14 / raised, 0, 14);
        event_box(x - 7, bottom + 1, shown, 4, event_player_colour(2), false);
    }
    event_sprite_at(gui_draw_gui_sprite(184 + level), x + 8, y);
}

} // namespace

// ---- Event messages ------------------------------------------------------------------------

void open_event_message(s32 player, s32 event_number) {
    if (player < 0 || player >= DUNGEONS_COUNT || event_number <= 0 || event_number >= EVENTS_COUNT) return;
    Dungeon& dungeon = game.dungeons[player];
    Event& event = game.events[event_number];
    // Noted for every player and before the kind is checked, because close_event_message_if_shown
    // compares against it. An undefined kind therefore still becomes the open event.
    dungeon.open_event = u8(event_number);
    const s32 kind = event.kind;
    if (kind < 1 || kind >= EVENT_KIND_COUNT) {
        report_error(kEventPanelModule, __LINE__, "Undefined event type: %d", int(kind));
        return;
    }
    // There is one message window per machine, so only the local player's events may write to it;
    // the changes to the dungeon and the event record happen for any player.
    const bool local = event_player_is_local(player);
    if (local && event_kind_info[kind].message_text != kEventNoText)
        event_message_set(event_game_text(event_kind_info[kind].message_text));
    // The battle bar starts at the player's first battle, replacing whatever row 0 showed.
    if (kind == EvK_BATTLE) dungeon.battle_button_slots[0] = u8(battle_find_first_of_player(player));
    // The event record is the rules': its text number is made positive on every machine.
    if (kind == EvK_INFORMATION && event.target < 0) event.target = -event.target;
    // From here on the work is for the screen alone; everything that changes the dungeon or the
    // event must stay above this line.
    if (!local) return;
    bool message_opened = false;
    switch (kind) {
        case EvK_BATTLE:
            // The battle bar takes the message bar's place. message_opened stays false, as the
            // closing step at the end would shut the bar just opened.
            gui_close_menu_id(kEventMenuMessage);
            gui_open_menu_id(kEventMenuBattle);
            break;
        case EvK_OBJECTIVE:
            event_message_set(game.objective_text);
            // The objective text is written either way, but the bar opens only while one of the
            // dungeon's slots holds an objective event.
            if (event_dungeon_shows_objective(dungeon)) {
                gui_open_menu_id(kEventMenuMessage);
                message_opened = true;
                event_new_objective_flag = 0;
            }
            break;
        case EvK_PAY_DAY:
            event_message_with_number(event.target);
            gui_open_menu_id(kEventMenuMessage);
            message_opened = true;
            break;
        case EvK_INFORMATION:
            // The event's value is itself a text number here, already positive, and its text
            // replaces the kind's general one.
            event_message_set(event_game_text(event.target));
            gui_open_menu_id(kEventMenuMessage);
            message_opened = true;
            break;
        default: {
            const char* name = event_value_name(kind, event.target);
            if (name) event_message_with_name(name);
            gui_open_menu_id(kEventMenuMessage);
            message_opened = true;
            break;
        }
    }
    TextScrollWindow* window = event_message_window();
    // The scroll state belongs to the previous text, so offset and heights are zeroed and the new
    // text starts at its top.
    window->offset = 0;
    window->command = 0;
    window->text_height = 0;
    window->window_height = 0;
    // An opened message clears the other bars and dialogs away, so the message bar does not share
    // the screen with them.
    if (message_opened) {
        gui_close_menu_id(kEventMenuBattle);
        gui_close_menu_id(kEventMenuSecondBar);
        gui_close_menu_id(kEventMenuResurrect);
        gui_close_menu_id(kEventMenuTransfer);
    }
}

void close_event_message_if_shown(s32 player, s32 event_number) {
    if (player < 0 || player >= DUNGEONS_COUNT || event_number <= 0) return;
    Dungeon& dungeon = game.dungeons[player];
    // Another event may have been opened meanwhile; its message is left alone. Number 0 is refused
    // above, since it would match a dungeon with nothing open.
    if (dungeon.open_event != event_number) return;
    dungeon.open_event = 0;
    if (event_player_is_local(player)) event_close_message_menus();
}

void dungeon_open_event_close(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    // With nothing open this passes 0, which the callee turns away.
    close_event_message_if_shown(player, game.dungeons[player].open_event);
}

void ensure_message_bar_open(s32 event_number) {
    const bool battle = event_number > 0 && event_number < EVENTS_COUNT && game.events[event_number].kind == EvK_BATTLE;
    const s32 bar = battle ? kEventMenuBattle : kEventMenuMessage;
    // Only the menu is opened: the open event and the window's text stay as they are. A number
    // outside the event table leads to the message bar.
    if (!gui_menu_is_open(bar)) gui_open_menu_id(bar);
}

void message_bar_create(GuiMenu* /*menu*/) {
    TextScrollWindow* window = event_message_window();
    window->offset = 0;
    window->command = 0;
    window->text_height = 0;
    window->window_height = 0;
}

// The zoom button looks at the shown event's place (packet action 83).
void message_zoom_click(GuiButton* /*button*/) {
    const s32 shown = event_local_dungeon()->open_event;
    // The click does not move the view itself but puts the event's number in the local packet.
    if (shown > 0 && shown < EVENTS_COUNT) packet_set_action(local_packet(), kEventActZoomToEvent, u16(shown), 0);
}

// Enabled while the shown event has a place to look at.
void message_zoom_maintain(GuiButton* button) {
    const s32 shown = event_local_dungeon()->open_event;
    bool place = false;
    if (shown > 0 && shown < EVENTS_COUNT) {
        const Event& event = game.events[shown];
        place = (event.event_flags & EvF_IN_USE) && (event.x != 0 || event.y != 0);
    }
    // Just the enabled bit changes; the button's other flags are carried over.
    button->flags = u8(place ? (button->flags | GBF_ENABLED) : (button->flags & ~GBF_ENABLED));
}

bool event_player_takes_messages(s32 player) {
    // The number is checked against both tables because callers go on to use it for a player and
    // for a dungeon.
    if (player < 0 || player >= PLAYERS_COUNT || player >= DUNGEONS_COUNT) return false;
    const Player* p = player_get(u32(player));
    return player_is_active(p) && player_is_present(p);
}

void add_objective_event(s32 player, s32 slb_x, s32 slb_y) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    s32 x, y;
    event_slab_position(slb_x, slb_y, &x, &y);
    const Dungeon& dungeon = game.dungeons[player];
    // An objective already in the slots is handled first, at the given position; the knight is
    // looked for only when no objective is shown.
    if (event_dungeon_shows_objective(dungeon)) {
        event_create_or_refresh(x, y, EvK_OBJECTIVE, player, 0);
        return;
    }
    // True unless both coordinates are 255: the pair (255, 255) asks for the knight's place
    // instead of a slab.
    if (slb_x != 255 || slb_y != 255) {
        event_create_or_refresh_near(x, y, EvK_OBJECTIVE, player, 0);
        return;
    }
    const Thing* knight = find_knight();
    // Without a knight on the map no event is created.
    if (!knight) return;
    event_create_or_refresh_near(knight->position.x, knight->position.y, EvK_OBJECTIVE, player, knight->index);
}

void add_objective_event_for_players(s32 slb_x, s32 slb_y) {
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p)
        if (event_player_takes_messages(p)) add_objective_event(p, slb_x, slb_y);
}

// The text number goes in negated and open_event_message turns it positive on first opening: text
// 300 is stored as -300 and read as 300. Until then the sign marks the message as unopened.
void add_information_event(s32 text_number, s32 slb_x, s32 slb_y) {
    s32 x, y;
    event_slab_position(slb_x, slb_y, &x, &y);
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p)
        if (event_player_takes_messages(p)) event_create(x, y, EvK_INFORMATION, p, -text_number);
}

void set_objective_text(const char* text) {
    // Only the stored text changes. A message already on screen holds its own copy and shows the
    // new text when the objective is opened again.
    std::snprintf(game.objective_text, sizeof game.objective_text, "%s", text ? text : "");
    event_new_objective_flag = 1;
}

u8 event_new_objective() {
    return event_new_objective_flag;
}

void event_new_objective_clear() {
    event_new_objective_flag = 0;
}

void open_text_dialog(s32 text_number) {
    // The dialog that pauses the game is the load or save dialog while it holds the pause:
    // no text is put over it.
    if (game_menu_holds_pause()) return;
    // The text is copied before the menu opens, so the label is ready when the dialog first asks
    // for it.
    std::snprintf(event_text_dialog_buffer, sizeof event_text_dialog_buffer, "%s", event_game_text(text_number));
    gui_open_menu_id(kEventMenuTextDialog);
}

const char* event_text_dialog_label() {
    return event_text_dialog_buffer;
}

void become_floating_spirit(s32 player) {
    if (player < 0 || player >= PLAYERS_COUNT || player >= DUNGEONS_COUNT) return;
    Player* p = player_get(u32(player));
    // The zoom is saved before the spirit is created and control passes to it, so the player's own
    // value is the one kept.
    if (const Camera* camera = player_current_camera(p)) p->saved_zoom = camera->zoom;
    const u16 heart = game.dungeons[player].heart_thing;
    // Without a heart the position stays all zero and the spirit starts there.
    MapPosition position{};
    if (heart != 0 && heart < THINGS_COUNT) position = thing_get(heart)->position;
    Thing* spirit = create_controlled_creature(p, kEventSpiritKind, &position);
    if (!spirit) {
        report_error(kEventPanelModule, __LINE__, "Unable to create floating spirit");
        return;
    }
    CreatureControl* control = creature_control_get(spirit->control_number);
    // The bit is added to the flags that creation set, not written over them.
    control->control_flags = u8(control->control_flags | kEventSpiritControlFlag);
}

void event_panel_reset() {
    event_new_objective_flag = 0;
    for (BattleRow& row : battle_rows) row = BattleRow{};
}

// ---- The battle bar --------------------------------------------------------------------------

s32 battle_bar_row_battle(s32 row) {
    return event_row_battle(event_local_dungeon(), row);
}

void battle_lists_update() {
    const s32 local = player_get(my_player_number)->player_number;
    if (local < 0 || local >= DUNGEONS_COUNT) return;
    Dungeon* dungeon = dungeon_get(u32(local));
    u8* slots = dungeon->battle_button_slots;
    // The work runs in a fixed order: ended battles are dropped, gaps close, empty rows look for
    // new battles, and last the creature lists are rebuilt from the final slots.
    for (int r = 0; r < BATTLE_BAR_ROWS; ++r)
        if (!event_battle_in_use(event_row_battle(dungeon, r))) slots[r] = 0;
    // Rows 0 and 1 close up on the first filled row below them.
    for (int r = 0; r < BATTLE_BAR_ROWS - 1; ++r) {
        if (slots[r] != 0) continue;
        // Slots {0, 4, 7} become {4, 0, 7} and then {4, 7, 0}, so the rows keep their order.
        for (int below = r + 1; below < BATTLE_BAR_ROWS; ++below) {
            if (slots[below] == 0) continue;
            slots[r] = slots[below];
            slots[below] = 0;
            break;
        }
    }
    // Each empty row searches from the battle above it, or from 0 at the top. With {4, 0, 0} and
    // battle 7 found after 4, row 1 takes 7 and row 2 searches from 7; a failed search leaves the
    // starting point unchanged.
    s32 last = 0;
    for (int r = 0; r < BATTLE_BAR_ROWS; ++r) {
        if (slots[r] == 0) slots[r] = u8(battle_next_unshown_of_player(local, last));
        if (slots[r] != 0) last = slots[r];
    }
    for (int r = 0; r < BATTLE_BAR_ROWS; ++r) event_row_fill(battle_rows[r], event_row_battle(dungeon, r), local);
}

void battle_next_click(GuiButton* /*button*/) {
    const s32 local = player_get(my_player_number)->player_number;
    event_rows_step(event_local_dungeon(), local, true);
}

void battle_previous_click(GuiButton* /*button*/) {
    const s32 local = player_get(my_player_number)->player_number;
    event_rows_step(event_local_dungeon(), local, false);
}

s32 battle_row_cell_at(const GuiButton* button, s32 pointer_x, bool friends) {
    const s32 offset = pointer_x - button->draw_x;
    if (offset < 0 || offset >= button->width) return -1;
    const s32 k = offset / event_cell_width(button);
    // The division's remainder leaves a strip at the right edge: a width of 115 gives cells of 16,
    // and offset 113 lands on cell 7, which does not exist.
    if (k > BATTLE_ROW_CREATURES - 1) return -1;
    // Friends are numbered from the right and enemies from the left: with cells of 16, offset 20
    // is cell 1, meaning friend 5 or enemy 1.
    return friends ? BATTLE_ROW_CREATURES - 1 - k : k;
}

void battle_friend_hover(GuiButton* button) {
    event_battle_hover(button, true);
}

void battle_enemy_hover(GuiButton* button) {
    event_battle_hover(button, false);
}

void battle_creature_click(GuiButton* /*button*/) {
    if (gui_hover_thing == 0 || gui_hover_thing >= THINGS_COUNT) return;
    const Player* local = player_get(my_player_number);
    const s32 local_number = local->player_number;
    const Thing* creature = thing_get(gui_hover_thing);
    const s32 power = work_state_power(local->work_state);
    // While a power is held the click is a cast or nothing at all; it returns before the
    // picking-up part even when the cast is refused.
    if (power > 0 && power < POWERS_COUNT) {
        const PowerInfo& info = power_info[power];
        const bool others = creature->owner != local_number;
        // A creature of another owner needs targets_others as well as targets_creatures.
        if (info.targets_creatures && (!others || info.targets_others) &&
            power_can_cast_at_subtile(local_number, power, thing_stl_x(creature), thing_stl_y(creature), 0))
            packet_set_action(local_packet(), kEventActPowerOnThing, u16(power), gui_hover_thing);
        gui_hover_thing = 0;
        return;
    }
    if (creature->owner == local_number && creature->thing_class == TCls_Creature &&
        !(creature->in_use_flags & TF_IN_HAND) && !(creature->motion_flags & TMF_OFF_MAP)) {
        const CreatureControl* control = creature_control_get(creature->control_number);
        // A creature on its way is judged by the state it will continue in, so one walking to work
        // is treated like one already working.
        const u8 state = creature->active_state == kEventStateMovingTo ? creature->continue_state : creature->active_state;
        bool allowed = control->carried_thing == 0;
        // In states 40 to 43 the creature must have a valid work room of its own owner, or it is
        // not picked up.
        if (allowed && state >= 40 && state <= 43) {
            const s32 room = control->work_room;
            allowed = room > 0 && room < ROOMS_COUNT && room_get(u32(room))->owner == creature->owner;
        }
        if (allowed) {
            const Dungeon* dungeon = dungeon_get(u32(local_number));
            // The creature is already first in the hand, so asking for it again is reported and
            // not sent.
            if (dungeon->hand_count > 0 && dungeon->hand_things[0] == gui_hover_thing)
                report_error(kEventPanelModule, __LINE__, "EEK! This is what you just picked up a second ago!");
            else
                packet_set_action(local_packet(), kEventActPickUp, gui_hover_thing, 0);
        }
    }
    // Cleared after a click so that the next hover can note a creature afresh.
    gui_hover_thing = 0;
}

void battle_creature_right_click(GuiButton* /*button*/) {
    if (gui_hover_thing == 0 || gui_hover_thing >= THINGS_COUNT) return;
    const Thing* creature = thing_get(gui_hover_thing);
    // Unlike the left click this keeps the hovered creature, and it works for creatures of any
    // owner.
    packet_set_action(local_packet(), kEventActLook, creature->position.x, creature->position.y);
}

void battle_row_draw(GuiButton* button, bool friends) {
    const s32 row = button->param & 0xFF;
    const s32 battle = battle_bar_row_battle(row);
    // The row can be looked up before it is checked, because a row outside the bar gives battle 0,
    // which is never in use.
    if (row >= BATTLE_BAR_ROWS || !event_battle_in_use(battle)) return;
    const u16* list = event_row_list(row, friends);
    const s32 cell = event_cell_width(button);
    int place = 0;
    for (int i = 0; i < BATTLE_ROW_CREATURES; ++i) {
        const u16 number = list[i];
        if (number == 0 || number >= THINGS_COUNT) continue;
        Thing* creature = thing_get(number);
        // The lists date from the last update, so a creature may have gone since and is checked
        // again before it is drawn.
        if (!(creature->in_use_flags & TF_IN_USE) || creature->thing_class != TCls_Creature) continue;
        const s32 k = friends ? BATTLE_ROW_CREATURES - 1 - place : place;
        // Counts drawn icons and not list entries, so a skipped creature leaves no gap.
        ++place;
        // The icon is centred in its cell: with draw_x 100 and cells of 16 the first friend sits
        // at 100 + 6 * 16 + 8 = 204 and the first enemy at 108.
        const s32 x = button->draw_x + k * cell + cell / 2;
        event_battle_creature_icon(creature, x, button->draw_y);
        // The highlight shows on the last two of every four turns, when GameTurn & 3 is 2 and then
        // 3, so it flashes green, then yellow.
        if ((game.GameTurn & 2) && gui_hover_thing == number)
            event_box(button->draw_x + k * cell, button->draw_y, cell, button->height,
                      event_player_colour(s32(game.GameTurn & 3)), true);
    }
}
