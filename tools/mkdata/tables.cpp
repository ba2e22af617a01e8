// DATA\creature.txt: the data tables file, copied from data/creature.txt. The game opens it
// relative to its current directory, which is the installed tree.
#include "tools/mkdata/mkdata.h"

#include <cstdio>

namespace {

// Every cell of the authored file is filled: the reader takes a run of tabs as one
// separator, so an empty cell would shift the columns after it.
bool cells_filled(const std::string& text) {
    size_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (c != '\t') continue;
        const char next = i + 1 < text.size() ? text[i + 1] : '\n';
        if (next == '\t' || next == '\n' || next == '\r') {
            std::fprintf(stderr, "mkdata: creature.txt line %zu has an empty cell\n", line);
            return false;
        }
    }
    return true;
}

bool write_tables(const mkdata::Context& ctx) {
    const std::string text = mkdata::read_source(ctx, "creature.txt");
    if (text.empty() || text.size() >= 262144 || !cells_filled(text)) return false;
    return mkdata::write_text(ctx.installed / "DATA" / "creature.txt", text);
}

} // namespace

MKDATA_WRITER("tables", write_tables);
