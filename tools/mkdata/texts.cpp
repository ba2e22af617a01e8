// DATA/TEXT.DAT: the game's 886 texts, each ended by a zero byte, from data/text/.
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace mkdata {

constexpr int kTextCount = 886;

// Parses a text source: "number<TAB>text" lines, "#" comments; "\n" in a text is a line end.
bool parse_texts(const std::string& source, std::vector<std::string>& texts) {
    // Every slot starts empty, so a number the source leaves out still takes its place as an empty
    // text.
    texts.assign(kTextCount, std::string());
    std::istringstream in(source);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        char* end = nullptr;
        const long n = std::strtol(line.c_str(), &end, 10);
        // The number must run right up to the first tab: "12x<TAB>" is refused, and so is 886. One
        // bad line fails the whole parse, with the texts before it already stored.
        if (tab == std::string::npos || end != line.c_str() + tab || n < 0 || n >= kTextCount) {
            std::fprintf(stderr, "mkdata: text line %d: expected \"number<TAB>text\"\n", line_number);
            return false;
        }
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // Only backslash-n is translated, and the extra step skips its 'n'; any other
            // backslash is kept as it stands.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += line[i];
            }
        }
        // When a number is repeated, the last line wins.
        texts[static_cast<size_t>(n)] = text;
    }
    return true;
}

namespace {

bool write_texts(const Context& ctx) {
    const std::string source = read_source(ctx, "text/english.txt");
    if (source.empty()) return false;
    std::vector<std::string> texts;
    if (!parse_texts(source, texts)) return false;
    std::vector<uint8_t> bytes;
    // No numbers are stored, so order is all that identifies a text: text 2 starts after the
    // second zero byte.
    for (const auto& t : texts) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
    return write_packed(ctx.installed / "DATA" / "TEXT.DAT", bytes);
}

MKDATA_WRITER("texts", write_texts);

} // namespace
} // namespace mkdata
