// The dungeon-control actions: each work state turning the packet into its service call,
// the power charge, the hand's digging, selling, and door placement.
#include "game/core/packet_dungeon.h"

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/fabric/door.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared log that the fakes append to and the tests read back. The recorder lambdas capture
// nothing, so the log and the results they hand out live at file scope and SetUp has to put them
// back before a test.
std::vector<std::string> calls;
// Formats one fake call as a line of text. The attribute lets the compiler check the arguments
// against the format; text beyond 127 characters is cut off by vsnprintf, so an expected string
// must stay shorter than that.
__attribute__((format(printf, 1, 2))) void log(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.emplace_back(text);
}
// Matches whole entries, not parts of them: "tag 0 31 31" is not found in "untag 0 31 31". The
// order and number of calls are ignored; a test that cares about those compares all_calls()
// instead.
bool called(const std::string& text) {
    for (const std::string& c : calls)
        if (c == text) return true;
    return false;
}
// Joins the log in call order with "; " after each entry, the last one included, so a single call
// reads "sample 119; ". Comparing with that string proves that nothing else was called; elsewhere
// it is the failure message.
std::string all_calls() {
    std::string s;
    for (const std::string& c : calls) s += c + "; ";
    return s;
}

// Things the fakes hand out: creatures, a trap, a door.
Thing* creature_a = nullptr;
Thing* pickable = nullptr;
// The nine subtiles of slab (10, 10), row by row from (30, 30): entry 0 is (30, 30), entry 4 is
// the cursor's (31, 31) and entry 8 is (32, 32).
Thing* trap_at[9] = {};
Thing* door_here = nullptr;
Room fake_room_result{};
// What dig_stack_find answers: -1 means the slab is not tagged yet, an index of 0 or more means it
// is.
s32 dig_stack_index = -1;
// What dungeon_take_gold answers: the amount when the payment works, -1 when the dungeon is short
// of gold.
s32 gold_result = 0;
// What workshop_remove_item answers; 0 plays the part of a workshop with no made item left to use
// up.
int remove_item_result = 1;
int drop_result = 1;

// Takes a real record from the thing pool, so its index is valid for thing_get and can be used in
// expected strings. The pool must have been cleared first, and the result is used unchecked, so it
// must not be called on a full pool.
Thing* new_thing(u8 thing_class, u8 model, s8 owner) {
    Thing* t = thing_alloc(1);
    t->thing_class = thing_class;
    t->model = model;
    t->owner = owner;
    return t;
}

// Builds the service table that SetUp installs. The fakes log their arguments and return canned
// values but mostly change no game state: gold, crate counts, the dig stack and the hand stay as
// the test left them, so a second turn starts from the same situation unless the test alters it.
DungeonServices recorders() {
    DungeonServices s{};
    s.play_sample = [](s32 n) { log("sample %d", n); };
    s.announce = [](s32 n, s32 d, u8 q) { log("announce %d %d %d", n, d, q); };
    s.dungeon_take_gold = [](s32 p, s32 amount, u8 strict) {
        log("take_gold %d %d %d", p, amount, int{strict});
        return gold_result;
    };
    s.room_place_slab = [](s8 p, u8 kind, u16 x, u16 y) {
        log("room_place %d %d %d %d", p, kind, x, y);
        return &fake_room_result;
    };
    s.room_delete_slab = [](Room* r, u16 x, u16 y) { log("room_delete %d %d %d", r->index, x, y); };
    // Turns a subtile into an index of trap_at: (32, 32) gives 2 * 3 + 2 = 8. Indexes outside 0 to
    // 8 find no trap.
    s.find_trap_at = [](s32 x, s32 y) -> Thing* {
        const s32 i = (y - 30) * 3 + (x - 30);
        return i >= 0 && i < 9 ? trap_at[i] : nullptr;
    };
    // Empties the slot as well as logging, so a trap that has been deleted is not found again by a
    // later look at the same subtile.
    s.trap_delete = [](Thing* t) {
        log("trap_delete %d", t->index);
        for (Thing*& slot : trap_at)
            if (slot == t) slot = nullptr;
    };
    s.door_destroy = [](Thing* t) { log("door_destroy %d", t->index); };
    s.door_lock = [](Thing* t) { log("door_lock %d", t->index); };
    s.door_unlock = [](Thing* t) { log("door_unlock %d", t->index); };
    s.workshop_remove_item = [](s32 p, s32 c, s32 k) {
        log("remove_item %d %d %d", p, c, k);
        return remove_item_result;
    };
    s.workshop_remove_crate = [](s32 p, s32 m) {
        log("remove_crate %d %d", p, m);
        return 1;
    };
    s.thing_new_trap = [](const MapPosition* pos, s32 kind, s32 owner) {
        log("new_trap %d %d %d %d", pos->x, pos->y, kind, owner);
        return new_thing(TCls_Trap, static_cast<u8>(kind), static_cast<s8>(owner));
    };
    // The last logged number packs owner and lock together as owner * 10 + locked: an unlocked
    // door of player 0 gives 0, a locked one of player 1 would give 11.
    s.thing_new_door = [](const MapPosition* pos, s32 kind, u8 o, s32 owner, u8 locked) {
        log("new_door %d %d %d %d %d", pos->x, pos->y, kind, o, owner * 10 + locked);
        return new_thing(TCls_Door, static_cast<u8>(kind), static_cast<s8>(owner));
    };
    s.tag_slab_for_dig = [](s32 p, s32 x, s32 y) { log("tag %d %d %d", p, x, y); };
    s.untag_slab_for_dig = [](s32 p, s32 x, s32 y) { log("untag %d %d %d", p, x, y); };
    s.dig_stack_find = [](s32, s32) { return dig_stack_index; };
    // Logs the target as it stands in the player record at the moment of the call, so the code
    // under test must store the target before it starts the instance. Setting the instance id lets
    // the following turns see the instance as running.
    s.set_player_instance = [](Player* p, s32 i, u8) {
        log("instance %d %d target %d", p->player_number, i,
            player_field_u16(p, PLAYER_OFFSET_INSTANCE_TARGET));
        p->player_instance_id = static_cast<u8>(i);
    };
    // Logs the filter number but does not apply it: the same creature_a comes back whatever is
    // asked for. The tests therefore check which filter is requested, not which creatures would
    // pass it.
    s.find_nearest_creature_filtered = [](s32, s32, s32 filter, s32) {
        log("filter %d", filter);
        return creature_a;
    };
    s.find_nearest_pickable = [](s32, s32, s32) { return pickable; };
    s.find_nearest_creature = [](s32, s32) { return creature_a; };
    s.find_nearest_thing_for_hand = [](s32, const MapPosition*) -> Thing* { return pickable; };
    s.drop_thing_from_hand = [](s32 p, s32 x, s32 y, s32 f) {
        log("drop %d %d %d %d", p, x, y, f);
        return drop_result;
    };
    s.power_hand_pick_up = [](s32 p, s32 x, s32 y, u16 t) {
        log("pick_up %d %d %d %d", p, x, y, t);
        return 1;
    };
    s.power_slap = [](s32 p, s32 x, s32 y) { log("slap %d %d %d", p, x, y); };
    s.power_imp = [](s32 p, s32 x, s32 y) { log("imp %d %d %d", p, x, y); };
    s.power_at = [](s32 w, s32 p, s32 x, s32 y, s32 level) {
        log("power_at %d %d %d %d %d", w, p, x, y, level);
    };
    s.power_on = [](s32 w, s32 p, Thing* c, s32, s32, s32 level) {
        log("power_on %d %d %d %d", w, p, c->index, level);
    };
    return s;
}

