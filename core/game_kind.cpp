/*
 * Chooses which game an instance queries, from its MIME type and its embed attributes, and splits
 * a "host:port" server text in place. selectGameKind walks the attributes, copying the last server
 * or name value and noting any game attribute, and then lets the MIME type override what they
 * chose. splitServerPort then cuts that copied text at its first colon.
 */
#include "core/game_kind.h"

#include <string.h>

#include "core/text.h"

const char MIME_PLUGIN[] = "application/x-fragscope-plugin";
const char MIME_QUAKE3[] = "application/x-fragscope-quake3";
const char MIME_HALFLIFE[] = "application/x-fragscope-halflife";
const char MIME_UNREAL[] = "application/x-fragscope-unreal";

// A null on either side is never a match.
static int sameNoCase(const char* a, const char* b) {
    return a != NULL && b != NULL && compareNoCase(a, b) == 0;
}

int selectGameKind(const char* pluginType, int argc, const char* const* argn, const char* const* argv,
                   char* server, size_t size) {
    // GAME_QUAKE3 unless something below picks another kind; MIME_QUAKE3 itself changes nothing.
    int kind = GAME_QUAKE3;
    for (int i = 0; i < argc && argn != NULL; i++) {
        const char* name = argn[i];
        if (sameNoCase(name, "server") || sameNoCase(name, "name")) {
            copyText(server, size, argv != NULL ? argv[i] : NULL);
        } else if (sameNoCase(name, "game")) {
            // Any game attribute picks GAME_KINGPIN, whatever its value.
            kind = GAME_KINGPIN;
        }
    }
    if (sameNoCase(pluginType, MIME_PLUGIN)) kind = GAME_KINGPIN;
    // These two types name their game outright, whatever the attributes say.
    if (sameNoCase(pluginType, MIME_HALFLIFE)) kind = GAME_HALFLIFE;
    if (sameNoCase(pluginType, MIME_UNREAL)) kind = GAME_UNREAL;
    return kind;
}

// For "host:27960", the colon becomes a terminator, so server reads "host" and the answer is
// "27960"; any later colons stay in the port text.
char* splitServerPort(char* server) {
    if (server == NULL) return NULL;
    char* colon = strchr(server, ':');
    if (colon == NULL) return NULL;
    *colon = '\0';
    return colon + 1;
}
