// The reward screen: its pictures, the doors' state machine driven from the turn packets, the
// doors' sound fades, and its drawing.
#include "game/interface/frontend_reward.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/gui.h"
#include "game/interface/sndheap.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/mouse.h"
#include "library/general/dataload.h"
#include "library/general/log.h"
#include "library/general/sprite.h"
#include "library/network/network.h"
#include "library/sound/sound.h"

// Runs a picture with nine doors that open under a pointer. reward_input fills the local packet,
// exchanges it in a network game, picks one winner's packet and feeds it to reward_doors_step,
// which chooses the state, frame and target; reward_update then moves the frame and the sound
// fades, and reward_draw paints the result. At most one door is selected at a time, so a single
// set of state variables serves all nine. reward_setup must come first, since it fills the sheets
// and saves the palette that reward_teardown puts back.
RewardDoor reward_doors[REWARD_DOORS_COUNT] = {
    {102, 13, 102, 20, 97, 155, 0, 0, 0, 0, 200},  {253, 0, 257, 0, 103, 118, 0, 0, 0, 0, 201},
    {399, 0, 413, 0, 114, 144, 0, 0, 0, 0, 202},   {511, 65, 546, 85, 94, 160, 0, 0, 0, 0, 203},
    {149, 211, 153, 232, 55, 84, 0, 0, 0, 0, 204}, {258, 176, 262, 178, 60, 84, 0, 0, 0, 0, 205},
    {364, 183, 375, 191, 70, 95, 0, 0, 0, 0, 206}, {466, 257, 473, 261, 67, 94, 0, 0, 0, 0, 207},
    {254, 368, 260, 391, 128, 80, 0, 0, 0, 0, 208},
};
RewardFade reward_fades[REWARD_DOORS_COUNT] = {};
s32 reward_state = REWARD_IDLE;
s32 reward_door = -1;
s32 reward_frame = 0;
s32 reward_target = -1;
s32 reward_step = 0;
u8 reward_click = 0;