// A door is found at the cursor's subtile and nowhere else, and only while a test has set
// door_here.
Thing* fake_door_at(s32 x, s32 y) {
    return door_here && x == 31 && y == 31 ? door_here : nullptr;
}
// A fixed orientation of 1, which shows up as the fourth number of the "new_door" entries.
u8 fake_orientation(s32, s32, s32) {
    return 1;
}
int no_gui() {
    return 0;
}

// The cursor at subtile (31, 31), slab (10, 10), of player 0 (the local one).
constexpr u16 kMapX = 31 * 256 + 100, kMapY = 31 * 256 + 50;

// Fixture for one player's turn: a test sets the work state with work(), runs turns with turn(),
// then reads the call log and the player and dungeon records. Game state is global, so both ends
// of a test wipe it.
class DungeonControl : public ::testing::Test {
  protected:
    // Zeroes the game first, since the later steps write into it: pointer tables, pools, players,
    // then the fakes and the ground. Moving the memset further down would wipe what was set up
    // before it.
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        init_pointer_tables();
        pools_clear();
        map_click_reset();
        report_error_reset();
        // Player 0 is the local one, which decides who hears the refusal sound; players 1 and 2
        // exist as others on the same machine's game state.
        my_player_number = 0;
        map_drag_mode = 0;
        game.hero_player_number = 4;
        game.neutral_player_number = 5;
        // A turn other than zero, so that tests can place the hold turn before it (99) and after
        // it (105), and can recognise it in hero_created_turn.
        game.GameTurn = 100;
        for (u32 p = 0; p < 3; ++p) {
            Player& player = game.players[p];
            player.player_flags = PLF_IN_USE;
            player.player_kind = 1;
            player.player_number = static_cast<u8>(p);
            player.packet_slot = static_cast<u8>(p);
            player.view_mode = 1;
            player.work_state = WS_HAND;
            player.saved_work_state = WS_HAND;
            // Every power's book, as a level gives them.
            std::memset(game.dungeons[p].power_available, 1, sizeof game.dungeons[p].power_available);
        }
        calls.clear();
        creature_a = pickable = door_here = nullptr;
        for (Thing*& t : trap_at) t = nullptr;
        fake_room_result = Room{};
        dig_stack_index = -1;
        gold_result = 0;
        remove_item_result = 1;
        drop_result = 1;
        dungeon_services = recorders();
        // The reset comes before the overrides below; done after them it would throw the fakes
        // away. These overrides describe an empty slab with the pointer off the panels, so
        // placement depends on the ground a test sets and on door_here.
        place_services_reset();
        place_services.find_door_at = fake_door_at;
        place_services.door_orientation_for_slab = fake_orientation;
        place_services.pointer_over_gui = no_gui;
        place_services.find_trap_on_slab = [](s32, s32) -> Thing* { return nullptr; };
        place_services.slab_touches_player_ground = [](s32, s32, s32) { return 0; };
        place_services.minimap_update_area = [](s32, s32, s32, s32) {};
        // Slab (10, 10): claimed ground of player 0, revealed to it.
        ground(11, 0);
    }
    // The service tables are globals that outlive the fixture, so they are put back here and no
    // later test runs into these fakes.
    void TearDown() override {
        dungeon_services_reset();
        place_services_reset();
        std::memset(&game, 0, sizeof game);
    }
    // Sets kind and owner of slab (10, 10) and reveals its nine subtiles, 30 to 32 both ways, to
    // three players: the mask 0x7 has one bit each for players 0, 1 and 2. The slab's room number
    // and the map flags are left alone, so tests that use those must set and clear them on their
    // own.
    static void ground(u8 kind, u8 owner) {
        SlabMapEntry* e = slab_map_entry(10, 10);
        e->kind = kind;
        e->owner = owner;
        for (s32 y = 30; y < 33; ++y)
            for (s32 x = 30; x < 33; ++x) map_element_at(x, y)->data |= 0x7u << MAPEL_REVEALED_SHIFT;
    }
    static Player* player(u32 p = 0) { return &game.players[p]; }
    // The parameter is the chosen room, trap or door kind. It is stored for the given state, so
    // both are set together; 0 stands for no kind chosen.
    static void work(u8 state, u8 parameter = 0, u32 p = 0) {
        player(p)->work_state = state;
        player_set_work_parameter(player(p), state, parameter);
    }
    // One turn of the dungeon control with the pointer flags and the hand action.
    static void turn(u16 flags, u8 hand_action = 0, u32 p = 0) {
        Packet* packet = &game.packets[player(p)->packet_slot];
        packet->pos_x = kMapX;
        packet->pos_y = kMapY;
        packet->control_flags = static_cast<u16>(flags | PCF_ON_MAP);
        packet->key_flags = static_cast<u8>(hand_action * 2);
        packet_dungeon_actions(static_cast<s32>(p));
    }
    static s32 charge(u32 p = 0) { return player_field_s32(player(p), PLAYER_OFFSET_POWER_CHARGE); }
    // Gives the nine levels rising prices: with a step of 100, level 0 costs 100, level 3 costs
    // 400 and level 8 costs 900.
    static void magic_costs(s32 power, s32 step) {
        for (s32 l = 0; l < 9; ++l) game.magic_stats[power].cost[l] = step * (l + 1);
    }
    static Dungeon* dungeon(u32 p = 0) { return &game.dungeons[p]; }
};

