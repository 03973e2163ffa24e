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

#define WM_SERVERREPLY 0x700
#define TIMER_REPLY_TIMEOUT 170
#define TIMER_AUTOREFRESH 171

#define REPLY_TIMEOUT_MS 1200

#endif
