// Level 1 played by a keeper's hand: the real program runs headless from the game's start on
// an input script of timed keyboard and mouse events (VORLAK_INPUT), as a player would play it
// on the screen of 640 x 400. The hand tags the gold seam of the heart ring's north wall and a
// slab of its west wall for digging; the rooms tab of the side panel builds a treasure room of
// two slabs in the ring's north side and a lair of two in its east side; the powers tab casts
// the imp power on a corner of the heart room; the hand picks the new imp up where it lands and
// drops it in the room's other corner; the powers tab's possess takes it over, and the arrow
// key walks it.
//
// The sound mix is captured (VORLAK_AUDIO_CAPTURE), which runs the clock virtually: the script's
// times then fall on the same turns on every run. That clock starts at 0 with the program; past
// the level's first turns it moves about 55 ms a turn, and an event of the script reaches the
// turn that follows its time: 4875 ms falls on turn 101, 10875 ms on turn 209 (about n * 55 - 650
// ms for turn n). The events lie a few turns before the stage that checks them. These times are
// the level's as they were when the program started level 1 at once; the front end's New Game
// click that now comes first moves them by FRONTEND_TO_LEVEL_1_MS (level_run.h).
//
// Each stage is a run of the program from the start that ends at the stage's turn and saves the
// game as it ends; the record shows the step's result. The same script played to its end by two
// more processes ends with the same record (the bytes only one machine holds left out): the
// input turns into the same packets and the packets into the same world. Network play of two
// programs needs the front end's network game, which comes later; the program records no packet
// file of its own, so the recorded-game replay waits for that too.
//
// Four of the stage runs write every frame as a PNG file; the last frame before the black one
// of the level's end is the stage's own, and the frame a set number of files earlier shows the
// moment before its step (or the step before). The checked frames are kept in <test folder>/
// game-plays-frames (NN-name.png) for looking at; VORLAK_GAME_PLAYS_FRAMES=<folder> writes them
// there instead. Each frame must change from the one before where its step shows (projected from
// the record's camera), and its checksum (FNV-1a of its pixels, then its palette) must match
// kGamePlaysGolden; after a change meant to alter the pictures, look at the frames, then print
// the new table with
//   VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^GamePlays' -V
// and paste it over the old one. Under the sanitizers the program plays only the first stage
// (the tags) and its two processes, and writes no frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/render/engine3d.h"
#include "platform/png.h"
#include "tests/packed_value.h"
#include "tests/whole/golden_frames.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

// The keeper's script. Pointer positions are pixels of the 640 x 400 screen (the side panel
// fills x 0..139, the dungeon view the rest); a move to the top left corner followed by one
// in the same millisecond puts the pointer on the point without a turn seeing the corner.
// Clicks on the map press and release one turn apart or more; the panel's buttons take a
// click. The view stays where the level puts it, over the heart (drawn slab (6, 6)).
// The script grows as the stages run: where the imp is to be taken and possessed comes from
// the record of the stage before (game_plays_pick_up, game_plays_possess).
// The level's events are written with their times from before the front end ran between the
// start and the level; game_plays_script moves them by the time it adds.
const char kGamePlaysOpening[] = R"(# the hand tags the north wall's gold seam (7, 3) and the west wall's slab (3, 6), then rests on the floor
4750 move -16000 -16000
4750 move 190 265
4875 button left click
5250 move -16000 -16000
5250 move 295 45
5375 button left click
5550 move -16000 -16000
5550 move 420 320
# key 2 opens the rooms tab; its treasure room button, then the ring's slabs (6, 4) and (7, 4)
5875 key 2 down
5975 key 2 up
6250 move -16000 -16000
6250 move 22 260
6375 button left click
6750 move -16000 -16000
6750 move 250 140
6875 button left click
7250 move -16000 -16000
7250 move 330 120
7375 button left click
# the lair button, then the ring's slabs (8, 6) and (8, 7); a right click goes back to the hand
7750 move -16000 -16000
7750 move 54 260
7875 button left click
8250 move -16000 -16000
8250 move 520 150
8375 button left click
8750 move -16000 -16000
8750 move 600 200
8875 button left click
9375 button right click
# key 3 opens the powers tab; the imp power on the heart room's floor (7, 7), then back to the hand
9875 key 3 down
9975 key 3 up
10250 move -16000 -16000
10250 move 54 260
10375 button left click
10750 move -16000 -16000
10750 move 525 225
10875 button left click
11075 button right click
)";

