// Dungeon events: creation with its repeat intervals and button slots, refreshing, deletion,
// the per-turn lifetimes and positions.
#include "game/fabric/event.h"

#include <cstring>

#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/instance.h"
#include "game/interface/event_panel.h"
#include "game/interface/newgui.h"

namespace {

constexpr const char* EVENT_MODULE = "event";
// The player instance of a zoom to a place.
constexpr s32 EVENT_ZOOM_INSTANCE = 16;
// New events take the button slots from 12 down to 1.
constexpr int EVENT_NEW_BUTTON_FIRST = EVENT_BUTTONS_COUNT - 1;

// Turns a record number into its record, or null for 0, a number past the table or a free record.
// Callers may pass a raw button value: an empty button holds 0 and so gives null.
Event* event_in_use(s32 event_number) {
    if (event_number <= 0 || event_number >= EVENTS_COUNT) return nullptr;
    Event* event = &game.events[event_number];
    return (event->event_flags & EvF_IN_USE) ? event : nullptr;
}

// Null for a player number without a dungeon, so callers test the result before they touch buttons
// or repeat turns.
Dungeon* event_dungeon_of(s32 player) {
    return (player >= 0 && player < DUNGEONS_COUNT) ? &game.dungeons[player] : nullptr;
}

// Fills an event with the kind's full lifetime.
void event_fill(Event* event, s32 x, s32 y, s32 target) {
    event->x = x;
    event->y = y;
    event->target = target;
    // The lifetime is looked up by the record's own kind, so the kind must be set before this
    // call. A refresh gives the full span again, however little was left.
    event->lifetime = event_kind_info[event->kind].lifetime;
    // Set on a refresh as well as on creation, so a refilled event counts as new once more.
    event->is_new = 1;
}

// Puts the new event on one of the dungeon's buttons (slots 12..1). With all twelve
// taken, the button closest to expiring is dropped (never one whose event lives for
// ever); when every shown event lives for ever slot 12 simply shows the new one.
void event_place_button(Dungeon* dungeon, const Event* event) {
    // A mismatch is only reported; the event still gets a button. events_clear is what sets
    // dungeon_player to the dungeon's own index.
    if (dungeon->dungeon_player != event->owner)
        report_error(EVENT_MODULE, __LINE__, "ILLEGAL MY_EVENT PLAYER ALLOCATION");
    for (int slot = EVENT_NEW_BUTTON_FIRST; slot >= 1; --slot) {
        // 0 can mean an empty slot because record 0 is never handed out.
        if (dungeon->event_buttons[slot] == 0) {
            dungeon->event_buttons[slot] = event->index;
            return;
        }
    }
    int drop_slot = 0;
    s32 fewest = 0;
    for (int slot = EVENT_NEW_BUTTON_FIRST; slot >= 1; --slot) {
        const Event* shown = event_in_use(dungeon->event_buttons[slot]);
        // A lifetime of -1 marks an event that does not expire. A slot whose number leads to no
        // used record is passed over as well.
        if (shown == nullptr || shown->lifetime < 0) continue;
        // drop_slot 0 means no candidate yet. The strict comparison keeps the first one found on a
        // tie: with 300 turns left in slot 12 and 40 in both 7 and 3, slot 7 is dropped.
        if (drop_slot == 0 || shown->lifetime < fewest) {
            drop_slot = slot;
            fewest = shown->lifetime;
        }
    }
    if (drop_slot != 0) {
        const Event* dropped = &game.events[dungeon->event_buttons[drop_slot]];
        // Going through event_delete frees the record, empties the button and closes a shown
        // message. It also restarts the repeat interval of the dropped kind. Owner and number are
        // passed by value, so wiping the record during the call does no harm.
        event_delete(dropped->owner, dropped->index);
        event_buttons_settle_step(dungeon);
    }
    dungeon->event_buttons[EVENT_NEW_BUTTON_FIRST] = event->index;
}

} // namespace

// clang-format off
const EventKindInfo event_kind_info[EVENT_KIND_COUNT] = {
    {201, 201,    0,   0, 260}, // 0 (none)
    {698, 672,  300, 250, 262}, // 1 heart_attacked
    {699, 673,   -1,   0, 258}, // 2 battle
    {674, 201,   -1,   0, 260}, // 3 objective
    {701, 675,  300,   0, 250}, // 4 dungeon_breached
    {703, 677, 1200,   0, 256}, // 5 new_room_available
    {706, 680, 1200,   0, 252}, // 6 creature_joined
    {702, 676, 1200,   0, 254}, // 7 new_spell_available
    {704, 678, 1200,   0, 254}, // 8 new_trap_made
    {705, 679, 1200,   0, 260}, // 9 new_door_made
    {691, 665, 1200,   0, 266}, // 10 creature_scavenged
    {690, 664, 1200, 500, 266}, // 11 (no name)
    {692, 666, 1200,   0, 266}, // 12 pay_day
    {695, 669, 1200,   0, 266}, // 13 area_discovered
    {693, 667, 1200,   0, 266}, // 14 (no name)
    {694, 668, 1200,   0, 260}, // 15 room_taken
    {707, 681, 1200,   0, 260}, // 16 creature_angry
    {708, 682, 1200, 500, 260}, // 17 lair_space_needed
    {709, 683,  300, 200, 260}, // 18 alarm_trap
    {710, 684,  300, 250, 260}, // 19 room_under_attack
    {711, 685,  300, 500, 268}, // 20 treasury_needed
    {696, 201, 1200,   0, 260}, // 21 information
    {697, 671, 1200,   0, 260}, // 22 room_lost
    {712, 686,  300, 500, 266}, // 23 creatures_hungry
    {713, 687,  300,   0, 266}, // 24 trap_crate_found
    {714, 688,  300,   0, 266}, // 25 door_crate_found
    {715, 689,  300,   0, 471}, // 26 spell_book_found
};
// clang-format on