namespace {

constexpr const char* kRewardModule = "fronttor";
constexpr s32 kRewardWidth = 640, kRewardHeight = 480;
constexpr u32 kRewardPictureSize = kRewardWidth * kRewardHeight;
// The room for the nine door sheets, loaded one after another.
constexpr u32 kRewardDoorRoom = 2u * 1024u * 1024u;
constexpr u8 kScanEscapeKey = 0x01, kScanEnterKey = 0x1C, kScanSpaceKey = 0x39;
// A full fade takes eight updates either way: 16, 32 and so on to 112, then 127; or 127 down to
// 15, then stopped.
constexpr s32 kFadeStep = 16;

u8 reward_picture[kRewardPictureSize];
u8 reward_palette[768];
u8 reward_kept_palette[768];
u8 reward_door_buffer[kRewardDoorRoom];

// The door sheets' variables for the set-up list (records, end of records, data, end of data).
ZkSprite* reward_sheet_first[REWARD_DOORS_COUNT];
ZkSprite* reward_sheet_end[REWARD_DOORS_COUNT];
u8* reward_sheet_data[REWARD_DOORS_COUNT];
u8* reward_sheet_data_end[REWARD_DOORS_COUNT];

// The FRONTTOR list: its table, then its data.
u8* fronttor_table = nullptr;
u8* fronttor_table_end = nullptr;
u8* fronttor_data = nullptr;
u8* fronttor_data_end = nullptr;
ZkSprite* fronttor_first = nullptr;
ZkSprite* fronttor_end = nullptr;
int fronttor_loaded = 0;
ZkLoadFiles fronttor_list[] = {
    {"LDATA\\FRONTTOR.TAB", &fronttor_table, &fronttor_table_end, 0, 0},
    {"LDATA\\FRONTTOR.DAT", &fronttor_data, &fronttor_data_end, 0, 0},
    {"", nullptr, nullptr, 0, 0},
};

// Loads a file of the LDATA folder at `at` within the room left; the bytes loaded (0 when the
// file is missing or does not fit).
u32 reward_load_file(const char* name, u8* at, u32 room) {
    char path[256];
    std::snprintf(path, sizeof path, "%s\\LDATA\\%s", install_path, name);
    const s32 length = ZtFileLengthRnc(path);
    // A file too big for the room is refused before loading, so the caller's offset does not move.
    if (length <= 0 || static_cast<u32>(length) > room) return 0;
    const s32 loaded = ZtFileLoadAt(path, at, room);
    return loaded > 0 ? static_cast<u32>(loaded) : 0;
}

bool local_player_won() {
    return player_get(my_player_number)->victory_state == VICTORY_WON;
}

bool in_hot_spot(const RewardDoor& door, s32 x, s32 y) {
    // The right and bottom edges are outside: door 0 covers x 102 to 198 and y 20 to 174.
    return x >= door.hot_x && x < door.hot_x + door.hot_width && y >= door.hot_y && y < door.hot_y + door.hot_height;
}

// The sprite of a door's sheet at a frame, null when the sheet has no such record.
const ZkSprite* door_sprite(s32 door, s32 frame) {
    const ZkSprite* first = reward_sheet_first[door];
    const ZkSprite* end = reward_sheet_end[door];
    // Frames come from the state machine, not from the sheet, so a sheet with fewer records than
    // the animation needs simply draws nothing for the frames it lacks.
    if (!first || frame < 0 || static_cast<size_t>(frame) >= ZtSpriteTableCount(first, end)) return nullptr;
    return &first[frame];
}

void reward_open_sheets_reset() {
    for (s32 d = 0; d < REWARD_DOORS_COUNT; ++d) {
        if (reward_sheet_first[d])
            ZtSpriteReset(reward_sheet_first[d], reward_sheet_end[d], reward_sheet_data[d], reward_sheet_data_end[d]);
        // Cleared pointers mark the door as having no sheet, so a second call skips it.
        reward_sheet_first[d] = reward_sheet_end[d] = nullptr;
        reward_sheet_data[d] = reward_sheet_data_end[d] = nullptr;
    }
}

} // namespace

