// A stand-in for a program of the Windows edition (its game, a setup program, its
// uninstaller) or for the DOS installer: it appends what it was started with to the file
// named by LAUNCHER_STANDIN_RECORD and ends with exit code 0. A record:
//   start
//   program=<its own file, host path>
//   cwd=<the host folder it runs in>
//   arg=<each argument, the first being the name it was started by>
//   end
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* record = std::getenv("LAUNCHER_STANDIN_RECORD");
    if (!record) return 3;
    FILE* f = std::fopen(record, "a");
    if (!f) return 4;
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) self[n] = '\0';
    char here[PATH_MAX] = {};
    if (!getcwd(here, sizeof here)) here[0] = '\0';
    std::fprintf(f, "start\nprogram=%s\ncwd=%s\n", self, here);
    for (int i = 0; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
    std::fprintf(f, "end\n");
    std::fclose(f);
    return 0;
}
