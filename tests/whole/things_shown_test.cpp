// Level 1 shown in the dungeon view: the real program plays the level headless from its start
// for 2,000 turns, writes its frames as PNG files and saves the game as it ends. The camera
// stays where the level puts it, over the keeper's heart, so what the frames show happens in
// the heart room and the ring of claimed ground around it. An input script plays the keeper as
// a player would, from the level's own camera: the hand tags the gold seam in the ring's wall,
// the rooms tab builds a treasure room and a lair on the ring, the hand comes back. The workers
// mine the seam and carry its gold into the treasure room; later the heroes' tunneller breaks
// in, its party fights the workers, and the trolls the level's script sends fight the heroes.
//
// The frames of chosen turns (kThingsShownTurns, picked from what the saved games of those
// turns hold; see there) are read against the saved games of runs that end at those turns:
// each creature that the record puts in view is drawn where it stands, as the data set's frame
// of its graphic in the view and mirroring its heading gives, at its size; a worker mining, one
// carrying its gold and one bringing it into the treasure room are drawn; a worker seen at two
// turns with two headings shows the two views; the fighters are drawn and the heroes show
// their status flowers.
//
// The frames fall on fixed turns: the sound mix is captured (VORLAK_AUDIO_CAPTURE), which runs
// the clock virtually, and the runs play 60 turns a second of it, so the keeper's script acts at
// fixed turns and the front end shows the same frames before the level on every run. A short
// run that writes every frame gives each of the level's first 50 turns its picture; the long
// run writes every 25th frame, and its first two frames that match two of those, 25 turns
// apart, give the turn of each of its frames. A run that ends at a checked turn writes the
// same frames up to it (the program is deterministic: the test checks that) and saves the
// game of that turn; one that ends early writes every frame, so its checked turn may be any.
//
// A sprite's pixels are told from the ground's by their colours: the data set paints its
// creatures in colours that the ring's floor and walls lack (white horns, a pick and a yellow
// tail tip on the red imp; skin, cloth and leather on the heroes; green on the troll). In each
// checked frame the colours that are rare in the view away from every thing are the telling
// ones; a creature is drawn when at least a quarter of the pixels its frame paints in telling
// colours, where no wall of the map stands in front of them, are telling in the picture (the
// view's light shades the others), and its sprite fits the picture best where the record puts
// it. A creature counts as in view when its sprite lies in the view window, most of it open.
//
// The checked frames are kept in <test folder>/things-shown-frames (turn-NNNN.png) for
// looking at; VORLAK_THINGS_SHOWN_FRAMES=<folder> writes them there instead. Each checked
// frame's checksum (FNV-1a of its pixels, then its palette) must match kThingsShownGolden
// below; after a change meant to alter the pictures, look at the frames, then print the new
// table with
//   VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^ThingsShown' -V
// and paste it over the old one. A change of the level or of the creatures' ways that moves
// what happens onto other turns fails the content tests: choose the turns again from the
// saved games (what each checked turn must show is written at kThingsShownTurns).
//
// Under the sanitizers the program plays 300 turns with the keeper's script: the run shows
// only that it ends cleanly with its frames written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/dungeon.h"
#include "game/core/heap.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/render/engine3d.h"
#include "game/render/marks.h"
#include "game/render/things.h"
#include "platform/png.h"
#include "tests/packed_value.h"
#include "tests/whole/golden_frames.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 SHOWN_EVERY = 25;
constexpr u32 SHOWN_TURNS = whole_test::sanitized ? 300 : 2000;
constexpr u32 SHOWN_CALIBRATION_TURNS = 2 * SHOWN_EVERY;
// Runs that end at or before this turn write every frame.
constexpr u32 SHOWN_FINE_TURNS = 400;
constexpr u8 SHOWN_WORKER = 23; // the imp

// The checked turns, chosen from the saved games of the runs that end there (the script's
// clicks land from turn 115 to 240; the level's tunneller comes out at 600):
//  - MINING: a worker mines the tagged gold seam (state MINING, the seam still gold), on the
//    ring's slab in front of the seam's face, at the view's top edge but wholly in the picture.
//  - CARRYING: that worker carries the seam's gold (it has gold, on its way to drop it in the
//    treasure room) across the heart room's floor.
//  - TREASURY: it stands on the treasure room's floor with the gold, before it drops any (it
//    drops it a few steps on, where the ring's west wall hides it from the camera).
//  - BACK: the workers walk on about the ring and the heart room, heading other ways.
//  - DOOR_FIGHT: the heroes who broke in fight the keeper's workers inside the ring, just in
//    from the breach in its south wall.
//  - TROLLS_FIGHT: the trolls the script sends fight the heroes by the heart.
constexpr u32 SHOWN_MINING_TURN = 160;
constexpr u32 SHOWN_CARRYING_TURN = 230;
constexpr u32 SHOWN_TREASURY_TURN = 240;
constexpr u32 SHOWN_BACK_TURN = 290;
constexpr u32 SHOWN_DOOR_FIGHT_TURN = 1568;
constexpr u32 SHOWN_TROLLS_FIGHT_TURN = 1893;
constexpr u32 kThingsShownTurns[] = {SHOWN_MINING_TURN,     SHOWN_CARRYING_TURN,   SHOWN_TREASURY_TURN,
                                     SHOWN_BACK_TURN,       SHOWN_DOOR_FIGHT_TURN, SHOWN_TROLLS_FIGHT_TURN};
constexpr u32 SHOWN_WALK_TURNS[] = {SHOWN_CARRYING_TURN, SHOWN_TREASURY_TURN, SHOWN_BACK_TURN};

struct ThingsShownSum {
    u32 turn;
    u32 sum;
};

// The checksums of the checked frames (see the top of the file for how to renew them).
const ThingsShownSum kThingsShownGolden[] = {
    {160, 0xf105a13cu},  {230, 0x40d44df9u},  {240, 0x7867947bu},
    {290, 0x2847eac6u},  {1568, 0x53cf4d3au}, {1893, 0xce097667u},
};

// ---- The runs ---------------------------------------------------------------------------------

bool shown_black(const platform::PngPicture& p) {
    for (u8 c : p.pixels)
        if (3u * c + 2 >= p.palette.size() || p.palette[3u * c] + p.palette[3u * c + 1] + p.palette[3u * c + 2] != 0)
            return false;
    return p.error.empty();
}

