#include "query/query.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/text.h"
#include "query/notify_window.h"
#include "query/receive_thread.h"
#include "resources/resource.h"

static void setSocketError(PluginInstance* instance, const char* format) {
    snprintf(instance->statusText, sizeof instance->statusText, format, WSAGetLastError());
}

static HWND queryNotifyWindow(void);

// ---- the name lookup
// Every lookup has a buffer that the socket layer answers into, kept here with its task
// and the instance waiting for it. A lookup given up (the instance left its window or
// went) keeps its buffer until the socket layer can no longer write into it: until its
// answer arrives, which says the task is done, or the plug-in stops. Only the browser's
// thread reads or changes the list.

struct PendingLookup {
    HANDLE task;
    char* buffer;            // MAXGETHOSTSTRUCT bytes
    PluginInstance* owner;   // null once given up
    PendingLookup* next;
};

static PendingLookup* pendingLookups = NULL;

static PendingLookup** findLookup(HANDLE task) {
    for (PendingLookup** link = &pendingLookups; *link != NULL; link = &(*link)->next) {
        if ((*link)->task == task) return link;
    }
    return NULL;
}

static void dropLookup(PendingLookup** link) {
    PendingLookup* lookup = *link;
    *link = lookup->next;
    free(lookup->buffer);
    free(lookup);
}

// The socket layer may still answer into the buffer of a lookup given up too late for
// its cancel (under Wine the cancel does nothing), so that buffer is left to it rather
// than freed under it.
static void abandonLookup(QueryState* query) {
    if (query->lookupTask == NULL) return;
    WSACancelAsyncRequest(query->lookupTask);
    PendingLookup** link = findLookup(query->lookupTask);
    if (link != NULL) (*link)->owner = NULL;
    query->lookupTask = NULL;
    query->lookupBuffer = NULL;
}

void sendReplyMessage(PluginInstance* instance, WPARAM socket, LPARAM event) {
    SendMessageA(instance->hwnd, WM_SERVERREPLY, socket, event);
}

void sendServerNameMessage(PluginInstance* instance, WPARAM task, LPARAM result) {
    SendMessageA(instance->hwnd, WM_SERVERNAME, task, result);
}

static const QueryListener MESSAGES = {sendReplyMessage, sendServerNameMessage};
static const QueryListener* listener = &MESSAGES;

void listenToQueries(const QueryListener* newListener) { listener = newListener != NULL ? newListener : &MESSAGES; }

static void relayLookupAnswer(WPARAM task, LPARAM result) {
    PendingLookup** link = findLookup((HANDLE)task);
    if (link == NULL) return;
    PluginInstance* owner = (*link)->owner;
    if (owner == NULL) {
        dropLookup(link);
        return;
    }
    if (owner->hwnd != NULL) listener->serverNameAnswered(owner, task, result);
}

void forgetAllLookups(void) {
    while (pendingLookups != NULL) {
        PluginInstance* owner = pendingLookups->owner;
        if (owner != NULL) {
            owner->query.lookupTask = NULL;
            owner->query.lookupBuffer = NULL;
        }
        dropLookup(&pendingLookups);
    }
}

// The socket is taken off its thread before it is closed: the thread never asks a closed
// socket, nor one that took its number since.
void closeQuerySocket(PluginInstance* instance) {
    unwatchQuerySocket(instance);
    if (instance->sock != INVALID_SOCKET) {
        closesocket(instance->sock);
        instance->sock = INVALID_SOCKET;
    }
    abandonLookup(&instance->query);
}

void endQueries(PluginInstance* instance) {
    closeQuerySocket(instance);
    leaveReceiveThreads(instance);
}

void endAllQueries(void) {
    for (PluginInstance* client = anyReceiveClient(); client != NULL; client = anyReceiveClient()) endQueries(client);
}

// The destination port: the port text's value plus the game's offset, when that is a
// UDP port (1 to 65535); else 0. Computed wide, so no value of the text can overflow.
static unsigned queryPort(const char* portText, int portOffset) {
    long long port = (long long)leadingInt(portText) + portOffset;
    return port >= 1 && port <= 65535 ? (unsigned)port : 0;
}

