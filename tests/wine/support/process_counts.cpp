#include "tests/wine/support/process_counts.h"

#include <stdio.h>

#include <winternl.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace fstest {

// Where the process environment block names the GDI handle table. A 32-bit process of a
// 64-bit Wine has it only in its 64-bit block, reached through the 64-bit thread block that
// the 32-bit one's GdiBatchCount points to.
static const void* gdiHandleTable() {
    char* peb = (char*)NtCurrentTeb()->ProcessEnvironmentBlock;
#ifdef _WIN64
    return *(const void* const*)(peb + 0xF8);
#else
    const void* table = *(const void* const*)(peb + 0x94);
    ULONG teb64 = *(const ULONG*)((const char*)NtCurrentTeb() + 0xF70);
    if (table != NULL || teb64 == 0) return table;
    uint64_t peb64 = *(const uint64_t*)(uintptr_t)(teb64 + 0x60);
    return peb64 == 0 ? NULL : (const void*)(uintptr_t) * (const uint64_t*)(uintptr_t)(peb64 + 0xF8);
#endif
}

// Live GDI objects of this process: the used entries of the GDI handle table that the
// process environment block points to (what GetGuiResources counts on Windows, where
// Wine only has a stub).
int gdiObjects() {
    // Wine's entry has the same 64-bit fields in 32-bit processes.
    struct Entry {
        uint64_t object;
        uint32_t owner;
        uint16_t unique;
        uint8_t type;
        uint8_t flags;
        uint64_t user;
    };
    const Entry* table = (const Entry*)gdiHandleTable();
    if (table == NULL) return -1;
    int used = 0;
    for (int i = 0; i < 0x10000; i++) used += table[i].type != 0;
    return used;
}

// Kernel handles of this process, from the system handle list (Wine's sockets are
// kernel handles too).
int kernelHandles(std::string* types) {
    struct HandleEntry {
        ULONG pid;
        BYTE type;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    typedef LONG(NTAPI * QueryFunc)(ULONG, PVOID, ULONG, PULONG);
    QueryFunc query = (QueryFunc)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    std::vector<char> buffer(1 << 22);
    ULONG length = 0;
    if (query == NULL || query(16 /* SystemHandleInformation */, buffer.data(), (ULONG)buffer.size(), &length) != 0)
        return -1;
    ULONG count = *(ULONG*)buffer.data();
    const HandleEntry* entries = (const HandleEntry*)(buffer.data() + sizeof(ULONG_PTR));
    int mine = 0;
    for (ULONG i = 0; i < count; i++) {
        if (entries[i].pid != GetCurrentProcessId()) continue;
        mine++;
        if (types != NULL) *types += std::to_string(entries[i].type) + ":" + std::to_string(entries[i].handle) + " ";
    }
    return mine;
}

static BOOL CALLBACK countWindow(HWND window, LPARAM count) {
    ++*(int*)count;
    EnumChildWindows(window, countWindow, count);
    return TRUE;
}

// Windows of this thread, children included: the USER objects a plug-in makes, which
// GetGuiResources does not count under Wine.
int threadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindow, (LPARAM)&count);
    return count;
}

size_t heapBytesInUse() {
    HANDLE heap = GetProcessHeap();
    size_t bytes = 0;
    if (!HeapLock(heap)) return 0;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = NULL;
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heap);
    return bytes;
}

double threadProcessorMs() {
    FILE* file = fopen("Z:\\proc\\thread-self\\schedstat", "r");
    if (file != NULL) {
        unsigned long long runNs = 0;
        int read = fscanf(file, "%llu", &runNs);
        fclose(file);
        if (read == 1) return (double)runNs / 1e6;
    }
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return (double)(k.QuadPart + u.QuadPart) / 10000.0;
}

double clockMs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

}  // namespace fstest
