// The GUI's static menus, by menu number, with the button templates of each in-game menu. The
// front-end screens' template lists belong to the front end (frontend_menus.h,
// frontend_story.h); the records here name them.
#include "game/interface/gui.h"

#include "game/core/settings.h"
#include "game/core/structs.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_lobby.h"
#include "game/interface/frontend_menus.h"
#include "game/interface/frontend_story.h"
#include "game/interface/frontnet.h"
#include "game/interface/gui_draw.h"
#include "game/interface/gui_routines.h"
#include "game/interface/newgui.h"

// Static data that describes the GUI's menus, with no routine bodies. An in-game menu has an array
// of button templates closed by an end record, and a constant record that ties that array to a
// place, a size and optional draw and create routines; one table then finds a record by menu
// number. Control leaves the data through the click, hover, draw and maintain routines the
// templates name, or through a pointer to another menu's record. Values that change, such as slot
// labels, volumes and tab flags, live in shared variables that templates reach by address, so two
// menus can work on the same storage.
static_assert(sizeof(TextScrollWindow) <= sizeof(Game::gui_message_state),
              "the message bar's text window lies in the record's message state");

// The records, declared first: templates name the menus they open.
extern const GuiMenu gui_menu_side_panel;
// Menu 2. Its 16 grid cells stand 32 units apart across and 38 down, starting at 2, 238: 14 room
// kinds, one empty cell and the sell button. Room kind 10 sits in column 3 of row 2, so x is 2 + 3
// * 32 = 98 and y is 238 + 2 * 38 = 314. The kind travels in the template's data value and follows
// no numeric order over the grid, so a cell can't be worked out from a kind. The empty cell runs
// `room_button_maintain` too, with data 0, which matters when that routine changes.
extern const GuiMenu gui_menu_rooms_tab;
// Menu 3. The grid has the pitch of the rooms tab, but all 16 cells hold a power and there is no
// sell button. Powers 9 and 19 go through `power_confirm_click` and have no right-click routine,
// while the other 14 share `power_button_click` and `power_button_right_click`. The power number
// is the data value, and the draw and maintain routines are the same for the whole grid, so giving
// a power a different click path takes a change in its template alone.
extern const GuiMenu gui_menu_powers_tab;
// Menu 4. Traps and doors share one run of item numbers, 1 to 6 for traps and 7 to 10 for doors,
// and one click routine. Right click, hover and maintain are split into trap and door versions, so
// a template must pair its item number with the right family. Sprites follow 150 + 2 * item for
// traps and 152 + 2 * item for doors: item 5 gives 160 and item 8 gives 168. The empty cells have
// no click routine, and they keep the grid filled.
extern const GuiMenu gui_menu_workshop_tab;
// Menu 5. Six list rows each hold a kind icon and three job counts, with the counts 24 units apart
// down the panel from y 220. The row number is the value just before the positions, while the job
// is told by the column of `creature_row_job_totals` that the data points to. Row 3, job 2 thus
// reads `[3][2]` and stands at x 26 + 2 * 36 = 98, y 220 + 3 * 24 = 292. In the three job buttons
// at the top, that same value carries the job instead of a row.
extern const GuiMenu gui_menu_creatures_tab;
// Menu 6. It fills the side panel's 140 x 400 area but has neither buttons nor a draw routine, and
// its `panel_tab` value is 0, unlike the real tabs. Its button pointer still leads to an array,
// because the lists carry no count and end at a `GUI_BUTTON_END` record: an empty menu is a list
// whose first record is the end. Menus 9, 15 and 27 share that same one-record array, so a button
// added there would turn up in all four.
extern const GuiMenu gui_menu_empty_panel;
// Menu 7. The four players take rows 24 units apart from y 274, with the player number as the data
// value of the rooms, alliance and creatures buttons alike. Sprites step by two per player, 324 +
// 2 * player for rooms and 323 + 2 * player for creatures, so player 2 uses 328 and 327. The two
// tendency buttons cycle between 0 and 1 in `panel_tendency_flags`; they tell `tendency_click`
// which one was pressed by the values 1 and 2, not by the array index.
extern const GuiMenu gui_menu_information_tab;
// Menu 8, the hub of the in-game dialogs: the side panel's game menu button points here, and six
// buttons point on to load, save, options, sound, assistance and quit. None of the six has a click
// routine; the target record does the work. They stand 48 units apart from x 12, so the last
// begins at 12 + 5 * 48 = 252 and ends at 298 within a width of 308. The assistance button uses
// another draw routine than its neighbours, so its sprite number and that routine belong together.
extern const GuiMenu gui_menu_game;
// Menu 9. A centred modal box of 318 x 120 that draws the dialog background around the shared
// empty button list. With no buttons there is no close or answer button either, so whatever opens
// it also has to take it down by other means. The background comes from `draw_dialog_menu`, as for
// the game menu, and the size is this record's own, so it can be changed without touching any
// template.
extern const GuiMenu gui_menu_empty_dialog;
// Menu 10. "Yes" runs `quit_level_click`; "no" has neither a click routine nor a target menu, so
// refusing starts no action of its own from the template. The two answers stand 66 units apart in
// a box 264 wide, wider than the other two questions, whose box is 200 and whose title is 155
// instead of 210. Its answers also carry texts of their own, 311 for "no" and 310 for "yes", where
// the other questions use 201 for both.
extern const GuiMenu gui_menu_quit;
// Menu 11. Eight slot buttons stand 32 units apart from y 58, so slot 7 lies at 58 + 7 * 32 = 282
// and ends at 314 inside the height of 350. The slot number passed to `load_slot_click` and the
// row of `save_slot_labels` in the data must name the same slot, or the player would pick one
// label and load another. The labels are shared with the save menu, and `load_menu_create` is the
// record's hook for work to be done when the menu is made.
extern const GuiMenu gui_menu_load;
// Menu 12. It has the size, the slot positions and the label storage of the load menu, but its
// slots are edit buttons: the player types into `save_slot_labels` itself, not into a copy. The
// value 15 beside the label address has to be checked against the size of a label row before it is
// raised. Slots are drawn by `gui_draw_title_box`, and unlike the load slots they have no maintain
// routine, so nothing in the templates turns a single slot on or off.
extern const GuiMenu gui_menu_save;
// Menu 13. The option numbers and the storage don't run in step, because option 3 works on the
// settings byte directly: options 1 and 2 use `options_menu_values[0]` and `[1]`, while options 4
// and 5 use `[2]` and `[3]`. The limits 4, 3, 1 and 1 belong to the four cycle buttons, and option
// 5 is a plain button with limit 0. Inserting an option means keeping index, limit and click
// routine matched; `options_menu_create` is the hook that runs for the menu as a whole.
extern const GuiMenu gui_menu_options;
// Menu 14. Two sliders share the limit 127 and keep their values in `sound_menu_volumes`, entry 0
// for sound and entry 1 for music, each with its own click routine. The entries must stay matched
// to the routines, or moving one slider would change the other volume. The music row is the sound
// row moved down by 52 units, icon from y 28 to 80 and slider from 58 to 110. The icons have no
// click routine and only mark the rows.
extern const GuiMenu gui_menu_sound;
// Menu 15. A centred modal box of 280 x 180 with the dialog background and the shared empty button
// list. The record names no text and no create routine, so the words of the dialog have to come
// from elsewhere. As with the other empty dialog there is no button to close it. Putting a button
// in means giving this menu an array of its own first, since the empty list is used by other menus
// too.
extern const GuiMenu gui_menu_text_dialog;
// Menu 16. The text box and both scroll buttons name `game.gui_message_state`, and they must keep
// naming the same bytes: the buttons leave a command in the window and the text box acts on it
// when drawn. A scroll step is 8 units against a box 78 units high. The bar starts at x 160, right
// of the 140-unit side panel, and its 480 units reach the screen's right edge at 640. It isn't
// modal, and `message_bar_create` is its creation hook.
extern const GuiMenu gui_menu_message_bar;
// Menu 17. Its layout is that of the armageddon question, number for number: a box of 200 x 116,
// "no" at x 38 and "yes" at x 116. The two differ in the title text, 634 here, and in the routine
// behind "yes", here `hold_audience_confirm_click`. "No" names no routine. A change to the look of
// one question therefore has to be repeated in the other, as they have separate template arrays.
extern const GuiMenu gui_menu_hold_audience;
// Menu 18, with `frontend_main_menu_buttons` as its list. Front-end records cover 640 x 480 from
// the corner, unlike the in-game menus, which are laid out for 640 x 400, so their coordinates
// can't be swapped. The background comes from `frontend_draw_background`, and the record has no
// create routine. It isn't marked modal, since the screen fills the display by its own size
// instead of lying over another menu.
extern const GuiMenu gui_menu_frontend_18;
// Menu 19, with `frontend_load_menu_buttons`. It is separate from the in-game load dialog, menu
// 11, in number, list, size and background, so a change to the slots of one doesn't reach the
// other. Menu 11 also has a create routine where this record has null, so any preparation this
// screen needs can't be expected from the record and must be done by the code that opens it or by
// its buttons' own routines.
extern const GuiMenu gui_menu_frontend_19;
// Menu 20, with `frontnet_services_menu_buttons`. The record differs from the neighbouring
// front-end screens in its number and its button list only; place, size and background are the
// same. That makes the list pointer the one thing that decides what the player sees here. A wrong
// pointer would still compile, because the lists share one type, so the number and the list name
// are worth checking together when records are copied.
extern const GuiMenu gui_menu_frontend_20;
// Menu 21, with `frontnet_games_menu_buttons`. The name carries only the number, and that number
// is written in three places that have to agree: the record's first value, the name's suffix and
// the place in `gui_menu_list`. Nothing in the build compares them. If the entry were put at index
// 22, a lookup by 21 would hand out another screen's buttons while this record still called itself
// 21.
extern const GuiMenu gui_menu_frontend_21;
// Menu 22, with `lobby_menu_buttons`. Its state, slot and visible values are 0 and its record
// pointer is null, as in the other records here. These are constants, so nothing may be written
// back to them while the screen is open; what changes has to be kept with the open menu, which is
// also what the draw routines are given. Code that wants to know whether the lobby is showing
// can't learn it from this object.
extern const GuiMenu gui_menu_frontend_22;
// Menu 23, with `frontnet_modem_menu_buttons`. Its buttons are defined outside the in-game
// templates, and the record holds just the array's address. Since no count goes with the address,
// the list has to finish with its own end record, as the in-game lists do. Adding or removing a
// button there needs no change here, while renaming the array does.
extern const GuiMenu gui_menu_frontend_23;
// Menu 24, with `frontnet_serial_menu_buttons`. It is a record of its own beside the modem screen,
// with the same size and background but another list, so the two can be opened by different
// numbers and changed apart. The zero in the `panel_tab` place keeps it out of the group of
// side-panel pages, which carry 1 there and share the 140 x 400 area at the left.
extern const GuiMenu gui_menu_frontend_24;
// Menu 25, with `statistics_menu_buttons`. Not to be confused with menu 32, the statistics page
// for a possessed creature, which lies in the side panel and uses its own background routine. This
// one is a full front-end screen. It has no create routine, so the figures it shows must be ready
// when it opens or be fetched by the routines its buttons name.
extern const GuiMenu gui_menu_frontend_25;
// Menu 26, with `high_scores_menu_buttons`. It closes the unbroken run of front-end numbers from
// 18 to 26; the remaining two front-end screens are 36 and 39, with in-game menus between them. A
// test such as "number at least 18" therefore doesn't tell front-end screens from the rest: menu
// 28 is an in-game dialog and menu 36 is not.
extern const GuiMenu gui_menu_frontend_26;
// Menu 27. Place, size, fade value and background routine equal those of menu 16, so it covers
// exactly the same strip from 160, 316. It has no buttons and no create routine, though, and so it
// names no text window and no way to scroll or close. If the message bar is moved or resized, this
// record has to be changed with it for the two strips to stay in line.
extern const GuiMenu gui_menu_second_message_bar;
// Menu 28. Six rows stand 28 units apart from y 62, so row 5 is at 62 + 5 * 28 = 202 and ends at
// 228, level with the foot of the down arrow at 204 + 24. Rows pass their visible row number, 0 to
// 5, and the arrows pass 1 for up and 2 for down to one scroll routine. With more than six
// creatures a row number alone doesn't name one; the scroll position counts too.
extern const GuiMenu gui_menu_resurrect;
// Menu 29. Apart from the title text, 429 instead of 428, its templates repeat those of the
// resurrect dialog, down to the row, scroll and maintain routines. Nothing in a row's template
// says which dialog it belongs to, so those shared routines have to learn it in another way before
// they act on a click. A change to rows or arrows must be made in both arrays to keep the dialogs
// alike.
extern const GuiMenu gui_menu_transfer;
// Menu 30. A modal question whose "yes" runs `armageddon_confirm_click` and whose "no" runs
// nothing. The action hangs on that single template: the record has no create routine and the
// title and the "no" button have no click routine. Both answers show text 201, so the meaning is
// carried by the sprites, 46 for "no" and 48 for "yes", and by the title. Swapping the sprites
// without the routines would reverse what the player thinks he is choosing.
extern const GuiMenu gui_menu_armageddon;
// Menu 31, first of three possession pages that form a ring: page 1 points to page 2, page 2 to
// the statistics and those back here. Since the ring has no end, no order of definitions would do
// without declaring the records ahead. Instance buttons 0 to 5 fill two columns, x 4 and 72, and
// three rows 28 units apart from y 290. Button 3 is row 1, column 1, which gives 72, 318. The
// button number is the data value, not an instance kind.
extern const GuiMenu gui_menu_possession_page1;
// Menu 32, the last page of the ring, leading back to page 1. Ten statistics fill two columns,
// with rows 30 units apart from y 226: number 7 is row 3, column 1, so it stands at 72, 226 + 3 *
// 30 = 316. The sprite is 331 plus the number. The text isn't so regular: 292 plus the number
// holds except for 2 and 3, which take 295 and 294, so a loop built on that sum would change those
// two. It uses its own background routine, not that of the instance pages.
extern const GuiMenu gui_menu_possession_stats;
// Menu 34. Three rows 30 units apart from y 12 hold friends at x 42 and enemies at x 260, with the
// crossed swords in the gap from 202 to 260. Both sides use the same click routines and pass only
// the row number, so the side is told apart by the hover and draw routines, not by any value in
// the template. The background and `message_close_click` are shared with the message bar, so
// changes to either touch both bars.
extern const GuiMenu gui_menu_battle_bar;
// Menu 35, the middle page of the ring, leading to the statistics. It shows instance buttons 4 to
// 9, so it overlaps page 1 by one row: button 5 stands at 72, 346 on page 1 and at 72, 290 here.
// The position therefore doesn't give the button number; the data value does. Mood, level and the
// tooltip strip repeat the templates of page 1 at the same places, which keeps them still when the
// player turns the page, as long as both arrays are changed together.
extern const GuiMenu gui_menu_possession_page2;
// Menu 36, with `frontend_keys_menu_buttons`. It has the common front-end size and background, but
// its number lies among the possession and assistance menus, away from the run that ends at 26.
// The side panel and its pages start at the same corner with a width of 140 and a height of 400,
// so this record's 640 x 480 is what marks it as a full screen when the numbers are read side by
// side.
extern const GuiMenu gui_menu_frontend_36;
// Menu 37, opened from the game menu. Its four radio buttons share `autopilot_choice_click` and
// all pass 0, so that value doesn't say which was chosen; the entries of `computer_assist_flags`,
// one per button, do. That differs from the panel tabs, whose radio buttons each pass a menu
// number. Choice 3 is index 2: x 12 + 2 * 48 = 108, sprite 503 + 2 * 2 = 507, text 729 + 2 = 731.
// A fifth choice would need another flag as well as a wider box than 224.
extern const GuiMenu gui_menu_assist;
// Menu 38. It keeps the grid of the powers tab but offers power 18 alone; the other 15 cells are
// empty slots without a click routine. Power 18 has the sprite, text and maintain routine it has
// in menu 3, yet clicks go to `possess_power_click` and it is drawn as a bare panel sprite of 24 x
// 24. The second position lies 6 right and 12 down from the first, not 4 and 4, to suit that
// smaller size. The info box has no maintain routine here.
extern const GuiMenu gui_menu_possession_powers;
// Menu 39, with `frontend_options_menu_buttons`, the highest number in use. It is the one
// front-end record with a create routine, `frontend_sound_menu_create`, so opening it by a path
// that skips that hook would leave out its preparation. The in-game sound dialog, menu 14, has a
// hook and templates of its own; the two records share neither list nor background, and a new
// volume control would have to be added to each.
extern const GuiMenu gui_menu_frontend_sound;

