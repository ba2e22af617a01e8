// Writes the seed corpus of the input script harness: scripts of every event kind.
#include <filesystem>
#include <fstream>
#include <string>

// Writes each script to its own numbered file in the directory given, stopping with 1 at the first
// failure.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Times run backwards in all but the first script, so events need sorting. CRLF ends, blank
    // lines, tabs and the largest 32-bit time are covered too.
    const std::string scripts[] = {
        "# start a level and leave\n0 key enter press\n500 move 12 -7\n520 button left click\n9000 quit\n",
        "100 key 0x1C down\r\n100 key 0xE048 up\r\n\r\n50 key esc press\n60 key 0xE11D press\n",
        "0 button right down\n10 button middle up\n4294967295 move -16000 16000\n20 key f1 press\n",
        "7 key kp8 down\n\t7\tkey\tlshift\tup\n# comment\n3 key 1 press\n",
    };
    int n = 0;
    for (const auto& s : scripts) {
        std::ofstream f(dir / ("script" + std::to_string(n++)), std::ios::binary);
        f << s;
        if (!f) return 1;
    }
    return 0;
}
