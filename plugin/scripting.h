// The panel as a page's scripts see it (see scripting.cpp).
#ifndef FRAGSCOPE_SCRIPTING_H
#define FRAGSCOPE_SCRIPTING_H

#include "core/npapi.h"
#include "panel/plugin_instance.h"

// The plug-in table's NPP_GetValue: the panel's scriptable object, for a browser whose
// table carries the scripting entries; every other value is refused.
NPError NPP_GetValue(NPP instance, int variable, void* value);

// For NPP_Destroy: the object the page may still hold no longer reaches the record.
void forgetScriptObject(PluginInstance* record);

#endif
