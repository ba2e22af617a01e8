/*
 * Carries out the special boxes a player opens and runs the two choice lists some of them need.
 * special_box_activate applies six of the eight kinds at once and then ends the box through
 * special_box_use_up; resurrect and transfer only note the box in special_box_target and open a
 * menu on the local machine. A clicked row there sends a packet action with the box's index and
 * the choice, and the box is used up later by special_resurrect_creature or
 * special_transfer_creature, which test the box and the choice again. The scroll offsets and the
 * noted box belong to this machine alone, so the game itself is changed only by the activation and
 * those two functions.
 */
#include "game/fabric/specials.h"

#include <algorithm>
#include <cstdio>

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/creatures/worker_jobs.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/visibility.h"
#include "game/interface/newgui.h"
#include "game/interface/panmap.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "library/general/draw.h"
#include "library/general/text.h"

// Indexed by special kind, so the row order must follow the model numbers: special_model_kind
// takes the first model from the box's model and the result picks the row. Model 89 gives 89 - 86
// = 3, the steal hero row.
const SpecialBoxInfo special_box_info[SPECIAL_KINDS_COUNT] = {
    // model, text, announcement
    {86, 420, 77}, // 0 reveal map
    {87, 421, 78}, // 1 resurrect creature
    {88, 422, 79}, // 2 transfer creature
    {89, 423, 81}, // 3 steal hero
    {90, 424, 82}, // 4 multiply creatures
    {91, 425, 83}, // 5 increase level
    {92, 426, 84}, // 6 fortify
    {93, 427, 85}, // 7 bonus level
};

