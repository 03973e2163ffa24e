// The join button: starts the game's executable connected to the page's server, and
// closes the browser afterwards when the quit-browser switch is on.
#include "ui/join_text.h"
#include "core/settings.h"
#include "core/text.h"
#include "resources/resource.h"
#include "ui/ui.h"

static const char LAUNCH_FAILED_TEXT[] =
    "Could not launch the game. Please use the options dialog to set the correct path (press right mouse "
    "button in plug-in window).";
static const char ADDRESS_REFUSED_TEXT[] = "The server address cannot be used for joining.";


// The entry of the game named in displayName; the last one found when several match,
// null when none does.
static const GameSettings* chosenGameSettings(const char* displayName) {
    int found[GAME_SETTINGS_COUNT];
    int count = findGameSettings(displayName, found);
    if (count == 0) return NULL;
    return &pluginSettings.games[found[count - 1]];
}

// Walks up the parents of the plug-in window to the browser's top window.
static void closeBrowserWindow(HWND hwnd) {
    HWND top = hwnd;
    for (HWND parent = GetParent(top); parent != NULL; parent = GetParent(top)) top = parent;
    if (top == NULL || top == GetDesktopWindow()) return;
    PostMessageA(top, WM_CLOSE, 0, 0);
}

void UI_joinGame(PluginInstance* instance) {
    if (instance == NULL || instance->game == NULL) return;
    const GameInfo& info = instance->game->info;

    // The page's texts go onto a command line: refuse anything beyond a plain address.
    if (!isJoinableHost(instance->server) || !isJoinablePort(instance->port)) {
        UI_messageBox(instance, ADDRESS_REFUSED_TEXT, "Error", MB_OK);
        return;
    }
    char connectText[CONNECT_TEXT_SIZE];
    buildConnectText(connectText, sizeof connectText, info.connectFormat, instance->server, instance->port);

    const GameSettings* settings = chosenGameSettings(info.displayName);
    int started = connectText[0] != '\0' && settings != NULL &&
                  launchGame(settings->exePath, settings->commandLine, connectText);
    if (!started) {
        UI_messageBox(instance, LAUNCH_FAILED_TEXT, "Error", MB_OK);
        return;
    }
    // Posted, and only after a good start, so the current message ends normally.
    if (instance->popupMenu != NULL && UI_isMenuItemChecked(instance->popupMenu, POPUP_QUITBROWSER))
        closeBrowserWindow(instance->hwnd);
}

static int isExistingFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program to start: the stored path, or, when it names no file and has no
// extension (c:\Quake3\quake3), that path with ".exe", which the system added before the
// path was given as the application name.
static void programPathOf(char* program, size_t size, const char* exePath) {
    copyText(program, size, exePath, SETTINGS_TEXT_SIZE - 1);
    if (!isExistingFile(program)) appendExeSuffix(program, size);
}

int launchGame(const char* exePath, const char* commandLine, const char* connectText) {
    char workingFolder[WORKING_FOLDER_SIZE];
    if (!workingFolderOf(workingFolder, sizeof workingFolder, exePath)) return 0;
    char program[PROGRAM_PATH_SIZE];
    programPathOf(program, sizeof program, exePath);
    char launchLine[LAUNCH_LINE_SIZE];
    if (!buildLaunchLine(launchLine, sizeof launchLine, program, connectText, commandLine)) return 0;

    // The path is given as the application name as well, so no search and no split of
    // the command line decides which program starts.
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL created = CreateProcessA(program, launchLine, NULL, NULL, FALSE,
                                  CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, NULL, workingFolder, &startup,
                                  &process);
    if (created) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return created ? 1 : 0;
}
