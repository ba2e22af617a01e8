// The eye lenses: the compound eye's row records (bounded at 26 spans), the displacement
// maps' clamping, the shade pattern's rows, and the lens choice with the built data set
// (pattern files, palette lenses, buffers by memory class).
#include <gtest/gtest.h>

#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/update.h"
#include "game/render/draw.h"
#include "game/render/camera.h"
#include "game/render/eyelens.h"
#include "platform/png.h"
#include "library/dos/display.h"
#include "tests/game/render/level_view.h"
#include "tests/whole/data_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Filling from the right makes each new span the leftmost, so the insertion has to move older
// spans along and, once 26 are held, let some go. That is the path on which a write past the
// record would happen.
TEST(HexLensRow, ARowKeepsAtMostTwentySixSpansInOrder) {
    // A row record followed by a guard that must stay untouched.
    struct {
        // A byte array needs no alignment, so guard begins exactly at sizeof(HexLensRow) and the
        // first byte written past the record lands in it.
        HexLensRow row;
        u8 guard[64];
    } block;
    // Zeroing gives span_count 0, the empty row that insertion starts from. The guard is filled
    // second because this call clears it too.
    std::memset(&block, 0, sizeof block);
    std::memset(block.guard, 0x5A, sizeof block.guard);
    // Forty facets on one row, given from right to left.
    for (s32 i = 39; i >= 0; --i) hex_lens_insert_span(&block.row, i * 8, i * 8 + 6, 320, s8(i), s8(-i));
    // Of the forty spans offered, 26 remain. The strict comparison on the next line also rules out
    // two spans with the same start.
    EXPECT_EQ(u32(block.row.span_count), u32(HEX_LENS_ROW_SPANS));
    for (s32 i = 1; i < HEX_LENS_ROW_SPANS; ++i) EXPECT_LT(s32(block.row.start[i - 1]), s32(block.row.start[i])) << i;
    for (u8 g : block.guard) ASSERT_EQ(g, 0x5A) << "the record wrote past its end";

    // Each case is one insertion at width 320. Where count is 0, first is not compared, so its -1
    // stands for no value.
    struct Case {
        const char* what;
        s32 start, end;
        u32 count;     // spans afterwards
        s32 first;     // the first start afterwards
        s8 first_dx;
    } cases[] = {
        {"a start equal to one there replaces its shifts", 0, 10, 1, 0, 9},
        {"a negative start counts as 0", -5, 10, 1, 0, 7},
        {"a start of the width or more is ignored", 320, 330, 0, -1, 0},
        {"a start not left of its end is ignored", 40, 40, 0, -1, 0},
        {"a later span goes behind", 50, 60, 1, 50, 3},
    };
    for (const Case& c : cases) {
        HexLensRow row{};
        // The first two cases need a span already at start 0, with shift 1. Inserting at 0 matches
        // it directly, and -5 matches it after being raised to 0, so the count stays 1 and only
        // the shift changes. The other three cases begin with an empty row.
        if (c.start == 0 || c.start == -5) hex_lens_insert_span(&row, 0, 5, 320, 1, 1);
        // first_dx is both the shift handed in and the shift expected back. The values 9 and 7
        // differ from the 1 already there, so a span left unreplaced would show.
        hex_lens_insert_span(&row, c.start, c.end, 320, c.first_dx, 0);
        EXPECT_EQ(u32(row.span_count), c.count) << c.what;
        if (c.count > 0) {
            EXPECT_EQ(s32(row.start[0]), c.first) << c.what;
            EXPECT_EQ(s32(row.shift_x[0]), s32(c.first_dx)) << c.what;
        }
    }
}