// One run of the level: how it ended, its reports and saved game, and its frames in order, by
// checksum, with the level's last frame (the last one that is not black: the level's end
// clears the screen).
struct ShownPlay {
    whole_test::LevelRun run;
    u32 turns = 0, every = 1;
    std::vector<u32> sums;
    std::vector<bool> black;
    s32 last = -1;
    platform::PngPicture picture; // the level's last frame
    // A run that writes every frame: the frame of turn `t` of the level; -1 when it has none.
    s32 frame_of_turn(u32 t) const {
        if (every != 1 || last < 0 || t == 0 || t > turns || turns - t > u32(last)) return -1;
        return last - s32(turns - t);
    }
};

// Plays `turns` turns writing every `every`-th frame into a folder of its own, which is read
// and removed; the level's last frame is copied to `keep` when it is not empty. The runs play
// 60 turns a second of the virtual clock: at that pace the clock moves on with the turns (so
// the keeper's script acts at fixed turns) and the program waits too little between frames to
// show the picture again between two of them.
ShownPlay shown_play(const fs::path& root, u32 turns, u32 every, const std::string& name, const fs::path& keep = {}) {
    const fs::path folder = root / ("frames-" + name);
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    ShownPlay play;
    play.turns = turns;
    play.every = every;
    play.run = whole_test::run_level(root, turns,
                                     "VORLAK_DATE='2026-12-17 19:00:00' VORLAK_AUDIO_CAPTURE='" +
                                         (root / "mix.wav").string() + "' VORLAK_SCREENSHOTS='" + folder.string() +
                                         "' VORLAK_SCREENSHOT_EVERY=" + std::to_string(every),
                                     "-nointro -fps 60");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        platform::PngPicture p = platform::png_read_file(f.string());
        play.sums.push_back(whole_test::picture_checksum(p));
        play.black.push_back(shown_black(p));
        if (!play.black.back()) {
            play.last = s32(play.sums.size()) - 1;
            play.picture = std::move(p);
        }
    }
    if (play.last >= 0 && !keep.empty()) {
        fs::create_directories(keep.parent_path(), ec);
        fs::copy_file(files[size_t(play.last)], keep, fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(folder, ec);
    return play;
}

// ---- The view ---------------------------------------------------------------------------------

// The local player's dungeon view as the record in `game` holds it: the camera's matrix and
// place and the view window, in the pixels of a picture `scale` game units a pixel.
struct ShownView {
    EngineMatrix matrix{};
    s32 camera_x = 0, camera_y = 0, camera_z = 0, yaw = 0, zoom = 0;
    s32 left = 0, top = 0, width = 0, height = 0;
};

ShownView shown_view_of_record(s32 scale) {
    Player* local = player_get(0);
    const Camera* camera = player_current_camera(local);
    ShownView v;
    if (!camera || scale <= 0) return v;
    matrix_identity(&v.matrix);
    matrix_rotate_about_row(&v.matrix, camera->yaw & ANGLE_MASK, 2);
    matrix_rotate_about_row(&v.matrix, -(camera->pitch & 0xffff), 1);
    matrix_rotate_about_row(&v.matrix, -(camera->roll & 0xffff), 3);
    v.camera_x = camera->position.x;
    v.camera_y = camera->position.y;
    // The recoil of the keeper's last act pushes the camera along its heading as the view is
    // drawn (the shake of a cave-in would move it at random: the level has none).
    const s32 push = dungeon_get(local->player_number)->camera_recoil;
    if (push != 0) {
        v.camera_x = std::clamp(v.camera_x + s32((s64(push) * angle_sine(u32(camera->yaw))) >> 16), 0, 65535);
        v.camera_y =
            std::clamp(v.camera_y + (-s32((s64(push) * angle_cosine(u32(camera->yaw))) >> 8) >> 8), 0, 65535);
    }
    v.camera_z = camera->position.z;
    v.yaw = camera->yaw & ANGLE_MASK;
    v.zoom = camera->zoom / scale;
    v.left = local->view_x / scale;
    v.top = local->view_y / scale;
    v.width = local->view_width / scale;
    v.height = local->view_height / scale;
    return v;
}

// The picture pixel a map point is projected onto by the dungeon view's projection.
void shown_project(const ShownView& view, s32 x, s32 y, s32 z, s32* sx, s32* sy) {
    engine.zoom = view.zoom;
    engine.centre_x = view.width / 2;
    engine.centre_y = view.height / 2;
    MapVertex v{};
    v.view_x = s16(u16(x - view.camera_x));
    v.view_y = z - view.camera_z;
    v.view_z = s16(u16(view.camera_y - y));
    project_dungeon_view(&v, &view.matrix);
    *sx = v.screen_x + view.left;
    *sy = v.screen_y + view.top;
}

// The ground of the view as its frame's map rows see it: the map origin at height 0 and the
// three axes (65536 units each), projected, in view pixels.
GroundBasis shown_ground_basis(const ShownView& view) {
    engine.zoom = view.zoom;
    engine.centre_x = view.width / 2;
    engine.centre_y = view.height / 2;
    const auto projected = [&view](s32 x, s32 y, s32 z) {
        MapVertex v{};
        v.view_x = x;
        v.view_y = y;
        v.view_z = z;
        project_parallel(&v, &view.matrix);
        return v;
    };
    const MapVertex o = projected(-view.camera_x, -view.camera_z, view.camera_y);
    const MapVertex x = projected(65536, 0, 0), y = projected(0, 0, -65536), h = projected(0, 65536, 0);
    return GroundBasis{o.screen_x,
                       o.screen_y,
                       x.screen_x - engine.centre_x,
                       x.screen_y - engine.centre_y,
                       y.screen_x - engine.centre_x,
                       y.screen_y - engine.centre_y,
                       h.screen_x - engine.centre_x,
                       h.screen_y - engine.centre_y};
}

// A map column stands in front of a point at height `height` that the picture shows at
// (x, y): a cube of the record's map reaches a level above the point where the line of sight
// through the pixel crosses it (the pick of the dungeon view, tried at each cube level).
bool shown_covered(const ShownView& view, const GroundBasis& basis, s32 x, s32 y, s32 height) {
    engine.revealed_mask = 1u << MAPEL_REVEALED_SHIFT; // the keeper, player 0
    engine.low_walls_flag = 0;
    for (s32 level = 2; level < 8; ++level) {
        if (level * 256 <= height) continue;
        GroundBasis raised = basis;
        raised.origin_y = basis.origin_y + level * (basis.height_y / 256);
        s32 qx, qy;
        if (!view_screen_to_ground_quarters(&raised, x - view.left, y - view.top, &qx, &qy)) continue;
        if (qx < 0 || qy < 0 || qx > 1019 || qy > 1019) continue;
        if (engine_subtile_mask(qx / 4, qy / 4) & (1u << (level - 1))) return true;
    }
    return false;
}

// ---- The keeper's hand ------------------------------------------------------------------------

// A slab of the level as it is drawn, the heart's at (6, 6).
struct ShownSlab {
    s32 col, row;
};
// The gold seam in the ring's north wall (rock behind it), and the ring's slabs the keeper
// builds on: a treasure room along the west of the ring, a lair along its east.
constexpr ShownSlab SHOWN_GOLD_SEAM = {7, 3};
constexpr ShownSlab SHOWN_TREASURY[] = {{4, 5}, {4, 6}, {4, 7}};
constexpr ShownSlab SHOWN_LAIR[] = {{8, 5}, {8, 6}, {8, 7}};
// Where the side panel's rooms tab (menu 2) has the treasure room's and the lair's buttons.
constexpr s32 SHOWN_TREASURE_BUTTON[2] = {22, 260};
constexpr s32 SHOWN_LAIR_BUTTON[2] = {54, 260};
// Where the pointer rests after the script: on the side panel right of the rooms tab's info box, where
// no button takes it, so that no tooltip of the map covers the view.
constexpr s32 SHOWN_POINTER_REST[2] = {90, 215};
// The virtual clock's moment of the script's first act as it was before the front end ran
// between the start and level 1 (the script adds FRONTEND_TO_LEVEL_1_MS): the level started
// at about 1,400 ms and plays a turn in 16 or 17: about turn 115.
constexpr u32 SHOWN_SCRIPT_START_MS = 3300;

// The keeper's input, for the record in `game` (its camera the level's own): the opening
// screen skipped; the hand's click on the gold seam's face tags it for digging; the rooms tab
// (key 2), the treasure room's button and a click on each of its slabs; the lair's button and
// its slabs; a right click back to the hand, and the pointer to rest on the panel. A pointer
// move goes to the screen's corner and then to the point in one moment, so that the pointer
// never rests at the screen's edge, which would move the camera.
std::string shown_keeper_script(const ShownView& view) {
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    const s32 ox = (heart->position.x >> 8) / 3 - 6, oy = (heart->position.y >> 8) / 3 - 6;
    std::string script = whole_test::start_to_level_1_script();
    u32 ms = SHOWN_SCRIPT_START_MS + whole_test::FRONTEND_TO_LEVEL_1_MS;
    const auto act = [&](const std::string& event) {
        script += std::to_string(ms) + " " + event + "\n";
        ms += 100;
    };
    const auto point = [&](s32 x, s32 y) {
        script += std::to_string(ms) + " move -16000 -16000\n" + std::to_string(ms) + " move " + std::to_string(x) +
                  " " + std::to_string(y) + "\n";
        ms += 100;
    };
    const auto click_slab = [&](ShownSlab slab) {
        s32 x, y;
        shown_project(view, (3 * (ox + slab.col) + 1) * 256 + 128, (3 * (oy + slab.row) + 1) * 256 + 128, 256, &x, &y);
        point(x, y);
        act("button left click");
    };
    {
        // The seam's south face, which looks at the camera, a cube above the floor (a click higher
        // up, at the view's top edge, tagged nothing).
        s32 x, y;
        shown_project(view, (3 * (ox + SHOWN_GOLD_SEAM.col) + 1) * 256 + 128,
                      (3 * (oy + SHOWN_GOLD_SEAM.row) + 3) * 256 - 32, 256, &x, &y);
        point(x, y);
        act("button left click");
    }
    act("key 2 down");
    act("key 2 up");
    point(SHOWN_TREASURE_BUTTON[0], SHOWN_TREASURE_BUTTON[1]);
    act("button left click");
    for (ShownSlab slab : SHOWN_TREASURY) click_slab(slab);
    point(SHOWN_LAIR_BUTTON[0], SHOWN_LAIR_BUTTON[1]);
    act("button left click");
    for (ShownSlab slab : SHOWN_LAIR) click_slab(slab);
    act("button right click");
    point(SHOWN_POINTER_REST[0], SHOWN_POINTER_REST[1]);
    return script;
}

// ---- The data set's frames --------------------------------------------------------------------

// DATA\creature.tab and creature.kvp of the built data set.
class ShownFrames {
  public:
    explicit ShownFrames(const fs::path& data) {
        const std::string tab = whole_test::read_file(data / "creature.tab");
        kvp_ = whole_test::read_file(data / "creature.kvp");
        records_.resize(tab.size() / sizeof(CreatureFrame));
        if (!records_.empty()) std::memcpy(records_.data(), tab.data(), records_.size() * sizeof(CreatureFrame));
    }
    size_t count() const { return records_.size(); }
    // Record n; null for the table's last (the end) record and beyond.
    const CreatureFrame* record(u32 n) const { return n + 1 < records_.size() ? &records_[n] : nullptr; }
    // The frame's colours over its cropped box, row by row, -1 where it is clear; empty when
    // its lines do not fit its box or its bytes.
    std::vector<s16> pixels(u32 n) const {
        const CreatureFrame* r = record(n);
        if (!r) return {};
        const s32 w = r->cropped_width, h = r->cropped_height;
        std::vector<s16> out(size_t(w) * h, -1);
        size_t at = r->offset;
        const size_t end = std::min<size_t>(records_[n + 1].offset, kvp_.size());
        for (s32 y = 0; y < h; ++y)
            for (s32 x = 0;;) {
                if (at >= end) return {};
                const u8 code = u8(kvp_[at++]);
                if (code == 0) break;
                if (code >= 128) { // a run of clear pixels
                    x += 256 - code;
                    continue;
                }
                if (x + code > w || at + code > end) return {};
                for (s32 i = 0; i < code; ++i) out[size_t(y) * w + x + i] = u8(kvp_[at + i]);
                at += code;
                x += code;
            }
        return out;
    }

  private:
    std::vector<CreatureFrame> records_;
    std::string kvp_;
};

// The shape a thing's sprite takes on the picture: its box and, for each pixel of the box, the
// colour of the frame's pixel drawn there (-1 clear).
struct ShownShape {
    s32 x = 0, y = 0, width = 0, height = 0;
    std::vector<s16> colour;
    s16 at(s32 px, s32 py) const {
        if (px < x || py < y || px >= x + width || py >= y + height) return -1;
        return colour[size_t(py - y) * width + (px - x)];
    }
};

// The thing's sprite as the dungeon view draws it, in view `v` (0..4) and mirrored or not: its
// frame at its place and size (the scale is the zoom x the sprite size / 65536, in 1/32). An
// empty shape for a graphic or frame outside the frame table.
ShownShape shown_shape(const ShownFrames& frames, const ShownView& view, const Thing& t, s32 v, bool mirrored) {
    if (t.animation >= THING_GRAPHICS_COUNT) return {};
    const u32 first_number = graphic_first_frame[t.animation];
    const CreatureFrame* first = frames.record(first_number);
    if (!first || first->frames_per_view == 0 || t.current_frame >= first->frames_per_view) return {};
    const bool five = first->view_layout == 2;
    const u32 number = first_number + (five ? u32(v) * first->frames_per_view : 0) + t.current_frame;
    const CreatureFrame* r = frames.record(number);
    const std::vector<s16> source = frames.pixels(number);
    if (!r || source.empty()) return {};
    const s32 s = s32(s64(view.zoom) * t.sprite_size / 65536);
    const auto scaled = [s](s32 value) { return s32((s64(value) * s) >> 5); };
    s32 fx, fy;
    shown_project(view, t.position.x, t.position.y, t.position.z, &fx, &fy);
    const s32 column = mirrored ? r->full_width - r->crop_x - r->cropped_width : r->crop_x;
    ShownShape shape;
    // A five-view frame is scaled over its cropped box, a one-view frame over its full box.
    shape.x = fx + scaled(first->anchor_x) + scaled(column);
    shape.y = fy + scaled(first->anchor_y) + scaled(r->crop_y);
    shape.width = scaled(r->cropped_width);
    shape.height = scaled(r->cropped_height);
    if (!five) {
        const s32 full_w = scaled(r->full_width), full_h = scaled(r->full_height);
        shape.x = fx + scaled(first->anchor_x) + column * full_w / std::max<s32>(r->full_width, 1);
        shape.y = fy + scaled(first->anchor_y) + r->crop_y * full_h / std::max<s32>(r->full_height, 1);
    }
    if (shape.width <= 0 || shape.height <= 0) return {};
    shape.colour.assign(size_t(shape.width) * shape.height, -1);
    for (s32 j = 0; j < shape.height; ++j)
        for (s32 i = 0; i < shape.width; ++i) {
            s32 sx = i * r->cropped_width / shape.width;
            const s32 sy = j * r->cropped_height / shape.height;
            if (mirrored) sx = r->cropped_width - 1 - sx;
            shape.colour[size_t(j) * shape.width + i] = source[size_t(sy) * r->cropped_width + sx];
        }
    return shape;
}

// ---- Reading a checked frame ------------------------------------------------------------------

// A checked frame with its record: the picture, the saved game of the run that ended at the
// frame's turn, the view, and the colours that tell a thing's pixels from the ground's.
struct ShownScene {
    u32 turn = 0;
    platform::PngPicture picture;
    std::vector<u8> record;
    ShownView view;
    GroundBasis basis{};
    std::array<bool, 256> telling{};
    u32 telling_ground = 0, ground = 0; // pixels of the view away from the things, telling ones
};

// The record's creatures, objects and dead bodies, in their class lists.
std::vector<const Thing*> shown_things(bool creatures_only = false) {
    std::vector<const Thing*> out;
    for (u32 list : {u32(TngList_Creatures), u32(TngList_Objects), u32(TngList_DeadCreatrs)}) {
        u32 n = u32(game.thing_class_lists[list].first);
        for (u32 steps = 0; n != 0 && steps < THINGS_COUNT; ++steps) {
            const Thing* t = thing_get(n);
            out.push_back(t);
            n = t->next_of_class;
        }
        if (creatures_only) break;
    }
    return out;
}

GraphicView shown_heading_view(const ShownScene& scene, const Thing& t) {
    return graphic_view_for_angle(t.facing - scene.view.yaw);
}

// The picture's telling colours (the record must be in `game`): those that make at most one in a
// thousand of the view's pixels away from the boxes of every thing and the flowers above them.
void shown_scene_read(ShownScene* scene, const ShownFrames& frames) {
    const platform::PngPicture& p = scene->picture;
    scene->view = shown_view_of_record(p.width > 0 ? 640 / p.width : 1);
    scene->basis = shown_ground_basis(scene->view);
    std::vector<u8> near(size_t(p.width) * p.height, 0);
    for (const Thing* t : shown_things()) {
        for (bool mirrored : {false, true}) {
            const ShownShape s = shown_shape(frames, scene->view, *t, shown_heading_view(*scene, *t).view, mirrored);
            for (s32 y = s.y - s.height - 8; y < s.y + s.height + 8; ++y)
                for (s32 x = s.x - 8; x < s.x + s.width + 8; ++x)
                    if (x >= 0 && y >= 0 && x < p.width && y < p.height) near[size_t(y) * p.width + x] = 1;
        }
    }
    std::array<u32, 256> seen{};
    const ShownView& v = scene->view;
    for (s32 y = std::max(v.top, 0); y < std::min(v.top + v.height, p.height); ++y)
        for (s32 x = std::max(v.left, 0); x < std::min(v.left + v.width, p.width); ++x) {
            if (near[size_t(y) * p.width + x]) continue;
            ++seen[p.pixels[size_t(y) * p.width + x]];
            ++scene->ground;
        }
    for (u32 c = 0; c < 256; ++c) {
        scene->telling[c] = u64(seen[c]) * 1000 <= scene->ground;
        if (scene->telling[c]) scene->telling_ground += seen[c];
    }
}

bool shown_telling_at(const ShownScene& scene, s32 x, s32 y) {
    const platform::PngPicture& p = scene.picture;
    return x >= 0 && y >= 0 && x < p.width && y < p.height && scene.telling[p.pixels[size_t(y) * p.width + x]];
}

// A creature's sprite in a frame, for a view: the pixels its frame paints in telling colours,
// those of them where no wall stands in front, and how many of those are telling in the picture.
struct ShownSighting {
    s32 painted = 0, open = 0, shown = 0;
    // Enough of it lies open to be judged: most of its telling pixels.
    bool seen() const { return open >= 8 && 2 * open >= painted; }
    // The view's light shades a sprite's colours, and a shaded colour may be one the ground has
    // plenty of: a quarter of its open telling pixels is drawn in telling colours; the ground
    // has about one in a hundred.
    bool drawn() const { return shown >= 8 && 4 * shown >= open; }
};

ShownSighting shown_sight(const ShownScene& scene, const ShownShape& shape, const Thing& t) {
    ShownSighting seen;
    s32 fx, fy;
    shown_project(scene.view, t.position.x, t.position.y, t.position.z, &fx, &fy);
    const s32 rise = scene.basis.height_y; // pixels for 65536 units of height (up is negative)
    for (s32 y = shape.y; y < shape.y + shape.height; ++y)
        for (s32 x = shape.x; x < shape.x + shape.width; ++x) {
            const s16 c = shape.at(x, y);
            if (c < 0 || !scene.telling[c]) continue;
            ++seen.painted;
            const s32 height = t.position.z + (rise ? s32(s64(y - fy) * 65536 / rise) : 0);
            if (shown_covered(scene.view, scene.basis, x, y, height)) continue;
            ++seen.open;
            seen.shown += shown_telling_at(scene, x, y);
        }
    return seen;
}

ShownSighting shown_sight(const ShownScene& scene, const ShownFrames& frames, const Thing& t, const GraphicView& v) {
    return shown_sight(scene, shown_shape(frames, scene.view, t, v.view, v.mirrored), t);
}

ShownShape shown_own_shape(const ShownScene& scene, const ShownFrames& frames, const Thing& t) {
    const GraphicView v = shown_heading_view(scene, t);
    return shown_shape(frames, scene.view, t, v.view, v.mirrored);
}

// The creature's sprite lies wholly inside the view window with most of it open to the camera.
bool shown_in_view(const ShownScene& scene, const ShownFrames& frames, const Thing& t) {
    const ShownShape s = shown_own_shape(scene, frames, t);
    const ShownView& v = scene.view;
    return !s.colour.empty() && s.x >= v.left && s.y >= v.top && s.x + s.width <= v.left + v.width &&
           s.y + s.height <= v.top + v.height && shown_sight(scene, s, t).seen();
}

// The creatures in view that the test asks about (the record must be in `game`).
template <typename Pick>
std::vector<const Thing*> shown_creatures_in_view(const ShownScene& scene, const ShownFrames& frames, Pick pick) {
    std::vector<const Thing*> out;
    for (const Thing* t : shown_things(true))
        if (pick(*t) && shown_in_view(scene, frames, *t)) out.push_back(t);
    return out;
}

// No other creature's box meets this one's.
bool shown_alone(const ShownScene& scene, const ShownFrames& frames, const Thing& t) {
    const ShownShape a = shown_own_shape(scene, frames, t);
    for (const Thing* o : shown_things(true)) {
        if (o == &t) continue;
        for (bool mirrored : {false, true}) {
            const ShownShape b = shown_shape(frames, scene.view, *o, shown_heading_view(scene, *o).view, mirrored);
            if (!b.colour.empty() && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                b.y < a.y + a.height)
                return false;
        }
    }
    return true;
}

// Where the creature's sprite fits the picture best: the offset, up to 4 pixels either way,
// at which most of its open telling pixels are telling in the picture (the nearest to none
// among equals).
void shown_best_offset(const ShownScene& scene, const ShownFrames& frames, const Thing& t, s32* dx, s32* dy) {
    const ShownShape own = shown_own_shape(scene, frames, t);
    s32 best = -1;
    *dx = *dy = 0;
    for (s32 r = 0; r <= 4; ++r)
        for (s32 y = -r; y <= r; ++y)
            for (s32 x = -r; x <= r; ++x) {
                if (std::max(std::abs(x), std::abs(y)) != r) continue;
                ShownShape moved = own;
                moved.x += x;
                moved.y += y;
                const s32 shown = shown_sight(scene, moved, t).shown;
                if (shown > best) best = shown, *dx = x, *dy = y;
            }
}

// The telling pixels of the status flower above the creature that no creature's sprite
// covers: the flower's foot is the creature's place raised by its height and its kind's
// flower height.
s32 shown_flower_pixels(const ShownScene& scene, const ShownFrames& frames, const Thing& t) {
    s32 fx, fy;
    shown_project(scene.view, t.position.x, t.position.y,
                  t.position.z + t.height + creature_flower_heights[t.model % 32], &fx, &fy);
    std::vector<ShownShape> shapes;
    for (const Thing* o : shown_things(true)) shapes.push_back(shown_own_shape(scene, frames, *o));
    s32 n = 0;
    for (s32 y = fy - 16; y < fy; ++y)
        for (s32 x = fx - 8; x < fx + 8; ++x) {
            bool covered = false;
            for (const ShownShape& s : shapes) covered = covered || s.at(x, y) >= 0;
            n += !covered && shown_telling_at(scene, x, y);
        }
    return n;
}

// The slab of the level under the thing, and the kind of the room on it (RoK_NONE for none).
const SlabMapEntry* shown_slab_under(const Thing& t) {
    return slab_map_entry((t.position.x >> 8) / 3, (t.position.y >> 8) / 3);
}
u16 shown_room_kind_under(const Thing& t) {
    const SlabMapEntry* slab = shown_slab_under(t);
    return slab->room != 0 ? room_get(slab->room)->kind : u16(RoK_NONE);
}

std::string shown_describe(const ShownScene& scene, const Thing& t, const ShownSighting& s) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "turn %u: creature %u (kind %d, owner %d, state %d/%d) at (%d, %d) facing %d: %d of the %d open "
                  "telling pixels of its frame shown (%d painted)",
                  unsigned(scene.turn), unsigned(t.index), int(t.model), int(t.owner), int(t.active_state),
                  int(t.continue_state), int(t.position.x), int(t.position.y), int(t.facing), s.shown, s.open,
                  s.painted);
    return text;
}

