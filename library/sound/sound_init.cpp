// Sound library start-up and shut-down: the settings record, the environment
// overrides, the numbered log lines and the driver installation.
#include "library/dos/memory.h"
#include "library/sound/sound_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Brings the sound library up and down and holds its one shared state record, snd. sound_init
// applies environment overrides to the caller's settings, copies them into snd, then runs the
// digital start-up, the music start-up, the user timers and, when asked for, the sample stream and
// CD audio. Digital sound and music share one platform sound system, so a part that fails stops
// that system only if the other part is not able either. Failures are not returned: they show in
// the able and installed flags and in the log lines. sound_shutdown takes down what the flags say
// was started.
SoundLibraryState snd;

namespace {

// Null while nothing is captured. Both capture variables live outside snd, so
// sound_reset_for_tests leaves a running capture in place.
char* capture_buffer = nullptr;
size_t capture_capacity = 0;

// The text pool behind sound_settings_text.
constexpr u32 kTextPool = 16 * 144;
// Texts lie back to back, each with its NUL, and text_used is the offset of the first free byte.
// Nothing is ever removed or moved, so an address handed out keeps naming the same text, even
// after sound_reset_for_tests.
char text_pool[kTextPool];
u32 text_used = 0;
u8 text_region = 0;

// One sound type with its sample rate, its 16-bit flag and the type to try when its bank cannot be
// had; a next of 0 ends the search.
struct TypeInfo {
    u16 type;
    u32 rate;
    u8 sixteen;
    u16 next;
};
// The next fields form one chain from 1644 down to 800 with no way back, which is what makes the
// bank search in digital_startup end. Starting at 1622, it tries 1620, 1611, 1610, 822, 811 and
// 800, then gives up.
constexpr TypeInfo kTypes[] = {
    {1644, 44100, 1, 1640}, {1640, 44100, 1, 1622}, {1622, 22050, 1, 1620},
    {1620, 22050, 1, 1611}, {1611, 11025, 1, 1610}, {1610, 11025, 1, 822},
    {822, 22050, 0, 811},   {811, 11025, 0, 800},   {800, 11025, 0, 0},
};

// Gives null for a type outside the table, 0 included, so callers must test the result.
const TypeInfo* type_info(u16 type) {
    for (const auto& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// Cuts the text to fit and always ends it with a NUL; null becomes an empty text. The capacity is
// the whole size of the destination array, NUL included.
void copy_text(char* out, size_t capacity, const char* text) {
    std::snprintf(out, capacity, "%s", text ? text : "");
}

// The text a settings address names, or null.
const char* settings_text(ZtAddress address) {
    if (!address) return nullptr;
    return reinterpret_cast<const char*>(ZtAddressToPointer(address));
}

// The argument is the able flag of the other part. While digital sound starts, music_able still
// means that music is wanted, so the system is kept running for music_startup; when music fails,
// sound_able tells whether digital sound is using it.
void stop_system_unless(bool other_part) {
    if (!other_part) sound_platform_stop();
}

// Clears the flags only. Stopping the system and releasing a driver are left to the caller, since
// the failure paths differ in what they have already opened.
void digital_failed() {
    snd.sound_able = 0;
    snd.sound_on = 0;
}

// Installs a driver, finds a bank the driver's sound type can use, then sets up the voices. Each
// early return goes through digital_failed, and sound_installed is set only once the voices exist.
void digital_startup() {
    if (!snd.sound_able) return;
    sound_logf("TW3  - Init sound\n");
    sound_logf("TW4  - Default sound type -  %d\n", snd.sound_type);
    // Type 0 asks for no samples, so the part ends here before any driver is opened.
    if (snd.sound_type == 0) {
        if (!snd.music_able && snd.system_started) {
            sound_platform_stop();
            sound_logf("TW5  - No samples requested - AIL shutdown\n");
        }
        digital_failed();
        sound_logf("TW6  - No samples requested  \n");
        return;
    }
    sound_platform_start();
    // Pairs of preference number and value, set before a driver is installed. Number 4 follows the
    // voice setting with five to spare: the default of 10 samples gives 15.
    const s32 prefs[][2] = {{9, 0},
                            {0, 200},
                            {8, 1},
                            {1, static_cast<s32>(snd.system_playback_rate)},
                            {3, 100},
                            {4, static_cast<s32>(snd.max_samples + 5)},
                            {5, 127},
                            {6, 655},
                            {7, snd.stereo ? 1 : 0}};
    for (const auto& p : prefs) platform::audio_set_preference(p[0], p[1]);
    // Preference 17 is written only to turn it off; otherwise the platform's own value stands.
    if (!snd.preference17) platform::audio_set_preference(17, 0);

    if (const char* forced = std::getenv("TW_FORCE_SOUND_DRIVER")) {
        sound_logf("TW8  - Force sound driver environment active\n");
        char name[128] = "";
        unsigned io = 0;
        int irq = 0, dma8 = 0, dma16 = 0;
        // The name is limited to 127 characters to fit the buffer with its NUL. The port is read
        // as hexadecimal and the other three as decimal, so "X 220 5 1 5" gives port 544, then 5,
        // 1 and 5. Fields left out keep their 0.
        std::sscanf(forced, "%127s %x %d %d %d", name, &io, &irq, &dma8, &dma16);
        const platform::AudioPorts ports{static_cast<u16>(io), static_cast<u16>(irq), static_cast<u16>(dma8),
                                         static_cast<u16>(dma16)};
        snd.digital_driver = platform::digital_install_file(name, ports);
        if (!snd.digital_driver) {
            sound_logf("TW9  - MDSOUND environment driver installation - failed\n");
            stop_system_unless(snd.music_able);
            copy_text(snd.sound_driver_name, sizeof snd.sound_driver_name, "none");
            digital_failed();
            return;
        }
        copy_text(snd.sound_driver_name, sizeof snd.sound_driver_name, name);
        sound_logf("TW10 - MDSOUND environment driver installation - passed\n");
    } else {
        platform::AudioIniRecord ini{};
        bool ok = false;
        if (!platform::audio_read_ini(&ini, "DIG.INI")) {
            copy_text(snd.sound_driver_name, sizeof snd.sound_driver_name, "none");
            sound_logf("TW15 - Search for DIG.INI - failed\n");
        } else {
            sound_logf("TW11 - Search for DIG.INI - passed   \n");
            // A driver named None, in any letter case, is the user's choice and not a fault, so no
            // installation is tried.
            if (strcasecmp(ini.driver_name, "None") == 0) {
                sound_logf("TW12 - user requests no sound in SETSOUND   \n");
                stop_system_unless(snd.music_able);
                digital_failed();
                return;
            }
            // Success is 0 here, unlike audio_read_ini and digital_install_file, where zero or
            // null means failure.
            const int code = platform::digital_install_ini(&snd.digital_driver);
            if (code == 0) {
                copy_text(snd.sound_driver_name, sizeof snd.sound_driver_name, ini.driver_name);
                sound_logf("TW13 - DIG.INI driver installation - passed\n");
                ok = true;
            } else {
                snd.digital_driver = nullptr;
                copy_text(snd.sound_driver_name, sizeof snd.sound_driver_name, "none");
                sound_logf("TW14 - DIG.INI driver installation - failed %d\n", code);
            }
        }
        // Reached with ok false both when DIG.INI is missing and when its driver would not
        // install.
        if (!ok) {
            sound_logf("TW16 - all dig driver installation attempts failed - %s\n",
                       platform::audio_last_error());
            stop_system_unless(snd.music_able);
            digital_failed();
            return;
        }
    }

    sound_logf("TW18 - determine sound type to be loaded\n");
    // With loading disabled the sound type stays as requested and no bank is looked for, yet the
    // voices are still set up.
    if (snd.load_sounds_disabled) {
        sound_logf("TW19 - LoadSounds disabled\n");
    } else {
        // Tries the requested type, then each one further down the chain. A result of 1 ends with
        // that type in force and -1 ends at once, because without SOUND.DAT no other type can
        // succeed; other results move on to the next type. The result is left in snd.sound_type,
        // with 0 for none.
        for (;;) {
            sound_logf("TW19 - %d", snd.sound_type);
            const int r = sound_bank_alloc(snd.sound_type);
            if (r == 1) {
                sound_logf(" - allocation successful\n");
                break;
            }
            if (r == -1) {
                sound_logf(" - no sound.dat\n");
                snd.sound_type = 0;
                break;
            }
            sound_logf(r == 0 ? " - cannot allocate\n" : " - not present in sound.dat\n");
            const TypeInfo* t = type_info(snd.sound_type);
            // A type outside the table has no next type: it ends as type 0 does.
            snd.sound_type = t ? t->next : 0;
            if (snd.sound_type == 0) break;
        }
    }
    // Here the driver is already installed, so unlike the earlier failures this one must also
    // uninstall it and clear the pointer.
    if (snd.sound_type == 0) {
        sound_logf("TW20 - cannot allocate for digital samples\n");
        copy_text(snd.sound_driver_name, sizeof snd.sound_driver_name, "none");
        stop_system_unless(snd.music_able);
        digital_failed();
        platform::digital_uninstall(snd.digital_driver);
        snd.digital_driver = nullptr;
        return;
    }
    // The rate follows the type that was found, not the one requested: a request for 1622 that
    // ends at 1611 gives 11025 instead of 22050. A type outside the table, possible when loading
    // is disabled, leaves both values as they were.
    if (const TypeInfo* t = type_info(snd.sound_type)) {
        snd.sample_rate = t->rate;
        snd.sixteen_bit = t->sixteen;
    }
    // Voices: max samples, at most the table's 32 (more are clamped).
    voice_count = static_cast<int>(snd.max_samples > kMaxSampleVoices ? kMaxSampleVoices : snd.max_samples);
    // Voices start at pitch 100 and pan 64, which the zeroed record would not give. Entries from
    // voice_count up are not touched.
    for (int i = 0; i < voice_count; ++i) {
        voice_table[i] = SampleVoice{};
        voice_table[i].handle = platform::sample_allocate(snd.digital_driver);
        voice_table[i].pitch = 100;
        voice_table[i].pan = 64;
    }
    snd.sound_installed = 1;
    sound_logf("TW24 - Init sound completed\n");
    // A forced volume of 0 counts as no override. Values above 127 are ignored and the volume
    // already in snd stays; a negative override ends up there too, since -1 becomes 4294967295 as
    // a u32.
    const u32 wanted =
        snd.forced_sound_master_volume ? snd.forced_sound_master_volume : snd.digital_master_volume;
    if (wanted <= 127) snd.digital_master_volume = wanted;
    platform::digital_set_master_volume(snd.digital_driver, static_cast<int>(snd.digital_master_volume));
}

// Pairs a MIDI driver file name with the letter that picks the music bank.
struct LetterName {
    const char* name;
    const char* letter;
};
// Compared without regard to letter case. A driver missing from this table is not refused:
// music_startup then asks the platform for its type.
constexpr LetterName kMidiLetters[] = {
    {"ADLIB.MDI", "f"},   {"ADLIBG.MDI", "f"},   {"OPL3.MDI", "f"},     {"PAS.MDI", "f"},
    {"PASPLUS.MDI", "f"}, {"SBLASTER.MDI", "f"}, {"SBPRO1.MDI", "f"},   {"SBPRO2.MDI", "f"},
    {"ESFM.MDI", "f"},    {"MPU401.MDI", "g"},   {"SNDSCAPE.MDI", "g"}, {"ULTRA.MDI", "g"},
    {"MT32MPU.MDI", "r"}, {"SBAWE32.MDI", "w"},
};

// Must run after digital_startup has settled sound_able, because that flag decides whether the
// shared system is stopped.
void music_failed() {
    stop_system_unless(snd.sound_able);
    snd.music_able = 0;
    snd.music_on = 0;
}

// Installs a MIDI driver, takes one sequence from it, settles the bank letter in snd.midi_type and
// then allocates the bank. The letter has to be final before music_bank_alloc is called, because
// the one retry works by changing it.
void music_startup() {
    if (!snd.music_able) return;
    sound_logf("TW25 - Init Music\n");
    sound_platform_start();
    const s32 prefs[][2] = {{11, 120}, {12, 1}, {13, 127}, {14, 1}, {15, 0}, {16, 12}};
    for (const auto& p : prefs) platform::audio_set_preference(p[0], p[1]);
    if (!snd.preference17) platform::audio_set_preference(17, 0);

    if (const char* forced = std::getenv("TW_FORCE_MIDI_DRIVER")) {
        sound_logf("TW29 - Force midi driver environment active\n");
        char name[128] = "";
        unsigned io = 0;
        int irq = 0, dma8 = 0, dma16 = 0;
        // Same layout as the forced sound driver: name, hexadecimal port, then three decimal
        // numbers, with 0 for what is left out.
        std::sscanf(forced, "%127s %x %d %d %d", name, &io, &irq, &dma8, &dma16);
        const platform::AudioPorts ports{static_cast<u16>(io), static_cast<u16>(irq), static_cast<u16>(dma8),
                                         static_cast<u16>(dma16)};
        snd.midi_driver = platform::midi_install_file(name, ports);
        if (!snd.midi_driver) {
            sound_logf("TW30 - MDMUSIC environment driver installation - failed\n");
            music_failed();
            return;
        }
        sound_logf("TW31 - MDMUSIC environment driver installation - passed\n");
        copy_text(snd.music_driver_name, sizeof snd.music_driver_name, name);
    } else {
        platform::AudioIniRecord ini{};
        bool ok = false;
        if (!platform::audio_read_ini(&ini, "MDI.INI")) {
            sound_logf("TW36 - Search for MDI.INI - failed\n");
        } else {
            sound_logf("TW32 - Search for MDI.INI - passed\n");
            if (strcasecmp(ini.driver_name, "None") == 0) {
                sound_logf("TW33 - user requests no music in SETSOUND\n");
                copy_text(snd.music_driver_name, sizeof snd.music_driver_name, "none");
                music_failed();
                return;
            }
            if (platform::midi_install_ini(&snd.midi_driver) == 0) {
                sound_logf("TW34 - MDI.INI driver installation - passed\n");
                copy_text(snd.music_driver_name, sizeof snd.music_driver_name, ini.driver_name);
                ok = true;
            } else {
                snd.midi_driver = nullptr;
                sound_logf("TW35 - MDI.INI driver installation - failed\n");
            }
        }
        if (!ok) {
            sound_logf("TW37 - all music driver installation attempts failed - %s\n",
                       platform::audio_last_error());
            copy_text(snd.music_driver_name, sizeof snd.music_driver_name, "none");
            music_failed();
            return;
        }
    }

    // The sequence belongs to this driver, so the later failure paths that uninstall the driver
    // clear this pointer as well.
    snd.sequence = platform::sequence_allocate(snd.midi_driver);
    // A letter forced from the environment is taken as it is: no table lookup, no SoundFont load
    // and no change to "g" further down.
    if (!snd.midi_type_forced) {
        const char* letter = nullptr;
        for (const auto& m : kMidiLetters)
            if (strcasecmp(m.name, snd.music_driver_name) == 0) letter = m.letter;
        if (letter) {
            copy_text(snd.midi_type, sizeof snd.midi_type, letter);
            if (letter[0] == 'w') {
                // The installed flag is raised for the SoundFont load alone and dropped straight
                // after, since the bank allocation can still fail and music must not count as
                // installed until then.
                snd.music_installed = 1;
                const int loaded = awe32_load_soundfont("Tarnwick");
                snd.music_installed = 0;
                if (!loaded) {
                    // Without its SoundFont a "w" driver is treated as an ordinary "g" one.
                    copy_text(snd.midi_type, sizeof snd.midi_type, "g");
                    sound_logf("TW38 - awe32 soundfont not loaded\n");
                } else {
                    sound_logf("TW38 - awe32 soundfont loaded\n");
                }
            }
        } else {
            // For drivers not in the table: type 0 takes letter "g", types 1 and 2 take "f", and
            // any other type ends music altogether.
            const int type = platform::midi_driver_type(snd.midi_driver);
            if (type == 0) {
                copy_text(snd.midi_type, sizeof snd.midi_type, "g");
            } else if (type == 1 || type == 2) {
                copy_text(snd.midi_type, sizeof snd.midi_type, "f");
            } else {
                platform::midi_uninstall(snd.midi_driver);
                snd.midi_driver = nullptr;
                snd.sequence = nullptr;
                music_failed();
                sound_logf("TW39 - music driver type not supported\n");
                return;
            }
        }
    }

    if (snd.load_music_disabled) {
        sound_logf("TW40 - LoadMusic Disabled\n");
    } else {
        sound_logf("TW40 - music%s bank allocation", snd.midi_type);
        int r = music_bank_alloc();
        // Only -2, the bank letter missing from MUSIC.DAT, is worth a second try with "g". A
        // missing file or a failed allocation would not be helped by another letter.
        if (snd.midi_type[0] == 'w' && !snd.midi_type_forced && r == -2) {
            sound_logf(" - not present in music.dat\n");
            copy_text(snd.midi_type, sizeof snd.midi_type, "g");
            sound_logf("TW40A - music%s bank allocation", snd.midi_type);
            r = music_bank_alloc();
        }
        if (r > 0) {
            sound_logf(" - allocation successful\n");
        } else {
            sound_logf(r == -1  ? " - no music.dat\n"
                       : r == 0 ? " - cannot allocate\n"
                                : " - not present in music.dat\n");
            // The SoundFont may have been loaded above, so it is released while its driver is
            // still installed.
            awe32_unload_soundfont();
            platform::midi_uninstall(snd.midi_driver);
            snd.midi_driver = nullptr;
            snd.sequence = nullptr;
            music_failed();
            return;
        }
    }
    sound_logf("TW41 - Init music completed\n");
    snd.music_installed = 1;
    // Same rule as for digital sound: 0 means no override, and values above 127 leave the current
    // volume alone.
    const u32 wanted = snd.forced_midi_master_volume ? snd.forced_midi_master_volume : snd.midi_master_volume;
    if (wanted <= 127) snd.midi_master_volume = wanted;
    platform::midi_set_master_volume(snd.midi_driver, static_cast<int>(snd.midi_master_volume));
}

} // namespace

// Formats into the shared snd.log_line and cuts what does not fit, so no argument may point into
// that buffer. No line end is added, which lets two calls build one line, as in "TW19 - 1622"
// followed by " - allocation successful".
void sound_logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(snd.log_line, sizeof snd.log_line, format, args);
    va_end(args);
    sound_log(snd.log_line);
}

// Writes the text as it stands, so percent signs in it are harmless. The capture works whether or
// not log_on is set.
void sound_log(const char* text) {
    if (!text) return;
    if (snd.log_on) {
        std::fputs(text, stdout);
    }
    if (capture_buffer && capture_capacity) {
        // Appends behind what is already there. Once the buffer is full, one byte remains, which
        // takes just the NUL, so further text is dropped.
        const size_t used = std::strlen(capture_buffer);
        std::snprintf(capture_buffer + used, capture_capacity - used, "%s", text);
    }
}

void sound_log_capture(char* buffer, size_t capacity) {
    capture_buffer = buffer;
    capture_capacity = buffer ? capacity : 0;
    // The buffer must start as an empty text because sound_log finds its end with strlen.
    if (buffer && capacity) buffer[0] = '\0';
}

// Both start-ups call this, and the flag makes the second call do nothing.
void sound_platform_start() {
    if (snd.system_started) return;
    platform::audio_startup();
    snd.system_started = 1;
}

// Does nothing when the system is not running, so failure paths and shutdown may call it freely.
void sound_platform_stop() {
    if (!snd.system_started) return;
    platform::audio_shutdown();
    snd.system_started = 0;
}

ZtAddress sound_settings_text(const char* text) {
    if (!text) return 0;
    // The pool is registered as a library address region on first use; a region of 0 means not
    // registered, so a failed attempt is tried again on the next call.
    if (!text_region) text_region = ZtAddressRegister(text_pool, kTextPool);
    if (!text_region) return 0;
    // Steps from text to text by length plus one: "Sound" at 0 puts the next text at 6. A text
    // longer than 143 characters is compared by its first 143, since that is all that was stored.
    for (u32 at = 0; at < text_used; at += static_cast<u32>(std::strlen(text_pool + at)) + 1)
        if (std::strncmp(text_pool + at, text, 143) == 0 &&
            std::strlen(text_pool + at) == std::min<size_t>(std::strlen(text), 143))
            return ZtAddressMake(text_region, at);
    const u32 length = static_cast<u32>(std::min<size_t>(std::strlen(text), 143));
    // When the pool is full the result is 0, which the settings record reads as no path.
    if (text_used + length + 1 > kTextPool) return 0;
    const u32 at = text_used;
    std::memcpy(text_pool + at, text, length);
    text_pool[at + length] = '\0';
    text_used += length + 1;
    return ZtAddressMake(text_region, at);
}

// Clears the whole record first, so streamed sound and CD audio are off and none of the "off"
// switches is set. The three equal paths share one pool entry and one address.
void sound_settings_set_defaults(SoundSettings& s) {
    s = SoundSettings{};
    s.sound_path = sound_settings_text("Sound");
    s.music_path = sound_settings_text("Sound");
    s.driver_path = sound_settings_text("Sound");
    s.sound_type = 1622;
    s.wanted = 3;
    s.max_samples = 10;
    s.stereo = 1;
    s.preference17 = 1;
}

// Changes the caller's record: several overrides are written into it, so the game sees them
// afterwards. All overrides must come before the copy into snd and before the start-ups, which
// read snd alone.
void sound_init(SoundSettings& s) {
    if (std::getenv("TW_DEBUG_AUDIO")) snd.log_on = 1;
    sound_logf("BUILD %d compiled %d\n", 15, 30597);

    const char* driver_path = settings_text(s.driver_path);
    const char* sound_path = settings_text(s.sound_path);
    const char* music_path = settings_text(s.music_path);
    // The variable must exist, as atoi cannot take null; each use therefore tests getenv first.
    // Text that is not a number gives 0.
    auto number = [](const char* name) { return std::atoi(std::getenv(name)); };
    if (std::getenv("TW_FORCE_MAX_SAMPLES")) {
        // Kept in eight bits, so 300 arrives as 44, and the voice table then limits that to 32.
        s.max_samples = static_cast<u8>(number("TW_FORCE_MAX_SAMPLES"));
        sound_logf("System override - ForceMaxNumberOfSamples %d\n", s.max_samples);
    }
    if (std::getenv("TW_FORCE_MIDI_SEQUENCE_NUMBER")) {
        snd.forced_midi_sequence = static_cast<u32>(number("TW_FORCE_MIDI_SEQUENCE_NUMBER"));
        sound_logf("System override - ForceMidiSequenceNumber %d\n",
                   static_cast<int>(snd.forced_midi_sequence));
    }
    if (std::getenv("TW_FORCE_REDBOOK_TRACK")) {
        snd.forced_redbook_track = static_cast<u32>(number("TW_FORCE_REDBOOK_TRACK"));
        sound_logf("System override - ForceRedbookTrack %d\n", static_cast<int>(snd.forced_redbook_track));
    }
    if (std::getenv("TW_FORCE_SOUND_TYPE")) {
        s.sound_type = static_cast<u16>(number("TW_FORCE_SOUND_TYPE"));
        sound_logf("System override - ForceSoundType %d\n", s.sound_type);
    }
    // The switches: present in the environment, they set one flag.
    const struct {
        const char* name;
        u8* flag;
        u8 value;
        const char* line;
    } switches[] = {
        {"TW_FORCE_SOUND_DISABLE", &snd.sound_able, 0, "System override - ForceSoundDisable \n"},
        {"TW_FORCE_MUSIC_DISABLE", &snd.music_able, 0, "System override - ForceMusicDisable \n"},
        {"TW_FORCE_REDBOOK_DISABLE", &s.cd_audio, 0, "System override - ForceRedbookDisable \n"},
        {"TW_FORCE_DANGER_MUSIC_DISABLE", &s.danger_music_off, 1,
         "System override - ForceDangerMusicDisable\n"},
        {"TW_FORCE_LOAD_SOUNDS_DISABLE", &s.load_sounds_off, 1, "System override - ForceLoadSoundsDisable\n"},
        {"TW_FORCE_LOAD_MUSIC_DISABLE", &s.load_music_off, 1, "System override - ForceLoadMusicDisable\n"},
        {"TW_FORCE_SOUNDFONT_LOAD_DISABLE", &s.soundfont_off, 1,
         "System override - ForceSoundfontLoadDisable\n"},
    };
    // Presence alone counts, even with an empty value. The first two switches clear flags in snd
    // directly, and nothing later in sound_init raises those again; the others go into the record
    // and take effect when it is read below.
    for (const auto& sw : switches) {
        if (!std::getenv(sw.name)) continue;
        *sw.flag = sw.value;
        sound_logf("%s", sw.line);
    }
    if (std::getenv("TW_FORCE_SOUND_MASTER_VOLUME")) {
        snd.forced_sound_master_volume = static_cast<u32>(number("TW_FORCE_SOUND_MASTER_VOLUME"));
        sound_logf("System override - ForceSoundMasterVolume %d\n",
                   static_cast<int>(snd.forced_sound_master_volume));
    }
    if (std::getenv("TW_FORCE_MIDI_MASTER_VOLUME")) {
        snd.forced_midi_master_volume = static_cast<u32>(number("TW_FORCE_MIDI_MASTER_VOLUME"));
        sound_logf("System override - ForceMidiMasterVolume %d\n",
                   static_cast<int>(snd.forced_midi_master_volume));
    }
    if (std::getenv("TW_FORCE_REDBOOK_VOLUME")) {
        snd.forced_redbook_volume = static_cast<u32>(number("TW_FORCE_REDBOOK_VOLUME"));
        sound_logf("System override - ForceRedbookVolume %d\n", static_cast<int>(snd.forced_redbook_volume));
    }
    if (std::getenv("TW_FORCE_MONO")) {
        s.stereo = 0;
        sound_logf("System override - ForceMono\n");
    }
    if (std::getenv("TW_FORCE_SYSTEM_PLAYBACK_RATE")) {
        snd.system_playback_rate = static_cast<u32>(number("TW_FORCE_SYSTEM_PLAYBACK_RATE"));
        sound_logf("System override - ForceSystemPlaybackRate %d\n",
                   static_cast<int>(snd.system_playback_rate));
    }
    if (const char* v = std::getenv("TW_FORCE_SOUND_DRIVER_PATH")) {
        driver_path = v;
        sound_logf("System override - ForceSoundDriverPath %s\n", v);
    }
    if (const char* v = std::getenv("TW_FORCE_SOUND_DATA_PATH")) {
        sound_path = v;
        sound_logf("System override - ForceSoundDataPath %s\n", v);
    }
    if (const char* v = std::getenv("TW_FORCE_MUSIC_DATA_PATH")) {
        music_path = v;
        sound_logf("System override - ForceMusicDataPath %s\n", v);
    }
    // Setting midi_type_forced along with the letter is what keeps music_startup from replacing
    // it.
    if (const char* v = std::getenv("TW_FORCE_MIDI_TYPE")) {
        copy_text(snd.midi_type, sizeof snd.midi_type, v);
        snd.midi_type_forced = 1;
        sound_logf("System override - ForceMidiType %s\n", snd.midi_type);
    }

    // Must come before the start-ups, which ask for DIG.INI and MDI.INI by bare file name.
    if (driver_path) platform::audio_set_driver_directory(driver_path);
    // The folder "sound" is the fallback for a path address of 0 with no override.
    copy_text(snd.music_path, sizeof snd.music_path, "sound");
    copy_text(snd.sound_path, sizeof snd.sound_path, "sound");
    if (sound_path) copy_text(snd.sound_path, sizeof snd.sound_path, sound_path);
    if (music_path) copy_text(snd.music_path, sizeof snd.music_path, music_path);

    snd.max_samples = s.max_samples;
    snd.sound_type = s.sound_type;
    // These settings work one way: they can switch a feature off in snd but not on again, so a
    // later sound_init with stereo 1 does not undo an earlier 0. The "off" fields count only when
    // exactly 1.
    if (s.preference17 == 0) snd.preference17 = 0;
    if (s.stereo == 0) snd.stereo = 0;
    if (s.danger_music_off == 1) snd.danger_music_disabled = 1;
    if (s.load_sounds_off == 1) snd.load_sounds_disabled = 1;
    if (s.load_music_off == 1) snd.load_music_disabled = 1;
    if (s.soundfont_off == 1) snd.soundfont_load_disabled = 1;

    sound_logf("TW1  - MA   %d\n", snd.music_able);
    sound_logf("TW2  - SA   %d\n", snd.sound_able);
    // Clears but never sets, so a part disabled through the environment stays disabled even when
    // its bit is set. A value of 1 leaves music only, 2 digital sound only.
    if (!(s.wanted & 1)) snd.music_able = 0;
    if (!(s.wanted & 2)) snd.sound_able = 0;

    // Digital sound goes first: its failure paths read music_able as a wish still to be met, while
    // those of music read sound_able as a settled result.
    digital_startup();
    music_startup();
    user_timers_reset();
    if (s.streamed_sound) {
        stream_init();
        snd.stream_started = 1;
    }
    if (s.cd_audio) redbook_init();

    sound_logf("TW54 - MA   %d\n", snd.music_able);
    sound_logf("TW55 - SA   %d\n", snd.sound_able);
    sound_logf("TW56 - music driver = %s\n", snd.music_driver_name);
    sound_logf("TW57 - sound driver = %s\n", snd.sound_driver_name);
}

// The stream and CD audio go down before music and samples. Each part is guarded by its own flag,
// apart from redbook_shutdown, which is called whether or not redbook_init ran.
void sound_shutdown() {
    if (snd.stream_started) {
        stream_shutdown();
        snd.stream_started = 0;
    }
    redbook_shutdown();
    if (snd.music_installed) music_shutdown_part();
    if (snd.sound_installed) {
        sample_stop_all();
        samples_shutdown();
        // The shared system is stopped here only if music is no longer marked installed at this
        // point.
        if (!snd.music_installed) sound_platform_stop();
        sound_bank_free();
        snd.sound_able = 0;
        snd.sound_on = 0;
        snd.sound_installed = 0;
    }
}

void sound_reset_for_tests() {
    sound_shutdown();
    // Catches a system left running with no part installed. It has to come before snd is
    // overwritten, because system_started is kept there.
    sound_platform_stop();
    const u8 log_on = 0;
    snd = SoundLibraryState{};
    snd.log_on = log_on;
    music_reset_state();
    samples_reset_state();
    banks_reset_state();
    redbook_reset_state();
    stream_reset_state();
}

// Installed rises only at the end of a successful start-up, whereas able is already set beforehand
// and drops when the part is unwanted, disabled or fails.
u8 sound_is_installed() {
    return snd.sound_installed;
}
u8 music_is_installed() {
    return snd.music_installed;
}
u8 sound_is_able() {
    return snd.sound_able;
}
u8 music_is_able() {
    return snd.music_able;
}
u8 sound_is_on() {
    return snd.sound_on;
}
u8 music_is_on() {
    return snd.music_on;
}
u8 sound_is_stereo() {
    return snd.stereo;
}
u32 sound_get_master_volume() {
    return snd.digital_master_volume;
}
u32 music_get_master_volume() {
    return snd.midi_master_volume;
}
platform::DigitalDriver* sound_get_digital_driver() {
    return snd.digital_driver;
}
platform::MidiDriver* music_get_midi_driver() {
    return snd.midi_driver;
}
platform::SequenceHandle* music_get_sequence() {
    return snd.sequence;
}
// After start-up this may be a lower type than requested, or 0 when no bank was found.
u16 sound_get_sound_type() {
    return snd.sound_type;
}
u32 sound_get_sample_rate() {
    return snd.sample_rate;
}
// Points into snd rather than to a copy, so the text changes when music_startup picks another
// letter.
const char* music_type_letter() {
    return snd.midi_type;
}