TEST(HexLensRow, TheBuiltFacetsStayInsideEveryRowRecord) {
    for (const auto& size : {std::pair{320, 200}, std::pair{640, 400}}) {
        const s32 w = size.first, h = size.second;
        // One record more than the picture has rows: the extra one, at index h, is filled with
        // 0x77 and must come back unchanged, which shows that the builder stopped at row h - 1.
        std::vector<HexLensRow> rows(size_t(h) + 1);
        std::memset(&rows[size_t(h)], 0x77, sizeof(HexLensRow));
        hex_lens_build(rows.data(), w, h);
        s32 spans = 0;
        for (s32 r = 0; r < h; ++r) {
            const HexLensRow& row = rows[size_t(r)];
            // An assertion that stops the test, because the next loop indexes start[] up to
            // span_count and would leave the array if the count were too large.
            ASSERT_LE(u32(row.span_count), u32(HEX_LENS_ROW_SPANS)) << w << " row " << r;
            for (u32 i = 1; i < row.span_count; ++i) ASSERT_LT(s32(row.start[i - 1]), s32(row.start[i])) << r;
            spans += s32(row.span_count);
        }
        // More spans than rows means over one span per row on average: above 200 for the small
        // picture and above 400 for the large one. It keeps the limits above from passing on empty
        // rows.
        EXPECT_GT(spans, h) << "facets cover the rows";
        const u8* guard = reinterpret_cast<const u8*>(&rows[size_t(h)]);
        for (size_t i = 0; i < sizeof(HexLensRow); ++i) ASSERT_EQ(guard[i], 0x77);
        // Applying reads only inside the source picture.
        std::vector<u8> source(size_t(w) * size_t(h), 9), out(size_t(w) * size_t(h), 0);
        hex_lens_apply(rows.data(), source.data(), out.data(), w, h, w, 1);
        // The source is 9 throughout, so the middle pixel becomes 9 whatever shift its facet has.
        // A 0 here would mean that no span covered it.
        EXPECT_EQ(out[size_t(w) * size_t(h / 2) + size_t(w / 2)], 9);
        EXPECT_EQ(out[size_t(w / 2)], 0) << "row 0 keeps what it had";
    }
}

// A map entry is an index into the source, y * W + x, and applying the map copies source[map[i]]
// to out[i]. An entry outside 0 to 63999 would therefore read outside the 320 by 200 picture.
TEST(LensDisplacement, MapsStayInsideThePicture) {
    constexpr s32 W = 320, H = 200;
    std::vector<s32> map(W * H);
    for (const s32 kind : {1, 2}) {
        lens_displacement_build(map.data(), W, H, W, kind);
        for (const s32 entry : map) ASSERT_TRUE(entry >= 0 && entry < W * H) << kind;
    }
    // Ripple: at the left edge source x would go below 0 on some rows: clamped to column 0.
    lens_displacement_build(map.data(), W, H, W, 1);
    bool clamped = false;
    // The remainder by W is the source column of the row's leftmost pixel. One row with column 0
    // is enough, since the ripple may push other rows to the right.
    for (s32 y = 0; y < H; ++y) clamped |= map[size_t(y * W)] % W == 0;
    EXPECT_TRUE(clamped);
    // Fish-eye: the middle shows the middle, the corner shows the corner.
    lens_displacement_build(map.data(), W, H, W, 2);
    // The middle is index 100 * 320 + 160 = 32160 and must map to itself.
    EXPECT_EQ(map[size_t((H / 2) * W + W / 2)], (H / 2) * W + W / 2);
    EXPECT_EQ(map[0], 0);
    std::vector<u8> source(W * H), out(W * H);
    // The values wrap at 256, yet neighbours still differ: by 1 along a row and by 64 from row to
    // row (320 modulo 256). A copy from the pixel beside or below the right one would be noticed.
    for (s32 i = 0; i < W * H; ++i) source[size_t(i)] = u8(i);
    lens_displacement_apply(out.data(), source.data(), map.data(), W, H, W);
    EXPECT_EQ(out[size_t(57 * W + 33)], source[size_t(map[size_t(57 * W + 33)])]);
}

