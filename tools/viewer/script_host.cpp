/*
 * Gives a plug-in host the scripting entries of its table: identifiers interned once per name or
 * number for the whole process, objects tracked in a set of live pointers with reference counts,
 * and a page window whose Array method builds read-only list objects of texts.
 * fillScriptingEntries must run first, because it keeps the table's memalloc and memfree for every
 * string the host hands out or frees, and installs wrappers that tally each plug-in call in the
 * shared counts. The script* readers use the plain, uncounted functions and pass each result
 * through takeValue, which converts it to a ScriptValue and then releases it, reading anything
 * with an Int32 length as a list.
 */
#include "tools/viewer/script_host.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>

namespace {

// Null until fillScriptingEntries sets them; utf8FromIdentifier, setHostString and
// releaseVariantValue of a string call through them unchecked.
NPN_MemAllocProcPtr hostAlloc = NULL;
NPN_MemFreeProcPtr hostFree = NULL;
ScriptCounts counts = {};
// Holds every pointer createObject returned whose count has not reached zero; each retain, release
// and object call checks membership before touching the object.
std::set<NPObject*> liveObjects;

// Identifiers live as long as the process, as a browser's do.
struct Identifier {
    // Chooses which of name and number is meaningful; the other stays empty or 0.
    bool isString;
    std::string name;
    int32_t number;
};
// One Identifier per distinct key, so equal names give the same pointer; entries are never erased
// or deleted.
std::map<std::string, Identifier*> stringIdentifiers;
std::map<int32_t, Identifier*> intIdentifiers;

NPIdentifier getStringIdentifier(const NPUTF8* name) {
    // A null identifier reads as neither string nor number in every function below.
    if (name == NULL) return NULL;
    // operator[] inserts a null entry for a new key, which the next line fills, so one lookup
    // serves both finding and inserting.
    Identifier*& id = stringIdentifiers[name];
    if (id == NULL) id = new Identifier{true, name, 0};
    return id;
}

void getStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* identifiers) {
    // A count of zero or less fills nothing.
    for (int32_t i = 0; i < count; i++) identifiers[i] = getStringIdentifier(names[i]);
}

NPIdentifier getIntIdentifier(int32_t number) {
    Identifier*& id = intIdentifiers[number];
    if (id == NULL) id = new Identifier{false, "", number};
    return id;
}

bool identifierIsString(NPIdentifier id) {
    return id != NULL && ((Identifier*)id)->isString;
}

