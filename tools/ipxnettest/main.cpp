// The lockstep test of the IPX service: separate processes on one machine find each other's
// game, join it and exchange a scripted packet per turn through ZtNetwork_Exchange over IPX
// carried over UDP on loopback. Each process folds every composite block into a running
// checksum; at the end all checksums must agree.
//
// The level form plays the built-in multiplayer level 50 through the game itself: every
// process starts the level from the session, runs the turns with scripted packets of its
// own, and at the end prints a checksum of its whole game record; all must agree, and no
// turn may have found the worlds out of step.
//
//   ipxnettest run PLAYERS TURNS                 starts a relay and PLAYERS processes, compares
//   ipxnettest play INDEX PLAYERS TURNS          one machine (VORLAK_IPX_RELAY names the relay)
//   ipxnettest level PLAYERS TURNS               the same with level 50 of the game
//   ipxnettest level-play INDEX PLAYERS TURNS    one machine of it (VORLAK_ROOT names the data)
//   ipxnettest dig PLAYERS TURNS                 level 50 with each keeper tagging a corridor of
//                                                earth for its workers; every slab of it must be
//                                                dug out and claimed, alike everywhere
//   ipxnettest computer PLAYERS TURNS            level 50 with the lobby's computer opponents: every
//                                                keeper no process plays is a computer player
//   ipxnettest soak PLAYERS TURNS [WHO TURN]     the busy level 51, each keeper tagging the earth
//                                                round its dungeon, over a lossy relay (5% of the
//                                                datagrams lost, 1% held back, 1% reordered;
//                                                IPXNETTEST_FAULTS=seed,drop,delay,delay_ms,reorder
//                                                in per mille and ms overrides it); with WHO and TURN
//                                                that machine is killed before that turn and its
//                                                dungeon must go to the computer in the same turn
//                                                on every other machine
#include "game/computer/compturn.h"
#include "game/core/ceiling.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/dig.h"
#include "game/interface/frontnet.h"
#include "library/network/network.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ipx_relay.h"
#include "tests/game/core/busy_level.h"
#include "tools/mkdata/levels_build.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr NetAppId kApp{{0x4E455454, 0x49505800, 1, 2}};
constexpr u32 kBlock = 32;
constexpr u32 kMaxPlayers = 4;
constexpr u32 kSetupMillis = 25000;

