// Query mechanics shared by every game module: the socket, the send, the receive,
// the ping and the end of a reply.
#ifndef FRAGSCOPE_QUERY_H
#define FRAGSCOPE_QUERY_H

#include <stddef.h>

#include "core/plugin_instance.h"
#include "games/reply_sink.h"

struct QueryDatagram {
    const char* bytes;
    int length;  // exact length on the wire, the query text's terminating zero included
};

// Pings are measured from the send either on every reply, before the read (Quake 3,
// Kingpin), or on the first datagram read after a send (Half Life, Unreal Tournament).
enum PingRule { PING_BEFORE_EVERY_READ, PING_AT_FIRST_DATAGRAM };

// Closes the query socket if one is open, and forgets it.
void closeQuerySocket(PluginInstance* instance);

// The body of every sendQuery: closes a still-open socket, opens a UDP socket connected
// to the server (port text's value plus portOffset), sends the datagrams, notes the send
// time and arms WM_SERVERREPLY. Answers 1, or 0 with statusText set; a port outside
// 1 to 65535 is "Invalid server port", and nothing is opened or sent.
int sendQueryDatagrams(PluginInstance* instance, const QueryDatagram* datagrams, int count, int portOffset,
                       PingRule rule);

// Sends one more datagram on the open query socket, to the queried server (a request
// that answers what the server said). Answers 1 when it went out.
int sendOneMoreDatagram(PluginInstance* instance, const char* bytes, int length);

// Reads one datagram into a fresh replyBuffer and measures the ping as rule says.
// Answers the number of bytes received, or -1 with statusText set and no buffer.
// The buffer holds REPLY_BUFFER_SIZE bytes plus one that always stays zero, so the
// reply can be read as a terminated text whatever the server sends.
int receiveReply(PluginInstance* instance, PingRule rule);

// Frees replyBuffer; safe to call when there is none.
void freeReply(PluginInstance* instance);

// The reply was understood: clears statusText and shows the ping.
void acceptReply(PluginInstance* instance);

// Turns the send time stamp in pingTime into elapsed milliseconds.
void measurePing(PluginInstance* instance);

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
