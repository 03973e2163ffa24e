// Not yet written: this game's module.
#include "games/game_module.h"

// Each stub answers 0 or empty texts, so a query is never on its way, no datagram is understood,
// and the module never draws the Player cell.
static int sendNothing(PluginInstance*) { return 0; }
static int readNothing(PluginInstance*) { return 0; }
static int compareNothing(char*, char*, int, int) { return 0; }
static void noTitles(ColumnTitles* titles) { titles->titles[0] = titles->titles[1] = titles->titles[2] = ""; }
static void noInfo(GameInfo* info) { info->displayName = info->creditText = info->exeName = info->connectFormat = ""; }
static int drawNothing(PluginInstance*, HDC, int, int, int, int, const char*) { return 0; }

// The initializers follow GameModule's field order: send, reply, compare, titles, info, draw.
const GameModule halfLifeModule = {sendNothing, readNothing, compareNothing, noTitles, noInfo, drawNothing};
