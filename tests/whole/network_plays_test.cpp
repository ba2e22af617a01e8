// A network game plays: several copies of the real program, each in its own folder and driven
// by its own input script through its own front end, meet over a network service on the
// loopback and play level 50 together in lockstep; every copy saves the game as its run ends,
// and the saved records are the same once the bytes that only one machine holds are left out.
//
// Over IPX (two copies and four) the relay runs in the test; over a serial cable (TCP on the
// loopback) and through two modems (the caller's phone book leads to the answering modem's
// TCP address) two copies play. The first copy chooses Network Game and the service (and, for a
// cable or a modem, a port and a speed on the set-up screen), then Create Game; it types a chat
// line in the lobby while alone there. The others choose the service, select the listed game
// and join it (the caller types the number to dial first); the last to come types a chat line
// that every lobby shows and starts the game; on the network map every copy clicks level 50's
// flag, the map zooms into the level when all have chosen it, and the level plays for 2,000
// turns. Every copy ends with exit status 0.
//
// Each copy runs on a virtual clock of its own, which runs ahead while the copy waits for the
// others, so a script's times say little about what the other copies are doing meanwhile. The
// test therefore orders the meeting itself: over IPX it watches the relay's traffic and starts
// the joining copies once the game is advertised, and the last one once the others have been
// accepted; over a cable or modems it starts the second copy once the first has left its set-up
// screen (which writes SAVE\CONFIG.NET). The scripts only click where a click does nothing in
// the screens before and after (the join clicks in the lobby, the vote clicks in the lobby and
// the game list), so each may repeat its clicks until they take.
//
// VORLAK_NETWORK_PLAYS_FRAMES=<folder> keeps every 30th frame of each copy in a folder of its
// own there, to look at. Under the sanitizers the level plays 300 turns.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/core/player.h"
#include "game/core/structs.h"
#include "platform/ipx.h"
#include "platform/ipx_relay.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 NETWORK_PLAYS_TURNS = whole_test::sanitized ? 300 : 2000;
constexpr s32 NETWORK_PLAYS_LEVEL = 50;

// ---- The scripts ----------------------------------------------------------------------------

// A left click at a point of the 640 x 480 front end: the pointer is put in the corner first,
// so that the move lands on the point whatever the screen did with it before.
std::string script_click(u32 ms, int x, int y) {
    const std::string at = std::to_string(ms);
    return at + " move -16000 -16000\n" + at + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(ms + 200) + " button left click\n";
}

// Each character typed, then Enter, `every` ms apart. A key comes up 50 ms after it went down:
// a text field takes the last key that went down in a frame.
std::string script_chat(u32 ms, u32 every, const std::string& line) {
    std::string out;
    const auto type = [&](const std::string& key) {
        out += std::to_string(ms) + " key " + key + " down\n" + std::to_string(ms + 50) + " key " + key +
               " up\n";
        ms += every;
    };
    for (char c : line) type(std::string(1, c));
    type("enter");
    return out;
}

// Clicks on level 50's flag every second from `from` ms on. The network map opens centred, so
// the flag (map point 640, 480) stands at the middle of the screen; in the lobby and the game
// list nothing lies there to click.
std::string script_votes(u32 from, u32 to) {
    std::string out;
    for (u32 ms = from; ms < to; ms += 1000) out += script_click(ms, 326, 246);
    return out;
}

// The script's last event: a run that never reached its level ends all the same.
constexpr u32 SCRIPT_QUIT_MS = 4000000;
constexpr u32 SCRIPT_VOTES_END = 1200000;

// Past the opening screen, Network Game on the main menu, then the service's row and, for a
// serial cable or a modem, the clicks of its set-up screen.
std::string script_to_games(int row_y, const std::string& setup = "") {
    return "0 key space down\n100 key space up\n" + script_click(3000, 320, 277) +
           script_click(4500, 300, row_y) + setup;
}

// The first copy: Create Game, a chat line alone in the lobby, then the votes.
std::string script_host(const std::string& to_games, u32 create_ms) {
    return to_games + script_click(create_ms, 444, 383) + script_chat(create_ms + 2000, 100, "hi") +
           script_votes(create_ms + 14000, SCRIPT_VOTES_END) + std::to_string(SCRIPT_QUIT_MS) + " quit\n";
}

// A joining copy: the first listed game selected and Join Game, once a second until it takes
// (in the lobby neither point has anything to click); the last to come also chats and starts.
std::string script_join(const std::string& to_games, u32 join_ms, bool last) {
    std::string out = to_games;
    for (u32 ms = join_ms; ms < join_ms + 24000; ms += 1000)
        out += script_click(ms, 300, 154) + script_click(ms + 400, 195, 383);
    if (last)
        out += script_chat(40000, 5000, "gl") + script_click(60000, 172, 435) + script_click(62000, 172, 435);
    return out + script_votes(last ? 64000 : 20000, SCRIPT_VOTES_END) + std::to_string(SCRIPT_QUIT_MS) +
           " quit\n";
}

