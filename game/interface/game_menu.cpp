// The game menu and its dialogs: quit-level question, load and save, options, sound options
// and the computer-assistance choice. The routines run from the GUI core (gui.cpp) as the
// menu tables (gui_menus.cpp) name them.
#include "game/interface/game_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "game/interface/sound.h"
#include "library/sound/sound.h"

// What the dialogs' buttons show and edit.
char save_slot_labels[GUI_SLOT_LABELS][GUI_SLOT_LABEL_SIZE] = {};
u8 options_menu_values[5] = {};
s32 sound_menu_volumes[2] = {};
u8 computer_assist_flags[4] = {1, 0, 0, 0};

namespace {

constexpr const char* kGameMenuModule = "newgui";

// Packet actions the dialogs send.
constexpr u8 kGameMenuActionQuitLevel = 1;
constexpr u8 kGameMenuActionPauseToggle = 22;
constexpr u8 kGameMenuActionFourthOption = 24;
constexpr u8 kGameMenuActionPalette = 27;
constexpr u8 kGameMenuActionViewKind = 37;
constexpr u8 kGameMenuActionSetPause = 82;
constexpr u8 kGameMenuActionAssistType = 109;

constexpr u8 kGameMenuPaletteChoices = 5; // option 5: palettes 0..4
constexpr s32 kGameMenuVolumeMaximum = 127;

// Set while an open load or save dialog holds the game paused, with the pause state the game
// had when the dialog opened (a closing without a slot goes back to it).
u8 game_menu_pause_held = 0;
u8 game_menu_paused_before = 0, game_menu_second_pause_before = 0;

void game_menu_send(u8 action, u16 param1 = 0, u16 param2 = 0) {
    packet_set_action(local_packet(), action, param1, param2);
}

void game_menu_set_enabled(GuiButton* button, bool enabled) {
    button->flags = u8(enabled ? (button->flags | GBF_ENABLED) : (button->flags & ~GBF_ENABLED));
}

// A slot button's slot (its param's low byte); SAVE_SLOTS_COUNT for one out of range.
u32 game_menu_slot_of(const GuiButton* button) {
    const u32 slot = u32(button->param) & 0xFF;
    return slot < SAVE_SLOTS_COUNT ? slot : SAVE_SLOTS_COUNT;
}

const char* game_menu_empty_slot_text() {
    const char* text = GAME_MENU_TEXT_EMPTY_SLOT < kGameTextCount ? game_texts[GAME_MENU_TEXT_EMPTY_SLOT] : nullptr;
    return text ? text : "";
}

// Opening a load or save dialog: the game pauses and the slot labels show the catalogue.
void game_menu_open_slots() {
    if (!game_menu_pause_held) {
        game_menu_paused_before = (game.operation_flags & GOF_PAUSED) != 0;
        game_menu_second_pause_before = (game.operation_flags & GOF_SECOND_PAUSE) != 0;
    }
    game_menu_send(kGameMenuActionSetPause, 1, 1);
    game_menu_pause_held = 1;
    u8* catalogue = save_catalogue();
    save_catalogue_load(catalogue);
    for (u32 slot = 0; slot < SAVE_SLOTS_COUNT && slot < GUI_SLOT_LABELS; ++slot) {
        const SaveSlot* entry = save_catalogue_slot(catalogue, slot);
        char* label = save_slot_labels[slot];
        if (entry->used)
            std::snprintf(label, GUI_SLOT_LABEL_SIZE, "%.*s", int(SAVE_SLOT_NAME_SIZE - 1), entry->name);
        else
            std::snprintf(label, GUI_SLOT_LABEL_SIZE, "%s", game_menu_empty_slot_text());
    }
}

// A slot was chosen: the dialog's pause ends.
void game_menu_resume() {
    game_menu_pause_held = 0;
    game_menu_send(kGameMenuActionPauseToggle);
}

// A slider's value as the settings keep it.
u8 game_menu_volume_of(const GuiButton* button) {
    const s32* value = gui_button_data_s32(button);
    return u8(std::clamp<s32>(value ? *value : 0, 0, kGameMenuVolumeMaximum));
}

} // namespace

void game_menu_dialog_closed(s32 menu_number) {
    if ((menu_number != 11 && menu_number != 12) || !game_menu_pause_held) return;
    game_menu_pause_held = 0;
    game_menu_send(kGameMenuActionSetPause, game_menu_paused_before, game_menu_second_pause_before);
}

u8 game_menu_holds_pause() {
    return game_menu_pause_held;
}

void game_menu_reset() {
    game_menu_pause_held = 0;
}

// ---- Menu 8 and the quit-level question -----------------------------------------------------

