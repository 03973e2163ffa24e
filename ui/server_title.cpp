#include "ui/server_title.h"

#include <string.h>

#include "core/text.h"

static const char HOST_SEPARATOR[] = " - ";
static const char ELLIPSIS[] = "...";

void composeServerTitle(char* dst, size_t size, const char* host, const char* server, const char* port) {
    if (dst == NULL || size == 0) return;
    char address[SERVER_TITLE_SIZE];
    copyText(address, sizeof address, server);
    appendText(address, sizeof address, ":");
    appendText(address, sizeof address, port);

    dst[0] = '\0';
    size_t hostLength = host == NULL ? 0 : strlen(host);
    if (hostLength > 0) {
        size_t fixed = strlen(address) + (sizeof HOST_SEPARATOR - 1);
        size_t room = size - 1 > fixed ? size - 1 - fixed : 0;
        if (hostLength <= room) {
            copyText(dst, size, host);
        } else if (room > sizeof ELLIPSIS - 1) {
            // Keep the address readable: the server's own name gives way first.
            copyText(dst, size, host, room - (sizeof ELLIPSIS - 1));
            appendText(dst, size, ELLIPSIS);
        }
        if (dst[0] != '\0') appendText(dst, size, HOST_SEPARATOR);
    }
    appendText(dst, size, address);
}
