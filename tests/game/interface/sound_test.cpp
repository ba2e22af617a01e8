// The game's sounds on things (footsteps by creature kind, wing beats, splashes), its
// spoken announcements (repeat delays and the queue of four) and the player's red palette
// flashes. The sound layer runs headless over banks written in code; the mixer only moves
// when a test renders its output, so a speech sample speaks until the test lets it end.
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/fabric/room.h"
#include "game/interface/creature_sounds.h"
#include "game/interface/frontend.h"
#include "game/interface/sndheap.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "library/dos/memory.h"
#include "tests/library/sound/sound_fixture.h"
#include "tests/packed_value.h"

#include <cstring>
#include <vector>

namespace {

using namespace sound_fixture;

// Drives the game's sound and palette calls and reads the outcome from the state they leave
// behind: the sample slots, the announcement queue and table, and the player's counters. SoundGame
// lays down a zeroed game record, the two banks, player 0 and the listener, and the footstep,
// ambience and announcement fixtures build on it. A sound test prepares a thing, some slabs or a
// game turn, makes the call, checks the slots, and runs sounds_end where it needs the voices
// finished. The palette tests need no sound layer; those that use the game record clear it
// themselves at both ends.
constexpr u16 snd_game_camera_x = 100 * 256 + 128, snd_game_camera_y = 100 * 256 + 128;

// The game's sound on over both banks: 200 short effects (a hundredth of a second) and
// the 125 announcements of a second each; local player 0 looks from its dungeon camera.
struct SoundGame : SoundTest {
    // Must cover the highest footstep set tested: the path slabs start at 181, so a row of four
    // steps reaches 184.
    static constexpr int kEffects = 200;
    // Announcement 125 is the last with a sample; the tests use 126 as the first number past the
    // end.
    static constexpr int kSpeech = 125;
    static constexpr u32 kEffectFrames = 220;
    // sounds_end renders by this length, so it has to stay the longest sample of the two banks.
    static constexpr u32 kSpeechFrames = 22050;
    u8* area = nullptr;
    // The sound switch as it stood before the test; SetUp turns sound on and one test turns it
    // off, so TearDown puts this value back.
    u32 saved_sound_disabled = 0;

    void SetUp() override {
        SoundTest::SetUp();
        std::memset(&game, 0, sizeof game);
        // Both bank files have to be on disk before sound_banks_load below opens them by name.
        write_bytes(sound / "SOUND.DAT", sound_dat(images(kEffects, kEffectFrames), {2}));
        write_bytes(sound / "SPEECH.DAT", sound_dat(images(kSpeech, kSpeechFrames), {2}));
        SoundSettings s = settings();
        sound_init(s);
        ASSERT_TRUE(sound_is_installed());
        platform::audio_follow_clock(false);
        // 16 MiB for both banks; the announcements alone come to 125 x 22050 = 2,756,250 frames.
        const u32 size = 16u << 20;
        area = static_cast<u8*>(ZtMemoryAlloc(size));
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(sound_banks_load(area, size, "SOUND\\SOUND.DAT", "SOUND\\SPEECH.DAT", 1622), 1);
        sound3d_init();
        // Set after sound3d_init, which puts the 3D settings back to their defaults. 5120 is 20
        // subtiles of 256, so the silence the tests expect at ten subtiles (2560) comes from the
        // footstep rule and not from the limit of hearing.
        sound3d_set_max_distance(5120);
        saved_sound_disabled = sound_disabled;
        sound_disabled = 0;
        my_player_number = 0;
        Player* local = player_get(0);
        local->player_flags = PLF_IN_USE;
        // View kind 2 is the dungeon view, for which footsteps are expected at volume scale 50;
        // the possession view is 1 and gives 256.
        local->view_kind = 2;
        // The slot is chosen first because the next line writes through whichever camera is
        // current.
        player_set_current_camera(local, CAMERA_SLOT_DUNGEON);
        player_current_camera(local)->position = {snd_game_camera_x, snd_game_camera_y, 1024};
        // The listener keeps a position of its own, apart from the camera's, so whatever moves one
        // has to move the other, as camera_at_slab does.
        listener_set_position(snd_game_camera_x, snd_game_camera_y, 1024);
        game_sound_reset(); // the special emitters and the announcements of an earlier test
        current_announcement = 0;
        report_error_reset();
    }
    void TearDown() override {
        sound3d_init();
        sound_disabled = saved_sound_disabled;
        // The banks live in `area`, so they are closed before that memory is released.
        sound_banks_close();
        ZtMemoryFree(area);
        area = nullptr;
        std::memset(&game, 0, sizeof game);
        SoundTest::TearDown();
    }

