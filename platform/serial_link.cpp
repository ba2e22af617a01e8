// The lines behind the serial ports: memory cables with faults, TCP cables and connections,
// and pseudo-terminals.
#include "platform/clock.h"
#include "platform/serial_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace platform {

// Splits at the last colon and accepts only a dotted IPv4 address or "localhost"; names are not
// looked up. The outputs are written only on success. Port 0 passes, which lets a listener take
// any free port.
bool parse_address(const std::string& text, std::string* host, u16* port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    std::string h = text.substr(0, colon);
    if (h == "localhost") h = "127.0.0.1";
    in_addr probe{};
    if (inet_pton(AF_INET, h.c_str(), &probe) != 1) return false;
    const std::string p = text.substr(colon + 1);
    // Five digits reach 99999 at most, so `value` cannot overflow before the range test.
    if (p.size() > 5) return false;
    u32 value = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<u32>(c - '0');
    }
    if (value > 65535) return false;
    *host = h;
    *port = static_cast<u16>(value);
    return true;
}

namespace {

// --- Memory

u64 mix(u64& state) {
    u64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// State shared by both ends of a memory cable. Index 0 or 1 is the receiving side: `to[1]` holds
// what side 0 wrote.
struct Pipe {
    struct Item {
        u64 due;
        u8 byte;
    };
    std::deque<Item> to[2];
    u64 last_due[2] = {0, 0};
    SerialFaults faults;
    u64 rng;
    bool cut = false;
    bool closed[2] = {false, false};
};

class MemoryEnd final : public SerialLine {
  public:
    MemoryEnd(std::shared_ptr<Pipe> pipe, int side) : pipe_(std::move(pipe)), side_(side) {}
    // Bytes already queued toward the other end stay readable there; only its carrier and its
    // further writes are lost.
    ~MemoryEnd() override { pipe_->closed[side_] = true; }
    void Write(u8 byte) override {
        Pipe& p = *pipe_;
        if (p.cut || p.closed[1 - side_]) return;
        const SerialFaults& f = p.faults;
        // A fault set to 0 draws no random number, so enabling one changes the draws the others
        // see. The remainder is 0 to 999: loss = 1000 drops every byte, loss = 1 about one in a
        // thousand.
        if (f.loss && mix(p.rng) % 1000 < f.loss) return;
        if (f.corrupt && mix(p.rng) % 1000 < f.corrupt)
            byte = static_cast<u8>(byte ^ (1u << (mix(p.rng) % 8)));
        u64 due = clock_micros() + static_cast<u64>(f.delay_ms) * 1000;
        // The + 1 makes the full jitter_ms a possible result.
        if (f.jitter_ms) due += (mix(p.rng) % (static_cast<u64>(f.jitter_ms) + 1)) * 1000;
        const int other = 1 - side_;
        // Keeps bytes in order. With a 10 ms delay and 5 ms jitter, a byte written at 0 may be due
        // at 15 ms; a next one drawn for 10 ms is moved to 15 ms instead of overtaking it.
        if (due < p.last_due[other]) due = p.last_due[other];
        p.last_due[other] = due;
        p.to[other].push_back(Pipe::Item{due, byte});
    }
    u32 Read(u8* out, u32 room) override {
        std::deque<Pipe::Item>& q = pipe_->to[side_];
        const u64 now = clock_micros();
        u32 n = 0;
        // Due times never fall along the queue, so the first byte that is not due ends the read.
        while (n < room && !q.empty() && q.front().due <= now) {
            out[n++] = q.front().byte;
            q.pop_front();
        }
        return n;
    }
    bool Carrier() const override { return !pipe_->cut && !pipe_->closed[1 - side_]; }
    void Cut() override {
        pipe_->cut = true;
        pipe_->to[0].clear();
        pipe_->to[1].clear();
    }

  private:
    std::shared_ptr<Pipe> pipe_;
    int side_;
};

// --- TCP

bool make_sockaddr(const std::string& address, sockaddr_in* out) {
    std::string host;
    u16 port = 0;
    if (!parse_address(address, &host, &port)) return false;
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &out->sin_addr);
    return true;
}

// Returns at once with a socket that may still be connecting; Connection::Poll finds out how it
// ended. -1 means the attempt failed immediately.
int start_connect(const sockaddr_in& to) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    // Sends small writes without waiting to gather more, which matters for traffic of single
    // bytes.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// One connected (or connecting) stream socket with a small output queue.
class Connection {
  public:
    Connection() = default;
    ~Connection() { Close(); }
    void Adopt(int fd, bool connecting) {
        Close();
        fd_ = fd;
        connecting_ = connecting;
        failed_ = false;
    }
    // Unsent output is dropped, but `in_` is kept, so what the far end sent before hanging up can
    // still be read. `connecting_` may stay stale; the queries test `fd_` first.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        out_.clear();
    }
    bool open() const { return fd_ >= 0; }
    bool up() const { return fd_ >= 0 && !connecting_; }
    bool failed() const { return failed_; }
    bool connecting() const { return fd_ >= 0 && connecting_; }
    int fd() const { return fd_; }
    void Write(u8 byte) {
        if (fd_ < 0) return;
        if (out_.size() >= 65536) return; // the far end does not read: the byte is lost
        out_.push_back(byte);
        // Smaller amounts wait for the next Poll, which saves a system call per byte. While still
        // connecting, Flush does nothing and bytes collect.
        if (out_.size() >= 512) Flush();
    }
    void Poll() {
        if (fd_ < 0) return;
        if (connecting_) {
            pollfd p{fd_, POLLOUT, 0};
            // A zero timeout only asks. A connecting socket becomes writable on success and on
            // failure alike, so SO_ERROR must tell which it was.
            if (::poll(&p, 1, 0) <= 0) return;
            int error = 0;
            socklen_t len = sizeof error;
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                failed_ = true;
                Close();
                return;
            }
            connecting_ = false;
        }
        Flush();
        u8 buffer[1024];
        // Tested before each read of up to 1024 bytes, so `in_` can slightly exceed the bound.
        // Beyond it, data stays in the kernel and TCP slows the sender.
        while (in_.size() < 65536) {
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                in_.insert(in_.end(), buffer, buffer + got);
                continue;
            }
            // Zero means the far end closed. "Nothing yet" and an interrupted call keep the
            // connection; the next Poll tries again.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Close();
            break;
        }
    }
    u32 Read(u8* out, u32 room) {
        u32 n = 0;
        while (n < room && !in_.empty()) {
            out[n++] = in_.front();
            in_.pop_front();
        }
        return n;
    }
    bool HasInput() const { return !in_.empty(); }

  private:
    // Sends until the queue is empty or the socket takes no more. The deque is not contiguous, so
    // up to 1024 bytes are copied to a flat buffer, and only the part actually sent is removed.
    void Flush() {
        if (fd_ < 0 || connecting_) return;
        while (!out_.empty()) {
            u8 buffer[1024];
            size_t n = 0;
            while (n < sizeof buffer && n < out_.size()) {
                buffer[n] = out_[n];
                ++n;
            }
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the process.
            const ssize_t sent = send(fd_, buffer, n, MSG_NOSIGNAL);
            if (sent > 0) {
                out_.erase(out_.begin(), out_.begin() + sent);
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            Close();
            return;
        }
    }

    int fd_ = -1;
    bool connecting_ = false;
    bool failed_ = false;
    std::deque<u8> out_;
    std::deque<u8> in_;
};

