/*
 * Brings the program from its command line to a running game and takes it down again. game_startup
 * is the spine: it sizes the machine, shows the legal screen, loads texts and sprites, allocates
 * the heaps and builds the colour tables, where later steps use what earlier ones set. Files and
 * buffers are described by ZkLoadFiles lists whose entries name the pointers to fill. Several
 * lists fill the same pointers, so one set must be freed before another is loaded. The two screen
 * mode switches do that swap, guided by the current mode and frontend_data_loaded.
 */
#include "game/core/setup.h"

#include "game/core/ceiling.h"
#include "game/core/game.h"
#include "game/core/heap.h"
#include "game/core/inits.h"
#include "game/core/pom.h"
#include "game/core/settings.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/light.h"
#include "game/interface/frontend.h"
#include "game/interface/gui_draw.h"
#include "game/interface/sndheap.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/poly.h"
#include "game/render/eyelens.h"
#include "game/render/overlays.h"
#include "game/render/draw.h"
#include "game/render/parchment.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/keyboard.h"
#include "library/dos/memory.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/dos/time.h"
#include "library/general/dataload.h"
#include "library/general/log.h"
#include "library/general/palette.h"
#include "library/general/sprite.h"
#include "library/general/text.h"
#include "library/movie/movie.h"
#include "library/network/network.h"
#include "platform/machine.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

char exit_message[128];
u32 exit_message_pending = 0;
int exit_status = 0;
// Besides the command line, heaps_setup sets this when sound memory or the sound banks cannot be
// had, so it has to be read again after that call.
u32 sound_disabled = 0;
// 0 until memory_class_detect has run, then 8, 16, 24 or 32. The choice of pointer sheet follows
// from it, so it must not change while a sheet is loaded.
s32 memory_class = 0;
char program_directory[150];
double moon_phase_value = 0.0;
// After text_file_index each entry points into text_file_buffer or at a static empty text, so none
// is null and none owns memory.
const char* game_texts[kGameTextCount];
u8* text_file_buffer = nullptr;
ProcessorInfo processor_info;
u8 my_player_number = 0;

u8* graphics_heap = nullptr;
// Holds the last size tried, even when that allocation failed; heaps_setup goes on shrinking from
// this value.
u32 graphics_heap_size = 0;
u8* sound_heap = nullptr;
u32 sound_heap_size = 0;

// These are game units, not pixels. Dividing by pixel_scale gives the pixels: 640 x 400 at scale 2
// is the 320 x 200 mode.
u16 screen_width = 640;
u16 screen_height = 400;
u16 pixel_scale = 2;
// Nonzero while the current mode's data comes from the front end's lists, zero for the game's.
// unload_current_mode picks the lists to free by this flag, so it may change only after the
// unload.
u32 frontend_data_loaded = 0;

// One block laid out like tables.dat: the fade table, the ghost table, then further bytes.
// fade_table and ghost_table are views into it, so the file loads in one read.
u8 colour_tables[kTablesFileSize];
u8* const fade_table = colour_tables;
u8* const ghost_table = colour_tables + kFadeTableSize;
u8 tint_tables[kTintTablesSize];
u8* texture_block_pointers[kTextureBlocks];
u8* texture_page = nullptr;
s32 random_offset_table[512];
// An alias of palette_files[0], set by game_data_load. The block belongs to game_load_files and
// must not be freed through this pointer.
u8* game_palette = nullptr;

namespace {

constexpr u32 kMegabyte = 1048576;
constexpr u32 kHeapStep = 16384;
// heaps_setup gives up when a request falls below this; a request of exactly 524288 bytes is still
// tried.
constexpr u32 kHeapFloor = 524288;

// Cuts the text to 127 characters and a terminator, and takes null as an empty text. The "%s"
// format keeps percent signs in the text from being read as format codes.
void set_exit_message(const char* text, u32 pending) {
    std::snprintf(exit_message, sizeof exit_message, "%s", text ? text : "");
    exit_message_pending = pending;
}

// Memory class one step down: 32 to 24, 24 to 16, 16 to 8, 8 stays.
s32 class_step_down(s32 c) {
    return c == 32 ? 24 : c == 24 ? 16 : 8;
}

// Trials of one heap: take the class's size, step the class down, try; stop at the first
// success. A failure once the class is down to 8 ends the trials as a shortage. The last
// size tried is left in *size.
u8* heap_trials(u32* size, bool* shortage) {
    // A local copy, so the shared class stays as detected. Class 32 tries 8, 5 and 2 MB, class 16
    // just 2 MB, and class 8 just 1 MB.
    s32 c = memory_class;
    for (;;) {
        const u32 wanted = sound_heap_size_for_class(c);
        c = class_step_down(c);
        *size = wanted;
        // A size of 0, which an unknown class yields, counts as a failed trial without asking for
        // memory.
        if (u8* block = wanted ? static_cast<u8*>(ZtMemoryAlloc(wanted)) : nullptr) return block;
        if (c == 8) {
            *shortage = true;
            return nullptr;
        }
    }
}

} // namespace

// ---- Command line ---------------------------------------------------------------------

int parse_command_line(int argc, char** argv) {
    // Keeps the program's path up to its last backslash. A name without a backslash stays whole.
    std::snprintf(program_directory, sizeof program_directory, "%s", argc > 0 && argv[0] ? argv[0] : "");
    if (char* cut = std::strrchr(program_directory, '\\')) *cut = '\0';
    ZtErrorLogSetup(nullptr, nullptr, 0);

    // The defaults come before the options, which may overwrite them: without -fps the game keeps
    // 20 turns a second.
    sound_disabled = 0;
    game.turns_per_second = 20;
    game.packet_checksum_active = 1;
    game.replay_quit_turn = 0xFFFFFFFFu;
    game.replay_local_player = 0;
    game.replay_active = 0;
    game.replay_over_network = 0;
    game.run_options &= static_cast<u8>(~GRO_CMDLINE_1);
    game.state_flags &= static_cast<u8>(~0x01);
    game.state_flags |= 0x40;

    // Options start with '-' or '/' and are compared without regard to case. The first unknown
    // word ends the parse with -1, before the level and player fields below are set.
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        bool known = word && (word[0] == '-' || word[0] == '/');
        if (known) {
            const char* option = word + 1;
            if (strcasecmp(option, "nointro") == 0) {
                game.skip_intro = 1;
            } else if (strcasecmp(option, "1player") == 0) {
                game.one_player_lobby = 1;
            } else if (strcasecmp(option, "s") == 0 || strcasecmp(option, "nosound") == 0) {
                sound_disabled = 1;
            } else if (strcasecmp(option, "fps") == 0) {
                // The value is the next word, and the extra ++i keeps the loop from judging it as
                // an option. -fps as the last word gives 0, as does a word in which atoi finds no
                // number.
                game.turns_per_second = i + 1 < argc ? static_cast<u32>(std::atoi(argv[i + 1])) : 0;
                ++i;
            } else if (strcasecmp(option, "usersfont") == 0) {
                game.run_options |= GRO_USERS_FONT;
            } else if (strcasecmp(option, "zora") == 0) {
                game.run_options |= GRO_ZORA;
            } else {
                known = false;
            }
        }
        if (!known) {
            // The number is the word's position in argv: for "game -nointro foo" it is 2.
            std::printf("ERROR : Incorrect command : %d\n", i);
            std::fflush(stdout);
            return -1;
        }
    }
    game.selected_level = 1;
    game.continue_level = 1;
    my_player_number = 0;
    return 0;
}