// A step adds one to the charge if the gold pays for the level reached, and otherwise falls back
// to the start of the best level it does pay for. With charge 15 and 400 gold, 16 would be level 4
// at 500, so the result is 3 * 4 + 1 = 13. When not even level 0 can be paid, the charge becomes
// 0.
TEST_F(DungeonControl, PowerChargeStep) {
    magic_costs(7, 100);
    struct Case {
        s32 charge, gold, expected;
    } cases[] = {
        {0, 100, 1},   {2, 100, 3},   {3, 100, 1},   // level (3 + 1) / 4 = 1 costs 200: back to level 0
        {39, 900, 40}, {40, 900, 41}, {60, 900, 61}, // level 8 at most
        {15, 400, 13}, {12, 400, 13}, {13, 400, 14}, // gold for level 3 only
        {0, 50, 0},    {20, 0, 0},                   // nothing affordable
    };
    for (const Case& c : cases)
        EXPECT_EQ(power_charge_step(c.charge, 7, c.gold), c.expected) << c.charge << " " << c.gold;
    // A power number outside the table, below or above, gives charge 0 however much gold there is.
    EXPECT_EQ(power_charge_step(5, -1, 1000), 0);
    EXPECT_EQ(power_charge_step(5, MAGIC_STATS_COUNT, 1000), 0);
    // The level is the charge divided by four, held between 0 and 8: 13 gives 3, while 40 would
    // give 10 and is cut to 8. A negative charge counts as level 0.
    EXPECT_EQ(power_level_of_charge(40), 8);
    EXPECT_EQ(power_level_of_charge(400), 8);
    EXPECT_EQ(power_level_of_charge(13), 3);
    EXPECT_EQ(power_level_of_charge(-5), 0);
}

TEST_F(DungeonControl, ChargeHeldFortyTurnsCastsAtLevelEight) {
    magic_costs(7, 100);
    // Exactly the price of level 8 with a step of 100, so the gold does not hold the charge back
    // on any of the forty turns.
    dungeon()->gold_total = 900;
    work(WS_CAVE_IN);
    turn(PCF_LEFT_PRESSED);
    EXPECT_EQ(charge(), 0); // a press alone is neither held nor released
    for (int i = 0; i < 40; ++i) turn(PCF_LEFT_HELD);
    EXPECT_EQ(charge(), 40);
    turn(PCF_LEFT_RELEASED);
    EXPECT_TRUE(called("power_at 7 0 31 31 8")) << all_calls();
    EXPECT_EQ(charge(), 40); // kept on the turn of the release
    // The charge has to survive the release turn because the cast takes its level from it; the
    // next turn without a button clears it, so a new cast starts from nothing.
    turn(0);
    EXPECT_EQ(charge(), 0);
}

TEST_F(DungeonControl, ChargeFallsBackToWhatTheGoldPays) {
    magic_costs(5, 100);
    dungeon()->gold_total = 400;
    work(WS_SIGHT); // sight of evil is power 5
    // With 400 gold the charge climbs to 15 and then circles through 13, 14 and 15, as 16 would
    // need level 4. The exact value depends on the number of turns, so the test checks the range;
    // all three values are level 3.
    for (int i = 0; i < 40; ++i) turn(PCF_LEFT_HELD);
    EXPECT_GE(charge(), 13);
    EXPECT_LE(charge(), 15);
    turn(PCF_LEFT_RELEASED);
    // The cast is logged with number 8 although the charge was priced with entry 5 of the magic
    // table: the two numbers are separate and must not be merged.
    EXPECT_TRUE(called("power_at 8 0 31 31 3")) << all_calls();
}

TEST_F(DungeonControl, ChargeOfOtherStatesAndOfTheBanner) {
    work(WS_DISEASE);
    // No prices are set here, so the zeroed table makes each level free and five held turns give a
    // charge of five.
    for (int i = 0; i < 5; ++i) turn(PCF_LEFT_HELD);
    EXPECT_EQ(charge(), 5);
    work(WS_CALL_TO_ARMS);
    // With the banner already standing, the charge is taken from its level and not counted up:
    // level 3 gives 3 * 4 = 12, although the charge before this turn was 5.
    dungeon()->call_to_arms_active = 50;
    dungeon()->call_to_arms_level = 3;
    turn(PCF_LEFT_HELD);
    EXPECT_EQ(charge(), 12);
    // The right-hold counter.
    turn(PCF_RIGHT_HELD);
    turn(PCF_RIGHT_HELD);
    EXPECT_EQ(player_field_s32(player(), PLAYER_OFFSET_RIGHT_HOLD), 2);
    // Same life as the power charge: one more per held turn, kept on the turn of the release so
    // that the release can still read it, and cleared by the next turn without the button.
    turn(PCF_RIGHT_RELEASED);
    EXPECT_EQ(player_field_s32(player(), PLAYER_OFFSET_RIGHT_HOLD), 2);
    turn(0);
    EXPECT_EQ(player_field_s32(player(), PLAYER_OFFSET_RIGHT_HOLD), 0);
}

TEST_F(DungeonControl, OverThePanelNothingHappens) {
    work(WS_CAVE_IN);
    // Values that a normal turn would change: the charge would be cleared or used, and the thing
    // under the hand looked up anew. Finding 9 and 77 afterwards shows that the turn stopped
    // early, even though the packet also carries PCF_ON_MAP.
    player_field_set_s32(player(), PLAYER_OFFSET_POWER_CHARGE, 9);
    player()->thing_under_hand = 77;
    turn(PCF_ON_PANEL | PCF_LEFT_RELEASED);
    EXPECT_TRUE(calls.empty()) << all_calls();
    EXPECT_EQ(charge(), 9);
    EXPECT_EQ(v(player()->thing_under_hand), 77);
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_BOX_SIZE), 1);
}

