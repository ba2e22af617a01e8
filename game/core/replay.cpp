/*
 * Records a game turn by turn into a packet file and plays it back by copying the recorded packets
 * into game.packets. A recording calls packetfile_open_save once and packetfile_write_turn each
 * turn; a playback calls packetfile_level_start, which opens and checks the file through
 * packetfile_open_load, and then packetfile_read_turn each turn. Both use the same handle and open
 * flag in the game record, so one packet file is open at a time. Playback also keeps
 * packet_file_position, which must agree with the real place in the file for records to be read in
 * sequence.
 */
#include "game/core/replay.h"

#include "game/core/level.h"
#include "game/core/packet.h"
#include "game/core/scrsupp.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/tools.h"
#include "library/dos/files.h"
#include "platform/files.h" // exception: the library's files have no flush, and each turn must reach the disk

#include <cstring>

namespace {

constexpr const char* MODULE = "packet";

// The record's file name as a terminated text (the record may come from a saved game or
// another machine).
void packet_file_name_copy(char* out, u32 size) {
    // The field may fill all its bytes without a terminator, so the copy is bounded by both sizes.
    // A size of 0 would wrap around in size - 1; callers pass a buffer one byte longer than the
    // field, which holds any name whole.
    const u32 n = size - 1 < sizeof game.packet_file_name ? size - 1 : sizeof game.packet_file_name;
    std::memcpy(out, game.packet_file_name, n);
    out[n] = '\0';
}

// Meaningful after packetfile_open_load has stored an accepted head in the game record.
PacketFileHeader header_of_record() {
    PacketFileHeader h;
    std::memcpy(&h, game.packet_file_header, sizeof h);
    return h;
}

// Computed in 64 bits, since a large n would overflow 32. Record 2 lies at 15 + 72 x 2 = 159.
u64 record_place(u32 n) {
    return PACKET_FILE_HEADER_SIZE + static_cast<u64>(PACKET_FILE_TURN_SIZE) * n;
}

// Reads record n at its place (reporting a wrong position at the given line); false when
// the record cannot be read whole.
bool read_record(u32 n, s32 wrong_position_line, PacketFileTurn* out) {
    const u64 place = record_place(n);
    // Records read in sequence need no seek. After a jump or a skipped record the mismatch is
    // reported and the file is moved to the right place, as long as that place fits the signed
    // 32-bit seek offset.
    if (game.packet_file_position != place) {
        report_error(MODULE, wrong_position_line, "Packet Saving Seek Offset is wrong");
        if (place > 0x7FFFFFFFu ||
            ZtFileSeek(game.packet_file_handle, static_cast<s32>(place), kZtSeekStart) < 0)
            return false;
        game.packet_file_position = static_cast<u32>(place);
    }
    const s32 got = ZtFileRead(game.packet_file_handle, out, static_cast<s32>(sizeof *out));
    if (got != static_cast<s32>(sizeof *out)) {
        report_error(MODULE, __LINE__, "Packet file record %u cannot be read", static_cast<unsigned>(n));
        // A short read may have moved the file, so it is put back to where packet_file_position
        // says it is; the two then still agree for the next call.
        ZtFileSeek(game.packet_file_handle, static_cast<s32>(game.packet_file_position), kZtSeekStart);
        return false;
    }
    game.packet_file_position += PACKET_FILE_TURN_SIZE;
    return true;
}

// Other packet fields, the checksum among them, do not count as an action.
bool record_has_actions(const PacketFileTurn& r) {
    for (const Packet& p : r.packets)
        if (p.action != 0 || p.control_flags != 0) return true;
    return false;
}

} // namespace

u32 packet_file_turns_for_length(s64 length) {
    if (length < static_cast<s64>(PACKET_FILE_HEADER_SIZE)) return 0;
    // A last record that is cut short is dropped: 160 bytes give 145 / 72 = 2 turns.
    const s64 turns = (length - PACKET_FILE_HEADER_SIZE) / PACKET_FILE_TURN_SIZE;
    return turns > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(turns);
}

