/*
 * Moves levels and shared data sets between disk files and the global game state. A loader
 * typically reads a file whole into a shared static buffer, runs its decoder with apply false to
 * check it without touching the game, then runs the same decoder with apply true to write the
 * result. load_level checks the files of a level first and then loads them in a fixed order,
 * because later steps build on earlier ones. The save functions produce the same byte layouts from
 * the live state. Buffers and returned paths are static, so later calls overwrite them and two
 * threads cannot share this code.
 */
#include "game/core/file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/ceiling.h"
#include "game/core/column.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/light.h"
#include "game/fabric/room.h"
#include "library/dos/files.h"

// Working memory shared by loads and saves: its bytes last only until the next file operation. A
// function that needs two files at once must keep one elsewhere, as load_slab_set does with its
// own clm buffer.
u8 level_scratch_buffer[LEVEL_SCRATCH_SIZE];
// level_files_check also reads into this buffer whatever does not go to dat_image, so it must be
// at least as large as every capacity in level_files other than MAP_DAT_SIZE.
u8 level_file_buffer[LEVEL_FILE_BUFFER_SIZE];
// Filled in text order by decode_ceiling_table; entries that the text does not reach keep what
// they held before.
s16 ceiling_texture_table[CEILING_TABLE_ENTRIES];

namespace {

constexpr const char* MODULE = "file";

// Image buffers of the files checked before a level replaces the world.
u8 dat_image[MAP_DAT_SIZE];

// Numbers in the files are little-endian and may start at odd offsets, such as the parent word at
// byte 11 of a thing record, so they are put together byte by byte. The bytes 0x34 0x12 give
// 0x1234.
u16 rd16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}
s32 rd32(const u8* p) {
    // Each byte is widened to u32 before its shift, because shifting a byte of 0x80 or more by 24
    // as an int would reach the sign bit. The result can be negative, so decoders clamp counts at
    // 0 as well as at the table size.
    return static_cast<s32>(static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) |
                            (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24));
}
// Keeps only the low 16 bits, so a negative number can be passed as u32: -5 is stored as 0xFB
// 0xFF, and rd16 with a cast to s16 gives -5 back.
void wr16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void wr32(u8* p, u32 v) {
    wr16(p, v);
    // The low word goes first, which is the order rd32 expects.
    wr16(p + 2, v >> 16);
}

// Loads a file whole into the buffer: its length, or -1 (missing or too large).
s32 load_whole(const char* path, u8* buffer, s32 capacity) {
    if (!ZtFileExists(path)) return -1;
    return ZtFileLoadAt(path, buffer, static_cast<u32>(capacity));
}

// A column record of a file is usable when its cubes and floor texture are in range.
bool column_record_ok(const u8* r) {
    // Bytes 5 and 8 must stay the offsets of floor_texture and cubes in Column, since
    // column_from_record copies the record as it is. The older 22-byte layout has them at 2 and 6
    // and is checked by its own decoder.
    if (rd16(r + 5) >= TEXTURES_COUNT) return false;
    for (int i = 0; i < COLUMN_CUBES; ++i)
        if (rd16(r + 8 + 2 * i) >= CUBES_COUNT) return false;
    return true;
}

// A record is the memory image of a Column, use count and bit fields included. Changing the size,
// order or packing of the struct therefore changes the file format. The copy by memcpy also allows
// records at any alignment.
void column_from_record(Column* c, const u8* r) {
    std::memcpy(c, r, sizeof(Column));
}

MapPosition position_from(const u8* r) {
    return MapPosition{rd16(r), rd16(r + 2), rd16(r + 4)};
}

} // namespace

// Returns a pointer to one static buffer, so the path must be used up before the next call. With
// "MAP%05d.dat" and 7 the name is MAP00007.dat. A format without a number, such as "Cube.dat",
// also works, because snprintf ignores arguments that the format does not use.
const char* level_file_path(const char* dir, const char* name_format, s32 number) {
    static char path[300];
    char name[64];
    // The formats are the fixed file names of this module, each taking one number.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(name, sizeof name, name_format, number);
#pragma GCC diagnostic pop
    std::snprintf(path, sizeof path, "%s\\%s\\%s", install_path, dir, name);
    return path;
}

// ---- Decoders -------------------------------------------------------------------------

s32 decode_map_dat(const u8* data, s32 length, bool apply) {
    // An exact size is demanded, so the loop needs no bounds checks, and the -1 of a failed load
    // is refused here too.
    if (length != MAP_DAT_SIZE) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    for (s32 i = MAP_SUBTILES * MAP_SUBTILES - 1; i >= 0; --i) {
        // Columns are stored negated: the word 0xFFFB reads as -5 and gives column 5. save_map_dat
        // negates them again on the way out.
        const s32 value = static_cast<s16>(rd16(data + 2 * i));
        MapElement& e = game.map_elements[i];
        const u32 column = static_cast<u32>(-value) & MAPEL_COLUMN_MASK;
        const u32 d = e.data;
        // Column number and wibble stay; first thing, ceiling and revealed bits clear.
        e.data = ((d & ~MAPEL_COLUMN_MASK) | column) & (MAPEL_COLUMN_MASK | MAPEL_WIBBLE_MASK);
        // The index runs row by row, so the quotient is the row and the remainder the place within
        // it. Each subtile starts again from the same light value.
        game.light_map[i / MAP_SUBTILES][i % MAP_SUBTILES] = 32;
    }
    return LEVEL_FILE_OK;
}

s32 decode_map_flg(const u8* data, s32 length, bool apply) {
    if (length != MAP_FLG_SIZE) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    // Each subtile has two bytes in the file; the low one holds the flags and the high one is
    // passed over.
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i) game.map_elements[i].flags = data[2 * i];
    return LEVEL_FILE_OK;
}

s32 decode_map_own(const u8* data, s32 length, bool apply) {
    if (length != MAP_OWN_SIZE) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    // The last row and column are left out because they belong to no slab: with 256 subtiles a
    // side, subtile 254 falls in slab 84 and 255 would fall in slab 85, one past the end.
    for (s32 y = 0; y < MAP_SUBTILES - 1; ++y)
        for (s32 x = 0; x < MAP_SUBTILES - 1; ++x) {
            SlabMapEntry* slab = slab_map_entry(x / 3, y / 3);
            // Nine subtiles map to one slab, so each slab is written nine times and the last
            // subtile read decides. Only the low three bits change; the liquid bits that
            // rooms_from_slab_map keeps in the same byte survive.
            slab->owner = static_cast<u8>((slab->owner & ~7) | (data[y * MAP_SUBTILES + x] & 7));
        }
    return LEVEL_FILE_OK;
}

s32 decode_map_wib(const u8* data, s32 length, bool apply) {
    if (length != MAP_WIB_SIZE) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
        map_element_set_wibble(&game.map_elements[i], data[i] & 3);
    return LEVEL_FILE_OK;
}

