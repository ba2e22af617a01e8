// The game record, the sine table and the record pools.
#include "game/core/structs.h"

#include <cstddef>
#include <cstring>

#include "game/core/mapwho.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/group.h"
#include "game/creatures/lair.h"
#include "game/fabric/light.h"
#include "game/interface/sound3d.h"

Game game;

Thing* thing_pointers[THINGS_COUNT];
CreatureControl* creature_control_pointers[CREATURE_CONTROLS_COUNT];
Column* column_pointers[COLUMNS_COUNT];

const s32 sine_table[SINE_TABLE_SIZE] = {
#include "game/core/sine_table.inc"
};

namespace {

// The record's one construction step: the ceiling parameters 8, 4, 3 (search distance
// (8 - 4) / 3 = 1, (2 x 1 + 1)^2 = 9 offsets). Start-up replaces them.
struct GameConstruction {
    GameConstruction() {
        CeilingParams& params = game.ceiling_params;
        params.max_height = 8;
        params.min_height = 4;
        params.step = 3;
        params.search_distance = (params.max_height - params.min_height) / params.step;
        s32 side = 2 * params.search_distance + 1;
        params.search_offsets = side * side;
    }
};
GameConstruction game_construction;

constexpr const char* MODULE = "structs";

// Class list index of each thing class, -1 for classes without a list.
constexpr s8 class_list_index[THING_CLASSES_COUNT] = {
    -1,                  // 0
    TngList_Objects,     // 1 object
    TngList_Shots,       // 2 shot
    TngList_EffectElems, // 3 effect element
    TngList_DeadCreatrs, // 4 dead creature
    TngList_Creatures,   // 5 creature
    TngList_Effects,     // 6 effect
    TngList_EffectGens,  // 7 effect generator
    TngList_Traps,       // 8 trap
    TngList_Doors,       // 9 door
    -1,                  // 10
    -1,                  // 11
    TngList_AmbientSnds, // 12 ambient sound
    TngList_CaveIns,     // 13 cave-in
};

u16 thing_number_of(const Thing* thing) {
    return u16(thing - &game.things[0]);
}

bool thing_is_pool_record(const Thing* thing) {
    return thing > &game.things[0] && thing < &game.things[THINGS_COUNT];
}

// The first effect element, when there is one that can be deleted.
Thing* first_effect_element() {
    const ThingList& list = game.thing_class_lists[TngList_EffectElems];
    if (list.count <= 0 || list.first <= 0 || list.first >= THINGS_COUNT) return nullptr;
    Thing* thing = &game.things[list.first];
    if ((thing->in_use_flags & TF_IN_USE) == 0) return nullptr;
    return thing;
}

void report_thing_counts() {
    const ThingList* lists = game.thing_class_lists;
    report_error(MODULE, __LINE__, "Cannot allocate thing structure.");
    report_error(MODULE, __LINE__, "Creats %d, Objs%d, Bods%d, Trps%d, Drs%d, Shts%d, Effs%d, EffEls%d",
                 int(lists[TngList_Creatures].count), int(lists[TngList_Objects].count),
                 int(lists[TngList_DeadCreatrs].count), int(lists[TngList_Traps].count),
                 int(lists[TngList_Doors].count), int(lists[TngList_Shots].count),
                 int(lists[TngList_Effects].count), int(lists[TngList_EffectElems].count));
}

} // namespace

void init_pointer_tables() {
    for (int i = 0; i < THINGS_COUNT; i++) {
        thing_pointers[i] = &game.things[i];
        game.thing_pointer_words[i] = u32(i);
    }
    game.thing_pointer_words[THINGS_COUNT] = THINGS_COUNT;
    for (int i = 0; i < CREATURE_CONTROLS_COUNT; i++) {
        creature_control_pointers[i] = &game.creature_controls[i];
        game.creature_control_pointer_words[i] = u32(i);
    }
    game.creature_control_pointer_words[CREATURE_CONTROLS_COUNT] = CREATURE_CONTROLS_COUNT;
    for (int i = 0; i < COLUMNS_COUNT; i++) {
        column_pointers[i] = &game.columns[i];
        game.column_pointer_words[i] = u32(i);
    }
    game.column_pointer_words[COLUMNS_COUNT] = COLUMNS_COUNT;
}

// ---- Things -------------------------------------------------------------------------

ThingList* thing_class_list_for(u8 thing_class) {
    if (thing_class >= THING_CLASSES_COUNT) return nullptr;
    s8 index = class_list_index[thing_class];
    return index < 0 ? nullptr : &game.thing_class_lists[index];
}

