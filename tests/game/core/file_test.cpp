/*
 * Tests the game's level file code by driving the real loaders, savers and decoders against a
 * temporary drive and the global game state. The fixture first puts the shared data files on that
 * drive and loads the cube table. Whole-level tests then write a built-in level with the mkdata
 * builder, load it and inspect the map, things and columns. Other tests hand small byte images
 * straight to one decoder and compare the outcome with hand-worked values. Since the tests share
 * the global game object, it is reset before and zeroed after every one.
 */
#include "game/core/file.h"

#include "game/core/ceiling.h"
#include "game/core/mapwho.h"
#include "tests/game/core/map_fixture.h"
#include "tools/mkdata/levels_build.h"

#include <functional>

namespace {

using namespace map_test;
namespace lb = levels_build;
using Bytes = std::vector<uint8_t>;

// Level sources come from the source tree, while what the loaders read comes from the temporary
// drive, so a level must go through write_builtin before load_level can find it.
const std::filesystem::path level_sources =
    std::filesystem::path(VORLAK_SOURCE_DIR) / "data" / "levels";

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string rather than an error, so a wrong name only shows up later, in the parser's result or in
// the level number.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The fixture owns the temporary drive, so files written by one test are not there for the next.
// The slab set files are written here but not decoded; load_level does that, while the cube table
// is loaded at once because tests that call a decoder directly never go through load_level.
class LevelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        world_reset();
        const lb::SlabSetFiles set = lb::slab_set_files();
        drive.write("DATA/Cube.dat", lb::cube_file());
        drive.write("DATA/tmapanim.dat", lb::texture_animation_file());
        drive.write("DATA/SLABS.CLM", set.clm);
        drive.write("DATA/SLABS.DAT", set.dat);
        drive.write("DATA/SLABS.TNG", set.tng);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // cube table.
        ASSERT_EQ(load_cube_table(), 1);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // Writes the files of a built-in level source; the level's number.
    int write_builtin(const std::string& source) {
        const lb::Level level = lb::parse_level(read_text(level_sources / source));
        // This has to be EXPECT, because the ASSERT macros can only be used in functions that
        // return void. After a parse error the function therefore goes on and still writes files.
        EXPECT_EQ(level.error, "");
        for (const auto& [ext, bytes] : lb::level_files(level))
            drive.write(std::filesystem::path("LEVELS") / lb::level_file_name(level.number, ext), bytes);
        // The number comes from the parsed source, not from the file name, so callers can check
        // that the two agree.
        return level.number;
    }
    Bytes level_file(int level, const std::string& ext) const {
        return drive.read(std::filesystem::path("LEVELS") / lb::level_file_name(level, ext));
    }
    // Counts used things of one class and model by walking the whole table from slot 1; slot 0 is
    // not looked at. A negative owner matches any owner.
    static s32 count_things(u8 cls, s32 model, s32 owner) {
        s32 n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == cls && t->model == model &&
                (owner < 0 || t->owner == owner))
                ++n;
        }
        return n;
    }

    TempDrive drive;
};