NPUTF8* utf8FromIdentifier(NPIdentifier id) {
    if (id == NULL || !((Identifier*)id)->isString) return NULL;
    const std::string& name = ((Identifier*)id)->name;
    // The copy comes from the host's memalloc so the plug-in can free it with memfree; size + 1
    // keeps the terminator, e.g. 7 bytes for "length". A failed allocation returns null.
    char* copy = (char*)hostAlloc((uint32_t)name.size() + 1);
    if (copy != NULL) memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

int32_t intFromIdentifier(NPIdentifier id) {
    // Null and string identifiers both give INT32_MIN.
    return id != NULL && !((Identifier*)id)->isString ? ((Identifier*)id)->number : INT32_MIN;
}

NPObject* createObject(NPP npp, NPClass* aClass) {
    if (aClass == NULL) return NULL;
    // Without an allocate hook the object is a bare malloc'd NPObject, and releaseObject then
    // frees it with free.
    NPObject* object = aClass->allocate != NULL ? aClass->allocate(npp, aClass) : (NPObject*)malloc(sizeof(NPObject));
    if (object == NULL) return NULL;
    object->_class = aClass;
    // The first reference belongs to the caller.
    object->referenceCount = 1;
    liveObjects.insert(object);
    counts.objectsCreated++;
    counts.objectsLive++;
    return object;
}

NPObject* retainObject(NPObject* object) {
    // A pointer not in the set is counted under badReleases and handed back untouched.
    if (liveObjects.count(object) == 0) {
        counts.badReleases++;
        return object;
    }
    counts.retains++;
    object->referenceCount++;
    return object;
}

void releaseObject(NPObject* object) {
    if (liveObjects.count(object) == 0) {
        counts.badReleases++;
        return;
    }
    counts.releases++;
    // Only the release that reaches zero deallocates: created (1), retained (2), then two releases
    // give 1 and 0. The pointer leaves the set first, so later calls on it fail.
    if (--object->referenceCount > 0) return;
    liveObjects.erase(object);
    counts.objectsLive--;
    if (object->_class->deallocate != NULL)
        object->_class->deallocate(object);
    else
        free(object);
}

// A call on an object that is not alive fails, as a browser's wrapper of a dead object does.
bool alive(NPObject* object) { return object != NULL && liveObjects.count(object) != 0 && object->_class != NULL; }

bool invoke(NPP, NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) {
    // The NPP is ignored in these forwarders; a dead object or a missing class hook gives false.
    if (!alive(object) || object->_class->invoke == NULL) return false;
    return object->_class->invoke(object, name, args, count, result);
}

bool invokeDefault(NPP, NPObject* object, const NPVariant* args, uint32_t count, NPVariant* result) {
    if (!alive(object) || object->_class->invokeDefault == NULL) return false;
    return object->_class->invokeDefault(object, args, count, result);
}

bool evaluate(NPP, NPObject*, NPString*, NPVariant*) {
    // Always false, so the plug-in sees every evaluation fail.
    return false;  // this host runs no script text
}

bool getProperty(NPP, NPObject* object, NPIdentifier name, NPVariant* result) {
    if (!alive(object) || object->_class->getProperty == NULL) return false;
    return object->_class->getProperty(object, name, result);
}

bool setProperty(NPP, NPObject* object, NPIdentifier name, const NPVariant* value) {
    if (!alive(object) || object->_class->setProperty == NULL) return false;
    return object->_class->setProperty(object, name, value);
}

bool removeProperty(NPP, NPObject* object, NPIdentifier name) {
    if (!alive(object) || object->_class->removeProperty == NULL) return false;
    return object->_class->removeProperty(object, name);
}

bool hasProperty(NPP, NPObject* object, NPIdentifier name) {
    if (!alive(object) || object->_class->hasProperty == NULL) return false;
    return object->_class->hasProperty(object, name);
}

bool hasMethod(NPP, NPObject* object, NPIdentifier name) {
    if (!alive(object) || object->_class->hasMethod == NULL) return false;
    return object->_class->hasMethod(object, name);
}

// A string's characters go back through hostFree, so they must have come from the host's memalloc;
// an object loses one reference.
void releaseVariantValue(NPVariant* variant) {
    if (variant == NULL) return;
    // Counted even when the variant holds nothing to free.
    counts.variantsReleased++;
    if (variant->type == NPVariantType_String)
        hostFree((void*)variant->value.stringValue.UTF8Characters);
    else if (variant->type == NPVariantType_Object)
        releaseObject(variant->value.objectValue);
    // Resetting to Void makes a second release of the same variant free nothing.
    variant->type = NPVariantType_Void;
}

// Exceptions are accepted and dropped.
void setException(NPObject*, const NPUTF8*) {}

bool setHostString(NPVariant* result, const std::string& text) {
    // On a failed allocation the result is left untouched and false is returned.
    char* copy = (char*)hostAlloc((uint32_t)text.size() + 1);
    if (copy == NULL) return false;
    memcpy(copy, text.c_str(), text.size() + 1);
    result->type = NPVariantType_String;
    result->value.stringValue.UTF8Characters = copy;
    result->value.stringValue.UTF8Length = (uint32_t)text.size();
    return true;
}

// ---- the page's lists: texts under indexes, and a length

struct ListObject {
    // The header must stay the first member: allocateList hands out its address and the list
    // functions cast it back to ListObject.
    NPObject header;
    std::vector<std::string> items;
};

NPObject* allocateList(NPP, NPClass*) { return &(new ListObject())->header; }
void deallocateList(NPObject* object) { delete (ListObject*)object; }

bool listHasProperty(NPObject* object, NPIdentifier name) {
    Identifier* id = (Identifier*)name;
    if (id == NULL) return false;
    if (id->isString) return id->name == "length";
    // Numbers name items 0 to size-1: with three items 0, 1 and 2 exist, while 3 and -1 do not.
    return id->number >= 0 && (size_t)id->number < ((ListObject*)object)->items.size();
}

bool listGetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
    ListObject* list = (ListObject*)object;
    Identifier* id = (Identifier*)name;
    if (!listHasProperty(object, name)) return false;
    if (id->isString) {
        result->type = NPVariantType_Int32;
        result->value.intValue = (int32_t)list->items.size();
        return true;
    }
    // Each read hands the caller a fresh host copy of the item, to be freed by releasing the
    // variant.
    return setHostString(result, list->items[(size_t)id->number]);
}

// Only hasProperty and getProperty are set, so lists have no methods and cannot be written.
NPClass listClass = {NP_CLASS_STRUCT_VERSION, allocateList, deallocateList, NULL, NULL, NULL, NULL,
                     listHasProperty, listGetProperty, NULL, NULL, NULL, NULL};

