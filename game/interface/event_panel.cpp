// Least form until the event message panel lands: there is no open event to close.
#include "game/interface/event_panel.h"

void dungeon_open_event_close(s32 /*player*/) {}