TEST_F(LevelFiles, BuiltInLevelsLoad) {
    struct Case {
        const char* source;
        int number;
        int hearts;
        int gates;
    };
    for (const Case& c :
         {Case{"level01.lvl", 1, 1, 2}, Case{"level02.lvl", 2, 1, 2}, Case{"level50.lvl", 50, 4, 0},
          Case{"level03.lvl", 3, 1, 2}, Case{"level04.lvl", 4, 1, 2}, Case{"level05.lvl", 5, 2, 1},
          Case{"level06.lvl", 6, 1, 3}, Case{"level07.lvl", 7, 2, 2}, Case{"level08.lvl", 8, 2, 1},
          Case{"level09.lvl", 9, 2, 2}, Case{"level10.lvl", 10, 3, 2}, Case{"level11.lvl", 11, 1, 3},
          Case{"level12.lvl", 12, 2, 3}, Case{"level13.lvl", 13, 2, 2}, Case{"level14.lvl", 14, 3, 2},
          Case{"level15.lvl", 15, 3, 2}, Case{"level16.lvl", 16, 4, 1}, Case{"level17.lvl", 17, 2, 3},
          Case{"level18.lvl", 18, 2, 4}, Case{"level19.lvl", 19, 3, 2}, Case{"level20.lvl", 20, 3, 4}}) {
        SCOPED_TRACE(c.source);
        // A fatal failure here ends the whole test, so the levels later in the list are not tried.
        ASSERT_EQ(write_builtin(c.source), c.number);
        // Clears the last message so that the check after loading sees only what this level
        // reported.
        report_error_reset();
        // Levels are loaded one on top of another with no reset in this loop, so the counts below
        // also prove that the old level is gone. Level 3 follows level 50: if the four hearts of
        // level 50 survived, five would be counted instead of one.
        ASSERT_EQ(load_level(c.number), 1);
        EXPECT_THAT(report_error_last(), ::testing::Not(::testing::HasSubstr("refused")));
        EXPECT_EQ(count_things(TCls_Object, 5, -1), c.hearts);
        // Together with the total above, this fixes the owners completely. With four hearts,
        // owners 0 to 3 must have one each, which leaves none for any other owner.
        for (int p = 0; p < c.hearts; ++p) EXPECT_EQ(count_things(TCls_Object, 5, p), 1);
        EXPECT_EQ(count_things(TCls_Object, 49, game.hero_player_number), c.gates);
        // Rock around the edge: solid rock flags, and a rock column five cubes high.
        EXPECT_EQ(val(map_element_at(0, 0)->flags), 0x30);
        // A subtile is 256 units wide, so 128, 128 is the middle of subtile 0, 0.
        MapPosition corner{128, 128, 0};
        EXPECT_EQ(get_floor_height_at(&corner), 5 * 256);
        EXPECT_EQ(val(game.slab_set.count), SLAB_SET_VARIANTS);
        // Every level has water and lava; lava is found by its floor.
        bool lava = false, water = false;
        for (s32 sy = 0; sy < MAP_SLABS; ++sy)
            for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
                const u8 kind = slab_map_entry(sx, sy)->kind;
                // The middle of a slab's middle subtile. A slab is three subtiles wide, so slab 2
                // has its middle subtile at 3 * 2 + 1 = 7, and the position is 7 * 256 + 128 =
                // 1920.
                MapPosition mid{static_cast<u16>((3 * sx + 1) * 256 + 128),
                                static_cast<u16>((3 * sy + 1) * 256 + 128), 0};
                if (kind == SlK_LAVA) {
                    lava = true;
                    EXPECT_TRUE(position_is_on_lava(&mid));
                }
                if (kind == SlK_WATER) water = true;
                // The comparison is with the whole flags value, so a room's middle subtile must
                // carry MAPFL_ROOM and no other flag.
                if (kind == 26) {
                    EXPECT_EQ(val(map_element_at(3 * sx + 1, 3 * sy + 1)->flags), MAPFL_ROOM);
                }
            }
        EXPECT_TRUE(lava);
        EXPECT_TRUE(water);
    }
}

// Saves level 1 as 98, loads that and saves it again as 97. Comparing 98 with 97 shows that the
// game's own output survives a full load and save, even for files whose bytes differ from what the
// builder drew.
TEST_F(LevelFiles, WrittenAndReadBackIdentically) {
    write_builtin("level01.lvl");
    ASSERT_EQ(load_level(1), 1);
    ASSERT_EQ(save_level_files(98), 1);
    ASSERT_EQ(load_level(98), 1);
    ASSERT_EQ(save_level_files(97), 1);
    for (const char* ext : {"dat", "own", "wib", "clm", "tng", "lgt", "inf", "slb", "apt"}) {
        SCOPED_TRACE(ext);
        const Bytes a = level_file(98, ext), b = level_file(97, ext);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b);
    }
    // The files the builder drew come back as they were.
    for (const char* ext : {"dat", "wib", "inf", "slb", "apt"}) {
        SCOPED_TRACE(ext);
        EXPECT_TRUE(level_file(1, ext) == level_file(98, ext));
    }
    const Bytes own1 = level_file(1, "own"), own98 = level_file(98, "own");
    // Rows in the file are 256 bytes apart, but only x and y from 0 to 254 are compared. Bytes in
    // the last row and column may differ between the builder's file and the saved one, which is
    // why "own" is not in the list above.
    for (int y = 0; y < 255; ++y)
        for (int x = 0; x < 255; ++x) ASSERT_EQ(own1[y * 256 + x], own98[y * 256 + x]) << x << "," << y;
    EXPECT_EQ(save_texture_animations(), 1);
    EXPECT_TRUE(drive.read("DATA/tmapanim.dat").size() == 768u);
    ASSERT_EQ(ceiling_file_save(98), 1);
    ASSERT_EQ(ceiling_file_load(98), 1);
}

