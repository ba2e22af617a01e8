// Special boxes on the built-in level 1 started as the game starts it, opened through the
// packet actions the hand and the lists send: each box's reward, the two choice lists (the
// dead-creature ring oldest first when full, the creature list, their scrolling) and the
// choices that find no box or no entry, and the bonus levels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/specials.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 SPECIALS_TEST_ARCHER = 3;
constexpr s32 SPECIALS_TEST_KNIGHT = 6;
constexpr s32 SPECIALS_TEST_THIEF = 12;
constexpr s32 SPECIALS_TEST_TROLL = 16;
constexpr s32 SPECIALS_TEST_FLY = 19;
// A used box leaves one effect of this model owned by player 0; the tests count it to tell an
// opened box from one that merely vanished.
constexpr s32 SPECIALS_TEST_OPENED_EFFECT = 67;

// Level 1 seen from the heart's slab (6, 6): the keeper's claimed ground from column and row 4
// to 8 inside the heart room's wall ring on column and row 3 and 9, whose one gap is the
// claimed slab (9, 4); earth beyond.
class SpecialsLevelOne : public level_start::HeartGridTest {
  protected:
    SpecialsLevelOne() : HeartGridTest("specials") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the next call would run on a level that never started.
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
    }
    // Player 0 is the keeper in all these tests; owner 0 in the calls and counts below means the
    // same player.
    Dungeon* keeper() { return &game.dungeons[0]; }
    // A box of the model on the keeper's ground.
    Thing* box_at(s32 model, s32 col = 7, s32 row = 4) {
        const MapPosition at = at_subtile(stl_x(col), stl_y(row));
        // The box belongs to the neutral player, not to the keeper whose ground it stands on. The
        // EXPECT below does not stop the test, so a null box reaches the caller, and most tests
        // assert on it again.
        Thing* box = thing_new_object(&at, model, game.neutral_player_number, -1);
        EXPECT_NE(box, nullptr) << "model " << model;
        return box;
    }
    Thing* creature_at(s32 kind, s32 owner, s32 col = 5, s32 row = 4) {
        const MapPosition at = at_subtile(stl_x(col), stl_y(row));
        Thing* creature = thing_new_creature(&at, kind, owner);
        EXPECT_NE(creature, nullptr) << "kind " << kind;
        return creature;
    }
    // The keeper's hand reaches for the box: packet action 93 in one game turn.
    static void open(const Thing* box) {
        // The packet only asks for the action; game_turn_update carries it out. When open returns,
        // the box's reward has been given or its list is open, and the tests can look at the
        // result at once.
        packet_set_action(local_packet(), 93, box->index, 0);
        game_turn_update();
    }
    // The thing is still the one made at the turn (a freed slot is taken again at once).
    static bool in_use(const Thing* thing, u32 creation_turn) {
        // The slot number alone proves nothing after a deletion. The creation turn tells a later
        // thing in the same slot apart, and the class check rules out an effect there, even one
        // that carries the same turn.
        return (thing->in_use_flags & TF_IN_USE) && thing->creation_turn == creation_turn &&
               (thing->thing_class == TCls_Object || thing->thing_class == TCls_Creature);
    }
    // Walks the whole thing table instead of a list, so it also finds things that no list of the
    // keeper holds. A negative owner counts things of every owner; slot 0 is skipped because
    // number 0 means no thing.
    static s32 things_of(u8 thing_class, s32 model, s32 owner = -1) {
        s32 n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == thing_class && t->model == model &&
                (owner < 0 || t->owner == owner))
                ++n;
        }
        return n;
    }
    // The keeper's creatures and workers, in list order.
    std::vector<Thing*> keepers_creatures() {
        std::vector<Thing*> all;
        for (u16 first : {u16(keeper()->creature_list), u16(keeper()->worker_list)})
            for (u16 n = first; n != 0; n = creature_control_get(thing_get(n)->control_number)->next_creature)
                all.push_back(thing_get(n));
        return all;
    }
    static s32 level_of(const Thing* creature) {
        return creature_control_get(creature->control_number)->exp_level;
    }
};

