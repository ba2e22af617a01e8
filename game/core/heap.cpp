#include "game/core/heap.h"

#include "game/core/setup.h"
#include "game/core/tools.h"
#include "library/dos/memory.h"
#include "library/general/log.h"

int graphics_heap_allocate() {
    if (graphics_heap) {
        report_error("heap", __LINE__, "Graphics heap already allocated");
        graphics_heap_release();
    }
    constexpr u32 kMB = 1048576, kStep = 16384, kFloor = 524288;
    u32 sizes[4];
    int n = 0;
    if (memory_class >= 32) sizes[n++] = 8 * kMB;
    if (memory_class >= 24) sizes[n++] = 5 * kMB;
    if (memory_class >= 16) sizes[n++] = 2 * kMB;
    for (int i = 0; i < n; ++i) {
        if ((graphics_heap = static_cast<u8*>(ZtMemoryAlloc(sizes[i])))) {
            graphics_heap_size = sizes[i];
            break;
        }
    }
    for (u32 size = 768 * 1024; !graphics_heap; size -= kStep) {
        if ((graphics_heap = static_cast<u8*>(ZtMemoryAlloc(size)))) {
            graphics_heap_size = size;
            break;
        }
        if (size < kFloor) {
            report_error("heap", __LINE__, "Unable to allocate Graphic Heap");
            return 0;
        }
    }
    ZtErrorLog("GraphicsHeap Size %d", static_cast<int>(graphics_heap_size));
    return 1;
}

void graphics_heap_release() {
    ZtMemoryFree(graphics_heap);
    graphics_heap = nullptr;
    graphics_heap_size = 0;
}

int graphics_heap_setup() {
    if (!graphics_heap) {
        report_error("heap", __LINE__, "Graphics Heap not allocated");
        return 0;
    }
    return 1;
}

void graphics_heap_reset() {}

void graphics_heap_close() {
    graphics_heap_reset();
    graphics_heap_release();
}

int graphics_heap_open() { return graphics_heap_allocate() && graphics_heap_setup() ? 1 : 0; }
