#include "game/core/save.h"

#include "game/computer/compturn.h"
#include "game/core/file.h"
#include "game/core/level.h"
#include "game/core/packet.h"
#include "game/core/pom.h"
#include "game/core/setup.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/fabric/light_map.h"
#include "game/interface/frontend.h"
#include "game/interface/newgui.h"
#include "game/interface/panmap.h"
#include "game/interface/sound.h"
#include "game/navigation/routes.h"
#include "game/render/camera.h"
#include "game/render/draw.h"
#include "game/render/eyelens.h"
#include "game/render/things.h"
#include "library/dos/files.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* MODULE = "save";
constexpr u32 HEAD_SIZE = 10;
constexpr u32 PATH_SIZE = 220;
constexpr u32 ANIMATION_POSITION_LIMIT = 256 * 256; // frame x 256, the frame a byte

// The packet-file state of the record: this machine's own, kept across a load as it is
// across a resynchronisation (a file handle of the machine that saved means nothing here).
constexpr size_t PACKET_STATE_BEGIN = offsetof(Game, packet_save_requested);
constexpr size_t PACKET_STATE_SIZE = offsetof(Game, replay_over_network) + 1 - PACKET_STATE_BEGIN;
static_assert(PACKET_STATE_SIZE == 200);

u32 read_u32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
u16 read_u16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void save_file_name(const char* file, char* out, u32 size) {
    std::snprintf(out, size, "%s\\SAVE\\%s", program_directory, file);
}

void save_directory_ensure() {
    char name[PATH_SIZE];
    std::snprintf(name, sizeof name, "%s\\SAVE", program_directory);
    if (ZtDirectoryExists(name) != 1) ZtDirectoryCreate(name);
}

// Writes the length bytes as the file name: into a file beside it first, whose data is
// flushed to the disc before it is renamed over the old file in one step, so that a
// failed write or a crash at any point leaves either the old file or the new one whole.
s32 write_file_whole(const char* name, const void* data, s32 length) {
    char temp[PATH_SIZE + 8];
    std::snprintf(temp, sizeof temp, "%s.TMP", name);
    const s32 handle = ZtFileOpen(temp, kZtFileNew);
    if (handle < 0) return 0;
    bool done = ZtFileWrite(handle, data, static_cast<u32>(length)) == length && platform::file_flush(handle);
    done = ZtFileClose(handle) == 1 && done;
    // The library's rename keeps DOS's refusal of an existing name; the host's replaces.
    std::string from, to;
    done = done && platform::dos_to_host(temp, &from) && platform::dos_to_host(name, &to) &&
           std::rename(from.c_str(), to.c_str()) == 0;
    if (!done) ZtFileDelete(temp);
    return done ? 1 : 0;
}

// Reads the whole file (exactly capacity bytes at most) into buffer; the length read, or
// -1. A file longer than the buffer reads as -1.
s32 read_file_whole(const char* name, u8* buffer, u32 capacity) {
    const s32 handle = ZtFileOpen(name, kZtFileRead);
    if (handle < 0) return -1;
    const s32 length = ZtFileSeek(handle, 0, kZtSeekEnd);
    s32 result = -1;
    if (length >= 0 && static_cast<u32>(length) <= capacity && ZtFileSeek(handle, 0, kZtSeekStart) == 0)
        result = ZtFileRead(handle, buffer, length);
    ZtFileClose(handle);
    return result == length ? result : -1;
}

void stamp_record_head(u8 byte9) {
    game.save_level = game.level_number;
    game.save_version_1 = GAME_RECORD_VERSION_1;
    game.save_version_2 = GAME_RECORD_VERSION_2;
    game.save_header_zero = byte9;
}

// The saved game's level could not be taken over as it stands: its level starts afresh
// as a one-player game of player 0.
void restart_level_of_other_version(u8 level) {
    game.prepared_lens = 0;
    my_player_number = 0;
    game.game_mode = 2;
    game.players[0].player_kind = 1;
    game.game_flags = static_cast<u8>(game.game_flags & ~GNF_NETWORK);
    game.level_number = level;
    game.continue_level = level;
    netsync_level_start();
}

} // namespace

// ---- The catalogue ----------------------------------------------------------------------

s32 save_catalogue_set(u32 slot, const char* name) {
    if (slot >= SAVE_SLOTS_COUNT) return 0;
    SaveSlot* entry = save_catalogue_slot(save_catalogue(), slot);
    entry->used = 1;
    entry->reserved = 0;
    std::memset(entry->name, 0, sizeof entry->name);
    if (name) std::strncpy(entry->name, name, sizeof entry->name - 1);
    return 1;
}