// ---- Machine facts --------------------------------------------------------------------

void processor_identify(ProcessorInfo* info) {
    // Fallbacks go in first. Without CPUID the vendor stays "AnonymousCPU" and the signature stays
    // 0, which processor_family takes as family 4.
    std::memset(info, 0, sizeof *info);
    std::strcpy(info->vendor, "AnonymousCPU");
    const platform::CpuId id = platform::cpu_identify();
    if (!id.present) return;
    std::memcpy(info->vendor, id.vendor, sizeof info->vendor);
    info->signature = id.signature;
    info->features = id.features;
    // Bit 4 of the CPUID features marks the time stamp counter. processor_speed_khz runs rdtsc on
    // the strength of this flag. The signature must be stored before this line, since
    // processor_family reads it.
    if (processor_family(info) >= 5 && (info->features & 0x10)) info->tsc_usable = 1;
}

// The family is bits 8 to 11 of the signature: 0x0543 gives 5. The extended family bits are not
// added, so the result is at most 15.
int processor_family(const ProcessorInfo* info) {
    if (info->signature == 0) return 4;
    return static_cast<int>((info->signature >> 8) & 0xF);
}

// Counts processor cycles over at least 101 clock ticks, or returns 0 where the counter is not
// usable. The caller is blocked for that time, a little over a second at the 100 ticks a second
// the formula assumes.
u32 processor_speed_khz(const ProcessorInfo* info) {
    if (!info->tsc_usable) return 0;
    // Waiting for the tick to change starts the count at the edge of a tick; otherwise the first
    // interval could be almost a whole tick short.
    const u32 first = platform::clock_ticks();
    while (platform::clock_ticks() == first) platform::clock_wait_millis(1);
    const u32 start_tick = platform::clock_ticks();
    const u64 start = __builtin_ia32_rdtsc();
    // The unsigned difference stays right when the tick counter wraps, and as it is at least 101
    // the division below never meets a zero divisor.
    u32 now;
    while ((now = platform::clock_ticks()) - start_tick < 101) platform::clock_wait_millis(1);
    const u64 cycles = __builtin_ia32_rdtsc() - start;
    // For example, 202000000 cycles in 101 ticks give 202000000 * 100 / (101 * 1000) = 200000 kHz.
    // The 64-bit arithmetic keeps the product from overflowing.
    return static_cast<u32>(cycles * 100 / (static_cast<u64>(now - start_tick) * 1000));
}

// Finds the class by allocating: the largest trial block that can be had decides. 24 MB means
// class 32, 16 MB class 24, 8 MB class 16, and none of them class 8. The trials run from large to
// small, so the first success ends them.
void memory_class_detect() {
    static const struct {
        u32 megabytes;
        s32 cls;
    } trials[] = {{24, 32}, {16, 24}, {8, 16}};
    memory_class = 8;
    for (const auto& t : trials) {
        if (void* block = ZtMemoryAlloc(t.megabytes * kMegabyte)) {
            // The block is just a probe and goes back at once, so that the heaps can have the
            // memory.
            ZtMemoryFree(block);
            memory_class = t.cls;
            break;
        }
    }
    ZtErrorLog("PhysicalMemory %d", memory_class);
}

// heap_trials uses these sizes for the graphics heap as well as for sound.
u32 sound_heap_size_for_class(s32 cls) {
    switch (cls) {
        case 8: return 1 * kMegabyte;
        case 16: return 2 * kMegabyte;
        case 24: return 5 * kMegabyte;
        case 32: return 8 * kMegabyte;
        default: report_error("setup", __LINE__, "Unhandled PhysicalMemory"); return 0;
    }
}

// ---- Heaps ----------------------------------------------------------------------------

int heaps_setup() {
    // Samples are stopped and the banks closed before the heap is freed, because sound_banks_load
    // was given that block to work in.
    if (!sound_disabled) {
        game_sound_stop_all_samples();
        sound_banks_close();
        if (sound_heap) {
            ZtMemoryFree(sound_heap);
            sound_heap = nullptr;
        }
    }
    if (graphics_heap) {
        report_error("setup", __LINE__, "Graphics heap already allocated");
        ZtMemoryFree(graphics_heap);
        graphics_heap = nullptr;
    }
    bool shortage = false;
    // Sound goes first, so the graphics trials run with the sound heap already taken.
    if (!sound_disabled) sound_heap = heap_trials(&sound_heap_size, &shortage);
    graphics_heap = heap_trials(&graphics_heap_size, &shortage);

    // Too little memory: shrink the larger request (both when equal) by 16 KB a step until
    // both fit. Without any sound heap the sound is given up and the graphics heap shrinks
    // alone, so success always means a graphics heap exists.
    if (shortage && !graphics_heap && !sound_disabled && !sound_heap) {
        sound_disabled = 1;
        report_error("setup", __LINE__, "Unable to initialise sound heap");
    }
    // Runs while graphics has no heap. If sound holds 8 MB and graphics ended at 2 MB, sound alone
    // shrinks for 384 steps of 16 KB; after that the two are equal and shrink together.
    while (!graphics_heap) {
        if (sound_disabled) {
            graphics_heap_size -= kHeapStep;
        } else if (sound_heap_size == graphics_heap_size) {
            sound_heap_size -= kHeapStep;
            graphics_heap_size -= kHeapStep;
        } else if (sound_heap_size > graphics_heap_size) {
            sound_heap_size -= kHeapStep;
        } else {
            graphics_heap_size -= kHeapStep;
        }
        // The graphics heap is null inside this loop, so after freeing the sound heap a return of
        // 0 leaves neither heap held.
        if (!sound_disabled && sound_heap_size < kHeapFloor) {
            report_error("setup", __LINE__, "Unable to allocate heaps (small_mem)");
            ZtMemoryFree(sound_heap);
            sound_heap = nullptr;
            return 0;
        }
        if (graphics_heap_size < kHeapFloor) {
            ZtMemoryFree(sound_heap);
            sound_heap = nullptr;
            report_error("setup", __LINE__, "Unable to allocate heaps (small_mem)");
            return 0;
        }
        // The old sound heap goes back before the new requests, so that its memory can serve them.
        ZtMemoryFree(sound_heap);
        sound_heap = nullptr;
        if (!sound_disabled) {
            sound_heap = static_cast<u8*>(ZtMemoryAlloc(sound_heap_size));
            if (!sound_heap) {
                // Not even the smaller sound heap: go on without sound.
                sound_disabled = 1;
                report_error("setup", __LINE__, "Unable to initialise sound heap");
            }
        }
        // Tried at the size just reached, even if sound was given up a moment ago; from the next
        // round on graphics then shrinks alone.
        graphics_heap = static_cast<u8*>(ZtMemoryAlloc(graphics_heap_size));
    }
    ZtErrorLog("GraphicsHeap Size %d", static_cast<int>(graphics_heap_size));
    if (!sound_disabled) {
        ZtErrorLog("SoundHeap Size %d", static_cast<int>(sound_heap_size));
        char sound_path[160], speech_path[160];
        std::snprintf(sound_path, sizeof sound_path, "%s\\SOUND.DAT", "SOUND");
        std::snprintf(speech_path, sizeof speech_path, "%s\\SPEECH.DAT", "SOUND");
        // Banks that cannot be loaded do not fail the set-up: the heap is freed, sound is switched
        // off and the result is still 1.
        if (!sound_banks_load(sound_heap, sound_heap_size, sound_path, speech_path, 1622)) {
            ZtMemoryFree(sound_heap);
            sound_heap = nullptr;
            sound_disabled = 1;
            report_error("setup", __LINE__, "Unable to initialise sound heap");
        }
    }
    return 1;
}

