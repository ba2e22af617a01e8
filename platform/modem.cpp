/*
 * Emulates a modem as a serial line that sits between a port and a second line carrying the call.
 * Bytes written by the port are either parsed as commands or passed to the call, depending on the
 * mode and on whether data is flowing; result codes and received data share one queue, which the
 * port reads. Poll does all the timed work: it accepts and rings calls, reads the answer to a
 * dial, moves received data, completes the escape and ends waits, so it must be called regularly.
 * Modems in one process find each other through a table indexed by port.
 */
#include "platform/modem.h"

#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/serial_line.h"
#include "platform/settings.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace platform {
namespace {

// The values are the numbers sent in numeric mode, except that Report may replace kConnect with a
// code for the speed.
enum Result : u8 { kOk = 0, kConnect = 1, kRing = 2, kNoCarrier = 3, kError = 4, kNoDialtone = 6, kBusy = 7 };
constexpr u64 kRingInterval = 6000000;

// Keys are stored as digits_of leaves them, so adding and looking up must both reduce the number
// the same way.
std::map<std::string, std::string>& book() {
    static std::map<std::string, std::string> entries;
    return entries;
}

std::string digits_of(const std::string& number) {
    std::string out;
    for (char c : number)
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') out += c;
    return out;
}

class Modem;
// Modems enter themselves here when constructed and leave when destroyed; the table does not own
// them. Dialing "com:" targets and modem_state go through it.
Modem* modems[kSerialPorts] = {};

class Modem final : public SerialLine {
  public:
    Modem(u32 index, int listener, u16 port) : index_(index), listener_(listener), port_(port) {
        Defaults();
        modems[index_] = this;
    }
    ~Modem() override {
        // A replacement built for the same port before this one is destroyed has already taken the
        // entry, which must then stay.
        if (modems[index_] == this) modems[index_] = nullptr;
        if (listener_ >= 0) close(listener_);
    }

    void Write(u8 b) override {
        // DTR starts low, so bytes are ignored until Lines raises it.
        if (!dtr_) return;
        const u64 now = clock_micros();
        if (mode_ == Mode::online && data_) {
            const u64 guard = Guard();
            // The first escape character needs a guard time of silence before it, and the next two
            // must each follow within a guard time. A fourth one, or any other byte, clears the
            // count, so a longer run of '+' in the data does not escape. With S12=50, a last byte
            // at 0 s and pluses at 1.0, 1.1 and 1.2 s, Poll reports OK at 2.2 s.
            if (b == s_[2] && plus_count_ < 3 &&
                (plus_count_ > 0 ? now - plus_last_ <= guard : now - last_dte_ >= guard)) {
                ++plus_count_;
                plus_last_ = now;
            } else {
                plus_count_ = 0;
            }
            last_dte_ = now;
            // The escape characters go to the far end too, since it is not yet known whether they
            // will complete an escape.
            if (call_) call_->Write(b);
            return;
        }
        if (mode_ == Mode::dialing || mode_ == Mode::answering) {
            // A key pressed while a call is being made or awaited abandons it.
            EndCall();
            Report(kNoCarrier);
            // The key is used up by the abort: it is neither echoed nor taken as the start of a
            // command.
            return;
        }
        Command(b);
    }

    u32 Read(u8* out, u32 room) override {
        u32 n = 0;
        while (n < room && !out_.empty()) {
            out[n++] = out_.front();
            out_.pop_front();
        }
        return n;
    }

    void Lines(bool dtr, bool) override {
        // Only the fall of DTR acts. Besides ending a call or a wait, it forgets a half-typed
        // command, so the next one must begin with "AT" again.
        if (dtr_ && !dtr) {
            if (mode_ != Mode::command) {
                EndCall();
                Report(kNoCarrier);
            }
            in_line_ = false;
            got_a_ = false;
        }
        dtr_ = dtr;
    }