// ---- the window: only its Array, called with texts, as the plug-in calls it

bool windowHasMethod(NPObject*, NPIdentifier name) {
    Identifier* id = (Identifier*)name;
    return id != NULL && id->isString && id->name == "Array";
}

bool windowInvoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) {
    if (!windowHasMethod(object, name)) return false;
    std::vector<std::string> items;
    for (uint32_t i = 0; i < count; i++) {
        // A single non-string argument refuses the whole call.
        if (args[i].type != NPVariantType_String) return false;
        // Texts are copied by their given length, so no terminator is needed and embedded zero
        // bytes are kept.
        items.emplace_back(args[i].value.stringValue.UTF8Characters, args[i].value.stringValue.UTF8Length);
    }
    NPObject* list = createObject(NULL, &listClass);
    if (list == NULL) return false;
    ((ListObject*)list)->items = items;
    result->type = NPVariantType_Object;
    // The new list's first reference passes to whoever receives the result.
    result->value.objectValue = list;
    return true;
}

// Without an allocate hook the window is a malloc'd NPObject; it has methods but no properties.
NPClass windowClass = {NP_CLASS_STRUCT_VERSION, NULL, NULL, NULL, windowHasMethod, windowInvoke, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL};

// Made on first request by scriptWindowObject; the host never releases its own reference.
NPObject* window = NULL;

// ---- reading values as a script

ScriptValue takeValue(NPP npp, NPVariant& variant) {
    ScriptValue value;
    switch (variant.type) {
    // A variant type not named below leaves the kind at REFUSED.
    case NPVariantType_Void: value.kind = ScriptValue::UNDEFINED; break;
    case NPVariantType_Null: value.kind = ScriptValue::NULL_VALUE; break;
    case NPVariantType_Bool: value.kind = ScriptValue::FLAG, value.flag = variant.value.boolValue; break;
    case NPVariantType_Int32: value.kind = ScriptValue::NUMBER, value.number = variant.value.intValue; break;
    case NPVariantType_Double: value.kind = ScriptValue::NUMBER, value.number = variant.value.doubleValue; break;
    case NPVariantType_String:
        value.kind = ScriptValue::STRING;
        value.text.assign(variant.value.stringValue.UTF8Characters, variant.value.stringValue.UTF8Length);
        break;
    case NPVariantType_Object: {
        value.kind = ScriptValue::OBJECT;
        NPObject* object = variant.value.objectValue;
        NPVariant length;
        // Any object whose length property reads as an Int32 is taken as a list; otherwise it
        // stays OBJECT.
        if (getProperty(npp, object, getStringIdentifier("length"), &length) &&
            length.type == NPVariantType_Int32) {
            value.kind = ScriptValue::LIST;
            for (int32_t i = 0; i < length.value.intValue; i++) {
                NPVariant item;
                // The first item that cannot be read ends the list early.
                if (!getProperty(npp, object, getIntIdentifier(i), &item)) break;
                // Items are converted recursively, which also releases each item's variant; a
                // non-string item adds an empty text.
                ScriptValue text = takeValue(npp, item);
                value.list.push_back(text.text);
            }
        }
        break;
    }
    }
    // Takes ownership: the variant is released after reading, dropping an object's reference or
    // freeing a string.
    releaseVariantValue(&variant);
    return value;
}

// The entries the plug-in calls through its table, each counted.
#define COUNTED(function, result, parameters, arguments) \
    result counted_##function parameters {              \
        counts.calls++;                                 \
        return function arguments;                      \
    }
// Each wrapper adds one to calls and forwards; the host's own reads call the plain functions, so
// calls counts only what came through the table.
COUNTED(getStringIdentifier, NPIdentifier, (const NPUTF8* n), (n))
COUNTED(getStringIdentifiers, void, (const NPUTF8** n, int32_t c, NPIdentifier* i), (n, c, i))
COUNTED(getIntIdentifier, NPIdentifier, (int32_t n), (n))
COUNTED(identifierIsString, bool, (NPIdentifier i), (i))
COUNTED(utf8FromIdentifier, NPUTF8*, (NPIdentifier i), (i))
COUNTED(intFromIdentifier, int32_t, (NPIdentifier i), (i))
COUNTED(createObject, NPObject*, (NPP p, NPClass* c), (p, c))
COUNTED(retainObject, NPObject*, (NPObject* o), (o))
COUNTED(releaseObject, void, (NPObject* o), (o))
COUNTED(invoke, bool, (NPP p, NPObject* o, NPIdentifier n, const NPVariant* a, uint32_t c, NPVariant* r),
        (p, o, n, a, c, r))
