#pragma once
// glibc keeps what a burst of work frees (the login, an index build) for later
// allocations, and keeps it in each thread's own arena: at rest the client holds megabytes
// it does not use. These give that memory back.

// Returns the free pages of every arena to the system; a few milliseconds, any thread.
void ReleaseFreeHeap();

// Caps the number of arenas: the client's threads mostly wait, so sharing a few arenas
// costs them nothing, while each arena of its own keeps partly used heaps. Before any
// thread starts.
void LimitHeapArenas(int arenas);
