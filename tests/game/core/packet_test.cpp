// The packet, its checksum byte, the single-machine turn, pausing, leaving, and the
// packet actions.
#include "game/core/packet.h"

#include "game/core/create.h"
#include "game/core/game.h"
#include "game/core/packet_services.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/instance.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Each test writes an action, flags or a checksum into a player's packet, runs one packet function
// or a whole turn, and reads the result back from the global game state. The fixture zeroes that
// state and puts three players in it: player 0 is the local one, players 1 and 2 stand for other
// machines. Many tests therefore send from player 1, which keeps effects on the local machine out
// of the result. The state is shared by all tests, so each one relies on SetUp having run, and one
// test calls it again between its cases.
class Packets : public ::testing::Test {
  protected:
    // The zeroing comes first because it would wipe the mode, the player numbers and the three
    // players written after it. The quit flags and the local player number live outside the game
    // structure, so they need their own lines.
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        init_pointer_tables();
        pools_clear();
        map_click_reset();
        report_error_reset();
        my_player_number = 0;
        quit_level = 0;
        quit_game = 0;
        sound_disabled = 1;
        game.game_mode = 2;
        // Numbers 4 and 5 lie outside the three players filled in below, so none of them is taken
        // for the hero or the neutral owner.
        game.hero_player_number = 4;
        game.neutral_player_number = 5;
        for (u32 p = 0; p < 3; ++p) {
            Player& player = game.players[p];
            player.player_flags = PLF_IN_USE;
            player.player_kind = 1;
            player.player_number = static_cast<u8>(p);
            player.packet_slot = static_cast<u8>(p);
            player.view_mode = 3; // passenger: its handler only reads action 32
            player_set_current_camera(&player, CAMERA_SLOT_DUNGEON);
            player.cameras[CAMERA_SLOT_DUNGEON].kind = CAMERA_KIND_DUNGEON;
            player.cameras[CAMERA_SLOT_DUNGEON].zoom = 10000;
        }
    }
    void TearDown() override {
        quit_level = 0;
        quit_game = 0;
        std::memset(&game, 0, sizeof game);
    }
    // The packet is found through the player's packet_slot, not through the player number. The two
    // agree after SetUp, but a test that changes the slot gets the packet of the new slot.
    static Packet* packet_of(u32 p) { return &game.packets[game.players[p].packet_slot]; }
};

TEST_F(Packets, SetActionStoresTheActionAndParametersOnly) {
    Packet* p = packet_of(0);
    // The fill pattern makes any stray write visible. The loop below leaves out bytes 5 to 9, the
    // five bytes taken by the one-byte action and the two 16-bit parameters, and expects the rest
    // it lists to stay 0xEE.
    std::memset(p, 0xEE, sizeof *p);
    packet_set_action(p, 36, 0x1234, 0xFEDC);
    EXPECT_EQ(v(p->action), 36);
    EXPECT_EQ(v(p->param1), 0x1234);
    EXPECT_EQ(v(p->param2), 0xFEDC);
    const u8* bytes = reinterpret_cast<const u8*>(p);
    for (u32 i : {0u, 1u, 2u, 3u, 4u, 10u, 11u, 12u, 13u, 14u, 15u, 16u}) EXPECT_EQ(bytes[i], 0xEE) << i;
    p->control_flags = 0x0101;
    // The new flags are merged into those already set: 0x0101 with 0x8040 gives 0x8141.
    packet_add_control_flags(p, 0x8040);
    EXPECT_EQ(v(p->control_flags), 0x8141);
}

TEST_F(Packets, ChecksumByteIsTheLowBytesAddedModulo256) {
    struct Case {
        u32 sum, seed;
        u8 expected;
    } cases[] = {{0, 0, 0}, {0x1FF, 0x102, 0x01}, {0x80, 0x80, 0x00}, {0x12345678, 0x9ABCDEF0, 0x68}};
    // Only the sum is passed in; the other addend is read from game.game_seed, so that must be set
    // before the call. Traced: 0xFF + 0x02 = 0x101 leaves 0x01, 0x80 + 0x80 = 0x100 leaves 0x00,
    // and 0x78 + 0xF0 = 0x168 leaves 0x68. The upper bytes of both values have no effect.
    for (const Case& c : cases) {
        game.game_seed = c.seed;
        EXPECT_EQ(packet_checksum_byte(c.sum), c.expected) << c.sum;
    }
}