// A null-modem cable over TCP.
class TcpCable final : public SerialLine {
  public:
    TcpCable(bool listen, const sockaddr_in& address, int listener, u16 port)
        : listen_(listen), address_(address), listener_(listener), port_(port) {}
    ~TcpCable() override {
        if (listener_ >= 0) close(listener_);
    }
    void Write(u8 byte) override {
        if (!cut_) conn_.Write(byte);
    }
    u32 Read(u8* out, u32 room) override { return conn_.Read(out, room); }
    void Poll() override {
        if (cut_) return;
        if (listen_) {
            // Accepts even while connected, so that a second caller is turned away at once rather
            // than left waiting in the backlog.
            const int fd = tcp_accept(listener_);
            if (fd >= 0) {
                if (conn_.open())
                    close(fd); // one cable, one other end
                else
                    conn_.Adopt(fd, false);
            }
        } else if (!conn_.open() && clock_micros() >= retry_at_) {
            // At most one attempt per 250 ms; the initial 0 lets the first Poll dial immediately.
            // The attempt in progress counts as open and is not restarted.
            retry_at_ = clock_micros() + 250000;
            const int fd = start_connect(address_);
            if (fd >= 0) conn_.Adopt(fd, true);
        }
        conn_.Poll();
    }
    void Fds(std::vector<int>& out) const override {
        if (listener_ >= 0) out.push_back(listener_);
        // A socket still connecting is left out: waiters ask for input, while the end of a connect
        // shows as writability.
        if (conn_.up()) out.push_back(conn_.fd());
    }
    bool Carrier() const override { return conn_.up(); }
    void Cut() override {
        // Permanent: Poll returns early from here on, so the cable neither accepts nor dials
        // again.
        cut_ = true;
        conn_.Close();
    }
    u16 ListenPort() const override { return port_; }

  private:
    bool listen_;
    sockaddr_in address_;
    int listener_;
    u16 port_;
    Connection conn_;
    u64 retry_at_ = 0;
    bool cut_ = false;
};

class TcpConnectionLine final : public SerialLine {
  public:
    TcpConnectionLine(int fd, bool connecting) { conn_.Adopt(fd, connecting); }
    void Write(u8 byte) override { conn_.Write(byte); }
    u32 Read(u8* out, u32 room) override { return conn_.Read(out, room); }
    void Poll() override { conn_.Poll(); }
    void Fds(std::vector<int>& out) const override {
        // Unlike the cable, this includes a socket that is still connecting.
        if (conn_.open()) out.push_back(conn_.fd());
    }
    // The carrier lasts while the connection does (and while bytes it brought are unread).
    bool Carrier() const override { return conn_.up() || conn_.HasInput(); }
    void Cut() override { conn_.Close(); }
    int State() const { return conn_.up() ? 1 : conn_.connecting() ? 0 : -1; }