namespace {

// Menus 6, 9, 15, 27 and the front-end screens have no templates here.
const GuiButtonInit gui_buttons_none[] = {
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 1, the side panel.
const GuiButtonInit gui_buttons_side_panel[] = {
    // mini-map zoom step down
    {GUI_BUTTON_NORMAL, 38, 0, 0, minimap_zoom_halve_click, nullptr, nullptr, 0, 110, 4, 114, 4, 26, 64,
     gui_draw_panel_button, 237, 321, nullptr, 0, 0, nullptr},
    // mini-map zoom step up
    {GUI_BUTTON_NORMAL, 39, 0, 0, minimap_zoom_double_click, nullptr, nullptr, 0, 110, 70, 114, 70, 26, 64,
     gui_draw_panel_button, 239, 322, nullptr, 0, 0, nullptr},
    // full map
    {GUI_BUTTON_NORMAL, 37, 0, 0, map_button_click, nullptr, nullptr, 0, 0, 0, 0, 0, 30, 30,
     gui_draw_panel_button, 304, 323, nullptr, 0, 0, nullptr},
    // computer assistance
    {GUI_BUTTON_NORMAL, 0, 0, 0, assist_button_click, nullptr, nullptr, 0, 0, 70, 0, 70, 16, 68,
     gui_draw_assist_button, 492, 201, nullptr, 0, 0, assist_button_maintain},
    // game menu
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 68, 0, 68, 0, 68, 16,
     gui_draw_panel_button, 499, 722, &gui_menu_game, 0, 0, nullptr},
    // panel tab 0: information
    {GUI_BUTTON_RADIO, 1, 0, 0, panel_tab_click, nullptr, nullptr, 7, 0, 154, 0, 154, 28, 34,
     gui_draw_tab_button, 7, 447, nullptr, gui_data(&panel_tab_flags[PANEL_TAB_INFORMATION]), 0, panel_tab_maintain},
    // panel tab 1: rooms
    {GUI_BUTTON_RADIO, 2, 0, 0, panel_tab_click, nullptr, nullptr, 2, 28, 154, 28, 154, 28, 34,
     gui_draw_tab_button, 9, 448, nullptr, gui_data(&panel_tab_flags[PANEL_TAB_ROOMS]), 0, panel_tab_maintain},
    // panel tab 2: powers
    {GUI_BUTTON_RADIO, 3, 0, 0, panel_tab_click, nullptr, nullptr, 3, 56, 154, 56, 154, 28, 34,
     gui_draw_tab_button, 11, 449, nullptr, gui_data(&panel_tab_flags[PANEL_TAB_POWERS]), 0, panel_tab_maintain},
    // panel tab 3: workshop
    {GUI_BUTTON_RADIO, 4, 0, 0, panel_tab_click, nullptr, nullptr, 4, 84, 154, 84, 154, 28, 34,
     gui_draw_tab_button, 13, 450, nullptr, gui_data(&panel_tab_flags[PANEL_TAB_WORKSHOP]), 0, panel_tab_maintain},
    // panel tab 4: creatures
    {GUI_BUTTON_RADIO, 5, 0, 0, panel_tab_click, nullptr, nullptr, 5, 112, 154, 112, 154, 28, 34,
     gui_draw_tab_button, 15, 451, nullptr, gui_data(&panel_tab_flags[PANEL_TAB_CREATURES]), 0, panel_tab_maintain},
    // event button 0
    {GUI_BUTTON_NORMAL, 40, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 360, 138, 360, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 0, 0, event_button_maintain},
    // event button 1
    {GUI_BUTTON_NORMAL, 41, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 330, 138, 330, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 1, 0, event_button_maintain},
    // event button 2
    {GUI_BUTTON_NORMAL, 42, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 300, 138, 300, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 2, 0, event_button_maintain},
    // event button 3
    {GUI_BUTTON_NORMAL, 43, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 270, 138, 270, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 3, 0, event_button_maintain},
    // event button 4
    {GUI_BUTTON_NORMAL, 44, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 240, 138, 240, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 4, 0, event_button_maintain},
    // event button 5
    {GUI_BUTTON_NORMAL, 45, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 210, 138, 210, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 5, 0, event_button_maintain},
    // event button 6
    {GUI_BUTTON_NORMAL, 46, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 180, 138, 180, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 6, 0, event_button_maintain},
    // event button 7
    {GUI_BUTTON_NORMAL, 47, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 150, 138, 150, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 7, 0, event_button_maintain},
    // event button 8
    {GUI_BUTTON_NORMAL, 48, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 120, 138, 120, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 8, 0, event_button_maintain},
    // event button 9
    {GUI_BUTTON_NORMAL, 49, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 90, 138, 90, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 9, 0, event_button_maintain},
    // event button 10
    {GUI_BUTTON_NORMAL, 50, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 60, 138, 60, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 10, 0, event_button_maintain},
    // event button 11
    {GUI_BUTTON_NORMAL, 51, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 30, 138, 30, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 11, 0, event_button_maintain},
    // event button 12
    {GUI_BUTTON_NORMAL, 52, 0, 0, event_button_click, event_button_right_click, nullptr, 0, 138, 0, 138, 0, 24, 30,
     gui_draw_event_button, 0, 201, nullptr, 12, 0, event_button_maintain},
    // tooltip area
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 22, 122, 22, 122, 94, 40,
     nullptr, 0, 441, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 2, the rooms tab.
const GuiButtonInit gui_buttons_rooms_tab[] = {
    // room kind 2
    {GUI_BUTTON_NORMAL, 6, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 2, 238, 6, 242, 32, 36,
     gui_draw_room_button, 57, 615, nullptr, 2, 0, room_button_maintain},
    // room kind 14
    {GUI_BUTTON_NORMAL, 8, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 34, 238, 38, 242, 32, 36,
     gui_draw_room_button, 79, 625, nullptr, 14, 0, room_button_maintain},
    // room kind 13
    {GUI_BUTTON_NORMAL, 7, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 66, 238, 70, 242, 32, 36,
     gui_draw_room_button, 59, 624, nullptr, 13, 0, room_button_maintain},
    // room kind 6
    {GUI_BUTTON_NORMAL, 10, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 98, 238, 102, 242, 32, 36,
     gui_draw_room_button, 67, 618, nullptr, 6, 0, room_button_maintain},
    // room kind 3
    {GUI_BUTTON_NORMAL, 9, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 2, 276, 6, 280, 32, 36,
     gui_draw_room_button, 61, 616, nullptr, 3, 0, room_button_maintain},
    // room kind 15
    {GUI_BUTTON_NORMAL, 18, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 34, 276, 38, 280, 32, 36,
     gui_draw_room_button, 81, 626, nullptr, 15, 0, room_button_maintain},
    // room kind 16
    {GUI_BUTTON_NORMAL, 19, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 66, 276, 70, 280, 32, 36,
     gui_draw_room_button, 83, 627, nullptr, 16, 0, room_button_maintain},
    // room kind 8
    {GUI_BUTTON_NORMAL, 13, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 98, 276, 102, 280, 32, 36,
     gui_draw_room_button, 75, 621, nullptr, 8, 0, room_button_maintain},
    // room kind 4
    {GUI_BUTTON_NORMAL, 11, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 2, 314, 6, 318, 32, 36,
     gui_draw_room_button, 65, 617, nullptr, 4, 0, room_button_maintain},
    // room kind 5
    {GUI_BUTTON_NORMAL, 17, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 34, 314, 38, 318, 32, 36,
     gui_draw_room_button, 63, 619, nullptr, 5, 0, room_button_maintain},
    // room kind 12
    {GUI_BUTTON_NORMAL, 16, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 66, 314, 70, 318, 32, 36,
     gui_draw_room_button, 69, 623, nullptr, 12, 0, room_button_maintain},
    // room kind 10
    {GUI_BUTTON_NORMAL, 12, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 98, 314, 102, 318, 32, 36,
     gui_draw_room_button, 73, 628, nullptr, 10, 0, room_button_maintain},
    // room kind 11
    {GUI_BUTTON_NORMAL, 15, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 2, 352, 6, 356, 32, 36,
     gui_draw_room_button, 71, 622, nullptr, 11, 0, room_button_maintain},
    // room kind 9
    {GUI_BUTTON_NORMAL, 14, 0, 0, room_button_click, room_button_right_click, room_button_hover, 0, 34, 352, 38, 356, 32, 36,
     gui_draw_room_button, 77, 629, nullptr, 9, 0, room_button_maintain},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 352, 70, 356, 32, 36,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, room_button_maintain},
    // sell rooms
    {GUI_BUTTON_NORMAL, 20, 0, 0, sell_room_click, nullptr, nullptr, 0, 98, 352, 102, 356, 32, 36,
     gui_draw_dialog_panel_button, 107, 462, nullptr, 0, 0, nullptr},
    // info box
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 8, 210, 8, 194, 46, 44,
     gui_draw_room_info, 0, 201, nullptr, 0, 0, room_info_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 3, the powers tab.
const GuiButtonInit gui_buttons_powers_tab[] = {
    // power 18
    {GUI_BUTTON_NORMAL, 36, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 2, 238, 6, 242, 32, 36,
     gui_draw_power_button, 114, 647, nullptr, 18, 0, power_button_maintain},
    // power 2
    {GUI_BUTTON_NORMAL, 21, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 34, 238, 38, 242, 32, 36,
     gui_draw_power_button, 118, 648, nullptr, 2, 0, power_button_maintain},
    // power 5
    {GUI_BUTTON_NORMAL, 22, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 66, 238, 70, 242, 32, 36,
     gui_draw_power_button, 108, 649, nullptr, 5, 0, power_button_maintain},
    // power 11
    {GUI_BUTTON_NORMAL, 27, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 98, 238, 102, 242, 32, 36,
     gui_draw_power_button, 122, 654, nullptr, 11, 0, power_button_maintain},
    // power 3
    {GUI_BUTTON_NORMAL, 35, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 2, 276, 6, 280, 32, 36,
     gui_draw_power_button, 452, 653, nullptr, 3, 0, power_button_maintain},
    // power 6
    {GUI_BUTTON_NORMAL, 23, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 34, 276, 38, 280, 32, 36,
     gui_draw_power_button, 116, 650, nullptr, 6, 0, power_button_maintain},
    // power 13
    {GUI_BUTTON_NORMAL, 29, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 66, 276, 70, 280, 32, 36,
     gui_draw_power_button, 128, 656, nullptr, 13, 0, power_button_maintain},
    // power 9
    {GUI_BUTTON_NORMAL, 34, 0, 0, power_confirm_click, nullptr, nullptr, 0, 98, 276, 102, 280, 32, 36,
     gui_draw_power_button, 112, 651, nullptr, 9, 0, power_button_maintain},
    // power 7
    {GUI_BUTTON_NORMAL, 24, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 2, 314, 6, 318, 32, 36,
     gui_draw_power_button, 120, 652, nullptr, 7, 0, power_button_maintain},
    // power 8
    {GUI_BUTTON_NORMAL, 26, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 34, 314, 38, 318, 32, 36,
     gui_draw_power_button, 110, 661, nullptr, 8, 0, power_button_maintain},
    // power 10
    {GUI_BUTTON_NORMAL, 25, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 66, 314, 70, 318, 32, 36,
     gui_draw_power_button, 124, 657, nullptr, 10, 0, power_button_maintain},
    // power 12
    {GUI_BUTTON_NORMAL, 28, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 98, 314, 102, 318, 32, 36,
     gui_draw_power_button, 126, 655, nullptr, 12, 0, power_button_maintain},
    // power 15
    {GUI_BUTTON_NORMAL, 30, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 2, 352, 6, 356, 32, 36,
     gui_draw_power_button, 314, 658, nullptr, 15, 0, power_button_maintain},
    // power 14
    {GUI_BUTTON_NORMAL, 31, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 34, 352, 38, 356, 32, 36,
     gui_draw_power_button, 319, 659, nullptr, 14, 0, power_button_maintain},
    // power 19
    {GUI_BUTTON_NORMAL, 33, 0, 0, power_confirm_click, nullptr, nullptr, 0, 66, 352, 70, 356, 32, 36,
     gui_draw_power_button, 321, 663, nullptr, 19, 0, power_button_maintain},
    // power 16
    {GUI_BUTTON_NORMAL, 32, 0, 0, power_button_click, power_button_right_click, nullptr, 0, 98, 352, 102, 356, 32, 36,
     gui_draw_power_button, 317, 660, nullptr, 16, 0, power_button_maintain},
    // info box
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 8, 210, 8, 194, 46, 44,
     gui_draw_power_info, 0, 201, nullptr, 0, 0, power_info_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 4, the workshop tab (traps and doors).
const GuiButtonInit gui_buttons_workshop_tab[] = {
    // trap, workshop item 2
    {GUI_BUTTON_NORMAL, 54, 0, 0, workshop_button_click, trap_button_right_click, trap_button_hover, 0, 2, 238, 6, 242, 32, 36,
     gui_draw_workshop_button, 154, 585, nullptr, 2, 0, trap_button_maintain},
    // trap, workshop item 3
    {GUI_BUTTON_NORMAL, 55, 0, 0, workshop_button_click, trap_button_right_click, trap_button_hover, 0, 34, 238, 38, 242, 32, 36,
     gui_draw_workshop_button, 156, 586, nullptr, 3, 0, trap_button_maintain},
    // trap, workshop item 4
    {GUI_BUTTON_NORMAL, 56, 0, 0, workshop_button_click, trap_button_right_click, trap_button_hover, 0, 66, 238, 70, 242, 32, 36,
     gui_draw_workshop_button, 158, 587, nullptr, 4, 0, trap_button_maintain},
    // trap, workshop item 6
    {GUI_BUTTON_NORMAL, 67, 0, 0, workshop_button_click, trap_button_right_click, trap_button_hover, 0, 98, 238, 102, 242, 32, 36,
     gui_draw_workshop_button, 162, 589, nullptr, 6, 0, trap_button_maintain},
    // trap, workshop item 1
    {GUI_BUTTON_NORMAL, 53, 0, 0, workshop_button_click, trap_button_right_click, trap_button_hover, 0, 2, 276, 6, 280, 32, 36,
     gui_draw_workshop_button, 152, 584, nullptr, 1, 0, trap_button_maintain},
    // trap, workshop item 5
    {GUI_BUTTON_NORMAL, 57, 0, 0, workshop_button_click, trap_button_right_click, trap_button_hover, 0, 34, 276, 38, 280, 32, 36,
     gui_draw_workshop_button, 160, 588, nullptr, 5, 0, trap_button_maintain},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 276, 70, 280, 32, 36,
     gui_draw_workshop_button, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 98, 276, 102, 280, 32, 36,
     gui_draw_workshop_button, 24, 201, nullptr, 0, 0, nullptr},
    // door, workshop item 7
    {GUI_BUTTON_NORMAL, 58, 0, 0, workshop_button_click, door_button_right_click, door_button_hover, 0, 2, 314, 6, 318, 32, 36,
     gui_draw_workshop_button, 166, 594, nullptr, 7, 0, door_button_maintain},
    // door, workshop item 8
    {GUI_BUTTON_NORMAL, 59, 0, 0, workshop_button_click, door_button_right_click, door_button_hover, 0, 34, 314, 38, 318, 32, 36,
     gui_draw_workshop_button, 168, 595, nullptr, 8, 0, door_button_maintain},
    // door, workshop item 9
    {GUI_BUTTON_NORMAL, 60, 0, 0, workshop_button_click, door_button_right_click, door_button_hover, 0, 66, 314, 70, 318, 32, 36,
     gui_draw_workshop_button, 170, 596, nullptr, 9, 0, door_button_maintain},
    // door, workshop item 10
    {GUI_BUTTON_NORMAL, 61, 0, 0, workshop_button_click, door_button_right_click, door_button_hover, 0, 98, 314, 102, 318, 32, 36,
     gui_draw_workshop_button, 172, 597, nullptr, 10, 0, door_button_maintain},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 2, 352, 6, 356, 32, 36,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 34, 352, 38, 356, 32, 36,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 352, 70, 356, 32, 36,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // sell traps and doors
    {GUI_BUTTON_NORMAL, 62, 0, 0, sell_trap_click, nullptr, nullptr, 0, 98, 352, 102, 356, 32, 36,
     gui_draw_dialog_panel_button, 107, 463, nullptr, 0, 0, nullptr},
    // info box
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 8, 210, 8, 194, 46, 44,
     gui_draw_workshop_info, 0, 201, nullptr, 0, 0, workshop_info_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 5, the creatures tab.
const GuiButtonInit gui_buttons_creatures_tab[] = {
    // job 0
    {GUI_BUTTON_NORMAL, 72, 0, 0, creature_job_pick_click, creature_job_zoom_click, nullptr, 0, 26, 192, 26, 192, 38, 24,
     gui_draw_panel_button, 284, 302, nullptr, 0, 0, nullptr},
    // job 1
    {GUI_BUTTON_NORMAL, 73, 0, 0, creature_job_pick_click, creature_job_zoom_click, nullptr, 1, 62, 192, 62, 192, 38, 24,
     gui_draw_panel_button, 282, 303, nullptr, 0, 0, nullptr},
    // job 2
    {GUI_BUTTON_NORMAL, 74, 0, 0, creature_job_pick_click, creature_job_zoom_click, nullptr, 2, 98, 192, 98, 192, 38, 24,
     gui_draw_panel_button, 286, 304, nullptr, 0, 0, nullptr},
    // list up
    {GUI_BUTTON_REPEAT, 0, 0, 0, creature_list_scroll_up_click, creature_list_scroll_up_click, nullptr, 0, 4, 192, 4, 192, 22, 24,
     gui_draw_panel_button, 278, 201, nullptr, 0, 0, creature_list_up_maintain},
    // list down
    {GUI_BUTTON_REPEAT, 0, 0, 0, creature_list_scroll_down_click, creature_list_scroll_down_click, nullptr, 0, 4, 364, 4, 364, 22, 24,
     gui_draw_panel_button, 280, 201, nullptr, 0, 0, creature_list_down_maintain},
    // row 0: kind icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_pick_click, creature_kind_zoom_click, creature_kind_button_hover, 0, 0, 196, 0, 218, 22, 22,
     gui_draw_dialog_panel_button, 0, 733, nullptr, 0, 0, creature_kind_button_maintain},
    // row 0: job 0 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 0, 26, 220, 26, 220, 32, 20,
     gui_draw_job_count, 288, 734, nullptr, gui_data(&creature_row_job_totals[0][0]), 0, creature_job_button_maintain},
    // row 0: job 1 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 0, 62, 220, 62, 220, 32, 20,
     gui_draw_job_count, 288, 735, nullptr, gui_data(&creature_row_job_totals[0][1]), 0, creature_job_button_maintain},
    // row 0: job 2 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 0, 98, 220, 98, 220, 32, 20,
     gui_draw_job_count, 288, 736, nullptr, gui_data(&creature_row_job_totals[0][2]), 0, creature_job_button_maintain},
    // row 1: kind icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_pick_click, creature_kind_zoom_click, creature_kind_button_hover, 1, 0, 220, 0, 242, 22, 22,
     gui_draw_dialog_panel_button, 0, 733, nullptr, 0, 0, creature_kind_button_maintain},
    // row 1: job 0 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 1, 26, 244, 26, 244, 32, 20,
     gui_draw_job_count, 288, 734, nullptr, gui_data(&creature_row_job_totals[1][0]), 0, creature_job_button_maintain},
    // row 1: job 1 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 1, 62, 244, 62, 244, 32, 20,
     gui_draw_job_count, 288, 735, nullptr, gui_data(&creature_row_job_totals[1][1]), 0, creature_job_button_maintain},
    // row 1: job 2 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 1, 98, 244, 98, 244, 32, 20,
     gui_draw_job_count, 288, 736, nullptr, gui_data(&creature_row_job_totals[1][2]), 0, creature_job_button_maintain},
    // row 2: kind icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_pick_click, creature_kind_zoom_click, creature_kind_button_hover, 2, 0, 244, 0, 266, 22, 22,
     gui_draw_dialog_panel_button, 0, 733, nullptr, 0, 0, creature_kind_button_maintain},
    // row 2: job 0 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 2, 26, 268, 26, 268, 32, 20,
     gui_draw_job_count, 288, 734, nullptr, gui_data(&creature_row_job_totals[2][0]), 0, creature_job_button_maintain},
    // row 2: job 1 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 2, 62, 268, 62, 268, 32, 20,
     gui_draw_job_count, 288, 735, nullptr, gui_data(&creature_row_job_totals[2][1]), 0, creature_job_button_maintain},
    // row 2: job 2 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 2, 98, 268, 98, 268, 32, 20,
     gui_draw_job_count, 288, 736, nullptr, gui_data(&creature_row_job_totals[2][2]), 0, creature_job_button_maintain},
    // row 3: kind icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_pick_click, creature_kind_zoom_click, creature_kind_button_hover, 3, 0, 268, 0, 290, 22, 22,
     gui_draw_dialog_panel_button, 0, 733, nullptr, 0, 0, creature_kind_button_maintain},
    // row 3: job 0 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 3, 26, 292, 26, 292, 32, 20,
     gui_draw_job_count, 288, 734, nullptr, gui_data(&creature_row_job_totals[3][0]), 0, creature_job_button_maintain},
    // row 3: job 1 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 3, 62, 292, 62, 292, 32, 20,
     gui_draw_job_count, 288, 735, nullptr, gui_data(&creature_row_job_totals[3][1]), 0, creature_job_button_maintain},
    // row 3: job 2 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 3, 98, 292, 98, 292, 32, 20,
     gui_draw_job_count, 288, 736, nullptr, gui_data(&creature_row_job_totals[3][2]), 0, creature_job_button_maintain},
    // row 4: kind icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_pick_click, creature_kind_zoom_click, creature_kind_button_hover, 4, 0, 292, 0, 314, 22, 22,
     gui_draw_dialog_panel_button, 0, 733, nullptr, 0, 0, creature_kind_button_maintain},
    // row 4: job 0 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 4, 26, 316, 26, 316, 32, 20,
     gui_draw_job_count, 288, 734, nullptr, gui_data(&creature_row_job_totals[4][0]), 0, creature_job_button_maintain},
    // row 4: job 1 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 4, 62, 316, 62, 316, 32, 20,
     gui_draw_job_count, 288, 735, nullptr, gui_data(&creature_row_job_totals[4][1]), 0, creature_job_button_maintain},
    // row 4: job 2 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 4, 98, 316, 98, 316, 32, 20,
     gui_draw_job_count, 288, 736, nullptr, gui_data(&creature_row_job_totals[4][2]), 0, creature_job_button_maintain},
    // row 5: kind icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_pick_click, creature_kind_zoom_click, creature_kind_button_hover, 5, 0, 314, 0, 338, 22, 22,
     gui_draw_dialog_panel_button, 0, 733, nullptr, 0, 0, creature_kind_button_maintain},
    // row 5: job 0 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 5, 26, 340, 26, 340, 32, 20,
     gui_draw_job_count, 288, 734, nullptr, gui_data(&creature_row_job_totals[5][0]), 0, creature_job_button_maintain},
    // row 5: job 1 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 5, 62, 340, 62, 340, 32, 20,
     gui_draw_job_count, 288, 735, nullptr, gui_data(&creature_row_job_totals[5][1]), 0, creature_job_button_maintain},
    // row 5: job 2 count
    {GUI_BUTTON_NORMAL, 0, 0, 0, creature_kind_job_pick_click, creature_kind_job_zoom_click, nullptr, 5, 98, 340, 98, 340, 32, 20,
     gui_draw_job_count, 288, 736, nullptr, gui_data(&creature_row_job_totals[5][2]), 0, creature_job_button_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 7, the information tab.
const GuiButtonInit gui_buttons_information_tab[] = {
    // query
    {GUI_BUTTON_NORMAL, 0, 0, 0, query_button_click, nullptr, nullptr, 0, 44, 374, 44, 374, 52, 20,
     gui_draw_panel_button, 475, 432, nullptr, 0, 0, nullptr},
    // imprison tendency (its maintain routine keeps both tendency flags with the dungeon's bits)
    {GUI_BUTTON_CYCLE, 69, 0, 0, tendency_click, nullptr, nullptr, 1, 36, 190, 36, 190, 32, 26,
     gui_draw_cycle_panel_button, 350, 307, nullptr, gui_data(&panel_tendency_flags[0]), 1, tendency_imprison_maintain},
    // flee tendency
    {GUI_BUTTON_CYCLE, 70, 0, 0, tendency_click, nullptr, nullptr, 2, 74, 190, 74, 190, 32, 26,
     gui_draw_cycle_panel_button, 346, 306, nullptr, gui_data(&panel_tendency_flags[1]), 1, nullptr},
    // payday
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 216, 4, 222, 130, 24,
     gui_draw_payday, 341, 454, nullptr, 0, 0, nullptr},
    // research
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 2, 246, 2, 246, 60, 24,
     gui_draw_research_progress, 61, 452, nullptr, 0, 0, nullptr},
    // manufacture
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 74, 246, 74, 246, 60, 24,
     gui_draw_manufacture_progress, 75, 453, nullptr, 0, 0, nullptr},
    // player 0 creatures
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 74, 274, 74, 274, 60, 24,
     gui_draw_player_creatures, 323, 456, nullptr, 0, 0, player_info_maintain},
    // player 1 creatures
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 74, 298, 74, 298, 60, 24,
     gui_draw_player_creatures, 325, 456, nullptr, 1, 0, player_info_maintain},
    // player 2 creatures
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 74, 322, 74, 322, 60, 24,
     gui_draw_player_creatures, 327, 456, nullptr, 2, 0, player_info_maintain},
    // player 3 creatures
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 74, 346, 74, 346, 60, 24,
     gui_draw_player_creatures, 329, 456, nullptr, 3, 0, player_info_maintain},
    // player 0 rooms
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 274, 4, 274, 60, 24,
     gui_draw_player_rooms, 324, 455, nullptr, 0, 0, player_info_maintain},
    // player 1 rooms
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 298, 4, 298, 60, 24,
     gui_draw_player_rooms, 326, 455, nullptr, 1, 0, player_info_maintain},
    // player 2 rooms
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 322, 4, 322, 60, 24,
     gui_draw_player_rooms, 328, 455, nullptr, 2, 0, player_info_maintain},
    // player 3 rooms
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 346, 4, 346, 60, 24,
     gui_draw_player_rooms, 330, 455, nullptr, 3, 0, player_info_maintain},
    // alliance with player 0
    {GUI_BUTTON_NORMAL, 0, 0, 0, alliance_click, nullptr, nullptr, 0, 62, 274, 62, 274, 14, 22,
     gui_draw_alliance_button, 0, 469, nullptr, 0, 0, alliance_button_maintain},
    // alliance with player 1
    {GUI_BUTTON_NORMAL, 0, 0, 0, alliance_click, nullptr, nullptr, 0, 62, 298, 62, 298, 14, 22,
     gui_draw_alliance_button, 0, 469, nullptr, 1, 0, alliance_button_maintain},
    // alliance with player 2
    {GUI_BUTTON_NORMAL, 0, 0, 0, alliance_click, nullptr, nullptr, 0, 62, 322, 62, 322, 14, 22,
     gui_draw_alliance_button, 0, 469, nullptr, 2, 0, alliance_button_maintain},
    // alliance with player 3
    {GUI_BUTTON_NORMAL, 0, 0, 0, alliance_click, nullptr, nullptr, 0, 62, 346, 62, 346, 14, 22,
     gui_draw_alliance_button, 0, 469, nullptr, 3, 0, alliance_button_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 8, the game menu.
const GuiButtonInit gui_buttons_game_menu[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 716, nullptr, 0, 0, nullptr},
    // load
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 12, 36, 12, 36, 46, 64,
     gui_draw_dialog_button, 23, 725, &gui_menu_load, 0, 0, save_load_button_maintain},
    // save
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 60, 36, 60, 36, 46, 64,
     gui_draw_dialog_button, 22, 726, &gui_menu_save, 0, 0, save_load_button_maintain},
    // options
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 108, 36, 108, 36, 46, 64,
     gui_draw_dialog_button, 25, 723, &gui_menu_options, 0, 0, nullptr},
    // sound
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 156, 36, 156, 36, 46, 64,
     gui_draw_dialog_button, 24, 724, &gui_menu_sound, 0, 0, nullptr},
    // computer assistance
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 204, 36, 204, 36, 46, 64,
     gui_draw_dialog_panel_button, 501, 728, &gui_menu_assist, 0, 0, nullptr},
    // quit
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 252, 36, 252, 36, 46, 64,
     gui_draw_dialog_button, 26, 727, &gui_menu_quit, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 10, the quit-level question.