TEST_F(Packets, OnlyThePresentPlayersChecksumsAreCompared) {
    packet_of(0)->checksum = 7;
    packet_of(1)->checksum = 7;
    packet_of(2)->checksum = 7;
    packet_set_action(packet_of(1), 26, 1, 2); // a different action keeps the sync
    EXPECT_EQ(netsync_checksums_differ(), 0);
    packet_of(2)->checksum = 8;
    EXPECT_EQ(netsync_checksums_differ(), 1);
    // The player keeps PLF_IN_USE here, so presence takes both flags: in use and not left.
    game.players[2].player_flags |= PLF_LEFT_GAME; // a player who left is not compared
    EXPECT_EQ(netsync_checksums_differ(), 0);
    game.players[0].player_flags = 0; // the first present player is the reference
    // Only player 1 is still present, so its checksum has nothing to be compared with. The result
    // is 0 although the three packets hold 7, 9 and 8.
    packet_of(1)->checksum = 9;
    EXPECT_EQ(netsync_checksums_differ(), 0);
}

TEST_F(Packets, TheTurnAppliesEachPresentPlayersPacketInOrderThenClearsAll) {
    // Action 26 moves the three cameras of the sending player only.
    packet_set_action(packet_of(0), 26, 10, 11);
    packet_set_action(packet_of(1), 26, 20, 21);
    packet_set_action(packet_of(2), 26, 30, 31);
    game.players[2].player_flags |= PLF_LEFT_GAME;
    // Slot 3 belongs to no player. Filling part of it shows that the turn clears the whole packet
    // array and not just the slots that were applied.
    std::memset(game.packets[3].net_header, 0x55, 4);
    netsync_turn();
    // The parameters are whole subtiles and positions count 256 to a subtile, with param1 going to
    // x and param2 to y. Player 1's 21 thus becomes y = 5376. Player 2 has left, so its packet is
    // dropped and its camera stays at 0.
    EXPECT_EQ(v(game.players[0].cameras[CAMERA_SLOT_QUARTER_TURN].position.x), 10 * 256);
    EXPECT_EQ(v(game.players[1].cameras[CAMERA_SLOT_PARCHMENT].position.y), 21 * 256);
    EXPECT_EQ(v(game.players[2].cameras[CAMERA_SLOT_DUNGEON].position.x), 0);
    const u8* bytes = reinterpret_cast<const u8*>(game.packets);
    for (u32 i = 0; i < PACKETS_BYTES; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(v(game.game_flags & (GNF_OUT_OF_SYNC | GNF_SEED_OUT_OF_SYNC)), 0);
}

TEST_F(Packets, KeyFlagsBecomeThePlayersKeyStateBytes) {
    packet_of(1)->key_flags = PKF_GAME_KEY_28;
    packet_process_player(&game.players[1]);
    EXPECT_EQ(player_field_u8(&game.players[1], PLAYER_OFFSET_KEY_STATE), 0);
    EXPECT_EQ(player_field_u8(&game.players[1], PLAYER_OFFSET_KEY_STATE + 1), 1);
    // The second packet holds key 27 but not key 28, so the first byte turns on and the second
    // goes back to 0. The bytes are rewritten from each packet and do not collect presses over
    // turns.
    packet_of(1)->key_flags = PKF_GAME_KEY_27 | PKF_FAST;
    packet_process_player(&game.players[1]);
    EXPECT_EQ(player_field_u8(&game.players[1], PLAYER_OFFSET_KEY_STATE), 1);
    EXPECT_EQ(player_field_u8(&game.players[1], PLAYER_OFFSET_KEY_STATE + 1), 0);
}

TEST_F(Packets, GlobalActionsThatConsumeThePacket) {
    // Player 1 is not the local one, so local-only effects (screen mode, lights) stay off.
    struct Case {
        u8 action;
        // True when the action ends the handling of the packet, so that the player's view handler
        // is not run for it.
        bool consumed;
    } cases[] = {{1, true},    {3, true},   {4, true},   {20, true},  {21, true},   {22, true},  {82, true},
                 {5, false},   {13, false}, {24, false}, {26, false}, {28, false},  {29, false}, {88, false},
                 {118, false}, {0, false},  {2, false},  {32, false}, {121, false}, {200, false}};
    for (const Case& c : cases) {
        // Every code needs a fresh state. Action 13, for example, turns typing on, and 121 is a
        // chat key only while typing, so a flag left over from one case could change the answer
        // for a later one.
        SetUp();
        packet_set_action(packet_of(1), c.action, 0, 0);
        EXPECT_EQ(packet_global_actions(1), c.consumed) << int(c.action);
    }
}

TEST_F(Packets, AnUnlistedCodeReachesTheViewHandler) {
    // In view mode 3 the handler copies param1 of action 32 into the instance target, which makes
    // 77 proof that the handler ran. The target is cleared before the second half so that the old
    // 77 cannot hide a result.
    packet_set_action(packet_of(1), 32, 77, 0);
    packet_process_player(&game.players[1]);
    EXPECT_EQ(player_field_u16(&game.players[1], PLAYER_OFFSET_INSTANCE_TARGET), 77);
    // A consumed code (4) stops before the view handler.
    player_field_set_u16(&game.players[1], PLAYER_OFFSET_INSTANCE_TARGET, 0);
    packet_set_action(packet_of(1), 4, 77, 0);
    packet_process_player(&game.players[1]);
    EXPECT_EQ(player_field_u16(&game.players[1], PLAYER_OFFSET_INSTANCE_TARGET), 0);
}

TEST_F(Packets, ChatTypingKeysBackspaceAndTheLengthLimit) {
    Player* p = &game.players[1];
    packet_set_action(packet_of(1), 13, 0, 0);
    packet_process_player(p);
    EXPECT_TRUE(p->player_flags & PLF_TYPING);
    // Backspace on an empty text does nothing; keys 16 ('q'), 57 (space), 2 ('1').
    for (u16 key : {u16{14}, u16{16}, u16{57}, u16{2}, u16{0xFFFF}, u16{1}}) {
        // A packet carries one key, so each character needs its own packet. Letters are stored as
        // capitals, and the codes 0xFFFF and 1 add nothing, which leaves "Q 1" after six packets.
        packet_set_action(packet_of(1), PCKA_CHAT_KEY, key, 0);
        packet_process_player(p);
    }
    EXPECT_EQ(std::string(player_chat_text(p)), "Q 1");
    packet_set_action(packet_of(1), PCKA_CHAT_KEY, 14, 0);
    packet_process_player(p);
    EXPECT_EQ(std::string(player_chat_text(p)), "Q ");
    // Two characters are already in the text, so these 80 keys would make 82; the text stops
    // growing at PLAYER_CHAT_TEXT_MAX and further keys are dropped.
    for (int i = 0; i < 80; ++i) {
        packet_set_action(packet_of(1), PCKA_CHAT_KEY, 30, 0); // 'a'
        packet_process_player(p);
    }
    EXPECT_EQ(std::strlen(player_chat_text(p)), PLAYER_CHAT_TEXT_MAX);
    // Action 121 while not typing is no chat key.
    packet_set_action(packet_of(1), 14, 0, 0);
    // Action 14 ends typing and empties the text. It is unrelated to key 14, the backspace, which
    // travels as a parameter of the chat key action.
    packet_process_player(p);
    EXPECT_FALSE(p->player_flags & PLF_TYPING);
    EXPECT_EQ(player_chat_text(p)[0], '\0');
    packet_set_action(packet_of(1), PCKA_CHAT_KEY, 30, 0);
    packet_process_player(p);
    EXPECT_EQ(player_chat_text(p)[0], '\0');
}

TEST_F(Packets, PauseTogglesAndIsRefusedDuringSomeInstances) {
    // Action 22 toggles the pause, and its first parameter decides whether GOF_SECOND_PAUSE is set
    // along with it. The same action sent again lifts the pause.
    packet_set_action(packet_of(0), 22, 1, 0);
    packet_process_player(&game.players[0]);
    EXPECT_EQ(v(game.operation_flags & (GOF_PAUSED | GOF_SECOND_PAUSE)), GOF_PAUSED | GOF_SECOND_PAUSE);
    packet_set_action(packet_of(0), 22, 0, 0);
    packet_process_player(&game.players[0]);
    EXPECT_EQ(v(game.operation_flags & GOF_PAUSED), 0);
    for (u8 instance = 0; instance < 20; ++instance) {
        game.operation_flags = 0;
        // The instance is given to player 2, not to the local player, because an instance of any
        // player in the game can hold the pause back. The operation flags are cleared in each
        // round so that an earlier pause cannot pass for a new one.
        game.players[2].player_instance_id = instance;
        set_game_paused(1, 0);
        const bool refused = instance == 5 || instance == 6 || instance == 7 || instance == 8 ||
                             instance == 13 || instance == 14 || instance == 15;
        EXPECT_EQ(v(game.operation_flags & GOF_PAUSED), refused ? 0 : GOF_PAUSED) << int(instance);
    }
    // A player who left does not block the pause.
    game.players[2].player_flags |= PLF_LEFT_GAME;
    set_game_paused(1, 0);
    EXPECT_EQ(v(game.operation_flags & GOF_PAUSED), GOF_PAUSED);
    // Pausing with a palette change pending puts the main palette up for the local player.
    Player& local = game.players[0];
    // The game is already paused at this point, so this also shows that a repeated pause request
    // still carries out the palette change and clears its pending bit.
    local.palette = PLAYER_PALETTE_BLUE;
    local.additional_flags = PLAF_PALETTE_CHANGE;
    set_game_paused(1, 0);
    EXPECT_EQ(v(local.palette), PLAYER_PALETTE_MAIN);
    EXPECT_EQ(v(local.additional_flags) & PLAF_PALETTE_CHANGE, 0);
}

TEST_F(Packets, APausedGameStillAppliesPacketsButStandsStill) {
    packet_set_action(packet_of(0), 22, 0, 0);
    game_turn_update();
    ASSERT_TRUE(game.operation_flags & GOF_PAUSED);
    // The turn number is taken once the pause is in force, as the value that must hold through the
    // five turns below.
    const u32 turn = game.GameTurn;
    for (int i = 0; i < 5; ++i) {
        // Each paused turn sends a new camera position. The last one, i = 4, sends 5, so the
        // camera must end at x = 5 * 256 while the turn number has not moved.
        packet_set_action(packet_of(0), 26, static_cast<u16>(i + 1), 3);
        game_turn_update();
        EXPECT_EQ(v(game.GameTurn), turn);
    }
    EXPECT_EQ(v(game.players[0].cameras[CAMERA_SLOT_QUARTER_TURN].position.x), 5 * 256);
    packet_set_action(packet_of(0), 22, 0, 0);
    // The turn that lifts the pause also counts as a turn: the packet is applied before the game
    // decides whether to stand still, so GameTurn is already one higher afterwards.
    game_turn_update();
    EXPECT_FALSE(game.operation_flags & GOF_PAUSED);
    EXPECT_EQ(v(game.GameTurn), turn + 1);
}

TEST_F(Packets, LastStanding) {
    struct Case {
        u8 states[3];
        u32 who;
        s32 expected;
    } cases[] = {
        {{0, 2, 2}, 0, 1}, {{0, 0, 2}, 0, 0}, {{2, 0, 2}, 0, 0}, {{1, 2, 2}, 0, 1}, {{0, 2, 2}, 1, 0},
    };
    // A player is last standing when its own state is not 2 and both others are at 2; an own state
    // of 1 still qualifies, as the fourth case shows. In the last case player 1 is asked about and
    // is itself at 2, so the answer is 0. The count comes out as 3 each time, so it covers the
    // players in the game whatever their state.
    for (const Case& c : cases) {
        for (u32 p = 0; p < 3; ++p) game.players[p].victory_state = c.states[p];
        s32 count = 0;
        EXPECT_EQ(player_is_last_standing(&game.players[c.who], &count), c.expected);
        EXPECT_EQ(count, 3);
    }
}

TEST_F(Packets, LeavingOutsideANetworkGame) {
    // Both calls pass 1 as the second argument, but only the local player's departure raises
    // quit_level and quit_game. Player 1 is simply taken out of the game.
    player_leave(&game.players[1], 1);
    EXPECT_FALSE(game.players[1].player_flags & PLF_IN_USE);
    EXPECT_EQ(quit_level, 0);
    player_leave(&game.players[0], 1);
    EXPECT_FALSE(game.players[0].player_flags & PLF_IN_USE);
    EXPECT_EQ(quit_level, 1);
    EXPECT_EQ(quit_game, 1);
}

TEST_F(Packets, TheLastPlayerStandingWinsWhenItLeavesANetworkGame) {
    game.game_flags = GNF_NETWORK;
    // Both rivals have already lost, so player 0 is the last one standing when it leaves, and
    // leaving turns its undecided state into a win. The 0 passed as second argument goes with
    // quit_game staying at 0: the level ends but the program goes on.
    game.players[1].victory_state = VICTORY_LOST;
    game.players[2].victory_state = VICTORY_LOST;
    player_leave(&game.players[0], 0);
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_WON);
    EXPECT_EQ(quit_level, 1);
    EXPECT_EQ(quit_game, 0);
    EXPECT_TRUE(game.players[0].additional_flags & PLAF_KEEP_SESSION);
}

