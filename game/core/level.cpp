/*
 * Starts a level in two phases and sets up the players in it. level_start_init wipes the world,
 * loads the level and builds what follows from its map; level_start_after_load then loads the data
 * tables, runs the level script and does the work that depends on both, such as arming traps and
 * giving creatures their first states. player_setup prepares one player's view, hand light,
 * revealed map and cameras, most of them placed from the heart position. The phases share the
 * global game record, which also carries a transferred creature's kind and level from the first
 * phase to the second.
 */
#include "game/core/level.h"
#include "game/core/replay.h"

#include <cstring>
#include <ctime>

#include "game/computer/compturn.h"
#include "game/core/create.h"
#include "game/core/heap.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/script.h"
#include "game/core/scrsupp.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/creatures/battle.h"
#include "game/creatures/creature.h"
#include "game/creatures/entrance.h"
#include "game/creatures/instance.h"
#include "game/creatures/research.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/event.h"
#include "game/fabric/light.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "game/interface/input.h"
#include "game/interface/newgui.h"
#include "game/interface/panmap.h"
#include "game/interface/sound.h"
#include "game/navigation/routes.h"
#include "game/render/camera.h"
#include "game/render/things.h"
#include "library/sound/sound.h"

// The level loader (the level files' module; its header and setup.h do not go together yet).
s32 load_level(s32 level);

namespace {

constexpr const char* MODULE = "inits";

// Byte access to fields of the player and dungeon records that belong to other modules.
template <class T> u8* bytes_of(T* record, u32 offset) {
    // The offset counts bytes from the start of the record, whatever its type, so it is tied to
    // the record's exact layout.
    return reinterpret_cast<u8*>(record) + offset;
}
void put_u16(u8* p, u16 v) {
    // Copied rather than assigned through a cast pointer, because the offsets used here can be odd
    // and a plain u16 or u32 access would then be misaligned.
    std::memcpy(p, &v, 2);
}
void put_u32(u8* p, u32 v) {
    std::memcpy(p, &v, 4);
}
u16 get_u16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// Byte offsets into the Player and Dungeon records. Nothing checks them against the structs, so a
// change to either record's layout must be carried over here by hand.
constexpr u32 PLAYER_HAND_LIGHT = 1120;
constexpr u32 PLAYER_BYTE_1123 = 1123;
constexpr u32 PLAYER_U32_1229 = 1229;
constexpr u32 DUNGEON_BYTE_3743 = 3743;
constexpr u32 DUNGEON_U32_4188 = 4188;
constexpr u32 DUNGEON_U32_5023 = 5023;
constexpr u32 DUNGEON_U32_5027 = 5027;
constexpr u32 DUNGEON_BYTES_5257 = 5257;
constexpr u32 DUNGEON_KIND_VALUES_2639 = 2639;

bool object_is_heart(const Thing* thing) {
    return object_config_view(thing->model).is_heart != 0;
}

// The first object of the list that is a heart owned by the dungeon.
Thing* find_heart_of(s32 dungeon_number) {
    // Index 0 ends the list. The range test and the guard count make the walk stop even when a
    // link is out of range or the chain loops back on itself; the result is then null, as for a
    // dungeon without a heart.
    s32 n = game.thing_class_lists[TngList_Objects].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* thing = thing_get(static_cast<u32>(n));
        if (object_is_heart(thing) && thing->owner == dungeon_number) return thing;
        n = thing->next_of_class;
    }
    return nullptr;
}

// Roll 0 and view value 188 are common to every camera set here; the callers choose the rest.
void camera_set(Camera& c, u8 kind, const MapPosition& pos, s32 yaw, s32 pitch, s32 zoom) {
    c.position = pos;
    c.kind = kind;
    c.yaw = yaw;
    c.pitch = pitch;
    c.roll = 0;
    c.view_value = 188;
    c.zoom = zoom;
}