// ---- The turns of the frames ------------------------------------------------------------------

// The run that writes every frame for the level's first 50 turns: their pictures by checksum
// (its last frame is the black of the level's end, the 50 before it its turns). Its saved game,
// of turn 50, gives the level's camera for the keeper's script, which it writes for the runs
// after it (the level's first turns are the same with it: it acts from turn 65 on). What went
// wrong, or "".
std::string shown_calibrate(const fs::path& root, ShownPlay* every, std::map<u32, u32>* turn_of) {
    *every = shown_play(root, SHOWN_CALIBRATION_TURNS, 1, "every");
    const size_t n = every->sums.size();
    if (n < SHOWN_CALIBRATION_TURNS + 2 || every->last != s32(n) - 2)
        return "the run that writes every frame does not end with its turns and the black of the level's end";
    for (u32 t = 1; t <= SHOWN_CALIBRATION_TURNS; ++t) (*turn_of)[every->sums[size_t(every->frame_of_turn(t))]] = t;
    if (every->run.saved.size() != sizeof(Game)) return "the run that writes every frame saved no game";
    std::memcpy(&game, every->run.saved.data(), sizeof game);
    const s32 width = every->picture.width;
    const std::string script = shown_keeper_script(shown_view_of_record(width > 0 ? 640 / width : 1));
    std::memset(&game, 0, sizeof game);
    std::ofstream(root / "skip.txt") << script;
    return "";
}

