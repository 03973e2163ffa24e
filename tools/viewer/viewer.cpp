// The viewer's program: reads the page, finds the plug-in for each embed by its MIME
// types, makes one child window and one instance per embed, runs the message loop, and
// on close destroys the instances and shuts the plug-in down.
#include "tools/viewer/viewer.h"

#include <stdio.h>

#include <memory>

#include "resources/resource.h"
#include "tools/viewer/host_table.h"
#include "tools/viewer/options.h"
#include "tools/viewer/plugin_library.h"
#include "tools/viewer/plugin_search.h"

namespace {

const char PAGE_CLASS[] = "FragscopeViewerPage";
const char SITE_CLASS[] = "FragscopeViewerEmbed";
const UINT_PTR TIMER_CLOSE_PAGE = 1;
const size_t PAGE_MAX_BYTES = 4 * 1024 * 1024;

struct Viewer {
    ViewerOptions options;
    Page page;
    PluginLibrary library;
    std::string pluginPlace;  // where an installed plug-in was found; empty for one given
    NPPluginFuncs pluginFuncs = {};
    NPNetscapeFuncs hostFuncs = {};
    bool pluginStarted = false;
    std::vector<std::unique_ptr<EmbedSite>> sites;
    HWND pageWindow = NULL;
    std::string report;  // the JSON of the embeds, taken just before they are destroyed
    int exitCode = 0;
    LARGE_INTEGER opened = {};  // just before the first instance gets its window
    size_t unshown = 0;         // with --json: embeds whose lists have not shown yet
};

Viewer* theViewer = NULL;  // the window procedures reach the one viewer of the process through it

void fail(const std::string& message) { fprintf(stderr, "fragscope-viewer: %s\n", message.c_str()); }

bool readFile(const std::string& path, std::string& text, std::string& error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL) {
        error = "cannot read the page " + path;
        return false;
    }
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, n);
        if (text.size() > PAGE_MAX_BYTES) {
            fclose(file);
            error = "the page " + path + " is larger than 4 MB";
            return false;
        }
    }
    bool bad = ferror(file) != 0;
    fclose(file);
    if (bad) error = "cannot read all of the page " + path;
    return !bad;
}

EmbedSite* siteOf(NPP instance) { return instance != NULL ? (EmbedSite*)instance->ndata : NULL; }

// ---- The embed windows

