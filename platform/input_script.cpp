/*
 * Reads a whole text script into a list sorted by time, then hands its events to the input devices
 * as the clock passes their times. input_script_parse builds the list apart from the one being
 * played, so a bad script disturbs nothing; input_script_play installs it and rewinds.
 * input_script_feed must be called repeatedly: it moves a single index forward and only queues
 * input, which reaches the handlers at the next delivery.
 */
#include "platform/input_script.h"

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/pump.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

std::vector<InputScriptEvent> playing;
// Events before this index have been handed on. It never passes the size of playing, so the
// subtraction in input_script_pending cannot wrap.
size_t next_event = 0;

// Base 0 takes decimal, 0x hex and, after a leading zero, octal: 010 is 8. The whole word has to
// be used up, and out is written only on success. errno is cleared first because strtoll leaves it
// alone when it succeeds.
bool number(const std::string& word, long long low, long long high, long long* out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

bool key_code(const std::string& word, int* code) {
    // Names come before numbers, so the word 1 is the digit key with code 0x02, whereas 0x1 is no
    // name and gives code 1.
    const u16 named = key_code_from_name(word.c_str());
    if (named) {
        *code = named;
        return true;
    }
    long long v = 0;
    if (!number(word, 1, 0xFFFF, &v)) return false;
    const bool plain = v >= 1 && v <= 0x7F;
    const bool extended = v >= 0xE001 && v <= 0xE07F;
    if (!plain && !extended && v != 0xE11D) return false;
    *code = static_cast<int>(v);
    return true;
}

} // namespace

bool input_script_parse(const std::string& text, std::vector<InputScriptEvent>* events, std::string* error) {
    // Collected here first, so that the caller's list stays as it was when a later line fails.
    std::vector<InputScriptEvent> out;
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++line_number;
        // getline leaves the carriage return of a CR LF line ending in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment is skipped whole, whatever it holds.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) {
            // The longest valid line has four words; the bound keeps an overlong line from filling
            // memory.
            if (w.size() >= 8) return fail("too many words");
            w.push_back(word);
        }
        if (w.empty()) continue;
        long long millis = 0;
        if (!number(w[0], 0, 0xFFFFFFFFll, &millis)) return fail("bad time '" + w[0] + "'");
        if (w.size() < 2) return fail("no event");
        InputScriptEvent e{};
        e.millis = static_cast<u32>(millis);
        const std::string& what = w[1];
        if (what == "key") {
            if (w.size() != 4) return fail("expected: <millis> key <key> down|up|press");
            e.kind = InputScriptEvent::key;
            if (!key_code(w[2], &e.a)) return fail("unknown key '" + w[2] + "'");
            if (w[3] != "down" && w[3] != "up" && w[3] != "press") return fail("expected down, up or press");
            e.b = w[3] != "up";
            out.push_back(e);
            // A press becomes two events with the same time, down and then up; click below does
            // likewise.
            if (w[3] == "press") {
                e.b = 0;
                out.push_back(e);
            }
        } else if (what == "move") {
            if (w.size() != 4) return fail("expected: <millis> move <dx> <dy>");
            long long dx = 0, dy = 0;
            // This is also the limit of input_host_mouse_move, so scripted motion arrives there
            // unclipped.
            if (!number(w[2], -16000, 16000, &dx) || !number(w[3], -16000, 16000, &dy))
                return fail("motion outside -16000 .. 16000");
            e.kind = InputScriptEvent::move;
            e.a = static_cast<int>(dx);
            e.b = static_cast<int>(dy);
            out.push_back(e);
        } else if (what == "button") {
            if (w.size() != 4) return fail("expected: <millis> button left|right|middle down|up|click");
            e.kind = InputScriptEvent::button;
            if (w[2] == "left")
                e.a = 0;
            else if (w[2] == "right")
                e.a = 1;
            else if (w[2] == "middle")
                e.a = 2;
            else
                return fail("unknown button '" + w[2] + "'");
            if (w[3] != "down" && w[3] != "up" && w[3] != "click") return fail("expected down, up or click");
            e.b = w[3] != "up";
            out.push_back(e);
            if (w[3] == "click") {
                e.b = 0;
                out.push_back(e);
            }
        } else if (what == "quit") {
            if (w.size() != 2) return fail("expected: <millis> quit");
            e.kind = InputScriptEvent::quit;
            out.push_back(e);
        } else {
            return fail("unknown event '" + what + "'");
        }
    }
    // The sort must be stable: an unstable one could put the up of a press before its down, or
    // swap lines that share a time.
    std::stable_sort(out.begin(), out.end(), [](const InputScriptEvent& x, const InputScriptEvent& y) {
        return x.millis < y.millis;
    });
    // With a null events pointer the text is only checked.
    if (events) *events = std::move(out);
    return true;
}

void input_script_play(std::vector<InputScriptEvent> events) {
    playing = std::move(events);
    next_event = 0;
}

bool input_script_play_file(const std::string& path, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    // The limit is 64 MiB, tested once the file has been read and before it is parsed.
    if (text.str().size() > (64u << 20)) {
        if (error) *error = path + " is too large";
        return false;
    }
    std::vector<InputScriptEvent> events;
    std::string why;
    if (!input_script_parse(text.str(), &events, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    // Reached only after a complete parse, so a failure leaves the script in progress running.
    input_script_play(std::move(events));
    return true;
}

int input_script_feed() {
    int fed = 0;
    // Read once, so that the whole batch is measured against the same moment.
    const u32 now = clock_millis();
    while (next_event < playing.size() && playing[next_event].millis <= now) {
        const InputScriptEvent& e = playing[next_event++];
        switch (e.kind) {
            case InputScriptEvent::key: input_host_key(static_cast<u16>(e.a), e.b != 0); break;
            case InputScriptEvent::move: input_host_mouse_move(e.a, e.b); break;
            case InputScriptEvent::button: input_host_mouse_button(e.a, e.b != 0); break;
            // A quit counts as handed on and does not end the loop; other events already due still
            // follow it.
            case InputScriptEvent::quit: request_quit(); break;
        }
        ++fed;
    }
    return fed;
}

size_t input_script_pending() {
    return playing.size() - next_event;
}

} // namespace platform