s32 decode_map_lgt(const u8* data, s32 length, bool apply) {
    if (length < 4) return LEVEL_FILE_BAD;
    const s32 stated = static_cast<s32>(rd32(data));
    // The count is clamped before it is multiplied, so a huge stated count cannot overflow the
    // length check below. Lights beyond the limit are dropped and reported rather than making the
    // file bad.
    const s32 count = std::clamp(stated, 0, LEVEL_LIGHTS_MAX);
    if (4 + count * LIGHT_RECORD_SIZE > length) return LEVEL_FILE_BAD;
    for (s32 i = 0; i < count; ++i) {
        const u8* r = data + 4 + i * LIGHT_RECORD_SIZE;
        if (rd16(r + LDESC_ANGLEXY) > 2047) return LEVEL_FILE_BAD; // the angle indexes the sine table
    }
    if (!apply) return LEVEL_FILE_OK;
    if (stated != count)
        report_error(MODULE, __LINE__, "The light file states %d lights: %d are taken", static_cast<int>(stated),
                     static_cast<int>(count));
    // Drops the lights present so far, so this must run before things are created: the lights that
    // come with things would be lost otherwise.
    lights_reset();
    for (s32 i = 0; i < count; ++i) {
        LightDesc desc;
        std::memcpy(desc.bytes, data + 4 + i * LIGHT_RECORD_SIZE, LIGHT_RECORD_SIZE);
        // The flicker value has seven bits in a light; a reach below one subtile is taken
        // as one subtile (0 stays: a light of no reach).
        if (desc.bytes[LDESC_FLICKER] > 0x7F) {
            report_error(MODULE, __LINE__, "Light %d of the light file: flicker %d taken as %d", static_cast<int>(i),
                         desc.bytes[LDESC_FLICKER], desc.bytes[LDESC_FLICKER] & 0x7F);
            // Keeps the low seven bits: a flicker of 133 (0x85) becomes 5.
            desc.bytes[LDESC_FLICKER] &= 0x7F;
        }
        const u32 size = rd16(desc.bytes + LDESC_SIZE);
        if (size > 0 && size < 256) {
            report_error(MODULE, __LINE__, "Light %d of the light file: size %u taken as 256", static_cast<int>(i),
                         size);
            // Writes 256 as the little-endian bytes 0 and 1. A size of 100 is raised this way,
            // while 0 and anything from 256 up pass unchanged.
            desc.bytes[LDESC_SIZE] = 0;
            desc.bytes[LDESC_SIZE + 1] = 1;
        }
        // The level's own lights are static; the lights of things come with the things.
        if (desc.bytes[LDESC_DYNAMIC] != 0) {
            report_error(MODULE, __LINE__, "Light %d of the light file: taken as a static light", static_cast<int>(i));
            desc.bytes[LDESC_DYNAMIC] = 0;
        }
        light_create(&desc);
    }
    return LEVEL_FILE_OK;
}

s32 decode_map_clm(const u8* data, s32 length, bool apply) {
    if (length < 8) return LEVEL_FILE_BAD;
    // The header is two 32-bit numbers, the record count and the columns in use, followed by the
    // records.
    s32 count = rd32(data);
    if (count < 0) count = 0;
    if (count > COLUMNS_COUNT) count = COLUMNS_COUNT;
    if (8 + count * static_cast<s32>(sizeof(Column)) > length) return LEVEL_FILE_BAD;
    // All records are checked before columns_reset, so one bad record leaves the present columns
    // as they were.
    for (s32 i = 0; i < count; ++i)
        if (!column_record_ok(data + 8 + i * sizeof(Column))) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    columns_reset();
    s32 in_use = rd32(data + 4);
    if (in_use < 0) in_use = 0;
    // The number in use stays one below the table size, so it is always a valid column index.
    if (in_use > COLUMNS_COUNT - 1) in_use = COLUMNS_COUNT - 1;
    game.columns_in_use = static_cast<u16>(in_use);
    for (s32 i = 0; i < count; ++i) {
        Column& c = game.columns[i];
        column_from_record(&c, data + 8 + i * sizeof(Column));
        // The height bits of the file are replaced by the height that column_get_height gives for
        // the column just copied; the other bits stay as stored.
        c.bitfields = static_cast<u8>((c.bitfields & ~COLF_HEIGHT_MASK) |
                                      (column_get_height(&c) << COLUMN_HEIGHT_SHIFT));
    }
    return LEVEL_FILE_OK;
}

// Reads the older column layout of 22 bytes: solid mask at 0, floor texture at 2, attribute at 4
// and cubes from 6. These records carry no use count, so the counts are taken from the map, which
// must already hold this level's .dat file.
s32 decode_map_clm_old(const u8* data, s32 length, bool apply) {
    constexpr s32 OLD = 22;
    if (length < 8) return LEVEL_FILE_BAD;
    s32 count = rd32(data);
    if (count < 0) count = 0;
    if (count > COLUMNS_COUNT) count = COLUMNS_COUNT;
    if (8 + count * OLD > length) return LEVEL_FILE_BAD;
    for (s32 i = 0; i < count; ++i) {
        const u8* r = data + 8 + i * OLD;
        if (rd16(r + 2) >= TEXTURES_COUNT) return LEVEL_FILE_BAD;
        for (int k = 0; k < COLUMN_CUBES; ++k)
            if (rd16(r + 6 + 2 * k) >= CUBES_COUNT) return LEVEL_FILE_BAD;
    }
    if (!apply) return LEVEL_FILE_OK;
    columns_reset();
    s32 in_use = rd32(data + 4);
    if (in_use < 0) in_use = 0;
    if (in_use > COLUMNS_COUNT - 1) in_use = COLUMNS_COUNT - 1;
    game.columns_in_use = static_cast<u16>(in_use);
    for (s32 i = 0; i < count; ++i) {
        const u8* r = data + 8 + i * OLD;
        // Starting from a zeroed Column gives the fields that the old layout lacks a defined
        // value.
        Column c{};
        c.solid_mask = rd16(r);
        c.floor_texture = rd16(r + 2);
        c.attribute = r[4];
        for (int k = 0; k < COLUMN_CUBES; ++k) c.cubes[k] = rd16(r + 6 + 2 * k);
        c.bitfields = static_cast<u8>(column_get_height(&c) << COLUMN_HEIGHT_SHIFT);
        game.columns[i] = c;
    }
    // Every column is cleared, not only those read, and then each map element adds one to the
    // column it shows. A column shown by 12 subtiles ends with a count of 12.
    for (Column& c : game.columns) c.use_count = 0;
    for (const MapElement& e : game.map_elements) {
        Column& c = game.columns[e.data & MAPEL_COLUMN_MASK];
        c.use_count = static_cast<s16>(c.use_count + 1);
    }
    return LEVEL_FILE_OK;
}