void paintSiteMessage(HWND hwnd, const EmbedSite* site) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    FrameRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
    char text[300];
    if (site == NULL || site->state == SITE_NO_PLUGIN)
        snprintf(text, sizeof text, "No plug-in for type \"%s\"", site != NULL ? site->type.c_str() : "");
    else
        snprintf(text, sizeof text, "The plug-in refused this embed (error %d)", site->newError);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK SiteWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EmbedSite* site = (EmbedSite*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    // A running plug-in has replaced this procedure; what still comes here is the host's.
    if (message == WM_PAINT && (site == NULL || site->state != SITE_RUNNING)) {
        paintSiteMessage(hwnd, site);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The argument arrays point into the site's own copies, which never change afterwards.
void prepareArguments(EmbedSite& site) {
    for (const EmbedAttribute& a : site.embed->attributes) {
        site.names.push_back(a.name);
        site.values.push_back(a.value);
    }
    for (size_t i = 0; i < site.names.size(); i++) {
        site.argn.push_back(&site.names[i][0]);
        site.argv.push_back(&site.values[i][0]);
    }
    const char* type = site.embed->attribute("type");
    site.type = type != NULL ? type : "";
}

bool createSiteWindow(Viewer& viewer, EmbedSite& site, const EmbedPlace& place) {
    site.hwnd = CreateWindowExA(0, SITE_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                place.x, place.y, site.embed->width, site.embed->height, viewer.pageWindow,
                                (HMENU)(INT_PTR)(1000 + site.index), GetModuleHandleA(NULL), NULL);
    if (site.hwnd == NULL) return false;
    SetWindowLongPtrA(site.hwnd, GWLP_USERDATA, (LONG_PTR)&site);
    site.window.window = site.hwnd;
    site.window.x = place.x;
    site.window.y = place.y;
    site.window.width = (uint32_t)site.embed->width;
    site.window.height = (uint32_t)site.embed->height;
    site.window.clipRect.left = 0;
    site.window.clipRect.top = 0;
    site.window.clipRect.right = (uint16_t)site.embed->width;
    site.window.clipRect.bottom = (uint16_t)site.embed->height;
    site.window.type = NPWindowTypeWindow;
    return true;
}

void startInstance(Viewer& viewer, EmbedSite& site) {
    if (!mimeTypeListed(viewer.library.mimeTypes, site.type.c_str())) {
        site.state = SITE_NO_PLUGIN;
        fail("embed " + std::to_string(site.index) + " (line " + std::to_string(site.embed->line) +
             "): no plug-in for type \"" + site.type + "\"");
        return;
    }
    site.npp.ndata = &site;
    site.newError = viewer.pluginFuncs.newp(&site.type[0], &site.npp, NP_EMBED, (int16_t)site.argn.size(),
                                            site.argn.data(), site.argv.data(), NULL);
    if (site.newError != NPERR_NO_ERROR) {
        site.state = SITE_REFUSED;
        fail("embed " + std::to_string(site.index) + ": NPP_New answered error " + std::to_string(site.newError));
        return;
    }
    site.state = SITE_RUNNING;
    viewer.pluginFuncs.setwindow(&site.npp, &site.window);
}

void destroyInstance(Viewer& viewer, EmbedSite& site) {
    if (site.state != SITE_RUNNING || site.destroyed) return;
    NPSavedData* saved = NULL;
    viewer.pluginFuncs.destroy(&site.npp, &saved);
    site.destroyed = true;
    // Saved data would come back to a new instance of the page; the viewer has none.
    if (saved != NULL) {
        viewer.hostFuncs.memfree(saved->buf);
        viewer.hostFuncs.memfree(saved);
    }
}

// ---- The page window

// Each panel is read as a page's script reads it: through its scriptable object, which
// the viewer gives back when the embed is described.
std::string describeSite(Viewer& viewer, EmbedSite& site) {
    NPObject* panel = NULL;
    bool running = site.state == SITE_RUNNING && !site.destroyed;
    if (running && viewer.pluginFuncs.getvalue != NULL &&
        viewer.pluginFuncs.getvalue(&site.npp, NPPVpluginScriptableNPObject, &panel) != NPERR_NO_ERROR)
        panel = NULL;
    std::string json = describeEmbed(site, panel);
    if (panel != NULL) viewer.hostFuncs.releaseobject(panel);
    return json;
}

void takeReport(Viewer& viewer) {
    std::string json = "{\"page\": \"" + jsonString(viewer.options.pagePath.c_str()) + "\", \"title\": \"" +
                       jsonString(viewer.page.title.c_str()) + "\",\n \"plugin\": \"" +
                       jsonString(viewer.options.pluginPath.c_str()) + "\", \"pluginFoundIn\": \"" +
                       jsonString(viewer.pluginPlace.empty() ? "the command line" : viewer.pluginPlace.c_str()) +
                       "\",\n \"embeds\": [\n";
    for (size_t i = 0; i < viewer.sites.size(); i++)
        json += (i > 0 ? ",\n" : "") + describeSite(viewer, *viewer.sites[i]);
    viewer.report = json + "\n ]";
}

void closePage(Viewer& viewer) {
    for (auto& site : viewer.sites) destroyInstance(viewer, *site);
    DestroyWindow(viewer.pageWindow);
}

void onCloseTimer(Viewer& viewer) {
    KillTimer(viewer.pageWindow, TIMER_CLOSE_PAGE);
    if (!viewer.options.screenshotPath.empty()) {
        std::string error;
        if (saveScreenshot(viewer.pageWindow, viewer.options.screenshotPath.c_str(), error)) {
            fprintf(stderr, "fragscope-viewer: screenshot saved to %s\n", viewer.options.screenshotPath.c_str());
        } else {
            fail(error);
            viewer.exitCode = 1;
        }
    }
    if (viewer.options.printJson) takeReport(viewer);
    closePage(viewer);
}

// The page's own background, when it names one.
bool onEraseBackground(Viewer& viewer, HWND hwnd, HDC dc) {
    int colour = viewer.page.background;
    if (colour < 0) return false;
    HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    return true;
}

LRESULT CALLBACK PageWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            if (theViewer != NULL && onEraseBackground(*theViewer, hwnd, (HDC)wParam)) return 1;
            break;
        case WM_TIMER:
            if (wParam == TIMER_CLOSE_PAGE && theViewer != NULL) onCloseTimer(*theViewer);
            return 0;
        case WM_CLOSE:  // the close box, or a plug-in that closes the browser after joining a game
            if (theViewer != NULL) closePage(*theViewer);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerClasses() {
    WNDCLASSA page = {};
    page.lpfnWndProc = PageWndProc;
    page.hInstance = GetModuleHandleA(NULL);
    page.hCursor = LoadCursor(NULL, IDC_ARROW);
    page.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    page.lpszClassName = PAGE_CLASS;
    WNDCLASSA site = page;
    site.lpfnWndProc = SiteWndProc;
    site.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    site.lpszClassName = SITE_CLASS;
    return RegisterClassA(&page) != 0 && RegisterClassA(&site) != 0;
}

bool createPageWindow(Viewer& viewer, int width, int height) {
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    std::string caption = "Fragscope viewer";
    if (!viewer.page.title.empty()) caption = viewer.page.title + " - " + caption;
    // Headless, the page starts at the screen's corner so that all of it is on the screen.
    bool headless = !viewer.options.screenshotPath.empty();
    int x = headless ? 0 : CW_USEDEFAULT;
    int y = headless ? 0 : CW_USEDEFAULT;
    viewer.pageWindow = CreateWindowExA(0, PAGE_CLASS, caption.c_str(), style, x, y, frame.right - frame.left,
                                        frame.bottom - frame.top, NULL, NULL, GetModuleHandleA(NULL), NULL);
    return viewer.pageWindow != NULL;
}

// ---- Start and stop

typedef BOOL(WINAPI* SetProcessDpiAwareFunc)(void);

// As browsers that load plug-ins today: the viewer is DPI-aware (Windows stretches none
// of its windows) and gives each embed its page size in device pixels, scaled by the
// display's DPI, as it places them within the page's width scaled alike. At 96 DPI the
// sizes are the page's. Older Windows without the call keep the page's sizes.
int becomeDpiAware() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    FARPROC found = user32 != NULL ? GetProcAddress(user32, "SetProcessDPIAware") : NULL;
    if (found == NULL || !((SetProcessDpiAwareFunc)(void*)found)()) return 96;
    HDC screen = GetDC(NULL);
    int dpi = screen != NULL ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != NULL) ReleaseDC(NULL, screen);
    return dpi > 0 ? dpi : 96;
}

