// Not yet written: the options and about dialogs.
#include "ui/ui.h"

INT_PTR CALLBACK OptionsDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
INT_PTR CALLBACK AboutDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
