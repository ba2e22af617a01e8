// The installed tree's configuration file, in the installer's own format: the tree is its
// own source (everything is installed), in English.
#include "dossetup/config.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {
namespace {

bool write_config(const Context& ctx) {
    char text[256];
    const s32 n = config_file_text(1, 1, "C:\\VORLAK", text, sizeof text);
    return n > 0 && write_file(ctx.installed / "VORLAK.CFG", text, static_cast<size_t>(n));
}

MKDATA_WRITER("config", write_config);

} // namespace
} // namespace mkdata
