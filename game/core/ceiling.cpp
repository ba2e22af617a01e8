#include "game/core/ceiling.h"

#include "game/core/structs.h"
#include "game/core/tools.h"

int ceiling_set_params(s32 maximum, s32 minimum, s32 step) {
    if (step <= 0) {
        report_error("ceiling", __LINE__, "Illegal ceiling step value");
        return 0;
    }
    if (maximum >= 16) {
        report_error("ceiling", __LINE__, "Max height is too high");
        return 0;
    }
    if (maximum < minimum) {
        report_error("ceiling", __LINE__, "Ceiling max height is smaller than min height");
        return 0;
    }
    const s32 distance = (maximum - minimum) / step;
    if (distance > 20) {
        report_error("ceiling", __LINE__, "Ceiling search distance too big");
        return 0;
    }
    CeilingParams p;
    p.max_height = maximum;
    p.min_height = minimum;
    p.step = step;
    p.search_distance = distance;
    p.search_offsets = (2 * distance + 1) * (2 * distance + 1);
    game.ceiling_params = p;
    return 1;
}