void save_load_button_maintain(GuiButton* button) {
    game_menu_set_enabled(button, !(game.game_flags & GNF_NETWORK));
}

void quit_level_click(GuiButton* /*button*/) {
    game_menu_send(kGameMenuActionQuitLevel);
}

// ---- Load and save ----------------------------------------------------------------------------

void load_menu_create(GuiMenu* /*menu*/) {
    game_menu_open_slots();
}

void save_menu_create(GuiMenu* /*menu*/) {
    game_menu_open_slots();
}

void load_slot_maintain(GuiButton* button) {
    const u32 slot = game_menu_slot_of(button);
    game_menu_set_enabled(button, slot < SAVE_SLOTS_COUNT && save_catalogue_slot(save_catalogue(), slot)->used);
}

void load_slot_click(GuiButton* button) {
    const u32 slot = game_menu_slot_of(button);
    // The load replaces the record and rebuilds the GUI: nothing of the button is read after it.
    game_menu_pause_held = 0;
    if (slot >= SAVE_SLOTS_COUNT || !savegame_load(s32(slot)))
        report_error(kGameMenuModule, __LINE__, "Error in load!");
    game_menu_resume();
}

void save_slot_click(GuiButton* button) {
    const u32 slot = game_menu_slot_of(button);
    char* label = reinterpret_cast<char*>(button->data);
    if (label && slot < SAVE_SLOTS_COUNT) {
        label[GUI_SLOT_LABEL_SIZE - 1] = '\0';
        if (strcasecmp(label, game_menu_empty_slot_text()) != 0) {
            save_catalogue_set(slot, label);
            if (!savegame_save(s32(slot))) report_error(kGameMenuModule, __LINE__, "Error in save!");
        }
    }
    game_menu_resume();
}

// ---- Options ----------------------------------------------------------------------------------

void options_menu_create(GuiMenu* /*menu*/) {
    options_menu_values[0] = game_settings.thing_lights;
    options_menu_values[1] = game_settings.sight_radius_index;
    options_menu_values[2] = game_settings.view_option_packet;
    options_menu_values[3] = game_settings.palette_level;
    options_menu_values[4] = game_settings.options_menu_option;
}

void option1_click(GuiButton* /*button*/) {
    game_settings.thing_lights = options_menu_values[0];
}

void option2_click(GuiButton* /*button*/) {
    game_settings.sight_radius_index = options_menu_values[1];
}

void option3_click(GuiButton* /*button*/) {
    game_menu_send(kGameMenuActionViewKind, game_settings.player_mode_option == 1 ? 5 : 2);
    settings_save();
}

void option4_click(GuiButton* /*button*/) {
    game_menu_send(kGameMenuActionFourthOption, options_menu_values[2]);
}

void option5_click(GuiButton* /*button*/) {
    const u8 palette = u8((options_menu_values[3] + 1) % kGameMenuPaletteChoices);
    options_menu_values[3] = palette;
    // The settings remember the choice for the next start (the packet action saves them).
    game_settings.palette_level = palette;
    game_menu_send(kGameMenuActionPalette, palette);
}

void options_view_maintain(GuiButton* button) {
    game_menu_set_enabled(button, player_get(my_player_number)->view_kind != 5);
}

// ---- Sound options ----------------------------------------------------------------------------

void sound_menu_create(GuiMenu* menu) {
    sound_menu_volumes[0] = game_settings.sound_volume;
    sound_menu_volumes[1] = game_settings.music_volume;
    gui_init_sliders(menu->slot);
}

void sound_volume_click(GuiButton* button) {
    const u8 volume = game_menu_volume_of(button);
    if (button->id == GAME_MENU_FRONTEND_SOUND_SLIDER_ID && volume != game_settings.sound_volume)
        play_non3d_sample_once(GAME_MENU_SAMPLE_SLIDER_CLICK);
    game_settings.sound_volume = volume;
    settings_save();
    if (!sound_disabled) {
        sound_set_master_volume(volume);
        music_set_master_volume(volume);
    }
}

void music_volume_click(GuiButton* button) {
    const u8 volume = game_menu_volume_of(button);
    game_settings.music_volume = volume;
    settings_save();
    if (!sound_disabled) redbook_set_volume(volume);
}

// ---- Computer assistance ------------------------------------------------------------------------

void autopilot_choice_click(GuiButton* /*button*/) {
    u16 choice = 0;
    for (u16 i = 0; i < 4 && choice == 0; ++i)
        if (computer_assist_flags[i]) choice = u16(i + 1);
    if (choice == 0) {
        report_error(kGameMenuModule, __LINE__, "ILLEGAL AUTOPILOT TYPE");
        choice = 1;
    }
    game_menu_send(kGameMenuActionAssistType, choice);
}