// The hand takes the new imp where it lands (the pixel of its feet), then drops it in the
// heart room's other corner (5, 7).
std::string game_plays_pick_up(s32 x, s32 y) {
    return "# the hand takes the new imp where it lands\n"
           "11550 move -16000 -16000\n11550 move " +
           std::to_string(x) + " " + std::to_string(y) +
           "\n11725 button left down\n11825 button left up\n"
           "# and drops it in the heart room's other corner (5, 7)\n"
           "12150 move -16000 -16000\n12150 move 390 324\n12275 button right down\n12375 button right up\n";
}

// The possess button, then the imp where it stands (the pixel of its feet); later the arrow
// key walks it forward.
std::string game_plays_possess(s32 x, s32 y) {
    return "# the possess button, then the imp where it stands\n"
           "12750 move -16000 -16000\n12750 move 22 260\n12875 button left click\n"
           "13050 move -16000 -16000\n13050 move " +
           std::to_string(x) + " " + std::to_string(y) +
           "\n13150 button left down\n13250 button left up\n"
           "# the possessed imp walks forward\n"
           "15150 key up down\n16150 key up up\n";
}

// The stages, in the order of the script, each checked at its turn.
enum GamePlaysStage : u32 {
    GPS_TAGGED,    // both slabs tagged, not yet dug
    GPS_ROOMS,     // the treasure room and the lair built, the hand back
    GPS_CAST,      // the new imp lands at the heart room's corner
    GPS_IN_HAND,   // the imp in the hand
    GPS_DROPPED,   // the imp in the heart room's other corner
    GPS_POSSESSED, // the player sees through the imp's eyes
    GPS_WALKED,    // the possessed imp has walked; the script's end
    GPS_STAGES,
};

struct GamePlaysStageInfo {
    const char* name;
    u32 turn;
    // The stage writes its frames; the frame `earlier` files before its own is kept too (0 none).
    bool frames;
    u32 earlier;
};

const GamePlaysStageInfo kGamePlaysStages[GPS_STAGES] = {
    {"tagged", 118, true, 23}, // the earlier frame: about turn 97, before the first tag (101)
    {"rooms", 200, false, 0},
    {"cast", 220, true, 20}, // about turn 202: the rooms built (by 180), the imp not yet made (209)
    {"in-hand", 233, false, 0},
    {"dropped", 244, true, 12}, // about turn 233: the imp in the hand (230..236)
    {"possessed", 285, false, 0},
    {"walked", 325, true, 0},
};

// Under the sanitizers: the first stage only.
constexpr u32 GAME_PLAYS_STAGES_RUN = whole_test::sanitized ? 1u : u32(GPS_STAGES);

// The rooms the script builds: their kind and their two slabs (drawn columns and rows).
struct GamePlaysRoom {
    u16 kind;
    s32 c[2], r[2];
};
const GamePlaysRoom kGamePlaysRooms[] = {
    {RoK_TREASURE, {6, 7}, {4, 4}},
    {RoK_LAIR, {8, 8}, {6, 7}},
};

// The checksums of the checked frames (see the top of the file for how to renew them).
const whole_test::GoldenFrameSum kGamePlaysGolden[] = {
    {"00-before-tags.png", 0x3d6231d0u},
    {"01-tagged.png", 0xb9f0f356u},
    {"02-rooms.png", 0x4c741782u},
    {"03-cast.png", 0xdfe9771eu},
    {"04-in-hand.png", 0x37fe1958u},
    {"05-dropped.png", 0xdeaf4521u},
    {"06-possessed.png", 0xd622da5fu},
};

// ---- The runs ---------------------------------------------------------------------------------

struct GamePlaysRun {
    whole_test::LevelRun run;
    std::vector<fs::path> frames; // in order; empty when the run wrote none
};

bool game_plays_black(const platform::PngPicture& p) {
    return p.error.empty() && !p.pixels.empty() && std::all_of(p.pixels.begin(), p.pixels.end(), [&p](u8 c) {
               return p.palette.size() >= 3u * c + 3 &&
                      p.palette[3u * c] + p.palette[3u * c + 1] + p.palette[3u * c + 2] == 0;
           });
}

// ---- The record ---------------------------------------------------------------------------------