    // Lets every playing sample end, then the turn's 3D update frees their slots.
    static void sounds_end() {
        // Two interleaved channels: 2 x 22150 = 44300 values. The 100 frames beyond the longest
        // sample carry every one-shot past its end.
        std::vector<s16> out(2 * (kSpeechFrames + 100));
        platform::audio_render(out.data(), kSpeechFrames + 100);
        // A slot stays marked in use after its voice has run out until this update; without it
        // playing_on and speaking would still report the finished sample.
        sound3d_update();
    }
    // The samples of that bank playing on the emitter, in slot order.
    static std::vector<s32> playing_on(u8 emitter, u8 bank = kSoundBankEffects) {
        std::vector<s32> out;
        // Emitter 0 stands for a thing without an emitter, so it yields an empty list and is never
        // matched against a slot.
        for (const SoundSampleSlot& s : sound_sample_slots)
            if (s.in_use && emitter != 0 && s.emitter_number == emitter && s.bank == bank) out.push_back(s.sample);
        return out;
    }
    // Gives null when the emitter has no such sample in a slot. The bank is not compared, and
    // callers that read through the result first make sure with playing_on that the sample is
    // there.
    static const SoundSampleSlot* slot_of(u8 emitter, s32 sample) {
        for (const SoundSampleSlot& s : sound_sample_slots)
            if (s.in_use && s.emitter_number == emitter && s.sample == sample) return &s;
        return nullptr;
    }
    // The speech sample speaking now, 0 none.
    static s32 speaking() {
        for (const SoundSampleSlot& s : sound_sample_slots)
            if (s.in_use && s.bank == kSoundBankSpeech) return s.sample;
        return 0;
    }
    // Lists the waiting announcements in the order of the queue's entries, passing over unused
    // ones, so the tests can compare both content and order.
    static std::vector<u32> queued() {
        std::vector<u32> out;
        for (const AnnouncementQueueEntry& e : announcement_queue)
            if (e.used) out.push_back(e.announcement);
        return out;
    }