// ---- Text file ------------------------------------------------------------------------

void text_file_index(const u8* buffer, u32 length) {
    // Texts that lie past the end of the file point here, so readers of game_texts need not test
    // for null.
    static const char kEmpty[] = "";
    u32 pos = 0;
    // Splits the buffer at its zero bytes, in file order and without copying. The five bytes A 0 0
    // B 0 give "A", an empty text and "B"; pos is then 5 and the remaining entries get kEmpty.
    for (int i = 0; i < kGameTextCount; ++i) {
        if (pos >= length) {
            game_texts[i] = kEmpty;
            continue;
        }
        game_texts[i] = reinterpret_cast<const char*>(buffer + pos);
        while (pos < length && buffer[pos] != 0) ++pos;
        // Steps over the zero byte. After an unterminated last text pos ends up one past length,
        // which the >= test above allows for.
        ++pos;
    }
}

// ---- Random offsets -------------------------------------------------------------------

void random_offset_table_init() {
    u32 seed = 0;
    for (s32& entry : random_offset_table) {
        seed = random_step(seed);
        // The remainder is 0 to 126, so entries lie from -63 to 63: a seed of 130 leaves 3 and
        // gives -60.
        entry = static_cast<s32>(seed % 127) - 63;
    }
}

// ---- Data lists -----------------------------------------------------------------------

u8* gui_sprite_table = nullptr;
u8* gui_sprite_table_end = nullptr;
u8* gui2_sprite_table = nullptr;
u8* gui2_sprite_table_end = nullptr;
u8* slab_sprite_data = nullptr;
u8* slab_sprite_data_end = nullptr;
u8* font_table = nullptr;
u8* font_table_end = nullptr;

// Filled by vres256_load_files alone; the other lists have no *B_SCREEN entry.
u8* back_screen_block = nullptr;

