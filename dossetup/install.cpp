/*
 * Leads the user through installing as a state machine whose whole state lies in the Install block
 * of the window's data. Each frame win_install_process deals with Escape, lets step() act on an
 * answer, and calls enter() to put up the next controls if the state has changed. The controls
 * report back by writing through pointers into the block, so it must stay in place as long as they
 * do. Sound drivers are reached through the shared csi object, which start() replaces whenever a
 * language is chosen. Once the machine comes to its finish state, the configuration files are
 * written if the game was installed, and the program is asked to quit.
 */
#include "dossetup/install.h"

#include "dossetup/config.h"
#include "dossetup/copy.h"
#include "dossetup/frame.h"
#include "dossetup/language.h"
#include "dossetup/pages.h"
#include "dossetup/paths.h"
#include "dossetup/picture.h"
#include "dossetup/reserve.h"
#include "dossetup/sound_installer.h"
#include "dossetup/widgets.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/mouse.h"
#include "library/general/draw.h"
#include "library/general/palette.h"
#include "library/general/sprite.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "platform/sound_install.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Each step moves a colour by 64 / 10 = 6.
constexpr s32 kInstallFadeSteps = 10;
constexpr s32 kDigital = 0;
constexpr s32 kMidi = 1;
// Room for the largest list; the name arrays have one element more for the closing null.
constexpr s32 kNameEntries = kMaxDrivers + 2; // "No Sound", the drivers, "!"

// The manual configuration's lists: list position -> value.
constexpr s32 kPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x280};
constexpr s32 kIrqs[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 15};
constexpr s32 kLowDmas[] = {0, 1, 3};
constexpr s32 kHighDmas[] = {5, 6, 7};
// Each text stands at the index of its value above, and "!" closes the list without being counted
// in IoList::count. A change to one array needs the same change in the other: kIrqs[4] is 7 and
// kIrqTexts[4] is "7".
const char* const kPortTexts[] = {"210H", "220H", "230H", "240H", "250H", "260H", "280H", "!"};
const char* const kIrqTexts[] = {"2", "3", "4", "5", "7", "9", "10", "11", "12", "15", "!"};
const char* const kLowDmaTexts[] = {"0", "1", "3", "!"};
const char* const kHighDmaTexts[] = {"5", "6", "7", "!"};

struct IoList {
    const char* title;
    const s32* values;
    s32 count;
    const char* const* texts;
    // Pixels across; manual_lists adds these up to centre the lists.
    s32 width;
    // Handed to add_win_item as the kind of item.
    s32 kind;
};
// In the order they stand side by side; the index is the setting (0 IRQ, 1 port, 2 low
// DMA, 3 high DMA).
const IoList kIoLists[4] = {
    {"IRQ", kIrqs, 10, kIrqTexts, 112, 2},
    {"PORT", kPorts, 7, kPortTexts, 74, 3},
    {"LDMA", kLowDmas, 3, kLowDmaTexts, 74, 3},
    {"HDMA", kHighDmas, 3, kHighDmaTexts, 74, 3},
};

// Allocated as raw window data with no constructor run, so the members must stay plain. Fields
// such as test_sample and language_page are read before anything here sets them, so the block must
// arrive zeroed.
struct Install {
    MyBitmap* backdrop;
    MyBitmap* logo;
    u32 fade_done;
    // state is what step() works on, previous_state is the one enter() last ran for, and
    // return_state is where a message or decision leads once answered.
    s32 state, previous_state, return_state;
    // answer_flag is what a control raises; answer_ready is its copy from the end of the last
    // frame, the one that is acted upon.
    u32 answer_ready, answer_flag;
    s32 answer;
    s32 io_position[2][4]; // [kind][IRQ, port, low DMA, high DMA]; -1 = list not shown
    char source_folder[kPathSize];
    char install_path[kPathSize];
    s32 language;
    s32 install_type; // 1 full, 2 standard, 3 minimum
    s32 driver_choice;
    s32 driver_kind; // kDigital or kMidi
    // Not the order of io_position, which has the IRQ first; configure() and apply_manual() swap
    // the two.
    s32 io[4];       // port, IRQ, low DMA, high DMA of the driver being configured by hand
    const char* message;
    s32 path_result; // 1 accepted, 0 declined
    s32 copy_status; // 0 none, 1 success, 2 failure
    u32 copy_stop;
    u32 digital_installed, midi_installed;
    char animation_name[kPathSize];
    // The full colours that a fade aims at, while working_palette holds the step reached so far.
    u8 backdrop_palette[768]; // 6-bit
    u8 working_palette[768];
    s32 fade_counter, fade_steps;
    u32 animation_stop;
    u32 game_installed;
    u32 awe32_present;
    // Position 0 is the "none" entry, so a driver's number is the position less one.
    s32 list_position; // the driver list's choice
    u32 language_page; // the language page is up
    platform::SampleHandle* test_sample;
};

