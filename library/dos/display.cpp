/*
 * Defines the one shared display record, zeroed at start: null pointers, empty sizes.
 */
#include "library/dos/display.h"

DisplayRecord ztDisplay{};