namespace {

// Blocks of the data lists.
u8* vesa_buffer = nullptr;
// Five lists fill this pointer: the legal one, the two for mode 1, the hi-res one and the front
// end's. Loading one while another is still loaded would overwrite the pointer and lose the first
// block.
u8* work_screen_block = nullptr;
u8* palette_buffer = nullptr;
u8* scratch_buffer = nullptr;
u8* frontend_backup_palette = nullptr;
u8* creature_table = nullptr;
u8* creature_table_end = nullptr;
// The indexes follow the order in game_load_files and differ from the palette numbers that
// game_palette_numbered takes.
u8* palette_files[6] = {};
u8* gui_sprite_data = nullptr;
u8* gui_sprite_data_end = nullptr;
u8* gui2_sprite_data = nullptr;
u8* gui2_sprite_data_end = nullptr;
u8* font_data = nullptr;
u8* font_data_end = nullptr;
u8* frontend_font_data[4] = {};
u8* frontend_font_data_end[4] = {};
u8* frontend_font_table[4] = {};
u8* frontend_font_table_end[4] = {};
u8* level_names = nullptr;
u8* level_names_end = nullptr;
u8* pointer_data = nullptr;
u8* pointer_data_end = nullptr;
u8* pointer_table = nullptr;
u8* pointer_table_end = nullptr;

u8** v(u8** p) {
    return p;
}

// An entry holds a name, the pointers that receive start and end, a size and flags. Starred names
// ask for a plain block of the given size, the others are files. The entry with a null start ends
// the list and must stay last.
ZkLoadFiles legal_load_files[] = {
    {"*VESA", v(&vesa_buffer), nullptr, 256, 1},
    {"*W_SCREEN", v(&work_screen_block), nullptr, 307200, 0},
    {"*PALETTE", v(&palette_buffer), nullptr, 768, 0},
    {"*SCRATCH", v(&scratch_buffer), nullptr, 65536, 1},
    {"", nullptr, nullptr, 0, 0},
};

// The texture page holds the 544 blocks that colour_tables_load points into: 544 / 8 rows of 8192
// bytes are 557056. The work screen is not here; it comes with mcga_load_files, which
// game_data_load loads through gui_data_load.
ZkLoadFiles game_load_files[] = {
    {"*VESA", v(&vesa_buffer), nullptr, 256, 1},
    {"*SCRATCH", v(&scratch_buffer), nullptr, 65536, 1},
    {"*TEXTURE_PAGE", v(&texture_page), nullptr, 557056, 0},
    {"*RENDER_POOL", v(&element_pool), nullptr, ELEMENT_POOL_SIZE, 0},
    {"data\\creature.tab", v(&creature_table), v(&creature_table_end), 0, 0},
    {"data\\palette.dat", v(&palette_files[0]), nullptr, 0, 1},
    {"data\\bluepal.dat", v(&palette_files[1]), nullptr, 0, 1},
    {"data\\redpall.dat", v(&palette_files[2]), nullptr, 0, 1},
    {"data\\lightng.pal", v(&palette_files[3]), nullptr, 0, 1},
    {"data\\dogpal.pal", v(&palette_files[4]), nullptr, 0, 1},
    {"data\\vampal.pal", v(&palette_files[5]), nullptr, 0, 1},
    {"", nullptr, nullptr, 0, 0},
};

// The game's sheets for mode 1, with a work screen of 320 x 200 = 64000 bytes. It fills the same
// sheet pointers as vres256_load_files, so ingame_sprites_setup serves both.
ZkLoadFiles mcga_load_files[] = {
    {"data\\gui.dat", v(&gui_sprite_data), v(&gui_sprite_data_end), 0, 0},
    {"data\\gui2-0-0.dat", v(&gui2_sprite_data), v(&gui2_sprite_data_end), 0, 0},
    {"data\\gui.tab", v(&gui_sprite_table), v(&gui_sprite_table_end), 0, 0},
    {"data\\font2-0.dat", v(&font_data), v(&font_data_end), 0, 0},
    {"data\\font2-0.tab", v(&font_table), v(&font_table_end), 0, 0},
    {"data\\slab0-0.dat", v(&slab_sprite_data), v(&slab_sprite_data_end), 0, 0},
    {"data\\gui2-0-0.tab", v(&gui2_sprite_table), v(&gui2_sprite_table_end), 0, 0},
    {"*W_SCREEN", v(&work_screen_block), nullptr, 64000, 0},
    {"", nullptr, nullptr, 0, 0},
};

// Both screens are sized for 640 x 480, which also covers the 640 x 400 mode that
// screen_mode_switch prefers.
ZkLoadFiles vres256_load_files[] = {
    {"data\\guihi.dat", v(&gui_sprite_data), v(&gui_sprite_data_end), 0, 0},
    {"data\\guihi.tab", v(&gui_sprite_table), v(&gui_sprite_table_end), 0, 0},
    {"data\\font2-1.dat", v(&font_data), v(&font_data_end), 0, 0},
    {"data\\font2-1.tab", v(&font_table), v(&font_table_end), 0, 0},
    {"data\\slab0-1.dat", v(&slab_sprite_data), v(&slab_sprite_data_end), 0, 0},
    {"data\\gui2-0-1.dat", v(&gui2_sprite_data), v(&gui2_sprite_data_end), 0, 0},
    {"data\\gui2-0-1.tab", v(&gui2_sprite_table), v(&gui2_sprite_table_end), 0, 0},
    {"*B_SCREEN", v(&back_screen_block), nullptr, 307200, 0},
    {"*W_SCREEN", v(&work_screen_block), nullptr, 307200, 0},
    {"", nullptr, nullptr, 0, 0},
};

ZkLoadFiles mcga_load_files_minimal[] = {
    {"*W_SCREEN", v(&work_screen_block), nullptr, 64000, 0},
    {"", nullptr, nullptr, 0, 0},
};

// These names are loaded with the install path switched on, see frontend_screen_mode_switch. The
// level names come with this list too, so level_names_text has nothing to give before it is
// loaded.
ZkLoadFiles frontend_load_files[] = {
    {"LDATA\\FRONTFT1.DAT", v(&frontend_font_data[0]), v(&frontend_font_data_end[0]), 0, 0},
    {"LDATA\\FRONTFT1.TAB", v(&frontend_font_table[0]), v(&frontend_font_table_end[0]), 0, 0},
    {"LDATA\\FRONTFT2.DAT", v(&frontend_font_data[1]), v(&frontend_font_data_end[1]), 0, 0},
    {"LDATA\\FRONTFT2.TAB", v(&frontend_font_table[1]), v(&frontend_font_table_end[1]), 0, 0},
    {"LDATA\\FRONTFT3.DAT", v(&frontend_font_data[2]), v(&frontend_font_data_end[2]), 0, 0},
    {"LDATA\\FRONTFT3.TAB", v(&frontend_font_table[2]), v(&frontend_font_table_end[2]), 0, 0},
    {"LDATA\\FRONTFT4.DAT", v(&frontend_font_data[3]), v(&frontend_font_data_end[3]), 0, 0},
    {"LDATA\\FRONTFT4.TAB", v(&frontend_font_table[3]), v(&frontend_font_table_end[3]), 0, 0},
    {"LEVELS\\LEVELS.TXT", v(&level_names), v(&level_names_end), 0, 0},
    {"*FE_BACKUP_PAL", v(&frontend_backup_palette), nullptr, 768, 0},
    {"*W_SCREEN", v(&work_screen_block), nullptr, 307200, 0},
    {"", nullptr, nullptr, 0, 0},
};

// Pointer sprite sheets by screen width and memory class.
ZkLoadFiles pointer_load_files[4][3] = {
    {{"data\\lpoints.dat", v(&pointer_data), v(&pointer_data_end), 0, 0},
     {"data\\lpoints.tab", v(&pointer_table), v(&pointer_table_end), 0, 0},
     {"", nullptr, nullptr, 0, 0}},
    {{"data\\lpointer.dat", v(&pointer_data), v(&pointer_data_end), 0, 0},
     {"data\\lpointer.tab", v(&pointer_table), v(&pointer_table_end), 0, 0},
     {"", nullptr, nullptr, 0, 0}},
    {{"data\\hpoints.dat", v(&pointer_data), v(&pointer_data_end), 0, 0},
     {"data\\hpoints.tab", v(&pointer_table), v(&pointer_table_end), 0, 0},
     {"", nullptr, nullptr, 0, 0}},
    {{"data\\hpointer.dat", v(&pointer_data), v(&pointer_data_end), 0, 0},
     {"data\\hpointer.tab", v(&pointer_table), v(&pointer_table_end), 0, 0},
     {"", nullptr, nullptr, 0, 0}},
};

// The row is 0 for low or 2 for high resolution, plus 1 from class 16 up: high resolution with
// class 8 picks row 2, hpoints. All four rows fill the same pointers, so a sheet must be freed
// with the hi_res value it was loaded with before another is loaded.
ZkLoadFiles* pointer_list(int hi_res) {
    return pointer_load_files[(hi_res ? 2 : 0) + (memory_class >= 16 ? 1 : 0)];
}

// The in-game sprite sheets that the GUI draws with.
void ingame_sprites_setup() {
    // The row of nulls ends the array. The slab graphics have no table in the lists, so they are
    // not set up here.
    const ZkSetupSprite sheets[] = {
        {reinterpret_cast<ZkSprite**>(&gui_sprite_table), reinterpret_cast<ZkSprite**>(&gui_sprite_table_end),
         &gui_sprite_data, &gui_sprite_data_end},
        {reinterpret_cast<ZkSprite**>(&gui2_sprite_table),
         reinterpret_cast<ZkSprite**>(&gui2_sprite_table_end), &gui2_sprite_data, &gui2_sprite_data_end},
        {reinterpret_cast<ZkSprite**>(&font_table), reinterpret_cast<ZkSprite**>(&font_table_end), &font_data,
         &font_data_end},
        {nullptr, nullptr, nullptr, nullptr},
    };
    ZtSpriteSetupAll(sheets);
    ztFontPtr = reinterpret_cast<ZkSprite*>(font_table);
}

void frontend_sprites_setup() {
    // Five rows for four fonts: the zeroed fifth row ends the array.
    ZkSetupSprite sheets[5] = {};
    for (int i = 0; i < 4; ++i)
        sheets[i] = {reinterpret_cast<ZkSprite**>(&frontend_font_table[i]),
                     reinterpret_cast<ZkSprite**>(&frontend_font_table_end[i]), &frontend_font_data[i],
                     &frontend_font_data_end[i]};
    ZtSpriteSetupAll(sheets);
    ztFontPtr = reinterpret_cast<ZkSprite*>(frontend_font_table[0]);
}

// Sets up the loaded pointer sheet; the GUI picks its pointers from it later.
void pointer_sheet_setup() {
    if (!pointer_table) return;
    const ZkSetupSprite sheet[] = {{reinterpret_cast<ZkSprite**>(&pointer_table),
                                    reinterpret_cast<ZkSprite**>(&pointer_table_end), &pointer_data,
                                    &pointer_data_end},
                                   {nullptr, nullptr, nullptr, nullptr}};
    ZtSpriteSetupAll(sheet);
}

// The pointer the mouse shows until the GUI chooses one: the sheet's first sprite with pixels.
ZkSprite* default_pointer() {
    if (!pointer_table) return nullptr;
    ZkSprite* first = reinterpret_cast<ZkSprite*>(pointer_table);
    ZkSprite* end = reinterpret_cast<ZkSprite*>(pointer_table_end);
    // Records without width or height are passed over; a sheet with no other kind gives null.
    for (ZkSprite* s = first; s < end; ++s)
        if (s->width && s->height) return s;
    return nullptr;
}

// The mouse handler with the current pointer and hot spot 0.
void mouse_setup() {
    // An installed handler just gets the new sprite, so repeated mode switches do not install it
    // again.
    if (ZtMouseIsInstalled() == 1)
        ZtMouseChangeSprite(default_pointer());
    else
        ZtMouseSetup(default_pointer());
    ZtMouseSetPointerHotspot(0, 0);
}

// The screen geometry and windows after a mode set.
void screen_windows_setup() {
    // Both windows take their size from ztDisplay, so this has to run after the mode set, not
    // before it.
    ZtScreenSetGraphicsWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height);
    ZtTextSetWindow(0, 0, ztDisplay.work_width, ztDisplay.work_height);
}

} // namespace