// No level files are written here, so the load fails, yet the slab set from SetUp's files must be
// in place afterwards, along with a texture set of 0 and a nonzero unrevealed column.
TEST_F(LevelFiles, MissingMapFileLoadsTheSlabSetOnly) {
    EXPECT_EQ(load_level(7), 0);
    EXPECT_EQ(val(game.slab_set.count), SLAB_SET_VARIANTS);
    EXPECT_EQ(val(game.texture_set), 0);
    EXPECT_NE(val(game.unrevealed_column), 0u);
}

TEST_F(LevelFiles, ABadFileRefusesTheWholeLevel) {
    write_builtin("level01.lvl");
    ASSERT_EQ(load_level(1), 1);
    // Remembers something of level 1 that can be checked after the refusal. It must not be 0, or
    // an emptied map would pass for an untouched one.
    const s32 column = column_number_at(0, 0);
    ASSERT_NE(column, 0);
    write_builtin("level02.lvl");
    Bytes clm = level_file(2, "clm");
    // Only the column file is damaged; the rest of level 2 stays good. A loader that applied files
    // one by one as it read them would already have changed the map before reaching the bad one.
    clm.resize(100); // count 2048 but 4 records
    drive.write("LEVELS/MAP00002.clm", clm);
    EXPECT_EQ(load_level(2), 0);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("Level 2 refused: bad file"));
    // Level 1 must still be in the world after the refusal: the same corner column and its single
    // heart for player 0.
    EXPECT_EQ(column_number_at(0, 0), column);
    EXPECT_EQ(count_things(TCls_Object, 5, 0), 1);
}

// Each decoder with images that must be refused; a refusal changes nothing.
TEST_F(LevelFiles, DecodersRefuseBadCountsAndLengths) {
    using Decoder = std::function<s32(const Bytes&, bool)>;
    // Gives the plain decoder functions one common shape and takes the length from the image
    // itself, so a wrong size is expressed just by a vector of that size. With apply false a
    // decoder only checks the image; with true it also writes to the game.
    auto wrap = [](s32 (*f)(const u8*, s32, bool)) {
        return Decoder(
            [f](const Bytes& b, bool apply) { return f(b.data(), static_cast<s32>(b.size()), apply); });
    };
    // Takes the image by value, so the base image stays good and can be reused for the next bad
    // variant.
    auto with32 = [](Bytes b, size_t at, u32 v) {
        lb::put32(b, at, v);
        return b;
    };
    // Smallest images with one zeroed record behind the header: 4 + 20 bytes for lgt, 2 + 21 for
    // tng, 8 + 24 for clm. The count of 1 set below fits the length exactly, so changing the count
    // alone to 2 makes the image too short.
    Bytes lgt(4 + 20, 0), apt(4 + 8, 0), tng(2 + 21, 0), cube(4 + 18, 0), clm(8 + 24, 0);
    lb::put32(lgt, 0, 1);
    lb::put32(apt, 0, 1);
    lb::put16(tng, 0, 1);
    lb::put32(cube, 0, 1);
    lb::put32(clm, 0, 1);
    Bytes slb(14450, 0);
    Bytes bad_slb = slb;
    lb::put16(bad_slb, 200, 58);
    Bytes bad_clm = clm;
    lb::put16(bad_clm, 8 + 8, 600); // a cube kind beyond the table
    Bytes bad_lgt = lgt;
    lb::put16(bad_lgt, 4 + 4, 3000); // an angle beyond the circle
    Bytes anim(768, 0), bad_anim = anim;
    lb::put16(bad_anim, 10, 592);
    struct Case {
        const char* name;
        Decoder decode;
        Bytes good;
        std::vector<Bytes> bad;
    };
    // The bad images cover lengths off by one, images too short for their count field, counts
    // larger than the data, and single values out of range. A count of 0x7FFFFFFF also catches a
    // length check done in 32 bits, since multiplying it by the record size would overflow.
    const Case cases[] = {
        {"dat", wrap(decode_map_dat), Bytes(131072, 0), {Bytes(131071, 0), Bytes(131073, 0), {}}},
        {"flg", wrap(decode_map_flg), Bytes(131072, 0), {Bytes(65536, 0)}},
        {"own", wrap(decode_map_own), Bytes(65536, 0), {Bytes(65535, 0)}},
        {"wib", wrap(decode_map_wib), Bytes(65536, 0), {Bytes(1, 0)}},
        {"lgt",
         wrap(decode_map_lgt),
         lgt,
         {Bytes(3, 0), with32(lgt, 0, 2), with32(lgt, 0, 0x7FFFFFFF), bad_lgt}},
        {"clm", wrap(decode_map_clm), clm, {Bytes(7, 0), with32(clm, 0, 2), with32(clm, 0, 2049), bad_clm}},
        {"apt", wrap(decode_map_apt), apt, {Bytes(2, 0), with32(apt, 0, 2), with32(apt, 0, 0x7FFFFFFF)}},
        {"tng", wrap(decode_map_tng), tng, {Bytes(1, 0), Bytes{0xFF, 0xFF, 0, 0}}},
        {"slb", wrap(decode_map_slb), slb, {Bytes(14449, 0), bad_slb}},
        {"cube",
         wrap(decode_cube_table),
         cube,
         {Bytes(2, 0), with32(cube, 0, 2), with32(cube, 0, 0xFFFFFFF0u + 600)}},
        {"anim", wrap(decode_texture_animations), anim, {Bytes(767, 0), bad_anim}},
        {"tng set", wrap(decode_slab_object_set), lb::slab_set_files().tng, {Bytes(9265, 0)}},
    };
    // Static storage keeps this second copy of the whole game state off the stack.
    static Game snapshot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decode(c.good, false), 1);
        for (size_t i = 0; i < c.bad.size(); ++i) {
            SCOPED_TRACE(i);
            std::memcpy(&snapshot, &game, sizeof game);
            // Decoded with apply true on purpose: a decoder that wrote some records before finding
            // the bad one would return 0 here but fail the byte comparison that follows.
            EXPECT_EQ(c.decode(c.bad[i], true), 0);
            EXPECT_EQ(std::memcmp(&snapshot, &game, sizeof game), 0);
        }
    }
    // A negative column count reads no record.
    EXPECT_EQ(decode_map_clm(with32(clm, 0, 0xFFFFFFFFu).data(), 32, true), 1);
}

