// The viewer: a small browser for plug-ins. One top-level window shows the page; every
// <embed> is a child window in which the plug-in that serves its MIME type runs.
#ifndef FRAGSCOPE_VIEWER_VIEWER_H
#define FRAGSCOPE_VIEWER_VIEWER_H

#include <string>
#include <vector>

#include "core/npapi.h"
#include "core/win.h"
#include "tools/viewer/page.h"

enum SiteState {
    SITE_RUNNING,    // the plug-in made an instance for the embed
    SITE_NO_PLUGIN,  // no MIME type of the plug-in matches the embed's type
    SITE_REFUSED     // NPP_New answered an error
};

// One embed of the page: its window, its instance handle and the window descriptor,
// which the host owns and keeps alive for the instance's whole life.
struct EmbedSite {
    const PageEmbed* embed = NULL;
    int index = 0;
    std::string type;
    std::vector<std::string> names;   // the attributes in page order ...
    std::vector<std::string> values;
    std::vector<char*> argn;          // ... as the plug-in receives them
    std::vector<char*> argv;
    NPP_t npp = {NULL, NULL};
    NPWindow window = {};
    HWND hwnd = NULL;
    SiteState state = SITE_NO_PLUGIN;
    NPError newError = NPERR_NO_ERROR;
    std::string statusMessage;  // the last NPN_Status text
    bool destroyed = false;
    double shownMs = -1;  // with --json: when its lists first showed, in ms after the page opened
    HWND playersList = NULL;  // with --json: the panel's players list, once found
};

// For the host table: the window and the status line of an instance's embed.
HWND embedWindow(NPP instance);
void setEmbedStatus(NPP instance, const char* message);

// Each embed as JSON: its attributes and state and, read through the instance's scriptable
// object (null when it gave none), the panel's texts and its rules and players (in their
// shown order).
std::string describeEmbed(const EmbedSite& site, NPObject* panel);

// Copies the client area of window, child windows included, into a PNG file.
bool saveScreenshot(HWND window, const char* path, std::string& error);

#endif