namespace {

constexpr const char* SPECIALS_MODULE = "specials";
// Must stay equal to the model of row 0 in special_box_info, since kinds are turned into models
// and back with this offset alone.
constexpr s32 SPECIAL_FIRST_MODEL = 86;
constexpr s32 SPECIAL_EFFECT_OPENED = 67;
// Shared by both list boxes: played when a resurrected creature was really made, and when a
// transferred one has left.
constexpr s32 SPECIAL_ANNOUNCE_CREATURE_BACK = 80;
constexpr s32 SPECIAL_CREATURE_KNIGHT = 6;
constexpr s32 SPECIAL_CREATURE_AVATAR = 7;
constexpr s32 SPECIAL_CREATURE_ARCHER = 3;
constexpr s32 SPECIAL_CREATURE_THIEF = 12;
// Levels are counted from 0 here and shown one higher, so 9 appears in the list as 10.
constexpr s32 SPECIAL_TOP_LEVEL = 9;
// The size used to clamp the dead creature count and to wrap ring positions; it must not exceed
// the length of dead_creature_ring.
constexpr s32 SPECIAL_RING_SIZE = 64;
constexpr s32 SPECIAL_TEXT_LEVEL = 205;
// The slab attribute bits that make a slab solid for the fortify walk.
constexpr u8 SPECIAL_SOLID_ATTRIBUTES = 0x29;
// Game::run_options bit set and Game::option_flags bit cleared by a bonus-level box.
constexpr u8 SPECIAL_BONUS_FOUND_FLAG = GRO_SPECIAL_BOX;
constexpr u8 SPECIAL_BONUS_CLEARED_OPTION = 0x02;
// The levels that hold a bonus level, in the order of Game::bonus_level_found.
constexpr u8 special_bonus_levels[BONUS_LEVELS_FOUND_COUNT] = {8, 9, 15, 17, 18};

// This machine's list state: the box the open list chooses for and the first row shown.
u16 special_box_target = 0;
s32 resurrect_list_offset = 0;
s32 transfer_list_offset = 0;

// Slot 0 of the things array stands for no thing, just as number 0 ends the creature lists, so a
// pointer to it fails here like null does.
bool special_thing_in_use(const Thing* thing) {
    return thing != nullptr && thing != &game.things[0] && (thing->in_use_flags & TF_IN_USE);
}

s32 special_model_kind(const Thing* box) {
    return static_cast<s32>(box->model) - SPECIAL_FIRST_MODEL;
}

bool special_is_box_of_model(const Thing* box, s32 model) {
    return special_thing_in_use(box) && box->thing_class == TCls_Object && box->model == model;
}

// Guards each dungeon_get by player number; a player outside 0 to DUNGEONS_COUNT - 1 has no
// dungeon to read.
bool special_player_has_dungeon(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT;
}

bool special_is_local(s32 player) {
    return player == my_player_number;
}

// The numbers of a dungeon list's creatures in list order (at most `limit`).
s32 special_list_creatures(u16 first, u16* out, s32 limit) {
    // The walk ends at number 0, at a number out of range, at the limit, or at the first entry
    // that is not a live creature with a control record. The limit also ends a list that loops
    // back on itself. What was gathered before a bad link is still returned, so callers can use
    // every number in out without testing it again.
    s32 n = 0;
    for (u16 number = first; number != 0 && number < THINGS_COUNT && n < limit;) {
        const Thing* creature = thing_get(number);
        if (!special_thing_in_use(creature) || creature->thing_class != TCls_Creature ||
            creature->control_number == 0)
            break;
        out[n++] = number;
        number = creature_control_get(creature->control_number)->next_creature;
    }
    return n;
}

// The box is used up: its events go, it goes, the local player hears it, and the opening
// effect shows where it lay.
void special_box_use_up(Thing* box, s32 player, s32 announcement) {
    // Copied first because the effect is created after the box has been deleted, when its slot no
    // longer holds a position to rely on.
    const MapPosition at = box->position;
    // The events are looked up through the box, so they must go while it still exists.
    events_delete_of_thing(box);
    thing_delete(box, 0);
    // Only the sound depends on the local player; the deletion and the effect run the same for
    // whoever opened the box. An announcement of 0 means silence.
    if (announcement != 0 && special_is_local(player)) announce_play(announcement, 0, 1);
    create_effect(&at, SPECIAL_EFFECT_OPENED, player);
}

// A hero changes sides, or a new ARCHER or THIEF is made when the heroes have none to give.
bool special_steal_hero(s32 player, const MapPosition& at) {
    const s32 hero = game.hero_player_number;
    if (special_player_has_dungeon(hero)) {
        const Dungeon* heroes = dungeon_get(static_cast<u32>(hero));
        if (heroes->creature_list != 0) {
            // The draw covers all heroes, including the KNIGHT and AVATAR models that the walk
            // below skips, so it can be larger than the number of heroes that may be taken.
            const s32 n = static_cast<s32>(game_random(heroes->creature_count));
            u16 list[THINGS_COUNT];
            const s32 count = special_list_creatures(heroes->creature_list, list, THINGS_COUNT);
            Thing* taken = nullptr;
            s32 eligible = 0;
            for (s32 i = 0; i < count; ++i) {
                Thing* creature = thing_get(list[i]);
                if (creature->model == SPECIAL_CREATURE_KNIGHT || creature->model == SPECIAL_CREATURE_AVATAR)
                    continue;
                // Remembering each candidate makes the last one the answer when the draw runs past
                // the end. With 5 heroes of which 2 are skipped, draws 0, 1 and 2 take the first,
                // second and third candidate, and 3 or 4 also take the third. When all are
                // skipped, taken stays null and a new creature is made below.
                taken = creature;
                if (eligible++ == n) break;
            }
            if (taken != nullptr) {
                thing_set_position(taken, &at);
                change_creature_owner(taken, player);
                return true;
            }
        }
    }
    const s32 kind = game_random(2) == 1 ? SPECIAL_CREATURE_ARCHER : SPECIAL_CREATURE_THIEF;
    return thing_new_creature(&at, kind, player) != nullptr;
}

// Every creature and worker of the player gets a copy of its kind, level and health.
void special_multiply_creatures(s32 player) {
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    u16 list[THINGS_COUNT];
    // Both lists are taken whole before the first copy, so no copy is copied again.
    s32 count = special_list_creatures(dungeon->creature_list, list, THINGS_COUNT);
    // The workers are appended behind the creatures in the same buffer, and the limit shrinks by
    // what is already used so that both together cannot overrun it.
    count += special_list_creatures(dungeon->worker_list, list + count, THINGS_COUNT - count);
    for (s32 i = 0; i < count; ++i) {
        const Thing* original = thing_get(list[i]);
        Thing* copy = thing_new_creature(&original->position, original->model, player);
        // The first failure ends the copying. The copies made so far stay, and the box is still
        // used up because the caller gets no result.
        if (copy == nullptr) return;
        creature_set_level(copy, creature_control_get(original->control_number)->exp_level);
        // Set after the level, so that the copy ends with the original's present health whatever
        // setting the level did to it: a wounded creature gives a wounded copy.
        copy->health = original->health;
    }
}

// The numbers are gathered before any level-up is requested, so a request that alters the lists
// cannot disturb the walk.
void special_increase_level(s32 player) {
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    u16 list[THINGS_COUNT];
    s32 count = special_list_creatures(dungeon->creature_list, list, THINGS_COUNT);
    count += special_list_creatures(dungeon->worker_list, list + count, THINGS_COUNT - count);
    for (s32 i = 0; i < count; ++i) creature_request_level_up(thing_get(list[i]));
}

// The earth around the open space joined to the heart, where it touches the player's
// ground, becomes the player's wall.
void special_fortify(s32 player) {
    const u16 heart = dungeon_get(static_cast<u32>(player))->heart_thing;
    if (heart != 0 && heart < THINGS_COUNT && special_thing_in_use(thing_get(heart))) {
        // SOLID is worked out for the whole map before the first wall is placed, so the slabs
        // changed during the walk do not alter where it goes.
        enum : u8 { SOLID = 0x01, VISITED = 0x02 };
        // Static to keep two map-sized arrays off the stack. The cells are filled anew on each
        // call, and the queue needs no clearing because head and tail start at 0.
        static u8 cells[MAP_SLABS * MAP_SLABS];
        static u16 queue[MAP_SLABS * MAP_SLABS];
        for (s32 n = 0; n < MAP_SLABS * MAP_SLABS; ++n)
            cells[n] = (slab_kind_raised_flags(game.SlabMap[n].kind) & SPECIAL_SOLID_ATTRIBUTES) ? SOLID : 0;
        const Thing* heart_thing = thing_get(heart);
        // Three subtiles make a slab: a heart at subtile 127 lies on slab 42. The way back is 3 *
        // x, the slab's first subtile.
        const s32 heart_x = thing_stl_x(heart_thing) / 3, heart_y = thing_stl_y(heart_thing) / 3;
        if (!slab_is_on_map(heart_x, heart_y)) return; // a heart off the map fortifies nothing
        const s32 start = heart_y * MAP_SLABS + heart_x;
        cells[start] |= VISITED;
        s32 head = 0, tail = 0;
        queue[tail++] = static_cast<u16>(start);
        static constexpr s8 sides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        // A breadth-first walk from the heart's slab. An open slab is marked when it is queued,
        // not when it is taken out, so it enters at most once and the queue cannot outgrow the
        // map.
        while (head < tail) {
            const s32 here = queue[head++];
            for (const auto& side : sides) {
                // The walk stays on the map whatever its edge holds.
                const s32 x = here % MAP_SLABS + side[0], y = here / MAP_SLABS + side[1];
                // Without this test a step to x = -1 in row 5 would give the number 5 * MAP_SLABS
                // - 1, which is the last slab of row 4, and the walk would leak across the map's
                // edge.
                if (!slab_is_on_map(x, y)) continue;
                const s32 n = y * MAP_SLABS + x;
                // A solid slab is looked at but never queued, so the walk stops there and only the
                // first layer around the open space can become wall. Earth behind that layer is
                // not reached.
                if (cells[n] & SOLID) {
                    cells[n] |= VISITED;
                    if (slab_kind_category(game.SlabMap[n].kind) == SlC_EARTH &&
                        slab_touches_player_ground(player, x, y))
                        place_slab_type(choose_wall_slab_type(player, x, y), 3 * x, 3 * y, player, 0);
                } else if (!(cells[n] & VISITED)) {
                    cells[n] |= VISITED;
                    queue[tail++] = static_cast<u16>(n);
                }
            }
        }
    }
    minimap_update_area(0, 0, MAP_SUBTILES, MAP_SUBTILES);
}

void special_bonus_level() {
    // The position in special_bonus_levels is also the slot in bonus_level_found: level 15 sets
    // slot 2. On a level outside the table the error is reported, yet the two flag changes below
    // still happen and the box is still used up.
    s32 index = -1;
    for (s32 i = 0; i < BONUS_LEVELS_FOUND_COUNT; ++i)
        if (game.level_number == special_bonus_levels[i]) index = i;
    if (index >= 0)
        game.bonus_level_found[index] = 1;
    else
        report_error(SPECIALS_MODULE, __LINE__, "No Bonus level assigned to this level");
    game.run_options |= SPECIAL_BONUS_FOUND_FLAG;
    game.option_flags &= static_cast<u8>(~SPECIAL_BONUS_CLEARED_OPTION);
}

// ---- The lists -------------------------------------------------------------------------------

const Dungeon* special_local_dungeon() {
    return special_player_has_dungeon(my_player_number) ? dungeon_get(my_player_number) : nullptr;
}

// Clamped to the ring size so that no row can be offered beyond the ring; without a local dungeon
// the list is empty.
s32 special_resurrect_count() {
    const Dungeon* dungeon = special_local_dungeon();
    return dungeon ? std::clamp<s32>(s32{dungeon->dead_creature_count}, 0, SPECIAL_RING_SIZE) : 0;
}

s32 special_transfer_count() {
    const Dungeon* dungeon = special_local_dungeon();
    return dungeon ? dungeon->creature_count : 0;
}

// Any menu other than resurrect is counted as transfer, so callers first make sure through
// special_offset_of that the menu is one of the two.
s32 special_list_count(s32 menu) {
    return menu == SPECIAL_MENU_RESURRECT ? special_resurrect_count() : special_transfer_count();
}

s32* special_offset_of(s32 menu) {
    if (menu == SPECIAL_MENU_RESURRECT) return &resurrect_list_offset;
    if (menu == SPECIAL_MENU_TRANSFER) return &transfer_list_offset;
    return nullptr;
}

// An offset at or past the list's end comes back to its last row; an empty list keeps 0.
void special_hold_offset(s32 menu) {
    // The menu must be one of the two lists, because the offset is used without a null test. With
    // 5 rows an offset of 7 becomes 4; with none it becomes -1 and the second test lifts it to 0.
    s32* offset = special_offset_of(menu);
    const s32 n = special_list_count(menu);
    if (*offset >= n) *offset = n - 1;
    if (*offset < 0) *offset = 0;
}

// Returns an empty text for a number out of range or a text that is not loaded, so the result can
// go straight into a %s.
const char* special_text(s32 number) {
    if (number < 0 || number >= kGameTextCount || game_texts[number] == nullptr) return "";
    return game_texts[number];
}

void special_draw_row_texts(s32 kind, s32 level) {
    char text[96];
    // Saved and put back at the end, because the draw flags are shared by all drawing and the two
    // texts each need their own.
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0x20;
    std::snprintf(text, sizeof text, " %s", special_text(creature_kind_name_text(kind)));
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = 0x80;
    std::snprintf(text, sizeof text, "%s %d ", special_text(SPECIAL_TEXT_LEVEL), level + 1);
    ZtTextDraw(0, 0, text);
    ztDisplay.draw_flags = flags;
}

} // namespace

