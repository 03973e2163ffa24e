// Query mechanics shared by every game module: the name lookup, the socket, the send, the
// receive thread that stamps arrivals, the ping and the end of a reply.
#ifndef FRAGSCOPE_QUERY_H
#define FRAGSCOPE_QUERY_H

#include <stddef.h>

#include "core/plugin_instance.h"
#include "games/query_state.h"
#include "games/reply_sink.h"

// Disarms the instance's receive thread, closes the query socket if one is open and
// forgets it, and gives up a name lookup under way. The thread stays for the next query.
void closeQuerySocket(PluginInstance* instance);

// closeQuerySocket, then stops the instance's receive thread and waits for it: for an
// instance that leaves its window or is destroyed.
void endQueries(PluginInstance* instance);

// The body of every sendQuery. Closes a still-open socket, opens a UDP socket connected
// to the server (port text's value plus the game's portOffset), arms the receive thread
// (made with the instance's first query), notes the send time and sends the datagrams. A server given by name is looked up first, away from
// the window's thread: the answer is then 1 with the lookup under way, and the rest
// follows in completeServerLookup. A refresh during the lookup waits for the same lookup.
// Answers 1, or 0 with statusText set.
int sendQueryDatagrams(PluginInstance* instance, const QueryDatagram* datagrams, int count, PingRule rule);

// The lookup of WM_SERVERNAME (wParam: its task, lParam: its result) has finished.
// Answers 1 when the datagrams went out, 0 with statusText set when the name did not
// resolve or the send failed, -1 for a lookup the instance no longer waits for.
int completeServerLookup(PluginInstance* instance, WPARAM task, LPARAM result);

// Whether the query waits for its server's address (no datagram has gone out yet).
int queryAwaitsAddress(const PluginInstance* instance);

// endQueries for every instance that still has a receive thread; for the plug-in's stop.
void endAllQueries(void);

// The receive threads and the socket layer's name lookups notify the plug-in's own
// message-only window, made on the browser's thread with the first query, never a
// browser's window; it passes each notification on at once to the window of the instance
// that waits for it. A notification that no instance waits for any more (its socket
// closed, its lookup given up) stops there.
// For the plug-in's stop, once every query has ended: what is still queued is dropped.
void closeQueryNotifyWindow(void);

// Frees the buffers of every lookup still pending; for the plug-in's stop, after the
// socket layer has been stopped, when nothing can write into them any more.
void forgetAllLookups(void);

// Reads one datagram into a fresh replyBuffer and measures the ping as rule says, from
// the send to the datagram's arrival as the receive thread stamped it.

// Sends one more datagram on the open query socket, to the queried server (a request
// that answers what the server said). Answers 1 when it went out.
int sendOneMoreDatagram(PluginInstance* instance, const char* bytes, int length);

// Answers the number of bytes received, or -1 with statusText set and no buffer.
// The buffer holds REPLY_BUFFER_SIZE bytes plus one that always stays zero, so the
// reply can be read as a terminated text whatever the server sends.
int receiveReply(PluginInstance* instance, PingRule rule);

// Frees replyBuffer; safe to call when there is none.
void freeReply(PluginInstance* instance);

// The reply was understood: clears statusText and shows the ping.
void acceptReply(PluginInstance* instance);

// Writes a reply's texts into the instance and its rows into the instance's lists.
class InstanceSink : public ReplySink {
public:
    explicit InstanceSink(PluginInstance* instance) : instance_(instance) {}
    void accepted();
    void setHostName(const char* text, size_t maxChars);
    void setMaxPlayers(const char* text, size_t maxChars);
    void setPlayerCount(const char* text);
    void addRule(const char* name, const char* value);
    void addPlayer(const char* first, const char* second, const char* third);

protected:
    PluginInstance* instance_;
};

#endif
