/*
 * Drives a game module outside the plug-in, against a fake server. A loopback UDP server thread
 * records every datagram it gets and, once one client port has sent a set number of requests,
 * sends a scripted list of datagrams back to that port. A hidden window holds a module instance
 * with two report list views, and its window procedure passes each WM_SERVERREPLY to the module's
 * handleReply and keeps the result. A test builds the server, gives its port text to ModuleWindow,
 * calls sendQuery, then pumps messages until the results arrive. A global gtest environment starts
 * Winsock before the tests and cleans it up after them.
 */
#include "module_shell.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "resources/resource.h"

namespace shell {

// Shared by the server thread and the test thread. The mutex guards requests, clientPort and
// requestsFromClient; stop is atomic, so run reads it without the lock.
struct LoopbackServer::State {
    std::mutex mutex;
    std::vector<std::string> requests;
    unsigned short clientPort = 0;
    int requestsFromClient = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

LoopbackServer::LoopbackServer(int requestsPerQuery, std::vector<Datagram> script)
    : sock_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)), port_(0), requestsPerQuery_(requestsPerQuery),
      script_(script), state_(new State) {
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0 by the memset, so bind picks an ephemeral port and getsockname then
    // reads which one it was.
    bind(sock_, (const sockaddr*)&address, sizeof address);
    int length = sizeof address;
    getsockname(sock_, (sockaddr*)&address, &length);
    port_ = ntohs(address.sin_port);
    // A 50 ms receive timeout makes recvfrom return regularly, so run sees stop soon after the
    // destructor sets it.
    DWORD timeout = 50;
    setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
    // The thread starts last because run uses the socket, the state and the script set up above.
    state_->thread = std::thread(&LoopbackServer::run, this);
}

// Stop is set before the join, and the socket is closed only after it, so run never uses a closed
// socket.
LoopbackServer::~LoopbackServer() {
    state_->stop = true;
    state_->thread.join();
    closesocket(sock_);
    delete state_;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

unsigned short LoopbackServer::lastClientPort() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->clientPort;
}

static void sendTo(SOCKET sock, unsigned short port, const std::string& bytes) {
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(sock, bytes.data(), (int)bytes.size(), 0, (const sockaddr*)&to, sizeof to);
}

void LoopbackServer::sendToClient(const std::string& bytes) { sendTo(sock_, lastClientPort(), bytes); }

void LoopbackServer::run() {
    while (!state_->stop) {
        char buffer[2048];
        sockaddr_in from;
        int fromLength = sizeof from;
        int received = recvfrom(sock_, buffer, sizeof buffer, 0, (sockaddr*)&from, &fromLength);
        // Timeouts and errors give a negative count; the loop goes back to check stop.
        if (received < 0) continue;
        unsigned short client = ntohs(from.sin_port);
        bool answer = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->requests.push_back(std::string(buffer, received));
            // The count restarts when a new client port appears. With requestsPerQuery 2 and
            // requests from ports A, B, B, the script goes to B after its second request.
            if (client != state_->clientPort) state_->requestsFromClient = 0;
            state_->clientPort = client;
            // The test is equality, so a third request from the same port with requestsPerQuery 2
            // does not replay the script; the count just keeps growing.
            answer = ++state_->requestsFromClient == requestsPerQuery_;
        }
        if (!answer) continue;
        // The script is sent outside the lock, so requests() and lastClientPort() are not blocked
        // during the delays. Stop is checked after each sleep, so the destructor waits for at most
        // one delay.
        for (const Datagram& datagram : script_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(datagram.delayMs));
            if (state_->stop) return;
            // The datagrams go to the port that completed the query, even if another client has
            // written since.
            sendTo(sock_, client, datagram.bytes);
        }
    }
}

static const char* const WINDOW_CLASS = "FragscopeModuleShellTest";