s32 decode_map_inf(const u8* data, s32 length, bool apply) {
    // Never refuses: a missing or empty file selects texture set 0.
    if (apply) game.texture_set = length >= 1 ? data[0] : 0;
    return LEVEL_FILE_OK;
}

s32 decode_map_apt(const u8* data, s32 length, bool apply) {
    if (length < 4) return LEVEL_FILE_BAD;
    s32 count = rd32(data);
    if (count < 0) count = 0;
    if (count > LEVEL_ACTION_POINTS_MAX) count = LEVEL_ACTION_POINTS_MAX;
    if (4 + count * APT_RECORD_SIZE > length) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    for (s32 i = 0; i < count; ++i) {
        const u8* r = data + 4 + i * APT_RECORD_SIZE;
        const u16 number = rd16(r + 6);
        // Number 0, a number beyond the table and a slot in use are all refused alike.
        ActionPoint* apt = number <= LEVEL_ACTION_POINTS_MAX ? action_point_alloc_at(number) : nullptr;
        if (apt == nullptr) {
            report_error(MODULE, __LINE__, "Cannot allocate action point during load");
            return 0;
        }
        apt->x = rd16(r);
        apt->y = rd16(r + 2);
        apt->range = rd16(r + 4);
    }
    return LEVEL_FILE_OK;
}

// Turns a 16-bit count and its records into live things. Bytes 0 to 5 are the position, 6 the
// class, 7 the model, 8 the owner, 9 a range and 11 the parent; 13 and 14 depend on the class.
// save_map_tng writes the same layout, so both must change together.
s32 decode_map_tng(const u8* data, s32 length, bool apply) {
    if (length < 2) return LEVEL_FILE_BAD;
    s32 count = rd16(data);
    if (count > LEVEL_THINGS_MAX) count = LEVEL_THINGS_MAX;
    if (2 + count * TNG_RECORD_SIZE > length) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    for (s32 i = 0; i < count; ++i) {
        const u8* r = data + 2 + i * TNG_RECORD_SIZE;
        const MapPosition pos = position_from(r);
        const u8 cls = r[6], model = r[7];
        s32 owner = r[8];
        const u16 parent_word = rd16(r + 11);
        // 0xFFFF means no parent and has to become -1, since as a plain number it would be 65535.
        const s32 parent = parent_word == 0xFFFF ? -1 : parent_word;
        if (owner == 7) {
            report_error(MODULE, __LINE__, "Invalid player %d, Fixing to player %d", owner,
                         game.hero_player_number);
            owner = game.hero_player_number;
        } else if (owner == 8) {
            report_error(MODULE, __LINE__, "Invalid player %d, Fixing to player %d", owner,
                         game.neutral_player_number);
            owner = game.neutral_player_number;
        } else if (owner > 5) {
            report_error(MODULE, __LINE__, "Invalid player %d Unable to fix", owner);
            continue;
        }
        switch (cls) {
            case TCls_Object: {
                Thing* t = thing_new_by_class(&pos, cls, model, owner, parent);
                // Byte 14 is read by class: an object number for model 49, a level for creatures,
                // the locked state for doors. Creation can fail, so the result is tested before
                // anything is written to it.
                if (!thing_is_invalid(t) && model == 49) t->object_number = r[14];
                break;
            }
            case TCls_Creature: {
                Thing* t = thing_new_creature(&pos, model, owner);
                if (!thing_is_invalid(t)) creature_set_level_full_health(t, r[14]);
                break;
            }
            case TCls_EffectGen: thing_new_effect_generator(&pos, model, rd16(r + 9), owner, parent); break;
            case TCls_Trap:
            case TCls_Unused10:
            case TCls_Unused11: thing_new_by_class(&pos, cls, model, owner, parent); break;
            case TCls_Door: thing_new_door(&pos, model, r[13], owner, r[14]); break;
            default: report_error(MODULE, __LINE__, "INVALID THING CLASS"); break;
        }
    }
    return LEVEL_FILE_OK;
}

s32 decode_map_slb(const u8* data, s32 length, bool apply) {
    if (length != MAP_SLB_SIZE) return LEVEL_FILE_BAD;
    // Kinds beyond the last animating kind name no look of the slab set.
    constexpr s32 LAST_KIND = (SLAB_SET_VARIANTS - 1 - SLAB_SET_ANIMATION_BASE) / 8;
    // Ties the limit to the slab set constants: if their sizes change, the build stops here
    // instead of letting a different range of kinds through.
    static_assert(LAST_KIND == 57);
    // Only the low byte is tested, because only that byte is kept. The word 0x0105 passes as kind
    // 5 and is merely reported later, while 0x003A (58) makes the file bad.
    for (s32 i = 0; i < MAP_SLABS * MAP_SLABS; ++i)
        if ((rd16(data + 2 * i) & 0xFF) > LAST_KIND) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    // Limits the report to the first oversized value; a file full of them would otherwise report
    // once per slab.
    bool reported = false;
    for (s32 i = 0; i < MAP_SLABS * MAP_SLABS; ++i) {
        const u16 v = rd16(data + 2 * i);
        if (v > 255 && !reported) {
            report_error(MODULE, __LINE__, "Slab Type > 255, increase size of SlabMap.Slab");
            reported = true;
        }
        game.SlabMap[i].kind = static_cast<u8>(v);
    }
    return LEVEL_FILE_OK;
}

s32 decode_cube_table(const u8* data, s32 length, bool apply) {
    if (length < 4) return LEVEL_FILE_BAD;
    s32 count = rd32(data);
    if (count < 0) count = 0;
    if (count > CUBES_COUNT) count = CUBES_COUNT;
    if (4 + count * static_cast<s32>(sizeof(Cube)) > length) return LEVEL_FILE_BAD;
    if (!apply) return LEVEL_FILE_OK;
    // Resetting first means that a file with fewer records than CUBES_COUNT leaves no old cubes
    // behind its last one.
    cubes_reset();
    for (s32 i = 0; i < count; ++i) std::memcpy(&game.cubes[i], data + 4 + i * sizeof(Cube), sizeof(Cube));
    return LEVEL_FILE_OK;
}

s32 decode_texture_animations(const u8* data, s32 length, bool apply) {
    if (length != TEXTURE_ANIMATIONS_SIZE) return LEVEL_FILE_BAD;
    // Each frame is a texture number, and all are checked before the table is replaced in one
    // copy.
    for (s32 i = 0; i < TEXTURE_ANIMATIONS_SIZE / 2; ++i)
        if (rd16(data + 2 * i) >= TEXTURES_COUNT) return LEVEL_FILE_BAD;
    if (apply) std::memcpy(game.texture_anim_frames, data, TEXTURE_ANIMATIONS_SIZE);
    return LEVEL_FILE_OK;
}

