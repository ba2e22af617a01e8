// Input scripts from outside (VORLAK_INPUT files): the parser must refuse a script whole,
// naming a line, or give events that keep every promise of the format: known kinds, key
// codes and motions in their ranges, buttons 0..2, events in time order and same-time
// events in file order.
#include "platform/input_script.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::InputScriptEvent> events;
    std::string error;
    if (!platform::input_script_parse(text, &events, &error)) {
        if (error.compare(0, 5, "line ") != 0) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    // Each line gives at most two events (press and click give two).
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (events.size() > 2 * lines) std::abort();
    u32 last = 0;
    for (const auto& e : events) {
        if (e.millis < last) std::abort();
        last = e.millis;
        switch (e.kind) {
            case platform::InputScriptEvent::key: {
                const bool plain = e.a >= 1 && e.a <= 0x7F;
                const bool extended = e.a >= 0xE001 && e.a <= 0xE07F;
                if ((!plain && !extended && e.a != 0xE11D) || (e.b != 0 && e.b != 1)) std::abort();
                break;
            }
            case platform::InputScriptEvent::move:
                if (e.a < -16000 || e.a > 16000 || e.b < -16000 || e.b > 16000) std::abort();
                break;
            case platform::InputScriptEvent::button:
                if (e.a < 0 || e.a > 2 || (e.b != 0 && e.b != 1)) std::abort();
                break;
            case platform::InputScriptEvent::quit: break;
            default: std::abort();
        }
    }
    // Parsing is a function of the text alone.
    std::vector<platform::InputScriptEvent> again;
    if (!platform::input_script_parse(text, &again, nullptr) || again.size() != events.size()) std::abort();
    return 0;
}
