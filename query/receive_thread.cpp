// The receive threads (see query/receive_thread.h). Making a thread for every query and
// waiting until it ran cost the browser's thread 3 to 26 ms a query under Wine; a thread
// for every panel cost some 380 KB of memory a panel there. One thread serves a page.
#include "query/receive_thread.h"

#include <stdlib.h>

#include "resources/resource.h"

enum {
    // A wait takes at most MAXIMUM_WAIT_OBJECTS handles: the wake event and one read event
    // for each socket.
    SOCKETS_PER_THREAD = MAXIMUM_WAIT_OBJECTS - 1,
    EVENTS_PER_THREAD = SOCKETS_PER_THREAD + 1,
    RECEIVE_THREAD_STACK = 64 * 1024
};

// One place of a thread: a socket it watches, with its read event at events[1 + place].
struct WatchedPlace {
    SOCKET socket;           // INVALID_SOCKET while the place is free
    PluginInstance* owner;   // whose query state the arrival is stamped into
    HWND target;             // the plug-in's own window
    unsigned armCount;       // sockets given to the place so far
    // The socket's read events are off: its datagram was notified, and the browser's
    // thread reads what waits before it turns them on again (resumeWatching). Each read
    // would otherwise wake the thread for the next datagram of the same reply.
    int paused;
};

struct ReceiveThread {
    HANDLE thread;
    // [0] wakes the thread (a socket given to it, or its stop); [1 + place] is the read
    // event of a place. The wake event is made with the thread, a place's event when the
    // place first gets a socket (most pages use a few places, and a thread starts with
    // every page); all are closed only once the thread has been joined: Windows leaves a
    // wait on a handle closed meanwhile undefined (Wine is laxer), so a place's event
    // serves every socket the place gets.
    HANDLE events[EVENTS_PER_THREAD];
    int eventCount;  // events made, from the first on; the thread waits on these
    HANDLE ready;  // set by the thread once it waits; only while it starts
    // Guards places and stopping. The browser's thread is the only one that changes them,
    // so it reads them without the lock.
    CRITICAL_SECTION lock;
    WatchedPlace places[SOCKETS_PER_THREAD];
    int watched;  // places in use
    int stopping;
    ReceiveThread* next;
};

// The threads in the order they started, which is the order their places are given in.
static ReceiveThread* receiveThreads = NULL;
// The instances served since their first query, until they leave their window.
static PluginInstance* receiveClients = NULL;

int64_t timeStamp(void) {
    LARGE_INTEGER now;
    if (QueryPerformanceCounter(&now)) return now.QuadPart;
    return (int64_t)GetTickCount();
}

int64_t elapsedMilliseconds(int64_t from, int64_t to) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0)
        return ((to - from) * 1000) / frequency.QuadPart;
    return to - from;
}

// ---- on the receive thread

// What the thread knows of its places: how many sockets each had been given when it last
// held the lock. Answers 0 once the thread is to stop.
static int notePlaces(ReceiveThread* self, unsigned* seen, DWORD* eventCount) {
    for (int place = 0; place < SOCKETS_PER_THREAD; place++) seen[place] = self->places[place].armCount;
    *eventCount = (DWORD)self->eventCount;
    return !self->stopping;
}

// A place's event may have been set by the place's earlier socket, just before that
// socket was closed: giving the place its next socket resets the event under the lock, so
// that wake-up is gone unless the thread woke for it already. A wake-up for a place given
// a socket since the thread last held the lock may be that one, and may have come before
// the next socket's datagram: its stamp is taken anew once the datagram is known to be
// there, so that no stamp is earlier than its arrival. Otherwise the stamp taken on waking
// stands. A place taken off the thread is neither asked nor stamped; its event is reset.
// A notified socket's read events are turned off until the browser's thread has read.
static void takeArrival(ReceiveThread* self, int place, int64_t arrival, unsigned* seen, DWORD* eventCount) {
    EnterCriticalSection(&self->lock);
    WatchedPlace* watched = &self->places[place];
    HANDLE readEvent = self->events[1 + place];
    WSANETWORKEVENTS happened;
    // Asking the socket resets the event; with no socket to ask, the thread resets it.
    int asked = watched->socket != INVALID_SOCKET &&
                WSAEnumNetworkEvents(watched->socket, readEvent, &happened) != SOCKET_ERROR;
    if (!asked) WSAResetEvent(readEvent);
    if (asked && (happened.lNetworkEvents & FD_READ) != 0) {
        if (watched->armCount != seen[place]) arrival = timeStamp();
        QueryState* query = &watched->owner->query;
        if (InterlockedCompareExchange(&query->arrived, 0, 0) == 0) {
            query->arrivalTime = arrival;
            InterlockedExchange(&query->arrived, 1);
        }
        watched->paused = WSAEventSelect(watched->socket, readEvent, 0) != SOCKET_ERROR;
        PostMessageA(watched->target, WM_SERVERREPLY, (WPARAM)watched->socket,
                     WSAMAKESELECTREPLY(FD_READ, happened.iErrorCode[FD_READ_BIT]));
    }
    notePlaces(self, seen, eventCount);
    LeaveCriticalSection(&self->lock);
}