TEST_F(DungeonControl, ReleasesCastTheirPowers) {
    creature_a = new_thing(TCls_Creature, 5, 0);
    const long c = creature_a->index;
    struct Case {
        u8 work_state;
        s32 power; // whose book it needs
        std::string expected;
    } cases[] = {
        {WS_CALL_TO_ARMS, PwK_CALL_TO_ARMS, "power_at 6 0 31 31 2"},
        {WS_CAVE_IN, PwK_CAVE_IN, "power_at 7 0 31 31 2"},
        {WS_LIGHTNING, PwK_LIGHTNING, "power_at 17 0 31 31 2"},
        {WS_DESTROY_WALLS, PwK_DESTROY_WALLS, "power_at 25 0 31 31 2"},
        {WS_SLAP, PwK_SLAP, "slap 0 31 31"},
        {WS_MAKE_IMP, PwK_IMP, "imp 0 31 31"},
        {WS_SPEED, PwK_SPEED, "power_on 19 0 " + std::to_string(c) + " 2"},
        {WS_PROTECT, PwK_PROTECT, "power_on 20 0 " + std::to_string(c) + " 2"},
        {WS_CONCEAL, PwK_CONCEAL, "power_on 21 0 " + std::to_string(c) + " 2"},
        {WS_HEAL, PwK_HEAL_CREATURE, "power_on 22 0 " + std::to_string(c) + " 2"},
        {WS_DISEASE, PwK_DISEASE, "power_on 26 0 " + std::to_string(c) + " 2"},
        {WS_CHICKEN, PwK_CHICKEN, "power_on 27 0 " + std::to_string(c) + " 2"},
    };
    // Each state goes through three rounds: cast with its book, release off the map, and release
    // without the book.
    for (const Case& k : cases) {
        calls.clear();
        work(k.work_state);
        // A charge of 11 is level 11 / 4 = 2, which is the final number in the entries for powers
        // that take a level. Slap and imp log no level.
        player_field_set_s32(player(), PLAYER_OFFSET_POWER_CHARGE, 11);
        turn(PCF_LEFT_RELEASED);
        EXPECT_TRUE(called(k.expected)) << int(k.work_state) << ": " << all_calls();
        // Off the map nothing is cast.
        calls.clear();
        // Filled by hand because turn() would add PCF_ON_MAP. The search for a creature may still
        // run, so entries that begin with "filter" are accepted and all others fail the test.
        Packet* packet = &game.packets[0];
        packet->control_flags = PCF_LEFT_RELEASED;
        packet_dungeon_actions(0);
        for (const std::string& s : calls) EXPECT_EQ(s.rfind("filter", 0), 0u) << s;
        // Without the power's book the state casts nothing.
        game.dungeons[0].power_available[k.power] = 0;
        calls.clear();
        work(k.work_state);
        turn(PCF_LEFT_RELEASED);
        EXPECT_FALSE(called(k.expected)) << int(k.work_state) << " without its book: " << all_calls();
        // Given back because the filter checks after this loop use some of the same states again.
        game.dungeons[0].power_available[k.power] = 1;
    }
    // The creature filters: own or captive, another player's non-worker, any non-worker.
    for (auto [w, f] : {std::pair{WS_HEAL, 0}, {WS_DISEASE, 1}, {WS_CHICKEN, 2}, {WS_QUERY, 0}}) {
        calls.clear();
        work(w);
        // No button at all: the creature under the cursor is looked up while hovering and
        // remembered in thing_under_hand.
        turn(0);
        EXPECT_TRUE(called("filter " + std::to_string(f))) << int(w);
        EXPECT_EQ(v(player()->thing_under_hand), v(creature_a->index));
    }
}

TEST_F(DungeonControl, PossessPickUpAndQueryStartTheirInstances) {
    creature_a = new_thing(TCls_Creature, 5, 0);
    pickable = new_thing(TCls_Object, 10, 0);
    const std::string c = std::to_string(creature_a->index), o = std::to_string(pickable->index);
    work(WS_POSSESS);
    turn(PCF_LEFT_RELEASED);
    EXPECT_TRUE(called("instance 0 6 target " + c)) << all_calls();
    // A right release while possessing keeps the work state; otherwise it goes back.
    player()->saved_work_state = WS_SELL;
    turn(PCF_RIGHT_RELEASED);
    EXPECT_EQ(v(player()->work_state), WS_POSSESS);
    // Ends the possession by hand. The fake left the instance id at 6, and while that runs the
    // right release is ignored; with 0 the same release returns the player to the saved work
    // state.
    player()->player_instance_id = 0;
    turn(PCF_RIGHT_RELEASED);
    EXPECT_EQ(v(player()->work_state), WS_SELL);

    work(WS_PICK_UP);
    turn(PCF_LEFT_RELEASED);
    EXPECT_TRUE(called("instance 0 5 target " + o)) << all_calls();

    work(WS_QUERY);
    turn(PCF_LEFT_RELEASED);
    EXPECT_TRUE(called("instance 0 9 target " + c)) << all_calls();
    // Not on the controlled creature.
    calls.clear();
    // The query must skip the creature the player already controls. The leaving checks below also
    // rely on this assignment.
    player()->controlled_thing = creature_a->index;
    turn(PCF_LEFT_RELEASED);
    EXPECT_FALSE(called("instance 0 9 target " + c));
    // Leaving the query: a right release or the controlled creature's death.
    work(WS_QUERY_LEAVE);
    turn(PCF_RIGHT_RELEASED);
    EXPECT_TRUE(called("instance 0 10 target " + c)) << all_calls();
    calls.clear();
    // A negative health counts as dead. The turn that follows carries no button, so the death
    // alone must start the leaving instance.
    creature_a->health = -1;
    turn(0);
    EXPECT_TRUE(called("instance 0 10 target " + c)) << all_calls();
}

