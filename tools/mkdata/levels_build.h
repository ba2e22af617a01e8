// The built-in slab set and levels as file images: the cube kinds (Cube.dat), the
// texture animations (tmapanim.dat), the slab set (SLABS.CLM, SLABS.DAT, SLABS.TNG), the
// ceiling table (ceiling.txt), and every file of a level drawn as a text map. Header only,
// on the standard library alone, so that the data builder and the level tests share it.
//
// A level source is text:
//   # comment                        ignored
//   level N                          the level number
//   texture N                        the texture set (default 0)
//   origin X Y                       slab of the map's top-left character (default: centred)
//   map                              then one row of slabs a line, until "end"
//   creature KIND OWNER COL ROW [LEVEL]  a creature placed by the level at the middle of the
//                                    slab in column COL, row ROW of the drawn map (from 0);
//                                    KIND its level-script name, OWNER 0..3, hero or neutral,
//                                    LEVEL its experience level 0..9 (default 0)
//   door KIND OWNER COL ROW [locked]  a door (WOOD, BRACED, STEEL or MAGIC) of the owner on that
//                                    slab, which becomes the kind's door slab for the
//                                    walls drawn beside it (solid east and west, or north
//                                    and south); locked when the word follows
//   trap KIND OWNER COL ROW          a trap (BOULDER, ALARM, POISON_GAS, LIGHTNING,
//                                    WORD_OF_POWER or LAVA) of the owner at the slab's middle
//   room KIND OWNER COL ROW W H      the floor of a room (its level-script name: TREASURE,
//                                    LAIR, GARDEN, ...) of the owner 0..3 over the W x H
//                                    slabs from column COL, row ROW, drawn over the map's
//                                    characters (for the keepers the legend has no letter for)
//   object MODEL OWNER COL ROW       an object of the model (1..255) on the slab's middle
//   light COL ROW RADIUS INTENSITY [FLICKER]  a static light over the slab's middle, three
//                                    subtiles up (radius in map units, 1..65535)
// Everything outside the drawn rows is rock. The legend of the rows:
//   #  rock              .  earth             $  gold             ,  path (dug, unowned)
//   ~  water             =  lava              P  portal (entrance floor, neutral)
//   a b c d   claimed ground of player 0 1 2 3
//   A B C D   wall of player 0 1 2 3
//   0 1 2 3   dungeon heart floor of player 0 1 2 3 (the heart object stands at the
//             middle slab of each player's heart area)
//   t T       treasure room floor of player 0 / 1
//   l L       lair floor of player 0 / 1
//   h H       hatchery (GARDEN) floor of player 0 / 1
//   e E       portal (entrance floor) of player 0 / 1
//   y Y       library floor of player 0 / 1      w W   workshop floor of player 0 / 1
//   r R       training room floor of player 0 / 1 j J  prison floor of player 0 / 1
//   u U       torture chamber floor of player 0 / 1 m M temple floor of player 0 / 1
//   s S       scavenger room floor of player 0 / 1 v V graveyard floor of player 0 / 1
//   k K       barracks floor of player 0 / 1
//   G         hero gate: a path slab with a hero gate object, numbered in reading order,
//             with an action point of the same number where heroes arrive
//   !         an action point on a path slab (numbered after the gates)
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace levels_build {

using Bytes = std::vector<uint8_t>;

constexpr int SLABS = 85;
constexpr int SUBTILES = 256;
constexpr int COLUMN_BYTES = 24;
constexpr int SET_ENTRIES = 1304;
constexpr int LOOKS = 28;
constexpr int ANIMATION_BASE = 840;
constexpr int NEUTRAL = 5;
constexpr int HERO = 4;
constexpr int FILE_HERO_OWNER = 7; // the level files' "hero player"

// Textures (0..543 still, 544..591 animated).
enum Texture : uint16_t {
    TX_EARTH_SIDE = 2,
    TX_EARTH_TOP = 3,
    TX_ROCK = 4,
    TX_ROCK_TOP = 5,
    TX_GOLD = 6,
    TX_WALL = 7,
    TX_WALL_TOP = 8,
    TX_PATH = 9,
    TX_BEDROCK = 12,
    TX_DOOR = 13,    // the planks of a door's leaf
    TX_LAVA = 544,   // animated
    TX_WATER = 545,  // animated
    TX_CLAIMED = 30, // 30 + owner 0..5
    TX_ROOM = 40,    // 40 + room kind 1..16
    TX_HEART = 60,   // 60 + owner 0..5
};

// Cube kinds.
enum CubeKind : uint16_t {
    CB_EARTH = 1,
    CB_ROCK = 2,
    CB_GOLD = 3,
    CB_WALL = 5,
    CB_DOOR = 6, // the leaf of a closed door
    CB_BEDROCK = 10,
    CB_LAVA = 40,
    CB_LAVA_B = 41,
    CB_WATER = 39, // the cube the rules take for water (game/core/map.h CUBE_WATER)
    CB_PATH = 43,
    CB_ROOM = 44, // 44 + room kind 1..16
    CB_EARTH_TOP = 141,
    CB_CLAIMED = 160, // owner colours 160, 410, 413, 416, 419, 77
    CB_HEART = 382,   // owner colours 382, 422, 423, 424, 426, 425
    CB_ALTAR = 294,   // 294..302: the temple's altar pool, one kind per subtile of the slab
};

// The slab kinds of the temple and the torture chamber floors, the look of a room slab with
// the same room on all eight sides (the slab set's look 27), and the torture device object.
constexpr int SLAB_TEMPLE = 32;
constexpr int SLAB_TORTURE = 22;
constexpr int LOOK_INNER = 27;
constexpr int TORTURE_DEVICE_MODEL = 125;

inline void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
inline uint16_t get16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Cube.dat: 512 cube kinds of six face textures (top at 4) and 6 further bytes.
inline Bytes cube_file() {
    Bytes b(4 + 512 * 18, 0);
    put32(b, 0, 512);
    auto cube = [&](int kind, uint16_t side, uint16_t top) {
        for (int f = 0; f < 6; ++f) put16(b, 4 + kind * 18 + 2 * f, f == 4 ? top : side);
    };
    cube(CB_EARTH, TX_EARTH_SIDE, TX_EARTH_TOP);
    cube(CB_ROCK, TX_ROCK, TX_ROCK_TOP);
    cube(CB_GOLD, TX_GOLD, TX_GOLD);
    cube(CB_WALL, TX_WALL, TX_WALL_TOP);
    cube(CB_DOOR, TX_DOOR, TX_DOOR);
    cube(CB_BEDROCK, TX_BEDROCK, TX_BEDROCK);
    cube(CB_LAVA, TX_LAVA, TX_LAVA);
    cube(CB_LAVA_B, TX_LAVA, TX_LAVA);
    cube(CB_WATER, TX_WATER, TX_WATER);
    cube(CB_PATH, TX_PATH, TX_PATH);
    for (int k = 1; k <= 16; ++k) cube(CB_ROOM + k, TX_ROOM + k, TX_ROOM + k);
    for (int k = 0; k < 9; ++k) cube(CB_ALTAR + k, TX_ROOM + 10, TX_WATER);
    cube(CB_EARTH_TOP, TX_EARTH_SIDE, TX_EARTH_TOP);
    const int claimed[6] = {160, 410, 413, 416, 419, 77};
    const int heart[6] = {382, 422, 423, 424, 426, 425};
    for (int o = 0; o < 6; ++o) {
        cube(claimed[o], TX_CLAIMED + o, TX_CLAIMED + o);
        cube(heart[o], TX_HEART + o, TX_HEART + o);
    }
    // The single-cube columns the slab set loader makes (192..199 by owner).
    for (int k = 192; k <= 199; ++k) cube(k, TX_WALL, TX_WALL_TOP);
    // The unrevealed ground's column uses 10, 1, 1, 1, 141: all defined above.
    return b;
}

// tmapanim.dat: 48 animations of 8 frames; lava and water flicker between two textures,
// and the dig-tag and gold-tag highlights (textures 578 and 579) pulse between two.
inline Bytes texture_animation_file() {
    Bytes b(768, 0);
    for (int a = 0; a < 48; ++a)
        for (int f = 0; f < 8; ++f) {
            uint16_t t = static_cast<uint16_t>(TX_ROCK);
            if (a == 0) t = static_cast<uint16_t>(f % 2 == 0 ? 14 : 15); // lava frames
            if (a == 1) t = static_cast<uint16_t>(f % 2 == 0 ? 16 : 17); // water frames
            if (a == 34) t = static_cast<uint16_t>(f < 4 ? 18 : 19);     // dig tag
            if (a == 35) t = static_cast<uint16_t>(f < 4 ? 20 : 21);     // gold tag
            put16(b, static_cast<size_t>(a * 16 + f * 2), t);
        }
    return b;
}

// ceiling.txt: the ceiling texture of every texture number.
inline std::string ceiling_text() {
    std::string s;
    for (int t = 0; t < 592; ++t) {
        s += std::to_string(TX_ROCK_TOP);
        s += (t % 16 == 15) ? "\r\n" : ",";
    }
    return s;
}

// A column: floor texture and up to eight cube kinds from the bottom.
struct Look {
    uint16_t floor = 1;
    std::array<uint16_t, 8> cubes{};
    bool operator<(const Look& o) const { return floor != o.floor ? floor < o.floor : cubes < o.cubes; }
    bool operator==(const Look& o) const { return floor == o.floor && cubes == o.cubes; }
};

inline Look stack(std::initializer_list<uint16_t> cubes) {
    Look l;
    l.floor = 0;
    int i = 0;
    for (uint16_t c : cubes) l.cubes[static_cast<size_t>(i++)] = c;
    return l;
}

// The room kind whose floor is the slab kind (0 none).
// The floor slab kind of each room kind 1..16.
constexpr int room_floor_kinds[17] = {0, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 40, 36, 38, 51, 53};

inline int room_kind_of_floor(int kind) {
    for (int r = 1; r < 17; ++r)
        if (room_floor_kinds[r] == kind) return r;
    return 0;
}

// The plain look of a static slab kind (0..41) or animating kind (42..57).
inline Look slab_look(int kind) {
    if (kind == 0) return stack({CB_ROCK, CB_ROCK, CB_ROCK, CB_ROCK, CB_ROCK});
    if (kind == 1) return stack({CB_BEDROCK, CB_GOLD, CB_GOLD, CB_GOLD, CB_GOLD});
    if (kind == 2 || kind == 3) return stack({CB_BEDROCK, CB_EARTH, CB_EARTH, CB_EARTH, CB_EARTH_TOP});
    if ((kind >= 4 && kind <= 9) || (kind >= 15 && kind <= 41 && kind % 2 == 1))
        return stack({CB_BEDROCK, CB_WALL, CB_WALL, CB_WALL, CB_WALL});
    if (kind == 10) return stack({CB_PATH});
    if (kind == 11) return stack({CB_CLAIMED});
    if (kind == 12) {
        Look l;
        l.floor = TX_LAVA;
        return l;
    }
    if (kind == 13) {
        Look l;
        l.floor = TX_WATER;
        return l;
    }
    if (kind == 26) return stack({CB_HEART});
    // The hatchery (GARDEN, kind 36) is a bare floor a cube lower than the other rooms: its
    // chickens are laid and counted on subtiles whose column has height 0.
    if (kind == 36) {
        Look l;
        l.floor = TX_ROOM + 13;
        return l;
    }
    const int room = room_kind_of_floor(kind);
    if (room != 0) return stack({static_cast<uint16_t>(CB_ROOM + room)});
    return stack({CB_PATH}); // doors and the other animating kinds stand on path
}

// The look of one subtile of a room slab surrounded by its room: the temple's altar pool
// (a cube of the pool a subtile), the plain look for any other kind.
inline Look inner_look(int kind, int subtile) {
    if (kind == SLAB_TEMPLE) return stack({static_cast<uint16_t>(CB_ALTAR + subtile)});
    return slab_look(kind);
}

// A door slab (kinds 42..49) is path with the door's leaf standing across the passage, as
// solid as a wall, until the door is fully open (frame 3). Even kinds have their walls north
// and south, so the leaf runs north-south through the slab's middle; odd kinds east-west.
inline bool door_leaf_subtile(int kind, int frame, int subtile) {
    if (kind < 42 || kind > 49 || frame >= 3) return false;
    return kind % 2 == 0 ? subtile % 3 == 1 : subtile / 3 == 1;
}
inline Look door_leaf_look() {
    return stack({CB_PATH, CB_DOOR, CB_DOOR, CB_DOOR, CB_DOOR});
}

// The owner's colour of a cube (the owner-colour groups of slab placement).
inline uint16_t owner_cube(uint16_t cube, int owner) {
    static const uint16_t claimed[6] = {160, 410, 413, 416, 419, 77};
    static const uint16_t heart[6] = {382, 422, 423, 424, 426, 425};
    if (owner < 0 || owner > 5) return cube;
    if (cube == 160) return claimed[owner];
    if (cube == 382) return heart[owner];
    return cube;
}

inline void column_record(Bytes& b, size_t at, const Look& l, int16_t uses) {
    uint16_t mask = 0;
    int height = 0;
    for (int i = 0; i < 8; ++i)
        if (l.cubes[static_cast<size_t>(i)] != 0) mask = static_cast<uint16_t>(mask | (1u << i));
    while (height < 8 && l.cubes[static_cast<size_t>(height)] != 0) ++height;
    put16(b, at, static_cast<uint16_t>(uses));
    b[at + 2] = static_cast<uint8_t>(height << 4);
    put16(b, at + 3, mask);
    put16(b, at + 5, l.floor);
    b[at + 7] = 0;
    for (int i = 0; i < 8; ++i)
        put16(b, at + 8 + 2 * static_cast<size_t>(i), l.cubes[static_cast<size_t>(i)]);
}

struct SlabSetFiles {
    Bytes clm, dat, tng;
};

// The slab set: every look of every kind is its plain look (a column reference for a
// stack of cubes, the texture itself for a bare floor).
inline SlabSetFiles slab_set_files() {
    std::vector<Look> records(1); // record 0: the empty column
    auto record_of = [&](const Look& l) {
        for (size_t i = 1; i < records.size(); ++i)
            if (records[i] == l) return static_cast<int>(i);
        records.push_back(l);
        return static_cast<int>(records.size() - 1);
    };
    SlabSetFiles f;
    f.dat.assign(2 + SET_ENTRIES * 18, 0);
    put16(f.dat, 0, SET_ENTRIES);
    for (int e = 0; e < SET_ENTRIES; ++e) {
        // Entries 0..1175: 28 looks of each static kind; then 8 frames of each animating kind.
        const int kind = e < 42 * LOOKS ? e / LOOKS : (e - ANIMATION_BASE) / 8;
        const int frame = e < 42 * LOOKS ? 0 : (e - ANIMATION_BASE) % 8;
        for (int s = 0; s < 9; ++s) {
            const bool inner = e < 42 * LOOKS && e % LOOKS == LOOK_INNER;
            const Look l = door_leaf_subtile(kind, frame, s) ? door_leaf_look()
                           : inner                          ? inner_look(kind, s)
                                                            : slab_look(kind);
            bool bare = true;
            for (uint16_t c : l.cubes)
                if (c != 0) bare = false;
            const int16_t value = bare ? static_cast<int16_t>(l.floor) : static_cast<int16_t>(-record_of(l));
            put16(f.dat, 2 + static_cast<size_t>(e) * 18 + 2 * static_cast<size_t>(s),
                  static_cast<uint16_t>(value));
        }
    }
    f.clm.assign(4 + 2048 * COLUMN_BYTES, 0);
    put32(f.clm, 0, 2048);
    for (size_t i = 1; i < records.size(); ++i) column_record(f.clm, 4 + i * COLUMN_BYTES, records[i], 0);
    f.tng.assign(2 + SET_ENTRIES * 2 + 512 * 13, 0);
    for (int e = 0; e < SET_ENTRIES; ++e) put16(f.tng, 2 + 2 * static_cast<size_t>(e), 0xFFFF);
    // The one thing of the set: a torture device at the middle of an inner torture slab.
    const int device_entry = SLAB_TORTURE * LOOKS + LOOK_INNER;
    put16(f.tng, 0, 1);
    put16(f.tng, 2 + 2 * static_cast<size_t>(device_entry), 0);
    const size_t r = 2 + SET_ENTRIES * 2;
    f.tng[r] = 0;                                 // a thing
    put16(f.tng, r + 1, device_entry);            // its entry
    f.tng[r + 3] = 4;                             // the middle subtile
    put16(f.tng, r + 4, 128);                     // its middle
    put16(f.tng, r + 6, 128);
    put16(f.tng, r + 8, 256);                     // on the floor
    f.tng[r + 10] = 1;                            // an object
    f.tng[r + 11] = TORTURE_DEVICE_MODEL;
    return f;
}

// ---- Levels ---------------------------------------------------------------------------

struct Thing {
    uint16_t x, y, z;
    uint8_t thing_class, model, owner;
    uint8_t byte14;     // a creature's level, a door's locked flag, a gate's number
    uint8_t byte13 = 0; // a door's orientation
};
struct ActionPoint {
    uint16_t x, y, range, number;
};

// The creature kinds by their level-script names (kind = index + 1).
inline const char* const creature_kind_names[] = {
    "WIZARD",          "BARBARIAN",  "ARCHER",     "MONK",     "DWARFA",
    "KNIGHT",          "AVATAR",     "TUNNELLER",  "WITCH",    "GIANT",
    "FAIRY",           "THIEF",      "SAMURAI",    "HORNY",    "SKELETON",
    "TROLL",           "DRAGON",     "DEMONSPAWN", "FLY",      "DARK_MISTRESS",
    "SORCEROR",        "BILE_DEMON", "IMP",        "BUG",      "VAMPIRE",
    "SPIDER",          "HELL_HOUND", "GHOST",      "TENTACLE", "ORC",
    "FLOATING_SPIRIT",
};

struct PlacedCreature {
    int kind, owner, col, row, level;
};

// The door and trap kinds by their level-script names (kind = index + 1).
inline const char* const door_kind_names[] = {"WOOD", "BRACED", "STEEL", "MAGIC"};
inline const char* const trap_kind_names[] = {"BOULDER",   "ALARM",         "POISON_GAS",
                                              "LIGHTNING", "WORD_OF_POWER", "LAVA"};

// A door or trap line: the thing class (9 door, 8 trap), its kind, owner and slab.
struct PlacedFitting {
    int thing_class, kind, owner, col, row;
    bool locked;
};

// The player of a level line: 0..3, hero or neutral; -1 for anything else.
inline int line_owner(const std::string& owner) {
    if (owner == "hero") return HERO;
    if (owner == "neutral") return NEUTRAL;
    return owner.size() == 1 && owner[0] >= '0' && owner[0] <= '3' ? owner[0] - '0' : -1;
}

// A door slab's kind by door kind (1..4) and orientation (0: walls east and west, 1: north
// and south).
inline int door_slab_kind(int door_kind, int orientation) {
    return 40 + 2 * door_kind + (orientation == 0 ? 1 : 0);
}

// Whether a slab kind holds a door up at its side: rock, gold, earth, walls and gems.
inline bool slab_supports_door(int kind) {
    return (kind >= 0 && kind <= 9) || kind == 52 || (kind >= 15 && kind <= 41 && kind % 2 == 1);
}

// A static light of the level (the .lgt file's record).
struct StaticLight {
    uint16_t radius;
    uint8_t intensity, flicker;
    uint16_t x, y, z;
};

struct Level {
    int number = 0;
    int texture = 0;
    std::array<uint8_t, SLABS * SLABS> kind{};
    std::array<uint8_t, SLABS * SLABS> owner{};
    std::vector<Thing> things;
    std::vector<ActionPoint> points;
    std::vector<StaticLight> lights;
    std::string error;
};

// The room kinds (1..16) by their level-script names.
inline const char* const room_kind_names[] = {
    "ENTRANCE",  "TREASURE", "RESEARCH", "PRISON",    "TORTURE", "TRAINING", "DUNGEON_HEART", "WORKSHOP",
    "SCAVENGER", "TEMPLE",   "GRAVEYARD", "BARRACKS", "GARDEN",  "LAIR",     "BRIDGE",        "GUARD_POST"};

// A room slab whose eight neighbours are slabs of the same kind and owner (the slab set's look
// 27 in the game's own placement).
inline bool slab_is_inner(const Level& lv, int sx, int sy) {
    const size_t i = static_cast<size_t>(sy * SLABS + sx);
    if (room_kind_of_floor(lv.kind[i]) == 0) return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = sx + dx, y = sy + dy;
            if (x < 0 || y < 0 || x >= SLABS || y >= SLABS) return false;
            const size_t j = static_cast<size_t>(y * SLABS + x);
            if (lv.kind[j] != lv.kind[i] || lv.owner[j] != lv.owner[i]) return false;
        }
    return true;
}

