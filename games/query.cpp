/*
 * Sends a game's query datagrams to one server over a connected UDP socket, has the reply's
 * arrival posted as a window message, reads the reply into a heap buffer and times the round trip.
 * sendQueryDatagrams comes first: it opens instance->sock, stamps pingTime and asks WSAAsyncSelect
 * to post WM_SERVERREPLY to instance->hwnd when data can be read. receiveReply then fills a new
 * replyBuffer, which freeReply releases, and measurePing turns the stamp into milliseconds at the
 * point the PingRule chooses. InstanceSink passes a parser's results into the instance: accepted
 * clears the status and writes the ping text, and the other calls copy panel texts or add list
 * rows.
 */
#include "games/query.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/text.h"
#include "resources/resource.h"
#include "ui/ui.h"

static void setSocketError(PluginInstance* instance, const char* format) {
    snprintf(instance->statusText, sizeof instance->statusText, format, WSAGetLastError());
}

// The stamp is in performance-counter ticks when the counter works, else in milliseconds;
// measurePing checks the counter again to pick the matching conversion.
static int64_t timeStamp() {
    LARGE_INTEGER now;
    if (QueryPerformanceCounter(&now)) return now.QuadPart;
    return (int64_t)GetTickCount();
}

void measurePing(PluginInstance* instance) {
    LARGE_INTEGER frequency, now;
    if (QueryPerformanceFrequency(&frequency) && QueryPerformanceCounter(&now) && frequency.QuadPart != 0) {
        // For example, a stamp of 1,000,000 and now 1,050,000 at 10,000,000 ticks a second gives
        // 50,000 * 1000 / 10,000,000 = 5 ms; multiplying before dividing keeps the fractions of a
        // second that whole-second division would drop.
        instance->pingTime = ((now.QuadPart - instance->pingTime) * 1000) / frequency.QuadPart;
    } else {
        // GetTickCount already counts milliseconds, so the difference is the ping itself.
        instance->pingTime = (int64_t)GetTickCount() - instance->pingTime;
    }
}

void closeQuerySocket(PluginInstance* instance) {
    if (instance->sock != INVALID_SOCKET) {
        closesocket(instance->sock);
        instance->sock = INVALID_SOCKET;
    }
}

// The server text as a dotted address, else the first address its name resolves to.
static int resolveServer(const char* server, in_addr* address) {
    // inet_addr answers INADDR_NONE for text that is no dotted address, and only then is the name
    // looked up.
    unsigned long dotted = inet_addr(server);
    if (dotted != INADDR_NONE) {
        address->s_addr = dotted;
        return 1;
    }
    hostent* host = gethostbyname(server);
    if (host == NULL || host->h_addrtype != AF_INET || host->h_addr_list == NULL || host->h_addr_list[0] == NULL)
        return 0;
    memcpy(&address->s_addr, host->h_addr_list[0], sizeof address->s_addr);
    return 1;
}

// The destination port: the port text's value plus the game's offset, when that is a
// UDP port (1 to 65535); else 0. Computed wide, so no value of the text can overflow.
static unsigned queryPort(const char* portText, int portOffset) {
    // For example, "27960" with offset 0 gives 27960, while "65535" with offset 1 gives 65536 and
    // so 0.
    long long port = (long long)leadingInt(portText) + portOffset;
    return port >= 1 && port <= 65535 ? (unsigned)port : 0;
}

