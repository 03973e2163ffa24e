// What one query keeps beside its socket: its place with the receive thread that stamps
// each arrival, and the name lookup that runs before the send when the server is no
// dotted address.
// It lives in the instance record, all zero before the first query.
#ifndef FRAGSCOPE_QUERY_STATE_H
#define FRAGSCOPE_QUERY_STATE_H

#include <stdint.h>

#include "core/win.h"

struct PluginInstance;
struct ReceiveThread;  // query/receive_thread.cpp

struct QueryDatagram {
    const char* bytes;
    int length;  // exact length on the wire, the query text's terminating zero included
};

// Pings are measured from the send either on every reply, before the read (Quake 3,
// Kingpin), or on the first datagram read after a send (Half Life, Unreal Tournament).
enum PingRule { PING_BEFORE_EVERY_READ, PING_AT_FIRST_DATAGRAM };

struct QueryState {
    // Where a receive thread watches the query's socket: its thread and place there,
    // while watched. The thread stamps the first datagram's arrival since the last read
    // into arrivalTime and then sets arrived.
    ReceiveThread* receiveThread;  // null while the socket is not watched
    int receivePlace;
    volatile LONG arrived;   // 1 once arrivalTime holds the first datagram's arrival
    int64_t arrivalTime;
    int64_t sendTime;
    // Among the instances the receive threads serve, from the first query until the
    // instance leaves its window.
    int receiveClient;
    PluginInstance* nextReceiveClient;

    // The name lookup: its task while one runs, the buffer the socket layer answers into,
    // and what the module sends once the address is known.
    HANDLE lookupTask;
    char* lookupBuffer;
    const QueryDatagram* datagrams;
    int datagramCount;
};

#endif