    void Poll() override {
        const u64 now = clock_micros();
        if (listener_ >= 0) {
            const int fd = tcp_accept(listener_);
            // At most one connection is accepted per Poll; OfferCall decides whether it rings, is
            // answered or is turned away as busy.
            if (fd >= 0) OfferCall(tcp_connection(fd, false));
        }
        if (incoming_) {
            incoming_->Poll();
            if (!incoming_->Carrier()) {
                incoming_.reset(); // the caller gave up
                rings_ = 0;
            } else if (now >= next_ring_) {
                // OfferCall makes the first ring due at once, so with S0=2 the call is answered at
                // the second ring, about 6 seconds after the first. RING is reported before
                // answering so that it precedes CONNECT.
                ++rings_;
                s_[1] = static_cast<u8>(rings_);
                next_ring_ = now + kRingInterval;
                Report(kRing);
                if (dtr_ && s_[0] > 0 && rings_ >= s_[0] && mode_ == Mode::command) Answer();
            }
        }
        if (call_) call_->Poll();
        switch (mode_) {
            case Mode::dialing: {
                u8 reply = 0;
                // The reply byte is looked for before the state of the line, so a 'B' that arrived
                // just before the other side closed still gives BUSY, not NO CARRIER.
                if (call_ && call_->Read(&reply, 1) == 1) {
                    if (reply == 'A') {
                        GoOnline();
                    } else {
                        EndCall();
                        Report(kBusy);
                    }
                } else if (!call_ || tcp_connect_state(call_.get()) < 0 ||
                           (tcp_connect_state(call_.get()) > 0 && !call_->Carrier()) || now >= deadline_) {
                    EndCall();
                    Report(kNoCarrier);
                }
                break;
            }
            case Mode::answering:
                // A call that arrives during the wait is answered by OfferCall, so only the S7
                // timeout is left to handle here.
                if (now >= deadline_) {
                    mode_ = Mode::command;
                    Report(kNoCarrier);
                }
                break;
            case Mode::online: {
                u8 buffer[256];
                for (;;) {
                    // The line is emptied before its carrier is checked, so the last bytes of a
                    // call reach the port ahead of NO CARRIER. Bytes that arrive while escaped to
                    // command mode are read but not kept.
                    const u32 got = call_->Read(buffer, sizeof buffer);
                    if (got == 0) break;
                    if (data_) out_.insert(out_.end(), buffer, buffer + got);
                }
                if (!call_->Carrier()) {
                    EndCall();
                    Report(kNoCarrier);
                    break;
                }
                // The silence after the third escape character can only be noticed here, as no
                // byte arrives to mark it. The call itself stays up.
                if (data_ && plus_count_ == 3 && now - plus_last_ >= Guard()) {
                    data_ = false;
                    plus_count_ = 0;
                    Report(kOk);
                }
                break;
            }
            case Mode::command: break;
        }
    }

    void Fds(std::vector<int>& out) const override {
        if (listener_ >= 0) out.push_back(listener_);
        if (call_) call_->Fds(out);
        if (incoming_) incoming_->Fds(out);
    }
    // Stays true while escaped to command mode, because the call is still up.
    bool Carrier() const override { return mode_ == Mode::online; }
    void Cut() override {
        if (call_) call_->Cut();
        if (incoming_) incoming_->Cut();
    }
    u16 ListenPort() const override { return port_; }

    // A call arrives from another modem; answered with 'B' at once when this one is busy.
    void OfferCall(std::unique_ptr<SerialLine> line) {
        if (!line) return;
        // The rejected line is polled once to push the 'B' out, and is then destroyed on return.
        if (mode_ == Mode::online || mode_ == Mode::dialing || incoming_) {
            line->Write('B');
            line->Poll();
            return;
        }
        incoming_ = std::move(line);
        rings_ = 0;
        next_ring_ = clock_micros();
        if (mode_ == Mode::answering) Answer();
    }

    ModemState State() const {
        ModemState st{};
        st.present = true;
        st.online = mode_ == Mode::online;
        st.data = st.online && data_;
        st.ringing = incoming_ != nullptr;
        st.dialing = mode_ == Mode::dialing;
        st.rings = rings_;
        for (int i = 0; i < 16; ++i) st.s[i] = s_[i];
        st.echo = echo_;
        st.verbose = verbose_;
        st.quiet = quiet_;
        return st;
    }

  private:
    enum class Mode { command, dialing, answering, online };