TEST_F(Packets, AnotherMachinesPlayerLeavingLeavesItsDungeonToTheComputer) {
    game.game_flags = GNF_NETWORK;
    // The player stays in use with PLF_LEFT_GAME added, so code that needs a human sender has to
    // test both flags. The local level carries on.
    player_leave(&game.players[2], 0);
    EXPECT_TRUE(game.players[2].player_flags & PLF_IN_USE);
    EXPECT_TRUE(game.players[2].player_flags & PLF_LEFT_GAME);
    EXPECT_EQ(quit_level, 0);
    game.players[1].victory_state = VICTORY_LOST;
    // A player who has already lost when it leaves has no dungeon to carry on, so PLF_IN_USE is
    // cleared this time.
    player_leave(&game.players[1], 0);
    EXPECT_FALSE(game.players[1].player_flags & PLF_IN_USE);
}

TEST_F(Packets, CameraViewAndPlayerFieldActions) {
    Player* p = &game.players[1];
    const struct {
        u8 action;
        u16 p1, p2;
    } script[] = {{28, 300, 0}, {29, 0xFF00, 0}, {24, 0x0102, 0}, {88, 0, 0}, {118, 2, 0}, {37, 3, 0}};
    for (const auto& s : script) {
        packet_set_action(packet_of(1), s.action, s.p1, s.p2);
        packet_process_player(p);
    }
    EXPECT_EQ(player_field_u16(p, PLAYER_OFFSET_MAP_ZOOM), 300);
    // The 16-bit parameter 0xFF00 is read as a signed angle, -256. It goes to the dungeon and
    // quarter-turn cameras, while the creature camera keeps its 0.
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_DUNGEON].yaw), -256);
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_QUARTER_TURN].yaw), -256);
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_CREATURE].yaw), 0);
    EXPECT_EQ(player_field_u8(p, PLAYER_OFFSET_VIEW_DETAIL), 2);
    EXPECT_EQ(v(game.option_flags & GOPT_COMPUTER_PLAYERS), GOPT_COMPUTER_PLAYERS);
    // Alliances are kept as bits and not as a player number: 1 << 2 is 0x04.
    EXPECT_EQ(v(p->alliances), 0x04);
    EXPECT_EQ(v(p->view_kind), 3);
}