int sendQueryDatagrams(PluginInstance* instance, const QueryDatagram* datagrams, int count, int portOffset,
                       PingRule rule) {
    // A socket still open from an earlier query would post notifications for a query
    // nobody waits for: close it before opening the new one.
    closeQuerySocket(instance);
    unsigned port = queryPort(instance->port, portOffset);
    if (port == 0) {
        copyText(instance->statusText, sizeof instance->statusText, "Invalid server port");
        return 0;
    }
    instance->sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (instance->sock == INVALID_SOCKET) {
        setSocketError(instance, "Socket error (%d)");
        return 0;
    }
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)port);
    if (!resolveServer(instance->server, &to.sin_addr)) {
        copyText(instance->statusText, sizeof instance->statusText, "Invalid server name");
        return 0;
    }
    // Accept datagrams only from the queried server: a connected UDP socket drops
    // everything from any other sender before it reaches a parser.
    if (connect(instance->sock, (const sockaddr*)&to, sizeof to) == SOCKET_ERROR) {
        setSocketError(instance, "Send error (%d)");
        return 0;
    }
    // Every datagram is sent even after one fails, and any failure fails the whole query.
    int failed = 0;
    for (int i = 0; i < count; i++) {
        if (send(instance->sock, datagrams[i].bytes, datagrams[i].length, 0) != datagrams[i].length) failed = 1;
    }
    if (failed) {
        setSocketError(instance, "Send error (%d)");
        return 0;
    }
    // An emptied ping text tells receiveReply that the ping has still to be measured.
    if (rule == PING_AT_FIRST_DATAGRAM) instance->pingText[0] = '\0';
    // The stamp is taken after the last send, so the ping leaves out the sending time.
    instance->pingTime = timeStamp();
    if (WSAAsyncSelect(instance->sock, instance->hwnd, WM_SERVERREPLY, FD_READ) == SOCKET_ERROR) {
        setSocketError(instance, "Select error (%d)");
        return 0;
    }
    return 1;
}

int sendOneMoreDatagram(PluginInstance* instance, const char* bytes, int length) {
    if (instance->sock == INVALID_SOCKET) return 0;
    return send(instance->sock, bytes, length, 0) == length;
}

int receiveReply(PluginInstance* instance, PingRule rule) {
    if (rule == PING_BEFORE_EVERY_READ) measurePing(instance);
    // The buffer is one byte longer than recv may fill and zeroed, so a reply always ends in a
    // terminating zero for the text parsers.
    instance->replyBuffer = (char*)calloc(REPLY_BUFFER_SIZE + 1, 1);
    if (instance->replyBuffer == NULL) {
        copyText(instance->statusText, sizeof instance->statusText, "Out of memory");
        return -1;
    }
    int received = recv(instance->sock, instance->replyBuffer, REPLY_BUFFER_SIZE, 0);
    if (received == SOCKET_ERROR) {
        setSocketError(instance, "Receive error (%d)");
        freeReply(instance);
        return -1;
    }
    // The ping is measured only while the ping text is still empty, that is until acceptReply
    // writes it.
    if (rule == PING_AT_FIRST_DATAGRAM && instance->pingText[0] == '\0') measurePing(instance);
    return received;
}

void freeReply(PluginInstance* instance) {
    free(instance->replyBuffer);
    instance->replyBuffer = NULL;
}

void acceptReply(PluginInstance* instance) {
    instance->statusText[0] = '\0';
    // pingTime holds milliseconds by now; the casts keep its low 32 bits as a signed value.
    formatInt(instance->pingText, sizeof instance->pingText, (int32_t)(uint32_t)(uint64_t)instance->pingTime);
}

// Q3_parseReply calls this once the reply is validated, before any other sink call.
void InstanceSink::accepted() { acceptReply(instance_); }

void InstanceSink::setHostName(const char* text, size_t maxChars) {
    copyText(instance_->hostName, sizeof instance_->hostName, text, maxChars);
}

void InstanceSink::setMaxPlayers(const char* text, size_t maxChars) {
    copyText(instance_->maxPlayersText, sizeof instance_->maxPlayersText, text, maxChars);
}

void InstanceSink::setPlayerCount(const char* text) {
    copyText(instance_->playerCountText, sizeof instance_->playerCountText, text);
}

void InstanceSink::addRule(const char* name, const char* value) { UI_addRuleRow(instance_, name, value); }

void InstanceSink::addPlayer(const char* first, const char* second, const char* third) {
    UI_addPlayerRow(instance_, first, second, third);
}
