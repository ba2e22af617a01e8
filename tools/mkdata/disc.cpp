// The disc tree D:\VORLAK, written once the installed tree is complete:
//   DATA, LDATA, LEVELS, SOUND  the game's data as the installed tree has it (the sound
//                               configuration files are the installer's to write)
//   DATA\ENGLISH\TEXT.DAT, SOUND\SPEECH\ENGLISH\SPEECH.DAT, SOUND\ATLAS\ENGLISH\*.WAV
//                               the language's files, which the installer copies by
//                               language; FRENCH, GERMAN ... DUTCH beside ENGLISH hold
//                               the same files
//   VORLAK.EXE                  the game program under its DOS name
//   DOSSETUP\SETUP.EXE          the installer, beside its own data (setup_data.cpp)
// and, at the root of the disc, the launcher D:\VLSPLASH2.EXE beside its bitmaps
// (launcher_data.cpp).
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <strings.h>

namespace mkdata {

namespace fs = std::filesystem;

namespace {

bool copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        if (strcasecmp(name.c_str(), "DIG.INI") == 0 || strcasecmp(name.c_str(), "MDI.INI") == 0) continue;
        if (e.is_directory()) {
            if (!copy_tree(e.path(), to / name)) return false;
        } else if (!fs::copy_file(e.path(), to / name, fs::copy_options::overwrite_existing, ec)) {
            std::fprintf(stderr, "mkdata: cannot copy %s\n", e.path().c_str());
            return false;
        }
    }
    return !ec;
}

// Copies the files of a folder (not its subfolders) that end in `extension` into `to`.
bool copy_files(const fs::path& from, const std::string& extension, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.size() < extension.size() ||
            strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) != 0)
            continue;
        if (!fs::copy_file(e.path(), to / name, fs::copy_options::overwrite_existing, ec)) return false;
    }
    return !ec;
}

bool copy_program(const char* program, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!fs::copy_file(program, to, fs::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "mkdata: cannot copy the program %s\n", program);
        return false;
    }
    fs::permissions(to,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    return !ec;
}

} // namespace

bool write_disc_tree(const Context& ctx) {
    const fs::path disc = ctx.disc / "VORLAK";
    for (const char* folder : {"DATA", "LDATA", "LEVELS", "SOUND"})
        if (!copy_tree(ctx.installed / folder, disc / folder)) return false;
    std::error_code ec;
    fs::create_directories(disc / "DATA" / "ENGLISH", ec);
    fs::create_directories(disc / "SOUND" / "SPEECH" / "ENGLISH", ec);
    if (!fs::copy_file(ctx.installed / "DATA" / "TEXT.DAT", disc / "DATA" / "ENGLISH" / "TEXT.DAT",
                       fs::copy_options::overwrite_existing, ec) ||
        !fs::copy_file(ctx.installed / "SOUND" / "SPEECH.DAT",
                       disc / "SOUND" / "SPEECH" / "ENGLISH" / "SPEECH.DAT",
                       fs::copy_options::overwrite_existing, ec) ||
        !copy_files(ctx.installed / "SOUND" / "ATLAS", ".WAV", disc / "SOUND" / "ATLAS" / "ENGLISH")) {
        std::fprintf(stderr, "mkdata: cannot write the disc's language files\n");
        return false;
    }
    // The game's texts and speech are English only: every other language's folders hold
    // the same files (linked where the file system can), so that an install in any
    // language finds what it copies.
    for (const char* language : {"FRENCH", "GERMAN", "ITALIAN", "SPANISH", "SWEDISH", "POLISH", "DUTCH"})
        for (const char* folder : {"DATA", "SOUND/SPEECH", "SOUND/ATLAS"}) {
            const fs::path from = disc / folder / "ENGLISH", to = disc / folder / language;
            fs::create_directories(to, ec);
            for (const auto& e : fs::directory_iterator(from, ec)) {
                if (!e.is_regular_file()) continue;
                fs::remove(to / e.path().filename(), ec);
                fs::create_hard_link(e.path(), to / e.path().filename(), ec);
                if (ec && !fs::copy_file(e.path(), to / e.path().filename(),
                                         fs::copy_options::overwrite_existing, ec)) {
                    std::fprintf(stderr, "mkdata: cannot write the disc's %s files\n", language);
                    return false;
                }
            }
        }
#if defined(VORLAK_GAME_PROGRAM) && defined(VORLAK_SETUP_PROGRAM) && defined(VORLAK_LAUNCHER_PROGRAM)
    return copy_program(VORLAK_GAME_PROGRAM, disc / "VORLAK.EXE") &&
           copy_program(VORLAK_SETUP_PROGRAM, disc / "DOSSETUP" / "SETUP.EXE") &&
           copy_program(VORLAK_LAUNCHER_PROGRAM, ctx.disc / "VLSPLASH2.EXE");
#else
    (void)copy_program;
    return true;
#endif
}

} // namespace mkdata