// Action 36 takes the work states a player chooses in the GUI, those of a power only while
// the player holds the power; the developer's tools and the states entered by instances
// stay as they were.
TEST_F(Packets, WorkStateActionTakesOnlyTheStatesAPlayerChooses) {
    const struct {
        u8 state;
        bool taken;
        s32 power; // the power the state casts, -1 none
        const char* what;
    } cases[] = {
        {1, true, 1, "the hand"},
        {2, true, -1, "build room"},
        {12, true, -1, "query"},
        {16, true, -1, "place trap"},
        {18, true, -1, "place door"},
        {23, true, -1, "sell"},
        {6, true, 6, "call to arms"},
        {27, true, 15, "chicken"},
        {0, false, -1, "no state"},
        {3, false, -1, "make creature"},
        {4, false, -1, "make hero"},
        {5, false, -1, "nothing"},
        {13, false, -1, "move any creature"},
        {14, false, -1, "make creature of kind 18"},
        {15, false, -1, "query of a creature"},
        {28, false, -1, "past the last state"},
        {255, false, -1, "a byte of noise"},
    };
    Player* p = &game.players[1];
    for (const auto& c : cases) {
        // State 22 appears in none of the cases, so finding it afterwards means the request was
        // refused.
        p->work_state = 22;
        packet_set_action(packet_of(1), 36, c.state, 0);
        packet_process_player(p);
        EXPECT_EQ(v(p->work_state), c.taken && c.power < 0 ? c.state : 22) << c.what << ", no book held";
        if (c.power < 0) continue;
        // The power is granted in dungeon 1, which belongs to the sending player. State numbers
        // and power numbers are separate: state 27 is refused and leaves 22 until power 15 is
        // available, and is then accepted.
        game.dungeons[1].power_available[c.power] = 1;
        packet_set_action(packet_of(1), 36, c.state, 0);
        packet_process_player(p);
        EXPECT_EQ(v(p->work_state), c.state) << c.what << ", its book held";
    }
}