// The service list's rows (serial cable, modem, IPX), 26 pixels apart from y 158.
constexpr int SERVICE_ROW_SERIAL_Y = 158 + 13, SERVICE_ROW_MODEM_Y = 158 + 26 + 13,
              SERVICE_ROW_IPX_Y = 158 + 52 + 13;

// The serial set-up: COM1 and the first speed, then Start.
std::string script_serial_setup() {
    return script_click(6000, 150, 211) + script_click(6500, 440, 211) + script_click(7000, 172, 435);
}

// The modem set-up: COM1, the first speed and (to call) the number typed into its field, then
// Start.
std::string script_modem_setup(const std::string& number) {
    std::string out = script_click(6000, 150, 149) + script_click(6500, 440, 143);
    if (!number.empty()) out += script_click(7000, 400, 276) + script_chat(7500, 100, number);
    return out + script_click(9000, 172, 435);
}

// ---- The relay, watched ---------------------------------------------------------------------

// The IPX relay of the test's copies on a port of the loopback, serviced by a thread of its own.
// Its filter watches what passes (and loses nothing): a game advertised (a service-advertising
// answer to the advertising socket) and the copies a host has accepted into its game.
class WatchedRelay {
  public:
    bool Open() {
        if (!relay_.Open("127.0.0.1", 0)) return false;
        relay_.SetDropFilter([this](const u8* datagram, u32 size) {
            Watch(datagram, size);
            return false;
        });
        thread_ = std::thread([this] {
            while (!stop_) relay_.Wait(5);
        });
        return true;
    }
    ~WatchedRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    u16 port() const { return relay_.port(); }
    bool advertised() const { return advertised_; }
    size_t accepted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepted_.size();
    }

  private:
    void Watch(const u8* datagram, u32 size) {
        platform::IpxPacketView p;
        if (!platform::ipx_decode_datagram(datagram, size, &p)) return;
        constexpr u16 kAdvertisingSocket = 0x0452;
        if (p.dest_socket == kAdvertisingSocket && p.data_length >= 2 && p.data[0] == 0 && p.data[1] == 2)
            advertised_ = true;
        if (p.data_length >= 4 && std::memcmp(p.data, "QZNP", 4) == 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            accepted_.insert(std::string(reinterpret_cast<const char*>(p.dest_node), 6));
        }
    }

    platform::IpxRelay relay_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, advertised_{false};
    mutable std::mutex mutex_;
    std::set<std::string> accepted_;
};

// Waits (on the real clock) until the condition holds; false when it has not after two minutes.
template <class F> bool wait_until(F&& condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A free TCP port of the loopback: the system's choice, given back at once.
u16 free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    u16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// ---- The copies -----------------------------------------------------------------------------

struct Copy {
    fs::path root;
    std::string settings;
    whole_test::LevelRun run;
    std::thread thread;
};

// Installs the program for a copy under the test's root, with its script.
void copy_install(Copy& copy, const fs::path& root, const std::string& script, const std::string& settings) {
    copy.root = root;
    whole_test::install_program_or_fail(root);
    std::ofstream(root / "skip.txt") << script;
    copy.settings = settings;
    if (const char* frames = std::getenv("VORLAK_NETWORK_PLAYS_FRAMES"))
        copy.settings += " VORLAK_SCREENSHOT_EVERY=30 VORLAK_SCREENSHOTS='" +
                         (fs::path(frames) / root.filename()).string() + "'";
}

void copy_start(Copy& copy) {
    copy.thread = std::thread(
        [&copy] { copy.run = whole_test::run_level(copy.root, NETWORK_PLAYS_TURNS, copy.settings); });
}

void copy_wait(Copy& copy) {
    if (copy.thread.joinable()) copy.thread.join();
}

// What every copy's run must show: it ended cleanly after its turns of level 50 with every
// player of the meeting in the game, and its record is the first copy's.
void expect_same_game(const std::vector<Copy>& copies) {
    ASSERT_FALSE(copies.empty());
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const whole_test::LevelRun& run = copies[i].run;
        EXPECT_EQ(v(run.outcome.exit_code), 0);
        EXPECT_EQ(v(run.outcome.output), "");
        EXPECT_EQ(run.reports.find("OUT OF SYNC"), std::string::npos) << run.reports;
        ASSERT_EQ(v(run.saved.size()), v(sizeof(Game))) << "the run saved its game as it ended";
        const Game* g = reinterpret_cast<const Game*>(run.saved.data());
        EXPECT_EQ(v(g->level_number), v(NETWORK_PLAYS_LEVEL));
        EXPECT_EQ(v(g->GameTurn), v(NETWORK_PLAYS_TURNS));
        EXPECT_EQ(v(g->human_player_count), v(copies.size()));
        for (size_t p = 0; p < copies.size(); ++p)
            EXPECT_EQ(v(g->players[p].player_flags) & (PLF_IN_USE | PLF_LEFT_GAME), v(PLF_IN_USE))
                << "player " << p << " is in the game and never left it";
        if (i > 0) {
            EXPECT_EQ(v(whole_test::saved_records_differ(copies[0].run.saved, run.saved)), "")
                << "the records differ at these bytes";
        }
    }
}

