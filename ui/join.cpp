// Not yet written: joining a game.
#include "ui/ui.h"

void UI_joinGame(PluginInstance*) {}
int launchGame(const char*, const char*, const char*) { return 0; }