    // A walking creature of the kind, its footing at `dx` subtiles east of the camera.
    static Thing* walker(s32 kind, s32 dx_subtiles) {
        // Thing 1 is reused by each call, so a pointer from an earlier call refers to the new
        // creature. Its emitter is deleted before the memset, which would otherwise wipe the only
        // record of the emitter's number and leave it in use with its samples.
        Thing* t = thing_get(1);
        if (t->sound_emitter != 0) emitter_delete(t->sound_emitter);
        std::memset(t, 0, sizeof *t);
        t->in_use_flags = TF_IN_USE;
        t->thing_class = TCls_Creature;
        t->model = static_cast<u8>(kind);
        t->index = 1;
        t->position = {static_cast<u16>(snd_game_camera_x + dx_subtiles * 256), snd_game_camera_y, 1024};
        // Equal to the z just set, so the creature stands on the ground; a test that wants it in
        // the air raises position.z above this.
        t->floor_height = 1024;
        t->control_number = 1;
        CreatureControl* cctrl = creature_control_get(1);
        std::memset(cctrl, 0, sizeof *cctrl);
        cctrl->index = 1;
        // Any speed but 0 will do: a creature that covers no distance is expected to make no
        // steps.
        cctrl->walk_speed = 64;
        // Looked up last, since the graphic depends on the model filled in above.
        t->animation = get_creature_anim_sprite(t, 1); // the walking graphic
        return t;
    }
    // The creature's foot comes down (frames 1 and 4 by turns) and its footsteps are heard.
    static void footfall(Thing* t, u32 n) {
        // Cleared so that the frame noted by an earlier call cannot keep this footfall from
        // counting as a new one.
        creature_control_get(t->control_number)->footstep_frame = 0;
        t->current_frame = n % 2 == 0 ? 1 : 4;
        creature_footstep_sounds(t);
    }
};

// ---- Footsteps -----------------------------------------------------------------------

struct SoundFootsteps : SoundGame {};

TEST_F(SoundFootsteps, FootstepsUseTheSetOfTheKindInTheOrderOfTheRow) {
    struct Case {
        const char* what;
        s32 kind;
        u8 movement_flags;
        s32 first; // 0: no footsteps
        u16 pitch;
    };
    const Case cases[] = {
        {"a barbarian walks on set 1", 2, 0, 1, 100},
        {"a monk walks on set 9", 4, 0, 9, 100},
        {"a knight walks on set 5", 6, 0, 5, 100},
        {"a witch walks on set 13", 9, 0, 13, 100},
        {"a giant walks on set 17", 10, 0, 17, 100},
        {"a bug patters on set 9, four times higher", 24, 0, 9, 400},
        {"a hell hound runs on set 9, three times higher", 27, 0, 9, 300},
        {"a barbarian on the path slabs treads 181", 2, 0x80, 181, 100},
        {"a ghost makes no footsteps", 28, 0, 0, 100},
        {"the floating spirit makes no footsteps", 31, 0, 0, 100},
    };
    // The expected order of the four samples within a set, one row per footstep_order. A knight
    // (first sample 5) on row 1 is heard as 6, 5, 8, 7.
    constexpr u8 rows[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {0, 3, 1, 2}, {1, 2, 0, 3}};
    for (const Case& c : cases) {
        for (u8 row = 0; row < 4; ++row) {
            Thing* t = walker(c.kind, 3);
            // Has to follow walker, which zeroes the whole thing, flags included.
            t->movement_flags = c.movement_flags;
            creature_control_get(1)->footstep_order = row;
            // Seeded anew for every row, because the draw after the fourth step moves the
            // generator on and the check below counts from 12345.
            game.local_seed = 12345;
            for (u32 n = 0; n < 4; ++n) {
                footfall(t, n);
                const std::vector<s32> heard = playing_on(t->sound_emitter);
                if (c.first == 0) {
                    EXPECT_TRUE(heard.empty()) << c.what;
                    continue;
                }
                // Fatal on a mismatch, since the lines below index heard[0] and read through the
                // slot found for it.
                ASSERT_EQ(heard.size(), 1u) << c.what << ", row " << int(row) << ", step " << n;
                EXPECT_EQ(heard[0], c.first + rows[row][n]) << c.what << ", row " << int(row) << ", step " << n;
                const SoundSampleSlot* slot = slot_of(t->sound_emitter, heard[0]);
                EXPECT_EQ(slot->pitch, c.pitch) << c.what;
                EXPECT_EQ(slot->volume_scale, 50u) << c.what << ": the dungeon view hears them at 50/256";
                // The mask leaves other flag bits out of the comparison; both of these must be
                // set, so that pitch, volume and pan stay as they were started.
                EXPECT_EQ(slot->flags & (kSlotFixedPitch | kSlotFixedVolumePan), kSlotFixedPitch | kSlotFixedVolumePan)
                    << c.what;
                // Ends this step's sample, so that the next step again finds exactly one on the
                // emitter.
                sounds_end();
            }
            if (c.first == 0) continue;
            // After the fourth step a new row is drawn from this machine's generator.
            EXPECT_EQ(v(creature_control_get(1)->footstep_order), random_step(12345) & 3) << c.what;
            // One step of the generator from the seed means the four footfalls together drew a
            // single number, and its low two bits gave the row.
            EXPECT_EQ(v(game.local_seed), random_step(12345)) << c.what;
        }
    }
}

TEST_F(SoundFootsteps, FootstepsAreHeardOnlyNearTheCamera) {
    struct Case {
        const char* what;
        s32 dx_subtiles;
        u8 view_kind;
        bool heard;
        u32 volume_scale;
    };
    // The limit is tried from both sides and in both views: 9 subtiles (2304 units) is still
    // heard, 10 (2560) is not.
    const Case cases[] = {
        {"nine subtiles away in the dungeon view", 9, 2, true, 50},
        {"nine subtiles away in the possession view", -9, 1, true, 256},
        {"ten subtiles away", 10, 2, false, 0},
        {"ten subtiles the other way", -10, 1, false, 0},
    };
    for (const Case& c : cases) {
        player_get(0)->view_kind = c.view_kind;
        Thing* t = walker(2, c.dx_subtiles);
        footfall(t, 0);
        const std::vector<s32> heard = playing_on(t->sound_emitter);
        EXPECT_EQ(!heard.empty(), c.heard) << c.what;
        // Two of the cases are silent and leave no slot to read.
        if (!heard.empty()) {
            EXPECT_EQ(slot_of(t->sound_emitter, heard[0])->volume_scale, c.volume_scale) << c.what;
        }
        sounds_end();
    }
}

TEST_F(SoundFootsteps, AStandingCreatureMakesNoStepsAndAFlyMakesOnlyItsWings) {
    Thing* t = walker(2, 2);
    creature_control_get(1)->walk_speed = 0;
    footfall(t, 0);
    EXPECT_TRUE(playing_on(t->sound_emitter).empty()) << "it moved no distance this turn";
    creature_control_get(1)->walk_speed = 64;
    // Set by hand because footfall can produce only frames 1 and 4.
    t->current_frame = 2;
    creature_footstep_sounds(t);
    EXPECT_TRUE(playing_on(t->sound_emitter).empty()) << "frame 2 is no footfall";

    // This is thing 1 again, so `t` now points at the fly too.
    Thing* fly = walker(19, 2);
    fly->movement_flags = TMV_FLYING;
    // 376 above the floor height of 1024.
    fly->position.z = 1400;
    footfall(fly, 0);
    EXPECT_EQ(playing_on(fly->sound_emitter), std::vector<s32>{SAMPLE_WING_BEAT});
    // No sounds_end in between: the loop is still running, and a second start would show up as a
    // second entry.
    footfall(fly, 1);
    EXPECT_EQ(playing_on(fly->sound_emitter), std::vector<s32>{SAMPLE_WING_BEAT}) << "one endless loop";
    // The flying flag stays set; coming level with the floor is enough to end the wing beat.
    fly->position.z = fly->floor_height; // landed: the wings stop, its steps are heard
    footfall(fly, 2);
    // Row 0 begins with offset 0. The two footfalls in the air did not use up steps of the row, so
    // this third call is heard as its first.
    EXPECT_EQ(playing_on(fly->sound_emitter), std::vector<s32>{9 + 0});
}

TEST_F(SoundFootsteps, ACreatureInWaterSplashesAsItSteps) {
    Thing* t = walker(2, 1);
    t->movement_flags = TMV_IN_WATER;
    // Eight steps run through two rows of footsteps. The splash and its pitch are drawn at random,
    // so ranges are checked: four samples, and pitch 90 to 109.
    for (u32 n = 0; n < 8; ++n) {
        footfall(t, n);
        const std::vector<s32> heard = playing_on(t->sound_emitter);
        // The footstep takes the earlier slot and the splash the next, so heard[1] is the splash;
        // this holds because sounds_end frees the slots after each step.
        ASSERT_EQ(heard.size(), 2u) << n;
        EXPECT_GE(heard[1], SAMPLE_SPLASH_FIRST) << n;
        EXPECT_LE(heard[1], SAMPLE_SPLASH_FIRST + 3) << n;
        const SoundSampleSlot* splash = slot_of(t->sound_emitter, heard[1]);
        EXPECT_GE(splash->pitch, 90) << n;
        EXPECT_LT(splash->pitch, 110) << n;
        EXPECT_EQ(splash->volume_scale, 256u) << n;
        sounds_end();
    }
}

TEST_F(SoundFootsteps, NothingSoundsWhileSoundIsOff) {
    sound_disabled = 1;
    Thing* t = walker(2, 1);
    footfall(t, 0);
    sound_on_thing(t, 40, 100, 0, 3, 0, 2, 256);
    play_non3d_sample(41);
    EXPECT_FALSE(play_speech_sample(3));
    EXPECT_FALSE(speech_is_playing());
    // Not even an emitter is created for the thing while sound is off.
    EXPECT_EQ(v(t->sound_emitter), 0);
    for (const SoundSampleSlot& s : sound_sample_slots) EXPECT_FALSE(s.in_use);
}

// ---- Room ambience ---------------------------------------------------------------------

// Rooms of the local keeper drawn on slabs near the camera (slab 33, 33), and the level's
// room-ambient sound object far off at the map's corner.
struct SoundAmbience : SoundGame {
    Thing* object = nullptr;
    void SetUp() override {
        SoundGame::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure()) return;
        spiral_offsets_init();
        object = thing_get(7);
        object->in_use_flags = TF_IN_USE;
        object->thing_class = TCls_AmbientSnd;
        object->index = 7;
        object->position = {128, 128, 256};
        // The game finds the object by this index, which must match the thing filled in above.
        game.ambient_sound_thing = 7;
    }
    // Slab (sx, sy) becomes ground of room `number`, of the kind, owned by `owner`.
    static void room_slab(s32 sx, s32 sy, u16 number, RoomKind kind, u8 owner) {
        // With number 0 and RoK_NONE this takes a slab out of its room again. The room record is
        // rewritten on every call, so several slabs of one room must be given the same kind and
        // owner.
        Room* room = &game.rooms[number];
        room->room_flags = RoF_IN_USE;
        room->index = number;
        room->kind = kind;
        room->owner = static_cast<s8>(owner);
        SlabMapEntry* slab = slab_map_entry(sx, sy);
        slab->room = static_cast<u8>(number);
        slab->owner = owner;
        // A slab is 3 x 3 subtiles: slab 33 covers subtiles 99 to 101.
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) map_element_at(x, y)->flags |= MAPFL_ROOM;
    }
    static void camera_at_slab(s32 sx, s32 sy) {
        // The centre of the slab's middle subtile: slab 36 gives 109 x 256 + 128 = 28032. Slab 33
        // gives 25728, where the fixture's camera already stands.
        const u16 x = static_cast<u16>((3 * sx + 1) * 256 + 128), y = static_cast<u16>((3 * sy + 1) * 256 + 128);
        player_current_camera(player_get(0))->position = {x, y, 1024};
        listener_set_position(x, y, 1024);
    }
    const SoundEmitter* object_emitter() const { return emitter_get(object->sound_emitter); }
};