    // Used at construction and by Z and &F. It leaves the call alone, so Z hangs up separately
    // while &F keeps the connection. S0=0 means no automatic answer.
    void Defaults() {
        for (u8& r : s_) r = 0;
        s_[2] = '+';
        s_[3] = 13;
        s_[4] = 10;
        s_[5] = 8;
        s_[6] = 2;
        s_[7] = 50;
        s_[8] = 2;
        s_[9] = 6;
        s_[10] = 14;
        s_[11] = 95;
        s_[12] = 50;
        echo_ = true;
        verbose_ = true;
        quiet_ = false;
    }

    // S12 counts fiftieths of a second, 20000 microseconds each: 50 gives one second.
    u64 Guard() const { return static_cast<u64>(s_[12]) * 20000; }

    void Emit(const std::string& text) { out_.insert(out_.end(), text.begin(), text.end()); }

    void Report(Result code) {
        if (quiet_) return;
        // S3 and S4 are read afresh each time, so a program that changes them sees the new
        // characters in the next result.
        const std::string cr(1, static_cast<char>(s_[3]));
        const std::string lf(1, static_cast<char>(s_[4]));
        const u32 baud = serial_port_baud(index_);
        if (verbose_) {
            std::string text;
            switch (code) {
                case kOk: text = "OK"; break;
                case kConnect: text = "CONNECT " + std::to_string(baud); break;
                case kRing: text = "RING"; break;
                case kNoCarrier: text = "NO CARRIER"; break;
                case kError: text = "ERROR"; break;
                case kNoDialtone: text = "NO DIALTONE"; break;
                case kBusy: text = "BUSY"; break;
            }
            Emit(cr + lf + text + cr + lf);
        } else {
            u32 n = code;
            // At 9600 baud the verbose form is "CONNECT 9600" and the numeric one "12"; speeds
            // without a code of their own give 1. Numeric results end in a carriage return alone.
            if (code == kConnect)
                n = baud == 1200 ? 5 : baud == 2400 ? 10 : baud == 4800 ? 11 : baud == 9600 ? 12 : 1;
            Emit(std::to_string(n) + cr);
        }
    }

    // Reports nothing itself, because the result depends on the caller: H goes on to OK, a lost
    // line gives NO CARRIER. A call still ringing in incoming_ is not touched.
    void EndCall() {
        if (call_) call_->Poll(); // hand on what is queued before the line goes
        call_.reset();
        mode_ = Mode::command;
        data_ = false;
        plus_count_ = 0;
    }

    void GoOnline() {
        mode_ = Mode::online;
        data_ = true;
        plus_count_ = 0;
        // Counts as the last byte sent, so an escape right after CONNECT still needs its full
        // guard time.
        last_dte_ = clock_micros();
        Report(kConnect);
    }

    // Needs a waiting call. The 'A' must be the first byte on the line, since the dialing modem
    // takes the first byte it reads as the reply; the Poll sends it before any data.
    void Answer() {
        call_ = std::move(incoming_);
        rings_ = 0;
        call_->Write('A');
        call_->Poll();
        GoOnline();
    }

    void Command(u8 b) {
        if (echo_) out_.push_back(b);
        if (!in_line_) {
            const char c = static_cast<char>(std::toupper(b));
            if (got_a_ && c == 'T') {
                in_line_ = true;
                line_.clear();
                overflow_ = false;
            } else if (got_a_ && c == '/') {
                got_a_ = false;
                Execute(last_line_);
            } else {
                // Remembers only the byte just before, so "AAT" still starts a line but "ABT" does
                // not.
                got_a_ = c == 'A';
            }
            return;
        }
        if (b == s_[3]) {
            in_line_ = false;
            got_a_ = false;
            // A line of more than 255 kept characters is refused whole, and the line that "A/"
            // repeats stays as it was.
            if (overflow_) {
                Report(kError);
                return;
            }
            last_line_ = line_;
            Execute(line_);
        } else if (b == s_[5]) {
            if (!line_.empty()) line_.pop_back();
        } else if (b != s_[4] && b != ' ') {
            if (line_.size() >= 255)
                overflow_ = true;
            else
                line_ += static_cast<char>(b);
        }
    }