int thing_slot_available(u8 allow_effect_free) {
    if (game.things_in_use < THINGS_USABLE) return 1;
    if (allow_effect_free) {
        if (first_effect_element() != nullptr) return 1;
        report_thing_counts();
    }
    return 0;
}

Thing* thing_alloc(u8 allow_effect_free) {
    while (game.things_in_use >= THINGS_USABLE) {
        Thing* element = allow_effect_free ? first_effect_element() : nullptr;
        if (element == nullptr) {
            if (allow_effect_free) {
                report_error(MODULE, __LINE__, "Cannot even free up effect thing!");
            } else {
                report_error(MODULE, __LINE__, "Cannot allocate a structure! ");
            }
            return nullptr;
        }
        thing_delete(element, 0);
    }
    u16 number = game.thing_free_list[game.things_in_use];
    // A free list that names the nil thing or a thing in use is broken (a bad saved
    // game): hand out nothing rather than one record twice.
    if (number == 0 || number >= THINGS_COUNT || (game.things[number].in_use_flags & TF_IN_USE) != 0) {
        report_error(MODULE, __LINE__, "Cannot allocate a structure! ");
        return nullptr;
    }
    Thing* thing = &game.things[number];
    thing->in_use_flags |= TF_IN_USE;
    thing->index = number;
    game.things_in_use++;
    return thing;
}

void thing_delete(Thing* thing, u32 keep_attachments) {
    // Only a thing of the pool that is in use can be deleted: deleting the nil thing or
    // a free one twice would put its number on the free list twice.
    if (!thing_is_pool_record(thing) || (thing->in_use_flags & TF_IN_USE) == 0 || game.things_in_use == 0)
        return;
    if (thing->in_use_flags & TF_IN_CREATURE_LIST) remove_creature_from_corvo_list(thing);
    if (!keep_attachments && thing->light_number != 0) light_delete(thing->light_number);
    if (thing->control_number != 0 && thing->control_number < CREATURE_CONTROLS_COUNT) {
        CreatureControl* cctrl = &game.creature_controls[thing->control_number];
        if (!keep_attachments) {
            if (cctrl->lair_room != 0) creature_remove_lair_from_room(thing, room_get(cctrl->lair_room));
            if (thing->in_use_flags & TF_IN_GROUP) creature_remove_from_group(thing);
        }
        creature_control_free(cctrl);
    }
    if (thing->sound_emitter != 0) emitter_delete(thing->sound_emitter);
    ThingList* list = thing_class_list_for(thing->thing_class);
    if (list != nullptr) thing_remove_from_class_list(thing, list);
    mapwho_remove_thing(thing);
    game.things_in_use--;
    game.thing_free_list[game.things_in_use] = thing_number_of(thing);
    std::memset(thing, 0, sizeof(Thing));
}

void thing_add_to_class_list(Thing* thing, ThingList* list) {
    if (thing->in_use_flags & TF_IN_CLASS_LIST) {
        report_error(MODULE, __LINE__, "Thing is already in list");
        return;
    }
    list->count++;
    thing->in_use_flags |= TF_IN_CLASS_LIST;
    thing->prev_of_class = 0;
    thing->next_of_class = u16(list->first);
    if (list->first > 0 && list->first < THINGS_COUNT) game.things[list->first].prev_of_class = thing->index;
    list->first = thing->index;
}

void thing_remove_from_class_list(Thing* thing, ThingList* list) {
    if ((thing->in_use_flags & TF_IN_CLASS_LIST) == 0) return;
    u16 next = thing->next_of_class;
    u16 prev = thing->prev_of_class;
    if (list->first == thing->index) {
        list->first = next;
        if (next != 0) thing_get(next)->prev_of_class = 0;
    } else {
        if (next != 0) thing_get(next)->prev_of_class = prev;
        if (prev != 0) thing_get(prev)->next_of_class = next;
    }
    thing->next_of_class = 0;
    thing->prev_of_class = 0;
    thing->in_use_flags &= ~TF_IN_CLASS_LIST;
    list->count--;
    if (list->count < 0) report_error(MODULE, __LINE__, "List has < 0 structures");
}

// ---- Creature-control records ---------------------------------------------------------

u8 creature_control_find_free() {
    for (int i = 1; i < CREATURE_CONTROLS_COUNT; i++) {
        if ((game.creature_controls[i].control_flags & CCF_IN_USE) == 0) return u8(i);
    }
    return 0;
}