void scalePage(Viewer& viewer, int dpi) {
    for (PageEmbed& embed : viewer.page.embeds) {
        embed.width = MulDiv(embed.width, dpi, 96);
        embed.height = MulDiv(embed.height, dpi, 96);
    }
    viewer.options.maxWidth = MulDiv(viewer.options.maxWidth, dpi, 96);
}

bool readPage(Viewer& viewer) {
    std::string text, error;
    if (!readFile(viewer.options.pagePath, text, error)) {
        fail(error);
        return false;
    }
    if (!parsePage(text.data(), text.size(), viewer.page, error)) {
        fail(viewer.options.pagePath + ": " + error);
        return false;
    }
    if (viewer.page.embeds.empty()) {
        fail(viewer.options.pagePath + " has no <embed> tag: nothing to show");
        return false;
    }
    return true;
}

// Without a DLL on the command line: the installed plug-in that serves the page's types.
bool findInstalledPlugin(Viewer& viewer) {
    std::vector<std::string> embedTypes;
    for (const PageEmbed& embed : viewer.page.embeds) {
        const char* type = embed.attribute("type");
        embedTypes.push_back(type != NULL ? type : "");
    }
    std::vector<std::string> types = distinctTypes(embedTypes);
    PluginSearch search = searchInstalledPlugins();
    int chosen = choosePlugin(search.candidates, types);
    if (chosen < 0) {
        fail(describeFailedSearch(search, types) +
             "Give the plug-in's DLL before the page, or install it (INSTALL.txt of the release).");
        return false;
    }
    viewer.options.pluginPath = search.candidates[chosen].path;
    viewer.pluginPlace = search.candidates[chosen].place;
    return true;
}

bool startPlugin(Viewer& viewer) {
    std::string error;
    const char* path = viewer.options.pluginPath.c_str();
    if (!readPluginVersionInfo(path, viewer.library, error) || !loadPluginLibrary(path, viewer.library, error)) {
        fail(error);
        return false;
    }
    viewer.pluginFuncs.size = sizeof viewer.pluginFuncs;
    NPError result = viewer.library.getEntryPoints(&viewer.pluginFuncs);
    if (result != NPERR_NO_ERROR || viewer.pluginFuncs.newp == NULL || viewer.pluginFuncs.destroy == NULL ||
        viewer.pluginFuncs.setwindow == NULL) {
        fail("NP_GetEntryPoints answered error " + std::to_string(result) + " or left entries empty");
        unloadPluginLibrary(viewer.library);
        return false;
    }
    fillHostTable(&viewer.hostFuncs, viewer.options.hostVersion);
    result = viewer.library.initialize(&viewer.hostFuncs);
    if (result != NPERR_NO_ERROR) {
        char version[16];
        snprintf(version, sizeof version, "%d.%d", viewer.options.hostVersion >> 8, viewer.options.hostVersion & 0xFF);
        fail("NP_Initialize refused the host table of version " + std::string(version) + " with error " +
             std::to_string(result));
        unloadPluginLibrary(viewer.library);
        return false;
    }
    viewer.pluginStarted = true;
    if (!viewer.pluginPlace.empty())
        fprintf(stderr, "fragscope-viewer: loaded the plug-in %s (\"%s\") found in %s\n", path,
                viewer.library.internalName.c_str(), viewer.pluginPlace.c_str());
    return true;
}

