// Tooltips over buttons and over the map, and their drawing with the scrolling text.
#include "game/interface/tooltips.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/specials.h"
#include "game/fabric/trap.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/interface/gui_routines.h"
#include "game/interface/panel.h"
#include "library/dos/display.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

// Shared by the button and map paths that fill it and the draw that empties it. It starts zeroed,
// so the scroll pause is loaded only once tooltip_reset or gui_tooltip_scroll_restart has run.
TooltipState tooltip;

// The tooltip's place: under the pointer as the GUI core takes it for a new button.
void tooltip_position_from_pointer();

// The first ':' ends the label, so the box is as wide as the 29 characters "Greetings, keeper of
// the deep" and the whole text scrolls through it.
const char tooltip_greeting_text[] =
    "Greetings, keeper of the deep: the workers of this realm salute you from the dark below, where "
    "the gold glitters, the lava glows and the heroes above never sleep soundly again.";

namespace {

constexpr const char* kTooltipModule = "newgui";
constexpr s32 kTooltipNoText = 201;
constexpr s32 kTooltipPlayerRooms = 455;
constexpr s32 kTooltipPlayerCreatures = 456;
constexpr s32 kTooltipCreatureKind = 733;
constexpr s32 kTooltipGreeting = 658;
constexpr s32 kTooltipGreetingKind = 10;
constexpr s32 kTooltipGreetingCount = 16;
constexpr s32 kTooltipWorkerKind = 23;
constexpr s32 kTooltipHeroGateModel = 49;
constexpr s32 kTooltipHeroGateText = 545;
constexpr s32 kTooltipLairText = 609;
constexpr u8 kTooltipWorkStateQuery = 12;
constexpr u8 kTooltipViewModeParchment = 4;
// The first name text of the trap kinds 1..6 and of the door kinds 1..4 (the workshop
// buttons' texts).
constexpr s32 kTooltipTrapNameFirst = 584;
constexpr s32 kTooltipDoorNameFirst = 594;

// Gives an empty string for a number outside the table or an entry that is null, so callers can
// hand the result straight to a "%s" format.
const char* tooltip_game_text(s32 number) {
    if (number < 0 || number >= kGameTextCount || !game_texts[number]) return "";
    return game_texts[number];
}

const Player* tooltip_local_player() {
    return player_get(my_player_number);
}

// Cuts the text to 1023 characters plus the terminator; null becomes an empty text.
void tooltip_set_text(const char* text) {
    std::snprintf(tooltip.text, sizeof tooltip.text, "%s", text ? text : "");
}

// The flag lasts for one draw: gui_draw_tooltip clears it, so whoever wants the tooltip kept up
// must call this again each frame.
void tooltip_show(u8 kind) {
    tooltip.active = 1;
    tooltip.kind = kind;
}

// A map target that shows at once.
u8 tooltip_map_now(u8 kind, u32 target, const char* text) {
    // The place is taken only when the target changes, so the box stays put while the pointer
    // moves about on the same target.
    if (tooltip.map_kind != kind || tooltip.map_target != target) tooltip_position_from_pointer();
    tooltip.map_kind = kind;
    tooltip.map_target = target;
    tooltip.map_hover = 0;
    tooltip_set_text(text);
    tooltip_show(kind);
    return 1;
}

// A map target that shows once it has been pointed at for more than 20 frames (at once in
// the query work state): 1 shown; 0 while it is being counted.
u8 tooltip_map_counted(u8 kind, u32 target, const char* text) {
    // A new target stores its identity and restarts the count. Outside the query state the first
    // call returns 0, the next 21 raise map_hover from 0 to 21, and the one after that shows the
    // text; the count then stays at 21, so the text keeps showing while the target is the same.
    if (tooltip.map_kind != kind || tooltip.map_target != target) {
        tooltip.map_kind = kind;
        tooltip.map_target = target;
        tooltip.map_hover = 0;
        tooltip_position_from_pointer();
        if (tooltip_local_player()->work_state != kTooltipWorkStateQuery) return 0;
    }
    if (tooltip.map_hover <= TOOLTIP_MAP_DELAY && tooltip_local_player()->work_state != kTooltipWorkStateQuery) {
        ++tooltip.map_hover;
        return 0;
    }
    tooltip_set_text(text);
    tooltip_show(kind);
    return 1;
}

// A visible trap or one of the local player's.
bool tooltip_trap_seen(const Thing* trap) {
    return !(trap->draw_flags & 0x01) || trap->owner == tooltip_local_player()->player_number;
}

const Thing* tooltip_object_at(s32 stl_x, s32 stl_y) {
    // The search may yield an object standing elsewhere than the pointed subtile; such a find is
    // dropped rather than named for the wrong spot.
    const Thing* thing = find_object_on_slab(stl_x, stl_y);
    if (!thing || thing_stl_x(thing) != stl_x || thing_stl_y(thing) != stl_y) return nullptr;
    return thing;
}

} // namespace

