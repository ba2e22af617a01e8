// The frame of the game by view kind.
#include "game/render/draw.h"

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/magic.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/interface/frontend_lobby.h"
#include "game/interface/input_modes.h"
#include "game/interface/panmap.h"
#include "game/interface/tooltips.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/eyelens.h"
#include "game/render/mapfade.h"
#include "game/render/parchment.h"
#include "game/render/pointer.h"
#include "game/render/quarter.h"
#include "library/dos/display.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/general/draw.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- Frame composition ----------------------------------------------------------------------

s32 parchment_picture_loaded = 0;
s32 power_cost_shown = 0;
s32 greeting_counter = 0;

namespace {

// Positions in this code are in 640 x 400 units whatever the mode. Dividing by
// screen_pixel_scale() gives pixels, so at scale 2 the whole screen is 320 x 200 pixels.
constexpr s32 kScreenUnitsWidth = 640;
constexpr s32 kScreenUnitsHeight = 400;
constexpr s32 kTextPaused = 119;
constexpr s32 kTextBonusLevel = 229;
constexpr s32 kTextArmageddon = 445;

// An index out of range or an empty table slot yields "", so callers can measure and print the
// result without a null check.
const char* game_text(s32 number) {
    if (number < 0 || number >= kGameTextCount || !game_texts[number]) return "";
    return game_texts[number];
}

// The font's space glyph: its width and the line height, in pixels.
s32 space_width() {
    return ztFontPtr ? ztFontPtr[1].width : 0;
}
s32 line_height() {
    return ztFontPtr ? ztFontPtr[1].height : 0;
}

// Text windows and positions in game-screen units.
void text_window_whole_screen() {
    ZtTextSetWindow(0, 0, kScreenUnitsWidth / screen_pixel_scale(), kScreenUnitsHeight / screen_pixel_scale());
}
// x and y are in units, but the font is measured in pixels. Callers must multiply text widths and
// heights by the pixel scale before they use them in a position.
void text_draw(s32 x, s32 y, const char* text) {
    ZtTextDraw(x / screen_pixel_scale(), y / screen_pixel_scale(), text);
}

// A text centred in a tiled box one and a half lines high.
void boxed_text(s32 x, s32 y, s32 width, const char* text) {
    // A line of 10 pixels at scale 2 gives a box of 10 x 2 x 3 / 2 = 30 units, or 15 pixels. The
    // text then starts (15 - 10) / 2 = 2 pixels below the box's top.
    const s32 height = line_height() * screen_pixel_scale() * 3 / 2;
    draw_tiled_box(x, y, width, height);
    ZtTextSetWindow(x / screen_pixel_scale(), y / screen_pixel_scale(), width / screen_pixel_scale(), height / screen_pixel_scale());
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, (height / screen_pixel_scale() - line_height()) / 2, text);
    ztDisplay.draw_flags = flags;
    // The text window is shared state. Left at the box, it would shift and clip the texts drawn
    // after it in the same frame.
    text_window_whole_screen();
}

bool world_view(u8 view_kind) {
    return view_kind == 1 || view_kind == 2 || view_kind == 5;
}

void draw_level_title() {
    const char* title = level_title_text(game.level_number);
    if (!title || !*title) return;
    text_window_whole_screen();
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0;
    // A title 100 pixels wide at scale 2 takes 200 units, so it starts at (640 - 200) / 2 = 220.
    text_draw((kScreenUnitsWidth - ZtTextStringWidth(title) * screen_pixel_scale()) / 2, 32, title);
    ztDisplay.draw_flags = flags;
}

void draw_parchment_view() {
    if (!parchment_picture_loaded) {
        // The flag is set whether or not the picture could be read.
        parchment_picture_load();
        parchment_picture_loaded = 1;
    }
    parchment_background_draw();
    parchment_slab_map_draw();
    gui_draw_all();
    parchment_magnifier_draw();
    draw_level_title();
    gui_draw_tooltip();
}