TEST_F(LevelFiles, ColumnNumbersAreStoredNegatedAndMasked) {
    Bytes dat(131072, 0);
    // The map is stored by rows of 256 words, so subtile 2, 3 is word 3 * 256 + 2 = 770, at byte
    // 1540. The stored word 65527 is -9 as a signed value and stands for column 9.
    lb::put16(dat, 2 * (3 * 256 + 2), static_cast<u16>(65536 - 9));
    // Negated this gives 2052, and only the low 11 bits count as the column number: 2052 - 2048 =
    // 4.
    lb::put16(dat, 2 * 5, static_cast<u16>(-(2048 + 4)));
    // Starting from all ones shows which bits the decoder replaces and which it leaves: the thing
    // bits must end up 0, the wibble must still be 3.
    map_element_at(2, 3)->data = 0xFFFFFFFFu;
    ASSERT_EQ(decode_map_dat(dat.data(), 131072, true), 1);
    EXPECT_EQ(column_number_at(2, 3), 9);
    EXPECT_EQ(map_element_wibble(map_element_at(2, 3)), 3); // the wibble stays
    EXPECT_EQ(val(map_element_at(2, 3)->data) & MAPEL_THING_MASK, 0u);
    EXPECT_EQ(column_number_at(5, 0), 4);
    EXPECT_EQ(val(game.light_map[3][2]), 32);
}