bool tooltips_enabled() {
    return game_settings.player_flag != 0;
}

s32 room_kind_name_text(s32 room_kind) {
    return room_kind > 0 && room_kind < ROOM_KINDS_TOTAL ? room_kind_info[room_kind].name_text : kTooltipNoText;
}

s32 power_name_text(s32 power) {
    // A table entry whose name is 0 counts as unnamed too, so callers have a single "no text"
    // value, 201, to test for.
    if (power <= 0 || power >= POWERS_COUNT || power_info[power].name_text == 0) return kTooltipNoText;
    return power_info[power].name_text;
}

s32 trap_kind_name_text(s32 trap_kind) {
    // The names are consecutive texts: trap kind 3 gives 584 + 3 - 1 = 586.
    return trap_kind >= 1 && trap_kind < TRAP_KINDS_COUNT ? kTooltipTrapNameFirst + trap_kind - 1 : kTooltipNoText;
}

s32 door_kind_name_text(s32 door_kind) {
    return door_kind >= 1 && door_kind < DOOR_KINDS_COUNT ? kTooltipDoorNameFirst + door_kind - 1 : kTooltipNoText;
}

s32 workshop_item_name_text(s32 item) {
    if (item <= 0 || item >= PANEL_WORKSHOP_ITEMS) return kTooltipNoText;
    const PanelWorkshopItem& entry = panel_workshop_items[item];
    // Work state 16 marks a trap entry and any other value a door. The entry's kind is then
    // range-checked by the function it is passed to.
    return entry.work_state == 16 ? trap_kind_name_text(entry.kind) : door_kind_name_text(entry.kind);
}

s32 special_kind_name_text(s32 special_kind) {
    // Kinds count from 1 while the table counts from 0, so kind 1 reads entry 0 and the upper
    // bound is inclusive, unlike the other name lookups.
    if (special_kind < 1 || special_kind > SPECIAL_KINDS_COUNT) return kTooltipNoText;
    return special_box_info[special_kind - 1].text;
}

void tooltip_position_from_pointer() {
    gui_tooltip_x = s16(gui_pointer_x());
    // tooltip_layout later takes 28 and the box's height off this y. With the pointer at y 100 the
    // stored value is 186, and a box 20 high is drawn at 138, its lower edge 58 below the pointer.
    gui_tooltip_y = s16(gui_pointer_y() + 86);
}

void tooltip_reset() {
    tooltip = TooltipState{};
    // Value-initialising the state leaves the pause at 0, which would start a wide text scrolling
    // at once, so it is loaded afterwards.
    tooltip.marquee_pause = TOOLTIP_MARQUEE_PAUSE;
}