// Waits on the wake event and every place's read event. After serving a place it looks at
// the places after it without waiting before it waits on all again, so that a busy socket
// early in the array cannot keep the others' datagrams waiting. Touches no window but
// through PostMessage, and no query state but of the sockets it watches.
static DWORD WINAPI watchArrivals(LPVOID parameter) {
    ReceiveThread* self = (ReceiveThread*)parameter;
    unsigned seen[SOCKETS_PER_THREAD];
    DWORD eventCount = 1;
    EnterCriticalSection(&self->lock);
    notePlaces(self, seen, &eventCount);
    LeaveCriticalSection(&self->lock);
    SetEvent(self->ready);
    DWORD from = 0;  // the first event of the next look
    for (;;) {
        if (from >= eventCount) from = 0;
        DWORD count = eventCount - from;
        DWORD woke = WaitForMultipleObjects(count, self->events + from, FALSE, from == 0 ? INFINITE : 0);
        if (woke == WAIT_TIMEOUT) {
            from = 0;
            continue;
        }
        if (woke - WAIT_OBJECT_0 >= count) return 1;
        DWORD index = from + (woke - WAIT_OBJECT_0);
        if (index == 0) {
            EnterCriticalSection(&self->lock);
            int goOn = notePlaces(self, seen, &eventCount);
            LeaveCriticalSection(&self->lock);
            if (!goOn) return 0;
            from = 0;
            continue;
        }
        takeArrival(self, (int)index - 1, timeStamp(), seen, &eventCount);
        from = index + 1 < eventCount ? index + 1 : 0;
    }
}

// ---- on the browser's thread

static void freeReceiveThread(ReceiveThread* thread) {
    if (thread->thread != NULL) CloseHandle(thread->thread);
    for (HANDLE event : thread->events)
        if (event != NULL) CloseHandle(event);
    if (thread->ready != NULL) CloseHandle(thread->ready);
    DeleteCriticalSection(&thread->lock);
    free(thread);
}

