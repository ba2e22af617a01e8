// serialtest: two machines in lockstep over a serial link.
//
//   serialtest pair cable|modem [TURNS]
//       starts two copies of itself, one hosting and one joining, over an emulated null-modem
//       cable (TCP on loopback) or through two emulated modems that dial each other, and checks
//       that both end with the same checksum. Exit status 0 when they do.
//   serialtest level cable|modem [TURNS]
//       the same pair, but each machine plays the built-in multiplayer level 50 through the
//       game itself for TURNS game turns; both must end with the same game record and neither
//       may ever find the other out of step.
//   serialtest drift cable|modem [TURNS]
//       a level game in which the joining machine's world drifts at turn 100: both must find it
//       out, the host resends its game record over the line, and both end with the same one.
//   serialtest side host|join cable|modem TURNS PORTFILE [level DIR]
//       one machine: the host writes the TCP port its line listens on into PORTFILE; the joiner
//       finds its cable (VORLAK_COM1) or phone book (VORLAK_PHONEBOOK) set up by the parent.
//       With "level" the machine builds its installed tree of level 50 in DIR and plays it.
//
// Each turn a machine makes its packet from its slot, the turn and the checksum so far, hands
// it to the two-player exchange and folds the composite of both packets into its checksum.
// In a level game the packets are the game's own: each machine scripts its player's packet,
// the turn update exchanges them, and the machine's checksum is that of its whole game record.
#include "game/core/inits.h"
#include "game/core/packet.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "library/network/network.h"
#include "library/network/serial_sp.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "tests/game/core/update_world.h"
#include "tools/mkdata/levels_build.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr u32 kBlock = 24;
constexpr NetAppId kApp{{0x5E, 0x41, 0xA1, 0x01}};

u32 fold(u32 sum, const u8* bytes, u32 count) {
    for (u32 i = 0; i < count; ++i) sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}

// Starts the line and makes or joins the session; both machines are present when it returns 0.
int connect(bool host, bool modem, const char* port_file, void* exchange, u32 block, NetPlayerInfo* players,
            u32* slot) {
    SerialSettings settings{};
    settings.com_port = 0;
    settings.baud_rate = 115200;
    settings.irq = -1;
    if (ZtNetwork_Init(modem ? 1 : 0, kApp, 2, exchange, block, players, &settings) != 0) {
        std::fprintf(stderr, "serialtest: the %s provider did not start\n", modem ? "modem" : "serial");
        return 2;
    }
    ModemCallInfo call{};
    call.init_timeout = 5;
    call.dial_timeout = 20;
    if (host) {
        {
            std::ofstream out(std::string(port_file) + ".tmp");
            out << platform::serial_listen_port(0) << "\n";
        }
        std::rename((std::string(port_file) + ".tmp").c_str(), port_file);
        if (ZtNetwork_Create("SERIALTEST", "HOST", slot, modem ? &call : nullptr) != 0) {
            std::fprintf(stderr, "serialtest: host could not start (modem %d %s)\n", call.result_code,
                         call.response);
            return 2;
        }
    } else {
        NetSessionEntry session{};
        std::snprintf(call.phone_number, sizeof call.phone_number, "555-0199");
        int tries = 0;
        while (ZtNetwork_Join(&session, "JOIN", slot, modem ? &call : nullptr) != 0) {
            if (++tries == 3) {
                std::fprintf(stderr, "serialtest: could not join (modem %d %s)\n", call.result_code,
                             call.response);
                return 2;
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!players[0].active || !players[1].active) {
        ZtNetwork_GetPlayerInfo();
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "serialtest: %s\n", host ? "nobody joined" : "the host is not there");
            return 2;
        }
    }
    return 0;
}