void save_catalogue_load(u8* catalogue) {
    char name[PATH_SIZE];
    save_file_name("SAVE.CAT", name, sizeof name);
    u8 bytes[SAVE_CATALOGUE_SIZE];
    if (read_file_whole(name, bytes, sizeof bytes) != static_cast<s32>(SAVE_CATALOGUE_SIZE))
        std::memset(bytes, 0, sizeof bytes);
    for (u32 slot = 0; slot < SAVE_SLOTS_COUNT; ++slot) {
        SaveSlot* entry = save_catalogue_slot(bytes, slot);
        entry->name[SAVE_SLOT_NAME_SIZE - 1] = '\0';
        if (entry->used > 1) entry->used = 1;
    }
    std::memcpy(catalogue, bytes, sizeof bytes);
}

s32 save_catalogue_save(const u8* catalogue) {
    save_directory_ensure();
    char name[PATH_SIZE];
    save_file_name("SAVE.CAT", name, sizeof name);
    return write_file_whole(name, catalogue, SAVE_CATALOGUE_SIZE);
}

// ---- The saved game ---------------------------------------------------------------------

void savegame_file_name(s32 slot, char* out, u32 size) {
    char file[16];
    std::snprintf(file, sizeof file, "GAME%04d.SAV", static_cast<int>(slot));
    save_file_name(file, out, size);
}

s32 saved_game_check(const u8* image, u32 length, bool* other_version, const char** reason) {
    *other_version = false;
    *reason = "";
    if (length < HEAD_SIZE) {
        *reason = "shorter than its head";
        return 0;
    }
    if (length != SAVED_GAME_SIZE || read_u32(image + 1) != GAME_RECORD_VERSION_1 ||
        read_u32(image + 5) != GAME_RECORD_VERSION_2) {
        if (image[0] == 0) {
            *reason = "of another version and names no level";
            return 0;
        }
        *other_version = true;
        *reason = "of another version";
        return 0;
    }
    // The pool counters that the record pools index with.
    if (read_u16(image + offsetof(Game, things_in_use)) > THINGS_USABLE) {
        *reason = "its thing count is out of range";
        return 0;
    }
    if (read_u16(image + offsetof(Game, columns_in_use)) > COLUMNS_COUNT) {
        *reason = "its column count is out of range";
        return 0;
    }
    for (u32 i = 0; i < THINGS_USABLE; ++i) {
        const u16 number = read_u16(image + offsetof(Game, thing_free_list) + 2 * i);
        if (number == 0 || number >= THINGS_COUNT) {
            *reason = "its free thing list is broken";
            return 0;
        }
    }
    // An animation never runs past the last of 255 frames (the frame is a byte).
    for (u32 i = 1; i < THINGS_COUNT; ++i) {
        const u8* thing = image + offsetof(Game, things) + i * sizeof(Thing);
        if (!(thing[offsetof(Thing, in_use_flags)] & TF_IN_USE)) continue;
        if (read_u32(thing + offsetof(Thing, animation_position)) >= ANIMATION_POSITION_LIMIT) {
            *reason = "a thing's animation position is out of range";
            return 0;
        }
    }
    return 1;
}

s32 savegame_save(s32 slot) {
    if (slot < 0 || slot >= static_cast<s32>(SAVE_SLOTS_COUNT)) {
        report_error(MODULE, __LINE__, "No save slot %d", static_cast<int>(slot));
        return 0;
    }
    // The game first, then the catalogue that names it: no entry names a game not there.
    save_directory_ensure();
    stamp_record_head(0);
    char name[PATH_SIZE];
    savegame_file_name(slot, name, sizeof name);
    if (!write_file_whole(name, &game, static_cast<s32>(sizeof game))) {
        report_error(MODULE, __LINE__, "Cannot write saved game %s", name);
        return 0;
    }
    if (!save_catalogue_save(save_catalogue())) {
        report_error(MODULE, __LINE__, "Cannot write the save catalogue");
        return 0;
    }
    announce_play(ANNOUNCE_GAME_SAVED, 0, 1);
    return 1;
}