u32 fnv(u32 h, const u8* p, u32 n) {
    for (u32 i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// The scripted packet of a player for a turn.
void script(u8* block, u32 index, u32 turn) {
    std::memcpy(block + 4, &index, 4);
    std::memcpy(block + 8, &turn, 4);
    u32 x = (index + 1) * 2654435761u ^ (turn + 7) * 40503u;
    for (u32 i = 12; i < kBlock; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        block[i] = static_cast<u8>(x);
    }
}

NetSessionEntry found;
bool have_found = false;
const char* session_name = "ipxnettest";
void on_session(NetSessionEntry* e, u32) {
    if (std::strcmp(e->name, session_name) != 0) return;
    found = *e;
    have_found = true;
}

u32 active_count(const NetPlayerInfo* players, u32 most) {
    u32 n = 0;
    for (u32 i = 0; i < most; ++i) n += players[i].active ? 1 : 0;
    return n;
}

// Hosts (index 0) or finds and joins the game, then waits until `most` players are in the
// session's list `players` of `slots` entries. 1 when they all came.
int enter(u32 index, u32 most, NetPlayerInfo* players, u32 slots, u32* slot_out) {
    char name[16];
    std::snprintf(name, sizeof name, "player%u", index);
    u32 slot = 0;
    const u32 start = platform::clock_millis();
    if (index == 0) {
        if (ZtNetwork_Create(session_name, name, &slot, nullptr) != 0) {
            std::fprintf(stderr, "player 0: could not host\n");
            return -1;
        }
    } else {
        bool joined = false;
        while (!joined && platform::clock_millis() - start < kSetupMillis) {
            have_found = false;
            ZtNetwork_EnumerateSessions(on_session, 0);
            if (have_found) joined = ZtNetwork_Join(&found, name, &slot, nullptr) == 0;
            if (!joined) platform::clock_wait_millis(20);
        }
        if (!joined) {
            std::fprintf(stderr, "player %u: found no game to join\n", index);
            return -1;
        }
    }
    while (active_count(players, slots) < most && platform::clock_millis() - start < kSetupMillis)
        ZtNetwork_GetPlayerInfo();
    if (active_count(players, slots) < most) {
        std::fprintf(stderr, "player %u: only %u of %u players came\n", index, active_count(players, slots),
                     most);
        return -1;
    }
    if (index == 0) net_allow_new_players(0);
    *slot_out = slot;
    return 1;
}

// Leaves from the highest slot down, so that every leaving is acknowledged by those who stay.
// Meanwhile every message is handled: a client whose last composite was lost asks the host
// for it again, and the host, waiting here, sends it.
// The library's own list is read: the caller's list only changes with an exchange.
void leave(u32 slots, u32 slot) {
    const u32 start = platform::clock_millis();
    const ZkNetwork* n = ZtNetwork_Context();
    const auto present = [&] {
        u32 count = 0;
        for (u32 i = 0; i < slots && i < kNetMaxPlayers; ++i) count += n->net_players[i].active ? 1 : 0;
        return count;
    };
    while (present() > slot + 1 && platform::clock_millis() - start < kSetupMillis) {
        if (ServiceProvider* provider = n->net_provider) provider->Receive(kRecvAll);
        platform::clock_wait_millis(1);
    }
    ZtNetwork_Stop();
}

int play(u32 index, u32 most, u32 turns) {
    u8 exchange[kMaxPlayers * kBlock] = {};
    u8 own[kBlock] = {};
    NetPlayerInfo players[kMaxPlayers] = {};
    if (ZtNetwork_Init(2, kApp, most, exchange, kBlock, players, nullptr) != 0) {
        std::fprintf(stderr, "player %u: no IPX network\n", index);
        return 2;
    }
    u32 slot = 0;
    if (enter(index, most, players, most, &slot) != 1) return 2;

    // IPXNETTEST_DIE=INDEX,TURN: that player dies (SIGKILL) before its exchange of that turn;
    // the others give it up and play on, and print when it left their lists.
    u32 die_index = most, die_turn = 0, left_turn = 0;
    if (const char* die = std::getenv("IPXNETTEST_DIE")) std::sscanf(die, "%u,%u", &die_index, &die_turn);
    u32 checksum = 2166136261u, mismatches = 0, failures = 0;
    u32 died_at = 0, left_after_ms = 0;
    for (u32 turn = 0; turn < turns; ++turn) {
        script(own, index, turn);
        if (die_index < most && turn == die_turn) {
            if (index == die_index) raise(SIGKILL);
            died_at = platform::clock_millis();
        }
        if (ZtNetwork_Exchange(own) != 0) ++failures;
        if (die_index < most && die_index != index && !left_turn && !players[die_index].active) {
            left_turn = turn;
            left_after_ms = platform::clock_millis() - died_at;
        }
        for (u32 s = 0; s < most; ++s) {
            if (!players[s].active) continue;
            const u8* b = exchange + s * kBlock;
            u32 got_turn;
            std::memcpy(&got_turn, b + 8, 4);
            u32 got_index;
            std::memcpy(&got_index, b + 4, 4);
            u8 expected[kBlock];
            script(expected, got_index, turn);
            if (got_turn != turn || got_index >= most || std::memcmp(b + 4, expected + 4, kBlock - 4) != 0)
                ++mismatches;
            checksum = fnv(checksum, b + 4, kBlock - 4);
        }
    }
    std::printf("CHECKSUM %08x TURNS %u MISMATCHES %u FAILURES %u LEFT_TURN %u RESEND_REQUESTS %u SLOT %u "
                "GAVE_UP_AFTER_MS %u\n",
                checksum, turns, mismatches, failures, left_turn, ZtNetwork_Context()->resend_requests, slot,
                left_after_ms);
    std::fflush(stdout);

    leave(most, slot);
    return mismatches == 0 && failures == 0 ? 0 : 1;
}

// ---- Level 50 through the game ------------------------------------------------------------

namespace fs = std::filesystem;

bool write_bytes(const fs::path& path, const levels_build::Bytes& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool read_source(const std::string& name, std::string* text) {
    std::ifstream in(std::string(VORLAK_DATA_SOURCES) + "/" + name, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *text = ss.str();
    return true;
}

// The least data set the level needs: the cube, texture-animation and slab-set files, the
// creature tables and the level (level50 or level51) with its script, under ROOT/C/VORLAK.
bool build_level_data(const fs::path& root, const std::string& level_name) {
    const fs::path installed = root / "C" / "VORLAK";
    const fs::path data = installed / "DATA";
    const levels_build::SlabSetFiles set = levels_build::slab_set_files();
    bool ok = write_bytes(data / "Cube.dat", levels_build::cube_file()) &&
              write_bytes(data / "tmapanim.dat", levels_build::texture_animation_file()) &&
              write_bytes(data / "SLABS.CLM", set.clm) && write_bytes(data / "SLABS.DAT", set.dat) &&
              write_bytes(data / "SLABS.TNG", set.tng);
    std::string tables, level_text, script;
    if (!ok || !read_source("creature.txt", &tables) ||
        !read_source("levels/" + level_name + ".lvl", &level_text) ||
        !read_source("levels/" + level_name + ".txt", &script)) {
        std::fprintf(stderr, "ipxnettest: cannot read the data sources in %s\n", VORLAK_DATA_SOURCES);
        return false;
    }
    ok = write_bytes(data / "creature.txt", levels_build::Bytes(tables.begin(), tables.end()));
    const levels_build::Level level = levels_build::parse_level(level_text);
    if (!level.error.empty()) {
        std::fprintf(stderr, "ipxnettest: %s: %s\n", level_name.c_str(), level.error.c_str());
        return false;
    }
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        ok =
            ok && write_bytes(installed / "LEVELS" / levels_build::level_file_name(level.number, ext), bytes);
    ok = ok && write_bytes(installed / "LEVELS" / levels_build::level_file_name(level.number, "txt"),
                           levels_build::Bytes(script.begin(), script.end()));
    return ok;
}

// The scripted input of a player for a turn: the pointer wanders, and now and then an
// action (a view change, a chat key, a query, a room or a spell on the map).
void script_packet(u32 turn, Packet* packet) {
    packet->control_flags = static_cast<u16>((turn * 2654435761u) >> 16);
    packet->pos_x = static_cast<u16>((turn * 97) & 0xFFFF);
    packet->pos_y = static_cast<u16>((turn * 61) & 0xFFFF);
    packet->key_flags = static_cast<u8>(turn & 0x61);
    if (turn % 50 == 0)
        packet_set_action(packet, 26, static_cast<u16>(12 + (turn / 50) % 30), 24);
    else if (turn % 97 == 0)
        packet_set_action(packet, 29, static_cast<u16>(turn % 2048), 0);
    else if (turn % 89 == 0)
        packet_set_action(packet, 28, static_cast<u16>(turn % 700), 0);
    else if (turn % 500 == 253 || turn % 500 == 265)
        packet_set_action(packet, 22, 0, 0);
    else if (turn % 331 == 0)
        packet_set_action(packet, 13, 0, 0);
    else if (turn % 331 < 6)
        packet_set_action(packet, PCKA_CHAT_KEY, static_cast<u16>(16 + turn % 331), 0);
    else if (turn % 331 == 6)
        packet_set_action(packet, 14, 0, 0);
    else if (turn % 413 == 0)
        packet_set_action(packet, 118, 1, 0);
}

// The dig form: each keeper clicks the hand's dig action on a corridor of three earth slabs
// leading away from the claimed ground beside its heart, toward the middle of the map.
// What the processes of a level run play.
enum class Form { Level, Dig, Computer, Soak };
Form form = Form::Level;
bool dig_script = false;
constexpr u32 kDigSlabs = 3;
constexpr u32 kDigFirstTurn = 10;

s32 dig_direction(u32 player) {
    return (game.dungeons[player].heart_position.x >> 8) / 3 < 42 ? 1 : -1;
}

// Slab coordinates of the player's i-th corridor slab.
void dig_slab(u32 player, u32 i, s32* sx, s32* sy) {
    const MapPosition heart = game.dungeons[player].heart_position;
    *sx = (heart.x >> 8) / 3 + dig_direction(player) * s32(4 + i);
    *sy = (heart.y >> 8) / 3;
}

// Each tag is a click: pressed on one turn, released on the next.
void dig_packet(u32 turn, u32 player, Packet* packet) {
    if (turn < kDigFirstTurn || turn >= kDigFirstTurn + 2 * kDigSlabs) return;
    s32 sx = 0, sy = 0;
    dig_slab(player, (turn - kDigFirstTurn) / 2, &sx, &sy);
    packet->pos_x = static_cast<u16>((3 * sx + 1) * 256 + 128);
    packet->pos_y = static_cast<u16>((3 * sy + 1) * 256 + 128);
    const bool pressed = (turn - kDigFirstTurn) % 2 == 0;
    packet->control_flags = static_cast<u16>(PCF_ON_MAP | (pressed ? PCF_LEFT_PRESSED : PCF_LEFT_RELEASED));
    packet->key_flags = static_cast<u8>(HAND_ACTION_DIG * 2);
}

// The corridor slabs of every player: those still tagged in its dig stack, and those dug
// out and claimed by it.
void dig_counts(u32 most, u32* tagged, u32* claimed) {
    *tagged = *claimed = 0;
    for (u32 p = 0; p < most; ++p)
        for (u32 i = 0; i < kDigSlabs; ++i) {
            s32 sx = 0, sy = 0;
            dig_slab(p, i, &sx, &sy);
            const SlabMapEntry& slab = game.SlabMap[sy * MAP_SLABS + sx];
            if (slab.kind == 11 && (slab.owner & 7) == p) ++*claimed;
            if (dig_stack_find_live(s32(p), (3 * sx + 1) + 256 * (3 * sy + 1)) >= 0) ++*tagged;
        }
}

// The player found gone (its left-game flag set) on this machine, the turn it was found
// gone, and whether the computer then plays its dungeon. The dying machine's player number
// is its slot, which the others do not know: they take the first player that leaves.
u32 lost_turn = 0, lost_player = 0;
bool lost_to_computer = false;

int play_level(u32 index, u32 most, u32 turns) {
    const char* root = std::getenv("VORLAK_ROOT");
    if (!root || !*root) {
        std::fprintf(stderr, "player %u: VORLAK_ROOT names no data set\n", index);
        return 2;
    }
    std::error_code ec;
    fs::current_path(fs::path(root) / "C" / "VORLAK", ec);
    if (ec) {
        std::fprintf(stderr, "player %u: no data set in %s\n", index, root);
        return 2;
    }
    std::memset(&game, 0, sizeof game);
    platform::files_reset();
    std::strcpy(install_path, "C:\\VORLAK");
    std::strcpy(program_directory, "C:\\VORLAK");
    init_game_data_once();
    // The ceiling rules the game's start-up sets: without them every ceiling is at the floor
    // and nothing can be made at a heart.
    ceiling_set_params(12, 4, 1);
    game.packet_checksum_active = 1;
    game.replay_quit_turn = 0xFFFFFFFFu;
    report_error_reset();

    NetPlayerInfo* players = net_session_players();
    if (ZtNetwork_Init(2, kApp, NET_SESSION_SLOTS, game.packets, PACKET_BLOCK_SIZE, players, nullptr) != 0) {
        std::fprintf(stderr, "player %u: no IPX network\n", index);
        return 2;
    }
    u32 slot = 0;
    if (enter(index, most, players, NET_SESSION_SLOTS, &slot) != 1) return 2;

    // IPXNETTEST_DIE=INDEX,TURN: that machine dies (SIGKILL) before that turn.
    u32 die_index = most, die_turn = 0;
    if (const char* die = std::getenv("IPXNETTEST_DIE")) std::sscanf(die, "%u,%u", &die_index, &die_turn);

    // The lobby has made the session; the front end starts the level.
    my_player_number = static_cast<u8>(slot);
    game.level_number = form == Form::Soak ? busy_level::LEVEL : 50;
    game.game_mode = 5;
    game.load_game_slot = -1;
    game.game_flags = static_cast<u8>(game.game_flags | GNF_NETWORK);
    player_get(my_player_number)->player_kind = 1;
    lobby_set_computer_players_option(form == Form::Computer ? 1 : 2);
    netsync_level_start();
    const u32 player = my_player_number;
    // The computer opponents: the keepers the processes do not play.
    u32 computers = 0;
    const auto computer_area = [] {
        u32 area = 0;
        for (u32 p = 0; p < PLAYERS_COUNT && p < DUNGEONS_COUNT; ++p)
            if (computer_player_takes_turn(static_cast<s32>(p)))
                area += u32(game.dungeons[p].claimed_area) + u32(game.dungeons[p].room_area);
        return area;
    };
    for (u32 p = 0; p < PLAYERS_COUNT; ++p)
        if (computer_player_takes_turn(static_cast<s32>(p))) ++computers;
    const u32 computer_area_start = computer_area();

    // Resynchronisations clear the out-of-sync flag before the turn returns: they are
    // counted where they happen, in the game's resynchronisation.
    const u32 resyncs_before = resync_count(), pieces_before = resync_pieces_moved();
    const u32 reports_before = report_error_count();
    // The reports of the turns go to a file of this machine's, read at the end.
    const std::string report_file = std::string(root) + "/reports-" + std::to_string(index) + ".txt";
    report_error_log_to(report_file.c_str());
    u32 left = 0;
    for (u32 t = 1; t <= turns; ++t) {
        if (index == die_index && t == die_turn) raise(SIGKILL);
        switch (form) {
            case Form::Dig: dig_packet(t, my_player_number, local_packet()); break;
            case Form::Soak: busy_level::keeper_packet(static_cast<int>(player), t, local_packet()); break;
            default:
                script_packet(t * 3 + index * 1009, local_packet());
                // Against the computer the keepers never pause: the computer plays every turn.
                if (form == Form::Computer && local_packet()->action == 22)
                    packet_set_action(local_packet(), 0, 0, 0);
                break;
        }
        game_turn_update();
        for (u32 p = 0; lost_turn == 0 && p < most; ++p)
            if (player_get(p)->player_flags & PLF_LEFT_GAME) {
                lost_turn = game.GameTurn;
                lost_player = p;
                lost_to_computer = computer_player_takes_turn(static_cast<s32>(p));
            }
    }
    report_error_log_to(nullptr);
    // A table that filled (a thing, room, battle or navigation table, ...) says so in one of
    // these words.
    u32 overflows = 0;
    std::vector<std::string> report_lines;
    {
        std::ifstream in(report_file);
        std::string line;
        while (std::getline(in, line)) {
            static const char* const kFull[] = {"overflow", "No free", "Cannot create", "full", "Too many"};
            for (const char* word : kFull)
                if (line.find(word) != std::string::npos) {
                    ++overflows;
                    break;
                }
            bool seen = false;
            for (const std::string& l : report_lines) seen = seen || l == line;
            if (!seen && report_lines.size() < 8) report_lines.push_back(line);
        }
    }
    const u32 out_of_step = resync_count() - resyncs_before;
    const u32 pieces = resync_pieces_moved() - pieces_before;
    const u32 requests = ZtNetwork_Context()->resend_requests;
    for (u32 p = 0; p < most; ++p)
        if (player_get(p)->player_flags & PLF_LEFT_GAME) ++left;
    // The whole record, less what is each machine's own (between two turns a machine's own
    // packet slot holds its checksum byte for the next exchange and the others are clear,
    // so the slots differ by their place alone; that byte is folded in instead).
    const u8 next_checksum = local_packet()->checksum;
    std::vector<u8> record(reinterpret_cast<const u8*>(&game),
                           reinterpret_cast<const u8*>(&game) + sizeof game);
    game_record_clear_local(record.data());
    u32 checksum = fnv(2166136261u, record.data(), static_cast<u32>(record.size()));
    checksum = fnv(checksum, &next_checksum, 1);
    u32 tagged = 0, claimed = 0;
    if (dig_script) dig_counts(most, &tagged, &claimed);
    // Everything before RESEND_REQUESTS must be the same on every machine.
    std::printf("CHECKSUM %08x TURNS %u GAMETURN %u RESYNCS %u TAGGED %u DUG_AND_CLAIMED %u COMPUTERS %u "
                "COMPUTER_AREA %u TO %u LOST_PLAYER %u LOST_TURN %u LOST_TO_COMPUTER %u "
                "RESEND_REQUESTS %u PIECES_RESENT %u TURN_REPORTS %u TABLE_OVERFLOWS %u LEFT %u SLOT %u "
                "PLAYER %u WORKERS %u CREATURES %u\n",
                checksum, turns, static_cast<u32>(game.GameTurn), out_of_step, tagged, claimed, computers,
                computer_area_start, computer_area(), lost_player, lost_turn, lost_to_computer ? 1u : 0u,
                requests, pieces, report_error_count() - reports_before, overflows, left, slot, player,
                static_cast<u32>(game.dungeons[player].worker_count),
                static_cast<u32>(game.dungeons[player].creature_count));
    for (const std::string& line : report_lines)
        std::printf("player %u: reported: %s\n", index, line.c_str());
    std::fflush(stdout);
    leave(NET_SESSION_SLOTS, slot);
    // Every corridor slab of every keeper is dug out and claimed.
    const bool dug = !dig_script || (tagged == 0 && claimed == most * kDigSlabs);
    // Every keeper no process plays is the computer's (level 50 has four), and only those.
    // and they dig out and claim ground or build rooms.
    const bool computers_right =
        form != Form::Computer || (computers == 4 - most && computer_area() > computer_area_start);
    // The dead machine's player left, on every other machine, and the computer took it.
    const bool lost_right = die_index < most ? left == 1 && lost_turn != 0 && lost_to_computer : left == 0;
    // The soak's turns report nothing (no table overflowed).
    const bool quiet = form != Form::Soak || overflows == 0;
    // Players are numbered in slot order.
    return out_of_step == 0 && lost_right && player == slot && dug && computers_right && quiet ? 0 : 1;
}

// Starts the relay and the processes (`mode` is what each of them plays) and compares
// what they print.
int run(const char* mode, u32 most, u32 turns, int dying = -1, u32 time_limit_ms = 55000,
        const platform::IpxRelay::Faults& faults = {}) {
    platform::IpxRelay relay;
    if (!relay.Open("127.0.0.1", 0)) {
        std::fprintf(stderr, "ipxnettest: no relay\n");
        return 2;
    }
    relay.SetFaults(faults);
    const std::string relay_setting = "127.0.0.1:" + std::to_string(relay.port());
    struct Child {
        pid_t pid;
        int out;
        std::string text;
        int status;
        bool done;
    };
    std::vector<Child> children;
    for (u32 i = 0; i < most; ++i) {
        int fds[2];
        if (pipe(fds) != 0) return 2;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            setenv("VORLAK_IPX_RELAY", relay_setting.c_str(), 1);
            const std::string a = std::to_string(i), b = std::to_string(most), c = std::to_string(turns);
            execl("/proc/self/exe", "ipxnettest", mode, a.c_str(), b.c_str(), c.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        children.push_back(Child{pid, fds[0], "", 0, false});
    }
    const u32 start = platform::clock_millis();
    u32 running = most;
    while (running > 0) {
        relay.Wait(2);
        for (Child& c : children) {
            char buffer[512];
            ssize_t n;
            while ((n = read(c.out, buffer, sizeof buffer)) > 0)
                c.text.append(buffer, static_cast<size_t>(n));
            if (c.done) continue;
            if (waitpid(c.pid, &c.status, WNOHANG) == c.pid) {
                c.done = true;
                --running;
            }
        }
        if (platform::clock_millis() - start > time_limit_ms) {
            for (Child& c : children)
                if (!c.done) {
                    kill(c.pid, SIGKILL);
                    waitpid(c.pid, &c.status, 0);
                    c.done = true;
                }
            std::fprintf(stderr, "ipxnettest: out of time\n");
            break;
        }
    }
    int result = 0;
    std::string first;
    for (u32 i = 0; i < most; ++i) {
        Child& c = children[i];
        char buffer[512];
        ssize_t n;
        while ((n = read(c.out, buffer, sizeof buffer)) > 0) c.text.append(buffer, static_cast<size_t>(n));
        close(c.out);
        if (static_cast<int>(i) == dying) {
            const bool killed = WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL;
            std::printf("player %u: %s\n", i, killed ? "died as planned" : "FAILED to die");
            if (!killed) result = 1;
            continue;
        }
        const bool ok = WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
        const size_t at = c.text.find("CHECKSUM ");
        // What every machine must agree on: the checksum, the turns and the turn the dead
        // player left its list (everything before the resend count).
        const size_t agreed_end = c.text.find(" RESEND_REQUESTS", at);
        const std::string sum = at == std::string::npos || agreed_end == std::string::npos
                                    ? ""
                                    : c.text.substr(at, agreed_end - at);
        std::printf("player %u: %s%s", i, ok ? "" : "FAILED ",
                    c.text.empty() ? "no result\n" : c.text.c_str());
        if (!ok || sum.empty()) result = 1;
        if (first.empty())
            first = sum;
        else if (sum != first)
            result = 1;
    }
    const platform::IpxRelay::Stats s = relay.stats();
    std::printf(
        "relay: %u nodes registered, %u packets forwarded, %u dropped, %u refused, %u lost, %u delayed, "
        "%u reordered\n",
        s.registered, s.forwarded, s.dropped, s.refused, s.lost, s.delayed, s.reordered);
    std::printf("ipxnettest: %u ms\n", platform::clock_millis() - start);
    std::printf("ipxnettest: %u players, %u turns: %s\n", most, turns,
                result == 0 ? "checksums agree" : "FAILED");
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "run") == 0) {
        const u32 most = static_cast<u32>(std::atoi(argv[2]));
        const u32 turns = static_cast<u32>(std::atoi(argv[3]));
        if (most < 2 || most > kMaxPlayers || turns == 0 || turns > 100000) return 2;
        return run("play", most, turns);
    }
    if (argc == 5 && std::strcmp(argv[1], "kill") == 0) {
        const u32 most = static_cast<u32>(std::atoi(argv[2]));
        const u32 turns = static_cast<u32>(std::atoi(argv[3]));
        const u32 who = static_cast<u32>(std::atoi(argv[4]));
        if (most < 3 || most > kMaxPlayers || who >= most || turns < 100 || turns > 100000) return 2;
        const std::string die = std::to_string(who) + "," + std::to_string(turns / 3);
        setenv("IPXNETTEST_DIE", die.c_str(), 1);
        return run("play", most, turns, static_cast<int>(who));
    }
    if (argc == 5 && std::strcmp(argv[1], "play") == 0) {
        const u32 index = static_cast<u32>(std::atoi(argv[2]));
        const u32 most = static_cast<u32>(std::atoi(argv[3]));
        const u32 turns = static_cast<u32>(std::atoi(argv[4]));
        if (most < 2 || most > kMaxPlayers || index >= most || turns == 0 || turns > 100000) return 2;
        return play(index, most, turns);
    }
    const bool level_form =
        argc >= 2 && (std::strcmp(argv[1], "level") == 0 || std::strcmp(argv[1], "dig") == 0 ||
                      std::strcmp(argv[1], "computer") == 0);
    const bool soak = argc >= 2 && std::strcmp(argv[1], "soak") == 0;
    if ((argc == 4 && (level_form || soak)) || (argc == 6 && soak)) {
        const u32 most = static_cast<u32>(std::atoi(argv[2]));
        const u32 turns = static_cast<u32>(std::atoi(argv[3]));
        if (most < 2 || most > NET_SESSION_SLOTS || turns == 0 || turns > 100000) return 2;
        int who = -1;
        platform::IpxRelay::Faults faults;
        // Thousands of turns against the computer take longer than the short forms.
        u32 time_limit_ms = std::strcmp(argv[1], "computer") == 0 ? 170000 : 55000;
        if (soak) {
            // 5% of the datagrams lost, 1% held back up to 30 ms, 1% sent after the next one.
            faults.seed = 51;
            faults.drop_per_mille = 50;
            faults.delay_per_mille = 10;
            faults.delay_ms = 30;
            faults.reorder_per_mille = 10;
            if (const char* f = std::getenv("IPXNETTEST_FAULTS"))
                std::sscanf(f, "%u,%u,%u,%u,%u", &faults.seed, &faults.drop_per_mille,
                            &faults.delay_per_mille, &faults.delay_ms, &faults.reorder_per_mille);
            time_limit_ms = 880000;
        }
        if (argc == 6) {
            who = std::atoi(argv[4]);
            const int at = std::atoi(argv[5]);
            if (who < 0 || static_cast<u32>(who) >= most || most < 3 || at < 2 ||
                static_cast<u32>(at) > turns)
                return 2;
            const std::string die = std::to_string(who) + "," + std::to_string(at);
            setenv("IPXNETTEST_DIE", die.c_str(), 1);
        }
        const fs::path root = fs::temp_directory_path() / ("vorlak-ipxlevel-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(root, ec);
        if (!build_level_data(root, soak ? "level51" : "level50")) {
            fs::remove_all(root, ec);
            return 2;
        }
        setenv("VORLAK_ROOT", root.c_str(), 1);
        const std::string mode = std::string(argv[1]) + "-play";
        const int result = run(std::strcmp(argv[1], "level") == 0 ? "level-play" : mode.c_str(), most, turns,
                               who, time_limit_ms, faults);
        fs::remove_all(root, ec);
        return result;
    }
    const bool play_form =
        argc == 5 && (std::strcmp(argv[1], "level-play") == 0 || std::strcmp(argv[1], "dig-play") == 0 ||
                      std::strcmp(argv[1], "computer-play") == 0 || std::strcmp(argv[1], "soak-play") == 0);
    if (play_form) {
        dig_script = std::strcmp(argv[1], "dig-play") == 0;
        form = dig_script                                   ? Form::Dig
               : std::strcmp(argv[1], "computer-play") == 0 ? Form::Computer
               : std::strcmp(argv[1], "soak-play") == 0     ? Form::Soak
                                                            : Form::Level;
        const u32 index = static_cast<u32>(std::atoi(argv[2]));
        const u32 most = static_cast<u32>(std::atoi(argv[3]));
        const u32 turns = static_cast<u32>(std::atoi(argv[4]));
        if (most < 2 || most > NET_SESSION_SLOTS || index >= most || turns == 0 || turns > 100000) return 2;
        session_name = "ipxlevel";
        return play_level(index, most, turns);
    }
    std::fprintf(stderr, "usage: ipxnettest run PLAYERS TURNS | play INDEX PLAYERS TURNS\n"
                         "       ipxnettest kill PLAYERS TURNS WHO\n"
                         "       ipxnettest level PLAYERS TURNS | level-play INDEX PLAYERS TURNS\n"
                         "       ipxnettest dig PLAYERS TURNS | dig-play INDEX PLAYERS TURNS\n"
                         "       ipxnettest computer PLAYERS TURNS | computer-play INDEX PLAYERS TURNS\n"
                         "       ipxnettest soak PLAYERS TURNS [WHO TURN] | soak-play INDEX PLAYERS TURNS\n");
    return 2;
}