TEST(LensPattern, ShadeRowsComeFromTheTwoPatternReads) {
    // The pattern is 256 by 256 bytes, indexed as row * 256 + column, and the shade table holds 64
    // rows of 256 colours.
    std::vector<u8> pattern(65536), shade(64 * 256), source(16 * 8), out(16 * 8);
    for (s32 i = 0; i < 65536; ++i) pattern[size_t(i)] = u8(i * 31 + (i >> 8));
    // Every shade entry holds its own row number, so an output pixel tells which row was picked,
    // whatever the source colour was.
    for (s32 row = 0; row < 64; ++row)
        for (s32 c = 0; c < 256; ++c) shade[size_t(row * 256 + c)] = u8(row);
    for (size_t i = 0; i < source.size(); ++i) source[i] = u8(i);
    LensPattern p{};
    lens_pattern_init(&p, pattern.data(), shade.data(), nullptr);
    EXPECT_EQ(p.ub, 50);
    EXPECT_EQ(p.vb, 128);
    // One advance moves ub from 50 to 53 and vb from 128 to 131. The reads checked below use these
    // advanced positions, so it has to come before the apply.
    lens_pattern_advance(&p);
    EXPECT_EQ(p.ua, 2);
    EXPECT_EQ(p.va, 1);
    EXPECT_EQ(p.ub, 53);
    EXPECT_EQ(p.vb, 131);
    EXPECT_EQ(p.fade_level, 1024);
    lens_pattern_apply(&p, out.data(), 16, source.data(), 16, 16, 8);
    for (s32 r = 0; r < 8; ++r)
        for (s32 x = 0; x < 16; ++x) {
            // The first read moves right with x and down with r. The second has the axes swapped
            // and runs backwards. The u8 casts wrap each coordinate at 256, which keeps both reads
            // inside the pattern.
            const s32 p1 = pattern[size_t(u8(p.va + r) * 256 + u8(p.ua + x))];
            const s32 p2 = pattern[size_t(u8(p.vb - x) * 256 + u8(p.ub - r))];
            // At r = 0, x = 0 the reads are pattern[258] = 63 and pattern[33589] = 238. Their sum
            // 301 divided by 8 is 37, which the limit brings down to row 32. Without the limit,
            // sums up to 510 would reach row 63.
            EXPECT_EQ(out[size_t(r * 16 + x)], std::min((p1 + p2) / 8, 32)) << r << "," << x;
        }
}