const GuiButtonInit gui_buttons_quit[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 210, 32,
     gui_draw_title_box, 2, 309, nullptr, 0, 0, nullptr},
    // no
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 70, 24, 72, 58, 46, 32,
     gui_area_normal_button, 46, 311, nullptr, 0, 0, nullptr},
    // yes
    {GUI_BUTTON_NORMAL, 0, 1, 0, quit_level_click, nullptr, nullptr, 0, 136, 24, 138, 58, 46, 32,
     gui_area_normal_button, 48, 310, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 17, the hold-audience question.
const GuiButtonInit gui_buttons_hold_audience[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 634, nullptr, 0, 0, nullptr},
    // no
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 38, 24, 40, 58, 46, 32,
     gui_area_normal_button, 46, 201, nullptr, 0, 0, nullptr},
    // yes
    {GUI_BUTTON_NORMAL, 0, 1, 0, hold_audience_confirm_click, nullptr, nullptr, 0, 116, 24, 118, 58, 46, 32,
     gui_area_normal_button, 48, 201, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 30, the armageddon question.
const GuiButtonInit gui_buttons_armageddon[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 646, nullptr, 0, 0, nullptr},
    // no
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 38, 24, 40, 58, 46, 32,
     gui_area_normal_button, 46, 201, nullptr, 0, 0, nullptr},
    // yes
    {GUI_BUTTON_NORMAL, 0, 1, 0, armageddon_confirm_click, nullptr, nullptr, 0, 116, 24, 118, 58, 46, 32,
     gui_area_normal_button, 48, 201, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 11, load game.
const GuiButtonInit gui_buttons_load[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 719, nullptr, 0, 0, nullptr},
    // slot 0
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 0, 999, 58, 999, 58, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[0]), 0, load_slot_maintain},
    // slot 1
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 1, 999, 90, 999, 90, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[1]), 0, load_slot_maintain},
    // slot 2
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 2, 999, 122, 999, 122, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[2]), 0, load_slot_maintain},
    // slot 3
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 3, 999, 154, 999, 154, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[3]), 0, load_slot_maintain},
    // slot 4
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 4, 999, 186, 999, 186, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[4]), 0, load_slot_maintain},
    // slot 5
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 5, 999, 218, 999, 218, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[5]), 0, load_slot_maintain},
    // slot 6
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 6, 999, 250, 999, 250, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[6]), 0, load_slot_maintain},
    // slot 7
    {GUI_BUTTON_NORMAL, 0, 1, 0, load_slot_click, nullptr, nullptr, 7, 999, 282, 999, 282, 300, 32,
     gui_draw_load_slot, 0, 201, nullptr, gui_data(save_slot_labels[7]), 0, load_slot_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 12, save game.
const GuiButtonInit gui_buttons_save[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 720, nullptr, 0, 0, nullptr},
    // slot 0
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 0, 999, 58, 999, 58, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[0]), 15, nullptr},
    // slot 1
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 1, 999, 90, 999, 90, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[1]), 15, nullptr},
    // slot 2
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 2, 999, 122, 999, 122, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[2]), 15, nullptr},
    // slot 3
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 3, 999, 154, 999, 154, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[3]), 15, nullptr},
    // slot 4
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 4, 999, 186, 999, 186, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[4]), 15, nullptr},
    // slot 5
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 5, 999, 218, 999, 218, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[5]), 15, nullptr},
    // slot 6
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 6, 999, 250, 999, 250, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[6]), 15, nullptr},
    // slot 7
    {GUI_BUTTON_EDIT, -2, 1, 0, save_slot_click, nullptr, nullptr, 7, 999, 282, 999, 282, 300, 32,
     gui_draw_title_box, 1, 201, nullptr, gui_data(save_slot_labels[7]), 15, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 13, options.
const GuiButtonInit gui_buttons_options[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 717, nullptr, 0, 0, nullptr},
    // option 1
    {GUI_BUTTON_CYCLE, 0, 0, 0, option1_click, nullptr, nullptr, 0, 8, 38, 10, 38, 46, 64,
     gui_draw_dialog_button, 27, 313, nullptr, gui_data(&options_menu_values[0]), 4, nullptr},
    // option 2
    {GUI_BUTTON_CYCLE, 0, 0, 0, option2_click, nullptr, nullptr, 0, 56, 38, 58, 38, 46, 64,
     gui_draw_dialog_button, 36, 316, nullptr, gui_data(&options_menu_values[1]), 3, nullptr},
    // option 3: the settings byte itself
    {GUI_BUTTON_CYCLE, 0, 0, 0, option3_click, nullptr, nullptr, 0, 104, 38, 106, 38, 46, 64,
     gui_draw_dialog_button, 32, 314, nullptr, gui_data(&game_settings.player_mode_option), 1, nullptr},
    // option 4
    {GUI_BUTTON_CYCLE, 0, 0, 0, option4_click, nullptr, nullptr, 0, 32, 90, 32, 90, 46, 64,
     gui_draw_dialog_button, 42, 315, nullptr, gui_data(&options_menu_values[2]), 1, options_view_maintain},
    // option 5
    {GUI_BUTTON_NORMAL, 0, 0, 0, option5_click, nullptr, nullptr, 0, 80, 90, 80, 90, 46, 64,
     gui_draw_dialog_button, 44, 317, nullptr, gui_data(&options_menu_values[3]), 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 14, sound options.
const GuiButtonInit gui_buttons_sound[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 718, nullptr, 0, 0, nullptr},
    // sound icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 8, 28, 10, 28, 46, 64,
     gui_draw_dialog_button, 41, 201, nullptr, 0, 0, nullptr},
    // music icon
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 8, 80, 10, 80, 46, 64,
     gui_draw_dialog_button, 40, 201, nullptr, 0, 0, nullptr},
    // sound volume
    {GUI_BUTTON_SLIDER, 0, 0, 0, sound_volume_click, nullptr, nullptr, 0, 66, 58, 66, 58, 190, 32,
     gui_draw_volume_slider, 0, 340, nullptr, gui_data(&sound_menu_volumes[0]), 127, nullptr},
    // music volume
    {GUI_BUTTON_SLIDER, 0, 0, 0, music_volume_click, nullptr, nullptr, 0, 66, 110, 66, 110, 190, 32,
     gui_draw_volume_slider, 0, 341, nullptr, gui_data(&sound_menu_volumes[1]), 127, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 16, the message bar.
const GuiButtonInit gui_buttons_message_bar[] = {
    // text box
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 4, 999, 4, 400, 78,
     gui_draw_scroll_text, 0, 201, nullptr, gui_data(game.gui_message_state), 0, nullptr},
    // zoom to the event
    {GUI_BUTTON_REPEAT, 63, 0, 0, message_zoom_click, nullptr, nullptr, 0, 4, 4, 4, 4, 30, 24,
     gui_draw_panel_button, 276, 466, nullptr, 0, 0, message_zoom_maintain},
    // close
    {GUI_BUTTON_NORMAL, 64, 1, 0, message_close_click, message_close_click, nullptr, 0, 4, 56, 4, 56, 30, 24,
     gui_draw_panel_button, 274, 465, nullptr, 0, 0, nullptr},
    // scroll up
    {GUI_BUTTON_REPEAT, 66, 0, 0, text_scroll_up_click, nullptr, nullptr, 0, 446, 4, 446, 4, 30, 24,
     gui_draw_panel_button, 486, 201, nullptr, gui_data(game.gui_message_state), 0, text_scroll_up_maintain},
    // scroll down
    {GUI_BUTTON_REPEAT, 65, 0, 0, text_scroll_down_click, nullptr, nullptr, 0, 446, 56, 446, 56, 30, 24,
     gui_draw_panel_button, 272, 201, nullptr, gui_data(game.gui_message_state), 0, text_scroll_down_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 28, the resurrect-creature dialog.
const GuiButtonInit gui_buttons_resurrect[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 200, 32,
     gui_draw_title_box, 2, 428, nullptr, 0, 0, nullptr},
    // row 0
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 0, 999, 62, 999, 62, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 1
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 1, 999, 90, 999, 90, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 2
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 2, 999, 118, 999, 118, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 3
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 3, 999, 146, 999, 146, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 4
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 4, 999, 174, 999, 174, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 5
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 5, 999, 202, 999, 202, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // list up
    {GUI_BUTTON_REPEAT, 0, 0, 0, special_box_scroll_click, nullptr, nullptr, 1, 305, 62, 305, 62, 22, 24,
     gui_draw_panel_button, 278, 201, nullptr, 0, 0, special_box_scroll_maintain},
    // list down
    {GUI_BUTTON_REPEAT, 0, 0, 0, special_box_scroll_click, nullptr, nullptr, 2, 305, 204, 305, 204, 22, 24,
     gui_draw_panel_button, 280, 201, nullptr, 0, 0, special_box_scroll_maintain},
    // close
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 999, 258, 999, 258, 100, 32,
     gui_draw_title_box, 1, 403, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 29, the transfer-creature dialog.
const GuiButtonInit gui_buttons_transfer[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 200, 32,
     gui_draw_title_box, 2, 429, nullptr, 0, 0, nullptr},
    // row 0
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 0, 999, 62, 999, 62, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 1
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 1, 999, 90, 999, 90, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 2
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 2, 999, 118, 999, 118, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 3
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 3, 999, 146, 999, 146, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 4
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 4, 999, 174, 999, 174, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // row 5
    {GUI_BUTTON_NORMAL, 0, 0, 0, special_box_row_click, nullptr, nullptr, 5, 999, 202, 999, 202, 250, 26,
     special_box_row_draw, 0, 201, nullptr, 0, 0, special_box_row_maintain},
    // list up
    {GUI_BUTTON_REPEAT, 0, 0, 0, special_box_scroll_click, nullptr, nullptr, 1, 305, 62, 305, 62, 22, 24,
     gui_draw_panel_button, 278, 201, nullptr, 0, 0, special_box_scroll_maintain},
    // list down
    {GUI_BUTTON_REPEAT, 0, 0, 0, special_box_scroll_click, nullptr, nullptr, 2, 305, 204, 305, 204, 22, 24,
     gui_draw_panel_button, 280, 201, nullptr, 0, 0, special_box_scroll_maintain},
    // close
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 999, 258, 999, 258, 100, 32,
     gui_draw_title_box, 1, 403, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 31, the possession panel, instances page 1.
const GuiButtonInit gui_buttons_possession_page1[] = {
    // page switch
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 44, 374, 44, 374, 52, 20,
     gui_draw_panel_button, 473, 433, &gui_menu_possession_page2, 0, 0, nullptr},
    // creature mood
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 80, 200, 80, 200, 56, 24,
     gui_draw_creature_mood, 466, 291, nullptr, 0, 0, nullptr},
    // creature level
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 80, 230, 80, 230, 56, 24,
     gui_draw_creature_level, 467, 223, nullptr, 0, 0, nullptr},
    // tooltip strip
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 262, 4, 262, 126, 14,
     nullptr, 0, 222, nullptr, 0, 0, nullptr},
    // instance button 0
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 290, 4, 290, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 0, 0, instance_button_maintain},
    // instance button 1
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 290, 72, 290, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 1, 0, instance_button_maintain},
    // instance button 2
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 318, 4, 318, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 2, 0, instance_button_maintain},
    // instance button 3
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 318, 72, 318, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 3, 0, instance_button_maintain},
    // instance button 4
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 346, 4, 346, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 4, 0, instance_button_maintain},
    // instance button 5
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 72, 346, 72, 346, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 5, 0, instance_button_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 35, the possession panel, instances page 2.
const GuiButtonInit gui_buttons_possession_page2[] = {
    // page switch
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 44, 374, 44, 374, 52, 20,
     gui_draw_panel_button, 473, 433, &gui_menu_possession_stats, 0, 0, nullptr},
    // creature mood
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 80, 200, 80, 200, 56, 24,
     gui_draw_creature_mood, 466, 291, nullptr, 0, 0, nullptr},
    // creature level
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 80, 230, 80, 230, 56, 24,
     gui_draw_creature_level, 467, 223, nullptr, 0, 0, nullptr},
    // tooltip strip
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 262, 4, 262, 126, 14,
     nullptr, 0, 222, nullptr, 0, 0, nullptr},
    // instance button 4
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 290, 4, 290, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 4, 0, instance_button_maintain},
    // instance button 5
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 290, 72, 290, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 5, 0, instance_button_maintain},
    // instance button 6
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 318, 4, 318, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 6, 0, instance_button_maintain},
    // instance button 7
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 318, 72, 318, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 7, 0, instance_button_maintain},
    // instance button 8
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 346, 4, 346, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 8, 0, instance_button_maintain},
    // instance button 9
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 72, 346, 72, 346, 60, 24,
     gui_draw_instance_button, 45, 201, nullptr, 9, 0, instance_button_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 32, the possession panel, statistics page.