// Opens the socket connected to the server, has a receive thread watch it and sends.
static int sendToAddress(PluginInstance* instance, in_addr address) {
    QueryState* query = &instance->query;
    instance->sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (instance->sock == INVALID_SOCKET) {
        setSocketError(instance, "Socket error (%d)");
        return 0;
    }
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)queryPort(instance->port, instance->game->portOffset));
    to.sin_addr = address;
    // Accept datagrams only from the queried server: a connected UDP socket drops
    // everything from any other sender before it reaches a parser.
    if (connect(instance->sock, (const sockaddr*)&to, sizeof to) == SOCKET_ERROR) {
        setSocketError(instance, "Send error (%d)");
        return 0;
    }
    HWND target = queryNotifyWindow();
    if (target == NULL || !watchQuerySocket(instance, target)) {
        setSocketError(instance, "Select error (%d)");
        return 0;
    }
    if (instance->game->pingRule == PING_AT_FIRST_DATAGRAM) instance->pingText[0] = '\0';
    // Stamped right before the first datagram leaves: a stamp after the send would read
    // low whenever the thread is paused in between.
    query->sendTime = timeStamp();
    instance->pingTime = query->sendTime;
    // Every datagram is sent before a failure is reported, with the error of the first
    // send that failed: a later send that succeeds leaves the socket layer's error at 0.
    int failed = 0;
    int firstError = 0;
    for (int i = 0; i < query->datagramCount; i++) {
        const QueryDatagram* datagram = &query->datagrams[i];
        if (send(instance->sock, datagram->bytes, datagram->length, 0) == datagram->length) continue;
        if (!failed) firstError = WSAGetLastError();
        failed = 1;
    }
    if (failed) {
        WSASetLastError(firstError);
        setSocketError(instance, "Send error (%d)");
        return 0;
    }
    return 1;
}

static int startLookup(PluginInstance* instance) {
    QueryState* query = &instance->query;
    HWND target = queryNotifyWindow();
    PendingLookup* lookup = (PendingLookup*)calloc(1, sizeof(PendingLookup));
    char* buffer = (char*)calloc(MAXGETHOSTSTRUCT, 1);
    if (target == NULL || lookup == NULL || buffer == NULL) {
        copyText(instance->statusText, sizeof instance->statusText, target == NULL ? "Lookup error" : "Out of memory");
        free(lookup);
        free(buffer);
        return 0;
    }
    HANDLE task = WSAAsyncGetHostByName(target, WM_SERVERNAME, instance->server, buffer, MAXGETHOSTSTRUCT);
    if (task == NULL) {
        setSocketError(instance, "Lookup error (%d)");
        free(lookup);
        free(buffer);
        return 0;
    }
    lookup->task = task;
    lookup->buffer = buffer;
    lookup->owner = instance;
    lookup->next = pendingLookups;
    pendingLookups = lookup;
    query->lookupTask = task;
    query->lookupBuffer = buffer;
    return 1;
}

int sendQueryDatagrams(PluginInstance* instance, const QueryDatagram* datagrams, int count) {
    QueryState* query = &instance->query;
    query->datagrams = datagrams;
    query->datagramCount = count;
    // The name is the same: the lookup under way answers this query too.
    if (query->lookupTask != NULL) return 1;
    // A socket still open from an earlier query would post notifications for a query
    // nobody waits for: close it before opening the new one.
    closeQuerySocket(instance);
    if (queryPort(instance->port, instance->game->portOffset) == 0) {
        copyText(instance->statusText, sizeof instance->statusText, "Invalid server port");
        return 0;
    }
    // An empty name would resolve to this very machine.
    if (instance->server[0] == '\0') {
        copyText(instance->statusText, sizeof instance->statusText, "Invalid server name");
        return 0;
    }
    in_addr address;
    address.s_addr = inet_addr(instance->server);
    if (address.s_addr == INADDR_NONE) return startLookup(instance);
    return sendToAddress(instance, address);
}

int completeServerLookup(PluginInstance* instance, WPARAM task, LPARAM result) {
    QueryState* query = &instance->query;
    if (query->lookupTask == NULL || (HANDLE)task != query->lookupTask) return -1;
    const hostent* host = (const hostent*)query->lookupBuffer;
    in_addr address;
    int found = WSAGETASYNCERROR(result) == 0 && host->h_addrtype == AF_INET &&
                host->h_length == (short)sizeof address && host->h_addr_list != NULL &&
                host->h_addr_list[0] != NULL;
    if (found) memcpy(&address, host->h_addr_list[0], sizeof address);
    PendingLookup** link = findLookup(query->lookupTask);
    if (link != NULL) dropLookup(link);
    query->lookupBuffer = NULL;
    query->lookupTask = NULL;
    if (!found) {
        copyText(instance->statusText, sizeof instance->statusText, "Invalid server name");
        return 0;
    }
    return sendToAddress(instance, address);
}

int queryAwaitsAddress(const PluginInstance* instance) { return instance->query.lookupTask != NULL; }

// A socket closed since its notification was posted is watched no more: the
// notification stops here.
static void relayReplyNotification(WPARAM notifiedSocket, LPARAM event) {
    PluginInstance* owner = instanceWatching((SOCKET)notifiedSocket);
    if (owner != NULL && owner->hwnd != NULL) listener->replyNotified(owner, notifiedSocket, event);
}

// ---- the reply

// The arrival of the datagram about to be read, as the receive thread stamped it; the
// present moment when no thread stamped one.
static int64_t arrivalTime(QueryState* query) {
    if (InterlockedCompareExchange(&query->arrived, 0, 0) != 0) return query->arrivalTime;
    return timeStamp();
}