TEST_F(SoundAmbience, TheNearestOwnRoomHumsAndTheLoopGoesOnAcrossRoomsOfItsKind) {
    room_slab(33, 33, 1, RoK_TRAINING, 0);
    room_slab(36, 33, 2, RoK_TRAINING, 0);
    room_slab(40, 33, 3, RoK_TEMPLE, 1); // another keeper's
    camera_at_slab(33, 33);
    update_room_ambient_sound();
    ASSERT_EQ(playing_on(object->sound_emitter), std::vector<s32>{85}) << "the training room's loop";
    ASSERT_NE(object_emitter(), nullptr);
    // The emitter sits at the slab's first corner, 99 x 256 = 25344, and not at the camera's
    // 25728.
    EXPECT_EQ(v(object_emitter()->x), 33 * 3 * 256);
    EXPECT_EQ(v(object_emitter()->y), 33 * 3 * 256);
    EXPECT_EQ(v(object->position.x), 128) << "the object in the game record stays where it is";
    // Kept to compare after the move: the same voice in the slot shows that the loop was carried
    // over to the other room.
    const SampleVoice* voice = slot_of(object->sound_emitter, 85)->voice;

    camera_at_slab(36, 33); // the other training room: the loop goes on unbroken
    update_room_ambient_sound();
    EXPECT_EQ(playing_on(object->sound_emitter), std::vector<s32>{85});
    EXPECT_EQ(slot_of(object->sound_emitter, 85)->voice, voice) << "not restarted";
    EXPECT_EQ(v(object_emitter()->x), 36 * 3 * 256);

    camera_at_slab(40, 33); // near only another keeper's temple, and its own rooms out of reach
    // Both training slabs are detached from their rooms, which leaves the other keeper's temple as
    // the one room on the map.
    for (s32 sx : {33, 36}) room_slab(sx, 33, 0, RoK_NONE, 0);
    update_room_ambient_sound();
    EXPECT_EQ(v(object->sound_emitter), 0) << "silence";
    EXPECT_TRUE(playing_on(object->sound_emitter).empty());
}