// Hands out the list's own block, not a copy. Callers should find the end by the length, since
// nothing here adds a terminator. With no names loaded the result is null and the length 0.
const char* level_names_text(u32* length) {
    const bool loaded = level_names && level_names_end > level_names;
    if (length) *length = loaded ? static_cast<u32>(level_names_end - level_names) : 0;
    return loaded ? reinterpret_cast<const char*>(level_names) : nullptr;
}

// Numbers 1 and 2 sit one above their index, while 3 to 5 equal it, because redpall.dat at index 2
// has no number. The blocks stay owned by game_load_files.
const u8* game_palette_numbered(u32 number) {
    switch (number) {
        case 1: return palette_files[0]; // data\palette.dat
        case 2: return palette_files[1]; // data\bluepal.dat
        case 3: return palette_files[3]; // data\lightng.pal
        case 4: return palette_files[4]; // data\dogpal.pal
        case 5: return palette_files[5]; // data\vampal.pal
        default: return nullptr;
    }
}

// Loads the sheet without setting it up: a caller has to run pointer_sheet_setup after a success,
// or use pointer_sheet_load, which does both.
int pointer_sprites_load(int hi_res) {
    if (ZtDataLoadAll(pointer_list(hi_res)) != 0) {
        report_error("setup", __LINE__, "Unable to load pointer files");
        return 0;
    }
    return 1;
}

void pointer_sprites_free(int hi_res) {
    ZtDataFreeAll(pointer_list(hi_res));
}

int pointer_sheet_load(int hi_res) {
    if (!pointer_sprites_load(hi_res)) return 0;
    pointer_sheet_setup();
    return 1;
}

ZkSprite* pointer_sheet_sprite(s32 number) {
    // The records lie in the loaded table; the mouse layer takes them as its own.
    return const_cast<ZkSprite*>(gui_draw_sheet_sprite(pointer_table, pointer_table_end, number));
}

// Loads the list entry by entry, so that it can retry an entry and name the file that failed.
// Freeing the list first lets a repeated call start afresh. After a failure the entries loaded so
// far stay until the list is next freed.
int gui_data_load() {
    ZtDataFreeAll(mcga_load_files);
    // Holds 64 KB of low memory back while the list loads, so the list cannot use it up. The loop
    // leaves by break, not return, so that this block is freed after a failure too.
    void* reserve = ZtMemoryAllocLow(65536);
    int result = 1;
    for (ZkLoadFiles* entry = mcga_load_files; entry->start; ++entry) {
        int r = ZtDataLoad(entry);
        // -100 means out of memory. The entry gets a second try with bit 0 of its flags cleared;
        // the flags are then restored, because the list is loaded again on later mode switches.
        if (r == -100) {
            const u32 flags = entry->flags;
            entry->flags &= ~1u;
            r = ZtDataLoad(entry);
            entry->flags = flags;
            if (r == -100) {
                report_error("setup", __LINE__, "No memory for MCGA files");
                result = 0;
                break;
            }
        }
        // Tested after the retry, so a second try that ends in a file error is caught here as
        // well.
        if (r == -101) {
            std::snprintf(exit_message, sizeof exit_message, "Unable to load file, '%s'", entry->name);
            report_error("setup", __LINE__, "Unable to load file, '%s'", entry->name);
            result = 0;
            break;
        }
    }
    ZtMemoryFree(reserve);
    return result;
}

int game_data_load() {
    if (ZtDataLoadAll(game_load_files) != 0) {
        report_error("setup", __LINE__, "Unable to load game_load_files");
        return 0;
    }
    game_palette = palette_files[0];
    ztVesaData = vesa_buffer;
    // The frame table's records go to the graphics heap, its graphics' frame counts to the
    // view; a table either refuses is dropped whole and no sprite is drawn from it.
    graphics_heap_set_frame_table(creature_table, static_cast<u32>(creature_table_end - creature_table));
    if (!graphic_frame_counts_set(creature_frame_table, creature_frame_count))
        graphics_heap_set_frame_table(nullptr, 0);
    // Brings the work screen and the sheets that the set-up calls below read, so it has to come
    // before them.
    if (!gui_data_load()) return 0;
    // A pointer sheet that fails to load is reported but does not fail the start.
    if (pointer_sprites_load(0)) pointer_sheet_setup();
    // Matches the 320 x 200 mode that legal_and_intro left set.
    screen_width = 640;
    screen_height = 400;
    pixel_scale = 2;
    ingame_sprites_setup();
    ztDisplay.work_screen = work_screen_block;
    mouse_setup();
    screen_windows_setup();
    lights_reset();
    ceiling_set_params(12, 4, 1);
    ztDisplay.draw_flags |= 0x40;
    return 1;
}

// ---- Legal screen, intro and loading screen -------------------------------------------

namespace {

constexpr u8 kScanEscape = 0x01, kScanEnter = 0x1C, kScanSpace = 0x39;

// Loads a file of exactly `size` bytes into a buffer of that size; 0 when it is missing or
// of any other length.
int load_exact(const char* name, u8* buffer, u32 size) {
    return ZtFileLoadAtBounded(name, buffer, size) == static_cast<s32>(size) ? 1 : 0;
}

// install_path\folder\name.
void data_path(char* out, size_t size, const char* folder, const char* name) {
    std::snprintf(out, size, "%s\\%s\\%s", install_path, folder, name);
}

// The legal screen runs before the text file is loaded, so its failures speak for themselves.
constexpr const char* kNoScreenMessage = "Vorlak could not set up its screen.\n";
constexpr const char* kNoMemoryMessage = "There is not enough memory to start Vorlak.\n";

// With the colours black the screen can be cleared and redrawn unseen, until a palette is set or
// faded in.
void black_palette() {
    static const u8 black[768] = {};
    ZtPaletteSet(black);
}

} // namespace