TEST_F(DungeonControl, BuildRoom) {
    game.room_stats[3].cost = 150;
    work(WS_BUILD_ROOM, 3);
    gold_result = 150;
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(called("take_gold 0 150 1")) << all_calls();
    EXPECT_TRUE(called("room_place 0 3 31 31")) << all_calls();
    EXPECT_TRUE(called("sample 77"));
    // Placing shakes the camera by writing this value; the trap test expects the same 192.
    EXPECT_EQ(v(dungeon()->camera_recoil), 192);
    // Short of gold: announcement 87 and nothing placed.
    calls.clear();
    gold_result = -1;
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(called("announce 87 0 1")) << all_calls();
    EXPECT_FALSE(called("room_place 0 3 31 31"));
    // Refused ground: sample 119 for the local player only.
    calls.clear();
    // Claimed ground of player 1. The single entry in the log also shows that no gold was asked
    // for before the ground was checked.
    ground(11, 1);
    turn(PCF_LEFT_PRESSED);
    EXPECT_EQ(all_calls(), "sample 119; ");
    calls.clear();
    ground(2, 5);
    // Player 1 is not the local player, so its refused placement must leave the log empty where
    // player 0 would get sample 119.
    work(WS_BUILD_ROOM, 3, 1);
    turn(PCF_LEFT_PRESSED, 0, 1);
    EXPECT_TRUE(calls.empty()) << all_calls();
}

TEST_F(DungeonControl, NoFreeRoomRecordMeansNothingIsPaidOrPlaced) {
    game.room_stats[3].cost = 150;
    work(WS_BUILD_ROOM, 3);
    gold_result = 150;
    // Marks the records from 1 up as used; 0 is skipped because it is not handed out as a room.
    // The gold would be granted here, so the missing "take_gold" entry proves that the free record
    // is looked for before paying.
    for (int i = 1; i < ROOMS_COUNT; ++i) game.rooms[i].room_flags = RoF_IN_USE;
    turn(PCF_LEFT_PRESSED);
    EXPECT_EQ(all_calls(), "sample 119; ");
}

TEST_F(DungeonControl, PlaceTrap) {
    work(WS_PLACE_TRAP, 2);
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(calls.empty()) << "no crate: " << all_calls();
    // The crate counts are reached as bytes at an offset into the dungeon record, one byte per
    // kind, so + 2 is the count for trap kind 2.
    reinterpret_cast<u8*>(dungeon())[DUNGEON_OFFSET_TRAP_CRATES + 2] = 1;
    turn(PCF_LEFT_PRESSED);
    // 8064 is 31 * 256 + 128, the middle of the subtile. The cursor itself lies at 8036 and 7986,
    // so the position is centred and not copied from the packet.
    EXPECT_TRUE(called("new_trap 8064 8064 2 0")) << all_calls();
    EXPECT_TRUE(called("remove_item 0 8 2"));
    EXPECT_TRUE(called("sample 117"));
    EXPECT_EQ(dungeon_counter(0, DUNGEON_OFFSET_TRAPS_PLACED), 1u);
    EXPECT_EQ(v(dungeon()->camera_recoil), 192);
    calls.clear();
    ground(2, 5); // earth: refused
    turn(PCF_LEFT_PRESSED);
    EXPECT_EQ(all_calls(), "sample 119; ");
}

// The last argument tells door_place whether the ground was accepted. The crate is checked before
// it: without a crate even an accepted place stays silent, and with one a refused place gives the
// sound.
TEST_F(DungeonControl, DoorPlacement) {
    // No crate: nothing at all; the refused flag: sample 119 only.
    EXPECT_EQ(door_place(31, 31, 0, 2, 1), 0);
    EXPECT_TRUE(calls.empty());
    reinterpret_cast<u8*>(dungeon())[DUNGEON_OFFSET_DOOR_CRATES + 2] = 1;
    EXPECT_EQ(door_place(31, 31, 0, 2, 0), 0);
    EXPECT_EQ(all_calls(), "sample 119; ");
    calls.clear();
    EXPECT_EQ(door_place(31, 31, 1, 2, 0), 0); // another player hears nothing
    EXPECT_TRUE(calls.empty());
    // Placed: at the slab centre with the orientation, the made door and crate used up.
    EXPECT_EQ(door_place(31, 31, 0, 2, 1), 1);
    EXPECT_TRUE(called("new_door 8064 8064 2 1 0")) << all_calls();
    EXPECT_TRUE(called("remove_item 0 9 2"));
    // The crate to remove is named by its object model, 107 for door kind 2. The earlier
    // "remove_item" entry names the same item by class 9 and kind 2.
    EXPECT_TRUE(called("remove_crate 0 107"));
    EXPECT_TRUE(called("sample 117"));
    EXPECT_EQ(dungeon_counter(0, DUNGEON_OFFSET_DOORS_PLACED), 1u);
    // No made door to use up: placed, not counted.
    calls.clear();
    // The return value of workshop_remove_item decides the follow-up: with 0 the door still stands
    // and 1 is returned, but no crate is removed and the counter stays at 1.
    remove_item_result = 0;
    EXPECT_EQ(door_place(31, 31, 0, 2, 1), 1);
    EXPECT_FALSE(called("remove_crate 0 107"));
    EXPECT_EQ(dungeon_counter(0, DUNGEON_OFFSET_DOORS_PLACED), 1u);
    // Kinds and places out of range.
    EXPECT_EQ(door_place(31, 31, 0, DOOR_KINDS_COUNT, 1), 0);
    // A bad kind, coordinate or player number returns 0, so callers can pass such values without
    // checking them first.
    EXPECT_EQ(door_place(255, 31, 0, 2, 1), 0);
    EXPECT_EQ(door_place(31, 31, 7, 2, 1), 0);
}

TEST_F(DungeonControl, DoorToolAsksTheRule) {
    work(WS_PLACE_DOOR, 3);
    reinterpret_cast<u8*>(dungeon())[DUNGEON_OFFSET_DOOR_CRATES + 3] = 1;
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(called("new_door 8064 8064 3 1 0")) << all_calls();
    calls.clear();
    // The crate is still counted, since the fakes do not lower it, so the refusal can come only
    // from the door that now stands at the cursor.
    door_here = new_thing(TCls_Door, 3, 0); // a door already stands at the cursor
    turn(PCF_LEFT_PRESSED);
    EXPECT_EQ(all_calls(), "sample 119; ");
}