s32 packet_file_header_check(const u8* bytes, const char** reason) {
    PacketFileHeader h;
    // Copied rather than cast, so the bytes may lie at any alignment.
    std::memcpy(&h, bytes, sizeof h);
    *reason = "";
    if (h.reserved_a != 0) {
        *reason = "its first word is not 0";
        return 0;
    }
    if (h.level_number == 0 || h.level_number > 255) {
        *reason = "its level number is out of range";
        return 0;
    }
    // One bit for each player that exists; a bit above them would name a player with no entry.
    const u8 players = static_cast<u8>((1u << PLAYERS_COUNT) - 1);
    if (h.slot_mask == 0 || (h.slot_mask & ~players) != 0) {
        *reason = "its players are out of range";
        return 0;
    }
    // packetfile_level_start hands players to the computer by the computer mask alone, so a bit
    // outside the slot mask would give the computer a player that is not in use.
    if ((h.computer_mask & ~h.slot_mask) != 0) {
        *reason = "its computer players are not among its players";
        return 0;
    }
    if (h.checksum_flag > 1) {
        *reason = "its checksum flag is neither 0 nor 1";
        return 0;
    }
    return 1;
}

void packet_file_close() {
    // The flag decides, not the handle: 0 passes as a valid handle when a file is opened. Calling
    // this with nothing open is harmless.
    if (game.packet_file_open) ZtFileClose(game.packet_file_handle);
    game.packet_file_open = 0;
    game.packet_file_handle = 0;
}

// ---- Recording --------------------------------------------------------------------------

s32 packetfile_open_save() {
    if (game.replay_active) {
        report_error(MODULE, __LINE__, "Cannot record a game that is played from a packet file");
        return 0;
    }
    // Also clears the open flag, so if the new file cannot be opened, packetfile_write_turn does
    // nothing.
    packet_file_close();
    // Zeroed so that reserved_a is 0, which packet_file_header_check demands.
    PacketFileHeader h{};
    h.level_number = game.level_number;
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        const Player* player = player_get(p);
        if (!(player->player_flags & PLF_IN_USE)) continue;
        h.slot_mask = static_cast<u8>(h.slot_mask | (1u << p));
        // A player who left the game keeps its slot bit as well, so the computer mask stays within
        // the slot mask.
        if (player->player_flags & PLF_LEFT_GAME)
            h.computer_mask = static_cast<u8>(h.computer_mask | (1u << p));
    }
    h.checksum_flag = game.packet_checksum_active ? 1 : 0;
    // The playback parses the level script with the same RANDOM draws.
    h.script_seed = game.script_random_seed;

    char name[sizeof game.packet_file_name + 1];
    packet_file_name_copy(name, sizeof name);
    if (name[0] != '\0' && ZtFileExists(name) == 1) ZtFileDelete(name);
    const s32 handle = name[0] != '\0' ? ZtFileOpen(name, kZtFileNew) : -1;
    if (handle < 0) {
        report_error(MODULE, 3864, "Cannot open vorlak packet file for save");
        return 0;
    }
    game.packet_file_open = 1;
    game.packet_file_handle = handle;
    if (ZtFileWrite(handle, &h, sizeof h) != static_cast<s32>(sizeof h)) {
        report_error(MODULE, __LINE__, "Cannot write the packet file head");
        packet_file_close();
        return 0;
    }
    platform::file_flush(handle);
    return 1;
}

void packetfile_write_turn() {
    if (!game.packet_file_open) return;
    PacketFileTurn r;
    std::memcpy(r.packets, game.packets, sizeof r.packets);
    // The value describes the world at the moment of this call. packetfile_read_turn computes its
    // own as it loads the record, so both calls have to stand at matching points of the turn, or
    // every record would seem out of sync.
    r.check_value = game.packet_checksum_active ? static_cast<u32>(packet_file_checksum()) : 0;
    // Seeks to the end each time, so the append does not depend on where the file was left.
    if (ZtFileSeek(game.packet_file_handle, 0, kZtSeekEnd) < 0 ||
        ZtFileWrite(game.packet_file_handle, &r, sizeof r) != static_cast<s32>(sizeof r)) {
        report_error(MODULE, __LINE__, "Cannot write turn %u to the packet file",
                     static_cast<unsigned>(game.GameTurn));
        // The file stays open after a failure, and the next turn tries to write again.
        return;
    }
    platform::file_flush(game.packet_file_handle);
}