// The greeting runs along a closed curve: 15 trailing copies in one colour, the oldest on
// top, then the line in the font's own colours.
void draw_greeting() {
    static const char kGreeting[] = "Greetings from the deep, Vorlak!";
    ++greeting_counter;
    const u16 flags = ztDisplay.draw_flags;
    const u8 colour = ztDisplay.draw_colour;
    // Sines are scaled to 65536 and a full turn is 2048, so each coordinate swings 128 units
    // around (120, 200). x repeats every 128 game turns and y every 64, which makes the curve a
    // figure of eight lying on its side.
    auto at = [](u32 turn, s32& x, s32& y) {
        x = 120 + angle_cosine(16 * turn) / 512;
        y = 200 + angle_sine(32 * turn) / 512;
    };
    for (u32 i = 0; i <= 28; i += 2) {
        // In the first 28 turns this wraps below zero. That does no harm, because 2^32 is a
        // multiple of the curve's period and the trail stays continuous.
        const u32 turn = game.GameTurn - i;
        ztDisplay.draw_flags = ZT_DRAW_TEXT_ONE_COLOUR;
        // The colour comes from the copy's own turn, so a given point of the trail keeps its
        // colour as the text moves on.
        ztDisplay.draw_colour = u8(turn);
        s32 x, y;
        at(turn, x, y);
        text_draw(x, y, kGreeting);
    }
    ztDisplay.draw_flags = flags & ~ZT_DRAW_TEXT_ONE_COLOUR;
    ztDisplay.draw_colour = colour;
    s32 x, y;
    at(game.GameTurn, x, y);
    text_draw(x, y, kGreeting);
    ztDisplay.draw_flags = flags;
    // At 0 the test in frame_compose fails, and the greeting stays off until the key sequence is
    // completed again.
    if (greeting_counter > 1000) greeting_counter = 0;
}

void draw_typed_message(Player* player) {
    char line[80];
    // Up to 77 characters fit between the prompt and the cursor mark. A longer text is cut at the
    // buffer's end and loses the cursor first.
    std::snprintf(line, sizeof line, ">%s_", player_chat_text(player));
    text_draw(148, 8, line);
}

void draw_power_cost() {
    char line[16];
    std::snprintf(line, sizeof line, "%d", int(power_cost_shown));
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0;
    const s32 x = ztDisplay.pointer_x * screen_pixel_scale() - ZtTextStringWidth(line) * screen_pixel_scale() / 2;
    const s32 y = get_mouse_y() - ZtTextStringHeight(line) * screen_pixel_scale() / 2 - 2;
    text_draw(x, y, line);
    // The price lasts for one drawn frame; whoever wants it to stay must set it again before the
    // next.
    power_cost_shown = 0;
    ztDisplay.draw_flags = flags;
}

void draw_pause_box(const Player* player) {
    const char* text = game_text(kTextPaused);
    const s32 width = (ZtTextStringWidth(text) + 2 * space_width()) * screen_pixel_scale();
    // Over a world view the box is centred in the part right of view_x. With view_x 140 and a
    // width of 200 it starts at 140 + (640 - 140 - 200) / 2 = 290, against 220 on the full screen.
    const s32 x = world_view(player->view_kind) ? player->view_x + (640 - player->view_x - width) / 2
                                                : (640 - width) / 2;
    boxed_text(x, 16, width, text);
}

void draw_armageddon_countdown() {
    // The number shown is half the turns, rounded toward zero, and the sign counts toward the
    // three places: 101 turns left print as 050, and -9 as -04.
    char line[64];
    std::snprintf(line, sizeof line, " %s %03d", game_text(kTextArmageddon),
                  int(armageddon_countdown(game.GameTurn) / 2));
    const s32 width = ZtTextStringWidth(line) * screen_pixel_scale() + 6 * space_width();
    boxed_text(640 - width - 16, 16, width, line);
}

// The side panel with its mini-map and marks, the GUI, the compass and the messages over a
// world view; the held things at the pointer when asked.
void draw_view_overlays(bool held_things) {
    const Player* local = player_get(my_player_number);
    const bool panel = game.operation_flags & GOF_SIDE_PANEL;
    if (panel) {
        side_panel_background_draw();
        // The clamp keeps a damaged zoom field from giving a size of 0 or a huge one. The division
        // then halves the zoom at pixel scale 1 and keeps it at scale 2.
        const s32 zoom = std::clamp<s32>(player_field_u16(local, PLAYER_OFFSET_MAP_ZOOM), 128, 2048);
        const s32 size = zoom / (3 - screen_pixel_scale());
        draw_panel_minimap(local->saved_view[0], local->saved_view[1], size);
        minimap_overlay_draw(size);
    }
    gui_draw_all();
    if (panel) minimap_compass_draw(local->saved_view[0], local->saved_view[1]);
    chat_messages_draw();
    if (held_things) hand_display_draw();
}

} // namespace