int event_kind_follows_thing(s32 kind) {
    // For the other kinds the target may be a plain value such as a room kind, and reading it as a
    // thing number would reach an unrelated thing. event_get_thing and events_delete_of_thing both
    // rely on this list.
    switch (kind) {
        case EvK_OBJECTIVE:
        case EvK_CREATURE_JOINED:
        case EvK_CREATURE_SCAVENGED:
        case EvK_UNNAMED_14:
        case EvK_CREATURE_ANGRY:
        case EvK_LAIR_SPACE_NEEDED:
        case EvK_TRAP_CRATE_FOUND:
        case EvK_DOOR_CRATE_FOUND:
        case EvK_SPELL_BOOK_FOUND: return 1;
        default: return 0;
    }
}

Event* event_create(s32 x, s32 y, s32 kind, s32 owner, s32 target) {
    // Both upper limits matter: the first keeps out the neutral player, the second keeps the index
    // into game.dungeons in range.
    if (owner < 0 || owner >= game.neutral_player_number || owner >= DUNGEONS_COUNT) return nullptr;
    if (kind < 0 || kind >= EVENT_KIND_COUNT) {
        report_error(EVENT_MODULE, __LINE__, "Illegal Event number created");
        return nullptr;
    }
    Dungeon* dungeon = &game.dungeons[owner];
    const EventKindInfo& info = event_kind_info[kind];
    const s32 last = dungeon->event_last_turn[kind];
    // A last turn of 0 means the kind has not happened yet. With a repeat of 250 and a last turn
    // of 1000, turns up to 1250 are refused and 1251 is the first allowed. The sum is taken in 64
    // bits so that it cannot overflow.
    if (last != 0 && info.repeat != 0 && s64(last) + info.repeat >= s64(game.GameTurn)) return nullptr;
    Event* event = nullptr;
    for (s32 n = 1; n < EVENTS_COUNT && event == nullptr; ++n)
        if (!(game.events[n].event_flags & EvF_IN_USE)) event = &game.events[n];
    if (event == nullptr) return nullptr;
    std::memset(event, 0, sizeof *event);
    event->event_flags = EvF_IN_USE;
    // Records 1 to 99 fit in the byte that both the record and the buttons use for the number.
    event->index = u8(event - game.events);
    event->owner = u8(owner);
    event->kind = u8(kind);
    // Must follow the kind assignment, since the lifetime is read from the kind's row.
    event_fill(event, x, y, target);
    // Stored only once a record has been found, so a refused attempt does not push the interval
    // further on.
    dungeon->event_last_turn[kind] = s32(game.GameTurn);
    event_place_button(dungeon, event);
    return event;
}

s32 event_create_or_refresh_near(s32 x, s32 y, s32 kind, s32 owner, s32 target) {
    for (s32 n = 1; n < EVENTS_COUNT; ++n) {
        Event* event = event_in_use(n);
        if (event == nullptr || event->owner != owner || event->kind != kind) continue;
        // The distance is measured to the place the event has now, and a refresh moves that place,
        // so a series of refreshes can carry one event along with what it reports.
        if (get_2d_distance_xy(event->x, event->y, x, y) >= EVENT_NEAR_DISTANCE) continue;
        // A refresh skips the repeat check and leaves event_last_turn and the buttons as they are;
        // only event_create deals with those.
        event_fill(event, x, y, target);
        // The sign tells the caller what happened: -7 means record 7 was refreshed, 7 that it was
        // newly made, 0 that nothing was.
        return -n;
    }
    const Event* made = event_create(x, y, kind, owner, target);
    return made ? made->index : 0;
}

s32 event_create_or_refresh(s32 x, s32 y, s32 kind, s32 owner, s32 target) {
    // Runs from the highest record down, the opposite of the near variant, so with several events
    // of the kind the two may pick different ones.
    for (s32 n = EVENTS_COUNT - 1; n >= 1; --n) {
        Event* event = event_in_use(n);
        if (event == nullptr || event->owner != owner || event->kind != kind) continue;
        event_fill(event, x, y, target);
        return -n;
    }
    const Event* made = event_create(x, y, kind, owner, target);
    return made ? made->index : 0;
}