ModuleWindow::ModuleWindow(const GameModule& module, const std::string& portText) : module_(module), results_() {
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassA(&windowClass);  // fails harmlessly once the class exists

    memset(&instance_, 0, sizeof instance_);
    instance_.sock = INVALID_SOCKET;
    strcpy(instance_.server, "127.0.0.1");
    // Copied into a member so instance_.port points at storage that lives as long as this object;
    // text longer than 15 characters is cut.
    snprintf(portText_, sizeof portText_, "%s", portText.c_str());
    instance_.port = portText_;
    instance_.hwnd = CreateWindowA(WINDOW_CLASS, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, NULL, NULL,
                                   GetModuleHandleA(NULL), NULL);
    // windowProc finds this object through the user data. Messages sent during CreateWindowA come
    // before it is set, see NULL and go to DefWindowProcA.
    SetWindowLongPtrA(instance_.hwnd, GWLP_USERDATA, (LONG_PTR)this);
    instance_.rulesList = CreateWindowA(WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 200, 300, instance_.hwnd,
                                        (HMENU)IDC_RULESLIST, GetModuleHandleA(NULL), NULL);
    instance_.playersList = CreateWindowA(WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 200, 0, 200, 300, instance_.hwnd,
                                          (HMENU)IDC_PLAYERSLIST, GetModuleHandleA(NULL), NULL);
    LVCOLUMNA column;
    memset(&column, 0, sizeof column);
    column.mask = LVCF_WIDTH;
    column.cx = 60;
    // Two rules columns and three player columns, as rules() and players() read them back.
    for (int i = 0; i < 2; i++) SendMessageA(instance_.rulesList, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    for (int i = 0; i < 3; i++) SendMessageA(instance_.playersList, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
}

ModuleWindow::~ModuleWindow() {
    if (instance_.sock != INVALID_SOCKET) closesocket(instance_.sock);
    DestroyWindow(instance_.hwnd);
}

int ModuleWindow::sendQuery() { return module_.sendQuery(&instance_); }

LRESULT CALLBACK ModuleWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ModuleWindow* self = (ModuleWindow*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (message == WM_SERVERREPLY && self != NULL) {
        int result = self->module_.handleReply(&self->instance_);
        // Results are kept in arrival order; pumpReplies waits on the total count, not on the
        // replies since the call.
        self->results_.push_back(result);
        // As the window does after a refused reply.
        if (!result && self->instance_.sock != INVALID_SOCKET) {
            closesocket(self->instance_.sock);
            self->instance_.sock = INVALID_SOCKET;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void ModuleWindow::pumpReplies(size_t replies, int timeoutMs) {
    DWORD start = GetTickCount();
    // The unsigned tick difference stays right across a GetTickCount wrap.
    while (results_.size() < replies && (int)(GetTickCount() - start) < timeoutMs) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

// Pumps for the full time whatever replies arrive, to let late datagrams be handled or to show
// that none are.
void ModuleWindow::pumpFor(int ms) {
    DWORD start = GetTickCount();
    while ((int)(GetTickCount() - start) < ms) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

std::vector<std::vector<std::string>> ModuleWindow::rows(HWND list, int columns) const {
    std::vector<std::vector<std::string>> result;
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; c++) {
            // Text longer than the 256-byte buffer comes back cut by the list view.
            char text[256] = "";
            LVITEMA item;
            memset(&item, 0, sizeof item);
            item.iSubItem = c;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, i, (LPARAM)&item);
            row.push_back(text);
        }
        result.push_back(row);
    }
    return result;
}

std::string readCapture(const std::string& name) {
    std::string bytes;
    FILE* file = fopen((std::string(TEST_DATA_DIR) + "/" + name).c_str(), "rb");
    // A missing capture gives an empty string.
    if (file == NULL) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

sockaddr_in localAddress(SOCKET sock) {
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    int length = sizeof address;
    getsockname(sock, (sockaddr*)&address, &length);
    return address;
}

bool localPortIsFree(const sockaddr_in& local) {
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // The bind succeeds only while no socket holds that address and port.
    bool free = bind(probe, (const sockaddr*)&local, sizeof local) == 0;
    closesocket(probe);
    return free;
}

}  // namespace shell

namespace {

// The socket layer for every test of the program, as the plug-in starts it.
class WinsockEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 0), &data);
    }
    void TearDown() override { WSACleanup(); }
};

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new WinsockEnvironment);

}  // namespace
