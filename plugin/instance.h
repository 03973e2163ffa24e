// The instance entries that the plug-in table hands the browser.
#ifndef FRAGSCOPE_INSTANCE_H
#define FRAGSCOPE_INSTANCE_H

#include "core/npapi.h"

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);

#endif
