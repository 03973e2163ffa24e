// A stand-in for a game executable: records the command line it was given, the folder
// it was started in and its own path to "join_record.txt" beside itself, then exits.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main() {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, self, sizeof self);
    if (length == 0 || length >= sizeof self) return 1;
    char folder[MAX_PATH];
    memcpy(folder, self, length + 1);
    char* lastBackslash = strrchr(folder, '\\');
    if (lastBackslash == NULL) return 1;
    lastBackslash[1] = '\0';

    char workingFolder[MAX_PATH];
    if (GetCurrentDirectoryA(sizeof workingFolder, workingFolder) == 0) return 1;

    // Written under another name and moved into place, so a reader sees the whole record.
    char partial[MAX_PATH + 32];
    char record[MAX_PATH + 32];
    snprintf(partial, sizeof partial, "%sjoin_record.partial", folder);
    snprintf(record, sizeof record, "%sjoin_record.txt", folder);
    FILE* file = fopen(partial, "wb");
    if (file == NULL) return 1;
    fprintf(file, "%s\n%s\n%s\n", GetCommandLineA(), workingFolder, self);
    fclose(file);
    return MoveFileExA(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