// Builds the text locally, then publishes it through tooltip_set_text and tooltip_show. Returns 0
// and leaves the state alone for a null button, one with text 201, or when tooltips are switched
// off.
u8 gui_button_tooltip(GuiButton* button) {
    if (!button || button->tooltip == kTooltipNoText || !tooltips_enabled()) return 0;
    const s32 number = button->tooltip;
    char text[TOOLTIP_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s", tooltip_game_text(number));
    if (number == kTooltipPlayerRooms || number == kTooltipPlayerCreatures) {
        const char* name = net_player_name(u32(button->data));
        // Without a player name the plain text written above stands. The ':' makes the text before
        // it the label that sets the box's width.
        if (name && name[0]) std::snprintf(text, sizeof text, "%s: %s", tooltip_game_text(number), name);
    } else if (number == kTooltipCreatureKind) {
        // The low byte of param is the creature row; row 0 stands for kind 23 and the other rows
        // are looked up.
        const s32 row = button->param & 0xFF;
        const s32 kind = row == 0 ? kTooltipWorkerKind : creature_row_kind(row);
        // The name is padded to six characters, so a three-letter name gives a label of six; the
        // layout then adds two spaces on either side to reach ten.
        std::snprintf(text, sizeof text, "%-6s: %s", tooltip_game_text(creature_kind_name_text(kind)),
                      tooltip_game_text(number));
    } else if (number == kTooltipGreeting) {
        const Dungeon* dungeon = dungeon_get(tooltip_local_player()->player_number);
        if (dungeon->kind_in_temple_count[kTooltipGreetingKind] > kTooltipGreetingCount)
            std::snprintf(text, sizeof text, "%s", tooltip_greeting_text);
    }
    tooltip_set_text(text);
    tooltip_show(TtK_BUTTON);
    // The subtraction needs button to be an element of gui_active_buttons. The index is remembered
    // so that the place is taken once per button, not on every frame it is pointed at.
    const s32 index = s32(button - gui_active_buttons);
    if (index != gui_tooltip_button) {
        gui_tooltip_button = s16(index);
        tooltip_position_from_pointer();
    }
    return 1;
}

// The first match wins, from trap down to room. Returns 1 when a text is shown, and 0 when nothing
// is found or the target is still being counted; in the counting case the target must stay stored,
// or the count would never finish.
u8 gui_map_tooltip(s32 stl_x, s32 stl_y) {
    const s32 slb_x = stl_x / 3, slb_y = stl_y / 3;
    char text[TOOLTIP_TEXT_SIZE];
    // 1. A trap on the slab.
    if (const Thing* trap = find_trap_on_slab(slb_x, slb_y); trap && tooltip_trap_seen(trap))
        return tooltip_map_counted(TtK_TRAP, trap->index, tooltip_game_text(trap_kind_name_text(trap->model)));
    // 2. An object at the subtile.
    const u16 pointed = tooltip_local_player()->thing_under_hand;
    const Thing* box = nullptr;
    // The thing under the hand is preferred over a search of the slab; its index is checked
    // against the table before it is fetched.
    if (pointed != 0 && pointed < THINGS_COUNT && object_is_special_box(thing_get(pointed))) box = thing_get(pointed);
    if (!box) box = find_special_box_on_slab(stl_x, stl_y);
    if (box)
        return tooltip_map_now(TtK_OBJECT, box->index,
                               tooltip_game_text(special_kind_name_text(special_kind_of_model[box->model])));
    if (const Thing* book = find_spellbook_on_slab(stl_x, stl_y))
        return tooltip_map_now(TtK_OBJECT, book->index,
                               tooltip_game_text(power_name_text(spellbook_power_of_model[book->model])));
    if (const Thing* crate = find_workshop_box_on_slab(stl_x, stl_y)) {
        const s32 kind = workshop_box_kind_of_model[crate->model];
        // Trap and door kinds are numbered separately, so the crate's type decides which name list
        // its kind is looked up in.
        const s32 name = object_is_trap_box(crate) ? trap_kind_name_text(kind) : door_kind_name_text(kind);
        return tooltip_map_now(TtK_OBJECT, crate->index, tooltip_game_text(name));
    }
    // The setting governs only what follows: the traps, special boxes, spellbooks and crates
    // handled above show their text regardless of it.
    if (!tooltips_enabled()) {
        gui_map_tooltip_clear();
        return 0;
    }
    if (const Thing* object = tooltip_object_at(stl_x, stl_y)) {
        // The record's model byte may hold any value: a model outside the table names no kind.
        const s32 lair_kind = object->model < OBJECT_MODELS_COUNT ? object_model_info[object->model].lair_kind : 0;
        if (object->model == kTooltipHeroGateModel)
            return tooltip_map_counted(TtK_OBJECT, object->index, tooltip_game_text(kTooltipHeroGateText));
        // An object that is neither a hero gate nor a lair falls through, so the slab or room
        // beneath it is named instead.
        if (lair_kind != 0) {
            std::snprintf(text, sizeof text, "%s %s", tooltip_game_text(creature_kind_name_text(lair_kind)),
                          tooltip_game_text(kTooltipLairText));
            return tooltip_map_counted(TtK_OBJECT, object->index, text);
        }
    }
    // 3. The slab kind.
    const SlabMapEntry* slab = slab_map_entry(slb_x, slb_y);
    // The kind is checked before it indexes the table. The target is the slab kind, not its place,
    // so moving across slabs of one kind neither restarts the count nor moves the box.
    if (slab->kind < SLAB_KINDS_STATIC && slab_kind_info[slab->kind].text_id != kTooltipNoText &&
        slab_kind_info[slab->kind].text_id != 0)
        return tooltip_map_counted(TtK_SLAB, slab->kind, tooltip_game_text(slab_kind_info[slab->kind].text_id));
    // 4. The room on the slab.
    if (slab->room != 0) {
        const Room* room = room_get(slab->room);
        const s32 name = room_kind_name_text(room->kind);
        if (name != kTooltipNoText) return tooltip_map_counted(TtK_ROOM, slab->room, tooltip_game_text(name));
    }
    gui_map_tooltip_clear();
    return 0;
}

void gui_map_tooltip_clear() {
    // Kind 0 is the button kind, which no map target uses, so the next map target is taken as new
    // and is counted from the start.
    tooltip.map_kind = 0;
    tooltip.map_target = 0;
    tooltip.map_hover = 0;
}

void gui_tooltip_scroll_restart() {
    tooltip.marquee_offset = 0;
    tooltip.marquee_pause = TOOLTIP_MARQUEE_PAUSE;
}

TooltipBox tooltip_layout() {
    TooltipBox box{};
    // The font is set before any text is measured below.
    if (font_table) ztFontPtr = reinterpret_cast<ZkSprite*>(font_table);
    const s32 s = screen_pixel_scale();
    const char* text = tooltip.text;
    const char* colon = std::strchr(text, ':');
    s32 label_length = colon ? s32(colon - text) : s32(std::strlen(text));
    // At the limit of 256 the padding is 0 and the terminator goes to index 256, inside the
    // 272-byte label.
    if (label_length > TOOLTIP_LABEL_MOST) {
        report_error(kTooltipModule, __LINE__, "This bloody tooltip is too long");
        label_length = TOOLTIP_LABEL_MOST;
    }
    // The label padded with spaces to 10 characters, the spare space on the right.
    const s32 pad = std::max(0, 10 - label_length);
    // A label of 5 characters has 5 spare: 2 go on the left and 3 on the right.
    const s32 left = pad / 2;
    std::memset(box.label, ' ', size_t(left));
    std::memcpy(box.label + left, text, size_t(label_length));
    std::memset(box.label + left + label_length, ' ', size_t(pad - left));
    box.label[label_length + pad] = '\0';
    // The width comes from the padded label alone, while text_width covers the whole text; the
    // draw compares the two to decide whether to scroll.
    box.width = ZtTextStringWidth(box.label) * s;
    box.height = ZtTextStringHeight(text) * s;
    box.text_width = ZtTextStringWidth(text) * s;
    s32 reference_y = gui_tooltip_y;
    if (tooltip_local_player()->view_mode == kTooltipViewModeParchment)
        reference_y = std::clamp<s32>(gui_pointer_y() + 24, 0, std::max<s32>(0, screen_height - 104));
    box.x = std::clamp<s32>(gui_tooltip_x + 26, 6, 640);
    box.y = std::clamp<s32>(reference_y - box.height - 28, 4, 400);
    // Pulls the box back inside 640 by 400: at x 600 with a width of 100 it moves to 540.
    if (box.x + box.width >= 640) box.x = 640 - box.width;
    if (box.y + box.height >= 400) box.y = 400 - box.height;
    return box;
}

void gui_draw_tooltip() {
    if (!tooltip.active) return;
    const TooltipBox box = tooltip_layout();
    const s32 s = screen_pixel_scale();
    if (tooltip.text[0] != '\0') {
        draw_tiled_box(box.x, box.y, box.width, box.height);
        ZtTextSetWindow(box.x / s, box.y / s, box.width / s, box.height / s);
        // The draw flags are cleared for this text alone and put back afterwards, so later drawing
        // keeps its own.
        const u16 flags = ztDisplay.draw_flags;
        ztDisplay.draw_flags = 0;
        ZtTextDraw(tooltip.marquee_offset / s, -2 / s, tooltip.text);
        ztDisplay.draw_flags = flags;
    }
    // With a text 300 wide in a box of 100, the offset stays at 0 for 25 draws, then falls by 4 a
    // draw to -300 and jumps to 100, so the text comes back in from the right edge. The pause is
    // not loaded again between rounds.
    if (box.text_width > box.width) {
        if (tooltip.marquee_pause > 0) {
            --tooltip.marquee_pause;
            tooltip.marquee_offset = 0;
        } else {
            tooltip.marquee_offset -= TOOLTIP_MARQUEE_STEP;
            if (tooltip.marquee_offset <= -box.text_width) tooltip.marquee_offset = box.width;
        }
    }
    // The text window goes back to the full screen, so text drawn later is not confined to the
    // tooltip's box.
    ZtTextSetWindow(0, 0, screen_width / s, screen_height / s);
    tooltip.active = 0;
}