// ---- Each box's reward ----------------------------------------------------------------------

TEST_F(SpecialsLevelOne, TheRevealBoxShowsTheWholeMapAndIsUsedUp) {
    Thing* box = box_at(86);
    ASSERT_NE(box, nullptr);
    const u32 made = box->creation_turn;
    // Each player has a revealed bit in the map element's data, counted up from the shift; adding
    // 0 picks player 0's bit.
    const u32 mine = 1u << (MAPEL_REVEALED_SHIFT + 0);
    s32 hidden = 0;
    for (const MapElement& e : game.map_elements) hidden += (e.data & mine) == 0;
    // At least one element must still be hidden, or the check after opening would pass without the
    // box doing anything.
    ASSERT_GT(hidden, 0);
    open(box);
    for (const MapElement& e : game.map_elements) ASSERT_NE(e.data & mine, 0u);
    EXPECT_FALSE(in_use(box, made));
    EXPECT_EQ(things_of(TCls_Effect, SPECIALS_TEST_OPENED_EFFECT, 0), 1);
}

TEST_F(SpecialsLevelOne, TheStealHeroBoxTurnsAHeroOrMakesAnArcherOrAThief) {
    struct Case {
        std::vector<s32> heroes; // kinds made for the hero player
        bool stolen;             // one of them changes sides, else a new creature
        const char* words;
    };
    // In the second case the archer stands between two knights, so a choice that simply took the
    // first or the last hero would fail.
    const Case cases[] = {
        {{SPECIALS_TEST_ARCHER}, true, "the only hero comes over"},
        {{SPECIALS_TEST_KNIGHT, SPECIALS_TEST_ARCHER, SPECIALS_TEST_KNIGHT}, true, "knights are passed over"},
        {{SPECIALS_TEST_KNIGHT}, false, "only a knight: a new creature instead"},
    };
    const u8 heroes_number = game.hero_player_number;
    for (const Case& c : cases) {
        // The level's own heroes leave the staging.
        while (game.dungeons[heroes_number].creature_list != 0)
            thing_delete(thing_get(game.dungeons[heroes_number].creature_list), 0);
        std::vector<Thing*> heroes;
        for (s32 kind : c.heroes) heroes.push_back(creature_at(kind, heroes_number, 8, 8));
        // Counted after the staged heroes exist but before the box opens. They belong to the hero
        // player, so they are not in these numbers until one changes sides.
        const s32 archers = things_of(TCls_Creature, SPECIALS_TEST_ARCHER, 0);
        const s32 thieves = things_of(TCls_Creature, SPECIALS_TEST_THIEF, 0);
        Thing* box = box_at(89);
        ASSERT_NE(box, nullptr);
        const u32 made = box->creation_turn;
        // Copied before opening, because the box is used up and its slot may then hold something
        // else.
        const MapPosition there = box->position;
        open(box);
        EXPECT_FALSE(in_use(box, made)) << c.words;
        for (const Thing* hero : heroes) {
            const bool knight = hero->model == SPECIALS_TEST_KNIGHT;
            EXPECT_EQ(hero->owner, knight || !c.stolen ? heroes_number : 0) << c.words;
            if (!knight && c.stolen) {
                // A subtile is 256 map units wide, so the shift by 8 gives the subtile of the box,
                // where the stolen hero must now stand.
                EXPECT_EQ(thing_stl_x(hero), there.x >> 8) << c.words;
                EXPECT_EQ(thing_stl_y(hero), there.y >> 8) << c.words;
            }
        }
        // Both outcomes add exactly one to the keeper's archers and thieves together. A stolen
        // archer makes it 1 + 0; with only a knight on the map, the new creature is either an
        // archer or a thief, so the two differences must be summed.
        const s32 made_new = things_of(TCls_Creature, SPECIALS_TEST_ARCHER, 0) - archers +
                             things_of(TCls_Creature, SPECIALS_TEST_THIEF, 0) - thieves;
        EXPECT_EQ(made_new, 1) << c.words;
        // The stolen hero now belongs to the keeper, and the clearing loop at the top of the next
        // case would not find it, so every staged hero is deleted here.
        for (Thing* hero : heroes) thing_delete(hero, 0);
    }
}