// A level whose column file is still in the older layout (22-byte records) loads when the
// conversion is asked for: the check reads it in that layout, and the load converts it.
TEST_F(LevelFiles, AnOldColumnFileIsConvertedNotRefused) {
    write_builtin("level01.lvl");
    ASSERT_EQ(load_level(1), 1);
    const s32 x = 40, y = 40;
    // A copy, not a reference, because the second load rewrites the column table. The column is
    // looked up again through the map afterwards, since its number need not be the same.
    const Column want = game.columns[column_number_at(x, y)];
    const Bytes clm = level_file(1, "clm");
    const u32 count = static_cast<u32>(clm[0] | clm[1] << 8 | clm[2] << 16 | clm[3] << 24);
    Bytes old(clm.begin(), clm.begin() + 8);
    // Turns each 24-byte record into 22 bytes: the first 3 bytes are left out, the next 5 are
    // kept, one zero byte is added and the last 16 are copied, so 5 + 1 + 16 = 22. The 8-byte
    // header is kept as it is.
    for (u32 i = 0; i < count; ++i) {
        const u8* r = clm.data() + 8 + 24 * i;
        old.insert(old.end(), r + 3, r + 8);  // solid mask, floor texture, attribute byte
        old.push_back(0);                     // the dropped byte
        old.insert(old.end(), r + 8, r + 24); // the eight cubes
    }
    drive.write("LEVELS/MAP00001.clm", old);
    game.operation_flags = static_cast<u8>(game.operation_flags | GOF_COLUMN_FILE);
    report_error_reset();
    ASSERT_EQ(load_level(1), 1) << report_error_last();
    // The load clears the request, so the conversion happens once. The last check of this test
    // relies on that: the same old file, loaded again without setting the flag, is refused.
    EXPECT_EQ(val(game.operation_flags) & GOF_COLUMN_FILE, 0);
    const Column& got = game.columns[column_number_at(x, y)];
    EXPECT_EQ(std::memcmp(got.cubes, want.cubes, sizeof want.cubes), 0);
    EXPECT_EQ(val(got.floor_texture), val(want.floor_texture));
    EXPECT_EQ(level_file(1, "clm").size(), clm.size()); // written back in today's layout
    // Without the conversion asked for, the old layout is refused as any bad file.
    drive.write("LEVELS/MAP00001.clm", old);
    EXPECT_EQ(load_level(1), 0);
}

TEST_F(LevelFiles, ColumnFileOfTenRecordsLeavesTheRestReset) {
    // Marks a column beyond the ten in the file, so that the zero found there later proves it was
    // reset and not just never used.
    game.columns[20].cubes[0] = 5;
    Bytes clm(8 + 10 * 24, 0);
    lb::put32(clm, 0, 10);
    lb::put32(clm, 4, 5000);
    // Record 9 starts at 8 + 9 * 24 = 224, and its cubes begin 8 bytes further on, so this sets
    // the first cube of the last record.
    lb::put16(clm, 8 + 9 * 24 + 8, 3);
    ASSERT_EQ(decode_map_clm(clm.data(), static_cast<s32>(clm.size()), true), 1);
    EXPECT_EQ(val(game.columns[9].cubes[0]), 3);
    EXPECT_EQ(column_height_bits(game.columns[9]), 0); // the file's solid mask says empty
    EXPECT_EQ(val(game.columns[20].cubes[0]), 0);
    EXPECT_EQ(val(game.columns_in_use), 2047);
}

TEST_F(LevelFiles, OwnersComeFromTheBottomRightSubtile) {
    Bytes own(65536, 0);
    own[0] = 1;
    // Slab 0, 0 covers subtiles 0 to 2 both ways. Its first subtile says owner 1 and its last says
    // 3, so the expected 3 shows which one is used.
    own[2 * 256 + 2] = 3;
    ASSERT_EQ(decode_map_own(own.data(), 65536, true), 1);
    EXPECT_EQ(val(slab_map_entry(0, 0)->owner) & 7, 3);
}

TEST_F(LevelFiles, ActionPointsTakeTheirOwnSlots) {
    Bytes apt(4 + 3 * 8, 0);
    lb::put32(apt, 0, 3);
    // Writes x at the start of an 8-byte record and the point's number at offset 6. That number,
    // not the record's place in the file, picks the slot.
    auto rec = [&](int i, u16 x, u16 number) {
        lb::put16(apt, 4 + i * 8, x);
        lb::put16(apt, 4 + i * 8 + 6, number);
    };
    rec(0, 100, 5);
    rec(1, 200, 5);
    rec(2, 300, 6);
    // The second record asks for slot 5 again, and decoding stops there with 0. What came before
    // stays applied: slot 5 keeps x 100 from the first record, and the third record is never
    // reached.
    EXPECT_EQ(decode_map_apt(apt.data(), static_cast<s32>(apt.size()), true), 0);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("Cannot allocate action point during load"));
    EXPECT_EQ(val(game.action_points[5].x), 100);
    EXPECT_EQ(val(game.action_points[6].flags), 0); // reading stopped
    // Clearing the pools first means that the number 40 is what fails next, not a slot still taken
    // from the first decode.
    pools_clear();
    rec(0, 100, 40); // beyond the table: refused like a used slot
    EXPECT_EQ(decode_map_apt(apt.data(), static_cast<s32>(apt.size()), true), 0);
}

