// Lights on the built-in level 1, made by the data builder's own level code and run through
// the real level start and game turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/fabric/light.h"
#include "game/fabric/light_map.h"
#include "game/render/camera.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"

namespace {

namespace fs = std::filesystem;

class LightLevelOne : public level_start::LevelOneTest {
  protected:
    LightLevelOne() : LevelOneTest("lights", {2026, 12, 17, 4, 10, 0, 0, 0}, 20) {}
    void SetUp() override {
        install();
        reports_ = root_ / "reports.txt";
    }
    void TearDown() override {
        report_error_log_to(nullptr);
        LevelOneTest::TearDown();
    }
    // The level start of a one-player game, then the turns; each turn `between` runs after
    // the turn. The record at the end, less what is this machine's own.
    template <class F> std::vector<u8> run(u32 turns, F between) {
        fs::remove(reports_);
        report_error_log_to(reports_.c_str());
        start_level();
        view_kind_switch(player_get(0), 2); // the dungeon view, as the front end leaves it
        for (u32 turn = 0; turn < turns; ++turn) {
            game_turn_update();
            between();
        }
        report_error_log_to(nullptr);
        std::vector<u8> record(reinterpret_cast<const u8*>(&game), reinterpret_cast<const u8*>(&game) + sizeof game);
        game_record_clear_local(record.data());
        return record;
    }
    // The reports of the light code made during the run.
    std::vector<std::string> light_reports() const {
        std::vector<std::string> out;
        std::ifstream in(reports_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("light:", 0) == 0 || line.find("light file") != std::string::npos) out.push_back(line);
        return out;
    }
    fs::path reports_;
};

TEST_F(LightLevelOne, TheLevelsLightsAreDrawnAroundTheCamera) {
    run(200, [] {});
    EXPECT_TRUE(light_reports().empty()) << light_reports().front();
    EXPECT_GT(s32{game.static_lights.count}, 0);
    EXPECT_EQ(u8{game.dynamic_lights_enabled}, 1);
    EXPECT_EQ(s32{game.light_ambient}, LIGHT_AMBIENT_DYNAMIC);
    // Every light of the lists is allocated and on, each dynamic one with its own cache.
    std::vector<int> caches(SHADOW_CACHES_COUNT, 0);
    for (const ThingList* list : {&game.static_lights, &game.dynamic_lights}) {
        int n = 0;
        for (s32 at = list->first; at != 0 && n <= LIGHTS_COUNT; at = game.lights[at].next_in_list, ++n) {
            const Light& l = game.lights[at];
            EXPECT_TRUE(l.flags & LGTF_ALLOCATED) << "light " << at;
            if (l.flags & LGTF_DYNAMIC) ++caches[l.shadow_cache];
        }
        EXPECT_EQ(n, s32{list->count});
    }
    for (int c = 1; c < SHADOW_CACHES_COUNT; ++c) EXPECT_LE(caches[c], 1) << "cache " << c;
    // Around the camera the static lights have been drawn: lit corners well above the
    // ambient level, none of the lights there still waiting.
    const Camera* camera = player_current_camera(player_get(my_player_number));
    ASSERT_NE(camera, nullptr);
    const s32 cx = camera->position.x / 256, cy = camera->position.y / 256;
    int lit = 0;
    for (int y = std::max(0, cy - 20); y <= std::min(255, cy + 20); ++y)
        for (int x = std::max(0, cx - 20); x < std::min(255, cx + 20); ++x)
            if (game.light_map[y][x] > 2 * LIGHT_AMBIENT_DYNAMIC * 256) ++lit;
    EXPECT_GT(lit, 20);
    int waiting_near = 0;
    for (s32 at = game.static_lights.first, n = 0; at != 0 && n <= LIGHTS_COUNT; at = game.lights[at].next_in_list, ++n) {
        const Light& l = game.lights[at];
        if (std::abs(l.position.x / 256 - cx) < 10 && std::abs(l.position.y / 256 - cy) < 10 && (l.flags & LGTF_CHANGED))
            ++waiting_near;
    }
    EXPECT_EQ(waiting_near, 0);
    // A thing at the camera's centre takes its light from the map.
    Thing probe{};
    probe.position = camera->position;
    EXPECT_GE(get_thing_light_level(&probe), 2048);
}

// The light code's camera-dependent work stays in the record's local ranges: a run that
// also draws the light map around another place every turn (as a machine whose camera is
// elsewhere would) ends with the same record outside them.
TEST_F(LightLevelOne, AnotherCamerasLightMapChangesNoRule) {
    const std::vector<u8> here = run(150, [] {});
    u32 turn = 0;
    const std::vector<u8> elsewhere = run(150, [&turn] {
        const s32 x = static_cast<s32>(40 + (turn * 7) % 160), y = static_cast<s32>(200 - (turn * 5) % 160);
        light_map_update_area(x - 30, y - 30, x + 30, y + 30);
        ++turn;
    });
    ASSERT_EQ(here.size(), elsewhere.size());
    size_t at = 0;
    while (at < here.size() && here[at] == elsewhere[at]) ++at;
    EXPECT_EQ(at, here.size()) << "first difference at byte " << at;
}

} // namespace