void reward_setup() {
    use_install_path_for_data();
    // Must come before the screen's own palette is copied over frontend_palette below.
    std::memcpy(reward_kept_palette, frontend_palette, sizeof reward_kept_palette);

    // With no picture file the background is then index 0 throughout, not the contents of an
    // earlier visit.
    std::memset(reward_picture, 0, sizeof reward_picture);
    reward_load_file("TORTURE.RAW", reward_picture, sizeof reward_picture);
    reward_load_file("TORTURE.PAL", reward_palette, sizeof reward_palette);
    // Old sheet pointers lead into the door buffer, so they are dropped before it is filled again.
    reward_open_sheets_reset();
    u32 used = 0;
    for (s32 d = 0; d < REWARD_DOORS_COUNT; ++d) {
        RewardDoor& door = reward_doors[d];
        char name[16];
        std::snprintf(name, sizeof name, "DOOR%02d.DAT", d + 1);
        // Files are packed end to end, data before table. With a 1000-byte DAT and a 60-byte TAB,
        // door 0 has data 0..1000 and sheet 1000..1060, and door 1 starts at 1060. A failed load
        // adds 0, leaving first equal to end.
        door.data_first = used;
        used += reward_load_file(name, reward_door_buffer + used, kRewardDoorRoom - used);
        door.data_end = used;
        std::snprintf(name, sizeof name, "DOOR%02d.TAB", d + 1);
        door.sheet_first = used;
        used += reward_load_file(name, reward_door_buffer + used, kRewardDoorRoom - used);
        door.sheet_end = used;
        // A table without data, or data without a table, is useless, so both ranges must be
        // non-empty.
        if (door.sheet_end > door.sheet_first && door.data_end > door.data_first) {
            reward_sheet_first[d] = reinterpret_cast<ZkSprite*>(reward_door_buffer + door.sheet_first);
            // Whole records only.
            const size_t records =
                ZtSpriteTableCount(reward_sheet_first[d], reinterpret_cast<ZkSprite*>(reward_door_buffer + door.sheet_end));
            reward_sheet_end[d] = reward_sheet_first[d] + records;
            reward_sheet_data[d] = reward_door_buffer + door.data_first;
            reward_sheet_data_end[d] = reward_door_buffer + door.data_end;
        }
    }
    fronttor_loaded = ZtDataLoadAll(fronttor_list) == 0;
    if (!fronttor_loaded) {
        report_error(kRewardModule, __LINE__, "Unable to load torture load files");
        fronttor_first = fronttor_end = nullptr;
    } else {
        fronttor_first = reinterpret_cast<ZkSprite*>(fronttor_table);
        fronttor_end = fronttor_first + ZtSpriteTableCount(fronttor_first, reinterpret_cast<ZkSprite*>(fronttor_table_end));
    }
    // Room for nine doors, the FRONTTOR sheet and one entry that stays zero to end the list, as no
    // count is passed. Doors without a sheet are left out, so the used entries have no gaps.
    ZkSetupSprite sheets[REWARD_DOORS_COUNT + 2] = {};
    s32 n = 0;
    for (s32 d = 0; d < REWARD_DOORS_COUNT; ++d)
        if (reward_sheet_first[d])
            sheets[n++] = {&reward_sheet_first[d], &reward_sheet_end[d], &reward_sheet_data[d], &reward_sheet_data_end[d]};
    if (fronttor_loaded) sheets[n++] = {&fronttor_first, &fronttor_end, &fronttor_data, &fronttor_data_end};
    ZtSpriteSetupAll(sheets);
    use_plain_data_names();

    std::memcpy(frontend_palette, reward_palette, sizeof reward_palette);

    reward_state = REWARD_IDLE;
    reward_door = -1;
    reward_target = -1;
    reward_step = 0;
    reward_frame = 0;
    for (RewardFade& fade : reward_fades) fade = {};

    ZkSprite* pointer = nullptr;
    // Sprite 1 needs at least two records. A player who did not win gets no pointer, as that
    // player's mouse is not read either.
    if (local_player_won() && fronttor_loaded && ZtSpriteTableCount(fronttor_first, fronttor_end) > 1)
        pointer = &fronttor_first[1];
    if (pointer)
        ZtMouseChangeSpriteAndHotspot(pointer, 0, 0);
    else
        ZtMouseChangeSprite(nullptr);
    reward_click = 0;
}

void reward_teardown() {
    // The pointer sprite lies in the FRONTTOR data, so the mouse must let go of it before that
    // data is freed.
    ZtMouseChangeSprite(nullptr);
    if (fronttor_loaded && fronttor_first) ZtSpriteReset(fronttor_first, fronttor_end, fronttor_data, fronttor_data_end);
    ZtDataFreeAll(fronttor_list);
    fronttor_loaded = 0;
    fronttor_first = fronttor_end = nullptr;
    reward_open_sheets_reset();
    std::memcpy(frontend_palette, reward_kept_palette, sizeof reward_kept_palette);
    // A door's loop is normally stopped by its fade reaching 0 in reward_update, which may not
    // have happened yet when the screen is left.
    sample_stop_all();
}

s32 reward_hit_door(s32 x, s32 y) {
    // While a door is selected, the other doors count as a miss, so moving straight to a neighbour
    // first closes this one.
    if (reward_door >= 0 && reward_door < REWARD_DOORS_COUNT)
        return in_hot_spot(reward_doors[reward_door], x, y) ? reward_door : -1;
    for (s32 d = 0; d < REWARD_DOORS_COUNT; ++d)
        if (in_hot_spot(reward_doors[d], x, y)) return d;
    return -1;
}

