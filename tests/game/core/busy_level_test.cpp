// The busy built-in level: what it holds when four keepers start it, and its first turns of
// play (the workers dig what their keepers tag, no fixed table fills, two plays alike).
#include <gtest/gtest.h>

#include <vector>

#include "game/core/tools.h"
#include "game/fabric/light.h"
#include "game/fabric/room.h"
#include "game/navigation/navigate.h"
#include "tests/game/core/busy_level.h"

namespace {

class BusyLevel : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(busy_level::start("busylevel", &root_, &back_)); }
    void TearDown() override { busy_level::leave(root_, back_); }
    // Plays the turns with the keepers' packets; the record as it stands after them, the
    // bytes that only one machine holds cleared.
    static std::vector<u8> play(u32 turns) {
        for (u32 t = 1; t <= turns; ++t) {
            busy_level::packets_for_turn(t);
            game_turn_update();
        }
        std::vector<u8> image(reinterpret_cast<const u8*>(&game), reinterpret_cast<const u8*>(&game) + sizeof game);
        game_record_clear_local(image.data());
        return image;
    }
    static s32 class_count(u32 list) { return game.thing_class_lists[list].count; }
    std::filesystem::path root_, back_;
};

TEST_F(BusyLevel, FourKeepersStartWithEveryRoomAndAFullWorld) {
    for (s32 keeper = 0; keeper < busy_level::KEEPERS; ++keeper)
        for (s32 kind = RoK_ENTRANCE; kind <= RoK_GUARDPOST; ++kind)
            EXPECT_GE(count_rooms_of_kind(keeper, kind), 1) << "keeper " << keeper << " room kind " << kind;
    EXPECT_GE(class_count(TngList_Creatures), 200);
    EXPECT_LE(class_count(TngList_Creatures), 255);
    EXPECT_EQ(class_count(TngList_Doors), 40);
    s32 locked = 0;
    for (s32 n = game.thing_class_lists[TngList_Doors].first; n != 0; n = thing_get(static_cast<u32>(n))->next_of_class)
        locked += thing_get(static_cast<u32>(n))->door_locked != 0;
    EXPECT_GE(locked, 10);
    EXPECT_GE(class_count(TngList_Traps), 50);
    EXPECT_GE(game.things_in_use, 1500);
    s32 lights = 0;
    for (u32 n = 1; n < LIGHTS_COUNT; ++n) lights += (game.lights[n].flags & LGTF_ALLOCATED) != 0;
    EXPECT_GE(lights, 350);
    EXPECT_GE(nav_mesh.triangles_used, 4000);
}

TEST_F(BusyLevel, KeepersDigWhatTheyTagAndNoTableFills) {
    report_error_reset();
    const std::vector<u8> first = play(600);
    for (s32 keeper = 0; keeper < busy_level::KEEPERS; ++keeper)
        EXPECT_GT(game.dungeons[keeper].dig_stack_count, 0) << "keeper " << keeper;
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    // The same start and the same packets give the same world.
    busy_level::leave(root_, back_);
    ASSERT_TRUE(busy_level::start("busylevel", &root_, &back_));
    const std::vector<u8> second = play(600);
    size_t differ = 0;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the records differ first at byte " << differ;
}

} // namespace