int side(bool host, bool modem, u32 turns, const char* port_file) {
    NetPlayerInfo players[2] = {};
    u8 composite[2 * kBlock] = {};
    u32 slot = 99;
    if (const int rc = connect(host, modem, port_file, composite, kBlock, players, &slot); rc != 0) return rc;
    u32 sum = 2166136261u;
    u8 own[kBlock];
    for (u32 turn = 0; turn < turns; ++turn) {
        std::memset(own, 0, sizeof own);
        for (u32 b = 4; b < kBlock; ++b)
            own[b] = static_cast<u8>(slot * 97 + turn * 13 + b * 7 + (sum >> (b % 24)));
        if (ZtNetwork_Exchange(own) != 0) {
            std::fprintf(stderr, "serialtest: exchange failed at turn %u\n", turn);
            return 3;
        }
        if (!players[0].active || !players[1].active) {
            std::fprintf(stderr, "serialtest: the other machine left at turn %u\n", turn);
            return 3;
        }
        // The header word of each block is the transport's; the packets follow it.
        for (u32 s = 0; s < 2; ++s) sum = fold(sum, composite + s * kBlock + 4, kBlock - 4);
    }
    std::printf("checksum %08x turns %u slot %u\n", sum, turns, slot);
    std::fflush(stdout);
    ZtNetwork_Stop();
    return 0;
}

// ---- A level game ---------------------------------------------------------------------------

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

bool write_bytes(const fs::path& path, const Bytes& bytes) {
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

// The installed tree of level 50 with the data tables, under DIR/C/VORLAK; the machine works in
// it from then on.
bool make_level_tree(const fs::path& root) {
    const fs::path installed = root / "C" / "VORLAK";
    const fs::path data = installed / "DATA";
    const levels_build::SlabSetFiles set = levels_build::slab_set_files();
    std::string tables, map, script;
    if (!read_source("creature.txt", &tables) || !read_source("levels/level50.lvl", &map) ||
        !read_source("levels/level50.txt", &script)) {
        std::fprintf(stderr, "serialtest: the data sources of level 50 are missing\n");
        return false;
    }
    const levels_build::Level level = levels_build::parse_level(map);
    if (!level.error.empty()) {
        std::fprintf(stderr, "serialtest: level 50: %s\n", level.error.c_str());
        return false;
    }
    bool ok = write_bytes(data / "Cube.dat", levels_build::cube_file()) &&
              write_bytes(data / "tmapanim.dat", levels_build::texture_animation_file()) &&
              write_bytes(data / "SLABS.CLM", set.clm) && write_bytes(data / "SLABS.DAT", set.dat) &&
              write_bytes(data / "SLABS.TNG", set.tng) &&
              write_bytes(data / "creature.txt", Bytes(tables.begin(), tables.end()));
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        ok =
            ok && write_bytes(installed / "LEVELS" / levels_build::level_file_name(level.number, ext), bytes);
    ok = ok && write_bytes(installed / "LEVELS" / levels_build::level_file_name(level.number, "txt"),
                           Bytes(script.begin(), script.end()));
    std::error_code ec;
    fs::current_path(installed, ec);
    if (!ok || ec) {
        std::fprintf(stderr, "serialtest: could not make the installed tree in %s\n", root.c_str());
        return false;
    }
    ::setenv("VORLAK_ROOT", root.c_str(), 1);
    platform::files_reset();
    return true;
}

// Set by the game's call-return hook (after every waiting network call) and after every turn:
// whether this machine ever found the machines out of step.
u32 out_of_sync_seen = 0;

void watch_out_of_sync() {
    if (game.game_flags & (GNF_OUT_OF_SYNC | GNF_SEED_OUT_OF_SYNC)) ++out_of_sync_seen;
}

int level_side(bool host, bool modem, u32 turns, const char* port_file, const char* dir) {
    std::memset(&game, 0, sizeof game);
    if (!make_level_tree(dir)) return 2;
    std::strcpy(install_path, "C:\\VORLAK");
    std::strcpy(program_directory, "C:\\VORLAK");
    init_game_data_once();
    game.packet_checksum_active = 1;
    game.replay_quit_turn = 0xFFFFFFFFu;
    report_error_reset();
    net_set_call_return_hook(watch_out_of_sync);

    u32 slot = 99;
    if (const int rc =
            connect(host, modem, port_file, game.packets, PACKET_BLOCK_SIZE, net_session_players(), &slot);
        rc != 0)
        return rc;

    // The session is made; the front end starts the level.
    my_player_number = static_cast<u8>(slot);
    game.level_number = 50;
    game.game_mode = 5;
    game.load_game_slot = -1;
    game.game_flags = static_cast<u8>(game.game_flags | GNF_NETWORK);
    player_get(my_player_number)->player_kind = 1;
    netsync_level_start();
    const u8 player = my_player_number;
    // SERIALTEST_DRIFT=N (set by the drift mode) makes the joining machine's world drift after
    // turn N.
    const char* drift_text = std::getenv("SERIALTEST_DRIFT");
    const u32 drift_turn = drift_text && !host ? static_cast<u32>(std::strtoul(drift_text, nullptr, 10)) : 0;
    for (u32 t = 1; t <= turns; ++t) {
        turn_world::script_packet(t * 3 + slot * 1009, local_packet());
        game_turn_update();
        watch_out_of_sync();
        if (t == drift_turn) game.game_seed ^= 0x5A5Au;
        if (net_session_present_count() != 2) {
            std::fprintf(stderr, "serialtest: the other machine left at turn %u\n", t);
            return 3;
        }
    }
    // The record as both machines must hold it: all of it but what is each machine's own.
    const u8* live = reinterpret_cast<const u8*>(&game);
    Bytes record(live, live + sizeof game);
    game_record_clear_local(record.data());
    const u32 sum = fold(2166136261u, record.data(), static_cast<u32>(record.size()));
    write_bytes(fs::path(dir) / "record.bin", record);
    // What both machines must agree on comes before the bar.
    std::printf("record %08x game-turn %u errors %u resyncs %u pieces-resent %u | out-of-sync %u "
                "resend-requests %u turns %u slot %u player %u\n",
                sum, static_cast<u32>(game.GameTurn), report_error_count(), resync_count(),
                resync_pieces_moved(), out_of_sync_seen, ZtNetwork_Context()->resend_requests, turns, slot,
                player);
    if (report_error_count() != 0) std::printf("  last error reported: %s\n", report_error_last());
    std::fflush(stdout);
    // Both machines have made their last exchange; give the other a moment to make its own
    // before the line goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    net_set_call_return_hook(nullptr);
    ZtNetwork_Stop();
    return out_of_sync_seen == 0 ? 0 : 4;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string text;
};

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int pipe_fds[2];
    Child c;
    if (pipe(pipe_fds) != 0) return c;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    c.pid = pid;
    c.out = pipe_fds[0];
    return c;
}