// ---- Announcements ---------------------------------------------------------------------

struct SoundAnnouncements : SoundGame {};

TEST_F(SoundAnnouncements, AnAnnouncementIsSpokenOnceAndKeepsItsRepeatDelay) {
    game.GameTurn = 1000;
    announce_play(86, 500, 1);
    EXPECT_EQ(speaking(), 86);
    EXPECT_EQ(current_announcement, 86u);
    EXPECT_EQ(announcement_table[86].next_allowed_turn, 1500u);
    announce_play(86, 500, 1);
    EXPECT_TRUE(queued().empty()) << "the same one again in the turn is the one being spoken";
    sounds_end();
    // The update is what notices that the speech has ended and clears current_announcement.
    announce_queue_update();
    EXPECT_EQ(current_announcement, 0u);

    struct Case {
        const char* what;
        u32 turn;
        bool spoken;
    };
    // The order matters: the refusal at 1499 leaves the limit at 1500, while speaking at 1500
    // moves it on to 2000.
    const Case cases[] = {
        {"one turn before its delay ends", 1499, false},
        {"as its delay ends", 1500, true},
    };
    for (const Case& c : cases) {
        game.GameTurn = c.turn;
        announce_play(86, 500, 1);
        EXPECT_EQ(speaking() == 86, c.spoken) << c.what;
        EXPECT_TRUE(queued().empty()) << c.what << ": nothing is queued inside the delay";
        sounds_end();
    }
    // Turn 1500 is still inside the delay that runs to 2000, so the announcement is allowed again
    // solely because of the reset.
    announce_reset();
    EXPECT_TRUE(announce_may_play(86)) << "a reset ends every delay";
}