// Two of the four cameras start at the dungeon's heart position, so player_heart_find has to store
// that position first. The other two start at fixed points.
void player_cameras_setup(Player* player) {
    const Dungeon* dungeon = dungeon_get(player->player_number);
    MapPosition heart = dungeon->heart_position;
    heart.z = 0;
    camera_set(player->cameras[CAMERA_SLOT_DUNGEON], CAMERA_KIND_DUNGEON, heart, 256, -266, 10000);
    camera_set(player->cameras[CAMERA_SLOT_CREATURE], CAMERA_KIND_CREATURE, MapPosition{0, 0, 256}, 512, 0,
               0);
    camera_set(player->cameras[CAMERA_SLOT_PARCHMENT], CAMERA_KIND_PARCHMENT, MapPosition{0, 0, 32}, 0, 0, 0);
    // Taken afresh from the dungeon because the copy above had its height set to 0; this camera
    // needs height 32 over the same spot.
    MapPosition map = dungeon->heart_position;
    map.z = 32;
    camera_set(player->cameras[CAMERA_SLOT_QUARTER_TURN], CAMERA_KIND_QUARTER_TURN, map, 0, 0, 65536);
}

void player_music_start(Player*) {
    game.level_music_track = static_cast<u8>(level_music_track_for(game.level_number));
    game_music_stop();
    // One of three sound fonts is picked at random. Only the first choice also starts a track, and
    // only when its font loaded (result 1); the other two load a font and play nothing here.
    switch (local_random(3)) {
        case 0:
            if (awe32_load_soundfont("tarnwick") == 1) music_play_track(1, 127);
            break;
        case 1: awe32_load_soundfont("atmos1"); break;
        default: awe32_load_soundfont("atmos2"); break;
    }
}

bool slab_is(s32 sx, s32 sy, u8 kind, s32 owner) {
    // A position off the map simply does not match, so callers may ask about the neighbours of an
    // edge slab without testing the bounds themselves.
    if (!slab_is_on_map(sx, sy)) return false;
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    // The owner is in the low three bits of the slab's owner byte; the other bits must be masked
    // off before comparing.
    return slab->kind == kind && (slab->owner & 7) == owner;
}

// Empties the world for a new level. With keep_players, each player's number, kind and two of its
// flags are copied out before the records are zeroed and put back afterwards; every other player
// field is lost either way.
void world_reset(bool keep_players) {
    struct Kept {
        u8 number, kind, flags;
    } kept[PLAYERS_COUNT];
    for (u32 p = 0; p < PLAYERS_COUNT; ++p)
        kept[p] = {game.players[p].player_number, game.players[p].player_kind,
                   static_cast<u8>(game.players[p].player_flags & (PLF_IN_USE | PLF_LEFT_GAME))};
    pools_clear();
    lights_reset();
    mapwho_clear_first_things();
    game.game_seed = 0;
    game.field_14e938 = 0;
    game.operation_flags &= static_cast<u8>(~GOF_SCREEN_SWITCH);
    std::memset(game.columns, 0, sizeof game.columns);
    std::memset(game.players, 0, sizeof game.players);
    std::memset(game.dungeons, 0, sizeof game.dungeons);
    game.neutral_creature_list = 0;
    if (keep_players) {
        for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
            game.players[p].player_number = kept[p].number;
            game.players[p].player_kind = kept[p].kind;
            game.players[p].player_flags = kept[p].flags;
        }
    }
}

// The player a transferred creature arrives for: the creature was kept by the human
// player of a campaign level, the first human player in use, whichever player this
// machine shows. -1 when there is none.
s32 transfer_creature_receiver() {
    // The lowest slot number wins. A slot whose player has left is passed over even though it
    // still counts as in use.
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        const Player* player = player_get(p);
        if ((player->player_flags & PLF_IN_USE) && !(player->player_flags & PLF_LEFT_GAME) &&
            player->player_kind == 1)
            return static_cast<s32>(p);
    }
    return -1;
}

} // namespace

s32 level_music_track_for(s32 level) {
    // Cycles through tracks 3 to 6 for levels from 1 up: level 1 gives 0 % 4 + 3 = 3, level 4
    // gives 6, and level 5 starts again at 3.
    return (level - 1) % 4 + 3;
}

u16 player_hand_light(const Player* player) {
    // Reads the light index that player_light_create stored; 0 means that no light could be made.
    return get_u16(reinterpret_cast<const u8*>(player) + PLAYER_HAND_LIGHT);
}

void world_reset_for_level() {
    world_reset(false);
}

void world_reset_keep_players() {
    world_reset(true);
}