// Action 106 zooms to the banner for the call to arms (power 6) and to the eye for the
// sight of evil (power 5), the numbers the power charge uses.
TEST_F(Packets, SelectPowerZoomsToThatPowersOwnPlace) {
    MapPosition at{70 * 256, 90 * 256, 0};
    Thing* eye = thing_new_creature(&at, 2, 1);
    ASSERT_NE(eye, nullptr);
    Dungeon* d = &game.dungeons[1];
    d->call_to_arms_active = 5;
    // The banner's place is stored in whole subtiles and has to be multiplied by 256, so 30
    // becomes 7680. The eye is a thing whose position already uses those units, so its 70 * 256 =
    // 17920 is taken as it is.
    d->call_to_arms_x = 30;
    d->call_to_arms_y = 40;
    d->sight_start_turn = 7;
    d->sight_eye = eye->index;
    const struct {
        u16 power;
        u16 x, y;
        const char* what;
    } cases[] = {
        {6, 30 * 256, 40 * 256, "call to arms: the banner"},
        {5, 70 * 256, 90 * 256, "sight of evil: the eye"},
        {7, 0, 0, "another power: no zoom"},
    };
    Player* p = &game.players[1];
    for (const auto& c : cases) {
        // The target holds x in its first 16 bits and y in the next. Clearing both before each
        // case stops the place found for one power from passing as the answer for the next, and
        // gives power 7 its expected 0, 0.
        player_field_set_u16(p, PLAYER_OFFSET_VIEW_TARGET, 0);
        player_field_set_u16(p, PLAYER_OFFSET_VIEW_TARGET + 2, 0);
        packet_set_action(packet_of(1), 106, c.power, 0);
        packet_process_player(p);
        EXPECT_EQ(player_field_u16(p, PLAYER_OFFSET_VIEW_TARGET), c.x) << c.what;
        EXPECT_EQ(player_field_u16(p, PLAYER_OFFSET_VIEW_TARGET + 2), c.y) << c.what;
    }
}