// The turns of a run's frames (turn -> frame): its last frame that shows one of the first turns,
// when an earlier frame shows the turn 25 before it, fixes the turns of the frames after it up
// to its last turn, 25 turns a frame (while the level starts, the program may show a picture
// again between two frames that it writes every 25th of).
std::map<u32, s32> shown_frame_turns(const ShownPlay& play, const std::map<u32, u32>& turn_of) {
    std::map<u32, s32> out;
    std::map<u32, size_t> seen; // turn -> frame
    s32 from = -1;
    u32 from_turn = 0;
    for (size_t i = 0; i < play.sums.size(); ++i) {
        const auto a = turn_of.find(play.sums[i]);
        if (a == turn_of.end()) continue;
        seen[a->second] = i;
        if (a->second > SHOWN_EVERY && seen.count(a->second - SHOWN_EVERY)) from = s32(i), from_turn = a->second;
    }
    if (from < 0) return out;
    for (size_t j = size_t(from); j < play.sums.size(); ++j) {
        const u32 turn = from_turn + u32(j - size_t(from)) * SHOWN_EVERY;
        if (turn > play.turns) break;
        out[turn] = s32(j);
    }
    return out;
}

// ---- The suite --------------------------------------------------------------------------------

class ThingsShownRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-thingsshown-" + std::to_string(::getpid()));
        const fs::path installed = whole_test::install_program_or_fail(root_);
        frames_ = std::make_unique<ShownFrames>(installed / "DATA");
        std::map<u32, u32> turn_of;
        error_ = shown_calibrate(root_, &calibration_, &turn_of);
        if (!error_.empty()) return;
        plays_.push_back(shown_play(root_, SHOWN_TURNS, SHOWN_EVERY, "long"));
        if (whole_test::sanitized) return;
        long_frames_ = shown_frame_turns(plays_[0], turn_of);
        if (long_frames_.empty()) {
            error_ = "no two frames of the long run show turns 25 apart of the level's first 50";
            return;
        }
        const char* kept = std::getenv("VORLAK_THINGS_SHOWN_FRAMES");
        const fs::path keep = kept && *kept ? fs::path(kept) : fs::current_path() / "things-shown-frames";
        for (u32 turn : kThingsShownTurns) {
            const bool fine = turn <= SHOWN_FINE_TURNS;
            if (!fine && !long_frames_.count(turn)) {
                error_ += "turn " + std::to_string(turn) + " has no frame: the frames after turn " +
                          std::to_string(SHOWN_FINE_TURNS) + " fall on the turns " +
                          std::to_string(long_frames_.begin()->first) + " + 25 n; choose the checked turns again. ";
                continue;
            }
            plays_.push_back(shown_play(root_, turn, fine ? 1 : SHOWN_EVERY, "turn-" + std::to_string(turn),
                                        keep / ("turn-" + std::to_string(turn) + ".png")));
            const ShownPlay& play = plays_.back();
            ShownScene scene;
            scene.turn = turn;
            scene.record.assign(play.run.saved.begin(), play.run.saved.end());
            scene.picture = play.picture;
            if (scene.record.size() == sizeof(Game) && !scene.picture.pixels.empty()) {
                std::memcpy(&game, scene.record.data(), sizeof game);
                shown_scene_read(&scene, *frames_);
                std::memset(&game, 0, sizeof game);
            }
            scenes_.push_back(std::move(scene));
        }
        std::printf("the checked frames are in %s\n", keep.c_str());
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
        frames_.reset();
        calibration_ = ShownPlay{};
        plays_.clear();
        scenes_.clear();
        long_frames_.clear();
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // The scene of a checked turn with its record loaded into `game`; null when it has none.
    static const ShownScene* scene_at(u32 turn) {
        for (const ShownScene& s : scenes_) {
            if (s.turn != turn || s.record.size() != sizeof(Game) || s.picture.pixels.empty()) continue;
            std::memcpy(&game, s.record.data(), sizeof game);
            return &s;
        }
        return nullptr;
    }

    static fs::path root_;
    static std::string error_;
    static std::unique_ptr<ShownFrames> frames_;
    static ShownPlay calibration_;
    static std::vector<ShownPlay> plays_; // the long run, then the run of each checked turn
    static std::map<u32, s32> long_frames_;
    static std::vector<ShownScene> scenes_;
};

