// VLSPLASH2: the Windows launcher, or its DOS stub under VORLAK_SYSTEM=dos.
#include "launcher/launcher.h"
#include "launcher/stub.h"
#include "platform/process.h"
#include "platform/settings.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string system = platform::setting_text("SYSTEM");
    if (system == "dos") {
        // DOS hands a program its own full path; ours is the program file's name on its drive.
        std::string own;
        if (!platform::process_own_name(&own)) own = argc > 0 ? argv[0] : "";
        return launcher::stub_main(own.c_str());
    }
    if (!system.empty() && system != "windows") {
        std::fprintf(stderr, "VORLAK_SYSTEM: '%s' is neither windows nor dos\n", system.c_str());
        return 2;
    }
    return launcher::launcher_init_instance();
}
