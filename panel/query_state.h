// What one query keeps beside its socket: the receive thread that stamps each arrival,
// and the name lookup that runs before the send when the server is no dotted address.
// It lives in the instance record, all zero before the first query.
#ifndef FRAGSCOPE_QUERY_STATE_H
#define FRAGSCOPE_QUERY_STATE_H

#include <stdint.h>

#include "core/win.h"

struct PluginInstance;

struct QueryDatagram {
    const char* bytes;
    int length;  // exact length on the wire, the query text's terminating zero included
};

// Pings are measured from the send either on every reply, before the read (Quake 3,
// Kingpin), or on the first datagram read after a send (Half Life, Unreal Tournament).
enum PingRule { PING_BEFORE_EVERY_READ, PING_AT_FIRST_DATAGRAM };

struct QueryState {
    // The instance's receive thread: waits on the armed socket's read event and on
    // stopEvent, stamps the first datagram's arrival and posts WM_SERVERREPLY to target
    // for every read event. It outlives a query and ends with the instance's window.
    HANDLE thread;           // null while no thread runs
    HANDLE stopEvent;
    HANDLE readEvent;
    HANDLE readyEvent;       // set by the thread once it waits; only while it starts
    CRITICAL_SECTION armLock;  // initialized while the thread runs; guards target and watched
    HWND target;
    SOCKET watched;          // INVALID_SOCKET while disarmed
    volatile LONG arrived;   // 1 once arrivalTime holds the first datagram's arrival
    int64_t arrivalTime;
    int64_t sendTime;
    PluginInstance* owner;   // for the list of running threads that the plug-in's stop ends
    QueryState* nextRunning;

    // The name lookup: its task while one runs, the buffer the socket layer answers into,
    // and what the module sends once the address is known.
    HANDLE lookupTask;
    char* lookupBuffer;
    const QueryDatagram* datagrams;
    int datagramCount;
};

#endif
