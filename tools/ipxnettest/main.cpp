// The lockstep test of the IPX service: separate processes on one machine find each other's
// game, join it and exchange a scripted packet per turn through ZtNetwork_Exchange over IPX
// carried over UDP on loopback. Each process folds every composite block into a running
// checksum; at the end all checksums must agree.
//
//   ipxnettest run PLAYERS TURNS            starts a relay and PLAYERS processes, compares
//   ipxnettest play INDEX PLAYERS TURNS     one machine (VORLAK_IPX_RELAY names the relay)
#include "library/network/network.h"
#include "platform/clock.h"
#include "platform/ipx_relay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
void on_session(NetSessionEntry* e, u32) {
    if (std::strcmp(e->name, "ipxnettest") != 0) return;
    found = *e;
    have_found = true;
}

u32 active_count(const NetPlayerInfo* players, u32 most) {
    u32 n = 0;
    for (u32 i = 0; i < most; ++i) n += players[i].active ? 1 : 0;
    return n;
}

int play(u32 index, u32 most, u32 turns) {
    u8 exchange[kMaxPlayers * kBlock] = {};
    u8 own[kBlock] = {};
    NetPlayerInfo players[kMaxPlayers] = {};
    if (ZtNetwork_Init(2, kApp, most, exchange, kBlock, players, nullptr) != 0) {
        std::fprintf(stderr, "player %u: no IPX network\n", index);
        return 2;
    }
    char name[16];
    std::snprintf(name, sizeof name, "player%u", index);
    u32 slot = 0;
    const u32 start = platform::clock_millis();
    if (index == 0) {
        if (ZtNetwork_Create("ipxnettest", name, &slot, nullptr) != 0) {
            std::fprintf(stderr, "player 0: could not host\n");
            return 2;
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
            return 2;
        }
    }
    while (active_count(players, most) < most && platform::clock_millis() - start < kSetupMillis)
        ZtNetwork_GetPlayerInfo();
    if (active_count(players, most) < most) {
        std::fprintf(stderr, "player %u: only %u of %u players came\n", index, active_count(players, most),
                     most);
        return 2;
    }
    if (index == 0) net_allow_new_players(0);

    u32 checksum = 2166136261u, mismatches = 0, failures = 0;
    for (u32 turn = 0; turn < turns; ++turn) {
        script(own, index, turn);
        if (ZtNetwork_Exchange(own) != 0) ++failures;
        for (u32 s = 0; s < most; ++s) {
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
    std::printf("CHECKSUM %08x TURNS %u MISMATCHES %u FAILURES %u SLOT %u\n", checksum, turns, mismatches,
                failures, slot);
    std::fflush(stdout);

    // Leave from the highest slot down, so that every leaving is acknowledged by those who stay.
    const u32 leave = platform::clock_millis();
    while (active_count(players, most) > slot + 1 && platform::clock_millis() - leave < kSetupMillis)
        ZtNetwork_GetPlayerInfo();
    ZtNetwork_Stop();
    return mismatches == 0 && failures == 0 ? 0 : 1;
}

int run(u32 most, u32 turns) {
    platform::IpxRelay relay;
    if (!relay.Open("127.0.0.1", 0)) {
        std::fprintf(stderr, "ipxnettest: no relay\n");
        return 2;
    }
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
            execl("/proc/self/exe", "ipxnettest", "play", a.c_str(), b.c_str(), c.c_str(),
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
        if (platform::clock_millis() - start > 55000) {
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
        const bool ok = WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
        const size_t at = c.text.find("CHECKSUM ");
        const std::string sum = at == std::string::npos ? "" : c.text.substr(at + 9, 8);
        std::printf("player %u: %s%s", i, ok ? "" : "FAILED ",
                    c.text.empty() ? "no result\n" : c.text.c_str());
        if (!ok || sum.empty()) result = 1;
        if (i == 0)
            first = sum;
        else if (sum != first)
            result = 1;
    }
    const platform::IpxRelay::Stats s = relay.stats();
    std::printf("relay: %u nodes registered, %u packets forwarded, %u dropped, %u refused\n", s.registered,
                s.forwarded, s.dropped, s.refused);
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
        return run(most, turns);
    }
    if (argc == 5 && std::strcmp(argv[1], "play") == 0) {
        const u32 index = static_cast<u32>(std::atoi(argv[2]));
        const u32 most = static_cast<u32>(std::atoi(argv[3]));
        const u32 turns = static_cast<u32>(std::atoi(argv[4]));
        if (most < 2 || most > kMaxPlayers || index >= most || turns == 0 || turns > 100000) return 2;
        return play(index, most, turns);
    }
    std::fprintf(stderr, "usage: ipxnettest run PLAYERS TURNS | play INDEX PLAYERS TURNS\n");
    return 2;
}