// ---- Opening ---------------------------------------------------------------------------------

void special_box_activate(Thing* box, Player* player_record) {
    if (!special_thing_in_use(box) || !object_is_special_box(box) || player_record == nullptr) return;
    const MapPosition at = box->position;
    const s32 player = player_record->player_number;
    if (!special_player_has_dungeon(player)) return;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    const s32 kind = special_model_kind(box);
    switch (kind) {
        case SpcK_REVEAL_MAP: reveal_map_to_player(player); break;
        case SpcK_RESURRECT_CREATURE:
            // Opens a list only on the machine of the player who took the box, and only when there
            // is someone to choose. In both cases the function returns without using the box up,
            // so it stays on the map until a choice is carried out, and closing the menu costs
            // nothing.
            if (special_is_local(player) && dungeon->dead_creature_count > 0) {
                special_box_target = box->index;
                resurrect_list_offset = 0;
                gui_close_menu_id(SPECIAL_MENU_CHOICES_HIDDEN);
                gui_open_menu_id(SPECIAL_MENU_RESURRECT);
            }
            return;
        case SpcK_TRANSFER_CREATURE:
            // The test is on the head of the creature list, not the worker list, because the rows
            // offered come from that list alone.
            if (special_is_local(player) && dungeon->creature_list != 0) {
                special_box_target = box->index;
                transfer_list_offset = 0;
                gui_close_menu_id(SPECIAL_MENU_CHOICES_HIDDEN);
                gui_open_menu_id(SPECIAL_MENU_TRANSFER);
            }
            return;
        case SpcK_STEAL_HERO:
            // When no hero could be taken and no new creature could be made, the box is kept.
            if (!special_steal_hero(player, at)) return;
            break;
        case SpcK_MULTIPLY_CREATURES: special_multiply_creatures(player); break;
        case SpcK_INCREASE_LEVEL: special_increase_level(player); break;
        case SpcK_FORTIFY: special_fortify(player); break;
        case SpcK_BONUS_LEVEL: special_bonus_level(); break;
        default:
            report_error(SPECIALS_MODULE, __LINE__, "Invalid dungeon special (Model %d)", box->model);
            return;
    }
    // Only the kinds that act at once get here. The default case has already turned away every
    // kind outside the table, so the index is valid.
    special_box_use_up(box, player, special_box_info[kind].announcement);
}

