// The slab set and the cube kinds: DATA\Cube.dat, DATA\tmapanim.dat, DATA\SLABS.CLM,
// DATA\SLABS.DAT, DATA\SLABS.TNG and DATA\ceiling.txt.
#include "tools/mkdata/levels_build.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {
namespace {

bool write_slabs(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    const levels_build::SlabSetFiles set = levels_build::slab_set_files();
    return write_file(data / "Cube.dat", levels_build::cube_file()) &&
           write_file(data / "tmapanim.dat", levels_build::texture_animation_file()) &&
           write_file(data / "SLABS.CLM", set.clm) && write_file(data / "SLABS.DAT", set.dat) &&
           write_file(data / "SLABS.TNG", set.tng) &&
           write_text(data / "ceiling.txt", levels_build::ceiling_text());
}

MKDATA_WRITER("slabs", write_slabs);

} // namespace
} // namespace mkdata
