#include "tests/wine/support/process_counts.h"

#include <winternl.h>

#include <stdint.h>

#include <vector>

namespace fstest {

// The used entries of the GDI handle table that the process environment block points to
// (what GetGuiResources counts on Windows, where Wine only has a stub).
int gdiObjects() {
#ifdef _WIN64
    struct Entry {
        uint64_t object;
        uint32_t owner;
        uint16_t unique;
        uint8_t type;
        uint8_t flags;
        uint64_t user;
    };
    const size_t TABLE_OFFSET = 0xF8;
    char* peb = (char*)NtCurrentTeb()->ProcessEnvironmentBlock;
    const Entry* table = *(const Entry* const*)(peb + TABLE_OFFSET);
    if (table == NULL) return -1;
    int used = 0;
    for (int i = 0; i < 0x10000; i++) used += table[i].type != 0;
    return used;
#else
    return (int)GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
#endif
}

// From the system handle list (Wine's sockets are kernel handles too).
int kernelHandles() {
    struct HandleEntry {
        ULONG pid;
        BYTE type;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    typedef NTSTATUS(NTAPI * QueryFunc)(ULONG, PVOID, ULONG, PULONG);
    QueryFunc query = (QueryFunc)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    std::vector<char> buffer(1 << 22);
    ULONG length = 0;
    if (query == NULL || query(16 /* SystemHandleInformation */, buffer.data(), (ULONG)buffer.size(), &length) != 0)
        return -1;
    ULONG count = *(ULONG*)buffer.data();
    const HandleEntry* entries = (const HandleEntry*)(buffer.data() + sizeof(ULONG_PTR));
    int mine = 0;
    for (ULONG i = 0; i < count; i++) mine += entries[i].pid == GetCurrentProcessId();
    return mine;
}

static BOOL CALLBACK countWindow(HWND window, LPARAM count) {
    ++*(int*)count;
    EnumChildWindows(window, countWindow, count);
    return TRUE;
}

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

}  // namespace fstest
