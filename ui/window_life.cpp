// The window side's life: the instance hung on its window and taken off it, in whatever
// order the browser gives, takes away or destroys the window and the instance; the
// window procedure put in the window's chain and taken out; the controls and the menu
// unmade; and the calls that reach the record from outside, counted.
#include "ui/window_life.h"

#include "core/browser.h"
#include "query/query.h"
#include "resources/resource.h"
#include "ui/shared_images.h"
#include "ui/ui.h"
#include "ui/window_names.h"
#include "ui/window_parts.h"

// The window procedure asks for its instance on every message, and a list view sends its
// parent a notification for every row it takes in and every cell it draws. Under Wine
// every read of a window property is a round trip to Wine's server: hundreds for one
// reply. So the last window looked up is kept with its instance. The property is only set
// and removed through hangInstance and unhangInstance, which keep the pair in step, and a
// record is forgotten before it is freed.
static HWND lookedUpWindow = NULL;
static PluginInstance* lookedUpInstance = NULL;

static void rememberLookup(HWND hwnd, PluginInstance* record) {
    lookedUpWindow = record != NULL ? hwnd : NULL;
    lookedUpInstance = record;
}

PluginInstance* instanceFromWindow(HWND hwnd) {
    if (hwnd != NULL && hwnd == lookedUpWindow) return lookedUpInstance;
    PluginInstance* record = (PluginInstance*)GetPropA(hwnd, INSTANCE_PROPERTY);
    rememberLookup(hwnd, record);
    return record;
}

static void hangInstance(HWND hwnd, PluginInstance* record) {
    SetPropA(hwnd, INSTANCE_PROPERTY, record);
    rememberLookup(hwnd, record);
}

static void unhangInstance(HWND hwnd) {
    RemovePropA(hwnd, INSTANCE_PROPERTY);
    if (hwnd == lookedUpWindow) rememberLookup(NULL, NULL);
}

static void forgetLookupOf(const PluginInstance* record) {
    if (record == lookedUpInstance) rememberLookup(NULL, NULL);
}

// Kept with the window for as long as our procedure is in its chain.
#define PREVIOUS_PROCEDURE_PROPERTY "fragscope.previousProcedure"

WNDPROC previousProcedureOf(HWND hwnd) { return (WNDPROC)GetPropA(hwnd, PREVIOUS_PROCEDURE_PROPERTY); }

// Our procedure goes into a window's chain once. A browser may subclass the window after
// us, so ours can still be in the chain after a detach: attaching again then only hangs
// the record on the window, and ours keeps forwarding to the procedure kept with the
// window, never to one that forwards back to ours.
static WNDPROC subclassWindow(HWND hwnd) {
    WNDPROC previous = previousProcedureOf(hwnd);
    if (previous != NULL) return previous;
    previous = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)PluginWndProc);
    if (previous != NULL && previous != PluginWndProc) SetPropA(hwnd, PREVIOUS_PROCEDURE_PROPERTY, (HANDLE)previous);
    return previousProcedureOf(hwnd);
}

// Puts the previous procedure back only while ours is the window's procedure; under a
// later subclass ours stays in the chain, forwarding everything.
static void unsubclassWindow(HWND hwnd) {
    WNDPROC previous = previousProcedureOf(hwnd);
    if (previous == NULL || (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC) != PluginWndProc) return;
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)previous);
    RemovePropA(hwnd, PREVIOUS_PROCEDURE_PROPERTY);
}

void releaseIdleWindow(HWND hwnd, int windowGoing) {
    if (instanceFromWindow(hwnd) != NULL) return;
    if (windowGoing)
        RemovePropA(hwnd, PREVIOUS_PROCEDURE_PROPERTY);
    else
        unsubclassWindow(hwnd);
}

// A stored control handle may name a window the browser has destroyed since: only a
// live window of this thread is destroyed.
static void destroyControl(HWND control) {
    if (control != NULL && IsWindow(control) && GetWindowThreadProcessId(control, NULL) == GetCurrentThreadId())
        DestroyWindow(control);
}