inline Level parse_level(const std::string& text) {
    Level lv;
    lv.kind.fill(0);
    lv.owner.fill(NEUTRAL);
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> rows;
    std::vector<PlacedCreature> creatures;
    std::vector<PlacedFitting> fittings;
    struct PaintedRoom {
        int kind, owner, col, row, width, height;
    };
    std::vector<PaintedRoom> painted;
    struct PlacedObject {
        int model, owner, col, row;
    };
    std::vector<PlacedObject> objects;
    struct PlacedLight {
        int col, row, radius, intensity, flicker;
    };
    std::vector<PlacedLight> placed_lights;
    int ox = -1, oy = -1;
    bool in_map = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (in_map) {
            if (line == "end") {
                in_map = false;
                continue;
            }
            rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "level")
            words >> lv.number;
        else if (word == "texture")
            words >> lv.texture;
        else if (word == "origin")
            words >> ox >> oy;
        else if (word == "map")
            in_map = true;
        else if (word == "creature") {
            std::string kind, owner;
            PlacedCreature c{0, -1, -1, -1, 0};
            words >> kind >> owner >> c.col >> c.row;
            if (!(words >> c.level)) c.level = 0;
            for (size_t k = 0; k < std::size(creature_kind_names); ++k)
                if (kind == creature_kind_names[k]) c.kind = static_cast<int>(k) + 1;
            c.owner = line_owner(owner);
            if (c.kind == 0 || c.owner < 0 || c.col < 0 || c.row < 0 || c.level < 0 || c.level > 9)
                lv.error = "bad creature line: " + line;
            creatures.push_back(c);
        } else if (word == "door" || word == "trap") {
            const bool door = word == "door";
            std::string kind, owner, flag;
            PlacedFitting f{door ? 9 : 8, 0, -1, -1, -1, false};
            words >> kind >> owner >> f.col >> f.row;
            if (door && (words >> flag)) f.locked = flag == "locked";
            const char* const* names = door ? door_kind_names : trap_kind_names;
            const size_t count = door ? std::size(door_kind_names) : std::size(trap_kind_names);
            for (size_t k = 0; k < count; ++k)
                if (kind == names[k]) f.kind = static_cast<int>(k) + 1;
            f.owner = line_owner(owner);
            if (f.kind == 0 || f.owner < 0 || f.col < 0 || f.row < 0 || (!flag.empty() && !f.locked))
                lv.error = "bad " + word + " line: " + line;
            fittings.push_back(f);
        } else if (word == "room") {
            std::string kind, owner;
            PaintedRoom r{0, -1, -1, -1, 0, 0};
            words >> kind >> owner >> r.col >> r.row >> r.width >> r.height;
            for (size_t k = 0; k < std::size(room_kind_names); ++k)
                if (kind == room_kind_names[k]) r.kind = static_cast<int>(k) + 1;
            r.owner = line_owner(owner);
            if (r.kind == 0 || r.owner < 0 || r.owner > 3 || r.col < 0 || r.row < 0 || r.width < 1 ||
                r.height < 1)
                lv.error = "bad room line: " + line;
            painted.push_back(r);
        } else if (word == "object") {
            std::string owner;
            PlacedObject o{0, -1, -1, -1};
            words >> o.model >> owner >> o.col >> o.row;
            o.owner = line_owner(owner);
            if (o.model < 1 || o.model > 255 || o.owner < 0 || o.col < 0 || o.row < 0)
                lv.error = "bad object line: " + line;
            objects.push_back(o);
        } else if (word == "light") {
            PlacedLight l{-1, -1, 0, 0, 0};
            words >> l.col >> l.row >> l.radius >> l.intensity;
            if (!(words >> l.flicker)) l.flicker = 0;
            if (l.col < 0 || l.row < 0 || l.radius < 1 || l.radius > 65535 || l.intensity < 1 ||
                l.intensity > 255 || l.flicker < 0 || l.flicker > 127)
                lv.error = "bad light line: " + line;
            placed_lights.push_back(l);
        } else
            lv.error = "unknown line: " + line;
    }
    size_t width = 0;
    for (const std::string& r : rows) width = std::max(width, r.size());
    if (rows.empty() || width > SLABS || rows.size() > SLABS) {
        lv.error = "the map is missing or larger than 85 x 85";
        return lv;
    }
    if (ox < 0) ox = static_cast<int>((SLABS - width) / 2);
    if (oy < 0) oy = static_cast<int>((SLABS - rows.size()) / 2);
    if (ox + static_cast<int>(width) > SLABS || oy + static_cast<int>(rows.size()) > SLABS) {
        lv.error = "the map does not fit at its origin";
        return lv;
    }
    // Heart areas: the middle of each player's heart slabs.
    long heart_sx[4] = {}, heart_sy[4] = {}, heart_n[4] = {};
    std::vector<std::pair<int, int>> gates, marks;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int sx = ox + static_cast<int>(c), sy = oy + static_cast<int>(r);
            const size_t i = static_cast<size_t>(sy * SLABS + sx);
            const char ch = rows[r][c];
            int k = -1, o = NEUTRAL;
            switch (ch) {
                case '#': k = 0; break;
                case '.': k = 2; break;
                case '$': k = 1; break;
                case ',': k = 10; break;
                case '~': k = 13; break;
                case '=': k = 12; break;
                case 'P': k = 14; break;
                case 'G':
                    k = 10;
                    gates.emplace_back(sx, sy);
                    break;
                case '!':
                    k = 10;
                    marks.emplace_back(sx, sy);
                    break;
                case 't': k = 16, o = 0; break;
                case 'T': k = 16, o = 1; break;
                case 'l': k = 38, o = 0; break;
                case 'L': k = 38, o = 1; break;
                case 'h': k = 36, o = 0; break;
                case 'e': k = 14, o = 0; break;
                case 'H': k = 36, o = 1; break;
                case 'E': k = 14, o = 1; break;
                case 'y': k = 18, o = 0; break;
                case 'Y': k = 18, o = 1; break;
                case 'j': k = 20, o = 0; break;
                case 'J': k = 20, o = 1; break;
                case 'u': k = 22, o = 0; break;
                case 'U': k = 22, o = 1; break;
                case 'r': k = 24, o = 0; break;
                case 'R': k = 24, o = 1; break;
                case 'w': k = 28, o = 0; break;
                case 'W': k = 28, o = 1; break;
                case 's': k = 30, o = 0; break;
                case 'S': k = 30, o = 1; break;
                case 'm': k = 32, o = 0; break;
                case 'M': k = 32, o = 1; break;
                case 'v': k = 34, o = 0; break;
                case 'V': k = 34, o = 1; break;
                case 'k': k = 40, o = 0; break;
                case 'K': k = 40, o = 1; break;
                default:
                    if (ch >= 'a' && ch <= 'd')
                        k = 11, o = ch - 'a';
                    else if (ch >= 'A' && ch <= 'D')
                        k = 6, o = ch - 'A';
                    else if (ch >= '0' && ch <= '3') {
                        k = 26, o = ch - '0';
                        heart_sx[o] += sx;
                        heart_sy[o] += sy;
                        ++heart_n[o];
                    }
                    break;
            }
            if (k < 0) {
                lv.error = std::string("unknown map character '") + ch + "'";
                return lv;
            }
            lv.kind[i] = static_cast<uint8_t>(k);
            lv.owner[i] = static_cast<uint8_t>(o);
        }
    auto drawn = [&](int col, int row) {
        return row >= 0 && static_cast<size_t>(row) < rows.size() && col >= 0 &&
               static_cast<size_t>(col) < rows[static_cast<size_t>(row)].size();
    };
    for (const PaintedRoom& r : painted)
        for (int row = r.row; row < r.row + r.height; ++row)
            for (int col = r.col; col < r.col + r.width; ++col) {
                if (!drawn(col, row)) {
                    lv.error = "a room lies outside the drawn map";
                    return lv;
                }
                const size_t i = static_cast<size_t>((oy + row) * SLABS + ox + col);
                lv.kind[i] = static_cast<uint8_t>(room_floor_kinds[r.kind]);
                lv.owner[i] = static_cast<uint8_t>(r.owner);
            }
    auto centre = [](int s) { return static_cast<uint16_t>((3 * s + 1) * 256 + 128); };
    for (int p = 0; p < 4; ++p) {
        if (heart_n[p] == 0) continue;
        const int sx = static_cast<int>(heart_sx[p] / heart_n[p]),
                  sy = static_cast<int>(heart_sy[p] / heart_n[p]);
        lv.things.push_back(Thing{centre(sx), centre(sy), 256, 1, 5, static_cast<uint8_t>(p), 0});
    }
    uint16_t number = 1;
    for (auto [sx, sy] : gates) {
        lv.things.push_back(
            Thing{centre(sx), centre(sy), 256, 1, 49, FILE_HERO_OWNER, static_cast<uint8_t>(number)});
        lv.points.push_back(ActionPoint{centre(sx), centre(sy), 768, number});
        ++number;
    }
    for (auto [sx, sy] : marks) {
        lv.points.push_back(ActionPoint{centre(sx), centre(sy), 768, number});
        ++number;
    }
    if (number - 1 > 31) lv.error = "more than 31 action points";
    for (const PlacedCreature& c : creatures) {
        if (static_cast<size_t>(c.row) >= rows.size() ||
            static_cast<size_t>(c.col) >= rows[static_cast<size_t>(c.row)].size()) {
            lv.error = "a creature lies outside the drawn map";
            break;
        }
        lv.things.push_back(Thing{centre(ox + c.col), centre(oy + c.row), 256, 5,
                                  static_cast<uint8_t>(c.kind), static_cast<uint8_t>(c.owner),
                                  static_cast<uint8_t>(c.level)});
    }
    for (const PlacedFitting& f : fittings) {
        if (static_cast<size_t>(f.row) >= rows.size() ||
            static_cast<size_t>(f.col) >= rows[static_cast<size_t>(f.row)].size()) {
            lv.error = "a door or trap lies outside the drawn map";
            break;
        }
        const int sx = ox + f.col, sy = oy + f.row;
        const uint8_t thing_class = static_cast<uint8_t>(f.thing_class), model = static_cast<uint8_t>(f.kind);
        Thing t{centre(sx), centre(sy), 256, thing_class, model, static_cast<uint8_t>(f.owner), 0};
        if (f.thing_class == 9) {
            // The walls beside it give the orientation: north 8, east 4, south 2, west 1.
            auto solid = [&](int dx, int dy) {
                const int x = sx + dx, y = sy + dy;
                return x < 0 || y < 0 || x >= SLABS || y >= SLABS ||
                       slab_supports_door(lv.kind[static_cast<size_t>(y * SLABS + x)]);
            };
            const int sides = (solid(0, -1) ? 8 : 0) | (solid(1, 0) ? 4 : 0) | (solid(0, 1) ? 2 : 0) |
                              (solid(-1, 0) ? 1 : 0);
            const int orientation = sides == 5 || sides == 7 || sides == 13     ? 0
                                    : sides == 10 || sides == 11 || sides == 14 ? 1
                                                                                : -1;
            if (orientation < 0) {
                lv.error = "a door needs walls on two opposite sides";
                break;
            }
            const size_t i = static_cast<size_t>(sy * SLABS + sx);
            lv.kind[i] = static_cast<uint8_t>(door_slab_kind(f.kind, orientation));
            lv.owner[i] = static_cast<uint8_t>(f.owner);
            t.byte13 = static_cast<uint8_t>(orientation);
            t.byte14 = f.locked ? 1 : 0;
        }
        lv.things.push_back(t);
        // A locked door shows its lock: the keyhole object (model 44) over its centre.
        if (f.thing_class == 9 && f.locked)
            lv.things.push_back(Thing{centre(sx), centre(sy), 4 * 256, 1, 44, static_cast<uint8_t>(f.owner), 0});
    }
    for (const PlacedObject& o : objects) {
        if (!drawn(o.col, o.row)) {
            lv.error = "an object lies outside the drawn map";
            break;
        }
        lv.things.push_back(Thing{centre(ox + o.col), centre(oy + o.row), 256, 1, static_cast<uint8_t>(o.model),
                                  static_cast<uint8_t>(o.owner), 0});
    }
    for (const PlacedLight& l : placed_lights) {
        if (!drawn(l.col, l.row)) {
            lv.error = "a light lies outside the drawn map";
            break;
        }
        lv.lights.push_back(StaticLight{static_cast<uint16_t>(l.radius), static_cast<uint8_t>(l.intensity),
                                        static_cast<uint8_t>(l.flicker), centre(ox + l.col), centre(oy + l.row),
                                        3 * 256});
    }
    if (lv.lights.size() > 399) lv.error = "more than 399 lights";
    // A torture device at the middle of every torture slab surrounded by its room.
    for (int sy = 0; sy < SLABS; ++sy)
        for (int sx = 0; sx < SLABS; ++sx)
            if (lv.kind[static_cast<size_t>(sy * SLABS + sx)] == SLAB_TORTURE && slab_is_inner(lv, sx, sy))
                lv.things.push_back(Thing{centre(sx), centre(sy), 256, 1, TORTURE_DEVICE_MODEL,
                                          lv.owner[static_cast<size_t>(sy * SLABS + sx)], 0});
    return lv;
}