// ---- Playback ---------------------------------------------------------------------------

s32 packetfile_open_load(const char* file_name) {
    char name[sizeof game.packet_file_name + 1];
    std::memset(name, 0, sizeof name);
    // Copies at most one byte less than the field into zeroed memory, so the stored name is
    // terminated. A null name becomes an empty one, which is refused below without touching the
    // disk.
    if (file_name) std::strncpy(name, file_name, sizeof game.packet_file_name - 1);
    // The name is stored and an open file closed before the new one is tried, so both changes
    // remain if it is refused.
    std::memcpy(game.packet_file_name, name, sizeof game.packet_file_name);
    packet_file_close();
    // Read only: a playback never writes, and a missing file is not created.
    const s32 handle = name[0] != '\0' ? ZtFileOpen(name, kZtFileRead) : -1;
    if (handle < 0) {
        report_error(MODULE, 3925, "Cannot open vorlak packet file for load");
        return 0;
    }
    u8 head[PACKET_FILE_HEADER_SIZE];
    const s32 length = ZtFileSeek(handle, 0, kZtSeekEnd);
    // This reason also stands when a seek or the read fails; packet_file_header_check replaces it
    // once the head has been read.
    const char* reason = "it is shorter than its head";
    bool ok = length >= static_cast<s32>(sizeof head) && ZtFileSeek(handle, 0, kZtSeekStart) == 0 &&
              ZtFileRead(handle, head, sizeof head) == static_cast<s32>(sizeof head);
    if (ok) ok = packet_file_header_check(head, &reason) == 1;
    if (!ok) {
        report_error(MODULE, __LINE__, "Packet file %s refused: %s", name, reason);
        ZtFileClose(handle);
        return 0;
    }
    game.packet_file_handle = handle;
    std::memcpy(game.packet_file_header, head, sizeof head);
    // The file now stands just behind the head, at the place of record 0, so the first read needs
    // no seek.
    game.packet_file_position = PACKET_FILE_HEADER_SIZE;
    game.packet_file_turns = packet_file_turns_for_length(length);
    // Such a file holds 0 for every check value, and comparing against those would report a
    // playback out of sync turn after turn.
    if (game.packet_checksum_active && header_of_record().checksum_flag == 0) {
        report_error(MODULE, 3940, "PacketSave checksum not available, disabling");
        game.packet_checksum_active = 0;
    }
    // A first entry of 0xFFFFFFFF is replaced by a range over the whole recording: 100 turns give
    // 0 and 101.
    if (game.thing_log_turns[0] == 0xFFFFFFFFu) {
        game.thing_log_turns[0] = 0;
        game.thing_log_turns[1] = game.packet_file_turns + 1;
    }
    game.packet_file_open = 1;
    return 1;
}

