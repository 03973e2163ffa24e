// The server title of the status panel. Pure code: no Windows headers.
#ifndef FRAGSCOPE_SERVER_TITLE_H
#define FRAGSCOPE_SERVER_TITLE_H

#include <stddef.h>

enum { SERVER_TITLE_SIZE = 256 };

// Writes "host - server:port", or "server:port" while host is empty, into dst (size
// bytes, at least 4). The texts are UTF-8 (the panel decodes them first), and every cut
// falls on a character's edge. When the whole does not fit, the host name is cut and ends
// in "..." so that the address stays whole; an address too long by itself is cut at the
// buffer's end. The result is always terminated.
void composeServerTitle(char* dst, size_t size, const char* host, const char* server, const char* port);

#endif