TEST_F(SoundAnnouncements, AFullQueueDropsTheNewestAndTheQueueSpeaksOneATurn) {
    game.GameTurn = 50;
    announce_play(102, 0, 1);
    ASSERT_EQ(speaking(), 102);
    for (s32 n : {11, 12, 13, 14, 15}) announce_play(n, 40, 1);
    EXPECT_EQ(queued(), (std::vector<u32>{11, 12, 13, 14})) << "the fifth is dropped";
    announce_play(12, 40, 1);
    EXPECT_EQ(queued(), (std::vector<u32>{11, 12, 13, 14})) << "one already waiting is not queued twice";
    announce_queue_update();
    EXPECT_EQ(speaking(), 102) << "nothing starts while it speaks";
    EXPECT_EQ(queued().size(), 4u);

    for (s32 expected : {11, 12, 13, 14}) {
        sounds_end();
        // The four are spoken in turns 51 to 54. Each delay counts from the turn of speaking, so
        // 11 may return at 91, not at the 90 that counting from its raising in turn 50 would give.
        ++game.GameTurn;
        announce_queue_update();
        EXPECT_EQ(speaking(), expected);
        EXPECT_EQ(current_announcement, static_cast<u32>(expected));
        EXPECT_EQ(announcement_table[static_cast<size_t>(expected)].next_allowed_turn, v(game.GameTurn) + 40)
            << "the delay it was raised with";
    }
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(announce_queue_remove(0));
}

