// Writes the seed corpus of the sprite harness: sheets made here in the sheets' run-length
// form (a font of 225 glyphs with a text, and a sheet of pictures, once with its table file
// ending inside a record), in the harness's layout.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<std::string>; // '.' transparent, another character its colour

std::vector<uint8_t> encode(const Picture& rows) {
    std::vector<uint8_t> out;
    for (const std::string& row : rows) {
        size_t end = row.size();
        while (end > 0 && row[end - 1] == '.') --end;
        for (size_t i = 0; i < end;) {
            size_t j = i;
            if (row[i] == '.') {
                while (j < end && row[j] == '.' && j - i < 128) ++j;
                out.push_back(static_cast<uint8_t>(-static_cast<int>(j - i)));
            } else {
                while (j < end && row[j] != '.' && j - i < 127) ++j;
                out.push_back(static_cast<uint8_t>(j - i));
                for (size_t k = i; k < j; ++k) out.push_back(static_cast<uint8_t>(row[k]));
            }
            i = j;
        }
        out.push_back(0);
    }
    return out;
}

struct Sheet {
    std::vector<uint8_t> table, data;
    void add(const Picture& p) {
        const uint32_t offset = static_cast<uint32_t>(data.size());
        for (int i = 0; i < 4; ++i) table.push_back(static_cast<uint8_t>(offset >> (8 * i)));
        table.push_back(static_cast<uint8_t>(p.empty() ? 0 : p[0].size()));
        table.push_back(static_cast<uint8_t>(p.size()));
        const auto code = encode(p);
        data.insert(data.end(), code.begin(), code.end());
    }
    std::vector<uint8_t> input(uint8_t options, const std::string& text) const {
        std::vector<uint8_t> out = {options, static_cast<uint8_t>(table.size()),
                                    static_cast<uint8_t>(table.size() >> 8)};
        out.insert(out.end(), table.begin(), table.end());
        out.push_back(static_cast<uint8_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Glyph b: 1 + b % 4 columns by 5 rows, a pattern of its own.
Picture glyph(int b) {
    Picture p;
    const int w = 1 + b % 4;
    for (int r = 0; r < 5; ++r) {
        std::string row;
        for (int c = 0; c < w; ++c) row += ((b >> ((r + c) % 7)) & 1) ? static_cast<char>(b) : '.';
        p.push_back(row);
    }
    return p;
}

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Sheet font;
    font.add({});                                  // record 0, not used
    font.add({"...", "...", "...", "...", "..."}); // the space
    for (int b = 33; b < 256; ++b) font.add(glyph(b));
    Sheet pictures;
    pictures.add({"abc", "d.e", "fgh"});
    pictures.add({".....xx", "x.....x", "xxxxxxx"});
    pictures.add({std::string(130, 'q'), std::string(60, '.') + "rr"});
    pictures.add({});
    bool ok = write(dir / "font", font.input(0x00, "Imps dig\tgold\n\x0e"
                                                   "\x07lava \x04"
                                                   "mirrored\x04 end"));
    ok &= write(dir / "font_justified", font.input(0x47, "\x06left \x07right\x07 \x08"
                                                         "centre\x0b under\x0b"));
    ok &= write(dir / "pictures", pictures.input(0x1B, "abc"));
    // A table file that ends inside its last record.
    Sheet cut = pictures;
    cut.table.resize(cut.table.size() - 3);
    ok &= write(dir / "pictures_cut", cut.input(0x1B, "abc"));
    return ok ? 0 : 1;
}
