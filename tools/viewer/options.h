// The viewer's command line. Pure code: no Windows headers.
#ifndef FRAGSCOPE_VIEWER_OPTIONS_H
#define FRAGSCOPE_VIEWER_OPTIONS_H

#include <stdint.h>

#include <string>

struct ViewerOptions {
    std::string pluginPath;  // empty: the installed plug-ins are searched, as a browser does
    std::string pagePath;
    uint16_t hostVersion = 0x000E;  // major in the high byte, minor in the low: 0.14, with scripting
    std::string screenshotPath;     // headless: a PNG of the page is written here
    bool printJson = false;         // headless: each embed's texts and lists go to standard output
    int seconds = 0;                // closes the page after this many seconds; 0 keeps it open
    int maxWidth = 1200;            // the page's width for placing embeds
};

extern const char VIEWER_USAGE[];

// Answers true with options filled, or false with a message for the user. A single
// argument is the page; two are the plug-in and the page.
bool parseViewerOptions(int argc, const char* const* argv, ViewerOptions& options, std::string& error);

// Reads "MAJOR.MINOR" (each 0 to 255) into a table version.
bool parseHostVersion(const char* text, uint16_t* version);

#endif