TEST_F(SoundAnnouncements, AQueuedAnnouncementStillInsideItsDelayIsDropped) {
    game.GameTurn = 100;
    announce_play(6, 0, 1);
    // Waiting in the queue does not start the delay; otherwise the direct call in turn 101 would
    // be refused.
    announce_play(7, 500, 1);
    announce_play(8, 0, 1);
    ASSERT_EQ(queued(), (std::vector<u32>{7, 8}));
    sounds_end();
    game.GameTurn = 101;
    // This sets the next allowed turn of 7 to 601 and leaves its queued copy in place, which is
    // the case under test.
    announce_play(7, 500, 1); // raised again while the speech is silent: spoken at once
    ASSERT_EQ(speaking(), 7);
    sounds_end();
    game.GameTurn = 102;
    // The update deals with one entry a turn: dropping 7 uses up turn 102, so 8 has to wait for
    // 103.
    announce_queue_update();
    EXPECT_EQ(speaking(), 0) << "the queued 7 is inside its delay";
    EXPECT_EQ(queued(), std::vector<u32>{8});
    game.GameTurn = 103;
    announce_queue_update();
    EXPECT_EQ(speaking(), 8) << "the next one waits for the following turn";
}

TEST_F(SoundAnnouncements, AnnouncementsOutsideTheTableSayNothing) {
    // Valid numbers are 1 to 125, so this tries both edges and a value well beyond each.
    for (s32 n : {0, -1, 126, 200}) {
        announce_play(n, 0, 1);
        EXPECT_EQ(speaking(), 0) << n;
        EXPECT_TRUE(queued().empty()) << n;
    }
}

// ---- Palette flashes -------------------------------------------------------------------