// With start 1000, end 5000 and lead 500, turn 1200 gives -300, turns 1500 to 4499 give 0, and
// turn 4500 gives 500, which falls to 0 at turn 5000. The unsigned differences become negative
// through the cast to s32.
s32 armageddon_countdown(u32 game_turn) {
    const u32 start = game.armageddon_start_turn, end = game.armageddon_end_turn;
    const u32 lead = game.armageddon_countdown;
    if (game_turn < start + lead) return s32(game_turn - (start + lead));
    if (game_turn < end - lead) return 0;
    return s32(end - game_turn);
}

void view_draw_with_lens(Thing* /*thing*/) {
    Player* local = player_get(my_player_number);
    const Camera* camera = &local->cameras[CAMERA_SLOT_CREATURE];
    if (!eyelens_distorts()) {
        view3d_draw(camera);
        return;
    }
    u8* source = eyelens_source_buffer();
    if (!source) {
        report_error("draw", __LINE__, "Unhandled screen mode");
        return;
    }
    // The view is drawn into the lens source, then mapped onto the work screen.
    const s32 width = eyelens_width(), height = std::min(eyelens_height(), ztDisplay.work_height);
    // Pixels the view leaves unpainted must be 0 here, or the lens would show remains of an
    // earlier frame.
    std::memset(source, 0, size_t(width) * size_t(height));
    // The renderer draws to whatever ztDisplay describes, so the real screen, its size and its
    // graphics window are kept here while the lens buffer takes their place. A return added before
    // they are put back would leave all later drawing in the lens buffer.
    u8* const screen = ztDisplay.work_screen;
    const s32 work_width = ztDisplay.work_width, work_height = ztDisplay.work_height;
    const s32 window[4] = {ztDisplay.window_x, ztDisplay.window_y, ztDisplay.window_width, ztDisplay.window_height};
    ztDisplay.work_screen = source;
    ztDisplay.work_width = width;
    ztDisplay.work_height = height;
    ZtScreenSetGraphicsWindow(0, 0, width, height);
    view_window_set(0, 0, kScreenUnitsWidth, kScreenUnitsHeight);
    view3d_draw(camera);
    ztDisplay.work_screen = screen;
    ztDisplay.work_width = work_width;
    ztDisplay.work_height = work_height;
    ZtScreenSetGraphicsWindow(window[0], window[1], window[2], window[3]);
    // The view window is set again because its clamping must follow the real screen, not the lens
    // buffer. It ends at the largest size, whatever it was before the call.
    view_window_set(0, 0, kScreenUnitsWidth, kScreenUnitsHeight);
    eyelens_apply(screen, work_width, source);
}

void draw_possession_view() {
    Player* local = player_get(my_player_number);
    // The reveal must enclose the 3D drawing and be ended on every path. The early returns in
    // view_draw_with_lens come back here, so the end call still runs.
    power_sight_reveal_begin(my_player_number);
    view_draw_with_lens(local->controlled_thing ? thing_get(local->controlled_thing) : nullptr);
    power_sight_reveal_end(my_player_number);
    // The swipe side of the next attack, from the unsynchronised generator.
    local_random(2);
    draw_view_overlays(false);
    gui_draw_tooltip();
}