// Makes at most one transition a call. Every state but idle waits for the frame to reach its
// target, so a started movement is finished before the pointer is considered again.
void reward_doors_step(u8 flags, s32 x, s32 y) {
    const s32 hit = reward_hit_door(x, y);
    // A click that hits nothing is forgotten and cannot open a door reached later.
    if (hit < 0) reward_click = 0;
    const bool reached = reward_frame == reward_target;
    const bool on_door = hit >= 0 && hit == reward_door;
    switch (reward_state) {
        case REWARD_IDLE:
            if (hit >= 0) {
                reward_state = REWARD_AJAR;
                reward_door = hit;
                // Idle doors are drawn at frame 1; this one goes from 3 to 7 in four updates.
                reward_frame = 3;
                reward_target = 7;
                reward_step = 1;
            }
            break;
        case REWARD_AJAR:
            if (!reached) break;
            if (!on_door) {
                reward_state = REWARD_CLOSING;
                reward_frame = 8;
                reward_target = 4;
                reward_step = -1;
            } else if (flags & (REWARD_CLICKED | REWARD_HELD)) {
                // The latch has kept the click alive while the door was still moving to frame 7.
                // It ends here, or the door would open again after closing.
                reward_click = 0;
                reward_state = REWARD_OPEN;
                reward_frame = 7;
                reward_target = 11;
                reward_step = 1;
                reward_door_sound(reward_door, 1);
            }
            break;
        case REWARD_CLOSING:
            if (reached) {
                // Only now can another door be selected, on the next call at the earliest.
                reward_state = REWARD_IDLE;
                reward_door = -1;
            }
            break;
        case REWARD_OPEN:
            // A short click still plays the whole swing to frame 11; after that, the door stays
            // open only while the button is held on it.
            if (reached && !((flags & REWARD_HELD) && on_door)) {
                reward_state = REWARD_CLOSING_FROM_OPEN;
                reward_frame = 12;
                reward_target = 8;
                reward_step = -1;
                reward_door_sound(reward_door, 0);
            }
            break;
        case REWARD_CLOSING_FROM_OPEN:
            if (reached) {
                reward_state = REWARD_AJAR;
                // Frame and target are equal, so the next call decides at once whether to open the
                // door again or close it fully.
                reward_frame = 7;
                reward_target = 7;
            }
            break;
        default: reward_state = REWARD_IDLE; break;
    }
}

void reward_input() {
    // Blank packets give players who did not win an action of 0 and leave no old turn data to be
    // read as pointer flags.
    for (Packet& packet : game.packets) packet = Packet{};
    if (local_player_won()) {
        if (gui_left_clicked) {
            gui_left_clicked = 0;
            reward_click = 1;
        }
        u8 flags = 0;
        if (ztKeyOn[kScanSpaceKey] || ztKeyOn[kScanEnterKey] || ztKeyOn[kScanEscapeKey]) {
            // The press is used up here, so it is not seen again by later key checks.
            ztKeyOn[kScanSpaceKey] = ztKeyOn[kScanEnterKey] = ztKeyOn[kScanEscapeKey] = 0;
            flags |= REWARD_LEAVE;
        }
        if (reward_click) flags |= REWARD_CLICKED;
        if (gui_left_held) flags |= REWARD_HELD;
        Packet* packet = local_packet();
        packet->action = flags;
        packet->param1 = static_cast<u16>(ztDisplay.pointer_x * screen_pixel_scale());
        packet->param2 = static_cast<u16>(get_mouse_y());
    }
    const bool network = (game.game_flags & GNF_NETWORK) != 0;
    // The driver is chosen from the packets after the exchange, so that each machine works from
    // the same input. A failure is reported and the frame goes on.
    if (network && ZtNetwork_Exchange(local_packet()) != 0) report_error(kRewardModule, __LINE__, "ZtNetwork_Exchange failed");

    // The first winner who presses or leaves drives the doors; while none does, the first
    // winner's bare pointer does, so that a door opens a little under a pointer that only
    // rests on it.
    u8 flags = 0;
    s32 x = 0, y = 0;
    const Packet* driver = nullptr;
    for (s32 p = 0; p < PLAYERS_COUNT; ++p) {
        const Player* player = &game.players[p];
        if (player->victory_state != VICTORY_WON) continue;
        const Packet* packet = player_packet(player);
        // The first winner is the fallback and is replaced by the first one with a non-zero
        // action: with actions 0, 0 and 4, the third drives.
        if (driver == nullptr || (driver->action == 0 && packet->action != 0)) driver = packet;
        if (packet->action != 0) break;
    }
    if (driver != nullptr) {
        // Without a winner x and y stay 0, a point in no hot spot, so nothing opens.
        flags = driver->action;
        x = driver->param1;
        y = driver->param2;
    }
    // The flag is read from the driving packet, not the local keys, so another player's key press
    // also leaves this screen.
    if (flags & REWARD_LEAVE) {
        set_frontend_state(FRONTEND_STATISTICS);
        if (network) ZtNetwork_Stop();
        return;
    }
    reward_doors_step(flags, x, y);
}