// The drawn level's slab (c, r) (the heart at (6, 6)) in the record in `game`.
struct GamePlaysMap {
    s32 ox = 0, oy = 0;
    GamePlaysMap() {
        const Thing* heart = thing_get(game.dungeons[0].heart_thing);
        ox = (heart->position.x >> 8) / 3 - 6;
        oy = (heart->position.y >> 8) / 3 - 6;
    }
    SlabMapEntry* slab(s32 c, s32 r) const { return slab_map_entry(ox + c, oy + r); }
    s32 centre_x(s32 c) const { return 3 * (ox + c) + 1; }
    s32 centre_y(s32 r) const { return 3 * (oy + r) + 1; }
    // The drawn slab of a map position.
    s32 column_of(const MapPosition& p) const { return (p.x >> 8) / 3 - ox; }
    s32 row_of(const MapPosition& p) const { return (p.y >> 8) / 3 - oy; }
};

// The keeper's imps in the record.
std::vector<const Thing*> game_plays_imps() {
    std::vector<const Thing*> out;
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        const Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Creature && t->owner == 0 &&
            t->model == CREATURE_MODEL_IMP)
            out.push_back(t);
    }
    return out;
}

// ---- The pictures -----------------------------------------------------------------------------

// The dungeon view's projection from the record's camera (the local player's current one).
struct GamePlaysView {
    EngineMatrix matrix{};
    s32 camera_x = 0, camera_y = 0, camera_z = 0, zoom = 0, left = 0, top = 0, width = 0, height = 0;
    bool valid = false;

    GamePlaysView() {
        Player* local = player_get(0);
        const Camera* camera = player_current_camera(local);
        if (!camera) return;
        matrix_identity(&matrix);
        matrix_rotate_about_row(&matrix, camera->yaw & ANGLE_MASK, 2);
        matrix_rotate_about_row(&matrix, -(camera->pitch & 0xffff), 1);
        matrix_rotate_about_row(&matrix, -(camera->roll & 0xffff), 3);
        camera_x = camera->position.x;
        camera_y = camera->position.y;
        camera_z = camera->position.z;
        zoom = camera->zoom;
        left = local->view_x;
        top = local->view_y;
        width = local->view_width;
        height = local->view_height;
        valid = true;
    }
    // The pixel a map point is drawn at (the pictures are 640 wide: one pixel a unit).
    void project(s32 x, s32 y, s32 z, s32* sx, s32* sy) const {
        engine.zoom = zoom;
        engine.centre_x = width / 2;
        engine.centre_y = height / 2;
        MapVertex v{};
        v.view_x = s16(u16(x - camera_x));
        v.view_y = z - camera_z;
        v.view_z = s16(u16(camera_y - y));
        project_dungeon_view(&v, &matrix);
        *sx = v.screen_x + left;
        *sy = v.screen_y + top;
    }
};

struct GamePlaysPixel {
    s32 x = 0, y = 0;
};

// A box of the picture (pixels).
struct GamePlaysBox {
    s32 x = 0, y = 0, width = 0, height = 0;
};

// The box around a projected point: `half` to each side, from `above` above it to `below` below.
GamePlaysBox game_plays_box_at(const GamePlaysView& view, s32 x, s32 y, s32 z, s32 half, s32 above, s32 below) {
    s32 sx, sy;
    view.project(x, y, z, &sx, &sy);
    return GamePlaysBox{sx - half, sy - above, 2 * half, above + below};
}

// The box clipped to the picture and to the dungeon view (x from 140); empty when nothing is left.
GamePlaysBox game_plays_clip(const platform::PngPicture& p, GamePlaysBox box) {
    const s32 x0 = std::max(box.x, 140), y0 = std::max(box.y, 0);
    const s32 x1 = std::min(box.x + box.width, p.width), y1 = std::min(box.y + box.height, p.height);
    return x1 > x0 && y1 > y0 ? GamePlaysBox{x0, y0, x1 - x0, y1 - y0} : GamePlaysBox{};
}

// The share (per thousand) of the box's pixels in the view whose colour ramp (the palette's
// rows of 16 shades) differs between the two pictures: a change of what is drawn there, not
// of its light. -1 for a box outside the view.
s32 game_plays_changed(const platform::PngPicture& a, const platform::PngPicture& b, GamePlaysBox box) {
    box = game_plays_clip(a, box);
    if (box.width == 0 || a.width != b.width || a.height != b.height) return -1;
    s32 changed = 0;
    for (s32 y = box.y; y < box.y + box.height; ++y)
        for (s32 x = box.x; x < box.x + box.width; ++x)
            changed += (a.pixels[size_t(y) * a.width + x] >> 4) != (b.pixels[size_t(y) * b.width + x] >> 4);
    return changed * 1000 / (box.width * box.height);
}