// Must follow the world reset, which would wipe the flags and the number set here. The flags are
// added to those already present.
void hero_player_set(s32 player_number) {
    Player* player = player_get(static_cast<u32>(player_number));
    player->player_flags = static_cast<u8>(player->player_flags | 0x01 | 0x40);
    player->player_number = static_cast<u8>(player_number);
    game.hero_player_number = static_cast<u8>(player_number);
}

void hero_heart_find() {
    const Player* hero = player_get(game.hero_player_number);
    Dungeon* dungeon = dungeon_get(hero->player_number);
    const Thing* heart = find_heart_of(hero->player_number);
    // Thing index 0 stands for no heart. Only the index is stored here; player_heart_find stores
    // the position as well.
    dungeon->heart_thing = heart ? heart->index : 0;
}

void player_heart_find(s32 player_number) {
    const Player* player = player_get(static_cast<u32>(player_number));
    Dungeon* dungeon = dungeon_get(player->player_number);
    const Thing* heart = find_heart_of(player->player_number);
    dungeon->heart_thing = heart ? heart->index : 0;
    // Without a heart the old position stays, and the cameras are then placed from that.
    if (heart) dungeon->heart_position = heart->position;
}

void level_start_init() {
    game.game_seed = 1;
    // The transferred creature is held in locals across the world reset and load_level, then
    // written back, so that level_start_after_load finds the values from before the load.
    const u8 transfer_kind = game.transfer_creature_kind;
    const u8 transfer_level = game.transfer_creature_level;
    swipe_graphics_free();
    game.field_1516ff = 255;
    game.GameTurn = 0;

    world_reset_for_level();
    graphics_heap_reset();
    graphics_heap_setup();
    hero_player_set(4);
    lights_set_dynamic_enabled(1);
    // Gives every dungeon its starting values before the level is loaded. Each hate row holds one
    // value for the dungeon itself and another for the rest: for dungeon 2, hate[2] is hate_of_own
    // and the other entries are hate_of_others.
    for (u32 d = 0; d < DUNGEONS_COUNT; ++d) {
        Dungeon* dungeon = dungeon_get(d);
        for (u32 e = 0; e < DUNGEONS_COUNT; ++e)
            dungeon->hate[e] = static_cast<u16>(e == d ? game.hate_of_own : game.hate_of_others);
        dungeon->worker_count = 0;
        dungeon->creature_count = 0;
        dungeon->creature_list = 0;
        dungeon->worker_list = 0;
        *bytes_of(dungeon, DUNGEON_BYTE_3743) = static_cast<u8>(d);
        put_u32(bytes_of(dungeon, DUNGEON_U32_5023), 0);
        put_u32(bytes_of(dungeon, DUNGEON_U32_5027), 0);
        put_u32(bytes_of(dungeon, DUNGEON_U32_4188), static_cast<u32>(game.dungeon_counter_start));
        std::memset(bytes_of(dungeon, DUNGEON_BYTES_5257), 0, 32);
    }

    // The navigation map and the heart search below work on what the level puts on the map and in
    // the object list, so both have to come after this call.
    load_level(game.level_number);
    nav_map_build();
    announce_queue_clear();
    // Seeded from the clock, so numbers drawn from this seed differ from run to run, unlike
    // game_seed, which the world reset sets to a fixed value.
    game.local_seed = static_cast<u32>(std::time(nullptr));

    lights_set_dynamic_enabled(1);
    hero_heart_find();
    game.transfer_creature_kind = transfer_kind;
    game.transfer_creature_level = transfer_level;
    game.option_flags |= GOPT_COMPUTER_PLAYERS;
    events_clear();
    battle_clear_all();

    const MapPosition origin{0, 0, 0};
    // A failure here is only reported: the level still starts, and ambient_sound_thing keeps the
    // value it had.
    Thing* ambient = thing_new_ambient_sound(&origin, 1, game.neutral_player_number);
    if (ambient) {
        game.ambient_sound_thing = ambient->index;
    } else {
        report_error(MODULE, __LINE__, "Could not create ambient sound object");
    }

    std::memset(game.chat_messages, 0, sizeof game.chat_messages);
    game.chat_message_count = 0;
    game.armageddon_start_turn = 0;
    game.armageddon_end_turn = 0;
    game.pay_day_counter = 0;
    announce_reset();
    game.local_settings[5] = 0;
    game.local_settings[6] = 0;
    std::memset(game.field_150336 + 4, 0, 4); // the u32 at 0x15033a
    std::memset(game.local_settings + 11, 0, 9 * 4);
    thing_view_counts_clear();
}

