// serialtest: two machines in lockstep over a serial link.
//
//   serialtest pair cable|modem [TURNS]
//       starts two copies of itself, one hosting and one joining, over an emulated null-modem
//       cable (TCP on loopback) or through two emulated modems that dial each other, and checks
//       that both end with the same checksum. Exit status 0 when they do.
//   serialtest side host|join cable|modem TURNS PORTFILE
//       one machine: the host writes the TCP port its line listens on into PORTFILE; the joiner
//       finds its cable (VORLAK_COM1) or phone book (VORLAK_PHONEBOOK) set up by the parent.
//
// Each turn a machine makes its packet from its slot, the turn and the checksum so far, hands
// it to the two-player exchange and folds the composite of both packets into its checksum.
#include "library/network/network.h"
#include "library/network/serial_sp.h"
#include "platform/serial.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

int side(bool host, bool modem, u32 turns, const char* port_file) {
    SerialSettings settings{};
    settings.com_port = 0;
    settings.baud_rate = 115200;
    settings.irq = -1;
    NetPlayerInfo players[2] = {};
    u8 composite[2 * kBlock] = {};
    if (ZtNetwork_Init(modem ? 1 : 0, kApp, 2, composite, kBlock, players, &settings) != 0) {
        std::fprintf(stderr, "serialtest: the %s provider did not start\n", modem ? "modem" : "serial");
        return 2;
    }
    ModemCallInfo call{};
    call.init_timeout = 5;
    call.dial_timeout = 20;
    u32 slot = 99;
    if (host) {
        {
            std::ofstream out(std::string(port_file) + ".tmp");
            out << platform::serial_listen_port(0) << "\n";
        }
        std::rename((std::string(port_file) + ".tmp").c_str(), port_file);
        if (ZtNetwork_Create("SERIALTEST", "HOST", &slot, modem ? &call : nullptr) != 0) {
            std::fprintf(stderr, "serialtest: host could not start (modem %d %s)\n", call.result_code,
                         call.response);
            return 2;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!players[1].active) {
            ZtNetwork_GetPlayerInfo();
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "serialtest: nobody joined\n");
                return 2;
            }
        }
    } else {
        NetSessionEntry session{};
        std::snprintf(call.phone_number, sizeof call.phone_number, "555-0199");
        int tries = 0;
        while (ZtNetwork_Join(&session, "JOIN", &slot, modem ? &call : nullptr) != 0) {
            if (++tries == 3) {
                std::fprintf(stderr, "serialtest: could not join (modem %d %s)\n", call.result_code,
                             call.response);
                return 2;
            }
        }
    }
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

int pair(bool modem, u32 turns) {
    char dir_template[] = "/tmp/serialtest.XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir) return 2;
    const std::string port_file = std::string(dir) + "/port";
    const std::string book = std::string(dir) + "/phonebook.txt";
    const std::string turns_text = std::to_string(turns);
    const std::string link = modem ? "modem" : "cable";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);

    Child host = spawn({"serialtest", "side", "host", link, turns_text, port_file},
                       {modem ? "VORLAK_COM1=modem:listen:127.0.0.1:0" : "VORLAK_COM1=listen:127.0.0.1:0"});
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
    Child join = spawn({"serialtest", "side", "join", link, turns_text, port_file}, env);
    const int host_status = finish(host, deadline);
    const int join_status = finish(join, deadline);
    std::remove(port_file.c_str());
    std::remove(book.c_str());
    rmdir(dir);
    std::printf("host: %s", host.text.c_str());
    std::printf("join: %s", join.text.c_str());
    const size_t a = host.text.find("checksum ");
    const size_t b = join.text.find("checksum ");
    const bool same = host_status == 0 && join_status == 0 && a != std::string::npos &&
                      b != std::string::npos && host.text.substr(a, 17) == join.text.substr(b, 17);
    std::printf("%s over the %s: %s\n", same ? "lockstep held" : "LOCKSTEP BROKEN",
                modem ? "modems" : "cable", same ? "identical checksums" : "the machines differ");
    std::printf("%d passed, %d failed\n", same ? 1 : 0, same ? 0 : 1);
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "pair") == 0) {
        const bool modem = std::strcmp(argv[2], "modem") == 0;
        const u32 turns = argc >= 4 ? static_cast<u32>(std::strtoul(argv[3], nullptr, 10)) : 300;
        return pair(modem, turns);
    }
    if (argc >= 6 && std::strcmp(argv[1], "side") == 0) {
        const bool host = std::strcmp(argv[2], "host") == 0;
        const bool modem = std::strcmp(argv[3], "modem") == 0;
        return side(host, modem, static_cast<u32>(std::strtoul(argv[4], nullptr, 10)), argv[5]);
    }
    std::fprintf(stderr, "usage: serialtest pair cable|modem [TURNS]\n"
                         "       serialtest side host|join cable|modem TURNS PORTFILE\n");
    return 2;
}