// The data set is copied once per suite, while each test opens its own level view on it. LensShown
// inherits the suite functions, so it gets a copy of its own after this suite's has been removed.
class EyeLensData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time from sharing, and
        // deleting, one another's folder.
        root_ = fs::temp_directory_path() / ("vorlak-eyelens-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    void SetUp() override {
        ASSERT_EQ(view_.open(root_, 1, 320, 200), "");
        // Both globals outlive the test, so the values they have after the view is opened are kept
        // here and put back by TearDown.
        saved_class_ = memory_class;
        saved_mode_ = ztDisplay.screen_mode;
        // Class 16 is what the lens buffers need; with class 8 the allocation leaves the lenses
        // unavailable. Tests that want that case lower it themselves.
        memory_class = 16;
        ztDisplay.screen_mode = 1;
    }
    void TearDown() override {
        // Some tests have already freed the buffers or never had any, so this call must also work
        // when there is nothing to free.
        eyelens_free_buffers();
        memory_class = saved_class_;
        ztDisplay.screen_mode = saved_mode_;
        view_.close();
    }
    // A file that cannot be opened gives an empty vector and no error, so a caller has to check
    // the size before indexing.
    static std::vector<u8> data_file(const std::string& name) {
        std::ifstream in(root_ / "C" / "VORLAK" / "DATA" / name, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static fs::path root_;
    level_view::LevelView view_;
    s32 saved_class_ = 0;
    u16 saved_mode_ = 0;
};
fs::path EyeLensData::root_;

// The class is read when allocating, so the same test can go from no lenses to lenses by raising
// it and calling again.
TEST_F(EyeLensData, BuffersNeedMemoryClassSixteen) {
    memory_class = 8;
    eyelens_alloc_buffers();
    EXPECT_EQ(game.state_flags & GSF_LENSES_AVAILABLE, 0);
    eyelens_set_lens(1);
    EXPECT_EQ(game.current_lens, 0) << "no lens without lenses";
    memory_class = 16;
    eyelens_alloc_buffers();
    EXPECT_NE(game.state_flags & GSF_LENSES_AVAILABLE, 0);
    EXPECT_NE(eyelens_source_buffer(), nullptr);
    eyelens_free_buffers();
    EXPECT_EQ(game.state_flags & GSF_LENSES_AVAILABLE, 0);
}

TEST_F(EyeLensData, EachLensKindIsPreparedAndDrawn) {
    eyelens_alloc_buffers();
    std::vector<u8> source(320 * 200);
    // The exclusive or of column and row differs between direct neighbours both ways, so even a
    // displacement by one pixel changes the picture.
    for (size_t i = 0; i < source.size(); ++i) source[i] = u8((i % 320) ^ (i / 320));
    // Kinds 1 to 12 change the pixels. Kinds 13 and 14 work through the player's palette and have
    // their own test.
    for (s32 kind = 1; kind <= 12; ++kind) {
        eyelens_set_lens(kind);
        EXPECT_EQ(game.current_lens, kind);
        EXPECT_EQ(game.prepared_lens, kind) << "prepared";
        EXPECT_TRUE(eyelens_distorts()) << kind;
        std::vector<u8> out(320 * 200, 0);
        EXPECT_EQ(eyelens_apply(out.data(), 320, source.data()), 1) << kind;
        EXPECT_NE(out, source) << "lens " << kind << " changes the picture";
    }
    // The pattern lens reads the data set's pattern file: pixel (0, 0) of the first frame.
    eyelens_set_lens(4);
    // The size must be exactly 256 * 256, because the expected value below reads index 128 * 256 +
    // 50 = 32818.
    const std::vector<u8> frac = data_file("frac00.dat");
    ASSERT_EQ(frac.size(), 65536u);
    std::vector<u8> out(320 * 200, 0);
    eyelens_apply(out.data(), 320, source.data());
    // These are the starting positions, column 0 of row 0 and column 50 of row 128. The loop has
    // already drawn lens 4 once, so this also shows that choosing it again after another lens
    // starts the pattern anew.
    const s32 s = std::min((frac[0] + frac[u8(128) * 256 + 50]) / 8, 32);
    EXPECT_EQ(out[0], fade_table[s * 256 + source[0]]);
    eyelens_set_lens(99);
    EXPECT_EQ(game.current_lens, 0) << "an unknown kind leaves no lens";
}

// palette_hold names the palette a lens keeps in force, and palette is the one in use. Choosing a
// palette lens sets both, and leaving it must clear the hold and return to the main palette before
// the next lens takes over.
TEST_F(EyeLensData, APaletteLensHoldsItsPaletteUntilAnotherLens) {
    eyelens_alloc_buffers();
    Player* local = player_get(my_player_number);
    eyelens_set_lens(13);
    EXPECT_EQ(u32(local->palette_hold), PLAYER_PALETTE_DOG);
    EXPECT_EQ(u32(local->palette), PLAYER_PALETTE_DOG);
    EXPECT_FALSE(eyelens_distorts()) << "the palette does the work";
    eyelens_set_lens(2);
    EXPECT_EQ(u32(local->palette_hold), 0u);
    EXPECT_EQ(u32(local->palette), PLAYER_PALETTE_MAIN) << "the normal palette first";
    EXPECT_EQ(game.current_lens, 2);
    eyelens_set_lens(14);
    EXPECT_EQ(u32(local->palette_hold), PLAYER_PALETTE_VAMPIRE);
    eyelens_set_lens(0);
    EXPECT_EQ(u32(local->palette_hold), 0u);
    EXPECT_EQ(game.current_lens, 0);
}

TEST_F(EyeLensData, ReinitBringsBackTheLensOfTheRecord) {
    eyelens_alloc_buffers();
    eyelens_set_lens(3);
    // The argument is the lens number from the game record, so reinit must bring that lens back in
    // working order, not just keep the number.
    eyelens_reinit(game.current_lens);
    EXPECT_EQ(game.current_lens, 3);
    EXPECT_TRUE(eyelens_distorts());
    // The buffers were allocated under class 16. Reinit has to look at the class again and end
    // with no lens, even though lens 3 was working a moment before.
    memory_class = 8;
    eyelens_reinit(3);
    EXPECT_EQ(game.current_lens, 0);
    EXPECT_FALSE(eyelens_distorts());
}

} // namespace

