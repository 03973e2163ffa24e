// The scripting side of a plug-in host: identifiers, objects and their references,
// values, and a page window whose Array makes lists, as a browser's page has. It reads a
// plug-in's scriptable object the way a page's script would, and counts what the plug-in
// was handed and gave back. Used by the viewer and by the test browser.
#ifndef FRAGSCOPE_VIEWER_SCRIPT_HOST_H
#define FRAGSCOPE_VIEWER_SCRIPT_HOST_H

#include <string>
#include <vector>

#include "core/npapi.h"

// Fills the scripting entries of a host table whose memalloc and memfree are set; the
// strings the host hands out and frees go through them.
void fillScriptingEntries(NPNetscapeFuncs* table);

// The page's window object, retained for the caller: the host's answer to NPNVWindowNPObject.
NPObject* scriptWindowObject();

struct ScriptCounts {
    long objectsCreated;  // by createobject, the page's window and lists included
    long objectsLive;     // created and not yet deallocated
    long retains;
    long releases;
    long badReleases;      // a release or retain of an object that is not alive
    long variantsReleased;
    long calls;            // every scripting entry the plug-in called
};
ScriptCounts scriptCounts();

// A value as a page's script sees it, after the host took it over and released it.
struct ScriptValue {
    enum Kind { REFUSED, UNDEFINED, NULL_VALUE, FLAG, NUMBER, STRING, LIST, OBJECT } kind = REFUSED;
    bool flag = false;
    double number = 0;
    std::string text;               // UTF-8 as handed over
    std::vector<std::string> list;  // the texts of a list
};

// Reads a property, or calls a method with the given arguments, of an object as a
// script does: through the host's entries, the result converted and released.
ScriptValue scriptProperty(NPP npp, NPObject* object, const char* name);
ScriptValue scriptCall(NPP npp, NPObject* object, const char* method, const std::vector<NPVariant>& args = {});
bool scriptHas(NPP npp, NPObject* object, const char* name, bool method);

// Arguments as a script passes them.
NPVariant scriptInt(int32_t value);
NPVariant scriptDouble(double value);
NPVariant scriptString(const char* text);  // points at text, which must outlive the call

#endif