TEST_F(DungeonControl, SellRoomDoorAndTraps) {
    work(WS_SELL);
    // A room slab.
    ground(16, 0);
    slab_map_entry(10, 10)->room = 4;
    game.rooms[4].room_flags = RoF_IN_USE;
    game.rooms[4].index = 4;
    game.rooms[4].kind = 3;
    game.rooms[4].owner = 0;
    game.room_stats[3].cost = 151;
    // Selling takes the room path when the map element carries this flag; the slab's room number
    // alone is not enough to reproduce a room slab.
    map_element_at(31, 31)->flags |= MAPFL_ROOM;
    dungeon()->gold_total = 1000;
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(called("room_delete 4 31 31")) << all_calls();
    EXPECT_TRUE(called("sample 115"));
    // Half the cost, rounded down: 151 / 2 = 75, and 1000 + 75 = 1075. The odd cost is chosen to
    // pin the rounding.
    EXPECT_EQ(v(dungeon()->gold_total), 1075);
    EXPECT_EQ(dungeon_counter(0, DUNGEON_OFFSET_ROOMS_SOLD), 1u);
    // A room slab whose room is gone: reported, brings nothing.
    calls.clear();
    // The delete fake changed nothing, so the slab still names room 4 while the record is now
    // unused.
    game.rooms[4].room_flags = 0;
    turn(PCF_LEFT_PRESSED);
    EXPECT_STREQ(report_error_last(), "packet:2957: No room here to delete");
    EXPECT_EQ(v(dungeon()->gold_total), 1075);
    // A door.
    map_element_at(31, 31)->flags = 0;
    ground(11, 0);
    slab_map_entry(10, 10)->room = 0;
    door_here = new_thing(TCls_Door, 2, 0);
    // One price table serves both: traps sit at their own kind number, doors follow after
    // TRAP_KINDS_COUNT. The door brings its full 40, from 1075 to 1115.
    game.workshop_item_stats[TRAP_KINDS_COUNT + 2].selling_price = 40;
    calls.clear();
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(called("door_destroy " + std::to_string(door_here->index))) << all_calls();
    EXPECT_EQ(v(dungeon()->gold_total), 1115);
    // Traps: every one on the nine subtiles; an unarmed one's crate is taken back.
    door_here = nullptr;
    game.workshop_item_stats[1].selling_price = 30;
    game.workshop_item_stats[4].selling_price = 20;
    // Opposite corners of the slab, away from the cursor's own subtile, to show that the sale
    // covers the whole slab.
    trap_at[0] = new_thing(TCls_Trap, 1, 0);
    trap_at[0]->trap_shots = 0;
    trap_at[8] = new_thing(TCls_Trap, 4, 0);
    trap_at[8]->trap_shots = 3;
    calls.clear();
    turn(PCF_LEFT_PRESSED);
    // Crate models for traps run with the kind: 94 for kind 1, 97 for kind 4. Only the trap
    // without shots has its crate taken back, but both are paid for: 1115 + 30 + 20 = 1165.
    EXPECT_TRUE(called("remove_crate 0 94")) << all_calls();
    EXPECT_FALSE(called("remove_crate 0 97"));
    EXPECT_EQ(v(dungeon()->gold_total), 1165);
    EXPECT_TRUE(called("sample 115"));
    // Another player's slab sells nothing.
    calls.clear();
    ground(16, 1);
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(calls.empty()) << all_calls();
}

TEST_F(DungeonControl, MakeCreatureAndMoveIt) {
    // Owned by player 1 while player 0 gives the order: the tool takes hold of another player's
    // creature too. The left release picks it and the right release lets it go.
    creature_a = new_thing(TCls_Creature, 5, 1);
    work(WS_MOVE_CREATURE);
    turn(PCF_LEFT_RELEASED);
    EXPECT_EQ(v(player()->controlled_thing), v(creature_a->index));
    turn(PCF_RIGHT_RELEASED);
    EXPECT_EQ(v(player()->controlled_thing), 0);
}

// ---- The hand -----------------------------------------------------------------------------

TEST_F(DungeonControl, HandDragTagsUntilTheDigStackIsFull) {
    ground(2, 5); // earth
    work(WS_HAND);
    // The press fixes the hand action and whether this drag tags or untags; the held turns then
    // follow that choice. The slab is not tagged here, so PLF_DIG_UNTAG stays clear.
    turn(PCF_LEFT_PRESSED, HAND_ACTION_DIG);
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_LOCKED_ACTION), HAND_ACTION_DIG);
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_PRESS_ACTIVE), 1);
    EXPECT_EQ(player()->player_flags & PLF_DIG_UNTAG, 0);
    // The last count at which a held drag still tags. At 300 the stack is full and the player gets
    // an announcement instead.
    dungeon()->dig_stack_count = 299;
    turn(PCF_LEFT_HELD, HAND_ACTION_DIG);
    EXPECT_TRUE(called("tag 0 31 31")) << all_calls();
    calls.clear();
    dungeon()->dig_stack_count = 300;
    turn(PCF_LEFT_HELD, HAND_ACTION_DIG);
    EXPECT_FALSE(called("tag 0 31 31"));
    EXPECT_TRUE(called("announce 101 500 1")) << all_calls();
    // The release ends the press.
    turn(PCF_LEFT_RELEASED, HAND_ACTION_DIG);
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_PRESS_ACTIVE), 0);
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_LOCKED_ACTION), 0);
}

TEST_F(DungeonControl, HandClickTagNeedsNineFreeEntries) {
    ground(2, 5);
    // A click without a held turn tags on the release and wants room for a whole slab, nine
    // entries: 291 + 9 = 300 just fits, 292 + 9 = 301 does not. A held drag is less strict and
    // still tags at 299.
    for (auto [count, tags] : {std::pair{291, true}, {292, false}}) {
        calls.clear();
        dungeon()->dig_stack_count = static_cast<u16>(count);
        turn(PCF_LEFT_PRESSED, HAND_ACTION_DIG);
        turn(PCF_LEFT_RELEASED, HAND_ACTION_DIG);
        EXPECT_EQ(called("tag 0 31 31"), tags) << count << ": " << all_calls();
        EXPECT_EQ(called("announce 101 500 1"), !tags) << count;
    }
}

