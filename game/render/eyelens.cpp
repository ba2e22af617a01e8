// Least form until the eye lens module lands: no buffers; the marks are kept.
#include "game/render/eyelens.h"

#include "game/core/structs.h"

void eyelens_alloc_buffers() {}
void eyelens_free_buffers() {
    game.current_lens = 0;
    game.state_flags &= ~0x02;
}
void eyelens_reinit(s32 /*lens*/) {}