CreatureControl* creature_control_alloc() {
    u8 number = creature_control_find_free();
    if (number == 0) return nullptr;
    CreatureControl* cctrl = &game.creature_controls[number];
    std::memset(cctrl, 0, sizeof(CreatureControl));
    cctrl->control_flags |= CCF_IN_USE;
    cctrl->index = number;
    return cctrl;
}

void creature_control_free(CreatureControl* cctrl) {
    std::memset(cctrl, 0, sizeof(CreatureControl));
}

// ---- Rooms ------------------------------------------------------------------------------

u16 room_find_free() {
    for (int i = 1; i < ROOMS_COUNT; i++) {
        if ((game.rooms[i].room_flags & RoF_IN_USE) == 0) return u16(i);
    }
    return 0;
}

Room* room_alloc() {
    u16 number = room_find_free();
    if (number == 0) return nullptr;
    Room* room = &game.rooms[number];
    room->room_flags |= RoF_IN_USE;
    room->index = number;
    return room;
}

void room_free(Room* room) {
    if ((room->room_flags & RoF_IN_USE) == 0) return;
    if (room->owner != s8(game.neutral_player_number) && room->owner >= 0 && room->owner < DUNGEONS_COUNT &&
        room->kind < ROOM_KINDS_COUNT) {
        Dungeon* dungeon = &game.dungeons[room->owner];
        u16 prev = room->prev_of_kind;
        u16 next = room->next_of_kind;
        if (dungeon->room_kind_first[room->kind] == room->index) {
            dungeon->room_kind_first[room->kind] = next;
            if (next != 0) room_get(next)->prev_of_kind = 0;
        } else {
            if (next != 0) room_get(next)->prev_of_kind = prev;
            if (prev != 0) room_get(prev)->next_of_kind = next;
        }
    }
    std::memset(room, 0, sizeof(Room));
}

// ---- Action points ------------------------------------------------------------------------

ActionPoint* action_point_alloc() {
    for (int i = 1; i < ACTION_POINTS_COUNT; i++) {
        ActionPoint* apt = &game.action_points[i];
        if ((apt->flags & APF_IN_USE) == 0) {
            apt->players_reached = 0;
            apt->index = u16(i);
            apt->flags |= APF_IN_USE;
            return apt;
        }
    }
    return nullptr;
}

ActionPoint* action_point_alloc_at(u32 number) {
    if (number == 0 || number >= ACTION_POINTS_COUNT) return nullptr;
    ActionPoint* apt = &game.action_points[number];
    if (apt->flags & APF_IN_USE) {
        report_error(MODULE, __LINE__, "Attempt to allocate action point over old one");
        return nullptr;
    }
    apt->players_reached = 0;
    apt->index = u16(number);
    apt->flags |= APF_IN_USE;
    return apt;
}

void action_point_free(ActionPoint* apt) {
    std::memset(apt, 0, sizeof(ActionPoint));
}

// ---- All pools ------------------------------------------------------------------------------

void pools_clear() {
    for (int i = 1; i < THINGS_COUNT; i++) {
        if (game.things[i].in_use_flags & TF_IN_USE) thing_delete(&game.things[i], 1);
    }
    for (int i = 0; i < THINGS_USABLE; i++) game.thing_free_list[i] = u16(i + 1);
    game.things_in_use = 0;
    for (int i = 1; i < CREATURE_CONTROLS_COUNT; i++) {
        if (game.creature_controls[i].control_flags & CCF_IN_USE)
            creature_control_free(&game.creature_controls[i]);
    }
    for (int i = 1; i < ROOMS_COUNT; i++) room_free(&game.rooms[i]);
    game.first_entrance = 0;
    game.entrance_count = 0;
    for (int i = 1; i < ACTION_POINTS_COUNT; i++) action_point_free(&game.action_points[i]);
    lights_reset();
}

int dungeon_count_creature_at_temple(Thing* creature) {
    if (creature->owner >= 0 && creature->owner < DUNGEONS_COUNT && creature->model < CREATURE_KINDS_COUNT)
        game.dungeons[creature->owner].kind_in_temple_count[creature->model]++;
    return 1;
}

// ---- What one machine alone holds -----------------------------------------------------------