    // Missing digits read as 0, so "E" means "E0". Reading stops once the value reaches 100000,
    // which keeps it to six digits and clear of overflow; digits left over are then parsed as
    // commands.
    static u32 Number(const std::string& line, size_t* i) {
        u32 v = 0;
        while (*i < line.size() && std::isdigit(static_cast<unsigned char>(line[*i])) && v < 100000)
            v = v * 10 + static_cast<u32>(line[(*i)++] - '0');
        return v;
    }

    // Runs the commands from left to right. An error stops the line but does not undo what came
    // before: "E0S300=1" turns echo off and then gives ERROR. Commands that return early have
    // given their own result or will give one later; the others share the OK at the end.
    void Execute(const std::string& line) {
        size_t i = 0;
        while (i < line.size()) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
            switch (c) {
                case 'Z':
                    Number(line, &i);
                    // Z also drops a call that is still ringing, which H does not.
                    EndCall();
                    incoming_.reset();
                    Defaults();
                    break;
                case 'E': echo_ = Number(line, &i) != 0; break;
                case 'V': verbose_ = Number(line, &i) != 0; break;
                case 'Q': quiet_ = Number(line, &i) != 0; break;
                case 'H':
                    if (Number(line, &i) == 0) EndCall();
                    break;
                case 'S': {
                    const u32 reg = Number(line, &i);
                    // Something must follow the register number, either '=' or '?'. The range
                    // check keeps the index within s_.
                    if (reg > 255 || i >= line.size()) return Report(kError);
                    if (line[i] == '=') {
                        ++i;
                        const u32 value = Number(line, &i);
                        if (value > 255) return Report(kError);
                        s_[reg] = static_cast<u8>(value);
                    } else if (line[i] == '?') {
                        ++i;
                        char text[8];
                        std::snprintf(text, sizeof text, "%03u", s_[reg]);
                        Emit(std::string(1, static_cast<char>(s_[3])) + static_cast<char>(s_[4]) + text +
                             static_cast<char>(s_[3]) + static_cast<char>(s_[4]));
                    } else {
                        return Report(kError);
                    }
                    break;
                }
                // The rest of the line is the number, so no command can follow a dial.
                case 'D': return Dial(line.substr(i));
                case 'A':
                    if (incoming_) return Answer();
                    mode_ = Mode::answering;
                    // With S7 at its default this waits 50 seconds; until then there is no result
                    // unless a key or falling DTR ends the wait.
                    deadline_ = clock_micros() + static_cast<u64>(s_[7]) * 1000000;
                    return;
                case 'O':
                    Number(line, &i);
                    // Only an escaped call can be resumed; restarting the guard timing keeps the
                    // typed command from counting as silence.
                    if (call_ && mode_ == Mode::online) {
                        data_ = true;
                        plus_count_ = 0;
                        last_dte_ = clock_micros();
                        return Report(kConnect);
                    }
                    return Report(kNoCarrier);
                case 'I':
                    Number(line, &i);
                    Emit("\r\nVORLAK HAYES MODEM\r\n");
                    break;
                case 'L':
                case 'M':
                case 'X':
                case 'B':
                case 'N':
                case 'W': Number(line, &i); break;
                case '&':
                case '\\':
                    if (i >= line.size()) return Report(kError);
                    if (c == '&' && std::toupper(static_cast<unsigned char>(line[i])) == 'F') Defaults();
                    ++i;
                    Number(line, &i);
                    break;
                default: return Report(kError);
            }
        }
        Report(kOk);
    }