void event_delete(s32 player, s32 event_number) {
    Event* event = event_in_use(event_number);
    if (event == nullptr || event->owner != player) return;
    Dungeon* dungeon = event_dungeon_of(event->owner);
    if (dungeon != nullptr) {
        // Counting from the deletion keeps an event that was just dismissed from coming straight
        // back.
        if (event->kind < EVENT_KIND_COUNT) dungeon->event_last_turn[event->kind] = s32(game.GameTurn);
        for (u8& button : dungeon->event_buttons) {
            if (button != event_number) continue;
            // The message is closed while the button and the record still hold the event; both are
            // cleared afterwards.
            close_event_message_if_shown(event->owner, event_number);
            button = 0;
        }
    }
    // Clearing the flags is what frees the record. Pointers to it stay valid but now show an empty
    // event.
    std::memset(event, 0, sizeof *event);
}

void events_clear() {
    for (s32 d = 0; d < DUNGEONS_COUNT; ++d) {
        Dungeon& dungeon = game.dungeons[d];
        // Buttons and records are wiped together, so no button is left pointing at a free record.
        // event_delete is bypassed, so no repeat interval is started here.
        std::memset(dungeon.event_buttons, 0, sizeof dungeon.event_buttons);
        dungeon.dungeon_player = u8(d);
    }
    std::memset(game.events, 0, sizeof(game.events));
}

void events_delete_of_player(s32 player) {
    for (s32 n = 1; n < EVENTS_COUNT; ++n) {
        const Event* event = event_in_use(n);
        // Deleting wipes a record in place and moves no other, so the walk can go on by number.
        if (event != nullptr && event->owner == player) event_delete(player, n);
    }
}

void events_delete_of_thing(const Thing* thing) {
    if (thing_is_invalid(thing)) return;
    for (s32 n = 1; n < EVENTS_COUNT; ++n) {
        const Event* event = event_in_use(n);
        // An objective outlives the thing it follows: it stays, and events_update_positions stops
        // moving it once the thing is no longer in use.
        if (event == nullptr || event->kind == EvK_OBJECTIVE || !event_kind_follows_thing(event->kind))
            continue;
        if (event->target == thing->index) event_delete(event->owner, n);
    }
}

Event* event_find_of_kind(s32 kind, s32 player) {
    for (s32 n = 1; n < EVENTS_COUNT; ++n) {
        Event* event = event_in_use(n);
        if (event != nullptr && event->kind == kind && event->owner == player) return event;
    }
    return nullptr;
}

Thing* event_get_thing(s32 event_number) {
    const Event* event = event_in_use(event_number);
    if (event == nullptr || !event_kind_follows_thing(event->kind)) return nullptr;
    // The target is checked before the lookup because it comes from the caller of event_create
    // unchecked; 0 means no thing.
    if (event->target <= 0 || event->target >= THINGS_COUNT) return nullptr;
    return thing_get(u32(event->target));
}

void zoom_to_event(Player* player, s32 event_number) {
    const Event* event = event_in_use(event_number);
    if (player == nullptr || event == nullptr) return;
    // The place is copied, so the player's target does not move along if the event does later.
    player->zoom_target_x = u16(event->x);
    player->zoom_target_y = u16(event->y);
    set_player_instance(player, EVENT_ZOOM_INSTANCE, 0);
}

void events_update_lifetime() {
    for (s32 n = 1; n < EVENTS_COUNT; ++n) {
        Event* event = event_in_use(n);
        if (event == nullptr) continue;
        if (event->lifetime > 0) --event->lifetime;
        // Only exactly 0 is expired: -1 is neither counted down nor caught here. A lifetime of
        // 1200 ends on the 1200th pass.
        if (event->lifetime != 0) continue;
        const Dungeon* dungeon = event_dungeon_of(event->owner);
        // The lifetime stays at 0 meanwhile, so the event goes on the first pass after open_event
        // names another.
        if (dungeon != nullptr && dungeon->open_event == n) continue;
        event_delete(event->owner, n);
    }
}

void events_update_positions() {
    for (s32 n = 1; n < EVENTS_COUNT; ++n) {
        Event* event = &game.events[n];
        const Thing* thing = event_get_thing(n);
        // Without a live thing the event keeps its last place, so it can still be zoomed to.
        if (thing == nullptr || !(thing->in_use_flags & TF_IN_USE)) continue;
        const bool away = (thing->thing_class == TCls_Creature && (thing->in_use_flags & TF_IN_HAND)) ||
                          (thing->motion_flags & TMF_OFF_MAP) || thing->owner != event->owner;
        // (0, 0) stands for no place. The event itself remains, and the real place returns on the
        // first turn the thing is back with its owner.
        event->x = away ? 0 : thing->position.x;
        event->y = away ? 0 : thing->position.y;
    }
    // Runs after the positions and only for players in use.
    for (u32 p = 0; p < DUNGEONS_COUNT; ++p)
        if (player_get(p)->player_flags & PLF_IN_USE) event_buttons_settle_step(&game.dungeons[p]);
}