TEST_F(SpecialsLevelOne, TheMultiplyBoxCopiesEveryCreatureAndWorkerOnceAndTheLevelBoxRaisesThem) {
    Thing* troll = creature_at(SPECIALS_TEST_TROLL, 0);
    ASSERT_NE(troll, nullptr);
    creature_set_level(troll, 4);
    troll->health = 77;
    const std::vector<Thing*> before = keepers_creatures();
    ASSERT_GE(before.size(), 3u) << "the troll and the level's two workers";
    open(box_at(90));
    const std::vector<Thing*> after = keepers_creatures();
    // Exactly double means that each creature and worker was copied once and that no copy was
    // copied in turn: three before must give six after.
    EXPECT_EQ(after.size(), 2 * before.size());
    EXPECT_EQ(things_of(TCls_Creature, SPECIALS_TEST_TROLL, 0), 2);
    for (const Thing* t : after) {
        if (t->model != SPECIALS_TEST_TROLL) continue;
        EXPECT_EQ(level_of(t), 4);
        // Compared with the troll's health as it stands after the turn, not with 77, so a change
        // to it during that turn is not taken for a bad copy.
        EXPECT_EQ(v(t->health), v(troll->health)) << "the copy has the troll's health";
    }

    // Levels are noted in list order and compared by position, so this relies on the level box
    // keeping the same creatures in the same order. The size check before the loop keeps the index
    // within both vectors.
    std::vector<s32> levels;
    for (const Thing* t : after) levels.push_back(level_of(t));
    open(box_at(91));
    const std::vector<Thing*> raised = keepers_creatures();
    ASSERT_EQ(raised.size(), after.size());
    for (size_t i = 0; i < raised.size(); ++i)
        EXPECT_EQ(level_of(raised[i]), levels[i] + 1)
            << "creature " << i << " of kind " << int(raised[i]->model);
}

TEST_F(SpecialsLevelOne, TheFortifyBoxWallsInTheEarthAroundTheHeartsOpenSpace) {
    // The ring's west wall beside the heart is earth again: the box gives it back.
    place_slab_type(SlK_EARTH, stl_x(3), stl_y(6), game.neutral_player_number, 0);
    struct Case {
        s32 col, row;
        bool walled;
        const char* words;
    };
    // Slabs (3, 6) and (10, 4) border the open space and become wall. Slabs (2, 6) and (11, 4) lie
    // one further out, behind those new walls, so they show that the box walls a single layer.
    const Case cases[] = {
        {3, 6, true, "earth in the ring beside the keeper's ground"},
        {10, 4, true, "the earth outside the ring's gap"},
        {2, 6, false, "earth behind it, out of the open space's reach"},
        {11, 4, false, "earth beyond the new wall"},
    };
    open(box_at(92));
    for (const Case& c : cases) {
        // The cases count in the fixture's grid, so ox_ and oy_ are added to get the slab on the
        // map.
        const SlabMapEntry* slab = slab_map_entry(ox_ + c.col, oy_ + c.row);
        EXPECT_EQ(slab_kind_category(slab->kind) == SlC_WALL, c.walled) << c.words;
        if (c.walled) {
            // Only the low three bits of the owner are compared; whatever else the field holds
            // does not matter here.
            EXPECT_EQ(slab->owner & 7, 0) << c.words;
        } else {
            EXPECT_EQ(v(slab->kind), SlK_EARTH) << c.words;
        }
    }
}