// The images are shared by every panel at a DPI: the last panel's letting go deletes them.
static void letGoImage(HBITMAP image) { UI_letGoImage(&image); }

// Puts a handle into the first free place of places; answers 0 when there is none.
template <typename Handle>
static int keepIn(Handle* places, int size, Handle handle) {
    for (int i = 0; i < size; i++) {
        if (places[i] == NULL) {
            places[i] = handle;
            return 1;
        }
    }
    return 0;
}

// Destroying a control sends its parent messages, which the browser may answer by calling
// the instance again; a list view that is itself inside its row deletion (it tells the
// parent of each row) would then be destroyed under its own feet. So while a call into
// the record is under way, a control that leaves it is kept, and the outermost call
// destroys it when it leaves; otherwise it goes at once.
static void letControlGo(PluginInstance* record, HWND control) {
    if (control == NULL) return;
    if (record->busy > 1 && keepIn(record->leftControls, LEFT_CONTROLS_SIZE, control)) return;
    destroyControl(control);
}

static void letImageGo(PluginInstance* record, HBITMAP image) {
    if (image == NULL) return;
    if (record->busy > 1 && keepIn(record->leftImages, LEFT_IMAGES_SIZE, image)) return;
    letGoImage(image);
}

// Takes every left control out of the record before destroying it, so that a call made
// from inside a destruction finds only those still to go; then their images. Answers how
// many it let go.
static int destroyLeftControls(PluginInstance* record) {
    int gone = 0;
    for (int i = 0; i < LEFT_CONTROLS_SIZE; i++) {
        HWND control = record->leftControls[i];
        record->leftControls[i] = NULL;
        gone += control != NULL;
        destroyControl(control);
    }
    for (int i = 0; i < LEFT_IMAGES_SIZE; i++) {
        HBITMAP image = record->leftImages[i];
        record->leftImages[i] = NULL;
        gone += image != NULL;
        letGoImage(image);
    }
    return gone;
}

// The buttons and lists live on one window: they go with the instance's window, and the
// next window's first paint makes them again and queries, so that the panel comes back
// whole there. The menu, which holds the switches, stays with the instance. The record
// forgets them all before the first is destroyed: a window the browser gives the instance
// from inside a destruction gets controls of its own.
static void unmakeControls(PluginInstance* record) {
    HWND* places[CONTROL_COUNT] = {&record->refreshButton, &record->aboutButton, &record->joinButton,
                                   &record->rulesList, &record->playersList};
    HWND controls[CONTROL_COUNT];
    for (int i = 0; i < CONTROL_COUNT; i++) {
        controls[i] = *places[i];
        *places[i] = NULL;
    }
    HBITMAP images[BUTTON_COUNT];
    for (int i = 0; i < BUTTON_COUNT; i++) {
        images[i] = record->buttonBitmaps[i];
        record->buttonBitmaps[i] = NULL;
    }
    UI_forgetWindowDpi(record);
    record->uiCreated = 0;
    for (HWND control : controls) letControlGo(record, control);
    for (HBITMAP image : images) letImageGo(record, image);
}

// Takes the instance off its window: no timer, socket notification, property or control
// of the instance stays with a window it no longer holds. The window is released before
// its controls go, so that what their destruction tells the window reaches the browser
// alone. A query cut short here, at whatever stage, is sent again by the next window's
// first paint. The window's own text goes back last: the browser may call in from that
// message too.
static void restoreWindow(PluginInstance* record) {
    HWND hwnd = record->hwnd;
    WCHAR* ownText = UI_takeKeptWindowText(record);
    if (hwnd != NULL && IsWindow(hwnd)) {
        KillTimer(hwnd, TIMER_REPLY_TIMEOUT);
        KillTimer(hwnd, TIMER_AUTOREFRESH);
        unhangInstance(hwnd);
        unsubclassWindow(hwnd);
    }
    endQueries(record);
    record->prevWndProc = NULL;
    record->hwnd = NULL;
    unmakeControls(record);
    UI_giveBackWindowText(record, hwnd, ownText);
}