const GuiButtonInit gui_buttons_possession_stats[] = {
    // page switch
    {GUI_BUTTON_NORMAL, 0, 1, 0, nullptr, nullptr, nullptr, 0, 44, 374, 44, 374, 52, 20,
     gui_draw_panel_button, 473, 433, &gui_menu_possession_page1, 0, 0, nullptr},
    // statistic 0
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 226, 4, 226, 60, 24,
     gui_draw_creature_stat, 331, 292, nullptr, 0, 0, nullptr},
    // statistic 1
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 226, 72, 226, 60, 24,
     gui_draw_creature_stat, 332, 293, nullptr, 1, 0, nullptr},
    // statistic 2
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 256, 4, 256, 60, 24,
     gui_draw_creature_stat, 333, 295, nullptr, 2, 0, nullptr},
    // statistic 3
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 256, 72, 256, 60, 24,
     gui_draw_creature_stat, 334, 294, nullptr, 3, 0, nullptr},
    // statistic 4
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 286, 4, 286, 60, 24,
     gui_draw_creature_stat, 335, 296, nullptr, 4, 0, nullptr},
    // statistic 5
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 286, 72, 286, 60, 24,
     gui_draw_creature_stat, 336, 297, nullptr, 5, 0, nullptr},
    // statistic 6
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 316, 4, 316, 60, 24,
     gui_draw_creature_stat, 337, 298, nullptr, 6, 0, nullptr},
    // statistic 7
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 316, 72, 316, 60, 24,
     gui_draw_creature_stat, 338, 299, nullptr, 7, 0, nullptr},
    // statistic 8
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 4, 346, 4, 346, 60, 24,
     gui_draw_creature_stat, 339, 300, nullptr, 8, 0, nullptr},
    // statistic 9
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 72, 346, 72, 346, 60, 24,
     gui_draw_creature_stat, 340, 301, nullptr, 9, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 34, the battle bar.