// The picture passes through scratch_buffer, so the legal or game list must be loaded when this is
// called. Without the picture the screen is just cleared.
void loading_screen_show() {
    black_palette();
    char name[220];
    data_path(name, sizeof name, "DATA", "LOADING.RAW");
    const bool picture = scratch_buffer && load_exact(name, scratch_buffer, 64000);
    static u8 loading_palette[768];
    data_path(name, sizeof name, "DATA", "LOADING.PAL");
    if (!load_exact(name, loading_palette, sizeof loading_palette)) {
        report_error("setup", __LINE__, "Unable to load LOADING palette");
        // palette_files[0] is null until game_data_load has run, hence the test.
        if (palette_files[0]) std::memcpy(loading_palette, palette_files[0], sizeof loading_palette);
    }
    ZtScreenClear(0);
    u8* screen = ztDisplay.work_screen;
    if (picture && screen) {
        const int mode = ztDisplay.screen_mode;
        if (mode == 1) {
            for (int y = 0; y < 200; ++y)
                std::memcpy(screen + y * ztDisplay.work_width, scratch_buffer + y * 320, 320);
        } else if ((mode == 10 || mode == 13) && ztDisplay.work_width >= 640) {
            // Doubles the 320 x 200 picture to 640 x 400; in the 480 line mode 40 empty lines
            // above and below centre it. There y = 5, x = 7 reads source row 2, column 3 and
            // writes to screen row 45.
            const int top = mode == 13 ? 40 : 0;
            for (int y = 0; y < 400 && top + y < ztDisplay.work_height; ++y) {
                u8* row = screen + (top + y) * ztDisplay.work_width;
                const u8* src = scratch_buffer + (y / 2) * 320;
                for (int x = 0; x < 640; ++x) row[x] = src[x / 2];
            }
        }
    }
    // The picture is swapped in while the palette is black and then faded up, so it is not seen in
    // the previous colours.
    ZtScreenSwap();
    ZtPaletteStopOpenFade();
    frontend_palette_fade(loading_palette, 64, 1);
}

// Works from its own short list, since neither the texts nor the game's data are loaded yet. On
// success it leaves the 320 x 200 mode set, the loading screen up and its list freed, which is the
// state game_data_load builds on.
int legal_and_intro() {
    if (ZtDataLoadAll(legal_load_files) != 0) return 0;
    ztVesaData = vesa_buffer;
    // The mode set below takes this buffer as its palette, so the screen comes up black until the
    // legal palette is loaded.
    std::memset(palette_buffer, 0, 768);
    if (ZtScreenSetupAnyMode(13, 640, 480, palette_buffer) != 1) {
        set_exit_message(kNoScreenMessage, 1);
        return 0;
    }
    ztDisplay.work_screen = work_screen_block;
    screen_windows_setup();
    ZtScreenClear(0);
    ZtScreenSwap();
    sound_system_start();

    // 640 x 480 bytes, kept apart from the work screen because the loop below copies the picture
    // there afresh on each round.
    u8* picture = static_cast<u8*>(ZtMemoryAlloc(307200));
    if (!picture) {
        set_exit_message(kNoMemoryMessage, 1);
        return 0;
    }
    char name[220];
    data_path(name, sizeof name, "DATA", "LEGAL.RAW");
    if (!load_exact(name, picture, 307200)) {
        report_error("setup", __LINE__, "Unable to open Legal Screen");
        ZtMemoryFree(picture);
        ztVesaData = nullptr;
        ZtDataFreeAll(legal_load_files);
        return 0;
    }
    data_path(name, sizeof name, "DATA", "LEGAL.PAL");
    if (!load_exact(name, palette_buffer, 768)) {
        report_error("setup", __LINE__, "Unable to open Legal Palette");
        ZtMemoryFree(picture);
        ztVesaData = nullptr;
        ZtDataFreeAll(legal_load_files);
        return 0;
    }
    ZtPaletteSet(palette_buffer);
    // The screen stays until one of the three keys or the left button is pressed, 3000 units of
    // the timer have passed, or ZtWindowsControl answers 0.
    const u32 start = ZtTimerClock();
    for (;;) {
        u8* screen = ztDisplay.work_screen;
        for (int y = 0; y < 480 && y < ztDisplay.work_height; ++y)
            std::memcpy(screen + y * ztDisplay.work_width, picture + y * 640, 640);
        ZtScreenSwap();
        if (ztKeyOn[kScanSpace] || ztKeyOn[kScanEscape] || ztKeyOn[kScanEnter] || ztDisplay.left_pressed) {
            // The press is used up here; left set, it would be seen again by whatever reads these
            // flags next.
            ztKeyOn[kScanSpace] = ztKeyOn[kScanEscape] = ztKeyOn[kScanEnter] = 0;
            ztDisplay.left_pressed = 0;
            break;
        }
        if (ZtTimerClock() - start >= 3000) break;
        if (!ZtWindowsControl()) break;
        ZtScreenWaitVbi();
    }
    ZtMemoryFree(picture);
    black_palette();
    ZtScreenClear(0);
    ZtScreenSwap();
    // The movie and the loading screen run in this mode. The work screen stays the legal list's
    // block, whose 307200 bytes are more than the 64000 needed.
    if (ZtScreenSetupAnyMode(1, 320, 200, palette_buffer) != 1) {
        set_exit_message(kNoScreenMessage, 1);
        return 0;
    }
    ztDisplay.work_screen = work_screen_block;
    screen_windows_setup();

    // A movie that does not play is reported and passed over. Bit 0 of the play flags is set when
    // sound is off.
    if (!game.skip_intro) {
        char movie[220];
        data_path(movie, sizeof movie, "LDATA", "INTROMIX.SMK");
        // Intro movie: played through the movie layer once it exists.
        if (movie_play(movie, static_cast<u16>(0x100 | (sound_disabled ? 1 : 0))) == 0)
            report_error("setup", __LINE__, "Smacker error");
        black_palette();
        ZtScreenClear(0);
        ZtScreenSwap();
    }
    loading_screen_show();
    // The legal list's VESA buffer goes with it; the game list brings its own.
    ztVesaData = nullptr;
    ZtDataFreeAll(legal_load_files);
    return 1;
}

// ---- Text file ------------------------------------------------------------------------

void text_file_load() {
    char name[220];
    std::snprintf(name, sizeof name, "%s\\DATA\\TEXT.DAT", install_path);
    const s32 length = ZtFileLengthRnc(name);
    // A missing file counts as length 0 and still gets a 256 byte buffer; the program then goes on
    // with every text empty.
    const u32 size = (length > 0 ? static_cast<u32>(length) : 0) + 256;
    text_file_buffer = static_cast<u8*>(ZtMemoryAlloc(size));
    if (!text_file_buffer) std::exit(1);
    s32 loaded = length > 0 ? ZtFileLoadAtBounded(name, text_file_buffer, size) : -1;
    if (loaded < 0) loaded = 0;
    text_file_index(text_file_buffer, static_cast<u32>(loaded));
}

// ---- Colour tables --------------------------------------------------------------------

namespace {

u8 nearest(int r, int g, int b) {
    return ZtPaletteFindColour(game_palette, static_cast<u8>(r), static_cast<u8>(g), static_cast<u8>(b));
}

} // namespace