// Does the player's ring of the dead hold a creature of the kind and level?
static bool special_ring_holds(const Dungeon* dungeon, s32 kind, s32 level) {
    // The order of the ring does not matter for this search, so the entries are read from slot 0
    // whether or not the ring has wrapped.
    const s32 used = std::clamp<s32>(s32{dungeon->dead_creature_count}, 0, SPECIAL_RING_SIZE);
    for (s32 i = 0; i < used; ++i)
        if (dungeon->dead_creature_ring[i].kind == kind && dungeon->dead_creature_ring[i].level == level)
            return true;
    return false;
}

void special_resurrect_creature(Thing* box, s32 player, s32 kind, s32 level) {
    if (!special_is_box_of_model(box, SPECIAL_FIRST_MODEL + SpcK_RESURRECT_CREATURE)) return;
    // A choice no list could have offered changes nothing.
    if (!special_player_has_dungeon(player) || kind < 1 || kind >= CREATURE_KINDS_COUNT || level < 0 ||
        level > SPECIAL_TOP_LEVEL || !special_ring_holds(dungeon_get(static_cast<u32>(player)), kind, level))
        return;
    // The box's position is read here, before the box is deleted below. If no creature can be made
    // there is no announcement, but the box is used up all the same.
    if (Thing* creature = thing_new_creature(&box->position, kind, player)) {
        creature_set_level_full_health(creature, level);
        if (special_is_local(player)) announce_play(SPECIAL_ANNOUNCE_CREATURE_BACK, 0, 1);
    }
    // Passes 0 because the announcement was already played above, and only if a creature came
    // back.
    special_box_use_up(box, player, 0);
}

