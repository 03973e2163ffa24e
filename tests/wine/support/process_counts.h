// What this process holds, counted in ways that work under Wine as well as on Windows
// (where Wine answers GetGuiResources, GetProcessHandleCount and GetProcessMemoryInfo
// with 0): the GDI handle table, the system handle list, the thread's windows and the
// process heap.
#ifndef FRAGSCOPE_TESTS_PROCESS_COUNTS_H
#define FRAGSCOPE_TESTS_PROCESS_COUNTS_H

#include <windows.h>

#include <stddef.h>

#include <string>

namespace fstest {

// Live GDI objects of this process; -1 if the table cannot be read.
int gdiObjects();
// Kernel handles of this process, sockets among them; -1 if the list cannot be read.
// With types, each handle's type and value are appended to it ("type:handle ").
int kernelHandles(std::string* types = NULL);
// Windows of the calling thread, child windows included.
int threadWindows();
// Bytes in the busy blocks of the process heap (where the runtime's malloc takes them).
size_t heapBytesInUse();

// The processor time the calling thread has used, in ms. Windows counts it in clock ticks
// (10 to 16 ms), too coarse for bounds of tens of ms; under Wine the thread's own figure
// in nanoseconds comes from Linux's scheduler.
double threadProcessorMs();
// The performance counter, in ms.
double clockMs();

}  // namespace fstest

#endif