TEST_F(SpecialsLevelOne, TheBonusBoxMarksItsLevelsBonusLevelFound) {
    struct Case {
        u8 level;
        s32 found; // index in bonus_level_found, -1 none
    };
    // Five levels have a bonus level, each with its own index. Levels 1 and 16 have none, and 16
    // sits between two that do, so a plain range test on the level number would not pass.
    const Case cases[] = {{8, 0}, {9, 1}, {15, 2}, {17, 3}, {18, 4}, {1, -1}, {16, -1}};
    for (const Case& c : cases) {
        // The found marks, the option bit and the error text would carry over from the case
        // before, so each is cleared before the box is opened. Only the level number changes; the
        // map stays that of level 1.
        std::memset(game.bonus_level_found, 0, sizeof game.bonus_level_found);
        game.run_options &= static_cast<u8>(~GRO_SPECIAL_BOX);
        game.level_number = c.level;
        Thing* box = box_at(93);
        ASSERT_NE(box, nullptr);
        const u32 made = box->creation_turn;
        report_error_reset();
        open(box);
        // Every entry is checked, not just the expected one, so a mark at a second index fails
        // too. With found at -1 all must stay 0.
        for (s32 i = 0; i < BONUS_LEVELS_FOUND_COUNT; ++i)
            EXPECT_EQ(v(game.bonus_level_found[i]), i == c.found ? 1 : 0)
                << "level " << int(c.level) << " " << i;
        EXPECT_TRUE(game.run_options & GRO_SPECIAL_BOX) << "level " << int(c.level);
        EXPECT_FALSE(in_use(box, made)) << "level " << int(c.level) << ": used up in every case";
        const std::string report = report_error_last();
        // The report must appear exactly when the level has no bonus level; a report for level 8
        // fails just as a missing one for level 1 does.
        EXPECT_EQ(report.find("No Bonus level assigned to this level") != std::string::npos, c.found < 0)
            << "level " << int(c.level);
    }
    // The bonus levels run from 100 to 105 inclusive, with 99 and 106 just outside. Level 8 leads
    // to a bonus level but is not one itself.
    for (s32 level : {99, 100, 103, 105, 106, 8})
        EXPECT_EQ(is_bonus_level(level) != 0, level >= 100 && level <= 105) << level;
}

// ---- The two choices ------------------------------------------------------------------------

TEST_F(SpecialsLevelOne, AResurrectBoxWaitsForTheChoiceAndBringsTheChosenCreatureBack) {
    Thing* box = box_at(87);
    ASSERT_NE(box, nullptr);
    const u32 made = box->creation_turn;
    open(box);
    EXPECT_TRUE(in_use(box, made)) << "an empty ring: nothing to choose, the box stays";
    EXPECT_NE(v(special_list_box()), v(box->index));

    // A fly of level 3 dies: the ring holds it.
    Thing* fly = creature_at(SPECIALS_TEST_FLY, 0);
    ASSERT_NE(fly, nullptr);
    creature_set_level(fly, 3);
    creature_kill(fly, nullptr, -1, 1, 0, 1);
    ASSERT_EQ(v(keeper()->dead_creature_count), 1);
    open(box);
    ASSERT_TRUE(in_use(box, made)) << "the list is open; the box stays";
    EXPECT_EQ(v(special_list_box()), v(box->index));
    EXPECT_TRUE(special_list_row_enabled(SPECIAL_MENU_RESURRECT, 0));
    EXPECT_FALSE(special_list_row_enabled(SPECIAL_MENU_RESURRECT, 1));

    // Choices that no list offers change nothing.
    struct Refused {
        u16 choice;
        const char* words;
    };
    // A choice packs the player from bit 0, the kind from bit 4 and the level from bit 12. A level
    // 3 fly for player 0 is 19 << 4 | 3 << 12 = 0x3130; each row here spoils one part of that
    // value.
    const Refused refused[] = {
        {u16(1 | SPECIALS_TEST_FLY << 4 | 3 << 12), "a choice for another player"},
        {u16(0 | 0 << 4 | 3 << 12), "no creature kind"},
        {u16(0 | 40 << 4 | 3 << 12), "a kind past the creature kinds"},
        {u16(0 | SPECIALS_TEST_FLY << 4 | 12 << 12), "a level past 9"},
        {u16(0 | SPECIALS_TEST_FLY << 4 | 4 << 12), "a level the ring does not hold"},
        {u16(0 | SPECIALS_TEST_TROLL << 4 | 3 << 12), "a kind the ring does not hold"},
    };
    // Counted after the fly has died, so the figure is a base for both the refused choices, which
    // must leave it alone, and the accepted one, which must add 1.
    const s32 flies = things_of(TCls_Creature, SPECIALS_TEST_FLY, 0);
    for (const Refused& r : refused) {
        packet_set_action(local_packet(), 95, box->index, r.choice);
        game_turn_update();
        EXPECT_TRUE(in_use(box, made)) << r.words;
        EXPECT_EQ(things_of(TCls_Creature, SPECIALS_TEST_FLY, 0), flies) << r.words;
    }

    // The click prepares the same kind of packet for row 0, the dead fly; nothing happens to the
    // box or the creatures until the turn runs.
    special_list_row_click(SPECIAL_MENU_RESURRECT, 0);
    game_turn_update();
    EXPECT_FALSE(in_use(box, made));
    EXPECT_EQ(things_of(TCls_Creature, SPECIALS_TEST_FLY, 0), flies + 1);
    for (const Thing* t : keepers_creatures()) {
        if (t->model == SPECIALS_TEST_FLY && t->creation_turn > made) {
            EXPECT_EQ(level_of(t), 3);
        }
    }
    EXPECT_EQ(v(keeper()->dead_creature_count), 1) << "the entry stays in the ring";
    EXPECT_EQ(things_of(TCls_Effect, SPECIALS_TEST_OPENED_EFFECT, 0), 1);

    // The packet of a second click finds no box.
    packet_set_action(local_packet(), 95, box->index, u16(SPECIALS_TEST_FLY << 4 | 3 << 12));
    game_turn_update();
    EXPECT_EQ(things_of(TCls_Creature, SPECIALS_TEST_FLY, 0), flies + 1);
}