const char* dig_string_array[kNameEntries + 1];
const char* mid_string_array[kNameEntries + 1];

// Three drivers give the none text, three names, "!" and null. Stopping at kMaxDrivers keeps the
// null inside the array. The pointers are stored, not the texts, so the lists must be filled again
// when csi is replaced.
void fill_names(const char** names, const char* none, s32 count,
                const char* (CSoundInstaller::*name)(s32) const) {
    s32 n = 0;
    names[n++] = none;
    for (s32 i = 0; i < count && i < kMaxDrivers; ++i) names[n++] = (csi->*name)(i);
    names[n++] = "!";
    names[n] = nullptr;
}

void install_set_pointer(s32 sprite) {
    if (pointer) ZtMouseChangeSprite(&pointer[sprite]);
}

void page(Window* w, Install* in, const RadioData& data, const Area& at = kMenuPageArea) {
    // Cleared before the control gets its address, so an answer to the last page cannot answer
    // this one.
    in->answer_flag = 0;
    add_win_radio_control(w, at.x1, at.y1, at.x2, at.y2, 0, 0, &in->answer_flag, &in->answer, &data, nullptr,
                          kMenuLayout, nullptr, 0);
}

// in->message must be set before this is called. The right edge is a parameter because the
// decision box is one pixel wider than the message box.
void box(Window* w, Install* in, const RadioData& data, s32 x2) {
    in->answer_flag = 0;
    add_win_radio_control(w, kMessageBoxArea.x1, kMessageBoxArea.y1, x2, kMessageBoxArea.y2, 0, 0,
                          &in->answer_flag, &in->answer, &data, in->message, kMessageBoxLayout, nullptr, 1);
}

// An answer this frame: the flag seen at the end of the last frame, cleared once read.
bool answered(Install* in) {
    if (!in->answer_ready) return false;
    in->answer_ready = 0;
    in->answer_flag = 0;
    return true;
}

// Replaces the current state; the box itself appears when enter() sees the change.
void show_message(Install* in, s32 message, s32 return_state) {
    in->message = message_text(message);
    in->return_state = return_state;
    in->state = IS_MESSAGE;
}

// One step per call towards backdrop_palette. From black, a colour of 20 goes 6, 12, 18 and then
// stops at 20. If the working palette is already full, the steps change nothing on screen, so
// coming back to the menu from another page does not flicker.
void fade_in(Install* in) {
    if (in->fade_counter >= in->fade_steps) {
        in->fade_done = 1;
        return;
    }
    for (int i = 0; i < 768; ++i)
        in->working_palette[i] = static_cast<u8>(
            std::min(in->working_palette[i] + 64 / in->fade_steps, int{in->backdrop_palette[i]}));
    ++in->fade_counter;
    ZtPaletteSet(in->working_palette);
    if (in->fade_counter >= in->fade_steps) in->fade_done = 1;
}

// One step of the fade to black; true once it is done.
bool fade_out(Install* in) {
    // Counts fade_counter down, so it needs the counter at fade_steps to go the whole way: ten
    // calls darken and the eleventh returns true. That last call refills working_palette in memory
    // without setting it, so the screen stays dark.
    if (in->fade_counter > 0) {
        for (int i = 0; i < 768; ++i)
            in->working_palette[i] =
                static_cast<u8>(std::max(in->working_palette[i] - 64 / in->fade_steps, 0));
        ZtPaletteSet(in->working_palette);
        --in->fade_counter;
        return false;
    }
    std::memcpy(in->working_palette, in->backdrop_palette, 768);
    return true;
}

void uninstall_driver(Install* in) {
    // The sample was allocated on the driver, so it goes before the driver does. The null keeps
    // win_install_remove from releasing it a second time.
    if (in->test_sample) platform::sample_release(in->test_sample);
    in->test_sample = nullptr;
    if (in->driver_kind == kDigital)
        csi->UninstallDIGDriver();
    else
        csi->UninstallMDIDriver();
}