namespace {

// The column of the slab set for a texture: found or created, made permanent.
s32 permanent_column_like(const Column& templ) {
    // Column number 0 stands for none, both from the search and from the creation, so it is never
    // marked permanent. Reusing an identical column saves room in the limited table.
    s32 n = column_find_identical(&templ);
    if (n == 0) n = column_create(&templ);
    if (n != 0) column_set_permanent(&game.columns[n]);
    return n;
}

void make_single_cube_columns() {
    static const u16 kinds[6] = {192, 193, 194, 195, 199, 198};
    for (u16 kind : kinds) {
        Column c{};
        c.floor_texture = 0;
        c.cubes[0] = kind;
        // The solid mask must be worked out before the search, so that the template is complete
        // when it is compared or copied.
        column_update_solid_mask(&c);
        permanent_column_like(c);
    }
}

// Keeps the columns of SLABS.CLM under the numbers they have in that file while decode_slab_set
// translates them. Those numbers differ from the ones in game.columns.
Column slab_clm_records[COLUMNS_COUNT];

} // namespace

// Reads a column file and a variant file that belong together. Each variant is 18 bytes, nine
// words: a negative word names a record of the column file, any other a floor texture. With apply
// true, these words are turned into negated numbers of game.columns. The map's own columns must be
// loaded first, because loading them overwrites the table that the new columns go into.
s32 decode_slab_set(const u8* clm, s32 clm_length, const u8* dat, s32 dat_length, bool apply) {
    if (clm_length < 4 || dat_length < 2) return LEVEL_FILE_BAD;
    s32 count = rd32(clm);
    if (count > COLUMNS_COUNT && apply)
        report_error(MODULE, __LINE__, "%d columns in slab set, limit is %d", count, COLUMNS_COUNT);
    if (count < 0) count = 0;
    if (count > COLUMNS_COUNT) count = COLUMNS_COUNT;
    if (4 + count * static_cast<s32>(sizeof(Column)) > clm_length) return LEVEL_FILE_BAD;
    for (s32 i = 0; i < count; ++i)
        if (!column_record_ok(clm + 4 + i * sizeof(Column))) return LEVEL_FILE_BAD;
    s32 entries = static_cast<s16>(rd16(dat));
    if (entries > SLAB_SET_VARIANTS && apply)
        report_error(MODULE, __LINE__, "%d slabs in slab set, limit is %d", entries, SLAB_SET_VARIANTS);
    if (entries < 0) entries = 0;
    if (entries > SLAB_SET_VARIANTS) entries = SLAB_SET_VARIANTS;
    if (2 + entries * 18 > dat_length) return LEVEL_FILE_BAD;
    // Every value must name a record of this SLABS.CLM or be a texture.
    for (s32 i = 0; i < entries * 9; ++i) {
        const s32 v = static_cast<s16>(rd16(dat + 2 + 2 * i));
        // With 100 records, -99 is the lowest value allowed, since -100 would name a record past
        // the end. Record 0 cannot be named, because 0 is not negative and so means texture 0.
        if (v < 0 ? -v >= count : v >= TEXTURES_COUNT) return LEVEL_FILE_BAD;
    }
    if (!apply) return LEVEL_FILE_OK;

    for (s32 i = 0; i < count; ++i) column_from_record(&slab_clm_records[i], clm + 4 + i * sizeof(Column));
    // From here use_count counts how many variant words name the record; the counts stored in the
    // file are of no use for that.
    for (s32 i = 1; i < count; ++i) slab_clm_records[i].use_count = 0;
    const s32 dat_bytes = dat_length < SLABS_DAT_SIZE ? dat_length : SLABS_DAT_SIZE;
    std::memset(&game.slab_set, 0, sizeof game.slab_set);
    std::memcpy(&game.slab_set, dat, static_cast<size_t>(dat_bytes));
    // The copied count is the stated one, so it is replaced by the clamped one.
    game.slab_set.count = static_cast<u16>(entries);
    auto value_at = [](s32 e, s32 k) { return static_cast<s16>(rd16(game.slab_set.variants[e] + 2 * k)); };
    auto set_value = [](s32 e, s32 k, s32 v) {
        wr16(game.slab_set.variants[e] + 2 * k, static_cast<u32>(v));
    };
    for (s32 e = 0; e < entries; ++e)
        for (s32 k = 0; k < 9; ++k) {
            const s32 v = value_at(e, k);
            if (v < 0) slab_clm_records[-v].use_count = static_cast<s16>(slab_clm_records[-v].use_count + 1);
        }
    // Columns are created only for records that some variant uses, in record order. This must come
    // before the words are rewritten, because afterwards they no longer hold record numbers.
    for (s32 i = 1; i < count; ++i)
        if (slab_clm_records[i].use_count > 0) permanent_column_like(slab_clm_records[i]);
    for (s32 e = 0; e < entries; ++e)
        for (s32 k = 0; k < 9; ++k) {
            const s32 v = value_at(e, k);
            if (v < 0) {
                // The column was made in the loop above, so a search is enough. If record 7 ended
                // up as column 412, the word -7 becomes -412.
                const s32 n = column_find_identical(&slab_clm_records[-v]);
                if (n == 0) {
                    report_error(MODULE, __LINE__,
                                 "E14R432Q#222564-3; SYSTEM ERROR I should be able to find a column here");
                    continue;
                }
                set_value(e, k, -n);
            } else {
                // A plain texture becomes a column with no cubes and that floor texture, so later
                // users of the set find column numbers here too.
                Column c{};
                c.floor_texture = static_cast<u16>(v);
                set_value(e, k, -permanent_column_like(c));
            }
        }
    return LEVEL_FILE_OK;
}

// The file is a count, one first-thing index per variant and then the thing records. All of them
// are checked before the single copy, so a refused file leaves the present set alone even when
// apply is true from the start.
s32 decode_slab_object_set(const u8* data, s32 length, bool apply) {
    if (length != SLABS_TNG_SIZE) return LEVEL_FILE_BAD;
    const u16 count = rd16(data);
    if (count > SLAB_SET_THINGS) return LEVEL_FILE_BAD;
    for (s32 e = 0; e < SLAB_SET_VARIANTS; ++e) {
        const u16 first = rd16(data + 2 + 2 * e);
        // SLAB_SET_NO_THING marks a variant without things and is exempt from the range check.
        if (first != SLAB_SET_NO_THING && first >= count) return LEVEL_FILE_BAD;
    }
    for (s32 i = 0; i < count; ++i) {
        const u8* r = data + 2 + 2 * SLAB_SET_VARIANTS + i * static_cast<s32>(sizeof(SlabSetThing));
        if (rd16(r + 1) >= SLAB_SET_VARIANTS || r[3] > 8 || r[0] > 1) return LEVEL_FILE_BAD;
    }
    if (apply) std::memcpy(&game.slab_object_set, data, SLABS_TNG_SIZE);
    return LEVEL_FILE_OK;
}

