/*
 * Thin wrappers over glibc's malloc_trim and arena limit.
 */
#include "platform/HeapRelease.h"

#include <malloc.h>

void ReleaseFreeHeap() {
    malloc_trim(0);
}

void LimitHeapArenas(int arenas) {
    mallopt(M_ARENA_MAX, arenas);
}