// Any step may fail, and then there is just no sound; the question about the test still comes up.
// The driver and the sample stay until uninstall_driver is called on the answer.
void play_test_sample(Install* in) {
    if (!csi->InstallSelectedDIGDriver()) return;
    platform::DigitalDriver* driver = platform::driver_digital(csi->GetInstalledDIGDriver());
    in->test_sample = driver ? platform::sample_allocate(driver) : nullptr;
    if (!in->test_sample || !wavfile) return;
    platform::sample_init(in->test_sample);
    platform::sample_set_file(in->test_sample, wavfile, -1);
    platform::sample_start(in->test_sample);
}

// Once the language is known: its table and keyboard, a fresh sound installer and the
// driver names.
void start(Install* in) {
    // Switched before the message_text calls below, which supply the first entry of both driver
    // lists.
    language_table = table_of_language(in->language);
    SetKeyboardLanguage(static_cast<u32>(in->language));
    FreeSoundDriverMemory();
    delete csi;
    csi = new (std::nothrow) CSoundInstaller;
    // A failure is reported but does not stop the installer; it goes on with the counts that csi
    // gives.
    if (csi && !csi->Init(mss_drvr(in->language), "sound\\"))
        setup_report("the sound drivers cannot be listed");
    const s32 digital = csi ? csi->GetNoDIGDrivers() : 0, midi = csi ? csi->GetNoMDIDrivers() : 0;
    if (csi) {
        fill_names(dig_string_array, message_text(12), digital, &CSoundInstaller::GetDIGDriverName);
        fill_names(mid_string_array, message_text(13), midi, &CSoundInstaller::GetMDIDriverName);
    }
    in->fade_counter = 0;
    in->state = IS_MAIN_MENU;
}

// Asks before leaving in two cases: sound set up without the game, or the game installed without
// digital sound. Both or neither leads straight to the finish, but music alone with the game still
// asks. In the decision box, answer 1 goes back to the main menu and any other answer goes on to
// the finish.
void quit_checks(Install* in) {
    const bool sound = in->digital_installed || in->midi_installed;
    if (sound && !in->game_installed) {
        in->message = message_text(48);
    } else if (!in->digital_installed && in->game_installed) {
        in->message = message_text(50);
    } else {
        in->state = IS_FINISH;
        return;
    }
    in->return_state = IS_FINISH;
    in->copy_status = 2;
    in->state = IS_DECISION;
}

// Answer 1 configures automatically, 2 opens the lists for setting by hand and 3 returns to the
// menu.
void configure(Install* in) {
    if (in->answer == 1) {
        if (in->driver_kind == kDigital) {
            if (csi->AutoConfigDIGDriver(in->driver_choice)) {
                // Only digital sound goes on to the test page from here; music returns to the
                // audio page.
                in->digital_installed = 1;
                in->state = IS_TEST;
            } else {
                in->digital_installed = 0;
                show_message(in, 37, IS_DIGITAL_LIST);
            }
        } else {
            // The AWE32's music driver is the first of the MIDI list, which may be empty.
            if (csi->GetNoMDIDrivers() > 0 && csi->AutoConfigMDIDriver(0)) {
                in->midi_installed = 1;
                in->state = IS_AUDIO;
            } else {
                in->midi_installed = 0;
                show_message(in, 38, IS_MIDI_LIST);
            }
        }
    } else if (in->answer == 2) {
        s32* io = in->io;
        const s32 found = in->driver_kind == kDigital
                              ? csi->GetDIGIOSettings(in->driver_choice, &io[0], &io[1], &io[2], &io[3])
                              : csi->GetMDIIOSettings(in->driver_choice, &io[0], &io[1], &io[2], &io[3]);
        // No list contains -1, so all four lists stay hidden when the driver gives no settings.
        if (!found) io[0] = io[1] = io[2] = io[3] = -1;
        (in->driver_kind == kDigital ? in->digital_installed : in->midi_installed) = 1;
        // io is port, IRQ, low, high; the lists stand IRQ, port, low, high.
        const s32 value_of_list[4] = {io[1], io[0], io[2], io[3]};
        for (s32 l = 0; l < 4; ++l) {
            const IoList& list = kIoLists[l];
            // Turns each value into its place in the list: port 0x220 becomes position 1. A value
            // the list lacks, such as IRQ 6, becomes -1, which hides that list and later goes back
            // to the driver as -1.
            const s32* at = std::find(list.values, list.values + list.count, value_of_list[l]);
            in->io_position[in->driver_kind][l] =
                at == list.values + list.count ? -1 : static_cast<s32>(at - list.values);
        }
        in->state = IS_MANUAL;
    } else if (in->answer == 3) {
        in->state = IS_MAIN_MENU;
    }
}

