// Least form until the input module lands: view modes switch the view kind, work states
// are stored.
#include "game/interface/input.h"

#include "game/core/packet_dungeon.h"

#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/interface/gui.h"
#include "game/render/camera.h"

// Least form until the local input lands: the GUI takes the mouse while the game is not
// paused (a pause from a menu leaves it the mouse).
void input_fill_local_packet() {
    if (game.replay_active) return;
    const u8 flags = game.operation_flags;
    if (!(flags & GOF_PAUSED) || (flags & GOF_SECOND_PAUSE)) gui_process_mouse(1);
}
void check_greeting_key_sequence() {}
void become_floating_spirit(s32 /*player*/) {}

void init_player_view_mode(Player* player, s32 view_mode) {
    player->view_mode = u8(view_mode);
    if (view_mode < 1 || view_mode > 4) return;
    player->work_state = player->saved_work_state;
    switch (view_mode) {
        case 1:
            view_kind_switch(player, player->dungeon_camera_kind == CAMERA_KIND_QUARTER_TURN
                                         ? CAMERA_KIND_QUARTER_TURN
                                         : CAMERA_KIND_DUNGEON);
            break;
        case 2:
        case 3: view_kind_switch(player, CAMERA_KIND_CREATURE); break;
        default: view_kind_switch(player, CAMERA_KIND_PARCHMENT); break;
    }
}

void set_player_view_mode(Player* player, s32 view_mode) {
    init_player_view_mode(player, view_mode);
}
// The tool and its parameter (room, trap or door kind); the tool in use before is kept so
// that a view change can return to it.
void set_player_work_state(Player* player, s32 work_state, s32 parameter) {
    player->saved_work_state = player->work_state;
    player->work_state = u8(work_state);
    player_set_work_parameter(player, work_state, parameter);
}
void leave_query_mode(s32 /*player*/) {}