// Needs game_palette and texture_page from game_data_load. tables.dat serves as a cache: when it
// is missing or of the wrong length, the tables are computed from the palette and saved for later
// starts. As for the blocks, number 10 lies at 1 * 8192 + 2 * 32 = 8256, in a page 256 bytes wide
// with 32 lines to a block.
void colour_tables_load() {
    // Blocks 0..543 lie in the texture page; 544..591 are set by the level's extra textures.
    for (int i = 0; i < kTextureBlocks; ++i)
        texture_block_pointers[i] =
            i < 544 && texture_page ? texture_page + (i / 8) * 8192 + (i % 8) * 32 : nullptr;

    char name[220];
    data_path(name, sizeof name, "DATA", "tables.dat");
    if (!(ZtFileExists(name) == 1 && load_exact(name, colour_tables, kTablesFileSize))) {
        const u8* pal = game_palette;
        for (int level = 0; level < 64; ++level) {
            // Level 32 leaves a colour as it is, since m = 32 cancels the shift by 5. Lower levels
            // darken evenly to black at 0; above 32 each level adds 3, so level 48 has m = 80 and
            // turns a component of 20 into 50. A component of 63 peaks at 246, so % 256 does not
            // alter values in that range.
            const int m = level < 32 ? level : 32 + 3 * (level - 32);
            for (int c = 0; c < 256; ++c) {
                const int r = ((pal[c * 3] * m) >> 5) % 256;
                const int g = ((pal[c * 3 + 1] * m) >> 5) % 256;
                const int b = ((pal[c * 3 + 2] * m) >> 5) % 256;
                fade_table[level * 256 + c] = nearest(r, g, b);
            }
        }
        // Row a, column b holds one third of a and two thirds of b: reds of 30 and 60 give (120 +
        // 30) / 3 = 50. The mix is not symmetric, so the order of the indexes matters.
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                ghost_table[a * 256 + b] =
                    nearest((2 * pal[b * 3] + pal[a * 3]) / 3, (2 * pal[b * 3 + 1] + pal[a * 3 + 1]) / 3,
                            (2 * pal[b * 3 + 2] + pal[a * 3 + 2]) / 3);
        // The file is longer than the two computed tables. The rest is zeroed and saved too,
        // giving the full length that load_exact asks for on the next start.
        std::memset(colour_tables + kFadeTableSize + kGhostTableSize, 0,
                    kTablesFileSize - kFadeTableSize - kGhostTableSize);
        ZtFileSaveAt(name, colour_tables, static_cast<s32>(kTablesFileSize));
    }
    ztDisplay.fade_table = fade_table;
    // Comes after the load and the save, so a file written here keeps the computed values and the
    // replacement is made again on each run. Levels from 32 up keep their zeros.
    for (u32 i = 0; i < 32 * 256; ++i)
        if (fade_table[i] == 0) fade_table[i] = 144;
    tint_tables_load();
}

void tint_tables_load() {
    char name[220];
    data_path(name, sizeof name, "DATA", "alpha.col");
    if (ZtFileExists(name) == 1 && load_exact(name, tint_tables, kTintTablesSize)) return;
    static const int tints[5][3] = {{4, 4, 4}, {7, 4, 0}, {6, 1, 1}, {2, 2, 6}, {2, 6, 2}};
    const u8* pal = game_palette;
    // Row 0 is all zeros; the five tints follow in rows 1 to 40, eight steps each.
    std::memset(tint_tables, 0, 256);
    for (int t = 0; t < 5; ++t) {
        for (int j = 0; j < 8; ++j) {
            // Step 0 adds no tint. For t = 1, j = 3 the row is 1 + 8 + 3 = 12, and {7, 4, 0} adds
            // 21 to red and 12 to green. Sums are held at 63, the top of the 6-bit palette range.
            u8* row = tint_tables + (1 + t * 8 + j) * 256;
            for (int c = 0; c < 256; ++c) {
                const int r = std::min(63, pal[c * 3] + tints[t][0] * j);
                const int g = std::min(63, pal[c * 3 + 1] + tints[t][1] * j);
                const int b = std::min(63, pal[c * 3 + 2] + tints[t][2] * j);
                row[c] = nearest(r, g, b);
            }
        }
    }
    ZtFileSaveAt(name, tint_tables, static_cast<s32>(kTintTablesSize));
}

// ---- Screen-mode switches -------------------------------------------------------------

namespace {

u16 current_mode() {
    return ztDisplay.screen_mode;
}

// Frees what the current mode holds. Returns 0 for a mode that is not the game's.
int unload_current_mode(int wanted, bool frontend_switch) {
    // The mode and frontend_data_loaded together tell which lists are loaded, so both must still
    // describe the old state when this runs.
    const int mode = current_mode();
    if (mode == 1) {
        if (frontend_data_loaded) {
            // The display is reset before its work screen is freed. When the mode stays the same
            // it is left alone, as the caller may then skip the mode set.
            if (mode != wanted) ZtScreenReset();
            ZtDataFreeAll(mcga_load_files_minimal);
            if (!frontend_switch) report_error("setup", __LINE__, "MCGA Minimal not allowed");
        } else {
            // screen_mode_switch brings these two back with eyelens_reinit and graphics_heap_open,
            // once the new sheets are loaded.
            eyelens_free_buffers();
            graphics_heap_close();
            pointer_sprites_free(0);
            ZtDataFreeAll(mcga_load_files);
        }
        return 1;
    }
    // The hi-res game may run in mode 10, 640 x 400, or in mode 13, 640 x 480; both use the same
    // lists.
    if (mode == 10 || mode == 13) {
        if (frontend_data_loaded) {
            if (mode != wanted) ZtScreenReset();
            ZtDataFreeAll(frontend_load_files);
            if (frontend_switch) pointer_sprites_free(1);
        } else {
            eyelens_free_buffers();
            graphics_heap_close();
            pointer_sprites_free(1);
            ZtDataFreeAll(vres256_load_files);
        }
        return 1;
    }
    report_error("setup", __LINE__, "Unhandled Screen Mode");
    return 0;
}

// Clears all of the mode's video memory, bank by bank.
void clear_video_memory() {
    if (!ztDisplay.video_memory) return;
    const u32 bytes = static_cast<u32>(ztDisplay.screen_width) * static_cast<u32>(ztDisplay.screen_height);
    if (!ztDisplay.vesa_mode) {
        std::memset(ztDisplay.video_memory, 0, std::min<u32>(bytes, 65536));
        return;
    }
    // 640 x 480 makes 307200 bytes: pages 0 to 3 are cleared whole and page 4 gets the remaining
    // 45056. Page 0 is selected again at the end, so later writes start at the top of the screen.
    for (u32 page = 0; page * 65536 < bytes; ++page) {
        ZtVesaSetPage(static_cast<u16>(page));
        std::memset(ztDisplay.video_memory, 0, std::min<u32>(bytes - page * 65536, 65536));
    }
    ZtVesaSetPage(0);
}

void clear_and_show() {
    ZtScreenClear(0);
    ZtScreenSwap();
}

} // namespace