// The box's pixels in the view drawn in a light grey (the three components equal, 64 or more):
// the imp's horns. The floors of the heart room, the ring and the rooms have none. -1 for a
// box outside the view.
s32 game_plays_grey(const platform::PngPicture& p, GamePlaysBox box) {
    box = game_plays_clip(p, box);
    if (box.width == 0) return -1;
    s32 n = 0;
    for (s32 y = box.y; y < box.y + box.height; ++y)
        for (s32 x = box.x; x < box.x + box.width; ++x) {
            const u32 c = p.pixels[size_t(y) * p.width + x];
            if (p.palette.size() < 3 * c + 3) continue;
            const u8 r = p.palette[3 * c], g = p.palette[3 * c + 1], b = p.palette[3 * c + 2];
            n += r == g && g == b && r >= 64;
        }
    return n;
}

// ---- The fixture ------------------------------------------------------------------------------

// Skips the rest of the test when the build did not play the stage (a macro: GTEST_SKIP returns
// from the function it is written in).
#define GAME_PLAYS_SKIP_UNLESS_PLAYED(stage)                                                          \
    if ((stage) >= GAME_PLAYS_STAGES_RUN) GTEST_SKIP() << "the sanitized build plays only the first stage"

class GamePlays : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-gameplays-" + std::to_string(::getpid()));
        // The script grows with the stages: each part's events come after the turns of the
        // stages before it, so those stages' runs are the runs of the whole script up to them.
        script_ = whole_test::start_to_level_1_script() +
                  whole_test::script_shifted(kGamePlaysOpening, whole_test::FRONTEND_TO_LEVEL_1_MS);
        for (u32 s = 0; s < GAME_PLAYS_STAGES_RUN; ++s) {
            if (s == GPS_IN_HAND) {
                const GamePlaysPixel at = feet_of_made_imp(GPS_CAST);
                script_ += whole_test::script_shifted(game_plays_pick_up(at.x, at.y), whole_test::FRONTEND_TO_LEVEL_1_MS);
            } else if (s == GPS_POSSESSED) {
                const GamePlaysPixel at = feet_of_made_imp(GPS_DROPPED);
                script_ += whole_test::script_shifted(game_plays_possess(at.x, at.y), whole_test::FRONTEND_TO_LEVEL_1_MS);
            }
            stages_[s] = play(s, kGamePlaysStages[s].frames);
        }
        const u32 last = GAME_PLAYS_STAGES_RUN - 1;
        others_[0] = play(last, false);
        others_[1] = play(last, false);
        std::memset(&game, 0, sizeof game);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::remove_all(frames_root(), ec);
    }
    static fs::path frames_root() { return fs::path(root_.string() + "-frames"); }

    // One run of the script to the stage's turn, writing every frame or none. Every run gets a
    // fresh install: a run writes into its tree (SAVE/SETTINGS.DAT, SAVE.CAT, the colour tables
    // in DATA), and a later run on that tree would start from the settings the earlier one left.
    static GamePlaysRun play(u32 stage, bool frames) {
        whole_test::install_program_or_fail(root_);
        const fs::path folder = frames_root() / kGamePlaysStages[stage].name;
        std::ofstream(root_ / "plays.txt") << script_;
        std::string settings = "VORLAK_DATE='2026-12-17 19:00:00' VORLAK_AUDIO_CAPTURE='" + (root_ / "mix.wav").string() +
                               "' VORLAK_INPUT='" + (root_ / "plays.txt").string() + "'";
        const bool write = frames && !whole_test::sanitized;
        std::error_code ec;
        if (write) fs::remove_all(folder, ec);
        if (write) settings += " VORLAK_SCREENSHOTS='" + folder.string() + "' VORLAK_SCREENSHOT_EVERY=1";
        GamePlaysRun play;
        play.run = whole_test::run_level(root_, kGamePlaysStages[stage].turn, settings, "-nointro");
        if (write && fs::exists(folder, ec))
            for (const auto& e : fs::directory_iterator(folder)) play.frames.push_back(e.path());
        std::sort(play.frames.begin(), play.frames.end());
        return play;
    }

    // The stage's record, now the game's record; false (with a failure) when the run saved none.
    static bool load(u32 stage) {
        const std::string& saved = stages_[stage].run.saved;
        if (saved.size() != sizeof(Game)) {
            ADD_FAILURE() << "the run to the stage '" << kGamePlaysStages[stage].name << "' saved no game";
            return false;
        }
        std::memcpy(&game, saved.data(), sizeof game);
        return true;
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }


    // The imp the power made: made after the rooms stage, in the cast stage's record; its thing
    // number and creation turn (0, 0 when none).
    static std::pair<u16, u32> made_imp() {
        if (!load(GPS_CAST)) return {0, 0};
        for (const Thing* t : game_plays_imps())
            if (t->creation_turn > kGamePlaysStages[GPS_ROOMS].turn) return {t->index, t->creation_turn};
        return {0, 0};
    }
    // That imp in the record as it stands; null when its number holds another thing.
    static Thing* imp_now(std::pair<u16, u32> imp) {
        if (imp.first == 0) return nullptr;
        Thing* t = thing_get(imp.first);
        return (t->in_use_flags & TF_IN_USE) && t->creation_turn == imp.second ? t : nullptr;
    }

    // A checked frame: its picture and the stage whose record goes with it.
    struct Shot {
        std::string name;
        platform::PngPicture picture;
        u32 stage;
    };

    // The stage's frame (`back` 0) or the one `back` files before it; written into the frames
    // folder under its name.
    Shot shot(u32 stage, u32 back, const std::string& name) {
        Shot s{name, {}, stage};
        const std::vector<fs::path>& files = stages_[stage].frames;
        if (files.size() < 2 + size_t(back)) {
            ADD_FAILURE() << "the stage '" << kGamePlaysStages[stage].name << "' wrote " << files.size() << " frames";
            return s;
        }
        const fs::path& file = files[files.size() - 2 - back];
        s.picture = platform::png_read_file(file.string());
        EXPECT_EQ(s.picture.error, "") << file;
        const char* folder = std::getenv("VORLAK_GAME_PLAYS_FRAMES");
        const fs::path to = (folder && *folder ? fs::path(folder) : fs::current_path() / "game-plays-frames") / name;
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        fs::copy_file(file, to, fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << "the frame " << name;
        sums_.push_back({name, whole_test::picture_checksum(s.picture)});
        return s;
    }

    void check_sums() const { whole_test::check_golden_sums(sums_, kGamePlaysGolden, "kGamePlaysGolden"); }

    std::vector<std::pair<std::string, u32>> sums_;
    // The pixel of the made imp's feet on the floor in the stage's record ((0, 0) when there is
    // none or it lies outside the dungeon view).
    static GamePlaysPixel feet_of_made_imp(u32 stage) {
        const std::pair<u16, u32> imp = made_imp();
        if (!load(stage)) return {};
        const Thing* t = imp_now(imp);
        const GamePlaysView view;
        if (!t || !view.valid) return {};
        GamePlaysPixel at;
        view.project(t->position.x, t->position.y, 256, &at.x, &at.y);
        if (at.x < 140 || at.y < 0 || at.x >= 640 || at.y >= 400) return {};
        return at;
    }

    static fs::path root_;
    static std::string script_;
    static GamePlaysRun stages_[GPS_STAGES], others_[2];
};

