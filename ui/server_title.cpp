#include "ui/server_title.h"

#include <string.h>

#include "core/text.h"

static const char HOST_SEPARATOR[] = " - ";
static const char ELLIPSIS[] = "...";

// Appends src to the terminated text in dst (size bytes), cut at the buffer's end on a
// character's edge.
static void appendWhole(char* dst, size_t size, const char* src) {
    size_t used = strnlen(dst, size - 1);
    size_t length = src != NULL ? strlen(src) : 0;
    size_t taken = utf8Prefix(src, length, size - 1 - used);
    if (taken > 0) memcpy(dst + used, src, taken);
    dst[used + taken] = '\0';
}

void composeServerTitle(char* dst, size_t size, const char* host, const char* server, const char* port) {
    if (dst == NULL || size == 0) return;
    char address[SERVER_TITLE_SIZE];
    address[0] = '\0';
    appendWhole(address, sizeof address, server);
    appendWhole(address, sizeof address, ":");
    appendWhole(address, sizeof address, port);

    dst[0] = '\0';
    size_t hostLength = host == NULL ? 0 : strlen(host);
    if (hostLength > 0) {
        size_t fixed = strlen(address) + (sizeof HOST_SEPARATOR - 1);
        size_t room = size - 1 > fixed ? size - 1 - fixed : 0;
        if (hostLength <= room) {
            appendWhole(dst, size, host);
        } else if (room > sizeof ELLIPSIS - 1) {
            // Keep the address readable: the server's own name gives way first.
            size_t taken = utf8Prefix(host, hostLength, room - (sizeof ELLIPSIS - 1));
            memcpy(dst, host, taken);
            dst[taken] = '\0';
            appendWhole(dst, size, ELLIPSIS);
        }
        if (dst[0] != '\0') appendWhole(dst, size, HOST_SEPARATOR);
    }
    appendWhole(dst, size, address);
}