TEST_F(DungeonControl, HandUntagsATaggedSlab) {
    ground(2, 5);
    // Reports the slab as already tagged, which makes the press choose untagging for the rest of
    // the drag.
    dig_stack_index = 4;
    turn(PCF_LEFT_PRESSED, HAND_ACTION_DIG);
    EXPECT_NE(player()->player_flags & PLF_DIG_UNTAG, 0);
    turn(PCF_LEFT_HELD, HAND_ACTION_DIG);
    EXPECT_TRUE(called("untag 0 31 31")) << all_calls();
    EXPECT_FALSE(called("tag 0 31 31"));
}

TEST_F(DungeonControl, HandLocksAndUnlocksADoor) {
    door_here = new_thing(TCls_Door, 1, 0);
    // Doors react to the press itself, unlike tagging by click or picking up, which wait for the
    // release.
    turn(PCF_LEFT_PRESSED, HAND_ACTION_DOOR);
    EXPECT_TRUE(called("door_lock " + std::to_string(door_here->index))) << all_calls();
    turn(PCF_LEFT_RELEASED, HAND_ACTION_DOOR);
    // The lock fake only logs, so the door is marked as locked by hand before the second press,
    // which must then unlock it.
    door_here->door_locked = 1;
    calls.clear();
    turn(PCF_LEFT_PRESSED, HAND_ACTION_DOOR);
    EXPECT_TRUE(called("door_unlock " + std::to_string(door_here->index))) << all_calls();
}

TEST_F(DungeonControl, HandPicksUpSlapsAndDrops) {
    pickable = new_thing(TCls_Creature, 5, 0);
    const std::string n = std::to_string(pickable->index);
    // The press remembers the thing under the hand and the release picks up that remembered thing.
    turn(PCF_LEFT_PRESSED, HAND_ACTION_TAKE);
    EXPECT_EQ(v(player()->thing_under_hand), v(pickable->index));
    turn(PCF_LEFT_RELEASED, HAND_ACTION_TAKE);
    EXPECT_TRUE(called("pick_up 0 31 31 " + n)) << all_calls();
    // Nothing held: a right click slaps.
    calls.clear();
    // The pick-up fake puts nothing in the hand, so hand_count is still 0 and the right click
    // becomes a slap.
    turn(PCF_RIGHT_PRESSED, HAND_ACTION_TAKE);
    turn(PCF_RIGHT_RELEASED, HAND_ACTION_TAKE);
    EXPECT_TRUE(called("slap 0 31 31")) << all_calls();
    // Something held: a right click drops it; a drop that fails keeps the press.
    calls.clear();
    // Count and first entry belong together: the hand's contents are read from hand_things up to
    // hand_count, so setting one without the other gives a broken hand.
    dungeon()->hand_count = 1;
    dungeon()->hand_things[0] = pickable->index;
    pickable = nullptr;
    drop_result = 0;
    turn(PCF_RIGHT_PRESSED, HAND_ACTION_TAKE);
    turn(PCF_RIGHT_RELEASED, HAND_ACTION_TAKE);
    EXPECT_TRUE(called("drop 0 31 31 1")) << all_calls();
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_PRESS_ACTIVE), 1);
    drop_result = 1;
    // The failed drop left the press active, so a second release works without a new press and
    // ends it once the drop succeeds.
    turn(PCF_RIGHT_RELEASED, HAND_ACTION_TAKE);
    EXPECT_EQ(player_field_u8(player(), PLAYER_OFFSET_PRESS_ACTIVE), 0);
}

TEST_F(DungeonControl, GameKeyPickUpStartsTheInstance) {
    pickable = new_thing(TCls_Object, 10, 0);
    turn(PCF_LEFT_PRESSED, HAND_ACTION_TAKE);
    // Set between press and release, because the release reads it to choose: with it the pick-up
    // goes through player instance 5, the same as in WS_PICK_UP, and the direct service call is
    // not made.
    player_field_set_u8(player(), PLAYER_OFFSET_KEY_STATE, 1);
    turn(PCF_LEFT_RELEASED, HAND_ACTION_TAKE);
    EXPECT_TRUE(called("instance 0 5 target " + std::to_string(pickable->index))) << all_calls();
    EXPECT_FALSE(called("pick_up 0 31 31 " + std::to_string(pickable->index)));
}

TEST_F(DungeonControl, HandGraphicFollowsWhatIsHeld) {
    // The first turn creates the hand object when the player has none. The ASSERT stops the test
    // if that failed, since the next line looks up the thing by that index.
    turn(0);
    const u16 hand_object = player_field_u16(player(), PLAYER_OFFSET_HAND_OBJECT);
    ASSERT_NE(hand_object, 0);
    EXPECT_EQ(v(thing_get(hand_object)->model), 37);
    // The field is stored signed while the graphic constants are unsigned, hence the cast in these
    // comparisons.
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)), HAND_GRAPHIC_EMPTY);
    Thing* held = new_thing(TCls_Creature, 5, 0);
    dungeon()->hand_count = 1;
    dungeon()->hand_things[0] = held->index;
    turn(0);
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)), HAND_GRAPHIC_HOLD);
    // The held record is changed in place, so the hand's contents keep their index. The graphic
    // must therefore be worked out from the thing itself each turn, not remembered from when it
    // was taken.
    held->thing_class = TCls_Object;
    held->model = 3; // loose gold
    turn(0);
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)),
              HAND_GRAPHIC_HOLD_GOLD);
}