fs::path ThingsShownRun::root_;
std::string ThingsShownRun::error_;
std::unique_ptr<ShownFrames> ThingsShownRun::frames_;
ShownPlay ThingsShownRun::calibration_;
std::vector<ShownPlay> ThingsShownRun::plays_;
std::map<u32, s32> ThingsShownRun::long_frames_;
std::vector<ShownScene> ThingsShownRun::scenes_;

#define THINGS_SHOWN_CONTENT()                                                                                 \
    do {                                                                                                       \
        if (whole_test::sanitized) GTEST_SKIP() << "the shortened run ends before the level's events";        \
        ASSERT_EQ(error_, "");                                                                                 \
    } while (0)

bool shown_is_worker(const Thing& t) {
    return t.owner == 0 && t.model == SHOWN_WORKER;
}

TEST_F(ThingsShownRun, TheRunsEndCleanlyAndShowTheSameFrames) {
    ASSERT_EQ(error_, "");
    ASSERT_FALSE(plays_.empty());
    std::vector<const ShownPlay*> all = {&calibration_};
    for (const ShownPlay& play : plays_) all.push_back(&play);
    for (const ShownPlay* play : all) {
        SCOPED_TRACE("the run of " + std::to_string(play->turns) + " turns");
        EXPECT_EQ(v(play->run.outcome.exit_code), 0);
        EXPECT_EQ(v(play->run.outcome.output), "");
        for (const char* fault : {"Invalid graphic Id", "INFINATE LOOP", "Infinite loop in battle", "AFTER cleanup",
                                  "Empty Battle", "null target", "illegal state", "SERIOUS", "NOT POSSIBLE"})
            EXPECT_EQ(v(play->run.reports.find(fault)), v(std::string::npos)) << fault << " in:\n" << play->run.reports;
        ASSERT_EQ(v(play->run.saved.size()), sizeof(Game)) << "the run saved its game as it ended";
        u32 turn = 0;
        std::memcpy(&turn, play->run.saved.data() + offsetof(Game, GameTurn), sizeof turn);
        EXPECT_EQ(v(turn), play->turns);
        ASSERT_GE(v(play->last), 0) << "the run wrote the level's frames";
        EXPECT_EQ(v(play->picture.width), 640);
    }
    if (whole_test::sanitized) return;
    // Each run that ends at a checked turn shows the long run's frames up to that turn, and one
    // that writes every frame shows the level's first turns as the run that measured them.
    const ShownPlay& whole = plays_[0];
    for (size_t r = 1; r < plays_.size(); ++r) {
        const ShownPlay& play = plays_[r];
        SCOPED_TRACE("the run of " + std::to_string(play.turns) + " turns");
        if (play.every == SHOWN_EVERY) {
            ASSERT_EQ(v(play.last), long_frames_[play.turns]) << "its last frame is the long run's frame of its turn";
            for (s32 i = 0; i <= play.last; ++i)
                EXPECT_EQ(v(play.sums[size_t(i)]), whole.sums[size_t(i)]) << "frame " << i;
            continue;
        }
        s32 compared = 0;
        for (const auto& [turn, index] : long_frames_) {
            const s32 mine = play.frame_of_turn(turn);
            if (mine < 0 || turn < SHOWN_CALIBRATION_TURNS) continue;
            EXPECT_EQ(v(play.sums[size_t(mine)]), whole.sums[size_t(index)]) << "the frame of turn " << turn;
            ++compared;
        }
        for (u32 turn = 1; turn <= std::min(SHOWN_CALIBRATION_TURNS, play.turns); ++turn) {
            EXPECT_EQ(v(play.sums[size_t(play.frame_of_turn(turn))]),
                      calibration_.sums[size_t(calibration_.frame_of_turn(turn))])
                << "the frame of turn " << turn;
            ++compared;
        }
        EXPECT_GE(v(compared), s32(SHOWN_CALIBRATION_TURNS) + 1);
    }
}