// The hand-made choices go to the driver: the list positions through their values.
void apply_manual(Install* in) {
    const s32* pos = in->io_position[in->driver_kind];
    s32 value[4];
    // The way back from positions to values. Positions 4, 1, 1, -1 give IRQ 7, port 0x220, low DMA
    // 1 and no high DMA.
    for (s32 l = 0; l < 4; ++l) value[l] = pos[l] >= 0 ? kIoLists[l].values[pos[l]] : -1;
    // value[1] comes before value[0] because the driver takes the port first, while the lists
    // start with the IRQ.
    const s32 ok = in->driver_kind == kDigital
                       ? csi->ConfigDIGDriver(in->driver_choice, value[1], value[0], value[2], value[3])
                       : csi->ConfigMDIDriver(in->driver_choice, value[1], value[0], value[2], value[3]);
    if (ok) {
        in->state = IS_TEST;
        return;
    }
    (in->driver_kind == kDigital ? in->digital_installed : in->midi_installed) = 0;
    show_message(in, in->driver_kind == kDigital ? 37 : 38,
                 in->driver_kind == kDigital ? IS_DIGITAL_LIST : IS_MIDI_LIST);
}

// Called from enter(), so it runs once. Closing the window and quitting are requested first, so
// every early return below still ends the program.
void install_finish(Window* w, Install* in) {
    w->kill_request = 1;
    quit_program();
    if (!in->game_installed) return;
    // A failure here is reported, and the sound settings are still written.
    if (!write_out_config_files(in->language, in->install_type, in->install_path, in->source_folder)) {
        in->copy_status = 2;
        in->message = message_text(34);
        setup_report("%s", in->message);
    }
    char sound[kPathSize];
    if (!path_in_folder(sound, sizeof sound, in->install_path, {"sound\\"})) {
        setup_report("the install path %s is too long", in->install_path);
        return;
    }
    if (in->digital_installed && csi && !csi->WriteDIGINI(sound)) {
        in->message = message_text(35);
        setup_report("%s", in->message);
    }
    if (in->midi_installed && csi && !csi->WriteMDIINI(sound)) {
        in->message = message_text(36);
        setup_report("%s", in->message);
    }
    // Changed last, after the files above have been written from the installer's own folder.
    ZtDirectoryChange(in->install_path);
}

// Centres the visible lists on x 320 with gaps of 20. All four take 334 + 60 = 394 pixels and
// start at 123; without the high DMA list it is 260 + 40 = 300 and they start at 170. The controls
// get the address of each position, so a choice lands directly in io_position.
void manual_lists(Window* w, Install* in) {
    s32* pos = in->io_position[in->driver_kind];
    s32 shown = 0, width = 0;
    for (s32 l = 0; l < 4; ++l)
        if (pos[l] >= 0) {
            ++shown;
            width += kIoLists[l].width;
        }
    s32 x = 320 - (width + 20 * (shown - 1)) / 2;
    for (s32 l = 0; l < 4; ++l) {
        if (pos[l] < 0) continue;
        add_win_item(w, x, 125, x + kIoLists[l].width, 300, kIoLists[l].kind, nullptr, &pos[l],
                     kIoLists[l].texts, kIoLists[l].title, -1);
        x += kIoLists[l].width + 20;
    }
}

// The start state: without a language (one not fixed by the build, or given up by the
// main menu) the language page asks for it first, fading in over black.
void choose_language(Window* w, Install* in) {
    if (in->language != 0) {
        start(in);
        return;
    }
    // This runs each frame while the page is up, so the flag keeps the control from being added
    // again.
    if (!in->language_page) {
        in->language_page = 1;
        in->fade_counter = 0;
        page(w, in, language_data, kLanguagePageArea);
        install_set_pointer(1);
    }
    fade_in(in);
    if (!answered(in)) return;
    in->language_page = 0;
    // An answer outside the known languages becomes language 1.
    in->language = in->answer >= 1 && in->answer <= kLanguages ? in->answer : 1;
    start(in);
}