COUNTED(invokeDefault, bool, (NPP p, NPObject* o, const NPVariant* a, uint32_t c, NPVariant* r), (p, o, a, c, r))
COUNTED(evaluate, bool, (NPP p, NPObject* o, NPString* s, NPVariant* r), (p, o, s, r))
COUNTED(getProperty, bool, (NPP p, NPObject* o, NPIdentifier n, NPVariant* r), (p, o, n, r))
COUNTED(setProperty, bool, (NPP p, NPObject* o, NPIdentifier n, const NPVariant* v), (p, o, n, v))
COUNTED(removeProperty, bool, (NPP p, NPObject* o, NPIdentifier n), (p, o, n))
COUNTED(hasProperty, bool, (NPP p, NPObject* o, NPIdentifier n), (p, o, n))
COUNTED(hasMethod, bool, (NPP p, NPObject* o, NPIdentifier n), (p, o, n))
COUNTED(releaseVariantValue, void, (NPVariant* v), (v))
COUNTED(setException, void, (NPObject* o, const NPUTF8* m), (o, m))
#undef COUNTED

}  // namespace

void fillScriptingEntries(NPNetscapeFuncs* table) {
    // Kept first, before any entry that hands out or frees strings can be called.
    hostAlloc = table->memalloc;
    hostFree = table->memfree;
    table->getstringidentifier = counted_getStringIdentifier;
    table->getstringidentifiers = counted_getStringIdentifiers;
    table->getintidentifier = counted_getIntIdentifier;
    table->identifierisstring = counted_identifierIsString;
    table->utf8fromidentifier = counted_utf8FromIdentifier;
    table->intfromidentifier = counted_intFromIdentifier;
    table->createobject = counted_createObject;
    table->retainobject = counted_retainObject;
    table->releaseobject = counted_releaseObject;
    table->invoke = counted_invoke;
    table->invokeDefault = counted_invokeDefault;
    table->evaluate = counted_evaluate;
    table->getproperty = counted_getProperty;
    table->setproperty = counted_setProperty;
    table->removeproperty = counted_removeProperty;
    table->hasproperty = counted_hasProperty;
    table->hasmethod = counted_hasMethod;
    table->releasevariantvalue = counted_releaseVariantValue;
    table->setexception = counted_setException;
}

// The window lives as long as the page: the host keeps one reference of its own.
NPObject* scriptWindowObject() {
    // The first call creates the window with the count of 1 the host keeps.
    if (window == NULL) {
        window = createObject(NULL, &windowClass);
    }
    // Every call retains once more for its caller, so after the first call the count is 2.
    return retainObject(window);
}

// Returns a copy; later calls do not change it.
ScriptCounts scriptCounts() { return counts; }

ScriptValue scriptProperty(NPP npp, NPObject* object, const char* name) {
    NPVariant result;
    // Preset to Void so a hook that succeeds without setting the result reads as UNDEFINED and
    // releases nothing.
    result.type = NPVariantType_Void;
    // Failure gives the default ScriptValue, whose kind is REFUSED.
    if (!getProperty(npp, object, getStringIdentifier(name), &result)) return ScriptValue();
    return takeValue(npp, result);
}

ScriptValue scriptCall(NPP npp, NPObject* object, const char* method, const std::vector<NPVariant>& args) {
    NPVariant result;
    result.type = NPVariantType_Void;
    // The arguments stay the caller's; only the result is released.
    if (!invoke(npp, object, getStringIdentifier(method), args.data(), (uint32_t)args.size(), &result))
        return ScriptValue();
    return takeValue(npp, result);
}

bool scriptHas(NPP npp, NPObject* object, const char* name, bool method) {
    NPIdentifier id = getStringIdentifier(name);
    // True asks hasMethod, false asks hasProperty.
    return method ? hasMethod(npp, object, id) : hasProperty(npp, object, id);
}

NPVariant scriptInt(int32_t value) {
    NPVariant variant;
    variant.type = NPVariantType_Int32;
    variant.value.intValue = value;
    return variant;
}

NPVariant scriptDouble(double value) {
    NPVariant variant;
    variant.type = NPVariantType_Double;
    variant.value.doubleValue = value;
    return variant;
}

NPVariant scriptString(const char* text) {
    NPVariant variant;
    variant.type = NPVariantType_String;
    variant.value.stringValue.UTF8Characters = text;
    // The length excludes the terminator.
    variant.value.stringValue.UTF8Length = (uint32_t)strlen(text);
    // The text is pointed at, not copied, so such a variant must not go through
    // releaseVariantValue, which would hand it to hostFree.
    return variant;
}
