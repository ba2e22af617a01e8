// Music: the MIDI banks of MUSIC.DAT, one track at a time on one sequence, the danger
// layers driven by the music's triggers, and the AWE32 SoundFont requests.
#include "library/dos/memory.h"
#include "library/sound/sound_state.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// A bank record carries this value as its data offset when the bank has no version for that MIDI
// type.
constexpr u32 kMusicNone = 0xFFFFFFFFu;

// The two buffers belong to this struct: music_bank_alloc fills the pointers and music_bank_free
// gives them back. data_size and directory_size are capacities fixed at allocation, while
// loaded_data_size and directory_end describe the bank now held. A current of 0 means no track,
// which is why track numbers start at 1.
struct MusicState {
    char path[160] = "";
    u8* data = nullptr;
    u32 data_size = 0;
    u32 loaded_data_size = 0;
    u8* directory = nullptr;
    u32 directory_size = 0;
    u32 directory_end = 0;
    u16 track_count = 0;
    u16 current = 0;
    char soundfont_name[12] = "Tarnwick";
    u8 soundfont_loaded = 0;
} music;

// Copied byte by byte because the offsets read from a file buffer need not be aligned for a u32.
u32 music_le32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Index of the type letter in the size trailer (F, R, G, W) and in the bank table
// (G, R, F, W); -1 for another letter.
int trailer_index(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'f': return 0;
        case 'r': return 1;
        case 'g': return 2;
        case 'w': return 3;
        default: return -1;
    }
}
// F and G change places compared with trailer_index. For type G the trailer pair is number 2 but
// the bank table entry is number 0, so mixing up the two functions would read another type's sizes
// or location.
int table_index(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'g': return 0;
        case 'r': return 1;
        case 'f': return 2;
        case 'w': return 3;
        default: return -1;
    }
}

// The image of track k and the bytes it may take; null when none.
const u8* track_image(int k, u32* size) {
    // Entry 0 of the directory is not a track, so k is used directly as the entry number and track
    // 1 lies at byte 32. On a null return *size is left as it was.
    if (k < 1 || k > music.track_count || !music.directory || !music.data) return nullptr;
    SoundBankFileEntry e;
    std::memcpy(&e, music.directory + static_cast<u32>(k) * 32, 32);
    if (e.data_offset >= music.loaded_data_size) return nullptr;
    // The offset test above keeps this subtraction from wrapping. With 1000 bytes loaded and an
    // offset of 900, room is 100; an entry size of 300 or 0 then gives 100, and a size of 60 is
    // taken as it stands.
    const u32 room = music.loaded_data_size - e.data_offset;
    *size = e.data_size && e.data_size <= room ? e.data_size : room;
    return music.data + e.data_offset;
}

// Tells that the music system can be used. Whether music is switched on is a separate flag,
// music_on, which the play and stop functions test themselves.
bool music_ready() {
    return snd.music_installed && snd.music_able;
}
bool awe32_driver() {
    return strcasecmp(snd.music_driver_name, "SBAWE32.MDI") == 0 && strcasecmp(snd.midi_type, "w") == 0;
}

// Sends a MIDI control change: status 0xB0 plus the channel, 0 to 15.
void controller(int channel, int number, int value) {
    platform::midi_send_channel_voice_message(snd.midi_driver, snd.sequence, 0xB0 + channel, number, value);
}

} // namespace

