// The receive threads: every open query socket of the process is watched by one of them.
// A thread wakes for a datagram, stamps its arrival before anything else and notifies the
// plug-in's own window, as the socket layer's own notification would; it then leaves the
// socket alone until the browser's thread has read every datagram that waits, which
// spares it a wake-up for each datagram of a reply sent in several. One thread watches
// up to 63 sockets (a wait takes at most 64 handles, one of them the thread's wake event);
// a second starts only past 63 sockets open at once, and so on.
//
// The threads start with the first query of a page and serve every query after it. They
// end, joined, when the last instance that queried leaves its window or is destroyed, and
// at the plug-in's stop: a page makes one thread, not one per panel or per query, and
// none outlives the page that needed it. Only the browser's thread calls these.
#ifndef FRAGSCOPE_RECEIVE_THREAD_H
#define FRAGSCOPE_RECEIVE_THREAD_H

#include <stdint.h>

#include "panel/plugin_instance.h"

// The clock of sends and arrivals, in performance-counter ticks.
int64_t timeStamp(void);

// Milliseconds between two time stamps, truncated.
int64_t elapsedMilliseconds(int64_t from, int64_t to);

// Watches the instance's open socket: a datagram is stamped into the instance's query
// state and notified to target as WM_SERVERREPLY, and the next once resumeWatching has
// followed the reads. Starts a thread when every thread watches its most sockets. The
// instance counts among those the threads serve until leaveReceiveThreads. Answers 1, or
// 0 when the socket cannot be watched (the socket layer's error set where it has one).
int watchQuerySocket(PluginInstance* instance, HWND target);

// Takes the instance's socket off its thread, before the socket is closed. Once it has
// returned, no thread posts for that socket, asks it anything or touches the instance's
// query state.
void unwatchQuerySocket(PluginInstance* instance);

// The browser's thread has read the datagrams that waited on the instance's socket after a
// notification: the socket's thread watches it again, and at once notifies a datagram that
// waits still. Nothing for a socket closed or no longer watched.
void resumeWatching(PluginInstance* instance);

// The instance left its window or is destroyed: after the last one, every thread is
// stopped and joined before this returns.
void leaveReceiveThreads(PluginInstance* instance);

// An instance that the threads still serve, or null; for the plug-in's stop.
PluginInstance* anyReceiveClient(void);

// The instance whose socket this is, while a thread watches it; else null.
PluginInstance* instanceWatching(SOCKET socket);

#endif
