/*
 * Checks the page's host and port texts and builds the texts a game launch needs, all in fixed
 * buffers the caller gives. The connect text and the launch line grow through appendPiece, which
 * keeps the buffer terminated and refuses a piece that would not fit. On any failure those two
 * builders empty the buffer and answer 0.
 */
#include "ui/join_text.h"

#include <string.h>

#include "core/text.h"

static int isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

int isJoinableHost(const char* host) {
    if (host == NULL || host[0] == '\0') return 0;
    for (const char* p = host; *p != '\0'; p++) {
        if (!isHostChar(*p)) return 0;
    }
    return 1;
}

int isJoinablePort(const char* port) {
    if (port == NULL) return 0;
    size_t n = 0;
    for (; port[n] != '\0'; n++) {
        // A sixth digit (index 5) refuses the text: "27960" passes, "123456" fails. The value
        // itself is not range-checked, so "99999" passes.
        if (port[n] < '0' || port[n] > '9' || n == 5) return 0;
    }
    return n >= 1;
}

// Appends the bounded piece [text, text + length) and latches failure when it does not fit.
static int appendPiece(char* dst, size_t size, size_t* used, const char* text, size_t length) {
    // One unit stays free for the terminator. With size 8 and used 5, pieces of up to 2 characters
    // fit.
    if (length >= size - *used) return 0;
    memcpy(dst + *used, text, length);
    *used += length;
    dst[*used] = '\0';
    return 1;
}

int buildConnectText(char* dst, size_t size, const char* connectFormat, const char* host, const char* port) {
    if (dst == NULL || size == 0) return 0;
    dst[0] = '\0';
    if (connectFormat == NULL || host == NULL || port == NULL) return 0;
    const char* arguments[2] = {host, port};
    int filled = 0;
    size_t used = 0;
    for (const char* p = connectFormat; *p != '\0'; p++) {
        int ok;
        // A third "%s" fails here, through the next branch. Format "+connect %s:%s" with "a.b" and
        // "27960" gives "+connect a.b:27960".
        if (p[0] == '%' && p[1] == 's' && filled < 2) {
            ok = appendPiece(dst, size, &used, arguments[filled], strlen(arguments[filled]));
            filled++;
            // Skips the 's'; the loop's own step moves past it.
            p++;
        } else if (p[0] == '%') {
            ok = 0;  // any other conversion would read an argument that is not there
        } else {
            ok = appendPiece(dst, size, &used, p, 1);
        }
        if (!ok) {
            dst[0] = '\0';
            return 0;
        }
    }
    if (filled != 2) {
        dst[0] = '\0';
        return 0;
    }
    return 1;
}

int workingFolderOf(char* dst, size_t size, const char* exePath) {
    if (dst == NULL || size == 0) return 0;
    copyText(dst, size, exePath, 255);
    char* lastBackslash = strrchr(dst, '\\');
    if (lastBackslash == NULL) {
        dst[0] = '\0';
        return 0;
    }
    // Cuts after the backslash: "c:\Quake3\quake3.exe" gives "c:\Quake3\".
    lastBackslash[1] = '\0';
    return 1;
}

int buildLaunchLine(char* dst, size_t size, const char* exePath, const char* connectText, const char* commandLine) {
    if (dst == NULL || size == 0) return 0;
    dst[0] = '\0';
    if (exePath == NULL || connectText == NULL || commandLine == NULL) return 0;
    // A quote in the path would close the quoting early and let the rest act as arguments.
    if (strchr(exePath, '"') != NULL) return 0;
    const char* pieces[] = {"\"", exePath, "\" ", connectText, " ", commandLine};
    size_t used = 0;
    for (size_t i = 0; i < sizeof pieces / sizeof pieces[0]; i++) {
        if (!appendPiece(dst, size, &used, pieces[i], strlen(pieces[i]))) {
            dst[0] = '\0';
            return 0;
        }
    }
    return 1;
}

int appendExeSuffix(char* path, size_t size) {
    if (path == NULL || size == 0) return 0;
    const char* name = strrchr(path, '\\');
    name = name != NULL ? name + 1 : path;
    if (name[0] == '\0' || strchr(name, '.') != NULL) return 0;
    size_t length = strlen(path);
    // Needs room for four characters and the terminator; the memcpy copies all five.
    if (length + 4 >= size) return 0;
    memcpy(path + length, ".exe", 5);
    return 1;
}
