// rncpack IN OUT: writes IN to OUT packed (RNC method 1), or unchanged when packing
// does not make it shorter.
#include "tools/rncpack/rnc_pack.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rncpack IN OUT\n");
        return 2;
    }
    std::string message;
    const rncpack::Outcome outcome = rncpack::pack_file(argv[1], argv[2], &message);
    if (outcome == rncpack::Outcome::failed) {
        std::fprintf(stderr, "rncpack: %s\n", message.c_str());
        return 1;
    }
    std::printf("%s\n", message.c_str());
    return 0;
}