TEST_F(SpecialsLevelOne, AFullRingListsOldestFirstAndAShorterOneInRingOrder) {
    struct Case {
        s32 used, next;
        s32 downs; // clicks on the list's down button
        s32 first; // ring index row 0 shows
        s32 rows;  // rows that show an entry
        const char* words;
    };
    // A full ring starts at next, a shorter one at 0. Second case: 60 + 5 = 65, and 65 % 64 = 1.
    // Last case: nine clicks are held at offset 2, the last of three entries, so only row 0 shows
    // one.
    const Case cases[] = {
        {64, 10, 0, 10, 6, "full: the entry next to be overwritten is the oldest"},
        {64, 60, 5, 1, 6, "full, scrolled: the rows wrap round the ring's end"},
        {3, 2, 0, 0, 3, "three entries from index 0"},
        {3, 2, 9, 2, 1, "scrolled past the end: held at the last entry"},
    };
    for (const Case& c : cases) {
        // All 64 entries are filled even when only three count as used, so a list that read past
        // the count would show a plausible entry and fail. Kind and level follow from the index:
        // entry 12 is kind 13, level 2.
        for (s32 i = 0; i < 64; ++i)
            keeper()->dead_creature_ring[i] = DeadCreature{u8(1 + i % 30), u8(i % 10)};
        keeper()->dead_creature_count = c.used;
        keeper()->dead_creature_next = c.next;
        Thing* box = box_at(87);
        ASSERT_NE(box, nullptr);
        // Opening must also put the list back to its top: the third case clicks nothing and
        // expects index 0, although the case before it scrolled by five.
        open(box);
        ASSERT_EQ(v(special_list_box()), v(box->index)) << c.words;
        for (s32 i = 0; i < c.downs; ++i) special_list_down_click(SPECIAL_MENU_RESURRECT);
        special_list_up_enabled(SPECIAL_MENU_RESURRECT); // the buttons' check holds the offset
        for (s32 row = 0; row < SPECIAL_LIST_ROWS; ++row) {
            DeadCreature entry{};
            const bool shown = special_resurrect_list_entry(row, &entry) != 0;
            EXPECT_EQ(shown, row < c.rows) << c.words << ", row " << row;
            // The entry lookup and the row's enabled state are asked separately and must agree, so
            // no row can be clicked without an entry behind it.
            EXPECT_EQ(special_list_row_enabled(SPECIAL_MENU_RESURRECT, row) != 0, row < c.rows)
                << c.words << ", row " << row;
            if (!shown) continue;
            const s32 index = (c.first + row) % 64;
            EXPECT_EQ(entry.kind, 1 + index % 30) << c.words << ", row " << row;
            EXPECT_EQ(entry.level, index % 10) << c.words << ", row " << row;
        }
        EXPECT_EQ(special_list_up_enabled(SPECIAL_MENU_RESURRECT) != 0,
                  special_list_offset(SPECIAL_MENU_RESURRECT) > 0)
            << c.words;
        // Opening the list does not use the box up, so it is removed by hand before the next case
        // makes its own.
        thing_delete(box, 0);
    }
}

