// The one place that brings in the Windows headers, sockets first.
#ifndef FRAGSCOPE_WIN_H
#define FRAGSCOPE_WIN_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#endif
