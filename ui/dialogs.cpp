// The options dialog, which edits the settings of the instance's game in memory, and the
// about dialog with the plug-in's and the game module's credits.
#include "ui/ui.h"

#include <commdlg.h>
#include <stdio.h>

#include "core/settings.h"
#include "core/text.h"
#include "resources/resource.h"

// Cleared when that instance is destroyed, so Browse never reaches a freed record.
PluginInstance* optionsInstance = NULL;

// The floor for the auto-refresh period: storeAutoRefreshSeconds raises any smaller value it
// reads, such as 0 or 1, to 2.
static const uint32_t MIN_AUTOREFRESH_SECONDS = 2;

enum {
    // Room for the formatted labels and the Browse title; snprintf cuts a longer text to 255
    // characters.
    FORMAT_AREA_SIZE = 256,
    SECONDS_CHARS = 5,         // only the first five characters of the seconds box count
    GROUP_TEXT_CHARS = 127,
    BOX_TEXT_CHARS = 254,
};

// When the instance or its game is null, this answers a static empty GameInfo, so the reference
// stays valid and callers see null names, which they replace with "".
static const GameInfo& gameInfoOf(const PluginInstance* instance) {
    static const GameInfo NO_GAME = {};
    return instance != NULL && instance->game != NULL ? instance->game->info : NO_GAME;
}

// Ids the dialog template lacks are skipped; null text shows as empty.
static void setTextIfPresent(HWND dialog, int id, const char* text) {
    HWND control = GetDlgItem(dialog, id);
    if (control != NULL) SetWindowTextA(control, text != NULL ? text : "");
}

// About dialog