// ---- It shows: the possession view through each lens, a fade's steps ------------------------

namespace {

// The order of the two operations and the wrap at 32 bits are part of the result: changing either
// would make all the stored checksums invalid.
u32 shown_checksum(const std::vector<u8>& pixels) {
    u32 h = 2166136261u;
    for (u8 c : pixels) h = (h ^ c) * 16777619u;
    return h;
}

class LensShown : public EyeLensData {
  protected:
    // Does nothing unless the environment variable names a folder, so an ordinary run writes no
    // pictures.
    void write_png(const std::string& name) const {
        const char* dir = std::getenv("VORLAK_RENDER_FRAMES");
        if (!dir) return;
        u8 rgb[768];
        const u8* palette = view_.palette();
        // Widens palette levels from 0..63 to 0..255: 63 gives 252 + 3 = 255 and 32 gives 128 + 2
        // = 130. Multiplying by 4 alone would stop at 252.
        for (int i = 0; i < 768; ++i) rgb[i] = u8(palette[i] * 4 + palette[i] / 16);
        fs::create_directories(dir);
        EXPECT_TRUE(platform::png_write_file(std::string(dir) + "/" + name + ".png",
                                             platform::png_encode_indexed(view_.screen.data(), 320, 200, 320, rgb, 256)));
    }
    // Placed relative to the heart, so the shot follows the level's heart and needs no fixed map
    // coordinates.
    level_view::Shot inside() const {
        const MapPosition h = view_.heart;
        return {"inside", 1, h.x + 5 * 256, h.y + 2 * 256, 300, 1536, 0, 0, 0, 0, true};
    }
    level_view::Shot above() const {
        const MapPosition h = view_.heart;
        return {"above", 2, h.x, h.y, 0, 0, -266, 6000, 0, 0, true};
    }
};

// Each frame's checksum (FNV-1a of its pixels). After a change meant to alter the pictures,
// look at the frames (VORLAK_RENDER_FRAMES=<folder> writes them), then print the table anew
// with VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^LensShown' -V.
struct LensGolden {
    const char* name;
    u32 checksum;
};
// The names are the lookup keys and must match those built in the test: the lens kind in two
// digits, or the fade's step before the frame is drawn.
const LensGolden kLensGolden[] = {
    {"lens_00", 0x298df415u},     {"lens_01", 0xab6f6d32u},     {"lens_02", 0x7025274au},
    {"lens_03", 0xa6cf33eau},     {"lens_04", 0x3ad52190u},     {"lens_05", 0xfd1a1332u},
    {"lens_06", 0xcd43fb72u},     {"lens_07", 0x321c615bu},     {"lens_08", 0x94dc609fu},
    {"lens_09", 0x2ca418bfu},     {"lens_10", 0xd572b94bu},     {"lens_11", 0xc9f167b8u},
    {"lens_12", 0xbe5bffaau},     {"fade_in_00", 0x9399f716u},  {"fade_in_12", 0x562ee0c9u},
    {"fade_in_28", 0x0d575760u},  {"fade_out_32", 0x68f893ebu}, {"fade_out_16", 0x7962b62eu},
    {"fade_out_04", 0xd987a9a1u},
};

// The result is recorded before anything else, so the printed table holds every frame. In update
// mode the comparison is skipped; otherwise a name that the table lacks is a failure, so a new
// frame cannot go unchecked.
void lens_golden_check(std::vector<std::pair<std::string, u32>>& seen, const std::string& name, u32 checksum) {
    seen.emplace_back(name, checksum);
    if (std::getenv("VORLAK_UPDATE_GOLDEN")) return;
    for (const LensGolden& g : kLensGolden)
        if (name == g.name) {
            EXPECT_EQ(checksum, g.checksum) << name << ": now 0x" << std::hex << checksum;
            return;
        }
    ADD_FAILURE() << name << " has no golden checksum";
}

TEST_F(LensShown, ThePossessionViewThroughEachLensAndAFadesSteps) {
    std::vector<std::pair<std::string, u32>> seen;
    // The map picture is read from the game's own folder, as the program finds it.
    char kept_directory[sizeof program_directory];
    std::memcpy(kept_directory, program_directory, sizeof kept_directory);
    std::snprintf(program_directory, sizeof program_directory, "C:\\VORLAK");
    eyelens_alloc_buffers();
    ASSERT_NE(game.state_flags & GSF_LENSES_AVAILABLE, 0);
    std::vector<u8> plain;
    // Kind 0 has to come first: its frame is the plain view that the twelve others are compared
    // with.
    for (s32 kind = 0; kind <= 12; ++kind) {
        eyelens_set_lens(kind);
        view_.compose(inside());
        char name[16];
        std::snprintf(name, sizeof name, "lens_%02d", int(kind));
        write_png(name);
        if (kind == 0)
            plain = view_.screen;
        else
            EXPECT_NE(view_.screen, plain) << name << " differs from the plain view";
        lens_golden_check(seen, name, shown_checksum(view_.screen));
    }
    // The last lens would otherwise stay on and colour the fade frames.
    eyelens_set_lens(0);
    // The fades from the dungeon view above the heart.
    Player& p = game.players[0];
    p.dungeon_camera_kind = 2;
    view_.compose(above());
    const std::vector<u8> dungeon = view_.screen;
    // View kind 6 counts up by 4 a frame and kind 7 counts down by 4. Starting from 28, the step
    // expected after the frame is 4, not 32.
    struct Step {
        u8 view_kind;
        s32 step, next;
        const char* name;
    } steps[] = {{6, 0, 4, "fade_in_00"},    {6, 12, 16, "fade_in_12"},  {6, 28, 4, "fade_in_28"},
                 {7, 32, 28, "fade_out_32"}, {7, 16, 12, "fade_out_16"}, {7, 4, 0, "fade_out_04"}};
    for (const Step& s : steps) {
        view_kind_switch(&p, s.view_kind);
        // Set after the switch, so the case's own step holds whatever the switch left there.
        p.map_fade_step = s.step;
        // Clearing the screen makes the checksum depend on this frame alone, with nothing left
        // over from the step before.
        std::fill(view_.screen.begin(), view_.screen.end(), u8(0));
        frame_compose();
        EXPECT_EQ(p.map_fade_step, s.next) << s.name;
        write_png(s.name);
        lens_golden_check(seen, s.name, shown_checksum(view_.screen));
    }
    std::memcpy(program_directory, kept_directory, sizeof kept_directory);
    if (std::getenv("VORLAK_UPDATE_GOLDEN")) {
        std::string table;
        for (const auto& [name, sum] : seen) {
            char line[64];
            // Prints a line in the form of the golden table, ready to paste. The u after %08x is
            // the literal's suffix, not part of the format.
            std::snprintf(line, sizeof line, "    {\"%s\", 0x%08xu},\n", name.c_str(), sum);
            table += line;
        }
        std::printf("%s", table.c_str());
    }
}

} // namespace