fs::path GamePlays::root_;
std::string GamePlays::script_;
GamePlaysRun GamePlays::stages_[GPS_STAGES], GamePlays::others_[2];

// ---- The record of each step ------------------------------------------------------------------

TEST_F(GamePlays, TheRunsEndCleanlyAndTheScriptGivesTheSameRecordInEveryProcess) {
    const u32 last = GAME_PLAYS_STAGES_RUN - 1;
    std::vector<const GamePlaysRun*> runs = {&others_[0], &others_[1]};
    for (u32 s = 0; s < GAME_PLAYS_STAGES_RUN; ++s) runs.push_back(&stages_[s]);
    for (const GamePlaysRun* run : runs) {
        EXPECT_EQ(v(run->run.outcome.exit_code), 0);
        EXPECT_EQ(v(run->run.outcome.output), "");
        // Nothing is reported but the level file's hero player taken as the game's, once for
        // each of its two hero gates.
        std::string others;
        std::istringstream lines(run->run.reports);
        for (std::string line; std::getline(lines, line);)
            if (line.find(": Invalid player 7, Fixing to player 4") == std::string::npos) others += line + "\n";
        EXPECT_EQ(v(others), "");
    }
    ASSERT_TRUE(load(last));
    EXPECT_EQ(v(game.GameTurn), kGamePlaysStages[last].turn);
    // Three processes played the whole script: the last stage's (which also wrote its frames)
    // and two more.
    EXPECT_EQ(v(whole_test::saved_records_differ(others_[0].run.saved, others_[1].run.saved)), "")
        << "the records differ at these bytes";
    EXPECT_EQ(v(whole_test::saved_records_differ(others_[0].run.saved, stages_[last].run.saved)), "")
        << "the records differ at these bytes";
}

