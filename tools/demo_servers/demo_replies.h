// The replies of the four demo servers, built from their state. Pure code: the
// requests come in as bytes and the answers go out as byte strings.
#ifndef FRAGSCOPE_DEMO_REPLIES_H
#define FRAGSCOPE_DEMO_REPLIES_H

#include <stddef.h>

#include <string>
#include <vector>

#include "tools/demo_servers/demo_world.h"

// The datagrams that answer one request, in the order they go out; none for a request
// the server's game does not know.
std::vector<std::string> answerRequest(DemoServer& server, const char* request, size_t length);

// Unreal Tournament packs at most this many players into one datagram, so that a full
// server's players come in several.
enum { UNREAL_PLAYERS_PER_DATAGRAM = 3, UNREAL_MAX_DATAGRAM = 480 };

#endif
