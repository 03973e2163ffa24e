/*
 * Parses the viewer's command line into ViewerOptions. parseViewerOptions resets the options and
 * walks the arguments once, reading each option's value through parseNumber or parseHostVersion
 * and sorting the rest into plug-in and page. After the loop it checks that a page was given and
 * fills in the headless default of five seconds. Any failure returns false with a message in
 * error.
 */
#include "tools/viewer/options.h"

#include <string.h>

const char VIEWER_USAGE[] =
    "usage: fragscope-viewer [options] [PLUGIN.dll] PAGE.html\n"
    "  Without PLUGIN.dll the viewer loads an installed plug-in as a browser does: the first\n"
    "  DLL of its own bitness that serves a type of the page, named by the \"Path\" of a key\n"
    "  under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE Software\\MozillaPlugins, or found as\n"
    "  plugins\\np*.dll beside the viewer.\n"
    "  --host-version M.N   version of the host table given to the plug-in (default 0.14)\n"
    "  --screenshot FILE    save a PNG of the page when it closes (default after 5 s)\n"
    "  --json               print each embed's texts and lists as JSON when it closes\n"
    "  --seconds N          close the page after N seconds\n"
    "  --max-width N        width in pixels within which embeds are placed (default 1200)\n";

namespace {

// Accepts only plain decimal digits, at most six, within low..high: "42" passes, while "+42", "4
// 2", "1234567" and an empty text fail.
bool parseNumber(const char* text, long low, long high, long* value) {
    if (text == NULL || *text == '\0') return false;
    long n = 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p < '0' || *p > '9' || p - text >= 6) return false;
        n = n * 10 + (*p - '0');
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

bool endsWithDll(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    // Compares case-insensitively in ASCII, so "NPFOO.DLL" counts.
    for (char& c : end) c = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".dll";
}

}  // namespace

bool parseHostVersion(const char* text, uint16_t* version) {
    if (text == NULL) return false;
    const char* dot = strchr(text, '.');
    if (dot == NULL) return false;
    std::string major(text, dot);
    long hi = 0, lo = 0;
    // "0.14" gives hi 0 and lo 14, so 0x000E; "1.2.3" fails because the minor part "2.3" holds a
    // dot.
    if (!parseNumber(major.c_str(), 0, 255, &hi) || !parseNumber(dot + 1, 0, 255, &lo)) return false;
    *version = (uint16_t)((hi << 8) | lo);
    return true;
}

bool parseViewerOptions(int argc, const char* const* argv, ViewerOptions& options, std::string& error) {
    options = ViewerOptions();
    bool secondsGiven = false;
    int positional = 0;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool takesValue = arg == "--host-version" || arg == "--screenshot" || arg == "--seconds" || arg == "--max-width";
        // An option that needs a value but comes last fails here, before argv[++i] could read past
        // the end.
        if (takesValue && i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        long n = 0;
        if (arg == "--host-version") {
            if (!parseHostVersion(argv[++i], &options.hostVersion)) {
                error = std::string("--host-version \"") + argv[i] + "\" is not MAJOR.MINOR with each 0 to 255";
                return false;
            }
        } else if (arg == "--screenshot") {
            options.screenshotPath = argv[++i];
        } else if (arg == "--json") {
            options.printJson = true;
        } else if (arg == "--seconds") {
            if (!parseNumber(argv[++i], 1, 3600, &n)) {
                error = std::string("--seconds \"") + argv[i] + "\" is not a whole number from 1 to 3600";
                return false;
            }
            options.seconds = (int)n;
            secondsGiven = true;
        } else if (arg == "--max-width") {
            if (!parseNumber(argv[++i], 100, 16000, &n)) {
                error = std::string("--max-width \"") + argv[i] + "\" is not a whole number from 100 to 16000";
                return false;
            }
            options.maxWidth = (int)n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Only arguments of two or more characters that start with '-' land here; a lone "-"
            // goes on as a path.
            error = "unknown option " + arg;
            return false;
        } else if (positional == 0) {
            options.pagePath = arg;
            positional++;
        } else if (positional == 1) {
            // The second path makes the first one the plug-in: "a.dll b.html" gives plug-in a.dll
            // and page b.html.
            options.pluginPath = options.pagePath;
            options.pagePath = arg;
            positional++;
        } else {
            error = "one plug-in and one page, please: \"" + arg + "\" is one too many";
            return false;
        }
    }
    if (positional == 0) {
        error = "a page is needed";
        return false;
    }
    // A single path naming a DLL means the page was left out.
    if (positional == 1 && endsWithDll(options.pagePath)) {
        error = options.pagePath + " is a plug-in: a page is needed after it";
        return false;
    }
    bool headless = !options.screenshotPath.empty() || options.printJson;
    // A screenshot or JSON run has to end by itself, so without --seconds it closes after five
    // seconds; an explicit --seconds wins.
    if (headless && !secondsGiven) options.seconds = 5;
    return true;
}