// Reserves the buffers that later bank loads reuse. Returns 1 on success, 0 when a size is over
// the limit or memory runs out, -1 when the file cannot be opened and -2 when the trailer or the
// MIDI type is unusable. The path built here is the one music_load_bank opens, so this call comes
// first.
int music_bank_alloc() {
    std::snprintf(music.path, sizeof music.path, "%s/MUSIC.DAT", snd.music_path);
    const int f = sound_file_open(music.path);
    if (f < 0) return -1;
    const s64 length = sound_file_length(f);
    u8 trailer[32];
    // The file ends with 32 bytes of sizes followed by a 4-byte table offset, hence 36. The sizes
    // are four pairs of 8 bytes, data then directory: for type G, index 2, they are at bytes 16
    // and 20.
    const bool ok = length >= 36 && sound_file_seek(f, length - 36, 0) == length - 36 &&
                    sound_file_read(f, trailer, 32) == 32;
    sound_file_close(f);
    const int t = trailer_index(snd.midi_type[0]);
    if (!ok || t < 0) return -2;
    const u32 data_size = music_le32(trailer + t * 8);
    const u32 directory_size = music_le32(trailer + t * 8 + 4);
    if (data_size == 0 || directory_size == 0) return -2;
    // The old buffers go once the new sizes are known, so the -1 and -2 returns leave an earlier
    // allocation in place.
    music_bank_free();
    if (data_size > kMaxBankBytes || directory_size > kMaxBankBytes) return 0;
    music.data = static_cast<u8*>(ZtMemoryAlloc(data_size + 256));
    music.directory = static_cast<u8*>(ZtMemoryAlloc(directory_size + 256));
    if (!music.data || !music.directory) {
        music_bank_free();
        return 0;
    }
    music.data_size = data_size;
    music.directory_size = directory_size;
    std::memset(music.data, 0, data_size);
    std::memset(music.directory, 0, directory_size);
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of music_bank_alloc. The search goes from the
// last 4 bytes of the file to the bank table, from there to the record of bank n, and then to the
// data and directory blocks.
int music_load_bank(u16 n) {
    sound_logf("TW48 - load music bank %d\n", n);
    if (!snd.music_installed) {
        sound_logf("TW53 - load music bank - failed - music not installed\n");
        return 1;
    }
    if (!snd.music_able) {
        sound_logf("TW53 - load music bank - failed - MusicAble = 0\n");
        return 1;
    }
    if (snd.load_music_disabled) {
        sound_logf("TW53 - load music bank - failed - LoadMusic Disabled = 0\n");
        return 1;
    }
    // The running sequence was given a pointer into music.data, which is about to be overwritten,
    // so it is stopped first.
    music_stop();
    const int f = sound_file_open(music.path);
    if (f < 0) {
        sound_logf("TW52 - load music bank - failed - no music.dat\n");
        return 1;
    }
    const s64 length = sound_file_length(f);
    // Every failure after the file is open leaves through here, so that the file is closed.
    auto fail = [&](const char* line) {
        sound_file_close(f);
        sound_logf("%s", line);
        return 1;
    };
    u8 word[4];
    if (length < 4 || sound_file_seek(f, length - 4, 0) < 0 || sound_file_read(f, word, 4) != 4)
        return fail("TW49 - load music bank - failed - bank not found\n");
    const u32 table = music_le32(word);
    // Four 16-bit bank counts, low byte first, one for each MIDI type in table_index order. Type
    // F, index 2, uses bytes 4 and 5.
    u8 counts[8];
    if (static_cast<s64>(table) + 8 > length || sound_file_seek(f, table, 0) != table ||
        sound_file_read(f, counts, 8) != 8)
        return fail("TW49 - load music bank - failed - bank not found\n");
    const int t = table_index(snd.midi_type[0]);
    if (t < 0) return fail("TW49 - load music bank - failed - bank not found\n");
    const u16 count = static_cast<u16>(counts[t * 2] | counts[t * 2 + 1] << 8);
    if (n >= count) return fail("TW49 - load music bank - failed - bank not found\n");
    // Banks count from 0. The 64-byte records follow the counts, so bank 2 starts at table + 8 +
    // 128. Each record holds four 16-byte locations, one for each MIDI type.
    const s64 record_at = static_cast<s64>(table) + 8 + static_cast<s64>(n) * 64;
    u8 record[64];
    if (record_at + 64 > length || sound_file_seek(f, record_at, 0) != record_at ||
        sound_file_read(f, record, 64) != 64)
        return fail("TW50 - load music bank - failed - cannot allocate\n");
    BankLocation loc;
    std::memcpy(&loc, record + t * 16, 16);
    if (loc.data_offset == kMusicNone || !music.data || !music.directory)
        return fail("TW50 - load music bank - failed - cannot allocate\n");
    // Cleared before the buffers change: if a read fails, track_image refuses every number instead
    // of pointing into half-replaced data.
    music.track_count = 0;
    const s64 data_bytes =
        read_bank_block(f, length, loc.data_offset, loc.data_size, music.data, music.data_size);
    const s64 directory_bytes = data_bytes < 0
                                    ? -1
                                    : read_bank_block(f, length, loc.directory_offset, loc.directory_size,
                                                      music.directory, music.directory_size);
    if (data_bytes < 0 || directory_bytes < 0) {
        music.loaded_data_size = 0;
        music.directory_end = 0;
        return fail("TW50 - load music bank - failed - cannot allocate\n");
    }
    music.loaded_data_size = static_cast<u32>(data_bytes);
    // A partial entry at the end is dropped, and entry 0 is not counted as a track: 100 bytes read
    // give 96 usable bytes, three entries and two tracks.
    music.directory_end = static_cast<u32>(directory_bytes) / 32 * 32;
    music.track_count = static_cast<u16>(music.directory_end >= 32 ? music.directory_end / 32 - 1 : 0);
    // The result is ignored and the one sequence is initialised again for each image;
    // music_play_track does it once more for the track it starts.
    for (int k = 1; k <= music.track_count; ++k) {
        u32 size = 0;
        if (const u8* image = track_image(k, &size)) platform::sequence_init(snd.sequence, image, 0, size);
    }
    sound_file_close(f);
    sound_logf("TW51 - load music bank - passed\n");
    return 0;
}

// A forced track replaces the requested one before any test. Asking for the current track does
// nothing, so repeated requests do not restart the music.
void music_play_track(s16 track, u8 volume) {
    if (snd.forced_midi_sequence) track = static_cast<s16>(snd.forced_midi_sequence);
    if (!music_ready() || !snd.music_on) return;
    if (track < 1 || track > music.track_count || track == music.current) return;
    if (music.current) {
        if (platform::sequence_status(snd.sequence) != platform::sequence_status_done) {
            platform::sequence_stop(snd.sequence);
            platform::sequence_end(snd.sequence);
        }
        // Cleared before the new image is looked up: if that fails, the old track has stopped and
        // no track is current.
        music.current = 0;
    }
    u32 size = 0;
    const u8* image = track_image(track, &size);
    if (!image || !platform::sequence_init(snd.sequence, image, 0, size)) return;
    platform::sequence_register_trigger_callback(snd.sequence, music_trigger_callback);
    // All 16 channels get a known state before the start, so settings of the last track do not
    // carry over: bank 0, volume 0, pitch bend centred (64 * 128 = 8192), expression full, and
    // modulation, reverb and chorus at 0.
    for (int k = 0; k < 16; ++k) {
        controller(k, 0, 0);
        controller(k, 7, 0);
        platform::midi_send_channel_voice_message(snd.midi_driver, snd.sequence, 0xE0 + k, 0, 64);
        controller(k, 11, 127);
        controller(k, 1, 0);
        controller(k, 91, 0);
        controller(k, 93, 0);
        controller(k, 107, 0);
    }
    if (volume < 127) platform::sequence_set_volume(snd.sequence, volume, 0);
    platform::sequence_start(snd.sequence);
    music.current = static_cast<u16>(track);
}

void music_stop() {
    if (!music_ready() || !snd.music_on || !music.current) return;
    if (platform::sequence_status(snd.sequence) != platform::sequence_status_done) {
        platform::sequence_stop(snd.sequence);
        platform::sequence_end(snd.sequence);
    }
    music.current = 0;
}

// Does not stop the sequence or clear the current track. It can be called with nothing allocated,
// and the path is kept.
void music_bank_free() {
    if (music.data) ZtMemoryFree(music.data);
    if (music.directory) ZtMemoryFree(music.directory);
    music.data = music.directory = nullptr;
    music.data_size = music.directory_size = 0;
    music.loaded_data_size = 0;
    music.directory_end = 0;
    music.track_count = 0;
}

// Called for triggers in the playing music. Value 0 acts on the trigger's channel by setting
// expression to 0, or by controller 107 when danger music is disabled. Value 1 selects bank 1 on
// that channel while the sequence is halted, then lets it go on. Other values are ignored.
void music_trigger_callback(platform::SequenceHandle* sequence, int channel, int value) {
    if (value == 0) {
        if (snd.danger_music_disabled)
            controller(channel, 107, 127);
        else
            controller(channel, 11, 0);
    } else if (value == 1) {
        platform::sequence_stop(sequence);
        controller(channel, 0, 1);
        platform::sequence_resume(sequence);
    }
}

// This machine has no AWE32 card: with the SoundFont steps in order, the first request to
// the card (its memory size) fails.
int awe32_load_soundfont(const char* name) {
    // With loading disabled the font is reported as loaded and no file is touched.
    if (snd.soundfont_load_disabled) {
        music.soundfont_loaded = 1;
        return 1;
    }
    if (!snd.music_installed || !snd.music_able || !awe32_driver()) {
        sound_logf("soundfont load error - MusicAble=0\n");
        return 0;
    }
    if (music.soundfont_loaded) awe32_unload_soundfont();
    // The buffer keeps at most 11 characters of the name; a null name becomes empty.
    std::snprintf(music.soundfont_name, sizeof music.soundfont_name, "%s", name ? name : "");
    char path[192];
    std::snprintf(path, sizeof path, "%s/%s.sbk", snd.music_path, music.soundfont_name);
    path[27] = '\0'; // the path is kept to 27 characters
    sound_logf("Request awe32 soundfont load - %s\n", path);
    const int f = sound_file_open(path);
    if (f < 0) {
        sound_logf("soundfont load error opening SBK file\n");
        return 0;
    }
    sound_file_close(f);
    sound_logf("soundfont load error accessing RAM size\n");
    return 0;
}

void awe32_unload_soundfont() {
    if (snd.soundfont_load_disabled || !snd.music_installed || !snd.music_able || !awe32_driver()) return;
    music.soundfont_loaded = 0;
}

u16 music_track_count() {
    return music.track_count;
}
u16 music_current_track() {
    return music.current;
}

// The order matters: the sequence is stopped and released before its driver is uninstalled, and
// the image memory is freed after both. The installed flags are cleared last because
// awe32_unload_soundfont tests them.
void music_shutdown_part() {
    if (music.current) {
        platform::sequence_stop(snd.sequence);
        platform::sequence_end(snd.sequence);
        music.current = 0;
    }
    awe32_unload_soundfont();
    // Set again here because the unload call returns early when font loading is disabled or the
    // driver is another one.
    music.soundfont_loaded = 0;
    platform::sequence_release(snd.sequence);
    snd.sequence = nullptr;
    platform::midi_uninstall(snd.midi_driver);
    snd.midi_driver = nullptr;
    // The platform layer is shared with digital sound, so it stays up while that is installed.
    if (!snd.sound_installed) sound_platform_stop();
    music_bank_free();
    snd.music_able = 0;
    snd.music_on = 0;
    snd.music_installed = 0;
}

// The buffers are freed first, since the assignment would lose their pointers. It also restores
// the default path and font name.
void music_reset_state() {
    music_bank_free();
    music = MusicState{};
}