TEST_F(Packets, DungeonCameraHoldsTheZoomOfTheDungeonCamera) {
    Player* p = &game.players[1];
    p->view_mode = 1;
    // The values lie below, on, inside and above the range: 100 is raised to 4100, 8000 stays, and
    // 90000 is lowered to 12000.
    for (s32 zoom : {100, 4100, 8000, 12000, 90000}) {
        p->cameras[CAMERA_SLOT_DUNGEON].zoom = zoom;
        packet_dungeon_camera(1);
        EXPECT_EQ(v(p->cameras[CAMERA_SLOT_DUNGEON].zoom), std::clamp(zoom, 4100, 12000));
    }
    // A map camera keeps its zoom and turns by quarter turns.
    player_set_current_camera(p, CAMERA_SLOT_QUARTER_TURN);
    p->cameras[CAMERA_SLOT_QUARTER_TURN].kind = CAMERA_KIND_QUARTER_TURN;
    p->cameras[CAMERA_SLOT_QUARTER_TURN].zoom = 65536;
    // A full turn is 2048, so a quarter is 512 and the yaw has to wrap both ways: 1800 + 512 =
    // 2312 becomes 264, and 264 - 512 = -248 becomes 1800 again.
    p->cameras[CAMERA_SLOT_QUARTER_TURN].yaw = 1800;
    packet_of(1)->control_flags = PCF_ROTATE_B;
    packet_dungeon_camera(1);
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_QUARTER_TURN].yaw), (1800 + 512) % 2048);
    packet_of(1)->control_flags = PCF_ROTATE_A;
    packet_dungeon_camera(1);
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_QUARTER_TURN].yaw), 1800);
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_QUARTER_TURN].zoom), 65536);
}