// The step of the current state, each frame.
void step(Window* w, Install* in) {
    // Acts on the state only; it puts up no page apart from the language choice. A case that finds
    // no answer leaves the state alone, so the same page stays for the next frame.
    switch (in->state) {
        case IS_START: choose_language(w, in); break;
        case IS_MAIN_MENU:
            fade_in(in);
            if (!answered(in)) break;
            switch (in->answer) {
                case 1:
                    in->animation_stop = 0;
                    // Without a language, choose_language asks again, and start() then builds the
                    // sound lists anew.
                    in->language = 0;
                    in->state = IS_START;
                    break;
                case 2: in->state = IS_AUDIO; break;
                case 3:
                    // The menu offers a full install and goes directly to the path; the page of
                    // install types is reached by declining that path.
                    in->install_type = 1;
                    in->state = IS_INSTALL_PATH;
                    break;
                case 4: quit_checks(in); break;
                default: break;
            }
            break;
        case IS_AUDIO:
            if (!answered(in)) break;
            if (in->answer == 1) {
                in->driver_kind = kDigital;
                in->state = IS_DIGITAL_LIST;
            } else if (in->answer == 2) {
                // Music skips the driver list and goes straight to its configuration.
                in->driver_kind = kMidi;
                in->state = IS_CONFIGURE;
            } else if (in->answer == 3) {
                in->state = IS_MAIN_MENU;
            }
            break;
        case IS_DIGITAL_LIST:
        case IS_MIDI_LIST:
            if (!answered(in)) break;
            // The "none" entry clears the installed mark of that kind of sound; position 3 would
            // choose driver 2.
            if (in->list_position <= 0) {
                (in->state == IS_DIGITAL_LIST ? in->digital_installed : in->midi_installed) = 0;
                in->state = IS_MAIN_MENU;
            } else {
                in->driver_choice = in->list_position - 1;
                in->state = IS_CONFIGURE;
            }
            break;
        case IS_INSTALL_TYPE:
            if (!answered(in)) break;
            if (in->answer >= 1 && in->answer <= 3) {
                in->install_type = in->answer;
                in->state = IS_INSTALL_PATH;
            } else if (in->answer == 4) {
                in->state = IS_MAIN_MENU;
            }
            break;
        case IS_INSTALL_PATH:
            if (in->answer_ready && in->path_result == 0) {
                answered(in);
                in->state = IS_INSTALL_TYPE;
            } else if (in->answer_ready && fade_out(in)) {
                answered(in);
                in->state = IS_COPYING;
            }
            break;
        case IS_COPYING:
            in->fade_counter = in->fade_steps;
            if (!answered(in)) break;
            if (in->copy_status == 1 || in->copy_status == 2) {
                in->return_state = IS_MAIN_MENU;
                in->animation_stop = 1;
                // The working palette is set to black so that the main menu fades in once the
                // message is answered. The message itself is shown in full colour by IS_MESSAGE.
                std::memset(in->working_palette, 0, sizeof in->working_palette);
                in->fade_counter = 0;
                in->state = IS_MESSAGE;
            } else {
                // A copy that ended with neither success nor failure has no message to show.
                in->state = IS_MAIN_MENU;
            }
            break;
        case IS_CONFIGURE:
            if (answered(in)) configure(in);
            break;
        case IS_TEST:
            if (!answered(in)) break;
            // Music has no test, so any answer here returns to the menu.
            if (in->driver_kind == kMidi) {
                in->state = IS_MAIN_MENU;
            } else if (in->answer == 1) {
                in->state = IS_TESTING;
                play_test_sample(in);
            } else if (in->answer == 2) {
                uninstall_driver(in);
                in->state = IS_MAIN_MENU;
            }
            break;
        case IS_TESTING:
            if (!answered(in)) break;
            uninstall_driver(in);
            // Answer 1 goes back to pick another driver; any other goes on to the audio page.
            in->state =
                in->answer == 1 ? (in->driver_kind == kDigital ? IS_DIGITAL_LIST : IS_MIDI_LIST) : IS_AUDIO;
            break;
        case IS_MANUAL:
            if (answered(in)) apply_manual(in);
            break;
        case IS_FINISH: break;
        case IS_MESSAGE:
            // Set each frame, so the box is readable whatever the fade has left on the screen.
            ZtPaletteSet(in->backdrop_palette);
            if (answered(in)) in->state = in->return_state;
            break;
        case IS_DECISION:
            if (!answered(in)) break;
            in->state = in->answer == 1 ? IS_MAIN_MENU : in->return_state;
            break;
        default: break;
    }
}