// Everything but the five separators counts as part of a number, letters and signs included, so a
// minus sign reaches strtol.
s32 is_number_char(u8 byte) {
    return (byte == '\n' || byte == ',' || byte == ' ' || byte == '\t' || byte == '\r') ? 0 : 1;
}

void decode_ceiling_table(const u8* data, s32 length) {
    s32 at = 0;
    for (s32 entry = 0; entry < CEILING_TABLE_ENTRIES; ++entry) {
        while (at < length && !is_number_char(data[at])) ++at;
        // A short text ends the reading without an error.
        if (at >= length) return;
        // A number keeps at most 4 characters; the rest of a longer one is skipped.
        char text[5] = {};
        s32 n = 0;
        while (at < length && is_number_char(data[at])) {
            // Four characters and the closing zero fill the five bytes of text. "12345" is read as
            // 1234, and a word without digits gives 0.
            if (n < 4) text[n++] = static_cast<char>(data[at]);
            ++at;
        }
        ceiling_texture_table[entry] = static_cast<s16>(std::strtol(text, nullptr, 10));
    }
}

// ---- Readers --------------------------------------------------------------------------

namespace {

// Describes one file to be checked before a level is loaded. capacity is the largest length
// accepted. The decoder's result is tested with !, so LEVEL_FILE_BAD has to be zero and
// LEVEL_FILE_OK non-zero.
struct LevelFile {
    const char* format;
    s32 (*decode)(const u8*, s32, bool);
    s32 capacity;
};

// The .inf file has no entry, since its decoder accepts any content. A new kind of level file
// needs an entry here as well as a step in load_level; without the entry, a bad one would be
// noticed only after the world is partly replaced.
const LevelFile level_files[] = {
    {"MAP%05d.dat", decode_map_dat, MAP_DAT_SIZE},
    {"MAP%05d.flg", decode_map_flg, MAP_FLG_SIZE},
    {"MAP%05d.clm", decode_map_clm, LEVEL_SCRATCH_SIZE},
    {"MAP%05d.lgt", decode_map_lgt, LEVEL_SCRATCH_SIZE},
    {"MAP%05d.own", decode_map_own, MAP_OWN_SIZE},
    {"MAP%05d.wib", decode_map_wib, MAP_WIB_SIZE},
    {"MAP%05d.apt", decode_map_apt, LEVEL_SCRATCH_SIZE},
    {"map%05d.slb", decode_map_slb, LEVEL_SCRATCH_SIZE},
    {"MAP%05d.tng", decode_map_tng, LEVEL_FILE_BUFFER_SIZE},
};

// Loads and decodes one level file; 1 done, 0 missing or refused.
s32 load_one(const char* format, s32 level, s32 (*decode)(const u8*, s32, bool), u8* buffer, s32 capacity) {
    const char* path = level_file_path("LEVELS", format, level);
    const s32 length = load_whole(path, buffer, capacity);
    if (length < 0) return 0;
    // The first pass only checks, so a bad file is refused before the decoder resets or writes
    // anything.
    if (!decode(buffer, length, false)) {
        report_error(MODULE, __LINE__, "Bad level file %s", path);
        return 0;
    }
    return decode(buffer, length, true);
}

} // namespace

namespace {
// Holds why the last load_level refused a level; empty when it did not.
char refusal_text[360] = "";
} // namespace

// Runs the decoders in check mode over the files that exist; a missing file is no reason to
// refuse. Nothing in the game changes, so load_level can still turn back after this.
s32 level_files_check(s32 level) {
    for (const LevelFile& f : level_files) {
        const char* path = level_file_path("LEVELS", f.format, level);
        if (!ZtFileExists(path)) continue;
        // The buffer is chosen by size, not by kind of file. Its content is not kept for the load,
        // which reads every file again.
        u8* buffer = f.capacity == MAP_DAT_SIZE ? dat_image : level_file_buffer;
        const s32 length = ZtFileLoadAt(path, buffer, static_cast<u32>(f.capacity));
        // A column file still to be converted is in the older layout.
        const bool old_columns = f.decode == decode_map_clm && (game.operation_flags & GOF_COLUMN_FILE) != 0;
        const auto decode = old_columns ? decode_map_clm_old : f.decode;
        if (length < 0 || !decode(buffer, length, false)) {
            std::snprintf(refusal_text, sizeof refusal_text, "Level %d refused: bad file %s",
                          static_cast<int>(level), path);
            report_error(MODULE, __LINE__, "%s", refusal_text);
            return 0;
        }
    }
    return 1;
}

s32 load_map_dat(s32 level) {
    const char* path = level_file_path("LEVELS", "MAP%05d.dat", level);
    if (!ZtFileExists(path)) return 0;
    const s32 length = ZtFileLoadAt(path, dat_image, MAP_DAT_SIZE);
    if (!decode_map_dat(dat_image, length, false)) {
        report_error(MODULE, __LINE__, "Bad level file %s", path);
        return 0;
    }
    // The reset comes after the check, so a bad file does not cost the present map.
    map_reset();
    return decode_map_dat(dat_image, length, true);
}