TEST_F(SpecialsLevelOne, ATransferBoxSendsTheChosenCreatureOnAndTakesItFromTheHand) {
    Thing* troll = creature_at(SPECIALS_TEST_TROLL, 0);
    Thing* fly = creature_at(SPECIALS_TEST_FLY, 0, 6, 4);
    ASSERT_NE(troll, nullptr);
    ASSERT_NE(fly, nullptr);
    creature_set_level(troll, 5);
    const u32 troll_made = troll->creation_turn;
    // The troll is held in the hand between two others.
    ASSERT_TRUE(put_thing_into_hand(fly, 0));
    ASSERT_TRUE(put_thing_into_hand(troll, 0));
    Thing* imp = thing_get(keeper()->worker_list);
    ASSERT_TRUE(put_thing_into_hand(imp, 0));
    ASSERT_EQ(v(keeper()->hand_count), 3);
    // Built from what the hand holds instead of from the order of the three calls, so the test
    // does not depend on which end of the hand a new thing goes to.
    std::vector<u16> others; // the hand without the troll, in its order
    for (s32 i = 0; i < 3; ++i)
        if (keeper()->hand_things[i] != troll->index) others.push_back(keeper()->hand_things[i]);

    Thing* box = box_at(88);
    ASSERT_NE(box, nullptr);
    const u32 made = box->creation_turn;
    open(box);
    ASSERT_TRUE(in_use(box, made));
    ASSERT_EQ(v(special_list_box()), v(box->index));
    // The troll's place in the list is not assumed; the visible rows are searched for it, and -1
    // remains if none shows it.
    s32 row = -1;
    for (s32 r = 0; r < SPECIAL_LIST_ROWS; ++r)
        if (special_transfer_list_entry(r) == troll) row = r;
    ASSERT_GE(row, 0) << "the troll is on the list";
    // Rows count from 0, so the row numbered creature_count is the first one past the last
    // creature.
    EXPECT_FALSE(special_list_row_enabled(SPECIAL_MENU_TRANSFER, v(keeper()->creature_count)));

    // Another player's creature is refused.
    Thing* hero = creature_at(SPECIALS_TEST_ARCHER, game.hero_player_number, 8, 8);
    // Action 96 names the box and the chosen creature by thing number. The hero is a real creature
    // but not the keeper's, so the box must stay and the transfer kind must remain 0.
    packet_set_action(local_packet(), 96, box->index, hero->index);
    game_turn_update();
    EXPECT_TRUE(in_use(box, made));
    EXPECT_EQ(v(game.transfer_creature_kind), 0);

    special_list_row_click(SPECIAL_MENU_TRANSFER, row);
    game_turn_update();
    EXPECT_FALSE(in_use(box, made));
    // The troll's slot may already hold another thing, so the test fails only if a creature made
    // on the troll's own turn is still there.
    EXPECT_FALSE(in_use(troll, troll_made) && troll->thing_class == TCls_Creature);
    EXPECT_EQ(v(game.transfer_creature_kind), SPECIALS_TEST_TROLL);
    EXPECT_EQ(v(game.transfer_creature_level), 5);
    ASSERT_EQ(v(keeper()->hand_count), 2);
    // The hand closes the gap: the two others keep their order in slots 0 and 1, and the freed
    // last slot is set to 0 and holds no old number.
    EXPECT_EQ(v(keeper()->hand_things[0]), others[0]);
    EXPECT_EQ(v(keeper()->hand_things[1]), others[1]);
    EXPECT_EQ(v(keeper()->hand_things[2]), 0);
}

} // namespace