static void measurePing(PluginInstance* instance, int64_t arrival) {
    instance->pingTime = elapsedMilliseconds(instance->query.sendTime, arrival);
}

int sendOneMoreDatagram(PluginInstance* instance, const char* bytes, int length) {
    if (instance->sock == INVALID_SOCKET) return 0;
    return send(instance->sock, bytes, length, 0) == length;
}

static void freeReply(PluginInstance* instance) {
    free(instance->replyBuffer);
    instance->replyBuffer = NULL;
}

// Reads one datagram into a fresh replyBuffer and measures the ping as rule says, from
// the send to the datagram's arrival as the receive thread stamped it. Answers the number
// of bytes received; NO_DATAGRAM, with nothing changed, when none waited; or
// RECEIVE_FAILED with statusText set. Either of the last two leaves no buffer. The buffer
// holds REPLY_BUFFER_SIZE bytes plus one that always stays zero, so the reply can be read
// as a terminated text whatever the server sends.
enum { RECEIVE_FAILED = -2 };
static int receiveReply(PluginInstance* instance, PingRule rule) {
    QueryState* query = &instance->query;
    // Taken before the read: the read lets the thread stamp the next datagram.
    int64_t arrival = arrivalTime(query);
    InterlockedExchange(&query->arrived, 0);
    instance->replyBuffer = (char*)calloc(REPLY_BUFFER_SIZE + 1, 1);
    if (instance->replyBuffer == NULL) {
        copyText(instance->statusText, sizeof instance->statusText, "Out of memory");
        return RECEIVE_FAILED;
    }
    int received = recv(instance->sock, instance->replyBuffer, REPLY_BUFFER_SIZE, 0);
    if (received == SOCKET_ERROR) {
        int nothingWaited = WSAGetLastError() == WSAEWOULDBLOCK;
        if (!nothingWaited) setSocketError(instance, "Receive error (%d)");
        freeReply(instance);
        // Every datagram that waited has been read: the thread notifies the next one.
        if (nothingWaited) resumeWatching(instance);
        return nothingWaited ? (int)NO_DATAGRAM : (int)RECEIVE_FAILED;
    }
    if (rule == PING_BEFORE_EVERY_READ || instance->pingText[0] == '\0') measurePing(instance, arrival);
    return received;
}

// Writes a reply's texts and rows into the instance's panel data.
class InstanceSink : public ReplySink {
public:
    explicit InstanceSink(PluginInstance* instance) : instance_(instance) {}
    void accepted();
    void setHostName(const char* text, size_t maxChars);
    void setMaxPlayers(const char* text, size_t maxChars);
    void setPlayerCount(const char* text);
    void addRule(const char* name, const char* value);
    void addPlayer(const char* first, const char* second, const char* third);

private:
    PluginInstance* instance_;
};

// The reply was understood: clears statusText and shows the ping.
void InstanceSink::accepted() {
    instance_->statusText[0] = '\0';
    formatInt(instance_->pingText, sizeof instance_->pingText, (int32_t)(uint32_t)(uint64_t)instance_->pingTime);
}

void InstanceSink::setHostName(const char* text, size_t maxChars) {
    copyText(instance_->hostName, sizeof instance_->hostName, text, maxChars);
}

void InstanceSink::setMaxPlayers(const char* text, size_t maxChars) {
    copyText(instance_->maxPlayersText, sizeof instance_->maxPlayersText, text, maxChars);
}

void InstanceSink::setPlayerCount(const char* text) {
    copyText(instance_->playerCountText, sizeof instance_->playerCountText, text);
}

void InstanceSink::addRule(const char* name, const char* value) {
    const char* cells[] = {name, value};
    addPanelRow(&instance_->rules, cells, 2);
}

void InstanceSink::addPlayer(const char* first, const char* second, const char* third) {
    const char* cells[] = {first, second, third};
    addPanelRow(&instance_->players, cells, 3);
}

int handleServerReply(PluginInstance* instance) {
    const GameModule* game = instance->game;
    int received = receiveReply(instance, game->pingRule);
    if (received == NO_DATAGRAM) return NO_DATAGRAM;
    if (received == RECEIVE_FAILED) return 0;
    InstanceSink sink(instance);
    ReplyVerdict verdict = game->parseDatagram(instance, instance->replyBuffer, (size_t)received, sink);
    freeReply(instance);
    if (verdict == REPLY_REFUSED) {
        copyText(instance->statusText, sizeof instance->statusText, "Invalid packet");
        return 0;
    }
    if (verdict == REPLY_COMPLETE) closeQuerySocket(instance);
    return 1;
}

// ---- the notify window

static LRESULT CALLBACK notifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SERVERREPLY: relayReplyNotification(wParam, lParam); return 0;
    case WM_SERVERNAME: relayLookupAnswer(wParam, lParam); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

static HWND queryNotifyWindow(void) { return openNotifyWindow(notifyProc); }

void closeQueryNotifyWindow(void) { closeNotifyWindow(); }