s32 savegame_load(s32 slot) {
    if (slot < 0 || slot >= static_cast<s32>(SAVE_SLOTS_COUNT)) {
        report_error(MODULE, __LINE__, "No save slot %d", static_cast<int>(slot));
        return 0;
    }
    char name[PATH_SIZE];
    savegame_file_name(slot, name, sizeof name);
    // The image is read into a buffer of its own and replaces the record only when whole
    // and sound. One byte more than a record lets a longer file show its length.
    std::unique_ptr<u8[]> image(new (std::nothrow) u8[SAVED_GAME_SIZE + 1]);
    if (!image) {
        report_error(MODULE, __LINE__, "No memory to load %s", name);
        return 0;
    }
    s32 length = read_file_whole(name, image.get(), SAVED_GAME_SIZE);
    if (length < 0) {
        // Longer than a record, or not readable: a readable head still names its level.
        const s32 handle = ZtFileOpen(name, kZtFileRead);
        length = -1;
        if (handle >= 0) {
            if (ZtFileRead(handle, image.get(), HEAD_SIZE) == static_cast<s32>(HEAD_SIZE))
                length = SAVED_GAME_SIZE + 1;
            ZtFileClose(handle);
        }
    }
    if (length < 0) {
        report_error(MODULE, __LINE__, "Cannot read saved game %s", name);
        return 0;
    }
    bool other_version = false;
    const char* reason = "";
    if (!saved_game_check(image.get(), static_cast<u32>(length), &other_version, &reason)) {
        if (other_version) {
            report_error(MODULE, __LINE__, "Saved game %s is %s: level %d starts afresh", name, reason,
                         static_cast<int>(image[0]));
            eyelens_free_buffers();
            restart_level_of_other_version(image[0]);
            return 1;
        }
        report_error(MODULE, __LINE__, "Saved game %s refused: %s", name, reason);
        return 0;
    }

    eyelens_free_buffers();
    u8 packet_state[PACKET_STATE_SIZE];
    std::memcpy(packet_state, reinterpret_cast<const u8*>(&game) + PACKET_STATE_BEGIN, sizeof packet_state);
    std::memcpy(&game, image.get(), sizeof game);
    std::memcpy(reinterpret_cast<u8*>(&game) + PACKET_STATE_BEGIN, packet_state, sizeof packet_state);
    image.reset();

    init_pointer_tables();
    game_record_reinit();
    announce_play(ANNOUNCE_GAME_LOADED, 0, 1);
    minimap_update_area(0, 0, MAP_SUBTILES, MAP_SUBTILES);
    game.full_moon = static_cast<u8>(moon_is_full(moon_phase()));

    Player* local = player_get(my_player_number);
    game.prepared_lens = 0;
    local->view_flags = static_cast<u8>(local->view_flags & ~0x0C);
    local->hurt_flash = 0;
    local->second_tint = 0;
    player_set_palette(local, PLAYER_PALETTE_MAIN);
    eyelens_reinit(game.current_lens);
    if (local->victory_state != VICTORY_PLAYING) {
        store_level_statistics();
        // The pending score is this machine's, held by the front end: the dungeon's bytes
        // 5023 and 5027 are its dead-creature ring's count and next index.
        frontend_set_pending_score(0);
    }
    return 1;
}

void game_record_reinit() {
    game.prepared_lens = 0;
    init_pointer_tables();
    // The mesh is rebuilt from the bytes as they were saved: the map did not change, so
    // the walkers' routes are not marked for a new plan (the game runs on as it was saved).
    const u8 map_changed = game.nav_map_changed;
    nav_map_build();
    game.nav_map_changed = map_changed;
    lights_local_rebuild();
    parchment_picture_loaded = 0;
    thing_view_counts_clear();
    for (Player& p : game.players)
        if (p.player_flags & PLF_IN_USE) view_kind_switch(&p, p.view_kind);
    // The room update walks the whole room table each turn from its first room; it keeps
    // no range of its own to reset.
    load_texture_set(game.texture_set);
    anim_texture_pointers_init();
    gui_reset_all();
    restore_side_panel();
    dig_marks_rebuild(my_player_number);
    computer_players_restore();
    game_sound_reset();
}

// ---- The continue file ------------------------------------------------------------------

s32 continue_game_save(s32 level, u8 flag) {
    if (!flag) report_error(MODULE, __LINE__, "Why are we here when it's not a new level");
    save_directory_ensure();
    stamp_record_head(flag ? static_cast<u8>(level) : 0);
    char name[PATH_SIZE];
    save_file_name("CONTINUE.SAV", name, sizeof name);
    return write_file_whole(name, &game, static_cast<s32>(sizeof game));
}

s32 continue_game_file_ok() {
    char name[PATH_SIZE];
    save_file_name("CONTINUE.SAV", name, sizeof name);
    return ZtFileLength(name) == static_cast<s32>(SAVED_GAME_SIZE) ? 1 : 0;
}

s32 continue_game_read_head(u8* head) {
    if (!continue_game_file_ok()) return 0;
    char name[PATH_SIZE];
    save_file_name("CONTINUE.SAV", name, sizeof name);
    const s32 handle = ZtFileOpen(name, kZtFileRead);
    if (handle < 0) return 0;
    const s32 got = ZtFileRead(handle, head, HEAD_SIZE);
    ZtFileClose(handle);
    return got == static_cast<s32>(HEAD_SIZE) ? 1 : 0;
}