void player_light_create(s32 player_number) {
    Player* player = player_get(static_cast<u32>(player_number));
    put_u32(bytes_of(player, PLAYER_U32_1229), 0);
    const LightDesc desc = light_desc_make(2560, 48, 5, MapPosition{0, 0, 0}, true);
    const u16 light = light_create(&desc);
    // The index is stored even when it is 0, so a player without a light does not keep a stale
    // one. Only a real light may go on to light_set_uncached.
    put_u16(bytes_of(player, PLAYER_HAND_LIGHT), light);
    if (light != 0) light_set_uncached(light);
}

// Shows a player what it may see at the start: first the area reachable from its heart, if it has
// one, then each slab that meets one of the tests in the loop. The tests run in turn and the later
// ones are skipped once one succeeds.
void player_reveal_map(s32 player_number) {
    const Player* player = player_get(static_cast<u32>(player_number));
    const s32 own = player->player_number;
    const Dungeon* dungeon = dungeon_get(player->player_number);
    // A position has 256 units to a subtile, so the shift drops the fraction: 0x1A80 becomes
    // subtile 26.
    if (dungeon->heart_thing != 0)
        reveal_area_reachable_from(player_number, dungeon->heart_position.x >> 8,
                                   dungeon->heart_position.y >> 8);
    const s32 neutral = game.neutral_player_number;
    for (s32 sy = 0; sy < MAP_SLABS; ++sy) {
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const SlabMapEntry* slab = slab_map_entry(sx, sy);
            // A slab is three subtiles wide, and its middle subtile carries the flags tested
            // below: slab 5 covers subtiles 15 to 17, with its centre at 16.
            const MapElement* centre = map_element_at(3 * sx + 1, 3 * sy + 1);
            bool reveal = (slab->owner & 7) == own || slab->kind == 0;
            // The room is looked up only when the centre is flagged as a room and the slab has a
            // room index other than 0. Of other owners' rooms, this test reveals neutral entrances
            // only.
            if (!reveal && (centre->flags & MAPFL_ROOM) && slab->room != 0) {
                const Room* room = room_get(slab->room);
                reveal = room->kind == RoK_ENTRANCE && room->owner == neutral;
            }
            if (!reveal && (centre->flags & MAPFL_GOLD)) reveal = true;
            // A slab is also shown when one of its four side neighbours is a neutral slab of kind
            // 14. Edge slabs need no special case, since slab_is answers false off the map.
            for (int k = 0; k < 4 && !reveal; ++k)
                reveal = slab_is(sx + map_sides[k][0], sy + map_sides[k][1], 14, neutral);
            if (reveal) reveal_slab_to_player(player_number, sx, sy);
        }
    }
}

// Prepares one player for play. The view window, panel, menus and music belong to this machine and
// are touched only for the local player; the rest is done for whichever player is given. A nonzero
// no_reveal leaves the map as it is, without the starting reveal.
void player_setup(s32 player_number, u8 no_reveal) {
    Player* player = player_get(static_cast<u32>(player_number));
    const bool local = player_number == my_player_number;
    player->saved_view[0] = 10;
    player->saved_view[1] = 12;
    player->saved_view[2] = 256;
    player->dungeon_number_copy = player->player_number;
    player->view_x = 0;
    player->view_y = 0;
    player->view_width = screen_width;
    player->view_height = screen_height;
    if (local) view_window_set(0, 0, screen_width, screen_height);
    player->main_palette = 1; // the game palette
    player->saved_work_state = 1;
    player->work_state = 1;
    player->setup_state = 2;

    if (local) {
        game.operation_flags |= 0x40;
        set_side_panel_shown(1);
        gui_reset_all();
        gui_open_menu_id(1);
        gui_open_menu_id(2);
    }
    const bool dungeon_player = player->player_kind == 1;
    // Mode 2 sets up any player, mode 5 only one of kind 1. Other cases are reported and get no
    // light, heart search or reveal, yet the steps after this block still run for them.
    if (game.game_mode == 2 || (game.game_mode == 5 && dungeon_player)) {
        player_light_create(player_number);
        player_heart_find(player_number);
        init_player_view_mode(player, 1);
        if (!no_reveal) player_reveal_map(player_number);
    } else if (game.game_mode == 5) {
        report_error(MODULE, __LINE__, "Non Vorlak in Vorlak game");
    } else {
        report_error(MODULE, __LINE__, "How do I set up this player?");
    }

    // Comes after player_heart_find above, because the cameras copy the heart position it stores.
    player_cameras_setup(player);
    minimap_update_area(0, 0, 256, 256);
    *bytes_of(player, PLAYER_BYTE_1123) = 0;
    if (local) player_music_start(player);
    player->field_16 = 0;
    // One bit for each player, starting with only the player's own, so it is allied with itself
    // alone: player 3 gets 1 << 3 = 8. The mask keeps the bit within the byte.
    player->alliances = static_cast<u8>(1u << (player->player_number & 7));
}