  private:
    Connection conn_;
};

// --- Pseudo-terminal

class PtyLine final : public SerialLine {
  public:
    PtyLine(int master, int slave, std::string name, std::string link)
        : master_(master), slave_(slave), name_(std::move(name)), link_(std::move(link)) {}
    ~PtyLine() override {
        // The link goes first, so its name does not outlast the terminal it points to.
        if (!link_.empty()) unlink(link_.c_str());
        close(slave_);
        close(master_);
    }
    void Write(u8 byte) override {
        if (cut_) return;
        // Only an interrupted write is repeated. The master does not block, so when its buffer is
        // full the byte is dropped.
        for (int tries = 0; tries < 3; ++tries) {
            const ssize_t n = write(master_, &byte, 1);
            if (n == 1 || (n < 0 && errno != EINTR)) return;
        }
    }
    u32 Read(u8* out, u32 room) override {
        if (cut_) return 0;
        const ssize_t n = read(master_, out, room);
        // Nothing to read shows up as an error on a non-blocking master and is reported as 0
        // bytes.
        return n > 0 ? static_cast<u32>(n) : 0;
    }
    void Fds(std::vector<int>& out) const override { out.push_back(master_); }
    void Cut() override { cut_ = true; }
    bool Carrier() const override { return !cut_; }
    std::string PtyName() const override { return name_; }

  private:
    int master_;
    int slave_;
    std::string name_;
    std::string link_;
    bool cut_ = false;
};

} // namespace

// Both ends hold the same Pipe, so it lives until the second is destroyed. They also draw from one
// random sequence, so the faults depend on the order in which the two sides write.
MemoryPair memory_pair(const SerialFaults& faults, u32 seed) {
    auto pipe = std::make_shared<Pipe>();
    pipe->faults = faults;
    pipe->rng = 0x5EED5EEDull ^ (static_cast<u64>(seed) << 17);
    MemoryPair pair;
    pair.a = std::make_unique<MemoryEnd>(pipe, 0);
    pair.b = std::make_unique<MemoryEnd>(pipe, 1);
    return pair;
}

int tcp_listen(const std::string& address, u16* bound_port) {
    sockaddr_in at{};
    if (!make_sockaddr(address, &at)) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    // Allows binding again while connections of an earlier listener linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    // Asks for the real port, since binding to port 0 lets the system choose one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    if (bound_port) *bound_port = ntohs(bound.sin_port);
    return fd;
}

int tcp_accept(int listener) {
    if (listener < 0) return -1;
    // Never waits when the listener is non-blocking, as those from tcp_listen are. The flags are
    // given again because Linux does not pass them on from the listener.
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::unique_ptr<SerialLine> tcp_cable(bool listen, const std::string& address) {
    sockaddr_in at{};
    if (!make_sockaddr(address, &at)) return nullptr;
    int listener = -1;
    u16 port = ntohs(at.sin_port);
    if (listen) {
        listener = tcp_listen(address, &port);
        if (listener < 0) return nullptr;
    }
    return std::make_unique<TcpCable>(listen, at, listener, port);
}

// The line takes over the descriptor and closes it when destroyed.
std::unique_ptr<SerialLine> tcp_connection(int fd, bool connecting) {
    if (fd < 0) return nullptr;
    return std::make_unique<TcpConnectionLine>(fd, connecting);
}

std::unique_ptr<SerialLine> tcp_dial(const std::string& address) {
    sockaddr_in at{};
    if (!make_sockaddr(address, &at)) return nullptr;
    const int fd = start_connect(at);
    if (fd < 0) return nullptr;
    return tcp_connection(fd, true);
}

int tcp_connect_state(const SerialLine* line) {
    const auto* c = dynamic_cast<const TcpConnectionLine*>(line);
    // Null and every other kind of line count as connected, having no connecting phase to report.
    return c ? c->State() : 1;
}

std::unique_ptr<SerialLine> pty_line(const std::string& link) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) return nullptr;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return nullptr;
    }
    // Holding the slave open keeps the master readable while no program has it open.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        close(master);
        return nullptr;
    }
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        // Raw mode stops the terminal layer from echoing, translating line ends or acting on
        // control characters, any of which would alter the byte stream. It is set before the link
        // appears, so a program that opens by the link finds it in place.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    if (!link.empty()) {
        // symlink fails if the name exists, so a leftover from an earlier run is removed first.
        unlink(link.c_str());
        if (symlink(name, link.c_str()) != 0) {
            close(slave);
            close(master);
            return nullptr;
        }
    }
    return std::make_unique<PtyLine>(master, slave, name, link);
}

} // namespace platform