// The level files by extension (as the loader names them: "dat", "own", ...).

inline std::map<std::string, Bytes> level_files(const Level& lv) {
    std::map<std::string, Bytes> files;
    // Columns: the plain look of each slab, owner-coloured, shared by identical stacks.
    std::vector<Look> columns(1);
    std::vector<int16_t> uses(1, 0);
    std::map<Look, int> index;
    Bytes dat(SUBTILES * SUBTILES * 2, 0), own(SUBTILES * SUBTILES, 0), wib(SUBTILES * SUBTILES, 0);
    auto kind_at = [&](int sx, int sy) {
        return (sx < 0 || sy < 0 || sx >= SLABS || sy >= SLABS)
                   ? -1
                   : lv.kind[static_cast<size_t>(sy * SLABS + sx)];
    };
    for (int y = 0; y < SUBTILES; ++y)
        for (int x = 0; x < SUBTILES; ++x) {
            const size_t i = static_cast<size_t>(y * SUBTILES + x);
            if (x == SUBTILES - 1 || y == SUBTILES - 1) continue; // outside the slab map: no column
            const int sx = x / 3, sy = y / 3;
            const int kind = kind_at(sx, sy), owner = lv.owner[static_cast<size_t>(sy * SLABS + sx)];
            const int subtile = (y % 3) * 3 + x % 3;
            Look l = door_leaf_subtile(kind, 0, subtile) ? door_leaf_look()
                     : slab_is_inner(lv, sx, sy)         ? inner_look(kind, subtile)
                                                         : slab_look(kind);
            for (uint16_t& c : l.cubes) c = owner_cube(c, owner);
            auto it = index.find(l);
            int n;
            if (it == index.end()) {
                n = static_cast<int>(columns.size());
                columns.push_back(l);
                uses.push_back(0);
                index[l] = n;
            } else {
                n = it->second;
            }
            ++uses[static_cast<size_t>(n)];
            put16(dat, 2 * i, static_cast<uint16_t>(-n));
            own[i] = static_cast<uint8_t>(owner);
            // Wibble: 1, and 2 inside liquid (the same rule as slab placement).
            uint8_t w = 1;
            if (kind == 12 || kind == 13) {
                auto liquid = [&](int dx, int dy) {
                    const int k = kind_at(sx + dx, sy + dy);
                    return k == 12 || k == 13;
                };
                const int lx = x % 3, ly = y % 3;
                if ((lx > 0 && ly > 0) || (lx == 0 && ly > 0 && liquid(-1, 0)) ||
                    (ly == 0 && lx > 0 && liquid(0, -1)) ||
                    (lx == 0 && ly == 0 && liquid(-1, 0) && liquid(0, -1) && liquid(-1, -1)))
                    w = 2;
            }
            wib[i] = w;
        }
    Bytes clm(8 + 2048 * COLUMN_BYTES, 0);
    put32(clm, 0, 2048);
    put32(clm, 4, static_cast<uint32_t>(columns.size() - 1));
    for (size_t n = 1; n < columns.size(); ++n) column_record(clm, 8 + n * COLUMN_BYTES, columns[n], uses[n]);
    files["dat"] = dat;
    files["own"] = own;
    files["wib"] = wib;
    files["clm"] = clm;
    Bytes slb(SLABS * SLABS * 2, 0);
    for (size_t i = 0; i < lv.kind.size(); ++i) put16(slb, 2 * i, lv.kind[i]);
    files["slb"] = slb;
    files["inf"] = Bytes{static_cast<uint8_t>(lv.texture)};
    Bytes tng(2 + lv.things.size() * 21, 0);
    put16(tng, 0, static_cast<uint32_t>(lv.things.size()));
    for (size_t t = 0; t < lv.things.size(); ++t) {
        const size_t at = 2 + t * 21;
        const Thing& th = lv.things[t];
        put16(tng, at, th.x);
        put16(tng, at + 2, th.y);
        put16(tng, at + 4, th.z);
        tng[at + 6] = th.thing_class;
        tng[at + 7] = th.model;
        tng[at + 8] = th.owner;
        put16(tng, at + 11, 0xFFFF);
        tng[at + 13] = th.byte13;
        tng[at + 14] = th.byte14;
    }
    files["tng"] = tng;
    Bytes apt(4 + lv.points.size() * 8, 0);
    put32(apt, 0, static_cast<uint32_t>(lv.points.size()));
    for (size_t p = 0; p < lv.points.size(); ++p) {
        put16(apt, 4 + p * 8, lv.points[p].x);
        put16(apt, 4 + p * 8 + 2, lv.points[p].y);
        put16(apt, 4 + p * 8 + 4, lv.points[p].range);
        put16(apt, 4 + p * 8 + 6, lv.points[p].number);
    }
    files["apt"] = apt;
    Bytes lgt(4 + lv.lights.size() * 20, 0);
    put32(lgt, 0, static_cast<uint32_t>(lv.lights.size()));
    for (size_t n = 0; n < lv.lights.size(); ++n) {
        const size_t at = 4 + n * 20;
        const StaticLight& l = lv.lights[n];
        put16(lgt, at, l.radius);
        lgt[at + 2] = l.intensity;
        lgt[at + 3] = l.flicker;
        put16(lgt, at + 10, l.x);
        put16(lgt, at + 12, l.y);
        put16(lgt, at + 14, l.z);
    }
    files["lgt"] = lgt;
    return files;
}

// The file name the game asks for, by extension.
inline std::string level_file_name(int level, const std::string& ext) {
    char name[32];
    const bool lower = ext == "slb" || ext == "txt";
    std::snprintf(name, sizeof name, lower ? "map%05d.%s" : "MAP%05d.%s", level, ext.c_str());
    return name;
}

} // namespace levels_build