void stopPlugin(Viewer& viewer) {
    if (viewer.pluginStarted) viewer.library.shutdown();
    viewer.pluginStarted = false;
    unloadPluginLibrary(viewer.library);
}

// For the report: the first moment each embed's players list shows (a panel with a reply).
// A panel shows its lists while it handles a message: one of its own window, or one of a
// window the plug-in made for itself (a reply may reach the panel through it). So after
// every message each list not yet seen shown is looked at. Finding a list asks Wine's server
// for the embed's children, once per embed (again only on a message of the embed's own
// window while its list is missing); reading a list's visibility stays in the process.
void findPlayersList(EmbedSite& site) {
    if (site.playersList == NULL) site.playersList = GetDlgItem(site.hwnd, IDC_PLAYERSLIST);
}

void noteShownEmbeds(Viewer& viewer, HWND messageWindow) {
    if (viewer.unshown == 0) return;
    LARGE_INTEGER now, frequency;
    bool timed = false;
    for (auto& site : viewer.sites) {
        if (site->shownMs >= 0 || site->state != SITE_RUNNING) continue;
        if (site->hwnd == messageWindow) findPlayersList(*site);
        if (site->playersList == NULL || !IsWindowVisible(site->playersList)) continue;
        if (!timed) {
            QueryPerformanceCounter(&now);
            QueryPerformanceFrequency(&frequency);
            timed = true;
        }
        site->shownMs = (double)(now.QuadPart - viewer.opened.QuadPart) * 1000.0 / (double)frequency.QuadPart;
        viewer.unshown--;
    }
}

bool openPage(Viewer& viewer) {
    int width = 0, height = 0;
    std::vector<EmbedPlace> places = layoutEmbeds(viewer.page, viewer.options.maxWidth, &width, &height);
    if (!registerClasses() || !createPageWindow(viewer, width, height)) {
        fail("cannot create the page window");
        return false;
    }
    for (size_t i = 0; i < viewer.page.embeds.size(); i++) {
        viewer.sites.emplace_back(new EmbedSite());
        EmbedSite& site = *viewer.sites.back();
        site.embed = &viewer.page.embeds[i];
        site.index = (int)i;
        prepareArguments(site);
        if (!createSiteWindow(viewer, site, places[i])) {
            fail("cannot create the window of embed " + std::to_string(i));
            return false;
        }
    }
    ShowWindow(viewer.pageWindow, SW_SHOWNORMAL);
    UpdateWindow(viewer.pageWindow);
    QueryPerformanceCounter(&viewer.opened);
    for (auto& site : viewer.sites) startInstance(viewer, *site);
    if (viewer.options.printJson) {
        // A panel makes its lists at its first paint, inside NPP_SetWindow.
        for (auto& site : viewer.sites) {
            if (site->state != SITE_RUNNING) continue;
            findPlayersList(*site);
            viewer.unshown++;
        }
    }
    if (viewer.options.seconds > 0) SetTimer(viewer.pageWindow, TIMER_CLOSE_PAGE, viewer.options.seconds * 1000, NULL);
    return true;
}

void runMessageLoop(Viewer& viewer) {
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        noteShownEmbeds(viewer, msg.hwnd);
    }
}

void printReport(const Viewer& viewer) {
    if (!viewer.options.printJson || viewer.report.empty()) return;
    printf("%s,\n \"hostBlocksUnfreed\": %ld}\n", viewer.report.c_str(), hostBlocksOutstanding());
    fflush(stdout);
}

}  // namespace

HWND embedWindow(NPP instance) {
    EmbedSite* site = siteOf(instance);
    return site != NULL ? site->hwnd : NULL;
}

void setEmbedStatus(NPP instance, const char* message) {
    EmbedSite* site = siteOf(instance);
    if (site != NULL) site->statusMessage = message != NULL ? message : "";
}

int main(int argc, char** argv) {
    Viewer viewer;
    std::string error;
    if (!parseViewerOptions(argc, argv, viewer.options, error)) {
        fail(error);
        fputs(VIEWER_USAGE, stderr);
        return 2;
    }
    if (!readPage(viewer)) return 1;
    scalePage(viewer, becomeDpiAware());
    if (viewer.options.pluginPath.empty() && !findInstalledPlugin(viewer)) return 1;
    if (!startPlugin(viewer)) return 1;
    theViewer = &viewer;
    if (openPage(viewer)) {
        runMessageLoop(viewer);
    } else {
        viewer.exitCode = 1;
        closePage(viewer);
    }
    theViewer = NULL;
    stopPlugin(viewer);
    printReport(viewer);
    if (hostBlocksOutstanding() != 0)
        fail("the plug-in did not give back " + std::to_string(hostBlocksOutstanding()) + " blocks of host memory");
    return viewer.exitCode;
}