// Starts a thread with every place free; returns once it waits, so that the first
// query's reply, arriving right after the send, is stamped when it arrives.
static ReceiveThread* startReceiveThread(void) {
    ReceiveThread* thread = (ReceiveThread*)calloc(1, sizeof(ReceiveThread));
    if (thread == NULL) return NULL;
    InitializeCriticalSection(&thread->lock);
    for (int place = 0; place < SOCKETS_PER_THREAD; place++) thread->places[place].socket = INVALID_SOCKET;
    // The wake event resets as the wait takes it.
    thread->events[0] = CreateEventA(NULL, FALSE, FALSE, NULL);
    thread->eventCount = thread->events[0] != NULL ? 1 : 0;
    thread->ready = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (thread->eventCount == 1 && thread->ready != NULL)
        thread->thread = CreateThread(NULL, RECEIVE_THREAD_STACK, watchArrivals, thread,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    if (thread->thread == NULL) {
        freeReceiveThread(thread);
        return NULL;
    }
    SetThreadPriority(thread->thread, THREAD_PRIORITY_HIGHEST);
    WaitForSingleObject(thread->ready, INFINITE);
    CloseHandle(thread->ready);
    thread->ready = NULL;
    ReceiveThread** last = &receiveThreads;
    while (*last != NULL) last = &(*last)->next;
    *last = thread;
    return thread;
}

static void stopReceiveThreads(void) {
    while (receiveThreads != NULL) {
        ReceiveThread* thread = receiveThreads;
        receiveThreads = thread->next;
        EnterCriticalSection(&thread->lock);
        thread->stopping = 1;
        LeaveCriticalSection(&thread->lock);
        SetEvent(thread->events[0]);
        WaitForSingleObject(thread->thread, INFINITE);
        freeReceiveThread(thread);
    }
}

static ReceiveThread* threadWithRoom(void) {
    for (ReceiveThread* thread = receiveThreads; thread != NULL; thread = thread->next)
        if (thread->watched < SOCKETS_PER_THREAD) return thread;
    return startReceiveThread();
}

static int freePlace(const ReceiveThread* thread) {
    for (int place = 0; place < SOCKETS_PER_THREAD; place++)
        if (thread->places[place].socket == INVALID_SOCKET) return place;
    return -1;
}

static void joinReceiveClients(PluginInstance* instance) {
    QueryState* query = &instance->query;
    if (query->receiveClient) return;
    query->receiveClient = 1;
    query->nextReceiveClient = receiveClients;
    receiveClients = instance;
}

// The read event of a place, made the first time the place gets a socket with those of
// the places before it, so that the thread waits on every event from the first to its
// count; null when it cannot be made. Under the thread's lock.
static HANDLE placeEvent(ReceiveThread* thread, int place) {
    while (thread->eventCount < 2 + place) {
        // A read event resets as its socket is asked.
        HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (event == NULL) return NULL;
        thread->events[thread->eventCount++] = event;
    }
    return thread->events[1 + place];
}

int watchQuerySocket(PluginInstance* instance, HWND target) {
    ReceiveThread* thread = threadWithRoom();
    if (thread == NULL) return 0;
    int place = freePlace(thread);
    WatchedPlace* watched = &thread->places[place];
    QueryState* query = &instance->query;
    EnterCriticalSection(&thread->lock);
    HANDLE readEvent = placeEvent(thread, place);
    if (readEvent != NULL) WSAResetEvent(readEvent);  // set by the place's earlier socket, maybe
    int armed = readEvent != NULL && WSAEventSelect(instance->sock, readEvent, FD_READ) != SOCKET_ERROR;
    if (armed) {
        watched->socket = instance->sock;
        watched->owner = instance;
        watched->target = target;
        watched->armCount++;
        watched->paused = 0;
        thread->watched++;
        query->arrived = 0;
    }
    LeaveCriticalSection(&thread->lock);
    if (!armed) {
        // A thread is kept only for the instances it serves.
        if (receiveClients == NULL) stopReceiveThreads();
        return 0;
    }
    // The thread notes the place's new socket now rather than when its datagram comes, so
    // that the datagram's stamp is the one taken on waking.
    SetEvent(thread->events[0]);
    query->receiveThread = thread;
    query->receivePlace = place;
    joinReceiveClients(instance);
    return 1;
}

void unwatchQuerySocket(PluginInstance* instance) {
    QueryState* query = &instance->query;
    ReceiveThread* thread = query->receiveThread;
    if (thread == NULL) return;
    WatchedPlace* watched = &thread->places[query->receivePlace];
    EnterCriticalSection(&thread->lock);
    watched->socket = INVALID_SOCKET;
    watched->owner = NULL;
    watched->target = NULL;
    watched->paused = 0;
    thread->watched--;
    LeaveCriticalSection(&thread->lock);
    query->receiveThread = NULL;
}

// Turning the read events on again records a datagram that waits already, and sets the
// place's event for it. The request is made outside the lock, which the thread takes to
// stamp arrivals: until the request has turned the events on, the thread sees no datagram
// on the socket, so it cannot pause the place again meanwhile.
void resumeWatching(PluginInstance* instance) {
    QueryState* query = &instance->query;
    ReceiveThread* thread = query->receiveThread;
    if (thread == NULL) return;
    WatchedPlace* watched = &thread->places[query->receivePlace];
    EnterCriticalSection(&thread->lock);
    int paused = watched->paused && watched->socket == instance->sock;
    if (paused) watched->paused = 0;
    LeaveCriticalSection(&thread->lock);
    if (!paused || WSAEventSelect(instance->sock, thread->events[1 + query->receivePlace], FD_READ) != SOCKET_ERROR)
        return;
    // Paused still, so that the next read that finds nothing tries again.
    EnterCriticalSection(&thread->lock);
    watched->paused = 1;
    LeaveCriticalSection(&thread->lock);
}

void leaveReceiveThreads(PluginInstance* instance) {
    unwatchQuerySocket(instance);
    QueryState* query = &instance->query;
    if (!query->receiveClient) return;
    for (PluginInstance** link = &receiveClients; *link != NULL; link = &(*link)->query.nextReceiveClient) {
        if (*link == instance) {
            *link = query->nextReceiveClient;
            break;
        }
    }
    query->receiveClient = 0;
    query->nextReceiveClient = NULL;
    if (receiveClients == NULL) stopReceiveThreads();
}

PluginInstance* anyReceiveClient(void) { return receiveClients; }

PluginInstance* instanceWatching(SOCKET socket) {
    if (socket == INVALID_SOCKET) return NULL;
    for (ReceiveThread* thread = receiveThreads; thread != NULL; thread = thread->next) {
        for (const WatchedPlace& watched : thread->places)
            if (watched.socket == socket) return watched.owner;
    }
    return NULL;
}
