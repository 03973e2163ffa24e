// Game kinds and the choice of a kind from the page. Pure code.
#ifndef FRAGSCOPE_GAME_KIND_H
#define FRAGSCOPE_GAME_KIND_H

#include <stddef.h>

enum GameKind { GAME_QUAKE3 = 1, GAME_KINGPIN = 2, GAME_HALFLIFE = 3, GAME_UNREAL = 4 };

// The MIME types in the version resource, the plug-in's own (Kingpin) first.
extern const char MIME_PLUGIN[];
extern const char MIME_QUAKE3[];
extern const char MIME_HALFLIFE[];
extern const char MIME_UNREAL[];

// Reads the embed's attributes and type: copies the last "server" or "name" value into
// server (at most size - 1 characters) and answers the game kind.
int selectGameKind(const char* pluginType, int argc, const char* const* argn, const char* const* argv,
                   char* server, size_t size);

// Cuts server at its first ':' and answers the port text after it, or null without one.
char* splitServerPort(char* server);

#endif