TEST_F(Packets, ParchmentMapPlacesTheThirdCameraAndTracksClicks) {
    Player* p = &game.players[1];
    p->view_mode = 4;
    packet_of(1)->pos_x = 200;
    packet_of(1)->pos_y = 100;
    packet_process_player(p);
    // The division drops the remainder. For x, 200 * 3 - 450 = 150, and 150 / 4 = 37, giving 37 *
    // 256 + 384 = 9856. For y, 132 / 4 = 33 gives 8832.
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_PARCHMENT].position.x), ((200 * 3 - 450) / 4) * 256 + 384);
    EXPECT_EQ(v(p->cameras[CAMERA_SLOT_PARCHMENT].position.y), ((100 * 3 - 168) / 4) * 256 + 384);
    // The counter rises while the left button is up; a release below 5 is a click.
    map_click_reset();
    auto turn = [&](u16 flags) {
        packet_of(1)->control_flags = flags;
        map_click_track(1);
    };
    turn(0);
    turn(0);
    EXPECT_EQ(map_press_length(1), 2);
    turn(PCF_LEFT_PRESSED);
    turn(PCF_LEFT_HELD);
    EXPECT_EQ(map_press_length(1), 2);
    // Pressing and holding left the count at 2, so this release counts as a click and the count
    // starts again from 1. The click flag lasts for one turn and is gone after the next idle one.
    turn(PCF_LEFT_RELEASED);
    EXPECT_EQ(map_click_flag(1), 1);
    EXPECT_EQ(map_press_length(1), 1);
    turn(0);
    EXPECT_EQ(map_click_flag(1), 0);
    // These idle turns carry the count past 5, so the release that follows is not a click, though
    // it restarts the count at 1 like any other release.
    for (int i = 0; i < 6; ++i) turn(0);
    turn(PCF_LEFT_RELEASED);
    EXPECT_EQ(map_click_flag(1), 0);
    // The panel owns the pointer: nothing is tracked.
    turn(PCF_ON_PANEL | PCF_LEFT_RELEASED);
    EXPECT_EQ(map_click_flag(1), 0);
    EXPECT_EQ(map_press_length(1), 1);
}

TEST_F(Packets, PossessionTurningAndPitch) {
    MapPosition pos{40 * 256, 40 * 256, 0};
    Thing* t = thing_new_creature(&pos, 2, 1);
    ASSERT_NE(t, nullptr);
    // The turn speed is written as two bytes at its offset, low byte first, which makes it 64.
    std::memcpy(reinterpret_cast<u8*>(&game.creature_stats[2]) + CREATURE_STATS_TURN_SPEED, "\x40\x00", 2);
    Player* p = &game.players[1];
    p->view_mode = 2;
    p->controlled_thing = t->index;
    t->facing = 100;
    // The value 127 is the middle of the horizontal range and gives no turn, so the facing stays
    // at 100 while only the pitch changes.
    packet_of(1)->pos_x = 127;
    packet_of(1)->pos_y = 3;
    packet_possession_movement(1);
    EXPECT_EQ(v(t->facing), 100);
    // The vertical input 3 is raised to 5 before the formula: 5 * 227 - 28829 = -27694, divided by
    // 127 is -218, which wraps to 1830. The input 250 below is used as it is and gives 219.
    EXPECT_EQ(v(t->pitch), ((5 * 227 - 28829) / 127 % 2048 + 2048) % 2048);
    packet_of(1)->pos_x = 255; // the largest turn: 32 x 56 / 32 = 56
    packet_of(1)->pos_y = 250;
    packet_possession_movement(1);
    EXPECT_EQ(v(t->facing), 100 + 56);
    EXPECT_EQ(v(t->pitch), (250 * 227 - 28829) / 127);
    EXPECT_EQ(v(creature_control_get(t->control_number)->turn_speed), 28);
    // Forward input is limited by the creature's speed.
    const s32 b = std::min<s32>(creature_control_get(t->control_number)->move_speed, 256);
    packet_of(1)->control_flags = PCF_FORWARD;
    // Repeated forward input must not push the speed past the smaller of the creature's move_speed
    // and 256, so after ten calls it stands exactly at that limit.
    for (int i = 0; i < 10; ++i) packet_possession_movement(1);
    EXPECT_EQ(v(creature_control_get(t->control_number)->speed_this_turn), b);
    EXPECT_TRUE(creature_control_get(t->control_number)->control_flags & CCF_FORWARD_SET);
}