TEST_F(GamePlays, TheHandTagsTheGoldSeamAndAWallSlabOfTheRingForDigging) {
    ASSERT_TRUE(load(GPS_TAGGED));
    const GamePlaysMap map;
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_EQ(v(player_get(0)->work_state), 1) << "the hand";
    struct Tagged {
        s32 c, r;
        bool gold;
    };
    for (const Tagged& t : {Tagged{7, 3, true}, Tagged{3, 6, false}}) {
        SCOPED_TRACE("slab (" + std::to_string(t.c) + ", " + std::to_string(t.r) + ")");
        const SlabMapEntry* slab = map.slab(t.c, t.r);
        if (t.gold)
            EXPECT_EQ(v(slab->kind), SlK_GOLD) << "not yet mined";
        else
            EXPECT_TRUE(slab->kind >= SlK_WALL_ODD && slab->kind <= SlK_WALL_TORCH_PIECE) << "a wall, not yet dug";
        EXPECT_NE(v(map_element_at(map.centre_x(t.c), map.centre_y(t.r))->flags & MAPFL_TAG_MARKS), 0)
            << "the tag marks";
        bool stacked = false;
        for (u32 i = 0; i < keeper.dig_stack_count && i < u32(DIG_STACK_SIZE); ++i) {
            const u16 at = keeper.dig_stack[i].subtile;
            stacked |= (at & 255) / 3 == map.ox + t.c && (at >> 8) / 3 == map.oy + t.r;
        }
        EXPECT_TRUE(stacked) << "on the dig stack";
    }
    EXPECT_EQ(v(keeper.dig_stack_count), 2);
    // The wall slabs beside the tagged ones keep no tag.
    EXPECT_EQ(v(map_element_at(map.centre_x(6), map.centre_y(3))->flags & MAPFL_TAG_MARKS), 0);
    EXPECT_EQ(v(map_element_at(map.centre_x(3), map.centre_y(7))->flags & MAPFL_TAG_MARKS), 0);
}

TEST_F(GamePlays, TheRoomsTabBuildsATreasureRoomAndALairOnTheRing) {
    GAME_PLAYS_SKIP_UNLESS_PLAYED(GPS_ROOMS);
    ASSERT_TRUE(load(GPS_ROOMS));
    const GamePlaysMap map;
    EXPECT_EQ(v(player_get(0)->work_state), 1) << "the right click went back to the hand";
    for (const GamePlaysRoom& b : kGamePlaysRooms) {
        SCOPED_TRACE("room kind " + std::to_string(b.kind));
        EXPECT_EQ(v(game.dungeons[0].rooms_of_kind[b.kind]), 1);
        const SlabMapEntry* first = map.slab(b.c[0], b.r[0]);
        ASSERT_NE(v(first->room), 0) << "the slab of the first click holds the room";
        const Room* room = room_get(first->room);
        EXPECT_EQ(v(room->kind), b.kind);
        EXPECT_EQ(v(room->owner), 0);
        EXPECT_EQ(v(room->slab_count), 2) << "one slab a click";
        for (s32 i = 0; i < 2; ++i) {
            SCOPED_TRACE("slab (" + std::to_string(b.c[i]) + ", " + std::to_string(b.r[i]) + ")");
            EXPECT_EQ(v(map.slab(b.c[i], b.r[i])->room), v(first->room));
            EXPECT_EQ(v(room_kind_of_slab_kind(map.slab(b.c[i], b.r[i])->kind)), b.kind) << "its floor";
        }
    }
}