void special_transfer_creature(Thing* box, Thing* creature, s32 player) {
    // The box may have gone or its slot may hold something else by the time the choice arrives, so
    // its class and model are tested again rather than taken from the menu.
    if (!special_is_box_of_model(box, SPECIAL_FIRST_MODEL + SpcK_TRANSFER_CREATURE)) return;
    if (!special_thing_in_use(creature) || creature->thing_class != TCls_Creature ||
        creature->owner != player || !special_player_has_dungeon(player) || creature->control_number == 0)
        return;
    // Written on every machine so the record stays the same everywhere; the next level makes
    // the creature for its own player.
    game.transfer_creature_kind = creature->model;
    game.transfer_creature_level = creature_control_get(creature->control_number)->exp_level;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Takes the creature out of the player's hand before it is killed, so that no dead number is
    // left there. The later entries move down to keep the hand without gaps: 7, 12, 9 without 12
    // becomes 7, 9, 0 with a count of 2.
    const s32 held = std::min<s32>(dungeon->hand_count, HAND_THINGS_MAX);
    for (s32 i = 0; i < held; ++i) {
        if (dungeon->hand_things[i] != creature->index) continue;
        for (s32 j = i; j + 1 < held; ++j) dungeon->hand_things[j] = dungeon->hand_things[j + 1];
        dungeon->hand_things[held - 1] = 0;
        dungeon->hand_count = static_cast<u8>(held - 1);
        break;
    }
    // Comes after the kind and level were recorded, since both are read from the living creature
    // and its control record.
    creature_kill(creature, nullptr, 0, 1, 0, 1);
    special_box_use_up(box, player, SPECIAL_ANNOUNCE_CREATURE_BACK);
}