int finish(Child& c, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char buffer[512];
    ssize_t n;
    while ((n = read(c.out, buffer, sizeof buffer)) > 0) c.text.append(buffer, static_cast<size_t>(n));
    close(c.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first byte where the two machines' records differ, or -1.
long first_difference(const std::string& a, const std::string& b) {
    Bytes x, y;
    {
        std::ifstream in(a, std::ios::binary);
        x.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    {
        std::ifstream in(b, std::ios::binary);
        y.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i]) return static_cast<long>(i);
    return x.size() == y.size() ? -1 : static_cast<long>(std::min(x.size(), y.size()));
}

// With `drift` the joining machine's world drifts at turn 100: both machines must find it out
// (exit status 4), the host must resend its record over the line, and both must still end
// with the same record.
int pair(bool modem, u32 turns, bool level, bool drift) {
    char dir_template[] = "/tmp/serialtest.XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir) return 2;
    const std::string port_file = std::string(dir) + "/port";
    const std::string book = std::string(dir) + "/phonebook.txt";
    const std::string turns_text = std::to_string(turns);
    const std::string link = modem ? "modem" : "cable";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const std::string host_dir = std::string(dir) + "/host";
    const std::string join_dir = std::string(dir) + "/join";
    std::vector<std::string> host_args = {"serialtest", "side", "host", link, turns_text, port_file};
    std::vector<std::string> join_args = {"serialtest", "side", "join", link, turns_text, port_file};
    if (level) {
        host_args.insert(host_args.end(), {"level", host_dir});
        join_args.insert(join_args.end(), {"level", join_dir});
    }

    Child host =
        spawn(host_args, {modem ? "VORLAK_COM1=modem:listen:127.0.0.1:0" : "VORLAK_COM1=listen:127.0.0.1:0"});
    std::string port;
    while (port.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(port_file);
        std::getline(in, port);
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> env;
    if (modem) {
        std::ofstream out(book);
        out << "# serialtest's phone book: number, then where it leads\n";
        out << "5550199 127.0.0.1:" << port << "\n";
        out << "5550100 busy\n";
        env = {"VORLAK_COM1=modem", "VORLAK_PHONEBOOK=" + book};
    } else {
        env = {"VORLAK_COM1=connect:127.0.0.1:" + port};
    }
    if (drift) env.push_back("SERIALTEST_DRIFT=100");
    Child join = spawn(join_args, env);
    const int host_status = finish(host, deadline);
    const int join_status = finish(join, deadline);
    const char* key = level ? "record " : "checksum ";
    const size_t a = host.text.find(key);
    const size_t b = join.text.find(key);
    const auto agreed = [&](const std::string& text, size_t at) {
        if (!level) return text.substr(at, std::strlen(key) + 8);
        const size_t bar = text.find(" |", at);
        return bar == std::string::npos ? std::string() : text.substr(at, bar - at);
    };
    const int expected = drift ? 4 : 0;
    const bool same = host_status == expected && join_status == expected && a != std::string::npos &&
                      b != std::string::npos && !agreed(host.text, a).empty() &&
                      agreed(host.text, a) == agreed(join.text, b);
    long difference = -1;
    if (level && !same) difference = first_difference(host_dir + "/record.bin", join_dir + "/record.bin");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::printf("host: %s", host.text.c_str());
    std::printf("join: %s", join.text.c_str());
    if (difference >= 0) std::printf("the game records first differ at byte %ld\n", difference);
    const char* what = "the machines differ";
    if (same)
        what = level ? "identical game records" : "identical checksums";
    else if (!drift && (host_status == 4 || join_status == 4))
        what = "a machine found the other out of step";
    else if (drift && host_status == 0 && join_status == 0)
        what = "nobody found the drift";
    std::printf("%s over the %s%s: %s\n", same ? "lockstep held" : "LOCKSTEP BROKEN",
                modem ? "modems" : "cable", drift ? " (after a drift and a resend)" : "", what);
    std::printf("%d passed, %d failed\n", same ? 1 : 0, same ? 0 : 1);
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "pair") == 0) {
        const bool modem = std::strcmp(argv[2], "modem") == 0;
        const u32 turns = argc >= 4 ? static_cast<u32>(std::strtoul(argv[3], nullptr, 10)) : 300;
        return pair(modem, turns, false, false);
    }
    if (argc >= 3 && (std::strcmp(argv[1], "level") == 0 || std::strcmp(argv[1], "drift") == 0)) {
        const bool modem = std::strcmp(argv[2], "modem") == 0;
        const u32 turns = argc >= 4 ? static_cast<u32>(std::strtoul(argv[3], nullptr, 10)) : 200;
        return pair(modem, turns, true, std::strcmp(argv[1], "drift") == 0);
    }
    if (argc >= 3 && std::strcmp(argv[1], "alone") == 0) {
        // A host that nobody joins ends the program without stopping the network: the exit
        // must stop it before the serial port is gone.
        char dir_template[] = "/tmp/serialtest.XXXXXX";
        const char* dir = mkdtemp(dir_template);
        if (!dir) return 2;
        const std::string port_file = std::string(dir) + "/port";
        NetPlayerInfo players[2] = {};
        u8 exchange[2 * kBlock] = {};
        u32 slot = 99;
        const int rc = connect(true, std::strcmp(argv[2], "modem") == 0, port_file.c_str(), exchange, kBlock,
                               players, &slot);
        std::remove(port_file.c_str());
        std::remove(dir);
        std::printf("serialtest: alone, %s; leaving with the network running\n",
                    rc == 0 ? "somebody joined" : "nobody joined");
        return rc == 2 ? 0 : 1;
    }
    if (argc >= 6 && std::strcmp(argv[1], "side") == 0) {
        const bool host = std::strcmp(argv[2], "host") == 0;
        const bool modem = std::strcmp(argv[3], "modem") == 0;
        const u32 turns = static_cast<u32>(std::strtoul(argv[4], nullptr, 10));
        if (argc >= 8 && std::strcmp(argv[6], "level") == 0)
            return level_side(host, modem, turns, argv[5], argv[7]);
        return side(host, modem, turns, argv[5]);
    }
    std::fprintf(stderr, "usage: serialtest pair|level|drift cable|modem [TURNS]\n"
                         "       serialtest alone cable|modem\n"
                         "       serialtest side host|join cable|modem TURNS PORTFILE [level DIR]\n");
    return 2;
}