void anim_texture_pointers_init() {
    for (u32 k = 0; k < 48; ++k) {
        // Entries 544 to 591 are the animated textures, each pointing at first to the block of its
        // frame 0. A block number outside the table gives a null pointer instead of a read past
        // the end.
        const u16 block = game.texture_anim_frames[k][0];
        texture_block_pointers[544 + k] = block < kTextureBlocks ? texture_block_pointers[block] : nullptr;
    }
}

void trap_arm_all() {
    s32 n = game.thing_class_lists[TngList_Traps].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* trap = thing_get(static_cast<u32>(n));
        // Traps that already have shots keep them. The model is checked because it indexes both
        // the stats and the trap kind table.
        if (trap->trap_shots == 0 && trap->model < TRAP_KINDS_COUNT) {
            trap->trap_shots = static_cast<s8>(game.workshop_item_stats[trap->model].shots);
            set_two_bit_draw_mode(trap, trap_kind_info[trap->model].armed_draw_mode);
        }
        n = trap->next_of_class;
    }
}

// A creature with an owner that stands in a prison, torture room or guard post is sent to work
// that room. If it is neutral, elsewhere, or creature_send_to_room returns 0, it gets the ordinary
// start state.
void creature_init_state_by_room(Thing* creature) {
    if (creature->owner != game.neutral_player_number) {
        Room* room = get_room_thing_is_in(creature);
        if (room && (room->kind == RoK_PRISON || room->kind == RoK_TORTURE || room->kind == RoK_GUARDPOST) &&
            creature_send_to_room(creature, room) != 0)
            return;
    }
    creature_set_start_state(creature);
}

void creature_first_states_by_room() {
    s32 n = game.thing_class_lists[TngList_Creatures].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* creature = thing_get(static_cast<u32>(n));
        // The link is read before the state is set, so the walk does not depend on what that call
        // does to the creature's place in the list.
        const s32 next = creature->next_of_class;
        creature_init_state_by_room(creature);
        n = next;
    }
}

void player_wander_points_init_all() {
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        Player* player = player_get(p);
        if (!(player->player_flags & PLF_IN_USE)) continue;
        // Modes 2 and 5 fill two sets of points, explored ones (last argument 1) and unexplored
        // ones (0). Mode 3 needs none, and other modes are reported unless the player has left.
        switch (game.game_mode) {
            case 2:
            case 5:
                init_wander_points(&player->wander_explored, static_cast<s32>(p), 1);
                init_wander_points(&player->wander_unexplored, static_cast<s32>(p), 0);
                break;
            case 3: break;
            default:
                if (!(player->player_flags & PLF_LEFT_GAME))
                    report_error(MODULE, __LINE__, "Invalid GameMode");
                break;
        }
    }
}

// Gives a computer player to each slot that is not in use but owns a heart on the map. It
// therefore needs the level's objects to be loaded and the real players to be marked as in use.
void computer_opponents_setup() {
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        if (player_get(p)->player_flags & PLF_IN_USE) continue;
        if (find_heart_of(static_cast<s32>(p)) == nullptr) continue;
        script_set_computer_player(static_cast<s32>(p), 0);
    }
}