TEST(PaletteFlash, TheTintStrengthFollowsBothCounters) {
    struct Case {
        u32 hurt, second;
        s32 strength;
    };
    // 120 is the untinted palette and 0 pure red. The hurt counter takes off 12 for each point
    // above 1, the second tint 10, and the result stops at 0: {3, 2} gives 120 - 24 - 10 = 86,
    // while {10, 13} would be -108 and gives 0.
    const Case cases[] = {
        {0, 0, 120}, {1, 0, 120}, {10, 0, 12}, {5, 0, 72}, {0, 1, 120}, {0, 13, 0},
        {0, 7, 60},  {3, 2, 86},  {10, 13, 0}, {10, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(player_palette_flash_strength(c.hurt, c.second), c.strength)
            << "hurt " << c.hurt << ", second tint " << c.second;
}

TEST(PaletteFlash, TheHurtFlashColoursMoveTowardPureRed) {
    struct Case {
        const char* what;
        u8 colour[3];
        s32 strength;
        u8 tinted[3];
    };
    // Each channel keeps strength/120 of its distance from the target, which is 63 for red and 0
    // for green and blue. Colour {20, 40, 60} at 60 has red 63 + (20 - 63) x 60 / 120 = 63 - 21 =
    // 42; rounding down instead would give 41.
    const Case cases[] = {
        {"black, no flash", {0, 0, 0}, 120, {0, 0, 0}},
        {"black, a hurt flash of 10", {0, 0, 0}, 12, {57, 0, 0}},
        {"white, a hurt flash of 10", {63, 63, 63}, 12, {63, 6, 6}},
        {"a colour at half strength, truncated toward zero", {20, 40, 60}, 60, {42, 20, 30}},
        {"a colour at full strength is pure red", {20, 40, 60}, 0, {63, 0, 0}},
        {"a colour unchanged at 120", {20, 40, 60}, 120, {20, 40, 60}},
    };
    for (const Case& c : cases) {
        u8 palette[768] = {}, out[768] = {};
        for (int i = 0; i < 256; ++i) std::memcpy(&palette[i * 3], c.colour, 3);
        player_palette_tint(palette, c.strength, out);
        // Samples entries 0, 85, 170 and 255, so both ends of the palette are covered.
        for (int i = 0; i < 256; i += 85)
            EXPECT_EQ(std::vector<u8>(out + i * 3, out + i * 3 + 3), std::vector<u8>(c.tinted, c.tinted + 3))
                << c.what << ", colour " << i;
    }
}

TEST(PaletteFlash, FlashesFadeByThemselves) {
    std::memset(&game, 0, sizeof game);
    Player* p = player_get(0);
    player_add_hurt_flash(p, 10);
    EXPECT_EQ(v(p->hurt_flash), 10u);
    player_add_hurt_flash(p, 7);
    EXPECT_EQ(v(p->hurt_flash), 10u) << "at most 10";
    // 3 - 5 would be below zero, yet the flash is held at 1: a negative amount weakens it but
    // leaves the ending to the update.
    p->hurt_flash = 3;
    player_add_hurt_flash(p, -5);
    EXPECT_EQ(v(p->hurt_flash), 1u) << "at least 1";

    p->hurt_flash = 10;
    std::vector<s32> shown;
    // Two turns more than the flash lasts, to show that the counter rests at 0 and does not wrap
    // round.
    for (int turn = 0; turn < 12; ++turn) {
        // Read before the update, so the first value belongs to the full flash of 10 and the last
        // to a counter of 1.
        if (p->hurt_flash != 0) shown.push_back(player_palette_flash_strength(p->hurt_flash, p->second_tint));
        player_palette_flash_update(p);
    }
    EXPECT_EQ(shown, (std::vector<s32>{12, 24, 36, 48, 60, 72, 84, 96, 108, 120}))
        << "ten turns, the last one the palette untinted";
    EXPECT_EQ(v(p->hurt_flash), 0u);

    struct Case {
        const char* what;
        u8 instance;
        u32 before, after;
    };
    // Instances 5 and 6 raise the second tint by one up to 13, 17 and 18 leave it alone, and the
    // others tried lower it by one down to 0.
    const Case cases[] = {
        {"possessing raises it", 5, 4, 5},   {"riding raises it", 6, 12, 13},
        {"not beyond 13", 5, 13, 13},        {"instance 17 holds it", 17, 9, 9},
        {"instance 18 holds it", 18, 1, 1},  {"otherwise it falls", 0, 9, 8},
        {"it falls to nothing", 2, 1, 0},
    };
    for (const Case& c : cases) {
        p->second_tint = c.before;
        p->player_instance_id = c.instance;
        player_palette_flash_update(p);
        EXPECT_EQ(v(p->second_tint), c.after) << c.what;
    }
    std::memset(&game, 0, sizeof game);
}

TEST(PaletteFlash, PaletteChangesKeepTheBlueMarkAndTheHold) {
    std::memset(&game, 0, sizeof game);
    Player* p = player_get(0);
    player_set_palette(p, PLAYER_PALETTE_BLUE);
    EXPECT_EQ(v(p->palette), PLAYER_PALETTE_BLUE);
    p->palette = PLAYER_PALETTE_LIGHTNING; // as if something changed it behind the mark's back
    player_set_palette(p, PLAYER_PALETTE_BLUE);
    EXPECT_EQ(v(p->palette), PLAYER_PALETTE_LIGHTNING) << "the blue palette twice in a row is applied once";
    // Setting a different palette lifts the blue mark, which the direct write to p->palette above
    // did not.
    player_set_palette(p, PLAYER_PALETTE_MAIN);
    player_set_palette(p, PLAYER_PALETTE_BLUE);
    EXPECT_EQ(v(p->palette), PLAYER_PALETTE_BLUE) << "another palette in between applies it again";

    p->hurt_flash = 4;
    player_set_palette(p, PLAYER_PALETTE_MAIN);
    EXPECT_EQ(v(p->palette), PLAYER_PALETTE_MAIN) << "during a flash the untinted palette becomes current";

    // The flash is ended first, so that the refusal below can come from the hold alone.
    p->hurt_flash = 0;
    p->palette_hold = PLAYER_PALETTE_LIGHTNING;
    player_set_palette(p, PLAYER_PALETTE_BLUE);
    EXPECT_EQ(v(p->palette), PLAYER_PALETTE_MAIN) << "only the held palette is taken";
    player_set_palette(p, PLAYER_PALETTE_LIGHTNING);
    EXPECT_EQ(v(p->palette), PLAYER_PALETTE_LIGHTNING);
    std::memset(&game, 0, sizeof game);
}

} // namespace