// The repaint's first paint makes the controls and sends the query.
static void attachWindow(PluginInstance* record, NPWindow* window) {
    HWND hwnd = (HWND)window->window;
    record->prevWndProc = subclassWindow(hwnd);
    record->window = window;
    record->hwnd = hwnd;
    hangInstance(hwnd, record);
    UI_followAutoRefresh(record);
    UI_keepWindowText(record, hwnd);  // the panel names the window while it holds it
    if (stillHolds(record, hwnd)) UI_repaintAtOnce(hwnd);
}

// The same window given again: its size, or the DPI of the display it is on, may have
// changed. Controls made already are laid out anew; before the first paint, that paint
// lays them out.
static void followWindowChange(PluginInstance* record) {
    HWND hwnd = record->hwnd;
    if (record->uiCreated) UI_placeControls(record, UI_followWindowDpi(record));
    if (stillHolds(record, hwnd)) UI_repaintAtOnce(hwnd);
}

// Detaching releases the old window, which may call into the browser (its controls are
// destroyed), and the browser may destroy the instance right there, or give it another
// window: its latest word holds, and this call then leaves the instance as that one left it.
void UI_changeWindow(PluginInstance* record, NPWindow* window) {
    HWND given = window != NULL ? (HWND)window->window : NULL;
    if (given != NULL && given == record->hwnd) {
        record->window = window;
        followWindowChange(record);
        return;
    }
    record->window = window;
    if (record->hwnd != NULL) restoreWindow(record);
    if (given == NULL || record->released || record->window != window || record->hwnd != NULL) return;
    attachWindow(record, window);
}

static void forgetDeadControl(HWND* control) {
    if (*control != NULL && !IsWindow(*control)) *control = NULL;
}

void UI_forgetDestroyedWindow(PluginInstance* record) {
    HWND hwnd = record->hwnd;
    unhangInstance(hwnd);
    RemovePropA(hwnd, PREVIOUS_PROCEDURE_PROPERTY);
    UI_giveBackWindowText(record, NULL, UI_takeKeptWindowText(record));
    endQueries(record);
    HWND* controls[CONTROL_COUNT] = {&record->refreshButton, &record->aboutButton, &record->joinButton,
                                     &record->rulesList, &record->playersList};
    for (HWND* control : controls) forgetDeadControl(control);
    record->prevWndProc = NULL;
    record->hwnd = NULL;
    unmakeControls(record);  // the next window's first paint makes them again
}

// What the instance owns, the instance frees, in whatever order the browser took its
// window away or destroyed it: dialogs and boxes still open for it end, and the Browse
// button of an options dialog no longer reaches it. Taking down twice is harmless.
void UI_takeDown(PluginInstance* record) {
    UI_endModalLoops(record);
    if (optionsInstance == record) optionsInstance = NULL;
    restoreWindow(record);  // the controls go with the window, also one that died unseen
    // What a call still under way may be using (the menu it tracks, the rows it lists)
    // goes when the last call leaves, which takes the instance down once more.
    if (record->busy > 1) return;
    if (record->menu != NULL && IsMenu(record->menu)) DestroyMenu(record->menu);
    record->menu = NULL;
    record->popupMenu = NULL;
    forgetLookupOf(record);  // also when its window died unseen, the property with it
    resetQueryProgress(record->progress);  // frees the fragments of a split reply still held
    clearPanelRows(&record->rules);
    clearPanelRows(&record->players);
}

void enterInstance(PluginInstance* record) { record->busy++; }

// The outermost call destroys the controls left while it ran; it still counts as a call
// meanwhile, so that one made from inside a destruction keeps what it lets go for it. A
// call that ran on after the browser destroyed the instance may have made something again
// before it saw so: taken down once more, then freed.
void leaveInstance(PluginInstance* record) {
    while (record->busy == 1 && destroyLeftControls(record) > 0) continue;
    if (--record->busy > 0 || !record->released) return;
    UI_takeDown(record);
    NPN_MemFree(record);
}