const GuiButtonInit gui_buttons_battle_bar[] = {
    // close
    {GUI_BUTTON_NORMAL, 0, 1, 0, message_close_click, nullptr, nullptr, 0, 4, 72, 4, 72, 30, 24,
     gui_draw_panel_button, 274, 465, nullptr, 0, 0, nullptr},
    // previous battle
    {GUI_BUTTON_REPEAT, 0, 0, 0, battle_previous_click, nullptr, nullptr, 0, 446, 4, 446, 4, 30, 24,
     gui_draw_panel_button, 486, 464, nullptr, 0, 0, nullptr},
    // next battle
    {GUI_BUTTON_REPEAT, 0, 0, 0, battle_next_click, nullptr, nullptr, 0, 446, 72, 446, 72, 30, 24,
     gui_draw_panel_button, 272, 464, nullptr, 0, 0, nullptr},
    // row 0: friends
    {GUI_BUTTON_NORMAL, 0, 0, 0, battle_creature_click, battle_creature_right_click, battle_friend_hover, 0, 42, 12, 42, 12, 160, 24,
     gui_draw_friend_battler, 0, 201, nullptr, 0, 0, nullptr},
    // row 0: enemies
    {GUI_BUTTON_NORMAL, 0, 0, 0, battle_creature_click, battle_creature_right_click, battle_enemy_hover, 0, 260, 12, 260, 12, 160, 24,
     gui_draw_enemy_battler, 0, 201, nullptr, 0, 0, nullptr},
    // row 1: friends
    {GUI_BUTTON_NORMAL, 0, 0, 0, battle_creature_click, battle_creature_right_click, battle_friend_hover, 1, 42, 42, 42, 42, 160, 24,
     gui_draw_friend_battler, 0, 201, nullptr, 0, 0, nullptr},
    // row 1: enemies
    {GUI_BUTTON_NORMAL, 0, 0, 0, battle_creature_click, battle_creature_right_click, battle_enemy_hover, 1, 260, 42, 260, 42, 160, 24,
     gui_draw_enemy_battler, 0, 201, nullptr, 0, 0, nullptr},
    // row 2: friends
    {GUI_BUTTON_NORMAL, 0, 0, 0, battle_creature_click, battle_creature_right_click, battle_friend_hover, 2, 42, 72, 42, 72, 160, 24,
     gui_draw_friend_battler, 0, 201, nullptr, 0, 0, nullptr},
    // row 2: enemies
    {GUI_BUTTON_NORMAL, 0, 0, 0, battle_creature_click, battle_creature_right_click, battle_enemy_hover, 2, 260, 72, 260, 72, 160, 24,
     gui_draw_enemy_battler, 0, 201, nullptr, 0, 0, nullptr},
    // crossed swords (gui_sheet)
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 214, 34, 214, 34, 32, 32,
     gui_draw_button_sprite, 175, 201, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 37, the computer-assistance choice.
const GuiButtonInit gui_buttons_assist[] = {
    // title
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 999, 10, 999, 10, 155, 32,
     gui_draw_title_box, 2, 845, nullptr, 0, 0, nullptr},
    // assistance choice 1
    {GUI_BUTTON_RADIO, 0, 0, 0, autopilot_choice_click, nullptr, nullptr, 0, 12, 36, 12, 36, 46, 64,
     gui_draw_panel_button, 503, 729, nullptr, gui_data(&computer_assist_flags[0]), 0, nullptr},
    // assistance choice 2
    {GUI_BUTTON_RADIO, 0, 0, 0, autopilot_choice_click, nullptr, nullptr, 0, 60, 36, 60, 36, 46, 64,
     gui_draw_panel_button, 505, 730, nullptr, gui_data(&computer_assist_flags[1]), 0, nullptr},
    // assistance choice 3
    {GUI_BUTTON_RADIO, 0, 0, 0, autopilot_choice_click, nullptr, nullptr, 0, 108, 36, 108, 36, 46, 64,
     gui_draw_panel_button, 507, 731, nullptr, gui_data(&computer_assist_flags[2]), 0, nullptr},
    // assistance choice 4
    {GUI_BUTTON_RADIO, 0, 0, 0, autopilot_choice_click, nullptr, nullptr, 0, 156, 36, 156, 36, 46, 64,
     gui_draw_panel_button, 509, 732, nullptr, gui_data(&computer_assist_flags[3]), 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

// Menu 38, the possession powers tab.
const GuiButtonInit gui_buttons_possession_powers[] = {
    // power 18
    {GUI_BUTTON_NORMAL, 36, 0, 0, possess_power_click, nullptr, nullptr, 0, 2, 238, 8, 250, 24, 24,
     gui_draw_panel_sprite, 114, 647, nullptr, 18, 0, power_button_maintain},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 34, 238, 40, 250, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 238, 72, 250, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 98, 238, 104, 250, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 2, 276, 8, 288, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 34, 276, 40, 288, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 276, 72, 288, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 98, 276, 104, 288, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 2, 314, 8, 326, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 34, 314, 40, 326, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 314, 72, 326, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 98, 314, 104, 326, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 2, 352, 8, 364, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 34, 352, 40, 364, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 66, 352, 72, 364, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // empty slot
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 98, 352, 104, 364, 24, 24,
     gui_draw_panel_sprite, 24, 201, nullptr, 0, 0, nullptr},
    // info box
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, 0, 8, 210, 8, 194, 46, 44,
     gui_draw_power_info, 0, 201, nullptr, 0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

} // namespace

// number, state, fade, buttons, x, y, width, height, draw, slot, record, create, visible, modal,
// panel_tab
// 1: side panel
const GuiMenu gui_menu_side_panel = {1, 0, 1, gui_buttons_side_panel, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 0};
// 2: rooms tab
const GuiMenu gui_menu_rooms_tab = {2, 0, 1, gui_buttons_rooms_tab, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 1};
// 3: powers tab
const GuiMenu gui_menu_powers_tab = {3, 0, 1, gui_buttons_powers_tab, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 1};
// 4: workshop tab (traps and doors)
const GuiMenu gui_menu_workshop_tab = {4, 0, 1, gui_buttons_workshop_tab, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 1};
// 5: creatures tab
const GuiMenu gui_menu_creatures_tab = {5, 0, 1, gui_buttons_creatures_tab, 0, 0, 140, 400, draw_creature_tab, 0, nullptr, nullptr, 0, 0, 1};
// 6: empty panel page
const GuiMenu gui_menu_empty_panel = {6, 0, 1, gui_buttons_none, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 0};
// 7: information tab
const GuiMenu gui_menu_information_tab = {7, 0, 1, gui_buttons_information_tab, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 1};
// 8: game menu
const GuiMenu gui_menu_game = {8, 0, 1, gui_buttons_game_menu, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 308, 120, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 9: empty dialog
const GuiMenu gui_menu_empty_dialog = {9, 0, 1, gui_buttons_none, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 318, 120, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 10: quit-level question
const GuiMenu gui_menu_quit = {10, 0, 1, gui_buttons_quit, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 264, 116, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 11: load game
const GuiMenu gui_menu_load = {11, 0, 4, gui_buttons_load, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 436, 350, draw_dialog_menu, 0, nullptr, load_menu_create, 0, 1, 0};
// 12: save game
const GuiMenu gui_menu_save = {12, 0, 4, gui_buttons_save, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 436, 350, draw_dialog_menu, 0, nullptr, save_menu_create, 0, 1, 0};
// 13: options
const GuiMenu gui_menu_options = {13, 0, 4, gui_buttons_options, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 160, 170, draw_dialog_menu, 0, nullptr, options_menu_create, 0, 1, 0};
// 14: sound options
const GuiMenu gui_menu_sound = {14, 0, 4, gui_buttons_sound, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 280, 170, draw_dialog_menu, 0, nullptr, sound_menu_create, 0, 1, 0};
// 15: text dialog
const GuiMenu gui_menu_text_dialog = {15, 0, 1, gui_buttons_none, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 280, 180, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 16: message bar
const GuiMenu gui_menu_message_bar = {16, 0, 4, gui_buttons_message_bar, 160, 316, 480, 86, draw_message_bar, 0, nullptr, message_bar_create, 0, 0, 0};
// 17: hold-audience question
const GuiMenu gui_menu_hold_audience = {17, 0, 4, gui_buttons_hold_audience, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 200, 116, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 18: front-end screen
const GuiMenu gui_menu_frontend_18 = {18, 0, 1, frontend_main_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 19: front-end screen
const GuiMenu gui_menu_frontend_19 = {19, 0, 1, frontend_load_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 20: front-end screen
const GuiMenu gui_menu_frontend_20 = {20, 0, 1, frontnet_services_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 21: front-end screen
const GuiMenu gui_menu_frontend_21 = {21, 0, 1, frontnet_games_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 22: front-end screen
const GuiMenu gui_menu_frontend_22 = {22, 0, 1, lobby_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 23: front-end screen
const GuiMenu gui_menu_frontend_23 = {23, 0, 1, frontnet_modem_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 24: front-end screen
const GuiMenu gui_menu_frontend_24 = {24, 0, 1, frontnet_serial_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 25: front-end screen
const GuiMenu gui_menu_frontend_25 = {25, 0, 1, statistics_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 26: front-end screen
const GuiMenu gui_menu_frontend_26 = {26, 0, 1, high_scores_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 27: second message bar
const GuiMenu gui_menu_second_message_bar = {27, 0, 4, gui_buttons_none, 160, 316, 480, 86, draw_message_bar, 0, nullptr, nullptr, 0, 0, 0};
// 28: resurrect-creature dialog
const GuiMenu gui_menu_resurrect = {28, 0, 4, gui_buttons_resurrect, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 350, 300, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 29: transfer-creature dialog
const GuiMenu gui_menu_transfer = {29, 0, 4, gui_buttons_transfer, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 350, 300, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 30: armageddon question
const GuiMenu gui_menu_armageddon = {30, 0, 4, gui_buttons_armageddon, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 200, 116, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 31: possession panel, instances page 1
const GuiMenu gui_menu_possession_page1 = {31, 0, 1, gui_buttons_possession_page1, 0, 0, 140, 400, draw_possession_panel, 0, nullptr, nullptr, 0, 0, 1};
// 32: possession panel, statistics page
const GuiMenu gui_menu_possession_stats = {32, 0, 1, gui_buttons_possession_stats, 0, 0, 140, 400, draw_creature_stats_panel, 0, nullptr, nullptr, 0, 0, 1};
// 34: battle bar
const GuiMenu gui_menu_battle_bar = {34, 0, 4, gui_buttons_battle_bar, 160, 300, 480, 102, draw_message_bar, 0, nullptr, nullptr, 0, 0, 0};
// 35: possession panel, instances page 2
const GuiMenu gui_menu_possession_page2 = {35, 0, 1, gui_buttons_possession_page2, 0, 0, 140, 400, draw_possession_panel, 0, nullptr, nullptr, 0, 0, 1};
// 36: front-end screen
const GuiMenu gui_menu_frontend_36 = {36, 0, 1, frontend_keys_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, nullptr, 0, 0, 0};
// 37: computer-assistance choice
const GuiMenu gui_menu_assist = {37, 0, 4, gui_buttons_assist, GUI_PLACE_CENTRED, GUI_PLACE_CENTRED, 224, 120, draw_dialog_menu, 0, nullptr, nullptr, 0, 1, 0};
// 38: possession powers tab
const GuiMenu gui_menu_possession_powers = {38, 0, 1, gui_buttons_possession_powers, 0, 0, 140, 400, nullptr, 0, nullptr, nullptr, 0, 0, 1};
// 39: front-end sound options
const GuiMenu gui_menu_frontend_sound = {39, 0, 1, frontend_options_menu_buttons, 0, 0, 640, 480, frontend_draw_background, 0, nullptr, frontend_sound_menu_create, 0, 0, 0};

// Finds a menu's record by its number, so the position in this array is what counts: entry 12 must
// be the record whose first value is 12. Numbers 0 and 33 have no menu and hold null, and a caller
// has to test for that before using the result. The entries run from 0 to 39. With a larger
// `GUI_MENU_LIST_COUNT` the tail would silently be null, while a smaller one wouldn't compile.
// Leaving out an unused number instead of keeping its null would shift the later menus by one.
const GuiMenu* const gui_menu_list[GUI_MENU_LIST_COUNT] = {
    nullptr, // 0
    &gui_menu_side_panel, // 1
    &gui_menu_rooms_tab, // 2
    &gui_menu_powers_tab, // 3
    &gui_menu_workshop_tab, // 4
    &gui_menu_creatures_tab, // 5
    &gui_menu_empty_panel, // 6
    &gui_menu_information_tab, // 7
    &gui_menu_game, // 8
    &gui_menu_empty_dialog, // 9
    &gui_menu_quit, // 10
    &gui_menu_load, // 11
    &gui_menu_save, // 12
    &gui_menu_options, // 13
    &gui_menu_sound, // 14
    &gui_menu_text_dialog, // 15
    &gui_menu_message_bar, // 16
    &gui_menu_hold_audience, // 17
    &gui_menu_frontend_18, // 18
    &gui_menu_frontend_19, // 19
    &gui_menu_frontend_20, // 20
    &gui_menu_frontend_21, // 21
    &gui_menu_frontend_22, // 22
    &gui_menu_frontend_23, // 23
    &gui_menu_frontend_24, // 24
    &gui_menu_frontend_25, // 25
    &gui_menu_frontend_26, // 26
    &gui_menu_second_message_bar, // 27
    &gui_menu_resurrect, // 28
    &gui_menu_transfer, // 29
    &gui_menu_armageddon, // 30
    &gui_menu_possession_page1, // 31
    &gui_menu_possession_stats, // 32
    nullptr, // 33
    &gui_menu_battle_bar, // 34
    &gui_menu_possession_page2, // 35
    &gui_menu_frontend_36, // 36
    &gui_menu_assist, // 37
    &gui_menu_possession_powers, // 38
    &gui_menu_frontend_sound, // 39
};
