// The game program.
#include "game/core/game.h"
#include "game/core/setup.h"
#include "library/dos/time.h"
#include "platform/files.h" // exception: the program's own host path in DOS form, which only the machine knows

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::srand(ZtTimerClock());
    // The program sees its own name as the machine's file system names it.
    std::vector<char*> words(argv, argv + argc);
    std::string program;
    if (argc > 0 && platform::host_to_dos(argv[0], &program)) words[0] = program.data();
    words.push_back(nullptr);
    if (parse_command_line(argc, words.data()) == -1) return 0;
    const int started = game_startup();
    if (started) game_loop();
    game_shutdown();
    if (!started || exit_message_pending) {
        std::fputs(exit_message, stdout);
        std::fflush(stdout);
    }
    return exit_status;
}