void reveal_map_to_player(s32 player) {
    for (s32 y = 0; y < MAP_SLABS; ++y)
        for (s32 x = 0; x < MAP_SLABS; ++x) untag_slab_unless_diggable(x, y, player);
    // The revealed bits are set only for players 0 to 3. Each has one bit in every map element,
    // counted up from MAPEL_REVEALED_SHIFT, so player 2 uses the bit two places above it.
    if (player >= 0 && player < 4) {
        const u32 bit = 1u << (MAPEL_REVEALED_SHIFT + static_cast<u32>(player));
        for (MapElement& element : game.map_elements) element.data |= bit;
    }
    minimap_update_area(0, 0, MAP_SUBTILES, MAP_SUBTILES);
}

// ---- The lists -------------------------------------------------------------------------------

int special_resurrect_list_entry(s32 row, DeadCreature* out) {
    const Dungeon* dungeon = special_local_dungeon();
    const s32 n = special_resurrect_count();
    const s32 i = row + resurrect_list_offset;
    if (dungeon == nullptr || row < 0 || i < 0) return 0;
    // A full ring has wrapped, so its list begins at dead_creature_next and runs round the end:
    // with next at 10, entry 60 is slot (60 + 10) % 64 = 6. A ring that is not full is read from
    // slot 0. When 0 is returned, out is left untouched.
    if (n == SPECIAL_RING_SIZE) {
        if (i >= SPECIAL_RING_SIZE) return 0;
        const s32 next = std::clamp<s32>(s32{dungeon->dead_creature_next}, 0, SPECIAL_RING_SIZE - 1);
        *out = dungeon->dead_creature_ring[(i + next) % SPECIAL_RING_SIZE];
        return 1;
    }
    if (i >= n) return 0;
    *out = dungeon->dead_creature_ring[i];
    return 1;
}

Thing* special_transfer_list_entry(s32 row) {
    const Dungeon* dungeon = special_local_dungeon();
    // Rows are counted from the first one shown, so the scroll offset is added before the list is
    // walked. The list is read afresh on each call and a row can therefore become null as
    // creatures leave.
    const s32 i = row + transfer_list_offset;
    if (dungeon == nullptr || row < 0 || i < 0) return nullptr;
    u16 list[THINGS_COUNT];
    const s32 count = special_list_creatures(dungeon->creature_list, list, THINGS_COUNT);
    return i < count ? thing_get(list[i]) : nullptr;
}