TEST_F(LevelFiles, ThingOwnersAreFixedOrSkipped) {
    Bytes tng(2 + 5 * 21, 0);
    lb::put16(tng, 0, 5);
    // Puts record i at subtile 10 + i, 10, so that each thing can be looked up afterwards by its
    // own place.
    auto rec = [&](int i, u8 cls, u8 model, u8 owner) {
        const size_t at = 2 + static_cast<size_t>(i) * 21;
        lb::put16(tng, at, static_cast<u16>((10 + i) * 256));
        lb::put16(tng, at + 2, 10 * 256);
        tng[at + 6] = cls;
        tng[at + 7] = model;
        tng[at + 8] = owner;
        lb::put16(tng, at + 11, 0xFFFF);
        tng[at + 14] = 9;
    };
    rec(0, 1, 49, 7);
    rec(1, 1, 20, 8);
    rec(2, 1, 20, 6);
    rec(3, 2, 1, 0);
    rec(4, 1, 21, 2);
    // The decoder returns 1 even though two of the five records make no thing: a record that is
    // skipped does not refuse the file.
    ASSERT_EQ(decode_map_tng(tng.data(), static_cast<s32>(tng.size()), true), 1);
    const Thing* gate = mapwho_find_thing(TCls_Object, 49, 10, 10);
    ASSERT_NE(gate, nullptr);
    // Owner 7 becomes 4 on the gate and owner 8 becomes 5 on the model 20 object below, while
    // owner 6 drops its record altogether.
    EXPECT_EQ(val(gate->owner), 4);
    EXPECT_EQ(val(gate->object_number), 9);
    EXPECT_EQ(val(mapwho_find_thing(TCls_Object, 20, 11, 10)->owner), 5);
    EXPECT_EQ(mapwho_find_thing(TCls_Object, 20, 12, 10), nullptr);
    EXPECT_EQ(mapwho_find_thing(TCls_Shot, -1, 13, 10), nullptr);
    EXPECT_NE(mapwho_find_thing(TCls_Object, 21, 14, 10), nullptr);
}

TEST_F(LevelFiles, SlabSetTexturesBecomeSharedPermanentColumns) {
    // The slab set's column file has a 4-byte header, unlike the 8 bytes of a level's. The dat
    // image holds a 2-byte count and two entries of nine words.
    Bytes clm(4 + 8 * 24, 0), dat(2 + 2 * 18, 0);
    lb::put32(clm, 0, 8);
    lb::Look look = lb::stack({1, 1});
    lb::column_record(clm, 4 + 7 * 24, look, 0);
    lb::column_record(clm, 4 + 6 * 24, lb::stack({2}), 0); // used by no entry
    lb::put16(dat, 0, 2);
    // A positive word is a floor texture and a negative one names a record of the column file.
    // Entry 0 uses texture 5 nine times; entry 1 starts with -7, which is record 7 with its stack
    // of two cubes, and then uses texture 5 again.
    for (int i = 0; i < 9; ++i) lb::put16(dat, 2 + 2 * i, 5);
    lb::put16(dat, 2 + 18, static_cast<u16>(-7));
    lb::put16(dat, 2 + 18 + 2, 5);
    columns_reset();
    ASSERT_EQ(decode_slab_set(clm.data(), static_cast<s32>(clm.size()), dat.data(),
                              static_cast<s32>(dat.size()), true),
              1);
    // Reads word i of entry e as a signed little-endian value and negates it to get a column
    // number: the bytes F4 FF are -12, so column 12.
    auto ref = [](int e, int i) {
        return -static_cast<s16>(game.slab_set.variants[e][2 * i] |
                                 (game.slab_set.variants[e][2 * i + 1] << 8));
    };
    const s32 floor5 = ref(0, 0);
    // Must hold before the value is used as an index into the column table below.
    ASSERT_GT(floor5, 0);
    EXPECT_EQ(ref(1, 1), floor5);
    EXPECT_EQ(val(game.columns[floor5].floor_texture), 5);
    EXPECT_TRUE(column_is_permanent(game.columns[floor5]));
    const s32 stack = ref(1, 0);
    EXPECT_EQ(val(game.columns[stack].cubes[1]), 1);
    EXPECT_TRUE(column_is_permanent(game.columns[stack]));
    // Cube 2 occurs only in record 6, which no entry names, so finding it would mean that unused
    // records take up columns.
    for (int i = 1; i < COLUMNS_COUNT; ++i) EXPECT_NE(val(game.columns[i].cubes[0]), 2) << i;
    // A value naming no record of this SLABS.CLM refuses the set.
    lb::put16(dat, 2, static_cast<u16>(-8));
    EXPECT_EQ(decode_slab_set(clm.data(), static_cast<s32>(clm.size()), dat.data(),
                              static_cast<s32>(dat.size()), false),
              0);
}