// The second phase of the level start, run once the map is loaded. The order matters: defaults
// first, then data tables, their corrections and the script, and only then the values worked out
// from them.
void level_start_after_load() {
    if (game.packet_save_requested) packetfile_open_save();
    dungeons_count_area();
    anim_texture_pointers_init();
    for (u32 d = 0; d < DUNGEONS_COUNT; ++d) {
        u8* values = bytes_of(dungeon_get(d), DUNGEON_KIND_VALUES_2639);
        // Every dungeon starts with 10 for each creature kind. This and the clearing of the
        // creature pool come before the script, so whatever the script sets there is not
        // overwritten.
        for (int k = 0; k < CREATURE_KINDS_COUNT; ++k) put_u32(values + 4 * k, 10);
    }
    std::memset(game.creature_pool, 0, sizeof game.creature_pool);
    computer_players_init();
    load_data_tables();
    // Has to follow load_data_tables, which would otherwise replace the corrected values.
    creature_stats_fix();
    load_level_script(game.level_number);

    for (u32 d = 0; d < DUNGEONS_COUNT; ++d) {
        Dungeon* dungeon = dungeon_get(d);
        dungeon->research_current = research_find_next_item(dungeon);
    }
    const s32 receiver = transfer_creature_receiver();
    if (game.transfer_creature_kind != 0 && receiver >= 0) {
        const Dungeon* dungeon = dungeon_get(player_get(static_cast<u32>(receiver))->player_number);
        // The creature appears at the receiver's heart and takes the level it was carried over
        // with, at full health.
        Thing* creature = thing_new_creature(&dungeon->heart_position, game.transfer_creature_kind, 5);
        if (creature) creature_set_level_full_health(creature, game.transfer_creature_level);
    }
    // Cleared even when nobody could receive the creature, so it cannot turn up again at a later
    // start.
    game.transfer_creature_kind = 0;
    game.transfer_creature_level = 0;
    // A level whose script set no generation speed takes the data file's.
    if (game.generate_speed == 0) game.generate_speed = u16(game.generation_interval_default);
    compute_dungeon_attraction_scores();
    // Follows the default for generate_speed above, so the intervals are not worked out while the
    // speed is still 0.
    compute_generation_intervals();
    trap_arm_all();
    creature_first_states_by_room();
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        const Player* player = player_get(p);
        if ((player->player_flags & PLF_IN_USE) && player->player_kind == 1 && (player->player_flags & 0x40))
            player_reveal_map(static_cast<s32>(p));
    }
}

void dig_marks_rebuild(s32 player_number) {
    // The marks of the whole map are cleared first, so afterwards only this player's digging tasks
    // are marked.
    for (MapElement& e : game.map_elements) e.flags &= static_cast<u8>(~(MAPFL_TAG_A | MAPFL_TAG_B));
    const Dungeon* dungeon = dungeon_get(player_get(static_cast<u32>(player_number))->player_number);
    // The stored count is capped at the size of the array, so the loop cannot run past the end of
    // dig_stack.
    const u32 count = dungeon->dig_stack_count < DIG_STACK_SIZE ? dungeon->dig_stack_count : DIG_STACK_SIZE;
    for (u32 i = 0; i < count; ++i) {
        const DigStackEntry entry = dungeon->dig_stack[i];
        u8 mark = 0;
        // Kind 2 gives one tag, kinds 1 and 3 the other; entries of other kinds leave no mark.
        if (entry.kind == 2) mark = MAPFL_TAG_B;
        if (entry.kind == 1 || entry.kind == 3) mark = MAPFL_TAG_A;
        if (mark == 0) continue;
        // The subtile number holds x in its low byte and y in the high one: 0x1E0A is x 10, y 30.
        const s32 x = entry.subtile & 0xFF, y = entry.subtile >> 8;
        for (s32 dy = -1; dy <= 1; ++dy)
            for (s32 dx = -1; dx <= 1; ++dx) {
                // The mark covers the entry's subtile and its eight neighbours, leaving out those
                // off the map. It is added with OR, so where blocks of different kinds overlap a
                // subtile carries both tags.
                const s32 sx = x + dx, sy = y + dy;
                if (sx < 0 || sy < 0 || sx >= MAP_SUBTILES || sy >= MAP_SUBTILES) continue;
                map_element_at(sx, sy)->flags |= mark;
            }
    }
}