// What a state shows when the machine comes to it.
void enter(Window* w, Install* in) {
    // The start and the main menu bring their own fade; the other pages count as fully faded in.
    if (in->state != IS_START && in->state != IS_MAIN_MENU) in->fade_done = 1;
    switch (in->state) {
        case IS_START: in->fade_done = 0; break;
        case IS_MAIN_MENU:
            in->fade_counter = 0;
            page(w, in, in->game_installed ? no_install_menu_data : menu_data);
            install_set_pointer(1);
            break;
        case IS_AUDIO: page(w, in, in->awe32_present ? sound_data : sound_data_without_AWE); break;
        case IS_DIGITAL_LIST:
            in->answer_flag = 0;
            // Places the choice on the driver picked before, one further down because of the
            // "none" entry.
            in->list_position = in->digital_installed ? in->driver_choice + 1 : 0;
            add_win_item(w, 42, 30, 598, 261, 1, &in->answer_flag, &in->list_position, dig_string_array,
                         message_text(39), 0);
            break;
        case IS_MIDI_LIST:
            in->answer_flag = 0;
            in->answer = 0;
            in->list_position = 0;
            add_win_item(w, 42, 30, 598, 261, 1, &in->answer_flag, &in->list_position, mid_string_array,
                         message_text(40), 1);
            break;
        case IS_INSTALL_TYPE: page(w, in, install_data); break;
        case IS_INSTALL_PATH:
            in->answer_flag = 0;
            // Unless the control sets this to 1, the path counts as declined.
            in->path_result = 0;
            add_win_text(w, 42, 100, 597, 275, 0, in->install_path, &in->answer_flag, message_text(6),
                         &in->path_result);
            break;
        case IS_COPYING:
            in->animation_stop = 0;
            // Reset before the copy control gets the addresses; it reports its message, status and
            // installed marks through them, and step() reads them once it has answered.
            in->copy_status = 0;
            in->answer_flag = 0;
            add_win_copy(w, 99, 190, 540, 365, 0, in->install_path, in->install_type, &in->answer_flag,
                         &in->message, &in->copy_status, in->source_folder, &in->digital_installed,
                         &in->midi_installed, &in->animation_stop, &in->game_installed, &in->copy_stop,
                         in->language);
            break;
        case IS_CONFIGURE: page(w, in, config_data); break;
        case IS_TEST: page(w, in, test_data); break;
        case IS_TESTING: page(w, in, testing_data); break;
        case IS_MANUAL:
            manual_lists(w, in);
            page(w, in, manual_config_data, Area{135, 236, 505, 464});
            break;
        case IS_FINISH: install_finish(w, in); break;
        case IS_MESSAGE: box(w, in, error_data, kMessageBoxArea.x2); break;
        case IS_DECISION: box(w, in, decision_data, kMessageBoxArea.x2 + 1); break;
        default: break;
    }
}

} // namespace

// Language 3 gives "ailge.lst"; a number outside 1 to 8 falls back to the first list.
const char* mss_drvr(s32 language) {
    static const char* const kLists[8] = {"ailen.lst", "ailfr.lst", "ailge.lst", "ailit.lst",
                                          "ailsp.lst", "ailsw.lst", "ailpo.lst", "aildu.lst"};
    return language >= 1 && language <= 8 ? kLists[language - 1] : kLists[0];
}

