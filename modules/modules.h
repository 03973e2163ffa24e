// The four games' tables (panel/game_module.h): an instance points to its game's.
#ifndef FRAGSCOPE_MODULES_H
#define FRAGSCOPE_MODULES_H

#include "panel/game_module.h"

extern const GameModule quake3Module;
extern const GameModule kingpinModule;
extern const GameModule halfLifeModule;
extern const GameModule unrealModule;

// The shown text of a Player cell that the list draws as it is: the cell decoded by the
// panel's rule, in UTF-8.
void plainPlayerCell(const char* cell, char* text, size_t size);

#endif