static void onAboutInit(HWND dialog, PluginInstance* instance) {
    // Without an instance from the init parameter, the dialog keeps its template texts.
    if (instance == NULL) return;
    UI_noteDialogStarted(instance, dialog);
    const GameInfo& info = gameInfoOf(instance);
    setTextIfPresent(dialog, IDC_CREDITTEXT, info.creditText);
    setTextIfPresent(dialog, IDC_GAMEGROUP, info.displayName);
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onAboutInit(dialog, (PluginInstance*)lParam);
        return TRUE;
    case WM_COMMAND:
        // OK and Cancel both end the dialog with 0, so its caller cannot tell them apart.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Options dialog

static void onOptionsInit(HWND dialog, PluginInstance* instance) {
    if (instance == NULL) return;
    UI_noteDialogStarted(instance, dialog);
    // Browse gets only the dialog handle, so it finds the game through this pointer.
    optionsInstance = instance;
    const GameInfo& info = gameInfoOf(instance);
    const char* name = info.displayName != NULL ? info.displayName : "";
    const char* exeName = info.exeName != NULL ? info.exeName : "";

    char text[FORMAT_AREA_SIZE];
    // For displayName "Foo" and exeName "foo.exe", the label reads "Full path of Foo executable
    // (eg. c:\Foo\foo.exe)".
    snprintf(text, sizeof text, "Full path of %s executable (eg. c:\\%s\\%s)", name, name, exeName);
    SetDlgItemTextA(dialog, IDC_PATHLABEL, text);
    snprintf(text, sizeof text, "Options for %s", name);
    SetDlgItemTextA(dialog, IDC_OPTIONSGROUP, text);
    formatInt(text, sizeof text, (int32_t)pluginSettings.autoRefreshSeconds);
    SetDlgItemTextA(dialog, IDC_AUTOREFRESHEDIT, text);

    // If several entries match, the boxes end with the texts of the last one; if none match, they
    // keep the template text.
    int found[GAME_SETTINGS_COUNT];
    int count = findGameSettings(name, found);
    for (int i = 0; i < count; i++) {
        SetDlgItemTextA(dialog, IDC_EXEPATHEDIT, pluginSettings.games[found[i]].exePath);
        SetDlgItemTextA(dialog, IDC_CMDLINEEDIT, pluginSettings.games[found[i]].commandLine);
    }
}

static void storeAutoRefreshSeconds(HWND dialog) {
    // Six bytes, so at most five characters are read: "123456" reads as "12345".
    char text[SECONDS_CHARS + 1] = "";
    GetDlgItemTextA(dialog, IDC_AUTOREFRESHEDIT, text, sizeof text);
    uint32_t seconds = (uint32_t)leadingInt(text);
    // For example, "1" is stored as 2 and "30" as 30.
    pluginSettings.autoRefreshSeconds = seconds < MIN_AUTOREFRESH_SECONDS ? MIN_AUTOREFRESH_SECONDS : seconds;
}

static void onOptionsOk(HWND dialog) {
    storeAutoRefreshSeconds(dialog);
    // The game is found again from the group box, which names it.
    char groupText[GROUP_TEXT_CHARS + 1] = "";
    GetDlgItemTextA(dialog, IDC_OPTIONSGROUP, groupText, sizeof groupText);
    // One byte beyond the character count holds the terminator; longer box texts are cut to 254
    // characters.
    char pathText[BOX_TEXT_CHARS + 1] = "";
    GetDlgItemTextA(dialog, IDC_EXEPATHEDIT, pathText, sizeof pathText);
    char parameterText[BOX_TEXT_CHARS + 1] = "";
    GetDlgItemTextA(dialog, IDC_CMDLINEEDIT, parameterText, sizeof parameterText);

    int found[GAME_SETTINGS_COUNT];
    int count = findGameSettings(groupText, found);
    // Every matching entry gets the same path and command line. If nothing matches, only the
    // seconds change, and the dialog still closes.
    for (int i = 0; i < count; i++) {
        GameSettings* entry = &pluginSettings.games[found[i]];
        copyText(entry->exePath, sizeof entry->exePath, pathText);
        copyText(entry->commandLine, sizeof entry->commandLine, parameterText);
    }
    EndDialog(dialog, 0);
}

// Lets the user pick the executable; the choice is stored at once, not on OK.
static void onOptionsBrowse(HWND dialog) {
    // If optionsInstance is null, the names are empty and the title reads "Select  executable ()".
    const GameInfo& info = gameInfoOf(optionsInstance);
    const char* name = info.displayName != NULL ? info.displayName : "";
    const char* exeName = info.exeName != NULL ? info.exeName : "";
    char title[FORMAT_AREA_SIZE];
    snprintf(title, sizeof title, "Select %s executable (%s)", name, exeName);
    char fileName[SETTINGS_TEXT_SIZE] = "";

    OPENFILENAMEA request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    // The filter is pairs of NUL-ended strings closed by a double NUL; the literal's own
    // terminator supplies the last one.
    request.lpstrFilter = "Executables\0*.exe\0";
    request.nFilterIndex = 1;
    request.lpstrFile = fileName;
    request.nMaxFile = sizeof fileName;
    request.lpstrTitle = title;
    // OFN_NOCHANGEDIR leaves the process's current directory as it was after the pick.
    request.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // A cancelled or failed pick changes neither the settings nor the path box.
    if (!GetOpenFileNameA(&request)) return;

    int found[GAME_SETTINGS_COUNT];
    int count = findGameSettings(name, found);
    for (int i = 0; i < count; i++) {
        GameSettings* entry = &pluginSettings.games[found[i]];
        // The path is stored cut to the field, then shown in the box as stored.
        copyText(entry->exePath, sizeof entry->exePath, fileName, SETTINGS_TEXT_SIZE - 1);
        SetDlgItemTextA(dialog, IDC_EXEPATHEDIT, entry->exePath);
    }
}

static INT_PTR onOptionsCommand(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
        onOptionsOk(dialog);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case IDC_BROWSE:
        onOptionsBrowse(dialog);
        // FALSE leaves the dialog open, and the click counts as unhandled.
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // TRUE lets the system give the first focus stop the focus.
        onOptionsInit(dialog, (PluginInstance*)lParam);
        return TRUE;
    case WM_COMMAND:
        return onOptionsCommand(dialog, wParam);
    default:
        return FALSE;
    }
}