s32 packetfile_level_start() {
    packets_clear();
    char name[sizeof game.packet_file_name + 1];
    // packetfile_open_load rewrites packet_file_name, so it is given a copy and not the field
    // itself.
    packet_file_name_copy(name, sizeof name);
    if (!packetfile_open_load(name)) return 0;
    const PacketFileHeader h = header_of_record();
    game.level_number = static_cast<u8>(h.level_number);
    game.packet_file_turn = 0;
    game.game_mode = 2;
    game.script_random_seed = h.script_seed;
    const u32 wanted = game.replay_local_player;
    // The range test comes first because a shift by 32 or more is undefined. A wanted player who
    // is absent or was run by the computer falls back to player 0.
    const bool wanted_is_human =
        wanted < PLAYERS_COUNT && (h.slot_mask & (1u << wanted)) && !(h.computer_mask & (1u << wanted));
    my_player_number = static_cast<u8>(wanted_is_human ? wanted : 0);
    level_start_init();
    // A game of one human player was started by the one-player level start, which gives
    // that player its return view from the settings; the playback gives it the same.
    const u8 humans_mask = static_cast<u8>(h.slot_mask & ~h.computer_mask);
    // Clearing the lowest set bit leaves 0 when there was just one: 4 & 3 is 0, while 6 & 5 is 4.
    const bool one_human = humans_mask != 0 && (humans_mask & (humans_mask - 1)) == 0;
    u32 human_players = 0;
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        Player* player = player_get(p);
        const u8 bit = static_cast<u8>(1u << p);
        // The record decides who plays: a player in use after level_start_init but missing from
        // the slot mask is taken out again.
        if (!(h.slot_mask & bit)) {
            player->player_flags = static_cast<u8>(player->player_flags & ~PLF_IN_USE);
            continue;
        }
        player->player_flags = static_cast<u8>(player->player_flags | PLF_IN_USE);
        player->player_number = static_cast<u8>(p);
        // Stays in use but gets no packet slot and no player_setup here; the loop after this one
        // deals with it.
        if (h.computer_mask & bit) {
            player->player_flags = static_cast<u8>(player->player_flags | PLF_LEFT_GAME);
            continue;
        }
        player->player_flags = static_cast<u8>(player->player_flags & ~PLF_LEFT_GAME);
        ++human_players;
        // The recorded packets of slot p are player p's.
        player->packet_slot = static_cast<u8>(p);
        player->player_kind = 1;
        if (one_human)
            player->dungeon_camera_kind = game_settings.player_mode_option ? 5 : 2;
        player_setup(static_cast<s32>(p));
        game.game_mode = 5;
    }
    // The computer opponents the lobby gave the recorded game at its level start (every
    // player of the computer mask but the hero player, who is marked so from the level's
    // start): each is handed to the computer with type 0 again, after the humans and in
    // player order, as that level start did, so the playback runs their turns as they ran.
    for (u32 p = 0; p < PLAYERS_COUNT; ++p)
        if ((h.computer_mask & (1u << p)) && p != game.hero_player_number)
            script_set_computer_player(static_cast<s32>(p), 0);
    game.human_player_count = static_cast<u8>(human_players);
    // The loop leaves the mode at 5 after any human player; a single one puts it back to 2, as set
    // before the level start.
    if (human_players == 1) game.game_mode = 2;
    // Keeps the fast forward from running past the last record.
    if (game.fast_forward_turns > game.packet_file_turns) game.fast_forward_turns = game.packet_file_turns;
    level_start_after_load();
    player_wander_points_init_all();
    return 1;
}

void packetfile_read_turn(u32 n) {
    // Taken before the recorded packets are copied in, which can overwrite the local packet. It is
    // this run's own checksum, needed for the last comparison below.
    const u8 own_checksum = local_packet()->checksum;
    if (!game.packet_file_open) return;
    if (n >= game.packet_file_turns) {
        report_error(MODULE, 4063, "Out of turns to load");
        return;
    }
    PacketFileTurn r;
    // On failure the packets stay as they are. If the caller moves on to the next turn,
    // read_record finds the position one record behind and seeks to the right one.
    if (!read_record(n, 3969, &r)) return;
    if (game.operation_flags & GOF_PAUSED) {
        // While paused, the records of turns without any action are consumed at once. At
        // the end of the file the last record read stands.
        while (!record_has_actions(r) && n + 1 < game.packet_file_turns) {
            // Read into a record of its own, so that a failed read leaves r whole for use below.
            // With records 10 to 12 empty and an action in 13, a call for 10 ends with
            // packet_file_turn at 13, and the caller's step makes it 14.
            PacketFileTurn next;
            if (!read_record(n + 1, 4004, &next)) break;
            ++game.packet_file_turn;
            ++n;
            r = next;
        }
    }
    std::memcpy(game.packets, r.packets, sizeof r.packets);
    // Counts calls, not records: several records consumed during a pause take off one.
    if (game.fast_forward_turns > 0) --game.fast_forward_turns;
    if (game.packet_checksum_active) {
        // A mismatch is reported and the playback goes on. The local packet's checksum is compared
        // only when the world's check value agrees, so one turn gives at most one of the two
        // reports.
        if (static_cast<u32>(packet_file_checksum()) != r.check_value)
            report_error(MODULE, 4037, "PacketSave checksum - Out of sync (GameTurn %d)",
                         static_cast<int>(game.GameTurn));
        else if (local_packet()->checksum != own_checksum)
            report_error(MODULE, 4045, "Opps we are really Out Of Sync (GameTurn %d)",
                         static_cast<int>(game.GameTurn));
    }
}