class NetworkPlays : public ::testing::Test {
  protected:
    fs::path Root(size_t i) const {
        return fs::temp_directory_path() /
               ("vorlak-netplays-" + std::to_string(::getpid()) + "-" + std::to_string(i));
    }
    void TearDown() override {
        for (size_t i = 0; i < 4; ++i) fs::remove_all(Root(i));
    }

    // `count` copies over IPX: the host, then the joiners once its game is advertised, the
    // last of them once the others are in.
    void PlayOverIpx(size_t count) {
        WatchedRelay relay;
        ASSERT_TRUE(relay.Open());
        const std::string settings = "VORLAK_IPX_RELAY=127.0.0.1:" + std::to_string(relay.port());
        std::vector<Copy> copies(count);
        for (size_t i = 0; i < count; ++i)
            copy_install(copies[i], Root(i),
                         i == 0 ? script_host(script_to_games(SERVICE_ROW_IPX_Y), 6000)
                                : script_join(script_to_games(SERVICE_ROW_IPX_Y), 6000, i + 1 == count),
                         settings);
        copy_start(copies[0]);
        const bool advertised = wait_until([&] { return relay.advertised(); });
        if (advertised) {
            for (size_t i = 1; i + 1 < count; ++i) copy_start(copies[i]);
        }
        const bool others_in = advertised && wait_until([&] { return relay.accepted() + 2 >= count; });
        if (others_in) copy_start(copies[count - 1]);
        for (Copy& copy : copies) copy_wait(copy);
        ASSERT_TRUE(advertised) << "the first copy's game was never advertised";
        ASSERT_TRUE(others_in) << "only " << relay.accepted() << " copies joined";
        EXPECT_EQ(v(relay.accepted()), v(count - 1)) << "every joining copy was accepted";
        expect_same_game(copies);
    }

    // Two copies over a serial cable or through two modems; the second starts once the first
    // has left its set-up screen.
    void PlayOverLink(bool modem) {
        const std::string line = "127.0.0.1:" + std::to_string(free_loopback_port());
        const int row = modem ? SERVICE_ROW_MODEM_Y : SERVICE_ROW_SERIAL_Y;
        const u32 create = modem ? 10500 : 8500;
        std::vector<Copy> copies(2);
        copy_install(
            copies[0], Root(0),
            script_host(script_to_games(row, modem ? script_modem_setup("") : script_serial_setup()), create),
            (modem ? "VORLAK_COM1=modem:listen:" : "VORLAK_COM1=listen:") + line);
        const fs::path book = Root(1).string() + "-phonebook.txt";
        copy_install(
            copies[1], Root(1),
            script_join(script_to_games(row, modem ? script_modem_setup("5550100") : script_serial_setup()),
                        create + 2000, true),
            modem ? "VORLAK_COM1=modem VORLAK_PHONEBOOK='" + book.string() + "'"
                  : "VORLAK_COM1=connect:" + line);
        std::ofstream(book) << "5550100 " << line << "\n";
        copy_start(copies[0]);
        const fs::path config = whole_test::installed_folder(Root(0)) / "SAVE" / "CONFIG.NET";
        const bool set_up = wait_until([&] { return fs::exists(config); });
        if (set_up) copy_start(copies[1]);
        for (Copy& copy : copies) copy_wait(copy);
        fs::remove(book);
        ASSERT_TRUE(set_up) << "the first copy never left its set-up screen";
        expect_same_game(copies);
    }
};

// The IPX runs and the two-player links run as CTest tests of their own, side by side.
class NetworkPlaysOverIpx : public NetworkPlays {};
class NetworkPlaysOverLinks : public NetworkPlays {};

TEST_F(NetworkPlaysOverIpx, TwoCopies) {
    PlayOverIpx(2);
}

TEST_F(NetworkPlaysOverIpx, FourCopies) {
    PlayOverIpx(4);
}

TEST_F(NetworkPlaysOverLinks, TwoCopiesOverASerialCable) {
    PlayOverLink(false);
}

TEST_F(NetworkPlaysOverLinks, TwoCopiesThroughTwoModems) {
    PlayOverLink(true);
}

} // namespace