// Switches the game's resolution, or returns to the game from the front end. The old data is
// unloaded before the new is loaded, so a 0 after the unload leaves the old mode without its data
// and drawing cannot simply go on.
int screen_mode_switch(int mode) {
    if (mode == current_mode() && !frontend_data_loaded) return 1;
    const u16 draw_flags = ztDisplay.draw_flags;
    const u8 lens = game.current_lens;
    // The mouse has to let go of its sprite first, because that lies in the pointer sheet freed by
    // the unload.
    ZtMouseChangeSprite(nullptr);
    const int old_mode = current_mode();
    if (!unload_current_mode(mode, false)) return 0;
    const bool was_frontend = frontend_data_loaded != 0;
    frontend_data_loaded = 0;
    if (mode == 1) {
        if (!gui_data_load()) {
            report_error("setup", __LINE__, "Load Mcga failed");
            return 0;
        }
        if (mode != old_mode && ZtScreenSetupAnyMode(1, 320, 200, nullptr) != 1) return 0;
        if (pointer_sprites_load(0)) pointer_sheet_setup();
        screen_width = 640;
        screen_height = 400;
        pixel_scale = 2;
        // The parchment map's picture of the new mode, when the map is shown.
        if (parchment_picture_loaded) parchment_picture_load();
    } else if (mode == 13) {
        if (ZtDataLoadAll(vres256_load_files) != 0) {
            report_error("setup", __LINE__, "Unable to load vres256_load_files");
            return 0;
        }
        // The front end's mode 13 is 640 x 480, while the game takes 640 x 400 where mode 10 is
        // available. Coming from the front end the mode is therefore set even when the number is
        // unchanged.
        if (mode != old_mode || was_frontend) {
            const int set = ZtScreenIsModeAvailable(10) == 1 ? ZtScreenSetupAnyMode(10, 640, 400, nullptr)
                                                             : ZtScreenSetupAnyMode(13, 640, 480, nullptr);
            if (set != 1) return 0;
        }
        if (pointer_sprites_load(1)) pointer_sheet_setup();
        // The game's screen is 640 x 400 units in the hi-res modes too (the front end's is 480
        // high): the GUI places and slides its menus by these.
        screen_width = 640;
        screen_height = 400;
        pixel_scale = 1;
        if (parchment_picture_loaded) parchment_picture_load();
        clear_video_memory();
    } else {
        report_error("setup", __LINE__, "Unhandled Screen Mode");
        return 0;
    }
    // The list just loaded brought a new work screen block. ztDisplay has to point at it before
    // the clear, as the old block has been freed.
    ztDisplay.work_screen = work_screen_block;
    clear_and_show();
    eyelens_reinit(lens);
    ingame_sprites_setup();
    mouse_setup();
    screen_windows_setup();
    ZtMouseSetPosition(ztDisplay.screen_width / 2, ztDisplay.screen_height / 2);
    ztDisplay.draw_flags = draw_flags;
    // Reopens the heap that the unload closed. The switch flag below is cleared on success only,
    // so it stays set after a failure.
    if (!graphics_heap_open()) return 0;
    game.operation_flags &= static_cast<u8>(~GOF_SCREEN_SWITCH);
    return 1;
}

// Null for a style outside 0 to 3. The sheet belongs to the front end's list and is good while
// that list is loaded.
ZkSprite* frontend_font_sheet(int style) {
    if (style < 0 || style > 3) return nullptr;
    return reinterpret_cast<ZkSprite*>(frontend_font_table[style]);
}

// Opens neither the graphics heap nor the lens buffers, so the way back to the game has to go
// through screen_mode_switch.
int frontend_screen_mode_switch(int mode) {
    if (mode == current_mode() && frontend_data_loaded) return 1;
    const u16 draw_flags = ztDisplay.draw_flags;
    const int old_mode = current_mode();
    unload_current_mode(mode, true);
    if (mode == 1) {
        // Set before the load, so that after a failure a later unload frees the front end's list
        // and not the game's.
        frontend_data_loaded = 1;
        if (ZtDataLoadAll(mcga_load_files_minimal) != 0) {
            report_error("setup", __LINE__, "Unable to load mcga_load_files_minimal");
            return 0;
        }
        if (mode != old_mode && ZtScreenSetupAnyMode(1, 320, 200, nullptr) != 1) {
            report_error("setup", __LINE__, "Unable to setup screen resolution");
            return 0;
        }
        screen_width = 640;
        screen_height = 400;
        pixel_scale = 2;
    } else if (mode == 13) {
        frontend_data_loaded = 1;
        // The install path is switched on for this load and off again before the result is tested,
        // so the failure path leaves plain names in force too.
        use_install_path_for_data();
        const u16 failed = ZtDataLoadAll(frontend_load_files);
        use_plain_data_names();
        if (failed != 0) {
            report_error("setup", __LINE__, "Unable to load vres256_load_files_minimal");
            return 0;
        }
        if (mode != old_mode && ZtScreenSetupAnyMode(13, 640, 480, nullptr) != 1) return 0;
        screen_width = 640;
        screen_height = 480;
        pixel_scale = 1;
        frontend_sprites_setup();
    } else {
        return 0;
    }
    ztDisplay.work_screen = work_screen_block;
    clear_and_show();
    mouse_setup();
    screen_windows_setup();
    ztDisplay.draw_flags = draw_flags;
    return 1;
}

// ---- Start-up and shut-down -----------------------------------------------------------

int game_startup() {
    // The processor and memory facts come first, because the pointer sheet, the heap sizes and the
    // span variant below are chosen by them.
    processor_identify(&processor_info);
    memory_class_detect();
    moon_phase_value = moon_phase();
    game.full_moon = static_cast<u8>(moon_is_full(moon_phase_value));
    if (!load_install_config()) {
        set_exit_message("Please run INSTALL from the Vorlak CDRom.", 0);
        return 0;
    }
    // Rules read the language from the record, which carries the host's value to its peers.
    game.install_language = install_language;
    // Opened before the legal screen, which reads its keys.
    ZtIKeyboardOpen();
    if (!legal_and_intro()) return 0;
    text_file_load();
    if (!game_data_load()) {
        set_exit_message(game_texts[856], 1);
        return 0;
    }
    // game_data_load has already run mouse_setup, so this tests its outcome; the game does not
    // start without a mouse.
    if (ZtMouseIsInstalled() != 1) {
        set_exit_message(game_texts[467], 0);
        return 0;
    }
    // The palette load below takes its level from these settings, so they have to be read first.
    settings_load();
    if (!heaps_setup()) return 0;
    init_game_data_once();
    if (processor_family(&processor_info) >= 6) poly_select_span_variant(1);
    palette_file_load(game_settings.palette_level, 0);
    game_volumes_apply();
    random_offset_table_init();
    engine_tables_init();
    colour_tables_load();
    init_pointer_tables();
    return 1;
}

int game_shutdown() {
    // The mouse may show a sprite from a loaded sheet, so it is reset before memory is freed.
    ZtMouseReset();
    ZtIKeyboardClose();
    ZtScreenReset();
    // Only the game list is freed by name; the lists of the current mode are left to
    // ZtMemoryReset.
    ZtDataFreeAll(game_load_files);
    ZtMemoryFree(text_file_buffer);
    // The entries of game_texts pointed into this buffer, so no text may be read after this.
    text_file_buffer = nullptr;
    game_sound_shutdown();
    // The network's provider lives in the memory pool: a program that ends in a network game
    // lets the others know it leaves and closes its line before the pool goes.
    ZtNetwork_Stop();
    ZtMemoryReset();
    return 1;
}