const RecordLocalRange game_local_ranges[] = {
    // The eye lens of the creature the local keeper possesses: set for that keeper's screen only.
    {offsetof(Game, current_lens), sizeof(Game::current_lens), 1, 0, "the local keeper's eye lens"},
    {offsetof(Game, light_shadow_angles), sizeof(Game::light_shadow_angles), 1, 0, "the shadow angles of a render"},
    {offsetof(Game, lights) + offsetof(Light, flags), sizeof(Light::flags), LIGHTS_COUNT, sizeof(Light),
     "the lights' changed flags", LGTF_CHANGED},
    {offsetof(Game, lights) + offsetof(Light, radius), sizeof(Light::radius), LIGHTS_COUNT, sizeof(Light),
     "the lights' radii"},
    {offsetof(Game, shadow_caches), sizeof(Game::shadow_caches), 1, 0, "the light cache"},
    {offsetof(Game, light_map_base), sizeof(Game::light_map_base), 1, 0, "the base light map"},
    {offsetof(Game, light_flicker_seed), sizeof(Game::light_flicker_seed), 1, 0, "the flicker generator"},
    {offsetof(Game, light_map), sizeof(Game::light_map), 1, 0, "the light map"},
    // Bits 0x04 and 0x80 of a subtile's flags: the dig tags of the local keeper, for its view.
    {offsetof(Game, map_elements) + offsetof(MapElement, flags), sizeof(MapElement::flags),
     MAP_SUBTILES * MAP_SUBTILES, sizeof(MapElement), "the local keeper's dig tag marks", 0x84},
    {offsetof(Game, things) + offsetof(Thing, sound_emitter), sizeof(Thing::sound_emitter), THINGS_COUNT,
     sizeof(Thing), "the things' sound emitters"},
    // Bit 0x20 of a thing's motion flags: a creature whose footsteps the local camera hears.
    {offsetof(Game, things) + offsetof(Thing, motion_flags), sizeof(Thing::motion_flags), THINGS_COUNT,
     sizeof(Thing), "the things' footstep marks", 0x20},
    // Bit 0x80 of a thing's draw flags: the flash the damage rules ask for, which the local
    // view clears once it has drawn it. Bits 0x01 (hidden) and 0x30 (translucency): a
    // creature's appearance hides the one the local keeper controls and shows invisible ones
    // by the local keeper's side; only the view reads them.
    {offsetof(Game, things) + offsetof(Thing, draw_flags), sizeof(Thing::draw_flags), THINGS_COUNT,
     sizeof(Thing), "the things' flash-once marks and their hidden and translucency bits", 0xB1},
    {offsetof(Game, creature_controls) + offsetof(CreatureControl, footstep_order),
     sizeof(CreatureControl::footstep_order), CREATURE_CONTROLS_COUNT, sizeof(CreatureControl),
     "the creatures' footstep order"},
    {offsetof(Game, players) + offsetof(Player, palette), sizeof(Player::palette), PLAYERS_COUNT, sizeof(Player),
     "the players' current palette"},
    // The options of this machine's screen: the display options, and in the option flags the
    // possession pointer and the flower on the pointer (bit 2 there is a rule's).
    {offsetof(Game, display_options), sizeof(Game::display_options), 1, 0, "the display options"},
    {offsetof(Game, option_flags), sizeof(Game::option_flags), 1, 0, "the pointer and flower options",
     GOPT_POSSESSION_POINTER | GOPT_FLOWER_ON_POINTER},
    // Bit 0x08 of a player's flags: the passenger view's possession panels are open on the
    // local screen (a right click there opens and closes them).
    {offsetof(Game, players) + offsetof(Player, player_flags), sizeof(Player::player_flags), PLAYERS_COUNT,
     sizeof(Player), "the players' possession-panels-open flag", PLF_POSSESSING},
    // The creature the side panel's creature tab showed last, by kind and by column: each
    // search of the local screen's pick and zoom buttons goes on from there.
    {offsetof(Game, dungeons) + offsetof(Dungeon, last_shown_of_kind),
     offsetof(Dungeon, last_shown_of_group) + sizeof(Dungeon::last_shown_of_group) -
         offsetof(Dungeon, last_shown_of_kind),
     DUNGEONS_COUNT, sizeof(Dungeon), "the dungeons' creatures last shown by the panel"},
    // Byte 4, bit 0 of a player: the local screen's pointer shows a hand action this frame.
    {offsetof(Game, players) + offsetof(Player, frame_flags), 1, PLAYERS_COUNT, sizeof(Player),
     "the players' pointer frame flag", 0x01},
    {offsetof(Game, players) + offsetof(Player, map_fade_step), sizeof(Player::map_fade_step), PLAYERS_COUNT,
     sizeof(Player), "the players' map fade step"},
    {offsetof(Game, players) + offsetof(Player, palette_hold),
     offsetof(Player, palette_flags) + sizeof(Player::palette_flags) - offsetof(Player, palette_hold),
     PLAYERS_COUNT, sizeof(Player), "the players' palette hold and flashes"},
    {offsetof(Game, packet_save_requested),
     offsetof(Game, replay_over_network) + sizeof(Game::replay_over_network) -
         offsetof(Game, packet_save_requested),
     1, 0, "the packet-file state"},
    {offsetof(Game, packet_file_turn), sizeof(Game::packet_file_turn), 1, 0, "the packet-file turn"},
    {offsetof(Game, local_seed), sizeof(Game::local_seed), 1, 0, "the local generator"},
    {offsetof(Game, packets), sizeof(Game::packets), 1, 0, "the packets in flight"},
    {offsetof(Game, local_settings), sizeof(Game::local_settings), 1, 0, "the local settings"},
    // The machine's own clock readings: the statistics' start times and the measured speed.
    {offsetof(Game, dungeons) + offsetof(Dungeon, level_start_clock),
     sizeof(Dungeon::level_start_clock) + sizeof(Dungeon::statistics_clock), DUNGEONS_COUNT, sizeof(Dungeon),
     "the dungeons' statistics clocks"},
    // The end-of-level statistics stored into the local player's dungeon alone (block offsets
    // 292..383 of its level statistics, from its screen counter 11 on).
    {offsetof(Game, dungeons) + offsetof(Dungeon, statistics_screen_counters) + 11 * sizeof(u32),
     sizeof(Dungeon::statistics_screen_counters) - 11 * sizeof(u32), DUNGEONS_COUNT, sizeof(Dungeon),
     "the dungeons' stored end-of-level statistics"},
    {offsetof(Game, measured_turn_rate), sizeof(Game::measured_turn_rate), 1, 0, "the measured turn rate"},
    // The side panel and the view window are the local player's screen.
    {offsetof(Game, operation_flags), sizeof(Game::operation_flags), 1, 0, "the side-panel-shown flag",
     GOF_SIDE_PANEL},
    // The frame skip is a setting of this machine's keyboard.
    {offsetof(Game, frame_skip), sizeof(Game::frame_skip), 1, 0, "the frame skip"},
    {offsetof(Game, players) + offsetof(Player, view_width),
     offsetof(Player, view_y) + sizeof(Player::view_y) - offsetof(Player, view_width), PLAYERS_COUNT,
     sizeof(Player), "the players' view windows"},
    // The GUI's flashing button counts drawn frames and stops on a local click.
    {offsetof(Game, gui_flash_button_id),
     offsetof(Game, gui_last_panel_tab) + sizeof(Game::gui_last_panel_tab) - offsetof(Game, gui_flash_button_id), 1,
     0, "the GUI's flashing button and last panel tab"},
    // The side panel's last chosen items are the local player's choices.
    {offsetof(Game, last_chosen_room),
     offsetof(Game, last_chosen_workshop) + sizeof(Game::last_chosen_workshop) - offsetof(Game, last_chosen_room), 1,
     0, "the side panel's last chosen items"},
    // The message bar's text window is this machine's: every draw measures and scrolls it.
    {offsetof(Game, gui_message_state), sizeof(Game::gui_message_state), 1, 0, "the message bar's text window"},
    // The objective text is what the local screen's message bar shows (the end-of-level
    // message is the local player's own); no rule reads it.
    {offsetof(Game, objective_text), sizeof(Game::objective_text), 1, 0, "the objective text"},
    // The battles on a dungeon's battle buttons follow the local screen's battle bar.
    {offsetof(Game, dungeons) + offsetof(Dungeon, battle_button_slots), sizeof(Dungeon::battle_button_slots),
     DUNGEONS_COUNT, sizeof(Dungeon), "the dungeons' battle buttons"},
};
const u32 game_local_ranges_count = sizeof game_local_ranges / sizeof game_local_ranges[0];

void game_record_clear_local(u8* image) {
    for (const RecordLocalRange& r : game_local_ranges)
        for (u32 i = 0; i < r.count; ++i)
            for (u32 b = 0; b < r.size; ++b) {
                u8& byte = image[r.offset + i * r.stride + b];
                byte = static_cast<u8>(byte & ~r.mask);
            }
}

void game_record_copy_local(const u8* from, u8* to) {
    for (const RecordLocalRange& r : game_local_ranges)
        for (u32 i = 0; i < r.count; ++i)
            for (u32 b = 0; b < r.size; ++b) {
                const u32 at = r.offset + i * r.stride + b;
                to[at] = static_cast<u8>((to[at] & ~r.mask) | (from[at] & r.mask));
            }
}