void special_list_row_draw(s32 menu, s32 row, s32 x, s32 y, s32 width, s32 height) {
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0x04;
    ZtDrawBox(x, y, width, height, 0);
    ztDisplay.draw_flags = flags;
    if (font_table != nullptr) ztFontPtr = reinterpret_cast<ZkSprite*>(font_table);
    // The row's texts are drawn at 0, 0, so the text window must be set to this row first. A row
    // beyond the list's end gets its box but no text.
    ZtTextSetWindow(x, y, width, height);
    if (menu == SPECIAL_MENU_RESURRECT) {
        DeadCreature entry{};
        if (special_resurrect_list_entry(row, &entry)) special_draw_row_texts(entry.kind, entry.level);
    } else if (menu == SPECIAL_MENU_TRANSFER) {
        if (const Thing* creature = special_transfer_list_entry(row))
            special_draw_row_texts(creature->model,
                                   creature_control_get(creature->control_number)->exp_level);
    }
}

// An unknown menu has no offset and is never enabled, which also lets special_list_row_click treat
// everything that is not resurrect as transfer.
int special_list_row_enabled(s32 menu, s32 row) {
    const s32* offset = special_offset_of(menu);
    return offset != nullptr && row >= 0 && row + *offset >= 0 && row + *offset < special_list_count(menu);
}

void special_list_row_click(s32 menu, s32 row) {
    if (!special_list_row_enabled(menu, row)) return;
    Packet* packet = local_packet();
    if (menu == SPECIAL_MENU_RESURRECT) {
        DeadCreature entry{};
        if (!special_resurrect_list_entry(row, &entry)) return;
        // Packs the choice into 16 bits: player in bits 0 to 3, kind in bits 4 to 11, level in
        // bits 12 to 15. Player 2, kind 5 and level 3 give 0x3052. Levels up to 9 fit the four
        // bits.
        const u16 choice = static_cast<u16>((my_player_number & 0x0F) | ((entry.kind & 0xFF) << 4) |
                                            ((entry.level & 0x0F) << 12));
        packet_set_action(packet, 95, special_box_target, choice);
    } else {
        const Thing* creature = special_transfer_list_entry(row);
        if (creature == nullptr) return;
        // Sends the creature's own index instead of the row, because the offset and the list
        // position mean something only on this machine.
        packet_set_action(packet, 96, special_box_target, creature->index);
    }
    gui_close_menu_id(menu);
}

void special_list_up_click(s32 menu) {
    s32* offset = special_offset_of(menu);
    if (offset != nullptr && *offset > 0) --*offset;
}

void special_list_down_click(s32 menu) {
    s32* offset = special_offset_of(menu);
    // Can step to the count itself, one past the last row; special_hold_offset brings it back when
    // either arrow's state is next asked for.
    if (offset != nullptr && *offset < special_list_count(menu)) ++*offset;
}

int special_list_up_enabled(s32 menu) {
    if (special_offset_of(menu) == nullptr) return 0;
    // The list can shrink while the menu is open, for instance when a creature dies, so the offset
    // is corrected before it is judged. Asking for an arrow's state can therefore move the list.
    special_hold_offset(menu);
    return *special_offset_of(menu) > 0;
}

int special_list_down_enabled(s32 menu) {
    if (special_offset_of(menu) == nullptr) return 0;
    special_hold_offset(menu);
    // Stops at the last row: with 5 entries the arrow is enabled for offsets 0 to 3.
    return *special_offset_of(menu) < special_list_count(menu) - 1;
}

u16 special_list_box() {
    return special_box_target;
}

s32 special_list_offset(s32 menu) {
    const s32* offset = special_offset_of(menu);
    return offset ? *offset : 0;
}
