/*
 * Starts another program named by a DOS path, either beside this process or in its place, and
 * finds this process's own path. Both ways go through prepare, which turns the DOS names into host
 * paths, checks the program and builds its arguments and environment before anything is changed.
 * The new program runs in the host folder that stands for the DOS current directory, which is why
 * relative paths in its settings are made absolute beforehand. Failures come back as false, with a
 * reason where the caller gave a place for it.
 */
#include "platform/process.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// Settings whose values are host paths, made absolute for the started program.
constexpr const char* kHostPathSettings[] = {"VORLAK_ROOT=", "VORLAK_REGISTRY=", "VORLAK_INPUT=",
                                             "VORLAK_SCREENSHOTS=", "VORLAK_REPORTS="};

struct Prepared {
    std::string host_program;
    std::string host_folder;
    std::vector<std::string> args;
    std::vector<std::string> environment;
};

// Changes nothing in this process; on false, the contents of p may be partly filled and must not
// be used.
bool prepare(const std::string& dos_program, const std::vector<std::string>& args, Prepared* p,
             std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (dos_program.empty()) return fail("no program named");
    if (!dos_to_host(dos_program.c_str(), &p->host_program)) return fail("the name " + dos_program + " is refused");
    struct stat st;
    // Existence is tested apart from the kind of file, so the caller can be told which of the two
    // failed. A folder passes stat but is then refused as not being a program.
    if (stat(p->host_program.c_str(), &st) != 0) return fail(dos_program + " does not exist");
    if (!S_ISREG(st.st_mode) || access(p->host_program.c_str(), X_OK) != 0)
        return fail(dos_program + " is not a program");
    if (!dos_to_host(directory_current().c_str(), &p->host_folder)) return fail("the current directory is refused");
    // A given list is the complete argv, including the program's own name as its first word. Only
    // an empty list gets that name filled in.
    p->args = args.empty() ? std::vector<std::string>{dos_program} : args;
    char here[PATH_MAX];
    const std::string cwd = getcwd(here, sizeof here) ? here : "/";
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        for (const char* prefix : kHostPathSettings) {
            const size_t n = std::strlen(prefix);
            // With the working folder /home/user, VORLAK_ROOT=../data becomes
            // VORLAK_ROOT=/home/data. Absolute and empty values are passed on as they are.
            if (entry.compare(0, n, prefix) == 0 && entry.size() > n && entry[n] != '/')
                entry = prefix + (std::filesystem::path(cwd) / entry.substr(n)).lexically_normal().string();
        }
        p->environment.push_back(std::move(entry));
    }
    return true;
}

// The result points into the strings of texts, so that vector must outlive it and stay unchanged.
// The closing null is the end mark that the exec calls require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

// Quotes only switch the meaning of blanks and are dropped, so a"b c"d is the single word ab cd.
// An open quote at the end or a line without words gives false and leaves *words alone; words may
// be null for a mere check.
bool process_split_command(const std::string& line, std::vector<std::string>* words) {
    std::vector<std::string> out;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Marks a word even when nothing stands between the quotes, so "" yields an empty
            // argument.
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) out.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) return false;
    if (in_word) out.push_back(word);
    if (out.empty()) return false;
    if (words) *words = std::move(out);
    return true;
}

bool process_start(const std::string& dos_program, const std::vector<std::string>& args, std::string* error) {
    Prepared p;
    if (!prepare(dos_program, args, &p, error)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder change is carried out in the child, so this process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, p.host_folder.c_str());
    std::vector<char*> argv = pointers(p.args);
    std::vector<char*> envp = pointers(p.environment);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, p.host_program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report through errno. Success means
    // that the program was started; its end is not waited for.
    if (result != 0) {
        if (error) *error = dos_program + ": " + std::strerror(result);
        return false;
    }
    return true;
}

// Returns only on failure, so false is the one result a caller can see; on success the new program
// has taken over the process.
bool process_replace(const std::string& dos_program, const std::vector<std::string>& args, std::string* error) {
    Prepared p;
    if (!prepare(dos_program, args, &p, error)) return false;
    char here[PATH_MAX];
    // Remembered because execve has no folder argument: this process has to move first, and must
    // move back if the call fails.
    const bool have_here = getcwd(here, sizeof here) != nullptr;
    if (chdir(p.host_folder.c_str()) != 0) {
        if (error) *error = "cannot enter " + p.host_folder;
        return false;
    }
    std::vector<char*> argv = pointers(p.args);
    std::vector<char*> envp = pointers(p.environment);
    execve(p.host_program.c_str(), argv.data(), envp.data());
    // Saved at once, since the calls below may overwrite errno.
    const int why = errno;
    // Back to the host folder this process had (the DOS current directory never depended on it).
    if (have_here && chdir(here) != 0) std::fprintf(stderr, "process: cannot return to %s\n", here);
    if (error) *error = dos_program + ": " + std::strerror(why);
    return false;
}

std::string process_own_host_path() {
    char buffer[PATH_MAX];
    // readlink does not terminate its text, so one byte of the buffer is held back for the zero
    // written below.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    buffer[n] = '\0';
    return buffer;
}

// False when the host path cannot be read or has no DOS name.
bool process_own_name(std::string* dos_name) {
    const std::string host = process_own_host_path();
    return !host.empty() && host_to_dos(host.c_str(), dos_name);
}

} // namespace platform