TEST_F(DungeonControl, HandGraphicWaitsForTheHoldTurn) {
    power_hand_create(0);
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)), HAND_GRAPHIC_EMPTY);
    // Turn 105 lies five turns after the current turn 100, so the hand keeps its present graphic
    // and the request for HAND_GRAPHIC_HOLD is dropped.
    player_field_set_s32(player(), PLAYER_OFFSET_HAND_HOLD_TURN, 105);
    power_hand_set_graphic(0, HAND_GRAPHIC_HOLD, 256);
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)), HAND_GRAPHIC_EMPTY);
    // A slap graphic clears the hold.
    power_hand_set_graphic(0, HAND_GRAPHIC_SLAP_A, 256);
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)), HAND_GRAPHIC_SLAP_A);
    EXPECT_EQ(player_field_s32(player(), PLAYER_OFFSET_HAND_HOLD_TURN), 0);
    // A hold turn in the past holds nothing.
    player_field_set_s32(player(), PLAYER_OFFSET_HAND_HOLD_TURN, 99);
    power_hand_set_graphic(0, HAND_GRAPHIC_HOLD, 256);
    EXPECT_EQ(static_cast<u32>(player_field_s32(player(), PLAYER_OFFSET_HAND_GRAPHIC)), HAND_GRAPHIC_HOLD);
}

// Whether the slab under a subtile can be dug by player 0. Kind 6 depends on the owner: the
// player's own is a target, another player's is not. A subtile of 255 is turned down.
TEST_F(DungeonControl, DigTargets) {
    struct Case {
        u8 kind, owner;
        bool target;
    } cases[] = {{2, 5, true},  {1, 5, true}, {0, 5, false}, {11, 0, false},
                 {6, 1, false}, {6, 0, true}, {12, 5, false}};
    for (const Case& c : cases) {
        ground(c.kind, c.owner);
        EXPECT_EQ(slab_is_dig_target(31, 31, 0), c.target) << int(c.kind) << " " << int(c.owner);
    }
    EXPECT_FALSE(slab_is_dig_target(255, 31, 0));
}

} // namespace

namespace {

// Returns the creature with the highest index, because later finds replace earlier ones. That is
// the newest one as long as the pool hands out rising indexes, as after a fresh clear. The scan
// starts at 1, since index 0 means no thing.
Thing* last_creature() {
    Thing* found = nullptr;
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Creature) found = t;
    }
    return found;
}

TEST_F(DungeonControl, MakeCreaturesAndHeroesAtTheCursor) {
    work(WS_MAKE_CREATURE);
    turn(PCF_LEFT_HELD);
    EXPECT_EQ(last_creature(), nullptr); // only a release makes one
    turn(PCF_LEFT_RELEASED);
    Thing* c = last_creature();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(v(c->model), 8);
    EXPECT_EQ(v(c->owner), 0);
    EXPECT_EQ(v(c->position.x) >> 8, 31);

    work(WS_MAKE_HERO);
    // The counter is compared with its value before the release, so the test does not depend on
    // heroes made earlier.
    const u32 before = heroes_created;
    turn(PCF_LEFT_RELEASED);
    Thing* h = last_creature();
    ASSERT_NE(h, c);
    // Heroes belong to the hero player set in SetUp, 4, not to the player who used the tool. Their
    // model varies, so a range from 1 to 13 is checked.
    EXPECT_EQ(v(h->owner), 4);
    EXPECT_GE(v(h->model), 1);
    EXPECT_LE(v(h->model), 13);
    EXPECT_EQ(heroes_created, before + 1);
    EXPECT_EQ(hero_created_turn, 100u);

    // No room for another thing: reported, nothing counted.
    while (thing_alloc(1)) {
    }
    // The loop above has emptied the pool. Clearing the last error afterwards makes sure the
    // message checked below comes from the failed hero and not from filling the pool.
    report_error_reset();
    turn(PCF_LEFT_RELEASED);
    EXPECT_EQ(heroes_created, before + 1);
    EXPECT_STREQ(report_error_last(), "packet:3342: Cannot create good person");
}

} // namespace

namespace {

TEST_F(DungeonControl, HoldingAThingOverDiggableGroundShowsTheDigBox) {
    Thing* held = new_thing(TCls_Creature, 5, 0);
    dungeon()->hand_count = 1;
    dungeon()->hand_things[0] = held->index;
    ground(2, 5); // earth: a dig target
    // The box is a global outside the game record, so SetUp does not clear it; starting from an
    // empty one shows that this turn filled it in.
    selection_box = SelectionBox{};
    turn(0);
    EXPECT_NE(player()->additional_flags & PLAF_HAND_DIGS, 0);
    // The style and the permission are independent: over diggable ground the box has the blocked
    // style and is still allowed, because the hand can dig there.
    EXPECT_EQ(v(selection_box.style), u32{SELECTION_STYLE_BLOCKED});
    EXPECT_EQ(v(selection_box.allowed), 1);
    ground(11, 0); // own claimed ground: the hand's own box
    turn(0);
    // The flag must be worked out anew each turn; left over from the earth slab it would keep the
    // dig box on claimed ground.
    EXPECT_EQ(player()->additional_flags & PLAF_HAND_DIGS, 0);
    EXPECT_EQ(v(selection_box.style), u32{SELECTION_STYLE_PLAIN});
    EXPECT_EQ(v(selection_box.allowed), 1);
}

} // namespace

namespace {

TEST_F(DungeonControl, NoKindChosenPlacesNothing) {
    work(WS_BUILD_ROOM, 0);
    // The kind is refused before payment: the log holds the refusal sound alone, with no
    // "take_gold" entry.
    gold_result = 0;
    turn(PCF_LEFT_PRESSED);
    EXPECT_EQ(all_calls(), "sample 119; ");
    calls.clear();
    work(WS_PLACE_TRAP, 0);
    // Kind 0 has a byte of its own in the crate table. It is filled here so that the silence comes
    // from the kind being refused and not from a lack of crates; the door check below does the
    // same.
    reinterpret_cast<u8*>(dungeon())[DUNGEON_OFFSET_TRAP_CRATES] = 1;
    turn(PCF_LEFT_PRESSED);
    EXPECT_TRUE(calls.empty()) << all_calls();
    reinterpret_cast<u8*>(dungeon())[DUNGEON_OFFSET_DOOR_CRATES] = 1;
    EXPECT_EQ(door_place(31, 31, 0, 0, 1), 0);
}

} // namespace