    // Starts a call and returns without a result unless it fails at once; Poll reports CONNECT,
    // BUSY or NO CARRIER later.
    void Dial(const std::string& rest) {
        size_t i = 0;
        if (i < rest.size() && (std::toupper(static_cast<unsigned char>(rest[i])) == 'T' ||
                                std::toupper(static_cast<unsigned char>(rest[i])) == 'P'))
            ++i;
        const std::string number = digits_of(rest.substr(i));
        if (number.empty()) return Report(kError);
        if (mode_ != Mode::command || call_) return Report(kError);
        const std::string target = modem_phonebook_lookup(number);
        if (target == "busy") return Report(kBusy);
        if (target == "no-dialtone") return Report(kNoDialtone);
        if (target.empty() || target == "no-carrier") return Report(kNoCarrier);
        if (target.rfind("com:", 0) == 0) {
            const std::string n = target.substr(4);
            // "com:2" gives index 1. Anything but a single digit 1 to 4 becomes 99, which the
            // range check below refuses along with empty ports and this modem itself.
            const u32 other = n.size() == 1 && n[0] >= '1' && n[0] <= '4' ? static_cast<u32>(n[0] - '1') : 99;
            if (other >= kSerialPorts || !modems[other] || modems[other] == this) return Report(kNoCarrier);
            MemoryPair pair = memory_pair(SerialFaults{}, 1);
            call_ = std::move(pair.a);
            // The other modem may answer or refuse inside this call, before this one is dialing;
            // its reply is read from call_ by a later Poll.
            modems[other]->OfferCall(std::move(pair.b));
        } else {
            call_ = tcp_dial(target);
            if (!call_) return Report(kNoCarrier);
        }
        mode_ = Mode::dialing;
        deadline_ = clock_micros() + static_cast<u64>(s_[7]) * 1000000;
    }

    u32 index_;
    int listener_;
    u16 port_;
    Mode mode_ = Mode::command;
    // False while on line means escaped: the call is up but the port's bytes are commands.
    bool data_ = false;
    bool dtr_ = false;
    bool echo_ = true, verbose_ = true, quiet_ = false;
    u8 s_[256] = {};
    std::deque<u8> out_;
    std::string line_, last_line_;
    bool in_line_ = false, got_a_ = false, overflow_ = false;
    // The call being dialed or in progress; a ringing one stays in incoming_ until Answer moves it
    // here.
    std::unique_ptr<SerialLine> call_;
    std::unique_ptr<SerialLine> incoming_;
    u32 rings_ = 0;
    u64 next_ring_ = 0;
    u64 deadline_ = 0;
    u64 last_dte_ = 0;
    u64 plus_last_ = 0;
    u32 plus_count_ = 0;
};

} // namespace

// Gives null for a port out of range, a phone line that is neither empty nor "listen:", or an
// address that cannot be listened on. The modem takes over the listening socket and closes it when
// destroyed.
std::unique_ptr<SerialLine> make_modem(u32 index, const std::string& phone_line) {
    if (index >= kSerialPorts) return nullptr;
    int listener = -1;
    u16 port = 0;
    if (!phone_line.empty()) {
        if (phone_line.rfind("listen:", 0) != 0) return nullptr;
        listener = tcp_listen(phone_line.substr(7), &port);
        if (listener < 0) return nullptr;
    }
    return std::make_unique<Modem>(index, listener, port);
}

bool modem_attach(u32 index, const std::string& phone_line) {
    return serial_configure(index, phone_line.empty() ? "modem" : "modem:" + phone_line);
}

void modem_phonebook_add(const std::string& number, const std::string& target) {
    book()[digits_of(number)] = target;
}

void modem_phonebook_clear() {
    book().clear();
}

std::string modem_phonebook_lookup(const std::string& number) {
    const std::string key = digits_of(number);
    // Without this, an entry whose number holds no digits would match any other such number.
    if (key.empty()) return {};
    auto it = book().find(key);
    if (it != book().end()) return it->second;
    const std::string path = setting_text("PHONEBOOK");
    if (path.empty()) return {};
    // The file is read again at each lookup that gets this far, so edits count from the next dial.
    // The first matching line wins, and a file that cannot be opened acts as an empty one.
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // The number may hold spaces; the last word is where it leads.
        std::istringstream words(line);
        std::string word, listed, target;
        while (words >> word) {
            // Each word joins the number only once another follows it: "555 0100 com:2" ends with
            // listed "5550100" and target "com:2". A line of one word leaves listed empty and is
            // skipped.
            listed += target;
            target = word;
        }
        if (listed.empty() || line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line[line.find_first_not_of(" \t")] == '#') continue;
        if (digits_of(listed) == key) return target;
    }
    return {};
}

ModemState modem_state(u32 index) {
    // A port without a modem gives an all-zero state, so present is false.
    if (index >= kSerialPorts || !modems[index]) return ModemState{};
    return modems[index]->State();
}

} // namespace platform