void draw_dungeon_view() {
    Player* local = player_get(my_player_number);
    Camera* camera = &local->cameras[CAMERA_SLOT_DUNGEON];
    // Shake and recoil displace the camera for this drawing only. The position belongs to the
    // synchronised turn, so it is put back at the end; a leftover offset would make the machines'
    // game states differ.
    const MapPosition kept = camera->position;
    const Dungeon* dungeon = dungeon_get(local->player_number);
    if (dungeon->camera_shake_turns != 0) {
        camera->position.x = u16(camera->position.x + s32(local_random(80)) - 40);
        camera->position.y = u16(camera->position.y + s32(local_random(80)) - 40);
    }
    // The recoil moves the camera along its heading, backward when negative. At yaw 0 the sine is
    // 0 and the cosine 65536, so a push of 100 leaves x alone and lowers y by 100.
    const s32 push = dungeon->camera_recoil;
    if (push != 0) {
        const s32 yaw = camera->yaw;
        const s32 x = camera->position.x + s32((s64(push) * angle_sine(u32(yaw))) >> 16);
        const s32 y = camera->position.y + (-s32((s64(push) * angle_cosine(u32(yaw))) >> 8) >> 8);
        // Clamping before the narrowing stops a push at the map's edge from wrapping to the
        // opposite side.
        camera->position.x = u16(std::clamp(x, 0, 65535));
        camera->position.y = u16(std::clamp(y, 0, 65535));
    }
    power_sight_reveal_begin(my_player_number);
    const bool reduced = game.display_options & DOPT_REDUCED_VIEW;
    // The full size is copied first because view_window_set changes the window these fields
    // describe. It is restored before the overlays, so only the 3D view is reduced.
    const u16 width = local->view_width, height = local->view_height;
    if (reduced) view_window_set(local->view_x, local->view_y, width / 2, height / 2);
    view3d_draw(camera);
    if (reduced) view_window_set(local->view_x, local->view_y, width, height);
    power_sight_reveal_end(my_player_number);
    draw_view_overlays(true);
    gui_draw_tooltip();
    camera->position = kept;
}

void draw_alternative_view() {
    Player* local = player_get(my_player_number);
    power_sight_reveal_begin(my_player_number);
    const bool reduced = game.display_options & DOPT_REDUCED_VIEW;
    const u16 height = local->view_height;
    // Only the height is halved here, unlike the dungeon view, which halves both sides.
    if (reduced) view_window_set(local->view_x, local->view_y, local->view_width, height / 2);
    quad_view_render(&local->cameras[CAMERA_SLOT_QUARTER_TURN]);
    if (reduced) view_window_set(local->view_x, local->view_y, local->view_width, height);
    power_sight_reveal_end(my_player_number);
    draw_view_overlays(true);
    gui_draw_tooltip();
}

void frame_compose() {
    Player* local = player_get(my_player_number);
    // This comes before the early return, so the flag does not carry over from the last frame even
    // when nothing is drawn.
    local->frame_flags = u8(local->frame_flags & ~PLFF_HAND_POINTER);
    if (game.game_mode == 1 || !ztDisplay.work_screen) return;
    // No pointer while the panel mini-map is dragged.
    if (minimap_drag_active())
        ZtMouseChangeSpriteAndHotspot(nullptr, 0, 0);
    else
        pointer_sprite_update();
    switch (local->view_kind) {
        case 1:
            draw_possession_view();
            parchment_picture_loaded = 0;
            break;
        case 2:
            draw_dungeon_view();
            parchment_picture_loaded = 0;
            break;
        case 3: draw_parchment_view(); break;
        case 5:
            draw_alternative_view();
            parchment_picture_loaded = 0;
            break;
        case 6:
            parchment_picture_loaded = 0;
            // The fade returns its next step, which is stored for the following frame, so it
            // advances with drawn frames and not with game turns.
            local->map_fade_step = map_fade_in_draw(local->map_fade_step);
            break;
        case 7:
            parchment_picture_loaded = 0;
            local->map_fade_step = map_fade_out_draw(local->map_fade_step);
            break;
        default: break;
    }
    text_window_whole_screen();
    // Values 1 to 6 only count keys of an unfinished sequence and must not show anything.
    if (greeting_counter > 6) draw_greeting();
    text_window_whole_screen();
    ztDisplay.draw_flags &= ~ZT_DRAW_TEXT_ONE_COLOUR;
    if (local->player_flags & PLF_TYPING) draw_typed_message(local);
    if (power_cost_shown != 0) draw_power_cost();
    if (is_bonus_level(game.level_number)) bonus_timer_draw();
    if ((game.operation_flags & GOF_PAUSED) && !(game.operation_flags & GOF_SECOND_PAUSE))
        draw_pause_box(local);
    if (game.armageddon_start_turn != 0) draw_armageddon_countdown();
}

const char* level_title_text(s32 level) {
    // For these levels the level number is itself the text number. A missing text gives "" and not
    // nullptr, so callers must test for both.
    if (level >= 1 && level <= 20) return game_text(level);
    if (is_bonus_level(level)) return game_text(kTextBonusLevel);
    // The network levels' names, as the front end last read the level-name file.
    if (level >= 50 && level <= 79) return network_level_name(level);
    return nullptr;
}