void reward_update() {
    if (reward_state != REWARD_IDLE && reward_frame != reward_target) reward_frame += reward_step;
    for (s32 d = 0; d < REWARD_DOORS_COUNT; ++d) {
        RewardFade& fade = reward_fades[d];
        if (fade.step == 0) continue;
        // Signed, because a fade-out can step below 0: 15 - 16 gives -1, which ends the fade and
        // stops the sample.
        const s32 volume = static_cast<s32>(fade.volume) + fade.step;
        if (volume <= 0) {
            fade.step = 0;
            fade.volume = 0;
            sample_stop(0, static_cast<s16>(reward_doors[d].sample));
        } else if (volume > 126) {
            fade.step = 0;
            fade.volume = 127;
        } else {
            fade.volume = static_cast<u32>(volume);
        }
        // At 0 the sample has just been stopped, so no volume is set.
        if (fade.volume != 0)
            sample_set_volume(0, static_cast<s16>(reward_doors[d].sample), static_cast<s32>(fade.volume), nullptr);
    }
}

void reward_door_sound(s32 door, int on) {
    if (door < 0 || door >= REWARD_DOORS_COUNT) return;
    RewardFade& fade = reward_fades[door];
    if (on) {
        if (!sound_disabled)
            sound_bank_play_sample(0, static_cast<s16>(reward_doors[door].sample), 0, 64, 100, -1, 2, kSoundBankEffects);
        // Fading in starts from silence, while fading out keeps the volume reached so far, so
        // closing a door early makes no jump in loudness.
        fade.volume = 0;
        fade.step = kFadeStep;
    } else {
        fade.step = -kFadeStep;
    }
}

void reward_draw() {
    u8* screen = ztDisplay.work_screen;
    if (screen) {
        // The smaller size wins on each axis. Source rows are 640 bytes apart but target rows are
        // screen_width apart, hence the copy row by row.
        const s32 rows = std::min<s32>(ztDisplay.screen_height, kRewardHeight);
        const s32 width = std::min<s32>(ztDisplay.screen_width, kRewardWidth);
        for (s32 y = 0; y < rows; ++y)
            std::memcpy(screen + static_cast<size_t>(y) * static_cast<size_t>(ztDisplay.screen_width),
                        reward_picture + static_cast<size_t>(y) * kRewardWidth, static_cast<size_t>(width));
    }
    for (s32 d = 0; d < REWARD_DOORS_COUNT; ++d) {
        // Only the selected door shows the moving frame; the others rest at frame 1.
        const s32 frame = d == reward_door ? reward_frame : 1;
        if (const ZkSprite* sprite = door_sprite(d, frame)) ZtSpriteDraw(reward_doors[d].draw_x, reward_doors[d].draw_y, sprite);
    }
}

int reward_flag_take(Player* player) {
    if (!(player->additional_flags & PLAF_WON_KNIGHT_IMPRISONED)) return 0;
    // Clearing the flag makes it a one-time answer: a second call gives 0 until the flag is set
    // again.
    player->additional_flags = static_cast<u8>(player->additional_flags & ~PLAF_WON_KNIGHT_IMPRISONED);
    return 1;
}