TEST_F(ThingsShownRun, TheCheckedFramesAreTheGoldenOnes) {
    THINGS_SHOWN_CONTENT();
    const char* update = std::getenv("VORLAK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::printf("const ThingsShownSum kThingsShownGolden[] = {\n");
        for (const ShownScene& s : scenes_)
            std::printf("    {%u, 0x%08xu},\n", s.turn, whole_test::picture_checksum(s.picture));
        std::printf("};\n");
        return;
    }
    ASSERT_EQ(v(scenes_.size()), std::size(kThingsShownTurns));
    for (const ShownScene& s : scenes_) {
        const ThingsShownSum* golden = nullptr;
        for (const ThingsShownSum& g : kThingsShownGolden)
            if (g.turn == s.turn) golden = &g;
        ASSERT_NE(golden, nullptr) << "turn " << s.turn << " has no checksum (VORLAK_UPDATE_GOLDEN=1 prints them)";
        EXPECT_EQ(v(whole_test::picture_checksum(s.picture)), golden->sum)
            << "the frame of turn " << s.turn << " changed (VORLAK_UPDATE_GOLDEN=1 prints the new table)";
    }
}

// Every creature in view at a checked turn is drawn where the record puts it, in the view its
// heading gives; its sprite fits the picture best there (within a pixel). The ground has few
// telling pixels, so that is no chance.
TEST_F(ThingsShownRun, EachCreatureInViewIsDrawnWhereItStands) {
    THINGS_SHOWN_CONTENT();
    s32 drawn = 0;
    for (u32 turn : kThingsShownTurns) {
        const ShownScene* scene = scene_at(turn);
        ASSERT_NE(scene, nullptr) << "turn " << turn;
        EXPECT_LT(v(scene->telling_ground * 20), scene->ground) << "turn " << turn << ": telling colours on the ground";
        const auto in_view = shown_creatures_in_view(*scene, *frames_, [](const Thing&) { return true; });
        EXPECT_GE(v(in_view.size()), 2u) << "turn " << turn << ": creatures in view";
        for (const Thing* t : in_view) {
            const ShownSighting s = shown_sight(*scene, *frames_, *t, shown_heading_view(*scene, *t));
            EXPECT_TRUE(s.drawn()) << shown_describe(*scene, *t, s);
            drawn += s.drawn();
            if (!s.drawn() || !shown_alone(*scene, *frames_, *t)) continue;
            s32 dx, dy;
            shown_best_offset(*scene, *frames_, *t, &dx, &dy);
            EXPECT_LE(v(std::max(std::abs(dx), std::abs(dy))), 1)
                << shown_describe(*scene, *t, s) << ": it fits best moved by (" << dx << ", " << dy << ")";
        }
    }
    EXPECT_GE(v(drawn), 15);
}

// The workers mine the tagged seam and carry its gold across the heart room into the treasure
// room; each is drawn where it does so.
TEST_F(ThingsShownRun, WorkersMineTheSeamAndCarryTheGoldIntoTheTreasureRoom) {
    THINGS_SHOWN_CONTENT();
    {
        const ShownScene* scene = scene_at(SHOWN_MINING_TURN);
        ASSERT_NE(scene, nullptr);
        const Thing* heart = thing_get(game.dungeons[0].heart_thing);
        const s32 ox = (heart->position.x >> 8) / 3 - 6, oy = (heart->position.y >> 8) / 3 - 6;
        EXPECT_EQ(v(slab_map_entry(ox + SHOWN_GOLD_SEAM.col, oy + SHOWN_GOLD_SEAM.row)->kind), SlK_GOLD)
            << "the seam is still there";
        const auto miners = shown_creatures_in_view(*scene, *frames_, [](const Thing& t) {
            return shown_is_worker(t) && (t.active_state == CrSt_MINING || t.active_state == CrSt_DIGGING);
        });
        ASSERT_GE(v(miners.size()), 1u) << "a worker mining in view";
        for (const Thing* t : miners) {
            const ShownSighting s = shown_sight(*scene, *frames_, *t, shown_heading_view(*scene, *t));
            EXPECT_TRUE(s.drawn()) << shown_describe(*scene, *t, s);
        }
    }
    {
        const ShownScene* scene = scene_at(SHOWN_CARRYING_TURN);
        ASSERT_NE(scene, nullptr);
        const Thing* heart = thing_get(game.dungeons[0].heart_thing);
        const s32 ox = (heart->position.x >> 8) / 3 - 6, oy = (heart->position.y >> 8) / 3 - 6;
        EXPECT_NE(v(slab_map_entry(ox + SHOWN_GOLD_SEAM.col, oy + SHOWN_GOLD_SEAM.row)->kind), SlK_GOLD)
            << "the seam is mined out";
        const auto carriers = shown_creatures_in_view(*scene, *frames_, [](const Thing& t) {
            return shown_is_worker(t) && t.gold_carried > 0 && t.continue_state == CrSt_DROPPING_GOLD_IN_TREASURY &&
                   shown_room_kind_under(t) != RoK_TREASURE;
        });
        ASSERT_GE(v(carriers.size()), 1u) << "a worker carrying gold to the treasure room, in view";
        for (const Thing* t : carriers) {
            const ShownSighting s = shown_sight(*scene, *frames_, *t, shown_heading_view(*scene, *t));
            EXPECT_TRUE(s.drawn()) << shown_describe(*scene, *t, s);
        }
    }
    {
        const ShownScene* scene = scene_at(SHOWN_TREASURY_TURN);
        ASSERT_NE(scene, nullptr);
        const auto bringers = shown_creatures_in_view(*scene, *frames_, [](const Thing& t) {
            return shown_is_worker(t) && t.gold_carried > 0 && t.continue_state == CrSt_DROPPING_GOLD_IN_TREASURY &&
                   shown_room_kind_under(t) == RoK_TREASURE;
        });
        ASSERT_GE(v(bringers.size()), 1u) << "a worker with gold in the treasure room, in view";
        for (const Thing* t : bringers) {
            const ShownSighting s = shown_sight(*scene, *frames_, *t, shown_heading_view(*scene, *t));
            EXPECT_TRUE(s.drawn()) << shown_describe(*scene, *t, s);
        }
    }
}

// A worker drops gold in the treasure room in view: the treasury's gold grows and the worker,
// part of its gold dropped, is drawn on the room's floor.
// Disabled: on this map the worker drops the gold behind the ring's west wall, hidden from the camera.
TEST_F(ThingsShownRun, DISABLED_AWorkerDropsTheGoldInTheTreasureRoomInView) {
    THINGS_SHOWN_CONTENT();
    const ShownScene* carrying = scene_at(SHOWN_CARRYING_TURN);
    ASSERT_NE(carrying, nullptr);
    const s32 gold_before = game.dungeons[0].gold_total;
    const ShownScene* scene = scene_at(SHOWN_TREASURY_TURN);
    ASSERT_NE(scene, nullptr);
    EXPECT_GT(v(game.dungeons[0].gold_total), gold_before) << "gold dropped in the treasure room";
    const auto droppers = shown_creatures_in_view(*scene, *frames_, [](const Thing& t) {
        return shown_is_worker(t) && t.gold_carried > 0 && shown_room_kind_under(t) == RoK_TREASURE;
    });
    ASSERT_GE(v(droppers.size()), 1u) << "a worker dropping gold in the treasure room, in view";
    for (const Thing* t : droppers) {
        const ShownSighting s = shown_sight(*scene, *frames_, *t, shown_heading_view(*scene, *t));
        EXPECT_TRUE(s.drawn()) << shown_describe(*scene, *t, s);
    }
}

// A worker seen alone at two of the walking turns with two views of its heading shows at each
// turn its own view better than the other turn's; each worker alone in a view that has a
// mirror image shows better than in the mirror image.
TEST_F(ThingsShownRun, AWorkerTurnsAsItWalks) {
    THINGS_SHOWN_CONTENT();
    struct Seen {
        u32 turn;
        u16 thing;
        u32 created;
        GraphicView view;
    };
    std::vector<Seen> seen;
    for (u32 turn : SHOWN_WALK_TURNS) {
        const ShownScene* scene = scene_at(turn);
        ASSERT_NE(scene, nullptr) << "turn " << turn;
        for (const Thing* t : shown_creatures_in_view(*scene, *frames_, shown_is_worker)) {
            if (!shown_alone(*scene, *frames_, *t)) continue;
            const GraphicView own = shown_heading_view(*scene, *t);
            const ShownSighting s = shown_sight(*scene, *frames_, *t, own);
            if (own.view != 0 && own.view != 4) {
                const ShownSighting other = shown_sight(*scene, *frames_, *t, GraphicView{own.view, !own.mirrored});
                EXPECT_GT(v(s.shown), other.shown)
                    << shown_describe(*scene, *t, s) << ", mirrored the other way " << other.shown;
            }
            seen.push_back({turn, t->index, t->creation_turn, own});
        }
    }
    s32 turned = 0;
    for (const Seen& a : seen)
        for (const Seen& b : seen) {
            if (a.turn >= b.turn || a.thing != b.thing || a.created != b.created ||
                (a.view.view == b.view.view && a.view.mirrored == b.view.mirrored))
                continue;
            for (const Seen* x : {&a, &b}) {
                const Seen& y = x == &a ? b : a;
                const ShownScene* scene = scene_at(x->turn);
                const Thing* t = thing_get(x->thing);
                const ShownSighting own = shown_sight(*scene, *frames_, *t, x->view);
                const ShownSighting other = shown_sight(*scene, *frames_, *t, y.view);
                EXPECT_GT(v(own.shown), other.shown)
                    << shown_describe(*scene, *t, own) << "; in the view of turn " << y.turn << " " << other.shown;
            }
            ++turned;
        }
    EXPECT_GE(v(turned), 2) << "a worker seen alone at two walking turns, heading two ways";
}

// The fights: the heroes who broke in fight the keeper's workers inside the ring, and later the
// trolls the script sends fight the heroes at the heart. At each fight's turn the battle is in
// the record, fighters of both sides are in view and drawn, and the heroes show their status
// flowers (the keeper's own flowers are drawn in the keeper's red, which tells nothing here).
TEST_F(ThingsShownRun, TheFightsAreDrawnWithTheirFlowers) {
    THINGS_SHOWN_CONTENT();
    for (u32 turn : {SHOWN_DOOR_FIGHT_TURN, SHOWN_TROLLS_FIGHT_TURN}) {
        const ShownScene* scene = scene_at(turn);
        ASSERT_NE(scene, nullptr) << "turn " << turn;
        const auto fighters = shown_creatures_in_view(*scene, *frames_, [](const Thing& t) {
            const CreatureControl* c = creature_control_get(t.control_number);
            return c->combat_role != 0 && c->battle_number != 0;
        });
        s32 keepers = 0, heroes = 0;
        for (const Thing* t : fighters) {
            const ShownSighting s = shown_sight(*scene, *frames_, *t, shown_heading_view(*scene, *t));
            EXPECT_TRUE(s.drawn()) << shown_describe(*scene, *t, s);
            const u16 battle = creature_control_get(t->control_number)->battle_number;
            EXPECT_GT(v(game.battles[battle < BATTLES_COUNT ? battle : 0].member_count), 1);
            if (t->owner == game.hero_player_number) {
                EXPECT_GE(v(shown_flower_pixels(*scene, *frames_, *t)), 24)
                    << shown_describe(*scene, *t, s) << ": its flower";
                ++heroes;
            }
            keepers += t->owner == 0;
        }
        EXPECT_GE(v(keepers), 1) << "turn " << turn << ": a keeper's creature fighting in view";
        EXPECT_GE(v(heroes), 1) << "turn " << turn << ": a hero fighting in view";
    }
}

} // namespace