TEST_F(Packets, IllegalInstanceTargetTypeIsReported) {
    MapPosition a{40 * 256, 40 * 256, 0}, b{41 * 256, 40 * 256, 0};
    Thing* q = thing_new_creature(&a, 2, 1);
    Thing* other = thing_new_creature(&b, 2, 0);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(other, nullptr);
    // Creating the creatures comes before this reset, so only messages from the search itself are
    // looked at. Type 9 must be reported, while type 2 is legal and finding nothing for it returns
    // 0 without a message.
    report_error_reset();
    find_instance_target(q, 9);
    EXPECT_NE(std::string(report_error_last()).find("Illegal primary target type for shot"),
              std::string::npos);
    report_error_reset();
    EXPECT_EQ(find_instance_target(q, 2), 0); // no line of sight yet
    EXPECT_EQ(report_error_count(), 0u);
}

TEST_F(Packets, SinglePlayerLevelStart) {
    game.players[0].player_flags = 0;
    game.players[0].player_kind = 1;
    my_player_number = 0;
    // The packets are filled with a non-zero pattern so that the zero check at the end proves the
    // level start cleared them. Player 0's flags were emptied for the same reason: PLF_IN_USE must
    // come from the call.
    std::memset(game.packets, 0x33, sizeof game.packets);
    netsync_level_start();
    EXPECT_TRUE(game.players[0].player_flags & PLF_IN_USE);
    EXPECT_EQ(v(game.players[0].player_kind), 1);
    EXPECT_EQ(v(game.players[0].packet_slot), 0);
    const u8* bytes = reinterpret_cast<const u8*>(game.packets);
    for (u32 i = 0; i < PACKETS_BYTES; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// Packets are outside input: any bytes, in any view mode, are applied without harm.
TEST_F(Packets, AnyPacketBytesAreAppliedSafely) {
    my_player_number = 4; // no local player: the effects on this machine stay off
    MapPosition a{40 * 256, 40 * 256, 0};
    Thing* c = thing_new_creature(&a, 2, 1);
    ASSERT_NE(c, nullptr);
    // The seed is fixed, so each run plays the same 20000 turns and a failure can be repeated.
    u32 seed = 0xBADC0DEu;
    for (int i = 0; i < 20000; ++i) {
        for (u32 p = 0; p < 3; ++p) {
            Player& player = game.players[p];
            player.player_flags = static_cast<u8>(PLF_IN_USE | (seed_random(seed, 4) == 0 ? PLF_TYPING : 0));
            player.view_mode = static_cast<u8>(seed_random(seed, 8));
            // About one time in three this is the real creature; otherwise it is any 16-bit
            // number, which may name no thing at all. Both paths of the possession code need to be
            // reached.
            player.controlled_thing =
                static_cast<u16>(seed_random(seed, 3) == 0 ? c->index : seed_random(seed, 65536));
            player.packet_slot = static_cast<u8>(seed_random(seed, 6));
            player_set_current_camera(&player, static_cast<u8>(seed_random(seed, 5)));
        }
        u8* bytes = reinterpret_cast<u8*>(game.packets);
        for (u32 b = 0; b < PACKETS_BYTES; ++b) bytes[b] = static_cast<u8>(seed_random(seed, 256));
        // In about half the turns one packet gets an action below 130, so the low codes come up
        // more often than evenly spread bytes would bring them.
        if (seed_random(seed, 2))
            game.packets[seed_random(seed, 5)].action = static_cast<u8>(seed_random(seed, 130));
        // Most turns come from machines in step (one checksum); every eighth goes out of step,
        // so the resynchronisation takes its share of the bytes too.
        if (seed_random(seed, 8) != 0)
            for (Packet& packet : game.packets) packet.checksum = game.packets[0].checksum;
        netsync_turn();
        // The out-of-step flags are kept in game_flags, so they are cleared to stop one turn's
        // mismatch from shaping the next.
        game.game_flags = 0;
    }
    SUCCEED();
}

} // namespace
