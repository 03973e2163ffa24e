// Query mechanics shared by every game module: the name lookup, the socket, the send, the
// receive threads that stamp arrivals (query/receive_thread.h), the ping and the end of a
// reply.
#ifndef FRAGSCOPE_QUERY_H
#define FRAGSCOPE_QUERY_H

#include <stddef.h>

#include "panel/plugin_instance.h"
#include "panel/query_state.h"

// Takes the query socket off its receive thread, then closes it if one is open and forgets
// it, and gives up a name lookup under way. Once it returns, nothing more is notified
// for that socket. The thread stays for the next query.
void closeQuerySocket(PluginInstance* instance);

// closeQuerySocket, and the receive threads serve the instance no more: for an instance
// that leaves its window or is destroyed. The last one stops and joins the threads.
void endQueries(PluginInstance* instance);

// The body of every sendQuery. Closes a still-open socket, opens a UDP socket connected
// to the server (port text's value plus the game's portOffset), gives it to a receive
// thread (started with a page's first query), notes the send time and sends the datagrams.
// A server given by name is looked up first, away from the window's thread: the answer is
// then 1 with the lookup under way, and the rest follows in completeServerLookup. A refresh during the lookup waits for the same lookup.
// Answers 1, or 0 with statusText set.
int sendQueryDatagrams(PluginInstance* instance, const QueryDatagram* datagrams, int count);

// The lookup of WM_SERVERNAME (wParam: its task, lParam: its result) has finished.
// Answers 1 when the datagrams went out, 0 with statusText set when the name did not
// resolve or the send failed, -1 for a lookup the instance no longer waits for.
int completeServerLookup(PluginInstance* instance, WPARAM task, LPARAM result);

// Whether the query waits for its server's address (no datagram has gone out yet).
int queryAwaitsAddress(const PluginInstance* instance);

// endQueries for every instance the receive threads still serve, which stops them; for
// the plug-in's stop.
void endAllQueries(void);

// The receive threads and the socket layer's name lookups notify the plug-in's own
// message-only window, made on the browser's thread with the first query, never a
// browser's window; it passes each notification on at once to the window of the instance
// that waits for it: the instance whose socket a receive thread watches, or whose lookup
// it is. A notification that no instance waits for any more (its socket closed, its
// lookup given up) stops there.
// For the plug-in's stop, once every query has ended: what is still queued is dropped.
void closeQueryNotifyWindow(void);

// Who hears of the notifications: the window side registers its handlers, which the
// plug-in's own message window calls directly for the instance that waits, so that no
// notification passes through a window whose procedure a browser may have put its own
// above the panel's. With none registered (null), the instance's window gets them as
// the messages WM_SERVERREPLY (wParam: the socket, lParam: the event) and WM_SERVERNAME
// (wParam: the lookup's task, lParam: its result).
struct QueryListener {
    void (*replyNotified)(PluginInstance* instance, WPARAM socket, LPARAM event);
    void (*serverNameAnswered)(PluginInstance* instance, WPARAM task, LPARAM result);
};
void listenToQueries(const QueryListener* listener);
// What the messages above deliver: for a listener that meets an instance whose window is
// not a panel (a host's own window reading the query without the window side).
void sendReplyMessage(PluginInstance* instance, WPARAM socket, LPARAM event);
void sendServerNameMessage(PluginInstance* instance, WPARAM task, LPARAM result);

// Frees the buffers of every lookup still pending; for the plug-in's stop, after the
// socket layer has been stopped, when nothing can write into them any more.
void forgetAllLookups(void);

// Sends one more datagram on the open query socket, to the queried server (a request
// that answers what the server said). Answers 1 when it went out.
int sendOneMoreDatagram(PluginInstance* instance, const char* bytes, int length);

// The handleReply of every game: reads one datagram, measuring the ping as the game's
// pingRule says, and hands it to the game's parseDatagram, which writes the reply's texts
// and rows into the instance's panel data. A datagram refused sets
// statusText to "Invalid packet"; one that completes the answer closes the socket.
// Answers 1 when the datagram was understood, NO_DATAGRAM (changing nothing but that the
// receive thread watches the socket again) when none waited, else 0 with statusText set.
int handleServerReply(PluginInstance* instance);

// The most datagrams read at one notification before the receive thread is asked to
// notify the rest (resumeWatching): a server that floods leaves the browser's thread its
// other work.
enum { DATAGRAMS_PER_NOTIFICATION = 32 };

#endif
