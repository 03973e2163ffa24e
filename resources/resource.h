// Resource, control, command, message and timer identifiers. Plain defines, so that
// windres reads this file too.
#ifndef FRAGSCOPE_RESOURCE_H
#define FRAGSCOPE_RESOURCE_H

#define IDM_POPUP 1
#define IDM_OPTIONS 1
#define IDM_AUTOREFRESH 2
#define IDM_QUITBROWSER 40016
#define IDM_OSPMODE 40017

#define IDC_REFRESH 150
#define IDC_ABOUT 151
#define IDC_JOIN 152
#define IDC_RULESLIST 160
#define IDC_PLAYERSLIST 161

#define IDB_UPDATE 126
#define IDB_ABOUT 127
#define IDB_JOIN 128
#define IDB_LOGO_QUAKE3 129
#define IDB_LOGO_HALFLIFE 133
#define IDB_LOGO_KINGPIN 137
#define IDB_LOGO_UNREAL 139

#define IDD_OPTIONS 114
#define IDD_ABOUT 180

#define IDC_CREDITTEXT 1020
#define IDC_GAMEGROUP 1021
#define IDC_AUTOREFRESHEDIT 1022
#define IDC_EXEPATHEDIT 1023
#define IDC_BROWSE 1024
#define IDC_CMDLINEEDIT 1026
#define IDC_PATHLABEL 1028
#define IDC_OPTIONSGROUP 1029

// The menu resource IDM_POPUP holds one submenu, the popup menu, at this position.
#define POPUP_SUBMENU 0

// The popup menu's items by position: their check marks hold the per-instance switches.
#define POPUP_OPTIONS 0
#define POPUP_AUTOREFRESH 1
#define POPUP_QUITBROWSER 2
#define POPUP_OSPMODE 3

#define WM_SERVERREPLY 0x700
#define WM_SERVERNAME 0x701
#define TIMER_REPLY_TIMEOUT 170
#define TIMER_AUTOREFRESH 171

#define REPLY_TIMEOUT_MS 1200

#endif