TEST_F(LevelFiles, SlabSetCountsAboveTheLimitAreReportedAndClamped) {
    Bytes clm(4 + 2048 * 24, 0), dat = lb::slab_set_files().dat;
    lb::put32(clm, 0, 3000);
    // Fills the set with the positive value 3, so no entry names a column record and the excessive
    // count is the only thing the decoder has to complain about.
    for (int i = 0; i < SLAB_SET_VARIANTS * 9; ++i) lb::put16(dat, 2 + 2 * static_cast<size_t>(i), 3);
    report_error_reset();
    ASSERT_EQ(decode_slab_set(clm.data(), static_cast<s32>(clm.size()), dat.data(),
                              static_cast<s32>(dat.size()), true),
              1);
    EXPECT_THAT(report_error_last(), ::testing::HasSubstr("3000 columns in slab set, limit is 2048"));
}

TEST_F(LevelFiles, CeilingTableNumbers) {
    const std::string text = "12,-3 13\r\n\t77777,4";
    // Comma, space, line end and tab all separate numbers. The fifth 7 of 77777 is dropped and
    // does not start a number of its own, so the next entry is 4.
    decode_ceiling_table(reinterpret_cast<const u8*>(text.data()), static_cast<s32>(text.size()));
    EXPECT_EQ(ceiling_texture_table[0], 12);
    EXPECT_EQ(ceiling_texture_table[1], -3);
    EXPECT_EQ(ceiling_texture_table[2], 13);
    EXPECT_EQ(ceiling_texture_table[3], 7777); // four characters at most
    EXPECT_EQ(ceiling_texture_table[4], 4);
    EXPECT_EQ(is_number_char('\n'), 0);
    EXPECT_EQ(is_number_char('-'), 1);
    // The new values differ from the 12 and -3 decoded above, so they can only have come from the
    // file.
    drive.write("DATA/ceiling.txt", Bytes{'9', ',', '8'});
    ceiling_table_load();
    EXPECT_EQ(ceiling_texture_table[0], 9);
    EXPECT_EQ(ceiling_texture_table[1], 8);
}

TEST_F(LevelFiles, DeletersAndCopy) {
    write_builtin("level01.lvl");
    EXPECT_EQ(delete_level_files(1), 1);
    EXPECT_FALSE(drive.exists("LEVELS/MAP00001.dat"));
    EXPECT_FALSE(drive.exists("LEVELS/MAP00001.wib"));
    // The slb file is not among those removed by delete_level_files.
    EXPECT_TRUE(drive.exists("LEVELS/map00001.slb"));
    EXPECT_EQ(delete_map_dat(1), 1); // missing is no error
    u8 buffer[100];
    // The drive's root appears to the game as C:\VORLAK, so this source is the DATA/Cube.dat
    // written in SetUp. The bytes are compared as well, because the return value alone would not
    // show a short copy.
    EXPECT_EQ(copy_file_to_drive("C:\\VORLAK\\DATA\\Cube.dat", 'C', "VORLAK", "COPY.DAT", buffer, 100), 1);
    EXPECT_TRUE(drive.read("COPY.DAT") == drive.read("DATA/Cube.dat"));
    EXPECT_EQ(copy_file_to_drive("C:\\NONE.DAT", 'C', "", "X.DAT", buffer, 100), 0);
    EXPECT_EQ(file_exists("C:\\VORLAK\\COPY.DAT"), 1);
}

} // namespace