TEST_F(GamePlays, TheImpPowerMakesAWorkerInTheHeartRoomForItsPrice) {
    GAME_PLAYS_SKIP_UNLESS_PLAYED(GPS_CAST);
    ASSERT_TRUE(load(GPS_ROOMS));
    const size_t imps_before = game_plays_imps().size();
    const s32 gold_before = game.dungeons[0].gold_total;
    const std::pair<u16, u32> imp = made_imp();
    ASSERT_NE(imp.first, 0) << "a new imp of the keeper";
    EXPECT_EQ(game_plays_imps().size(), imps_before + 1);
    EXPECT_LT(v(game.dungeons[0].gold_total), gold_before) << "the power was paid for";
    const GamePlaysMap map;
    const Thing* t = imp_now(imp);
    ASSERT_NE(t, nullptr);
    // The power throws the imp up from the subtile it is cast on (the heart room's corner slab
    // (7, 7)) with a push of up to 80 units a turn to each side, drawn from the game's seed: it
    // comes down on that slab or on one beside it.
    EXPECT_LE(std::abs(map.column_of(t->position) - 7), 1);
    EXPECT_LE(std::abs(map.row_of(t->position) - 7), 1) << "where the power was cast, or beside it";
    EXPECT_EQ(v(t->active_state), CrSt_NEW_WORKER_LANDING);
    EXPECT_EQ(v(player_get(0)->work_state), 1) << "the right click went back to the hand";
}

TEST_F(GamePlays, TheHandPicksUpTheNewImpAndDropsItElsewhere) {
    GAME_PLAYS_SKIP_UNLESS_PLAYED(GPS_DROPPED);
    const std::pair<u16, u32> imp = made_imp();
    ASSERT_NE(imp.first, 0);
    const MapPosition landed = imp_now(imp)->position;
    ASSERT_TRUE(load(GPS_IN_HAND));
    {
        const Dungeon& keeper = game.dungeons[0];
        const Thing* t = imp_now(imp);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(v(keeper.hand_count), 1);
        EXPECT_EQ(v(keeper.hand_things[0]), imp.first) << "the imp is in the hand";
        EXPECT_NE(v(t->in_use_flags & TF_IN_HAND), 0);
        EXPECT_EQ(v(t->active_state), CrSt_IN_HAND);
    }
    ASSERT_TRUE(load(GPS_DROPPED));
    const GamePlaysMap map;
    const Dungeon& keeper = game.dungeons[0];
    const Thing* t = imp_now(imp);

    ASSERT_NE(t, nullptr);
    EXPECT_EQ(v(keeper.hand_count), 0) << "the hand is empty again";
    EXPECT_EQ(v(t->in_use_flags & TF_IN_HAND), 0);
    EXPECT_GT(v(keeper.last_drop_turn), kGamePlaysStages[GPS_IN_HAND].turn);
    EXPECT_EQ(map.column_of(t->position), 5);
    EXPECT_EQ(map.row_of(t->position), 7) << "in the heart room's other corner, where it was dropped";
    EXPECT_GE(std::abs(s32(t->position.x) - s32(landed.x)) + std::abs(s32(t->position.y) - s32(landed.y)), 4 * 256)
        << "far from where it was taken";
}

TEST_F(GamePlays, ThePossessPowerPutsThePlayerIntoTheImpAndTheArrowKeyWalksIt) {
    GAME_PLAYS_SKIP_UNLESS_PLAYED(GPS_WALKED);
    const std::pair<u16, u32> imp = made_imp();
    ASSERT_NE(imp.first, 0);
    ASSERT_TRUE(load(GPS_POSSESSED));
    const Player* local = player_get(0);
    const Thing* t = imp_now(imp);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(v(local->view_mode), 2) << "possession";
    EXPECT_EQ(v(local->controlled_thing), imp.first);
    EXPECT_EQ(v(local->player_instance_id), 0) << "the zoom into it has ended";
    EXPECT_EQ(v(t->active_state), CrSt_POSSESSED);
    const MapPosition before = t->position;
    ASSERT_TRUE(load(GPS_WALKED));
    t = imp_now(imp);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(v(player_get(0)->view_mode), 2);
    EXPECT_EQ(v(player_get(0)->controlled_thing), imp.first);
    EXPECT_GE(std::abs(s32(t->position.x) - s32(before.x)) + std::abs(s32(t->position.y) - s32(before.y)), 384)
        << "it walked";
}

// ---- The frames -------------------------------------------------------------------------------