// Returns 0 if the block or either picture cannot be had. A fixed kSetupLanguage skips the
// language page, while 0 makes the start state ask.
s32 win_install_setup(Window* w) {
    w->movable = 0;
    auto* in = static_cast<Install*>(window_alloc_data(w, sizeof(Install)));
    if (!in) return 0;
    in->fade_steps = kInstallFadeSteps;
    in->language = kSetupLanguage;
    in->previous_state = 0;
    in->state = IS_START;
    for (auto& kind : in->io_position) std::fill(std::begin(kind), std::end(kind), -1);
    // The installer runs in its own folder directly below the source folder.
    const std::string current = platform::directory_current();
    if (!path_parent_folder(current.c_str(), in->source_folder, sizeof in->source_folder))
        setup_report("the installer's folder %s has no source folder above it that fits", current.c_str());
    // Tries four bases, each with the ports 0x400 and 0x800 above it: 0x620 goes with 0xA20 and
    // 0xE20. The first that answers with 0 ends the search; the result decides which audio page is
    // offered.
    for (u16 base : {0x620, 0x640, 0x660, 0x680})
        if (platform::awe32_detect(base, static_cast<u16>(base + 0x400), static_cast<u16>(base + 0x800)) ==
            0) {
            in->awe32_present = 1;
            break;
        }
    if (!load_piccy_bmp("art\\back.bmp", &in->backdrop, 0) ||
        !load_piccy_bmp("art\\instlogo.bmp", &in->logo, 0))
        return 0;
    // From 8 bits to the 6 that the palette calls take, so 200 becomes 50. The ghost table and the
    // fades below work from this copy, while myscreen keeps the 8-bit one.
    for (int i = 0; i < 768; ++i) in->backdrop_palette[i] = static_cast<u8>(in->backdrop->palette[i] >> 2);
    ZtGhostTableGenerate(in->backdrop_palette, 60, "data\\ghost.dat");
    std::memcpy(myscreen.palette, in->backdrop->palette, 768);
    change_screen_palette(&myscreen);
    // The main menu fades in from black.
    ZtPaletteSet(in->working_palette);
    return 1;
}

void win_install_process(Window* w) {
    auto* in = static_cast<Install*>(w->data);
    // Taken before the step, so control_process, which runs earlier in the frame, sees this value
    // in the next frame.
    current_stage = in->state;
    if (esc_pressed) {
        if (in->state == IS_COPYING) {
            // step() runs the main menu in this same frame, before its page is up. With the
            // counter full, fade_in leaves the palette alone until enter() starts the fade
            // properly.
            in->fade_counter = in->fade_steps;
            in->copy_stop = 1;
            // Otherwise an answer from the copy window would be read as a choice in the main menu.
            in->answer_ready = 0;
            in->animation_stop = 1;
            in->previous_state = IS_COPYING;
            in->state = IS_MAIN_MENU;
        } else if (in->state == IS_INSTALL_PATH) {
            in->path_result = 0;
            in->state = IS_MAIN_MENU;
        }
    }
    step(w, in);
    // Copied after the step, so an answer is acted upon one frame after this point sees it.
    // enter() comes later because it clears the flag for the new controls.
    in->answer_ready = in->answer_flag;
    if (in->state != in->previous_state) {
        redraw_screen = 1;
        enter(w, in);
        in->previous_state = in->state;
    }
}

void win_install_draw(Window* w) {
    auto* in = static_cast<Install*>(w->data);
    // The backdrop is drawn on request, and each frame in the start state.
    if (redraw_screen || in->state == IS_START) {
        const Area at{w->area.x1, w->area.y1, w->area.x1 + in->backdrop->width,
                      w->area.y1 + in->backdrop->height};
        draw_bitmap_in_area(in->backdrop, w->clip, at, &myscreen);
    }
    if (in->state != IS_COPYING) return;
    // Read once, so the parts of the bar agree with each other. A length of 10 fills x 143 to 151:
    // a line along row 429 and a box 9 wide beneath it. The first line, at x 142, is the left edge
    // and shows even at length 0.
    const s32 length = bar_length;
    ZtDrawLine(142, 429, 142, 440, near_colour[6]);
    if (length > 0) {
        ZtDrawLine(143, 429, 141 + length, 429, near_colour[6]);
        if (length > 1) ZtDrawBox(143, 430, length - 1, 11, near_colour[5]);
    }
    // Drawn after the bar, so the sprites lie over it.
    if (game_sprite) {
        ZtSpriteDraw(144, 430, &game_sprite[3]);
        ZtSpriteDraw(318, 430, &game_sprite[4]);
        ZtSpriteDraw(487, 430, &game_sprite[5]);
    }
}

// The sample goes before csi, which holds its driver. Each picture is tested because setup can
// stop before both are loaded, and the block is freed last since the lines above read from it.
void win_install_remove(Window* w) {
    auto* in = static_cast<Install*>(w->data);
    if (in->test_sample) platform::sample_release(in->test_sample);
    delete csi;
    // start() deletes csi before making a new one, so it must not keep the old address.
    csi = nullptr;
    if (in->backdrop) remove_piccy(in->backdrop);
    if (in->logo) remove_piccy(in->logo);
    window_free_data(w);
}