s32 load_map_flg(s32 level) {
    return load_one("MAP%05d.flg", level, decode_map_flg, level_file_buffer, MAP_FLG_SIZE);
}
s32 load_map_own(s32 level) {
    return load_one("MAP%05d.own", level, decode_map_own, level_scratch_buffer, MAP_OWN_SIZE);
}
s32 load_map_wib(s32 level) {
    return load_one("MAP%05d.wib", level, decode_map_wib, level_scratch_buffer, MAP_WIB_SIZE);
}
s32 load_map_lgt(s32 level) {
    return load_one("MAP%05d.lgt", level, decode_map_lgt, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
}

s32 load_map_clm(s32 level) {
    // An old file is decoded, written back in the new layout and then loaded below like any other.
    // Clearing the flag keeps the converted file from being read as an old one next time.
    if ((game.operation_flags & GOF_COLUMN_FILE) != 0) {
        convert_column_file(level);
        game.operation_flags = static_cast<u8>(game.operation_flags & ~GOF_COLUMN_FILE);
    }
    return load_one("MAP%05d.clm", level, decode_map_clm, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
}

s32 load_map_inf(s32 level) {
    const char* path = level_file_path("LEVELS", "MAP%05d.inf", level);
    const s32 length = load_whole(path, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
    // A length of 0 makes the decoder ignore the buffer, which still holds bytes of an earlier
    // file.
    decode_map_inf(level_scratch_buffer, length < 0 ? 0 : length, true);
    return 1;
}

s32 load_map_apt(s32 level) {
    return load_one("MAP%05d.apt", level, decode_map_apt, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
}

s32 load_map_tng(s32 level) {
    if (!ZtFileExists(level_file_path("LEVELS", "MAP%05d.tng", level))) {
        report_error(MODULE, __LINE__, "CANNOT LOAD THING FILE");
        return 0;
    }
    return load_one("MAP%05d.tng", level, decode_map_tng, level_file_buffer, LEVEL_FILE_BUFFER_SIZE);
}

s32 load_map_slb(s32 level) {
    if (!ZtFileExists(level_file_path("LEVELS", "map%05d.slb", level))) {
        report_error(MODULE, __LINE__, "Could not find slab map file");
        return 0;
    }
    if (!load_one("map%05d.slb", level, decode_map_slb, level_scratch_buffer, LEVEL_SCRATCH_SIZE)) return 0;
    // Health, flags and rooms are all derived from the kinds just loaded. Rooms also take their
    // owner from the slab, so the .own file must be in before this.
    slab_map_set_all_health();
    slab_map_set_all_flags();
    rooms_from_slab_map();
    return 1;
}

s32 load_texture_set(s32 texture_set) {
    // Only the low byte of the number goes into the name, so set 3 reads TMAPA003.dat.
    const char* path = level_file_path("DATA", "TMAPA%03d.dat", texture_set & 0xFF);
    if (texture_page == nullptr) return 0; // no texture page before the data set is loaded
    // The pixels go straight into the texture page, without a decoder or a second buffer.
    return load_whole(path, texture_page, TEXTURE_PAGE_SIZE) >= 0 ? 1 : 0;
}

s32 load_cube_table() {
    const char* path = level_file_path("DATA", "Cube.dat", 0);
    const s32 length = load_whole(path, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
    if (length < 0) return 0;
    if (!decode_cube_table(level_scratch_buffer, length, false)) {
        report_error(MODULE, __LINE__, "Bad cube file %s", path);
        return 0;
    }
    decode_cube_table(level_scratch_buffer, length, true);
    // The lookup by top texture is derived from the cubes and would be stale without this.
    cube_by_top_texture_build();
    return 1;
}

s32 load_texture_animations() {
    const char* path = level_file_path("DATA", "tmapanim.dat", 0);
    const s32 length = load_whole(path, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
    if (length < 0) return 0;
    if (!decode_texture_animations(level_scratch_buffer, length, false)) {
        report_error(MODULE, __LINE__, "Bad texture animation file %s", path);
        return 0;
    }
    return decode_texture_animations(level_scratch_buffer, length, true);
}

s32 convert_column_file(s32 level) {
    // The && skips the save when the old file is missing or bad, so a failed conversion does not
    // overwrite it.
    return load_one("MAP%05d.clm", level, decode_map_clm_old, level_scratch_buffer, LEVEL_SCRATCH_SIZE) &&
           save_map_clm(level);
}

// Derives the liquid bits of each slab and the rooms from slab kinds and owners. All slabs are
// added first, and the rooms are worked out in a second pass.
void rooms_from_slab_map() {
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            SlabMapEntry* slab = slab_map_entry(sx, sy);
            const s32 kind = slab->kind;
            // slab_kind_info covers the static kinds only, so higher kinds are given liquid 0
            // without looking in the table.
            const u8 liquid = kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].liquid_kind : 0;
            // The liquid kind takes bits 3 and 4 beside the owner in bits 0 to 2: owner 1 with
            // liquid 2 gives 0x11. The old bits are cleared first, so running this again is
            // harmless.
            slab->owner = static_cast<u8>((slab->owner & ~0x18) | ((liquid & 3) << 3));
            for (s32 rk = 1; rk < ROOM_KINDS_TOTAL; ++rk) {
                if (room_kind_info[rk].slab_kind != kind) continue;
                // Rooms are addressed by the middle subtile of a slab: slab (10, 20) becomes
                // subtile (31, 61). The first room kind with this slab kind wins.
                room_add_slab(static_cast<u8>(rk), static_cast<s8>(slab->owner & 7), static_cast<u16>(3 * sx + 1),
                              static_cast<u16>(3 * sy + 1));
                break;
            }
        }
    // Efficiency and capacity once per room, after every room is whole: the rules of a
    // half-built room would take its contents away. Every kind's rules run here: a room that
    // the level draws has no capacity until they do (the kinds marked for a refresh are only
    // those whose capacity a saved game must see again).
    for (s32 i = 1; i < ROOMS_COUNT; ++i) {
        // Room 0 is passed over, as 0 ends the room chains.
        Room* room = &game.rooms[i];
        if (!(room->room_flags & RoF_IN_USE)) continue;
        room_update_efficiency(room);
        room_update_capacity(room, 0);
    }
}

// Every room of every kind and dungeon; the room's kind decides whether a load refreshes it.
void rooms_refresh_after_load() {
    for (s32 d = 0; d < DUNGEONS_COUNT; ++d)
        for (s32 kind = 0; kind < ROOM_KINDS_COUNT; ++kind) {
            u16 n = dungeon_get(static_cast<u32>(d))->room_kind_first[kind];
            // The guard stops the walk after ROOMS_COUNT steps, so a chain that loops back on
            // itself cannot hang the load.
            for (int guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
                Room* room = room_get(n);
                room_update_capacity(room, 1);
                n = room->next_of_kind;
            }
        }
}

void load_slab_set() {
    const char* clm_path = level_file_path("DATA", "SLABS.CLM", 0);
    // Both files must be in memory together, and the variant file takes the scratch buffer. The 64
    // spare bytes let a slightly longer file still load.
    static u8 clm[4 + COLUMNS_COUNT * sizeof(Column) + 64];
    const s32 clm_length = load_whole(clm_path, clm, sizeof clm);
    if (clm_length < 0) {
        report_error(MODULE, __LINE__, "Could not load column set");
    } else {
        const s32 dat_length =
            load_whole(level_file_path("DATA", "SLABS.DAT", 0), level_scratch_buffer, LEVEL_SCRATCH_SIZE);
        if (dat_length < 0) {
            report_error(MODULE, __LINE__, "Could not load slab set");
        } else if (!decode_slab_set(clm, clm_length, level_scratch_buffer, dat_length, false)) {
            report_error(MODULE, __LINE__, "Bad slab set");
        } else {
            decode_slab_set(clm, clm_length, level_scratch_buffer, dat_length, true);
        }
    }
    // Made whether or not the slab set could be loaded, and after it, so that identical columns
    // are shared.
    make_single_cube_columns();
    const s32 tng_length =
        load_whole(level_file_path("DATA", "SLABS.TNG", 0), level_scratch_buffer, LEVEL_SCRATCH_SIZE);
    if (tng_length < 0) {
        report_error(MODULE, __LINE__, "Could not load slab object set");
    } else if (!decode_slab_object_set(level_scratch_buffer, tng_length, true)) {
        report_error(MODULE, __LINE__, "Bad slab object set");
    }
}

// The variants now hold negated numbers of game.columns, so the whole column table is written as
// SLABS.CLM in its present order; leaving out unused columns would shift the numbers.
void save_slab_set() {
    static u8 clm[SLABS_CLM_SIZE];
    wr32(clm, COLUMNS_COUNT);
    std::memcpy(clm + 4, game.columns, sizeof game.columns);
    ZtFileSaveAt(level_file_path("DATA", "SLABS.CLM", 0), clm, SLABS_CLM_SIZE);
    ZtFileSaveAt(level_file_path("DATA", "SLABS.DAT", 0), &game.slab_set, SLABS_DAT_SIZE);
    ZtFileSaveAt(level_file_path("DATA", "SLABS.TNG", 0), &game.slab_object_set, SLABS_TNG_SIZE);
}

void ceiling_table_load() {
    const s32 handle = ZtFileOpen("data\\ceiling.txt", kZtFileRead);
    if (handle < 0) return;
    static u8 text[16384];
    s32 length = 0;
    for (;;) {
        // A read may return less than was asked, so reading goes on behind what has arrived until
        // the end or a full buffer. Text beyond 16384 bytes is not read.
        const s32 got = ZtFileRead(handle, text + length, static_cast<s32>(sizeof text) - length);
        if (got <= 0) break;
        length += got;
        if (length >= static_cast<s32>(sizeof text)) break;
    }
    ZtFileClose(handle);
    decode_ceiling_table(text, length);
}

const char* level_refusal() {
    return refusal_text;
}

// Returns 1 for a loaded level and 0 otherwise. level_refusal tells the two failures apart: it is
// empty when the level has no .dat file and holds a message when a file was bad.
s32 load_level(s32 level) {
    refusal_text[0] = '\0';
    if (!ZtFileExists(level_file_path("LEVELS", "MAP%05d.dat", level))) {
        // Without a map the slab set, columns and textures are still set up, using texture set 0.
        unrevealed_column_init();
        load_slab_set();
        columns_update_all();
        game.texture_set = 0;
        load_texture_set(0);
        cube_by_top_texture_build();
        return 0;
    }
    // Last point at which the load can stop with the present world intact.
    if (!level_files_check(level)) return 0;
    // The map comes before the columns, because converting an old column file counts uses on it.
    load_map_dat(level);
    load_map_flg(level);
    load_map_clm(level);
    // This and the slab set follow the column file, whose load resets the column table and would
    // wipe out what they add.
    unrevealed_column_init();
    load_slab_set();
    columns_update_all();
    load_map_lgt(level);
    load_map_own(level);
    load_map_wib(level);
    // Sets the texture set that the next line loads.
    load_map_inf(level);
    load_texture_set(game.texture_set);
    cube_by_top_texture_build();
    load_map_apt(level);
    load_map_slb(level);
    // Things come after the lights, which reset the light table, and after the slabs and rooms
    // they stand on.
    load_map_tng(level);
    rooms_refresh_after_load();
    ceiling_compute_all();
    return 1;
}

// ---- Writers --------------------------------------------------------------------------

namespace {

s32 save_image(const char* format, s32 level, const void* data, s32 length) {
    ZtFileSaveAt(level_file_path("LEVELS", format, level), data, length);
    return 1;
}

} // namespace

s32 save_map_dat(s32 level) {
    // The mask drops the other bits of the map element before the sign changes: column 5 is
    // written as 0xFFFB.
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
        wr16(dat_image + 2 * i,
             static_cast<u32>(-static_cast<s32>(game.map_elements[i].data & MAPEL_COLUMN_MASK)));
    return save_image("MAP%05d.dat", level, dat_image, MAP_DAT_SIZE);
}

s32 save_map_own(s32 level) {
    u8* out = level_scratch_buffer;
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) {
            // Row and column 255 lie outside the slab map: they are written as 0.
            const bool inside = x < MAP_SUBTILES - 1 && y < MAP_SUBTILES - 1;
            out[y * MAP_SUBTILES + x] = inside ? static_cast<u8>(slab_map_entry(x / 3, y / 3)->owner & 7) : 0;
        }
    return save_image("MAP%05d.own", level, out, MAP_OWN_SIZE);
}

s32 save_map_wib(s32 level) {
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
        level_scratch_buffer[i] = static_cast<u8>(map_element_wibble(&game.map_elements[i]));
    return save_image("MAP%05d.wib", level, level_scratch_buffer, MAP_WIB_SIZE);
}

s32 save_map_lgt(s32 level) {
    u8* out = level_scratch_buffer;
    // The loop below leaves gaps in a record, such as byte 3 and bytes 6 and 7; clearing first
    // keeps remains of an earlier file out of them.
    std::memset(out, 0, 4 + LEVEL_LIGHTS_MAX * LIGHT_RECORD_SIZE);
    s32 count = 0;
    for (u16 l = 1; l < LIGHTS_COUNT; ++l) {
        // Lights that belong to a thing are left out: they are created again with the thing, and
        // saving them would double them on the next load.
        if (!light_is_allocated(l) || thing_with_light(l) != nullptr) continue;
        u8* r = out + 4 + count * LIGHT_RECORD_SIZE;
        wr16(r, static_cast<u32>(light_get_size(l)));
        r[2] = static_cast<u8>(light_get_intensity(l));
        wr16(r + 4, static_cast<u32>(light_get_anglexy(l)));
        wr16(r + 8, static_cast<u32>(light_get_width(l)));
        const MapPosition* pos = light_get_position(l);
        wr16(r + 10, pos->x);
        wr16(r + 12, pos->y);
        wr16(r + 14, pos->z);
        ++count;
    }
    wr32(out, static_cast<u32>(count));
    return save_image("MAP%05d.lgt", level, out, 4 + count * LIGHT_RECORD_SIZE);
}

s32 save_map_clm(s32 level) {
    u8* out = level_scratch_buffer;
    wr32(out, COLUMNS_COUNT);
    // The table is written whole, unused columns included, so the column numbers in the .dat file
    // stay right.
    wr32(out + 4, game.columns_in_use);
    std::memcpy(out + 8, game.columns, sizeof game.columns);
    return save_image("MAP%05d.clm", level, out, MAP_CLM_SIZE);
}

s32 save_map_inf(s32 level) {
    const u8 set = game.texture_set;
    return save_image("MAP%05d.inf", level, &set, 1);
}

s32 save_map_apt(s32 level) {
    u8* out = level_scratch_buffer;
    s32 count = 0;
    for (s32 i = 1; i <= LEVEL_ACTION_POINTS_MAX; ++i) {
        const ActionPoint& apt = game.action_points[i];
        if ((apt.flags & APF_IN_USE) == 0) continue;
        u8* r = out + 4 + count * APT_RECORD_SIZE;
        wr16(r, apt.x);
        wr16(r + 2, apt.y);
        wr16(r + 4, apt.range);
        // The slot number is stored because unused slots are skipped: slots 2 and 5 become records
        // 0 and 1 but load back into 2 and 5.
        wr16(r + 6, static_cast<u32>(i));
        ++count;
    }
    wr32(out, static_cast<u32>(count));
    return save_image("MAP%05d.apt", level, out, 4 + count * APT_RECORD_SIZE);
}

s32 save_map_tng(s32 level) {
    u8* out = level_file_buffer;
    s32 count = 0;
    // Stops at the number of things the loader accepts; those in higher slots are then left out.
    for (u32 n = 1; n < THINGS_COUNT && count < LEVEL_THINGS_MAX; ++n) {
        const Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) == 0) continue;
        u8* r = out + 2 + count * TNG_RECORD_SIZE;
        // The buffer is reused, and most classes leave some bytes of a record unset.
        std::memset(r, 0, TNG_RECORD_SIZE);
        wr16(r, t->position.x);
        wr16(r + 2, t->position.y);
        wr16(r + 4, t->position.z);
        r[6] = t->thing_class;
        r[7] = t->model;
        r[8] = static_cast<u8>(t->owner);
        // A parent of -1 is cut to 0xFFFF, which the loader turns back into -1.
        wr16(r + 11, t->parent);
        switch (t->thing_class) {
            case TCls_EffectGen: wr16(r + 9, t->effect_generator_range); break;
            case TCls_Door:
                r[13] = static_cast<u8>(t->door_orientation);
                r[14] = t->door_locked;
                break;
            case TCls_Creature: r[14] = creature_control_get(t->control_number)->exp_level; break;
            case TCls_Object:
                if (t->model == 49) r[14] = t->object_number;
                break;
            default: break;
        }
        ++count;
    }
    // The count is known only after the loop, so its place at the front is filled last.
    wr16(out, static_cast<u32>(count));
    return save_image("MAP%05d.tng", level, out, 2 + count * TNG_RECORD_SIZE);
}

s32 save_map_slb(s32 level) {
    for (s32 i = 0; i < MAP_SLABS * MAP_SLABS; ++i) wr16(level_scratch_buffer + 2 * i, game.SlabMap[i].kind);
    return save_image("map%05d.slb", level, level_scratch_buffer, MAP_SLB_SIZE);
}

s32 save_cube_table() {
    u8* out = level_scratch_buffer;
    wr32(out, CUBES_COUNT);
    std::memcpy(out + 4, game.cubes, sizeof game.cubes);
    ZtFileSaveAt(level_file_path("DATA", "Cube.dat", 0), out, CUBE_FILE_SIZE);
    return 1;
}

s32 save_texture_animations() {
    ZtFileSaveAt(level_file_path("DATA", "tmapanim.dat", 0), game.texture_anim_frames,
                 TEXTURE_ANIMATIONS_SIZE);
    return 1;
}

// Writes the level's own files and the cube table, which lies in DATA and is shared by all levels.
// Each writer fills its buffer anew, so none depends on what another left there.
s32 save_level_files(s32 level) {
    ceiling_compute_all();
    save_map_wib(level);
    save_map_own(level);
    save_map_dat(level);
    save_cube_table();
    save_map_clm(level);
    save_map_tng(level);
    save_map_lgt(level);
    save_map_inf(level);
    save_map_slb(level);
    save_map_apt(level);
    return 1;
}

// ---- Deleters -------------------------------------------------------------------------

namespace {
s32 delete_file(const char* dir, const char* format, s32 number) {
    const char* path = level_file_path(dir, format, number);
    // A missing file counts as deleted.
    if (ZtFileExists(path)) ZtFileDelete(path);
    return 1;
}
} // namespace

s32 delete_map_dat(s32 level) {
    return delete_file("LEVELS", "MAP%05d.dat", level);
}
s32 delete_map_own(s32 level) {
    return delete_file("LEVELS", "MAP%05d.own", level);
}
s32 delete_map_wib(s32 level) {
    return delete_file("LEVELS", "MAP%05d.wib", level);
}
s32 delete_map_clm(s32 level) {
    return delete_file("LEVELS", "MAP%05d.clm", level);
}
s32 delete_map_lgt(s32 level) {
    return delete_file("LEVELS", "MAP%05d.lgt", level);
}
s32 delete_map_tng(s32 level) {
    return delete_file("LEVELS", "MAP%05d.tng", level);
}
s32 delete_map_dor(s32 level) {
    return delete_file("LEVELS", "MAP%05d.dor", level);
}
s32 delete_texture_animations() {
    return delete_file("DATA", "tmapanim.dat", 0);
}
// With the .dat file gone, load_level treats the level as having no map.
s32 delete_level_files(s32 level) {
    delete_map_wib(level);
    delete_map_own(level);
    delete_map_dat(level);
    delete_map_clm(level);
    delete_map_tng(level);
    delete_map_lgt(level);
    return 1;
}

// ---- Other file operations ------------------------------------------------------------

s32 file_exists(const char* path) {
    return ZtFileExists(path);
}

// Copies a file piece by piece through the caller's buffer, whose size sets only the number of
// rounds. Drive 'C', directory "SAVE" and name "A.DAT" give C:\SAVE\A.DAT; a null or empty
// directory means the root of the drive.
s32 copy_file_to_drive(const char* source, char drive, const char* directory, const char* name, u8* buffer,
                       s32 buffer_size) {
    char dir[200], dest[300];
    if (directory == nullptr || directory[0] == 0) {
        std::snprintf(dir, sizeof dir, "%c:\\", drive);
        std::snprintf(dest, sizeof dest, "%c:\\%s", drive, name);
    } else {
        std::snprintf(dir, sizeof dir, "%c:\\%s", drive, directory);
        std::snprintf(dest, sizeof dest, "%c:\\%s\\%s", drive, directory, name);
    }
    // A buffer size of 0 or less is refused as well, since the loop could not move any bytes with
    // it.
    if (!ZtFileExists(source) || !ZtFileExists(dir) || buffer_size <= 0) {
        report_error(MODULE, __LINE__, "Cannot find source or destination path");
        return 0;
    }
    // The source is opened first, so a failure here leaves no empty destination file behind.
    const s32 in = ZtFileOpen(source, kZtFileRead);
    if (in < 0) {
        report_error(MODULE, __LINE__, "Cannot open source file");
        return 0;
    }
    const s32 out = ZtFileOpen(dest, kZtFileNew);
    if (out < 0) {
        // The source handle is already open and must be closed on this way out too.
        ZtFileClose(in);
        report_error(MODULE, __LINE__, "Cannot open destination file");
        return 0;
    }
    for (;;) {
        const s32 got = ZtFileRead(in, buffer, buffer_size);
        if (got <= 0) break;
        // Writes only the bytes just read, because the last piece is usually shorter than the
        // buffer.
        ZtFileWrite(out, buffer, static_cast<u32>(got));
    }
    ZtFileClose(in);
    ZtFileClose(out);
    return 1;
}