TEST_F(GamePlays, EachStepShowsInItsFramesWhereItActs) {
    if (whole_test::sanitized) GTEST_SKIP() << "the sanitized build writes no frames";
    for (u32 s = 0; s < GPS_STAGES; ++s) {
        if (!kGamePlaysStages[s].frames) continue;
        const std::vector<fs::path>& files = stages_[s].frames;
        ASSERT_GE(files.size(), 2u + kGamePlaysStages[s].turn) << kGamePlaysStages[s].name << ": a frame a turn";
        EXPECT_TRUE(game_plays_black(platform::png_read_file(files.back().string())))
            << kGamePlaysStages[s].name << ": the level's end clears the screen";
    }
    const Shot before_tags = shot(GPS_TAGGED, kGamePlaysStages[GPS_TAGGED].earlier, "00-before-tags.png");
    const Shot tagged = shot(GPS_TAGGED, 0, "01-tagged.png");
    const Shot rooms = shot(GPS_CAST, kGamePlaysStages[GPS_CAST].earlier, "02-rooms.png");
    const Shot cast = shot(GPS_CAST, 0, "03-cast.png");
    const Shot in_hand = shot(GPS_DROPPED, kGamePlaysStages[GPS_DROPPED].earlier, "04-in-hand.png");
    const Shot dropped = shot(GPS_DROPPED, 0, "05-dropped.png");
    const Shot possessed = shot(GPS_WALKED, 0, "06-possessed.png");
    for (const Shot* s : {&before_tags, &tagged, &rooms, &cast, &in_hand, &dropped, &possessed})
        ASSERT_EQ(s->picture.width, 640) << s->name;

    ASSERT_TRUE(load(GPS_TAGGED));
    const GamePlaysMap map;
    const GamePlaysView view; // the camera stays where the level puts it
    ASSERT_TRUE(view.valid);
    const auto changed = [](const Shot& from, const Shot& to, GamePlaysBox box) {
        const s32 n = game_plays_changed(from.picture, to.picture, box);
        EXPECT_GE(n, 0) << "the box at (" << box.x << ", " << box.y << ") lies outside the view";
        return n;
    };
    const auto grey = [](const Shot& shot, GamePlaysBox box) {
        const s32 n = game_plays_grey(shot.picture, box);
        EXPECT_GE(n, 0) << "the box at (" << box.x << ", " << box.y << ") lies outside the view";
        return n;
    };
    // The tagged wall slab (3, 6) takes the tag marks on its top; the top of the untagged
    // (3, 7) beside it stays as it was. The box lies in the top's corner nearest the camera (a
    // subtile west and south of the middle). The seam's tag is checked in the record only: its
    // face lies at the view's top edge, and the marks on gold change next to no ramp there.
    const auto top = [&](s32 c, s32 r) {
        return game_plays_box_at(view, map.centre_x(c) * 256 - 128, map.centre_y(r) * 256 + 384, 5 * 256, 12, 6, 6);
    };
    EXPECT_GE(changed(before_tags, tagged, top(3, 6)), 500) << "the west wall slab's top";
    EXPECT_LE(changed(before_tags, tagged, top(3, 7)), 100) << "an untagged wall slab's top";
    // The rooms' floors take the rooms' own colours.
    for (const GamePlaysRoom& b : kGamePlaysRooms)
        for (s32 i = 0; i < 2; ++i)
            EXPECT_GE(changed(tagged, rooms,
                              game_plays_box_at(view, map.centre_x(b.c[i]) * 256 + 128, map.centre_y(b.r[i]) * 256 + 128,
                                                256, 16, 8, 8)),
                      900)
                << "the room floor of slab (" << b.c[i] << ", " << b.r[i] << ")";
    // The new imp shows where it lands (a box over its feet); then the hand has taken it away.
    const std::pair<u16, u32> imp = made_imp();
    ASSERT_NE(imp.first, 0);
    const MapPosition landed = imp_now(imp)->position;
    const GamePlaysBox at_landing = game_plays_box_at(view, landed.x, landed.y, landed.z, 10, 30, 0);
    EXPECT_EQ(grey(rooms, at_landing), 0) << "nothing before the power";
    EXPECT_GE(grey(cast, at_landing), 3) << "the new imp";
    EXPECT_EQ(grey(in_hand, at_landing), 0) << "the imp taken";
    // It shows where it was dropped.
    ASSERT_TRUE(load(GPS_DROPPED));
    const MapPosition put = imp_now(imp)->position;
    const GamePlaysBox at_drop = game_plays_box_at(view, put.x, put.y, put.z, 10, 30, 0);
    EXPECT_EQ(grey(cast, at_drop), 0) << "nothing there before";
    EXPECT_GE(grey(dropped, at_drop), 3) << "the imp dropped";
    // The possession view shows what the imp sees: another picture in the whole view.
    EXPECT_GE(changed(dropped, possessed, GamePlaysBox{140, 0, 500, 400}), 800);
    check_sums();
    std::printf("the frames are in %s\n", (fs::current_path() / "game-plays-frames").c_str());
}

} // namespace
