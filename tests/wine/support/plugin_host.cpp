/*
 * Stands in for a browser around the plug-in DLL so tests can drive it and check what it leaves
 * behind. PluginHost loads the DLL, fills the browser table with an allocator that counts every
 * block and poisons it when freed, and calls the exports; each Embed then makes an instance in a
 * frame of one shared page window. The pump functions dispatch this thread's messages in bounded
 * batches. FakeUdpServer answers datagrams from its own thread. Capture, the resource counters,
 * listRows and patchImport let a test inspect pixels, leaks, list views and imports afterwards.
 */
#include "tests/wine/support/plugin_host.h"
#include "tests/wine/support/process_counts.h"
#include "tools/viewer/client_pixels.h"
#include "tools/viewer/script_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <winternl.h>

namespace fstest {

// Blocks handed out by countingAlloc and not yet given back; the counters are plain ints, updated
// on the thread that calls the allocator.
static int liveCount = 0;
static int totalCount = 0;
static int freeCount = 0;
// Set by failNextAllocation and cleared by the next countingAlloc, so exactly one allocation
// answers null.
static bool failNext = false;
// Volatile and updated with InterlockedIncrement because the exception handler can run on whatever
// thread faulted.
static volatile LONG freedMemoryUseCount = 0;

// The plug-in's allocations are poisoned when freed: each block has pages of its own,
// and a freed block is filled with a pattern, made inaccessible and never given back.
// A later read or write of a freed record then faults where it happens instead of
// reading whatever the next allocation left there.
struct Quarantined {
    const char* base;
    size_t size;
};
// Grows by one on every free and is never shrunk, so freed pages are never reused and any later
// touch of them still faults.
static std::vector<Quarantined> quarantine;
static const size_t BLOCK_HEADER = 16;  // keeps the block's size; the block stays 16-byte aligned
static const unsigned char FREED_PATTERN = 0xDD;

// Only observes: it counts and reports a fault inside a quarantined block, then answers
// EXCEPTION_CONTINUE_SEARCH so the process still handles the fault as it would have.
static LONG CALLBACK reportUseOfFreedMemory(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    // For an access violation, the second parameter holds the address that was touched; the first
    // holds whether it was a read or a write.
    const char* address = (const char*)record->ExceptionInformation[1];
    for (const Quarantined& block : quarantine) {
        if (address >= block.base && address < block.base + block.size) {
            InterlockedIncrement(&freedMemoryUseCount);
            fprintf(stderr, "plug-in used its freed memory at %p (code at %p)\n", (const void*)address,
                    record->ExceptionAddress);
            fflush(stderr);
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

static void* countingAlloc(uint32_t size) {
    if (failNext) {
        failNext = false;
        return NULL;
    }
    // The static local registers the handler once, on the first allocation that is actually made;
    // priority 1 puts it ahead of other vectored handlers.
    static PVOID handler = AddVectoredExceptionHandler(1, reportUseOfFreedMemory);
    (void)handler;
    // VirtualAlloc rounds up to whole pages, so each block gets pages of its own: a request of 100
    // bytes gives total 116 and one page, and the caller's pointer is base + 16.
    size_t total = BLOCK_HEADER + size;
    char* base = (char*)VirtualAlloc(NULL, total, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (base == NULL) return NULL;
    *(size_t*)base = total;
    liveCount++;
    totalCount++;
    return base + BLOCK_HEADER;
}

static void countingFree(void* block) {
    if (block == NULL) return;
    liveCount--;
    freeCount++;
    // Steps back over the header written by countingAlloc; a pointer that did not come from
    // countingAlloc has no such header.
    char* base = (char*)block - BLOCK_HEADER;
    size_t total = *(size_t*)base;
    // The pattern is written before the protection change, because afterwards the pages can no
    // longer be written.
    memset(base, FREED_PATTERN, total);
    DWORD old;
    // Pages are protected but never released, which keeps their addresses out of reach of later
    // allocations.
    VirtualProtect(base, total, PAGE_NOACCESS, &old);
    quarantine.push_back({base, total});
}

int PluginHost::liveAllocations() { return liveCount; }
int PluginHost::totalAllocations() { return totalCount; }
int PluginHost::totalFrees() { return freeCount; }
int PluginHost::quarantinedAllocations() { return (int)quarantine.size(); }
int PluginHost::freedMemoryUses() { return (int)freedMemoryUseCount; }
void PluginHost::failNextAllocation() { failNext = true; }

std::string pluginPath() {
    const char* path = getenv("FRAGSCOPE_DLL");
    // An empty variable counts as unset.
    if (path != NULL && path[0] != '\0') return path;
    char self[MAX_PATH];
    // On failure length is 0, the directory is empty, no slash is found and the result is the bare
    // DLL name.
    DWORD length = GetModuleFileNameA(NULL, self, MAX_PATH);
    std::string dir(self, length);
    size_t slash = dir.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + "NPSrvwatch.dll";
}

// The page's window, for the lists the plug-in's scriptable object makes.
static NPError hostGetValue(NPP, int variable, void* value) {
    // Only the window object is answered; every other variable, or a null out-pointer, gets an
    // error.
    if (variable != NPNVWindowNPObject || value == NULL) return NPERR_GENERIC_ERROR;
    *(NPObject**)value = scriptWindowObject();
    return NPERR_NO_ERROR;
}

// A browser calls NP_GetEntryPoints and NP_Initialize as stdcall functions that pop their
// argument; its own stack is corrupted when they don't. The 32-bit host makes both calls
// through this check, which a mistaken calling convention fails on the spot.
template <typename Table>
static NPError callExport(NPError(NP_EXPORT_CALL* function)(Table*), Table* table, const char* name) {
#if defined(__i386__)
    // ESI holds the stack pointer from before the push, and both calling conventions preserve ESI
    // across a call. EDX then receives the saved pointer minus the current one: a stdcall export
    // pops its 4-byte argument and leaves 0, a cdecl one leaves 4.
    int result, leftOnStack;
    __asm__ volatile("mov %%esp, %%esi\n\t"
                     "push %[table]\n\t"
                     "call *%[function]\n\t"
                     "mov %%esi, %%edx\n\t"
                     "sub %%esp, %%edx\n\t"
                     "mov %%esi, %%esp"
                     : "=&a"(result), "=&d"(leftOnStack)
                     : [function] "r"(function), [table] "r"(table)
                     : "ecx", "esi", "memory", "cc");
    // ESP has already been restored from ESI above, so the report and abort run on a sound stack.
    if (leftOnStack != 0) {
        fprintf(stderr, "%s left %d bytes on the caller's stack: not a stdcall export\n", name, leftOnStack);
        abort();
    }
    return (NPError)result;
#else
    (void)name;
    // Other targets have a single calling convention, so the call is made directly.
    return function(table);
#endif
}

PluginHost::PluginHost(uint16_t hostVersion, bool initializeNow)
    : module(NULL), getEntryPoints(NULL), initialize(NULL), shutdown(NULL), initializeResult(-1), shutDown(true) {
    memset(&plugin, 0, sizeof plugin);
    memset(&browser, 0, sizeof browser);
    // Both tables are zeroed first, so any entry not set here or by fillScriptingEntries is null.
    plugin.size = sizeof plugin;
    browser.size = sizeof browser;
    browser.version = hostVersion;
    browser.memalloc = countingAlloc;
    browser.memfree = countingFree;
    browser.getvalue = hostGetValue;
    fillScriptingEntries(&browser);
    module = LoadLibraryA(pluginPath().c_str());
    if (module == NULL) {
        fprintf(stderr, "cannot load %s (error %lu)\n", pluginPath().c_str(), GetLastError());
        abort();
    }
    getEntryPoints = (NP_GetEntryPointsFunc)(void*)GetProcAddress(module, "NP_GetEntryPoints");
    initialize = (NP_InitializeFunc)(void*)GetProcAddress(module, "NP_Initialize");
    shutdown = (NP_ShutdownFunc)(void*)GetProcAddress(module, "NP_Shutdown");
    // With initializeNow false the exports are only resolved, so a test can call them itself in
    // its own order.
    if (!initializeNow) return;
    // The entry points come first, so that plugin already holds NPP_New and its siblings when
    // NP_Initialize runs.
    callExport(getEntryPoints, &plugin, "NP_GetEntryPoints");
    initializeResult = callExport(initialize, &browser, "NP_Initialize");
    shutDown = false;
}

// Safe to call more than once; the destructor calls it again before FreeLibrary, so NP_Shutdown
// always runs before the code is unloaded.
void PluginHost::shutdownNow() {
    if (!shutDown) shutdown();
    shutDown = true;
}

PluginHost::~PluginHost() {
    shutdownNow();
    FreeLibrary(module);
}

static const char PAGE_CLASS[] = "FragscopeTestPage";
static const char EMBED_CLASS[] = "FragscopeTestEmbed";
static int closeRequestCount = 0;
// Indexed by the slot from takeSlot; the 64 entries bound how many embeds place themselves without
// sharing a slot.
static int pageBottoms[64];  // bottom edge of each live embed's frame, 0 when free

// The page ignores WM_CLOSE and counts it, so a plug-in's request to close the browser
// can be seen without losing the page.
static LRESULT CALLBACK pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        closeRequestCount++;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int closeRequests() { return closeRequestCount; }

static void registerClasses() {
    static bool registered = false;
    // Registration happens once per process; later calls reuse both classes.
    if (registered) return;
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = pageProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = PAGE_CLASS;
    RegisterClassA(&windowClass);
    // The embed class reuses the same fields but keeps default handling, so WM_CLOSE to a frame is
    // not counted.
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = EMBED_CLASS;
    RegisterClassA(&windowClass);
    registered = true;
}

// One visible top-level page for the whole test program. Destroying a visible top-level
// window makes Wine wait two seconds for a window manager that Xvfb does not have, so
// the page stays, and each embed lives in a frame inside it.
HWND pageWindow() {
    static HWND page = NULL;
    // The handle is cached, but a new page is made if the old one has been destroyed.
    if (page != NULL && IsWindow(page)) return page;
    registerClasses();
    page = CreateWindowExA(0, PAGE_CLASS, "Fragscope test page", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL,
                           GetModuleHandleA(NULL), NULL);
    return page;
}

// Frames of live embeds are stacked downwards so that none covers another's pixels.
static int takeSlot(int height, int* top) {
    // The new frame goes below the lowest live frame, not into a gap. With bottoms 200 and 400
    // live and height 200, top is 400 and the slot records 600; freeing the first frame does not
    // move later ones up.
    int bottom = 0;
    int free = -1;
    for (int i = 0; i < 64; i++) {
        if (pageBottoms[i] > bottom) bottom = pageBottoms[i];
        if (pageBottoms[i] == 0 && free < 0) free = i;
    }
    // When all 64 slots are taken, slot 0 is reused.
    if (free < 0) free = 0;
    *top = bottom;
    pageBottoms[free] = bottom + height;
    return free;
}

Embed::Embed(PluginHost& host, const char* mimeType, const Attributes& attributes, int width, int height,
             bool attach)
    : newResult(-1), host_(host), top_(NULL), child_(NULL), destroyed_(false) {
    memset(&npp_, 0, sizeof npp_);
    memset(&descriptor_, 0, sizeof descriptor_);
    int y = 0;
    slot_ = takeSlot(height, &y);
    // The frame sits in the page at the slot's offset; the plug-in is given only the inner child,
    // which fills the frame at 0,0.
    top_ = CreateWindowExA(0, EMBED_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, y, width, height,
                           pageWindow(), NULL, GetModuleHandleA(NULL), NULL);
    child_ = CreateWindowExA(0, EMBED_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, top_,
                             NULL, GetModuleHandleA(NULL), NULL);
    // These arrays point into the caller's strings, which only have to live until NPP_New returns;
    // the casts follow NPAPI's non-const signature.
    std::vector<char*> names, values;
    for (size_t i = 0; i < attributes.size(); i++) {
        names.push_back(const_cast<char*>(attributes[i].first.c_str()));
        values.push_back(const_cast<char*>(attributes[i].second.c_str()));
    }
    newResult = host_.plugin.newp(const_cast<char*>(mimeType), &npp_, NP_EMBED, (int16_t)attributes.size(),
                                  names.empty() ? NULL : &names[0], values.empty() ? NULL : &values[0], NULL);
    // With attach false the instance has no window until the test calls setWindow itself.
    if (attach) setWindow(child_);
}

NPError Embed::setWindow(HWND window) {
    // A null window sends a null descriptor rather than a stale one.
    if (window == NULL) return host_.plugin.setwindow(&npp_, NULL);
    RECT client;
    GetClientRect(window, &client);
    // The descriptor is a member, so the pointer handed over stays valid for as long as the embed
    // exists; x, y and clipRect remain zero from the memset.
    descriptor_.window = window;
    // The client rectangle starts at 0,0, so its right and bottom are the width and height.
    descriptor_.width = (uint32_t)client.right;
    descriptor_.height = (uint32_t)client.bottom;
    descriptor_.type = NPWindowTypeWindow;
    return host_.plugin.setwindow(&npp_, &descriptor_);
}

NPError Embed::destroy() {
    if (destroyed_) return NPERR_NO_ERROR;
    destroyed_ = true;
    return host_.plugin.destroy(&npp_, NULL);
}

Embed::~Embed() {
    // The instance is destroyed while its windows still exist; then the frame, and the inner child
    // with it, is destroyed.
    destroy();
    if (top_ != NULL) DestroyWindow(top_);
    pageBottoms[slot_] = 0;
    // Drains messages that the teardown posted, at most 256, so they do not reach the next test.
    dispatchQueued();
}

// A server that keeps sending, or panels refreshing every second, can keep the queue
// from ever running empty: no pump waits for an empty queue, each dispatches a bounded
// batch and then looks at its condition and the clock.
int dispatchQueued(int most) {
    MSG message;
    int dispatched = 0;
    // The count is tested before PeekMessageA, so no message is removed beyond the limit.
    while (dispatched < most && PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        dispatched++;
    }
    return dispatched;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        // A batch of 64 keeps the done() and clock checks frequent even under a constant flood of
        // messages.
        int dispatched = dispatchQueued(64);
        if (done()) return true;
        // Unsigned subtraction gives the right elapsed time even when GetTickCount wraps; the
        // final done() lets a condition met at the deadline still count.
        if ((int)(GetTickCount() - start) >= timeoutMs) return done();
        // Waits at most 5 ms only when the queue was empty, so new input wakes the loop early and
        // the loop does not spin.
        if (dispatched == 0) MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(int ms) {
    // The condition never holds, so this always runs the full time.
    pumpUntil([] { return false; }, ms);
}

static void startWinsock() {
    WSADATA data;
    // Each call is paired with a WSACleanup, and Winsock counts startups, so servers and foreign
    // sends can overlap.
    WSAStartup(MAKEWORD(2, 2), &data);
}

FakeUdpServer::FakeUdpServer(Responder responder, int delayMs, uint16_t port)
    : responder_(responder), delayMs_(delayMs), sock_(INVALID_SOCKET), port_(0), stop_(false) {
    startWinsock();
    memset(&lastSender_, 0, sizeof lastSender_);
    sock_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below reads back the one chosen.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (bind(sock_, (sockaddr*)&address, sizeof address) != 0) {
        fprintf(stderr, "fake server cannot bind port %u (error %d)\n", port, WSAGetLastError());
        abort();
    }
    int length = sizeof address;
    getsockname(sock_, (sockaddr*)&address, &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, once sock_ and port_ are set, because run reads them.
    thread_ = std::thread(&FakeUdpServer::run, this);
}

FakeUdpServer::~FakeUdpServer() {
    // run notices the flag within one 20 ms select, plus any responder call or delay already under
    // way, so join returns.
    stop_ = true;
    thread_.join();
    // The socket closes only after the thread has stopped, so run never reads a closed socket.
    closesocket(sock_);
    WSACleanup();
}

void FakeUdpServer::run() {
    // 65536 bytes hold any UDP datagram, so none is truncated.
    std::vector<char> buffer(65536);
    while (!stop_) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(sock_, &readable);
        timeval wait = {0, 20000};
        // The 20 ms timeout makes the loop check stop_ regularly; Winsock ignores select's first
        // argument.
        if (select(0, &readable, NULL, NULL, &wait) <= 0) continue;
        sockaddr_in from;
        int fromLength = sizeof from;
        int received = recvfrom(sock_, &buffer[0], (int)buffer.size(), 0, (sockaddr*)&from, &fromLength);
        // Receive errors are skipped, and the loop carries on.
        if (received < 0) continue;
        std::string request(&buffer[0], received);
        {
            // Recorded under the lock before the responder runs, so a test polling requestCount
            // sees the request even while the reply is delayed.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            lastSender_ = from;
        }
        // The responder and the delay run outside the lock; the delay holds back every later
        // datagram as well.
        std::vector<std::string> replies = responder_ ? responder_(request) : std::vector<std::string>();
        if (delayMs_ > 0) Sleep(delayMs_);
        for (size_t i = 0; i < replies.size(); i++) {
            // Replies go to this request's sender, even if lastSender_ has changed since.
            sendto(sock_, replies[i].data(), (int)replies[i].size(), 0, (sockaddr*)&from, fromLength);
        }
    }
}

int FakeUdpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (int)requests_.size();
}

std::vector<std::string> FakeUdpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void FakeUdpServer::sendToLastSender(const std::string& datagram) {
    sockaddr_in to;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock, because the server thread rewrites lastSender_ on every datagram.
        to = lastSender_;
    }
    sendto(sock_, datagram.data(), (int)datagram.size(), 0, (sockaddr*)&to, sizeof to);
}

void sendFromForeignSocket(uint16_t port, const std::string& datagram, uint16_t fromPort) {
    startWinsock();
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The same address struct is first bound to the source port (0 picks a free one) and then
    // retargeted to the destination.
    address.sin_port = htons(fromPort);
    bind(sock, (sockaddr*)&address, sizeof address);
    address.sin_port = htons(port);
    sendto(sock, datagram.data(), (int)datagram.size(), 0, (sockaddr*)&address, sizeof address);
    closesocket(sock);
    WSACleanup();
}

Capture::Capture(HWND window) : width_(0), height_(0) {
    RECT client;
    GetClientRect(window, &client);
    // When copying fails, width and height stay 0, so pixel answers CLR_INVALID for every point.
    if (copyClientPixels(window, client.right, client.bottom, pixels_)) {
        width_ = client.right;
        height_ = client.bottom;
    }
}

COLORREF Capture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    // Rows are stored top-down, each width pixels long.
    uint32_t bgra = pixels_[(size_t)y * width_ + x];
    // Reorders to COLORREF: 0x00FF8000 (red FF, green 80, blue 00) becomes 0x000080FF.
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

bool Capture::contains(COLORREF colour, int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) {
            // Points outside the capture answer CLR_INVALID, so a rectangle that reaches past the
            // edges is clipped.
            if (pixel(x, y) == colour) return true;
        }
    }
    return false;
}

bool Capture::saveBmp(const std::string& path) const {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL) return false;
    // BMP rows are padded to 4 bytes: width 5 needs 15 bytes and gets 16.
    int rowBytes = (width_ * 3 + 3) & ~3;
    BITMAPFILEHEADER header;
    BITMAPINFOHEADER info;
    memset(&header, 0, sizeof header);
    memset(&info, 0, sizeof info);
    // The standard BMP signature, "BM" read little-endian.
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = header.bfOffBits + (DWORD)rowBytes * height_;
    info.biSize = sizeof info;
    info.biWidth = width_;
    // A positive height marks a bottom-up bitmap, so the loop below writes the last row first.
    info.biHeight = height_;
    info.biPlanes = 1;
    info.biBitCount = 24;
    fwrite(&header, sizeof header, 1, file);
    fwrite(&info, sizeof info, 1, file);
    // Only the first width*3 bytes are rewritten per row, so the padding stays zero.
    std::vector<unsigned char> row(rowBytes, 0);
    for (int y = height_ - 1; y >= 0; y--) {
        for (int x = 0; x < width_; x++) {
            uint32_t bgra = pixels_[(size_t)y * width_ + x];
            row[x * 3] = bgra & 0xFF;
            row[x * 3 + 1] = (bgra >> 8) & 0xFF;
            row[x * 3 + 2] = (bgra >> 16) & 0xFF;
        }
        fwrite(&row[0], 1, rowBytes, file);
    }
    return fclose(file) == 0;
}

std::string kingpinReply(const std::string& info, const std::vector<std::string>& playerLines) {
    // Builds the prefix line, then the info line, then one line per player, each ending in a
    // newline.
    std::string reply("\xff\xff\xff\xffprint\n");
    reply += info + "\n";
    for (size_t i = 0; i < playerLines.size(); i++) reply += playerLines[i] + "\n";
    return reply;
}

static BOOL CALLBACK listWindow(HWND window, LPARAM list) {
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    *(std::string*)list += std::string(className) + (IsWindowVisible(window) ? " " : "(hidden) ");
    EnumChildWindows(window, listWindow, list);
    return TRUE;
}

std::string kernelHandleTypes() {
    std::string types;
    kernelHandles(&types);
    return types;
}

std::string threadWindowClasses() {
    std::string list;
    EnumThreadWindows(GetCurrentThreadId(), listWindow, (LPARAM)&list);
    return list;
}

ResourceCounts countResources() {
    // The allocation count covers only NPN_MemAlloc blocks; gdiObjects and kernelHandles answer -1
    // when they cannot read their tables.
    return {gdiObjects(), threadWindows(), kernelHandles(NULL), PluginHost::liveAllocations()};
}

std::vector<std::vector<std::string> > listRows(HWND list) {
    std::vector<std::vector<std::string> > rows;
    if (list == NULL) return rows;
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    // A list without a header control is read as a single column.
    int columns = header != NULL ? (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 1;
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; column++) {
            WCHAR text[512] = L"";
            LVITEMW item;
            memset(&item, 0, sizeof item);
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = 512;
            SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
            // Three UTF-8 bytes per UTF-16 unit is enough for any text, since a surrogate pair of
            // two units becomes four bytes.
            char utf8[3 * 512] = "";
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
            cells.push_back(utf8);
        }
        rows.push_back(cells);
    }
    return rows;
}

void* patchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    BYTE* base = (BYTE*)module;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module that imports nothing has no import directory.
    if (directory.VirtualAddress == 0) return NULL;
    for (const IMAGE_IMPORT_DESCRIPTOR* entry = (const IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress);
         entry->Name != 0; entry++) {
        // DLL names are compared without regard to case, function names exactly.
        if (_stricmp((const char*)(base + entry->Name), dll) != 0) continue;
        // OriginalFirstThunk lists the imported names, and FirstThunk holds the bound addresses in
        // the same order, so both are walked in step.
        const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(base + entry->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; names++, slots++) {
            // Imports by ordinal carry no name and cannot match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME* name = (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (strcmp((const char*)name->Name, function) != 0) continue;
            DWORD protection;
            // Import address slots are often read-only once loaded; the old protection is put back
            // after the write.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            void* previous = (void*)slots->u1.Function;
            slots->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            // The caller gets the previous address so it can call through to it or restore it
            // later.
            return previous;
        }
    }
    return NULL;
}

}  // namespace fstest
