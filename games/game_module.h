// The contract every game module fulfils: six operations held in each instance, and the
// two records modules fill for their callers.
#ifndef FRAGSCOPE_GAME_MODULE_H
#define FRAGSCOPE_GAME_MODULE_H

#include "core/win.h"

struct PluginInstance;

struct GameInfo {
    const char* displayName;    // contains the game's settings word, e.g. "Kingpin"
    const char* creditText;     // shown in the about dialog
    const char* exeName;        // shown in the options dialog
    const char* connectFormat;  // two "%s": host text, port text
};

struct ColumnTitles {
    const char* titles[3];  // players list columns 0, 1 and 2
};

typedef int (*SendQueryFunc)(PluginInstance* instance);
typedef int (*HandleReplyFunc)(PluginInstance* instance);
typedef int (*CompareCellsFunc)(char* a, char* b, int column, int order);
typedef void (*GetColumnTitlesFunc)(ColumnTitles* titles);
typedef void (*GetGameInfoFunc)(GameInfo* info);
typedef int (*DrawPlayerCellFunc)(PluginInstance* instance, HDC dc, int left, int top, int right, int bottom,
                                  const char* text);

struct GameModule {
    SendQueryFunc sendQuery;              // open the socket and send the query; 1 on its way
    HandleReplyFunc handleReply;          // take one datagram; 1 when understood
    CompareCellsFunc compareCells;        // order two players-list cells
    GetColumnTitlesFunc getColumnTitles;  // players list column titles
    GetGameInfoFunc getGameInfo;          // names, credit, executable, join argument
    DrawPlayerCellFunc drawPlayerCell;    // nonzero when the module drew the Player cell
};

extern const GameModule quake3Module;
extern const GameModule kingpinModule;
extern const GameModule halfLifeModule;
extern const GameModule unrealModule;

#endif
