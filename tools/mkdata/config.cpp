// The installed tree's configuration file, as the installer writes it.
#include "tools/mkdata/mkdata.h"

namespace mkdata {
namespace {

bool write_config(const Context& ctx) {
    return write_text(ctx.installed / "VORLAK.CFG",
                      "INSTALL_PATH=C:\\VORLAK\r\nINSTALL_TYPE=MAX\r\nLANGUAGE=ENG\r\n");
}

MKDATA_WRITER("config", write_config);

} // namespace
} // namespace mkdata
